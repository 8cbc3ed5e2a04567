#pragma once
// The card check of the business windows: reads the patient's IC card and accepts it only when the
// card and the patient's account are in order, plus the small card set-ups and queries around it.
#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

struct TCheckedCard {
    QString CardNo;     // number of the last card checked (kept when refused)
    QString InnerNo;    // its inner number (the face number after ReadCardRecordChecked)
    QString PatientId;  // BRID00 of that card
    int StaffId = 0;    // YGBH00 (ReadCardRecordChecked only)
    int State = 0;      // ZT0000 (ReadCardRecordChecked only)
};
extern TCheckedCard CheckedCard;

// The card number when the card is accepted, empty otherwise (also in cardNo). Every caller passes
// the purpose "1". Shows its own messages and never throws.
QString ReadCardChecked(const QString& purpose, QString& cardNo);
// The card number when the card is in IC_YHXX00 in any state; the caller judges the state.
QString ReadCardRecordChecked(const QString& purpose, QString& cardNo);
// False when the card now in the reader is refused or is not the one shown (only for IC-read
// patients and with SF_COMMIT_READICK on).
bool CheckCardMatchesPatient(const QString& shownCardNo);
QString GetPatientCardNo(qint64 patientId);

// The card edit and its read button set up from the card kinds in use.
void SetupCardEdit(QWidget* readButton, QLineEdit* edit);
void SetupCardControls(QWidget* readButton, QLineEdit* edit, const QColor& readOnlyColour);
bool HasIcCardKinds();
// 0 no magnetic kind, 1 "JMCK", 2 "CK" that may be typed, 3 "CK" swiped only.
int GetCardInputMode();
// kind 1 hospital card, 2 insurance card.
void PromptInsertCard(int kind);
void FocusCardEditForSwipe(QWidget* edit);
// 0 no valid card, 1 IC card, 2 magnetic card.
int GetPatientCardClass(const QString& patientId);
bool PatientHasActiveCard(const QString& patientId);
bool CheckCardBelongsToPatient(const QString& purpose, const QString& patientId);
bool IsRegistrationCategoryZero(const QString& registrationNo);
