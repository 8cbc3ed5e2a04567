#pragma once
// The approver check: corrections, refunds and card operations first ask a second person for
// badge and password.
#include "foundation/ui/basewindows.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The result of the last approver window: "Y" after confirm, "N" otherwise (set before each show).
extern QString UserCheckResult;

class TfrmMZSF_UserCheck : public TfrmRootModel {
    Q_OBJECT
public:
    explicit TfrmMZSF_UserCheck(QWidget* parent = nullptr);

    void SetBadgeLabel(const QString& label);
    QString TypedBadge() const;
    QString TypedPassword() const;

public slots:
    void BtnConfirmClick();
    void BtnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* LbUser_;
    QLineEdit* EdtUser_;
    QLineEdit* EdtPasswd_;
};

// Shows the approver window; false when it was not confirmed.
bool CheckApprover(const QString& caption, const QString& badgeLabel);
// No window and true when the system parameter (from the cache, with the default) equals the
// default; otherwise the typed badge must be in the parameter's comma list.
bool CheckApproverByParam(const QString& caption, const QString& badgeLabel, const QString& paramName,
                          const QString& defaultValue);
// The same; `approverBadge` gets the badge verified (trimmed, upper-cased), or stays empty when the
// parameter asks no approver login. The caller records that approver, not the operator.
bool CheckApproverByParam(const QString& caption, const QString& badgeLabel, const QString& paramName,
                          const QString& defaultValue, QString& approverBadge);
// The name of the operator with that badge; empty when there is none. Database errors propagate.
QString ApproverNameOf(const QString& badge);

// The decisions after the window, for a badge already trimmed and upper-cased and a trimmed
// password. Each refusal shows its warning. Database errors propagate.
bool ApproveOperatorBadge(const QString& badge, const QString& password);
bool ApproveListedBadge(const QString& allowedList, const QString& badge, const QString& password);
