#pragma once
// The outpatient medical fee settlement statement ("门诊医疗费用结算单") of a settlement, printed
// through its report template on the invoice printer with a serial recorded per statement.
#include "foundation/text/money.h"
#include "printing/invoicelayouts.h"

#include <QMap>
#include <QString>

class ReportDocument;

inline constexpr char kSettlementStatementTemplate[] = "门诊医疗费用结算单.fr3";

// Kind 1: a statement issued again (its note shows); any other kind: the first issue. Previews
// (MZJSD0 "N") or prints at once; answers whether it was shown or printed. A missing template, a
// template that cannot be read or a settlement without items is said in a box and takes no serial;
// the serial's log row says printed ('P') only once the statement reached the printer.
bool PrintSettlementStatement(int kind, qint64 settlementNo);

// What the template's texts receive: the statement row's columns by name (amounts with two
// decimals), LSH000 the serial, the items in slots 1 to 12 (the twelfth sums the rest under
// "其他"), the total in words and MemoTS emptied unless kind 1. Slots without an item are left out,
// so they keep the template's text. MemoDYRQ the print date, given as the server's YYYYMMDD.
QMap<QString, QString> SettlementStatementMemos(int kind, const QMap<QString, QString>& row, Money total,
                                                const QList<InvoiceItemLine>& items, const QString& serial,
                                                const QString& printDate);

// The refund slip of a refund's new settlement on the same template and serial: its 16 memos
// (MemoXM, MemoZFY, ...) filled from the settlement. Previews or prints as the statement does.
bool PrintRefundSlipOf(qint64 settlementNo);
QMap<QString, QString> RefundSlipMemos(const QMap<QString, QString>& row, const QString& serial);

// The default layout of the template file: the 26 named objects and the row's columns, and the
// refund slip's memos at the places of the columns they stand for.
ReportDocument SettlementStatementDefaultTemplate();
