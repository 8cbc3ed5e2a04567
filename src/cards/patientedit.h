#pragma once
// The patient finder ("查找病人", F6) and the master edit of an existing outpatient with his
// blacklist mark and the link to a separate self-pay account.
#include <QDate>
#include <QDialog>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class QDateEdit;
class TDBGridEh;
class TGridQuery;

// The birth date from an age in years and months typed in the edit window, against `today`: the
// day of the old birth date stays (the 28th where that day does not exist). Months above 12 count
// as 0; an empty part as 0. Empty when a part is not a whole number.
std::optional<QDate> BirthDateFromAge(const QString& years, const QString& months, const QDate& oldBirth,
                                      const QDate& today);

class TfrmMZSF_ShowPsnInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowPsnInfo(QWidget* parent = nullptr);

    qint64 PatientId = 0;
    void ShowInsuranceClass(const QString& code);
    void BtnConfirmClick();
    void ReadSelfPayCard();
    void LinkSelfPayAccount();
    void ChangeInsuranceCard();
    // Fills the edits from a row of VW_SF_BRXX00 as the finder does, then the insurance class.
    void FillFromPatient(const QMap<QString, QString>& row);

    // Edits and combos by the column they are filled from.
    QLineEdit* Edit(const QString& column) const { return edits_.value(column); }
    QComboBox* Combo(const QString& column) const { return combos_.value(column); }
    QDateEdit* edBRCSRQ;
    QLineEdit *edAgeYears, *edAgeMonths, *edMRN000, *edTYDWID, *edZFICKH;
    QComboBox *edYBLB00, *edTSSXMC;
    QCheckBox *ckHMD, *ckSFYD00, *ckSFYXJB, *ckContract;
    QWidget* plSelfPay;
    QPushButton *btnZFRead, *btnZFLink, *btnYBKGH, *BtnConfirm, *BtnExit;

    // The self-pay patient read on this window's panel (0: none) and his fee class ("-1": none).
    qint64 SelfPayPatientId = 0;
    QString SelfPayFeeClass = QStringLiteral("-1");

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formShow();
    void updateConfirm();
    void feeClassChanged();
    void birthChanged();
    bool ageLeft(QLineEdit* edit);
    QString text(const QString& column) const;
    QMap<QString, QLineEdit*> edits_;
    QMap<QString, QComboBox*> combos_;
    QString insuranceCode_;
    QLabel* lbYears_ = nullptr;
    QLabel* lbMonths_ = nullptr;
    bool shown_ = false;
    bool blacklistInUse_ = false;
};

class TfrmMZSF_SearchPerson : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_SearchPerson(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void FindPatients();
    void OpenSelected();
    void ReadCard();

    QTabWidget* tabs;
    QLineEdit *edICKH00, *edBRXM00, *edBRBLH0;
    QPushButton *btnRead, *btnFindCard, *btnFindPerson, *btnSelect, *btnExit;
    TDBGridEh* grdPatients;
    TGridQuery* qryPatients;
    // The edit window opened by the last selection (for the caller and the tests).
    TfrmMZSF_ShowPsnInfo* LastEditWindow = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    QString mode_;
};
