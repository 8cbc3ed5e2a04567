/*
 * Keeps a worksheet of formatted text cells and turns it into printable pages, an .xlsx workbook
 * and an on-screen table. Rows and columns count from 1 in the sheet model; the table view and the
 * workbook library count from 0, so indexes shift by one where they meet. Merged ranges are
 * rectangles with the column as x and the row as y. Saving a workbook also writes a JSON side
 * file, and that side file, not the workbook, is what Load reads back. The widget draws straight
 * from the sheet it is given and gets no notice of changes, so Reload has to follow any change to
 * the sheet.
 */
#include "printing/sheet.h"

#include "foundation/text/money.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyledItemDelegate>

#include <xlsxwriter.h>

#include <cmath>

namespace {

// Millimetres in one pixel at 96 dpi, about 0.2646. Page layout goes from sheet units to pixels
// and then to millimetres, so paper and screen share the same proportions.
constexpr double kShPxMm = 25.4 / 96.0;

// Widths are in 1/256 of a character, as SaveXlsx also takes them, and 38 units make a pixel: 2048
// units are 8 characters or 53.9 pixels.
double ShColumnPx(int width) { return width / 38.0; }
double ShRowPx(int twips) { return twips / 15.0; }  // 96 dpi: 1440 twips an inch

QString ShGrouped(const QString& plain) {
    // "-1234567.89" -> "-1,234,567.89"
    QString sign, whole = plain, frac;
    // The sign is set aside first, because it would be counted as a digit: "-123" would become
    // "-,123". Both parts of the comma expression belong to the if.
    if (whole.startsWith('-')) sign = "-", whole.remove(0, 1);
    const int dot = whole.indexOf('.');
    if (dot >= 0) frac = whole.mid(dot), whole.truncate(dot);
    // Works from the right so that inserted commas do not shift the places still to come:
    // "1234567" gets one at 4, then at 1, giving "1,234,567".
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, ',');
    return sign + whole + frac;
}

const QRegularExpression& ShPlainNumber() {
    // Accepts "0", "-0.50" and "1234.5" but not "007", "1,234", "+5" or "1e3". Codes with leading
    // zeros therefore stay text in the display and in the workbook.
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?$"));
    return re;
}

}  // namespace

// Empties the contents and page settings. The default row height, the default font and the grid
// line switch keep their values.
void TSheetModel::Clear() {
    cells_.clear();
    columns_ = 0;
    columnWidths_.clear();
    rowHeights_.clear();
    merges_.clear();
    pageBreaks.clear();
    fixedRows = printTitleRows = lastRow = lastColumn = 0;
    paperSize = 0;
    landscape = false;
}

// Grows the grid and never shrinks it. Existing rows are widened and columns_ is updated before
// rows are added, so that the rows always have equal length. Growth can move the cells, so a
// reference from Cell() should not be held across it.
void TSheetModel::EnsureSize(int rows, int columns) {
    if (columns > columns_) {
        for (auto& row : cells_) row.resize(columns);
        columns_ = columns;
    }
    while (cells_.size() < rows) cells_.append(QList<SheetCell>(columns_));
}

// Creates the cell if it lies beyond the present grid, so use CellAt for mere looking. Row and
// column must be at least 1, as the index below subtracts one without a check.
SheetCell& TSheetModel::Cell(int row, int column) {
    EnsureSize(row, column);
    SheetCell& c = cells_[row - 1][column - 1];
    return c;
}

const SheetCell* TSheetModel::CellAt(int row, int column) const {
    // Outside the grid, including row or column 0, the answer is null. The border drawing relies
    // on this when it asks for the neighbours of the first row and column.
    if (row < 1 || column < 1 || row > RowCount() || column > columns_) return nullptr;
    return &cells_[row - 1][column - 1];
}

QString TSheetModel::Text(int row, int column) const {
    const SheetCell* c = CellAt(row, column);
    return c ? c->text : QString();
}

void TSheetModel::SetText(int row, int column, const QString& text) { Cell(row, column).text = text; }

// The stored text stays as it is; the number format is applied for showing only. "1234.5" reads
// "¥1,234.50" as Currency and "1,234.50" as Fixed, and "0.25" reads "25.00%" as Percent.
QString TSheetModel::DisplayText(int row, int column) const {
    const SheetCell* c = CellAt(row, column);
    if (!c) return QString();
    // Text that is not a plain number is shown unchanged even in a number format, so headings in a
    // currency column stay readable.
    if (c->format.number == SheetNumberFormat::General || c->format.number == SheetNumberFormat::Text ||
        !ShPlainNumber().match(c->text.trimmed()).hasMatch())
        return c->text;
    const Money v = Money::parse(c->text);
    switch (c->format.number) {
    case SheetNumberFormat::Currency: return QStringLiteral("¥") + ShGrouped(v.toString(2));
    case SheetNumberFormat::Fixed: return ShGrouped(v.toString(2));
    case SheetNumberFormat::Percent: return (v * 100).toString(2) + QStringLiteral("%");
    default: return c->text;
    }
}

int TSheetModel::ColumnWidth(int column) const { return columnWidths_.value(column, kDefaultColumnWidth); }
// A width of 0 is kept as a value of its own and means a hidden column; a column never set gets
// the default width instead.
void TSheetModel::SetColumnWidth(int column, int width) { columnWidths_[column] = std::max(0, width); }
int TSheetModel::RowHeight(int row) const {
    // -1 marks a row without its own height, so that an explicit 0 is not mistaken for one.
    const int h = rowHeights_.value(row, -1);
    return h >= 0 ? h : defaultRowHeight;
}
void TSheetModel::SetRowHeight(int row, int twips) { rowHeights_[row] = std::max(0, twips); }

// Merge(2, 1, 3, 4) gives a rectangle with left 1, top 2, width 4 and height 2, both corners
// included. The cells it covers keep their text and format.
void TSheetModel::Merge(int row1, int col1, int row2, int col2) {
    EnsureSize(row2, col2);
    const QRect r(QPoint(col1, row1), QPoint(col2, row2));
    // Overlapping merges are dropped first, so a cell belongs to one range at most. Going
    // backwards keeps the remaining indexes right while entries are removed.
    for (int i = merges_.size() - 1; i >= 0; --i)
        if (merges_[i].intersects(r)) merges_.removeAt(i);
    // A single cell is not stored as a merge, so merging one cell onto itself just undoes the
    // range it lay in.
    if (r.width() > 1 || r.height() > 1) merges_ << r;
}

void TSheetModel::SetCellBorders(QRect range, bool on) {
    ForRange(range, [on](SheetCellFormat& f, int, int) {
        f.borderLeft = f.borderTop = f.borderRight = f.borderBottom = on;
    });
}

// Only switches borders on along the rim; borders inside the range stay as they were.
void TSheetModel::SetOutline(QRect range) {
    ForRange(range, [range](SheetCellFormat& f, int r, int c) {
        if (r == range.top()) f.borderTop = true;
        if (r == range.bottom()) f.borderBottom = true;
        if (c == range.left()) f.borderLeft = true;
        if (c == range.right()) f.borderRight = true;
    });
}

// ---- printing --------------------------------------------------------------------------------

ReportDocument TSheetModel::ToPrintedDocument() const {
    // Paper size 8 is 297 x 420 mm, and any other value is treated as 210 x 297 mm. Choosing size
    // 8 or landscape settles the page here, without looking at the column widths.
    if (paperSize == 8 || landscape) {
        const double shortMm = paperSize == 8 ? 297 : 210, longMm = paperSize == 8 ? 420 : 297;
        return landscape ? ToDocument(longMm, shortMm) : ToDocument(shortMm, longMm);
    }
    // Otherwise the columns decide: more than 190 mm turns the page sideways. With columns of 2048
    // units, 14.26 mm each, 13 of them take 185.4 mm and stay upright, while 14 take 199.6 mm and
    // go sideways.
    const int cols = lastColumn > 0 ? lastColumn : columns_;
    double widthMm = 0;
    for (int c = 1; c <= cols; ++c) widthMm += ShColumnPx(ColumnWidth(c)) * kShPxMm;
    return widthMm > 210 - 2 * 10 ? ToDocument(297, 210) : ToDocument();
}

// Lays the used rows out from top to bottom, starting a new page when one is full or a break is
// set. lastRow and lastColumn limit the area when they are above 0; otherwise the whole grid is
// used.
ReportDocument TSheetModel::ToDocument(double pageWidthMm, double pageHeightMm, double marginMm) const {
    ReportDocument doc;
    const int rows = lastRow > 0 ? lastRow : RowCount();
    const int cols = lastColumn > 0 ? lastColumn : columns_;
    // Holds the column edges in unscaled millimetres: column c runs from colX[c - 1] to colX[c],
    // so there is one entry more than there are columns.
    QList<double> colX{0};
    for (int c = 1; c <= cols; ++c) colX << colX.last() + ShColumnPx(ColumnWidth(c)) * kShPxMm;
    const double printable = pageWidthMm - 2 * marginMm;
    // The sheet is shrunk to the printable width but never enlarged. Columns of 250 mm on 190 mm
    // give 0.76, which also applies to row heights and font sizes, so a row of 300 twips goes from
    // 5.29 to 4.02 mm.
    const double scale = colX.last() > printable && colX.last() > 0 ? printable / colX.last() : 1.0;
    auto rowMm = [&](int r) { return ShRowPx(RowHeight(r)) * kShPxMm * scale; };
    auto mergeAt = [&](int r, int c) -> const QRect* {
        for (const QRect& m : merges_)
            if (m.contains(c, r)) return &m;
        return nullptr;
    };
    auto newPage = [&] {
        ReportPage p;
        p.widthMm = pageWidthMm, p.heightMm = pageHeightMm;
        doc.pages << p;
    };
    // Adds one row to the last page and returns its height, by which the caller moves down. It is
    // used for title rows too, so the same row can appear on several pages.
    auto emitRow = [&](int r, double top) {
        ReportPage& page = doc.pages.last();
        const double h = rowMm(r);
        for (int c = 1; c <= cols; ++c) {
            const SheetCell* cell = CellAt(r, c);
            if (!cell) continue;
            const QRect* m = mergeAt(r, c);
            if (m && (m->top() != r || m->left() != c)) continue;  // covered by a merged range
            // A merge may reach beyond the printed columns; without this limit colX[right] would
            // be read past its end.
            const int right = m ? std::min(m->right(), cols) : c;
            const int bottom = m ? m->bottom() : r;
            // The top left cell of a merge is drawn over the summed height of its rows, while the
            // function still returns the height of the one row.
            double height = 0;
            for (int rr = r; rr <= bottom; ++rr) height += rowMm(rr);
            const QRectF box(marginMm + colX[c - 1] * scale, top, (colX[right] - colX[c - 1]) * scale, height);
            // Hidden columns and rows of height 0 end here with nothing drawn, text and borders
            // included.
            if (box.width() <= 0.01 || height <= 0.01) continue;
            const SheetCellFormat& f = cell->format;
            if (f.fill.isValid() && f.fill != Qt::white) {
                ReportOp fill;
                fill.kind = ReportOp::Rect, fill.rect = box, fill.penMm = 0, fill.fill = f.fill;
                page.ops << fill;
            }
            const QString text = DisplayText(r, c);
            if (!text.isEmpty()) {
                ReportOp op;
                op.kind = ReportOp::Text;
                // The text keeps 0.6 mm from the left and right edges, and the Clip flag set below
                // goes with this narrower box.
                op.rect = box.adjusted(0.6, 0, -0.6, 0);
                op.text = text;
                // Names the text by its place in the sheet, such as "R3C2" for row 3, column 2.
                op.name = QStringLiteral("R%1C%2").arg(r).arg(c);
                op.font.family = f.fontName;
                op.font.pointSize = f.fontSize * scale;
                op.font.bold = f.bold, op.font.italic = f.italic, op.font.underline = f.underline;
                op.align = int(f.hAlign | f.vAlign);
                op.flags = ReportOp::Clip;
                if (f.wordWrap) op.flags |= ReportOp::WordWrap;
                page.ops << op;
            }
            auto line = [&](QPointF a, QPointF b) {
                ReportOp l;
                l.kind = ReportOp::Line, l.rect = QRectF(a, b), l.penMm = 0.15, l.pen = f.borderColor;
                page.ops << l;
            };
            if (f.borderTop) line(box.topLeft(), box.topRight());
            if (f.borderBottom) line(box.bottomLeft(), box.bottomRight());
            if (f.borderLeft) line(box.topLeft(), box.bottomLeft());
            if (f.borderRight) line(box.topRight(), box.bottomRight());
        }
        return h;
    };
    // The first page is made before the loop, so emitRow has a page to write to, and an empty
    // sheet still gives one blank page.
    newPage();
    double y = marginMm;
    const double bottomEdge = pageHeightMm - marginMm;
    const int titles = std::min(printTitleRows, rows);
    for (int r = 1; r <= rows; ++r) {
        const double h = rowMm(r);
        // A break is stored under the row that starts the new page; one set on row 1 has no
        // effect.
        const bool pageBreak = pageBreaks.contains(r) && r > 1;
        // With a margin of 10 on 297 mm there are 277 mm to fill, which takes 52 unscaled rows of
        // 5.29 mm. The test on y means that a page with nothing on it is not left behind, so a row
        // taller than the page is placed anyway. Title rows never start a new page.
        if (r > titles && (pageBreak || y + h > bottomEdge) && y > marginMm + 0.01) {
            newPage();
            y = marginMm;
            // The title rows are drawn again and use up space, so y has to move on by their height
            // before the current row is placed.
            for (int t = 1; t <= titles; ++t) y += emitRow(t, y);
        }
        y += emitRow(r, y);
    }
    return doc;
}

// ---- files -----------------------------------------------------------------------------------

QString TSheetModel::SidecarName(const QString& fileName) {
    const QFileInfo fi(fileName);
    if (fi.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0) return fileName;  // our own format itself
    // Only the last suffix is replaced: "a.b.xlsx" gives "a.b.kvsheet" in the same folder.
    // SaveSidecar and Load both get the name here, so they agree on it.
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".kvsheet"));
}

namespace {

QJsonObject ShFormatJson(const SheetCellFormat& f) {
    QJsonObject o;
    o["font"] = f.fontName, o["size"] = f.fontSize;
    o["bold"] = f.bold, o["italic"] = f.italic, o["underline"] = f.underline, o["strike"] = f.strikeOut;
    // Alignment and number format are stored as the numeric values of their enums, so renumbering
    // SheetNumberFormat would change the meaning of saved sheets.
    o["h"] = int(f.hAlign), o["v"] = int(f.vAlign), o["wrap"] = f.wordWrap, o["num"] = int(f.number);
    // One bit a side: left 1, top 2, right 4, bottom 8, so left and bottom together are stored as
    // 9. ShFormatFrom takes the bits apart in the same order.
    o["borders"] = int(f.borderLeft) | int(f.borderTop) << 1 | int(f.borderRight) << 2 | int(f.borderBottom) << 3;
    o["bc"] = f.borderColor.name();
    // The key is left out for a cell without a fill, and ShFormatFrom takes its absence to mean
    // just that.
    if (f.fill.isValid()) o["fill"] = f.fill.name();
    return o;
}

// A missing font, size or alignment keeps the value of a fresh SheetCellFormat; missing switches
// read as false and a missing number format as 0.
SheetCellFormat ShFormatFrom(const QJsonObject& o) {
    SheetCellFormat f;
    f.fontName = o["font"].toString(f.fontName), f.fontSize = o["size"].toDouble(f.fontSize);
    f.bold = o["bold"].toBool(), f.italic = o["italic"].toBool(), f.underline = o["underline"].toBool();
    f.strikeOut = o["strike"].toBool();
    f.hAlign = Qt::Alignment(o["h"].toInt(int(f.hAlign))), f.vAlign = Qt::Alignment(o["v"].toInt(int(f.vAlign)));
    f.wordWrap = o["wrap"].toBool(), f.number = SheetNumberFormat(o["num"].toInt());
    const int b = o["borders"].toInt();
    f.borderLeft = b & 1, f.borderTop = b & 2, f.borderRight = b & 4, f.borderBottom = b & 8;
    f.borderColor = QColor(o["bc"].toString(QStringLiteral("#000000")));
    if (o.contains("fill")) f.fill = QColor(o["fill"].toString());
    return f;
}

}  // namespace

// Returns an empty string on success and the error text otherwise; Load and SaveXlsx report in the
// same way.
QString TSheetModel::SaveSidecar(const QString& fileName) const {
    QJsonObject root;
    root["kind"] = QStringLiteral("kavrel-sheet"), root["version"] = 1;
    root["rows"] = RowCount(), root["columns"] = columns_;
    root["defaultRowHeight"] = defaultRowHeight, root["defaultFont"] = defaultFontName;
    root["fixedRows"] = fixedRows, root["printTitleRows"] = printTitleRows;
    root["lastRow"] = lastRow, root["lastColumn"] = lastColumn;
    QJsonObject widths, heights;
    // JSON object keys are strings, so the column and row numbers are written as text and turned
    // back with toInt() in Load.
    for (auto it = columnWidths_.begin(); it != columnWidths_.end(); ++it) widths[QString::number(it.key())] = it.value();
    for (auto it = rowHeights_.begin(); it != rowHeights_.end(); ++it) heights[QString::number(it.key())] = it.value();
    root["widths"] = widths, root["heights"] = heights;
    QJsonArray merges;
    // The order is top, left, bottom, right, that is row before column, the reverse of QPoint's
    // order. Load swaps them back.
    for (const QRect& m : merges_) merges.append(QJsonArray{m.top(), m.left(), m.bottom(), m.right()});
    root["merges"] = merges;
    // Formats once each; cells refer to them by number.
    QList<SheetCellFormat> formats;
    QJsonArray cells;
    for (int r = 1; r <= RowCount(); ++r)
        for (int c = 1; c <= columns_; ++c) {
            const SheetCell& cell = cells_[r - 1][c - 1];
            // Empty cells in the default format are skipped. The grid size is stored separately,
            // so they come back when Load sizes the grid.
            if (cell.text.isEmpty() && cell.format == SheetCellFormat{}) continue;
            int fi = static_cast<int>(formats.indexOf(cell.format));
            // A format not met before is added, and its index is the old size of the list: the
            // first one gets 0.
            if (fi < 0) fi = static_cast<int>(formats.size()), formats << cell.format;
            cells.append(QJsonArray{r, c, cell.text, fi});
        }
    QJsonArray fmts;
    for (const auto& f : formats) fmts.append(ShFormatJson(f));
    root["formats"] = fmts, root["cells"] = cells;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed save
    // leaves an earlier side file whole.
    QSaveFile file(SidecarName(fileName));
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) return file.errorString();
    return QString();
}

QString TSheetModel::Load(const QString& fileName) {
    QFile file(SidecarName(fileName));
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
    const QJsonObject root = doc.object();
    // Checked before Clear(), so a file that is missing, broken or of another kind leaves the
    // present sheet untouched.
    if (err.error != QJsonParseError::NoError || root["kind"].toString() != QLatin1String("kavrel-sheet"))
        return QStringLiteral("不是本系统保存的表格文件");
    Clear();
    // Sizing the grid at once restores empty rows and columns that have no entry and saves growing
    // it cell by cell.
    EnsureSize(root["rows"].toInt(), root["columns"].toInt());
    defaultRowHeight = root["defaultRowHeight"].toInt(300);
    defaultFontName = root["defaultFont"].toString(defaultFontName);
    fixedRows = root["fixedRows"].toInt(), printTitleRows = root["printTitleRows"].toInt();
    lastRow = root["lastRow"].toInt(), lastColumn = root["lastColumn"].toInt();
    const QJsonObject widths = root["widths"].toObject(), heights = root["heights"].toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) columnWidths_[it.key().toInt()] = it.value().toInt();
    for (auto it = heights.begin(); it != heights.end(); ++it) rowHeights_[it.key().toInt()] = it.value().toInt();
    for (const auto& m : root["merges"].toArray()) {
        const QJsonArray a = m.toArray();
        merges_ << QRect(QPoint(a[1].toInt(), a[0].toInt()), QPoint(a[3].toInt(), a[2].toInt()));
    }
    QList<SheetCellFormat> formats;
    for (const auto& f : root["formats"].toArray()) formats << ShFormatFrom(f.toObject());
    for (const auto& v : root["cells"].toArray()) {
        const QJsonArray a = v.toArray();
        SheetCell& cell = Cell(a[0].toInt(), a[1].toInt());
        cell.text = a[2].toString();
        // value() gives a default format when the number does not fit the list.
        cell.format = formats.value(a[3].toInt());
    }
    return QString();
}

// Writes the workbook first and the side file last, so the side file is written only when the
// workbook closed without an error.
QString TSheetModel::SaveXlsx(const QString& fileName) const {
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb) return QStringLiteral("无法创建文件 ") + fileName;
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    // The workbook gets one format object for each distinct cell format. The pointers belong to
    // the workbook, which frees them when it is closed.
    QList<QPair<SheetCellFormat, lxw_format*>> cache;
    QList<QByteArray> keep;  // texts libxlsxwriter reads at close
    auto formatOf = [&](const SheetCellFormat& f) {
        for (const auto& p : cache)
            if (p.first == f) return p.second;
        lxw_format* x = workbook_add_format(wb);
        // The bytes stay in the list until the function ends. The list may move its entries as it
        // grows, but a QByteArray's data lies on the heap, so the pointers handed to the library
        // stay valid.
        keep << f.fontName.toUtf8();
        format_set_font_name(x, keep.last().constData());
        format_set_font_size(x, f.fontSize);
        if (f.bold) format_set_bold(x);
        if (f.italic) format_set_italic(x);
        if (f.underline) format_set_underline(x, LXW_UNDERLINE_SINGLE);
        if (f.strikeOut) format_set_font_strikeout(x);
        // The library takes horizontal and vertical alignment through the same call, and the
        // second does not undo the first. A value that is neither centred nor right becomes left.
        format_set_align(x, f.hAlign & Qt::AlignHCenter ? LXW_ALIGN_CENTER : f.hAlign & Qt::AlignRight ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
        format_set_align(x, f.vAlign & Qt::AlignTop ? LXW_ALIGN_VERTICAL_TOP : f.vAlign & Qt::AlignVCenter ? LXW_ALIGN_VERTICAL_CENTER
                                                                                                     : LXW_ALIGN_VERTICAL_BOTTOM);
        if (f.wordWrap) format_set_text_wrap(x);
        switch (f.number) {
        // The two escaped bytes are the currency sign in UTF-8, matching the one DisplayText puts
        // in front.
        case SheetNumberFormat::Currency: format_set_num_format(x, "\xC2\xA5#,##0.00"); break;
        case SheetNumberFormat::Percent: format_set_num_format(x, "0.00%"); break;
        case SheetNumberFormat::Fixed: format_set_num_format(x, "#,##0.00"); break;
        case SheetNumberFormat::Text: format_set_num_format(x, "@"); break;
        default: break;
        }
        // The library wants 0xRRGGBB, so the alpha byte that rgb() puts on top is cut off.
        const lxw_color_t color = f.borderColor.rgb() & 0xFFFFFF;
        if (f.borderLeft) format_set_left(x, LXW_BORDER_THIN), format_set_left_color(x, color);
        if (f.borderTop) format_set_top(x, LXW_BORDER_THIN), format_set_top_color(x, color);
        if (f.borderRight) format_set_right(x, LXW_BORDER_THIN), format_set_right_color(x, color);
        if (f.borderBottom) format_set_bottom(x, LXW_BORDER_THIN), format_set_bottom_color(x, color);
        if (f.fill.isValid()) format_set_bg_color(x, f.fill.rgb() & 0xFFFFFF), format_set_pattern(x, LXW_PATTERN_SOLID);
        cache << qMakePair(f, x);
        return x;
    };
    const int rows = lastRow > 0 ? lastRow : RowCount();
    const int cols = lastColumn > 0 ? lastColumn : columns_;
    for (int c = 1; c <= cols; ++c) {
        const int w = ColumnWidth(c);
        if (w == 0) {
            // The fields are hidden, outline level and collapsed, so this hides the column without
            // grouping it.
            lxw_row_col_options hidden{1, 0, 0};
            worksheet_set_column_opt(ws, c - 1, c - 1, 0, nullptr, &hidden);
        } else {
            // 2048 units become a width of 8 characters.
            worksheet_set_column(ws, c - 1, c - 1, w / 256.0, nullptr);
        }
    }
    // Row heights are given in points, 20 twips each: 300 twips are 15 points.
    for (int r = 1; r <= rows; ++r) worksheet_set_row(ws, r - 1, RowHeight(r) / 20.0, nullptr);
    auto write = [&](int r, int c, const SheetCell& cell) {
        lxw_format* f = formatOf(cell.format);
        const QString t = cell.text.trimmed();
        // Plain numbers are written as numbers so that the spreadsheet can calculate with them.
        // Cells in Text format stay strings even if they hold digits.
        if (!t.isEmpty() && cell.format.number != SheetNumberFormat::Text && ShPlainNumber().match(t).hasMatch()) {
            worksheet_write_number(ws, r - 1, c - 1, Money::parse(t).toDouble(), f);
        } else {
            keep << cell.text.toUtf8();
            worksheet_write_string(ws, r - 1, c - 1, keep.last().constData(), f);
        }
    };
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const SheetCell* cell = CellAt(r, c);
            if (cell) write(r, c, *cell);
        }
    // Comes after the cells because merging writes its own text and format to the top left cell
    // and blanks the others in the range. Ranges starting outside the used area are left out, and
    // others are cut at its edge.
    for (const QRect& m : merges_) {
        if (m.top() > rows || m.left() > cols) continue;
        const SheetCell* cell = CellAt(m.top(), m.left());
        keep << (cell ? cell->text.toUtf8() : QByteArray());
        worksheet_merge_range(ws, m.top() - 1, m.left() - 1, std::min(m.bottom(), rows) - 1, std::min(m.right(), cols) - 1,
                              keep.last().constData(), cell ? formatOf(cell->format) : nullptr);
    }
    // First and last row are both included and count from 0, so two title rows are given as 0 to
    // 1.
    if (printTitleRows > 0) worksheet_repeat_rows(ws, 0, printTitleRows - 1);
    if (rows > 0 && cols > 0) worksheet_print_area(ws, 0, 0, rows - 1, cols - 1);
    if (fixedRows > 0) worksheet_freeze_panes(ws, fixedRows, 0);
    if (!showGridLines) worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    // The library puts the file together only now, so write errors show up here and the kept texts
    // must still exist. The workbook and its formats are gone afterwards.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) return QString::fromUtf8(lxw_strerror(rc));
    return SaveSidecar(fileName);
}

// ---- the widget ------------------------------------------------------------------------------

class TSheetWidget::Model : public QAbstractTableModel {
public:
    explicit Model(TSheetWidget* w) : w_(w) {}
    int rowCount(const QModelIndex& = {}) const override { return w_->sheet_->RowCount(); }
    int columnCount(const QModelIndex& = {}) const override { return w_->sheet_->ColumnCount(); }
    // Answers from the sheet on each request and stores nothing, so the screen follows the sheet
    // once the view asks again.
    QVariant data(const QModelIndex& index, int role) const override {
        const TSheetModel& s = *w_->sheet_;
        const SheetCell* cell = s.CellAt(index.row() + 1, index.column() + 1);
        if (!cell) return {};
        const SheetCellFormat& f = cell->format;
        switch (role) {
        case Qt::DisplayRole: return s.DisplayText(index.row() + 1, index.column() + 1);
        case Qt::FontRole: {
            QFont font(ReportFontFamily(f.fontName));
            // Scales with the zoom but stays at 1 point or more, as QFont refuses sizes of 0 or
            // less.
            font.setPointSizeF(std::max(1.0, f.fontSize * w_->zoom_ / 100.0));
            font.setBold(f.bold), font.setItalic(f.italic), font.setUnderline(f.underline), font.setStrikeOut(f.strikeOut);
            return font;
        }
        case Qt::TextAlignmentRole: return int(f.hAlign | f.vAlign);
        case Qt::BackgroundRole: return QColor(f.fill.isValid() ? f.fill : QColor(Qt::white));
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Vertical) return section + 1;
        QString name;  // A, B, ..., Z, AA, ...
        // Letters are base 26 without a zero, hence the n - 1. Column 28 gives B and leaves 1,
        // which gives A, so the name is "AB"; column 26 leaves 0 after "Z".
        for (int n = section + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar('A' + (n - 1) % 26));
        return name;
    }
    // Opens the protected reset calls to the widget, which uses a full reset in place of signals
    // for single cells.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TSheetWidget* w_;
};

namespace {

// Word wrap per cell and the cell borders over the plain painting.
class ShDelegate : public QStyledItemDelegate {
public:
    ShDelegate(TSheetModel* sheet, QObject* parent) : QStyledItemDelegate(parent), sheet_(sheet) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const SheetCell* cell = sheet_->CellAt(index.row() + 1, index.column() + 1);
        // The flag is set or cleared for each cell, because a table view has word wrap on by
        // default and would otherwise wrap them all.
        if (cell && cell->format.wordWrap) option->features |= QStyleOptionViewItem::WrapText;
        else option->features &= ~QStyleOptionViewItem::WrapText;
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Comes first, since the background it paints would cover the border lines.
        QStyledItemDelegate::paint(p, option, index);
        const SheetCell* cell = sheet_->CellAt(index.row() + 1, index.column() + 1);
        if (!cell) return;
        const SheetCellFormat& f = cell->format;
        const QRect r = option.rect;
        p->save();
        p->setPen(QPen(f.borderColor, 1));
        // A side shared with a neighbour that draws it already is left to the neighbour: one line, not two.
        const int row = index.row() + 1, col = index.column() + 1;
        const SheetCell* above = sheet_->CellAt(row - 1, col);
        const SheetCell* left = sheet_->CellAt(row, col - 1);
        if (f.borderTop && !(above && above->format.borderBottom)) p->drawLine(r.topLeft(), r.topRight());
        if (f.borderBottom) p->drawLine(r.bottomLeft(), r.bottomRight());
        // A hidden left neighbour is not painted, so its right border cannot stand in and this
        // cell draws the line itself.
        if (f.borderLeft && !(left && left->format.borderRight && sheet_->ColumnWidth(col - 1) > 0))
            p->drawLine(r.topLeft(), r.bottomLeft());
        if (f.borderRight) p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }

private:
    TSheetModel* sheet_;
};

}  // namespace

// The sheet is not owned and is read at each repaint, so it has to outlive the widget.
TSheetWidget::TSheetWidget(TSheetModel* sheet, QWidget* parent) : QTableView(parent), sheet_(sheet), model_(new Model(this)) {
    setModel(model_);
    setItemDelegate(new ShDelegate(sheet, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Without this the style's minimum width would keep narrow columns and rows from taking the
    // sizes that ApplySizes sets.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    Reload();
}

// Call after any change to the sheet: it resets the model and then rebuilds spans, grid and sizes
// from the sheet.
void TSheetWidget::Reload() {
    // The selection survives the reset: formatting one range after another works on the same cells.
    const QRect keep = selectionModel() && (selectionModel()->hasSelection() || currentIndex().isValid()) ? SelectionRange() : QRect();
    model_->reset();
    // A range that no longer fits the sheet is dropped, not trimmed.
    if (keep.isValid() && keep.bottom() <= sheet_->RowCount() && keep.right() <= sheet_->ColumnCount()) {
        const QModelIndex tl = model_->index(keep.top() - 1, keep.left() - 1), br = model_->index(keep.bottom() - 1, keep.right() - 1);
        // Sets the current cell without touching the selection; the whole range is then selected
        // in one step.
        selectionModel()->setCurrentIndex(tl, QItemSelectionModel::NoUpdate);
        selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
    }
    // Spans of merges that no longer exist would stay otherwise. For the rectangles, height is the
    // number of rows and width the number of columns.
    clearSpans();
    for (const QRect& m : sheet_->Merges()) setSpan(m.top() - 1, m.left() - 1, m.height(), m.width());
    setShowGrid(sheet_->showGridLines);
    ApplySizes();
}

// The reset makes the view ask for the fonts again, which depend on the zoom. Unlike Reload, it
// does not put the selection back. Zero and negative values are ignored.
void TSheetWidget::SetZoom(int percent) {
    if (percent <= 0) return;
    zoom_ = percent;
    model_->reset();
    clearSpans();
    for (const QRect& m : sheet_->Merges()) setSpan(m.top() - 1, m.left() - 1, m.height(), m.width());
    ApplySizes();
}

void TSheetWidget::ApplySizes() {
    const double z = zoom_ / 100.0;
    for (int c = 1; c <= sheet_->ColumnCount(); ++c) {
        const int w = sheet_->ColumnWidth(c);
        setColumnHidden(c - 1, w == 0);
        // At 150 %, a width of 2048 units is 53.9 * 1.5 = 80.8, rounded to 81 pixels. At least 1
        // pixel is kept, since Qt treats a section of size 0 as hidden.
        if (w > 0) setColumnWidth(c - 1, std::max(1, int(std::lround(ShColumnPx(w) * z))));
    }
    for (int r = 1; r <= sheet_->RowCount(); ++r) setRowHeight(r - 1, std::max(1, int(std::lround(ShRowPx(sheet_->RowHeight(r)) * z))));
}

// Returns a 1-based rectangle with the column as x, the same form the merges use. Without a
// selection it is the current cell, or row 1, column 1 if there is none either.
QRect TSheetWidget::SelectionRange() const {
    const QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (sel.isEmpty()) {
        const QModelIndex cur = currentIndex();
        const int r = cur.isValid() ? cur.row() + 1 : 1, c = cur.isValid() ? cur.column() + 1 : 1;
        return QRect(QPoint(c, r), QPoint(c, r));
    }
    QRect box;
    // Grows the box cell by cell; uniting with the empty starting rectangle simply gives the first
    // cell. Rows 2 to 3 in columns 1 to 4 end as left 1, top 2, right 4, bottom 3.
    for (const QModelIndex& i : sel) box |= QRect(i.column() + 1, i.row() + 1, 1, 1);
    return box;
}

void TSheetWidget::SelectCell(int row, int column) {
    // A place outside the sheet is ignored and the current cell stays.
    if (row < 1 || column < 1 || row > sheet_->RowCount() || column > sheet_->ColumnCount()) return;
    setCurrentIndex(model_->index(row - 1, column - 1));
    scrollTo(model_->index(row - 1, column - 1));
}
