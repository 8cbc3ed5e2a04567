/*
 * Settles a patient's account: it loads the settings and the account, reads the fees, checks the
 * input and the pending items, and runs the database unit that settles, refunds and commits. The
 * fee reads and the settle procedure take patient, category, dates, registration and disease
 * argument from the same window state, so both work on one set of fees as long as that state stays
 * unchanged between them. RunSettlementUnit drives the helpers of the unnamed namespaces and hands
 * its closing steps to the insured branch or runs them itself. What must outlast a rollback, such
 * as the request for a citizen card's new number, is written on the short connection.
 */
#include "charging/settlementrules.h"

#include "accounts/accounthelpers.h"
#include "cards/ewallet.h"
#include "cards/ewalletrecovery.h"
#include "charging/settlementinsured.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/dbquery.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/smkdll/smkdll.h"
#include "receipts/receiptbooks.h"

#include <QRegularExpression>
#include <QSet>

// While this is "N", callSettleProcedure sends the serial "0" whatever the window holds.
QString PrintFormalInvoiceFlag = QStringLiteral("N");
QString CurrentSpecialDisease;
// FeeSetDiseaseArg falls back on this when the window has no disease filter, so it must belong to
// the patient now loaded.
QString VisitDiseaseCode;
TSettlementSites SettlementSites;

namespace {

// The database functions and procedures take dates as eight digits, for example 5 March 2024 as
// "20240305"; an invalid date gives an empty text.
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// "0" stands for no particular registration, so a blank choice and the "0" that LoadAccountInto
// sets reach the queries and the settle procedure alike.
QString regArg(const TSettlementWindowState& s) {
    const QString r = s.ChosenRegistrationNo.trimmed();
    return r.isEmpty() ? QStringLiteral("0") : r;
}

// The fee set's arguments, bound in one place for every read of it.
void bindFeeSet(DbQuery& q, const TSettlementWindowState& s) {
    q.Bind(QStringLiteral("brid"), s.PatientId);
    q.Bind(QStringLiteral("lb"), s.AccountCategory);
    q.Bind(QStringLiteral("ks"), ymd(s.FromDate));
    q.Bind(QStringLiteral("js"), ymd(s.ToDate));
    q.Bind(QStringLiteral("ghh"), regArg(s));
    q.Bind(QStringLiteral("tsbz"), FeeSetDiseaseArg(s));
}
// The order here is the order of the parameters of the kv_sf_fee functions, and the placeholder
// names must match those in bindFeeSet. The casts fix the argument types, since the functions are
// resolved by them.
const QString kFeeSetArgs = QStringLiteral(
    "cast(:brid as numeric), cast(:lb as integer), cast(:ks as varchar), cast(:js as varchar), cast(:ghh as varchar), "
    "cast(:tsbz as varchar)");

// Amounts go from the field to Money as text, not through a floating-point number.
Money money(const DbField& f) { return Money::fromDbText(f.AsString()); }

// The rows of an account search: BRID00, JFLBID, JFLBMC, KHRQ00.
QList<TSettlementAccountRow> readAccountRows(DbQuery& q) {
    QList<TSettlementAccountRow> rows;
    for (q.Open(); !q.Eof(); q.Next())
        rows << TSettlementAccountRow{q.Field(0).AsInt64(), q.Field(1).AsInteger(), q.Field(2).AsString(), q.Field(3).AsString()};
    q.Close();
    return rows;
}

// A date of the pending lists: month digits "月" day digits "日".
QString monthDay(const QString& ymdText, const QString& end = QStringLiteral("日")) {
    // "20240305" gives "03月05日". A text shorter than eight characters gives nothing, so the entry
    // goes on without a date.
    if (ymdText.size() < 8) return QString();
    return ymdText.mid(4, 2) + QStringLiteral("月") + ymdText.mid(6, 2) + end;
}

}  // namespace

// Both the settle procedure and the refund entry get this flag as AS_CZBZ00, so the two see the
// same mode. Any mode other than Clear and ReturnCard counts as "0".
QString SettleModeFlag(SettleMode mode) {
    switch (mode) {
    case SettleMode::Clear: return QStringLiteral("2");
    case SettleMode::ReturnCard: return QStringLiteral("1");
    default: return QStringLiteral("0");
    }
}

QString SettleModeName(SettleMode mode) {
    switch (mode) {
    case SettleMode::Clear: return QStringLiteral("结算清账");
    case SettleMode::ReturnCard: return QStringLiteral("清账退卡");
    default: return QStringLiteral("费用结算");
    }
}

// Each member's initial value doubles as the default sent to the database, so a default is changed
// in the struct and not here. The operator's own settings follow from a second table.
TSettlementParameters LoadSettlementParameters() {
    TSettlementParameters P;
    struct Field {
        const char* name;
        QString* value;
    };
    // Ties each setting's name to the member it fills. A new setting needs the member with its
    // default and a row here; the query and the loop below then pick it up.
    const Field fields[] = {
        {"SF_FYJSMR0", &P.SF_FYJSMR0}, {"SF_FYJSQZGNSFQY", &P.SF_FYJSQZGNSFQY}, {"SF_ZFJSSFYXQZHTK", &P.SF_ZFJSSFYXQZHTK},
        {"SF_YBJSSFYXQZHTK", &P.SF_YBJSSFYXQZHTK}, {"SF_PJHSC0", &P.SF_PJHSC0},
        {"SF_MZJSSFKYCZTYDW", &P.SF_MZJSSFKYCZTYDW}, {"SF_MZJSTSNY", &P.SF_MZJSTSNY}, {"SF_YBSFAGHDJS", &P.SF_YBSFAGHDJS},
        {"SF_PTBRSFAGHHJS", &P.SF_PTBRSFAGHHJS}, {"SF_JZBRDTFPXZZS", &P.SF_JZBRDTFPXZZS},
        {"SF_SFKYQZTKCZ", &P.SF_SFKYQZTKCZ}, {"YF_MZCFBLTS", &P.YF_MZCFBLTS}, {"YJ_XMYXTS", &P.YJ_XMYXTS},
        {"MZSF_SFTSDYZSFP", &P.MZSF_SFTSDYZSFP}, {"SF_FYJSSFTSDYJ", &P.SF_FYJSSFTSDYJ},
        {"SF_FYJSWSFTSWJSFY", &P.SF_FYJSWSFTSWJSFY}, {"SF_YJJPJ0", &P.SF_YJJPJ0}, {"SF_SFDYQD", &P.SF_SFDYQD},
        {"SF_BNGHYY_FYJSTS", &P.SF_BNGHYY_FYJSTS}, {"XT_BRBYKFB", &P.XT_BRBYKFB}, {"SF_CKBRABLHJS", &P.SF_CKBRABLHJS},
        {"SF_YBBRFYDJKYJE_PT", &P.SF_YBBRFYDJKYJE_PT},
        {"SF_KP_MZFPDYPLBH", &P.SF_KP_MZFPDYPLBH}, {"SF_KP_FPZRDYMS", &P.SF_KP_FPZRDYMS},
        {"JK_MZZYSFXZSCXX", &P.JK_MZZYSFXZSCXX}, {"SF_SFPDYB_CF0000", &P.SF_SFPDYB_CF0000},
        {"SF_YBBRJSSFTSDTJSFY", &P.SF_YBBRJSSFTSDTJSFY}, {"SF_YBJSSAZTSBZ", &P.SF_YBJSSAZTSBZ},
        {"SF_FYJSSFXXZTSBZ", &P.SF_FYJSSFXXZTSBZ}, {"SF_TSBZ_SFZJSBTSBZFY", &P.SF_TSBZ_SFZJSBTSBZFY},
        {"SF_SFTSWF", &P.SF_SFTSWF}, {"SF_SFFYGZTS", &P.SF_SFFYGZTS},
    };
    // Two lists kept in step: the nth default belongs to the nth name.
    QStringList names, defaults;
    for (const Field& f : fields) {
        names << QString::fromLatin1(f.name);
        defaults << *f.value;
    }
    DbQuery q(&dm().DBHis);
    // One round trip fetches all the settings: "A,B" with "0,N" unnests to the rows (A, 0) and (B,
    // N). A name or default must hold no comma, or the pairs after it shift.
    q.SetSql(QStringLiteral("select n, SF_XT_GETCS(n, d) from unnest(string_to_array(:n, ','), string_to_array(:d, ',')) as a(n, d)"));
    q.Bind(QStringLiteral("n"), names.join(QLatin1Char(',')));
    q.Bind(QStringLiteral("d"), defaults.join(QLatin1Char(',')));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // The answer is matched by name, so the order in which the rows come back does not matter.
        const QString n = q.Field(0).AsString();
        for (const Field& f : fields)
            if (n == QLatin1String(f.name)) *f.value = q.Field(1).AsString().trimmed();
    }
    q.Close();
    // operator parameters
    q.SetSql(QStringLiteral("select NAME00, VALUE0 from XT_YHCS00 where YGBH00 = :op and NAME00 in ('SF_SFDYJSD', 'SF_SFDYYJJTK')"));
    // An operator without a row for one of these names keeps the member's initial value.
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString v = q.Field(1).AsString().trimmed();
        const QString n = q.Field(0).AsString();
        // The else branch relies on the query asking for just two names; a third name needs a
        // branch of its own.
        if (n == u"SF_SFDYJSD") P.SF_SFDYJSD = v;
        else P.SF_SFDYYJJTK = v;
    }
    q.Close();
    return P;
}

// Builds the disease argument of the fee set and of the settle procedure. A filter set in the
// window wins and goes as it is; without one, a blank visit code gives "0". Otherwise the code X1
// goes as "t,X1" when a settle disease is chosen or FromCharge is "1", and as "w,X1" in the
// remaining case.
QString FeeSetDiseaseArg(const TSettlementWindowState& s) {
    const QString filter = s.DiseaseFilter.trimmed();
    if (!filter.isEmpty()) return filter;
    const QString visit = VisitDiseaseCode.trimmed();
    if (visit.isEmpty()) return QStringLiteral("0");
    if (!s.SettleDiseaseCode.trimmed().isEmpty() || s.FromCharge == u"1") return QStringLiteral("t,") + visit;
    return QStringLiteral("w,") + visit;
}

// The card and the registration are tested with subqueries instead of joins, so a patient with
// several matching rows still gives one row per account. A blank or "0" registration number lifts
// that condition, and accounts with SFDJ00 '2' are left out.
QList<TSettlementAccountRow> FindAccountsByCard(const QString& cardNo, const QString& registrationNo, int category) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select a.BRID00, a.JFLBID, b.JFLBMC, a.KHRQ00 from SF_BRZHXX a join BM_BRJFLB b on b.JFLBID = a.JFLBID "
        "where a.SFDJ00 <> '2' and a.JFLBID = :lb "
        "and a.BRID00 in (select c.BRID00 from IC_YHXX00 c where c.ICKH00 = :card and c.ZT0000 = '1') "
        "and (coalesce(:ghh, '') in ('', '0') or a.BRID00 in (select r.BRID00 from SF_BRXXB0 r where r.GHH000 = :ghh)) "
        "order by a.BRID00"));
    q.Bind(QStringLiteral("lb"), category);
    q.Bind(QStringLiteral("card"), cardNo.trimmed());
    q.Bind(QStringLiteral("ghh"), registrationNo.trimmed());
    return readAccountRows(q);
}

// The patient's fee category must be XT_BRBYKFB or stand in the comma list SF_CKBRABLHJS, whose
// spaces are removed first: "3, 5" admits 3 and 5. A blank or "0" record number lifts its
// condition, and the search then returns the category's accounts for all patients of those fee
// categories.
QList<TSettlementAccountRow> FindAccountsByRecordNo(const QString& recordNo, const QString& registrationNo, int category,
                                                    const TSettlementParameters& P) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral(
        "select a.BRID00, a.JFLBID, b.JFLBMC, a.KHRQ00 from SF_BRZHXX a join BM_BRJFLB b on b.JFLBID = a.JFLBID "
        "join BM_BRXXB0 p on p.BRID00 = a.BRID00 "
        "where a.SFDJ00 <> '2' and a.JFLBID = :lb "
        "and (p.FBBH00::text = :fb or p.FBBH00::text = any (string_to_array(replace(:list, ' ', ''), ','))) "
        "and (coalesce(:bl, '') in ('', '0') or p.BRBLH0 = :bl) "
        "and (coalesce(:ghh, '') in ('', '0') or a.BRID00 in (select r.BRID00 from SF_BRXXB0 r where r.GHH000 = :ghh)) "
        "order by a.BRID00"));
    q.Bind(QStringLiteral("lb"), category);
    q.Bind(QStringLiteral("fb"), P.XT_BRBYKFB);
    q.Bind(QStringLiteral("list"), P.SF_CKBRABLHJS);
    q.Bind(QStringLiteral("bl"), recordNo.trimmed());
    q.Bind(QStringLiteral("ghh"), registrationNo.trimmed());
    return readAccountRows(q);
}

// Needs PatientId and AccountCategory set beforehand. When no such account is found it returns
// false and leaves the state as it was, so the caller must not take the old fields for the new
// patient's.
bool LoadAccountInto(TSettlementWindowState& s) {
    DbQuery q(&dm().DBHis);
    // The fee category and insurance tables are joined with left joins, so a patient without a row
    // there still loads, with those fields blank. The fields below are read by position, so a new
    // column belongs at the end.
    q.SetSql(QStringLiteral(
        "select a.KHRQ00, d.FBMC00, c.BRCSRQ, b.JFLBMC, a.XJYE00, a.ZZYE00, a.YXQFJE, c.FBBH00, c.BRBLH0, c.BRXM00, "
        "c.BRXB00, c.YBKH00, c.YBID00, c.YBLB00, e.YBZXLB, c.YBBRLB, e.SFXNH0, e.YBMC00, c.BRZTQK "
        "from SF_BRZHXX a join BM_BRJFLB b on b.JFLBID = a.JFLBID join BM_BRXXB0 c on c.BRID00 = a.BRID00 "
        "left join BM_BRFBB0 d on d.FBBH00 = c.FBBH00 "
        "left join IC_YBBRLB e on e.FBBH00 = c.FBBH00 and trim(e.YBLB00) = trim(c.YBLB00) "
        "where a.SFDJ00 <> '2' and a.BRID00 = :brid and a.JFLBID = :lb"));
    q.Bind(QStringLiteral("brid"), s.PatientId);
    q.Bind(QStringLiteral("lb"), s.AccountCategory);
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return false;
    }
    const QDate opened = QDate::fromString(q.Field(0).AsString(), QStringLiteral("yyyyMMdd"));
    // The period starts on the day the account was opened; if that text is not a valid date, the
    // start date already in the window stays.
    if (opened.isValid()) s.FromDate = opened;
    s.AccountName = q.Field(3).AsString();
    s.CashBalance = money(q.Field(4));
    s.TransferBalance = money(q.Field(5));
    s.AllowedArrears = money(q.Field(6));
    s.FeeCategory = q.Field(7).AsInteger();
    s.RecordNo = q.Field(8).AsString();
    s.Name = q.Field(9).AsString();
    s.Sex = q.Field(10).AsString();
    s.InsuredCardNo = q.Field(11).AsString();
    s.InsuredId = q.Field(12).AsString();
    s.InsuranceCategory = q.Field(13).AsString();
    s.InsuranceCentreClass = q.Field(14).AsString().trimmed();
    s.CategoryCFlag = q.Field(15).AsString().trimmed() == u"C" ? QStringLiteral("Y") : QStringLiteral("N");
    // A missing flag is stored as "0", so later tests never meet a blank.
    s.RuralCoopFlag = q.Field(16).AsString().trimmed().isEmpty() ? QStringLiteral("0") : q.Field(16).AsString().trimmed();
    s.InsuredCategory = q.Field(15).AsString().trimmed();
    s.InsuranceCentreName = q.Field(17).AsString().trimmed();
    s.PatientState = q.Field(18).AsString().trimmed();
    q.Close();
    // A registration chosen for the account loaded before must not carry over. The reset comes
    // before the visit lookup, and the lookup comes last because it works from the fields filled
    // above.
    s.ChosenRegistrationNo = QStringLiteral("0");
    LoadInsuredVisit(s);
    return true;
}

// These four sums are not only for display: callSettleProcedure passes them on as the settlement's
// amounts. They must therefore be read again after a change of dates, registration or disease
// filter.
void LoadFeeTotals(TSettlementWindowState& s) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select HJJE00, ZFJE00, JZJE00, GFJE00 from kv_sf_fee_totals(") + kFeeSetArgs + QStringLiteral(")"));
    bindFeeSet(q, s);
    q.Open();
    s.Total = money(q.Field(0));
    s.Cash = money(q.Field(1));
    s.Account = money(q.Field(2));
    s.Other = money(q.Field(3));
    q.Close();
}

// The first row is the grand total under id 0, then one row per invoice item, with lines that have
// no item gathered under -1. The column k keeps the total on top, ahead of the -1 row. The total
// has no group by, so an empty fee set still gives that row, with 0.
QList<TInvoiceItemRow> LoadInvoiceItems(const TSettlementWindowState& s) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select 0 as FPXMID, '合计' as XMMC00, coalesce(sum(HJJE00), 0) as JE0000, 0 as k from kv_sf_fee_set(") +
             kFeeSetArgs +
             QStringLiteral(") union all select coalesce(FPXMID, -1), max(FPXMMC), sum(HJJE00), 1 from kv_sf_fee_set(") + kFeeSetArgs +
             QStringLiteral(") group by FPXMID order by 4, 1"));
    bindFeeSet(q, s);
    QList<TInvoiceItemRow> rows;
    for (q.Open(); !q.Eof(); q.Next()) rows << TInvoiceItemRow{q.Field(0).AsInteger(), q.Field(1).AsString(), money(q.Field(2))};
    q.Close();
    return rows;
}

// Takes the ids that LoadInvoiceItems gives out: 0 returns all lines, -1 the lines without an
// invoice item, another id the lines of that item.
QList<TFeeLineRow> LoadFeeLines(const TSettlementWindowState& s, int fpxmId) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, CZRQ00, CZSJ00, CZYXM0, DJH000, MZH000 from kv_sf_fee_set(") +
             kFeeSetArgs +
             QStringLiteral(") where cast(:fp as integer) = 0 or coalesce(FPXMID, -1) = cast(:fp as integer) order by DJH000, MXID00"));
    bindFeeSet(q, s);
    q.Bind(QStringLiteral("fp"), fpxmId);
    QList<TFeeLineRow> rows;
    for (q.Open(); !q.Eof(); q.Next()) {
        TFeeLineRow r;
        r.Name = q.Field(0).AsString();
        r.Unit = q.Field(1).AsString();
        r.Price = q.Field(2).AsString();
        r.Quantity = q.Field(3).AsString();
        r.Amount = money(q.Field(4));
        r.Date = q.Field(5).AsString();
        r.Time = q.Field(6).AsString();
        r.Operator = q.Field(7).AsString();
        r.DocumentNo = q.Field(8).AsString();
        r.RegistrationNo = q.Field(9).AsString();
        rows << r;
    }
    q.Close();
    return rows;
}

// Reads the account of category 1 only. When there is none it returns false and leaves both
// amounts as the caller passed them.
bool ReadPrepayBalance(qint64 patientId, Money& cash, Money& transfer) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select XJYE00, ZZYE00 from SF_BRZHXX where BRID00 = :id and JFLBID = 1"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Open();
    const bool found = !q.IsEmpty();
    if (found) {
        cash = money(q.Field(0));
        transfer = money(q.Field(1));
    }
    q.Close();
    return found;
}

// Returns the first failed check as the text to show, or an empty text when the input passes. The
// checks run in order, so the later ones can count on a sensible date range and a non-empty
// serial. Equal dates are allowed, and so is today as the end date.
QString SettlementInputError(const TSettlementWindowState& s, const TSettlementParameters& P, const QDate& today) {
    if (s.RegistrationNo.trimmed().size() > 12) return QStringLiteral("挂号号不能超过12位!");
    if (s.FromDate > s.ToDate) return QStringLiteral("开始日期不能大于结束日期!");
    if (s.ToDate > today) return QStringLiteral("结束日期不能大于当前日期!");
    const QString serial = s.Serial.trimmed();
    if (serial.isEmpty()) return QStringLiteral("请输入票据号!");
    // The digits rule holds only while SF_PJHSC0 is not "1"; with "1" a serial may contain other
    // characters.
    if (P.SF_PJHSC0 != u"1" && serial != u"0" && !QRegularExpression(QStringLiteral("^[0-9]+$")).match(serial).hasMatch())
        return QStringLiteral("发票号") + serial + QStringLiteral("不合法,只能是数字");
    return QString();
}

// Gathers the pending rows by list number and turns each list that has entries into one line under
// its heading. The result only sorts the lines into blocking and warning; AcceptPendingItems
// decides what follows from them.
TPendingTexts PendingItemTexts(qint64 patientId, const TSettlementParameters& P) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select LIST00, ITEMDATE, ITEM00, GHRQ00, GHH000, NUM000 from kv_sf_pending_items(cast(:id as numeric), "
                            "cast(nullif(trim(:cf), '') as integer), cast(nullif(trim(:yj), '') as integer))"));
    // The two settings are texts. The nullif in the query turns a blank one into null, which would
    // otherwise fail the cast to integer.
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("cf"), P.YF_MZCFBLTS);
    q.Bind(QStringLiteral("yj"), P.YJ_XMYXTS);
    // Indexed directly by the list number 1 to 7, so slot 0 stays empty.
    QString lists[8];
    for (q.Open(); !q.Eof(); q.Next()) {
        const int list = q.Field(0).AsInteger();
        // Keeps the index inside the array and drops rows with nothing left pending. List 8, which
        // AcceptPendingBeforeSettling reports, is passed over here.
        if (list < 1 || list > 7 || q.Field(5).AsInteger() <= 0) continue;
        QString entry = monthDay(q.Field(1).AsString()) + q.Field(2).AsString();
        // List 7 entries carry no registration date or number.
        if (list != 7)
            entry += QStringLiteral("(挂号日期:") + monthDay(q.Field(3).AsString(), QStringLiteral("日,")) + QStringLiteral("挂号号:") +
                     q.Field(4).AsString() + QStringLiteral(")");
        lists[list] += entry;
    }
    q.Close();
    // The position is the list number, so the order must stay in step with the numbers that
    // kv_sf_pending_items returns.
    static const char* const heads[8] = {"", "有未更正的处方:", "有未更正的医技单:", "有未退款的处方:", "有未退款的医技单:",
                                         "有未记帐的处方:", "有未发药的处方:", "有未记帐的医技单:"};
    TPendingTexts t;
    // Only the setting "M" splits the texts: lists 1 and 2 then block and the others warn. With
    // rows in lists 1 and 6, "M" puts the first in Blocking and the second in Warning, while
    // another setting puts both in Warning.
    const bool blockUncorrected = P.SF_SFKYQZTKCZ == u"M";
    for (int i = 1; i <= 7; ++i) {
        if (lists[i].isEmpty()) continue;
        const QString text = QString::fromUtf8(heads[i]) + lists[i] + (i == 7 ? QStringLiteral("\r") : QStringLiteral(";\r"));
        if ((i == 1 || i == 2) && blockUncorrected) t.Blocking += text;
        else t.Warning += text;
    }
    return t;
}

// True lets the operation go on. "N" refuses on anything pending, "M" refuses on blocking texts
// and asks about the rest, "Y" asks, and another value passes without a word. The texts must have
// been built with the same parameters, as the last question depends on it.
bool AcceptPendingItems(const TPendingTexts& t, const TSettlementParameters& P, bool clearingOrOrderSite) {
    if (t.Warning.isEmpty() && t.Blocking.isEmpty()) return true;
    // Elsewhere the pending items do not hold up the work, and nothing is shown.
    if (!clearingOrOrderSite) return true;
    const QString& k = P.SF_SFKYQZTKCZ;
    if (k == u"N") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人还有") + t.Warning + t.Blocking + QStringLiteral("请找相关医生解决,然后再进行操作"),
                         IconInformation);
        return false;
    }
    if (k == u"M" && !t.Blocking.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人还有") + t.Blocking + QStringLiteral("请找相关医生解决,然后再进行操作"),
                         IconInformation);
        return false;
    }
    // Showing the warning alone is enough: "M" with a blocking text was refused above, and under
    // "Y" PendingItemTexts puts nothing in Blocking.
    if (k == u"Y" || k == u"M")
        return AskYesNoDefaultNo(QStringLiteral("该病人") + t.Warning + QStringLiteral("是否继续?"), QStringLiteral("提示信息"));
    return true;
}

// The last check before settling, with wording that depends on the mode: a card return lists the
// single items with their dates, the other modes name most kinds once. It reads the rows itself,
// without the day limits of PendingItemTexts and narrowed by the registration number.
bool AcceptPendingBeforeSettling(qint64 patientId, SettleMode mode, const TSettlementParameters& P, const QString& registrationNo) {
    const bool returning = mode == SettleMode::ReturnCard;
    // B collects what can refuse a card return, W the rest. When the account is kept, B stays
    // empty and uncorrected items count only if SF_SFFYGZTS is "Y".
    const bool blockUncorrected = mode != SettleMode::Keep && P.SF_SFKYQZTKCZ == u"M";
    const bool uncorrected = mode != SettleMode::Keep || P.SF_SFFYGZTS == u"Y";
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select LIST00, ITEMDATE, ITEM00, GHRQ00 from kv_sf_pending_items(cast(:id as numeric), null, null, :ghh)"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("ghh"), registrationNo.trimmed());
    QString W, B, unexecuted, lastClass;
    QSet<int> once;
    // However many rows a list has, its phrase appears once: three rows of list 5 give a single
    // "未记账的处方,".
    auto addOnce = [&](int list, const QString& text) {
        if (!once.contains(list)) W += text;
        once.insert(list);
    };
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString date = monthDay(q.Field(1).AsString()), item = q.Field(2).AsString(), visitDate = monthDay(q.Field(3).AsString());
        // Strips the quotation marks and one trailing comma from the item text, so that it reads
        // on into the words added after it.
        QString order = item;
        order.remove(u'"');
        if (order.endsWith(u',')) order.chop(1);
        switch (q.Field(0).AsInteger()) {
        case 5: addOnce(5, QStringLiteral("未记账的处方,")); break;
        case 6:
            if (returning) W += date + QStringLiteral("有未发药的") + item;
            else addOnce(6, QStringLiteral("未发药的处方,"));
            break;
        case 3:
            if (returning) W += date + QStringLiteral("未退款的") + item;
            else addOnce(3, QStringLiteral("未退款的处方,"));
            break;
        case 1:
            if (uncorrected) (blockUncorrected ? B : W) += visitDate + QStringLiteral("未更正的") + item;
            break;
        case 2:
            if (uncorrected) (blockUncorrected ? B : W) += visitDate + QStringLiteral("有未更正的") + order + QStringLiteral("医技项目,");
            break;
        case 4:
            if (returning) W += date + QStringLiteral("有未退款的") + order + QStringLiteral("医技项目,");
            else addOnce(4, QStringLiteral("未退款的医技项目,"));
            break;
        case 8:  // "item、department," per row; the class named is the last row's
            unexecuted += (returning ? date : QString()) + item;
            lastClass = q.Field(3).AsString();
            break;
        default: break;
        }
    }
    q.Close();
    if (!unexecuted.isEmpty())
        W += QStringLiteral("在") + unexecuted + QStringLiteral("有未执行的") + lastClass + QStringLiteral("医技项目,请找相关医生解决");
    if (W.isEmpty() && B.isEmpty()) return true;
    // Only a card return can be refused outright, under "N" for anything pending and under "M" for
    // uncorrected items. The remaining cases, clearing with blocking texts among them, come to the
    // question at the end.
    if (returning && P.SF_SFKYQZTKCZ == u"N") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人还有") + W + B + QStringLiteral("然后再进行退卡操作"), IconInformation);
        return false;
    }
    if (returning && P.SF_SFKYQZTKCZ == u"M" && !B.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人还有挂号日期为") + B + QStringLiteral("然后再进行退卡操作"), IconInformation);
        return false;
    }
    return AskYesNo(QStringLiteral("该病人还有") + W + B + QStringLiteral(",是否要结算!"), QStringLiteral("结算确认"));
}

// "0" means no receipt number: it is returned when SF_PJHSC0 is not "1" and also when the operator
// has no current serial. SF_YJJPJ0 selects which of the two receipt kinds is looked up.
QString GetPrepayReceiptNo(const TSettlementParameters& P) {
    if (P.SF_PJHSC0 != u"1") return QStringLiteral("0");
    DbQuery q(&dm().DBHis);
    const QString no = GetCurrentReceiptSerial(q, LoginSession.OperatorId, P.SF_YJJPJ0 == u"N" ? 2 : 7);
    return no.isEmpty() ? QStringLiteral("0") : no;
}

// Sums the unsettled lines of the account, 0 when there are none. While SF_ICKSFCYJS is 'N', lines
// whose item is IC_SFDM are left out. A blank IC_SFDM becomes null, and every line with an item
// number differs from null, so those all count.
Money RemainingUnsettled(qint64 patientId, int category) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select coalesce(sum(m.HJJE00), 0) from kv_sf_unsettled f join SF_FYMX00 m on m.DJH000 = f.DJH000 "
                            "where f.BRID00 = :id and f.JFLBID = :lb "
                            "and (SF_XT_GETCS('SF_ICKSFCYJS', 'N') <> 'N' or m.XMBH00::text is distinct from nullif(SF_XT_GETCS('IC_SFDM', ''), ''))"));
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("lb"), category);
    q.Open();
    const Money left = money(q.Field(0));
    q.Close();
    return left;
}

namespace {

// Runs on paths that are already failing, also inside a catch block, so an error of the rollback
// itself is swallowed; thrown on, it would hide the first failure. It may run twice for one
// failure, as after a refused refund: once in callRefundEntry and once in RunSettlementUnit.
void rollbackUnit() {
    try {
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

// The settle procedure; false (shown, rolled back) on a refusal.
bool callSettleProcedure(TSettlementWindowState& s, TSettlementOutcome& out) {
    // At sites with this switch, fee category 22 settles under the serial "0" even when formal
    // invoices are printed.
    const bool serialOmitted = SettlementSites.OmitsInvoiceSerialForMedicalAid && s.FeeCategory == 22;
    const QString serial = PrintFormalInvoiceFlag != u"N" && !serialOmitted ? s.Serial.trimmed() : QStringLiteral("0");
    // The amounts are those LoadFeeTotals left in the state, with Cash filling both AD_HJJE00 and
    // AD_ZFJE00. The dates, registration and disease argument are made by the same helpers as for
    // the fee reads.
    StoredProc p(QStringLiteral("SP_SF_BRFY00_JS0000"));
    p.In("AS_YBDJH0", QStringLiteral("0"))
        .In("AS_KSRQ00", ymd(s.FromDate))
        .In("AS_JSRQ00", ymd(s.ToDate))
        .In("AS_GHH000", regArg(s))
        .In("AS_ICKH00", s.CardNo.trimmed())
        .In("AD_BRID00", s.PatientId)
        .In("AD_JFLBID", s.AccountCategory)
        .In("AS_XM0000", s.Name)
        .In("AS_XB0000", s.Sex)
        .In("AD_BRFB00", s.FeeCategory)
        .In("AD_BRZJE0", s.Total.toDbText())
        .In("AD_JZJE00", s.Account.toDbText())
        .In("AD_GFJE00", s.Other.toDbText())
        .In("AD_HJJE00", s.Cash.toDbText())
        .In("AD_JMJE00", QStringLiteral("0"))
        .In("AS_ZPZH00", s.InsuranceCategory)
        .In("AD_GRZHZF", QStringLiteral("0"))
        .In("AD_TCJJZF", QStringLiteral("0"))
        .In("AD_ZFJE00", s.Cash.toDbText())
        .In("AD_JZY000", LoginSession.OperatorId)
        .In("AS_JZYXM0", LoginSession.OperatorName)
        .In("AD_JZYKS0", LoginSession.DeptId)
        .In("AS_JMYY00", QString())
        .In("AS_YJJXH0", serial.isEmpty() ? QStringLiteral("0") : serial)
        .In("AS_CZBZ00", SettleModeFlag(s.Mode))
        .In("AS_SFYB00", s.insured() ? QStringLiteral("Y") : QStringLiteral("N"))
        .In("AS_TSBZBH", FeeSetDiseaseArg(s))
        .In("as_SFDYFP", QStringLiteral("Y"))
        .Out("AD_XJYE00")
        .Out("AD_ZZYE00")
        .Out("AD_JZDH00")
        .Out("AD_ZFDJH0")
        .Messages()
        .Out("AD_HJJE01")
        .Out("AS_PJXH00");
    dm().ExecProc(p);
    // The procedure reports a refusal as a message and not as an exception, so this test must come
    // before its outputs are used.
    if (!p.YHMSG0().isEmpty()) {
        rollbackUnit();
        ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
        return false;
    }
    // The number goes into the outcome and the window state alike, since later steps receive one
    // or the other.
    out.settlementNo = s.SettlementNo = p.Value("AD_JZDH00").toLongLong();
    out.paymentDocumentNo = p.Value("AD_ZFDJH0").toLongLong();
    s.SettledTotal = Money::fromDbText(p.Text("AD_HJJE01"));
    out.serial = p.Text("AS_PJXH00");
    out.cashBalance = Money::fromDbText(p.Text("AD_XJYE00"));
    out.transferBalance = Money::fromDbText(p.Text("AD_ZZYE00"));
    return true;
}

// Pays out what is left on the account after the settle procedure, in the same unit. One receipt
// number serves both the cash and the transfer refund, and a refusal rolls back the settlement as
// well.
bool callRefundEntry(TSettlementWindowState& s, const TSettlementParameters& P, TSettlementOutcome& out) {
    const QString receipt = GetPrepayReceiptNo(P);
    StoredProc p(QStringLiteral("SP_SF_BRZHXX_JSTK"));
    p.In("AD_BRID00", s.PatientId)
        .In("AD_JFLBID", s.AccountCategory)
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AS_CZBZ00", SettleModeFlag(s.Mode))
        .In("AS_XJPJH0", receipt)
        .In("AS_ZZPJH0", receipt)
        .Out("AD_XJTKJE")
        .Out("AD_XJPJID")
        .Out("AS_XJPJXH")
        .Out("AD_ZZTKJE")
        .Out("AD_ZZPJID")
        .Out("AS_ZZPJXH")
        .Out("AD_XJYE00")
        .Out("AD_ZZYE00")
        .Messages();
    dm().ExecProc(p);
    if (!p.YHMSG0().isEmpty()) {
        rollbackUnit();
        ShowDetailMessage(QStringLiteral("病人退款操作失败,请稍侯再试!"), p.YHMSG0(), p.SYSMSG());
        return false;
    }
    out.cashRefund = Money::fromDbText(p.Text("AD_XJTKJE"));
    out.cashRefundMovement = p.Value("AD_XJPJID").toLongLong();
    out.cashRefundReceipt = p.Text("AS_XJPJXH");
    out.transferRefund = Money::fromDbText(p.Text("AD_ZZTKJE"));
    out.transferRefundMovement = p.Value("AD_ZZPJID").toLongLong();
    out.transferRefundReceipt = p.Text("AS_ZZPJXH");
    // Replaces the balances the settle procedure reported, as the refund has changed them since.
    out.cashBalance = Money::fromDbText(p.Text("AD_XJYE00"));
    out.transferBalance = Money::fromDbText(p.Text("AD_ZZYE00"));
    return true;
}

// The data centre's new number for a returned citizen card: the answer kept from an earlier try,
// or asked now with its pending row on the short connection. False (shown) when none came.
bool citizenCardNewNumber(const QString& cardNo, qint64 patientId, QString& newNo) {
    // The short connection keeps the request's row when the settlement's unit is rolled back, so a
    // later try can tell what was already sent.
    DbQuery q(&dm().DBShort);
    q.SetSql(QStringLiteral("select ZT0000, XKH000 from SF_SMKTKDJ where ICKH00 = :k"));
    q.Bind(QStringLiteral("k"), cardNo);
    q.Open();
    // State '0' is a request without an answer, '1' an answer kept for use, '2' an answer already
    // used. No row, '2' or '1' without a number leads straight to a new request.
    const QString state = q.IsEmpty() ? QString() : q.Field(0).AsString(), kept = q.Field(1).AsString().trimmed();
    q.Close();
    if (state == u"1" && !kept.isEmpty()) {
        newNo = kept;  // answered before: nothing is sent again
        return true;
    }
    if (state == u"0") {
        // sent before and never answered: sent again only while the centre still holds the old number
        CitizenRecordRead held;
        QString read;
        try {
            // The centre gets the number without its first four characters: "PTYBPT123" is asked
            // for as "PT123".
            read = ReadCitizenRecord(cardNo.mid(4), held);
        } catch (const std::runtime_error& e) {
            read = QString::fromUtf8(e.what());
        }
        // The row stays at '0' here, so the next try checks with the centre again before anything
        // is sent.
        if (read.trimmed().isEmpty() || CitizenServiceRefused(read)) {
            ShowWarningBox(QStringLiteral("该市民卡的退卡已提交数据中心,但未收到数据中心的回复,请与数据中心核对后再退卡！") + read);
            return false;
        }
    }
    // Written before the centre is called. If the program stops between sending and answer, the
    // '0' remains and the next try goes through the check above instead of blindly sending again.
    q.SetSql(QStringLiteral("insert into SF_SMKTKDJ (ICKH00, BRID00, ZT0000, CZY000) values (:k, :id, '0', :op) "
                            "on conflict (ICKH00) do update set ZT0000 = '0', XKH000 = null, BRID00 = excluded.BRID00, "
                            "CZY000 = excluded.CZY000, FSSJ00 = localtimestamp(0)"));
    q.Bind(QStringLiteral("k"), cardNo);
    q.Bind(QStringLiteral("id"), patientId);
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.ExecSQL();
    QString reply;
    try {
        reply = ChangeCitizenCardSsid(cardNo.mid(4), QString());
    } catch (const std::runtime_error& e) {
        // The exception's text takes the place of the reply, so it goes through the same test as
        // an answer and is shown to the operator.
        reply = QString::fromUtf8(e.what());
    }
    if (reply.trimmed().isEmpty() || CitizenServiceRefused(reply) || reply.trimmed().size() > 40) {
        // refused or never sent: the centre changed nothing, so nothing waits
        q.SetSql(QStringLiteral("delete from SF_SMKTKDJ where ICKH00 = :k and ZT0000 = '0'"));
        q.Bind(QStringLiteral("k"), cardNo);
        q.ExecSQL();
        ShowWarningBox(QStringLiteral("提交数据中心失败，请重试！") + reply);
        return false;
    }
    newNo = reply.trimmed();
    // From here the number is kept: if the settlement is rolled back later, the next try takes it
    // from this row and does not ask the centre again.
    q.SetSql(QStringLiteral("update SF_SMKTKDJ set ZT0000 = '1', XKH000 = :n where ICKH00 = :k"));
    q.Bind(QStringLiteral("n"), newNo);
    q.Bind(QStringLiteral("k"), cardNo);
    q.ExecSQL();
    return true;
}

bool returnCitizenCard(const TSettlementWindowState& s, TSettlementOutcome& out) {
    return ReturnCitizenCardInUnit(s.CardNo, s.PatientId, out.citizenCardNewNo);
}

// The hospital card given back with the balance is out of use from this settlement on (returned,
// '3'), as the card return of the account window leaves it, with its card-business journal row;
// its recycling after the commit takes only such a card.
void markHospitalCardReturned(const TSettlementWindowState& s) {
    // The shared query may still be open from an earlier use, so it is closed before it gets new
    // text.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select kv_sf_return_hospital_card(:k, cast(:b as numeric), cast(:op as numeric))"));
    q.Bind(QStringLiteral("k"), s.CardNo.trimmed());
    q.Bind(QStringLiteral("b"), s.PatientId);
    q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
    q.Open();
    q.Close();
}

}  // namespace

// Holds the amount through the shared query; nothing is held for zero or less. The giving back
// below finds a hold by the database session that made it, not by its amount.
void HoldStopLimit(qint64 patientId, Money amount) {
    if (amount <= Money()) return;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select kv_sf_stop_limit_hold(:b, cast(:a as numeric))"));
    q.Bind(QStringLiteral("b"), patientId);
    q.Bind(QStringLiteral("a"), amount.toDbText());
    q.Open();
    q.Close();
}

namespace {
// The held limits of `holder` (0: none) and of dead desks given back; the amount that came back.
Money giveBackHeld(DbQuery& q, qint64 patientId, int holder) {
    q.SetSql(QStringLiteral("select kv_sf_stop_limit_give_back(:b, cast(:h as integer))"));
    q.Bind(QStringLiteral("b"), patientId);
    // Without a holder null is bound, and the function then gives back only what dead desks left.
    q.Bind(QStringLiteral("h"), holder > 0 ? QVariant(holder) : QVariant());
    q.Open();
    const Money back = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return back;
}
}  // namespace

// The amount only decides whether there is anything to do; the function itself gives back whatever
// this desk holds for the patient.
void GiveBackStopLimit(qint64 patientId, Money amount) {
    if (amount <= Money()) return;
    // The session number is taken from the main connection, because the short transaction runs in
    // a session of its own that holds nothing.
    const int holder = dm().DBHis.backendPid();
    dm().RunShortTransaction([&](DbQuery& q) { giveBackHeld(q, patientId, holder); });
}

// The same giving back inside the caller's unit, so a rollback of that unit restores the hold.
void GiveBackStopLimitInUnit(qint64 patientId) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    giveBackHeld(q, patientId, dm().DBHis.backendPid());
}

// True only when an amount above zero came back.
bool GiveBackLeftStopLimits(qint64 patientId) {
    Money back;
    dm().RunShortTransaction([&](DbQuery& q) { back = giveBackHeld(q, patientId, 0); });
    return back > Money();
}

// Runs on the short connection, which cannot see the settlement until its unit is committed, so it
// belongs after the commit.
void StampSettlementTime(qint64 settlementNo) {
    DbQuery q(&dm().DBShort);
    q.SetSql(QStringLiteral("call SP_SF_JZB000_JZSJ(cast(:jz as numeric))"));
    q.Bind(QStringLiteral("jz"), settlementNo);
    q.ExecSQL();
}

void LinkWalletRecordToSettlement(qint64 settlementNo, qint64 recordNo) {
    // Zero or less in either number means there is no settlement or no wallet record, and so
    // nothing to link.
    if (settlementNo <= 0 || recordNo <= 0) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("call SP_SF_BRJFB0_JZDH(cast(:djh as numeric), cast(:jz as numeric))"));
    q.Bind(QStringLiteral("jz"), settlementNo);
    q.Bind(QStringLiteral("djh"), recordNo);
    q.ExecSQL();
}

// Decides which way a returned card goes: through the data centre for this prefix, otherwise as a
// hospital card. Capitals matter in the comparison.
bool IsCitizenCardNo(const QString& cardNo) { return cardNo.trimmed().startsWith(QLatin1String("PTYBPT")); }

// Gets the centre's number first and then puts it on the card in the caller's unit. It does not
// roll back on a refusal; the caller must. newNo is set only after both steps succeed, so a filled
// number shows that there is an answer to mark as used.
bool ReturnCitizenCardInUnit(const QString& cardNo, qint64 patientId, QString& newNo) {
    QString answer;
    if (!citizenCardNewNumber(cardNo, patientId, answer)) return false;
    StoredProc p(QStringLiteral("SP_SF_SMKTK_CARD"));
    p.In("AS_ICKH00", cardNo).In("AS_XKH000", answer).Messages();
    dm().ExecProc(p);
    if (!p.YHMSG0().isEmpty()) {
        ShowDetailMessage(QStringLiteral("更新回收卡号失败！"), p.YHMSG0(), p.SYSMSG());
        return false;
    }
    newNo = answer;
    return true;
}

// Uses the main connection, unlike the code that wrote the row, so that the mark stands or falls
// with the settlement.
void MarkCitizenCardAnswerUsed(const QString& cardNo) {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("update SF_SMKTKDJ set ZT0000 = '2' where ICKH00 = :k"));
    q.Bind(QStringLiteral("k"), cardNo);
    q.ExecSQL();
}

// Runs the whole settlement: wallet credit, pre-settlement figures, settle procedure, insured
// branch, closing steps and commit. A return before the commit leaves out.committed unset, the
// failure already having been shown or the trial rolled back. hasLines false skips settling and
// insurance but still allows the refund and the card return.
TSettlementOutcome RunSettlementUnit(TSettlementWindowState& s, bool hasLines, const TSettlementParameters& P) {
    TSettlementOutcome out;
    bool walletDebitDue = false;
    // an earlier debit of the card that never reached the account is booked first, on its own
    if (s.EWalletTopUpRequest > Money() && !RecoverEWalletTopUp(LoginSession.OperatorId)) return out;
    try {
        // the e-wallet credit the fee desk asked for, in this unit: closing without settling leaves none
        if (s.EWalletTopUpRequest > Money()) {
            // Credits only as much as the balance has fallen since before the charge, and at most
            // the amount requested. With 100 before, 70 now and 50 requested it credits 30; with
            // 30 now the fall is 70 and it credits 50. If the balance has not fallen, there is
            // neither a credit nor a debit.
            const Money fell = s.BalanceBeforeCharge - Money::fromDbText(GetPrepayBalance(QString::number(s.PatientId)));
            s.EWalletTopUpAmount = std::min(fell, s.EWalletTopUpRequest);
            if (s.EWalletTopUpAmount > Money()) {
                if (!TopUpPrepayFromEWallet(static_cast<double>(s.PatientId), s.EWalletTopUpAmount, s.EWalletTopUpRecordNo)) {
                    rollbackUnit();
                    // The credit was rolled back, so the state must not go on showing an amount
                    // for it.
                    s.EWalletTopUpAmount = Money();
                    return out;
                }
                // The account is credited but the card not yet debited; finish must take the money
                // from the card before the commit.
                walletDebitDue = true;
            }
        }
        if (s.HasPresettlement) {
            // the pre-settlement's figures on the account, kept by the window until this unit
            const TInsuranceExchangeState latest = InsuranceExchangeState;
            // StoreInsurancePresettlement is given only the patient, so the kept figures are put
            // into the shared exchange state for the call and the latest ones are put back after
            // it.
            InsuranceExchangeState = s.Presettlement;
            StoreInsurancePresettlement(static_cast<double>(s.PatientId));
            InsuranceExchangeState = latest;
        }
        if (hasLines && !callSettleProcedure(s, out)) return out;
        // The settle procedure would have reported the balances; without lines they are read
        // directly.
        if (!hasLines) ReadPrepayBalance(s.PatientId, out.cashBalance, out.transferBalance);
        // the rest of the unit before its commit: false when refused (shown)
        auto finish = [&]() -> bool {
            // The steps run in this order on purpose: the refund needs the settled account, and
            // the card debit comes after the other steps that can refuse, so that no card is
            // debited for a settlement refused here.
            if (s.Mode != SettleMode::Keep && !callRefundEntry(s, P, out)) return false;
            if (s.Mode == SettleMode::ReturnCard && IsCitizenCardNo(s.CardNo) && !returnCitizenCard(s, out)) return false;
            if (s.Mode == SettleMode::ReturnCard && !s.CardNo.trimmed().isEmpty() && !IsCitizenCardNo(s.CardNo))
                markHospitalCardReturned(s);
            if (walletDebitDue) {
                LinkWalletRecordToSettlement(out.settlementNo, s.EWalletTopUpRecordNo);
                if (!PayFromEWallet(QStringLiteral("0"), static_cast<double>(s.PatientId), static_cast<double>(s.EWalletTopUpRecordNo),
                                    s.EWalletTopUpAmount, EWalletUnit::Caller))
                    return false;
            }
            // the centre's answer is used by this settlement: marked with it, so a rollback leaves it kept
            if (!out.citizenCardNewNo.isEmpty()) MarkCitizenCardAnswerUsed(s.CardNo);
            return true;
        };
        // True once the insured branch has run finish and committed. Without it the refund and the
        // wallet debit would be carried out a second time below.
        bool committedByExchange = false;
        if (s.insured() && hasLines) {
            TInsuredSettlementContext ctx{&s, &out, &P, finish};
            switch (RunInsuredSettlement(ctx)) {
            case InsuredBranchEnd::Committed: committedByExchange = true; break;
            // The unit is still open with the settle procedure's work in it, so it goes on to
            // finish and the commit below.
            case InsuredBranchEnd::SelfPay: break;
            case InsuredBranchEnd::SelfPayAfresh:
                rollbackUnit();
                // Set before the second run so that the patient counts as uninsured there. The
                // rollback also removed the wallet credit, and as the request still stands, the
                // second run works it out and books it again.
                s.NoInsurance = true;
                return RunSettlementUnit(s, hasLines, P);
            case InsuredBranchEnd::Stopped: rollbackUnit(); return out;
            }
        }
        // Also ends a trial that the insured branch did not finish, before any refund or card step
        // is run.
        if (s.PresettleFlag == u"1") {
            rollbackUnit();  // a pre-settlement is a trial: nothing of it stays
            return out;
        }
        if (!committedByExchange) {
            if (!finish()) {
                rollbackUnit();
                return out;
            }
            ExecSql(QStringLiteral("Commit"));
        }
    } catch (const EDatabaseError& e) {
        rollbackUnit();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return out;
    }
    // Reached after either commit, the one above or that of the exchange.
    out.committed = true;
    if (walletDebitDue) {
        // Cleared only now that the debit is committed; on the earlier returns the request stays,
        // so another try can make the top-up again.
        s.EWalletTopUpRequest = s.EWalletTopUpAmount = Money();
        DeleteEWalletLog();
    }
    if (out.insured && s.EWalletPayAmount > Money()) {
        s.EWalletPayAmount = Money();  // debited with the insured self-paid part
        DeleteEWalletLog();
    }
    return out;
}
