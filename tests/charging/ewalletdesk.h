#pragma once
// The card library's simulator with an e-wallet for the life of the object: its scenario file and
// the wallet's journal folder in a folder of their own, the workstation's settings put back after.
#include "foundation/loginini.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace ewalletdesk {

// A card whose wallet holds 73.00.
inline const QByteArray kWallet = "[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\n"
                                  "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n";

class SimulatedWallet {
public:
    SimulatedWallet() : savedLogDir_(LoginIniSettings.EWalletLogDir) {
        SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
        setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
        LoginIniSettings.EWalletLogDir = dir.path() + "/wallet/";
        QDir().mkpath(LoginIniSettings.EWalletLogDir);
    }
    ~SimulatedWallet() {
        LoginIniSettings.EWalletLogDir = savedLogDir_;
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
    }
    SimulatedWallet(const SimulatedWallet&) = delete;
    SimulatedWallet& operator=(const SimulatedWallet&) = delete;
    void scenario(const QByteArray& text) const { dir.write(QStringLiteral("ICK_SIM.ini"), text); }

    TempFolder dir;

private:
    QString savedLogDir_;
};

}  // namespace ewalletdesk
