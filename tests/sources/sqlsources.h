#pragma once
// The SQL texts of the program's sources, gathered from the C++ text itself so that every
// statement a window can run is seen, whether a test runs it or not.
//
// A statement is a chain of string pieces that begins with an SQL verb (select, insert, update,
// delete, with): adjacent literals, the literal wrappers (QStringLiteral, QLatin1String,
// QString::fromUtf8 ...), named text constants of the sources (constexpr char kX[] = "..."), a
// conditional between pieces (both branches are variants), joined by "+" and followed by .arg()
// with such pieces, a text variable of the function (its last setting before the use) and a
// helper of the file that returns a text. A text kept in a variable and extended by
// "var += piece" gives the text without the extensions under an if and one text per choice of
// the if/else branches. A chain with a part only known at run time (a value from data, a
// parameter) is kept as dynamic: its text is not complete here, and the tests that run it check it.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

struct SqlStatement {
    QString file;  // relative to the source folder
    int line = 0;
    QStringList variants;  // complete texts
    bool dynamic = false;  // a part is known only at run time
    QString where() const { return file + u':' + QString::number(line); }
};

// The C++ text as tokens: literals (their text unescaped, adjacent ones apart), names, punctuation.
struct SourceToken {
    enum Kind { Str, Ident, Punct } kind;
    QString text;
    int line;
};
QList<SourceToken> LexCppSource(const QString& text);
// The .cpp and .h files under a folder, by path, with their text.
QList<QPair<QString, QString>> ReadSourceFiles(const QString& folder);

// The named text constants of the files (constexpr char kX[] = "..." and the like).
QHash<QString, QString> SourceTextConstants(const QList<QPair<QString, QString>>& files);
// The text of the piece that begins at token i (a literal, a wrapped literal or constant, a chain
// of them), when it is one text known here; `next` gets the token after it.
std::optional<QString> SourceTextAt(const QList<SourceToken>& tokens, qsizetype i,
                                    const QHash<QString, QString>& constants, qsizetype* next = nullptr);

// Every statement of the .cpp and .h files under `sourceFolder`.
QList<SqlStatement> GatherSqlStatements(const QString& sourceFolder);
// The same over one file's text (tests of the gathering itself).
QList<SqlStatement> GatherSqlStatementsOfText(const QString& fileName, const QString& text);
