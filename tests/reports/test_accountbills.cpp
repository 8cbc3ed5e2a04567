// The public-medical statements and the contract units' statements over a day of their own
// (2019-04-10): every total agrees with the bare rows to the cent, the appended "合  计" row never
// counts a total row twice, the captions follow the invoice items and the accounting levels, the
// five-row blocks of the group sheet, and a split settlement's amount counted once; then the
// demo's month of public-medical sheets as a new user finds them.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "reports/accountbills.h"
#include "previewpages.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimeEdit>

namespace test_accountbills {

// Expected figures come straight from the tables through this helper, apart from the windows' own
// statistics, so a wrong report cannot confirm itself.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Turns a sum from the database into Money, so that comparisons are made on exact amounts and not
// on differently written number texts.
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
// Reads what the user sees, after the field's display formatting; cell() below reads the stored
// value. Use this one for names, masks and blanks, the other for amounts.
QString text(const TGridQuery* rows, int row, const QString& field) { return rows->DisplayText(row, field); }
Money cell(const TGridQuery* rows, int row, const QString& field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString());
}
// Finds the column by field name without regard to case, because result fields may come back in
// another case than the test writes them. Gives nullptr for an unknown field; the tests
// dereference the result at once, so ask only for fields the result has.
const TColumnEh* column(const TDBGridEh* g, const QString& field) {
    for (int i = 0; i < g->ColumnCount(); ++i)
        if (g->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return g->Columns(i);
    return nullptr;
}
// Must stay the same day as the '20190410' literals in kFixture. It lies far outside the current
// month, which keeps the fixture's rows out of the demo tests at the end.
const QDate kDay(2019, 4, 10);

// Public-medical patients under the certificate heads ZT9 and ZT97 and one under none (a city
// patient), their invoices of the day on two sheets of the day and one of the next day; an invoice
// item 29 that no invoice item names. A contract unit's two patients with fees and settlements:
// one settlement split over two receipts, one whose only receipt is voided; accounting items of
// both levels for the unit summary.
const char* kFixture = R"SQL(
insert into BM_GYZTWH (BRLB00, ZTBH00, FBBH00) values ('0', 'ZT9', 4), ('0', 'ZT97', 4);
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, BRGFZH, TYDWID, BRZJBH) values
  (974801, 'AB974001', '甲公医', '男', 4, '0', 'ZT9701', null, null),
  (974802, 'AB974002', '乙公医', '女', 4, '0', 'ZT9100', null, null),
  (974803, 'AB974003', '丙市医', '男', 5, '0', 'XX0001', null, null),
  (974804, 'AB974004', '丁特约', '男', 1, '0', null, 974, '440101197001010011'),
  (974805, 'AB974005', '戊特约', '女', 1, '0', null, 974, '440101197202020022');
insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00, PY0000, SFYX00) values (974, 'T974', '测试特约单位', 'CSTYDW', 'Y');
insert into SF_GYJZDH (GYJZD0, JZDLB0, HBRQ00, HBSJ00, FPNY00, ZH0000, FPZS00) values
  (974801, 1, '20190410', '10:00:00', '201904', 1, 2), (974802, 2, '20190410', '15:00:00', '201904', 1, 1),
  (974803, 1, '20190411', '09:00:00', '201904', 2, 1);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, JZJE00, FPDYRQ, FPDYSJ, GYJZD0) values
  (974101, 974101, 'P974101', 974801, 'G974001', 50.00, 2.00, 48.00, '20190410', '09:00:00', 974801),
  (974102, 974102, 'P974102', 974802, 'G974002', 45.00, 0.00, 45.00, '20190410', '09:10:00', 974801),
  (974103, 974103, 'P974103', 974803, 'G974003', 12.34, 6.17, 6.17, '20190410', '09:20:00', 974802),
  (974104, 974104, 'P974104', 974801, 'G974004', 10.00, 1.00, 9.00, '20190411', '09:00:00', 974803);
insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values
  (974101, 11, '西药费', 20.00, 0.1), (974101, 13, '检查费', 30.00, 0), (974102, 16, '治疗费', 40.00, 0),
  (974102, 29, '无名费', 5.00, 0), (974103, 13, '检查费', 12.34, 0.5), (974104, 11, '西药费', 10.00, 0.1);
insert into SF_GYZDMX (GYJZD0, XMBH00, XMMC00, XMJE00, XMZFJE) values
  (974801, 11, '西药费', 20.00, 2.00), (974801, 13, '检查费', 30.00, 0), (974801, 16, '治疗费', 40.00, 0),
  (974801, 29, '无名费', 5.00, 0), (974802, 13, '检查费', 12.34, 6.17), (974803, 11, '西药费', 10.00, 1.00);
insert into bm_yyhsxm (BH0000, hxxmmc, XSXLH0) values ('74', '测试一级', 74), ('7401', '测试二级', 41);
insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, HSXMBH) values (974801, '测试检查', 10.00, '7401');
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00, CZY000, CZYXM0) values
  (974201, 974804, 974301, 30.10, 1, '20190410', '08:30:00', 1, '演示收费员'),
  (974202, 974805, 974302, 20.00, 0, '20190410', '16:00:00', 1, '演示收费员'),
  (974203, 974805, 0, 7.00, 2, '20190410', '16:30:00', 1, '演示收费员'),
  (974204, 974804, 0, 99.00, 1, '20190411', '08:30:00', 1, '演示收费员');
insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, FPXMID, ZFJE00, JZJE00, GFJE00) values
  (974201, 974801, 20.10, 1, '测试检查', 13, 2.01, 18.09, 0), (974201, 974801, 10.00, 2, '测试检查', 13, 1.00, 8.00, 1.00),
  (974202, 974801, 20.00, 1, '测试检查', 16, 4.00, 16.00, 0), (974203, 974801, 7.00, 1, '测试检查', 16, 7.00, 0, 0),
  (974204, 974801, 99.00, 1, '测试检查', 13, 9.90, 89.10, 0);
insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, JZY000, HJJE00, ZFJE00, JZJE00, GFJE00) values
  (974301, 974401, 974804, '20190410', '08:31:00', 1, 30.10, 3.01, 26.09, 1.00),
  (974302, 974403, 974805, '20190410', '16:01:00', 1, 20.00, 4.00, 16.00, 0);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, BRZJE0, PJZT00) values
  (974401, 974401, 'T0001', 974804, 20.10, '0'), (974402, 974401, 'T0002', 974804, 10.00, '0'),
  (974403, 974403, 'T0003', 974805, 20.00, '1');
)SQL";

// Removes exactly the id ranges kFixture inserts, receipts and detail rows before the documents,
// sheets and patients they point to. A row added to the fixture must take an id inside these
// ranges, or it survives the test. The same number may serve in several tables: 974801 is a
// patient, a sheet and a charge item at once.
const char* kCleanup = R"SQL(
delete from SF_PJSYQK where PJH000 between 974100 and 974499;
delete from sf_jzb000 where JZDH00 between 974300 and 974399;
delete from SF_FYMX00 where DJH000 between 974200 and 974299;
delete from SF_BRFY00 where DJH000 between 974200 and 974299;
delete from BM_YYSFXM where SFXMID = 974801;
delete from bm_yyhsxm where BH0000 in ('74', '7401');
delete from SF_GYZDMX where GYJZD0 between 974801 and 974809;
delete from SF_PJSYMX where PJH000 between 974100 and 974199;
delete from SF_GYJZDH where GYJZD0 between 974801 and 974809;
delete from BM_TYDWB0 where DWID00 = 974;
delete from BM_BRXXB0 where BRID00 between 974801 and 974809;
delete from BM_GYZTWH where ZTBH00 in ('ZT9', 'ZT97');
)SQL";

// Gives each test the rows of kFixture and a known cashier, and takes both away afterwards. It
// saves the session only; a test that changes LoadedParameters has to put them back itself.
class AccountBills : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // Saved before the first assignment below, so that TearDown gives back the session as it
        // was before this test. The names set here are the ones the expected titles and print
        // notes contain.
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        // Cleans first as well, since a run that was broken off may have left rows whose ids would
        // collide with the inserts.
        testdb::exec(kCleanup);
        testdb::exec(kFixture);
    }
    void TearDown() override {
        testdb::exec(kCleanup);
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Sets both ends to one day and leaves the times as they are. Windows with time fields are
    // therefore given their hours separately where the hours matter.
    static void day(ReportWindow& w, QDate d = kDay) {
        w.edFromDate->setDate(d);
        w.edToDate->setDate(d);
    }
    // Runs the statistics and demands that no message box came up. The boxes are cleared first, so
    // only those of this run count. A failed ASSERT leaves this helper only; the calling test goes
    // on.
    static void run(ReportWindow& w) {
        DialogHook::clear();
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    }
    // The first field carries the group or head name, so this list shows in one comparison which
    // rows came, in what order, and whether the total is last.
    static QStringList firstColumn(const TGridQuery* rows) {
        QStringList t;
        for (int r = 0; r < rows->RecordCount(); ++r) t << rows->Field(r, 0).AsString();
        return t;
    }
    // Matches the whole entry, because one head can begin another: a looser search for ZT9 would
    // find ZT97 too. Only the check state changes; the tick takes effect with the next run.
    static void tick(QListWidget* list, const QString& entry) {
        const auto found = list->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        found.first()->setCheckState(Qt::Checked);
    }
    TLoginSession savedSession_;
};

// Follows one window through both patient groups. The provincial run has patients 974801 and
// 974802 with 50.00 and 45.00, the city run patient 974803 with 12.34; the invoice of 2019-04-11
// must not appear in either.
TEST_F(AccountBills, ReimbursementListTotalsEachPatientsInvoicesAndMarksTheTotalRow) {
    TfrmMZSF_SGYSBB_TJ0000 w;
    w.SetUpDefaults();
    EXPECT_EQ(w.edFromDate->date(), w.edToDate->date());
    EXPECT_TRUE(w.rbSGY->isChecked());
    {
        // the list's label right above the list
        w.resize(900, 500);
        // The positions compared below are settled only once the window is shown and its pending
        // layout events are processed.
        w.show();
        QApplication::processEvents();
        QLabel* label = nullptr;
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text() == u"统计结果列表:") label = l;
        ASSERT_TRUE(label);
        EXPECT_LE(label->geometry().bottom(), w.grid->geometry().top());
    }
    day(w);
    run(w);
    // provincial: the two 公医 patients, then the total
    EXPECT_EQ(w.qryResult->RecordCount(), 3);
    EXPECT_EQ(text(w.qryResult, 0, "BRXM00"), "甲公医");
    EXPECT_EQ(text(w.qryResult, 0, "GFZH00"), "ZT9701");
    // Medicine has a column of its own, while the other items fill numbered columns: the check of
    // 30.00 lands in SFXM01 and the treatment of 40.00 in SFXM02.
    EXPECT_EQ(cell(w.qryResult, 0, "YPHJ00"), Money::fromDbText("20.00"));
    EXPECT_EQ(cell(w.qryResult, 0, "SFXM01"), Money::fromDbText("30.00"));
    EXPECT_EQ(cell(w.qryResult, 1, "SFXM02"), Money::fromDbText("40.00"));
    EXPECT_EQ(text(w.qryResult, 2, "BRXM00"), "合计");
    EXPECT_EQ(text(w.qryResult, 2, "GFZH00"), "");
    // 50.00 + 45.00 = 95.00, which includes the 5.00 of item 29 although no invoice item names it.
    EXPECT_EQ(cell(w.qryResult, 2, "XMHJ00"), m("select sum(XMJE00) from SF_PJSYMX where PJH000 in (974101, 974102)"));
    EXPECT_EQ(cell(w.qryResult, 2, "SFXM79"), m("select sum(ZFJE00) from SF_PJSYQK where PJH000 in (974101, 974102)"));
    // The amount on account is the total less the patients' own share: 95.00 - 2.00 = 93.00.
    EXPECT_EQ(cell(w.qryResult, 2, "SFXM80"), Money::fromDbText("93.00"));
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院省公医公医委托门诊医疗费报销表");
    EXPECT_TRUE(w.BtnPrint->isEnabled() && w.BtnTSDY->isEnabled());
    // The run gathers its figures in BM_YYSFTJ under its own batch number. No row of the batch may
    // stay behind once the result is read.
    EXPECT_EQ(q("select count(*) from BM_YYSFTJ where ID0000 = " + QString::number(w.batch_)), "0") << "read and deleted in its run";
    // another group closes the result; the city patient alone
    w.rbSHGY->setChecked(true);
    // A result must not stand under a group it was not computed for, so the choice alone closes it
    // and both print buttons go off until the next run.
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_FALSE(w.BtnPrint->isEnabled() || w.BtnTSDY->isEnabled());
    run(w);
    EXPECT_EQ(firstColumn(w.qryResult).size(), 2);
    EXPECT_EQ(text(w.qryResult, 0, "BRXM00"), "丙市医");
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院市公医公医委托门诊医疗费报销表");
    EXPECT_EQ(w.Spec().specialPeriod(w), "统计时间:2019-04-10 至 2019-04-10");
}

// ZT9701 begins with both ZT9 and ZT97 and must be counted under ZT97 alone; ZT9100 fits only ZT9,
// and XX0001 fits no head and falls to the rest row. The amounts per row are thus 45.00, 50.00 and
// 12.34, in the order ZT9, ZT97, rest.
TEST_F(AccountBills, ByHeadGroupsByTheLongestHeadAndItsTotalRowFollowsTheTicks) {
    TFrmMZSF_GYJZDTJZT w;
    w.FillCheckList();
    w.SetUpDefaults();
    EXPECT_EQ(w.edFromTime->time(), QTime(0, 0, 1));
    EXPECT_EQ(w.edToTime->time(), QTime(23, 59, 59));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    day(w);
    run(w);
    EXPECT_EQ(firstColumn(w.qryResult), QStringList({"ZT9", "ZT97", "其它", "合  计"}));
    const int total = w.qryResult->RecordCount() - 1;
    EXPECT_EQ(cell(w.qryResult, total, "XMHJ00"), m("select sum(XMJE00) from SF_PJSYMX where PJH000 between 974101 and 974103"));
    // Invoices are counted here, not sheets: two on the first sheet and one on the second make 3.
    EXPECT_EQ(cell(w.qryResult, total, "GHKS50"), Money::fromDbText("3"));
    EXPECT_EQ(cell(w.qryResult, 1, "GHKS51"), Money::fromDbText("2.00"));
    // The amount really put on account is the row's total less the self-paid part: 50.00 - 2.00 =
    // 48.00.
    EXPECT_EQ(cell(w.qryResult, 1, "SJJZ00"), Money::fromDbText("48.00"));
    // captions: the two first, the item names, the hidden nameless item
    EXPECT_EQ(w.grid->Columns(0)->Title(), "证  头");
    EXPECT_EQ(w.grid->Columns(1)->Title(), "张  数");
    EXPECT_EQ(column(w.grid, "GHKS11")->Title(), "西药费");
    // Hiding the column does not drop its money: the 5.00 of item 29 remains in the total of
    // 107.34 checked below.
    EXPECT_FALSE(column(w.grid, "GHKS29")->Visible());
    EXPECT_EQ(column(w.grid, "XMHJ00")->Title(), "合计金额");
    EXPECT_EQ(column(w.grid, "GHKS51")->Title(), "自付金额");
    EXPECT_TRUE(column(w.grid, "GHKS51")->Visible());
    EXPECT_EQ(column(w.grid, "SJJZ00")->Title(), "实际记帐");
    EXPECT_EQ(text(w.qryResult, total, "XMHJ00"), "107.34");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // one head ticked: its row and a total of it alone
    tick(w.CheckList_BRLB, "ZT97");
    run(w);
    EXPECT_EQ(firstColumn(w.qryResult), QStringList({"ZT97", "合  计"}));
    // The total is taken over the ticked heads, so it repeats the one row's 50.00 and no longer
    // shows 107.34.
    EXPECT_EQ(cell(w.qryResult, 1, "XMHJ00"), Money::fromDbText("50.00"));
    // a run without rows leaves "打印" on
    w.edFromDate->setDate(QDate(2001, 1, 1));
    w.edToDate->setDate(QDate(2001, 1, 1));
    run(w);
    EXPECT_TRUE(w.qryResult->IsEmpty());
    EXPECT_TRUE(w.BtnPrint->isEnabled());
}

// Checks the two read-back queries by themselves on hand-made batches, because a stored total row
// beside an appended sum would double every amount: 60.02 for 30.01, and 190.00 for 95.00.
TEST_F(AccountBills, TheAppendedSumNeverCountsATotalRowOfTheBatch) {
    // a batch holding its own total row (key '9999' / 9999): the read-backs sum only the others
    testdb::exec("insert into BM_GHKSTJ (ID0000, DYID00, GHRQ00, GHKS50, XMHJ00, GHKS51, GHKS13) values"
                 " (97400001, 1, 'ZT9', 1, 10.00, 1.00, 10.00), (97400001, 2, 'ZT97', 2, 20.01, 0, 20.01),"
                 " (97400001, 3, '9999', 3, 30.01, 1.00, 30.01)");
    // The second batch repeats the figures of the fixture's sheet 974801: 95.00 in all, 2.00
    // self-paid and 30.00 for item 13. The row keyed 9999 is its stored total.
    testdb::exec("insert into BM_YYSFTJ (ID0000, BMBH00, SFXM51, SFXM50, XMHJ00, YPHJ00, SFXM13) values"
                 " (97400001, 1, 974801, 2, 95.00, 2.00, 30.00), (97400001, 9999, null, 2, 95.00, 2.00, 30.00)");
    dm().RunReport([](DbQuery& r) {
        for (const TReportSql& sql : {AccountBillQueries::ByHead(97400001, {}), AccountBillQueries::ByGroup(97400001, {})}) {
            r.Close();
            // Wrapping the statement reduces both queries to a name and an amount, so one loop can
            // read them although their other columns differ. The binds belong to the inner
            // statement and still have to be set.
            r.SetSql(QStringLiteral("select FZHMC0, XMHJ00 from (") + sql.sql + QStringLiteral(") x"));
            for (const auto& b : sql.binds) r.Bind(b.first, b.second);
            r.Open();
            QStringList rows;
            for (; !r.Eof(); r.Next())
                rows << r.Field(0).AsString() + u'=' + FormatAmount(Money::fromDbText(r.Field(1).AsString()), "0.00");
            SCOPED_TRACE(rows.join(u';').toStdString());
            // The row count tells the two queries apart. By head, three stored rows and the
            // appended sum make four, and 10.00 + 20.01 = 30.01; otherwise it is the by-group
            // batch with its single row of 95.00.
            EXPECT_EQ(rows.last(), rows.size() == 4 ? "合  计=30.01" : "合  计=95.00");
        }
        r.Close();
    });
    // These two tables are not part of kCleanup, so the test removes its own batch.
    testdb::exec("delete from BM_GHKSTJ where ID0000 = 97400001; delete from BM_YYSFTJ where ID0000 = 97400001");
}

// Each result row becomes a block of five sheet rows: heading, item names, item amounts, totals
// line, empty row. Block n, counted from 0, starts at sheet row 5n + 1, so the second sheet starts
// at row 6 and the total at row 11.
TEST_F(AccountBills, ByGroupLaysEachRowOutInFiveRowBlocksOfItsValuedItems) {
    TFrmMZSF_GYJZDTJZB w;
    w.FillCheckList();
    w.SetUpDefaults();
    EXPECT_FALSE(w.grid->isVisibleTo(&w));
    EXPECT_TRUE(w.F1Book1->isVisibleTo(&w));
    day(w);
    run(w);
    // Both sheets have group number 1, one in each category, and must stay two rows; grouping by
    // the number alone would merge them.
    EXPECT_EQ(firstColumn(w.qryResult), QStringList({"1", "1", "合  计"}));
    EXPECT_EQ(cell(w.qryResult, 2, "XMHJ00"), m("select sum(XMJE00) from SF_GYZDMX where GYJZD0 in (974801, 974802)"));
    // In this window YPHJ00 carries the self-paid sum, 2.00 + 6.17 = 8.17, not the medicine sum it
    // holds in the reimbursement list.
    EXPECT_EQ(cell(w.qryResult, 2, "YPHJ00"), m("select sum(XMZFJE) from SF_GYZDMX where GYJZD0 in (974801, 974802)"));
    // A reference and not a copy, so the checks after the later runs see the sheet as those runs
    // left it.
    const TSheetModel& s = w.sheet;
    // three named items carry a total (the nameless one never reaches the sheet)
    EXPECT_EQ(s.RowCount(), 15);
    // As many columns as the widest block needs: medicine, check and treatment. The total block
    // has the same three items.
    EXPECT_EQ(s.ColumnCount(), 3);
    EXPECT_EQ(s.Text(1, 1), "组号:1    记帐单数量：2    单位:元");
    EXPECT_EQ(QStringList({s.Text(2, 1), s.Text(2, 2), s.Text(2, 3)}), QStringList({"西药费", "检查费", "治疗费"}));
    EXPECT_EQ(QStringList({s.Text(3, 1), s.Text(3, 2), s.Text(3, 3)}), QStringList({"20.00", "30.00", "40.00"}));
    // The totals line counts the nameless 5.00 too, so it says 95.00 while the three amounts above
    // it add up to 90.00.
    EXPECT_EQ(s.Text(4, 1), "总金额:95.00 自付金额：2.00 实际记帐：93.00");
    EXPECT_EQ(s.Text(5, 1), "");
    // the second sheet's one item leaves no gap
    EXPECT_EQ(s.Text(7, 1), "检查费");
    EXPECT_EQ(s.Text(8, 1), "12.34");
    EXPECT_EQ(s.Text(7, 2), "");
    EXPECT_EQ(s.Text(14, 1), "总金额:107.34 自付金额：8.17 实际记帐：99.17");
    // borders everywhere, 12 points, the heading rows 15 points of 宋体
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 3; ++c) {
            const SheetCellFormat& f = s.CellAt(r, c)->format;
            EXPECT_TRUE(f.borderLeft && f.borderTop && f.borderRight && f.borderBottom) << r << "," << c;
            // The remainder by five gives the place in the block: 1 is the heading, 4 the totals
            // line and 0 the empty last row. These are set larger; rows 2 and 3 hold the items.
            const bool heading = r % 5 == 1 || r % 5 == 4 || r % 5 == 0;
            EXPECT_EQ(f.fontSize, heading ? 15 : 12) << r;
            if (heading) {
                EXPECT_EQ(f.fontName, "宋体");
                // Of the larger rows only the totals line is not bold.
                EXPECT_EQ(f.bold, r % 5 != 4) << r;
            }
        }
    SaveWindowShot(w, "b74-group-sheet.png");
    // the city category ticked: its sheet and its total; then a run without rows leaves the sheet
    tick(w.CheckList_BRLB, "市公医记帐单");
    run(w);
    EXPECT_EQ(w.qryResult->RecordCount(), 2);
    // One sheet and its total make two blocks of five rows.
    EXPECT_EQ(s.RowCount(), 10);
    EXPECT_EQ(s.Text(1, 1), "组号:1    记帐单数量：1    单位:元");
    w.edFromDate->setDate(QDate(2001, 1, 1));
    w.edToDate->setDate(QDate(2001, 1, 1));
    run(w);
    // The empty run brings no blocks, and the ten rows of the run before remain.
    EXPECT_EQ(s.RowCount(), 10);
}

// The unit's documents of the day are 974201 with 30.10 and 974202 with 20.00. Document 974203 is
// of account category 2 and 974204 of the next day, so the expected total is 50.10.
TEST_F(AccountBills, UnitSummaryCaptionsByTheLevelOfTheLastRun) {
    TfrmMZSF_GZSGYB_TJ0000 w;
    w.SetUpDefaults();
    EXPECT_EQ(w.edJBMC00->currentText(), "票据项目");
    day(w);
    run(w);
    // one row per patient of the unit (the account category 2 document left out), the total last
    ASSERT_EQ(w.qryResult->RecordCount(), 3);
    EXPECT_EQ(text(w.qryResult, 2, "BRXM00"), "合计");
    EXPECT_EQ(cell(w.qryResult, 2, "XMHJ00"), m("select sum(HJJE00) from SF_FYMX00 where DJH000 in (974201, 974202)"));
    // 18.09 + 8.00 + 16.00 = 42.09 on account and 2.01 + 1.00 + 4.00 = 7.01 self-paid. They add up
    // to 49.10, not 50.10, because 1.00 of the first patient's fees stands in GFJE00.
    EXPECT_EQ(cell(w.qryResult, 2, "SFXM79"), m("select sum(JZJE00) from SF_FYMX00 where DJH000 in (974201, 974202)"));
    EXPECT_EQ(cell(w.qryResult, 2, "SFXM80"), m("select sum(ZFJE00) from SF_FYMX00 where DJH000 in (974201, 974202)"));
    // Receipts 974401 and 974402 share one group number and one settlement, yet each is a printed
    // receipt and counts.
    EXPECT_EQ(cell(w.qryResult, 0, "SFXM78"), Money::fromDbText("2")) << "the split settlement's two receipts";
    {
        // the count shows and prints whole, the amounts as they come
        const GridPrintSource printed(w.grid);
        const int count = FindGridColumnIndex(w.grid, "SFXM78");
        EXPECT_EQ(FormatAmount(Money::fromDbText(printed.Text(0, count)), printed.Mask(count)), "2");
        EXPECT_TRUE(printed.Mask(FindGridColumnIndex(w.grid, "XMHJ00")).isEmpty());
    }
    EXPECT_EQ(text(w.qryResult, 0, "BRZJBH"), "440101197001010011");
    EXPECT_EQ(column(w.grid, "SFXM13")->Title(), "检查费");
    EXPECT_EQ(cell(w.qryResult, 0, "SFXM13"), Money::fromDbText("30.10"));
    EXPECT_FALSE(column(w.grid, "BMBH00")->Visible());
    EXPECT_FALSE(column(w.grid, "YPHJ00")->Visible());
    EXPECT_EQ(column(w.grid, "BRXM00")->Title(), "姓名");
    EXPECT_EQ(column(w.grid, "BRZJBH")->Title(), "证件号码");
    for (const auto& [field, caption] : {std::pair{"SFXM80", "自付金额"}, {"SFXM79", "记账金额"}, {"SFXM78", "发票张数"}}) {
        EXPECT_EQ(column(w.grid, field)->Title(), caption);
        EXPECT_TRUE(column(w.grid, field)->Visible());
    }
    // the level changes captions only with a new run
    w.edJBMC00->setCurrentIndex(2);
    EXPECT_TRUE(w.qryResult->Active());
    // The caption belongs to the figures on screen. Were it to follow the combo box at once, item
    // 13's amounts would stand under an accounting item's name.
    EXPECT_EQ(column(w.grid, "SFXM13")->Title(), "检查费");
    run(w);
    // At the accounting levels the column number comes from XSXLH0 of the item: code 7401 has 41
    // there and so fills SFXM41. The first level, code 74, fills SFXM74.
    EXPECT_EQ(column(w.grid, "SFXM41")->Title(), "测试二级");
    EXPECT_EQ(cell(w.qryResult, 2, "SFXM41"), Money::fromDbText("50.10"));
    EXPECT_FALSE(column(w.grid, "SFXM13")->Visible());
    w.edJBMC00->setCurrentIndex(1);
    run(w);
    EXPECT_EQ(column(w.grid, "SFXM74")->Title(), "测试一级");
    // The charge item is booked under 7401, which lies below 74, so the first level receives the
    // same 50.10.
    EXPECT_EQ(cell(w.qryResult, 2, "SFXM74"), Money::fromDbText("50.10"));
    // a changed date closes the result
    w.edFromDate->setDate(kDay.addDays(-1));
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

// One row per unit, with the run's total in the status text. The same window is taken through fees
// by document time, settlements by settlement time, and an empty range.
TEST_F(AccountBills, UnitFeeReportTotalsTheAmountInItsStatusText) {
    TfrmMZSF_TYDWFY_BB w;
    w.SetUpDefaults();
    EXPECT_FALSE(w.ckbsfjz->isChecked());
    EXPECT_EQ(w.btnShow->objectName(), "btnshow");
    day(w);
    w.edFromTime->setTime(QTime(0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    run(w);
    ASSERT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(text(w.qryResult, 0, "DWMC00"), "测试特约单位");
    EXPECT_EQ(cell(w.qryResult, 0, "AMOUNT"), Money::fromDbText("50.10"));
    EXPECT_EQ(cell(w.qryResult, 0, "JZJE00"), m("select sum(JZJE00) from SF_FYMX00 where DJH000 in (974201, 974202)"));
    // The reduction comes from GFJE00 of the second line of document 974201, the only line that
    // has one.
    EXPECT_EQ(cell(w.qryResult, 0, "JMJE00"), Money::fromDbText("1.00"));
    EXPECT_EQ(w.StatusText(), "合计:50.10 元");
    EXPECT_TRUE(w.btnShow->isEnabled());
    // a changed date closes the result; the run's total text stays until the next run
    w.edToDate->setDate(kDay.addDays(1));
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_EQ(w.StatusText(), "合计:50.10 元");
    w.edToDate->setDate(kDay);
    // the afternoon only: the morning's document is outside the moments
    w.edFromTime->setTime(QTime(12, 0));
    run(w);
    // Of the unit's two counted documents only the one of 16:00 remains. The one of 16:30 with
    // 7.00 is left out by its account category, not by its time.
    EXPECT_EQ(w.StatusText(), "合计:20.00 元");
    // settled: the settlements of the moments
    w.ckbsfjz->setChecked(true);
    // Back to midnight, because the first settlement was made at 08:31 and would fall outside an
    // afternoon range.
    w.edFromTime->setTime(QTime(0, 0));
    run(w);
    // 30.10 + 20.00: this report counts settlements whatever the state of their receipts, so the
    // one with the voided receipt is in. The detail window tested below leaves it out.
    EXPECT_EQ(w.StatusText(), AccountBillQueries::TotalText(m("select sum(HJJE00) from sf_jzb000 where JZDH00 in (974301, 974302)")));
    // no rows: a total of nothing
    day(w, QDate(2001, 1, 1));
    run(w);
    EXPECT_EQ(w.StatusText(), "合计:0.00 元");
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院门诊特约单位费用报表");
}

// The two receipts of settlement 974301 could list it twice and make 60.20 of 30.10; the window
// joins their serials into one row instead. Settlement 974302 has only a voided receipt and is not
// listed.
TEST_F(AccountBills, UnitFeeDetailCountsASplitSettlementOnceAndOnlyValidReceipts) {
    TfrmMZSF_TYDWFY_MXBB w;
    w.OpenDefaults();
    EXPECT_TRUE(w.ckbsfjz->isChecked());
    day(w);
    w.edFromTime->setTime(QTime(0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    run(w);
    // the voided receipt's settlement is not listed; the split one once, both serials
    ASSERT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(text(w.qryResult, 0, "PJXH00"), "T0001,T0002");
    EXPECT_EQ(cell(w.qryResult, 0, "AMOUNT"), Money::fromDbText("30.10"));
    EXPECT_EQ(text(w.qryResult, 0, "ZWXM00"), "演示收费员");
    EXPECT_EQ(w.StatusText(), "合计:30.10 元");
    EXPECT_TRUE(w.statusBar->isVisibleTo(&w));
    EXPECT_TRUE(w.Spec().specialNote(w).startsWith("合计:30.10 元  审核人:_________    制表人: 演示收费员"));
    // unticked: the settlement columns go and the fees of both patients come at once
    w.ckbsfjz->setChecked(false);
    EXPECT_FALSE(column(w.grid, "ZWXM00")->Visible());
    EXPECT_FALSE(column(w.grid, "JZSJ00")->Visible());
    // No run() stands before this check: clearing the box starts the statistics itself. Fees need
    // no settlement or receipt, so both patients appear.
    ASSERT_EQ(w.qryResult->RecordCount(), 2);
    EXPECT_EQ(w.StatusText(), "合计:50.10 元");
    // a unit by its name, bound
    w.edTYDWMC->setText("测试特约单位' or '1'='1");
    run(w);
    EXPECT_TRUE(w.qryResult->IsEmpty());
    w.edTYDWMC->setText("测试特约单位");
    run(w);
    EXPECT_EQ(w.qryResult->RecordCount(), 2);
}

// Opens the window at two sites. Where the site code equals the parameter, it starts on the day
// before, without the settlement box and with the statistics already run; elsewhere it starts on
// the current day with the box ticked and waits for the button.
TEST_F(AccountBills, UnitFeeDetailOpensOnYesterdaysFeesAtTheConfiguredSite) {
    Tparameter cache;
    cache.append({"ContractDetailYesterdaySiteCode", "974974"});
    // The session only points to the local cache, so the pointer must not outlive this test body.
    LoginSession.ParamCache = &cache;
    LoginSession.DeptHospitalId = "974974";
    TfrmMZSF_TYDWFY_MXBB w;
    w.OpenDefaults();
    EXPECT_EQ(w.edFromDate->date(), w.edToDate->date());
    EXPECT_LT(w.edFromDate->date(), QDate::currentDate().addDays(1));
    EXPECT_FALSE(w.ckbsfjz->isChecked());
    EXPECT_TRUE(w.qryResult->Active()) << "the statistics ran as it opened";
    EXPECT_FALSE(column(w.grid, "PJXH00")->Visible());
    LoginSession.DeptHospitalId = "000001";
    TfrmMZSF_TYDWFY_MXBB other;
    other.OpenDefaults();
    EXPECT_TRUE(other.ckbsfjz->isChecked());
    EXPECT_FALSE(other.qryResult->Active());
    // Comparing the two windows fixes the one-day difference; the check against the current date
    // above is only an upper bound.
    EXPECT_EQ(other.edFromDate->date(), w.edFromDate->date().addDays(1));
    // Set back here and not left to TearDown, which runs after the local cache is gone. The
    // changed hospital id can wait for TearDown.
    LoginSession.ParamCache = savedSession_.ParamCache;
}

// Prints the detail window and the reimbursement list both ways a user can reach, and reads the
// titles, periods and totals from the rendered pages and from the grid print window.
TEST_F(AccountBills, ThePrintsCarryTheirTitlesPeriodsAndTheTotalText) {
    // This fixture does not save the parameters, and the page size set below would otherwise reach
    // later tests.
    const TLoadedParameters saved = LoadedParameters;
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "1";
    TfrmMZSF_TYDWFY_MXBB w;
    w.OpenDefaults();
    day(w);
    w.edFromTime->setTime(QTime(0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    // Clearing the box runs the statistics as well, so there is a result to print without pressing
    // the query button.
    w.ckbsfjz->setChecked(false);
    const ReportDocument detail = PreviewedPages([&] { w.BtnPrint->click(); });
    // No preview leaves the document without pages, and the text checks below would then fail
    // without naming the cause.
    ASSERT_GT(detail.pageCount(), 0);
    const QString texts = AllPageTexts(detail);
    EXPECT_TRUE(texts.contains("示范一院特约单位费用明细报表")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("合计:50.10 元"));
    EXPECT_TRUE(texts.contains("丁特约") && texts.contains("戊特约"));
    EXPECT_TRUE(detail.writePdf("/tmp/b74-unit-detail.pdf"));
    const GridPrintTexts special = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(special.title, "示范一院门诊特约单位费用明细报表");
    // Compared only up to the label of the print time, since the time itself changes from run to
    // run.
    EXPECT_TRUE(special.note.startsWith("合计:50.10 元  审核人:_________    制表人: 演示收费员   制表时间:"));

    TfrmMZSF_SGYSBB_TJ0000 list;
    list.SetUpDefaults();
    day(list);
    run(list);
    const ReportDocument pages = PreviewedPages([&] { list.BtnPrint->click(); });
    const QString all = AllPageTexts(pages);
    EXPECT_TRUE(all.contains("示范一院省公医公医委托门诊医疗费报销表")) << all.toStdString();
    EXPECT_TRUE(all.contains("统计时间:2019-04-10 至 2019-04-10"));
    EXPECT_TRUE(all.contains("单位：元"));
    EXPECT_TRUE(pages.writePdf("/tmp/b74-reimbursement.pdf"));
    LoadedParameters = saved;
}

// ---------------------------------------------------------------- the demo's month of sheets
// The account-bill statistics as a new user finds them on the demo: the month's sheets of 公医记帐单
// and 市公医记帐单 grouped by the demo's certificate heads and laid out in one block per sheet, the
// sums against the sheets' own invoices (the fixture's day in 2019 stays outside the month).

// 合并时间 from the 1st of the month, as the README has the user set it
void demoMonth(ReportWindow& w) {
    const QDate today = QDate::currentDate();
    // On the first of a month both ends are the same day and the range is that one day.
    w.edFromDate->setDate(QDate(today.year(), today.month(), 1));
    w.edToDate->setDate(today);
    DialogHook::clear();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
}
// Finds a row by its name in the first field, as its place depends on which heads have invoices
// this month. Gives -1 when the name is missing; check that before reading a cell.
int demoRowOf(const TGridQuery* r, const QString& first) {
    for (int i = 0; i < r->RecordCount(); ++i)
        if (r->Field(i, 0).AsString() == first) return i;
    return -1;
}
// the invoices on the sheets of a category merged this month
QString demoSheetInvoices(int category, const QString& also = QStringLiteral("true")) {
    // Begins at "from", so each caller puts its own select in front and can join two categories
    // with union all. HBRQ00 is text in year-month-day order, which makes between a comparison of
    // dates. The extra condition is filled in last, so the percent signs of its like patterns are
    // not searched for place markers again. The left join keeps invoices without a patient row.
    return QStringLiteral(" from SF_PJSYQK p join SF_GYJZDH h on h.GYJZD0 = p.GYJZD0 left join BM_BRXXB0 b on b.BRID00 = p.BRID00"
                          " where h.JZDLB0 = %1 and h.HBRQ00 between to_char(date_trunc('month', current_date), 'YYYYMMDD')"
                          " and to_char(current_date, 'YYYYMMDD') and p.PJZT00 = '0' and %2")
        .arg(category)
        .arg(also);
}

TEST_F(AccountBills, TheMonthsSheetsCountUnderTheDemosHeads) {
    TFrmMZSF_GYJZDTJZT w;
    w.FillCheckList();
    w.SetUpDefaults();
    // Exact matching matters here: GY is also the beginning of GY52, and each must be an entry of
    // its own.
    for (const char* head : {"GY", "GY52", "SGY", "GF", "TY"})
        EXPECT_EQ(w.CheckList_BRLB->findItems(QString::fromLatin1(head), Qt::MatchExactly).size(), 1) << head;
    demoMonth(w);
    const TGridQuery* r = w.qryResult;
    // Each head is paired with a condition that picks its invoices straight from the tables. GY
    // has to exclude GY52 by hand, as the window gives a certificate number to the longest head
    // that fits.
    struct Head {
        const char* head;
        const char* numbers;  // the certificate numbers the head takes (the longest head first)
    } heads[] = {{"GY52", "b.BRGFZH like 'GY52%'"},
                 {"GY", "b.BRGFZH like 'GY%' and b.BRGFZH not like 'GY52%'"},
                 {"SGY", "b.BRGFZH like 'SGY%'"}};
    for (const Head& h : heads) {
        SCOPED_TRACE(h.head);
        const int row = demoRowOf(r, QString::fromLatin1(h.head));
        ASSERT_GE(row, 0);
        // The window counts sheets of both categories under a head, so the comparison joins
        // categories 1 and 2. An invoice belongs to one sheet and thus appears once.
        const QString both = demoSheetInvoices(1, h.numbers) + QStringLiteral(" union all select p.PJH000") + demoSheetInvoices(2, h.numbers);
        EXPECT_EQ(cell(r, row, "GHKS50"), m("select count(*) from (select p.PJH000" + both + ") x"));
        EXPECT_EQ(cell(r, row, "XMHJ00"),
                  m("select sum(s.XMJE00) from SF_PJSYMX s where s.PJH000 in (select p.PJH000" + both + ")"));
        // Without this, a month with no invoices would pass with zero on both sides.
        EXPECT_GT(cell(r, row, "XMHJ00"), Money());
    }
    // The loop above has already stopped the test if this row is missing, so the row number can be
    // used directly.
    EXPECT_EQ(cell(r, demoRowOf(r, "SGY"), "XMHJ00"), Money::fromDbText("90.00")) << "冯市医's two invoices";
    // the bill count prints as a whole number, the amounts as money
    const GridPrintSource printed(w.grid);
    const int count = FindGridColumnIndex(w.grid, QStringLiteral("GHKS50")), amount = FindGridColumnIndex(w.grid, QStringLiteral("XMHJ00"));
    const int sgy = demoRowOf(r, "SGY");
    EXPECT_EQ(FormatAmount(Money::fromDbText(printed.Text(sgy, count)), printed.Mask(count)), "2");
    EXPECT_EQ(FormatAmount(Money::fromDbText(printed.Text(sgy, amount)), printed.Mask(amount)), "90.00");
    const int total = r->RecordCount() - 1;
    EXPECT_EQ(r->Field(total, 0).AsString(), "合  计");
    EXPECT_EQ(cell(r, total, "XMHJ00"),
              m("select sum(s.XMJE00) from SF_PJSYMX s where s.PJH000 in (select p.PJH000" + demoSheetInvoices(1) +
                " union all select p.PJH000" + demoSheetInvoices(2) + ")"));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    SaveWindowShot(w, "c74-by-head.png");
}

// In the demo's month each category has one sheet, so the full run gives two blocks and the total:
// 3 x 5 = 15 sheet rows.
TEST_F(AccountBills, EachSheetOfTheMonthIsABlockAndTheCitySheetStandsAlone) {
    TFrmMZSF_GYJZDTJZB w;
    w.FillCheckList();
    w.SetUpDefaults();
    demoMonth(w);
    // The query object stays the same from run to run, so this pointer also shows the result after
    // the second one.
    const TGridQuery* r = w.qryResult;
    ASSERT_EQ(r->RecordCount(), 3) << "公医记帐单's sheet, 市公医记帐单's sheet, the total";
    EXPECT_EQ(w.sheet.RowCount(), 15);
    SaveWindowShot(w, "c74-by-group.png");
    const auto found = w.CheckList_BRLB->findItems(QStringLiteral("市公医记帐单"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.first()->setCheckState(Qt::Checked);
    demoMonth(w);
    ASSERT_EQ(r->RecordCount(), 2);
    EXPECT_EQ(w.sheet.Text(1, 1), "组号:1    记帐单数量：2    单位:元");
    // 90.00 - 6.00 = 84.00, from the two invoices on the city sheet.
    EXPECT_EQ(w.sheet.Text(4, 1), "总金额:90.00 自付金额：6.00 实际记帐：84.00");
    // Row 1 is now the total row. It has to equal the city category's invoices alone, which shows
    // that the tick limits the sum and not only the rows listed.
    EXPECT_EQ(cell(r, 1, "XMHJ00"), m("select sum(s.XMJE00) from SF_PJSYMX s where s.PJH000 in (select p.PJH000" + demoSheetInvoices(2) + ")"));
}

}  // namespace test_accountbills
