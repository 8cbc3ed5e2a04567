#include "cards/cardissuesmk.h"
#include "cards/cardissuexmjkk.h"
#include "charging/feecorrectionwindow.h"
#include "charging/refundwindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/messages.h"
#include "shell/actioncatalogue.h"
#include "shell/credentials.h"
#include "shell/lockwindow.h"
#include "shell/mainwindow.h"
#include "shell/menurights.h"
#include "charging/feequery.h"
#include "shell/windowregistry.h"
#include "shell/workstation.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>
#include <QPushButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace test_mainwindow {

// Windows the tests register in place of the business windows: each records what it was asked.
struct Opened {
    QString className;
    QString mode;
    QList<QPair<QString, QString>> args;
    // For TfrmLogout the tag carries the mode: 0 locks the desk, 1 switches the user.
    int tag = 0;
};
// Global because the factories are plain functions without a fixture to write to; SetUp empties it
// for each test.
QList<Opened> g_opened;

// The edit with its fixed name and text is what the key tests type into. The window is returned
// without a parent and belongs to whoever asked for it.
QWidget* makeTestWindow(const TWindowRequest& r) {
    g_opened.append({r.className, r.mode, r.args, r.tag});
    auto* w = new QWidget;
    w->setWindowTitle(r.className);
    auto* edit = new QLineEdit(w);
    edit->setObjectName("edBRXM00");
    edit->setText("张三丰");
    return w;
}

// Shown modally, so a test that lets it open pushes a driver that accepts or rejects it.
QWidget* makeTestDialog(const TWindowRequest& r) {
    g_opened.append({r.className, r.mode, r.args, r.tag});
    return new QDialog;
}

// A dialog that frees itself on close, as the visit search does.
int g_selfDeletingGone = 0;
// The destructor counts, so a test can tell a dialog freed once per opening from one that was left
// over.
struct SelfDeletingDialog : QDialog {
    SelfDeletingDialog() { setAttribute(Qt::WA_DeleteOnClose); }
    ~SelfDeletingDialog() override { ++g_selfDeletingGone; }
};

// Counts requests and not windows still open; the class name has to match in case. The comparison
// yields 0 or 1, which is added up.
int openedCount(const QString& cls) {
    int n = 0;
    for (const Opened& o : g_opened) n += o.className == cls;
    return n;
}

class MainWin : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        ResetTerminationRequest();
        g_opened.clear();
        SetProgramFolder(dir.path());
        LoginSession = TLoginSession();
        InitApplicationDefaults();
        LoginSession.HospitalShortName = "示范一院";
        LoginSession.HospitalName = "示范市第一人民医院";
        // The session holds this as a plain pointer, so TearDown deletes it and clears the
        // pointer.
        LoginSession.ParamCache = new Tparameter("4");
        // The slash belongs to the value, which is used as a prefix for file names in the exchange
        // folder.
        CurrentExchangeDir = dir.path() + "/";
        Allvar = Tallvar();
        // The hook is process-wide, and its replacement captures this fixture. The real one is
        // kept so that TearDown can put it back before the fixture is gone.
        realVoice = MainWindowHooks::VoiceShowRequest;
        MainWindowHooks::VoiceShowRequest = [this](const QString& act, const QString& text) { voice << act + "|" + text; };
    }
    void TearDown() override {
        main.reset();
        for (const QString& cls : registered) UnregisterWindowClass(cls);
        MainWindowHooks::VoiceShowRequest = realVoice;
        delete LoginSession.ParamCache;
        LoginSession.ParamCache = nullptr;
        ResetTerminationRequest();
        DbTest::TearDown();
    }
    void reg(const QString& cls, bool dialog = false) {
        RegisterWindowClass(cls, dialog ? WindowFactory(makeTestDialog) : WindowFactory(makeTestWindow));
        registered << cls;
    }
    // Changes the session only. A menu already built keeps the old operator's rights until
    // BuildMainMenu runs.
    void loginAs(int operatorId, const QString& name, const QString& dept) {
        LoginSession.OperatorId = operatorId;
        LoginSession.OperatorName = name;
        LoginSession.DeptName = dept;
    }
    // May be called again within a test. The new window is built before the assignment destroys
    // the previous one, so for a moment both exist.
    TfrmMain& open() {
        main = std::make_unique<TfrmMain>();
        main->show();
        return *main;
    }
    // An action may have several menu entries, and one in sight is enough. An action without
    // entries gives false.
    bool entryVisible(const QString& action) const {
        for (QAction* a : main->MenuEntriesOf(action))
            if (a->isVisible()) return true;
        return false;
    }
    int mdiCount() const { return main->mdiArea()->subWindowList().size(); }
    // The main window of the administrator with the idle-lock parameter given and a lock window to open.
    void openWithIdleLock(const QString& value) {
        reg("TfrmLogout", true);
        // Deleted before it is inserted, so there is one row whatever stood there before. The
        // tests that call this helper delete the row again at their end.
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'");
        testdb::exec(QString("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_XTZDZXSJJG', '%1')").arg(value));
        // Operator 0 stands for the administrator, and the parameter is in place before open()
        // makes the window that reads it.
        loginAs(0, "系统管理员", "门诊收费处");
        open();
    }

    TempFolder dir;
    std::unique_ptr<TfrmMain> main;
    QStringList registered;
    QStringList voice;
    // Holds the voice hook found in SetUp until TearDown returns it.
    std::function<void(const QString&, const QString&)> realVoice;
};

TEST(ActionCatalogue, AllActionsWithTheirNamesAndEveryEntryBound) {
    QSet<QString> names;
    for (const TActionDef& a : ActionCatalogue()) names.insert(a.name);
    // The list and the set of names have the same size, so no name occurs twice. Adding an action
    // means changing both numbers.
    EXPECT_EQ(ActionCatalogue().size(), 271u);
    EXPECT_EQ(names.size(), 271);
    // These spellings are part of the names and are looked up as they stand; straightening one
    // would lose the action.
    for (const char* spelt : {"Aciton_FY_TSTK", "act_CX_XTCZRZ", "Action_br_fb01", "Action_tj_ysyxghtj", "Act_FY_YJXMCX"})
        EXPECT_TRUE(names.contains(spelt)) << spelt;
    // Entries that had a click handler of their own are bound to their actions, so rights govern them.
    QMap<QString, QString> boundTo;
    // An entry without an action carries an empty string, not null, and is passed over by the
    // check. When a text occurs twice the map keeps the later binding.
    for (const TMenuEntryDef& e : MenuCatalogue()) {
        if (*e.action) { EXPECT_TRUE(names.contains(e.action)) << e.action; }
        boundTo[QString::fromUtf8(e.text)] = e.action;
    }
    EXPECT_EQ(boundTo["门诊票据作废操作查询"], "Action_CX_PJZFCZCX");
    EXPECT_EQ(boundTo["报表纸张设置"], "Action_XT_BBPageSetup");
    EXPECT_EQ(boundTo["门诊医师工作量统计(Ostrel)"], "Action_SF_YSGZLTJ");
    for (const TActionDef& a : ActionCatalogue())
        if (QString(a.name) == "Action_SF_YSGZLTJ") { EXPECT_EQ(QString(a.windowClass), "TfrmMZSF_YSGZL0"); }
}

// The parenthesis takes precedence. "PUB_C&X(1)" is cut at it and keeps its ampersand as
// "PUB_C&X"; only a name without a parenthesis, such as "PUB_B&X", is cut at the ampersand.
TEST(MenuRights, RightsKeyCutsBeforeParenthesisElseAmpersand) {
    const struct { const char* name; const char* key; } cases[] = {
        {"Action_GH_GH00", "Action_GH_GH00"}, {"PUB_A(1)", "PUB_A"}, {"PUB_B&X", "PUB_B"},
        {"PUB_C&X(1)", "PUB_C&X"},            {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(RightsKey(c.name), QString(c.key)) << c.name;
}

// A field past the end is empty here, field 3 of "a,b" being "", whereas
// TLoginRules::GetDelimitedField returns the last field instead. The two are not interchangeable.
TEST(MainWindowText, DelimitedFieldAndNumericText) {
    EXPECT_EQ(TfrmMain::GetDelimitedField("5,1,2", ",", 1), "5");
    EXPECT_EQ(TfrmMain::GetDelimitedField(" 5 ", ",", 1), "5");
    EXPECT_EQ(TfrmMain::GetDelimitedField(",,,", ",", 1), "");
    EXPECT_EQ(TfrmMain::GetDelimitedField("a,b,", ",", 2), "b");
    EXPECT_EQ(TfrmMain::GetDelimitedField("a,b", ",", 3), "");
    EXPECT_TRUE(TfrmMain::IsNumericText("2.5"));
    EXPECT_FALSE(TfrmMain::IsNumericText("abc"));
}

// Needs no operator and no login: constructing the frame is enough for the lower layers to find it
// and its window area.
TEST(MainWindowHelpers, TheFrameIsTheOneTheLowerLayersFind) {
    TfrmMain main;
    EXPECT_EQ(FindMainWindow(), &main);
    EXPECT_EQ(TfrmOperateModel::MainMdiArea(), main.mdiArea());
}

TEST_F(MainWin, MenuFollowsTheOperatorsRights) {
    // the fee query stands for a window that does not exist yet: taken away and put back after
    UnregisterWindowClass("TfrmMZSF_FYCir0");
    // A destructor rather than a last line, so that the real window is registered again on every
    // way out of the test.
    struct PutBack {
        ~PutBack() { RegisterWindowClass("TfrmMZSF_FYCir0", OpenFeeQueryWindow); }
    } putBack;
    reg("TfrmMZSF_FYXX00_Search", true);  // fee entry (cashier)
    reg("TfrmMZSF_CKRKDJ", true);         // card stocking (card clerk)
    reg("TfrmMZSF_SysParams", true);      // every operator's own settings
    // The four flags are the entries expected in sight. For schedule, being in sight is all that
    // is expected, because its window is not registered here and the entry stays disabled even for
    // those who hold the right.
    struct Case { int op; const char* name; bool fee, stock, params, schedule; };
    const Case cases[] = {{0, "系统管理员", true, true, true, true}, {1, "演示收费员", true, false, true, true},
                          {4, "演示制卡员", false, true, true, false}};
    for (const Case& c : cases) {
        loginAs(c.op, c.name, "门诊收费处");
        // A new main window for each operator, so its menu, status panel and key hints are made
        // from the session just set.
        open();
        EXPECT_EQ(entryVisible("Action_FY_SFDJ"), c.fee) << c.name;
        EXPECT_EQ(entryVisible("Action_card_YNKRK"), c.stock) << c.name;
        EXPECT_EQ(entryVisible("Action_XT_params"), c.params) << c.name;
        EXPECT_TRUE(entryVisible("Action_XT_exit00")) << c.name;
        // A held action whose window does not exist yet stays disabled, in sight where it will work.
        EXPECT_FALSE(main->ActionByName("Action_TJ_fycir")->isEnabled()) << c.name;
        EXPECT_EQ(entryVisible("Action_TJ_fycir"), c.schedule) << c.name;
        for (QAction* item : main->MenuEntriesOf("Action_TJ_fycir")) EXPECT_FALSE(item->isEnabled()) << c.name;
        EXPECT_EQ(main->StatusPanel(0)->text(), c.name);
        // The hint for F5 follows the right as well; a key that would do nothing for this operator
        // is not advertised.
        EXPECT_EQ(main->FunctionKeyHints().contains("F5:费用处理、"), c.fee) << c.name;
    }
    // The card clerk's menus hold nothing of fee entry: the whole menu is switched off.
    for (QMenu* m : main->TopMenus())
        if (m->title() == "费用管理(&L)") { EXPECT_FALSE(m->menuAction()->isVisible()); }
}

TEST_F(MainWin, ModuleNamesMatchWithoutCaseAndTrailingBlanks) {
    reg("TfrmMZSF_BRGH00");
    // Blanks on both sides and lower case, and still the same module for the rights.
    testdb::exec("update XT_XTMK00 set MKNBMC = ' action_gh_gh00 ' where MKNBMC = 'Action_GH_GH00'");
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    EXPECT_TRUE(main->ActionByName("Action_GH_GH00")->isEnabled());
    testdb::exec("delete from XT_XTMK00 where trim(MKNBMC) = 'action_gh_gh00'");
    // The rights are taken from the module rows while the menu is built, so the deletion shows
    // only after this call.
    main->BuildMainMenu();
    EXPECT_FALSE(main->ActionByName("Action_GH_GH00")->isEnabled()) << "without a module row not even operator 0 holds it";
    // Puts the row back for the tests that follow. The checks before it are EXPECT and not ASSERT,
    // so this line is reached even when they fail.
    testdb::exec("insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values ('4', '4999', 'Action_GH_GH00', '门诊病人挂号登记', '1')");
}

// Shows the three ways an action opens its window: one that comes forward when chosen again, one
// that opens anew each time, and one that first closes another window.
TEST_F(MainWin, ActionsOpenTheirWindowOnceOrAnew) {
    reg("TfrmMZSF_BRGH00");         // once: registration
    reg("TfrmMZSF_GHQK00_BB");      // MDI: a report, new at each choice
    reg("TfrmMZSF_BRGH00_Edit00");  // closes the registration window first
    loginAs(0, "系统管理员", "门诊收费处");
    open();

    main->ActionByName("Action_GH_GH00")->trigger();
    main->ActionByName("Action_GH_GH00")->trigger();
    EXPECT_EQ(openedCount("TfrmMZSF_BRGH00"), 1) << "the second choice brings the open window forward";
    ASSERT_FALSE(g_opened.isEmpty());
    EXPECT_EQ(g_opened[0].mode, "0");
    // The same action carries "Y" in this argument when it comes from the F3 entry, as the test of
    // the shared key shows.
    EXPECT_EQ(g_opened[0].args.value(1), qMakePair(QString("RegistrationPickerByDept"), QString("N")));
    // Written in capitals on purpose: open windows are found by name without regard to case.
    EXPECT_TRUE(main->IsMdiChildOpen("FRMMZSF_BRGH00"));
    // Each choice speaks, including the second one that only brought the window forward.
    EXPECT_EQ(voice, QStringList({"2| ", "2| "}));

    main->ActionByName("Action_YB_MZGHBB")->trigger();
    main->ActionByName("Action_YB_MZGHBB")->trigger();
    EXPECT_EQ(openedCount("TfrmMZSF_GHQK00_BB"), 2);
    // One registration window and two reports.
    EXPECT_EQ(mdiCount(), 3);

    main->ActionByName("Action_GH_EditGH")->trigger();
    // Lets events still waiting be handled before the test asks whether the registration window is
    // gone.
    QApplication::processEvents();
    EXPECT_FALSE(main->IsMdiChildOpen("frmMZSF_BRGH00"));
    EXPECT_EQ(g_opened.last().mode, "挂号修改");
}

TEST_F(MainWin, OneKeyOnTwoEntriesRunsTheFirstEnabledInMenuOrder) {
    // Neither card window at first: both are set aside for this test and come back after it.
    UnregisterWindowClass("TfrmMZSF_BuyCardInfo_SMK");
    UnregisterWindowClass("TfrmMZSF_BuyCardInfo_XMJKK");
    struct Restore {
        ~Restore() {
            UnregisterWindowClass("TfrmMZSF_BuyCardInfo_XMJKK");  // the stand-in below, when it was put in
            RegisterWindowClass("TfrmMZSF_BuyCardInfo_SMK",
                                [](const TWindowRequest&) -> QWidget* { return new TfrmMZSF_BuyCardInfo_SMK; });
            RegisterWindowClass("TfrmMZSF_BuyCardInfo_XMJKK",
                                [](const TWindowRequest&) -> QWidget* { return new TfrmMZSF_BuyCardInfo_XMJKK; });
        }
    } restore;
    reg("TfrmMZSF_BRGH00");
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    // F3 is on the health-card entry of the card menu and on the Guangdong registration; without the
    // card windows F3 is the registration's.
    QTest::keyClick(main.get(), Qt::Key_F3);
    // The key is delivered through the event queue; without this the window could still be
    // unopened when the count is taken.
    QApplication::processEvents();
    ASSERT_EQ(openedCount("TfrmMZSF_BRGH00"), 1);
    EXPECT_EQ(g_opened.last().args.value(1), qMakePair(QString("RegistrationPickerByDept"), QString("Y")));

    // Registered directly and not through reg, because Restore removes it; a second removal in
    // TearDown would take the real window away.
    RegisterWindowClass("TfrmMZSF_BuyCardInfo_XMJKK", makeTestWindow);
    // The menu has to be built again for the new class to count, and the set-up is run after it so
    // that F3 is settled afresh.
    main->BuildMainMenu();
    main->SetupMainWindow();
    QTest::keyClick(main.get(), Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(openedCount("TfrmMZSF_BuyCardInfo_XMJKK"), 1) << "the card menu comes first";
    // Still one from the first key press: a key shared by two entries runs one of them, never
    // both.
    EXPECT_EQ(openedCount("TfrmMZSF_BRGH00"), 1);
}

// A stand-in registered over a real window gives the real one its place back when it is taken away.
TEST(WindowRegistry, AStandInGivesTheRealWindowBack) {
    // The test needs a real window to cover; without it the last part would prove nothing.
    ASSERT_TRUE(IsWindowClassRegistered("TfrmLogout"));
    RegisterWindowClass("TfrmLogout", [](const TWindowRequest&) -> QWidget* { return new QLabel("stand-in"); });
    TWindowRequest r;
    r.className = "TfrmLogout";
    // Windows from the registry belong to the caller, so both are held by a unique_ptr.
    std::unique_ptr<QWidget> standIn(CreateRegisteredWindow(r));
    EXPECT_TRUE(qobject_cast<QLabel*>(standIn.get()));
    UnregisterWindowClass("TfrmLogout");
    std::unique_ptr<QWidget> real(CreateRegisteredWindow(r));
    EXPECT_TRUE(qobject_cast<TfrmLogout*>(real.get()));
    RegisterWindowClass("TfrmKavrelNoSuchWindow", makeTestWindow);
    UnregisterWindowClass("TfrmKavrelNoSuchWindow");
    UnregisterWindowClass("TfrmKavrelNoSuchWindow");  // once more than registered: nothing happens
    EXPECT_FALSE(IsWindowClassRegistered("TfrmKavrelNoSuchWindow"));
}

TEST_F(MainWin, EditKeysStayWithEditsAndCtrlWReachesItsEntry) {
    reg("TfrmMZSF_BRGH00");
    reg("TfrmYF_MZLSCFGJ");         // Ctrl+A
    reg("TfrmMZSF_PJ0000_JH0000");  // Ctrl+W
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    main->ActionByName("Action_GH_GH00")->trigger();
    QWidget* reg = main->MdiChild("frmMZSF_BRGH00");
    ASSERT_NE(reg, nullptr);
    auto* edit = reg->findChild<QLineEdit*>("edBRXM00");
    // Focus and shortcuts work only in the active window, which a test has to name itself.
    QApplication::setActiveWindow(main.get());
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(edit->selectedText(), "张三丰") << "Ctrl+A selects the edit's text";
    // The key was used up by the edit and did not reach the menu entry as well.
    EXPECT_EQ(openedCount("TfrmYF_MZLSCFGJ"), 0);

    QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    // The edit has no use for Ctrl+W, so the key goes on to the menu. The window area must not
    // take it as its own command to close the child.
    EXPECT_EQ(openedCount("TfrmMZSF_PJ0000_JH0000"), 1);
    EXPECT_TRUE(main->IsMdiChildOpen("frmMZSF_BRGH00")) << "Ctrl+W did not close the window it was typed in";

    QTest::keyClick(main->mdiArea(), Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(openedCount("TfrmYF_MZLSCFGJ"), 1) << "outside an edit Ctrl+A is the loose-prescription entry";
}

// A window with its own Alt+W, the key of the main menu's 窗口(&W), and a disabled Alt+Q.
int g_submitClicks = 0, g_disabledClicks = 0;
// Builds on makeTestWindow, so the request is still noted in g_opened. The button, the disabled
// button and the check box each carry a mnemonic letter, and the counters are global because two
// such windows share them in one test.
QWidget* makeMnemonicWindow(const TWindowRequest& r) {
    QWidget* w = makeTestWindow(r);
    auto* submit = new QPushButton(QStringLiteral("提交番禺医保(&W)"), w);
    submit->setObjectName("btnSubmit");
    QObject::connect(submit, &QPushButton::clicked, [] { ++g_submitClicks; });
    auto* off = new QPushButton(QStringLiteral("确定(&Q)"), w);
    off->setEnabled(false);
    QObject::connect(off, &QPushButton::clicked, [] { ++g_disabledClicks; });
    auto* box = new QCheckBox(QStringLiteral("现金(&X)"), w);
    box->setObjectName("ckXJ");
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(w->findChild<QLineEdit*>("edBRXM00"));
    for (QWidget* c : std::initializer_list<QWidget*>{submit, off, box}) layout->addWidget(c);
    return w;
}

TEST_F(MainWin, AltKeysInAWindowReachItsOwnControlsThoughTheMenuHasTheLetter) {
    // reg offers only the two plain factories, so this one is registered by hand and its name
    // added to the list that TearDown clears.
    RegisterWindowClass("TfrmMZSF_BRGH00", makeMnemonicWindow);
    registered << "TfrmMZSF_BRGH00";
    RegisterWindowClass("TfrmMZSF_PJ0000_JH0000", makeMnemonicWindow);
    registered << "TfrmMZSF_PJ0000_JH0000";
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    // Makes sure that the clash exists. If no menu title had Alt+W, the checks below would pass
    // without testing anything.
    bool menuHasW = false;
    for (QAction* a : main->menuBar()->actions())
        menuHasW |= QKeySequence::mnemonic(a->text()) == QKeySequence(Qt::ALT | Qt::Key_W);
    ASSERT_TRUE(menuHasW) << "the test needs a menu title on Alt+W";
    g_submitClicks = g_disabledClicks = 0;
    main->ActionByName("Action_GH_GH00")->trigger();
    QWidget* win = main->MdiChild("frmMZSF_BRGH00");
    ASSERT_NE(win, nullptr);
    auto* edit = win->findChild<QLineEdit*>("edBRXM00");
    QApplication::setActiveWindow(main.get());
    edit->setFocus();

    // Typed into the edit and not into the button, as an operator would do it; the letter has to
    // find the control from there.
    QTest::keyClick(edit, Qt::Key_W, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(g_submitClicks, 1) << "Alt+W is the window's button, once";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the 窗口 menu did not open as well";

    auto* box = win->findChild<QCheckBox*>("ckXJ");
    QTest::keyClick(edit, Qt::Key_X, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(box->isChecked()) << "a check box's letter ticks it";
    EXPECT_TRUE(box->hasFocus());

    // Alt+Q belongs to a disabled button and must not click it.
    QTest::keyClick(box, Qt::Key_Q, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(g_disabledClicks, 0) << "a disabled button's letter does nothing";
    // Whatever menu the key may have opened is closed, or it would catch the keys meant for the
    // second window.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

    // a second window with the same letter: each window's key is its own button
    main->ActionByName("Action_JH_PJ")->trigger();
    QWidget* second = main->MdiChild("frmMZSF_PJ0000_JH0000");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(mdiCount(), 2);
    auto* secondEdit = second->findChild<QLineEdit*>("edBRXM00");
    secondEdit->setFocus();
    // The counter is shared by both windows, so it starts again; a click on the wrong window's
    // button as well would show as 2.
    g_submitClicks = 0;
    QTest::keyClick(secondEdit, Qt::Key_W, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(g_submitClicks, 1) << "the window typed in clicks its own button; the other's is not a second owner";
}

// Only a whole number above zero turns the lock on. A missing row, an empty text, "0", "-1", "abc"
// and "1.5" leave the idle hook uninstalled, and "1.5" is not rounded to a minute.
TEST_F(MainWin, IdleLockOnlyForWholeMinutesAboveZero) {
    reg("TfrmLogout", true);
    loginAs(0, "系统管理员", "门诊收费处");
    // The null pointer stands for no row at all, which is a different case from a row with an
    // empty value.
    for (const char* value : std::initializer_list<const char*>{nullptr, "", "0", "-1", "abc", "1.5"}) {
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'");
        if (value) testdb::exec(QString("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_XTZDZXSJJG', '%1')").arg(value));
        open();
        EXPECT_FALSE(main->IdleHookInstalled()) << (value ? value : "(missing)");
        if (value) {
            // A lock window that came up anyway is closed again, so the count shows it.
            DialogHook::pushDriver([](QWidget* dlg) { static_cast<QDialog*>(dlg)->accept(); });
            // 200 ticks are more than three minutes, far past the point where a limit of one
            // minute would have locked. The loop ends at the first lock so that the single driver
            // is enough.
            for (int i = 0; i < 200 && openedCount("TfrmLogout") == 0; ++i) main->tmrZDZXTimer();
            EXPECT_EQ(openedCount("TfrmLogout"), 0) << value;
            DialogHook::clear();
        }
    }
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'");
}

TEST_F(MainWin, IdleLockFiresAfterTheMinutesWithoutKeyOrMouse) {
    // Only the first field counts, so this value means one minute.
    openWithIdleLock("1,5,,");
    ASSERT_TRUE(main->IdleHookInstalled());
    EXPECT_EQ(IdleLockMinutes, "1");

    // A tick counts as one second. The test calls the ticks itself and does not wait for real
    // time.
    for (int i = 0; i < 30; ++i) main->tmrZDZXTimer();
    EXPECT_EQ(main->IdleSeconds(), 30);
    QTest::keyClick(main->mdiArea(), Qt::Key_Shift);
    EXPECT_EQ(main->IdleSeconds(), 0) << "a key resets the count";

    // Runs 61 times, from 0 to 60, and must not lock yet; the tick after the next driver is the
    // 62nd and does.
    for (int i = 0; i <= 60; ++i) main->tmrZDZXTimer();
    EXPECT_EQ(openedCount("TfrmLogout"), 0) << "sixty idle seconds are still within the minute";
    // While the lock window is up, further ticks and the menu's lock open no second one.
    int seenWhileOpen = -1;
    DialogHook::pushDriver([&](QWidget* dlg) {
        // 120 ticks would be enough for another lock, were the count not held back while the
        // window is up.
        for (int i = 0; i < 120; ++i) main->tmrZDZXTimer();
        seenWhileOpen = openedCount("TfrmLogout");
        static_cast<QDialog*>(dlg)->accept();
    });
    main->tmrZDZXTimer();
    EXPECT_EQ(openedCount("TfrmLogout"), 1);
    EXPECT_EQ(seenWhileOpen, 1);
    EXPECT_EQ(g_opened.last().tag, 0) << "lock mode";
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'");
}

// The count goes on during the flow and only the lock is put off, so it does not take another full
// minute once the work has ended.
TEST_F(MainWin, IdleLockWaitsUntilAFlowsUncommittedWorkHasEnded) {
    openWithIdleLock("1");
    ASSERT_TRUE(main->IdleHookInstalled());
    // One lock window is closed again when it comes, so a lock at the wrong time shows in the count.
    DialogHook::pushDriver([](QWidget* dlg) { static_cast<QDialog*>(dlg)->accept(); });
    {
        // The payment dialog over a charge it commits itself: the charge is written, not committed.
        TfrmDB::ModalFlow flow;
        // The insert opens a transaction and leaves it open, which is the state that must hold the
        // lock back.
        ExecSql("insert into XT_ERROR0 (E_ID00, E_MSG0) values (-3022, 'charge of the flow')");
        for (int i = 0; i < 200 && openedCount("TfrmLogout") == 0; ++i) main->tmrZDZXTimer();
        EXPECT_EQ(openedCount("TfrmLogout"), 0) << "no lock while the flow's work is open";
        EXPECT_TRUE(frmDB->DBHis.inTransaction());
        // Ends the work while the flow still exists; the tick after the block then finds neither.
        ExecSql("RollBack");
    }
    main->tmrZDZXTimer();
    EXPECT_EQ(openedCount("TfrmLogout"), 1) << "the lock comes at the first tick after the work ended";
    DialogHook::clear();
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'");
}

// Whether the lock waits is told by the unit's written work inside a modal flow only: a flow that has
// only read locks, a write the server made (a block or procedure) waits like one the client sent,
// and written work left open in the plain main window does not keep an idle desk unlocked.
TEST_F(MainWin, IdleLockWaitsOnlyForAModalFlowsWrittenWork) {
    // Three cases that differ in just two things, whether a flow is open and whether something was
    // written. The lock waits only where both are true, which is the second case.
    struct Case {
        const char* name;
        bool inFlow;
        const char* sql;
        bool locks;
    };
    const Case cases[] = {
        {"a flow that only read", true, "select count(*) from XT_ERROR0", true},
        {"a flow whose write the server made", true,
         "do $$ begin insert into XT_ERROR0 (E_ID00, E_MSG0) values (-3023, 'flow at the server'); end $$", false},
        {"work left open in the plain main window", false,
         "insert into XT_ERROR0 (E_ID00, E_MSG0) values (-3024, 'left open')", true},
    };
    openWithIdleLock("1");
    ASSERT_TRUE(main->IdleHookInstalled());
    for (const Case& c : cases) {
        // One lock window is closed again when it comes, so a lock at the wrong time shows in the count.
        DialogHook::clear();
        DialogHook::pushDriver([](QWidget* dlg) { static_cast<QDialog*>(dlg)->accept(); });
        // A key sets the idle count back to zero, so ticks left over from the case before do not
        // bring the lock early.
        QTest::keyClick(main->mdiArea(), Qt::Key_Shift);
        // Locks of earlier cases stay in g_opened, so the check below takes the difference.
        const int before = openedCount("TfrmLogout");
        {
            // The flow lasts as long as this object, so it is made only for the cases that need
            // one and ends with the block.
            std::optional<TfrmDB::ModalFlow> flow;
            if (c.inFlow) flow.emplace();
            ExecSql(c.sql);
            // Even the plain select has opened a transaction. An open transaction by itself
            // therefore cannot be what the lock waits for.
            ASSERT_TRUE(frmDB->DBHis.inTransaction()) << c.name;
            for (int i = 0; i < 200 && openedCount("TfrmLogout") == before; ++i) main->tmrZDZXTimer();
            EXPECT_EQ(openedCount("TfrmLogout") - before, c.locks ? 1 : 0) << c.name;
        }
        // Drops the case's work before the next one starts; otherwise its write would still be
        // open there.
        ExecSql("RollBack");
    }
    DialogHook::clear();
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'");
}

// The test never calls BuildMainMenu itself: the switch has to close the old operator's windows
// and rebuild the menu and status on its own.
TEST_F(MainWin, UserSwitchClosesTheWindowsAndAppliesTheNewOperatorsRights) {
    reg("TfrmLogout", true);
    reg("TfrmMZSF_FYXX00_Search", true);
    reg("TfrmMZSF_CKRKDJ", true);
    reg("TfrmMZSF_SFYXJRJZ");
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    main->ActionByName("Action_BB_SFYXJRJZ")->trigger();  // the cashier's cash journal
    ASSERT_EQ(mdiCount(), 1);
    ASSERT_TRUE(entryVisible("Action_FY_SFDJ"));
    // The lock window in switch mode logs the card clerk in.
    DialogHook::pushDriver([this](QWidget* dlg) {
        loginAs(4, "演示制卡员", "挂号处");
        static_cast<QDialog*>(dlg)->accept();
    });
    main->ActionByName("Action_XT_login0")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(g_opened.last().className, "TfrmLogout");
    // The lock and the switch use the same window class and are told apart by the tag alone.
    EXPECT_EQ(g_opened.last().tag, 1) << "switch-user mode";
    EXPECT_EQ(mdiCount(), 0);
    EXPECT_FALSE(entryVisible("Action_FY_SFDJ"));
    EXPECT_TRUE(entryVisible("Action_card_YNKRK"));
    EXPECT_EQ(main->StatusPanel(0)->text(), "演示制卡员");
}

// Locked, then 注销 at the lock window and a login as another operator: the main window follows
// the switch as the menu's switch does, and its status names whom the new login record names.
TEST_F(MainWin, ALockLeftThroughLogoutShowsTheNewSessionAsTheLoginRecordHasIt) {
    ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath("Secrets.INI")));
    // The highest numbers before the test mark where its own rows begin. An empty table gives 0,
    // so that everything written afterwards is deleted.
    const QString lastLogin = testdb::scalar("select coalesce(max(LSH000), 0) from XT_XTRZ00");
    const QString lastLogRow = testdb::scalar("select coalesce(max(CZID00), 0) from XT_XTCZRZ");
    const QString cardClerkPassword = testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 4");
    // Gives the card clerk a known password for the login below. The hash takes the operator's
    // number as well as the password; the former value is kept for Restore.
    testdb::exec(QString("update BM_YGBM00 set YHKL00 = '%1' where YGBH00 = 4").arg(HashPassword(4, "card1234")));
    // What the logins leave on the server goes, also when the test stops early.
    struct Restore {
        QString lastLogin, lastLogRow, password;
        // Copied when restore is constructed, which is before the settings are replaced below.
        TLoginIniSettings ini = LoginIniSettings;
        ~Restore() {
            LoginIniSettings = ini;
            // Work still open on the program's connection is dropped before the rows it may have
            // touched are put back.
            frmDB->DBHis.rollback();
            testdb::exec("update BM_CKBM00 set ZT0000 = '3' where CKBH00 = '01'; update XT_SQIPDZ set ZT0000 = '0'; "
                         "delete from XT_XTCZRZ where CZID00 > " + lastLogRow + "; delete from XT_XTRZ00 where LSH000 > " +
                         lastLogin + "; update BM_YGBM00 set YHKL00 = '" + password + "' where YGBH00 = 4");
            InstallationSecrets = TInstallationSecrets();
        }
    } restore{lastLogin, lastLogRow, cardClerkPassword};
    reg("TfrmMZSF_SFYXJRJZ");
    loginAs(1, "演示收费员", "门诊收费处");
    LoginSession.LoginId = "DEMO";
    LoginSession.DeptId = 1001;
    LoginSession.HospitalId = "001";
    LoginIniSettings = TLoginIniSettings();  // nothing another test's settings left
    LoginIniSettings.LoginType = "0";
    LoginIniSettings.TestVersion = "N";
    LoginIniSettings.DeptOnly = "0";  // every department the operator may work in
    // Together with the next call this puts the cashier's session on the server as a real login
    // does, so the lock window has an existing login and workstation window to leave.
    WriteLoginLog();
    RegisterWindow();
    open();
    main->ActionByName("Action_BB_SFYXJRJZ")->trigger();  // a window of the cashier's
    ASSERT_EQ(mdiCount(), 1);
    ASSERT_EQ(main->StatusPanel(0)->text(), "演示收费员");
    DialogHook::pushDriver([](QWidget* dlg) {
        auto* f = qobject_cast<TfrmLogout*>(dlg);
        ASSERT_TRUE(f) << "the real lock window";
        // After 注销 the window takes another operator's badge instead of waiting for the password
        // of the one who locked it.
        QTest::mouseClick(f->btnZX, Qt::LeftButton);
        f->edtUser->setText("CARD");
        // Has to be pushed before Return is pressed, because the question comes up during the
        // login that the key starts.
        DialogHook::pushAnswer(true);  // the window of the department before is no longer in use
        f->edtPasswd->setFocus();
        f->edtPasswd->setText("card1234");
        QTest::keyClick(f->edtPasswd, Qt::Key_Return);  // one department: submitted at once
    });
    main->ActionByName("Action_XT_lock00")->trigger();
    // Collected before the check, so that a refused login fails with the texts of the boxes that
    // explain it.
    QStringList shown;
    for (const auto& d : DialogHook::shown()) shown << d.text;
    ASSERT_TRUE(LoginSession.LoginSucceeded) << shown.join("|").toStdString();
    // Operator and department are read from the row under the session's own login number. The
    // comparison is with what the server recorded and not with the session's copy of the names.
    const QString recorded = testdb::scalar(
        QString("select y.ZWXM00 || '|' || b.BMMC00 from XT_XTRZ00 r join BM_YGBM00 y on y.YGBH00 = r.YGBH00 "
                "join BM_BMBM00 b on b.BMBH00 = r.DLKS00 where r.LSH000 = %1")
            .arg(LoginSession.LoginLogNo));
    EXPECT_EQ(recorded, "演示制卡员|挂号处");
    EXPECT_EQ(main->StatusPanel(0)->text() + "|" + main->StatusPanel(1)->text(), recorded);
    EXPECT_EQ(main->windowTitle(), TfrmMain::TitleFor(LoginSession.HospitalShortName));
    EXPECT_EQ(mdiCount(), 0) << "the windows of the operator before are closed";
    EXPECT_FALSE(entryVisible("Action_FY_SFDJ")) << "the card clerk's rights";
    EXPECT_TRUE(entryVisible("Action_card_YNKRK"));
}

TEST_F(MainWin, MissingTriggerEndsTheProgramBeforeTheParametersLoad) {
    loginAs(0, "系统管理员", "门诊收费处");
    // A marker: the parameters overwrite it if they are loaded, so finding it unchanged proves
    // that the program stopped before that.
    LoadedParameters.XSTBAR = "untouched";
    testdb::exec("alter table SF_PJSYQK disable trigger TR_SF_SF_PJSYQK_INSERT");
    open();
    // Enabled again straight after the window has opened and before any check, so a failing check
    // does not leave the shared table without its trigger.
    testdb::exec("alter table SF_PJSYQK enable trigger TR_SF_SF_PJSYQK_INSERT");
    EXPECT_TRUE(TerminationRequested());
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    const DialogHook::Shown s = DialogHook::shown().last();
    EXPECT_EQ(s.kind, "detail");
    EXPECT_EQ(s.title, "数据库不完整");
    EXPECT_EQ(s.text, "您所用的数据库是非法的,本系统将自动关闭,请与系统管理员联系!");
    EXPECT_TRUE(s.detail.endsWith("的记录数少于要求的数目!")) << s.detail.toStdString();
    EXPECT_EQ(LoadedParameters.XSTBAR, "untouched");
}

TEST_F(MainWin, MissingCashMethodEndsTheProgramAfterTheSetUp) {
    loginAs(1, "演示收费员", "门诊收费处");
    LoadedParameters.XSTBAR = "untouched";
    testdb::exec("update BM_BRZFFS set ZFFSMC = '现金x' where ZFFSMC = '现金'");
    open();
    // The name goes back before the checks, for the same reason as the trigger above. Unlike a
    // missing trigger, this fault lets the set-up finish: the marker has become "Y".
    testdb::exec("update BM_BRZFFS set ZFFSMC = '现金' where ZFFSMC = '现金x'");
    EXPECT_TRUE(TerminationRequested());
    QStringList titles;
    for (const DialogHook::Shown& s : DialogHook::shown()) titles << s.title;
    EXPECT_TRUE(titles.contains("非法错误")) << titles.join(",").toStdString();
    EXPECT_EQ(LoadedParameters.XSTBAR, "Y") << "the set-up ran on";
    // The program then ends without the close question.
    const auto before = DialogHook::shown().size();
    EXPECT_TRUE(main->close());
    EXPECT_EQ(DialogHook::shown().size(), before);
}

// A refused close must leave everything as it was, while a confirmed one removes the exchange
// files, tells the voice hook and resets the customer display.
TEST_F(MainWin, CloseAsksAndCleansUp) {
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    dir.write("reply.txt", "x");
    dir.write("request.txt", "x");
    DialogHook::pushAnswer(false);
    EXPECT_FALSE(main->close());
    EXPECT_EQ(DialogHook::shown().last().text, "确定退出Kavrel吗?");
    EXPECT_TRUE(QFile::exists(dir.file("reply.txt")));

    DialogHook::pushAnswer(true);
    // The opening may have spoken already, so only what closing says is compared.
    voice.clear();
    // The display file is asked for only here; the parameter is global and is set back right after
    // the close.
    LoadedParameters.SF_LEDDISPJK = "Y";
    LedDisplayDir = dir.path();
    EXPECT_TRUE(main->close());
    LoadedParameters.SF_LEDDISPJK = "N";
    EXPECT_FALSE(QFile::exists(dir.file("reply.txt")));
    EXPECT_FALSE(QFile::exists(dir.file("request.txt")));
    EXPECT_EQ(voice, QStringList({"Z|"}));
    QFile led(dir.file("leddisp.txt"));
    ASSERT_TRUE(led.open(QIODevice::ReadOnly)) << "the customer display is set back to nought";
    EXPECT_EQ(led.readAll().trimmed(), "0.00");
}

TEST_F(MainWin, TabStripFollowsTheOpenWindowsAndHintsReachTheStatusBar) {
    reg("TfrmMZSF_GHQK00_BB");
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    main->CreateMdiTaskBar();
    ASSERT_NE(main->TaskBar(), nullptr);
    main->ActionByName("Action_YB_MZGHBB")->trigger();
    main->ActionByName("Action_YB_MZGHBB")->trigger();
    // The strip is brought up to date by this call, so the test makes it after each change instead
    // of waiting.
    main->SyncTaskBar();
    EXPECT_EQ(main->TaskBar()->count(), 2) << "each window its tab";
    // Windows of the same class need names of their own; the second one gets a number behind its
    // name.
    EXPECT_TRUE(main->IsMdiChildOpen("frmMZSF_GHQK00_BB_1"));
    main->MdiChild("frmMZSF_GHQK00_BB_1")->setWindowTitle("门诊挂号日报表 -- 周一");
    main->SyncTaskBar();
    QStringList tabs;
    for (int i = 0; i < main->TaskBar()->count(); ++i) tabs << main->TaskBar()->tabText(i);
    EXPECT_TRUE(tabs.contains("门诊挂号日报表 -- 周一")) << "a tab follows its window's caption: " << tabs.join(" | ").toStdString();
    main->mdiArea()->subWindowList().first()->close();
    // The list is asked for again, because the first window has just been closed.
    main->mdiArea()->subWindowList().first()->close();
    QApplication::processEvents();
    main->SyncTaskBar();
    EXPECT_EQ(main->TaskBar()->count(), 0);

    QAction* item = main->MenuEntriesOf("Action_YB_MZGHBB").first();
    QStatusTipEvent tip(item->statusTip());
    // Sent directly, as Qt does when the mouse rests on a menu entry; the hint has to arrive in
    // panel 4.
    QApplication::sendEvent(main.get(), &tip);
    EXPECT_EQ(main->StatusPanel(4)->text(), "门诊挂号日报表");
}

TEST_F(MainWin, PublicModuleRunsInTheLibraryWithItsOwnConnection) {
    const QString log = dir.file("public.log");
    // Set before the entry is triggered: the module in the library writes its line to the file
    // named here, and the test reads there what was passed.
    qputenv("KAVREL_PUBLICDLL_LOG", log.toLocal8Bit());
    dir.write("Login.INI", gbk::encode(QString("[PLATFORM]\r\nPUBLICDLL=%1/libpublicdll.so\r\n").arg(KAVREL_BIN_DIR)));
    LoginSession.DeptId = 1001;
    loginAs(1, "演示收费员", "门诊收费处");
    Allvar.OperatorName = LoginSession.OperatorName;
    Allvar.OperatorId = 1;
    Allvar.DeptName = "门诊收费处";
    Allvar.DeptId = 1001;
    open();
    // The demo's library module, beside the database switch (held by the administrator only).
    ASSERT_EQ(main->PublicModuleEntries().size(), 2);
    QAction* entry = nullptr;
    for (QAction* a : main->PublicModuleEntries())
        if (a->objectName() == "PUB_DEMO") entry = a;
        else EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line separated by tabs: module, operator, operator number, department, department number
    // and hospital. It shows that the session's values crossed into the library unharmed.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), "PUB_DEMO\t演示收费员\t1\t门诊收费处\t1001\t示范市第一人民医院");

    // Makes the library's module fail, so the program has to report it in one box. Both variables
    // are removed before the checks, so that a failing ASSERT does not leave them set for later
    // tests.
    qputenv("KAVREL_PUBLICDLL_SCENARIO", "fail");
    DialogHook::clear();
    entry->trigger();
    qunsetenv("KAVREL_PUBLICDLL_SCENARIO");
    qunsetenv("KAVREL_PUBLICDLL_LOG");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "dll_public   Error!");

    loginAs(4, "演示制卡员", "挂号处");
    main->BuildMainMenu();
    // The same action object is asked after the rebuild, so BuildMainMenu has to keep it and
    // change its state.
    EXPECT_FALSE(entry->isEnabled()) << "the card clerk does not hold the module";
}

TEST_F(MainWin, TheDatabaseSwitchEntryOpensItsWindowNotTheLibrary) {
    reg("TFrmZSKYCXKQH", true);
    const QString log = dir.file("public.log");
    qputenv("KAVREL_PUBLICDLL_LOG", log.toLocal8Bit());
    dir.write("Login.INI", gbk::encode(QString("[PLATFORM]\r\nPUBLICDLL=%1/libpublicdll.so\r\n").arg(KAVREL_BIN_DIR)));
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    QAction* entry = nullptr;
    for (QAction* a : main->PublicModuleEntries())
        if (a->objectName() == "PUB_ZSKCXK") entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "正式库与查询库相互切换");
    ASSERT_TRUE(entry->isEnabled());
    // The window is modal, so the driver for closing it has to be waiting before the entry is
    // triggered.
    DialogHook::pushDriver([](QWidget* dlg) { static_cast<QDialog*>(dlg)->reject(); });
    entry->trigger();
    qunsetenv("KAVREL_PUBLICDLL_LOG");
    EXPECT_EQ(openedCount("TFrmZSKYCXKQH"), 1);
    // The library would have written this file; its absence shows that the entry took the other
    // way, although the library is set up just as in the test before.
    EXPECT_FALSE(QFile::exists(log)) << "the switch is our own window, never the library's module";
}

TEST_F(MainWin, SqlToolOnlyForItsModuleAndOnNoMenuEntry) {
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    QAction* tool = main->ActionByName("Action_Help_tool");
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->isEnabled()) << "the cashier does not hold the module";
    // The tool has neither a menu entry nor a shortcut, so the right alone does not bring it into
    // sight.
    EXPECT_TRUE(main->MenuEntriesOf("Action_Help_tool").isEmpty());
    EXPECT_TRUE(tool->shortcut().isEmpty());
    loginAs(0, "超级用户", "门诊收费处");
    main->BuildMainMenu();
    EXPECT_TRUE(tool->isEnabled());
}

TEST_F(MainWin, ParametersChooseTheWindowAnActionOpens) {
    for (const char* cls : {"TfrmMZSF_FYXX00_Search", "TfrmMZSF_FYXX00_TuiFei", "TfrmMZSF_FYXX00_TuiKuan"}) reg(cls, true);
    for (const char* cls : {"TfrmMZSF_BuyCardInfo", "TfrmMZSF_BuyCardInfo_GZ"}) reg(cls);
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    // The parameter is a pointer to a member, so that one loop can set a different parameter in
    // each row.
    struct Case { const char* action; QString TLoadedParameters::*param; const char* value; const char* cls; const char* mode; };
    const Case cases[] = {
        {"Action_FY_TF", &TLoadedParameters::SF_MZFYGZTFCL, "N", "TfrmMZSF_FYXX00_TuiFei", ""},
        {"Action_FY_TF", &TLoadedParameters::SF_MZFYGZTFCL, "", "TfrmMZSF_FYXX00_Search", "退费"},
        {"Action_FY_TK", &TLoadedParameters::SF_MZFYGZTFCL, "N", "TfrmMZSF_FYXX00_TuiKuan", ""},
        {"Action_FY_TK", &TLoadedParameters::SF_MZFYGZTFCL, "Y", "TfrmMZSF_FYXX00_Search", "退款"},
        {"Action_BR_dj0000", &TLoadedParameters::SF_FPLXBZ0, "1", "TfrmMZSF_BuyCardInfo", "门诊病人购卡"},
        {"Action_BR_dj0000", &TLoadedParameters::SF_FPLXBZ0, "2", "TfrmMZSF_BuyCardInfo_GZ", "门诊病人购卡"},
    };
    // The parameter is read when the action is triggered, so the menu is not built again between
    // the cases. For the correction "N" opens its own window, while an empty value opens the
    // search with the mode "退费".
    for (const Case& c : cases) {
        LoadedParameters.*c.param = c.value;
        g_opened.clear();
        DialogHook::clear();
        // Needed for the dialogs only. For the windows that are not modal it stays unused and is
        // cleared at the start of the next case.
        DialogHook::pushDriver([](QWidget* dlg) { static_cast<QDialog*>(dlg)->reject(); });
        main->ActionByName(c.action)->trigger();
        ASSERT_EQ(g_opened.size(), 1) << c.action << " " << c.value;
        EXPECT_EQ(g_opened[0].className, c.cls) << c.action << " " << c.value;
        EXPECT_EQ(g_opened[0].mode, c.mode) << c.action << " " << c.value;
    }
}

TEST_F(MainWin, CorrectionAndRefundWaitForTheirOwnWindows) {
    // the program's own correction and refund windows are taken away for the test and put back after it
    UnregisterWindowClass("TfrmMZSF_FYXX00_TuiKuan");
    UnregisterWindowClass("TfrmMZSF_FYXX00_TuiFei");
    struct PutBack {
        // A reference to the fixture's list. Names removed from it are not unregistered a second
        // time in TearDown, which would take away the real windows registered just below.
        QStringList& standIns;
        ~PutBack() {
            for (const char* c : {"TfrmMZSF_FYXX00_TuiKuan", "TfrmMZSF_FYXX00_TuiFei"})
                if (standIns.removeAll(c)) UnregisterWindowClass(c);
            RegisterWindowClass("TfrmMZSF_FYXX00_TuiKuan", OpenRefundWindow);
            RegisterWindowClass("TfrmMZSF_FYXX00_TuiFei", OpenCorrectionWindow);
        }
    } putBack{registered};
    reg("TfrmMZSF_FYXX00_Search", true);
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    EXPECT_TRUE(main->ActionByName("Action_FY_SFDJ")->isEnabled());
    for (const char* a : {"Action_FY_TF", "Action_FY_TK", "Aciton_FY_TSTK"})
        EXPECT_FALSE(main->ActionByName(a)->isEnabled()) << a;
    reg("TfrmMZSF_FYXX00_TuiKuan");
    // Registering alone does not enable anything; the actions look for their windows when the menu
    // is built.
    main->BuildMainMenu();
    EXPECT_TRUE(main->ActionByName("Action_FY_TK")->isEnabled());
    // Two actions share the refund window, so both come alive with it while the correction still
    // waits for its own.
    EXPECT_TRUE(main->ActionByName("Aciton_FY_TSTK")->isEnabled());
    EXPECT_FALSE(main->ActionByName("Action_FY_TF")->isEnabled());
    reg("TfrmMZSF_FYXX00_TuiFei");
    main->BuildMainMenu();
    EXPECT_TRUE(main->ActionByName("Action_FY_TF")->isEnabled());
}

TEST_F(MainWin, OpenFormByNameBringsForwardOrReportsTheMissingWindow) {
    reg("TfrmYJ_Xmcx");
    loginAs(0, "系统管理员", "门诊收费处");
    open();
    main->ActionByName("Act_FY_YJXMCX")->trigger();
    // Finds the open window in spite of the capitals and brings it forward, so the count stays at
    // one.
    main->OpenFormByName("FRMYJ_XMCX");
    EXPECT_EQ(openedCount("TfrmYJ_Xmcx"), 1);
    // Takes the window's name in the form with "frm" and makes another one without looking for an
    // open one.
    main->CreateFormByClassName("frmYJ_Xmcx");
    EXPECT_EQ(openedCount("TfrmYJ_Xmcx"), 2) << "made anew by class name";
    DialogHook::clear();
    // A name that leads to no registered window is told in a box that quotes it, and nothing is
    // opened.
    main->OpenFormByName("frmNowhere");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "frmNowhere没有注册,请在TfrmMain.FormShow中注册! ");
}

TEST_F(MainWin, TemplateReportsJoinTheReportMenuByTheirRights) {
    // Looks through the menus afresh at each call, because a rebuild may replace the group and its
    // entries; a pointer kept from before could be stale.
    auto templateItem = [this]() -> QAction* {
        for (QMenu* top : main->TopMenus())
            for (QAction* child : top->actions())
                if (QMenu* sub = child->menu(); sub && child->text() == "自定义报表")
                    for (QAction* a : sub->actions())
                        if (a->text() == "科室名册") return a;
        return nullptr;
    };
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    ASSERT_NE(templateItem(), nullptr);
    EXPECT_TRUE(templateItem()->isEnabled());
    loginAs(4, "演示制卡员", "挂号处");
    // Built twice in a row on purpose, so that the count of groups below would show one that was
    // added again.
    main->BuildMainMenu();
    main->BuildMainMenu();
    ASSERT_NE(templateItem(), nullptr);
    EXPECT_FALSE(templateItem()->isEnabled()) << "the card clerk does not hold the report";
    int groups = 0;
    for (QMenu* top : main->TopMenus())
        for (QAction* child : top->actions()) groups += child->text() == "自定义报表";
    EXPECT_EQ(groups, 1) << "a second build adds no second group";
}

// A right taken away after the menu was built: the window does not open, the operator is told.
TEST_F(MainWin, ARightRemovedSinceTheMenuWasBuiltRefusesTheWindow) {
    reg("TfrmMZSF_MZBRZH_EDIT00");
    // A full copy, from which the rights are put back at the end.
    testdb::exec("create table if not exists kvtest_zbqx as select * from XT_ZBQX00");
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    QAction* accounts = main->ActionByName("Action_BR_ZHXX00");
    ASSERT_TRUE(accounts->isEnabled());
    // Takes one module from the cashier's group while the menu stays as it was built, so the
    // action is still enabled when it is triggered.
    testdb::exec("delete from XT_ZBQX00 q using XT_XTMK00 m where m.MKDM00 = q.MKDM00 and m.XTDM00 = q.XTDM00 "
                 "and m.MKNBMC = 'Action_BR_ZHXX00' and q.ZBDM00 = 'SFY'");
    DialogHook::clear();
    // Clearing has emptied the hook; it is switched on here so that the refusal is recorded
    // without anyone to answer it.
    DialogHook::activate();
    accounts->trigger();
    EXPECT_EQ(openedCount("TfrmMZSF_MZBRZH_EDIT00"), 0);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "您没有使用门诊病人账户维护的权限!");
    testdb::exec("delete from XT_ZBQX00; insert into XT_ZBQX00 select * from kvtest_zbqx; drop table kvtest_zbqx");
    DialogHook::clear();
    // The menu has still not been rebuilt: the right is asked of the server at each choice, and
    // its return is seen at once.
    accounts->trigger();
    EXPECT_EQ(openedCount("TfrmMZSF_MZBRZH_EDIT00"), 1) << "held again: the window opens";
}

TEST_F(MainWin, RegisteredPrintingWindowsEnableTheirEntries) {
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    EXPECT_TRUE(main->ActionByName("Action_XT_PrinterSetup")->isEnabled());
    EXPECT_TRUE(main->ActionByName("Action_XT_BBPageSetup")->isEnabled());
    EXPECT_FALSE(main->ActionByName("Action_XT_FPPage")->isEnabled()) << "held by nobody but operator 0";
}

TEST_F(MainWin, CardClerkOpensTheCardReaderSettings) {
    loginAs(4, "演示制卡员", "挂号处");
    open();
    QAction* a = main->ActionByName("Action_XT_GaiKa");
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    QWidget* settings = nullptr;
    // The window is not a child of the window area, so it is looked for among the top-level
    // windows. It has to be visible as well, since a closed one may still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TfrmICK_DKJXX") && w->isVisible()) settings = w;
    ASSERT_NE(settings, nullptr);
    settings->close();
}

TEST_F(MainWin, AModalWindowThatFreesItselfIsFreedOnce) {
    // The dialog deletes itself on close, so the code that ran it must not delete it a second
    // time.
    RegisterWindowClass("TfrmMZSF_FYXX00_Search", [](const TWindowRequest&) -> QWidget* { return new SelfDeletingDialog; });
    registered << "TfrmMZSF_FYXX00_Search";
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    g_selfDeletingGone = 0;
    // Opened twice, so that anything left over from the first dialog has a chance to disturb the
    // second.
    for (int i = 0; i < 2; ++i) {
        DialogHook::pushDriver([](QWidget* dlg) { static_cast<QDialog*>(dlg)->accept(); });
        main->ActionByName("Action_FY_SFDJ")->trigger();
        QApplication::processEvents();
    }
    // processEvents does not carry out deletions posted with deleteLater from outside an event
    // loop, so they are asked for here before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(g_selfDeletingGone, 2);
}

// 医保病人费用处理(番禺居民门特) under 费用管理: each press a new search beside the desk, not modal, with the
// residents' caption.
TEST_F(MainWin, TheResidentsSpecialItemSearchOpensBesideTheDesk) {
    loginAs(1, "演示收费员", "门诊收费处");
    open();
    QAction* a = main->ActionByName("Action_FY_PYJMMT");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    EXPECT_EQ(a->text(), "医保病人费用处理(番禺居民门特)");
    a->trigger();
    a->trigger();
    // Both windows exist side by side because the action returned without waiting for the first
    // one to be closed.
    QApplication::processEvents();
    QList<QWidget*> searches;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TfrmMZSF_FYXX00_Search_pyjmmt") && w->isVisible()) searches << w;
    ASSERT_EQ(searches.size(), 2);
    for (QWidget* w : searches) {
        EXPECT_FALSE(w->isModal());
        EXPECT_EQ(w->windowTitle(), "查找(番禺居民门特)病人 -> 收费处理");
        // Each window is closed by hand, since it would otherwise stay open into the tests that
        // follow.
        w->close();
    }
}

}  // namespace test_mainwindow
