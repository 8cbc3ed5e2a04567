/*
 * Binds the interface library at run time and forwards calls to it, turning texts into GBK on the
 * way in and back on the way out. The constructor finds the file, loads it and fills a table of
 * typed function pointers, which the methods then call through. Result codes pass through
 * unchanged, so judging them is left to the caller. Handles are not tracked here: whoever calls
 * newinterface must also call destoryinterface while the object still exists.
 */
#include "platform/hginterface/hginterface.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "platform/platformlibrary.h"

#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace {
// Shared by the whole process; a change affects only HgLibrary objects constructed afterwards.
QString g_hgPath;
}

QString HgLibraryName() { return QStringLiteral("libHG_interface.so"); }

QString HgLibraryPath() {
    if (!g_hgPath.isEmpty()) return g_hgPath;
    // The file is read anew on each call, and a value of blanks alone counts as not configured.
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")));
    const QString configured = ini.ReadString(QStringLiteral("PLATFORM"), QStringLiteral("HGINTERFACE"), QString()).trimmed();
    if (!configured.isEmpty()) return IniFile::toLocalPath(configured, ProgramFolder());
    return FindFileNoCase(ProgramFolder(), HgLibraryName());
}

void SetHgLibraryPath(const QString& path) { g_hgPath = path; }

// The pointers lead into the loaded library, so they are usable only while lib keeps it loaded.
struct HgLibrary::Entries {
    std::unique_ptr<PlatformLibrary> lib;
    newinterface_Fn newinterface = nullptr;
    init_Fn init = nullptr;
    start_Fn start = nullptr;
    putcol_Fn putcol = nullptr;
    setresultset_Fn setresultset = nullptr;
    put_Fn put = nullptr;
    run_Fn run = nullptr;
    getbyname_Fn getbyname = nullptr;
    getrowcount_Fn getrowcount = nullptr;
    nextrow_Fn nextrow = nullptr;
    getmessage_Fn getmessage = nullptr;
    set_ic_commport_Fn set_ic_commport = nullptr;
    destoryinterface_Fn destoryinterface = nullptr;
};

HgLibrary::HgLibrary() : e_(std::make_unique<Entries>()) {
    const QString path = HgLibraryPath();
    // Checked before loading, so that a missing file gets its own message instead of the loader's.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw std::runtime_error(QStringLiteral("找不到文件%1").arg(path.isEmpty() ? HgLibraryName() : path).toStdString());
    try {
        e_->lib = std::make_unique<PlatformLibrary>(path, QStringLiteral("不能加载%1").arg(path));
    } catch (const std::runtime_error& ex) {
        // dlerror clears the reason as it returns it and may give null, so it is called once and
        // tested.
        const char* why = dlerror();  // the loader's own reason, kept since the failed dlopen
        throw std::runtime_error(std::string(ex.what()) + (why ? std::string(": ") + why : std::string()));
    }
    const PlatformLibrary& l = *e_->lib;
    e_->newinterface = l.Require<newinterface_Fn>("newinterface");
    e_->init = l.Require<init_Fn>("init");
    e_->start = l.Require<start_Fn>("start");
    e_->putcol = l.Require<putcol_Fn>("putcol");
    e_->setresultset = l.Require<setresultset_Fn>("setresultset");
    e_->put = l.Require<put_Fn>("put");
    e_->run = l.Require<run_Fn>("run");
    e_->getbyname = l.Require<getbyname_Fn>("getbyname");
    e_->getrowcount = l.Require<getrowcount_Fn>("getrowcount");
    e_->nextrow = l.Require<nextrow_Fn>("nextrow");
    e_->getmessage = l.Require<getmessage_Fn>("getmessage");
    e_->set_ic_commport = l.Require<set_ic_commport_Fn>("set_ic_commport");
    e_->destoryinterface = l.Require<destoryinterface_Fn>("destoryinterface");
}

// Defined here because unique_ptr needs the complete Entries type to delete it.
HgLibrary::~HgLibrary() = default;

THgText HgLibrary::BufferText(const char* buffer, int code) {
    THgText t;
    t.Code = code;
    // The search stops at the buffer's end, so the caller must pass a full HG_BUFFER_LEN bytes.
    // For "12.50" followed by a zero byte, the difference below is 5 and five bytes are decoded. A
    // zero in first place gives an empty Text without a Fault, which is a valid value.
    const void* nul = std::memchr(buffer, '\0', HG_BUFFER_LEN);
    if (!nul) {
        t.Fault = QStringLiteral("返回值超过%1字节").arg(HG_BUFFER_LEN);
        return t;
    }
    const QByteArray bytes(buffer, static_cast<int>(static_cast<const char*>(nul) - buffer));
    t.Text = gbk::decode(bytes);
    if (t.Text.contains(QChar(QChar::ReplacementCharacter))) {
        // One undecodable character discards the whole text, so no partly garbled value reaches
        // the caller.
        t.Text.clear();
        t.Fault = QStringLiteral("返回值不是GBK文本");
    }
    return t;
}

long HgLibrary::newinterface() { return e_->newinterface(); }

int HgLibrary::init(long h, const QString& server, int port, const QString& servlet) {
    // The encoded temporaries live until the call returns; the library's pointers to them are
    // valid only that long.
    return e_->init(h, gbk::encode(server).constData(), port, gbk::encode(servlet).constData());
}

int HgLibrary::start(long h, int funcNo) { return e_->start(h, funcNo); }

int HgLibrary::putcol(long h, const QString& name, const QString& value) {
    return e_->putcol(h, gbk::encode(name).constData(), gbk::encode(value).constData());
}

int HgLibrary::setresultset(long h, const QString& dataset) { return e_->setresultset(h, gbk::encode(dataset).constData()); }

int HgLibrary::put(long h, int row, const QString& column, const QString& value) {
    return e_->put(h, row, gbk::encode(column).constData(), gbk::encode(value).constData());
}

int HgLibrary::run(long h) { return e_->run(h); }

THgText HgLibrary::getbyname(long h, const QString& name) {
    QByteArray buf(HG_BUFFER_LEN, '\0');
    const int code = e_->getbyname(h, gbk::encode(name).constData(), buf.data());
    // On failure the buffer is ignored and Fault stays empty too, so callers must test Code before
    // Text.
    if (code < 0) return THgText{code, QString(), QString()};
    return BufferText(buf.constData(), code);
}

int HgLibrary::getrowcount(long h) { return e_->getrowcount(h); }
int HgLibrary::nextrow(long h) { return e_->nextrow(h); }

QString HgLibrary::getmessage(long h) {
    QByteArray buf(HG_BUFFER_LEN, '\0');
    // The result code is dropped; if the library writes nothing, the zero-filled buffer yields an
    // empty message.
    e_->getmessage(h, buf.data());
    const THgText t = BufferText(buf.constData(), 0);
    // A fault takes the place of the message, so the caller has something to show.
    return t.Fault.isEmpty() ? t.Text : t.Fault;
}

int HgLibrary::set_ic_commport(long h, int port) { return e_->set_ic_commport(h, port); }
int HgLibrary::destoryinterface(long h) { return e_->destoryinterface(h); }
