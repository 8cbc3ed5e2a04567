/*
 * Runs whole starts with StartProgramIn for the demo cashier and checks which steps follow the
 * login, and in what order. A test first writes Login.INI, then queues drivers for the dialogs it
 * expects and arms a polling timer for the main window, because StartProgramIn returns only when
 * the program has ended. The drivers and the timer add to the shared steps list, which is compared
 * after that return. The start works on real tables, so SetUp puts the cashier's rows into a known
 * state and TearDown takes them back.
 */
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"
#include "shell/passwordwindows.h"
#include "shell/skins.h"
#include "shell/startup.h"
#include "shell/systemmessages.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace test_sessionstart {

namespace {

// The steps after the login for the demo cashier: skin, password renewal, messages, main window.
class SessionStart : public ::testing::Test {
protected:
    void SetUp() override {
        DialogHook::clear();
        ResetTerminationRequest();
        LoginSession = TLoginSession();
        InitApplicationDefaults();
        testdb::installCredentials(dir.path());
        QDir().mkpath(dir.file("skins"));
        QFile::copy(QString(KAVREL_BIN_DIR) + "/skins/海蓝.qss", dir.file("skins/海蓝.qss"));
        // An empty log gives 0 instead of null, so TearDown's delete of ids above it still works.
        lastLogin = testdb::scalar("select coalesce(max(LSH000), 0) from XT_XTRZ00");
        lastLogRow = testdb::scalar("select coalesce(max(CZID00), 0) from XT_XTCZRZ");
        // A null hash is read as '', and the nullif in TearDown turns it back into null.
        savedHash = testdb::scalar("select coalesce(YHKL00, '') from BM_YGBM00 where YGBH00 = 1");
        // MMQRRQ null together with DLXTMMXQ at 90 brings up the renewal window after a typed
        // login. Prompt 901, valid until 2099, gives the board something to open for, and
        // HT_SFQYXTXXTSGN at Y lets the message timer run.
        testdb::exec("delete from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'; "
                     "insert into XT_YHCS00 (YGBH00, NAME00, VALUE0, BZ0000) values (1, 'SYSTEMSKIN', '海蓝.qss', '系统皮肤'); "
                     "delete from XT_XTCS00 where NAME00 = 'DLXTMMXQ'; "
                     "insert into XT_XTCS00 (NAME00, VALUE0) values ('DLXTMMXQ', '90'); "
                     "update BM_YGBM00 set MMQRRQ = null where YGBH00 = 1; "
                     "delete from XT_TSXX00 where XH0000 = 901; "
                     "delete from XT_XTCS00 where NAME00 = 'HT_SFQYXTXXTSGN'; "
                     "insert into XT_XTCS00 (NAME00, VALUE0) values ('HT_SFQYXTXXTSGN', 'Y'); "
                     "insert into XT_TSXX00 (XH0000, XTDM00, CZYKSM, CZRQ00, XXNR00, YXQ000, XXXZ00) "
                     "values (901, '4', '信息科', '20260101', '启动测试', '20991231', '1')");
    }
    void TearDown() override {
        // Timer and pop-up outlive a start; a timer left running would go on polling in the next
        // test. Deleting the pop-up does nothing when none was made.
        MessageTimer()->stop();
        delete UserMessageForm();
        SkinData().Deactivate();
        // a renewal set the cashier's role secret too: the next tests' desk logs in with the demo's
        testdb::exec(QString("set role kavrel; call kv_operator_secret(1, '%1'); reset role").arg(ScramSecret("demo1234")));
        // The three-value arg fills its placeholders in one pass, so a percent sign inside the
        // hash is not taken for one.
        testdb::exec(QString("update BM_YGBM00 set YHKL00 = nullif('%1', ''), MMQRRQ = null where YGBH00 = 1; "
                             "delete from XT_YHCS00 where YGBH00 = 1 and NAME00 = 'SYSTEMSKIN'; "
                             "delete from XT_XTCS00 where NAME00 = 'DLXTMMXQ'; delete from XT_TSXX00 where XH0000 = 901; "
                             "delete from XT_XTCS00 where NAME00 = 'HT_SFQYXTXXTSGN'; "
                             "delete from XT_XTRZ00 where LSH000 > %2; delete from XT_XTCZRZ where CZID00 > %3; "
                             "update BM_CKBM00 set ZT0000 = '3' where CKBH00 = '01'; update XT_SQIPDZ set ZT0000 = '0'")
                         .arg(savedHash, lastLogin, lastLogRow));
        ResetTerminationRequest();
        DialogHook::clear();
    }
    // The extra text lands after the [YBJK] section, so it has to begin with a section header of
    // its own.
    void writeIni(const QString& extra = QString()) {
        const DbParams p = testdb::params();
        dir.write("Login.INI", gbk::encode(QString("[MAIN]\r\nSERVERNAME=%1:%2/%3\r\nUSERNAME=kavrel\r\n[YBJK]\r\nDIR=%4\r\n")
                                               .arg(p.host).arg(p.port).arg(p.database).arg(dir.path()) +
                                           extra));
    }
    // Closes the main window once it is up and notes what was running then.
    void closeMainWindowWhenUp() {
        // Polls every 50 ms from inside the program's own event loop, as the test itself is
        // blocked in StartProgramIn.
        watch = std::make_unique<QTimer>();
        QTimer* t = watch.get();
        QObject::connect(t, &QTimer::timeout, [this, t] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "frmMain" && w->isVisible()) {
                    steps << (MessageTimer()->isActive() ? "main+timer" : "main");
                    skinnedAtMain = skinned();
                    // Stopped before closing; another tick while the window is still visible would
                    // note it twice and queue a second answer.
                    t->stop();
                    DialogHook::pushAnswer(true);  // the close question
                    QApplication::closeAllWindows();
                    return;
                }
        });
        t->start(50);
    }
    // The demo cashier logs in; `then` queues what the steps after the login meet.
    static void login(std::function<void()> then) {
        // The driver runs once the login window is up. If that window is still visible after 10 s,
        // QTRY_VERIFY leaves the driver and `then` is not run.
        DialogHook::pushDriver([then](QWidget* w) {
            QTest::keyClicks(w->findChild<QLineEdit*>("edtUser"), "DEMO");
            QTest::keyClicks(w->findChild<QLineEdit*>("edtPasswd"), "demo1234");
            QTest::mouseClick(w->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
            then();
        });
    }
    static bool skinned() { return qApp->styleSheet().contains("#2f6db5"); }
    TempFolder dir;
    std::unique_ptr<QTimer> watch;
    bool skinnedAtMain = false;
    // Highest log ids before the test, kept as text for the SQL in TearDown.
    QString lastLogin, lastLogRow;
    QString savedHash;
    QStringList steps;
};

TEST_F(SessionStart, StepsRunInOrderAfterTheLogin) {
    writeIni();
    // Drivers are queued one inside the other so that each meets its own window: the login's
    // queues the renewal's, and that one the board's.
    login([&] { DialogHook::pushDriver([&](QWidget* d) {
        auto* f = qobject_cast<TFrmConfirmpasswd*>(d);
        ASSERT_NE(f, nullptr) << d->metaObject()->className();
        steps << (skinned() ? "renew(skinned)" : "renew");
        f->edtNewPasswd->setText("demo5678");
        f->edtAgainPasswd->setText("demo5678");
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        // Queued once the renewal's own notice has been answered.
        DialogHook::pushDriver([&](QWidget* d) {
            steps << (qobject_cast<TFrmXT_Message*>(d) ? "board" : d->metaObject()->className());
            d->close();
        });
    }); });
    closeMainWindowWhenUp();
    EXPECT_EQ(StartProgramIn(dir.path()), 0);
    EXPECT_EQ(steps, (QStringList{"renew(skinned)", "board", "main+timer"}));
    // Comparing the stored hash shows that the renewal reached the database and did not merely
    // close its window.
    EXPECT_EQ(testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 1"), HashPassword(1, "demo5678"));
}

TEST_F(SessionStart, RenewalNotMadeEndsWithoutMainWindow) {
    writeIni();
    login([&] { DialogHook::pushDriver([&](QWidget* d) {
        steps << "renew";
        d->close();
    }); });
    // Armed although no main window is expected: if one came up, it would be noted and closed
    // instead of keeping the test waiting.
    closeMainWindowWhenUp();
    // Giving up the renewal is an ordinary end, so the status is 0.
    EXPECT_EQ(StartProgramIn(dir.path()), 0);
    EXPECT_EQ(steps, QStringList{"renew"}) << "no board, no main window";
    EXPECT_FALSE(MessageTimer()->isActive());
}

TEST_F(SessionStart, AutoLoginSkipsPasswordAndMessages) {
    writeIni("[LOGIN]\r\nAUTOLOGIN=Y\r\nAUTOUSER=DEMO\r\nAUTOPASS=demo1234\r\n");
    closeMainWindowWhenUp();
    EXPECT_EQ(StartProgramIn(dir.path()), 0);
    // Plain "main" means the message timer is not running, although SetUp switched HT_SFQYXTXXTSGN
    // on.
    EXPECT_EQ(steps, QStringList{"main"});
    EXPECT_TRUE(skinnedAtMain) << "the skin still applies";
}

}  // namespace

}  // namespace test_sessionstart
