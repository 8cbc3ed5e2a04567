// Prints the cost of the identity-card window's similar-patient query, run at every keystroke,
// over 200,000 patients, against the bare indexed select of the same name on the same connection;
// and its save (card, patient and the card fee settled in cash on a numbered receipt, one unit)
// against the same rows written by bare SQL in one transaction.
//   cardissuegz_bench [--patients N] [--rounds N]
// It starts a throw-away cluster of its own with a database made from database/ and removes it.
#include "benchtiming.h"
#include "benchcluster.h"
#include "cards/cardissuegz.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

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
    // Declared after the cluster and therefore destroyed before it, on the early returns too, so
    // the connection closes while its server still exists.
    TfrmDB dm;
    try {
        dm.ConnectMain(p);
        ExecSql("insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费') on conflict do nothing");
        // A name shared by a few patients among many others, each with a card.
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRDYFW, BRMZ00, BRLXDH)"
                               " select 500000 + g, 'S' || g, '病人' || (g % 50000), case when g % 2 = 0 then '男' else '女' end,"
                               " '19900101', 1, '本市', '汉族', '139' || lpad(g::text, 8, '0') from generate_series(1, %1) g")
                    .arg(patients));
        // Patient 500000 + g gets card SIMg, so every seeded patient has exactly one card.
        ExecSql(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'SIM' || g, '1', 500000 + g"
                               " from generate_series(1, %1) g")
                    .arg(patients));
        ExecSql("Commit");
        // Right after a bulk load the planner has no fresh statistics for these tables; without
        // them it could choose a plan that says little about a database in normal use.
        ExecSql("analyze BM_BRXXB0");
        ExecSql("analyze IC_YHXX00");
        ExecSql("Commit");

        // The seeding gives this name to every g with g % 50000 = 1234: with 200,000 patients
        // these are 1234, 51234, 101234 and 151234. All four are even and so 男, and 汉族 and 本市 hold
        // for every seeded row. The query is built once, outside the timed loop.
        const SimilarPatientQuery sq = BuildSimilarPatientQuery("病人1234", "男", "", "", "", "汉族", "本市");
        DbQuery q(&dm.DBHis);
        QElapsedTimer t;
        int rows = 0;
        t.start();
        // Each round stands for one keystroke: the text is set, the values bound, the query opened
        // and every row read, so fetching is part of the time.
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
        // Prepared once, so the loop below pays only for binding, running and reading. It runs on
        // the data module's own connection, which keeps the server session the same for both
        // figures.
        bare.prepare("select BRID00, BRXM00 from BM_BRXXB0 where BRXM00 = ?");
        t.restart();
        for (int r = 0; r < rounds; ++r) {
            bare.addBindValue(QStringLiteral("病人1234"));
            bare.exec();
            while (bare.next()) ++bareRows;
        }
        const double plain = double(t.nsecsElapsed()) / 1000.0 / rounds;
        // The row counts are totals over all rounds, hence the division: 8000 rows in 2000 rounds
        // print as 4 each.
        std::printf("similar patients over %d patients, %d keystrokes: window query %8.1f us (%d rows each),"
                    " bare indexed select %8.1f us (%d rows each), ratio %.2f\n",
                    patients, rounds, window, rows / rounds, plain, bareRows / rounds, plain > 0 ? window / plain : 0.0);
        // Only reads have run since the last Commit, so this ends their transaction and loses
        // nothing.
        ExecSql("RollBack");

        // The save.
        const int saves = 300;
        // Points the setting at item 900, which the next statement adds with a price of 10; the
        // bare SQL further down writes the same item and amount.
        ExecSql("update XT_XTCS00 set VALUE0 = '900' where NAME00 = 'IC_SFDM'");
        ExecSql("insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00) values (900, '诊疗卡工本费', 10) on conflict do nothing");
        // The receipt numbers the saves draw on, from 1000001 to 1999999, far more than the 600
        // saves need. The bare SQL advances this same row by its key, 9001.
        ExecSql("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0)"
                " values (9001, 1, 1, 'Y', '1000001', '1000001', '1999999')");
        // Two cards for each save: GZB1 to GZB300 go to the card-issue rules, GZB301 to GZB600 to
        // the bare SQL, so neither half meets a card the other has used.
        ExecSql(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000) select 'GZB' || g, '0' from generate_series(1, %1) g")
                    .arg(2 * saves));
        ExecSql("Commit");
        DialogHook::activate();
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("基准");
        t.restart();
        for (int i = 1; i <= saves; ++i) {
            CardIssueEntry e;
            // Chooses the variant that settles the card fee in cash. The amount entered below is
            // 0, since the 10 to be paid is the price of the fee item.
            e.variant.settleFeesInCash = true;
            e.name = QStringLiteral("基准");
            e.sex = QStringLiteral("男");
            e.birthDate = QDate(1990, 1, 1);
            e.recordNo = QStringLiteral("GZB%1").arg(i);
            e.cardNo = QStringLiteral("GZB%1").arg(i);
            e.feeClass = QStringLiteral("自费");
            e.accountCategory = QStringLiteral("现金结算");
            e.amountText = QStringLiteral("0");
            // A refused save ends the benchmark, because its shorter path would lower the average.
            if (!SaveCardIssue(e, {}).saved) {
                std::fprintf(stderr, "save refused\n");
                return 1;
            }
        }
        const double save = double(t.nsecsElapsed()) / 1000.0 / saves;
        QSqlQuery b(dm.DBHis.raw());
        t.restart();
        for (int i = saves + 1; i <= 2 * saves; ++i) {
            // The quotes are part of the value, so it can be joined into the SQL as it stands; it
            // serves as both card number and record number.
            const QString card = QStringLiteral("'GZB%1'").arg(i);
            // Eleven statements, each sent by itself. Every currval relies on a nextval earlier in
            // the same session, which fixes the order: patient, charge, receipt, settlement. The
            // charge is first written with JZDH00 0 and gets the real number near the end, when
            // the settlement row exists. The receipt step turns '1000001' into '1000002', padded
            // to seven digits.
            const QStringList sql = {
                "begin",
                "select ZT0000 from IC_YHXX00 where ICKH00 = " + card + " for update",
                "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
                " (nextval('SQ_BM_BRXXB0_BRID00'), " + card + ", '基准', '男', '19900101', 1)",
                "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00) values"
                " (nextval('SQ_SF_BRFY00_DJH000'), currval('SQ_BM_BRXXB0_BRID00'), 0, 10)",
                "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000) values (currval('SQ_SF_BRFY00_DJH000'), 900, 10, 1)",
                "update IC_YHXX00 set ZT0000 = '1', BRID00 = currval('SQ_BM_BRXXB0_BRID00'), ICKJE0 = 10 where ICKH00 = " + card,
                "update BM_PJLYQK set PJDQH0 = lpad((PJDQH0::numeric + 1)::text, 7, '0') where PJLYID = 9001",
                "insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, FZPJH0, PJXH00, BRID00, BRZJE0, ZFJE00) values"
                " (nextval('SQ_SF_PJSYQK_PJH000'), 1, 10, currval('SQ_SF_PJSYQK_PJH000'), 'X', currval('SQ_BM_BRXXB0_BRID00'), 10, 10)",
                "insert into SF_JZB000 (JZDH00, PJH000, BRID00, HJJE00, ZFJE00) values"
                " (nextval('SQ_SF_JZB000_JZDH00'), currval('SQ_SF_PJSYQK_PJH000'), currval('SQ_BM_BRXXB0_BRID00'), 10, 10)",
                "update SF_BRFY00 set JZDH00 = currval('SQ_SF_JZB000_JZDH00') where BRID00 = currval('SQ_BM_BRXXB0_BRID00')",
                "commit"};
            for (const QString& x : sql)
                if (!b.exec(x)) {
                    std::fprintf(stderr, "bare: %s\n", qPrintable(x));
                    return 1;
                }
        }
        const double bareSave = double(t.nsecsElapsed()) / 1000.0 / saves;
        std::printf("identity-card window save, %d saves: through the card-issue rules %8.1f us, bare SQL %8.1f us"
                    ", ratio %.2f\n",
                    saves, save, bareSave, bareSave > 0 ? save / bareSave : 0.0);
        tableRow(QStringLiteral("identity-card window save vs bare SQL"), save, bareSave, "us");
    } catch (const EDatabaseError& ex) {
        std::fprintf(stderr, "database: %s\n", qPrintable(ex.message()));
        return 1;
    }
    return benchExit();
}
