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
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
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

}  // namespace reportfixture
