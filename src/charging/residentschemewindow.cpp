// The residents' special-item and chronic-disease windows: their submission to the residents'
// scheme, the settlement dialog, the withdrawal and the save bound to the settlement.
#include "charging/schemedialogs.h"
#include "charging/schemewindow.h"
#include "charging/shelfpackages.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "platform/leddisp/leddisp.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

QString rwText(const TfrmMZSF_FYXX00_REG000& w, const char* name) {
    QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}

// The residents' bridge started once per run, as the searches start it.
bool rwBridgeReady() {
    // The flag is raised only after both the function table and the initialisation succeed, so a
    // failed start is tried again at the next call.
    ISchemeBridges& b = SchemeBridges();
    if (b.HnBridgeReady) return true;
    if (!b.LoadHnBridgeFunctionTable() || !b.InitHnBridge()) return false;
    b.LoadHnBridgeDiseaseCodes();
    b.HnBridgeReady = true;
    return true;
}

}  // namespace

TfrmMZSF_FYXX00_ResidentsBase::TfrmMZSF_FYXX00_ResidentsBase(const TSchemeProfile& profile, bool chronic, QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_SchemeBase(profile, mdiArea), chronic_(chronic) {
    const QList<QPair<QPushButton*, void (TfrmMZSF_FYXX00_ResidentsBase::*)()>> buttons{
        {SubmitButton(), &TfrmMZSF_FYXX00_ResidentsBase::btnPYYBClick},
        {WithdrawButton(), &TfrmMZSF_FYXX00_ResidentsBase::btnCXTJClick},
        {PreEstimateButton(), &TfrmMZSF_FYXX00_ResidentsBase::btnYJClick}};
    for (const auto& [b, handler] : buttons) {
        if (!b) continue;
        // With a null slot Qt drops every connection of clicked to this object, the base
        // constructor's included, so one press runs only the handler connected below.
        disconnect(b, &QPushButton::clicked, this, nullptr);
        connect(b, &QPushButton::clicked, this, handler);
    }
    // after the scheme window's own handler: the buttons follow the submission too
    for (const char* name : {"edHJJE00", "edZFJE00", "edJZJE00", "edGFJE00", "EdYBZF00", "edZHYE00", "edYXQF00", "edFPXH00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) connect(e, &QLineEdit::textChanged, this, [this] { ApplyResidentState(); });
    ApplyResidentState();
}

// The two flags run opposite ways: this window takes ResidentsProfile(true) with chronic_ false,
// the chronic window the reverse. chronic_ turns the pre-estimate off and the Alt+W key on.
TfrmMZSF_FYXX00_REG000_pyjmmt::TfrmMZSF_FYXX00_REG000_pyjmmt(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_ResidentsBase(ResidentsProfile(true), false, mdiArea) {}

TfrmMZSF_FYXX00_REG000_pyjmyb::TfrmMZSF_FYXX00_REG000_pyjmyb(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_ResidentsBase(ResidentsProfile(false), true, mdiArea) {}

// Derives the buttons afresh from submission_, busy_ and charged_, so it must run after a change
// of any of them. With total and invoice number filled and nothing sent, submit is on and withdraw
// off; an active submission swaps the two, and busy_ turns both off.
void TfrmMZSF_FYXX00_ResidentsBase::ApplyResidentState() {
    QPushButton* submit = SubmitButton();
    if (!submit) return;
    const bool filled = !rwText(*this, "edHJJE00").isEmpty() && !rwText(*this, "edFPXH00").isEmpty();
    const bool submitted = submission_.active();
    submit->setEnabled(filled && !submitted && !busy_ && !charged_);
    if (QPushButton* pre = PreEstimateButton()) pre->setEnabled(filled && !submitted && !busy_ && !charged_);
    WithdrawButton()->setEnabled(submitted && !busy_);
    // OK is only switched off here; switching it on is left to the base window, which holds the
    // settlement.
    if (busy_) OkButton()->setEnabled(false);
    // what the scheme settled is what is charged: the rows stay as they were sent
    Grid()->setEnabled(!submitted && !charged_);
}

void TfrmMZSF_FYXX00_ResidentsBase::showEvent(QShowEvent* event) {
    TfrmMZSF_FYXX00_SchemeBase::showEvent(event);
    ApplyResidentState();
    if (offered_) return;
    // Raised before the questions, so a show event that comes while one is open does not ask
    // again.
    offered_ = true;
    OfferOpenSubmissions();
}

void TfrmMZSF_FYXX00_ResidentsBase::OfferOpenSubmissions() {
    if (VisitId <= 0) return;
    QList<TResidentOpenSubmission> open;
    try {
        open = residentscheme::OpenSubmissions(VisitId);
    } catch (const EDatabaseError& e) {
        qWarning() << "residents' scheme journal not read:" << e.message();
        return;
    }
    // Each open submission gets its own question: a No moves on to the next, while a bridge that
    // does not start ends the round.
    for (const TResidentOpenSubmission& o : open) {
        const QString text = QStringLiteral("该病人本次就诊有未完成的番禺居民医保提交(流水号%1,就医登记号%2,结算业务号%3,%4),医保可能已结算,是否现在撤消?")
                                 .arg(o.serial, o.jzjlh, o.jsywh, o.started);
        if (!AskYesNo(text, QStringLiteral("提示"))) continue;
        if (!rwBridgeReady()) return;
        busy_ = true;
        ApplyResidentState();
        submitter_.WithdrawOpen(o);
        busy_ = false;
        ApplyResidentState();
    }
}

void TfrmMZSF_FYXX00_ResidentsBase::btnPYYBClick() {
    // A pre-estimate leaves the flag at Y; without this line a real submission after it would go
    // out as an estimate.
    PreEstimateFlag = QStringLiteral("N");
    SubmitSpecialItems();
}

void TfrmMZSF_FYXX00_ResidentsBase::btnYJClick() {
    if (chronic_) return;  // the chronic window has no pre-estimate
    PreEstimateFlag = QStringLiteral("Y");
    SubmitSpecialItems();
}

// Works from the last row up to row 1, so a deletion moves only rows already looked at. With rows
// 3 and 4 empty, a walk downwards would delete 3, find the old row 4 in its place and step past
// it.
void TfrmMZSF_FYXX00_ResidentsBase::RemoveEmptyRows() {
    FeeGridRows& g = Model().rows;
    // the last row too; a name of blanks is a name and stays (a lone empty row is cleared)
    for (int r = g.LastRow(); r >= 1; --r)
        if (g.Cell(FeeCol::Name, r).isEmpty()) g.DeleteRow(r);
    PriceRow();
}

bool TfrmMZSF_FYXX00_ResidentsBase::CheckUnbilledOrders() { return AskUnbilledOrders(); }

bool TfrmMZSF_FYXX00_ResidentsBase::CancelVisitRegistration(const QString& visitRecordNo) {
    return submitter_.CancelVisitRegistration(visitRecordNo);
}

// A name of blanks is not counted here, although RemoveEmptyRows keeps such a row.
int TfrmMZSF_FYXX00_ResidentsBase::CountShelfComponentRows() const {
    const FeeGridRows& g = Model().rows;
    QList<std::tuple<QString, QString, QString>> rows;
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.InUse(r) && !g.Cell(FeeCol::Name, r).trimmed().isEmpty())
            rows.append({g.Hidden(FeeHid::DocKind, r).trimmed(), g.Hidden(FeeHid::ItemId, r), g.Hidden(FeeHid::DeptNo, r)});
    return shelfpackages::CountComponentRows(rows);
}

// Checks the rows, sends them and acts on the outcome: an estimate is only shown, while a recorded
// settlement is handed to the base window and then charged or withdrawn by the dialog's answer.
void TfrmMZSF_FYXX00_ResidentsBase::SubmitSpecialItems() {
    if (busy_ || charged_ || submission_.active()) return;  // a second press while the first runs sends nothing
    busy_ = true;
    ApplyResidentState();
    // The steps below open dialogs, during which the window can be destroyed; the guarded pointer
    // then turns null. Done lowers busy_ on every way out, early returns and exceptions included,
    // and touches nothing when the window is gone.
    QPointer<TfrmMZSF_FYXX00_ResidentsBase> self(this);
    struct Done {
        QPointer<TfrmMZSF_FYXX00_ResidentsBase> w;
        ~Done() {
            if (!w) return;
            w->busy_ = false;
            w->ApplyResidentState();
        }
    } done{self};
    const bool pre = PreEstimateFlag == u"Y";
    ResidentSchemeSubmitter::Outcome outcome = ResidentSchemeSubmitter::Outcome::NotSent;
    try {
        RemoveEmptyRows();
        // These checks answer true when they found a reason to stop, so the second runs only if
        // the first found none.
        if (CheckEntries() || CheckUnbilledOrders()) return;
        if (LoadedParameters.SF_PYJMYBSFSFJYYBDY.trimmed() == u"Y" && CheckSchemeCodes()) return;
        QList<TBridgeItemRow> items;
        QString error;
        if (!ResidentSchemeSubmitter::BuildItemRows(Model().rows, chronic_, InsuranceCentreKind,
                                                    [this](int row) { return RowSchemeCode(row); }, items, error)) {
            ShowCaptionedBox(QStringLiteral("错误"), error + QStringLiteral(",不能提交番禺居民医保!"), IconError);
            return;
        }
        if (!rwBridgeReady()) return;
        TResidentSubmissionInput in;
        in.chronic = chronic_;
        in.preEstimate = pre;
        in.patientId = PatientId;
        in.visitId = VisitId;
        in.name = rwText(*this, "edBRXM00");
        in.registrationNo = Edit(QStringLiteral("edMZH000"))->text();
        in.idNumber = SchemeVisit.IdNumber;
        in.diseaseCode = SchemeVisit.DiseaseCode;
        in.approvalNo = SchemeVisit.ApprovalNo;
        in.personCategory = SchemeVisit.PersonCategory;
        in.address = PatientAddress;
        in.phone = PatientPhone;
        in.licenceNo = DoctorLicenceNo;
        in.centreClass = InsuranceCentreKind;
        in.windowTotalText = Edit(QStringLiteral("edHJJE00"))->text();
        in.windowTotal = Money::fromDouble(ParseFloatOrZero(in.windowTotalText));
        outcome = submitter_.Submit(items, in, submission_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
        return;
    }
    if (!self) return;
    if (outcome == ResidentSchemeSubmitter::Outcome::PreEstimated) {
        ShowAmountOnLedDisplay(submission_.selfPay.format(QStringLiteral("0.00")));
        // An estimate is not passed to SetSchemeSettlement, and the base's btnOKClick does nothing
        // without an active settlement.
        ShowSettlement(true);
        return;
    }
    if (outcome != ResidentSchemeSubmitter::Outcome::Recorded) return;
    TSchemeSettlement s;
    s.docNo = submission_.docNo;
    s.visitRecordNo = submission_.jzjlh;
    s.settlementBusinessNo = submission_.jsywh;
    s.total = submission_.total;
    s.fund = submission_.fund;
    s.selfPay = submission_.selfPay;
    SetSchemeSettlement(s);
    // Lowered before the dialog because btnOKClick and btnCXTJClick both return at once while
    // busy_ is set; Done would lower it only after them.
    busy_ = false;
    ApplyResidentState();
    ShowAmountOnLedDisplay(submission_.selfPay.format(QStringLiteral("0.00")));
    // Accepting goes straight on to the charge. Any other answer, or a dialog that could not be
    // created, starts the withdrawal of the settlement just made.
    if (ShowSettlement(false)) btnOKClick();
    else if (self) btnCXTJClick();
}

bool TfrmMZSF_FYXX00_ResidentsBase::ShowSettlement(bool preEstimate) {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_PYYBSFXX");
    auto* d = qobject_cast<TfrmMZSF_PYYBSFXX*>(CreateRegisteredWindow(r));
    if (!d) return false;
    if (preEstimate) d->ShowAsPreEstimate();
    d->VisitRegistrationNo = submission_.jzjlh;
    d->SettlementBusinessNo = submission_.jsywh;
    d->Total = submission_.total;
    d->FundAmount = submission_.fund;
    d->SelfPayAmount = submission_.selfPay;
    // The dialog is deleted by this call, so d must not be used after it. An accepted estimate
    // still gives false, which keeps it from being taken for a consent to charge.
    return RunModalAndDelete(d) == QDialog::Accepted && !preEstimate;
}

void TfrmMZSF_FYXX00_ResidentsBase::btnCXTJClick() {
    if (busy_ || !submission_.active()) return;
    busy_ = true;
    ApplyResidentState();
    try {
        // The base window's settlement is emptied only after Withdraw succeeded; otherwise it
        // stays held.
        if (rwBridgeReady() && submitter_.Withdraw(submission_)) SetSchemeSettlement(TSchemeSettlement());
    } catch (const EDatabaseError& e) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("取消结算时出错") + e.message(), IconError);
    }
    busy_ = false;
    ApplyResidentState();
}

void TfrmMZSF_FYXX00_ResidentsBase::btnOKClick() {
    if (busy_) return;  // a submission or withdrawal runs; the save keeps its own guard
    // The base save ends with printing and the question for the next patient, so the window may be
    // gone when it returns. If it stands, the residents' button rules are applied last, over the
    // base's.
    QPointer<TfrmMZSF_FYXX00_ResidentsBase> self(this);
    TfrmMZSF_FYXX00_SchemeBase::btnOKClick();
    if (self) ApplyResidentState();
}

// The base save calls this after the commit and before the invoices print. Emptying submission_
// lets the window close without a withdrawal; as that alone would free the submit button, charged_
// keeps it off and the rows locked.
void TfrmMZSF_FYXX00_ResidentsBase::SchemeCharged() {
    submission_ = TResidentSubmission();  // charged and bound: nothing left to withdraw
    charged_ = true;
    ApplyResidentState();
}

void TfrmMZSF_FYXX00_ResidentsBase::closeEvent(QCloseEvent* event) {
    // a settlement the scheme holds is withdrawn before the window goes; one that cannot be keeps it
    if (submission_.active()) {
        if (busy_ || !AskYesNo(QStringLiteral("番禺居民医保已结算但尚未收费,退出将撤消本次提交,确定退出吗?"), QStringLiteral("提示"))) {
            event->ignore();
            return;
        }
        btnCXTJClick();
        // btnCXTJClick returns no result, so the submission itself tells it: still active means
        // the withdrawal did not go through.
        if (submission_.active()) {
            event->ignore();
            return;
        }
    }
    TfrmMZSF_FYXX00_SchemeBase::closeEvent(event);
}

bool TfrmMZSF_FYXX00_ResidentsBase::eventFilter(QObject* watched, QEvent* event) {
    // Alt+W is also the main menu's 窗口(&W): inside the chronic window it is the submit button's
    const QEvent::Type t = event->type();
    QPushButton* submit = SubmitButton();
    if (chronic_ && submit && (t == QEvent::ShortcutOverride || t == QEvent::KeyPress) && OwnKey(watched)) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        // Qt offers a key first as ShortcutOverride; accepting that keeps the menu shortcut from
        // firing and lets the key arrive as KeyPress. The click waits for the KeyPress, or one
        // stroke would press twice. A disabled submit button still swallows the key, and
        // Ctrl+Alt+W passes on because the modifiers must be Alt alone.
        if (ke->key() == Qt::Key_W && ke->modifiers() == Qt::AltModifier && submit->isVisible()) {
            event->accept();
            if (t == QEvent::KeyPress && submit->isEnabled()) submit->click();
            return true;
        }
    }
    return TfrmMZSF_FYXX00_SchemeBase::eventFilter(watched, event);
}

// The special-item search asks for this window by its class name as a string, so the two must stay
// the same.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_pyjmmt, [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_pyjmmt; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_pyjmyb, [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_pyjmyb; });
