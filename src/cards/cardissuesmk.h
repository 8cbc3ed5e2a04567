#pragma once
// The card issue window of the sites that work with the city's citizen card ("门诊病人建卡登记"
// while SF_SFXSSMKJK is not "N"): the card is taken from the reader at confirm, a citizen card
// issued outside the hospital is registered with its holder's data from the citizen-card service,
// and after the save the holder's record goes to the service. Its checks and save are the card
// issue's (cards/cardissue.h) with the settings of this window.
#include "cards/cardissue.h"
#include "cards/cardissueform.h"

#include <QWidget>

class QCheckBox;
class TAddressPicker;

// A citizen card: "PTYBPT" and the rest of the service's number after it.
bool IsCitizenCardNumber(const QString& cardNo);

// The service's birth date: year in characters 1-4, month 6-7, day 9-10 ("1985-03-07"); an empty
// text is `today`. False for any other layout and for a day that does not exist.
bool ReadCitizenBirthDate(const QString& text, const QDate& today, QDate& date);

// The holder of a citizen card as the service keeps him, in the window's terms.
struct CitizenHolder {
    QString name, sex, nation, idNo, nationality, contactAddress, postcode, phone, occupation;
    QDate birthDate;
    QString citizenNo;  // "PTYB" + the service's number
};
// An outside citizen card read at the card kind switch: refused unless it is a citizen card or
// when the hospital knows it already (in any state but blank), else its holder from the service.
// Shows its own messages; false: nothing to fill.
bool LookUpOutsideCitizenCard(const QString& cardNo, CitizenHolder& holder);

// A patient on file whose name begins with `name`, of that sex and (when given) that ID number,
// holding a valid card.
bool EarlierCitizenRegistration(const QString& name, const QString& sex, const QString& idNo);

// The card read at confirm, checked for the issue. The official kind needs a blank card in stock.
// The outside kind takes a blank card in stock, or an unknown one that is then stocked as
// "VU-NQYS" with the citizen card number as face number, in the save's unit through `stock`; it
// must be the card whose holder was fetched (`citizenNo`). A failed check's message is a warning.
CardIssueProblem CheckCitizenIssueCard(const QString& cardNo, const QString& innerNo, bool outside,
                                       const QString& citizenNo, StockRequest& stock);

// The card issue's checks with this window's settings: the address rule only at "YN", its own
// guardian text up to the age of 14, the minimum deposit only for the record-book fee.
CardIssueCheckContext CitizenCardCheckContext();

class TfrmMZSF_BuyCardInfo_SMK : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BuyCardInfo_SMK(QWidget* parent = nullptr);

    // The card kind switch: "正式卡建卡" or "外院卡建卡" (reads the outside card and its holder).
    void ReadCitizenCard(const QString& kind);
    // The jump of the focus settings (GOTO_SMK, CAPTION-OBJECT_SMK); true when it moved the focus.
    bool JumpByFocusSettings(const QString& caption);
    void BtnConfirmClick();

    bool RecordBookFeeLocked = false;
    qint64 PrepayDocumentNo = 0;
    CardIssueResult LastSave;
    CardIssueEntry Entry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void open();
    void kindClicked(bool outside);
    void clearFields();
    void fieldChanged();
    void updateConfirm();
    void birthDateChanged();
    void ageEdited();
    bool monthsLeft();
    void recordNumberEnter();
    bool recordNumberLeft();
    void payKindChanged();
    void openAddressPicker(int level);
    void addressPickerLeft();
    void enterPressed(const QString& field);
    bool openEarlierRegistration(const CardIssueEntry& e);
    void afterSave(const CardIssueEntry& e, const QString& cardNo);
    bool outsideKind() const;
    QLineEdit* edit(const char* name) const { return fields_.edit(name); }
    QComboBox* combo(const char* name) const { return fields_.combo(name); }

    IssueFields fields_;
    QDateEdit* birth_;
    QDate ageBirth_;  // the birth date the typed age gave
    QRadioButton* official_;
    QRadioButton* outside_;
    QRadioButton* cash_;
    QRadioButton* transfer_;
    QCheckBox* recordBookFee_;
    QCheckBox* preferential_;
    QPushButton* confirm_;
    TAddressPicker* addressPicker_;
    bool opened_ = false;
    bool saving_ = false;
    bool settingAge_ = false;
};
