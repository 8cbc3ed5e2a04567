#pragma once
// The button "读身份证(&S)" of the card-issue window with the identity-card reader: reads the card
// and gives the window the values of its fields. The window stays unchanged after any failure.
#include <QDate>
#include <QString>

// The reader port: Login.INI of the program folder, [other] EDSFZUSB, default 1001.
int IdCardReaderPort();

// The nation's name for its code (XT_MZ0000); "汉族" for a code it does not hold.
QString GetNationName(const QString& code);

// The values the window puts into its fields, in the order it fills them.
struct IdentityCardFields {
    QString name;
    QString sex;         // "男" for sex code "1", otherwise "女"
    QString nationName;
    int age = 0;         // this year of the program clock minus the year of birth
    QDate birthDate;     // the exact date from the card, set after the age
    QString address;
    QString idNumber;
};

// Reads the card on the configured port through the library of the program folder. False after
// any failure, which has been shown in the error box: the library's or the reader's message.
bool ReadIdentityCardFields(IdentityCardFields& fields);
