/*
 * Cuts dates, times and ages out of position-based texts and puts them together for display. Where
 * numbers are needed, the text goes through splitDate, which throws on a part that is not all
 * digits; the plain formatting functions copy characters without checking them. The age functions
 * without "At" in their name take today's date from the server and hand over to their "At" twins,
 * which do the arithmetic. GetAgePartAt does not calculate either: it cuts its answer out of the
 * finished FormatAgeLongAt text, so the two must keep the same layout.
 */
#include "foundation/text/dates.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/datetimesettings.h"

#include <stdexcept>

namespace {

// A run of digits as a number, as the conversion of a date part demands.
int datePart(const QString& text, const QString& whole) {
    // toInt alone would also accept a sign or surrounding blanks, such as "+5", so the characters
    // are checked one by one. An empty part, left by a text that is too short, fails as well.
    bool ok = !text.isEmpty();
    for (QChar c : text) ok = ok && c >= u'0' && c <= u'9';
    if (!ok) throw std::invalid_argument(QStringLiteral("'%1'不是有效的日期").arg(whole).toStdString());
    return text.toInt();
}

struct DateParts {
    int year, month, day;
};

// The length is not checked here: a missing part comes out empty and is rejected by datePart, and
// characters after the eighth are ignored. Ranges are not checked either, so month 13 passes.
DateParts splitDate(const QString& text) {
    return {datePart(text.mid(0, 4), text), datePart(text.mid(4, 2), text), datePart(text.mid(6, 2), text)};
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

QString serverToday() { return GetServerDateText(QStringLiteral("YYYYMMDD")); }

}  // namespace

QDateTime ParseDateYYYYMMDD(const QString& text) {
    if (text.trimmed().isEmpty()) return AppClock::now();
    // The text is split untrimmed, so a leading blank lands in the year part and throws.
    const DateParts p = splitDate(text);
    const QDate d(p.year, p.month, p.day);
    // 20240230 is all digits but no date; QDate marks it invalid instead of rolling over into
    // March.
    if (!d.isValid())
        throw std::invalid_argument(QStringLiteral("'%1'不是有效的日期").arg(text).toStdString());
    return QDateTime(d, QTime(0, 0));
}

QString FormatChineseDate(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("2000年01月01日");
    return text.mid(0, 4) + u'年' + text.mid(4, 2) + u'月' + text.mid(6, 2) + u'日';
}

QString FormatYYYYMMDDText(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 8) return text;
    const QChar sep = DateTimeSettings.DateSeparator;
    return t.mid(0, 4) + sep + t.mid(4, 2) + sep + t.mid(6, 2);
}

QString FormatDateTimeText(const QString& dateText, const QString& timeText) {
    if (dateText.size() != 8) return {};
    const QChar sep = DateTimeSettings.DateSeparator;
    QString out = dateText.mid(0, 4) + sep + dateText.mid(4, 2) + sep + dateText.mid(6, 2);
    if (timeText.size() > 3)
        out += u' ' + timeText.mid(0, 2) + DateTimeSettings.TimeSeparator + timeText.mid(2, 2);
    return out;
}

QString FormatTimeHMS(const QDateTime& value) {
    const QTime t = value.time();
    const QChar sep = DateTimeSettings.TimeSeparator;
    return QString::number(t.hour()) + sep + QString::number(t.minute()) + sep + QString::number(t.second());
}

// An invalid date has year and month 0, so the result is invalid too, here and in
// GetLastDayOfMonth.
QDate GetFirstDayOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }

QDate GetLastDayOfMonth(const QDate& date) { return QDate(date.year(), date.month(), date.daysInMonth()); }

QString CompleteTimeText(const QString& text) {
    const QString t = text;
    switch (t.size()) {
        case 1:
            return t + QStringLiteral("0:00:00");
        case 2:
            return t + QStringLiteral(":00:00");
        case 3:
            // Missing digits are filled on the right: "083" becomes "08:30:00".
            return t.mid(0, 2) + u':' + t.mid(2, 1) + QStringLiteral("0:00");
        case 4:
            return t.mid(0, 2) + u':' + t.mid(2, 2) + QStringLiteral(":00");
        case 5:
            return t.mid(0, 2) + u':' + t.mid(2, 2) + u':' + t.mid(4, 1) + u'0';
        case 6:
            return t.mid(0, 2) + u':' + t.mid(2, 2) + u':' + t.mid(4, 2);
        // Seven characters are taken to contain their colons already: "08:30:5" becomes
        // "08:30:50".
        case 7:
            return t + u'0';
        default:
            return QStringLiteral("01:00:00");
    }
}

QString FormatAgeShortAt(const QString& birth, const QString& today) {
    const QString b = birth.trimmed();
    if (b.size() != 8) return {};
    const DateParts bp = splitDate(b), sp = splitDate(today);
    const int years = sp.year - bp.year, months = sp.month - bp.month;
    if (years > 0) return QString::number(years) + u'岁';
    if (months >= 7) return QString::number(months) + u'月';
    // Days since birth; the difference of the day numbers alone would read "-15天" for a baby
    // born on the 20th of one month and seen on the 5th two months later.
    const QDate bd(bp.year, bp.month, bp.day), sd(sp.year, sp.month, sp.day);
    // 20240120 against 20240305 gives 45 days. If either text is no real date, the difference of
    // the day numbers has to do.
    const qint64 days = bd.isValid() && sd.isValid() ? bd.daysTo(sd) : sp.day - bp.day;
    return QString::number(days) + u'天';
}

QString FormatAgeLongAt(const QString& birth, const QString& today) {
    const QString b = birth.trimmed();
    if (b.size() != 8) return {};
    const DateParts bp = splitDate(b), sp = splitDate(today);
    const int years = sp.year - bp.year, months = sp.month - bp.month, days = sp.day - bp.day;
    if (years <= 0) {
        if (months <= 0) return QString::number(days) + u'天';
        return twoDigits(months) + u'月';
    }
    // A birth month still ahead this year borrows twelve months from the years: 20201115 against
    // 20240305 is 4 years and -8 months, which becomes "3岁04月". The day of the month plays no part
    // here.
    const bool beforeBirthMonth = sp.month < bp.month;
    const int whole = years - (beforeBirthMonth ? 1 : 0);
    const int rest = months + (beforeBirthMonth ? 12 : 0);
    QString out = QString::number(whole) + u'岁';
    if (rest > 0) out += twoDigits(rest) + u'月';
    return out;
}

QString GetAgePartAt(int part, const QDateTime& birth, const QString& today) {
    const QString age = FormatAgeLongAt(birth.date().toString(QStringLiteral("yyyyMMdd")), today);
    if (part == 1) {
        const qsizetype at = age.indexOf(u'岁');
        return at < 0 ? QString() : age.left(at);
    }
    // Relies on the months being padded to two digits: in "3岁05月" the sign is at index 4 and the
    // two characters before it are "05". An age in days or whole years has no month sign and gives
    // the empty text.
    const qsizetype at = age.indexOf(u'月');
    return at < 0 ? QString() : age.mid(std::max<qsizetype>(at - 2, 0), std::min<qsizetype>(at, 2));
}

QString FormatAgeShort(const QString& birth) {
    // Tested before serverToday is called, so an unusable birth date does not ask for the server's
    // date.
    if (birth.trimmed().size() != 8) return {};
    return FormatAgeShortAt(birth, serverToday());
}

QString FormatAgeLong(const QString& birth) {
    if (birth.trimmed().size() != 8) return {};
    return FormatAgeLongAt(birth, serverToday());
}

QString GetAgePart(int part, const QDateTime& birth) { return GetAgePartAt(part, birth, serverToday()); }
