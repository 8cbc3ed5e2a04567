// What a write-off or a refund request leaves is paid back by the refund window: the demo's 钱冲销
// (cash), 卡冲销 (bank card) and 预冲销 (prepayment) each had one prescription of 25.00 settled;
// the reversal SP_YS_CFTY writes is approved and refunded whole, to the method it came from, never
// more, and the money invariants hold.
#include "charging/approvalprompt.h"
#include "charging/cashzf.h"
#include "charging/refundsettle.h"
#include "charging/refundwindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "orders/writeoff.h"
#include "testdb.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_writeoffpayback {
namespace {

QString wpb(const QString& sql) { return testdb::scalar(sql); }

// Puts the demo's three settlements back as they were loaded.
void wpbReset() {
    // Rows are found through their parents, so the order matters: SF_PJSYMX is cleared while
    // SF_PJSYQK still names its PJH000, and likewise SF_JZMX00 before SF_JZB000, SF_FYMX00 before
    // SF_BRFY00 and YF_MZCFMX before YF_MZCF00. Swapped, the subselect would find nothing and the
    // detail rows would stay. The key ranges spare the loaded rows, whose status columns are then
    // set back, and patient 9383's account returns to 75.00.
    testdb::exec(
        "delete from SF_FYGZJL where BRID00 between 9381 and 9383;"
        "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where BRID00 between 9381 and 9383 and PJH000 not between 938201 and 938203);"
        "delete from SF_PJSYQK where BRID00 between 9381 and 9383 and PJH000 not between 938201 and 938203;"
        "update SF_PJSYQK set PJZT00 = '0' where PJH000 between 938201 and 938203;"
        "delete from SF_JZMX00 where JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH between 938201 and 938203);"
        "delete from SF_BRJFB0 where BRID00 between 9381 and 9383 and DJH000 not between 938201 and 938205;"
        "delete from SF_JZB000 where CXJZDH between 938201 and 938203;"
        "update SF_JZB000 set CXJZDH = 0 where JZDH00 between 938201 and 938203;"
        "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 9381 and 9383 and DJH000 not between 938101 and 938103);"
        "delete from SF_BRFY00 where BRID00 between 9381 and 9383 and DJH000 not between 938101 and 938103;"
        "update SF_FYMX00 set CXBZ00 = 'Z' where DJH000 between 938101 and 938103;"
        "delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where BCCFH0 between 938401 and 938403);"
        "delete from YF_MZCF00 where BCCFH0 between 938401 and 938403;"
        "update YF_MZCFMX set CXBZ00 = 'Z' where CFLSH0 between 938401 and 938403;"
        "update SF_BRZHXX set ZYE000 = 75.00, XJYE00 = 75.00 where BRID00 = 9383 and JFLBID = 1;");
}

}  // namespace

// Lends the login session and the loaded parameters to the test: SetUp copies both globals before
// changing them and TearDown writes the copies back, so a later test sees neither this operator
// nor these settings.
class WriteOffPayback : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved_ = LoginSession;
        savedParameters_ = LoadedParameters;
        // The session points at the fixture's own cache, so the test can change parameters by
        // assigning to cache_. TearDown restores the session while cache_ still exists, which
        // keeps the global pointer from dangling.
        LoginSession.ParamCache = &cache_;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 2001;
        LoadedParameters.SF_PJHSC0 = QStringLiteral("0");
        LoadedParameters.SF_SFDYQD = QStringLiteral("N");
        LoadedParameters.SF_SFDYJSD_TK = QStringLiteral("Y");
        DialogHook::clear();
        // Also run on entry, because a run that was killed midway never reached its TearDown and
        // would leave reversals behind.
        wpbReset();
    }
    void TearDown() override {
        wpbReset();
        DialogHook::clear();
        LoadedParameters = savedParameters_;
        LoginSession = saved_;
        DbTest::TearDown();
    }
    Tparameter cache_;
    TLoginSession saved_;
    TLoadedParameters savedParameters_;
};

// Each case runs the whole chain: write the prescription off, load the patient at the refund desk,
// approve the one waiting row, run the refund, then read the tables. The cases share one test
// body, so a failed ASSERT in the loop also skips the cases after it.
TEST_F(WriteOffPayback, EachReversalGoesBackToItsMethodOnce) {
    struct Case {
        const char* name;
        qint64 patient;
        const char* prescription;
        // The first decides whether SF_TKAZFFS is "Y" and a driver for the payment window is
        // queued; the second sets SF_XJJZSFSYYJJ.
        bool dialog, prepayment;
        const char* written;  // the reversing and the new (empty) settlement; the refund's payment lines
    };
    // Before the semicolon stand the settlements as JZLX00:HJJE00, after it the payment lines as
    // ZFFS00:JFJE00:ZPZH00. For the first case "0:-25.00,2:0.00" is the reversal and the empty new
    // settlement, and "1:-25.00:" is one line of method 1 with no ZPZH00. A second payment line,
    // or another method, would change the string.
    const Case cases[] = {
        {"钱冲销", 9381, "938401", false, false, "0:-25.00,2:0.00;1:-25.00:"},
        {"卡冲销", 9382, "938402", true, false, "0:-25.00,2:0.00;8:-25.00:6222020000009382"},
        {"预冲销", 9383, "938403", true, true, "0:-25.00,2:0.00;19:-25.00:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Patient 9381 gives settlement 938201, and below the second argument of the reversal
        // becomes "938501*". The visit number is eight zeros and the patient's four digits.
        const qint64 settlement = 938200 + c.patient - 9380;
        const QString visit = QStringLiteral("00000000%1").arg(c.patient);
        // This has to come before LoadPatient: the reversal it writes is the single row the desk
        // is expected to show.
        TWriteOffDesk::ReversePrescription(TWriteOffDesk::PaddedNo(c.prescription), QStringLiteral("%1*").arg(938500 + c.patient - 9380));
        LoadedParameters.SF_TKAZFFS = c.dialog ? QStringLiteral("Y") : QString();
        // Starts from an empty cache, so the entry of the case before cannot sit in front of this
        // one. Both settings are in place before the desk's and the settlement's parameters are
        // loaded.
        cache_ = Tparameter();
        cache_.append({QStringLiteral("SF_XJJZSFSYYJJ"), c.prepayment ? QStringLiteral("Y") : QStringLiteral("N")});

        TRefundDesk desk;
        desk.P = LoadRefundParameters();
        desk.VisitNo = visit;
        desk.InsuranceRegNo = QStringLiteral("0");
        TRefundMessage m;
        ASSERT_TRUE(desk.LoadPatient(c.patient, m)) << m.Text.toStdString();
        ASSERT_EQ(desk.Prescriptions.Rows.size(), 1) << "the reversal waits for the refund";
        desk.Prescriptions.Current = 0;
        // An empty message means success; otherwise its text is the reason and is printed with the
        // failure.
        const TRefundMessage approved = desk.ApproveSelected(0);
        ASSERT_TRUE(approved.IsEmpty()) << approved.Text.toStdString();
        dm().DBHis.commit();

        DialogHook::clear();
        // The drivers are queued before Run, which opens the dialogs itself, and in the order they
        // are expected: the approval prompt, then the payment window. A dialog of another type
        // makes the cast null. The ASSERT then leaves only this lambda, not the test.
        DialogHook::pushDriver([](QWidget* d) {
            auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d);
            ASSERT_NE(p, nullptr);
            QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        });
        if (c.dialog)
            DialogHook::pushDriver([](QWidget* d) {
                auto* dlg = qobject_cast<TfrmMZSF_CASHZF*>(d);
                ASSERT_NE(dlg, nullptr);
                // The answer must be queued before the click, since a question raised by the
                // confirmation is asked while mouseClick is still running.
                DialogHook::pushAnswer(true);
                QTest::mouseClick(dlg->BtnConfirm, Qt::LeftButton);
                // Still visible after the click means the confirmation did not go through.
                // ADD_FAILURE records that without returning, so the next lines can still close
                // the window and let Run come back.
                if (dlg->isVisible()) {
                    ADD_FAILURE() << "the payment was refused";
                    dlg->CanCloseFlag = true;
                    dlg->done(QDialog::Rejected);
                }
            });
        TRefundForm f;
        f.Name = QString::fromUtf8(c.name);
        f.Sex = QStringLiteral("女");
        f.FeeClass = QStringLiteral("1");
        f.FeeClassName = QStringLiteral("自费");
        f.VisitNo = visit;
        f.AccountCategory = QStringLiteral("0");
        TRefundTransaction refund(desk, f, LoadRefundSettleParameters());
        // EXPECT rather than ASSERT, so that after another outcome the queries below still show
        // what was written.
        EXPECT_EQ(refund.Run(), TRefundOutcome::Refunded);
        // string_agg gives null when there are no rows and concat_ws skips nulls, so a missing
        // half also loses its semicolon and the comparison fails. Ordering by JZDH00 and XH0000
        // keeps the text stable, and the one arg call fills both places of %1.
        EXPECT_EQ(wpb(QStringLiteral(
                      "select concat_ws(';',"
                      " (select string_agg(concat(JZLX00, ':', HJJE00), ',' order by JZDH00) from SF_JZB000 where CXJZDH = %1),"
                      " (select string_agg(concat(ZFFS00, ':', JFJE00, ':', coalesce(ZPZH00, '')), ',' order by XH0000)"
                      "    from SF_BRJFB0 where JFLBID = 0 and JZDH00 in (select JZDH00 from SF_JZB000 where CXJZDH = %1)))")
                      .arg(settlement)),
                  QString::fromUtf8(c.written));
        // never more than was paid: per method the chain's lines sum to zero or above
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from (select ZFFS00 from SF_BRJFB0 where JFLBID = 0 and"
                                     " JZDH00 in (select JZDH00 from SF_JZB000 where JZDH00 = %1 or CXJZDH = %1)"
                                     " group by ZFFS00 having sum(JFJE00) < 0) x")
                          .arg(settlement)),
                  "0");
        // Counts the patient's settlements whose total differs from the sum of their detail lines.
        // The empty new settlement has to pass too: without coalesce its sum would be null, the
        // comparison would be null, and a wrong total there would go uncounted.
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from SF_JZB000 j where BRID00 = %1 and HJJE00 <>"
                                     " (select coalesce(sum(XMJE00), 0) from SF_JZMX00 m where m.JZDH00 = j.JZDH00)")
                          .arg(c.patient)),
                  "0");
        // The account balance must equal the sum of the JFLBID 1 payment lines, so a refund that
        // moved one without the other is counted. A patient without an account row passes.
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from SF_BRZHXX a where BRID00 = %1 and ZYE000 <>"
                                     " (select coalesce(sum(JFJE00), 0) from SF_BRJFB0 b where b.BRID00 = a.BRID00 and b.JFLBID = 1)")
                          .arg(c.patient)),
                  "0");
        // paid back: the reversal is on the refund's document, which no second refund takes
        EXPECT_EQ(wpb(QStringLiteral("select count(*) from YF_MZCF00 where BCCFH0 = %1 and DJH000 <> 0").arg(c.prescription)), "1");
    }
}

}  // namespace test_writeoffpayback
