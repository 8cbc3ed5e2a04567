#pragma once
// Receipt books and serials as the cashier's tools see them: the current serial of a type, the
// number of books an issue covers, the receipt types a window lists, the printed paper a serial
// names, and the order of two serials as whole numbers of any length.
#include <QList>
#include <QString>

// The serial the next paper of `typeCode` of operator `operatorId` carries, untrimmed ("" without
// a book in use); database errors reach the caller.
QString GetCurrentReceiptSerial(qint64 operatorId, int typeCode);
class DbQuery;
// The same through `q`, for a caller reading on a session of its own.
QString GetCurrentReceiptSerial(DbQuery& q, qint64 operatorId, int typeCode);

namespace ReceiptBooks {

struct ReceiptType {
    int code = 0;
    QString name;
};
// The receipt types of `codes` in VW_BM_PJLXB0, by name.
QList<ReceiptType> TypesOf(const QList<int>& codes);

// -1, 0, 1 as serial `a` lies below, at or above `b`, both taken as whole numbers of digits only
// (leading zeros ignored, any length). Texts that are not digits compare as texts.
int CompareSerials(const QString& a, const QString& b);
bool IsDigits(const QString& text);

// "本次领用" + type + "共" + (last − first + 1) / perBook + "本", the count in its shortest
// decimal form. False (with `error`) when first or last is not a whole number.
bool BookCountText(const QString& typeName, const QString& first, const QString& last, qint64 perBook,
                   QString* text, QString* error);

// The printed papers of the operator with `serial` exactly as typed under a type name.
struct PrintedPaper {
    int count = 0;  // how many papers carry it
    qint64 id = 0;  // PJH000 of the first
    QString patient;
    QString handIn;  // JKDID0 as text
};
PrintedPaper FindPrintedPaper(const QString& typeName, const QString& serial, qint64 operatorId);

// Whether operator `operatorId` has voided `serial` of type `typeCode` already.
bool SerialVoided(int typeCode, qint64 operatorId, const QString& serial);

}  // namespace ReceiptBooks
