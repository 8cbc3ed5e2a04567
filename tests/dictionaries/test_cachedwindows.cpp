// The cached-edit dictionaries: the special-fee report items and the invoice proportions. A save
// is one unit: every cached insert, update and delete, or nothing, with the row to blame named.
#include "dictionaries/cachedwindows.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cachedwindows {

class Cached : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        connectAs(9);
        LoginSession.SystemCode = QStringLiteral("4");
        DialogHook::clear();
    }
    void TearDown() override {
        delete items;
        delete props;
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString one(const QString& sql) { return testdb::scalar(sql); }
    TfrmMZSF_TDFYBBXMWH* openItems() {
        items = new TfrmMZSF_TDFYBBXMWH;
        items->show();
        QApplication::processEvents();
        return items;
    }
    TFRMMZSF_TYFPBLWH* openProportions() {
        props = new TFRMMZSF_TYFPBLWH;
        props->show();
        QApplication::processEvents();
        return props;
    }
    int rowOf(TCachedRows& rows, const char* field, const QString& value) {
        for (int r = 0; r < rows.RecordCount(); ++r)
            if (rows.Value(r, QString::fromLatin1(field)) == value) return r;
        return -1;
    }
    testdb::KeptTables kept{{"XT_TSTJXM", "BM_TYJZBL"}};
    TfrmMZSF_TDFYBBXMWH* items = nullptr;
    TFRMMZSF_TYFPBLWH* props = nullptr;
};

// Opening browses the target's rows; 增加 and 修改 edit; a save writes inserts, updates and deletes
// together, names trimmed, blank names dropped; the window browses again.
TEST_F(Cached, ReportItemsSaveEveryChangeInOneUnit) {
    openItems();
    TSpecialFeeItems& r = items->Rules();
    EXPECT_EQ(r.State, "CANCEL");
    EXPECT_EQ(r.Target, "0");
    ASSERT_EQ(r.Rows.RecordCount(), 7);
    EXPECT_FALSE(items->btnSave->isEnabled());
    EXPECT_TRUE(items->btnAdd->isEnabled());
    EXPECT_FALSE(r.Rows.flags(r.Rows.index(0, 0)) & Qt::ItemIsEditable);

    items->btnEdit->click();
    EXPECT_EQ(r.State, "EDIT");
    EXPECT_TRUE(items->btnSave->isEnabled());
    EXPECT_FALSE(items->btnAdd->isEnabled());
    const int renamed = rowOf(r.Rows, "SFXMID", "1009");
    r.Rows.SetValue(renamed, "BBMC00", "肝功能统计");
    r.Delete(rowOf(r.Rows, "SFXMID", "1001"));  // editing: from the cache only
    EXPECT_EQ(one("select count(*) from XT_TSTJXM where SFXMID = 1001"), "1");
    const int added = r.Add();
    r.Rows.SetValue(added, "BBMC00", "  心电统计  ");
    r.Pick(added, "心电图", "1002");
    const int blank = r.Add();
    r.Pick(blank, "胃镜检查", "1006");  // a blank report name: dropped, also with an item
    items->btnSave->click();

    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(r.State, "SAVE");
    EXPECT_FALSE(items->btnSave->isEnabled());
    EXPECT_EQ(one("select BBMC00 from XT_TSTJXM where SFXMID = 1009"), "肝功能统计");
    EXPECT_EQ(one("select count(*) from XT_TSTJXM where SFXMID = 1001"), "0");
    EXPECT_EQ(one("select BBMC00 || '|' || TJDX00 from XT_TSTJXM where SFXMID = 1002"), "心电统计|0");
    EXPECT_EQ(one("select count(*) from XT_TSTJXM where SFXMID = 1006"), "0");
    EXPECT_EQ(r.Rows.RecordCount(), 7);
}

// A save sends one statement per kind of change however many rows it holds, and still finds the
// one row among many that another desk changed meanwhile.
TEST_F(Cached, SaveSendsOneStatementPerKind) {
    testdb::exec("insert into XT_TSTJXM (BBMC00, SFXMID, TJDX00) select '批量' || n, 1001, '0' from generate_series(1, 10) n");
    TCachedRows rows;
    rows.SetTable("XT_TSTJXM", {"BBMC00", "SFXMID", "TJDX00"});
    const QString read = "select BBMC00, SFXMID, TJDX00 from XT_TSTJXM where BBMC00 like '批量%' order by SFXMID, BBMC00";
    rows.Load(read, {});
    ASSERT_EQ(rows.RecordCount(), 10);
    for (int r = 0; r < 5; ++r) rows.SetValue(r, "SFXMID", "1002");
    for (int i = 0; i < 3; ++i) rows.Remove(5);
    for (int i = 0; i < 3; ++i) rows.Append({"BBMC00", "SFXMID", "TJDX00"}, {QString("新批量%1").arg(i), "1006", "0"});
    QString message;
    int failed = -2;
    ASSERT_TRUE(rows.ApplyUpdates(message, failed)) << message.toStdString();
    EXPECT_EQ(rows.LastStatements(), 3) << "a delete, an update and an insert";
    EXPECT_EQ(one("select string_agg(SFXMID || ':' || n, ',' order by SFXMID) from (select SFXMID, count(*) n from XT_TSTJXM"
                  " where BBMC00 like '%批量%' group by SFXMID) x"),
              "1001:2,1002:5,1006:3");

    // row 4 (by the grid) is changed by another desk: nothing of this save is kept
    rows.Load(read, {});
    const QString before = one("select string_agg(BBMC00 || SFXMID, ',' order by BBMC00) from XT_TSTJXM where BBMC00 like '%批量%'");
    for (int r = 0; r < rows.RecordCount(); ++r) rows.SetValue(r, "SFXMID", "1009");
    rows.Remove(0);
    const QString taken = rows.Value(3, "BBMC00");
    testdb::exec("update XT_TSTJXM set SFXMID = 1003 where BBMC00 = '" + taken + "'");
    const QString changed = one("select string_agg(BBMC00 || SFXMID, ',' order by BBMC00) from XT_TSTJXM where BBMC00 like '%批量%'");
    EXPECT_NE(changed, before);
    EXPECT_FALSE(rows.ApplyUpdates(message, failed));
    EXPECT_EQ(failed, 3);
    EXPECT_TRUE(message.startsWith("第4行")) << message.toStdString();
    EXPECT_EQ(one("select string_agg(BBMC00 || SFXMID, ',' order by BBMC00) from XT_TSTJXM where BBMC00 like '%批量%'"), changed);
}

// A row without an item stops the save before anything is written; a name over 100 characters or
// a row another desk changed meanwhile rolls the whole save back and names the row.
TEST_F(Cached, ReportItemsRefuseAndWriteNothing) {
    openItems();
    TSpecialFeeItems& r = items->Rules();
    items->btnAdd->click();
    const int first = r.Rows.RecordCount() - 1;
    r.Rows.SetValue(first, "BBMC00", "新报表");
    int column = -1;
    EXPECT_EQ(r.Save(column), first);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(ShownBoxes(), "Kavrel:收费项目必须！");
    EXPECT_EQ(r.State, "ADD");

    struct Case {
        const char* what;
        std::function<void(TSpecialFeeItems&)> spoil;
        const char* detail;
    };
    const Case cases[] = {
        {"a name over 100 characters", [](TSpecialFeeItems& s) { s.Rows.SetValue(0, "BBMC00", QString(101, u'长')); }, "第1行"},
        {"a row another desk renamed",
         [](TSpecialFeeItems& s) {
             s.Rows.SetValue(1, "BBMC00", "改名");
             testdb::exec("update XT_TSTJXM set BBMC00 = '别人改的' where SFXMID = " + s.Rows.Value(1, "SFXMID"));
         },
         "该行已被其他人修改或删除"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHook::clear();
        r.Refresh();
        r.Edit();
        const int added = r.Add();
        r.Rows.SetValue(added, "BBMC00", "新报表");
        r.Pick(added, "血糖", "1011");
        c.spoil(r);
        const QString before = one("select string_agg(BBMC00 || SFXMID, ',' order by SFXMID) from XT_TSTJXM");
        EXPECT_GE(r.Save(column), 0);
        const auto shown = DialogHook::shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, r.Caption);
        EXPECT_TRUE(shown[0].detail.contains(QString::fromUtf8(c.detail))) << shown[0].detail.toStdString();
        EXPECT_EQ(one("select string_agg(BBMC00 || SFXMID, ',' order by SFXMID) from XT_TSTJXM"), before) << "nothing half-written";
        EXPECT_EQ(r.State, "ADD");
        EXPECT_TRUE(r.Rows.HasChanges()) << "the cache stays for another try";
        testdb::exec("update XT_TSTJXM set BBMC00 = '检验项目统计' where BBMC00 = '别人改的'");
    }
    r.Cancel();
    EXPECT_EQ(r.State, "CANCEL");
    EXPECT_FALSE(r.Rows.HasChanges());
}

// 删除 while browsing asks, deletes at once in a unit of its own and re-reads; No keeps the row.
TEST_F(Cached, ReportItemsDeleteAtOnceWhileBrowsing) {
    openItems();
    TSpecialFeeItems& r = items->Rules();
    const int row = rowOf(r.Rows, "SFXMID", "1008");
    DialogHook::pushAnswer(false);
    r.Delete(row);
    EXPECT_EQ(one("select count(*) from XT_TSTJXM where SFXMID = 1008"), "1");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    r.Delete(row);
    EXPECT_EQ(ShownBoxes(), QString("特定费用报表费用统计项目维护:您确定要删除吗？\nKavrel:删除成功!"));
    EXPECT_EQ(one("select count(*) from XT_TSTJXM where SFXMID = 1008"), "0");
    EXPECT_EQ(r.Rows.RecordCount(), 6);
}

// While editing, a letter typed in the item column opens the look-up over the cell holding it; a
// pick and leaving the look-up put the item into the row.
TEST_F(Cached, ReportItemLookupOpensOverTheCell) {
    openItems();
    items->btnAdd->click();
    const int row = items->Rules().Rows.RecordCount() - 1;
    items->dbgrid->setCurrentIndex(items->Rules().Rows.index(row, 1));
    QTest::keyClick(items->dbgrid, Qt::Key_X);
    EXPECT_TRUE(items->InputEdit->isVisible());
    EXPECT_EQ(items->InputEdit->text(), "x");
    items->dbgrid->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(items->InputEdit->isVisible());
    EXPECT_EQ(items->Rules().Rows.Value(row, "XMMC00"), " ") << "left without a pick: no item, 保存 refuses";
    SaveWindowShot(*items, "b65-reportitems.png");
}

// The filters: fee categories above 1, the centre classes and patient classes of the choice; the
// rows of the three codes.
TEST_F(Cached, ProportionFiltersAndRows) {
    openProportions();
    TInvoiceProportions& r = props->Rules();
    // right after opening no state is set: every button enabled, cells editable
    EXPECT_EQ(r.State, "");
    EXPECT_TRUE(props->btnSave->isEnabled());
    EXPECT_TRUE(props->btnAdd->isEnabled());
    EXPECT_FALSE(r.Rows.ReadOnly());
    QStringList fees;
    for (int i = 0; i < props->cbFB->count(); ++i) fees << props->cbFB->Values().value(i);
    EXPECT_FALSE(fees.contains("0"));
    EXPECT_FALSE(fees.contains("1"));
    props->cbFB->SelectValue("3");
    EXPECT_EQ(props->cbYBZX->CurrentValue(), "A");
    EXPECT_EQ(props->cbYBZX->currentText(), "市医保中心");
    ASSERT_GE(props->cbBRLB->findText("在职"), 0);
    props->cbBRLB->setCurrentIndex(props->cbBRLB->findText("在职"));
    props->btnRefresh->click();
    ASSERT_EQ(r.Rows.RecordCount(), 4);
    EXPECT_EQ(r.Rows.data(r.Rows.index(0, 0), Qt::DisplayRole).toString(), "西药费");
    EXPECT_EQ(r.Rows.data(r.Rows.index(0, 2), Qt::DisplayRole).toString(), "门诊");
    EXPECT_EQ(r.State, "BROWSE") << "a new fee category runs 取消";
    SaveWindowShot(*props, "b65-proportions.png");
}

// What the table refuses comes back as "保存时失败！" with nothing written and the status text left
// shown; a good row is saved; a "3" beside a "1" of one item is refused.
TEST_F(Cached, ProportionsRefusedByTheTable) {
    openProportions();
    props->cbFB->SelectValue("17");
    props->btnRefresh->click();
    TInvoiceProportions& r = props->Rules();
    const int before = r.Rows.RecordCount();
    struct Case {
        const char *what, *item, *ratio, *scope;
    };
    const Case cases[] = {
        {"not a number", "15", "abc", "1"},   {"below 0", "15", "-0.1", "1"}, {"above 1", "15", "20", "1"},
        {"no scope", "15", "0.1", ""},        {"both beside outpatient", "11", "0.1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogHook::clear();
        props->Cancel();
        props->btnAdd->click();
        const int row = r.Rows.RecordCount() - 1;
        r.Rows.SetValue(row, "FPXMID", c.item);
        r.Rows.SetValue(row, "ZFBL00", c.ratio);
        r.Rows.SetValue(row, "MZZYBZ", c.scope);
        props->btnSave->click();
        ASSERT_EQ(DialogHook::shown().size(), 1);
        EXPECT_EQ(DialogHook::shown()[0].title, "出错");
        EXPECT_TRUE(DialogHook::shown()[0].text.startsWith("保存时失败！")) << DialogHook::shown()[0].text.toStdString();
        EXPECT_FALSE(props->lbStatus->isHidden());
        EXPECT_EQ(r.State, "ADD");
        EXPECT_EQ(one("select count(*) from BM_TYJZBL where FBBH00 = 17 and YBBRLB = '1'"), QString::number(before));
    }
    // 门诊 and 通用 of one item, both new in one save (one statement): refused, nothing written
    props->Cancel();
    DialogHook::clear();
    for (const char* scope : {"1", "3"}) {
        const int row = r.Add();
        r.Rows.SetValue(row, "FPXMID", "15");
        r.Rows.SetValue(row, "ZFBL00", "0.1");
        r.Rows.SetValue(row, "MZZYBZ", scope);
    }
    props->StateChanged();
    props->btnSave->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.startsWith("保存时失败！")) << DialogHook::shown()[0].text.toStdString();
    EXPECT_EQ(one("select count(*) from BM_TYJZBL where FBBH00 = 17 and YBBRLB = '1'"), QString::number(before));
    props->Cancel();
    props->btnAdd->click();
    const int row = r.Rows.RecordCount() - 1;
    r.Rows.SetValue(row, "FPXMID", "15");
    r.Rows.SetValue(row, "ZFBL00", "0.25");
    r.Rows.SetValue(row, "MZZYBZ", "2");
    DialogHook::clear();
    props->btnSave->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_TRUE(props->lbStatus->isHidden());
    EXPECT_EQ(r.State, "BROWSE");
    EXPECT_EQ(one("select ZFBL00 || MZZYBZ from BM_TYJZBL where FBBH00 = 17 and YBBRLB = '1' and FPXMID = 15"), "0.25002");
}

// 取消 drops this window's cache only: another window's open work on the shared connection stays.
// A new row left without an item at the end is dropped at 保存.
TEST_F(Cached, ProportionCancelLeavesOtherWork) {
    openProportions();
    props->cbFB->SelectValue("17");
    props->btnRefresh->click();
    TInvoiceProportions& r = props->Rules();
    props->btnAdd->click();
    DbQuery other(&dm().DBHis);
    other.SetSql("insert into XT_TSTJXM (BBMC00, SFXMID, TJDX00) values ('别的窗口', 1010, '0')");
    other.ExecSQL();
    props->btnCancel->click();
    DbQuery check(&dm().DBHis);
    check.SetSql("select count(*) from XT_TSTJXM where BBMC00 = '别的窗口'");
    check.Open();
    EXPECT_EQ(check.Field(0).AsString(), "1") << "the other window's insert is still in its unit";
    check.Close();
    ExecSql("RollBack");
    EXPECT_EQ(r.State, "BROWSE");

    props->btnAdd->click();
    const int before = r.Rows.RecordCount();
    props->btnSave->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(r.Rows.RecordCount(), before - 1);
}

// Two administrators on one combination: the second save finds its row changed, is rolled back
// whole, and says which row.
TEST_F(Cached, ProportionsOfTwoAdministrators) {
    openProportions();
    props->cbFB->SelectValue("3");
    props->btnRefresh->click();
    TInvoiceProportions& r = props->Rules();
    props->btnEdit->click();
    r.Rows.SetValue(0, "ZFBL00", "0.3");
    r.Rows.SetValue(2, "ZFBL00", "0.35");
    testdb::exec("update BM_TYJZBL set ZFBL00 = 0.2 where FBBH00 = 3 and YBBRLB = '1' and FPXMID = 13");
    props->btnSave->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_TRUE(DialogHook::shown()[0].text.contains("第3行")) << DialogHook::shown()[0].text.toStdString();
    EXPECT_EQ(one("select ZFBL00 from BM_TYJZBL where FBBH00 = 3 and YBBRLB = '1' and FPXMID = 11 and MZZYBZ = '1'"), "0.1");
    EXPECT_EQ(one("select ZFBL00 from BM_TYJZBL where FBBH00 = 3 and YBBRLB = '1' and FPXMID = 13"), "0.2");
}

}  // namespace test_cachedwindows
