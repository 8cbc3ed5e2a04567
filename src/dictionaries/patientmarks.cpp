/*
 * Reads and writes per-patient marks as rows of one dictionary table, keyed by patient number and
 * mark name. Each setter first looks for an existing row, then chooses between insert, switch and
 * no write, and tells inUnit whether it wrote. Only inUnit commits or rolls back; the statement
 * helpers leave the unit open. They all share dm().qryGeneral, so a result is copied out before
 * the next statement reuses the query.
 */
#include "dictionaries/patientmarks.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <functional>

namespace {

// A patient id as the marks store it: the number's own digits.
qint64 patientNumber(const QString& patientId) {
    bool ok = false;
    const qint64 id = patientId.trimmed().toLongLong(&ok);
    // Throwing the database error type sends a bad number down the same path as a failed
    // statement: a silent rollback under Own, on to the caller under Caller. " 7" gives 7; "12a"
    // and blank text throw before anything is written.
    if (!ok) throw EDatabaseError(QStringLiteral("病人ID不正确：") + patientId);
    return id;
}

// Runs a mark's write in the unit `unit` names; `write` answers whether it wrote anything.
void inUnit(MarkUnit unit, const std::function<bool()>& write) {
    if (unit == MarkUnit::Caller) {
        write();
        return;
    }
    try {
        if (write()) ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError&) {
        ExecSql(QStringLiteral("rollback"));
    }
}

void insertMark(qint64 id, const QString& markName, const QString& name, const QString& remark,
                const QString& systemFlag, const QString& valid) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral(
        "insert into BM_TYZD00 (NBBH00, BH0000, ZDMC00, MC0000, BZ0000, XTBZ00, YXBZ00)"
        " values (nextval('SQ_BM_TYZD00_NBBH00'), :bh, :zdmc, :mc, :bz, :xtbz, :yxbz)"));
    // The number goes back to text, so "007" is stored as "7"; switchMark and
    // CountSelfPayInsuredMark build the same text and so find the row.
    q.Bind("bh", QString::number(id));
    q.Bind("zdmc", markName);
    q.Bind("mc", name);
    q.Bind("bz", remark);
    q.Bind("xtbz", systemFlag);
    q.Bind("yxbz", valid);
    q.ExecSQL();
}

void switchMark(qint64 id, const QString& markName, const QString& valid) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("update BM_TYZD00 set YXBZ00 = :yxbz where BH0000 = :bh and ZDMC00 = :zdmc"));
    q.Bind("yxbz", valid);
    q.Bind("bh", QString::number(id));
    q.Bind("zdmc", markName);
    q.ExecSQL();
}

}  // namespace

double GetBlacklistMark(const QString& patientId, const QString& flag) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select SF_GET_HMDBR0(:brid, :flag, 'SF') SFHMD0 from dual"));
    q.Bind("brid", patientNumber(patientId));
    q.Bind("flag", flag.trimmed().toLongLong());
    q.Open();
    const double v = q.FieldByName(QStringLiteral("SFHMD0")).AsFloat();
    q.Close();
    return v;
}

void SetBlacklistMark(const QString& patientId, const QString& name, const QString& remark, const QString& valid,
                      MarkUnit unit) {
    inUnit(unit, [&] {
        const qint64 id = patientNumber(patientId);
        // Flag "0" also counts a mark that is switched off, so such a patient gets his row
        // switched back on and not a second insert.
        const double x = GetBlacklistMark(patientId, QStringLiteral("0"));
        if (x == 0 && valid == QStringLiteral("1")) {
            insertMark(id, BlacklistMarkName, name, remark, QStringLiteral("0"), QStringLiteral("1"));
            return true;
        }
        if (x != 0) {
            switchMark(id, BlacklistMarkName, valid);
            return true;
        }
        return false;
    });
}

int CountSelfPayInsuredMark(const QString& patientId, const QString& onlyValid) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select count(*) N from BM_TYZD00 where BH0000 = :bh and ZDMC00 = :zdmc") +
             (onlyValid == QStringLiteral("1") ? QStringLiteral(" and YXBZ00 = '1'") : QString()));
    q.Bind("bh", QString::number(patientNumber(patientId)));
    q.Bind("zdmc", SelfPayInsuredMarkName);
    q.Open();
    const int n = q.Field(0).AsInteger();
    q.Close();
    return n;
}

void SetSelfPayInsuredMark(const QString& patientId, const QString& name, const QString& remark,
                           const QString& operation, const QString& valid, MarkUnit unit) {
    inUnit(unit, [&] {
        const qint64 id = patientNumber(patientId);
        const int n = CountSelfPayInsuredMark(patientId, QStringLiteral("0"));
        // Unlike the blacklist mark, ADD inserts whatever valid says, so this mark can start out
        // at "0". ADD with n 1 and EDIT with n 0 both fall through to false, and no commit is
        // issued.
        if (operation == QStringLiteral("ADD") && n == 0) {
            insertMark(id, SelfPayInsuredMarkName, name, remark, QStringLiteral("1"), valid);
            return true;
        }
        if (operation == QStringLiteral("EDIT") && n != 0) {
            switchMark(id, SelfPayInsuredMarkName, valid);
            return true;
        }
        return false;
    });
}
