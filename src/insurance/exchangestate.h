#pragma once
// The values of an insurance reply and the reading of a reply file's bytes into them: no files, no
// database, no windows, so any bytes an interface program leaves can be tried on it alone.
#include "foundation/text/money.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

// The values of the last insurance reply, one per reply key, plus the values the callers set
// before a request ("cardno", "id0000", "ghksmc", "ghfy00", "cxdjh0", "operid", "amount" ...).
class TInsuranceExchangeState {
public:
    // The trimmed text of a key; an amount in its shortest decimal form; empty when unset.
    QString value(const QString& key) const;
    // An amount key, or one of the 13 extra amounts by its reply key; other keys read as a number.
    Money amount(const QString& key) const;
    // Extra amount 1 to 13 (named by BM_YBBCLX); 0 for a slot without a name.
    Money extraAmount(int slot) const;
    // Stores a value as a reply line would (trimmed; an amount key is parsed).
    void setValue(const QString& key, const QString& value);
    // The trimmed text a key was given since the last clear, before any parsing (empty: not given).
    QString rawValue(const QString& key) const { return raw_.value(key.trimmed()); }
    bool has(const QString& key) const { return raw_.contains(key.trimmed()); }
    // Every key given since the last clear as "key=value" lines, in key order.
    QString rawText() const;
    // The one-card date and time, recut from "datetime" after every reply line.
    QString oneCardDate() const { return oneCardDate_; }
    QString oneCardTime() const { return oneCardTime_; }

    // Empties the reply values: "bjjbie" becomes "04"; "cxlsh0", "cardid", "operid" and
    // "opername" and the caller's own request values stay.
    void clear();

    static bool isTextKey(const QString& key);
    static bool isAmountKey(const QString& key);

    // Request values the callers own.
    QString RegistrationNo;  // the registration the maternity mark goes to (GHH000)
    QString DeptCode;        // sent as "Yyksbm" when SF_YBSFFSGHKSBM is "Y"
    QString PatientName;     // offered in the rural co-operative name prompt
    QString InsuranceName;   // YBMC00 of the insurance class of the patient a scheme window charges

private:
    void recut();
    QHash<QString, QString> texts_;
    QHash<QString, Money> amounts_;
    QMap<QString, QString> raw_;
    Money extra_[14];
    QString oneCardDate_, oneCardTime_;
};
extern TInsuranceExchangeState InsuranceExchangeState;

void ParseInsuranceReplyLine(const QString& line);
void ClearInsuranceReply();
// Marks the reply unreadable: "success" "FALSE" and the reason as "error", apart from a refusal of
// the scheme (an answer that could not be read says nothing).
void FailInsuranceReply(const QString& error);

// Reads the bytes of a reply file into InsuranceExchangeState, cleared first. Empty when the reply
// was read; else why not ("接口文件编码不对！", "接口文件类型不对！"), with "success" "FALSE", that
// text as "error" and the reply marked unreadable. `expectedSection` is the operation's reply
// section ("[mzghsk]"); a "sy" after the bracket of the reply's first line is dropped.
QString ParseInsuranceReply(const QByteArray& bytes, const QString& expectedSection);
