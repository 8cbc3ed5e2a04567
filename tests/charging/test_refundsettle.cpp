// 退款(&Q) against the demo's settlements of today: 钱退款 paid 50.00 in cash (97911), 孙刷卡 50.00
// by bank card (97921), 严预交 40.00 from her prepayment account (97931), 孙八 30.00 from the
// e-wallet (97941). Each refund takes back a 治疗费 line; what the database writes, what goes back
// to which method, the refusals that write nothing, and the rows the payment dialog is given.
#include "../insurance/insurancefixture.h"
#include "ewalletdesk.h"
#include "charging/cashzf.h"
#include "charging/approvalprompt.h"
#include "charging/refundsettle.h"
#include "charging/refundwindow.h"
#include "shell/windowregistry.h"
#include "charging/employeescheme.h"
#include "charging/feecharge.h"
#include "charging/feegrid.h"
#include "foundation/db/dbquery.h"
#include "insurance/schemebridges.h"
#include "insurance/districtbridges.h"
#include "platform/hnbridge/hnbridge.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/loginini.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "foundation/paths.h"
#include "foundation/text/textscramble.h"
#include "insurance/frontserver.h"
#include "shell/credentials.h"
#include "printing/printframe.h"
#include "testdb.h"
#include "../printing/invoicingsim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_refundsettle {
namespace {

// Returns the single value of a query as text, so the checks below compare strings. A SQL boolean
// comes back as "1" when true, which is why comparisons expect "1"; where a query casts the
// boolean to text itself, the expected value is "true".
QString q(const QString& sql) { return testdb::scalar(sql); }


// Brings the demo patients back to their starting state: both script files are opened first, then
// everything the earlier refunds left is deleted, then the scripts are run. A missing script
// therefore stops the function before a row is touched. The ASSERTs end only this function; the
// calling SetUp or test goes on, marked as failed.
void resetDemoRefunds() {
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_refunds.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    QFile schemes(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_refunds_schemes.sql");
    ASSERT_TRUE(schemes.open(QIODevice::ReadOnly));
    // The demo patients whose rows are deleted by patient number. The e-wallet patient 6 is not
    // among them: his refund is found by settlement 97941 and visit 000000009794, so that other
    // settlements and fees of his stay. The list takes the place of each %1 in the statement
    // below.
    const QString ids = QString::fromLatin1("9791, 9792, 9793, 9795, 9788, 9789, 9786, 9787");
    // The order matters, because several deletes find their rows through tables that are deleted
    // later: invoice lines through the invoices, invoices, settlement lines and payments through
    // SF_JZB000, fee lines through SF_BRFY00. Deleting a parent first would leave its children
    // behind with nothing to find them by. The conditions on CXJZDH = 97941 catch the settlements
    // a refund of 97941 has added.
    testdb::exec(QStringLiteral(
                     "delete from SF_DZQBTK where BRID00 in (%1, 6); delete from SF_GYBB00 where BRID00 in (%1);"
                     " delete from SF_GTYBDJ where BRID00 in (%1); delete from SF_PYYBDJ where BRID00 in (%1);"
                     " delete from SF_PYJMYB where BRID00 in (%1); delete from SF_JMYBB0 where BRID00 in (%1);"
                     " delete from SF_GDYBJS where BRID00 in (%1);"
                     " delete from SF_PYMTCFMX where JZJLH0 = 'PYMZ20269788';"
                     " delete from SF_FYGZJL where BRID00 in (%1, 6);"
                     " delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 in (%1)"
                     "   or PJH000 = 97941 or FZPJH0 in (select PJH000 from SF_JZB000 where JZDH00 = 97941 or CXJZDH = 97941));"
                     " delete from SF_PJSYQK where BRID00 in (%1) or PJH000 = 97941"
                     "   or FZPJH0 in (select PJH000 from SF_JZB000 where CXJZDH = 97941);"
                     " delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 in (%1) or JZDH00 = 97941"
                     "   or CXJZDH = 97941);"
                     " delete from SF_BRJFB0 where BRID00 in (%1) or JZDH00 = 97941"
                     "   or JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = 97941);"
                     " delete from SF_JZB000 where BRID00 in (%1) or JZDH00 = 97941 or CXJZDH = 97941;"
                     " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in (%1)"
                     "   or MZH000 = '000000009794');"
                     " delete from SF_BRFY00 where BRID00 in (%1) or MZH000 = '000000009794';"
                     " delete from SF_BRXXB0 where GHID00 in (%1, 9794);"
                     " delete from SF_YBCXDJ where BRID00 = 9795; delete from BM_YBJS00 where BRID00 = 9795;"
                     " delete from SF_MZSF00_YBJK where BRID00 = 9795;"
                     " delete from SF_BRZHXX where BRID00 in (%1);"
                     " delete from IC_YHXX00 where BRID00 in (%1);"
                     " delete from BM_BRXXB0 where BRID00 in (%1);")
                     .arg(ids));
    // The scripts are run whole, the general refund data before the scheme data. The scheme
    // journals SF_PYYBCXJL and SF_GTYBCXJL are not in the delete above, and the retry tests depend
    // on that: a journal entry survives this reset while the refund it belongs to is gone.
    testdb::exec(QString::fromUtf8(demo.readAll()));
    testdb::exec(QString::fromUtf8(schemes.readAll()));
}

// The money of one patient's refund chain: the new settlement's lines sum to its total, the
// chain's payment lines to what the current settlement says was paid, no method got back more
// than it paid, and the account equals its movements.
void expectInvariants(qint64 patient, qint64 first) {
    // The chain holds the first settlement and the one of kind '2' that replaces it; the reversal
    // settlement is left out. For 钱退款 that is 97911 with 50.00 paid and the new one with -30.00,
    // together the 20.00 he keeps paying for. It reaches one refund deep, since CXJZDH is compared
    // with the first settlement alone.
    const QString chain = QStringLiteral("(select JZDH00 from SF_JZB000 where JZDH00 = %1 or (CXJZDH = %1 and JZLX00 = '2'))").arg(first);
    // Counts the settlements of the patient whose total differs from the sum of their lines, so
    // "0" means that they agree, the reversal with its negative total included. The coalesce lets
    // a settlement without lines be compared as 0, which is what a whole refund leaves.
    EXPECT_EQ(q(QStringLiteral("select count(*) from SF_JZB000 j where BRID00 = %1 and HJJE00 <>"
                               " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)")
                    .arg(patient)),
              "0");
    // Compares the self-paid amount of the new settlement with the payments of the chain. If there
    // is no settlement of kind '2', the comparison is null and the check fails too, so a refund
    // that did not happen cannot pass here.
    EXPECT_EQ(q(QStringLiteral("select (select ZFJE00 from SF_JZB000 where CXJZDH = %1 and JZLX00 = '2') ="
                               " (select sum(JFJE00) from SF_BRJFB0 where JFLBID = 0 and JZDH00 in %2)")
                    .arg(first)
                    .arg(chain)),
              "1");
    // Payments are grouped by method and card number, with a missing number taken as ''. For 孙刷卡
    // the card's lines are 50.00, -50.00 and 20.00, a sum of 20.00; a group below zero would mean
    // that a method returned money it had not received.
    EXPECT_EQ(q(QStringLiteral("select count(*) from (select ZFFS00, coalesce(ZPZH00, '') from SF_BRJFB0 where JFLBID = 0"
                               " and JZDH00 in %1 group by 1, 2 having sum(JFJE00) < 0) x")
                    .arg(chain)),
              "0")
        << "no method got back more than it paid";
    // JFLBID 1 marks the movements of the account, 0 the payments of settlements used in the
    // checks above. A patient without an account has no row to compare, so the count is 0 and the
    // check passes for him.
    EXPECT_EQ(q(QStringLiteral("select count(*) from SF_BRZHXX a where BRID00 = %1 and ZYE000 <>"
                               " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = 1)")
                    .arg(patient)),
              "0");
}

// The new settlement of a refund and its payment lines, in one text.
QString refunded(qint64 first) {
    // The text has three parts divided by semicolons: kind and total of each settlement that names
    // the first one, the payment lines of the new one as method, amount and card, and the state of
    // the old invoice. "0:-50.00,2:20.00;1:-30.00:;1" reads: reversed with -50.00, settled again
    // with 20.00, 30.00 given back in cash without a card number, invoice state 1. concat_ws skips
    // a null part, so a missing part shortens the text and the comparison fails.
    return q(QStringLiteral(
                 "select concat_ws(';',"
                 " (select string_agg(concat(JZLX00, ':', HJJE00), ',' order by JZDH00) from SF_JZB000 where CXJZDH = %1),"
                 " (select string_agg(concat(ZFFS00, ':', JFJE00, ':', coalesce(ZPZH00, '')), ',' order by XH0000)"
                 "    from SF_BRJFB0 where JFLBID = 0 and JZDH00 = (select JZDH00 from SF_JZB000 where CXJZDH = %1 and JZLX00 = '2')),"
                 " (select string_agg(PJZT00, ',' order by PJH000) from SF_PJSYQK where PJH000 = %1))")
                 .arg(first));
}

// Shared ground of the desk tests: the demo data fresh before and after each test, the global
// session and parameters replaced for its length, and helpers that approve fee lines, fill the
// form and press the approval dialog. A test normally calls approve, queues the dialog drivers,
// then builds a TRefundTransaction and runs it.
class RefundSettle : public DbTest {
protected:
    // LoginSession and LoadedParameters are globals, so they are copied before anything is
    // changed. The parameter cache is replaced by the fixture's own, which starts empty; a test
    // that needs a cached parameter appends it to cache_ itself.
    void SetUp() override {
        DbTest::SetUp();
        savedSession_ = LoginSession;
        savedParameters_ = LoadedParameters;
        LoginSession.ParamCache = &cache_;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        // Tests that need another setting overwrite these values after SetUp. That works because
        // the parameters of a refund are read when the desk is approved and when the transaction
        // is built, not here.
        LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        // the refund slip, whose template the tests' folder lacks: nothing prints
        LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");
        // Dialogs shown by an earlier test are forgotten, so messages() speaks of this test alone.
        DialogHook::clear();
        resetDemoRefunds();
    }
    // The demo data is reset here as well as in SetUp, so tests of other groups that use the same
    // patients find them as the scripts describe them and not half refunded.
    void TearDown() override {
        resetDemoRefunds();
        DialogHook::clear();
        LoadedParameters = savedParameters_;
        LoginSession = savedSession_;  // the cache too: this fixture's goes with it
        DbTest::TearDown();
    }
    // The desk of one demo visit with the fee lines approved.
    void approve(TRefundDesk& desk, qint64 patient, const QString& visit, const QStringList& lines,
                 const QString& insuranceRegNo = QStringLiteral("0")) {
        // ASSERT failures in this helper return to the test, which then runs on with a desk that
        // is not fully approved. The first failure reported is therefore the one to read; later
        // ones may be mere consequences.
        desk.P = LoadRefundParameters();
        desk.VisitNo = visit;
        desk.InsuranceRegNo = insuranceRegNo;
        TRefundMessage m;
        ASSERT_TRUE(desk.LoadPatient(patient, m)) << m.Text.toStdString();
        for (const QString& mx : lines) {
            // The row is looked up by its MXID00, since the order of the rows is not something the
            // tests rely on. Current is set to -1 first, so a line that is not on offer stops at
            // the ASSERT_GE instead of approving the row chosen in the previous round.
            desk.Fees.Current = -1;
            for (int i = 0; i < desk.Fees.Rows.size(); ++i)
                if (desk.Fees.Rows[i].value("MXID00").toString() == mx) desk.Fees.Current = i;
            ASSERT_GE(desk.Fees.Current, 0) << mx.toStdString();
            const TRefundMessage r = desk.ApproveSelected(2);
            ASSERT_TRUE(r.IsEmpty()) << r.Text.toStdString();
        }
        // Ends the transaction of the approvals before the refund starts its own. A refund that
        // fails and rolls back then takes back just its own writes, and the approvals stand as
        // they would when made earlier at the desk.
        dm().DBHis.commit();
    }
    // Describes a self-paying man, fee class 1. Tests of a scheme overwrite FeeClass or
    // FeeClassName on the returned copy, and FeeClassName matters: it decides whether the desk's
    // own check of a whole refund applies or the refusal comes from the server.
    TRefundForm form(const QString& name, const QString& visit, const QString& account = QStringLiteral("0")) {
        TRefundForm f;
        f.Name = name;
        f.Sex = QStringLiteral("男");
        f.FeeClass = QStringLiteral("1");
        f.FeeClassName = QStringLiteral("自费");
        f.VisitNo = visit;
        f.AccountCategory = account;
        return f;
    }
    // Queues a driver that presses the confirm button of the approval dialog when it opens. One
    // call serves one dialog, so each Run that gets as far as the approval needs its own call
    // beforehand, and it must be queued ahead of the driver of a payment dialog that follows it.
    static void confirmApproval() {
        DialogHook::pushDriver([](QWidget* d) {
            auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d);
            ASSERT_NE(p, nullptr);
            QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        });
    }
    // Joins what the dialogs have shown since the last DialogHook::clear, one "title:text" per
    // line. The tests search it for a message with contains, title included where the title tells
    // two refusals apart, and print it when an outcome is not the expected one.
    QString messages() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
        return out.join(u'\n');
    }
    // A refund of 钱退款's 静脉注射 printed to a PDF printer as the invoice printer; the page kept at `keep`.
    void printRefund(const char* slip, const char* keep);
    // The settlement number of the refund made by printRefund. The transaction lives inside that
    // function, so the number is kept here for a test that wants to look at the print log
    // afterwards; it is 0 until then.
    qint64 lastNew_ = 0;
    // LoginSession.ParamCache points to this member while a test runs. It is emptied by assigning
    // a new value to it, which leaves the address, and with it the pointer, unchanged.
    Tparameter cache_;
    TLoginSession savedSession_;
    TLoadedParameters savedParameters_;
};

// A refund by each method the settlement was paid by: the settlement reversed and the rest settled
// anew, the old invoice void, and the difference going back where it came from.
TEST_F(RefundSettle, RefundsGoBackToTheMethodTheyCameFrom) {
    // One settlement and what its refund must leave behind. `dialog` switches SF_TKAZFFS on, which
    // brings up the payment dialog; `prepayment` sets SF_XJJZSFSYYJJ; an empty `balance` means
    // that there is no account to check.
    struct Case {
        const char* name;
        qint64 patient;
        qint64 settlement;
        const char* visit;
        const char* line;
        const char* account;
        bool dialog;
        bool prepayment;
        QList<TRefundPayRow> rows;  // what the dialog is given
        const char* written;        // new settlement; its payment lines; the old invoice's state
        const char* balance;
    };
    // Each refund takes 30.00 away. Of 钱退款's 50.00 he keeps 20.00 and gets 30.00 in cash. The card
    // of 孙刷卡 gets its whole 50.00 back and is charged 20.00 anew, two lines with the same net
    // effect. 严预交 keeps 10.00 of 40.00, so 30.00 returns to her account, which then stands at 130.
    const QList<Case> cases = {
        {"钱退款", 9791, 97911, "000000009791", "9791011", "0", false, false, {}, "0:-50.00,2:20.00;1:-30.00:;1", ""},
        {"孙刷卡", 9792, 97921, "000000009792", "9792011", "0", true, false,
         {{"银行卡", "工商银行", Money::parse("-50.00"), "6222020000000792"}, {"银行卡", "工商银行", Money::parse("20.00"), ""}},
         "0:-50.00,2:20.00;8:-50.00:6222020000000792,8:20.00:6222020000000792;1", ""},
        {"严预交", 9793, 97931, "000000009793", "9793011", "0", true, true,
         {{"预交金", "人民币", Money::parse("-30.00"), ""}}, "0:-40.00,2:10.00;19:-30.00:;1", "130"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings belong to one case and are set in full each time round, the empty string
        // included; otherwise the dialog switched on for the card would still be on for a later
        // case without one.
        LoadedParameters.SF_TKAZFFS = c.dialog ? QStringLiteral("Y") : QString();
        cache_ = Tparameter();
        cache_.append({QStringLiteral("SF_XJJZSFSYYJJ"), c.prepayment ? QStringLiteral("Y") : QStringLiteral("N")});
        TRefundDesk desk;
        approve(desk, c.patient, c.visit, {c.line});
        DialogHook::clear();
        confirmApproval();
        QList<TRefundPayRow> shownRows;
        if (c.dialog)
            DialogHook::pushDriver([&](QWidget* d) {
                auto* dlg = qobject_cast<TfrmMZSF_CASHZF*>(d);
                ASSERT_NE(dlg, nullptr);
                // Reads the grid as the cashier sees it before changing anything: column 1 is the
                // method, 2 the bank or currency, 3 the amount, 6 the card number. A cell without
                // an item counts as empty, and rows without a method are the unused ones.
                for (int r = 0; r < dlg->SGrid->rowCount(); ++r) {
                    auto t = [&](int col) { return dlg->SGrid->item(r, col) ? dlg->SGrid->item(r, col)->text() : QString(); };
                    if (t(1).isEmpty()) continue;
                    // The row is recorded before the card number is typed in below. That is why
                    // the expected rows show the 20.00 with an empty number, while the payment
                    // written to the database carries the full number.
                    shownRows << TRefundPayRow{t(1), t(2), Money::parse(t(3)), t(6)};
                    // the remaining card row takes the card it goes back to
                    if (t(1) == u"银行卡" && t(6).isEmpty()) dlg->SGrid->setItem(r, 6, new QTableWidgetItem("6222020000000792"));
                }
                dlg->grab().save(QStringLiteral("/tmp/kavrel-refund-payment-%1.png").arg(c.patient));
                // The confirming click opens a question of its own, so its answer has to be
                // waiting before the click; the click does not return until that question is
                // answered.
                DialogHook::pushAnswer(true);  // 确认合计实退…
                QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
                // A dialog still open after the click has refused the payment. It is recorded as a
                // failure and then closed by force, because the dialog would otherwise keep the
                // refund waiting and the test would not end. CanCloseFlag is set first so that the
                // dialog lets itself be closed.
                if (dlg->isVisible()) {
                    ADD_FAILURE() << "the payment was refused: " << DialogHook::shown().value(DialogHook::shown().size() - 1).text.toStdString();
                    dlg->CanCloseFlag = true;
                    dlg->done(QDialog::Rejected);
                }
            });
        // The settle parameters are loaded at this point, after the case has set its switches.
        // Building the transaction earlier would give the refund the settings of the case before.
        TRefundTransaction refund(desk, form(QString::fromUtf8(c.name), c.visit, c.account), LoadRefundSettleParameters());
        EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
        // For the cash case the expected list is empty, which also proves that no payment dialog
        // supplied rows. For the other two it holds what the dialog offered before the cashier
        // touched it.
        EXPECT_EQ(shownRows, c.rows) << messages().toStdString();
        EXPECT_EQ(refunded(c.settlement), QString::fromUtf8(c.written)) << messages().toStdString();
        if (!c.dialog) { EXPECT_TRUE(messages().contains("退款操作成功,请退还多收的病人现金:30.00元! 同时请病人在票据上签字! "))
            << messages().toStdString(); }
        if (*c.balance) { EXPECT_EQ(q(QStringLiteral("select ZYE000 from SF_BRZHXX where BRID00 = %1 and JFLBID = 1").arg(c.patient)), c.balance); }
        // The refunded fee line carries the mark 'B' afterwards. The refusal of a second refund
        // and the lists at the desk deal with lines by such marks, so the line must be marked and
        // not removed.
        EXPECT_EQ(q(QStringLiteral("select count(*) from SF_FYMX00 where MXID00 = %1 and CXBZ00 = 'B'").arg(c.line)), "1");
        expectInvariants(c.patient, c.settlement);
    }
}

// An e-wallet payment refunded at a site that refunds to the e-wallet: the part goes back to the
// wallet (line 0, kept open until the wallet's journal records it) and no cash changes hands.
TEST_F(RefundSettle, AnEWalletPaymentGoesBackToTheWallet) {
    // The switch is changed in the parameter table and in the loaded copy, so the routines in the
    // database and the code of the desk work under the same setting. The kept object covers the
    // table row alone; the loaded copy is restored by TearDown.
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYDZQB")});
    testdb::exec("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_SFQYDZQB'");
    LoadedParameters.SF_SFQYDZQB = QStringLiteral("1");
    LoadedParameters.SF_TKAZFFS = QString();
    LoadedParameters.SF_MZJSSFXSBFSYB = QStringLiteral("Y");  // 孙八's insurance card pays no part here
    TRefundDesk desk;
    approve(desk, 6, QStringLiteral("000000009794"), {QStringLiteral("9794011")});
    DialogHook::clear();
    confirmApproval();
    TRefundTransaction refund(desk, form(QStringLiteral("孙八"), QStringLiteral("000000009794")), LoadRefundSettleParameters());
    EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    EXPECT_EQ(q("select string_agg(concat(XH0000, ':', ZFFS00, ':', JFJE00), ',' order by XH0000) from SF_BRJFB0"
                " where JZDH00 = (select JZDH00 from SF_JZB000 where CXJZDH = 97941 and JZLX00 = '2')"),
              "0:18:-20.00,1:1:0.00");
    EXPECT_TRUE(messages().contains("电子钱包:20.00元,隔天退还到病人的磁条帐户!")) << messages().toStdString();
    // journalled, or kept open for the next load when the card could not be read
    EXPECT_EQ(q("select count(*) from SF_DZQBTK where JZDH00 = (select JZDH00 from SF_JZB000 where CXJZDH = 97941 and JZLX00 = '2')"),
              "1");
    // The number of refunds marked done must equal the number of wallet journal entries over
    // -2000, which is 20.00 counted in hundredths. Both are 1 if the wallet was reached and both
    // are 0 if not; a refund marked done without a journal entry, or the reverse, fails.
    EXPECT_EQ(q("select (select count(*) from SF_DZQBTK where BRID00 = 6 and ZT0000 = '1') ="
                " (select count(*) from SF_DZQBLS where BRID00 = 6 and CZBZ00 = '1' and JYJE00 = -2000)"),
              "1");
    // left open (here the card library is missing): the next load offers it and records it once
    testdb::exec("delete from SF_DZQBLS where BRID00 = 6 and CZBZ00 = '1' and JYJE00 = -2000;"
                 " update SF_DZQBTK set ZT0000 = '0' where BRID00 = 6");
    // The state was put back by hand to one refund still open, so what follows does not depend on
    // whether the wallet could be reached during the refund above.
    ASSERT_EQ(OpenEWalletRefunds(6), 1);
    DialogHook::clear();
    // The cashier declines first. The refund must stay open, so the function still returns 1, and
    // the question must name the number of refunds and their sum.
    DialogHook::pushAnswer(false);
    EXPECT_EQ(OfferOpenEWalletRefunds(6), 1);
    EXPECT_TRUE(messages().contains("该病人有1笔退款(共20.00元)还没有退还到电子钱包,是否现在退还?")) << messages().toStdString();
    // The simulated card is created at this point and not at the top of the test, so that the
    // steps before it ran without one. It lives to the end of the test.
    ewalletdesk::SimulatedWallet card;  // now the card is there
    card.scenario(ewalletdesk::kWallet);
    DialogHook::pushAnswer(true);
    // After a yes the function returns the number still open, now 0. The second call has no answer
    // queued for it and finds nothing to offer; the journal count below then shows that the 20.00
    // was recorded once and not once per call.
    EXPECT_EQ(OfferOpenEWalletRefunds(6), 0) << messages().toStdString();
    EXPECT_EQ(OfferOpenEWalletRefunds(6), 0);
    EXPECT_EQ(q("select count(*) from SF_DZQBLS where BRID00 = 6 and CZBZ00 = '1' and JYJE00 = -2000"), "1");
    EXPECT_EQ(OpenEWalletRefunds(6), 0);
}

// Refused with nothing written: a reversal, a settlement refunded already, an item refunded at
// another desk after it was approved here, a key that is no number, a line of another settlement.
TEST_F(RefundSettle, RefusalsWriteNothing) {
    // Calls the routine that writes the refunded items directly, past the checks of the desk, and
    // returns its message, empty on success. The message is read first and the transaction rolled
    // back after, so even a call that succeeds leaves nothing and each call starts from the same
    // data.
    auto items = [](qint64 settlement, qint64 patient, const QString& lines) {
        StoredProc p(QStringLiteral("SP_SF_TKJZ00_MX0000"));
        p.In("AS_XM0000", "x").In("AS_XB0000", "男").In("AD_BRID00", patient).In("AD_OLDJZD", settlement)
            .In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AD_CZYKS0", 1).In("AS_SHRXM0", "审核")
            .In("AS_SHRYY0", "退款").In("AD_SFCKBH", 0).In("AS_CFLIST", "").In("AS_YJLIST", "").In("AS_MXLIST", lines)
            .In("AD_JFLBID", 0).In("AD_TKJE00", "-30").In("AS_QBTK00", "N").In("AS_QBTKMSG", "").In("AS_GFGZ00", "N")
            .In("AD_FBBH00", 1).In("AS_GHDLX0", "").InOut("AD_NEWDJH", QVariant()).Messages();
        dm().ExecProc(p);
        const QString msg = p.YHMSG0();
        ExecSql("RollBack");
        return msg;
    };
    // Two row counts joined into one text serve as a fingerprint of the tables a refund adds to.
    // Taken again after the four refusals, it must be unchanged.
    const QString before = q("select count(*) || '/' || (select count(*) from SF_FYMX00) from SF_JZB000");
    // In each of the four calls one thing is wrong: a key that is not a number behind a good one,
    // a line of 孙刷卡's settlement, his patient number with 钱退款's settlement, and an empty list. The
    // messages differ, so a call stopped by the wrong check does not pass.
    EXPECT_EQ(items(97911, 9791, "9791011,abc"), "退款项目的单据号不正确!");
    EXPECT_EQ(items(97911, 9791, "9792011"), "费用明细9792011不是被退款结算单的费用,不能退款!");
    EXPECT_EQ(items(97911, 9792, "9791011"), "该结算单不是当前病人的结算单,不能退款!");
    EXPECT_EQ(items(97911, 9791, ""), "请先审批项目后,再进行退款操作!");
    EXPECT_EQ(q("select count(*) || '/' || (select count(*) from SF_FYMX00) from SF_JZB000"), before);

    // two desks approve the same line; the second to press finds it refunded
    TRefundDesk first, second;
    // Both desks load and approve before either refunds, so the second holds a picture that is out
    // of date by the time it runs. Its refusal must come from the state of the settlement found
    // when the refund is made, not from what the desk loaded.
    approve(first, 9791, QStringLiteral("000000009791"), {QStringLiteral("9791011")});
    approve(second, 9791, QStringLiteral("000000009791"), {QStringLiteral("9791011")});
    confirmApproval();
    TRefundTransaction a(first, form(QStringLiteral("钱退款"), QStringLiteral("000000009791")), LoadRefundSettleParameters());
    ASSERT_EQ(a.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    // Forgets the messages of the first refund, so that the text searched for below can come from
    // the second one alone.
    DialogHook::clear();
    confirmApproval();
    TRefundTransaction b(second, form(QStringLiteral("钱退款"), QStringLiteral("000000009791")), LoadRefundSettleParameters());
    EXPECT_EQ(b.Run(), TRefundOutcome::Failed);
    EXPECT_TRUE(messages().contains("该结算单已经退款或取消结算,不能再退款")) << messages().toStdString();
    // the reversal itself and the refunded settlement are refused; the new settlement may be refunded
    const QString reversal = q("select JZDH00 from SF_JZB000 where CXJZDH = 97911 and JZLX00 <> '2'");
    const QString renewed = q("select JZDH00 from SF_JZB000 where CXJZDH = 97911 and JZLX00 = '2'");
    EXPECT_EQ(items(reversal.toLongLong(), 9791, "9791012"), "该结算单是冲销结算单,不能退款!");
    EXPECT_EQ(items(97911, 9791, "9791012"), "该结算单已经退款或取消结算,不能再退款,请刷新后再试!");
    EXPECT_EQ(items(renewed.toLongLong(), 9791, "9791012"), "");
    expectInvariants(9791, 97911);
}

// Every refund entry refuses a missing or wrong-signed amount and a text beyond its column with a
// message of its own, and writes nothing: each case changes one input of an entry that would
// otherwise go through.
TEST_F(RefundSettle, TheRefundEntriesRefuseBadAmountsAndOverlongTexts) {
    // The counts of five tables in one text, wide enough for all the entries called below:
    // settlements, fee lines, payments, special items and the residents' bookings.
    const QString written = "select count(*) || '/' || (select count(*) from SF_FYMX00) || '/' || (select count(*) from SF_BRJFB0)"
                            " || '/' || (select count(*) from SF_PYMTCFMX) || '/' || (select count(*) from SF_JMYBB0) from SF_JZB000";
    const QString before = q(written);
    using Inputs = QList<QPair<const char*, QVariant>>;
    // Complete inputs with which the entry would go through, kept as pairs of name and value. Each
    // case replaces one of them, so a refusal can be traced to that one input. The same scheme
    // holds for the lists that follow.
    const Inputs items{{"AS_XM0000", "钱退款"}, {"AS_XB0000", "男"}, {"AD_BRID00", 9791}, {"AD_OLDJZD", 97911},
                       {"AD_CZY000", 1}, {"AS_CZYXM0", "演示收费员"}, {"AD_CZYKS0", 1}, {"AS_SHRXM0", "审核"},
                       {"AS_SHRYY0", "退款"}, {"AD_SFCKBH", 0}, {"AS_CFLIST", ""}, {"AS_YJLIST", ""},
                       {"AS_MXLIST", "9791011"}, {"AD_JFLBID", 0}, {"AD_TKJE00", "-30"}, {"AS_QBTK00", "N"},
                       {"AS_QBTKMSG", ""}, {"AS_GFGZ00", "N"}, {"AD_FBBH00", 1}, {"AS_GHDLX0", ""}};
    const Inputs settle{{"AS_XM0000", "钱退款"}, {"AS_XB0000", "男"}, {"AD_JZDH00", 97911}, {"AD_NEWDJH", 0},
                        {"AD_CZY000", 1}, {"AS_CZYXM0", "演示收费员"}, {"AD_CZYKS0", 1}, {"AS_YJJXH0", "0"},
                        {"AS_SFYB00", "N"}, {"AS_ZPZH00", "0"}, {"AD_FBBH00", -1}, {"AS_YBLB00", "0"}, {"AS_YBBRLB", "0"},
                        {"as_SFDYFP", "Y"}, {"AD_TKJE00", "-30"}, {"AD_BRID00", 9791}};
    // The REG000 entry is given the same inputs as JS0000 without the amount and the patient, so
    // its list is made by taking those two out of a copy.
    Inputs reg = settle;
    reg.removeIf([](const auto& i) { return QLatin1String(i.first) == u"AD_TKJE00" || QLatin1String(i.first) == u"AD_BRID00"; });
    // The three shares add up to the total: -12 for the patient, -24 for the fund and -4 for the
    // hospital make -40. All are negative because money goes back.
    const Inputs front{{"AS_YBDJH0", "2"}, {"AD_JZDH00", 97911}, {"AD_ZFJE00", "-12"}, {"AD_TCJJZF", "-24"},
                       {"AD_YYFDJE", "-4"}, {"AS_YBJZRQ", "20260101"}, {"AS_YBJZSJ", "00:00:00"}, {"AS_SFXZZF", "Y"},
                       {"AD_TKHJJE", "-40"}};
    const Inputs special{{"AS_YYBH00", ""}, {"AS_GMSFHM", ""}, {"AS_ZYH000", ""}, {"AS_RYRQ00", ""}, {"AS_FYRQ00", ""},
                         {"AS_XMXH00", 1}, {"AS_XMBH00", "1010"}, {"AS_XMMC00", "静脉注射"}, {"AS_FLDM00", ""},
                         {"AS_YPGG00", ""}, {"AS_YPJX00", ""}, {"AS_JG0000", 30}, {"AS_MCYL00", 1}, {"AS_JE0000", 30},
                         {"AS_KJJE00", 0}, {"AS_ZFBL00", 0}, {"AS_JZJLH0", "PYMZ20269788"}, {"AS_JZDH00", 97881},
                         {"AS_CZBZ00", "1"}};
    // One character more than the columns take, 31 against 30 and 61 against 60, so the limits
    // themselves are tested and not merely very long texts. The characters are Chinese, so the
    // limit counted is one of characters and not of bytes.
    const QString longName(31, u'名'), longText(61, u'项');
    // `input` names the one value to replace and `value` what to put there; a default QVariant
    // stands for null. A null `base` means the short list of the residents' entry. `text` is the
    // beginning of the expected message, which lets a case leave out the rest of a long one.
    struct Case {
        const char* what;
        const char* entry;
        const Inputs* base;
        const char* input;
        QVariant value;
        QString text;
    } cases[] = {
        {"no amount", "SP_SF_TKJZ00_MX0000", &items, "AD_TKJE00", QVariant(), "退款金额不正确!"},
        {"a positive amount", "SP_SF_TKJZ00_MX0000", &items, "AD_TKJE00", "30", "退款金额不正确!"},
        {"no patient", "SP_SF_TKJZ00_MX0000", &items, "AD_BRID00", QVariant(), "病人编号不正确!"},
        {"a long name", "SP_SF_TKJZ00_MX0000", &items, "AS_XM0000", longName, "病人姓名太长,不能超过30个字!"},
        {"a long sex", "SP_SF_TKJZ00_MX0000", &items, "AS_XB0000", "男男男男男", "性别太长,不能超过4个字!"},
        {"a long reason", "SP_SF_TKJZ00_MX0000", &items, "AS_SHRYY0", QString(201, u'因'), "更正原因太长"},
        {"no amount at the settlement", "SP_SF_TKJZ00_JS0000", &settle, "AD_TKJE00", QVariant(), "退款金额不正确!"},
        {"a positive amount at the settlement", "SP_SF_TKJZ00_JS0000", &settle, "AD_TKJE00", "5", "退款金额不正确!"},
        {"a long invoice serial", "SP_SF_TKJZ00_JS0000", &settle, "AS_YJJXH0", QString(31, u'9'), "发票号太长,不能超过30个字!"},
        {"a long operator", "SP_SF_TKJZ00_JS0000", &settle, "AS_CZYXM0", longName, "操作员姓名太长"},
        {"a long name at the settlement", "SP_SF_TKJZ00_REG000", &reg, "AS_XM0000", longName, "病人姓名太长,不能超过30个字!"},
        {"no front total", "SP_SF_GDYBSF00_BCREG0", &front, "AD_TKHJJE", QVariant(), "医保端的退费记录金额不全,不能退款!"},
        {"a front share of the wrong sign", "SP_SF_GDYBSF00_BCREG0", &front, "AD_TCJJZF", "24", "医保端的退费记录金额不对,不能退款!"},
        {"a front date that is none", "SP_SF_GDYBSF00_BCREG0", &front, "AS_YBJZRQ", "20260231", "医保端的退费记录的结算日期不对!"},
        {"a long front batch", "SP_SF_GDYBSF00_BCREG0", &front, "AS_YBDJH0", QString(31, u'1'), "医保端的退费记录没有批次号,不能退款!"},
        {"no special item price", "SP_SF_GDPYMT_CFMX", &special, "AS_JG0000", QVariant(), "番禺医保特殊项目的金额不对!"},
        {"a negative special amount", "SP_SF_GDPYMT_CFMX", &special, "AS_KJJE00", -1, "番禺医保特殊项目的金额不对!"},
        {"a long special item", "SP_SF_GDPYMT_CFMX", &special, "AS_XMMC00", longText, "项目名称太长,不能超过60个字!"},
        {"no residents' keys", "SP_SF_JMYBFY00_CXREG0", nullptr, "AD_NEJZDH", QVariant(), "退款的新结算单不存在,不能登记居民医保退费!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredProc p(QString::fromLatin1(c.entry));
        const Inputs residents{{"AD_BRID00", 9786}, {"AD_OLJZDH", 97861}, {"AD_NEJZDH", 0}};
        // Walks through the good inputs and swaps in the value of the case where the name matches.
        // A misspelt `input` would match nothing, the call would be sent with good values, and the
        // check of the message would fail.
        for (const auto& [name, value] : c.base ? *c.base : residents)
            p.In(name, QLatin1String(name) == QLatin1String(c.input) ? c.value : value);
        // The entries that hand back document numbers need those parameters bound as well: one for
        // the items, eleven for the two settlement entries. They go in as null and are no part of
        // what the cases test.
        if (QLatin1String(c.entry) == u"SP_SF_TKJZ00_MX0000") p.InOut("AD_NEWDJH", QVariant());
        if (QLatin1String(c.entry) == u"SP_SF_TKJZ00_JS0000" || QLatin1String(c.entry) == u"SP_SF_TKJZ00_REG000") {
            for (const char* o : {"AD_NEWJZH", "AD_ZFDJH0", "AD_GRDJH0", "AD_TJDJH0", "AD_SBZHDH", "AD_SBTJDH", "AD_JJDJH0",
                                  "AD_SYDJH0", "AD_SBDJH0", "AD_BJDJH0", "AD_GWYDJH"})
                p.InOut(QString::fromLatin1(o), QVariant());
        }
        p.Messages();
        dm().ExecProc(p);
        EXPECT_TRUE(p.YHMSG0().startsWith(c.text)) << p.YHMSG0().toStdString();
        // Rolled back after the message is read and before the count is taken, which also gives
        // the next case a fresh transaction after one the database may have ended with an error.
        ExecSql("RollBack");
        EXPECT_EQ(q(written), before);
    }
}

// A settlement charged to a scheme whose bridge is not in use here (Panyu, railway) is refused
// before anything is written: the desk cannot reverse its charge.
TEST_F(RefundSettle, SchemeChargesAreRefusedWithoutTheirReversal) {
    // neither bridge in use here (the demo turns the employees' one on)
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYPYYBJK"), QStringLiteral("SF_SFQYGTYBJK")});
    testdb::exec("update XT_XTCS00 set VALUE0 = 'N' where NAME00 in ('SF_SFQYPYYBJK', 'SF_SFQYGTYBJK')");
    // Settlements, fee lines and payments, counted before the scheme rows are put in. These rows
    // are in other tables and so do not disturb the comparison at the end.
    const QString before = q("select count(*) || '/' || (select count(*) from SF_FYMX00) || '/' ||"
                             " (select count(*) from SF_BRJFB0) from SF_JZB000");
    // `row` is the statement that makes the settlement look charged to a scheme; the settlement
    // itself stays the ordinary one of the demo. The tested refusal must therefore come from the
    // scheme's table and not from the fee class on the form.
    struct Case {
        const char* row;
        qint64 settlement, patient;
        const char* line;
        const char* text;
    } cases[] = {
        {"insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00) values (97911, 'PY1', '1')", 97911, 9791, "9791011",
         "该结算单已在番禺医保收费,本系统不能冲销番禺医保的收费,不能退款!"},
        {"insert into SF_GTYBDJ (BRID00, JZDH00, CXZT00, PWYXLH, PWYLX0) values (9792, 97921, '1', 'GT1', '11')", 97921, 9792,
         "9792011", "该结算单已在广铁医保收费,本系统不能冲销广铁医保的收费,不能退款!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        testdb::exec(QString::fromUtf8(c.row));
        TRefundDesk desk;
        // The visit number has twelve digits: eight zeros and the four of the patient number, so
        // 9791 gives 000000009791. The same way of building it is used in the Panyu tests below.
        approve(desk, c.patient, QStringLiteral("00000000%1").arg(c.patient), {QString::fromLatin1(c.line)});
        DialogHook::clear();
        confirmApproval();
        TRefundTransaction refund(desk, form(QStringLiteral("x"), QStringLiteral("00000000%1").arg(c.patient)),
                                  LoadRefundSettleParameters());
        // Failed and not Refused: the desk let the refund start and the stop came during Run. The
        // approval dialog had been confirmed by then, which is why a driver was queued for it.
        EXPECT_EQ(refund.Run(), TRefundOutcome::Failed);
        EXPECT_TRUE(messages().contains(QString::fromUtf8(c.text))) << messages().toStdString();
    }
    // The rows are deleted by settlement number. The Panyu row was inserted without a patient
    // number, so the general reset, which looks for patients, would not find it, and later refunds
    // of 97911 would be refused.
    testdb::exec("delete from SF_PYYBDJ where JZDH00 = 97911; delete from SF_GTYBDJ where JZDH00 = 97921");

    EXPECT_EQ(q("select count(*) || '/' || (select count(*) from SF_FYMX00) || '/' || (select count(*) from SF_BRJFB0)"
                " from SF_JZB000"),
              before);
}

// 前退款's 血常规 refunded at a front-server site: the scheme's client settled the refund in the
// front database; its newest open refund row is booked on the new settlement, so the fund, the
// hospital and the patient each get back their part and the chain pays the kept 60.00 to the cent;
// the residents' booking follows. Without the row, or with a row that does not match, nothing is written.
TEST_F(RefundSettle, AFrontServerRefundBooksTheSchemesRefundRecord) {
    // This test replaces the program folder, the scramble settings and the installation secrets,
    // all of them global. They are copied first and put back at the end.
    TempFolder tmp;
    const QString savedFolder = ProgramFolder();
    const TTextScrambleSettings savedScramble = TextScrambleSettings;
    const TInstallationSecrets savedSecrets = InstallationSecrets;
    SetProgramFolder(tmp.path());
    ASSERT_TRUE(ReadInstallationSecrets(QDir(testdb::clusterDir()).filePath(QStringLiteral("Secrets.INI"))));
    DbConnection& front = insurance_fixture::frontAdmin();
    const DbParams p = testdb::params();
    // The login file of the front server is looked for in the program folder, which now is the
    // temporary one. It is written in GBK with the host and port of the test database and the name
    // of the front database, so the refund's own connection ends up at the tables that `front`
    // fills.
    tmp.write("ybjklogin.ini", insurance_fixture::gbkLines({"[MAIN]", QStringLiteral("SERVERNAME=%1:%2").arg(p.host).arg(p.port),
                                                            "DBName=" + front.params().database, "USERNAME=sa"}));
    // Replaces the rows of this one visit in the front database. The old ones are deleted first,
    // so each case sees just its own, and an empty text leaves the visit without a row.
    auto frontRows = [&](const QString& rows) {
        front.execute(QStringLiteral("delete from HIS_MZJS where JYDJH = 'GZ2026009786'"), {}, false);
        if (!rows.isEmpty())
            front.execute(QStringLiteral("insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ, DRBZ) values ") + rows,
                          {}, false);
    };
    // Slip type "9" makes the refund look for the scheme's record in the front database.
    LoadedParameters.SF_GHDLX0 = QStringLiteral("9");
    // Approves the line of 40.00 and runs the refund as fee class 3. The registration number
    // passed to approve is the JYDJH of the front rows; it is what ties the visit at the desk to
    // its records there.
    auto run = [&] {
        TRefundDesk desk;
        approve(desk, 9786, QStringLiteral("000000009786"), {QStringLiteral("9786012")}, QStringLiteral("GZ2026009786"));
        DialogHook::clear();
        confirmApproval();
        TRefundForm f = form(QStringLiteral("前退款"), QStringLiteral("000000009786"));
        f.FeeClass = QStringLiteral("3");
        f.FeeClassName = QStringLiteral("医保");
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        return refund.Run();
    };
    const QString written = "select count(*) || '/' || (select count(*) from SF_BRJFB0) || '/' || (select count(*) from SF_JMYBB0)"
                            " from SF_JZB000";
    const QString before = q(written);
    // Four ways in which the front record does not fit: there is none, the one there has DRBZ 1
    // and is not open, its total is 30.00 against the 40.00 refunded here, or its shares add up to
    // -40.00 but the patient's part is +30.00. In the last case the sum alone would not show the
    // mistake.
    struct Refused {
        const char* rows;
        const char* text;
    } refused[] = {
        {"", "找不到医保端的退费记录！"},
        {"('GZ2026009786', 2, -40.00, -24.00, -12.00, -4.00, current_date, 1)", "找不到医保端的退费记录！"},
        {"('GZ2026009786', 2, -30.00, -18.00, -9.00, -3.00, current_date, 0)", "医保端的退费金额30.00与本次退款金额40.00不符,不能退款!"},
        {"('GZ2026009786', 2, -40.00, -64.00, 30.00, -6.00, current_date, 0)", "医保端的退费记录金额不对,不能退款!"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.rows);
        frontRows(QString::fromUtf8(r.rows));
        EXPECT_EQ(run(), TRefundOutcome::Failed);
        EXPECT_TRUE(messages().contains(QString::fromUtf8(r.text))) << messages().toStdString();
        // Compared after each refusal, so a case that wrote something is named by its trace and
        // cannot hide behind a later one.
        EXPECT_EQ(q(written), before);
    }
    // the newest open row is taken (batch 3 over batch 2), its state left to the client
    frontRows("('GZ2026009786', 1, 100.00, 60.00, 30.00, 10.00, current_date, 1),"
              " ('GZ2026009786', 2, -40.00, -20.00, -16.00, -4.00, current_date, 2),"
              " ('GZ2026009786', 3, -40.00, -24.00, -12.00, -4.00, current_date, 0)");
    // ASSERT is used because the checks below build their queries from the number of the new
    // settlement; without a refund that number would be empty and the SQL invalid.
    ASSERT_EQ(run(), TRefundOutcome::Refunded) << messages().toStdString();
    const QString renewed = q("select JZDH00 from SF_JZB000 where CXJZDH = 97861 and JZLX00 = '2'");
    // The parts come straight from batch 3: -12.00 cash, -24.00 fund, -4.00 hospital, together the
    // 40.00 refunded. Batch 2 has the same total but other parts, so these numbers also show which
    // row was taken.
    EXPECT_EQ(q("select string_agg(concat(ZFFS00, ':', ZFFSMC, ':', JFJE00), ',' order by ZFFS00, ZFFSMC) from SF_BRJFB0"
                " where JFLBID = 0 and JZDH00 = " + renewed),
              "1:现金:-12.00,2:医保统筹:-24.00,2:医院负担:-4.00");
    // Old and new settlement together: the fund 60.00 - 24.00 = 36.00, the hospital 10.00 - 4.00 =
    // 6.00, cash 30.00 - 12.00 = 18.00. That adds up to the 60.00 kept.
    EXPECT_EQ(q("select string_agg(concat(ZFFSMC, ':', s), ',' order by ZFFSMC) from (select ZFFSMC, sum(JFJE00) s from SF_BRJFB0"
                " where JFLBID = 0 and JZDH00 in (97861, " + renewed + ") group by 1) x"),
              "医保统筹:36.00,医院负担:6.00,现金:18.00");
    // The new settlement takes over the batch number 3 as its YBDJH0. That number is what allows
    // the routine tested below to recognise a record it has booked already.
    EXPECT_EQ(q("select concat(HJJE00, '/', ZFJE00, '/', TCJJZF, '/', YBDJH0) from SF_JZB000 where JZDH00 = " + renewed),
              "60.00/18.00/36.00/3");
    // The first charge and its negated copy both stay on 97861 with state -1, and the kept 60.00
    // with the fund's 36.00 stands on the new settlement with state 1. Rows are reversed by adding
    // and marking, not by deleting.
    EXPECT_EQ(q("select string_agg(concat(JZDH00 = 97861, ':', CXZT00, ':', ZJE000, ':', YBZFJE), ',' order by JLID00)"
                " from SF_JMYBB0 where BRID00 = 9786"),
              "t:-1:100.00:60.00,t:-1:-100.00:-60.00,f:1:60.00:36.00");
    // The states of the three front rows are as they were written. The refund reads that table and
    // leaves the marking to the scheme's client.
    EXPECT_EQ(front.execute(QStringLiteral("select string_agg(DRBZ::text, ',' order by FYPC) from HIS_MZJS where JYDJH = 'GZ2026009786'"))
                  .rows.first().first().toString(),
              "1,2,0");
    // The client leaves its refund row open: a second refund of the visit (40.00 of the kept 60.00)
    // before the client settles another reads batch 3 again, which this refund booked already.
    testdb::exec("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, JZDH00)"
                 " values (97869991, 1, 9786, 0, 0, '20260101', '10:00:00', 1, '现金', '0', 1, 97869990);"
                 "insert into SF_JZB000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, YBDJH0, HJJE00, ZFJE00, JZJE00,"
                 " GFJE00, XJFKJE, TCJJZF, JFDJH0, JZLX00) select 97869990, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, JZDH00,"
                 " YBDJH0, 20, 20, 0, 0, 20, 0, 97869991, '2' from SF_JZB000 where JZDH00 = " + renewed);
    // Method 2 covers the parts of the fund and the hospital, so this one sum would change if
    // either were given back again.
    const QString paidBefore = q("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 9786 and JFLBID = 0 and ZFFS00 = 2");
    // Calls the booking with the values of batch 3 for the settlement inserted above. That
    // settlement's amounts do not matter here: the call must stop because the batch was booked by
    // the refund before it in the chain.
    EXPECT_EQ(q("call SP_SF_GDYBSF00_BCREG0('3', 97869990, -12, -24, -4, to_char(current_date, 'YYYYMMDD'), '00:00:00', 'Y', -40,"
                " null, null)"),
              "该医保端的退费记录已经登记过,请先在医保客户端进行退费结算!");
    EXPECT_EQ(q("select sum(JFJE00) from SF_BRJFB0 where BRID00 = 9786 and JFLBID = 0 and ZFFS00 = 2"), paidBefore)
        << "the scheme's refund is not given back twice";
    // Settlement and payment were made up for this check and belong to no real refund, so they are
    // removed by their own numbers at once.
    testdb::exec("delete from SF_JZB000 where JZDH00 = 97869990; delete from SF_BRJFB0 where DJH000 = 97869991");
    frontRows(QString());
    // The connection was opened with the login file in the temporary folder. It is closed before
    // the folder and settings are put back, so a later test opens one under its own settings.
    FrontServerConnection().close();
    TextScrambleSettings = savedScramble;
    InstallationSecrets = savedSecrets;
    SetProgramFolder(savedFolder);
}

// A public-medical settlement at a slip type "9" site: the list row of the refunded settlement is
// reversed and what is kept goes on the same list, not yet handed in.
TEST_F(RefundSettle, APublicMedicalRefundMovesTheListRowToTheKeptPart) {
    // 公退款 of the demo: fee class 7, 50.00 on list 20260101GF9787, not handed in
    LoadedParameters.SF_GHDLX0 = QStringLiteral("9");
    // A setting this refund needs in addition to the slip type. Like the slip type it is changed
    // in the loaded copy, which TearDown restores.
    LoadedParameters.SF_GFBRXJJSSFKXFB = QStringLiteral("Y");
    TRefundDesk desk;
    approve(desk, 9787, QStringLiteral("000000009787"), {QStringLiteral("9787011")});
    DialogHook::clear();
    confirmApproval();
    TRefundForm f = form(QStringLiteral("公退款"), QStringLiteral("000000009787"));
    f.FeeClass = QStringLiteral("7");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    ASSERT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    // Two rows on the list 20260101GF9787: the old settlement with 50.00, now marked '+', and the
    // new one with 20.00 marked 'Z'. The account GF9787 is carried over. The 30.00 refunded does
    // not appear as a row of its own; it is the difference of the two.
    EXPECT_EQ(q("select string_agg(concat(SXH000, ':', JZDH00 = 97871, ':', CXBZ00, ':', HJJE00, ':', GYZH00), ','"
                " order by GYBBID) from SF_GYBB00 where BRID00 = 9787"),
              QStringLiteral("20260101GF9787:t:+:50.00:GF9787,20260101GF9787:f:Z:20.00:GF9787"));
    // Ties the row to the settlement number the transaction reports, so the kept part cannot be
    // listed under the reversal, which names the same old settlement.
    EXPECT_EQ(q("select JZDH00 from SF_GYBB00 where BRID00 = 9787 and CXBZ00 = 'Z'"), QString::number(refund.NewSettlementNo));
    expectInvariants(9787, 97871);
}

// The refund slip of the kept settlement prints on the slip template to the invoice printer, and
// its serial is logged as printed. The page is kept as /tmp/kavrel-refund-slip.pdf for a look.
TEST_F(RefundSettle, TheRefundSlipPrintsTheKeptSettlement) {
    // "Y" keeps the slip on. The log is then searched by the number printRefund left in lastNew_;
    // one row with DYFS00 'P' means that the slip was logged once, even if the page was built in
    // several steps.
    printRefund("Y", "/tmp/kavrel-refund-slip.pdf");
    EXPECT_EQ(q(QStringLiteral("select count(*) from BM_JSD000 where JZDH00 = %1 and DYFS00 = 'P'").arg(lastNew_)), "1");
}

// Without the slip the kept settlement's new invoice prints; kept as /tmp/kavrel-refund-invoice.pdf.
TEST_F(RefundSettle, TheNewInvoicePrintsTheKeptSettlement) {
    printRefund("N", "/tmp/kavrel-refund-invoice.pdf");
}

// Runs 钱退款's refund with real printing into files. `slip` is the value of SF_SFDYJSD_TK and
// decides between the refund slip and the new invoice; both are expected on the invoice printer.
// The printer settings and template folder are global and are put back before the results are
// judged.
void RefundSettle::printRefund(const char* slip, const char* keep) {
    TempFolder folder;
    LoadedParameters.SF_SFYDDYJ = QStringLiteral("Y");
    const TLoginIniSettings ini = LoginIniSettings;
    const QString startup = StartupDefaultPrinter;
    // Two printers with a file each. If the page went to the default printer by mistake, slip.pdf
    // would be missing and the size check below would fail, so the test covers the choice of
    // printer as well as the printing.
    AddPdfPrinter("发票打印机", folder.file("slip.pdf"));
    AddPdfPrinter("默认打印机", folder.file("default.pdf"));
    StartupDefaultPrinter = "默认打印机";
    SetDefaultPrinter("默认打印机");
    LoginIniSettings.InvoicePrinter = "发票打印机";
    // Points to the templates of the source tree for the length of the refund, because the folder
    // the tests normally use has none for this slip. Previews are hidden, as nobody is there to
    // close them.
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
    SetPreviewsHidden(true);
    LoadedParameters.MZJSD0 = QStringLiteral("Y");
    // Overwrites the "Y" set by SetUp, and does so before the transaction is built, which reads
    // its parameters at that moment.
    LoadedParameters.SF_SFDYJSD_TK = QString::fromLatin1(slip);
    LoadedParameters.SF_SFYDDYJ = QStringLiteral("Y");
    TRefundDesk desk;
    approve(desk, 9791, QStringLiteral("000000009791"), {QStringLiteral("9791011")});
    DialogHook::clear();
    confirmApproval();
    TRefundTransaction refund(desk, form(QStringLiteral("钱退款"), QStringLiteral("000000009791")), LoadRefundSettleParameters());
    EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    // The settings are put back right after the run. The checks use EXPECT, which does not leave
    // the function, so the restoring is reached even when the refund did not succeed.
    SetPreviewsHidden(false);
    SetPrintTemplateFolder(QString());
    LoginIniSettings = ini;
    StartupDefaultPrinter = startup;
    RemovePdfPrinters();
    // A missing file has size 0, so this one comparison covers both no output and a file without
    // any real page in it.
    EXPECT_GT(QFileInfo(folder.file("slip.pdf")).size(), 1000) << messages().toStdString();
    lastNew_ = refund.NewSettlementNo;
    // QFile::copy does not overwrite, so a page kept from an earlier run has to go first or the
    // old one would be looked at. The copy is needed because the temporary folder goes away with
    // this function.
    QFile::remove(QString::fromUtf8(keep));
    QFile::copy(folder.file("slip.pdf"), QString::fromUtf8(keep));
}

// The railway bridge as the refund calls it: the reversal's answer scripted, the calls kept.
class RailwayBridges : public ISchemeBridges {
public:
    // "1" stands for one charge reversed and is the answer that counts as success; the test sets
    // other texts here to play a refusal.
    QString result = QStringLiteral("1");
    QStringList calls;
    TBridgeParams sent;
    bool LoadHgFunctionTable() override { return true; }
    bool InitHgInterface() override { return true; }
    // Supplies the parameter names by position, with an empty entry in front, so the first real
    // one has index 1. The refund fills in values by position, and the test compares them in this
    // order.
    void LoadHgParamNames(int, TBridgeParams& p) override {
        p = {{"", ""}, {"hospital_id", ""}, {"serial_no", ""}, {"cancel_flag", ""}, {"biz_type", ""}, {"indi_id", ""},
             {"opera_id", ""}, {"opera_name", ""}};
    }
    // Keeps the function index and a copy of the parameters as they were at the call, then answers
    // with the scripted result. Success depends on the answer being exactly "1", so "00" or a text
    // is a failure here too.
    bool CallHgFunctionWithRows(int index, TBridgeParams& p, int, QString& r, int) override {
        calls << QString::number(index);
        sent = p;
        r = result;
        return r == u"1";
    }
    QString HgHospitalNo() override { return QStringLiteral("H0001"); }
    // Another way to reverse a railway charge. It is recorded with a different text, so if the
    // refund went this way the list of calls would no longer be the single "7" the test expects.
    bool RefundHgSettlement(const QString& serial, const QString& sub, QString& r, qint64) override {
        calls << QStringLiteral("refund %1 %2").arg(serial, sub);
        r = result;
        return r == u"1";
    }
};

// 孙刷卡's settlement charged to the railway scheme and refunded whole: the reversal at the bridge
// (journalled, so a retry after it sends nothing), the scheme row's negated copy and mark; a
// refusal writes nothing; a chronic-illness refund with SF_GTYBBRTKSFDYJK "N" only reminds.
TEST_F(RefundSettle, ARailwaySettlementIsReversedAtItsBridge) {
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYGTYBJK"), QStringLiteral("SF_GTYBBRTKSFDYJK")});
    // The parameter rows are deleted and inserted rather than updated, so it does not matter
    // whether the database had them. The journal is emptied because an entry confirmed in an
    // earlier run would keep the refund from calling the bridge.
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_SFQYGTYBJK', 'SF_GTYBBRTKSFDYJK');"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFQYGTYBJK', 'Y'); delete from SF_GTYBCXJL where BRID00 = 9792");
    LoadedParameters.SF_SFQYGTYBJK = QStringLiteral("Y");
    RailwayBridges bridges;
    // The bridge object is a local of this test and the registered pointer does not own it. It
    // must be taken out again with nullptr before the test ends.
    SetSchemeBridges(&bridges);
    // Puts in the railway charge of 50.00 and refunds both lines, since such a settlement can be
    // given back in whole only. `sub` goes into PWYLX0, the kind of the visit. As each call
    // inserts a row, the old one has to be deleted beforehand.
    auto run = [&](const char* sub) {
        testdb::exec(QStringLiteral("insert into SF_GTYBDJ (BRID00, JZDH00, CXZT00, PWYXLH, PWYLX0, PZJE00, PGRBH0, PGRZH0,"
                                    " PTCJJ0, PXJZF0, BRXM00, SKY000) values (9792, 97921, '1', 'GT0001', '%1', 50.00, 'P792',"
                                    " 10.00, 30.00, 10.00, '孙刷卡', '张收费')").arg(QString::fromLatin1(sub)));
        TRefundDesk desk;
        approve(desk, 9792, QStringLiteral("000000009792"), {QStringLiteral("9792011"), QStringLiteral("9792012")});
        DialogHook::clear();
        confirmApproval();
        TRefundForm f = form(QStringLiteral("孙刷卡"), QStringLiteral("000000009792"));
        f.FeeClassName = QStringLiteral("广铁医保");
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        return refund.Run();
    };
    const QString rows = "select string_agg(concat(CXZT00, ':', PZJE00, ':', PGRZH0, ':', PTCJJ0, ':', PXJZF0, ':', BRXM00, ':',"
                         " SKY000), ',' order by PZJE00 desc) from SF_GTYBDJ where BRID00 = 9792";
    // refused by the scheme (no count, none, a negative or a text answer): nothing of the refund,
    // the journal says so
    for (const char* answer : {"0", "", "-1", "成功", "00"}) {
        SCOPED_TRACE(answer);
        testdb::exec("delete from SF_GTYBDJ where BRID00 = 9792; delete from SF_GTYBCXJL where BRID00 = 9792");
        // The answers cover more than the plain "0": nothing at all, a negative number, a text,
        // and "00", which is a number but no count of a reversed charge. The message repeats the
        // answer, so the cashier can tell the scheme what came back.
        bridges.result = QString::fromUtf8(answer);
        EXPECT_EQ(run("11"), TRefundOutcome::Failed);
        EXPECT_TRUE(messages().contains("广铁医保冲销失败(返回" + QString::fromUtf8(answer) + "),不能退款!")) << messages().toStdString();
        EXPECT_EQ(q("select count(*) from SF_JZB000 where CXJZDH = 97921"), "0");
        // The scheme's row still has state 1 and there is no negated copy, while the journal below
        // holds one entry with state 2. The journal is thus kept although the refund around it was
        // undone.
        EXPECT_EQ(q(rows), "1:50.00:10.00:30.00:10.00:孙刷卡:张收费");
        EXPECT_EQ(q("select string_agg(ZT0000, ',') from SF_GTYBCXJL where BRID00 = 9792"), "2");
    }
    // reversed: the entries by position, the copy and the mark
    bridges.result = QStringLiteral("1");
    bridges.calls.clear();
    // Deletes the scheme's row but not the journal, where the refused attempt of the last answer
    // remains. The call expected below shows that a refused entry does not stand in the way of a
    // new try.
    testdb::exec("delete from SF_GTYBDJ where BRID00 = 9792");
    EXPECT_EQ(run("11"), TRefundOutcome::Refunded) << messages().toStdString();
    EXPECT_EQ(bridges.calls, QStringList({"7"}));
    QStringList values;
    for (const auto& e : bridges.sent) values << e.second;
    // Read by position: empty, hospital, serial of the charge, cancel flag 1, kind of visit, the
    // person's number from the scheme's row, and the operator's login and name. The serial and the
    // number come from the row inserted by `run`, the hospital number from the bridge.
    EXPECT_EQ(values, QStringList({"", "H0001", "GT0001", "1", "11", "P792", LoginSession.LoginId, "演示收费员"}));
    EXPECT_EQ(q(rows), "-1:50.00:10.00:30.00:10.00:孙刷卡:张收费,-1:-50.00:-10.00:-30.00:-10.00:孙刷卡:张收费");
    // One entry with state 1, the confirmed reversal. The next step lives on it, because the reset
    // that follows restores the settlement and leaves this journal alone.
    EXPECT_EQ(q("select count(*) from SF_GTYBCXJL where BRID00 = 9792 and ZT0000 = '1'"), "1");
    // the same serial refunded again (the first unit lost): the journal answers, nothing is sent
    resetDemoRefunds();
    bridges.calls.clear();
    // The same serial GT0001 as before, refunded from the start on fresh demo data. The bridge
    // still gets nothing, as the journal already holds the confirmation.
    EXPECT_EQ(run("11"), TRefundOutcome::Refunded) << messages().toStdString();
    EXPECT_TRUE(bridges.calls.isEmpty()) << bridges.calls.join(",").toStdString();
    // a chronic-illness refund only reminds where the site sends none
    resetDemoRefunds();
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_GTYBBRTKSFDYJK', 'N')");
    // The parameter is put into the cache as well as the table, so that the desk and the database
    // both see "N".
    cache_ = Tparameter();
    cache_.append({QStringLiteral("SF_GTYBBRTKSFDYJK"), QStringLiteral("N")});
    // Kind "13" is the chronic-illness visit. The refund goes through and its row is reversed on
    // this side, while the cashier is told to do the scheme's side elsewhere.
    EXPECT_EQ(run("13"), TRefundOutcome::Refunded) << messages().toStdString();
    EXPECT_TRUE(messages().contains("该病人为门慢病人，需要再到广铁客户断进行退费！切记！")) << messages().toStdString();
    EXPECT_TRUE(bridges.calls.isEmpty());
    EXPECT_EQ(q(rows), "-1:50.00:10.00:30.00:10.00:孙刷卡:张收费,-1:-50.00:-10.00:-30.00:-10.00:孙刷卡:张收费");
    // Gives the registry its own bridges back before the local object goes out of scope.
    SetSchemeBridges(nullptr);
    testdb::exec("delete from SF_GTYBCXJL where BRID00 = 9792");
}

// The two Panyu bridges as the refund calls them: every call kept with its entries, the answer of
// the examined call scripted.
class DistrictBridges : public ISchemeBridges {
public:
    // The same answer is returned for all calls, whichever of the two bridges and whichever
    // function is asked.
    QString result = QStringLiteral("1");
    QStringList calls;
    bool LoadHnHisFunctionTable() override { return true; }
    bool InitHnHisBridge() override { return true; }
    void LoadHnHisDiseaseCodes() override {}
    bool LoadHnBridgeFunctionTable() override { return true; }
    bool InitHnBridge() override { return true; }
    void LoadHnBridgeDiseaseCodes() override {}
    // Names for the calls whose parameters are filled by position: an empty first entry, then two
    // names. In the recorded texts this gives "=2005,GMSFHM=...,JZLSH=...". The names FUNCNO, FN
    // and JZJLH seen in other calls are not supplied here, so they come from the refund.
    void LoadHnHisParamNames(int, TBridgeParams& p) override { p = {{"", ""}, {"GMSFHM", ""}, {"JZLSH", ""}}; }
    void LoadHnBridgeParamNames(int, TBridgeParams& p) override { p = {{"", ""}, {"GMSFHM", ""}, {"JZLSH", ""}}; }
    bool CallHnHisFunction(int index, TBridgeParams& p, int last, QString& r) override { return call("his", index, p, last, r); }
    bool CallHnBridgeFunction(int index, TBridgeParams& p, int last, QString& r) override { return call("jm", index, p, last, r); }

private:
    // Writes one call as bridge, function index and the entries up to and including `last`, for
    // example "his 18 FUNCNO=2010,JZJLH=PYMZ20269788". Entries past `last` are not sent and so not
    // recorded; the bound on the size covers a `last` beyond the list.
    bool call(const char* bridge, int index, const TBridgeParams& p, int last, QString& r) {
        QStringList entries;
        for (int k = 0; k <= last && k < p.size(); ++k) entries << p[k].first + u'=' + p[k].second;
        calls << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(bridge)).arg(index).arg(entries.join(u','));
        r = result;
        return r == u"1";
    }
};

// 潘退款 (employees) and 居退款 (residents) refunded whole where their scheme is in use: the bridge's
// calls in order, the scheme row's negated copy and mark, the special items of item class "9";
// the scheme's refusal (an empty, "-1" or text answer) writes nothing; a retry after a confirmed
// reversal sends nothing again.
TEST_F(RefundSettle, APanyuSettlementIsReversedAtItsBridge) {
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYPYYBJK"), QStringLiteral("SF_SFQYPYJMYBJK")});
    // The journal SF_PYYBCXJL is emptied for both patients. It serves employees and residents
    // alike, and a confirmed entry left from before would suppress the calls that this test
    // counts.
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_SFQYPYYBJK', 'SF_SFQYPYJMYBJK');"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFQYPYYBJK', 'Y'), ('SF_SFQYPYJMYBJK', 'Y');"
                 " delete from SF_PYYBCXJL where BRID00 in (9788, 9789)");
    LoadedParameters.SF_SFQYPYYBJK = LoadedParameters.SF_SFQYPYJMYBJK = QStringLiteral("Y");
    DistrictBridges bridges;
    SetSchemeBridges(&bridges);
    // What differs between the two schemes: the table and its columns, the order of calls and the
    // amounts. The last column of `rows` compares a field that the negated copy must carry over or
    // fill, so a copy with gaps shows as "f".
    struct Scheme {
        const char* name;
        qint64 patient, settlement;
        const char* fee;
        QStringList lines;
        const char* rows;      // the scheme table's rows: CXZT00:total:scheme share, by total
        QStringList calls;     // what the bridge was sent
        const char* payments;  // the new settlement's lines
    } schemes[] = {
        {"番禺医保", 9788, 97881, "潘退款", {"9788011", "9788012"},
         "select string_agg(concat(CXZT00, ':', PZJE00, ':', SBZFJE, ':', GRZFJE1, ':', coalesce(TJRQ00, '') <> ''), ','"
         " order by PZJE00 desc) from SF_PYYBDJ where BRID00 = 9788",
         {"his 18 FUNCNO=2010,JZJLH=PYMZ20269788", "his 13 =2005,GMSFHM=PYMZ20269788,JZLSH=PYJS20269788"},
         "1:现金:-12.50,2:医保统筹:-37.50"},
        {"番禺居民医保", 9789, 97891, "居退款", {"9789011", "9789012"},
         "select string_agg(concat(CXZT00, ':', YLFYZE, ':', SBZFJE, ':', GRZFJE1, ':', XM = '居退款'), ',' order by YLFYZE desc)"
         " from SF_PYJMYB where BRID00 = 9789",
         {"jm 13 =2005,GMSFHM=PJMZ20269789,JZLSH=PJJS20269789", "jm 15 FN=2010,JZJLH=PJMZ20269789",
          "jm 10 FN=2003,JZJLH=PJMZ20269789"},
         "1:现金:-16.00,2:医保统筹:-24.00"},
    };
    // Refunds both lines of the patient. The fee class name on the form is the scheme's own, as it
    // would be at the desk for an insured patient.
    auto run = [&](const Scheme& c) {
        TRefundDesk desk;
        approve(desk, c.patient, QStringLiteral("00000000%1").arg(c.patient), c.lines);
        DialogHook::clear();
        confirmApproval();
        TRefundForm f = form(QString::fromUtf8(c.fee), QStringLiteral("00000000%1").arg(c.patient));
        f.FeeClassName = QString::fromUtf8(c.name);
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        return refund.Run();
    };
    const QString written = "select count(*) || '/' || (select count(*) from SF_FYMX00) || '/' || (select count(*) from SF_BRJFB0)"
                            " from SF_JZB000";
    for (const Scheme& c : schemes) {
        SCOPED_TRACE(c.name);
        // Both texts are taken after the reset and before the first attempt. The refusals must
        // leave the tables of the refund and the scheme's own row exactly so.
        const QString before = q(written), charged = q(QString::fromUtf8(c.rows));
        for (const char* answer : {"", "-1", "成功", "0"}) {
            SCOPED_TRACE(answer);
            bridges.result = QString::fromUtf8(answer);
            bridges.calls.clear();
            EXPECT_EQ(run(c), TRefundOutcome::Failed);
            EXPECT_TRUE(messages().contains(QString::fromUtf8(c.name) + "冲销失败(返回" + QString::fromUtf8(answer).trimmed() +
                                            "),不能退款!"))
                << messages().toStdString();
            EXPECT_EQ(q(written), before);
            EXPECT_EQ(q(QString::fromUtf8(c.rows)), charged);
        }
        bridges.result = QStringLiteral("1");
        bridges.calls.clear();
        ASSERT_EQ(run(c), TRefundOutcome::Refunded) << messages().toStdString();
        // Compares the whole list, so a missing call, an extra one or another order fails. The
        // employees need two calls with 2010 first; the residents need three and start with 2005.
        EXPECT_EQ(bridges.calls, c.calls);
        const QString copy = c.patient == 9788 ? "-1:50.00:37.50:12.50:t,-1:-50.00:-37.50:-12.50:t"
                                               : "-1:40.00:24.00:16.00:t,-1:-40.00:-24.00:-16.00:t";
        EXPECT_EQ(q(QString::fromUtf8(c.rows)), copy);
        // The refund is whole, so the payments are the old ones negated: 12.50 and 37.50 make the
        // employees' 50.00, and 16.00 and 24.00 the residents' 40.00.
        EXPECT_EQ(q(QStringLiteral("select string_agg(concat(ZFFS00, ':', ZFFSMC, ':', JFJE00), ',' order by ZFFS00) from SF_BRJFB0"
                                   " where JFLBID = 0 and JZDH00 = (select JZDH00 from SF_JZB000 where CXJZDH = %1 and JZLX00 = '2')")
                        .arg(c.settlement)),
                  QString::fromUtf8(c.payments));
        expectInvariants(c.patient, c.settlement);
        // the unit lost after the bridge confirmed: the journal answers, nothing is sent again
        resetDemoRefunds();
        bridges.calls.clear();
        // Runs the same refund once more on restored data. The local tables must end up as after
        // the first run, with the list of calls empty, which shows that the reversal was answered
        // from the journal.
        ASSERT_EQ(run(c), TRefundOutcome::Refunded) << messages().toStdString();
        EXPECT_TRUE(bridges.calls.isEmpty()) << bridges.calls.join(" | ").toStdString();
        EXPECT_EQ(q(QString::fromUtf8(c.rows)), copy);
    }
    // a visit of kind "22" also closes the visit; special items (class "9") are reversed with the row
    resetDemoRefunds();
    // The confirmed entry of 9788 is deleted, or this refund would send nothing and there would be
    // no calls to look at. The update turns the demo's charge into a visit of kind 22 with item
    // class 9.
    testdb::exec("delete from SF_PYYBCXJL where BRID00 = 9788;"
                 " update SF_PYYBDJ set JZLB00 = '22', JCXMLB = '9' where BRID00 = 9788");
    // Registers one special item of 30.00 for the visit PYMZ20269788 through the routine the
    // program uses. The many empty inputs are texts that the routine wants bound but that are of
    // no interest here.
    StoredProc item(QStringLiteral("SP_SF_GDPYMT_CFMX"));
    for (const char* empty : {"AS_YYBH00", "AS_GMSFHM", "AS_ZYH000", "AS_RYRQ00", "AS_FYRQ00"}) item.In(empty, QString());
    item.In("AS_XMXH00", 1).In("AS_XMBH00", QStringLiteral("1010")).In("AS_XMMC00", QStringLiteral("静脉注射"));
    for (const char* empty : {"AS_FLDM00", "AS_YPGG00", "AS_YPJX00"}) item.In(empty, QString());
    item.In("AS_JG0000", 30).In("AS_MCYL00", 1).In("AS_JE0000", 30).In("AS_KJJE00", 0).In("AS_ZFBL00", 0)
        .In("AS_JZJLH0", QStringLiteral("PYMZ20269788")).In("AS_JZDH00", 97881).In("AS_CZBZ00", QStringLiteral("1")).Messages();
    dm().ExecProc(item);
    ASSERT_FALSE(item.Failed()) << item.YHMSG0().toStdString();
    // Committed on its own, so that the refund finds the item in the table as something registered
    // earlier.
    dm().DBHis.commit();
    bridges.calls.clear();
    ASSERT_EQ(run(schemes[0]), TRefundOutcome::Refunded) << messages().toStdString();
    // Index 2 is the third call, which the same patient's refund did not have above; 2003 follows
    // after the two calls of an ordinary visit. value() returns an empty text if the call is
    // missing, so the check fails without reading past the list.
    EXPECT_EQ(bridges.calls.value(2), "his 10 FUNCNO=2003,JZJLH=PYMZ20269788");
    // The item is marked -1 and a copy with -30.00 is added, which keeps the state 1. This differs
    // from the scheme's main table, where both the row and its copy end with -1.
    EXPECT_EQ(q("select string_agg(concat(CXZT00, ':', JE0000), ',' order by JLID00) from SF_PYMTCFMX where JZJLH0 = 'PYMZ20269788'"),
              "-1:30.00,1:-30.00");
    SetSchemeBridges(nullptr);
    testdb::exec("delete from SF_PYYBCXJL where BRID00 in (9788, 9789)");
}

// 退款(&Q) in the window on 钱退款's 静脉注射: once the refund is committed the approved list is
// emptied, so the payment dialog and the printing stand over an empty list (they showed the
// refunded rows as if still to refund); the refund is paid and the window closes.
TEST_F(RefundSettle, TheWindowEmptiesTheApprovedListBeforeThePayment) {
    // SF_TKAZFFS "Y" brings up the payment dialog, and the test needs it: the driver of that
    // dialog is the moment at which the approved list can be looked at with the refund committed
    // and the money not yet paid.
    LoadedParameters.SF_TKAZFFS = QStringLiteral("Y");
    LoadedParameters.SF_MZFYGZTFCL = QStringLiteral("Y");
    LoadedParameters.SF_SFTKZDSP = QStringLiteral("N");
    // The window is opened as another window of the program would do it, by class name with the
    // patient's data as named texts. No class is constructed directly, so the registration of the
    // window is used as well.
    TWindowRequest r;
    r.className = "TfrmMZSF_FYXX00_TuiKuan";
    r.args = {{"SetTKSFBXZBR_Tuikuan", "N"}, {"PatientId", "9791"},     {"InsuranceRegNo", "0"},   {"edICKH01", ""},
              {"edMZH000", "000000009791"},  {"edBRXM00", "钱退款"},    {"edXB0000", "男"},         {"edFBBH00", "1"},
              {"edFBMC00", "自费"},          {"edBRBLH0", "MZ0000009791"}, {"edGHKS00", "内科"},    {"edGHKSBH", "2001"},
              {"edGHLB00", "普通"},          {"edJFLBID", "0"},          {"edBRLB00", "现金结算"},   {"LoadPatient", "9791"}};
    // The QPointer becomes null if the window is destroyed. Deleting on close is switched off, so
    // that after closing the window can still be asked whether it is visible; the test deletes it
    // itself at the end.
    QPointer<TfrmMZSF_FYXX00_TuiKuan> w = qobject_cast<TfrmMZSF_FYXX00_TuiKuan*>(CreateRegisteredWindow(r));
    ASSERT_TRUE(w);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QApplication::processEvents();
    // Page 2 holds the fee lines on offer and page 3 the approved ones. The line is found by the
    // item name in column 5, and the ASSERT_GE stops the test if the name is not there, before a
    // wrong row is approved.
    w->PageControl1->setCurrentIndex(2);
    int row = -1;
    for (int i = 0; i < w->DBGridEh3->rowCount(); ++i)
        if (w->DBGridEh3->item(i, 5) && w->DBGridEh3->item(i, 5)->text() == u"静脉注射") row = i;
    ASSERT_GE(row, 0);
    w->DBGridEh3->setCurrentCell(row, 0);
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    w->PageControl1->setCurrentIndex(3);
    // The starting point of the actual check: one approved row with text in it. Without this, an
    // empty list during the payment would prove nothing, as it might have been empty all along.
    ASSERT_EQ(w->SGridSFXM00->rowCount(), 1);
    ASSERT_FALSE(w->SGridSFXM00->item(0, 0)->text().isEmpty());
    DialogHook::clear();
    confirmApproval();
    QStringList shown;
    // Queued after the driver of the approval dialog, in the order in which the dialogs open. It
    // notes the number of approved rows while the payment dialog is on screen, then confirms, and
    // closes the dialog by force if it does not accept, so the click below returns.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmMZSF_CASHZF*>(d);
        ASSERT_NE(dlg, nullptr);
        shown << QString::number(w->SGridSFXM00->rowCount());
        DialogHook::pushAnswer(true);  // 确认合计实退…
        QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
        if (dlg->isVisible()) {
            dlg->CanCloseFlag = true;
            dlg->done(QDialog::Rejected);
        }
    });
    // This click runs the whole refund, both dialogs included, before it returns. The events are
    // processed afterwards so that a closing that was posted takes effect before the window is
    // examined.
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shown, QStringList{"0"}) << "no approved row is left on the window while the money is paid";
    // section(0, 1) keeps the first two parts, settlements and payments. The state of the old
    // invoice is covered by the tests of the transaction.
    EXPECT_EQ(refunded(97911).section(u';', 0, 1), "0:-50.00,2:20.00;1:-30.00:") << messages().toStdString();
    EXPECT_TRUE(w && !w->isVisible());
    delete w.data();
}

// A scheme's bridge reverses the whole charge and nothing charges the scheme again for a kept part,
// so a settlement charged to the Panyu employees', the residents' or the railway scheme is refunded
// whole only: 孙刷卡's 50.00 charged to each in turn, the desk refuses his 静脉注射 30.00 alone with
// the scheme's message before anything is sent or written, and the server refuses it as well where
// the desk did not (a fee class name that is not the scheme's); both lines pass. The railway's
// reversal routine refuses a row reversed already.
TEST_F(RefundSettle, ASchemeSettlementIsRefundedWholeOnly) {
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYPYYBJK"), QStringLiteral("SF_SFQYPYJMYBJK"), QStringLiteral("SF_SFQYGTYBJK")});
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_SFQYPYYBJK', 'SF_SFQYPYJMYBJK', 'SF_SFQYGTYBJK');"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFQYPYYBJK', 'Y'), ('SF_SFQYPYJMYBJK', 'Y'),"
                 " ('SF_SFQYGTYBJK', 'Y'); delete from SF_PYYBCXJL where BRID00 = 9792; delete from SF_GTYBCXJL where BRID00 = 9792");
    LoadedParameters.SF_SFQYPYYBJK = LoadedParameters.SF_SFQYPYJMYBJK = LoadedParameters.SF_SFQYGTYBJK = QStringLiteral("Y");
    // One object plays the bridges of both Panyu schemes, the other the railway. They are declared
    // before the cases, which hold pointers to them.
    DistrictBridges district;
    RailwayBridges railway;
    // The same settlement 97921 is made a charge of one scheme after the other by inserting `row`.
    // The fees and payments stay those of the demo, so the difference between the cases is the
    // scheme alone.
    struct Case {
        const char* scheme;
        const char* row;  // the scheme's charge of settlement 97921
        ISchemeBridges* bridges;
    } cases[] = {
        {"番禺医保",
         "insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PJSYWH, PZJE00, SBZFJE, GRZFJE1)"
         " values (97921, 'PYMZ9792', '1', 9792, '孙刷卡', 'PYJS9792', 50.00, 30.00, 20.00)",
         &district},
        {"番禺居民医保",
         "insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PJZJLH, PJSYWH, YLFYZE, SBZFJE, GRZFJE1)"
         " values (9792, '孙刷卡', 97921, '1', 'PJMZ9792', 'PJJS9792', 50.00, 30.00, 20.00)",
         &district},
        {"广铁医保",
         "insert into SF_GTYBDJ (BRID00, JZDH00, CXZT00, PWYXLH, PWYLX0, PZJE00, PGRBH0, PGRZH0)"
         " values (9792, 97921, '1', 'GT0001', '11', 50.00, 'P792', 10.00)",
         &railway},
    };
    // The three scheme tables are counted too, so a negated copy written ahead of the refusal
    // would be noticed.
    const QString written = "select count(*) || '/' || (select count(*) from SF_FYMX00) || '/' || (select count(*) from SF_BRJFB0)"
                            " || '/' || (select count(*) from SF_PYYBDJ) || '/' || (select count(*) from SF_PYJMYB)"
                            " || '/' || (select count(*) from SF_GTYBDJ) from SF_JZB000";
    // the checks of the click, then the refund
    auto run = [&](const char* feeClassName, const QStringList& lines) {
        TRefundDesk desk;
        approve(desk, 9792, QStringLiteral("000000009792"), lines);
        DialogHook::clear();
        TRefundForm f = form(QStringLiteral("孙刷卡"), QStringLiteral("000000009792"));
        f.FeeClassName = QString::fromUtf8(feeClassName);
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        if (!refund.Check()) return TRefundOutcome::Refused;
        confirmApproval();
        return refund.Run();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        // Removes the scheme's row of the case before, together with its refund. The rows carry
        // patient 9792, so the reset finds them; two schemes claiming one settlement would blur
        // which of them refused.
        resetDemoRefunds();
        testdb::exec(QString::fromUtf8(c.row));
        SetSchemeBridges(c.bridges);
        const QString before = q(written);
        const QString text = QString::fromUtf8(c.scheme) + "病人，不能部分退费，需要本次结算费用全部退掉!";
        // The same partial refund twice: under the scheme's name the desk's own check stops it,
        // outcome Refused; under 自费 the desk sees no scheme, and the server stops it from the
        // scheme's row, outcome Failed. The title in front of the text, 错误 or 操作失败, tells the two
        // apart.
        for (const char* feeClassName : {c.scheme, "自费"}) {
            SCOPED_TRACE(feeClassName);
            district.calls.clear();
            railway.calls.clear();
            const bool desksCheck = QLatin1String(feeClassName) != QLatin1String("自费");
            EXPECT_EQ(run(feeClassName, {QStringLiteral("9792011")}), desksCheck ? TRefundOutcome::Refused : TRefundOutcome::Failed);
            EXPECT_TRUE(messages().contains((desksCheck ? "错误:" : "操作失败:") + text)) << messages().toStdString();
            // Whichever side refuses, it has to do so before the bridge is called, because a
            // reversal at the scheme could not be taken back by a rollback here.
            EXPECT_TRUE(district.calls.isEmpty() && railway.calls.isEmpty());
            EXPECT_EQ(q(written), before);
        }
        // With both lines the same settlement goes through, so it was the missing line that caused
        // the refusals. Two settlements then name 97921: the reversal and the new one.
        ASSERT_EQ(run(c.scheme, {QStringLiteral("9792011"), QStringLiteral("9792012")}), TRefundOutcome::Refunded)
            << messages().toStdString();
        EXPECT_EQ(q("select count(*) from SF_JZB000 where CXJZDH = 97921"), "2");
    }
    // the railway row reversed already: the routine writes no second copy
    StoredProc again(QStringLiteral("SP_SF_GTYBDJ_CXREG0"));
    again.In("AD_BRID00", 9792).In("AD_JZDH00", 97921).In("AS_PWYXLH", QStringLiteral("GT0001")).In("AS_PWYLX0", QStringLiteral("11"))
        .Messages();
    dm().ExecProc(again);
    EXPECT_EQ(again.YHMSG0(), "广铁医保的收费记录不存在或已经冲销,不能退款!");
    ExecSql("RollBack");
    // One row with 50.00 and one copy with -50.00, both -1, as after the first reversal. A second
    // copy would make the scheme's table show more given back than was charged.
    EXPECT_EQ(q("select string_agg(CXZT00 || ':' || PZJE00, ',' order by PZJE00 desc) from SF_GTYBDJ where BRID00 = 9792"),
              "-1:50.00,-1:-50.00");
    SetSchemeBridges(nullptr);
    testdb::exec("delete from SF_PYYBCXJL where BRID00 = 9792; delete from SF_GTYBCXJL where BRID00 = 9792");
}

// The same refunds against the installed bridges and their simulator libraries, with the demo's
// settings: the calls reach the scheme in order; a refusal of the residents' closing call
// (FHZ 0) writes nothing.
TEST_F(RefundSettle, APanyuRefundRunsAgainstTheBridgeSimulators) {
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYPYYBJK"), QStringLiteral("SF_SFQYPYJMYBJK")});
    testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_SFQYPYYBJK', 'SF_SFQYPYJMYBJK');"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFQYPYYBJK', 'Y'), ('SF_SFQYPYJMYBJK', 'Y');"
                 " delete from SF_PYYBCXJL where BRID00 in (9788, 9789)");
    LoadedParameters.SF_SFQYPYYBJK = LoadedParameters.SF_SFQYPYJMYBJK = QStringLiteral("Y");
    // `program` stands in for the program folder with the settings files of the bridges;
    // `simFolder` holds the answers and the logs of the simulators. Keeping them apart means that
    // a log can be read without anything else in the way.
    TempFolder program, simFolder;
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(program.path());
    // The simulator libraries learn their folder from these variables, so they must be set before
    // a library is first called. Both simulators may share one folder because their files have
    // different names.
    setenv("KAVREL_HNHIS_DIR", QFile::encodeName(simFolder.path()).constData(), 1);
    setenv("KAVREL_HNBRIDGE_DIR", QFile::encodeName(simFolder.path()).constData(), 1);
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    HnBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNBridge.so"));
    // Forgets what the bridge code loaded earlier, then takes out any scripted bridge and marks
    // both as not ready. The refund therefore has to load and initialise the bridges itself, as at
    // a desk that has not used them yet.
    districtbridges::Reset();
    SetSchemeBridges(nullptr);
    SchemeBridges().HnBridgeReady = SchemeBridges().HnHisBridgeReady = false;
    // Reads a settings file of the demo from the source tree. If it cannot be opened, a failure
    // with its name is recorded and an empty text returned, since ASSERT cannot be used in a
    // function that returns a value.
    auto demo = [](const char* name) {
        QFile f(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/" + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    for (const char* name : {"si.ini", "si_jm.ini"}) program.write(QString::fromLatin1(name), demo(name));
    simFolder.write("hnhisbridge-sim.ini", demo("hnhisbridge-sim.ini"));
    // The residents' answers are the demo's with one section added, which makes function 2003
    // return 0. The employees' file is left as it is, so one refund succeeds and the other fails
    // in the same test.
    simFolder.write("hnbridge-sim.ini", demo("hnbridge-sim.ini") + "\n[f2003]\nfhz=0\nmsg=已结算,不能撤消\n");
    // Returns the log of a simulator, or an empty text if it was not written. Used after the
    // refunds, so it holds all the calls up to then.
    auto journal = [&](const char* name) {
        QFile f(simFolder.file(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    auto run = [&](qint64 patient, const char* name, const char* scheme, const QStringList& lines) {
        TRefundDesk desk;
        approve(desk, patient, QStringLiteral("00000000%1").arg(patient), lines);
        DialogHook::clear();
        confirmApproval();
        TRefundForm f = form(QString::fromUtf8(name), QStringLiteral("00000000%1").arg(patient));
        f.FeeClassName = QString::fromUtf8(scheme);
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        return refund.Run();
    };
    // employees: 2010, then the reversal 2005 examined
    ASSERT_EQ(run(9788, "潘退款", "番禺医保", {"9788011", "9788012"}), TRefundOutcome::Refunded) << messages().toStdString();
    // The function numbers are taken from the log in the order of the calls. This proves that they
    // arrived in the library, which the scripted bridges of the test above cannot show.
    const QString employees = journal("hnhisbridge-sim.log");
    QStringList runs;
    for (const auto& m : QRegularExpression("RunInstance \\S+ FUNCNO=(\\d+)").globalMatch(employees)) runs << m.captured(1);
    EXPECT_EQ(runs, QStringList({"2010", "2005"})) << employees.toStdString();
    EXPECT_TRUE(employees.contains("PYMZ20269788")) << employees.toStdString();
    EXPECT_EQ(q("select string_agg(CXZT00, ',' order by PZJE00 desc) from SF_PYYBDJ where BRID00 = 9788"), "-1,-1");
    // residents: the scheme refuses the closing call; nothing of the refund stays
    const QString before = q("select count(*) || '/' || (select count(*) from SF_BRJFB0) from SF_JZB000");
    // The first two calls are accepted and the third is refused, so the failure comes late in the
    // sequence. The local side must still be as before: no settlement, no payment, and the
    // scheme's row with state 1.
    EXPECT_EQ(run(9789, "居退款", "番禺居民医保", {"9789011", "9789012"}), TRefundOutcome::Failed);
    EXPECT_TRUE(messages().contains("番禺居民医保冲销失败(返回0),不能退款!")) << messages().toStdString();
    EXPECT_EQ(q("select count(*) || '/' || (select count(*) from SF_BRJFB0) from SF_JZB000"), before);
    EXPECT_EQ(q("select CXZT00 from SF_PYJMYB where BRID00 = 9789"), "1");
    const QString residents = journal("hnbridge-sim.log");
    // Each number is searched for from the start of the log and the positions compared: 2005, then
    // 2010, then 2003. It shows that the refusal came from the closing call, with the other two
    // already made.
    EXPECT_TRUE(residents.indexOf("2005") >= 0 && residents.indexOf("2010") > residents.indexOf("2005") &&
                residents.indexOf("2003") > residents.indexOf("2010"))
        << residents.toStdString();
    // The paths, the variables and the program folder are global to the process. The bridges are
    // reset after the paths are cleared, so nothing loaded from the simulators is used by a later
    // test.
    HnHisBridgeLibrary().setPath(QString());
    HnBridgeLibrary().setPath(QString());
    districtbridges::Reset();
    unsetenv("KAVREL_HNHIS_DIR");
    unsetenv("KAVREL_HNBRIDGE_DIR");
    SetProgramFolder(savedFolder);
    testdb::exec("delete from SF_PYYBCXJL where BRID00 in (9788, 9789)");
}

// A charge the employee-scheme window made (submission, then the save that ties it to its
// settlement) refunded whole through the bridge simulator: the scheme's row reversed by the
// server with a negated copy that is no live charge, the patient given back the self-pay she paid,
// and the scheme free to take a new submission of the visit.
TEST_F(RefundSettle, AnEmployeeSchemeWindowsChargeIsRefundedWhole) {
    testdb::KeptParameters kept({QStringLiteral("SF_SFQYPYYBJK")});
    // Patient 9851 is not among those the general reset restores, so this test removes his scheme
    // rows, submissions and journal itself, both here and at the end.
    testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_SFQYPYYBJK';"
                 " insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_SFQYPYYBJK', 'Y');"
                 " delete from SF_PYYBCXJL where BRID00 = 9851; delete from SF_PYYBDJ where BRID00 = 9851;"
                 " delete from SF_PYYBJL where BRID00 = 9851");
    LoadedParameters.SF_SFQYPYYBJK = QStringLiteral("Y");
    TempFolder program, simFolder;
    const QString savedFolder = ProgramFolder();
    SetProgramFolder(program.path());
    setenv("KAVREL_HNHIS_DIR", QFile::encodeName(simFolder.path()).constData(), 1);
    HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
    districtbridges::Reset();
    SetSchemeBridges(nullptr);
    SchemeBridges().HnHisBridgeReady = false;
    auto demo = [](const char* name) {
        QFile f(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/" + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    program.write(QStringLiteral("si.ini"), demo("si.ini"));
    simFolder.write("hnhisbridge-sim.ini", demo("hnhisbridge-sim.ini"));
    // A submission is the first thing this test does, so the bridge is loaded and initialised by
    // hand, in the order function table, start, disease codes, and then marked ready. In the tests
    // above the refund did this on its own.
    ISchemeBridges& b = SchemeBridges();
    ASSERT_TRUE(b.LoadHnHisFunctionTable());
    ASSERT_TRUE(b.InitHnHisBridge());
    b.LoadHnHisDiseaseCodes();
    b.HnHisBridgeReady = true;
    // The highest settlement number before the test. All that the charge and its refund add lies
    // above it, which lets the cleaning at the end spare the patient's older settlements.
    const qint64 before = q("select coalesce(max(JZDH00), 0) from SF_JZB000").toLongLong();

    // the window's charge: the chest X-ray twice, 90.00, of which the fund pays 54.00
    FeeGridRows g;
    const int r = g.LastRow();
    g.SetCell(FeeCol::Name, r, QStringLiteral("胸部正位片"));
    g.SetCell(FeeCol::Price, r, QStringLiteral("45"));
    g.SetCell(FeeCol::Qty, r, QStringLiteral("2"));
    g.SetCell(FeeCol::Amount, r, QStringLiteral("90.00"));
    g.SetHidden(FeeHid::InsItemCode, r, QStringLiteral("PYXE010001"));
    g.SetHidden(FeeHid::InvoiceItemCode, r, QStringLiteral("01"));
    g.AppendRow();
    // The person and the approval as the scheme knows them. windowTotal repeats the 90.00 of the
    // grid, so the total the submission is given and the sum of the rows agree.
    TEmployeeSubmissionInput in;
    in.patientId = 9851;
    in.name = QStringLiteral("林职工");
    in.idNumber = QStringLiteral("440126197503150031");
    in.cardNo = QStringLiteral("PY00009851");
    in.diseaseCode = QStringLiteral("MT001");
    in.approvalNo = QStringLiteral("SP2026001");
    in.licenceNo = QStringLiteral("12345");
    in.operatorName = QStringLiteral("演示收费员");
    in.windowTotal = Money::parse("90");
    EmployeeSchemeSubmitter submitter;
    TEmployeeSubmission sub;
    // The submission comes before the charge is saved, since the charge needs its document number
    // and the fund's share. ASSERT is used because without them the rest of the test has nothing
    // to work on.
    ASSERT_EQ(submitter.Submit(g, in, sub), EmployeeSchemeSubmitter::Outcome::Recorded) << messages().toStdString();
    // The charge to be saved, built by hand from the same item as the submission. The amounts here
    // are the full 90.00; the part the fund takes is not deducted in this request but travels with
    // the submission below.
    TChargeRequest c;
    c.patientId = 9851;
    c.name = QStringLiteral("林职工");
    c.sex = QStringLiteral("男");
    c.visitId = 9851;
    c.registrationNo = QStringLiteral("000000009851");
    c.accountName = QStringLiteral("门诊费用");
    c.feeClass = 97;
    c.insured = true;
    c.invoiceSerial = QStringLiteral("0");
    TChargeRow x;
    x.itemId = QStringLiteral("1001");
    x.name = QStringLiteral("胸部正位片");
    x.price = QStringLiteral("45");
    x.quantity = QStringLiteral("2");
    x.amount = x.cash = x.fullSelfPay = Money::parse("90");
    x.dept = x.orderDept = QStringLiteral("2001");
    x.doctor = x.orderDoctor = QStringLiteral("701");
    x.lineFlag = QStringLiteral("1");
    x.ratio = QStringLiteral("1");
    c.rows = {x};
    c.cashTotal = c.cashDue = c.cashRounded = Money::parse("90");
    c.operatorId = 1;
    c.operatorName = QStringLiteral("演示收费员");
    // Links the charge to the submission: the document number, and a JSON text with the visit
    // record, the settlement serial, the fund's share and the self-pay as the scheme returned
    // them. The saving uses it to tie the scheme's row to the new settlement.
    c.schemeDocNo = sub.docNo;
    c.schemeSubmission = QStringLiteral("{\"jzjlh\":\"%1\",\"jsywh\":\"%2\",\"sbzfje\":\"%3\",\"zfje\":\"%4\"}")
                             .arg(sub.jzjlh, sub.jsywh, sub.fund.toDbText(), sub.selfPay.toDbText());
    const TChargeResult charged = SaveChargeOnServer(c);
    ASSERT_TRUE(charged.ok) << charged.step.toStdString() << " " << charged.userMessage.toStdString();
    ExecSql(QStringLiteral("commit"));
    const QString settlement = QString::number(charged.settlementNo);
    // The scheme's rows as state, total, fund, self-pay, whether they belong to the charged
    // settlement, and the operator. Ordered by total downwards, so the charge comes before its
    // negated copy.
    const QString rows = "select string_agg(concat(CXZT00, ':', PZJE00, ':', SBZFJE, ':', ZFJE00, ':', JZDH00 = " + settlement +
                         ", ':', coalesce(SKR000, 0)), ',' order by PZJE00 desc) from SF_PYYBDJ where BRID00 = 9851";
    // Before the refund there is one live row: 90.00, of which the fund pays 54.00 and the patient
    // 36.00, tied to the settlement and to operator 1.
    ASSERT_EQ(q(rows), "1:90.00:54.00:36.00:t:1");

    // the refund of both X-rays
    QStringList lines;
    // The keys of the fee lines are given by the database when the charge is saved, so they are
    // read back from its fee document. Empty parts are skipped, so a document without lines gives
    // an empty list and stops at the ASSERT below.
    for (const QString& mx : q("select string_agg(MXID00::text, ',' order by MXID00) from SF_FYMX00 where DJH000 = " +
                               QString::number(charged.feeDocNo)).split(u',', Qt::SkipEmptyParts))
        lines << mx;
    ASSERT_FALSE(lines.isEmpty());
    TRefundDesk desk;
    approve(desk, 9851, QStringLiteral("000000009851"), lines);
    DialogHook::clear();
    confirmApproval();
    TRefundForm f = form(QStringLiteral("林职工"), QStringLiteral("000000009851"));
    f.FeeClassName = QStringLiteral("番禺医保");
    TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
    ASSERT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    // the charged row and its negated copy, both reversed; no live row of the settlement serial
    EXPECT_EQ(q(rows), "-1:90.00:54.00:36.00:t:1,-1:-90.00:-54.00:-36.00:t:1");
    // States '0' and '1' are the ones that count as a live charge. None may be left, or the new
    // submission at the end of the test would be stopped by it.
    EXPECT_EQ(q("select count(*) from SF_PYYBDJ where BRID00 = 9851 and CXZT00 in ('0', '1')"), "0");
    EXPECT_EQ(q("select (TJRQ00 = to_char(current_date, 'YYYYMMDD'))::text from SF_PYYBDJ where BRID00 = 9851 and PZJE00 < 0"),
              "true");
    // the patient paid 36.00 of it and gets 36.00 back; the fund's 54.00 goes back at the scheme, its
    // payment line with it
    EXPECT_EQ(q("select string_agg(concat(ZFFS00, ':', JFJE00), ',' order by ZFFS00) from SF_BRJFB0 where JFLBID = 0"
                " and JZDH00 = (select JZDH00 from SF_JZB000 where CXJZDH = " + settlement + " and JZLX00 = '2')"),
              "1:-36.00,2:-54.00");
    // Charge and refund together: 36.00 and 54.00 paid, the same given back, so 0.00. The sum is
    // cast to text in SQL to keep its two decimals.
    EXPECT_EQ(q("select sum(JFJE00)::text from SF_BRJFB0 where JFLBID = 0 and (JZDH00 = " + settlement +
                " or JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = " + settlement + " and JZLX00 = '2'))"),
              "0.00");
    QFile journal(simFolder.file(QStringLiteral("hnhisbridge-sim.log")));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString sent = QString::fromUtf8(journal.readAll());
    EXPECT_TRUE(sent.contains("FUNCNO=2005") && sent.contains(sub.jzjlh)) << sent.toStdString();
    // a new submission of the patient is not stopped by the reversed rows
    TEmployeeSubmission again;
    // Submits the same grid and person again, which succeeds because the earlier rows are all
    // reversed. It is then rolled back, as the test wants the answer and not the row.
    EXPECT_EQ(submitter.Submit(g, in, again), EmployeeSchemeSubmitter::Outcome::Recorded) << messages().toStdString();
    ExecSql(QStringLiteral("RollBack"));

    HnHisBridgeLibrary().setPath(QString());
    districtbridges::Reset();
    SchemeBridges().HnHisBridgeReady = false;
    unsetenv("KAVREL_HNHIS_DIR");
    SetProgramFolder(savedFolder);
    // All settlements of the patient made since the start of the test: the charge, the reversal
    // and the new one. The text is put into each of the deletes below as a subquery.
    const QString mine = "select JZDH00 from SF_JZB000 where BRID00 = 9851 and JZDH00 > " + QString::number(before);
    // The settlements are deleted last, because each of the other statements finds its rows
    // through them; likewise the fee lines go before the fee documents.
    testdb::exec("delete from SF_PYYBCXJL where BRID00 = 9851; delete from SF_PYYBDJ where BRID00 = 9851;"
                 " delete from SF_PYYBJL where BRID00 = 9851;"
                 " delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_JZB000 where JZDH00 in (" + mine + "));"
                 " delete from SF_PJSYQK where PJH000 in (select PJH000 from SF_JZB000 where JZDH00 in (" + mine + "));"
                 " delete from SF_JZMX00 where JZDH00 in (" + mine + ");"
                 " delete from SF_BRJFB0 where JZDH00 in (" + mine + ");"
                 " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where JZDH00 in (" + mine + "));"
                 " delete from SF_BRFY00 where JZDH00 in (" + mine + ");"
                 " delete from SF_JZB000 where JZDH00 in (" + mine + ");");
}

// With the external invoicing system the kept part's invoice is handed over and the refunded one
// voided there; a void the system refuses leaves the refund committed, says so and keeps the
// window open, the void waiting in the log.
TEST_F(RefundSettle, AVoidTheInvoicingSystemRefusesIsShownAndTheRefundStands) {
    // Held in an optional so that the simulated invoicing session can be ended in the middle of
    // the function, before the last cleaning, and not just at the closing brace.
    std::optional<InvoicingSimSession> kp;
    kp.emplace();
    kp->account("CLERK7", "kpuser7", "8801", "s3cret", "1");
    // The scenario accepts tickets from number 2001 on and refuses each void. The hand-over of the
    // new invoice and the void of the old one are thus separated: one succeeds and the other does
    // not.
    kp->scenario("[account]\nuser=kpuser7\npassword=s3cret\naccount=8801\n[tickets]\nstart=2001\n[scenario]\nvoid=fail\n");
    LoadedParameters.SF_SFQYCZPJKPJK = LoadedParameters.SF_QYKPXT = QStringLiteral("Y");
    // Turns the refund slip off, so that the kept part gets an invoice, which is what the
    // invoicing system is about. SetUp had it on.
    LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("N");
    testdb::exec("delete from sf_zrkpqk where jzdh00 = 97911 or jzdh00 in (select JZDH00 from SF_JZB000 where CXJZDH = 97911)");
    TRefundDesk desk;
    approve(desk, 9791, QStringLiteral("000000009791"), {QStringLiteral("9791011")});
    DialogHook::clear();
    confirmApproval();
    TRefundTransaction refund(desk, form(QStringLiteral("钱退款"), QStringLiteral("000000009791")), LoadRefundSettleParameters());
    // Refunded although the void failed. The invoicing system is asked when the refund is already
    // committed, so its refusal can be reported but cannot undo the refund.
    EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    EXPECT_TRUE(messages().contains("提示:开票系统作废票据失败！")) << messages().toStdString();
    // CloseWindow tells the window whether it may close after the refund. It stays false here, so
    // the cashier has the message and the patient still in front of him.
    EXPECT_FALSE(refund.CloseWindow);
    EXPECT_EQ(q("select count(*) from SF_JZB000 where CXJZDH = 97911 and JZLX00 = '2'"), "1") << "the refund stays committed";
    // In the hospital's own tables the old invoice is void. Just the other system does not know it
    // yet.
    EXPECT_EQ(q("select PJZT00 from SF_PJSYQK where PJH000 = 97911"), "1");
    // Each entry is pjzt00 followed by cgbz00. "01" is the hand-over, done; "10" is the void, not
    // done. Both are logged under the new settlement, in the order in which they were made.
    EXPECT_EQ(q("select string_agg(concat(pjzt00, cgbz00), ',' order by zrkpid) from sf_zrkpqk where jzdh00 = " +
                QString::number(refund.NewSettlementNo)),
              "01,10")
        << "the hand-over done, the void waiting";
    kp.reset();
    testdb::exec("delete from sf_zrkpqk where jzdh00 = 97911 or jzdh00 in (select JZDH00 from SF_JZB000 where CXJZDH = 97911)");
}

// Past 200 keys the lists grow: 201 fee lines of one settlement refunded in one call.
TEST_F(RefundSettle, TwoHundredAndOneKeysAreRefundedInOneCall) {
    // Adds 201 lines of 0.10 with the keys 9791100 to 9791300 to the fee document of 钱退款. The
    // series includes both ends, 0 and 200, and so does the loop that builds the list of keys.
    testdb::exec("insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDW00, XMDJ00, XMSL00, ZFJE00,"
                 " CXBZ00, SFYDJ0, JMBZ00, FPXMID, SFYBXM)"
                 " select 9791100 + g, 9791001, 1010, 0.10, 10 + g, '静脉注射', '次', 0.10, 1, 0.10, 'Z', '1', '0', 16, 'N'"
                 " from generate_series(0, 200) g");
    QStringList keys;
    for (int i = 0; i <= 200; ++i) keys << QString::number(9791100 + i);
    StoredProc p(QStringLiteral("SP_SF_TKJZ00_MX0000"));
    // The amount is that of the added lines, 201 times 0.10 = 20.10, negative as for all refunds.
    // The call goes straight to the routine, so nothing has to be approved at a desk.
    p.In("AS_XM0000", "钱退款").In("AS_XB0000", "男").In("AD_BRID00", 9791).In("AD_OLDJZD", 97911)
        .In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AD_CZYKS0", 1).In("AS_SHRXM0", "审核")
        .In("AS_SHRYY0", "退款").In("AD_SFCKBH", 0).In("AS_CFLIST", "").In("AS_YJLIST", "").In("AS_MXLIST", keys.join(u','))
        .In("AD_JFLBID", 0).In("AD_TKJE00", "-20.10").In("AS_QBTK00", "N").In("AS_QBTKMSG", "").In("AS_GFGZ00", "N")
        .In("AD_FBBH00", 1).In("AS_GHDLX0", "").InOut("AD_NEWDJH", QVariant()).Messages();
    dm().ExecProc(p);
    EXPECT_EQ(p.YHMSG0(), "");
    // Read over the connection that made the call, because the refund is not committed and is
    // rolled back at the end. The new fee document must have 201 lines over -20.10, and all 201
    // old lines must be marked 'B'; a list cut off at 200 would show in all three numbers.
    DbQuery c(&dm().DBHis);
    c.SetSql(QStringLiteral("select count(*) || '/' || sum(HJJE00) || '/' ||"
                            " (select count(*) from SF_FYMX00 where MXID00 between 9791100 and 9791300 and CXBZ00 = 'B')"
                            " from SF_FYMX00 where DJH000 = :d"));
    c.Bind(QStringLiteral("d"), p.Value(QStringLiteral("AD_NEWDJH")));
    c.Open();
    EXPECT_EQ(c.Field(0).AsString(), "201/-20.10/201");
    c.Close();
    ExecSql("RollBack");
}

// The payment refuses a line that gives a card back more than the refund chain paid by it.
TEST_F(RefundSettle, ACardGetsBackNoMoreThanItPaid) {
    TRefundDesk desk;
    approve(desk, 9792, QStringLiteral("000000009792"), {QStringLiteral("9792011")});
    confirmApproval();
    // No payment dialog: the refund leaves a payment document, and the calls below try out
    // payments for it by themselves.
    LoadedParameters.SF_TKAZFFS = QString();
    TRefundTransaction refund(desk, form(QStringLiteral("孙刷卡"), QStringLiteral("000000009792")), LoadRefundSettleParameters());
    ASSERT_EQ(refund.Run(), TRefundOutcome::Refunded) << messages().toStdString();
    // Offers a set of payment lines for the document of this refund and returns the refusal, or an
    // empty text. It is rolled back each time, so the attempts do not add up and each one is
    // measured against the same chain.
    auto pay = [&](const QString& rows) {
        StoredProc p(QStringLiteral("SP_SF_BRZFMX_ALL"));
        p.In("AD_DJH000", refund.RefundPaymentDocNo).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AS_ROWS", rows)
            .In("AS_ZHHBMC", "人民币").In("AS_ZHHBJE", "0").In("AD_SSWRJE", "0").In("AD_TKBZ00", 1).Messages().Out("AS_YSJL00");
        dm().ExecProc(p);
        const QString msg = p.YHMSG0();
        ExecSql("RollBack");
        return msg;
    };
    // -80 to the card and +50 in cash make the -30 that is due, so the total is right and the
    // check of the single line must catch it: the card paid 50.00. The second call names a card
    // that paid nothing, so its limit is 0.00. The third returns 30.00 to the right card and
    // passes.
    EXPECT_EQ(pay(R"([{"zfje":-80,"zffsmc":"银行卡","wbhlmc":"工商银行","yhkh":"6222020000000792"},{"zfje":50,"zffsmc":"现金"}])"),
              "第1行:退还到银行卡(6222020000000792)的金额80.00元超过了原来用它支付的50.00元!");
    EXPECT_EQ(pay(R"([{"zfje":-30,"zffsmc":"银行卡","wbhlmc":"工商银行","yhkh":"6222029999999999"}])"),
              "第1行:退还到银行卡(6222029999999999)的金额30.00元超过了原来用它支付的0.00元!");
    EXPECT_EQ(pay(R"([{"zfje":-30,"zffsmc":"银行卡","wbhlmc":"工商银行","yhkh":"6222020000000792"}])"), "");
}

// 医退款's insured settlement (100.00: fund 70.00, account 10.00, cash 20.00) refunded in part
// and whole against the simulated scheme, which pays 70 % from the fund and 10 % from the account.
class InsuredRefund : public insurance_fixture::ExchangeTest {
protected:
    // Like the setup of the desk tests, on top of the exchange with the simulated scheme. The
    // ledger file and the answers are written after the demo data is reset, so both sides start
    // with the same charge.
    void SetUp() override {
        ExchangeTest::SetUp();
        savedSession_ = LoginSession;
        savedParameters_ = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");
        LoadedParameters.SF_TKAZFFS = QString();
        param("SF_YBJSSAZTSBZ", "N");
        resetDemoRefunds();
        // the scheme holds the settlement's charge
        QDir().mkpath(folder);
        // The ledger is what the simulator believes it has charged. It is begun anew with the one
        // charge DJ9795 over 100.00, the serial of 医退款's demo settlement; without it there would
        // be nothing to reverse.
        QFile ledger(file(QStringLiteral("yysfjk-sim-ledger.txt")));
        ASSERT_TRUE(ledger.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ledger.write("charge DJ9795 100.00\n");
        scenario(kAnswers);
    }
    // the scheme answers for 医退款's card and person
    static constexpr const char* kAnswers = "[scenario]\nmode=normal\n[values]\nid0000=440100000795\n";
    // A test that failed half way may have left a transaction open. It is rolled back first, as
    // its locks could hold up the deletes of the reset.
    void TearDown() override {
        RollBackQuietly();
        resetDemoRefunds();
        LoadedParameters = savedParameters_;
        LoginSession = savedSession_;
        ExchangeTest::TearDown();
    }
    // Approves the lines, confirms the approval and runs the refund, all in one call. It returns a
    // value, so its checks are EXPECTs and a line that was not found does not stop it.
    // `noReversal` is the tick that keeps the reversal from being sent.
    TRefundOutcome refund(const QStringList& lines, bool noReversal = false) {
        TRefundDesk desk;
        desk.P = LoadRefundParameters();
        desk.VisitNo = QStringLiteral("000000009795");
        desk.InsuranceRegNo = QStringLiteral("GH0009795");
        TRefundMessage m;
        EXPECT_TRUE(desk.LoadPatient(9795, m)) << m.Text.toStdString();
        desk.InsuranceRegNo = QStringLiteral("GH0009795");
        for (const QString& mx : lines) {
            desk.Fees.Current = -1;
            for (int i = 0; i < desk.Fees.Rows.size(); ++i)
                if (desk.Fees.Rows[i].value("MXID00").toString() == mx) desk.Fees.Current = i;
            EXPECT_GE(desk.Fees.Current, 0) << mx.toStdString();
            const TRefundMessage r = desk.ApproveSelected(2);
            EXPECT_TRUE(r.IsEmpty()) << r.Text.toStdString();
        }
        dm().DBHis.commit();
        DialogHook::pushDriver([](QWidget* d) {
            auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d);
            ASSERT_NE(p, nullptr);
            QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        });
        TRefundForm f;
        f.Name = QStringLiteral("医退款");
        f.Sex = QStringLiteral("男");
        f.FeeClass = QStringLiteral("3");
        f.FeeClassName = QStringLiteral("医保");
        f.VisitNo = QStringLiteral("000000009795");
        f.Dept = QStringLiteral("内科");
        f.AccountCategory = QStringLiteral("0");
        f.NoInsuranceReversal = noReversal;
        TRefundTransaction t(desk, f, LoadRefundSettleParameters());
        return t.Run();
    }
    // Adds the detail text of each dialog to title and text, which the desk tests do without; it
    // is where the answers of the exchange can be seen when a test fails.
    QString messages() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text + u' ' + s.detail;
        return out.join(u'\n');
    }
    // The scheme's ledger as the simulator reads it.
    bool writeLedger(const char* text) const {
        // Replaces the whole ledger. The result is returned and not asserted here, so that the
        // test can stop at the place where it called.
        QFile l(file(QStringLiteral("yysfjk-sim-ledger.txt")));
        return l.open(QIODevice::WriteOnly | QIODevice::Truncate) && l.write(text) >= 0;
    }
    // The ledger as single entries without empty lines, for counting the charges and the reversals
    // with an expression.
    QStringList ledger() const {
        return insurance_fixture::readGbkLines(file(QStringLiteral("yysfjk-sim-ledger.txt"))).join("\n").split('\n', Qt::SkipEmptyParts);
    }
    TLoginSession savedSession_;
    TLoadedParameters savedParameters_;
};

// What the new settlement's payment document and the scheme's documents hold: the cash line, and
// the fund and account lines that give back and charge again; the scheme's ledger after.
TEST_F(InsuredRefund, ThePartKeptIsChargedToTheSchemeAgain) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    // The settlement is an injection of 60.00 and a blood test of 40.00. With the first kept, the
    // scheme charges 60.00 again: fund 42.00, account 6.00, cash 12.00. Against the 70.00, 10.00
    // and 20.00 paid before, that makes -28.00, -4.00 and -8.00. With nothing kept, all is given
    // back and the serial stays DJ9795.
    struct Case {
        const char* name;
        QStringList lines;
        const char* payments;  // ZFFS00:ZFFSMC:JFJE00 of the new settlement, by document and line
        const char* settlement;  // HJJE00/ZFJE00/YBDJH0 of the new settlement
        int charges;           // charges the ledger holds after
    } cases[] = {
        {"the blood test refunded, the injection charged again", {"9795012"},
         "1:现金:-8.00,2:医保统筹:-28.00,2:医保个人账户:-4.00", "60.00/12.00/DJ000003", 2},
        {"all refunded: nothing charged again", {"9795011", "9795012"},
         "1:现金:-20.00,2:医保统筹:-70.00,2:医保个人账户:-10.00", "0.00/0.00/DJ9795", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case starts from the same charge as the first, so both the tables and the
        // ledger are put back; one without the other would let the two sides disagree.
        resetDemoRefunds();
        ASSERT_TRUE(writeLedger("charge DJ9795 100.00\n"));
        DialogHook::clear();
        ASSERT_EQ(refund(c.lines), TRefundOutcome::Refunded) << messages().toStdString();
        const QString renewed = q("select JZDH00 from SF_JZB000 where CXJZDH = 97951 and JZLX00 = '2'");
        EXPECT_EQ(q("select string_agg(concat(ZFFS00, ':', ZFFSMC, ':', JFJE00), ',' order by DJH000, XH0000) from SF_BRJFB0"
                    " where JFLBID = 0 and JZDH00 = " + renewed),
                  QString::fromUtf8(c.payments));
        EXPECT_EQ(q("select concat(HJJE00, '/', ZFJE00, '/', YBDJH0) from SF_JZB000 where JZDH00 = " + renewed),
                  QString::fromUtf8(c.settlement));
        // the chain pays the kept total, in cash the self-paid part; the documents name the charge
        EXPECT_EQ(q("select (select sum(JFJE00) from SF_BRJFB0 where JFLBID = 0 and JZDH00 in (97951, " + renewed + ")) ="
                    " (select HJJE00 from SF_JZB000 where JZDH00 = " + renewed + ") and"
                    " (select sum(JFJE00) from SF_BRJFB0 where JFLBID = 0 and ZFFS00 <> 2 and JZDH00 in (97951, " + renewed + ")) ="
                    " (select ZFJE00 from SF_JZB000 where JZDH00 = " + renewed + ")"),
                  "1");
        // Fee documents and settlement must name the same serial. A later refund reverses the
        // charge named there, so a document that still named the old one would point to a charge
        // that is gone.
        EXPECT_EQ(q("select count(*) from SF_BRFY00 where JZDH00 = " + renewed + " and YBDJH0 <> (select YBDJH0 from SF_JZB000"
                    " where JZDH00 = " + renewed + ")"),
                  "0");
        // the reversal settlement carries the reversal's serial; the scheme reversed once
        EXPECT_TRUE(q("select YBDJH0 from SF_JZB000 where CXJZDH = 97951 and JZLX00 <> '2'").startsWith("CX"));
        const QStringList entries = ledger();
        // One reversal in both cases. The number of charges tells them apart: two where the kept
        // part was charged again, one where nothing was left to charge.
        EXPECT_EQ(entries.filter(QRegularExpression("^reverse DJ9795$")).size(), 1) << entries.join(" | ").toStdString();
        EXPECT_EQ(entries.filter(QRegularExpression("^charge ")).size(), c.charges) << entries.join(" | ").toStdString();
    }
}

// 不发送医保冲销请求 ticked on a partial refund (the centre reversed the charge already): no reversal
// is sent, and what the patient keeps is charged to the scheme again, so he is asked for nothing the
// scheme covers and gets back his 8.00; the chain pays the kept 60.00 as the centre holds it.
TEST_F(InsuredRefund, WithoutTheReversalRequestTheKeptPartIsStillChargedToTheScheme) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    // The ledger already contains the reversal, as if the centre had made it. A further reversal
    // sent by the refund would add a second such entry.
    ASSERT_TRUE(writeLedger("charge DJ9795 100.00\nreverse DJ9795\n"));
    ASSERT_EQ(refund({"9795012"}, true), TRefundOutcome::Refunded) << messages().toStdString();
    const QString renewed = q("select JZDH00 from SF_JZB000 where CXJZDH = 97951 and JZLX00 = '2'");
    // The same amounts as in the ordinary partial refund above. Leaving out the reversal request
    // changes what is sent and not how the money is split.
    EXPECT_EQ(q("select string_agg(concat(ZFFS00, ':', ZFFSMC, ':', JFJE00), ',' order by DJH000, XH0000) from SF_BRJFB0"
                " where JFLBID = 0 and JZDH00 = " + renewed),
              "1:现金:-8.00,2:医保统筹:-28.00,2:医保个人账户:-4.00");
    // The chain by method: fund 70.00 - 28.00 = 42.00, account 10.00 - 4.00 = 6.00, cash 20.00 -
    // 8.00 = 12.00, together the 60.00 kept.
    EXPECT_EQ(q("select string_agg(concat(ZFFSMC, ':', s), ',' order by ZFFSMC) from (select ZFFSMC, sum(JFJE00) s from SF_BRJFB0"
                " where JFLBID = 0 and JZDH00 in (97951, " + renewed + ") group by 1) x"),
              "医保个人账户:6.00,医保统筹:42.00,现金:12.00");
    const QStringList entries = ledger();
    // The one reversal is the entry written by the test itself. The second charge is the new one
    // for the kept part.
    EXPECT_EQ(entries.filter(QRegularExpression("^reverse ")).size(), 1) << entries.join(" | ").toStdString();
    EXPECT_EQ(entries.filter(QRegularExpression("^charge ")).size(), 2) << entries.join(" | ").toStdString();
}

// With SF_YBSFFSGHKSBM "Y" a refund of fee class 3 gives the exchange the visit's two department
// codes before anything is sent; otherwise the state keeps what it held.
TEST_F(InsuredRefund, FeeClassThreeTakesTheVisitsDepartmentCodes) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    // The function is asked for both codes, the last argument choosing which. The ASSERT makes
    // sure that there is a code at all; an empty one could not be told from one that was not set.
    const QString dept = q("select SF_SF_GetYYKSBM(9795, '000000009795', 0)");
    ASSERT_FALSE(dept.isEmpty());
    struct Case {
        const char* on;
        QString code, second;
    } cases[] = {{"Y", dept, q("select SF_SF_GetYYKSBM(9795, '000000009795', 1)")}, {"N", "earlier", "earlier"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        resetDemoRefunds();
        ASSERT_TRUE(writeLedger("charge DJ9795 100.00\n"));
        param("SF_YBSFFSGHKSBM", QString::fromLatin1(c.on));
        // Both places are filled with a word that no department has. After the refund it shows
        // whether they were written: with "Y" the codes stand there, with "N" the word is still
        // there.
        InsuranceExchangeState.DeptCode = QStringLiteral("earlier");
        InsuranceExchangeState.setValue(QStringLiteral("yyksbm1"), QStringLiteral("earlier"));
        ASSERT_EQ(refund({"9795012"}), TRefundOutcome::Refunded) << messages().toStdString();
        EXPECT_EQ(InsuranceExchangeState.DeptCode, c.code);
        if (QLatin1String(c.on) == u"Y") {
            EXPECT_EQ(InsuranceExchangeState.value(QStringLiteral("yyksbm1")), c.second);
        }
    }
}

// A second refund of what the first kept reverses the re-charge, not the first charge again, and
// gives back only what the chain still holds by each method: the chain ends at nothing paid.
TEST_F(InsuredRefund, ARefundOfTheKeptPartReversesTheRechargeAndGivesBackOnlyWhatIsLeft) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    ASSERT_EQ(refund({"9795012"}), TRefundOutcome::Refunded) << messages().toStdString();
    const QString first = q("select JZDH00 from SF_JZB000 where CXJZDH = 97951 and JZLX00 = '2'");
    // The serial of the re-charge, which the second refund must reverse. The call below uses it
    // again to play an answer that arrives twice.
    ASSERT_EQ(q("select YBDJH0 from SF_JZB000 where JZDH00 = " + first), "DJ000003");
    // the scheme's answer is booked once: the same answer again is refused and changes nothing
    const QString lines = "select string_agg(concat(DJH000, ':', JFJE00), ',' order by DJH000, XH0000) from SF_BRJFB0"
                          " where JZDH00 = " + first;
    const QString booked = q(lines);
    // Finds the document number of the payment line with the given name. Cash, fund and account
    // each have a document of their own, and the booking below needs all three.
    auto doc = [&](const char* name) {
        return q("select DJH000 from SF_BRJFB0 where JZDH00 = " + first + " and ZFFSMC = '" + QString::fromUtf8(name) + "'")
            .toLongLong();
    };
    // Repeats the booking of the re-charge exactly: same serial, settlement, documents and
    // amounts, 42.00 fund, 6.00 account and 12.00 self-paid. It can thus be refused for one reason
    // only, that the answer is booked already.
    StoredProc again(QStringLiteral("SP_SF_YBJSDJ"));
    again.In("as_YBDJH0", QStringLiteral("DJ000003")).In("ad_JZDH00", first.toLongLong()).In("as_YBLB00", QStringLiteral("B"))
        .In("ad_ZFDJH0", doc("现金")).In("ad_TJDJH0", doc("医保统筹")).In("ad_GZDJH0", doc("医保个人账户"))
        .In("ad_ZFJE00", QStringLiteral("12.00")).In("ad_TCJJZF", QStringLiteral("42.00")).In("ad_GRZHZF", QStringLiteral("6.00"))
        .In("ad_YBXJZF", 0).In("ad_SBTJDH", 0).In("ad_SBZHDH", 0).In("ad_SBZFJE", 0).In("ad_SBTJJE", 0).In("ad_SBZHJE", 0)
        .In("as_YBJZRQ", QString()).In("as_YBJZSJ", QString()).In("AS_YBZHYE", 0).In("as_TSBZBH", QString())
        .In("ad_jjzfe0", 0).In("ad_jjdjh0", 0).In("ad_bckbcs", 0).In("ad_GWYBZ0", 0).In("ad_FYBJE0", 0).In("ad_YLZFJE", 0)
        .In("ad_CFDXJE", 0).Out("AD_XJYE00").Out("AD_ZZYE00").Messages();
    dm().ExecProc(again);
    EXPECT_EQ(again.YHMSG0(), QStringLiteral("医保结算已经登记过!"));
    // Committed and not rolled back, so that anything the refused call had written would stay and
    // show in the comparison that follows.
    dm().DBHis.commit();
    EXPECT_EQ(q(lines), booked);
    DialogHook::clear();
    ASSERT_EQ(refund({"9795011"}), TRefundOutcome::Refunded) << messages().toStdString();
    // The second refund names the settlement made by the first, not 97951. The chain goes on from
    // link to link.
    const QString second = q("select JZDH00 from SF_JZB000 where CXJZDH = " + first + " and JZLX00 = '2'");
    ASSERT_FALSE(second.isEmpty());
    // What the first refund left is given back: 12.00, 42.00 and 6.00, together 60.00. Going by
    // the original settlement it would have been 20.00, 70.00 and 10.00, and each method would
    // have received more than it still held.
    EXPECT_EQ(q("select string_agg(concat(ZFFS00, ':', ZFFSMC, ':', JFJE00), ',' order by DJH000, XH0000) from SF_BRJFB0"
                " where JFLBID = 0 and JZDH00 = " + second),
              "1:现金:-12.00,2:医保统筹:-42.00,2:医保个人账户:-6.00");
    // Taken over all payments of the patient and not one link of the chain, so both refunds and
    // the first charge are in it. Each method ends at 0.00.
    EXPECT_EQ(q("select string_agg(concat(ZFFSMC, ':', s), ',' order by ZFFSMC) from (select ZFFSMC, sum(JFJE00) as s"
                " from SF_BRJFB0 where JFLBID = 0 and BRID00 = 9795 group by ZFFSMC) x"),
              "医保个人账户:0.00,医保统筹:0.00,现金:0.00");
    // Each of the two charges has been reversed once under its own serial, and no third charge was
    // made, as nothing was kept.
    const QStringList entries = ledger();
    EXPECT_EQ(entries.filter(QRegularExpression("^reverse DJ9795$")).size(), 1) << entries.join(" | ").toStdString();
    EXPECT_EQ(entries.filter(QRegularExpression("^reverse DJ000003$")).size(), 1) << entries.join(" | ").toStdString();
    EXPECT_EQ(entries.filter(QRegularExpression("^charge ")).size(), 2) << entries.join(" | ").toStdString();
}

// The scheme refuses the re-charge: nothing of the refund stays, the reversal's reply is kept, and
// the retry charges without reversing again.
TEST_F(InsuredRefund, ARefusedRechargeUndoesTheRefundAndTheRetryReversesNothingTwice) {
    insurance_fixture::Sim sim(folder);
    ASSERT_TRUE(sim.started());
    // From here the scheme answers with an error, while the person's number stays right, so the
    // refusal is that of the scheme and not a mismatch of the card.
    scenario("[scenario]\nmode=error\n[values]\nid0000=440100000795\n");
    const QString before = q("select count(*) || '/' || (select count(*) from SF_BRJFB0) || '/' ||"
                             " (select count(*) from SF_FYMX00) from SF_JZB000");
    EXPECT_EQ(refund({"9795012"}), TRefundOutcome::Failed);
    EXPECT_EQ(q("select count(*) || '/' || (select count(*) from SF_BRJFB0) || '/' || (select count(*) from SF_FYMX00)"
                " from SF_JZB000"),
              before);
    // The reversal at the scheme cannot be undone by a rollback, so its record must outlive the
    // one that removes the refund. State 1 means that the reversal is confirmed and waits for a
    // refund to use it.
    EXPECT_EQ(q("select ZT0000 from SF_YBCXDJ where CXDJH0 = 'DJ9795'"), "1");
    scenario(kAnswers);
    DialogHook::clear();
    EXPECT_EQ(refund({"9795012"}), TRefundOutcome::Refunded) << messages().toStdString();
    // State 2 after the retry: the kept reversal has been used. The ledger agrees, with one
    // reversal and two charges over both attempts.
    EXPECT_EQ(q("select ZT0000 from SF_YBCXDJ where CXDJH0 = 'DJ9795'"), "2");
    const QStringList entries = ledger();
    EXPECT_EQ(entries.filter(QRegularExpression("^reverse ")).size(), 1) << entries.join(" | ").toStdString();
    EXPECT_EQ(entries.filter(QRegularExpression("^charge ")).size(), 2) << entries.join(" | ").toStdString();
}

}  // namespace

// The rows the payment dialog is given, from the Part's cases: a card payment comes back to the
// card (locked) with the rest charged to it again or paid in cash, prepayment first, and a
// balance covers a payment only as far as it goes.
TEST(RefundPaymentPlan, RowsFollowWhereTheMoneyCameFrom) {
    // The plan is a calculation without database or dialog, so this is a plain TEST. The one
    // parameter that matters to the cases is set in the loop.
    TRefundSettleParameters P;
    const TRefundCardPayment card{Money::parse("50.00"), QStringLiteral("工商银行"), QStringLiteral("6222")};
    // `difference` is negative when money goes back and positive when the patient owes more.
    // `paid` is what prepayment paid before and limits what returns to it; `balance` is what the
    // account holds now and limits what can be taken from it. `locked` counts the rows at the top
    // that the cashier may not change.
    struct Case {
        const char* name;
        const char* difference;
        QList<TRefundCardPayment> cards;
        const char* paid;
        const char* balance;
        const char* prepayment;
        QList<TRefundPayRow> rows;
        int locked;
    };
    // In each case the rows add up to the difference: -50.00 and +20.00 make -30.00; -50.00,
    // -20.00 and -10.00 make -80.00. The card comes first, then prepayment up to its limit, then
    // cash for the rest. With prepayment switched off neither the 40.00 paid nor the balance of
    // 100.00 plays a part.
    const QList<Case> cases = {
        {"-30 after 50 by card", "-30.00", {card}, "0", "0", "N",
         {{"银行卡", "工商银行", Money::parse("-50.00"), "6222"}, {"银行卡", "工商银行", Money::parse("20.00"), ""}}, 1},
        {"-80 after 50 by card", "-80.00", {card}, "0", "0", "N",
         {{"银行卡", "工商银行", Money::parse("-50.00"), "6222"}, {"现金", "人民币", Money::parse("-30.00"), ""}}, 1},
        {"-80 after 50 by card, 20 prepaid", "-80.00", {card}, "20.00", "0", "Y",
         {{"银行卡", "工商银行", Money::parse("-50.00"), "6222"}, {"预交金", "人民币", Money::parse("-20.00"), ""},
          {"现金", "人民币", Money::parse("-10.00"), ""}}, 1},
        {"prepayment takes it all", "-30.00", {}, "40.00", "0", "Y", {{"预交金", "人民币", Money::parse("-30.00"), ""}}, 1},
        {"prepayment first, cash the rest", "-50.00", {}, "20.00", "0", "Y",
         {{"预交金", "人民币", Money::parse("-20.00"), ""}, {"现金", "人民币", Money::parse("-30.00"), ""}}, 1},
        {"prepayment not in use", "-30.00", {}, "40.00", "100.00", "N", {{"现金", "人民币", Money::parse("-30.00"), ""}}, 1},
        {"a balance of 1.00 pays 1.00 of 50.00", "50.00", {}, "0", "1.00", "Y",
         {{"预交金", "人民币", Money::parse("1.00"), ""}, {"现金", "人民币", Money::parse("49.00"), ""}}, 1},
        {"a balance below 0 pays nothing", "50.00", {}, "0", "-40.00", "Y", {{"现金", "人民币", Money::parse("50.00"), ""}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P.SF_XJJZSFSYYJJ = QString::fromLatin1(c.prepayment);
        // The amounts go in as card payments, paid from prepayment and current balance, in this
        // order. The last two are of the same type, so exchanging them would compile; the cases
        // with 40.00 and 100.00 or 0 and 1.00 would notice it.
        const TRefundPaymentPlan plan =
            PlanRefundPayment(Money::parse(c.difference), c.cards, Money::parse(c.paid), Money::parse(c.balance), P);
        EXPECT_EQ(plan.Rows, c.rows);
        EXPECT_EQ(plan.LockedRows, c.locked);
    }
}

// The first amount is the cash, the second the wallet's. The sign picks the wording, 退还 below zero
// and 补收 above, and the amount is shown without its sign and with two decimals, 12.5 as 12.50.
// With both at zero the patient only signs. A wallet amount adds a second line after a carriage
// return.
TEST(RefundPaymentPlan, TheBoxTellsTheCashierWhatToPay) {
    EXPECT_EQ(RefundCashBoxText(Money::parse("-30"), Money()), "退款操作成功,请退还多收的病人现金:30.00元! 同时请病人在票据上签字! ");
    EXPECT_EQ(RefundCashBoxText(Money::parse("12.5"), Money()), "退款操作成功,请补收少收的病人现金:12.50元! 同时请病人在票据上签字! ");
    EXPECT_EQ(RefundCashBoxText(Money(), Money()), "退款操作成功,请病人在退款票据上签字! ");
    EXPECT_EQ(RefundCashBoxText(Money::parse("-10"), Money::parse("-20")),
              "退款操作成功,请退还多收的病人现金:10.00元!同时请病人在票据上签字!\r电子钱包:20.00元,隔天退还到病人的磁条帐户!");
}

}  // namespace test_refundsettle
