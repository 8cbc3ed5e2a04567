#pragma once
// "退款审核提示": who approved a correction or a refund and why, asked just before the procedure
// that does the work runs. It checks nothing against the database.
#include "foundation/ui/basewindows.h"

#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// Hospitals (LoginSession.HospitalId) where confirming asks "确定作废发票" first; none by default.
extern QStringList SiteConfirmsInvoiceVoid;

class TfrmZYSF_YJJTK0_TKSH00_REG000 : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmZYSF_YJJTK0_TKSH00_REG000(QWidget* parent = nullptr);

    // "更正" (fee correction), "退款" (refund) or "作废": the captions, the default reason (the
    // word itself) and approver (the operator); the date only for "退款" and "作废".
    void SetPurpose(const QString& purpose);
    // An approver verified by badge: shown by name, and not to be typed over.
    void SetVerifiedApprover(const QString& name);
    const QString& Purpose() const { return purpose_; }
    QString Reason() const;
    QString Approver() const;

    QLabel *Label1, *Label2, *Label3;
    QComboBox* edTKYY00;
    QLineEdit* edTKSHR0;
    QDateEdit* edTKSHSJ;
    QPushButton *BtnConfirm, *BtnExit;

public slots:
    void BtnConfirmClick();
    void BtnExitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString purpose_;
};

// Runs the prompt for the purpose; true on confirm with the reason and approver (both trimmed).
// `verifiedApprover`: the name of the approver whose badge was checked, or empty for free text.
bool AskApproval(const QString& purpose, const QString& verifiedApprover, QString& reason, QString& approver);
