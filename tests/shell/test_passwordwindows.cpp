/*
 * Tests the password expiry check and the two windows that set a new password, by driving the real
 * widgets and then reading the stored hashes back. The fixture gives operator 401 three different
 * passwords and logs the main connection in as him. check() queues a driver before
 * CheckPasswordValidity, so the renewal window is worked by the test's lambda when it opens.
 * DialogHook also records the message boxes, and their order shows which rule refused each
 * attempt. Results are read through testdb, not through the operator's connection.
 */
#include "foundation/appclock.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"
#include "shell/passwordwindows.h"
#include "testdb.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_passwordwindows {

namespace {

// Day n days before the application clock's today, in the eight-digit form that MMQRRQ holds;
// daysAgo(0) is today.
QString daysAgo(int n) { return AppClock::now().date().addDays(-n).toString("yyyyMMdd"); }

// Operator 401 with a login, a second and a card password; two of his cards are valid.
class PasswordWindows : public DbTest {
protected:
    // The installation secrets are loaded before any hash is made, and the role secret is set
    // before ConnectMain logs in with it. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath("Secrets.INI")));
        // Rows left by an aborted run would otherwise mix with the ones inserted below.
        clean();
        // MMQRRQ is left out, so the operator starts with no renewal date.
        testdb::exec(QString("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, YHKL00, YHKL01, CZBZ00) values "
                             "(401, '改密甲', 'PWD401', 1001, '%1', '%2', '1')")
                         .arg(HashPassword(401, "old401"), HashPassword(401, "second401")));
        // Both cards get the same hash, since arg() fills every %1. A later change must reach both
        // of them.
        testdb::exec(QString("insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, YGBH00, ICKMM0) values "
                             "('YG4011', 'SLE4442', '1', 401, '%1'), ('YG4012', 'SLE4442', '2', 401, '%1')")
                         .arg(HashPassword(401, "card401")));
        // the windows work on the operator's own connection, as after his login
        testdb::exec(QString("set role kavrel; call kv_operator_secret(401, '%1'); reset role").arg(ScramSecret("old401")));
        db->ConnectMain(testdb::operatorParams(401, "old401"));
        LoginSession.OperatorId = 401;
        // Set for each test, because ChangeEachKindOfPassword switches it to "IC".
        LoginIniSettings.LoginType = "0";
    }
    void TearDown() override {
        // Ends the operator connection's open unit first, so that the deletes in clean() do not
        // wait on its locks.
        frmDB->DBHis.rollback();
        clean();
        InstallationSecrets = TInstallationSecrets();
        // Frees a cache that a test left behind when it ended early; deleting null does nothing.
        delete LoginSession.ParamCache;
        LoginSession.ParamCache = nullptr;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Also removes the two parameter rows, which apply to the whole system and would change the
    // expiry check in other tests.
    void clean() {
        testdb::exec("delete from IC_YHXX00 where YGBH00 = 401; delete from BM_YGBM00 where YGBH00 = 401; "
                     "delete from XT_XTCS00 where NAME00 in ('DLXTMMXQ', 'XT_SFQYDEGMM')");
    }
    // The name is pasted into the SQL as it stands. A null column compares equal to "".
    QString column(const QString& c) { return testdb::scalar("select " + c + " from BM_YGBM00 where YGBH00 = 401"); }
    QStringList texts() {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text;
        return out;
    }
    // Runs the check; the renewal window, when it opens, is handed to `renew`.
    bool check(std::function<void(TFrmConfirmpasswd*)> renew, bool* opened = nullptr) {
        // The driver captures these locals by reference, so it must not outlive this call.
        bool shown = false;
        DialogHook::pushDriver([&](QWidget* d) {
            shown = true;
            auto* f = qobject_cast<TFrmConfirmpasswd*>(d);
            // A failed ASSERT in a lambda leaves only the lambda: renew is skipped, but the check
            // still returns.
            ASSERT_NE(f, nullptr);
            renew(f);
        });
        const bool ok = CheckPasswordValidity();
        // With no window opened the driver is still queued; it is dropped before its references
        // dangle. When the window did open, the message log is kept for the test to read.
        if (!shown) DialogHook::clear();
        if (opened) *opened = shown;
        return ok;
    }
};

// The limit is reached when the full number of days has passed: with 30 days, a password set 29
// days ago is valid and one set 30 days ago is expired. A missing row or "0" turns the check off
// even without a date, while a limit with no date counts as expired.
TEST_F(PasswordWindows, ValidityByDays) {
    struct Case {
        const char* days;  // nullptr: no row
        QString setOn;
        bool expired;
    } cases[] = {
        {nullptr, "", false}, {"0", "", false}, {"30", daysAgo(29), false},
        {"30", daysAgo(30), true}, {"30", "", true}, {"1", daysAgo(0), false},
    };
    for (const Case& c : cases) {
        // The previous case's row must go, or the nullptr case would still find a limit.
        testdb::exec("delete from XT_XTCS00 where NAME00 = 'DLXTMMXQ'");
        if (c.days) testdb::exec(QString("insert into XT_XTCS00 (NAME00, VALUE0) values ('DLXTMMXQ', '%1')").arg(c.days));
        // The quotes go around a date only, so that an empty setOn becomes SQL null and not a
        // string.
        testdb::exec(QString("update BM_YGBM00 set MMQRRQ = %1 where YGBH00 = 401")
                         .arg(c.setOn.isEmpty() ? QString("null") : "'" + c.setOn + "'"));
        bool opened = false;
        const bool ok = check([](TFrmConfirmpasswd* f) { f->close(); }, &opened);
        EXPECT_EQ(opened, c.expired) << (c.days ? c.days : "none") << " " << c.setOn.toStdString();
        EXPECT_EQ(ok, !c.expired) << "closed without saving: no main window";
    }
}

// A limit or a date that cannot be read raises an error; it is not taken as "no limit" or as
// "expired".
TEST_F(PasswordWindows, BadSettingsRaise) {
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('DLXTMMXQ', '三十')");
    EXPECT_THROW(CheckPasswordValidity(), std::exception);
    // The limit is made valid again, so the second throw can come only from the date.
    testdb::exec("update XT_XTCS00 set VALUE0 = '30' where NAME00 = 'DLXTMMXQ'");
    // Ends the unit the failed check may have left open, so the next check starts afresh.
    frmDB->DBHis.rollback();
    // Eight digits, but month 13 and day 45 are no date.
    testdb::exec("update BM_YGBM00 set MMQRRQ = '20261345' where YGBH00 = 401");
    EXPECT_THROW(CheckPasswordValidity(), std::exception);
}

// One window is taken through every refusal before the accepted change. Each refusal must leave it
// open, and the four texts checked at the end follow the order of the clicks.
TEST_F(PasswordWindows, ExpiredPasswordIsRenewed) {
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('DLXTMMXQ', '30')");
    testdb::exec(QString("update BM_YGBM00 set MMQRRQ = '%1' where YGBH00 = 401").arg(daysAgo(45)));
    const bool ok = check([&](TFrmConfirmpasswd* f) {
        EXPECT_EQ(f->windowTitle(), "密码确认");
        EXPECT_EQ(f->lblHint->text(), "密码到期，请重新设置密码");
        EXPECT_EQ(f->edtNewPasswd->echoMode(), QLineEdit::Password);
        f->grab().save("/tmp/kavrel-password-expired.png");
        // Leaving first: refused, the window stays.
        QTest::mouseClick(f->Button2, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        // Typed twice differently, then the old password again: refused.
        QTest::keyClicks(f->edtNewPasswd, "new401");
        QTest::keyClick(f->edtNewPasswd, Qt::Key_Return);
        EXPECT_TRUE(f->edtAgainPasswd->hasFocus()) << "Enter moves on";
        QTest::keyClicks(f->edtAgainPasswd, "new402");
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        // Both fields agree this time, so only the comparison with the current password can
        // refuse.
        f->edtNewPasswd->setText("old401");
        f->edtAgainPasswd->setText("old401");
        QTest::mouseClick(f->Button1, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        // None of the refused attempts has written anything.
        EXPECT_EQ(column("YHKL00"), HashPassword(401, "old401"));
        // The spaces are trimmed before comparing and hashing: " new401 " matches "new401", and
        // the stored hash is that of "new401".
        f->edtNewPasswd->setText(" new401 ");
        f->edtAgainPasswd->setText("new401");
        QTest::mouseClick(f->Button1, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(PasswordConfirmed);
    EXPECT_EQ(texts(), (QStringList{"请先修改密码！", "新密码两次输入不一致，修改失败！", "新密码不能与原密码相同，修改失败！",
                                    "密码修改成功！"}));
    EXPECT_EQ(column("YHKL00"), HashPassword(401, "new401"));
    // The renewal date is compared with the database server's day, not with the application clock.
    EXPECT_EQ(column("MMQRRQ"), testdb::scalar("select to_char(now(), 'YYYYMMDD')"));
    // No driver is queued here: the new date makes the password zero days old against a limit of
    // 30, so no window is expected.
    EXPECT_TRUE(CheckPasswordValidity()) << "valid again";
}

// The operator has no renewal date, so the 30-day limit alone opens the window. The queued answers
// serve the two clicks in turn: No keeps the window and the old hash, Yes stores the hash of the
// empty string.
TEST_F(PasswordWindows, EmptyNewPasswordOnlyWhenConfirmed) {
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('DLXTMMXQ', '30')");
    DialogHook::pushAnswer(false);
    DialogHook::pushAnswer(true);
    const bool ok = check([&](TFrmConfirmpasswd* f) {
        QTest::mouseClick(f->Button1, Qt::LeftButton);  // No
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(column("YHKL00"), HashPassword(401, "old401"));
        QTest::mouseClick(f->Button1, Qt::LeftButton);  // Yes
    });
    EXPECT_TRUE(ok);
    // Guards the indexing below; both clicks must have asked.
    ASSERT_GE(DialogHook::shown().size(), 2);
    EXPECT_EQ(DialogHook::shown()[0].text, "真的要把密码改为空吗");
    EXPECT_EQ(DialogHook::shown()[0].title, "ASK");
    EXPECT_EQ(column("YHKL00"), HashPassword(401, ""));
}

// Each case changes a different stored hash, so an earlier case does not spoil the old password of
// a later one. All three make the same attempts: wrong old password, new password typed
// differently, then a valid change.
TEST_F(PasswordWindows, ChangeEachKindOfPassword) {
    struct Case {
        QString loginType;
        bool second;
        QString oldPw;
        QString caption;
        QString changed;  // SQL giving the new hash
    } cases[] = {
        {"0", false, "old401", "登录密码", "select YHKL00 from BM_YGBM00 where YGBH00 = 401"},
        {"0", true, "second401", "登录密码", "select YHKL01 from BM_YGBM00 where YGBH00 = 401"},
        {"IC", false, "card401", "IC卡密码", "select string_agg(distinct ICKMM0, ',') from IC_YHXX00 where YGBH00 = 401"},
    };
    // Owned through LoginSession; this parameter makes the window offer the second password.
    LoginSession.ParamCache = new Tparameter;
    LoginSession.ParamCache->append({"XT_SFQYDEGMM", "Y"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldPw.toStdString());
        LoginIniSettings.LoginType = c.loginType;
        // Empties the log, so that texts() below holds this case's three messages only.
        DialogHook::clear();
        TfrmChangePasswd f;
        f.show();
        EXPECT_EQ(f.RBtnDLMM->text(), c.caption);
        EXPECT_TRUE(f.RBtnPWD2->isVisible());
        if (c.second) f.RBtnPWD2->setChecked(true);
        f.edtOldPasswd->setText("wrong");
        f.edtNewPasswd->setText("fresh");
        f.edtAgainPasswd->setText("fresh");
        QTest::mouseClick(f.btnYes, Qt::LeftButton);
        // The old password is now right, so the refusal must come from the repeated field.
        f.edtOldPasswd->setText(c.oldPw);
        f.edtAgainPasswd->setText("other");
        QTest::mouseClick(f.btnYes, Qt::LeftButton);
        const QString before = testdb::scalar(c.changed);
        EXPECT_NE(before, HashPassword(401, "fresh"));
        f.edtAgainPasswd->setText("fresh");
        if (c.loginType == "0" && !c.second) f.grab().save("/tmp/kavrel-password-change.png");
        QTest::mouseClick(f.btnYes, Qt::LeftButton);
        EXPECT_EQ(texts(), (QStringList{"旧密码输入有误，修改失败！", "新密码两次输入不一致，修改失败！", "密码修改成功！"}));
        // For the cards, the distinct hashes are joined with a comma, so a card left unchanged
        // would show up as a second hash and fail the comparison.
        EXPECT_EQ(testdb::scalar(c.changed), HashPassword(401, "fresh")) << "every card of the operator";
        EXPECT_FALSE(f.isVisible());
    }
    EXPECT_EQ(column("MMQRRQ"), "") << "a change from the menu leaves the renewal date";
    // Without the second password the choice is hidden.
    delete LoginSession.ParamCache;
    // TearDown deletes this pointer again, so it must be null after the delete.
    LoginSession.ParamCache = nullptr;
    LoginIniSettings.LoginType = "0";
    TfrmChangePasswd g;
    g.show();
    EXPECT_FALSE(g.RBtnDLMM->isVisible());
    EXPECT_FALSE(g.RBtnPWD2->isVisible());
}

}  // namespace

}  // namespace test_passwordwindows
