// Prints the cost of saving a 10-line cash charge as F12 saves it (the one server entry that writes
// the lines, the fee header, the settlement with its detail and invoice and takes the invoice number
// from the cashier's book, then the commit) against one pgbench TPC-B transaction on the same
// throw-away server, with its round trips, and with the payment dialog's lines too; then 50
// cashiers at once, each a process with its own data module and connection, patient and book:
// charges per second against pgbench at 50 clients and scale 50 (a branch per client, in turns with
// the cashiers), and duplicate invoice numbers (0). Each charge ends as the cashier's window ends
// it: the commit, and the settled totals F12 shows before the payment, which come back with the
// save. What the server's backends wait on during the cashiers' turns is sampled and printed, and
// one more turn of the cashiers, not counted, prints the statements by server time; so does one more
// turn of the single cashier, with the routines by their own time and the WAL a charge writes. The scheme
// windows' save of the same ten lines (under the submission's document number, the scheme's
// settlement bound by a stand-in of its bind) against TPC-B too, and their code check over 300
// rows against the bare look-ups. What a charge's WAL is made of (by record kind and by relation),
// for the single cashier and for the fifty, as pg_waldump reads it.
//   charge_bench [--seconds S] [--fifty] [--sql FILE]
// --fifty runs only the fifty cashiers' part; --sql runs FILE on the benchmark's database once it
// is filled (a change measured before it is made: an index dropped, a sequence's cache).
#include "benchcharge.h"
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "benchwaits.h"
#include "charging/feecharge.h"
#include "charging/feegrid.h"
#include "charging/schemewindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCashiers = 50;
constexpr int kRounds50 = 3;  // turns of the fifty cashiers and of pgbench at fifty clients

// Ten typed lines of the examination items for cashier `c`'s own patient, the invoice from his book.
TChargeRequest tenLines(int c) {
    return BenchTenLineCharge(9000 + c, QStringLiteral("病人%1").arg(c), QStringLiteral("B%1").arg(c), 1000 + c,
                              QStringLiteral("bench"), c);
}

QString lastRefusal;

// One F12 save of the charge and its commit; with `pay`, the payment dialog's cash line before it.
void chargeSave(int c, bool pay) {
    const TChargeRequest r = tenLines(c);
    const TChargeResult s = SaveChargeOnServer(r);
    if (!s.ok) lastRefusal = s.step + QStringLiteral(": ") + s.userMessage;
    if (s.ok && pay) {
        StoredProc p(QStringLiteral("SP_SF_BRZFMX_ALL"));
        p.In("AD_DJH000", s.paymentDocNo)
            .In("AD_CZY000", r.operatorId)
            .In("AS_CZYXM0", r.operatorName)
            .In("AS_ROWS", QStringLiteral(R"([{"zfje": %1, "zffsmc": "现金", "wbhlmc": "人民币", "wbje": %1}])")
                               .arg(r.cashDue.toString(2)))
            .In("AS_ZHHBMC", QStringLiteral("人民币"))
            .In("AS_ZHHBJE", "0")
            .In("AD_SSWRJE", "0")
            .In("AD_TKBZ00", 0)
            .Messages()
            .Out("AS_YSJL00");
        dm().ExecProc(p);
        if (p.Failed()) lastRefusal = QStringLiteral("SP_SF_BRZFMX_ALL: ") + p.YHMSG0();
    }
    ExecSql(QStringLiteral("COMMIT"));
    // the settled totals the window shows come back with the save, as the settlement row holds them
    if (s.ok && (!s.settledKnown || s.settledTotal != r.cashDue)) lastRefusal = QStringLiteral("the settlement's totals are missing");
}

// The scheme windows' F12: the ten lines under a document number the submission drew, the scheme
// paying four fifths, bound by the stand-in.
QVector<qint64> schemeDocs;
void schemeSave() {
    TChargeRequest r = tenLines(0);
    r.schemeDocNo = schemeDocs.isEmpty() ? 0 : schemeDocs.takeLast();
    const Money fund = Money::parse(QString::number(r.cashDue.toDouble() * 0.8, 'f', 2));
    r.schemeSubmission = QStringLiteral(R"({"jzjlh": "JZ1", "jsywh": "JS%1", "sbzfje": "%2", "zfje": "%3"})")
                             .arg(r.schemeDocNo)
                             .arg(fund.toDbText(), (r.cashDue - fund).toDbText());
    r.schemeBind = QStringLiteral("SP_SF_GTYBSF00_BCREG0");
    const TChargeResult s = SaveChargeOnServer(r);
    if (!s.ok) lastRefusal = s.step + QStringLiteral(": ") + s.userMessage;
    ExecSql(QStringLiteral("COMMIT"));
}

void drawSchemeDocs(int n) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select nextval('SQ_SF_BRJFB0_DJH000') from generate_series(1, %1)").arg(n));
    for (q.Open(); !q.Eof(); q.Next()) schemeDocs << q.Field(0).AsString().toLongLong();
    q.Close();
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (isDeskRun(args))
        return runDesk(args, [](int c) {
            lastRefusal.clear();
            chargeSave(c, false);
            return lastRefusal.isEmpty();
        });
    const int seconds = BenchArg(args, "--seconds", 5);
    const bool fiftyOnly = args.contains(QStringLiteral("--fifty"));

    BenchCluster cluster(QStringLiteral("kv_chargebench"), 54361, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB module;
    try {
        module.ConnectMain(p);
        // fifty cashiers, each with a patient of his own and a book of invoices
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                               " select 9000 + g, concat('B', g), concat('病人', g), '男', 1, '0' from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                               " select 9000 + g, 1, 1000 + g, 'Y', ((10 + g) * 1000000 + 1)::text, ((10 + g) * 1000000 + 999999)::text,"
                               " ((10 + g) * 1000000 + 1)::text from generate_series(0, 49) g"));
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("COMMIT"));
        // statistics, as a working database has them, before the single cashier's figures too
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1000;
    if (args.contains(QStringLiteral("--sql"))) {
        const QString name = args.value(args.indexOf(QStringLiteral("--sql")) + 1);
        QFile f(name);
        PGconn* c = f.open(QIODevice::ReadOnly) ? benchPqConnect(cluster) : nullptr;
        const bool ran = c && benchPqRun(c, f.readAll().constData());
        if (c) PQfinish(c);
        if (!ran) {
            std::fprintf(stderr, "--sql %s did not run\n", qPrintable(name));
            return 1;
        }
    }

    // the single cashier's figures (not with --fifty)
    int trips = 0, tripsPaid = 0, schemeTrips = 0;
    double saveMs = 0, paidMs = 0, tpcbMs = 0, tpcbSchemeMs = 0, entryMs = 0, walCharge = 0, walTpcb = 0;
    double schemeMs = 0, codesMs = 0, bareCodesMs = 0;
    bool partFailed = false;  // a part that did not run to its end fails the benchmark
    if (!fiftyOnly) {
        // round trips, as the data module counts its exchanges with the server
        trips = roundTripsOf([] { chargeSave(0, false); });
        tripsPaid = roundTripsOf([] { chargeSave(0, true); });
        if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));

        cluster.pgbenchInit(1);
        // charges and TPC-B transactions in turns, the median of each: a busy machine slows both alike
        std::vector<double> save, paid, tpcb;
        for (int round = 0; round < 9; ++round) {
            save.push_back(perRoundMs(50, [] { chargeSave(0, false); }));
            paid.push_back(perRoundMs(25, [] { chargeSave(0, true); }));
            const double tps = cluster.pgbenchTps(1, 1);
            tpcb.push_back(tps > 0 ? 1000.0 / tps : 0);
        }
        saveMs = benchMedian(save), paidMs = benchMedian(paid), tpcbMs = benchMedian(tpcb);
        tpcbSchemeMs = tpcbMs;
        if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));
        // the same without the commit's flush to disk
        entryMs = perRoundMs(100, [] {
            SaveChargeOnServer(tenLines(0));
            ExecSql(QStringLiteral("ROLLBACK"));
        });
        // One cashier's charges once more, each statement inside the entry and each routine counted
        // (which costs time: not a figure), and the WAL they wrote, beside one TPC-B transaction's.
        constexpr int kProfiled = 100;
        walCharge = benchProfileRuns(
            cluster, "1 cashier, 100 charges", kProfiled, [] { chargeSave(0, false); }, 20, true);
        if (walCharge > 0) {
            const double wal1 = benchWalPosition(cluster);
            const double tps = cluster.pgbenchTps(1, 2);
            if (tps > 0) walTpcb = (benchWalPosition(cluster) - wal1) / (tps * 2);
        }
        // and with the payment dialog's lines, which cost more than the charge itself
        benchProfileRuns(cluster, "1 cashier, 50 charges with their payment lines", 50, [] { chargeSave(0, true); });
        // the scheme windows' save, its stand-in bind booking the fund's part
        partFailed = !lastRefusal.isEmpty();
        try {
            // the stand-in takes the railway bind's place in the benchmark's own database: the railway's
            // needs a registration of the railway scheme (railwayscheme_bench measures that one)
            ExecSql(QStringLiteral(
                "create or replace procedure SP_SF_GTYBSF00_BCREG0(AD_BRID00 numeric, AD_JZDH00 numeric, AS_PYWLSH varchar, AS_PJZJLH varchar, "
                "AS_PWYXLH varchar, AD_SBDJH0 numeric, AD_SBZFJE numeric, AD_ZFDJH0 numeric, AD_ZFJE00 numeric, AD_FYZJE0 numeric, "
                "inout AS_YHMSG0 varchar default null, inout AS_SYSMSG varchar default null) language plpgsql as $$ begin "
                "AS_SYSMSG := ''; AS_YHMSG0 := kv_sf_scheme_share(AD_JZDH00, AS_PWYXLH, AD_SBZFJE); end $$"));
            ExecSql(QStringLiteral("COMMIT"));
            drawSchemeDocs(2000);  // perRoundMs warms up besides its rounds
            schemeTrips = roundTripsOf([] { schemeSave(); });
            std::vector<double> scheme, tpcbScheme;
            for (int round = 0; round < 9; ++round) {
                scheme.push_back(perRoundMs(50, [] { schemeSave(); }));
                const double tps = cluster.pgbenchTps(1, 1);
                tpcbScheme.push_back(tps > 0 ? 1000.0 / tps : 0);
            }
            schemeMs = benchMedian(scheme);
            tpcbSchemeMs = benchMedian(tpcbScheme);
            // the code check over 300 rows (150 drugs, 150 fee items) against the two bare look-ups
            FeeGridRows grid;
            QStringList drugs, items;
            DbQuery& q = dm().qryGeneral;
            q.SetSql(QStringLiteral("(select 'Y', YPNM00::text from BM_YD0000 order by 2 limit 150) union all "
                                    "(select 'N', SFXMID::text from BM_YYSFXM order by 2 limit 150)"));
            for (q.Open(); !q.Eof(); q.Next()) {
                const bool drug = q.Field(0).AsString() == u"Y";
                const QString id = q.Field(1).AsString();
                (drug ? drugs : items) << id;
                grid.AppendRow();
                const int r = grid.LastRow();
                grid.SetCell(FeeCol::Name, r, QStringLiteral("行%1").arg(r));
                grid.SetHidden(FeeHid::ItemId, r, id);
                grid.SetHidden(FeeHid::DocKind, r, drug ? QStringLiteral("0") : QString());
                grid.SetHidden(FeeHid::LineFlag, r, drug ? QStringLiteral("0") : QStringLiteral("1"));
            }
            q.Close();
            ExecSql(QStringLiteral("COMMIT"));
            std::vector<double> codes, bare;
            for (int round = 0; round < 9; ++round) {
                codes.push_back(perRoundMs(20, [&grid] {
                    SchemeCodeGaps(grid, QString());
                    ExecSql(QStringLiteral("COMMIT"));
                }));
                bare.push_back(perRoundMs(20, [&drugs, &items] {
                    DbQuery& b = dm().qryGeneral;
                    for (const auto& [sql, ids] : {std::pair{"select YPNM00, YPMC00, YPBM00 from BM_YD0000 where YPNM00", &drugs},
                                                   std::pair{"select SFXMID, XMMC00, WBSM00 from BM_YYSFXM where SFXMID", &items}}) {
                        b.SetSql(QString::fromLatin1(sql) + QStringLiteral(" = any(cast(string_to_array(:ids, ',') as numeric[]))"));
                        b.Bind(QStringLiteral("ids"), ids->join(u','));
                        for (b.Open(); !b.Eof(); b.Next()) {
                        }
                        b.Close();
                    }
                    ExecSql(QStringLiteral("COMMIT"));
                }));
            }
            codesMs = benchMedian(codes);
            bareCodesMs = benchMedian(bare);
        } catch (const EDatabaseError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            partFailed = true;
        }
        if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));
        partFailed = partFailed || !lastRefusal.isEmpty();
    }

    // at scale 1 pgbench's fifty clients would queue on its one branch row; at scale 50 each has its own
    cluster.pgbenchInit(kCashiers);
    // The charge tables have statistics now, as a working database has them (pgbench's -i gives its
    // own tables theirs): plans made without them measure a new database's first minute instead.
    try {
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }

    // Fifty cashiers at once, each a process of its own, and pgbench's fifty clients, in turns for the
    // same time each; the median of each: the machine's other load and the server's own state
    // (checkpoints, the cache) change both alike. The cashiers run on the server's machine, so the CPU
    // they spend themselves is printed too.
    std::vector<double> charges50, tpcb50, clientCpu50, pgbenchCpu50;
    long done = 0, failed = 0;
    WaitSampler waits(cluster);
    for (int round = 0; round < kRounds50; ++round) {
        waits.start();
        const DeskRound c = runDesks(cluster.serverName(), kCashiers, seconds);
        waits.stop();
        done += c.done;
        failed += c.failed;
        if (c.perSecond > 0) charges50.push_back(c.perSecond);
        if (c.cpuMsPerSave > 0) clientCpu50.push_back(c.cpuMsPerSave);
        const long pgbenchCpu0 = benchCpuMs(RUSAGE_CHILDREN);
        const double tps = cluster.pgbenchTps(kCashiers, seconds);
        if (tps > 0) {
            tpcb50.push_back(tps);
            pgbenchCpu50.push_back((benchCpuMs(RUSAGE_CHILDREN) - pgbenchCpu0) / (tps * seconds));
        }
    }
    const double perSecond50 = benchMedian(charges50);
    const double tps50 = benchMedian(tpcb50);
    const double clientCpuMs = benchMedian(clientCpu50);
    const double pgbenchCpuMs = benchMedian(pgbenchCpu50);
    // the statements of one more turn, each nested one counted (which costs time: not a figure)
    if (benchTrackStatements(cluster, true)) {
        const std::string lsn0 = benchWalLsn(cluster);
        const DeskRound c = runDesks(cluster.serverName(), kCashiers, seconds);
        const std::string lsn1 = benchWalLsn(cluster);
        done += c.done;
        failed += c.failed;
        benchTrackStatements(cluster, false);
        benchWalDump(cluster, "50 cashiers, one more turn", lsn0, lsn1, double(c.done));
    }

    long twice = -1;
    try {
        DbQuery& q = dm().qryGeneral;
        q.SetSql(QStringLiteral("select count(*) from (select PJLYID, PJXH00 from SF_PJSYQK where PJXH00 is not null"
                                " group by 1, 2 having count(*) > 1) d"));
        q.Open();
        twice = q.Field(0).AsString().toLong();
        q.Close();
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }

    if (!fiftyOnly) {
        std::printf("10-line cash charge (one entry: lines, settlement, invoice number; the commit; the totals read):"
                    " %d round trips, %d with the payment lines\n",
                    trips, tripsPaid);
        tableRow(QStringLiteral("10-line charge: round trips"), trips, -1, "round trips");
        tableRow(QStringLiteral("10-line charge with payment: round trips"), tripsPaid, -1, "round trips");
        reportRatio("1 cashier: charge vs pgbench TPC-B", saveMs, tpcbMs);
        reportRatio("1 cashier: charge and payment vs TPC-B", paidMs, tpcbMs);
        reportRatio("1 cashier: the entry rolled back vs TPC-B", entryMs, tpcbMs);
        std::printf("1 cashier: WAL %.0f bytes a charge, about %.0f bytes a TPC-B transaction\n", walCharge, walTpcb);
        tableRow(QStringLiteral("1 cashier: WAL bytes a charge vs a TPC-B transaction"), walCharge, walTpcb, "bytes");
        std::printf("10-line scheme charge (the same entry with the stand-in bind; the commit): %d round trips\n", schemeTrips);
        tableRow(QStringLiteral("10-line scheme charge: round trips"), schemeTrips, -1, "round trips");
        reportRatio("1 cashier: scheme charge (stand-in bind) vs TPC-B", schemeMs, tpcbSchemeMs);
        reportRatio("scheme-code check, 300 rows, vs the bare = ANY look-ups", codesMs, bareCodesMs);
    }
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   share %5.0f%%   (medians of %d turns)\n",
                "50 cashiers: charges/s vs pgbench 50, scale 50", perSecond50, tps50, tps50 > 0 ? 100.0 * perSecond50 / tps50 : 0.0,
                kRounds50);
    tableRow(QStringLiteral("50 cashiers: charges/s vs pgbench 50, scale 50"), perSecond50, tps50, "per second");
    std::printf("50 cashiers: %ld charges, %ld failed, invoice numbers twice %ld\n", done, failed, twice);
    tableRow(QStringLiteral("50 cashiers: failed charges"), failed, -1, "charges");
    tableRow(QStringLiteral("50 cashiers: invoice numbers twice"), twice, -1, "numbers");
    std::printf("50 cashiers: the cashier's own CPU %.2f ms a charge, pgbench's client %.2f ms a transaction\n",
                clientCpuMs, pgbenchCpuMs);
    waits.print("50 cashiers");
    reportFigure("50 cashiers: backends waiting on locks", waits.lockWaiters(), "backends");
    benchPrintStatements(cluster, "50 cashiers, one more turn");
    return partFailed || failed > 0 || twice != 0 ? 1 : 0;
}
