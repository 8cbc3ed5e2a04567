#pragma once
// The pending row of an insured registration's exchange with the scheme, kept in BM_YBJS00 on the
// short connection under this workstation's registration key: written before the registration
// request goes out, given the scheme's serial once it answered, closed once the hospital committed
// the visit or the scheme reversed it. A row still open at the next F4 is settled there, whatever
// the exception-record setting: a visit the hospital never committed is reversed with the scheme,
// one whose outcome is unknown is confirmed by the operator.
#include "foundation/text/money.h"

#include <QString>

struct TRegistrationExchange {
    QString operation;  // "门诊挂号_挂号" or "体检挂号_挂号"
    qint64 patientId = 0;
    QString name, cardNo, personNo;
    Money amount;
};

// A value of a pending row's text ("key=value" lines).
QString ExchangeRowValue(const QString& text, const QString& key);

// The row before the request goes out (JSZT00 '0'); its id.
qint64 OpenRegistrationExchange(const TRegistrationExchange& x);
// The scheme registered the visit under `serial` (JSZT00 '1').
void NoteRegistrationSerial(qint64 id, const QString& serial);
// The exchange is over: committed here ('1'), nothing registered ('2') or reversed ('3').
void CloseRegistrationExchange(qint64 id, const QString& state);
// The scheme's reversal of a registration it holds; true when it confirmed the reversal.
bool ReverseRegistrationWithScheme(const QString& cardNo, const QString& personNo, const QString& serial, bool checkUp);
// Before F4 writes anything: this workstation's open registration exchanges settled. False (after
// its message) when one is left that the operator did not let go; the save stops.
bool SettlePendingRegistrationExchanges();
