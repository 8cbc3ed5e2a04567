// What print-all of a busy day costs at the desk once its rows are read: 2,000 daily fee lists with
// 16,000 items laid out on the ward-style forms (the default layout and the two-column "Y"),
// and in the template layout "FYQD" (MZFYRQD.fr3, the shipped default: a page per list), with the
// time to the first and to the last page, against a bare walk over the same rows.
//   daylist_bench [--lists N] [--items-per-list K]
// Needs no database: the rows are held in memory as the print reads them in its two queries.
#include "benchcluster.h"
#include "benchtiming.h"
#include "printing/daylists/daylistforms.h"
#include "printing/daylists/daylisttemplate.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lists = BenchArg(app.arguments(), "--lists", 2000);
    const int per = BenchArg(app.arguments(), "--items-per-list", 8);
    DialogHook::activate();
    LoadedParameters.SF_MZQDSFXSJMJE = "N";
    ReportRows listRows({"QDH000", "MZID00", "MZH000", "QDHZYH", "BRBLH0", "XM0000", "XB0000", "HJJE00", "FBBH00", "GHID00"});
    const QStringList itemFields = {"QDH000", "MZID00", "XM0000", "GHID00", "XMMC00", "XMGG00", "XMDW00", "XMDJ00",
                                    "XMSL00", "HJJE00", "ZFBL00", "ZFJE00", "GFJE00"};
    DayListItems items(itemFields);
    for (int l = 0; l < lists; ++l) {
        const QString name = QStringLiteral("病人%1").arg(l);
        listRows.append({"20261217", 100000 + l, QStringLiteral("MZ%1").arg(l), QStringLiteral("20261217|%1").arg(100000 + l),
                         QStringLiteral("BL%1").arg(l), name, l % 2 ? "男" : "女", "0", l % 4 + 1, 500000 + l});
        for (int i = 0; i < per; ++i)
            items.append({"20261217", 100000 + l, name, 500000 + l, QStringLiteral("项目%1").arg(i), "10ml", "支", "2.5000",
                          QString::number(i % 3 + 1), QStringLiteral("%1.50").arg(i % 3 + 1), "0.2000", "1.00", "0.00"});
    }
    // the bare side: every item visited once per list, as the layout does
    QElapsedTimer t;
    t.start();
    Money bareSum;
    for (listRows.First(); !listRows.Eof(); listRows.Next()) {
        items.selectKey(DayListItems::keyOf([&](const QString& f) { return listRows.Value(f); }));
        for (items.First(); !items.Eof(); items.Next()) bareSum += Money::parse(items.Value("HJJE00").toString());
    }
    const double bare = t.nsecsElapsed() / 1e6;
    std::printf("day-list print-all bench: %d lists, %d items\n", lists, lists * per);
    for (auto [kind, label] : {std::pair{DayListFormKind::WardRqd, "default layout (TfrmBQ_PreviewRQD)"},
                               std::pair{DayListFormKind::WardRqdOrfa, "\"Y\" layout (TfrmBQ_PreviewRQD_Orfa)"}}) {
        auto form = MakeDayListForm(kind, {&listRows, &items, nullptr, [](const QVariant&) { return 2; }});
        ReportDocument doc;
        double firstMs = -1;
        QElapsedTimer r;
        r.start();
        ReportRenderer(*form).run(doc, [&](const ReportDocument&, int page) {
            if (page == 0) firstMs = r.nsecsElapsed() / 1e6;
            return true;
        });
        const double lastMs = r.nsecsElapsed() / 1e6;
        std::printf("  %-40s first page %8.1f ms, last page %8.1f ms (%d pages)\n", label, firstMs, lastMs, doc.pageCount());
        reportRatio((QByteArray(label) + " last page").constData(), lastMs, bare);
        reportFigure((QByteArray(label) + " first page").constData(), firstMs, "ms");
    }
    {
        // the template's data sets as its two queries give them: the lists, and the items summed per
        // item with the list's key
        TemplateDataSet master{QStringLiteral("MZBRXX"),
                               {"QDH000", "MZID00", "MZH000", "QDHZYH", "BRBLH0", "XM0000", "XB0000", "CZRQ00", "HJJE00", "ZFJE00",
                                "FBBH00", "GHID00"},
                               {},
                               {},
                               {}};
        TemplateDataSet detail{QStringLiteral("MZQDMX"),
                               {"QDH000", "MZID00", "GHID00", "XM0000", "GJBM00", "XMMC00", "XMGG00", "XMDW00", "XMDJ00", "XMSL00",
                                "HJJE00", "FPXMMC", "FPXMBH", "ZFBL00"},
                               {},
                               QStringLiteral("MZBRXX"),
                               {"QDH000", "MZID00", "GHID00", "XM0000"}};
        for (int l = 0; l < lists; ++l) {
            const QString id = QString::number(100000 + l), gh = QString::number(500000 + l), name = QStringLiteral("病人%1").arg(l);
            master.rows << QStringList{"20261217", id, QStringLiteral("MZ%1").arg(l), "20261217|" + id, QStringLiteral("BL%1").arg(l),
                                       name, l % 2 ? "男" : "女", "20261217", "0", "0.00", QString::number(l % 4 + 1), gh};
            for (int i = 0; i < per; ++i)
                detail.rows << QStringList{"20261217", id, gh, name, QStringLiteral("G%1").arg(i), QStringLiteral("项目%1").arg(i), "10ml", "支",
                                           "2.5000", QString::number(i % 3 + 1), QStringLiteral("%1.50").arg(i % 3 + 1), "西药", "01", "0.2"};
        }
        const ReportDocument tpl = DayListDefaultTemplate();
        const char* label = "\"FYQD\" layout (MZFYRQD.fr3)";
        double firstMs = -1;
        QElapsedTimer r;
        r.start();
        const ReportDocument doc = FillTemplateBands(tpl, {master, detail}, [&](const ReportDocument&, int page) {
            if (page == 0) firstMs = r.nsecsElapsed() / 1e6;
            return true;
        });
        const double lastMs = r.nsecsElapsed() / 1e6;
        std::printf("  %-40s first page %8.1f ms, last page %8.1f ms (%d pages)\n", label, firstMs, lastMs, doc.pageCount());
        reportRatio((QByteArray(label) + " last page").constData(), lastMs, bare);
        reportFigure((QByteArray(label) + " first page").constData(), firstMs, "ms");
    }
    std::printf("  bare walk over the rows: %.1f ms (sum %s)\n", bare, qPrintable(bareSum.toString(2)));
    return 0;
}
