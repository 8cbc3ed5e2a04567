#pragma once
// The district schemes' insured-person queries: the residents' "番禺(居民)医保病人信息查询" and the
// employees' "番禺医保病人信息查询". Each asks its scheme's bridge for the person (function 4002) by
// identity or insurance card number and for the person's approvals (function 1001), and shows both.
// Nothing is written to the database; an open fee-entry window keeps the scheme values it loaded.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmMZSF_InsuredPersonQuery : public QWidget {
    Q_OBJECT
public:
    void btnQueryClick();
    // Fills the person edits and the approvals from the last replies.
    void ShowPersonAndApprovals();
    // The edit of a person field by component name.
    QLineEdit* PersonEdit(const QString& name) const;

    QLineEdit* edtBRZJBH = nullptr;
    QLineEdit* edtZKBH = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* BtnClock = nullptr;
    QListWidget* ckTSBZ00 = nullptr;

    QString QueryIdNumber, QueryCardNumber;

protected:
    TfrmMZSF_InsuredPersonQuery(bool residents, const QString& caption, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool call(int index, const QString& function, const QString& rest);
    bool residents_;
};

class TfrmMZSF_PYJMYB_BRXXCX : public TfrmMZSF_InsuredPersonQuery {
    Q_OBJECT
public:
    explicit TfrmMZSF_PYJMYB_BRXXCX(QWidget* parent = nullptr);
};

class TfrmMZSF_PYYB_BRXXCX : public TfrmMZSF_InsuredPersonQuery {
    Q_OBJECT
public:
    explicit TfrmMZSF_PYYB_BRXXCX(QWidget* parent = nullptr);
};

// A residents' scheme code as its text; a code the text routine does not know (or no whole number)
// shows as the scheme returned it.
QString ResidentCodeText(const QString& value, QString (*text)(int));
