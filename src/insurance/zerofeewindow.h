#pragma once
// The insured zero-fee registration window ("医保病人费用预结算") and its clinic dialog. The rules
// are in zerofeeregistration.h; the widgets here own the layout, the keys and the captions.
#include "insurance/zerofeeregistration.h"

#include <QDialog>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TInputEditBDE;

// "请输入挂号科室名称": one look-up field on the registration clinics.
class TfrmMZSF_GHKS00_INPUT0 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHKS00_INPUT0(QWidget* parent = nullptr);
    QString ClinicName() const;
    TInputEditBDE* edGHKSMC;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

class TfrmZYSF_YBBRYJS : public QWidget {
    Q_OBJECT
public:
    explicit TfrmZYSF_YBBRYJS(QWidget* parent = nullptr);

    QLineEdit* edBRBLH0;
    QLineEdit* edBRXM00;
    QDateEdit* dtpKSRQ;
    QDateEdit* dtpJSRQ;
    QPushButton* btnYBGH00;  // "医保病人补挂号(挂号费=0)"
    QPushButton* btnYJS000;  // "费用预结算(&Q)"
    QPushButton* btnExit;
    QPlainTextEdit* mmYJSJG;

    const TZeroFeePatient& Patient() const { return patient_; }
    // Enter in the record number: the patient of the typed number.
    void FindByRecordNo();
    // Space in the record number: the insured patients' search.
    void SearchPatient();
    void RegisterZeroFee();
    void PresettleClick();
    // "清空信息": the log emptied down to its header line.
    void ClearLog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void takePatient(const TZeroFeePatient& p);
    void refuse(const QString& text);
    TZeroFeePatient patient_;
    bool hasPatient_ = false;
};
