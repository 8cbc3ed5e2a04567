#pragma once
// The checks of an IC card number as the card library read it, before the number is looked up,
// written back to the card or handed to dk.txt.
#include <QString>

// True for the numbers the library reads from an unwritten or wiped card.
bool IsBlankCardNumber(const QString& number);
// The position of the first character a card number may not hold (only 0-9, A-Z and "@"), or -1.
int BadCardCharacter(const QString& number);
