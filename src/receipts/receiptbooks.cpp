/*
 * Looks up receipt types, serials and printed papers in the database, and checks, compares and
 * counts serials as plain text work. The lookups run on the shared query dm().qryGeneral, except
 * that one overload of the serial lookup takes its query from the caller. Each lookup closes that
 * query, sets its own SQL, copies the results out and closes it again, so a result a caller still
 * holds open on the same query is lost.
 */
#include "receipts/receiptbooks.h"

#include "foundation/db/datamodule.h"

QString GetCurrentReceiptSerial(qint64 operatorId, int typeCode) {
    return GetCurrentReceiptSerial(dm().qryGeneral, operatorId, typeCode);
}

QString GetCurrentReceiptSerial(DbQuery& q, qint64 operatorId, int typeCode) {
    q.Close();
    q.SetSql(QStringLiteral("select SF_ZY_GETPJXH(:op, :type) as pjxh00 from dual"));
    q.Bind(QStringLiteral("op"), operatorId).Bind(QStringLiteral("type"), typeCode);
    q.Open();
    // The value is copied before Close; no row gives an empty string.
    const QString serial = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("pjxh00")).AsString();
    q.Close();
    return serial;
}

namespace ReceiptBooks {

QList<ReceiptType> TypesOf(const QList<int>& codes) {
    QStringList list;
    for (int c : codes) list << QString::number(c);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // the codes are the program's own numbers
    q.SetSql(QStringLiteral("select PLBH00, PLMC00 from VW_BM_PJLXB0 where PLBH00 in (%1) order by PLMC00").arg(list.join(u',')));
    q.Open();
    QList<ReceiptType> out;
    for (; !q.Eof(); q.Next())
        out.append({q.FieldByName(QStringLiteral("PLBH00")).AsInteger(), q.FieldByName(QStringLiteral("PLMC00")).AsString()});
    q.Close();
    return out;
}

// Accepts only ASCII 0 to 9, so a sign, a space or empty text gives false.
bool IsDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Orders two all-digit serials by numeric value without converting them, so their length cannot
// overflow an integer. If either holds anything else, both are compared as plain text.
int CompareSerials(const QString& a, const QString& b) {
    if (!IsDigits(a) || !IsDigits(b)) return QString::compare(a, b) < 0 ? -1 : (a == b ? 0 : 1);
    const auto stripped = [](const QString& s) {
        // Stops before the last character, so "000" becomes "0" and not an empty string.
        qsizetype i = 0;
        while (i + 1 < s.size() && s[i] == u'0') ++i;
        return s.mid(i);
    };
    const QString x = stripped(a), y = stripped(b);
    // Without leading zeros the longer number is the larger: "0099" against "100" compares 2
    // digits with 3 and gives -1. Equal lengths can then be compared as text.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int c = QString::compare(x, y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Both ends count: 1 to 250 at 100 per book is 250 / 100, shown as 2.5. On false only *error is
// set and *text stays untouched.
bool BookCountText(const QString& typeName, const QString& first, const QString& last, qint64 perBook,
                   QString* text, QString* error) {
    bool ok1 = false, ok2 = false;
    const qlonglong lo = first.trimmed().toLongLong(&ok1);
    const qlonglong hi = last.trimmed().toLongLong(&ok2);
    if (!ok1 || !ok2 || perBook <= 0) {
        *error = QStringLiteral("'%1' is not a valid integer value").arg(!ok1 ? first : last);
        return false;
    }
    // the count as the smallest decimal that shows it: 2, 2.5, 0.01
    const long double count = static_cast<long double>(hi - lo + 1) / static_cast<long double>(perBook);
    QString n = QString::number(static_cast<double>(count), 'f', 10);
    // Trims "2.5000000000" to "2.5"; for "2.0000000000" the bare point goes too, leaving "2".
    if (n.contains(u'.')) {
        while (n.endsWith(u'0')) n.chop(1);
        if (n.endsWith(u'.')) n.chop(1);
    }
    *text = QStringLiteral("本次领用") + typeName + QStringLiteral("共") + n + QStringLiteral("本");
    return true;
}

PrintedPaper FindPrintedPaper(const QString& typeName, const QString& serial, qint64 operatorId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select PJH000, XM0000, JKDID0 from SF_PJSYQK where PLMC00 = :type and PJXH00 = :serial"
                            " and CZY000 = :op and SFDY00 = 'Y' order by PJH000"));
    q.Bind(QStringLiteral("type"), typeName).Bind(QStringLiteral("serial"), serial).Bind(QStringLiteral("op"), operatorId);
    q.Open();
    PrintedPaper p;
    p.count = q.RecordCount();
    // With several matches the fields come from the lowest PJH000, while count tells the caller
    // there were more.
    if (p.count > 0) {
        p.id = q.FieldByName(QStringLiteral("PJH000")).AsInt64();
        p.patient = q.FieldByName(QStringLiteral("XM0000")).AsString();
        p.handIn = q.FieldByName(QStringLiteral("JKDID0")).AsString();
    }
    q.Close();
    return p;
}

bool SerialVoided(int typeCode, qint64 operatorId, const QString& serial) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select 1 from SF_ZFFPXH where PLBH00 = :type and PJSYR0 = :op and PJXH00 = :serial"));
    q.Bind(QStringLiteral("type"), typeCode).Bind(QStringLiteral("op"), operatorId).Bind(QStringLiteral("serial"), serial);
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

}  // namespace ReceiptBooks
