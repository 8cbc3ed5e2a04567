#pragma once
// Windows-style INI files as the workstation's settings files are written: sections and keys
// compared without regard to case, Chinese section names, GBK bytes (UTF-8 when the file starts
// with a byte-order mark), no escaping, a missing key giving the caller's default.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Throws std::invalid_argument with a conversion message when the value is present but no integer.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool SectionExists(const QString& section) const;
    QStringList ReadSection(const QString& section) const;  // key names, in file order

    // Rewrites the file, keeping every other line as it was; creates section and file when needed.
    // A file that is not GBK (nor UTF-8 with its mark), or larger than a settings file is read, is
    // not rewritten: its other lines would not survive. Throws std::runtime_error then, as when
    // the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value);

    // A folder or file name from a setting in its local form: "\" becomes "/", a drive letter is
    // dropped, a relative name is taken from `base`.
    static QString toLocalPath(const QString& value, const QString& base);

private:
    void load() const;
    std::optional<QString> find(const QString& section, const QString& key) const;

    QString path_;
    mutable bool loaded_ = false;
    mutable bool utf8_ = false;
    mutable QString unwritable_;  // why the loaded file must not be rewritten; empty when it may
    mutable std::vector<QString> lines_;
};
