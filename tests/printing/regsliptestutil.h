#pragma once
// The demo registration's slip as the registration window fills it (the demo database's
// registration 000000000002 of 张三 at 内科门诊).
#include "printing/regslipfields.h"

namespace regsliptest {

inline TRegistrationSlipFields DemoSlip() {
    TRegistrationSlipFields f;
    f.SlipSerial = "12345678";
    f.RecordNo = "MZ0000000001";
    f.RegistrationNo = "000000000002";
    f.PatientName = "张三";
    f.PatientSex = "男";
    f.PatientAge = "46";
    f.RegistrationClass = "普通号";
    f.ClinicName = "内科门诊";
    f.DoctorName = "李医生";
    f.DoctorWorkNo = "YS01";
    f.VisitDate = "2026-12-17";
    f.QueueTime = "08:00至08:30";
    f.OperatorText = "DEMO";
    f.FeeText = "7.00元";
    f.AmountText = "7.00元";
    f.FeeList = "挂号费:1.00元;诊查费:5.00元;病历工本费:1.00元;";
    f.PatientAddress = "示范市人民路1号";
    f.PatientPhone = "12345678901";
    return f;
}

}  // namespace regsliptest
