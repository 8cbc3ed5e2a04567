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
#include <QPushButton>
#include <QTableWidget>

namespace {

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
    journalShown_ = true;
    // what an earlier desk of this operator left with the scheme
    try {
        const QStringList open = employeescheme::OpenJournalLines();
        if (!open.isEmpty())
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("以下番禺医保提交尚未完成(医保可能已结算),请与医保核对后处理!"),
                              open.join(u'\n'));
    } catch (const EDatabaseError& e) {
        qWarning() << "employee scheme journal not read:" << e.message();
    }
}

void TfrmMZSF_FYXX00_REG000_pyyb::ApplyState() {
    if (!btnPYYB_) return;
    const bool filled = !textOf(*this, "edHJJE00").isEmpty() && !textOf(*this, "edFPXH00").isEmpty();
    const bool submitted = submission_.active();
    btnPYYB_->setEnabled(!submitted && filled && !busy_);
    OkButton()->setEnabled(submitted && submission_.recorded && !busy_ && !saved_);
    btnCXTJ_->setEnabled(submitted && !busy_);
    // a submitted charge is what the scheme settled: its rows stay as they were sent
    Grid()->setEnabled(!submitted);
    AccountCombo()->setEnabled(!submitted && AccountCombo()->count() > 0);
}

QString TfrmMZSF_FYXX00_REG000_pyyb::DoctorLicenceNo() const { return TfrmMZSF_FYXX00_SchemeBase::DoctorLicenceNo; }

void TfrmMZSF_FYXX00_REG000_pyyb::DropEmptyRows() {
    FeeGridRows& g = Model().rows;
    for (int r = g.LastRow() - 1; r >= 1; --r)
        if (!g.InUse(r)) g.DeleteRow(r);
    PriceRow();
}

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
            Grid()->setCurrentCell(r - 1, FeeCol::Qty);
            return true;
        }
    }
    return false;
}

bool TfrmMZSF_FYXX00_REG000_pyyb::AskUnbilledOrders() {
    const QString visit = textOf(*this, "edMZH000");
    if (visit.isEmpty()) return false;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select YJDJH0 from VW_SF_YJYW00 where CXDJH0 is null and SFDJH0 + 0 = 0 and XMZT00 = '1' "
                            "and BRID00 = cast(:id as numeric) and GHH000 = :ghh"));
    q.Bind("id", PatientId);
    q.Bind("ghh", PadRight(visit, 12, u' '));
    bool waiting = false;
    for (q.Open(); !q.Eof() && !waiting; q.Next()) waiting = !IsOrderListed(q.Field(0).AsString().trimmed());
    q.Close();
    return waiting && AskYesNo(QStringLiteral("该病人还有医技单未记账,是否先添加医技单后,再继续?"), QStringLiteral("还有未记账的医技单"));
}

bool TfrmMZSF_FYXX00_REG000_pyyb::CheckSchemeItemCodes() {
    if (!on(LoadedParameters.SF_PYYBSFSFJYYBDY)) return false;
    const QStringList names = employeescheme::MissingSchemeCodes(Model().rows);
    if (names.isEmpty()) return false;
    ShowCaptionedBox(QStringLiteral("错误"), employeescheme::MissingCodesText(names), IconError);
    return true;
}

void TfrmMZSF_FYXX00_REG000_pyyb::btnPYYBClick() {
    if (busy_ || submission_.active()) return;  // a second press while the first runs sends nothing
    busy_ = true;
    ApplyState();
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
        employeescheme::MapAccountRows(Model().rows);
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
    busy_ = false;
    ApplyState();
    ShowAmountOnLedDisplay(submission_.selfPay.toString(2));
    if (ShowSettlement()) btnOKClick();
    else btnCXTJClick();
}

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
    submitter_.Withdraw(submission_);
    busy_ = false;
    ApplyState();
}

void TfrmMZSF_FYXX00_REG000_pyyb::btnOKClick() {
    if (busy_ || saved_ || !submission_.active()) return;  // the confirmation and F12 save once
    busy_ = true;
    ApplyState();
    try {
        ComputeTotals();  // the credit ceiling: scheme rows have no account part, so it moves nothing
        SaveSchemeCharge();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统错误,操作失败!请查看详细信息了解错误原因!"), e.message());
    }
    busy_ = false;
    ApplyState();
}

void TfrmMZSF_FYXX00_REG000_pyyb::SaveSchemeCharge() {
    const TLoadedParameters& P = LoadedParameters;
    auto* sex = findChild<QComboBox*>(QStringLiteral("edXB0000"));
    TChargeRequest r;
    r.patientId = PatientId;
    r.name = textOf(*this, "edBRXM00");
    r.sex = sex ? sex->currentText().trimmed() : QString();
    if (r.sex.isEmpty()) r.sex = QStringLiteral("未知");
    r.recordNo = textOf(*this, "edBRBLH0");
    r.visitId = VisitId;
    r.registrationNo = textOf(*this, "edMZH000");
    r.accountName = AccountCombo()->currentText().trimmed();
    r.accountCategory = AccountCategory;
    r.feeClass = ParseIntOrZero(textOf(*this, "edFBBH00"));
    r.insuranceKind = InsuranceKind;
    r.insurancePatientKind = InsurancePatientKind;
    r.insured = true;
    r.invoiceSerial = textOf(*this, "edFPXH00");
    FillChargeRows(Model(), r);
    const QString regDept = textOf(*this, "edJZKS00"), regDoctor = textOf(*this, "edJZYS00");
    for (TChargeRow& x : r.rows) {
        x.orderDept = regDept.isEmpty() ? x.dept : regDept;
        x.orderDoctor = regDoctor.isEmpty() || regDoctor == u"0" ? x.doctor : regDoctor;
    }
    r.letterCodedSite = Model().settings.letterCodedSite;
    r.operatorId = LoginSession.OperatorId;
    r.operatorName = LoginSession.OperatorName;
    r.operatorDept = LoginSession.DeptId;
    r.windowNo = ParseIntOrZero(LoginSession.WindowNo);
    r.lockHolderLog = LoginSession.LoginLogNo;
    r.lockHolderWindow = Locks().WindowId();
    r.cashTotal = Money::parse(textOf(*this, "edZFJE00"));
    r.accountTotal = Money::parse(textOf(*this, "edJZJE00"));
    r.otherTotal = Money::parse(textOf(*this, "edGFJE00"));
    // the settlement's total is the lines' (what the scheme settled); the fund's part is booked by
    // the server, and the rounding mask applies only to the self-pay the patient pays
    r.cashDue = r.cashTotal;
    r.cashRounded = r.cashTotal;
    r.schemeDocNo = submission_.docNo;
    QJsonObject sub;
    sub[QStringLiteral("jzjlh")] = submission_.jzjlh;
    sub[QStringLiteral("jsywh")] = submission_.jsywh;
    sub[QStringLiteral("sbzfje")] = submission_.fund.toDbText();
    sub[QStringLiteral("zfje")] = submission_.selfPay.toDbText();
    r.schemeSubmission = QString::fromUtf8(QJsonDocument(sub).toJson(QJsonDocument::Compact));
    PublishSharedValues();
    const TChargeResult res = SaveChargeOnServer(r);
    if (!res.ok) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("操作失败"),
                          res.step == QStringLiteral("SP_SF_BRFY00_REG000")
                              ? QStringLiteral("病人费用登记失败,请核对病人的账户金额是否足够或查看详细信息查找登记失败原因!")
                              : res.userMessage,
                          res.systemMessage);
        Grid()->setFocus();
        return;  // the submission stays: F12 saves again, "退出" withdraws it
    }
    PatientId = res.patientId;
    FeeDocNo = res.feeDocNo;
    if (AccountCategory == 0) {
        SettlementNo = res.settlementNo;
        PaymentDocNo = res.paymentDocNo;
        if (!res.invoiceSerial.isEmpty()) Edit(QStringLiteral("edFPXH00"))->setText(res.invoiceSerial);
        CashDue = res.settledCash;
        if (!InsuranceRegNo.trimmed().isEmpty() && InsuranceRegNo.trimmed() != u"0")
            CashDue = Money::parse(CashDue.format(P.XT_YBJEQZ.isEmpty() ? QStringLiteral("0.00") : P.XT_YBJEQZ));
        Edit(QStringLiteral("edHJJE00"))->setText(res.settledTotal.toString(2));
        Edit(QStringLiteral("edZFJE00"))->setText(CashDue.toString(2));
        Edit(QStringLiteral("edJZJE00"))->setText(res.settledAccount.toString(2));
        // the payment dialog commits the charge with its payment lines, or its Cancel undoes it
        SetChargeAwaitsPayment(true);
        if (!CollectPayment()) {
            SetChargeAwaitsPayment(false);
            RollbackWork();
            Grid()->setFocus();
            return;
        }
        SetChargeAwaitsPayment(false);
    }
    CommitWork();
    saved_ = true;
    submission_ = TEmployeeSubmission();  // charged: nothing left to withdraw
    ApplyState();
    if (AccountCategory == 0) {
        try {
            PrintChargeInvoices();
            if (on(P.SF_SFDYQD)) PrintPrescriptionFeeList(QString::number(SettlementNo), textOf(*this, "edMZH000"));
        } catch (...) {
            ShowCaptionedBox(QStringLiteral("打印失败"), QStringLiteral("打印失败，请重新补打本发票!"), IconWarning);
        }
    }
    try {
        PrintTreatmentSheets(FeeDocNo, PatientId);
    } catch (...) {
        qWarning() << "treatment sheets of" << FeeDocNo << "not printed";
    }
    OfferNextPatient(QStringLiteral("病人费用登记成功! 是否继续对其它病人进行收费登记吗?"));
}

void TfrmMZSF_FYXX00_REG000_pyyb::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_F12) {
        key = 0;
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
