#pragma once
// What the report tests share: a fixture that records boxes, hides previews and puts the loaded
// parameters and the session back after each test; the period of a window in whole days; a run held
// at a locked result table; a second workstation's session.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "shownboxes.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <functional>

namespace reportfixture {

inline QString q(const QString& sql) { return testdb::scalar(sql); }
inline QDate date(int offset) { return AppClock::now().date().addDays(offset); }
inline QString day(int offset) { return date(offset).toString("yyyyMMdd"); }

class ReportTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedParams_ = LoadedParameters;
        savedSession_ = LoginSession;
        DeskSettings();
        SetPreviewsHidden(true);
    }
    void TearDown() override {
        LoadedParameters = savedParams_;
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The test's own session and parameters, set once the fixture has saved them.
    virtual void DeskSettings() {}
    // The demo cashier at the demo hospital.
    static void DemoCashier() {
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
    }
    // From the start of the day `fromOffset` days from today to the end of the day `toOffset` days from it.
    template <class W>
    static void Days(W& w, int fromOffset, int toOffset = 0) {
        w.edFromDate->setDate(date(fromOffset));
        w.edToDate->setDate(date(toOffset));
        w.edFromTime->setTime(QTime(0, 0, 0));
        w.edToTime->setTime(QTime(23, 59, 59));
    }
    TLoadedParameters savedParams_;
    TLoginSession savedSession_;
};

// Presses `run` while `locker` holds `table` locked, and once the run's progress dialog is up and its
// statement waits for the lock, calls `act` with the dialog (`act` ends the lock). A bounded wait lets
// the run go (and the test fail) when the moment never comes. Returns whether `act` was called.
inline bool RunWhileTableLocked(QPushButton* run, DbConnection& locker, const QString& table,
                                const std::function<void(QDialog*)>& act) {
    locker.begin();
    locker.execute("LOCK TABLE " + table + " IN EXCLUSIVE MODE", {}, false);
    const int reportPid = dm().ReportConnection(true).backendPid();
    bool acted = false, gaveUp = false;
    QElapsedTimer bound;
    bound.start();
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bound.elapsed() > 120000 && locker.inTransaction()) {
            gaveUp = true;
            locker.rollback();  // never came or never ended: the run goes on, the test fails
            return;
        }
        if (acted) return;
        QDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmRunProgress" && top->isVisible()) dialog = qobject_cast<QDialog*>(top);
        if (!dialog || q(QString("select count(*) from pg_stat_activity where pid = %1 and wait_event_type = 'Lock'")
                              .arg(reportPid)) != "1")
            return;
        acted = true;
        act(dialog);
    });
    watch.start();
    run->click();
    watch.stop();
    EXPECT_FALSE(gaveUp) << "the run ended only when the lock went";
    if (locker.inTransaction()) locker.rollback();
    return acted;
}

// A second workstation's session, in a process of its own: the demo cashier's own role on the
// database the parent names in `databaseVariable`, boxes recorded and previews hidden.
inline void ConnectSecondDesk(TfrmDB& db, const char* databaseVariable, const QString& application) {
    DbParams p = testdb::clusterParams(qEnvironmentVariable(databaseVariable), application);
    p.user = p.database + QStringLiteral("_op1");  // the demo cashier's own role, as at a workstation
    p.password = QStringLiteral("demo1234");
    db.ConnectMain(p);
    DialogHook::activate();
    SetPreviewsHidden(true);
}

// The second workstation of a two-desk test, seen from the first: this test program again, running
// only `child` (a test that runs when it is given its output file, KAVREL_<tag>_OUT) on this test's
// database (KAVREL_<tag>_DB) as "kavrel-<tag>desk"; it writes what it saw to the file, split by "|".
class SecondDesk {
public:
    SecondDesk(const QString& tag, const QString& child) : tag_(tag), child_(child) {
        out_ = tmp_.path() + "/desk2.txt";
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("KAVREL_" + tag + "_OUT", out_);
        e.insert("KAVREL_" + tag + "_DB", testdb::params().database);
        process.setProcessEnvironment(e);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    // Starts the desk while this desk's run waits at `locker`'s lock, waits until the desk's run waits
    // there too, then ends the lock.
    void StartAndMeetTheLock(DbConnection& locker) {
        const QString waiting = "select count(*) from pg_stat_activity where application_name like 'kavrel-" +
                                tag_.toLower() + "desk%' and wait_event_type = 'Lock'";
        process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + child_});
        QElapsedTimer t;
        t.start();
        while (q(waiting) != "1" && t.elapsed() < 120000 && process.state() != QProcess::NotRunning) QThread::msleep(10);
        EXPECT_EQ(q(waiting), "1") << "the second desk's run never met the lock: " << process.readAll().toStdString();
        locker.rollback();
    }
    // The desk ended well, this one showed no box, and the desk wrote `fields` fields into `seen`.
    // Fatal failures stop only this call: run it under ASSERT_NO_FATAL_FAILURE.
    void Finish(QStringList& seen, int fields) {
        // the first desk's run may have seen the second one end already (its event loop ran meanwhile)
        if (process.state() != QProcess::NotRunning) {
            ASSERT_TRUE(process.waitForFinished(120000));
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
        QFile f(out_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << output.toStdString();
        seen = QString::fromUtf8(f.readAll()).split(u'|');
        ASSERT_EQ(seen.size(), fields) << output.toStdString();
    }
    QProcess process;

private:
    QTemporaryDir tmp_;
    QString tag_, child_, out_;
};

}  // namespace reportfixture
