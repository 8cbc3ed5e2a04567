/*
 * Fills the global workstation settings and registration presets from one ini file, with a
 * fallback for each missing key. ReadLoginIni runs top to bottom and the order matters, because
 * some later fallbacks are values read earlier. Folder values are converted to local paths before
 * they are stored. Besides filling the structs, it registers PDF printers and may write a marker
 * file into the working directory. ReadRegistrationPresets opens the ini file by itself and
 * touches only its own struct.
 */
#include "foundation/loginini.h"

#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/paths.h"
#include "foundation/ui/printerhelpers.h"

#include <QDir>
#include <QFile>

TLoginIniSettings LoginIniSettings;
QString CurrentExchangeDir;

// Both texts are converted through QLatin1String, so they must stay within Latin-1.
const char* const kDefaultServerName = "localhost:5432/kavrel";
const char* const kDefaultUserName = "kavrel";

QString LoginIniPath() { return FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")); }

namespace {
// Folder settings are written the Windows way ("D:\\YBJK\\"); the program keeps their local form.
QString folder(const QString& value) { return IniFile::toLocalPath(value, ProgramFolder()); }
// A folder that must end in a separator.
QString folderWithSeparator(const QString& value) {
    QString v = folder(value);
    // An empty setting stays empty: adding the separator would turn it into the root folder, and
    // callers could no longer tell that none was set.
    if (!v.isEmpty() && !v.endsWith(u'/')) v += u'/';
    return v;
}
}  // namespace

void ReadLoginIni() {
    const IniFile ini(LoginIniPath());
    TLoginIniSettings& s = LoginIniSettings;
    // Starting from a fresh struct keeps values of an earlier read from surviving.
    s = TLoginIniSettings();

    s.ServerName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("SERVERNAME"), QLatin1String(kDefaultServerName));
    s.UserName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("USERNAME"), QLatin1String(kDefaultUserName));
    s.LoginType = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("LoginType"), QStringLiteral("0"));
    s.ProductionServerName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("ZSKSERVERNAME"), QStringLiteral("N"));
    s.QueryServerName = ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("CXKSERVERNAME"), QStringLiteral("N"));
    // Trimmed, so that a value of blanks counts as empty and means the main server.
    s.ReportServerName = ini.ReadString(QStringLiteral("REPORT"), QStringLiteral("SERVERNAME"), QString()).trimmed();

    const QString ick = QStringLiteral("ICK");
    // The added ';' closes the last entry as well: "1" is kept as "1;", and an empty value becomes
    // ";".
    s.CardPorts = ini.ReadString(ick, QStringLiteral("COM"), QStringLiteral("1")) + u';';
    s.CardReaderModels = ini.ReadString(ick, QStringLiteral("ICKJ"), QStringLiteral("MW-RD-Norvane")) + u';';
    s.StaffCardKind = ini.ReadString(ick, QStringLiteral("YGKL"), QStringLiteral("SLE4442"));
    s.StaffCardKind2 = ini.ReadString(ick, QStringLiteral("YGKL2"), QString());
    s.PatientCardKinds = ini.ReadString(ick, QStringLiteral("BRKL"), QStringLiteral("SLE4442")) + u';';
    s.InsuranceCardKind = ini.ReadString(ick, QStringLiteral("YBKL"), QStringLiteral("SLE4442"));
    // A bad number throws here and leaves the struct half filled: the fields above hold their file
    // values, those below are still empty, and CurrentExchangeDir is not yet updated.
    s.Yb96 = ini.ReadInteger(ick, QStringLiteral("YB96"), 0);

    s.AutoLogin = ini.ReadString(QStringLiteral("LOGIN"), QStringLiteral("AUTOLOGIN"), QStringLiteral("N")).trimmed();
    s.AutoUser = ini.ReadString(QStringLiteral("LOGIN"), QStringLiteral("AUTOUSER"), QString()).trimmed();
    s.AutoPassword = ini.ReadString(QStringLiteral("LOGIN"), QStringLiteral("AUTOPASS"), QString()).trimmed();

    s.ReaderInInterface = ini.ReadString(ick, QStringLiteral("COMIN"), QStringLiteral("0"));
    s.AutoC = ini.ReadString(ick, QStringLiteral("AUTOC"), QStringLiteral("0"));
    s.ErrorDisplayMode = ini.ReadString(ick, QStringLiteral("CWXSFS"), QStringLiteral("0"));
    s.AutoO = ini.ReadString(ick, QStringLiteral("AUTOO"), QStringLiteral("0"));

    s.InsuranceDir = folder(ini.ReadString(QStringLiteral("YBJK"), QStringLiteral("DIR"), QString()));
    // This is a copy, so a later change of the folder in use leaves the configured InsuranceDir as
    // it was read.
    CurrentExchangeDir = s.InsuranceDir;
    s.InsuranceProgram = ini.ReadString(QStringLiteral("YBJK"), QStringLiteral("EXE"), QStringLiteral("YYSFJK.EXE"));
    // The fallback is the [ICK] COMIN value, which must therefore be read before this line. With
    // [ICK] COMIN=1 and no COMIN in [YBJK], this field becomes "1"; the railway field below works
    // the same way.
    s.InsuranceReaderInInterface = ini.ReadString(QStringLiteral("YBJK"), QStringLiteral("COMIN"), s.ReaderInInterface);

    s.RailwayDir = folder(ini.ReadString(QStringLiteral("TLJK"), QStringLiteral("DIR"), QString()));
    s.RailwayProgram = ini.ReadString(QStringLiteral("TLJK"), QStringLiteral("EXE"), QStringLiteral("MTYYJK.EXE"));
    s.RailwayReaderInInterface = ini.ReadString(QStringLiteral("TLJK"), QStringLiteral("COMIN"), s.ReaderInInterface);

    s.RuralCoopDir = folder(ini.ReadString(QStringLiteral("NHJK"), QStringLiteral("DIR"), QString()));
    // The test is on the converted folder, so a key that is present but empty also falls back to
    // the insurance folder. InsuranceDir must be set by then.
    if (s.RuralCoopDir.isEmpty()) s.RuralCoopDir = s.InsuranceDir;

    s.VoiceShow = ini.ReadString(QStringLiteral("VoiceShow"), QStringLiteral("VoiceShow"), QStringLiteral("N"));

    const QString other = QStringLiteral("OTHER");
    s.AllowMultipleInstances = ini.ReadString(other, QStringLiteral("SFDXTYX"), QStringLiteral("N"));
    s.FixedLoginDept = ini.ReadString(other, QStringLiteral("XZDLBM"), QString());
    s.DefaultWindowNo = ini.ReadString(other, QStringLiteral("MRCKBH"), QStringLiteral("0"));
    s.ReleaseWindowOnExit = ini.ReadString(other, QStringLiteral("CKTCXG"), QStringLiteral("0"));
    s.TestVersion = ini.ReadString(other, QStringLiteral("CSBB"), QStringLiteral("N"));
    s.InvoiceStationNo = ini.ReadString(other, QStringLiteral("KPKH"), QString());
    s.InvoiceRegistrationYear = ini.ReadString(other, QStringLiteral("FPNY"), QString());
    // Kept in lower case, so code that compares this value must use lower-case texts.
    s.InsuranceInterfaceKind = ini.ReadString(other, QStringLiteral("YBJKLB"), QString()).toLower();
    s.DeptOnly = ini.ReadString(other, QStringLiteral("DeptOnly"), QStringLiteral("0"));
    s.CardFileDir = folder(ini.ReadString(other, QStringLiteral("YNDKWJML"), QString()));
    s.HospitalId = ini.ReadString(other, QStringLiteral("YYID00"), QString());

    s.EWalletLogDir = folderWithSeparator(ini.ReadString(QStringLiteral("DZQBJK"), QStringLiteral("DIR"), ProgramFolder()));

    // Test-build marker: written once, after which the build counts as a normal one.
    const QString marker = QDir::current().filePath(QStringLiteral("csbb.ini"));
    // The marker is looked for in the working directory, not in the program folder, so starting
    // from another directory can give a different answer.
    if (QFile::exists(FindFileNoCase(QDir::currentPath(), QStringLiteral("csbb.ini")))) s.TestVersion = QStringLiteral("N");
    // With CSBB=Y and no marker, this run keeps "Y" and writes the file; the next start in the
    // same directory finds it and gets "N". If the file cannot be opened, no marker is left and
    // the next start tries again. Only an exact "Y" counts, as the value is not trimmed or
    // upper-cased.
    if (s.TestVersion == QLatin1String("Y")) {
        QFile f(marker);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(gbk::encode(QStringLiteral("测试版本，不可给用户正式使用！\r\n否则，出现任何后果，Norvane科技概不负责！\r\n")));
    }

    s.SlipPrinter = ini.ReadString(QStringLiteral("Printer"), QStringLiteral("GHDPrint"), QString());
    s.InvoicePrinter = ini.ReadString(QStringLiteral("Printer"), QStringLiteral("FPPrint"), QString());
    s.OtherPrinter = ini.ReadString(QStringLiteral("Printer"), QStringLiteral("QTPrint"), QString());

    // A workstation without a print server prints into folders: [PDFPrinters] name=folder, one PDF
    // file per job; the first becomes the default printer when the system has none.
    for (const QString& name : ini.ReadSection(QStringLiteral("PDFPrinters"))) {
        const QString dir = folderWithSeparator(ini.ReadString(QStringLiteral("PDFPrinters"), name, QString()));
        // An entry without a name or folder is skipped. The folder test works because
        // folderWithSeparator leaves an empty value empty.
        if (name.trimmed().isEmpty() || dir.isEmpty()) continue;
        AddPdfPrinter(name.trimmed(), dir, true);
    }
}

TRegistrationPresets RegistrationPresets;

void ReadRegistrationPresets() {
    const IniFile ini(LoginIniPath());
    const QString section = QStringLiteral("特殊挂号");
    // The keys are Chinese literals passed as plain char pointers, so they are decoded as UTF-8;
    // reading them as Latin-1 would match no key.
    const auto read = [&](const char* key) {
        return ini.ReadString(section, QString::fromUtf8(key), QString());
    };
    // Each field is assigned on every call, so a key removed from the file since the last load
    // clears its old preset. The texts are stored as read, without trimming.
    TRegistrationPresets& r = RegistrationPresets;
    r.FeeCategory = read("费别");
    r.InsuranceCategory = read("投保类别");
    r.MaritalState = read("婚姻状况");
    r.VisitKind = read("初复诊");
    r.Preference = read("优待");
    r.Priority = read("优先级别");
    r.DoctorName = read("医生姓名");
    r.DepartmentName = read("挂号科室");
    r.CategoryName = read("挂号类别");
}
