#pragma once
// The railway interface over its simulator for a test: the demo's gtyb.ini and scenario (with a
// test's additions after it) in folders of the test's own, the simulator's journal by call, and
// the bridge put back as it was when the object goes.
#include "insurance/hginterface.h"
#include "platform/hginterface/hginterface.h"
#include "testdb.h"

#include <QFile>
#include <QStringList>
#include <cstdlib>

class TRailwaySim {
public:
    static QByteArray DemoFile(const char* name) {
        QFile f(qEnvironmentVariable("KAVREL_SOURCE_DIR") + QStringLiteral("/database/demo/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TRailwaySim() {
        setenv("KAVREL_HG_DIR", QFile::encodeName(sim_.path()).constData(), 1);
        SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
        Scenario();
        ini_.write("gtyb.ini", DemoFile("gtyb.ini"));
        SchemeBridges().Hg().SetIniPath(ini_.file("gtyb.ini"));
        SchemeBridges().HgInterfaceReady = false;
    }
    ~TRailwaySim() {
        SchemeBridges().Hg().ReleaseHgInterface();
        SchemeBridges().HgInterfaceReady = false;
        SchemeBridges().Hg().SetIniPath(QString());
        SetHgLibraryPath(QString());
        unsetenv("KAVREL_HG_DIR");
    }
    TRailwaySim(const TRailwaySim&) = delete;
    TRailwaySim& operator=(const TRailwaySim&) = delete;

    // The demo's scenario with `extra` after it (a later key of a section wins).
    void Scenario(const QByteArray& extra = QByteArray()) const {
        sim_.write("hg-sim.ini", DemoFile("hg-sim.ini") + "\n" + extra);
    }
    // The journal's lines of one call, without the call and its handle.
    QStringList Journal(const QString& call) const {
        QFile f(sim_.file("hg-sim.log"));
        QStringList out;
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
            if (l.startsWith(call + u' ')) out << l.section(u' ', 2);
        return out;
    }
    void ForgetJournal() const { QFile::remove(sim_.file("hg-sim.log")); }

private:
    TempFolder sim_, ini_;
};
