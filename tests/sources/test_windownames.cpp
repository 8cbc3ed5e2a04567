#include "shell/actioncatalogue.h"
#include "shell/windowregistry.h"
#include "sqlsources.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_windownames {

namespace {

// Windows that other windows open by name and that are still to be built: asking for them finds
// nothing and the caller goes on without them, as it would on a site that has not installed them.
// A name asked for that is neither registered, in the main menu's catalogue, nor here is a
// mismatch: the window (or routine) asked for can never be found.
const QSet<QString> kWindowsToCome = {
};

struct Asked {
    QString name;
    QString where;
};

struct Forwarder {
    QString function;
    int argument;
    QString prefix;
    QString file;  // a named lambda's: calls are looked for there only
};

struct Scan {
    QList<Asked> asked;
    QStringList unresolved;  // "file:line expression"
};

bool is(const QList<SourceToken>& t, qsizetype i, const char* text) {
    return i >= 0 && i < t.size() && t[i].kind != SourceToken::Str && t[i].text == QLatin1String(text);
}

// The token after the matching closing bracket of the one at i.
qsizetype closing(const QList<SourceToken>& t, qsizetype i) {
    int level = 0;
    for (; i < t.size(); ++i) {
        if (is(t, i, "(") || is(t, i, "[") || is(t, i, "{")) ++level;
        else if ((is(t, i, ")") || is(t, i, "]") || is(t, i, "}")) && --level == 0) return i;
    }
    return i;
}

// The arguments of a call whose "(" is at `open`: [first, end) token ranges at the top level.
QList<QPair<qsizetype, qsizetype>> arguments(const QList<SourceToken>& t, qsizetype open) {
    QList<QPair<qsizetype, qsizetype>> out;
    const qsizetype close = closing(t, open);
    qsizetype from = open + 1;
    int level = 0;
    for (qsizetype i = open + 1; i < close; ++i) {
        if (is(t, i, "(") || is(t, i, "[") || is(t, i, "{")) ++level;
        else if (is(t, i, ")") || is(t, i, "]") || is(t, i, "}")) --level;
        else if (level == 0 && is(t, i, ",")) {
            out.append({from, i});
            from = i + 1;
        }
    }
    if (close > open + 1) out.append({from, close});
    return out;
}

// The function or named lambda whose parameter list declares `name` around token i, with the
// parameter's position; empty when `name` is no parameter there.
std::optional<QPair<QString, int>> enclosingParameter(const QList<SourceToken>& t, qsizetype i, const QString& name,
                                                      bool* lambda) {
    for (qsizetype b = i; b > 0; --b) {
        if (!is(t, b, "{")) continue;
        qsizetype close = b - 1;
        if (is(t, close, "const") || is(t, close, "override") || is(t, close, "mutable")) --close;
        if (!is(t, close, ")")) continue;
        int level = 0;
        qsizetype open = close;
        for (; open >= 0; --open) {
            if (is(t, open, ")")) ++level;
            else if (is(t, open, "(") && --level == 0) break;
        }
        if (open < 0 || closing(t, b) < i) continue;  // no parameter list, or a block that ended before the sink
        const auto params = arguments(t, open);
        for (int k = 0; k < params.size(); ++k) {
            const auto [from, to] = params[k];
            if (to - 1 >= from && t[to - 1].text == name && to - 1 > from) {
                QString fn;
                if (is(t, open - 1, "]")) {  // auto name = [..](..) {
                    qsizetype c = open - 1;
                    int l = 0;
                    for (; c >= 0; --c) {
                        if (is(t, c, "]")) ++l;
                        else if (is(t, c, "[") && --l == 0) break;
                    }
                    if (is(t, c - 1, "=")) fn = t[c - 2].text;
                    *lambda = true;
                } else if (open >= 1 && t[open - 1].kind == SourceToken::Ident) {
                    fn = t[open - 1].text;
                }
                if (fn.isEmpty()) return std::nullopt;
                return QPair<QString, int>{fn, k};
            }
        }
        return std::nullopt;  // the innermost function does not take it
    }
    return std::nullopt;
}

class NameScan {
public:
    explicit NameScan(const QString& folder) : folder_(folder), files_(ReadSourceFiles(folder)) {
        constants_ = SourceTextConstants(files_);
        for (const auto& [path, text] : files_) tokens_.append({path.mid(folder.size() + 1), LexCppSource(text)});
    }

    Scan run() {
        for (const auto& [file, t] : tokens_) {
            for (qsizetype i = 0; i + 2 < t.size(); ++i) {
                if (is(t, i, "className") && is(t, i + 1, "=")) {
                    qsizetype end = i + 2;
                    while (end < t.size() && !is(t, end, ";")) ++end;
                    take(file, t, i, i + 2, end, QString());
                } else if ((is(t, i, "IsWindowClassRegistered") || is(t, i, "OpenFormByName")) && is(t, i + 1, "(") &&
                           !is(t, i - 1, "::")) {
                    const auto args = arguments(t, i + 1);
                    if (args.size() != 1) continue;
                    take(file, t, i, args[0].first, args[0].second, is(t, i, "OpenFormByName") ? "T" : QString());
                }
            }
        }
        for (int f = 0; f < forwarders_.size(); ++f) {
            const Forwarder fw = forwarders_[f];
            for (const auto& [file, t] : tokens_) {
                if (!fw.file.isEmpty() && fw.file != file) continue;
                for (qsizetype i = 0; i + 1 < t.size(); ++i) {
                    if (t[i].kind != SourceToken::Ident || t[i].text != fw.function || !is(t, i + 1, "(")) continue;
                    const auto args = arguments(t, i + 1);
                    if (args.size() <= fw.argument) continue;
                    const auto [from, to] = args[fw.argument];
                    if (to - from >= 2 && (is(t, from, "const") || is(t, to - 2, "&") || is(t, to - 2, "*")))
                        continue;  // its own declaration
                    take(file, t, i, from, to, fw.prefix);
                }
            }
        }
        return scan_;
    }

private:
    // One name handed to the registry: tokens [from, to) of `file`, at the sink at token `at`.
    void take(const QString& file, const QList<SourceToken>& t, qsizetype at, qsizetype from, qsizetype to,
              const QString& prefix) {
        const QString where = file + u':' + QString::number(t[at].line);
        // cond ? a : b
        for (qsizetype q = from, level = 0; q < to; ++q) {
            if (is(t, q, "(")) ++level;
            else if (is(t, q, ")")) --level;
            else if (level == 0 && is(t, q, "?")) {
                qsizetype colon = q + 1;
                for (int l = 0; colon < to; ++colon) {
                    if (is(t, colon, "(")) ++l;
                    else if (is(t, colon, ")")) --l;
                    else if (l == 0 && is(t, colon, ":")) break;
                }
                take(file, t, at, q + 1, colon, prefix);
                take(file, t, at, colon + 1, to, prefix);
                return;
            }
        }
        // a declaration of the sink itself, or a request's name that was checked where it was set
        for (qsizetype q = from; q < to; ++q)
            if (is(t, q, "const") || is(t, q, "&")) return;
        if (to - from == 3 && is(t, from + 1, ".") && is(t, from + 2, "className")) return;
        qsizetype next = 0;
        if (auto text = SourceTextAt(t, from, constants_, &next); text && next == to) {
            scan_.asked.append({prefix + *text, where});
            return;
        }
        // a parameter, bare or wrapped: its function forwards the name
        qsizetype name = from;
        if (to - from == 4 && is(t, from + 1, "(") && is(t, from + 3, ")")) name = from + 2;
        if (to - from == 6 && is(t, from + 1, "::") && is(t, from + 3, "(") && is(t, from + 5, ")")) name = from + 4;
        if ((to - from == 1 || name != from) && t[name].kind == SourceToken::Ident) {
            bool lambda = false;
            if (auto p = enclosingParameter(t, at, t[name].text, &lambda)) {
                bool known = false;
                for (const Forwarder& f : forwarders_) known = known || (f.function == p->first && f.argument == p->second);
                if (!known) forwarders_.append({p->first, p->second, prefix, lambda ? file : QString()});
                return;
            }
        }
        QStringList expr;
        for (qsizetype q = from; q < to; ++q) expr << t[q].text;
        scan_.unresolved << file + u' ' + expr.join(QString());
        Q_UNUSED(where);
    }

    QString folder_;
    QList<QPair<QString, QString>> files_;
    QHash<QString, QString> constants_;
    QList<QPair<QString, QList<SourceToken>>> tokens_;
    QList<Forwarder> forwarders_;
    Scan scan_;
};

// Names the main window takes from its catalogue and its own tables; the catalogue is checked as data.
const QStringList kCatalogueDriven = {
    "shell/mainmenu.cpp cls",
    "shell/mainmenu.cpp QString::fromLatin1(def.windowClass)",
    "shell/mainmenu.cpp QString::fromLatin1(f.cls)",
    "shell/mainmenu.cpp own.mid(6)",
    "shell/mainwindow.cpp QStringLiteral(T)+name",  // OpenFormByName: its callers are scanned
};

QSet<QString> catalogueClasses() {
    QSet<QString> out;
    for (const TActionDef& a : ActionCatalogue())
        for (const QString& c : QString::fromLatin1(a.windowClass).split(u',', Qt::SkipEmptyParts)) out << c.trimmed().toUpper();
    for (const TMenuEntryDef& m : MenuCatalogue()) {
        const QString own = QString::fromLatin1(m.own);
        if (own.startsWith(QLatin1String("about:")) || own.startsWith(QLatin1String("hidden:")))
            out << own.mid(own.indexOf(u':') + 1).toUpper();
    }
    return out;
}

// Every window name the program asks the registry for is one that something registers, a window
// of the main menu's catalogue still to be built, or one of the known windows to come.
TEST(WindowNames, EveryNameAskedOfTheRegistryIsAWindowThatCanBeThere) {
    const QString dir = qEnvironmentVariable("KAVREL_SOURCE_DIR");
    ASSERT_FALSE(dir.isEmpty()) << "KAVREL_SOURCE_DIR names the source tree";
    const Scan scan = NameScan(QDir(dir).filePath("src")).run();
    ASSERT_GT(scan.asked.size(), 30) << "the scan found the names asked for";

    QSet<QString> registered;
    for (const QString& c : RegisteredWindowClasses()) registered << c.toUpper();
    const QSet<QString> catalogue = catalogueClasses();
    QStringList mismatches;
    for (const Asked& a : scan.asked) {
        const QString n = a.name.toUpper();
        if (!registered.contains(n) && !catalogue.contains(n) && !kWindowsToCome.contains(n))
            mismatches << a.where + u' ' + a.name;
    }
    EXPECT_TRUE(mismatches.isEmpty()) << "names nothing registers:\n" << mismatches.join(u'\n').toStdString();
    // A window on the list that is built now: the list would hide its name going astray again.
    QStringList built;
    for (const QString& n : kWindowsToCome)
        if (registered.contains(n)) built << n;
    EXPECT_TRUE(built.isEmpty()) << "registered, no longer to come:\n" << built.join(u'\n').toStdString();

    QStringList unknown;
    for (const QString& u : scan.unresolved)
        if (!kCatalogueDriven.contains(u)) unknown << u;
    EXPECT_TRUE(unknown.isEmpty()) << "names that reach the registry in a way the scan cannot follow:\n"
                                   << unknown.join(u'\n').toStdString();
}

}  // namespace
}  // namespace test_windownames
