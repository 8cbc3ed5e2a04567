// Prints the set-up time of the registration window (FormShow) with its round trips, and the
// attendance statistics over a year of records against the bare grouped SELECT of the same
// selection, in a throw-away cluster with the demo hospital.
//   registration_bench [rounds]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "registration/attendance.h"
#include "registration/registrationwindow.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    BenchCluster cluster(QStringLiteral("kv_registration_bench"), 54343, true);
    if (!cluster.ok()) return 1;
    int rc = 0;
    {
        TfrmDB module;
        frmDB = &module;
        DbParams p = DbParams::fromServerName(cluster.serverName());
        p.user = QStringLiteral("postgres");
        module.ConnectMain(p);
        LoginSession.OperatorId = 1;
        LoginSession.HospitalId = QStringLiteral("001");

        // FormShow: the window built once, its set-up run again each round.
        auto* w = new TfrmMZSF_BRGH00;
        const quint64 before = DbConnection::StatementCount();
        w->FormShow();
        const quint64 trips = DbConnection::StatementCount() - before;
        const double show = perRoundMs(rounds, [&] { w->FormShow(); });
        std::printf("registration window FormShow                 %9.3f ms   %llu statements\n", show,
                    static_cast<unsigned long long>(trips));
        delete w;
        ExecSql(QStringLiteral("RollBack"));

        // A year of attendance: 300 doctors, two clinics a day.
        QSqlQuery q(module.DBShort.raw());
        if (!q.exec("insert into SF_YSCZXX (GHHBID, GHKSBH, GHYSBH, GHLBMC, GHMZSJ, TZBZ00, QRBZ00)"
                    " select 5000000 + row_number() over (), (array[2101,2102,2201,2202])[1 + i % 4],"
                    " (array[201,202,203,204,205,206])[1 + i % 6], '普通门诊', to_char(date '2031-01-01' + d, 'YYYYMMDD'),"
                    " case when (i + d) % 17 = 0 then '1' else '0' end, 'Y'"
                    " from generate_series(0, 364) d cross join generate_series(1, 600) i") ||
            !q.exec("analyze SF_YSCZXX")) {
            std::fprintf(stderr, "registration_bench: %s\n", qPrintable(q.lastError().text()));
            rc = 1;
        } else {
            TGridQuery stats;
            const double view = perRoundMs(std::max(1, rounds / 4), [&] {
                TAttendance::LoadStatistics(stats, QStringLiteral("20310101"), QStringLiteral("20311231"), {}, {});
            });
            const double bare = perRoundMs(std::max(1, rounds / 4), [&] {
                q.exec("select GHKSBH, GHYSBH, count(*), count(*) filter (where TZBZ00 <> '1') from SF_YSCZXX"
                       " where GHMZSJ between '20310101' and '20311231' and QRBZ00 = 'Y' group by GHKSBH, GHYSBH");
                while (q.next()) {
                }
            });
            std::printf("attendance statistics, %d groups of 219000 records\n", stats.RecordCount());
            reportRatio("  the window's query with names and rate texts", view, bare);
        }
        ExecSql(QStringLiteral("RollBack"));
        module.DisconnectAll();
        frmDB = nullptr;
    }
    return rc;
}
