#include "shell/startup.h"

#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/text/textscramble.h"
#include "platform/erasetempfile/erasetempfile.h"
#include "shell/credentials.h"
#include "shell/instanceguard.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <memory>


namespace {

QString exceptionText(const std::exception& e) {
    if (auto* db = dynamic_cast<const EDatabaseError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

int StartProgram() { return StartProgramIn(QCoreApplication::applicationDirPath()); }

int StartProgramIn(const QString& programFolder) {
    SetProgramFolder(programFolder);
    // Outside the failure guard: a clean-up library that cannot load ends the program with its message.
    try {
        CleanTempFiles(ProgramFolder(), QStringLiteral("*.DB;*.MB"));
    } catch (const std::exception& e) {
        ShowCaptionedBox(QCoreApplication::applicationName(), QString::fromUtf8(e.what()), 1);
        return 1;
    }
    // Also outside the guard: a settings file of the update that cannot be read ends the program.
    try {
        if (StartupSteps::CheckForUpdate(LoginSession.SystemCode, 1)) return 0;
    } catch (const std::exception& e) {
        ShowCaptionedBox(QCoreApplication::applicationName(), exceptionText(e), IconError);
        return 1;
    }

    std::unique_ptr<StartupMutex> mutex;
    std::unique_ptr<TfrmDB> dataModule;
    QWidget* mainWindow = nullptr;
    int rc = 0;
    try {
        DateTimeSettings = TDateTimeSettings();
        ReadLoginIni();
        // The scrambler's settings may be given per site; the shipped values hold otherwise.
        ReadTextScrambleSettings(IniFile(LoginIniPath()));
        // The installation's keys (credential texts, old password form) are never compiled in.
        ReadInstallationSecrets(InstallationSecretsPath());
        dataModule = std::make_unique<TfrmDB>();

        mutex = std::make_unique<StartupMutex>(QCoreApplication::applicationName());
        if (mutex->alreadyExisted() && LoginIniSettings.AllowMultipleInstances != QLatin1String("Y")) {
            ShowCaptionedBox(QStringLiteral("注意"), QStringLiteral("应用程序正在运行!"), 2);
            mutex->bringRunningInstanceForward();
            return 0;
        }

        LoginSession.LoginSucceeded = false;
        StartupSteps::ShowLoginWindow();
        if (LoginSession.LoginSucceeded && !TerminationRequested()) {
            StartupSteps::LoadOperatorSkin();
            if (LoginIniSettings.AutoLogin != QLatin1String("Y")) {
                if (!StartupSteps::CheckPasswordValidity()) return 0;
                StartupSteps::ShowUnreadSystemMessages(LoginSession.SystemCode);
                StartupSteps::StartMessageTimer();
            }
            StartupSteps::FillAllvar();
            mainWindow = StartupSteps::CreateMainWindow();
            mutex->setMainWindow(mainWindow);
            StartupSteps::CreateMdiTaskBar(mainWindow);
        }
        if (mainWindow && !TerminationRequested()) rc = QApplication::exec();
    } catch (const std::exception& e) {
        ShowDetailMessage(QStringLiteral("错误"), QStringLiteral("初始化失败！") + exceptionText(e), exceptionText(e));
        RequestTermination(1);
    }
    delete mainWindow;
    if (mutex) mutex->release();
    // A start that failed (no connection, no login record, an error above) ends with a failure status.
    return TerminationRequested() ? std::max(rc, TerminationExitCode()) : rc;
}
