#pragma once
// "医技项目冲销": charged prescriptions not yet dispensed and charged orders written off, an
// order's write-off undone, the write-off slip and the lost-execution declaration; with its three
// dialogs (quantity, approver, priced items). The rules are in writeoff.h.
#include "foundation/ui/basewindows.h"
#include "orders/writeoff.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TExpandComboBox;
class TUserMaskEdit;
class ReportDocument;

// "冲消数量确认": the quantity to write off.
class TfrmYJ_XMCX_cxsl : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmYJ_XMCX_cxsl(QWidget* parent = nullptr);
    QLineEdit* edCXSL00;
    QPushButton *btnOK, *btnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "项目冲销核对用户验证": an approver's badge and password; OK only after the check passed.
class TfrmYJ_YZHDYZ : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmYJ_YZHDYZ(QWidget* parent = nullptr);
    void btnOKClick();
    QLineEdit *edXKH000, *edKL0000;
    QPushButton *btnOK, *btnExit;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "明细计价项目冲销": one priced item of an order written off.
class TfrmYj_Jjxmcx : public TfrmRootModel {
    Q_OBJECT
public:
    TfrmYj_Jjxmcx(qint64 orderNo, QWidget* parent = nullptr);
    void LoadPricedItems();
    void btnWriteOffClick();
    QTableWidget* gridItems;
    QPushButton *btnWriteOff, *btnClose;
    const QList<QVariantMap>& Items() const { return items_; }

private:
    qint64 orderNo_;
    QList<QVariantMap> items_;
};

class TfrmYJ_Xmcx : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmYJ_Xmcx(QMdiArea* area = nullptr);

    void LoadOpenList();
    void LoadWrittenOffList();
    void UpdateButtons();
    void SetListScope();
    void ClearPatient();
    bool AskApprover();
    void QueryClick();
    void RefreshClick();
    void ReadCardClick();
    void CardSwiped();
    void WriteOffClick();
    void UndoClick();
    void PricedItemsClick();
    void SlipClick();
    void DeclarationClick();
    void PrintWriteOffSlip(const QString& reg, const QString& no);
    // The declaration's built-in design: one framed block per row.
    static ReportDocument DeclarationDefaultTemplate();

    QString DocumentNo, DocumentKind;
    double PatientId = -1;
    bool CardRead = false;
    bool ListAllOrderStates = true;

    QPushButton *btnReadCard, *btnWriteOff, *btnRefresh, *btnPriced, *btnUndo, *btnSlip, *btnDeclaration, *btnClose,
        *btnQuery;
    QLineEdit *edBRXM00, *edICKH00;
    TUserMaskEdit *edGHH000, *edCFLSH0;
    QDateEdit *dtpFrom, *dtpTo;
    TExpandComboBox *cbKDKS, *cbYYJC;
    QCheckBox* chkShowOriginals;
    QTabWidget* PageControl;
    QTableWidget *gridOpen, *gridDone, *gridOrderDetail, *gridCfDetail;
    QLabel *lblOpenSum, *lblDoneSum;

    const QList<QVariantMap>& OpenRows() const { return open_; }
    const QList<QVariantMap>& DoneRows() const { return done_; }
    QTableWidget* ActiveGrid() const;

private:
    void build();
    void opening();
    TWriteOffFilter filter() const;
    void showRows(QTableWidget* g, const QList<QVariantMap>& rows, QLabel* sum, bool openList);
    void rowChanged(QTableWidget* g);
    void pageChanged(int index);
    void writeOffPrescription(const QVariantMap& row);
    void writeOffOrder(const QVariantMap& row);
    void reposition(QTableWidget* g, const QList<QVariantMap>& rows, const QString& no);
    QList<QVariantMap> selectedRows(bool currentWhenOne) const;
    const QList<QVariantMap>& activeRows() const;

    QList<QVariantMap> open_, done_;
    bool pageEvents_ = true;
};
