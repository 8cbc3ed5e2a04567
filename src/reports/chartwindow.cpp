/*
 * Draws the last series of a report as a pie, bars, a line, points or an area, for the screen, a
 * bitmap file or the printer. Points are read from the caller's query at the moment a series is
 * added, so the data set and the date-time flags must be set before that. One drawing routine
 * serves the three outputs, which differ in the painter and rectangle they hand it. The printer's
 * page, turned into screen pixels and multiplied by the scale, gives the chart widget its size,
 * and a change of scale, paper or margin ends in a resize or repaint of it.
 */
#include "reports/chartwindow.h"

#include "foundation/text/money.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The money parser gets the first try, then the plain number parser. Text that neither reads, and
// an infinite or not-a-number value, becomes 0.0, so the axis arithmetic in Draw never meets a
// non-finite value from the second parser.
double numberOf(const QString& text) {
    if (const auto m = Money::tryParse(text.trimmed())) return m->toDouble();
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// A date-time value as days since 1970 (its text as the database gives it, or "YYYYMMDD").
double chartValueOf(const QString& text, bool dateTime) {
    if (!dateTime) return numberOf(text);
    // ISO text is tried first and the eight-digit form second, taken at midnight. The milliseconds
    // are divided by the 86400000 of a day, so "19700103" read in a UTC zone gives 2.0 and noon of
    // that day 2.5. Unreadable text gives 0.0, the same value as the epoch itself.
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!t.isValid()) t = QDateTime(QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd")), QTime(0, 0));
    return t.isValid() ? t.toMSecsSinceEpoch() / 86400000.0 : 0.0;
}

// The last series of the window, drawn in the widget's rectangle.
class ChartView : public QWidget {
public:
    // The series list is held by reference, not copied, so a series added later is seen at the
    // next paint. The list and the window must stay in place as long as this view paints.
    ChartView(const QList<TFrmMZSF_Chart::Series>& series, const TFrmMZSF_Chart* window, QWidget* parent)
        : QWidget(parent), series_(series), window_(window) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    // Draw takes font and pen from the painter it is given, so the black pen is set here first, as
    // ChartImage also does.
    void paintEvent(QPaintEvent*) override {
        QPainter g(this);
        g.fillRect(rect(), Qt::white);
        g.setPen(Qt::black);
        Draw(g, rect());
    }

public:
    // The last series inside `frame`, less the chart's margins.
    void Draw(QPainter& g, const QRect& frame) const {
        // Without a series the frame stays as the caller filled it. Earlier series stay in the
        // list but are not drawn.
        if (series_.isEmpty()) return;
        const TFrmMZSF_Chart::Series& s = series_.last();
        g.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(g.font());
        const int w = frame.width(), h = frame.height();
        // Margins are percentages of the frame, cut to whole pixels. A frame of 400 by 600 with 15
        // on the four sides loses 60 pixels left and right and 90 above and below, leaving 280 by
        // 420.
        QRect area = frame.adjusted(w * window_->Margin(0) / 100, h * window_->Margin(1) / 100, -w * window_->Margin(2) / 100,
                                    -h * window_->Margin(3) / 100);
        // Two opposite margins may add up to 100 or more, which would turn the area inside out.
        // Below 20 pixels either way the margins are dropped for a 2 pixel inset.
        if (area.width() < 20 || area.height() < 20) area = frame.adjusted(2, 2, -2, -2);
        g.drawText(area, Qt::AlignHCenter | Qt::AlignTop, s.title);
        area.setTop(area.top() + fm.height() + 6);
        // The title is already drawn here, so a series without points still shows its name. The
        // return also keeps n above 0 for the division by n further down.
        if (s.points.isEmpty()) return;
        static const QColor palette[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255),
                                         QColor(255, 0, 255), QColor(0, 255, 255), QColor(128, 0, 0), QColor(0, 128, 128)};
        const int n = static_cast<int>(s.points.size());
        if (s.kind == TFrmMZSF_Chart::Pie) {
            double total = 0;
            // A negative value has no slice; it counts as 0 in the total and again in its own
            // span.
            for (const auto& p : s.points) total += std::max(p.y, 0.0);
            // The circle takes at most half the width, which leaves the other half for the key.
            const int d = std::min(area.width() / 2, area.height());
            const QRect circle(area.left(), area.top(), d, d);
            // Qt measures pie angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The first slice therefore starts at twelve o'clock, and a full circle is 5760.
            int angle = 90 * 16;
            for (int i = 0; i < n; ++i) {
                // A value of 1 in a total of 4 gives 1440, a quarter of the circle. A total of 0
                // would divide by zero, so the spans are then 0 and just the key tells the values.
                const int span = total > 0 ? static_cast<int>(std::lround(std::max(s.points[i].y, 0.0) / total * 5760)) : 0;
                g.setBrush(palette[i % 8]);
                g.drawPie(circle, angle, span);
                angle += span;
                const QRect key(circle.right() + 16, area.top() + i * (fm.height() + 2), area.width() - d - 16, fm.height());
                g.fillRect(QRect(key.left(), key.top() + 2, fm.height() - 4, fm.height() - 4), palette[i % 8]);
                g.drawText(key.adjusted(fm.height() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           s.points[i].label + QStringLiteral("  ") + QString::number(s.points[i].y, 'f', 2));
            }
            return;
        }
        // Both limits start at 0, so zero always lies on the value axis and bars have a base line
        // to stand on.
        double top = 0, bottom = 0;
        for (const auto& p : s.points) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
        // With nothing but zeros the range would be empty and value() would divide by zero; the
        // axis then runs from 0 to 1.
        if (top == bottom) top = bottom + 1;
        const bool across = s.kind == TFrmMZSF_Chart::HorizBar;
        // Horizontal bars need their labels at the left, in a strip as wide as ten digits; the
        // other kinds keep 40 pixels there and a text line below the plot.
        const QRect plot = area.adjusted(across ? fm.horizontalAdvance(QStringLiteral("0000000000")) : 40, 0, -10,
                                         across ? 0 : -fm.height() - 4);
        g.drawRect(plot);
        // Maps a value to a pixel in proportion to the range. From -10 to 30 on a plot 200 high, 0
        // lands 50 pixels above the bottom; the upright case subtracts because y grows downwards.
        const auto value = [&](double v) {  // along the value axis
            return across ? plot.left() + (v - bottom) / (top - bottom) * plot.width()
                          : plot.bottom() - (v - bottom) / (top - bottom) * plot.height();
        };
        // Points share the axis in equal slots in row order; their x values play no part in the
        // drawing. Four points over 200 pixels get slots of 50 with middles at 25, 75, 125 and
        // 175.
        const double step = (across ? plot.height() : plot.width()) / double(n);
        QPolygonF line;
        for (int i = 0; i < n; ++i) {
            const double mid = (across ? plot.top() : plot.left()) + step * (i + 0.5);
            const double v = value(s.points[i].y), zero = value(0);
            const QRectF cell = across ? QRectF(plot.left() - fm.horizontalAdvance(QStringLiteral("0000000000")), mid - step / 2,
                                                fm.horizontalAdvance(QStringLiteral("0000000000")) - 4, step)
                                       : QRectF(mid - step / 2, plot.bottom() + 2, step, fm.height());
            g.drawText(cell, (across ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter,
                       fm.elidedText(s.points[i].label, Qt::ElideRight, int(cell.width())));
            if (s.kind == TFrmMZSF_Chart::Bar || across) {
                g.setBrush(palette[0]);
                // The smaller end and the absolute length keep the rectangle upright for negative
                // values too. The bar fills 0.7 of its slot, centred on the middle.
                g.drawRect(across ? QRectF(std::min(zero, v), mid - step * 0.35, std::abs(v - zero), step * 0.7)
                                  : QRectF(mid - step * 0.35, std::min(zero, v), step * 0.7, std::abs(v - zero)));
            } else {
                line << QPointF(mid, v);
            }
        }
        // The bar kinds add nothing to the line and end here.
        if (line.isEmpty()) return;
        g.setPen(QPen(palette[0], 2));
        if (s.kind == TFrmMZSF_Chart::Area) {
            // The outline is closed along the zero level, not along the plot's lower edge, so
            // negative values fill upwards to zero.
            QPolygonF fill = line;
            fill << QPointF(line.last().x(), value(0)) << QPointF(line.first().x(), value(0));
            g.setBrush(palette[0].lighter(150));
            g.drawPolygon(fill);
        } else if (s.kind != TFrmMZSF_Chart::Point) {
            g.drawPolyline(line);
        }
        // Line gets both the stroke and the dots, Point the dots alone and FastLine the stroke
        // alone.
        if (s.kind == TFrmMZSF_Chart::Line || s.kind == TFrmMZSF_Chart::Point) {
            g.setBrush(palette[0]);
            for (const QPointF& p : line) g.drawEllipse(p, 3, 3);
        }
    }

private:
    const QList<TFrmMZSF_Chart::Series>& series_;
    const TFrmMZSF_Chart* window_;
};

// The last two items are matched by their exact text in ChooseScale, and the others are read as
// numbers after the percent sign is removed; a changed item must fit one of the two.
const QStringList kScales = {QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                             QStringLiteral("窗口宽"), QStringLiteral("窗口高")};
constexpr int kPrinterDpi = 300;
}  // namespace

// Builds the controls, connects them and sizes the page last, because ComputePageSize needs the
// chart widget and the screen resolution. The "50%" shown at the start has to agree with the
// initial value of scale_.
TFrmMZSF_Chart::TFrmMZSF_Chart(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmMZSF_Chart"));
    setWindowTitle(QStringLiteral("图表显示"));
    setWindowState(Qt::WindowMaximized);
    // Without a screen the default of 96 dpi stays.
    if (const QScreen* screen = this->screen()) {
        ScreenDpiX = qRound(screen->logicalDotsPerInchX());
        ScreenDpiY = qRound(screen->logicalDotsPerInchY());
    }
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    auto* canvas = new QWidget;
    Chart1 = new ChartView(series_, this, canvas);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->move(15, 15);  // 15 pixels from the left and top, bands of 15 on the right and below
    // The scroll area takes ownership of the canvas, which was made without a parent.
    ScrollBox1->setWidget(canvas);

    cbScale = new QComboBox(this);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->addItems(kScales);
    cbScale->setCurrentText(QStringLiteral("50%"));
    cbOrientation = new QComboBox(this);
    cbOrientation->setObjectName(QStringLiteral("cbOrientation"));
    cbOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    cbOrientation->setCurrentIndex(CurrentPrinter().pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    auto* margins = new QGroupBox(QStringLiteral("页边距(%)"), this);
    auto* marginRow = new QHBoxLayout(margins);
    const char* sides[] = {"左", "上", "右", "下"};
    for (int i = 0; i < 4; ++i) {
        seMargins[i] = new QSpinBox(margins);
        seMargins[i]->setObjectName(QStringLiteral("seMargin%1").arg(i));
        seMargins[i]->setRange(0, 100);
        seMargins[i]->setValue(margins_[i]);
        marginRow->addWidget(new QLabel(QString::fromUtf8(sides[i]), margins));
        marginRow->addWidget(seMargins[i]);
        // Connected after setValue, so filling in the starting margins does not call SetMargin.
        connect(seMargins[i], &QSpinBox::valueChanged, this, [this, i](int v) { SetMargin(i, v); });
    }
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnType = button("btnType", QStringLiteral("图表类型"));
    btnSetup = button("btnSetup", QStringLiteral("设置图表"));
    btnType->setEnabled(false);
    btnSetup->setEnabled(false);
    btnPrinterSetup = button("btnPrinterSetup", QStringLiteral("打印机设置"));
    btnSave = button("btnSave", QStringLiteral("保存(*.bmp)"));
    btnPrint = button("btnPrint", QStringLiteral("打印(&P)"));
    btnClose = button("btnClose", QStringLiteral("退出(&X)"));
    // shown as designed; they turn nothing
    auto* rotateH = new QScrollBar(Qt::Horizontal, this);
    auto* rotateV = new QScrollBar(Qt::Horizontal, this);
    auto* shown = new QListWidget(this);
    shown->setToolTip(QStringLiteral("此处可选择是否显示某条曲线"));
    shown->setMaximumHeight(60);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("显示比例"), this));
    side->addWidget(cbScale);
    side->addWidget(new QLabel(QStringLiteral("纸张方向(&O)"), this));
    side->addWidget(cbOrientation);
    side->addWidget(margins);
    side->addWidget(new QLabel(QStringLiteral("水平旋转"), this));
    side->addWidget(rotateH);
    side->addWidget(new QLabel(QStringLiteral("垂直旋转"), this));
    side->addWidget(rotateV);
    side->addWidget(shown);
    for (QPushButton* b : {btnType, btnSetup, btnPrinterSetup, btnSave, btnPrint, btnClose}) side->addWidget(b);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ScrollBox1, 1);
    layout->addLayout(side);

    // Both activated signals fire on the user's choice and not when code sets the index, so
    // PrinterSetup can update the orientation box without running ChooseOrientation.
    connect(cbScale, &QComboBox::textActivated, this, &TFrmMZSF_Chart::ChooseScale);
    connect(cbOrientation, &QComboBox::activated, this, &TFrmMZSF_Chart::ChooseOrientation);
    connect(btnPrinterSetup, &QPushButton::clicked, this, &TFrmMZSF_Chart::PrinterSetup);
    connect(btnSave, &QPushButton::clicked, this, &TFrmMZSF_Chart::SaveClick);
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintChart(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 700);
    ComputePageSize();
}

TFrmMZSF_Chart::~TFrmMZSF_Chart() {
    series_.clear();
    records_.clear();
}

void TFrmMZSF_Chart::ComputePageSize() {
    // the printer's page in its pixels at 300 dpi, shown at the screen's resolution
    QPrinter& printer = CurrentPrinter();
    // One inch is 72 points or 25.4 mm. A4 upright is 595 by 842 points, which at 96 dpi ends as a
    // page of 793 by 1123 screen pixels; the printer's 300 dpi cancels out on the way.
    const QSizeF mm = printer.pageLayout().fullRectPoints().size() * (25.4 / 72.0);
    const double w = mm.width() / 25.4 * kPrinterDpi, h = mm.height() / 25.4 * kPrinterDpi;
    page_ = QSize(qRound(w * ScreenDpiX / kPrinterDpi), qRound(h * ScreenDpiY / kPrinterDpi));
    resizeChart();
}

void TFrmMZSF_Chart::resizeChart() {
    const QSize size(page_.width() * scale_ / 100, page_.height() * scale_ / 100);
    Chart1->resize(size);
    // The scroll area scrolls over the canvas, so the canvas must grow with the chart, plus 15
    // pixels at either side. A page of 793 by 1123 at 50% gives a chart of 396 by 561 on a canvas
    // of 426 by 591.
    Chart1->parentWidget()->resize(size.width() + 30, size.height() + 30);
    Chart1->update();
}

void TFrmMZSF_Chart::SetScale(int percent) {
    // The floor of 1 guards against a zero or negative scale, which the two fitting choices yield
    // in a very small window.
    scale_ = std::max(1, percent);
    resizeChart();
}

void TFrmMZSF_Chart::ChooseScale(const QString& item) {
    if (item == u"窗口宽") {
        // 38 pixels are held back, more than the canvas's bands of 30. A scroll area 831 wide and
        // a page of 793 give exactly 100 percent.
        if (page_.width() > 0) SetScale((ScrollBox1->width() - 38) * 100 / page_.width());
    } else if (item == u"窗口高") {
        if (page_.height() > 0) SetScale((ScrollBox1->height() - 38) * 100 / page_.height());
    } else {
        bool ok = false;
        const int v = QString(item).remove(u'%').toInt(&ok);
        if (ok) SetScale(v);
    }
}

void TFrmMZSF_Chart::ChooseOrientation(int landscape) {
    QPrinter& printer = CurrentPrinter();
    const bool now = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // The page is turned by swapping its sides, so a repeated choice has to stop here; otherwise
    // it would swap them back while the printer kept its orientation.
    if (now == (landscape == 1)) return;
    printer.setPageOrientation(landscape == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    page_.transpose();
    resizeChart();
}

void TFrmMZSF_Chart::SetMargin(int side, int percent) {
    // A value out of range is ignored rather than clamped, and the old margin stays.
    if (side < 0 || side > 3 || percent < 0 || percent > 100) return;
    margins_[side] = percent;
    Chart1->update();
}

void TFrmMZSF_Chart::PrinterSetup() {
    QPrinter& printer = CurrentPrinter();
    QPageSetupDialog dlg(&printer, this);
    // After a cancel neither the box nor the page is touched.
    if (RunModal(dlg) != QDialog::Accepted) return;
    cbOrientation->setCurrentIndex(printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0);
    ComputePageSize();
}

QImage TFrmMZSF_Chart::ChartImage() const {
    // The image has the widget's present size, so the chosen scale also decides the size of the
    // saved bitmap.
    QImage image(Chart1->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter g(&image);
    g.setFont(Chart1->font());
    g.setPen(Qt::black);
    // Chart1 is declared as a plain widget; the cast relies on the constructor having made it a
    // ChartView.
    static_cast<const ChartView*>(Chart1)->Draw(g, image.rect());
    return image;
}

bool TFrmMZSF_Chart::SaveBitmap(const QString& fileName) {
    if (!ChartImage().save(fileName, "BMP")) {
        ShowErrorBox(QStringLiteral("图表保存失败: ") + fileName);
        return false;
    }
    return true;
}

void TFrmMZSF_Chart::SaveClick() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = AskFileName(this, true, QStringLiteral("保存图表"), QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("bmp"),
                                     QStringLiteral("SavePictureDialog1"), documents);
    // An empty name means that no file was chosen, and nothing is written.
    if (!file.isEmpty()) SaveBitmap(file);
}

bool TFrmMZSF_Chart::PrintChart() {
    if (CurrentDefaultPrinterName().isEmpty()) {
        ShowErrorBox(QStringLiteral("没有可用的打印机,不能打印图表!"));
        return false;
    }
    QPrinter& printer = CurrentPrinter();
    // The resolution has to be set before painting begins, and the paint rectangle below is read
    // at the same value.
    printer.setResolution(kPrinterDpi);
    QPainter g;
    if (!g.begin(&printer)) {
        ShowErrorBox(QStringLiteral("打印机不能开始打印,请检查打印机!"));
        return false;
    }
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QFont font = Chart1->font();
    // A font set in pixels reports no positive point size; 9 points is used then, so the text
    // follows the printer's resolution.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : 9);
    g.setFont(font);
    // Draw gets the printable area's size with its corner at 0,0, the painter's own origin on the
    // page.
    static_cast<const ChartView*>(Chart1)->Draw(g, QRect(QPoint(0, 0), page.size()));
    g.end();
    return true;
}

void TFrmMZSF_Chart::SetDataSet(TGridQuery* rows, const QString& labelField, const QString& xField, const QString& yField) {
    // The pointer is kept and the rows are read later, so the query must live until the last
    // AddSeries.
    rows_ = rows;
    labelField_ = labelField, xField_ = xField, yField_ = yField;
}

bool TFrmMZSF_Chart::AddSeries(int kind, const QString& name, const QString& title) {
    static const QList<int> kinds = {Pie, Bar, HorizBar, Line, FastLine, Point, Area};
    if (!kinds.contains(kind)) return false;
    Series s;
    s.kind = kind, s.name = name, s.title = title;
    // Without an open result the series is still added and true returned; it then shows a title
    // without points.
    if (rows_ && rows_->Active()) {
        rows_->FetchAll();
        const int label = rows_->FieldIndex(labelField_), x = rows_->FieldIndex(xField_), y = rows_->FieldIndex(yField_);
        for (int r = 0; r < rows_->RecordCount(); ++r) {
            ChartPoint p;
            p.label = label >= 0 ? rows_->Field(r, label).AsString().trimmed() : QString();
            // A missing x field falls back to the row number, a missing y field to 0, and a
            // missing label field to an empty label.
            p.x = x >= 0 ? chartValueOf(rows_->Field(r, x).AsString(), XDateTime) : r;
            p.y = y >= 0 ? chartValueOf(rows_->Field(r, y).AsString(), YDateTime) : 0;
            s.points << p;
        }
    }
    series_ << s;
    // Both lists grow together, so entry i of one describes entry i of the other.
    records_ << CSeriesRecord{name, static_cast<quint8>(kind)};
    Chart1->update();
    return true;
}
