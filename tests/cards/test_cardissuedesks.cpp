// Two desks issue 50 cards each at once from one stock, some of them the same card: no card is
// given twice, the loser is refused with nothing written, record and receipt numbers stay distinct.
#include "cardfixture.h"
#include "cards/cardissue.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace test_cardissuedesks {

constexpr int kSaves = 50;

QString cardOf(const QString& desk, int i) {
    return i % 5 == 0 ? QStringLiteral("DESK-SHARED-%1").arg(i) : QStringLiteral("DESK-%1-%2").arg(desk).arg(i);
}

// One desk, in a process of its own. Prints the number of refusals.
TEST(CardIssueDesk, Child) {
    const QString desk = qEnvironmentVariable("KAVREL_DESK");
    if (desk.isEmpty()) GTEST_SKIP() << "runs as a desk only";
    DbParams p;
    p.host = qEnvironmentVariable("KAVREL_TEST_PGHOST");
    p.port = qEnvironmentVariable("KAVREL_TEST_PGPORT").toInt();
    p.user = QStringLiteral("postgres");
    p.database = qEnvironmentVariable("KAVREL_DESK_DB");
    TfrmDB db;
    db.ConnectMain(p);
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("desk ") + desk;
    DialogHook::activate();
    int refused = 0;
    for (int i = 0; i < kSaves; ++i) {
        CardIssueEntry e;
        e.name = QStringLiteral("并发%1-%2").arg(desk).arg(i);
        e.sex = QStringLiteral("男");
        e.birthDate = QDate(1990, 1, 1);
        e.recordNo = NewRecordNumber();
        e.cardNo = cardOf(desk, i);
        e.feeClass = QStringLiteral("自费");
        e.accountCategory = QStringLiteral("门诊预交金");
        e.amountText = QStringLiteral("1.50");
        const CardIssueResult r = SaveCardIssue(e, {});
        if (!r.saved) {
            ++refused;
            EXPECT_TRUE(r.message.contains(QStringLiteral("不是空白卡"))) << r.message.toStdString();
        }
    }
    printf("refused=%d\n", refused);
}

class CardIssueDesksTest : public cardtest::CardTest {
protected:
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
    cards.removeDuplicates();
    QString values;
    for (const QString& c : cards) values += QStringLiteral("%1('%2', '%2', '0', '0', '0')").arg(values.isEmpty() ? "" : ",", c);
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, ZT0000, ICKLB0, YWCZ00) values " + values +
                 "; delete from SF_PJSYQK where PJLYID = 71; update BM_PJLYQK set PJDQH0 = '0070001', PJZZH0 = '0070500' where PJLYID = 71;"
                 " update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'");

    QProcess desks[2];
    const char* names[] = {"A", "B"};
    for (int d = 0; d < 2; ++d) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_DESK", names[d]);
        env.insert("KAVREL_DESK_DB", testdb::params().database);
        desks[d].setProcessEnvironment(env);
        desks[d].start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CardIssueDesk.Child"});
    }
    int refused = 0;
    for (QProcess& p : desks) {
        ASSERT_TRUE(p.waitForFinished(240000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        const int at = out.indexOf("refused=");
        ASSERT_GE(at, 0) << out.toStdString();
        refused += out.mid(at + 8).section('\n', 0, 0).toInt();
    }
    const int shared = kSaves / 5;
    EXPECT_EQ(refused, shared) << "each shared card refused to exactly one desk";
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRXM00 like '并发%'"), QString::number(2 * kSaves - shared));
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 like 'DESK-%' and (ZT0000 <> '1' or BRID00 is null)"), "0");
    EXPECT_EQ(testdb::scalar("select count(distinct BRBLH0) from BM_BRXXB0 where BRXM00 like '并发%'"),
              QString::number(2 * kSaves - shared));
    EXPECT_EQ(testdb::scalar("select count(distinct j.PJXH00) from SF_BRJFB0 j join BM_BRXXB0 b on b.BRID00 = j.BRID00"
                             " where b.BRXM00 like '并发%'"),
              QString::number(2 * kSaves - shared))
        << "one receipt number each";
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 b where BRXM00 like '并发%'"
                             " and not exists (select 1 from SF_BRZHXX z where z.BRID00 = b.BRID00 and z.ZYE000 = 1.50)"),
              "0")
        << "no patient without his deposit";
}

}  // namespace test_cardissuedesks
