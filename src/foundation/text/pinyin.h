#pragma once
// Pinyin initials of names for the pinyin lines of printed slips.
#include <QString>

// One character out per character in: a first-level GB2312 character (GBK B0A1 to D7F9) becomes
// the capital initial of its pinyin; every other character stays as it is.
QString GetPinyinInitials(const QString& text);
