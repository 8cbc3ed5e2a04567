// The employee scheme's check and disease windows: their submission to the employee scheme, the
// settlement dialog, the withdrawal, the save bound to the settlement, the disease window's item
// records and settlement slip.
#include "charging/employeemtwindow.h"

#include "charging/schemedialogs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "platform/leddisp/leddisp.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// A field the window does not have reads the same as a blank one, so callers need no null check
// but cannot tell the two apart.
QString mwText(const TfrmMZSF_FYXX00_REG000& w, const char* name) {
    QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}

// The employee bridge started once per run, as the searches start it.
bool mwBridgeReady() {
    // The flag lives on the shared bridges object, so one window's start serves the next. It is
    // set only after loading and initialising have both succeeded; a failed start leaves it false
    // and the next press tries again.
    ISchemeBridges& b = SchemeBridges();
    if (b.HnHisBridgeReady) return true;
    if (!b.LoadHnHisFunctionTable() || !b.InitHnHisBridge()) return false;
    b.LoadHnHisDiseaseCodes();
    b.HnHisBridgeReady = true;
    return true;
}

// A grid amount as the server takes it: its plain decimal, 0 for a text that is no number.
QString mwNumber(const QString& text) {
    const std::optional<Money> m = Money::tryParse(text.trimmed());
    return m ? m->toDbText() : QStringLiteral("0");
}

}  // namespace

// The two windows differ here in just two settings: the object name, and the pre-estimate, which
// is on for the disease window (checks false) and off for the check window. Other changes made
// here reach both.
TSchemeProfile EmployeeMtProfile(bool checks) {
    TSchemeProfile p;
    p.objectName = checks ? QStringLiteral("frmMZSF_FYXX00_REG000_pymt") : QStringLiteral("frmMZSF_FYXX00_REG000_pymtnew");
    p.chargeCaption = QStringLiteral("门诊病人费用登记");
    p.loadCaptionLead = QStringLiteral("门诊病人费用登记 -- [医保账户余额:");
    p.selfPayRule = TSchemeProfile::SelfPayRule::InsuranceName;
    p.selfPayName = employeemt::kSchemeFeeClass;
    p.mappingFeeClass = employeemt::kSchemeFeeClass;
    p.mapOnlyFullSelfPay = true;  // the scheme's codes only for the scheme's patient
    p.redWhenRatioNotOne = true;
    p.selectionSplits = true;
    p.submitName = QStringLiteral("btnPYYB");
    p.submitCaption = QStringLiteral("提交番禺医保");
    p.preEstimate = !checks;
    p.readsAddress = true;
    // The save and the withdrawal are not offered at the start, because SubmitOrEstimate calls
    // btnOKClick itself once the settlement is accepted, or btnCXTJClick if it is not.
    p.okShown = false;
    p.withdrawShown = false;
    p.handOver = TSchemeProfile::HandOver::Employees;
    p.bindProcedure = QStringLiteral("SP_SF_PYYBSF_BCREG0");
    // no prescription is charged as the scheme's own (AS_SFQZF0 "N")
    p.trueSelfPayName.clear();
    p.codeCheck = TSchemeProfile::CodeCheck::FeeClassMapping;
    return p;
}

TfrmMZSF_FYXX00_EmployeeMtBase::TfrmMZSF_FYXX00_EmployeeMtBase(const TSchemeProfile& profile, bool checks, QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_SchemeBase(profile, mdiArea), checks_(checks) {
    setWindowTitle(QStringLiteral("门诊病人费用登记(番禺门特)"));
    const QList<QPair<QPushButton*, void (TfrmMZSF_FYXX00_EmployeeMtBase::*)()>> buttons{
        {SubmitButton(), &TfrmMZSF_FYXX00_EmployeeMtBase::btnPYYBClick},
        {WithdrawButton(), &TfrmMZSF_FYXX00_EmployeeMtBase::btnCXTJClick},
        {PreEstimateButton(), &TfrmMZSF_FYXX00_EmployeeMtBase::btnYJClick}};
    // The window's existing click handlers are removed before the new one is connected; otherwise
    // one press would run both. A button that is absent, as the pre-estimate may be, is skipped.
    for (const auto& [b, handler] : buttons) {
        if (!b) continue;
        disconnect(b, &QPushButton::clicked, this, nullptr);
        connect(b, &QPushButton::clicked, this, handler);
    }
    // after the scheme window's own handler: the buttons follow the submission too, and every
    // pricing (which writes the totals) rebuilds the fee-class summary
    for (const char* name : {"edHJJE00", "edZFJE00", "edJZJE00", "edGFJE00", "EdYBZF00", "edZHYE00", "edYXQF00", "edFPXH00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) connect(e, &QLineEdit::textChanged, this, [this] { ApplyMtState(); });
    // textChanged is not emitted when a field is set to the text it already holds, so a pricing
    // that leaves both totals alone does not come through here. LoadVisit and RemoveEmptyRows
    // rebuild the summary themselves.
    for (const char* name : {"edHJJE00", "EdYBZF00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) connect(e, &QLineEdit::textChanged, this, [this] { RebuildFeeClassSummary(); });
    ApplyMtState();
}

// The choice is passed twice, once into the profile and once as the window's own flag, and the two
// must agree: the profile sets up the buttons, the flag steers the submission, the item records
// and the slip.
TfrmMZSF_FYXX00_REG000_pymt::TfrmMZSF_FYXX00_REG000_pymt(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_EmployeeMtBase(EmployeeMtProfile(true), true, mdiArea) {}

TfrmMZSF_FYXX00_REG000_pymtnew::TfrmMZSF_FYXX00_REG000_pymtnew(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_EmployeeMtBase(EmployeeMtProfile(false), false, mdiArea) {}

// The base loads first because the title and the summary below are built from the fields and rows
// it fills.
void TfrmMZSF_FYXX00_EmployeeMtBase::LoadVisit(int accountCategory) {
    TfrmMZSF_FYXX00_SchemeBase::LoadVisit(accountCategory);
    // the disease window names the patient, not the account balance
    if (!checks_ && Mode == QStringLiteral("收费登记"))
        setWindowTitle(QStringLiteral("门诊病人费用登记(番禺门特) -- [姓名:") + mwText(*this, "edBRXM00") + QStringLiteral("、类别:") +
                       PatientStateText.trimmed() + QStringLiteral("、单位:") + ContractUnitName.trimmed() + QStringLiteral("]"));
    RebuildFeeClassSummary();
}

// The summary text is set even when there are too many classes. The failure is kept in
// tooManyClasses_, and SubmitOrEstimate stops a disease submission on it.
bool TfrmMZSF_FYXX00_EmployeeMtBase::RebuildFeeClassSummary() {
    tooManyClasses_ = !employeemt::SummariseFeeClasses(Model().rows, feeClasses_);
    FeeClassSummary = employeemt::FeeClassSummaryText(feeClasses_);
    return !tooManyClasses_;
}

// Derives the button and grid states from submission_, busy_ and charged_ together, so it has to
// run again after a change to any of them. It is safe to repeat, as it changes nothing but the
// enabled states.
void TfrmMZSF_FYXX00_EmployeeMtBase::ApplyMtState() {
    QPushButton* submit = SubmitButton();
    if (!submit) return;
    const bool filled = !mwText(*this, "edHJJE00").isEmpty() && !mwText(*this, "edFPXH00").isEmpty();
    const bool submitted = submission_.active();
    submit->setEnabled(filled && !submitted && !busy_ && !charged_);
    if (QPushButton* pre = PreEstimateButton()) pre->setEnabled(!busy_ && !charged_);
    WithdrawButton()->setEnabled(submitted && !busy_);
    // The save button is only switched off here; this method never switches it on again, so it
    // cannot override what the base window decided.
    if (busy_) OkButton()->setEnabled(false);
    // what the scheme settled is what is charged: the rows stay as they were sent
    Grid()->setEnabled(!submitted && !charged_);
}

// offered_ is set before the questions are asked, since a message box runs its own event loop and
// the window may be shown again meanwhile. The offer is thus made once per window.
void TfrmMZSF_FYXX00_EmployeeMtBase::showEvent(QShowEvent* event) {
    TfrmMZSF_FYXX00_SchemeBase::showEvent(event);
    ApplyMtState();
    if (offered_) return;
    offered_ = true;
    OfferOpenSubmissions();
}

// Without a loaded visit there is nothing to look up. A journal that cannot be read is logged and
// the window stays usable, since the offer is an extra and not a condition for charging.
void TfrmMZSF_FYXX00_EmployeeMtBase::OfferOpenSubmissions() {
    if (VisitId <= 0) return;
    QList<TEmployeeMtOpen> open;
    try {
        open = employeemt::OpenSubmissions(VisitId);
    } catch (const EDatabaseError& e) {
        qWarning() << "employee scheme journal not read:" << e.message();
        return;
    }
    for (const TEmployeeMtOpen& o : open) {
        const QString text = QStringLiteral("该病人本次就诊有未完成的番禺医保提交(流水号%1,就医登记号%2,结算业务号%3,%4),医保可能已结算,是否现在撤消?")
                                 .arg(o.serial, o.jzjlh, o.jsywh, o.started);
        if (!AskYesNo(text, QStringLiteral("提示"))) continue;
        // Without the bridge the remaining entries could not be withdrawn either, so the loop ends
        // instead of asking about them.
        if (!mwBridgeReady()) return;
        // busy_ holds off submission and save while the scheme is asked. The withdrawal works on
        // the journal entry o, not on submission_, which belongs to this window's own charge.
        busy_ = true;
        ApplyMtState();
        submitter_.WithdrawOpen(o);
        busy_ = false;
        ApplyMtState();
    }
}

// Submission and pre-estimate share one path, so the flag must be set before the call;
// SubmitOrEstimate reads it to choose between them.
void TfrmMZSF_FYXX00_EmployeeMtBase::btnPYYBClick() {
    PreEstimateFlag = QStringLiteral("N");
    SubmitOrEstimate();
}

void TfrmMZSF_FYXX00_EmployeeMtBase::btnYJClick() {
    if (checks_) return;  // the check window has no pre-estimate
    PreEstimateFlag = QStringLiteral("Y");
    SubmitOrEstimate();
}

// Works from the last row up, because a deletion moves the rows below it. With rows 2 and 3 empty,
// deleting 2 first would bring the old row 3 to place 2 and a rising loop would step over it. The
// rows are then priced before the summary is built from them.
void TfrmMZSF_FYXX00_EmployeeMtBase::RemoveEmptyRows() {
    FeeGridRows& g = Model().rows;
    // the last row too; a name of blanks is a name and stays
    for (int r = g.LastRow(); r >= 1; --r)
        if (g.Cell(FeeCol::Name, r).isEmpty()) g.DeleteRow(r);
    PriceRow();
    RebuildFeeClassSummary();
}

bool TfrmMZSF_FYXX00_EmployeeMtBase::CheckUnbilledOrders() { return AskUnbilledOrders(); }

bool TfrmMZSF_FYXX00_EmployeeMtBase::CancelVisitRegistration(const QString& visitRecordNo) {
    return submitter_.CancelVisitRegistration(visitRecordNo);
}

// Runs the local checks, sends the charge or estimate, then shows the result. For a real
// settlement the answer to the dialog leads straight to the save or to the withdrawal, so the user
// is not left to choose a next button.
void TfrmMZSF_FYXX00_EmployeeMtBase::SubmitOrEstimate() {
    if (busy_ || charged_ || submission_.active()) return;  // a second press while the first runs sends nothing
    busy_ = true;
    ApplyMtState();
    // Dialogs run an event loop in which the window can be closed and deleted. The pointer then
    // turns null, and members must not be touched after that.
    QPointer<TfrmMZSF_FYXX00_EmployeeMtBase> self(this);
    // Clears busy_ on each way out, early returns and exceptions included, unless the window is
    // already gone. Without it one refused check would leave the buttons disabled.
    struct Done {
        QPointer<TfrmMZSF_FYXX00_EmployeeMtBase> w;
        ~Done() {
            if (!w) return;
            w->busy_ = false;
            w->ApplyMtState();
        }
    } done{self};
    const bool pre = PreEstimateFlag == u"Y";
    EmployeeMtSubmitter::Outcome outcome = EmployeeMtSubmitter::Outcome::NotSent;
    try {
        RemoveEmptyRows();
        // Both checks return true to stop. Empty rows are removed beforehand so they are not
        // judged as entries, and the unbilled orders are asked about only when the entries pass.
        if (CheckEntries() || CheckUnbilledOrders()) return;
        if (LoadedParameters.SF_PYYBSFSFJYYBDY.trimmed() == u"Y" && CheckSchemeCodes()) return;
        // The flag is current here because RemoveEmptyRows has just rebuilt the summary. The check
        // window sends item rows instead and is not held to this limit.
        if (!checks_ && tooManyClasses_) {
            ShowCaptionedBox(QStringLiteral("错误"),
                             QStringLiteral("本次收费的医保发票项目多于%1类,不能提交番禺医保!").arg(employeemt::kMaxFeeClasses), IconError);
            return;
        }
        if (!mwBridgeReady()) return;
        TEmployeeMtInput in;
        in.checks = checks_;
        in.preEstimate = pre;
        in.patientId = PatientId;
        in.visitId = VisitId;
        in.name = mwText(*this, "edBRXM00");
        in.registrationNo = Edit(QStringLiteral("edMZH000"))->text();
        // the copy this window took at its load: a later search or person query changes nothing here
        in.idNumber = SchemeVisit.IdNumber;
        in.diseaseCode = SchemeVisit.DiseaseCode;
        in.approvalNo = SchemeVisit.ApprovalNo;
        in.checkClass = SchemeVisit.CheckItemClass;
        in.cardNo = SchemeVisit.CardNo;
        in.personCategory = SchemeVisit.PersonCategory;
        in.hospitalCode = districtbridges::EmployeeHospitalNo();
        in.address = PatientAddress;
        in.phone = PatientPhone;
        in.licenceNo = DoctorLicenceNo;
        in.operatorName = LoginSession.OperatorName;
        in.windowTotalText = Edit(QStringLiteral("edHJJE00"))->text();
        in.windowTotal = Money::fromDouble(ParseFloatOrZero(in.windowTotalText));
        in.selfPayTotal = Money::fromDouble(ParseFloatOrZero(Edit(QStringLiteral("EdYBZF00"))->text()));
        in.feeClassSummary = FeeClassSummary;
        // Check windows send their rows, dated with the server's day. The disease window sends an
        // empty list; its rows are stored later by SchemeStepsInUnit, within the charge.
        const QList<TBridgeItemRow> items =
            checks_ ? employeemt::CheckItemRows(Model().rows, GetServerDateText(QStringLiteral("YYYYMMDD"))) : QList<TBridgeItemRow>();
        outcome = submitter_.Submit(items, in, submission_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
        return;
    }
    if (!self) return;
    // The estimate's figures sit in submission_ just long enough to be displayed. They are cleared
    // afterwards so that an estimate cannot be taken for a settlement to save or withdraw.
    if (outcome == EmployeeMtSubmitter::Outcome::PreEstimated) {
        ShowAmountOnLedDisplay(submission_.selfPay.format(QStringLiteral("0.00")));
        ShowSettlement(true);
        submission_ = TEmployeeMtSubmission();
        return;
    }
    if (outcome != EmployeeMtSubmitter::Outcome::Recorded) return;
    TSchemeSettlement s;
    s.docNo = submission_.docNo;
    s.visitRecordNo = submission_.jzjlh;
    s.settlementBusinessNo = submission_.jsywh;
    s.total = submission_.total;
    s.fund = submission_.fund;
    s.selfPay = submission_.selfPay;
    SetSchemeSettlement(s);
    // busy_ is cleared by hand because btnOKClick and btnCXTJClick both return at once while it is
    // set, and the guard object would not clear it until this method ends.
    busy_ = false;
    ApplyMtState();
    ShowAmountOnLedDisplay(submission_.selfPay.format(QStringLiteral("0.00")));
    // Anything but an accepted dialog leads to the withdrawal, including a dialog that could not
    // be created, so a settlement is not left standing unconfirmed.
    if (ShowSettlement(false)) btnOKClick();
    else if (self) btnCXTJClick();
}

bool TfrmMZSF_FYXX00_EmployeeMtBase::ShowSettlement(bool preEstimate) {
    // a new dialog for every showing
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_PYYBSFXX");
    auto* d = qobject_cast<TfrmMZSF_PYYBSFXX*>(CreateRegisteredWindow(r));
    if (!d) return false;
    if (preEstimate) d->ShowAsPreEstimate();
    d->VisitRegistrationNo = preEstimate ? submission_.estimatedRecordNo : submission_.jzjlh;
    d->SettlementBusinessNo = submission_.jsywh;
    d->Total = submission_.total;
    d->FundAmount = submission_.fund;
    d->SelfPayAmount = submission_.selfPay;
    // The dialog runs before preEstimate is considered, so an estimate is shown but gives false
    // whatever button is pressed. The dialog is deleted by this call and d must not be used after
    // it.
    return RunModalAndDelete(d) == QDialog::Accepted && !preEstimate;
}

void TfrmMZSF_FYXX00_EmployeeMtBase::btnCXTJClick() {
    if (busy_ || !submission_.active()) return;
    busy_ = true;
    ApplyMtState();
    try {
        // The settlement held by the base window is cleared only after a successful withdrawal. On
        // failure it stays in place beside submission_, so the withdrawal can be tried again.
        if (mwBridgeReady() && submitter_.Withdraw(submission_)) SetSchemeSettlement(TSchemeSettlement());
    } catch (const EDatabaseError& e) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("取消结算时出错") + e.message(), IconError);
    }
    busy_ = false;
    ApplyMtState();
}

void TfrmMZSF_FYXX00_EmployeeMtBase::btnOKClick() {
    if (busy_) return;  // a submission or withdrawal runs; the save keeps its own guard
    PreEstimateFlag = QStringLiteral("N");
    // The base save may end with the window closed and deleted, so the state is refreshed only if
    // it still exists.
    QPointer<TfrmMZSF_FYXX00_EmployeeMtBase> self(this);
    TfrmMZSF_FYXX00_SchemeBase::btnOKClick();
    if (self) ApplyMtState();
}

// A false return reports that the item records were refused, after the user has seen the message.
// A database exception is not caught here and passes to the caller.
bool TfrmMZSF_FYXX00_EmployeeMtBase::SchemeStepsInUnit() {
    // a charge kept on account has no settlement to book the items under
    if (checks_ || AccountCategory != 0) return true;
    // the item records of the charge, numbered 1, 2, 3 over the named rows, in the charge's unit
    const FeeGridRows& g = Model().rows;
    QJsonArray rows;
    int xmxh = 0;
    for (int r = 1; r < g.RowCount(); ++r) {
        // Skipped rows take no number: with row 1 named, row 2 blank and row 3 named, the records
        // are numbered 1 and 2.
        if (!g.InUse(r) || g.Cell(FeeCol::Name, r).trimmed().isEmpty()) continue;
        QJsonObject o;
        o[QStringLiteral("xmxh")] = ++xmxh;
        o[QStringLiteral("xmbh")] = g.Hidden(FeeHid::InsItemCode, r).trimmed();
        o[QStringLiteral("xmmc")] = g.Cell(FeeCol::Name, r).trimmed();
        o[QStringLiteral("fldm")] = g.Hidden(FeeHid::InvoiceItemCode, r).trimmed();
        o[QStringLiteral("ypgg")] = g.Cell(FeeCol::Spec, r).trimmed();
        // Amounts go into the JSON as strings, not numbers, so their decimals are not passed
        // through a double.
        o[QStringLiteral("jg")] = mwNumber(g.Cell(FeeCol::Price, r));
        o[QStringLiteral("mcyl")] = mwNumber(g.Cell(FeeCol::Qty, r));
        o[QStringLiteral("je")] = mwNumber(g.Cell(FeeCol::Amount, r));
        o[QStringLiteral("kjje")] = mwNumber(g.Cell(FeeCol::Account, r));
        o[QStringLiteral("zfbl")] = mwNumber(g.Hidden(FeeHid::Ratio, r));
        rows.append(o);
    }
    StoredProc p(QStringLiteral("SP_SF_GDPYMT_CFMX_SAVE"));
    p.In("AS_YYBH00", districtbridges::EmployeeHospitalNo())
        .In("AS_GMSFHM", SchemeVisit.IdNumber)
        .In("AS_ZYH000", mwText(*this, "edMZH000"))
        .In("AS_JZJLH0", SchemeSettlement().visitRecordNo)
        .In("AD_JZDH00", SettlementNo)
        .In("AS_ROWS", QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)))
        .Messages();
    dm().ExecProc(p);
    if (p.Failed()) {
        ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
        return false;
    }
    return true;
}

// The serial must be copied before submission_ is reset, because SchemeAfterPrinting needs it for
// the slip. With submission_ empty, closing the window no longer asks about a withdrawal.
void TfrmMZSF_FYXX00_EmployeeMtBase::SchemeCharged() {
    chargedDocNo_ = submission_.docNo;
    submission_ = TEmployeeMtSubmission();  // charged and bound: nothing left to withdraw
    charged_ = true;
    ApplyMtState();
}

bool TfrmMZSF_FYXX00_EmployeeMtBase::SchemeAfterPrinting() {
    if (checks_ || !AskYesNo(QStringLiteral("是否打印结算单?"), QStringLiteral("提示"))) return true;
    QString message, detail;
    try {
        // A slip that reports failure and one that throws end in the same message below; the
        // exception fills in the texts itself.
        if (employeemt::PrintSettlementSlip(SettlementNo, chargedDocNo_, QStringLiteral("0"), message, detail)) return true;
    } catch (const EDatabaseError& e) {
        message = QStringLiteral("打印结算单失败!");
        detail = e.message();
    }
    // the charge is committed: only the save ends here, the window stays open
    ShowDetailMessage(QStringLiteral("操作失败"), message, detail);
    return false;
}

// While a step is running the close is refused without a question. Otherwise btnCXTJClick reports
// no result, so submission_ is looked at again to see whether the withdrawal worked.
void TfrmMZSF_FYXX00_EmployeeMtBase::closeEvent(QCloseEvent* event) {
    // a settlement the scheme holds is withdrawn before the window goes; one that cannot be keeps it
    if (submission_.active()) {
        if (busy_ || !AskYesNo(QStringLiteral("番禺医保已结算但尚未收费,退出将撤消本次提交,确定退出吗?"), QStringLiteral("提示"))) {
            event->ignore();
            return;
        }
        btnCXTJClick();
        if (submission_.active()) {
            event->ignore();
            return;
        }
    }
    TfrmMZSF_FYXX00_SchemeBase::closeEvent(event);
}

// The request is ignored and the window is created without an MDI area, so whoever opens it by its
// class name has to place it.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_pymt, [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_pymt; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_pymtnew, [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_pymtnew; });
