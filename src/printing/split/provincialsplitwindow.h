#pragma once
// 广州门诊票据信息: a provincial invoice and up to five new invoices of it on the paper's layout.
// The rules are in TProvincialSplit; this dialog shows its pages and passes the buttons on.
#include "printing/split/provincialsplit.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TfrmMZSF_FP0000_CF0000_New : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FP0000_CF0000_New(QWidget* parent = nullptr);

    void SetSettlementNo(const QString& v) { model.SettlementNo = v; }
    void SetInvoiceId(const QString& v) { model.InvoiceId = v; }
    void SetPatientId(const QString& v) { model.PatientId = v; }
    void SetSplitAllowed(const QString& v) { model.SplitAllowed = v; }
    void SetReprintFlag(const QString& v) { model.ReprintFlag = v; }
    void SetInvoiceSerial(const QString& v) { model.InvoiceSerial = v; }

    void FormShow();
    void btnAddClick();
    void btnDecClick();
    void BtnPrintClick();
    void btnPreviewClick();

    // A page's control by its page-0 name without suffix ("edxxje", "edJE13", "lbXM14").
    QWidget* control(int page, const QString& baseName) const;
    QLineEdit* edit(int page, const QString& baseName) const;

    TProvincialSplit model;
    QTabWidget* PageControl = nullptr;
    QSpinBox* edFPZS00 = nullptr;
    QLabel* lbFPZS00 = nullptr;
    QPushButton *BtnPrint = nullptr, *btnPreview = nullptr, *BtnExit = nullptr, *btnAdd = nullptr, *btnDec = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage(int k);
    void showModel();
    void pageChanged(int index);
    bool shown_ = false;
    bool running_ = false;
    bool showing_ = false;
};

// Opens the window on an invoice as SplitOrPrintProvincialInvoice hands it over, modally.
void ShowProvincialSplitWindow(const QString& settlementNo, const QString& invoiceId, const QString& patientId,
                               const QString& reprintFlag, const QString& serial);
