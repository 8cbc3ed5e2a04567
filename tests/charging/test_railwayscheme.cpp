// The railway fee desk's exchange against the bridge simulator and the demo's gtyb.ini: the rules
// of the rows and totals, a final settlement recorded with its journal, its withdrawal, the
// settlements the desk does not keep reversed at once, and a visit that a second desk meets open.
#include "charging/cashzf.h"
#include "charging/openvisit.h"
#include "charging/railwayscheme.h"
#include "charging/railwaysearch.h"
#include "charging/railwayschemewindow.h"
#include "charging/visitsearch.h"
#include "feeentrydesk.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "menusession.h"
#include "platform/hginterface/hginterface.h"
#include "printing/cityinvoice.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace test_railwayscheme {

using namespace railwayscheme;

// Checks the railway settlement at three levels: the plain rules, RailwaySchemeExchange against a
// simulated bridge library, and the fee windows driven through their dialogs. The simulator logs
// its calls to hg-sim.log and lists what it made and took back in settlements.txt and
// reversed.txt, while the exchange writes a record to SF_GTYBDJ and a journal row to SF_GTYBJL;
// the tests compare the two sides. A scenario must be written, and dialog answers queued, before
// the call they are meant for. Journal states met here are 1 recorded, 2 taken back, 3 not kept, 5
// charged and 6 withdrawal begun.
TEST(RailwayRules, CategoriesTotalsAndAmounts) {
    EXPECT_EQ(ItemCategory("4"), "0");
    EXPECT_EQ(ItemCategory(""), "") << "a drug line without its category is refused, not sent as \"0\"";
    EXPECT_EQ(ItemCategory("0"), "1");
    // Drug categories 0, 1 and 2 are sent one higher, since "0" at the scheme belongs to the item
    // lines, which come in as "4".
    EXPECT_EQ(ItemCategory("1"), "2");
    EXPECT_EQ(ItemCategory("2"), "3");
    EXPECT_EQ(ItemCategory("3"), "") << "refused, not the line before's";
    EXPECT_EQ(SubSchemeCode("广铁门慢"), "13");
    EXPECT_EQ(SubSchemeCode("别的"), "");
    EXPECT_EQ(SettleFunctionNo("13"), 130504);
    EXPECT_EQ(SettleFunctionNo("16"), 160104);
    // Sub-scheme 11 has no number here; the simulator's log shows an ordinary settlement running
    // as 130501.
    EXPECT_EQ(SettleFunctionNo("11"), 0);
    const Money w = Money::parse("100.00");
    // The totals may differ by less than 5 fen in either direction: 4 fen agree, 5 do not.
    EXPECT_TRUE(TotalsAgree(Money::parse("100.04"), w));
    EXPECT_TRUE(TotalsAgree(Money::parse("99.96"), w));
    EXPECT_FALSE(TotalsAgree(Money::parse("100.05"), w));
    // Exactly 5 fen apart. In binary floating point 0.15 - 0.10 comes out just under 0.05 and
    // would pass, so this pins the comparison to exact amounts.
    EXPECT_FALSE(TotalsAgree(Money::parse("0.15"), Money::parse("0.10")));
    EXPECT_EQ(SchemeAmount("12.5"), Money::parse("12.5"));
    // Text that is not wholly a number gives no amount, instead of the part before the comma.
    EXPECT_FALSE(SchemeAmount("12,5").has_value());
    EXPECT_FALSE(SchemeAmount("").has_value());
    EXPECT_FALSE(SchemeAmount("1e3").has_value());
    // the balance and the categories' amounts as the desk reads them: a blank is 0
    EXPECT_EQ(AmountOrZero(" "), Money());
    EXPECT_EQ(AmountOrZero("3.5"), Money::parse("3.5"));
    EXPECT_FALSE(AmountOrZero("12,5").has_value());
}

// A drug line without its drug category is refused, naming the line; an item line is "4".
TEST(RailwayRules, ADrugLineWithoutItsCategoryIsRefusedByName) {
    FeeGridRows g;
    // Fills the grid's last row and then appends a new one, so the grid always ends in an unfilled
    // row. The kind goes into the hidden DocKind cell: blank for an item line, "0" for a drug
    // line.
    auto add = [&](const char* name, const char* kind, const char* category) {
        const int r = g.LastRow();
        g.SetCell(FeeCol::Name, r, QString::fromUtf8(name));
        g.SetCell(FeeCol::Price, r, QStringLiteral("2"));
        g.SetCell(FeeCol::Qty, r, QStringLiteral("1"));
        g.SetCell(FeeCol::Amount, r, QStringLiteral("2.00"));
        g.SetHidden(FeeHid::DocKind, r, QString::fromLatin1(kind));
        g.SetDrug(r, FeeRowDrug{QString::fromLatin1(category), QStringLiteral("1")});
        g.AppendRow();
    };
    add("血常规", "", "");
    add("阿莫西林胶囊", "0", "");
    QList<TBridgeItemRow> out;
    QString error;
    EXPECT_FALSE(RailwaySchemeExchange::BuildItemRows(g, 1, QStringLiteral("2026-12-20"), QStringLiteral("GT"), out, error));
    EXPECT_TRUE(error.contains("第2行(阿莫西林胶囊)")) << error.toStdString();
    // The first line was acceptable, yet nothing is handed back: one refused line leaves the whole
    // list empty.
    EXPECT_TRUE(out.isEmpty());
}

// Gives each test an initialised bridge on the simulator, with its files in temporary folders, and
// a logged-in demo cashier. The journal is empty at the start, which lets tests count its rows
// without naming a patient.
class RailwayExchange : public DbTest {
protected:
    // The simulator's folder, the library path and both ini files are in place before the function
    // table is loaded and the interface initialised. The cleaning comes last and also removes what
    // an aborted run left.
    void SetUp() override {
        DbTest::SetUp();
        setenv("KAVREL_HG_DIR", QFile::encodeName(sim.path()).constData(), 1);
        SetHgLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libHG_interface.so"));
        scenario({});
        QFile f(demo("gtyb.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The bridge is pointed at a copy, so the demo's own gtyb.ini stays as it is whatever a
        // test does.
        ini.write("gtyb.ini", f.readAll());
        SetSchemeBridges(nullptr);
        ISchemeBridges& b = SchemeBridges();
        b.Hg().SetIniPath(ini.file("gtyb.ini"));
        DialogHook::activate();
        DialogHook::clear();
        // LoginSession is global; TearDown puts this copy back so that later tests do not run as
        // the demo cashier.
        saved_ = LoginSession;
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.OperatorId = 1;
        ASSERT_TRUE(b.LoadHgFunctionTable());
        ASSERT_TRUE(b.InitHgInterface());
        clean();
    }
    // Undoes SetUp from the inside out: the interface is released while the library path and the
    // simulator's folder are still set, and the base class goes last because the cleaning needs
    // the database.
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
    // Records are removed for patients 9960 to 9962 alone, but the two journal tables are emptied
    // completely. The tests rely on that when they expect a count of 0 or a single aggregated
    // state over the whole SF_GTYBJL.
    static void clean() {
        testdb::exec("delete from SF_GTYBDJ where BRID00 between 9960 and 9962; delete from SF_GTYBJL; delete from SF_GTYBCXJL");
    }
    // Writes the simulator's ini anew from the demo's file plus the given sections. Scenarios
    // therefore replace each other instead of adding up, and scenario({}) returns to the normal
    // answers. It may be called between two calls of one settlement to change how the second is
    // answered.
    void scenario(const QByteArray& extra) {
        QFile f(demo("hg-sim.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sim.write("hg-sim.ini", f.readAll() + "\n" + extra);
    }
    // A file that cannot be opened reads as no lines, so "nothing reversed yet" needs no file to
    // exist. Empty parts are skipped, which drops the one after the final line break.
    QStringList simLines(const char* name) const {
        QFile f(sim.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    // The patient number doubles as the visit number. The total goes in both as text and as the
    // amount parsed from it, so the two cannot disagree.
    static TRailwayInput input(const char* sub, qint64 patient, const char* total) {
        TRailwayInput in;
        in.patientId = patient;
        in.visitId = patient;
        in.subSchemeCode = QString::fromLatin1(sub);
        in.name = QStringLiteral("钟广铁");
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
        // The list holds 13 values; value(k) gives an empty string past its end, so fields 14 to
        // 16 go out blank. The fields are named by their position, "1" to "16".
        for (int k = 0; k < 16; ++k) r.append(HNHISFieldData{1, QString::number(k + 1), v.value(k)});
        out << r;
        return out;
    }
    // Serves the checks and, joined by "|", the failure messages, where it tells which box stopped
    // the flow.
    QStringList boxTexts() const {
        QStringList r;
        for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
        return r;
    }
    // sim carries traffic both ways: the tests write the scenario there, and the simulator leaves
    // its log and lists there.
    TempFolder sim, ini;
    TLoginSession saved_;
};

TEST_F(RailwayExchange, AnOrdinarySettlementIsRecordedAndWithdrawnWhole) {
    RailwaySchemeExchange x;
    TRailwaySettlement s;
    // The document number is set before settling, because it is recorded as PYWLSH with the
    // settlement.
    s.docNo = 7700001;
    const TRailwayInput in = input("11", 9960, "50.00");
    // "1" asks for a final settlement and "0", further down, for a trial.
    ASSERT_EQ(x.Settle("1", rows("50.00"), in, s), RailwaySchemeExchange::Outcome::Matched) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(s.recorded);
    EXPECT_EQ(s.total, Money::parse("50"));
    // Of the 50.00 the simulator pays 60 % from the fund (30) and 20 % from the account (10),
    // leaving 10 in cash. The balance falls by the account part: 188.50 - 10 = 178.50.
    EXPECT_EQ(s.fund(), Money::parse("30"));
    EXPECT_EQ(s.account(), Money::parse("10"));
    EXPECT_EQ(s.cash(), Money::parse("10"));
    EXPECT_EQ(s.balance, Money::parse("178.50"));
    // The leading 0 is CXZT00, recorded but not charged yet; it turns to 1 once a charge is saved
    // with the settlement.
    EXPECT_EQ(testdb::scalar("select concat(CXZT00, '|', PWYLX0, '|', PZJE00, '|', PGRZH0, '|', PXJZF0, '|', PTCJJ0, '|', PYWLSH)"
                             " from SF_GTYBDJ where BRID00 = 9960 and PWYXLH = '" + s.serial + "'"),
              "0|11|50.00|10.00|10.00|30.00|7700001");
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_GTYBJL where JLID00 = " + QString::number(s.journalId)), "1");
    EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty()) << "its desk holds it: not another opening's to take back";
    // the sent parameters: the date is the server's, the diagnosis as parameter 8, the flag 9
    const QStringList log = simLines("hg-sim.log");
    // The filters are chained, so both words have to stand on the same log line.
    EXPECT_EQ(log.filter("putcol").filter("settle_flag=1").size(), 1);
    EXPECT_EQ(log.filter("putcol").filter("disease_code=GT-J06").size(), 1);
    EXPECT_EQ(log.filter("put ").filter("money=50.00").size(), 1);
    // a second desk on the visit is refused before anything goes out
    RailwaySchemeExchange other;
    TRailwaySettlement s2;
    s2.docNo = 7700002;
    EXPECT_EQ(other.Settle("1", rows("50.00"), in, s2), RailwaySchemeExchange::Outcome::NotSent);
    // Still one run after the second desk's attempt, so its refusal came before the scheme was
    // asked.
    EXPECT_EQ(simLines("hg-sim.log").filter("run ").filter("130501").size(), 1);
    // the withdrawal: function 7 with the serial, the record gone, the journal closed
    const QString serial = s.serial;
    // The serial was copied first, so the checks after this call do not depend on what the
    // withdrawal leaves in s.
    EXPECT_EQ(x.Withdraw(s, in), TRailwayWithdrawal::Done);
    EXPECT_TRUE(simLines("reversed.txt").contains(serial));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where PWYXLH = '" + serial + "'"), "0");
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_GTYBJL where PWYXLH = '" + serial + "'"), "2");
    EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
}

TEST_F(RailwayExchange, WhatTheDeskDoesNotKeepIsReversedOrListed) {
    // The delta is in fen, so 5 makes the scheme answer 50.05 for a window total of 50.00, just
    // past the tolerance, and 4 makes it 50.04, which is kept.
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
        // The simulator's list would otherwise carry the reversals of earlier cases into this one.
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
        // The serial is filled in even though the settlement was not kept; the reversal needs it
        // to name what is to be taken back.
        EXPECT_FALSE(s.serial.isEmpty());
        EXPECT_TRUE(simLines("reversed.txt").contains(s.serial)) << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9961"), "0");
        // Aggregating without a condition also proves the number: one journal row and no second,
        // in state 2.
        EXPECT_EQ(testdb::scalar("select string_agg(ZT0000, ',') from SF_GTYBJL"), "2");
        EXPECT_FALSE(boxTexts().filter(QString::fromUtf8(c.box)).isEmpty()) << boxTexts().join('|').toStdString();
    }
    // a reversal the scheme refuses stays listed for the next opening
    clean();
    // Two faults together: the total is 9 fen off, so the settlement must be reversed, and 130503,
    // the reversal of an ordinary settlement, fails.
    scenario("[settle]\ndelta=9\n[fail]\nat=run\nfunction=130503\n");
    RailwaySchemeExchange x;
    TRailwaySettlement s;
    s.docNo = 7700020;
    EXPECT_EQ(x.Settle("1", rows("50.00"), input("11", 9962, "50.00"), s), RailwaySchemeExchange::Outcome::Unkept);
    const QList<TRailwayOpenRow> open = RailwaySchemeExchange::OpenRows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].serial, s.serial);
    // State 3 marks a settlement not kept and still standing at the scheme, as opposed to 1 for
    // one recorded properly.
    EXPECT_EQ(open[0].state, "3");
    // the trial of a chronic visit journals nothing and holds nothing
    clean();
    scenario({});
    // Removed so that the count of 130504 below covers the trial alone.
    QFile::remove(sim.file("hg-sim.log"));
    TRailwaySettlement t;
    t.docNo = 7700030;
    EXPECT_EQ(x.Settle("0", rows("50.00"), input("13", 9961, "50.00"), t), RailwaySchemeExchange::Outcome::Matched);
    EXPECT_FALSE(t.recorded);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBJL"), "0");
    EXPECT_EQ(simLines("hg-sim.log").filter("start").filter("130504").size(), 1) << "门慢's own function number";
}

// A 门慢/门特 settlement whose record cannot be written is reversed by a record written as one not
// kept; where no record can be written at all it stays listed.
TEST_F(RailwayExchange, AChronicSettlementWhoseRecordFailsIsReversed) {
    // failWhen is an SQL condition placed into the trigger below. Under it either the first insert
    // alone fails, so a second record can still carry the reversal, or every insert does.
    struct Case {
        const char* what;
        const char* sub;
        const char* failWhen;  // the insert of SF_GTYBDJ fails while this holds
        bool reversed;
    } cases[] = {
        {"门慢, the first write fails", "13", "nextval('kvtest_rw_record_seq') = 1", true},
        {"门特, the first write fails", "16", "nextval('kvtest_rw_record_seq') = 1", true},
        {"门慢, every write fails", "13", "true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        QFile::remove(sim.file("reversed.txt"));
        scenario({});
        DialogHook::clear();
        // A sequence counts the attempts because its value survives a rollback; a counter in a
        // table would be undone with the failed insert. "security definer" runs the function with
        // its owner's rights, so the desk's own role needs none on the sequence.
        testdb::exec(QStringLiteral("create sequence kvtest_rw_record_seq;"
                                    "create function kvtest_rw_record() returns trigger language plpgsql security definer as $$ begin"
                                    " if %1 then raise exception 'disk full'; end if; return new; end $$;"
                                    "create trigger kvtest_rw_record before insert on SF_GTYBDJ for each row"
                                    " execute function kvtest_rw_record();")
                         .arg(QString::fromLatin1(c.failWhen)));
        RailwaySchemeExchange x;
        TRailwaySettlement s;
        s.docNo = 7700040;
        const RailwaySchemeExchange::Outcome o = x.Settle("1", rows("50.00"), input(c.sub, 9961, "50.00"), s);
        // Dropping a trigger needs an exclusive lock on the table, which a transaction still open
        // on it would hold up.
        RollBackQuietly();  // the reversal's reads keep the desk's transaction open
        testdb::exec("drop trigger kvtest_rw_record on SF_GTYBDJ; drop function kvtest_rw_record(); drop sequence kvtest_rw_record_seq");
        EXPECT_EQ(o, RailwaySchemeExchange::Outcome::Unkept);
        EXPECT_FALSE(s.recorded);
        ASSERT_FALSE(s.serial.isEmpty());
        EXPECT_FALSE(boxTexts().filter("记录提交广铁医保信息时发生错误").isEmpty()) << boxTexts().join('|').toStdString();
        // Compared with c.reversed rather than expected true, so the last case also proves that
        // nothing was taken back.
        EXPECT_EQ(simLines("reversed.txt").contains(s.serial), c.reversed) << boxTexts().join('|').toStdString();
        // Looks for states 0 and 1 specifically, since the record written for the reversal may
        // stand in another state.
        EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9961 and CXZT00 in ('0', '1')"), "0");
        const QList<TRailwayOpenRow> open = RailwaySchemeExchange::OpenRows();
        if (c.reversed) {
            EXPECT_TRUE(open.isEmpty());
            EXPECT_EQ(testdb::scalar("select string_agg(ZT0000, ',') from SF_GTYBJL"), "2");
        } else {
            ASSERT_EQ(open.size(), 1);
            EXPECT_EQ(open[0].serial, s.serial);
            // Listed as not kept, with its serial, which is what a later withdrawal has to go by.
            EXPECT_EQ(open[0].state, "3");
        }
    }
}

// A settlement recorded and never charged whose desk is gone (killed between the record and the
// save) is listed at the next opening and taken back there; the visit is free again.
TEST_F(RailwayExchange, ARecordedSettlementItsDeskLeftIsListedAndWithdrawn) {
    for (const char* sub : {"11", "13"}) {
        SCOPED_TRACE(sub);
        clean();
        QFile::remove(sim.file("reversed.txt"));
        RailwaySchemeExchange x;
        TRailwaySettlement s;
        s.docNo = 7700050;
        const TRailwayInput in = input(sub, 9960, "50.00");
        ASSERT_EQ(x.Settle("1", rows("50.00"), in, s), RailwaySchemeExchange::Outcome::Matched) << boxTexts().join('|').toStdString();
        // The desk that settled still holds it, so the list is empty until Leave below gives up
        // that hold.
        EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
        RailwaySchemeExchange::Leave(s.journalId);  // what a killed desk's session does
        const QList<TRailwayOpenRow> open = RailwaySchemeExchange::OpenRows();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0].state, "1");
        EXPECT_EQ(open[0].serial, s.serial);
        // A second exchange object stands for the next desk. It knows nothing of the settlement
        // except the listed row.
        RailwaySchemeExchange next;
        EXPECT_TRUE(next.WithdrawOpen(open[0])) << boxTexts().join('|').toStdString();
        EXPECT_TRUE(simLines("reversed.txt").contains(s.serial));
        EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where PWYXLH = '" + s.serial + "'"), "0");
        EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
        TRailwaySettlement again;
        again.docNo = 7700051;
        // Without the withdrawal this call would be refused with NotSent, as for any visit whose
        // settlement is still open.
        EXPECT_EQ(next.Settle("1", rows("50.00"), in, again), RailwaySchemeExchange::Outcome::Matched) << "the visit is free again";
    }
}

// The withdrawal's journal row goes first (function 7 is not sent without it), and a record that
// cannot be deleted after the scheme gave the settlement back is shown, not passed over.
TEST_F(RailwayExchange, AWithdrawalItsRowsCannotTakeIsShown) {
    // Each case makes one statement fail. A failed update of the journal to 6 stops before the
    // scheme is asked: the result is Kept and the state stays 1. A failed delete of the record
    // comes after the scheme has given the settlement back: the result is Unrecorded and the state
    // stays 6.
    const struct {
        const char* what;
        const char* table;
        const char* when;
        TRailwayWithdrawal result;
        bool sent;
        const char* box;
        const char* state;
    } cases[] = {
        {"the journal before function 7", "SF_GTYBJL", "tg_op = 'UPDATE' and new.ZT0000 = '6'", TRailwayWithdrawal::Kept, false,
         "记录撤消广铁医保日志时发生错误:", "1"},
        {"the record's delete after it", "SF_GTYBDJ", "tg_op = 'DELETE'", TRailwayWithdrawal::Unrecorded, true,
         "记录撤消广铁医保信息时发生错误:", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        QFile::remove(sim.file("reversed.txt"));
        RailwaySchemeExchange x;
        TRailwaySettlement s;
        s.docNo = 7700060;
        const TRailwayInput in = input("11", 9960, "50.00");
        ASSERT_EQ(x.Settle("1", rows("50.00"), in, s), RailwaySchemeExchange::Outcome::Matched);
        const QString serial = s.serial;
        // A row trigger that runs before a delete has to return the old row; returning new, which
        // is null there, would make PostgreSQL skip the delete silently instead of letting it
        // through.
        testdb::exec(QStringLiteral("create function kvtest_rw_withdraw() returns trigger language plpgsql security definer as $$ begin"
                                    " if %1 then raise exception 'disk full'; end if;"
                                    " if tg_op = 'DELETE' then return old; end if; return new; end $$;"
                                    "create trigger kvtest_rw_withdraw before update or delete on %2 for each row"
                                    " execute function kvtest_rw_withdraw();")
                         .arg(QString::fromLatin1(c.when), QString::fromLatin1(c.table)));
        DialogHook::clear();
        const TRailwayWithdrawal w = x.Withdraw(s, in);
        // Ends whatever the desk's transaction still holds, so that dropping the trigger is not
        // kept waiting for its lock.
        RollBackQuietly();
        testdb::exec(QStringLiteral("drop trigger kvtest_rw_withdraw on %1; drop function kvtest_rw_withdraw()").arg(QString::fromLatin1(c.table)));
        EXPECT_EQ(w, c.result);
        EXPECT_EQ(simLines("reversed.txt").contains(serial), c.sent);
        bool shown = false;
        // One box has to meet every condition: the opening words, the database's own message
        // inside the text, the title and the error icon.
        for (const DialogHook::Shown& d : DialogHook::shown())
            shown = shown || (d.text.startsWith(QString::fromUtf8(c.box)) && d.text.contains("disk full") && d.title == "错误!" &&
                              d.icon == IconError);
        EXPECT_TRUE(shown) << boxTexts().join('|').toStdString();
        EXPECT_FALSE(boxTexts().contains("撤消提交成功！"));
        // The record is still there in both cases, with CXZT00 0; only the journal's state tells
        // how far the withdrawal got.
        EXPECT_EQ(testdb::scalar("select concat(d.CXZT00, '|', j.ZT0000) from SF_GTYBDJ d join SF_GTYBJL j on j.JLID00 = d.JLID00"
                                 " where d.PWYXLH = '" + serial + "'"),
                  QStringLiteral("0|") + c.state);
    }
    // the second: the desk let it go, so the next opening lists it, and clears its record without
    // asking the scheme for a settlement it already gave back
    const QList<TRailwayOpenRow> open = RailwaySchemeExchange::OpenRows();
    // One row, because clean() removed what the first case left before the second began.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].state, "6");
    // The length of the log is taken before and compared after, so a call of any kind to the
    // scheme would show.
    const qsizetype sent = simLines("hg-sim.log").size();
    DialogHook::clear();
    // State 6 says that the scheme has already been asked, so the row can be finished from the
    // database alone: the record is deleted and the journal set to 2.
    EXPECT_TRUE(RailwaySchemeExchange().WithdrawOpen(open[0])) << boxTexts().join('|').toStdString();
    EXPECT_EQ(simLines("hg-sim.log").size(), sent) << "nothing more goes to the scheme";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where PWYXLH = '" + open[0].serial + "'"), "0");
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_GTYBJL where JLID00 = " + QString::number(open[0].journalId)), "2");
    EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
}

// A final settlement answered with a zero total is not kept and is taken back at the scheme like
// any other (门慢/门特 by the bridge's reversal).
TEST_F(RailwayExchange, AZeroTotalIsReversedNotPassedOver) {
    // Covers both ways back: 13 and 16 through the bridge's own reversal, 11 through the
    // withdrawal function.
    for (const char* sub : {"13", "16", "11"}) {
        SCOPED_TRACE(sub);
        clean();
        QFile::remove(sim.file("reversed.txt"));
        scenario("[settle]\nzero=1\n");
        DialogHook::clear();
        RailwaySchemeExchange x;
        TRailwaySettlement s;
        s.docNo = 7700070;
        EXPECT_EQ(x.Settle("1", rows("50.00"), input(sub, 9961, "50.00"), s), RailwaySchemeExchange::Outcome::Unkept);
        RollBackQuietly();
        ASSERT_FALSE(s.serial.isEmpty());
        // The message is compared whole, so this box cannot be mistaken for the one about totals
        // that disagree.
        EXPECT_TRUE(boxTexts().contains("广铁医保返回总金额为0,操作终止！具体情况请与系统管理员联系"));
        EXPECT_TRUE(simLines("reversed.txt").contains(s.serial)) << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select string_agg(ZT0000, ',') from SF_GTYBJL"), "2");
        EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9961"), "0");
        EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
    }
}

// A person without an account: the scheme answers its amount and the balance blank, read as 0.
TEST_F(RailwayExchange, APersonWithoutAnAccountSettles) {
    scenario("[settle]\nno_account=1\n");
    RailwaySchemeExchange x;
    TRailwaySettlement s;
    s.docNo = 7700080;
    ASSERT_EQ(x.Settle("1", rows("50.00"), input("11", 9960, "50.00"), s), RailwaySchemeExchange::Outcome::Matched)
        << boxTexts().join('|').toStdString();
    EXPECT_EQ(s.account(), Money());
    EXPECT_EQ(s.balance, Money());
    // The fund still pays 30 of the 50. With no account part, the 10 it would have covered moves
    // to cash, which becomes 20.
    EXPECT_EQ(s.cash(), Money::parse("20"));
    EXPECT_EQ(x.Withdraw(s, input("11", 9960, "50.00")), TRailwayWithdrawal::Done);
}

}  // namespace test_railwayscheme

namespace test_railwayscheme {

// The window for the demo's 广铁普通 visit, as the F5 flow opens it, at a cashier's desk.
class RailwayWindow : public RailwayExchange {
protected:
    // Adds a charging desk with PDF printers to the bridge of the base class. The parameters are
    // saved before UseChargeDesk is given them to change.
    void SetUp() override {
        RailwayExchange::SetUp();
        savedParams_ = LoadedParameters;
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        pdf_ = out_.path() + "/invoice.pdf";
        feeentrydesk::UsePdfPrinters(pdf_, out_.path() + "/default.pdf");
        // the cashier's book moved to a number no test has used; it and the numbers used put back after
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"YF_MZCF00", "SF_BRFY00", "SF_FYMX00", "BM_PJLYQK", "SF_PJSYQK"});
        // Takes the highest purely numeric invoice number used from book 1, adds one and pads it
        // to seven digits. Where none has been used this gives 1000399 + 1 = 1000400.
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000399) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
        // The windows are created by class name, so each name used in the flow needs its factory
        // here. Registering again in every SetUp also replaces the probe class that one test puts
        // under the third name.
        RegisterWindowClass("TfrmMZSF_GTYBSFXX", [](const TWindowRequest&) { return new TfrmMZSF_GTYBSFXX; });
        RegisterWindowClass("TfrmMZSF_gtyb_brxx", [](const TWindowRequest&) { return new TfrmMZSF_gtyb_brxx; });
        RegisterWindowClass("TfrmMZSF_FYXX00_REG000_gtyb", [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_gtyb; });
    }
    // The window goes first, while the parameters, the bridge and the tables it works with are
    // still in place. The rollback ends what it left open before the saved tables are written
    // back.
    void TearDown() override {
        if (w_) delete w_.data();
        RollBackQuietly();
        kept_.reset();
        LoadedParameters = savedParams_;
        RailwayExchange::TearDown();
    }
    // Opens a window as the search would leave it: card, balance and disease first, then the mode
    // and the sub-scheme, then the visit's fields, and LoadVisit last because it works from them.
    // The window is kept in w_ for TearDown. Returns null when the class cannot be created.
    TfrmMZSF_FYXX00_REG000_gtyb* open(const char* registration, const char* sub) {
        auto* w = qobject_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(CreateSchemeFeeEntryWindow("TfrmMZSF_FYXX00_REG000_gtyb"));
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        w_ = w;
        w->Edit("edcardno")->setText("GT-P9");
        w->Edit("edGRZHYE")->setText("188.50");
        w->Edit("edGRBXH0")->setText("GTBX9960");
        // The chronic sub-scheme alone gets a special disease; for the others the two fields are
        // cleared.
        w->Edit("edTSBZBM")->setText(QString::fromUtf8(sub) == u"广铁门慢" ? "MM01" : "");
        w->Edit("edTSBZMC")->setText(QString::fromUtf8(sub) == u"广铁门慢" ? "糖尿病" : "");
        QVariantMap visit;
        {
            DbQuery q(&dm().DBHis);
            q.SetSql("select * from VW_SF_BRGH00 where GHH000 = :g");
            q.Bind("g", QString::fromLatin1(registration));
            q.Open();
            // PostgreSQL reports unquoted column names in lower case, so they are raised to match
            // the names looked up below. The enclosing braces end the query before the window
            // loads the visit.
            for (int i = 0; i < q.FieldCount(); ++i) visit.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        }
        EXPECT_FALSE(visit.isEmpty());
        w->SetMode("收费登记");
        w->SetSubScheme(QString::fromUtf8(sub));
        w->VisitId = visit.value("GHID00").toLongLong();
        w->PatientId = visit.value("BRID00").toLongLong();
        w->InsuranceRegNo = "0";
        for (auto [name, column] : QList<QPair<const char*, const char*>>{
                 {"edMZH000", "GHH000"}, {"edBRXM00", "XM0000"}, {"edXB0000", "XB0000"}, {"edFBMC00", "FBMC00"},
                 {"edFBBH00", "FBBH00"}, {"edGHKS00", "GHKSMC"}, {"edGHKS01", "GHKS00"}, {"edJZKS00", "JZKS00"},
                 {"edJZYS00", "JZYS00"}, {"edJZYSxm", "JZYSXM"}})
            SetFeeEntryField(w, name, visit.value(column).toString());
        w->LoadVisit(0);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The result dialog confirmed and the payment taken: the flow of 确认结算 to the invoice.
    static void pushConfirmAndPay(bool* confirmed = nullptr) {
        // The drivers are nested because each click opens the next dialog and returns only when
        // that one is done. The payment's driver, and in it the answer to its question, must
        // therefore be queued before the button is pressed. confirmed is written while the dialogs
        // run, so it has to outlive them.
        DialogHook::pushDriver([confirmed](QWidget* d) {
            auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d);
            ASSERT_NE(s, nullptr) << d->metaObject()->className();
            if (confirmed) *confirmed = true;
            DialogHook::pushDriver([](QWidget* p) {
                auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(p);
                ASSERT_NE(pay, nullptr) << p->metaObject()->className();
                DialogHook::pushAnswer(true);
                pay->BtnConfirm->click();
            });
            s->btnOK->click();
        });
    }
    // A menu session's cashier with the railway interface on and railway visits listed.
    void useMenuDesk() {
        LoginSession.OperatorId = 1;
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        // The three settings go in ahead of the session's own rows, which are all kept behind
        // them.
        Tparameter cache;
        for (const TCS& r : std::initializer_list<TCS>{{"SF_SFQYGTYBJK", "Y"}, {"XT_TJGHLB", "98"}, {"SF_SFSYJZK", "N"}})
            cache.append(r);
        for (const TCS& r : LoginSession.ParamCache->rows()) cache.append(r);
        *LoginSession.ParamCache = cache;
        // Holds the time at ten in the morning of the current day, so the search does not depend
        // on the hour of the run. The callers save the clock and put it back.
        VisitSearchClock = [] { return QDateTime(QDate::currentDate(), QTime(10, 0)); };
        feeentrydesk::UseChargeDesk(LoadedParameters, 1);
        feeentrydesk::UsePdfPrinters(pdf_, out_.path() + "/default.pdf");
    }
    // A QPointer, because a window may close and delete itself during a test; TearDown then finds
    // null and deletes nothing.
    QPointer<TfrmMZSF_FYXX00_REG000_gtyb> w_;
    TLoadedParameters savedParams_;
    TempFolder out_;
    QString pdf_;
    std::unique_ptr<testdb::KeptTables> kept_;
};

TEST_F(RailwayWindow, AnOrdinaryVisitFromItsPrescriptionToThePrintedInvoice) {
    // a component mapped under another centre category too: the visit's own is sent
    testdb::exec("insert into BM_YBSFDY (SFXMID, SFYP00, YBZXLB, YBXMBH, YBFPXM, YBFPMC, SFYBXM, SFSX00, FBBH00)"
                 " values (61027, 'Y', 'GX', 'GTAA0001', '12', '中草药费', 'Y', '1', 98)");
    // The delete sits in a destructor because a failed ASSERT returns from the test at once; the
    // extra mapping would otherwise stay for the tests after it.
    struct Mapped {
        ~Mapped() { testdb::exec("delete from BM_YBSFDY where SFXMID = 61027 and YBZXLB = 'GX'"); }
    } mapped;
    TfrmMZSF_FYXX00_REG000_gtyb* w = open("000000009960", "广铁普通");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SubSchemeCode, "11");
    EXPECT_TRUE(w->windowTitle().startsWith("广铁普通 -- [账户余额:188.50 、保险号:GTBX9960")) << w->windowTitle().toStdString();
    EXPECT_EQ(w->DiagnosisCode, "GT-J06");
    EXPECT_EQ(w->DiagnosisEdit()->text(), "急性上呼吸道感染");
    EXPECT_EQ(w->DoctorName, "陈医生") << "the doctor's own name";
    const FeeGridRows& g = w->Model().rows;
    ASSERT_GE(g.RowCount(), 2) << boxTexts().join('|').toStdString();
    EXPECT_EQ(g.Cell(FeeCol::DocNo, 1), "9953601");
    // The prescription line stands in the grid as one row but goes out as three, hence two extra.
    EXPECT_EQ(w->CountSplitExtraRows(), 2) << "three components for one line";
    // Read before the submission, to be held against the total the result dialog shows.
    const QString total = w->Edit("edHJJE00")->text();
    ASSERT_FALSE(total.isEmpty());
    ASSERT_TRUE(w->SubmitButton()->isEnabled()) << boxTexts().join('|').toStdString();
    DialogHook::clear();
    // Counts how often the result dialog appears, so the second press of the button made inside
    // the driver would show up as a 2.
    int shown = 0;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d);
        ASSERT_NE(s, nullptr) << d->metaObject()->className() << boxTexts().join('|').toStdString();
        ++shown;
        EXPECT_EQ(s->windowTitle(), "业务序列号:" + w->SchemeSerialNo());
        EXPECT_EQ(Money::parse(s->edtZFY->text()), Money::parse(total));
        SaveWindowShot(*s, "railway-settlement.png");
        w->btnPYYBClick();  // a second press meanwhile sends nothing
        DialogHook::pushDriver([w](QWidget* p) {
            auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(p);
            EXPECT_NE(pay, nullptr) << p->metaObject()->className();
            if (!pay) return;
            // The key goes to the fee window while the payment dialog is still open on top of it.
            QTest::keyClick(w, Qt::Key_F12);  // F12 while the payment runs saves nothing more
            DialogHook::pushAnswer(true);
            pay->BtnConfirm->click();
            // A dialog left open would keep its modal loop running and hang the test. The failure
            // is noted and the dialog forced shut, with CanCloseFlag set before done().
            if (pay->isVisible()) {
                ADD_FAILURE() << "the payment dialog stayed open";
                pay->CanCloseFlag = true;
                pay->done(QDialog::Rejected);
            }
        });
        s->btnOK->click();
    });
    SaveWindowShot(*w, "railway-window.png");
    // Returns when both dialogs have finished, so the checks below see the saved charge.
    w->btnPYYBClick();
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
    const QStringList log = simLines("hg-sim.log");
    EXPECT_EQ(log.filter(QRegularExpression("^run \\d+ 130501 ")).size(), 1) << "one settlement";
    // the split drug goes as its three components
    EXPECT_EQ(log.filter(QRegularExpression("^put \\d+ \\d+ his_item_code=GTZY610")).size(), 3);
    EXPECT_EQ(log.filter("his_item_code=GTAA0001").size(), 0) << "the visit's centre category is GT";
    // CXZT00 1 marks the record as charged, and JZDH00 then leads to the settlement saved with it.
    const QString j = testdb::scalar("select JZDH00::text from SF_GTYBDJ where BRID00 = 9960 and CXZT00 = '1'");
    ASSERT_FALSE(j.isEmpty()) << boxTexts().join('|').toStdString();
    // the simulator's split of 8.88: 60 % fund, 20 % account, the rest cash; each on its payment line
    EXPECT_EQ(testdb::scalar("select concat(HJJE00, '|', TCJJZF, '|', GRZHZF, '|', ZFJE00) from SF_JZB000 where JZDH00 = " + j),
              "8.88|5.32|1.77|1.79");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(ZFFSMC, JFJE00), ',' order by ZFFSMC) from SF_BRJFB0 where JZDH00 = " + j +
                             " and ZFFSMC like '医保%'"),
              "医保个人账户1.77,医保统筹5.32");
    // State 5 closes the journal row of a settlement that was charged, so later openings do not
    // list it.
    EXPECT_EQ(testdb::scalar("select ZT0000 from SF_GTYBJL where PYWLSH = (select PYWLSH from SF_GTYBDJ where JZDH00 = " + j + ")"), "5");
    // the invoice prints the scheme's fund and account parts and the balance it returned
    const QString balance = testdb::scalar("select to_char(ZHYE00, 'FM9999999990.00') from SF_GTYBDJ where JZDH00 = " + j);
    ASSERT_FALSE(balance.isEmpty());
    for (const InvoiceFormKind kind : {InvoiceFormKind::CertPrint, InvoiceFormKind::CertPreview}) {
        InvoiceForm f(kind);
        ASSERT_TRUE(FillCityInvoiceForm(f, j.toLongLong())) << boxTexts().join('|').toStdString();
        EXPECT_EQ(f.text("qrlbTCJJZF"), "5.32");
        EXPECT_EQ(f.text("qrlbGGZHZF"), "1.77");
        EXPECT_EQ(f.text("qrlbxjhj"), "1.79");
        EXPECT_EQ(f.text("qrlbHJJE"), "8.88");
        EXPECT_EQ(f.text("qrlbYBZHYE"), "医保账户余额:" + balance);
        EXPECT_TRUE(f.text("qrlbZYH").endsWith("(现金结算)")) << f.text("qrlbZYH").toStdString();
        EXPECT_EQ(f.text("qrlbZHYE00"), "") << "a cash charge has no prepayment balance";
    }
    // the same on the standard forms the desk prints (and on the blank-paper copy's look-alike)
    const qint64 invoice = testdb::scalar("select PJH000::text from SF_JZB000 where JZDH00 = " + j).toLongLong();
    for (const InvoiceFormKind kind : {InvoiceFormKind::PrintNew, InvoiceFormKind::PreviewNew, InvoiceFormKind::PrintOld,
                                       InvoiceFormKind::PreviewOld}) {
        InvoiceForm f(kind);
        ASSERT_TRUE(FillInvoiceForm(f, "1000001", "", invoice)) << boxTexts().join('|').toStdString();
        EXPECT_EQ(f.text("qrlbTCZF"), "5.32") << int(kind);
        EXPECT_EQ(f.text("qrlbGRZH"), "1.77") << int(kind);
        EXPECT_EQ(f.text("qrlbGRZF"), "1.79") << int(kind);
        EXPECT_EQ(f.text("qrlbYBZHYE"), "医保账户余额:" + balance) << int(kind);
    }
    EXPECT_TRUE(QFileInfo::exists(pdf_));
    // QFile::copy does not overwrite, so an earlier copy has to be removed first.
    QFile::remove("/tmp/railway-invoice.pdf");
    QFile::copy(pdf_, "/tmp/railway-invoice.pdf");
}

TEST_F(RailwayWindow, AChronicVisitWithoutItsDiseaseLoadsNothing) {
    // Built by hand instead of through open(), which would fill in the special disease and so
    // avoid the guard under test.
    TfrmMZSF_FYXX00_REG000_gtyb* w = qobject_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(CreateSchemeFeeEntryWindow("TfrmMZSF_FYXX00_REG000_gtyb"));
    ASSERT_NE(w, nullptr);
    w_ = w;
    w->SetMode("收费登记");
    w->SetSubScheme("广铁门慢");
    w->VisitId = w->PatientId = 9961;
    SetFeeEntryField(w, "edMZH000", "000000009961");
    // A marker value: finding "0" afterwards proves that the load had begun and run its first
    // resets before the guard stopped it.
    w->Edit("edDZQB")->setText("9");
    w->LoadVisit(0);
    EXPECT_TRUE(boxTexts().contains("没有选择特殊病种，不能进行广铁医保\"门慢\"费用登记!"));
    EXPECT_EQ(w->Edit("edDZQB")->text(), "0") << "the guard comes right after the load's first resets";
    EXPECT_LE(w->Model().rows.RowCount(), 2);
    w->SetSubScheme("别的");
    EXPECT_EQ(w->SubSchemeCode, "13") << "another name keeps the code";
}

// The doctor and the diagnosis the scheme is sent are read once the account category is shown and
// before the visit's documents come in.
class RailwayLoadProbe : public TfrmMZSF_FYXX00_REG000_gtyb {
public:
    QString diagnosisSeen, doctorSeen;
    // -1 means that the hook was not reached, which a plain false could not tell from "no
    // documents yet".
    int documentsSeen = -1;

protected:
    // The base class runs first, so the values noted are those in force when its part of this step
    // is done.
    void AccountCategoryLabelled() override {
        TfrmMZSF_FYXX00_REG000_gtyb::AccountCategoryLabelled();
        diagnosisSeen = DiagnosisCode;
        doctorSeen = DoctorName;
        documentsSeen = Model().rows.InUse(1) ? 1 : 0;
    }
};

TEST_F(RailwayWindow, DoctorAndDiagnosisComeBeforeTheDocuments) {
    // Takes over the window's class name, so open() creates the probe without knowing of it. The
    // cast is dynamic_cast because the probe has no Q_OBJECT and so no meta-object of its own.
    RegisterWindowClass("TfrmMZSF_FYXX00_REG000_gtyb", [](const TWindowRequest&) { return new RailwayLoadProbe; });
    auto* w = dynamic_cast<RailwayLoadProbe*>(open("000000009960", "广铁普通"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->diagnosisSeen, "GT-J06");
    EXPECT_EQ(w->doctorSeen, "陈医生");
    EXPECT_EQ(w->documentsSeen, 0);
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::DocNo, 1), "9953601") << "the prescription came in after";
}

// The particular outpatient visit: the submission a trial, the final settlement at the
// confirmation; a total apart at the final one saves nothing and leaves nothing at the scheme.
TEST_F(RailwayWindow, AParticularVisitSettlesFinallyAtTheConfirmation) {
    // Demo visit 9962 opened as 广铁门特, sub-scheme 16, where the diagnosis rather than a special
    // disease is sent.
    TfrmMZSF_FYXX00_REG000_gtyb* w = open("000000009962", "广铁门特");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DoctorBadgeNo, "12345");
    ASSERT_EQ(w->Model().rows.Cell(FeeCol::DocNo, 1), "9953603") << boxTexts().join('|').toStdString();
    // a trial apart from the window's total: the message, nothing kept, nothing to reverse
    scenario("[settle]\ndelta=7\n");
    DialogHook::clear();
    w->btnPYYBClick();
    EXPECT_FALSE(w->Submitted());
    EXPECT_FALSE(boxTexts().filter("不一致").isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().contains("撤消提交成功！")) << "the mismatch withdraws as 撤消提交 does";
    EXPECT_EQ(simLines("settlements.txt").size(), 0) << "a trial keeps nothing";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBJL"), "0");
    // Back to normal answers, so that the next trial agrees and the result dialog opens at all.
    scenario({});
    DialogHook::pushDriver([&](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d);
        ASSERT_NE(s, nullptr);
        // the final settlement answers apart: reversed by the bridge's reversal, nothing saved
        scenario("[settle]\ndelta=7\n");
        // The scenario just above was changed after the trial and before this click, so the final
        // settlement alone answers 7 fen apart.
        s->btnOK->click();
    });
    w->btnPYYBClick();
    QApplication::processEvents();
    const QStringList made = simLines("settlements.txt");
    // The two trials leave nothing in this list, so the single line is the final settlement; its
    // serial is the first field.
    ASSERT_EQ(made.size(), 1) << boxTexts().join('|').toStdString();
    const QString serial = made[0].section('|', 0, 0);
    EXPECT_TRUE(simLines("reversed.txt").contains(serial)) << boxTexts().join('|').toStdString();
    // The boxes were not cleared in between: one message belongs to the trial that disagreed, the
    // other to the final settlement.
    EXPECT_EQ(boxTexts().filter("撤消提交成功！").size(), 2) << boxTexts().join('|').toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9962"), "0");
    // No fee document was saved for the visit, so the charge stopped as a whole and the cashier
    // can submit again.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 s join SF_BRXXB0 v on v.GHH000 = s.MZH000 where v.GHID00 = 9962"), "0");
    EXPECT_FALSE(w->Submitted());
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
}

}  // namespace test_railwayscheme

namespace test_railwayscheme {

// 取消结算 takes an ordinary settlement back at the scheme (position 7) and resets the buttons;
// a withdrawal the scheme refuses keeps it, and closing then asks and withdraws.
TEST_F(RailwayWindow, CancellingOrClosingWithdrawsAnOrdinarySettlement) {
    TfrmMZSF_FYXX00_REG000_gtyb* w = open("000000009960", "广铁普通");
    ASSERT_NE(w, nullptr);
    DialogHook::clear();
    // Presses 取消结算 in the result dialog. An ordinary visit is already settled finally at that
    // point, so cancelling has something to take back.
    DialogHook::pushDriver([](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d);
        ASSERT_NE(s, nullptr);
        s->btnCancel->click();
    });
    w->btnPYYBClick();
    QApplication::processEvents();
    QStringList made = simLines("settlements.txt");
    ASSERT_EQ(made.size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(simLines("reversed.txt").contains(made[0].section('|', 0, 0)));
    EXPECT_TRUE(boxTexts().contains("撤消提交成功！"));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9960"), "0");
    EXPECT_FALSE(w->Submitted());
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
    EXPECT_FALSE(w->OkButton()->isEnabled());

    // submitted again; the scheme refuses the withdrawal: the settlement stays the window's
    scenario("[fail]\nat=run\nfunction=130503\nonce=1\n");
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d)) s->btnCancel->click();
    });
    w->btnPYYBClick();
    QApplication::processEvents();
    EXPECT_TRUE(w->Submitted()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(w->OkButton()->isEnabled()) << "F12 may still save it";
    // The record stays uncharged (0) and the journal goes back to recorded (1), so the settlement
    // can still be charged or withdrawn.
    EXPECT_EQ(testdb::scalar("select concat(d.CXZT00, '|', j.ZT0000) from SF_GTYBDJ d join SF_GTYBJL j on j.JLID00 = d.JLID00"
                             " where d.BRID00 = 9960"),
              "0|1");
    // closing asks; Yes withdraws, and a scheme that still refuses lets the window go: the
    // settlement stays journalled for the next opening
    scenario("[fail]\nat=run\nfunction=130503\n");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    EXPECT_TRUE(w->close()) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(boxTexts().filter("撤消广铁医保结算失败").isEmpty()) << boxTexts().join('|').toStdString();
    made = simLines("settlements.txt");
    ASSERT_EQ(made.size(), 2);
    QList<TRailwayOpenRow> open = RailwaySchemeExchange::OpenRows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].serial, made[1].section('|', 0, 0));
    // State 1, not 3: it was recorded properly, and only its withdrawal failed.
    EXPECT_EQ(open[0].state, "1");
    // the next opening lists it and, asked, takes it back
    scenario({});
    DialogHook::clear();
    // Answers the question put when the window lists unfinished settlements on opening.
    DialogHook::pushAnswer(true);
    // this-> is needed because the local list named open hides the fixture's method.
    w = this->open("000000009960", "广铁普通");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(boxTexts().filter("以下广铁医保结算尚未完成").isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(simLines("reversed.txt").contains(made[1].section('|', 0, 0)));
    EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
    // No at the close keeps the settlement for the next opening and lets the window go too
    scenario("[fail]\nat=run\nfunction=130503\nonce=1\n");
    // Cleared so that once=1 can refuse again; the earlier scenario has already used up its one
    // failure.
    QFile::remove(sim.file("failed.txt"));
    DialogHook::clear();
    DialogHook::pushDriver([](QWidget* d) {
        if (auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d)) s->btnCancel->click();
    });
    w->btnPYYBClick();
    QApplication::processEvents();
    ASSERT_TRUE(w->Submitted()) << boxTexts().join('|').toStdString();
    DialogHook::pushAnswer(false);
    EXPECT_TRUE(w->close());
    made = simLines("settlements.txt");
    ASSERT_EQ(made.size(), 3);
    // Declining leaves the settlement untouched at the scheme, and so it turns up in the open list
    // below.
    EXPECT_FALSE(simLines("reversed.txt").contains(made[2].section('|', 0, 0)));
    open = RailwaySchemeExchange::OpenRows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].serial, made[2].section('|', 0, 0));
    RailwaySchemeExchange x;
    // Withdraws the settlement that the declined question left, so the test ends with no record
    // for the patient.
    EXPECT_TRUE(x.WithdrawOpen(open[0]));
    EXPECT_EQ(testdb::scalar("select count(*) from SF_GTYBDJ where BRID00 = 9960"), "0");
}

// A chronic visit: the trial at the submission, one final settlement at the confirmation; a
// save that stops (the payment cancelled) leaves F12 to save against the kept record without
// settling again.
TEST_F(RailwayWindow, AChronicVisitSettlesOnceWhateverTheSaveDoes) {
    TfrmMZSF_FYXX00_REG000_gtyb* w = open("000000009961", "广铁门慢");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().startsWith("广铁门慢 -- [特殊病:糖尿病、个人账户余额:188.50")) << w->windowTitle().toStdString();
    // The visit has a diagnosis, but without a mapping nothing stands in for it; a chronic visit
    // is settled by its special disease instead.
    EXPECT_EQ(w->DiagnosisCode, "") << "E11.900 is not mapped";
    ASSERT_EQ(w->Model().rows.Cell(FeeCol::DocNo, 1), "9953602") << boxTexts().join('|').toStdString();
    DialogHook::clear();
    DialogHook::pushDriver([&](QWidget* d) {
        auto* s = qobject_cast<TfrmMZSF_GTYBSFXX*>(d);
        ASSERT_NE(s, nullptr) << boxTexts().join('|').toStdString();
        // the payment is cancelled: nothing is charged, the settlement stays
        DialogHook::pushDriver([](QWidget* p) {
            // Closes the payment as a cancelling cashier would. By then the final settlement has
            // already been made and recorded.
            if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(p)) {
                pay->CanCloseFlag = true;
                pay->done(QDialog::Rejected);
            }
        });
        s->btnOK->click();
    });
    w->btnPYYBClick();
    QApplication::processEvents();
    const QStringList log = simLines("hg-sim.log").filter(QRegularExpression("^run \\d+ 130504 "));
    // 130504 runs for both the trial and the final settlement, so two runs in the log go with one
    // line in settlements.txt.
    EXPECT_EQ(log.size(), 2) << "the trial and the final settlement";
    EXPECT_EQ(simLines("settlements.txt").size(), 1);
    // Recorded with its disease but not charged: F12 below saves against this record.
    EXPECT_EQ(testdb::scalar("select concat(CXZT00, '|', TSBZBM) from SF_GTYBDJ where BRID00 = 9961"), "0|MM01");
    ASSERT_TRUE(w->OkButton()->isEnabled()) << boxTexts().join('|').toStdString();
    // F12 twice: one save, no further settlement
    DialogHook::pushDriver([](QWidget* p) {
        if (auto* pay = qobject_cast<TfrmMZSF_CASHZF*>(p)) {
            DialogHook::pushAnswer(true);
            pay->BtnConfirm->click();
        }
    });
    QTest::keyClick(w, Qt::Key_F12);
    QApplication::processEvents();
    // The first F12 may have closed the window after saving, hence the check of w_ before the
    // second.
    if (w_) QTest::keyClick(w, Qt::Key_F12);
    EXPECT_EQ(simLines("hg-sim.log").filter(QRegularExpression("^run \\d+ 130504 ")).size(), 2) << "no second final settlement";
    EXPECT_EQ(testdb::scalar("select CXZT00 from SF_GTYBDJ where BRID00 = 9961"), "1") << boxTexts().join('|').toStdString();
}

}  // namespace test_railwayscheme

namespace test_railwayscheme {

// Two 门慢 windows opened side by side from their menu entry's search, each with its own disease,
// and a 门特 window from its own entry: each settles finally with its own disease (门特: the
// diagnosis), rows and serial, and each charge is saved with it, though the second 门慢 route
// left the shared disease at its own.
TEST_F(RailwayWindow, MenuEntriesSettleChronicWindowsSideBySideAndAParticularOne) {
    // Both globals are saved outside the block and restored after it, when the menu session and
    // the main window are gone.
    const TLoginSession saved = LoginSession;
    const std::function<QDateTime()> savedClock = VisitSearchClock;
    QList<QPointer<TfrmMZSF_FYXX00_REG000_gtyb>> windows;
    {
        MenuTestSession session;
        auto main = std::make_unique<TfrmMain>();
        main->show();
        useMenuDesk();
        // the entry, the visit and the chooser's line of its disease (1 原发性高血压, 2 2型糖尿病)
        const struct {
            const char* action;
            const char* registration;
            int disease;
        } routes[] = {{"Action_FY_GTYBMM", "000000009961", 2}, {"Action_FY_GTYBMM", "000000009962", 1},
                      {"Action_FY_GTYBMT", "000000009960", 0}};
        QStringList seen;  // what each route showed
        for (const auto& [action, registration, disease] : routes) {
            SCOPED_TRACE(registration);
            QAction* entry = main->ActionByName(QLatin1String(action));
            ASSERT_TRUE(entry && entry->isEnabled());
            entry->trigger();
            QApplication::processEvents();
            TfrmMZSF_FYXX00_Search_gtmt* search = nullptr;
            // The entry opens its search as a window of its own, so it is looked up among the
            // visible top-level windows.
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TfrmMZSF_FYXX00_Search_gtmt*>(t); f && f->isVisible()) search = f;
            ASSERT_NE(search, nullptr);
            search->PageControl1->setCurrentIndex(1);
            search->edGHH000->setText(QString::fromLatin1(registration));
            search->ListVisits();
            ASSERT_EQ(search->Rows().size(), 1) << boxTexts().join('|').toStdString();
            DialogHook::clear();
            // Queues itself again before handling a dialog, so it answers however many follow. It
            // holds a reference to itself and to seen, which is why the hook must be cleared
            // before drive goes out of scope at the end of the loop pass.
            std::function<void(QWidget*)> drive = [&drive, &seen, disease = disease](QWidget* d) {
                DialogHook::pushDriver(drive);
                seen << QString::fromLatin1(d->metaObject()->className());
                if (auto* box = qobject_cast<QMessageBox*>(d)) {
                    seen << box->text();
                    if (auto* yes = box->findChild<QPushButton*>("btnYes")) yes->click();
                    else if (auto* standard = box->button(QMessageBox::Yes)) standard->click();
                    else box->accept();
                } else if (auto* c = qobject_cast<TfrmMZSF_gtyb_tsbz*>(d)) {
                    c->ckTSBZ00->item(disease)->setCheckState(Qt::Checked);
                    c->btnSelect->click();
                } else {
                    static_cast<QDialog*>(d)->accept();
                }
            };
            DialogHook::pushDriver(drive);
            search->SetCurrentRow(0);
            search->OpenSelectedVisit();
            QApplication::processEvents();
            DialogHook::clear();
            search->close();
            QApplication::processEvents();
        }
        // the main window holds them, or they stand on their own
        for (TfrmMZSF_FYXX00_REG000_gtyb* f : main->findChildren<TfrmMZSF_FYXX00_REG000_gtyb*>()) windows << f;
        // Skips windows already found as children of the main window, so each is counted once.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(t); f && !windows.contains(f)) windows << f;
        ASSERT_EQ(windows.size(), 3) << seen.join('|').toStdString();
        // Sorts by (patient - 9958) % 3, which is 0 for 9961, 1 for 9962 and 2 for 9960, the order
        // of the expected rows below.
        std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
            return (a->PatientId - 9958) % 3 < (b->PatientId - 9958) % 3;  // 9961, 9962, 9960
        });
        // The shared code now holds the second window's disease, so the first window can settle
        // correctly only from its own field.
        EXPECT_EQ(RailwaySpecialDiseaseCode, "I10") << "the second route's disease is the shared one";
        const struct {
            qint64 patient;
            const char* sub;
            const char* function;
            const char* sent;  // disease_code: the chosen disease, or the visit's diagnosis
            const char* kept;  // TSBZBM
            const char* prescription;
            int components;
        } expected[] = {{9961, "13", "130504", "E11.9", "E11.9", "9953602", 3},
                        {9962, "13", "130504", "I10", "I10", "9953603", 3},
                        {9960, "16", "160104", "GT-J06", "", "9953601", 3}};
        QStringList serials;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(expected[i].patient);
            TfrmMZSF_FYXX00_REG000_gtyb* w = windows[i];
            ASSERT_EQ(w->PatientId, expected[i].patient);
            EXPECT_EQ(w->SubSchemeCode, expected[i].sub);
            EXPECT_EQ(w->Edit("edTSBZBM")->text(), expected[i].kept);
            ASSERT_EQ(w->Model().rows.Cell(FeeCol::DocNo, 1), expected[i].prescription) << boxTexts().join('|').toStdString();
            // Starts the log afresh, so the counts below belong to this window alone.
            QFile::remove(sim.file("hg-sim.log"));
            DialogHook::clear();
            pushConfirmAndPay();
            w->btnPYYBClick();
            QApplication::processEvents();
            const QStringList log = simLines("hg-sim.log");
            EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^run \\d+ %1 ").arg(expected[i].function))).size(), 2)
                << "the trial and the final settlement";
            // The space after the code matters: it keeps "E11.9" from matching a longer code such
            // as "E11.900".
            EXPECT_EQ(log.filter("putcol").filter(QStringLiteral("disease_code=%1 ").arg(expected[i].sent)).size(), 2)
                << log.filter("putcol").join('|').toStdString();
            // Three components sent twice make six lines.
            EXPECT_EQ(log.filter(QRegularExpression("^put \\d+ \\d+ his_item_code=GTZY610")).size(), 2 * expected[i].components)
                << "its prescription's three components, at the trial and the final settlement";
            const QString row = testdb::scalar(
                QStringLiteral("select concat(CXZT00, '|', TSBZBM, '|', PWYXLH) from SF_GTYBDJ where BRID00 = %1").arg(expected[i].patient));
            EXPECT_EQ(row.section('|', 0, 1), QStringLiteral("1|%1").arg(expected[i].kept)) << boxTexts().join('|').toStdString();
            serials << row.section('|', 2);
        }
        // A set drops duplicates, so three entries prove three different serials.
        EXPECT_EQ(QSet<QString>(serials.begin(), serials.end()).size(), 3);
        EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
        // The windows go before the main window and the menu session they were opened under;
        // pointers whose window has already closed are null.
        for (const auto& w : windows)
            if (w) delete w.data();
        main.reset();
    }
    VisitSearchClock = savedClock;
    LoginSession = saved;
}

// 广铁普通 as the cashier meets it: F5 in the main window, the fee search, the card read and the
// person dialog, the railway window; Alt+W, 确认结算, the payment, and the invoice printed.
TEST_F(RailwayWindow, F5ToTheRailwayWindowAndItsPrintedInvoice) {
    const TLoginSession saved = LoginSession;
    const std::function<QDateTime()> savedClock = VisitSearchClock;
    {
        MenuTestSession session;
        auto main = std::make_unique<TfrmMain>();
        main->show();
        // The test sends real key presses, so it waits until the window is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        useMenuDesk();
        QAction* entry = main->ActionByName(QStringLiteral("Action_FY_SFDJ"));
        ASSERT_TRUE(entry && entry->isEnabled());
        DialogHook::clear();
        QStringList seen;
        // The assertion on this flag stands outside the driver, because a failed ASSERT inside a
        // lambda leaves only the lambda and not the test.
        bool listed = false;
        DialogHook::pushDriver([&](QWidget* d) {
            auto* search = qobject_cast<TfrmMZSF_FYXX00_Search*>(d);
            ASSERT_NE(search, nullptr) << d->metaObject()->className();
            search->edGHH000->setText(QStringLiteral("000000009960"));
            search->ListVisits();
            listed = search->Rows().size() == 1;
            if (!listed) return;
            // the railway interface's question, then the person the card gave
            std::function<void(QWidget*)> drive = [&drive, &seen](QWidget* x) {
                seen << QString::fromLatin1(x->metaObject()->className());
                if (auto* box = qobject_cast<QMessageBox*>(x)) {
                    seen << box->text();
                    DialogHook::pushDriver(drive);
                    if (auto* yes = box->findChild<QPushButton*>("btnYes")) yes->click();
                    else box->accept();
                    return;
                }
                if (auto* person = qobject_cast<TfrmMZSF_gtyb_brxx*>(x)) {
                    SaveWindowShot(*person, "railway-f5-person.png");
                    person->btnSelect->click();
                    return;
                }
                static_cast<QDialog*>(x)->accept();
            };
            DialogHook::pushDriver(drive);
            search->DBGrid1->setFocus();
            search->DBGrid1->setCurrentCell(0, 0);
            QTest::keyClick(search->DBGrid1, Qt::Key_Return);
            QApplication::processEvents();
            // Drops a driver that was not used; it would refer to locals of this lambda after they
            // are gone.
            DialogHook::clear();
        });
        QTest::keyClick(main.get(), Qt::Key_F5);
        QApplication::processEvents();
        ASSERT_TRUE(listed) << boxTexts().join('|').toStdString();
        // Looks under the main window first and among the top-level windows second; a match in the
        // second search wins.
        TfrmMZSF_FYXX00_REG000_gtyb* w = nullptr;
        for (TfrmMZSF_FYXX00_REG000_gtyb* f : main->findChildren<TfrmMZSF_FYXX00_REG000_gtyb*>()) w = f;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmMZSF_FYXX00_REG000_gtyb*>(t)) w = f;
        ASSERT_NE(w, nullptr) << seen.join('|').toStdString() << boxTexts().join('|').toStdString();
        w_ = w;
        EXPECT_EQ(w->SubSchemeCode, "11");
        // GT-P1 comes from the card read in the flow; the GT-P9 of open() would mean that the
        // fields had been filled by the helper.
        EXPECT_EQ(w->Edit("edcardno")->text(), "GT-P1");
        ASSERT_EQ(w->Model().rows.Cell(FeeCol::DocNo, 1), "9953601") << boxTexts().join('|').toStdString();
        ASSERT_TRUE(w->SubmitButton()->isEnabled()) << boxTexts().join('|').toStdString();
        SaveWindowShot(*w, "railway-f5-window.png");
        DialogHook::clear();
        bool confirmed = false;
        // Queued before the key press, since Alt+W runs the whole chain of dialogs before it
        // returns.
        pushConfirmAndPay(&confirmed);
        w->activateWindow();
        w->SubmitButtonRail()->setFocus();
        QTest::keyClick(w->SubmitButtonRail(), Qt::Key_W, Qt::AltModifier);
        QApplication::processEvents();
        // Shows that the shortcut reached the submission and the result dialog opened, before the
        // database is looked at.
        EXPECT_TRUE(confirmed) << boxTexts().join('|').toStdString();
        const QString j = testdb::scalar("select JZDH00::text from SF_GTYBDJ where BRID00 = 9960 and CXZT00 = '1'");
        ASSERT_FALSE(j.isEmpty()) << boxTexts().join('|').toStdString();
        EXPECT_EQ(testdb::scalar("select concat(HJJE00, '|', TCJJZF, '|', GRZHZF, '|', ZFJE00) from SF_JZB000 where JZDH00 = " + j),
                  "8.88|5.32|1.77|1.79");
        EXPECT_TRUE(RailwaySchemeExchange::OpenRows().isEmpty());
        ASSERT_TRUE(QFileInfo::exists(pdf_));
        // the invoice's page as a picture
        const QString png = out_.path() + "/invoice-page";
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                        QStringLiteral("-singlefile"), pdf_, png});
        const QImage page(png + ".png");
        EXPECT_FALSE(page.isNull());
        // the printed page's words: the scheme's fund and account parts and its balance
        QProcess text;
        // The "-" sends the text to standard output, where it is read back; -layout keeps the
        // words in the arrangement of the page.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        const QString balance = testdb::scalar("select to_char(ZHYE00, 'FM9999999990.00') from SF_GTYBDJ where JZDH00 = " + j);
        EXPECT_TRUE(words.contains("5.32") && words.contains("1.77") && words.contains("医保账户余额:" + balance))
            << words.toStdString();
        QFile::remove("/tmp/railway-f5-invoice.png");
        QFile::copy(png + ".png", "/tmp/railway-f5-invoice.png");
        // Deleted while its main window still exists; w_ turns null, so TearDown does not delete
        // it again.
        if (w_) delete w_.data();
        main.reset();
    }
    VisitSearchClock = savedClock;
    LoginSession = saved;
}

// The person dialog shows the columns it knows by name, whatever their order; sex "0" is 女.
TEST(RailwayPersonDialog, ShowsThePersonTheSchemeReturned) {
    ISchemeBridges& b = SchemeBridges();
    // The result table is shared by whoever uses the bridges, so it is kept and put back at the
    // end.
    const QList<TBridgeRow> kept = b.BridgeResultTable;
    // The columns stand in an order of their own and include one the dialog does not know,
    // "other", so filling by position would put values into the wrong fields.
    b.BridgeResultTable = {{{"last_balance", "66.60"}, {"name", "张广铁"}, {"sex", "0"}, {"idcard", "440100196505050022"},
                            {"corp_name", "广州铁路集团"}, {"disease", "糖尿病"}, {"other", "x"}}};
    TfrmMZSF_gtyb_brxx d;
    // Called directly, so the fields can be checked before the dialog is shown.
    d.FormShow();
    EXPECT_EQ(d.Field("edtbrxm")->text(), "张广铁");
    EXPECT_EQ(d.Field("edtXB")->text(), "女");
    EXPECT_EQ(d.Field("edtGMSFZH")->text(), "440100196505050022");
    EXPECT_EQ(d.Field("edtGZDW")->text(), "广州铁路集团");
    EXPECT_EQ(d.Field("edtTSBZ")->text(), "糖尿病");
    EXPECT_EQ(d.Field("edtGRZHYE")->text(), "66.60");
    // The row has no column for this field, which therefore stays blank.
    EXPECT_EQ(d.Field("edtMZ")->text(), "");
    EXPECT_TRUE(d.btnSelect->isDefault());
    d.show();
    QApplication::processEvents();
    d.grab().save("/tmp/railway-person.png");
    b.BridgeResultTable = kept;
}

}  // namespace test_railwayscheme
