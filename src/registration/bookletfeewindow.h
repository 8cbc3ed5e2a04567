#pragma once
// "补收病历本费": finds a card holder who did not pay for his record booklet at registration and
// hands him to the booklet dialog, which charges the fee to his prepayment account.
#include "foundation/ui/basewindows.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TDBGridEh;
class TGridQuery;

class TfrmMZSF_ADD_BLB000 : public TfrmOperateModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_ADD_BLB000(QMdiArea* area = nullptr);

    void SearchCardHolders();
    void btnReadClick();
    void btnBLBClick();
    // Leaving the card field with text passes it through the card read as an Enter would.
    void edICKH00Exit(Qt::FocusReason why);

    QGroupBox* gbSearch;
    QLineEdit *edBRXM00, *edBRBLH0, *edBRZJBH, *edICKH00;
    QComboBox* cbBRXB00;
    QPushButton *btnRead, *btnQuery, *btnBLB, *btnExit;
    TDBGridEh* dbgBRXX;
    TGridQuery* qryBRXX;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    bool shown_ = false;
};
