#pragma once
// Receipt stock and audit as the finance windows drive them, without pixels: the book list and
// its use list, putting a book into or out of use, the audit list of papers with its footers, the
// hand-in sheets' audit mark, the chain of settlements a fee list covers, the write-offs of used
// ranges and the failed transfers to the invoicing system with their retry.
//
// Lists are read on the report connection; a list read again right after a write of the window
// reads on the main session, which has just committed it.
#include "foundation/db/dbquery.h"
#include "foundation/text/money.h"

#include <QDate>
#include <QString>
#include <QTime>

class TGridQuery;

namespace ReceiptStock {

// Opens `query` as it stands: on the report connection, or on the main session after a write.
void OpenList(TGridQuery& query, bool afterWrite = false);

// ---- the book list -------------------------------------------------------------------------
struct BookFilter {
    QString type;    // type name as typed; empty: all
    QString holder;  // holder's and keeper's names, matched exactly
    QString keeper;
    QString state;   // "所有", "已用", "在用", "未用"; blank counts as "所有"
    QDate from, to;  // issue dates, both ends included
};
void PrepareBookQuery(TGridQuery& query, const BookFilter& filter);
// The papers taken from book `bookId`, newest serial first.
void PrepareBookUseQuery(TGridQuery& query, qint64 bookId);

// What a write of these windows came to: done, refused with the server's text, or failed with a
// database error (rolled back).
struct Outcome {
    enum Kind { Done, Refused, Failed } kind = Done;
    QString text;
    bool ok() const { return kind == Done; }
};
// Book `bookId` into use (`target` "Y") or out of use ("N"): one unit, committed or rolled back.
Outcome ToggleBookInUse(qint64 bookId, const QString& target);

// ---- the audit list ------------------------------------------------------------------------
struct AuditFilter {
    QDate fromDate, toDate;
    QTime fromTime, toTime;
    QString type;      // type name; empty or "所有票据": all
    QString cashier;   // cashier's name, exactly
    QString regNo, recordNo, card;
    QString branch = QStringLiteral("0");  // YYID00; "0" all
    QString state;     // "", "0", "1", "2", "3" or "冲销" (reversed papers)
    bool descending = false;  // SF_GHDLX0 "9"
};
// The conditions of the main list (`mainList`: with the branch and the amount conditions of
// merged and split papers) or of the print-source list, values bound into `binds`.
QString AuditConditions(const AuditFilter& filter, bool mainList, DbBinds& binds);
QString AuditOrder(bool descending);
void PrepareAuditQuery(TGridQuery& query, const AuditFilter& filter, bool mainList);
// The footers: papers and the sums of the amounts over the rows of the main list whose serial does
// not begin with "-", computed by the server over the same conditions.
struct AuditTotals {
    qint64 count = 0;
    Money cash, transfer, card, wallet;
};
// `mainList` false: over the print-source list's conditions.
AuditTotals ReadAuditTotals(const AuditFilter& filter, bool mainList = true);

// Sets (`audited`) or clears the audit mark of the hand-in sheet of paper `receiptId`: one unit.
Outcome MarkHandInSheet(qint64 receiptId, const QString& sheetKind, bool audited);

// Settlement `settlementNo` and the earlier ones it reverses, joined with ",".
QString SettlementChain(qint64 settlementNo);

// ---- write-offs ----------------------------------------------------------------------------
struct WriteOffFilter {
    QDate from, to;
    int typeCode = -1;     // -1: all
    qint64 cashier = 0;    // 0: all
};
void PrepareWriteOffQuery(TGridQuery& query, const WriteOffFilter& filter);

struct WriteOff {
    QString flag;  // "0" new, "1" modify, "2" delete
    qint64 id = 0, bookId = 0;
    int typeCode = -1;
    QString typeName;
    qint64 cashier = 0;
    QString prefix, first, last;
    QString count, total, validCount, validAmount, voidCount, voidAmount;  // as typed
    QString fromDate, toDate;  // "YYYYMMDD"
};
// SP_SF_PJHX00 in one unit; a refusal comes back as Failed with the server's text.
Outcome SaveWriteOff(const WriteOff& w);
// The number of papers of a range typed first..last, in its shortest form; empty when either is
// not a number.
QString RangeCount(const QString& first, const QString& last);

// ---- failed transfers ----------------------------------------------------------------------
struct TransferFilter {
    QDate fromDate, toDate;
    QTime fromTime, toTime;
    QString operatorName;
    QString state = QStringLiteral("-1");  // "-1" all, "0" transfers, "1" voids
};
void PrepareTransferQuery(TGridQuery& query, const TransferFilter& filter);

struct TransferRow {
    qint64 id = 0;
    QString state;          // "0" transfer, "1" void
    qint64 settlementNo = 0;
    QString registrationNo; // a registration's row (no settlement)
    QString ticketNo;
};
// Sends failed row `row` again: locks it (another desk holding it is told so and nothing is sent),
// calls the invoicing routine, and marks the row "2" only once the new attempt has its own log row.
// `send` is the call to the invoicing system. Done: the row left the list.
Outcome RetryTransfer(const TransferRow& row, const std::function<void()>& send);

}  // namespace ReceiptStock
