#pragma once
// A data module on the test database (with the demo cards), the simulated card library with a
// scenario file of the test's own, the workstation's card settings at their defaults and dialogs
// answered by the hook.
#include "cards/cardreader.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "platform/ickdll/ickdll.h"
#include "idlewait.h"
#include "testdb.h"

#include <QFile>
#include <cstdlib>

namespace cardtest {

// Lets what a window's show, click or close posted run to the end (the event loop comes to wait)
// and frees the windows closed meanwhile, however slow the machine; a fixed pause of a few
// milliseconds may end before a busy machine has run the events posted by the first ones.
inline void settle() {
    EXPECT_TRUE(testidle::goIdle()) << "the event loop came to rest";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The test database as a desk started in a process of its own reaches it: the cluster of the run
// and the database the parent names in `variable`.
inline DbParams DeskDatabase(const char* variable) {
    return testdb::clusterParams(qEnvironmentVariable(variable));
}

class CardTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        fixtureRowsOnMainUnit = true;  // the tests change demo rows on the unit that TearDown rolls back
        savedIni_ = LoginIniSettings;
        savedExchangeDir_ = CurrentExchangeDir;
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        SetProgramFolder(dir.path());
        TLoginIniSettings& s = LoginIniSettings;
        s.CardPorts = "1;";
        s.CardReaderModels = "MW-RD-Norvane;";
        s.PatientCardKinds = "SLE4442;";
        s.StaffCardKind = "SLE4442";
        s.StaffCardKind2.clear();
        s.InsuranceCardKind = "YB-CPUK";
        s.ReaderInInterface = s.AutoC = s.AutoO = s.ErrorDisplayMode = "0";
        s.CardFileDir.clear();
        s.InsuranceProgram.clear();
        s.RailwayProgram.clear();
        InsuranceProgramFlag = "N";
        LoginSession.HospitalId = "001";
        LoginSession.SystemCode = "4";
        LoginSession.OperatorId = 1;
        LoadCardReaderSettings();
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        // The exchange folders a test points at lie in its own folder, which is gone now.
        LoginIniSettings = savedIni_;
        CurrentExchangeDir = savedExchangeDir_;
        DbTest::TearDown();
    }
    // The card in the simulated reader(s).
    void reader(const QByteArray& scenario) { dir.write("ICK_SIM.ini", scenario); }
    void cardInReader(const QByteArray& number, const QByteArray& kind = "SLE4442") {
        reader("[card]\nkind=" + kind + "\ncardno=" + number + "\n");
    }
    // The texts of the dialogs shown so far.
    static QStringList shownTexts() {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text;
        return out;
    }
    TempFolder dir;

private:
    TLoginIniSettings savedIni_;
    QString savedExchangeDir_;
};

}  // namespace cardtest
