#pragma once
// A workstation on the employee bridge simulator: the demo's si.ini in its program folder, the
// demo's scenario (with a test's additions) in the simulator's folder, the bridge not started.
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/schemebridges.h"
#include "insurancefixture.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace employee_bridge_fixture {

class EmployeeBridgeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        insurance_fixture::WriteEmployeeSettings(program_);
        scenario(QString());
        qputenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim_.path()));
        HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
        restartBridge();
        SetSchemeBridges(nullptr);
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.HospitalShortName = QStringLiteral("番禺示范医院");
        DialogHook::activate();
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        LoginSession = savedSession_;
        HnHisBridgeLibrary().setPath(QString());
        restartBridge();
        qunsetenv("KAVREL_HNHIS_DIR");
        SetProgramFolder(savedFolder_);
        DbTest::TearDown();
    }
    static void restartBridge() {
        districtbridges::Reset();
        SchemeBridges().HnHisBridgeReady = false;
    }
    // The demo's scenario with `extra` after it (a later key of a section wins).
    void scenario(const QString& extra) { insurance_fixture::WriteEmployeeScenario(sim_, extra); }
    // The simulator's journal lines holding `text`.
    QStringList journalLines(const QString& text) const {
        QFile f(sim_.file("hnhisbridge-sim.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts).filter(text);
    }
    // The runs of a function, as the simulator journals them.
    QStringList runs(const char* function) const {
        return journalLines(QStringLiteral("RunInstance ")).filter(QRegularExpression(QStringLiteral("FUNCNO=%1 ").arg(QLatin1String(function))));
    }
    // What the operator was told (questions and inputs left out).
    static QStringList boxes() {
        QStringList r;
        for (const DialogHook::Shown& s : DialogHook::shown())
            if (s.kind != u"input" && s.kind != u"question") r << s.text;
        return r;
    }
    TempFolder program_, sim_;
    QString savedFolder_;
    TLoginSession savedSession_;
};

}  // namespace employee_bridge_fixture
