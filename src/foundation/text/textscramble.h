#pragma once
// The scrambled form in which short secrets (card, account and approval passwords, the passwords of
// the invoicing system and the insurance front database) are stored. It is the system's own
// format: texts written by earlier runs must read back, and some windows compare a freshly
// scrambled input with a stored value, so every program sharing the database must use the same
// settings. The form hides a text from a casual look; it is no protection against anyone who has
// the settings.
#include <QByteArray>
#include <QString>
#include <array>

class IniFile;

struct TTextScrambleSettings {
    // The rolling key: 8 printable ASCII characters of which the first 7 are used.
    QByteArray Key = QByteArrayLiteral("Kv7#qP2x");
    // Group reorderings: character j of a scrambled group is character Perm[j] of the plain group.
    std::array<int, 5> Perm5{2, 4, 0, 3, 1};
    std::array<int, 4> Perm4{3, 1, 0, 2};
    std::array<int, 3> Perm3{1, 2, 0};
    // Ten decimal digits that stand for the empty text (also the old credential format's marker).
    QByteArray EmptyMarker = QByteArrayLiteral("7305916248");
};
// The settings in use; the defaults are the shipped values.
extern TTextScrambleSettings TextScrambleSettings;

// Takes [Scramble] Key, EmptyMarker and Perm5/Perm4/Perm3 of a site settings file when present and
// well formed (8 printable ASCII characters; 10 digits; "2,4,0,3,1"); anything else keeps the value
// in use. False when a value was present but refused.
bool ReadTextScrambleSettings(const IniFile& ini);

// Printable ASCII (letters, digits, "+", "/"), as many characters as the unpadded Base64 form of
// the text's GBK bytes. The empty text is scrambled as the empty-text marker.
QString ScrambleText(const QString& plain);
// The plain text back; the empty-text marker gives the empty text. Never throws: a damaged text
// gives whatever its characters decode to.
QString UnscrambleText(const QString& scrambled);
