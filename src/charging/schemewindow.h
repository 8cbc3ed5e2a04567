#pragma once
// The scheme fee-entry windows: fee entry's window and row model with a profile that holds only
// what a scheme's window does otherwise (who pays every line in full, the item mapping, which
// rows are red, the captions and buttons, the grid lock after an upload, what the load reads
// more). The residents' chronic and special-item windows, the Guangzhou outpatient and special
// outpatient windows and the railway window are subclasses of it; their submissions and saves
// are their schemes' own.
#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "charging/residentscheme.h"
#include "foundation/text/money.h"
#include "insurance/frontexchange.h"

class QLabel;
class QPushButton;

// Site settings of the scheme windows.
struct TSchemeSites {
    // Sent as the doctor's licence number when the visit doctor has none.
    QString PlaceholderLicenceNo = QStringLiteral("12345");
};
extern TSchemeSites SchemeSites;

// What a scheme settled for a window's charge, from its submission to the charge or withdrawal.
struct TSchemeSettlement {
    qint64 docNo = 0;  // ChargeDocumentNo: drawn by the submission, kept on every retry
    QString visitRecordNo, settlementBusinessNo;  // the scheme's JZJLH and JSYWH
    Money total, fund, selfPay;                   // the scheme's total, its fund part and the rest
    // A scheme that settles with a hospital share (the front server's batches): that share, the
    // scheme's own total and its settlement day ("YYYYMMDD"), bound with the rest.
    bool hasHospitalShare = false;
    Money hospital, schemeTotal;
    QString settledOn;
    bool active() const { return !settlementBusinessNo.isEmpty(); }
};

struct TSchemeProfile {
    enum class SelfPayRule {
        InsuranceName,  // edYBMC00 contains `selfPayName`
        InsuredId,      // InsuranceId is neither blank nor "0"
        Always,         // every patient of the window
    };
    enum class DocLabel { None, PrescriptionCount, DiscountButton };
    enum class HandOver { None, Residents, Employees };  // the search's scheme values the window copies

    QString objectName;
    QString chargeCaption;    // SetMode("收费登记")
    QString loadCaptionLead;  // LoadVisit's caption, before the insurance balance
    SelfPayRule selfPayRule = SelfPayRule::InsuranceName;
    QString selfPayName;
    // The fee class whose mapping rows the import reads ("番禺居民医保"); empty: the insured mapping
    // of fee entry (the centre's rows, "990000000000" and the invoice code for an unmapped item,
    // the ratio looked up again when the class changed).
    QString mappingFeeClass;
    bool mapOnlyFullSelfPay = false;  // the fee-class mapping only for a patient who pays in full
    bool hospitalCodes = false;       // rows carry the drug's YPBM00 or the item's WBSM00 for the scheme
    bool redWhenRatioNotOne = false;  // else the insurance item flag "Y" draws a row red
    bool selectionSplits = false;     // selecting a cell splits its row and sums the footer
    DocLabel docLabel = DocLabel::None;
    bool uploadLocksGrid = false;     // ItemsSubmitted takes effect
    bool readsIdDocument = false;     // PatientIdDocumentNo and the insured self-pay caption
    bool readsAddress = false;        // PatientAddress and PatientPhone
    bool classPicker = false;         // SF_GFBRXJJSSFKXFB shows the class picker or its read-only copy
    QString submitName, submitCaption;  // empty: the window makes its own submission buttons
    bool preEstimate = false;         // "预估算"
    bool okShown = true;              // "费用登记" visible (disabled until the scheme's submission)
    bool withdrawShown = true;        // "撤消提交" visible
    HandOver handOver = HandOver::None;
    // The save: the procedure that binds the scheme's settlement to the charge's (one of the
    // server's fixed list), the insurance name that charges a prescription as the scheme's own
    // (AS_SFQZF0), whether only a visit linked to the scheme (YBGHH0) settles as insured, the
    // ratio and class logs of a changeable class, and the payment's Cancel of width 80 under "G".
    QString bindProcedure;
    QString trueSelfPayName;
    bool insuredByLink = false;
    bool classLogs = false;
    bool classChangeRerates = false;  // the class change re-rates the rows (else fee entry's change)
    bool feeClassUnseen = false;      // edFBBH00/edFBMC00 carry the class's values, unseen
    bool wideCancel = false;
    // The scheme-code check before a submission: none, the fee class's mapping (bm_ybsfdy under
    // mappingFeeClass) or the hospital's own codes (YPBM00, WBSM00).
    enum class CodeCheck { None, FeeClassMapping, HospitalCodes };
    CodeCheck codeCheck = CodeCheck::None;
};

class TfrmMZSF_FYXX00_SchemeBase : public TfrmMZSF_FYXX00_REG000 {
    Q_OBJECT
public:
    TfrmMZSF_FYXX00_SchemeBase(const TSchemeProfile& profile, QMdiArea* mdiArea = nullptr);

    const TSchemeProfile& Profile() const { return profile_; }

    void SetMode(const QString& mode) override;
    void LoadVisit(int accountCategory) override;

    // The patient pays every line in full under this window's rule.
    bool FullSelfPay() const;
    // Writes this window's patient into the exchange interface's shared values (no disease chosen,
    // the patient's insurance name): at its load, and again right before any request of its own.
    void PublishExchangeValues() const;
    // The checks before a submission or a save; true when they refuse (a message was shown and
    // the focus placed).
    bool CheckEntries();

    // The visit's medical-technology orders not in the grid: true when the cashier stops to add them first.
    bool AskUnbilledOrders();

    // After an upload the grid takes no key and opens no cell; only the windows whose scheme
    // uploads take the lock.
    void SetItemsSubmitted(bool on);
    bool ItemsSubmitted() const { return itemsSubmitted_; }

    QString DoctorLicenceNo;  // BM_YGBM00.XKH000 of the visit doctor, else the site's placeholder
    // The scheme values of this window's patient as the search left them when the window loaded:
    // a search for another patient meanwhile does not change them.
    TSchemeVisit SchemeVisit;

    QPushButton* SubmitButton() const { return submit_; }
    QPushButton* WithdrawButton() const { return withdraw_; }
    QPushButton* PreEstimateButton() const { return preEstimate_; }
    QLabel* DocumentCountLabel() const;

    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

    // The save (schemecharge.cpp). A recorded submission hands its settlement over and F12 may
    // save; btnOKClick saves once per press, rolls back and says why on any error, and leaves F12
    // usable after a failure that may be retried.
    void SetSchemeSettlement(const TSchemeSettlement& settlement);
    const TSchemeSettlement& SchemeSettlement() const { return settlement_; }
    virtual void btnOKClick();
    // The charge on the open unit, the scheme bound after the settlement, the payment, the commit,
    // the invoices and lists, the follow-on question; true when the charge was committed.
    bool SaveCharge();
    // The payment dialog for the cash part; true when paid or nothing is due.
    bool CollectPayment();
    QString InsuranceDocNo = QStringLiteral("0");

    // The scheme codes (schemecharge.cpp): the rows whose item or drug lacks its code, listed and
    // refused (true) under the profile's look-ups; the code a row is sent with.
    bool CheckSchemeCodes();
    QString RowSchemeCode(int row) const;
    QString ItemSchemeCode(const QString& itemId) const;
    QString DrugSchemeCode(const QString& drugId) const;
    QString ItemNameIfNoSchemeCode(const QString& itemId) const;
    QString DrugNameIfNoSchemeCode(const QString& drugId) const;

    // Leaving the class look-up (schemecharge.cpp): the change within the limit, with its reason,
    // and the rows re-rated by the new class; a refusal puts back what the load read.
    void edYBMC00Exit() override;
    // The look-up's values (fewer than two: none chosen) and the text it was left with.
    void ChangeSchemeClass(const QStringList& values, const QString& typedText);
    bool ChooseChangeReason(const QString& prompt, QString& reason) { return PickChangeReason(prompt, reason); }
    // Every row but the fees kept on account takes the self-pay ratio of the current class.
    void RerateRows();

protected:
    // The charge is committed: the window forgets its submission before the printing and the close.
    virtual void SchemeCharged() {}
    // The scheme's own steps in the charge's unit, after the settlement is bound and before the
    // payment; false (a message shown) undoes the charge.
    virtual bool SchemeStepsInUnit() { return true; }
    // A refusal of the server's save, after the rollback: true when the scheme dealt with it (and
    // showed its own message).
    virtual bool SchemeSaveRefused(const QString& step, const QString& userMessage, const QString& systemMessage) {
        Q_UNUSED(step) Q_UNUSED(userMessage) Q_UNUSED(systemMessage) return false;
    }
    // The save failed with a database error and was rolled back.
    virtual void SchemeRolledBack() {}
    // After the invoices and lists of a committed charge, before the next-patient question: false
    // ends the save there (the window stays open).
    virtual bool SchemeAfterPrinting() { return true; }
    void PatientRead() override;
    // The prescriptions read again after an account change follow the window's all-cash rule.
    bool LockRereadsAllCash() const override { return FullSelfPay(); }
    // A scheme window asks for the next patient at a fee-list desk too.
    bool AsksNextPatientAtEveryDesk() const override { return true; }
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySchemeLabels();
    void SetClassLookup();  // the Guangzhou windows' insured-class look-up
    void ApplyProfileLayout();
    void ApplyState();      // the buttons as the totals and the submission stand
    void ApplySelfPayRule();
    void SelectionSplit(int row);
    void ReadDoctorLicence();
    void CodeFeesKeptOnAccount();
    TSchemeProfile profile_;
    QPushButton* submit_ = nullptr;
    QPushButton* withdraw_ = nullptr;
    QPushButton* preEstimate_ = nullptr;
    bool itemsSubmitted_ = false;
    bool shownOnce_ = false;
    QList<QWidget*> unseen_;
    TSchemeSettlement settlement_;
    QStringList classHandled_;  // the look-up's values the last leaving dealt with
    bool saving_ = false;  // a save runs: F12 again, or the settlement's confirmation, saves nothing more
};

// The residents' two windows (residentschemewindow.cpp): the submission to the residents' scheme
// (their step lists differ), its settlement shown to confirm or cancel, the withdrawal, the save
// bound to the settlement. A submitted window asks before it closes and withdraws; one whose
// withdrawal failed stays open. Open submissions of the visit are offered for withdrawal at opening.
class TfrmMZSF_FYXX00_ResidentsBase : public TfrmMZSF_FYXX00_SchemeBase {
    Q_OBJECT
public:
    TfrmMZSF_FYXX00_ResidentsBase(const TSchemeProfile& profile, bool chronic, QMdiArea* mdiArea);

    bool Chronic() const { return chronic_; }
    QString PreEstimateFlag = QStringLiteral("N");
    // "提交番禺居民", "预估算" and the hidden "撤消提交".
    void btnPYYBClick();
    void btnYJClick();
    void btnCXTJClick();
    void SubmitSpecialItems();
    // Rows without an item name deleted, the grid priced again.
    void RemoveEmptyRows();
    // True when the cashier stops to add the visit's unbilled orders first.
    bool CheckUnbilledOrders();
    // Function 2003 for the visit record number; true when the scheme confirmed.
    bool CancelVisitRegistration(const QString& visitRecordNo);
    // The item rows the grid's shelf packages add to one row per line.
    int CountShelfComponentRows() const;
    const TResidentSubmission& Submission() const { return submission_; }
    void btnOKClick() override;

protected:
    void SchemeCharged() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyResidentState();
    bool ShowSettlement(bool preEstimate);
    void OfferOpenSubmissions();
    bool chronic_;
    ResidentSchemeSubmitter submitter_;
    TResidentSubmission submission_;
    bool busy_ = false;
    bool offered_ = false;
    bool charged_ = false;  // the charge went through: nothing more is sent from this window
};

// Residents' special items (番禺居民门特).
class TfrmMZSF_FYXX00_REG000_pyjmmt : public TfrmMZSF_FYXX00_ResidentsBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_pyjmmt(QMdiArea* mdiArea = nullptr);
};

// Residents' chronic diseases (番禺居民门慢), opened from the fee search for a "番禺居民医保" visit.
class TfrmMZSF_FYXX00_REG000_pyjmyb : public TfrmMZSF_FYXX00_ResidentsBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_pyjmyb(QMdiArea* mdiArea = nullptr);
};

// The residents' windows' profile: special items (pre-estimate, address) or chronic diseases.
TSchemeProfile ResidentsProfile(bool specialItems);

// The Guangzhou windows (frontcharge.cpp): the items uploaded to the scheme's front database, the
// charge saved against the settlement the scheme's client wrote back there. Each upload is recorded
// on the short connection before its first item (one open upload per visit); the save's unit closes
// it, the withdrawal or the window's close takes its rows back.
class TfrmMZSF_FYXX00_FrontServerBase : public TfrmMZSF_FYXX00_SchemeBase {
    Q_OBJECT
public:
    TfrmMZSF_FYXX00_FrontServerBase(const TSchemeProfile& profile, const TFrontServerTableSet& tables, bool outpatient,
                                    QMdiArea* mdiArea);
    const TFrontServerTableSet& Tables() const { return tables_; }
    bool Outpatient() const { return outpatient_; }

    void btnTJYBClick();
    void btnCXTJClick();
    // This window's open upload taken back on the front server (rows in 0 or 2 of its XMXH range)
    // and closed; nothing when none is open. Errors propagate.
    void WithdrawSubmittedItems();
    void btnOKClick() override;
    void LoadVisit(int accountCategory) override;
    // The residents' upload limits; true when they refuse (a message was shown).
    // `day` ("YYYY-MM-DD") stands for the server's date in tests; the upload passes none.
    bool ResidentLimitsRefuse(const QString& day = {});
    // The save found the settlement's total apart from the charge's: the upload is withdrawn, the
    // cashier told, the window closed (the charge was rolled back).
    void WithdrawAfterMismatch(Money schemeTotal, Money chargeTotal);

    QString SchemeVisitType;      // JZLB of the linked visit, read at each upload
    qint64 SchemeSettlementBatch = 0;  // FYPC the last save read
    qint64 UploadId() const { return upload_.id; }
    int UploadFrom() const { return upload_.from; }
    int UploadTo() const { return upload_.to; }

protected:
    bool SchemeStepsInUnit() override;
    bool SchemeSaveRefused(const QString& step, const QString& userMessage, const QString& systemMessage) override;
    void SchemeRolledBack() override;
    void SchemeCharged() override;
    NextSearch NextPatientSearch() const override;
    QString NextPatientSearchRight() const override;
    void closeEvent(QCloseEvent* event) override;

private:
    void UploadFailed(const QString& error);
    void WithdrawDeadUploads();
    struct Upload {
        qint64 id = 0;
        int from = 0, to = 0;
    };
    TFrontServerTableSet tables_;
    bool outpatient_;
    Upload upload_;
    TFrontSettlement read_;
};

// Guangzhou outpatient scheme.
class TfrmMZSF_FYXX00_REG000_gdyb : public TfrmMZSF_FYXX00_FrontServerBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_gdyb(QMdiArea* mdiArea = nullptr);
};

// Guangzhou special outpatient scheme.
class TfrmMZSF_FYXX00_REG000_gdmt : public TfrmMZSF_FYXX00_FrontServerBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_gdmt(QMdiArea* mdiArea = nullptr);
};

// The railway window's profile (its window is railwayschemewindow.h).
TSchemeProfile RailwayProfile();

// The names of the grid's rows whose item or drug lacks its scheme code: under the fee class's
// mapping (bm_ybsfdy) when one is named, else the hospital's own codes (YPBM00, WBSM00). A row
// without any such row is listed too; a decoction fee under a prescription is a fee item.
QStringList SchemeCodeGaps(const FeeGridRows& grid, const QString& mappingFeeClass);

// The employee scheme's limited-items window (TfrmMZSF_FYXX00_REG000_pyyb): every row all cash,
// the "番禺医保" fee class's codes; it makes its own submission buttons.
TSchemeProfile EmployeeLimitedItemsProfile();

// Scheme windows opened without their searches (a development command): the class by name, a
// visit by its registration number, SetMode("收费登记") and LoadVisit as the searches do.
// nullptr (and a message) when the class or the visit is unknown.
TfrmMZSF_FYXX00_SchemeBase* OpenSchemeWindowForVisit(const QString& className, const QString& registrationNo);
