// What the charge-item picker costs over 50,000 generated items, each case against the bare SELECT
// of the same statement and rows on the same connection, each list scrolled to its end against its
// whole statement and its slowest batch against its first, and what repricing a 300-row grid costs.
//   feeentry_bench [--runs N] [--plans]
// Makes a cluster and a demo database of its own (benchcluster.h).
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/chargeitempicker.h"
#include "charging/feeentrymodel.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times f alone: before runs ahead of the clock in each run, to put back the state that f changes.
// The result is the middle of the sorted times, the 8th of 15; with an even count it is the upper
// of the two middle ones, the 3rd of 4. runs must be at least 1, since an empty list has no middle
// element.
double medianMs(int runs, const std::function<void()>& f, const std::function<void()>& before = {}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The server's plan of a statement with its values, when --plans is given.
void printPlan(DbConnection& db, const QString& sql, const DbBinds& binds) {
    // EXPLAIN ANALYZE really executes the statement, so the plan shows actual row counts. A
    // statement that cannot be explained prints its error and the benchmark carries on.
    try {
        const DbResult r = db.execute(QStringLiteral("explain (analyze, costs off, timing off) ") + sql, binds, true);
        for (const auto& row : r.rows) std::printf("      %s\n", qPrintable(row.value(0).toString()));
    } catch (const EDatabaseError& e) {
        std::printf("      (%s)\n", qPrintable(e.message()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, which is when Qt chooses its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialogHook::activate();
    int runs = 15;
    const QStringList args = app.arguments();
    // Index 0 is the program's own name, hence i > 0. Without a value after --runs the default of
    // 15 stays.
    if (const int i = static_cast<int>(args.indexOf("--runs")); i > 0 && i + 1 < args.size()) runs = args[i + 1].toInt();
    const bool plans = args.contains(QStringLiteral("--plans"));

    BenchCluster cluster(QStringLiteral("kv_febench"), 54341, true);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    try {
        dm.ConnectMain(p);
        // 50,000 items in eight categories; every item priced for self-pay patients, every second one
        // for centre "A" and every fifth for centre "B" with other patient categories and fee classes.
        ExecSql(
            "insert into BM_YYSFXM (SFXMID, BH0000, XH0000, XMMC00, SFJE00, PYSM00, WBSM00, YBFPXM, YBFPMC, GJBM00, LSCL00, JSXM00) "
            "select 100000 + i, lpad((i % 8 + 1)::text, 2, '0') || lpad(i::text, 6, '0'), i, '生成项目' || i, i % 500 + 0.5, "
            "upper(translate(substr(md5(i::text), 1, 6), '0123456789', 'ghijklmnop')), "
            "upper(translate(substr(md5(i::text), 7, 5), '0123456789', 'qrstuvwxyz')), lpad((i % 8 + 1)::text, 2, '0'), "
            "'费用' || (i % 8 + 1), 'G' || lpad((i % 1000)::text, 6, '0') || 'XX', 'LS' || lpad((i % 200)::text, 4, '0'), "
            "(i % 3)::text from generate_series(1, 50000) i");
        // One self-pay price for each of the 50,000 items, every seventh marked 'Y'.
        ExecSql("insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00, SFYBXM) "
                "select 100000 + i, '0', '0', 1, 1, case when i % 7 = 0 then 'Y' else 'N' end from generate_series(1, 50000) i");
        // The series steps by 2, which adds 25,000 prices; the one below steps by 5 and adds
        // 10,000. Item 100010 therefore has three prices, and a search that does not narrow by
        // category can return it more than once.
        ExecSql("insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00) "
                "select 100000 + i, 'A', '1', 3, 0.2 from generate_series(2, 50000, 2) i");
        ExecSql("insert into BM_SFXMJG (SFXMID, YBZXLB, YBBRLB, FBBH00, ZFBL00) "
                "select 100000 + i, 'B', '11', 2, 0.5 from generate_series(5, 50000, 5) i");
        // Committed rows are visible to every connection: the timings run on DBHis, the plans on
        // DBShort.
        ExecSql("Commit");
        // Fresh statistics keep the planner from choosing plans for tables it still believes to be
        // nearly empty.
        ExecSql("analyze BM_YYSFXM");
        ExecSql("analyze BM_SFXMJG");
        ExecSql("Commit");
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // The Qt handle beneath DBHis. The bare SELECTs share its session, so the ratios show the cost
    // of the layers above it and not a difference between connections.
    QSqlDatabase raw = dm.DBHis.raw();

    std::printf("charge-item picker, 50,000 items, median of %d runs (ms; ratio to the bare SELECT)\n", runs);
    struct Case {
        const char* name;
        const char* iptdrt;
        const char* typed;
        bool material;
    };
    const Case cases[] = {
        {"list on opening, no filter      ", "Y", "", false},
        {"keystroke, pinyin prefix \"AB\"   ", "Y", "AB", false},
        {"keystroke, pinyin anywhere \"AB\" ", "N", "AB", false},
        {"keystroke, code prefix \"03\"     ", "Y", "03", false},
        {"prefix \"AB\", material, 50 rows  ", "Y", "AB", true},
    };
    for (const Case& c : cases) {
        // The parameters are global and carry over from case to case, so each case sets all three
        // before it builds its picker.
        LoadedParameters.IPTDRT = c.iptdrt;
        // A typed text starting with 0 is taken as a code: "03" selects 编码, while "AB" and the
        // empty text select 拼音码.
        LoadedParameters.FZSRF0 = QString::fromLatin1(c.typed).startsWith(u'0') ? QStringLiteral("编码") : QStringLiteral("拼音码");
        LoadedParameters.SF_LSCLSFXZ = c.material ? "Y" : "N";
        TfrmMZSF_ShowAllSFXMMC picker;
        picker.FeeClass = "1";
        picker.SetYBBRLB("0");
        // The rows copy the formats of the generated items, so the material data has something to
        // match. Row 1 becomes G000020XX, LS0001 and item 100020. The G numbers run from 0 to 980
        // in steps of 20, all within the 1,000 codes generated.
        if (c.material)
            for (int r = 0; r < 50; ++r)
                picker.Context.rows.append(FeeRowMaterial{QStringLiteral("G%1XX").arg(r * 20, 6, 10, QChar(u'0')),
                                                          QStringLiteral("LS%1").arg(r, 4, 10, QChar(u'0')),
                                                          r % 2 ? QStringLiteral("0") : QStringLiteral("1"),
                                                          QString::number(100000 + r * 20)});
        picker.LoadItems("0");
        if (c.material) {
            // The material data is read once per opening, when the picker shows.
            picker.show();
            // Delivers the pending show events now, so that what they trigger is not charged to
            // the first timed run.
            QApplication::processEvents();
        }
        int rows = 0;
        // One keystroke: the text grows by its last character.
        const QString typed = QString::fromLatin1(c.typed);
        const double own = medianMs(
            runs,
            [&] {
                // With nothing typed there is no keystroke to imitate, so the case times a full
                // reload of the list.
                if (typed.isEmpty()) picker.LoadItems("0");
                else picker.SearchEdit()->setText(typed);
                rows = picker.Query()->RecordCount();
            },
            [&] {
                // Takes the text back to "A" before each run that types "AB". Setting a text the
                // edit already holds changes nothing, so without this step only the first run
                // would search.
                if (!typed.isEmpty()) picker.SearchEdit()->setText(typed.left(typed.size() - 1));
            });
        // The rows the list shows first: the picker's first batch, its statement run bare.
        const QString sql = picker.Query()->LastFetchSql();
        // Both copies are taken before any FetchMore, after which LastFetchSql and LastFetchParams
        // describe a later batch.
        const DbBinds binds = picker.Query()->LastFetchParams();
        int bareRows = 0;
        const double bare = medianMs(runs, [&] { bareRows = bareSelect(raw, sql, binds); });
        // The same statement through the data module, without the window.
        const double module = medianMs(runs, [&] { (void)dm.DBHis.execute(sql, binds, true); });
        std::printf("  %s %6d rows  picker %8.2f  bare %8.2f  ratio %5.2f  (module %6.2f)\n", c.name, rows, own, bare,
                    own / bare, module);
        // the bare first batch reads one row more where more follow, as the picker's statement does
        sameWork(qPrintable(QStringLiteral("charge-item picker %1: first batch").arg(QString::fromUtf8(c.name).trimmed())), rows,
                 picker.Query()->CanFetchMore() ? bareRows - 1 : bareRows);
        tableRow(QStringLiteral("charge-item picker %1").arg(QString::fromUtf8(c.name).trimmed()), own, bare, "ms");
        if (plans) {
            std::printf("    first batch:\n");
            printPlan(dm.DBShort, sql, binds);
            if (picker.Query()->CanFetchMore()) {
                // Moves the list to its second batch so that the plan printed next belongs to that
                // batch. The Open() in the scrolling runs below starts again from the first.
                picker.Query()->FetchMore();
                std::printf("    next batch:\n");
                printPlan(dm.DBShort, picker.Query()->LastFetchSql(), picker.Query()->LastFetchParams());
            }
        }
        // Every row of the search: the list scrolled to its end, against the whole statement bare;
        // and each run's slowest batch after the first against its first.
        int all = 0;
        // One entry for each run, so the first batch and the slowest later batch each get a median
        // of their own.
        std::vector<double> firstMs, slowestMs;
        int firstRows = 0, slowestRows = 0;
        // At most five runs, since each one reads the complete result; a smaller --runs still
        // applies.
        const double whole = medianMs(std::min(runs, 5), [&] {
            QElapsedTimer t;
            t.start();
            // Reopening drops what the previous run scrolled to, so every run starts with the
            // first batch.
            picker.Query()->Open();
            firstMs.push_back(t.nsecsElapsed() / 1e6);
            firstRows = picker.Query()->RecordCount();
            // Stays 0 when the first batch already holds everything; the batch comparison is not
            // printed in that case.
            double slowest = 0;
            while (picker.Query()->CanFetchMore()) {
                const int before = picker.Query()->RecordCount();
                // Restarted right before the fetch, so the counting and comparing between batches
                // stays out of the batch time.
                t.restart();
                picker.Query()->FetchMore();
                const double ms = t.nsecsElapsed() / 1e6;
                if (ms > slowest) {
                    slowest = ms;
                    // The growth of the list is the size of this batch. The printed size comes
                    // from the last run, while the printed time is the median over the runs.
                    slowestRows = picker.Query()->RecordCount() - before;
                }
            }
            slowestMs.push_back(slowest);
            all = picker.Query()->RecordCount();
        });
        std::sort(firstMs.begin(), firstMs.end());
        std::sort(slowestMs.begin(), slowestMs.end());
        const double firstBatch = firstMs[firstMs.size() / 2];
        const double slowestBatch = slowestMs[slowestMs.size() / 2];
        // Sql() is the search without the limits of a batch. Wrapping it lets one outer sort on
        // the four key columns order the whole result, and it needs Params(), not the parameters
        // of the last fetch.
        const QString wholeSql = QStringLiteral("select * from (%1) kv_page order by BH0000, SFXMID, YBBRLB, FBBH00")
                                     .arg(picker.Query()->Sql());
        int wholeRows = 0;
        const double wholeBare = medianMs(std::min(runs, 5), [&] { wholeRows = bareSelect(raw, wholeSql, picker.Query()->Params()); });
        // The scrolled list holds every row of the statement once: no batch skipped or repeated one.
        sameWork(qPrintable(QStringLiteral("charge-item picker %1: rows scrolled").arg(QString::fromUtf8(c.name).trimmed())), all,
                 wholeRows);
        {
            // Equal counts would not reveal one row skipped and another repeated, so the keys
            // themselves are compared. Both sides must use the same columns, order and separator.
            // concat_ws leaves out a NULL while join keeps every field, so the key columns are
            // expected to be filled.
            const QString keyColumns = QStringLiteral("BH0000|SFXMID|YBBRLB|FBBH00");
            QList<int> at;
            // The column positions are looked up once here instead of for every row of the list.
            for (const QString& k : keyColumns.split(u'|')) at << picker.Query()->FieldIndex(k);
            QStringList scrolled;
            for (int r = 0; r < picker.Query()->RecordCount(); ++r) {
                QStringList key;
                for (const int f : at) key << picker.Query()->Field(r, f).AsString();
                scrolled << key.join(u'|');
            }
            sameKeys(qPrintable(QStringLiteral("charge-item picker %1: every row scrolled").arg(QString::fromUtf8(c.name).trimmed())),
                     scrolled,
                     bareColumn(raw, QStringLiteral("select concat_ws('|', BH0000, SFXMID, YBBRLB, FBBH00) from (%1) kv_keys").arg(wholeSql),
                                picker.Query()->Params()));
        }
        // the whole statement once through the data module, rows read as the grid keeps them
        const double wholeModule = medianMs(std::min(runs, 5), [&] { (void)dm.DBHis.execute(wholeSql, picker.Query()->Params(), true); });
        if (all == rows)
            std::printf("    (the first batch holds every row)\n");
        else
            std::printf("  %s %6d rows  scrolled to the end %8.2f  bare %8.2f  ratio %5.2f  (module %6.2f)\n",
                        "  every row of it              ", all, whole, wholeBare, whole / wholeBare, wholeModule);
        // Only for a list with more than one batch; otherwise these lines would repeat the first
        // batch's figures.
        if (all != rows) {
            tableRow(QStringLiteral("charge-item picker %1, scrolled to the end").arg(QString::fromUtf8(c.name).trimmed()), whole,
                     wholeBare, "ms");
            tableRow(QStringLiteral("charge-item picker %1, the whole statement through the data module").arg(QString::fromUtf8(c.name).trimmed()),
                     wholeModule, wholeBare, "ms");
            std::printf("  %s slowest batch after the first %8.2f (%d rows)  first %8.2f (%d rows)  ratio %5.2f\n",
                        "  its batches                  ", slowestBatch, slowestRows, firstBatch, firstRows,
                        slowestBatch / firstBatch);
            tableRow(QStringLiteral("charge-item picker %1, slowest batch against the first").arg(QString::fromUtf8(c.name).trimmed()),
                     slowestBatch, firstBatch, "ms");
        }
        picker.hide();
    }
    // Ends a transaction the picker's reads may have left open on DBHis; there is nothing to keep
    // from them.
    if (dm.DBHis.inTransaction()) ExecSql("RollBack");

    FeeEntryModel model;
    for (int r = 1; r <= 300; ++r) {
        // The model already starts with row 1, so only the later rows are appended.
        if (r > 1) model.rows.AppendRow();
        model.rows.SetCell(FeeCol::Name, r, QStringLiteral("项目%1").arg(r));
        // Row 100 gets the price 3.12345 (100 % 97 = 3) and quantity 1. Five decimals make the
        // amounts need rounding.
        model.rows.SetCell(FeeCol::Price, r, QString::number(r % 97 + 0.12345, 'f', 5));
        model.rows.SetCell(FeeCol::Qty, r, QString::number(r % 5 + 1));
        // Every third row has the ratio 1, the others 0.2.
        model.rows.SetHidden(FeeHid::Ratio, r, r % 3 ? "0.2" : "1");
        model.rows.SetHidden(FeeHid::InvoiceItemName, r, QStringLiteral("费用%1").arg(r % 12));
        if (r % 4 == 0) {
            // Every fourth row belongs to a document, and the integer division pairs them: rows 8
            // and 12 share CF1, rows 96 and 100 share CF12. Row 4 is alone in CF0.
            model.rows.SetCell(FeeCol::DocNo, r, QStringLiteral("CF%1").arg(r / 8));
            model.rows.SetHidden(FeeHid::DocKind, r, "0");
        }
        // SplitRowAmount takes no row argument, so the current row has to be set first.
        model.CurrentRow = r;
        model.SplitRowAmount();
    }
    // Both are switched on so that the timing includes the slots and the breakdown line named in
    // the printed result.
    model.settings.creditCeilingOn = model.settings.breakdownVisible = true;
    // At least 50 runs whatever --runs says, because a single call is short. CurrentRow is still
    // 300, the last row filled.
    const double price = medianMs(std::max(runs, 50), [&] { model.PriceRow(); });
    std::printf("PriceRow over 300 rows (with slots and the breakdown line): %.3f ms\n", price);
    return benchExit();
}
