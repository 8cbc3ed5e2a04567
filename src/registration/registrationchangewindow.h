#pragma once
// The dialog "挂号修改、挂号退号": one registration changed, given back or shown. The fees, the
// save and the notices live in registration/registrationchange; the widget passes its fields on.
#include "foundation/text/money.h"
#include "registration/registrationchange.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TRegistrationHandover;

class TfrmMZSF_BRGH00_CANCEL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_BRGH00_CANCEL(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void LoadPatient(qint64 patientId);
    // The caller's part: the registration's columns (VW_SF_BRGH00) into the fields.
    void FillFrom(const TRegistrationHandover& h);
    void btnOKClick();
    bool SaveRegistrationChange();
    void PrintChangedSlip();
    void RecomputeFees();
    // The doctor field's keys: a letter or a blank opens the number-table picker, "*" the free
    // choice (a doctor picked by name); true when the key was taken.
    bool edYSXM00KeyPress(const QString& text);

    QString Mode, OperationFlag = QStringLiteral("1");
    qint64 PatientId = 0;
    int AccountCategory = 0;
    QString InsuranceSerial, InsuranceCard, InsurancePersonId, InsuranceClass = QStringLiteral("0");
    QString FinderCardNo;
    QString SlipType, Sfxnh0, RestrictionFlag;
    int FeeClassNo = 0;
    qint64 TableId = 0;
    Money BookletFee, CardFee, Carried, Documented;
    qint64 FirstDocument = 0;
    bool CardHolder = false;
    TChangeFees Fees;
    QVariantMap Row;

    QLineEdit *edBRXM00, *edCSRQ00, *edBRBLH0, *edGHH000, *edGHRQ00, *edFBMC00, *edGFZH00, *edGHKSMC, *edGHKSBH,
        *edYSXM00, *edYSBH00, *edBRMZ00, *edBRZJBH, *edBRJTDZ, *edTYDWMC, *edGHF000, *edFJF000, *edYGHF00, *edYJJXH0,
        *edICKH00, *edXJZF00;
    QComboBox *edBRXB00, *edSFCZ00, *edGHLBMC, *edSFNLYD, *edHZLB00;
    QCheckBox *cbBLBF00, *cbBK0000;
    QPushButton *btnOK, *btnExit;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormShow();
    void RebuildCategories();
    void UpdateOk();
    void BookletToggled(bool on);
    void CardToggled(bool on);
    bool NewCardEnter();
    void PickNumberTable(const QString& typed);
    void PickAnyDoctor();
    TChangeRequest Request() const;
    bool shown_ = false;
    bool loading_ = false;
    Money cashAtOpen_;
};

// Opens the dialog for a found registration; true after a committed change or cancel.
bool ShowRegistrationChangeDialog(QWidget* parent, const TRegistrationHandover& h);
