#pragma once
// The employee scheme's two fee-entry windows opened by its own scheme search: radiotherapy
// and chemotherapy checks (TfrmMZSF_FYXX00_REG000_pymt) and approved diseases
// (TfrmMZSF_FYXX00_REG000_pymtnew). Both are scheme windows with the "番禺医保" profile; their
// submission is the exchange's step list of each (employeemt.h), its settlement shown to confirm or
// cancel, the withdrawal, the save bound to the settlement; the disease window adds the
// pre-estimate, the fee-class summary, the item records in the charge's unit and the slip. A
// submitted window asks before it closes and withdraws; one whose withdrawal failed stays open.
// Open submissions of the visit are offered for withdrawal at opening.
#include "charging/employeemt.h"
#include "charging/schemewindow.h"

class TfrmMZSF_FYXX00_EmployeeMtBase : public TfrmMZSF_FYXX00_SchemeBase {
    Q_OBJECT
public:
    TfrmMZSF_FYXX00_EmployeeMtBase(const TSchemeProfile& profile, bool checks, QMdiArea* mdiArea);

    bool Checks() const { return checks_; }
    QString PreEstimateFlag = QStringLiteral("N");
    // "提交番禺医保", "预估算" (the disease window) and the hidden "撤消提交".
    void btnPYYBClick();
    void btnYJClick();
    void btnCXTJClick();
    void SubmitOrEstimate();
    // Rows without an item name deleted, the grid priced again (and its fee-class summary rebuilt).
    void RemoveEmptyRows();
    bool CheckUnbilledOrders();
    bool CancelVisitRegistration(const QString& visitRecordNo);
    // The fee-class summary as the last pricing left it ("code,amount,selfpay$$..."); false from
    // RebuildFeeClassSummary when the grid has more than 300 classes.
    QString FeeClassSummary;
    bool RebuildFeeClassSummary();
    int FindFeeClassSlot(const QString& code) const { return employeemt::FindFeeClassSlot(feeClasses_, code); }
    const TEmployeeMtSubmission& Submission() const { return submission_; }
    void btnOKClick() override;
    void LoadVisit(int accountCategory) override;

protected:
    void SchemeCharged() override;
    bool SchemeStepsInUnit() override;
    bool SchemeAfterPrinting() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyMtState();
    bool ShowSettlement(bool preEstimate);
    void OfferOpenSubmissions();
    bool checks_;
    EmployeeMtSubmitter submitter_;
    TEmployeeMtSubmission submission_;
    QList<TFeeClassSlot> feeClasses_;
    bool tooManyClasses_ = false;
    bool busy_ = false;
    bool offered_ = false;
    bool charged_ = false;  // the charge went through: nothing more is sent from this window
    qint64 chargedDocNo_ = 0;  // the charge's serial, for its slip
};

// Radiotherapy and chemotherapy checks (番禺放化疗检查).
class TfrmMZSF_FYXX00_REG000_pymt : public TfrmMZSF_FYXX00_EmployeeMtBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_pymt(QMdiArea* mdiArea = nullptr);
};

// Approved diseases (番禺门特).
class TfrmMZSF_FYXX00_REG000_pymtnew : public TfrmMZSF_FYXX00_EmployeeMtBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_pymtnew(QMdiArea* mdiArea = nullptr);
};

// The two windows' profile: checks or approved diseases.
TSchemeProfile EmployeeMtProfile(bool checks);
