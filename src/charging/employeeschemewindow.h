#pragma once
// The employee scheme's limited-items fee entry "门诊病人费用登记(番禺限额项目登记)": a scheme window
// with the scheme's profile (items mapped through the "番禺医保" fee class, every row all cash and
// all full self-pay), the submission to the scheme before the save, its withdrawal, and the save
// that ties the scheme's settlement to the charge. What is the scheme's own is declared here; the
// rest is the scheme windows' and fee entry's.
#include "charging/employeescheme.h"
#include "charging/schemewindow.h"

class QPushButton;

class TfrmMZSF_FYXX00_REG000_pyyb : public TfrmMZSF_FYXX00_SchemeBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_REG000_pyyb(QMdiArea* mdiArea = nullptr);

    // "提交番禺医保(&W)", the hidden "撤消提交" and "费用登记" (F12, and the settlement's confirmation).
    void btnPYYBClick();
    void btnCXTJClick();
    void btnOKClick();

    // The checks of a submission, each true when it must stop.
    void DropEmptyRows();
    bool CheckEntries();
    bool CheckSchemeItemCodes();

    QPushButton* SubmitButton() const { return btnPYYB_; }
    QPushButton* WithdrawButton() const { return btnCXTJ_; }
    const TEmployeeSubmission& Submission() const { return submission_; }
    // The doctor's licence number sent to the scheme ("12345" when the doctor has none).
    QString DoctorLicenceNo() const;

    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void SchemeCharged() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyState();  // the buttons and the grid as the submission stands
    bool ShowSettlement();
    EmployeeSchemeSubmitter submitter_;
    TEmployeeSubmission submission_;
    QPushButton* btnPYYB_ = nullptr;
    QPushButton* btnCXTJ_ = nullptr;
    bool busy_ = false;  // a submission, withdrawal or save is running: a second press is ignored
    bool saved_ = false;
    bool journalShown_ = false;
};
