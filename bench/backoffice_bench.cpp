// Prints the figures of the back-office windows against a throw-away cluster of its own: the
// patient name search over 200,000 patients, the fee detail of a patient with 5,000 lines, the card stock window's look-up at each keystroke
// and the SQL tool's 100,000-row SELECT, each beside the bare query on one connection.
//   backoffice_bench [--patients N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "cards/cardstock.h"
#include "cards/patientaccount.h"
#include "cards/patientsearch.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "shell/sqltool.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <cstdio>

namespace {

// A name that is absent or stands last on the command line gives `def`; a value that is not a
// number gives 0, not `def`.
int argValue(const QStringList& a, const char* name, int def) {
    const int i = a.indexOf(QString::fromLatin1(name));
    return i >= 0 && i + 1 < a.size() ? a[i + 1].toInt() : def;
}

// The bare side of each ratio: values bind to the `?` marks in order, and the rows are stepped
// through without reading their fields. The statement is prepared anew at each call, so that cost
// is in the bare time. A failed statement is printed and counts 0 rows.
int bareRows(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    int n = 0;
    while (q.next()) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is made, so this must come first; a
    // platform set by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int patients = argValue(a, "--patients", 200000);
    const int rounds = argValue(a, "--rounds", 20);

    // Made before the data module, so it is destroyed after it and the server outlives that
    // object.
    BenchCluster cluster(QStringLiteral("kvbench"), 55499, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB dataModule;
    dataModule.ConnectMain(p);
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorId = 0;

    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;
    QSqlQuery fill(bare);
    // Ids start at 100001. For g = 42 the surname is element 1 + 42 % 6 = 1, the given name
    // element 1 + 7 % 8 = 8, and the name 张磊42. The search for 伟42 below finds those g where g %
    // 48 is under 6 and g % 997 is 42 or 420 to 429.
    fill.exec(QStringLiteral(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00)"
        " select 100000 + g, 'B' || g, (array['张','王','李','赵','陈','刘'])[1 + g % 6] ||"
        " (array['伟','芳','娜','敏','静','丽','强','磊'])[1 + (g / 6) % 8] || (g % 997), '男', '19800101', 1, '0'"
        " from generate_series(1, ") + QString::number(patients) + QStringLiteral(") g"));
    fill.exec(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000) select 'BENCH' || g, '0' from generate_series(1, 100000) g"));
    // The planner needs statistics of the rows just loaded, or both sides could be timed on poor
    // plans.
    fill.exec(QStringLiteral("analyze"));
    std::printf("patients %d, rounds %d\n", patients, rounds);

    // The name search: part of a name, anywhere in it.
    const TPatientSearch search = BuildPatientSearch({{QStringLiteral("BRXM00"), QStringLiteral("伟42")}});
    int found = 0;
    const double searchMs = perRoundMs(rounds, [&] {
        TGridQuery q;
        q.SetSql(search.sql);
        q.SetParams(search.binds);
        q.Open();
        found = q.RecordCount();
        // Ends the round's transaction, so the next round does not run inside it; its cost is part
        // of our time.
        ExecSql(QStringLiteral("RollBack"));
    });
    const double searchBare = perRoundMs(rounds, [&] {
        bareRows(bare, QStringLiteral("select * from BM_BRXXB0 where BRXM00 like ? order by BRXM00, BRID00"), {QStringLiteral("%伟42%")});
    });
    std::printf("name search found %d patients\n", found);
    reportRatio("patient name search (trigram index)", searchMs, searchBare);

    // The fee detail of one patient with 5,000 lines in 50 documents.
    fill.exec(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, CZRQ00, CZSJ00)"
                             " select 90000000 + d, 100001, 0, to_char(date '2026-01-01' + d, 'YYYYMMDD'), '09:00:00'"
                             " from generate_series(1, 50) d"));
    // 50 documents of 100 lines at 1.25 come to 6,250.00. They are dated 20260102 to 20260220,
    // inside the period asked for below.
    fill.exec(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00, ZFJE00, XMMC00, XMSL00, XMDJ00)"
                             " select 90000000 + d, l, 9002, 1.25, 1.25, '诊查费', 1, 1.25"
                             " from generate_series(1, 50) d, generate_series(1, 100) l"));
    // The fee tables were filled after the first analyze.
    fill.exec(QStringLiteral("analyze"));
    Money total;
    // A new window each round, so making and destroying it is timed as well.
    const double feeMs = perRoundMs(rounds, [&] {
        TfrmZYSF_ZYBRFY_TJMX00 w;
        // The patient made with g = 1, who owns the 50 documents.
        w.PatientId = 100001;
        w.Period.fromDate = QStringLiteral("20260101");
        w.Period.toDate = QStringLiteral("20261231");
        w.LoadFeeDetails();
        total = w.Total();
        ExecSql(QStringLiteral("RollBack"));
    });
    const double feeBare = perRoundMs(rounds, [&] {
        bareRows(bare, QStringLiteral("select * from VW_SF_BRFYMX where BRID00 = ? and CZRQ00 between ? and ?"),
                 {100001, QStringLiteral("20260101"), QStringLiteral("20261231")});
    });
    std::printf("fee detail total %s\n", qPrintable(total.toString(2)));
    reportRatio("fee detail of a patient, 5,000 lines", feeMs, feeBare);

    // The magnetic-card stock window looks the number up at every key.
    int key = 0;
    // A look-up is short, so it gets 20 times the rounds: 400 timed by default, plus the warm-up.
    const double lookMs = perRoundMs(rounds * 20, [&] {
        CardNoStocked(QStringLiteral("BENCH") + QString::number(++key % 100000));
        ExecSql(QStringLiteral("RollBack"));
    });
    const double lookBare = perRoundMs(rounds * 20, [&] {
        // `key` runs on from our side, so by default neither side asks for a number twice: ours
        // takes 1 to 401, this one 402 to 802.
        bareRows(bare, QStringLiteral("select 1 from IC_YHXX00 where ICKH00 = ?"), {QStringLiteral("BENCH") + QString::number(++key % 100000)});
    });
    reportRatio("card stock look-up per keystroke", lookMs, lookBare);

    // The SQL tool's run of a large SELECT.
    const QString big = QStringLiteral("select BRID00, BRBLH0, BRXM00, BRCSRQ from BM_BRXXB0 order by BRID00 limit 100000");
    int rows = 0;
    // Large results get a quarter of the rounds but at least two: 20 gives 5, 4 gives 2.
    const double toolMs = perRoundMs(std::max(2, rounds / 4), [&] { rows = RunSqlToolText(big).result.rows.size(); });
    const double toolBare = perRoundMs(std::max(2, rounds / 4), [&] { bareRows(bare, big, {}); });
    std::printf("SQL tool rows %d\n", rows);
    reportRatio("SQL tool 100,000-row SELECT", toolMs, toolBare);
    // Both sides disconnect before the cluster's destructor stops the server.
    bare.close();
    dataModule.DisconnectAll();
    return benchExit();
}
