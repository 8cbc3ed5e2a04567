// Print benchmark: a grid report of 10,000 rows laid out, shown in the shared preview and written
// to PDF. Prints the time to the first preview page, the layout and PDF times and the peak memory.
#include "benchtiming.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Sets the size of both the preview run and the layout and PDF run, so their figures describe the
// same report.
constexpr int kRows = 10000;

// On Linux ru_maxrss is in kilobytes and is the highest level the process has reached. It never
// falls, so a later reading also includes earlier peaks whose memory was freed since.
long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The shape of the system's grid reports: title, column header, framed cells, page footer with
// page numbers and a closing total.
void BuildGridReport(ReportForm& form, ReportRows& rows) {
    const char* depts[] = {"内科门诊", "外科门诊", "儿科门诊", "妇科门诊", "中医科"};
    // Values follow the order of the column names given to the ReportRows constructor. Row i =
    // 1234 becomes number 1235, MZ101234, 病人257, 中医科, amount 234.34 and date 2024.05.03.
    for (int i = 0; i < kRows; ++i)
        rows.append({i + 1, QStringLiteral("MZ%1").arg(100000 + i), QStringLiteral("病人%1").arg(i % 977),
                     QString::fromUtf8(depts[i % 5]), QStringLiteral("%1.%2").arg(i % 500).arg(i % 100, 2, 10, QChar('0')),
                     QStringLiteral("2024.05.%1").arg(i % 28 + 1, 2, 10, QChar('0'))});
    form.title = QStringLiteral("门诊收费明细");
    // The form gets the address of the rows, not a copy, so the rows must outlive its use. Both
    // callers declare rows before form for that reason.
    form.data = &rows;
    const char* fields[] = {"NO", "GHH000", "BRXM00", "KSMC00", "JE0000", "RQ0000"};
    const char* heads[] = {"序号", "挂号号", "姓名", "科室", "金额", "日期"};
    // The three arrays are read by the same index. The widths add up to 190, the width of the
    // title and of the page footer.
    const double widths[] = {16, 32, 30, 36, 30, 46};
    form.addBand(ReportBand::Title, 12).add(ReportItem::MakeLabel("title", {0, 0, 190, 12}, "门诊收费明细", {"黑体", 16, true},
                                                                   Qt::AlignCenter));
    ReportBand& head = form.addBand(ReportBand::ColumnHeader, 7);
    // The loop below fills head and detail together, so head is still used after this second
    // addBand.
    ReportBand& detail = form.addBand(ReportBand::Detail, 6);
    // Left edge of the current column: 0, 16, 48, 78, 114 and 144 in turn.
    double x = 0;
    for (int c = 0; c < 6; ++c) {
        head.add(ReportItem::MakeLabel(QStringLiteral("h%1").arg(c), {x, 0, widths[c], 7}, heads[c], {"宋体", 10, true},
                                       Qt::AlignCenter)).withFrame();
        detail.add(ReportItem::MakeField(fields[c], {x, 0, widths[c], 6}, fields[c], c == 4 ? "#,##0.00" : "", {},
                                         c == 4 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter)))
            .withFrame();
        x += widths[c];
    }
    ReportBand& sum = form.addBand(ReportBand::Summary, 7);
    // The first four widths give 16 + 32 + 30 + 36 = 114, so the label spans those columns and the
    // total, 30 wide, stands exactly under the amounts. A change to the widths must be repeated
    // here.
    sum.add(ReportItem::MakeLabel("sumText", {0, 0, 114, 7}, "合计")).withFrame();
    sum.add(ReportItem::MakeSum("sum", {114, 0, 30, 7}, "JE0000", "#,##0.00")).withFrame();
    form.addBand(ReportBand::PageFooter, 6)
        .add(ReportItem::MakePageNumber("page", {0, 0, 190, 6}, "第 %PAGE% 页  共 %PAGES% 页"));
}

}  // namespace

int main(int argc, char** argv) {
    // Must run before QApplication is built, which picks its platform then. An empty value counts
    // as unset.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const long rssStart = PeakRssKb();

    // Time to the first preview page: from opening the preview until page 1 is painted.
    {
        ReportRows rows({"NO", "GHH000", "BRXM00", "KSMC00", "JE0000", "RQ0000"});
        ReportForm form;
        BuildGridReport(form, rows);
        // Deleted by hand at the end of this block, before the rows and the form it was given go
        // out of scope.
        auto* w = new TFormRpPreview;
        w->DocumentKind = "9";
        w->resize(1000, 800);
        QElapsedTimer t;
        t.start();
        qint64 firstPage = -1;
        // Connected before SetReport, so a page change during loading is caught too. firstPage
        // stays -1 if page 1 is never announced.
        QObject::connect(w->QRPreview, &ReportPageView::pageChanged, [&](int page) {
            if (page == 1 && firstPage < 0) {
                // repaint() paints at once, whereas update() would only queue the painting and
                // leave it out of the time.
                w->QRPreview->viewport()->repaint();
                firstPage = t.elapsed();
            }
        });
        w->SetReport(&form);
        w->show();
        w->PreparePages();
        const qint64 all = t.elapsed();
        std::printf("preview: first page shown after %lld ms; all %d pages after %lld ms\n",
                    static_cast<long long>(firstPage), w->PageCount, static_cast<long long>(all));
        // The -1 stands where other benches pass a bare figure to compare with.
        tableRow(QStringLiteral("preview: first page shown"), double(firstPage), -1, "ms");
        delete w;
    }

    // Layout and PDF.
    ReportRows rows({"NO", "GHH000", "BRXM00", "KSMC00", "JE0000", "RQ0000"});
    ReportForm form;
    BuildGridReport(form, rows);
    QElapsedTimer t;
    t.start();
    const ReportDocument doc = RenderReport(form);
    const qint64 layout = t.elapsed();
    const QString pdf = dir.filePath("grid.pdf");
    t.restart();
    const bool ok = doc.writePdf(pdf);
    const qint64 write = t.elapsed();
    std::printf("rows: %d, pages: %d\n", kRows, doc.pageCount());
    std::printf("layout: %lld ms, PDF: %lld ms (%s, %.1f MB)\n", static_cast<long long>(layout),
                static_cast<long long>(write), ok ? "written" : "FAILED", QFileInfo(pdf).size() / 1048576.0);
    // Covers the whole run, the preview included, not only the layout and PDF above.
    std::printf("peak memory: %.1f MB (%.1f MB at start)\n", PeakRssKb() / 1024.0, rssStart / 1024.0);
    tableRow(QStringLiteral("grid report of %1 rows: layout").arg(kRows), double(layout), -1, "ms");
    tableRow(QStringLiteral("grid report of %1 rows: PDF").arg(kRows), double(write), -1, "ms");
    tableRow(QStringLiteral("grid report of %1 rows: peak memory").arg(kRows), PeakRssKb() / 1024.0, -1, "MB");
    return benchExit(ok ? 0 : 1);
}
