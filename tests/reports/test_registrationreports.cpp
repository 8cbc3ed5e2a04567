// The registration daily list and the grouped statistics over the demo month's registrations:
// the list's filters, drill-down and summary, the groups with their total row, the group chooser,
// and both prints.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/chartwindow.h"
#include "reports/registrationreports.h"
#include "previewpages.h"
#include "reportfixture.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimeEdit>

namespace test_registrationreports {

using reportfixture::date;
using reportfixture::day;
using reportfixture::q;

// Runs the registration windows against the demo database and compares what their grids, status
// lines and prints show with figures the tests fetch by their own SQL. A test usually sets a
// period, clicks the query button, stops if a message box came up, and then reads the window's
// rows or print. The expected SQL repeats the window's period, so the two must be changed
// together. Windows are built and queried without being shown, except where item geometry matters,
// and modal dialogs are answered by drivers queued before the click that opens them.
class Registrations : public reportfixture::ReportTest {
protected:
    void DeskSettings() override {
        DemoCashier();
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_TJKSSJ = "";  // no row: 08:00:00 to 17:00:00
        LoadedParameters.SF_TJJSSJ = "";
    }
    // The expected figures run from day(-6) to day(0), seven days counting both ends, so this
    // offset and the ones in the SQL belong together.
    static void week(ReportWindow& w) { Days(w, -6); }
    // count and fee of the view over the week with a condition
    static QString sums(const QString& extra = QString()) {
        // Date and time are compared as a pair, date first, so these bounds take in the whole of
        // the first and last day. The result is one text, count/fee, to be held against two cells
        // joined by the same slash, and an empty period gives 0/0 instead of null. The extra
        // condition is appended as it stands and must begin with "and".
        return q(QString("select coalesce(sum(GHCS00), 0) || '/' || coalesce(sum(GHF000), 0) from VW_SF_GHLSXX"
                         " where (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59') %3")
                     .arg(day(-6), day(0), extra));
    }
};

// Runs the same window twice, first limited to a department and then to an insurance centre, and
// checks each list against its own count. The changed period comes last because it closes the list
// that the earlier checks read.
TEST_F(Registrations, DailyListFiltersAndSumsByStatus) {
    TfrmMZSF_GHQK00_BB w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edFromTime->time(), QTime(8, 0, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(17, 0, 0));
    // The blank first entry stands for no department; the second run below goes back to index 0 to
    // drop that condition.
    EXPECT_EQ(w.edZXKSMC->itemText(0), "");
    {
        // a statistics hour that is no time: the default
        LoadedParameters.SF_TJKSSJ = "8点";
        TfrmMZSF_GHQK00_BB other;
        // A second window is needed because the hours are filled in by SetUpDefaults, which has
        // already run for the first one.
        other.SetUpDefaults();
        EXPECT_EQ(other.edFromTime->time(), QTime(8, 0, 0));
    }
    week(w);
    w.edZXKSMC->setCurrentIndex(w.edZXKSMC->findText("骨科"));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // RecordCount counts the rows read so far, so the rest must be fetched before it can be
    // compared with a count from the database.
    w.qryResult->FetchAll();
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q(QString("select count(*) from VW_SF_GHLSXX where GHKSMC = '骨科' and (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                    .arg(day(-6), day(0))));
    // the summary: each status's count, the fee total
    const QString normal = q(QString("select sum(GHCS00) from VW_SF_GHLSXX where GHKSMC = '骨科' and BZ0000 = '正常'"
                                     " and (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-6), day(0)));
    // Cancellations carry negative fees and so lower this total. The FM pattern drops the padding
    // and keeps a digit before the point, so 6.5 becomes 6.50 and half a yuan 0.50, as the status
    // line writes it.
    const QString fee = q(QString("select to_char(sum(GHF000), 'FM999990.00') from VW_SF_GHLSXX where GHKSMC = '骨科'"
                                  " and (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-6), day(0)));
    EXPECT_TRUE(w.StatusText().startsWith("[挂号次数:] 正常: " + normal + " 人、已冲销: ")) << qPrintable(w.StatusText());
    EXPECT_TRUE(w.StatusText().endsWith("[合计:] " + fee + "元")) << qPrintable(w.StatusText());
    // a cancellation row: its fee negative, drawn in red
    int cancelled = -1;
    // Stops at the first negative fee, so a row before the found one is known not to be a
    // cancellation.
    for (int r = 0; r < w.qryResult->RecordCount() && cancelled < 0; ++r)
        if (w.qryResult->DisplayText(r, "GHF000").startsWith('-')) cancelled = r;
    // The row number is used as an index next, so a list without a cancellation has to end the
    // test here.
    ASSERT_GE(cancelled, 0);
    EXPECT_EQ(w.Spec().rowTextColour(*w.qryResult, cancelled), QColor(Qt::red));
    // An invalid colour means the row has none of its own. The row compared is row 0, or row 1
    // when the cancellation itself is row 0; in that case the check relies on row 1 being an
    // ordinary registration.
    EXPECT_FALSE(w.Spec().rowTextColour(*w.qryResult, cancelled == 0 ? 1 : 0).isValid());
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // the centre box: every category of the named category's insurance centre
    w.edZXKSMC->setCurrentIndex(0);
    w.edYBMC00->setEditText("广州医保");
    // Without the box the typed category alone would be the condition; with it the expected count
    // asks for the centre GZ and names no category.
    w.chkDZX->setChecked(true);
    w.BtnQuery->click();
    w.qryResult->FetchAll();
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q(QString("select count(*) from VW_SF_GHLSXX where YBZXLB = 'GZ' and (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                    .arg(day(-6), day(0))));
    // Two empty results would also agree, so the count must be above zero for the comparison to
    // mean anything.
    EXPECT_GT(w.qryResult->RecordCount(), 0);
    SaveWindowShot(w, "kavrel-registration-list.png");
    // a changed period closes the list and turns both prints off until the next run
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    // A date edit signals only a real change, so the new end date has to differ from the one the
    // period was set to.
    w.edToDate->setDate(date(-1));
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.BtnTSDY->isEnabled());
}

// A month's list is read as the grid scrolls: its later rows come from the report connection in
// registration-number order, whole and once each, and the window's own session is left alone.
TEST_F(Registrations, DailyListReadsItsLaterRowsOnTheReportConnection) {
    TfrmMZSF_GHQK00_BB w;
    w.SetUpDefaults();
    w.FillLists();
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    // The default hours, 08:00 to 17:00, would cut the first and last day, while the expected
    // count takes whole days.
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_TRUE(w.qryResult->CanFetchMore()) << "the demo month is more than one batch";
    // Has to come before FetchAll: with the session's transaction ended here, an open one
    // afterwards can only have been started by the later batches.
    ExecSql("RollBack");  // what the opening read on the window's session (its lists)
    w.qryResult->FetchAll();
    EXPECT_FALSE(dm().DBHis.inTransaction()) << "a later batch ran on the window's own session";
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q(QString("select count(*) from VW_SF_GHLSXX where (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                    .arg(day(-30), day(0))));
    // Each row must come strictly after the one before by GHH000 and then XH0000, which rules out
    // a row read twice; with the equal count above, none is lost either. The comparison is on
    // text, where "10" comes before "9", so it fits numbers of equal length.
    for (int r = 1; r < w.qryResult->RecordCount(); ++r) {
        const QString a = w.qryResult->DisplayText(r - 1, "GHH000"), b = w.qryResult->DisplayText(r, "GHH000");
        const QString xa = w.qryResult->DisplayText(r - 1, "XH0000"), xb = w.qryResult->DisplayText(r, "XH0000");
        ASSERT_TRUE(a < b || (a == b && xa < xb)) << r << " " << a.toStdString() << " " << b.toStdString();
    }
}

// The print reads the rest of a month's list first; that reading waits in the progress dialog, and
// its cancel stops it at the server: nothing is printed, the rows read so far stay, and the next
// print reads the list whole.
TEST_F(Registrations, ACancelledReadingOfTheListsLastRowsPrintsNothing) {
    TfrmMZSF_GHQK00_BB w;
    w.SetUpDefaults();
    w.FillLists();
    w.edFromDate->setDate(date(-30));
    w.edToDate->setDate(date(0));
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_TRUE(w.qryResult->CanFetchMore());
    // Kept to show later that the cancelled reading added no rows to the list.
    const int firstRows = w.qryResult->RecordCount();
    const QString status = w.StatusText();
    // The lock needs a connection of its own, since a session never waits for a lock it holds
    // itself.
    DbConnection locker("r66-locker", DbConnection::Mode::AutoCommit);
    locker.open(testdb::params());
    locker.begin();
    // This mode conflicts even with the lock a plain select takes, so the next batch, which reads
    // this table through the view, waits at the server until the transaction ends.
    locker.execute("LOCK TABLE SF_BRXXB0 IN ACCESS EXCLUSIVE MODE", {}, false);
    // Identifies the report connection's server process, so that its waiting can be observed in
    // pg_stat_activity, which the table lock does not block.
    const int reportPid = dm().ReportConnection(false).backendPid();
    bool acted = false;
    QElapsedTimer bound;
    bound.start();
    QTimer watch;
    // Fires from the event loop that runs while the print click has not yet returned. The timer is
    // declared after the variables the handler refers to and is therefore destroyed before them.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // After two minutes the lock is given up, so the blocked reading can finish and the
        // assertions fail instead of the test hanging.
        if (bound.elapsed() > 120000 && locker.inTransaction()) {
            locker.rollback();  // never came or never ended: the test fails below
            return;
        }
        if (acted) return;
        // Cancelling is of interest only once the statement is really waiting at the server, so
        // the dialog must be visible and the backend must report a lock wait. The database is
        // asked last, when a visible dialog has been found.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmRunProgress" && top->isVisible() &&
                q(QString("select count(*) from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'").arg(reportPid)) == "1") {
                // Set before the click, so that a tick arriving while the click is handled does
                // not press the button again.
                acted = true;
                top->findChild<QPushButton*>("btnCancel")->click();
                return;
            }
    });
    watch.start(10);
    const ReportDocument cancelled = PreviewedPages([&] { w.BtnPrint->click(); });
    watch.stop();
    // If the lock is still held when the print returns, it was the cancel that ended the wait and
    // not the release of the table.
    const bool stillLocked = locker.inTransaction();
    // The lock must go before the assertions and before the reads below, which use the same table
    // and would otherwise wait for it.
    if (stillLocked) locker.rollback();
    ASSERT_TRUE(acted) << "the reading never waited in the dialog";
    EXPECT_TRUE(stillLocked) << "the reading ended only when the lock went";
    EXPECT_EQ(cancelled.pageCount(), 0) << "a half list went to the preview";
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.qryResult->RecordCount(), firstRows);
    EXPECT_TRUE(w.qryResult->CanFetchMore());
    EXPECT_EQ(w.StatusText(), status);
    // The state idle means that no statement is running and no transaction, failed or open, is
    // left on the connection.
    EXPECT_EQ(q(QString("select state from pg_stat_activity where pid = %1").arg(reportPid)), "idle");
    // The same window prints again without a new query, so this also shows that the list can go on
    // from the rows it kept.
    const ReportDocument whole = PreviewedPages([&] { w.BtnPrint->click(); });
    EXPECT_GT(whole.pageCount(), 0);
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()),
              q(QString("select count(*) from VW_SF_GHLSXX where (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                    .arg(day(-30), day(0))));
}

// The sums read the registrations from the view without the list's order: both views hold the
// same rows, cancellations included, column for column.
TEST_F(Registrations, TheSumsViewHoldsTheListsRows) {
    // The views are compared on cancellations too, so the demo data must hold some.
    ASSERT_GT(q("select count(*) from VW_SF_GHLSXX where BZ0000 = '已冲销'").toInt(), 0);
    // Except all works on multisets: a row found twice in one view and once in the other leaves
    // one row over. It must be asked in both directions, because a row that is extra in the second
    // view does not show in the first query.
    EXPECT_EQ(q("select count(*) from (select * from VW_SF_GHLSXX except all select * from VW_SF_GHLSXX_TJ) d"), "0");
    EXPECT_EQ(q("select count(*) from (select * from VW_SF_GHLSXX_TJ except all select * from VW_SF_GHLSXX) d"), "0");
    EXPECT_EQ(q("select count(*) from VW_SF_GHLSXX"), q("select count(*) from VW_SF_GHLSXX_TJ"));
}

TEST_F(Registrations, DrillDownBindsAQuoteAndHidesThePanel) {
    // The doubled quote is SQL's way of writing one, so the stored name is 耳鼻'喉科, the value the
    // condition below passes.
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) values (9977, '耳鼻''喉科', '001')");
    testdb::exec(QString("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHSJ00, GHKS00, GHJE00, GHYXM0, SFYY00)"
                         " values (969999, 'Q969999', 960001, '%1', '09:00:00', 9977, 6.50, '演示挂号员', 'N')").arg(day(0)));
    TfrmMZSF_GHQK00_BB w;
    w.SetUpDefaults();
    // Both bounds are the same day, so the period is that day alone; the department name reduces
    // it to the registration inserted above.
    w.LoadByConditions({{"GHKSMC", "=", "耳鼻'喉科"}, {"CZRQ00", ">=", day(0)}, {"CZRQ00", "<=", day(0)}});
    // Removed before the first assertion, which could end the test early. The checks below read
    // the rows already in the grid.
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 969999; delete from BM_BMBM00 where BMBH00 = 9977");
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(w.StatusText(), "[挂号次数:] 正常: 1 人、[金额合计:] 6.50元");
    // The window is never shown, so isVisible would be false in either case; isVisibleTo asks
    // whether the panel would appear with its window.
    EXPECT_FALSE(w.findChild<QWidget*>("Panel4")->isVisibleTo(&w));
    // Values can be bound, but a field name becomes part of the SQL text itself, so a name that is
    // not a plain field has to be refused with an exception.
    EXPECT_THROW(RegistrationConditionSql({{"GHKSMC; drop table x", "=", "a"}}, *new DbBinds), std::invalid_argument);
}

TEST_F(Registrations, GroupedStatisticsStartWithTheTotalRow) {
    TfrmMZSF_GHTJ00 w;
    w.SetUpDefaults();
    w.FillLists();
    week(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // Points to the window's own query, so after each further click it shows the new result.
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 2);
    EXPECT_EQ(rows->FieldName(1), "挂号日期");
    EXPECT_EQ(rows->FieldName(2), "挂号科室");
    EXPECT_EQ(rows->FieldName(3), "病人类别");
    EXPECT_EQ(rows->DisplayText(0, "挂号日期"), " 合计");
    EXPECT_EQ(rows->DisplayText(0, "数量") + '/' + rows->DisplayText(0, "挂号金额"), sums());
    // One row is taken off for the total; the others must be as many as the distinct combinations
    // of date, department and patient category.
    EXPECT_EQ(QString::number(rows->RecordCount() - 1),
              q(QString("select count(*) from (select distinct CZRQ00, GHKSMC, SFCZMC from VW_SF_GHLSXX"
                        " where (CZRQ00, CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')) t").arg(day(-6), day(0))));
    // no option: the total and one group of everything
    QList<TRegistrationGroupOption> none = w.Options();
    // With no group column left, everything falls into one group, which gives two rows with the
    // same amount.
    for (auto& o : none) o.selected = false;
    w.SetOptions(none);
    w.BtnQuery->click();
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->DisplayText(0, "挂号金额"), rows->DisplayText(1, "挂号金额"));
    // the department before the date: its column first, the total text under it; a branch filters
    QList<TRegistrationGroupOption> options = RegistrationGroupOptions();
    // The order of the options is the order of the columns: swapping the first two puts the
    // department before the date, and the total's text moves with the first column.
    std::swap(options[0], options[1]);
    w.SetOptions(options);
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findData("002"));
    // The new options and branch no longer match the shown rows, so printing stays off until the
    // next query.
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    w.BtnQuery->click();
    EXPECT_EQ(rows->FieldName(1), "挂号科室");
    EXPECT_EQ(rows->DisplayText(0, "挂号科室"), " 合计");
    EXPECT_EQ(rows->DisplayText(0, "数量") + '/' + rows->DisplayText(0, "挂号金额"), sums("and YYID00 = '002'"));
    SaveWindowShot(w, "kavrel-registration-statistics.png");
}

TEST_F(Registrations, GroupChooserMovesOnADropAndReturnsOnlyOnOk) {
    TfrmMZSF_GHTJ00 w;
    w.SetUpDefaults();
    const QList<TRegistrationGroupOption> before = w.Options();
    // The cancelled round comes first, so that it is compared with the order the window started
    // with.
    for (bool ok : {false, true}) {
        // The driver is queued before the click because the chooser is modal: the click returns
        // only after the driver has pressed one of its buttons.
        DialogHook::pushDriver([ok](QWidget* dlg) {
            auto* c = qobject_cast<TfrmMZSF_GHGroupSetup*>(dlg);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->windowTitle(), "分组记数");
            // drops from elsewhere or onto no option are refused; one onto an option takes its place
            c->resize(300, 500);
            // The item rectangles used for the drop points need a list that has been laid out,
            // hence the size and the show.
            c->show();
            QListWidget* list = c->lstGroupBy;
            const QPoint onFirst = list->visualItemRect(list->item(0)).center();
            const QStringList order = [&] {
                QStringList o;
                for (int i = 0; i < list->count(); ++i) o << list->item(i)->text();
                return o;
            }();
            EXPECT_FALSE(c->DropOption(c->BitBtn1, 4, onFirst));
            // This point is two pixels above the lower edge, below the last item in a dialog this
            // tall.
            EXPECT_FALSE(c->DropOption(list, 4, QPoint(5, list->viewport()->height() - 2)));
            EXPECT_EQ(list->item(0)->text(), order[0]);
            EXPECT_EQ(list->item(4)->text(), order[4]);
            ASSERT_TRUE(c->DropOption(list, 4, onFirst));  // 挂号员 onto 挂号日期
            EXPECT_EQ(list->item(0)->text(), "挂号员");
            EXPECT_EQ(list->item(1)->text(), "挂号日期");
            // a drop further down: the option lands on the target's place, the others close up
            ASSERT_TRUE(c->DropOption(list, 1, list->visualItemRect(list->item(3)).center()));
            // Traced with the starting order o0 to o4: the first drop gives o4 o0 o1 o2 o3, and
            // dropping row 1 onto row 3 gives o4 o1 o2 o0 o3.
            EXPECT_EQ(list->item(3)->text(), "挂号日期");
            EXPECT_EQ(list->item(1)->text(), order[1]);
            // Brings 挂号日期 back to the second place, the order expected of the window after OK.
            c->MoveOption(3, 1);
            c->lstGroupBy->item(0)->setSelected(true);
            (ok ? c->BitBtn1 : c->BitBtn2)->click();
        });
        w.BitBtn1->click();
        if (!ok) {
            EXPECT_EQ(w.Options().first().option, before.first().option) << "cancel keeps the window's own";
            continue;
        }
        const QList<TRegistrationGroupOption> after = w.Options();
        EXPECT_EQ(after[0].option, "挂号员");
        EXPECT_TRUE(after[0].selected);
        EXPECT_EQ(after[1].option, "挂号日期");
    }
}

TEST_F(Registrations, BothPrintsOfTheStatistics) {
    TfrmMZSF_GHTJ00 w;
    w.SetUpDefaults();
    week(w);
    w.BtnQuery->click();
    const ReportDocument doc = PreviewedPages([&] { w.BtnPrint->click(); });
    // The signatures must not share the last page of rows, so even a short result takes more than
    // one page.
    ASSERT_GT(doc.pageCount(), 1) << "the signatures on a page of their own";
    EXPECT_DOUBLE_EQ(doc.pages[0].widthMm, 200);
    EXPECT_DOUBLE_EQ(doc.pages[0].heightMm, 210);
    const QString all = AllPageTexts(doc);
    EXPECT_TRUE(all.contains("示范一院(全部)门诊挂号统计表")) << qPrintable(all);
    EXPECT_TRUE(all.contains("统计时间:" + date(-6).toString("yyyy-MM-dd") + " 至 " + date(0).toString("yyyy-MM-dd")));
    EXPECT_TRUE(all.contains("制表人签名："));
    const GridPrintTexts sp = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(sp.title, "示范一院(全部)门诊挂号情况统计");
    EXPECT_EQ(sp.period, "统计时间:" + w.Period().Text());
    // Declared outside the block so that the pages are read once more after their window is gone.
    ReportDocument list;
    {
        TfrmMZSF_GHQK00_BB l;
        l.SetUpDefaults();
        week(l);
        l.BtnQuery->click();
        list = PreviewedPages([&] { l.BtnPrint->click(); });
        EXPECT_TRUE(AllPageTexts(list).contains(l.StatusText().trimmed())) << qPrintable(AllPageTexts(list));
    }
    EXPECT_TRUE(AllPageTexts(list).contains("示范一院门诊挂号日报表"));
}

// The chart route: the shown result as one series of the chosen kind, a point per row with its
// label and value; a kind the chart does not know adds nothing.
TEST_F(Registrations, TheResultShowsAsAChartOfTheChosenKind) {
    TfrmMZSF_GHTJ00 w;
    w.SetUpDefaults();
    week(w);
    QList<TRegistrationGroupOption> options = RegistrationGroupOptions();
    // Grouping by the department alone gives one label column, so each row of the result can
    // become one point.
    for (TRegistrationGroupOption& o : options) o.selected = o.column == "GHKSMC";
    w.SetOptions(options);
    w.BtnQuery->click();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 2);
    for (int kind : {1, 0, 3}) {
        bool seen = false;
        DialogHook::pushDriver([&](QWidget* dlg) {
            auto* chart = qobject_cast<TFrmMZSF_Chart*>(dlg);
            ASSERT_NE(chart, nullptr);
            // A failed assertion in the driver leaves only the driver, so this flag tells the test
            // that a chart window was really reached.
            seen = true;
            EXPECT_EQ(chart->windowTitle(), "图表显示");
            ASSERT_EQ(chart->SeriesList().size(), 1);
            const TFrmMZSF_Chart::Series& s = chart->SeriesList().first();
            EXPECT_EQ(s.kind, kind);
            EXPECT_EQ(s.name, "Series1");
            EXPECT_EQ(s.title, "挂号金额");
            ASSERT_EQ(s.points.size(), rows->RecordCount());
            for (int r = 0; r < rows->RecordCount(); ++r) {
                // The total row is a point as well, and its text begins with a blank that the
                // chart's label does not have.
                EXPECT_EQ(s.points[r].label, rows->DisplayText(r, "挂号科室").trimmed());
                EXPECT_NEAR(s.points[r].y, Money::parse(rows->Field(r, rows->FieldIndex("挂号金额")).AsString()).toDouble(), 1e-9);
            }
            EXPECT_FALSE(chart->AddSeries(5, "Series2", "x"));
            EXPECT_EQ(chart->SeriesList().size(), 1);
            chart->resize(640, 420);
            chart->grab().save(QString("/tmp/kavrel-chart-%1.png").arg(kind));
            // Closes the modal chart so that ShowChart returns and the next kind can be tried.
            chart->reject();
        });
        w.ShowChart(kind, "挂号科室", "挂号金额", "挂号金额");
        EXPECT_TRUE(seen) << kind;
    }
}

// A report that declares only its list and unit prints with the pattern's labels: no total, the
// operator, the period and its unit.
TEST_F(Registrations, AListPrintTakesThePatternsLabelsWhereTheReportSetsNone) {
    TReportSpec s;
    s.objectName = "frmPatternProbe";
    s.caption = "门诊挂号科室统计";
    s.columns = {{"BMMC00", "挂号日期", 80}, {"XMHJ00", "合计", 60}};
    s.unitLabel = "单位：个";
    s.list = [](const ReportWindow&) {
        TReportSql r;
        // A fixed row without a table keeps this report independent of the demo data and of the
        // chosen period.
        r.sql = "select cast('20261220' as varchar) as BMMC00, 3 as XMHJ00";
        return r;
    };
    ReportWindow w(s);
    w.SetUpDefaults();
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled()) << ShownBoxes().toStdString();
    const QString all = AllPageTexts(PreviewedPages([&] { w.BtnPrint->click(); }));
    EXPECT_TRUE(all.contains("统计时间:" + w.Period().Text())) << qPrintable(all);
    EXPECT_TRUE(all.contains("演示收费员")) << qPrintable(all);
    EXPECT_TRUE(all.contains("单位：个")) << qPrintable(all);
    EXPECT_FALSE(all.contains("合计金额:")) << qPrintable(all);
}

}  // namespace test_registrationreports
