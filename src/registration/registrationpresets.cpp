#include "registration/registrationpresets.h"

#include "foundation/text/inifile.h"
#include "shell/loginini.h"

TRegistrationPresets RegistrationPresets;

void ReadRegistrationPresets() {
    const IniFile ini(LoginIniPath());
    const QString section = QStringLiteral("特殊挂号");
    const auto read = [&](const char* key) {
        return ini.ReadString(section, QString::fromUtf8(key), QString());
    };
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
