// The prepayment balance reports over two years: the nightly fill of one day and of the whole
// history, then through the window classes the account listing unfiltered, the balance details
// by patient for a month and the computed balance by cashier for a month, each from the query
// button to the complete model beside the bare SQL aggregate of the same figures.
//   prepaybalance_bench [--movements N] [--patients N] [--documents N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/prepaybalance.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// `movements` movements of `patients` accounts over the 730 days up to yesterday by twenty
// cashiers: deposits in four methods, every tenth a refund, every fifth a fee paid from the
// account; `documents` fee documents, every twentieth unsettled.
void Fill(QSqlDatabase db, int movements, int patients, int documents) {
    QSqlQuery q(db);
    auto run = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1')"));
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) values (1001, '收费处', '001')"));
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                       " select g, '收费员' || g, 'S' || g, 1001, '1' from generate_series(1, 20) g"));
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                       " select g, 'BL' || lpad(g::text, 7, '0'), '病人' || g, '男', 1, '0' from generate_series(1, %1) g")
            .arg(patients));
    run(QStringLiteral(
            "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, CZYKS0)"
            " select g, 1 + g % %2, 1, case when g % 5 = 0 then -3 when g % 10 = 1 then -4 else 10 end,"
            " to_char(current_date - 1 - (g % 730), 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
            " case when g % 5 = 0 then 19 else (array[1, 2, 8, 18])[1 + g % 4] end, '现金',"
            " case when g % 5 = 0 then '5' when g % 10 = 1 then '1' else '0' end, 1 + g % 20, '收费员' || (1 + g % 20), 1001"
            " from generate_series(1, %1) g")
            .arg(movements)
            .arg(patients));
    run(QStringLiteral("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00, KHRQ00)"
                       " select BRID00, 1, sum(JFJE00), sum(JFJE00), 0, 0, min(JFRQ00) from SF_BRJFB0 group by BRID00"));
    run(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, JFLBID, CZRQ00, CZSJ00)"
                       " select g, 1 + g % %2, case when g % 20 = 0 then 0 else g end, 3, 1,"
                       " to_char(current_date - 1 - (g % 730), 'YYYYMMDD'), '09:00:00' from generate_series(1, %1) g")
            .arg(documents)
            .arg(patients));
    run(QStringLiteral("select setval('SQ_SF_BRJFB0_DJH000', %1 + 1)").arg(movements));
    run(QStringLiteral("vacuum analyze"));
}

double elapsedMs(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

void Figures(const QStringList& args) {
    const int movements = BenchArg(args, "--movements", 1000000);
    const int patients = BenchArg(args, "--patients", 200000);
    const int documents = BenchArg(args, "--documents", 600000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvprepaybal"), 55573, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, movements, patients, documents);
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));  // as the report connection runs
    std::printf("prepayment balances: %d movements of %d accounts over two years, %d fee documents, %d rounds\n", movements,
                patients, documents, rounds);
    const QDate today = AppClock::now().date();
    const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    {  // the nightly job: the whole history in order, then one day again
        const double all = elapsedMs([&] {
            bareSelect(bare, QStringLiteral("do $$ declare d date; m varchar; begin"
                                            " for d in select generate_series(current_date - 730, current_date - 1, interval '1 day')::date"
                                            " loop call SP_SF_YJJYE0_FILL(to_char(d, 'YYYYMMDD'), m); end loop; end $$"));
        });
        reportFigure("the daily table's back-fill, 730 days", all, "ms");
        const double one = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("call SP_SF_YJJYE0_FILL(:d, null)"), {{QStringLiteral("d"), yesterday}});
        });
        reportFigure("the daily table's fill of one day", one, "ms");
        QSqlQuery(bare).exec(QStringLiteral("vacuum analyze SF_YJJYE0"));
    }
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("收费员1");
    LoginSession.HospitalShortName = QStringLiteral("压测");
    LoadedParameters.SF_SFYJXGSJQY = QStringLiteral("N");
    LoadedParameters.SF_SFQYDZQB = QStringLiteral("1");
    SetPreviewsHidden(true);
    DialogHook::activate();
    const QString monthFrom = today.addDays(-30).toString(QStringLiteral("yyyyMMdd"));
    {  // the account listing, unfiltered
        TfrmZYSF_ZYBR00_ZHXXTJ w;
        w.SetUpDefaults();
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.Query();
            rows = w.qryResult->RecordCount();
        });
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select K.BRID00, sum(C.JFJE00) from SF_BRZHXX K join SF_BRJFB0 C on C.BRID00 = K.BRID00"
                                            " and C.JFLBID = 1 where K.JFLBID = 1 group by K.BRID00"));
        });
        std::printf("account listing: %d rows\n", rows);
        reportRatio("account listing, unfiltered", ms, bareMs);
    }
    {  // the details by patient for a month
        TfrmMZSF_YJJYE0_MXBB00 w;
        w.SetUpDefaults();
        w.edFromDate->setDate(today.addDays(-30));
        w.edToDate->setDate(today.addDays(-1));
        w.ckBRXS->click();
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select BRID00, sum(BRZJ00) filter (where CZRQ00 >= :d1), sum(BRJS00) filter (where CZRQ00 >= :d1),"
                                            " max(BQJC00) from SF_YJJYE0 where BRID00 <> 0 and CZRQ00 <= :d2 group by BRID00"),
                       {{QStringLiteral("d1"), monthFrom}, {QStringLiteral("d2"), yesterday}});
        });
        std::printf("details by patient, a month: %d rows\n", rows);
        reportRatio("balance details by patient, a month", ms, bareMs);
    }
    {  // the balance by cashier for a month, computed
        TfrmMZSF_MZYJJYE_SFY000 w;
        w.SetUpDefaults();
        w.edFromDate->setDate(today.addDays(-30));
        w.edToDate->setDate(today.addDays(-1));
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const double bareMs = perRoundMs(rounds, [&] {
            bareSelect(bare, QStringLiteral("select CZYXM0, sum(JFJE00) from SF_BRJFB0 where JFLBID = 1 and JFRQ00 between :d1 and :d2"
                                            " group by grouping sets ((CZYXM0), ())"),
                       {{QStringLiteral("d1"), monthFrom}, {QStringLiteral("d2"), yesterday}});
            bareSelect(bare, QStringLiteral("select sum(JFJE00) from SF_BRJFB0 where JFLBID = 1 and JFRQ00 < :d1"),
                       {{QStringLiteral("d1"), monthFrom}});
        });
        std::printf("balance by cashier, a month: %d rows, closing %s\n", rows, qPrintable(w.Figures().closing.toString(2)));
        reportRatio("balance by cashier, a month, computed", ms, bareMs);
    }
    dataModule.DisconnectAll();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return 0;
}
