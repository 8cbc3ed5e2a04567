#pragma once
// The health-card exchange: the card library reads a health card's holder, or writes a new holder
// to a card, taking its input from request_ykt.txt and leaving its answer in reply_ykt.txt, both in
// the program folder (GBK).
#include <QString>

// Reader 1 as the card settings give it.
struct HealthCardReader {
    QString model;
    int port = 0;
    int yb96 = 0;
};

// Reader 1 of the card settings (CardReaderState) in the library mode of Login.INI's YB96.
HealthCardReader HealthCardFirstReader();

// The holder, sent and read back.
struct HealthCardHolder {
    QString idType, idNumber, name, sex, birthDate, address, telephone;
};

// Flag "1" new holder of a formal card, "2" of a temporary card, "3" read the holder of a card
// brought in. 0 with the holder, card number and department from the reply; the library's error
// code (shown as a warning); -1 when the library file is missing. A library that does not load
// throws EIckLibraryError.
int HealthCardExchange(const HealthCardReader& reader, const QString& flag, HealthCardHolder& holder, QString& cardNo,
                       QString& deptId);
