#pragma once
// "门诊病人预约管理" (appointments kept as registrations: take over, cancel, void) and
// "爱康预约挂号号表" (online appointments: look up, check in, and the registration window's picker).
#include "foundation/ui/basewindows.h"

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TfrmMZSF_YYBRGL : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_YYBRGL(QMdiArea* area = nullptr);
    void SearchAppointments();
    void TakeOver();
    void CancelAppointment();
    void VoidAppointment();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    QVariantMap CurrentRow() const;

    QDateEdit *edFromDate, *edToDate;
    QLineEdit *edICKH00, *edGHH000, *edBRBLH0;
    QPushButton *btnRead, *btnQuery, *btnTakeOver, *btnCancel, *btnVoid, *btnExit;
    QTableWidget* grid;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changeState(const QString& flag, const QString& question, const QString& caption);
    void updateButtons();
    QList<QVariantMap> rows_;
};

class TfrmMZSF_IKYYGHHB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_IKYYGHHB(QWidget* parent = nullptr);
    void SetCardFilter(const QString& cardNo);
    void SetNameFilter(const QString& name);
    void SearchAppointments();
    bool CheckSelection();
    void CheckIn();
    // The picked row by upper-case column name (the opener reads it after OK).
    QVariantMap CurrentRow() const;
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Modeless from the menu a pick does nothing.
    bool Picker = false;

    QLineEdit *edCARDID, *edPhone, *edPatient, *edIdCard, *edDoctor, *edICKH00;
    QDateEdit *edFromDate, *edToDate;
    QRadioButton *rbBRBLH0, *rbPYSM, *rbWBSM, *rbName, *rbXKH, *rbYSPYSM, *rbYSWBSM;
    QCheckBox* CheckBox1;
    QPushButton *btnCheckIn, *btnCancel;
    QTableWidget* grid;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void pick();
    void updateCheckIn();
    void scheduleSearch();
    void dateLeft();
    void moveRow(int delta);
    QString waitingCard_, waitingName_;
    QList<QVariantMap> rows_;
    bool searchQueued_ = false;
    bool settingUp_ = false;
};
