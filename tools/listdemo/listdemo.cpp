// Prints prescription fee lists and settlement statements of the database named in Login.INI to
// PDF files, through the routines the charging windows call:
//
//   listdemo [--list JZDH00 [--registration GHH000]] [--statement JZDH00 [--kind 1]]
//            [--quib] [--barcode] [--preview] [--out DIR]
//
// Without --list or --statement: the list of 孙一's settlement 9000000000041 over three dispensing
// windows (registration 000000009841, with the barcode) on both forms, its reprint, the walk-in
// list 9000000000042 and the refund 9000000000043, and the statements of 9000000000041 (first issue
// and issued again) and 9000000000044 (fourteen items). --quib uses the form with the deposit line,
// --barcode prints the registration's barcode, --preview shows the list or statement in the
// preview first (printing from it writes the file). Each statement takes a serial as at a desk.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/lists/settlementstatement.h"
#include "shell/bootstrap.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

QString argAfter(const QStringList& args, const char* name, const QString& def) {
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// Points the printer at a new file; true when something was written there, else says what stopped it.
int Printed(const QString& pdf, const QString& what) {
    for (const auto& s : DialogHook::shown()) std::printf("%s: %s %s\n", qPrintable(what), qPrintable(s.title), qPrintable(s.text));
    DialogHook::clear();
    if (!QFileInfo::exists(pdf)) return 0;
    std::printf("%s: %s\n", qPrintable(what), qPrintable(pdf));
    return 1;
}

int List(const QString& out, const QString& settlement, const QString& registration, bool quib, bool barcode) {
    QString name = QStringLiteral("list_%1").arg(settlement.trimmed());
    if (quib) name += QStringLiteral("_quib");
    if (registration.contains(u'补')) name += QStringLiteral("_reprint");
    const QString pdf = out + u'/' + name + QStringLiteral(".pdf");
    QFile::remove(pdf);
    AddPdfPrinter(QStringLiteral("清单打印机(PDF)"), pdf);
    LoginIniSettings.OtherPrinter = QStringLiteral("清单打印机(PDF)");
    LoadedParameters.SF_MZQDXJSFXSZDYH = quib ? QStringLiteral("N") : QStringLiteral("Y");
    LoadedParameters.SF_BRCFQDSFXSTXM = barcode ? QStringLiteral("Y") : QStringLiteral("N");
    PrintPrescriptionFeeList(settlement, registration);
    return Printed(pdf, QStringLiteral("list ") + settlement);
}

int Statement(const QString& out, qint64 settlement, int kind) {
    const QString pdf = out + QStringLiteral("/statement_%1%2.pdf").arg(settlement).arg(kind == 1 ? QStringLiteral("_again") : QString());
    QFile::remove(pdf);
    AddPdfPrinter(QStringLiteral("结算单打印机(PDF)"), pdf);
    LoginIniSettings.InvoicePrinter = QStringLiteral("结算单打印机(PDF)");
    PrintSettlementStatement(kind, settlement);
    return Printed(pdf, QStringLiteral("statement %1").arg(settlement));
}

}  // namespace

int main(int argc, char** argv) {
    KavrelApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    SetProgramFolder(QCoreApplication::applicationDirPath());
    ReadLoginIni();
    ReadInstallationSecrets(InstallationSecretsPath());
    TfrmDB db;
    DialogHook::activate();
    if (!ConnectDatabases(db, db.qryLogin, db.qryGeneral, QStringLiteral("4"), QStringLiteral("listdemo"),
                          qEnvironmentVariable("KAVREL_DEMO_USER", QStringLiteral("DEMO")),
                          qEnvironmentVariable("KAVREL_DEMO_PASSWORD", QStringLiteral("demo1234")))) {
        for (const DialogHook::Shown& s : DialogHook::shown()) std::fprintf(stderr, "database: %s\n", qPrintable(s.text));
        return 1;
    }
    DialogHook::clear();
    const bool preview = args.contains(QStringLiteral("--preview"));
    if (preview) DialogHook::deactivate();  // a person answers the preview
    TLoadedParameters& lp = LoadedParameters;
    lp.SF_SFYDDYJ = QStringLiteral("Y");
    lp.MZFP00 = preview ? QStringLiteral("N") : QString();
    lp.MZJSD0 = preview ? QStringLiteral("N") : QStringLiteral("Y");
    lp.XT_JEQZ00 = QStringLiteral("0.00");
    lp.SF_FYQDBZXXNR = QStringLiteral("请妥善保管本清单");
    lp.SF_FYQDBZXXNR_BZ0000 = QStringLiteral("处方清单备注显示内容");
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    if (LoginSession.HospitalName.isEmpty()) LoginSession.HospitalName = QStringLiteral("示范市第一人民医院");
    const QString out = QDir::cleanPath(QDir::current().absoluteFilePath(argAfter(args, "--out", QStringLiteral("."))));
    QDir().mkpath(out);
    const bool quib = args.contains(QStringLiteral("--quib")), barcode = args.contains(QStringLiteral("--barcode"));
    const QString list = argAfter(args, "--list", QString()), statement = argAfter(args, "--statement", QString());
    int printed = 0;
    if (!list.isEmpty()) printed += List(out, list, argAfter(args, "--registration", QString()), quib, barcode);
    if (!statement.isEmpty()) printed += Statement(out, statement.toLongLong(), argAfter(args, "--kind", QStringLiteral("0")).toInt());
    if (list.isEmpty() && statement.isEmpty()) {
        printed += List(out, QStringLiteral("9000000000041"), QStringLiteral("000000009841"), false, true);
        printed += List(out, QStringLiteral("9000000000041"), QStringLiteral("000000009841"), true, true);
        printed += List(out, QStringLiteral("9000000000041"), QStringLiteral("补000000009841"), false, true);
        printed += List(out, QStringLiteral("9000000000042"), QString(), false, false);
        printed += List(out, QStringLiteral("9000000000043"), QStringLiteral("000000009841"), false, false);
        printed += Statement(out, 9000000000041, 0);
        printed += Statement(out, 9000000000041, 1);
        printed += Statement(out, 9000000000044, 0);
    }
    return printed > 0 ? 0 : 1;
}
