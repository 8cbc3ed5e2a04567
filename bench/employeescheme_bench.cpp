// Prints the cost of an employee-scheme charge as the limited-items window makes it: the
// submission's local part (the journal row before the scheme is asked, the record and the
// journal's completion after it, each a short unit; the scheme itself left out) and the save of a
// 10-line charge that ties the submission to its settlement, then the commit, against one pgbench
// TPC-B transaction on the same throw-away server, with the round trips of each.
//   employeescheme_bench
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

namespace {

// Keeps only the latest refusal, from either submit() or save(). Neither function stops on one, so
// the timings count only when main prints no "refused:" line.
QString lastRefusal;

// What save() needs from submit(): docNo and jsywh tie the charge to the recorded settlement.
// journalId only carries the key from the journal unit to the record unit.
struct Submission {
    qint64 docNo = 0, journalId = 0;
    QString jsywh;
};

// The journal row and the record of a settlement the scheme made (90.00: 54.00 fund, 36.00 self-pay).
Submission submit() {
    Submission s;
    // A fresh sequence number for each call keeps every submission distinct, because the visit and
    // settlement numbers are built from it: 1200 gives JZ1200 and JS1200.
    s.docNo = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
    s.jsywh = QStringLiteral("JS%1").arg(s.docNo);
    // The journal row gets a unit of its own, finished before the record's unit starts. Its
    // AD_JLID00 is copied out here because the second unit passes it back in and p ends with the
    // lambda.
    dm().RunShortTransaction([&](DbQuery& q) {
        StoredProc p(QStringLiteral("SP_SF_PYYBJL_ADD"));
        p.In("AD_BRID00", 9851).In("AS_PYWLSH", QString::number(s.docNo)).Out("AD_JLID00").Messages();
        dm().ExecProcIn(q, p);
        s.journalId = p.Text(QStringLiteral("AD_JLID00")).toLongLong();
    });
    dm().RunShortTransaction([&](DbQuery& q) {
        StoredProc p(QStringLiteral("SP_SF_PYYBDJ_REG000"));
        p.In("AD_JLID00", s.journalId).In("AD_BRID00", 9851).In("AS_BRXM00", QStringLiteral("林职工"))
            .In("AS_PYWLSH", QString::number(s.docNo)).In("AS_PTZSPH", QString()).In("AS_PBZDM0", QStringLiteral("MT001"))
            .In("AS_PJZJLH", QStringLiteral("JZ%1").arg(s.docNo)).In("AS_PJSYWH", s.jsywh).In("AD_PZJE00", "90")
            .In("AD_SBZFJE", "54").In("AD_ZFJE00", "36").In("AS_PYSGH0", QStringLiteral("12345")).In("AS_JZLB00", QStringLiteral("13"))
            .In("AS_GMSFZH", QStringLiteral("440126197503150031"));
        // The remaining amounts go in as zero, so the fund's 54 and the self-pay 36 alone make up
        // the 90 total.
        for (const char* n : {"ZDZFJE", "ZHZFJE", "QFJE", "GRZFJE1", "GRZFJE2", "GRZFJE3", "CXZFJE", "BCZFJE", "BCYLZF"})
            p.In(QStringLiteral("AD_") + QLatin1String(n), "0");
        p.In("AS_SKRXM0", QStringLiteral("bench")).In("AS_JCXMLB", QStringLiteral("0")).In("AS_ZGLB00", QStringLiteral("11"))
            .In("AS_YBKH00", QStringLiteral("PY00009851")).Messages();
        dm().ExecProcIn(q, p);
        if (p.Failed()) lastRefusal = QStringLiteral("SP_SF_PYYBDJ_REG000: ") + p.YHMSG0();
    });
    return s;
}

// Ten typed lines of 9.00 for the scheme's patient, tied to `s`.
TChargeRequest tenLines(const Submission& s) {
    TChargeRequest r;
    r.patientId = 9851;
    r.name = QStringLiteral("林职工");
    r.sex = QStringLiteral("男");
    r.registrationNo = QStringLiteral("0");
    r.accountName = QStringLiteral("门诊费用");
    r.feeClass = 97;
    r.insured = true;
    r.invoiceSerial = QStringLiteral("0");
    r.operatorId = 1;
    r.operatorName = QStringLiteral("bench");
    r.operatorDept = 2001;
    // Ten lines of 9.00 bring cashTotal to 90.00, the PZJE00 that submit() recorded for the same
    // document.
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
    // The whole 90.00 goes in as cash due; the 54/36 split travels only in schemeSubmission.
    r.cashDue = r.cashRounded = r.cashTotal;
    r.schemeDocNo = s.docNo;
    // These values repeat what submit() registered, so a change to the JZ prefix or to the amounts
    // has to be made in both places. The first arg fills %1 and the second %2.
    r.schemeSubmission = QStringLiteral(R"({"jzjlh":"JZ%1","jsywh":"%2","sbzfje":"54","zfje":"36"})").arg(s.docNo).arg(s.jsywh);
    return r;
}

void save(const Submission& s) {
    const TChargeResult res = SaveChargeOnServer(tenLines(s));
    if (!res.ok) lastRefusal = res.step + QStringLiteral(": ") + res.userMessage;
    // The commit is part of the call, so both the save's time and its round trips include it.
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    BenchCluster cluster(QStringLiteral("kv_employeeschemebench"), 54371, true);
    if (!cluster.ok()) return 1;
    TfrmDB module;
    try {
        module.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1;
    Submission first;
    // This call fills first, which the next one charges, so the two counts have to stay in this
    // order.
    const int submitTrips = roundTripsOf([&] { first = submit(); });
    const int saveTrips = roundTripsOf([&] { save(first); });
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));

    // pgbench's own tables must exist before the rounds below can measure its transactions.
    cluster.pgbenchInit(1);
    std::vector<double> sub, sav, tpcb;
    for (int round = 0; round < 9; ++round) {
        // Both perRoundMs calls use the same round count, so the submissions made here are as many
        // as the saves use up, one each. With a larger count for the saves, at() would throw.
        std::vector<Submission> made;
        sub.push_back(perRoundMs(25, [&] { made.push_back(submit()); }));
        std::size_t next = 0;
        sav.push_back(perRoundMs(25, [&] { save(made.at(next++)); }));
        const double tps = cluster.pgbenchTps(1, 1);
        // Turns transactions per second into milliseconds for each: 500 tps gives 2 ms. A run
        // without a rate is entered as 0 rather than dividing by zero.
        tpcb.push_back(tps > 0 ? 1000.0 / tps : 0);
    }
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));
    // Submissions, saves and pgbench alternate within each of the nine rounds, so a slow spell of
    // the machine touches all three, and the medians damp a single bad round.
    const double subMs = benchMedian(sub), saveMs = benchMedian(sav), tpcbMs = benchMedian(tpcb);
    std::printf("employee scheme: submission's local part %d round trips, 10-line charge's save %d round trips\n",
                submitTrips, saveTrips);
    tableRow(QStringLiteral("scheme submission (local): round trips"), submitTrips, -1, "round trips");
    tableRow(QStringLiteral("scheme 10-line charge: round trips"), saveTrips, -1, "round trips");
    reportRatio("scheme submission (local) vs pgbench TPC-B", subMs, tpcbMs);
    reportRatio("scheme 10-line charge vs pgbench TPC-B", saveMs, tpcbMs);
    return benchExit();
}
