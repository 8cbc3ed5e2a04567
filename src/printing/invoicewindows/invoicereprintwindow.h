#pragma once
// 门诊病人发票补打 (and, opened as 门诊处方清单查询, the same list without reprint, serial and
// merge): an invoice found again, reprinted the way the site prints, merged with others of the
// patient, its daily fee list and prescription list printed. 门诊发票合并打印 is the merge dialog.
#include "printing/invoicewindows/invoicedeskwindows.h"
#include "printing/invoicewindows/invoicereprint.h"

#include <QDialog>

class QListWidget;

class TfrmMZSF_FPPrint : public TInvoiceDeskWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_FPPrint(QMdiArea* area = nullptr, bool listQuery = false);

    void QueryInvoices() { RunSearch(); }
    void ShowCurrentSerial() { LoadCurrentSerial(); }
    void BtnPrintClick() { PrintSelected(); }
    void btnHBDY00Click();
    void btnPrintCFQDClick();
    void btnQDInfoClick();

    QPushButton *btnQDInfo = nullptr, *btnPrintCFQD = nullptr, *btnHBDY00 = nullptr;

protected:
    void PrintSelected() override;
    void ResultChanged(bool any) override;

private:
    void reprintRegistered(const TInvoiceDeskRow& row, ReprintRoute route);
    void reprintProvincial(const TInvoiceDeskRow& row, ReprintRoute route);
};

class TfrmMZSF_FPHBPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FPHBPrint(QWidget* parent = nullptr);

    void BtnPrintClick();

    QLineEdit* edPJXH00_NEW000 = nullptr;
    QListWidget* CL_ShowFP = nullptr;
    QPushButton *BtnPrint = nullptr, *BtnExit = nullptr;
    TMergeResult result;

private:
    bool running_ = false;
};
