// What loading a visit costs: five ten-line prescriptions, three orders and a registration fee on
// account, for a self-pay and an insured patient and in the scheme windows, against the bare
// SELECTs of the same rows on the same connection, with the round trips of each. The locks of the
// five prescriptions are taken in one statement per document on the short connection. Then
// pricing and the credit ceiling over a full grid of 300 rows.
//   visitload_bench [--runs N]
// Makes a cluster and a demo database of its own (benchcluster.h).
#include "benchcluster.h"
#include "benchtiming.h"
#include "charging/feeentrywindow.h"
#include "charging/prescriptionlock.h"
#include "charging/railwayschemewindow.h"
#include "charging/schemewindow.h"
#include "charging/visitload.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>


// Seeds two patients, commits them, and then times each way of loading a visit against plain
// SELECTs of the same rows. A timed round builds a window, fills in the ids, loads the visit,
// releases its locks, deletes the window and rolls back, so the next round starts from the
// committed seed again. The scheme windows go through the same steps by way of their base class
// and have their round trips counted as well. The last part needs no window: it fills a fee model
// in memory and times its pricing and totals.
int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialogHook::activate();
    int runs = 20;
    const QStringList args = app.arguments();
    // Index 0 is the program's own name and -1 means not found, so a match must be above 0. The
    // second test keeps a trailing --runs without a value at the default of 20.
    if (const int i = static_cast<int>(args.indexOf("--runs")); i > 0 && i + 1 < args.size()) runs = args[i + 1].toInt();

    BenchCluster cluster(QStringLiteral("kv_vlbench"), 54351, true);
    if (!cluster.ok()) return 1;
    DbParams p = DbParams::fromServerName(cluster.serverName());
    p.user = QStringLiteral("postgres");
    TfrmDB dm;
    try {
        dm.ConnectMain(p);
        // Two patients, each with a visit of five ten-line prescriptions and three orders of two lines.
        for (int pat : {8001, 8002}) {
            // One number serves as patient id, visit id and fee document number. With eight zeros
            // in front it is also the twelve-digit registration number, 000000008001 for the first
            // patient.
            const QString id = QString::number(pat);
            // The last three arguments are finished SQL literals with their own quotes, because
            // the insurance number must be able to become a bare null for patient 8001.
            ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB) values "
                                   "(%1, 'B%1', '测试', %2, %3, %4, 'K%1', '1')")
                        .arg(id, pat == 8002 ? "3" : "1", pat == 8002 ? "'A'" : "'0'", pat == 8002 ? "'YB8002'" : "null"));
            ExecSql(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00) values "
                                   "(%1, '00000000%1', %1, '0', to_char(current_date, 'YYYYMMDD'))").arg(id));
            // Prescription numbers are the patient times 100 plus k, so 8001 gets 800101 to
            // 800105. The bare SELECTs below work out the same numbers, so both places must change
            // together.
            ExecSql(QStringLiteral("insert into YF_MZCF00 (CFLSH0, BRID00, GHH000, YFBMBH, YSGZH0) "
                                   "select %1 * 100 + k, %1, '00000000%1', 7101, 701 from generate_series(1, 5) k").arg(id));
            // Line ids run from 8001010 to 8001059 for patient 8001. The factor of 10 on k leaves
            // room for exactly the ten values of l, so more lines per prescription would collide.
            ExecSql(QStringLiteral("insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, LSDJ00, ypzsl0, FPXMID) "
                                   "select %1 * 1000 + k * 10 + l, %1 * 100 + k, 50003, '药品' || l, 1.5 + l, 2, 11 "
                                   "from generate_series(1, 5) k, generate_series(0, 9) l").arg(id));
            // The offset of 50 keeps order numbers apart from prescription numbers: 800151 to
            // 800153 for patient 8001.
            ExecSql(QStringLiteral("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, KDYS00, YJKS00) "
                                   "select %1 * 100 + 50 + k, %1, '00000000%1', 701, 3001 from generate_series(1, 3) k").arg(id));
            ExecSql(QStringLiteral("insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) "
                                   "select %1 * 1000 + 500 + k * 10 + l, %1 * 100 + 50 + k, 1001 + l, 10, 1 "
                                   "from generate_series(1, 3) k, generate_series(0, 1) l").arg(id));
            ExecSql(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID) values "
                                   "(%1, %1, 0, %1, 6, '00000000%1', 0)").arg(id));
            // The single line carries the same 6 as its document's total, so the two agree.
            ExecSql(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, ZFBL00, XMMC00, XMDJ00, XMSL00, ZFJE00, "
                                   "KDKS00, KDYS00, FPXMID) values (%1, 1029, 6, 1, 1, '诊查费', 6, 1, 6, 2001, 701, 14)").arg(id));
        }
        // The timed rounds end in a rollback, which would take the seeded rows with it if they
        // were still uncommitted. The second commit does the same for the statistics that analyze
        // gathers.
        ExecSql("Commit");
        ExecSql("analyze");
        ExecSql("Commit");
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    LoadedParameters.SF_SFZDTJYJD = "Y";
    // The insured visit asks for its special disease; the cashier answers "none" (an ordinary visit).
    FeeEntrySpecialDiseaseDialogs.inputBox = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>();
    };
    FeeEntrySpecialDiseaseDialogs.picker = [](qint64, const QString&, const QString&) {
        // An empty answer here too, so that no dialog waits for a person during an offscreen run.
        return std::optional<std::pair<QString, QString>>();
    };
    QSqlDatabase raw = dm.DBHis.raw();
    std::printf("loading a visit of 5 x 10 prescription lines and 3 orders, per load over %d runs\n", runs);
    // A baseline for reading the later figures. It is printed and not subtracted from them.
    const double empty = perRoundMs(runs, [&] {
        auto* w = new TfrmMZSF_FYXX00_REG000;
        w->SetMode("收费登记");
        delete w;
        ExecSql("RollBack");
    });
    std::printf("  the window made and freed alone: %.3f ms (in the figures below)\n", empty);
    for (int pat : {8001, 8002}) {
        const QString id = QString::number(pat);
        int rows = 0;
        const double own = perRoundMs(runs, [&] {
            auto* w = new TfrmMZSF_FYXX00_REG000;
            w->PatientId = pat;
            w->VisitId = pat;
            w->Edit("edFBBH00")->setText(pat == 8002 ? "3" : "1");
            w->SetMode("收费登记");
            // Must match the GHH000 seeded for this visit, zeros included.
            w->Edit("edMZH000")->setText("00000000" + id);
            w->LoadVisit(0);
            rows = w->Model().rows.LastRow();
            // Released while the window still exists, so that every round pays for taking the
            // locks and giving them back, and none are left for the next round to meet.
            w->ReleasePrescriptionLocks();
            delete w;
            ExecSql("RollBack");
        });
        int bareRows = 0;
        const double bareMs = perRoundMs(runs, [&] {
            // The plain assignment restarts the count in each round; the loops below add to it.
            // The printed number is therefore that of one round, not the sum of all runs.
            bareRows = bareSelect(raw, "select * from vw_sf_wjzcf where BRID00 = " + id);
            for (int k = 1; k <= 5; ++k)
                bareRows += bareSelect(raw, QStringLiteral("select * from VW_SF_CFMX00 where CFLSH0 = %1").arg(pat * 100 + k));
            for (int k = 1; k <= 3; ++k)
                bareRows += bareSelect(raw, QStringLiteral("select * from VW_SF_YJYWMX where YJDJH0 = %1").arg(pat * 100 + 50 + k));
            ExecSql("RollBack");
        });
        std::printf("%s: %d grid rows, %d rows read bare\n", pat == 8002 ? "insured " : "self-pay", rows, bareRows);
        reportRatio(pat == 8002 ? "  LoadVisit, insured" : "  LoadVisit, self-pay", own, bareMs);
    }

    // The scheme windows on the same visits: the residents' chronic window (all cash, the fee
    // class's codes), the Guangzhou window (the insured patient in full) and the railway window.
    struct Profile {
        const char* name;
        // Makes a new window for each call. The caller owns it and deletes it at the end of the
        // round.
        std::function<TfrmMZSF_FYXX00_SchemeBase*()> make;
        int patient;
        const char* insuranceName;
    } profiles[] = {
        {"pyjmyb", [] { return new TfrmMZSF_FYXX00_REG000_pyjmyb; }, 8001, "番禺居民医保"},
        {"gdyb", [] { return new TfrmMZSF_FYXX00_REG000_gdyb; }, 8002, "广州医保"},
        {"gtyb", [] { return new TfrmMZSF_FYXX00_REG000_gtyb; }, 8001, "广铁医保"},
    };
    for (const Profile& pr : profiles) {
        const QString id = QString::number(pr.patient);
        int rows = 0;
        // Kept as a named lambda so that the timing and the round-trip count run exactly the same
        // work.
        auto load = [&] {
            TfrmMZSF_FYXX00_SchemeBase* w = pr.make();
            w->PatientId = pr.patient;
            w->VisitId = pr.patient;
            w->Edit("edFBBH00")->setText(pr.patient == 8002 ? "3" : "1");
            w->SetMode("收费登记");
            w->Edit("edYBMC00")->setText(QString::fromUtf8(pr.insuranceName));
            w->Edit("edMZH000")->setText("00000000" + id);
            w->LoadVisit(0);
            rows = w->Model().rows.LastRow();
            w->ReleasePrescriptionLocks();
            delete w;
            ExecSql("RollBack");
        };
        const double own = perRoundMs(runs, load);
        // Counted in a run of its own after the timed ones, so the counting does not weigh on the
        // milliseconds.
        const int ownTrips = roundTripsOf(load);
        auto bareLoad = [&] {
            // Eleven SELECTs in this version: the patient, the open prescriptions, five
            // prescriptions, three orders and the fee lines.
            bareSelect(raw, "select * from bm_brxxb0 where BRID00 = " + id);
            bareSelect(raw, "select * from vw_sf_wjzcf where BRID00 = " + id);
            for (int k = 1; k <= 5; ++k)
                bareSelect(raw, QStringLiteral("select * from VW_SF_CFMX00 where CFLSH0 = %1").arg(pr.patient * 100 + k));
            for (int k = 1; k <= 3; ++k)
                bareSelect(raw, QStringLiteral("select * from VW_SF_YJYWMX where YJDJH0 = %1").arg(pr.patient * 100 + 50 + k));
            bareSelect(raw, "select * from SF_FYMX00 where DJH000 = " + id);
            ExecSql("RollBack");
        };
        const double bareMs = perRoundMs(runs, bareLoad);
        // the bare side goes around the data module: counted as it sends its statements
        const int bareTrips = bareRoundTripsOf(bareLoad);
        std::printf("%s: %d grid rows, %d round trips (bare %d)\n", pr.name, rows, ownTrips, bareTrips);
        reportRatio((QStringLiteral("  LoadVisit, ") + QString::fromLatin1(pr.name)).toUtf8().constData(), own, bareMs);
    }

    // Pricing and the ceiling over 300 rows of two ratios.
    FeeEntryModel m;
    m.settings.creditCeilingOn = true;
    m.header.ceilingText = QStringLiteral("100");
    m.FeeClass = 2;
    for (int r = 1; r <= 300; ++r) {
        // Row 1 is used without being appended, so 299 appends give 300 rows.
        if (r > 1) m.rows.AppendRow();
        m.rows.SetCell(FeeCol::Name, r, QStringLiteral("项目"));
        // Prices cycle through seven values from 1.35 to 7.35: row 1 gets 2.35 and row 7 gets
        // 1.35.
        m.rows.SetCell(FeeCol::Price, r, QString::number(1 + r % 7) + QStringLiteral(".35"));
        m.rows.SetCell(FeeCol::Qty, r, QStringLiteral("2"));
        // Odd rows take 0.2 and even rows 0.5, which makes 150 rows of each ratio.
        m.rows.SetHidden(FeeHid::Ratio, r, r % 2 ? QStringLiteral("0.2") : QStringLiteral("0.5"));
        // SplitRowAmount takes no row number, so the current row has to be set first.
        m.CurrentRow = r;
        m.SplitRowAmount();
    }
    const double price = perRoundMs(runs, [&] { m.PriceRow(); });
    const double ceiling = perRoundMs(runs, [&] {
        // A fresh copy gives every round the same starting state, at the price of including the
        // copying in the figure.
        FeeEntryModel c = m;
        c.PriceRow();
        // Set again after pricing, so that ComputeTotals starts from a ceiling of 100 whatever
        // PriceRow leaves in the header.
        c.header.ceilingText = QStringLiteral("100");
        c.ComputeTotals();
    });
    reportFigure("PriceRow over 300 rows", price, "ms");
    reportFigure("PriceRow and ComputeTotals over 300 rows (a copy each)", ceiling, "ms");
    return benchExit();
}
