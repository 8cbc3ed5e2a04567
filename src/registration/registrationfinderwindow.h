#pragma once
// "门诊病人挂号信息": the finder every correction of a registration starts from (change, cancel,
// valid days), and the small valid-days dialog.
#include "foundation/ui/basewindows.h"
#include "registration/registrationfinder.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;

class TfrmMZSF_XGGHYXTS : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_XGGHYXTS(QWidget* parent = nullptr);
    QLineEdit* edGHYXTS;
    QPushButton *btnOK, *btnExit;
    // The days accepted by "确定(&Q)".
    int Days = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ok();
};

class TfrmMZSF_BRGH00_Edit00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRGH00_Edit00(QMdiArea* area = nullptr);

    void SetMode(const QString& mode);
    const QString& Mode() const { return mode_; }
    void SearchRegistrations();
    void btnOKClick();
    void BtnEditClick();
    void BitBtn1Click();

    QLineEdit *edICKH00, *edBRBLH0, *edGHH000, *edXM0000;
    QComboBox* cbXB0000;
    QDateEdit *dtpGHRQ1, *dtpGHRQ2;
    QPushButton *BitBtn1, *BitBtn2, *btnOK, *BtnEdit, *btnExit;
    TDBGridEh* dbgBRGH;
    TGridQuery* qryBRGH;

    // The current row by upper-case column name; empty without one.
    QVariantMap CurrentRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edICKH00KeyPress(QKeyEvent* event);
    void closeList(const QString& message);
    void updateButtons();
    bool cardMatches(qint64 patientId) const;
    void changeValidDays(const QVariantMap& row);
    QString mode_;
};
