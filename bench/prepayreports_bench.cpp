// The prepayment reports and the movement query over a year of movements: the daily receipt
// report for a day, the transaction statistics for a month in every kind, and the movement query
// for a month by name prefix, each from the click to the filled grid with its totals, beside the
// bare indexed SELECT of the same rows, with the plans; then the round trips of a reprint and of
// a void.
//   prepayreports_bench [--movements N] [--patients N] [--rounds N]
#include "accounts/prepayrecords.h"
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "reports/prepayreports.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <string>

namespace {

// `movements` movements of `patients` patients over the 365 days up to today by twenty cashiers
// of one department, in cash, transfer, bank card and e-wallet; every twelfth a refund, every
// thirtieth voided; each with its receipt.
void Fill(QSqlDatabase db, int movements, int patients) {
    QSqlQuery q(db);
    // An error is printed and the remaining statements still run, so the output on stderr belongs
    // to the reading of the figures.
    auto run = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    run(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1')"));
    run(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00) values (1001, '收费处', '001')"));
    run(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00)"
                       " select g, '收费员' || g, 'S' || g, 1001, '1' from generate_series(1, 20) g"));
    run(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00)"
                       " select g, 'BL' || lpad(g::text, 7, '0'), '病人' || g, '男', 1 from generate_series(1, %1) g")
            .arg(patients));
    // The receipt has the same number g as its movement, which is how the two join. Multiples of
    // 30 are voided at 18:00 on their own day by the cashier who issued them; the other rows leave
    // the three HS columns null.
    run(QStringLiteral(
            "insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, PJXH00, BRID00, XJJE00, ZZJE00, YHKJE0, DZQBJE, CZY000, CZYXM0,"
            " DYRQ00, DYSJ00, PJZT00, HSRQ00, HSSJ00, HSCZXM, CZYKS0)"
            " select g, case when g % 12 = 0 then 2 else 7 end, '预交金收据', lpad(g::text, 8, '0'), 1 + g % %2, 10, 0, 0, 0,"
            " 1 + g % 20, '收费员' || (1 + g % 20), to_char(current_date - (g % 365), 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
            " case when g % 30 = 0 then '1' else '0' end,"
            " case when g % 30 = 0 then to_char(current_date - (g % 365), 'YYYYMMDD') end,"
            " case when g % 30 = 0 then '18:00:00' end, case when g % 30 = 0 then '收费员' || (1 + g % 20) end, 1001"
            " from generate_series(1, %1) g")
            .arg(movements)
            .arg(patients));
    // Code and name of the method are picked with the same subscript, so they stay in step. The
    // flag joins two tests: g = 1 gives '0', g = 12 a refund '1', g = 30 a voided deposit '2', g =
    // 60 a voided refund '3'. Multiples of 12 are multiples of 4 as well, so each refund is in
    // cash. PJH000 is written as text here, hence the casts to numeric in the joins below.
    run(QStringLiteral(
            "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0,"
            " PJH000, PJXH00, CZYKS0)"
            " select g, 1 + g % %2, 1, case when g % 12 = 0 then -10 else 10 end, to_char(current_date - (g % 365), 'YYYYMMDD'),"
            " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'),"
            " (array[1, 2, 8, 18])[1 + g % 4], (array['现金', '转账', '银行卡', '电子钱包'])[1 + g % 4],"
            " case when g % 30 = 0 then (case when g % 12 = 0 then '3' else '2' end) when g % 12 = 0 then '1' else '0' end,"
            " 1 + g % 20, '收费员' || (1 + g % 20), g::text, lpad(g::text, 8, '0'), 1001"
            " from generate_series(1, %1) g")
            .arg(movements)
            .arg(patients));
    run(QStringLiteral("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, TYJE00)"
                       " select BRID00, 1, sum(JFJE00), sum(JFJE00), 0, 0 from SF_BRJFB0 group by BRID00"));
    // Movements and receipts were numbered by hand, so both sequences are moved past the loaded
    // numbers before a window draws a new one.
    run(QStringLiteral("select setval('SQ_SF_BRJFB0_DJH000', %1 + 1)").arg(movements));
    run(QStringLiteral("select setval('SQ_SF_PJSYQK_PJH000', %1 + 1)").arg(movements));
    // Each cashier gets a number range of his own, standing at its first number: cashier 1 has
    // 10000001 to 19999999.
    run(QStringLiteral("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQSH0, PJZZH0, PJDQH0)"
                       " select g, 7, g, 'Y', g || '0000001', g || '9999999', g || '0000001' from generate_series(1, 20) g"));
    // Figures sets the same parameter to "1" in LoadedParameters; the stored and the loaded value
    // have to agree.
    run(QStringLiteral("update XT_XTCS00 set VALUE0 = '1' where NAME00 = 'SF_PJHSC0'"));
    run(QStringLiteral("call kv_pj_complete_papers()"));  // the papers written by hand, made whole
    // Comes last, so that the statistics also cover what the procedure has changed.
    run(QStringLiteral("vacuum analyze"));
}

// Plain EXPLAIN plans the statement without running it, so it shows the planner's choice and
// estimates, not measured times.
void plan(QSqlDatabase db, const char* what, const TReportSql& s) {
    const QStringList lines = bareColumn(db, QStringLiteral("explain ") + s.sql, s.binds);
    std::printf("plan of %s:\n", what);
    for (const QString& l : lines) std::printf("    %s\n", qPrintable(l));
}

// The reading reports come first and the void last, because the void changes the data that the
// earlier comparisons count on. The blocks share the login session, which the reprint changes and
// the void's block sets back.
void Figures(const QStringList& args) {
    const int movements = BenchArg(args, "--movements", 1000000);
    const int patients = BenchArg(args, "--patients", 200000);
    const int rounds = BenchArg(args, "--rounds", 5);
    BenchCluster cluster(QStringLiteral("kvprepayrep"), 55571, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    Fill(bare, movements, patients);
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));  // as the report connection runs
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("收费员1");
    LoginSession.HospitalShortName = QStringLiteral("压测");
    LoadedParameters.SF_PJHSC0 = QStringLiteral("1");
    LoadedParameters.SF_YJJPJ0 = QStringLiteral("N");
    LoadedParameters.SF_TJKSSJ = QStringLiteral("00:00:00");
    LoadedParameters.SF_TJJSSJ = QStringLiteral("23:59:59");
    LoadedParameters.SF_YJJDGS0 = QStringLiteral("17");
    LoadedParameters.MZYJJD = QStringLiteral("Y");
    // The printing library is looked for beside the program, and the path must be known before the
    // reprint and the void further down.
    SetPjdyLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/libPJDY.so"));
    SetPreviewsHidden(true);
    DialogHook::activate();
    std::printf("prepayment reports: %d movements of %d patients over a year, %d rounds\n", movements, patients, rounds);
    const QDate today = AppClock::now().date();
    // These texts feed the binds of the bare statements and must name the same days as the date
    // fields set on the windows. The month runs from 30 days ago to today, 31 days in all.
    const QString day = today.addDays(-3).toString(QStringLiteral("yyyyMMdd"));
    const QString monthFrom = today.addDays(-30).toString(QStringLiteral("yyyyMMdd")), to = today.toString(QStringLiteral("yyyyMMdd"));

    {  // the daily receipt report, kind "1", for a day
        TfrmMZSF_MZYJJSK_BB w;
        w.SetReportKind(QStringLiteral("1"));
        w.SetUpDefaults();
        w.edFromDate->setDate(today.addDays(-3));
        w.edToDate->setDate(today.addDays(-3));
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const DbBinds b{{"d", day}};
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] {
            // The left join keeps a movement that has no receipt. The cast stands on the
            // movement's side, so an index on the receipt's number stays usable. By default the
            // day holds 2740 movements, of which 228 are refunds, leaving 2512 rows.
            bareRows = bareSelect(bare, QStringLiteral("select m.PJXH00, b.BRXM00, b.BRBLH0, m.ZFFSMC, m.JFJE00, m.JFRQ00, m.CZYXM0,"
                                                       " m.JFBZ00, q.PLMC00 from SF_BRJFB0 m join BM_BRXXB0 b on b.BRID00 = m.BRID00"
                                                       " left join SF_PJSYQK q on q.PJH000 = m.PJH000::numeric"
                                                       " where m.JFLBID = 1 and m.JFRQ00 = :d and m.JFBZ00 in ('0', '2')"), b);
        });
        std::printf("receipt report, a day: %d rows, %d bare rows; %s\n", rows, bareRows, qPrintable(w.StatusText()));
        reportRatio("daily receipt report, a day", ms, bareMs);
        // The conditions are read back from the window, so the plan is for what the click asked.
        plan(bare, "the daily receipt report", BuildPrepayDailyList(w.Conditions()));
    }
    {  // the statistics for a month, every kind
        TfrmZYSF_YJJSRMX_BaoBiao w;
        w.SetUpDefaults();
        // The end date stays as SetUpDefaults left it, while the bare statement ends with today;
        // the two agree as long as that is the default.
        w.edFromDate->setDate(today.addDays(-30));
        // The bare statement has no test on the method, so the four method boxes are cleared to
        // leave the window without such a choice too.
        for (QCheckBox* c : {w.ckXJ, w.ckZZ, w.ckYH, w.ckDZ}) c->setChecked(false);
        // Flag '2' stands under receipts and under voids, and '3' under refunds and voids: a
        // voided movement is counted in both of its kinds, so the three row counts do not add up
        // to the month's movements.
        const struct {
            const char* what;
            QCheckBox* box;
            const char* flags;
        } kinds[] = {{"statistics, a month, receipts", w.ckSK, "'0','2'"},
                     {"statistics, a month, refunds", w.ckTK, "'1','3'"},
                     {"statistics, a month, voids", w.ckZF, "'2','3'"}};
        for (const auto& k : kinds) {
            // Exactly one of the three boxes is on in each pass, matching the flags of the bare
            // statement.
            for (QCheckBox* c : {w.ckSK, w.ckTK, w.ckZF}) c->setChecked(c == k.box);
            int rows = 0;
            const double ms = perRoundMs(rounds, [&] {
                w.BtnQuery->click();
                rows = w.qryResult->RecordCount();
            });
            const DbBinds b{{"d1", monthFrom}, {"d2", to}};
            int bareRows = 0;
            const double bareMs = perRoundMs(rounds, [&] {
                // The flags are put into the text because a bind carries one value, not a list.
                // The inner join to the receipts drops a movement without one; Fill gives each
                // movement its receipt.
                bareRows = bareSelect(bare,
                                      QStringLiteral("select a.DJH000, c.PJXH00, b.BRBLH0, b.BRXM00, a.JFRQ00, a.JFSJ00, a.CZYXM0,"
                                                     " a.JFJE00, a.ZFFSMC, a.JKBID0 from SF_BRJFB0 a"
                                                     " join BM_BRXXB0 b on b.BRID00 = a.BRID00 join SF_PJSYQK c on c.PJH000 = a.PJH000::numeric"
                                                     " where a.JFLBID = 1 and a.JFRQ00 between :d1 and :d2 and a.JFBZ00 in (%1)")
                                          .arg(QLatin1String(k.flags)),
                                      b);
            });
            std::printf("%s: %d rows, %d bare rows\n", k.what, rows, bareRows);
            reportRatio(k.what, ms, bareMs);
            // the window's own statement read bare: what the server takes, apart from the grid
            const TReportSql own = BuildPrepayStatistics(w.Conditions());
            const double ownMs = perRoundMs(rounds, [&] { bareSelect(bare, own.sql, own.binds); });
            reportRatio((std::string(k.what) + ", its own statement bare").c_str(), ownMs, bareMs);
        }
        // The loop leaves the last box checked, so this is the plan for the voids.
        plan(bare, "the statistics", BuildPrepayStatistics(w.Conditions()));
    }
    {  // the movement query for a month by name prefix
        TfrmMZSF_MZYJJ0_Cir000 w;
        w.edFromDate->setDate(today.addDays(-30));
        // The field takes the bare prefix, while the SELECT below binds it with the percent sign.
        // With 200000 patients it matches 123, 1230 to 1239, 12300 to 12399 and 123000 to 123999,
        // which is 1111 names.
        w.edXM0000->setText(QStringLiteral("病人123"));
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.RunQuery(true);
            rows = w.qryResult->RecordCount();
        });
        const DbBinds b{{"d1", monthFrom}, {"d2", to}, {"xm", QStringLiteral("病人123%")}};
        int bareRows = 0;
        const double bareMs = perRoundMs(rounds, [&] {
            bareRows = bareSelect(bare, QStringLiteral("select m.DJH000, m.JFJE00, b.BRXM00 from SF_BRJFB0 m join BM_BRXXB0 b on b.BRID00 = m.BRID00"
                                                       " where b.BRXM00 like :xm and m.JFLBID = 1 and m.JFRQ00 between :d1 and :d2"),
                                  b);
        });
        std::printf("movement query, a month, name prefix: %d rows, %d bare rows\n", rows, bareRows);
        reportRatio("movement query, a month, name prefix", ms, bareMs);
        QString error;
        plan(bare, "the movement query", *BuildPrepayQuery(w.Conditions(), error));
        // a reprint of a deposit by the cashier who booked it
        for (int i = 0; i < w.qryResult->RecordCount(); ++i) {
            if (w.qryResult->Field(i, w.qryResult->FieldIndex(QStringLiteral("JFBZ00"))).AsString() != u"0") continue;
            LoginSession.OperatorId = w.qryResult->Field(i, w.qryResult->FieldIndex(QStringLiteral("JFCZY0"))).AsInteger();
            LoginSession.OperatorName = w.qryResult->Field(i, w.qryResult->FieldIndex(QStringLiteral("CZYXM0"))).AsString();
            // ReprintReceipt takes no argument and works on the grid's current row, so the row
            // must be chosen first.
            w.DBGridEh1->SetCurrentCell(i, 0);
            const int trips = roundTripsOf([&] { w.ReprintReceipt(); });
            reportFigure("reprint of a deposit, round trips", trips, "trips");
            break;
        }
    }
    {
        // The reprint may have left another cashier logged in; the void is to be made by the one
        // whose movements are queried.
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("收费员1");
        TfrmZYSF_YJJ000_TSCL00 v;
        v.edFromDate->setDate(today.addDays(-30));
        v.edSFY000->setText(QStringLiteral("收费员1"));
        v.RunQuery();
        for (int i = 0; i < v.qryResult->RecordCount(); ++i) {
            // Takes the first cash movement that is not negative. The cashier's list can also hold
            // refunds, such as g = 60 with -10, and these are passed over by their minus sign.
            if (v.qryResult->Field(i, v.qryResult->FieldIndex(QStringLiteral("ZFFS00"))).AsInteger() != 1 ||
                v.qryResult->Field(i, v.qryResult->FieldIndex(QStringLiteral("JFJE00"))).AsString().startsWith(u'-'))
                continue;
            v.DBGridEh1->SetCurrentCell(i, 0);
            // The answer has to be queued before the click, since the void asks for it while
            // VoidClick is still running.
            DialogHook::pushAnswer(true);
            const int trips = roundTripsOf([&] { v.VoidClick(); });
            reportFigure("void of a deposit, round trips (with the query after it)", trips, "trips");
            break;
        }
    }
    dataModule.DisconnectAll();
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is read when QApplication is constructed, so a later setting would have no
    // effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
