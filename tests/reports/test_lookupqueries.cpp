// The fee change daily report, the fee-category changes, the operation log, the card losses and
// the settlement query over a day of their own (2019-05-20): the kinds read their own views and
// nothing else, every typed value is bound and matched as text, the log's moments in either order,
// its content cut at whole characters, the settlement's items four a row.
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "reports/lookupqueries.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

namespace test_lookupqueries {

// The tests read some expected values from the database itself, so those expectations follow its
// rows instead of a fixed text.
QString q(const QString& sql) { return testdb::scalar(sql); }
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
// Compares what the grid would show, after formatting, so an expectation is a text such as "2.00"
// and not a number.
QString text(const TGridQuery* rows, int row, const QString& field) { return rows->DisplayText(row, field); }
// Keeps the order of the rows, so one comparison with a list checks the count, the content and the
// sort order together. An empty result gives an empty list.
QStringList columnTexts(const TGridQuery* rows, const QString& field) {
    QStringList t;
    for (int r = 0; r < rows->RecordCount(); ++r) t << rows->DisplayText(r, field);
    return t;
}
// Finds the footer cell through the grid column of the same field, so a test needs no fixed column
// number. A cell without an item reads as an empty text.
QString footerText(const QTableWidget* footer, const TDBGridEh* grid, const QString& field) {
    const int c = FindGridColumnIndex(grid, field);
    return footer->item(0, c) ? footer->item(0, c)->text() : QString();
}
// Must stay the day written as 20190520 in the fixture. The log rows at 23:59:59 the day before
// and 00:00:00 the day after lie just outside it.
const QDate kDay(2019, 5, 20);

// A patient's refunds at 09:00 and 18:00 by two staff of one name, a correction, a reduction; his
// fee-category change; log rows of listed and unlisted tables, of an operator missing from the
// staff, with wildcard characters and quotes, a long content; a lost card; two settlements, one
// with 30 items.
const char* kFixture = R"SQL(
insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, CZBZ00) values (974801, '同名员', 'TM1', '0'), (974802, '同名员', 'TM2', '0');
insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBKH00, BRJTDZ, BZ0000) values
  (974901, 'LK974901', '查询甲', '男', 1, '0', '0', '示范路1号', '备注甲'),
  (974902, 'LK974902', '查询乙', '女', 1, '0', '0', null, null);
insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00, CZY000, CZYXM0) values
  (974951, 974901, 974961, 30.00, 'LKG001', 0, '20190520', '10:00:00', 1, '演示收费员');
insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMSL00, JMBZ00, JMJE00, JMSHR0, JMYY00, JMRQ00, JMCZY0) values
  (974971, 974951, 1, 30.00, 1, '查询检查', 2, '1', 5.00, '审核甲', '困难', '20190520', 1);
insert into SF_FYGZJL (GZLX00, YDJH00, CXDJH0, DJH000, BRID00, HJJE00, CZY000, CZYXM0, SHRXM0, SHRYY0, CZRQ00, CZSJ00) values
  ('5', 974971, 974951, 974951, 974901, -10.00, 974801, '同名员', '审核甲', '退检查', '20190520', '09:00:00'),
  ('3', 974971, 974951, 974951, 974901, -7.50, 974802, '同名员', '审核乙', '退药', '20190520', '18:00:00'),
  ('2', 974971, 974951, 974951, 974901, -1.00, 1, '演示收费员', '审核甲', '更正', '20190520', '09:30:00');
insert into BM_BRCZRZ (BRID00, BZ0000, CZRQ00, CZSJ00, CZY000, CZYXM0, OLDXX0, NEWXX0) values
  (974901, '门诊费别修改', '20190520', '09:00:00', 1, '演示收费员', '自费', '医保'),
  (974902, '门诊病人信息修改', '20190520', '09:00:00', 1, '演示收费员', '旧', '新');
insert into XT_XTCZRZ (CZID00, CZTABLE, CZLX00, CZRYBM, DATAID, CZNR00, CZRQ00, CZSJ00) values
  (97490001, 'BM_BRXXB0', 1, 1, '974901', '电话 100% 改为_新号', '20190519', '23:59:59'),
  (97490002, 'IC_YHXX00', 3, 1, '974901', '换卡 A\B', '20190520', '08:00:00'),
  (97490003, 'ZZ_OTHER00', 0, 1, '1', 'O''Brien 新增', '20190520', '08:30:00'),
  (97490004, 'BM_BRXXB0', 2, 974999, '974902', '删除 100% 无人', '20190520', '08:40:00'),
  (97490005, 'BM_BRXXB0', 1, 1, '974902', repeat('长', 127) || 'x' || repeat('尾', 10), '20190520', '09:00:00'),
  (97490006, 'BM_BRXXB0', 1, 1, '974902', '电话 1000 改为 新号', '20190521', '00:00:00');
insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('LKCARD1', '2', 974901);
insert into sf_jzb000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, CZYXM0, HJJE00, ZFJE00, JZJE00, FBBH00, YBLB00, GRZHZF, TCJJZF) values
  (974961, 974981, 974901, '20190520', '10:00:00', 1, '演示收费员', 30.00, 10.00, 0, 1, '0', 0, 0),
  (974962, 974982, 974902, '20190520', '23:00:00', 974801, '同名员', 45.67, 5.67, 0, 1, '0', 20.00, 20.00);
insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, SBGRZH, SBTCJJ) values
  (974981, 974981, 'LKP0001', 974901, 'LKG001', 30.00, 0, 0), (974982, 974982, 'LKP0002', 974902, 'LKG002', 40.00, 1.50, 2.50),
  (974983, 974982, 'LKP0003', 974902, 'LKG002', 5.67, 0.50, 0);
insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00)
select 974962, i, '项目' || i, i from generate_series(1, 30) i;
insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00) values (974961, 1, '查询检查', 30.00);
)SQL";

// Removes rows that point to others before the rows they point to, for example settlement items
// before settlements and patients near the end. A fixture row added later needs a key within these
// ranges, or it would outlast the test. The card journal IC_YWLS00 is not here because that table
// may not exist; the test that fills it empties it.
const char* kCleanup = R"SQL(
delete from sf_jzmx00 where JZDH00 between 974960 and 974969;
delete from SF_PJSYQK where PJH000 between 974980 and 974989;
delete from sf_jzb000 where JZDH00 between 974960 and 974969;
delete from IC_YHXX00 where ICKH00 = 'LKCARD1';
delete from XT_XTCZRZ where CZID00 between 97490001 and 97490099;
delete from BM_BRCZRZ where BRID00 between 974901 and 974909;
delete from SF_FYGZJL where BRID00 between 974901 and 974909;
delete from SF_FYMX00 where DJH000 = 974951;
delete from SF_BRFY00 where DJH000 = 974951;
delete from BM_BRXXB0 where BRID00 between 974901 and 974909;
delete from BM_YGBM00 where YGBH00 in (974801, 974802);
)SQL";

class Lookups : public DbTest {
protected:
    // Saves both globals before changing them and sets them before a test builds its window, since
    // the windows take default times and titles from them. The cleanup runs ahead of the fixture
    // so that rows left by a broken-off run can't collide with the inserts.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedParams_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        // These hours become the default period of the fee change report: the 09:00 refund falls
        // inside, the 18:00 one outside.
        LoadedParameters.SF_TJKSSJ = "08:00:00";
        LoadedParameters.SF_TJJSSJ = "17:00:00";
        testdb::exec(kCleanup);
        testdb::exec(kFixture);
    }
    // Also runs after a skipped or failed test body, so the globals shared by the whole process
    // don't leak into other tests.
    void TearDown() override {
        testdb::exec(kCleanup);
        LoadedParameters = savedParams_;
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Sets the dates only; the times of a window that has time fields stay as they were.
    static void day(ReportWindow& w, QDate from = kDay, QDate to = kDay) {
        w.edFromDate->setDate(from);
        w.edToDate->setDate(to);
    }
    // For queries that must finish without a message box; a test that expects a box clicks the
    // button itself. Boxes of earlier steps are cleared first so they don't count. The assertion
    // ends only this helper, not the calling test, which goes on with its next line.
    static void run(ReportWindow& w) {
        DialogHook::clear();
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    }
    TLoadedParameters savedParams_;
    TLoginSession savedSession_;
};

TEST_F(Lookups, FeeChangeReportReadsOnlyTheChosenKindsViewInTheMoments) {
    TfrmMZSF_FYBD00_RBB000 w;
    w.FormShow();
    EXPECT_EQ(w.edBDYY00->currentText(), "费用退款");
    EXPECT_EQ(w.edFromTime->time(), QTime(8, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(17, 0));
    day(w);
    run(w);
    // the working hours' refund only; the 18:00 one is outside them
    ASSERT_EQ(w.qryResult->RecordCount(), 1);
    // The correction at 09:30 is within 08:00 to 17:00 too, so a single row also shows that the
    // chosen kind leaves it out.
    EXPECT_EQ(text(w.qryResult, 0, "CZSJ00"), "09:00:00");
    EXPECT_EQ(text(w.qryResult, 0, "XMMC00"), "查询检查");
    EXPECT_EQ(text(w.qryResult, 0, "GHH000"), "LKG001");
    EXPECT_EQ(text(w.qryResult, 0, "JMSHR0"), "审核甲");
    // Stretches the period to the end of the day, which lets in the 18:00 refund.
    w.edToTime->setTime(QTime(23, 59, 59));
    EXPECT_FALSE(w.qryResult->Active()) << "a changed time empties the grid";
    // two staff of one name: both listed by that name
    w.picker->setText("同名员");
    run(w);
    EXPECT_EQ(columnTexts(w.qryResult, "CZSJ00"), QStringList({"09:00:00", "18:00:00"}));
    // The window adds up what its staff filter let through, the expectation adds up the patient's
    // rows in the view. They agree because he has no other refunds: -10.00 and -7.50 give -17.50.
    EXPECT_EQ(footerText(w.footer, w.grid, "HJJE00"), FormatAmount(m("select sum(HJJE00) from VW_SF_TK0000 where BRID00 = 974901"), ""));
    // Put into the SQL as it stands, this text would make the condition true and list rows. Bound
    // as a value it is just a name nobody has, so the box for an empty result appears.
    w.picker->setText("同名员' or '1'='1");
    DialogHook::clear();
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "信息提示:没有满足条件的信息,请重新输入查询条件进行统计!");
    // the reductions' view: the footer's text, count and sum
    w.picker->clear();
    w.edBDYY00->setCurrentText("费用减免");
    run(w);
    ASSERT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(text(w.qryResult, 0, "ZXRQ00"), "20190520");
    EXPECT_EQ(footerText(w.footer, w.grid, "BRXM00"), "合计:");
    // The footer cell under GHH000 holds the number of rows, here one reduction, and not a value
    // of that field.
    EXPECT_EQ(footerText(w.footer, w.grid, "GHH000"), "1");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // no kind, or a text of none of the four: refused, nothing read
    for (const char* kind : {"  ", "VW_SF_TK0000", "费用退款 ; drop table SF_FYGZJL"}) {
        // Text outside the list gets into a combo box this way only if the box is editable. The
        // second text is a view's own name and the third starts with a valid kind, so neither a
        // view name nor a matching beginning is enough.
        w.edBDYY00->setCurrentText(QString::fromUtf8(kind));
        DialogHook::clear();
        w.BtnQuery->click();
        EXPECT_EQ(ShownBoxes(), "提示:请先输入变动原因再进行查询!") << kind;
    }
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院门诊费用变动日报表");
    w.edBDYY00->setCurrentText("费用退款");
    run(w);
    SaveWindowShot(w, "b74-fee-changes.png");
}

TEST_F(Lookups, FeeClassChangesListTheDesksChangesOfThePeriod) {
    TfrmMZSF_BRFBXG_CX w;
    w.SetUpDefaults();
    // This window has no time fields, so its period is made of whole days.
    EXPECT_FALSE(w.edFromTime);
    day(w);
    run(w);
    // The other patient's row has the same date, time and operator and differs in its kind text,
    // so the period alone could not keep it out.
    ASSERT_EQ(w.qryResult->RecordCount(), 1) << "only the fee-category kind";
    EXPECT_EQ(text(w.qryResult, 0, "BRBLH0"), "LK974901");
    EXPECT_EQ(text(w.qryResult, 0, "NEWXX0"), "医保");
    EXPECT_EQ(w.Spec().listTitle(w), "门诊病人费别修改查询报表");
    EXPECT_EQ(w.Spec().specialPeriod(w), "统计时间:2019-05-20 至 2019-05-20");
    // Moves both ends to 21 May, a day without changes in the fixture.
    day(w, kDay.addDays(1), kDay.addDays(1));
    DialogHook::clear();
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "信息提示:查找不到满足条件的信息,请重新输入查询条件!");
    EXPECT_FALSE(w.BtnPrint->isEnabled() || w.BtnTSDY->isEnabled() || w.btnShow->isEnabled());
}

TEST_F(Lookups, CardLossesListTheLostCardsJournalReports) {
    // PostgreSQL stores unquoted names in lower case, so the catalogue is asked for ic_ywls00
    // although the statements write the name in capitals.
    if (q("select count(*) from pg_class where relname = 'ic_ywls00'") == "0")
        GTEST_SKIP() << "the card-business journal comes with the card desk's branch";
    // Two entries for one card: operation 3 on the day and operation 1 on 1 May. Only the first
    // may be listed.
    testdb::exec("insert into IC_YWLS00 (ICKH00, YWCZ00, BRID00, YGBH00, CZRQ00, CZSJ00) values"
                 " ('LKCARD1', '3', 974901, 1, '20190520', '11:11:11'), ('LKCARD1', '1', 974901, 1, '20190501', '08:00:00')");
    TfrmMZSF_BRJZKGS_CX w;
    w.SetUpDefaults();
    day(w);
    run(w);
    ASSERT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(text(w.qryResult, 0, "CZSJ01"), "11:11:11");
    EXPECT_EQ(text(w.qryResult, 0, "ZWXM00"), "演示收费员");
    EXPECT_EQ(text(w.qryResult, 0, "FBMC00"), q("select FBMC00 from BM_BRFBB0 where FBBH00 = 1"));
    EXPECT_EQ(text(w.qryResult, 0, "BZ0000"), "备注甲");
    testdb::exec("delete from IC_YWLS00 where ICKH00 = 'LKCARD1'");
}

TEST_F(Lookups, OperationLogFindsTheMomentsInEitherOrderAndTheContentAsText) {
    TFrmMzSf_BrXxCzRz w;
    w.FormShow();
    // By default the log covers yesterday 00:00:00 to today 23:59:59.
    EXPECT_EQ(w.edFromDate->date(), w.edToDate->date().addDays(-1));
    EXPECT_EQ(w.edFromTime->time(), QTime(0, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(23, 59, 59));
    const auto ids = [&] { return columnTexts(w.qryResult, "CZID00"); };
    // An empty table or content and kind 0 mean no filter. The kind is a position in the list, one
    // above the stored code: position 4 finds row 97490002, whose CZLX00 is 3.
    struct Case {
        QDate d1;
        QTime t1;
        QDate d2;
        QTime t2;
        QString table, content;
        int kind;
        QStringList rows;
    };
    const QDate d0 = kDay.addDays(-1), d1 = kDay;
    // Row 97490004 is expected nowhere, as its operator has no staff record, and 97490006 starts
    // one second after the period. The case from 08:00 to 08:30 finds rows at exactly those times,
    // so both ends count. The blanks around O'Brien must be dropped, because the stored text
    // begins with the name.
    for (const Case& c : {
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "", "", 0, {"97490001", "97490002", "97490003", "97490005"}},
             // the to moment before the from moment: the same rows
             Case{d1, QTime(23, 59, 59), d0, QTime(0, 0), "", "", 0, {"97490001", "97490002", "97490003", "97490005"}},
             Case{d1, QTime(8, 0), d1, QTime(8, 30), "", "", 0, {"97490002", "97490003"}},
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "", "100%", 0, {"97490001"}},
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "", "为_", 0, {"97490001"}},
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "", "A\\B", 0, {"97490002"}},
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "", " O'Brien ", 0, {"97490003"}},
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "病人基本信息", "", 0, {"97490001", "97490005"}},
             Case{d0, QTime(0, 0), d1, QTime(23, 59, 59), "", "", 4, {"97490002"}},
         }) {
        // Names the failing case in the output, as the cases share the same assertions.
        SCOPED_TRACE((c.content + " " + c.table + " " + QString::number(c.kind)).toStdString());
        w.edFromDate->setDate(c.d1);
        w.edFromTime->setTime(c.t1);
        w.edToDate->setDate(c.d2);
        w.edToTime->setTime(c.t2);
        w.cbTable->setCurrentIndex(c.table.isEmpty() ? 0 : w.cbTable->findText(c.table));
        w.edCZNR00->setText(c.content);
        w.cbKind->setCurrentIndex(c.kind);
        run(w);
        EXPECT_EQ(ids(), c.rows);
    }
    // the shown texts: the table's label (none for an unlisted one), kind, date, the card's patient
    w.edFromDate->setDate(d0);
    w.edFromTime->setTime(QTime(0, 0));
    w.edToDate->setDate(d1);
    w.edToTime->setTime(QTime(23, 59, 59));
    w.cbTable->setCurrentIndex(0);
    w.edCZNR00->clear();
    w.cbKind->setCurrentIndex(0);
    run(w);
    EXPECT_EQ(columnTexts(w.qryResult, "BM0000"), QStringList({"病人基本信息", "IC卡用户信息表(换卡)", "", "病人基本信息"}));
    EXPECT_EQ(text(w.qryResult, 0, "CZLXMC"), "修改");
    EXPECT_EQ(text(w.qryResult, 0, "CZRQMC"), "2019年05月19日");
    // The stored content is only the part before the semicolon; the patient's record number is
    // added for display.
    EXPECT_EQ(text(w.qryResult, 1, "CZNR00"), "换卡 A\\B;病人病历号：LK974901");
    // 255 bytes of whole characters: the 128th double-byte character would be split, so it goes
    const QString cut = text(w.qryResult, 3, "CZNR00");
    // 127 characters of two bytes make 254 and the x makes 255, so the limit is reached exactly
    // and the ten characters after it are dropped.
    EXPECT_EQ(cut, QString(127, QChar(u'长')) + u'x');
    // The length counts GBK bytes, where these characters take two each; in UTF-8 they would take
    // three.
    EXPECT_LE(gbk::byteLength(cut), 255);
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    SaveWindowShot(w, "b74-operation-log.png");
}

TEST_F(Lookups, SettlementQueryFiltersByTheListsAndShowsTwentyFourItemsFourARow) {
    TfrmMZSF_BRJSCX w;
    w.FormShow();
    // The list starts with a blank entry for no filter, yet the window opens on the entry after
    // it, the category with the lowest number.
    EXPECT_EQ(w.edFBBH00->itemText(0), "");
    EXPECT_EQ(w.edFBBH00->currentIndex(), 1);
    EXPECT_EQ(w.edFBBH00->currentData().toString(), q("select min(FBBH00) from BM_BRFBB0"));
    EXPECT_EQ(w.edYBLB00->currentIndex(), 0);
    // Asks whether the item grid would show inside its window, which holds even while the window
    // itself is not on screen.
    EXPECT_FALSE(w.sgFPMX->isVisibleTo(&w));
    EXPECT_EQ(w.sgFPMX->horizontalHeaderItem(6)->text(), "发票项目名称");
    EXPECT_EQ(w.sgFPMX->horizontalHeaderItem(7)->text(), "金额");
    day(w);
    w.edFBBH00->setCurrentIndex(w.edFBBH00->findData("1"));
    run(w);
    // The second settlement has two receipts, LKP0002 and LKP0003, but gives one row, under the
    // first of them.
    EXPECT_EQ(columnTexts(w.qryResult, "PJXH00"), QStringList({"LKP0001", "LKP0002"}));
    // 1.50 on the first receipt and 0.50 on the second.
    EXPECT_EQ(text(w.qryResult, 1, "SBGRZH"), "2.00") << "the commercial parts summed over the receipts";
    // 30.00 and 45.67, the totals of the two settlements.
    EXPECT_EQ(footerText(w.footer, w.grid, "HJJE00"), FormatAmount(Money::fromDbText("75.67"), "#,##0.00"));
    EXPECT_EQ(footerText(w.footer, w.grid, "GHH000"), "2");
    // With no cashier typed the name part is empty, but the two blanks that separate the parts
    // remain.
    EXPECT_EQ(w.FilterLine(), "  自费");
    // the cashier typed: both staff of the name
    w.picker->setText("同名员");
    run(w);
    EXPECT_EQ(columnTexts(w.qryResult, "PJXH00"), QStringList({"LKP0002"}));
    EXPECT_EQ(w.FilterLine(), "同名员  自费");
    // the items of the row, four a row, the first 24 of 30
    w.ckFPMX->setChecked(true);
    EXPECT_TRUE(w.sgFPMX->isVisibleTo(&w));
    EXPECT_EQ(w.sgFPMX->item(0, 0)->text(), "项目1");
    // Item n stands in row (n-1)/4 and in the pair of columns starting at 2*((n-1)%4). Item 4 thus
    // has its amount in column 7 of row 0, and item 24 its name in column 6 of row 5, the last of
    // the six rows.
    EXPECT_EQ(w.sgFPMX->item(0, 7)->text(), "4.00");
    EXPECT_EQ(w.sgFPMX->item(5, 6)->text(), "项目24");
    EXPECT_EQ(w.sgFPMX->rowCount(), 6);
    // a title click orders the query by the column
    w.picker->clear();
    run(w);
    w.grid->SetSortMarker(FindGridColumnIndex(w.grid, "HJJE00"), TSortMarkerEh::smUpEh, false);
    // Emits the signal of a title click by hand; the marker set just before tells the window the
    // column and the direction. The up marker means descending here, as 45.67 comes before 30.00.
    emit w.grid->TitleClick(w.grid->Columns(FindGridColumnIndex(w.grid, "HJJE00")));
    EXPECT_EQ(columnTexts(w.qryResult, "PJXH00"), QStringList({"LKP0002", "LKP0001"}));
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院门诊病人结算情况表");
    EXPECT_TRUE(w.Spec().specialPeriod(w).startsWith("结算时间:2019-05-20 00:00:00至2019-05-20 23:59:59"));
    SaveWindowShot(w, "b74-settlements.png");
    // a period without settlements: no items of an earlier run's row stay
    ASSERT_NE(w.sgFPMX->item(0, 0), nullptr);
    // The assertion just before proves that items were there, so finding none afterwards means
    // they were removed and not that they never existed.
    day(w, QDate(2001, 1, 1), QDate(2001, 1, 1));
    // Unlike the fee change and fee category windows, this one shows no box for an empty result,
    // so the helper passes.
    run(w);
    EXPECT_TRUE(w.qryResult->IsEmpty());
    EXPECT_EQ(w.sgFPMX->item(0, 0), nullptr);
}

// Needs no database or window, as both functions only turn texts into texts. The narrower list's
// text replaces the fee category's when one is chosen, and the third is added unless it repeats
// the text already there, as in the last case.
TEST(LookupFilterLine, FollowsTheChosenListsTexts) {
    using LookupQueries::SettlementFilterLine;
    struct Case {
        const char *fb, *fbText, *lb, *lbText, *cat, *catText, *line;
    };
    for (const Case& c : {Case{"", "", "", "", "", "", "张三"}, Case{"1", "自费", "", "", "", "", "张三  自费"},
                          Case{"3", "医保", "", "", "", "", "张三  医保"}, Case{"3", "医保", "A", "市医保", "", "", "张三  市医保"},
                          Case{"3", "医保", "A", "市医保", "1", "在职", "张三  市医保  在职"},
                          Case{"3", "医保", "A", "市医保", "1", "市医保", "张三  市医保"}})
        EXPECT_EQ(SettlementFilterLine("张三", c.fb, QString::fromUtf8(c.fbText), c.lb, QString::fromUtf8(c.lbText), c.cat,
                                       QString::fromUtf8(c.catText)),
                  QString::fromUtf8(c.line));
    // The percent sign, underscore and backslash each get a backslash so that LIKE takes them
    // literally; the outer percent signs allow the text anywhere in the content.
    EXPECT_EQ(LookupQueries::ContainsPattern("5%_\\"), "%5\\%\\_\\\\%");
}

}  // namespace test_lookupqueries
