#pragma once
// The slip library as the program calls it. The library file is the one set (SetPjdyLibraryPath),
// else Login.INI [Printer] PJDY, else PjdyLibraryName() next to the program. It is loaded at the
// first call of any entry and each entry is looked up at its own first call; a library that cannot
// be loaded or an entry it lacks throws EPjdyLibraryError with a message that names it.
#include "platform/pjdy/pjdy_api.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

class EPjdyLibraryError : public std::runtime_error {
public:
    explicit EPjdyLibraryError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

QString PjdyLibraryName();
QString PjdyLibraryPath();
// An empty path goes back to the configured one; the loaded library and entries are released.
void SetPjdyLibraryPath(const QString& path);

// A text as a length-byte GBK string: at most 255 bytes, cut between two characters.
QByteArray PjdyShortText(const QString& text);

namespace pjdy {
// `texts`: the fifteen texts in the library's order; an empty text is passed as a null pointer.
void Print_MZGHD(int kind, const QStringList& texts, int value);
// `texts`: the thirteen receipt texts.
void MZSF_MZYJJD0_Print(int layout, int movement, int preview, const QStringList& texts);
// `texts`: the thirty-one receipt fields.
void Print_MZFP(const QStringList& texts);
}  // namespace pjdy
