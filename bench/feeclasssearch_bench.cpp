// Prints the fee-class change window's name search against a throw-away cluster of its own:
// 200,000 patients, a name held by 3 of them, found from the window (the list's first batch, the
// card check of the patient shown) beside the bare indexed SELECT of the same patients.
//   feeclasssearch_bench [--patients N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/feeclasschange.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int patients = BenchArg(a, "--patients", 200000);
    const int rounds = BenchArg(a, "--rounds", 50);

    BenchCluster cluster(QStringLiteral("kv_fbeditbench"), 54391, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB dataModule;
    dataModule.ConnectMain(p);
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorId = 1;
    DialogHook::activate();

    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;
    QSqlQuery fill(bare);
    auto run = [&fill](const QString& sql) {
        if (!fill.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(fill.lastError().text()));
    };
    // Names repeat every 66,000 patients, so a name names three of them; half are men.
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, MRN000)"
                       " select 200000 + g, 'FB' || g, '病人' || (g % 66000), case when g % 2 = 0 then '男' else '女' end,"
                       " '19800101', 1 + 2 * (g % 2), case when g % 2 = 0 then '0' else 'A' end, 'BA' || g"
                       " from generate_series(1, ") +
        QString::number(patients) + QStringLiteral(") g"));
    run(QStringLiteral("analyze"));
    std::printf("patients %d, rounds %d\n", patients, rounds);

    TfrmZYSF_FBEDIT w;
    w.show();
    QApplication::processEvents();
    const QString name = QStringLiteral("病人12345");
    w.edBRXM00->setText(name);
    int listed = 0;
    const double ms = perRoundMs(rounds, [&] {
        w.Search();
        listed = w.qryPatients->RecordCount();
        ExecSql(QStringLiteral("RollBack"));
        DialogHook::clear();
    });
    // The bare form: the same patients by the name's index, their fee-class and insurance names.
    const QString bareSql = QStringLiteral(
        "select b.BRID00, f.FBMC00, y.YBMC00, b.BRXM00, b.BRXB00, b.BRBLH0, b.BRCSRQ, b.BRZJBH"
        "  from BM_BRXXB0 b left join BM_BRFBB0 f on f.FBBH00 = b.FBBH00"
        "  left join IC_YBBRLB y on y.FBBH00 = b.FBBH00 and y.YBLB00 = b.YBLB00 where b.BRXM00 = :name");
    int bareRows = 0;
    const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, bareSql, {{QStringLiteral("name"), name}}); });
    const int trips = roundTripsOf([&] { w.Search(); });
    ExecSql(QStringLiteral("RollBack"));
    std::printf("name search: %d listed, %d bare rows\n", listed, bareRows);
    sameWork("fee-class change, name search: patients", listed, bareRows);
    reportRatio("fee-class change, name search", ms, bareMs);
    reportFigure("fee-class change, name search: round trips", trips, "");

    // The list statement alone through the data module, and the sex-only first batch.
    TFeeClassSearch s;
    s.name = name;
    TGridQuery q;
    const double listMs = perRoundMs(rounds, [&] {
        BuildFeeClassPatientQuery(s, q);
        q.Open();
        ExecSql(QStringLiteral("RollBack"));
    });
    reportRatio("fee-class change, name search: list alone", listMs, bareMs);
    TFeeClassSearch bySex;
    bySex.sex = QStringLiteral("男");
    int firstBatch = 0;
    const double sexMs = perRoundMs(rounds, [&] {
        BuildFeeClassPatientQuery(bySex, q);
        q.Open();
        firstBatch = q.RecordCount();
        ExecSql(QStringLiteral("RollBack"));
    });
    const QString bareSex = bareSql.left(bareSql.indexOf(QStringLiteral(" where "))) +
                            QStringLiteral(" where b.BRXB00 = :sex order by b.BRID00 limit 201");
    const double bareSexMs = perRoundMs(rounds, [&] { bareSelect(bare, bareSex, {{QStringLiteral("sex"), bySex.sex}}); });
    std::printf("sex alone: %d rows in the first batch\n", firstBatch);
    reportRatio("fee-class change, sex alone: first batch", sexMs, bareSexMs);
    bare.close();
    dataModule.DisconnectAll();
    return benchExit();
}
