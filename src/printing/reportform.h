#pragma once
// Banded report forms on the page model. A form is a declaration: the page in millimetres, its
// bands (title, page header, column header, group headers and footers, detail, sub-details,
// summary, page footer) and each band's items (labels, data fields, computed texts, page numbers,
// lines, frames, images, rich text), with hooks that change captions, widths, visibility and
// texts before a band or an item prints. ReportRenderer lays the form out page by page.
#include "printing/reportlayer.h"

#include <QAbstractItemModel>
#include <functional>
#include <memory>

class DbQuery;

// Rows a form prints: a cursor over records with named fields.
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual bool HasField(const QString& name) const = 0;
    virtual QVariant Value(const QString& name) const = 0;  // NULL when there is no such field
    virtual int RecordCount() const { return -1; }          // -1 when not known
};

// An open query of the data module.
class ReportQueryData : public ReportDataSource {
public:
    explicit ReportQueryData(DbQuery& query) : q_(query) {}
    void First() override;
    void Next() override;
    bool Eof() const override;
    bool HasField(const QString& name) const override;
    QVariant Value(const QString& name) const override;
    int RecordCount() const override;

private:
    DbQuery& q_;
};

// The rows of a table model (a grid), columns named by their header texts or by given names.
class ReportModelData : public ReportDataSource {
public:
    explicit ReportModelData(const QAbstractItemModel* model, QStringList fieldNames = {});
    void First() override { row_ = 0; }
    void Next() override { ++row_; }
    bool Eof() const override;
    bool HasField(const QString& name) const override { return column(name) >= 0; }
    QVariant Value(const QString& name) const override;
    int RecordCount() const override;

private:
    int column(const QString& name) const;
    const QAbstractItemModel* model_;
    QStringList names_;
    int row_ = 0;
};

// Rows held in memory (tests, fixed lists, the benchmark).
class ReportRows : public ReportDataSource {
public:
    explicit ReportRows(QStringList fields = {}) : fields_(std::move(fields)) {}
    void append(const QVariantList& row) { rows_ << row; }
    void clear() { rows_.clear(); row_ = 0; }
    void First() override { row_ = 0; }
    void Next() override { ++row_; }
    bool Eof() const override { return row_ >= rows_.size(); }
    bool HasField(const QString& name) const override;
    QVariant Value(const QString& name) const override;
    int RecordCount() const override { return static_cast<int>(rows_.size()); }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    qsizetype row_ = 0;
};

class ReportForm;
struct ReportBand;

// What hooks and computed items see while a band prints.
struct ReportContext {
    ReportForm* form = nullptr;
    ReportDataSource* data = nullptr;  // the rows of the band printing (detail or sub-detail)
    int pageNo = 1;                    // 1-based
    int recordNo = 0;                  // 1-based number of the current detail row
    int subRecordNo = 0;               // 1-based number of the current sub-detail row
    QString groupKey;                  // key of the innermost group
    // A field of the band's rows (master rows for the detail and master-side bands).
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
};

struct ReportItem {
    enum Kind { Label, Field, Calc, PageNumber, Line, Frame, Image, RichText };
    enum Aggregate { None, Sum, Count };
    Kind kind = Label;
    QString name;
    QRectF rect;             // mm inside the band
    QString text;            // caption; field name; format of a page number ("第 %PAGE% 页")
    QString mask;            // display mask of fields and sums
    ReportFontSpec font;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible = true;
    bool wordWrap = false;
    bool autoSize = false;   // the width follows the text (from the left, or right edge when right aligned)
    bool stretch = false;    // the band grows to the wrapped text's height
    bool spread = false;     // characters spread over equal cells
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
    double penMm = 0.2;
    QColor color = Qt::black;  // lines and frames
    QColor fill;               // background; invalid = none
    QImage image;
    Aggregate aggregate = None;  // sums and counts of `text` (a field) since the band's last print
    std::function<QString(ReportContext&)> calc;              // Calc items: the text
    std::function<void(ReportItem&, QString&, ReportContext&)> beforePrint;  // change the text or the item

    static ReportItem MakeLabel(const QString& name, QRectF mm, const QString& caption,
                                const ReportFontSpec& font = {}, int align = Qt::AlignLeft | Qt::AlignVCenter);
    static ReportItem MakeField(const QString& name, QRectF mm, const QString& field, const QString& mask = {},
                                const ReportFontSpec& font = {}, int align = Qt::AlignLeft | Qt::AlignVCenter);
    static ReportItem MakeCalc(const QString& name, QRectF mm, std::function<QString(ReportContext&)> calc,
                               const ReportFontSpec& font = {}, int align = Qt::AlignLeft | Qt::AlignVCenter);
    static ReportItem MakePageNumber(const QString& name, QRectF mm, const QString& format,
                                     const ReportFontSpec& font = {}, int align = Qt::AlignCenter);
    static ReportItem MakeSum(const QString& name, QRectF mm, const QString& field, const QString& mask,
                              const ReportFontSpec& font = {}, int align = Qt::AlignRight | Qt::AlignVCenter);
    static ReportItem MakeLine(const QString& name, QPointF fromMm, QPointF toMm, double penMm = 0.2);
    static ReportItem MakeFrame(const QString& name, QRectF mm, double penMm = 0.2);
    static ReportItem MakeImage(const QString& name, QRectF mm, const QImage& image);
    static ReportItem MakeRichText(const QString& name, QRectF mm, const QString& html, const ReportFontSpec& font = {});

    // Chaining setters for short declarations.
    ReportItem& withFrame(bool l = true, bool t = true, bool r = true, bool b = true) {
        frameLeft = l, frameTop = t, frameRight = r, frameBottom = b;
        return *this;
    }
    ReportItem& withWrap(bool stretchBand = true) {
        wordWrap = true, stretch = stretchBand;
        return *this;
    }
};

struct ReportBand {
    enum Type { Title, PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter, Summary, PageFooter };
    Type type = Detail;
    QString name;
    double height = 6;  // mm
    bool visible = true;
    QList<ReportItem> items;
    // Runs before the band prints (after its fields are known); false skips the band this time.
    std::function<bool(ReportBand&, ReportContext&)> beforePrint;
    // Group headers: the key; a new group starts where it changes. Its footer is the GroupFooter
    // band with the same `group` name.
    QString group;
    std::function<QString(ReportContext&)> groupKey;
    bool repeatOnNewPage = false;  // group header printed again at the top of each page of the group
    bool newPageBefore = false;    // group header (or summary) starts a new page
    // Sub-details: rows of their own, reopened for each master row by `openDetail`, or fed one at a
    // time by `nextRow` (true while a row is there to print).
    ReportDataSource* data = nullptr;
    std::function<void(ReportContext&)> openDetail;
    std::function<bool(ReportContext&)> nextRow;

    ReportItem& add(const ReportItem& item) {
        items << item;
        return items.last();
    }
    ReportItem* item(const QString& itemName);
};

class ReportForm {
public:
    QString title;           // document name (print job, saved file)
    double pageWidthMm = 210;
    double pageHeightMm = 297;
    bool landscape = false;  // swaps width and height
    double marginLeftMm = 10, marginTopMm = 10, marginRightMm = 10, marginBottomMm = 10;
    bool printIfEmpty = false;  // no rows: title, headers and summary still print
    // Column-wise detail: the detail and sub-detail rows run down `columns` columns side by side,
    // the next column once one is full, the next page once the last is; each column `columnWidthMm`
    // wide (0: the printable width shared) with `columnSpaceMm` between them. The column header
    // band is one column's and prints at the head of every column; titles, page headers and
    // footers, group bands and the summary take the whole width below the columns.
    int columns = 1;
    double columnWidthMm = 0;
    double columnSpaceMm = 0;
    ReportDataSource* data = nullptr;
    QList<ReportBand> bands;

    ReportBand& addBand(ReportBand::Type type, double heightMm, const QString& name = {});
    ReportBand* band(const QString& name);
    ReportItem* item(const QString& name);  // in any band
    double pageWidth() const { return landscape ? pageHeightMm : pageWidthMm; }
    double pageHeight() const { return landscape ? pageWidthMm : pageHeightMm; }
    double printableWidth() const { return pageWidth() - marginLeftMm - marginRightMm; }
    // Left edge of a detail column from the printable area's left, mm.
    double columnLeft(int column) const;
};

// Lays a form out page by page. The page callback runs after each finished page; returning false
// stops the run (the pages so far stay). Previews use it to show the first page while the rest is
// still being made.
class ReportRenderer {
public:
    using PageDone = std::function<bool(const ReportDocument&, int pageIndex)>;
    explicit ReportRenderer(ReportForm& form);
    ~ReportRenderer();
    // Adds the pages to `doc` (cleared first); doc.finished is false until the last page is done.
    void run(ReportDocument& doc, const PageDone& onPage = {});
    bool cancelled() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Lays the whole form out at once.
ReportDocument RenderReport(ReportForm& form);
