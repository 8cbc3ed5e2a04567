// Prints the time of the card operations window's query (every mode's search, the re-issue's list
// of patients without a card included) and of the patient finder's search over 200,000 patients and
// 250,000 cards, each beside the bare indexed SELECT of the same rows on the same connection, and
// the time to the first rows with every field empty.
//   cardoperations_bench [--rounds N]
// It starts a throw-away cluster of its own with a database made from database/ and removes it.
#include "benchcluster.h"
#include "benchtiming.h"
#include "cards/cardoperations.h"
#include "cards/patientedit.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <cstdio>

namespace {

// Opens the query as the window builds it; the rows of its first batch.
int openCards(const QString& mode, const TCardSearch& s) {
    // The query object lives only for this call, so each timed round builds, opens and closes a
    // query of its own and nothing fetched in one round is left for the next.
    TGridQuery q;
    BuildCardQuery(CardOperationModeFor(mode), s, q);
    q.Open();
    // The count is taken right after Open, with no further fetching; the bare selects carry limit
    // 200 so that they stop at the same number of rows.
    return q.RecordCount();
}

}  // namespace

// Fills the cluster, then times two groups of searches against bare selects: the card query
// through openCards and the patient search through a TfrmMZSF_SearchPerson window. Each case
// fetches the same rows both ways, prints the ratio, compares the row counts and rolls back. An
// EDatabaseError anywhere in the fill or the searches ends the run with exit code 1.
int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first;
    // with it the window widgets work on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    int rounds = 50;
    // indexOf gives -1 when the option is absent, and the second test keeps args[i + 1] inside the
    // list, so a "--rounds" at the very end leaves the default of 50.
    if (int i = args.indexOf("--rounds"); i > 0 && i + 1 < args.size()) rounds = args[i + 1].toInt();
    BenchCluster cluster(QStringLiteral("kv_cardopsbench"), 54347, false);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    DialogHook::activate();
    try {
        dm.ConnectMain(p);
        // Only classes 1 and 3 are needed: the patients below get 3 when their number divides by
        // 10 and 1 otherwise. Rows the new database already holds are kept.
        ExecSql("insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费'), (3, '医保') on conflict do nothing");
        // 200,000 patients: names from a small set of family and given names, record numbers and
        // identity numbers by number; 250,000 cards, one to two per patient, a fifth without.
        ExecSql("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRZJBH, JKRQ00)"
                " select g, 'MZ' || lpad(g::text, 10, '0'),"
                " (array['张','王','李','赵','陈','杨','黄','周'])[1 + g % 8] || (array['伟','芳','娜','敏','静','强','磊','洋','艳','军'])[1 + (g / 8) % 10] || (g % 97)::text,"
                " case when g % 2 = 0 then '男' else '女' end, '19800101', case when g % 10 = 0 then 3 else 1 end,"
                " '4401' || lpad(g::text, 14, '0'), to_char(date '2020-01-01' + (g % 2000), 'YYYYMMDD')"
                " from generate_series(1, 200000) g");
        // 7 and 160000 share no factor, so the first 160,000 cards reach each patient from 1 to
        // 160000 once and the other 90,000 cards are second ones. Patients 160001 to 200000 have
        // no card, which gives the re-issue list its rows. Three cards in five are in state '1',
        // one in state '2' and one in state '3'.
        ExecSql("insert into IC_YHXX00 (ICKH00, KMH000, ZT0000, BRID00, ICKLB0)"
                " select '10000' || lpad(g::text, 8, '0'), 'M' || g, (array['1','1','1','2','3'])[1 + g % 5], 1 + (g * 7) % 160000, '0'"
                " from generate_series(1, 250000) g");
        // Without fresh statistics the planner would guess the sizes of the tables just filled,
        // and the timings would show poor plans instead of the queries.
        ExecSql("analyze");
        // The rollback after each case would otherwise throw the whole fill away at the first one.
        ExecSql("Commit");
        QSqlDatabase raw = dm.DBHis.raw();
        std::printf("card operations and patient finder over 200,000 patients and 250,000 cards, %d rounds\n", rounds);

        // A case pairs the window's search with a hand-written select of the same rows. When one
        // side changes the other must follow, or the row counts part and the ratio compares
        // different work.
        struct Case {
            const char* what;
            const char* mode;
            TCardSearch search;
            QString bare;
            DbBinds binds;
        };
        // The search values follow from the fill. 张伟1 needs a number that divides by 80 and leaves
        // 1 when divided by 97: 4560 is the first, then every 7,760th, 26 patients in all.
        // MZ00000012 leaves two of the ten digits open, so it covers patients 1200 to 1299.
        // 44010000000001 leaves four open, patients 10000 to 19999, far more than the 200 rows
        // fetched.
        const Case cases[] = {
            {"loss, by name", "就诊卡挂失", {"张伟1", "", "", "", "", ""},
             "select c.*, p.BRXM00 from IC_YHXX00 c join BM_BRXXB0 p on p.BRID00 = c.BRID00 where c.ZT0000 = '1' and p.BRXM00 = :n"
             " order by c.ICKH00 limit 200",
             {{"n", "张伟1"}}},
            {"void, by record-number prefix", "就诊卡作废", {"", "", "MZ00000012", "", "", ""},
             "select c.*, p.BRXM00 from IC_YHXX00 c join BM_BRXXB0 p on p.BRID00 = c.BRID00 where c.ZT0000 in ('1','2')"
             " and p.BRBLH0 like :b order by c.ICKH00 limit 200",
             {{"b", "MZ00000012%"}}},
            {"restore, by identity-number prefix", "就诊卡恢复", {"", "", "", "44010000000001", "", ""},
             "select c.*, p.BRXM00 from IC_YHXX00 c join BM_BRXXB0 p on p.BRID00 = c.BRID00 where c.ZT0000 = '2'"
             " and p.BRZJBH like :z order by c.ICKH00 limit 200",
             {{"z", "44010000000001%"}}},
            {"change, every field empty (first rows)", "就诊卡换卡", {},
             "select c.*, p.BRXM00 from IC_YHXX00 c join BM_BRXXB0 p on p.BRID00 = c.BRID00 where c.ZT0000 in ('1','2')"
             " order by c.ICKH00 limit 200",
             {}},
            {"re-issue, by name", "就诊卡补卡", {"王芳3", "", "", "", "", ""},
             "select p.* from BM_BRXXB0 p where p.BRXM00 = :n and not exists (select 1 from IC_YHXX00 c where c.BRID00 = p.BRID00"
             " and c.ZT0000 in ('1','2')) order by p.BRID00 limit 200",
             {{"n", "王芳3"}}},
            {"re-issue, every field empty (first rows)", "就诊卡补卡", {},
             "select p.* from BM_BRXXB0 p where not exists (select 1 from IC_YHXX00 c where c.BRID00 = p.BRID00"
             " and c.ZT0000 in ('1','2')) order by p.BRID00 limit 200",
             {}},
        };
        for (const Case& c : cases) {
            int rows = 0;
            // The lambda writes to rows by reference, so the count of the last round is still
            // there for the label and the comparison.
            const double ms = perRoundMs(rounds, [&] { rows = openCards(QString::fromUtf8(c.mode), c.search); });
            int bareRows = 0;
            const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(raw, c.bare, c.binds); });
            char label[160];
            std::snprintf(label, sizeof label, "QueryCards %s (%d rows)", c.what, rows);
            reportRatio(label, ms, bareMs);
            sameWork(label, rows, bareRows);
            // Ends the transaction the selects ran in, so the next case doesn't start inside it.
            ExecSql("RollBack");
        }

        // The finder's person search, through the window.
        LoadedParameters.SF_SFXMYBJK = "N";
        TfrmMZSF_SearchPerson finder;
        finder.SetMode(QStringLiteral("修改病人信息"));
        // Tab indexes count from 0, so this is the second page.
        finder.tabs->setCurrentIndex(1);
        // The name prefix matches numbers that leave 28 when divided by 80, 2,500 patients before
        // the card condition, so the limit of 200 matters there. The record-number prefix leaves
        // one digit open and matches only patients 12340 to 12349. Both bare selects keep only
        // patients with a card in state '1'.
        const struct { const char* what; const char* name; const char* record; QString bare; DbBinds binds; } finds[] = {
            {"name prefix", "陈敏", "",
             "select p.* from BM_BRXXB0 p where p.BRXM00 like :n and exists (select 1 from IC_YHXX00 c where c.BRID00 = p.BRID00"
             " and c.ZT0000 = '1') order by p.BRID00 limit 200",
             {{"n", "陈敏%"}}},
            {"record-number prefix", "", "MZ000001234",
             "select p.* from BM_BRXXB0 p where p.BRBLH0 like :b and exists (select 1 from IC_YHXX00 c where c.BRID00 = p.BRID00"
             " and c.ZT0000 = '1') order by p.BRID00 limit 200",
             {{"b", "MZ000001234%"}}},
        };
        for (const auto& f : finds) {
            // Both fields are set for each case, so no text from the case before narrows the
            // search. This is done outside the timed part, which covers FindPatients alone.
            finder.edBRXM00->setText(QString::fromUtf8(f.name));
            finder.edBRBLH0->setText(QString::fromUtf8(f.record));
            const double ms = perRoundMs(rounds, [&] { finder.FindPatients(); });
            // The finder keeps its result in qryPatients, so the count can be read after the
            // timing; it is that of the last round.
            const int rows = finder.qryPatients->RecordCount();
            int bareRows = 0;
            const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(raw, f.bare, f.binds); });
            char label[160];
            std::snprintf(label, sizeof label, "FindPatients %s (%d rows)", f.what, rows);
            reportRatio(label, ms, bareMs);
            sameWork(label, rows, bareRows);
            ExecSql("RollBack");
        }
    } catch (const EDatabaseError& ex) {
        std::fprintf(stderr, "database: %s\n", qPrintable(ex.message()));
        return 1;
    }
    return benchExit();
}
