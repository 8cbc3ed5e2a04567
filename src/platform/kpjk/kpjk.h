#pragma once
// The invoicing system's library as the program calls it. The library file is the one set
// (SetKpjkLibraryPath), else Login.INI [PLATFORM] KPJK, else KpjkLibraryName() next to the
// program. It is loaded at the first call and stays loaded; each entry is looked up at its first
// call. A library that cannot be loaded or an entry it lacks throws EKpjkLibraryError with a
// message that names it.
//
// Texts go to the library in GBK; what comes back is cut to the buffer (a negative length gives
// an empty text, one beyond the buffer the whole buffer) and decoded with replacement characters.
#include "platform/kpjk/kpjk_api.h"

#include <QString>
#include <stdexcept>

class EKpjkLibraryError : public std::runtime_error {
public:
    explicit EKpjkLibraryError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

QString KpjkLibraryName();
QString KpjkLibraryPath();
// An empty path goes back to the configured one; the loaded library is released.
void SetKpjkLibraryPath(const QString& path);
// True when the library has been loaded in this run.
bool KpjkLibraryLoaded();

namespace kpjk {
int PConnect();
int PAdvConnect(const QString& user, const QString& password, const QString& account);
QString PGetCardh();
QString PGetCurPh(const QString& ticketType);
QString PZrPj(const QString& invoiceText, int printMode, const QString& ticketType);
QString PDelPj(const QString& ticketReference);
void PDisConnect();

// The text of the first `reported` bytes of a buffer of `size` bytes (clamped to 0..size, and to
// the first zero byte), decoded from GBK with replacement.
QString BufferText(const char* buffer, int size, int reported);
}  // namespace kpjk
