/*
 * Carries a submission through registration, item steps and settlement at the scheme, records the
 * result locally, and takes everything back when a later step fails. Submit drives the sequence:
 * it opens a journal row, makes each scheme call through call(), notes progress through journal()
 * and ends in record() or Withdraw(). The free functions prepare what a window sends, check si.ini
 * beforehand and print the slip afterwards. Arguments, item rows and answers pass through the one
 * object that SchemeBridges() returns, so rows must be set before a call and answers read before
 * the next. The visit record number in TEmployeeMtSubmission decides whether there is something to
 * withdraw.
 */
#include "charging/employeemt.h"

#include "charging/feeentrymodel.h"
#include "charging/residentscheme.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/plainquestion.h"
#include "printing/templateprint.h"

#include <QDebug>

namespace {

QString mtValue(const TBridgeRow& values, const QString& name) { return residentscheme::ReturnedValue(values, name); }

// A flag of 2001 that is set: neither "0" nor absent (absent asks).
bool mtFlagged(const QString& flag) { return flag.trimmed() != u"0"; }

// The row number travels inside each field, so all fields of one bridge row must be built with the
// same number.
HNHISFieldData mtField(int row, const char* name, const QString& value) {
    return HNHISFieldData{row, QString::fromLatin1(name), value};
}

// Blank or unparsable text counts as zero here, so a bad cell lowers a sum instead of stopping the
// summary.
Money mtGridMoney(const QString& text) { return Money::tryParse(text.trimmed()).value_or(Money()); }

// One list serves two ends: Submit reads these names from the settlement answer, and record()
// sends each one as a parameter with AD_ in front. A name added here therefore also needs a
// matching parameter in SP_SF_PYYBDJ_REG000.
QStringList mtFurtherNames() {
    return {QStringLiteral("ZDZFJE"), QStringLiteral("ZHZFJE"), QStringLiteral("QFJE"),   QStringLiteral("GRZFJE1"),
            QStringLiteral("GRZFJE2"), QStringLiteral("GRZFJE3"), QStringLiteral("CXZFJE"), QStringLiteral("BCZFJE"),
            QStringLiteral("BCYLZF")};
}

// The parameter list of a position whose names si.ini gives: entry k the k-th value, then the
// empty pair; `declared` the position's PARAMCOUNT.
TBridgeParams mtLoaded(int position, const QStringList& values, int* declared = nullptr) {
    // Values are matched to names purely by position, so the caller's order has to be the order of
    // the names in si.ini. The index is set before the names are loaded, as call() does before its
    // function runs.
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    b.BridgeFunctionIndex = position;
    b.LoadHnHisParamNames(position, params);
    if (declared) *declared = int(params.size()) - 1;
    // value(k) yields an empty string past the end of the list, so surplus names go out blank, and
    // surplus values are dropped without notice. SettingsRefusal keeps the first case from arising
    // for the two positions that use this.
    for (int k = 0; k < params.size(); ++k) params[k].second = values.value(k);
    // With this pair appended, size() - 1 is the index of the empty pair, which is what call()
    // expects as `last`: 14 names give 15 entries and a `last` of 14.
    params.append({QString(), QString()});
    return params;
}

}  // namespace

namespace employeemt {

// Only the searched code is trimmed, so the codes in the list must already be stored trimmed, as
// SummariseFeeClasses does. The result counts from 1 to leave 0 free for "none"; callers index
// with the result less one.
int FindFeeClassSlot(const QList<TFeeClassSlot>& classes, const QString& code) {
    const QString c = code.trimmed();
    int found = 0;
    for (int i = 0; i < classes.size(); ++i)
        if (classes[i].code == c) found = i + 1;
    return found;
}

// Walks the grid once, adding each row to its class or opening a new one. Row 0 is left out, as
// are rows not in use, rows whose name is blank after trimming and rows without an invoice item
// code.
bool SummariseFeeClasses(const FeeGridRows& rows, QList<TFeeClassSlot>& classes) {
    classes.clear();
    for (int r = 1; r < rows.RowCount(); ++r) {
        if (!rows.InUse(r) || rows.Cell(FeeCol::Name, r).trimmed().isEmpty()) continue;
        const QString code = rows.Hidden(FeeHid::InvoiceItemCode, r).trimmed();
        if (code.isEmpty()) continue;
        const Money amount = mtGridMoney(rows.Cell(FeeCol::Amount, r));
        // A missing or unreadable ratio becomes zero, so such a row adds its amount but no
        // self-pay.
        const Quantity ratio = Quantity::tryParse(rows.Hidden(FeeHid::Ratio, r).trimmed()).value_or(Quantity());
        // Rounding is done per row, before summing, so the result can differ from rounding the
        // class total. Two rows of 0.25 at ratio 0.1 give 0.025 each, rounded to 0.02, together
        // 0.04, where the total of 0.50 would give 0.05.
        const Money self = amount.times(ratio, 2, RoundMode::HalfEven);
        const int at = FindFeeClassSlot(classes, code);
        if (at > 0) {
            classes[at - 1].amount += amount;
            classes[at - 1].selfPay += self;
            continue;
        }
        // Reached only for a code not yet listed, so a full list still accepts further rows of its
        // existing classes. On false the sums cover just the rows before the one that did not fit
        // and must not be sent as a complete summary.
        if (classes.size() >= kMaxFeeClasses) return false;
        classes.append({code, amount, self});
    }
    return true;
}

// Two classes could read "A,12.50,1.25$$B,3.00,0.00"; an empty list gives an empty string.
QString FeeClassSummaryText(const QList<TFeeClassSlot>& classes) {
    QStringList entries;
    for (const TFeeClassSlot& s : classes) entries << s.code + u',' + s.amount.toString(2) + u',' + s.selfPay.toString(2);
    return entries.join(QStringLiteral("$$"));
}

QList<TBridgeItemRow> CheckItemRows(const FeeGridRows& g, const QString& day) {
    QList<TBridgeItemRow> out;
    // every row with a name, blanks too (the removal before keeps those); numbered by its grid
    // row, the cells as they stand
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.Cell(FeeCol::Name, r).isEmpty()) continue;
        // Numbers follow the grid, not the output list, so gaps remain: named rows 1 and 3 are
        // sent as 0 and 2.
        const int xh = r - 1;
        // Each row ends with a field whose name is empty, as the settlement row in Submit does;
        // new fields belong before it.
        out << TBridgeItemRow{mtField(xh, "FYRQ", day),
                              mtField(xh, "XMXH", QString::number(xh)),
                              mtField(xh, "XMBH", g.Hidden(FeeHid::InsItemCode, r).trimmed()),
                              mtField(xh, "XMMC", g.Cell(FeeCol::Name, r)),
                              mtField(xh, "FLDM", g.Hidden(FeeHid::InvoiceItemCode, r).trimmed()),
                              mtField(xh, "YPGG", QString()),
                              mtField(xh, "YPJX", QString()),
                              mtField(xh, "JG", g.Cell(FeeCol::Price, r)),
                              mtField(xh, "MCYL", g.Cell(FeeCol::Qty, r)),
                              mtField(xh, "JE", g.Cell(FeeCol::Amount, r)),
                              mtField(xh, "YPLY", QString()),
                              HNHISFieldData{xh, QString(), QString()}};
    }
    return out;
}

// Compared in whole fen with a strict bound, in both directions: 100.00 against 100.04 agrees,
// against 100.05 does not.
bool TotalsAgree(Money scheme, Money window) { return std::abs(scheme.toFen() - window.toFen()) < 5; }

// Collects every mismatch before answering, so that one message names all the settings to correct.
// Submit asks this first, before a journal row exists or a call is made, so a refusal leaves
// nothing to undo.
QString SettingsRefusal(bool checks) {
    ISchemeBridges& b = SchemeBridges();
    struct Need {
        int position, function;
    };
    // These five serve both windows, the three withdrawal functions among them: a submission must
    // not start if it could not be taken back.
    QList<Need> needs{{kRegister, 2001}, {kRegisterItem, 2006}, {kUndoItems, 2010}, {kCancelSettlement, 2005}, {kCancelRegistration, 2003}};
    needs << (checks ? QList<Need>{{kUpload, 5002}, {kSettleChecks, 5001}} : QList<Need>{{kSettle, 2004}});
    QStringList wrong;
    for (const Need& n : needs)
        if (b.HnHisFunctionNo(n.position) != n.function) wrong << QStringLiteral("第%1项应为%2").arg(n.position).arg(n.function);
    // the values go by position: a site list longer than the window's values would send blanks under names
    const struct {
        // The limits mirror the value lists in Submit: 14 values for the registration and 12 for
        // the item registration, each less the leading function number. Change a list there and
        // its limit here together.
        int position, most;
    } counts[] = {{kRegister, 13}, {kRegisterItem, 11}};
    for (const auto& c : counts) {
        TBridgeParams names;
        b.LoadHnHisParamNames(c.position, names);
        if (int(names.size()) - 1 > c.most) wrong << QStringLiteral("第%1项的参数不能多于%2个").arg(c.position).arg(c.most);
    }
    if (wrong.isEmpty()) return {};
    return QStringLiteral("si.ini的业务功能设置有误:") + wrong.join(u',') + QStringLiteral(",不能提交番禺医保!");
}

QList<TEmployeeMtOpen> OpenSubmissions(qint64 visitId) { return residentscheme::OpenSubmissions(visitId, QStringLiteral("PY")); }

// The procedure has to succeed first; its user message stops the print and is handed back with
// false. Database exceptions are not caught here and reach the caller.
bool PrintSettlementSlip(qint64 settlementNo, qint64 serial, const QString& mode, QString& userMessage, QString& systemMessage,
                         const QString& ownTemplate) {
    userMessage.clear();
    systemMessage.clear();
    // committed before the print: the count never waits in another unit, whatever the preview does
    dm().RunShortTransaction([&](DbQuery& q) {
        StoredProc p(QStringLiteral("SP_SF_PYYBJSD"));
        p.In("AD_JZDH00", settlementNo).In("AD_PYWLSH", serial).Messages();
        dm().ExecProcIn(q, p);
        userMessage = p.YHMSG0();
        systemMessage = p.SYSMSG();
    });
    if (!userMessage.isEmpty()) return false;
    // A window's own template takes precedence over the parameter. Whichever is chosen must be a
    // positive number; blank, "0", negative or non-numeric text falls back to the shipped
    // template.
    QString templateId = ownTemplate.isEmpty() ? LoadedParameters.SF_HFLJCYBJSDZDY.trimmed() : ownTemplate;
    bool named = false;
    if (templateId.toInt(&named) <= 0 || !named) templateId = QString::number(kShippedSlipTemplate);
    PrintTemplateQuery(QStringLiteral("select * from vw_sf_pyybdj where jzdh00 = cast(:jzdh00 as numeric)"),
                       {{QStringLiteral("jzdh00"), settlementNo}}, mode, templateId);
    return true;
}

}  // namespace employeemt

// `last` is the index of the empty closing pair in `params`. Only an answer of "1" after trimming
// counts as success. Returned values are left in BridgeReturnValues for the caller, and
// BridgeItemRows is not touched, so the caller must fill it before and clear it after.
bool EmployeeMtSubmitter::call(int position, TBridgeParams& params, int last) {
    ISchemeBridges& b = SchemeBridges();
    b.BridgeFunctionIndex = position;
    b.BridgeResultTable.clear();
    QString result;
    b.CallHnHisFunction(position, params, last, result);
    return result.trimmed() == u"1";
}

void EmployeeMtSubmitter::journal(const TEmployeeMtSubmission& s, const QString& state, const QString& lastCall,
                                  const QString& note) {
    // Without a journal row there is nothing to update.
    if (s.journalId == 0) return;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYYBMTJL_EDIT"));
            // The amount stays null until the settlement has been answered, so an unsettled row
            // does not show a total of zero as if it had been returned.
            p.In("AD_JLID00", s.journalId).In("AS_ZT0000", state).In("AS_BZJD00", lastCall).In("AS_PJZJLH", s.jzjlh)
                .In("AS_PJSYWH", s.jsywh).In("AD_PZJE00", s.settled ? QVariant(s.total.toDbText()) : QVariant())
                .In("AS_BZ0000", note).Messages();
            dm().ExecProcIn(q, p);
        });
    } catch (const EDatabaseError& e) {
        // the row stays open as it was: the next opening still offers it
        qWarning() << "employee scheme journal" << s.journalId << "not updated:" << e.message();
    }
}

// Runs in phases: settings check, journal row, the scheme calls in order, checks of the answer,
// then the local record. Before a visit record number exists a failure simply returns; after that,
// every early exit goes through Withdraw, and LeftOpen means that this failed too.
EmployeeMtSubmitter::Outcome EmployeeMtSubmitter::Submit(const QList<TBridgeItemRow>& items, const TEmployeeMtInput& in,
                                                         TEmployeeMtSubmission& s) {
    ISchemeBridges& b = SchemeBridges();
    // every start begins from nothing: a flag the scheme leaves out asks, a withdrawal never sends
    // an earlier submission's numbers
    s = TEmployeeMtSubmission();
    s.patientId = in.patientId;
    s.preEstimate = in.preEstimate;
    if (const QString refusal = employeemt::SettingsRefusal(in.checks); !refusal.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误"), refusal, IconError);
        return Outcome::NotSent;
    }
    try {
        QString refusal;
        dm().RunShortTransaction([&](DbQuery& q) {
            // drawn in the journal's own unit: a refused submission leaves the desk's unit untouched
            if (!in.preEstimate) {
                // A sequence value is not given back on rollback, so a refused submission leaves a
                // gap in the document numbers. Pre-estimates draw none and are journalled under a
                // fixed text instead.
                q.SetSql(QStringLiteral("select nextval(CAST(:seq AS regclass)) as num"));
                q.Bind(QStringLiteral("seq"), QStringLiteral("SQ_SF_BRJFB0_DJH000"));
                q.Open();
                s.docNo = q.Field(0).AsInt64();
                q.Close();
            }
            StoredProc p(QStringLiteral("SP_SF_PYYBMTJL_ADD"));
            p.In("AD_BRID00", in.patientId).In("AD_GHID00", in.visitId)
                .In("AS_PYWLSH", in.preEstimate ? QStringLiteral("预估算") : QString::number(s.docNo))
                .In("AS_YGBZ00", in.preEstimate ? QStringLiteral("Y") : QStringLiteral("N")).Out("AD_JLID00").Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
            if (refusal.isEmpty()) s.journalId = p.Text(QStringLiteral("AD_JLID00")).toLongLong();
        });
        // The procedure can refuse without an exception. Both this path and the one below reset
        // the submission, so the caller does not keep a document number that was never used.
        if (!refusal.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), refusal, IconWarning);
            s = TEmployeeMtSubmission();
            return Outcome::NotSent;
        }
    } catch (const EDatabaseError& e) {
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录提交番禺医保日志时发生错误:") + e.message(), IconError);
        s = TEmployeeMtSubmission();
        return Outcome::NotSent;
    }
    // the scheme's day is the server's
    const QString today = GetServerDateText(QStringLiteral("YYYYMMDD"));
    // Shared exit for failures after registration; the outcome depends on whether the scheme
    // accepted the withdrawal, not on which step failed.
    auto withdrawn = [&] { return Withdraw(s) ? Outcome::Withdrawn : Outcome::LeftOpen; };

    // the step lists: registration, (the checks' items), the scheme's own item, the settlement
    const QStringList steps = in.checks ? QStringList{"2001", "5002", "2006", "5001"} : QStringList{"2001", "2006", "2004"};
    TBridgeRow reply;
    for (const QString& step : steps) {
        if (step == u"2001") {
            // Values go by position, so an unused place is held by an empty string rather than
            // left out. The check class is filled only for the check window.
            TBridgeParams reg = mtLoaded(employeemt::kRegister, {step, in.idNumber, in.registrationNo, QStringLiteral("22"), today, QString(), QString(),
                                                     QString(), QString(), in.approvalNo, in.checks ? in.checkClass : QString(),
                                                     in.address, in.phone, QString()});
            if (!call(employeemt::kRegister, reg, int(reg.size()) - 1)) {
                journal(s, QStringLiteral("4"), QString(), QStringLiteral("医保未登记"));
                return Outcome::Refused;
            }
            // From this assignment on the submission is active() and Withdraw has something to
            // cancel.
            s.jzjlh = mtValue(b.BridgeReturnValues, QStringLiteral("JZJLH")).trimmed();
            s.secondReturn = mtValue(b.BridgeReturnValues, QStringLiteral("SFECFY"));
            s.referral = mtValue(b.BridgeReturnValues, QStringLiteral("SFZZZY"));
            if (s.jzjlh.isEmpty()) {
                // a registration without its number is none: nothing to take back, but the
                // cashier must learn why nothing goes on
                journal(s, QStringLiteral("4"), step, QStringLiteral("医保未返回就医登记号"));
                ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保未返回就医登记号,系统操作终止！"), IconError);
                return Outcome::Refused;
            }
            // Written before the questions, because a message box can stand open for long; if the
            // program ends meanwhile, the record number is already in the journal.
            journal(s, QStringLiteral("0"), step, QString());
            const struct {
                const QString& flag;
                const char* text;
            } questions[] = {{s.secondReturn, "医保返回该病人为二次返院，确定继续操作吗？"}, {s.referral, "医保返回该病人为转诊转院，确定继续操作吗？"}};
            // Each flag is asked on its own, so a cashier may have to confirm twice. Declining
            // cancels the registration only, since no items and no settlement have been sent yet.
            for (const auto& qn : questions) {
                if (!mtFlagged(qn.flag)) continue;
                if (!AskYesNoWithoutIcon(QString::fromUtf8(qn.text), QStringLiteral("提示")))
                    return Withdraw(s, true) ? Outcome::Stopped : Outcome::LeftOpen;
            }
            continue;
        }
        if (step == u"5002") {
            // The rows are shared bridge state. They are cleared straight after the call, whether
            // it succeeded or not, so that later calls do not carry them.
            b.BridgeItemRows = items;
            TBridgeParams upload{{QStringLiteral("FUNCNO"), step},
                                 {QStringLiteral("YYBH"), in.hospitalCode},
                                 {QStringLiteral("JZJLH"), s.jzjlh},
                                 {QString(), QString()}};
            const bool uploaded = call(employeemt::kUpload, upload, 3);
            b.BridgeItemRows.clear();
            if (!uploaded) return withdrawn();
            journal(s, QStringLiteral("0"), step, QString());
            continue;
        }
        if (step == u"2006") {
            // The check window registers under a fixed name; the disease window looks its name up
            // by code.
            const QString item = in.checks ? QStringLiteral("放化疗") : b.GetHnHisDiseaseName(in.diseaseCode);
            TBridgeParams reg = mtLoaded(employeemt::kRegisterItem, {step, s.jzjlh, today, item, QString(), QString(), QString(), QStringLiteral("5"),
                                                         QString(), QStringLiteral("0"), QString(), QString()});
            if (!call(employeemt::kRegisterItem, reg, int(reg.size()) - 1)) return withdrawn();
            journal(s, QStringLiteral("0"), step, QString());
            continue;
        }
        // the settlement
        bool settled = false;
        if (step == u"5001") {
            TBridgeParams settle{{QStringLiteral("FUNCNO"), step},
                                 {QStringLiteral("JZJLH"), s.jzjlh},
                                 {QStringLiteral("JSBZ"), QStringLiteral("2")},
                                 {QString(), QString()}};
            settled = call(employeemt::kSettleChecks, settle, 3);
        } else {
            // Unlike 5001, function 2004 is given the window's figures: a single row with year and
            // month (the first six digits of the day), total, self-pay and the fee-class summary.
            b.BridgeItemRows = {TBridgeItemRow{mtField(0, "NY", today.left(6)), mtField(0, "FYZE", in.windowTotal.toString(2)),
                                               mtField(0, "ZFZE", in.selfPayTotal.toString(2)),
                                               mtField(0, "FLFY", in.feeClassSummary), HNHISFieldData{}}};
            TBridgeParams settle{{QStringLiteral("FUNCNO"), step},
                                 {QStringLiteral("YYBH"), in.hospitalCode},
                                 {QStringLiteral("JZJLH"), s.jzjlh},
                                 {QStringLiteral("JSBZ"), QStringLiteral("2")},
                                 {QString(), QString()}};
            settled = call(employeemt::kSettle, settle, 4);
            b.BridgeItemRows.clear();
        }
        // No settlement number is held at this point, so the withdrawal leaves out 2005.
        if (!settled) return withdrawn();
        s.settled = true;
        reply = b.BridgeReturnValues;
        s.jsywh = mtValue(reply, QStringLiteral("JSYWH")).trimmed();
        // Journalled before the amounts are read, so the settlement number survives if the program
        // ends in between. The total is still zero in this entry; the journal call after the
        // amount checks writes the real one.
        journal(s, QStringLiteral("0"), step, QString());
    }

    // the answer: the total and the fund's part as plain amounts (a missing settlement number is
    // refused by the record, and its withdrawal goes without 2005)
    QStringList garbled;
    const std::optional<Money> total = residentscheme::SchemeAmount(mtValue(reply, QStringLiteral("ZYZJE")));
    const std::optional<Money> fund = residentscheme::SchemeAmount(mtValue(reply, QStringLiteral("SBZFJE")));
    if (!total) garbled << QStringLiteral("ZYZJE");
    if (!fund) garbled << QStringLiteral("SBZFJE");
    // Only the total and the fund's part are compulsory. A blank further amount is stored as zero,
    // while text that SchemeAmount does not accept puts the field's name in the message and leads
    // to withdrawal.
    for (const QString& n : mtFurtherNames()) {
        const QString v = mtValue(reply, n).trimmed();
        const std::optional<Money> m = v.isEmpty() ? std::optional<Money>(Money()) : residentscheme::SchemeAmount(v);
        if (!m) garbled << n;
        s.further.insert(n, m.value_or(Money()));
    }
    if (!garbled.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误"),
                         QStringLiteral("医保返回的结算信息金额不合法(") + garbled.join(u',') +
                             QStringLiteral("),系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"),
                         IconError);
        return withdrawn();
    }
    s.total = *total;
    s.fund = *fund;
    // Self-pay is derived, not read: a total of 100.00 with a fund part of 70.00 leaves 30.00.
    s.selfPay = s.total - s.fund;
    journal(s, QStringLiteral("0"), steps.last(), QString());
    // agreed, else differing (above 0), else nothing: a fund above the total is refused by the
    // charge's bind (the cash would be negative), so no check of its own here
    if (!employeemt::TotalsAgree(s.total, in.windowTotal)) {
        if (s.total > Money()) {
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("医保返回的总费用：") + FeeEntryModel::GeneralText(s.total) + QStringLiteral(" 与本次收费金额：") +
                                 in.windowTotalText + QStringLiteral(" 不一致，系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"),
                             IconError);
        } else {
            // a settlement of nothing is taken back all the same (2005 once its number came back)
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("医保返回总金额为0,操作终止！具体情况请与系统管理员联系"), IconError);
        }
        return withdrawn();
    }
    // Comes after the total check, so a pre-estimate that disagrees ends as Withdrawn. Withdraw
    // leaves the figures in `s` for the caller to show.
    if (in.preEstimate) return Withdraw(s) ? Outcome::PreEstimated : Outcome::LeftOpen;
    QString refusal;
    if (!record(s, in, refusal)) {
        ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录提交番禺医保信息时发生错误:") + refusal, IconError);
        return withdrawn();
    }
    s.recorded = true;
    return Outcome::Recorded;
}

// Runs in one short transaction. A message from the procedure and a database exception both end up
// in `refusal`, and an empty text means success. It shows nothing itself; Submit displays the text
// and withdraws.
bool EmployeeMtSubmitter::record(const TEmployeeMtSubmission& s, const TEmployeeMtInput& in, QString& refusal) {
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYYBDJ_REG000"));
            p.In("AD_JLID00", s.journalId)
                .In("AD_BRID00", in.patientId)
                .In("AS_BRXM00", in.name.trimmed())
                .In("AS_PYWLSH", QString::number(s.docNo))
                .In("AS_PTZSPH", in.approvalNo.trimmed())
                .In("AS_PBZDM0", in.diseaseCode.trimmed())
                .In("AS_PJZJLH", s.jzjlh)
                .In("AS_PJSYWH", s.jsywh)
                .In("AD_PZJE00", s.total.toDbText())
                .In("AD_SBZFJE", s.fund.toDbText())
                .In("AD_ZFJE00", s.selfPay.toDbText())
                .In("AS_PYSGH0", in.licenceNo)
                .In("AS_JZLB00", QStringLiteral("22"))
                .In("AS_GMSFZH", in.idNumber);
            // All names are sent each time, so a value absent from the map goes as zero. ZDZFJE,
            // for instance, becomes AD_ZDZFJE.
            for (const QString& n : mtFurtherNames()) p.In(QStringLiteral("AD_") + n, s.further.value(n).toDbText());
            p.In("AS_SKRXM0", in.operatorName)
                .In("AS_JCXMLB", in.checks ? in.checkClass : QStringLiteral("9"))
                .In("AS_ZGLB00", in.personCategory)
                .In("AS_YBKH00", in.cardNo)
                .Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    return refusal.isEmpty();
}

// Builds the list of cancelling calls, skips those already done, makes the rest in order and then
// deletes the local record. `s` is reset only once all calls have succeeded; on failure it keeps
// its numbers and progress, so the same object can be passed again. An inactive submission returns
// true without a call.
bool EmployeeMtSubmitter::Withdraw(TEmployeeMtSubmission& s, bool registrationOnly) {
    if (!s.active()) return true;
    struct Step {
        const char* no;
        int position;
    };
    QList<Step> steps;
    if (!registrationOnly) steps << Step{"2010", employeemt::kUndoItems};
    if (!registrationOnly && !s.jsywh.isEmpty()) steps << Step{"2005", employeemt::kCancelSettlement};
    steps << Step{"2003", employeemt::kCancelRegistration};
    // each call once: a withdrawal tried again goes on after the last one that succeeded
    bool skipping = !s.doneWithdrawal.isEmpty();
    for (const Step& st : steps) {
        const QString no = QString::fromLatin1(st.no);
        if (skipping) {
            if (no == s.doneWithdrawal) skipping = false;
            continue;
        }
        TBridgeParams params{{QStringLiteral("FUNCNO"), no}, {QStringLiteral("JZJLH"), s.jzjlh}};
        if (st.position == employeemt::kCancelSettlement) params.append({QStringLiteral("JSYWH"), s.jsywh});
        params.append({QString(), QString()});
        if (!call(st.position, params, int(params.size()) - 1)) {
            // Journals the last call that succeeded, which may be empty, and names the failed one
            // in the note.
            journal(s, QStringLiteral("3"), s.doneWithdrawal, QStringLiteral("撤消失败:功能") + no + QStringLiteral("未成功"));
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("撤消番禺医保提交失败(功能") + no + QStringLiteral("),就医登记号") + s.jzjlh +
                                 QStringLiteral("仍在医保,已记入提交日志,请稍后再撤消或与医保核对!"),
                             IconError);
            return false;
        }
        // Set after each success, so a failure of the next call resumes behind this one.
        s.doneWithdrawal = no;
        // 2003 too: a delete that fails below leaves a row the next opening closes without calling again
        journal(s, QStringLiteral("0"), no, QString());
    }
    // The scheme has cancelled everything by now, so a refused or failed delete is shown to the
    // user but does not turn the result into false.
    QString refusal;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYYBDJ_DEL000"));
            p.In("AD_JLID00", s.journalId).In("AD_BRID00", s.patientId).In("AS_PJZJLH", s.jzjlh).In("AS_PJSYWH", s.jsywh).Messages();
            dm().ExecProcIn(q, p);
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    // a successful withdrawal shows nothing
    if (!refusal.isEmpty()) ShowCaptionedBox(QStringLiteral("错误!"), QStringLiteral("记录撤消番禺医保信息时发生错误:") + refusal, IconError);
    // Clearing the record number makes the submission inactive, so a second Withdraw makes no
    // call. For a pre-estimate the number moves to estimatedRecordNo, which keeps active() false
    // while the dialog can still show it.
    const TEmployeeMtSubmission kept = s;
    s = TEmployeeMtSubmission();
    if (kept.preEstimate) {
        // a pre-estimate's figures stay readable for its dialog
        s.jsywh = kept.jsywh;
        s.total = kept.total;
        s.fund = kept.fund;
        s.selfPay = kept.selfPay;
        s.preEstimate = true;
        s.estimatedRecordNo = kept.jzjlh;
    }
    return true;
}

// Rebuilds a submission from its journal row and hands it to Withdraw, which then behaves as it
// does for one just sent.
bool EmployeeMtSubmitter::WithdrawOpen(const TEmployeeMtOpen& open) {
    TEmployeeMtSubmission s;
    s.journalId = open.journalId;
    s.patientId = open.patientId;
    s.jzjlh = open.jzjlh;
    s.jsywh = open.jsywh;
    s.settled = !open.jsywh.isEmpty();
    s.recorded = open.state == u"1";
    // Only a withdrawal function counts as progress. A row whose last call was, say, 2006 stopped
    // on the way in and is withdrawn from the first step.
    if (open.lastCall == u"2010" || open.lastCall == u"2005" || open.lastCall == u"2003") s.doneWithdrawal = open.lastCall;
    // Must come before Withdraw, which answers true for an inactive submission; without a record
    // number nothing can be cancelled, and the caller has to be told so.
    if (!s.active()) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("该提交没有医保的就医登记号,系统不能撤消,请与医保核对!"), IconError);
        return false;
    }
    return Withdraw(s);
}

bool EmployeeMtSubmitter::CancelVisitRegistration(const QString& visitRecordNo) {
    // Makes just the scheme call: no journal entry, no message and no delete of a local record, so
    // these are left to the caller. The final 2 is the index of the empty pair.
    TBridgeParams params{{QStringLiteral("FUNCNO"), QStringLiteral("2003")}, {QStringLiteral("JZJLH"), visitRecordNo}, {QString(), QString()}};
    return call(employeemt::kCancelRegistration, params, 2);
}
