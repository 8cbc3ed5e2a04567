// Prints what a 10,000-row grid costs at the print desk: filling the grid print window's sheet,
// saving it as a spreadsheet file, laying it out as pages, the grid report built and rendered on the
// shared report form, and the peak memory.
//   gridprint_bench [--rows N]
// Needs no database: the grid is an item view over rows held in memory.
#include "benchtiming.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Returns the highest resident memory the process has reached so far, which Linux gives in KB. The
// value never falls, so the difference of two calls shows how far the peak was pushed up between
// them, not what is in use now.
long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Gives the time since the previous call and restarts the timer, so successive calls cut the run
// into adjoining steps. Everything between two calls counts towards the later one, so a statement
// moved across a call changes two figures. 1,500,000 ns give 1.5.
double Ms(QElapsedTimer& t) {
    const double ms = t.nsecsElapsed() / 1e6;
    t.restart();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // It lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 10000;
    const QStringList args = app.arguments();
    // Index 0 is the program name and -1 means not given, so both leave the default, as does
    // --rows without a value. Text that is no number turns into 0 rows.
    if (const int i = static_cast<int>(args.indexOf("--rows")); i > 0 && i + 1 < args.size()) rows = args[i + 1].toInt();
    DialogHook::activate();  // no window waits for a person
    LoadedParameters.SF_PRINTSCALE = "Y";

    QStandardItemModel model(0, 6);
    model.setHorizontalHeaderLabels({"发票号", "姓名", "科室", "项目", "数量", "金额"});
    // The quantity is stored as a number from 1 to 9, the amount as text with two decimals: row 0
    // gives 0.01, row 100 gives 37.01 and row 996 the highest, 368.53. appendRow hands the items
    // over to the model, which frees them.
    for (int r = 0; r < rows; ++r) {
        auto* qty = new QStandardItem;
        qty->setData(r % 9 + 1, Qt::EditRole);
        auto* amount = new QStandardItem;
        amount->setData(QString::number((r % 997) * 0.37 + 0.01, 'f', 2), Qt::DisplayRole);
        model.appendRow({new QStandardItem(QStringLiteral("%1").arg(1000000 + r)), new QStandardItem(QStringLiteral("病人%1").arg(r)),
                         new QStandardItem(QStringLiteral("内科")), new QStandardItem(QStringLiteral("挂号费")), qty, amount});
    }
    QTableView view;
    view.setModel(&model);
    for (int c = 0; c < 6; ++c) view.setColumnWidth(c, 90);
    // Taken once the grid and its view stand, so that their memory can be left out of the last
    // figure.
    const long baseKb = PeakKb();

    QElapsedTimer t;
    t.start();
    TSheetModel sheet;
    TPrivateReportInfo info;
    FillGridSheet(sheet, TGridData{"某医院门诊收费明细", "2026.12.01 至 2026.12.17", "制单:______   审核:______", "", &view}, info);
    const double fill = Ms(t);
    TSheetWidget widget(&sheet);
    widget.resize(1200, 800);
    const double show = Ms(t);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("grid.xlsx");
    const QString err = sheet.SaveXlsx(file);
    const double save = Ms(t);
    // A fresh model is loaded from the file, so the row count printed later comes from what was
    // saved and not from memory.
    TSheetModel back;
    back.Load(file);
    const double reopen = Ms(t);
    const ReportDocument sheetPages = sheet.ToDocument();
    const double layout = Ms(t);
    sheetPages.writePdf(QDir(dir.path()).filePath("sheet.pdf"));
    const double pdf = Ms(t);

    TfrmMZSF_PreviewSFRBB host;
    host.Report.pageHeightMm = 297;
    PrintDBGridReport(&view, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, "某医院门诊收费明细");
    const double build = Ms(t);
    int firstPageMs = -1;
    ReportDocument doc;
    // A second timer, because reading t through Ms would restart it and cut the render figure in
    // two.
    QElapsedTimer first;
    first.start();
    ReportRenderer renderer(host.Report);
    // Pages are numbered from 0, so only the first one sets the time; it stays -1 if no page is
    // produced. Returning true for each page lets the whole report be rendered.
    renderer.run(doc, [&](const ReportDocument&, int page) {
        if (page == 0) firstPageMs = int(first.elapsed());
        return true;
    });
    const double render = Ms(t);

    std::printf("grid print bench: %d rows x 6 columns\n", rows);
    std::printf("  sheet fill (FillGridSheet)      %8.1f ms\n", fill);
    std::printf("  sheet widget shown              %8.1f ms\n", show);
    std::printf("  xlsx save (+ sidecar)           %8.1f ms  %s %lld KB\n", save, err.isEmpty() ? "ok" : qPrintable(err),
                QFileInfo(file).size() / 1024);
    std::printf("  reopen saved sheet              %8.1f ms  (%d rows)\n", reopen, back.RowCount());
    std::printf("  sheet as pages                  %8.1f ms  (%d pages)\n", layout, sheetPages.pageCount());
    std::printf("  sheet pages to PDF              %8.1f ms\n", pdf);
    tableRow(QStringLiteral("grid sheet of %1 rows: fill").arg(rows), fill, -1, "ms");
    tableRow(QStringLiteral("grid sheet of %1 rows: xlsx save").arg(rows), save, -1, "ms");
    tableRow(QStringLiteral("grid sheet of %1 rows: pages to PDF").arg(rows), pdf, -1, "ms");
    tableRow(QStringLiteral("grid report of %1 rows: render").arg(rows), render, -1, "ms");
    std::printf("  grid report build               %8.1f ms\n", build);
    std::printf("  grid report render              %8.1f ms  (%d pages, first page after %d ms)\n", render, doc.pageCount(),
                firstPageMs);
    // Both calls come after all the work, so they give the peak of the whole run, and the second
    // figure is its rise since baseKb.
    std::printf("  peak memory                     %8ld KB  (%ld KB above the grid itself)\n", PeakKb(), PeakKb() - baseKb);
    // An empty error text from SaveXlsx means success; a failed save is the one result here that
    // makes the exit code 1.
    return benchExit(err.isEmpty() ? 0 : 1);
}
