/*
 * Prices an insured visit without settling it: the charge request is written, the scheme's reply
 * awaited and the patient's share computed from it, then the database work is rolled back and the
 * figures are shown. The checks, the question to the user and the day registration come first,
 * because the registration has to outlast that rollback. The caller's input is also updated on the
 * way, with the serial, the patient state and the railway and pre-settlement marks. The reply
 * reaches this code through the shared InsuranceExchangeState, so it must be read before another
 * exchange replaces it.
 */
#include "insurance/presettlement.h"

#include "insurance/chargeexchange.h"
#include "insurance/dayregistration.h"
#include "insurance/exchange.h"
#include "insurance/lookups.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"

namespace {

bool on(const char* name, const char* value, const char* def = "N") {
    // The comparison is exact after trimming, so a lower-case "y" does not count as "Y". The
    // default stands in for a parameter that is not set.
    return GetCS(QString::fromLatin1(name), QString::fromLatin1(def)).trimmed() == QString::fromLatin1(value);
}

QString money(Money m) { return m.toString(2); }

void rollBackTrial() {
    try {
        // A failing rollback is swallowed so that the caller still shows its own message and
        // returns its own result.
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError&) {
    }
}

const QString kOverLimit = QStringLiteral("此病人普通门诊次数累积超限额,请按自费结算！");

void overLimitNote() {
    if (InsuranceExchangeState.value(QStringLiteral("error")).contains(QLatin1String("ORA-20225"))) ShowInfoBox(kOverLimit);
}

// The special diseases the visit's prescriptions and orders carry.
QStringList visitDiseases(const TPresettlementInput& in) {
    QStringList codes;
    QStringList rx, orders;
    for (const QString& n : in.prescriptions)
        if (!n.trimmed().isEmpty() && n.trimmed() != u"0") rx << n.trimmed();
    for (const QString& n : in.orders)
        if (!n.trimmed().isEmpty() && n.trimmed() != u"0") orders << n.trimmed();
    // Without a usable number there is nothing to match, and the visit counts as having no special
    // disease.
    if (rx.isEmpty() && orders.isEmpty()) return codes;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Both lists start with a literal so that neither "in (...)" is ever empty, which would be a
    // syntax error. Two prescriptions and no orders give in ('',:a0,:a1) and in ('').
    QStringList a{QStringLiteral("''")}, o{QStringLiteral("''")};
    for (int i = 0; i < rx.size(); ++i) a << QStringLiteral(":a%1").arg(i);
    for (int i = 0; i < orders.size(); ++i) o << QStringLiteral(":o%1").arg(i);
    // FLAG00 separates prescriptions from orders, so equal numbers of the two kinds are not mixed
    // up. Because of the distinct, two prescriptions for the same disease count as one, which
    // matters to the caller's test for exactly one.
    q.SetSql(QStringLiteral("select distinct TSBZBH from VW_SF_YBTZBZ where GHID00 = :v and trim(TSBZBH) <> ''"
                            " and ((FLAG00 = '0' and rtrim(CFH000) in (%1)) or (FLAG00 = '1' and rtrim(CFH000) in (%2)))"
                            " order by TSBZBH")
                 .arg(a.join(u','), o.join(u',')));
    q.Bind(QStringLiteral("v"), in.visit.visitId);
    for (int i = 0; i < rx.size(); ++i) q.Bind(QStringLiteral("a%1").arg(i), rx[i]);
    for (int i = 0; i < orders.size(); ++i) q.Bind(QStringLiteral("o%1").arg(i), orders[i]);
    q.Open();
    for (; !q.Eof(); q.Next()) codes << q.Field(0).AsString().trimmed();
    q.Close();
    return codes;
}

QString dayRegistrationSerial(const TPresettlementInput& in) {
    const QString reg = in.visit.registrationNo.trimmed();
    // With a registration number just that visit is searched, in its bare and its padded form;
    // without one, any visit the patient has today will do.
    const bool byNumber = !reg.isEmpty() && reg != u"0";
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select max(trim(r.YBGHH0)) from SF_BRXXB0 r join BM_BMBM00 d on d.BMBH00 = r.GHKS00"
                            " where r.BRID00 = :b and r.GHRQ00 = to_char(sysdate(), 'YYYYMMDD')"
                            " and trim(coalesce(r.YBGHH0, '0')) not in ('', '0')%1")
                 .arg(byNumber ? QStringLiteral(" and r.GHH000 in (:g, :p)") : QString()));
    q.Bind(QStringLiteral("b"), static_cast<qint64>(in.visit.patientId));
    if (byNumber) {
        q.Bind(QStringLiteral("g"), reg);
        q.Bind(QStringLiteral("p"), PadRight(reg, 12));
    }
    q.Open();
    const QString serial = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    // "0" stands for no serial, and RunPresettlement tests for exactly that value to decide on
    // registering the day.
    return serial.isEmpty() ? QStringLiteral("0") : serial;
}

// The day registration with the centre, stored on its own. False ends the pre-settlement.
bool registerDay(TPresettlementInput& in) {
    if (!AskYesNo(QStringLiteral("该医保病人本日就诊尚未在医保中心登记,是否先登记后再做本操作? "), QStringLiteral(" 医保登记确认")))
        return false;
    TDayRegistration r;
    r.patientId = in.visit.patientId;
    r.registrationNo = in.visit.registrationNo;
    r.regDept = in.visit.regDept;
    r.cardNo = in.visit.cardNo;
    r.personNo = in.visit.personNo;
    r.ruralCoopFlag = in.visit.ruralCoopFlag;
    r.notWrittenText = QStringLiteral("医保病人医保登记(挂号)接口文件生成失败,医保操作失败!");
    r.storedState = in.patientState;
    switch (RegisterInsuredDay(r)) {
    case DayRegistrationOutcome::Registered:
        break;
    case DayRegistrationOutcome::NotOk:
        overLimitNote();
        rollBackTrial();
        return false;
    default:
        rollBackTrial();
        return false;
    }
    // The new serial and state go back into the input, so the charge request written next carries
    // them.
    in.visit.insuranceRegSerial = r.serial;
    in.patientState = r.classData.state;
    return true;
}

Money selfPaidOfReply(double patientId) {
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    QStringList args;
    // The order here is the argument order of the database function. The 24 placeholders are
    // filled by position: p0 to p8 from these names, p9 with the patient id, p10 to p22 with the
    // thirteen extra amounts and p23 with sybxzf. Adding or moving one means changing the loop
    // count and the function call together.
    const char* const named[] = {"bcbxf0", "jjzfe0", "zhzfe0", "dbzhzf", "dbjjzf", "bjjjzf", "gwybz0", "dbgrzf", "grzfe0"};
    for (int i = 0; i < 24; ++i) args << QStringLiteral("cast(:p%1 as numeric)").arg(i);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select SF_SF_YBFYJS(%1, '1', '0') as zfje00 from dual").arg(args.join(u',')));
    int n = 0;
    for (const char* k : named) q.Bind(QStringLiteral("p%1").arg(n++), s.amount(QString::fromLatin1(k)).toDbText());
    q.Bind(QStringLiteral("p%1").arg(n++), QString::number(static_cast<qint64>(patientId)));
    for (int slot = 1; slot <= 13; ++slot) q.Bind(QStringLiteral("p%1").arg(n++), s.extraAmount(slot).toDbText());
    q.Bind(QStringLiteral("p%1").arg(n++), s.amount(QStringLiteral("sybxzf")).toDbText());
    q.Open();
    const Money m = Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return m;
}

// Guards against a second start while the first still waits in a dialog, where events go on being
// delivered. It is a plain flag, so it covers calls on one thread.
bool g_running = false;

}  // namespace

bool RunPresettlement(TPresettlementInput& in, TPresettlementResult& out) {
    if (g_running) return false;
    g_running = true;
    struct Done {
        // The destructor clears the flag on each return below and also when an exception leaves
        // the function.
        ~Done() { g_running = false; }
    } done;
    // Cleared up front, so a run that ends early leaves an empty result and not the figures of the
    // previous one.
    out = TPresettlementResult();
    TChargeRequestVisit& v = in.visit;

    if (!PrepareInsuredCharge(LoginSession.OperatorId)) return false;
    if (v.regDept.trimmed() == u"职工体检" || v.regDept.trimmed() == u"居民体检" ||
        (on("SF_YBZGTJHSFYZMTJJK", "Y") && v.regKind.trimmed() == u"体检号")) {
        ShowCaptionedBox(QStringLiteral("预结算"), QStringLiteral("职工体检或居民体检接口不能进行预结算！"), IconWarning);
        return false;
    }
    const QStringList diseases = visitDiseases(in);
    v.presettlementDiseaseCount = static_cast<int>(diseases.size());
    // With two or more diseases the field keeps what the caller put there; the count passed on
    // shows that there were several.
    if (diseases.size() == 1) v.specialDisease = diseases[0];
    if (!AskYesNo(QStringLiteral("确定要进行预结算吗?"), QStringLiteral("预结算"))) return false;
    v.insuranceRegSerial = dayRegistrationSerial(in);
    if (InsuranceInsertCardPrompt) InsuranceInsertCardPrompt(2);
    // Directory and flag are shared with the exchange code, so both branches set them; otherwise a
    // railway patient's settings would carry over to the next patient.
    if (v.insuranceClass.trimmed().toUpper() == u"Z") {
        CurrentExchangeDir = LoginIniSettings.RailwayDir;
        RailwayPatientFlag = true;
        v.railway = true;
    } else {
        CurrentExchangeDir = LoginIniSettings.InsuranceDir;
        RailwayPatientFlag = false;
        v.railway = false;
    }
    const bool insured = in.feeClassName.trimmed() == u"医保";
    if (on("SF_YBSFFSGHKSBM", "Y") && insured)
        InsuranceExchangeState.DeptCode = GetInsuranceDeptCode(v.registrationNo, 0, v.patientId);
    // Patients of another fee class go on with serial "0". For insured ones the registration has
    // to be finished here, before the trial begins, or the rollbacks below would undo it.
    if (v.insuranceRegSerial == u"0" && insured && !registerDay(in)) return false;

    // From here on everything is a trial.
    v.presettlement = true;
    TChargeRequestResult request;
    bool written = false;
    try {
        written = WriteChargeRequest(v, in.rows, request);
    } catch (const EDatabaseError& e) {
        rollBackTrial();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("门诊收费预结算接口文件生成失败！"), e.message());
        return false;
    }
    if (!written) {
        rollBackTrial();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("门诊收费预结算接口文件生成失败！"), IconNone);
        return false;
    }
    if (RunInsuranceExchangeWait(QStringLiteral("TimerMZSF_YJS")) != QDialog::Accepted) {
        // The rollback comes before the message, so the trial's transaction is not left open while
        // the box waits for the user.
        rollBackTrial();
        overLimitNote();
        return false;
    }
    const TInsuranceExchangeState& s = InsuranceExchangeState;
    const Money T = s.amount(QStringLiteral("bcbxf0"));
    Money S;
    try {
        S = selfPaidOfReply(v.patientId);
    } catch (const EDatabaseError& e) {
        rollBackTrial();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("门诊收费预结算失败！"), e.message());
        return false;
    }
    // Success rolls back as well. The reply and the request are held in memory, so the figures
    // below do not need the trial's rows.
    rollBackTrial();
    out.request = request;
    out.selfPaid = S;
    out.insured = T - S;
    out.total = T;

    // The reduction counts when the parameter is "N"; unset, it defaults to "Y" and the reduction
    // is zero. The arrears work the other way round and count unless their parameter is "Y".
    const Money R = on("SF_SFXYBFSJMJE", "N", "Y") ? in.reduction : Money();
    const Money A = on("SF_BJJESFBKKQFJE", "Y") ? Money() : in.arrears;
    const Money L = in.stopLimit, H = in.total, B = in.balance, E = in.wallet;
    out.reductionUsed = R;
    out.arrearsUsed = A;
    const bool grossShares = on("SF_GRZFSFBHSB", "Y");
    const Money fund = s.amount(QStringLiteral("jjzfe0")) + (grossShares ? s.amount(QStringLiteral("dbjjzf")) : Money());
    const Money account = s.amount(QStringLiteral("zhzfe0")) + (grossShares ? s.amount(QStringLiteral("dbzhzf")) : Money());
    QString walletPart;
    if (GetCS(QStringLiteral("SF_SFQYDZQB"), QStringLiteral("0")).trimmed() == u"1" && in.walletOn && E > Money()) {
        // The wallet pays the shortfall, up to what it holds. With T 100, H 100, S 40 and R, A and
        // L zero, the shortfall is 40: a wallet of 50 pays 40, one of 30 pays its 30. A negative
        // shortfall means nothing is needed, so the part is set to zero and left out of the text.
        Money part = T + E + R + A - H - S - L >= Money() ? -(T + R + A - H - S - L) : E;
        if (part < Money()) part = Money();
        if (part > Money()) walletPart = QStringLiteral(" 元,电子钱包支付: ") + money(part);
    }
    out.text = QStringLiteral("医保预结算结果:本次结算总费用：") + money(T) + QStringLiteral(" 元,其中个人现金支付：") + money(S) +
               QStringLiteral(" 元,统筹基金支付：") + money(fund) + QStringLiteral(" 元,个人帐户支付：") + money(account) +
               QStringLiteral(" 元,保健基金支付: ") + money(s.amount(QStringLiteral("bjjjzf"))) +
               QStringLiteral(" 元,商业保险支付: ") + money(s.amount(QStringLiteral("sybxzf"))) + walletPart +
               (grossShares ? QStringLiteral(" 元,预交金账户余额:") : QStringLiteral("元,预交金账户余额:")) +
               money(T + B + R - H - S);
    // A negative gap is what the patient still owes. T 100, H 100, S 40, B 10 and the rest zero
    // give -30, shown as 30.00; a wallet of 30 brings the sum to zero and 0.00 is shown.
    const Money gap = T + B + R + A - H - S - L;
    out.due = gap + E >= Money() ? QStringLiteral("应补交: 0.00 元") : QStringLiteral("应补交:") + money(gap.abs()) + QStringLiteral("元");
    if (in.show) in.show(QStringLiteral("医保预结算成功"), out.text, out.due);
    return true;
}
