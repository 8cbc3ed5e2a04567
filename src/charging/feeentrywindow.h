#pragma once
// The fee-entry window "门诊病人费用登记": one visit's items in one grid, each row priced and split,
// the totals, the invoice-item breakdown and the credit ceiling. Its rules are FeeEntryModel's; the
// widget copies the header edits in and the figures out.
#include "charging/feeentrymodel.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/messages.h"
#include "insurance/chargerequest.h"

#include <QStringList>
#include <QTableWidget>
#include <memory>
#include <optional>

class PrescriptionLock;
class TfrmMZSF_CASHZF;
namespace FeeCoverage {
struct CategoryChoice;
}
struct DocumentImportContext;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QPushButton;
class QFrame;
class TInputEditBDE;

// Site settings of the charge, off unless a site switches them on.
struct TFeeEntrySites {
    bool FeeListDeskSite = false;               // the fee list is offered; no search after a charge
    bool PublicMedicalSettleSite = false;       // public-medical account patients settle at once
    bool NoInvoiceSerialForClass22Site = false; // fee class 22 is settled without a serial
    bool RebookUnitInvoicePayment = false;      // a unit invoice's amounts by method follow its payment lines
};
extern TFeeEntrySites FeeEntrySites;

// "Y" while the window is opened for a patient without a visit (the main window's special entry);
// each window takes its value when it is created, and closing one puts "N" back.
extern QString SpecialPatientEntryFlag;

// The item grid: a string grid whose editor the window can close when a key moves on.
class TFeeItemGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // Commits and closes an open cell editor; false when none was open.
    bool FinishEditing();
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

class TfrmMZSF_FYXX00_REG000 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000(QMdiArea* mdiArea = nullptr);
    ~TfrmMZSF_FYXX00_REG000() override;

    // Visit fields the caller writes before LoadVisit.
    qint64 PatientId = 0;
    qint64 VisitId = 0;
    QString InsuranceRegNo;
    qint64 RegFeeDocNo = 0;
    int RegistrationRestriction = 0;

    QString Mode;
    int AccountCategory = 0;
    int AgentAccountCategory = 0;
    int VisitAccountCategory = 0;
    QString InsuranceCardNo, InsuranceId, InsuranceKind, InsurancePatientKind;
    QString InsuranceCentreKind, InsuranceClassName, IsNewRuralScheme;
    Money InsuranceAccountBalance;
    int RegFeeImported = 0;
    QString LastImportedDocNo, LastImportedDocMarker;
    QString SpecialEntry;  // SpecialPatientEntryFlag as it stood when the window was made
    QString MessageText, DetailText;
    // A district scheme's copy ("番禺医保"): items map through that fee class's rows, all cash.
    QString SchemeFeeClassName;
    // A scheme window's patient pays every imported line in full (cash = amount = full self-pay).
    bool SchemeFullSelfPay = false;
    // The railway window's rows carry the hospital's own codes for the scheme.
    bool SchemeHospitalCodes = false;
    // A scheme window that knows a patient as insured only by its scheme's name.
    bool SchemeInsuredByName = false;
    // The decoction fee's item parameter could not be read: the save stays hidden.
    bool DecoctionCodeBad = false;

    FeeEntryModel& Model() { return model_; }
    const FeeEntryModel& Model() const { return model_; }

    virtual void SetMode(const QString& mode);

    // Loading a visit, its documents, the card fields and the prescription lock (feeentryvisit.cpp).
    QString CategoryRuleCode = QStringLiteral("990000000000");
    int CatalogueLimit = 1;
    QString IsCategoryC = QStringLiteral("N");
    QString LoadedFeeClassNo, LoadedFeeClassName, LoadedInsuranceClassText;
    QString LoadedCentreKind, LoadedInsuranceKind, LoadedPatientKind;
    QString PatientStateText, InsuredSelfPayText, ContractUnitName;
    QString PatientAddress, PatientPhone, PatientIdDocumentNo;  // BRJTDZ, BRDH00, BRZJBH
    int PatientFeeClass = 0;  // FBBH00 of the patient master (the visit's is edFBBH00)
    QString InsuranceCardKind = QStringLiteral("0");
    // This window's special disease; written to FeeEntryShared only right before it is read there.
    QString SpecialDiseaseCode, VisitSpecialDiseaseCode, VisitSpecialDiseaseNo, VisitSpecialDiseaseOnRecord;
    // The load asks an insured visit's special disease (a scheme window's disease is its scheme's).
    bool AsksSpecialDisease = true;
    QString PublicMedicalListSeq, PublicMedicalNewList;
    // Prescriptions whose decoction doses the charge clears in its own unit.
    QStringList DecoctionDosesToClear;

    virtual void LoadVisit(int accountCategory);
    // A walk-in charged by document number whose documents carry no name (or no sex): those
    // fields are typed here, whatever the walk-in setting says; a blank sex starts as "男".
    void OpenNameAndSexEntry(bool name, bool sex);
    // The main menu's fee entry without a visit: a self-pay walk-in on the cash account, the card
    // read into the visit-number edit; loads the window with LoadVisit(0).
    void PrepareWalkIn();
    void ImportDocument(const QString& docNo, const QString& kind);
    void AddMedtechOrders();
    void AddPrescriptions();
    bool IsPrescriptionListed(const QString& docNo) const;
    bool IsOrderListed(const QString& docNo) const;
    void SetPrescriptionLock();
    void ReleasePrescriptionLocks();
    PrescriptionLock& Locks() { return *locks_; }
    // Writes this window's class and disease into the run-wide values the requests read.
    void PublishSharedValues() const;
    bool ReadEWalletBalance();
    void PublicMedicalListSequence(qint64 patientId);
    void edMZH000Change();
    void edMZH000KeyDown(int& key);
    void FindPatientByCard();
    void BitBtn1Click();
    static QString NewRecordNumber();
    void SGridSFXM00KeyUp();
    // A key released in the editor of a grid cell; the quantity cell's editor reprices at once.
    void GridEditorKeyUp(QObject* editor, const QKeyEvent* key);
    void FormActivate();

    void ChangeAccountCategory();
    void SplitRowAmount();
    void PriceRow();
    void ComputeTotals();
    void DeleteGridRow(int row);
    void btnOKClick();
    // "预结算(F1)" of an insured visit (charging/feepresettlement.h); the figures it leaves.
    void btnYJS000Click();
    Money PresettledSelfPay, PresettledInsured, PresettledTotal;
    // The request of those figures: its rows are what the charge must send for them to hold.
    TChargeRequestResult PresettledRequest;
    // The pre-settlement's numbered message box.
    static void ShowNumberedMessage(const QString& title, const QString& text, const QString& number);

    // The checks before a charge: the card, the patient's name and sex, the account category, the
    // pricing and every row's parts, department and doctor. True when they refuse (a message was
    // shown and the focus placed).
    bool CheckEntries();
    // F12: the checks, the charge and what follows it (feeentrycharge.cpp).
    QString PresettlementFlag = QStringLiteral("N");
    Money StopLimit, InsurancePrepay, AllowedArrears, OtherPayCounted, AccountShortfall;
    qint64 SettlementNo = 0, PaymentDocNo = 0, FeeDocNo = 0;
    Money CashDue, FundPay, AccountPay, EWalletAmount, PrepayBalanceBefore, EWalletDebit;
    qint64 EWalletRecordNo = 0;
    QString LastUserMessage, LastSystemMessage, LastFailedStep, UsedInvoiceSerial;
    QString TempPrescriptionRegistered = QStringLiteral("0");
    QString RatioChangeReason, FeeClassChangeReason, PublicMedicalCertNo;
    QString TicketNo;  // the invoicing system's current ticket
    // True while the charge of this press is on the unit: a second press is refused.
    bool ChargeInProgress() const { return pressing_; }
    void LoadStopLimit();
    bool CheckAccountBalance();
    void SaveCharge();
    bool CollectPayment();
    void ShowCashChange(Money amount);
    // The settlement's invoice or invoices; an invoice that did not print raises, for the caller's box.
    void PrintChargeInvoices();
    void PrintFeeList();
    void CommitWork();
    void RollbackWork();

    // The visit's cover changed at the desk (feeentrycoverage.cpp): the insured category, the
    // self-pay ratio of all lines, "不发送医保", and the documents repriced or entered by proxy.
    // The scheme windows change the class their own way (virtual for them).
    virtual void edYBMC00Exit();
    void edYBMC00KeyDown(int& key);
    // Applies a category the look-up chose (its first seven values), with the limit, the reason
    // and the certificate; fewer than two values restore the loaded category. False when the
    // category is as it was loaded.
    bool ChangeInsuredCategory(const QStringList& values);
    void RestoreInsuredCategory();
    // The header takes a chosen category: the look-up's text, the fee class, the insurance kinds.
    void TakeInsuredCategory(const FeeCoverage::CategoryChoice& choice);
    bool PickChangeReason(const QString& prompt, QString& reason);
    bool CheckPublicMedicalCertNo(const QString& certNo);
    QString PublicMedicalRefusalText;
    void btnXGGYZFBLClick();
    void chkBFSYBClick();
    void btnYHDJCLClick();
    void btnTKTSCLClick();
    // The order windows of the medical-technology desk, made through the window registry:
    // "TfrmYJ_xmsq" (entry) and "TfrmYJ_xmwh" (maintenance). Fee entry hands them the property
    // "SlotList" (the orders in the grid, "0 , n , ..."), "DeptId" (edGHKS01), for the maintenance
    // window "DTPFrom"/"DTPEnd" (dates); calls SetVisitNo(QString), then ReadCardClick() or, with
    // the number typed into its QLineEdit "UMEdtZYHGHH", UMEdtZYHGHHKeyDown(int key); on OK it
    // reads the QStringList property "ResultSlots" (up to 200 order numbers).
    void btnYJDLClick();
    void btnYJXGClick();
    // The order buttons are usable while their windows are installed.
    void UpdateOrderButtons();
    // Insert: a visible, usable "医技代录" is pressed; else the grid takes the focus.
    void Action_YJDLExecute();

    // Key handling of the window (Ins, PgUp, Home, End, F12, F1, Esc and the grid's keys).
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    TFeeItemGrid* Grid() const { return grid_; }
    QLineEdit* Edit(const QString& name) const;
    QComboBox* AccountCombo() const { return edYJJZH0_; }
    QPushButton* OkButton() const { return btnOK_; }
    // Writes the rows, the cell flags and the totals to the widgets.
    void RefreshGrid();

protected:
    // The scheme windows ask the entry checks and the repricing notices with the question icon,
    // and name the documents to add again in plain double quotes.
    bool QuestionNotices = false;
    int NoticeIcon(int own) const { return QuestionNotices ? IconQuestion : own; }
    // The patient pays the prescription lines read again after an account change in full (an
    // insured patient here; a scheme window's own rule there).
    virtual bool LockRereadsAllCash() const;
    // LoadVisit has reset its fields; false: nothing of the visit is loaded.
    virtual bool VisitFieldsReset() { return true; }
    // LoadVisit has read the patient and the insurance class; the documents come next.
    virtual void PatientRead() {}
    // LoadVisit has set the caption and the account category's label; the documents come next.
    virtual void AccountCategoryLabelled() {}
    // A scheme copy's save: its charge stays open for the payment dialog to commit (or undo).
    void SetChargeAwaitsPayment(bool on) { chargeAwaitsPayment_ = on; }
    // The payment dialog's globals and its totals (the window's total, the cash due, the account part).
    void PreparePayment(TfrmMZSF_CASHZF& dlg) const;
    // "继续对其它病人": the fee search for the next patient, then this window closes; a fee-list desk
    // closes without asking unless the window asks at every desk.
    void OfferNextPatient(const QString& question);
    virtual bool AsksNextPatientAtEveryDesk() const { return false; }
    // The search the next patient is found in, and the menu right it needs.
    enum class NextSearch { FeeEntry, Guangzhou, GuangzhouSpecial };
    virtual NextSearch NextPatientSearch() const { return NextSearch::FeeEntry; }
    virtual QString NextPatientSearchRight() const { return QStringLiteral("Action_FY_SFDJ"); }
    // The header edits pricing reads, into the model.
    void CopyHeaderToModel();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key of this window, not of a dialog opened from it.
    bool OwnKey(QObject* receiver) const;

private:
    void SetupVisitParts();
    void SetupCoverageParts();  // feeentrycoverage.cpp
    // The repricing presses' common end: the imported rows out, the message, the picker.
    void RefillAfterRepricing(const QString& lead);
    void RunOrderWindow(const QString& className, bool maintenance);
    bool PovertyHandlingSite() const;
    QStringList handledChoice_;  // the look-up values the last leaving of edYBMC00 dealt with
    // The charge's pieces (feeentrycharge.cpp).
    bool RegisterInsuranceAtDesk();
    bool SwipeForInsuranceBalance(Money& swiped);
    bool InsuredCashSettlement(const struct TChargeRequest& request);
    void FollowOn();
    bool EWalletTopUpAfterCharge();
    void OpenSettlementWindow(int category, bool withRegistration);
    // Every rollback of a press: the unit, a patient the press created, the button.
    void RollbackPress(bool enableOk);
    bool pressing_ = false;
    // The press's answer to the self-pay question, once asked.
    std::optional<bool> selfPayChosen_;
    // The insurance balance this press's card swipe counted; only this press's save counts it.
    Money swipedBalance_;
    bool patientCreatedByPress_ = false;
    // The charge is still uncommitted for the payment dialog to commit (or its Cancel to undo).
    bool chargeAwaitsPayment_ = false;
    bool VisitFieldKeyDown(QObject* sender, int& key);
    void ReleaseRemovedPrescriptions();
    // The registration-fee document in cash: after an account switch (its rows first removed) or
    // from the load; false when the server refused it.
    bool SwitchRegistrationFeeDocument(bool fromSwitch);
    DocumentImportContext ImportContext() const;
    std::unique_ptr<PrescriptionLock> locks_;
    QPushButton* BitBtn1_ = nullptr;
    bool loadingVisit_ = false;  // the grid is drawn once the load's imports are in
    bool nameEntryOpen_ = false, sexEntryOpen_ = false;  // OpenNameAndSexEntry

    void FormShow();
    void SelectCell(int row, int col);  // SGridSFXM00SelectCell, model rows
    void GridKeyPress(const QString& text, int& key);
    void GridKeyDown(int& key);
    void OpenChargeItemPicker(const QString& typed);
    void OpenDeptPicker(const QString& typed);
    void OpenDoctorPicker(const QString& typed);
    void OpenCombinedItems();
    void CellEdited(QTableWidgetItem* item);
    void ExitClick();
    void edHJJE00Change();
    void ShowBox(const QString& caption, const QString& text);
    void CheckLineOnKeyUp();  // SGridSFXM00KeyUp on the line as the model holds it


    FeeEntryModel model_;
    KeyDeliveryTracker charKeys_;
    QStringList insuranceRequest_;  // what the insurance request builder fills
    bool shown_ = false;
    bool walkIn_ = false;  // opened by the main menu without a visit
    bool refreshing_ = false;

    TFeeItemGrid* grid_;
    QComboBox* edYJJZH0_;
    QPushButton* sptZHLBMC_;
    QComboBox* edXB0000_;
    TInputEditBDE* edYBMC00_;
    QLineEdit* edBRXM00_;
    QLineEdit* edBRXM001_;
    QPushButton* btnOK_;
    QPushButton* btnYJS000_;
    QPushButton* BitBtn2_;
    QPushButton* SpeedButton1_;
    QPushButton* SpeedButton2_;
    QPushButton* btnYHDJCL_;
    QPushButton* btnXGGYZFBL_;
    QPushButton* btnYJDL_;
    QPushButton* btnYJXG_;
    QCheckBox* cxzbox1_;
    QLabel* LbJZSX_;
    QLabel* Label1_;
    QLabel* Label20_;
    QFrame* Panel10_;
};
