#pragma once
// "体检单位票据打印" / "体检单位票据补打": a check-up unit's invoices listed by the unit's card or name,
// each settled (with the unit's payment unless it pays later) and printed; in reprint mode every
// printed invoice, printed again under a new number by the operator who printed it.
#include "charging/visitsearch.h"
#include "foundation/ui/basewindows.h"

class TInputEditBDE;

// The list of the mode's view filtered by card or unit name (blank: every invoice of the view).
TVisitListQuery BuildUnitInvoiceQuery(bool reprint, const QString& cardNo, const QString& unitName);

class TfrmMZSF_TJBRPJDY : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_TJBRPJDY(QMdiArea* area = nullptr);

    void SetMode(const QString& mode);
    void ListUnitInvoices(int flag);
    // The payment dialog on the payment document; true when the cashier confirmed (it committed).
    bool CollectUnitPayment(qint64 paymentDocNo, const QVariantMap& row);
    void PrintClick();
    void ReadCardClick();

    bool Reprint = false;
    const QList<QVariantMap>& Rows() const { return rows_; }
    int CurrentRow() const;

    QTabWidget* PageControl1;
    QLineEdit* edICKH00;
    QPushButton* BitBtn1;
    QPushButton* btnFindCard;
    TInputEditBDE* edDWMC00;
    QPushButton* btnFindUnit;
    QTableWidget* DBGrid1;
    QPushButton* btnPrint;
    QPushButton* btnExit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PrintNew(const QVariantMap& row);
    void ReprintOld(const QVariantMap& row);
    void PutOut(qint64 invoiceId, const QString& patientIdText);
    QList<QVariantMap> rows_;
    bool shown_ = false;
};
