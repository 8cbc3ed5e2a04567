#pragma once
// Password validity (system parameter DLXTMMXQ, days from BM_YGBM00.MMQRRQ) and the two password
// windows: the renewal of an expired password after login and the change of a password from the
// menu. Every password is stored as HashPassword of the operator's employee number and the text.
#include "foundation/ui/basewindows.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Set false by CheckPasswordValidity, true once the expired-password window has saved.
extern bool PasswordConfirmed;

// True when the main window may open. A DLXTMMXQ that is no number or an MMQRRQ that is no date
// raises (the start reports it).
bool CheckPasswordValidity();
void ShowPasswordExpiredWindow(int mode);
void ShowChangePasswordForm();

class TFrmConfirmpasswd : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TFrmConfirmpasswd(int mode, QWidget* parent = nullptr);
    QLabel* lblHint;
    QLineEdit* edtNewPasswd;
    QLineEdit* edtAgainPasswd;
    QPushButton* Button1;  // 确定
    QPushButton* Button2;  // 退出
    void Button1Click();
    void Button2Click();
protected:
    void showEvent(QShowEvent* event) override;
};

class TfrmChangePasswd : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmChangePasswd(QWidget* parent = nullptr);
    QRadioButton* RBtnDLMM;
    QRadioButton* RBtnPWD2;
    QLineEdit* edtOldPasswd;
    QLineEdit* edtNewPasswd;
    QLineEdit* edtAgainPasswd;
    QPushButton* btnYes;
    QPushButton* BtnCancel;
    void btnYesClick();
protected:
    void showEvent(QShowEvent* event) override;
};
