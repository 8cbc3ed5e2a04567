// The income summaries over a month of fee lines in 250 departments: each report from "统计(&U)"
// to the filled grid through its window, beside the bare GROUP BY of the same sums on the same
// server, and the 250-column read-back of the department item statistics in rows per second.
//   incomesummary_bench [--lines N] [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "reports/incomesummary.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeEdit>
#include <cstdio>

namespace {

// Documents of three lines over the 30 days up to today, 250 departments of two hospitals, 200
// fee items under 20 invoice items and the accounting items, 50,000 patients, four cashiers.
void FillMonth(QSqlDatabase db, int lines) {
    QSqlQuery q(db);
    // A failed statement is reported on stderr and the fill goes on, so the figures that follow
    // may rest on partly empty tables; look at stderr before reading them.
    const auto exec = [&q](const QString& sql) {
        if (!q.exec(sql)) std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    };
    const int docs = lines / 3;
    exec(QStringLiteral("insert into XT_YYXX00 (YYID00, YYQC00, YYJC00, FLAG00) values ('001', '压测医院', '压测', '1'), ('002', '压测东院', '东院', '0')"));
    // Departments 1001 to 1250, the range the fee lines below draw from for KDKS00 and ZXKS00.
    exec(QStringLiteral("insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, PXXH00) select 1000 + g, '科室' || g,"
                        " case when g % 2 = 0 then '001' else '002' end, g from generate_series(1, 250) g"));
    exec(QStringLiteral("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000) select g, '发票' || g, g from generate_series(1, 20) g"));
    exec(QStringLiteral("insert into bm_yyhsxm (BH0000, hxxmmc) select lpad(g::text, 2, '0'), '一级' || g from generate_series(1, 5) g"));
    // g % 5 + 1 gives '01' to '05', so the items hang directly on the five first-level codes
    // inserted above.
    exec(QStringLiteral("insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, MZFPID, HSXMBH) select g, '收费' || g, 1.5, 1 + g % 20,"
                        " lpad((g % 5 + 1)::text, 2, '0') from generate_series(1, 200) g"));
    exec(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00)"
                        " select g, 'BL' || g, '病人' || g, '男', 1, (g % 3)::text from generate_series(1, 50000) g"));
    exec(QStringLiteral("insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000) select 900 + g, '收费员' || g, 'K' || g from generate_series(1, 4) g"));
    // JZDH00 is 0 throughout, as this fill makes no settlements. One document in five gets JFLBID
    // 1, and CZY000 runs over the four cashiers 901 to 904 inserted above.
    exec(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, JFLBID, CZRQ00, CZSJ00, BRFB00, CZY000)"
                        " select g, 1 + g % 50000, 0, g, 30, case when g % 5 = 2 then 1 else 0 end, to_char(current_date - g % 30, 'YYYYMMDD'),"
                        " to_char(time '08:00' + (g % 36000) * interval '1 second', 'HH24:MI:SS'), 1, 901 + g % 4"
                        " from generate_series(1, %1) g").arg(docs));
    // ZXKS00 lies one to three departments after KDKS00 and wraps round: document 249 has KDKS00
    // 1250 and, for x = 1, ZXKS00 1001 + 250 % 250 = 1001. FPXMID repeats the item's own MZFPID
    // formula, so the two groupings agree.
    exec(QStringLiteral("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, ZFJE00, JMJE00, XMSL00, XH0000, KDKS00, ZXKS00, FPXMID)"
                        " select d, 1 + (d * 3 + x) % 200, (array[12.50, 7.25, 10.25])[x], (array[12.50, 7.25, 10.25])[x], 0, x,"
                        " x, 1001 + d % 250, 1001 + (d + x) % 250, 1 + (1 + (d * 3 + x) % 200) % 20"
                        " from generate_series(1, %1) d, generate_series(1, 3) x").arg(docs));
    exec(QStringLiteral("vacuum analyze"));
}

template <class W>
void month(W& w, const QDate& today) {
    // Called before the dates are set, so that the defaults cannot replace the month that the bare
    // statements are bound to.
    w.SetUpDefaults();
    w.edFromDate->setDate(today.addDays(-29));
    w.edToDate->setDate(today);
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
}

void Figures(const QStringList& args) {
    const int lines = BenchArg(args, "--lines", 1000000);
    const int rounds = BenchArg(args, "--rounds", 3);
    BenchCluster cluster(QStringLiteral("kvsummary"), 55578, false);
    if (!cluster.ok()) return;
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isValid()) return;
    FillMonth(bare, lines);
    QSqlQuery(bare).exec(QStringLiteral("set jit = off"));
    // Connected after the fill and before the first window is made. As a local declared after the
    // cluster, it is destroyed before the server it is connected to.
    TfrmDB dataModule;
    dataModule.ConnectMain(cluster.params());
    // Operator 1 is none of the four cashiers of the fill, so a report narrowed to this operator
    // would find no documents.
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("压测");
    LoginSession.HospitalShortName = QStringLiteral("压测");
    SetPreviewsHidden(true);
    // Switched on before the first click, as nobody is there to answer a box; measure() reads from
    // it whether one came up.
    DialogHook::activate();
    const QDate today = AppClock::now().date();
    const DbBinds period{{"d1", today.addDays(-29).toString("yyyyMMdd")}, {"d2", today.toString("yyyyMMdd")}};
    // The text stops inside the where clause, so a caller can add a further " and ..." or go
    // straight on to its group by.
    const QString lines_ = QStringLiteral(" from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                                          " where (d.CZRQ00, d.CZSJ00) >= (cast(:d1 as varchar), '00:00:00')"
                                          " and (d.CZRQ00, d.CZSJ00) <= (cast(:d2 as varchar), '23:59:59')");
    std::printf("income summaries: %d fee lines over a month in 250 departments, %d rounds\n", lines, rounds);
    // one report: its window's run against the bare aggregate
    const auto measure = [&](const char* what, ReportWindow& w, const QString& bareSql) {
        int rows = 0;
        const double ms = perRoundMs(rounds, [&] {
            w.BtnQuery->click();
            rows = w.qryResult->RecordCount();
        });
        const double bareMs = perRoundMs(rounds, [&] { bareSelect(bare, bareSql, period); });
        std::printf("%s: %d rows%s\n", what, rows, DialogHook::shown().isEmpty() ? "" : ", a box was shown");
        // Emptied after printing, so that a box from this report is not charged to the next one.
        DialogHook::clear();
        reportRatio(what, ms, bareMs);
    };
    {
        TfrmMZSF_MZSR00_RBB000 w;
        month(w, today);
        w.FillLists();
        // The rollup yields three levels in one pass. At the default size a department meets six
        // invoice items, so there are 1,500 pairs, 250 department totals and one grand total:
        // 1,751 rows.
        measure("department income summary", w, QStringLiteral("select m.KDKS00, m.FPXMID, sum(m.HJJE00)") + lines_ +
                                                    QStringLiteral(" group by rollup (m.KDKS00, m.FPXMID)"));
    }
    {
        TfrmZYSF_XJSRRBB_KJPZ00 w;
        // Runs before month(), whose dates then replace anything set here.
        w.OnShowDefaults();
        month(w, today);
        // Chooses all cashiers, to match the bare statement, which has no condition on CZY000.
        w.edCZY000->setEditText(QStringLiteral("所有收费员"));
        measure("cash-income audit", w, QStringLiteral("select m.FPXMID, d.CZY000, sum(m.ZFJE00)") + lines_ +
                                            QStringLiteral(" and d.JFLBID = 0 group by rollup (m.FPXMID, d.CZY000)"));
    }
    {
        TfrmZYSF_KDBQ00_RBB000 w;
        month(w, today);
        w.FillLists();
        // The visits are counted afresh at each level, because they cannot be added up: a document
        // with three invoice items counts once for its department but three times if the item
        // counts are summed.
        const QString byDepartment = QStringLiteral("select m.KDKS00, m.FPXMID, sum(m.HJJE00), count(distinct d.MZID00)") + lines_ +
                                     QStringLiteral(" group by grouping sets ((m.KDKS00, m.FPXMID), (m.KDKS00), ())");
        measure("department income daily, invoice items", w, byDepartment);
        // The window keeps its state from one measurement to the next, so the item-department list
        // below also runs with this choice in force.
        w.CB_TJLB->setCurrentIndex(1);
        measure("department income daily, accounting items", w, byDepartment);
        w.CK_XM->setChecked(true);
        measure("department income daily, item-department list", w,
                QStringLiteral("select m.FPXMID, m.KDKS00, sum(m.HJJE00)") + lines_ + QStringLiteral(" group by m.FPXMID, m.KDKS00"));
    }
    {
        TfrmMZSF_MZSRHZ_RBB000 w;
        month(w, today);
        measure("income summary daily", w, QStringLiteral("select m.FPXMID, m.KDKS00, sum(m.HJJE00)") + lines_ +
                                               QStringLiteral(" group by grouping sets ((m.FPXMID, m.KDKS00), (m.FPXMID))"));
    }
    {
        TfrmMZSF_MZSR00_BB w;
        month(w, today);
        w.FillLists();
        // Items and JFLBID are totalled separately, not crossed: 20 + 2 + 1 = 23 rows from a
        // single statement.
        measure("outpatient income", w, QStringLiteral("select m.FPXMID, d.JFLBID, sum(m.HJJE00)") + lines_ +
                                            QStringLiteral(" group by grouping sets ((m.FPXMID), (d.JFLBID), ())"));
    }
    {
        TfrmZYSF_ZYKSXM_BB w;
        month(w, today);
        w.FillLists();
        // Selects the last entry, so it has to follow FillLists. On an empty list the index would
        // be -1, which a combo box takes as no selection.
        w.edXMLB->setCurrentIndex(w.edXMLB->count() - 1);
        const QString byItem = QStringLiteral("select m.XMBH00, m.ZXKS00, sum(m.HJJE00)") + lines_ +
                               QStringLiteral(" group by rollup (m.XMBH00, m.ZXKS00)");
        measure("department item statistics, income", w, byItem);
        // The same window and the same bare statement serve both modes; the bare side goes on
        // summing amounts.
        w.ckSLTJ->setChecked(true);
        measure("department item statistics, quantities", w, byItem);
        // the read-back of 250 department columns
        QString columns;
        // The width of 2 pads but never cuts: SFXM01, SFXM99, SFXM100, up to SFXM250.
        for (int i = 1; i <= 250; ++i) columns += QStringLiteral(", SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        int rows = 0;
        const double readMs = perRoundMs(rounds, [&] {
            // Reads the batch left by the last run above, the one with quantities. It does so over
            // the bare connection, so the rows must have been committed by the window's own.
            rows = bareSelect(bare, QStringLiteral("select BMBH00, XMHJ00") + columns + QStringLiteral(" from BM_YYSFTJ where ID0000 = ") +
                                        QString::number(w.LastBatch()));
        });
        // 200 rows in 40 ms come to 5,000 per second; the test avoids a division by zero.
        std::printf("250-column read-back: %d rows in %.1f ms, %.0f rows per second\n", rows, readMs,
                    readMs > 0 ? rows * 1000.0 / readMs : 0.0);
    }
    {
        TfrmZYSF_ZYBRFY_TJ0000 w;
        month(w, today);
        w.FillLists();
        // The largest result here: 50,000 patients with three invoice items each make 150,000
        // pairs, and with the patient totals and the grand total 200,001 rows.
        measure("patient fees", w, QStringLiteral("select d.BRID00, m.FPXMID, sum(m.HJJE00)") + lines_ +
                                       QStringLiteral(" group by rollup (d.BRID00, m.FPXMID)"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which is when Qt reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Figures(app.arguments());
    return benchExit();
}
