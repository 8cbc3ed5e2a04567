// The cash-change dialog: the change as the patient's money is typed, and the amounts announced.
#include "charging/cashchange.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cashchange {

// Shows the cash-change dialog, types into it and reads what it asks of the voice caller through a
// pair of ini files. SetUp moves the program folder into a temporary one and turns the voice on,
// and TearDown puts both back, so the tests leave the workstation's settings alone. Within a test,
// takeRequest has to answer one announcement before the next can be expected.
class CashChange : public ::testing::Test {
protected:
    void SetUp() override {
        DialogHook::clear();
        savedFolder_ = ProgramFolder();
        savedIni_ = LoginIniSettings;
        SetProgramFolder(dir.path() + "/");
        LoginIniSettings.VoiceShow = "Y";
    }
    void TearDown() override {
        SetProgramFolder(savedFolder_);
        LoginIniSettings = savedIni_;
    }
    // The last request to the voice caller, answered so that the next one goes out.
    QString takeRequest() {
        QFile f(dir.file("VoiceShowRequest.ini"));
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        dir.write("VoiceShowReply.ini", "[Reply]\r\n");
        // A request with Act=3 and OutString=12.50 on the next line comes out as "3 12.50";
        // without a request file the result is empty.
        return text.section("Act=", 1).trimmed().replace("\r\nOutString=", " ");
    }
    TempFolder dir;
    QString savedFolder_;
    TLoginIniSettings savedIni_;
};

TEST_F(CashChange, TheChangeFollowsTheTypingAndTheCallerHearsIt) {
    TfrmMZSF_CASH00 dlg;
    dlg.SetAmountDue("12.50");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "现金找零");
    EXPECT_EQ(dlg.edXJZL00->text(), "0.00");
    EXPECT_EQ(takeRequest(), "3 12.50");
    EXPECT_EQ(dlg.edSSXJ00->selectedText(), "12.50") << "typing replaces it";

    QTest::keyClicks(dlg.edSSXJ00, "20");
    EXPECT_EQ(dlg.edXJZL00->text(), "7.50");
    // The letter stays in the field, so Backspace has to take it out before Return can accept 20.
    QTest::keyClick(dlg.edSSXJ00, Qt::Key_A);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "实收病人现金的数值不是有效的数值，请重新输入！");
    EXPECT_EQ(DialogHook::shown()[0].title, "系统提示");
    EXPECT_EQ(dlg.edXJZL00->text(), "7.50") << "the change of the digits alone";
    QTest::keyClick(dlg.edSSXJ00, Qt::Key_Backspace);
    QTest::keyClick(dlg.edSSXJ00, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(takeRequest(), "5 20-7.50");
}

TEST_F(CashChange, ABadAmountDueStopsTheShowing) {
    TfrmMZSF_CASH00 dlg;
    // The comma makes the amount unreadable, and the change then stays blank instead of starting
    // at 0.00.
    dlg.SetAmountDue("12,50");
    dlg.show();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "应收病人现金的数值不是有效的数值，请重新输入！");
    EXPECT_FALSE(QFile::exists(dir.file("VoiceShowRequest.ini"))) << "nothing announced";
    EXPECT_EQ(dlg.edXJZL00->text(), "");
}

}  // namespace test_cashchange
