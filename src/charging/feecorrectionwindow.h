#pragma once
// "病人费用更正处理": the reversal prescriptions and orders pharmacy and the departments wrote
// against fees not yet settled, and the unsettled prepayment-account lines typed at the cashier,
// corrected one row at a time after an approver consented. Opened for one visit by the visit
// search, or (SF_MZFYGZTFCL "N") finding the visits itself. The rules are in feecorrection.h.
#include "charging/feecorrection.h"
#include "charging/foundvisits.h"
#include "foundation/ui/basewindows.h"

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TfrmMZSF_FYXX00_TuiFei : public TfrmOperateModel {
    Q_OBJECT
public:
    // `findMode`: the query panel instead of one visit handed over.
    explicit TfrmMZSF_FYXX00_TuiFei(bool findMode, QMdiArea* area = nullptr);

    // The entry protocol of the visit search.
    void SetPatientId(qint64 id) { patientId_ = id; }
    void SetInsuranceRegNo(const QString& no) { insuranceRegNo_ = no; }
    void LoadPatient(qint64 patientId);
    void LoadPendingItems();
    void LoadPendingItemsForVisits();
    void FindVisits();
    void BitBtn1Click();
    void btnFidnByTwoClick();
    void btnOKClick();
    void CorrectFees(const QString& approverBadge);

    bool FindMode() const { return findMode_; }
    qint64 PatientId() const { return patientId_; }
    const TCorrectionLists& Lists() const { return lists_; }
    const TFoundVisits& Found() const { return found_; }

    QGroupBox *Panel_xx, *Panel_look;
    QLineEdit *edBRXM00, *edXB0000, *edCSRQ00, *edFBBH00, *edFBMC00, *edMZH000, *edBRBLH0, *edBRLB00, *edGHKS00, *edGHLB00,
        *edICKH01;
    QLineEdit *edICKH00, *edMZH001, *edBRBLH01, *edBRXM01;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *BitBtn1, *btnFidnByTwo, *btnOK, *BitBtn2;
    QTabWidget* PageControl1;
    QTableWidget *DBGridCF, *DBGridCFMX, *DBGridYJ, *DBGridYJMX, *DBGridFY;

    QSize sizeHint() const override { return {980, 620}; }

private:
    void build();
    void showLists();
    void showDetail();
    void updateOK();
    void reload();
    bool insuredCheck();
    void fillPatientPanel(const QVariantMap& visit);
    QTableWidget* currentMaster() const;

    bool findMode_;
    qint64 patientId_ = 0;
    QString insuranceRegNo_;
    QString searchName_, searchSex_;
    TVisitCriteria criteria_;
    TFoundVisits found_;
    TCorrectionLists lists_;
    bool closing_ = false;
};

struct TWindowRequest;
// The registry's opener: find mode unless a visit is handed over.
QWidget* OpenCorrectionWindow(const TWindowRequest& request);
