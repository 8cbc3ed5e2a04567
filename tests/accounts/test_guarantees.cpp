// Guarantees and allowed arrears through their windows: the dialog's checks, a guarantee registered
// with its notice, arrears that ask nothing, a cancellation and the expiry that end a record once.
#include "accounts/guaranteewindows.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/session.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
#include "printing/reportlayer.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace test_guarantees {

// Checks guarantees from the input rule up to the printed notice. The input rule is tested alone;
// the windows are then driven through their own methods, with message boxes caught and answered by
// DialogHook, and the outcome is read back from the database. The figure that ties the steps
// together is YXQFJE on the account of patient 9571: registering raises it, cancelling and expiry
// lower it. Answers must be queued before the click that asks for them.
TEST(GuaranteeInputs, AmountAndDeadline) {
    // A fixed moment handed to the check as the current time, so the deadlines do not depend on
    // the clock of the machine.
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 0, 0));
    // Covers both sides of each border: zero is accepted while -5 has a message of its own, and a
    // deadline 60 seconds back is refused while one 60 seconds ahead passes. 0.001 and 1e9 are
    // numbers but get the same message as letters.
    struct {
        const char* amount;
        QDateTime deadline;
        const char* error;
    } cases[] = {
        {"", now.addDays(1), "请输入金额!"},
        {"abc", now.addDays(1), "请输入正确的担保金额!"},
        {"1e9", now.addDays(1), "请输入正确的担保金额!"},
        {"0.001", now.addDays(1), "请输入正确的担保金额!"},
        {"-5", now.addDays(1), "金额不能为负的,请重新输入金额!"},
        {"0", now.addDays(1), ""},
        {"200", now.addSecs(-60), "请重新输入截止时间,系统要求截止时间不能小于当前时间!"},
        {"200", now.addSecs(60), ""},
    };
    for (const auto& c : cases) {
        Money m;
        EXPECT_EQ(GuaranteeInputError(c.amount, m, c.deadline, now), QString::fromUtf8(c.error)) << c.amount;
    }
}

class Guarantees : public DbTest {
protected:
    // Rows are deleted before they are inserted, so leftovers of an earlier run cannot collide.
    // The approver's password is stored in the form ScrambleText gives it, while the tests type it
    // in plain.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // Keeps the notice printed after a registration from opening a preview during the test;
        // TearDown switches previews back on.
        SetPreviewsHidden(true);
        saved_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        // 孙一 (9571, card G9571) with an account; approver 1 approves guarantees with password
        // "db1", approver 9 arrears without one
        testdb::exec(QStringLiteral(
            "delete from SF_BRDB00 where BRID00 = 9571; delete from SF_BRZHXX where BRID00 = 9571;"
            " delete from IC_YHXX00 where BRID00 = 9571; delete from BM_BRXXB0 where BRID00 = 9571;"
            " delete from ZY_DBQXB0 where YGBH00 in (1, 9);"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, MRN000, TYDWMC)"
            " values (9571, 'R9571', '孙一', '男', 1, 'BA9571', '示范机械厂');"
            " insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0) values ('G9571', 'SLE4442', '1', 9571, '0');"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, YXQFJE) values (9571, 1, 0, 0, 0);"
            " insert into ZY_DBQXB0 (YGBH00, BZ0000, DBKL00) values (1, '1', '%1'), (9, '2', '')")
                         .arg(ScrambleText("db1")));
    }
    void TearDown() override {
        LoginSession = saved_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString boxes() { return ShownBoxes(); }
    // The arrears the account currently allows, as text with two decimals so that it can be
    // compared literally. Guarantees and plain arrears both add to this one figure.
    static QString arrears() { return testdb::scalar("select round(YXQFJE, 2)::text from SF_BRZHXX where BRID00 = 9571 and JFLBID = 1"); }
    // Fills a dialog up to the point of pressing OK and leaves that to the caller, who also owns
    // the returned object. The mode is set first, and the tests rely on the first approver offered
    // being the one that SetUp created for that mode.
    static TfrmZYSF_DanBao_ADD000* dialog(const QString& mode, const QString& amount, const QString& password) {
        auto* d = new TfrmZYSF_DanBao_ADD000;
        d->SetMode(mode);
        d->edICKH00->setText("G9571");
        d->FindPatient();
        d->cbApprover->setCurrentIndex(0);
        d->edDBJE00->setText(amount);
        d->edKL0000->setText(password);
        return d;
    }
    TLoginSession saved_;
};

TEST_F(Guarantees, RegisteredWithTheApproversPasswordAndCancelledOnce) {
    // a card nobody holds finds no patient
    {
        std::unique_ptr<TfrmZYSF_DanBao_ADD000> d(dialog("担保", "100", "db1"));
        // Drops the boxes shown while the dialog was being filled, so that only the failed search
        // is compared.
        DialogHook::clear();
        d->edICKH00->setText("G9571X");
        d->FindPatient();
        EXPECT_EQ(boxes(), "提示:系统查找不到该病人的详细信息!");
        // The dialog had already found 孙一, so this shows that a failed search also clears the
        // previous patient.
        EXPECT_TRUE(d->edBRBLH0->text().isEmpty());
    }
    // the patient as the card finds him, and the approver's badge number and department
    {
        std::unique_ptr<TfrmZYSF_DanBao_ADD000> d(dialog("担保", "100", "db1"));
        EXPECT_EQ(QStringList({d->edBRXM00->text(), d->edBRXB00->text(), d->edBRBLH0->text(), d->edMRN000->text(),
                               d->edFBMC00->text(), d->edTYDWMC->text()}),
                  QStringList({"孙一", "男", "R9571", "BA9571",
                               testdb::scalar("select FBMC00 from BM_BRFBB0 where FBBH00 = 1"), "示范机械厂"}));
        // Staff data are not inserted by this fixture, so the expected values are looked up and
        // not written out.
        EXPECT_EQ(d->edXKH000->text(), testdb::scalar("select XKH000 from BM_YGBM00 where YGBH00 = 1"));
        EXPECT_EQ(d->edBMMC00->text(), testdb::scalar("select coalesce(BMMC00, '') from VW_ZY_DBQXB0 where YGBH00 = 1 and BZ0000 = '1'"));
        EXPECT_EQ(d->gbApprover->title(), "担保审核人信息");
        SaveWindowShot(*d, "guarantee-dialog.png");
    }
    // a wrong password, and a password typed for an approver without one, are refused at the server
    for (const auto& [mode, password] : {std::pair{"担保", "xx"}, std::pair{"欠费", "something"}}) {
        DialogHook::clear();
        std::unique_ptr<TfrmZYSF_DanBao_ADD000> d(dialog(mode, "100", password));
        d->btnOKClick();
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // A QDialog that was never accepted also reports Rejected, so this text is what proves
        // that the password was the reason.
        EXPECT_TRUE(boxes().contains("口令不正确！")) << boxes().toStdString();
    }
    EXPECT_EQ(arrears(), "0.00");
    // a guarantee, with the notice asked for
    DialogHook::clear();
    // Queued ahead of the click because the question about the notice is asked and answered inside
    // btnOKClick.
    DialogHook::pushAnswer(true);
    std::unique_ptr<TfrmZYSF_DanBao_ADD000> d(dialog("担保", "200", "db1"));
    d->btnOKClick();
    EXPECT_EQ(d->result(), QDialog::Accepted) << boxes().toStdString();
    EXPECT_TRUE(boxes().contains("是否要打印担保责任通知单")) << boxes().toStdString();
    // arrears ask nothing
    DialogHook::clear();
    std::unique_ptr<TfrmZYSF_DanBao_ADD000> a(dialog("欠费", "50", ""));
    a->btnOKClick();
    EXPECT_EQ(a->result(), QDialog::Accepted) << boxes().toStdString();
    EXPECT_FALSE(boxes().contains("通知单"));
    // 200 from the guarantee plus 50 from the arrears; the refused attempts added nothing.
    EXPECT_EQ(arrears(), "250.00");
    // Saving must not leave writes pending in an open transaction on the shared connection.
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());

    // the guarantee list cancels its record; a second cancel finds it ended
    auto* w = new TfrmZYSF_DanBaoCir;
    w->show();
    w->edICKH00->setText("G9571");
    w->List();
    // Only the guarantee of 200 is listed; the arrears of 50 registered for the same patient do
    // not appear here.
    ASSERT_EQ(w->grid->rowCount(), 1) << boxes().toStdString();
    EXPECT_EQ(w->grid->item(0, 3)->text(), "200.00");
    SaveWindowShot(*w, "guarantee-list.png");
    DialogHook::pushAnswer(true);
    w->CancelClick();
    // 250 less the cancelled 200.
    EXPECT_EQ(arrears(), "50.00");
    EXPECT_EQ(w->grid->rowCount(), 0);
    // Changing the filter is enough to reload the grid; List is not called again.
    w->ckZYD->setChecked(false);  // the ended record stays visible, drawn in red
    ASSERT_EQ(w->grid->rowCount(), 1);
    DialogHook::clear();
    w->CancelClick();
    EXPECT_TRUE(boxes().contains("您所选择的设置担保的记录已失效！")) << boxes().toStdString();
    // A second deduction would have given -150.00, so the refused cancel left the figure alone.
    EXPECT_EQ(arrears(), "50.00");
    delete w;
}

TEST_F(Guarantees, ExpiryEndsARecordOnceAndLowersTheArrears) {
    // The allowance of 110 is the sum of both records, 80 and 30. The second one carries today's
    // date with the time 00:00:01, which has normally passed when the test runs, so it shows that
    // the date decides and not the time.
    testdb::exec("insert into SF_BRDB00 (DBID00, BRID00, JFLBID, SSLB00, DBJE00, DBJSRQ, DBJSSJ, SFYX00) values"
                 " (95711, 9571, 1, '2', 80, to_char(current_date - 1, 'YYYYMMDD'), '23:59:59', 'Y'),"
                 " (95712, 9571, 1, '2', 30, to_char(current_date, 'YYYYMMDD'), '00:00:01', 'Y');"
                 " update SF_BRZHXX set YXQFJE = 110 where BRID00 = 9571");
    ExecSql("call SP_SF_BRDB00_CIR000()");
    // The repeated run must find the first record already ended. It leaves 110 - 80 = 30, where a
    // second deduction would give -50.
    ExecSql("call SP_SF_BRDB00_CIR000()");
    // Ends the transaction of both runs before the results are read through testdb.
    ExecSql("commit");
    // yesterday's ends; today's stays in use until the next day
    EXPECT_EQ(arrears(), "30.00");
    // Ordered by DBID00, so N belongs to 95711 and Y to 95712.
    EXPECT_EQ(testdb::scalar("select string_agg(SFYX00, ',' order by DBID00) from SF_BRDB00 where BRID00 = 9571"), "N,Y");
}

TEST(GuaranteeNotice, TwoCopiesSideBySide) {
    TfrmZYSF_PrintDanBaoTZS notice("李主任", "孙一", "R9571", "200", QDate(2026, 12, 19));
    const ReportDocument doc = RenderReport(notice.Form());
    // Both copies have to fit on one page, and the code below reads only the first.
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_TRUE(doc.writePdf(QStringLiteral("/tmp/guarantee-notice.pdf")));  // for looking at
    QStringList texts;
    for (const auto& op : doc.pages.first().ops)
        if (op.kind == ReportOp::Text) texts << op.text;
    // Texts are joined with a separator, so a phrase is found only if the report draws it as part
    // of a single text. Each title occurs once because it names its copy, while the body lines
    // occur twice.
    const QString all = texts.join(u'|');
    EXPECT_EQ(all.count("担保责任通知单(通知联)"), 1);
    EXPECT_EQ(all.count("担保责任通知单(存根联)"), 1);
    for (const char* t : {"李主任同志：", "你于2026-12-19为姓名为孙一,",
                          "病历号为R9571的病人", "担保了200元！", "特此通知！", "门诊收费处"})
        EXPECT_EQ(all.count(QString::fromUtf8(t)), 2) << t << all.toStdString();
}

}  // namespace test_guarantees
