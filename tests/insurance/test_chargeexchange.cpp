// One insured charge against the simulated scheme, with a hospital step of the test's own: every
// scenario ends with both sides charged, nothing charged, or the scheme's charge reversed and
// recorded; what stays unknown is settled before the next charge.
#include "insurance/chargeexchange.h"
#include "insurance/chargerequest.h"
#include "insurance/exceptionrecord.h"
#include "insurancefixture.h"

#include "foundation/db/dberror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace test_chargeexchange {

using namespace insurance_fixture;

namespace {

// Runs insured charges through RunInsuredChargeExchange and PrepareInsuredCharge while a simulator
// plays the scheme, then compares what each side recorded. A test starts the Sim, writes a
// scenario that decides how the next request is answered, and runs the exchange built by charge().
// The result is read from three places: the simulator's ledger file, the settlements in SF_JZB000
// and the state digits in BM_YBJS00. Rows and ledger lines add up within a test, so later
// expectations include earlier runs. An exchange that ends Unknown or Unreversed leaves its row
// open, and PrepareInsuredCharge has to settle it before another charge may start.
class ChargeExchange : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // BM_YBJS00 and BM_YBYCJL are emptied whole, because rows() and the counts below read them
        // without a patient filter. Patient 901 and visit 9901 are the ones the request and the
        // default hospital step name.
        testdb::exec(
            "delete from BM_YBJS00; delete from BM_YBYCJL; delete from SF_JZB000 where BRID00 = 901;"
            " delete from SF_BRXXB0 where BRID00 = 901; delete from BM_BRXXB0 where BRID00 = 901;"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (901, 'L901', '甲', 3, 'A');"
            " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, BXLB00) values (9901, 'G9901', 901, to_char(current_date, 'YYYYMMDD'), '普通')");
        param("SF_SFCLYBJKDFS", "Y");
        LoginSession.OperatorId = 5;
        LoginSession.MachineName = "desk-1";
        QDir().mkpath(folder);
    }
    // The charge of one insured row of 100 and a self-paid row of 20.
    TInsuredChargeExchange charge(std::function<bool(qint64&)> hospital = {}, const QString& card = "Y0000001",
                                  const QString& person = "440100000001") {
        TInsuredChargeExchange x;
        x.patientId = 901;
        x.patientName = "甲";
        x.cardNo = card;
        x.personNo = person;
        // The total and the row count agree with the rows written below: 100 + 20 = 120 in two
        // rows. A row added there has to be counted here too.
        x.amount = Money::parse("120");
        x.rowCount = 2;
        // The lambda runs after charge() has returned, so card and person are captured by value;
        // references to the default arguments would dangle by then.
        x.writeRequest = [this, card, person] {
            TChargeRequestVisit v;
            v.patientId = 901;
            v.visitId = 9901;
            v.registrationNo = "G9901";
            v.cardNo = card;
            v.personNo = person;
            TChargeRequestRow a, b;
            a.itemId = b.itemId = "1";
            a.name = "药";
            b.name = "检查";
            a.price = a.amount = Money::parse("100");
            b.price = b.amount = Money::parse("20");
            a.quantity = b.quantity = Quantity::of(1);
            a.insuredFlag = "Y";
            b.insuredFlag = "N";
            a.invoiceItemName = b.invoiceItemName = "西药费";
            QList<TChargeRequestRow> rows{a, b};
            TChargeRequestResult r;
            return WriteChargeRequest(v, rows, r);
        };
        // An empty function selects this default step. It inserts on the main connection and does
        // not commit, so the settlement lasts only if the exchange's commit succeeds.
        x.hospitalStep = hospital ? hospital : [](qint64& settlement) {
            settlement = 7001;
            DbQuery& q = dm().qryGeneral;
            q.SetSql("insert into SF_JZB000 (JZDH00, BRID00, MZID00, YBDJH0, HJJE00) values (7001, 901, 9901, :d, 120)");
            // The number comes from the exchange state, so the step depends on the scheme's reply
            // having been read before it runs.
            q.Bind("d", InsuranceExchangeState.rawValue("djlsh0"));
            q.ExecSQL();
            return true;
        };
        return x;
    }
    // Blank lines are dropped, so size() counts the bookings and reversals themselves and an
    // untouched ledger compares as empty.
    QStringList ledger() const { return readGbkLines(file("yysfjk-sim-ledger.txt")).join("\n").split('\n', Qt::SkipEmptyParts); }
    // A reply that comes after the desk gave up: the scheme books the charge and holds its reply
    // until releaseReply, and the desk's one-second wait counts from the booking, so the wait ends
    // unanswered however slow the machine is.
    void lateReplyScenario() {
        scenario("[scenario]\nmode=late\nhold=release\n");
        InsuranceWaitTimeoutSeconds = 1;
        // Counted before the exchange starts and copied into the driver, which runs later, once
        // the wait window is up. One line more than this means the new charge has been booked.
        const qsizetype booked = ledger().size();
        DialogHook::pushDriver([this, booked](QWidget* d) {
            // The window may be destroyed while the event loops below run; the QPointer turns null
            // then, where a plain pointer would dangle.
            QPointer<QWidget> wait(d);
            auto* timeout = d->findChild<QTimer*>(QStringLiteral("TimerTimeout"));
            ASSERT_NE(timeout, nullptr);
            // Stopped first, since on a slow machine the second could run out before the scheme
            // has booked anything, and the test would then cover a charge that was never taken.
            timeout->stop();
            EXPECT_TRUE(QTest::qWaitFor([&] { return ledger().size() > booked; }, 30000)) << "the scheme took the charge";
            // Restarted with the full second. The reply is still held at this point, so the window
            // can end only by its timeout.
            timeout->start(InsuranceWaitTimeoutSeconds * 1000);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !wait || !wait->isVisible(); }, 30000)) << "the wait ended";
        });
    }
    // Two digits for each charge, oldest first: JSZT00, then CLZT00, where 0 means still open. In
    // these tests 11 is charged on both sides, 21 refused, 31 reversed, 00 unanswered, 10 booked
    // by the scheme but not yet undone, and 02 closed on the operator's word.
    QString rows() { return testdb::scalar("select string_agg(concat(JSZT00, CLZT00), ',' order by ID0000) from BM_YBJS00"); }
    // Counts all settlements of the patient, so a test that charges again after a success deletes
    // the first settlement before it expects 0.
    QString settled() { return testdb::scalar("select count(*) from SF_JZB000 where BRID00 = 901"); }
};

TEST_F(ChargeExchange, ChargedOnBothSides) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n");
    ASSERT_TRUE(PrepareInsuredCharge(5));
    // Cleared after the preparation, so the failure message below shows only what the exchange
    // itself put up.
    DialogHook::clear();
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Charged)
        << (DialogHook::shown().isEmpty() ? std::string() : (DialogHook::shown()[0].text + " / " + DialogHook::shown()[0].detail).toStdString());
    EXPECT_EQ(ledger(), QStringList({"charge DJ000001 120.00"}));
    EXPECT_EQ(settled(), "1");
    EXPECT_EQ(rows(), "11");
    // The three amounts add up to the whole charge, 70 + 10 + 40 = 120, and the row is tied to
    // both the scheme's document and settlement 7001.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', YBDJH0, JSDJH0, TCJJZF, GRZHZF, ZFJE00) from BM_YBJS00"),
              "DJ000001|7001|70.00|10.00|40.00") << "shares from the detail lines";
    EXPECT_FALSE(InsuranceExceptionRecordPending()) << "closed after the commit";
    EXPECT_TRUE(PrepareInsuredCharge(5)) << "nothing open";
}

// The interface settles the insured person the request names (the demo's patients are not all the
// card the simulator reads); a reply about anyone else is not taken and the charge is undone.
TEST_F(ChargeExchange, TheReplyIsForThePersonTheRequestNames) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n");
    EXPECT_EQ(RunInsuredChargeExchange(charge({}, "YB9822", "440100198103030047")), InsuredChargeOutcome::Charged);
    EXPECT_EQ(settled(), "1");

    testdb::exec("delete from SF_JZB000 where BRID00 = 901");
    // The [values] section overrides one field of the reply: the scheme books the charge as usual
    // but answers for someone other than the person requested.
    scenario("[scenario]\nmode=normal\n[values]\nid0000=440100000099\n");
    DialogHook::clear();
    EXPECT_EQ(RunInsuredChargeExchange(charge({}, "YB9822", "440100198103030047")), InsuredChargeOutcome::Reversed);
    EXPECT_EQ(settled(), "0");
    EXPECT_TRUE(ledger().last().startsWith("reverse "));
    bool named = false;
    // Text and detail are searched together in every message shown, so the test does not depend on
    // which box or which part of it carries the refusal.
    for (const DialogHook::Shown& d : DialogHook::shown()) named = named || (d.text + d.detail).contains("440100000099与本次收费不符");
    EXPECT_TRUE(named) << "the refusal names the person the scheme answered for";
}

TEST_F(ChargeExchange, AFailedHospitalSideIsReversed) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    // In the first two cases the hospital side fails after a good reply; in the last two the reply
    // itself cannot be used. The scheme has booked the charge in all four, so each has to end in a
    // reversal.
    struct Case {
        const char* name;
        bool failStep;
        bool failCommit;
        const char* mode;
    } cases[] = {
        {"a failing procedure", true, false, "normal"},
        {"a failing commit", false, true, "normal"},
        {"success with an error", false, false, "successerror"},
        {"an amount that is no number", false, false, "amount"},
    };
    int charges = 0;
    for (const Case& c : cases) {
        DialogHook::clear();
        // "amount" is a name of this table and not a simulator mode: it becomes mode normal with
        // jjzfe0=abc. Comparing through QString compares the text, where two const char pointers
        // would compare addresses.
        scenario(QString("[scenario]\nmode=%1\n%2").arg(c.mode == QString("amount") ? "normal" : c.mode,
                                                         c.mode == QString("amount") ? "[values]\njjzfe0=abc\n" : ""));
        // Both branches are wrapped in std::function to give the conditional one type; the empty
        // one makes charge() use its default step.
        TInsuredChargeExchange x = charge(c.failStep ? std::function<bool(qint64&)>([](qint64&) {
            dm().qryGeneral.SetSql("select SP_NO_SUCH_PROCEDURE()");
            dm().qryGeneral.Open();
            return true;
        })
                                                     : std::function<bool(qint64&)>());
        // The default step has already inserted its settlement when this throws, so the count of 0
        // below shows that the insert was rolled back.
        if (c.failCommit) x.commit = [] { throw EDatabaseError("could not serialize access"); };
        EXPECT_EQ(RunInsuredChargeExchange(x), InsuredChargeOutcome::Reversed) << c.name;
        ++charges;
        // The ledger is not reset between cases, and each adds a charge and its reversal: 2 lines
        // after the first case, 8 after the last.
        EXPECT_EQ(ledger().size(), charges * 2) << c.name;
        EXPECT_TRUE(ledger().last().startsWith("reverse ")) << c.name;
        EXPECT_EQ(settled(), "0") << c.name;
        EXPECT_FALSE(InsuranceExceptionRecordPending()) << c.name;
    }
    EXPECT_EQ(rows(), "31,31,31,31");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_YBYCJL where CZLB00 = '6'"), "4") << "each reversal recorded";
}

TEST_F(ChargeExchange, RefusedOrUnansweredChargesTakeNothing) {
    Sim sim(folder);
    // A refusal with an empty error text must count as a refusal just like one with a message, and
    // not as an unknown result.
    for (const char* sc : {"[scenario]\nmode=error\nerror=ORA-20225 超限\n", "[scenario]\nmode=error\nerror=\n"}) {
        scenario(sc);
        EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::NotCharged) << sc;
    }
    EXPECT_TRUE(ledger().isEmpty());
    EXPECT_EQ(rows(), "21,21");
    EXPECT_FALSE(InsuranceExceptionRecordPending());

    // No reply at all: the wait gives up; the row and the record stay for the next charge.
    InsuranceWaitTimeoutSeconds = 1;
    scenario("[scenario]\nmode=silent\n");
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown);
    EXPECT_EQ(settled(), "0");
    EXPECT_TRUE(InsuranceExceptionRecordPending());
    DialogHook::pushAnswer(true);  // the operator confirms the scheme holds nothing
    EXPECT_TRUE(PrepareInsuredCharge(5));
    // The third row keeps 0 as its first digit because no reply ever came; only the second digit
    // moves, from 0 to 2, when the operator confirms.
    EXPECT_EQ(rows(), "21,21,02");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_YBYCJL where CZLB00 = '1'"), "1");
}

// A charge reply cut inside its success line (the interface program stopped while writing it) says
// nothing of the charge the scheme booked: the cashier is told the reply is incomplete, and the
// row and the record stay for the next charge, as when no reply came.
TEST_F(ChargeExchange, AReplyCutInsideItsSuccessLineLeavesTheChargeOpen) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=truncated\n");
    DialogHook::clear();
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown);
    EXPECT_EQ(ledger(), QStringList({"charge DJ000001 120.00"})) << "the scheme booked it";
    EXPECT_EQ(settled(), "0");
    EXPECT_EQ(rows(), "00");
    EXPECT_TRUE(InsuranceExceptionRecordPending());
    QStringList shown;
    for (const DialogHook::Shown& d : DialogHook::shown()) shown << d.text + " / " + d.detail;
    EXPECT_TRUE(shown.join('|').contains("医保接口操作失败,接口文件不完整！")) << shown.join('|').toStdString();
}

TEST_F(ChargeExchange, ALateReplyIsReversedBeforeTheNextCharge) {
    Sim sim(folder);
    lateReplyScenario();
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown);
    releaseReply();
    // The reply must be on disk before the next preparation; otherwise that would find the charge
    // still unanswered and there would be nothing to reverse.
    ASSERT_TRUE(simReplyWritten(folder)) << "the late reply comes";
    scenario("[scenario]\nmode=normal\n");
    DialogHook::clear();
    // The lambda after << is evaluated only when the assertion fails, so the messages and the
    // reply file are not read on a passing run.
    ASSERT_TRUE(PrepareInsuredCharge(5)) << [this] {
        std::string t;
        for (const auto& d : DialogHook::shown()) t += (d.kind + ": " + d.text + " / " + d.detail + "\n").toStdString();
        return t + readGbkLines(file("reply.txt")).join("|").toStdString();
    }();
    EXPECT_EQ(ledger(), QStringList({"charge DJ000001 120.00", "reverse DJ000001"}));
    EXPECT_EQ(rows(), "31");
    EXPECT_FALSE(InsuranceExceptionRecordPending());
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Charged);
}

// The program ending (or starting) deletes the exchange files: a late reply is kept with its row
// first, so the charge it reports is still reversed at the next charge.
TEST_F(ChargeExchange, ALateReplyIsJournaledBeforeTheFilesAreDeleted) {
    Sim sim(folder);
    lateReplyScenario();
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown);
    releaseReply();
    ASSERT_TRUE(simReplyWritten(folder)) << "the late reply comes";
    EXPECT_EQ(rows(), "00");
    // The order matters: the reply file is the only place that holds the document number at this
    // point, and the deletion that follows removes it.
    JournalLateInsuranceReplies();
    DeleteInsuranceExchangeFiles();
    EXPECT_FALSE(QFile::exists(file("reply.txt")));
    EXPECT_EQ(rows(), "10") << "the reply's document kept with the open row";
    EXPECT_EQ(testdb::scalar("select YBDJH0 from BM_YBJS00"), "DJ000001");

    scenario("[scenario]\nmode=normal\n");
    DialogHook::clear();
    ASSERT_TRUE(PrepareInsuredCharge(5));
    EXPECT_EQ(ledger(), QStringList({"charge DJ000001 120.00", "reverse DJ000001"}));
    EXPECT_EQ(rows(), "31");
}

TEST_F(ChargeExchange, AReversalRefusedStaysRecordedAndShown) {
    Sim sim(folder);
    scenario("[scenario]\nmode=refusereversal\n");
    // A step that returns false without throwing also has to undo the scheme's charge. The
    // simulator refuses that reversal here, which leaves the charge standing at the scheme alone.
    TInsuredChargeExchange x = charge([](qint64&) { return false; });
    DialogHook::clear();
    EXPECT_EQ(RunInsuredChargeExchange(x), InsuredChargeOutcome::Unreversed);
    EXPECT_EQ(DialogHook::shown().last().text, "医保费用已被收过，请登陆医保端程序进行退费操作！ ");
    EXPECT_EQ(rows(), "10");
    EXPECT_TRUE(InsuranceExceptionRecordPending());
    // A refused retry blocks the next charge and keeps the row open, so the same reversal can
    // succeed once the scheme accepts it.
    EXPECT_FALSE(PrepareInsuredCharge(5)) << "still refused: no next charge";
    scenario("[scenario]\nmode=normal\n");
    EXPECT_TRUE(PrepareInsuredCharge(5));
    EXPECT_EQ(rows(), "31");
    EXPECT_EQ(ledger().last(), "reverse DJ000001");
}

TEST_F(ChargeExchange, RepliesGivenTwiceAreTakenOnce) {
    Sim sim(folder);
    scenario("[scenario]\nmode=duplicate\n");
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Charged);
    testdb::exec("delete from SF_JZB000 where BRID00 = 901");
    scenario("[scenario]\nmode=replay\n");
    DialogHook::clear();
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown) << "the last reply again";
    EXPECT_EQ(settled(), "0");
    // Still the one line of the first charge: the duplicated reply booked nothing twice, and the
    // replayed one stood for no new booking.
    EXPECT_EQ(ledger().size(), 1);
    scenario("[scenario]\nmode=cut\n");
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown) << "no document: cannot be reversed";
    EXPECT_EQ(settled(), "0");
    scenario("[scenario]\nmode=wrongsection\n");
    EXPECT_EQ(RunInsuredChargeExchange(charge()), InsuredChargeOutcome::Unknown);
    // One answer for each of the three exchanges that ended Unknown above: replay, cut and
    // wrongsection. None gave a document to reverse by, so the operator has to close each row.
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(PrepareInsuredCharge(5));
    EXPECT_EQ(testdb::scalar("select count(*) from BM_YBJS00 where CLZT00 = '0'"), "0") << "nothing left open";
}

}  // namespace

}  // namespace test_chargeexchange
