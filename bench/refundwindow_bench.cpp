// Prints the refund window's figures against a throw-away cluster of its own: a year of visits
// (500,000 visits of 200,000 patients, a tenth of them settled with two fee lines), the find mode's
// search and its three lists by card, name and invoice, and a reload of the fee list with 50
// approved lines left out; each beside the bare indexed SELECT of the same rows.
//   refundwindow_bench [--visits N] [--patients N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/foundvisits.h"
#include "charging/refundrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

    BenchCluster cluster(QStringLiteral("kvrefund"), 55487, true);
    if (!cluster.ok()) return 1;
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.SystemCode = QStringLiteral("4");
    LoginSession.OperatorId = 1;
    DialogHook::activate();

    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;
    QSqlQuery fill(bare);
    auto run = [&fill](const QString& sql) {
        if (!fill.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(fill.lastError().text()));
    };
    const QString n = QString::number(patients), v = QString::number(visits), settled = QString::number(visits / 10);
    // Patients, a year of visits (the newest numbers the most recent), cards for a quarter of them.
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00)"
                       " select 100000 + g, 'B' || g, '病人' || g, '男', '19800101', 1, '0', '0' from generate_series(1, ") +
        n + QStringLiteral(") g"));
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00)"
                       " select 1000000 + g, lpad((1000000 + g)::text, 12, '0'), 100001 + (g::bigint * 7919) % ") +
        n + QStringLiteral(", '0', to_char(current_date - ((") + v + QStringLiteral(" - g) * 365 / ") + v +
        QStringLiteral("), 'YYYYMMDD'), 2001, '1', '1', 1, 1 from generate_series(1, ") + v + QStringLiteral(") g"));
    run(QStringLiteral("insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) select 'BV' || g, '1', 100000 + g from generate_series(1, 50000) g"));
    // A tenth of the visits settled: the settlement, its invoice, one document of two lines.
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, PJH000, BRID00, MZID00, CZY000, JZY000, HJJE00)"
                       " select 5000000 + g, 7000000 + g, r.BRID00, r.GHID00, 1, 1, 20 from generate_series(1, ") +
        settled + QStringLiteral(") g join SF_BRXXB0 r on r.GHID00 = 1000000 + g * 10"));
    run(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, FZPJH0, PJXH00, BRID00) select PJH000, 1, PJH000, 'P' || PJH000, BRID00"
                       " from sf_jzb000 where JZDH00 between 5000001 and 5000000 + ") + settled);
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, YBDJH0)"
                       " select 6000000 + j.JZDH00, j.BRID00, j.JZDH00, r.GHID00, 20, r.GHH000, 0, '0' from sf_jzb000 j"
                       " join SF_BRXXB0 r on r.GHID00 = j.MZID00 where j.JZDH00 between 5000001 and 5000000 + ") + settled);
    run(QStringLiteral("insert into SF_FYMX00 (MXID00, DJH000, HJJE00, XH0000, XMMC00, CXBZ00, SFYDJ0)"
                       " select 90000000 + 2 * (d.DJH000 - 11000000) + x, d.DJH000, 10, x, '项目' || x, 'Z', '1'"
                       " from SF_BRFY00 d cross join generate_series(0, 1) x where d.DJH000 between 11000001 and 11000000 + ") + settled);
    // The patient of the reload: one visit of today with 60 settled lines.
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, YBID00) values (99, 'R99', '多项目', 1, '0', '0')"));
    run(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, FBBH00)"
                       " values (99, '000000000099', 99, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 1)"));
    run(QStringLiteral("insert into sf_jzb000 (JZDH00, PJH000, BRID00, MZID00, CZY000, JZY000) values (99, 99, 99, 99, 1, 1)"));
    run(QStringLiteral("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, BRID00) values (99, 1, 'P99', 99)"));
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, MZH000, JFLBID) values (99, 99, 99, 99, '000000000099', 0)"));
    run(QStringLiteral("insert into SF_FYMX00 (MXID00, DJH000, HJJE00, XH0000, XMMC00, CXBZ00, SFYDJ0)"
                       " select 80000000 + g, 99, 1, g, '项目' || g, 'Z', '1' from generate_series(1, 60) g"));
    run(QStringLiteral("call kv_pj_complete_papers()"));  // the papers written by hand, made whole
    run(QStringLiteral("analyze"));
    std::printf("visits %d, patients %d, rounds %d\n", visits, patients, rounds);

    const QDate from = QDate::currentDate().addDays(-365), to = QDate::currentDate();
    // The visit of the invoice and its patient: a settled one from the middle of the year.
    DbQuery probe(&dataModule.DBHis);
    probe.SetSql(QStringLiteral("select j.PJH000, j.BRID00, b.BRXM00 from sf_jzb000 j join BM_BRXXB0 b on b.BRID00 = j.BRID00"
                                " where j.JZDH00 = :j"));
    probe.Bind(QStringLiteral("j"), 5000000 + visits / 20);
    probe.Open();
    const QString invoice = probe.Field(0).AsString(), name = probe.Field(2).AsString();
    probe.Close();
    ExecSql(QStringLiteral("RollBack"));
    struct Way {
        const char* what;
        TVisitCriteria criteria;
        QString bareSql;
        DbBinds bareBinds;
    };
    auto criteria = [&](const QString& card, const QString& nm, const QString& inv) {
        TVisitCriteria c;
        c.Purpose = TVisitPurpose::Refund;
        c.CardNo = card;
        c.Name = nm;
        c.InvoiceNo = inv;
        c.From = from;
        c.To = to;
        return c;
    };
    // The bare form: the patient's visits of the period and his settled lines of those visits, by
    // the same indexes, without the view's names, the pending lists' joins and the window's filling.
    const QString rq1 = from.toString(QStringLiteral("yyyyMMdd")), rq2 = to.toString(QStringLiteral("yyyyMMdd"));
    const QString bareLines = QStringLiteral(
        " select m.* from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000 where f.BRID00 = :b and f.JZDH00 <> 0"
        " and f.MZH000 in (select r.GHH000 from SF_BRXXB0 r where r.BRID00 = :b and r.GHRQ00 between :rq1 and :rq2)");
    const Way ways[] = {
        {"find mode, card", criteria(QStringLiteral("BV777"), {}, {}), bareLines, {{"b", 100777}, {"rq1", rq1}, {"rq2", rq2}}},
        {"find mode, name", criteria({}, name, {}), bareLines, {{"b", 0}, {"rq1", rq1}, {"rq2", rq2}}},
        // the invoice names one visit: its settled lines, not every visit of its patient
        {"find mode, invoice", criteria({}, {}, invoice),
         QStringLiteral(" select m.* from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000 where f.BRID00 = :b and f.JZDH00 <> 0"
                        " and f.MZH000 in (select r.GHH000 from sf_jzb000 j join SF_BRXXB0 r on r.GHID00 = j.MZID00"
                        " where j.PJH000 = :p and r.GHRQ00 between :rq1 and :rq2)"),
         {{"b", 0}, {"p", invoice}, {"rq1", rq1}, {"rq2", rq2}}},
    };
    for (Way way : ways) {
        TFoundVisits found;
        TRefundDesk desk;
        desk.FindMode = true;
        int lines = 0;
        auto search = [&] {
            found.Find(way.criteria);
            desk.FoundVisitNos = found.RegistrationNos();
            desk.InsuranceRegNo = found.FirstVisit().value(QStringLiteral("YBGHH0")).toString();
            desk.VisitNo = found.FirstVisit().value(QStringLiteral("GHH000")).toString();
            TRefundMessage m;
            desk.LoadPatient(found.PatientId(), m);
            lines = int(desk.Fees.Rows.size());
        };
        // the exchanges with the server of one search, the unit's end aside
        int trips = 0;
        DbConnection::SetRoundTripObserver([&trips](const DbConnection&, int) { ++trips; });
        search();
        DbConnection::SetRoundTripObserver({});
        ExecSql(QStringLiteral("RollBack"));
        std::printf("%s: %d round trips\n", way.what, trips);
        const double ms = perRoundMs(rounds, [&] {
            search();
            ExecSql(QStringLiteral("RollBack"));
        });
        for (auto& b : way.bareBinds)
            if (b.first == QLatin1String("b")) b.second = found.PatientId();
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] { bareRows = bareSelect(bare, way.bareSql, way.bareBinds); });
        std::printf("%s: %d visits, %d fee lines listed, %d bare rows\n", way.what, int(found.RegistrationNos().size()), lines,
                    bareRows);
        reportRatio(way.what, ms, bareMs);
        sameWork(way.what, lines, bareRows);
    }
    // A reload of the fee list with 50 approved lines left out.
    TRefundDesk desk;
    desk.InsuranceRegNo = QStringLiteral("0");
    desk.VisitNo = QStringLiteral("000000000099");
    TRefundMessage m;
    desk.LoadPatient(99, m);
    for (int i = 0; i < 50; ++i) {
        desk.Fees.Current = 0;
        desk.ApproveSelected(2);
    }
    ExecSql(QStringLiteral("RollBack"));
    int left = 0;
    const double reloadMs = perRoundMs(rounds, [&] {
        desk.ReloadFees();
        left = int(desk.Fees.Rows.size());
        ExecSql(QStringLiteral("RollBack"));
    });
    QStringList keys = desk.Approved.KeysOf(TRefundKind::Fee);
    int bareLeft = 0;
    const double bareReloadMs = perRoundMs(rounds, [&] {
        bareLeft = bareSelect(bare, QStringLiteral("select m.* from SF_BRFY00 f join SF_FYMX00 m on m.DJH000 = f.DJH000"
                                                   " where f.BRID00 = :b and f.MZH000 = :g and f.JZDH00 <> 0"
                                                   " and not (m.MXID00 = any(string_to_array(:k, ',')::numeric[]))"),
                              {{"b", 99}, {"g", QStringLiteral("000000000099")}, {"k", keys.join(u',')}});
    });
    std::printf("reload with %d approved: %d lines left, %d bare rows\n", int(keys.size()), left, bareLeft);
    reportRatio("reload of the fee list, 50 approved", reloadMs, bareReloadMs);
    sameWork("reload of the fee list, 50 approved: lines left", left, bareLeft);
    return benchExit();
}
