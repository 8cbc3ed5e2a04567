// Prints the cost of saving a 10-line cash charge as F12 saves it (the one server entry that writes
// the lines, the fee header, the settlement with its detail and invoice and takes the invoice number
// from the cashier's book, then the commit) against one pgbench TPC-B transaction on the same
// throw-away server, with its round trips, and with the payment dialog's lines too; then 50
// cashiers at once, each a process with its own data module and connection, patient and book:
// charges per second against pgbench at 50 clients (at scale 50, a branch per client, in turns with
// the cashiers; and at scale 1 as the other benchmarks run it), and duplicate invoice numbers (0).
//   charge_bench [--seconds S]
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCashiers = 50;
constexpr int kRounds50 = 3;  // turns of the fifty cashiers and of pgbench at fifty clients

// Ten typed lines of the examination items for cashier `c`'s own patient, the invoice from his book.
TChargeRequest tenLines(int c) {
    TChargeRequest r;
    r.patientId = 9000 + c;
    r.name = QStringLiteral("病人%1").arg(c);
    r.sex = QStringLiteral("男");
    r.recordNo = QStringLiteral("B%1").arg(c);
    r.registrationNo = QStringLiteral("0");
    r.accountName = QStringLiteral("门诊费用");
    r.feeClass = 1;
    r.invoiceSerial = QStringLiteral("1");
    r.operatorId = 1000 + c;
    r.operatorName = QStringLiteral("bench");
    r.operatorDept = 2001;
    r.windowNo = c;
    for (int i = 0; i < 10; ++i) {
        TChargeRow x;
        x.itemId = QString::number(1001 + i);
        x.name = QStringLiteral("项目%1").arg(i + 1);
        x.unit = QStringLiteral("次");
        x.price = QStringLiteral("12.5");
        x.quantity = QString::number(i % 3 + 1);
        x.amount = x.cash = Money::parse(QStringLiteral("12.5")) * (i % 3 + 1);
        x.dept = x.orderDept = QStringLiteral("2001");
        x.doctor = x.orderDoctor = QStringLiteral("201");
        x.ratio = QStringLiteral("1");
        r.rows << x;
        r.cashTotal += x.cash;
    }
    r.cashDue = r.cashRounded = r.cashTotal;
    return r;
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
}

long cpuMsOf(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

// A cashier's process: waits for the go file, saves for `seconds`, prints what it did.
int cashier(const QStringList& args) {
    const int c = args.value(args.indexOf("--cashier") + 1).toInt();
    const QString server = args.value(args.indexOf("--server") + 1);
    const QString dir = args.value(args.indexOf("--dir") + 1);
    const int seconds = args.value(args.indexOf("--seconds") + 1).toInt();
    DbParams p = DbParams::fromServerName(server);
    p.user = QStringLiteral("postgres");
    TfrmDB module;
    module.DBHis.open(p);  // the cashier's one connection: the save needs no other
    QFile ready(dir + QStringLiteral("/ready-%1").arg(c));
    ready.open(QIODevice::WriteOnly);
    ready.close();
    while (!QFile::exists(dir + QStringLiteral("/go"))) QThread::msleep(1);
    long done = 0, failed = 0;
    const long cpu0 = cpuMsOf(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000) {
        try {
            lastRefusal.clear();
            chargeSave(c, false);
            if (lastRefusal.isEmpty()) ++done;
            else ++failed;
        } catch (const EDatabaseError& e) {
            RollBackQuietly();
            ++failed;
            std::fprintf(stderr, "cashier %d: %s\n", c, qPrintable(e.message()));
        }
    }
    const long long ms = t.elapsed();
    std::printf("done=%ld failed=%ld ms=%lld cpu=%ld\n", done, failed, ms, cpuMsOf(RUSAGE_SELF) - cpu0);
    return 0;
}

struct CashierRound {
    long done = 0, failed = 0;
    double perSecond = 0, cpuMsPerCharge = 0;
};

// One round of the fifty cashier processes against the server for `seconds`.
CashierRound runCashiers(const QString& server, int seconds) {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> cashiers;
    for (int c = 0; c < kCashiers; ++c) {
        auto proc = std::make_unique<QProcess>();
        proc->setProcessChannelMode(QProcess::SeparateChannels);
        proc->start(QCoreApplication::applicationFilePath(),
                    {"--cashier", QString::number(c), "--server", server, "--dir", dir.path(), "--seconds",
                     QString::number(seconds)});
        cashiers.push_back(std::move(proc));
    }
    QElapsedTimer wait;
    wait.start();
    while (QDir(dir.path()).entryList({"ready-*"}, QDir::Files).size() < kCashiers && wait.elapsed() < 60000) QThread::msleep(10);
    QFile go(dir.path() + QStringLiteral("/go"));
    go.open(QIODevice::WriteOnly);
    go.close();
    CashierRound r;
    long longest = 0, cpuMs = 0;
    for (auto& proc : cashiers) {
        proc->waitForFinished(seconds * 1000 + 60000);
        const QString out = QString::fromUtf8(proc->readAllStandardOutput());
        const auto m = QRegularExpression(QStringLiteral("done=(\\d+) failed=(\\d+) ms=(\\d+) cpu=(\\d+)")).match(out);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "a cashier printed nothing: %s\n", qPrintable(QString::fromUtf8(proc->readAllStandardError())));
            continue;
        }
        r.done += m.captured(1).toLong();
        r.failed += m.captured(2).toLong();
        longest = std::max(longest, m.captured(3).toLong());
        cpuMs += m.captured(4).toLong();
    }
    r.perSecond = longest > 0 ? r.done / (longest / 1000.0) : 0;
    r.cpuMsPerCharge = r.done > 0 ? static_cast<double>(cpuMs) / r.done : 0;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--cashier"))) return cashier(args);
    const int seconds = BenchArg(args, "--seconds", 5);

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
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1000;

    // round trips: the statements sent, and the commit
    quint64 before = DbConnection::StatementCount();
    chargeSave(0, false);
    const quint64 trips = DbConnection::StatementCount() - before + 1;
    before = DbConnection::StatementCount();
    chargeSave(0, true);
    const quint64 tripsPaid = DbConnection::StatementCount() - before + 1;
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
    const double saveMs = median(save), paidMs = median(paid), tpcbMs = median(tpcb);
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));
    // the same without the commit's flush to disk
    const double entryMs = perRoundMs(100, [] {
        SaveChargeOnServer(tenLines(0));
        ExecSql(QStringLiteral("ROLLBACK"));
    });
    const double tps50one = cluster.pgbenchTps(kCashiers, seconds);  // scale 1, as the other benchmarks run it
    // at scale 1 pgbench's fifty clients queue on its one branch row; at scale 50 each has its own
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
    for (int round = 0; round < kRounds50; ++round) {
        const CashierRound c = runCashiers(cluster.serverName(), seconds);
        done += c.done;
        failed += c.failed;
        if (c.perSecond > 0) charges50.push_back(c.perSecond);
        if (c.cpuMsPerCharge > 0) clientCpu50.push_back(c.cpuMsPerCharge);
        const long pgbenchCpu0 = cpuMsOf(RUSAGE_CHILDREN);
        const double tps = cluster.pgbenchTps(kCashiers, seconds);
        if (tps > 0) {
            tpcb50.push_back(tps);
            pgbenchCpu50.push_back((cpuMsOf(RUSAGE_CHILDREN) - pgbenchCpu0) / (tps * seconds));
        }
    }
    const double perSecond50 = charges50.empty() ? 0 : median(charges50);
    const double tps50 = tpcb50.empty() ? 0 : median(tpcb50);
    const double clientCpuMs = clientCpu50.empty() ? 0 : median(clientCpu50);
    const double pgbenchCpuMs = pgbenchCpu50.empty() ? 0 : median(pgbenchCpu50);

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

    std::printf("10-line cash charge (one entry: lines, settlement, invoice number; the commit): %llu round trips,"
                " %llu with the payment lines\n",
                static_cast<unsigned long long>(trips), static_cast<unsigned long long>(tripsPaid));
    reportRatio("1 cashier: charge vs pgbench TPC-B", saveMs, tpcbMs);
    reportRatio("1 cashier: charge and payment vs TPC-B", paidMs, tpcbMs);
    reportRatio("1 cashier: the entry rolled back vs TPC-B", entryMs, tpcbMs);
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   share %5.0f%%   (medians of %d turns)\n",
                "50 cashiers: charges/s vs pgbench 50, scale 50", perSecond50, tps50, tps50 > 0 ? 100.0 * perSecond50 / tps50 : 0.0,
                kRounds50);
    std::printf("%-46s %9.1f /s   pgbench %9.1f tps   share %5.0f%%\n", "50 cashiers: charges/s vs pgbench 50, scale 1",
                perSecond50, tps50one, tps50one > 0 ? 100.0 * perSecond50 / tps50one : 0.0);
    std::printf("50 cashiers: %ld charges, %ld failed, invoice numbers twice %ld\n", done, failed, twice);
    std::printf("50 cashiers: the cashier's own CPU %.2f ms a charge, pgbench's client %.2f ms a transaction\n",
                clientCpuMs, pgbenchCpuMs);
    return 0;
}
