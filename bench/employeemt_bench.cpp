// Prints the cost of an employee approved-disease charge as its window makes it: the save of a
// 10-line charge tied to its recorded submission with the item records booked in the same unit
// (one server entry for the ten records), then the commit, against one pgbench TPC-B transaction
// on the same throw-away server, with the round trips of each; and the fee-class summary that
// every pricing rebuilds, over 300 grid rows.
//   employeemt_bench
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "benchwaits.h"
#include "charging/employeemt.h"
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {

QString lastRefusal;
// Where a save's time goes: the shared save, the item entry, the commit (ns, summed over saves).
qint64 partNs[3] = {0, 0, 0};

// A recorded submission of visit class "22" (90.00: 54.00 fund, 36.00 self-pay).
qint64 recorded() {
    const qint64 docNo = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, PYWLSH, PJSYWH, PZJE00, SBZFJE, ZFJE00, JZLB00, JCXMLB)"
                                " values (0, :j, '0', 9886, :s, :b, 90, 54, 36, '22', '9')"));
        q.Bind(QStringLiteral("j"), QStringLiteral("JZ%1").arg(docNo));
        q.Bind(QStringLiteral("s"), QString::number(docNo));
        q.Bind(QStringLiteral("b"), QStringLiteral("JS%1").arg(docNo));
        q.ExecSQL();
    });
    return docNo;
}

TChargeRequest tenLines(qint64 docNo) {
    TChargeRequest r;
    r.patientId = 9886;
    r.name = QStringLiteral("黄门特");
    r.sex = QStringLiteral("女");
    r.registrationNo = QStringLiteral("0");
    r.accountName = QStringLiteral("门诊费用");
    r.feeClass = 97;
    r.insured = true;
    r.invoiceSerial = QStringLiteral("0");
    r.operatorId = 1;
    r.operatorName = QStringLiteral("bench");
    r.operatorDept = 2001;
    for (int i = 0; i < 10; ++i) {
        TChargeRow x;
        x.itemId = QString::number(1001 + i);
        x.name = QStringLiteral("项目%1").arg(i + 1);
        x.unit = QStringLiteral("次");
        x.price = QStringLiteral("9");
        x.quantity = QStringLiteral("1");
        x.amount = x.cash = x.fullSelfPay = Money::parse(QStringLiteral("9"));
        x.dept = x.orderDept = QStringLiteral("2001");
        x.doctor = x.orderDoctor = QStringLiteral("701");
        x.ratio = QStringLiteral("1");
        x.lineFlag = QStringLiteral("1");
        r.rows << x;
        r.cashTotal += x.cash;
    }
    r.cashDue = r.cashRounded = r.cashTotal;
    r.schemeDocNo = docNo;
    r.schemeSubmission = QStringLiteral(R"({"jzjlh":"JZ%1","jsywh":"JS%1","sbzfje":"54","zfje":"36"})").arg(docNo);
    r.schemeBind = QStringLiteral("SP_SF_PYYBSF_BCREG0");
    return r;
}

QString itemRows() {
    QStringList rows;
    for (int i = 1; i <= 10; ++i)
        rows << QStringLiteral(R"({"xmxh":%1,"xmbh":"PYXE%1","xmmc":"项目%1","fldm":"01","ypgg":"","jg":"9","mcyl":"1","je":"9","kjje":"0","zfbl":"1"})")
                    .arg(i);
    return u'[' + rows.join(u',') + u']';
}

void save(qint64 docNo) {
    QElapsedTimer t;
    t.start();
    const TChargeResult res = SaveChargeOnServer(tenLines(docNo));
    partNs[0] += t.nsecsElapsed();
    if (!res.ok) {
        lastRefusal = res.step + QStringLiteral(": ") + res.userMessage;
        ExecSql(QStringLiteral("ROLLBACK"));
        return;
    }
    StoredProc p(QStringLiteral("SP_SF_GDPYMT_CFMX_SAVE"));
    p.In("AS_YYBH00", QStringLiteral("440126001")).In("AS_GMSFHM", QStringLiteral("440126195909200062"))
        .In("AS_ZYH000", QStringLiteral("000000009886")).In("AS_JZJLH0", QStringLiteral("JZ%1").arg(docNo))
        .In("AD_JZDH00", res.settlementNo).In("AS_ROWS", itemRows()).Messages();
    t.restart();
    dm().ExecProc(p);
    partNs[1] += t.nsecsElapsed();
    if (p.Failed()) lastRefusal = QStringLiteral("SP_SF_GDPYMT_CFMX_SAVE: ") + p.YHMSG0();
    t.restart();
    ExecSql(QStringLiteral("COMMIT"));
    partNs[2] += t.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    BenchCluster cluster(QStringLiteral("kv_employeemtbench"), 54373, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    try {
        module.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1;
    const qint64 first = recorded();
    const int saveTrips = roundTripsOf([&] { save(first); });
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));

    cluster.pgbenchInit(1);
    std::vector<double> sav, tpcb, parts[3], cpu;
    for (int round = 0; round < 9; ++round) {
        std::vector<qint64> made;
        for (int i = 0; i < 26; ++i) made.push_back(recorded());
        std::size_t next = 0;
        std::fill(std::begin(partNs), std::end(partNs), 0);
        const long cpu0 = benchCpuMs(RUSAGE_SELF);
        sav.push_back(perRoundMs(25, [&] { save(made.at(next++)); }));
        // the parts and the CPU count perRoundMs's warm-up save too
        cpu.push_back(double(benchCpuMs(RUSAGE_SELF) - cpu0) / 26);
        for (int k = 0; k < 3; ++k) parts[k].push_back(double(partNs[k]) / 1e6 / 26);
        const double tps = cluster.pgbenchTps(1, 1);
        tpcb.push_back(tps > 0 ? 1000.0 / tps : 0);
    }
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));
    // One more set of saves with each statement inside and each routine counted (not a figure but
    // the WAL they wrote)
    double wal = 0;
    {
        std::vector<qint64> made;
        for (int i = 0; i < 100; ++i) made.push_back(recorded());
        std::size_t next = 0;
        wal = benchProfileRuns(cluster, "employee disease charge, 100 saves", 100, [&] { save(made.at(next++)); }, 25);
    }

    // the summary over 300 rows of 150 classes, as a pricing of a full grid rebuilds it
    FeeGridRows g;
    g.SetRowCount(302);
    for (int r = 1; r <= 300; ++r) {
        g.SetCell(FeeCol::Name, r, QStringLiteral("项目%1").arg(r));
        g.SetCell(FeeCol::Amount, r, QStringLiteral("%1.35").arg(r));
        g.SetHidden(FeeHid::InvoiceItemCode, r, QString::number(r % 150));
        g.SetHidden(FeeHid::Ratio, r, QStringLiteral("0.5"));
    }
    QList<TFeeClassSlot> classes;
    const double summaryMs = perRoundMs(200, [&] {
        employeemt::SummariseFeeClasses(g, classes);
        (void)employeemt::FeeClassSummaryText(classes);
    });

    reportMachineLoad();
    std::printf("employee disease window: 10-line charge with its item records %d round trips\n", saveTrips);
    tableRow(QStringLiteral("disease window 10-line charge: round trips"), saveTrips, -1, "round trips");
    reportRatio("disease window 10-line charge vs pgbench TPC-B", benchMedian(sav), benchMedian(tpcb));
    reportRatio("  of it the shared save (the call) vs TPC-B", benchMedian(parts[0]), benchMedian(tpcb));
    reportRatio("  of it the item entry (the call) vs TPC-B", benchMedian(parts[1]), benchMedian(tpcb));
    reportRatio("  of it the commit vs TPC-B", benchMedian(parts[2]), benchMedian(tpcb));
    reportFigure("  the desk's own CPU a charge", benchMedian(cpu), "ms");
    reportFigure("  WAL a charge", wal, "bytes");
    reportFigure("fee-class summary over 300 rows", summaryMs, "ms");
    return benchExit();
}
