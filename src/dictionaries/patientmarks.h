#pragma once
// Two marks kept per patient in the general dictionary BM_TYZD00: the blacklist mark and the mark
// of an insured patient registered as self-pay. A patient has at most one row of each; it is
// inserted once and afterwards switched through YXBZ00.
#include <QString>

inline const QString BlacklistMarkName = QStringLiteral("黑名单病人信息维护");
inline const QString SelfPayInsuredMarkName = QStringLiteral("医保病人以自费建卡登记");

// Who ends the unit a mark is written in. Own: the routine is the whole unit: it commits after a
// write and answers a database error with a rollback and no message. Caller: the mark joins the
// caller's open unit (a card issue writes its patient and his marks together); the caller commits,
// and database errors reach it.
enum class MarkUnit { Own, Caller };

// SF_GET_HMDBR0(patient id, flag, 'SF'): flag "0" counts every mark row, "1" only one in force.
// Not 0: the patient carries the blacklist mark.
double GetBlacklistMark(const QString& patientId, const QString& flag);
// valid "1" or "0". Inserts the mark when the patient has none and valid is "1", else switches the
// existing row; "0" without a mark writes nothing.
void SetBlacklistMark(const QString& patientId, const QString& name, const QString& remark, const QString& valid,
                      MarkUnit unit = MarkUnit::Own);

// The patient's self-pay marks; onlyValid "1" counts only those in force.
int CountSelfPayInsuredMark(const QString& patientId, const QString& onlyValid);
// operation "ADD" inserts the mark when the patient has none (an existing row stays as it is);
// "EDIT" switches an existing one. Anything else writes nothing.
void SetSelfPayInsuredMark(const QString& patientId, const QString& name, const QString& remark,
                           const QString& operation, const QString& valid, MarkUnit unit = MarkUnit::Own);
