#pragma once
// The login window shown once at start: login id and password (or a staff card), department,
// OK. Its rules are TLoginRules; the window shows their view and hands them the operator's keys.
#include "foundation/ui/basewindows.h"
#include "shell/loginrules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfrmLogin : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    TLoginRules& Rules() { return rules_; }

    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPasswd = nullptr;
    QComboBox* cmbDept = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExit = nullptr;
    QTimer* TimerCheckIC = nullptr;
    QTimer* Timer1 = nullptr;

    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void BtnOKClick();
    void btnExitClick();
    void TimerCheckICTimer();
    void Timer1Timer();
    // Runs a step of the rules and shows its outcome.
    template <typename Step>
    void run(Step step);
    void showView();

    TLoginRules rules_;
    bool shownOnce_ = false;
    bool movingOn_ = false;
    int colourStep_ = 0;
};
