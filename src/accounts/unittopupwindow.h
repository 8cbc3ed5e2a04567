#pragma once
// "特约单位就诊卡充值" (TFRMMZSF_DWJK00): lists one contract unit's members with their yearly
// figures, tops their accounts up, voids their remaining balances, takes members off or out of the
// unit, prints the list and shows a member's top-up history. Rules and SQL in TUnitTopUps.
#include "accounts/unittopups.h"
#include "foundation/ui/basewindows.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TExpandComboBox;

class TFRMMZSF_DWJK00 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TFRMMZSF_DWJK00(QMdiArea* area = nullptr);

    void FormShow();
    void QueryClick();
    void SelectAll(bool on);
    void TopUpClick();
    void VoidClick();
    void DeleteClick();
    void MoveOutClick();
    void PrintClick();
    void LocateClick();
    void DetailQueryClick();
    TUnitTopUps& Model() { return model_; }
    // The current year as the window compares it ("YYYY").
    QString CurrentYear() const;

    TExpandComboBox* Com_dwmc;
    QLineEdit *Edit_qnl, *Edit_znl, *Edit_kh, *Edit_xm, *Edit_nf, *Edit_je, *Edit_locate;
    QLineEdit *Edit_nf00, *Edit_kh00, *Edit_xm00;
    QPushButton *btnQuery, *btnExit, *btnSelectAll, *btnSelectNone, *btnTopUp, *btnLocate;
    QPushButton *btnVoid, *btnDelete, *btnMoveOut, *btnPrint, *btnDetailQuery;
    QCheckBox* ckDetail;
    QGroupBox *gbMembers, *gbDetail;
    QTableWidget *gridMembers, *gridFooter, *gridDetail;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMembers();
    void updateButtons();
    void showDetailFor(int row);
    void showOutcome(const TUnitBatchOutcome& outcome);
    void setBusy(bool busy);
    void changeMembers(const QString& none, const QString& question, const QString& failed,
                       bool (TUnitTopUps::*change)(const QList<qint64>&));
    bool actionsHidden() const;
    bool shown_ = false;
    bool filling_ = false;
    bool busy_ = false;
    bool yearIsCurrent_ = true;
    int lastColumn_ = 1;
    TUnitTopUps model_;
};
