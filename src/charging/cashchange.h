#pragma once
// "现金找零": after a cash registration, charge or deposit the cashier types what the patient
// handed over and sees the change. It writes nothing and its callers do not use its result.
#include "foundation/ui/basewindows.h"

class QLineEdit;
class QPushButton;

class TfrmMZSF_CASH00 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_CASH00(QWidget* parent = nullptr);

    QLineEdit* edYSXJ00 = nullptr;  // due
    QLineEdit* edSSXJ00 = nullptr;  // received
    QLineEdit* edXJZL00 = nullptr;  // change
    QPushButton* BtnExit = nullptr;

    // Fills due and received with the amount, received selected so that typing replaces it.
    void SetAmountDue(const QString& amount);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool recompute(bool report);
};

// The calling order of every caller: the dialog with the amount, shown modally; the result unused.
void ShowCashChange(const QString& amountDue, QWidget* parent = nullptr);
