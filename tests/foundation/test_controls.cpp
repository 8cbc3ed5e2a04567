// The in-house edit controls: typing rules, the calendar, the code lists, focus moves by key.
#include "foundation/ui/basewindows.h"
#include "foundation/ui/ccadvcontrols.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/formkey.h"
#include "foundation/ui/usermaskedit.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_controls {

namespace {

using M = TUserMaskEdit;

// Focus and key tests need the window to be active, hence the wait. ASSERT leaves only this
// helper, so after a failure the calling test still goes on.
void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Gives an empty name when nothing has the focus, so a lost focus shows up as a failed comparison
// and not as a crash.
QString focusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Refused characters are dropped one at a time and typing goes on: uvFloat turns "-3.5e" into
// "3.5", while uvMinusFloat would keep the sign. Letters of the wrong case are converted, not
// refused. For a date only the digits count, and the mask supplies the dashes.
TEST(UserMaskEdit, TypingRules) {
    struct Case {
        M::TUserMaskType type;
        int maxLength;  // 0: the platform's unlimited length
        const char* typed;
        const char* expected;
    } cases[] = {
        {{}, 0, "a-1.Z", "a-1.Z"},  // no type: no rule
        {M::uvInt, 0, "12a-.3", "123"},      {M::uvMinusInt, 0, "-12.a", "-12"},
        {M::uvFloat, 0, "-3.5e", "3.5"},     {M::uvMinusFloat, 0, "-1.5x", "-1.5"},
        {M::uvLetter, 0, "aB1?", "aB"},      {M::uvUperLetter, 0, "ab", "AB"},
        {M::uvLowerLetter, 0, "AbC", "abc"}, {M::uvInt | M::uvUperLetter, 0, "a1b", "A1B"},
        {M::uvInt, 3, "12345", "123"},       {M::uvDate, 0, "2024ab0115", "2024-01-15"},
    };
    for (const Case& c : cases) {
        TUserMaskEdit e;
        e.setUserMaskType(c.type);
        // Zero leaves the limit untouched; setting it would forbid any text.
        if (c.maxLength) e.setMaxLength(c.maxLength);
        QTest::keyClicks(&e, c.typed);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.expected)) << c.typed;
    }
}

TEST(UserMaskEdit, BackspaceAtFullLengthAndCharactersOutsideTheKinds) {
    TUserMaskEdit e;
    e.setUserMaskType(M::uvInt);
    e.setMaxLength(3);
    QTest::keyClicks(&e, "123");
    // The edit is full here, so a length check that also caught editing keys would leave the user
    // unable to correct it.
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "12");
    // Chinese, full-width digits and other scripts are not digits of the kind.
    for (const QString& s : {QStringLiteral("张"), QStringLiteral("１"), QStringLiteral("😀")})
        QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_unknown, s, Qt::NoModifier);
    // The full-width １ counts as a digit in Unicode, so the rule has to compare with 0 to 9 and
    // not ask for digits in general.
    EXPECT_EQ(e.text(), "12");
    // Text from an input method obeys the same rules.
    QInputMethodEvent ime;
    // Committed text arrives as a whole and is filtered character by character: "12" takes the 9,
    // 张 and 三 are dropped, and the 8 no longer fits into three characters, which leaves "129".
    ime.setCommitString(QStringLiteral("张9三8"));
    QCoreApplication::sendEvent(&e, &ime);
    EXPECT_EQ(e.text(), "129");

    TUserMaskEdit letters;
    letters.setUserMaskType(M::uvUperLetter);
    QInputMethodEvent ime2;
    // Conversion to upper case applies to committed text too, and the character between the
    // letters is left out without ending the input.
    ime2.setCommitString(QStringLiteral("ab张c"));
    QCoreApplication::sendEvent(&letters, &ime2);
    EXPECT_EQ(letters.text(), "ABC");
}

// The member newly added wins and drives out those it cannot stand beside. A date excludes the
// number and letter kinds, and the letter kinds exclude one another, but a number kind and a
// letter kind may be combined: adding uvLetter to uvInt with uvLowerLetter leaves uvInt with
// uvLetter.
TEST(UserMaskEdit, MaskTypeKeepsItsMembersConsistent) {
    struct Case {
        M::TUserMaskType from, to, expected;
    } cases[] = {
        {M::uvInt, M::uvInt | M::uvDate, M::uvDate},
        {M::uvDate, M::uvDate | M::uvMinusFloat, M::uvMinusFloat},
        {M::uvInt | M::uvLowerLetter | M::uvDate, M::uvInt | M::uvLowerLetter | M::uvLetter,
         M::uvInt | M::uvLetter},
        {M::uvLetter, M::uvLetter | M::uvUperLetter, M::uvUperLetter},
        {M::uvFloat | M::uvUperLetter, M::uvFloat | M::uvUperLetter | M::uvLowerLetter,
         M::uvFloat | M::uvLowerLetter},
        {M::uvDate, M::uvDate | M::uvLetter, M::uvLetter},
        {M::uvInt | M::uvLetter, M::uvLetter, M::uvLetter},  // removing takes nothing else away
    };
    for (const Case& c : cases) {
        TUserMaskEdit e;
        // The first call only prepares the starting set; the second is the one tested, because the
        // outcome depends on which member is new compared with the set before.
        e.setUserMaskType(c.from);
        e.setUserMaskType(c.to);
        EXPECT_EQ(int(e.UserMaskType()), int(c.expected)) << int(c.from) << "->" << int(c.to);
        // The mask belongs to the date kind alone, so it must also disappear when another kind
        // drives the date out.
        const bool date = c.expected & M::uvDate;
        EXPECT_EQ(e.EditMask(), date ? QString("!0000\\-00\\-00;1;_") : QString());
        EXPECT_EQ(e.inputMask().isEmpty(), !date);
    }
}

TEST(UserMaskEdit, CalendarTakesTheTypedDateAndGivesThePickedOne) {
    QWidget form;
    auto* e = new TUserMaskEdit(&form);
    e->setUserMaskType(M::uvDate);
    e->resize(120, 24);
    showActive(&form);
    // Eight digits are enough, as the mask puts in the dashes; the double click then hands this
    // date to the picker.
    QTest::keyClicks(e, "20240229");
    QTest::mouseDClick(e, Qt::LeftButton);
    QDateEdit* picker = e->Picker();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(e->hasFrame()) << "the picker lies over a borderless edit";
    EXPECT_EQ(picker->date(), QDate(2024, 2, 29));
    QCalendarWidget* cal = picker->calendarWidget();
    // The calendar drops down through a posted event, so it is not yet visible when the double
    // click returns and has to be waited for.
    QTRY_VERIFY(cal->window()->isVisible());  // the posted press dropped the calendar down

    // Picking a day closes the calendar; the edit shows the day, gets its border and the focus back.
    cal->setSelectedDate(QDate(2024, 3, 5));
    // The key goes to the calendar's inner table, the widget that has the days, as it would for a
    // user choosing with the keyboard.
    QTest::keyClick(cal->findChild<QTableView*>(), Qt::Key_Return);
    QTRY_VERIFY(!cal->window()->isVisible());
    EXPECT_EQ(e->text(), "2024-03-05");
    EXPECT_TRUE(e->hasFrame());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(e->hasFocus());

    // A text that is no date leaves the picker's date; closing without a pick gives that date.
    e->setText("2024-13-40");
    // Month 13 cannot be parsed, so the picker still holds 2024-03-05 from the pick before.
    e->OpenCalendar();
    QTRY_VERIFY(cal->window()->isVisible());
    // Hiding the popup stands for closing it without a choice. The picker's date is written to the
    // edit even then, which replaces the invalid text.
    cal->window()->hide();
    EXPECT_EQ(e->text(), "2024-03-05");
}

TEST(UserMaskEdit, DoubleClickWithoutDateSelectsAsUsual) {
    TUserMaskEdit e;
    e.setUserMaskType(M::uvInt);
    e.setText("123");
    e.show();
    QTest::mouseDClick(&e, Qt::LeftButton);
    // The picker exists for the other kinds as well; it is just never shown.
    EXPECT_FALSE(e.Picker()->isVisible());
}

TEST(ExpandComboBox, ValuesFollowTheItems) {
    TExpandComboBox c;
    c.addItems({"内科", "外科"});
    QStringList codes{"2001", "2002"};
    c.setValues(codes);
    // Changes the caller's list after the assignment, to show that the box does not follow it.
    codes[0] = "changed";
    EXPECT_EQ(c.Values().first(), "2001") << "assigning copies the lines";
    EXPECT_TRUE(c.SelectValue("2002"));
    EXPECT_EQ(c.currentText(), "外科");
    EXPECT_EQ(c.CurrentValue(), "2002");
    // An unknown code does not leave the earlier choice in place: CurrentValue is empty
    // afterwards, so 2002 cannot be saved by mistake.
    EXPECT_FALSE(c.SelectValue("9999"));
    EXPECT_EQ(c.CurrentValue(), "");
}

TEST(CCAdvEdit, EnteringAndLeaving) {
    using E = TCCAdvEdit;
    // The text is set without focus, then entering and leaving are each called directly; entered
    // and left are the texts expected after them.
    struct Case {
        E::TAdvEditType type;
        // The precision is the number of decimals kept on leaving, with 0 meaning no change. The
        // fixed length pads etNumeric with zeros in front: 42 with 5 gives 00042, while 12345 with
        // 2 is not cut and 0 turns padding off.
        int precision, fixLength;
        // The first flag drops trailing zeros of the decimals, the second empties a zero amount.
        // Emptying happens only on leaving: 0.00 shows as 0 when entered and is empty when left.
        bool clearXsZero, zeroToEmpty;
        const char* text;
        const char* entered;
        const char* left;
    } cases[] = {
        {E::etMoney, 2, 3, true, true, "12.50", "12.5", "12.5"},
        {E::etMoney, 2, 3, true, true, "12.00", "12", "12"},
        {E::etMoney, 2, 3, true, true, "0.00", "0", ""},
        {E::etMoney, 2, 3, true, false, "0.00", "0", "0"},
        {E::etMoney, 2, 3, false, true, "1.005", "1.005", "1.01"},  // the decimal text, not its binary value
        {E::etMoney, 2, 3, false, true, "2.675", "2.675", "2.68"},
        {E::etMoney, 2, 3, false, true, "-1.115", "-1.115", "-1.12"},
        {E::etMoney, 2, 3, false, true, "12.344999", "12.344999", "12.34"},  // rounded once, from the text
        {E::etFloat, 6, 3, false, true, "1.0000005", "1.0000005", "1.000001"},
        {E::etFloat, 3, 3, true, true, "1.5", "1.5", "1.5"},
        {E::etFloat, 1, 3, true, true, "100", "100", "100"},  // no point: left as it is
        {E::etFloat, 2, 3, false, true, "12.5", "12.5", "12.50"},
        {E::etFloat, 0, 3, true, true, "12.50", "12.50", "12.50"},
        {E::etNumeric, 0, 5, true, true, "42", "00042", "00042"},
        {E::etNumeric, 0, 3, true, true, "7", "007", "007"},
        {E::etNumeric, 0, 0, true, true, "42", "42", "42"},
        {E::etNumeric, 0, 2, true, true, "12345", "12345", "12345"},
        {E::etString, 2, 3, true, true, "1.500", "1.500", "1.500"},
    };
    for (const Case& c : cases) {
        TCCAdvEdit e;
        e.setEditType(c.type);
        e.setPrecision(c.precision);
        e.setFixLength(c.fixLength);
        e.setClearXsZero(c.clearXsZero);
        e.setZeroToEmpty(c.zeroToEmpty);
        e.setText(c.text);
        e.DoEnter();
        EXPECT_EQ(e.text(), c.entered) << c.text;
        // The raw text is set again, so that leaving is tested on its own and not on what entering
        // made of it.
        e.setText(c.text);
        e.DoExit();
        EXPECT_EQ(e.text(), c.left) << c.text;
    }
    // The second argument limits how many zeros go: two of the three here, which leaves 1.0.
    // Without it all go, and the point with them; zeros before the point stay, as 10.0 gives 10.
    EXPECT_EQ(TCCAdvEdit::RemoveTrailingZeros("1.000", 2), "1.0");
    EXPECT_EQ(TCCAdvEdit::RemoveTrailingZeros("10.0"), "10");
    EXPECT_EQ(TCCAdvEdit::RemoveTrailingZeros("1.05"), "1.05");
}

TEST(CCAdvEdit, FocusShowsCodeAndNameAndEnterActsAsTab) {
    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* code = new TCCAdvEdit(&form);
    auto* next = new TCCAdvEdit(&form);
    code->setObjectName("edCode");
    next->setObjectName("edNext");
    lay->addWidget(code);
    lay->addWidget(next);
    // With this on, the text is replaced at each change of focus: the code while the edit is
    // entered, the name once it is left.
    code->setAutoBmMc(true);
    code->setBm("2001");
    code->setMc("内科门诊");
    code->setEnterToTab(true);
    showActive(&form);
    code->setFocus();
    EXPECT_EQ(code->text(), "2001");
    // Enter acts as Tab here, so the edit is really left and has to switch from the code to the
    // name.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(focusName(), "edNext");
    EXPECT_EQ(code->text(), "内科门诊");
}

// Another window taking the focus for a while neither leaves the edit nor enters it again.
TEST(CCAdvEdit, WindowSwitchIsNotLeavingTheEdit) {
    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* money = new TCCAdvEdit(&form);
    auto* next = new QLineEdit(&form);
    money->setObjectName("edJE");
    next->setObjectName("edNext");
    lay->addWidget(money);
    lay->addWidget(next);
    money->setEditType(TCCAdvEdit::etMoney);
    money->setPrecision(2);
    // Off, because otherwise code and name would overwrite the amounts set below.
    money->setAutoBmMc(false);
    showActive(&form);
    money->setFocus();
    // A zero makes leaving visible, since it would be emptied. It is set after the focus, so that
    // entering cannot change it first.
    money->setText("0");

    QWidget other;
    showActive(&other);
    // If the second window did not take over, the following check would pass without proving
    // anything.
    ASSERT_FALSE(form.isActiveWindow());
    EXPECT_EQ(money->text(), "0") << "a window switch is no leaving";
    showActive(&form);
    EXPECT_EQ(focusName(), "edJE");
    money->setText("1.50");
    other.close();
    // A real move inside the form, to show that the window switch before has not left the edit
    // believing that it was already left.
    QTest::keyClick(money, Qt::Key_Tab);
    EXPECT_EQ(focusName(), "edNext");
    EXPECT_EQ(money->text(), "1.5") << "moving on to the next control leaves it";
    money->setFocus();
    EXPECT_EQ(money->text(), "1.5");
    money->setText("0.00");
    // The second leaving in the same form; the tracking of the focus must work more than once.
    next->setFocus();
    EXPECT_EQ(money->text(), "") << "left again: the zero is emptied";
}

TEST(CCAdvEdit, NumberKindsTakeOnlyTheirCharacters) {
    TCCAdvEdit n;
    n.setEditType(TCCAdvEdit::etNumeric);
    QTest::keyClicks(&n, "a-1.2-");
    // The a goes, the minus is taken because it comes first, the point has no place in this kind,
    // and the last minus is refused because it is not in front.
    EXPECT_EQ(n.text(), "-12");
    TCCAdvEdit m;
    m.setEditType(TCCAdvEdit::etMoney);
    QTest::keyClicks(&m, "1.2.5x");
    // Only the second point and the x are dropped, so the 5 joins the decimals: 1.2 becomes 1.25.
    EXPECT_EQ(m.text(), "1.25");
}

TEST(CCAdvComboBoxAndDatePicker, IdsAndChineseWeekdays) {
    TCCAdvComboBox c;
    c.addItems({"甲", "乙"});
    // The ids run parallel to the items by index, so both lists must have the same order and
    // length.
    c.setItemsId({"1", "2"});
    EXPECT_EQ(c.ItemsId().value(c.findText("乙")), "2");

    TCCAdvDatePicker p;
    QCalendarWidget* cal = p.calendarWidget();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
    // The weekday names are read from the calendar's own table model, where they stand in row 0.
    QAbstractItemModel* model = cal->findChild<QTableView*>()->model();
    QStringList header;
    for (int col = 0; col < model->columnCount(); ++col)
        header << model->data(model->index(0, col)).toString();
    // Takes the last seven columns, because the model can have a column for the week numbers in
    // front of the days.
    EXPECT_EQ(header.mid(header.size() - 7), QStringList({"一", "二", "三", "四", "五", "六", "日"}));
}

// A plain date picker's calendar, as the visit search's and the number tables' have, speaks as the
// in-house one does when it drops down, whatever the machine's locale: 十二月, 一 to 日 from Monday.
TEST(CCAdvComboBoxAndDatePicker, PlainDatePickersDropChineseCalendars) {
    QDateEdit edit(QDate(2026, 12, 17));
    // Without the popup switched on, calendarWidget() returns null.
    edit.setCalendarPopup(true);
    QCalendarWidget* cal = edit.calendarWidget();
    ASSERT_NE(cal, nullptr);
    // The Chinese texts are applied when the calendar is shown, so reading them before this line
    // would give those of the machine's locale.
    cal->window()->show();  // dropped down
    // The button is found by the object name Qt gives it internally; the assertion below stops the
    // test cleanly if that name is not there.
    auto* month = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("十二月"));
    EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
    QAbstractItemModel* model = cal->findChild<QTableView*>()->model();
    QStringList header;
    for (int col = 0; col < model->columnCount(); ++col) header << model->data(model->index(0, col)).toString();
    EXPECT_EQ(header.mid(header.size() - 7), QStringList({"一", "二", "三", "四", "五", "六", "日"}));
    cal->window()->hide();
}

// A form of three edits and a default button, with the key component on it.
struct KeyForm {
    // The form is a member and the controls are its children, so they are freed with it; the
    // pointers below own nothing.
    TfrmRootModel form;
    QLineEdit* e1;
    QLineEdit* e2;
    QComboBox* combo;
    QPushButton* ok;

    KeyForm() {
        auto* lay = new QVBoxLayout(&form);
        e1 = add<QLineEdit>("e1");
        e2 = add<QLineEdit>("e2");
        combo = add<QComboBox>("combo");
        combo->addItems({"a", "b", "c"});
        ok = add<QPushButton>("ok");
        ok->setDefault(true);
        // The casts give the list one element type. The controls were created in this same order,
        // which is the tab order the focus tests rely on.
        for (QWidget* w : {(QWidget*)e1, (QWidget*)e2, (QWidget*)combo, (QWidget*)ok}) lay->addWidget(w);
    }
    template <class W>
    W* add(const char* name) {
        auto* w = new W(&form);
        w->setObjectName(name);
        return w;
    }
};

class RecordingForm : public TfrmRootModel {
public:
    QList<int> keys;
    // Records after the base handler, and takes the key as that handler left it, since it is
    // passed by reference.
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override {
        TfrmRootModel::FormKeyDown(sender, key, shift);
        keys << key;
    }
};

TEST(FormKey, EnterAndArrowsMoveTheFocus) {
    KeyForm f;
    auto* fk = new TFormKey(&f.form);
    fk->setActive(true);
    QSignalSpy okClicked(f.ok, &QPushButton::clicked);
    QSignalSpy returnPressed(f.e1, &QLineEdit::returnPressed);
    showActive(&f.form);
    f.e1->setFocus();
    QTest::keyClick(f.e1, Qt::Key_Return);
    EXPECT_EQ(focusName(), "e2");
    EXPECT_EQ(returnPressed.count(), 1) << "the edit's own Enter handling still runs";
    EXPECT_EQ(okClicked.count(), 0) << "the Enter character goes no further, so the default button stays";
    QTest::keyClick(f.e2, Qt::Key_Down);
    EXPECT_EQ(focusName(), "combo");
    // Up must move the focus and not choose another entry, although a combo box has a use of its
    // own for the arrow keys.
    QTest::keyClick(f.combo, Qt::Key_Up);
    EXPECT_EQ(focusName(), "e2");

    // Replaces the whole set of options, so the arrow keys are off from here on while Enter still
    // moves.
    fk->setOptions(TFormKey::moEnter);
    QTest::keyClick(f.e2, Qt::Key_Down);
    EXPECT_EQ(focusName(), "e2") << "without moUpDn Down stays";

    // Switching the component off gives the keys back to Qt: the edit keeps the focus and the form
    // handles Enter itself.
    fk->setActive(false);
    QTest::keyClick(f.e2, Qt::Key_Return);
    EXPECT_EQ(focusName(), "e2");
    EXPECT_EQ(okClicked.count(), 1) << "inactive: Enter reaches the form's default button";
}

TEST(FormKey, EnterWithBeepReachesTheDefaultButtonAndTheFormStillSeesKeys) {
    RecordingForm form;
    auto* lay = new QVBoxLayout(&form);
    auto* e1 = new QLineEdit(&form);
    auto* e2 = new QLineEdit(&form);
    auto* ok = new QPushButton("ok", &form);
    e2->setObjectName("e2");
    ok->setDefault(true);
    for (QWidget* w : {(QWidget*)e1, (QWidget*)e2, (QWidget*)ok}) lay->addWidget(w);
    auto* fk = new TFormKey(&form);
    fk->setActive(true);
    QSignalSpy okClicked(ok, &QPushButton::clicked);
    showActive(&form);
    e1->setFocus();
    QTest::keyClick(e1, Qt::Key_Return);
    // The component acts on Enter without hiding it from the form, which sees the key exactly
    // once.
    EXPECT_EQ(form.keys, QList<int>({Qt::Key_Return})) << "the form's handler runs after the component's";
    EXPECT_EQ(okClicked.count(), 0);

    // With this off, the Enter is no longer held back after the move: the focus goes to e2 and the
    // default button is clicked as well.
    fk->setEditNoBeep(false);
    // The first Enter moved the focus on, so it has to be brought back before the second.
    e1->setFocus();
    QTest::keyClick(e1, Qt::Key_Return);
    EXPECT_EQ(focusName(), "e2");
    EXPECT_EQ(okClicked.count(), 1);
    // One entry for each of the two presses; a key passed on to the parent must not be counted
    // again.
    EXPECT_EQ(form.keys.size(), 2);
}

TEST(FormKey, MemoGetsNoNewLine) {
    RecordingForm form;
    auto* lay = new QVBoxLayout(&form);
    auto* memo = new QPlainTextEdit(&form);
    auto* next = new QLineEdit(&form);
    next->setObjectName("next");
    lay->addWidget(memo);
    lay->addWidget(next);
    auto* fk = new TFormKey(&form);
    fk->setActive(true);
    showActive(&form);
    memo->setFocus();
    QTest::keyClicks(memo, "ab");
    // A memo would normally turn Enter into a line break; the component moves on instead, and the
    // text must stay at "ab".
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), "ab");
    EXPECT_EQ(focusName(), "next");
    EXPECT_EQ(form.keys.count(Qt::Key_Return), 1);
}

TEST(FormKey, OneInstancePerFormOwnedByAForm) {
    QDialog form;
    // Not kept in a variable because the form owns it and frees it at the end of the test.
    new TFormKey(&form);
    // Caught by hand and not with EXPECT_THROW, because the message is compared too.
    try {
        TFormKey second(&form);
        FAIL() << "a second instance was accepted";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "TFormKey can have only one instance per form");
    }
    auto* edit = new QLineEdit(&form);
    // The owner must be a form, so an edit placed on one is refused as well. The braces matter:
    // with parentheses the statement would declare a new variable named edit.
    EXPECT_THROW(TFormKey{edit}, EComponentError);
    EXPECT_THROW(TFormKey{nullptr}, EComponentError);
}

}  // namespace

}  // namespace test_controls
