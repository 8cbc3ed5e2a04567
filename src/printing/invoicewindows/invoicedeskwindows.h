#pragma once
// 自助结算发票打印, 门诊病人发票证明打印 and 取消结算发票打印: one search panel, the invoice list
// and its lines; each prints its own document. The rules are in invoicedesk.h.
#include "foundation/ui/basewindows.h"
#include "printing/invoicewindows/invoicedesk.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TInputEditBDE;

class TInvoiceDeskWindow : public TfrmOperateModel {
    Q_OBJECT
public:
    TInvoiceDeskWindow(InvoiceDeskKind kind, QMdiArea* area);

    void RunSearch();
    void LoadCurrentSerial();
    void BtnQueryClick();
    void BitBtn1Click();
    void srcGetFP0000DataChange();
    const QList<TInvoiceDeskRow>& Rows() const { return rows_; }
    const TInvoiceDeskRow* CurrentRow() const;

    QDateEdit *edCZRQ00 = nullptr, *edCZRQ00_End = nullptr;
    TInputEditBDE* edCZY000 = nullptr;
    QLineEdit *edJZDH00 = nullptr, *edICKH00 = nullptr, *edGHH000 = nullptr, *edBRBLH0 = nullptr, *edbrxm = nullptr,
              *edFPXH00 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BtnQuery = nullptr, *BitBtn3 = nullptr, *BtnPrint = nullptr, *BitBtn2 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
    QTableWidget *DBGrid1 = nullptr, *DBGrid2 = nullptr, *DBGrid3 = nullptr;
    QWidget *PLShowDetail = nullptr, *Panel1 = nullptr;

    QSize sizeHint() const override { return {1000, 620}; }

protected:
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    virtual void PrintSelected() = 0;
    virtual void StatementSelected() {}
    // The result became empty or not: the window's own buttons follow it.
    virtual void ResultChanged(bool /*any*/) {}
    QHBoxLayout* buttonBar_ = nullptr;
    QLabel* lbFPXH00 = nullptr;
    InvoiceDeskKind kind_;
    QString baseCaption_;
    bool printing_ = false;

private:
    void build();
    void fillList();
    QList<TInvoiceDeskRow> rows_;
    bool shown_ = false;
};

class TfrmMZSF_Zzjsfpdy : public TInvoiceDeskWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_Zzjsfpdy(QMdiArea* area = nullptr);
    void BtnPrintClick() { PrintSelected(); }
    void BitBtn2Click() { StatementSelected(); }
    QPushButton* btnHBDY00 = nullptr;

protected:
    void PrintSelected() override;
    void StatementSelected() override;
    void ResultChanged(bool any) override;
};

class TfrmMZSF_FPZMPrint : public TInvoiceDeskWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_FPZMPrint(QMdiArea* area = nullptr);
    void BtnPrintClick() { PrintSelected(); }

protected:
    void PrintSelected() override;
};

class TfrmMZSF_Qxjsfpdy : public TInvoiceDeskWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_Qxjsfpdy(QMdiArea* area = nullptr);
    void BitBtn2Click() { PrintSelected(); }

protected:
    void PrintSelected() override;
};

// The merge dialog 门诊发票合并打印 (by the window registry) over the listed invoices, which must all
// carry one name; true when it merged and printed.
bool OpenInvoiceMerge(const QList<TInvoiceDeskRow>& rows, const QString& serial);
