/*
 * Copies a grid into a sheet and offers that sheet in a modal window for formatting, printing and
 * saving. PrintGrid puts the caller's texts and grid pointer into the window's Input; the first
 * show calls FillSheet, which has FillGridSheet rebuild the sheet and record the row layout in
 * Info. The window and its sheet widget share one Sheet, so a handler that changes cells must call
 * Reload on the widget afterwards. Input has to be set before the window is shown, and the grid
 * must outlive it, because a refill reads the grid again.
 */
#include "printing/printgrid.h"

#include "foundation/ui/inputdialogs.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/reportpreview.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for the sheet's cells and, through ReportFontFamily, for the window itself; it is also the
// font dialog's starting family when the selection has no cell.
const QString kPgFont = QStringLiteral("宋体");

// Takes the point size from a QTableView, its header's for titles and its own for cells. Qt
// reports a size of -1 for a font set in pixels, so such a font gets 9, as does a grid that is not
// a QTableView.
double PgFontSize(const QObject* grid, bool title) {
    if (auto* view = qobject_cast<const QTableView*>(grid)) {
        const QFont f = title ? view->horizontalHeader()->font() : view->font();
        return f.pointSizeF() > 0 ? f.pointSizeF() : 9;
    }
    return 9;
}

// Rows for a text of L bytes in a table of TW width units: (L div C + 1), C = TW div 310, at least 1.
int PgTextRows(const QString& text, int tableWidth) {
    // The lower bound of 1 keeps the division below valid when every column is hidden and the
    // table width is 0.
    const int c = std::max(1, tableWidth / 310);
    // A width of 3100 gives c = 10: 25 bytes need 25 / 10 + 1 = 3 rows. An exact fit gets a spare
    // row, so 20 bytes also give 3, and an empty text gives 1.
    return gbk::byteLength(text) / c + 1;
}

// Lines of a bold 16-point title in a table of TW width units: a byte takes about 450 units at
// that size (310 at the subtitle's 11), at least one line.
int PgTitleLines(const QString& text, int tableWidth) {
    const int c = std::max(1, tableWidth / 450);
    // Rounds up, unlike PgTextRows: with a width of 4500, c is 10, so 20 bytes make 2 lines and 21
    // make 3. A Chinese character counts as two bytes in GBK.
    return std::max(1, (int(gbk::byteLength(text)) + c - 1) / c);
}

}  // namespace

// Builds the sheet from top to bottom: optional title, optional subtitle, column titles, data,
// optional footer, notes and spacer. Column widths come first because the heights of the wrapped
// rows depend on their sum. A false return can leave the sheet partly filled, since an empty
// result is noticed only after the titles are written.
bool FillGridSheet(TSheetModel& sheet, const TGridData& in, TPrivateReportInfo& info) {
    info.Title = in.Title;
    // A null grid ends the fill without a message, while a grid of an unknown kind is reported
    // further down.
    if (!in.Grid) return false;
    const QString templ = QString::fromLatin1(kGridPrintTemplate);
    if (QFile::exists(templ)) {
        // Load answers an error text, empty on success. Loading into a separate model leaves the
        // caller's sheet as it was when the template cannot be read.
        TSheetModel loaded;
        const QString err = loaded.Load(templ);
        if (!err.isEmpty()) {
            ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("找不到模板！"), err);
            return false;
        }
        sheet = loaded;
    } else {
        sheet.Clear();
    }
    const bool hasTitle = !in.Title.isEmpty(), hasSub = !in.SubTitle.isEmpty();
    // The column titles follow whichever of the two rows exist: row 1 with neither, row 2 with
    // one, row 3 with both. Data start one row lower.
    const int headerRow = 1 + int(hasTitle) + int(hasSub);
    info.FirstDataRow = headerRow + 1;
    info.FirstColumn = 1;

    const GridPrintSource src(in.Grid);
    if (!src.Valid()) {
        ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("参数Grid传入有误！或无法识别的Grid"), QString());
        return false;
    }
    // At least one sheet column, so that the merged rows and the border range stay valid for a
    // grid without columns. GridColumns keeps the real count.
    const int n = std::max(1, src.ColumnCount());
    info.GridColumns = src.ColumnCount();
    info.TableColumns = n;
    sheet.EnsureSize(headerRow, n);
    const double titleSize = PgFontSize(in.Grid, true), cellSize = PgFontSize(in.Grid, false);

    // Sum of the visible columns' widths in sheet units; the title, subtitle and note heights
    // below are worked out from it.
    int tw = 0;
    bool twoLineTitles = false;
    for (int c = 0; c < src.ColumnCount(); ++c) {
        if (!src.Visible(c)) {
            // A hidden column keeps its place at width 0, so source column c is sheet column c + 1
            // throughout, for titles, data and footers alike.
            sheet.SetColumnWidth(c + 1, 0);
            continue;
        }
        // Scales the grid's width to the sheet's units: a column of 100 becomes 3800.
        const int width = src.Width(c) * 38;
        sheet.SetColumnWidth(c + 1, width);
        tw += width;
        SheetCell& h = sheet.Cell(headerRow, c + 1);
        h.text = src.Title(c);
        h.format.hAlign = Qt::AlignHCenter, h.format.vAlign = Qt::AlignVCenter;
        h.format.bold = true, h.format.wordWrap = true, h.format.fontName = kPgFont, h.format.fontSize = titleSize;
        if (h.text.contains(u'\n')) twoLineTitles = true;
    }
    // Writes a text across the full table width: the row's cells are merged and the text goes into
    // the first. Returns that cell so the caller can add to its format, as the title does with
    // bold.
    auto mergedRow = [&](int row, const QString& text, double size, Qt::Alignment h) {
        sheet.Merge(row, 1, row, n);
        SheetCell& cell = sheet.Cell(row, 1);
        cell.text = text;
        cell.format.hAlign = h, cell.format.vAlign = Qt::AlignVCenter, cell.format.wordWrap = true;
        cell.format.fontSize = size, cell.format.fontName = kPgFont;
        return &cell;
    };
    if (hasTitle) {
        // a title wider than a narrow table wraps: its row grows by a line of 600 for each, or the
        // first line is cut off at the top
        sheet.SetRowHeight(1, 600 * PgTitleLines(in.Title, tw));
        // Without a subtitle row 2 holds the column titles and keeps this height. With one, the
        // block below replaces it by a height that fits the subtitle's text.
        sheet.SetRowHeight(2, 400);
        mergedRow(1, in.Title, 16, Qt::AlignHCenter)->format.bold = true;
    }
    if (hasSub) {
        const int row = hasTitle ? 2 : 1;
        // Only a sheet with a subtitle gives its column titles this height; the subtitle's own row
        // is sized two lines down, from its length.
        sheet.SetRowHeight(headerRow, 500);
        mergedRow(row, in.SubTitle, 11, Qt::AlignLeft);
        sheet.SetRowHeight(row, PgTextRows(in.SubTitle, tw) * 400);
    }
    // titles on two lines need a row of two lines
    if (twoLineTitles) sheet.SetRowHeight(headerRow, std::max(sheet.RowHeight(headerRow), 2 * 400));
    sheet.defaultFontName = kPgFont;
    sheet.fixedRows = headerRow;
    sheet.lastRow = headerRow, sheet.lastColumn = n;

    // An inactive source counts as empty, so it gets the same message as a query without rows.
    const int rows = src.Active() ? src.RowCount() : 0;
    if (rows == 0) {
        ShowErrorBox(QStringLiteral("没有您要的统计结果！"));
        return false;
    }
    // Matches text made up only of digits, points and minus signs. It tests the characters, not
    // the value, so "12-34" and an empty text match too.
    static const QRegularExpression numberLike(QStringLiteral("^[0-9.\\-]*$"));
    for (int r = 0; r < rows; ++r) {
        const int row = info.FirstDataRow + r;
        // The sheet grows one row at a time, before that row's cells are touched.
        sheet.EnsureSize(row, n);
        for (int c = 0; c < src.ColumnCount(); ++c) {
            if (!src.Visible(c)) continue;
            SheetCell& cell = sheet.Cell(row, c + 1);
            cell.text = src.Text(r, c).trimmed();
            SheetCellFormat& f = cell.format;
            f.vAlign = Qt::AlignVCenter, f.fontName = kPgFont, f.fontSize = cellSize, f.bold = false, f.wordWrap = false;
            // Right alignment for number-like text applies only to an extended source; with any
            // other source every data cell is left-aligned.
            f.hAlign = src.Extended() && numberLike.match(cell.text).hasMatch() ? Qt::AlignRight : Qt::AlignLeft;
        }
    }
    // First free row after the data, moved on by each optional row that is written. With the
    // titles in row 3 and 10 data rows, the data fill rows 4 to 13 and next is 14; a footer and
    // one note then put the spacer in row 16.
    int next = info.FirstDataRow + rows;
    if (src.Extended() && src.Footers().SumListActive) {
        const QList<Money> sums = src.SumList();
        // Index into the sums, which holds a value only for sum and count footers. It moves on
        // just for those, so a static text between two sums does not shift the second. Hidden
        // columns are not skipped here, so their sums use up their entries as well.
        int item = 0;
        for (int c = 0; c < src.ColumnCount(); ++c) {
            const TColumnFooter foot = src.Footer(c);
            SheetCell& cell = sheet.Cell(next, c + 1);
            if (foot.ValueType == TColumnFooter::fvSum || foot.ValueType == TColumnFooter::fvCount)
                cell.text = GeneralNumberText(sums.value(item++));
            else if (foot.ValueType == TColumnFooter::fvStaticText)
                cell.text = foot.Value;
            SheetCellFormat& f = cell.format;
            f.hAlign = Qt::AlignRight, f.vAlign = Qt::AlignVCenter, f.fontSize = cellSize, f.bold = false;
            f.wordWrap = false, f.fontName = kPgFont;
        }
        ++next;
    }
    for (const QString& note : {in.Note1, in.Note2}) {
        // A note of blanks takes no row, so the next one moves up.
        if (note.trimmed().isEmpty()) continue;
        mergedRow(next, note, 11, Qt::AlignLeft);
        sheet.SetRowHeight(next, PgTextRows(note, tw) * 300);
        ++next;
    }
    // The spacer goes directly under the last written row. Info keeps its number because SaveFile
    // needs it to cut the row off.
    const int s = next;
    sheet.EnsureSize(s, n);
    info.SpacerRow = s;
    sheet.lastColumn = n, sheet.lastRow = s;
    sheet.defaultRowHeight = 300;
    sheet.SetRowHeight(s, 2);
    sheet.showTabs = false;
    // Corners are given as column and row, and both are included. The range runs from the column
    // titles to the last row above the spacer, which leaves the title and subtitle without
    // borders.
    const QRect table(QPoint(1, headerRow), QPoint(n, s - 1));
    sheet.SetCellBorders(table, true);
    sheet.SetOutline(table);
    sheet.showEditBar = false, sheet.showGridLines = false, sheet.allowInCellEditing = false;
    sheet.printTitleRows = headerRow;
    sheet.ForRange(QRect(QPoint(1, 1), QPoint(n, s)), [](SheetCellFormat& f, int, int) { f.fill = Qt::white; });
    return true;
}

// ---- the window ------------------------------------------------------------------------------

TfrmPrintGrid::TfrmPrintGrid(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPrintGrid"));
    QFont f(ReportFontFamily(kPgFont));
    f.setPointSize(9);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    F1Book1 = new TSheetWidget(&Sheet, this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    layout->addWidget(F1Book1, 1);

    // Adds one toolbar button and connects it to its action. The action is copied into the
    // connection, since it must outlive this constructor; the window is the connection's context,
    // so the connection ends with it.
    auto tool = [&](const char* name, const QString& hint, std::function<void()> action) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(hint);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, [action] { action(); });
        bar->addWidget(b);
        return b;
    };
    tool("ToolBtnOpen", QStringLiteral("打开文件"), [this] { OpenFile(); });
    tool("ToolBtnSave", QStringLiteral("保存文件"), [this] { SaveFile(); });
    tool("ToolBtnReply", QStringLiteral("重新统计"), [this] { FillSheet(); });
    tool("ToolBtnSetPrinter", QStringLiteral("打印设置"), [this] { PrinterSetup(); });
    tool("ToolBtnPrint", QStringLiteral("打印"), [this] { PrintSheet(); });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("显示比例："), bar));
    cmbScale = new QComboBox(bar);
    cmbScale->setObjectName(QStringLiteral("cmbScale"));
    cmbScale->addItems({"10", "25", "50", "75", "100", "150", "200", "400"});
    // Starts with no scale selected. The zoom follows textActivated, which Qt emits only for a
    // choice made by the user, so this call changes no zoom.
    cmbScale->setCurrentIndex(-1);
    connect(cmbScale, &QComboBox::textActivated, this, [this](const QString& t) { F1Book1->SetZoom(t.toInt()); });
    bar->addWidget(cmbScale);
    bar->addWidget(new QLabel(QStringLiteral("%"), bar));
    bar->addSeparator();
    tool("ToolBtnFont", QStringLiteral("设置字体"), [this] { SetFontOfSelection(); });
    // The toolbar's alignment buttons set both directions and move the text to the bottom of the
    // cell. The menu entries below change one direction and keep the other.
    tool("ToolBtnLeft", QStringLiteral("左对齐"), [this] { AlignSelection(Qt::AlignLeft, Qt::AlignBottom, false, false); });
    tool("ToolBtnCenter", QStringLiteral("居中"), [this] { AlignSelection(Qt::AlignHCenter, Qt::AlignBottom, false, false); });
    tool("ToolBtnRight", QStringLiteral("右对齐"), [this] { AlignSelection(Qt::AlignRight, Qt::AlignBottom, false, false); });
    tool("ToolBtnNoBorder", QStringLiteral("清除边框"), [this] { BordersOfSelection(0); });
    tool("ToolBtnFillBorder", QStringLiteral("生成内外边框"), [this] { BordersOfSelection(1); });
    tool("ToolBtnBorder", QStringLiteral("生成外边框"), [this] { BordersOfSelection(2); });
    tool("ToolBtnCenterBorder", QStringLiteral("生成内边框"), [this] { BordersOfSelection(3); });
    tool("ToolBtnGeneral", QStringLiteral("一般格式"), [this] { NumberFormatOfSelection(SheetNumberFormat::General); });
    tool("ToolBtnCurrency", QStringLiteral("货币格式"), [this] { NumberFormatOfSelection(SheetNumberFormat::Currency); });
    tool("ToolBtnPercent", QStringLiteral("百分数格式"), [this] { NumberFormatOfSelection(SheetNumberFormat::Percent); });
    tool("ToolBtnFixed", QStringLiteral("千分符格式"), [this] { NumberFormatOfSelection(SheetNumberFormat::Fixed); });
    tool("ToolBtnExit", QStringLiteral("退出"), [this] { close(); });

    QMenu* file = menu->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("打开(&O)"), this, [this] { OpenFile(); });
    file->addAction(QStringLiteral("保存(&S)"), this, [this] { SaveFile(); });
    file->addAction(QStringLiteral("退出(&X)"), this, [this] { close(); });
    QMenu* edit = menu->addMenu(QStringLiteral("编辑(&E)"));
    QMenu* h = edit->addMenu(QStringLiteral("水平对齐方式(&H)"));
    // The empty alignment stands for the direction that is kept; the flag next to it stops
    // AlignSelection from applying it.
    h->addAction(QStringLiteral("左对齐(&L)"), this, [this] { AlignSelection(Qt::AlignLeft, {}, true, false); });
    h->addAction(QStringLiteral("居中(&M)"), this, [this] { AlignSelection(Qt::AlignHCenter, {}, true, false); });
    h->addAction(QStringLiteral("右对齐(&R)"), this, [this] { AlignSelection(Qt::AlignRight, {}, true, false); });
    QMenu* v = edit->addMenu(QStringLiteral("垂直对齐方式(&V)"));
    v->addAction(QStringLiteral("上对齐(&T)"), this, [this] { AlignSelection({}, Qt::AlignTop, false, true); });
    v->addAction(QStringLiteral("居中(&M)"), this, [this] { AlignSelection({}, Qt::AlignVCenter, false, true); });
    v->addAction(QStringLiteral("下对齐(&B)"), this, [this] { AlignSelection({}, Qt::AlignBottom, false, true); });
    QMenu* format = menu->addMenu(QStringLiteral("格式(&O)"));
    format->addAction(QStringLiteral("字体(&F)..."), this, [this] { SetFontOfSelection(); });
    format->addAction(QStringLiteral("普通格式(G)"), this, [this] { NumberFormatOfSelection(SheetNumberFormat::General); });
    format->addAction(QStringLiteral("货币格式(&C)"), this, [this] { NumberFormatOfSelection(SheetNumberFormat::Currency); });
    format->addAction(QStringLiteral("百分数(&P)"), this, [this] { NumberFormatOfSelection(SheetNumberFormat::Percent); });
    format->addAction(QStringLiteral("千位分隔符(&S)"), this, [this] { NumberFormatOfSelection(SheetNumberFormat::Fixed); });
    menu->addAction(QStringLiteral("退出(&X)"), this, [this] { close(); });
    resize(1000, 700);
}

// Qt can send a show event more than once in a window's life. The flag limits the automatic fill
// to the first, so showing the window again does not wipe out the operator's formatting.
void TfrmPrintGrid::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FillSheet();
}

// Rebuilds the sheet from Input, so formatting done by hand or a file opened since is replaced.
// The widget is reloaded even after a failed fill, because the sheet may have changed before the
// failure.
void TfrmPrintGrid::FillSheet() {
    setWindowTitle(Input.Title);
    const bool filled = FillGridSheet(Sheet, Input, Info);
    F1Book1->Reload();
    F1Book1->SelectCell(1, 1);
    if (!filled || !frmDB || !frmDB->DBHis.isOpen()) return;
    // Nothing was written here: the transaction the grid's reading left open ends. A unit that
    // wrote belongs to the flow that opened this window, which commits or rolls it back itself.
    DbConnection& his = frmDB->DBHis;
    // The first two checks leave the connection alone when no transaction is open or when this
    // program wrote in it.
    if (!his.inTransaction() || his.unitWroteByClient()) return;
    try {
        // Asked inside the try block, so a database error raised by the check is shown in the same
        // way as one from the rollback.
        if (his.unitWroteAtServer()) return;
        ExecSql(QStringLiteral("RollBack"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("结束事务失败"), e.message());
    }
}

namespace {

// The file dialog shared by opening and saving; only saving passes a default suffix. Both callers
// take an empty answer as cancelled.
QString PgAskFile(QWidget* parent, bool save) {
    return AskFileName(parent, save, QString(), QStringLiteral("Excel 工作簿 (*.xlsx);;表格文件 (*.kvsheet)"),
                       save ? QStringLiteral("xlsx") : QString());
}

}  // namespace

void TfrmPrintGrid::OpenFile() {
    const QString name = PgAskFile(this, false);
    if (name.isEmpty()) return;
    if (Sheet.Load(name).isEmpty()) F1Book1->Reload();  // a file that cannot be read changes nothing
}

void TfrmPrintGrid::SaveFile() {
    if (Info.SpacerRow > 0) Sheet.lastRow = Info.SpacerRow - 1;  // the spacer row stays out of the file
    QString name = PgAskFile(this, true);
    if (name.isEmpty()) return;
    // Only a name without any suffix is extended: "list" becomes "list.xlsx", while "list.xlsx"
    // stays as it is.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".xlsx");
    const QString err = Sheet.SaveXlsx(name);
    // A save that failed is said, not passed over: the operator would take the file for written.
    if (!err.isEmpty()) ShowDetailMessage(QStringLiteral("提示"), QStringLiteral("文件保存失败！"), name + QStringLiteral("\r\n") + err);
}

void TfrmPrintGrid::PrinterSetup() { ShowPrinterSetup(this, PrinterName); }

// Asks for the printer before each print; when the setup is not confirmed, nothing is printed.
void TfrmPrintGrid::PrintSheet() {
    if (!ShowPrinterSetup(this, PrinterName)) return;
    PrintReportDocument(Sheet.ToPrintedDocument(), PrinterName);
}

void TfrmPrintGrid::SetFontOfSelection() {
    const QRect range = F1Book1->SelectionRange();
    // The dialog starts from the top left cell of the selection; where the sheet has no such cell,
    // it starts from the default font at 9 points.
    const SheetCell* cell = Sheet.CellAt(range.top(), range.left());
    QFont initial(cell ? cell->format.fontName : kPgFont);
    initial.setPointSizeF(cell ? cell->format.fontSize : 9);
    QFont chosen;
    // When a dialog hook answers, its value stands in for the font dialog, and an invalid value
    // counts as cancelled.
    if (HookAnswers({QStringLiteral("font"), QString(), initial.family(), QString::number(initial.pointSizeF()), IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        if (!a.isValid()) return;
        chosen = a.value<QFont>();
    } else {
        bool ok = false;
        chosen = QFontDialog::getFont(&ok, initial, this);
        if (!ok) return;
    }
    // The whole font is written to each selected cell, so attributes in which the cells differed,
    // such as bold, become the same.
    Sheet.ForRange(range, [&](SheetCellFormat& f, int, int) {
        f.fontName = chosen.family(), f.fontSize = chosen.pointSizeF();
        f.bold = chosen.bold(), f.italic = chosen.italic(), f.underline = chosen.underline(), f.strikeOut = chosen.strikeOut();
    });
    F1Book1->Reload();
}

void TfrmPrintGrid::AlignSelection(Qt::Alignment h, Qt::Alignment v, bool keepVertical, bool keepHorizontal) {
    Sheet.ForRange(F1Book1->SelectionRange(), [&](SheetCellFormat& f, int, int) {
        if (!keepHorizontal) f.hAlign = h;
        if (!keepVertical) f.vAlign = v;
        // Wrapping is turned on by every alignment command, whichever direction it changes.
        f.wordWrap = true;
    });
    F1Book1->Reload();
}

void TfrmPrintGrid::BordersOfSelection(int kind) {
    const QRect range = F1Book1->SelectionRange();
    // Kind 2 draws the outline without touching the inside borders, and kind 1 draws the inside
    // first and the outline after it. Any value other than 0 to 2 draws the inside borders.
    switch (kind) {
    case 0: Sheet.SetCellBorders(range, false); break;
    case 1: Sheet.SetCellBorders(range, true), Sheet.SetOutline(range); break;
    case 2: Sheet.SetOutline(range); break;
    default: Sheet.SetCellBorders(range, true); break;
    }
    F1Book1->Reload();
}

void TfrmPrintGrid::NumberFormatOfSelection(SheetNumberFormat format) {
    // Changes only the cells' number format; their text stays as it was filled or loaded.
    Sheet.ForRange(F1Book1->SelectionRange(), [&](SheetCellFormat& f, int, int) { f.number = format; });
    F1Book1->Reload();
}

void PrintGrid(const QObject* grid, const QString& title, const QString& subTitle, const QString& note1,
               const QString& note2) {
    const bool app = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // Pushes a copy of the cursor already in force, or the normal one, so that the restore at the
    // end removes exactly this entry and leaves an outer override in place. Without a QApplication
    // there is no cursor to handle.
    if (app) QApplication::setOverrideCursor(QApplication::overrideCursor() ? *QApplication::overrideCursor() : QCursor());
    {
        // The inner block destroys the window, and with it the sheet, before the cursor is
        // restored.
        TfrmPrintGrid form;
        form.Input = TGridData{title, subTitle, note1, note2, grid};
        form.setWindowState(Qt::WindowMaximized);
        RunModal(form);
    }
    if (app) QApplication::restoreOverrideCursor();
}
