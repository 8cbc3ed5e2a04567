#pragma once
// The grid print and export window "特殊打印": a report window's grid copied into a sheet with
// title, subtitle, column titles, data, footer sums and note lines, which the operator formats,
// prints through the report layer, saves as a spreadsheet file and opens again.
#include "printing/sheet.h"

#include <QDialog>

class QComboBox;
class QToolButton;

struct TGridData {
    QString Title;
    QString SubTitle;
    QString Note1;
    QString Note2;
    const QObject* Grid = nullptr;  // TDBGridEh, another item view, or a model
};

struct TPrivateReportInfo {
    int FirstDataRow = 0;
    int FirstColumn = 1;
    int GridColumns = 0;
    int TableColumns = 0;
    QString Title;
    int SpacerRow = 0;  // the 2-twip row that closes the table; left out of saved files
};

// The template workbook looked for in the current folder before each fill.
inline constexpr char kGridPrintTemplate[] = "F1Book.vts";

// Fills the sheet from the inputs; shows the messages of a template that cannot be read, an
// unknown grid and an empty result. True when the data were written (the caller then ends the
// open transaction).
bool FillGridSheet(TSheetModel& sheet, const TGridData& input, TPrivateReportInfo& info);

class TfrmPrintGrid : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintGrid(QWidget* parent = nullptr);

    TGridData Input;
    TPrivateReportInfo Info;
    TSheetModel Sheet;
    TSheetWidget* F1Book1;
    QComboBox* cmbScale;

    void FillSheet();  // on show and from "重新统计"
    void OpenFile();
    void SaveFile();
    void PrinterSetup();
    void PrintSheet();
    void SetFontOfSelection();
    void AlignSelection(Qt::Alignment h, Qt::Alignment v, bool keepVertical, bool keepHorizontal);
    void BordersOfSelection(int kind);  // 0 none, 1 inside and outline, 2 outline, 3 inside
    void NumberFormatOfSelection(SheetNumberFormat format);
    QString PrinterName;  // chosen in 打印设置; blank = the program's default printer

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

// Opens the window modally over the grid and returns when it is closed.
void PrintGrid(const QObject* grid, const QString& title, const QString& subTitle, const QString& note1,
               const QString& note2);
