#pragma once
// The rules of the write-off window without its widgets: the open and written-off lists of
// vw_SF_YJXMCX, the preconditions of a prescription write-off, the quantity of an order
// write-off, the calls of the three server entries (each one unit: committed, or rolled back and
// the error passed on), the approver check and the queries of the two slips.
#include "foundation/text/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

struct TWriteOffFilter {
    QDate From, To;
    QString Name, Card, RegistrationNo, DocumentNo;  // "contains", as typed (trimmed here)
    QString Department = QStringLiteral("-1");       // "-1": every one
    QString Hospital = QStringLiteral("-1");
};

// A query and its bound values, for the slip routines.
struct TWriteOffQuery {
    QString Sql;
    QVariantMap Values;
};

// A query's rows as field-name maps (display texts), every value bound by name.
QList<QVariantMap> OrderDeskRows(const QString& sql, const QVariantMap& values);

enum class TApproverVerdict { Approved, BlankBadge, UnknownBadge, WrongPassword, NoRight };

class TWriteOffDesk {
public:
    // Whether the open list shows orders in every state: false only for holders of module
    // 4YJCX0 whose staff kinds lack "5".
    static bool ListAllOrderStates(int operatorId, const QString& systemCode);
    static QList<QVariantMap> OpenList(const TWriteOffFilter& f, bool listAllOrderStates);
    // Write-off documents; with `originals` the documents written off instead.
    static QList<QVariantMap> WrittenOffList(const TWriteOffFilter& f, bool originals);
    // The detail pane of a document: prescription lines or the order's sub-items, with the
    // prescription's own lines in their place when the view has none.
    static QList<QVariantMap> DetailLines(const QString& documentNo, bool prescription);

    // A prescription number as the prescription tables key it in the client: 16 characters.
    static QString PaddedNo(const QString& no);
    // The warning that stops a prescription write-off, or empty. `checkMode` is YS_SFTHHCCX.
    static QString PrescriptionRefusal(const QString& paddedNo, const QString& checkMode);
    // "11*12*": the line ids of the prescription.
    static QString PrescriptionLineIds(const QString& paddedNo);
    // SP_YS_CFTY and "commit": the reversal's number. On a database error the unit is rolled back
    // and the error passed on.
    static QString ReversePrescription(const QString& no, const QString& lineIds);

    // The quantity the dialog proposes: what is left, never below 0.
    static Quantity ProposedQuantity(const QString& quantity, const QString& writtenOff);
    // The typed quantity when it is a number above 0 and no more than what is left.
    static std::optional<Quantity> AcceptedQuantity(const QString& typed, const QString& quantity,
                                                    const QString& writtenOff);
    // SP_YJ_YWCX00 (with `pricedItemId` its priced-item form) and "commit"; errors as above.
    static void WriteOffOrder(qint64 orderNo, Quantity quantity, bool directRefund, qint64 pricedItemId = 0);
    // SP_YJ_CXCX00_BFCX00 on a write-off document and "commit"; errors as above.
    static void UndoOrderWriteOff(qint64 writeOffNo);
    static QList<QVariantMap> PricedItems(qint64 orderNo);

    // The approver's badge and password, and his right to approve (module 4XMCY).
    static TApproverVerdict CheckApprover(const QString& badge, const QString& password, const QString& systemCode);
    static QString VerdictText(TApproverVerdict v);

    // Whether print template `id` (SF_YJCXDYMBID) exists for the system: a missing one would print
    // an empty page.
    static bool SlipTemplateExists(const QString& id, const QString& systemCode);
    // The slip after a write-off of document `no` of registration `reg`.
    static TWriteOffQuery SlipAfterWriteOff(const QString& reg, const QString& no);
    // The slip of written-off documents: their write-off rows within the period.
    static TWriteOffQuery SlipOfDocuments(const QStringList& nos, const QDate& a, const QDate& b);
    // The lost-execution declaration's rows of the documents within the period.
    static QList<QVariantMap> DeclarationRows(const QStringList& nos, const QDate& a, const QDate& b);
};
