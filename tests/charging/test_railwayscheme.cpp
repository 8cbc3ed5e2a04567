// The railway fee desk's exchange against the bridge simulator and the demo's gtyb.ini: the rules
// of the rows and totals, a final settlement recorded with its journal, its withdrawal, the
// settlements the desk does not keep reversed at once, and a visit that a second desk meets open.
#include "charging/railwayscheme.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "platform/hginterface/hginterface.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cstdlib>

namespace test_railwayscheme {

using namespace railwayscheme;

TEST(RailwayRules, CategoriesTotalsAndAmounts) {
    EXPECT_EQ(ItemCategory("4"), "0");
    EXPECT_EQ(ItemCategory(""), "0");
    EXPECT_EQ(ItemCategory("0"), "1");
    EXPECT_EQ(ItemCategory("1"), "2");
    EXPECT_EQ(ItemCategory("2"), "3");
    EXPECT_EQ(ItemCategory("3"), "") << "refused, not the line before's";
    EXPECT_EQ(SubSchemeCode("广铁门慢"), "13");
    EXPECT_EQ(SubSchemeCode("别的"), "");
    EXPECT_EQ(SettleFunctionNo("13"), 130504);
    EXPECT_EQ(SettleFunctionNo("16"), 160104);
    EXPECT_EQ(SettleFunctionNo("11"), 0);
    const Money w = Money::parse("100.00");
    EXPECT_TRUE(TotalsAgree(Money::parse("100.04"), w));
    EXPECT_TRUE(TotalsAgree(Money::parse("99.96"), w));
    EXPECT_FALSE(TotalsAgree(Money::parse("100.05"), w));
    EXPECT_FALSE(TotalsAgree(Money::parse("0.15"), Money::parse("0.10")));
    EXPECT_EQ(SchemeAmount("12.5"), Money::parse("12.5"));
    EXPECT_FALSE(SchemeAmount("12,5").has_value());
    EXPECT_FALSE(SchemeAmount("").has_value());
    EXPECT_FALSE(SchemeAmount("1e3").has_value());
}

class RailwayExchange : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        setenv("KAVREL_HG_DIR", QFile::encodeName(sim.path()).constData(), 1);
        SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
        scenario({});
        QFile f(demo("gtyb.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ini.write("gtyb.ini", f.readAll());
        SetSchemeBridges(nullptr);
        ISchemeBridges& b = SchemeBridges();
        b.Hg().SetIniPath(ini.file("gtyb.ini"));
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoginSession;
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.OperatorId = 1;
        ASSERT_TRUE(b.LoadHgFunctionTable());
        ASSERT_TRUE(b.InitHgInterface());
        clean();
    }
    void TearDown() override {
        clean();
        SchemeBridges().ReleaseHgInterface();
        SchemeBridges().Hg().SetIniPath(QString());
        SetHgLibraryPath(QString());
        unsetenv("KAVREL_HG_DIR");
        DialogHook::clear();
        LoginSession = saved_;
        DbTest::TearDown();
    }
    static QString demo(const char* name) {
        return QDir(qEnvironmentVariable("KAVREL_SOURCE_DIR")).filePath(QStringLiteral("database/demo/") + name);
    }
    static void clean() {
        testdb::exec("delete from SF_GTYBDJ where BRID00 between 9960 and 9962; delete from SF_GTYBJL; delete from SF_GTYBCXJL");
    }
    void scenario(const QByteArray& extra) {
        QFile f(demo("hg-sim.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sim.write("hg-sim.ini", f.readAll() + "\n" + extra);
    }
    QStringList simLines(const char* name) const {
        QFile f(sim.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    static TRailwayInput input(const char* sub, qint64 patient, const char* total) {
        TRailwayInput in;
        in.patientId = patient;
        in.visitId = patient;
        in.subSchemeCode = QString::fromLatin1(sub);
        in.name = QStringLiteral("李广铁");
        in.cardNo = QStringLiteral("GT-P9");
        in.balanceText = QStringLiteral("188.50");
        in.diagnosisCode = QStringLiteral("GT-J06");
        in.diseaseCode = QStringLiteral("MM01");
        in.doctorBadgeNo = in.doctorName = QStringLiteral("12345");
        in.windowTotalText = QString::fromLatin1(total);
        in.windowTotal = Money::parse(in.windowTotalText);
        return in;
    }
    // One row of `amount` in the 16 values the window sends.
    static QList<TBridgeItemRow> rows(const char* amount) {
        QList<TBridgeItemRow> out;
        TBridgeItemRow r;
        const QStringList v{"0", "GT1007", "血常规", "", "", "", "2026-12-20", "", amount, "0", amount, "0", "1"};
        for (int k = 0; k < 16; ++k) r.append(HNHISFieldData{1, QString::number(k + 1), v.value(k)});
        out << r;
        return out;
    }
    QStringList boxTexts() const {
        QStringList r;
        for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
        return r;
    }
    TempFolder sim, ini;
    TLoginSession saved_;
};

TEST_F(RailwayExchange, AnOrdinarySettlementIsRecordedAndWithdrawnWhole) {
    RailwaySchemeExchange x;
    TRailwaySettlement s;
    s.docNo = 7700001;
    const TRailwayInput in = input("11", 9960, "50.00");
    ASSERT_EQ(x.Settle("1", rows("50.00"), in, s), RailwaySchemeExchange::Outcome::Matched) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(s.recorded);
    EXPECT_EQ(s.total, Money::parse("50"));
    EXPECT_EQ(s.fund(), Money::parse("30"));
    EXPECT_EQ(s.account(), Money::parse("10"));
    EXPECT_EQ(s.cash(), Money::parse("10"));
    EXPECT_EQ(s.balance, Money::parse("178.50"));
    EXPECT_EQ(testdb::scalar("select concat(CXZT00, '|', PWYLX0, '|', PZJE00, '|', PGRZH0, '|', PXJZF0, '|', PTCJJ0, '|', PYWLSH)"
                             " from SF_GTYBDJ where BRID00 = 9960 and PWYXLH = '" + s.serial + "'"),
              "0|11|50.00|10.00|10.00|30.00|7700001");
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_GTYBJL where JLID00 = " + QString::number(s.journalId)), "1");
    // the sent parameters: the date is the server's, the diagnosis as parameter 8, the flag 9
    const QStringList log = simLines("hg-sim.log");
    EXPECT_EQ(log.filter("putcol").filter("settle_flag=1").size(), 1);
    EXPECT_EQ(log.filter("putcol").filter("disease_code=GT-J06").size(), 1);
    EXPECT_EQ(log.filter("put ").filter("money=50.00").size(), 1);
    // a second desk on the visit is refused before anything goes out
    RailwaySchemeExchange other;
    TRailwaySettlement s2;
    s2.docNo = 7700002;
    EXPECT_EQ(other.Settle("1", rows("50.00"), in, s2), RailwaySchemeExchange::Outcome::NotSent);
    EXPECT_EQ(simLines("hg-sim.log").filter("run ").filter("130501").size(), 1);
    // the withdrawal: function 7 with the serial, the record gone, the journal closed
    const QString serial = s.serial;
    EXPECT_TRUE(x.Withdraw(s, in));
    EXPECT_TRUE(simLines("reversed.txt").contains(serial));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where PWYXLH = '" + serial + "'"), "0");
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_GTYBJL where PWYXLH = '" + serial + "'"), "2");
    EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
}

TEST_F(RailwayExchange, WhatTheDeskDoesNotKeepIsReversedOrListed) {
    struct Case {
        const char* what;
        const char* sub;
        QByteArray extra;
        const char* windowTotal;
        bool reversed;    // the scheme gave it back
        const char* box;  // a message the cashier sees
    } cases[] = {
        {"total 5 fen apart (11)", "11", "[settle]\ndelta=5\n", "50.00", true, "不一致"},
        {"total 5 fen apart (13)", "13", "[settle]\ndelta=5\n", "50.00", true, "不一致"},
        {"amount no number (16)", "16", "[settle]\nbad_amount=1\n", "50.00", true, "金额不正确"},
        {"total 4 fen apart is kept", "11", "[settle]\ndelta=4\n", "50.00", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        QFile::remove(sim.file("reversed.txt"));
        scenario(c.extra);
        DialogHook::clear();
        RailwaySchemeExchange x;
        TRailwaySettlement s;
        s.docNo = 7700010;
        const RailwaySchemeExchange::Outcome o = x.Settle("1", rows("50.00"), input(c.sub, 9961, c.windowTotal), s);
        if (!c.reversed) {
            EXPECT_EQ(o, RailwaySchemeExchange::Outcome::Matched) << boxTexts().join('|').toStdString();
            continue;
        }
        EXPECT_EQ(o, RailwaySchemeExchange::Outcome::Unkept);
        EXPECT_FALSE(s.serial.isEmpty());
        EXPECT_TRUE(simLines("reversed.txt").contains(s.serial)) << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9961"), "0");
        EXPECT_EQ(testdb::scalar("select string_agg(ZT0000, ',') from SF_GTYBJL"), "2");
        EXPECT_FALSE(boxTexts().filter(QString::fromUtf8(c.box)).isEmpty()) << boxTexts().join('|').toStdString();
    }
    // a reversal the scheme refuses stays listed for the next opening
    clean();
    scenario("[settle]\ndelta=9\n[fail]\nat=run\nfunction=130503\n");
    RailwaySchemeExchange x;
    TRailwaySettlement s;
    s.docNo = 7700020;
    EXPECT_EQ(x.Settle("1", rows("50.00"), input("11", 9962, "50.00"), s), RailwaySchemeExchange::Outcome::Unkept);
    const QList<TRailwayOpenRow> open = RailwaySchemeExchange::OpenRows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].serial, s.serial);
    EXPECT_EQ(open[0].state, "3");
    // the trial of a chronic visit journals nothing and holds nothing
    clean();
    scenario({});
    TRailwaySettlement t;
    t.docNo = 7700030;
    EXPECT_EQ(x.Settle("0", rows("50.00"), input("13", 9961, "50.00"), t), RailwaySchemeExchange::Outcome::Matched);
    EXPECT_FALSE(t.recorded);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBJL"), "0");
    EXPECT_EQ(simLines("hg-sim.log").filter("start").filter("130504").size(), 1) << "门慢's own function number";
}

}  // namespace test_railwayscheme
