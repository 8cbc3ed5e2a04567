// Prints the registration finder's and the registration query's figures against a throw-away
// cluster of its own: a year of registrations (500,000 of 200,000 patients) with their fee
// documents; the finder by registration number, record number, name and a day, and the query
// (with its count row and fee totals) over a day and a week, each beside the bare indexed SELECT of
// the same registrations, with the round trips of each. Each way also checks that the window lists
// exactly the bare statement's registrations (and fee total), shows whether a plan reads a filled
// table whole, and times the window's own statement sent bare (the server's part of its time).
//   registrationquery_bench [--visits N] [--patients N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "registration/registrationfinderwindow.h"
#include "registration/registrationquery.h"
#include "registration/registrationquerywindows.h"
#include "foundation/ui/dbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {
// Whether the window listed exactly the registrations the bare statement finds (by GHID00).
void reportSameRows(const char* what, QStringList listed, QStringList bare) {
    // Sorted first because the window and the bare statement need not return rows in the same
    // order. Equal lists then mean the same ids, each the same number of times.
    listed.sort();
    bare.sort();
    if (listed == bare) {
        std::printf("%s: the window lists the bare statement's %lld registrations\n", what, static_cast<long long>(bare.size()));
        return;
    }
    // These counts look only at whether an id is present. If the lists differ just in repeats,
    // such as 5, 5 against 5, both counts are 0 and the run still fails. The search is linear for
    // each id, a cost paid only on a mismatch.
    int onlyListed = 0, onlyBare = 0;
    for (const QString& id : listed) onlyListed += bare.contains(id) ? 0 : 1;
    for (const QString& id : bare) onlyBare += listed.contains(id) ? 0 : 1;
    std::printf("%s: DIFFERENT ROWS: %d only in the window, %d only bare\n", what, onlyListed, onlyBare);
    ++benchBareFaults();  // not the same work: the run fails
}

// The registrations a list holds, its count row left out.
QStringList listedIds(const TGridQuery& q) {
    // The count row is known by the text 合计数 in its GHH000 column. Left in, it would add an entry
    // that the bare statement never returns.
    QStringList ids;
    for (int r = 0; r < q.RecordCount(); ++r)
        if (q.DisplayText(r, QStringLiteral("GHH000")) != QStringLiteral("合计数")) ids << q.DisplayText(r, QStringLiteral("GHID00"));
    return ids;
}

// The filled tables a statement reads whole, from its plan for the values it
// bound (the dictionaries are small and read whole anyway).
void reportScans(QSqlDatabase bare, const char* what, const QString& sql, const DbBinds& binds) {
    // In lower case because PostgreSQL folds unquoted names and prints them so in a plan.
    static const QStringList filled = {"bm_brxxb0", "sf_brxxb0", "sf_brfy00", "sf_pjsyqk", "ic_yhxx00"};
    QStringList scans;
    // Plain explain plans the statement without running it, so this adds no execution to the
    // figures.
    for (const QString& line : bareColumn(bare, QStringLiteral("explain ") + sql, binds)) {
        // Also matches a "Parallel Seq Scan on" line, since the searched text is part of it.
        const qsizetype at = line.indexOf(QLatin1String("Seq Scan on "));
        if (at < 0) continue;
        // 12 is the length of "Seq Scan on ". From "-> Seq Scan on sf_brxxb0 r (cost=" the rest
        // begins "sf_brxxb0 r", and the part before the first blank is the table. A table scanned
        // twice in one plan is listed twice.
        const QString table = line.mid(at + 12).section(u' ', 0, 0);
        if (filled.contains(table)) scans << table;
    }
    std::printf("%s: plan %s\n", what,
                scans.isEmpty() ? "reads the filled tables by index" : qPrintable(QStringLiteral("scans ") + scans.join(QStringLiteral(", "))));
}
}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int visits = BenchArg(a, "--visits", 500000);
    const int patients = BenchArg(a, "--patients", 200000);
    const int rounds = BenchArg(a, "--rounds", 20);

    BenchCluster cluster(QStringLiteral("kvbench"), 55533, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB dataModule;
    dataModule.ConnectMain(p);
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorId = 3;
    // Messages are recorded instead of waiting for a click, which would otherwise stop the run
    // inside a timed round.
    DialogHook::activate();

    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;
    QSqlQuery fill(bare);
    // A failing statement is printed and the fill goes on, so look at stderr before reading the
    // figures.
    auto run = [&fill](const QString& sql) {
        if (!fill.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(fill.lastError().text()));
    };
    const QString n = QString::number(patients), v = QString::number(visits);
    // Patient g gets id 100000 + g, record number B and g, and name 病人 and g. The search values
    // further down are derived from this numbering, so the two must change together.
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00)"
                       " select 100000 + g, 'B' || g, '病人' || g, case when g % 2 = 0 then '男' else '女' end, '19800101', 1, '0'"
                       " from generate_series(1, ") + n + QStringLiteral(") g"));
    // a year of registrations spread over the day's hours, the newest numbers the most recent
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, SFYY00,"
                       " GHYXTS, FBBH00, GHY000, GHYXM0, SFCZ00, GHJE00, GHFZJE, PJH000)"
                       " select 1000000 + g, lpad((1000000 + g)::text, 12, '0'), 100001 + (g::bigint * 7919) % ") + n +
        QStringLiteral(", case when g % 5 = 0 then '1' else '0' end, to_char(current_date - ((") + v +
        QStringLiteral(" - g) * 365 / ") + v +
        QStringLiteral("), 'YYYYMMDD'), to_char(time '07:30' + (g % 600) * interval '1 minute', 'HH24:MI:SS'),"
                       " case when g % 2 = 0 then 2001 else 2002 end, '1', case when g % 50 = 0 then '0' else '1' end, 'N', 1, 1,"
                       " 3, '演示挂号员', '0', 6, 6, 3000000 + g from generate_series(1, ") + v + QStringLiteral(") g"));
    // Cards go to patients 100001 to 150000, a quarter of the default 200,000.
    run(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'BV' || g, '1', 100000 + g from generate_series(1, 50000) g"));
    // every registration's fee document and receipt; a fifth has a second document of other fees
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, GHFYBZ)"
                       " select 2000000 + g, 100001 + (g::bigint * 7919) % ") + n +
        QStringLiteral(", 2000000 + g, 1000000 + g, 6, lpad((1000000 + g)::text, 12, '0'), 0, 'Y' from generate_series(1, ") + v +
        QStringLiteral(") g"));
    // Every fifth registration gets a second document of 35.5, so its fees total 41.5 where the
    // others have 6. Numbers start above 9000000 to stay clear of the first documents at 2000000 +
    // g, which holds up to about 7 million visits.
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, GHFYBZ)"
                       " select 9000000 + g, 100001 + (g::bigint * 7919) % ") + n +
        QStringLiteral(", 0, 1000000 + g, 35.5, lpad((1000000 + g)::text, 12, '0'), 0, 'N' from generate_series(5, ") + v +
        QStringLiteral(", 5) g"));
    // PJH000 is 3000000 + g and GHH000 is the padded number, both as written in SF_BRXXB0, so each
    // receipt belongs to its registration.
    run(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, PJXH00, GHH000, BRZJE0, ZFJE00)"
                       " select 3000000 + g, 1, 6, lpad(g::text, 8, '0'), lpad((1000000 + g)::text, 12, '0'), 6, 6"
                       " from generate_series(1, ") + v + QStringLiteral(") g"));
    run(QStringLiteral("call kv_pj_complete_papers()"));  // the papers written by hand, made whole
    // Gives the planner statistics of the filled tables; without them it could choose plans for
    // the sizes before the fill, and the scan reports would mean little.
    run(QStringLiteral("analyze"));
    std::printf("registrations %d, patients %d, rounds %d\n", visits, patients, rounds);

    // The fill dated its rows by the server's current_date, so this client date must be the same
    // day; a run across midnight would look for a day that has no rows.
    const QDate today = QDate::currentDate();
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    // Six days back, because between includes both ends: that makes seven days.
    const QString weekAgo = today.addDays(-6).toString(QStringLiteral("yyyyMMdd"));
    // With 500,000 visits this is g = 499997, number 000001499997, dated today. The last one, g =
    // 500000, would not do: as a multiple of 50 it has THBZ00 '0', which the finder's bare
    // statement leaves out.
    const QString latest = QString::number(1000000 + visits - 3).rightJustified(12, u'0');
    // The same formula as in the fill, so this is the patient of the registration above. By
    // default 499997 * 7919 = 3959476243, which exceeds 32 bits and hence the qint64; modulo
    // 200000 it leaves 76243, giving patient 176244, record number B76244.
    const int somePatient = 100001 + int((qint64(visits - 3) * 7919) % patients);

    // ---- the finder ----
    TfrmMZSF_BRGH00_Edit00 finder;
    // bareBase has to select what the finder lists in this mode, or reportSameRows fails the run.
    finder.SetMode(QStringLiteral("挂号退号"));
    finder.show();
    QApplication::processEvents();
    // One search: what goes into the window's fields, and the bare statement with its values that
    // must find the same registrations. An empty text leaves its field blank.
    struct FinderWay {
        const char* what;
        QString regNo, recordNo, name;
        QDate from;
        QString bareSql;
        DbBinds binds;
    };
    // The dates are compared as yyyyMMdd text, whose alphabetical order is also the order of the
    // days.
    const QString bareBase = QStringLiteral(
        "select r.*, b.BRXM00, b.BRBLH0 from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00"
        " where r.SFYY00 = 'N' and r.GHRQ00 between :d1 and :d2 and r.THBZ00 <> '0'");
    const FinderWay finderWays[] = {
        {"finder, registration number (a year)", latest, {}, {}, today.addDays(-365),
         bareBase + QStringLiteral(" and r.GHH000 = :g order by r.GHRQ00, r.GHSJ00"),
         {{"d1", today.addDays(-365).toString("yyyyMMdd")}, {"d2", day}, {"g", latest}}},
        {"finder, record number (a year)", {}, QStringLiteral("B%1").arg(somePatient - 100000), {}, today.addDays(-365),
         bareBase + QStringLiteral(" and b.BRBLH0 = :b order by r.GHRQ00, r.GHSJ00"),
         {{"d1", today.addDays(-365).toString("yyyyMMdd")}, {"d2", day}, {"b", QStringLiteral("B%1").arg(somePatient - 100000)}}},
        {"finder, name (a year)", {}, {}, QStringLiteral("病人%1").arg(somePatient - 100000), today.addDays(-365),
         bareBase + QStringLiteral(" and b.BRXM00 = :x order by r.GHRQ00, r.GHSJ00"),
         {{"d1", today.addDays(-365).toString("yyyyMMdd")}, {"d2", day}, {"x", QStringLiteral("病人%1").arg(somePatient - 100000)}}},
        {"finder, today's registrations", {}, {}, {}, today, bareBase + QStringLiteral(" order by r.GHRQ00, r.GHSJ00"),
         {{"d1", day}, {"d2", day}}},
    };
    // Every field is set on each pass, the blank ones too, so that no filter of the previous
    // search remains.
    for (const FinderWay& way : finderWays) {
        finder.edGHH000->setText(way.regNo);
        finder.edBRBLH0->setText(way.recordNo);
        finder.edXM0000->setText(way.name);
        finder.dtpGHRQ1->setDate(way.from);
        finder.dtpGHRQ2->setDate(today);
        int listed = 0;
        // The RollBack ends the transaction of the search and is part of the time measured here,
        // but it is left out of the round trips counted below.
        const double ms = perRoundMs(rounds, [&] {
            finder.SearchRegistrations();
            listed = finder.qryBRGH->RecordCount();
            ExecSql(QStringLiteral("RollBack"));
            DialogHook::clear();
        });
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, way.bareSql, way.binds); });
        const int trips = roundTripsOf([&] { finder.SearchRegistrations(); });
        ExecSql(QStringLiteral("RollBack"));
        std::printf("%s: %d listed, %d bare rows\n", way.what, listed, bareRows);
        // The list, and the Sql and Params read after it, are those of the last search, the one
        // that counted the trips. The bare statement is wrapped as a subquery, so the ids come
        // from exactly the statement that was timed.
        reportSameRows(way.what, listedIds(*finder.qryBRGH),
                       bareColumn(bare, QStringLiteral("select s.GHID00 from (") + way.bareSql + QStringLiteral(") s"), way.binds));
        reportScans(bare, way.what, finder.qryBRGH->Sql(), finder.qryBRGH->Params());
        // the window's own statement sent bare: the server's part of the window's time
        const double ownMs = perRoundMs(rounds, [&] { bareSelect(bare, finder.qryBRGH->Sql(), finder.qryBRGH->Params()); });
        reportRatio((QByteArray(way.what) + ": its statement bare").constData(), ownMs, bareMs);
        reportScans(bare, (QByteArray(way.what) + ", bare").constData(), way.bareSql, way.binds);
        reportRatio(way.what, ms, bareMs);
        reportFigure((QByteArray(way.what) + ": round trips").constData(), trips, "");
    }

    // ---- the query ----
    struct QueryWay {
        const char* what;
        QString from, name, dept;
    };
    const QueryWay queryWays[] = {{"query, one day", day, {}, {}},
                                  {"query, one week", weekAgo, {}, {}},
                                  {"query, a week by name prefix", weekAgo, QStringLiteral("病人12"), {}},
                                  {"query, a week by department", weekAgo, {}, QStringLiteral("内科")}};
    // Each way gets a window of its own, so nothing loaded for one period carries over into the
    // next.
    for (const QueryWay& way : queryWays) {
        TfrmMZSF_GuaHaoDetail w;
        TRegistrationCriteria c;
        c.fromDate = way.from;
        c.toDate = day;
        c.name = way.name;
        c.department = way.dept;
        int listed = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.LoadByCriteria(c);
            listed = w.qryGHXX->RecordCount();
            ExecSql(QStringLiteral("RollBack"));
        });
        // the same registrations with their fee totals, bare: one grouped read of the fees
        QString sql = QStringLiteral(
            "select r.*, b.BRXM00, b.BRBLH0, f.total from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00"
            " left join lateral (select sum(g.HJJE00) as total from SF_BRFY00 g where g.MZID00 = r.GHID00) f on true"
            " where r.GHRQ00 between :d1 and :d2");
        // The lateral sum returns one row per registration, so a second fee document does not
        // double it, and the left join keeps registrations without fees, with a null total.
        DbBinds binds{{"d1", way.from}, {"d2", day}};
        // A prefix match, as against the finder's exact name. 病人12 fits 12, 120 to 129, 1200 to
        // 1299 and so on: 11,111 of the default 200,000 patients.
        if (!way.name.isEmpty()) {
            sql += QStringLiteral(" and b.BRXM00 like :x");
            binds.append({"x", way.name + QLatin1Char('%')});
        }
        // The name may fit several departments, hence "in" and a pattern open at both ends.
        if (!way.dept.isEmpty()) {
            sql += QStringLiteral(" and r.GHKS00 in (select BMBH00 from BM_BMBM00 where BMMC00 like :k)");
            binds.append({"k", QLatin1Char('%') + way.dept + QLatin1Char('%')});
        }
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, sql, binds); });
        const int trips = roundTripsOf([&] { w.LoadByCriteria(c); });
        ExecSql(QStringLiteral("RollBack"));
        std::printf("%s: %d listed (count row included), %d bare rows, fee total %s\n", way.what, listed, bareRows,
                    qPrintable(w.FeeTotal().toString(2)));
        reportSameRows(way.what, listedIds(*w.qryGHXX),
                       bareColumn(bare, QStringLiteral("select s.GHID00 from (") + sql + QStringLiteral(") s"), binds));
        // coalesce turns an empty result into 0, and numeric(14,2) prints two decimals like
        // toString(2), so the two totals can be compared by eye. For one day at the default size
        // the fill yields 1370 registrations, 274 of them with a second document: 1370 * 6 + 274 *
        // 35.5 = 17947.00.
        const QStringList bareTotal =
            bareColumn(bare, QStringLiteral("select coalesce(sum(s.total), 0)::numeric(14,2) from (") + sql + QStringLiteral(") s"), binds);
        std::printf("%s: fee total %s, bare %s\n", way.what, qPrintable(w.FeeTotal().toString(2)),
                    bareTotal.isEmpty() ? "-" : qPrintable(bareTotal.first()));
        reportScans(bare, way.what, w.qryGHXX->Sql(), w.qryGHXX->Params());
        const double ownMs = perRoundMs(rounds, [&] { bareSelect(bare, w.qryGHXX->Sql(), w.qryGHXX->Params()); });
        reportRatio((QByteArray(way.what) + ": its statement bare").constData(), ownMs, bareMs);
        reportScans(bare, (QByteArray(way.what) + ", bare").constData(), sql, binds);
        reportRatio(way.what, ms, bareMs);
        reportFigure((QByteArray(way.what) + ": round trips").constData(), trips, "");
    }
    return benchExit();
}
