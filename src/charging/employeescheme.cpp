/*
 * Sends the rows of a charge to the employee scheme, checks the scheme's answer against the
 * window's total and records the settlement, or takes it back when the two do not fit. Submit
 * commits a serial and a journal row before calling the bridge, so a settlement whose outcome is
 * unknown can still be found, and OpenJournalLines lists such entries for the operator. The bridge
 * object is shared: the function index, parameters and item rows must be set before a call, and
 * the returned values read before the next one. TEmployeeSubmission carries the scheme's numbers
 * from Submit to Withdraw, which empties it once the scheme has agreed.
 */
#include "charging/employeescheme.h"
#include "charging/schemewindow.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QDate>
#include <QDebug>

namespace employeescheme {

// A blank category counts as "4" and gives "1"; "0" and "1" both give "3"; "2" stays "2". Other
// values give an empty text, which BuildItemRows takes as no class of its own.
QString PrescriptionClass(const QString& drugCategory) {
    const QString c = drugCategory.trimmed().isEmpty() ? QStringLiteral("4") : drugCategory.trimmed();
    if (c == u"4") return QStringLiteral("1");
    if (c == u"0" || c == u"1") return QStringLiteral("3");
    if (c == u"2") return QStringLiteral("2");
    return {};
}

// Builds one bridge row for each grid row in use and finds the single prescription class and the
// dose count for the whole charge. With no row in use it still succeeds, with an empty list, an
// empty class and "1" dose.
bool BuildItemRows(const FeeGridRows& rows, QList<TBridgeItemRow>& out, QString& rxClass, QString& doses, QString& error) {
    out.clear();
    rxClass.clear();
    error.clear();
    int most = 1;
    QString previous;
    for (int r = 1; r < rows.RowCount(); ++r) {
        if (!rows.InUse(r)) continue;
        FeeRowDrug drug = rows.Drug(r);
        // The defaults are set on the local copy of the drug data, so the grid keeps its blanks.
        if (drug.category.trimmed().isEmpty()) drug.category = QStringLiteral("4");
        if (drug.doses.trimmed().isEmpty()) drug.doses = QStringLiteral("1");
        QString cls = PrescriptionClass(drug.category);
        // A row of unknown category takes the class of the row before it: categories "2", "9", "2"
        // give "2" three times. If the first row is unknown, the class stays open until a row has
        // one.
        if (cls.isEmpty()) cls = previous;
        previous = cls;
        // Classes are compared, not categories: "0" followed by "1" passes as both give "3", while
        // "0" followed by "2" gives "3" and "2" and is refused. The list is emptied then, so no
        // partial charge can be sent.
        if (rxClass.isEmpty()) rxClass = cls;
        else if (!cls.isEmpty() && cls != rxClass) {
            error = QStringLiteral("本次发送医保存在有两种或两种以上处方类别，医保不允许！请分开收费!");
            out.clear();
            return false;
        }
        bool ok = false;
        // The highest dose count stands for the charge, and text that is no number is passed over:
        // "3", "x", "7" give "7".
        const int n = drug.doses.trimmed().toInt(&ok);
        if (ok && n > most) most = n;
        // Numbering starts at 0 and counts the rows built, so unused grid rows leave no gap. Each
        // field of a row carries the same number.
        const int xh = static_cast<int>(out.size());
        auto f = [&](const char* name, const QString& value) { return HNHISFieldData{xh, QString::fromLatin1(name), value}; };
        out.append({f("XMXH", QString::number(xh)), f("XMBH", rows.Hidden(FeeHid::InsItemCode, r).trimmed()),
                    f("XMMC", rows.Cell(FeeCol::Name, r).trimmed()), f("FLDM", rows.Hidden(FeeHid::InvoiceItemCode, r).trimmed()),
                    f("YPGG", QString()), f("YPJX", QString()), f("JG", rows.Cell(FeeCol::Price, r).trimmed()),
                    f("MCYL", rows.Cell(FeeCol::Qty, r).trimmed()), f("JE", rows.Cell(FeeCol::Amount, r).trimmed()),
                    f("BZ1", QString()), f("BZ2", QString()), f("BZ3", QString()), f("YPLY", QString()),
                    f("SYCS", QString()), f("SYYL", QString())});
    }
    doses = QString::number(most);
    return true;
}

bool TotalsAgree(Money scheme, Money window) {
    // in fen: 4 fen apart is accepted, 5 is not
    const qint64 a = scheme.toFen(), b = window.toFen();
    // Whole fen keep the comparison exact: 100.00 against 99.96 is 10000 - 9996 = 4 and passes,
    // against 99.95 it is 5 and fails. The sign of the difference does not matter.
    return std::abs(a - b) < 5;
}

// Submit uses these names twice, to read the returned amounts and, with "AD_" in front, as
// parameters of the recording procedure. A name added here, like ZDZFJE, therefore needs a
// matching AD_ZDZFJE there.
QStringList FurtherAmountNames() {
    return {QStringLiteral("ZDZFJE"), QStringLiteral("ZHZFJE"), QStringLiteral("QFJE"), QStringLiteral("GRZFJE1"),
            QStringLiteral("GRZFJE2"), QStringLiteral("GRZFJE3"), QStringLiteral("CXZFJE"), QStringLiteral("BCZFJE"),
            QStringLiteral("BCYLZF")};
}

void MapAccountRows(FeeGridRows& rows) {
    DbQuery q(&dm().DBHis);
    for (int r = 1; r < rows.RowCount(); ++r) {
        if (!rows.InUse(r) || rows.Cell(FeeCol::DocNo, r).trimmed() != kRegFeeOnAccount) continue;
        // When several mappings fit, the one lowest in YBZXLB is taken. The item id is compared as
        // text, so a blank or non-numeric code in the grid finds nothing instead of failing in a
        // cast.
        q.SetSql(QStringLiteral("select a.YBXMBH, a.YBFPXM, a.YBFPMC from BM_YBSFDY a join BM_BRFBB0 c on c.FBBH00 = a.FBBH00 "
                                "where a.SFYP00 = 'N' and c.FBMC00 = :fb and a.SFXMID::text = :id order by a.YBZXLB limit 1"));
        q.Bind("fb", kSchemeFeeClass);
        q.Bind("id", rows.Hidden(FeeHid::ItemCode, r).trimmed());
        q.Open();
        // A row without a mapping keeps the codes it had. With one, the item code is replaced in
        // any case, but the invoice code and name only when the mapping has them, so a blank there
        // does not wipe a usable value.
        if (!q.IsEmpty()) {
            rows.SetHidden(FeeHid::InsItemCode, r, q.Field(0).AsString().trimmed());
            if (!q.Field(1).AsString().trimmed().isEmpty()) rows.SetHidden(FeeHid::InvoiceItemCode, r, q.Field(1).AsString().trimmed());
            if (!q.Field(2).AsString().trimmed().isEmpty()) rows.SetHidden(FeeHid::InvoiceItemName, r, q.Field(2).AsString().trimmed());
        }
        q.Close();
    }
}

QStringList MissingSchemeCodes(const FeeGridRows& rows) { return SchemeCodeGaps(rows, kSchemeFeeClass); }

QString MissingCodesText(const QStringList& names) {
    QString t = QStringLiteral("以下这些没有对应项目编号，请先维护好才能提交！\n\r");
    for (const QString& n : names) t += n + QStringLiteral("\n\r");
    return t;
}

// Lists only the journal entries of the operator logged in. The left join keeps an entry whose
// patient is not found, with an empty name, since an open settlement must not drop out of the list
// for that.
QStringList OpenJournalLines() {
    QStringList lines;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select j.PYWLSH, coalesce(b.BRXM00, ''), j.ZT0000, coalesce(j.PJSYWH, ''), "
                                "coalesce(j.PZJE00::text, ''), to_char(j.KSSJ00, 'YYYY.MM.DD HH24:MI'), coalesce(j.BZ0000, '') "
                                "from VW_SF_PYYBJL_OPEN j left join BM_BRXXB0 b on b.BRID00 = j.BRID00 "
                                "where j.CZY000 = cast(:op as numeric) order by j.JLID00"));
        q.Bind("op", LoginSession.OperatorId);
        for (q.Open(); !q.Eof(); q.Next()) {
            // "3" is the state Withdraw writes when the scheme refuses; other states in the view
            // are shown as an unknown outcome.
            const QString state = q.Field(2).AsString() == u"3" ? QStringLiteral("撤消失败") : QStringLiteral("未知结果");
            // One arg call fills all the places in a single pass, so a percent sign with a digit
            // inside a note is not taken for another place. The order follows the text, not the
            // query: the start time, field 5, comes first.
            lines << QStringLiteral("%1 %2 流水号%3 %4 结算业务号%5 金额%6 %7")
                         .arg(q.Field(5).AsString(), q.Field(1).AsString().trimmed(), q.Field(0).AsString(), state,
                              q.Field(3).AsString(), q.Field(4).AsString(), q.Field(6).AsString())
                         .trimmed();
        }
        q.Close();
    });
    return lines;
}

}  // namespace employeescheme

namespace {

// Names match without regard to case and the first match wins. Absent and blank both come back
// empty, which amount then reads as 0.
QString returned(const ISchemeBridges& b, const QString& name) {
    for (const auto& p : b.BridgeReturnValues)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second.trimmed();
    return {};
}

// An amount the scheme returned; absent is 0, text that is no amount is refused.
bool amount(const ISchemeBridges& b, const QString& name, Money& out) {
    const QString t = returned(b, name);
    // Set to 0 before parsing, so a refused text leaves a defined amount behind and not an earlier
    // one.
    out = Money();
    if (t.isEmpty()) return true;
    const std::optional<Money> m = Money::tryParse(t);
    if (!m) return false;
    out = *m;
    return true;
}

}  // namespace

EmployeeSchemeSubmitter::EmployeeSchemeSubmitter() {
    // The icon follows the caption: one that begins with "错误", with or without the exclamation
    // mark, gets the error icon, others the information icon. A changed caption can thus change
    // the icon.
    message = [](const QString& caption, const QString& text) {
        ShowCaptionedBox(caption, text, caption.startsWith(QStringLiteral("错误")) ? IconError : IconInformation);
    };
}

// A journal that cannot be updated is logged and goes no further, because the scheme has already
// answered and the caller must still act on that answer. The short transaction of its own keeps
// the entry apart from the caller's later steps.
void EmployeeSchemeSubmitter::journalState(const TEmployeeSubmission& s, const QString& state, const QString& note) {
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYYBJL_EDIT"));
            p.In("AD_JLID00", s.journalId).In("AS_ZT0000", state).In("AS_PJZJLH", s.jzjlh).In("AS_PJSYWH", s.jsywh)
                .In("AD_PZJE00", s.total.toDbText()).In("AS_BZ0000", note).Messages();
            dm().ExecProcIn(q, p);
        });
    } catch (const EDatabaseError& e) {
        qWarning() << "employee scheme journal" << s.journalId << "not updated:" << e.message();
    }
}

EmployeeSchemeSubmitter::Outcome EmployeeSchemeSubmitter::Submit(const FeeGridRows& rows, const TEmployeeSubmissionInput& in,
                                                                 TEmployeeSubmission& s) {
    using namespace employeescheme;
    ISchemeBridges& b = SchemeBridges();
    // Whatever the caller's object held is discarded here, so a submission still active must not
    // be passed in: its numbers would be lost for a withdrawal.
    s = TEmployeeSubmission();
    s.patientId = in.patientId;
    // the positions of si.ini: nothing goes out under another function's number
    if (b.HnHisFunctionNo(kSubmitPosition) != 2018 || b.HnHisFunctionNo(kWithdrawPosition) != 2005) {
        say(QStringLiteral("错误"), QStringLiteral("si.ini的业务功能设置有误:第31项应为2018,第13项应为2005,不能提交番禺医保!"));
        return Outcome::NotSent;
    }
    QString rxClass, doses, error;
    QList<TBridgeItemRow> items;
    // The rows are checked before a serial is drawn, so a refused grid leaves no journal row.
    if (!BuildItemRows(rows, items, rxClass, doses, error)) {
        say(QStringLiteral("错误!"), error);
        return Outcome::NotSent;
    }
    // the number and the journal row, committed before the scheme is asked
    try {
        s.docNo = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYYBJL_ADD"));
            p.In("AD_BRID00", in.patientId).In("AS_PYWLSH", QString::number(s.docNo)).Out("AD_JLID00").Messages();
            dm().ExecProcIn(q, p);
            // Turns a refusal by the procedure into the same exception as a database error, so
            // both end in the catch below and nothing is sent without a journal row.
            if (p.Failed()) throw EDatabaseError(p.YHMSG0());
            s.journalId = p.Text(QStringLiteral("AD_JLID00")).toLongLong();
        });
    } catch (const EDatabaseError& e) {
        say(QStringLiteral("错误!"), QStringLiteral("记录提交番禺医保日志时发生错误:") + e.message());
        return Outcome::NotSent;
    }
    // the day is the server's, as the record's date
    const QString serverDay = GetServerDateText(QStringLiteral("YYYYMMDD"));
    TBridgeParams params;
    b.BridgeFunctionIndex = kSubmitPosition;
    b.LoadHnHisParamNames(kSubmitPosition, params);
    const QStringList values{QStringLiteral("2018"), QString::number(s.docNo), in.idNumber, in.visitType, serverDay,
                             in.approvalNo, serverDay, in.diseaseCode, QString(), rxClass, doses, in.licenceNo};
    while (params.size() < values.size()) params.append({QString(), QString()});
    // Values go in by position, so their order above is fixed by the scheme's function. The names
    // are padded with blanks when fewer than twelve were loaded, which keeps params[i] in range;
    // the call is then given the last index, 11.
    for (int i = 0; i < values.size(); ++i) params[i].second = values[i];
    b.BridgeItemRows = items;
    QString result;
    b.CallHnHisFunction(kSubmitPosition, params, static_cast<int>(values.size()) - 1, result);
    // Cleared right after the call, since the bridge object is shared and a later function would
    // otherwise find this charge's rows on it.
    b.BridgeItemRows.clear();
    if (result.trimmed() != u"1") {
        // the scheme said no (or the call never ran): nothing of it is settled there
        journalState(s, QStringLiteral("4"), QStringLiteral("医保未结算:") + result);
        return Outcome::Refused;
    }
    s.jzjlh = returned(b, QStringLiteral("JZJLH"));
    s.jsywh = returned(b, QStringLiteral("JSYWH"));
    // The names of unreadable amounts are collected instead of stopping at the first, so that one
    // message can list them all.
    QStringList garbled;
    if (!amount(b, QStringLiteral("ZYZJE"), s.total)) garbled << QStringLiteral("ZYZJE");
    if (!amount(b, QStringLiteral("SBZFJE"), s.fund)) garbled << QStringLiteral("SBZFJE");
    for (const QString& n : FurtherAmountNames()) {
        Money m;
        if (!amount(b, n, m)) garbled << n;
        s.further.insert(n, m);
    }
    // The self-pay part is worked out, not read from the answer: a total of 120.00 with a fund
    // part of 90.00 leaves 30.00.
    s.selfPay = s.total - s.fund;
    // Written before the amounts are judged, so the journal already holds both scheme numbers and
    // the total if the program stops before the record or the withdrawal.
    journalState(s, QStringLiteral("0"), QStringLiteral("医保已应答"));
    // Besides agreeing with the window, the total must be above zero and neither part negative. A
    // fund part above the total fails through the self-pay: 50.00 - 60.00 is -10.00.
    const bool agree = garbled.isEmpty() && TotalsAgree(s.total, in.windowTotal) && s.total > Money() &&
                       s.fund >= Money() && s.selfPay >= Money();
    if (!agree) {
        if (!garbled.isEmpty()) {
            say(QStringLiteral("错误"), QStringLiteral("医保返回的金额不合法(") + garbled.join(u',') +
                                          QStringLiteral("),系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"));
        } else if (s.total <= Money()) {
            say(QStringLiteral("错误"), QStringLiteral("医保返回总金额为0,操作终止！具体情况请与系统管理员联系"));
        } else {
            say(QStringLiteral("错误"), QStringLiteral("医保返回的总费用：") + s.total.toString(2) + QStringLiteral(" 与本次收费金额：") +
                                          in.windowTotal.toString(2) +
                                          QStringLiteral(" 不一致，系统操作终止！并撤消所提交的医保费用。具体情况请与系统管理员联系"));
        }
        // Without an active submission Withdraw would return true without asking the scheme, and
        // the charge would pass for withdrawn. It is journalled as open instead.
        if (!s.active()) {
            journalState(s, QStringLiteral("3"), QStringLiteral("医保未返回结算业务号,请与医保核对"));
            return Outcome::LeftOpen;
        }
        return Withdraw(s) ? Outcome::Withdrawn : Outcome::LeftOpen;
    }
    // the record and the journal's completion in one short unit
    QString refusal;
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            StoredProc p(QStringLiteral("SP_SF_PYYBDJ_REG000"));
            p.In("AD_JLID00", s.journalId)
                .In("AD_BRID00", in.patientId)
                .In("AS_BRXM00", in.name)
                .In("AS_PYWLSH", QString::number(s.docNo))
                .In("AS_PTZSPH", in.approvalNo)
                .In("AS_PBZDM0", in.diseaseCode)
                .In("AS_PJZJLH", s.jzjlh)
                .In("AS_PJSYWH", s.jsywh)
                .In("AD_PZJE00", s.total.toDbText())
                .In("AD_SBZFJE", s.fund.toDbText())
                .In("AD_ZFJE00", s.selfPay.toDbText())
                .In("AS_PYSGH0", in.licenceNo)
                .In("AS_JZLB00", in.visitType)
                .In("AS_GMSFZH", in.idNumber);
            for (const QString& n : FurtherAmountNames()) p.In(QStringLiteral("AD_") + n, s.further.value(n).toDbText());
            p.In("AS_SKRXM0", in.operatorName)
                .In("AS_JCXMLB", in.checkClass)
                .In("AS_ZGLB00", in.personClass)
                .In("AS_YBKH00", in.cardNo)
                .Messages();
            dm().ExecProcIn(q, p);
            // A message from the procedure counts as a refusal, and an exception is put into the
            // same variable, so the one test below covers both.
            refusal = p.YHMSG0();
        });
    } catch (const EDatabaseError& e) {
        refusal = e.message();
    }
    if (!refusal.isEmpty()) {
        say(QStringLiteral("错误!"), QStringLiteral("记录提交番禺医保信息时发生错误:") + refusal);
        // a number the scheme gave twice belongs to another settlement too: withdrawing it there
        // could take that one back, so it stays for the administrator
        if (refusal.contains(QStringLiteral("已经登记过"))) {
            journalState(s, QStringLiteral("3"), QStringLiteral("结算业务号重复,未撤消,请与医保核对"));
            // Emptied so the caller holds nothing it could withdraw; the journal row keeps the
            // number for the administrator.
            s = TEmployeeSubmission();
            return Outcome::LeftOpen;
        }
        return Withdraw(s) ? Outcome::Withdrawn : Outcome::LeftOpen;
    }
    s.recorded = true;
    return Outcome::Recorded;
}

// True means that nothing is left to withdraw, so an inactive submission succeeds at once. quiet
// drops the success message only; failures are still shown.
bool EmployeeSchemeSubmitter::Withdraw(TEmployeeSubmission& s, bool quiet) {
    using namespace employeescheme;
    ISchemeBridges& b = SchemeBridges();
    if (!s.active()) return true;
    TBridgeParams params;
    b.BridgeFunctionIndex = kWithdrawPosition;
    b.LoadHnHisParamNames(kWithdrawPosition, params);
    // At least three parameters are ensured: the function number, the visit number, then the
    // settlement number. The last one fills all places from index 2 on, so with four names loaded
    // both 2 and 3 carry it and the last index passed is 3.
    if (params.isEmpty()) params.append({QStringLiteral("FUNCNO"), QString()});
    params[0].second = QStringLiteral("2005");
    if (params.size() < 2) params.append({QString(), QString()});
    params[1].second = s.jzjlh;
    if (params.size() < 3) params.append({QString(), QString()});
    for (int i = 2; i < params.size(); ++i) params[i].second = s.jsywh;
    QString result;
    b.CallHnHisFunction(kWithdrawPosition, params, static_cast<int>(params.size()) - 1, result);
    // s is left as it was on a refusal, so the same numbers can be used for another attempt.
    if (result.trimmed() != u"1") {
        journalState(s, QStringLiteral("3"), QStringLiteral("撤消失败:") + result);
        say(QStringLiteral("错误"), QStringLiteral("撤消番禺医保提交失败,结算业务号") + s.jsywh +
                                      QStringLiteral("仍在医保,已记入提交日志,请稍后再撤消或与医保核对!"));
        return false;
    }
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
    // The scheme has already taken the settlement back, so a failed local deletion is reported but
    // does not make the withdrawal fail. Returning false would invite a second request for a
    // settlement that is gone.
    if (!refusal.isEmpty()) say(QStringLiteral("错误!"), QStringLiteral("记录撤消番禺医保信息时发生错误:") + refusal);
    if (!quiet) say(QStringLiteral("提示"), QStringLiteral("撤消提交成功！"));
    // Emptied last, because the deletion above still needs its numbers. From here on the caller
    // sees no active submission.
    s = TEmployeeSubmission();
    return true;
}
