// Reduction figures on a throw-away cluster with the demo hospital: a 50-line per-item run through
// the array entry against 50 bare updates of the same lines in one transaction, and a supervisor's
// view of a 300-line visit's booked fees against the bare grouped SELECTs of the same rows; the
// round trips of each.
//
//   reductions_bench [--rounds 30]
#include "benchtiming.h"
#include "benchcluster.h"
#include "charging/reductions/approvalrules.h"
#include "charging/reductions/reductionrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QDate>
#include <cstdio>

namespace {
// One bare statement on the connection's libpq handle, its values bound; whether it worked.
bool bareExec(QSqlDatabase db, const char* sql, const std::vector<QByteArray>& values = {}) {
    // Qt's PostgreSQL driver hands out its handle as a QVariant holding a PGconn*, so constData()
    // points to that pointer and takes one more dereference. An invalid handle or a null
    // connection returns false before anything is sent or counted.
    const QVariant handle = db.driver()->handle();
    PGconn* conn = handle.isValid() ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    if (!conn) return false;
    ++benchBareRoundTrips();
    // The array borrows the byte arrays' zero-terminated text, which `values` keeps alive through
    // the call. Null types leave the server to infer each parameter's type, and null lengths are
    // allowed because the values go in text format.
    std::vector<const char*> v;
    for (const QByteArray& b : values) v.push_back(b.constData());
    PGresult* r = PQexecParams(conn, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    // Begin, update and commit end in COMMAND_OK, a statement returning rows in TUPLES_OK. The
    // error text belongs to the result, so it is printed before PQclear frees it.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "bare statement: %s", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 30);
    BenchCluster cluster(QStringLiteral("kv_reductionsbench"), 54381, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();
    LoadedParameters.SF_SFXYBFSJMJE = "N";
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    LoginSession.DeptId = 1001;

    // 减免演示 (9881): an untouched line is reduced only once, so each round of either side takes a
    // batch of 50 fresh lines of 1000.00 of its own, 0.01 off each (a document per batch, outside
    // the visit measured below)
    const int batches = 2 * rounds + 4;  // and one more for the bare side's round trips
    // Document b gets number 8800000100000 + b and a total of 50000, its fifty lines of 1000. Its
    // MZID00 of 19881 differs from the 9881 measured later, which keeps these lines out of that
    // visit's sums.
    ExecSql(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID) select"
                           " 8800000100000 + b, 9881, 0, 19881, 50000, '000000019881', 1 from generate_series(1, %1) b")
                .arg(batches));
    ExecSql(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00,"
                           " ZFJE00, JZJE00, GFJE00, FPXMID, JMBZ00, JMJE00) select 8800000100000 + b, n, 1003, '腹部B超', '次',"
                           " 1000, 1, 1000, 1, 1000, 0, 0, 13, '0', 0 from generate_series(1, %1) b, generate_series(1, 50) n")
                .arg(batches));
    ExecSql("Commit");
    // Parallel lists: index i of both is the same batch, as a plan for BookReductions and as line
    // ids in text for the bare updates. Inside a plan, Amounts[k] belongs to Lines[k].
    QList<TReductionPlan> plans;
    QList<QList<QByteArray>> ids;
    {
        DbQuery q(&dm().DBHis);
        // The grouping below rests on the order by document: a new batch opens whenever DJH000
        // changes, and doc starts at 0, below the smallest number, so the first row opens one too.
        // Rows out of order would split a document over several plans.
        q.SetSql(QStringLiteral("select DJH000, MXID00 from SF_FYMX00 where DJH000 > 8800000100000 and DJH000 <= 8800000100000 + :n"
                                " order by DJH000, XH0000"));
        q.Bind(QStringLiteral("n"), batches);
        q.Open();
        qint64 doc = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            if (q.FieldByName(QStringLiteral("DJH000")).AsInt64() != doc) {
                doc = q.FieldByName(QStringLiteral("DJH000")).AsInt64();
                plans.append(TReductionPlan());
                ids.append(QList<QByteArray>());
            }
            TReductionLine l;
            l.LineId = q.FieldByName(QStringLiteral("MXID00")).AsInt64();
            plans.back().Lines.append(l);
            plans.back().Amounts.append(Money::fromDbText(QStringLiteral("0.01")));
            ids.back().append(QByteArray::number(l.LineId));
        }
        q.Close();
    }
    ExecSql("Commit");
    // Both sides draw from this one cursor, so the order of the measurements decides who gets
    // which batch. With 30 rounds, perRoundMs runs 31 times per side: ours takes batches 0 to 30,
    // the bare side 31 to 61, and the two round-trip counts take 62 and 63, the last of the 64.
    qsizetype next = 0;
    const QDate today = QDate::currentDate();
    int refused = 0;
    const auto run = [&] {
        for (const TReductionOutcome& o : BookReductions(plans[next++], QStringLiteral("演示审核员"), QStringLiteral("家庭困难"), today,
                                                         QStringLiteral("1")))
            if (o.State != QLatin1String("done")) ++refused;
    };
    const QByteArray day = today.toString(QStringLiteral("yyyyMMdd")).toUtf8();
    // Fifty updates sent one by one between begin and commit make 52 round trips. The result of
    // bareExec is not looked at here; the count of reduced lines further down is what would show a
    // failed batch.
    const auto bareRun = [&] {
        bareExec(db.DBHis.raw(), "begin");
        for (const QByteArray& id : ids[next++])
            bareExec(db.DBHis.raw(),
                     "update SF_FYMX00 set ZFJE00 = ZFJE00 - 0.01, JMJE00 = JMJE00 + 0.01, JMBZ00 = '1',"
                     " JMSHR0 = '演示审核员', JMYY00 = '家庭困难', JMRQ00 = $2, JMCZY0 = 1 where MXID00 = $1",
                     {id, day});
        bareExec(db.DBHis.raw(), "commit");
    };
    const double runMs = perRoundMs(rounds, run);
    const double bareRunMs = perRoundMs(rounds, bareRun);
    const int runTrips = roundTripsOf(run);
    if (refused) std::printf("per-item run: %d lines not done\n", refused);
    reportRatio("per-item run of 50 lines: array entry", runMs, bareRunMs);
    const int bareRunTrips = bareRoundTripsOf(bareRun);
    // Both sides reduced every line of their batches by 0.01: ours' first rounds + 1 batches and the
    // bare side's next rounds + 1 (batch i is document 8800000100001 + i).
    const auto reducedLines = [&](int from, int to) {
        // The range excludes `from` and includes `to`: 0 and 31 cover documents 8800000100001 to
        // 8800000100031, batches 0 to 30, or 1,550 lines when each was booked. Asking for exactly
        // 0.01 leaves out a line reduced twice, and an empty answer reads as 0.
        return bareColumn(db.DBHis.raw(), QStringLiteral("select count(*) from SF_FYMX00 where DJH000 > %1 and DJH000 <= %2"
                                                         " and JMBZ00 = '1' and JMJE00 = 0.01")
                                              .arg(8800000100000LL + from)
                                              .arg(8800000100000LL + to))
            .value(0)
            .toLongLong();
    };
    sameWork("per-item run: lines reduced", reducedLines(0, rounds + 1), reducedLines(rounds + 1, 2 * rounds + 2));
    sameWork("per-item run: lines not done", refused, 0);
    std::printf("round trips: per-item run %d (bare %d)\n", runTrips, bareRunTrips);
    tableRow(QStringLiteral("per-item run: round trips"), runTrips, bareRunTrips, "round trips");

    // 300 booked lines more on the demo visit: 285 fees over three invoice items, a tenth of them
    // reduced, and 15 lines of the three reduction items
    ExecSql("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID) values "
            "(8800000029881, 9881, 0, 9881, 0, '000000009881', 1)");
    // The line number chooses the values: n = 10 gives item 1007 on invoice item 15 at price 8
    // with 1 taken off, so ZFJE00 is 7 and JMJE00 is 1. SQL arrays count from 1, hence the + 1
    // after the remainder. Every tenth line is reduced, 28 of the 285.
    ExecSql("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, JZJE00,"
            " GFJE00, FPXMID, JMBZ00, JMJE00) select 8800000029881, n, (array[1001, 1003, 1007, 1016])[n % 4 + 1],"
            " concat('项目', n), '次', 5 + n % 7, 1, 5 + n % 7, 1, 5 + n % 7 - case when n % 10 = 0 then 1 else 0 end, 0, 0,"
            " (array[13, 13, 15, 16])[n % 4 + 1], case when n % 10 = 0 then '1' else '0' end,"
            " case when n % 10 = 0 then 1 else 0 end from generate_series(1, 285) n");
    // Line numbers go on from 286 to 300. Each of items 8851 to 8853 gets five lines of -2, so its
    // reduction comes to 10 once the sign is turned.
    ExecSql("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00, JZJE00,"
            " GFJE00, FPXMID, JMBZ00) select 8800000029881, 285 + n, 8851 + n % 3, '减免', '次', -2, 1, -2, 1, -2, 0, 0,"
            " (array[13, 15, 16])[n % 3 + 1], '0' from generate_series(1, 15) n");
    ExecSql("Commit");
    TApprovalRegistration visit;
    visit.VisitId = 9881;
    visit.PatientId = 9881;
    visit.RegNo = QStringLiteral("000000009881");
    const TVisitFees fees = LoadApprovalFees(TApprovalFees::Booked, visit);
    ExecSql("Commit");
    std::printf("visit: %lld invoice items, %lld reductions, total %s\n", qlonglong(fees.Pending.size()),
                qlonglong(fees.Reductions.size()), qPrintable(fees.VisitTotal.toDbText()));
    const auto load = [&] { LoadApprovalFees(TApprovalFees::Booked, visit); };
    const DbBinds binds{{QStringLiteral("b"), 9881}, {QStringLiteral("g"), 9881}};
    int bareItems = 0, bareReductions = 0;
    const auto bareLoad = [&] {
        // Where JMJE00 is null the subtraction would be null too and fall out of the sum, so
        // coalesce keeps such a line at its full amount.
        bareItems = bareSelect(db.DBHis.raw(),
                   "select p.FPXMID, p.BH0000, p.XMMC00, sum(m.HJJE00 - coalesce(m.JMJE00, 0)) as JE0000"
                   " from SF_FYMX00 m join SF_BRFY00 h on h.DJH000 = m.DJH000 join BM_YYSFXM i on i.SFXMID = m.XMBH00"
                   " join BM_FPXM00 p on p.FPXMID = i.MZFPID"
                   " where h.JZDH00 = 0 and h.BRID00 = :b and h.MZID00 = :g and m.CXBZ00 = 'Z'"
                   " group by p.FPXMID, p.BH0000, p.XMMC00 order by p.BH0000",
                   binds);
        // The row itself is not used; the statement is run so that the bare side also pays for the
        // visit's totals.
        bareSelect(db.DBHis.raw(),
                   "select sum(m.HJJE00), sum(m.ZFJE00), sum(m.JZJE00), sum(m.GFJE00)"
                   " from SF_FYMX00 m join SF_BRFY00 h on h.DJH000 = m.DJH000"
                   " where h.JZDH00 = 0 and h.BRID00 = :b and h.MZID00 = :g and m.CXBZ00 = 'Z'",
                   binds);
        // Reduction lines are stored negative, so the sum is negated; the inner join keeps just
        // the items listed in bm_jmxmsx, which also gives their order.
        bareReductions = bareSelect(db.DBHis.raw(),
                   "select m.XMBH00, max(m.XMMC00), sum(-m.ZFJE00) from SF_FYMX00 m join SF_BRFY00 h on h.DJH000 = m.DJH000"
                   " join bm_jmxmsx s on s.XMBH00 = m.XMBH00"
                   " where h.JZDH00 = 0 and h.BRID00 = :b and h.MZID00 = :g and m.CXBZ00 = 'Z'"
                   " group by m.XMBH00, s.jmyxsx order by s.jmyxsx, m.XMBH00",
                   binds);
    };
    // This has to come before the two checks below: bareItems and bareReductions stay 0 until
    // bareLoad has run.
    reportRatio("visit fees of 305 lines: LoadApprovalFees", perRoundMs(rounds, load), perRoundMs(rounds, bareLoad));
    sameWork("visit fees: invoice items", fees.Pending.size(), bareItems);
    sameWork("visit fees: reduction items", fees.Reductions.size(), bareReductions);
    ExecSql("Commit");
    // counted from an idle connection
    const int loadTrips = roundTripsOf(load);
    ExecSql("Commit");
    const int bareLoadTrips = bareRoundTripsOf(bareLoad);
    std::printf("round trips: visit fees %d (bare %d)\n", loadTrips, bareLoadTrips);
    tableRow(QStringLiteral("visit fees: round trips"), loadTrips, bareLoadTrips, "round trips");
    return benchExit();
}
