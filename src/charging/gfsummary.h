#pragma once
// "门诊公费病人汇总结算": the unsettled fees of one contract unit's public-medical patients over a
// period, settled together into one summary with one receipt for the unit. The query reads what
// the window lists; the settlement is one server entry (SP_SF_TYBRJZ) that counts the fees again
// under the unit's lock and takes the documents it summarised out of every later query.
#include "foundation/text/money.h"

#include <QDate>
#include <QList>
#include <QString>

struct TGfSummaryUnit {
    int id = 0;
    QString name;
};

struct TGfSummaryLine {
    qint64 documentNo = 0;
    int invoiceItemId = 0;
    QString recordNo, patientName, itemName, invoiceItemName, unit, price, quantity, date, time, operatorName;
    Money total, selfPay, onAccount, reduction;
};

struct TGfSummaryItem {
    int id = 0;  // FPXMID; 0 the '合计' row
    QString name;
    Money amount;
};

// What the last query found, with the unit and the period it was made for: the settlement writes
// these, whatever the date fields show by then.
struct TGfSummaryQuery {
    int unitId = 0;
    QDate from, to;
    QList<TGfSummaryLine> lines;
    QList<TGfSummaryItem> items;  // the '合计' row first
    Money total, selfPay, onAccount, reduction;
    bool CanSettle() const { return unitId > 0 && !total.isZero(); }
    // "自费金额:" … " 记帐金额:" … " 减免金额:" …, the numbers in their plain form.
    QString TotalsText() const;
};

struct TGfSummaryResult {
    bool ok = false;
    qint64 summaryNo = 0;
    QString message, detail;  // a refusal or a database failure
};

class TPublicMedicalSummary {
public:
    // The valid contract units, by name.
    static QList<TGfSummaryUnit> LoadUnits();
    // Why a period cannot be queried or settled ("" when it can), `today` the workstation's date.
    static QString PeriodError(const QDate& from, const QDate& to, const QDate& today);
    // The selection's lines (by record number, date and time), its items and its four totals.
    static TGfSummaryQuery Query(int unitId, const QDate& from, const QDate& to);
    // The summary of the query in its own unit of work: committed, or rolled back with the reason.
    static TGfSummaryResult Settle(const TGfSummaryQuery& query, int operatorId);
};

// A number in its plain text form: "17.6", "5", "-0.4".
QString PlainAmountText(Money m);
