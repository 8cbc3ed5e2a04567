/*
 * Checks the insurance catalogue at two levels: the SQL and binds built from a drug switch and two
 * class names, and the window that runs such a query into a grid. In the window the fee class
 * decides which insurance classes are offered, a query loads a first page of rows, and the
 * navigator fetches the rest. A row filter belongs to the grid and not to the query, and must go
 * with a new query or when the window closes. The fixture adds enough drugs to make paging
 * necessary and deletes them again by number range.
 */
#include "insurance/cataloguequery.h"
#include "insurance/cataloguewindow.h"

#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/messages.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace test_catalogue {

// The demo's catalogue plus 500 drugs of the city centre's kind 1 (numbers 60001-60500) and a
// mapping of fee class 1, which the query never shows.
class Catalogue : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        // Clears the number range before filling it, so rows from a run that was broken off are
        // not met again.
        cleanUp();
        testdb::exec(
            "insert into BM_YD0000 (YPNM00, YPMC00, PYSM00, LSJ000) select n, '目录药' || n, 'MLY' || n, n / 100.0"
            "  from generate_series(60001, 60500) n;"
            "insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00)"
            "  select n, 'Y', 3, 'A', '1', 0.1 from generate_series(60001, 60500) n;"
            "insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values (60001, 'Y', 1, '0', '0', 1)");
    }
    void TearDown() override {
        cleanUp();
        DbTest::TearDown();
    }
    // The mappings go before the drugs they name. The range also takes in the one mapping of fee
    // class 1, because that uses drug 60001.
    static void cleanUp() {
        testdb::exec("delete from BM_YBZFBL where SFXMID between 60001 and 60500;"
                     "delete from BM_YD0000 where YPNM00 between 60001 and 60500");
    }
    // Reads only the rows fetched so far. On a paged query that is the first page until more are
    // loaded, so the paging test calls it after going to the last row.
    static QStringList column(TGridQuery* q, const QString& field) {
        QStringList out;
        const int f = q->FieldIndex(field);
        for (int r = 0; r < q->RecordCount(); ++r) out << q->Field(r, f).AsString().trimmed();
        return out;
    }
};

TEST_F(Catalogue, DropDownsOfFeeAndInsuranceClasses) {
    TfrmMZSF_YBSFXM w;
    QStringList entries;
    for (int i = 0; i < w.cbFBMC00->count(); ++i) entries << w.cbFBMC00->itemText(i);
    EXPECT_FALSE(entries.contains(QStringLiteral("1  自费")));
    EXPECT_TRUE(entries.contains(QStringLiteral("3  医保")));
    EXPECT_TRUE(entries.contains(QStringLiteral("81  广铁医保")));
    EXPECT_TRUE(w.rbYP0000->isChecked());
    // Nothing is chosen at the start, so the class name is empty and there are no insurance
    // classes to offer yet.
    EXPECT_EQ(w.cbFBMC00->currentIndex(), -1);
    EXPECT_EQ(w.cbYBMC00->count(), 0);
    EXPECT_EQ(w.FeeClassName(), QString());
    // The entry shows code and name, 3  医保, while FeeClassName gives the name alone. Choosing it
    // also fills the second drop-down.
    w.cbFBMC00->setCurrentIndex(w.cbFBMC00->findText(QStringLiteral("3  医保")));
    EXPECT_EQ(w.FeeClassName(), QStringLiteral("医保"));
    // Classes by code, highest first (新农合 'N' before 市医保中心 'A'); the first is chosen.
    QStringList classes;
    for (int i = 0; i < w.cbYBMC00->count(); ++i) classes << w.cbYBMC00->itemText(i);
    EXPECT_EQ(classes, (QStringList{QStringLiteral("新农合"), QStringLiteral("市医保中心")}));
    EXPECT_EQ(w.cbYBMC00->currentIndex(), 0);
    // 公费 has no insurance classes: the drop-down stays empty.
    w.cbFBMC00->setCurrentIndex(w.cbFBMC00->findText(QStringLiteral("2  公费")));
    EXPECT_EQ(w.cbYBMC00->count(), 0);
    EXPECT_EQ(w.cbYBMC00->currentIndex(), -1);
}

// Both drop-downs empty: every mapped item of every fee class but 1; a class without insurance
// classes ignores the insurance class; names and amounts from the drug or item master.
TEST_F(Catalogue, WhatTheQueryLists) {
    // Exact counts are given only where the expected rows are few or none. 自费 must list nothing
    // although the fixture has mapped drug 60001 to fee class 1, which shows that the class is
    // shut out even when asked for by name.
    const struct {
        bool drugs;
        QString fee, insurance;
        int rows;               // -1: at least the demo's
        QStringList feeNames;   // the distinct fee-class names listed
    } cases[] = {
        {true, {}, {}, -1, {QStringLiteral("医保"), QStringLiteral("广铁医保")}},
        {true, QStringLiteral("医保"), QStringLiteral("市医保中心"), -1, {QStringLiteral("医保")}},
        {true, QStringLiteral("广铁医保"), QStringLiteral("广铁医保"), 5, {QStringLiteral("广铁医保")}},
        {false, QStringLiteral("广铁医保"), {}, 4, {QStringLiteral("广铁医保")}},
        {true, QStringLiteral("公费"), {}, 0, {}},
        {true, QStringLiteral("自费"), {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.fee + "/" + c.insurance).toStdString());
        const TCatalogueQuery q = BuildCatalogueQuery(c.drugs, c.fee, c.insurance);
        TGridQuery g;
        g.SetSql(q.sql);
        // The names travel as binds beside the text, so both have to be set before Open.
        g.SetParams(q.binds);
        g.Open();
        if (c.rows >= 0) {
            EXPECT_EQ(g.RecordCount(), c.rows);
        }
        QStringList names = column(&g, "FBMC00");
        // Reduced to distinct names and sorted on both sides, because the order of rows is not
        // what this test is about.
        names.removeDuplicates();
        names.sort();
        QStringList want = c.feeNames;
        want.sort();
        EXPECT_EQ(names, want);
        // The placeholder must appear exactly when an insurance class was given, so that text and
        // binds stay in step.
        EXPECT_EQ(c.insurance.isEmpty(), !q.sql.contains(QLatin1String(":yb")));
        for (const QString& yp : column(&g, "SFYP00")) EXPECT_EQ(yp, c.drugs ? "Y" : "N");
    }
    TGridQuery g;
    const TCatalogueQuery q = BuildCatalogueQuery(true, QStringLiteral("医保"), QStringLiteral("市医保中心"));
    // The built text can be extended with a further condition, which narrows it to one drug and
    // one patient category. The ASSERT on a single row then makes reading row 0 valid.
    g.SetSql(q.sql + " and a.SFXMID = 50003 and a.YBBRLB = '1'");
    g.SetParams(q.binds);
    g.Open();
    ASSERT_EQ(g.RecordCount(), 1);
    EXPECT_EQ(g.DisplayText(0, "XMMC00"), QStringLiteral("二甲双胍片"));
    EXPECT_EQ(g.Field(0, g.FieldIndex("XMJE00")).AsString().toDouble(), 23.8);
    // The field is asked for in small letters here and in capitals above; the lookup takes both.
    EXPECT_EQ(g.DisplayText(0, "pysm00"), QStringLiteral("EJSGP"));
    const TCatalogueQuery items = BuildCatalogueQuery(false, QStringLiteral("广铁医保"), QStringLiteral("广铁医保"));
    g.SetSql(items.sql + " and a.SFXMID = 1002");
    g.SetParams(items.binds);
    g.Open();
    ASSERT_EQ(g.RecordCount(), 1);
    EXPECT_EQ(g.DisplayText(0, "XMMC00"), QStringLiteral("心电图"));
    EXPECT_EQ(g.Field(0, g.FieldIndex("XMJE00")).AsString().toDouble(), 25.0);
}

// The rows come a page at a time; the navigator's last reads the rest, in key order, each row once.
TEST_F(Catalogue, RowsArePagedAndTheLastIsReached) {
    TfrmMZSF_YBSFXM w;
    w.show();
    w.cbFBMC00->setCurrentIndex(w.cbFBMC00->findText(QStringLiteral("3  医保")));
    QTest::mouseClick(w.btnQuery, Qt::LeftButton);
    SaveWindowShot(w, "yjs_catalogue.png");
    // A page holds 200 rows, so the fixture's 500 drugs alone need three fetches.
    EXPECT_EQ(w.qryYBSFXM->RecordCount(), 200);
    EXPECT_TRUE(w.qryYBSFXM->CanFetchMore());
    QTest::mouseClick(w.btnLast, Qt::LeftButton);
    EXPECT_FALSE(w.qryYBSFXM->CanFetchMore());
    const QStringList ids = column(w.qryYBSFXM, "SFXMID");
    EXPECT_GE(ids.size(), 500);
    // Ending at the highest number the fixture inserted shows that the rest was really read and
    // that the order holds across pages.
    EXPECT_EQ(ids.last(), "60500");
    EXPECT_EQ(w.DBGridEh1->Row(), ids.size() - 1);
    // One item may be mapped for several patient categories and insurance kinds, so the number
    // alone is no key. The three values together must be unique; a repeat would mean that a page
    // boundary delivered a row twice.
    QStringList keys;
    for (int r = 0; r < w.qryYBSFXM->RecordCount(); ++r)
        keys << ids[r] + u'|' + w.qryYBSFXM->DisplayText(r, "YBBRLB") + u'|' + w.qryYBSFXM->DisplayText(r, "YBLB00");
    QStringList unique = keys;
    unique.removeDuplicates();
    EXPECT_EQ(unique.size(), keys.size());
    QTest::mouseClick(w.btnFirst, Qt::LeftButton);
    EXPECT_EQ(w.DBGridEh1->Row(), 0);
    QTest::mouseClick(w.btnNext, Qt::LeftButton);
    EXPECT_EQ(w.DBGridEh1->Row(), 1);
    QTest::mouseClick(w.btnPrior, Qt::LeftButton);
    EXPECT_EQ(w.DBGridEh1->Row(), 0);
}

// Keys: Enter and Left between the drop-downs; Tab and Shift+Tab wrap between rows in the grid;
// a new query clears the grid's filter.
TEST_F(Catalogue, KeysAndFilter) {
    TfrmMZSF_YBSFXM w;
    w.show();
    // Qt reports focus only in the active window, so without this the hasFocus checks could fail.
    QApplication::setActiveWindow(&w);
    w.cbFBMC00->setFocus();
    QTest::keyClick(w.cbFBMC00, Qt::Key_Return);
    EXPECT_TRUE(w.cbYBMC00->hasFocus());
    QTest::keyClick(w.cbYBMC00, Qt::Key_Left);
    EXPECT_TRUE(w.cbFBMC00->hasFocus());

    w.cbFBMC00->setCurrentIndex(w.cbFBMC00->findText(QStringLiteral("3  医保")));
    w.Query();
    ASSERT_GT(w.qryYBSFXM->RecordCount(), 2);
    // Tab from the last column must land in the first column of the next row, and Shift+Tab must
    // come back to exactly this cell.
    const int last = w.DBGridEh1->ColumnCount() - 1;
    w.DBGridEh1->setFocus();
    w.DBGridEh1->SetCurrentCell(0, last);
    QTest::keyClick(w.DBGridEh1, Qt::Key_Tab);
    EXPECT_EQ(w.DBGridEh1->Row(), 1);
    EXPECT_EQ(w.DBGridEh1->SelectedIndex(), 0);
    QTest::keyClick(w.DBGridEh1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.DBGridEh1->Row(), 0);
    EXPECT_EQ(w.DBGridEh1->SelectedIndex(), last);

    // A filter on the name narrows the rows; the next query shows them all again.
    w.DBGridEh1->SetCurrentCell(0, 0);
    const QString first = w.qryYBSFXM->DisplayText(0, "XMMC00");
    // The filter dialog is modal, so the click on its OK button is queued before AddFilter opens
    // it. The condition is accepted as the dialog proposes it.
    DialogHook::pushDriver([](QWidget* d) { QTest::mouseClick(static_cast<TFrmLookFor*>(d)->BtnOK, Qt::LeftButton); });
    w.DbGridEhFilter1->AddFilter();
    ASSERT_NE(w.DBGridEh1->RowFilter(), nullptr);
    // The filter hides rows and leaves the query's records in place. VisibleRecord turns a visible
    // position into a record number, which the next check needs to read the right name.
    EXPECT_LT(w.DBGridEh1->VisibleRowCount(), w.qryYBSFXM->RecordCount());
    EXPECT_EQ(w.qryYBSFXM->DisplayText(w.DBGridEh1->VisibleRecord(0), "XMMC00"), first);
    w.Query();
    EXPECT_EQ(w.DBGridEh1->RowFilter(), nullptr);

    // A double click on a cell asks a condition for its column; closing the window clears it.
    DialogHook::clear();
    // Records that the dialog really opened; a filter found afterwards would not by itself show
    // where it came from.
    bool asked = false;
    DialogHook::pushDriver([&asked](QWidget* d) {
        asked = true;
        QTest::mouseClick(static_cast<TFrmLookFor*>(d)->BtnOK, Qt::LeftButton);
    });
    const QRect cell = w.DBGridEh1->visualRect(w.DBGridEh1->model()->index(0, 0));
    // Lets pending layout work finish, and the ASSERT then makes sure that the click will hit the
    // cell and not fall outside the visible part.
    QApplication::processEvents();
    ASSERT_TRUE(w.DBGridEh1->viewport()->rect().contains(cell.center()));
    // A single click goes first, as in a real double click, and makes this the current cell.
    QTest::mouseClick(w.DBGridEh1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(w.DBGridEh1->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_TRUE(asked);
    EXPECT_NE(w.DBGridEh1->RowFilter(), nullptr);
    w.close();
    EXPECT_EQ(w.DBGridEh1->RowFilter(), nullptr);
}

}  // namespace test_catalogue
