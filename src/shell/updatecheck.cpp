#include "shell/updatecheck.h"

#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <optional>
#include <sys/stat.h>

namespace {

const QString kUpdateIni = QStringLiteral("AutoUpdate.ini");
const QString kFileList = QStringLiteral("UpdateFileList.ini");

// The file age as the comparison knows it: whole seconds of the last write (shares keep no finer
// times); none for a missing file.
std::optional<qint64> updFileAge(const QString& path) {
    QFileInfo fi(path);
    if (!fi.isFile()) return std::nullopt;
    return fi.lastModified().toSecsSinceEpoch();
}

// A name of the list as it lies in `folder`: the exact path, or the last part matched without
// regard to letter case.
QString updLocate(const QString& folder, const QString& relative) {
    const QString exact = QDir(folder).filePath(relative);
    if (QFileInfo::exists(exact)) return exact;
    const QFileInfo fi(exact);
    return FindFileNoCase(fi.absolutePath(), fi.fileName());
}

// The names of the section's files, in order, with their local form (empty when refused).
struct UpdEntry {
    QString Name;
    QString Relative;
};
QList<UpdEntry> updSectionEntries(const IniFile& list, const QString& section) {
    QList<UpdEntry> out;
    for (const QString& key : list.ReadSection(section)) {
        const QString name = list.ReadString(section, key, QString()).trimmed();
        if (name.isEmpty()) continue;
        out.append({name, UpdateListRelativePath(name)});
    }
    return out;
}

// Why a file or folder of the update folder cannot be trusted; empty when it can: owned by root or
// by the program folder's owner and writable by no one else.
QString updUntrustedNode(const QString& path, uid_t owner) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("无法读取");
    if (st.st_uid != 0 && st.st_uid != owner) return QStringLiteral("属主不是root或程序目录的属主");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("可被组或其他用户写入");
    return {};
}

// The program runs what the update folder holds, so the folder, its list and every listed file it
// has must be beyond the reach of other users, and no link may lead out of it. Empty when sound,
// else the message naming the first fault.
QString updShareRefusal(const QString& shareFolder, const QString& programFolder, const QList<UpdEntry>& entries) {
    const auto refuse = [&](const QString& what, const QString& why) {
        return QStringLiteral("升级目录") + shareFolder + QStringLiteral("不可信,未升级!\n") + what + QStringLiteral(": ") + why;
    };
    struct stat prog {};
    const uid_t owner = ::stat(QFile::encodeName(programFolder).constData(), &prog) == 0 ? prog.st_uid : 0;
    const QString share = QFileInfo(shareFolder).canonicalFilePath();
    if (share.isEmpty()) return refuse(shareFolder, QStringLiteral("无法读取"));
    if (const QString why = updUntrustedNode(share, owner); !why.isEmpty()) return refuse(shareFolder, why);
    QList<UpdEntry> files{{kFileList, kFileList}};
    files += entries;
    for (const UpdEntry& e : files) {
        if (e.Relative.isEmpty()) return refuse(e.Name, QStringLiteral("指向升级目录以外"));
        const QString located = updLocate(shareFolder, e.Relative);
        if (!QFileInfo::exists(located)) {
            if (e.Relative == kFileList) return refuse(e.Name, QStringLiteral("无法读取"));
            continue;  // nothing of it is copied
        }
        const QString canonical = QFileInfo(located).canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(share + u'/'))
            return refuse(e.Name, QStringLiteral("链接指向升级目录以外"));
        // No link on the share is followed, not even one that stays inside it: what it names can
        // be changed apart from the folder the list was checked in.
        const QString shareAbs = QDir::cleanPath(QFileInfo(shareFolder).absoluteFilePath());
        for (QString p = QDir::cleanPath(QFileInfo(located).absoluteFilePath()); p.size() > shareAbs.size();
             p = QFileInfo(p).path())
            if (QFileInfo(p).isSymLink()) return refuse(e.Name, QStringLiteral("是链接,不跟随"));
        // The file and the folders between it and the update folder: a writable one lets a file be swapped.
        for (QString p = canonical; p != share; p = QFileInfo(p).path())
            if (const QString why = updUntrustedNode(p, owner); !why.isEmpty()) return refuse(e.Name, why);
    }
    return {};
}

// The files an update of the program copies: its own section, then the shared files.
QList<UpdEntry> updProgramEntries(const IniFile& list, const QString& programId) {
    QList<UpdEntry> entries;
    const QString section = programId == QLatin1String("ALL")
                                ? QString()
                                : list.ReadString(QStringLiteral("ExeIDList"), programId.trimmed(), QString()).trimmed();
    if (!section.isEmpty()) entries += updSectionEntries(list, section);
    entries += updSectionEntries(list, QStringLiteral("PublicFile"));
    return entries;
}

}  // namespace

QString WithTrailingBackslash(const QString& folder) {
    QString f = folder.trimmed();
    f.replace(u'\\', u'/');
    if (!f.endsWith(u'/')) f += u'/';
    return f;
}

QString FileNameWithoutExt(const QString& path) {
    const qsizetype cut = std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Linux programs have no extension: the whole name is the program's name.
    return dot < 0 ? name : name.left(dot);
}

QString UpdaterProgramName() { return QStringLiteral("NorvaneAutoUpdate"); }

QString UpdateListRelativePath(const QString& name) {
    QString n = name.trimmed();
    n.replace(u'\\', u'/');
    if (n.isEmpty() || n.startsWith(u'/') || n.startsWith(u'~')) return {};
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(n).hasMatch()) return {};
    const QStringList parts = n.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    for (const QString& p : parts)
        if (p == QLatin1String("..") || p == QLatin1String(".")) return {};
    return parts.join(u'/');
}

bool ShareConnect(const QString& path, const QString&, const QString&) {
    const QFileInfo fi(path);
    return !path.trimmed().isEmpty() && fi.isDir() && fi.isReadable();
}

void ShareDisconnect(const QString&) {}

bool ConnectUpdateShare(const QString& shareText, QString& path, QString& user, QString& password) {
    user.clear();
    password.clear();
    const qsizetype at = shareText.indexOf(u'@');
    if (at >= 0) {
        path = shareText.left(at);
        const QString rest = shareText.mid(at + 1);
        const qsizetype slash = rest.indexOf(u'/');
        user = slash < 0 ? rest : rest.left(slash);
        password = slash < 0 ? QString() : rest.mid(slash + 1);
    } else {
        path = shareText;
    }
    path = IniFile::toLocalPath(path.trimmed(), ProgramFolder());
    if (ShareConnect(path, user, password)) return true;
    user.clear();
    password.clear();
    if (ShareConnect(path, QString(), QString())) return true;
    ShowCaptionedBox(QStringLiteral("错误提示"), path + QStringLiteral("无法连接;无效的连接字符串；或者用户名/口令不正确！！！!!!"),
                     IconError);
    return false;
}

bool CopyIfChanged(const QString& source, const QString& target) {
    const auto src = updFileAge(source);
    if (!src) return false;
    if (src == updFileAge(target)) return true;
    const QFileInfo t(target);
    if (!QDir().mkpath(t.absolutePath())) return false;
    // Into a new file beside the target, then in its place: a running program keeps its old file,
    // and a copy cut short leaves the old file whole.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part)) return false;
    {
        QFile f(part);
        if (!f.open(QIODevice::ReadWrite) ||
            !f.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime)) {
            QFile::remove(part);
            return false;
        }
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool SectionHasChangedFile(const QString& section, const QString& shareFolder, const QString& programFolder) {
    const IniFile list(FindFileNoCase(programFolder, kFileList));
    for (const UpdEntry& e : updSectionEntries(list, section)) {
        if (e.Relative.isEmpty()) continue;  // never written: it cannot make an update
        const auto shared = updFileAge(updLocate(shareFolder, e.Relative));
        if (shared && shared != updFileAge(updLocate(programFolder, e.Relative))) return true;
    }
    return false;
}

bool CheckForUpdate(const QString& programId, int mode) {
    const QString programFolder = WithTrailingBackslash(ProgramFolder());
    const IniFile ini(FindFileNoCase(programFolder, kUpdateIni));
    QString shareText;
    if (ini.ReadInteger(QStringLiteral("Option"), QStringLiteral("AutoUpdateMode"), 0) != 0) {
        const QString server = ini.ReadString(QStringLiteral("Option"), QStringLiteral("DefaultServer"),
                                              QStringLiteral("server"));
        shareText = ini.ReadString(QStringLiteral("ServerList"), server, QString()).trimmed();
    }
    if (shareText.isEmpty()) return false;
    QString path, user, password;
    if (!ConnectUpdateShare(shareText, path, user, password)) return false;
    struct Disconnect {
        QString p;
        ~Disconnect() { ShareDisconnect(p); }
    } disconnect{path};

    const QString shareFolder = WithTrailingBackslash(path);
    const QString sharedList = FindFileNoCase(shareFolder, kFileList);
    if (!QFileInfo(sharedList).isFile()) {
        ShowCaptionedBox(QStringLiteral("错误提示"),
                         QStringLiteral("服务器连接失败，无法完成") + shareFolder + kFileList +
                             QStringLiteral("的更新！！\n无法从服务器:") + shareFolder + QStringLiteral(";取得升级信息!!!"),
                         IconError);
        return false;
    }
    if (const QString refusal = updShareRefusal(shareFolder, programFolder, {}); !refusal.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误提示"), refusal, IconError);
        return false;
    }
    if (!CopyIfChanged(sharedList, FindFileNoCase(programFolder, kFileList))) return false;

    const IniFile list(FindFileNoCase(programFolder, kFileList));
    const QString section = list.ReadString(QStringLiteral("ExeIDList"), programId.trimmed(), QString()).trimmed();
    bool changed = false;
    if (!section.isEmpty()) {
        changed = SectionHasChangedFile(section, shareFolder, programFolder);
        if (!changed) changed = SectionHasChangedFile(QStringLiteral("PublicFile"), shareFolder, programFolder);
    }
    if (!changed) return false;
    if (const QString refusal = updShareRefusal(shareFolder, programFolder, updProgramEntries(list, programId));
        !refusal.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误提示"), refusal, IconError);
        return false;
    }
    return LaunchUpdater(programId, mode);
}

bool LaunchUpdater(const QString& programId, int mode) {
    const QString programFolder = WithTrailingBackslash(ProgramFolder());
    QStringList args{programId.isEmpty() ? QStringLiteral("ALL") : programId};
    if (mode == 1) args << QStringLiteral("a");
    const QString updater = programFolder + UpdaterProgramName();
    QProcess p;
    p.setProgram(updater);
    p.setArguments(args);
    p.setWorkingDirectory(programFolder);
    // The updater copies once this process has gone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVREL_UPDATE_WAIT_PID"), QString::number(QCoreApplication::applicationPid()));
    p.setProcessEnvironment(env);
    if (!QFileInfo(updater).isExecutable() || !p.startDetached()) {
        ShowCaptionedBox(QStringLiteral("错误更新"),
                         QStringLiteral("更新文件：") + updater + QStringLiteral("不存在！！！"), IconError);
        return false;
    }
    IniFile ini(FindFileNoCase(programFolder, kUpdateIni));
    ini.WriteString(QStringLiteral("Option"), QStringLiteral("ExeName"),
                    FileNameWithoutExt(QCoreApplication::applicationFilePath()));
    RequestTermination();
    return true;
}

TUpdateResult RunUpdate(const QString& programFolderIn, const QString& programId) {
    TUpdateResult r;
    const QString programFolder = WithTrailingBackslash(programFolderIn);
    const IniFile ini(FindFileNoCase(programFolder, kUpdateIni));
    const QString server = ini.ReadString(QStringLiteral("Option"), QStringLiteral("DefaultServer"),
                                          QStringLiteral("server"));
    QString path = ini.ReadString(QStringLiteral("ServerList"), server, QString()).trimmed();
    if (const qsizetype at = path.indexOf(u'@'); at >= 0) path = path.left(at);
    path = IniFile::toLocalPath(path, programFolder);
    if (path.isEmpty() || !ShareConnect(path, QString(), QString())) {
        r.Message = QStringLiteral("无法连接更新目录：") + path;
        return r;
    }
    const QString shareFolder = WithTrailingBackslash(path);
    const IniFile list(FindFileNoCase(programFolder, kFileList));
    const QList<UpdEntry> entries = updProgramEntries(list, programId);
    const QString canonicalProgram = QFileInfo(programFolder).canonicalFilePath() + u'/';
    for (const UpdEntry& e : entries) {
        bool outside = e.Relative.isEmpty();
        if (!outside) {
            // A link inside the folder must not lead the copy out of it: the folder the copy would
            // land in, or its nearest existing parent where the copy makes the rest, must resolve
            // inside the program folder.
            QString target = QFileInfo(QDir(programFolder).filePath(e.Relative)).absolutePath();
            while (!QFileInfo::exists(target) && QFileInfo(target).path() != target) target = QFileInfo(target).path();
            const QString canonical = QFileInfo(target).canonicalFilePath();
            outside = canonical.isEmpty() || !(canonical + u'/').startsWith(canonicalProgram);
        }
        if (outside) {
            r.Message = QStringLiteral("更新文件列表指向程序目录以外：") + e.Name + QStringLiteral("，未做任何更新。");
            return r;
        }
    }
    r.Message = updShareRefusal(shareFolder, programFolder, entries);
    if (!r.Message.isEmpty()) return r;
    for (const UpdEntry& e : entries) {
        const QString source = updLocate(shareFolder, e.Relative);
        if (!updFileAge(source)) continue;
        const QString target = updLocate(programFolder, e.Relative);
        if (updFileAge(source) == updFileAge(target)) continue;
        if (!CopyIfChanged(source, target)) {
            r.Message = QStringLiteral("文件复制失败：") + e.Name;
            return r;
        }
        r.Copied << e.Relative;
    }
    r.Ok = true;
    return r;
}
