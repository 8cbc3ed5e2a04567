#pragma once
// The split print of a wide report: the grid's rows and value columns cut into blocks of
// SF_EJBBCFHS rows and SF_EJBBCFLS columns, each block a page of a sheet with its title, period
// line and page number, the first column (the row label) repeated, and a signature line.
#include "printing/sheet.h"

#include <functional>

class TDBGridEh;

struct TSplitPrint {
    int rowsPerBlock = 25;     // SF_EJBBCFHS
    int columnsPerBlock = 0;   // SF_EJBBCFLS
    QString title, period, signature;  // the signature followed by today's date
    std::function<QString(int record)> rowLabel;
    // Column pages as the share reports count them: the shown columns divided by the columns per
    // block, plus one also when nothing remains (so a last page may hold the row labels only).
    bool onePageMore = false;
};

// Whether a print of a grid of `gridColumns` columns takes the split route: switched on
// (SF_EJBBSFCF not "N"), enough columns, and blocks of at least one row and one column.
bool UseSplitPrint(int gridColumns);
TSplitPrint SplitPrintOfParameters();

// Row pages (records / rows per block, rounded up) and column pages ((shown columns - 1) /
// columns per block, rounded up; or shown columns / columns per block + 1).
int SplitRowPages(int records, const TSplitPrint& s);
int SplitColumnPages(int gridColumns, const TSplitPrint& s);

// Lays the grid's shown columns out on the sheet; throws std::runtime_error when it cannot.
void FillSplitSheet(TSheetModel& sheet, const TDBGridEh* grid, const TSplitPrint& s);

// The button's route: the sheet filled (a failure shows "拆分打印失败!" / "提示") and printed with
// the print dialog (a failure of the printing is ignored).
void PrintSplitSheet(TSheetModel& sheet, const TDBGridEh* grid, const TSplitPrint& s);
// The sheet as it stands, printed with the print dialog (a failure of the printing is ignored).
void PrintFilledSheet(const TSheetModel& sheet);
