/*
 * Checks how an operator's skin is offered, drawn, stored in XT_YHCS00 and loaded again at login.
 * Each test gets a program folder of its own with copies of the shipped skins, and begins with no
 * stored row and nothing drawn. Changing the combo box of TfrmSetSkin draws at once, while only
 * the accepting button stores, so the tests look at the style sheet and the row separately.
 */
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/skins.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_skins {

namespace {

class Skins : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        LoginSession.OperatorId = 1;
        // Skins are looked up below the program folder, so it must point at the temporary one
        // before the first skin call.
        SetProgramFolder(prog.path());
        QDir().mkpath(prog.file("skins"));
        for (const QString& f : QDir(QString(KAVREL_BIN_DIR) + "/skins").entryList({"*.qss"}, QDir::Files))
            QFile::copy(QString(KAVREL_BIN_DIR) + "/skins/" + f, prog.file("skins/" + f));
        // A file that is no .qss must not turn up among the choices.
        prog.write("skins/notes.txt", "not a skin");
        testdb::exec("delete from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'");
        SkinData().Deactivate();
    }
    void TearDown() override {
        // The style sheet belongs to the whole application and would otherwise reach the next
        // test's windows.
        SkinData().Deactivate();
        testdb::exec("delete from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'");
        DbTest::TearDown();
    }
    QStringList items(const TfrmSetSkin& f) {
        QStringList out;
        for (int i = 0; i < f.ComboBox1->count(); ++i) out << f.ComboBox1->itemText(i);
        return out;
    }
    TempFolder prog;
};

TEST_F(Skins, ChosenSkinIsStoredAndAppliedAtTheNextLogin) {
    LoadOperatorSkin();
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "no stored skin: none drawn";
    {
        TfrmSetSkin form;
        QStringList expected{"海蓝.qss", "无", "银灰.qss", "青绿.qss"};
        // Sorting goes by character code: 无 (U+65E0) comes before 海 (U+6D77), 银 (U+94F6) and 青
        // (U+9752), so 无 stands first.
        expected.sort();
        EXPECT_EQ(items(form), expected) << "shipped skins and none";
        EXPECT_EQ(form.ComboBox1->currentText(), "无");
        form.ComboBox1->setCurrentText("海蓝.qss");
        EXPECT_TRUE(qApp->styleSheet().contains("#2f6db5")) << "the choice shows at once";
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        form.grab().save("/tmp/kavrel-skin-window.png");
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(testdb::scalar("select VALUE0 || '|' || BZ0000 from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'"),
              "海蓝.qss|系统皮肤");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'"), "1");
    // Cleared so that the colour found next can only come from LoadOperatorSkin reading the stored
    // row.
    SkinData().Deactivate();
    LoadOperatorSkin();
    EXPECT_TRUE(qApp->styleSheet().contains("#2f6db5"));

    // Choosing again replaces the one row.
    TfrmSetSkin again;
    EXPECT_EQ(again.ComboBox1->currentText(), "海蓝.qss");
    again.ComboBox1->setCurrentText("无");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    QTest::mouseClick(again.BitBtn2, Qt::LeftButton);
    // 无 is stored as a value of its own. A second row would show here as a comma list.
    EXPECT_EQ(testdb::scalar("select string_agg(VALUE0, ',') from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'"),
              "无");
}

TEST_F(Skins, CancelKeepsTheLookForTheRunOnly) {
    TfrmSetSkin form;
    form.ComboBox1->setCurrentText("青绿.qss");
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(qApp->styleSheet().contains("#2e8b57"));
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'"), "0");
    // With no row stored, loading takes the drawn skin off again.
    LoadOperatorSkin();
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the next login restores the stored choice";
}

TEST_F(Skins, StoredSkinWhoseFileIsGone) {
    testdb::exec("insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000) values (1, 'SYSTEMSKIN', '旧版.qss', '系统皮肤')");
    LoadOperatorSkin();
    // The stored name is kept as the skin file although nothing can be drawn from it; the window
    // then falls back to 无.
    EXPECT_EQ(SkinData().SkinFile(), prog.file("skins/旧版.qss"));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    TfrmSetSkin form;
    EXPECT_EQ(form.ComboBox1->currentText(), "无");

    // No skin folder at all: only "无".
    QDir(prog.file("skins")).removeRecursively();
    TfrmSetSkin bare;
    EXPECT_EQ(items(bare), QStringList{"无"});
}

}  // namespace

}  // namespace test_skins
