/*
 * Reads a settings file once into a list of lines and answers each lookup by scanning that list,
 * which is how comments, blank lines and order survive a rewrite. Lookups and writes call load
 * first; it does its work a single time per object, so later changes made to the file by others
 * are not seen. load also settles the encoding and whether a rewrite would lose text. WriteString
 * edits a copy of the lines, writes the whole file and adopts the copy only when that succeeded.
 */
#include "foundation/text/inifile.h"

#include "foundation/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

namespace {

// Text after the closing bracket is ignored, so "[Main] ; note" names Main. Without a closing
// bracket the line is no section, and the section before it continues.
bool isSectionLine(const QString& t, QString* name) {
    QString s = t.trimmed();
    if (!s.startsWith(u'[')) return false;
    qsizetype close = s.indexOf(u']');
    if (close < 0) return false;
    if (name) *name = s.mid(1, close - 1).trimmed();
    return true;
}

// Splits at the first "=", so a value may contain more of them. The outputs are set only on
// success; a line without a name before the sign, or one starting with ";", is no key.
bool splitKey(const QString& t, QString* key, QString* value) {
    qsizetype eq = t.indexOf(u'=');
    if (eq <= 0) return false;
    QString k = t.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(u';')) return false;
    *key = k;
    QString v = t.mid(eq + 1).trimmed();
    // As the Windows reader does: one pair of enclosing quotes is dropped.
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo(path_).isFile(); }

void IniFile::load() const {
    if (loaded_) return;
    // Set before the file is opened: a missing file counts as loaded and empty, so lookups give
    // their defaults and WriteString can create it.
    loaded_ = true;
    lines_.clear();
    unwritable_.clear();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    // A settings file is small; garbage beyond 4 MB is ignored (and no 4 MB buffer is taken for a small file).
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    QByteArray bytes = f.read(f.size() > 0 ? std::min(f.size(), kMaxBytes) : kMaxBytes);
    if (!f.atEnd()) unwritable_ = QStringLiteral("文件太大");
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        utf8_ = true;
        text = QString::fromUtf8(bytes.mid(3));
        // Decoding replaces broken bytes. If encoding the text again does not give the same bytes,
        // a rewrite would alter lines nobody touched.
        if (unwritable_.isEmpty() && text.toUtf8() != bytes.mid(3)) unwritable_ = QStringLiteral("文件不是UTF-8编码");
    } else {
        text = gbk::decode(bytes);
        if (unwritable_.isEmpty() && text.contains(QChar(QChar::ReplacementCharacter)))
            unwritable_ = QStringLiteral("文件不是GBK编码");
    }
    text.replace(QChar(u'\0'), QChar(u'\n'));
    for (QString& l : text.split(u'\n')) {
        if (l.endsWith(u'\r')) l.chop(1);
        lines_.push_back(l);
    }
    // The line break that ends the file leaves an empty last piece; if kept, it would add a blank
    // line with each write.
    if (!lines_.empty() && lines_.back().isEmpty()) lines_.pop_back();
}

// A key with an empty value is found and gives an empty text; nullopt means the key is missing,
// and only then does ReadString use its default. Of duplicate keys the first one counts.
std::optional<QString> IniFile::find(const QString& section, const QString& key) const {
    load();
    bool in = false, seen = false;
    for (const QString& l : lines_) {
        QString name;
        if (isSectionLine(l, &name)) {
            if (in) return std::nullopt;  // only the first section of that name counts
            in = !seen && name.compare(section.trimmed(), Qt::CaseInsensitive) == 0;
            seen = seen || in;
            continue;
        }
        if (!in) continue;
        QString k, v;
        if (splitKey(l, &k, &v) && k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return v;
    }
    return std::nullopt;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    auto v = find(section, key);
    return v ? *v : def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    auto v = find(section, key);
    if (!v || v->trimmed().isEmpty()) return def;
    QString s = v->trimmed();
    bool ok = false;
    // "0x1F" reads as 31. A number outside the range of int fails like a non-number and throws
    // below.
    int n = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(&ok, 16) : s.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(s).toStdString());
    return n;
}

bool IniFile::SectionExists(const QString& section) const {
    load();
    for (const QString& l : lines_) {
        QString name;
        if (isSectionLine(l, &name) && name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QStringList IniFile::ReadSection(const QString& section) const {
    load();
    QStringList keys;
    bool in = false;
    for (const QString& l : lines_) {
        QString name;
        if (isSectionLine(l, &name)) {
            // Ends at the next header, even one of the same name, so the keys listed come from the
            // same section that find searches.
            if (in) break;
            in = name.compare(section.trimmed(), Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (in && splitKey(l, &k, &v)) keys << k;
    }
    return keys;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    load();
    if (!unwritable_.isEmpty())
        throw std::runtime_error(QStringLiteral("无法写入%1: %2").arg(path_, unwritable_).toStdString());
    std::vector<QString> out = lines_;
    int secStart = -1, secEnd = -1;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        QString name;
        if (isSectionLine(out[i], &name)) {
            if (secStart >= 0) {
                secEnd = i;
                break;
            }
            if (name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) secStart = i;
        }
    }
    const QString line = key.trimmed() + u'=' + value;
    if (secStart < 0) {
        if (!out.empty() && !out.back().trimmed().isEmpty()) out.push_back(QString());
        out.push_back(u'[' + section.trimmed() + u']');
        out.push_back(line);
    } else {
        if (secEnd < 0) secEnd = static_cast<int>(out.size());
        // A new key goes directly after the last key line, ahead of blank or comment lines that
        // close the section; in a section without keys it follows the header.
        int lastKey = secStart;
        bool replaced = false;
        for (int i = secStart + 1; i < secEnd; ++i) {
            QString k, v;
            if (splitKey(out[i], &k, &v)) {
                lastKey = i;
                if (k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
                    out[i] = line;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.insert(out.begin() + lastKey + 1, line);
    }
    QString text;
    for (const QString& l : out) text += l + QStringLiteral("\r\n");
    QByteArray bytes = utf8_ ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : gbk::encode(text);
    // QSaveFile writes to a temporary file and swaps it in on commit, so a failed write leaves the
    // old file in place.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("无法写入%1: %2").arg(path_, f.errorString()).toStdString());
    lines_ = std::move(out);
}

QString IniFile::toLocalPath(const QString& value, const QString& base) {
    QString v = value.trimmed();
    if (v.isEmpty()) return v;
    v.replace(u'\\', u'/');
    // Dropped before the tests for a share and an absolute path, so that "C:\data\x\" ends as
    // "/data/x/" and "C:data" is taken as relative to base.
    if (v.size() >= 2 && v[1] == u':' && v[0].isLetter()) v = v.mid(2);
    if (v.startsWith(QLatin1String("//"))) return v;  // a share name stays as given
    // cleanPath removes a closing slash; it is put back for callers that append a file name
    // directly.
    bool trailing = v.endsWith(u'/');
    QString out = QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QDir::cleanPath(QDir(base).filePath(v));
    if (trailing && !out.endsWith(u'/')) out += u'/';
    return out;
}
