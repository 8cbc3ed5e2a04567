#pragma once
// The supervisor's reduction approvals of a visit: booked fees ("门诊病人已记账费用减免审批"),
// unbilled order lines ("门诊病人未记账费用减免审批") and the adjustment of the latter's
// reductions ("门诊病人未记账费用减免调整").
#include "charging/reductions/approvalrules.h"
#include "foundation/ui/basewindows.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// What the three windows share: the card, the dates and the registration list.
class TApprovalWindowBase : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TApprovalWindowBase(QMdiArea* area);

    void ListRegistrations();
    virtual void LoadVisitFees() = 0;
    const QList<TApprovalRegistration>& Registrations() const { return registrations_; }
    // The current registration, or nullptr.
    const TApprovalRegistration* CurrentVisit() const;

    QPushButton *BitBtn1, *btnExit;
    QLineEdit* edICKH00;
    QDateEdit *dtpFrom, *dtpTo;
    QTableWidget* dbgGHXX;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    virtual void updateButtons() = 0;
    QVBoxLayout* body_;

private:
    void readCard();
    QList<TApprovalRegistration> registrations_;
    bool shown_ = false;
};

class TfrmMZSF_FYJMSP : public TApprovalWindowBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_FYJMSP(QMdiArea* area = nullptr, TApprovalFees fees = TApprovalFees::Booked);
    // restored: the registration columns, both item lists side by side and the six buttons
    QSize sizeHint() const override { return {900, 640}; }

    void LoadVisitFees() override;
    const TVisitFees& Fees() const { return fees_; }
    void btnZEJMClick();
    void btnXMJEJMClick();
    void btnXMBLJMClick();
    void btnCXJMClick();

    QTableWidget *dbgPending, *dbgItemLines, *dbgReductions;
    QLineEdit *edHJJE00, *edZFJE00, *edJZJE00, *edGFJE00, *edLJJMJE;
    QPushButton *btnZEJM, *btnXMJEJM, *btnXMBLJM, *btnCXJM, *btnBRXX, *btnMRFY;

protected:
    void updateButtons() override;

private:
    void showItemLines();
    void approve(TApprovalWay way, const QString& prompt, int invoiceItemId, Money limit);
    const TPendingInvoiceItem* currentPending() const;

    TApprovalFees kind_;
    TVisitFees fees_;
};

class TfrmMZSF_WJZFYJMSP : public TfrmMZSF_FYJMSP {
    Q_OBJECT
public:
    explicit TfrmMZSF_WJZFYJMSP(QMdiArea* area = nullptr) : TfrmMZSF_FYJMSP(area, TApprovalFees::Unbooked) {}
};

class TfrmMZSF_WJZFYJMTZ : public TApprovalWindowBase {
    Q_OBJECT
public:
    explicit TfrmMZSF_WJZFYJMTZ(QMdiArea* area = nullptr);
    QSize sizeHint() const override { return {860, 520}; }

    void LoadVisitFees() override;
    const QList<TApprovedReduction>& Reductions() const { return rows_; }
    void btnTZJMClick();

    QTableWidget* dbgReductions;
    QLineEdit* edLJJMJE;
    QPushButton* btnTZJM;

protected:
    void updateButtons() override;

private:
    QList<TApprovedReduction> rows_;
};
