// Prints the time of the fee desk's front-database statements on ADOConnection1 (QryAdo for the
// read of the newest open settlement, AdoQryCmd for the mark of a taken one) against the same
// statements prepared once on a bare QPSQL connection, over 2000 visits of a front database in a
// throw-away cluster of its own.
// Then a 300-row upload through the item procedure over a link slowed to 50 ms a statement against
// one bare multi-row INSERT of the same rows over the same link, and the name search of the link
// against the bare indexed SELECT.
//   frontdb_bench [--rounds N] [--uploads N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "insurance/frontexchange.h"

#include <QThread>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

// Opens the new front database twice, through the module's ADOConnection1 and as a plain
// connection named bare, and fills it through the bare one. Each job is timed first on the module
// and then on the bare side, and the figures are printed together before both connections are torn
// down. The timed reads come before the marks, because a mark changes the DRBZ that the reads
// filter on. A failing bare statement sets rc, which is handed to benchExit.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, BenchArg(app.arguments(), "--rounds", 2000));
    BenchCluster cluster(QStringLiteral("kv_frontdb_bench"), 54391, false);
    if (!cluster.ok()) return 1;
    const QString front = QStringLiteral("kv_frontdb_bench_ybjk");
    // The front database has to exist before either connection is opened, since both name it as
    // their database.
    if (!BenchCluster::Tool({QStringLiteral("create-front"), front, QStringLiteral("--host"), cluster.socket(),
                             QStringLiteral("--port"), QString::number(cluster.port()), QStringLiteral("--user"),
                             QStringLiteral("postgres")}))
        return 1;
    int rc = 0;
    {
        TfrmDB module;
        frmDB = &module;
        // The cluster's own parameters, pointed at the front database instead of the cluster's
        // default one.
        DbParams p = cluster.params();
        p.database = front;
        module.ADOConnection1.open(p);
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
        bare.setHostName(p.host);
        bare.setPort(p.port);
        bare.setDatabaseName(front);
        bare.setUserName(p.user);
        if (!bare.open()) {
            std::fprintf(stderr, "frontdb_bench: %s\n", qPrintable(bare.lastError().text()));
            return 1;
        }
        // 2000 visits, each with two settlements, the newer one open.
        QSqlQuery setup(bare);
        // The && chain stops at the first statement that fails, so lastError below belongs to that
        // one. Visit B7 gets settlement 1 with DRBZ 1 and settlement 2 with DRBZ 0. The analyze
        // gives the planner row counts for the fresh tables, so both sides are planned on real
        // statistics.
        const bool ok =
            setup.exec("insert into HIS_MZDJ (JYDJH, XM, DRBZ) select 'B' || i, 'bench' || i, 1 from generate_series(1, 2000) i") &&
            setup.exec("insert into HIS_MZJS (JYDJH, FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, DRBZ) select 'B' || i, b, 100, 70, 30, 0,"
                       " case b when 1 then 1 else 0 end from generate_series(1, 2000) i, generate_series(1, 2) b") &&
            setup.exec("analyze");
        if (!ok) {
            std::fprintf(stderr, "frontdb_bench: %s\n", qPrintable(setup.lastError().text()));
            return 1;
        }
        // For B7 the filter drops settlement 1 (DRBZ 1) and leaves settlement 2. Both sides run
        // this same text, so the ratio shows the cost of the path and not of the SQL.
        const QString newest = QStringLiteral(
            "select FYPC, ZYZJE, SBZFJE, GRZFJE3, YYFDJE, JSRQ from HIS_MZJS where DRBZ in (0, 2) and JYDJH = :n"
            " order by FYPC desc limit 1");
        // the mark and its undo, so every round changes one row
        const QString mark = QStringLiteral("update HIS_MZJS set DRBZ = 1 - DRBZ where JYDJH = :n and FYPC = :b");
        // Shared by the read, mark and search loops and not reset between them. 1 + i++ % 2000
        // keeps the key within B1 to B2000: i = 1999 gives B2000 and i = 2000 starts again at B1.
        int i = 0;
        QString sink;
        const double oursRead = perRoundMs(rounds, [&] {
            DbQuery& q = module.QryAdo;
            q.Close();
            // The text is set anew in each round, which is part of what is measured here; the bare
            // query is prepared once, outside its loop.
            q.SetSql(newest);
            q.Bind(QStringLiteral("n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            q.Open();
            sink = q.FieldByName(QStringLiteral("ZYZJE")).AsString();
            q.Close();
        });
        QSqlQuery bareRead(bare);
        bareRead.prepare(newest);
        const double bareReadMs = perRoundMs(rounds, [&] {
            // QSqlQuery wants the placeholder with its colon, whereas Bind above takes the plain
            // name.
            bareRead.bindValue(QStringLiteral(":n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            if (!bareRead.exec()) rc = 1;
            // Column 1 is ZYZJE, the field the module's loop reads, so both sides fetch the same
            // value as text.
            if (bareRead.next()) sink = bareRead.value(1).toString();
        });
        const double oursMark = perRoundMs(rounds, [&] {
            DbQuery& q = module.AdoQryCmd;
            q.SetSql(mark);
            q.Bind(QStringLiteral("n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            // Settlement 2 is the one created open, so its DRBZ goes from 0 to 1 on the first mark
            // and back to 0 when the loop comes round to the visit again.
            q.Bind(QStringLiteral("b"), 2);
            q.ExecSQL();
        });
        QSqlQuery bareMark(bare);
        bareMark.prepare(mark);
        const double bareMarkMs = perRoundMs(rounds, [&] {
            bareMark.bindValue(QStringLiteral(":n"), QStringLiteral("B%1").arg(1 + i++ % 2000));
            bareMark.bindValue(QStringLiteral(":b"), 2);
            if (!bareMark.exec()) rc = 1;
        });
        const int trips = roundTripsOf([&] {
            DbQuery& q = module.QryAdo;
            q.SetSql(newest);
            q.Bind(QStringLiteral("n"), QStringLiteral("B1"));
            q.Open();
            q.Close();
        });
        // the upload: 300 rows a visit, over a link of 50 ms a statement
        const int uploads = std::max(1, BenchArg(app.arguments(), "--uploads", 3));
        QList<TFrontItem> rows;
        // XMXH runs from 1 to 300, and price 12.34 times quantity 1.00 gives the amount 12.34, the
        // same figures the bare INSERT carries as literals.
        for (int r = 1; r <= 300; ++r) {
            TFrontItem it;
            it.XMXH = r;
            it.XMBH = QStringLiteral("XM%1").arg(r);
            it.XMMC = QStringLiteral("项目%1").arg(r);
            it.JG = QStringLiteral("12.3400");
            it.MCYL = QStringLiteral("1.00");
            it.JE = Money::parse(QStringLiteral("12.34"));
            rows << it;
        }
        int visit = 0;
        // The delay is switched on for the item calls only. At one delayed statement a row, 300
        // rows wait at least 300 x 50 ms = 15 s an upload.
        FrontServerSimulation.delayMs = 50;
        const double oursUpload = perRoundMs(uploads, [&] {
            // The counter runs on into the bare upload, so that one writes to the visits after
            // these and does not repeat their item numbers under the same visit, as long as the
            // total stays within 2000.
            const QString n = QStringLiteral("B%1").arg(1 + visit++ % 2000);
            for (int r = 0; r < rows.size(); ++r) frontdb::AddItem(TFrontServerTableSet::Outpatient(), n, rows[r], r + 1);
        });
        // Must go back to 0 before the name search, which is timed without a slowed link.
        FrontServerSimulation.delayMs = 0;
        QString values;
        // Builds one tuple per row. The first gets no leading comma, the later ones do: "(:n, 1,
        // 'XM1', ..." and then ",(:n, 2, 'XM2', ...". The rows are made above and hold no quotes,
        // so they can stand as literals.
        for (const TFrontItem& it : rows)
            values += QStringLiteral("%1(:n, %2, '%3', '%4', 0, '', '', 12.34, 1, 12.34, '', '', '', '', 0)")
                          .arg(values.isEmpty() ? QString() : QStringLiteral(","))
                          .arg(it.XMXH)
                          .arg(it.XMBH, it.XMMC);
        QSqlQuery bareInsert(bare);
        // The placeholder :n occurs in all 300 tuples, and one bindValue by name fills every
        // occurrence.
        bareInsert.prepare(QStringLiteral("insert into HIS_MZXM (JYDJH, XMXH, XMBH, XMMC, FLDM, YPGG, YPJX, JG, MCYL, JE, BZ1, BZ2, BZ3,"
                                          " YPLY, DRBZ) values ") + values);
        const double bareUploadMs = perRoundMs(uploads, [&] {
            // The bare side pays the 50 ms once, for its single statement, by sleeping inside the
            // timed round.
            QThread::msleep(50);
            bareInsert.bindValue(QStringLiteral(":n"), QStringLiteral("B%1").arg(1 + visit++ % 2000));
            if (!bareInsert.exec()) rc = 1;
        });
        // the name search of the link (statement 2) against the bare SELECT on (XM, RYRQ)
        const double oursSearch = perRoundMs(rounds, [&] {
            sink = QString::number(frontdb::VisitsByName(TFrontServerTableSet::Outpatient(),
                                                         QStringLiteral("bench%1").arg(1 + i++ % 2000), QStringLiteral("2000.01.01"),
                                                         QStringLiteral("2100.01.01"), false)
                                       .size());
        });
        QSqlQuery bareSearch(bare);
        // The upper bound is exclusive and one day later than the search's last date, so the whole
        // of 2100-01-01 is included.
        bareSearch.prepare(QStringLiteral("select * from HIS_MZDJ where DRBZ in (0, 2) and XM = :xm and RYRQ >= date '2000-01-01'"
                                          " and RYRQ < date '2100-01-02' order by JYDJH"));
        const double bareSearchMs = perRoundMs(rounds, [&] {
            bareSearch.bindValue(QStringLiteral(":xm"), QStringLiteral("bench%1").arg(1 + i++ % 2000));
            if (!bareSearch.exec()) rc = 1;
            while (bareSearch.next()) sink = bareSearch.value(0).toString();
        });
        std::printf("front database, %d statements each (2000 visits, 4000 settlements)\n", rounds);
        reportRatio("newest open settlement (QryAdo)", oursRead, bareReadMs);
        reportRatio("mark a settlement taken (AdoQryCmd)", oursMark, bareMarkMs);
        reportFigure("round trips of one read on ADOConnection1", trips, "trips");
        std::printf("upload of 300 rows over a 50 ms link, %d uploads\n", uploads);
        reportRatio("300 item procedure calls / one multi-row INSERT", oursUpload, bareUploadMs);
        reportRatio("name search of the link / bare indexed SELECT", oursSearch, bareSearchMs);
        // Queries hold on to their connection, so each is replaced by an empty one before the
        // connection closes.
        bareInsert = QSqlQuery();
        bareSearch = QSqlQuery();
        bareRead = QSqlQuery();
        bareMark = QSqlQuery();
        setup = QSqlQuery();
        bare.close();
        module.DisconnectAll();
        // The module lives on this block's stack, so the global pointer is cleared before the
        // module is destroyed.
        frmDB = nullptr;
    }
    // Stands after the block because Qt wants no QSqlDatabase or QSqlQuery of a connection left
    // when it is removed; bare went out of scope with the block.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return benchExit(rc);
}
