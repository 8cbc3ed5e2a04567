// Prints invoices of the database named in Login.INI to PDF files, under chosen parameters, as the
// charging windows will once they call the invoice dispatch:
//
//   invoicedemo [--invoice ID ...] [--layout old|new] [--set 0|1|FR3] [--form full|data|copy]
//               [--serial TEXT] [--jiao] [--out DIR]
//   invoicedemo --kind 1|2 --settlement NO ... [--form full|data] [--out DIR]
//   invoicedemo --reissued ID [--merged ID,ID,...] [--kind 2] [--form full|data] [--serial TEXT] [--out DIR]
//   invoicedemo --certificate SETTLEMENT ... [--kind 1] [--serial TEXT] [--out DIR]
//   invoicedemo --write-template FILE
//   invoicedemo --write-provincial-template FILE
//
// Without --invoice, --settlement or --reissued every demo case is printed: the invoices of the
// layouts (cash, on account, insured, refund, health check, five and twelve items, zero total,
// public medical), the city invoice of settlement 9000000000025 (kind "1"), the provincial
// receipts of 9000000000022 (ratio invoice with a consultation line) and 9000000000024 (after a
// refund, paid by bank card along the chain), and the merged invoice 7000000000031.
// --form full: the previewed full layout; data: the data-only print onto stock; copy: the
//   blank-paper copy. --set FR3 fills the invoice template instead (the template folder is the
//   program folder). --jiao rounds cash amounts to the jiao. Questions are answered No, except the
//   blank-paper copy's.
// --kind 1: the city invoice of the settlement; --kind 2: its provincial receipt on the receipt
//   form, or with --form data the 31 texts the slip library receives, one line each.
// --certificate: the fee certificate of the settlement as its preview shows it, on the new layout
//   or with --kind 1 on the city form.
// --reissued: a merged or split invoice as its preview shows it (--form data: as printed on
//   stock), its figures summed over the --merged invoices; with --kind 2 on the receipt form.
#include "foundation/db/datamodule.h"
#include "shell/bootstrap.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/cityinvoice.h"
#include "printing/invoicecertificate.h"
#include "printing/invoicedispatch.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicetemplate.h"
#include "printing/provincialinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/reissuedinvoice.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

QString argAfter(const QStringList& args, const char* name, const QString& def) {
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1] : def;
}

QList<qint64> numbersAfter(const QStringList& args, const char* name) {
    QList<qint64> out;
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String(name))
            for (const QString& n : args[i + 1].split(u',', Qt::SkipEmptyParts)) out << n.toLongLong();
    return out;
}

// Writes the form, or says what stopped it; true when a file was written.
bool Written(InvoiceForm& form, bool filled, const QString& pdf, qint64 id) {
    if (!filled || !form.render().writePdf(pdf)) {
        for (const auto& s : DialogHook::shown()) std::printf("%lld: %s\n", id, qPrintable(s.text));
        DialogHook::clear();
        return false;
    }
    DialogHook::clear();
    std::printf("%lld: %s\n", id, qPrintable(pdf));
    return true;
}

qint64 HeadInvoiceOf(qint64 settlement) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select PJH000 from SF_JZB000 where JZDH00 = :j"));
    q.Bind(QStringLiteral("j"), settlement);
    q.Open();
    const qint64 id = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("PJH000")).AsInt64();
    q.Close();
    return id;
}

int SettlementKind(const QString& kind, qint64 settlement, bool data, const QString& out) {
    if (kind == u"1") {
        InvoiceForm f(data ? InvoiceFormKind::CertPrint : InvoiceFormKind::CertPreview);
        // the demo's stock is as large as the form
        const TLoadedParameters kept = LoadedParameters;
        LoadedParameters.SF_FPWidth = f.QuickRep1.pageWidthMm;
        LoadedParameters.SF_FPHeigh = f.QuickRep1.pageHeightMm;
        const bool filled = FillCityInvoiceForm(f, settlement);
        LoadedParameters = kept;
        return Written(f, filled, out + QStringLiteral("/city_%1.pdf").arg(settlement), settlement);
    }
    LoadProvincialReceiptFields(settlement, HeadInvoiceOf(settlement));
    if (data) {
        std::printf("%lld:\n", settlement);
        for (const QString& t : ProvincialReceiptTexts()) std::printf("  [%s]\n", qPrintable(t));
        return 1;
    }
    InvoiceForm f(InvoiceFormKind::ProvincialReceipt);
    FillProvincialReceiptForm(f, settlement);
    return Written(f, true, out + QStringLiteral("/receipt_%1.pdf").arg(settlement), settlement);
}

int Reissued(qint64 id, const QList<qint64>& merged, bool provincial, bool data, const QString& serial, const QString& out) {
    ReissuedInvoiceAmounts.Clear();
    for (qint64 m : merged) ReissuedInvoiceAmounts.AddInvoice(m);
    const QString pdf = out + QStringLiteral("/reissued_%1.pdf").arg(id);
    if (provincial) {
        LoadProvincialReceiptFieldsById(id);
        InvoiceForm f(InvoiceFormKind::ProvincialReceipt);
        FillProvincialReceiptForm(f, id);
        return Written(f, true, pdf, id);
    }
    InvoiceForm f(data ? InvoiceFormKind::PrintNew : InvoiceFormKind::PreviewNew);
    const TLoadedParameters kept = LoadedParameters;
    LoadedParameters.SF_NEWFPWidth = f.QuickRep1.pageWidthMm;
    LoadedParameters.SF_NEWFPHeigh = f.QuickRep1.pageHeightMm;
    const bool filled = FillReissuedInvoiceForm(f, serial.isEmpty() ? QStringLiteral(" ") : serial, QString(), id);
    LoadedParameters = kept;
    return Written(f, filled, pdf, id);
}

int Certificate(qint64 settlement, bool city, const QString& serial, const QString& out) {
    const TLoadedParameters kept = LoadedParameters;
    LoadedParameters.SF_FPLXBZ0 = city ? QStringLiteral("1") : QStringLiteral("0");
    // the demo's stock is as large as the form
    const InvoiceForm sized(city ? InvoiceFormKind::CertPreview : InvoiceFormKind::PreviewNew);
    (city ? LoadedParameters.SF_FPWidth : LoadedParameters.SF_NEWFPWidth) = sized.QuickRep1.pageWidthMm;
    (city ? LoadedParameters.SF_FPHeigh : LoadedParameters.SF_NEWFPHeigh) = sized.QuickRep1.pageHeightMm;
    auto f = FillInvoiceCertificate(serial, QStringLiteral("3"), settlement);
    LoadedParameters = kept;
    InvoiceForm none(InvoiceFormKind::PreviewNew);
    return Written(f ? *f : none, f != nullptr, out + QStringLiteral("/certificate_%1.pdf").arg(settlement), settlement);
}

}  // namespace

int main(int argc, char** argv) {
    KavrelApplication app(argc, argv);  // the program's windows: its icon, whole on the screen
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
    // the installation's keys decode the bootstrap account of FirstLogin.INI
    ReadInstallationSecrets(InstallationSecretsPath());
    TfrmDB db;
    // The workstation's own way in: the bootstrap account, then the demo cashier's own role.
    DialogHook::activate();
    if (!ConnectDatabases(db, db.qryLogin, db.qryGeneral, QStringLiteral("4"), QStringLiteral("invoicedemo"),
                          qEnvironmentVariable("KAVREL_DEMO_USER", QStringLiteral("DEMO")),
                          qEnvironmentVariable("KAVREL_DEMO_PASSWORD", QStringLiteral("demo1234")))) {
        for (const DialogHook::Shown& s : DialogHook::shown()) std::fprintf(stderr, "database: %s\n", qPrintable(s.text));
        return 1;
    }
    DialogHook::clear();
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
    const QString out = QDir::cleanPath(QDir::current().absoluteFilePath(argAfter(args, "--out", QStringLiteral("."))));
    QDir().mkpath(out);

    const QList<qint64> ids0 = numbersAfter(args, "--invoice");
    const QList<qint64> settlements = numbersAfter(args, "--settlement");
    const QList<qint64> reissued = numbersAfter(args, "--reissued");
    const QList<qint64> certificates = numbersAfter(args, "--certificate");
    const bool everything = ids0.isEmpty() && settlements.isEmpty() && reissued.isEmpty() && certificates.isEmpty();
    const QString kind = argAfter(args, "--kind", QString());
    int printed = 0;
    for (qint64 c : certificates) printed += Certificate(c, kind == u"1", serial, out);
    for (qint64 s : settlements) printed += SettlementKind(kind == u"2" ? kind : QStringLiteral("1"), s, form == u"data", out);
    for (qint64 r : reissued) printed += Reissued(r, numbersAfter(args, "--merged"), kind == u"2", form == u"data", serial, out);
    if (everything) {
        printed += SettlementKind(QStringLiteral("1"), 9000000000025, form == u"data", out);
        printed += SettlementKind(QStringLiteral("2"), 9000000000022, form == u"data", out);
        printed += SettlementKind(QStringLiteral("2"), 9000000000024, form == u"data", out);
        printed += Reissued(7000000000031, {7000000000032, 7000000000033}, false, form == u"data", serial, out);
    }
    QList<qint64> ids = ids0;
    if (everything)
        for (qint64 id = 7000000000001; id <= 7000000000009; ++id) ids << id;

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
