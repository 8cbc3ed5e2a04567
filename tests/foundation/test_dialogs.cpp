// The message, input and approver dialogs: their rules through the hook, their windows through
// drivers that press the real buttons.
#include "foundation/ui/approvercheck.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/messagewindow.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/userpassword.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUuid>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_dialogs {

namespace {

// Returns the list as it stands at the call, so tests ask again after a further dialog instead of
// keeping an old result.
QList<DialogHook::Shown> shown() { return DialogHook::shown(); }

// Finds a control by its object name, which makes those names part of what the tests rely on:
// renaming one in a window breaks them. It uses EXPECT because GoogleTest's ASSERT cannot leave a
// function that returns a value.
template <class W>
W* child(QWidget* dlg, const char* name) {
    W* w = dlg->findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Sends mouse events to the real button instead of calling its handler, so the connection between
// button and action is tested too.
void click(QWidget* dlg, const char* name) {
    QTest::mouseClick(child<QPushButton>(dlg, name), Qt::LeftButton);
}

// Runs `body` with the real window of the next dialog call.
void drive(DialogHook::Driver body) { DialogHook::pushDriver(std::move(body)); }

// The hook's answers, drivers and record of shown dialogs are global. Clearing on both sides keeps
// an unused answer of one test from being taken by the next.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { DialogHook::clear(); }
    void TearDown() override { DialogHook::clear(); }
};

TEST_F(Dialogs, DetailMessageShortTextAndCaption) {
    // The short text is cut at the first "*", and what stands up to the first colon of the
    // remaining part is dropped: "a:b:c*d*e" becomes "a:b:c", then "b:c". A colon behind the star
    // does not count, and a message without a star stays whole, colon included.
    struct Case {
        const char* message;
        const char* shortText;
    } cases[] = {
        {"ORA-20001:病人不存在*20001", "病人不存在"},
        {"没有冒号*代码", "没有冒号"},
        {"a:b:c*d*e", "b:c"},
        {"星号在前*后:冒号", "星号在前"},
        {"没有星号:照原样", "没有星号:照原样"},
        {"", ""},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        EXPECT_EQ(ShowDetailMessage("操作失败", c.message, "明细"), 0);
        ASSERT_EQ(shown().size(), 1);
        EXPECT_EQ(shown()[0].kind, "detail");
        EXPECT_EQ(shown()[0].title, "操作失败");
        EXPECT_EQ(shown()[0].text, QString::fromUtf8(c.shortText)) << c.message;
        // Whatever was cut from the short text is still in the detail: the full message, a line
        // break, then the detail argument.
        EXPECT_EQ(shown()[0].detail, QString::fromUtf8(c.message) + "\r\n明细");
    }
    DialogHook::clear();
    ShowDetailMessage("", "x", "y");
    EXPECT_EQ(shown()[0].title, "Kavrel");
}

TEST_F(Dialogs, DetailWindowExpandsAndCollapses) {
    // The expectations inside the driver count for nothing if the driver is not called, so the
    // flag is checked after the dialog returns.
    bool driven = false;
    drive([&](QWidget* w) {
        driven = true;
        // The cast gives access to DetailText, which the plain widget lacks. ASSERT_NE leaves the
        // driver, not the test.
        auto* dlg = qobject_cast<TfrmMessage*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Kavrel");
        EXPECT_EQ(dlg->size(), QSize(336, 143));
        EXPECT_EQ(child<QPlainTextEdit>(w, "MemoMsg")->toPlainText(), "病人不存在");
        EXPECT_TRUE(child<QPlainTextEdit>(w, "MemoMsg")->isReadOnly());
        EXPECT_TRUE(child<QPushButton>(w, "btnOK")->isDefault());
        auto* details = child<QPushButton>(w, "btnDetails");
        EXPECT_EQ(details->text(), "详细情况>>>");
        EXPECT_FALSE(child<QFrame>(w, "Panel1")->isVisible());

        click(w, "btnDetails");
        EXPECT_EQ(details->text(), "<<<详细情况");
        // The height goes from 143 to 286 and must return to 143 on the second click. The button's
        // caption changes along with it, so a user sees which way the next click goes.
        EXPECT_EQ(dlg->height(), 286);
        EXPECT_TRUE(child<QPlainTextEdit>(w, "memoMsgDetails")->isVisible());
        EXPECT_EQ(child<QPlainTextEdit>(w, "mnoUser")->toPlainText(), "建议：");
        // Opening the details adds a prompt in the remark box, but the detail text itself remains
        // the message and the detail without it.
        EXPECT_EQ(dlg->DetailText(), "X:病人不存在*1\r\n第一行\r\n第二行");

        click(w, "btnDetails");
        EXPECT_EQ(details->text(), "详细情况>>>");
        EXPECT_EQ(dlg->height(), 143);
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible()) << "Escape closes";
    });
    EXPECT_EQ(ShowDetailMessage("", "X:病人不存在*1", "第一行\r\n第二行"), 0);
    EXPECT_TRUE(driven);
}

TEST_F(Dialogs, DetailWindowOfOverlongAndUnusualText) {
    // Seven characters repeated 500 times give 3500, followed by one that takes two UTF-16 units,
    // so a cut in the wrong place would also show.
    const QString longText = QString("很长的错误信息").repeated(500) + "😀";
    drive([&](QWidget* w) {
        EXPECT_EQ(w->size(), QSize(336, 143)) << "the window keeps its size; the memo scrolls";
        EXPECT_EQ(child<QPlainTextEdit>(w, "MemoMsg")->toPlainText(), longText);
        click(w, "btnOK");
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(ShowMessageWindow("错误", longText, longText), 0);
}

TEST_F(Dialogs, PrintPutsEveryDetailLineOnPaper) {
    TempFolder dir;
    const QString pdf = dir.file("detail.pdf");
    // Sends the print button's output into a PDF that the test can read. The factory holds the
    // local path by reference, so it is reset as soon as the dialog has returned.
    TfrmMessage::SetPrinterFactory([&] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    drive([&](QWidget* w) { click(w, "btnPrint"); });
    ShowDetailMessage("错误", "打印测试", "第一行\r\n第二行\r\n第三行\r\n第四行\r\n第五行");
    TfrmMessage::SetPrinterFactory(nullptr);
    EXPECT_TRUE(shown().size() == 1) << "no error box";
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 15 x 15 mm pages of two lines at 600 dpi; six lines (the message and five detail lines) need three.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 3);
    // PDF measures in points, 72 to the inch: 15 mm / 25.4 * 72 is about 42.5, written as 43.
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 43.000000 43.000000]"));
}

TEST_F(Dialogs, PrintErrorIsShown) {
    TfrmMessage::SetPrinterFactory([] {
        auto p = std::make_unique<QPrinter>();
        p->setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the printer cannot open its output and printing fails when
        // it starts.
        p->setOutputFileName("/nonexistent-kavrel/dir/x.pdf");
        return p;
    });
    drive([&](QWidget* w) { click(w, "btnPrint"); });
    ShowDetailMessage("错误", "打印测试", "一行");
    TfrmMessage::SetPrinterFactory(nullptr);
    // The first entry is the message window itself, the second the error box raised while it was
    // open.
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown()[1].kind, "box");
    EXPECT_EQ(shown()[1].icon, IconError);
    EXPECT_TRUE(shown()[1].text.startsWith("打印时出错！")) << shown()[1].text.toStdString();
}

TEST_F(Dialogs, TypedBoxesAndTheirWindows) {
    // The kinds 0 to 3 choose warning, error, information and question. A number outside that
    // range, here -5, still shows the box but without an icon.
    for (int kind : {0, 1, 2, 3, -5}) ShowTypedBox("提示文字", kind);
    ShowWarningBox("w");
    ShowErrorBox("e");
    ShowInfoBox("i");
    QList<int> icons;
    for (const auto& s : shown()) {
        EXPECT_EQ(s.title, "Kavrel");
        EXPECT_EQ(s.kind, "box");
        icons << s.icon;
    }
    // The first five icons come from the loop above, in its order, the last three from the
    // warning, error and information helpers.
    EXPECT_EQ(icons, QList<int>({IconWarning, IconError, IconInformation, IconQuestion, IconNone, IconWarning,
                                 IconError, IconInformation}));

    const QMessageBox::Icon expected[] = {QMessageBox::Warning, QMessageBox::Critical,
                                          QMessageBox::Information, QMessageBox::Question};
    // The calls above were answered by the hook and opened no window. Here a driver is pushed
    // before each call, so the real message box is built and its icon, single button and Return
    // key can be checked.
    for (int kind = 0; kind < 4; ++kind) {
        drive([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Kavrel");
            EXPECT_EQ(box->text(), "提示文字");
            EXPECT_EQ(box->icon(), expected[kind]);
            EXPECT_EQ(box->buttons().size(), 1);
            QTest::keyClick(w, Qt::Key_Return);
            EXPECT_FALSE(w->isVisible());
        });
        ShowTypedBox("提示文字", kind);
    }
    // Each box used up its own driver. One left over would mean that a call passed without showing
    // its window.
    EXPECT_FALSE(DialogHook::hasDriver());
}

TEST_F(Dialogs, YesNo) {
    // An answer serves one call. The third question below finds none waiting and must come out as
    // No, so that nothing is confirmed by default.
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(AskYesNo("退出?", "确认"));
    DialogHook::pushAnswer(false);
    EXPECT_FALSE(AskYesNo("退出?", "确认"));
    EXPECT_FALSE(AskYesNo("退出?", "确认")) << "no answer is No";
    EXPECT_EQ(shown()[0].icon, IconQuestion);
    EXPECT_EQ(shown()[0].title, "确认");

    struct Case {
        const char* press;  // button object name, or "" for Escape
        bool expected;
    } cases[] = {{"btnYes", true}, {"btnNo", false}, {"", false}};
    for (const Case& c : cases) {
        // With the real window, Escape has to mean the same as the No button: leaving the question
        // must not confirm it.
        drive([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(child<QPushButton>(w, "btnYes")->text(), "是(&Y)");
            if (*c.press)
                click(w, c.press);
            else
                QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(AskYesNo("确定退出Kavrel吗?", "退出确认"), c.expected) << c.press;
    }
}

// The current folder of a test, restored afterwards.
class InFolder {
public:
    // The old folder is noted in the initializer, before the body changes it. Declare this after
    // the TempFolder, as the tests do: it is then destroyed first, and the process has left the
    // folder before that is removed.
    explicit InFolder(const QString& dir) : old_(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(old_); }

private:
    QString old_;
};

// Sorted by name. The names carry a 14-digit time from year down to second, so this is also the
// order in time and the last entry is the newest.
QStringList errorFiles(const QString& dir) {
    return QDir(dir).entryList({"error_*.txt"}, QDir::Files, QDir::Name);
}

TEST_F(Dialogs, ReportErrorModes) {
    TempFolder dir;
    InFolder in(dir.path());
    ReportError("卡片读取失败", "0");
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].icon, IconWarning);
    EXPECT_EQ(shown()[0].text, "卡片读取失败");
    // Neither "2" nor " 1" shows a box or writes a file. The mode is compared as it stands, so the
    // leading blank keeps " 1" from counting as "1".
    ReportError("卡片读取失败", "2");
    ReportError("卡片读取失败", " 1");
    EXPECT_EQ(shown().size(), 1);
    EXPECT_TRUE(errorFiles(dir.path()).isEmpty());

    // Two reports in a row may fall in the same second and so share a file name. One file or two
    // is therefore right; what matters is that the newest holds the second message alone, replaced
    // and not appended.
    ReportError("第一次", "1");
    ReportError("卡号错误😀", "1");
    const QStringList files = errorFiles(dir.path());
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files)
        EXPECT_TRUE(QRegularExpression("^error_\\d{14}\\.txt$").match(name).hasMatch()) << name.toStdString();
    QFile last(dir.file(files.last()));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    // GBK, one line; a character GBK cannot hold becomes "?".
    EXPECT_EQ(last.readAll(), gbk::encode("卡号错误?") + "\r\n");
    EXPECT_LE(files.size(), 2);
    EXPECT_EQ(ErrorFileName(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "error_20240305070809.txt");
}

TEST_F(Dialogs, ReportErrorInAFolderThatCannotBeWritten) {
    TempFolder dir;
    QDir(dir.path()).mkdir("gone");
    // The test enters the folder and then deletes it, which leaves the process in a current folder
    // that no longer exists. A file with a relative name cannot be created there.
    InFolder in(dir.file("gone"));
    QDir(dir.file("gone")).removeRecursively();
    try {
        // The failure must arrive as an exception, since in this mode no box is shown that could
        // tell the user.
        ReportError("写不进去", "1");
        FAIL() << "the failure was lost";
    } catch (const EFileWriteError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(QDir("/").entryList({"error_*.txt"}, QDir::Files).isEmpty()) << "nothing went elsewhere";
}

TEST_F(Dialogs, InputDialogsThroughTheHook) {
    QString text = "old";
    // The hook's answer goes through the same trimming as typed text, so the blanks around it are
    // gone in the result.
    DialogHook::pushAnswer("  张三  ");
    EXPECT_TRUE(ShowInputDialog("请输入姓名", text));
    EXPECT_EQ(text, "张三");
    // With no answer waiting the dialog counts as cancelled: it returns false and empties the
    // variable, so a caller that ignores the result does not go on with the old value.
    EXPECT_FALSE(ShowPasswordDialog("请输入密码", text));
    EXPECT_EQ(text, "");
    DialogHook::pushAnswer("9");
    EXPECT_TRUE(ShowInputDialogWithDefault("数量", "1", text));
    EXPECT_EQ(text, "9");
    ASSERT_EQ(shown().size(), 3);
    EXPECT_EQ(shown()[0].title, "输入框");
    EXPECT_EQ(shown()[1].kind, "password");
    // The default of the third dialog is recorded as its detail, which lets a test check what was
    // offered without opening the window.
    EXPECT_EQ(shown()[2].detail, "1");
}

TEST_F(Dialogs, InputWindowEnterGoesToOkAndOkTrims) {
    drive([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "输入框");
        EXPECT_EQ(child<QLabel>(w, "LblPrompt")->text(), "请输入发票号");
        auto* edit = child<QLineEdit>(w, "edtInput");
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(edit, "  A001 ");
        // Sends a character no key stands for, as an input method would, by passing the text along
        // with an unknown key. The expected "A001 号" shows that the blank inside the text survives
        // while those at the ends are trimmed.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("号"), Qt::NoModifier);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible()) << "Enter in the edit only moves to OK";
        EXPECT_TRUE(child<QPushButton>(w, "BtnOK")->hasFocus());
        // The second Enter goes to whichever control now has the focus, as a real key press would,
        // and so reaches OK.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QString text;
    EXPECT_TRUE(ShowInputDialog("请输入发票号", text));
    EXPECT_EQ(text, "A001 号");
}

TEST_F(Dialogs, InputWindowCancelEscapeAndCloseBox) {
    QString text = "x";
    drive([](QWidget* w) {
        auto* edit = child<QLineEdit>(w, "edtInput");
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, "secret");
        // Six typed characters show as six stars; the text itself must not be readable.
        EXPECT_EQ(edit->displayText(), "******");
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    // The typed text is thrown away on Escape, and so is the value the variable held before.
    EXPECT_FALSE(ShowPasswordDialog("口令", text));
    EXPECT_EQ(text, "");

    drive([](QWidget* w) {
        EXPECT_EQ(child<QLineEdit>(w, "edtInput")->text(), "默认值");
        // Closing by the window frame is a third way out and must behave like Cancel, even though
        // the box holds the default.
        w->close();
    });
    text = "x";
    EXPECT_FALSE(ShowInputDialogWithDefault("值", "默认值", text));
    EXPECT_EQ(text, "");

    // Accepting an untouched default trims it just as typed text is trimmed.
    drive([](QWidget* w) { click(w, "BtnOK"); });
    EXPECT_TRUE(ShowInputDialogWithDefault("值", " 默认值 ", text));
    EXPECT_EQ(text, "默认值");

    drive([](QWidget* w) { click(w, "BtnCancel"); });
    EXPECT_FALSE(ShowInputDialogWithDefault("值", "默认值", text));
}

TEST_F(Dialogs, SelectButtonAndNumberedMessage) {
    QString caption;
    drive([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "选择确认框");
        EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(child<QPushButton>(w, "Btn1")->isDefault());
        // The result is the caption of the pressed button as it is written, with its "&" shortcut
        // mark, so callers that compare captions must include it.
        click(w, "Btn2");
    });
    EXPECT_TRUE(ShowSelectButton("请选择发票模板", caption));
    EXPECT_EQ(caption, "vizoda(&2)");
    drive([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(ShowSelectButton("请选择发票模板", caption));
    EXPECT_EQ(caption, "");
    // Through the hook a button is chosen by its number: 1 yields the caption of the first button.
    DialogHook::pushAnswer(1);
    EXPECT_TRUE(ShowSelectButton("p", caption));
    EXPECT_EQ(caption, "院内非正式(&1)");

    drive([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "提示");
        EXPECT_EQ(w->size(), QSize(336, 143));
        // The number is the last argument of the call and stands in a label of its own, apart from
        // the message, which shows complete here.
        EXPECT_EQ(child<QLabel>(w, "Label1")->text(), "3");
        EXPECT_EQ(child<QPlainTextEdit>(w, "MemoMsg")->toPlainText(), "第3张处方已收费");
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_FALSE(w->isVisible());
    });
    ShowNumberedMessage("提示", "第3张处方已收费", "3");
}

// The input, pick and two-button windows stand at the centre of the screen, not over the window
// that asks.
TEST_F(Dialogs, InputPickAndChoiceWindowsStandAtTheScreensCentre) {
    QWidget asking;
    // A small window in the corner: its middle lies near (80, 60), far from that of the screen, so
    // a dialog placed over it would be noticed.
    asking.setGeometry(0, 0, 160, 120);
    asking.show();
    asking.activateWindow();
    // The window must really be active before the dialogs open, or the test would not show that
    // they ignore the window that asks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asking));
    const QPoint centre = asking.screen()->availableGeometry().center();
    auto expectCentred = [centre](QWidget* w) {
        const QPoint c = w->frameGeometry().center();
        // The few pixels allowed cover rounding when sizes are odd. The frame is measured instead
        // of the client area, so the title bar counts.
        EXPECT_LE((c - centre).manhattanLength(), 4) << w->objectName().toStdString() << " at " << c.x() << ","
                                                     << c.y() << " not " << centre.x() << "," << centre.y();
    };
    drive([&](QWidget* w) {
        expectCentred(w);
        w->close();
    });
    QString text;
    ShowInputDialog("请输入发票号", text);
    drive([&](QWidget* w) {
        expectCentred(w);
        w->close();
    });
    ShowSelectButton("请选择发票模板", text);

    // Qt centres a dialog over its parent unless told otherwise, so giving it `asking` as parent
    // is the hard case. It is shown directly, without a driver, and has to be on screen before its
    // position can be trusted.
    TfrmSelectDialog pick(&asking);
    pick.SetEntries({"甲", "乙"});
    pick.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pick));
    expectCentred(&pick);
}

// --- with the database ---

class DialogsDb : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        // The whole login session is copied, so the tests may change any part of it, and TearDown
        // puts back everything at once.
        saved_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.MachineName = "ws-01";
        LoginSession.SystemCode = "4";
        LoginSession.LoginId = "demo";
        LoginSession.LoginIdUpper = "DEMO";
        LoginSession.ParamCache = nullptr;
        LoadedParameters.SF_HKSFSH.clear();
        // Removes rows that an interrupted run may have left, which would otherwise stop the
        // insert on a duplicate.
        testdb::exec("delete from BM_YGBM00 where YGBH00 in (101, 102)");
        // Two approvers: 101 has the state '1' and a badge in mixed case, 102 the state '2', which
        // the look-up must treat as absent.
        testdb::exec(
            "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00) values "
            "(101, '审核甲', 'Sh01', 1001, '1'), (102, '停用乙', 'SH02', 1001, '2')");
        // Replaces the password check by one that notes its arguments and decides by the password:
        // "ok" gives 101, "zero" gives 0, anything else -4. Only a positive number is an approval,
        // so both 0 and a negative one must be refused.
        SetUserPasswordVerifier([this](DbQuery&, const QString& sys, const QString& id, const QString& pw) {
            calls << QStringList{sys, id, pw};
            return pw == "ok" ? 101 : pw == "zero" ? 0 : -4;
        });
    }
    void TearDown() override {
        // The verifier holds `this`, so it is taken out before the fixture goes away. The base
        // class comes last because the clean-up above it still needs the database.
        SetUserPasswordVerifier({});
        LoginSession = saved_;
        LoadedParameters.SF_HKSFSH.clear();
        testdb::exec("delete from BM_YGBM00 where YGBH00 in (101, 102)");
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The approver window takes its answer as a pair, badge first and password second.
    static void answer(const QString& badge, const QString& password) {
        DialogHook::pushAnswer(QStringList{badge, password});
    }
    QList<QStringList> calls;
    TLoginSession saved_;
};

QString lastWarning() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }

TEST_F(DialogsDb, SaveWritesTheErrorRowWithTheRemark) {
    // A fresh id in the message picks out this test's row, whatever other errors the table holds.
    const QString tag = QUuid::createUuid().toString();
    drive([&](QWidget* w) {
        // The remark is saved because the details were opened. The second half of the test saves
        // without opening them and expects no remark in the row.
        click(w, "btnDetails");
        auto* remark = child<QPlainTextEdit>(w, "mnoUser");
        // The box already contains its prompt. Moving to the end puts the typed remark behind it,
        // as the saved text "建议：retry" requires.
        remark->moveCursor(QTextCursor::End);
        QTest::keyClicks(remark, "retry");
        click(w, "Button1");
        EXPECT_TRUE(w->isVisible()) << "the window stays open";
    });
    ShowDetailMessage("操作失败", "保存失败 " + tag, "明细😀");
    ASSERT_EQ(shown().size(), 1) << lastWarning().toStdString();
    // arg() replaces %1 and leaves the other percent signs alone, so '%%1%' becomes the LIKE
    // pattern %tag% around the id.
    const QString where = QString(" from XT_ERROR0 where E_MSG0 like '%%1%'").arg(tag);
    EXPECT_EQ(testdb::scalar("select count(*)" + where), "1") << "committed, seen from another session";
    EXPECT_EQ(testdb::scalar("select E_YGBH || '|' || E_NAME || '|' || E_JSJ0 || '|' || E_XTDM" + where),
              "1|演示收费员|ws-01|4");
    // The remark comes first, followed by "\n\r", then the message, "\r\n" and the detail. The two
    // separators differ, and the comparison is exact.
    EXPECT_EQ(testdb::scalar("select E_MSG0" + where), "建议：retry\n\r保存失败 " + tag + "\r\n明细😀");
    EXPECT_GT(testdb::scalar("select E_ID00" + where).toLongLong(), 0);

    // A database error shown by ShowDbError, saved without a remark (never expanded): the detail alone.
    const QString tag2 = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    try {
        ExecSql("select kv_raise('" + tag2 + "')");
    } catch (const EDatabaseError& e) {
        error = e.message();
        // The message is copied first, then the failed unit is rolled back, so that the window's
        // own save starts a new one.
        ExecSql("RollBack");
    }
    ASSERT_TRUE(error.contains(tag2));
    drive([&](QWidget* w) { click(w, "Button1"); });
    ShowDbError("操作失败", "系统操作失败!", error);
    EXPECT_EQ(testdb::scalar(QString("select E_MSG0 from XT_ERROR0 where E_MSG0 like '%%1%'").arg(tag2)),
              "系统操作失败!\r\n" + error);
    // Both ids are given to a single arg() call, which fills %1 and %2 together instead of
    // searching the first inserted text again.
    testdb::exec(
        QString("delete from XT_ERROR0 where E_MSG0 like '%%1%' or E_MSG0 like '%%2%'").arg(tag, tag2));
}

TEST_F(DialogsDb, SaveErrorsAreShownAndUndone) {
    // The operator name does not fit the column: the insert fails, the unit is rolled back.
    LoginSession.OperatorName = QString("很长的名字").repeated(10);
    const QString tag = QUuid::createUuid().toString();
    drive([&](QWidget* w) { click(w, "Button1"); });
    ShowDetailMessage("操作失败", tag, "明细");
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown()[1].kind, "box");
    EXPECT_EQ(shown()[1].icon, IconError);
    EXPECT_TRUE(shown()[1].text.contains("too long")) << shown()[1].text.toStdString();
    EXPECT_EQ(testdb::scalar(QString("select count(*) from XT_ERROR0 where E_MSG0 like '%%1%'").arg(tag)),
              "0");
    // On PostgreSQL a transaction that failed and was not rolled back refuses even this statement,
    // so its success shows that the failed save cleaned up after itself.
    ExecSql("select 1");  // the session goes on

    // The connection is gone: an error box, no crash.
    DialogHook::clear();
    frmDB->DBHis.close();
    drive([&](QWidget* w) { click(w, "Button1"); });
    ShowDetailMessage("操作失败", tag, "明细");
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown()[1].icon, IconError);
    EXPECT_FALSE(shown()[1].text.isEmpty());
}

TEST_F(DialogsDb, PickFromQuery) {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql(
        "select name, code from (values ('门诊收费处  ', 1), ('  挂号处  ', 2), ('内科门诊', 3), "
        "('外科门诊', 4)) "
        "as t (name, code) order by code");
    q.Open();
    // Moves to the second row first. The check that item 0 is the first row then proves that the
    // list does not depend on where the caller left the query.
    q.Next();  // the list starts at the first row whatever the position
    drive([](QWidget* w) {
        auto* list = child<QComboBox>(w, "edtInput");
        EXPECT_FALSE(list->isEditable());
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->itemText(0), "门诊收费处  ");
        // Down chooses the second entry, Enter moves on to OK and a second Enter accepts. The list
        // shows names with their blanks, while the returned text is trimmed.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(child<QPushButton>(w, "BtnOK")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QString text;
    EXPECT_TRUE(PickFromQuery("请选择科室", q, text));
    EXPECT_EQ(text, "挂号处");
    EXPECT_TRUE(q.Eof()) << "the query is left at its end";

    // A query without rows gives an empty list, and OK is still an acceptance: true with an empty
    // text. Callers must check the text as well as the result.
    q.SetSql("select BMMC00 from BM_BMBM00 where 1 = 0");
    q.Open();
    drive([](QWidget* w) {
        EXPECT_EQ(child<QComboBox>(w, "edtInput")->count(), 0);
        click(w, "BtnOK");
    });
    text = "x";
    EXPECT_TRUE(PickFromQuery("请选择", q, text));
    EXPECT_EQ(text, "");

    q.Open();
    text = "x";
    EXPECT_FALSE(PickFromQuery("请选择", q, text));  // hook without an answer: cancelled
    EXPECT_EQ(text, "");
}

TEST_F(DialogsDb, ApproverDecisions) {
    struct Case {
        const char* hksfsh;
        const char* badge;
        const char* password;
        bool expected;
        const char* warning;  // "" when none
        // Zero means the request was turned down before any password was checked: unknown badge,
        // badge in another state, or, under "YN", the operator's own.
        int verifierCalls;
    } cases[] = {
        {"", " sh01 ", " ok ", true, "", 1},
        {"", "SH01", "bad", false, "密码不对!", 1},
        {"", "SH01", "zero", false, "密码不对!", 1},
        {"", "NOBODY", "ok", false, "无此审核人，请重新输入胸卡号!", 0},
        {"", "SH02", "ok", false, "无此审核人，请重新输入胸卡号!", 0},  // CZBZ00 '2'
        {"", "demo", "ok", true, "", 1},                                // the operator may approve
        {"YN", "demo", "ok", false, "当前操作员胸卡号于审核人胸卡号一致，不能进行审核！", 0},
        {"YN", "sh01", "ok", true, "", 1},
        {"Y", "demo", "ok", true, "", 1},
    };
    for (const Case& c : cases) {
        // Clearing has to come before the answer is pushed, since it would remove a waiting answer
        // too.
        DialogHook::clear();
        calls.clear();
        LoadedParameters.SF_HKSFSH = c.hksfsh;
        answer(c.badge, c.password);
        EXPECT_EQ(CheckApprover("退费审核", "审核人"), c.expected) << c.badge << "/" << c.password;
        EXPECT_EQ(calls.size(), c.verifierCalls) << c.badge;
        const bool warned = *c.warning;
        // The approver window itself is the first entry; a refusal adds its warning as the second.
        ASSERT_EQ(shown().size(), warned ? 2 : 1) << c.badge;
        if (warned) {
            EXPECT_EQ(lastWarning(), QString::fromUtf8(c.warning));
        }
        // "Y" appears even where the approval was refused: the variable says that the window was
        // confirmed, not that the check passed. Leaving the window gives "N", as the end of this
        // test and the window test show.
        EXPECT_EQ(UserCheckResult, "Y");
    }
    DialogHook::clear();
    calls.clear();
    answer(" sh01 ", " ok ");
    CheckApprover("退费审核", "审核人");
    // value(0) gives an empty list if the verifier was not called, so the comparison fails cleanly
    // instead of reading past the end.
    EXPECT_EQ(calls.value(0), QStringList({"4", "SH01", "ok"}))
        << "badge trimmed and upper-cased, password trimmed";
    EXPECT_EQ(shown().first().kind, "approver");
    EXPECT_EQ(shown().first().title, "退费审核");

    // Not confirmed: false, nothing else shown.
    DialogHook::clear();
    EXPECT_FALSE(CheckApprover("退费审核", "审核人"));
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(UserCheckResult, "N");
}

TEST_F(DialogsDb, ApproverRefusesWithoutAVerifierAndPassesDatabaseErrorsOn) {
    // This program links no login, so no check is handed in: every password is refused.
    SetUserPasswordVerifier({});
    answer("SH01", "anything");
    EXPECT_FALSE(CheckApprover("审核", "审核人"));
    EXPECT_EQ(lastWarning(), "密码不对!");

    // Own badge under "YN" is refused before any look-up: no connection needed.
    SetUserPasswordVerifier([](DbQuery& q, const QString&, const QString&, const QString&) {
        q.Close();
        q.SetSql("select 101");
        q.Open();
        return 101;
    });
    frmDB->DBHis.close();
    LoadedParameters.SF_HKSFSH = "YN";
    answer("Demo", "ok");
    EXPECT_FALSE(CheckApprover("审核", "审核人"));
    answer("SH01", "ok");
    EXPECT_THROW(CheckApprover("审核", "审核人"), EDatabaseError);
}

TEST_F(DialogsDb, ApproverByParameter) {
    // No cache: the default holds, no window.
    EXPECT_TRUE(CheckApproverByParam("审核", "审核人", "SF_TKSHR", "N"));
    EXPECT_TRUE(shown().isEmpty());

    Tparameter cache;
    // The parameter lists the permitted badges, separated by commas. They are compared as whole
    // entries without regard to case: "SH0" is part of "SH01" and still refused, while "SH05"
    // matches "sh05".
    cache.append({"SF_TKSHR", "SH01,SH03,sh05"});
    // The blanks around "N" do not matter, and the name is found although the call writes it in
    // lower case. The value then equals the one that needs no approval, so no window opens.
    cache.append({"SF_BLANK", " N "});
    LoginSession.ParamCache = &cache;
    EXPECT_TRUE(CheckApproverByParam("审核", "审核人", "sf_blank", "N"));
    EXPECT_TRUE(shown().isEmpty());

    // An unlisted badge and a wrong password get the same warning here; the count of verifier
    // calls is what tells them apart.
    const QString refused = "审核人不存在,请重新输入审核人胸卡号和密码!";
    struct Case {
        const char* badge;
        const char* password;
        bool expected;
        int verifierCalls;
    } cases[] = {
        {"sh01", "ok", true, 1},   {"SH03", "ok", true, 1}, {"SH0", "ok", false, 0},
        {"SH01", "bad", false, 1}, {"", "ok", false, 0},   {"SH05", "ok", true, 1},  // listed in lower case
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        calls.clear();
        answer(c.badge, c.password);
        EXPECT_EQ(CheckApproverByParam("审核", "审核人", "SF_TKSHR", "N"), c.expected) << c.badge;
        EXPECT_EQ(calls.size(), c.verifierCalls) << c.badge;
        EXPECT_EQ(shown().size(), c.expected ? 1 : 2) << c.badge;
        if (!c.expected) {
            EXPECT_EQ(lastWarning(), refused);
        }
    }
    DialogHook::clear();
    EXPECT_FALSE(CheckApproverByParam("审核", "审核人", "SF_TKSHR", "N"));  // not confirmed
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(DialogsDb, ApproverWindow) {
    drive([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "卡片挂失审核");
        EXPECT_EQ(child<QLabel>(w, "LbUser")->text(), "审核人胸卡");
        auto* user = child<QLineEdit>(w, "EdtUser");
        auto* pass = child<QLineEdit>(w, "EdtPasswd");
        EXPECT_TRUE(user->hasFocus());
        EXPECT_EQ(user->text(), "");
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
        QTest::keyClicks(user, "sh01");
        // Enter in the badge box moves to the password and does not confirm, so a badge reader
        // that ends its input with Enter leaves the window ready for the password.
        QTest::keyClick(user, Qt::Key_Return);
        EXPECT_TRUE(pass->hasFocus());
        QTest::keyClicks(pass, "ok");
        EXPECT_EQ(pass->displayText(), "**");
        QTest::keyClick(pass, Qt::Key_Return);
        EXPECT_FALSE(w->isVisible()) << "Enter in the password confirms";
    });
    EXPECT_TRUE(CheckApprover("卡片挂失审核", "审核人胸卡"));
    // The badge was typed in lower case and arrives in upper case, just as an answer through the
    // hook does.
    EXPECT_EQ(calls.value(0), QStringList({"4", "SH01", "ok"}));
    EXPECT_EQ(UserCheckResult, "Y");

    // All three ways out must refuse, even with a valid badge already typed, and must set the
    // result back from the "Y" of the call before.
    for (const char* how : {"escape", "cancel", "close"}) {
        drive([how](QWidget* w) {
            QTest::keyClicks(child<QLineEdit>(w, "EdtUser"), "SH01");
            if (QString(how) == "escape")
                QTest::keyClick(w, Qt::Key_Escape);
            else if (QString(how) == "cancel")
                click(w, "BtnCancel");
            else
                w->close();
        });
        EXPECT_FALSE(CheckApprover("审核", "审核人")) << how;
        EXPECT_EQ(UserCheckResult, "N");
    }
}

}  // namespace

}  // namespace test_dialogs
