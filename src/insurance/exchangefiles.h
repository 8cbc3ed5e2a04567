#pragma once
// File helpers the exchange shares between its request/reply files and the card reads through
// the interface programs. Names are matched without regard to letter case: the peers write
// "Request.txt" and "request.txt" alike.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace insurance_files {
// The insurance exchange folder in use and the rural co-operative folder.
QString insuranceFolder();
QString ruralCoopFolder();
// Removes every file of that name in any letter case.
void removeNoCase(const QString& folder, const QString& name);
// The file's path when it exists in any letter case, else empty.
QString existingNoCase(const QString& folder, const QString& name);
// GBK lines ended by CR LF, written whole (a temporary file renamed into place).
bool writeLines(const QString& folder, const QString& name, const QStringList& lines);
bool readBytes(const QString& path, QByteArray& bytes);
// Lines of a text ended by CR LF, LF or CR; no empty last entry for a final line end.
QStringList splitLines(const QString& text);
// True when the bytes are GBK throughout; the text is decoded either way.
bool isGbkText(const QByteArray& bytes, QString& text);
}  // namespace insurance_files
