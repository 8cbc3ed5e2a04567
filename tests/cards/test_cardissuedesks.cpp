// Two desks issue 50 cards each at once from one stock, some of them the same card: no card is
// given twice, the loser is refused with nothing written, record and receipt numbers stay distinct.
// Two clerks of the identity-card window register the same people at once: both are saved.
#include "cardfixture.h"
#include "cards/cardissue.h"
#include "cards/cardissuegz.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace test_cardissuedesks {

// Must stay a multiple of 5 for the expected refusals, kSaves / 5, to match the shared cards that
// cardOf hands out: 50 gives i = 0, 5, ... 45, ten cards.
constexpr int kSaves = 50;

// Every fifth number leaves the desk out of the card number, so both desks ask for the same card:
// i = 10 gives DESK-SHARED-10 at either desk, i = 11 gives DESK-A-11 or DESK-B-11. TearDown clears
// the stock by the DESK- prefix, so both forms have to keep it.
QString cardOf(const QString& desk, int i) {
    return i % 5 == 0 ? QStringLiteral("DESK-SHARED-%1").arg(i) : QStringLiteral("DESK-%1-%2").arg(desk).arg(i);
}

// One desk, in a process of its own. Prints the number of refusals.
TEST(CardIssueDesk, Child) {
    const QString desk = qEnvironmentVariable("KAVREL_DESK");
    // In an ordinary run of the suite the variable is not set and the test skips itself.
    // TwoDesksOneStock starts this same executable again with the variable set and a filter for
    // this test alone.
    if (desk.isEmpty()) GTEST_SKIP() << "runs as a desk only";
    TfrmDB db;
    db.ConnectMain(cardtest::DeskDatabase("KAVREL_DESK_DB"));
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("desk ") + desk;
    DialogHook::activate();
    int refused = 0;
    for (int i = 0; i < kSaves; ++i) {
        CardIssueEntry e;
        e.name = QStringLiteral("并发%1-%2").arg(desk).arg(i);
        e.sex = QStringLiteral("男");
        e.birthDate = QDate(1990, 1, 1);
        // Drawn afresh for each save while the other desk draws too; the parent's distinct count
        // of BRBLH0 checks that the two never got the same number.
        e.recordNo = NewRecordNumber();
        e.cardNo = cardOf(desk, i);
        e.feeClass = QStringLiteral("自费");
        e.accountCategory = QStringLiteral("门诊预交金");
        e.amountText = QStringLiteral("1.50");
        const CardIssueResult r = SaveCardIssue(e, {});
        // A refusal is expected here and doesn't fail the desk, but only for a card that is no
        // longer blank. Another message fails the expectation, and the parent then sees a nonzero
        // exit code.
        if (!r.saved) {
            ++refused;
            EXPECT_TRUE(r.message.contains(QStringLiteral("不是空白卡"))) << r.message.toStdString();
        }
    }
    // The parent reads its count from this line: it searches for "refused=" and takes the rest of
    // the line, so the wording must change in both places.
    printf("refused=%d\n", refused);
}

class CardIssueDesksTest : public cardtest::CardTest {
protected:
    // Payments and accounts are found through the patient's name, so they have to go before the
    // rows of BM_BRXXB0; the other way round the subqueries would find nobody and leave them
    // behind. The receipt book and the parameter are shared by the database and are set back as
    // well.
    void TearDown() override {
        testdb::exec("delete from SF_BRJFB0 where BRID00 in (select BRID00 from BM_BRXXB0 where BRXM00 like '并发%');"
                     " delete from SF_BRZHXX where BRID00 in (select BRID00 from BM_BRXXB0 where BRXM00 like '并发%');"
                     " delete from BM_BRXXB0 where BRXM00 like '并发%'; delete from IC_YHXX00 where ICKH00 like 'DESK-%';"
                     " delete from SF_PJSYQK where PJLYID = 71; update BM_PJLYQK set PJDQH0 = '0070001', PJZZH0 = '0070500' where PJLYID = 71;"
                     " update XT_XTCS00 set VALUE0 = null where NAME00 = 'SF_PJHSC0'");
        CardTest::TearDown();
    }
};

TEST_F(CardIssueDesksTest, TwoDesksOneStock) {
    QStringList cards;
    for (const char* desk : {"A", "B"})
        for (int i = 0; i < kSaves; ++i) cards << cardOf(QString::fromLatin1(desk), i);
    // The shared numbers come up once per desk. Without this the insert would hold them twice: 100
    // entries shrink to 90 cards, 10 shared and 40 for each desk.
    cards.removeDuplicates();
    QString values;
    // The first row gets an empty separator and the later ones a comma, which makes one multi-row
    // insert out of the list.
    for (const QString& c : cards) values += QStringLiteral("%1('%2', '%2', '0', '0', '0')").arg(values.isEmpty() ? "" : ",", c);
    // Receipt book 71 is emptied of used numbers and set to run from 0070001 to 0070500, well
    // above the 90 receipts the two desks need together.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, ZT0000, ICKLB0, YWCZ00) values " + values +
                 "; delete from SF_PJSYQK where PJLYID = 71; update BM_PJLYQK set PJDQH0 = '0070001', PJZZH0 = '0070500' where PJLYID = 71;"
                 " update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");

    QProcess desks[2];
    const char* names[] = {"A", "B"};
    // Both processes are started before either is waited for, as start() doesn't wait for the
    // child to finish. Waiting inside this loop would run the desks one after the other and test
    // no contention.
    for (int d = 0; d < 2; ++d) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_DESK", names[d]);
        // Hands on the database this test has just stocked, so that the child connects to the same
        // one.
        env.insert("KAVREL_DESK_DB", testdb::params().database);
        desks[d].setProcessEnvironment(env);
        desks[d].start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CardIssueDesk.Child"});
    }
    int refused = 0;
    for (QProcess& p : desks) {
        // Up to four minutes for each desk. The second goes on working while the first is waited
        // for, so the order of waiting doesn't matter.
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        const int at = out.indexOf("refused=");
        ASSERT_GE(at, 0) << out.toStdString();
        // Skips the 8 characters of "refused=" and cuts at the line end, because the test
        // framework prints more after it: "refused=4" followed by other lines gives 4.
        refused += out.mid(at + 8).section('\n', 0, 0).toInt();
    }
    const int shared = kSaves / 5;
    // Only the sum is fixed. Which desk loses a given card depends on timing, so the split may be
    // 10 and 0 or 4 and 6.
    EXPECT_EQ(refused, shared) << "each shared card refused to exactly one desk";
    // A refused save must leave no patient: 2 * 50 - 10 = 90 rows, as many as there are cards in
    // stock.
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRXM00 like '并发%'"), QString::number(2 * kSaves - shared));
    // Counts the cards not in state 1 or without a patient; zero means the whole stock was given
    // out, the shared cards included.
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 like 'DESK-%' and (ZT0000 <> '1' or BRID00 is null)"), "0");
    EXPECT_EQ(testdb::scalar("select count(distinct BRBLH0) from BM_BRXXB0 where BRXM00 like '并发%'"),
              QString::number(2 * kSaves - shared));
    EXPECT_EQ(testdb::scalar("select count(distinct j.PJXH00) from SF_BRJFB0 j join BM_BRXXB0 b on b.BRID00 = j.BRID00"
                             " where b.BRXM00 like '并发%'"),
              QString::number(2 * kSaves - shared))
        << "one receipt number each";
    // Looks for patients lacking an account with the 1.50 that each desk paid in, so a save that
    // stopped halfway would show up here.
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 b where BRXM00 like '并发%'"
                             " and not exists (select 1 from SF_BRZHXX z where z.BRID00 = b.BRID00 and z.ZYE000 = 1.50)"),
              "0")
        << "no patient without his deposit";
}

constexpr int kPeople = 12;

QString clerkCard(const QString& clerk, int i) { return QStringLiteral("GZD-%1-%2").arg(clerk).arg(i); }
// Pads i to two digits, so i = 3 ends in 03 and the number stays 18 characters long; this holds up
// to i = 99. The clerk plays no part, which is what makes both register the same person.
QString personId(int i) { return QStringLiteral("4401041990010100%1").arg(i, 2, 10, QLatin1Char('0')); }

// One clerk of the identity-card window, in a process of its own: registers the same people as the
// other clerk, each with a card of its own, answering Yes where the window says the person is on
// file. Prints the saves and how often it was told so.
TEST(IdCardIssueClerk, Child) {
    const QString clerk = qEnvironmentVariable("KAVREL_GZ_CLERK");
    if (clerk.isEmpty()) GTEST_SKIP() << "runs as a clerk only";
    TfrmDB db;
    db.ConnectMain(cardtest::DeskDatabase("KAVREL_DESK_DB"));
    // each clerk takes the receipts of his own book
    LoginSession.OperatorId = clerk == QStringLiteral("A") ? 1 : 2;
    LoginSession.OperatorName = QStringLiteral("收费员") + clerk;
    LoginSession.DeptId = 1001;
    LoginSession.HospitalId = QStringLiteral("001");
    LoadedParameters.SF_FPLXBZ0 = QStringLiteral("2");
    LoadedParameters.SF_MZBLH0 = QStringLiteral("0");
    LoadedParameters.SF_SYDJSBBGBF = QStringLiteral("N");
    LoadedParameters.XT_SGLRKH = QStringLiteral("Y");
    DialogHook::activate();
    // the receipt window after each cash charge stands in: the desks only save
    RegisterWindowClass("TfrmMZSF_FP0000_CF0000", [](const TWindowRequest&) { return new QWidget; });
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_BuyCardInfo_GZ");
    r.mode = QStringLiteral("门诊病人购卡");
    r.args = {{QStringLiteral("ReturnFlag"), QStringLiteral("0")}};
    auto* w = qobject_cast<TfrmMZSF_BuyCardInfo_GZ*>(CreateRegisteredWindow(r));
    ASSERT_NE(w, nullptr);
    w->show();
    cardtest::settle();
    auto edit = [w](const char* name) { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    int saved = 0, told = 0;
    for (int i = 0; i < kPeople; ++i) {
        edit("edICKH00")->setText(clerkCard(clerk, i));
        edit("edBRXM00")->setText(QStringLiteral("同人%1").arg(i));
        w->findChild<QComboBox*>(QStringLiteral("edBRXB00"))->setCurrentText(QStringLiteral("男"));
        edit("edBRBLH0")->setText(QStringLiteral("*"));
        edit("edBRFBMC")->setText(QStringLiteral("自费"));
        edit("edBRZJBH")->setText(personId(i));
        edit("edBRLXDH")->setText(QStringLiteral("13900000000"));
        // The window is used for all the people in turn, so the text of the round before has to
        // go, or the keys would add to it. Real key events are sent because setText doesn't emit
        // textEdited or reach key handlers.
        edit("edBRLL00_2")->clear();
        QTest::keyClicks(edit("edBRLL00_2"), "36");
        DialogHook::clear();
        // Both answers are queued before the click because the questions come up within it. The
        // second is asked only for a person already on file, so the hook is cleared at the start
        // of each round.
        DialogHook::pushAnswer(true);  // "请确认您所输入的信息是否正确?"
        DialogHook::pushAnswer(true);  // "该病人已建卡，是否继续？？"
        w->BtnConfirmClick();
        for (const auto& shown : DialogHook::shown())
            if (shown.text == QStringLiteral("该病人已建卡，是否继续？？")) ++told;
        if (w->LastSave.saved) ++saved;
        EXPECT_TRUE(w->LastSave.saved) << clerk.toStdString() << " " << i << " " << w->LastSave.message.toStdString();
    }
    w->close();
    // The parent searches for "saved=12 " with the blank after the number, so the order and
    // spacing of this line matter.
    printf("saved=%d told=%d\n", saved, told);
}

class IdCardClerksTest : public cardtest::CardTest {
protected:
    // Works from the outermost rows inwards: details before the charges and settlements they are
    // found through, and patients last, since the other deletes look them up by name. The name
    // pattern also catches the person put on file beforehand.
    void TearDown() override {
        const QString people = QStringLiteral("(select BRID00 from BM_BRXXB0 where BRXM00 like '同人%')");
        testdb::exec("delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in " + people + ");"
                     " delete from SF_BRFY00 where BRID00 in " + people + ";"
                     " delete from sf_jzmx00 where JZDH00 in (select JZDH00 from SF_JZB000 where BRID00 in " + people + ");"
                     " delete from SF_JZB000 where BRID00 in " + people + "; delete from SF_PJSYQK where BRID00 in " + people + ";"
                     " delete from IC_YHXX00 where ICKH00 like 'GZD-%'; delete from BM_BRXXB0 where BRXM00 like '同人%';"
                     " update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1;"
                     " update BM_PJLYQK set PJDQH0 = '2000001' where PJLYID = 2;"
                     " update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'IC_SFDM'");
        CardTest::TearDown();
    }
};

// The similar list only advises: two clerks registering one person at once both save him, each
// with its own card and receipt.
TEST_F(IdCardClerksTest, TwoClerksRegisterTheSamePeopleAtOnce) {
    QString cards;
    for (const char* clerk : {"A", "B"})
        for (int i = 0; i < kPeople; ++i)
            cards += QStringLiteral("%1('%2', '%2', 'CK', '0', '0', '0')").arg(cards.isEmpty() ? "" : ",", clerkCard(clerk, i));
    // Stocks 24 blank cards, 12 per clerk, with no number in common, so here the contention is
    // over people and not cards. The "on conflict" clause lets the setup pass when fee item 900
    // exists already.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, ICKLB0, YWCZ00) values " + cards + ";"
                 " update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM';"
                 " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10) on conflict do nothing;"
                 " update BM_PJLYQK set PJDQH0 = '1000400' where PJLYID = 1;"
                 " update BM_PJLYQK set PJDQH0 = '2000400' where PJLYID = 2;"
                 // the first person holds a card already: each clerk is told so, and goes on
                 " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRZJBH)"
                 " values (990201, 'GZONFILE', '同人0', '男', '19900101', 1, '" + personId(0) + "');"
                 " insert into IC_YHXX00 (ICKH00, ICKNBH, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)"
                 " values ('GZD-ONFILE', 'GZD-ONFILE', 'CK', '1', 990201, '0', '0')");
    QProcess clerks[2];
    const char* names[] = {"A", "B"};
    for (int c = 0; c < 2; ++c) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_GZ_CLERK", names[c]);
        env.insert("KAVREL_DESK_DB", testdb::params().database);
        clerks[c].setProcessEnvironment(env);
        clerks[c].start(QCoreApplication::applicationFilePath(), {"--gtest_filter=IdCardIssueClerk.Child"});
    }
    for (QProcess& p : clerks) {
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("saved=%1 ").arg(kPeople))) << out.toStdString();
        const int at = out.indexOf("told=");
        ASSERT_GE(at, 0) << out.toStdString();
        // Only a lower bound can be expected. Person 0 is on file before the start, so each clerk
        // is told at least once; for the others it depends on whether the other clerk has saved
        // first.
        EXPECT_GE(out.mid(at + 5).section('\n', 0, 0).toInt(), 1) << "the person on file was pointed out";
    }
    // Leaves out the person filed during setup, who shares the name 同人0 and would otherwise make
    // the counts one too high.
    const QString saved = QStringLiteral("(select BRID00 from BM_BRXXB0 where BRXM00 like '同人%' and BRBLH0 <> 'GZONFILE')");
    EXPECT_EQ(testdb::scalar("select count(*) from " + saved + " s"), QString::number(2 * kPeople));
    // Counts the identity numbers that don't occur exactly twice, so zero means that neither
    // clerk's record was dropped or merged with the other's.
    EXPECT_EQ(testdb::scalar("select count(*) from (select BRZJBH from BM_BRXXB0 where BRID00 in " + saved +
                             " group by BRZJBH having count(*) <> 2) x"),
              "0")
        << "each person twice";
    EXPECT_EQ(testdb::scalar("select count(distinct BRBLH0) from BM_BRXXB0 where BRID00 in " + saved),
              QString::number(2 * kPeople));
    // The underscore stands for a single character: GZD-A-0 matches, while the card from the
    // setup, GZD-ONFILE, doesn't.
    EXPECT_EQ(testdb::scalar("select count(distinct BRID00) from IC_YHXX00 where ICKH00 like 'GZD-_-%' and ZT0000 = '1'"),
              QString::number(2 * kPeople))
        << "each with its own card";
    // Together with the distinct count before it, this rules out a patient holding two cards: 24
    // patients and 24 cards in all.
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where BRID00 in " + saved), QString::number(2 * kPeople));
    EXPECT_EQ(testdb::scalar("select count(distinct q.PJXH00) from SF_JZB000 j join SF_PJSYQK q on q.PJH000 = j.PJH000"
                             " where j.BRID00 in " + saved),
              QString::number(2 * kPeople))
        << "one receipt each";
    // Each book moves by exactly one number per save, 1000400 to 1000412 for the first, so no
    // number was skipped or taken from the other clerk's book.
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), QString::number(1000400 + kPeople));
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 2"), QString::number(2000400 + kPeople));
}

}  // namespace test_cardissuedesks
