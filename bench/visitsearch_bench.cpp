// Prints the visit search's figures against a throw-away cluster of its own: a year of
// registrations (500,000 visits of 200,000 patients), found by registration number, record-number
// prefix, card and invoice in the fee-entry and refund modes; the time to the filled list beside
// the bare indexed SELECT of the same registrations.
//   visitsearch_bench [--visits N] [--patients N] [--rounds N] [--plans]
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/visitsearch.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <cstdio>

namespace {

int argValue(const QStringList& a, const char* name, int def) {
    const int i = a.indexOf(QString::fromLatin1(name));
    return i >= 0 && i + 1 < a.size() ? a[i + 1].toInt() : def;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int visits = argValue(a, "--visits", 500000);
    const int patients = argValue(a, "--patients", 200000);
    const int rounds = argValue(a, "--rounds", 30);

    BenchCluster cluster(QStringLiteral("kvbench"), 55497, true);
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
    const QString n = QString::number(patients), v = QString::number(visits);
    run(QStringLiteral(
                  "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00)"
                  " select 100000 + g, 'B' || g, '病人' || g, '男', '19800101', 1, '0' from generate_series(1, ") +
              n + QStringLiteral(") g"));
    // A year of visits, the newest numbers the most recent. Each stores its registrar and his name,
    // as every desk's save does (the two demo operators by turns).
    run(QStringLiteral(
                  "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00,"
                  " GHY000, GHYXM0)"
                  " select 1000000 + g, lpad((1000000 + g)::text, 12, '0'), 100001 + (g::bigint * 7919) % ") +
              n + QStringLiteral(", '0', to_char(current_date - ((") + v + QStringLiteral(" - g) * 365 / ") + v +
              QStringLiteral("), 'YYYYMMDD'), 2001, '1', '1', 1, 1, o.YGBH00, o.ZWXM00 from generate_series(1, ") + v +
              QStringLiteral(") g join BM_YGBM00 o on o.YGBH00 = 1 + g % 2"));
    run(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'BV' || g, '1', 100000 + g from generate_series(1, 50000) g"));
    // Settled documents with invoices for a tenth of the visits.
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, PJH000, BRID00) select 5000000 + g, 7000000 + g, r.BRID00"
                             " from generate_series(1, ") +
              QString::number(visits / 10) +
              QStringLiteral(") g join SF_BRXXB0 r on r.GHID00 = 1000000 + g * 10"));
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID)"
                             " select 6000000 + j.JZDH00, j.BRID00, j.JZDH00, r.GHID00, 10, r.GHH000, 0 from sf_jzb000 j"
                             " join SF_BRXXB0 r on r.GHID00 = 1000000 + (j.JZDH00 - 5000000) * 10 where j.JZDH00 > 5000000"));
    // The bare prefix statement is planned for its values: with the default sample the record
    // numbers' histogram is drawn anew at every run, and now and then it guesses the prefix wide and
    // plans a parallel scan of every visit. Every record number in the sample makes the guess the
    // same at every run (about a hundred patients for the 111 the prefix names); the window's own
    // statements do not see their values as they are planned, so their plans do not change with it.
    run(QStringLiteral("alter table BM_BRXXB0 alter column BRBLH0 set statistics 10000"));
    run(QStringLiteral("analyze"));
    std::printf("visits %d, patients %d, rounds %d\n", visits, patients, rounds);

    TfrmMZSF_FYXX00_Search entry;
    entry.SetMode(QStringLiteral("收费登记"));
    entry.show();
    TfrmMZSF_FYXX00_Search refund;
    refund.SetMode(QStringLiteral("退款"));
    refund.show();
    QApplication::processEvents();
    for (TfrmMZSF_FYXX00_Search* w : {&entry, &refund}) {
        w->dtpFrom->setDate(QDate::currentDate().addDays(-365));
        w->dtpTo->setDate(QDate::currentDate());
    }
    const QString latest = QString::number(1000000 + visits - 3).rightJustified(12, u'0');
    const QString older = QString::number(1000000 + visits / 2).rightJustified(12, u'0');
    struct Way {
        const char* what;
        TfrmMZSF_FYXX00_Search* w;
        int page;
        QString card, regNo, recordNo, invoice;
        QString bareSql;
        DbBinds bareBinds;
    };
    // The bare statements select the registrations the window lists, under the same rules: a
    // registration proper that stands, in the date range, and in fee entry still valid today (or
    // the patient's latest check-up registration); without the view's names and the count of
    // unbilled prescriptions.
    const QString fromDay = QDate::currentDate().addDays(-365).toString(QStringLiteral("yyyyMMdd"));
    const QString toDay = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString validityDay = VisitValidityDay(GetServerDateTime());
    const QString checkup = GetCS(QStringLiteral("XT_TJGHLB"), QStringLiteral("-1"));
    const QString standing = QStringLiteral(
        " and r.SFYY00 = 'N' and coalesce(r.THRQ00, '') = '' and coalesce(r.THBZ00, '1') <> '0'");
    const QString entryRule = standing + QStringLiteral(
        " and ((r.GHLB00 = :tjlb and r.GHID00 = (select max(x.GHID00) from SF_BRXXB0 x where x.BRID00 = r.BRID00"
        " and x.GHLB00 = :tjlb)) or (coalesce(r.GHLB00, '') <> :tjlb and coalesce(r.GHRQ00, '') between :rq1 and :rq2"
        " and r.GHRQ00 > to_char(to_date(:vday, 'YYYYMMDD') - coalesce(r.GHYXTS, 1), 'YYYYMMDD')))"
        " order by r.GHH000 desc");
    const QString refundRule = standing + QStringLiteral(" and coalesce(r.GHRQ00, '') between :rq1 and :rq2 order by r.GHH000 desc");
    const DbBinds entryBinds{{"tjlb", checkup}, {"rq1", fromDay}, {"rq2", toDay}, {"vday", validityDay}};
    const DbBinds refundBinds{{"rq1", fromDay}, {"rq2", toDay}};
    const QString byNo = QStringLiteral("select r.* from SF_BRXXB0 r where r.GHH000 = :g");
    const QString byPatient = QStringLiteral("select r.* from SF_BRXXB0 r where r.BRID00 = :b");
    const QString byRecord = QStringLiteral(
        "select r.* from BM_BRXXB0 b join SF_BRXXB0 r on r.BRID00 = b.BRID00 where b.BRBLH0 ~>=~ :lo and b.BRBLH0 ~<~ :hi");
    const QString hi = QString::fromUcs4(U"\U0010FFFF");
    auto with = [](DbBinds a, const DbBinds& b) {
        a.append(b);
        return a;
    };
    const QString invoiceNo = QString::number(7000000 + visits / 20);
    const QString invoiceReg = QString::number(1000000 + visits / 2).rightJustified(12, u'0');
    const DbBinds prefix{{"lo", QStringLiteral("B1234")}, {"hi", QStringLiteral("B1234") + hi}};
    const Way ways[] = {
        {"fee entry, registration number", &entry, 1, {}, latest, {}, {}, byNo + entryRule, with({{"g", latest}}, entryBinds)},
        {"fee entry, record-number prefix", &entry, 1, {}, {}, QStringLiteral("B1234"), {}, byRecord + entryRule,
         with(prefix, entryBinds)},
        {"fee entry, card", &entry, 0, QStringLiteral("BV777"), {}, {}, {}, byPatient + entryRule, with({{"b", 100777}}, entryBinds)},
        {"refund, registration number", &refund, 1, {}, older, {}, {}, byNo + refundRule, with({{"g", older}}, refundBinds)},
        {"refund, record-number prefix", &refund, 1, {}, {}, QStringLiteral("B1234"), {}, byRecord + refundRule,
         with(prefix, refundBinds)},
        {"refund, card", &refund, 0, QStringLiteral("BV777"), {}, {}, {}, byPatient + refundRule, with({{"b", 100777}}, refundBinds)},
        {"refund, invoice", &refund, 1, {}, {}, {}, invoiceNo, byNo + refundRule, with({{"g", invoiceReg}}, refundBinds)},
    };
    for (const Way& way : ways) {
        way.w->PageControl1->setCurrentIndex(way.page);
        way.w->edICKH00->setText(way.card);
        way.w->edGHH000->setText(way.regNo);
        way.w->edBRBLH0->setText(way.recordNo);
        way.w->edFPH000->setText(way.invoice);
        int listed = 0;
        const double ms = perRoundMs(rounds, [&] {
            way.w->ListVisits();
            listed = int(way.w->Rows().size());
            ExecSql(QStringLiteral("RollBack"));
            DialogHook::clear();
        });
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, way.bareSql, way.bareBinds); });
        // The window's list statement alone through the data module: what the search costs beside its
        // other reads (server time, parameters, the registration's fee class) and the list's filling.
        TVisitSearchConditions c;
        c.mode = way.w->Mode;
        c.byCard = way.page == 0 && !way.card.isEmpty();
        c.cardPatient = c.byCard ? QStringLiteral("100777") : QStringLiteral("0");
        c.regNoPrefix = way.regNo;
        c.recordNoPrefix = way.recordNo;
        c.invoiceRegNo = way.invoice.isEmpty() ? QString() : invoiceReg;
        c.fromDate = fromDay;
        c.toDate = toDay;
        // the window's own form: the statement reads the server's clock itself
        c.checkupCategory = checkup;
        c.listExpired = GetCS(QStringLiteral("SF_FYDJSFXSGQGH"), QStringLiteral("N")) == QLatin1String("Y");
        c.reversalFilter = GetCS(QStringLiteral("SF_SFGLGZGHD"), QStringLiteral("N")) == QLatin1String("Y");
        const TVisitListQuery list = BuildVisitListQuery(c);
        DbResult statement;
        const double statementMs = perRoundMs(rounds, [&] {
            statement = dataModule.DBHis.execute(list.sql, list.binds, true);
            ExecSql(QStringLiteral("RollBack"));
        });
        const int statementRows = int(statement.rows.size());
        if (a.contains(QStringLiteral("--plans"))) {
            // The server's plans of the list statement and of the bare one, with their values.
            for (const auto& [sql, binds] : {std::pair{list.sql, list.binds}, std::pair{way.bareSql, way.bareBinds}}) {
                const DbResult plan =
                    dataModule.DBHis.execute(QStringLiteral("explain (analyze, costs off, timing off) ") + sql, binds, true);
                for (const auto& row : plan.rows) std::printf("      %s\n", qPrintable(row.value(0).toString()));
                std::printf("\n");
            }
            ExecSql(QStringLiteral("RollBack"));
        }
        const int trips = roundTripsOf([&] { way.w->ListVisits(); });
        ExecSql(QStringLiteral("RollBack"));
        DialogHook::clear();
        std::printf("%s: %d listed, %d bare rows, %d rows of the list statement\n", way.what, listed, bareRows, statementRows);
        // The same registrations on all three sides, by their ids: a bare side that selects others
        // fails the run rather than giving a ratio of other work.
        QStringList listedIds, statementIds;
        for (const QVariantMap& r : way.w->Rows()) listedIds << r.value(QStringLiteral("GHID00")).toString();
        const qsizetype idAt = statement.columns.indexOf(QStringLiteral("GHID00"));
        for (const auto& r : statement.rows) statementIds << r.value(idAt).toString();
        const QStringList bareIds =
            bareColumn(bare, QStringLiteral("select s.GHID00 from (") + way.bareSql + QStringLiteral(") s"), way.bareBinds);
        sameKeys(way.what, listedIds, bareIds);
        sameKeys((QByteArray(way.what) + ": the list statement alone").constData(), statementIds, bareIds);
        reportRatio(way.what, ms, bareMs);
        reportRatio((QByteArray(way.what) + ": the list statement alone").constData(), statementMs, bareMs);
        reportFigure((QByteArray(way.what) + ": round trips").constData(), trips, "round trips");
    }
    // How the server ran the window's kept statements: a statement whose plan made without values
    // looks dearer than the ones made with them is planned again at every run.
    try {
        const DbResult kept = dataModule.DBHis.execute(QStringLiteral(
            "select generic_plans, custom_plans, statement from pg_prepared_statements"
            " where statement like '%' || 'from VW_SF_BRGH00' || ' v ' || '%' order by prepare_time"));
        for (const auto& row : kept.rows) {
            const QString text = row.value(2).toString();
            const qsizetype at = text.indexOf(QStringLiteral(" where "));
            std::printf("kept statement: %s generic, %s custom plans:%s\n", qPrintable(row.value(0).toString()),
                        qPrintable(row.value(1).toString()), qPrintable(text.mid(at, 160).replace(u'\n', u' ')));
        }
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    }
    bare.close();
    dataModule.DisconnectAll();
    return benchExit();
}
