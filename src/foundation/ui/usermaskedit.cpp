/*
 * Limits what can be typed into a line edit by a set of flags, and turns it into a date edit with
 * a drop-down calendar when uvDate is set. Key presses and input-method commits go through one
 * per-character filter, and the base class then inserts what is left. In date mode a double click
 * lays a hidden picker over the edit, and the hiding of its calendar writes the date back. Apart
 * from that, an application-wide event filter gives calendars Chinese weekday names as they are
 * shown.
 */
#include "foundation/ui/usermaskedit.h"

#include "foundation/appclock.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

namespace {
using T = TUserMaskEdit;
const T::TUserMaskType kNumbers = T::uvInt | T::uvMinusInt | T::uvFloat | T::uvMinusFloat;
const T::TUserMaskType kLetters = T::uvLetter | T::uvLowerLetter | T::uvUperLetter;
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Typed text, as opposed to Enter, Tab, Escape, Backspace, navigation keys and shortcuts.
bool isTypedText(const QKeyEvent* e) {
    // Shift is not tested, so a capital typed with it still counts as text.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e->text();
    return !t.isEmpty() &&
           std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u' ' && c != QChar(0x7f); });
}
}  // namespace

void UseChineseWeekdays(QCalendarWidget* calendar) {
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
}

namespace {
class ChineseCalendars : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous()) return false;
        // A calendar already in Chinese is left alone, so showing it again does not reset its
        // header or first day.
        if (auto* calendar = qobject_cast<QCalendarWidget*>(watched);
            calendar && calendar->locale().language() != QLocale::Chinese)
            UseChineseWeekdays(calendar);
        return false;
    }
};
}  // namespace

void InstallChineseCalendars() {
    // The application owns the filter, and the QPointer turns null when it is deleted, so a
    // repeated call does nothing but a new application object gets a new filter.
    static QPointer<ChineseCalendars> filter;
    QCoreApplication* app = QCoreApplication::instance();
    if (filter || !app) return;
    filter = new ChineseCalendars(app);
    app->installEventFilter(filter);
}

TUserMaskEdit::TUserMaskEdit(QWidget* parent) : QLineEdit(parent), picker_(new QDateEdit(this)) {
    picker_->setObjectName(QStringLiteral("DatePicker"));
    // calendarWidget() returns null unless the popup is switched on, so this has to come before
    // it.
    picker_->setCalendarPopup(true);
    picker_->setDisplayFormat(kDateFormat);
    picker_->setDate(AppClock::now().date());
    picker_->hide();
    if (QCalendarWidget* cal = picker_->calendarWidget()) {
        UseChineseWeekdays(cal);
        // The popup window around the calendar is watched, because its Hide event is the sign that
        // picking has ended.
        cal->window()->installEventFilter(this);
    }
}

// Only newly added bits decide, and later tests win. From uvDate, adding uvInt leaves uvInt; from
// uvInt, adding uvDate leaves uvDate alone. With uvInt and uvLowerLetter set, adding uvUperLetter
// gives uvInt and uvUperLetter. Removing bits triggers no rule.
T::TUserMaskType TUserMaskEdit::Consistent(TUserMaskType old, TUserMaskType value) {
    const TUserMaskType added = value & ~old;
    if (added & kNumbers) value &= ~TUserMaskType(uvDate);
    if (added & uvDate) value = uvDate;
    if (added & uvLetter) value = (value & kNumbers) | uvLetter;
    if (added & uvLowerLetter) value = (value & kNumbers) | uvLowerLetter;
    if (added & uvUperLetter) value = (value & kNumbers) | uvUperLetter;
    return value;
}

void TUserMaskEdit::setUserMaskType(TUserMaskType value) {
    if (value != type_) type_ = Consistent(type_, value);
    setInputMask(type_ & uvDate ? QLatin1String(kDateInputMask) : QString());
}

QString TUserMaskEdit::EditMask() const { return type_ & uvDate ? QLatin1String(kDateMask) : QString(); }

QChar TUserMaskEdit::FilterChar(TUserMaskType type, QChar c, bool full) {
    if (c == u'\b') return c;
    // The length limit does not apply to dates: the input mask fixes their length, and typing
    // overwrites its positions.
    if (!(type & uvDate) && full) return {};
    const bool allowed =
        (isDigit(c) && (type & (kNumbers | uvDate))) || (c == u'-' && (type & (uvMinusInt | uvMinusFloat))) ||
        (c == u'.' && (type & (uvFloat | uvMinusFloat))) || (isAsciiLetter(c) && (type & kLetters));
    if (!allowed) return {};
    if ((type & uvLowerLetter) && !(type & uvUperLetter)) return c.toLower();
    if ((type & uvUperLetter) && !(type & uvLowerLetter)) return c.toUpper();
    return c;
}

void TUserMaskEdit::keyPressEvent(QKeyEvent* e) {
    if (!type_ || !isTypedText(e)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString kept = filtered(e->text());
    // Accepted even when nothing is kept, so a dropped character does not travel on to the parent
    // widget.
    e->accept();
    if (kept.isEmpty()) return;
    QKeyEvent typed(e->type(), e->key(), e->modifiers(), kept, e->isAutoRepeat(), e->count());
    QLineEdit::keyPressEvent(&typed);
}

QString TUserMaskEdit::filtered(const QString& typed) const {
    QString kept;
    for (QChar ch : typed) {
        // Characters kept so far count too: with a limit of 5 and "123" in the edit, "456" yields
        // "45".
        const bool full = maxLength() > 0 && text().length() + kept.length() >= maxLength();
        const QChar c = FilterChar(type_, ch, full);
        if (!c.isNull() && c != u'\b') kept += c;
    }
    return kept;
}

// Text from an input method obeys the same rules, character by character.
void TUserMaskEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!type_ || e->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    const QString kept = filtered(e->commitString());
    // The event is rebuilt and passed on even when no character is kept, so the base class still
    // updates the composition and the replaced range.
    QInputMethodEvent ime(e->preeditString(), e->attributes());
    ime.setCommitString(kept, e->replacementStart(), e->replacementLength());
    QLineEdit::inputMethodEvent(&ime);
}

void TUserMaskEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!(type_ & uvDate)) {
        QLineEdit::mouseDoubleClickEvent(e);
        return;
    }
    OpenCalendar();
}

void TUserMaskEdit::OpenCalendar() {
    if (!(type_ & uvDate)) return;
    const QDate typed = QDate::fromString(text(), kDateFormat);
    if (typed.isValid()) picker_->setDate(typed);
    setFrame(false);
    picker_->setGeometry(rect());
    picker_->show();
    picker_->raise();
    calendarOpen_ = true;
    // A press on the picker's arrow drops its calendar down.
    const QPointF at(width() - 10, height() / 2);
    // Posted rather than sent, so the picker gets the press and release from the event loop, after
    // the double click has been handled.
    QCoreApplication::postEvent(
        picker_, new QMouseEvent(QEvent::MouseButtonPress, at, picker_->mapToGlobal(at), Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        picker_, new QMouseEvent(QEvent::MouseButtonRelease, at, picker_->mapToGlobal(at), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier));
}

bool TUserMaskEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && calendarOpen_) calendarClosed();
    return QLineEdit::eventFilter(watched, event);
}

void TUserMaskEdit::calendarClosed() {
    // Cleared first, so another Hide event from the popup cannot run this a second time.
    calendarOpen_ = false;
    setText(picker_->date().toString(kDateFormat));
    setFrame(true);
    picker_->hide();
    setFocus(Qt::OtherFocusReason);
}
