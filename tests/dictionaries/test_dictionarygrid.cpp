// The inline-grid dictionaries: every member adds, edits and deletes through its procedure, each
// write a unit of its own; the checks, the codes on Enter, the questions on Up and Down; the
// registration fees with their item pick; the clinic periods' times.
#include "dictionaries/accountingorder.h"
#include "dictionaries/dictionarygrid.h"
#include "dictionaries/dictionaryedit.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/reportpreview.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_dictionarygrid {

// Runs the dictionary windows that share one form, TDictionaryGridForm, each set up from a member
// description found by its class name. open() puts a new window in place of the last one, and the
// helpers work on whichever is open: type() and enter() fill the panel, text() reads it, current()
// reads the list's current row and one() reads the tables. OperationFlag carries the state between
// steps, "1" while a new row is pending and "2" on a stored row, and it decides what 保存 and 删除 do
// next. Saves commit, so the tables written are kept and put back.
class Grid : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        connectAs(9);  // the administrator holds the dictionaries
        DialogHook::clear();
    }
    void TearDown() override {
        delete w;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // A field pointer taken from the window before is dead after this call. In the first call w is
    // null, and deleting null does nothing.
    TDictionaryGridForm* open(const char* cls) {
        delete w;
        const TDictionaryGridMember* m = DictionaryGridMember(QString::fromLatin1(cls));
        EXPECT_NE(m, nullptr) << cls;
        w = new TDictionaryGridForm(*m);
        w->show();
        // Lets the pending show and focus events run, since many tests go on to look at the focus
        // or the current row.
        QApplication::processEvents();
        return w;
    }
public:
    // Public, unlike the other helpers, because the cases' `fill` lambdas call them through a
    // Grid&, and C++ does not let a derived test class reach protected members through a reference
    // to its base.
    void type(const char* field, const QString& text) { w->SetText(QString::fromLatin1(field), text); }
    QString text(const char* field) const { return w->Text(QString::fromLatin1(field)); }

protected:
    // Sends a real key press, since the moves between fields and the code lookup hang on it;
    // setting the text alone starts neither. The field gets the focus first, so a focus that has
    // not moved afterwards means the form kept it there.
    void enter(const char* field) {
        QWidget* f = w->Field(QString::fromLatin1(field));
        f->setFocus();
        QTest::keyClick(f, Qt::Key_Return);
    }
    QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    static QString one(const QString& sql) { return testdb::scalar(sql); }
    // Comes from the current row of the list, not from the panel. Comparing it with text() shows
    // whether the panel follows the list.
    QString current(const char* column) const { return w->Rules().RowText(QString::fromLatin1(column)); }

    // SF_YSPBB0 is among them because renaming a category or a clinic period rewrites the
    // schedules too. A test that writes further tables adds a KeptTables of its own.
    testdb::KeptTables kept{{"BM_BRJFLB", "BM_BRFBB0", "BM_ZFFS00", "BM_GHLBB0", "BM_BRZTB0", "BM_PJLXB0", "BM_MZSJB0",
                             "BM_ZKMC00", "SF_GHF000", "SF_YSPBB0", "BM_PARAMS"}};
    TDictionaryGridForm* w = nullptr;
};

// Each code table: the first row in the panel, an add with the codes from Enter in the name, the
// new row last and current, an edit kept current, a delete; all committed at once.
TEST_F(Grid, EveryMemberAddsEditsAndDeletes) {
    // `codes` is false for the clinic periods, where no codes are checked after Enter. `nameField`
    // is the panel's field and `nameColumn` the column of the same value in the list and the
    // table.
    struct Case {
        const char *cls, *caption, *table, *key, *nameField, *nameColumn;
        bool codes;
        std::function<void(Grid&)> fill;  // the other fields of a new row
    };
    const auto none = [](Grid&) {};
    const Case cases[] = {
        {"TfrmMZSF_BRJFLB", "病人交费类别维护", "BM_BRJFLB", "JFLBID", "edJFLBMC", "JFLBMC", true,
         [](Grid& g) { g.type("edJFCKXX", "1"), g.type("edSFMZ00", "Y"); }},
        {"TfrmMZSF_BRFB00", "病人费别字典表", "BM_BRFBB0", "FBBH00", "edFBMC00", "FBMC00", true, none},
        {"TfrmMZSF_BRZFFS", "病人支付方式维护", "BM_ZFFS00", "ZFFS00", "edZFFSMC", "ZFFSMC", true, none},
        {"TfrmMZSF_GHLB00", "挂号类别字典表", "BM_GHLBB0", "LBBH00", "edLBMC00", "LBMC00", true,
         [](Grid& g) { g.type("edGHQXBZ", "不能开项目"); }},
        {"TfrmMZSF_BRZT00", "病人职退字典表", "BM_BRZTB0", "ZTBH00", "edZTMC00", "ZTMC00", true, none},
        {"TfrmMZSF_PJLX00", "票据类型维护", "BM_PJLXB0", "PLBH00", "edPLMC00", "PLMC00", true, none},
        {"TfrmMZSF_PBSJ00", "门诊排班时间表", "BM_MZSJB0", "MZSJID", "edMZSJ00", "MZSJ00", false,
         [](Grid& g) { g.type("edKSSJ00", "23:00:00"), g.type("edJSSJ00", "01:00:00"); }},
        {"TfrmMZSF_ZKMC00", "专科名称字典表", "BM_ZKMC00", "ZKBM00", "edZKMC00", "ZKMC00", true, none},
    };
    // Each case removes the row it added, so the table ends with as many rows as it began with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        open(c.cls);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        ASSERT_GT(w->Rules().Rows.RecordCount(), 0);
        EXPECT_EQ(w->Rules().Row(), 0);
        EXPECT_EQ(text(c.nameField), current(c.nameColumn));
        EXPECT_TRUE(w->btnSave->isEnabled());
        const int before = w->Rules().Rows.RecordCount();

        w->btnAdd->click();
        EXPECT_EQ(w->Rules().OperationFlag, "1");
        EXPECT_EQ(text(c.nameField), "");
        type(c.nameField, "测试名称");
        enter(c.nameField);
        if (c.codes) {
            // The pinyin initials of 测试名称: ce, shi, ming, cheng.
            EXPECT_EQ(text("edPY0000"), "CSMC");
            EXPECT_EQ(text("edWB0000"), "IYQT");
            EXPECT_NE(focused(), QString::fromLatin1(c.nameField));
        }
        c.fill(*this);
        w->btnSave->click();
        EXPECT_EQ(ShownBoxes(), "");
        ASSERT_EQ(w->Rules().Rows.RecordCount(), before + 1);
        // Rows count from 0, so the old number of rows is the index of the new last row: with 4
        // rows before, the fifth is row 4.
        EXPECT_EQ(w->Rules().Row(), before) << "the new row is the last";
        EXPECT_EQ(current(c.nameColumn), "测试名称");
        EXPECT_EQ(w->Rules().OperationFlag, "2");
        // The payment ways' list calls its key ZFFSBH while the table's column is ZFFS00, so the
        // list is read by the one name and the SQL below uses the other.
        const QString key = current(c.key == QString("ZFFS00") ? "ZFFSBH" : c.key);
        EXPECT_EQ(one(QString("select count(*) from %1 where %2 = '测试名称'").arg(c.table, c.nameColumn)), "1")
            << "committed: another session sees it";

        // The save before turned OperationFlag to "2", so this one edits the row just added. The
        // blanks around the name must be gone in the list and in the table.
        type(c.nameField, " 测试改名 ");
        w->btnSave->click();
        EXPECT_EQ(ShownBoxes(), "");
        EXPECT_EQ(current(c.nameColumn), "测试改名") << "the edited row stays current, its name trimmed";
        EXPECT_EQ(one(QString("select %1 from %2 where %3 = '%4'")
                          .arg(c.nameColumn, c.table, QString(c.key), key)),
                  "测试改名");

        w->btnDelete->click();
        EXPECT_EQ(ShownBoxes(), "");
        EXPECT_EQ(w->Rules().Rows.RecordCount(), before);
        // Asked by key, not by name, so the renamed row itself is shown to be gone.
        EXPECT_EQ(one(QString("select count(*) from %1 where %2 = '%3'").arg(c.table, QString(c.key), key)), "0");
        DialogHook::clear();
    }
}

// The checks of 保存, in order, each with its box and its field; nothing is sent.
TEST_F(Grid, TheChecksRefuseBeforeAnythingIsSent) {
    struct Case {
        const char* cls;
        std::function<void(Grid&)> fill;
        const char *box, *focus;
    };
    // Each case passes the checks that come before the one it means to break. A wrong edSFMZ00,
    // for instance, needs a name typed first, or the box would be about the missing name.
    const Case cases[] = {
        {"TfrmMZSF_BRJFLB", [](Grid& g) { g.type("edJFLBMC", "   "); }, "系统提示:请先输入交费类别!", "edJFLBMC"},
        {"TfrmMZSF_BRJFLB", [](Grid& g) { g.type("edJFLBMC", "甲"), g.type("edSFMZ00", "X"); },
         "系统提示:请先输入是否门诊使用的标志,并且值只能是\"Y\" 或者\"N\"!", "edSFMZ00"},
        {"TfrmMZSF_BRFB00", [](Grid& g) { g.type("edFBMC00", "甲"), g.type("edSFDYFP", " Y"); },
         "错误输入:你所输入的是否打印发票的值不合法，请重新输入！", "edSFDYFP"},
        {"TfrmMZSF_BRZFFS", [](Grid& g) { g.type("edZFFSMC", ""); }, "系统提示:请先输入支付方式!", "edZFFSMC"},
        {"TfrmMZSF_GHLB00", [](Grid& g) { g.type("edLBMC00", "甲"), g.type("edGHQXBZ", "随便"); },
         "系统提示:号别权限只能是\"都可以\"、\"不能开处方\"、\"不能开项目\"或者\"都不能\"!", "edGHQXBZ"},
        {"TfrmMZSF_BRZT00", [](Grid& g) { g.type("edZTMC00", " "); }, "系统提示:请先输入职退名称！", "edZTMC00"},
        {"TfrmMZSF_PJLX00", [](Grid& g) { g.type("edPLMC00", ""); }, "系统提示:请先输入票据类型！", "edPLMC00"},
        {"TfrmMZSF_ZKMC00", [](Grid& g) { g.type("edZKMC00", ""); }, "系统提示:请先输入专科名称！", "edZKMC00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        open(c.cls);
        const int before = w->Rules().Rows.RecordCount();
        w->btnAdd->click();
        c.fill(*this);
        // Cleared once the row is filled, so that only boxes raised by the save are compared.
        DialogHook::clear();
        EXPECT_FALSE(w->Rules().Save());
        EXPECT_EQ(ShownBoxes(), QString::fromUtf8(c.box));
        // The focus lands in the field the box speaks of, which is not always the name: a wrong
        // flag takes it to the flag.
        EXPECT_EQ(focused(), c.focus);
        EXPECT_EQ(w->Rules().OperationFlag, "1");
        // Refreshing gives up the pending row and reads the table again, so an unchanged count
        // shows that no row was added.
        w->Rules().Refresh();
        EXPECT_EQ(w->Rules().Rows.RecordCount(), before);
    }
    // an empty invoice flag is saved as "Y"; the account categories' " Y" passes and is stored trimmed
    open("TfrmMZSF_BRFB00");
    w->btnAdd->click();
    type("edFBMC00", "空标志");
    EXPECT_TRUE(w->Rules().Save());
    EXPECT_EQ(one("select SFDYFP from BM_BRFBB0 where FBMC00 = '空标志'"), "Y");
    open("TfrmMZSF_BRJFLB");
    w->btnAdd->click();
    type("edJFLBMC", "空格标志");
    type("edJFCKXX", "1");
    // The same " Y" is refused for the fee classes' invoice flag in the table above; here the
    // check accepts it and the stored value has lost its blank.
    type("edSFMZ00", " Y");
    EXPECT_TRUE(w->Rules().Save()) << ShownBoxes().toStdString();
    EXPECT_EQ(one("select SFMZ00 from BM_BRJFLB where JFLBMC = '空格标志'"), "Y");
}

// What the procedures refuse comes back in "操作失败"; a refused add keeps the typed row as a new
// row, and the unit is rolled back.
TEST_F(Grid, RefusalsKeepTheTypedRow) {
    struct Case {
        const char* cls;
        std::function<void(Grid&)> fill;
        const char* message;
    };
    // These rows get past the window's own checks and are turned down by the procedure. " 退休 "
    // clashes with the stored name once trimmed. The long name is 15 Chinese characters of two
    // bytes each plus one letter, 31 bytes against a limit of 30. The last period starts and ends
    // at 08:00:00.
    const Case cases[] = {
        {"TfrmMZSF_BRZT00", [](Grid& g) { g.type("edZTMC00", " 退休 "); }, "该职退已经存在,请重新输入!"},
        {"TfrmMZSF_BRZT00", [](Grid& g) { g.type("edZTMC00", QString(15, QChar(0x4E2D)) + "a"); }, "职退名称太长,不能超过30个字节!"},  // 31 bytes
        {"TfrmMZSF_GHLB00", [](Grid& g) { g.type("edLBMC00", "普通门诊"); }, "该挂号类别已经存在,请重新输入!"},
        {"TfrmMZSF_PBSJ00", [](Grid& g) { g.type("edMZSJ00", ""); }, "门诊时间不能为空!"},
        {"TfrmMZSF_PBSJ00", [](Grid& g) { g.type("edMZSJ00", "整天"), g.type("edKSSJ00", "08:00:00"), g.type("edJSSJ00", "08:00:00"); },
         "结束时间不能等于开始时间!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        open(c.cls);
        const int before = w->Rules().Rows.RecordCount();
        w->btnAdd->click();
        c.fill(*this);
        // Read back from the panel before the save, so the comparison afterwards holds for
        // whatever the field made of the typed text.
        const QString typed = text(w->Rules().Member().nameField.toLatin1().constData());
        DialogHook::clear();
        EXPECT_FALSE(w->Rules().Save());
        EXPECT_TRUE(ShownBoxes().startsWith(QString("操作失败:") + QString::fromUtf8(c.message))) << ShownBoxes().toStdString();
        // Still "1", so the next save would try to add the row again instead of editing the one
        // that was current before.
        EXPECT_EQ(w->Rules().OperationFlag, "1");
        EXPECT_EQ(text(w->Rules().Member().nameField.toLatin1().constData()), typed);
        EXPECT_EQ(w->Rules().Rows.RecordCount(), before);
        // A unit left open after the refusal would go on holding its locks and would take in the
        // next save.
        EXPECT_FALSE(dm().DBHis.inTransaction()) << "rolled back";
    }
}

// Deleting: 删除 while a new row is pending discards it and sends nothing; a used or required row
// stays; a registration category in use goes out of use and leaves the list.
TEST_F(Grid, DeletingRows) {
    open("TfrmMZSF_BRZT00");
    // The key of the row that was current before 增加, the one a mistaken delete would hit.
    const QString first = current("ZTBH00");
    w->btnAdd->click();
    w->btnDelete->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select count(*) from BM_BRZTB0 where ZTBH00 = " + first), "1") << "nothing was deleted";
    // Back on a stored row: from here on 删除 would reach the table.
    EXPECT_EQ(w->Rules().OperationFlag, "2");

    open("TfrmMZSF_BRZFFS");
    EXPECT_EQ(current("ZFFSBH"), "1");
    w->btnDelete->click();
    EXPECT_TRUE(ShownBoxes().contains("该支付方式是系统必需的,不能删除!"));
    EXPECT_EQ(one("select count(*) from BM_ZFFS00 where ZFFS00 = 1"), "1");

    DialogHook::clear();
    open("TfrmMZSF_GHLB00");
    EXPECT_EQ(current("LBMC00"), "普通门诊");
    w->btnDelete->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select SFYX00 from BM_GHLBB0 where LBBH00 = 1"), "N") << "its fees and schedules still name it";
    // The category has left the list, so another row has become current although this one still
    // exists in the table.
    EXPECT_NE(current("LBMC00"), "普通门诊");
    // Both fees of the category are untouched, which is why its row has to stay behind them.
    EXPECT_EQ(one("select count(*) from SF_GHF000 where GHLBBH = 1"), "2");
}

// Schedules and staff-category departments store a category's name: a rename carries them along,
// so the number tables still come from those schedules; any use keeps a category, out of use.
TEST_F(Grid, RegistrationCategoryNamesStayInStep) {
    // Two tables the fixture does not name. Being local, this ends with the test body, before
    // TearDown deletes the window.
    testdb::KeptTables alsoKept{{"SF_FJGHF0", "BM_ZGLBKS"}};
    open("TfrmMZSF_GHLB00");
    ASSERT_EQ(current("LBMC00"), "普通门诊");
    const QString schedules = one("select count(*) from SF_YSPBB0 where YSMZLB = '普通门诊'");
    // Without a schedule under the old name the counts compared below would agree at 0 and prove
    // nothing.
    ASSERT_NE(schedules, "0");
    type("edLBMC00", "普通门诊二");
    w->btnSave->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select LBMC00 from BM_GHLBB0 where LBBH00 = 1"), "普通门诊二");
    EXPECT_EQ(one("select count(*) from SF_YSPBB0 where YSMZLB = '普通门诊二'"), schedules);
    EXPECT_EQ(one("select count(*) from SF_YSPBB0 where YSMZLB = '普通门诊'"), "0");

    // a new category used only by an additional-fee rule goes out of use
    w->btnAdd->click();
    // All three are typed, because type() presses no Enter and so no codes are looked up.
    type("edLBMC00", "加号门诊");
    type("edPY0000", "JHMZ");
    type("edWB0000", "LKUY");
    w->btnSave->click();
    const QString key = one("select LBBH00 from BM_GHLBB0 where LBMC00 = '加号门诊'");
    ASSERT_FALSE(key.isEmpty());
    // The rule is written by SQL and names the category by its number. It is the only use of the
    // new category, so it alone decides that the row is kept.
    testdb::exec("insert into SF_FJGHF0 (FJID00, FJBRLB, FJGHLB, FJGHKS, FJFFBH)"
                 " select coalesce(max(FJID00), 0) + 1, '0', " + key + ", null, 1 from SF_FJGHF0");
    // The delete acts on the current row, so this has to be the new category; an ASSERT stops the
    // test before another one could be hit.
    ASSERT_EQ(current("LBMC00"), "加号门诊");
    w->btnDelete->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select SFYX00 from BM_GHLBB0 where LBBH00 = " + key), "N") << "its additional fee still names it";
}

// A code another table uses stays: a fee class that prices an item, an account category that
// guarantees an account.
TEST_F(Grid, CodesInUseAreNotDeleted) {
    testdb::KeptTables alsoKept{{"BM_SFXMJG", "SF_BRDB00"}};
    struct Case {
        const char *cls, *nameField, *table, *key, *use, *message;
        std::function<void(Grid&)> fill;
    };
    // Each `use` statement takes the new row's key as %1 and makes another table refer to it.
    // Until it runs the row is unused, so the refusal can only come from this reference.
    const Case cases[] = {
        {"TfrmMZSF_BRFB00", "edFBMC00", "BM_BRFBB0", "FBBH00",
         "insert into BM_SFXMJG (SFXMID, FBBH00) values (1, %1)", "该费别已经使用,不能删除!", [](Grid&) {}},
        {"TfrmMZSF_BRJFLB", "edJFLBMC", "BM_BRJFLB", "JFLBID",
         "insert into SF_BRDB00 (DBID00, BRID00, JFLBID) select coalesce(max(DBID00), 0) + 1, 1, %1 from SF_BRDB00",
         "该交费类别已经使用,不能删除!", [](Grid& g) { g.type("edJFCKXX", "1"), g.type("edSFMZ00", "Y"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        DialogHook::clear();
        open(c.cls);
        w->btnAdd->click();
        type(c.nameField, "在用代码");
        type("edPY0000", "ZYDM");
        type("edWB0000", "DEWD");
        c.fill(*this);
        w->btnSave->click();
        ASSERT_EQ(ShownBoxes(), "");
        // The column is the field's name without its leading "ed": mid(2) turns edFBMC00 into
        // FBMC00.
        const QString key = one(QStringLiteral("select %1 from %2 where %3 = '在用代码'")
                                    .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.table),
                                         QString::fromLatin1(c.nameField).mid(2)));
        ASSERT_FALSE(key.isEmpty());
        testdb::exec(QString::fromLatin1(c.use).arg(key));
        // The row added above is still the current one, as a save leaves it, so this tries to
        // delete the code that has just been used.
        w->btnDelete->click();
        EXPECT_TRUE(ShownBoxes().contains(QString::fromUtf8(c.message))) << ShownBoxes().toStdString();
        EXPECT_EQ(one(QStringLiteral("select count(*) from %1 where %2 = %3")
                          .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.key), key)), "1");
    }
}

// Registration categories: the rights box follows the row, 修改(&U) writes without the checks.
TEST_F(Grid, RegistrationCategoryRights) {
    open("TfrmMZSF_GHLB00");
    ASSERT_NE(w->btnUpdate, nullptr);
    EXPECT_TRUE(w->btnUpdate->isEnabled());
    for (int r = 0; r < w->Rules().Rows.RecordCount(); ++r) {
        // Moving the current cell is what refills the panel; the box then has to show the text for
        // this row's number.
        w->dbgrid->SetCurrentCell(r, 0);
        const int value = current("GHQXBZ").toInt();
        EXPECT_EQ(text("edGHQXBZ"), TDictionaryGridRules::RightsTextOf(value)) << current("LBMC00").toStdString();
    }
    // Goes back to the first row, category 1, which the SQL below asks for.
    w->Rules().Refresh();
    type("edGHQXBZ", "都不能");
    w->btnUpdate->click();
    // The box shows a text while the column holds a number: 都不能 is stored as 3, and RightsTextOf
    // goes the other way.
    EXPECT_EQ(one("select GHQXBZ from BM_GHLBB0 where LBBH00 = 1"), "3");
    EXPECT_EQ(w->Rules().Row(), 0);
    w->btnAdd->click();
    EXPECT_EQ(text("edGHQXBZ"), "都可以");
}

// Up and Down: a changed row asks to be saved; No moves on and the change is lost.
TEST_F(Grid, ArrowKeysAskToSave) {
    open("TfrmMZSF_BRZT00");
    const QString name = current("ZTMC00");
    type("edZTMC00", name + "改");
    // The answer has to wait before the key is pressed, as the question comes up inside the key's
    // handling.
    DialogHook::pushAnswer(false);
    QWidget* edit = w->Field("edZTMC00");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(ShownBoxes(), "修改确认:您刚才所做的修改未保存，是否要保存？");
    EXPECT_EQ(w->Rules().Row(), 1);
    // The old name is still stored, so answering No dropped the change although the row was left.
    EXPECT_EQ(one("select count(*) from BM_BRZTB0 where ZTMC00 = '" + name + "'"), "1");
    DialogHook::clear();
    // This changes the second row, where the Down key has led. Yes saves it and Up then goes on to
    // row 0.
    type("edZTMC00", current("ZTMC00") + "改");
    DialogHook::pushAnswer(true);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(w->Rules().Row(), 0);
    // Exactly one name ends in 改: the second row's. The first row's change would make it two if it
    // had been saved after all.
    EXPECT_EQ(one("select count(*) from BM_BRZTB0 where ZTMC00 like '%改'"), "1") << "Yes saved it";
    // in the grid the list keeps the keys to itself
    DialogHook::clear();
    type("edZTMC00", current("ZTMC00") + "X");
    // With the focus in the grid the Down key goes to the list, so the changed name raises no
    // question there.
    w->dbgrid->setFocus();
    QTest::keyClick(w->dbgrid, Qt::Key_Down);
    EXPECT_EQ(ShownBoxes(), "");
}

// Clinic periods: a period past midnight is kept, a rename carries the schedules along, a period
// in use stays; a stored time that is no time is a warning.
TEST_F(Grid, ClinicPeriods) {
    open("TfrmMZSF_PBSJ00");
    EXPECT_EQ(current("MZSJ00"), "上午");
    EXPECT_EQ(text("edKSSJ00"), "08:00:00");
    const QString used = one("select count(*) from SF_YSPBB0 where YSPBSJ = '上午'");
    // If no schedule used the period, neither the rename nor the refusal to delete below would be
    // put to the test.
    ASSERT_NE(used, "0");
    type("edMZSJ00", "上午班");
    w->btnSave->click();
    EXPECT_EQ(one("select count(*) from SF_YSPBB0 where YSPBSJ = '上午班'"), used);
    w->btnDelete->click();
    EXPECT_TRUE(ShownBoxes().contains("该门诊时间已经排班使用,不能删除!"));
    DialogHook::clear();
    w->btnAdd->click();
    EXPECT_EQ(text("edKSSJ00"), "00:00:01");
    // No is queued for the question about the pending row. Its name is still empty at this point,
    // and the question comes all the same.
    DialogHook::pushAnswer(false);
    w->btnAdd->click();
    EXPECT_EQ(ShownBoxes(), "添加确认:您刚才添加的内容未保存，是否要保存？") << "asked whatever the name holds";

    // Written by SQL, which puts a text into the table that is no time of day. The window then has
    // to cope with it on reading.
    testdb::exec("update BM_MZSJB0 set KSSJ00 = '25:00' where MZSJ00 = '下午'");
    DialogHook::clear();
    w->Rules().Refresh();
    // The warning comes when the row becomes current and its times go into the panel; the row
    // stays current all the same.
    w->dbgrid->SetCurrentCell(1, 0);
    EXPECT_TRUE(ShownBoxes().contains("“25:00”不是正确的时间")) << ShownBoxes().toStdString();
    EXPECT_EQ(current("MZSJ00"), "下午");
}

// A fee class out of use is drawn in red.
TEST_F(Grid, FeeClassesOutOfUseInRed) {
    // Changed before the window opens, so that the list already reads it that way.
    testdb::exec("update BM_BRFBB0 set SFYX00 = 'N' where FBBH00 = 2");
    open("TfrmMZSF_BRFB00");
    auto* delegate = dynamic_cast<TOutOfUseRows*>(w->dbgrid->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    for (int r = 0; r < w->Rules().Rows.RecordCount(); ++r) {
        QStyleOptionViewItem option;
        option.initFrom(w->dbgrid);
        delegate->initStyleOption(&option, w->dbgrid->model()->index(r, 0));
        // Compares two truths: the row is red and the row is class 2. A red row elsewhere fails
        // just as a class 2 that is not red.
        EXPECT_EQ(option.palette.color(QPalette::Text) == QColor(Qt::red), w->Rules().Rows.DisplayText(r, "FBBH00") == "2") << r;
    }
}

// Specialties: a new code is the next number at the codes' width, passed as text.
TEST_F(Grid, SpecialtyCodes) {
    open("TfrmMZSF_ZKMC00");
    w->btnAdd->click();
    type("edZKMC00", "神经专科");
    EXPECT_TRUE(w->Rules().Save());
    // The next number is 4, filled up to the two places the codes have. Compared as text, since
    // "4" would be a different code.
    EXPECT_EQ(current("ZKBM00"), "04");
}

// Enter in the name: both codes there, nothing is looked up; one of them blank, both are new;
// a name of blanks is looked up as typed.
TEST_F(Grid, CodesOnEnter) {
    const QString kept = LoadedParameters.HZSRF0;
    // Needed only while the window is being built, so it is put back right after open(); this
    // fixture does not restore LoadedParameters by itself.
    LoadedParameters.HZSRF0 = "拼音输入法";
    open("TfrmMZSF_BRZT00");
    LoadedParameters.HZSRF0 = kept;
    EXPECT_EQ(ImeNameOf(w->Field("edZTMC00")), "拼音输入法");
    EXPECT_EQ(ImeNameOf(w->Field("edPY0000")), "");
    type("edZTMC00", "门诊病人交费类别的名称很长");
    type("edPY0000", "AA");
    type("edWB0000", "BB");
    enter("edZTMC00");
    EXPECT_EQ(text("edPY0000"), "AA");
    // With both codes filled Enter only moves on, and AA and BB stay as typed.
    EXPECT_EQ(focused(), "edPY0000");
    type("edWB0000", "");
    enter("edZTMC00");
    // Each letter takes one byte, so the codes stop after the tenth character: 门诊病人交费类别的名 gives
    // MZBRJFLBDM, and the last three characters add nothing.
    EXPECT_EQ(text("edPY0000"), "MZBRJFLBDM") << "cut to 10 GBK bytes";
    EXPECT_EQ(text("edWB0000"), "UYUWUXOKRQ");
    type("edZTMC00", "  ");
    type("edPY0000", "");
    enter("edZTMC00");
    // The lookup hands characters without a code back as they are, so two blanks give two blanks.
    // Only a name that is really empty, as in the next step, holds the focus.
    EXPECT_EQ(text("edPY0000"), "  ");
    type("edZTMC00", "");
    w->Field("edWB0000")->setFocus();
    enter("edZTMC00");
    EXPECT_EQ(focused(), "edZTMC00") << "an empty name keeps the focus";
}

// 保存 pressed twice: the second press edits the row the first added.
TEST_F(Grid, SavePressedTwiceAddsOneRow) {
    open("TfrmMZSF_BRZT00");
    w->btnAdd->click();
    type("edZTMC00", "两次");
    w->btnSave->click();
    // The first press left the new row current with OperationFlag "2", so this one sends an edit
    // of it.
    w->btnSave->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select count(*) from BM_BRZTB0 where ZTMC00 = '两次'"), "1");
}

// ---- registration fees ----

class Fees : public Grid {
protected:
    TInputEditBDE* item() const { return qobject_cast<TInputEditBDE*>(w->Field("edXMMC00")); }
    // Stands in for choosing from the item's list. The lookup runs with EnterBh on, which is
    // turned off again afterwards; lookupLeft is then called by hand to put the item's number and
    // price into the panel. The ASSERT leaves only this helper, so after a failed lookup the test
    // goes on without an item.
    void pick(const QString& name) {
        item()->setEnterBh(true);
        ASSERT_TRUE(item()->LookupByText(name));
        item()->setEnterBh(false);
        w->Rules().Member().lookupLeft(w->Rules());
    }
};

TEST_F(Fees, APickedItemIsSaved) {
    open("TfrmMZSF_GHF000");
    EXPECT_EQ(w->StatusBar1->text(), "本模块的功能是对于每个挂号类别设定其对应的收费项目");
    auto* category = qobject_cast<QComboBox*>(w->Field("edLBMC00"));
    EXPECT_TRUE(category->findText("急诊") >= 0);
    EXPECT_EQ(current("GHLBMC"), text("edLBMC00"));
    EXPECT_EQ(text("edSFJE00"), "1.00") << "the price as money";
    const int before = w->Rules().Rows.RecordCount();

    w->btnAdd->click();
    EXPECT_EQ(text("edSFYY00"), "N");
    EXPECT_EQ(text("edYDJM00"), "N");
    type("edLBMC00", "急诊");
    // No item has been picked, so there is no price and the save stops there.
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_EQ(ShownBoxes(), "提示:该收费项目没有金额,系统操作非法!");
    pick("专家挂号费");
    EXPECT_EQ(text("edSFXMID"), "9004");
    EXPECT_EQ(text("edSFJE00"), "10.00");
    DialogHook::clear();
    type("edSFYY00", "Y");
    EXPECT_TRUE(w->Rules().Save()) << ShownBoxes().toStdString();
    EXPECT_EQ(w->Rules().Rows.RecordCount(), before + 1);
    EXPECT_EQ(current("XMMC00"), "专家挂号费");
    // The table holds numbers, not names: 急诊 is category 3 and the picked item is 9004.
    EXPECT_EQ(one("select count(*) from SF_GHF000 where GHLBBH = 3 and SFXMID = 9004 and SFYY00 = 'Y'"), "1");

    // 增加 forgets the pick: the next row needs an item of its own
    w->btnAdd->click();
    // The item's name is only typed, not picked. The text matches, but number and price are
    // missing, so the save is refused as before.
    type("edLBMC00", "专家门诊");
    type("edXMMC00", "专家挂号费");
    DialogHook::clear();
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_EQ(ShownBoxes(), "提示:该收费项目没有金额,系统操作非法!");
}

TEST_F(Fees, TheChecksAndTheProceduresRefusals) {
    open("TfrmMZSF_GHF000");
    struct Case {
        QString category, item, sfyy, ydjm, box;
    };
    // The cases with a wrong flag get a 提示 or 输入提示 box. The last two are complete and come back
    // from the procedure as 操作失败: a category that does not exist and a pair that is already set.
    const Case cases[] = {
        {"急诊", "专家挂号费", "", "N", "提示:你所输入的数据不完整,请重新输入!"},
        {"急诊", "专家挂号费", "X", "N", "输入提示:预约使用只能填写 Y 或 N !"},
        {"急诊", "专家挂号费", "N", "", "输入提示:优待减免只能填写 Y 或 N !"},
        {"没有的号", "专家挂号费", "N", "N", "操作失败:没有这个挂号类别,请重新选择!"},
        {"普通门诊", "挂号费", "N", "N", "操作失败:该挂号类别已经设定了这个收费项目!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        w->btnAdd->click();
        type("edLBMC00", c.category);
        pick(c.item);
        type("edSFYY00", c.sfyy);
        type("edYDJM00", c.ydjm);
        // A refused case leaves its row pending, and pressing 增加 again may then ask whether to
        // save it. Such a box must not be compared with this case's own.
        DialogHook::clear();
        EXPECT_FALSE(w->Rules().Save());
        EXPECT_TRUE(ShownBoxes().startsWith(c.box)) << ShownBoxes().toStdString();
    }
    // an item without a price cannot be chosen
    w->btnAdd->click();
    type("edLBMC00", "急诊");
    // The lookup itself finds the item; it is the missing price that stops the save.
    pick("挂号工本费");
    DialogHook::clear();
    EXPECT_FALSE(w->Rules().Save());
    EXPECT_EQ(ShownBoxes(), "提示:该收费项目没有金额,系统操作非法!");
}

// Enter: category (any text) to the item, to 优待减免, to 预约使用, to the list, to the category.
TEST_F(Fees, EnterMovesAlongTheChain) {
    open("TfrmMZSF_GHF000");
    w->btnAdd->click();
    type("edLBMC00", "");
    enter("edLBMC00");
    EXPECT_EQ(focused(), "edLBMC00") << "an empty category keeps the focus";
    // One blank counts as text here, in contrast to the empty category before it.
    type("edLBMC00", " ");
    enter("edLBMC00");
    EXPECT_EQ(focused(), "edXMMC00");
    // The step from the item to 优待减免 is not pressed here; the chain is taken up again from that
    // field.
    enter("edYDJM00");
    EXPECT_EQ(focused(), "edSFYY00");
    enter("edSFYY00");
    EXPECT_EQ(focused(), "dbgrid");
    w->dbgrid->setFocus();
    QTest::keyClick(w->dbgrid, Qt::Key_Return);
    EXPECT_EQ(focused(), "edLBMC00");
}

TEST_F(Fees, TypingOverTheItemForgetsThePick) {
    open("TfrmMZSF_GHF000");
    w->btnAdd->click();
    type("edLBMC00", "急诊");
    pick("专家挂号费");
    auto* edit = item();
    edit->setFocus();
    // Real key presses, as it is the user's typing that has to drop the pick. Number, price and
    // selected values must go together, or the old item would be saved under a new name.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(text("edSFXMID"), "");
    EXPECT_EQ(text("edSFJE00"), "");
    EXPECT_TRUE(edit->SelectedValues().isEmpty());
    // a delete sends the row's key alone
    w->Rules().Refresh();
    const QString key = current("GHFID0");
    // The refresh before this gave up the pending row; otherwise 删除 would only discard it and
    // nothing would reach the table.
    w->btnDelete->click();
    EXPECT_EQ(ShownBoxes(), "");
    EXPECT_EQ(one("select count(*) from SF_GHF000 where GHFID0 = " + key), "0");
}

// Every window opens from its entry of 综合(&F); the three hidden entries stay hidden.
TEST_F(Grid, TheAdministratorOpensThemFromTheMenu) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->resize(1280, 800);
    main->show();
    const struct {
        const char *action, *caption, *object;
    } entries[] = {{"Action_ZD_BRFBGL", "病人费别字典表", "frmMZSF_BRFB00"}, {"Action_ZD_GHLB", "挂号类别字典表", "frmMZSF_GHLB00"},
                   {"Action_ZD_BRZT", "病人职退字典表", "frmMZSF_BRZT00"},   {"Action_ZD_PBSJB", "门诊排班时间表", "frmMZSF_PBSJ00"},
                   {"Action_ZD_ZKMC", "专科名称字典表", "frmMZSF_ZKMC00"},   {"Action_ZD_GHFWH", "门诊挂号费维护", "frmMZSF_GHF000"}};
    int open = 0;
    QList<QWidget*> windows;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        // All six entries open windows of the same class, so the list grows by one each time. The
        // newest is the last, told apart by its object name and title.
        windows = OpenFromMenu(*main, e.action, "TDictionaryGridForm");
        ASSERT_EQ(windows.size(), ++open);
        EXPECT_EQ(windows.last()->objectName(), e.object);
        EXPECT_EQ(windows.last()->windowTitle(), e.caption);
    }
    main->grab().save("/tmp/d62_menu_dictionaries.png");
    // 核算项目次序设置 is a modal dialog
    EXPECT_TRUE(MenuShowsEntry(*main, "Action_ZH_HSTJXM", "核算项目次序设置"));
    bool modal = false;
    int items = 0;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* order = qobject_cast<TFormZYSF_SetParams*>(d);
        modal = order && d->isModal();
        // Read inside the driver, before reject() ends the dialog and lets trigger() return.
        if (order) items = order->ListBox2->count();
        static_cast<QDialog*>(d)->reject();
    });
    main->ActionByName("Action_ZH_HSTJXM")->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(items, 12);
    for (const char* hidden : {"交费类别字典表", "支付方式字典表", "票据类别字典表"}) {
        bool shown = false;
        // These entries are looked for by their text. The check passes when no action with that
        // text is visible.
        for (QAction* a : main->findChildren<QAction*>())
            shown |= a->text() == QString::fromUtf8(hidden) && a->isVisible();
        EXPECT_FALSE(shown) << hidden;
    }
    for (QWidget* opened : windows) opened->close();
    // Deletions posted by the closing are carried out here, while the main window still exists and
    // no event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 打印(&P) previews the list titled with the hospital and the caption; the members without print
// do nothing.
TEST_F(Grid, ThePrintedList) {
    // The page size and direction are set here, so that the pages do not depend on what the
    // parameters held before.
    LoadedParameters.SF_USER_PageWidth = "210";
    LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "0";
    open("TfrmMZSF_BRFB00");
    ReportDocument pages;
    bool seen = false;
    QTimer timer;
    // The preview is up while the click on btnPrint is still running, so the test cannot go on to
    // look at it. The timer fires within that time and waits until the document is finished and
    // has pages.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(top); p && p->isVisible() && !seen && p->Document().finished && p->PageCount > 0) {
                seen = true;
                // Copied before the close, as the preview may be gone once the click returns.
                // `seen` keeps a later tick from doing this twice.
                pages = p->Document();
                p->close();
            }
    });
    timer.start(20);
    w->btnPrint->click();
    // Fails here, before a page is asked for, if the timer did not find a finished preview.
    ASSERT_GE(pages.pageCount(), 1);
    EXPECT_TRUE(pages.textsNamed(0, "QRLabel1").value(0).text.endsWith("病人费别字典表"));
    EXPECT_TRUE(pages.writePdf("/tmp/d62_brfb00_print.pdf"));
    EXPECT_EQ(ShownBoxes(), "");
    open("TfrmMZSF_PJLX00");
    EXPECT_TRUE(w->btnPrint->isEnabled());
    // The button is on for this member too, but the click has to come back without a box.
    w->btnPrint->click();
    EXPECT_EQ(ShownBoxes(), "");
}

// The windows as an administrator sees them.
TEST_F(Grid, Looks) {
    // Goes over the list of members, so a dictionary added there gets its picture without a change
    // here. Nothing is compared; the test shows that each window opens and can be drawn.
    for (const QString& cls : DictionaryGridMembers()) {
        open(cls.toLatin1().constData());
        SaveWindowShot(*w, ("d62_" + cls.toStdString() + ".png").c_str());
    }
}

}  // namespace test_dictionarygrid
