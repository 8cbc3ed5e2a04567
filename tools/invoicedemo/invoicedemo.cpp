// Prints invoices of the database named in Login.INI to PDF files, under chosen parameters, as the
// charging windows will once they call the invoice dispatch:
//
//   invoicedemo [--invoice ID ...] [--layout old|new] [--set 0|1|FR3] [--form full|data|copy]
//               [--serial TEXT] [--jiao] [--out DIR]
//   invoicedemo --write-template FILE
//   invoicedemo --write-provincial-template FILE
//
// Without --invoice every invoice of the demo hospital's golden cases is printed (cash, on account,
// insured, refund, health check, five and twelve items, zero total, public medical).
// --form full: the previewed full layout; data: the data-only print onto stock; copy: the
//   blank-paper copy. --set FR3 fills the invoice template instead (the template folder is the
//   program folder). --jiao rounds cash amounts to the jiao. Questions are answered No, except the
//   blank-paper copy's.
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicetemplate.h"
#include "printing/provincialinvoice.h"
#include "shell/loginini.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

QString argAfter(const QStringList& args, const char* name, const QString& def) {
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1] : def;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const QString provincialFile = argAfter(args, "--write-provincial-template", QString());
    if (!provincialFile.isEmpty()) {
        if (!WriteProvincialInvoiceTemplate(provincialFile)) return 1;
        std::printf("template: %s\n", qPrintable(provincialFile));
        return 0;
    }
    const QString templateFile = argAfter(args, "--write-template", QString());
    if (!templateFile.isEmpty()) {
        if (!WriteDefaultInvoiceTemplate(templateFile)) return 1;
        std::printf("template: %s\n", qPrintable(templateFile));
        return 0;
    }
    SetProgramFolder(QCoreApplication::applicationDirPath());
    ReadLoginIni();
    DbParams p = DbParams::fromServerName(LoginIniSettings.ServerName);
    p.user = LoginIniSettings.UserName;
    TfrmDB db;
    try {
        db.ConnectMain(p);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();  // nobody at the window: questions take the queued answers or No
    TLoadedParameters& lp = LoadedParameters;
    lp.SF_FPGS00 = argAfter(args, "--set", QStringLiteral("0"));
    lp.XT_JEQZ00 = args.contains(QStringLiteral("--jiao")) ? QStringLiteral("0.0") : QStringLiteral("0.00");
    lp.XT_YBJEQZ = QStringLiteral("0.00");
    lp.SF_MZFPSFDYYJJYE = QStringLiteral("Y");
    lp.SF_MZFPSFDYYBGRZHYE = QStringLiteral("Y");
    lp.SF_DYQBFP = QStringLiteral("Y");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    const bool newLayout = argAfter(args, "--layout", QStringLiteral("new")) == u"new";
    const QString form = argAfter(args, "--form", QStringLiteral("full"));
    const QString serial = argAfter(args, "--serial", QString());
    const QString out = QDir::current().absoluteFilePath(argAfter(args, "--out", QStringLiteral(".")));
    QDir().mkpath(out);

    QList<qint64> ids;
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == u"--invoice") ids << args[i + 1].toLongLong();
    if (ids.isEmpty())
        for (qint64 id = 7000000000001; id <= 7000000000009; ++id) ids << id;

    int printed = 0;
    for (qint64 id : ids) {
        const QString pdf = out + QStringLiteral("/invoice_%1.pdf").arg(id);
        const QString text = serial.isEmpty() ? QString::number(id % 10000000) : serial;
        if (lp.SF_FPGS00 == u"FR3") {
            AddPdfPrinter(QStringLiteral("发票打印机(PDF)"), pdf);
            SetDefaultPrinter(QStringLiteral("发票打印机(PDF)"));
            PrintInvoiceFastReport(text, false, id);
        } else {
            const bool variant = lp.SF_FPGS00 == u"1";
            InvoiceFormKind kind;
            if (form == u"data") kind = newLayout ? (variant ? InvoiceFormKind::PrintNewMavu : InvoiceFormKind::PrintNew)
                                                  : (variant ? InvoiceFormKind::PrintOldMavu : InvoiceFormKind::PrintOld);
            else kind = newLayout ? (variant ? InvoiceFormKind::PreviewNewMavu : InvoiceFormKind::PreviewNew)
                                  : (variant ? InvoiceFormKind::PreviewOldMavu : InvoiceFormKind::PreviewOld);
            InvoiceForm f(kind);
            if (form == u"copy") DialogHook::pushAnswer(true);
            const bool ok = FillInvoiceForm(f, text, QStringLiteral("1"), id,
                                            form == u"copy" ? InvoiceFillMode::BlankPaperCopy : InvoiceFillMode::Invoice);
            if (!ok || !f.render().writePdf(pdf)) {
                for (const auto& s : DialogHook::shown()) std::printf("%lld: %s\n", id, qPrintable(s.text));
                DialogHook::clear();
                continue;
            }
        }
        DialogHook::clear();
        InsuranceAccountBalanceText.clear();
        std::printf("invoice %lld: %s\n", id, qPrintable(pdf));
        ++printed;
    }
    ExecSql(QStringLiteral("RollBack"));
    return printed > 0 ? 0 : 1;
}
