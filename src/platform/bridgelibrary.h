#pragma once
// A scheme bridge library as the program calls it: found by the Login.INI [PLATFORM] key of the
// library, else by its file name next to the program; loaded at its first call (never at start)
// and kept for the run; each entry looked up at its first call. A library that is missing or does
// not load, or an entry it lacks, throws EBridgeLibraryError naming it.
//
// Texts go to a library as zero-terminated GBK bytes; what comes back in a buffer is read up to
// its first zero byte and never past the buffer.
#include "platform/platformlibrary.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

class EBridgeLibraryError : public std::runtime_error {
public:
    explicit EBridgeLibraryError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class BridgeLibrary {
public:
    // `platformKey`: the Login.INI [PLATFORM] key; `fileName`: the default file next to the program;
    // `title`: the library's name in messages.
    BridgeLibrary(QString platformKey, QString fileName, QString title);

    QString path() const;
    // An empty path goes back to the configured one; a loaded library is released.
    void setPath(const QString& path);
    bool loaded() const { return library_ != nullptr; }

    // The entry point; loads the library at the first call.
    template <typename Fn>
    Fn entry(const char* name) {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    void* symbol(const char* name);

    QString key_, fileName_, title_, path_;
    std::unique_ptr<PlatformLibrary> library_;
    std::map<std::string, void*> entries_;
};

// A caller's buffer of `size` bytes, with a guard byte beyond it the library may not reach.
inline QByteArray BridgeBuffer(int size) { return QByteArray(size + 1, '\0'); }
// The text of a buffer of `size` bytes: up to its first zero byte, at most `size` bytes, from GBK.
QString BridgeBufferText(const QByteArray& buffer, int size);
