#pragma once
// "门诊记帐单查询": the public-medical account sheets merged within a period, with each sheet's
// invoices and item lines. It only reads.
#include "foundation/text/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct TGfSheetListRow {
    qint64 sheet = 0;
    QString name, date, time, operatorName, month;
    int group = 0;
};

struct TGfSheetInvoiceRow {
    QString serial, name, sex;
    Money total, selfPay, booked;
};

struct TGfSheetItemRow {
    QString name;
    Money amount, selfPay, booked;
};

class TGfSheetQuery {
public:
    // Sheets whose merge date lies in [from.date, to.date] and merge moment in [from, to], both
    // ends included, in merge order.
    static QList<TGfSheetListRow> Sheets(const QDateTime& from, const QDateTime& to);
    static QList<TGfSheetInvoiceRow> Invoices(qint64 sheet);
    static QList<TGfSheetItemRow> Items(qint64 sheet);
    // The period the window opens with: with outpatient cut-off rows yesterday one second after
    // its cut-off to today's cut-off; otherwise today with the preset times.
    static QPair<QDateTime, QDateTime> DefaultPeriod(const QDate& today, const QTime& presetFrom, const QTime& presetTo);
};
