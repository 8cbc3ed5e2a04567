/*
 * Fills a charge request in memory and sends nothing. The caller chooses the patient, the operator
 * and the window; the rest is fixed, so repeated charges carry the same lines and total.
 */
#pragma once
// The benchmarks' cash charge: ten typed lines of the examination items, the invoice from the
// operator's book.
#include "charging/feecharge.h"
#include "foundation/text/money.h"

inline TChargeRequest BenchTenLineCharge(qint64 patientId, const QString& name, const QString& recordNo, int operatorId,
                                         const QString& operatorName, int windowNo) {
    TChargeRequest r;
    r.patientId = patientId;
    r.name = name;
    r.sex = QStringLiteral("男");
    r.recordNo = recordNo;
    r.registrationNo = QStringLiteral("0");
    r.accountName = QStringLiteral("门诊费用");
    r.feeClass = 1;
    r.invoiceSerial = QStringLiteral("1");
    r.operatorId = operatorId;
    r.operatorName = operatorName;
    r.operatorDept = 2001;
    r.windowNo = windowNo;
    for (int i = 0; i < 10; ++i) {
        TChargeRow x;
        x.itemId = QString::number(1001 + i);
        x.name = QStringLiteral("项目%1").arg(i + 1);
        x.unit = QStringLiteral("次");
        x.price = QStringLiteral("12.5");
        x.quantity = QString::number(i % 3 + 1);
        // The quantities run 1, 2, 3 and start again, 19 over the ten lines, so the amounts are
        // 12.50, 25.00 and 37.50 and the total is 237.50, all of it cash.
        x.amount = x.cash = Money::parse(QStringLiteral("12.5")) * (i % 3 + 1);
        x.dept = x.orderDept = QStringLiteral("2001");
        x.doctor = x.orderDoctor = QStringLiteral("201");
        x.ratio = QStringLiteral("1");
        r.rows << x;
        r.cashTotal += x.cash;
    }
    r.cashDue = r.cashRounded = r.cashTotal;
    return r;
}
