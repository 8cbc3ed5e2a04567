#pragma once
// The lock and switch-user window: in lock mode (0) only the operator who is logged in unlocks it,
// with his password or his staff card; in switch-user mode (1) any operator of the system logs
// in with a department and the session becomes his. Success is LoginSession.LoginSucceeded.
#include "foundation/ui/basewindows.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TExpandComboBox;

// Shows the window modally; the main window calls it for its lock entry and idle lock (0) and, after
// closing its child windows, for the switch of user (1). The opener then refreshes the unread
// messages and the message timer, and after a switch rebuilds its menu and set-up.
void ShowLogoutForm(int mode);

class TfrmLogout : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmLogout(int mode, QWidget* parent = nullptr);
    int Mode() const { return mode_; }

    QLabel* Label1;
    QLineEdit* edtUser;
    QLineEdit* edtPasswd;
    TExpandComboBox* cmbDept;
    QPushButton* btnOK;
    QPushButton* btnExit;
    QPushButton* btnZX;
    QTimer* TimerCheckIC;

    void FormShow();
    void TimerCheckICTimer();
    void PollLoginMode();
    void edtPasswdExit();
    void edtUserExit();
    void btnOKClick();
    void btnZXClick();
    void ReadDeptKinds();
    bool CheckDeptHospital();
    bool CheckSystemRight();
    void FillSession();
    // The first column of the first row; empty without a row, "-1" when the query fails.
    QString QueryFirstValue(const QString& sql, const QString& value);

    int PasswordEntries() const { return tryCount_; }
    bool DeptListLoaded() const { return deptLoaded_; }
    // The system's login mode as the window found it: "0" password, "1" card and password, "2" card.
    const QString& LoginMode() const { return loginMode_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadDepartments();
    void setUserEditable(bool editable);
    void probeLoginMode();
    int mode_;
    bool connected_ = false;
    bool deptLoaded_ = false;
    bool closing_ = false;
    int tryCount_ = 0;
    int verifiedId_ = 0;
    bool verified_ = false;
    QString loginMode_;
    QStringList deptKinds_;
};
