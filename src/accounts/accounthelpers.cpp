/*
 * Reads and adjusts patients' prepaid balances, keeps an insurance pre-settlement and checks a
 * module right, leaving the larger steps to database procedures and functions. The routines here
 * share one query object, dm().qryGeneral, so each closes it before setting new SQL, and those
 * that read rows copy the value out and close it again. A caller must not hold its own open result
 * in that query across a call. Balances come back as display text, with "0" or a blank standing
 * for cases without a figure.
 */
#include "accounts/accounthelpers.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"

TCardDepositOfMovement LastCardDepositAmount;

namespace {

// Expects the SQL and its parameters to be set already. It closes the query before returning, so
// the caller can go straight on to its next statement.
QString firstText(DbQuery& q) {
    q.Open();
    const QString t = q.IsEmpty() ? QString() : q.Field(0).AsString();
    q.Close();
    return t;
}

}  // namespace

// Builds a nested call: SF_SF_YBFYJS takes its 26 arguments by position, and its result is the
// third argument of the procedure. The order is the nine named amounts, the patient, yl1 to yl13,
// sybxzf and two constants. Reordering kNamed would silently send amounts to the wrong parameters.
void StoreInsurancePresettlement(double patientId) {
    static const char* const kNamed[] = {"bcbxf0", "jjzfe0", "zhzfe0", "dbzhzf", "dbjjzf",
                                         "bjjjzf", "gwybz0", "dbgrzf", "grzfe0"};
    QStringList args;
    for (const char* k : kNamed) args << QStringLiteral("cast(:%1 as numeric)").arg(QLatin1String(k));
    args << QStringLiteral("cast(:brid as numeric)");
    for (int i = 1; i <= 13; ++i) args << QStringLiteral("cast(:yl%1 as numeric)").arg(i);
    args << QStringLiteral("cast(:sybxzf as numeric)") << QStringLiteral("'2'") << QStringLiteral("'0'");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("call SP_SF_BRZHXX_YBYJS(cast(:brid as numeric), cast(:yjs as numeric), SF_SF_YBFYJS(%1))")
                 .arg(args.join(QStringLiteral(", "))));
    // The bcbxf0 amount is sent twice: here as the procedure's second argument and in the loop
    // below as the function's first.
    q.Bind(QStringLiteral("yjs"), InsuranceExchangeState.amount(QStringLiteral("bcbxf0")).toDbText());
    for (const char* k : kNamed)
        q.Bind(QString::fromLatin1(k), InsuranceExchangeState.amount(QString::fromLatin1(k)).toDbText());
    // Bound once, though :brid stands in the text twice: for the procedure and for the function.
    q.Bind(QStringLiteral("brid"), static_cast<qint64>(patientId));
    for (int i = 1; i <= 13; ++i)
        q.Bind(QStringLiteral("yl%1").arg(i), InsuranceExchangeState.extraAmount(i).toDbText());
    q.Bind(QStringLiteral("sybxzf"), InsuranceExchangeState.amount(QStringLiteral("sybxzf")).toDbText());
    q.ExecSQL();
}

QString GetPrepayBalanceByRecordNo(const QString& recordNo, qint64 movementNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // max() returns a row even when nothing matches, and coalesce turns its null into 0, so 0
    // means no such patient. If several patients share the record number, the highest BRID00 is
    // taken.
    q.SetSql(QStringLiteral("select coalesce(max(BRID00), 0) from BM_BRXXB0 where BRBLH0 = :blh"));
    q.Bind(QStringLiteral("blh"), recordNo);
    const qint64 patient = firstText(q).toLongLong();
    if (patient == 0) return QStringLiteral("0");
    q.SetSql(QStringLiteral("select coalesce(ZYE000, 0) from SF_BRZHXX where BRID00 = :b and JFLBID = 1"));
    q.Bind(QStringLiteral("b"), patient);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return QStringLiteral(" ");
    }
    // With a balance of 100 and a deposit of 10 kept for movement 555, the receipt of 555 shows 90
    // and that of another movement 100. The default movement 0 subtracts nothing.
    const Money balance = Money::fromDbText(q.Field(0).AsString()) - LastCardDepositAmount.forMovement(movementNo);
    q.Close();
    // Uses the text form of Quantity, not the "0.00" pattern of GetPrepayBalance, so compare
    // amounts and not the two texts.
    return Quantity::fromUnits(balance.units()).toString();
}

QString QueryFirstValue(const QString& sql) {
    DbQuery& q = dm().qryGeneral;
    try {
        q.Close();
        q.SetSql(sql);
        return firstText(q);
    } catch (const EDatabaseError&) {
        // The shared query is closed after a failure too, so the next routine finds it ready.
        q.Close();
        return QStringLiteral("-1");
    }
}

QString GetPrepayBalance(const QString& patientId) {
    if (patientId.trimmed().isEmpty()) return QStringLiteral("0");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select coalesce(ZYE000, 0) from SF_BRZHXX where BRID00 = :b and JFLBID = 1"));
    q.Bind(QStringLiteral("b"), patientId.trimmed().toLongLong());
    q.Open();
    // No account gives "0", while an account with a null balance gives "0.00".
    const QString t = q.IsEmpty() ? QStringLiteral("0") : Money::fromDbText(q.Field(0).AsString()).format(QStringLiteral("0.00"));
    q.Close();
    return t;
}

QString GetBalanceAtSettlement(const QString& settlementNo) {
    if (settlementNo.trimmed().isEmpty()) return QStringLiteral("0");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select SF_SF_GETJZSBRYE(:j) from dual"));
    q.Bind(QStringLiteral("j"), settlementNo.trimmed().toLongLong());
    q.Open();
    const QString t = q.IsEmpty() ? QStringLiteral("0") : Money::fromDbText(q.Field(0).AsString()).format(QStringLiteral("0.00"));
    q.Close();
    return t;
}

QString SumPrepayDeposits(const QString& patientId, const QString& dateTime) {
    if (patientId.trimmed().isEmpty()) return QStringLiteral("0");
    // A setting other than 0 sums only positive movements: of 100 and -30 it counts 100 instead of
    // 70. Text that is not a number reads as 0.
    const bool depositsOnly = GetCS(QStringLiteral("SF_QSJDYJJZELB"), QStringLiteral("0")).trimmed().toInt() != 0;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The moment is compared as text, so dateTime must have exactly the stored shape. A date
    // without a time sorts before every movement of that day and leaves them out.
    q.SetSql(QStringLiteral("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where JFLBID = 1"
                            " and BRID00 = :b and concat(JFRQ00, JFSJ00) <= :t%1")
                 .arg(depositsOnly ? QStringLiteral(" and JFJE00 > 0") : QString()));
    q.Bind(QStringLiteral("b"), patientId.trimmed().toLongLong());
    q.Bind(QStringLiteral("t"), dateTime);
    const QString t = firstText(q);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

bool CheckVipModuleRight(const QString& feeClass, const QString& moduleCode) {
    // Used only for the wording of the refusal. A module code missing here is still checked, but
    // the box then shows an empty name.
    static const QHash<QString, QString> kLabels = {
        {QStringLiteral("4VIPJK"), QStringLiteral("VIP病人建卡")}, {QStringLiteral("4VQZTK"), QStringLiteral("清账退卡")},
        {QStringLiteral("4VIPCZ"), QStringLiteral("预交金缴款")},  {QStringLiteral("4VIPTK"), QStringLiteral("预交金退款")},
        {QStringLiteral("4VIPJS"), QStringLiteral("费用结算")},
    };
    const QString list = GetCS(QStringLiteral("SF_KZMZFBBRBNTK"), QStringLiteral("-1"));
    // The commas around both sides make whole entries match: class 2 is not found in "1,12".
    // Entries are not trimmed, so a space in the list prevents a match.
    if (!(QStringLiteral(",") + list + QStringLiteral(",")).contains(QStringLiteral(",") + feeClass + QStringLiteral(",")))
        return true;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The module must exist in this system, not be switched off (a null BZ0000 counts as on), and
    // be granted to a group the operator belongs to.
    q.SetSql(QStringLiteral(
        "select 1 from XT_XTMK00 m where m.XTDM00 = :xt and m.MKDM00 = :mk and coalesce(m.BZ0000, '1') <> '0'"
        " and m.MKDM00 in (select q.MKDM00 from XT_ZBQX00 q where q.XTDM00 = :xt"
        " and q.ZBDM00 in (select g.ZBDM00 from VW_XT_YHZB00 g where g.YGBH00 = :op))"));
    q.Bind(QStringLiteral("xt"), LoginSession.SystemCode);
    q.Bind(QStringLiteral("mk"), moduleCode);
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    const bool held = !q.IsEmpty();
    q.Close();
    if (!held)
        ShowErrorBox(QStringLiteral("VIP卡病人操作错误。请于管理员确认是否有【") + kLabels.value(moduleCode) +
                     QStringLiteral("】权限"));
    return held;
}

void AdjustPrepayStopLimit(double patientId, Money amount) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The amount travels as text and is cast to numeric in the database, so it never passes
    // through floating point.
    q.SetSql(QStringLiteral("call SP_SF_BRZHXX_TYJE(cast(:b as numeric), cast(:a as numeric))"));
    q.Bind(QStringLiteral("a"), amount.toDbText());
    q.Bind(QStringLiteral("b"), static_cast<qint64>(patientId));
    q.ExecSQL();
}
