#pragma once
// Additional registration fees: charge items added to registrations of a visit kind, category and
// (optionally) department. The rules of the list window and its dialog, driven by the tests.
#include "registration/numbertable.h"

#include <QString>

class TGridQuery;

struct TFeeRuleEntry {
    qint64 id = 0;            // edFJFID0
    QString visitKind;        // "初诊" / "复诊"
    QString category;         // category name
    QString deptId;           // edBMBH00: the number last taken from the picker or the row
    QString deptName;
    QString itemId;           // edSFXMID
    QString itemName;
    bool allDepartments = false;
};

class TFeeRules {
public:
    // The dialog's checks before anything is sent; the field to focus is named.
    static TFieldRefusal Check(const TFeeRuleEntry& e);
    // Checks and sends the rule (operation "1", "2", "3") as a unit of its own; `allShown`: the
    // "all departments" box exists (adding).
    static TMaintenanceResult Save(const TFeeRuleEntry& e, const QString& operation, bool allShown,
                                   TFieldRefusal* refusal = nullptr);
    // The list: each filter only when given, ordered by visit kind, category and department.
    static void Load(TGridQuery& q, const QString& visitKind, const QString& category, const QString& deptName);
};
