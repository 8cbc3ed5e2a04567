#pragma once
// The one place where text meets the GBK bytes of outside files, libraries and printer columns.
// Widths and cut positions of those formats count GBK bytes: a Chinese character is two.
#include <QByteArray>
#include <QString>

namespace gbk {

// Characters GBK cannot hold become "?" (one byte), so byte counts stay predictable.
QByteArray encode(const QString& text);
// Invalid byte sequences become U+FFFD; a decoder never fails.
QString decode(const QByteArray& bytes);

// Length of the text in GBK bytes.
int byteLength(const QString& text);

// The first `bytes` GBK bytes of the text. A double-byte character that would be split is dropped
// whole, so the result is never longer than asked and never ends in half a character.
QString leftBytes(const QString& text, int bytes);

// True when every character of the text has a GBK form.
bool representable(const QString& text);

}  // namespace gbk
