#pragma once
// The customer voice caller: a separate program at the cashier's window announces the patient and
// the amounts. The client drops a request file in the program folder; the caller program answers
// by creating a reply file. Files are GBK.
#include <QString>

// Act codes the windows send.
namespace VoiceAct {
inline const QString Login = QStringLiteral("0");
inline const QString Patient = QStringLiteral("1");   // name, sex and fee class
inline const QString Clear = QStringLiteral("2");     // a single blank
inline const QString AmountDue = QStringLiteral("3");
inline const QString Prepayment = QStringLiteral("4");
inline const QString CashTaken = QStringLiteral("5");  // received "-" change
inline const QString Refund = QStringLiteral("6");
inline const QString Exit = QStringLiteral("Z");
}  // namespace VoiceAct

// 1 when the request was written; 0 when the caller is switched off ([VoiceShow] VoiceShow "N") or
// the previous request is still unanswered (the new one is dropped). Never waits.
int SendVoiceShowRequest(const QString& act, const QString& text);
