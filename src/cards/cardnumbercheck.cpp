/*
 * Tells an unwritten card by runs of one fill character at fixed positions, and finds characters
 * outside the permitted set. An empty number counts as blank, since an empty run matches.
 */
#include "cards/cardnumbercheck.h"

namespace {

bool allOf(const QString& s, QChar c) {
    for (QChar x : s)
        if (x != c) return false;
    return true;
}

}  // namespace

bool IsBlankCardNumber(const QString& n) {
    if (n.startsWith(QLatin1String("9D01")) && allOf(n.mid(14, 10), u'0')) return true;
    if (n.size() > 30) return allOf(n.mid(14, 15), u'F') || allOf(n.mid(14, 15), u'0');
    return allOf(n.left(15), u'F') || allOf(n.left(15), u'0');
}

int BadCardCharacter(const QString& n) {
    for (int i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'@')) return i;
    }
    return -1;
}
