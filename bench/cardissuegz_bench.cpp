// Prints the cost of the identity-card window's similar-patient query, run at every keystroke,
// over 200,000 patients, against the bare indexed select of the same name on the same connection.
//   cardissuegz_bench [--patients N] [--rounds N]
// It starts a throw-away cluster of its own with a database made from database/ and removes it.
#include "benchcluster.h"
#include "cards/cardissuegz.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int patients = 200000, rounds = 2000;
    if (int i = args.indexOf("--patients"); i > 0 && i + 1 < args.size()) patients = args[i + 1].toInt();
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();
    BenchCluster cluster(QStringLiteral("kv_cardissuegzbench"), 54344, false);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    try {
        dm.ConnectMain(p);
        ExecSql("insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费') on conflict do nothing");
        // A name shared by a few patients among many others, each with a card.
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRDYFW, BRMZ00, BRLXDH)"
                               " select 500000 + g, 'S' || g, '病人' || (g % 50000), case when g % 2 = 0 then '男' else '女' end,"
                               " '19900101', 1, '本市', '汉族', '139' || lpad(g::text, 8, '0') from generate_series(1, %1) g")
                    .arg(patients));
        ExecSql(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'SIM' || g, '1', 500000 + g"
                               " from generate_series(1, %1) g")
                    .arg(patients));
        ExecSql("Commit");
        ExecSql("analyze BM_BRXXB0");
        ExecSql("analyze IC_YHXX00");
        ExecSql("Commit");

        const SimilarPatientQuery sq = BuildSimilarPatientQuery("病人1234", "男", "", "", "", "汉族", "本市");
        DbQuery q(&dm.DBHis);
        QElapsedTimer t;
        int rows = 0;
        t.start();
        for (int r = 0; r < rounds; ++r) {
            q.SetSql(sq.sql);
            for (const auto& b : sq.binds) q.Bind(b.first, b.second);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) ++rows;
            q.Close();
        }
        const double window = double(t.nsecsElapsed()) / 1000.0 / rounds;

        QSqlQuery bare(dm.DBHis.raw());
        int bareRows = 0;
        bare.prepare("select BRID00, BRXM00 from BM_BRXXB0 where BRXM00 = ?");
        t.restart();
        for (int r = 0; r < rounds; ++r) {
            bare.addBindValue(QStringLiteral("病人1234"));
            bare.exec();
            while (bare.next()) ++bareRows;
        }
        const double plain = double(t.nsecsElapsed()) / 1000.0 / rounds;
        std::printf("similar patients over %d patients, %d keystrokes: window query %8.1f us (%d rows each),"
                    " bare indexed select %8.1f us (%d rows each), ratio %.2f\n",
                    patients, rounds, window, rows / rounds, plain, bareRows / rounds, plain > 0 ? window / plain : 0.0);
        ExecSql("RollBack");
    } catch (const EDatabaseError& ex) {
        std::fprintf(stderr, "database: %s\n", qPrintable(ex.message()));
        return 1;
    }
    return 0;
}
