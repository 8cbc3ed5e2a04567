// The prepayment balance reports while fifty cashiers move money, every desk a process of its own
// with its own data module and connections: each cashier's unit takes a deposit of 20.00 into one
// shared account and a fee of 20.00 out of another and commits, so at every moment today's money
// in and money out differ by what they differed before the load. Meanwhile two balance-by-cashier
// desks, two audit desks, the receipt use, the reconciliation, the account listing and the balance
// details run their reports over and over, and the nightly fill fills yesterday again and again.
// Each report's figures are of one moment (in and out count the same units; closing = opening +
// in - out), each procedure run reads its own rows and leaves none, and the filled day keeps its
// rows. The reports' first runs wait until every cashier has committed half of his units, and the
// second halves wait until every report has run once, so each report runs at least once with the
// load exactly half done, and then while the rest commits; nothing waits for a time.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/prepaybalance.h"
#include "shownboxes.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace test_prepaybalanceload {

constexpr int kCashiers = 50;
constexpr int kUnits = 10;  // per cashier, half before and half after every report ran once
constexpr int kAccounts = 20;  // the demo's history accounts 5701..5720
const QStringList kReports{"balance1", "balance2", "audit1", "audit2", "receiptuse", "reconciliation", "listing",
                           "details", "fill"};

QString dir() { return qEnvironmentVariable("KAVREL_PBL_DIR"); }
void touch(const QString& name) {
    QFile f(dir() + u'/' + name);
    f.open(QIODevice::WriteOnly);
    f.close();
}
int count(const QString& pattern) { return QDir(dir()).entryList({pattern}, QDir::Files).size(); }
// A guard against a desk that died, not a timing: the conditions come long before it.
void waitFor(const std::function<bool()>& condition) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 300000) QThread::msleep(2);
}
// One value on the desk's own main connection.
QString scalar(const QString& sql) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    q.Open();
    const QString v = q.Field(0).AsString().trimmed();
    q.Close();
    return v;
}
Money env(const char* name) { return Money::fromDbText(qEnvironmentVariable(name)); }

// A cashier: each unit a deposit into one account and a fee from another, in one commit.
void cashier(int desk) {
    TfrmDB db;
    db.ConnectMain(testdb::clusterParams(qEnvironmentVariable("KAVREL_PBL_DB"), QStringLiteral("kavrel-pbl")));
    touch(QStringLiteral("ready-W%1").arg(desk));
    waitFor([] { return QFile::exists(dir() + "/go"); });
    for (int i = 0; i < kUnits; ++i) {
        if (i == kUnits / 2) {
            touch(QStringLiteral("half-W%1").arg(desk));
            waitFor([] { return count("ran-*") == kReports.size(); });
        }
        const int a = 5701 + (desk + i) % kAccounts, b = 5701 + (desk + i + 7) % kAccounts;
        try {
            DbQuery q(&db.DBHis);
            q.SetSql(QStringLiteral(
                "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, CZYKS0)"
                " values (nextval('SQ_SF_BRJFB0_DJH000'), %1, 1, 20, to_char(current_date, 'YYYYMMDD'), '12:00:00', 1, '现金', '0',"
                " %3, '收费员%3', 0),"
                " (nextval('SQ_SF_BRJFB0_DJH000'), %2, 1, -20, to_char(current_date, 'YYYYMMDD'), '12:00:00', 19, '预交金', '5',"
                " %3, '收费员%3', 0)")
                         .arg(a)
                         .arg(b)
                         .arg(9100 + desk));
            q.ExecSQL();
            // the accounts in one order, so two units never wait on each other in a circle
            for (const int x : {std::min(a, b), std::max(a, b)}) {
                q.SetSql(QStringLiteral("update SF_BRZHXX set ZYE000 = ZYE000 + %2, XJYE00 = XJYE00 + %2"
                                        " where JFLBID = 1 and BRID00 = %1")
                             .arg(x)
                             .arg(x == a ? 20 : -20));
                q.ExecSQL();
            }
            ExecSql(QStringLiteral("Commit"));
            std::printf("ok unit\n");
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            std::printf("error unit: %s\n", qPrintable(e.message().simplified()));
        }
    }
    touch(QStringLiteral("done-W%1").arg(desk));
}

Money at(const TGridQuery* rows, int row, const char* field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString());
}

// What one run of a report saw: the units of the load it counted, and whether its figures agree.
struct Seen {
    Money loadIn;  // today's money in beyond what it was before the load
    QString fault;  // empty: the figures of one moment
};

// A report desk: runs its report until a run begins after every cashier finished.
void reportDesk(const QString& kind) {
    TfrmDB db;
    DbParams p = testdb::clusterParams(qEnvironmentVariable("KAVREL_PBL_DB"), QStringLiteral("kavrel-pbl"));
    if (kind == u"fill") {
        db.ConnectMain(p);
    } else {  // the demo cashier's own role, as at a workstation
        p.user = p.database + QStringLiteral("_op1");
        p.password = QStringLiteral("demo1234");
        db.ConnectMain(p);
    }
    DialogHook::activate();
    SetPreviewsHidden(true);
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.HospitalShortName = QStringLiteral("示范一院");
    LoadedParameters.SF_SFYJXGSJQY = QStringLiteral("N");
    LoadedParameters.SF_YJJYEQKBSTFK = QStringLiteral("N");
    LoadedParameters.SF_SFQYDZQB = QStringLiteral("1");
    const Money opening = env("KAVREL_PBL_OPENING"), in0 = env("KAVREL_PBL_IN0"), net0 = env("KAVREL_PBL_NET0");
    const Money accounts = env("KAVREL_PBL_ACCOUNTS"), apart = env("KAVREL_PBL_APART"), closed = env("KAVREL_PBL_CLOSED");
    const QString digest = qEnvironmentVariable("KAVREL_PBL_DIGEST");
    const QString yesterday = AppClock::now().date().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    const QString today = AppClock::now().date().toString(QStringLiteral("yyyyMMdd"));
    // in and out of today: out counts as many units as in, and the closing follows
    const auto moment = [&](Money in, Money out, Money open, Money close) {
        Seen s{in - in0, {}};
        if (open != opening) s.fault = "opening " + open.toDbText();
        else if (in - out != net0) s.fault = "in " + in.toDbText() + " against out " + out.toDbText();
        else if (close != open + in - out) s.fault = "closing " + close.toDbText();
        return s;
    };
    const auto gone = [](const QString& sql) { return scalar(sql) == u"0"; };
    std::function<Seen()> run;
    std::unique_ptr<ReportWindow> window;
    if (kind.startsWith(u"balance")) {
        auto* w = new TfrmMZSF_MZYJJYE_SFY000;
        window.reset(w);
        w->SetUpDefaults();
        run = [w, moment, gone] {
            w->BtnQuery->click();
            const TPrepayBalanceFigures& f = w->Figures();
            Seen s = moment(f.inOut, f.settled, f.opening, f.closing);
            // its own rows: the cashiers' rows add up to the total row it read
            Money rows;
            const TGridQuery* r = w->qryResult;
            for (int i = 0; i < r->RecordCount(); ++i)
                if (r->Field(i, 0).AsString().trimmed() != u"合计") rows += at(r, i, "BQSR00") + at(r, i, "BQTC00") + at(r, i, "BQJC00");
            if (s.fault.isEmpty() && rows != f.inOut) s.fault = "cashier rows " + rows.toDbText();
            if (s.fault.isEmpty() && !gone(QStringLiteral("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(w->LastBatch())))
                s.fault = "its rows stayed";
            return s;
        };
    } else if (kind.startsWith(u"audit")) {
        auto* w = new TfrmMZSF_YJJSK_TJ0000;
        window.reset(w);
        w->SetUpDefaults();
        run = [w, moment, gone] {
            w->BtnQuery->click();
            const TGridQuery* r = w->qryResult;
            if (r->RecordCount() != 15) return Seen{{}, QStringLiteral("%1 items").arg(r->RecordCount())};
            const auto item = [r](int n) { return at(r, n - 1, "xmje00"); };
            Seen s = moment(item(2) + item(7) + item(13), item(14), item(1), item(15));
            if (s.fault.isEmpty() && !gone(QStringLiteral("select count(*) from BM_XMTJ00 where ID0000 = %1").arg(w->LastBatch())))
                s.fault = "its rows stayed";
            return s;
        };
    } else if (kind == u"receiptuse") {
        auto* w = new TfrmZYSF_BB_YJJFPRTJB;
        window.reset(w);
        w->SetUpDefaults();
        w->edFromDate->setDate(AppClock::now().date());
        w->edFromTime->setTime(QTime(0, 0, 0));
        w->edToTime->setTime(QTime(23, 59, 59));
        run = [w, gone] {
            w->BtnQuery->click();
            Seen s;
            if (w->LastKey().isEmpty()) s.fault = "no key";
            else if (!gone(QStringLiteral("select count(*) from BM_ZHTJ00_TEMP00 where FLAG00 = '%1'").arg(w->LastKey())))
                s.fault = "its rows stayed";
            return s;
        };
    } else if (kind == u"reconciliation") {
        auto* w = new TfrmZYSF_YJJYEHDB_TJ0000;
        window.reset(w);
        w->SetTitle(QStringLiteral("预交金余额核对报表"));
        w->SetUpDefaults();
        w->edFromDate->setDate(AppClock::now().date());
        w->edToDate->setDate(AppClock::now().date());
        w->edFromTime->setTime(QTime(0, 0, 0));
        w->edToTime->setTime(QTime(23, 59, 59));
        run = [w, moment] {
            w->BtnQuery->click();
            const TPrepayReconciliation& f = w->Figures();
            return moment(f.increase, f.decrease, f.opening, f.closing);
        };
    } else if (kind == u"listing") {
        auto* w = new TfrmZYSF_ZYBR00_ZHXXTJ;
        window.reset(w);
        w->SetUpDefaults();
        w->SetUpAccountList();
        run = [w, accounts, apart] {
            w->Query();
            Seen s;
            // every unit leaves the accounts' sum as it was, and the movements agree with it
            if (w->FooterValue(4) != accounts) s.fault = "balances " + w->FooterValue(4).toDbText();
            else if (w->FooterValue(1) + w->FooterValue(2) - w->FooterValue(3) - w->FooterValue(4) != apart)
                s.fault = "movements against balances";
            return s;
        };
    } else if (kind == u"details") {
        auto* w = new TfrmMZSF_YJJYE0_MXBB00;
        window.reset(w);
        w->SetUpDefaults();
        w->edFromDate->setDate(AppClock::now().date().addDays(-30));
        w->edToDate->setDate(AppClock::now().date().addDays(-1));
        run = [w, closed] {
            w->BtnQuery->click();
            const TGridQuery* r = w->qryResult;
            Seen s;
            // the day being filled again is never missing nor half there
            if (r->RecordCount() != 30) s.fault = QStringLiteral("%1 days").arg(r->RecordCount());
            else if (at(r, 29, "BQJC00") != closed) s.fault = "yesterday's closing " + at(r, 29, "BQJC00").toDbText();
            return s;
        };
    } else {  // the nightly fill of yesterday, again and again; today refused
        run = [yesterday, today, digest] {
            Seen s;
            const QString filled = scalar(QStringLiteral("call SP_SF_YJJYE0_FILL('%1', null)").arg(yesterday));
            ExecSql(QStringLiteral("Commit"));
            const QString refused = scalar(QStringLiteral("call SP_SF_YJJYE0_FILL('%1', null)").arg(today));
            ExecSql(QStringLiteral("Commit"));
            if (!filled.isEmpty() || refused.isEmpty()) return Seen{{}, "fill said " + filled + " / " + refused};
            const QString now = scalar(
                QStringLiteral("select md5(string_agg(concat_ws('|', BRID00, SQJC00, BRZJ00, BRJS00, BQJC00, YJJSR0, GRZHZF, TCJJZF,"
                               " DZQBSR, DZQBTC), ',' order by BRID00)) from SF_YJJYE0 where CZRQ00 = '%1'")
                    .arg(yesterday));
            if (now != digest) s.fault = "yesterday's rows changed";
            else if (scalar(QStringLiteral("select count(*) from SF_YJJYE0 where CZRQ00 = '%1'").arg(today)) != u"0")
                s.fault = "today filled";
            return s;
        };
    }
    touch(QStringLiteral("ready-%1").arg(kind));
    waitFor([] { return QFile::exists(dir() + "/go"); });
    // the first run with every cashier's first half committed and no second half begun
    waitFor([] { return count("half-W*") == kCashiers; });
    const Money full = Money::parse("20") * (kCashiers * kUnits);
    int runs = 0, halfway = 0;
    for (;;) {
        const bool last = count("done-W*") == kCashiers;
        Seen s;
        try {
            s = run();
        } catch (const EDatabaseError& e) {
            s.fault = "error " + e.message().simplified();
        }
        if (s.fault.isEmpty() && !DialogHook::shown().isEmpty()) s.fault = "shown " + ShownBoxes().simplified();
        DialogHook::clear();
        if (s.fault.isEmpty() && (s.loadIn < Money() || s.loadIn > full)) s.fault = "load " + s.loadIn.toDbText();
        if (s.fault.isEmpty() && last && !kind.startsWith(u"receipt") && kind != u"listing" && kind != u"details" &&
            kind != u"fill" && s.loadIn != full)
            s.fault = "the whole load not counted: " + s.loadIn.toDbText();
        if (!s.fault.isEmpty()) std::printf("bad %s: %s\n", qPrintable(kind), qPrintable(s.fault));
        ++runs;
        if (s.loadIn > Money() && s.loadIn < full) ++halfway;
        if (runs == 1) touch(QStringLiteral("ran-%1").arg(kind));
        if (last) break;
    }
    std::printf("runs %s %d halfway %d\n", qPrintable(kind), runs, halfway);
}

TEST(PrepayBalanceLoadDesk, Child) {
    const QString desk = qEnvironmentVariable("KAVREL_PBL_DESK");
    if (desk.isEmpty()) GTEST_SKIP() << "runs as a desk of the load test only";
    if (desk.startsWith(u'W')) cashier(desk.mid(1).toInt());
    else reportDesk(desk);
    std::fflush(stdout);
}

class PrepayBalanceLoad : public DbTest {};

TEST_F(PrepayBalanceLoad, EveryReportSeesOneMomentWhileFiftyCashiersMoveMoney) {
    const auto one = [](const QString& sql) { return testdb::scalar(sql); };
    // yesterday filled as the job leaves it, and what every report must see whatever the load did
    testdb::exec("call SP_SF_YJJYE0_FILL(to_char(current_date - 1, 'YYYYMMDD'), null)");
    const QString today = "to_char(current_date, 'YYYYMMDD')";
    const QString opening = one("select coalesce(sum(SRJE00 - ZCJE00), 0) from VW_SF_YJJLS0 where JFRQ00 < " + today);
    const QString in0 = one("select coalesce(sum(SRJE00), 0) from VW_SF_YJJLS0 where JFRQ00 = " + today);
    const QString net0 = one("select coalesce(sum(SRJE00 - ZCJE00), 0) from VW_SF_YJJLS0 where JFRQ00 = " + today);
    const QString accounts = one("select coalesce(sum(ZYE000), 0) from VW_SF_ZHXXTJ");
    const QString apart = one("select coalesce(sum(BRJYJJ + YBZF00 - FYLJ00 - ZYE000), 0) from VW_SF_ZHXXTJ");
    const QString closed = one("select BQJC00 from SF_YJJYE0 where BRID00 = 0 and CZRQ00 = to_char(current_date - 1, 'YYYYMMDD')");
    const QString digest = one("select md5(string_agg(concat_ws('|', BRID00, SQJC00, BRZJ00, BRJS00, BQJC00, YJJSR0, GRZHZF,"
                               " TCJJZF, DZQBSR, DZQBTC), ',' order by BRID00)) from SF_YJJYE0"
                               " where CZRQ00 = to_char(current_date - 1, 'YYYYMMDD')");
    ASSERT_FALSE(closed.isEmpty());
    ASSERT_EQ(one("select count(*) from SF_BRZHXX where JFLBID = 1 and BRID00 between 5701 and 5720"), "20");
    const QString results = "select (select count(*) from BM_GHKSTJ) + (select count(*) from BM_XMTJ00)"
                            " + (select count(*) from BM_ZHTJ00_TEMP00)";
    const QString resultsBefore = one(results);

    QTemporaryDir tmp;
    std::vector<std::unique_ptr<QProcess>> desks;
    QStringList names = kReports;
    for (int d = 0; d < kCashiers; ++d) names << QStringLiteral("W%1").arg(d);
    for (const QString& name : names) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("KAVREL_PBL_DESK", name);
        e.insert("KAVREL_PBL_DB", testdb::params().database);
        e.insert("KAVREL_PBL_DIR", tmp.path());
        e.insert("KAVREL_PBL_OPENING", opening);
        e.insert("KAVREL_PBL_IN0", in0);
        e.insert("KAVREL_PBL_NET0", net0);
        e.insert("KAVREL_PBL_ACCOUNTS", accounts);
        e.insert("KAVREL_PBL_APART", apart);
        e.insert("KAVREL_PBL_CLOSED", closed);
        e.insert("KAVREL_PBL_DIGEST", digest);
        p->setProcessEnvironment(e);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PrepayBalanceLoadDesk.Child"});
        desks.push_back(std::move(p));
    }
    QElapsedTimer t;
    t.start();
    while (QDir(tmp.path()).entryList({"ready-*"}, QDir::Files).size() < names.size() && t.elapsed() < 300000)
        QThread::msleep(10);
    ASSERT_EQ(QDir(tmp.path()).entryList({"ready-*"}, QDir::Files).size(), names.size()) << "desks that never connected";
    QFile go(tmp.path() + "/go");
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    int units = 0;
    for (size_t i = 0; i < desks.size(); ++i) {
        QProcess& p = *desks[i];
        const std::string name = names[int(i)].toStdString();
        ASSERT_TRUE(p.waitForFinished(300000)) << "desk " << name;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << name << ": " << out.toStdString() << p.readAllStandardError().toStdString();
        for (const QString& line : out.split(u'\n')) {
            EXPECT_FALSE(line.startsWith("bad ") || line.startsWith("error ")) << name << ": " << line.toStdString();
            if (line == "ok unit") ++units;
            // every money report ran at least once with the load half done
            const bool money = !QStringList{"receiptuse", "details", "fill", "listing"}.contains(names[int(i)]);
            if (line.startsWith("runs ") && money) {
                EXPECT_GE(line.section(u' ', 4, 4).toInt(), 1) << line.toStdString();
            }
        }
        if (!names[int(i)].startsWith(u'W')) {
            EXPECT_TRUE(out.contains("runs " + names[int(i)])) << name << " did not finish: " << out.toStdString();
        }
    }
    EXPECT_EQ(units, kCashiers * kUnits) << "no unit failed";
    EXPECT_EQ(one(results), resultsBefore) << "no report's rows stayed behind";
    EXPECT_EQ(one("select coalesce(sum(ZYE000), 0) from VW_SF_ZHXXTJ"), accounts);
}

}  // namespace test_prepaybalanceload
