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

// The registration presets of this workstation, section [特殊挂号]: the registration window fills
// its other-patient fields and its number-table choice from them when it opens.
struct TRegistrationPresets {
    QString FeeCategory;        // 费别
    QString InsuranceCategory;  // 投保类别
    QString MaritalState;       // 婚姻状况
    QString VisitKind;          // 初复诊
    QString Preference;         // 优待
    QString Priority;           // 优先级别
    QString DoctorName;         // 医生姓名
    QString DepartmentName;     // 挂号科室
    QString CategoryName;       // 挂号类别
};

extern TRegistrationPresets RegistrationPresets;

// Reads the presets from Login.INI in the program folder; a missing file or key gives empty texts.
// The parameter loader reads them again at each load, as its last step.
void ReadRegistrationPresets();
