#pragma once
// 门诊票据信息: one invoice in the layout of the provincial receipt, split into up to ten new
// invoices, registered in one server call and printed. The rules live in TInvoiceSplit.
#include "printing/split/invoicesplit.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;

class TfrmMZSF_FP0000_CF0000 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_FP0000_CF0000(QWidget* parent = nullptr);

    QString ReprintFlag;  // "Y" when opened for a reprint
    TInvoiceSplit split;

    void LoadOriginalInvoice(qint64 settlementNo);
    void FormShow();
    void SetCount(int n);
    void BtnAddClick();
    void btnDecClick();
    void BtnPrintClick();
    void btnPreviewClick();
    void PageControlChange();

    // The field of page `page` named by its page-0 name ("edJE05", "lbzhjje", "edFPXH0" ...).
    QLineEdit* edit(int page, const QString& baseName) const;
    QLabel* label(int page, const QString& baseName) const;
    QTabWidget* PageControl = nullptr;
    QSpinBox* edFPZS00 = nullptr;
    QPushButton *BtnPrint = nullptr, *btnAdd = nullptr, *btnDec = nullptr, *BtnExit = nullptr, *btnPreview = nullptr;
    QLabel* Label1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusText = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage(int page);
    void showModel();
    void showTotals();
    void readPageFields();
    void amountEdited(int page, int cell, const QString& text);
    void amountLeft();
    void SaveAndPrint(bool preview);
    void putOut(int page, const QString& serial, qint64 invoiceId, bool preview);
    bool shown_ = false;
    bool running_ = false;
};

// The opening protocol for a caller that has set SplitWindowMode and CurrentInvoiceId: the window
// loaded with the settlement, page 1's serial (and page 0's when given), shown modally. With
// `askZeroTotal` (the invoice printing of a settlement) a zero fully self-paid invoice is offered
// not to be printed first.
void ShowInvoiceSplitWindow(qint64 settlementNo, const QString& pageOneSerial, const QString& pageZeroSerial,
                            bool reprint, bool askZeroTotal);
