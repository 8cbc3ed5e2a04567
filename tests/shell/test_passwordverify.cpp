#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/approvercheck.h"
#include "foundation/ui/messages.h"
#include "shell/credentials.h"
#include "shell/passwordverify.h"
#include "testdb.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_passwordverify {

namespace {

// Operators 301-306 of every kind, with the run's installation keys.
class PasswordVerify : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath("Secrets.INI")));
        testdb::exec("delete from IC_YHXX00 where YGBH00 between 301 and 309");
        testdb::exec("delete from BM_YGBM00 where YGBH00 between 301 and 309");
        testdb::exec(QString("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, YHKL00, DLMM00, CZBZ00) values "
                             "(301, '散列甲', 'HASH01', 1001, '%1', null, '1'),"
                             "(302, '旧式乙', 'OLD02', 1001, null, '%2', '1'),"
                             "(303, '空码丙', 'EMPTY03', 1001, null, '%3', '1'),"
                             "(304, '停用丁', 'OFF04', 1001, '%4', null, '0'),"
                             "(305, '卡员戊', 'CARD05', 1001, null, null, '1'),"
                             "(306, '无卡己', 'NOCARD06', 1001, null, null, '1')")
                         .arg(HashPassword(301, "pw301"), EncodeOldCredential("老密码"), EncodeOldCredential(""),
                              HashPassword(304, "pw304")));
        testdb::exec(QString("insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, YGBH00, ICKMM0) values "
                             "('YG305', 'SLE4442', '1', 305, '%1'), ('YG306', 'SLE4442', '3', 306, null)")
                         .arg(EncodeOldCredential("card305")));
        setSystem("0", "1");
    }
    void TearDown() override {
        frmDB->DBHis.rollback();  // its reads would hold the table the schema change needs
        testdb::exec("alter table XT_YYXT00 add column if not exists MMXSF0 varchar(2) default '1'");
        setSystem("0", "1");
        testdb::exec("delete from IC_YHXX00 where YGBH00 between 301 and 309");
        testdb::exec("delete from BM_YGBM00 where YGBH00 between 301 and 309");
        InstallationSecrets = TInstallationSecrets();
        TextScrambleSettings = TTextScrambleSettings();
        DialogHook::clear();
        DbTest::TearDown();
    }
    static void setSystem(const QString& mode, const QString& flag) {
        testdb::exec(QString("update XT_YYXT00 set DLFS00 = '%1', MMXSF0 = '%2' where XTDM00 = '4'").arg(mode, flag));
    }
    // The check as the operator's own login makes it: on his own connection (an unknown or stopped
    // login id on the cashier's desk).
    int verify(const QString& id, const QString& pw, const QString& system = "4") {
        static const QMap<QString, int> own = {{"HASH01", 301}, {"OLD02", 302}, {"EMPTY03", 303}, {"CARD05", 305}};
        if (own.contains(id.trimmed().toUpper())) connectAs(own.value(id.trimmed().toUpper()));
        return verifyAtThisDesk(id, pw, system);
    }
    // The check on the desk as it is (an approver asked at another operator's desk).
    int verifyAtThisDesk(const QString& id, const QString& pw, const QString& system = "4") {
        return VerifyUserPassword(frmDB->qryCmd, system, id, pw);
    }
    // The operator's login role opens with his password, as the database tool sets it.
    static void setRoleSecret(int no, const QString& password) {
        testdb::exec(QString("set role kavrel; call kv_operator_secret(%1, '%2'); reset role").arg(no).arg(ScramSecret(password)));
    }
    QList<DialogHook::Shown> shown() const { return DialogHook::shown(); }
};

struct Case {
    const char* loginId;
    const char* password;
    int result;
};

TEST_F(PasswordVerify, LoginIdAndPasswordModes) {
    const Case cases[] = {
        {"HASH01", "pw301", 301}, {"hash01", " pw301 ", 301}, {"HASH01", "PW301", -4}, {"HASH01", "", -4},
        {"OFF04", "pw304", -1},   {"nobody", "x", -1},       {"0", "", -1},        {"x' or '1'='1", "pw301", -1},
        {"HASH01", "pw301pw301pw301pw301pw301", -4},          {"HASH01", "中文密码", -4},
    };
    for (const char* mode : {"0", "Z"}) {
        setSystem(mode, "1");
        for (const Case& c : cases) EXPECT_EQ(verify(c.loginId, c.password), c.result) << mode << " " << c.loginId;
    }
    EXPECT_EQ(verify("HASH01", "pw301", "9"), -2) << "no row for the system";
    setSystem("7", "1");
    EXPECT_EQ(verify("HASH01", "pw301"), -1) << "unknown login mode";
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PasswordVerify, StaffCardModes) {
    setSystem("1", "0");
    const Case card[] = {{"0", "", -3}, {"NOCARD06", "x", -3}, {"HASH01", "pw301", -3}, {"CARD05", "bad", -5}};
    for (const Case& c : card) EXPECT_EQ(verify(c.loginId, c.password), c.result) << c.loginId;
    // Accepted through the card's old-form password: the system switches to the hash, the operator moves.
    EXPECT_EQ(verify("card05", "card305"), 305);
    EXPECT_EQ(testdb::scalar("select MMXSF0 from XT_YYXT00 where XTDM00 = '4'"), "1");
    EXPECT_EQ(testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 305"), HashPassword(305, "card305"));
    EXPECT_EQ(verify("CARD05", "card305"), 305) << "now checked against the hash";
    testdb::exec("update BM_YGBM00 set YHKL00 = 'X' where YGBH00 = 305");
    EXPECT_EQ(verify("CARD05", "card305"), -5) << "flag 1: the hash decides";

    // Mode "2": the card names the operator, his password is still asked (his role opens with it).
    setSystem("2", "1");
    setRoleSecret(305, "card305");
    const Case cardOnly[] = {{"CARD05", "anything", -5}, {"CARD05", "", -5}, {"CARD05", "card305", 305},
                             {"NOCARD06", "card305", -6}, {"0", "", -6}};
    for (const Case& c : cardOnly) EXPECT_EQ(verifyAtThisDesk(c.loginId, c.password), c.result) << c.loginId;
}

TEST_F(PasswordVerify, OldFormOperatorsMoveToTheHash) {
    EXPECT_EQ(verify("OLD02", "wrong"), -4);
    EXPECT_TRUE(testdb::scalar("select coalesce(YHKL00, 'null') from BM_YGBM00 where YGBH00 = 302") == "null");
    EXPECT_EQ(verify("old02", "老密码"), 302);
    EXPECT_EQ(testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 302"), HashPassword(302, "老密码"));
    EXPECT_EQ(testdb::scalar("select coalesce(DLMM00, 'null') from BM_YGBM00 where YGBH00 = 302"), "null") << "the old form cleared";
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].title, "算法升级");
    EXPECT_EQ(shown()[0].icon, 2);
    EXPECT_EQ(shown()[0].text, "用户old02 已经启用新密码算法，密码不变。");
    DialogHook::clear();
    EXPECT_EQ(verify("OLD02", "老密码"), 302) << "the hash from now on";
    EXPECT_TRUE(shown().isEmpty());

    // An old empty password: the login id becomes the password; the box names it without showing it.
    EXPECT_EQ(verify("EMPTY03", ""), 303);
    EXPECT_EQ(testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 303"), HashPassword(303, "EMPTY03"));
    EXPECT_EQ(shown().value(0).text, "用户EMPTY03 已经启用新密码算法，原密码为空，新密码与用户名相同。");
    EXPECT_EQ(verify("EMPTY03", ""), -4);
    EXPECT_EQ(verify("EMPTY03", "EMPTY03"), 303);

    // A hash column left blank (not null) is checked in the old form like a missing one, and filled so.
    for (const char* blank : {"", "  "}) {
        DialogHook::clear();
        testdb::exec(QString("update BM_YGBM00 set YHKL00 = '%1', DLMM00 = '%2' where YGBH00 = 302")
                         .arg(blank, EncodeOldCredential("老密码")));
        EXPECT_EQ(verify("OLD02", "老密码"), 302) << "[" << blank << "]";
        EXPECT_EQ(testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 302"), HashPassword(302, "老密码"))
            << "[" << blank << "]";
        EXPECT_EQ(shown().size(), 1);
    }
}

TEST_F(PasswordVerify, DatabaseWithoutTheAlgorithmFlag) {
    testdb::exec("alter table XT_YYXT00 drop column MMXSF0");
    EXPECT_EQ(verify("OLD02", "老密码"), 302);
    EXPECT_EQ(verify("HASH01", "pw301"), -4) << "the hash column is not read";
    // an operator with a hash and an old form logs in by the old form
    testdb::exec(QString("update BM_YGBM00 set DLMM00 = '%1' where YGBH00 = 301").arg(EncodeOldCredential("old301")));
    EXPECT_EQ(verify("HASH01", "old301"), 301);
    EXPECT_EQ(verify("HASH01", "pw301"), -4);
    EXPECT_EQ(testdb::scalar("select coalesce(YHKL00, 'null') from BM_YGBM00 where YGBH00 = 302"), "null") << "no move";
    EXPECT_EQ(testdb::scalar("select DLMM00 from BM_YGBM00 where YGBH00 = 301"), EncodeOldCredential("old301"))
        << "the old form is what this system compares: it stays";
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PasswordVerify, TheMoveLeavesTheCallersUnitOfWorkAlone) {
    // An approver asked in the middle of a correction: the caller's pending write stays pending.
    ExecSql("insert into XT_ERROR0 (E_ID00, E_MSG0) values (-3021, 'pending')");
    setSystem("0", "0");
    setRoleSecret(302, "老密码");
    EXPECT_EQ(verifyAtThisDesk("OLD02", "老密码"), 302);
    EXPECT_EQ(testdb::scalar("select YHKL00 from BM_YGBM00 where YGBH00 = 302"), HashPassword(302, "老密码"));
    EXPECT_EQ(testdb::scalar("select MMXSF0 from XT_YYXT00 where XTDM00 = '4'"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ERROR0 where E_ID00 = -3021"), "0") << "not committed";
    EXPECT_NE(testdb::scalar("select coalesce(DLMM00, 'null') from BM_YGBM00 where YGBH00 = 302"), "null")
        << "another operator's old form is not cleared from this desk";
    EXPECT_TRUE(frmDB->DBHis.inTransaction());
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ERROR0 where E_ID00 = -3021"), "0");
}

// At another operator's desk the server compares nothing of his: his password is proved by his own
// login role, so a desk cannot try guesses against what is stored.
TEST_F(PasswordVerify, AnotherOperatorsPasswordIsProvedByHisOwnRole) {
    setRoleSecret(301, "pw301");
    const QString hash = HashPassword(301, "pw301");
    DbQuery& q = frmDB->qryCmd;
    q.SetSql(QString("select JG0000 from SF_XT_YHMM_CHECK('0', 'HASH01', '%1', '', '0', '0')").arg(hash));
    q.Open();
    EXPECT_EQ(q.FieldByName("JG0000").AsString(), "-") << "the stored hash is not compared for the cashier";
    q.Close();
    EXPECT_EQ(verifyAtThisDesk("HASH01", "pw301"), 301);
    EXPECT_EQ(verifyAtThisDesk("HASH01", "PW301"), -4);
    EXPECT_EQ(verifyAtThisDesk("HASH01", ""), -4);
    EXPECT_EQ(verifyAtThisDesk("OFF04", "pw304"), -1) << "a stopped operator is no approver";
    EXPECT_EQ(verifyAtThisDesk("nobody", "x"), -1);
    // his own session still learns about his own password
    connectAs(301);
    q.SetSql(QString("select JG0000 from SF_XT_YHMM_CHECK('0', 'HASH01', '%1', '', '0', '0')").arg(hash));
    q.Open();
    EXPECT_EQ(q.FieldByName("JG0000").AsString(), "1");
    q.Close();
    ExecSql("RollBack");
}

// The approver checks of the dialogs with the demo approver (DEMOSH, password in the demo list).
TEST_F(PasswordVerify, ApproverChecksAcceptTheDemoApprover) {
    const TLoginSession saved = LoginSession;
    LoginSession.SystemCode = "4";
    LoginSession.LoginId = "DEMO";
    LoginSession.LoginIdUpper = "DEMO";
    LoginSession.ParamCache = nullptr;
    LoadedParameters.SF_HKSFSH.clear();

    DialogHook::pushAnswer(QStringList{"demosh", "shenhe1234"});
    EXPECT_TRUE(CheckApprover("退费审核", "审核人"));
    EXPECT_EQ(shown().size(), 1) << "only the approver window";

    DialogHook::clear();
    DialogHook::pushAnswer(QStringList{"DEMOSH", "wrong"});
    EXPECT_FALSE(CheckApprover("退费审核", "审核人"));
    EXPECT_EQ(shown().last().text, "密码不对!");

    Tparameter cache;
    cache.append({"SF_TKSHR", "DEMOSH,SH09"});
    LoginSession.ParamCache = &cache;
    DialogHook::clear();
    DialogHook::pushAnswer(QStringList{"DemoSh", "shenhe1234"});
    EXPECT_TRUE(CheckApproverByParam("审核", "审核人", "SF_TKSHR", "N"));
    DialogHook::clear();
    DialogHook::pushAnswer(QStringList{"DEMO", "demo1234"});
    EXPECT_FALSE(CheckApproverByParam("审核", "审核人", "SF_TKSHR", "N")) << "not in the list";
    EXPECT_EQ(shown().last().text, "审核人不存在,请重新输入审核人胸卡号和密码!");

    // The login's check reads on the data module: its database errors reach the approver's caller.
    LoginSession.ParamCache = nullptr;
    frmDB->DBHis.close();
    DialogHook::pushAnswer(QStringList{"DEMOSH", "shenhe1234"});
    EXPECT_THROW(CheckApprover("退费审核", "审核人"), EDatabaseError);
    LoginSession = saved;
}

}  // namespace
}  // namespace test_passwordverify
