#pragma once
// The three small dialogs of the deposit and refund window: the patient's payment records, the
// pending charges' details, and the badge-and-password check of the refund without card.
#include "foundation/ui/basewindows.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

// The operator who identified himself in the last badge check.
extern int VerifiedOperatorId;

// "门诊病人交款明细信息"
class TfrmMZSF_SFYYJS_SHOW00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_SFYYJS_SHOW00(QWidget* parent = nullptr);
    void LoadPayments(qint64 patientId);
    QTableWidget* DBGrid1 = nullptr;
    QPushButton* BtnExit = nullptr;
};

// "待记账明细"
class TFrmMZSF_DJZMXB : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TFrmMZSF_DJZMXB(QWidget* parent = nullptr);
    void LoadPendingCharges(qint64 patientId);
    QTableWidget* DBGrid1 = nullptr;
    QPushButton* BtnExit = nullptr;
};

// "密码核对": OK with VerifiedOperatorId set, or Cancel.
class TfrmMZSF_MMHD : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_MMHD(QWidget* parent = nullptr);
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPasswd = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    void btnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
};

// The registrations whose pending charges count: still valid, or (SF_MZYJJJKJMHQDJZJETS not "N")
// registered within that many days. A SQL condition on the alias "g" of SF_BRXXB0.
QString PendingRegistrationCondition();
