/*
 * Works out the check character over 17 digits and widens 15-digit numbers with it in two ways,
 * which differ in the century, the case of the "x" and the answer to bad input.
 */
#include "foundation/text/idcard.h"

#include "foundation/text/numbers.h"

#include <stdexcept>

QChar IdNumberCheckChar(const QString& first17, bool upperX) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    if (first17.size() != 17 || !IsAllDigits(first17)) return {};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += first17[i].digitValue() * weights[i];
    const QString table = upperX ? QStringLiteral("10X98765432") : QStringLiteral("10x98765432");
    // A weighted sum of 167 leaves 2 and picks the "X".
    return table[sum % 11];
}

QString ConvertIdNo15To18(const QString& id) {
    if (id.size() != 15) return {};
    // 6 + 2 + 9 characters make the 17. Non-digits are caught by IdNumberCheckChar, whose null
    // result becomes the empty text.
    const QString first17 = id.left(6) + QStringLiteral("19") + id.mid(6);
    const QChar check = IdNumberCheckChar(first17, false);
    return check.isNull() ? QString() : first17 + check;
}

QString ExpandIdNumber15To18(const QString& id) {
    // Surrounding blanks are not part of the number: the widened number is built from the trimmed text.
    const QString t = id.trimmed();
    if (t.size() != 15) return id;
    if (!IsAllDigits(t))
        throw std::invalid_argument(QStringLiteral("'%1'不是有效的身份证号").arg(t).toStdString());
    const QString century = t.mid(12, 3).toInt() >= 995 ? QStringLiteral("18") : QStringLiteral("19");
    const QString first17 = t.left(6) + century + t.mid(6);
    return first17 + IdNumberCheckChar(first17, true);
}
