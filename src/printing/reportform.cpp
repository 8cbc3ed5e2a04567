/*
 * Turns a declared form into pages of drawing operations measured in millimetres, and holds the
 * row cursors and item builders that such forms use. The run loop takes one master row at a time:
 * it closes and opens groups, adds the row to the running sums, then prints the detail and
 * sub-detail bands, with the summary after the last row. Bands go through printBand, which fixes
 * the height, breaks the column or page if needed and appends to the last page. Fields and hooks
 * read the shared context, so its row source, group key and counters must be set before a band
 * prints.
 */
#include "printing/reportform.h"

#include "foundation/db/dbquery.h"

#include <algorithm>
#include <cmath>

// ---- data sources ----------------------------------------------------------------------------

void ReportQueryData::First() { q_.First(); }
void ReportQueryData::Next() { q_.Next(); }
bool ReportQueryData::Eof() const { return q_.Eof(); }
bool ReportQueryData::HasField(const QString& name) const { return q_.Active() && q_.HasField(name); }
int ReportQueryData::RecordCount() const { return q_.RecordCount(); }

// A missing field, a cursor at the end and a database NULL all give an invalid QVariant, so
// callers cannot tell them apart.
QVariant ReportQueryData::Value(const QString& name) const {
    if (!HasField(name) || q_.Eof()) return {};
    const DbField f = q_.FieldByName(name);
    if (f.IsNull()) return {};
    const QVariant& v = f.Value();
    // Numbers travel as their shortest decimal text so masks format them exactly.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString) return f.AsString();
    return v;
}

// Given names match the model's columns by position. Without them the header texts are read once
// here, so headers renamed later are not noticed.
ReportModelData::ReportModelData(const QAbstractItemModel* model, QStringList fieldNames)
    : model_(model), names_(std::move(fieldNames)) {
    if (names_.isEmpty() && model_)
        for (int c = 0; c < model_->columnCount(); ++c) names_ << model_->headerData(c, Qt::Horizontal).toString();
}

// A null model counts as ended, which also keeps Value from touching it. The row count is read
// afresh on each call.
bool ReportModelData::Eof() const { return !model_ || row_ >= model_->rowCount(); }
int ReportModelData::RecordCount() const { return model_ ? model_->rowCount() : 0; }

// Case is ignored, and with duplicate header texts the leftmost column wins.
int ReportModelData::column(const QString& name) const {
    for (int c = 0; c < names_.size(); ++c)
        if (names_[c].compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

QVariant ReportModelData::Value(const QString& name) const {
    const int c = column(name);
    if (c < 0 || Eof()) return {};
    // DisplayRole gives the text as the grid shows it, not the stored value behind it.
    return model_->data(model_->index(row_, c), Qt::DisplayRole);
}

bool ReportRows::HasField(const QString& name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const QString& f) { return f.compare(name, Qt::CaseInsensitive) == 0; });
}

// A row shorter than the field list gives an invalid QVariant for its missing cells, because
// QList::value checks the range.
QVariant ReportRows::Value(const QString& name) const {
    if (Eof()) return {};
    for (int c = 0; c < fields_.size(); ++c)
        if (fields_[c].compare(name, Qt::CaseInsensitive) == 0) return rows_[row_].value(c);
    return {};
}

// The band's own rows come first, then the form's master rows, so a sub-detail can print master
// fields. The fallback depends on the field existing, not on its value: a NULL in the sub-detail
// row stays NULL even if the master has a field of the same name.
QVariant ReportContext::value(const QString& field) const {
    if (data && data->HasField(field)) return data->Value(field);
    if (form && form->data && form->data != data) return form->data->Value(field);
    return {};
}

// Leading blanks are kept; just the trailing ones are cut.
QString ReportContext::text(const QString& field) const {
    QString t = ReportFormatValue(value(field), QString());
    while (t.endsWith(u' ')) t.chop(1);
    return t;
}

// ---- declarations ----------------------------------------------------------------------------

ReportItem ReportItem::MakeLabel(const QString& name, QRectF mm, const QString& caption, const ReportFontSpec& font,
                                 int align) {
    ReportItem i;
    i.kind = Label, i.name = name, i.rect = mm, i.text = caption, i.font = font, i.align = align;
    return i;
}

ReportItem ReportItem::MakeField(const QString& name, QRectF mm, const QString& field, const QString& mask,
                                 const ReportFontSpec& font, int align) {
    // The field name travels in `text`, the same member that holds a label's caption; `kind`
    // decides how it is read.
    ReportItem i = MakeLabel(name, mm, field, font, align);
    i.kind = Field, i.mask = mask;
    return i;
}

ReportItem ReportItem::MakeCalc(const QString& name, QRectF mm, std::function<QString(ReportContext&)> calc,
                                const ReportFontSpec& font, int align) {
    ReportItem i = MakeLabel(name, mm, QString(), font, align);
    i.kind = Calc, i.calc = std::move(calc);
    return i;
}

ReportItem ReportItem::MakePageNumber(const QString& name, QRectF mm, const QString& format,
                                      const ReportFontSpec& font, int align) {
    ReportItem i = MakeLabel(name, mm, format, font, align);
    i.kind = PageNumber;
    return i;
}

// The kind stays Field. It is `aggregate`, tested first in itemText, that makes it print the
// running sum instead of the current row's value.
ReportItem ReportItem::MakeSum(const QString& name, QRectF mm, const QString& field, const QString& mask,
                               const ReportFontSpec& font, int align) {
    ReportItem i = MakeField(name, mm, field, mask, font, align);
    i.aggregate = Sum;
    return i;
}

ReportItem ReportItem::MakeLine(const QString& name, QPointF fromMm, QPointF toMm, double penMm) {
    ReportItem i;
    // The rectangle's two corners are the line's end points, so its width or height may be zero or
    // negative. Do not normalize it.
    i.kind = Line, i.name = name, i.rect = QRectF(fromMm, toMm), i.penMm = penMm;
    return i;
}

ReportItem ReportItem::MakeFrame(const QString& name, QRectF mm, double penMm) {
    ReportItem i;
    i.kind = Frame, i.name = name, i.rect = mm, i.penMm = penMm;
    return i;
}

ReportItem ReportItem::MakeImage(const QString& name, QRectF mm, const QImage& image) {
    ReportItem i;
    i.kind = Image, i.name = name, i.rect = mm, i.image = image;
    return i;
}

ReportItem ReportItem::MakeRichText(const QString& name, QRectF mm, const QString& html, const ReportFontSpec& font) {
    ReportItem i = MakeLabel(name, mm, html, font, Qt::AlignLeft | Qt::AlignTop);
    i.kind = RichText;
    return i;
}

// Returns the first item of that name, or null. The pointer goes into the list and may dangle once
// items are added.
ReportItem* ReportBand::item(const QString& itemName) {
    for (ReportItem& i : items)
        if (i.name == itemName) return &i;
    return nullptr;
}

// The reference holds until the next addBand, which may move the list's storage; finish one band
// before adding another.
ReportBand& ReportForm::addBand(ReportBand::Type type, double heightMm, const QString& name) {
    ReportBand b;
    b.type = type, b.height = heightMm, b.name = name;
    bands << b;
    return bands.last();
}

ReportBand* ReportForm::band(const QString& name) {
    for (ReportBand& b : bands)
        if (b.name == name) return &b;
    return nullptr;
}

// With 190 mm printable, 2 columns and 10 mm between them, the width is (190 - 10) / 2 = 90, so
// column 1 starts at 100.
double ReportForm::columnLeft(int column) const {
    if (columns <= 1 || column <= 0) return 0;
    const double width = columnWidthMm > 0 ? columnWidthMm : (printableWidth() - (columns - 1) * columnSpaceMm) / columns;
    return column * (width + columnSpaceMm);
}

ReportItem* ReportForm::item(const QString& name) {
    for (ReportBand& b : bands)
        if (ReportItem* i = b.item(name)) return i;
    return nullptr;
}

// ---- rendering -------------------------------------------------------------------------------

namespace {

// Thrown by endPage to unwind from however deep the page break happened, and caught in
// ReportRenderer::run.
struct RenderCancelled {};

}  // namespace

struct ReportRenderer::State {
    struct Accumulator {
        double sum = 0;
        int count = 0;
    };

    ReportForm& form;
    ReportDocument* doc = nullptr;
    PageDone onPage;
    ReportContext ctx;
    double y = 0;
    // the detail column being filled, its left edge, the top of the columns and the lowest column end
    int column = 0;
    // Offset from the left margin, added to detail, sub-detail and column header bands; other
    // bands ignore it.
    double columnX = 0;
    // Full-width bands push this down, so rows after a group header start their columns below it.
    double columnTop = 0;
    double columnsBottom = 0;
    bool cancelled = false;
    // True once something besides titles and headers is on the page. Page breaks are refused while
    // it is false, so a band taller than the page prints where it is instead of leaving an empty
    // page behind.
    bool pageHasBody = false;
    QList<int> groupHeaders;  // band indexes, outermost first
    QList<int> groupFooters;  // matching footer index or -1
    // Set after a group's header has printed and cleared before its footer prints; startPage uses
    // it to choose which headers to repeat.
    QList<bool> groupOpen;
    QHash<quint64, Accumulator> acc;  // (band, item) -> running values

    explicit State(ReportForm& f) : form(f) {}

    // The band index fills the high 32 bits and the item index the low ones, so band 2, item 3
    // gives 8589934595 and no two pairs collide.
    static quint64 key(int band, int item) { return (quint64(band) << 32) | quint32(item); }
    double footerHeight() const {
        double h = 0;
        for (const ReportBand& b : form.bands)
            if (b.type == ReportBand::PageFooter && b.visible) h += b.height;
        return h;
    }
    // On a 297 mm page with a 10 mm bottom margin and 8 mm of visible footers, bands may reach
    // down to 279 mm.
    double bottomLimit() const { return form.pageHeight() - form.marginBottomMm - footerHeight(); }

    QString itemText(int bandIndex, int itemIndex, ReportItem& it) {
        if (it.aggregate != ReportItem::None) {
            // value() gives zeros when nothing was added, so an empty report prints a zero sum.
            const Accumulator a = acc.value(key(bandIndex, itemIndex));
            return it.aggregate == ReportItem::Count ? QString::number(a.count)
                                                     : ReportFormatValue(a.sum, it.mask.isEmpty() ? QString() : it.mask);
        }
        switch (it.kind) {
        case ReportItem::Label:
        case ReportItem::RichText: return it.text;
        case ReportItem::Field: {
            QString t = ReportFormatValue(ctx.value(it.text), it.mask);
            while (t.endsWith(u' ')) t.chop(1);
            return t;
        }
        case ReportItem::Calc: return it.calc ? it.calc(ctx) : QString();
        // Page tokens stay in the text, since the page total is not known during layout; printBand
        // flags such texts with PageVars.
        case ReportItem::PageNumber: return it.text.isEmpty() ? QString::fromUtf16(kPageNoToken) : it.text;
        default: return QString();
        }
    }

    // Runs once per master row, while the context points at the master rows, so sub-detail rows
    // are not summed. Each aggregate item keeps its own total: with 10 and 20 in group A and 5 in
    // group B, the footers give 30 and 5 and the summary 35.
    void accumulate() {
        for (int b = 0; b < form.bands.size(); ++b) {
            const ReportBand& band = form.bands[b];
            if (band.type != ReportBand::GroupFooter && band.type != ReportBand::Summary &&
                band.type != ReportBand::PageFooter)
                continue;
            for (int i = 0; i < band.items.size(); ++i) {
                const ReportItem& it = band.items[i];
                if (it.aggregate == ReportItem::None) continue;
                Accumulator& a = acc[key(b, i)];
                const QVariant v = ctx.value(it.text);
                // NULLs are not counted. Text that is not a number is counted but adds 0 to the
                // sum.
                if (!v.isNull()) ++a.count;
                a.sum += v.toString().trimmed().toDouble();
            }
        }
    }

    void resetAccumulators(int bandIndex) {
        for (int i = 0; i < form.bands[bandIndex].items.size(); ++i) acc.remove(key(bandIndex, i));
    }

    // Lays the band out at y (or at `fixedY` for page footers) and moves y below it.
    void printBand(int bandIndex, bool mayBreak = true, double fixedY = -1) {
        ReportBand& band = form.bands[bandIndex];
        if (!band.visible) return;
        // A band skipped here takes no space and keeps its running sums, since the reset comes at
        // the end of this method.
        if (band.beforePrint && !band.beforePrint(band, ctx)) return;
        struct Placed {
            ReportItem item;
            QString text;
        };
        QList<Placed> placed;
        double height = band.height;
        for (int i = 0; i < band.items.size(); ++i) {
            // Works on a copy, so what an item's hook changes lasts for this print alone. A band's
            // hook gets the form's own band, and its changes stay.
            ReportItem it = band.items[i];
            QString text = itemText(bandIndex, i, it);
            if (it.beforePrint) it.beforePrint(it, text, ctx);
            if (!it.visible) continue;
            if (it.autoSize && (it.kind == ReportItem::Label || it.kind == ReportItem::Field || it.kind == ReportItem::Calc)) {
                const double w = ReportTextWidthMm(text, it.font) + 0.5;
                // Moves the left edge and holds the right one: with the right edge at 50 and a
                // text of 19.5 mm, w is 20 and the left edge becomes 30.
                if (it.align & Qt::AlignRight) it.rect.setLeft(it.rect.right() - w);
                else it.rect.setWidth(w);
            }
            // Measured after autoSize has set the width. In a 6 mm band, an item at top 1 with 12
            // mm of wrapped text raises the height to 1 + 12 + 0.4 = 13.4.
            if (it.stretch && it.wordWrap)
                height = std::max(height, it.rect.top() + ReportWrappedHeightMm(text, it.font, it.rect.width()) + 0.4);
            else if (it.stretch && it.kind == ReportItem::RichText)
                height = std::max(height, it.rect.top() + it.rect.height());
            placed << Placed{it, text};
        }
        const bool flows = band.type == ReportBand::Detail || band.type == ReportBand::SubDetail;
        // Must come before ensureSpace, so that the room left is measured from below the longest
        // column.
        if (form.columns > 1 && !flows && fixedY < 0 && band.type != ReportBand::ColumnHeader) leaveColumns();
        // Needs the final height. It may start a new page or column, so the top, the page
        // reference and the left edge are taken after it.
        if (mayBreak) ensureSpace(height, flows);
        const double top = fixedY >= 0 ? fixedY : y;
        ReportPage& page = doc->pages.last();
        const double left = form.marginLeftMm + (flows || band.type == ReportBand::ColumnHeader ? columnX : 0);
        for (Placed& p : placed) {
            ReportItem& it = p.item;
            QRectF r = it.rect.translated(left, top);
            // Cells that reach the declared bottom grow with the band, so side rules stay unbroken
            // along a row. In a 6 mm band grown to 13.4, a cell ending at 6 now ends at 13.4 and
            // one ending at 4 is unchanged.
            if (height > band.height && it.rect.bottom() >= band.height - 0.01) r.setBottom(top + height);
            ReportOp op;
            op.name = it.name;
            op.font = it.font;
            op.align = it.align;
            op.rect = r;
            switch (it.kind) {
            case ReportItem::Line:
                op.kind = ReportOp::Line, op.penMm = it.penMm, op.pen = it.color;
                page.ops << op;
                continue;
            case ReportItem::Frame:
                op.kind = ReportOp::Rect, op.penMm = it.penMm, op.pen = it.color, op.fill = it.fill;
                page.ops << op;
                continue;
            case ReportItem::Image:
                op.kind = ReportOp::Image, op.image = it.image;
                page.ops << op;
                continue;
            default: break;
            }
            if (it.fill.isValid()) {
                // The background goes in before the text so that it lies under it. Its name is
                // cleared, which leaves the item's name on the text operation alone.
                ReportOp f = op;
                f.kind = ReportOp::Rect, f.penMm = 0, f.fill = it.fill, f.name.clear();
                page.ops << f;
            }
            op.kind = it.kind == ReportItem::RichText ? ReportOp::RichText : ReportOp::Text;
            op.text = p.text;
            if (it.frameLeft || it.frameRight || it.fill.isValid()) op.rect.adjust(0.6, 0, -0.6, 0);  // text off the rules
            if (it.wordWrap) op.flags |= ReportOp::WordWrap;
            if (it.spread) op.flags |= ReportOp::Spread;
            if (it.kind == ReportItem::PageNumber || p.text.contains(QString::fromUtf16(kPageCountToken)))
                op.flags |= ReportOp::PageVars;
            if (!it.autoSize) op.flags |= ReportOp::Clip;
            page.ops << op;
            // Edges follow the full cell `r`, not the text rectangle, which may have been inset by
            // 0.6 mm.
            auto edge = [&](QPointF a, QPointF b) {
                ReportOp l;
                l.kind = ReportOp::Line, l.rect = QRectF(a, b), l.penMm = it.penMm, l.pen = it.color;
                page.ops << l;
            };
            if (it.frameTop) edge(r.topLeft(), r.topRight());
            if (it.frameBottom) edge(r.bottomLeft(), r.bottomRight());
            if (it.frameLeft) edge(r.topLeft(), r.bottomLeft());
            if (it.frameRight) edge(r.topRight(), r.bottomRight());
        }
        if (fixedY < 0) y += height;
        // Rows record the lowest column end for leaveColumns; a full-width band restarts the
        // columns beneath itself.
        if (flows) columnsBottom = std::max(columnsBottom, y);
        else if (form.columns > 1 && fixedY < 0 && band.type != ReportBand::ColumnHeader) columnTop = columnsBottom = y;
        if (band.type == ReportBand::Detail || band.type == ReportBand::SubDetail || band.type == ReportBand::GroupHeader ||
            band.type == ReportBand::GroupFooter || band.type == ReportBand::Summary)
            pageHasBody = true;
        // Resetting after the print starts the next group, or the next page for page footers, from
        // zero.
        if (band.type == ReportBand::GroupFooter || band.type == ReportBand::Summary || band.type == ReportBand::PageFooter)
            resetAccumulators(bandIndex);
    }

    void printBandsOfType(ReportBand::Type type) {
        // Breaking is off because startPage calls this; a page break here would start another page
        // from within it.
        for (int b = 0; b < form.bands.size(); ++b)
            if (form.bands[b].type == type) printBand(b, false);
    }

    void startPage() {
        ReportPage p;
        p.widthMm = form.pageWidth();
        p.heightMm = form.pageHeight();
        doc->pages << p;
        // Set before any header prints, so header hooks and texts see the new page's number.
        ctx.pageNo = doc->pageCount();
        y = form.marginTopMm;
        pageHasBody = false;
        column = 0, columnX = 0;
        if (ctx.pageNo == 1) printBandsOfType(ReportBand::Title);
        printBandsOfType(ReportBand::PageHeader);
        // one column header per detail column, side by side
        const double headerTop = y;
        // Each header starts from the same top. max() still gives one pass if `columns` is 0.
        for (int c = 0; c < std::max(1, form.columns); ++c) {
            y = headerTop;
            columnX = form.columnLeft(c);
            printBandsOfType(ReportBand::ColumnHeader);
        }
        columnX = 0;
        columnTop = columnsBottom = y;
        // A group whose header is being printed right now is not yet marked open, so a break
        // caused by that header does not print it twice.
        for (int g = 0; g < groupHeaders.size(); ++g)
            if (groupOpen[g] && form.bands[groupHeaders[g]].repeatOnNewPage) printBand(groupHeaders[g], false);
        // Repeated group headers have just set this to true. Clearing it makes a page of headers
        // count as empty, so the next band cannot break away from it.
        pageHasBody = false;
    }

    void endPage() {
        // Footers stack downwards in declaration order: with a limit of 279 and heights 5 and 3
        // they start at 279 and 284 and end at 287, the bottom margin.
        double fy = bottomLimit();
        for (int b = 0; b < form.bands.size(); ++b)
            if (form.bands[b].type == ReportBand::PageFooter && form.bands[b].visible) {
                printBand(b, false, fy);
                fy += form.bands[b].height;
            }
        // Called after the footers are in place, so the callback receives a complete page.
        if (onPage && !onPage(*doc, doc->pageCount() - 1)) throw RenderCancelled{};
    }

    void newPage() {
        endPage();
        startPage();
    }

    void ensureSpace(double h, bool flows) {
        // The 0.001 mm absorbs rounding, so rows that fill the page exactly still fit.
        if (y + h <= bottomLimit() + 0.001 || !pageHasBody) return;
        if (flows && column + 1 < form.columns) {
            // the next column, from the top of the columns
            ++column;
            columnX = form.columnLeft(column);
            y = columnTop;
            return;
        }
        newPage();
    }

    // A band of the whole width after column-wise rows: below the longest column.
    void leaveColumns() {
        if (column == 0 && columnX == 0) return;
        y = std::max(y, columnsBottom);
        column = 0, columnX = 0;
    }

    void printSubDetails() {
        for (int b = 0; b < form.bands.size(); ++b) {
            ReportBand& band = form.bands[b];
            if (band.type != ReportBand::SubDetail) continue;
            ReportDataSource* master = ctx.data;
            // The hook runs while the context still points at the master row, so it can read the
            // key it opens the sub-rows with.
            if (band.openDetail) band.openDetail(ctx);
            ctx.subRecordNo = 0;
            if (band.data) {
                ctx.data = band.data;
                for (band.data->First(); !band.data->Eof(); band.data->Next()) {
                    ++ctx.subRecordNo;
                    printBand(b);
                }
            } else if (band.nextRow) {
                // Here the context stays on the master rows; the hook has to supply the sub-row's
                // values by other means, such as computed items.
                while (band.nextRow(ctx)) {
                    ++ctx.subRecordNo;
                    printBand(b);
                }
            }
            ctx.data = master;
        }
    }

    // The cursor already stands on the next group's first row, or at the end, so the ending key is
    // passed in and put in the context for this print. The group is closed first, so a page break
    // made by its own footer does not repeat its header.
    void printFooter(int g, const QString& endingKey) {
        groupOpen[g] = false;
        if (groupFooters[g] < 0) return;
        const QString k = ctx.groupKey;
        ctx.groupKey = endingKey;
        printBand(groupFooters[g]);
        ctx.groupKey = k;
    }

    void run() {
        ctx.form = &form;
        ctx.data = form.data;
        for (int b = 0; b < form.bands.size(); ++b)
            if (form.bands[b].type == ReportBand::GroupHeader) {
                groupHeaders << b;
                // -1 marks a group without a footer; if several footers name the group, the last
                // one declared is used.
                int footer = -1;
                for (int f = 0; f < form.bands.size(); ++f)
                    if (form.bands[f].type == ReportBand::GroupFooter && form.bands[f].group == form.bands[b].group)
                        footer = f;
                groupFooters << footer;
                groupOpen << false;
            }
        ReportDataSource* data = form.data;
        if (data) data->First();
        const bool empty = data && data->Eof();
        // With no rows and printIfEmpty off, the document ends up with no pages at all.
        if (empty && !form.printIfEmpty) return;
        startPage();
        QStringList keys(groupHeaders.size());
        bool first = true;
        // A form without a data source gets one pass, so its detail bands print once.
        bool once = !data;
        while (data ? !data->Eof() : once) {
            once = false;
            ctx.data = data;
            ++ctx.recordNo;
            QStringList now;
            for (int g = 0; g < groupHeaders.size(); ++g) {
                const ReportBand& h = form.bands[groupHeaders[g]];
                now << (h.groupKey ? h.groupKey(ctx) : QString());
            }
            // `level` is the outermost group whose key changed. With three groups and a change in
            // the middle one it is 1: footers 2 and 1 print, then headers 1 and 2. With no change
            // it equals the group count and neither loop runs; on the first row it is 0, so every
            // group opens and no footer prints.
            int level = first ? 0 : static_cast<int>(groupHeaders.size());
            for (int g = 0; g < groupHeaders.size() && !first; ++g)
                if (now[g] != keys[g]) {
                    level = g;
                    break;
                }
            if (!first)
                for (int g = static_cast<int>(groupHeaders.size()) - 1; g >= level; --g) printFooter(g, keys[g]);
            for (int g = level; g < groupHeaders.size(); ++g) {
                ctx.groupKey = now[g];
                // The body check avoids a blank page ahead of the first group.
                if (form.bands[groupHeaders[g]].newPageBefore && pageHasBody) newPage();
                printBand(groupHeaders[g]);
                groupOpen[g] = true;
            }
            if (!now.isEmpty()) ctx.groupKey = now.last();
            keys = now;
            // Placed after the old groups' footers have printed and reset, so this row counts
            // towards its own group.
            accumulate();
            for (int b = 0; b < form.bands.size(); ++b)
                if (form.bands[b].type == ReportBand::Detail) printBand(b);
            printSubDetails();
            if (data) data->Next();
            first = false;
        }
        if (!first)
            for (int g = static_cast<int>(groupHeaders.size()) - 1; g >= 0; --g) printFooter(g, keys[g]);
        // The rows are used up by now, so plain fields read from them come back empty in the
        // summary; its figures come from the running sums.
        ctx.data = data;
        for (int b = 0; b < form.bands.size(); ++b)
            if (form.bands[b].type == ReportBand::Summary) {
                if (form.bands[b].newPageBefore && pageHasBody) newPage();
                printBand(b);
            }
        endPage();
    }
};

ReportRenderer::ReportRenderer(ReportForm& form) : d(std::make_unique<State>(form)) {}
ReportRenderer::~ReportRenderer() = default;
bool ReportRenderer::cancelled() const { return d->cancelled; }

// `finished` also becomes true on a cancel or an error, so a reader waiting on it does not wait
// forever. After a cancel the pages made so far remain; other exceptions are passed on to the
// caller.
void ReportRenderer::run(ReportDocument& doc, const PageDone& onPage) {
    doc.pages.clear();
    doc.title = d->form.title;
    doc.finished = false;
    d->doc = &doc;
    d->onPage = onPage;
    try {
        d->run();
    } catch (const RenderCancelled&) {
        d->cancelled = true;
    } catch (...) {
        doc.finished = true;
        throw;
    }
    doc.finished = true;
}

ReportDocument RenderReport(ReportForm& form) {
    ReportDocument doc;
    ReportRenderer(form).run(doc);
    return doc;
}
