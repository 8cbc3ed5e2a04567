/*
 * Paints a masked panel over a copy of what lies beneath it. Each paint renders the parent and the
 * lower siblings into an image, passes it through TEffectBmp for the optional tint and noise, then
 * draws that image, the outer bevel, the inner bevel and the caption in turn. Changes of kind,
 * radius or size also renew the widget mask, since ShapeRegion depends on them. Public fields such
 * as Caption and BevelOuter have no setter, so code that changes one on a visible panel must call
 * update() itself.
 */
#include "foundation/ui/effectpanel.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <cmath>

// ---- TEffectBmp --------------------------------------------------------------------------------

TEffectBmp::TEffectBmp(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), bits_(static_cast<size_t>(Size()), 0) {}

TEffectBmp::TEffectBmp(const QImage& image) : TEffectBmp(image.width(), image.height()) {
    // RGB32 gives one QRgb per pixel whatever the source format, so the line below can be indexed
    // by x. The padding bytes of each row stay zero from the delegated constructor.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        unsigned char* row = bits_.data() + static_cast<size_t>(y) * RowBytes();
        for (int x = 0; x < width_; ++x) {
            row[3 * x] = static_cast<unsigned char>(qBlue(line[x]));
            row[3 * x + 1] = static_cast<unsigned char>(qGreen(line[x]));
            row[3 * x + 2] = static_cast<unsigned char>(qRed(line[x]));
        }
    }
}

// The padding is left out: at width 5 a row takes 16 bytes (15 + 5 % 4) and 15 are returned. y
// must lie in 0..height - 1.
std::vector<unsigned char> TEffectBmp::GetRow(int y) const {
    const auto* row = bits_.data() + static_cast<size_t>(y) * RowBytes();
    return {row, row + 3 * width_};
}

// Longer input is cut at 3 x width so that it cannot run into the padding or the next row; shorter
// input leaves the remaining pixels as they were.
void TEffectBmp::SetRow(int y, const std::vector<unsigned char>& row) {
    std::copy_n(row.begin(), std::min<size_t>(row.size(), 3 * static_cast<size_t>(width_)),
                bits_.begin() + static_cast<ptrdiff_t>(y) * RowBytes());
}

QColor TEffectBmp::Pixel(int x, int y) const {
    const unsigned char* p = bits_.data() + static_cast<size_t>(y) * RowBytes() + 3 * x;
    return QColor(p[2], p[1], p[0]);
}

QImage TEffectBmp::ToImage() const {
    QImage img(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) img.setPixel(x, y, Pixel(x, y).rgb());
    return img;
}

void TEffectBmp::Draw(QPainter& painter, int x, int y) const { painter.drawImage(x, y, ToImage()); }

void TEffectBmp::AddNoise(int amount) {
    if (amount <= 0) return;
    for (int y = 0; y < height_; ++y) {
        unsigned char* row = bits_.data() + static_cast<size_t>(y) * RowBytes();
        for (int x = 0; x < width_; ++x)
            for (int c : {2, 1, 0}) {  // red, green, blue
                const int r = static_cast<int>(QRandomGenerator::global()->bounded(amount));
                // Clamped as an int before the cast, because a byte would wrap: with amount 30 the
                // shift is -15..14, so a channel of 250 moved by 14 gives 264 and is stored as
                // 255.
                row[3 * x + c] = static_cast<unsigned char>(std::clamp(row[3 * x + c] + r - amount / 2, 0, 255));
            }
    }
}

void TEffectBmp::BlendWith(const QColor& color) {
    // In the byte order of the rows, so that c means the same channel in both. The integer mean
    // rounds down: 255 with 100 gives 177.
    const int add[3] = {color.blue(), color.green(), color.red()};
    for (int y = 0; y < height_; ++y) {
        unsigned char* row = bits_.data() + static_cast<size_t>(y) * RowBytes();
        for (int x = 0; x < width_; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<unsigned char>((row[3 * x + c] + add[c]) / 2);
    }
}

// ---- the panel ---------------------------------------------------------------------------------

std::pair<QPoint, QPoint> EllipseBevelPoints(const QRect& r) {
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    const int d = r.width() / 2, g = r.height() / 2;
    if (d < g) {
        // Taller than wide: 60 x 100 gives d = 30, g = 50, a root of 40 and k = 3, so P1 is 3 in
        // from the lower left corner and P2 3 in from the upper right.
        const int k = (g - static_cast<int>(std::lround(std::sqrt(double(g) * g - double(d) * d)))) / 3;
        return {QPoint(left + k, bottom - k), QPoint(right - k, top + k)};
    }
    // Wide or square: 100 x 60 gives j = 50 - 40 = 10 and k = 3, so P1 is (left + 3, top + 37) and
    // P2 (right - 3, top + 23). The points need not lie on the ellipse, as DrawBevel uses only
    // their angles from the centre.
    const int j = d - static_cast<int>(std::lround(std::sqrt(double(d) * d - double(g) * g)));
    const int k = j / 3;
    return {QPoint(left + k, top + g + j - k), QPoint(right - k, top + g - j + k)};
}

TepEffectRndPanel::TepEffectRndPanel(QWidget* parent)
    : QFrame(parent),
      bevelInnerColor_(palette().color(QPalette::Light)),
      bevelOuterColor_(palette().color(QPalette::Dark)) {
    setObjectName(QStringLiteral("epEffectRndPanel1"));
    Color = palette().color(QPalette::Window);
    resize(100, 100);
}

void TepEffectRndPanel::setPanelKind(TPanelKind k) {
    kind_ = k;
    setMask(ShapeRegion());
    update();
}
void TepEffectRndPanel::setRadius(int r) {
    radius_ = r;
    setMask(ShapeRegion());
    update();
}
void TepEffectRndPanel::setMiddleTransparent(bool on) {
    middleTransparent_ = on;
    update();
}
void TepEffectRndPanel::setNoise(bool on) {
    noise_ = on;
    update();
}
void TepEffectRndPanel::setBevelInnerColor(const QColor& c) {
    bevelInnerColor_ = c;
    update();
}
void TepEffectRndPanel::setBevelOuterColor(const QColor& c) {
    bevelOuterColor_ = c;
    update();
}

QRegion TepEffectRndPanel::ShapeRegion() const {
    if (kind_ == pkEllipse) return QRegion(0, 0, width() + 1, height() + 1, QRegion::Ellipse);
    QPainterPath path;
    // The inset of 1 matches the rectangle paintEvent gives the outer bevel, which keeps the
    // outline along the edge of the mask.
    path.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), radius_, radius_);
    return QRegion(path.toFillPolygon().toPolygon());
}

void TepEffectRndPanel::resizeEvent(QResizeEvent* event) {
    setMask(ShapeRegion());
    QFrame::resizeEvent(event);
}

void TepEffectRndPanel::showEvent(QShowEvent* event) {
    background_ = QImage();  // captured again
    QFrame::showEvent(event);
}

void TepEffectRndPanel::CaptureBackground() {
    QImage img(size(), QImage::Format_RGB32);
    QWidget* parent = parentWidget();
    // The fill covers what the parent does not paint itself; without a parent it is the whole
    // background.
    img.fill(parent ? parent->palette().color(QPalette::Window) : Color);
    if (parent) {
        QPainter p(&img);
        // The parent's own drawing, then the siblings beneath this panel, each shifted by the
        // panel's position.
        parent->render(&p, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Children are listed from the bottom of the stack to the top, so those after this
            // panel lie above it. Stopping here also keeps the panel from rendering itself inside
            // its own paint.
            if (w == this) break;
            if (!w || !w->isVisible() || w->isWindow() || !w->geometry().intersects(geometry())) continue;
            w->render(&p, w->pos() - pos());
        }
    }
    TEffectBmp bmp(img);
    // The tint goes first: blending after the noise would halve the noise as well.
    if (middleTransparent_) bmp.BlendWith(Color);
    if (noise_) bmp.AddNoise(30);
    background_ = bmp.ToImage();
}

void TepEffectRndPanel::DrawBevel(QPainter& p, QRect r, TPanelBevel bevel, int diameter) {
    if (bevel == bvNone) return;
    // Raised: light upper left, dark lower right; lowered the other way round.
    const QColor upperLeft = bevel == bvRaised ? bevelInnerColor_ : bevelOuterColor_;
    const QColor lowerRight = bevel == bvRaised ? bevelOuterColor_ : bevelInnerColor_;
    auto pen = [&](const QColor& c) {
        QPen pen(c);
        pen.setWidth(BevelWidth);
        // An invalid or fully transparent colour leaves its half of the bevel undrawn.
        if (!c.isValid() || c.alpha() == 0) pen.setStyle(Qt::NoPen);
        return pen;
    };
    if (kind_ == pkEllipse) {
        const auto [p1, p2] = EllipseBevelPoints(r);
        const QPointF c = QRectF(r).center();
        // y is negated because it grows downwards on the screen while drawArc counts angles
        // counter-clockwise. In a 100 x 100 box P1 is (16, 84) and P2 (84, 16), giving -135 and 45
        // degrees.
        auto angle = [&](QPoint q) { return std::atan2(-(q.y() - c.y()), q.x() - c.x()) * 180.0 / M_PI; };
        const double a1 = angle(p1), a2 = angle(p2);
        auto span = [](double from, double to) {
            // Brought above zero so that the arc runs counter-clockwise: from 45 to -135 the
            // difference is -180, which becomes 180. drawArc takes sixteenths of a degree, hence
            // the factor 16 below.
            double s = to - from;
            while (s <= 0) s += 360;
            return s;
        };
        // counter-clockwise: the lower-right arc from P1 to P2, the upper-left one from P2 to P1
        const QRect box = r.adjusted(0, 0, -1, -1);  // r's right and bottom lie outside it
        p.setPen(pen(lowerRight));
        p.drawArc(box, int(a1 * 16), int(span(a1, a2) * 16));
        p.setPen(pen(upperLeft));
        p.drawArc(box, int(a2 * 16), int(span(a2, a1) * 16));
        return;
    }
    const int dm = std::max(0, diameter);
    const int rad = dm / 2;
    p.setPen(pen(upperLeft));
    p.drawLine(r.left() + rad, r.top(), r.right() - rad, r.top());
    p.drawLine(r.left(), r.top() + rad, r.left(), r.bottom() - rad);
    if (dm > 0) {
        p.drawArc(QRect(r.left(), r.top(), dm, dm), 90 * 16, 90 * 16);
        // The upper right and lower left corners are split at their diagonal: this colour takes 45
        // degrees of each and the lower-right colour the other 45.
        p.drawArc(QRect(r.right() - dm, r.top(), dm, dm), 45 * 16, 45 * 16);
        p.drawArc(QRect(r.left(), r.bottom() - dm, dm, dm), 180 * 16, 45 * 16);
    }
    p.setPen(pen(lowerRight));
    p.drawLine(r.right(), r.top() + rad, r.right(), r.bottom() - rad);
    p.drawLine(r.left() + rad, r.bottom(), r.right() - rad, r.bottom());
    if (dm > 0) {
        p.drawArc(QRect(r.right() - dm, r.bottom() - dm, dm, dm), 270 * 16, 90 * 16);
        p.drawArc(QRect(r.right() - dm, r.top(), dm, dm), 0, 45 * 16);
        p.drawArc(QRect(r.left(), r.bottom() - dm, dm, dm), 225 * 16, 45 * 16);
    }
}

void TepEffectRndPanel::paintEvent(QPaintEvent*) {
    CaptureBackground();
    QPainter p(this);
    p.drawImage(0, 0, background_);
    QRect r = kind_ == pkEllipse ? QRect(0, 0, width(), height()) : QRect(1, 1, width() - 2, height() - 2);
    // The argument is a diameter, twice the radius; a border wider than the radius makes it
    // negative, which DrawBevel treats as square corners.
    DrawBevel(p, r, BevelOuter, (radius_ - BorderWidth) * 2);
    if (BevelOuter != bvNone) {
        const int shrink = BorderWidth + BevelWidth;
        // The smaller rectangle also holds the caption. Without an outer bevel there is no
        // shrinking and the inner bevel is not drawn either.
        r.adjust(shrink, shrink, -shrink, -shrink);
        DrawBevel(p, r, BevelInner, radius_ * 2);
    }
    if (!Caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        const int h = p.fontMetrics().height();
        // A band one text line high, centred in r: with r from 1 and 98 high, a line height of 16
        // puts its top at 1 + 41 = 42.
        const QRect band(r.left(), r.top() + (r.height() - h) / 2, r.width(), h);
        p.drawText(band, int(Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextExpandTabs, Caption);
    }
}
