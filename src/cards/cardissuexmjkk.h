#pragma once
// The health-card issue window "门诊病人建卡登记" (厦门健康卡登记, F3): a new outpatient whose visit
// card is a regional health card (kind "YB-XMJK"). A formal or a temporary card is written through
// the health-card exchange at confirm; a card another hospital issued is read through it when its
// kind is chosen and its holder fills the window. The card is then read, stocked and saved with the
// patient in one unit through the card-issue rules of cards/cardissue.h with this window's settings.
#include "cards/cardissue.h"
#include "cards/cardissueform.h"
#include "cards/healthcard.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class TAddressPicker;

inline const QString kHealthCardKindCode = QStringLiteral("YB-XMJK");

// The three kinds of health card and their exchange flags "1", "2", "3".
enum class HealthCardKind { Formal, Temporary, Outside };
QString HealthCardFlag(HealthCardKind kind);
// The kind texts SetMode takes: "正式卡建卡", "临时卡建卡", "外院卡建卡".
QString HealthCardKindText(HealthCardKind kind);

// The card issue's checks with this window's settings: no empty age or untouched birth date, no
// address or guardian rule, the minimum deposit only for the record-book fee.
CardIssueCheckContext HealthCardCheckContext();

// The holder a new card is written for, from the window's entry: identity type "01" for "身份证",
// else "02"; the village as address, the home phone as telephone, the sex as shown.
HealthCardHolder HealthCardHolderOf(const CardIssueEntry& e);

// The holder of a card brought in, as the window shows it: ID type "身份证" for "01", else
// "其他证件"; sex "男", "女", else "未知"; the birth date today when the reply has none (or one that
// is no date).
struct OutsideHealthCard {
    QString idType, idNo, name, sex, village, phone, cardNo, deptId;
    QDate birthDate;
};
OutsideHealthCard ReadOutsideHolder(const HealthCardHolder& reply, const QString& cardNo, const QString& deptId,
                                    const QDate& today);

// The stocking of the health card read at confirm: a card of another hospital (the outside kind
// with a DEPTID other than this hospital's) as "9" without deposit, any other as "B" with the card
// deposit fee item; face number DEPTID + "#" + the health-card number.
StockRequest HealthCardStock(bool outsideKind, const QString& deptId, const QString& healthCardNo, const QString& innerNo,
                             const QString& cardNo);

// A formal or temporary card the exchange wrote, kept by the window for a retry of its save: the
// holder it was written for, the reply's card number and hospital, and its journal row.
struct IssuedHealthCard {
    QString flag;
    HealthCardHolder holder;
    QString cardNo, deptId;
    qint64 journalId = 0;
    bool ServesFor(const QString& forFlag, const HealthCardHolder& forHolder) const;
};

// Writes a new card through the exchange with its journal on the short connection (the row before
// the library is asked, the reply after). 0 with `card` filled; the exchange's result otherwise (it
// has shown its warning). A reply without card number fills `card` with none and answers 0. A
// missing DEPTID is this hospital's. Journal errors propagate (then the library is never asked);
// a library that does not load is shown and answers -1.
int IssueHealthCard(const HealthCardReader& reader, const QString& flag, const HealthCardHolder& holder,
                    IssuedHealthCard& card);
// Inside the save's unit: the journal row's card now has its patient.
void MarkHealthCardSaved(const IssuedHealthCard& card, qint64 patientId, const QString& visitCardNo);

class TfrmMZSF_BuyCardInfo_XMJKK : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_BuyCardInfo_XMJKK(QWidget* parent = nullptr);

    // Only "外院卡建卡" does anything: the card brought in is read and its holder fills the window.
    void SetMode(const QString& kindText);
    void ClearPatientFields();
    QString NewRecordNumber();
    void PrintIssuePrepayReceipt(const CardIssueEntry& e);
    void BtnConfirmClick();
    void OpenAddressPicker(int level);
    CardIssueEntry Entry() const;

    // The hospital of the last exchange's card.
    QString HealthCardDeptId;
    int StaffNo = -1;
    qint64 PrepayDocumentNo = 0;
    CardIssueResult LastSave;
    // The card written for the holder on screen, until it is saved with him or the kind changes.
    IssuedHealthCard Issued;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void open();
    void kindClicked(HealthCardKind kind);
    HealthCardKind checkedKind() const;
    void readOutsideCard();
    void changed();
    void updateConfirm();
    void birthDateChanged();
    void ageChanged();
    void payKindChanged();
    bool recordNumberLeft();
    void enterPressed(QWidget* field);
    bool issueCard(CardIssueEntry& e);
    void afterSave(const CardIssueEntry& e);
    void setSex(const QString& sex);
    QLineEdit* edit(const char* name) const { return fields_.edit(name); }
    QComboBox* combo(const char* name) const { return fields_.combo(name); }

    IssueFields fields_;
    QDateEdit* birth_;
    QRadioButton* kinds_[3];
    HealthCardKind kind_ = HealthCardKind::Formal;
    QRadioButton* cash_;
    QRadioButton* transfer_;
    QCheckBox* recordBookFee_;
    QCheckBox* preferential_;
    QPushButton* confirm_;
    TAddressPicker* addressPicker_;
    bool opened_ = false;
    bool saving_ = false;
    bool changing_ = false;
};
