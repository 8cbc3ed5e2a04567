// The health-record option window after a settled charge: what its ticks send, and a failed call
// that leaves none of the confirmation's calls behind.
#include "charging/healthrecordoptions.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace test_healthrecord {

// Seeds one visit with two diagnoses and a settlement of three lines, loads the option dialog from
// them and reads back what a confirmation writes to JK_MZZYSC. SetUp leaves the dialog filled; a
// test then sets ticks, queues the answers to coming questions in DialogHook, calls btnOKClick and
// compares sent() with the rows it expects. The dialog is neither shown nor executed, so its
// outcome is read from result(). One test goes past the dialog and calls the stored procedure
// directly.
class HealthRecord : public DbTest {
protected:
    // Cleans before inserting, because the keys are fixed and rows left by an aborted run would
    // collide. The patient row stays in the database after a run, hence its "on conflict do
    // nothing". JK.991 gets no catalogue entry, so one diagnosis has no name to show.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        cleanUp();
        // the visit 7990201 with two diagnoses, one of them named by the catalogue
        testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) values "
                     "(9801, 'MZ9801', '钱八', '男', 1, '0') on conflict do nothing;"
                     "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHSJ00, GHKS00, JZYS00, JZYSXM) values "
                     "(7990201, 'JK7990201', 9801, '20261201', '09:30:00', 2001, 201, '张伟');"
                     "insert into XT_ICD900 (ICD900, JBMC00) values ('JK.990', '健康档案测试病') on conflict do nothing;"
                     "insert into YS_BRZDXX (GHH000, ICD900, ZZDBZ0) values ('JK7990201', 'JK.990', '1'), ('JK7990201', 'JK.991', '0');"
                     "insert into SF_JZB000 (JZDH00, BRID00, MZID00, HJJE00, ZFJE00) values (7990000201, 9801, 7990201, 60, 60);"
                     "insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, XMBH00, ZFBL00, JMJE00, JMSHR0) values "
                     "(7990000201, 1, '西药费', 25, 11, 1, 2, '王芳'), "
                     "(7990000201, 2, '检查费', 30, 12, 0.2, 0, null), (7990000201, 3, '挂号费', 5, 13, 1, 0, null)");
        // The patient and the settlement number have to be set first: LoadSettlement takes no
        // arguments and works from these fields.
        dlg.PatientId = 9801;
        dlg.SettlementNo = "7990000201";
        dlg.LoadSettlement();
    }
    void TearDown() override {
        cleanUp();
        DbTest::TearDown();
    }
    // Deletes the uploads first, then the lines, the settlement, the diagnoses, the visit and the
    // catalogue entry, so dependent rows go before what they refer to.
    static void cleanUp() {
        testdb::exec("delete from JK_MZZYSC where JZDH00 = 7990000201; delete from sf_jzmx00 where JZDH00 = 7990000201;"
                     "delete from SF_JZB000 where JZDH00 = 7990000201; delete from YS_BRZDXX where GHH000 = 'JK7990201';"
                     "delete from SF_BRXXB0 where GHID00 = 7990201; delete from XT_ICD900 where ICD900 = 'JK.990'");
    }
    // A cell without an item reads "?", which keeps it apart from an item with empty text.
    QString cell(QTableWidget* g, int row, int column) const { return g->item(row, column) ? g->item(row, column)->text() : "?"; }
    // One digit per row in grid order, so "101" would mean that the middle line is unticked. It
    // needs an item in column 0 of every row.
    QString ticks() const {
        QString t;
        for (int r = 0; r < dlg.gridJZMX->rowCount(); ++r) t += dlg.gridJZMX->item(r, 0)->checkState() == Qt::Checked ? '1' : '0';
        return t;
    }
    // Ordered by JLID00, so the order of the calls is compared too. A group such as
    // "12,0,1,1,0,7990201" reads item 12, MXSCBZ 0, JZSCBZ 1, BRSCBZ 1, FLAG00 0 and the visit.
    // concat_ws skips nulls, so a null column would shorten its group.
    QString sent() const {
        return testdb::scalar("select string_agg(concat_ws(',', XMBH00, MXSCBZ, JZSCBZ, BRSCBZ, FLAG00, MZZYID), ';' order by JLID00) "
                              "from JK_MZZYSC where JZDH00 = 7990000201");
    }
    TFrmMZSF_JMJKDAOP dlg;
};

TEST_F(HealthRecord, TheTicksSayWhatGoesAndTheClosingCallSaysTheBoxes) {
    ASSERT_EQ(dlg.gridJZMX->rowCount(), 3);
    EXPECT_EQ(ticks(), "111");
    dlg.chkBRXX->click();  // the patient's information off: the settlement and every line with it
    EXPECT_FALSE(dlg.chkJZXX->isChecked());
    EXPECT_EQ(ticks(), "000");
    dlg.chkBRXX->click();
    EXPECT_TRUE(dlg.chkJZXX->isChecked());
    EXPECT_EQ(ticks(), "111");
    // Row 1 is the line with item number 12, the one whose MXSCBZ must come out as 0.
    dlg.gridJZMX->item(1, 0)->setCheckState(Qt::Unchecked);
    DialogHook::pushAnswer(true);  // "是否确认所选上传内容？"
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // An unticked line is still sent, with MXSCBZ 0. The closing row comes last, with item 0 and
    // FLAG00 1.
    EXPECT_EQ(sent(), "11,1,1,1,0,7990201;12,0,1,1,0,7990201;13,1,1,1,0,7990201;0,1,1,1,1,7990201");
}

TEST_F(HealthRecord, TheVisitsDiagnosesAndTheLinesHiddenColumnsComeWithTheSettlement) {
    // The dialog was given no visit; the number matches MZID00 of the seeded settlement.
    EXPECT_EQ(dlg.VisitId, 7990201);
    ASSERT_EQ(dlg.gridZD->rowCount(), 2);
    // 挂号号, 诊断类别, 诊断名称, 诊断日期, 诊断时间 shown, the main diagnosis first; the catalogue's name,
    // the code where it has none
    EXPECT_EQ(QStringList({cell(dlg.gridZD, 0, 0), cell(dlg.gridZD, 0, 1), cell(dlg.gridZD, 0, 2), cell(dlg.gridZD, 0, 3),
                           cell(dlg.gridZD, 0, 4)}).join('|'),
              "JK7990201|主要诊断|健康档案测试病|20261201|09:30:00");
    EXPECT_EQ(cell(dlg.gridZD, 1, 2), "JK.991");
    EXPECT_EQ(cell(dlg.gridZD, 1, 1), "其它诊断");
    int shown = 0;
    for (int c = 0; c < dlg.gridZD->columnCount(); ++c) shown += dlg.gridZD->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(dlg.gridZD->columnCount(), 16) << "the view's other columns travel hidden";
    // the line's reduction, approver, ratio and full self-pay, hidden
    EXPECT_TRUE(dlg.gridJZMX->isColumnHidden(5));
    // Column 9 holds the whole amount where ZFBL00 is 1 (first line, 25.00) and 0.00 for the
    // second line, whose ratio is 0.2.
    EXPECT_EQ(QStringList({cell(dlg.gridJZMX, 0, 4), cell(dlg.gridJZMX, 0, 5), cell(dlg.gridJZMX, 0, 6),
                           cell(dlg.gridJZMX, 0, 9), cell(dlg.gridJZMX, 1, 9)}).join('|'),
              "25.00|2.00|王芳|25.00|0.00");
}

TEST_F(HealthRecord, WithoutLinesConfirmCloses) {
    // a blank settlement number loads nothing; confirming leaves the dialog without a question or a call
    TFrmMZSF_JMJKDAOP blank;
    blank.PatientId = 9801;
    // Two spaces rather than an empty string, so a number that is blank but not empty is covered.
    blank.SettlementNo = "  ";
    blank.LoadSettlement();
    EXPECT_EQ(blank.gridJZMX->rowCount(), 0);
    EXPECT_EQ(blank.gridZD->rowCount(), 0);
    EXPECT_EQ(blank.VisitId, 0);
    DialogHook::clear();
    blank.btnOKClick();
    EXPECT_EQ(blank.result(), QDialog::Accepted);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_EQ(sent(), "");
}

TEST_F(HealthRecord, ASecondConfirmationReplacesTheFirst) {
    DialogHook::pushAnswer(true);
    dlg.btnOKClick();
    TFrmMZSF_JMJKDAOP again;
    again.PatientId = 9801;
    again.SettlementNo = "7990000201";
    again.LoadSettlement();
    again.chkJZXX->click();  // this settlement's lines stay back
    DialogHook::pushAnswer(true);
    again.btnOKClick();
    // Four rows, not eight. Taking the settlement back shows as MXSCBZ 0 on the lines and JZSCBZ 0
    // in the closing row, while the lines themselves keep JZSCBZ 1.
    EXPECT_EQ(sent(), "11,0,1,1,0,7990201;12,0,1,1,0,7990201;13,0,1,1,0,7990201;0,1,0,1,1,7990201");
}

// What no dialog sends is refused before anything is written.
TEST_F(HealthRecord, TheServerEntryRefusesWhatNoDialogSends) {
    // Each case differs from an acceptable call (visit 7990201, patient 9801, item 11, "1", "0")
    // in one value, so the refusal can be put down to that value.
    struct Case {
        const char* what;
        qint64 visit, patient, item;
        const char* settlementGoes;
        const char* flag;
    } cases[] = {
        {"another patient", 7990201, 9802, 11, "1", "0"},
        {"another visit", 7990202, 9801, 11, "1", "0"},
        {"an item not on the settlement", 7990201, 9801, 99, "1", "0"},
        {"a flag that is no flag", 7990201, 9801, 11, "Y", "0"},
        {"a closing call naming an item", 7990201, 9801, 11, "1", "1"},
    };
    for (const Case& c : cases) {
        StoredProc p(QStringLiteral("SP_JK_MZZYSC"));
        p.In("AD_MZZYID", c.visit).In("AD_BRID00", c.patient).In("AD_XMBH00", c.item).In("AD_JZDH00", qint64(7990000201))
            .In("AS_JZSCBZ", QString::fromLatin1(c.settlementGoes)).In("AS_MXSCBZ", QStringLiteral("1"))
            .In("AS_BRSCBZ", QStringLiteral("1")).In("AS_MZZYBZ", QStringLiteral("0")).In("AS_FLAG00", QString::fromLatin1(c.flag));
        EXPECT_THROW(dm().ExecProc(p), EDatabaseError) << c.what;
        // PostgreSQL refuses further statements in a failed transaction; without the rollback the
        // next case would throw for that reason instead of its own.
        ExecSql("RollBack");
    }
    EXPECT_EQ(sent(), "");
}

TEST_F(HealthRecord, AFailedCallLeavesNoneOfTheConfirmationAndTheWindowOpen) {
    // The dialog loaded three lines in SetUp and still sends the third, which the server now finds
    // missing. The two calls before it succeed, so an empty sent() shows that they were undone.
    testdb::exec("delete from sf_jzmx00 where JZDH00 = 7990000201 and XH0000 = 3");  // the third line's call fails
    DialogHook::pushAnswer(true);
    dlg.btnOKClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(sent(), "");
    // Fatal on purpose: last() must not be called on an empty list.
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "保存数据出错！");
    // declined: nothing sent, the window stays
    DialogHook::pushAnswer(false);
    dlg.btnOKClick();
    EXPECT_EQ(sent(), "");
}

}  // namespace test_healthrecord
