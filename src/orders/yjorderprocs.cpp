/*
 * Turns order data into stored procedure calls and runs them on the shared data module. Adding and
 * changing go through one builder, so both send the same field list and differ in the operation
 * code and the visit parameters. Deleting, pricing and grouping send only their keys and flags.
 * Nothing here commits, rolls back or catches an error, so several calls can be combined in one
 * unit by the caller.
 */
#include "orders/yjorderprocs.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Trims before testing, so a text of blanks goes out as NULL and " ab " as "ab".
QVariant yjOrderTextOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Builds the call without running it, because the add still has to read the output parameter from
// the same object afterwards.
StoredProc yjOrderMaintainCall(const YjOrderFields& f, const QString& op) {
    StoredProc p(QStringLiteral("SP_YJ_XMWH"));
    p.In(QStringLiteral("PYJDJH0"), f.orderNo)
        .In(QStringLiteral("PYJKSBH"), f.execDept)
        .In(QStringLiteral("PYEXM00"), yjOrderTextOrNull(f.newborn))
        .In(QStringLiteral("PBRXM00"), yjOrderTextOrNull(f.name))
        .In(QStringLiteral("PXB0000"), yjOrderTextOrNull(f.sex))
        .In(QStringLiteral("PCSRQ00"), yjOrderTextOrNull(f.birthDate))
        .In(QStringLiteral("PZLXMID"), f.itemId)
        .In(QStringLiteral("PKDYS00"), f.doctor)
        .In(QStringLiteral("PKDKSBH"), f.orderDept)
        .In(QStringLiteral("PLRXM00"), yjOrderTextOrNull(f.enteredBy))
        .In(QStringLiteral("PJZBZ00"), f.emergency ? QStringLiteral("Y") : QStringLiteral("N"))
        .In(QStringLiteral("PBWMC00"), yjOrderTextOrNull(f.bodyPart))
        .In(QStringLiteral("PZDID00"), yjOrderTextOrNull(f.diagnosis))
        .In(QStringLiteral("PSL0000"), f.quantity.toString())
        .In(QStringLiteral("PBZ0000"), yjOrderTextOrNull(f.remark))
        .In(QStringLiteral("PDQBQ00"), f.ward)
        .In(QStringLiteral("PMXXM00"), YjDetailsJson(f.details))
        .In(QStringLiteral("POPNAME"), op)
        .InOut(QStringLiteral("PNEWDJH"), QVariant());
    // Patient, visit and kind are bound only when adding. Setting these fields before a change has
    // no effect, since "E" never sends them.
    if (op == QLatin1String("A")) {
        p.In(QStringLiteral("PBRID00"), f.patientId)
            .In(QStringLiteral("PZYGHID"), f.visitId)
            .In(QStringLiteral("PMZZYBZ"), f.kind);
    }
    return p;
}

void yjOrderRun(StoredProc& p) { dm().ExecProc(p); }

}  // namespace

// Gives a compact array with one object per detail, in list order: item 12 with quantity 2 becomes
// [{"sl":2,"zlxmid":12}]. An empty list gives "[]", not NULL.
QString YjDetailsJson(const QList<YjOrderDetail>& details) {
    QJsonArray rows;
    for (const YjOrderDetail& d : details) {
        QJsonObject o;
        o.insert(QStringLiteral("zlxmid"), d.itemId);
        o.insert(QStringLiteral("sl"), d.quantity.toDouble());
        rows.append(o);
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

qint64 YjAddOrder(const YjOrderFields& f) {
    StoredProc p = yjOrderMaintainCall(f, QStringLiteral("A"));
    yjOrderRun(p);
    // The number can be read only after the run, when the in/out parameter that went in as NULL
    // holds the server's value.
    return p.Value(QStringLiteral("PNEWDJH")).toLongLong();
}

void YjChangeOrder(const YjOrderFields& f) {
    StoredProc p = yjOrderMaintainCall(f, QStringLiteral("E"));
    yjOrderRun(p);
}

void YjDeleteOrder(qint64 orderNo, const QVariant& loginDept) {
    StoredProc p(QStringLiteral("SP_YJ_XMWH"));
    p.In(QStringLiteral("PYJDJH0"), orderNo).In(QStringLiteral("PYJKSBH"), loginDept)
        .In(QStringLiteral("POPNAME"), QStringLiteral("D")).InOut(QStringLiteral("PNEWDJH"), QVariant());
    yjOrderRun(p);
}

// Sends the row id under PYWMXID and no order number; that parameter is all that sets it apart
// from deleting a whole order, as both use "D".
void YjDeleteDetailRow(qint64 rowId, const QVariant& loginDept) {
    StoredProc p(QStringLiteral("SP_YJ_XMWH"));
    p.In(QStringLiteral("PYWMXID"), rowId).In(QStringLiteral("PYJKSBH"), loginDept)
        .In(QStringLiteral("POPNAME"), QStringLiteral("D")).InOut(QStringLiteral("PNEWDJH"), QVariant());
    yjOrderRun(p);
}

void YjPriceOrder(qint64 orderNo) {
    StoredProc p(QStringLiteral("SP_YJ_YWJJ00"));
    p.In(QStringLiteral("PYJDJH0"), orderNo).In(QStringLiteral("PCXJJ00"), 1);
    yjOrderRun(p);
}

void YjPriceGroup(qint64 groupNo) {
    StoredProc p(QStringLiteral("SP_YJ_YWJJTZ"));
    p.In(QStringLiteral("PYJFZH0"), groupNo);
    yjOrderRun(p);
}

void YjGroupOrder(qint64 leadOrderNo, qint64 orderNo) {
    StoredProc p(QStringLiteral("SP_YJ_YWTZ"));
    p.In(QStringLiteral("PTZFDJH"), leadOrderNo).In(QStringLiteral("PDTZDJH"), orderNo).In(QStringLiteral("POPFLAG"), 1);
    yjOrderRun(p);
}

// No lead order is needed to leave a group, so PTZFDJH is sent as NULL.
void YjUngroupOrder(qint64 orderNo) {
    StoredProc p(QStringLiteral("SP_YJ_YWTZ"));
    p.In(QStringLiteral("PTZFDJH"), QVariant()).In(QStringLiteral("PDTZDJH"), orderNo).In(QStringLiteral("POPFLAG"), 2);
    yjOrderRun(p);
}
