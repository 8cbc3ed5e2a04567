/*
 * Turns a grid on the screen into a printed report with the same columns, titles and widths.
 * GridPrintSource gives one way of reading a TDBGridEh, an item view or a bare model; GrLayout
 * uses it to add framed cells to the bands of a host form, and GridReportRows supplies the row
 * values while the report runs. Footers and print masks travel as dynamic properties of the grid,
 * so they must be set before the report is built. The host forms only supply bands and named
 * labels; the Preview functions fill those labels, and PreviewGridReportHost builds the layout and
 * opens the preview.
 */
#include "printing/gridreport.h"

#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QTableView>

#include <cmath>

namespace {

// At 96 pixels to the inch one pixel is about 0.265 mm, so a column 64 pixels wide prints about
// 16.9 mm wide.
constexpr double kGrPxMm = 25.4 / 96.0;  // the report's screen pixel
const char* const kGrFootersProperty = "kavrelGridFooters";
const char* const kGrMasksProperty = "kavrelGridPrintMasks";

// Looks at the stored type, not at the content: a text "12" is not a number here and stays
// left-aligned.
bool GrIsNumberType(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The hourglass while a layout is built.
struct GrBusyCursor {
    GrBusyCursor() {
        // The override cursor belongs to the GUI application, so it is left alone when no
        // QApplication runs. The flag makes the destructor undo only what was really set, as Qt
        // keeps these cursors on a stack.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor), on = true;
    }
    // Runs on every way out of the layout, also when a missing band throws, so the hourglass
    // cannot stay behind.
    ~GrBusyCursor() {
        if (on) QApplication::restoreOverrideCursor();
    }
    bool on = false;
};

ReportFontSpec GrFont(double points, bool bold = false) {
    ReportFontSpec f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

}  // namespace

// Replaces the footers set before as a whole. The property lives on the grid object itself, so it
// goes away with the grid and needs no cleaning up.
void SetGridFooters(QObject* grid, const TGridFooters& footers) {
    if (grid) grid->setProperty(kGrFootersProperty, QVariant::fromValue(footers));
}

void SetGridPrintMasks(QObject* grid, const QHash<QString, QString>& masks) {
    QVariantHash upper;
    // Keys are stored in capitals because Mask() looks them up in capitals. Names that differ only
    // in case fall together, and only one of their masks is kept.
    for (auto it = masks.begin(); it != masks.end(); ++it) upper.insert(it.key().toUpper(), it.value());
    if (grid) grid->setProperty(kGrMasksProperty, upper);
}

// A grid without the property yields a default TGridFooters, since reading a missing property
// gives an invalid variant.
TGridFooters GridFootersOf(const QObject* grid) {
    return grid ? grid->property(kGrFootersProperty).value<TGridFooters>() : TGridFooters{};
}

// Sorts the object into one of three kinds, and the methods below branch on the result: eh_ for
// the extended grid, view_ with its model for an item view, model_ alone for a bare model. A null
// pointer or any other object leaves all of them null.
GridPrintSource::GridPrintSource(const QObject* grid) {
    if (!grid) return;
    footers_ = GridFootersOf(grid);
    const QVariantHash masks = grid->property(kGrMasksProperty).toHash();
    for (auto it = masks.begin(); it != masks.end(); ++it) masks_.insert(it.key(), it.value().toString());
    if ((eh_ = qobject_cast<const TDBGridEh*>(grid))) {
        model_ = eh_->model();
        return;
    }
    if ((view_ = qobject_cast<const QAbstractItemView*>(grid))) {
        model_ = view_->model();
        return;
    }
    model_ = qobject_cast<const QAbstractItemModel*>(grid);
}

// An extended grid counts only while its data set is open; a view or a model counts as soon as
// there is a model. RowCount, Text and IsNull are meant to be used after this check.
bool GridPrintSource::Active() const {
    if (eh_) return eh_->DataSet() && eh_->DataSet()->Active();
    return model_ != nullptr;
}

int GridPrintSource::ColumnCount() const {
    if (eh_) return eh_->ColumnCount();
    return model_ ? model_->columnCount() : 0;
}

// Grid columns and model columns are the same index here. A QTableView column the user has dragged
// elsewhere therefore still prints in model order.
int GridPrintSource::ModelColumn(int column) const { return column; }

// Only the extended grid and QTableView can hide columns here; in other views and bare models
// every column is printed.
bool GridPrintSource::Visible(int column) const {
    if (eh_) return eh_->Columns(column)->Visible();
    if (auto* table = qobject_cast<const QTableView*>(view_)) return !table->isColumnHidden(column);
    return true;
}

int GridPrintSource::Width(int column) const {
    if (eh_) return eh_->Columns(column)->Width();
    if (auto* table = qobject_cast<const QTableView*>(view_)) return table->columnWidth(column);
    // Views other than QTableView and bare models have no column width to ask for, so each column
    // gets the same 64 pixels.
    return 64;
}

QString GridPrintSource::Title(int column) const {
    if (eh_) {
        // a title "group|column" prints on two lines, as the grid shows it
        QString title = eh_->Columns(column)->Title();
        return title.replace(u'|', u'\n');
    }
    return model_ ? model_->headerData(column, Qt::Horizontal).toString() : QString();
}

// Without field names the header text takes their place, as the key for masks and for
// GridReportRows. Header texts should therefore differ: with two equal ones, the lookup by name
// finds the first column.
QString GridPrintSource::FieldName(int column) const {
    if (eh_) return eh_->Columns(column)->FieldName();
    return Title(column);
}

// Decides the alignment of a column's cells. The extended grid is judged by the field type or
// value of its first record, a model by its first non-null value. An empty grid, or a model column
// holding nothing but nulls, counts as text.
bool GridPrintSource::Numeric(int column) const {
    if (eh_) {
        const TGridQuery* q = eh_->DataSet();
        if (!q || q->IsEmpty()) return false;
        const int f = q->FieldIndex(FieldName(column));
        return f >= 0 && (q->Field(0, f).IsNumeric() || GrIsNumberType(q->Field(0, f).Value()));
    }
    if (!model_ || model_->rowCount() == 0) return false;
    for (int r = 0; r < model_->rowCount(); ++r) {
        // The edit role is asked because the display role often holds formatted text, which would
        // hide a number's type.
        const QVariant v = model_->data(model_->index(r, ModelColumn(column)), Qt::EditRole);
        if (!v.isNull()) return GrIsNumberType(v);
    }
    return false;
}

int GridPrintSource::RowCount() const {
    if (eh_) return eh_->DataSet() ? eh_->DataSet()->RecordCount() : 0;
    return model_ ? model_->rowCount() : 0;
}

QString GridPrintSource::Text(int row, int column) const {
    if (eh_) return eh_->DataSet()->DisplayText(row, FieldName(column));
    return model_->data(model_->index(row, ModelColumn(column)), Qt::DisplayRole).toString();
}

QString GridPrintSource::Mask(int column) const { return masks_.value(FieldName(column).toUpper()); }

bool GridPrintSource::IsNull(int row, int column) const {
    if (eh_) {
        const TGridQuery* q = eh_->DataSet();
        const int f = q->FieldIndex(FieldName(column));
        // A column bound to a field the data set does not have reads as null, so it prints empty
        // and adds nothing to a count.
        return f < 0 || q->Field(row, f).IsNull();
    }
    return model_->data(model_->index(row, ModelColumn(column)), Qt::EditRole).isNull();
}

// Gives one total for each sum or count column, hidden ones included, and nothing for other
// columns. The list index is thus not the column index: with footers none, sum, count, the sum is
// item 0 and the count item 1.
QList<Money> GridPrintSource::SumList() const {
    QList<Money> items;
    const int rows = Active() ? RowCount() : 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        const auto kind = Footer(c).ValueType;
        if (kind != TColumnFooter::fvSum && kind != TColumnFooter::fvCount) continue;
        Money total;
        for (int r = 0; r < rows; ++r) {
            // A sum adds the texts as displayed, so it agrees with the figures on paper rather
            // than with undisplayed decimals. A count adds one yuan for each non-null cell, so
            // three filled cells give Money 3, printed later as a plain number.
            if (kind == TColumnFooter::fvSum) total += Money::parse(Text(r, c));
            else if (!IsNull(r, c)) total += Money::fromYuan(1);
        }
        items << total;
    }
    return items;
}

// The raw units pass over unchanged, which is right only while Money and Quantity count in units
// of the same size.
QString GeneralNumberText(Money value) { return Quantity::fromUnits(value.units()).toString(); }

// Names match without regard to case and the first match wins; -1 means no such column.
int GridReportRows::column(const QString& name) const {
    for (int c = 0; c < src_.ColumnCount(); ++c)
        if (src_.FieldName(c).compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QVariant GridReportRows::Value(const QString& name) const {
    const int c = column(name);
    // The order matters: the column and the end of the rows are checked before the cell is
    // touched. What remains is returned as display text, so the report shows what the grid shows.
    if (c < 0 || Eof() || src_.IsNull(row_, c)) return QVariant();
    return src_.Text(row_, c);
}

// False means the form has no item of that name. The forms differ in their labels, so a missing
// one is no error and nothing is changed.
bool TGridReportHost::SetCaption(const QString& itemName, const QString& caption) {
    ReportItem* it = Report.item(itemName);
    if (!it) return false;
    it->text = caption;
    return true;
}

namespace {

// Extended and Plain differ only in the title font, 9 against 8 points; WithFooter is Extended
// plus a footer row in the summary band.
enum class GrKind { Extended, Plain, WithFooter };

// Adds a title cell, a field cell and, for WithFooter, a footer cell for every visible column. It
// adds to the bands and may enlarge them without undoing earlier work, so a host is to be laid out
// once.
void GrLayout(GrKind kind, const QObject* grid, TGridReportHost& host, const QString& headerName,
              const QString& detailName, const QString& summaryName, const QString& titleLabel, const QString& title) {
    const GridPrintSource src(grid);
    // Nothing is built and no error raised for an unknown grid, one without columns or one with a
    // closed data set. The form then keeps its designed labels, and the title is not set either.
    if (!src.Valid() || src.ColumnCount() == 0 || !src.Active()) return;
    ReportBand* header = host.Report.band(headerName);
    ReportBand* detail = host.Report.band(detailName);
    if (!header || !detail) throw std::runtime_error("report bands missing: " + headerName.toStdString());
    GrBusyCursor busy;
    host.SetCaption(titleLabel, title);

    const int bandPx = int(std::lround(host.Report.printableWidth() / kGrPxMm));
    int total = 0;
    for (int c = 0; c < src.ColumnCount(); ++c)
        if (src.Visible(c)) total += src.Width(c);
    // The host owns the row reader while the report holds only a plain pointer to it, so both must
    // live together. It opens its own source on the grid, because src ends with this function.
    host.Rows = std::make_unique<GridReportRows>(grid);
    host.Report.data = host.Rows.get();

    // With this setting on, the columns are stretched or shrunk to fill the band, and the fonts
    // keep their size.
    const bool scale = LoadedParameters.SF_PRINTSCALE == QLatin1String("Y");
    // Shrunk to the page: the widths share one pixel less than the band, so the last column's
    // right rule stays inside it, and the fonts shrink in step so the texts fit their cells.
    const bool fit = !scale && host.FitToPage && total > bandPx;
    // With columns of 1000 pixels in all on a band of 718, zoom is 717 / 1000 = 0.717, and a 9
    // point font becomes about 6.5 points.
    const double zoom = fit ? double(bandPx - 1) / total : 1.0;
    const ReportFontSpec headerFont = GrFont((kind == GrKind::Plain ? 8 : 9) * zoom);
    const ReportFontSpec fieldFont = GrFont(9 * zoom);

    ReportBand* summary = nullptr;
    QList<Money> sums;
    // Without an active sum list the summary band is left as designed and the result is the same
    // as for Extended.
    if (kind == GrKind::WithFooter && src.Footers().SumListActive) {
        summary = host.Report.band(summaryName);
        if (!summary) throw std::runtime_error("report band missing: " + summaryName.toStdString());
        // Makes room for the footer row at the top of the band: the band grows by one detail
        // height and the texts already in it move down by as much.
        summary->height += detail->height;
        for (ReportItem& it : summary->items)
            if (it.kind == ReportItem::Label || it.kind == ReportItem::PageNumber || it.kind == ReportItem::Calc)
                it.rect.translate(0, detail->height);
        sums = src.SumList();
    }

    // Titles on two lines need a header band of two lines.
    bool twoLines = false;
    for (int c = 0; c < src.ColumnCount(); ++c)
        if (src.Visible(c) && src.Title(c).contains(u'\n')) twoLines = true;
    // Two lines share one pixel-like unit: a band of 6.3 mm becomes 11.6 mm. The max only matters
    // for bands under 1 mm, which the formula would shrink.
    if (twoLines) header->height = std::max(header->height, 2 * header->height - 1);

    int leftPx = 0;
    int sumItem = 0;
    bool first = true;
    for (int c = 0; c < src.ColumnCount(); ++c) {
        const TColumnFooter footer = src.Footer(c);
        const bool counted = footer.ValueType == TColumnFooter::fvSum || footer.ValueType == TColumnFooter::fvCount;
        if (!src.Visible(c)) {
            if (counted) ++sumItem;  // a hidden column still takes its sum-list item
            continue;
        }
        // Widths of 0 in total cannot be stretched: the columns then share the band equally.
        const double ratio = total > 0 ? double(src.Width(c)) / total : 0;
        // When columns are scaled or fitted, the one pixel added makes up for the pixel each
        // column overlaps its neighbour. Fitting a column of 250 from a total of 1000 into a band
        // of 718: int(717 * 0.25) + 1 = 180. Otherwise the screen width is kept.
        const int cellPx = scale ? (total > 0 ? int(bandPx * ratio) + 1 : bandPx)
                           : fit ? int((bandPx - 1) * ratio) + 1
                                 : src.Width(c);
        const double left = leftPx * kGrPxMm, width = cellPx * kGrPxMm;
        const QString field = src.FieldName(c);
        const int align = (src.Numeric(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;

        // Item names carry the grid's column index, not the printed position, so with column 1
        // hidden the titles are GridTitle0 and GridTitle2.
        ReportItem h = ReportItem::MakeLabel(QStringLiteral("GridTitle%1").arg(c), QRectF(left, 0, width, header->height),
                                             src.Title(c), headerFont);
        h.wordWrap = h.text.contains(u'\n');
        // Only the first printed column draws its own left rule; each later one relies on the
        // right rule of the column before it.
        h.withFrame(first, true, true, true);
        header->add(h);
        // The cell holds the field name, not a text; the value is fetched for each row through
        // GridReportRows::Value.
        ReportItem d = ReportItem::MakeField(QStringLiteral("GridField%1").arg(c), QRectF(left, 0, width, detail->height),
                                             field, src.Mask(c), fieldFont, align);
        d.withFrame(first, false, true, true);
        detail->add(d);
        if (summary) {
            QString caption;
            // A print mask applies to sums only; a count, or a sum without a mask, is printed as a
            // general number. Columns with no footer still get an empty framed cell, so the row of
            // boxes has no holes.
            if (footer.ValueType == TColumnFooter::fvSum && !src.Mask(c).isEmpty())
                caption = sums.value(sumItem).format(src.Mask(c));
            else if (counted) caption = GeneralNumberText(sums.value(sumItem));
            else if (footer.ValueType == TColumnFooter::fvStaticText) caption = footer.Value;
            ReportItem f = ReportItem::MakeLabel(QStringLiteral("GridFooter%1").arg(c), QRectF(left, 0, width, detail->height),
                                                 caption, fieldFont, align);
            f.withFrame(first, false, true, true);
            summary->add(f);
        }
        // Must advance exactly where SumList adds an item, hidden columns included, or every later
        // footer shows a neighbour's total.
        if (counted) ++sumItem;
        first = false;
        // Neighbours overlap by one pixel so that their rules coincide: columns of 100 pixels
        // start at 0, 99 and 198.
        leftPx += cellPx - 1;
    }
}

}  // namespace

// This and the two functions below only build the layout; an exception for a missing band passes
// to the caller, which PreviewGridReportHost turns into a message box.
void PrintGridReport(const QObject* grid, TGridReportHost& host, const QString& columnHeaderBand,
                     const QString& detailBand, const QString& titleLabel, const QString& title) {
    GrLayout(GrKind::Extended, grid, host, columnHeaderBand, detailBand, QString(), titleLabel, title);
}

void PrintDBGridReport(const QObject* grid, TGridReportHost& host, const QString& columnHeaderBand,
                       const QString& detailBand, const QString& titleLabel, const QString& title) {
    GrLayout(GrKind::Plain, grid, host, columnHeaderBand, detailBand, QString(), titleLabel, title);
}

void PrintGridReportWithFooter(const QObject* grid, TGridReportHost& host, const QString& columnHeaderBand,
                               const QString& detailBand, const QString& summaryBand, const QString& titleLabel,
                               const QString& title) {
    GrLayout(GrKind::WithFooter, grid, host, columnHeaderBand, detailBand, summaryBand, titleLabel, title);
}

// The sizes are stored as text and throw std::invalid_argument naming the parameter when they are
// not numbers, an empty text included. The width is already set when the height fails, so the form
// should be dropped then. Any direction other than "0", even an empty one, means landscape.
void ApplyUserPageSettings(ReportForm& report) {
    auto number = [](const QString& text, const char* name) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok) throw std::invalid_argument(QStringLiteral("'%1' is not a valid floating point value (%2)")
                                                 .arg(text, QLatin1String(name)).toStdString());
        return v;
    };
    report.pageWidthMm = number(LoadedParameters.SF_USER_PageWidth, "SF_USER_PageWidth");
    report.pageHeightMm = number(LoadedParameters.SF_USER_PageHeigh, "SF_USER_PageHeigh");
    report.landscape = LoadedParameters.SF_USER_PageDirect != QLatin1String("0");
}

namespace {

ReportItem GrLabel(const QString& name, double left, double top, double width, const QString& caption,
                   int align = Qt::AlignLeft | Qt::AlignVCenter, const ReportFontSpec& font = GrFont(9)) {
    return ReportItem::MakeLabel(name, QRectF(left, top, width, ReportLineHeightMm(font) + 0.4), caption, font, align);
}

}  // namespace

// Has to run first in each form's constructor, since the bands are created under the names set
// here. With printIfEmpty a grid without rows still gives a page with its titles.
void TGridReportHost::SetUpForm(double pageHeightMm, const QString& titleLabel) {
    Report.title = QStringLiteral("报表");
    Report.pageWidthMm = 210.08;
    Report.pageHeightMm = pageHeightMm;
    Report.printIfEmpty = true;
    TitleLabelName = titleLabel;
    ColumnHeaderBandName = QStringLiteral("ColumnHeaderBand1");
    DetailBandName = QStringLiteral("DetailBand1");
    SummaryBandName = QStringLiteral("SummaryBand1");
}

TfrmMZSF_PreviewSFRBB::TfrmMZSF_PreviewSFRBB() {
    SetUpForm(110, QStringLiteral("QRLabel1"));
    const double w = Report.printableWidth();

    ReportBand& title = Report.addBand(ReportBand::PageHeader, 15.1, QStringLiteral("TitleBand1"));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 0.8, w, 5.2), QString(), GrFont(12, true),
                                    Qt::AlignHCenter | Qt::AlignVCenter));
    title.add(GrLabel(QStringLiteral("QRLabel2"), 146.6, 5.6, 4, QStringLiteral("共")));
    // The page count goes in as a token, because the number of pages is not known until the grid
    // is laid out.
    title.add(GrLabel(QStringLiteral("qrlbZGYS"), 150.4, 5.6, 6, QString::fromUtf16(kPageCountToken), Qt::AlignCenter));
    title.add(GrLabel(QStringLiteral("QRLabel3"), 156.6, 5.6, 4, QStringLiteral("页")));
    title.add(GrLabel(QStringLiteral("QRLabel4"), 162.4, 5.6, 4, QStringLiteral("第")));
    title.add(ReportItem::MakePageNumber(QStringLiteral("QRSysData1"), QRectF(166.2, 5.6, 6, 4.2),
                                         QString::fromUtf16(kPageNoToken), GrFont(9)));
    title.add(GrLabel(QStringLiteral("QRLabel5"), 172.4, 5.6, 6.2, QStringLiteral("页")));
    title.add(GrLabel(QStringLiteral("lblYY"), 1.3, 10.1, 150, QString()));
    title.add(GrLabel(QStringLiteral("QRLabel8"), 150, 10.1, w - 150, QStringLiteral("单位：元"), Qt::AlignRight | Qt::AlignVCenter));

    Report.addBand(ReportBand::ColumnHeader, 6.3, ColumnHeaderBandName);
    Report.addBand(ReportBand::Detail, 6.3, DetailBandName);

    ReportBand& sum = Report.addBand(ReportBand::Summary, 11.1, SummaryBandName);
    // Labels without text are places that the Preview functions fill by name through SetCaption.
    sum.add(GrLabel(QStringLiteral("qrlbHJ"), 2.1, 1.1, 180, QString()));
    sum.add(GrLabel(QStringLiteral("QRLabel9"), 1.9, 5.8, 20.3, QStringLiteral("制表人签名：")));
    sum.add(GrLabel(QStringLiteral("lblSFY"), 22.2, 5.8, 21.5, QString(), Qt::AlignCenter));
    sum.add(GrLabel(QStringLiteral("QRLabel10"), 43.7, 5.8, 20.1, QStringLiteral("复核员签名：")));
    sum.add(GrLabel(QStringLiteral("lblFHY"), 63.8, 5.8, 20.1, QString()));
    sum.add(GrLabel(QStringLiteral("qrlbHJJE00_L"), 70, 5.8, 29.2, QStringLiteral("合计金额:"), Qt::AlignRight | Qt::AlignVCenter));
    sum.add(GrLabel(QStringLiteral("qrlbHJJE00_V"), 99.2, 5.8, 35.5, QString()));
    sum.add(GrLabel(QStringLiteral("QRLabel15"), 134.7, 5.8, 15.1, QStringLiteral("打印时间:")));
    // A calculated item, so the time is taken when the report evaluates it and not when the form
    // is constructed.
    sum.add(ReportItem::MakeCalc(QStringLiteral("QRSysData3"), QRectF(149.8, 5.8, 40.2, 4.2),
                                 [](ReportContext&) { return AppClock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); },
                                 GrFont(9)));
    // Free labels below the band's height, for callers that enlarge it.
    const char* const spare[] = {"QRLabel7", "QrQQJC00", "QRLabel11", "QRLabel12", "QRLabel13",
                                 "QRLabel14", "QRBQZJ00", "QRBQJS00", "QRBQJC00", "QRLabel16"};
    // Two rows of five, 37 mm apart: item 7 sits at 2.1 + 2 * 37 = 76.1 mm and 18 mm down. The
    // band is only 11.1 mm high, so they have no room until a caller enlarges it.
    for (int i = 0; i < 10; ++i)
        sum.add(GrLabel(QLatin1String(spare[i]), 2.1 + (i % 5) * 37, i < 5 ? 12.2 : 18.0, 36, QString()));
}

// Band heights are given in screen pixels here: 59 are about 15.6 mm and 24 about 6.4 mm. The
// designed title is replaced when the grid is laid out.
TfrmMZSF_MZKSSRFCBB_Print::TfrmMZSF_MZKSSRFCBB_Print() {
    SetUpForm(270, QStringLiteral("QrbTitle"));
    const double w = Report.printableWidth();
    ReportBand& title = Report.addBand(ReportBand::PageHeader, 59 * kGrPxMm, QStringLiteral("TitleBand1"));
    title.add(ReportItem::MakeLabel(QStringLiteral("QrbTitle"), QRectF(0, 1, w, 6), QStringLiteral("住院科室收入表"),
                                    GrFont(12, true), Qt::AlignHCenter | Qt::AlignVCenter));
    title.add(GrLabel(QStringLiteral("lblYY"), 0, 10, 110, QString()));
    title.add(GrLabel(QStringLiteral("QRLabel4"), 112, 10, 4, QStringLiteral("第")));
    title.add(ReportItem::MakePageNumber(QStringLiteral("QRSysData2"), QRectF(116, 10, 6, 4.2), QString::fromUtf16(kPageNoToken), GrFont(9)));
    title.add(GrLabel(QStringLiteral("QRLabel3"), 122, 10, 5, QStringLiteral("页")));
    title.add(GrLabel(QStringLiteral("QRLabel5"), 128, 10, 4, QStringLiteral("共")));
    title.add(GrLabel(QStringLiteral("qrlbZGYS"), 132, 10, 6, QString::fromUtf16(kPageCountToken), Qt::AlignCenter));
    title.add(GrLabel(QStringLiteral("QRLabel6"), 138, 10, 5, QStringLiteral("页")));
    title.add(GrLabel(QStringLiteral("QRLabel8"), 150, 10, w - 150, QStringLiteral("单位：元"), Qt::AlignRight | Qt::AlignVCenter));
    Report.addBand(ReportBand::ColumnHeader, 24 * kGrPxMm, ColumnHeaderBandName);
    Report.addBand(ReportBand::Detail, 24 * kGrPxMm, DetailBandName);
    ReportBand& sum = Report.addBand(ReportBand::Summary, 65 * kGrPxMm, SummaryBandName);
    sum.add(GrLabel(QStringLiteral("QrlFooter"), 0, 3, w, QString()));
    sum.add(GrLabel(QStringLiteral("QRLabel1"), 0, 9, 20, QStringLiteral("  ")));
}

TfrmMZSF_MZYSSRJJBB_Print::TfrmMZSF_MZYSSRJJBB_Print() {
    SetUpForm(297, QStringLiteral("QrbTitle"));
    Report.title = QStringLiteral("门诊医生奖金收入分配报表");
    // Set before the printable width is read, since the title, the page numbers on the right and
    // the footer are all placed from it.
    Report.marginLeftMm = Report.marginTopMm = Report.marginRightMm = Report.marginBottomMm = 10;
    const double w = Report.printableWidth();
    const ReportFontSpec line = GrFont(11);
    ReportBand& title = Report.addBand(ReportBand::PageHeader, 17, QStringLiteral("PageHeaderBand1"));
    title.add(ReportItem::MakeLabel(QStringLiteral("QrbTitle"), QRectF(0, 0.5, w, 6), QStringLiteral("门诊医生奖金收入分配报表"),
                                    GrFont(12, true), Qt::AlignHCenter | Qt::AlignVCenter));
    const double r = w - 40;
    title.add(GrLabel(QStringLiteral("QRLabel2"), r, 7, 4, QStringLiteral("共")));
    title.add(GrLabel(QStringLiteral("qrlbZGYS"), r + 4, 7, 8, QString::fromUtf16(kPageCountToken), Qt::AlignCenter));
    title.add(GrLabel(QStringLiteral("QRLabel3"), r + 12, 7, 5, QStringLiteral("页")));
    title.add(GrLabel(QStringLiteral("QRLabel4"), r + 19, 7, 4, QStringLiteral("第")));
    title.add(ReportItem::MakePageNumber(QStringLiteral("QRSysData1"), QRectF(r + 23, 7, 8, 4.2), QString::fromUtf16(kPageNoToken),
                                         GrFont(9)));
    title.add(GrLabel(QStringLiteral("QRLabel5"), r + 31, 7, 5, QStringLiteral("页")));
    title.add(GrLabel(QStringLiteral("lblYY"), 0, 12, w - 30, QString(), Qt::AlignLeft | Qt::AlignVCenter, line));
    title.add(GrLabel(QStringLiteral("QRLabel8"), w - 30, 12, 30, QStringLiteral("单位：元"), Qt::AlignRight | Qt::AlignVCenter, line));
    Report.addBand(ReportBand::ColumnHeader, 24 * kGrPxMm, ColumnHeaderBandName);
    Report.addBand(ReportBand::Detail, 24 * kGrPxMm, DetailBandName);
    ReportBand& sum = Report.addBand(ReportBand::Summary, 12, SummaryBandName);
    // The footer text starts on a page of its own, after the last grid row.
    sum.newPageBefore = true;
    sum.add(GrLabel(QStringLiteral("QrlFooter"), 0, 3, w, QString(), Qt::AlignLeft | Qt::AlignVCenter, line));
}

// True means that the preview was opened, not that anything was printed. The build step runs
// inside the try block, so a layout error ends in a box and no preview appears. The preview works
// on the host's own report, so the host must outlive that use.
bool PreviewGridReportHost(TGridReportHost& host, const std::function<void(TGridReportHost&)>& build, bool withErrorText) {
    try {
        build(host);
        auto* preview = new TFormRpPreview;  // frees itself when closed
        preview->DocumentKind = QStringLiteral("9");
        preview->SetReport(&host.Report);
        preview->ShowPreview();
        return true;
    } catch (const std::exception& e) {
        QString text = QStringLiteral("系统出现故障!请稍后重试!");
        if (withErrorText) text += QString::fromUtf8(e.what());
        ShowCaptionedBox(QStringLiteral("警告"), text, 1);
        return false;
    }
}

// Page sizes of zero or less keep the form's 210.08 by 110 mm, and any orientation but "0" is
// landscape. The captions are all overwritten, so an empty UnitText, for example, removes the
// designed "单位：元".
void PreviewGridReport(TPrintParam param) {
    TfrmMZSF_PreviewSFRBB form;
    if (param.PageWidth > 0) form.Report.pageWidthMm = param.PageWidth;
    if (param.PageLength > 0) form.Report.pageHeightMm = param.PageLength;
    form.Report.landscape = param.Orientation != QLatin1String("0");
    form.SetCaption(QStringLiteral("qrlbHJJE00_L"), param.TotalCaption);
    form.SetCaption(QStringLiteral("qrlbHJJE00_V"), param.TotalText);
    form.SetCaption(QStringLiteral("lblSFY"), param.PreparedBy);
    form.SetCaption(QStringLiteral("lblYY"), param.HeaderText);
    form.SetCaption(QStringLiteral("QRLabel8"), param.UnitText);
    form.SetCaption(QStringLiteral("QRLabel10"), param.ReviewerLabel);
    form.SetCaption(QStringLiteral("QRLabel9"), param.PreparerLabel);
    form.SetCaption(QStringLiteral("lblFHY"), param.ReviewedBy);
    const QObject* grid = param.Grid;
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        const GridPrintSource src(grid);
        if (!src.Valid()) return;  // another kind of grid builds nothing
        if (src.Extended())
            PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, param.Title);
        else
            PrintDBGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, param.Title);
    }, true);
}

void PreviewGridReportWithNote(const QObject* grid, const QString& title, const QString& period, const QString& note) {
    TfrmMZSF_MZKSSRFCBB_Print form;
    // Called outside PreviewGridReportHost, so the exception for a bad page size goes to the
    // caller and no box is shown here.
    ApplyUserPageSettings(form.Report);  // a bad page size ends here, before anything is built
    form.SetCaption(QStringLiteral("lblYY"), period);
    form.SetCaption(QStringLiteral("QRLabel8"), QString());
    form.SetCaption(QStringLiteral("QrlFooter"), note);
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

// The first line is the title and the last one the line below it; lines between them are not
// printed, and a single line leaves the second place empty. The margins change after the form is
// constructed: the labels keep their places, while the columns are fitted to the new width.
void PreviewGridWithTitleLines(const QObject* grid, const QStringList& lines, double marginMm) {
    TfrmMZSF_MZKSSRFCBB_Print form;
    ReportForm& r = form.Report;
    r.marginLeftMm = r.marginTopMm = r.marginRightMm = r.marginBottomMm = marginMm;
    form.SetCaption(QStringLiteral("lblYY"), lines.size() > 1 ? lines.last() : QString());
    form.SetCaption(QStringLiteral("QRLabel8"), QString());
    form.SetCaption(QStringLiteral("QrlFooter"), QString());
    const QString title = lines.value(0);
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

void PrintMaintenanceList(const QObject* grid, const QString& caption, const TListPrintOptions& options) {
    TfrmMZSF_PreviewSFRBB form;
    // Kept because ApplyUserPageSettings also sets the direction; unless the options ask for the
    // user's direction, the designed one is put back.
    const bool designed = form.Report.landscape;
    try {
        ApplyUserPageSettings(form.Report);
        if (!options.orientation) form.Report.landscape = designed;
    } catch (const std::invalid_argument&) {
        // Both ways end without a print; the option only decides whether the user is told which
        // parameters are wrong or sees the general message.
        if (!options.pageSizeBox) {
            ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
            return;
        }
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("打印页面参数(SF_USER_PageWidth、SF_USER_PageHeigh)不正确,请维护后再打印!"),
                         IconError);
        return;
    }
    // Clears the places this list has no use for. The period label is among them and must be set
    // after this loop.
    for (const char* label : {"qrlbHJJE00_L", "qrlbHJJE00_V", "lblYY", "QRLabel8"})
        form.SetCaption(QString::fromLatin1(label), QString());
    form.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
    form.SetCaption(QStringLiteral("lblYY"), options.dateRange);
    const QString title = LoginSession.HospitalShortName + caption;
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        const GridPrintSource src(grid);
        // An object of an unknown kind takes the second branch, where GrLayout returns without
        // building, so the preview shows the form without columns.
        if (src.Extended())
            PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
        else
            PrintDBGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}
