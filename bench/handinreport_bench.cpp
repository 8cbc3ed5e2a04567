// Hand-in report figures on a throw-away cluster with the demo hospital: each format's read of a
// sheet of 2,000 records against the bare indexed SELECT of its view rows, one sum query and the
// records' first and last time; the
// low-income split against the bare sums of its two parts; layout F laid out and written to PDF.
// With --print-demo DIR it writes 王芳's demo sheet in every format to DIR instead (a look at each
// layout as the cashier sees it).
//
//   handinreport_bench [--rounds 20] [--records 2000] | --print-demo DIR
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "printing/handin/handinreport.h"
#include "printing/printframe.h"
#include "printing/reportform.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

// Sheet 9200000 of cashier 202: `n` records of every method, a tenth of them low-income.
QString SheetSql(int n) {
    // The caller splits this text at semicolons, so no literal in it may contain one. The figures
    // come last because kv_sf_jkb_figures is called for the sheet whose records are inserted
    // before it, and f.* fills the listed columns by position. Row g = 130 meets both special
    // cases: patient 9331, flag '1' and 33 * 1.37 - 50 = -4.79, paid in cash at 08:02:10. As g %
    // 10 = 0 implies g % 5 = 0, the records of patient 9331 are all cash.
    return QStringLiteral(
               "insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000, CZY000, CZYXM0) values (9200000, '20261201', '23:00:00', 202, 202, '王芳');"
               "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, CZYXM0, JKBID0)"
               " select 9600000000 + g, 1, case when g % 10 = 0 then 9331 else 1 end, 0,"
               " round((g % 97) * 1.37, 2) - case when g % 13 = 0 then 50 else 0 end, '20261201',"
               " to_char(time '08:00' + g * interval '1 second', 'HH24:MI:SS'), (array[1, 2, 8, 18, 19])[1 + g % 5],"
               " (array['现金', '转账', '银行卡', '电子钱包', '预交金'])[1 + g % 5], case when g % 13 = 0 then '1' else '0' end,"
               " 202, '王芳', 9200000 from generate_series(1, %1) g;"
               "insert into BM_JKBPJ0 (JKDH00, PJBH00, PJMC00, PJQSH0, PJZZH0, PJHJJE, XJJE00, ZZJE00, YHKJE0, JZJE00, GFJE00,"
               " YBZF00, DZQBJE, HSZFH0, HSZFJE, HSYHK0, JKJE00, PJZFH0, PJZFJE, JLS000)"
               " select 9200000, f.* from kv_sf_jkb_figures(9200000) f;")
        .arg(n);
}

int printDemo(const QString& dir) {
    QDir().mkpath(dir);
    SetPreviewsHidden(true);
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_DIR "/templates"));
    // The format travels through LoadedParameters, not as an argument, so it is set before the
    // read. Format 7 is not in this list because its document comes out through the output hook
    // further down.
    for (const char* f : {"0", "1", "2", "4", "5", "6"}) {
        LoadedParameters.SF_MZJKDGS0 = QString::fromLatin1(f);
        const HandInReportData d = ReadHandInReportData(QStringLiteral("9100002"), QStringLiteral("5201007"));
        for (const bool direct : {false, true}) {
            // The direct variant is written for format 0 alone, which gives format0.pdf and
            // format0-direct.pdf.
            if (direct && QString::fromLatin1(f) != u"0") continue;
            const QString file = dir + QStringLiteral("/format%1%2.pdf").arg(QString::fromLatin1(f), direct ? QStringLiteral("-direct") : QString());
            RenderHandInReport(d, direct).writePdf(file);
            std::printf("%s\n", qPrintable(file));
        }
    }
    // The document printed by PrintHandInFastReport reaches this function only through the hook,
    // which writes the file. The lambda holds dir by reference, so the hook is cleared right after
    // the call and cannot outlive the folder name.
    SetTemplateOutputHook([&](const ReportDocument& doc) {
        doc.writePdf(dir + QStringLiteral("/format7.pdf"));
        std::printf("%s/format7.pdf\n", qPrintable(dir));
    });
    PrintHandInFastReport(QStringLiteral("9100002"), QStringLiteral("5201007"));
    SetTemplateOutputHook({});
    RenderReport(*MakeVoidedInvoiceList(ReadVoidedInvoiceListData(QString(), QStringLiteral("9100002"))))
        .writePdf(dir + QStringLiteral("/voided.pdf"));
    // One read serves both the booking details and the fee list.
    const BookingLists b = ReadPublicMedicalBookingLists(QStringLiteral("9100002"), QStringLiteral("202"), QStringLiteral("王芳"), true);
    RenderReport(*MakeBookingDetails(b)).writePdf(dir + QStringLiteral("/booking.pdf"));
    RenderReport(*MakePublicMedicalFeeList(b)).writePdf(dir + QStringLiteral("/feelist.pdf"));
    // Switched on only after the ordinary reports, so that they are read without it; nothing here
    // sets it back.
    LoadedParameters.SF_SFDYTSJKD = QStringLiteral("Y");
    const LowIncomeData parts = ReadLowIncomeHandInReports(QStringLiteral("9100002"), QString(), QStringLiteral("王芳"), QStringLiteral("王芳"));
    for (int i = 0; i < parts.parts.size(); ++i)
        RenderHandInReport(parts.parts[i].data, false).writePdf(dir + QStringLiteral("/lowincome%1.pdf").arg(i));
    std::printf("%s: voided.pdf booking.pdf feelist.pdf lowincome0.pdf lowincome1.pdf\n", qPrintable(dir));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = BenchArg(args, "--rounds", 20);
    const int records = BenchArg(args, "--records", 2000);
    // indexOf gives -1 when the option is missing, and index 0 is the program's name, hence the
    // test for > 0 below.
    const qsizetype demo = args.indexOf(QStringLiteral("--print-demo"));
    BenchCluster cluster(QStringLiteral("kv_jkrbench"), 54361, true);
    if (!cluster.ok()) return 1;
    DbParams params = DbParams::fromServerName(cluster.serverName());
    params.user = QStringLiteral("postgres");
    TfrmDB db;
    LoginSession.HospitalShortName = QStringLiteral("示范一院");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    try {
        db.ConnectMain(params);
        // Leaves before the benchmark sheet is inserted, so the files show the demo hospital's
        // data alone. With no folder after the option, handin-demo under the current directory is
        // used.
        if (demo > 0) return printDemo(args.value(demo + 1, QStringLiteral("handin-demo")));
        for (const QString& statement : SheetSql(records).split(u';', Qt::SkipEmptyParts)) ExecSql(statement);
        ExecSql(QStringLiteral("Commit"));
        ExecSql(QStringLiteral("analyze SF_BRJFB0"));
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        std::printf("database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Leaves the commit to the caller, so that several reads can share one.
    const auto open = [&](const QString& sql) {
        DbQuery q(&db.DBHis);
        q.SetSql(sql);
        q.Open();
        q.Close();
    };
    const QString sheet = QStringLiteral("9200000");
    // These three reads and their commit are measured once; the result is the yardstick for all
    // seven formats below.
    const double bare = perRoundMs(rounds, [&] {
        open(QStringLiteral("select * from VW_SF_JKB000 where JKDH00 = 9200000 order by pjmc00"));
        open(QStringLiteral("select sum(XJJE00), sum(ZZJE00), sum(YHKJE0), sum(HSZFJE), sum(HSYHK0), sum(JKJE00) from VW_SF_JKB000"
                            " where JKDH00 = 9200000"));
        // the period's first and last record
        open(QStringLiteral("select min(JFRQ00 || ' ' || JFSJ00), max(JFRQ00 || ' ' || JFSJ00) from SF_BRJFB0 where JKBID0 = 9200000"));
        ExecSql(QStringLiteral("Commit"));
    });
    for (const char* f : {"0", "1", "2", "4", "5", "6", "7"}) {
        LoadedParameters.SF_MZJKDGS0 = QString::fromLatin1(f);
        // The counter spans the whole perRoundMs call with its warm-up pass, which is why the
        // trips are divided by rounds + 1: 20 rounds make 21 reads.
        RoundTripCounter c;
        const double ours = perRoundMs(rounds, [&] {
            ReadHandInReportData(sheet, QStringLiteral("0"));
            ExecSql(QStringLiteral("Commit"));
        });
        // Kept in a variable because reportRatio gets a bare pointer into it, which must stay
        // valid during the call.
        const QByteArray what = QStringLiteral("format %1 read").arg(QString::fromLatin1(f)).toUtf8();
        reportRatio(what.constData(), ours, bare);
        reportFigure("round trips per read", double(c.trips()) / (rounds + 1), "trips");
    }
    LoadedParameters.SF_SFDYTSJKD = QStringLiteral("Y");
    const double split = perRoundMs(rounds, [&] {
        ReadLowIncomeHandInReports(sheet, QString(), QString(), QString());
        ExecSql(QStringLiteral("Commit"));
    });
    const double bareSplit = perRoundMs(rounds, [&] {
        // The first key is true for low-income patients, false for others and null where TSSXMC is
        // null, so a single query yields the sums of both parts by method.
        open(QStringLiteral("select trim(b.TSSXMC) = '低保', a.ZFFS00, sum(a.JFJE00) from SF_BRJFB0 a join BM_BRXXB0 b on b.BRID00 = a.BRID00"
                            " where a.JKBID0 = 9200000 group by 1, 2"));
        ExecSql(QStringLiteral("Commit"));
    });
    reportRatio("the low-income split (both parts)", split, bareSplit);
    LoadedParameters.SF_MZJKDGS0 = QStringLiteral("6");
    // Read and committed ahead of the timer, so that this read is not part of the layout figure.
    // The rounds then overwrite one and the same file.
    const HandInReportData d = ReadHandInReportData(sheet, QStringLiteral("0"));
    ExecSql(QStringLiteral("Commit"));
    const QString pdf = QDir::temp().filePath(QStringLiteral("kv_handin_f.pdf"));
    const double layout = perRoundMs(rounds, [&] { RenderHandInReport(d, false).writePdf(pdf); });
    reportFigure("layout F laid out and written to PDF", layout, "ms");
    reportFigure("records per sheet", records, "rows");
    return benchExit();
}
