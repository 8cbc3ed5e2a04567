#pragma once
// One SLE4442 reader on port 1 driven by the card simulator for the length of a test: the card in
// it is the scenario file in the test's folder; the login settings come back afterwards.
#include "cards/cardreader.h"
#include "foundation/loginini.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QByteArray>
#include <QFile>
#include <cstdlib>

class SimulatedCardReader {
public:
    explicit SimulatedCardReader(const TempFolder& folder) : folder_(folder), savedIni_(LoginIniSettings) {
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(folder_.file("ICK_SIM.ini")).constData(), 1);
        LoginIniSettings.CardPorts = "1;";
        LoginIniSettings.CardReaderModels = "MW-RD-Norvane;";
        LoginIniSettings.PatientCardKinds = "SLE4442;";
        LoginIniSettings.ReaderInInterface = "0";
        LoadCardReaderSettings();
    }
    ~SimulatedCardReader() {
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        LoginIniSettings = savedIni_;
        LoadCardReaderSettings();
    }
    SimulatedCardReader(const SimulatedCardReader&) = delete;
    SimulatedCardReader& operator=(const SimulatedCardReader&) = delete;
    // The card the next read finds.
    void Insert(const QByteArray& cardNo) const {
        folder_.write("ICK_SIM.ini", QByteArray("[card]\nkind=SLE4442\ncardno=") + cardNo + "\n");
    }

private:
    const TempFolder& folder_;
    TLoginIniSettings savedIni_;
};
