#pragma once
// The registration presets of this workstation, Login.INI section [特殊挂号]: the registration
// window fills its other-patient fields and its number-table choice from them when it opens.
#include <QString>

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
void ReadRegistrationPresets();
