// Prints the cost of the Guangzhou outpatient window's F12 save of a 10-line charge against one
// pgbench TPC-B transaction on the same throw-away server: the newest open settlement read on the
// front database, the charge's one server entry with the batch booked by SP_SF_GDYBSF00_BCREG0
// (the fund's part on a line of its own), the residents' booking in the unit, the commit, then
// the batch marked taken on the front database and the booking flagged. Turns of saves and of
// TPC-B alternate; the medians are compared.
//   gzsave_bench [--rounds N]
#include "benchcharge.h"
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "charging/feecharge.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "insurance/frontexchange.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <vector>

namespace {

const char kVisit[] = "GZBENCH0000001";
constexpr qint64 kPatient = 9000, kRegistration = 990001;
QString lastRefusal;
QVector<qint64> uploadDocs;  // the document numbers the uploads drew, one a save

// One F12 of the outpatient window on the linked visit, the client having settled the lines.
void gzSave() {
    const TFrontServerTableSet& t = TFrontServerTableSet::Outpatient();
    const TFrontSettlement s = frontdb::NewestOpenSettlement(t, QString::fromLatin1(kVisit));
    if (!s.found) {
        lastRefusal = QStringLiteral("no open settlement left");
        return;
    }
    TChargeRequest r = BenchTenLineCharge(kPatient, QStringLiteral("病人0"), QStringLiteral("B0"), 1000, QStringLiteral("bench"), 0);
    r.visitId = kRegistration;
    r.registrationNo = QStringLiteral("000000990001");
    r.feeClass = 3;
    r.schemeDocNo = uploadDocs.isEmpty() ? 0 : uploadDocs.takeLast();
    QJsonObject sub;
    sub[QStringLiteral("jzjlh")] = QString::fromLatin1(kVisit);
    sub[QStringLiteral("jsywh")] = QString::number(s.FYPC);
    sub[QStringLiteral("sbzfje")] = s.SBZFJE.toDbText();
    sub[QStringLiteral("zfje")] = s.GRZFJE3.toDbText();
    sub[QStringLiteral("yyfdje")] = s.YYFDJE.toDbText();
    sub[QStringLiteral("zyzje")] = s.ZYZJE.toDbText();
    sub[QStringLiteral("jsrq")] = s.JSRQ;
    r.schemeSubmission = QString::fromUtf8(QJsonDocument(sub).toJson(QJsonDocument::Compact));
    r.schemeBind = QStringLiteral("SP_SF_GDYBSF00_BCREG0");
    const TChargeResult c = SaveChargeOnServer(r);
    if (!c.ok) {
        lastRefusal = c.step + QStringLiteral(": ") + c.userMessage + QStringLiteral(" ") + c.systemMessage;
        ExecSql(QStringLiteral("RollBack"));
        return;
    }
    StoredProc p(QStringLiteral("SP_SF_JMYBFY00_REG000"));
    p.In("AD_BRID00", kPatient)
        .In("AD_BRXM00", QStringLiteral("病人0"))
        .In("AD_YBGHH0", QString::fromLatin1(kVisit))
        .In("AD_YBKH00", QStringLiteral("GZB0"))
        .In("AD_CZY000", 1000)
        .In("AD_CZYXM0", QStringLiteral("bench"))
        .In("AD_BRZJE0", r.cashTotal.toDbText())
        .In("AD_YBZFJE", s.SBZFJE.toDbText())
        .In("AD_JZDH00", c.settlementNo)
        .In("AD_JZLB00", QStringLiteral("11"))
        .Messages();
    dm().ExecProc(p);
    if (p.Failed()) {
        lastRefusal = QStringLiteral("SP_SF_JMYBFY00_REG000: ") + p.YHMSG0();
        ExecSql(QStringLiteral("RollBack"));
        return;
    }
    ExecSql(QStringLiteral("Commit"));
    MarkBookedSettlements(t, QString::fromLatin1(kVisit));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, BenchArg(app.arguments(), "--rounds", 30));
    constexpr int kTurns = 9;
    BenchCluster cluster(QStringLiteral("kv_gzsave_bench"), 54393, true);
    if (!cluster.ok()) return 1;
    const QString front = QStringLiteral("kv_gzsave_bench_ybjk");
    if (!BenchCluster::Tool({QStringLiteral("create-front"), front, QStringLiteral("--host"), cluster.socket(),
                             QStringLiteral("--port"), QString::number(cluster.port()), QStringLiteral("--user"),
                             QStringLiteral("postgres")}))
        return 1;
    const int saves = rounds * kTurns + 10;
    TfrmDB module;
    try {
        module.ConnectMain(cluster.params());
        DbParams fp = cluster.params();
        fp.database = front;
        module.ADOConnection1.open(fp);
        // the patient, her linked registration, the cashier's book
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, BRZJBH) values"
                               " (9000, 'B0', '病人0', '男', 3, '1', '440100198001010000')"));
        ExecSql(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00,"
                               " GHYXTS, FBBH00, GHY000, JZKS00, JZYS00, YBGHH0) values (990001, '000000990001', 9000, '0',"
                               " to_char(current_date, 'YYYYMMDD'), '09:00:00', 2001, '1', '1', 3, 3, 1, 2001, 701, '%1')")
                    .arg(QLatin1String(kVisit)));
        ExecSql(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                               " values (9000, 1, 1000, 'Y', '10000001', '10999999', '10000001')"));
        ExecSql(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
        ExecSql(QStringLiteral("Commit"));
        // the visit as the client registered and settled it, once for each save: the newest open
        // batch is the highest, booked and marked by each save in turn
        const TChargeRequest r = BenchTenLineCharge(kPatient, QString(), QString(), 0, QString(), 0);
        const Money fund = Money::parse(QString::number(r.cashTotal.toDouble() * 0.8, 'f', 2));
        DbQuery& q = module.AdoQryCmd;
        q.SetSql(QStringLiteral("insert into HIS_MZDJ (JYDJH, XM, JZLB, DRBZ) values (:n, '病人0', '11', 1)"));
        q.Bind(QStringLiteral("n"), QString::fromLatin1(kVisit));
        q.ExecSQL();
        q.SetSql(QStringLiteral("insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ) select :n, b,"
                                " cast(:t as numeric), cast(:f as numeric), cast(:t as numeric) - cast(:f as numeric), 0, 0"
                                " from generate_series(1, cast(:c as integer)) b"));
        q.Bind(QStringLiteral("n"), QString::fromLatin1(kVisit));
        q.Bind(QStringLiteral("t"), r.cashTotal.toDbText());
        q.Bind(QStringLiteral("f"), fund.toDbText());
        q.Bind(QStringLiteral("c"), saves);
        q.ExecSQL();
        // each upload draws the document number its save keeps
        DbQuery& d = module.qryGeneral;
        d.SetSql(QStringLiteral("select nextval('SQ_SF_BRJFB0_DJH000') from generate_series(1, %1)").arg(saves));
        for (d.Open(); !d.Eof(); d.Next()) uploadDocs << d.Field(0).AsString().toLongLong();
        d.Close();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "gzsave_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    LoginSession.OperatorId = 1000;
    const int trips = roundTripsOf([] { gzSave(); });
    cluster.pgbenchInit(1);
    std::vector<double> save, tpcb;
    for (int turn = 0; turn < kTurns; ++turn) {
        save.push_back(perRoundMs(rounds, [] { gzSave(); }));
        const double tps = cluster.pgbenchTps(1, 1);
        tpcb.push_back(tps > 0 ? 1000.0 / tps : 0);
    }
    if (!lastRefusal.isEmpty()) {
        std::fprintf(stderr, "gzsave_bench: refused: %s\n", qPrintable(lastRefusal));
        return 1;
    }
    long booked = -1, marked = -1;
    try {
        DbQuery& q = dm().qryGeneral;
        q.SetSql(QStringLiteral("select count(*), count(*) filter (where QZBZ00 = '1') from SF_GDYBJS where JYDJH = :n"));
        q.Bind(QStringLiteral("n"), QString::fromLatin1(kVisit));
        q.Open();
        booked = q.Field(0).AsString().toLong();
        marked = q.Field(1).AsString().toLong();
        q.Close();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "gzsave_bench: %s\n", qPrintable(e.message()));
    }
    std::printf("Guangzhou save of a 10-line charge (settlement read, entry with the bind, residents' booking, commit,"
                " mark): %d round trips; %ld batches booked, %ld marked\n",
                trips, booked, marked);
    reportRatio("1 cashier: Guangzhou save vs pgbench TPC-B", benchMedian(save), benchMedian(tpcb));
    module.DisconnectAll();
    return benchExit(booked == marked && booked > 0 ? 0 : 1);
}
