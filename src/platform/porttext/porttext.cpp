/*
 * Writes GBK text to whatever stands behind a port name. PortTargetOf resolves the name, and a
 * PortTextFile then goes through Rewrite, any number of writes and Close. Bytes for a device or
 * file go out at each write, while those for a queue gather in job_ and reach lp only at Close.
 * The overrides are shared by the whole process and are consulted at each Rewrite.
 */
#include "platform/porttext/porttext.h"

#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"

#include <QHash>
#include <QProcess>

EPortTextError::EPortTextError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

// Keys are trimmed upper-case port names, so "lpt1 " and "LPT1" share one entry.
QHash<QString, PortTarget>& portOverrides() {
    static QHash<QString, PortTarget> m;
    return m;
}

QString targetText(const PortTarget& t) {
    switch (t.kind) {
        case PortTarget::Cups: return QStringLiteral("cups:") + t.name;
        case PortTarget::File: return QStringLiteral("file:") + t.name;
        default: return t.name;
    }
}

}  // namespace

// The prefix is matched in any letter case and blanks around the name are dropped: " CUPS: Slip "
// gives a queue named "Slip". A text without a known prefix keeps the default kind, Device.
PortTarget ParsePortTarget(const QString& text) {
    const QString v = text.trimmed();
    PortTarget t;
    auto after = [&](const char* prefix) { return v.mid(qsizetype(qstrlen(prefix))).trimmed(); };
    if (v.startsWith(QLatin1String("cups:"), Qt::CaseInsensitive)) {
        t.kind = PortTarget::Cups;
        t.name = after("cups:");
    } else if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        t.kind = PortTarget::File;
        t.name = after("file:");
    } else if (v.startsWith(QLatin1String("device:"), Qt::CaseInsensitive)) {
        t.name = after("device:");
    } else {
        t.name = v;
    }
    return t;
}

PortTarget PortTargetOf(const QString& port) {
    const QString key = port.trimmed().toUpper();
    if (const auto it = portOverrides().constFind(key); it != portOverrides().constEnd()) return *it;
    const IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("Login.INI")));
    const QString configured = ini.ReadString(QStringLiteral("Printer"), key, QString());
    if (!configured.trimmed().isEmpty()) return ParsePortTarget(configured);
    // "LPT2" gives /dev/lp1; "COM1" keeps an empty name, which Rewrite reports as a port that is
    // not set.
    PortTarget t;
    // LPT1 is the first parallel port, /dev/lp0; other names have no device.
    if (key.startsWith(QLatin1String("LPT"))) t.name = QStringLiteral("/dev/lp%1").arg(key.mid(3).toInt() - 1);
    return t;
}

void SetPortTarget(const QString& port, const PortTarget& target) { portOverrides().insert(port.trimmed().toUpper(), target); }
void ClearPortTargets() { portOverrides().clear(); }

QString Blanks(int n) { return n > 0 ? QString(n, u' ') : QString(); }

// With width 5 both "AB" and one Chinese character of two bytes get three blanks. A longer text
// makes the count negative, and Blanks then adds nothing.
QString PadBytes(const QString& text, int width) { return text + Blanks(width - gbk::byteLength(text)); }

PortTextFile::PortTextFile(QString port) : port_(std::move(port)) {}

PortTextFile::~PortTextFile() {
    if (!open_) return;
    // An exception that leaves a destructor ends the program. For a queue this Close still sends
    // the text gathered so far, even when an error elsewhere ended the scope early.
    try {
        Close();
    } catch (...) {
    }
}

void PortTextFile::fail(const QString& what) const {
    throw EPortTextError(QStringLiteral("%1 (%2): %3").arg(port_, targetText(target_), what));
}

void PortTextFile::Rewrite() {
    // A port still open is finished first, so for a queue the earlier text goes out as a job of
    // its own.
    if (open_) Close();
    target_ = PortTargetOf(port_);
    written_ = 0;
    job_.clear();
    if (target_.name.isEmpty()) fail(QStringLiteral("没有设置打印端口"));
    if (target_.failAtOpen) fail(QStringLiteral("端口不能打开"));
    if (target_.kind != PortTarget::Cups) {
        file_ = std::make_unique<QFile>(target_.name);
        // A device file is opened for writing as it stands; a plain file starts empty.
        const QIODevice::OpenMode mode =
            target_.kind == PortTarget::File ? (QIODevice::WriteOnly | QIODevice::Truncate) : QIODevice::WriteOnly;
        // Opening for writing would otherwise create a plain file under the device's name, and the
        // text would go there unnoticed.
        if (target_.kind == PortTarget::Device && !QFile::exists(target_.name)) fail(QStringLiteral("端口不存在"));
        // Unbuffered, so a write error shows in put at the text concerned and not later at the
        // flush.
        if (!file_->open(mode | QIODevice::Unbuffered)) {
            const QString why = file_->errorString();
            file_.reset();
            fail(QStringLiteral("端口不能打开：") + why);
        }
    }
    // Set last: after a failed opening IsOpen stays false and the destructor has nothing to close.
    open_ = true;
}

void PortTextFile::put(const QByteArray& bytes) {
    if (!open_) fail(QStringLiteral("端口没有打开"));
    QByteArray out = bytes;
    bool cut = false;
    // With failAfterBytes 10 and 8 bytes written, a text of 5 is cut to 2, those are written and
    // counted, and then the write fails. Reaching exactly 10 is still accepted.
    if (target_.failAfterBytes >= 0 && written_ + out.size() > target_.failAfterBytes) {
        out.truncate(int(qMax<qint64>(0, target_.failAfterBytes - written_)));
        cut = true;
    }
    if (target_.kind == PortTarget::Cups) {
        job_ += out;
    } else if (!out.isEmpty() && file_->write(out) != out.size()) {
        fail(QStringLiteral("写端口出错：") + file_->errorString());
    }
    // For a queue this counts bytes gathered, before lp has received them.
    written_ += out.size();
    if (cut) fail(QStringLiteral("写端口出错：打印机没有响应"));
}

void PortTextFile::WriteLine(const QString& text) { put(gbk::encode(text) + QByteArrayLiteral("\r\n")); }
void PortTextFile::Write(const QString& text) { put(gbk::encode(text)); }

void PortTextFile::Close() {
    if (!open_) fail(QStringLiteral("端口没有打开"));
    // Cleared before anything below can throw, so the destructor does not try to close a second
    // time.
    open_ = false;
    if (target_.kind != PortTarget::Cups) {
        const bool flushed = file_->flush();
        // Read now, because the file object is gone when the message is built.
        const QString why = file_->errorString();
        file_->close();
        file_.reset();
        if (!flushed) fail(QStringLiteral("写端口出错：") + why);
        return;
    }
    // One raw job per open and close; the arguments go to lp as a list, never through a shell.
    QProcess lp;
    // The final "-" makes lp read the job from its standard input, and "raw" passes the bytes on
    // unfiltered.
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), target_.name, QStringLiteral("-o"), QStringLiteral("raw"),
                                    QStringLiteral("-s"), QStringLiteral("-")});
    if (!lp.waitForStarted(5000)) fail(QStringLiteral("不能启动打印命令 lp"));
    lp.write(job_);
    // The end of input tells lp that the job is complete; without it lp would keep waiting and the
    // limit below would run out.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(30000)) {
        lp.kill();
        lp.waitForFinished(1000);
        fail(QStringLiteral("打印队列没有响应"));
    }
    job_.clear();
    // The exit code means something only after a normal exit, so a crash of lp counts as a refusal
    // too.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        fail(QStringLiteral("打印队列拒绝了打印任务") + (err.isEmpty() ? QString() : QStringLiteral("：") + err));
    }
}
