#pragma once
// The page model every printed document of the system goes through. A prepared document is a list
// of pages; a page is a list of drawing operations in millimetres (texts, lines, frames, fills,
// images). The same pages are shown in the previews, printed on a printer (Qt print support), written
// to PDF, saved to and reopened from a file of our own, and exported as plain text or CSV.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>

class QPainter;
class QPrinter;

// A font as a layout names it. The family is the layout's own name (宋体, 黑体, Arial, ...);
// ReportFontFamily maps it to an installed font when the page is drawn.
struct ReportFontSpec {
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    bool operator==(const ReportFontSpec&) const = default;
};

// The one place where the layouts' font names become installed fonts. 宋体 and the other
// fixed-pitch Chinese faces map to a monospaced CJK font in which a double-byte character is
// exactly two single-byte widths; the other Chinese faces to the proportional CJK font.
QString ReportFontFamily(const QString& layoutName);
// The font for a device of `dpi` dots per inch (pixel size from points, no hinting, so widths
// measured at layout time hold on every device).
QFont ReportQFont(const ReportFontSpec& spec, double dpi);
// Measures at a fixed layout resolution, in millimetres.
double ReportTextWidthMm(const QString& text, const ReportFontSpec& spec);
double ReportLineHeightMm(const ReportFontSpec& spec);
// Height that `text` needs in a box `widthMm` wide when wrapped at words (and at any character
// where a word is too long).
double ReportWrappedHeightMm(const QString& text, const ReportFontSpec& spec, double widthMm);

// Display masks of the layouts: "0.00", "#,##0.00", "#.00" (no leading zero), "0", "#,##0";
// an empty mask gives the general number form (shortest decimal text). Texts that are not numbers
// pass unchanged.
QString ReportFormatValue(const QVariant& value, const QString& mask);

// Text placeholders resolved when a page is drawn or exported, so "共 n 页" needs no second run.
inline constexpr char16_t kPageNoToken[] = u"%PAGE%";
inline constexpr char16_t kPageCountToken[] = u"%PAGES%";

class QIODevice;

struct ReportOp {
    enum Kind : quint8 { Text, RichText, Line, Rect, Image };
    enum Flag : quint32 {
        WordWrap = 0x1,
        PageVars = 0x2,   // the text holds %PAGE% / %PAGES%
        Spread = 0x4,     // characters spread over equal cells of the box
        Clip = 0x8,
    };
    Kind kind = Text;
    QRectF rect;           // mm; a line runs from rect.topLeft() to rect.bottomRight()
    QString text;          // text, or HTML for RichText
    QString name;          // the item that made it (tests and exports find texts by it)
    ReportFontSpec font;
    int align = Qt::AlignLeft | Qt::AlignTop;
    quint32 flags = 0;
    double penMm = 0.2;    // lines and frames; 0 = no outline
    QColor pen = Qt::black;
    QColor fill;           // invalid = no fill
    QImage image;
};

struct ReportPage {
    double widthMm = 210;
    double heightMm = 297;
    QList<ReportOp> ops;
};

// A data band of a report template: a strip of objects printed once per row of a named data set,
// flowing down the pages between bandsTopMm and bandsBottomMm under the fixed objects of the
// template's first page (which every page repeats). A band with a master is a detail band: it prints
// the rows of its data set that belong to the master band's current row, under that row. A footer
// band closes the band named as its master, after that band's last row (per master row when that band
// is a detail). Objects lie in millimetres from the band's top; their texts may hold
//   [SET.FIELD]            the field of the current row of data set SET
//   [SUM(SET.FIELD)]       the sum of the field over the rows the footer closes
//   [...:0.00]             with a mask: "0.00" two decimals, "%" a fraction as a percentage (0.2 as
//                          20%), "年月日" a yyyymmdd text as 2025年03月01日
// Field names compare without regard to case.
struct ReportDataBand {
    enum Kind : quint8 { Data, Footer };
    Kind kind = Data;
    QString name;            // "MasterData1", "DetailData1", "Footer1"
    QString dataset;         // data bands: the data set whose rows the band prints
    QString master;          // detail bands: the master band; footers: the band they close
    double heightMm = 6;
    bool newPage = false;    // top-level data bands: each row after the first starts a page
    bool reprint = false;    // data bands with details: printed again atop a page its details run onto
    QList<ReportOp> ops;
};

// The report file ("KVRP"): magic, version, title, the pages with their operations; version 2 adds
// after the pages the band area (top and bottom in mm) and the data bands with their operations.
// A file without data bands is written as version 1, as before; both versions are read.
class ReportDocument {
public:
    QString title;
    QList<ReportPage> pages;
    // Templates only: where the data bands flow, and the bands in the order they were laid out.
    double bandsTopMm = 0, bandsBottomMm = 0;
    QList<ReportDataBand> bands;
    bool finished = true;  // false while a renderer is still adding pages

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Texts of a page with the page placeholders resolved, in reading order.
    QString resolvedText(const ReportOp& op, int pageIndex) const;
    // Operations of `page` (0-based) whose item name is `name` (or every text when name is empty).
    QList<ReportOp> textsNamed(int page, const QString& name) const;

    // Draws one page onto a painter whose device has `dpi` dots per inch, at `originPx`.
    void paintPage(int pageIndex, QPainter& painter, double dpi, QPointF originPx = {}) const;
    // The page as an image at a zoom (100 = true size on a 96 dpi screen).
    QImage pageImage(int pageIndex, int zoomPercent) const;

    // Prints pages from..to (1-based, inclusive; 0 = to the last). The printer's page size follows
    // each page. False when the printer could not start (nothing printed then).
    // `progress` hears of each page as it goes to the printer (page number, percent done).
    bool print(QPrinter& printer, int fromPage = 1, int toPage = 0,
               const std::function<void(int page, int percent)>& progress = {}) const;
    bool writePdf(const QString& fileName) const;

    // Prepared pages in the system's own file format; load replaces the pages. The save writes a
    // new file beside the old one and renames it over the old, so a failed save leaves the old whole.
    bool save(const QString& fileName) const;
    bool load(const QString& fileName);
    // The same format kept elsewhere (a template stored in the database); false for bytes that are
    // not a whole report file.
    bool load(QIODevice& device);
    bool loadBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    // Each page's texts line by line (texts whose tops lie within half a line joined left to
    // right), pages separated by a form feed. CSV: the same lines, one cell per text.
    QString plainText() const;
    QString csvText() const;
};
