#pragma once
// The card issue window "门诊病人建卡登记", the card purchase dialog it runs for a new card and the
// staff picker the staff opener shows first. Their rules are in cards/cardissue.h.
#include "cards/cardissue.h"
#include "cards/cardissueform.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QKeyEvent;
class QLabel;
class TExpandComboBox;
class TAddressPicker;
class TInputEditBDE;

// Parts the card issue windows share.
// Leaving the months field: above 12 becomes "0", empty years "0", and `newBirth` the birth date of
// the age (invalid when no months were typed). False when the months are no number: the text is
// selected and keeps the focus.
bool LeaveMonthsField(QLineEdit* years, QLineEdit* months, const QDate& birth, QDate& newBirth);
// Enter in the record number: "*" (or an empty field when SF_BLHSFZDSC is "Y") becomes a new number.
void EnterRecordNumber(QLineEdit* recordNo, bool yearlyBySetting);
// Leaving the record number: a number another patient has is refused (the field keeps the focus).
bool LeaveRecordNumber(QLineEdit* recordNo);
// The voice caller at the amount field: entering it announces `patient`, leaving it the amount
// (an empty amount becomes "0").
void AmountFieldVoice(bool entering, QLineEdit* amount, const QString& patient);
// The voice caller at a form's amount and name fields: entering the amount announces the patient
// (name, sex, fee class), leaving it the amount, leaving the name clears the display. True when
// `event` was one of these.
bool IssueFieldVoice(QObject* watched, QEvent* event, const IssueFields& fields);
// Enter moves on through a window's fields, also from its combos' own line edits: `filter` watches
// them all, a combo's line edit named after its combo with "_edit".
void WatchIssueFields(const IssueFields& fields, QObject* filter);
// The field a watched widget stands for: its name, without a combo line edit's "_edit".
QString IssueFieldName(const QObject* watched);
// A key that types a character. Fields that refuse typing refuse only these, so Tab, the arrows
// and the editing keys still move and edit there.
bool TypesACharacter(const QKeyEvent* key);
// The keys a combo that takes no typing still takes: Tab leaves it, the arrows, Home, End, the page
// keys and F4 choose from its list. Editing keys stay out, as its text may be editable.
bool ChoosesOrLeaves(const QKeyEvent* key);
// An identity-number edit wide enough for the 18 characters of a number.
void FitIdNumberWidth(QLineEdit* idNo);
// Space in the employer field: the contract-unit picker; OK fills in the unit's id and name.
void PickContractUnit(QWidget* parent, QLineEdit* unitId, QLineEdit* unitName);

class TfrmZYSF_CardBuy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZYSF_CardBuy(QWidget* parent = nullptr);
    QString CardNo() const;
    QString Password() const;
    void ReadIcCard();  // the read button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* card_;
    QLineEdit* password_;
    QLabel* passwordLabel_;
    QPushButton* read_;
    QPushButton* ok_;
};

class TfrmMZSF_YGJK : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_YGJK(QWidget* parent = nullptr);
    // The chosen staff row (leaving the picker, or Enter in it).
    void TakeStaffRow(const QStringList& values, bool enter);

private:
    TInputEditBDE* picker_;
    QLineEdit* name_;
    QLineEdit* dept_;
    QString chosenStaff_;
};

class TfrmMZSF_BuyCardInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BuyCardInfo(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void ClearPatientFields();
    QString GetInsuranceClassOfFeeClass(const QString& feeClass);
    void FillFromEarlierRecord(const QString& cardNo, const QString& insuredNo, const QString& name);
    void PlaceSpecialDiseaseBox();
    bool ShowWalletBalance(bool withMessage);
    bool JumpByFocusSettings(const QString& caption);
    void ReadOtherRegionCard();
    // The address picker over one of the four address fields (level 1-4), and the region picker.
    void OpenAddressPicker(int level);
    void OpenRegionPicker();
    void Confirm();

    // The entry as the save takes it.
    CardIssueEntry Entry() const;
    int StaffNo() const;
    QString ModeText;
    QString InsuredFlag = QStringLiteral("N");
    int FeeClassNo = -1;
    bool OtherRegionCardRead = false;
    bool SpecialDiseaseRight = false;
    bool RecordBookFeeLocked = false;
    QString RuralCoopMode = QStringLiteral("N");
    // The exchange folder of the insured patient: railway or insurance; false when neither is set.
    bool ChooseExchangeFolder();
    qint64 PrepayDocumentNo = 0;
    QString InsuredExtras[6];
    CardIssueResult LastSave;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void open();
    void patientKindClicked(int kind);
    void feeClassChanged();
    void updateConfirm();
    void payKindChanged();
    void recordNumberEnter();
    bool recordNumberLeave();
    void birthDateChanged();
    void ageChanged();
    void focusField(const QString& name);
    // The insurance card read in the hospital reader and checked against the stock: stocked at once
    // in a unit of its own (`atOnce`, the insured kind chosen) or left to the save's unit through
    // `stock` (the confirm). False: back, or the confirm ends.
    bool readInsuranceCardForStock(bool atOnce, StockRequest& stock);
    void monthsLeft();
    void employerLeft();
    // Enter in a field: the focus settings' jump, else the field's own next field.
    bool enterPressed(const QString& field);
    void afterSave(const CardIssueEntry& e);
    void printReceipt(const CardIssueEntry& e);
    void printRecordDocuments(const CardIssueEntry& e);
    QLineEdit* edit(const char* name) const { return fields_.edit(name); }
    QComboBox* combo(const char* name) const { return fields_.combo(name); }

    IssueFields fields_;
    QDateEdit* birth_;
    QDate reference_;
    QCheckBox* buyCard_;
    QCheckBox* useInsuranceCard_;
    QCheckBox* recordBookFee_;
    QCheckBox* blacklist_;
    QCheckBox* printBooklet_;
    QCheckBox* preferential_;
    QCheckBox* specialDisease_;
    QCheckBox* walletBox_;
    TAddressPicker* addressPicker_;
    TInputEditBDE* regionPicker_;
    QRadioButton* kindOrdinary_;
    QRadioButton* kindInsured_;
    QRadioButton* kindStaff_;
    QRadioButton* cash_;
    QRadioButton* transfer_;
    QRadioButton* bankCard_;
    QRadioButton* wallet_;
    QLabel* chequeLabel_;
    QPushButton* confirm_;
    bool birthFromInsurance_ = false;
    bool opened_ = false;
    bool saving_ = false;
};
