#include "platform/inputmethod/inputmethod.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace test_inputmethod {

// An edit given a name asks for it each time it takes the focus, and never for Latin input; one
// whose name is taken away, or that never had one, asks for nothing.
TEST(InputMethod, AnEditAsksForItsNamedInputMethodOnTakingTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit(&window);
    name->setObjectName("edXM");
    name->setInputMethodHints(Qt::ImhPreferLatin);
    auto* card = new QLineEdit(&window);
    card->setObjectName("edICKH00");
    layout->addWidget(name);
    layout->addWidget(card);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    ClearInputMethodSwitches();

    SetImeName(name, "  演示拼音输入法 ");
    EXPECT_EQ(ImeNameOf(name), "演示拼音输入法");
    EXPECT_FALSE(name->inputMethodHints() & Qt::ImhPreferLatin);
    EXPECT_TRUE(ImeNameOf(card).isEmpty());
    for (int i = 0; i < 2; ++i) {
        card->setFocus();
        name->setFocus();
        ASSERT_TRUE(name->hasFocus());
    }
    EXPECT_EQ(InputMethodSwitches(), (QStringList{"edXM:演示拼音输入法", "edXM:演示拼音输入法"}));

    SetImeName(name, "   ");
    ClearInputMethodSwitches();
    card->setFocus();
    name->setFocus();
    EXPECT_TRUE(ImeNameOf(name).isEmpty());
    EXPECT_TRUE(InputMethodSwitches().isEmpty());
}

}  // namespace test_inputmethod
