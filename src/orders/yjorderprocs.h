#pragma once
// The medical-technology order procedures as the order windows call them: each runs on the open
// unit of the main connection and raises EDatabaseError when the server refuses; the caller ends
// the unit ("Commit" on success, "RollBack" on failure).
#include "foundation/text/money.h"

#include <QList>
#include <QString>
#include <QVariant>

// One sub-item row of an order: the sub-item and its quantity (1 unless the edit sets one).
struct YjOrderDetail {
    qint64 itemId = 0;
    Quantity quantity = Quantity::of(1);
};

// The fields of SP_YJ_XMWH; an empty QVariant is sent as NULL.
struct YjOrderFields {
    QVariant orderNo;     // PYJDJH0: "A" the order whose sample the new one shares, "E" the order
    QVariant execDept;    // PYJKSBH
    qint64 patientId = 0; // PBRID00; 0 an order by name without visit
    QVariant visitId;     // PZYGHID: GHID00 or ZYID00
    QString newborn;      // PYEXM00
    QString name, sex, birthDate;  // PBRXM00, PXB0000, PCSRQ00 ("YYYYMMDD"): orders by name, and edits
    qint64 itemId = 0;    // PZLXMID
    QVariant doctor;      // PKDYS00
    QVariant orderDept;   // PKDKSBH
    QString enteredBy;    // PLRXM00
    bool emergency = false;  // PJZBZ00
    QString bodyPart;     // PBWMC00
    QString diagnosis;    // PZDID00
    QString kind = QStringLiteral("0");  // PMZZYBZ: "0" outpatient, "1" inpatient
    Quantity quantity = Quantity::of(1);  // PSL0000
    QString remark;       // PBZ0000
    QVariant ward;        // PDQBQ00
    QList<YjOrderDetail> details;  // the order's sub-items (sent with "A" and "E")
};

// "A": the new order with its sub-items; returns its number.
qint64 YjAddOrder(const YjOrderFields& f);
// "E": the order `f.orderNo` changed, its sub-items replaced by `f.details`.
void YjChangeOrder(const YjOrderFields& f);
// "D": an order, or one sub-item row (the last one takes the order with it).
void YjDeleteOrder(qint64 orderNo, const QVariant& loginDept);
void YjDeleteDetailRow(qint64 rowId, const QVariant& loginDept);
// SP_YJ_YWJJ00 with PCXJJ00 1; SP_YJ_YWJJTZ.
void YjPriceOrder(qint64 orderNo);
void YjPriceGroup(qint64 groupNo);
// SP_YJ_YWTZ: flag 1 puts `orderNo` into the group of `leadOrderNo`; flag 2 takes it out.
void YjGroupOrder(qint64 leadOrderNo, qint64 orderNo);
void YjUngroupOrder(qint64 orderNo);
// The sub-items as SP_YJ_XMWH's PMXXM00 takes them.
QString YjDetailsJson(const QList<YjOrderDetail>& details);
