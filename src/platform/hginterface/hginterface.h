#pragma once
// The railway scheme's interface library as the program calls it. The library file is the one
// set (SetHgLibraryPath), else Login.INI [PLATFORM] HGINTERFACE, else HgLibraryName() next to the
// program. Loading it resolves every entry at once; a file that does not load or an entry it lacks
// throws std::runtime_error with the loader's reason.
//
// Texts go to the library in GBK; a buffer the library fills is read to its first zero byte and
// never past its HG_BUFFER_LEN bytes.
#include "platform/hginterface/hginterface_api.h"

#include <QByteArray>
#include <QString>
#include <memory>

QString HgLibraryName();
QString HgLibraryPath();
// An empty path goes back to the configured one.
void SetHgLibraryPath(const QString& path);

// A value read from a library buffer: its code, its text and, when the bytes cannot be taken as a
// value (no zero byte within the buffer, or no GBK), why not.
struct THgText {
    int Code = 0;
    QString Text;
    QString Fault;
};

class HgLibrary {
public:
    // Loads the library of HgLibraryPath(); throws std::runtime_error with the reason.
    HgLibrary();
    ~HgLibrary();
    HgLibrary(const HgLibrary&) = delete;
    HgLibrary& operator=(const HgLibrary&) = delete;

    long newinterface();
    int init(long h, const QString& server, int port, const QString& servlet);
    int start(long h, int funcNo);
    int putcol(long h, const QString& name, const QString& value);
    int setresultset(long h, const QString& dataset);
    int put(long h, int row, const QString& column, const QString& value);
    int run(long h);
    THgText getbyname(long h, const QString& name);
    int getrowcount(long h);
    int nextrow(long h);
    QString getmessage(long h);
    int set_ic_commport(long h, int port);
    int destoryinterface(long h);

    // The text of a buffer of HG_BUFFER_LEN bytes, or the fault that keeps it from being one.
    static THgText BufferText(const char* buffer, int code);

private:
    struct Entries;
    std::unique_ptr<Entries> e_;
};
