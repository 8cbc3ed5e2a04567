#pragma once
// Resident identity numbers: the old 15-digit form widened to 18 digits with the check character
// of ISO 7064 MOD 11-2.
#include <QString>

// The check character of the first 17 digits: "1", "0", "X", "9" ... "2" for sums 0 to 10 modulo
// 11 (upperX false gives a lower-case "x"). A null QChar when the text is not 17 digits.
QChar IdNumberCheckChar(const QString& first17, bool upperX = true);

// Card reading: exactly 15 characters become "19"-widened 18 with a lower-case "x"; any other
// text, or non-digits, give the empty text.
QString ConvertIdNo15To18(const QString& id);
// Card issue: a trimmed text of 15 characters becomes 18 (century "18" for sequence codes 995 and
// above, else "19"; upper-case "X"); any other text is returned unchanged. Non-digits throw
// std::invalid_argument.
QString ExpandIdNumber15To18(const QString& id);
