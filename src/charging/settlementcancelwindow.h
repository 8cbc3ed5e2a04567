#pragma once
// "病人取消结算": an issued settlement found by card, settlement number, registration number,
// cashier and invoice date, checked with its lines and undone. The rules are in settlementcancel.h.
#include "charging/settlementcancel.h"
#include "foundation/ui/basewindows.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TInputEditBDE;

class TfrmMZSF_CANCEL_BRJS00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_CANCEL_BRJS00(QMdiArea* area = nullptr);

    void ListInvoices();
    void BtnQueryClick();
    void BitBtn1Click();
    void BtnPrintClick();

    const QList<TCancelInvoiceRow>& Rows() const { return rows_; }
    const TCancelResult& LastResult() const { return result_; }

    QLineEdit *edICKH00, *edJZDH00, *edGHH000;
    TInputEditBDE* edCZY000;
    QDateEdit *edCZRQ00, *edCZRQ00_End;
    QPushButton *BitBtn1, *BtnQuery, *BitBtn3, *BtnPrint;
    QTableWidget *DBGrid1, *DBGrid2;
    QCheckBox* cbYBCX;

    QSize sizeHint() const override { return {980, 600}; }

protected:
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void listInvoices(bool announceEmpty);
    void showLines();

    TCancelParameters P_;
    QList<TCancelInvoiceRow> rows_;
    TCancelResult result_;
    QString baseCaption_;
    bool shown_ = false;
    bool cancelling_ = false;
};
