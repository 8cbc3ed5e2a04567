#pragma once
// "本院员工购卡登记": a visit card (and a first deposit) for a staff member whose patient record is
// linked to his staff record.
#include <QDate>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;
class TExpandComboBox;
class TInputEditBDE;

struct StaffPatient {
    bool found = false;
    qint64 patientId = 0;
    int staffNo = 0;
    QString name, sex, nation, recordNo, idType, idNo, marital, caseNo, country, occupation, bloodType;
    QString feeClass, region, health, workStatus, address, phone, postcode;
    QDate birthDate;
    bool hasValidCard = false;
};

// The staff look-up over VW_SF_YGBM00 (badge, name, pinyin, wubi, department; the staff number as a
// hidden sixth column when asked), with the operator's defaults and 30 rows.
void SetupStaffPicker(TInputEditBDE* picker, bool withStaffNo);

// The first staff member's patient record matching the filled conditions (badge, name, sex; each
// bound), and whether he holds a valid card already.
StaffPatient FindStaffPatient(const QString& badge, const QString& name, const QString& sex);

struct StaffCardSave {
    StaffPatient patient;           // as edited in the window
    QString cardNo, password, accountCategory, amountText, payKind;  // "现金" or "转帐"
    QString alarmLimit, stopLimit, allowedArrears, chequeNo, bank, unit, receiptNo;
};
struct StaffCardResult {
    bool saved = false;
    qint64 documentNo = 0;
    QString receiptNo, message;
};
// SP_SF_YGICKH_REG000 in a unit of its own: committed on success, rolled back on a refusal or
// error (shown). The receipt prints only after the commit.
StaffCardResult SaveStaffCard(const StaffCardSave& s);

class TfrmMZSF_YGGICK : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMZSF_YGGICK(QWidget* parent = nullptr);
    void Search();
    void Confirm();
    StaffPatient Patient;
    StaffCardResult LastSave;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit(const char* name) const;
    void updateConfirm();
    TInputEditBDE* badge_;
    TExpandComboBox* category_;
    QRadioButton* cash_;
    QPushButton* read_;
    QPushButton* confirm_;
};
