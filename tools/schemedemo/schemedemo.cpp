// Opens a scheme fee-entry window for one visit, as the scheme's search will once it comes:
//
//   schemedemo WINDOW REGNO [--shot FILE]
//
// WINDOW is pyjmmt, pyjmyb, gdyb, gdmt or gtyb; REGNO the visit's registration number
// (000000009852 陈居民, 000000009854 黄广医 in the demo). The window is shown until it is closed;
// with --shot it is drawn into FILE (PNG) and the command ends. The visit's documents come in, the
// prescriptions are held for this desk, and closing the window releases them; nothing is saved.
#include "charging/schemewindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/loginini.h"
#include "foundation/parameterloader.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "shell/bootstrap.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    KavrelApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: schemedemo pyjmmt|pyjmyb|gdyb|gdmt|gtyb REGNO [--shot FILE]\n");
        return 2;
    }
    SetProgramFolder(QCoreApplication::applicationDirPath());
    ReadLoginIni();
    ReadInstallationSecrets(InstallationSecretsPath());
    TfrmDB db;
    if (!ConnectDatabases(db, db.qryLogin, db.qryGeneral, QStringLiteral("4"), QStringLiteral("schemedemo"),
                          qEnvironmentVariable("KAVREL_DEMO_USER", QStringLiteral("DEMO")),
                          qEnvironmentVariable("KAVREL_DEMO_PASSWORD", QStringLiteral("demo1234"))))
        return 1;
    LoginSession.OperatorId = 1;
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.SystemCode = QStringLiteral("4");
    try {
        LoginSession.ParamCache = new Tparameter(LoginSession.SystemCode);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "parameters: %s\n", qPrintable(e.message()));
        return 1;
    }
    LoadParameters();
    const qsizetype shotAt = args.indexOf(QStringLiteral("--shot"));
    const QString shot = shotAt > 0 && shotAt + 1 < args.size() ? args[shotAt + 1] : QString();
    if (!shot.isEmpty()) DialogHook::activate();  // a picture: boxes are printed, not waited on
    TfrmMZSF_FYXX00_SchemeBase* w = OpenSchemeWindowForVisit(QStringLiteral("TfrmMZSF_FYXX00_REG000_") + args[1], args[2]);
    if (!w) {
        for (const DialogHook::Shown& s : DialogHook::shown()) std::fprintf(stderr, "[%s] %s\n", qPrintable(s.title), qPrintable(s.text));
        return 1;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(std::max(w->width(), 1100), std::max(w->height(), 520));
    w->show();
    if (shot.isEmpty()) return app.exec();
    QApplication::processEvents();
    for (const DialogHook::Shown& s : DialogHook::shown()) std::printf("[%s] %s\n", qPrintable(s.title), qPrintable(s.text));
    const bool saved = w->grab().save(shot);
    w->close();
    QApplication::processEvents();
    return saved ? 0 : 1;
}
