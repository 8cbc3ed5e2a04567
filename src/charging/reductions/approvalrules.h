#pragma once
// A supervisor's approvals of a visit's reductions: the visit's registrations, its pending invoice
// items, totals and reductions, booked fees ("已记账") or unbilled order lines ("未记账"), the
// checks of the amounts asked for and the bookings, each a unit of its own.
#include "foundation/text/money.h"

#include <QDate>
#include <QList>
#include <QString>

enum class TApprovalFees { Booked, Unbooked };

struct TApprovalRegistration {
    qint64 VisitId = 0;    // GHID00
    qint64 PatientId = 0;  // BRID00
    QString RegNo, RegDate, Dept, Kind, RecordNo, Name, Sex, BirthDate, FeeClass, Clerk, InsuranceRegNo;
    bool Insured() const { return !InsuranceRegNo.isEmpty() && InsuranceRegNo != QLatin1String("0"); }
};

struct TPendingInvoiceItem {
    int InvoiceItemId = 0;  // FPXMID
    QString Code, Name;     // BH0000, XMMC00
    Money Amount;           // JE0000
};

struct TInvoiceItemLine {
    QString ItemCode, Name, Unit, Quantity;
    Money Amount;
};

struct TApprovedReduction {
    qint64 LineId = 0;  // ID0000 of an order line (unbooked)
    int ItemId = 0;     // XMBH00 / SFDM00
    QString Name, Quantity, OrderDept, Doctor, OrderDate, OrderTime, ExecDept, InvoiceItemName;
    Money LineTotal;    // the order line's total (unbooked)
    Money Amount;       // JE0000
};

struct TVisitFees {
    QList<TPendingInvoiceItem> Pending;
    Money VisitTotal, Cash, Account, Other;
    QList<TApprovedReduction> Reductions;
    Money ReducedSum;
};

// The registrations of a card: the latest check-up registration whatever its date, and the
// others still valid by the server's clock within the dates; newest number first.
QList<TApprovalRegistration> ListApprovalRegistrations(const QString& cardNo, const QDate& from, const QDate& to);
TVisitFees LoadApprovalFees(TApprovalFees fees, const TApprovalRegistration& visit);
QList<TInvoiceItemLine> LoadInvoiceItemLines(TApprovalFees fees, const TApprovalRegistration& visit, int invoiceItemId);
// The adjustment window's list: the visit's order lines with a reduction.
QList<TApprovedReduction> LoadAdjustableReductions(const TApprovalRegistration& visit);
// The reduction a line's item allows (BM_YYSFXM.JMJE00; blank 0).
Money AllowedReduction(int itemId);

struct TAmountAnswer {
    bool Ok = false;
    QString Message;     // the warning when refused
    QString AmountText;  // what the procedure gets: typed amounts as typed, a ratio's product unrounded
};

enum class TApprovalWay { WholeVisit, ItemAmount, ItemRatio };
TAmountAnswer CheckApprovalAnswer(TApprovalWay way, TApprovalFees fees, const QString& answer, Money limit);
TAmountAnswer CheckCancelAnswer(TApprovalFees fees, const QString& answer, Money reduced);
TAmountAnswer CheckAdjustAnswer(const QString& answer, Money oldAmount, Money allowed);

struct TApprovalResult {
    bool Ok = false;
    QString Message, Detail;
};
// Each call is a unit of its own: committed on success, rolled back before the caller shows a
// failure. Database errors come back as a failure with the error text.
TApprovalResult BookApproval(TApprovalFees fees, const TApprovalRegistration& visit, int invoiceItemId,
                             const QString& amountText);
TApprovalResult CancelReduction(TApprovalFees fees, const TApprovalRegistration& visit, const TApprovedReduction& row,
                                const QString& amountText);
TApprovalResult AdjustReduction(const TApprovedReduction& row, const QString& amountText);
