/*
 * Drives the window that locks a workstation or switches its operator, through its real fields and
 * buttons and against the test database. A password entry checks the operator, his rights and his
 * hospital and then fills the department list; confirming a department writes a new login record
 * and updates LoginSession. In the locked mode the operator who set the lock is the one who can
 * lift it, by password or by staff card. The fixture creates four operators and a running session
 * for 501, and the tests read the result from the session, the dialogs and the tables.
 */
#include "cards/cardreader.h"
#include "cards/cardreading.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "shell/credentials.h"
#include "shell/lockwindow.h"
#include "shell/windowregistry.h"
#include "shell/workstation.h"
#include "testdb.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>

namespace test_lockwindow {

namespace {

// Operator 501 is logged in at department 1001 and may work in 1001 and 1002; operator 502 only in
// 1002; operator 503 only in a department of a hospital the system does not know.
class LockWindow : public DbTest {
protected:
    // The secrets must be loaded before the insert, because HashPassword returns an empty text
    // without the key. clean() runs first as well, so rows left by an interrupted run cannot
    // collide with the new ones.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        ResetTerminationRequest();
        ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath("Secrets.INI")));
        clean();
        testdb::exec(QString("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, YHKL00, CZBZ00) values "
                             "(501, '锁屏甲', 'LOCK501', 1001, '%1', '1'), (502, '换人乙', 'SWAP502', 1002, '%2', '1'), "
                             "(503, '外院丙', 'AWAY503', 1099, '%3', '1'), (504, '无权丁', 'NORIGHT504', 1002, '%4', '1')")
                         .arg(HashPassword(501, "pw501"), HashPassword(502, "pw502"), HashPassword(503, "pw503"),
                              HashPassword(504, "pw504")));
        // Each operator lacks something different. 504 has a department but no group, so he has no
        // right to system 4. 503 has the group, but his department 1099 belongs to hospital 999.
        // 501 has two departments, with 1001 first by PLXH00, and 502 has one, which decides
        // whether a department must be confirmed.
        testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00, FLAG00) values (1099, '外院门诊', '999', '0', '1'); "
                     "insert into XT_YHBMQX (XTDM00, YGBH00, BMBH00, PLXH00) values "
                     "('4', 501, 1001, 1), ('4', 501, 1002, 2), ('4', 502, 1002, 1), ('4', 503, 1099, 1), ('4', 504, 1002, 1); "
                     "insert into XT_YHZB00 (YGBH00, ZBDM00) values (501, 'LOCKT'), (502, 'LOCKT'), (503, 'LOCKT'); "
                     "insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('LOCKT', '4', '4001') on conflict do nothing; "
                     "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, YGBH00, ICKLB0, YWCZ00) values "
                     "('1000001950101', '1000001950101', 'YG501', 'SLE4442', '1', 501, '0', '0')");
        testdb::exec("update XT_YYXT00 set DLFS00 = '0' where XTDM00 = '4'");
        // the locked desk works as its operator; the others' roles open with their passwords
        for (int no : {502, 503, 504})
            testdb::exec(QString("set role kavrel; call kv_operator_secret(%1, '%2'); reset role")
                             .arg(no)
                             .arg(ScramSecret(QString("pw%1").arg(no))));
        connectAs(501);
        testdb::exec(QString("set role kavrel; call kv_operator_secret(501, '%1'); reset role").arg(ScramSecret("pw501")));
        // The highest numbers so far mark where this test begins. TearDown deletes the log rows
        // above them and leaves older ones alone.
        lastLogRow = testdb::scalar("select coalesce(max(CZID00), 0) from XT_XTCZRZ");
        lastLogin = testdb::scalar("select coalesce(max(LSH000), 0) from XT_XTRZ00");
        LoginSession = TLoginSession();
        LoginSession.SystemCode = "4";
        LoginSession.OperatorId = 501;
        LoginSession.OperatorName = "锁屏甲";
        LoginSession.LoginId = "LOCK501";
        LoginSession.DeptId = 1001;
        LoginSession.DeptName = "门诊收费处";
        LoginSession.HospitalId = "001";
        LoginSession.HospitalName = "示范市第一人民医院";
        LoginIniSettings.LoginType = "0";
        LoginIniSettings.DeptOnly = "0";
        // Gives the session a login record and a workstation of its own, as after a normal start.
        // The numbers are kept below so that a test can tell a new record from the first one and
        // see that the workstation stays the same.
        WriteLoginLog();
        RegisterWindow();
        firstLog = LoginSession.LoginLogNo;
        machine = LoginSession.MachineNo;
        window = LoginSession.WindowNo;
    }
    void TearDown() override {
        // Ends the open transaction first: rows it still locks would hold up the deletes below,
        // which run outside the DBHis connection.
        frmDB->DBHis.rollback();
        unsetenv("KAVREL_ICK_SCENARIO");
        SetIckLibraryPath(QString());
        clean();
        // The workstation as the other tests of the program find it.
        testdb::exec("update XT_YYXT00 set DLFS00 = '0' where XTDM00 = '4'; update BM_CKBM00 set ZT0000 = '3' where CKBH00 = '01'; "
                     "update XT_SQIPDZ set ZT0000 = '0'; delete from XT_XTCZRZ where CZID00 > " + lastLogRow +
                     "; delete from XT_XTRZ00 where LSH000 > " + lastLogin);
        InstallationSecrets = TInstallationSecrets();
        LoginIniSettings.LoginType = "0";
        ResetTerminationRequest();
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Clears the number range 501 to 509 and the extra department. The right of group LOCKT is not
    // removed here, which is why the insert in SetUp allows for a row that already exists.
    void clean() {
        testdb::exec("delete from IC_YHXX00 where YGBH00 between 501 and 509; delete from XT_YHBMQX where YGBH00 between 501 and 509; "
                     "delete from XT_YHZB00 where YGBH00 between 501 and 509; delete from BM_YGBM00 where YGBH00 between 501 and 509; "
                     "delete from BM_BMBM00 where BMBH00 = 1099");
    }
    // Collects the messages shown since the last clear, oldest first. They add up over several
    // entries, so a test that compares the whole list also proves that no other message appeared.
    QStringList texts() {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.text;
        return out;
    }
    // Return in the password field starts the check, as it does for a user. The text is replaced,
    // not appended, so repeated calls are separate attempts.
    void enterPassword(TfrmLogout& f, const QString& pw) {
        f.edtPasswd->setFocus();
        f.edtPasswd->setText(pw);
        QTest::keyClick(f.edtPasswd, Qt::Key_Return);
    }
    qint64 firstLog = 0;
    QString machine, window, lastLogRow, lastLogin;
};

TEST_F(LockWindow, UnlockByTheOperatorsPassword) {
    TfrmLogout f(0);
    f.show();
    EXPECT_EQ(f.windowTitle(), "该系统被锁屏甲锁定");
    EXPECT_EQ(f.btnOK->text(), "解锁(&Y)");
    EXPECT_TRUE(f.edtUser->isReadOnly());
    EXPECT_EQ(f.edtUser->text(), "LOCK501") << texts().join("|").toStdString();
    EXPECT_FALSE(f.cmbDept->isEnabled());
    EXPECT_FALSE(f.btnExit->isEnabled());
    EXPECT_EQ(f.edtPasswd->echoMode(), QLineEdit::Password);
    f.grab().save("/tmp/kavrel-lock-window.png");

    // A wrong password shows the message and leaves the department list unloaded. DeptListLoaded
    // is thus the sign that an operator was accepted, before anything in the session changes.
    enterPassword(f, "wrong");
    EXPECT_EQ(texts(), QStringList{"密码错误！"});
    EXPECT_FALSE(f.DeptListLoaded());
    f.close();
    EXPECT_TRUE(f.isVisible()) << "no way out without an accepted operator";

    enterPassword(f, "pw501");
    ASSERT_TRUE(f.DeptListLoaded());
    // Two departments are on offer, so the window waits for the button. With a single one it would
    // submit by itself, as the switch to operator 502 does.
    EXPECT_EQ(f.cmbDept->count(), 2);
    QTest::mouseClick(f.btnOK, Qt::LeftButton);
    EXPECT_TRUE(LoginSession.LoginSucceeded);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(LoginSession.OperatorId, 501);
    EXPECT_EQ(LoginSession.DeptId, 1001) << "the first department of the list";
    // Unlocking counts as a new login: the old record gets its end date in TCRQ00, and the new one
    // names the operator and the chosen department.
    EXPECT_NE(LoginSession.LoginLogNo, firstLog) << "a new login record";
    EXPECT_EQ(testdb::scalar(QString("select (TCRQ00 is not null)::text from XT_XTRZ00 where LSH000 = %1").arg(firstLog)), "true")
        << "the old one is closed";
    EXPECT_EQ(testdb::scalar(QString("select YGBH00 || '/' || DLKS00 from XT_XTRZ00 where LSH000 = %1").arg(LoginSession.LoginLogNo)),
              "501/1001");
    EXPECT_EQ(LoginSession.MachineNo, machine) << "the workstation is kept";
    EXPECT_EQ(LoginSession.WindowNo, window);
}

TEST_F(LockWindow, SwitchToAnotherOperator) {
    TfrmLogout f(0);
    f.show();
    // Turns the locked window into a login window: the title and button text change, and the user
    // and department fields open up.
    QTest::mouseClick(f.btnZX, Qt::LeftButton);
    EXPECT_EQ(f.windowTitle(), "注销");
    EXPECT_EQ(f.btnOK->text(), "确定(&Y)");
    EXPECT_FALSE(f.edtUser->isReadOnly());
    EXPECT_TRUE(f.cmbDept->isEnabled());
    f.edtUser->clear();
    QTest::keyClicks(f.edtUser, "swap502 ");  // the blank is not taken
    EXPECT_EQ(f.edtUser->text(), "swap502");
    // The answer has to be queued before the password is entered, because the question comes up
    // during that call.
    DialogHook::pushAnswer(true);  // the cashier's window of the other department is no longer in use
    enterPassword(f, "pw502");  // one department: submitted at once
    EXPECT_TRUE(LoginSession.LoginSucceeded) << texts().join("|").toStdString();
    EXPECT_EQ(LoginSession.OperatorId, 502);
    EXPECT_EQ(LoginSession.OperatorName, "换人乙");
    // The id was typed in small letters; the session takes it in capitals, as the staff table has
    // it.
    EXPECT_EQ(LoginSession.LoginId, "SWAP502");
    EXPECT_EQ(LoginSession.LoginIdUpper, "SWAP502");
    EXPECT_EQ(LoginSession.DeptId, 1002);
    EXPECT_EQ(LoginSession.DeptName, "挂号处");
    EXPECT_EQ(LoginSession.HospitalName, "示范市第一人民医院") << "hospital unchanged";
    // The operator is kept in a second global as well, and the switch must reach both, or parts of
    // the program would go on working as the former operator.
    EXPECT_EQ(Allvar.OperatorId, 502);
    EXPECT_EQ(testdb::scalar(QString("select YGBH00 from XT_XTRZ00 where LSH000 = %1").arg(LoginSession.LoginLogNo)), "502");
    EXPECT_EQ(frmDB->DBHis.params().user, testdb::params().database + "_op502") << "the desk goes on as his own role";
}

// Only the operator who locked the workstation lifts the lock; rights and hospital are checked.
TEST_F(LockWindow, RefusedUnlocksAndLogins) {
    {
        TfrmLogout f(0);
        f.show();
        // setText works on a read-only field, which stops typing but not the program. The password
        // is the right one for 502, so the refusal can come from the lock alone.
        f.edtUser->setText("SWAP502");  // even were the field changed, the lock stays the operator's
        enterPassword(f, "pw502");
        EXPECT_FALSE(f.DeptListLoaded());
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        EXPECT_FALSE(LoginSession.LoginSucceeded);
        // Exactly one message after both the entry and the click: the OK button does nothing while
        // no operator has been accepted.
        EXPECT_EQ(texts(), QStringList{"该系统被锁屏甲锁定，只能由锁屏甲解锁！"});
        EXPECT_EQ(LoginSession.OperatorId, 501);
    }
    struct Case {
        QString user, password, text;
    } cases[] = {
        {"SUPER", "x", "该系统不能以\"超级用户\"的身份登录！"},
        {"NOBODY", "x", "用户名错误！"},
        {"NORIGHT504", "pw504", "该员工无权操作该系统！"},
        {"AWAY503", "pw503", "您所登录科室的医院ID：(999)不在系统中\n请联系管理员，检查科室是否维护错误！"},
    };
    // The order of the checks shows in the cases. 504 gives a correct password and fails on his
    // rights; 503 passes both and fails on the hospital. The dialogs are cleared each time because
    // the whole list is compared.
    for (const Case& c : cases) {
        DialogHook::clear();
        // Mode 1 opens the window for a login straight away, so other operators are admitted and
        // the lock rule does not hide the messages tested here.
        TfrmLogout f(1);
        f.show();
        f.edtUser->setText(c.user);
        enterPassword(f, c.password);
        EXPECT_EQ(texts(), QStringList{c.text}) << c.user.toStdString();
        EXPECT_FALSE(LoginSession.LoginSucceeded);
        EXPECT_TRUE(f.isVisible()) << "the window stays open";
        EXPECT_EQ(LoginSession.OperatorId, 501);
    }
}

TEST_F(LockWindow, SixthPasswordEndsTheProgram) {
    TfrmLogout f(0);
    f.show();
    // Five wrong entries bring five messages and no termination yet. The entry after them carries
    // the correct password, which proves that the count is checked before the password.
    for (int i = 0; i < 5; ++i) enterPassword(f, "wrong" + QString::number(i));
    EXPECT_EQ(texts().size(), 5);
    EXPECT_FALSE(TerminationRequested());
    enterPassword(f, "pw501");  // the sixth entry is not even checked
    EXPECT_EQ(texts().last(), "五次登录不成功,退出系统!");
    EXPECT_TRUE(TerminationRequested());
    EXPECT_FALSE(LoginSession.LoginSucceeded);
    // The window does close here although nobody was accepted; the termination request is what
    // tells this from a successful unlock.
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(LoginSession.LoginLogNo, firstLog) << "nothing unlocked";
}

// With a staff card as the only proof, the lock waits for the operator's own card.
TEST_F(LockWindow, CardLoginUnlocksWithTheOperatorsCard) {
    TempFolder dir;
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    // The simulated reader takes its card from this file. The file does not exist yet, so the test
    // starts with no card in the reader, and writing it later is like inserting one.
    setenv("KAVREL_ICK_SCENARIO", QFile::encodeName(dir.file("ICK_SIM.ini")).constData(), 1);
    SetProgramFolder(dir.path());
    LoginIniSettings.CardPorts = "1;";
    LoginIniSettings.CardReaderModels = "MW-RD-Norvane;";
    LoginIniSettings.PatientCardKinds = "SLE4442;";
    LoginIniSettings.StaffCardKind = "SLE4442";
    // Must follow the settings above, which it turns into the reader configuration, and come
    // before the window is created.
    LoadCardReaderSettings();
    testdb::exec("update XT_YYXT00 set DLFS00 = '2' where XTDM00 = '4'");
    // Ends the transaction DBHis may have open, so the window reads the changed login mode in a
    // new one.
    frmDB->DBHis.rollback();

    TfrmLogout f(0);
    f.show();
    EXPECT_EQ(f.LoginMode(), "2");
    EXPECT_TRUE(f.edtUser->text().isEmpty());
    EXPECT_TRUE(f.edtUser->isReadOnly());
    EXPECT_EQ(f.TimerCheckIC->interval(), 2000);
    enterPassword(f, "");
    EXPECT_FALSE(f.DeptListLoaded()) << "no card, nothing to check";

    dir.write("ICK_SIM.ini", "[card]\nkind=SLE4442\ncardno=1000001900001\n");  // operator 1's card
    // Calls the timer's handler directly instead of waiting the two seconds between checks.
    f.TimerCheckICTimer();
    EXPECT_EQ(f.edtUser->text(), "DEMO");
    enterPassword(f, "");
    EXPECT_FALSE(LoginSession.LoginSucceeded);
    EXPECT_TRUE(texts().contains("密码错误！")) << "the card names him; his password is still asked";
    // The password now fits the card, so the login itself is good. It is still turned away,
    // because operator 1 did not set the lock.
    enterPassword(f, "demo1234");
    EXPECT_FALSE(LoginSession.LoginSucceeded);
    EXPECT_TRUE(texts().contains("该系统被锁屏甲锁定，只能由锁屏甲解锁！")) << texts().join("|").toStdString();

    // Emptied so that the check below proves the second card was read and the field does not just
    // keep the first name.
    f.edtUser->clear();
    // The card number that SetUp entered in IC_YHXX00 for operator 501.
    dir.write("ICK_SIM.ini", "[card]\nkind=SLE4442\ncardno=1000001950101\n");
    f.TimerCheckICTimer();
    EXPECT_EQ(f.edtUser->text(), "LOCK501") << texts().join("|").toStdString();
    enterPassword(f, "pw501");
    ASSERT_TRUE(f.DeptListLoaded());
    QTest::mouseClick(f.btnOK, Qt::LeftButton);
    EXPECT_TRUE(LoginSession.LoginSucceeded) << texts().join("|").toStdString();
    EXPECT_EQ(LoginSession.OperatorId, 501);
}

// The main menu finds the session windows by class; the lock window takes its mode from the tag.
TEST(SessionWindows, RegisteredForTheMainMenu) {
    // The names are plain strings, so a class that is renamed or no longer registered would not
    // show up when compiling; this loop catches it.
    for (const char* cls : {"TfrmLogout", "TfrmChangePasswd", "TfrmSetSkin", "TFrmXT_Message"})
        EXPECT_TRUE(IsWindowClassRegistered(cls)) << cls;
    for (int mode : {0, 1}) {
        TWindowRequest r;
        r.className = "TfrmLogout";
        r.tag = mode;
        // The caller owns the created window, hence the unique_ptr.
        std::unique_ptr<QWidget> w(CreateRegisteredWindow(r));
        auto* f = qobject_cast<TfrmLogout*>(w.get());
        // The cast gives null for any other class, and the ASSERT stops the test before the
        // pointer is used.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Mode(), mode);
    }
}

}  // namespace

}  // namespace test_lockwindow
