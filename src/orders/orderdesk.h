#pragma once
// What the order windows of the fee desk (maintenance and edit) share: the visit look-up through
// SP_YJ_GETBRXX, the orders the calling fee entry holds, the item picker's source, the executing
// departments of an item and the order list of a visit.
#include "foundation/text/money.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// One visit as SP_YJ_GETBRXX returns it.
struct OrderVisit {
    double visitId = 0;    // ZYGHID: registration or stay
    double patientId = 0;  // BRID00
    QString number;        // the registration or inpatient number, trimmed
    QString kind = QStringLiteral("0");  // "0" outpatient, "1" inpatient
    QString name, sex, age, bed, dept;
    QString insuranceName;  // PYBMC00
    QString feeClassName;   // PFBMC00
    QString insuranceClass = QStringLiteral("0"), insuredClass = QStringLiteral("0"), feeClassNo = QStringLiteral("1");
    Money outBalance, inBalance;
    // "门诊:" or "住院:" and the balance of the visit's kind.
    QString BalanceText() const;
};

// The visit of a number and kind, or of a patient id alone (number empty). Database errors (an
// unknown visit among them) propagate.
OrderVisit LookupOrderVisit(double patientId, const QString& kind, const QString& number);

// The order numbers of the held-orders text ("0 , n , ..."), as a bound list "0,n,...": only
// numbers count.
QString HeldOrderList(const QString& held);

// A code the program puts into a picker's condition: letters and digits only, else the fallback.
QString OrderCodeOr(const QString& code, const QString& fallback);

// The item picker's source of a visit's classes: the view and its condition.
struct OrderItemSource {
    QString view, filter;
};
OrderItemSource ItemSourceFor(const QString& insuranceClass, const QString& insuredClass, const QString& feeClassNo);

// Executing departments of an item for a requesting department: (name, number) entries. With none
// found the login department is the one entry.
QList<QPair<QString, QString>> EditExecDepts(qint64 itemId, qint64 requestingDept);

// The condition every order list of the desk shares: received by or ordered from the visit's
// department (bound as :dept), not reversed and not a reversal, not charged, not held (:held).
QString OrderDeskCondition(const QString& alias);
