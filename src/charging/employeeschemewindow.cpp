/*
 * Settles the fee grid's rows with the scheme first and saves the charge afterwards, with the
 * buttons following one record, submission_. The submit handler cleans and checks the rows, lets
 * the submitter send them, and after a Recorded outcome shows the settlement: confirming it runs
 * the save, declining it runs the withdrawal. While a submission is active the grid is locked.
 * busy_ keeps submit, withdraw and save from overlapping, and saved_ marks the charge as done.
 * Closing the window withdraws an active submission first and is refused when that fails.
 */
#include "charging/employeeschemewindow.h"

#include "cards/cardcheck.h"
#include "charging/feecharge.h"
#include "charging/openvisit.h"
#include "charging/prescriptionlock.h"
#include "charging/schemedialogs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "insurance/exchangestate.h"
#include "platform/leddisp/leddisp.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/recorddocs.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDebug>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace {

// An edit the window does not have reads as empty, so callers treat it like one that was not
// filled in.
QString textOf(const TfrmMZSF_FYXX00_REG000& w, const char* name) {
    QLineEdit* e = w.Edit(QString::fromLatin1(name));
    return e ? e->text().trimmed() : QString();
}
bool on(const QString& v) { return v.trimmed() == QLatin1String("Y"); }

}  // namespace

TfrmMZSF_FYXX00_REG000_pyyb::TfrmMZSF_FYXX00_REG000_pyyb(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_SchemeBase(EmployeeLimitedItemsProfile(), mdiArea) {
    setWindowTitle(QStringLiteral("门诊病人费用登记(番禺限额项目登记)"));
    QPushButton* ok = OkButton();
    ok->setText(QStringLiteral("费用登记"));
    ok->hide();
    // Takes off whatever the base connected from this button to the window; otherwise a click
    // would run that handler as well as the one connected next.
    disconnect(ok, &QPushButton::clicked, this, nullptr);
    connect(ok, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000_pyyb::btnOKClick);
    btnPYYB_ = new QPushButton(QStringLiteral("提交番禺医保(&W)"), this);
    btnPYYB_->setObjectName(QStringLiteral("btnPYYB"));
    btnPYYB_->setAutoDefault(false);
    btnCXTJ_ = new QPushButton(QStringLiteral("撤消提交"), this);
    btnCXTJ_->setObjectName(QStringLiteral("btnCXTJ"));
    btnCXTJ_->setAutoDefault(false);
    btnCXTJ_->hide();
    if (auto* foot = ok->parentWidget()->layout()) {
        // beside "费用登记" in the window's button row
        for (QLayout* l : foot->findChildren<QLayout*>()) {
            auto* box = qobject_cast<QBoxLayout*>(l);
            if (!box || box->indexOf(ok) < 0) continue;
            // The position of ok is asked again for the second insert because the first one moved
            // it: with ok at 2, submit goes to 2, withdraw to 3, and ok ends at 4.
            box->insertWidget(box->indexOf(ok), btnPYYB_);
            box->insertWidget(box->indexOf(ok), btnCXTJ_);
        }
    }
    if (auto* pre = findChild<QPushButton*>(QStringLiteral("btnYJS000"))) pre->hide();
    connect(btnPYYB_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000_pyyb::btnPYYBClick);
    connect(btnCXTJ_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000_pyyb::btnCXTJClick);
    // after the fee window's own handler: the buttons follow the submission, not only the totals
    for (const char* name : {"edHJJE00", "edZFJE00", "edJZJE00", "edGFJE00", "EdYBZF00", "edZHYE00", "edYXQF00", "edFPXH00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) connect(e, &QLineEdit::textChanged, this, [this] { ApplyState(); });
    ApplyState();
}

void TfrmMZSF_FYXX00_REG000_pyyb::showEvent(QShowEvent* event) {
    TfrmMZSF_FYXX00_SchemeBase::showEvent(event);
    // the load's last rows (the fees kept on account) are in the totals the cashier sees
    if (Model().rows.InUse(1)) PriceRow();
    ApplyState();
    if (journalShown_) return;
    // Set before the journal is read, so a failed read is not tried again each time the window is
    // shown.
    journalShown_ = true;
    // what an earlier desk of this operator left with the scheme
    try {
        const QStringList open = employeescheme::OpenJournalLines();
        if (!open.isEmpty())
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("以下番禺医保提交尚未完成(医保可能已结算),请与医保核对后处理!"),
                              open.join(u'\n'));
    } catch (const EDatabaseError& e) {
        // The list is a reminder, not a condition of work: a journal that cannot be read is logged
        // and the window still opens.
        qWarning() << "employee scheme journal not read:" << e.message();
    }
}

// Derives the enabled states from submission_, busy_, saved_ and two edits, so it must be called
// after each change of these. It keeps no state of its own and may be called at any time, also
// before the submit button exists.
void TfrmMZSF_FYXX00_REG000_pyyb::ApplyState() {
    if (!btnPYYB_) return;
    const bool filled = !textOf(*this, "edHJJE00").isEmpty() && !textOf(*this, "edFPXH00").isEmpty();
    const bool submitted = submission_.active();
    btnPYYB_->setEnabled(!submitted && filled && !busy_);
    // A settlement that is active but not recorded can be withdrawn but not saved.
    OkButton()->setEnabled(submitted && submission_.recorded && !busy_ && !saved_);
    btnCXTJ_->setEnabled(submitted && !busy_);
    // a submitted charge is what the scheme settled: its rows stay as they were sent
    Grid()->setEnabled(!submitted);
    AccountCombo()->setEnabled(!submitted && AccountCombo()->count() > 0);
}

QString TfrmMZSF_FYXX00_REG000_pyyb::DoctorLicenceNo() const { return TfrmMZSF_FYXX00_SchemeBase::DoctorLicenceNo; }

// Runs from the bottom up, so a deletion does not shift the rows still to be visited. The last row
// itself is left alone. The totals are priced again afterwards, since the submission takes its
// window total from them.
void TfrmMZSF_FYXX00_REG000_pyyb::DropEmptyRows() {
    FeeGridRows& g = Model().rows;
    for (int r = g.LastRow() - 1; r >= 1; --r)
        if (!g.InUse(r)) g.DeleteRow(r);
    PriceRow();
}

// True means stop, as in the other checks. The base's checks come first; then each row in use
// needs a readable quantity above 0 and a readable price of at least 0, so a price of 0 passes.
bool TfrmMZSF_FYXX00_REG000_pyyb::CheckEntries() {
    // the scheme windows' checks (fee entry's, and a total of nothing)
    if (TfrmMZSF_FYXX00_SchemeBase::CheckEntries()) return true;
    const FeeGridRows& g = Model().rows;
    for (int r = 1; r < g.RowCount(); ++r) {
        if (!g.InUse(r)) continue;
        // a quantity that is not above 0 is refused before anything is sent
        const std::optional<Money> qty = Money::tryParse(g.Cell(FeeCol::Qty, r).trimmed());
        const std::optional<Money> price = Money::tryParse(g.Cell(FeeCol::Price, r).trimmed());
        if (!qty || !price || *qty <= Money() || *price < Money()) {
            ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("第%1行的数量或单价不正确,请重新输入!").arg(r), IconWarning);
            Grid()->setFocus();
            // The model counts rows from 1 and the grid widget from 0: a bad row 3 is named as 3
            // in the message and selected as 2.
            Grid()->setCurrentCell(r - 1, FeeCol::Qty);
            return true;
        }
    }
    return false;
}

bool TfrmMZSF_FYXX00_REG000_pyyb::CheckSchemeItemCodes() {
    // With the parameter anything but "Y", missing scheme codes do not stop the submission.
    if (!on(LoadedParameters.SF_PYYBSFSFJYYBDY)) return false;
    return CheckSchemeCodes();
}

// Runs the whole way from the rows to the saved charge. Before Submit nothing has gone to the
// scheme, so the early returns leave nothing to undo; after it, submission_ says what the scheme
// holds.
void TfrmMZSF_FYXX00_REG000_pyyb::btnPYYBClick() {
    if (busy_ || submission_.active()) return;  // a second press while the first runs sends nothing
    busy_ = true;
    ApplyState();
    // Clears busy_ and refreshes the buttons on the early returns and the error path too; without
    // it a failed check would leave the window locked.
    struct Done {
        TfrmMZSF_FYXX00_REG000_pyyb* w;
        ~Done() {
            w->busy_ = false;
            w->ApplyState();
        }
    } done{this};
    EmployeeSchemeSubmitter::Outcome outcome = EmployeeSchemeSubmitter::Outcome::NotSent;
    try {
        DropEmptyRows();
        // Must come before the code check: the rows kept on account get their scheme codes here,
        // and would otherwise be judged without them.
        employeescheme::MapAccountRows(Model().rows);
        // The first check that answers true ends the submission, so the cashier is not led through
        // the later ones.
        if (CheckEntries() || AskUnbilledOrders() || CheckSchemeItemCodes()) return;
        TEmployeeSubmissionInput in;
        in.patientId = PatientId;
        in.name = textOf(*this, "edBRXM00");
        const TSchemeVisit& v = EmployeeSchemeVisit;
        in.idNumber = v.IdNumber;
        in.cardNo = v.CardNo;
        in.personClass = v.PersonCategory;
        in.diseaseCode = v.DiseaseCode;
        in.approvalNo = v.ApprovalNo;
        // An empty visit category is sent as "13", the same default the input structure has.
        in.visitType = v.VisitCategory.isEmpty() ? QStringLiteral("13") : v.VisitCategory;
        in.checkClass = v.CheckItemClass;
        in.licenceNo = DoctorLicenceNo();
        in.operatorName = LoginSession.OperatorName;
        in.windowTotal = Money::parse(textOf(*this, "edHJJE00"));
        outcome = submitter_.Submit(Model().rows, in, submission_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
        return;
    }
    if (outcome != EmployeeSchemeSubmitter::Outcome::Recorded) {
        // a settlement left open keeps the window from forgetting it: exit withdraws it again
        return;
    }
    // btnOKClick and btnCXTJClick both return at once while busy_ is set, so it has to be cleared
    // before either is called from here.
    busy_ = false;
    ApplyState();
    ShowAmountOnLedDisplay(submission_.selfPay.toString(2));
    // Anything but a confirmation withdraws the settlement, so the scheme is not left holding a
    // charge the cashier turned down.
    if (ShowSettlement()) btnOKClick();
    else btnCXTJClick();
}

// False also when the settlement window cannot be created; the caller then withdraws, as if the
// cashier had declined.
bool TfrmMZSF_FYXX00_REG000_pyyb::ShowSettlement() {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_PYYBSFXX");
    auto* d = qobject_cast<TfrmMZSF_PYYBSFXX*>(CreateRegisteredWindow(r));
    if (!d) return false;
    d->VisitRegistrationNo = submission_.jzjlh;
    d->SettlementBusinessNo = submission_.jsywh;
    d->Total = submission_.total;
    d->FundAmount = submission_.fund;
    d->SelfPayAmount = submission_.selfPay;
    return RunModalAndDelete(d) == QDialog::Accepted;
}

void TfrmMZSF_FYXX00_REG000_pyyb::btnCXTJClick() {
    if (busy_ || !submission_.active()) return;
    busy_ = true;
    ApplyState();
    // The answer is not needed here: a withdrawal that fails keeps submission_ active, and
    // ApplyState leaves the withdraw button enabled for another try.
    submitter_.Withdraw(submission_);
    busy_ = false;
    ApplyState();
}

void TfrmMZSF_FYXX00_REG000_pyyb::btnOKClick() {
    if (busy_ || saved_ || !submission_.active()) return;  // the confirmation and F12 save once
    busy_ = true;
    ApplyState();
    TSchemeSettlement s;
    s.docNo = submission_.docNo;
    s.visitRecordNo = submission_.jzjlh;
    s.settlementBusinessNo = submission_.jsywh;
    s.total = submission_.total;
    s.fund = submission_.fund;
    s.selfPay = submission_.selfPay;
    // The settlement has to be handed over before the base's save runs, since that save ties it to
    // the charge.
    SetSchemeSettlement(s);
    // The window may be destroyed during the base's save. The pointer turns null then, and no
    // member may be touched any more.
    QPointer<TfrmMZSF_FYXX00_REG000_pyyb> self(this);
    TfrmMZSF_FYXX00_SchemeBase::btnOKClick();
    if (!self) return;
    busy_ = false;
    ApplyState();
}

void TfrmMZSF_FYXX00_REG000_pyyb::SchemeCharged() {
    // saved_ keeps the save button disabled from here on, and the emptied submission lets
    // closeEvent pass without a withdrawal.
    saved_ = true;
    submission_ = TEmployeeSubmission();  // charged: nothing left to withdraw
    ApplyState();
}

void TfrmMZSF_FYXX00_REG000_pyyb::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_F12) {
        key = 0;
        // The button's enabled state is the rule here, not its visibility: it is hidden, yet F12
        // saves once a settlement is recorded. The key is consumed either way.
        if (OkButton()->isEnabled()) btnOKClick();
        return;
    }
    // the rows of a submitted charge are the scheme's: no document comes or goes
    if (submission_.active() && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Insert || key == Qt::Key_Delete)) {
        key = 0;
        return;
    }
    TfrmMZSF_FYXX00_SchemeBase::FormKeyDown(sender, key, shift);
}

bool TfrmMZSF_FYXX00_REG000_pyyb::eventFilter(QObject* watched, QEvent* event) {
    // Alt+W is also the main menu's 窗口(&W); two owners of one key would make Qt fire neither, so
    // inside this window it is the submit button's
    const QEvent::Type t = event->type();
    if ((t == QEvent::ShortcutOverride || t == QEvent::KeyPress) && OwnKey(watched)) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_W && ke->modifiers() == Qt::AltModifier && btnPYYB_->isVisible()) {
            // Accepting the ShortcutOverride makes Qt deliver the key as an ordinary KeyPress,
            // which comes through here again and does the click. A disabled button still consumes
            // the key.
            event->accept();
            if (t == QEvent::KeyPress && btnPYYB_->isEnabled()) btnPYYB_->click();
            return true;
        }
    }
    return TfrmMZSF_FYXX00_SchemeBase::eventFilter(watched, event);
}

void TfrmMZSF_FYXX00_REG000_pyyb::closeEvent(QCloseEvent* event) {
    // a submission the scheme holds is withdrawn before the window goes; one that cannot be keeps it
    if (submission_.active() && !saved_) {
        // While another step is running no withdrawal is started and the close is refused. The
        // withdrawal runs with quiet set.
        if (busy_ || !submitter_.Withdraw(submission_, true)) {
            event->ignore();
            ApplyState();
            return;
        }
    }
    TfrmMZSF_FYXX00_SchemeBase::closeEvent(event);
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_pyyb, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_REG000_pyyb;
    if (!r.mode.isEmpty()) w->SetMode(r.mode);
    return w;
});
