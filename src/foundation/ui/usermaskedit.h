#pragma once
// The masked edit that restricts typing by kind and picks dates from a calendar.
#include <QFlags>
#include <QLineEdit>

class QCalendarWidget;
class QDateEdit;

// The calendars of the system name the weekdays "一" to "日", from Monday.
void UseChineseWeekdays(QCalendarWidget* calendar);
// Applies it to every calendar of the program as it is shown, those of plain date pickers too:
// otherwise they take the machine's locale and show English month and day names.
void InstallChineseCalendars();

class TUserMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TUserMaskValues {
        uvInt = 0x01,
        uvMinusInt = 0x02,
        uvFloat = 0x04,
        uvMinusFloat = 0x08,
        uvDate = 0x10,
        uvLetter = 0x20,
        uvLowerLetter = 0x40,
        uvUperLetter = 0x80,
    };
    Q_DECLARE_FLAGS(TUserMaskType, TUserMaskValues)

    // The date mask as the form resources write it, and its form for this platform's edit.
    static constexpr const char* kDateMask = "!0000\\-00\\-00;1;_";
    static constexpr const char* kDateInputMask = "9999-99-99;_";

    explicit TUserMaskEdit(QWidget* parent = nullptr);

    TUserMaskType UserMaskType() const { return type_; }
    // Keeps the members consistent by what was added; the date mask follows uvDate.
    void setUserMaskType(TUserMaskType value);
    // The edit mask in the form resources' notation ("" when there is none).
    QString EditMask() const;

    // The member set after a change from `old` to `value`, by the rules of what was added.
    static TUserMaskType Consistent(TUserMaskType old, TUserMaskType value);
    // What typing `c` inserts: the character, converted by the letter case rules, or a null
    // character when it is dropped. `full`: the edit has reached its maximum length.
    static QChar FilterChar(TUserMaskType type, QChar c, bool full);

    QDateEdit* Picker() const { return picker_; }
    // Opens the calendar over the edit (with uvDate), as a double click does.
    void OpenCalendar();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The typed characters the rules keep, converted; the edit's length limit counted.
    QString filtered(const QString& typed) const;
    void calendarClosed();

    TUserMaskType type_;
    QDateEdit* picker_;
    bool calendarOpen_ = false;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TUserMaskEdit::TUserMaskType)
