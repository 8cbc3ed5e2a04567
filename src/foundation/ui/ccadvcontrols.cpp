#include "foundation/ui/ccadvcontrols.h"

#include "foundation/appclock.h"
#include "foundation/ui/basewindows.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/usermaskedit.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>

TCCAdvEdit::TCCAdvEdit(QWidget* parent) : QLineEdit(parent) {}

QString TCCAdvEdit::RemoveTrailingZeros(const QString& text, int maxChars) {
    if (!text.contains(u'.')) return text;
    QString s = text;
    for (int removed = 0; !s.isEmpty() && (maxChars < 0 || removed < maxChars); ++removed) {
        if (s.endsWith(u'0')) {
            s.chop(1);
        } else {
            if (s.endsWith(u'.')) s.chop(1);
            break;
        }
    }
    return s;
}

void TCCAdvEdit::padNumber() {
    if (fixLength_ < 1) return;
    const qlonglong v = text().trimmed().toLongLong();
    const QString digits = QString::number(v < 0 ? -v : v).rightJustified(fixLength_, u'0');
    setText(v < 0 ? u'-' + digits : digits);
}

void TCCAdvEdit::DoEnter() {
    if (editType_ == etNumeric) padNumber();
    if (isDecimalKind() && clearXsZero_ && precision_ > 0) setText(RemoveTrailingZeros(text()));
    if (autoBmMc_) setText(bm_);
}

void TCCAdvEdit::DoExit() {
    // The edit's own handling: a decimal kind shows its value to the precision, rounded half away
    // from zero as the "0.00" format does, once, from the typed digits (never the binary value).
    if (isDecimalKind() && precision_ > 0) setText(FormatDecimalText(text(), precision_));
    if (editType_ == etNumeric) padNumber();
    if (isDecimalKind() && clearXsZero_ && precision_ > 0) {
        if (zeroToEmpty_ && text().trimmed().toDouble() == 0) setText(QString());
        setText(RemoveTrailingZeros(text(), precision_ + 1));
    }
    if (autoBmMc_) setText(mc_);
}

// The edit is entered when the focus comes to it and left when the focus moves to another control.
// A popup (the context menu, a completer) or another window that takes the focus for a while
// leaves the edit entered: coming back does not enter it again.
void TCCAdvEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (entered_) return;
    entered_ = true;
    DoEnter();
}

void TCCAdvEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!entered_ || e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    entered_ = false;
    DoExit();
}

bool TCCAdvEdit::acceptsCharacter(QChar c) const {
    const bool digit = c >= u'0' && c <= u'9';
    switch (editType_) {
        case etNumeric:
            return digit || (c == u'-' && cursorPosition() == 0 && !text().contains(u'-'));
        case etFloat:
        case etMoney:
            return digit || (c == u'-' && cursorPosition() == 0 && !text().contains(u'-')) ||
                   (c == u'.' && !text().contains(u'.'));
        default:
            return true;
    }
}

void TCCAdvEdit::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool typed =
        t.size() == 1 && t[0] >= u' ' && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typed && !acceptsCharacter(t[0])) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TCCAdvEdit::keyReleaseEvent(QKeyEvent* e) {
    QLineEdit::keyReleaseEvent(e);
    if (enterToTab_ && IsEnterKey(e->key())) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &tab);
    }
}

TCCAdvComboBox::TCCAdvComboBox(QWidget* parent) : QComboBox(parent) {}

TCCAdvDatePicker::TCCAdvDatePicker(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setDate(AppClock::now().date());
    if (QCalendarWidget* cal = calendarWidget()) UseChineseWeekdays(cal);
}
