#pragma once
// The data module's procedure components of card stock and the visit look-up: each call sets every
// input, runs the component on the open transaction and leaves the outputs on it.
#include <QString>
#include <QVariant>

class StoredProc;

// SProcICKXK (SP_SF_ICKRK0_REG000): a card into stock as blank. The caller reads AS_YHMSG0 and
// ends the transaction. Database errors propagate.
StoredProc& RunSProcICKXK(const QString& innerNo, const QString& cardNo, const QString& operation,
                          const QString& password, const QString& kind, const QString& faceNo,
                          const QString& feeCode, int operatorId);

// SProcGetBrxx (SP_YJ_GETBRXX): a visit by number and kind ("0" registration, "1" inpatient),
// or by patient id alone (an invalid QVariant or 0 for none). An unknown visit raises.
StoredProc& RunSProcGetBrxx(const QVariant& patientId, const QString& kind, const QString& number);
