/*
 * Checks how the wait for an insurance interface reply ends: accepted or rejected, which message
 * is shown, and what is left behind in state and files. The timer name passed to
 * RunInsuranceExchangeWait picks the rule by which the reply is judged. Some tests put a finished
 * reply in place first. Others start a simulator on the exchange folder, set its scenario, write a
 * request and then wait. The outcome is read from the return value, from InsuranceExchangeState
 * and from the dialogs DialogHook recorded, so the hook is cleared between runs that share a test.
 */
#include "insurancefixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

namespace test_splash {
using namespace insurance_fixture;

using WaitingWindow = ExchangeTest;

// Each timer's rule on a reply that is already there.
TEST_F(WaitingWindow, SuccessRules) {
    struct Case {
        const char* timer;
        QStringList reply;  // after "[section]" and "reply=TRUE"
        int result;
        QString title;  // of the failure message; empty: none shown
        QString message;
    } cases[] = {
        {"Timer_GouKa", {" true ", "valid0=TRUE"}, QDialog::Accepted, {}, {}},
        {"Timer_GouKa", {"success=TRUE", "valid0=FALSE", QStringLiteral("bnghyy=成功")}, QDialog::Accepted, {}, {}},
        {"Timer_YBGH", {"success=TRUE", "valid0=FALSE", QStringLiteral("bnghyy=成功"), "error=x"}, QDialog::Rejected,
         QStringLiteral("医保操作失败"), QStringLiteral("门诊挂号操作失败,原因:医保病人不允许在本院就诊,成功\r\n医保提示:x")},
        {"Timer_YBGH", {"success=FALSE", QStringLiteral("error=卡无效")}, QDialog::Rejected, QStringLiteral("门诊挂号刷卡"),
         QStringLiteral("门诊挂号操作失败,原因:医保接口操作失败,卡无效")},
        {"Timer_MZSF", {"success=TRUE", QStringLiteral("error=超限")}, QDialog::Rejected, QStringLiteral("医保操作失败"),
         QStringLiteral("门诊收费操作失败,原因:医保接口操作失败,超限")},
        // A reversal that says FALSE without a reason has not been done.
        {"Timer_SFCX", {"success=FALSE"}, QDialog::Rejected, QStringLiteral("医保操作失败"), QStringLiteral("医保接口操作失败,原因:")},
        {"Timer_SFCX", {"success=TRUE"}, QDialog::Accepted, {}, {}},
        {"TimerMZSF_YKTSK", {"success=FALSE", QStringLiteral("cardstatus= 正常 ")}, QDialog::Accepted, {}, {}},
        {"TimerMZSF_YKTSK", {"success=FALSE", "error=e1", QStringLiteral("cardstatus=挂失")}, QDialog::Rejected,
         QStringLiteral("一卡通刷卡操作失败"), QStringLiteral("一卡通刷卡失败,原因:接口返回错误信息:e1,一卡通状态:挂失")},
        {"Timer_GH00", {"success=TRUE", "valid0=FALSE", QStringLiteral("bnghyy=欠费")}, QDialog::Rejected,
         QStringLiteral("医保操作失败"), QStringLiteral("医保挂号操作失败,原因:欠费\r\n本次就诊费用需要全部自付")},
    };
    // A failed ASSERT in this loop returns from the whole test, so the later cases are not run; a
    // failed EXPECT lets them go on. The trace names the timer in either message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        DialogHook::clear();
        // Reset for each case, so the "1" expected after the wait must have been set during that
        // same run, whether it was accepted or rejected.
        LoginIniSettings.ReaderInInterface = "0";
        const QString timer = QLatin1String(c.timer);
        // The section has to fit the timer. Timer_GouKa and Timer_YBGH share [mzghsk] yet judge
        // differently: success=TRUE with valid0=FALSE is accepted by the first and rejected by the
        // second. A timer added to the table without a branch here falls through to [yktsk].
        const QString op = timer == "Timer_GouKa" || timer == "Timer_YBGH" ? QStringLiteral("[mzghsk]")
                           : timer == "Timer_MZSF"                          ? QStringLiteral("[mzsf]")
                           : timer == "Timer_SFCX"                          ? QStringLiteral("[mzsfcx]")
                           : timer == "Timer_GH00"                          ? QStringLiteral("[mzgh]")
                                                                            : QStringLiteral("[yktsk]");
        QStringList lines{op, "reply=TRUE"};
        lines += c.reply;
        // The entry " true " is a marker, not a reply line. Index 2 is the first entry after the
        // section and "reply=TRUE", so the first case is written as [mzghsk], reply=TRUE,
        // "success= true ", valid0=TRUE. It shows that lower case and surrounding blanks still
        // count as success.
        if (c.reply.value(0) == " true ") lines[2] = "success= true ";
        writeReply(lines);
        EXPECT_EQ(RunInsuranceExchangeWait(timer), c.result);
        EXPECT_EQ(LoginIniSettings.ReaderInInterface, "1");
        const auto details = shownOf("detail");
        if (c.title.isEmpty()) {
            EXPECT_TRUE(details.isEmpty());
        } else {
            ASSERT_EQ(details.size(), 1);
            EXPECT_EQ(details[0].title, c.title);
            EXPECT_EQ(details[0].text, c.message);
        }
    }
}

// With success=TRUE and an error text, Timer_MZCXZSF shows the text as a note and accepts, whereas
// Timer_MZSF in the table above rejects the same combination.
TEST_F(WaitingWindow, OverLimitChargeShowsTheNoteFirst) {
    writeReply({"[mzcxzsf]", "reply=TRUE", "success=TRUE", QStringLiteral("error=部分项目超限")});
    EXPECT_EQ(RunInsuranceExchangeWait("Timer_MZCXZSF"), QDialog::Accepted);
    const auto boxes = shownOf("box");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("医保提示:部分项目超限"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes[0].icon, IconQuestion);
    // A timer name that has no rule is rejected rather than accepted by default.
    EXPECT_EQ(RunInsuranceExchangeWait("no such timer"), QDialog::Rejected);
}

// The simulator's answers, as the cashier meets them.
TEST_F(WaitingWindow, AgainstTheSimulator) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    struct Case {
        const char* scenario;
        int result;
        QString error;  // the reply's error text afterwards
    } cases[] = {
        {"mode=normal", QDialog::Accepted, {}},
        {"mode=slow\ndelay=600", QDialog::Accepted, {}},
        {"mode=half\ndelay=500", QDialog::Accepted, {}},
        {"mode=wrongsection", QDialog::Rejected, QStringLiteral("接口文件类型不对！")},
        {"mode=error\nerror=ORA-20225: 医保中心拒绝该交易", QDialog::Rejected, QStringLiteral("ORA-20225: 医保中心拒绝该交易")},
        {"mode=truncated", QDialog::Rejected, QStringLiteral("接口文件不完整！")},
        {"mode=notgbk", QDialog::Rejected, QStringLiteral("接口文件编码不对！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        DialogHook::clear();
        // The case text goes directly under [scenario] and may span lines: the second case yields
        // mode=slow, then delay=600, before [values] begins. The card values are offered in every
        // round, including those that must fail.
        scenario(QStringLiteral("[scenario]\n") + QString::fromUtf8(c.scenario) +
                 QStringLiteral("\n[values]\ncardno=Y1234567890\ngrzhye=88.8\n"));
        ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), ""));
        EXPECT_EQ(RunInsuranceExchangeWait("Timer_GouKa"), c.result);
        // Checked on success too, where the error text must be empty and not carried over from an
        // earlier round.
        EXPECT_EQ(InsuranceExchangeState.value("error"), c.error);
        if (c.result == QDialog::Accepted) {
            // The half-written reply was read only once it was whole.
            EXPECT_EQ(InsuranceExchangeState.value("cardno"), "Y1234567890");
            EXPECT_EQ(InsuranceExchangeState.value("grzhye"), "88.8");
            EXPECT_TRUE(shownOf("detail").isEmpty());
        } else {
            EXPECT_EQ(shownOf("detail").size(), 1);
        }
    }
}

// A reply that never comes: the wait ends by itself, withdraws the request and leaves the
// exception record of the charge for the next one; the operator may also cancel at once.
TEST_F(WaitingWindow, NoReplyEndsWithCancel) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=silent\n");
    // Put there beforehand so that the checks below can tell that neither the time-out nor the
    // cancel removes it.
    tmp.write("YBJK/request_ycjl.ini", gbkLines({"[BRXX]", "brid00=1"}));
    InsuranceWaitTimeoutSeconds = 1;
    // The charge written before the exchange stays the caller's to undo: nothing is kept.
    ExecSql("insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (9, 'T', 'charge under way')");
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊收费_冲销"), ""));
    QElapsedTimer t;
    // Started after the request is written, so only the wait is measured. The limit of 5000 ms
    // leaves ample room above the time-out of 1 second.
    t.start();
    EXPECT_EQ(RunInsuranceExchangeWait("Timer_SFCX"), QDialog::Rejected);
    EXPECT_LT(t.elapsed(), 5000);
    // The wait must neither commit nor roll back the caller's transaction. It is still open here,
    // the test ends it itself, and the count of 0 then proves that the inserted row had not been
    // committed on the way.
    EXPECT_TRUE(db->DBHis.inTransaction());
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YBBRLB where YBLB00 = 'T'"), "0");
    auto boxes = shownOf("box");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("医保接口失败,原因:医保接口程序在1秒内没有应答!"));
    EXPECT_FALSE(QFile::exists(file("request.txt")));
    EXPECT_TRUE(QFile::exists(file("request_ycjl.ini")));

    DialogHook::clear();
    // Raised far above the 5000 ms limit checked below, so a quick return can only come from the
    // click and not from the time-out.
    InsuranceWaitTimeoutSeconds = 60;
    ASSERT_TRUE(WriteInsuranceRequest(QStringLiteral("门诊收费_冲销"), ""));
    // Queued before the wait starts, because the call does not return until the wait is over. The
    // ASSERT inside leaves only the lambda, not the test.
    DialogHook::pushDriver([](QWidget* w) {
        auto* cancel = w->findChild<QToolButton*>("SpeedButton1");
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->toolTip(), QStringLiteral("取消医保接口操作"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    t.restart();
    EXPECT_EQ(RunInsuranceExchangeWait("Timer_SFCX"), QDialog::Rejected);
    EXPECT_LT(t.elapsed(), 5000);
    boxes = shownOf("box");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("医保接口失败,原因:用户取消医院系统的医保接口操作!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
    EXPECT_EQ(boxes[0].icon, IconQuestion);
    EXPECT_TRUE(QFile::exists(file("request_ycjl.ini")));
}

// After a failed swipe no caller reads the previous patient's values.
TEST_F(WaitingWindow, FailedSwipeClearsTheReply) {
    param("SFYBZHYE", "N");
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    int prompts = 0;
    // Adds up the kinds passed in rather than counting calls, so the 4 expected below is the sum
    // over both swipes.
    InsuranceInsertCardPrompt = [&prompts](int kind) { prompts += kind; };
    scenario("[scenario]\nmode=normal\n[values]\ngrzhye=500\n");
    EXPECT_TRUE(SwipeInsuranceCard());
    EXPECT_EQ(InsuranceExchangeState.value("grzhye"), "500");
    // The first swipe left grzhye=500 in the shared state. This one fails, and both values must
    // then read as empty, or a caller could take the earlier balance for the current patient's.
    scenario("[scenario]\nmode=error\n");
    EXPECT_FALSE(SwipeInsuranceCard());
    EXPECT_TRUE(InsuranceExchangeState.value("grzhye").isEmpty());
    EXPECT_TRUE(InsuranceExchangeState.value("cardno").isEmpty());
    EXPECT_EQ(prompts, 4);
    // The hook is global and holds a reference to the local counter, so it has to be removed
    // before the test returns.
    InsuranceInsertCardPrompt = nullptr;
    // Switched off: nothing is asked of the interface.
    param("SFYBZHYE", "Y");
    EXPECT_FALSE(SwipeInsuranceCard());
}

}  // namespace test_splash
