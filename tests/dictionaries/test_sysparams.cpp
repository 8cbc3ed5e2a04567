// 系统参数设置: the operator's own settings shown from the session, checked, saved as his rows in
// one unit and in force at once; the system values on the screen are never written back.
#include "dictionaries/dictionaryedit.h"
#include "dictionaries/sysparams.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/procedureunit.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace test_sysparams {

// Checks the settings window of one operator on three levels: what it shows, what it writes to
// XT_YHCS00, and what it changes in the running session. The session lives in globals
// (LoadedParameters, the look-up defaults, LoginIniSettings), so the fixture saves them, starts
// each test from fresh defaults without stored rows, and puts them back afterwards. A test sets
// the globals first, then calls open(), because the window takes its values from them; it then
// edits the controls, clicks OK or cancel, and compares rows() and the globals. The last test
// needs no window and checks the text conversions alone.
class Settings : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The list of installed input methods, separated by semicolons; it has to be set before a
        // window is built. The three names here are the three entries counted in the defaults
        // test.
        qputenv("KAVREL_INPUT_METHODS", "拼音输入法;五笔输入法;智能ABC");
        DialogHook::clear();
        // The globals are copied before the reset below, otherwise TearDown would put back the
        // emptied values.
        saved = LoadedParameters;
        savedField = DefaultInputFieldIndex;
        savedDirection = DefaultPPFX;
        savedPort = LoginIniSettings.ReaderInInterface;
        LoadedParameters = TLoadedParameters();
        // Operator 1 must start without rows of his own: the defaults test depends on it, and so
        // does the first saving round, which has to insert and not update.
        testdb::exec("delete from XT_YHCS00 where YGBH00 = 1 and NAME00 in ('HZSRF0', 'FZSRF0', 'IPTDRT', 'RTNRUM',"
                     " 'XSTBAR', 'NEWFPGS', 'SF_QYKPXT', 'MZFP00', 'MZGHD0', 'MZYJJD', 'MZRQD0', 'SF_MZBLDY', 'MZJSD0',"
                     " 'SF_SFDYJSD', 'SF_SFDYYJJTK', 'SF_SFDYJSD_TK')");
    }
    void TearDown() override {
        delete w;
        LoadedParameters = saved;
        DefaultInputFieldIndex = savedField;
        DefaultPPFX = savedDirection;
        LoginIniSettings.ReaderInInterface = savedPort;
        qunsetenv("KAVREL_INPUT_METHODS");
        DialogHook::clear();
        DbTest::TearDown();
    }
    // May be called repeatedly in a test: the previous window goes first, and deleting the initial
    // null pointer does nothing.
    void open() {
        delete w;
        w = new TfrmMZSF_SysParams;
        // Keeps the object alive after OK or cancel, so that result() can still be read and the
        // delete in open() or TearDown does not hit a window already freed.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
    }
    // Gives the stored rows as one string sorted by name, or "-" when there are none, since
    // string_agg over no rows is null. The inner coalesce keeps a row with a null value in the
    // list; without it the whole NAME00=VALUE0 text would be null and be skipped.
    static QString rows() {
        return testdb::scalar("select coalesce(string_agg(NAME00 || '=' || coalesce(VALUE0, ''), ',' order by NAME00), '-')"
                              " from XT_YHCS00 where YGBH00 = 1 and NAME00 in ('HZSRF0', 'FZSRF0', 'IPTDRT', 'RTNRUM',"
                              " 'MZFP00', 'SF_SFDYJSD', 'XSTBAR')");
    }
    TLoadedParameters saved;
    int savedField = 0;
    TPPFXValue savedDirection = pvXHPP;
    QString savedPort;
    TfrmMZSF_SysParams* w = nullptr;
};

TEST_F(Settings, AnOperatorWithoutSettingsSeesTheDefaults) {
    open();
    EXPECT_TRUE(w->RadioButton1->isChecked()) << "invoices printed at once";
    EXPECT_TRUE(w->RadioButton4->isChecked());
    EXPECT_TRUE(w->RadioButton6->isChecked());
    EXPECT_TRUE(w->RadioButton3->isChecked());
    EXPECT_TRUE(w->ckMZBLPreview->isChecked()) << "the record front page previewed";
    EXPECT_TRUE(w->ckMZJSDPreview->isChecked());
    EXPECT_TRUE(w->ckDYFP->isChecked());
    EXPECT_TRUE(w->ckDYYJJTK->isChecked());
    EXPECT_TRUE(w->ckDYFP_TK->isChecked());
    EXPECT_EQ(w->edPPFX00->currentText(), "完全模糊匹配");
    EXPECT_EQ(w->edJLS000->value(), 10);
    EXPECT_EQ(w->edInputMethod->count(), 3) << "the installed input methods";
    EXPECT_FALSE(w->ckPJHSC0->isEnabled());
    SaveWindowShot(*w, "units3_sysparams.png");
}

TEST_F(Settings, SavedAsTypedInForceAtOnceAndOneRowPerName) {
    // The session holds 0 while the table gets 1 below. If saving wrote the displayed system value
    // back, the table would fall to 0 and the check after the rounds would fail.
    LoadedParameters.SF_PJHSC0 = "0";  // the session's copy
    testdb::KeptParameters keep({"SF_PJHSC0"});
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");  // an administrator's newer value
    // The first round inserts the rows and the second must update them: RTNRUM goes from 25 to 30
    // and still has a single row.
    for (int round = 0; round < 2; ++round) {
        open();
        w->edInputMethod->setEditText(" 五笔输入法 ");  // passes the check, saved as typed
        w->edInputMethodType->setEditText("拼音码");
        w->edPPFX00->setEditText("随便匹配");         // typed by hand: "X"
        w->edJLS000->setValue(round == 0 ? 25 : 30);
        w->ckFPPreview->setChecked(true);
        w->RadioButton2->setChecked(true);
        w->ckShowKJ->setChecked(true);
        w->btnOK->click();
        EXPECT_EQ(ShownBoxes(), "");
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    // The typed direction matches no known text and is stored as X; the blanks around the input
    // method are stored too.
    EXPECT_EQ(rows(), "FZSRF0=拼音码,HZSRF0= 五笔输入法 ,IPTDRT=X,MZFP00=N,RTNRUM=30,SF_SFDYJSD=M,XSTBAR=Y")
        << "committed, one row per setting";
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'RTNRUM'"), "1");
    EXPECT_EQ(testdb::scalar("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_PJHSC0'"), "1") << "the administrator's value stays";
    EXPECT_EQ(LoadedParameters.HZSRF0, " 五笔输入法 ");
    EXPECT_EQ(LoadedParameters.RTNRUM, 30);
    EXPECT_EQ(LoadedParameters.IPTDRT, "X");
    EXPECT_EQ(LoadedParameters.MZFP00, "N");
    EXPECT_EQ(LoadedParameters.SF_SFDYJSD, "M");
    EXPECT_EQ(LoadedParameters.XSTBAR, "Y");
    // 拼音码 is the third look-up column, counted from 0, so the default changes without a new login.
    EXPECT_EQ(DefaultInputFieldIndex, 2);
    EXPECT_EQ(DefaultPPFX, pvWQPP);
}

TEST_F(Settings, EachCheckStopsWithItsBoxAndTheWindowStaysOpen) {
    // One bad input per case; box is the expected title and message joined by a colon.
    struct Case {
        QString ime, column, days, direction, box;
    };
    // Each case spoils one field and leaves the others valid, so the box can come only from that
    // field's check. A single blank counts as empty for the days and the direction. The query
    // column must match exactly, so "名称 " with its trailing blank is refused.
    const Case cases[] = {
        {"", "名称", "3", "向后模糊匹配", "系统提示:请输入汉字输入法的内容!"},
        {"拼音输入法", "", "3", "向后模糊匹配", "系统提示:请输入辅助输入法的查询方式!"},
        {"搜狗", "名称", "3", "向后模糊匹配", "提示:您所选择的汉字输入法不是有效的输入法,请重新输入!"},
        {"拼音输入法", "名称 ", "3", "向后模糊匹配", "提示:您所选择的辅助输入法的查询方式不是有效的方式,请重新输入!"},
        {"拼音输入法", "名称", " ", "向后模糊匹配", "系统提示:请输入挂号的有限天数!"},
        {"拼音输入法", "名称", "3", " ", "系统提示:请输入匹配方向!"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        // A new window for each case, because the one before is still open with its bad input.
        open();
        w->edInputMethod->setEditText(c.ime);
        w->edInputMethodType->setEditText(c.column);
        w->edGHYXTS->setText(c.days);
        w->edPPFX00->setEditText(c.direction);
        w->btnOK->click();
        EXPECT_EQ(ShownBoxes(), c.box);
        EXPECT_TRUE(w->isVisible()) << c.box.toStdString();
    }
    EXPECT_EQ(rows(), "-");
}

TEST_F(Settings, TheRowCountTakesOnlyAWholeNumberUpToAHundred) {
    open();
    for (const char* typed : {"abc", "1000", "-1"}) {
        w->edJLS000->setValue(7);
        // With the 7 selected, the typed characters replace it and are not added to it;
        // interpretText then makes the box evaluate them at once.
        w->edJLS000->selectAll();
        QTest::keyClicks(w->edJLS000, typed);
        w->edJLS000->interpretText();
        EXPECT_GE(w->edJLS000->value(), 0) << typed;
        EXPECT_LE(w->edJLS000->value(), 100) << typed;
    }
    // a desk sending something else is refused by the server, and nothing stays written
    StoredProc p("SP_SF_PARAMS_SETUP0");
    // Calls the procedure directly with 1000 rows, a value the spin box cannot deliver, to show
    // that the server checks the range itself.
    p.In("AD_YGBH00", 1).In("AD_GHYXTS", 3).In("AS_HZSRF0", "拼音输入法").In("AS_FZSRF0", "名称").In("AS_DYYBFP", "0")
        .In("AS_MZBLH0", "0").In("AS_PJHSC0", "0").In("AS_MZFP00", "Y").In("AS_MZGHD0", "Y").In("AS_MZYJJD", "Y")
        .In("AS_MZRQD0", "Y").In("as_MZBLDY", "N").In("AS_TBAR00", "N").In("AS_NEWFPGS", "N").In("AS_QYKPXT", "N")
        .In("AS_XHPP00", "Y").In("AS_FHJLS0", "1000").In("as_DYJSD0", "N").Messages().In("as_JSDDY0", "N")
        .In("as_YJJTK0", "Y").In("as_DYJSTK", "N");
    EXPECT_FALSE(RunProcedureUnit(p, "操作失败", "系统操作失败!"));
    EXPECT_EQ(ShownBoxes(), "操作失败:返回记录数必须是0到100之间的整数!");
    EXPECT_EQ(rows(), "-");
}

// Two controls take effect on the click and not on OK, so they outlast a cancel: the sheet format
// in SF_MZJKDGS0 and the reader port. The row count set to 50 is dropped and stays 10.
TEST_F(Settings, CancelKeepsTheSessionButThePortAndTheSheetFormat) {
    LoadedParameters.SF_MZJKDGS0 = "0";
    LoginIniSettings.ReaderInInterface = "0";
    open();
    EXPECT_TRUE(w->ckMRGE->isChecked());
    w->edJLS000->setValue(50);
    w->ckNewGS->click();
    w->ckICKDK->click();
    w->btnCancel->click();
    EXPECT_EQ(LoadedParameters.SF_MZJKDGS0, "2");
    EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
    EXPECT_EQ(LoadedParameters.RTNRUM, 10);
    EXPECT_EQ(rows(), "-");
    // Reopening shows that the window reads both values from the session: 3 selects ckKJPZ, and
    // the port kept from the cancelled window checks ckICKDK.
    LoadedParameters.SF_MZJKDGS0 = "3";
    open();
    EXPECT_TRUE(w->ckKJPZ->isChecked());
    EXPECT_TRUE(w->ckICKDK->isChecked());
}

// The look-up defaults the main window's set-up takes from the stored settings, as the window sets them.
TEST(LookupDefaults, FromTheStoredTexts) {
    EXPECT_EQ(LookupFieldIndexOf("编码"), 0);
    EXPECT_EQ(LookupFieldIndexOf("名称"), 1);
    EXPECT_EQ(LookupFieldIndexOf("拼音码"), 2);
    EXPECT_EQ(LookupFieldIndexOf("五笔码"), 3);
    // The comparison is exact; a trailing blank gives -1, not the column without it.
    EXPECT_EQ(LookupFieldIndexOf("名称 "), -1);
    // The letters are the values kept in IPTDRT.
    EXPECT_EQ(LookupMatchModeOf("Y"), pvXHPP);
    EXPECT_EQ(LookupMatchModeOf("N"), pvQHPP);
    EXPECT_EQ(LookupMatchModeOf("X"), pvWQPP);
    for (const QString& d : {QString("向后模糊匹配"), QString("前后模糊匹配"), QString("完全模糊匹配"), QString("随便")})
        EXPECT_EQ(MatchDirectionText(MatchDirectionValue(d)), d == "随便" ? QString("完全模糊匹配") : d);
}

}  // namespace test_sysparams
