/*
 * Reads and writes the cashiers' hand-in data through SQL and stored procedures, and passes
 * printing on to hooks that another part installs. The reads share the data module's general
 * query: each closes it before setting its statement and closes it again once the values are
 * copied out, so no two may be open at once. ReadServerTimes supplies the clock that DefaultEnd
 * and CheckEnd judge by, and one where clause feeds both the unhanded list and its totals. The
 * procedure calls return a TResult whose blank message means success; committing or rolling back
 * is left to the caller.
 */
#include "receipts/handin.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "receipts/receiptbooks.h"

bool SiteHandInPlainRegistration = false;
QString SiteSupportLoginId;
bool SiteConfirmListByConfirmTime = false;

namespace {

// Built on first use, so the hooks can be installed from another file's start-up code without
// depending on the order in which static objects are created.
THandInPrinters& hi_printers() {
    static THandInPrinters p;
    return p;
}

QString hi_text(const DbQuery& q, const char* field) { return q.FieldByName(QString::fromLatin1(field)).AsString(); }

// The sheet number stays empty here; Register fills it in itself.
HandIn::TResult hi_resultOf(const StoredProc& p) {
    HandIn::TResult r;
    r.message = p.YHMSG0();
    r.detail = p.SYSMSG();
    return r;
}

}  // namespace

// Text that is no number becomes sheet 0 through toLongLong. Both ends are copied before the query
// closes, and an empty end alone is enough to return no period.
QString GetHandInPeriod(const QString& sheet) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select FROM00, TO0000 from kv_sf_jkb_period(:s)"));
    q.Bind(QStringLiteral("s"), sheet.trimmed().toLongLong());
    q.Open();
    const QString from = hi_text(q, "FROM00"), to = hi_text(q, "TO0000");
    q.Close();
    if (to.isEmpty()) return QString();
    return from + QStringLiteral("至") + to;
}

// Replaces the whole set of hooks: one left empty in the new set is gone, even if an earlier call
// had installed it.
void SetHandInPrinters(const THandInPrinters& p) { hi_printers() = p; }
const THandInPrinters& HandInPrinters() { return hi_printers(); }

// The hook is tested before the call because calling an empty std::function throws. The default
// THandInShow returned instead is the empty step that hi_run skips.
THandInShow ReadHandInReport(const QString& sheet, const QString& serial) {
    return hi_printers().handInReport ? hi_printers().handInReport(sheet, serial) : THandInShow();
}
THandInShow ReadHandInPreview(const QString& sheet, const QString& mark) {
    return hi_printers().previewHandInReport ? hi_printers().previewHandInReport(sheet, mark) : THandInShow();
}
THandInShow ReadVoidedInvoiceList(const QString& preparer, const QString& sheet) {
    return hi_printers().voidedInvoiceList ? hi_printers().voidedInvoiceList(preparer, sheet) : THandInShow();
}
THandInShow ReadLowIncomeHandInReports(const QString& sheet) {
    return hi_printers().lowIncome ? hi_printers().lowIncome(sheet) : THandInShow();
}

namespace {
void hi_run(const THandInShow& step) {
    if (step) step();
}
}  // namespace

void PrintHandInReport(const QString& sheet, const QString& serial) { hi_run(ReadHandInReport(sheet, serial)); }
void PreviewHandInReport(const QString& sheet, const QString& mark) { hi_run(ReadHandInPreview(sheet, mark)); }
void PrintVoidedInvoiceList(const QString& preparer, const QString& sheet) { hi_run(ReadVoidedInvoiceList(preparer, sheet)); }
void AskPrintLowIncomeHandInReports(const QString& sheet) { hi_run(ReadLowIncomeHandInReports(sheet)); }

namespace HandIn {

// The name comes first and the login id after the underscore. LastHandInTextOfKey relies on this
// order when it cuts the key at the first underscore.
QString CashierKey(const QString& name, const QString& loginId) { return name.trimmed() + u'_' + loginId.trimmed(); }

// A record with JKBID0 = 0 belongs to no sheet yet. The subselect only tests that a cashier has
// one, so a cashier with many open records is still listed once.
QList<TCashier> UnhandedCashiers() {
    QList<TCashier> out;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select distinct concat(trim(b.ZWXM00), '_', trim(b.XKH000)) as XKHXM0, b.YGBH00"
                            " from BM_YGBM00 b where b.YGBH00 in (select a.JFCZY0 from SF_BRJFB0 a where a.JKBID0 = 0)"
                            " order by 1, 2"));
    q.Open();
    for (; !q.Eof(); q.Next()) out.append({hi_text(q, "XKHXM0"), q.FieldByName(QStringLiteral("YGBH00")).AsInteger()});
    q.Close();
    return out;
}

// Both texts have a fixed width with leading zeros, so comparing them as text gives the order in
// time. DefaultEnd, CheckEnd and the SQL conditions below depend on that.
QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
QString TimeText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// T, S and LD format the same value e, so time, stamp and date agree with one another. The plain
// date D is the server's own day and may differ: at 00:02 with a lead of 5 minutes the stamp reads
// 23:57:00 of the day before.
TServerTimes ReadServerTimes() {
    TServerTimes t;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select to_char(sysdate(), 'YYYY.MM.DD') as d, to_char(e, 'HH24:MI:SS') as t,"
                            " to_char(e, 'YYYYMMDDHH24:MI:SS') as s, to_char(e, 'YYYYMMDD') as ld,"
                            " kv_sf_jk_lead_minutes() as m from (select kv_sf_jk_latest_end() as e) x"));
    q.Open();
    t.dateText = hi_text(q, "D");
    t.date = QDate::fromString(t.dateText, QStringLiteral("yyyy.MM.dd"));
    t.leadTime = QTime::fromString(hi_text(q, "T"), QStringLiteral("HH:mm:ss"));
    t.leadStamp = hi_text(q, "S");
    t.leadDate = QDate::fromString(hi_text(q, "LD"), QStringLiteral("yyyyMMdd"));
    t.leadMinutes = q.FieldByName(QStringLiteral("M")).AsInteger();
    q.Close();
    return t;
}

// Without a stored shift time the lead-adjusted time serves as both end and shift time. With one,
// the stored text is kept as it stands in shiftTime, while the end time falls back to the
// lead-adjusted time if that text cannot be read as a time.
TDefaultEnd DefaultEnd(const TServerTimes& now, const QString& jkrqNextDay) {
    TDefaultEnd e;
    e.date = now.date;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_MZSFJJBSJ'"));
    q.Open();
    const bool hasRow = !q.IsEmpty();
    const QString value = hasRow ? hi_text(q, "VALUE0").trimmed() : QString();
    q.Close();
    if (!hasRow) {
        e.time = now.leadTime;
        e.shiftTime = TimeText(now.leadTime);
        return e;
    }
    e.shiftTime = value;
    // The single-letter format takes "8:0:0" as well as "08:00:00".
    const QTime shift = QTime::fromString(value, QStringLiteral("H:m:s"));
    e.time = shift.isValid() ? shift : now.leadTime;
    // With a shift change at 17:30:00 and a lead-adjusted time of 17:40:12, today's shift end has
    // passed, so the default end becomes 17:30:00 of the next day. At 17:20:00 it stays today.
    if (jkrqNextDay == u"Y" && shift.isValid() && TimeText(now.leadTime) > TimeText(shift)) e.date = now.date.addDays(1);
    return e;
}

// The shift-change rule comes first and needs no query. Its comparison is between texts, so the
// time is brought into the HH:mm:ss form before it is held against shiftTime.
QString CheckEnd(const QDate& date, const QTime& time, const QString& shiftTime, bool againstServer) {
    if (LoadedParameters.SF_JKSFAJJBSJ == u"Y" && TimeText(time) != shiftTime)
        return QStringLiteral("操作无效,系统要求缴款的截至时间必须是交接班时间(") + shiftTime + QStringLiteral(")!");
    if (!againstServer) return QString();
    // The server time is read afresh for the check, so a window that has stood open for a while is
    // judged by the present time and not by the one it opened with.
    const TServerTimes now = ReadServerTimes();
    // Both sides have the form YYYYMMDDHH:MM:SS and compare as text. An end equal to the stamp
    // passes; one second later is refused.
    if (DateText(date) + TimeText(time) > now.leadStamp)
        return QStringLiteral("操作无效,缴款的截至时间必须比服务器时间早") + QString::number(now.leadMinutes) + QStringLiteral("分钟");
    return QString();
}

namespace {
// Appends the values to out.binds as it builds the text, so clause and values must be used
// together. The statement around it has to name the payments A and the staff table B. The
// date-only condition follows from the combined one and changes no result; a blank key leaves out
// the cashier condition together with its value.
QString hi_listWhere(const QDate& date, const QTime& time, const QString& key, TListQuery& out) {
    out.binds.append({QStringLiteral("lvJFRQ00"), DateText(date)});
    out.binds.append({QStringLiteral("lvJFRQSJ"), DateText(date) + TimeText(time)});
    QString where = QStringLiteral(" where A.JKBID0 = 0 and A.JFRQ00 <= :lvJFRQ00 and A.JFRQ00 || A.JFSJ00 <= :lvJFRQSJ");
    if (!key.trimmed().isEmpty()) {
        where += QStringLiteral(" and B.ZWXM00 || '_' || B.XKH000 = :lvXKH000");
        out.binds.append({QStringLiteral("lvXKH000"), key.trimmed()});
    }
    return where;
}
}  // namespace

// Zero amounts are dropped here but not in UnhandedTotals; they add nothing to a sum, so list and
// totals still agree in money.
TListQuery UnhandedList(const QDate& date, const QTime& time, const QString& key) {
    TListQuery out;
    const QString where = hi_listWhere(date, time, key, out);
    out.sql = QStringLiteral("select A.DJH000, A.ZFFSMC, A.BRBLH0, A.BRXM00, A.BRXB00, A.JFRQ00, A.JFSJ00, A.JFJE00, A.CZYXM0,"
                             " A.ZFFS00, A.JFCZY0 from VW_SF_BRJFXX A join BM_YGBM00 B on A.JFCZY0 = B.YGBH00") +
              where + QStringLiteral(" and A.JFJE00 <> 0 order by A.JFRQ00 desc, A.JFSJ00 desc, A.DJH000 desc, A.XH0000 desc");
    return out;
}

// Runs the clause of UnhandedList grouped by payment method. The local TListQuery serves merely to
// collect the values. Two methods give a line such as "现金: 120.50元; 银行卡: 30.00元; ".
TTotals UnhandedTotals(const QDate& date, const QTime& time, const QString& key) {
    TListQuery parts;
    const QString where = hi_listWhere(date, time, key, parts);
    TTotals t;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select A.ZFFS00, A.ZFFSMC, sum(A.JFJE00) as JFJE00 from SF_BRJFB0 A join BM_YGBM00 B"
                            " on A.JFCZY0 = B.YGBH00") +
             where + QStringLiteral(" group by A.ZFFS00, A.ZFFSMC order by A.ZFFS00, A.ZFFSMC"));
    for (const auto& b : parts.binds) q.Bind(b.first, b.second);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const Money sum = Money::fromDbText(hi_text(q, "JFJE00"));
        if (q.FieldByName(QStringLiteral("ZFFS00")).AsInteger() == 1) t.cash = sum;
        // the sum as a number: "0.00" is as empty as "0"
        if (!sum.isZero())
            t.line += hi_text(q, "ZFFSMC").trimmed() + QStringLiteral(": ") + sum.format(QStringLiteral("0.00")) +
                      QStringLiteral("元; ");
    }
    q.Close();
    return t;
}

namespace {
// The condition becomes part of the SQL text, so it has to be a fixed text from this file that
// names the sheet h and its value :v. The latest sheet is the one with the highest number. A
// cashier without a sheet gives no row and is shown as 0.00.
QString hi_lastHandIn(const QString& condition, const QVariant& value) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select XMJE00 from BM_JKKJMX where XMBH00 = '07' and JKDH00 = (select max(h.JKDH00)"
                            " from BM_JKB000 h where h.mzbz00 = '0' and ") +
             condition + u')');
    q.Bind(QStringLiteral("v"), value);
    q.Open();
    const QString amount = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("XMJE00")).DisplayText();
    q.Close();
    return QStringLiteral("上次缴款金额:") + (amount.isEmpty() ? QStringLiteral("0.00") : amount) + QStringLiteral("元");
}
}  // namespace

QString LastHandInText(int operatorId) { return hi_lastHandIn(QStringLiteral("h.SFY000 = :v"), operatorId); }

QString LastHandInTextOfKey(const QString& key) {
    const qsizetype at = key.indexOf(u'_');
    // "A_012" gives "012"; a key without an underscore gives an empty login id. At most ten
    // characters are passed on.
    const QString login = (at < 0 ? QString() : key.mid(at + 1)).left(10);
    return hi_lastHandIn(QStringLiteral("h.SFY000 in (select y.YGBH00 from BM_YGBM00 y where y.XKH000 = :v)"), login);
}

// Both the switched-off setting and a blank answer become "0", so the result is never empty.
QString CurrentSheetSerial() {
    if (LoadedParameters.SF_PJHSC0 != u"1") return QStringLiteral("0");
    const QString s = GetCurrentReceiptSerial(LoginSession.OperatorId, 5).trimmed();
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// The start is fixed at a day long past, so in effect the given end alone bounds what is settled.
TResult AutoSettle(const QDate& date, const QTime& time) {
    StoredProc p(QStringLiteral("SP_SF_MZMRJZ"));
    p.In(QStringLiteral("AS_KSRQ00"), QStringLiteral("20000101"))
        .In(QStringLiteral("AS_JSRQ00"), DateText(date))
        .In(QStringLiteral("AS_KSSJ00"), QStringLiteral("00:00:01"))
        .In(QStringLiteral("AS_JSSJ00"), TimeText(time))
        .In(QStringLiteral("AS_DGSFY0"), QStringLiteral("N"))
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .Messages();
    dm().ExecProc(p);
    return hi_resultOf(p);
}

// Both procedures take the same parameters, so the site setting changes nothing but the name. The
// sheet number is read only after a blank message; on a refusal it stays empty and cannot be
// mistaken for a registered sheet.
TResult Register(const QDate& date, const QTime& time, const QString& key, const QString& serial) {
    StoredProc p(SiteHandInPlainRegistration ? QStringLiteral("SP_SF_JKB000_REG000") : QStringLiteral("SP_SF_JKB000_REG000_YJ"));
    p.In(QStringLiteral("AS_JSRQ00"), DateText(date))
        .In(QStringLiteral("AS_JSSJ00"), TimeText(time))
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AS_SFY000"), key)
        .In(QStringLiteral("AS_YJJXH0"), serial)
        .Messages()
        .Out(QStringLiteral("AS_JKDH00"));
    dm().ExecProc(p);
    TResult r = hi_resultOf(p);
    if (r.ok()) r.sheet = p.Text(QStringLiteral("AS_JKDH00")).trimmed();
    return r;
}

TResult Confirm(qint64 sheet, const QString& kind) {
    StoredProc p(QStringLiteral("SP_SF_JKQR00"));
    p.In(QStringLiteral("AS_JKDH00"), sheet)
        .In(QStringLiteral("AS_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AS_CZBZ00"), kind)
        .Messages();
    dm().ExecProc(p);
    return hi_resultOf(p);
}

// The new paper's number is declared as an output of the call but is not passed back; the caller
// learns success or failure from the message.
TResult Reissue(qint64 paperId, const QString& serial) {
    StoredProc p(QStringLiteral("SP_SF_FPBD00_REG000"));
    p.In(QStringLiteral("AD_PJH000"), paperId)
        .In(QStringLiteral("AS_YJJXH0"), serial)
        .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
        .In(QStringLiteral("AS_CZBZ00"), QStringLiteral("3"))
        .Out(QStringLiteral("AD_NEWPJH"))
        .Messages();
    dm().ExecProc(p);
    return hi_resultOf(p);
}

// The amount travels as Money's own database text, which keeps it free of screen formatting.
TResult Advance(const Money& amount) {
    StoredProc p(QStringLiteral("SP_SF_SFYXJ0_YJREG0"));
    p.In(QStringLiteral("AD_SFY000"), LoginSession.OperatorId)
        .In(QStringLiteral("AD_YJJE00"), amount.toDbText())
        .In(QStringLiteral("AS_SFYXM0"), LoginSession.OperatorName)
        .Messages();
    dm().ExecProc(p);
    return hi_resultOf(p);
}

Money AdvancesToday() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select kv_sf_advances_today(:op) as je"));
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    const Money m = Money::fromDbText(hi_text(q, "JE"));
    q.Close();
    return m;
}

// A sheet that is not found and a sheet without a serial both give an empty text.
QString SheetSerial(const QString& sheet) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select PJXH00 from BM_JKB000 where JKDH00 = :s"));
    q.Bind(QStringLiteral("s"), sheet.toLongLong());
    q.Open();
    const QString s = q.IsEmpty() ? QString() : hi_text(q, "PJXH00").trimmed();
    q.Close();
    return s;
}

bool IsConfirmer() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select kv_sf_is_confirmer(:op) as ok"));
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    // The database's boolean is accepted in three spellings. Any other text, including that of a
    // null, means no.
    const bool ok = hi_text(q, "OK") == u"true" || hi_text(q, "OK") == u"1" || hi_text(q, "OK") == u"t";
    q.Close();
    return ok;
}

int OwnSheetCount() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Counted by distinct sheet number, so a sheet that the view shows in several rows counts
    // once.
    q.SetSql(QStringLiteral("select count(distinct JKDH00) as n from VW_SF_JKB000 where sfy000 = :op"));
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    const int n = q.FieldByName(QStringLiteral("N")).AsInteger();
    q.Close();
    return n;
}

QString NormalizeCutoff(const QString& t) {
    // A blank text returns before the database is asked, leaving the shared query untouched.
    if (t.trimmed().isEmpty()) return QString();
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select kv_sf_cutoff_text(:t) as t"));
    q.Bind(QStringLiteral("t"), t);
    q.Open();
    const QString s = hi_text(q, "T");
    q.Close();
    return s;
}

}  // namespace HandIn
