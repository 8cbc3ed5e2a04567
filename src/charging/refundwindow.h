#pragma once
// "病人费用退款处理": a patient's settled items waiting for a refund, on three pending pages
// (reversal prescriptions, reversal orders, settled fee lines), approved one by one, or
// automatically, onto the approved page the refund reads. In find mode the window finds the visits
// itself. The rules are in refundrules.h.
#include "charging/foundvisits.h"
#include "charging/refundrules.h"
#include "foundation/ui/basewindows.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

struct TWindowRequest;

class TfrmMZSF_FYXX00_TuiKuan : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYXX00_TuiKuan(QMdiArea* area = nullptr);

    // The entry protocol of the visit search.
    void SetTKSFBXZBR_Tuikuan(const QString& flag) { desk_.SpecialRefundFlag = flag; }
    void SetPatient(qint64 patientId, const QString& insuranceRegNo);
    void LoadPatient(qint64 patientId);

    void ApproveSelected();
    void AutoApprove();
    void DeleteApprovedRow(int row);
    void ReloadVisitPrescriptions();
    void ReloadVisitOrders();
    void ReloadVisitFees();
    void ReloadFoundPrescriptions();
    void ReloadFoundOrders();
    void ReloadFoundFees();
    void ReloadAfterAutoApproval();
    bool IsOwnSettlement(qint64 settlementNo) { return desk_.IsOwnSettlement(settlementNo); }
    bool IsSettlementHandedIn(qint64 settlementNo) { return desk_.IsSettlementHandedIn(settlementNo); }
    bool HasInsuredStateRule(const QString& insuranceClass, const QString& feeClass) const {
        return desk_.HasInsuredStateRule(insuranceClass, feeClass);
    }
    // Find mode.
    void FindVisits();
    void LoadPatientForVisits();
    void BitBtn1Click();
    void btnFidnByTwoClick();

    void btnShengPiClick();
    void BitBtn2Click();
    void btnOKClick();

    const TRefundDesk& Desk() const { return desk_; }
    // What the last press of 退款(&Q) did: the refunded settlement, the new one and its payment document.
    struct {
        qint64 Refunded = 0, NewSettlement = 0, PaymentDocument = 0;
    } LastRefund;
    TRefundDesk& MutableDesk() { return desk_; }
    // The approved list as shown, and the pages' current rows (tests drive them).
    void SelectPendingRow(int page, int row);

    QGroupBox *Panel_xx, *Panel_look;
    QLineEdit *edMZH000, *edBRXM00, *edXB0000, *edCSRQ00, *edFBMC00, *edBRBLH0, *edGHKS00, *edGHLB00, *edBRLB00, *edFBBH00,
        *edJFLBID, *edICKH01, *edGHKSBH;
    QLineEdit *edICKH00, *edMZH001, *edBRBLH01, *edBRXM01, *edtPJXH;
    QDateEdit *edFromDate, *edToDate;
    QPushButton *BitBtn1, *btnFidnByTwo;
    QLineEdit *edFPH000, *edTKJEHJ;
    QCheckBox *chkcxzbox1, *cbYBCX;
    QPushButton *btnShengPi, *btnOK, *BitBtn2;
    QTabWidget* PageControl1;
    QTableWidget *DBGridEh1, *DBGrid6, *DBGridEh2, *DBGrid3, *DBGridEh3, *DBGrid2, *SGridSFXM00;

    QSize sizeHint() const override { return {1100, 680}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void formShow();
    void pageChanged(int page);
    void showPending(int page);
    void showDetail(int page);
    void showApproved();
    void updateApproveButton();
    void afterApprovalChange();
    void closeForFailure(const TRefundMessage& message);
    void showMessage(const TRefundMessage& message);
    void fillPatientPanel(const QVariantMap& visit);

    TRefundDesk desk_;
    TVisitCriteria criteria_;
    TFoundVisits found_;
    bool shown_ = false;
    bool leaveWithoutAsking_ = false;
    bool filling_ = false;
    bool refunding_ = false;
    int approvedRow_ = -1;
};

// The registered factory: the window with the request's calls applied in their order.
QWidget* OpenRefundWindow(const TWindowRequest& request);
