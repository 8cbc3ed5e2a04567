/*
 * Sends a charge to the railway insurance scheme, reads back what it settled and keeps a journal
 * row and a record of it. BuildItemRows prepares the rows for Settle; a final run, flag "1", is
 * journalled before the scheme is called and afterwards either recorded or reversed. Withdraw and
 * WithdrawOpen end in `reverse`, the latter for rows listed by OpenRows. Journal and record are
 * written in short transactions of their own, apart from the window's unit. Settle leaves its rows
 * in SubmittedRows, which a withdrawal of kind "11" sends again.
 */
#include "charging/railwayscheme.h"

#include "charging/shelfpackages.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"

#include <QDebug>

namespace railwayscheme {

// An unknown or blank name gives an empty code.
QString SubSchemeCode(const QString& name) {
    const QString n = name.trimmed();
    if (n == u"广铁普通") return QStringLiteral("11");
    if (n == u"广铁门慢") return QStringLiteral("13");
    if (n == u"广铁门特") return QStringLiteral("16");
    return {};
}

// Kinds other than "13" and "16" give 0, which Settle passes on to the bridge call as it is.
int SettleFunctionNo(const QString& subSchemeCode) {
    if (subSchemeCode == u"13") return 130504;
    if (subSchemeCode == u"16") return 160104;
    return 0;
}

// Lines that are no drug come in as "4" and become "0"; the drug categories "0", "1" and "2" move
// up by one. Anything else, blank included, gives an empty text, on which BuildItemRows stops.
QString ItemCategory(const QString& drugCategory) {
    const QString c = drugCategory.trimmed();
    if (c == u"4") return QStringLiteral("0");
    if (c == u"0") return QStringLiteral("1");
    if (c == u"1") return QStringLiteral("2");
    if (c == u"2") return QStringLiteral("3");
    return {};
}

// Keeps two cases apart: a blank text is an amount of 0, while other text that does not read gives
// no value and makes Settle reject the answer.
std::optional<Money> AmountOrZero(const QString& text) {
    if (text.trimmed().isEmpty()) return Money();
    return SchemeAmount(text);
}

}  // namespace railwayscheme

namespace {

// The scheme code of a split drug's component under the railway fee class's mapping for the
// visit's centre category.
QString rwComponentCode(const QString& drugId, const QString& centreClass) {
    // Without a mapping the code is empty and the component's row still goes out.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select a.YBXMBH from VW_SF_YBSFDY a join bm_brfbb0 b on b.fbbh00 = a.fbbh00"
                            " where a.SFXMID = cast(:id as numeric) and a.YBZXLB = :zx and a.SFYP00 = 'Y' and b.fbmc00 = :fb"
                            " limit 1"));
    q.Bind(QStringLiteral("id"), drugId.toLongLong());
    q.Bind(QStringLiteral("zx"), centreClass);
    q.Bind(QStringLiteral("fb"), railwayscheme::kSchemeFeeClass);
    q.Open();
    const QString code = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    return code;
}

// A row of 16 values; the bridge puts them by position.
TBridgeItemRow rwRow(int row, const QStringList& values) {
    TBridgeItemRow r;
    // A list shorter than 16 values is padded with empty fields, because value(k) gives an empty
    // text past the end. An empty list therefore makes a blank row.
    for (int k = 0; k < 16; ++k) r.append(HNHISFieldData{row, QString::number(k + 1), values.value(k)});
    return r;
}

QString rwPlain(Money m) {
    // the shortest decimal text: "12.5", "3"
    QString t = m.toString(4);
    while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.'))) t.chop(1);
    // "12.5000" ends as "12.5" and "3.0000" as "3". The loop stops once the dot is gone, so the
    // zeros of "100" are kept.
    return t;
}

void rwSay(const QString& caption, const QString& text) {
    // The caption picks the icon: one that begins with 错误 shows as an error.
    ShowCaptionedBox(caption, text, caption.startsWith(QStringLiteral("错误")) ? IconError : IconInformation);
}

// The note of a withdrawal the scheme carried out whose record could not be cleared: the next
// opening clears the record and sends nothing again.
const QString kRwGivenBack = QStringLiteral("医保已撤消,本地记录待清除");

// The value of a result row at a 1-based position.
QString rwAt(const TBridgeRow& row, int position) { return position <= row.size() ? row[position - 1].second.trimmed() : QString(); }

}  // namespace

// Returns false with a text in `error` for a drug category without a scheme code or a database
// error, and `out` is then empty. It is filled only at the end, so a caller does not get half a
// list.
bool RailwaySchemeExchange::BuildItemRows(const FeeGridRows& g, qint64 docNo, const QString& today, const QString& centreClass,
                                          QList<TBridgeItemRow>& out, QString& error) {
    out.clear();
    error.clear();
    const int mode = LoadedParameters.YF_CFMXJE_CZFS;
    const QString doc = QString::number(docNo);
    QList<TBridgeItemRow> rows;
    try {
        // Row 0 is left out; lines start at 1.
        for (int r = 1; r < g.RowCount(); ++r) {
            if (!g.InUse(r)) continue;
            const QString kind = g.Hidden(FeeHid::DocKind, r).trimmed();
            // the drug category of a prescription line; every other line is "4"
            const QString drugCategory = kind == u"0" ? g.Drug(r).category.trimmed() : QStringLiteral("4");
            const QString category = railwayscheme::ItemCategory(drugCategory);
            if (category.isEmpty()) {
                // the scheme would take the line under another line's category
                error = QStringLiteral("第%1行(%2)的药品类别“%3”不正确,不能提交广铁医保!")
                            .arg(r)
                            .arg(g.Cell(FeeCol::Name, r).trimmed(), drugCategory);
                return false;
            }
            // A split drug is replaced by one row for each component, with the component's own
            // name, price and amount. When Read returns false the line goes out whole below.
            TShelfPackage pack;
            if (kind == u"0" && shelfpackages::Read(kind, g.Hidden(FeeHid::ItemId, r), g.Hidden(FeeHid::DeptNo, r),
                                                   g.Hidden(FeeHid::DocLineId, r), g.Cell(FeeCol::Qty, r), mode, pack)) {
                for (const TShelfComponent& c : pack.components)
                    rows << rwRow(rows.size() + 1, {category, rwComponentCode(c.drugId, centreClass), c.name, {}, {}, {}, today, {},
                                                    rwPlain(c.price), QStringLiteral("0"), rwPlain(c.amount),
                                                    QStringLiteral("0"), doc});
                continue;
            }
            // The row number is the position in the sent list, not the grid row, so it stays
            // consecutive across unused and split lines.
            rows << rwRow(rows.size() + 1, {category, g.Hidden(FeeHid::InsItemCode, r).trimmed(), g.Cell(FeeCol::Name, r), {},
                                            {}, {}, today, {}, g.Cell(FeeCol::Price, r), QStringLiteral("0"),
                                            g.Cell(FeeCol::Amount, r), QStringLiteral("0"), doc});
        }
    } catch (const EDatabaseError& e) {
        error = e.message();
        return false;
    }
    // the table is sized by the grid and its split drugs; slots not filled go as empty rows
    const int size = (g.RowCount() - 1) + CountSplitExtraRows(g);
    while (rows.size() < size) rows << rwRow(rows.size() + 1, {});
    out = rows;
    return true;
}

// Passes on the used prescription lines, kind "0", since BuildItemRows splits no others.
int RailwaySchemeExchange::CountSplitExtraRows(const FeeGridRows& g) {
    QList<std::tuple<QString, QString, QString>> rows;
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.InUse(r) && g.Hidden(FeeHid::DocKind, r).trimmed() == u"0")
            rows.append({QStringLiteral("0"), g.Hidden(FeeHid::ItemId, r), g.Hidden(FeeHid::DeptNo, r)});
    return shelfpackages::CountComponentRows(rows);
}

// Moves the journal row to a new state. This code writes "2" when the scheme holds nothing of it,
// "3" when it may hold a settlement that was not kept, "6" around a withdrawal, and "1" when the
// withdrawal of a recorded settlement failed. A procedure message and a database error are treated
// alike: logged, handed out through `failure` if given, and answered with false.
bool RailwaySchemeExchange::journal(qint64 id, const QString& state, const QString& serial, std::optional<Money> total,
                                    const QString& result, const QString& note, QString* failure) {
    // A trial run has no journal row, so there is nothing to write and the caller may go on.
    if (id == 0) return true;
    QString refusal;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_GTYBJL_EDIT"));
            p.In("AD_JLID00", id).In("AS_ZT0000", state).In("AS_PWYXLH", serial)
                .In("AD_PZJE00", total ? QVariant(total->toDbText()) : QVariant())
                .In("AS_JGDM00", result.left(20))
                .In("AS_BZ0000", note)
                .Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    if (refusal.isEmpty()) return true;
    qWarning() << "railway journal" << id << "not updated:" << refusal;
    if (failure) *failure = refusal;
    return false;
}

// An error is logged and goes no further, so the outcome the caller is about to return is not
// lost.
void RailwaySchemeExchange::Leave(qint64 journalId) {
    if (journalId == 0) return;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select kv_gtybjl_release(:j)"));
            q.Bind(QStringLiteral("j"), journalId);
            q.Open();
        });
    } catch (const EDatabaseError& e) {
        qWarning() << "railway journal" << journalId << "not let go:" << e.message();
    }
}

// Writes the settlement's record with the given state: "0" for one that is kept, "3" for one that
// is not and is about to be reversed. Returns true when the procedure gave no message; otherwise
// `refusal` holds the reason.
bool RailwaySchemeExchange::record(const TRailwaySettlement& s, const TRailwayInput& in, const QString& state, QString& refusal) {
    refusal.clear();
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_GTYBDJ_REG000"));
            p.In("AD_JLID00", s.journalId)
                .In("AD_BRID00", in.patientId)
                .In("AS_BRXM00", in.name)
                .In("AS_PYWLSH", QString::number(s.docNo))
                .In("AS_PBZDM0", in.diagnosisCode)
                .In("AS_PGRBH0", in.cardNo)
                .In("AS_PSFZH0", in.idNumber)
                .In("AS_PBXH00", in.insuranceNo)
                .In("AS_PWYXLH", s.serial)
                .In("AD_PZJE00", s.total.toDbText());
            const char* const columns[] = {"AD_PTCJJ0", "AD_PGRZH0", "AD_PZDJB0", "AD_PLXBX0", "AD_PWYBZ0",
                                           "AD_PQYBZ0", "AD_PJSZY0", "AD_PSYBZ0", "AD_PXJZF0"};
            // The amounts are bound by position, so `columns` must stay in the order of
            // s.categories, which Settle fills by the index in kCategories. Reordering one alone
            // would book amounts under the wrong column.
            for (int i = 0; i < 9; ++i) p.In(QString::fromLatin1(columns[i]), s.categories[i].toDbText());
            p.In("AD_PJZYS0", in.doctorNo)
                .In("AS_PWYLX0", in.subSchemeCode)
                .In("AS_TSBZBM", in.subSchemeCode == u"13" ? in.diseaseCode : QString())
                .In("AD_ZHYE00", s.balance.toDbText())
                .In("AS_ZT0000", state)
                .Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    return refusal.isEmpty();
}

RailwaySchemeExchange::Outcome RailwaySchemeExchange::Settle(const QString& flag, const QList<TBridgeItemRow>& rows,
                                                             const TRailwayInput& in, TRailwaySettlement& s) {
    ISchemeBridges& b = SchemeBridges();
    const bool final = flag == u"1";
    // The result fields are cleared so nothing of an earlier run, such as its serial or journal
    // id, is taken for this one.
    s.flag = flag;
    s.serial.clear();
    s.total = Money();
    s.categories.fill(Money());
    s.balance = Money();
    s.recorded = false;
    s.mismatch = false;
    s.held = false;
    s.journalId = 0;
    // Kept for `reverse`, which sends the same rows again for kind "11".
    SubmittedRows = rows;
    // the journal row of a final settlement, committed before the scheme is asked
    if (final) {
        QString refusal;
        try {
            dm().RunShortTransaction([&](DbQuery& q) {
                StoredProc p(QStringLiteral("SP_SF_GTYBJL_ADD"));
                p.In("AD_BRID00", in.patientId).In("AD_GHID00", in.visitId).In("AS_PYWLSH", QString::number(s.docNo))
                    .In("AS_PWYLX0", in.subSchemeCode).Out("AD_JLID00").Messages();
                dm().ExecProcIn(q, p);
                refusal = p.YHMSG0();
                s.journalId = p.Text(QStringLiteral("AD_JLID00")).toLongLong();
            });
        } catch (const EDatabaseError& e) {
            refusal = e.message();
        }
        // A missing id counts as a failure even without a message: later journal writes treat id 0
        // as a trial and would silently do nothing.
        if (!refusal.isEmpty() || s.journalId == 0) {
            s.journalId = 0;
            rwSay(QStringLiteral("错误!"), QStringLiteral("记录提交广铁医保日志时发生错误:") + refusal);
            return Outcome::NotSent;
        }
    }
    // the date and time are the server's
    const QString now = GetServerDateText(QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    const std::optional<Money> balance = railwayscheme::SchemeAmount(in.balanceText);
    // Kind "13" is settled under its disease code, the others under the diagnosis code.
    const QString sent8 = in.subSchemeCode == u"13" ? in.diseaseCode : in.diagnosisCode;
    const QStringList values{b.HgHospitalNo(), in.cardNo, in.subSchemeCode, QStringLiteral("1"), LoginSession.LoginId,
                             LoginSession.OperatorName, now, sent8, flag,
                             balance ? balance->toString(2) : QStringLiteral("0.00"), QString(), in.doctorBadgeNo,
                             in.doctorName, QString()};
    TBridgeParams params;
    b.BridgeFunctionIndex = railwayscheme::kSettle;
    b.LoadHgParamNames(railwayscheme::kSettle, params);
    // Entry 0 is left alone and value k-1 goes into entry k, so the order of `values` must follow
    // the bridge's parameter names. Entries beyond the list become empty.
    for (int k = 1; k < params.size(); ++k) params[k].second = values.value(k - 1);
    b.BridgeItemRows = rows;
    QString result;
    b.CallHgFunctionWithRows(railwayscheme::kSettle, params, static_cast<int>(params.size()) - 2, result, railwayscheme::SettleFunctionNo(in.subSchemeCode));
    // A settle call passes from 0 upward, whereas the reads below and a withdrawal of kind "11"
    // need at least 1.
    if (!HgResultAtLeast(result, 0)) {
        // the run never happened or failed: the scheme holds nothing of it
        if (final) journal(s.journalId, QStringLiteral("2"), {}, std::nullopt, result, QStringLiteral("医保未结算"));
        return Outcome::Failed;
    }
    // from here a final settlement may be held by the scheme
    auto unkept = [&](const QString& why) {
        // A trial leaves nothing at the scheme, so there is nothing to reverse.
        if (!final) return Outcome::Unkept;
        // The reversal names the settlement by its serial. Without one it cannot be sent, so the
        // journal row goes to "3" and the settlement counts as held.
        if (s.serial.isEmpty()) {
            journal(s.journalId, QStringLiteral("3"), {}, std::nullopt, result, why + QStringLiteral(",未取得业务序列号"));
            s.held = true;
            return Outcome::Unkept;
        }
        QString refusal;
        // the record lets the bridge's reversal find the settlement by its rows
        if (!record(s, in, QStringLiteral("3"), refusal))
            journal(s.journalId, QStringLiteral("3"), s.serial, s.total, result, why);
        // Only Kept means the scheme still has it. Unrecorded means it was given back and just the
        // local record is left to clear.
        s.held = reverse(s, in.subSchemeCode, in.cardNo, in.patientId) == TRailwayWithdrawal::Kept;
        return Outcome::Unkept;
    };
    TBridgeParams names;
    b.BridgeFunctionIndex = railwayscheme::kAmounts;
    b.LoadHgParamNames(railwayscheme::kAmounts, names);
    QString read;
    b.ReadHgResults(railwayscheme::kAmounts, read);
    if (!HgResultAtLeast(read, 1)) return unkept(QStringLiteral("读取结算金额失败"));
    QStringList garbled;
    for (const TBridgeRow& row : b.BridgeResultTable) {
        // The first serial found is kept. It is read before the category test, so a row of an
        // unknown category can still supply it.
        if (s.serial.isEmpty()) s.serial = rwAt(row, 4);
        const int i = railwayscheme::kCategories.indexOf(rwAt(row, 1));
        if (i < 0) continue;
        const std::optional<Money> m = railwayscheme::AmountOrZero(rwAt(row, 3));
        if (!m) {
            // The loop goes on after an unreadable amount, so a serial on a later row is still
            // found; the reversal needs it. It also lets the message name each bad amount.
            garbled << rwAt(row, 1) + u'=' + rwAt(row, 3);
            continue;
        }
        s.categories[i] = *m;  // a category that comes twice keeps the later amount
    }
    // Summed after the loop, so a category that came twice enters the total once, with its later
    // amount.
    for (const Money& m : s.categories) s.total += m;
    if (!garbled.isEmpty()) {
        rwSay(QStringLiteral("错误"), QStringLiteral("广铁医保返回的金额不正确(") + garbled.join(u',') +
                                      QStringLiteral("),系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"));
        return unkept(QStringLiteral("结算金额不正确"));
    }
    b.BridgeFunctionIndex = railwayscheme::kBalance;
    b.LoadHgParamNames(railwayscheme::kBalance, names);
    b.ReadHgResults(railwayscheme::kBalance, read);
    if (!HgResultAtLeast(read, 1)) return unkept(QStringLiteral("读取账户余额失败"));
    // With several rows the last balance stays; with none it remains 0.
    for (const TBridgeRow& row : b.BridgeResultTable) {
        const std::optional<Money> m = railwayscheme::AmountOrZero(rwAt(row, 1));
        if (!m) {
            rwSay(QStringLiteral("错误"), QStringLiteral("广铁医保返回的账户余额“") + rwAt(row, 1) +
                                          QStringLiteral("”不正确,系统操作终止！并撤消所提交的医保费用。"));
            return unkept(QStringLiteral("账户余额不正确"));
        }
        s.balance = *m;
    }
    if (railwayscheme::TotalsAgree(s.total, in.windowTotal)) {
        // A matching trial ends here without a record, so `recorded` stays false and Withdraw has
        // nothing to undo.
        if (!final) return Outcome::Matched;
        QString refusal;
        if (!record(s, in, QStringLiteral("0"), refusal)) {
            rwSay(QStringLiteral("错误!"), QStringLiteral("记录提交广铁医保信息时发生错误:") + refusal);
            // not kept: taken back. 门慢/门特 are reversed by their record, so it is written once
            // more as one not kept; where that fails too the settlement stays listed.
            QString again;
            const bool byRecord = in.subSchemeCode != u"11";
            // The journal is moved to "3" by itself when no record carries that state: for kind
            // "11", which is not written again, or when the second attempt fails too.
            if (!byRecord || !record(s, in, QStringLiteral("3"), again))
                journal(s.journalId, QStringLiteral("3"), s.serial, s.total, result, QStringLiteral("登记失败:") + refusal);
            // `again` is empty once the second record was accepted, so the reversal can find it.
            // If it was refused, no reversal is tried and the settlement is reported as held.
            if (!byRecord || again.isEmpty()) s.held = reverse(s, in.subSchemeCode, in.cardNo, in.patientId) == TRailwayWithdrawal::Kept;
            else s.held = true;
            return Outcome::Unkept;
        }
        s.recorded = true;
        return Outcome::Matched;
    }
    // `mismatch` is set only for a total above 0, so the caller can tell differing totals from an
    // answer without any value.
    if (s.total > Money()) {
        rwSay(QStringLiteral("错误"), QStringLiteral("广铁医保返回的总费用：") + rwPlain(s.total) + QStringLiteral(" 与本次收费金额：") +
                                      in.windowTotalText +
                                      QStringLiteral(" 不一致，系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"));
        s.mismatch = true;
        return unkept(QStringLiteral("总费用不一致"));
    }
    rwSay(QStringLiteral("错误"), QStringLiteral("广铁医保返回总金额为0,操作终止！具体情况请与系统管理员联系"));
    // the scheme still keeps a settlement under the serial, of no value: reversed as any other
    return unkept(QStringLiteral("医保返回总金额为0"));
}

// Takes a settlement back in three steps: journal "6", the scheme call, then the closing journal
// entry. If the program stops in between, the row still shows that a withdrawal went out. Kept
// means the scheme was not asked or refused, Done that both sides are cleared, Unrecorded that the
// scheme gave it back but the journal could not be closed. `s.serial` has to be filled.
TRailwayWithdrawal RailwaySchemeExchange::reverse(TRailwaySettlement& s, const QString& subScheme, const QString& cardNo,
                                                  qint64 patientId) {
    ISchemeBridges& b = SchemeBridges();
    // the withdrawal's journal first: without it nothing goes out
    QString failure;
    if (!journal(s.journalId, QStringLiteral("6"), s.serial, std::nullopt, {}, QStringLiteral("撤消已发出"), &failure)) {
        rwSay(QStringLiteral("错误!"), QStringLiteral("记录撤消广铁医保日志时发生错误:") + failure);
        return TRailwayWithdrawal::Kept;
    }
    QString result;
    bool done = false;
    if (subScheme == u"11") {
        TBridgeParams params;
        b.BridgeFunctionIndex = railwayscheme::kWithdraw;
        b.LoadHgParamNames(railwayscheme::kWithdraw, params);
        const QStringList values{b.HgHospitalNo(), s.serial, QStringLiteral("1"), subScheme, cardNo, LoginSession.LoginId,
                                 LoginSession.OperatorName};
        for (int k = 1; k < params.size(); ++k) params[k].second = values.value(k - 1);
        // Kind "11" is withdrawn with the item rows of the last Settle on this object, so they
        // must not be replaced between the two calls.
        b.BridgeItemRows = SubmittedRows;
        b.CallHgFunctionWithRows(railwayscheme::kWithdraw, params, static_cast<int>(params.size()) - 2, result);
        done = HgResultAtLeast(result, 1);
    } else {
        // The other kinds go through the bridge's refund by serial and patient, which takes no
        // item rows from here.
        done = b.RefundHgSettlement(s.serial, subScheme, result, patientId);
    }
    if (!done) {
        // Undoes the "6" written above: a recorded settlement goes back to "1" and stays valid,
        // while one that was not kept goes to "3" with a note to check with the scheme first.
        journal(s.journalId, s.recorded ? QStringLiteral("1") : QStringLiteral("3"), s.serial, std::nullopt, result,
                s.recorded ? QString() : QStringLiteral("医保已结算,撤消失败,请与广铁医保核对后再撤消"));
        return TRailwayWithdrawal::Kept;
    }
    // the record goes with the journal's end, in one unit
    s.recorded = false;
    if (!journal(s.journalId, QStringLiteral("2"), s.serial, std::nullopt, result, QStringLiteral("已撤消"), &failure)) {
        // the scheme gave it back; the row says so and stays listed for its record to be cleared
        rwSay(QStringLiteral("错误!"), QStringLiteral("记录撤消广铁医保信息时发生错误:") + failure);
        // WithdrawOpen recognises this case by state "6" together with exactly this note. Rows
        // stored under an older wording would no longer match after a change of the constant and
        // would be sent to the scheme again.
        journal(s.journalId, QStringLiteral("6"), s.serial, std::nullopt, result, kRwGivenBack);
        Leave(s.journalId);
        return TRailwayWithdrawal::Unrecorded;
    }
    return TRailwayWithdrawal::Done;
}

// An unrecorded settlement is not sent again from here: if it is still held, Settle has already
// tried or ruled out the reversal, and the answer is Kept.
TRailwayWithdrawal RailwaySchemeExchange::Withdraw(TRailwaySettlement& s, const TRailwayInput& in) {
    if (!s.recorded) return s.held ? TRailwayWithdrawal::Kept : TRailwayWithdrawal::Done;  // a trial holds nothing
    return reverse(s, in.subSchemeCode, in.cardNo, in.patientId);
}

// Finishes a journal row left open by an earlier run. True means that nothing of it is left; false
// means it stays open.
bool RailwaySchemeExchange::WithdrawOpen(const TRailwayOpenRow& row) {
    // Without a serial the scheme cannot be told which settlement to withdraw.
    if (row.serial.trimmed().isEmpty()) return false;
    if (row.state == u"6" && row.note.trimmed() == kRwGivenBack) {
        // already given back at the scheme: only the record is left to clear
        QString failure;
        if (journal(row.journalId, QStringLiteral("2"), row.serial.trimmed(), std::nullopt, {}, QStringLiteral("已撤消"), &failure))
            return true;
        rwSay(QStringLiteral("错误!"), QStringLiteral("记录撤消广铁医保信息时发生错误:") + failure);
        return false;
    }
    // The open row has no card number, so it is read from the record. Without a record it stays
    // empty and the withdrawal goes out with an empty card number.
    QString card;
    {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select trim(coalesce(PGRBH0, '')) from SF_GTYBDJ where JLID00 = :j limit 1"));
        q.Bind(QStringLiteral("j"), row.journalId);
        q.Open();
        if (!q.IsEmpty()) card = q.Field(0).AsString();
    }
    // Rebuilds just what `reverse` needs from the open row: journal id and serial, plus the total.
    TRailwaySettlement s;
    s.journalId = row.journalId;
    s.serial = row.serial.trimmed();
    s.total = row.total;
    // Unrecorded also gives false. If the given-back note was stored, the next call takes the
    // branch above and only clears the record.
    return reverse(s, row.subScheme.trimmed(), card, row.patientId) == TRailwayWithdrawal::Done;
}

// Lists the journal rows of the view whose SFZY00 is 'N', lowest id first. Fields are read by
// position, so a change to the select list must be followed in the assignments below.
QList<TRailwayOpenRow> RailwaySchemeExchange::OpenRows() {
    QList<TRailwayOpenRow> out;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select JLID00, BRID00, GHID00, trim(coalesce(PWYXLH, '')), trim(PWYLX0), ZT0000, trim(PYWLSH),"
                            " coalesce(BZ0000, ''), to_char(KSSJ00, 'YYYY-MM-DD HH24:MI:SS'), coalesce(PZJE00, 0)"
                            " from VW_SF_GTYBJL_OPEN where SFZY00 = 'N' order by JLID00"));
    for (q.Open(); !q.Eof(); q.Next()) {
        TRailwayOpenRow r;
        r.journalId = q.Field(0).AsString().toLongLong();
        r.patientId = q.Field(1).AsString().toLongLong();
        r.visitId = q.Field(2).AsString().toLongLong();
        r.serial = q.Field(3).AsString();
        r.subScheme = q.Field(4).AsString();
        r.state = q.Field(5).AsString();
        r.docSerial = q.Field(6).AsString();
        r.note = q.Field(7).AsString();
        r.started = q.Field(8).AsString();
        // The query turns a missing amount into 0, so a row journalled without a total still reads
        // as Money.
        r.total = Money::fromDbText(q.Field(9).AsString());
        out << r;
    }
    return out;
}
