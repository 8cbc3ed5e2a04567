// Prints the slip of a registration of the database named in Login.INI, as the registration window
// will once its save calls the slip routines:
//
//   slipdemo [--registration 000000000002] [--type T] [--pdf slip.pdf | --port lpt1.txt] [--preview]
//
// --type: the slip type SF_GHDLX0 ("" default layout, "2" ... "9"); types "3" and "9" go to the
//         slip library, whose simulator journals the call in PJDY_SIM.log next to the program and
//         prints what it got onto the PDF file.
// --pdf:  the slip printer is a PDF file (default slip.pdf); --port: the port text goes to a file.
// --preview: the shared preview first (MZGHD0 "N"); 套打 prints the data-only form.
#include "foundation/db/datamodule.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "shell/bootstrap.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/porttext/porttext.h"
#include "printing/regslip.h"
#include "printing/reportpreview.h"
#include "printing/slipport.h"
#include "shell/credentials.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

QString argAfter(const QStringList& args, const char* name, const QString& def) {
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// The slip fields as the registration window fills them after its commit.
bool fillFromDatabase(const QString& registrationNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select b.GHH000, b.GHRQ00, p.BRBLH0, p.BRXM00, p.BRXB00, p.BRCSRQ, k.BMMC00, r.PJH000, "
        "coalesce((select sum(m.HJJE00) from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 "
        "          where d.MZID00 = b.GHID00), 0) as ZJE, "
        "coalesce((select string_agg(concat(y.XMMC00, ':', to_char(m.HJJE00, 'FM9999990.00'), '元;'), '' order by m.XH0000) "
        "          from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 left join BM_YYSFXM y on y.SFXMID = m.XMBH00 "
        "          where d.MZID00 = b.GHID00), '') as FYLB "
        "from SF_BRXXB0 b left join BM_BRXXB0 p on p.BRID00 = b.BRID00 left join BM_BMBM00 k on k.BMBH00 = b.GHKS00 "
        "left join SF_PJSYQK r on r.PJH000 = b.PJH000 where b.GHH000 = :ghh"));
    q.Bind(QStringLiteral("ghh"), registrationNo);
    q.Open();
    if (q.Eof()) return false;
    TRegistrationSlipFields& f = RegistrationSlipFields;
    f = {};
    auto s = [&](const char* name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    const QString day = s("GHRQ00"), birth = s("BRCSRQ");
    const QString total = Money::fromDbText(s("ZJE")).toString(2) + QStringLiteral("元");
    f.SlipSerial = s("PJH000").isEmpty() ? QStringLiteral("0") : s("PJH000");
    f.RecordNo = s("BRBLH0");
    f.RegistrationNo = s("GHH000");
    f.PatientName = s("BRXM00");
    f.PatientSex = s("BRXB00");
    f.BirthDate = birth.size() == 8 ? birth.left(4) + u'-' + birth.mid(4, 2) + u'-' + birth.mid(6, 2) : QString();
    f.PatientAge = birth.size() == 8 ? QString::number(day.left(4).toInt() - birth.left(4).toInt()) : QString();
    f.RegistrationClass = QStringLiteral("普通号");
    f.ClinicName = s("BMMC00");
    f.DoctorName = QStringLiteral("值班医生");
    f.VisitDate = day.size() == 8 ? day.left(4) + u'-' + day.mid(4, 2) + u'-' + day.mid(6, 2) : day;
    f.QueueTime = QStringLiteral("08:00至08:30");
    f.OperatorText = QStringLiteral("DEMO");
    f.FeeText = total;
    f.AmountText = total;
    f.FeeList = s("FYLB");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    KavrelApplication app(argc, argv);  // the program's windows: its icon, whole on the screen
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    SetProgramFolder(QCoreApplication::applicationDirPath());
    ReadLoginIni();
    // the installation's keys decode the bootstrap account of FirstLogin.INI
    ReadInstallationSecrets(InstallationSecretsPath());
    TfrmDB db;
    // The workstation's own way in: the bootstrap account, then the demo cashier's own role.
    DialogHook::activate();
    if (!ConnectDatabases(db, db.qryLogin, db.qryGeneral, QStringLiteral("4"), QStringLiteral("slipdemo"),
                          qEnvironmentVariable("KAVREL_DEMO_USER", QStringLiteral("DEMO")),
                          qEnvironmentVariable("KAVREL_DEMO_PASSWORD", QStringLiteral("demo1234")))) {
        for (const DialogHook::Shown& s : DialogHook::shown()) std::fprintf(stderr, "database: %s\n", qPrintable(s.text));
        return 1;
    }
    DialogHook::clear();
    DialogHook::deactivate();
    DbQuery h(&dm().DBHis);
    h.SetSql(QStringLiteral("select YYJC00 from XT_YYXX00 order by YYID00 limit 1"));
    h.Open();
    if (!h.Eof()) LoginSession.HospitalShortName = h.FieldByName(QStringLiteral("YYJC00")).AsString();
    const QString registrationNo = argAfter(args, "--registration", QStringLiteral("000000000002"));
    if (!fillFromDatabase(registrationNo)) {
        std::fprintf(stderr, "no registration %s\n", qPrintable(registrationNo));
        return 1;
    }
    LoadedParameters.SF_GHDLX0 = argAfter(args, "--type", QString());
    LoadedParameters.MZGHD0 = args.contains(QStringLiteral("--preview")) ? QStringLiteral("N") : QString();
    LoadedParameters.SF_SFYDDYJ = QStringLiteral("Y");
    const QString portFile = argAfter(args, "--port", QString());
    if (!portFile.isEmpty()) {
        PortTarget t;
        t.kind = PortTarget::File;
        t.name = QDir::current().absoluteFilePath(portFile);
        SetPortTarget(QStringLiteral("LPT1"), t);
        PrintRegistrationSlipToPort();
        std::printf("port text: %s\n", qPrintable(t.name));
        return 0;
    }
    const QString pdf = QDir::current().absoluteFilePath(argAfter(args, "--pdf", QStringLiteral("slip.pdf")));
    AddPdfPrinter(QStringLiteral("挂号单打印机(PDF)"), pdf);
    LoginIniSettings.SlipPrinter = QStringLiteral("挂号单打印机(PDF)");
    qputenv("KAVREL_PJDY_PDF", pdf.toLocal8Bit());  // the slip library's simulator prints there
    PrintRegistrationSlip(registrationNo);
    if (LoadedParameters.MZGHD0 == QLatin1String("N")) {
        const bool open = !QApplication::topLevelWidgets().isEmpty();
        if (open) app.exec();  // until the preview closes
    }
    if (LoadedParameters.SF_GHDLX0 == QLatin1String("3") || LoadedParameters.SF_GHDLX0 == QLatin1String("9"))
        std::printf("slip library journal: %sPJDY_SIM.log, its paper: %s\n", qPrintable(ProgramFolder()), qPrintable(pdf));
    else
        std::printf("slip: %s\n", qPrintable(pdf));
    return 0;
}
