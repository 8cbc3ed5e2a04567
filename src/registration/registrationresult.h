#pragma once
// Two small windows of registration: the notice after a successful registration ("挂号提示") and
// the formal registration ("病人挂号") that completes a visit registered without department and
// category before its fees are entered.
#include "foundation/ui/basewindows.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class TInputEditBDE;

class TfrmMZSF_GHXS00_LIST00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_GHXS00_LIST00(QWidget* parent = nullptr);
    QLabel *lbGHH000, *lbBRXM00, *lbBRGHLB, *lbGHF000;
    QPushButton* BitBtn1;
};

// The fee of a category: its registration-fee row not for appointments, as the fee refresh reads
// it; 0 when the category has none.
QString FormalRegistrationFee(const QString& categoryNo);

class TFRMMZSF_BRZSGH : public TfrmOperateModel {
    Q_OBJECT
public:
    // `feeEntry` is the fee-entry window that asked; it gets the department and category, or is
    // closed when the clerk leaves without registering.
    explicit TFRMMZSF_BRZSGH(QWidget* feeEntry = nullptr, QMdiArea* area = nullptr);

    TInputEditBDE *InputEditBDE1, *InputEditBDE2, *InputEditBDE3;
    QLineEdit *Edit1, *Edit2, *Edit3;
    QPushButton *Button1, *Button2;

    void FormShow();
    void InputEditBDE1Change();
    void Button1Click();
    void Button2Click();

private:
    QPointer<QWidget> feeEntry_;
};
