/*
 * Runs a resident scheme submission from the fee grid to a recorded settlement, and takes it back
 * again. BuildItemRows turns the grid into upload rows. Submit opens a journal row, then
 * registers, uploads and settles through the shared bridge object, saving its progress after each
 * confirmed call. Once a registration number exists, a later failure goes through Withdraw, which
 * undoes the calls in reverse order. The parsed settlement reply stays in returned_, so record
 * works only after Submit has filled and checked it. OpenSubmissions lists what stayed unfinished,
 * and WithdrawOpen rebuilds a submission from such a row so that the same undo steps can run.
 */
#include "charging/residentscheme.h"

#include "charging/shelfpackages.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/plainquestion.h"

#include <QDebug>
#include <QRegularExpression>

namespace residentscheme {

// The one table behind three steps: which names the settlement reply must contain, how long each
// text may be, and how record names its parameters. A change here therefore also changes the
// parameters passed to SP_SF_PYJMYB_REG000. The list is a function-local static, so the returned
// reference stays valid between calls.
const QList<QPair<QString, int>>& RecordColumns() {
    static const QList<QPair<QString, int>> columns{
        {QStringLiteral("XM"), 20},     {QStringLiteral("XB"), 3},       {QStringLiteral("CSNY"), 8},    {QStringLiteral("GMSFHM"), 20},
        {QStringLiteral("DWMC"), 40},   {QStringLiteral("LXRDH"), 20},   {QStringLiteral("ZKBH"), 20},   {QStringLiteral("ZYH"), 12},
        {QStringLiteral("BQDM"), 3},    {QStringLiteral("RYRQ"), 8},     {QStringLiteral("CYRQ"), 8},    {QStringLiteral("RYZD"), 40},
        {QStringLiteral("CYZD"), 40},   {QStringLiteral("BZDM"), 3},     {QStringLiteral("ZFYY"), 100},  {QStringLiteral("DEJSBZ"), 3},
        {QStringLiteral("YLFYZE"), 0},  {QStringLiteral("SBZFJE"), 0},   {QStringLiteral("QFJE"), 0},    {QStringLiteral("GRZFJE1"), 0},
        {QStringLiteral("GRZFJE2"), 0}, {QStringLiteral("CXZFJE"), 0}};
    return columns;
}

// Cuts before trimming, so the result can be shorter than the limit but not longer. With 3 bytes,
// "男性" (4 bytes in GBK) becomes "男", because the third byte would split the second character.
QString CutBytes(const QString& text, int bytes) { return gbk::leftBytes(text, bytes).trimmed(); }

bool TotalsAgree(Money scheme, Money window) { return std::abs(scheme.toFen() - window.toFen()) < 5; }

// Surrounding blanks are trimmed before the pattern is applied. "12.5" and "0" pass; "12.345",
// "-3", "1,200" and an empty text give nullopt, as do more than 12 digits before the point.
// Callers must test the result before dereferencing it.
std::optional<Money> SchemeAmount(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^\\d{1,12}(\\.\\d{1,2})?$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch()) return std::nullopt;
    return Money::tryParse(t);
}

// Runs through the whole list without stopping at the first match, which is what lets a later
// entry win. An absent name and an empty value both give an empty text; rsHas tells them apart.
QString ReturnedValue(const TBridgeRow& values, const QString& name) {
    QString found;
    for (const auto& p : values)
        if (p.first.trimmed().compare(name, Qt::CaseInsensitive) == 0) found = p.second;
    return found;
}

QList<TResidentOpenSubmission> OpenSubmissions(qint64 visitId, const QString& desk) {
    QList<TResidentOpenSubmission> open;
    DbQuery q(&dm().DBHis);
    // State "4", which Submit writes when the registration itself fails, is left out because there
    // is nothing to withdraw at the scheme. The coalesce calls turn nulls into empty texts, and
    // ordering by JLID00 lists the rows by journal number.
    q.SetSql(QStringLiteral("select JLID00, BRID00, PYWLSH, ZT0000, coalesce(BZJD00, ''), coalesce(PJZJLH, ''), coalesce(PJSYWH, ''),"
                            " coalesce(BZ0000, ''), to_char(KSSJ00, 'YYYY.MM.DD HH24:MI') from SF_PYYBJL"
                            " where JKLB00 = :k and GHID00 = cast(:g as numeric) and ZT0000 in ('0', '1', '3') order by JLID00"));
    q.Bind(QStringLiteral("k"), desk);
    q.Bind(QStringLiteral("g"), visitId);
    for (q.Open(); !q.Eof(); q.Next()) {
        TResidentOpenSubmission o;
        o.journalId = q.Field(0).AsString().toLongLong();
        o.patientId = q.Field(1).AsString().toLongLong();
        o.serial = q.Field(2).AsString();
        o.state = q.Field(3).AsString();
        o.lastCall = q.Field(4).AsString();
        // Trimmed because emptiness carries meaning later: active() tests the registration number,
        // and WithdrawOpen takes a settlement number as proof of a settlement. A value of blanks
        // alone would pass both tests.
        o.jzjlh = q.Field(5).AsString().trimmed();
        o.jsywh = q.Field(6).AsString().trimmed();
        o.note = q.Field(7).AsString();
        o.started = q.Field(8).AsString();
        open << o;
    }
    q.Close();
    return open;
}

}  // namespace residentscheme

namespace {

using namespace residentscheme;

QString rsValue(const TBridgeRow& values, const QString& name) { return residentscheme::ReturnedValue(values, name); }

// Matches names as ReturnedValue does, trimmed and without regard to case, so a column reported as
// present can also be read.
bool rsHas(const TBridgeRow& values, const QString& name) {
    for (const auto& p : values)
        if (p.first.trimmed().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A flag of 2001 that is set: neither "0" nor absent.
bool rsFlagged(const QString& flag) { return !flag.trimmed().isEmpty() && flag.trimmed() != u"0"; }

HNHISFieldData rsField(const char* name, const QString& value) { return HNHISFieldData{0, QString::fromLatin1(name), value}; }

// One item row of 3001: the 17 named fields, then an empty 18th place. JZJLH is filled at the upload.
TBridgeItemRow rsItem(const QString& xmxh, const QString& xmbh, const QString& yyxmbh, const QString& xmmc, const QString& fldm,
                      const QString& jg, const QString& mcyl, const QString& zfbl, const QString& je) {
    // The order is fixed: Submit writes the registration number into place 0 and the date into
    // place 2 by index, not by name. Moving a field means changing those two lines as well.
    return {rsField("JZJLH", QString()), rsField("XMXH", xmxh),  rsField("FYRQ", QString()), rsField("XMBH", xmbh),
            rsField("YYXMBH", yyxmbh),   rsField("XMMC", xmmc),  rsField("SPMC", QString()), rsField("FLDM", fldm),
            rsField("YPGG", QString()),  rsField("YPJX", QString()), rsField("YPYF", QString()), rsField("YPJL", QString()),
            rsField("JG", jg),           rsField("MCYL", mcyl),  rsField("ZFBL", zfbl),      rsField("JE", je),
            rsField("BZ", QString()),    HNHISFieldData{}};
}

// A plain decimal text of an amount: "1.5", "0.0833".
QString rsPlain(Money m) {
    QString t = m.toString(4);
    // Zeros are removed only behind a decimal point: "1.5000" becomes "1.5" and "2.0000" becomes
    // "2." and then "2". Without this test a text such as "100" would shrink to "1".
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t;
}

// The scheme's code of a component (the residents' fee class, the patient's centre class); empty
// without a mapping.
QString rsComponentCode(const QString& drugId, const QString& centreClass) {
    DbQuery q(&dm().DBHis);
    // Only mappings marked 'Y' in SFYP00 count, for the residents' fee class and the given centre
    // class. There is no ordering, so if several mappings match, which one is taken is not
    // defined. A database error is not caught here; it ends BuildItemRows with its message.
    q.SetSql(QStringLiteral("select a.YBXMBH from VW_SF_YBSFDY a join bm_brfbb0 b on b.fbbh00 = a.fbbh00"
                            " where a.SFXMID = cast(:id as numeric) and a.YBZXLB = :zx and a.SFYP00 = 'Y' and b.fbmc00 = :fb limit 1"));
    q.Bind(QStringLiteral("id"), drugId.toLongLong());
    q.Bind(QStringLiteral("zx"), centreClass);
    q.Bind(QStringLiteral("fb"), kSchemeFeeClass);
    q.Open();
    const QString code = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    return code;
}

}  // namespace

// Works from the grid alone and sends nothing, so a failure here leaves nothing to withdraw. On
// success `out` holds rows whose registration number and date are still empty; on failure it is
// empty and `error` holds the text.
bool ResidentSchemeSubmitter::BuildItemRows(const FeeGridRows& g, bool chronic, const QString& centreClass,
                                            const std::function<QString(int)>& hospitalCode, QList<TBridgeItemRow>& out,
                                            QString& error) {
    out.clear();
    error.clear();
    const int mode = LoadedParameters.YF_CFMXJE_CZFS;
    try {
        for (int r = 1; r < g.RowCount(); ++r) {
            // Row 0 is not read; unused rows and rows without a name are passed over. For chronic
            // submissions the skipped rows leave gaps in the numbering: with grid row 2 blank, the
            // items are numbered 1 and 3.
            if (!g.InUse(r) || g.Cell(FeeCol::Name, r).trimmed().isEmpty()) continue;
            TShelfPackage pack;
            // The chronic test comes first, so the package lookup is not made for chronic
            // submissions and their rows go out as they stand. When Read returns true, the row is
            // replaced by its components, which take the running numbers: a plain item, a package
            // of two and another plain item become 0, then 1 and 2, then 3.
            if (!chronic && shelfpackages::Read(g.Hidden(FeeHid::DocKind, r).trimmed(), g.Hidden(FeeHid::ItemId, r),
                                                g.Hidden(FeeHid::DeptNo, r), g.Hidden(FeeHid::DocLineId, r), g.Cell(FeeCol::Qty, r),
                                                mode, pack)) {
                // the package's contents go instead of the package
                // the mapping keeps no ratio of its own: a component pays as its package's line does
                for (const TShelfComponent& c : pack.components)
                    out << rsItem(QString::number(out.size()), rsComponentCode(c.drugId, centreClass), c.code, c.name,
                                  g.Hidden(FeeHid::InvoiceItemCode, r).trimmed(), rsPlain(c.price), rsPlain(c.quantity),
                                  g.Hidden(FeeHid::Ratio, r).trimmed(), rsPlain(c.amount));
                continue;
            }
            // chronic rows are numbered by grid row from 1, special items by entry from 0
            out << rsItem(chronic ? QString::number(r) : QString::number(out.size()), g.Hidden(FeeHid::InsItemCode, r).trimmed(),
                          hospitalCode(r), g.Cell(FeeCol::Name, r).trimmed(), g.Hidden(FeeHid::InvoiceItemCode, r).trimmed(),
                          g.Cell(FeeCol::Price, r).trimmed(), g.Cell(FeeCol::Qty, r).trimmed(), g.Hidden(FeeHid::Ratio, r).trimmed(),
                          g.Cell(FeeCol::Amount, r).trimmed());
        }
    } catch (const EDatabaseError& e) {
        // Rows built before the error are dropped, so a caller cannot send part of the grid by
        // mistake.
        out.clear();
        error = e.message();
        return false;
    }
    return true;
}

// The single way to the bridge for each step. `last` is the index of the final pair in `params`,
// not a count: 0 for the one-pair upload, 3 for the four-pair settlement. Only the result "1"
// counts as success; any other text, including an empty one, is a failure. Reply values are left
// in the shared bridge object, where the caller reads them.
bool ResidentSchemeSubmitter::call(int position, TBridgeParams& params, int last) {
    ISchemeBridges& b = SchemeBridges();
    b.BridgeFunctionIndex = position;
    b.BridgeResultTable.clear();
    QString result;
    b.CallHnBridgeFunction(position, params, last, result);
    return result.trimmed() == u"1";
}

// Writes the present numbers of the submission together with its state and last call. It has its
// own short transaction and does not pass an error on, so a journal that cannot be written does
// not stop an exchange or a withdrawal already under way.
void ResidentSchemeSubmitter::journal(const TResidentSubmission& s, const QString& state, const QString& lastCall,
                                      const QString& note) {
    if (s.journalId == 0) return;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYJMYBJL_EDIT"));
            // The amount stays null until the settlement has answered, so a row without a
            // settlement differs from one with an amount.
            p.In("AD_JLID00", s.journalId).In("AS_ZT0000", state).In("AS_BZJD00", lastCall).In("AS_PJZJLH", s.jzjlh)
                .In("AS_PJSYWH", s.jsywh).In("AD_PZJE00", s.settled ? QVariant(s.total.toDbText()) : QVariant())
                .In("AS_BZ0000", note).Messages();
            dm().ExecProcIn(q, p);
        });
    } catch (const EDatabaseError& e) {
        // the row stays open as it was: the next opening still offers it
        qWarning() << "residents' scheme journal" << s.journalId << "not updated:" << e.message();
    }
}

// Each step depends on the one before: the registration supplies the number that the later calls
// carry, and the settlement comes only after the upload is confirmed. Before the registration
// succeeds a failure simply returns; after it, the way out is a withdrawal. The journal row is
// created before the first call, and without it nothing is sent.
ResidentSchemeSubmitter::Outcome ResidentSchemeSubmitter::Submit(const QList<TBridgeItemRow>& items,
                                                                 const TResidentSubmissionInput& in, TResidentSubmission& s) {
    ISchemeBridges& b = SchemeBridges();
    // every start begins from nothing: a withdrawal never sends an earlier submission's numbers
    s = TResidentSubmission();
    s.patientId = in.patientId;
    s.preEstimate = in.preEstimate;
    returned_.clear();
    try {
        QString refusal;
        dm().RunShortTransaction([&](DbQuery& q) {
            // drawn in the journal's own unit: a refused submission leaves the desk's unit untouched
            if (!in.preEstimate) {
                // A sequence value is not given back on rollback, so a refused submission can
                // leave a gap in the document numbers. A pre-estimate draws none and keeps docNo
                // at 0.
                q.SetSql(QStringLiteral("select nextval(CAST(:seq AS regclass)) as num"));
                q.Bind(QStringLiteral("seq"), QStringLiteral("SQ_SF_BRJFB0_DJH000"));
                q.Open();
                s.docNo = q.Field(0).AsInt64();
                q.Close();
            }
            StoredProc p(QStringLiteral("SP_SF_PYJMYBJL_ADD"));
            p.In("AD_BRID00", in.patientId).In("AD_GHID00", in.visitId)
                .In("AS_PYWLSH", in.preEstimate ? QStringLiteral("预估算") : QString::number(s.docNo))
                .In("AS_JZLB00", in.chronic ? QStringLiteral("12") : QStringLiteral("22"))
                .In("AS_YGBZ00", in.preEstimate ? QStringLiteral("Y") : QStringLiteral("N")).Out("AD_JLID00").Messages();
            dm().ExecProcIn(q, p);
            // The procedure reports a refusal as message text rather than as an exception, so both
            // ways must be handled. The journal number is taken only when the text is empty.
            refusal = p.YHMSG0();
            if (refusal.isEmpty()) s.journalId = p.Text(QStringLiteral("AD_JLID00")).toLongLong();
        });
        if (!refusal.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), refusal, IconWarning);
            // Clears the document number already drawn, so the caller does not hold a half-filled
            // submission.
            s = TResidentSubmission();
            return Outcome::NotSent;
        }
    } catch (const EDatabaseError& e) {
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录提交番禺居民医保日志时发生错误:") + e.message(), IconError);
        s = TResidentSubmission();
        return Outcome::NotSent;
    }
    // the scheme's day is the server's
    const QString today = GetServerDateText(QStringLiteral("YYYYMMDD"));
    const QString diseaseName = b.GetHnBridgeDiseaseName(in.diseaseCode);
    // The bridge supplies the parameter names for a position, and the values are matched to them
    // purely by order. The value lists below must therefore keep the order of those names, with
    // the function number first. Too few values leave the remaining parameters empty; surplus ones
    // are ignored.
    auto loaded = [&](int position, const QStringList& values) {
        TBridgeParams params;
        b.BridgeFunctionIndex = position;
        b.LoadHnBridgeParamNames(position, params);
        params.append({QString(), QString()});  // the list ends with an empty pair
        for (int k = 0; k < params.size() - 1; ++k) params[k].second = values.value(k);
        return params;
    };

    // registration
    const int regAt = in.chronic ? kRegisterChronic : kRegister;
    const QString regNo = in.chronic ? QStringLiteral("2040") : QStringLiteral("2001");
    // The two registrations order their values differently: the chronic one has the date twice and
    // the licence number near its end, while the other carries the disease code, address and
    // phone. An empty QString() holds a place and cannot be dropped without shifting the values
    // after it.
    const QStringList regValues =
        in.chronic ? QStringList{regNo, in.idNumber, QString(), QStringLiteral("12"), QStringLiteral("1"), in.registrationNo.trimmed(),
                                 today, today, diseaseName, QString(), QString(), QString(), in.licenceNo, in.approvalNo}
                   : QStringList{regNo, in.idNumber, QString(), QStringLiteral("22"), QStringLiteral("12"), in.registrationNo, today,
                                 diseaseName, in.diseaseCode, QString(), QString(), QString(), in.approvalNo, in.address, in.phone,
                                 QString(), QString(), QString()};
    TBridgeParams reg = loaded(regAt, regValues);
    if (!call(regAt, reg, int(reg.size()) - 1)) {
        // State "4" closes the row for OpenSubmissions. No withdrawal follows, as there is no
        // registration number to take back.
        journal(s, QStringLiteral("4"), QString(), QStringLiteral("医保未登记"));
        return Outcome::Refused;
    }
    s.jzjlh = rsValue(b.BridgeReturnValues, QStringLiteral("JZJLH")).trimmed();
    s.secondReturn = rsValue(b.BridgeReturnValues, QStringLiteral("ZYBZ"));
    s.referral = rsValue(b.BridgeReturnValues, QStringLiteral("ECFYSPBZ"));
    if (s.jzjlh.isEmpty()) {
        // registered, but without its number nothing can be taken back
        journal(s, QStringLiteral("3"), regNo, QStringLiteral("医保未返回就医登记号,请与医保核对"));
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保未返回就医登记号,系统操作终止！已记入提交日志,请与医保核对!"), IconError);
        return Outcome::LeftOpen;
    }
    // The first journal entry that carries the registration number. From here on the row alone is
    // enough for WithdrawOpen to take the registration back after a restart.
    journal(s, QStringLiteral("0"), regNo, QString());
    // The common exit for later failures. It withdraws quietly, because the failing step or the
    // caller reports the reason, and becomes LeftOpen when the scheme did not confirm each undo
    // call.
    auto withdrawn = [&] { return Withdraw(s, true) ? Outcome::Withdrawn : Outcome::LeftOpen; };

    if (!in.chronic) {
        const struct {
            const QString& flag;
            const char* text;
        } questions[] = {{s.secondReturn, "医保返回该病人为二次返院，确定继续操作吗？"}, {s.referral, "医保返回该病人为转诊转院，确定继续操作吗？"}};
        // Both flags can be set, and then both questions are asked in turn. The first refusal ends
        // the submission.
        for (const auto& qn : questions) {
            if (!rsFlagged(qn.flag)) continue;
            if (!AskYesNoWithoutIcon(QString::fromUtf8(qn.text), QStringLiteral("提示"))) {
                // Nothing has been uploaded yet, so only the registration is cancelled and the
                // item undo is left out.
                return Withdraw(s, true, true) ? Outcome::Stopped : Outcome::LeftOpen;
            }
        }
    }

    // the items
    b.BridgeItemRows = items;
    // The registration number and date exist only now, so they are filled into the bridge's own
    // copy of the rows; the caller's `items` stay unchanged.
    for (TBridgeItemRow& row : b.BridgeItemRows) {
        row[0].Value = s.jzjlh;
        row[2].Value = today;
    }
    TBridgeParams upload{{QStringLiteral("FN"), QStringLiteral("3001")}};
    const bool uploaded = call(kUpload, upload, 0);
    // Cleared whether or not the upload succeeded, so the rows do not remain in the shared bridge
    // object for later calls.
    b.BridgeItemRows.clear();
    if (!uploaded) return withdrawn();
    journal(s, QStringLiteral("0"), QStringLiteral("3001"), QString());

    if (!in.chronic) {
        TBridgeParams pre = loaded(kPreSettle, {QStringLiteral("2006"), s.jzjlh, today, diseaseName, in.diseaseCode, QString(), QString(),
                                                QStringLiteral("5"), QString(), QString(), QString()});
        if (!call(kPreSettle, pre, int(pre.size()) - 1)) return withdrawn();
        journal(s, QStringLiteral("0"), QStringLiteral("2006"), QString());
    }

    TBridgeParams settle{{QStringLiteral("FN"), QStringLiteral("2004")},
                         {QStringLiteral("JZJLH"), s.jzjlh},
                         {QStringLiteral("JSBZ"), QStringLiteral("1")},
                         {QString(), QString()}};
    if (!call(kSettle, settle, 3)) return withdrawn();
    // Set before the reply is examined: the scheme has settled even if the answer turns out
    // unusable, and Withdraw needs this flag to begin with 2005.
    s.settled = true;
    // A copy, so the checks below do not depend on the shared bridge object staying unchanged.
    const TBridgeRow reply = b.BridgeReturnValues;
    s.jsywh = rsValue(reply, QStringLiteral("JSYWH")).trimmed();
    // Saved before the reply is checked, so the settlement number is already in the journal if the
    // program ends during the checks. The total is not yet known at this point.
    journal(s, QStringLiteral("0"), QStringLiteral("2004"), QString());
    QStringList missing, garbled;
    // Sorts faults into two lists: columns the reply lacks, and amounts that are not plain
    // decimals. An empty text column is accepted, but an empty amount counts as garbled.
    for (const auto& [name, bytes] : RecordColumns()) {
        if (!rsHas(reply, name)) {
            missing << name;
            continue;
        }
        const QString v = rsValue(reply, name);
        returned_.insert(name, bytes > 0 ? CutBytes(v, bytes) : v.trimmed());
        if (bytes == 0 && !SchemeAmount(v)) garbled << name;
    }
    // The settlement number is not among RecordColumns, so it is checked separately. Without it
    // the settlement cannot be named in a later 2005.
    if (s.jsywh.isEmpty()) missing.prepend(QStringLiteral("JSYWH"));
    if (!missing.isEmpty() || !garbled.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误"),
                         QStringLiteral("医保返回的结算信息不完整或金额不合法(") + (missing + garbled).join(u',') +
                             QStringLiteral("),系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"),
                         IconError);
        return withdrawn();
    }
    // Dereferencing holds only because the check above returned for each missing or malformed
    // amount. Example: a total of 120.03 and a fund share of 80.00 give a self-paid part of 40.03.
    s.total = *SchemeAmount(returned_.value(QStringLiteral("YLFYZE")));
    s.fund = *SchemeAmount(returned_.value(QStringLiteral("SBZFJE")));
    s.selfPay = s.total - s.fund;
    // The same call is journalled a second time because the total is known only now.
    journal(s, QStringLiteral("0"), QStringLiteral("2004"), QString());
    // The zero test is needed beside the comparison: a window total of 0.04 would agree with a
    // scheme total of 0. A fund share equal to the total is accepted and leaves nothing to pay.
    // The messages are chosen in the order zero, fund too large, mismatch, so a zero total is not
    // reported as a mere difference.
    if (!TotalsAgree(s.total, in.windowTotal) || s.total <= Money() || s.fund > s.total) {
        if (s.total <= Money())
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保返回总金额为0,操作终止！具体情况请与系统管理员联系"), IconError);
        else if (s.fund > s.total)
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保返回的统筹金额大于总费用,系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"),
                             IconError);
        else
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("医保返回的总费用：") + rsPlain(s.total) + QStringLiteral(" 与本次收费金额：") + in.windowTotalText +
                                 QStringLiteral(" 不一致，系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"),
                             IconError);
        return withdrawn();
    }
    if (in.preEstimate) {
        // the figures are the answer: the exchange goes back at once
        return Withdraw(s, true) ? Outcome::PreEstimated : Outcome::LeftOpen;
    }
    QString refusal;
    // The scheme has already settled, so a record that cannot be written must be followed by a
    // withdrawal; otherwise the scheme would keep a settlement that is not recorded here.
    if (!record(s, in, refusal)) {
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录提交番禺居民医保信息时发生错误:") + refusal, IconError);
        return withdrawn();
    }
    s.recorded = true;
    return Outcome::Recorded;
}

// Takes its values from returned_ and so relies on the checks in Submit. A refusal text and a
// database exception both end up in `refusal`, and an empty text means success.
bool ResidentSchemeSubmitter::record(const TResidentSubmission& s, const TResidentSubmissionInput& in, QString& refusal) {
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYJMYB_REG000"));
            p.In("AD_JLID00", s.journalId)
                .In("AD_BRID00", in.patientId)
                .In("AS_BRXM00", in.name.trimmed())
                .In("AS_PYWLSH", QString::number(s.docNo))
                .In("AS_PTZSPH", in.approvalNo.trimmed())
                .In("AS_PBZDM0", in.diseaseCode.trimmed())
                .In("AS_PJZJLH", s.jzjlh)
                .In("AS_PJSYWH", s.jsywh)
                .In("AS_JZLB00", in.chronic ? QStringLiteral("12") : QStringLiteral("22"))
                .In("AS_RYLB", in.personCategory.trimmed());
            // The parameter name is built from the column: a text such as XM becomes AS_XM, an
            // amount such as YLFYZE becomes AD_YLFYZE. The amount is parsed again without a test,
            // since Submit has let only valid ones through.
            for (const auto& [name, bytes] : RecordColumns())
                p.In((bytes > 0 ? QStringLiteral("AS_") : QStringLiteral("AD_")) + name,
                     bytes > 0 ? returned_.value(name) : SchemeAmount(returned_.value(name))->toDbText());
            p.Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    return refusal.isEmpty();
}

// Undoes in reverse order: settlement, items, registration. With no registration number there is
// nothing to undo, and it returns true at once. It stops at the first call that fails and leaves
// `s` filled, so the same object can be passed in again.
bool ResidentSchemeSubmitter::Withdraw(TResidentSubmission& s, bool quiet, bool registrationOnly) {
    if (!s.active()) return true;
    // each call once: a withdrawal tried again goes on after the last one that succeeded
    struct Step {
        const char* no;
        int position;
    };
    QList<Step> steps;
    if (s.settled) steps << Step{"2005", kCancelSettlement};
    if (!registrationOnly) steps << Step{"2010", kUndoItems};
    steps << Step{"2003", kCancelRegistration};
    // Example: a settled submission with doneWithdrawal "2005" passes over 2005, clears the flag
    // there and goes on with 2010 and 2003. An empty value starts from the first step.
    bool skipping = !s.doneWithdrawal.isEmpty();
    for (const Step& st : steps) {
        const QString no = QString::fromLatin1(st.no);
        if (skipping) {
            if (no == s.doneWithdrawal) skipping = false;
            continue;
        }
        TBridgeParams params;
        if (st.position == kCancelSettlement) {
            // This call takes its parameter names from the bridge, unlike the other two, whose
            // pairs are written out. The first gets the function number, the second the
            // registration number, and whatever follows the settlement number.
            ISchemeBridges& b = SchemeBridges();
            b.LoadHnBridgeParamNames(kCancelSettlement, params);
            params.append({QString(), QString()});
            for (int k = 0; k < params.size() - 1; ++k) params[k].second = k == 0 ? no : k == 1 ? s.jzjlh : s.jsywh;
        } else {
            params = {{QStringLiteral("FN"), no}, {QStringLiteral("JZJLH"), s.jzjlh}, {QString(), QString()}};
        }
        if (!call(st.position, params, int(params.size()) - 1)) {
            // State "3" keeps the row in OpenSubmissions. The last successful undo call is stored
            // rather than the failed one, because a later attempt resumes after the stored call.
            journal(s, QStringLiteral("3"), s.doneWithdrawal, QStringLiteral("撤消失败:功能") + no + QStringLiteral("未成功"));
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("撤消番禺居民医保提交失败(功能") + no + QStringLiteral("),就医登记号") + s.jzjlh +
                                 QStringLiteral("仍在医保,已记入提交日志,请稍后再撤消或与医保核对!"),
                             IconError);
            return false;
        }
        s.doneWithdrawal = no;
        // The final 2003 is not journalled here; the database step below follows it directly and
        // receives the journal number.
        if (no != u"2003") journal(s, QStringLiteral("0"), no, QString());
    }
    QString refusal;
    try {
        // Reached only when the scheme has confirmed each undo call. Deleting earlier would lose
        // the local record while the scheme still held the submission.
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYJMYB_DEL000"));
            p.In("AD_JLID00", s.journalId).In("AD_BRID00", s.patientId).In("AS_PJZJLH", s.jzjlh).In("AS_PJSYWH", s.jsywh).Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    if (!refusal.isEmpty())
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录撤消番禺居民医保信息时发生错误:") + refusal, IconError);
    if (!quiet) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("撤消提交成功！"), IconInformation);
    const bool pre = s.preEstimate;
    // The copy is needed because the reset wipes the figures as well. After the reset active() is
    // false, so withdrawing the same object again does nothing.
    const TResidentSubmission kept = s;
    s = TResidentSubmission();
    if (pre) {
        // a pre-estimate's figures stay readable for its dialog
        s.total = kept.total;
        s.fund = kept.fund;
        s.selfPay = kept.selfPay;
        s.preEstimate = true;
    }
    return true;
}

// Restores only the fields that Withdraw uses or a journal row can supply; docNo and the amounts
// stay at their defaults. It is not quiet, so the cashier sees a message on success too.
bool ResidentSchemeSubmitter::WithdrawOpen(const TResidentOpenSubmission& open) {
    TResidentSubmission s;
    s.journalId = open.journalId;
    s.patientId = open.patientId;
    s.jzjlh = open.jzjlh;
    s.jsywh = open.jsywh;
    s.settled = !open.jsywh.isEmpty();
    s.recorded = open.state == u"1";
    // Only these two codes are undo calls that can be resumed. Codes such as "2001", "3001" or
    // "2004" belong to the submission itself, and taking them as a resume point would match no
    // undo step, so every step would be skipped.
    if (open.lastCall == u"2005" || open.lastCall == u"2010") s.doneWithdrawal = open.lastCall;
    if (!s.active()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("该提交没有医保的就医登记号,系统不能撤消,请与医保核对!"), IconError);
        return false;
    }
    return Withdraw(s, false);
}

// Stands apart from the submission: it takes just the number, writes no journal entry and deletes
// no record. Whoever uses it must deal with local data separately.
bool ResidentSchemeSubmitter::CancelVisitRegistration(const QString& visitRecordNo) {
    TBridgeParams params{{QStringLiteral("FN"), QStringLiteral("2003")}, {QStringLiteral("JZJLH"), visitRecordNo}};
    return call(kCancelRegistration, params, 1);
}
