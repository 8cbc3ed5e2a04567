// The employee scheme's settlement lists over a year of 100,000 records (one in twenty reversed,
// a third particular items): the settlement query and the check slip window, each by a month's dates
// and by a visit number, from "查 询" to the filled grid, beside the bare indexed SELECT.
//   employeesettlements_bench [--records N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/employeesettlements.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Generates the records on the server in one insert whose columns all derive from the row number
// g, so every run gets the same data. A failed statement is only printed, and the fill goes on.
void FillEmployees(QSqlDatabase db, int records) {
    QSqlQuery q(db);
    auto run = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    // Row 54321, the visit looked up later, has remainder 1 by 20 and 0 by 3, so it is not
    // reversed and has class '22': both windows can list it. Its day is 54321 % 365 = 301 days
    // after 1 January, 29 October.
    run(QStringLiteral("insert into SF_PYYBDJ (JZDH00, PJZJLH, CXZT00, BRID00, BRXM00, PYWLSH, PTZSPH, PBZDM0, PJSYWH, JZLB00,"
                       " GMSFZH, JCXMLB, PZJE00, SBZFJE, ZFJE00, TJRQ00, TJSJ00)"
                       " select g, 'PYJZ' || g, case when g % 20 = 0 then '-1' else '1' end, 1 + g % 20000, '职工' || (g % 20000),"
                       " g::text, 'SP' || g, 'MT004', 'PYJS' || g, case when g % 3 = 0 then '22' else '13' end,"
                       " '4401261970' || lpad((g % 20000)::text, 8, '0'), case when g % 2 = 0 then '9' else '1' end,"
                       " 50 + g % 90, 30 + g % 40, 20 + g % 50,"
                       " to_char(date '2026-01-01' + (g % 365), 'YYYYMMDD'), '09:00:00' from generate_series(1, %1) g")
            .arg(records));
    // Gives the planner statistics for the new rows before anything is timed. PostgreSQL refuses
    // VACUUM inside a transaction block, so this connection must not have one open.
    run(QStringLiteral("vacuum analyze"));
}

// One window's list by a month and by a visit number beside the bare SELECTs of the same rows.
template <typename Window>
void ListFigures(const char* what, Window& w, QSqlDatabase bare, int rounds, const QString& monthSql, const QString& visitSql) {
    // Window can be any class with dtpFrom, dtpTO, edtJZJLH, btnCX and qryPY; the two windows need
    // no common base for this.
    int rows = 0;
    w.dtpFrom->setDate(QDate(2026, 3, 1));
    w.dtpTO->setDate(QDate(2026, 3, 31));
    // An empty visit number leaves the dates as the only search condition.
    w.edtJZJLH->clear();
    const double ms = perRoundMs(rounds, [&] {
        w.btnCX->click();
        rows = w.qryPY->RecordCount();
    });
    int bareRows = 0;
    // TJRQ00 holds YYYYMMDD text, so the bounds are bound in that form and text order is date
    // order. Both end days count.
    const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, monthSql, {{"d1", "20260301"}, {"d2", "20260331"}}); });
    std::printf("%s, a month: %d rows (bare %d)\n", what, rows, bareRows);
    // The ratio means something only if both sides returned the same number of rows.
    sameWork(what, rows, bareRows);
    reportRatio(qPrintable(QStringLiteral("%1, a month of a year").arg(QLatin1String(what))), ms, bareMs);
    // The dates stay on March although this record falls in October, so the counts agree only when
    // a visit number is searched without regard to the dates.
    w.edtJZJLH->setText(QStringLiteral("PYJZ54321"));
    // A single-row lookup is short, so it gets twenty times the rounds: 60 for the default 3.
    const double oneMs = perRoundMs(rounds * 20, [&] {
        w.btnCX->click();
        rows = w.qryPY->RecordCount();
    });
    const double bareOneMs = perRoundMs(rounds * 20, [&] { bareRows = bareSelect(bare, visitSql, {{"n", "PYJZ54321"}}); });
    std::printf("%s, one visit: %d rows (bare %d)\n", what, rows, bareRows);
    sameWork(what, rows, bareRows);
    reportRatio(qPrintable(QStringLiteral("%1, one visit number").arg(QLatin1String(what))), oneMs, bareOneMs);
}

void Figures(const QStringList& args) {
    const int records = BenchArg(args, "--records", 100000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvemployeesettlements"), 55643, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    FillEmployees(bare, records);
    // SET lasts for the session, so this touches only the bare connection and has to come before
    // its timed SELECTs.
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.OperatorId = 1;
    DialogHook::activate();
    std::printf("employee settlement lists: %d records over a year, %d rounds\n", records, rounds);
    reportMachineLoad();
    {
        // With the default records March has 31 days of 274 rows, about 8,000 of them not
        // reversed.
        TfrmMZSF_JKXXCX_PYYB w;
        ListFigures("employee settlement query", w, bare, rounds,
                    QStringLiteral("select * from SF_PYYBDJ where CXZT00 = '1' and TJRQ00 between cast(:d1 as varchar)"
                                   " and cast(:d2 as varchar) order by BRXM00, PJZJLH"),
                    QStringLiteral("select * from SF_PYYBDJ where CXZT00 = '1' and PJZJLH = cast(:n as varchar) order by BRXM00, PJZJLH"));
    }
    {
        // The extra JZLB00 = '22' keeps every third record, about 2,700 for the month.
        TfrmMZSF_FHLJCYBJSD w;
        ListFigures("check slip list", w, bare, rounds,
                    QStringLiteral("select * from SF_PYYBDJ where JZLB00 = '22' and CXZT00 = '1' and TJRQ00 between cast(:d1 as varchar)"
                                   " and cast(:d2 as varchar) order by TJRQ00, BRXM00, PJZJLH"),
                    QStringLiteral("select * from SF_PYYBDJ where JZLB00 = '22' and CXZT00 = '1' and PJZJLH = cast(:n as varchar)"
                                   " order by TJRQ00, BRXM00, PJZJLH"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this must come first;
    // no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The windows and the cluster live inside Figures, so they are gone before app is destroyed.
    Figures(app.arguments());
    return benchExit();
}
