#pragma once
// "门诊发票日清单特殊打印": the printed invoices of a period, and the fee list of the settlement behind
// one of them with the self-pay ratios of a chosen fee category. The search and the print are
// plain functions; the window gathers and shows.
#include "printing/daylists/daylistprint.h"

#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TExpandComboBox;
class TInputEditBDE;

struct TInvoiceListSearch {
    QString cardNo, invoiceNo, recordNo, registrationNo, operatorName;  // exact values, blank: any
    QDate from, to;                                                       // print days, both included
};

// The invoices under the search (all columns of vw_sf_fp0000), voided ones never.
QList<QVariantMap> QueryInvoices(const TInvoiceListSearch& s);

// The settlement list of an invoice line on the one-column day-list form. The ratios are those of
// the fee category `categoryKey` ("centre|kind"); without one the print is refused, unless
// SF_SFCFFP lists the items that carry a ratio of their own. A failing read (the period's included)
// throws: nothing is printed.
std::unique_ptr<TDayListPrint> MakeInvoiceSettlementPrint(const QVariantMap& invoice, const QString& categoryKey);

class TfrmMZSF_MZFPQingDanTSDY : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_MZFPQingDanTSDY(QWidget* parent = nullptr);

    void QueryInvoicesNow();
    void BitBtn1Click();
    void btnPrintMZRQDClick();
    const QList<QVariantMap>& Invoices() const { return invoices_; }

    QDateEdit* edFromCZRQ;
    QDateEdit* edEndCZRQ;
    QLineEdit* edICKH00;
    QPushButton* BitBtn1;
    TInputEditBDE* edCZY000;
    QLineEdit* edJZDH00;
    QLineEdit* edGHH000;
    QLineEdit* edBRBLH0;
    QPushButton* BtnQuery;
    QPushButton* BtnExit;
    TExpandComboBox* EcboxYBLB;
    QPushButton* btnPrintMZRQD;
    QTableWidget* DBGrid2;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown_ = false;
    QList<QVariantMap> invoices_;
};
