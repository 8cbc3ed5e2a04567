#pragma once
// Reading a visit or staff card: a magnetic card swiped into a card-number edit, or an IC card read
// through the card library on the configured readers (cards/cardreader.h). The result of the last
// read stays in CardReadState; every failed read clears the numbers it touched.
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

struct TCardReadState {
    QString CardNo;      // ICKH00
    QString InnerNo;     // ICKNBH; the card number for magnetic cards and insurance-program reads
    QString FaceNo;      // KMH000 of a swiped card
    QString PatientId;   // BRID00 of a swiped card
    QString RecordNo;    // BRBLH0 of that patient
    QString Source;      // "CK" swipe, "ICK" IC card
    QDateTime SwipeBeginTime;
};
extern TCardReadState CardReadState;

// The hospitals at which the last hospital IC card number is handed to the file "dk.txt" in
// [OTHER] YNDKWJML (site configuration; empty: nowhere).
extern QStringList CardNumberFileSiteCode;

// A swipe typed by a keyboard-wedge reader into `edit` (a line edit or TUserMaskEdit), called
// with every key from the edit's key-press handler before the edit takes it. True when Enter ended
// a swipe that was converted and found: the edit then shows the card number (outputChoice "1"),
// the face number ("0") or the record number (any other). Required states: "1" valid, "0"
// blank, "2" valid and longer than 7 characters, "9" a card of this hospital without a look-up.
bool ReadPatientCard(const QString& requiredState, const QString& outputChoice, QWidget* edit, int& key);
// ReadPatientCard for a valid card shown by its number; the edit is emptied when the read fails
// with an exception.
void ReadSwipedCardNumber(QWidget* edit, int& key);

// Purposes of an IC read: "0" staff card, "1" patient card, "2" insurance kinds only, "3"
// hospital kinds only. True when a number was read into CardReadState.CardNo/InnerNo; `kind`
// gets the kind read (or the last one tried).
bool ReadCardNumber(const QString& purpose, QString& kind);
// ReadCardNumber and the card's row in IC_YHXX00 (any state).
bool ReadCardRecord(const QString& purpose, QString& cardNo, int& staffId, int& state, QString& faceNo,
                    QString& patientId);
// Only a card in state '1'; any other state is shown.
bool ReadValidCard(const QString& purpose, QString& cardNo, int& staffId, QString& faceNo, QString& patientId);
void ShowCardStatus(int state);
