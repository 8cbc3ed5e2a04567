// The invoicing system's connection against the simulated library: the operator's account, the
// status texts of the window captions and the failures a clerk sees.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/kpjk/kpjk.h"
#include "printing/invoicingsystem.h"
#include "shell/credentials.h"
#include "testdb.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_invoicingsystem {
namespace {

class InvoicingSystem : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        savedSecrets_ = InstallationSecrets;
        InstallationSecrets.CredentialKey = "Tk7!pQ2@xZ9#aB";
        LoadedParameters.SF_KP_LJDLKPXTFS = 0;
        LoadedParameters.SF_KP_MZFPDYPLBH = " MZ01 ";
        LoginSession.LoginId = "clerk7";
        setenv("KAVREL_KPJK_DIR", QFile::encodeName(sim.path()).constData(), 1);
        SetKpjkLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libKpJk.so"));
        testdb::exec("delete from BM_KPYHDY");
        account("CLERK7", "kpuser7", "8801", "s3cret", "1");
        scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\n");
    }
    void TearDown() override {
        KpDisconnect();
        SetKpjkLibraryPath(QString());
        unsetenv("KAVREL_KPJK_DIR");
        testdb::exec("delete from BM_KPYHDY");
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        InstallationSecrets = savedSecrets_;
        DialogHook::clear();
        DialogHook::deactivate();
        DbTest::TearDown();
    }
    void account(const QString& xkh, const QString& user, const QString& tzh, const QString& password,
                 const QString& state) {
        const QString sealed = EncodeCredential(KpAccountCredentialId(), password);
        testdb::exec(QStringLiteral("insert into BM_KPYHDY (XKH000, USER00, TZH000, PWS000, SYZT00) values "
                                    "('%1', '%2', '%3', '%4', '%5')")
                         .arg(xkh, user, tzh, sealed, state));
    }
    void scenario(const QByteArray& text) { sim.write("kpjk-sim.ini", text); }
    QString simLog() const {
        QFile f(sim.file("kpjk-sim.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList boxes() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + "|" + s.text;
        return out;
    }
    TempFolder sim;
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    TInstallationSecrets savedSecrets_;
};

TEST_F(InvoicingSystem, ConnectsWithTheOperatorsOwnAccount) {
    EXPECT_EQ(KpConnect(), 1);
    EXPECT_TRUE(simLog().contains("PAdvConnect kpuser7 8801")) << simLog().toStdString();
    EXPECT_TRUE(boxes().isEmpty());

    // A wrong stored password is refused by the system, without a box of ours.
    testdb::exec("delete from BM_KPYHDY");
    account("clerk7", "kpuser7", "8801", "wrong", "1");
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_TRUE(boxes().isEmpty());

    // Without credentials when the site connects that way.
    LoadedParameters.SF_KP_LJDLKPXTFS = 1;
    EXPECT_EQ(KpConnect(), 1);
    EXPECT_TRUE(simLog().contains("PConnect\n"));
}

TEST_F(InvoicingSystem, AnOperatorWithoutAccountNeverConnectsAsTheLastOne) {
    ASSERT_EQ(KpConnect(), 1);
    LoginSession.LoginId = "clerk8";  // no row of their own
    account("clerk9", "kpuser9", "8809", "x", "0");
    DialogHook::clear();
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_EQ(simLog().count("PAdvConnect"), 1) << "the library is not asked with the previous account";
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("错误|")) << boxes()[0].toStdString();

    // An inactive account counts as none; a damaged password text too.
    LoginSession.LoginId = "clerk9";
    EXPECT_EQ(KpConnect(), 0);
    testdb::exec("update BM_KPYHDY set SYZT00 = '1', PWS000 = 'plain-text' where XKH000 = 'clerk9'");
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_EQ(simLog().count("PAdvConnect"), 1);
}

TEST_F(InvoicingSystem, CaptionTextsByMode) {
    EXPECT_EQ(KpConnectAndDescribe(0), "-连接开票系统成功!");
    EXPECT_EQ(KpConnectAndDescribe(1), "-连接开票系统成功!,当前可用票号:00001001");
    EXPECT_TRUE(simLog().contains("PGetCurPh MZ01")) << "the ticket type is trimmed";
    scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\ncard=KP-778\n");
    EXPECT_EQ(KpConnectAndDescribe(2), "-连接开票系统成功!开票卡号:KP-778,当前可用票号:00001001");
    EXPECT_TRUE(boxes().isEmpty());

    scenario("[scenario]\nconnect=refuse\n");
    EXPECT_EQ(KpConnectAndDescribe(1), "-连接开票系统失败！");
    EXPECT_EQ(boxes(), QStringList{"错误|连接开票系统失败！"});
}

TEST_F(InvoicingSystem, AMissingLibraryFailsTheOperationWithItsBox) {
    SetKpjkLibraryPath(sim.file("libKpJk.so"));
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_EQ(boxes(), QStringList{"错误|连接开票系统发生错误"});
    DialogHook::clear();
    EXPECT_EQ(KpGetCurrentTicketNo("MZ01"), "");
    EXPECT_EQ(boxes(), QStringList{"错误|取得开票系统当前票据号时发生错误，当前票据号为空"});
    DialogHook::clear();
    EXPECT_EQ(KpConnectAndDescribe(1), "-连接开票系统失败！");
    EXPECT_EQ(boxes(), (QStringList{"错误|连接开票系统发生错误", "错误|连接开票系统失败！"}));
    KpDisconnect();  // never loaded: nothing happens, nothing thrown
}

TEST(TicketText, PadsAndCutsToEightDigits) {
    EXPECT_EQ(ZeroPadLeft("12345", 8), "00012345");
    EXPECT_EQ(ZeroPadLeft("1234567890", 8), "34567890");
    EXPECT_EQ(ZeroPadLeft("12345678", 8), "12345678");
    EXPECT_EQ(ZeroPadLeft("", 3), "000");
    EXPECT_EQ(KpTicketText("MZ01", "12345"), "票据类型=MZ01|票据号=00012345");
}

}  // namespace
}  // namespace test_invoicingsystem
