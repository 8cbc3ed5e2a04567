#pragma once
// A workstation on the residents' bridge simulator: the demo's si_jm.ini in its program folder,
// the demo's scenario (with a test's additions) in the simulator's folder, the bridge not started.
#include "foundation/paths.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/schemebridges.h"
#include "platform/hnbridge/hnbridge.h"
#include "testdb.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace resident_bridge_fixture {

class ResidentBridgeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        const QString demo = QString::fromLocal8Bit(qgetenv("KAVREL_SOURCE_DIR")) + "/database/demo/";
        QFile settings(demo + "si_jm.ini");
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        settings_ = settings.readAll();
        program_.write("si_jm.ini", settings_);
        QFile f(demo + "hnbridge-sim.ini");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        demoScenario_ = f.readAll();
        scenario(QString());
        qputenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(sim_.path()));
        HnBridgeLibrary().setPath(KAVREL_BIN_DIR "/libHNBridge.so");
        restartBridge();
        SetSchemeBridges(nullptr);
        DialogHook::activate();
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        HnBridgeLibrary().setPath(QString());
        restartBridge();
        qunsetenv("KAVREL_HNBRIDGE_DIR");
        SetProgramFolder(savedFolder_);
        DbTest::TearDown();
    }
    // The settings read again at the next bridge action.
    static void restartBridge() {
        districtbridges::Reset();
        SchemeBridges().HnBridgeReady = false;
    }
    // The demo's scenario with `extra` after it (a later key of a section wins).
    void scenario(const QString& extra) { sim_.write("hnbridge-sim.ini", demoScenario_ + "\n" + extra.toUtf8() + "\n"); }
    // The simulator's journal lines holding `text`.
    QStringList journalLines(const QString& text) const {
        QFile f(sim_.file("hnbridge-sim.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts).filter(text);
    }
    TempFolder program_, sim_;
    QByteArray settings_, demoScenario_;
    QString savedFolder_;
};

}  // namespace resident_bridge_fixture
