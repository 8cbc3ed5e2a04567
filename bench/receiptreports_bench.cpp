// Receipt report figures on a throw-away cluster with the demo hospital and a month of 10^6 papers
// of twenty cashiers, each paper in its cashier's book: the daily receipt use over the month as its
// window runs it (the procedure's batch, the grouped list and its footers in one report run) against
// the bare grouped SELECT of the same papers; the use query of one holder's books as its window
// runs it against the bare indexed SELECT of the same figures.
//
//   receiptreports_bench [--rounds 5] [--rows 1000000]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "receipts/receiptreports.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitApplicationDefaults();
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 5);
    const int rows = BenchArg(args, "--rows", 1000000);
    BenchCluster cluster(QStringLiteral("kv_receiptreportsbench"), 54393, true);
    if (!cluster.ok()) return 1;
    TfrmDB db;
    try {
        db.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    DialogHook::activate();
    LoginSession.OperatorId = 1;
    LoginSession.HospitalShortName = QStringLiteral("示范一院");

    // papers of October 2026, twenty cashiers, each cashier's papers in one book of his
    ExecSql(QStringLiteral(
        "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00) select 8800 + c, concat('报表员', c), concat('RB', c), 1001, '1'"
        " from generate_series(0, 19) c on conflict do nothing"));
    ExecSql(QStringLiteral(
        "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0, PJFFRQ, YYID00)"
        " select 880000 + c, 1, 8800 + c, 'N', ' ', '00000001', '99999999', '99999999', '20261001', 1 from generate_series(0, 19) c"));
    ExecSql(QStringLiteral(
                "insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, PJXH00, PJLYID, CZY000, CZYXM0, XM0000, XJJE00, YHKJE0, PJZT00,"
                " DYRQ00, DYSJ00, SFDY00, CZYKS0)"
                " select 8800000000 + n, 1, '门诊发票', 8800000000 + n, lpad(n::text, 8, '0'), 880000 + n % 20, 8800 + n % 20,"
                " concat('报表员', n % 20), '病人', (n % 500) * 1.25, (n % 7) * 0.5, case when n % 50 = 0 then '1' else '0' end,"
                " to_char(date '20261001' + (n % 30), 'YYYYMMDD'), to_char(time '08:00' + (n % 36000) * interval '1 second', 'HH24:MI:SS'),"
                " 'Y', 1001 from generate_series(1, %1) n")
                .arg(rows));
    ExecSql(QStringLiteral("Commit"));
    ExecSql(QStringLiteral("analyze SF_PJSYQK"));
    ExecSql(QStringLiteral("Commit"));

    TfrmZYSF_ZYPJQK_RBB000 daily;
    daily.SetUpDefaults();
    daily.edFromDate->setDate(QDate(2026, 10, 1));
    daily.edToDate->setDate(QDate(2026, 10, 31));
    daily.edFromTime->setTime(QTime(0, 0, 0));
    daily.edToTime->setTime(QTime(23, 59, 59));
    const auto report = [&] { daily.BtnQuery->click(); };
    const QString bareGrouped = QStringLiteral(
        "select p.PLMC00, p.CZY000, p.PLBH00, p.PJLYID, min(lpad(p.PJXH00, 30)), max(lpad(p.PJXH00, 30)),"
        " min(p.DYRQ00 || ' ' || p.DYSJ00), max(p.DYRQ00 || ' ' || p.DYSJ00), count(*), sum(SF_PJ_PJJE00(p)),"
        " count(*) filter (where p.PJZT00 = '1'), sum(SF_PJ_PJJE00(p)) filter (where p.PJZT00 = '1')"
        " from SF_PJSYQK p where p.DYRQ00 between '20261001' and '20261031'"
        " and (p.DYRQ00, p.DYSJ00) >= ('20261001', '00:00:00') and (p.DYRQ00, p.DYSJ00) <= ('20261031', '23:59:59')"
        " group by p.PLMC00, p.CZY000, p.PLBH00, p.PJLYID");
    report();
    std::printf("daily receipt use over the month: %d rows, %s papers\n", daily.qryResult->RecordCount(),
                qPrintable(daily.FooterValue(0).toString(0)));
    reportRatio("receipt use daily report: the month (10^6 papers)", perRoundMs(rounds, report),
                perRoundMs(rounds, [&] { bareSelect(db.DBHis.raw(), bareGrouped); }));

    TFrmMZSF_PJSYQKCX use;
    use.show();
    use.edCZY000->setEnterBh(true);
    use.edCZY000->setInputFieldIndex(svBM);
    use.edCZY000->LookupByText(QStringLiteral("RB4"));
    const auto query = [&] { use.BtnQuery->click(); };
    query();
    std::printf("use query of one holder: %d books\n", use.qryBooks->RecordCount());
    const QString bareHolder = QStringLiteral(
        "select k.PJLYID, sum(SF_PJ_PJJE00(p)), count(*) filter (where p.PJZT00 = '1'),"
        " sum(SF_PJ_PJJE00(p)) filter (where p.PJZT00 = '1')"
        " from BM_PJLYQK k join SF_PJSYQK p on p.PJLYID = k.PJLYID where k.PJSYR0 = 8804 group by k.PJLYID");
    reportRatio("receipt use query: one holder's books", perRoundMs(rounds, query),
                perRoundMs(rounds, [&] { bareSelect(db.DBHis.raw(), bareHolder); }));
    return benchExit();
}
