/*
 * Checks the pop-up for prompts with its tray icon and timer, the notice board after the login,
 * and the font and colour texts for messages. Prompts come from XT_TSXX00 and notices from
 * XT_XTXX00; reading a prompt writes a row to XT_YHXXRZ, and later polls leave that prompt out. A
 * test writes rows, sets the department in LoginSession where it matters, then polls or opens the
 * board and looks at the widgets. Pop-up and timer exist once for the whole process, so TearDown
 * removes the one and stops the other.
 */
#include "foundation/appclock.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "shell/systemmessages.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace test_systemmessages {

namespace {

// Day counted from AppClock's today, in the form the date columns hold: if today is 2 March 2026,
// offset -1 gives 20260301.
QString dayText(int offset) { return AppClock::now().date().addDays(offset).toString("yyyyMMdd"); }

class SystemMessages : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        // Prompts are chosen by system and department, read prompts are logged under the
        // operator's number, and the greeting is built from his name and login id.
        LoginSession.SystemCode = "4";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "DEMO";
        LoginSession.DeptId = 15;
        clean();
    }
    void TearDown() override {
        delete UserMessageForm();
        MessageTimer()->stop();
        clean();
        DbTest::TearDown();
    }
    // Empties the message tables outright, not just the rows a test wrote, because the tests
    // compare exact counts.
    void clean() {
        testdb::exec("delete from XT_TSXX00; delete from XT_XTXX00; delete from XT_YHXXRZ; "
                     "delete from BM_TYZD00 where ZDMC00 = '消息系统字体颜色配置'; "
                     "delete from XT_XTCS00 where NAME00 in ('HT_SFQYXTXXTSGN', 'HT_XTXXTSSJJG', 'XTXXSFJXPX')");
    }
    // The departments are a comma list, and an empty one reaches them all. System -1 or kind 0
    // reaches every system, and negative validDays makes an expired prompt. %1 is used twice, so
    // prompt 2 carries the text 提示2.
    void prompt(int no, const QString& depts, const QString& system = "4", const QString& kind = "1", int validDays = 1) {
        testdb::exec(QString("insert into XT_TSXX00 (XH0000, XTDM00, CZYKSM, CZRQ00, XXNR00, YXQ000, XXXZ00, JSKSBH) "
                             "values (%1, '%2', '信息科', '%3', '提示%1', '%4', '%5', '%6')")
                         .arg(no).arg(system, dayText(0), dayText(validDays), kind, depts));
    }
    // A notice that is still valid is dated today, any other three days back: validDays 5 gives -5
    // < 0 and so offset 0, while -1 gives 1 and so offset -3, which puts the issue before the
    // expiry. The body is stored as the bytes of an HTML text.
    void notice(int no, int dept, int validDays, const QString& title, const QString& receivers = "") {
        testdb::exec(QString("insert into XT_XTXX00 (XH0000, XTDM00, YXQ000, TITLE0, XXNR00, XXNR01, FOOTER, CZYKS0, CZRQ00, JSKSBH) "
                             "values (%1, '-1', '%2', '%3', '内容%1', convert_to('<p>正文<b>%1</b></p>', 'UTF8'), '信息科 敬上', %4, '%5', '%6')")
                         .arg(no).arg(dayText(validDays), title).arg(dept).arg(dayText(-validDays < 0 ? 0 : -3), receivers));
    }
    // The poll has to come first: it fills qryMsg, and the pop-up is null until a poll has made
    // it.
    int pendingPrompts() {
        PollUserMessages();
        return UserMessageForm()->qryMsg.RecordCount();
    }
};

TEST_F(SystemMessages, PromptsReachTheirDepartmentsAndSystems) {
    prompt(1, "12,15");
    prompt(2, "");
    prompt(3, "5", "4");
    prompt(4, "", "9", "1");   // another system's
    prompt(5, "", "9", "0");   // every system's
    prompt(6, "", "-1", "1");
    prompt(7, "", "4", "1", -1);  // expired
    // Prompts 2, 5 and 6 reach every department. Departments 12 and 15 add prompt 1, and
    // department 5 adds prompt 3, which makes 4. Departments 1 and 115 stay at 3, because a
    // department must match a whole entry: neither the 1 in "12,15" nor the 15 in 115 counts.
    struct Case {
        int dept;
        int count;
    } cases[] = {{15, 4}, {12, 4}, {5, 4}, {1, 3}, {115, 3}};
    for (const Case& c : cases) {
        LoginSession.DeptId = c.dept;
        EXPECT_EQ(pendingPrompts(), c.count) << "department " << c.dept;
    }
}

TEST_F(SystemMessages, ReadingLogsEachPromptAndSwitchesTheIconOff) {
    prompt(1, "15");
    prompt(2, "");
    PollUserMessages();
    TFrmUserMessage* w = UserMessageForm();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->TrayIconOn());
    EXPECT_FALSE(w->isVisible()) << "announced, not shown";

    w->TrayDoubleClicked();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblTitle->text(), "演示收费员（DEMO），您好");
    EXPECT_EQ(w->lblMessage->text(), "提示1");
    EXPECT_EQ(w->lblSender->text(), "信息科    " + dayText(0));
    EXPECT_TRUE(w->ImgNext->isVisible());
    // Still on, since prompt 2 has been fetched but not read.
    EXPECT_TRUE(w->TrayIconOn());
    w->grab().save("/tmp/kavrel-user-message.png");
    // Opening the pop-up logs the prompt on show at once, and only that one: number 1, system 4,
    // department 15, operator 1, today's date and a time of eight characters.
    EXPECT_EQ(testdb::scalar("select string_agg(XH0000 || '/' || XTDM00 || '/' || JSKSBH || '/' || JSYGBH || '/' || "
                             "(JSRQ00 = to_char(now(), 'YYYYMMDD'))::text || '/' || length(JSSJ00), ',') from XT_YHXXRZ"),
              "1/4/15/1/true/8");

    QTest::mouseClick(w->ImgNext, Qt::LeftButton);
    EXPECT_EQ(w->lblMessage->text(), "提示2");
    EXPECT_FALSE(w->ImgNext->isVisible());
    EXPECT_TRUE(w->ImgNextDisable->isVisible());
    EXPECT_FALSE(w->TrayIconOn()) << "the last prompt was read";
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHXXRZ where JSYGBH = 1"), "2");

    QTest::mouseClick(w->ImgClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    PollUserMessages();
    EXPECT_FALSE(w->TrayIconOn()) << "nothing new";
    EXPECT_EQ(w, UserMessageForm()) << "one pop-up for the run";

    // Read in department 15 only: another department of the operator sees them again.
    LoginSession.DeptId = 12;
    // Prompt 1 was addressed to department 15 alone, so only prompt 2 comes up again here.
    EXPECT_EQ(pendingPrompts(), 1);
    LoginSession.DeptId = 15;
    prompt(3, "");
    PollUserMessages();
    EXPECT_TRUE(w->TrayIconOn()) << "a new prompt";
}

// The read log is a journal of its own: it does not end the work the main session has open.
TEST_F(SystemMessages, ReadLogLeavesTheOpenUnitAlone) {
    prompt(1, "");
    PollUserMessages();
    ExecSql("insert into XT_YHCS00 (YGBH00, NAME00, VALUE0) values (1, 'MSGTEST', 'open')");
    UserMessageForm()->TrayDoubleClicked();
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHXXRZ"), "1");
    // Had the log shared the main session's transaction, this would take the log row along; had
    // writing the log committed that transaction, MSGTEST would survive.
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHCS00 where NAME00 = 'MSGTEST'"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YHXXRZ"), "1");
}

TEST_F(SystemMessages, TimerFollowsTheParameters) {
    StartMessageTimer();
    EXPECT_FALSE(MessageTimer()->isActive()) << "switch missing: off";
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('HT_SFQYXTXXTSGN', 'Y')");
    StartMessageTimer();
    EXPECT_TRUE(MessageTimer()->isActive());
    EXPECT_EQ(MessageTimer()->interval(), 10000) << "interval missing: 10 s";
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('HT_XTXXTSSJJG', '50')");
    for (int i = 0; i < 3; ++i) StartMessageTimer();  // lock and unlock three times
    // A call on a running timer takes over the new interval, and the next check shows that it is
    // still the same single timer.
    EXPECT_EQ(MessageTimer()->interval(), 50);
    EXPECT_EQ(qApp->findChildren<QTimer*>("MessageTimer").size(), 1);
    prompt(1, "");
    ASSERT_TRUE(QTest::qWaitFor([] { return UserMessageForm() != nullptr; }, 20000)) << "the tick made the pop-up";
    EXPECT_TRUE(UserMessageForm()->TrayIconOn());
    // Stopped by hand, so the last check shows that StartMessageTimer does not start it again with
    // a bad interval.
    MessageTimer()->stop();
    testdb::exec("update XT_XTCS00 set VALUE0 = 'soon' where NAME00 = 'HT_XTXXTSSJJG'");
    StartMessageTimer();
    EXPECT_FALSE(MessageTimer()->isActive()) << "an interval that is no number leaves the check off";
}

TEST_F(SystemMessages, BoardAfterLoginShowsTheValidNotices) {
    ShowUnreadSystemMessages("4");
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << "no prompts: no board";
    // The board opens only if a prompt is waiting; the notices are merely what it then shows.
    prompt(1, "");
    notice(10, 1001, 5, "门诊系统升级通知");
    notice(11, 1002, 5, "挂号处通知", "12,15");
    notice(12, 1001, 5, "别的科室的", "3");
    notice(13, 1002, -1, "去年的通知");
    testdb::exec("insert into BM_TYZD00 (NBBH00, ZDMC00, BZ0000, MC0000) values (900001, '消息系统字体颜色配置', '宋体,12号,Bold', 'clNavy')");
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('XTXXSFJXPX', 'Y')");
    QString text, expiredText, deptText;
    QStringList depts;
    QFont font;
    // The call below returns only after the board is closed, so the driver copies out what it
    // showed for the checks that follow.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* f = qobject_cast<TFrmXT_Message*>(d);
        ASSERT_NE(f, nullptr);
        text = f->memMessage->toPlainText();
        font = f->memMessage->font();
        EXPECT_TRUE(f->memMessage->isReadOnly());
        for (int i = 0; i < f->cmbDept->count(); ++i) depts << f->cmbDept->itemText(i);
        f->grab().save("/tmp/kavrel-message-board.png");
        // Chooses by the department's number, not by the name on show.
        f->cmbDept->SelectValue("1002");
        deptText = f->memMessage->toPlainText();
        // Back to --全部-- first, so that the expired view is not narrowed to department 1002.
        f->cmbDept->setCurrentIndex(0);
        f->chkExpired->setChecked(true);
        expiredText = f->memMessage->toPlainText();
        f->close();
    });
    ShowUnreadSystemMessages("4");
    // Both notices carry today's date, so the day alone does not settle the order: number 11
    // stands above number 10.
    EXPECT_TRUE(text.indexOf("挂号处通知") < text.indexOf("门诊系统升级通知")) << "newest first";
    // The HTML body appears as plain text: the paragraph with the bold number becomes 正文10.
    EXPECT_TRUE(text.contains("发布科室:门诊收费处\n内容10\n正文10\n信息科 敬上\n" + QString(73, '-'))) << text.toStdString();
    EXPECT_FALSE(text.contains("别的科室的"));
    EXPECT_FALSE(text.contains("去年的通知"));
    EXPECT_EQ(depts, (QStringList{"--全部--", "门诊收费处", "挂号处"}));
    EXPECT_TRUE(deptText.contains("挂号处通知") && !deptText.contains("门诊系统升级通知"));
    EXPECT_TRUE(expiredText.contains("去年的通知") && !expiredText.contains("门诊系统升级通知"));
    EXPECT_EQ(font.family(), "宋体");
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_TRUE(font.bold());
}

TEST(MessageFont, FontTextsAndColourNames) {
    // A text holds family, size followed by 号, and style words. A size that is missing or no
    // number, as in "黑体,号" or "仿宋,x9号", gives 11, and an empty text gives 宋体 at 11. The blank
    // before Italic does no harm.
    struct Case {
        QString text;
        QString family;
        int size;
        bool bold, italic;
    } cases[] = {
        {"", "宋体", 11, false, false},
        {"宋体,12号,Bold", "宋体", 12, true, false},
        {"黑体,号", "黑体", 11, false, false},
        {"楷体,14号,Bold, Italic", "楷体", 14, true, true},
        {"仿宋,x9号", "仿宋", 11, false, false},
    };
    for (const Case& c : cases) {
        const QFont f = MessageFontFromText(c.text);
        EXPECT_EQ(f.family(), c.family) << c.text.toStdString();
        EXPECT_EQ(f.pointSize(), c.size) << c.text.toStdString();
        EXPECT_EQ(f.bold(), c.bold) << c.text.toStdString();
        EXPECT_EQ(f.italic(), c.italic) << c.text.toStdString();
    }
    EXPECT_EQ(MessageColourFromName("clRed"), QColor(255, 0, 0));
    // The number holds blue, green and red from the high end to the low one after its leading 00,
    // so FF stands for blue.
    EXPECT_EQ(MessageColourFromName("$00FF0000"), QColor(0, 0, 255));
    // An unknown name gives black.
    EXPECT_EQ(MessageColourFromName("nonsense"), QColor(0, 0, 0));
}

}  // namespace

}  // namespace test_systemmessages
