#pragma once
// The card library's simulator with an e-wallet for the life of the object: its scenario file and
// the wallet's journal folder in a folder of their own, the workstation's settings put back after.
#include "accounts/prepaywindow.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "testdb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <cstdlib>

namespace ewalletdesk {

// A card whose wallet holds 73.00.
inline const QByteArray kWallet = "[wallet]\nbalance=7300\naccount=6201000011112222\nidno=440104198001311234\n"
                                  "sbkh=S12345678\nterminal=T00000000042\ncounter=0\n";

// Answers every box Yes, leaves the wait for a reply to close itself and, when the deposit window comes up (a shortfall made good), pays
// `amount` in cash there, running `before` first; `deposited` tells that it came.
inline void DriveCashDeposit(const QString& amount, bool& deposited, std::function<void()> before = {}) {
    auto drive = std::make_shared<DialogHook::Driver>();
    *drive = [drive, amount, &deposited, before](QWidget* d) {
        DialogHook::pushDriver(*drive);
        if (auto* dep = qobject_cast<TfrmMZSF_MZYJJ0_Reg000*>(d)) {
            if (before) before();
            dep->edBRZFFS->setCurrentText(QStringLiteral("现金"));
            dep->edYJJE00->setText(amount);
            dep->btnOKClick();
            deposited = true;
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            if (auto* yes = box->findChild<QPushButton*>(QStringLiteral("btnYes"))) yes->click();
            else box->accept();
        } else if (d->inherits("TfrmMZSF_Splash")) {
            // the wait for the scheme's reply closes itself
            QPointer<QWidget> open(d);
            QDeadlineTimer limit(60000);
            while (open && open->isVisible() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    DialogHook::pushDriver(*drive);
}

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
