#pragma once
// The receipt-book windows: issuing a book with the holder's confirmation, the serial swap, the
// void of the current or a later serial, the start-up check of the current numbers and the
// requisitions of new stock.
#include "foundation/ui/basewindows.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TInputEditBDE;

// "票据领用情况维护": issues ("添加"), edits ("修改") or deletes ("删除") one book.
class TfrmZYSF_PJGL00_Edit00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_PJGL00_Edit00(QWidget* parent = nullptr);
    void SetMode(const QString& mode);

    qint64 BookId = 0;
    qint64 HolderId = 0;
    QString OperationFlag;
    QString ModeText;

    QLineEdit* Edt_YYID00;
    TInputEditBDE* edPJSSFY;
    QComboBox* edPJLXMC;
    QLineEdit* edPJQZMC;
    QLineEdit* edPJQSH0;
    QLineEdit* edPJZZH0;
    QLineEdit* edPJDQH0;
    TInputEditBDE* edPJSYR0;
    QLineEdit* edZWXM00;
    QPushButton* btnOK;
    QPushButton* BitBtn2;

    void btnOKClick();
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateOk();
    void leaveFirst();
    void leaveHolder();
    void leaveBranch();
    void fillTypes();
};

// "操作员确认": the receiving cashier's password.
class TfrmZYSF_CZYQR0 : public TfrmRootModel {
    Q_OBJECT
public:
    TfrmZYSF_CZYQR0(qint64 holderId, const QString& holderName, QWidget* parent = nullptr);
    QLineEdit* edUserName;
    QLineEdit* edPassword;
    QLineEdit* edYGBH00;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    void BtnConfirmClick();
};

// "票据序号互换": swaps the serials of two printed papers of the operator.
class TfrmZYSF_PJXHZH_REG000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_PJXHZH_REG000(QWidget* parent = nullptr);
    QComboBox* edHHPJLX;
    QLineEdit* edPJXH00_1;
    QLineEdit* edXM0000_1;
    QLineEdit* edPJXH00_2;
    QLineEdit* edXM0000_2;
    QLabel* Label1;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    void BtnConfirmClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// "当前票据序号作废": voids the current serial of a type, or a later one.
class TfrmZYSF_PJZF00_REG000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_PJZF00_REG000(QWidget* parent = nullptr);
    QComboBox* edHHPJLX;
    QLineEdit* edPJXH00_1;
    QCheckBox* CBZFDQPJ;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    void BtnConfirmClick();
    // The chosen type's current serial, trimmed, into the serial field.
    void RefreshSerial();

protected:
    void showEvent(QShowEvent* e) override;

private:
    int typeCode() const;
    bool filled_ = false;
};

// "当前票据核对": the cashier types the number of the next paper of each book in use.
class TfrmMZSF_PJSYHD : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_PJSYHD(QWidget* parent = nullptr);
    QTableWidget* SGrid1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent* e) override;
};

// "门诊票据领用申请": the operator's requisitions of receipt stock.
class TfrmMZSF_PJSQ : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_PJSQ(QMdiArea* area = nullptr);
    QComboBox* AdvCmbPJLX;
    QComboBox* AdvCmbPJDW;
    QLineEdit* AdvEdtSL;
    QLineEdit* AdvEdtPJK;
    QPushButton* BtnConfirm;
    QPushButton* BtnCancel;
    QTableWidget* AdvGrdPJSQ;
    void QueryRequisitions();
    void BtnConfirmClick();
    void BtnCancelClick();
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;

private:
    void fillUnits();
};
