// Prints the time the number-table generation takes for four weeks from 300 schedules, against the
// bare INSERT ... SELECT of the same rows (no unique key to meet, no existing tables), in a
// throw-away cluster of its own.
//   numbertable_bench [rounds]
#include "benchtiming.h"
#include "benchcluster.h"
#include "foundation/db/datamodule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Prints the database's error text to stderr and returns false, so a caller can chain statements
// with && or set its exit code. A caller that ignores the result still leaves the message behind.
bool exec(QSqlQuery& q, const QString& sql) {
    if (q.exec(sql)) return true;
    std::fprintf(stderr, "numbertable_bench: %s\n", qPrintable(q.lastError().text()));
    return false;
}

// Takes the vector by value, so sorting leaves the caller's timings in round order. It needs at
// least one element. An even count gives the upper of the two middle values: with 4 timings it
// returns index 2, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same rows the generation makes, inserted with nothing to check.
const char* const kBareInsert =
    "insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHZKBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0,"
    " YYXHMX, CKMC00, TZBZ00, SFZJGH, ZZGHBZ, TZQRBZ, YYID00, YSPBID)"
    " select nextval('SQ_SF_YSGHHB_GHHBID'), to_char(d, 'YYYYMMDD'), p.KSSJ00, p.JSSJ00, s.YSKSBH, s.YSZKBH,"
    " s.YSYGBH, l.LBBH00, s.YSPBXH, s.YSYYH0, s.YYXHMX, s.YSZC00, '0', '0', s.ZZGHBZ, 'N', s.YYID00, s.YSPBID"
    " from generate_series(date '2031-03-03', date '2031-03-30', interval '1 day') g(d)"
    " join SF_YSPBB0 s on s.YSPBXQ = extract(dow from g.d)::integer + 1"
    " join BM_MZSJB0 p on p.MZSJ00 = s.YSPBSJ join BM_GHLBB0 l on l.LBMC00 = s.YSMZLB where s.TZBZ00 = '0'";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so at least one round runs and
    // median() has a value to return.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    BenchCluster cluster(QStringLiteral("kv_numbertable_bench"), 54341, false);
    if (!cluster.ok()) return 1;
    int rc = 0;
    {
        TfrmDB module;
        // The global pointer refers to a local of this block, so it is cleared below before the
        // module is destroyed.
        frmDB = &module;
        DbParams p = DbParams::fromServerName(cluster.serverName());
        p.user = QStringLiteral("postgres");
        module.ConnectMain(p);
        QSqlQuery q(module.DBShort.raw());
        // 30 departments with 10 doctors each; every doctor one clinic period on one or two weekdays:
        // 300 schedules.
        const bool ok =
            exec(q, "insert into XT_YYXX00 (YYID00, YYJC00) values ('001', 'bench')") &&
            exec(q, "insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00) select 5000 + i, 'dept' || i, '001', '1'"
                    " from generate_series(1, 30) i") &&
            exec(q, "insert into BM_YGBM00 (YGBH00, ZWXM00, BMBH00, SFYS00) select 60000 + i, 'doc' || i,"
                    " 5001 + i % 30, 'Y' from generate_series(1, 300) i") &&
            exec(q, "insert into BM_GHLBB0 (LBBH00, LBMC00) values (1, '普通门诊'), (2, '专家门诊')") &&
            exec(q, "insert into BM_MZSJB0 (MZSJ00, KSSJ00, JSSJ00) values ('上午', '08:00:00', '12:00:00'),"
                    " ('下午', '14:00:00', '17:30:00')") &&
            exec(q, "insert into SF_YSPBB0 (YSPBID, YSKSBH, YSYGBH, YSZC00, YSMZLB, YSPBXQ, YSPBSJ, YSPBXH, YSYYH0,"
                    " YYXHMX, YYID00) select i, 5001 + i % 30, 60000 + i, 'room', case when i % 5 = 0 then '专家门诊'"
                    " else '普通门诊' end, 1 + i % 7, case when i % 2 = 0 then '上午' else '下午' end, 30, 10,"
                    " '4,3,3', '001' from generate_series(1, 300) i") &&
            exec(q, "analyze");
        // The && chain stops at the first statement that fails, and exec has already printed why.
        // Setting rc instead of returning lets the disconnect below still run.
        if (!ok) {
            rc = 1;
        } else {
            std::vector<double> generation, bare;
            int rows = 0;
            for (int r = 0; r < rounds && rc == 0; ++r) {
                QElapsedTimer t;
                // Emptied before the timer starts, so the generation meets no rows of an earlier
                // round and the delete is not in its figure.
                exec(q, "delete from SF_YSGHHB");
                t.start();
                if (!exec(q, "call SP_SF_YSGHHB('20310303', '20310330', '%', '', '')")) rc = 1;
                // Nanoseconds to milliseconds. A failed call is recorded too, but rc then ends the
                // loop and keeps the figures from being printed.
                generation.push_back(t.nsecsElapsed() / 1e6);
                exec(q, "select count(*) from SF_YSGHHB");
                q.next();
                rows = q.value(0).toInt();
                // The generated rows must go before the bare insert, which has no handling for
                // rows that already exist.
                exec(q, "delete from SF_YSGHHB");
                t.restart();
                if (!exec(q, kBareInsert)) rc = 1;
                bare.push_back(t.nsecsElapsed() / 1e6);
            }
            // Generating again over existing tables: every row meets the unique key.
            QElapsedTimer again;
            // The table still holds the last round's bare insert, which is what this call runs
            // into. It is timed once, so the figure is a single run and not a median.
            again.start();
            exec(q, "call SP_SF_YSGHHB('20310303', '20310330', '%', '', '')");
            const double repeat = again.nsecsElapsed() / 1e6;
            if (rc == 0) {
                const double g = median(generation), b = median(bare);
                std::printf("number tables of four weeks from 300 schedules: %d rows\n", rows);
                std::printf("  generation (SP_SF_YSGHHB)  median %.1f ms\n", g);
                std::printf("  bare INSERT ... SELECT     median %.1f ms\n", b);
                // Above 1 the generation is slower than the bare insert: 30 ms against 20 ms
                // prints 1.50.
                std::printf("  ratio                      %.2f\n", g / b);
                tableRow(QStringLiteral("number tables of four weeks from 300 schedules"), g, b, "ms");
                std::printf("  again over the same range  %.1f ms (nothing to make)\n", repeat);
            }
        }
        module.DisconnectAll();
        frmDB = nullptr;
    }
    return benchExit(rc);
}
