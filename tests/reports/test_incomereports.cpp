// The income reports over the demo month: the department income and its twin, the daily income by
// item; each run agrees with the bare sums of the fee lines to the cent, captions follow the
// caption map and the dictionaries, the split print cuts rows and columns into blocks, and the
// period follows the cut-off rules.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"
#include "reports/incomereports.h"
#include "reports/splitprint.h"
#include "previewpages.h"
#include "reportfixture.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QProcess>
#include <functional>

namespace test_incomereports {

using reportfixture::date;
using reportfixture::day;
using reportfixture::q;
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }

// The bare aggregate of the lines of documents from `from` 00:00:00 to `to` 23:59:59.
Money lineSum(int from, int to, const QString& extra = QString()) {
    return m(QString("select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                     " left join BM_BRXXB0 p on p.BRID00 = d.BRID00 left join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_BMBM00 b on b.BMBH00 = coalesce(m.KDKS00, m.ZXKS00, 0)"
                     " where (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59') %3")
                 .arg(day(from), day(to), extra));
}

Money cell(const TGridQuery* rows, int row, const QString& field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString());
}
int rowOf(const TGridQuery* rows, const QString& field, const QString& value) {
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (rows->Field(r, rows->FieldIndex(field)).AsString().trimmed() == value) return r;
    return -1;
}
const TColumnEh* column(const TDBGridEh* grid, const QString& field) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return grid->Columns(i);
    return nullptr;
}
// The sum of the shown value columns of a row.
Money shownSum(const TDBGridEh* grid, const TGridQuery* rows, int row, const QString& prefix) {
    Money s;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().startsWith(prefix, Qt::CaseInsensitive))
            s += cell(rows, row, grid->Columns(i)->FieldName());
    return s;
}

const auto specialPrint = SpecialPrintTexts;
using Special = GridPrintTexts;

// The settings of a cashier's workstation the income tests run with.
void IncomeDeskSettings() {
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    LoginSession.HospitalShortName = "示范一院";
    LoginSession.HospitalId = "001";
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "1";
    LoadedParameters.SF_TJKSSJ = "08:00:00";
    LoadedParameters.SF_TJJSSJ = "17:00:00";
    LoadedParameters.SF_EJBBSFCF = "N";
    LoadedParameters.SF_EJBBCFLS = 0;
    LoadedParameters.SF_EJBBCFHS = 25;
}

class Income : public reportfixture::ReportTest {
protected:
    void DeskSettings() override { IncomeDeskSettings(); }
    template <class W>
    static void month(W& w) {
        Days(w, -30);
    }
};

TEST_F(Income, DepartmentIncomeAgreesWithTheLinesToTheCent) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    struct Case {
        int level;
        QString caption;  // of a column that must be shown
    };
    // a first level over the demo's four-character accounting items, for this test
    testdb::exec("insert into bm_yyhsxm (BH0000, hxxmmc) values ('HS', '医技诊疗')");
    for (const Case& c : {Case{0, "诊查费"}, Case{1, "医技诊疗"}, Case{2, "化验"}}) {
        SCOPED_TRACE(c.level);
        w.edJBMC00->setCurrentIndex(c.level);
        w.BtnQuery->click();
        ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        const TGridQuery* rows = w.qryResult;
        const int total = rowOf(rows, "BMMC00", "总 计");
        ASSERT_EQ(total, rows->RecordCount() - 1) << "the total row comes last";
        EXPECT_EQ(cell(rows, total, "XMHJ00"), lineSum(-30, 0));
        // a month department's total is its value columns' sum at the invoice level (each of its lines has an item)
        if (c.level == 0) {
            for (int r = 0; r < rows->RecordCount(); ++r) {
                if (QStringList{"2101", "2102", "2201", "2202", "9902"}.contains(rows->DisplayText(r, "BMBH00"))) {
                    EXPECT_EQ(shownSum(w.grid, rows, r, "SFXM"), cell(rows, r, "XMHJ00"));
                }
            }
        }
        Money departments;
        for (int r = 0; r < total; ++r) departments += cell(rows, r, "XMHJ00");
        EXPECT_EQ(departments, cell(rows, total, "XMHJ00"));
        bool captioned = false;
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            const TColumnEh* col = w.grid->Columns(i);
            if (!col->FieldName().startsWith("SFXM")) continue;
            // a column without a caption is hidden, a shown one has its class's name
            EXPECT_EQ(col->Visible(), !col->Title().isEmpty()) << col->FieldName().toStdString();
            captioned = captioned || col->Title() == c.caption;
        }
        EXPECT_TRUE(captioned) << c.caption.toStdString();
        EXPECT_EQ(w.BtnPrint->isEnabled(), true);
    }
    testdb::exec("delete from bm_yyhsxm where BH0000 = 'HS'");
    // the visit count of a department: its documents' visits
    w.edJBMC00->setCurrentIndex(0);
    w.BtnQuery->click();
    const int row = rowOf(w.qryResult, "BMMC00", "东院内科");
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(w.qryResult, row, "YPHJ00"),
              m(QString("select count(distinct d.MZID00) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                        " where m.KDKS00 = 9902 and (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                    .arg(day(-30), day(0))));
    EXPECT_EQ(w.qryResult->DisplayText(rowOf(w.qryResult, "BMBH00", "0"), "BMMC00"), "其 它");

    // the income line splits the same documents: cash + card + insurance is all of them
    const TIncomeLine& line = w.IncomeLine();
    EXPECT_EQ(line.cash + line.Card() + line.insurance, line.all);
    EXPECT_EQ(line.all, m(QString("select sum(HJJE00) from SF_BRFY00 where (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                              .arg(day(-30), day(0))));
    EXPECT_GT(line.insurance, Money());
    EXPECT_TRUE(w.P_ts->text().startsWith("现金收入：" + GeneralNumberText(line.cash) + "        持卡收入："));
}

// Presses "统计(&U)" of a department income window while another session holds a lock on its result
// table, and once the run's progress dialog is up and its statement waits for the lock, calls `act`
// with the dialog. The lock is held until `act` is done; a bounded wait lets the run go (and the test
// fail) when the moment never comes. Returns whether `act` was called.
bool RunWhileBlocked(TFrmZYSF_KSHSXMSR& w, DbConnection& locker, const std::function<void(QDialog*)>& act) {
    return reportfixture::RunWhileTableLocked(w.BtnQuery, locker, "BM_YYSFTJ", act);
}

bool ProgressShown() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmRunProgress" && top->isVisible()) return true;
    return false;
}

// A second workstation, a process of its own: one department income run over the month, its
// batch, total and row count written to the file the test names.
TEST(IncomeSecondDesk, Child) {
    const QString out = qEnvironmentVariable("KAVREL_C66_OUT");
    if (out.isEmpty()) GTEST_SKIP() << "runs as the second workstation only";
    TfrmDB db;
    reportfixture::ConnectSecondDesk(db, "KAVREL_C66_DB", QStringLiteral("kavrel-c66desk"));
    IncomeDeskSettings();
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.BtnQuery->click();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const TGridQuery* rows = w.qryResult;
    const QString total = rows->Active() && rows->RecordCount() > 0 ? cell(rows, rows->RecordCount() - 1, "XMHJ00").toDbText() : "";
    f.write(QString("%1|%2|%3|%4").arg(w.LastBatch()).arg(total).arg(rows->RecordCount()).arg(ShownBoxes()).toUtf8());
}

// Two workstations run the same report at once (both runs waiting on one lock, then going on
// together): each gets its own batch, both agree with the lines, neither sees the other's rows.
TEST_F(Income, TwoWorkstationsRunOneReportAtOnce) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    DbConnection locker("c66-locker", DbConnection::Mode::AutoCommit);
    locker.open(testdb::params());
    reportfixture::SecondDesk desk2("C66", "IncomeSecondDesk.Child");
    ASSERT_TRUE(RunWhileBlocked(w, locker, [&](QDialog*) {
        // this desk waits; the second one starts and waits too, then the lock goes
        desk2.StartAndMeetTheLock(locker);
    }));
    QStringList seen;
    ASSERT_NO_FATAL_FAILURE(desk2.Finish(seen, 4));
    EXPECT_EQ(seen[3], "") << "the second desk was shown a box";
    const Money all = lineSum(-30, 0);
    ASSERT_TRUE(w.qryResult->Active());
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"), all);
    EXPECT_EQ(Money::fromDbText(seen[1]), all);
    EXPECT_EQ(seen[2].toInt(), w.qryResult->RecordCount());
    EXPECT_NE(seen[0], QString::number(w.LastBatch()));
    // each batch holds its own rows only: as many as its window shows
    for (const QString& batch : {seen[0], QString::number(w.LastBatch())})
        EXPECT_EQ(q("select count(*) from BM_YYSFTJ where ID0000 = " + batch), seen[2]) << batch.toStdString();
}

// A run that waits shows its progress dialog; its cancel stops the statement at the server: no rows
// of the run stay, no error box, and the window runs again at once.
TEST_F(Income, ACancelledRunLeavesNoRowsAndTheWindowRunsAgain) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    const QString count = "select (select count(*) from BM_YYSFTJ) || '/' || (select count(*) from BM_GHKSTJ_KSDY00)";
    const QString before = q(count);
    DbConnection locker("c66-locker", DbConnection::Mode::AutoCommit);
    locker.open(testdb::params());
    const int reportPid = dm().ReportConnection(true).backendPid();
    ASSERT_TRUE(RunWhileBlocked(w, locker, [](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>("lblRunProgress")->text(), "正在统计，请稍候……");
        dialog->grab().save("/tmp/kavrel-run-progress.png");
        dialog->findChild<QPushButton*>("btnCancel")->click();
    }));
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.StatusText(), "统计已取消");
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(ProgressShown());
    // the statement stopped at the server, and the run's unit took its rows with it
    EXPECT_EQ(q(QString("select state from pg_stat_activity where pid = %1").arg(reportPid)), "idle");
    EXPECT_EQ(q(count), before);
    w.BtnQuery->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_TRUE(w.qryResult->Active());
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"), lineSum(-30, 0));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
}

// The server goes away during a run (its sessions end as a restart ends them): the window says the
// run failed, shows no result and runs again on a new session afterwards.
TEST_F(Income, AServerRestartDuringARunIsReportedAndTheNextRunWorks) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    w.BtnQuery->click();
    ASSERT_TRUE(w.qryResult->Active());
    DbConnection locker("c66-locker", DbConnection::Mode::AutoCommit);
    locker.open(testdb::params());
    const int reportPid = dm().ReportConnection(true).backendPid();
    ASSERT_TRUE(RunWhileBlocked(w, locker, [&](QDialog*) {
        q(QString("select pg_terminate_backend(%1, 5000)").arg(reportPid));
    }));
    ASSERT_EQ(DialogHook::shown().size(), 1) << ShownBoxes().toStdString();
    EXPECT_EQ(DialogHook::shown()[0].text, "与数据库的连接已断开，未提交的操作没有保存，请重新操作");
    EXPECT_TRUE(DialogHook::shown()[0].detail.startsWith("门诊科室收入报表查询失败!")) << DialogHook::shown()[0].detail.toStdString();
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(ProgressShown());
    DialogHook::clear();
    w.BtnQuery->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_TRUE(w.qryResult->Active());
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"), lineSum(-30, 0));
    EXPECT_NE(dm().ReportConnection(true).backendPid(), reportPid);
}

TEST_F(Income, FiltersByBranchAndCategoryAndTheProcedureMessageKeepsTheResult) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    // the east branch: only its department and the total
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findData("002"));
    w.BtnQuery->click();
    ASSERT_EQ(w.qryResult->RecordCount(), 2);
    EXPECT_EQ(cell(w.qryResult, 1, "XMHJ00"), lineSum(-30, 0, "and b.YYID00 = '002'"));
    // a category: its patients' documents; the income line follows it too
    w.edYYJC00->setCurrentIndex(0);
    ASSERT_TRUE(w.ECB_brlb->SelectValue("1"));
    w.BtnQuery->click();
    const TGridQuery* rows = w.qryResult;
    EXPECT_EQ(cell(rows, rows->RecordCount() - 1, "XMHJ00"), lineSum(-30, 0, "and p.YBLB00 = '1'"));
    EXPECT_EQ(w.IncomeLine().all,
              m(QString("select sum(d.HJJE00) from SF_BRFY00 d join BM_BRXXB0 p on p.BRID00 = d.BRID00 and p.YBLB00 = '1'"
                        " where (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-30), day(0))));
    const int shown = rows->RecordCount();
    // an invoice item the columns cannot hold: the procedure's message, the result as it was
    testdb::exec("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000) values (96999, '越界项目', 300)");
    w.BtnQuery->click();
    testdb::exec("delete from BM_FPXM00 where FPXMID = 96999");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].kind, "detail");
    EXPECT_EQ(DialogHook::shown()[0].title, "门诊科室收入统计失败!");
    EXPECT_EQ(w.qryResult->RecordCount(), shown);
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // a database error: its box, the prints off
    DialogHook::clear();
    testdb::exec("alter table BM_GHKSTJ_KSDY00 rename to kv_test_ksdy");
    w.BtnQuery->click();
    testdb::exec("alter table kv_test_ksdy rename to BM_GHKSTJ_KSDY00");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].title, "错误") << ShownBoxes().toStdString();
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

TEST_F(Income, TwinHidesEmptyColumnsAndNamesRowsWithoutDepartmentTotal) {
    TFrmMZSF_KSHSXMSR_TD w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    EXPECT_FALSE(w.edhsxm00->isVisibleTo(&w));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 2);
    EXPECT_EQ(rows->Field(rows->RecordCount() - 1, 0).AsString(), "合计");
    // its grid has one footer row (the total is a row of the result: nothing sums there)
    EXPECT_TRUE(w.footer->isVisibleTo(&w));
    EXPECT_EQ(w.footer->rowCount(), 1);
    TFrmZYSF_KSHSXMSR first;
    EXPECT_FALSE(first.footer->isVisibleTo(&first)) << "the first window has none";
    EXPECT_EQ(column(w.grid, "SFXM02")->Title(), "诊查费");
    EXPECT_TRUE(column(w.grid, "SFXM02")->Visible());
    // every invoice item has its caption; a column nobody filled is hidden all the same
    const bool filled = lineSum(-30, 0, "and m.FPXMID in (select FPXMID from BM_FPXM00 where BH0000 = 44)") != Money();
    EXPECT_EQ(column(w.grid, "SFXM44")->Visible(), filled);
    EXPECT_FALSE(column(w.grid, "SFXM04")->Visible()) << "no invoice item 4";
    for (const char* hidden : {"BMBH00", "ID0000", "BMXZSX", "CJSJ00"}) EXPECT_FALSE(column(w.grid, hidden)->Visible()) << hidden;
    // the second level lists its items and passes the chosen one
    w.edJBMC00->setCurrentIndex(2);
    EXPECT_TRUE(w.edhsxm00->isVisibleTo(&w));
    ASSERT_TRUE(w.edhsxm00->SelectValue("HS02"));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(column(w.grid, "SFXM01")->Title(), "化验");
    EXPECT_FALSE(column(w.grid, "SFXM02")->Visible());
    // the rows without a department, 其它 and the total, both named 合计, come last
    const int total = rowOf(w.qryResult, "BMBH00", "999999999");
    ASSERT_GE(total, w.qryResult->RecordCount() - 2);
    EXPECT_EQ(w.qryResult->Field(total, 0).AsString(), "合计");
    EXPECT_EQ(cell(w.qryResult, total, "XMHJ00"), lineSum(-30, 0, "and x.HSXMBH like 'HS02%'"));
    EXPECT_EQ(cell(w.qryResult, total, "SFXM01"), lineSum(-30, 0, "and x.HSXMBH like 'HS02%'"));
}

TEST_F(Income, SplitPrintCutsRowsAndColumnsIntoBlocks) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    w.BtnQuery->click();
    TSplitPrint s;
    s.rowsPerBlock = 25, s.columnsPerBlock = 7;
    EXPECT_EQ(SplitRowPages(26, s), 2);
    EXPECT_EQ(SplitRowPages(25, s), 1);
    EXPECT_EQ(SplitColumnPages(15, s), 2);
    EXPECT_EQ(SplitColumnPages(16, s), 3);
    // the month's rows in blocks of 3 and value columns in blocks of 4
    s.rowsPerBlock = 3, s.columnsPerBlock = 4;
    s.title = "标题", s.period = "统计时间:x", s.signature = "制表时间:";
    TSheetModel sheet;
    FillSplitSheet(sheet, w.grid, s);
    const int records = w.qryResult->RecordCount(), shown = w.GridColumns();
    const int blocks = SplitRowPages(records, s) * SplitColumnPages(shown, s);
    EXPECT_EQ(sheet.lastRow, blocks * (3 + 4));
    EXPECT_EQ(sheet.lastColumn, 5);
    EXPECT_EQ(sheet.pageBreaks.size(), blocks);
    EXPECT_EQ(sheet.Text(1, 1), "标题");
    EXPECT_EQ(sheet.Text(2, 1), "统计时间:x  第1页");
    EXPECT_EQ(sheet.Text(3, 1), "科  室");
    EXPECT_EQ(sheet.Text(8 + 2, 1), "科  室") << "every block repeats the department column";
    // the last block holds the last record (the total) in its last row page
    bool total = false;
    for (int r = 1; r <= sheet.lastRow; ++r) total = total || sheet.Text(r, 1) == "总 计";
    EXPECT_TRUE(total);
    EXPECT_TRUE(sheet.Text(7, 1).startsWith("制表时间:"));
    const ReportDocument doc = sheet.ToDocument(297, 210);
    doc.writePdf("/tmp/kavrel-split-print.pdf");
    EXPECT_EQ(doc.pageCount(), blocks) << "a page break before every block";

    // switched on with the default of 0 columns a block: the grid print window, no division by zero
    LoadedParameters.SF_EJBBSFCF = "Y";
    LoadedParameters.SF_EJBBCFLS = 0;
    const Special sp = specialPrint(w.BtnPrint);
    EXPECT_EQ(sp.title, "示范一院(全部)门诊科室收入报表(所有病人)(票据项目)");
    EXPECT_TRUE(sp.note.startsWith("制单：       出纳：       会计：        复核：       制表时间:"));
    // more columns a block than the grid has: the grid print window as well
    LoadedParameters.SF_EJBBCFLS = w.GridColumns() + 1;
    EXPECT_FALSE(UseSplitPrint(w.GridColumns()));
    LoadedParameters.SF_EJBBCFLS = 4;
    EXPECT_TRUE(UseSplitPrint(w.GridColumns()));
}

TEST_F(Income, DailyIncomeByItemSplitsHowItWasSettled) {
    TFrmMZSF_MZRSRBB w;
    w.SetUpDefaults();
    month(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    const int total = rows->RecordCount() - 1;
    EXPECT_EQ(rows->DisplayText(total, "MC0000"), "合  计");
    // titles of two lines: a title wider than its column wraps
    const QHeaderView* titles = w.grid->horizontalHeader();
    EXPECT_TRUE(titles->defaultAlignment() & Qt::Alignment(Qt::TextWordWrap));
    EXPECT_GE(titles->height(), 2 * titles->fontMetrics().lineSpacing());
    EXPECT_EQ(cell(rows, total, "HJJE00"), lineSum(-30, 0));
    Money items;
    for (int r = 0; r < total; ++r) {
        items += cell(rows, r, "HJJE00");
        EXPECT_EQ(cell(rows, r, "XJJE00") + cell(rows, r, "YJJJE0") + cell(rows, r, "YBJE00"), cell(rows, r, "HJJE00"));
    }
    EXPECT_EQ(items, cell(rows, total, "HJJE00"));
    // fee-class columns by FBBH00 order without 1 and 3: GHKS06 公费, GHKS09 特困
    EXPECT_EQ(column(w.grid, "GHKS06")->Title(), "公费结算");
    EXPECT_EQ(column(w.grid, "GHKS09")->Title(), "特困结算");
    EXPECT_EQ(cell(rows, total, "GHKS09"), lineSum(-30, 0, "and d.BRFB00 = 6"));
    EXPECT_FALSE(column(w.grid, "GHKS20")->Visible());
    EXPECT_EQ(w.TitleTexts().value(0), "公费结算");
    EXPECT_TRUE(w.P_TS->text().startsWith("医保帐户:"));
    EXPECT_TRUE(w.P_TS->text().contains("  其他自付:"));

    // the contract units' patients left out by the other procedure, with the same inputs
    Tparameter cache;
    cache.append({"SF_MZRBBSFKCDWTJFY", "Y"});
    LoginSession.ParamCache = &cache;
    EXPECT_EQ(w.ProcedureName(), "SP_SF_KCDWFY");
    w.BtnQuery->click();
    LoginSession.ParamCache = nullptr;
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "HJJE00"), lineSum(-30, 0, "and coalesce(p.TYDWID, 0) = 0"));

    // a period without insured settlements: every fund amount 0.00
    w.edFromDate->setDate(date(-400));
    w.edToDate->setDate(date(-399));
    w.BtnQuery->click();
    EXPECT_EQ(w.InsuranceLine(),
              "医保帐户:0.00  医保统筹:0.00  商保帐户:0.00  商保基金:0.00  公务员补助:0.00  个人自付:0.00  其他自付:0.00");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

TEST_F(Income, DailyIncomePrintsOnTheHostWithTheStoredPageOrAcross) {
    TFrmMZSF_MZRSRBB w;
    w.SetUpDefaults();
    month(w);
    w.BtnQuery->click();
    TempFolder folder;
    const QString saved = PrintTemplateFolder();
    SetPrintTemplateFolder(folder.path());  // no template: the report host
    struct Case {
        bool upright;
        QString width, height;
        double pageWidth, pageHeight;
        bool landscape;
    };
    for (const Case& c : {Case{true, "210", "297", 210, 297, false}, Case{false, "210", "297", 297, 210, true},
                          Case{true, "", "297", 210.08, 110, false}, Case{true, "abc", "0", 210.08, 110, false}}) {
        SCOPED_TRACE(c.width.toStdString());
        LoadedParameters.SF_USER_PageWidth = c.width;
        LoadedParameters.SF_USER_PageHeigh = c.height;
        (c.upright ? w.rbZX : w.rbHX)->setChecked(true);
        const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
        ASSERT_GT(doc.pageCount(), 0) << ShownBoxes().toStdString();
        EXPECT_DOUBLE_EQ(doc.pages[0].widthMm, c.landscape ? std::max(c.pageWidth, c.pageHeight) : c.pageWidth);
        const QString all = AllPageTexts(doc);
        EXPECT_TRUE(all.contains("示范一院门诊日收入报表")) << qPrintable(all);
        EXPECT_TRUE(all.contains("医保帐户:"));
        EXPECT_TRUE(all.contains("制单：         出纳：          会计：      \t复核:"));
        if (!c.upright) doc.writePdf("/tmp/kavrel-daily-income.pdf");  // looked at as finance would
    }
    // Ctrl+F12 without the template: the message
    DialogHook::clear();
    w.DesignTemplate();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "【门诊收费日收入报表.fr3】  打印模板不存在，请和管理员联系！");
    SetPrintTemplateFolder(saved);
    const Special sp = specialPrint(w.BtnTSDY);
    EXPECT_EQ(sp.title, "示范一院门诊日收入报表(发票项目)");
    EXPECT_TRUE(sp.note.startsWith(w.InsuranceLine() + "   制单：      出纳：     会计：      复核:        演示收费员   打印时间:"));
    SaveWindowShot(w, "kavrel-daily-income.png");
}

TEST_F(Income, PeriodFollowsTheCutOffAndTwoWindowsKeepTheirOwn) {
    // the demo has every weekday's cut-off: yesterday after its cut-off to today's
    {
        TFrmMZSF_MZRSRBB w;
        w.SetUpDefaults();
        EXPECT_EQ(w.edToDate->date(), date(0));
        const QString cut = q(QString("select MRJKSJ from XT_MRJKSJ where MZZYBZ = '0' and XQMC00 = "
                                      "(array['星期日','星期一','星期二','星期三','星期四','星期五','星期六'])[extract(dow from date '%1')::int + 1]")
                                  .arg(date(0).toString("yyyy-MM-dd")));
        EXPECT_EQ(w.edToTime->time().toString("HH:mm:ss"), cut);
    }
    testdb::exec("create table kv_test_mrjksj as select * from XT_MRJKSJ");
    // today's weekday without its row: the statistics hours, not a period that ends at midnight
    testdb::exec(QString("delete from XT_MRJKSJ where XQMC00 = (array['星期日','星期一','星期二','星期三','星期四','星期五','星期六'])"
                         "[extract(dow from date '%1')::int + 1]").arg(date(0).toString("yyyy-MM-dd")));
    {
        TFrmZYSF_KSHSXMSR w;
        w.SetUpDefaults();
        EXPECT_EQ(w.edToTime->time(), QTime(17, 0, 0));
    }
    // no cut-off rows: today 00:00:00 to today 23:59:59
    testdb::exec("delete from XT_MRJKSJ");
    {
        TFrmZYSF_KSHSXMSR a, b;
        a.SetUpDefaults();
        b.SetUpDefaults();
        EXPECT_EQ(a.edFromDate->date(), date(0));
        EXPECT_EQ(a.edFromTime->time(), QTime(0, 0, 0));
        EXPECT_EQ(a.edToTime->time(), QTime(23, 59, 59));
        TFrmMZSF_MZRSRBB d;
        d.SetUpDefaults();
        EXPECT_EQ(d.edFromTime->time(), QTime(0, 0, 0));
        EXPECT_EQ(d.edToTime->time(), QTime(23, 59, 59));
        // two instances: their own periods and batches
        month(a);
        a.BtnQuery->click();
        b.BtnQuery->click();
        EXPECT_NE(a.LastBatch(), b.LastBatch());
        EXPECT_NE(a.qryResult->RecordCount(), 0);
        EXPECT_EQ(a.edFromDate->date(), date(-30));
        EXPECT_EQ(b.edFromDate->date(), date(0));
        // a changed date leaves the result and turns the prints off
        a.edToDate->setDate(date(-1));
        EXPECT_TRUE(a.qryResult->Active());
        EXPECT_FALSE(a.BtnPrint->isEnabled());
        EXPECT_FALSE(a.BtnTSDY->isEnabled());
    }
    testdb::exec("insert into XT_MRJKSJ select * from kv_test_mrjksj; drop table kv_test_mrjksj");
}

TEST_F(Income, PurgeRemovesOldBatchesAndLeavesTheShownOne) {
    TFrmZYSF_KSHSXMSR w;
    w.SetUpDefaults();
    month(w);
    w.BtnQuery->click();
    const int shown = w.qryResult->RecordCount();
    ASSERT_GT(shown, 0);
    testdb::exec(QString("update BM_YYSFTJ set CJSJ00 = localtimestamp - interval '8 days' where ID0000 = %1").arg(w.LastBatch()));
    testdb::exec(QString("update BM_GHKSTJ_KSDY00 set CJSJ00 = localtimestamp - interval '8 days' where ID0000 = %1").arg(w.LastBatch()));
    EXPECT_GT(q("select kv_purge_report_results()").toLongLong(), 0);
    EXPECT_EQ(q(QString("select count(*) from BM_YYSFTJ where ID0000 = %1").arg(w.LastBatch())), "0");
    // the grid keeps what it read and prints it
    EXPECT_EQ(w.qryResult->RecordCount(), shown);
    const Special sp = specialPrint(w.BtnTSDY);
    EXPECT_EQ(sp.title, "示范一院(全部)门诊科室收入报表(票据项目)");
    EXPECT_EQ(sp.period, "操作日期:" + w.Period().Text());
    SaveWindowShot(w, "kavrel-department-income.png");
}

TEST_F(Income, ARunLeavesTheWindowsOpenUnitAlone) {
    fixtureRowsOnMainUnit = true;
    // another window's uncommitted write on the main connection
    ExecSql("insert into XT_ZDYLXS (YGBH00, BMBH00, DLXTMC, CTMC00, DBGRIN, LS0000, SFXS00, FLDNME, WIDTH00)"
            " values (1, 1001, 'S', 'frmOpenCharge', 'DBGridEh1', 0, 'Y', 'N', 30)");
    TFrmMZSF_MZRSRBB w;
    w.SetUpDefaults();
    month(w);
    w.BtnQuery->click();
    ASSERT_GT(w.qryResult->RecordCount(), 0);
    EXPECT_TRUE(frmDB->DBHis.inTransaction());
    EXPECT_EQ(q("select count(*) from XT_ZDYLXS where CTMC00 = 'frmOpenCharge'"), "0") << "not committed by the run";
    // the batch is the run's own, committed on the writing server
    EXPECT_NE(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(w.LastBatch())), "0");
    ExecSql("RollBack");
}

// The shipped template is the default; a print through it fills the memos and one row per item.
TEST_F(Income, DailyIncomePrintsThroughItsTemplate) {
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kDailyIncomeTemplate);
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(DailyIncomeDefaultTemplate().save(shipped));
    }
    ReportDocument loaded;
    ASSERT_TRUE(loaded.load(shipped));
    EXPECT_EQ(loaded.bands.size(), DailyIncomeDefaultTemplate().bands.size());
    EXPECT_EQ(loaded.pages.first().ops.size(), DailyIncomeDefaultTemplate().pages.first().ops.size());
    TempFolder folder;
    ASSERT_TRUE(DailyIncomeDefaultTemplate().save(folder.file(QString::fromUtf8(kDailyIncomeTemplate))));
    const QString saved = PrintTemplateFolder();
    SetPrintTemplateFolder(folder.path());
    TFrmMZSF_MZRSRBB w;
    w.SetUpDefaults();
    month(w);
    w.BtnQuery->click();
    QString texts;
    SetTemplateOutputHook([&](const ReportDocument& doc) {
        doc.writePdf("/tmp/kavrel-daily-income-template.pdf");
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const ReportOp& op : doc.textsNamed(p, QString())) texts += doc.resolvedText(op, p) + u'|';
    });
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    SetTemplateOutputHook({});
    SetPrintTemplateFolder(saved);
    EXPECT_TRUE(texts.contains("示范一院门诊日收入报表")) << qPrintable(texts);
    EXPECT_TRUE(texts.contains("统计时间:" + date(-30).toString("yyyy.MM.dd") + " 00:00:00至" + date(0).toString("yyyy.MM.dd") + " 23:59:59"));
    EXPECT_TRUE(texts.contains("|诊查费|"));
    EXPECT_TRUE(texts.contains("|公费结算|"));
    EXPECT_TRUE(texts.contains("|演示收费员|"));
    EXPECT_TRUE(texts.contains("|合  计|"));
}

}  // namespace test_incomereports
