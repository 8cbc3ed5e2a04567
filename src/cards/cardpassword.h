#pragma once
// "就诊卡操作": changes or deletes the password of a visit card after the card holder's data has
// been shown for confirmation. The old password is checked at the server; the stored one never
// comes to the desk.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// Whether the typed password opens the card: the scrambled form, or the login hash form a staff
// member's card may hold after a password change. A card without a password opens with an empty one.
bool CardPasswordMatches(const QString& cardNo, const QString& typed);

class TfrmMZSF_BackCardInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BackCardInfo(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void ReadCard();
    void LoadCardPatient();
    void btnOKClick();

    QLineEdit *edICKH00, *edICKMM0, *edNewPass;
    QLabel* lbNewPass;
    QPushButton *btnRead, *btnQuery, *btnOK, *btnExit;
    // The 25 read-only patient fields, by column.
    QList<QPair<QString, QLineEdit*>> Fields;
    QLineEdit* Field(const QString& column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearFields();
    bool deleting() const { return mode_ == QStringLiteral("就诊卡口令删除"); }
    QString mode_;
};
