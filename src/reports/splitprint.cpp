/*
 * Turns a wide report grid into a sheet of equal blocks, one per printed page, and sends that
 * sheet to a printer. UseSplitPrint decides from the loaded parameters, SplitPrintOfParameters
 * carries the block size into a TSplitPrint, and the caller adds the texts. FillSplitSheet gets
 * its page counts from SplitRowPages and SplitColumnPages, so layout and counting agree.
 * PrintFilledSheet takes a sheet that is already laid out.
 */
#include "reports/splitprint.h"

#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"

#include <stdexcept>

namespace {
QList<int> splitShownColumns(const TDBGridEh* grid) {
    QList<int> shown;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible()) shown << i;
    return shown;
}

// A block size of zero or less gives 0 pages instead of a division by zero; 60 records at 25 per
// block give (60 + 24) / 25 = 3.
int splitRoundedUp(int n, int per) { return per > 0 ? (n + per - 1) / per : 0; }
}  // namespace

// Only the exact text "N" switches the split off, so an empty setting counts as on.
bool UseSplitPrint(int gridColumns) {
    return LoadedParameters.SF_EJBBSFCF != QLatin1String("N") && LoadedParameters.SF_EJBBCFLS > 0 &&
           LoadedParameters.SF_EJBBCFHS > 0 && gridColumns >= LoadedParameters.SF_EJBBCFLS;
}

TSplitPrint SplitPrintOfParameters() {
    TSplitPrint s;
    s.rowsPerBlock = LoadedParameters.SF_EJBBCFHS;
    s.columnsPerBlock = LoadedParameters.SF_EJBBCFLS;
    return s;
}

int SplitRowPages(int records, const TSplitPrint& s) { return splitRoundedUp(records, s.rowsPerBlock); }
// The label column is not counted among the values: 12 shown columns at 6 per block give 11 / 6
// rounded up, 2 pages, while onePageMore gives 12 / 6 + 1 = 3.
int SplitColumnPages(int gridColumns, const TSplitPrint& s) {
    if (s.onePageMore) return s.columnsPerBlock > 0 ? gridColumns / s.columnsPerBlock + 1 : 0;
    return splitRoundedUp(gridColumns - 1, s.columnsPerBlock);
}

void FillSplitSheet(TSheetModel& sheet, const TDBGridEh* grid, const TSplitPrint& s) {
    if (s.rowsPerBlock <= 0 || s.columnsPerBlock <= 0) throw std::runtime_error("split print without block size");
    const TGridQuery* rows = grid->DataSet();
    if (!rows || !rows->Active()) throw std::runtime_error("split print without a result");
    const QList<int> shown = splitShownColumns(grid);
    if (shown.isEmpty()) throw std::runtime_error("split print without columns");
    const int records = rows->RecordCount();
    const int rowPages = SplitRowPages(records, s), columnPages = SplitColumnPages(shown.size(), s);
    // The 4 extra rows are the title, the period line, the column titles and the signature;
    // changing their number means changing the offsets from `top` below as well.
    const int blockRows = s.rowsPerBlock + 4;
    sheet.Clear();
    const int lastColumn = s.columnsPerBlock + 1;
    const int lastRow = std::max(1, rowPages * columnPages * blockRows);
    sheet.EnsureSize(lastRow, lastColumn);
    sheet.lastRow = lastRow, sheet.lastColumn = lastColumn;
    // QRect is used as column, row, width, height. The borders cover everything from row 3 down
    // first, and heading() takes them off its own rows afterwards, so this order matters.
    if (lastRow >= 3) {
        sheet.SetCellBorders(QRect(1, 3, lastColumn, lastRow - 2), true);
        sheet.ForRange(QRect(1, 3, lastColumn, lastRow - 2), [](SheetCellFormat& f, int, int) { f.fontSize = 12; });
    }
    const QString today = AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const auto heading = [&](int row, const QString& text, double size) {
        sheet.Merge(row, 1, row, lastColumn);
        sheet.SetText(row, 1, text);
        sheet.ForRange(QRect(1, row, lastColumn, 1), [&](SheetCellFormat& f, int, int) {
            f.bold = true, f.fontName = QStringLiteral("宋体"), f.fontSize = size, f.hAlign = Qt::AlignHCenter;
            f.borderLeft = f.borderRight = f.borderTop = f.borderBottom = false;
        });
    };
    const TColumnEh* labelColumn = grid->Columns(shown.first());
    for (int i = 0; i < rowPages; ++i)
        for (int j = 0; j < columnPages; ++j) {
            // Pages run across the columns before going down the rows. With 3 column pages and 25
            // rows per block, i = 1 and j = 1 give k = 4, top = 4 * 29 + 1 = 117 and records 25 to
            // 49.
            const int k = i * columnPages + j;
            const int top = k * blockRows + 1;
            sheet.pageBreaks << top;
            heading(top, s.title, 15);
            heading(top + 1, s.period + QStringLiteral("  第") + QString::number(k + 1) + QStringLiteral("页"), 14);
            sheet.SetText(top + 2, 1, labelColumn->Title());
            for (int c = 0; c < s.columnsPerBlock; ++c) {
                const int g = j * s.columnsPerBlock + 1 + c;
                if (g >= shown.size()) break;
                sheet.SetText(top + 2, 2 + c, grid->Columns(shown[g])->Title());
            }
            for (int r = 0; r < s.rowsPerBlock; ++r) {
                const int record = i * s.rowsPerBlock + r;
                if (record >= records) break;
                sheet.SetText(top + 3 + r, 1,
                              s.rowLabel ? s.rowLabel(record) : rows->DisplayText(record, labelColumn->FieldName()));
                for (int c = 0; c < s.columnsPerBlock; ++c) {
                    const int g = j * s.columnsPerBlock + 1 + c;
                    if (g >= shown.size()) break;
                    sheet.SetText(top + 3 + r, 2 + c, rows->DisplayText(record, grid->Columns(shown[g])->FieldName()));
                }
            }
            // The signature sits on the block's last row even when the records end earlier, so a
            // short last page keeps its height.
            heading(top + blockRows - 1, s.signature + today, 14);
        }
}

void PrintSplitSheet(TSheetModel& sheet, const TDBGridEh* grid, const TSplitPrint& s) {
    try {
        FillSplitSheet(sheet, grid, s);
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("拆分打印失败!"), IconInformation);
    }
    PrintFilledSheet(sheet);
}

void PrintFilledSheet(const TSheetModel& sheet) {
    try {
        QString printer;
        if (!ShowPrinterSetup(nullptr, printer)) return;
        PrintReportDocument(sheet.ToPrintedDocument(), printer);
    } catch (...) {
        // the sheet's own printing failing is not the report's concern
    }
}
