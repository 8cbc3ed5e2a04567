#pragma once
// "门诊处方退费申请": a patient's charged, not yet reversed prescriptions found by registration,
// prescription or invoice number or by card; the current one requested back whole, which leaves
// the reversal prescription the refund window pays. The rules are in refundrequest.h.
#include "foundation/ui/basewindows.h"
#include "orders/refundrequest.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TUserMaskEdit;

// One per program, shared by every instance of the window.
extern QString RefundPatientId;
extern bool RefundFoundByCard;

class TfrmYF_MZCFTYSQ : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmYF_MZCFTYSQ(QMdiArea* area = nullptr);

    void LoadPatient(const QString& patientId);
    void LoadPatientHeader(const QString& patientId);
    void LoadPrescriptions(const QString& patientId);
    void ClearAll();
    void SearchByRegistration();
    void SearchByPrescription();
    void SearchByInvoice();
    void ReadCardClick();
    void SubmitClick();

    TUserMaskEdit *edGHH000, *edCFLSH0, *edFPH000;
    QLineEdit *edBRXM00, *edXB0000, *edNL0000, *edKS0000, *edFB0000;
    QPushButton *btnReadCard, *btnSubmit, *btnClose, *btnHelp, *btnFirst, *btnPrior, *btnNext, *btnLast;
    QTableWidget *gridCF, *gridMX;
    QLabel *lblCFSum, *lblMXSum;

    const QList<QVariantMap>& PrescriptionRows() const { return prescriptions_; }
    const QList<QVariantMap>& LineRows() const { return lines_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void currentPrescriptionChanged();
    void currentLineChanged();
    void cardHolderRule(bool walkInPasses);
    void notFound(const QString& text, QWidget* focus);

    QList<QVariantMap> prescriptions_, lines_;
};
