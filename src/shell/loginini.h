#pragma once
// The workstation's settings file Login.INI, read once at start.
#include <QString>

struct TLoginIniSettings {
    // [MAIN]
    QString ServerName, UserName, LoginType, ProductionServerName, QueryServerName;
    // [REPORT] SERVERNAME: the server the reports read from (empty: the main server)
    QString ReportServerName;
    // [LOGIN]
    QString AutoLogin, AutoUser, AutoPassword;
    // [ICK]
    QString CardPorts, CardReaderModels, StaffCardKind, StaffCardKind2, PatientCardKinds, InsuranceCardKind;
    int Yb96 = 0;
    QString ReaderInInterface, AutoC, AutoO, ErrorDisplayMode;
    // [YBJK], [TLJK], [NHJK]
    QString InsuranceDir, InsuranceProgram, InsuranceReaderInInterface;
    QString RailwayDir, RailwayProgram, RailwayReaderInInterface;
    QString RuralCoopDir;
    // [VoiceShow]
    QString VoiceShow;
    // [OTHER]
    QString AllowMultipleInstances, FixedLoginDept, DefaultWindowNo, ReleaseWindowOnExit, TestVersion;
    QString InvoiceStationNo, InvoiceRegistrationYear, InsuranceInterfaceKind, DeptOnly, CardFileDir, HospitalId;
    // [DZQBJK]
    QString EWalletLogDir;
    // [Printer]
    QString SlipPrinter, InvoicePrinter, OtherPrinter;
};

extern TLoginIniSettings LoginIniSettings;
// The insurance exchange folder in use; starts as [YBJK] DIR.
extern QString CurrentExchangeDir;

// Built-in defaults of the server alias and account, for a workstation without Login.INI.
extern const char* const kDefaultServerName;
extern const char* const kDefaultUserName;

// The file read: program folder + "Login.INI".
QString LoginIniPath();
// Reads Login.INI into LoginIniSettings and CurrentExchangeDir. Throws std::invalid_argument when
// [ICK] YB96 is not an integer.
void ReadLoginIni();
