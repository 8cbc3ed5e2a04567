// Prints the cost of a railway charge as the railway window makes it: the settlement's local part
// (the journal row before the scheme is asked, the record and the journal's completion after it,
// each a short unit; the scheme itself left out) and the save of a 10-line charge bound to the
// settlement (fund and account booked), then the commit, against one pgbench TPC-B transaction on
// the same throw-away server, with the round trips of each.
//   railwayscheme_bench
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

QString lastRefusal;

struct Submission {
    qint64 docNo = 0, journalId = 0;
    QString serial;
};

qint64 railVisit = 9960000000LL;

// The journal row and the record of a settlement the scheme made (90.00: 54.00 fund, 18.00 from
// the account, 18.00 cash), each on a visit of its own (one open settlement per visit).
Submission submit() {
    Submission s;
    s.docNo = GetSequenceValue(QStringLiteral("SQ_SF_BRJFB0_DJH000"));
    s.serial = QStringLiteral("GTB%1").arg(s.docNo);
    const qint64 visit = ++railVisit;
    dm().RunShortTransaction([&](DbQuery& q) {
        StoredProc p(QStringLiteral("SP_SF_GTYBJL_ADD"));
        p.In("AD_BRID00", 9960).In("AD_GHID00", visit).In("AS_PYWLSH", QString::number(s.docNo)).In("AS_PWYLX0", QStringLiteral("11"))
            .Out("AD_JLID00").Messages();
        dm().ExecProcIn(q, p);
        if (p.Failed()) lastRefusal = QStringLiteral("SP_SF_GTYBJL_ADD: ") + p.YHMSG0();
        s.journalId = p.Text(QStringLiteral("AD_JLID00")).toLongLong();
    });
    dm().RunShortTransaction([&](DbQuery& q) {
        StoredProc p(QStringLiteral("SP_SF_GTYBDJ_REG000"));
        p.In("AD_JLID00", s.journalId).In("AD_BRID00", 9960).In("AS_BRXM00", QStringLiteral("钟广铁"))
            .In("AS_PYWLSH", QString::number(s.docNo)).In("AS_PBZDM0", QStringLiteral("GT-J06")).In("AS_PGRBH0", QStringLiteral("GT-P1"))
            .In("AS_PSFZH0", QString()).In("AS_PBXH00", QString()).In("AS_PWYXLH", s.serial).In("AD_PZJE00", "90")
            .In("AD_PTCJJ0", "54").In("AD_PGRZH0", "18");
        for (const char* n : {"AD_PZDJB0", "AD_PLXBX0", "AD_PWYBZ0", "AD_PQYBZ0", "AD_PJSZY0", "AD_PSYBZ0"}) p.In(QLatin1String(n), "0");
        p.In("AD_PXJZF0", "18").In("AD_PJZYS0", 701).In("AS_PWYLX0", QStringLiteral("11")).In("AS_TSBZBM", QString())
            .In("AD_ZHYE00", "100").In("AS_ZT0000", QStringLiteral("0")).Messages();
        dm().ExecProcIn(q, p);
        if (p.Failed()) lastRefusal = QStringLiteral("SP_SF_GTYBDJ_REG000: ") + p.YHMSG0();
    });
    return s;
}

// Ten typed lines of 9.00 for the scheme's patient, tied to `s`.
TChargeRequest tenLines(const Submission& s) {
    TChargeRequest r;
    r.patientId = 9960;
    r.name = QStringLiteral("钟广铁");
    r.sex = QStringLiteral("男");
    r.registrationNo = QStringLiteral("0");
    r.accountName = QStringLiteral("门诊费用");
    r.feeClass = 98;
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
    r.schemeDocNo = s.docNo;
    r.schemeSubmission = QStringLiteral(R"({"jzjlh":"","jsywh":"%1","sbzfje":"72","zfje":"18"})").arg(s.serial);
    r.schemeBind = QStringLiteral("SP_SF_GTYBSF00_BCREG0");
    return r;
}

void save(const Submission& s) {
    const TChargeResult res = SaveChargeOnServer(tenLines(s));
    if (!res.ok) lastRefusal = res.step + QStringLiteral(": ") + res.userMessage;
    ExecSql(QStringLiteral("COMMIT"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    BenchCluster cluster(QStringLiteral("kv_railwayschemebench"), 54561, true);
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
    const int submitTrips = roundTripsOf([&] { first = submit(); });
    const int saveTrips = roundTripsOf([&] { save(first); });
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));

    cluster.pgbenchInit(1);
    std::vector<double> sub, sav, tpcb;
    for (int round = 0; round < 9; ++round) {
        std::vector<Submission> made;
        sub.push_back(perRoundMs(25, [&] { made.push_back(submit()); }));
        std::size_t next = 0;
        sav.push_back(perRoundMs(25, [&] { save(made.at(next++)); }));
        const double tps = cluster.pgbenchTps(1, 1);
        tpcb.push_back(tps > 0 ? 1000.0 / tps : 0);
    }
    if (!lastRefusal.isEmpty()) std::fprintf(stderr, "refused: %s\n", qPrintable(lastRefusal));
    const double subMs = benchMedian(sub), saveMs = benchMedian(sav), tpcbMs = benchMedian(tpcb);
    std::printf("railway scheme: settlement's local part %d round trips, 10-line charge's save %d round trips\n",
                submitTrips, saveTrips);
    tableRow(QStringLiteral("railway settlement (local): round trips"), submitTrips, -1, "round trips");
    tableRow(QStringLiteral("railway 10-line charge: round trips"), saveTrips, -1, "round trips");
    reportRatio("railway settlement (local) vs pgbench TPC-B", subMs, tpcbMs);
    reportRatio("railway 10-line charge vs pgbench TPC-B", saveMs, tpcbMs);
    return benchExit();
}
