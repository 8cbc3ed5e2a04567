// F12 of the fee-entry window: the checks before a charge, the charge in one unit (one server call,
// then the insured exchange when the visit settles with the insurance), the payment, the invoices
// and the endings.
#include "accounts/accounthelpers.h"
#include "accounts/prepaywindow.h"
#include "cards/cardcheck.h"
#include "cards/ewallet.h"
#include "cards/ewalletrecovery.h"
#include "charging/settlementrules.h"
#include "charging/cashchange.h"
#include "charging/cashzf.h"
#include "charging/feecharge.h"
#include "charging/feeentrywindow.h"
#include "charging/feelist.h"
#include "charging/feepresettlement.h"
#include "charging/healthrecordoptions.h"
#include "charging/prescriptionlock.h"
#include "charging/visitload.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/windowplacement.h"
#include "insurance/chargeexchange.h"
#include "insurance/chargerequest.h"
#include "insurance/exceptionrecord.h"
#include "insurance/exchange.h"
#include "insurance/lookups.h"
#include "platform/voicecaller/voicecaller.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicingsystem.h"
#include "printing/printframe.h"
#include "printing/recorddocs.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

// Holds the site switches, which other code may set before a charge runs. In this part of the
// window they decide whether fee class 22 goes without an invoice serial, whether a printed fee
// list is offered, whether the next-patient question may be skipped, and whether public-medical
// account fees go straight on to settlement.
TFeeEntrySites FeeEntrySites;

namespace {

// A capital "Y" alone switches a parameter on; "y", "1" and a blank value all count as off.
bool chOn(const QString& v) { return v.trimmed() == QLatin1String("Y"); }
QString chCs(const char* name, const char* def) { return GetCS(QString::fromLatin1(name), QString::fromUtf8(def)).trimmed(); }

// The window's edit text, trimmed.
QString chText(const TfrmMZSF_FYXX00_REG000& w, const char* name) {
    // A field the window does not have reads as empty text, just like a blank one, so a misspelt
    // name shows no error here.
    QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}
Money chMoney(const TfrmMZSF_FYXX00_REG000& w, const char* name) { return Money::parse(chText(w, name)); }
void chSetText(TfrmMZSF_FYXX00_REG000& w, const char* name, const QString& t) {
    if (QLineEdit* e = w.Edit(QString::fromLatin1(name))) e->setText(t);
}

// Two department names mark a health examination outright. The visit kind counts as well when its
// parameter is on, so an examination visit can carry another department name.
bool chExamVisit(const TfrmMZSF_FYXX00_REG000& w) {
    const QString dept = chText(w, "edGHKS00");
    return dept == QStringLiteral("职工体检") || dept == QStringLiteral("居民体检") ||
           (chOn(LoadedParameters.SF_YBZGTJHSFYZMTJJK) && chText(w, "edGHLB00") == QStringLiteral("体检号"));
}

// The exchange folder of the patient's insurance kind: "Z" the railway scheme's.
void chExchangeFolder(const QString& insuranceKind) {
    // Both globals are set in both branches, so the folder and flag of the previous patient cannot
    // carry over to this one.
    if (insuranceKind.trimmed().toUpper() == QLatin1String("Z")) {
        CurrentExchangeDir = LoginIniSettings.RailwayDir;
        RailwayPatientFlag = true;
    } else {
        CurrentExchangeDir = LoginIniSettings.InsuranceDir;
        RailwayPatientFlag = false;
    }
}

// Yes means the charge goes on as self-pay. The box defaults to No, so a stray Enter keeps the
// insured route.
bool chAskSelfPay() {
    return AskYesNoDefaultNo(QStringLiteral("现在不能进行医保刷卡结帐,是否转为按自费结帐？"), QStringLiteral("确认"));
}

// A blank number and "0" both mean "not registered". Callers compare the result with "0", so a
// number read from the database or the window should pass through here first.
QString chRegNo(const QString& no) { return no.trimmed().isEmpty() ? QStringLiteral("0") : no.trimmed(); }

// A window of another subsystem, opened through the registry; nullptr when none is registered.
QWidget* chOpenRegistered(const QString& cls, const QString& mode, const QList<QPair<QString, QString>>& args, QWidget* owner) {
    if (!IsWindowClassRegistered(cls)) return nullptr;
    TWindowRequest r;
    r.className = cls;
    r.mode = mode;
    r.args = args;
    r.owner = owner;
    return CreateRegisteredWindow(r);
}

// What the prepayment account still holds for new fees: its balance less the fees on it that wait
// for their settlement. An account charge books nothing yet, it adds to what the account owes, so
// this is what falls by the charge (the e-wallet top-up after it is measured by it).
Money chPrepayLeft(qint64 patientId) {
    // The patient number is bound once and used twice through the common table expression. With a
    // balance of 500 and 120 owed the result is 380; an account charge of 80 raises the debt to
    // 200 and the result falls to 300. A patient without an account counts with a balance of 0.
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("with p as (select cast(:b as numeric) as id) select coalesce((select a.ZYE000 from SF_BRZHXX a, p "
                            "where a.BRID00 = p.id and a.JFLBID = 1), 0) - (select kv_sf_account_owed(p.id, 1) from p)"));
    q.Bind(QStringLiteral("b"), patientId);
    q.Open();
    const Money left = q.IsEmpty() ? Money() : Money::fromDbText(q.Field(0).AsString());
    q.Close();
    return left;
}

// The visit's registration with the scheme: this request's values only, its pending record
// before it goes out, the wait. A refusal the scheme answered leaves nothing with it and closes
// the record; without an answer the record stays for the next press. Registered: the reply is in
// InsuranceExchangeState and the caller closes the record once the hospital has kept the serial.
enum class ChDeskRegistration { NotWritten, NotRegistered, Registered };
ChDeskRegistration chRegisterWithScheme(const TfrmMZSF_FYXX00_REG000& w, bool exam) {
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // Values of an earlier exchange would otherwise still be in the shared state and could be read
    // as this registration's reply.
    ClearInsuranceReply();
    const QString dept = chText(w, "edGHKS00");
    s.setValue(QStringLiteral("ghksmc"), dept);
    s.setValue(QStringLiteral("ghfy00"), QStringLiteral("0.00"));
    s.setValue(QStringLiteral("cardno"), w.InsuranceCardNo);
    s.setValue(QStringLiteral("id0000"), w.InsuranceId);
    s.RegistrationNo = chText(w, "edMZH000");
    if (exam) {
        // An examination recognised by its visit kind rather than its department falls to the
        // employee examination here, because the residents' department is the one name tested.
        const bool residents = dept == QStringLiteral("居民体检");
        s.setValue(QStringLiteral("tjksmc"), residents ? QStringLiteral("居民体检") : QStringLiteral("职工体检"));
        s.setValue(QStringLiteral("bqbm00"), residents ? QStringLiteral("000003000007") : QStringLiteral("000003000006"));
    }
    QLineEdit* name = w.Edit(QStringLiteral("edBRXM00"));
    OpenInsuranceExceptionRecord(static_cast<double>(w.PatientId), name ? name->text().trimmed() : QString(), w.InsuranceCardNo,
                                 LoginSession.OperatorId, ExceptionKind::Registration, Money(), 1);
    if (!WriteInsuranceRequest(exam ? QStringLiteral("体检挂号_挂号") : QStringLiteral("门诊挂号_挂号"),
                               exam ? QString() : w.IsNewRuralScheme)) {
        // Nothing has gone out to the scheme yet, so the pending record has nothing to follow up.
        CloseInsuranceExceptionRecord();
        return ChDeskRegistration::NotWritten;
    }
    if (RunInsuranceExchangeWait(exam ? QStringLiteral("Timer_TJGH") : QStringLiteral("Timer_GH00")) != QDialog::Accepted) {
        // The reply must carry "success" and must not be marked unreadable. An unreadable reply is
        // treated like none, because the scheme may hold the registration all the same.
        if (s.has(QStringLiteral("success")) && s.rawValue(QStringLiteral("replyunreadable")).isEmpty())
            CloseInsuranceExceptionRecord();
        return ChDeskRegistration::NotRegistered;
    }
    return ChDeskRegistration::Registered;
}

}  // namespace

void TfrmMZSF_FYXX00_REG000::CommitWork() { ExecSql(QStringLiteral(" commit  ")); }
void TfrmMZSF_FYXX00_REG000::RollbackWork() { RollBackQuietly(); }

// Undoes a press in the database and in the window together. The settlement, payment and fee
// document numbers point to rows that went with the rollback, so they return to 0. A patient who
// existed before the press keeps his number. With enableOk false the button stays as it was.
void TfrmMZSF_FYXX00_REG000::RollbackPress(bool enableOk) {
    RollBackQuietly();
    if (patientCreatedByPress_) {
        // the patient went with the unit: the next press creates him again
        PatientId = 0;
        patientCreatedByPress_ = false;
    }
    SettlementNo = 0;
    PaymentDocNo = 0;
    FeeDocNo = 0;
    if (enableOk) btnOK_->setEnabled(true);
}

void TfrmMZSF_FYXX00_REG000::LoadStopLimit() {
    // Set to zero before the early return, so a cash visit or a patient without an account row
    // does not keep the limit loaded for someone else.
    StopLimit = Money();
    if (AccountCategory == 0) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select tyje01 from VW_SF_BRZHXX where brid00 = cast(:id as numeric) limit 1"));
    q.Bind(QStringLiteral("id"), PatientId);
    q.Open();
    if (!q.IsEmpty()) StopLimit = Money::fromDbText(q.Field(0).AsString());
}

// The account balance check; false stops the press.
bool TfrmMZSF_FYXX00_REG000::CheckAccountBalance() {
    const Money total = chMoney(*this, "edHJJE00");
    const Money wallet = chMoney(*this, "edDZQB");
    // One unit is 0.0001 and absorbs rounding differences. With balance 80, stop limit 10 and
    // wallet 30, a total of 100 passes here at once, while 101 goes on to the fuller check below.
    const Money available = chMoney(*this, "edZHYE00") - StopLimit + wallet + Money::fromUnits(1);
    if (total <= available || (AccountCategory == 0 && Mode == QStringLiteral("收费登记"))) return true;
    // In the two named modes the fees fall on the patient's own account category; in any other
    // mode they fall on the agent's account.
    const int category = (Mode == QStringLiteral("收费登记") || Mode == QStringLiteral("特约病人费用登记")) ? AccountCategory
                                                                                                        : AgentAccountCategory;
    {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select XJYE00, ZZYE00, YXQFJE, YBZHYE from sf_brzhxx where BRID00 = cast(:id as numeric) "
                                "and JFLBID = :lb"));
        q.Bind(QStringLiteral("id"), PatientId);
        q.Bind(QStringLiteral("lb"), category);
        q.Open();
        Money balance, arrears, ins;
        if (!q.IsEmpty()) {
            // The balance is the sum of two stored parts, and the window's figure is replaced by
            // what the database holds now, because the check below works from the window's fields.
            balance = Money::fromDbText(q.Field(0).AsString()) + Money::fromDbText(q.Field(1).AsString());
            arrears = Money::fromDbText(q.Field(2).AsString());
            ins = Money::fromDbText(q.Field(3).AsString());
        }
        chSetText(*this, "edZHYE00", balance.toString(2));
        const bool withIns = chOn(LoadedParameters.SF_YBGRZHZWYXQFJE);
        chSetText(*this, "edYXQF00", (withIns ? arrears + ins : arrears).toString(2));
        // The insurance account balance may enter the sum through one door only. With arrears 50
        // and insurance balance 30, the first parameter shows 80 as allowed arrears and leaves
        // this at zero; without it the arrears stay 50 and the 30 may be counted here.
        InsuranceAccountBalance = chCs("SF_MZBRFYDJSFSYYBZHYE", "N") == u"Y" && !withIns ? ins : Money();
    }
    const Money balance = chMoney(*this, "edZHYE00");
    const bool insured = chText(*this, "edFBMC00") == QStringLiteral("医保");
    // Gives true when the cashier agreed and the deposit window ended accepted. Declining the
    // question or closing the deposit window stops the press.
    auto topUp = [&](const QString& question) {
        if (!AskYesNoDefaultNo(question, QStringLiteral("金额不足"))) return false;
        TfrmMZSF_MZYJJ0_Reg000 dlg(this);
        dlg.SetPurpose(QStringLiteral("0"));
        dlg.SetMode(QStringLiteral("收预交金"));
        dlg.LoadPatient(PatientId);
        return RunModal(dlg) == QDialog::Accepted;
    };
    const QString br = QStringLiteral("\n\r");
    if (!insured) {
        // The first round checks the account and may ask for a deposit; the second checks once
        // more with the balance read after it. There is no third round, so a deposit that is too
        // small ends the press.
        for (int round = 0; round < 2; ++round) {
            AllowedArrears = chOn(LoadedParameters.SF_BJJESFBKKQFJE) ? Money() : chMoney(*this, "edYXQF00");
            // A negative result is the amount missing. Wallet 0, balance 20, arrears 10, self-pay
            // 50 and stop limit 0 give -20, so the cashier is told to take at least 20.00.
            const Money shortfall = wallet + chMoney(*this, "edZHYE00") + AllowedArrears - chMoney(*this, "edZFJE00") - StopLimit;
            if (shortfall >= -Money::fromUnits(1)) return true;
            if (round == 1) {
                // the deposit made did not cover it: the check stands
                ShowCaptionedBox(QStringLiteral("金额不足"), QStringLiteral("病人账户金额仍然不够,不能进行本操作!"), IconWarning);
                return false;
            }
            if (!topUp(QStringLiteral("病人账户金额不够,请补交预交金后再进行本操作!至少要交:") + (-shortfall).toString(2) + br +
                       QStringLiteral("是否要先交足够的预交金后再进行本操作?")))
                return false;
            // read the account again after the deposit
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select XJYE00 + ZZYE00 from sf_brzhxx where BRID00 = cast(:id as numeric) and JFLBID = :lb"));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Bind(QStringLiteral("lb"), category);
            q.Open();
            if (!q.IsEmpty()) chSetText(*this, "edZHYE00", Money::fromDbText(q.Field(0).AsString()).toString(2));
        }
        return true;
    }
    // Insured entries.
    Money prepay, swiped;
    // A pre-settlement that still fits the rows spares the card swipe. Insured 80 of a total of
    // 100 enters the sum below as -20, the part the insurance leaves to the account.
    if (!PresettledInsured.isZero()) {
        prepay = PresettledInsured - total;
    } else if (InsuranceCardNo == InsuranceId || IsCategoryC == u"Y" || IsNewRuralScheme == u"1") {
        // These visits are not swiped: the whole total is set against the account.
        InsurancePrepay = total;
    } else if (!chOn(LoadedParameters.SF_SFYJSGNZDQY)) {
        if (!AskYesNo(QStringLiteral("该医保病人尚未进行过预结算,本次医保支付的费用是否先从病人的预交金账户上扣除吗?"),
                      QStringLiteral("确认")))
            return false;
        InsurancePrepay = total;
    } else {
        // The swiped balance is also kept for SaveCharge, which sends it with the account charge.
        // In this branch the stop limit, the insurance balance and the allowed arrears are
        // cleared, so that the check rests on the card and the account money.
        if (!SwipeForInsuranceBalance(swiped)) return false;
        swipedBalance_ = swiped;
        // With a special disease code the self-pay part alone has to be covered; otherwise the
        // full total is.
        InsurancePrepay = SpecialDiseaseCode.isEmpty() ? total : chMoney(*this, "edZFJE00");
        StopLimit = Money();
        InsuranceAccountBalance = Money();
        chSetText(*this, "edYXQF00", QStringLiteral("0"));
    }
    OtherPayCounted = chOn(LoadedParameters.SF_SFXYBFSJMJE) ? Money() : chMoney(*this, "edGFJE00");
    AllowedArrears = chOn(LoadedParameters.SF_BJJESFBKKQFJE) ? Money() : chMoney(*this, "edYXQF00");
    const Money extra = Money::parse(chCs("SF_YBBRFYDJKYJE_PT", "0"));
    // Adds up what may pay and takes off what has to be covered. With balance 20, total 100 and
    // the other terms zero this is -80; a swiped balance of 60 then leaves -20, and the message
    // asks for 20.00.
    const Money avail = prepay + balance + wallet + extra + OtherPayCounted + AllowedArrears - InsurancePrepay - StopLimit;
    if (swiped + avail + InsuranceAccountBalance < -Money::fromUnits(1)) {
        AccountShortfall = -(swiped + avail + InsuranceAccountBalance);
        QString msg = QStringLiteral("病人账户金额不够(其中账户余额:") + chText(*this, "edZHYE00");
        if (wallet > Money()) msg += QStringLiteral(",电子钱包余额:") + wallet.toString(2);
        msg += QStringLiteral(",医保预支付:") + prepay.toString(2) + QStringLiteral(")") + br +
               QStringLiteral("请补交预交金后再进行本操作!至少要交:【") + AccountShortfall.toString(2) + QStringLiteral("元】") + br +
               QStringLiteral("是否要先交足够的预交金后再进行本操作?");
        return topUp(msg);
    }
    return true;
}

// The visit's registration of the day with the scheme (made now when missing) and the insurance
// card swiped for the personal-account balance, which the account then holds as the insurance's
// prepay; false stops the press.
bool TfrmMZSF_FYXX00_REG000::SwipeForInsuranceBalance(Money& swiped) {
    {
        // Looks up today's registration by the server's date, not the desk's clock. max() returns
        // a row even when nothing matches, and chRegNo turns its null into "0", which leads to the
        // registration below.
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select max(r.YBGHH0) from SF_BRXXB0 r join BM_BMBM00 d on d.BMBH00 = r.GHKS00 "
                                "where r.GHRQ00 = :d and r.GHID00 = cast(:v as numeric) and r.BRID00 = cast(:id as numeric)"));
        q.Bind(QStringLiteral("d"), GetServerDateText(QStringLiteral("YYYYMMDD")));
        q.Bind(QStringLiteral("v"), VisitId);
        q.Bind(QStringLiteral("id"), PatientId);
        q.Open();
        InsuranceRegNo = chRegNo(q.IsEmpty() ? QString() : q.Field(0).AsString());
    }
    if (InsuranceRegNo == u"0") {
        if (!AskYesNo(QStringLiteral("该医保病人本日就诊尚未在医保中心登记,是否插入医保卡登记后再做本操作?"), QStringLiteral("医保登记确认")))
            return false;
        const ChDeskRegistration done = chRegisterWithScheme(*this, false);
        if (done == ChDeskRegistration::NotWritten) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保病人医保登记(挂号)接口文件生成失败,医保操作失败!"), IconWarning);
            return false;
        }
        if (done == ChDeskRegistration::NotRegistered) {
            InsuranceRegNo = QStringLiteral("0");
            return false;
        }
        const QString dept = chText(*this, "edGHKS00");
        const bool exam = dept == QStringLiteral("职工体检") || dept == QStringLiteral("居民体检");
        InsuranceRegNo = InsuranceExchangeState.value(exam ? QStringLiteral("tjlsh0") : QStringLiteral("ghlsh0"));
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("update sf_brxxb0 set ybghh0 = :yb, dblb00 = :db, dblbmc = :dbmc where GHID00 = cast(:v as numeric)"));
        q.Bind(QStringLiteral("yb"), InsuranceRegNo);
        q.Bind(QStringLiteral("db"), InsuranceExchangeState.value(QStringLiteral("dblb00")));
        q.Bind(QStringLiteral("dbmc"), InsuranceExchangeState.value(QStringLiteral("dblbmc")));
        q.Bind(QStringLiteral("v"), VisitId);
        q.ExecSQL();
        // The scheme already holds the registration, so its serial is committed at once and the
        // pending record is closed after that. The charge's own unit has not begun yet, so this
        // commit cannot cut it in two.
        ExecSql(QStringLiteral("Commit"));
        CloseInsuranceExceptionRecord();
    } else if (!AskYesNo(QStringLiteral("请插入医保卡?"), QStringLiteral("确认"))) {
        return false;
    }
    // The registration just made used the same shared state, so its reply is cleared before the
    // card request is filled in.
    ClearInsuranceReply();
    InsuranceExchangeState.setValue(QStringLiteral("cardno"), InsuranceCardNo);
    InsuranceExchangeState.setValue(QStringLiteral("id0000"), InsuranceId);
    if (!WriteInsuranceRequest(QStringLiteral("门诊收费_刷卡"), IsNewRuralScheme)) {
        ShowCaptionedBox(QStringLiteral("医保收费请求"), QStringLiteral("医保收费刷卡接口文件生成失败！"), IconWarning);
        return false;
    }
    if (RunInsuranceExchangeWait(QStringLiteral("Timer_SFSK")) != QDialog::Accepted) return false;
    swiped = InsuranceExchangeState.amount(QStringLiteral("grzhye"));
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("call SP_SF_BRZHXX_YBYJS(cast(:id as numeric), cast(:m as numeric), cast(:m as numeric))"));
    q.Bind(QStringLiteral("m"), swiped.toDbText());
    q.Bind(QStringLiteral("id"), PatientId);
    q.ExecSQL();
    // Committed apart from the charge: a press that fails later does not take back the balance
    // written to the account here.
    ExecSql(QStringLiteral("Commit"));
    return true;
}

// The insurance registration of a cash visit not yet registered today; false stops the press.
bool TfrmMZSF_FYXX00_REG000::RegisterInsuranceAtDesk() {
    // Works in a fixed order: ask, insert the card, register with the scheme, store the serial
    // with the visit, commit, close the pending record. It returns true when the charge may go on,
    // which includes the self-pay way out after an over-limit refusal.
    if (!AskYesNo(QStringLiteral("该医保病人本日就诊未在医保中心挂号,是否先登记后再做本操作?"), QStringLiteral("医保登记确认")))
        return false;
    PromptInsertCard(2);
    const bool exam = chExamVisit(*this);
    const ChDeskRegistration done = chRegisterWithScheme(*this, exam);
    if (done == ChDeskRegistration::NotWritten) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         exam ? QStringLiteral("体检病人挂号接口文件生成失败,医保操作失败!")
                              : QStringLiteral("医保病人挂号接口文件生成失败,医保操作失败!"),
                         IconWarning);
        RollbackPress(true);
        return false;
    }
    if (done == ChDeskRegistration::NotRegistered) {
        // This refusal means the outpatient visits are over their limit. If the cashier accepts
        // self-pay, the serial "0" makes SaveCharge treat the charge as not insured, so the press
        // can continue without a registration.
        if (InsuranceExchangeState.value(QStringLiteral("error")).contains(QStringLiteral("ORA-20225")) &&
            AskYesNo(QStringLiteral("此病人普通门诊次数累积超限额是否按自费结算?"), QStringLiteral("结算"))) {
            InsuranceRegNo = QStringLiteral("0");
            return true;
        }
        InsuranceRegNo = QStringLiteral("0");
        RollbackPress(true);
        return false;
    }
    InsuranceRegNo = InsuranceExchangeState.value(exam ? QStringLiteral("tjlsh0") : QStringLiteral("ghlsh0"));
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("update sf_brxxb0 set ybghh0 = :yb, bxlb00 = :bx, dblb00 = :db, dblbmc = :dbmc "
                                "where GHH000 = :ghh"));
        q.Bind(QStringLiteral("yb"), InsuranceRegNo);
        q.Bind(QStringLiteral("bx"), InsuranceVisitKind);
        q.Bind(QStringLiteral("db"), InsuranceExchangeState.value(QStringLiteral("dblb00")));
        q.Bind(QStringLiteral("dbmc"), InsuranceExchangeState.value(QStringLiteral("dblbmc")));
        // The registration number is compared in its form padded to 12 characters, as in the other
        // queries here that use GHH000.
        q.Bind(QStringLiteral("ghh"), PadRight(chText(*this, "edMZH000"), 12));
        q.ExecSQL();
        const QString state = InsuranceExchangeState.value(QStringLiteral("gzztmc"));
        // The patient's record is touched when the scheme sent a state and it differs from the one
        // loaded, so an empty reply field does not erase what is stored.
        if (!state.isEmpty() && state != PatientStateText) {
            q.SetSql(QStringLiteral("update bm_brxxb0 set brztqk = :s where brid00 = cast(:id as numeric)"));
            q.Bind(QStringLiteral("s"), state);
            q.Bind(QStringLiteral("id"), PatientId);
            q.ExecSQL();
        }
        // The visit's serial and the patient's state are stored together. The pending record is
        // closed after this commit, so a failure in between still leaves a trace of the
        // registration.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // the scheme holds the registration, the hospital not: the record stays for the next press
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("提示信息"),
                          QStringLiteral("修改挂号号为\"") + chText(*this, "edMZH000") + QStringLiteral("\"挂号信息表中的医保挂号号出错!"),
                          e.message());
        btnOK_->setEnabled(true);
        return false;
    }
    CloseInsuranceExceptionRecord();
    return true;
}

// True means the press must stop, the opposite sense of CheckAccountBalance and
// RegisterInsuranceAtDesk. Each refusal has told the cashier why, apart from the ones left to the
// card check and the pricing.
bool TfrmMZSF_FYXX00_REG000::CheckEntries() {
    const TLoadedParameters& P = LoadedParameters;
    // 2. the card in the reader is this patient's
    if (!CheckCardMatchesPatient(chText(*this, "edBRICKH"))) return true;
    // 4. the patient's fields
    if (edBRXM00_->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("病人的姓名为空,请先输入病人的姓名后再进行费用登记!"), NoticeIcon(IconWarning));
        edBRXM00_->setFocus();
        return true;
    }
    if (edXB0000_->currentText().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("病人的性别为空,请先输入病人的性别后再进行费用登记!"), NoticeIcon(IconWarning));
        edXB0000_->setFocus();
        return true;
    }
    if (edYJJZH0_->currentText().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先选择病人账户类别"), NoticeIcon(IconInformation));
        return true;
    }
    // 6. a price or quantity the pricing refuses (and resets) stops the press: the cashier looks again
    CopyHeaderToModel();
    // The result is kept until the grid has been redrawn, so the cashier sees the values the
    // pricing reset before the press stops.
    const bool priced = model_.PriceRow();
    RefreshGrid();
    if (!priced) return true;
    // 7. the rows
    const FeeGridRows& g = model_.rows;
    // The item named by this parameter may carry negative amounts, as it reduces the whole charge.
    // A blank parameter exempts no row.
    const QString wholeReduction = P.TJ_ZEJMXMID.trimmed();
    for (int r = 1; r < g.RowCount(); ++r) {
        if (!g.InUse(r)) continue;
        auto focus = [&](int col) {
            grid_->setFocus();
            // The model counts its rows from 1 and the table widget from 0, so the same row is r
            // in one and r - 1 in the other.
            grid_->setCurrentCell(r - 1, col);
            SelectCell(r, col);
        };
        if (wholeReduction.isEmpty() || g.Hidden(FeeHid::ItemId, r).trimmed() != wholeReduction) {
            // Quantity and all three payment parts are tested, because a negative value in one of
            // them could be hidden by the others in the row's total. Whichever is negative, the
            // cursor goes to the quantity.
            for (int col : {int(FeeCol::Qty), int(FeeCol::Cash), int(FeeCol::Account), int(FeeCol::Other)}) {
                const QString t = g.Cell(col, r).trimmed();
                if (Money::parse(t) < Money()) {  // a negative count too: quantities read as signed here
                    ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("金额出现负值，非法操作！请重新输入！"), IconWarning);
                    focus(FeeCol::Qty);
                    return true;
                }
            }
        }
        if (g.Cell(FeeCol::Dept, r).trimmed().isEmpty()) {
            ShowCaptionedBox(QStringLiteral("输入不完整"), QStringLiteral("请在第%1行输入科室名称！").arg(r), NoticeIcon(IconWarning));
            focus(FeeCol::Dept);
            return true;
        }
        if (g.Cell(FeeCol::Doctor, r).trimmed().isEmpty()) {
            // With the parameter on, a missing doctor is stored as number "0" and the row passes.
            // Otherwise a row from an imported document may lack the name, while a typed row is
            // refused.
            if (chOn(P.SF_FYDJYSSFWK)) {
                model_.rows.SetHidden(FeeHid::DoctorNo, r, QStringLiteral("0"));
            } else if (!g.HasDocNo(r)) {
                ShowCaptionedBox(QStringLiteral("输入不完整"), QStringLiteral("请在第%1行输入医生名称！").arg(r), NoticeIcon(IconWarning));
                focus(FeeCol::Doctor);
                return true;
            }
        }
    }
    return false;
}

// One press runs from the checks to the saved charge. The order matters: the entries are checked
// before any figures are used, the stop limit is loaded before the balance check that subtracts
// it, and the insurance registration, which commits for itself, comes before SaveCharge opens the
// charge's unit.
void TfrmMZSF_FYXX00_REG000::btnOKClick() {
    if (pressing_) return;  // F12 held or pressed again while this press runs
    pressing_ = true;
    // The destructor clears the flag on every way out, early returns and exceptions included;
    // otherwise one stopped press would block all later ones.
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{pressing_};
    // The self-pay answer and the swiped balance belong to one press. Without this reset the next
    // press could charge as self-pay unasked or send an old card balance.
    selfPayChosen_.reset();
    swipedBalance_ = Money();
    const TLoadedParameters& P = LoadedParameters;
    try {
        // 1. work an earlier press left with the interfaces
        if (!PrepareInsuredCharge(LoginSession.OperatorId)) return;
        // 2, 4, 6, 7. the card, the patient's fields, the pricing and the rows
        if (CheckEntries()) return;
        // 3. this press writes a charge
        PresettlementFlag = QStringLiteral("N");
        // 5. a new record number
        if (chOn(P.SF_TSBRFYDJ) && chText(*this, "edBRBLH0").isEmpty()) chSetText(*this, "edBRBLH0", NewRecordNumber());
        // 8. the daily invoice limit of account patients, by the server's date
        const int limit = static_cast<int>(P.SF_JZBRDTFPXZZS);
        // A limit of 0 or less switches the check off, and so does a charge with no account part.
        // With limit 3, two invoices printed today let the press through and three stop it.
        if (limit > 0 && chMoney(*this, "edJZJE00") > Money()) {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select count(*) from sf_jzb000 j join sf_pjsyqk p on p.PJH000 = j.PJH000 "
                                    "where p.PJZT00 = '0' and p.SFDY00 = 'Y' and p.FPDYRQ = :d and p.JZJE00 > 0 "
                                    "and j.BRID00 = cast(:id as numeric)"));
            q.Bind(QStringLiteral("d"), GetServerDateText(QStringLiteral("YYYYMMDD")));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Open();
            if (q.Field(0).AsInteger() >= limit) {
                ShowCaptionedBox(QStringLiteral("提示"),
                                 QStringLiteral("该记帐病人当天已有打印%1张发票，系统限制不能再进行当天费用登记结算").arg(limit),
                                 IconInformation);
                return;
            }
        }
        // 9. a zero total
        if (chMoney(*this, "edHJJE00").isZero()) {
            ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("病人登记的总费用为零,请重新输入收费项目!"), IconWarning);
            return;
        }
        // 10. the insurance department codes
        if (chOn(P.SF_YBSFFSGHKSBM) && chText(*this, "edFBMC00") == QStringLiteral("医保")) {
            InsuranceExchangeState.DeptCode = GetInsuranceDeptCode(chText(*this, "edMZH000"), 0, static_cast<double>(PatientId));
            InsuranceExchangeState.setValue(QStringLiteral("yyksbm1"),
                                            GetInsuranceDeptCode(chText(*this, "edMZH000"), 1, static_cast<double>(PatientId)));
        }
        // 11. the pre-settlement on the account; figures it gave for other rows say nothing of these
        if (!PresettlementStillFits(*this)) {
            // With these figures at zero, CheckAccountBalance takes one of its paths without a
            // pre-settlement instead of judging the new rows by old amounts.
            PresettledSelfPay = PresettledInsured = PresettledTotal = Money();
            PresettledRequest = TChargeRequestResult();
        }
        if (chText(*this, "edFBMC00") == QStringLiteral("医保") && PresettledInsured > Money())
            StoreInsurancePresettlement(static_cast<double>(PatientId));
        // 12., 13.
        LoadStopLimit();
        if (!CheckAccountBalance()) return;
        // 14.
        btnOK_->setEnabled(false);
        // 15. orders of this registration still waiting
        if (!chText(*this, "edMZH000").isEmpty()) {
            DbQuery q(&dm().DBHis);
            // Selects orders that are not cancelled, not settled and in state '1' for this patient
            // and registration. Those already in the grid are sorted out by IsOrderListed in the
            // loop.
            q.SetSql(QStringLiteral("select YJDJH0 from VW_SF_YJYW00 where CXDJH0 is null and SFDJH0 = 0 and XMZT00 = '1' "
                                    "and BRID00 = cast(:id as numeric) and GHH000 = :ghh"));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Bind(QStringLiteral("ghh"), PadRight(chText(*this, "edMZH000"), 12));
            bool waiting = false;
            // Stops at the first order that is not in the grid, since one is enough to ask the
            // question.
            for (q.Open(); !q.Eof() && !waiting; q.Next()) waiting = !IsOrderListed(q.Field(0).AsString().trimmed());
            q.Close();
            if (waiting && AskYesNo(QStringLiteral("该病人还有医技单未记账,是否先添加医技单后,再继续?"), QStringLiteral("还有未记账的医技单"))) {
                // The button was disabled a few steps earlier, so it has to be enabled for the
                // cashier to press again after adding the orders.
                btnOK_->setEnabled(true);
                return;
            }
        }
        // 16., 17. the exchange folder and the insurance registration of a cash visit
        auto* noSend = findChild<QCheckBox*>(QStringLiteral("chkBFSYB"));
        // Account charges skip this step, because their insurance part is settled later in the
        // settlement window.
        if (AccountCategory == 0 && !model_.settings.letterCodedSite) {
            chExchangeFolder(InsuranceKind);
            // Registration is attempted for an insured fee class without a serial, and only while
            // the pre-settlement button is shown and the box against sending to the insurance is
            // not ticked.
            if (chRegNo(InsuranceRegNo) == u"0" && chText(*this, "edFBMC00") == QStringLiteral("医保") &&
                btnYJS000_->isVisible() && !(noSend && noSend->isChecked())) {
                // the answer stands for the whole press: the save does not ask again
                if (chOn(P.SF_YBBNCZSSFZXJJZ)) selfPayChosen_ = chAskSelfPay();
                // An answer that was not asked for counts as "insured". Choosing self-pay skips
                // the registration; refusing or failing it ends the press.
                if (!selfPayChosen_.value_or(false) && !RegisterInsuranceAtDesk()) return;
            }
        }
        // 18. the invoicing system
        if (AccountCategory == 0 && chOn(P.SF_SFQYCZPJKPJK) && chOn(P.SF_QYKPXT) && KpConnect() == 0) {
            RollBackQuietly();
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票软件未成功，请检查系统！"), IconError);
            return;
        }
        // 19.
        ComputeTotals();
        SaveCharge();
    } catch (const EDatabaseError& e) {
        RollbackPress(false);
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
    }
}

// Collects the window's state into one request, has the server save it, and then finishes by kind
// of charge. An account charge goes straight to FollowOn, still uncommitted. A cash charge is
// settled with the insurance or committed or held for its payment, then the totals are shown, the
// money is collected, and FollowOn prints and closes.
void TfrmMZSF_FYXX00_REG000::SaveCharge() {
    const TLoadedParameters& P = LoadedParameters;
    auto* noSend = findChild<QCheckBox*>(QStringLiteral("chkBFSYB"));
    // Slot 0 is not a document: InsuredCashSettlement stores the scheme's settlement serial there,
    // so it is reset before a new charge.
    model_.DocumentSlots[0] = QStringLiteral("0");
    SettlementNo = 0;
    btnOK_->setEnabled(false);
    PresettlementFlag = QStringLiteral("N");
    patientCreatedByPress_ = false;

    // the visit's special disease, from the documents charged now
    if (model_.FeeClass == 3 && !model_.settings.letterCodedSite) {
        QStringList rx, ox;
        // Slots 1 to 300 hold prescriptions and 301 to 600 orders. They are kept in two lists,
        // because the query must know which kind a number belongs to.
        for (int i = 1; i < model_.DocumentSlots.size() && i <= 600; ++i) {
            const QString s = model_.DocumentSlots[i].trimmed();
            if (s.isEmpty() || s == u"0") continue;
            (i <= 300 ? rx : ox) << s;
        }
        if (!rx.isEmpty() || !ox.isEmpty()) {
            DbQuery q(&dm().DBHis);
            // flag00 ties each number to its kind, so an order cannot match a prescription that
            // happens to have the same number. Each list travels as one comma-joined text and is
            // split in the query.
            q.SetSql(QStringLiteral("select distinct tsbzbh from VW_SF_YBTZBZ where ghid00 = cast(:v as numeric) and "
                                    "((flag00 = '0' and rtrim(cfh000) = any(string_to_array(:rx, ','))) or "
                                    "(flag00 = '1' and rtrim(cfh000) = any(string_to_array(:ox, ','))))"));
            q.Bind(QStringLiteral("v"), VisitId);
            q.Bind(QStringLiteral("rx"), rx.join(u','));
            q.Bind(QStringLiteral("ox"), ox.join(u','));
            QStringList codes;
            for (q.Open(); !q.Eof(); q.Next()) codes << q.Field(0).AsString().trimmed();
            q.Close();
            // A single code becomes the visit's code. Several different codes leave no clear
            // choice and clear it. No code, or a single blank one, leaves the earlier value in
            // place.
            if (codes.size() == 1 && !codes.first().isEmpty()) VisitSpecialDiseaseCode = codes.first();
            else if (codes.size() > 1) VisitSpecialDiseaseCode.clear();
        }
    }

    // Whether the insurance settles this charge is asked before any figure is fixed, so a
    // self-pay answer charges self-pay throughout.
    const bool insuredReg = chRegNo(InsuranceRegNo) != u"0";
    // A serial from the registration is required, so a visit whose over-limit registration ended
    // as self-pay, with "0", arrives here as not insured.
    bool insured = insuredReg && !model_.settings.letterCodedSite && !(noSend && noSend->isChecked());
    if (insured && AccountCategory == 0 && chOn(P.SF_YBBNCZSSFZXJJZ)) {
        // btnOKClick may already have asked this during the registration step; its answer is used
        // again, so the cashier is not asked twice in one press.
        if (!selfPayChosen_) selfPayChosen_ = chAskSelfPay();
        if (*selfPayChosen_) insured = false;
    }

    TChargeRequest r;
    r.patientId = PatientId;
    if (PatientId == 0 && chText(*this, "edBRBLH0").isEmpty()) chSetText(*this, "edBRBLH0", QStringLiteral("0"));
    r.name = edBRXM00_->text().trimmed();
    r.sex = edXB0000_->currentText().trimmed();
    r.recordNo = chText(*this, "edBRBLH0");
    r.visitId = VisitId;
    r.registrationNo = chText(*this, "edMZH000");
    r.accountName = edYJJZH0_->currentText().trimmed();
    r.accountCategory = AccountCategory;
    // The balance goes along for an account charge saved from within a press, where btnOKClick has
    // reset it. Outside a press the value could be left from an earlier one.
    if (AccountCategory != 0 && pressing_) r.swipedInsuranceBalance = swipedBalance_;
    r.feeClass = ParseIntOrZero(chText(*this, "edFBBH00"));
    r.insuranceKind = InsuranceKind;
    r.insurancePatientKind = InsurancePatientKind;
    // The insurance is settled here for cash charges alone; an account charge is saved first and
    // settled afterwards from FollowOn.
    r.insured = insured && AccountCategory == 0;
    r.chargeAsTruePrescription = model_.settings.letterCodedSite && chText(*this, "edFBMC00").contains(QStringLiteral("医保"));
    r.invoiceSerial = chText(*this, "edFPXH00");
    if (FeeEntrySites.NoInvoiceSerialForClass22Site && model_.FeeClass == 22) r.invoiceSerial = QStringLiteral("0");
    FillChargeRows(model_, r);
    const QString regDept = chText(*this, "edJZKS00"), regDoctor = chText(*this, "edJZYS00");
    // The visit's department and doctor are taken as the ordering ones where they are filled in.
    // Otherwise each row's own are used, and a doctor number of "0" counts as not filled in.
    for (TChargeRow& x : r.rows) {
        x.orderDept = regDept.isEmpty() ? x.dept : regDept;
        x.orderDoctor = regDoctor.isEmpty() || regDoctor == u"0" ? x.doctor : regDoctor;
    }
    r.decoctionClears = DecoctionDosesToClear;
    // the registration fee handed to cash goes with the charge only while its lines are charged here
    bool regFeeLines = false;
    // Rows of kind "2" are the registration fee lines, and one of them is enough.
    for (int row = 1; row < model_.rows.RowCount() && !regFeeLines; ++row)
        regFeeLines = model_.rows.InUse(row) && model_.rows.Hidden(FeeHid::DocKind, row).trimmed() == u"2";
    r.regFeeToCash = model_.FeeClass == 3 && chOn(P.SF_YJJGHZXJ) && AccountCategory == 0 && regFeeLines;
    r.lastImportedDoc = LastImportedDocNo;
    // Applies to a charge with no visit whose last import carried the marker "0". An empty name is
    // left out, so it cannot overwrite the one on the prescription.
    r.walkInNameToPrescription = VisitId == 0 && chOn(P.SF_LSCFSFNFSRBRXM) && LastImportedDocMarker == u"0" && !r.name.isEmpty();
    r.tempPrescriptionRegistered = TempPrescriptionRegistered == u"1" && chOn(P.SF_MZLSCFSFCSMFH);
    r.ratiosEditable = chOn(P.SF_GFBRXJJSSFKXFB) || chOn(P.SF_GFBRXJJSSFKXGZFBL);
    r.feeClassChanged = r.ratiosEditable;
    r.loadedFeeClass = ParseIntOrZero(LoadedFeeClassNo);
    r.feeClassChangeReason = FeeClassChangeReason;
    r.ratioChangeReason = RatioChangeReason;
    // Marks a change away from insurance: fee class 3 when the visit was loaded and another class
    // now.
    r.ratioOldInsured = LoadedFeeClassNo == u"3" && r.feeClass != 3 ? 1 : 0;
    r.letterCodedSite = model_.settings.letterCodedSite;
    r.publicMedicalRow = model_.settings.letterCodedSite && chText(*this, "edFBMC00").contains(QStringLiteral("市公医"));
    r.publicMedicalSeq = PublicMedicalListSeq;
    r.publicMedicalCert = PublicMedicalCertNo;
    r.publicMedicalNewList = PublicMedicalNewList;
    r.operatorId = LoginSession.OperatorId;
    r.operatorName = LoginSession.OperatorName;
    r.operatorDept = LoginSession.DeptId;
    r.windowNo = ParseIntOrZero(LoginSession.WindowNo);
    r.lockHolderLog = LoginSession.LoginLogNo;
    r.lockHolderWindow = locks_->WindowId();

    // the e-wallet of an account patient lowers the stop limit while the charge runs
    EWalletAmount = PrepayBalanceBefore = Money();
    // Account charges with wallet money come here, except insured ones at a site where that
    // parameter is set to something other than "0".
    if (AccountCategory != 0 && chMoney(*this, "edDZQB") > Money() &&
        !(chCs("SF_YBBRFYDJKYJE_PT", "0") != u"0" && chText(*this, "edFBMC00") == QStringLiteral("医保"))) {
        EWalletAmount = chMoney(*this, "edDZQB");
        // Measured before the charge is saved. EWalletTopUpAfterCharge compares it with the amount
        // left afterwards, so a later reading would make the fall too small.
        PrepayBalanceBefore = chPrepayLeft(PatientId);
        HoldStopLimit(PatientId, EWalletAmount);  // held for this desk until given back
    }

    // the cash of the settlement
    r.cashTotal = chMoney(*this, "edZFJE00");
    r.accountTotal = chMoney(*this, "edJZJE00");
    r.otherTotal = chMoney(*this, "edGFJE00");
    FundPay = AccountPay = Money();
    CashDue = r.cashTotal;
    if (AccountCategory == 0) {
        // The insured cash part is cut to the money format the parameter gives, two decimals by
        // default. The window's cash and total are rewritten from the result, so the total stays
        // the sum of its three parts.
        if (r.insured) CashDue = Money::parse(CashDue.format(P.XT_YBJEQZ.isEmpty() ? QStringLiteral("0.00") : P.XT_YBJEQZ));
        chSetText(*this, "edZFJE00", CashDue.toString(2));
        chSetText(*this, "edHJJE00", (r.accountTotal + CashDue + r.otherTotal).toString(2));
    }
    r.cashDue = CashDue;
    r.cashRounded = RoundMoneyByParam(CashDue);
    // the unit begins here: walked in and lines, documents, header, settlement in one call
    PublishSharedValues();
    // On success nothing is committed yet, so every path after this point has to end in a commit
    // or a rollback.
    const TChargeResult res = SaveChargeOnServer(r);
    if (!res.ok) {
        LastUserMessage = res.userMessage;
        LastSystemMessage = res.systemMessage;
        LastFailedStep = res.step;
        // A failure in the step that moves the registration fee to cash leaves the button
        // disabled; after any other failed step the cashier can press again.
        RollbackPress(res.step != QStringLiteral("SP_SF_YJJGHZXJ_EDIT00"));
        if (res.step == QStringLiteral("SP_YJ_YWZXGD")) {
            // the order's execution reports by exception: its text under the window's caption
            ShowDetailMessage(windowTitle(), res.userMessage, res.systemMessage);
            return;
        }
        // For this step the cashier gets a fixed hint to check the account balance, and the
        // server's text moves to the details. Other steps show their own message, with the step's
        // name in the details.
        const QString msg = res.step == QStringLiteral("SP_SF_BRFY00_REG000")
                                ? QStringLiteral("病人费用登记失败,请核对病人的账户金额是否足够或查看详细信息查找登记失败原因!")
                                : res.userMessage;
        ShowDetailMessage(QStringLiteral("操作失败"), msg,
                          res.step == QStringLiteral("SP_SF_BRFY00_REG000") ? res.systemMessage
                                                                            : res.step + QStringLiteral(": ") + res.systemMessage);
        if (res.step != QStringLiteral("SP_SF_YJJGHZXJ_EDIT00")) grid_->setFocus();
        return;
    }
    // Must come before PatientId is overwritten. It records that the patient was created inside
    // this unit, so that RollbackPress knows to forget the number.
    patientCreatedByPress_ = PatientId == 0;
    PatientId = res.patientId;
    FeeDocNo = res.feeDocNo;
    DecoctionDosesToClear.clear();
    // There is no settlement and no payment for an account charge. It is still uncommitted, and
    // the ending chosen in FollowOn commits it or rolls it back.
    if (AccountCategory != 0) {
        FollowOn();
        return;
    }
    SettlementNo = res.settlementNo;
    PaymentDocNo = res.paymentDocNo;
    UsedInvoiceSerial = res.invoiceSerial;

    // the insured cash settlement commits the charge with the insurance result
    chargeAwaitsPayment_ = false;
    // The insured path commits through its exchange. If it returns false, the charge is already
    // undone and the cashier has been told, so nothing more happens here.
    if (r.insured) {
        if (!InsuredCashSettlement(r)) return;
    } else {
        // The first letter decides when a self-pay charge is committed: "Y" or "G" holds it until
        // the payment is taken, anything else, blank included, commits it now.
        const QChar defer = P.MZSF_FYBXJJZYXQC.trimmed().isEmpty() ? QChar() : P.MZSF_FYBXJJZYXQC.trimmed().at(0).toUpper();
        chargeAwaitsPayment_ = defer == u'Y' || defer == u'G';
        if (!chargeAwaitsPayment_) CommitWork();
    }
    // the settled totals: as the save wrote them, or as the insurance step left them
    auto showSettled = [&](Money total, Money cash, Money account) {
        chSetText(*this, "edHJJE00", total.toString(2));
        chSetText(*this, "edZFJE00", cash.toString(2));
        chSetText(*this, "edJZJE00", account.toString(2));
        CashDue = cash;
    };
    // The server's reply already holds the settled figures of a self-pay charge. The insurance
    // result changes them after the save, so an insured charge reads them from the settlement row.
    if (!r.insured && res.settledKnown) {
        showSettled(res.settledTotal, res.settledCash, res.settledAccount);
    } else {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select hjje00, zfje00, jzje00 from sf_jzb000 where jzdh00 = cast(:j as numeric)"));
        q.Bind(QStringLiteral("j"), SettlementNo);
        q.Open();
        if (!q.IsEmpty())
            showSettled(Money::fromDbText(q.Field(0).AsString()), Money::fromDbText(q.Field(1).AsString()),
                        Money::fromDbText(q.Field(2).AsString()));
        q.Close();
    }
    if (!UsedInvoiceSerial.isEmpty()) chSetText(*this, "edFPXH00", UsedInvoiceSerial);
    // the cash
    if (GetCS(QStringLiteral("SF_XJJSSFXSZFFS"), QStringLiteral("Y")).trimmed() == u"N") {
        ShowCashChange(CashDue);
    } else if (!CollectPayment()) {
        // Cancel of a deferred charge rolled it back in the dialog
        RollbackPress(true);
        return;
    }
    // a deferred charge that no payment dialog committed (nothing due, or the change box only)
    // is committed before its invoice prints and its window closes
    if (chargeAwaitsPayment_) {
        CommitWork();
        chargeAwaitsPayment_ = false;
    }
    FollowOn();
}

// Describes the exchange and hands RunInsuredChargeExchange three callbacks: write the request,
// save the scheme's result in the hospital, commit. The settlement row must already exist, because
// its number goes into the request. True means the charge is complete; false means it was rolled
// back and the press is over.
bool TfrmMZSF_FYXX00_REG000::InsuredCashSettlement(const TChargeRequest& request) {
    const TLoadedParameters& P = LoadedParameters;
    PromptInsertCard(2);
    chExchangeFolder(InsuranceKind);
    TPresettlementInput in = PresettlementInputOf(*this);
    in.visit.settlementNo = SettlementNo;
    in.visit.presettlement = false;
    in.visit.railway = RailwayPatientFlag;  // the railway scheme's request has its own layout
    in.visit.overLimit = cxzbox1_->isChecked();
    in.visit.specialDisease = SpecialDiseaseCode;
    TInsuredChargeExchange x;
    const bool exam = chExamVisit(*this);
    // The examination request takes precedence. The over-limit request needs both the parameter
    // and the ticked box; every other visit sends the ordinary one.
    x.operation = exam ? QStringLiteral("体检收费_门诊收费")
                       : (chOn(P.SF_SFXMYBJK) && cxzbox1_->isChecked() ? QStringLiteral("门诊收费_门诊收费超限制收费")
                                                                      : QStringLiteral("门诊收费_门诊收费"));
    x.patientId = static_cast<double>(PatientId);
    x.patientName = request.name;
    x.cardNo = InsuranceCardNo;
    x.personNo = InsuranceId;
    x.amount = chMoney(*this, "edHJJE00");
    x.rowCount = static_cast<int>(in.rows.size());
    bool written = false;
    x.writeRequest = [&]() {
        TChargeRequestResult rr;
        // The flag outlives the callback: after a failed exchange it helps to decide whether the
        // OK button is enabled again.
        written = WriteChargeRequest(in.visit, in.rows, rr);
        ShowChargeRequestFills(*this, in.rows);
        if (!written) ShowCaptionedBox(QStringLiteral("操作失败"), QStringLiteral("医保接口文件生成失败!"), IconWarning);
        return written;
    };
    TInsuredSaveResult saved;
    // Runs with the scheme's reply in the shared state. Returning false tells the exchange that
    // the hospital could not keep the result, for instance because the reductions are too high or
    // the save failed.
    x.hospitalStep = [&](qint64& settlement) {
        const TInsuranceExchangeState& s = InsuranceExchangeState;
        model_.DocumentSlots[0] = s.rawValue(QStringLiteral("djlsh0"));
        FundPay = s.amount(QStringLiteral("jjzfe0"));
        AccountPay = s.amount(QStringLiteral("zhzfe0"));
        // What the patient pays himself, put together from three reply amounts: 100 and 20 less 30
        // give 90.
        const Money provisional = s.amount(QStringLiteral("grzfe0")) + s.amount(QStringLiteral("dbgrzf")) - s.amount(QStringLiteral("bjjjzf"));
        // reductions above what the patient pays himself stop the charge (then reversed)
        if (chOn(P.SF_SFSYSFXMZMYHJM) && chOn(P.SF_SFXYBFSJMJE)) {
            DbQuery q(&dm().DBHis);
            // Items in this number range are stored as negative amounts, so their sign is turned;
            // reductions marked '4' on other lines are added. A line of -15 and a marked reduction
            // of 5 make 20.
            q.SetSql(QStringLiteral("select coalesce(sum(case when m.XMBH00 > 9999999900 and m.XMBH00 < 9999999990 then -m.HJJE00 "
                                    "else 0 end) + sum(case when m.JMBZ00 = '4' then coalesce(m.JMJE00, 0) else 0 end), 0) "
                                    "from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 "
                                    "where f.JZDH00 = cast(:j as numeric)"));
            q.Bind(QStringLiteral("j"), SettlementNo);
            q.Open();
            const Money reductions = Money::fromDbText(q.Field(0).AsString());
            q.Close();
            // One fen of difference is tolerated. Against 90.00 to pay, reductions of 90.01 pass
            // and 90.02 stop the charge.
            if (reductions - provisional > Money::fromFen(1)) {
                ShowCaptionedBox(QStringLiteral("错误"),
                                 QStringLiteral("该病人的减免总金额(") + reductions.toString(2) +
                                     QStringLiteral(")大于医保返回的自付金额(") + provisional.toString(2) +
                                     QStringLiteral("),系统操作中止！\r请重新进行费用优惠减免"),
                                 IconError);
                return false;
            }
        }
        // The amounts are passed on as the raw reply text, so no conversion on this side can
        // change them before the server stores them.
        QMap<QString, QString> reply;
        for (const QString& k : InsuredReplyAmountKeys()) reply.insert(k, s.rawValue(k));
        for (const char* k : {"sfrq00", "sfsj00", "bjjbie"}) reply.insert(QLatin1String(k), s.rawValue(QLatin1String(k)));
        saved = SaveInsuredResultOnServer(SettlementNo, PatientId, request.name, model_.DocumentSlots[0], InsuranceKind,
                                          SpecialDiseaseCode, chMoney(*this, "edHJJE00"), reply,
                                          model_.settings.letterCodedSite && request.publicMedicalRow,
                                          PublicMedicalListSeq, PublicMedicalCertNo, PublicMedicalNewList);
        if (!saved.ok) {
            ShowDetailMessage(QStringLiteral("操作失败"), saved.userMessage, saved.step + QStringLiteral(": ") + saved.systemMessage);
            return false;
        }
        // The server's figure replaces the cash estimated before the exchange; SaveCharge goes on
        // to collect the settled amount.
        CashDue = saved.cashDue;
        settlement = SettlementNo;
        return true;
    };
    x.commit = [this] { CommitWork(); };
    // the interface program prints on the insurance printer while it works; every ending puts the
    // start-up printer back
    InsuredChargeOutcome outcome = InsuredChargeOutcome::NotCharged;
    RunSwitchedDocument(P.SF_YBPrinterM, [&] { outcome = RunInsuredChargeExchange(x); });
    if (outcome == InsuredChargeOutcome::Charged) return true;
    // every other ending rolled the hospital side back
    RollbackPress(outcome != InsuredChargeOutcome::Reversed || !saved.userMessage.isEmpty() || written);
    return false;
}

void TfrmMZSF_FYXX00_REG000::PreparePayment(TfrmMZSF_CASHZF& dlg) const {
    PayRefundFlag = 0;
    PayOriginalBankCardAmount = 0;
    PayLockedRows = 1;
    dlg.edZJE000->setText(chMoney(*this, "edHJJE00").toString(2));
    dlg.edYFJE00->setText(RoundMoneyByParam(CashDue).toString(2));
    dlg.edJZJE00->setText(chMoney(*this, "edJZJE00").toString(2));
}

// True means paid or nothing to pay, false that the dialog was not accepted. It fills the dialog
// with a proposal of cash and prepayment and starts it on the payment document the save created.
bool TfrmMZSF_FYXX00_REG000::CollectPayment() {
    const TLoadedParameters& P = LoadedParameters;
    if (CashDue <= Money::fromUnits(10)) return true;  // 0.001 or less
    TfrmMZSF_CASHZF dlg(this);
    PreparePayment(dlg);
    const Money due = RoundMoneyByParam(CashDue);
    Money cash = CashDue, prepay;
    const Money balance = chMoney(*this, "edZHYE00");
    // With the parameter on, the prepayment balance pays first. Due 50 and balance 20 propose 20
    // from the account and 30 in cash; with balance 80 the account pays all 50 and no cash row is
    // made.
    if (GetCS(QStringLiteral("SF_XJJZSFSYYJJ"), QStringLiteral("N")).trimmed() == u"Y" && balance > Money()) {
        prepay = std::min(due, balance);
        cash = due - prepay;
    }
    // the dialog's grid: method, currency, amount, rate, amount in yuan (row 0 the first)
    int row = -1;
    // The dialog opens with its first row in place, so the first call fills row 0 and later calls
    // add a row before writing.
    auto fill = [&](const QString& method, const QString& amount) {
        if (row >= 0) dlg.AddGridRow();
        ++row;
        dlg.SGrid->setItem(row, 1, new QTableWidgetItem(method));
        dlg.SGrid->setItem(row, 2, new QTableWidgetItem(QStringLiteral("人民币")));
        dlg.SGrid->setItem(row, 3, new QTableWidgetItem(amount));
        dlg.SGrid->setItem(row, 4, new QTableWidgetItem(QStringLiteral("1.00")));
        dlg.SGrid->setItem(row, 5, new QTableWidgetItem(amount));
    };
    if (cash > Money()) {
        QString amount;
        // Without the parameter the general rounding rule applies. With it the amount is formatted
        // to one decimal, and the second parameter first adds 490 units, 0.049, so that 12.31 is
        // formatted from 12.359.
        if (!chOn(P.SF_SSWUTSCL)) amount = RoundMoneyByParam(cash).toString(2);
        else if (chOn(P.SF_ZY_FFJJ)) amount = (cash + Money::fromUnits(490)).format(QStringLiteral("0.0"));
        else amount = cash.format(QStringLiteral("0.0"));
        fill(QStringLiteral("现金"), amount);
    }
    if (prepay > Money()) fill(QStringLiteral("预交金"), prepay.toString(2));
    dlg.edHBLX00->setCurrentText(QStringLiteral("人民币"));
    dlg.edHL0000->setText(QStringLiteral("1.00"));
    dlg.edZHJE00->setText(QStringLiteral("0"));
    dlg.StartPayment(static_cast<double>(PaymentDocNo));
    dlg.edYJJZF0->setText(GetCS(QStringLiteral("SF_XJJZSFSYYJJ"), QStringLiteral("N")).trimmed());
    PlaceAtDesignedTop(&dlg, 220, this);  // below the header, centred on this window
    const QString defer = P.MZSF_FYBXJJZYXQC.trimmed().left(1).toUpper();
    // Cancel undoes a charge the dialog is to commit; one committed before (an insured charge with
    // the scheme's result) can no longer be taken back there.
    dlg.BtnCancel->setFixedWidth(0);
    // With "Y", Cancel is offered while the charge is still uncommitted and the fee class is not
    // 3.
    dlg.BtnCancel->setVisible(chargeAwaitsPayment_ && AccountCategory == 0 && defer == u"Y" && model_.FeeClass != 3);
    // With "G", Cancel is offered for fee class 3 as well.
    if (chargeAwaitsPayment_ && AccountCategory == 0 && defer == u"G") {
        dlg.BtnCancel->setFixedWidth(80);
        dlg.BtnCancel->setVisible(true);
    }
    // The wallet button's click is queued, so it runs once the dialog's own event loop has
    // started; a direct call would act before the dialog is on screen. The wallet is read last,
    // after the cheaper conditions have passed.
    if ((chOn(P.SF_YXSYDZQB) && P.SF_SFQYDZQB.trimmed() == u"1" && InsuranceCardKind == u"1" && ReadEWalletBalance()) ||
        EWalletDebit > Money())
        QMetaObject::invokeMethod(dlg.BtnDzqbzf, "click", Qt::QueuedConnection);
    if (RunModal(dlg) != QDialog::Accepted) return false;
    // Tells SaveCharge that no further commit is needed for this charge.
    chargeAwaitsPayment_ = false;  // the dialog committed it with its payment lines
    return true;
}

void TfrmMZSF_FYXX00_REG000::ShowCashChange(Money amount) {
    SendVoiceShowRequest(QStringLiteral("1"), edBRXM00_->text().trimmed() + u' ' + edXB0000_->currentText().trimmed());
    // The leading :: calls the free function; without it the method would find itself. The voice
    // request above goes out for any amount, while the box appears when more than 0.001 is due.
    if (amount > Money::fromUnits(10)) ::ShowCashChange(FormatMoneyByParam(amount), this);
}

// Prints after the charge is committed, so a failure here leaves the charge in place. Every
// exception is passed on, and FollowOn turns it into the message to print the invoice again.
void TfrmMZSF_FYXX00_REG000::PrintChargeInvoices() {
    const TLoadedParameters& P = LoadedParameters;
    try {
        // Any type other than "2" produces one invoice, by the window's own printing or through
        // the invoicing system when both of its parameters are on.
        if (P.SF_FPLXBZ0.trimmed() != u"2") {
            if (!(chOn(P.SF_SFQYCZPJKPJK) && chOn(P.SF_QYKPXT))) {
                PrintInvoiceAfterCharge(chText(*this, "edFPXH00"), QStringLiteral("0"), SettlementNo);
            } else {
                TicketNo = KpGetCurrentTicketNo(P.SF_KP_MZFPDYPLBH.trimmed());
                KpTransferInvoice(P.SF_KP_MZFPDYPLBH.trimmed(), TicketNo, P.SF_KP_FPZRDYMS, SettlementNo);
            }
            return;
        }
        // the provincial receipt, invoice by invoice
        DbQuery q(&dm().DBHis);
        // One settlement can be split over several invoices that share a group number. The ratio
        // shown for an invoice is that of its first item by item number.
        q.SetSql(QStringLiteral("select p.PJH000, p.SFDY00, (select m.zfbl00 from sf_pjsymx m where m.PJH000 = p.PJH000 "
                                "order by m.XMBH00 limit 1) from sf_pjsyqk p where p.FZPJH0 = (select pjh000 from sf_jzb000 "
                                "where jzdh00 = cast(:j as numeric)) order by p.PJH000"));
        q.Bind(QStringLiteral("j"), SettlementNo);
        QList<QStringList> invoices;
        for (q.Open(); !q.Eof(); q.Next())
            invoices << QStringList{q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString()};
        q.Close();
        SetInvoiceGroupCount(SettlementNo, static_cast<int>(invoices.size()));
        for (int i = 0; i < invoices.size(); ++i) {
            // The mark and the invoice number are shared values, so they are set for each invoice
            // before its print call.
            InvoicePrintedMark = invoices[i][1];
            CurrentInvoiceId = invoices[i][0].toLongLong();
            // The ratio is announced when there is more than one invoice, to tell them apart; a
            // stored 0.2 is shown as 20%.
            if (invoices.size() > 1)
                ShowInfoBox(QStringLiteral("第%1发票自付比率:").arg(i + 1) +
                            (Quantity::parse(invoices[i][2]).toDouble() * 100 == 0 ? QStringLiteral("0")
                                                                                   : QString::number(Quantity::parse(invoices[i][2]).toDouble() * 100)) +
                            QStringLiteral("%"));
            PrintInvoiceAfterCharge(chText(*this, "edFPXH00"), QStringLiteral("0"), SettlementNo);
        }
    } catch (const EPrintFrameError&) {
        throw;  // the cashier hears of an invoice that did not print (the follow-on says so)
    } catch (...) {
        // whatever stopped it, the cashier reprints from the reprint window: the caller says so
        qWarning() << "charge invoice of" << SettlementNo << "not printed";
        throw;
    }
}

// Moves wallet money into the prepayment account to cover what the charge took from it. Callers
// commit after it returns true, so the charge and the wallet entries are kept together. Without
// wallet money it returns true at once.
bool TfrmMZSF_FYXX00_REG000::EWalletTopUpAfterCharge() {
    if (EWalletAmount <= Money()) return true;
    // Gives back the limit SaveCharge held for this desk, within the same unit, so a rollback
    // takes this back as well.
    GiveBackStopLimitInUnit(PatientId);
    const Money fell = PrepayBalanceBefore - chPrepayLeft(PatientId);
    // The wallet pays no more than the account lost. If 380 fell to 300, a wallet of 50 is debited
    // 50 and a wallet of 100 is debited 80.
    EWalletDebit = std::min(EWalletAmount, fell);
    if (EWalletDebit > Money()) {
        if (!TopUpPrepayFromEWallet(static_cast<double>(PatientId), EWalletDebit, EWalletRecordNo)) {
            grid_->setFocus();
            btnOK_->setEnabled(true);
            return false;
        }
        if (!PayFromEWallet(QStringLiteral("0"), static_cast<double>(PatientId), static_cast<double>(EWalletRecordNo), EWalletDebit)) {
            // The account charge is still uncommitted here, so a wallet payment that fails undoes
            // the charge too and the cashier can start again.
            RollbackPress(true);
            return false;
        }
    }
    return true;
}

// Opens the settlement window for what was just registered. The caller must have committed the
// fees first, because the other window works on them as saved. Prescriptions 12 and 15 are passed
// as "0 , 12 , 15", and the leading 0 keeps the list from being empty.
void TfrmMZSF_FYXX00_REG000::OpenSettlementWindow(int category, bool withRegistration) {
    // the window's prescriptions and orders, as the settlement takes them: "0 , no , no ..."
    QString prescriptions = QStringLiteral("0"), orders = QStringLiteral("0");
    for (int i = 1; i < model_.DocumentSlots.size() && i <= 600; ++i) {
        const QString no = model_.DocumentSlots[i].trimmed();
        if (no.isEmpty() || (i <= 300 && no == u"0")) continue;
        (i <= 300 ? prescriptions : orders) += QStringLiteral(" , ") + no;
    }
    QList<QPair<QString, QString>> args{{QStringLiteral("PrescriptionList"), prescriptions},
                                        {QStringLiteral("OrderList"), orders},
                                        {QStringLiteral("SetAccountCategory"), QString::number(category)},
                                        {QStringLiteral("LoadPatient"), QString::number(PatientId)}};
    if (withRegistration) args.prepend({QStringLiteral("edGHH000"), chText(*this, "edMZH000")});
    // The settlement window takes over the wallet top-up together with the balance from before the
    // charge. The amount is then cleared, so this window does not debit the wallet a second time.
    if (EWalletAmount > Money()) {
        args << QPair<QString, QString>{QStringLiteral("PrepayBalanceBefore"), PrepayBalanceBefore.toString(2)}
             << QPair<QString, QString>{QStringLiteral("TopUpFromEWallet"), EWalletAmount.toString(2)};
        EWalletAmount = Money();
    }
    if (!OperatorMayOpen(QStringLiteral("Action_FY_FYREG"))) return;
    if (QWidget* w = chOpenRegistered(QStringLiteral("TfrmMZSF_FYJS00"), QString(), args, parentWidget())) w->show();
}

// Every path closes this window; the question decides whether a patient search opens first. At the
// fee-list desk site the question is skipped unless every desk is to ask it.
void TfrmMZSF_FYXX00_REG000::OfferNextPatient(const QString& question) {
    if (FeeEntrySites.FeeListDeskSite && !AsksNextPatientAtEveryDesk()) {
        close();
        return;
    }
    if (!AskYesNo(question, QStringLiteral("提示"))) {
        close();
        return;
    }
    if (!OperatorMayOpen(NextPatientSearchRight())) {
        close();
        return;
    }
    // Minimised rather than closed, so the search can run on top while this window still exists to
    // finish the call; it closes at the end.
    showMinimized();
    try {
        QWidget* search = nullptr;
        switch (NextPatientSearch()) {
        case NextSearch::Guangzhou:
            search = chOpenRegistered(QStringLiteral("TfrmMZSF_FYXX00_Search_gdyb"), QStringLiteral("收费登记"), {}, parentWidget());
            break;
        case NextSearch::GuangzhouSpecial:
            search = chOpenRegistered(QStringLiteral("TfrmMZSF_FYXX00_Search_gdmt"), QStringLiteral("收费登记"), {}, parentWidget());
            break;
        case NextSearch::FeeEntry:
            search = chOpenRegistered(QStringLiteral("TfrmMZSF_FYXX00_Search"), QStringLiteral("收费登记"), {}, parentWidget());
            break;
        }
        if (search) {
            // A dialog is run to its end and deleted, and this window closes after it. An ordinary
            // window is shown and lives on by itself.
            if (auto* d = qobject_cast<QDialog*>(search)) {
                RunModalAndDelete(d);
            } else {
                search->show();
            }
        }
    } catch (const std::exception& e) {
        // the charge is done; the search for the next patient failing does not undo it
        qWarning() << "the search for the next patient failed:" << e.what();
    }
    close();
}

// Runs after a saved charge in one of two states: a cash charge is already committed, an account
// charge is still open. The reminders and prints come first, and then exactly one ending applies,
// which also decides the fate of an open charge.
void TfrmMZSF_FYXX00_REG000::FollowOn() {
    const TLoadedParameters& P = LoadedParameters;
    auto* noSend = findChild<QCheckBox*>(QStringLiteral("chkBFSYB"));
    try {
        // 1. prescriptions still open on a valid registration
        DbQuery q(&dm().DBHis);
        // The validity period is taken as at least one day, so a parameter of 0 still finds
        // today's registrations. The result is a reminder and stops nothing.
        q.SetSql(QStringLiteral("select 1 from yf_mzcf00 c join sf_brxxb0 r on r.GHH000 = c.GHH000 where c.BRID00 = cast(:id as numeric) "
                                "and c.cfzt00 = '0' and c.DJH000 = 0 and r.GHRQ00 > to_char(current_date - cast(:d as integer), 'YYYYMMDD') limit 1"));
        q.Bind(QStringLiteral("id"), PatientId);
        q.Bind(QStringLiteral("d"), std::max(P.GHYXTS, 1));
        q.Open();
        const bool open = !q.IsEmpty();
        q.Close();
        if (open) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("在挂号有效期内该病人还有处方未处理"), IconInformation);
    } catch (const EDatabaseError&) {
    }
    // 2. invoices and lists of a cash charge
    if (AccountCategory == 0) {
        try {
            // For a visit registered with the scheme the card is swiped, and the hospital's
            // invoice prints when SF_DYYBFP is "1". Other visits get their invoices directly.
            if (chRegNo(InsuranceRegNo) != u"0" && !(noSend && noSend->isChecked())) {
                SwipeInsuranceCard();
                if (P.SF_DYYBFP.trimmed() == u"1") PrintChargeInvoices();
            } else {
                PrintChargeInvoices();
            }
            if (P.SF_SFDYQD.trimmed() == u"Y") {
                // The returned widget is not shown here, just scheduled for deletion.
                if (QWidget* w = chOpenRegistered(QStringLiteral("PrintPrescriptionFeeList"), QString(),
                                                {{QStringLiteral("JZDH00"), QString::number(SettlementNo)},
                                                 {QStringLiteral("GHH000"), chText(*this, "edMZH000")}},
                                                this))
                    w->deleteLater();
            }
            if (FeeEntrySites.FeeListDeskSite && AskYesNo(QStringLiteral("是否打印本次的费用清单!"), QStringLiteral("提示"))) PrintFeeList();
        } catch (const EPrintFrameError& e) {
            // The charge stays as it is after a failed print; the cashier is asked to print the
            // invoice again.
            ShowDetailMessage(QStringLiteral("打印失败"), QStringLiteral("打印失败，请重新补打本发票!"), e.message());
        } catch (...) {
            ShowCaptionedBox(QStringLiteral("打印失败"), QStringLiteral("打印失败，请重新补打本发票!"), IconWarning);
        }
    }
    // 3. treatment sheets
    PrintTreatmentSheets(FeeDocNo, PatientId);
    // 4. the health record
    try {
        // The first letter of the two-part parameter switches this step. It needs a settlement
        // number, so account charges skip it, and an error in it is ignored so that the ending is
        // still reached.
        if (chCs("JK_MZZYSFXZSCXX", "N,N").startsWith(u'Y') && SettlementNo != 0) {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select ICKH00 from IC_YHXX00 where BRID00 = cast(:id as numeric) and ZT0000 = '1' limit 1"));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Open();
            const QString card = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
            q.Close();
            if (card.startsWith(QStringLiteral("PTYBPT")) || model_.FeeClass == 3) {
                TFrmMZSF_JMJKDAOP dlg(this);
                dlg.RegistrationNo = chText(*this, "edMZH000");
                dlg.PatientId = static_cast<double>(PatientId);
                dlg.SettlementNo = QString::number(SettlementNo);
                RunModal(dlg);
            }
        }
    } catch (...) {
    }
    // 5. the endings
    try {
        if (FeeEntrySites.PublicMedicalSettleSite && AccountCategory != 0 && model_.FeeClass == 11) {
            if (AskYesNo(QStringLiteral("由于该病人是公费病人,系统将继续进行费用结算，是否继续?"), QStringLiteral("提示"))) {
                // the settlement window gets committed fees
                CommitWork();
                OpenSettlementWindow(AccountCategory, true);
            } else {
                // Declining the settlement undoes the registered fees, because this charge has not
                // been committed yet.
                RollbackPress(true);
            }
            close();
            return;
        }
        // Account patients whose card number differs from their insurance number, outside the
        // rural scheme and category C, are settled with the insurance next. A special disease code
        // leads here as well, whatever the card.
        if (AccountCategory != 0 && InsuranceId != u"0" && !InsuranceId.isEmpty() &&
            ((InsuranceCardNo != InsuranceId && IsNewRuralScheme != u"1" && IsCategoryC == u"N") || !SpecialDiseaseCode.isEmpty())) {
            if (AskYesNo(QStringLiteral("病人费用登记成功! 由于该病人是医保持卡病人,系统将继续进行医保费用结算，是否继续?"), QStringLiteral("提示"))) {
                // Unless the parameter leaves the top-up to the settlement window, it is done now,
                // before the commit. If it fails, the window stays open.
                if (!chOn(P.SF_YBFYDJSFLJJS) && !EWalletTopUpAfterCharge()) return;
                CommitWork();
                // The log is deleted after the commit, once the wallet debit and the charge are
                // both stored. Clearing the amount keeps it from being handed to the settlement
                // window again.
                if (EWalletAmount > Money() && !chOn(P.SF_YBFYDJSFLJJS)) {
                    DeleteEWalletLog();
                    EWalletAmount = Money();
                }
                OpenSettlementWindow(AccountCategory, chOn(P.SF_YBSFAGHDJS));
            } else {
                RollbackPress(true);
            }
            close();
            return;
        }
        // The cash charge of an insured patient is already committed. What is looked for here is
        // older fees of the visit's account category that still wait for settlement.
        if (InsuranceId != u"0" && !InsuranceId.isEmpty() && AccountCategory == 0) {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join kv_sf_unsettled f on f.DJH000 = m.DJH000 "
                                    "where f.BRID00 = cast(:id as numeric) and f.JFLBID = :lb "
                                    "and m.XMBH00 is distinct from cast(nullif(:card, '') as numeric)"));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Bind(QStringLiteral("lb"), VisitAccountCategory);
            // An unset card item gives an empty text, which the query turns into null; "is
            // distinct from" then keeps all numbered items, where a plain <> would drop every one.
            q.Bind(QStringLiteral("card"), P.IC_SFDM > 0 ? QString::number(static_cast<qint64>(P.IC_SFDM)) : QString());
            q.Open();
            const Money left = Money::fromDbText(q.Field(0).AsString());
            q.Close();
            if (left > Money()) {
                if (AskYesNo(QStringLiteral("病人还有费用未结算,是否进行费用结算！"), QStringLiteral("系统提示"))) {
                    CommitWork();
                    OpenSettlementWindow(VisitAccountCategory, false);
                    close();
                    return;
                }
                CommitWork();
                OfferNextPatient(QStringLiteral("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
                return;
            }
            close();
            return;
        }
        // The remaining charges end here. A wallet failure leaves the window open; otherwise
        // charge and wallet entries are committed together.
        if (!EWalletTopUpAfterCharge()) return;
        CommitWork();
        if (EWalletAmount > Money()) {
            EWalletAmount = Money();
            DeleteEWalletLog();
        }
        // For self-pay patients, fee class 1, a site can go straight on to the settlement. The
        // fees are committed by now, so answering No keeps them.
        if (chCs("SF_SFFYDJTZFYJS", "N") == u"Y" && model_.FeeClass == 1 &&
            AskYesNo(QStringLiteral("病人费用登记成功! 由于系统设置自费病人登记完跳转到费用结算,系统将继续进行费用结算，是否继续?"),
                     QStringLiteral("提示"))) {
            OpenSettlementWindow(AccountCategory, chOn(P.SF_YBSFAGHDJS));
            close();
            return;
        }
        DbQuery q(&dm().DBHis);
        // Fees of this registration that are still not charged change the question, so the cashier
        // is offered the same patient again instead of another one.
        q.SetSql(QStringLiteral("select 1 from vw_sf_wjzcf where BRID00 = cast(:id as numeric) and GHH000 = :ghh limit 1"));
        q.Bind(QStringLiteral("id"), PatientId);
        q.Bind(QStringLiteral("ghh"), PadRight(chText(*this, "edMZH000"), 12));
        q.Open();
        const bool more = !q.IsEmpty();
        q.Close();
        ExecSql(QStringLiteral("Commit"));  // the reads above end with the unit
        OfferNextPatient(more ? QStringLiteral("病人费用登记成功! 该病人本次挂号还有费用未记帐，是否继续对该病人进行收费登记吗?")
                              : QStringLiteral("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
    } catch (const EDatabaseError& e) {
        // Takes back whatever is not committed yet; parts already committed stay stored, although
        // the window's document numbers are cleared.
        RollbackPress(true);
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
    }
}

void TfrmMZSF_FYXX00_REG000::PrintFeeList() {
    PrintFeeListOf(edBRXM00_->text().trimmed(), chText(*this, "edBRBLH0"), chText(*this, "edHJJE00"), SettlementNo);
}
