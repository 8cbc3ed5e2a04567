/*
 * Builds fee statistics as a printable cross table, and opens a separate income analysis on the
 * same report frame. A query click runs the select for the chosen report, the frame's pivot sums
 * the result, FillDesignatedFeeSheet turns that pivot on its side into the sheet, and the sheet
 * widget shows it. Printing goes from the window through the page set-up dialog to
 * DesignatedFeePages, which cuts the sheet into numbered pages. The sheet's lastRow and lastColumn
 * link these steps: clearing sets them to 2 and 1, filling sets the table's size, and the page
 * cutter takes them as its bounds. The sheet must therefore be filled before it is printed, and
 * the widget reloaded after a change.
 */
#include "reports/designatedfees.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kItemColumnWidth = 18 * 256;
constexpr int kAmountColumnWidth = 11 * 256;
// Row 1 holds the title, row 2 the date line, rows 3 and 4 the column headings; the four title
// rows set in DesignatedFeePages must agree with this.
constexpr int kFirstAmountRow = 5;

// the pivot's dimensions: the item, the department, the doctor
constexpr int kItem = 0, kDepartment = 1, kDoctor = 2;

// A column's printed width, as the sheet prints it (its widths are 1/38 pixel at 96 dpi).
double ColumnMm(const TSheetModel& sheet, int column) { return sheet.ColumnWidth(column) / 38.0 * 25.4 / 96.0; }

}  // namespace

// Leaves a sheet of two rows and one column, which BtnPrintClick recognises as empty by lastRow
// being no more than 2.
void ClearDesignatedFeeSheet(TSheetModel& sheet) {
    sheet.Clear();
    sheet.pageBreaks.clear();
    sheet.EnsureSize(2, 1);
    sheet.lastRow = 2, sheet.lastColumn = 1;
}

// Expects the items on the pivot's columns and department, then doctor, on its rows. The sheet
// swaps the two: pivot row r becomes sheet column 2 + r, and pivot column i becomes sheet row 5 +
// i. A pivot without rows or columns leaves the sheet cleared.
void FillDesignatedFeeSheet(TSheetModel& sheet, const TDecisionSource& pivot, const TDesignatedFeeHeading& heading) {
    ClearDesignatedFeeSheet(sheet);
    const int pairs = pivot.RowCount(), items = pivot.ColumnCount();
    if (pairs == 0 || items == 0) return;
    // Column 1 is for the item names, so 7 pivot rows and 10 items give 8 columns and 14 rows.
    const int lastColumn = 1 + pairs, lastRow = kFirstAmountRow - 1 + items;
    sheet.EnsureSize(lastRow, lastColumn);
    sheet.lastRow = lastRow, sheet.lastColumn = lastColumn;
    sheet.SetColumnWidth(1, kItemColumnWidth);
    for (int c = 2; c <= lastColumn; ++c) sheet.SetColumnWidth(c, kAmountColumnWidth);

    // across: a department in the first column of its group, its doctors, its subtotal; the total last
    QString department;
    for (int r = 0; r < pairs; ++r) {
        const int column = 2 + r;
        const int level = pivot.RowTotalLevel(r);
        // Level 0 is the grand total, which has no department or doctor label; its heading fills
        // rows 3 and 4 as one cell. Level 1 is a department's subtotal, and other levels are a
        // doctor's column.
        if (level == 0) {
            sheet.SetText(3, column, QStringLiteral("合计"));
            sheet.SetText(4, column, QStringLiteral("合计"));
            sheet.Merge(3, column, 4, column);
            continue;
        }
        const QString name = pivot.RowLabel(r, 0);
        // The name goes into the first column of its group and the rest stay blank; the merging
        // loop below finds the extent of a group by these blanks.
        if (r == 0 || name != department) sheet.SetText(3, column, name);
        department = name;
        sheet.SetText(4, column, level == 1 ? QStringLiteral("小计") : pivot.RowLabel(r, 1));
    }
    sheet.SetText(3, 1, QString());
    sheet.SetText(4, 1, QStringLiteral("收费项目名称"));
    // down: the items, the total over them last
    for (int i = 0; i < items; ++i) {
        const int row = kFirstAmountRow + i;
        sheet.SetText(row, 1, pivot.ColumnTotalLevel(i) == 0 ? QStringLiteral("合计") : pivot.ColumnLabel(i, 0));
        // CellText takes the pivot's row first, so r, which runs across the sheet, comes before i.
        for (int r = 0; r < pairs; ++r) sheet.SetText(row, 2 + r, pivot.CellText(r, i));
    }

    sheet.Merge(1, 1, 1, lastColumn);
    sheet.SetText(1, 1, heading.title);
    sheet.Merge(2, 1, 2, lastColumn);
    sheet.SetText(2, 1, heading.dateLine);
    // a department's name over its doctors and its subtotal: each name up to the next one
    int next = lastColumn + 1;
    // Runs from right to left so that next is the start of the group to the right. With names in
    // columns 2 and 5 and the total in 7, column 7 only sets next, column 5 merges 5 to 6, and
    // column 2 merges 2 to 4. The total is passed over because it is already merged downwards.
    for (int c = lastColumn; c >= 2; --c) {
        if (sheet.Text(3, c).isEmpty()) continue;
        if (sheet.Text(3, c) != QLatin1String("合计") && next - 1 > c) sheet.Merge(3, c, 3, next - 1);
        next = c;
    }
    sheet.SetCellBorders(QRect(QPoint(1, 3), QPoint(lastColumn, lastRow)), true);

    sheet.ForRange(QRect(QPoint(1, 1), QPoint(lastColumn, 1)), [](SheetCellFormat& f, int, int) {
        f.fontSize = 15, f.bold = true, f.hAlign = Qt::AlignHCenter, f.vAlign = Qt::AlignVCenter;
    });
    sheet.SetRowHeight(1, 480);
    sheet.ForRange(QRect(QPoint(1, 2), QPoint(lastColumn, 2)), [](SheetCellFormat& f, int, int) { f.hAlign = Qt::AlignLeft; });
    // a sheet of few columns is narrower than the date line: the line wraps onto as many lines as it needs
    int lineBytes = 0;
    // Characters beyond ASCII count as two, since a Chinese character takes about twice the width
    // of a digit.
    for (const QChar ch : heading.dateLine) lineBytes += ch.unicode() > 0x7f ? 2 : 1;
    int sheetChars = 0;
    for (int c = 1; c <= lastColumn; ++c) sheetChars += sheet.ColumnWidth(c) / 256;
    if (sheetChars > 0 && lineBytes > sheetChars) {
        // Rounds up. A line of 70 on a sheet with two amount columns, 18 + 2 * 11 = 40 characters
        // wide, needs (70 + 39) / 40 = 2 lines; with five amount columns the sheet is 73 wide and
        // the line is not wrapped.
        const int lines = (lineBytes + sheetChars - 1) / sheetChars;
        sheet.ForRange(QRect(QPoint(1, 2), QPoint(lastColumn, 2)), [](SheetCellFormat& f, int, int) {
            f.wordWrap = true, f.vAlign = Qt::AlignTop;
        });
        sheet.SetRowHeight(2, lines * sheet.defaultRowHeight);
    }
    sheet.ForRange(QRect(QPoint(1, 3), QPoint(lastColumn, 4)), [](SheetCellFormat& f, int, int) {
        f.bold = true, f.hAlign = Qt::AlignHCenter, f.vAlign = Qt::AlignVCenter;
    });
    sheet.ForRange(QRect(QPoint(2, kFirstAmountRow), QPoint(lastColumn, lastRow)),
                   [](SheetCellFormat& f, int, int) { f.hAlign = Qt::AlignRight; });
    // The last row is the total over the items, so it stands out in bold.
    sheet.ForRange(QRect(QPoint(1, lastRow), QPoint(lastColumn, lastRow)), [](SheetCellFormat& f, int, int) { f.bold = true; });
}

// Cuts a sheet too wide for the paper into blocks of columns and repeats the item names beside
// each block. The pages of one block, from top to bottom, come before those of the next. The
// source sheet is not changed; each block is copied into a sheet of its own.
ReportDocument DesignatedFeePages(const TSheetModel& sheet) {
    const int rows = sheet.lastRow, columns = sheet.lastColumn;
    // the page as set up; A4 across by default when the table is wider than an upright page
    double tableMm = 0;
    for (int c = 1; c <= columns; ++c) tableMm += ColumnMm(sheet, c);
    // Paper size 8 is A3, and any other value is treated as A4. Lengths are in millimetres.
    double shortMm = sheet.paperSize == 8 ? 297 : 210, longMm = sheet.paperSize == 8 ? 420 : 297;
    // On A4 a wide table is turned even when upright was chosen: eight amount columns take 188.9
    // mm and fit the 190 mm available, while nine take 208.5 mm and turn the page. A3 is turned
    // only when landscape is set.
    const bool across = sheet.landscape || (sheet.paperSize != 8 && tableMm > shortMm - 20);
    const double pageW = across ? longMm : shortMm, pageH = across ? shortMm : longMm;
    // Leaves 10 mm free on the left and on the right.
    const double printable = pageW - 20;
    // the blocks of amount columns that fit beside the items' column
    QList<QPair<int, int>> blocks;
    // Takes as many columns as fit, but at least one even if it is too wide, so the loop moves
    // forward each time. On A4 across, 277 mm hold the item column and 12 amount columns; a sheet
    // of 31 columns is cut into 2 to 13, 14 to 25 and 26 to 31.
    for (int c = 2; c <= columns;) {
        double used = ColumnMm(sheet, 1) + ColumnMm(sheet, c);
        int last = c;
        while (last + 1 <= columns && used + ColumnMm(sheet, last + 1) <= printable) used += ColumnMm(sheet, ++last);
        blocks.append({c, last});
        c = last + 1;
    }
    // A sheet with only the item column yields no block and is laid out as it is, without page
    // numbers.
    if (blocks.isEmpty()) return sheet.ToDocument(pageW, pageH);
    ReportDocument doc;
    for (const auto& [from, to] : blocks) {
        TSheetModel page;
        // One column for the items plus to - from + 1 for the amounts: block 14 to 25 is 13 wide.
        const int width = 2 + to - from;
        page.EnsureSize(rows, width);
        page.lastRow = rows, page.lastColumn = width;
        page.printTitleRows = std::min(4, rows);
        page.SetColumnWidth(1, sheet.ColumnWidth(1));
        for (int r = 1; r <= rows; ++r) {
            // Only heights that were set are copied, so the other rows keep the page's default.
            if (sheet.RowHeightSet(r)) page.SetRowHeight(r, sheet.RowHeight(r));
            page.Cell(r, 1) = sheet.CellAt(r, 1) ? *sheet.CellAt(r, 1) : SheetCell();
            // Source column c lands in page column 2 + c - from. CellAt can give null for a cell,
            // which then becomes a blank one.
            for (int c = from; c <= to; ++c) page.Cell(r, 2 + c - from) = sheet.CellAt(r, c) ? *sheet.CellAt(r, c) : SheetCell();
        }
        for (int c = from; c <= to; ++c) page.SetColumnWidth(2 + c - from, sheet.ColumnWidth(c));
        // the merges cut to the block; a department begun on an earlier page is named again
        for (const QRect& m : sheet.Merges()) {
            // The title and the date line span the whole sheet, so they are merged again over this
            // page's width instead of being cut to the block.
            if (m.left() == 1 && m.right() >= columns && m.top() <= 2) {
                page.Merge(m.top(), 1, m.bottom(), width);
                continue;
            }
            // For block 14 to 25, a department merged over columns 12 to 16 keeps 14 to 16, which
            // are page columns 2 to 4.
            const int left = std::max(m.left(), from), right = std::min(m.right(), to);
            if (left > right) continue;
            // The name was written in the merge's first column, which lies outside this block, so
            // it is fetched from there. This has to follow the copying of the cells, which would
            // otherwise overwrite it.
            if (m.left() < from) page.Cell(m.top(), 2 + left - from).text = sheet.Text(m.top(), m.left());
            // A remainder of one cell needs no merge; the total's heading is one column wide but
            // two rows high, so it is still merged.
            if (left < right || m.top() < m.bottom()) page.Merge(m.top(), 2 + left - from, m.bottom(), 2 + right - from);
        }
        // A block with many rows can run over several pages, so the pages are appended rather than
        // counted one per block.
        doc.pages += page.ToDocument(pageW, pageH).pages;
    }
    // pages across are easily put in the wrong order: each says where it stands
    for (int i = 0; i < doc.pages.size(); ++i) {
        // The numbers are added in a second pass because the total is known only once the blocks
        // have been laid out.
        ReportOp no;
        no.kind = ReportOp::Text;
        no.rect = QRectF(10, pageH - 9, pageW - 20, 5);
        no.text = QStringLiteral("第 %1 页 共 %2 页").arg(i + 1).arg(doc.pages.size());
        no.name = QStringLiteral("PageNo");
        no.font.family = QStringLiteral("宋体");
        no.font.pointSize = 9;
        no.align = int(Qt::AlignRight | Qt::AlignVCenter);
        doc.pages[i].ops << no;
    }
    return doc;
}

// ---------------------------------------------------------------- page set-up

TfrmDesignatedFeePageSetup::TfrmDesignatedFeePageSetup(TSheetModel& sheet, QWidget* parent)
    : QDialog(parent), sheet_(sheet) {
    setObjectName(QStringLiteral("frmPageSetup"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* layout = new QVBoxLayout(this);
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(new QLabel(QStringLiteral("纸张大小"), this));
    cbPaper = new QComboBox(this);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    cbPaper->addItem(QStringLiteral("A4 (210 x 297 毫米)"), 0);
    cbPaper->addItem(QStringLiteral("A3 (297 x 420 毫米)"), 8);
    // The item data are the paperSize values that DesignatedFeePages reads; a stored size other
    // than 8 shows as A4.
    cbPaper->setCurrentIndex(sheet.paperSize == 8 ? 1 : 0);
    paperRow->addWidget(cbPaper, 1);
    layout->addLayout(paperRow);
    auto* direction = new QGroupBox(QStringLiteral("方向"), this);
    auto* directionRow = new QHBoxLayout(direction);
    rbPortrait = new QRadioButton(QStringLiteral("纵向"), direction);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape = new QRadioButton(QStringLiteral("横向"), direction);
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    (sheet.landscape ? rbLandscape : rbPortrait)->setChecked(true);
    directionRow->addWidget(rbPortrait);
    directionRow->addWidget(rbLandscape);
    layout->addWidget(direction);
    auto* buttons = new QHBoxLayout;
    BtnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnPreview = new QPushButton(QStringLiteral("打印预览(&V)"), this);
    BtnPreview->setObjectName(QStringLiteral("BtnPreview"));
    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {BtnPrint, BtnPreview, BtnOK, BtnCancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(BtnPrint, &QPushButton::clicked, this, [this] { Print(); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Has to run before DesignatedFeePages, which takes paper and direction from the sheet and not
// from the controls.
void TfrmDesignatedFeePageSetup::Apply() {
    sheet_.paperSize = cbPaper->currentData().toInt();
    sheet_.landscape = rbLandscape->isChecked();
}

// The dialog closes only after a successful print. If the printer choice is cancelled or printing
// fails, it stays open with the settings already stored.
void TfrmDesignatedFeePageSetup::Print() {
    Apply();
    QString printer;
    if (!ShowPrinterSetup(this, printer)) return;
    if (PrintReportDocument(DesignatedFeePages(sheet_), printer)) accept();
}

void TfrmDesignatedFeePageSetup::Preview() {
    Apply();
    // the preview frees itself once closed; kind "9" shows it modally over the set-up
    auto* preview = new TFormRpPreview(this);
    preview->DocumentKind = QStringLiteral("9");
    preview->SetDocument(DesignatedFeePages(sheet_));
    preview->ShowPreview();
}

// ---------------------------------------------------------------- the designated-fee twins

namespace {

TReportSpec designatedFeeSpec(const QString& objectName, const QString& caption) {
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("收费日期");
    s.specialPrint = false;
    s.showQueryError = true;
    TDecisionRoute cube;
    // The order must match kItem, kDepartment and kDoctor, and the field names must match the
    // columns that Query returns.
    cube.dimensions = {{QStringLiteral("XMMC00"), QStringLiteral("收费项目名称")},
                       {QStringLiteral("BMMC00"), QStringLiteral("部门名称")},
                       {QStringLiteral("ZWXM00"), QStringLiteral("医生姓名")}};
    cube.summaries = {{TCubeAggregator::Sum, QStringLiteral("HJJE00"), QStringLiteral("合计"), QStringLiteral("0.00")}};
    cube.shown = false;  // the user sees the sheet
    s.decisionCube = cube;
    return s;
}

}  // namespace

TDesignatedFeeWindow::TDesignatedFeeWindow(Side side, const QString& objectName, const QString& caption, QMdiArea* area)
    : ReportWindow(designatedFeeSpec(objectName, caption), area), side_(side) {
    // The lambda reads the side, the dates and the combo box when the query runs, so it can be set
    // before ComboBox1 is created below.
    SpecToSet().decisionCube->select = [this](const ReportWindow&) { return Query(); };
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumContentsLength(16);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("报表名称"), this));
    ExtraRow()->addWidget(ComboBox1);
    ExtraRow()->addStretch();
    BtnStop->hide();
    for (QPushButton* b : {BtnQuery, BtnExit}) b->setFocusPolicy(Qt::ClickFocus);  // no tab stops
    // Removes the frame's own handlers, so that a click does not run both routes. This must come
    // before the two connects below, because it would drop those as well.
    disconnect(BtnQuery, &QPushButton::clicked, this, nullptr);
    disconnect(BtnPrint, &QPushButton::clicked, this, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { BtnQueryClick(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    F1Book1 = new TSheetWidget(&Sheet, this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    // The cast is unchecked and relies on the frame using a vertical box layout. The sheet goes
    // directly below the decision panel, and its stretch of 1 gives it spare height.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(findChild<QWidget*>(QStringLiteral("DecisionPanel"))) + 1, F1Book1, 1);
    // the pivot: items on its columns, department and doctor (inside it) on its rows
    DecisionSource1->SetDimension(kItem, TDimensionPlace::Columns);
    // Department is placed before doctor, because FillDesignatedFeeSheet reads row label 0 as the
    // department and label 1 as the doctor.
    DecisionSource1->SetDimension(kDepartment, TDimensionPlace::Rows);
    DecisionSource1->SetDimension(kDoctor, TDimensionPlace::Rows);
    FormCreate();
}

// Selects which set of report definitions applies. The list of names and the fee query both use
// it, so a name offered in the list is looked up in the same set.
QString TDesignatedFeeWindow::StatisticsTarget() {
    return LoginSession.SystemCode == QLatin1String("4") ? QStringLiteral("0") : QStringLiteral("1");
}

// Sums the amounts by item, department and doctor, with both end dates included. The report's
// items are tested with a subselect and not a join, so an item listed twice under one report does
// not double its amount. The joins are inner ones: a fee line whose department or doctor code has
// no match is left out.
TReportSql TDesignatedFeeWindow::Query() const {
    // The side decides whose department and doctor the amounts are credited to; the rest of the
    // statement is the same for both windows.
    const QString joins = side_ == Side::Executing ? QStringLiteral(" and A.ZXKS00 = B.BMBH00 and A.ZXYS00 = C.YGBH00")
                                                   : QStringLiteral(" and A.KDKS00 = B.BMBH00 and A.KDYS00 = C.YGBH00");
    // the date is the fee document's
    return {QStringLiteral("select A.XMMC00, B.BMMC00, C.ZWXM00, sum(A.HJJE00) as HJJE00"
                           " from SF_FYMX00 A, SF_BRFY00 D, BM_BMBM00 B, BM_YGBM00 C"
                           " where A.DJH000 = D.DJH000") +
                joins +
                QStringLiteral(" and D.CZRQ00 between :QSRQ00 and :JSRQ00"
                               " and A.XMBH00 in (select T.SFXMID from XT_TSTJXM T where T.BBMC00 = :BBMC00 and T.TJDX00 = :TJDX00)"
                               " group by A.XMMC00, B.BMMC00, C.ZWXM00 order by A.XMMC00, B.BMMC00, C.ZWXM00"),
            {{QStringLiteral("QSRQ00"), edFromDate->date().toString(QStringLiteral("yyyyMMdd"))},
             {QStringLiteral("JSRQ00"), edToDate->date().toString(QStringLiteral("yyyyMMdd"))},
             {QStringLiteral("BBMC00"), ComboBox1->currentText()},
             {QStringLiteral("TJDX00"), StatisticsTarget()}}};
}

// Sets the window's starting state: an empty sheet, the default dates and the list of report
// names. Entry 0 is not a report, and BtnQueryClick does nothing while it is selected.
void TDesignatedFeeWindow::FormCreate() {
    ClearDesignatedFeeSheet(Sheet);
    F1Book1->Reload();
    SetUpDefaults();  // both dates today
    ComboBox1->clear();
    ComboBox1->addItem(FirstEntry());
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select distinct bbmc00 from xt_tstjxm where tjdx00=:TJDX00 order by bbmc00"));
        q.Bind(QStringLiteral("TJDX00"), StatisticsTarget());
        q.Open();
        for (; !q.Eof(); q.Next()) ComboBox1->addItem(q.Field(0).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        // The window still opens after a failed read; the list then holds the first entry and any
        // names read before the failure.
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取特定费用报表名称失败"), e.message());
    }
    ComboBox1->setCurrentIndex(0);
}

// Built when the query runs, so the printed line keeps the period of the amounts shown even if the
// date fields are changed afterwards.
TDesignatedFeeHeading TDesignatedFeeWindow::Heading() const {
    const QString dot = QStringLiteral("yyyy.MM.dd");
    TDesignatedFeeHeading h;
    h.dateLine = QStringLiteral("日期：") + edFromDate->date().toString(dot) + QStringLiteral("至") +
                 edToDate->date().toString(dot) + QStringLiteral("    打印日期：") + AppClock::now().date().toString(dot) +
                 QStringLiteral("    打印人：") + LoginSession.OperatorName;
    return h;
}

void TDesignatedFeeWindow::BtnQueryClick() {
    // Covers entry 0 as well as -1, when nothing is selected.
    if (ComboBox1->currentIndex() <= 0) return;
    // The old table is removed before the query starts, so amounts from earlier conditions cannot
    // remain beside the new ones. Printing stays disabled until a table has been filled.
    ClearDesignatedFeeSheet(Sheet);
    F1Book1->Reload();
    BtnPrint->setEnabled(false);
    // a failing select is shown (the frame) and leaves the sheet cleared
    if (!RunDecisionQuery() || DecisionCube1->SourceRowCount() == 0) return;
    // The pivot already holds the new result here; the widget shows the new cells after the reload
    // that follows.
    FillDesignatedFeeSheet(Sheet, *DecisionSource1, Heading());
    F1Book1->Reload();
    BtnPrint->setEnabled(true);
    F1Book1->SelectCell(1, 1);
}

// Prints the whole table by selecting it and taking the print area from that selection. The
// selection is cleared again once the dialog closes.
void TDesignatedFeeWindow::BtnPrintClick() {
    if (Sheet.lastRow <= 2) return;
    QItemSelectionModel* selection = F1Book1->selectionModel();
    const QAbstractItemModel* model = F1Book1->model();
    // The model counts from 0 and the sheet from 1, hence the - 1 on both ends.
    selection->select(QItemSelection(model->index(0, 0), model->index(Sheet.lastRow - 1, Sheet.lastColumn - 1)),
                      QItemSelectionModel::ClearAndSelect);
    const QRect area = F1Book1->SelectionRange();
    // DesignatedFeePages lays out cells up to these two bounds, so a smaller area would shorten
    // the printout.
    Sheet.lastRow = area.bottom(), Sheet.lastColumn = area.right();  // the print area
    TfrmDesignatedFeePageSetup setup(Sheet, this);
    RunModal(setup);
    selection->clearSelection();
    F1Book1->SelectCell(1, 1);
}

// This window and the next differ only in side, object name and caption; the behaviour is in
// TDesignatedFeeWindow.
TfrmMZSF_TDFYTJ::TfrmMZSF_TDFYTJ(QMdiArea* area)
    : TDesignatedFeeWindow(Side::Executing, QStringLiteral("frmMZSF_TDFYTJ"), QStringLiteral("特定费用统计"), area) {}

TFrmMZSF_TDFYKDTJ::TFrmMZSF_TDFYKDTJ(QMdiArea* area)
    : TDesignatedFeeWindow(Side::Ordering, QStringLiteral("FrmMZSF_TDFYKDTJ"), QStringLiteral("特定费用统计(开单科室)"), area) {}

// ---------------------------------------------------------------- the income analysis

namespace {

// Unlike designatedFeeSpec, this names a view and its date field and leaves the cube shown, so the
// user works with the pivot itself and no sheet is filled.
TReportSpec analysisSpec() {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_SRCUBE_FX0000");
    s.caption = QStringLiteral("门诊动态分析查询");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("统计日期");
    s.queryName = QStringLiteral("BitBtnStart");
    s.queryCaption = QStringLiteral("查询(&U)");
    s.listPrint = false;
    s.specialPrint = false;
    s.showQueryError = true;
    TDecisionRoute cube;
    cube.view = QStringLiteral("VW_SF_KSSRFX");
    cube.dateField = QStringLiteral("CZRQ00");
    cube.dimensions = {{QStringLiteral("CZRQ00"), QStringLiteral("操作日期")},
                       {QStringLiteral("BMMC00"), QStringLiteral("科室")},
                       {QStringLiteral("ZWXM00"), QStringLiteral("医生")}};
    // The order matters: the count is summary 0 and the amount is summary 1, the one the
    // constructor selects. The count needs no field.
    cube.summaries = {{TCubeAggregator::Count, QString(), QStringLiteral("数量"), QString()},
                      {TCubeAggregator::Sum, QStringLiteral("HJJE00"), QStringLiteral("金额"), QStringLiteral("#.00")}};
    s.decisionCube = cube;
    return s;
}

}  // namespace

TfrmZYSF_SRCUBE_FX0000::TfrmZYSF_SRCUBE_FX0000(QMdiArea* area) : ReportWindow(analysisSpec(), area) {
    // the days down, the departments across, the amounts shown: what finance asks of it first
    DecisionSource1->SetSummary(1);
    resize(699, 460);
    OpenAtNormalSize();
    FormShow();
}

void TfrmZYSF_SRCUBE_FX0000::FormShow() { SetUpDefaults(); }

// The query is told to stop before the frame handles the close, while the window is still intact.
void TfrmZYSF_SRCUBE_FX0000::closeEvent(QCloseEvent* event) {
    StopDecisionQuery();
    ReportWindow::closeEvent(event);
}

// These factories ignore the request and create the window without passing an MDI area.
KAVREL_REGISTER_WINDOW(TfrmMZSF_TDFYTJ, [](const TWindowRequest&) { return static_cast<QWidget*>(new TfrmMZSF_TDFYTJ); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_TDFYKDTJ, [](const TWindowRequest&) { return static_cast<QWidget*>(new TFrmMZSF_TDFYKDTJ); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_SRCUBE_FX0000,
                       [](const TWindowRequest&) { return static_cast<QWidget*>(new TfrmZYSF_SRCUBE_FX0000); });
