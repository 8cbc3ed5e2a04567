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

// The session of the day a clock time "HH:MM" falls in ("上午", "午间", "下午", "夜诊"); empty
// outside the clinic hours.
QString GetSessionName(const QString& hhmm);

// The characters of `text` that lie wholly within its GBK bytes first..last (1-based): a
// double-byte character cut by either bound is left out.
QString GbkByteRange(const QString& text, int first, int last);

// The waiting slot of a registration, "HH:MM至HH:MM", or empty; also puts the queue text
// ("(上午优A012)") into the slip's booklet line, empty when the registration has none.
QString GetQueueSlotText(const QString& registrationNo);

// What one registration's slot data gives, without the database (the rules of GetQueueSlotText).
struct TQueueSlot {
    QString timeText;
    QString queueText;
};
TQueueSlot QueueSlotFrom(const QString& hzsjd0, const QString& hzlb00, const QString& ghlb00,
                         const QString& ghsj00, const QString& hzxhmc, const QString& slipKind);
