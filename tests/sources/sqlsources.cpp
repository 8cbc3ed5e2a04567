/*
 * Finds the SQL statements that C++ source text builds from string literals, with the variants
 * that conditions, arg calls and later += lines give them. LexCppSource turns a text into tokens,
 * and Chains reads string expressions from a token index onwards. For a variable or helper name
 * Chains asks Names through its resolve hook; Names reads the definition with the same Chains and
 * uses Branches to tell which if/else branch an extension belongs to. GatherSqlStatements fills
 * g_allConstants before it reads the files one by one, so that constants of one file are known in
 * the others.
 */
#include "sqlsources.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <functional>
#include <optional>

namespace {

using Tok = SourceToken;

// A word counts as a prefix only when a quote follows it directly. Those that end in R open a raw
// string, which is read by other rules than a plain literal.
const QStringList kStringPrefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};

// Turns the body of a plain literal into its text. A backslash before a character other than n, t
// or r is dropped and the character kept, which covers \" and \\. A lone backslash at the very end
// stays.
QString unescape(const QString& body) {
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const QChar c = body[++i];
        switch (c.unicode()) {
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

// Comments and preprocessor lines yield no tokens, but their newlines are counted, so each token
// carries the line it starts on, from 1. Words, numbers and character literals are all of kind
// Ident. Neighbouring literals stay separate tokens here; Chains::piece joins them.
QList<SourceToken> LexCppSource(const QString& s) {
    QList<Tok> toks;
    int line = 1;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isIdentChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // A comment that is not closed runs to the end of the text.
            qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            line += int(s.mid(i, j - i).count(u'\n'));
            i = j;
        } else if (c == u'#' ) {
            // preprocessor line: its file names are no statements
            while (i < n && s[i] != u'\n') {
                // A backslash at the line end carries the directive on to the next line, so that
                // newline is counted and passed here. The newline that ends the directive is left
                // for the main loop to count.
                if (s[i] == u'\\' && i + 1 < n && s[i + 1] == u'\n') ++line, ++i;
                ++i;
            }
        } else if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentChar(s[j])) ++j;
            const QString word = s.mid(i, j - i);
            if (j < n && s[j] == u'"' && kStringPrefixes.contains(word)) {
                if (word.endsWith(u'R')) {
                    const qsizetype open = s.indexOf(u'(', j);
                    // The closing mark repeats the word between quote and parenthesis: for
                    // R"sql(...)sql" it is )sql", so a plain )" inside the body does not end it.
                    // The body is taken as it stands, without unescape, and its newlines are added
                    // after the token has got its starting line.
                    const QString delim = u')' + s.mid(j + 1, open - j - 1) + u'"';
                    const qsizetype close = s.indexOf(delim, open);
                    const QString body = s.mid(open + 1, close - open - 1);
                    toks.append({Tok::Str, body, line});
                    line += int(body.count(u'\n'));
                    i = close + delim.size();
                } else {
                    i = j;  // the literal follows
                }
                continue;
            }
            toks.append({Tok::Ident, word, line});
            i = j;
        } else if (c.isDigit()) {
            // A digit separator belongs to the number: 1'000 is one token, and its quote does not
            // open a character literal.
            qsizetype j = i;
            while (j < n && (isIdentChar(s[j]) || s[j] == u'.' || s[j] == u'\'')) ++j;
            toks.append({Tok::Ident, s.mid(i, j - i), line});
            i = j;
        } else if (c == u'"') {
            // A backslash takes the next character with it, so \" does not end the literal.
            qsizetype j = i + 1;
            while (j < n && s[j] != u'"') j += s[j] == u'\\' ? 2 : 1;
            toks.append({Tok::Str, unescape(s.mid(i + 1, j - i - 1)), line});
            i = j + 1;
        } else if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && s[j] != u'\'') j += s[j] == u'\\' ? 2 : 1;
            // The content is replaced by a fixed text, so a brace or parenthesis in a character
            // literal cannot upset the matching of brackets later.
            toks.append({Tok::Ident, QStringLiteral("'c'"), line});
            i = j + 1;
        } else {
            // These pairs have to be single tokens, because the parser gives their parts a meaning
            // of their own: += must not look like the + that joins two terms, :: not like the
            // colon of a condition, == not like an assignment.
            static const QStringList pairs = {"::", "+=", "->", "==", "!=", "<=", ">=", "&&", "||"};
            const QString two = s.mid(i, 2);
            if (pairs.contains(two)) {
                toks.append({Tok::Punct, two, line});
                i += 2;
            } else {
                toks.append({Tok::Punct, QString(c), line});
                ++i;
            }
        }
    }
    return toks;
}

namespace {
QList<Tok> lex(const QString& s) { return LexCppSource(s); }

// White space must follow the verb, so "selected" does not count as a statement, nor does a
// literal that is just "select". One comment may stand in front of the verb.
bool isSqlStart(const QString& text) {
    static const QRegularExpression verb(
        QStringLiteral("^\\s*(/\\*[^*]*\\*/\\s*)?(select|insert|update|delete|with)\\s"),
        QRegularExpression::CaseInsensitiveOption);
    return verb.match(text).hasMatch();
}

using Constants = QHash<QString, QString>;

// The piece parser over one file's tokens.
class Chains {
public:
    Chains(const QList<Tok>& t, const Constants& constants) : t_(t), k_(constants) {}

    // The result of reading an expression: the texts it can have, the index of the first token
    // after it, and whether a part is unknown. With dynamic set, the variants are incomplete: an
    // unknown term is left out and an unfilled placeholder stays in.
    struct Piece {
        QStringList variants;
        qsizetype next = 0;
        bool dynamic = false;
    };

    // An index outside the tokens gives false, so callers may look before and behind a token
    // without checking bounds. String tokens never match, so a literal that holds ")" is not taken
    // for the parenthesis.
    bool is(qsizetype i, const char* text) const {
        return i >= 0 && i < t_.size() && t_[i].kind != Tok::Str && t_[i].text == QLatin1String(text);
    }
    bool isStr(qsizetype i) const { return i >= 0 && i < t_.size() && t_[i].kind == Tok::Str; }
    // Names the file's own code gives a text: a variable set before, a helper that returns one.
    std::function<std::optional<Piece>(qsizetype)> resolve;

    // The wrappers a literal or constant stands in: the index of the opening parenthesis, or -1.
    qsizetype wrapperOpen(qsizetype i) const {
        static const QStringList plain = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString",
                                          "QByteArrayLiteral", "QStringView"};
        if (i < t_.size() && t_[i].kind == Tok::Ident && plain.contains(t_[i].text) && is(i + 1, "(")) return i + 1;
        // In QString::fromUtf8("x") the name is at i, :: at i + 1, the function at i + 2 and the
        // parenthesis at i + 3.
        if (is(i, "QString") && is(i + 1, "::") && i + 3 < t_.size() && is(i + 3, "(") &&
            (t_[i + 2].text == u"fromUtf8" || t_[i + 2].text == u"fromLatin1"))
            return i + 3;
        return -1;
    }

    // Reads one operand, without the + or arg that may follow. The result is none when the text
    // cannot be known. The depth limits nested parentheses, wrappers and arguments; a name looked
    // up through resolve starts again at 0 and is limited by Names::at instead.
    std::optional<Piece> piece(qsizetype i, int depth = 0) const {
        if (depth > 6 || i >= t_.size()) return std::nullopt;
        // Neighbouring literals form one text, as they do for the compiler.
        if (isStr(i)) {
            QString s;
            while (isStr(i)) s += t_[i++].text;
            return Piece{{s}, i};
        }
        if (qsizetype open = wrapperOpen(i); open >= 0) {
            if (is(open + 1, ")")) return Piece{{QString()}, open + 2};  // QString()
            auto inner = chain(open + 1, depth + 1);
            // The wrapper must close right after the chain. A second argument, as in QString("x",
            // 1), makes the whole piece unknown.
            if (!inner || !is(inner->next, ")")) return std::nullopt;
            inner->next += 1;
            return inner;
        }
        // The constant must stand alone. A member, call, qualified name or indexed element that
        // happens to share its name is something else.
        if (t_[i].kind == Tok::Ident && k_.contains(t_[i].text) && !is(i + 1, "(") && !is(i + 1, "::") &&
            !is(i + 1, ".") && !is(i + 1, "->") && !is(i + 1, "[") && !is(i - 1, ".") && !is(i - 1, "->") &&
            !is(i - 1, "::"))
            return Piece{{k_.value(t_[i].text)}, i + 1};
        // Unlike for constants, a following parenthesis is allowed here, because a helper call is
        // resolved through its name.
        if (resolve && t_[i].kind == Tok::Ident && !is(i - 1, ".") && !is(i - 1, "->") && !is(i - 1, "::") &&
            !is(i + 1, ".") && !is(i + 1, "->") && !is(i + 1, "::") && !is(i + 1, "["))
            if (auto p = resolve(i)) return p;
        if (is(i, "(")) {
            // ( condition ? piece : piece ) or ( chain )
            qsizetype j = i + 1;
            int level = 0;
            // Looks for a question mark that belongs to this very parenthesis; one inside a nested
            // parenthesis is at a higher level and is left to the chain below. The condition is
            // not evaluated, so both sides become variants: (c ? "a" : "b") gives "a" and "b".
            for (; j < t_.size(); ++j) {
                if (is(j, "(")) ++level;
                else if (is(j, ")")) {
                    if (level-- == 0) break;
                } else if (level == 0 && is(j, "?")) {
                    auto a = chain(j + 1, depth + 1);
                    if (!a || !is(a->next, ":")) return std::nullopt;
                    auto b = chain(a->next + 1, depth + 1);
                    if (!b || !is(b->next, ")")) return std::nullopt;
                    Piece p{a->variants + b->variants, b->next + 1, a->dynamic || b->dynamic};
                    return p;
                }
            }
            auto inner = chain(i + 1, depth + 1);
            if (!inner || !is(inner->next, ")")) return std::nullopt;
            inner->next += 1;
            return inner;
        }
        return std::nullopt;
    }

    // Joins each text of a with each of b: {"a", "b"} and {"x", "y"} give ax, ay, bx, by. The
    // limit of 64 stops several conditions in one expression from multiplying without end;
    // combinations beyond it are dropped.
    static QStringList cross(const QStringList& a, const QStringList& b) {
        QStringList out;
        for (const QString& x : a)
            for (const QString& y : b)
                if (out.size() < 64) out << x + y;
        return out;
    }

    // term ( "+" term )*, a term being a piece with its ".arg(...)" calls; dynamic when a part
    // cannot be known here.
    std::optional<Piece> chain(qsizetype i, int depth = 0) const {
        auto p = term(i, depth);
        if (!p) return std::nullopt;
        while (is(p->next, "+")) {
            auto q = term(p->next + 1, depth);
            if (!q) {
                // An unknown term is passed over and the rest still read. With an unknown cols,
                // "select " + cols + " from t" becomes "select  from t" and is dynamic. Only an
                // unknown first term makes the whole chain unknown.
                p->dynamic = true;
                p->next = skipExpression(p->next + 1);
                continue;
            }
            p->variants = cross(p->variants, q->variants);
            p->dynamic = p->dynamic || q->dynamic;
            p->next = q->next;
        }
        return p;
    }

    // Since piece refuses a name directly followed by a dot, the arg calls read here hang on a
    // literal, a wrapper, a parenthesis or a helper call. The arguments are put in from left to
    // right, each into the placeholder that is lowest at that moment. An argument with several
    // variants multiplies the texts.
    std::optional<Piece> term(qsizetype i, int depth) const {
        auto p = piece(i, depth);
        if (!p) return std::nullopt;
        while (is(p->next, ".") && is(p->next + 1, "arg") && is(p->next + 2, "(")) {
            qsizetype j = p->next + 3;
            QList<std::optional<QStringList>> args;  // none: known only at run time
            for (;;) {
                auto a = chain(j, depth + 1);
                if (!a || a->dynamic) {
                    args << std::nullopt;
                    j = skipExpression(j);
                } else {
                    args << a->variants;
                    j = a->next;
                }
                if (is(j, ",")) {
                    ++j;
                    continue;
                }
                break;
            }
            if (!is(j, ")")) return std::nullopt;
            p->next = j + 1;
            QStringList out;
            bool known = true;
            for (const QString& v : p->variants) {
                QStringList filled{v};
                for (int k = 0; k < args.size() && known; ++k) {
                    QStringList next;
                    for (const QString& f : filled) {
                        if (args[k]) {
                            for (const QString& a : *args[k]) next << substitute(f, a);
                        } else if (auto s = listStandIn(f)) {
                            next << *s;
                        } else {
                            known = false;
                        }
                    }
                    filled = next;
                }
                out << filled;
            }
            if (!known) {
                p->dynamic = true;
                continue;
            }
            p->variants = out.mid(0, 64);
        }
        return p;
    }

    // A value up to the next ";": a chain, or "condition ? chain : chain" (both are variants).
    std::optional<Piece> value(qsizetype i) const {
        if (auto p = chain(i); p && is(p->next, ";")) return p;
        // Reached when the chain does not end at the semicolon, as in return all ? "a" : "b";
        // where all is no text. The condition is passed over unread up to its question mark.
        qsizetype q = i;
        for (int level = 0; q < t_.size() && !(level == 0 && (is(q, ";") || is(q, "?"))); ++q) {
            if (is(q, "(")) ++level;
            else if (is(q, ")")) --level;
        }
        if (!is(q, "?")) return std::nullopt;
        auto a = chain(q + 1);
        if (!a || !is(a->next, ":")) return std::nullopt;
        auto b = chain(a->next + 1);
        if (!b || !is(b->next, ";")) return std::nullopt;
        return Piece{a->variants + b->variants, b->next, a->dynamic || b->dynamic};
    }

    // A run-time value of the lowest placeholder that only ever stands as an "in" list (a list of
    // ids or bound marks): an empty list stands in, so the rest of the text is checked.
    static std::optional<QString> listStandIn(const QString& text) {
        static const QRegularExpression ph(QStringLiteral("%(\\d+)"));
        // 1000 means that no placeholder was found.
        int lowest = 1000;
        for (auto m = ph.globalMatch(text); m.hasNext();) lowest = std::min(lowest, m.next().captured(1).toInt());
        if (lowest == 1000) return std::nullopt;
        const QString n = QString::number(lowest);
        QString out = text;
        // The pattern's own arg call turns %%1 into a percent sign and the number, so for
        // placeholder 3 it looks for %3. The lookahead keeps %1 from matching the start of %12.
        // "id in (%1)" and "id in %1" both become "id in (null)".
        out.replace(QRegularExpression(QStringLiteral("\\bin\\s*\\(\\s*%%1\\s*\\)|\\bin\\s+%%1(?!\\d)").arg(n),
                                       QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("in (null)"));
        if (out.contains(QRegularExpression(QStringLiteral("%%1(?!\\d)").arg(n)))) return std::nullopt;
        return out;
    }

    // QString::arg: the lowest-numbered placeholder takes the value.
    static QString substitute(const QString& text, const QString& value) {
        static const QRegularExpression ph(QStringLiteral("%(\\d+)"));
        int lowest = 1000;
        for (auto m = ph.globalMatch(text); m.hasNext();) lowest = std::min(lowest, m.next().captured(1).toInt());
        if (lowest == 1000) return text;
        QString out = text;
        out.replace(QRegularExpression(QStringLiteral("%%1(?!\\d)").arg(lowest)), value);
        return out;
    }

    // The end of an expression that is not a piece: up to the next "+", ",", ")", ";" or ":" at its level.
    qsizetype skipExpression(qsizetype i) const {
        // In f(a, b) + "x" the comma is one level down, so the skip ends at the plus. A closing
        // bracket at level 0 belongs to the surrounding expression and ends the skip without being
        // consumed. Without an end mark the result is the token count.
        int level = 0;
        for (; i < t_.size(); ++i) {
            if (is(i, "(") || is(i, "[") || is(i, "{")) ++level;
            else if (is(i, ")") || is(i, "]") || is(i, "}")) {
                if (level-- == 0) return i;
            } else if (level == 0 && (is(i, "+") || is(i, ",") || is(i, ";") || is(i, ":") || is(i, "?"))) {
                return i;
            }
        }
        return i;
    }

private:
    // Both are held by reference and must outlive the parser. constantsOf also relies on it: it
    // reads with the map that it is filling.
    const QList<Tok>& t_;
    const Constants& k_;
};

// Named text constants: "NAME[] = literal" and "NAME = literal" after char, "NAME = QStringLiteral(...)".
Constants constantsOf(const QList<Tok>& t) {
    Constants k;
    for (qsizetype i = 0; i + 2 < t.size(); ++i) {
        if (t[i].kind != Tok::Ident) continue;
        qsizetype j = i + 1;
        if (t[j].kind != Tok::Str && t[j].text == u"[" && j + 1 < t.size() && t[j + 1].text == u"]") j += 2;
        if (j >= t.size() || t[j].kind == Tok::Str || t[j].text != u"=") continue;
        bool typed = false, constant = false;
        // Looks back over at most five tokens for the type and the const. A semicolon, brace or
        // opening parenthesis starts afresh, so words of an earlier declaration do not count for
        // this one.
        for (qsizetype b = std::max<qsizetype>(0, i - 5); b < i; ++b) {
            if (t[b].kind == Tok::Str) continue;
            if (t[b].text == u"char" || t[b].text == u"QString" || t[b].text == u"QLatin1String") typed = true;
            if (t[b].text == u"const" || t[b].text == u"constexpr") constant = true;
            if (t[b].text == u";" || t[b].text == u"{" || t[b].text == u"}" || t[b].text == u"(") typed = constant = false;
        }
        if (!typed || !constant) continue;
        // This parser has no resolve, so a constant may be built from literals and from constants
        // found earlier in the same file, but not from variables or helpers. It is kept only with
        // exactly one known text that ends at the semicolon.
        Chains c(t, k);
        auto p = c.chain(j + 1);
        if (p && !p->dynamic && p->variants.size() == 1 && c.is(p->next, ";")) k.insert(t[i].text, p->variants.first());
    }
    return k;
}

// Set by GatherSqlStatements and read by GatherSqlStatementsOfText. As long as the former has not
// run it is empty, and a text is then read with its own constants alone.
Constants g_allConstants;

}  // namespace

namespace {

// The if/else chains of a file's blocks: a block that is a branch of a chain gets the chain's
// first block and its own place in the chain.
class Branches {
public:
    explicit Branches(const QList<Tok>& t) : t_(t) {
        QList<qsizetype> stack;
        for (qsizetype i = 0; i < t.size(); ++i) {
            // A brace inside a string opens no block, but the token still needs its entry in
            // innermost_, which has one for each token. An opening brace counts as inside its own
            // block, a closing one as outside.
            if (t[i].kind == Tok::Str) {
            } else if (t[i].text == u"{") {
                parent_.insert(i, stack.isEmpty() ? -1 : stack.last());
                stack << i;
            } else if (t[i].text == u"}" && !stack.isEmpty()) {
                openOf_.insert(i, stack.last());
                closeOf_.insert(stack.takeLast(), i);
            }
            innermost_.append(stack.isEmpty() ? -1 : stack.last());
        }
    }

    // (chain head, branch) of every enclosing block of token i that is a branch of an if/else chain.
    // Only the blocks entered after token `from` (where the statement was begun) count.
    QList<QPair<qsizetype, int>> path(qsizetype i, qsizetype from) const {
        QList<QPair<qsizetype, int>> out;
        for (qsizetype b = innermost_.value(i, -1); b > from; b = parent_.value(b, -1))
            if (auto info = branchOf(b)) out << *info;
        return out;
    }
    // The first token of the function body that holds token i (0 when none).
    qsizetype functionStart(qsizetype i) const {
        // The walk goes outwards and the last match wins. An if block also follows a parenthesis,
        // so for a token in it the if block is found first and then replaced by the function's
        // body.
        qsizetype found = 0;
        for (qsizetype b = innermost_.value(i, -1); b >= 0; b = parent_.value(b, -1))
            if (is(b - 1, ")") || is(b - 1, "const") || is(b - 1, "override") || is(b - 1, "noexcept")) found = b;
        return found;
    }
    qsizetype closeOf(qsizetype open) const { return closeOf_.value(open, -1); }
    // A statement at token i that is the body of an if or else without braces.
    bool underUnbracedIf(qsizetype i) const {
        if (is(i - 1, "else")) return true;
        if (!is(i - 1, ")")) return false;
        return is(openParen(i - 1) - 1, "if");
    }
    // How many branches the chain that begins at `head` has.
    int branchCount(qsizetype head) const {
        // An if, an else if and an else with braces give 3. A last branch without braces is
        // counted, but the walk ends there because there is no block to go on from.
        int n = 1;
        for (qsizetype b = head;;) {
            const qsizetype close = closeOf_.value(b, -1);
            if (close < 0 || !is(close + 1, "else")) return n;
            qsizetype next = close + 2;
            if (is(next, "if")) next = closeParen(next + 1) + 1;
            if (!is(next, "{")) return n + 1;
            ++n;
            b = next;
        }
    }

private:
    bool is(qsizetype i, const char* text) const {
        return i >= 0 && i < t_.size() && t_[i].kind != Tok::Str && t_[i].text == QLatin1String(text);
    }
    qsizetype closeParen(qsizetype open) const {
        int level = 0;
        for (qsizetype i = open; i < t_.size(); ++i) {
            if (is(i, "(")) ++level;
            else if (is(i, ")") && --level == 0) return i;
        }
        return t_.size();
    }
    qsizetype openParen(qsizetype close) const {
        int level = 0;
        for (qsizetype i = close; i >= 0; --i) {
            if (is(i, ")")) ++level;
            else if (is(i, "(") && --level == 0) return i;
        }
        return -1;
    }
    // Works together with branchOf: the two walk back along the chain to its first if, and each
    // else adds one. The third block of a chain thus gets the first block's index and branch 2. A
    // chain whose earlier branch has no braces cannot be followed, and the result is none.
    std::optional<QPair<qsizetype, int>> afterElse(qsizetype elseAt) const {
        if (!is(elseAt - 1, "}")) return std::nullopt;
        auto prev = branchOf(openOf_.value(elseAt - 1, -1));
        if (!prev) return std::nullopt;
        return QPair<qsizetype, int>{prev->first, prev->second + 1};
    }
    std::optional<QPair<qsizetype, int>> branchOf(qsizetype b) const {
        if (b < 0) return std::nullopt;
        if (is(b - 1, "else")) return afterElse(b - 1);
        if (is(b - 1, ")")) {
            const qsizetype open = openParen(b - 1);
            if (!is(open - 1, "if")) return std::nullopt;
            if (is(open - 2, "else")) return afterElse(open - 2);
            return QPair<qsizetype, int>{b, 0};
        }
        return std::nullopt;
    }

    const QList<Tok>& t_;
    QHash<qsizetype, qsizetype> parent_, openOf_, closeOf_;
    QList<qsizetype> innermost_;
};

struct Extension {
    QString text;
    QList<QPair<qsizetype, int>> path;
    bool optional = false;  // under an if
};

// The texts of a base with its extensions: without the optional ones, then with every extension
// that one choice of the if/else branches takes (the first branch of every chain, then the second ...).
QStringList combine(const QString& base, const QList<Extension>& ext, const Branches& branches) {
    QString plain = base;
    for (const Extension& e : ext)
        if (!e.optional) plain += e.text;
    QStringList out{plain};
    int choices = 1;
    for (const Extension& e : ext)
        for (const auto& [head, branch] : e.path) choices = std::max(choices, branches.branchCount(head));
    for (int choice = 0; choice < choices; ++choice) {
        QString v = base;
        for (const Extension& e : ext) {
            bool taken = true;
            // A chain with fewer branches than the current choice stays at its last one, so an if
            // without else is taken in every round. An extension with an empty path is taken in
            // every round as well.
            for (const auto& [head, branch] : e.path)
                taken = taken && branch == std::min(choice, branches.branchCount(head) - 1);
            if (taken) v += e.text;
        }
        if (!out.contains(v)) out << v;
    }
    return out;
}

// Texts that the file's own code gives a name: a text variable (its last setting before the use,
// with its extensions up to there) and a helper of the file that returns a text.
class Names {
public:
    Names(const QList<Tok>& t, Chains& c, const Branches& b) : t_(t), c_(c), b_(b) {}

    std::optional<Chains::Piece> at(qsizetype i) {
        // Reading a definition can meet further names and come back here through resolve. The
        // limit ends definitions that refer to each other in a circle; past it the name is
        // unknown.
        if (depth_ > 4) return std::nullopt;
        ++depth_;
        auto p = c_.is(i + 1, "(") ? helper(i) : variable(i);
        --depth_;
        return p;
    }

private:
    // Token j is the one before the name. It must end a statement, close a condition or be the
    // type of a declaration; otherwise the name is a member such as a.sql, or part of a larger
    // expression.
    bool statementStart(qsizetype j) const {
        return j < 0 || c_.is(j, ";") || c_.is(j, "{") || c_.is(j, "}") || c_.is(j, ")") || c_.is(j, "else") ||
               c_.is(j, "QString") || c_.is(j, "auto");
    }

    std::optional<Chains::Piece> variable(qsizetype i) {
        const QString name = t_[i].text;
        const qsizetype stop = b_.functionStart(i);
        // Outside a function body there is no range to search.
        if (stop == 0) return std::nullopt;
        for (qsizetype j = i - 1; j > stop; --j) {
            if (t_[j].kind != Tok::Ident || t_[j].text != name || !c_.is(j + 1, "=") || !statementStart(j - 1)) continue;
            auto def = c_.value(j + 2);
            // The nearest setting decides. If it cannot be read the text is unknown; falling back
            // to an older setting would give a text the variable no longer has.
            if (!def || def->dynamic) return std::nullopt;
            QList<Extension> ext;
            for (qsizetype k = def->next; k < i; ++k) {
                if (t_[k].kind != Tok::Ident || t_[k].text != name || !c_.is(k + 1, "+=") || !statementStart(k - 1))
                    continue;
                auto e = c_.chain(k + 2);
                if (!e || e->dynamic) return std::nullopt;
                // Only blocks entered after the setting count. When the setting and the extension
                // stand in the same if block, the extension is not optional.
                const auto path = b_.path(k, j);
                ext.append({e->variants.first(), path, !path.isEmpty() || b_.underUnbracedIf(k)});
            }
            QStringList out;
            for (const QString& base : def->variants)
                for (const QString& v : combine(base, ext, b_))
                    if (!out.contains(v) && out.size() < 16) out << v;
            return Chains::Piece{out, i + 1};
        }
        return std::nullopt;
    }

    std::optional<Chains::Piece> helper(qsizetype i) {
        const QString name = t_[i].text;
        // the call's end
        int level = 0;
        qsizetype close = i + 1;
        for (; close < t_.size(); ++close) {
            if (c_.is(close, "(")) ++level;
            else if (c_.is(close, ")") && --level == 0) break;
        }
        // The texts are kept by name, since they do not depend on the arguments of a call. The
        // empty entry goes in first, so a helper that calls itself finds it and is unknown there,
        // instead of being read again without end.
        if (!helpers_.contains(name)) {
            helpers_.insert(name, std::nullopt);  // while it is being read
            helpers_.insert(name, returns(name));
        }
        const auto& v = helpers_.value(name);
        if (!v) return std::nullopt;
        return Chains::Piece{*v, close + 1};
    }

    // The texts a helper of the file returns: QString NAME(...) { ... return chain; ... }
    std::optional<QStringList> returns(const QString& name) {
        for (qsizetype d = 1; d + 1 < t_.size(); ++d) {
            if (t_[d].kind != Tok::Ident || t_[d].text != name || !c_.is(d + 1, "(")) continue;
            // Accepts QString name( and QString Class::name(, where QString stands three tokens
            // before the name.
            const bool typed = c_.is(d - 1, "QString") || (c_.is(d - 1, "::") && c_.is(d - 3, "QString"));
            if (!typed) continue;
            int level = 0;
            qsizetype close = d + 1;
            for (; close < t_.size(); ++close) {
                if (c_.is(close, "(")) ++level;
                else if (c_.is(close, ")") && --level == 0) break;
            }
            qsizetype open = close + 1;
            if (c_.is(open, "const")) ++open;
            // A mere declaration has no body, so the search goes on to the definition.
            if (!c_.is(open, "{")) continue;
            const qsizetype end = b_.closeOf(open);
            QStringList out;
            for (qsizetype r = open; r < end; ++r) {
                if (!c_.is(r, "return")) continue;
                auto p = c_.value(r + 1);
                // One return that cannot be read makes the whole helper unknown, because the other
                // texts alone would pass for a complete list.
                if (!p || p->dynamic) return std::nullopt;
                for (const QString& v : p->variants)
                    if (!out.contains(v) && out.size() < 16) out << v;
            }
            if (out.isEmpty()) return std::nullopt;
            return out;
        }
        return std::nullopt;
    }

    const QList<Tok>& t_;
    Chains& c_;
    const Branches& b_;
    int depth_ = 0;
    QHash<QString, std::optional<QStringList>> helpers_;
};

}  // namespace

QList<SqlStatement> GatherSqlStatementsOfText(const QString& fileName, const QString& text) {
    const QList<Tok> t = lex(text);
    Constants k = g_allConstants;
    // The file's own constants go in last and win over shared ones of the same name.
    for (auto [name, value] : constantsOf(t).asKeyValueRange()) k.insert(name, value);
    Chains c(t, k);
    const Branches branches(t);
    Names names(t, c, branches);
    // The parser and the names need each other, so the hook is set once both exist and before the
    // first chain is read. It refers to the local names object and is valid only within this call.
    c.resolve = [&names](qsizetype i) { return names.at(i); };
    QList<SqlStatement> out;
    // extensions and starts run parallel to out: the same index means the same statement, and each
    // new statement must add to all three.
    QList<QList<Extension>> extensions;
    QList<qsizetype> starts;
    QHash<QString, int> variableStatement;  // a variable holding a statement: its index in out
    qsizetype resume = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // "var += piece": an extension of the statement the variable holds
        if (t[i].kind == Tok::Ident && c.is(i + 1, "+=") && variableStatement.contains(t[i].text)) {
            const int n = variableStatement.value(t[i].text);
            auto p = c.chain(i + 2);
            // An extension that cannot be read is left out of the text, and the statement is
            // marked dynamic.
            if (!p || p->dynamic)
                out[n].dynamic = true;
            if (!p || p->dynamic) continue;
            const auto path = branches.path(i, starts[n]);
            extensions[n].append({p->variants.first(), path, !path.isEmpty() || branches.underUnbracedIf(i)});
            continue;
        }
        // Tokens before resume already belong to a chain, so a later literal in it that begins
        // with "select" is no statement of its own. Neither is a literal that continues the one
        // before it.
        if (i < resume || !c.isStr(i) || (i > 0 && c.isStr(i - 1))) continue;
        QString first;
        for (qsizetype j = i; c.isStr(j); ++j) first += t[j].text;
        if (!isSqlStart(first)) continue;
        // the chain begins at the literal's wrapper
        qsizetype start = i;
        // The chain has to start at the wrapper, or it would end at the wrapper's closing
        // parenthesis and miss a following + or arg. QStringLiteral stands two tokens before the
        // literal, QString::fromUtf8 four.
        if (i >= 2 && c.is(i - 1, "(") && c.wrapperOpen(i - 2) == i - 1) start = i - 2;
        else if (i >= 4 && c.is(i - 1, "(") && c.wrapperOpen(i - 4) == i - 1) start = i - 4;
        auto p = c.chain(start);
        if (!p) continue;
        resume = p->next;
        out << SqlStatement{fileName, t[i].line, p->variants, p->dynamic};
        extensions.append(QList<Extension>());
        starts << start;
        // QString var = chain;  var = chain;  QString var(chain)
        qsizetype before = start - 1;
        // The index is stored under the name, and a later statement in the same variable replaces
        // it, so the += lines that follow extend the newest. In a call such as run("select ...")
        // the function's name is entered too, which has no effect unless += follows that name.
        if (before >= 1 && (c.is(before, "=") || c.is(before, "(")) && t[before - 1].kind == Tok::Ident &&
            (c.is(p->next, ";") || c.is(p->next, ")")))
            variableStatement.insert(t[before - 1].text, int(out.size() - 1));
    }
    // A statement with extensions: the text without the optional ones, then those with every
    // extension that one choice of the if/else branches takes.
    for (int n = 0; n < out.size(); ++n) {
        if (extensions[n].isEmpty()) continue;
        QStringList all;
        for (const QString& base : out[n].variants)
            for (const QString& v : combine(base, extensions[n], branches))
                if (!all.contains(v) && all.size() < 64) all << v;
        out[n].variants = all;
    }
    return out;
}

QList<QPair<QString, QString>> ReadSourceFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // The iterator promises no order; sorting gives the statements the same order on each run.
    // Files that cannot be opened are left out.
    files.sort();
    QList<QPair<QString, QString>> out;
    for (const QString& f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) out.append({f, QString::fromUtf8(file.readAll())});
    }
    return out;
}

QHash<QString, QString> SourceTextConstants(const QList<QPair<QString, QString>>& files) {
    Constants all;
    QSet<QString> ambiguous;
    for (const auto& [path, text] : files)
        for (auto [name, value] : constantsOf(lex(text)).asKeyValueRange()) {
            // Names with two different values are only noted here and removed after the loop.
            // Removed at once, a name could come back with the value of a third file.
            if (all.contains(name) && all.value(name) != value) ambiguous << name;
            all.insert(name, value);
        }
    for (const QString& name : ambiguous) all.remove(name);  // each file knows its own
    return all;
}

// Gives a text only when it is fully known and has a single variant. next may be null and is
// written only on success. Variables and helpers stay unknown here, because resolve is not set.
std::optional<QString> SourceTextAt(const QList<SourceToken>& tokens, qsizetype i,
                                    const QHash<QString, QString>& constants, qsizetype* next) {
    Chains c(tokens, constants);
    auto p = c.chain(i);
    if (!p || p->dynamic || p->variants.size() != 1) return std::nullopt;
    if (next) *next = p->next;
    return p->variants.first();
}

QList<SqlStatement> GatherSqlStatements(const QString& sourceFolder) {
    const auto files = ReadSourceFiles(sourceFolder);
    // constants of headers and sources are known everywhere (a header's constant serves many files)
    g_allConstants = SourceTextConstants(files);
    QList<SqlStatement> out;
    // Cuts off the folder and the slash after it, so "src" and "src/a/b.cpp" give "a/b.cpp". The
    // folder has to be passed without a slash at its end.
    for (const auto& [path, text] : files) out << GatherSqlStatementsOfText(path.mid(sourceFolder.size() + 1), text);
    return out;
}
