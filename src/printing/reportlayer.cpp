/*
 * Turns report pages, held as lists of drawing operations in millimetres, into painted output,
 * printed sheets, PDF, a binary file and text exports. Painting scales the millimetres to the
 * device's dpi, and screen images, printing and PDF share that one painting routine. Measuring
 * uses the same font construction at a fixed resolution, so a layout agrees with what is drawn
 * later. Saving and loading are mirror images over one field order, and a load replaces the
 * document's contents once the whole input has been read. The plain text and CSV exports both
 * start from the same grouping of a page's texts into lines.
 */
#include "printing/reportlayer.h"

#include <QBuffer>
#include <QTemporaryDir>

#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

// The widest line the text export writes: an A3 sheet across is about 165 columns.
constexpr int kMaxTextColumn = 1000;

constexpr double kLayoutDpi = 720;  // layout measures: fine enough that rounding never shows
constexpr double kMmPerInch = 25.4;
constexpr quint32 kReportFileMagic = 0x4B565250;  // "KVRP"
constexpr qint32 kReportFileVersion = 1;       // pages only
constexpr qint32 kReportFileBandsVersion = 2;  // pages and data bands

const QString kMonoCjk = QStringLiteral("WenQuanYi Zen Hei Mono");
const QString kPropCjk = QStringLiteral("WenQuanYi Zen Hei");

double PxToMm(double px, double dpi) { return px * kMmPerInch / dpi; }

// Rich text goes through a temporary QTextDocument, which drops the markup and decodes the
// entities, so the exports and name lookups get plain text. Other kinds return their text as it
// is.
QString StripForText(const ReportOp& op) {
    if (op.kind != ReportOp::RichText) return op.text;
    QTextDocument doc;
    doc.setHtml(op.text);
    return doc.toPlainText();
}

}  // namespace

QString ReportFontFamily(const QString& layoutName) {
    // Built once, on the first call. Keys are matched exactly, including letter case, so "simsun"
    // is not found and falls to the proportional font.
    static const QHash<QString, QString> map = {
        {QStringLiteral("宋体"), kMonoCjk},          {QStringLiteral("新宋体"), kMonoCjk},
        {QStringLiteral("SimSun"), kMonoCjk},        {QStringLiteral("NSimSun"), kMonoCjk},
        {QStringLiteral("仿宋"), kMonoCjk},          {QStringLiteral("仿宋_GB2312"), kMonoCjk},
        {QStringLiteral("FangSong"), kMonoCjk},      {QStringLiteral("楷体"), kMonoCjk},
        {QStringLiteral("楷体_GB2312"), kMonoCjk},   {QStringLiteral("KaiTi"), kMonoCjk},
        {QStringLiteral("Courier New"), kMonoCjk},   {QStringLiteral("Courier"), kMonoCjk},
        {QStringLiteral("Fixedsys"), kMonoCjk},      {QStringLiteral("细明体"), kMonoCjk},
        {QStringLiteral("黑体"), kPropCjk},          {QStringLiteral("SimHei"), kPropCjk},
        {QStringLiteral("微软雅黑"), kPropCjk},      {QStringLiteral("Microsoft YaHei"), kPropCjk},
        {QStringLiteral("隶书"), kPropCjk},          {QStringLiteral("幼圆"), kPropCjk},
    };
    const QString name = layoutName.trimmed();
    if (name.isEmpty()) return kMonoCjk;
    return map.value(name, kPropCjk);  // Windows faces (Arial, Tahoma, ...) and anything unknown
}

QFont ReportQFont(const ReportFontSpec& spec, double dpi) {
    QFont f(ReportFontFamily(spec.family));
    // Points become pixels here: 9 points give 12 pixels at 96 dpi and 90 at the 720 dpi layout
    // resolution. The floor of 1 is needed because Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(spec.pointSize * dpi / 72.0))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning a character's advance does not depend on its neighbour, which keeps
    // fixed-pitch columns aligned.
    f.setKerning(false);
    return f;
}

double ReportTextWidthMm(const QString& text, const ReportFontSpec& spec) {
    return PxToMm(QFontMetricsF(ReportQFont(spec, kLayoutDpi)).horizontalAdvance(text), kLayoutDpi);
}

double ReportLineHeightMm(const ReportFontSpec& spec) {
    return PxToMm(QFontMetricsF(ReportQFont(spec, kLayoutDpi)).height(), kLayoutDpi);
}

double ReportWrappedHeightMm(const QString& text, const ReportFontSpec& spec, double widthMm) {
    // The box width in layout pixels, held to at least 1 so that a zero or negative width still
    // gives the wrapping something to work with. The box height of 1e7 below is in effect
    // unlimited, so the result is the height the text itself needs.
    const double wpx = std::max(1.0, widthMm * kLayoutDpi / kMmPerInch);
    const QRectF r = QFontMetricsF(ReportQFont(spec, kLayoutDpi))
                         .boundingRect(QRectF(0, 0, wpx, 1e7), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return PxToMm(r.height(), kLayoutDpi);
}

QString ReportFormatValue(const QVariant& value, const QString& mask) {
    // A null value prints as nothing, while a real zero goes on through the mask.
    if (value.isNull()) return QString();
    bool ok = false;
    double v = 0;
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
        type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float) {
        v = value.toDouble(&ok);
    } else {
        // A text is printed as a number only when it is written as an amount is: serials, record
        // and card numbers keep their leading zeros and all their digits.
        static const QRegularExpression amountText(
            QStringLiteral("^-?(?:(?:0|[1-9][0-9]{0,14})(?:\\.[0-9]*)?|\\.[0-9]+)$"));
        // The whole part may have at most 15 digits and no padding zero. "12.50", "-3", "12." and
        // ".5" count as amounts; "007", "1e3", "+5" and a 16-digit card number do not. A text that
        // is refused is returned untrimmed, just as it came.
        const QString t = value.toString().trimmed();
        if (t.isEmpty() || !amountText.match(t).hasMatch()) return value.toString();
        v = t.toDouble(&ok);
        if (!ok) return value.toString();
    }
    if (!ok) return value.toString();
    if (mask.isEmpty()) {  // general form: shortest decimal text, no exponent
        // Ten decimals are written and the trailing zeros cut: 12.5 becomes "12.5000000000" and
        // then "12.5", and 100 loses its point as well. A tiny negative value such as
        // -0.00000000001 shrinks to "-0", which is why that text is replaced afterwards.
        QString s = QString::number(v, 'f', 10);
        if (s.contains(u'.')) {
            while (s.endsWith(u'0')) s.chop(1);
            if (s.endsWith(u'.')) s.chop(1);
        }
        if (s == QLatin1String("-0")) s = QStringLiteral("0");
        return s;
    }
    // The mask is read by its features, not character by character: "#,##0.00" gives two decimals
    // (the number of characters after the point), grouping (a comma before the point) and a
    // leading zero (a 0 before the point).
    const qsizetype dot = mask.indexOf(u'.');
    const QString intPart = dot < 0 ? mask : mask.left(dot);
    const int decimals = dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
    const bool grouped = intPart.contains(u',');
    const bool leadingZero = intPart.contains(u'0');
    QString s = FormatFixed(v, decimals);
    const bool negative = s.startsWith(u'-');
    // The sign comes off before grouping, so that the group positions are counted over digits
    // alone. It is put back at the end.
    if (negative) s.remove(0, 1);
    QString whole = s.section(u'.', 0, 0);
    const QString frac = decimals > 0 ? s.section(u'.', 1, 1) : QString();
    // Commas go in from the right: 1234567 becomes 1234,567 and then 1,234,567. Stopping above
    // position 0 keeps a three-digit number from starting with a comma.
    if (grouped)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    // With "#.00" a half prints as ".50". A mask with neither a 0 before the point nor decimals
    // would leave zero as an empty text, so a single "0" is put back below.
    if (!leadingZero && whole == QLatin1String("0")) whole.clear();
    QString out = decimals > 0 ? whole + u'.' + frac : whole;
    if (out.isEmpty()) out = QStringLiteral("0");
    // A negative value that rounds to zero under the mask drops its sign, so "-0.00" is printed as
    // "0.00".
    const bool allZero = std::all_of(out.begin(), out.end(), [](QChar c) { return c == u'0' || c == u'.' || c == u','; });
    return negative && !allZero ? u'-' + out : out;
}

QString ReportDocument::resolvedText(const ReportOp& op, int pageIndex) const {
    QString t = StripForText(op);
    // Without the PageVars flag the tokens stay in the text literally. Neither token contains the
    // other, so the order of the two replacements does not matter. The page index is 0-based and
    // the printed number starts at 1.
    if (op.flags & ReportOp::PageVars) {
        t.replace(QString::fromUtf16(kPageCountToken), QString::number(pageCount()));
        t.replace(QString::fromUtf16(kPageNoToken), QString::number(pageIndex + 1));
    }
    return t;
}

QList<ReportOp> ReportDocument::textsNamed(int page, const QString& name) const {
    QList<ReportOp> out;
    if (page < 0 || page >= pageCount()) return out;
    for (const ReportOp& op : pages[page].ops) {
        if (op.kind != ReportOp::Text && op.kind != ReportOp::RichText) continue;
        if (name.isEmpty() || op.name == name) {
            // The result holds copies whose text is already resolved and stripped of markup; the
            // document's own operations stay as they are. They come in the page's operation order.
            ReportOp r = op;
            r.text = resolvedText(op, page);
            out << r;
        }
    }
    return out;
}

void ReportDocument::paintPage(int pageIndex, QPainter& painter, double dpi, QPointF originPx) const {
    if (pageIndex < 0 || pageIndex >= pageCount()) return;
    // Device pixels per millimetre, about 3.78 at 96 dpi. Rectangles and pen widths are both
    // scaled by it.
    const double s = dpi / kMmPerInch;
    auto px = [&](const QRectF& r) {
        return QRectF(originPx.x() + r.x() * s, originPx.y() + r.y() * s, r.width() * s, r.height() * s);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // List order is painting order: a later operation covers an earlier one, so a background has
    // to come before the text that stands on it.
    for (const ReportOp& op : pages[pageIndex].ops) {
        switch (op.kind) {
        case ReportOp::Text: {
            const QRectF box = px(op.rect);
            painter.setFont(ReportQFont(op.font, dpi));
            painter.setPen(op.font.color);
            const QString text = resolvedText(op, pageIndex);
            if (op.flags & ReportOp::Clip) {
                // This inner save pairs with the restore after the text is drawn. The two must
                // stay under the same flag, or the clip would carry over to the following
                // operations.
                painter.save();
                painter.setClipRect(box);
            }
            if (op.flags & ReportOp::Spread) {
                const int n = static_cast<int>(text.size());
                // Each cell is an equal share of the box: four characters in a box 40 pixels wide
                // get 10 pixels each. An empty text skips the division and draws nothing.
                // Characters are centred in their cells, so only the vertical part of the
                // alignment is used.
                const double cell = n > 0 ? box.width() / n : 0;
                const int v = op.align & Qt::AlignVertical_Mask;
                for (int i = 0; i < n; ++i)
                    painter.drawText(QRectF(box.x() + i * cell, box.y(), cell, box.height()),
                                     Qt::AlignHCenter | v | Qt::TextSingleLine, text.mid(i, 1));
            } else {
                const int flags = op.align | ((op.flags & ReportOp::WordWrap) ? (Qt::TextWordWrap | Qt::TextWrapAnywhere)
                                                                              : Qt::TextSingleLine);
                painter.drawText(box, flags, text);
            }
            if (op.flags & ReportOp::Clip) painter.restore();
            break;
        }
        case ReportOp::RichText: {
            const QRectF box = px(op.rect);
            QTextDocument doc;
            // The layout has to know the target device before the text is laid out, so that point
            // sizes inside the HTML are resolved at that device's resolution and not the screen's.
            doc.documentLayout()->setPaintDevice(painter.device());
            doc.setDefaultFont(ReportQFont(op.font, dpi));
            // QTextDocument has a margin of its own by default, which would push the text in from
            // the box's edge.
            doc.setDocumentMargin(0);
            doc.setHtml(op.text);
            doc.setTextWidth(box.width());
            painter.save();
            // The document draws from its own origin, so the painter is moved to the box instead.
            // The rectangle passed to drawContents cuts off whatever runs past the box.
            painter.translate(box.topLeft());
            doc.drawContents(&painter, QRectF(0, 0, box.width(), box.height()));
            painter.restore();
            break;
        }
        case ReportOp::Line: {
            QPen pen(op.pen);
            // A thin pen is kept at one pixel or more: 0.2 mm is 0.76 pixel at 96 dpi and is drawn
            // as 1, while at 600 dpi it is about 4.7.
            pen.setWidthF(std::max(1.0, op.penMm * s));
            // A flat cap ends the line exactly at its end points; a square one would lengthen it
            // by half the pen width at each end.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            const QRectF r = px(op.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ReportOp::Rect: {
            const QRectF r = px(op.rect);
            // The fill goes down first so that the outline, which straddles the edge, is not half
            // covered by it.
            if (op.fill.isValid()) painter.fillRect(r, op.fill);
            if (op.penMm > 0) {
                QPen pen(op.pen);
                pen.setWidthF(std::max(1.0, op.penMm * s));
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                // An empty brush keeps drawRect from painting over the interior.
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case ReportOp::Image:
            // The image is stretched to the box, so its proportions are those of the rectangle and
            // not of the picture.
            if (!op.image.isNull()) painter.drawImage(px(op.rect), op.image);
            break;
        }
    }
    painter.restore();
}

QImage ReportDocument::pageImage(int pageIndex, int zoomPercent) const {
    if (pageIndex < 0 || pageIndex >= pageCount()) return {};
    const double dpi = 96.0 * zoomPercent / 100.0;
    const ReportPage& p = pages[pageIndex];
    // An A4 page at 100 percent comes to 794 by 1123 pixels. The floor of 1 keeps the image valid
    // at a zoom of zero or below.
    QImage img(std::max(1, int(std::lround(p.widthMm * dpi / kMmPerInch))),
               std::max(1, int(std::lround(p.heightMm * dpi / kMmPerInch))), QImage::Format_RGB32);
    // A new QImage has undefined contents, so the paper has to be painted before the operations.
    img.fill(Qt::white);
    QPainter painter(&img);
    paintPage(pageIndex, painter, dpi);
    return img;
}

namespace {

void SetPrinterPage(QPrinter& printer, const ReportPage& page) {
    const bool landscape = page.widthMm > page.heightMm;
    // The size is given in portrait form and the turn is left to the orientation: a 297 by 210
    // page is set as 210 by 297, landscape. Passing the wide size together with Landscape would
    // turn it twice.
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    // Full page mode with zero margins puts the painter's origin at the paper's corner, which is
    // where the millimetre coordinates are counted from.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool ReportDocument::print(QPrinter& printer, int fromPage, int toPage,
                           const std::function<void(int, int)>& progress) const {
    if (pages.isEmpty()) return false;
    // Out-of-range requests are pulled into range, so at least one page is printed once there are
    // pages. In a five-page document, from 4 to 2 prints page 4 alone.
    const int first = std::clamp(fromPage, 1, pageCount());
    const int last = toPage <= 0 ? pageCount() : std::clamp(toPage, first, pageCount());
    if (!title.isEmpty()) printer.setDocName(title);
    // The first page's size has to be set before the painter begins, since beginning already opens
    // that page.
    SetPrinterPage(printer, pages[first - 1]);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int i = first - 1; i < last; ++i) {
        if (i > first - 1) {
            // The size is set before newPage(), because the new sheet takes the layout in force at
            // that moment.
            SetPrinterPage(printer, pages[i]);
            printer.newPage();
        }
        paintPage(i, painter, printer.resolution());
        // The index i is 0-based while first and last are 1-based. For pages 3 to 6, the first
        // pass has i = 2 and reports page 3 at (2 - 3 + 2) * 100 / 4 = 25 percent.
        if (progress) progress(i + 1, (i - first + 2) * 100 / (last - first + 1));
    }
    return painter.end();
}

bool ReportDocument::writePdf(const QString& fileName) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // With no page range given, the whole document is written; a document without pages gives
    // false.
    return print(printer);
}

namespace {

// The field order here is part of the file format and has to match the reading operator below.
QDataStream& operator<<(QDataStream& s, const ReportFontSpec& f) {
    return s << f.family << f.pointSize << f.bold << f.italic << f.underline << f.color;
}
QDataStream& operator>>(QDataStream& s, ReportFontSpec& f) {
    return s >> f.family >> f.pointSize >> f.bold >> f.italic >> f.underline >> f.color;
}

}  // namespace

namespace {

void WriteOp(QDataStream& s, const ReportOp& op) {
    // Order and widths define the stored form, and ReadOps takes the fields back in the same
    // sequence. The kind and the alignment are cast to fixed-width types so that the layout does
    // not hang on the platform's int. A field added here alone would shift everything read after
    // it.
    s << quint8(op.kind) << op.rect << op.text << op.name << op.font << qint32(op.align) << op.flags << op.penMm << op.pen
      << op.fill << op.image;
}

void WriteOps(QDataStream& s, const QList<ReportOp>& ops) {
    s << qint32(ops.size());
    for (const ReportOp& op : ops) WriteOp(s, op);
}

bool ReadOps(QDataStream& s, QList<ReportOp>& ops) {
    qint32 n = 0;
    s >> n;
    if (n < 0) return false;
    // The stored count is not trusted to be reachable: a read past the end changes the stream's
    // status and stops the loop, so a huge count in a short file ends early. On false, ops may
    // hold a partial list, which the callers discard.
    for (qint32 k = 0; k < n && s.status() == QDataStream::Ok; ++k) {
        ReportOp op;
        quint8 kind = 0;
        qint32 align = 0;
        s >> kind >> op.rect >> op.text >> op.name >> op.font >> align >> op.flags >> op.penMm >> op.pen >> op.fill >>
            op.image;
        // The enum is stored in a quint8, so it can hold whatever byte was read. A value that
        // matches no Kind finds no case in paintPage and draws nothing.
        op.kind = static_cast<ReportOp::Kind>(kind);
        op.align = align;
        ops << op;
    }
    return s.status() == QDataStream::Ok;
}

}  // namespace

bool ReportDocument::save(const QString& fileName) const {
    const QByteArray bytes = toBytes();
    // Even a document without pages has a header, so empty bytes mean that the writing failed.
    if (bytes.isEmpty()) return false;
    QSaveFile file(fileName);
    // Returning before commit() drops the temporary file and leaves the existing one as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

QByteArray ReportDocument::toBytes() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    // Pins the encoding of Qt's own types (QString, QColor, QImage) whatever Qt the program runs
    // with. load() sets the same value, and the two must change together.
    s.setVersion(QDataStream::Qt_6_4);
    // The version follows from the contents: any data band makes it 2. Without bands the band area
    // is not written either, so its top and bottom come back as 0.
    s << kReportFileMagic << (bands.isEmpty() ? kReportFileVersion : kReportFileBandsVersion) << title << qint32(pages.size());
    for (const ReportPage& p : pages) {
        s << p.widthMm << p.heightMm;
        WriteOps(s, p.ops);
    }
    if (!bands.isEmpty()) {
        s << bandsTopMm << bandsBottomMm << qint32(bands.size());
        for (const ReportDataBand& b : bands) {
            s << quint8(b.kind) << b.name << b.dataset << b.master << b.heightMm << b.newPage << b.reprint;
            WriteOps(s, b.ops);
        }
    }
    return s.status() == QDataStream::Ok ? bytes : QByteArray();
}

bool ReportDocument::load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return load(file);
}

bool ReportDocument::loadBytes(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return load(buffer);
}

bool ReportDocument::load(QIODevice& file) {
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    qint32 version = 0, count = 0;
    QString t;
    // Everything is read into local variables and assigned at the end, so a failed load leaves the
    // document unchanged. Empty input leaves the magic at 0 and is refused here.
    s >> magic >> version >> t >> count;
    if (magic != kReportFileMagic || (version != kReportFileVersion && version != kReportFileBandsVersion) || count < 0)
        return false;
    QList<ReportPage> loaded;
    for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        ReportPage p;
        s >> p.widthMm >> p.heightMm;
        if (!ReadOps(s, p.ops)) return false;
        loaded << p;
    }
    // Also catches input that ends inside the header: the count is then 0, the loop never runs and
    // only the status tells.
    if (s.status() != QDataStream::Ok) return false;
    double top = 0, bottom = 0;
    QList<ReportDataBand> loadedBands;
    if (version == kReportFileBandsVersion) {
        qint32 n = 0;
        s >> top >> bottom >> n;
        if (n < 0) return false;
        for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
            ReportDataBand b;
            quint8 kind = 0;
            s >> kind >> b.name >> b.dataset >> b.master >> b.heightMm >> b.newPage >> b.reprint;
            // The byte is checked before the cast, as Footer is the last kind. An unknown band
            // kind refuses the whole file.
            if (kind > ReportDataBand::Footer || !ReadOps(s, b.ops)) return false;
            b.kind = static_cast<ReportDataBand::Kind>(kind);
            loadedBands << b;
        }
        if (s.status() != QDataStream::Ok) return false;
    }
    // From here on nothing can fail. A version 1 file clears the bands and the band area that an
    // earlier load may have left.
    title = t;
    pages = loaded;
    bandsTopMm = top;
    bandsBottomMm = bottom;
    bands = loadedBands;
    finished = true;
    return true;
}

namespace {

struct PlacedText {
    double top, left, height;
    QString text;
};

// The texts of a page grouped into lines: a text joins a line when its top lies within half its
// height of the line's first text.
QList<QList<PlacedText>> PageLines(const ReportDocument& doc, int page) {
    // Texts are collected with markup and page tokens already resolved, and blank ones are left
    // out, so they make neither an empty line nor an empty cell.
    QList<PlacedText> texts;
    for (const ReportOp& op : doc.pages[page].ops)
        if (op.kind == ReportOp::Text || op.kind == ReportOp::RichText) {
            const QString t = doc.resolvedText(op, page);
            // a damaged file's NaN would break the sort's ordering, so it counts as the page edge
            const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
            if (!t.trimmed().isEmpty())
                texts << PlacedText{finite(op.rect.top()), finite(op.rect.left()), finite(op.rect.height()), t};
        }
    // A stable sort keeps texts with equal tops in operation order. The grouping below compares
    // with the last line alone and therefore needs the tops in ascending order.
    std::stable_sort(texts.begin(), texts.end(), [](const PlacedText& a, const PlacedText& b) { return a.top < b.top; });
    QList<QList<PlacedText>> lines;
    for (const PlacedText& t : texts) {
        // The comparison is with the line's first text, not the latest one, so a line cannot creep
        // down the page. With a height of 4 mm the limit is 2 mm: tops 10 and 11.5 share a line,
        // and 12.5 starts a new one. The limit never falls below 1 mm, which covers texts with
        // little or no height.
        if (!lines.isEmpty() && std::abs(t.top - lines.last().first().top) < std::max(1.0, lines.last().first().height / 2))
            lines.last() << t;
        else
            lines << QList<PlacedText>{t};
    }
    for (auto& l : lines)
        std::stable_sort(l.begin(), l.end(), [](const PlacedText& a, const PlacedText& b) { return a.left < b.left; });
    return lines;
}

QString CsvCell(QString s) {
    // Collapsing whitespace also turns line breaks into spaces, so a cell stays on one line. A
    // cell holding a comma or a quote is wrapped in quotes with the inner ones doubled: 5" pipe
    // becomes "5"" pipe".
    s = s.simplified();
    if (s.contains(u',') || s.contains(u'"')) s = u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return s;
}

}  // namespace

QString ReportDocument::plainText() const {
    QStringList out;
    for (int p = 0; p < pageCount(); ++p) {
        QStringList lines;
        for (const auto& line : PageLines(*this, p)) {
            QString l;
            for (const PlacedText& t : line) {
                // ten columns an inch; a text placed off the page starts no further than a wide
                // sheet's last column, so a damaged file cannot pad a line out to gigabytes
                const double at = std::isfinite(t.left) ? std::clamp(t.left / 2.54, 0.0, double(kMaxTextColumn)) : 0.0;
                const int col = static_cast<int>(std::lround(at));
                // The width so far is counted in GBK bytes, where a Chinese character takes two,
                // matching its two columns in a fixed-pitch font. With a target column of 10 and 4
                // columns used, 6 spaces are added; if 12 are already used, a single space keeps
                // the texts apart.
                const int have = gbk::byteLength(l);
                l += QString(std::max(have > 0 ? 1 : 0, col - have), u' ') + t.text.simplified();
            }
            lines << l;
        }
        // A page without texts still adds an empty entry, so the form feeds keep matching the page
        // breaks. They stand between pages, with none after the last.
        out << lines.join(QStringLiteral("\r\n"));
    }
    return out.join(QStringLiteral("\r\n\f"));
}

QString ReportDocument::csvText() const {
    QStringList out;
    for (int p = 0; p < pageCount(); ++p)
        for (const auto& line : PageLines(*this, p)) {
            QStringList cells;
            for (const PlacedText& t : line) cells << CsvCell(t.text);
            // Cells follow the texts present on the line, not fixed columns, so rows may differ in
            // length. Pages run on without a separator, and a page without texts adds no row.
            out << cells.join(u',');
        }
    return out.join(QStringLiteral("\r\n"));
}
