// What print-all of a busy day costs at the desk once its rows are read: 2,000 daily fee lists with
// 16,000 items laid out on the ward-style forms (the default layout and the two-column "Y"),
// and in the template layout "FYQD" (MZFYRQD.fr3, the shipped default: a page per list), with the
// time to the first and to the last page, against a bare walk over the same rows.
// Then the day lists' queries against a throw-away cluster of their own: a year of lists found by
// name prefix and by card, a patient's 90-day summary and print-all's reads of a busy day, each
// beside the bare indexed SELECT of the same rows.
//   daylist_bench [--lists N] [--items-per-list K] [--year-lists N] [--rounds N]
// The layout needs no database: its rows are held in memory as the print reads them in its two
// queries.
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "printing/daylists/daylistprint.h"
#include "printing/daylists/daylistwindow.h"
#include "printing/daylists/daylistforms.h"
#include "printing/daylists/daylisttemplate.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// The year of the query figures: `lists` lists of one document with two items each over the 364
// days before yesterday, of 200,000 patients, every tenth with a card; patient 1 has a list every
// day; yesterday is the busy day: `busyLists` lists of eight items.
void FillDayListYear(QSqlDatabase db, int lists, int busyLists) {
    QSqlQuery q(db);
    auto run = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    const QString n = QString::number(lists), busy = QString::number(busyLists);
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00)"
                       " select g, 'BL' || g, '病人' || g, '男', '19800101', 1 + g % 5 from generate_series(1, 200000) g"));
    run(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'KA' || g, '1', g from generate_series(10, 200000, 10) g"));
    // document g: patient 1 on each of the year's days, the others spread over the year
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00)"
                       " select g, p, 1000000 + g, 'MZ' || g, to_char(current_date - 2 - (g % 364), 'YYYYMMDD'), '09:00:00',"
                       " '病人' || p, '收费员' || (g % 20), 12.00"
                       " from (select g, case when g <= 365 then 1 else 2 + (g::bigint * 7919) % 199999 end as p"
                       " from generate_series(1, ") + n + QStringLiteral(") g) x"));
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00)"
                       " select g, x, null, '项目' || (g % 50 + x), '', '次', 6, 1, 6.00, 0.2, 1.20"
                       " from generate_series(1, ") + n + QStringLiteral(") g, generate_series(1, 2) x"));
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00)"
                       " select 9000000 + g, 1 + g, 9000000 + g, 'MB' || g, to_char(current_date - 1, 'YYYYMMDD'), '10:00:00',"
                       " '病人' || (1 + g), '忙日收费员', 24.00 from generate_series(1, ") + busy + QStringLiteral(") g"));
    run(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00)"
                       " select 9000000 + g, x, null, '项目' || x, '', '次', 3, 1, 3.00, 0.2, 0.60"
                       " from generate_series(1, ") + busy + QStringLiteral(") g, generate_series(1, 8) x"));
    run(QStringLiteral("analyze"));
}

// The list rows of VW_SF_RQD000 straight from the fee documents: `where` on SF_BRFY00 (alias f).
QString BareLists(const QString& where) {
    return QStringLiteral(
               "select f.CZRQ00, f.BRID00, coalesce(f.MZH000, ''), coalesce(f.XM0000, ''), coalesce(f.MZID00, 0), b.BRBLH0,"
               " b.BRXB00, b.BRCSRQ, b.FBBH00, sum(f.HJJE00), max(f.CZYXM0), sum(m.ZFJE00), sum(m.GFJE00)"
               " from SF_BRFY00 f join BM_BRXXB0 b on b.BRID00 = f.BRID00"
               " left join lateral (select sum(x.ZFJE00) as ZFJE00, sum(x.GFJE00) as GFJE00 from SF_FYMX00 x"
               " where x.DJH000 = f.DJH000) m on true where ") +
           where +
           QStringLiteral(" group by f.CZRQ00, f.BRID00, coalesce(f.MZH000, ''), coalesce(f.XM0000, ''), coalesce(f.MZID00, 0),"
                          " b.BRBLH0, b.BRXB00, b.BRCSRQ, b.FBBH00 order by 1, 2");
}

// RunListQuery over the year by name prefix and by card, a 90-day summary, and print-all's reads of
// the busy day with the statements it sends.
void DayListQueryFigures(const QStringList& args) {
    const int yearLists = BenchArg(args, "--year-lists", 500000);
    const int rounds = BenchArg(args, "--rounds", 10);
    const int busyLists = BenchArg(args, "--lists", 2000);
    BenchCluster cluster(QStringLiteral("kvdaylist"), 55493, false);
    if (!cluster.ok()) return;
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    const DbParams p = cluster.params();
    bare.setHostName(p.host);
    bare.setPort(p.port);
    bare.setDatabaseName(p.database);
    bare.setUserName(p.user);
    if (!bare.open()) return;
    FillDayListYear(bare, yearLists, busyLists);
    std::printf("day-list queries: %d lists over a year, %d on the busy day, %d rounds\n", yearLists, busyLists, rounds);
    const QDate today = QDate::currentDate();
    const QString hi = QString::fromUcs4(U"\U0010FFFF");
    const QString from = today.addDays(-365).toString(QStringLiteral("yyyyMMdd")), to = today.toString(QStringLiteral("yyyyMMdd"));
    const QString yearRange = QStringLiteral(" and f.CZRQ00 >= :rq1 and f.CZRQ00 < :rq2");
    const DbBinds year{{"rq1", from}, {"rq2", to}};
    struct Way {
        const char* what;
        TDayListSearch search;
        QString bareWhere;
        DbBinds bareBinds;
    };
    TDayListSearch byName, byCard, byOperator;
    byName.from = byCard.from = byOperator.from = today.addDays(-365);
    byName.to = byCard.to = byOperator.to = today.addDays(-1);
    byName.name = QStringLiteral("病人1234");
    byCard.cardNo = QStringLiteral("KA12340");
    byOperator.operatorName = QStringLiteral("忙日");
    DbBinds nameBinds = year, cardBinds = year, operatorBinds = year;
    nameBinds.append({{"lo", byName.name}, {"hi", byName.name + hi}});
    cardBinds.append({"b", 12340});
    operatorBinds.append({{"lo", byOperator.operatorName}, {"hi", byOperator.operatorName + hi}});
    const Way ways[] = {
        {"RunListQuery, a year, name prefix", byName,
         QStringLiteral("coalesce(f.XM0000, '') ~>=~ :lo and coalesce(f.XM0000, '') ~<~ :hi") + yearRange, nameBinds},
        {"RunListQuery, a year, card", byCard, QStringLiteral("f.BRID00 = :b") + yearRange, cardBinds},
        // one operator on each of the busy day's lists: the documents' operator is the lists'
        {"RunListQuery, a year, operator prefix", byOperator,
         QStringLiteral("f.CZYXM0 ~>=~ :lo and f.CZYXM0 ~<~ :hi") + yearRange, operatorBinds},
    };
    for (const Way& w : ways) {
        int rows = 0, bareRows = 0;
        const TDayListConditions c = BuildDayListConditions(w.search);
        const double ms = perRoundMs(rounds, [&] { rows = int(ReadDayLists(c).size()); });
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, BareLists(w.bareWhere), w.bareBinds); });
        std::printf("%s: %d lists, %d bare rows\n", w.what, rows, bareRows);
        reportRatio(w.what, ms, bareMs);
        sameWork(w.what, rows, bareRows);  // one bare row a list
    }
    // patient 1's summary over the 90 days before today: one list a day
    LoadedParameters.SF_RQDZZ0_SETUP0 = QStringLiteral("N");
    LoadedParameters.SF_USER_PageWidth = QStringLiteral("210");
    LoadedParameters.SF_USER_PageHeigh = QStringLiteral("297");
    LoadedParameters.SF_USER_PageDirect = QStringLiteral("0");
    const QVariantMap patient{{"MZID00", 1}, {"XM0000", QStringLiteral("病人1")}};
    const QDate d1 = today.addDays(-90), d2 = today.addDays(-1);
    int summaryItems = 0;
    const double summaryMs =
        perRoundMs(rounds, [&] { summaryItems = MakeDayListSummary(patient, d1, d2)->items.RecordCount(); });
    const DbBinds summaryBinds{{"b", 1}, {"xm", QStringLiteral("病人1")}, {"d1", d1.toString(QStringLiteral("yyyyMMdd"))}, {"d2", d2.toString(QStringLiteral("yyyyMMdd"))}};
    int bareItems = 0;
    const double summaryBareMs = perRoundMs(rounds, [&] {
        bareSelect(bare,
                   QStringLiteral("select max(f.BRID00), max(f.XM0000), max(b.BRXB00), max(b.BRBLH0), max(f.CZYXM0), sum(f.HJJE00),"
                                  " max(f.CZRQ00), min(f.CZRQ00), sum(x.ZFJE00), max(b.FBBH00) from SF_BRFY00 f"
                                  " join BM_BRXXB0 b on b.BRID00 = f.BRID00 left join lateral (select sum(y.ZFJE00) as ZFJE00"
                                  " from SF_FYMX00 y where y.DJH000 = f.DJH000) x on true"
                                  " where f.BRID00 = :b and coalesce(f.XM0000, '') = :xm and f.CZRQ00 >= :d1 and f.CZRQ00 <= :d2"),
                   summaryBinds);
        bareItems = bareSelect(bare,
                               QStringLiteral("select p.XMMC00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, sum(m.XMSL00), sum(m.HJJE00)"
                                              " from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000"
                                              " left join BM_FPXM00 p on p.FPXMID = m.FPXMID where f.BRID00 = :b"
                                              " and coalesce(f.XM0000, '') = :xm and f.CZRQ00 >= :d1 and f.CZRQ00 <= :d2"
                                              " group by 1, 2, 3, 4, 5 order by 1, 2"),
                               summaryBinds);
    });
    std::printf("90-day summary: %d item lines, %d bare\n", summaryItems, bareItems);
    reportRatio("summary over 90 days", summaryMs, summaryBareMs);
    // print-all of the busy day: its reads, in statements and time
    TDayListSearch busy;
    busy.from = busy.to = today.addDays(-1);
    const TDayListConditions busyConditions = BuildDayListConditions(busy);
    int printedLists = 0, printedItems = 0;
    auto printAll = [&] {
        auto all = MakeDayListPrint(DayListPrintKind::All, {}, busyConditions);
        printedLists = all->lists.RecordCount();
        printedItems = all->listItems.totalRows();
    };
    const int statements = roundTripsOf(printAll);
    const double allMs = perRoundMs(rounds, printAll);
    const DbBinds busyBinds{{"d", busy.from.toString(QStringLiteral("yyyyMMdd"))}};
    const double allBareMs = perRoundMs(rounds, [&] {
        bareSelect(bare, BareLists(QStringLiteral("f.CZRQ00 = :d")), busyBinds);
        bareSelect(bare,
                   QStringLiteral("select f.CZRQ00, coalesce(f.XM0000, ''), f.BRID00, coalesce(f.MZH000, ''), coalesce(f.MZID00, 0),"
                                  " m.XMBH00, m.XMMC00, m.XMGG00, m.XMDW00, m.XMDJ00, m.XMSL00, m.HJJE00, p.BH0000, p.XMMC00,"
                                  " m.ZFBL00, m.ZFJE00, m.GFJE00, i.GJBM00, b.YBLB00, m.JZJE00, m.DJH000, m.XH0000, f.JZDH00, f.CZYXM0"
                                  " from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000 join BM_BRXXB0 b on b.BRID00 = f.BRID00"
                                  " left join BM_FPXM00 p on p.FPXMID = m.FPXMID left join BM_YYSFXM i on i.SFXMID = m.XMBH00"
                                  " where f.CZRQ00 = :d order by 1, 3, m.DJH000, m.XH0000"),
                   busyBinds);
    });
    // the same two statements through the data module, their rows not turned into the print's texts
    const double statementsMs = perRoundMs(rounds, [&] {
        dataModule.RunReport([&](DbQuery&) {
            DbConnection& c = dataModule.DBReport;
            c.execute(QStringLiteral("select v.* from VW_SF_RQD000 v where 1 = 1") + busyConditions.where +
                          QStringLiteral(" order by v.QDH000, v.MZID00, v.GHID00, v.XM0000"),
                      busyConditions.binds, true);
            c.execute(QStringLiteral("select m.* from VW_SF_RQDMX0 m where m.QDH000 >= :rq1 and m.QDH000 < :rq2"
                                     " order by m.QDH000, m.MZID00, m.DJH000, m.XH0000"),
                      busyConditions.binds, true);
        });
    });
    std::printf("print-all of the busy day: %d lists, %d items, %d statements sent\n", printedLists, printedItems, statements);
    reportRatio("print-all of the busy day: its two statements alone", statementsMs, allBareMs);
    reportFigure("print-all of the busy day: statements sent", statements, "statements");
    reportRatio("print-all of the busy day: reads", allMs, allBareMs);
    bare.close();
    dataModule.DisconnectAll();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lists = BenchArg(app.arguments(), "--lists", 2000);
    const int per = BenchArg(app.arguments(), "--items-per-list", 8);
    DialogHook::activate();
    LoadedParameters.SF_MZQDSFXSJMJE = "N";
    ReportRows listRows({"QDH000", "MZID00", "MZH000", "QDHZYH", "BRBLH0", "XM0000", "XB0000", "HJJE00", "FBBH00", "GHID00"});
    const QStringList itemFields = {"QDH000", "MZID00", "XM0000", "GHID00", "XMMC00", "XMGG00", "XMDW00", "XMDJ00",
                                    "XMSL00", "HJJE00", "ZFBL00", "ZFJE00", "GFJE00"};
    DayListItems items(itemFields);
    for (int l = 0; l < lists; ++l) {
        const QString name = QStringLiteral("病人%1").arg(l);
        listRows.append({"20261217", 100000 + l, QStringLiteral("MZ%1").arg(l), QStringLiteral("20261217|%1").arg(100000 + l),
                         QStringLiteral("BL%1").arg(l), name, l % 2 ? "男" : "女", "0", l % 4 + 1, 500000 + l});
        for (int i = 0; i < per; ++i)
            items.append({"20261217", 100000 + l, name, 500000 + l, QStringLiteral("项目%1").arg(i), "10ml", "支", "2.5000",
                          QString::number(i % 3 + 1), QStringLiteral("%1.50").arg(i % 3 + 1), "0.2000", "1.00", "0.00"});
    }
    // the bare side: every item visited once per list, as the layout does
    QElapsedTimer t;
    t.start();
    Money bareSum;
    for (listRows.First(); !listRows.Eof(); listRows.Next()) {
        items.selectKey(DayListItems::keyOf([&](const QString& f) { return listRows.Value(f); }));
        for (items.First(); !items.Eof(); items.Next()) bareSum += Money::parse(items.Value("HJJE00").toString());
    }
    const double bare = t.nsecsElapsed() / 1e6;
    std::printf("day-list print-all bench: %d lists, %d items\n", lists, lists * per);
    for (auto [kind, label] : {std::pair{DayListFormKind::WardRqd, "default layout (TfrmBQ_PreviewRQD)"},
                               std::pair{DayListFormKind::WardRqdOrfa, "\"Y\" layout (TfrmBQ_PreviewRQD_Orfa)"}}) {
        auto form = MakeDayListForm(kind, {&listRows, &items, nullptr, [](const QVariant&) { return 2; }});
        ReportDocument doc;
        double firstMs = -1;
        QElapsedTimer r;
        r.start();
        ReportRenderer(*form).run(doc, [&](const ReportDocument&, int page) {
            if (page == 0) firstMs = r.nsecsElapsed() / 1e6;
            return true;
        });
        const double lastMs = r.nsecsElapsed() / 1e6;
        std::printf("  %-40s first page %8.1f ms, last page %8.1f ms (%d pages)\n", label, firstMs, lastMs, doc.pageCount());
        reportRatio((QByteArray(label) + " last page").constData(), lastMs, bare);
        reportFigure((QByteArray(label) + " first page").constData(), firstMs, "ms");
    }
    {
        // the template's data sets as its two queries give them: the lists, and the items summed per
        // item with the list's key
        TemplateDataSet master{QStringLiteral("MZBRXX"),
                               {"QDH000", "MZID00", "MZH000", "QDHZYH", "BRBLH0", "XM0000", "XB0000", "CZRQ00", "HJJE00", "ZFJE00",
                                "FBBH00", "GHID00"},
                               {},
                               {},
                               {}};
        TemplateDataSet detail{QStringLiteral("MZQDMX"),
                               {"QDH000", "MZID00", "GHID00", "XM0000", "GJBM00", "XMMC00", "XMGG00", "XMDW00", "XMDJ00", "XMSL00",
                                "HJJE00", "FPXMMC", "FPXMBH", "ZFBL00"},
                               {},
                               QStringLiteral("MZBRXX"),
                               {"QDH000", "MZID00", "GHID00", "XM0000"}};
        for (int l = 0; l < lists; ++l) {
            const QString id = QString::number(100000 + l), gh = QString::number(500000 + l), name = QStringLiteral("病人%1").arg(l);
            master.rows << QStringList{"20261217", id, QStringLiteral("MZ%1").arg(l), "20261217|" + id, QStringLiteral("BL%1").arg(l),
                                       name, l % 2 ? "男" : "女", "20261217", "0", "0.00", QString::number(l % 4 + 1), gh};
            for (int i = 0; i < per; ++i)
                detail.rows << QStringList{"20261217", id, gh, name, QStringLiteral("G%1").arg(i), QStringLiteral("项目%1").arg(i), "10ml", "支",
                                           "2.5000", QString::number(i % 3 + 1), QStringLiteral("%1.50").arg(i % 3 + 1), "西药", "01", "0.2"};
        }
        const ReportDocument tpl = DayListDefaultTemplate();
        const char* label = "\"FYQD\" layout (MZFYRQD.fr3)";
        double firstMs = -1;
        QElapsedTimer r;
        r.start();
        const ReportDocument doc = FillTemplateBands(tpl, {master, detail}, [&](const ReportDocument&, int page) {
            if (page == 0) firstMs = r.nsecsElapsed() / 1e6;
            return true;
        });
        const double lastMs = r.nsecsElapsed() / 1e6;
        std::printf("  %-40s first page %8.1f ms, last page %8.1f ms (%d pages)\n", label, firstMs, lastMs, doc.pageCount());
        reportRatio((QByteArray(label) + " last page").constData(), lastMs, bare);
        reportFigure((QByteArray(label) + " first page").constData(), firstMs, "ms");
    }
    std::printf("  bare walk over the rows: %.1f ms (sum %s)\n", bare, qPrintable(bareSum.toString(2)));
    DayListQueryFigures(app.arguments());
    return benchExit();
}
