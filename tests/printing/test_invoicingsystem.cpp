// The invoicing system's connection against the simulated library: the operator's account, the
// status texts of the window captions and the failures a clerk sees.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/kpjk/kpjk.h"
#include "printing/invoicingsystem.h"
#include "shell/credentials.h"
#include "foundation/text/gbk.h"
#include "insurance/exchange.h"
#include "invoicingsim.h"
#include "testdb.h"

#include <QFileInfo>

#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>

namespace test_invoicingsystem {
namespace {

// The login session and the loaded parameters are globals that the tests change freely, so they
// are saved here and put back in TearDown. The stored account row and the simulator's scenario
// must agree on user, password and account number for a connection to succeed; tests break that
// agreement on purpose.
class InvoicingSystem : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        kp_.emplace();
        account("CLERK7", "kpuser7", "8801", "s3cret", "1");
        scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\n");
    }
    void TearDown() override {
        kp_.reset();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    void account(const QString& xkh, const QString& user, const QString& tzh, const QString& password,
                 const QString& state) {
        kp_->account(xkh, user, tzh, password, state);
    }
    void scenario(const QByteArray& text) { kp_->scenario(text); }
    // What the library was asked, as its simulator logged it. A missing log reads as empty text,
    // so a count of 0 also holds when the library was never called.
    QString simLog() const {
        QFile f(kp_->sim.file("kpjk-sim.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The boxes shown since the last clear, as "title|text", oldest first. Tests clear the hook
    // between steps so that a count covers one step only.
    QStringList boxes() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + "|" + s.text;
        return out;
    }
    std::optional<InvoicingSimSession> kp_;
    TLoadedParameters saved_;
    TLoginSession savedSession_;
};

TEST_F(InvoicingSystem, ConnectsWithTheOperatorsOwnAccount) {
    EXPECT_EQ(KpConnect(), 1);
    EXPECT_TRUE(simLog().contains("PAdvConnect kpuser7 8801")) << simLog().toStdString();
    EXPECT_TRUE(boxes().isEmpty());

    // A wrong stored password is refused by the system, without a box of ours.
    testdb::exec("delete from BM_KPYHDY");
    // The row is now spelled in lower case while the login stays the same, and it is still found:
    // a missing account would have raised a box, as the next test shows. So the refusal here comes
    // from the password alone.
    account("clerk7", "kpuser7", "8801", "wrong", "1");
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_TRUE(boxes().isEmpty());

    // Without credentials when the site connects that way.
    LoadedParameters.SF_KP_LJDLKPXTFS = 1;
    // The stored password is still the wrong one, so success shows that it plays no part in this
    // way of connecting. The line break after the call's name in the log shows that no arguments
    // were passed.
    EXPECT_EQ(KpConnect(), 1);
    EXPECT_TRUE(simLog().contains("PConnect\n"));
}

TEST_F(InvoicingSystem, AnOperatorWithoutAccountNeverConnectsAsTheLastOne) {
    // This first connection is the point of the test: it leaves an account in use that a later,
    // failed lookup could fall back on. The log must therefore stay at one PAdvConnect to the end.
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
    // The account is switched to active here, so that the unreadable password text is the only
    // reason left for the refusal.
    testdb::exec("update BM_KPYHDY set SYZT00 = '1', PWS000 = 'plain-text' where XKH000 = 'clerk9'");
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_EQ(simLog().count("PAdvConnect"), 1);
}

TEST_F(InvoicingSystem, CaptionTextsByMode) {
    EXPECT_EQ(KpConnectAndDescribe(0), "-连接开票系统成功!");
    // The scenario starts at 1001 and the caption shows the number padded to eight digits. Mode 0
    // leaves the ticket number out and mode 2 adds the card number in front of it.
    EXPECT_EQ(KpConnectAndDescribe(1), "-连接开票系统成功!,当前可用票号:00001001");
    EXPECT_TRUE(simLog().contains("PGetCurPh MZ01")) << "the ticket type is trimmed";
    scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=1001\ncard=KP-778\n");
    EXPECT_EQ(KpConnectAndDescribe(2), "-连接开票系统成功!开票卡号:KP-778,当前可用票号:00001001");
    EXPECT_TRUE(boxes().isEmpty());

    scenario("[scenario]\nconnect=refuse\n");
    // KpConnect itself says nothing when the system refuses; the box comes from this caller. When
    // the library cannot be used at all, KpConnect has a box of its own, and the next test
    // therefore sees two.
    EXPECT_EQ(KpConnectAndDescribe(1), "-连接开票系统失败！");
    EXPECT_EQ(boxes(), QStringList{"错误|连接开票系统失败！"});
}

TEST_F(InvoicingSystem, AMissingLibraryFailsTheOperationWithItsBox) {
    // The path is set to a name in the simulator's own folder where no library lies, so loading
    // fails whatever is installed on the machine.
    SetKpjkLibraryPath(kp_->sim.file("libKpJk.so"));
    EXPECT_EQ(KpConnect(), 0);
    EXPECT_EQ(boxes(), QStringList{"错误|连接开票系统发生错误"});
    DialogHook::clear();
    EXPECT_EQ(KpGetCurrentTicketNo("MZ01"), "");
    EXPECT_EQ(boxes(), QStringList{"错误|取得开票系统当前票据号时发生错误，当前票据号为空"});
    DialogHook::clear();
    EXPECT_EQ(KpConnectAndDescribe(1), "-连接开票系统失败！");
    // In order: first KpConnect's box about the error, then the caption routine's box about the
    // failed connection.
    EXPECT_EQ(boxes(), (QStringList{"错误|连接开票系统发生错误", "错误|连接开票系统失败！"}));
    KpDisconnect();  // never loaded: nothing happens, nothing thrown
}

// Both numbers lie inside the range 7207000000000 to 7207999999999 that cleanup() deletes. A test
// needing another settlement adds a small offset, such as kJz + 1, to stay within it.
constexpr qint64 kJz = 7207000000001, kPj = 7207000000011;

// A settlement of a patient whose name carries a tab and an item name with a tag opener.
class InvoiceHandOver : public InvoicingSystem {
protected:
    // The cleanup also runs before the rows are added, since an aborted run may have left its own
    // behind. The reply values are cleared because a balance remembered from another test would
    // change the header of the invoice text.
    void SetUp() override {
        InvoicingSystem::SetUp();
        cleanup();
        LoadedParameters.SF_FPLXBZ0 = "1";
        LoadedParameters.SF_KP_SFQDZRXDTS = 200;
        LoadedParameters.SF_KP_CXZRSFZFYFP = "Y";
        LoginSession.OperatorName = "收费员甲";
        LoginSession.OperatorId = 7;
        InsuranceExchangeState.clear();
        settlement(kJz, kPj);
    }
    void TearDown() override {
        cleanup();
        InvoicingSystem::TearDown();
    }
    static void cleanup() {
        // Only this suite's numbers: the invoice suites' settlements lie above them.
        testdb::exec("delete from sf_zrkpqk; delete from SF_FYMX00 where DJH000 between 7207000000000 and 7207999999999;"
                     "delete from SF_BRFY00 where DJH000 between 7207000000000 and 7207999999999;"
                     "delete from SF_PJSYMX where PJH000 between 7207000000000 and 7207999999999;"
                     "delete from SF_PJSYQK where PJH000 between 7207000000000 and 7207999999999;"
                     "delete from SF_JZB000 where JZDH00 between 7207000000000 and 7207999999999;"
                     "delete from BM_BRXXB0 where BRID00 = 720701");
    }
    // Adds one settlement with its invoice: items of 10 and 2.5 that make up the 12.5 total, and a
    // zero item the text must drop. The fee lines are generated, each 2 at 2.5, and only the first
    // is marked as not insured. The patient is shared, so a second call leaves that row alone.
    static void settlement(qint64 jz, qint64 pj, int feeLines = 2) {
        testdb::exec(QStringLiteral(
                         "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBID00) values (720701, 'R720701', E'王\t五', 1, '0')"
                         " on conflict do nothing;"
                         "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00) values (%1, %2, 720701, '20261217', '09:30:00');"
                         "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, FPDYRQ, FPDYSJ, FYBJE0, BCKBCS)"
                         " values (%2, %2, 720701, '000000000777', 12.5, 12.5, '20261217', '09:31:00', 2.5, 3);"
                         "insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00) values (%2, 1, '西药费', 10), (%2, 5, '检查费', 2.5),"
                         " (%2, 6, '零', 0);"
                         "insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (%1, 720701, %1);")
                         .arg(jz)
                         .arg(pj));
        testdb::exec("call kv_pj_complete_papers()");
        testdb::exec(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00, SFYBXM)"
                                    " select %1, g, 1, case when g = 1 then '<&阿莫西林' else concat('药', g) end, 2.5, 2, 5, 1,"
                                    " case when g = 1 then 'N' else 'Y' end from generate_series(1, %2) g")
                         .arg(jz)
                         .arg(feeLines));
    }
    // The log in the order written, each row as two digits and the ticket. The first digit is 0
    // for a hand-over and 1 for a void, the second is 1 for success: "10:00001001" is a void of
    // that ticket that failed.
    static QString log() {
        return testdb::scalar("select string_agg(concat(pjzt00, cgbz00, ':', pjxh00), ',' order by zrkpid) from sf_zrkpqk");
    }
};

TEST_F(InvoiceHandOver, TheInvoiceTextByteForByte) {
    const QString text = KpBuildInvoiceText(kJz);
    const QByteArray bytes = gbk::encode(text);
    // The expected file is found from this source file's path, so the test does not depend on the
    // folder it is started in.
    QFile expected(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/golden/kp_invoice_text.txt");
    // With the variable set, the expected bytes are rewritten instead of compared, so such a run
    // proves nothing about the bytes; the checks on single fields below still apply.
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(bytes);
    } else {
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_EQ(bytes, expected.readAll());
    }
    EXPECT_TRUE(text.contains("姓名=王 五\t")) << "a tab in a value becomes a blank";
    EXPECT_TRUE(text.contains("项目名称=  阿莫西林\t")) << "so does a tag opener";
    EXPECT_TRUE(text.contains("非医保费用=2.5\t"));
    EXPECT_EQ(text.count("收费项目="), 2) << "the zero line is left out";

    // 250 fee lines: 200 go.
    testdb::exec("delete from SF_FYMX00 where DJH000 = 7207000000001");
    testdb::exec("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00) select 7207000000001, g, 1, 'x', 1, 1, 1"
                 " from generate_series(1, 250) g");
    // The limit is SF_KP_SFQDZRXDTS, set to 200 in SetUp. The call after this one asks for a
    // settlement that does not exist and gets an empty text, which the hand-over treats as a
    // failure.
    EXPECT_EQ(KpBuildInvoiceText(kJz).count("项目名称="), 200);
    EXPECT_EQ(KpBuildInvoiceText(kJz + 99), "");
}

// The header's balance, card fee and item codes by their parameters, and a health-check
// settlement condensed to one item and one list line.
TEST_F(InvoiceHandOver, FieldsByTheirParameters) {
    auto setClass = [](int c) { testdb::exec(QStringLiteral("update BM_BRXXB0 set FBBH00 = %1 where BRID00 = 720701").arg(c)); };
    // the reply's balance serves a fee class-3 patient; another class sends 0.00; none the invoice's
    const struct {
        const char* replied;
        int feeClass;
        const char* sent;
    } balances[] = {{"88.00", 3, "帐户余额=88.00\t"}, {"88.00", 1, "帐户余额=0.00\t"}, {"", 1, "帐户余额=0.00\t"}};
    for (const auto& b : balances) {
        setClass(b.feeClass);
        InsuranceExchangeState.clear();
        // An empty entry stands for a reply without a balance: the key is left unset instead of
        // being set to an empty text.
        if (*b.replied) InsuranceExchangeState.setValue("grzhye", b.replied);
        EXPECT_TRUE(KpBuildInvoiceText(kJz).contains(b.sent)) << b.sent;
    }
    InsuranceExchangeState.clear();

    // the card fee taken out of the non-insured amount, never below 0; codes with a leading 0 for class 3
    LoadedParameters.SF_KP_ICKFSFDDLC = "Y";
    // Points at item 1, whose 10 becomes the card fee. Taken from the non-insured 2.5 it would
    // give -7.5, so the text carries 0. Items 1 and 5 become 01 and 05 through the patient's class
    // 3.
    LoadedParameters.IC_SFDM = 1;
    LoadedParameters.SF_CSBSYBFPSFFKCL = "Y";
    setClass(3);
    const QString fee = KpBuildInvoiceText(kJz);
    EXPECT_TRUE(fee.contains("非医保费用=0\t")) << fee.toStdString();
    EXPECT_TRUE(fee.contains("IC卡费=10\t"));
    EXPECT_TRUE(fee.contains("收费项目=01\t金额=10.00\t收费项目=05\t金额=2.50\t"));
    LoadedParameters.SF_KP_ICKFSFDDLC = "N";
    LoadedParameters.SF_CSBSYBFPSFFKCL = "N";

    // fee class 99 with the health-check condensing: one item, one list line past the left-out item
    LoadedParameters.SF_TJPJDYSFTSXS = "Y";
    setClass(99);
    testdb::exec("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00, SFYBXM)"
                 " values (7207000000001, 0, 7, '体检减免', 1, 1, -1, 1, 'N');"
                 "delete from XT_XTCS00 where NAME00 in ('SF_TJPJDYXSFPBH', 'TJ_ZEJMXMID');"
                 "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_TJPJDYXSFPBH', '88'), ('TJ_ZEJMXMID', '7')");
    const QString check = KpBuildInvoiceText(kJz);
    // The parameter table is not covered by cleanup(), so these rows are removed before the
    // checks, and the patient goes back to class 1.
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_TJPJDYXSFPBH', 'TJ_ZEJMXMID');"
                 "delete from SF_FYMX00 where DJH000 = 7207000000001 and XH0000 = 0");
    setClass(1);
    EXPECT_EQ(check.count("收费项目="), 1) << check.toStdString();
    EXPECT_TRUE(check.contains("收费项目=88\t金额=12.50\t"));
    EXPECT_EQ(check.count("项目名称="), 1);
    EXPECT_TRUE(check.contains("项目名称=  阿莫西林\t单价=12.5\t数量=2\t金额=12.5\t是否医保=否\t"));
}

// The department sent is the one that treated the visit, not the clinic it was registered at.
TEST_F(InvoiceHandOver, TheDepartmentIsTheTreatingOne) {
    // The visit is tied to the invoice by the registration number 000000000777, which settlement()
    // also writes. Its two departments have different names, so the text shows which one was
    // taken.
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00) values (720791, '挂号门诊'), (720792, '治疗科室');"
                 "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHKS00, JZKS00) values (720790, '000000000777', 720701, 720791, 720792)");
    const QString text = KpBuildInvoiceText(kJz);
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 720790; delete from BM_BMBM00 where BMBH00 in (720791, 720792)");
    EXPECT_TRUE(text.contains("科室=治疗科室\t")) << text.toStdString();
}

TEST_F(InvoiceHandOver, HandOverVoidAndTheLogAroundThem) {
    ASSERT_EQ(KpConnect(), 1);
    const QString t1 = KpGetCurrentTicketNo("MZ01");
    ASSERT_EQ(t1, "00001001");
    KpTransferInvoice("MZ01", t1, 1, kJz);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(log(), "01:00001001");
    EXPECT_EQ(testdb::scalar("select PJXH00 from SF_PJSYQK where PJH000 = 7207000000011"), t1);
    QFile captured(kp_->sim.file("invoice_MZ01_00001001.txt"));
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    // The library received exactly the GBK bytes of the text, and building the text again after
    // the hand-over gives the same: the ticket now stored in the invoice does not change it.
    EXPECT_EQ(captured.readAll(), gbk::encode(KpBuildInvoiceText(kJz)));

    // A second hand-over while the ticket lives: refused before the library is asked.
    KpTransferInvoice("MZ01", KpGetCurrentTicketNo("MZ01"), 1, kJz);
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(simLog().count("PZrPj"), 1);

    // A failed void: the settlement cannot be handed over again (two live tickets).
    DialogHook::clear();
    scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[scenario]\nvoid=fail\n");
    EXPECT_FALSE(KpVoidInvoice("MZ01", t1, kJz));
    KpTransferInvoice("MZ01", KpGetCurrentTicketNo("MZ01"), 1, kJz);
    EXPECT_EQ(simLog().count("PZrPj"), 1);
    // The failed void keeps its row but does not free the settlement: the ticket still counts as
    // live, and the second hand-over adds no row.
    EXPECT_EQ(log(), "01:00001001,10:00001001");
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes()[1].contains("作废票据未成功")) << boxes()[1].toStdString();

    // Voided at last: a new ticket may be issued.
    DialogHook::clear();
    scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n");
    EXPECT_TRUE(KpVoidInvoice("MZ01", t1, kJz));
    KpTransferInvoice("MZ01", KpGetCurrentTicketNo("MZ01"), 1, kJz);
    // The whole story in order: 1001 handed over, its void failed, its void done, then 1002 handed
    // over. The refused attempts in between left nothing.
    EXPECT_EQ(log(), "01:00001001,10:00001001,11:00001001,01:00001002");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();

    // Voiding switched off: done, without the library and without a row.
    LoadedParameters.SF_KP_CXZRSFZFYFP = "N";
    // Still 2 calls in the log, the failed void and the successful one. The caller is told true,
    // so a site with voiding switched off is not held up by it.
    EXPECT_TRUE(KpVoidInvoice("MZ01", "00001002", kJz));
    EXPECT_EQ(simLog().count("PDelPj"), 2);
}

TEST_F(InvoiceHandOver, ATakenTicketOrALateReplyLeavesAFailedRow) {
    ASSERT_EQ(KpConnect(), 1);
    const QString shown = KpGetCurrentTicketNo("MZ01");
    // another desk takes the shown ticket meanwhile
    kp_->sim.write("counter_MZ01.txt", "1002\n");
    KpTransferInvoice("MZ01", shown, 1, kJz);
    EXPECT_EQ(log(), "00:00001001");
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("转入开票不成功|")) << boxes()[0].toStdString();
    // The ticket number goes into the invoice only after a success, so a failed hand-over leaves
    // it empty.
    EXPECT_EQ(testdb::scalar("select coalesce(PJXH00, '') from SF_PJSYQK where PJH000 = 7207000000011"), "");

    // no answer in time: failed, never success
    settlement(kJz + 1, kPj + 1);
    scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[scenario]\ndelayms=50\n");
    KpTransferInvoice("MZ01", KpGetCurrentTicketNo("MZ01"), 1, kJz + 1);
    EXPECT_EQ(testdb::scalar("select concat(pjzt00, cgbz00) from sf_zrkpqk where jzdh00 = 7207000000002"), "00");
    // an empty invoice text is logged failed and not sent
    DialogHook::clear();
    KpTransferInvoice("MZ01", "00001009", 1, kJz + 50);
    EXPECT_EQ(testdb::scalar("select concat(pjzt00, cgbz00, bz0000) from sf_zrkpqk where jzdh00 = 7207000000051"),
              "00发票内容为空，未转入");
    // The stale ticket and the late reply both reached the library; the empty text did not,
    // although it has a row in the log.
    EXPECT_EQ(simLog().count("PZrPj"), 2);
}

// A log row that cannot be written: the clerk is told in the log's own box and nothing is handed
// over or voided without its row.
TEST_F(InvoiceHandOver, NoLogRowNoHandOver) {
    ASSERT_EQ(KpConnect(), 1);
    // The constraint rejects a row carrying the simulator's first ticket, so the log insert fails
    // for the hand-over and for the void alike while the rest of the database keeps working.
    testdb::exec("alter table sf_zrkpqk add constraint kvt_no_log check (pjxh00 <> '00001001')");
    KpTransferInvoice("MZ01", KpGetCurrentTicketNo("MZ01"), 1, kJz);
    // The result is kept and checked later, because the constraint has to be dropped before any
    // check can end the test; left in place it would break the log for later tests.
    const bool voided = KpVoidInvoice("MZ01", "00001001", kJz);
    testdb::exec("alter table sf_zrkpqk drop constraint kvt_no_log");
    EXPECT_FALSE(voided);
    ASSERT_EQ(boxes().size(), 2) << boxes().join('|').toStdString();
    EXPECT_EQ(boxes()[0], "错误！|记录转入开票信息时发生错误");
    EXPECT_EQ(boxes()[1], "错误！|记录转入开票信息时发生错误");
    EXPECT_EQ(simLog().count("PZrPj"), 0);
    EXPECT_EQ(simLog().count("PDelPj"), 0);
    EXPECT_EQ(testdb::scalar("select count(*) from sf_zrkpqk"), "0");
}

TEST_F(InvoiceHandOver, ARegistrationIsLoggedUnderItsOwnNumber) {
    Tparameter cache;
    cache.append({"SF_KP_MZGHPDYPLBH", "GH01"});
    Tparameter* saved = LoginSession.ParamCache;
    // The session now points at a local object, so the old pointer must be back before this
    // function returns. The checks in between do not end the test early, which keeps that promise.
    LoginSession.ParamCache = &cache;
    // The number is stored padded with blanks to twelve characters and asked for without them. The
    // invoice text keeps the padding, while the log row holds the short form and 0 as its
    // settlement, since a registration has none.
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00) values (720799, 'A0000777    ', 720701, '20261217');"
                 "insert into SF_BRFY00 (DJH000, BRID00, MZID00) values (7207000000900, 720701, 720799);"
                 "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00) values (7207000000900, 1, 1, 6)");
    const QString text = KpBuildRegistrationInvoiceText("A0000777");
    EXPECT_TRUE(text.startsWith("<&票据><&票据头>姓名=王 五\t门诊号=A0000777    \t")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("</&收费项目></&票据>")) << "no fee list";
    KpTransferRegistrationInvoice("A0000777");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select concat(plbh00, '|', jzdh00, '|', ghh000, '|', cgbz00) from sf_zrkpqk"), "GH01|0|A0000777|1");
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 720799");
    LoginSession.ParamCache = saved;
}

TEST(TicketText, PadsAndCutsToEightDigits) {
    EXPECT_EQ(ZeroPadLeft("12345", 8), "00012345");
    // A number that is too long loses its leading digits: 1234567890 keeps its last eight,
    // 34567890.
    EXPECT_EQ(ZeroPadLeft("1234567890", 8), "34567890");
    EXPECT_EQ(ZeroPadLeft("12345678", 8), "12345678");
    EXPECT_EQ(ZeroPadLeft("", 3), "000");
    EXPECT_EQ(KpTicketText("MZ01", "12345"), "票据类型=MZ01|票据号=00012345");
}

}  // namespace
}  // namespace test_invoicingsystem
