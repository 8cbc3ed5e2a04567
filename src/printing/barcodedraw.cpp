// Measuring and drawing of the encoded symbol: quiet zone, text strip, EAN/UPC guards, add-on
// and the four directions.
#include "printing/barcode.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kQuietZone = 10;  // device pixels on every side, whatever the resolution

// Falls back to 96 dpi when there is no primary screen, so the measures stay usable without a
// display.
double BdScreenDpi(bool horizontal) {
    if (auto* screen = QGuiApplication::primaryScreen())
        return horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return 96.0;
}

// Dots per inch divided by 25.4 mm: a 600 dpi device gives about 23.6 pixels per mm. Without a
// device the screen's resolution counts.
double BdPixelsPerMM(QPaintDevice* device, bool horizontal) {
    const double dpi = device ? (horizontal ? device->logicalDpiX() : device->logicalDpiY()) : BdScreenDpi(horizontal);
    return dpi / 25.4;
}

// The device goes into the metrics because the same font has other pixel widths on a 600 dpi image
// than on the screen.
QFontMetrics BdMetrics(const QFont& font, QPaintDevice* device) {
    return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

// Writes a text with its start corner at (x, y), turned counter-clockwise by `angle` degrees.
void BdText(QPainter& p, int x, int y, int angle, const QString& text, const QColor& background) {
    // The metrics come from the painter's current font, so the caller has to set the font first.
    const QFontMetrics fm = p.fontMetrics();
    p.save();
    // Move first, then turn: the text then rotates about its own start corner. In the other order
    // the corner itself would swing around the painter's origin. Qt turns clockwise for positive
    // angles, hence the minus sign.
    p.translate(x, y);
    if (angle) p.rotate(-angle);
    const QRect box(0, 0, fm.horizontalAdvance(text), fm.height());
    // Clears the strip under the text, so that bars reaching into it don't run through the
    // characters.
    p.fillRect(box, background);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    p.restore();
}

}  // namespace

// Has to run before DrawSymbol, which reads the device, the width of an "X" and the guard
// extension from these fields. The division is whole: a font height of 16 gives 5 with divisor 3
// and 4 with divisor 4.
void TDuckBarcode::SetTextMeasures(QPaintDevice* device, int guardDivisor) {
    device_ = device;
    const QFontMetrics fm = BdMetrics(font_, device);
    widthX_ = fm.horizontalAdvance(QStringLiteral("X"));
    guardExt_ = fm.height() / guardDivisor;
}

// Length along the reading direction, taken from codeString_, so BuildCodeString must have run. A
// code width of zero or less is returned as it is, without margins; a width of 190 with no add-on
// gives 190 + 20 = 210.
int TDuckBarcode::TotalWidth() {
    if (density_ <= 0) density_ = 1;
    int length = CodeWidth(codeString_);
    if (length <= 0) return length;
    if (!addOnCodeString_.isEmpty()) length += addOnWidth_ + widthX_ + textGap_;
    return length + 2 * kQuietZone;
}

QSize TDuckBarcode::GetSymbolSize(QPaintDevice* device) {
    const bool across = rotation_ == TBarcodeRotation::br0 || rotation_ == TBarcodeRotation::br180;
    int length = TotalWidth();
    // The same room that DrawSymbol takes off both ends for the digits standing outside the bars;
    // the two places must agree.
    if ((options_ & boShowText) && IsEanUpc()) length += 2 * (widthX_ + textGap_);
    // The bar length is measured across the reading direction, hence the negated flag. Quiet zone
    // and text strip are not added: DrawSymbol cuts them out of this height.
    const int height = int(std::lround(heightMM_ * BdPixelsPerMM(device, !across)));
    return across ? QSize(length, height) : QSize(height, length);
}

// Draws at the resolution of the painter's device. The module size, text gap and text measures are
// set for this device before encoding; when the check character can't be applied, nothing is
// painted.
void TDuckBarcode::DrawOnCanvas(QPainter& painter, const QRect& rect) {
    QPaintDevice* device = painter.device();
    const bool across = rotation_ == TBarcodeRotation::br0 || rotation_ == TBarcodeRotation::br180;
    const int savedDensity = density_;
    // Puts the module size back on every way out, the early return included. Otherwise each
    // drawing would add the bar width again: 1, then 6, then 11.
    struct Restore {
        TDuckBarcode* b;
        int d;
        ~Restore() { b->density_ = d; }
    } restore{this, savedDensity};
    // The module from the bar width at the device's resolution along the reading direction.
    density_ = savedDensity + int(std::nearbyint(barWidthMM_ * BdPixelsPerMM(device, across)));
    // Follows the enlarged module, so it can only be set after density_.
    textGap_ = 2 * density_;
    PrepareText();
    SetTextMeasures(device, 3);
    if (!ApplyCheckCharacter()) return;
    BuildCodeString();
    painter.save();
    painter.setBrush(colorBK_);
    painter.setFont(font_);
    // Right and bottom are exclusive here, one past the last pixel, unlike QRect::right() and
    // QRect::bottom().
    DrawSymbol(painter, TBarcodeRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
    painter.restore();
}

// Renders at screen resolution with density_ alone as the module; the bar width in millimetres is
// not added here. The result is never a null image for want of a size, and a text that can't be
// encoded yields a small picture of the word "Error".
QImage TDuckBarcode::CreateBitmap() {
    textGap_ = 2 * density_;
    PrepareText();
    SetTextMeasures(nullptr, 4);
    const double dpm = BdScreenDpi(true) / 0.0254;
    auto makeImage = [&](QSize size) {
        // At least 1 x 1 pixel, since an empty size would make a null image that QPainter can't
        // paint on.
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(dpm)));
        image.setDotsPerMeterY(int(std::lround(BdScreenDpi(false) / 0.0254)));
        image.fill(colorBK_);
        return image;
    };
    if (ApplyCheckCharacter()) {
        BuildCodeString();
        QImage image = makeImage(GetSymbolSize(nullptr));
        QPainter p(&image);
        p.setFont(font_);
        DrawSymbol(p, TBarcodeRect{0, 0, image.width(), image.height()});
        return image;
    }
    const QFontMetrics fm(font_);
    const QString word = QStringLiteral("Error");
    QImage image = makeImage(QSize(fm.horizontalAdvance(word), fm.height()));
    QPainter p(&image);
    p.setFont(font_);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, image.width(), image.height()), Qt::AlignLeft | Qt::AlignTop, word);
    return image;
}

// Walks the elements from the starting edge and returns the rectangle the symbol really took: the
// far edge is moved to where the last element ended, which may lie inside or beyond `br`. The
// captions are placed by this result.
TBarcodeRect TDuckBarcode::DrawBars(QPainter& p, const TBarcodeRect& br, int m, const QString& keys) {
    bool complete = true;
    const auto elements = Elements(keys, &complete);
    const bool ean = IsEanUpc();
    const bool showText = options_ & boShowText;
    int pos = 0;
    switch (rotation_) {
    case TBarcodeRotation::br0: pos = br.Left; break;
    case TBarcodeRotation::br90: pos = br.Bottom; break;
    case TBarcodeRotation::br180: pos = br.Right; break;
    case TBarcodeRotation::br270: pos = br.Top; break;
    }
    for (const auto& el : elements) {
        const int wm = el.Modules * m;
        if (el.Bar) {
            int e = 0;
            // Extra bar length toward the text side. With guardExt_ = 5, guards get 10 and other
            // bars 0 when text is shown, and +5 and -5 when it isn't; the step between them is 10
            // pixels either way.
            if (ean) e = showText ? (el.Guard ? 2 * guardExt_ : 0) : (el.Guard ? guardExt_ : -guardExt_);
            QRect r;
            switch (rotation_) {
            case TBarcodeRotation::br0: r = QRect(pos, br.Top, wm, br.Bottom + e - br.Top); break;
            // Here and for br180 the position runs downward and the bar ends on it: pos 100 with
            // wm 3 covers pixels 98 to 100, and the next element starts at 97.
            case TBarcodeRotation::br90: r = QRect(br.Left, pos - wm + 1, br.Right + e - br.Left, wm); break;
            case TBarcodeRotation::br180: r = QRect(pos - wm + 1, br.Top - e, wm, br.Bottom - br.Top + e); break;
            case TBarcodeRotation::br270: r = QRect(br.Left - e, pos, br.Right - br.Left + e, wm); break;
            }
            // A shortened bar in a low area can come out with no height left; it is skipped, but
            // its width still counts below.
            if (r.width() > 0 && r.height() > 0) p.fillRect(r, colorBar_);
        }
        // Spaces move the position too, though nothing is drawn for them.
        pos += (rotation_ == TBarcodeRotation::br0 || rotation_ == TBarcodeRotation::br270) ? wm : -wm;
    }
    TBarcodeRect covered = br;
    // This style reports the whole given area, so its caption is aligned to the area and not to
    // the end of the bars.
    if (style_ == TBarcodeStyle::bsCode25Interleaved) return covered;
    switch (rotation_) {
    case TBarcodeRotation::br0: covered.Right = pos; break;
    case TBarcodeRotation::br90: covered.Top = pos; break;
    case TBarcodeRotation::br180: covered.Left = pos; break;
    case TBarcodeRotation::br270: covered.Bottom = pos; break;
    }
    return covered;
}

// Works from the outside inward: quiet zone, text strip, room for the add-on, then the bars, and
// last the texts placed around the bars. Needs the code strings, text gap and text measures
// prepared by the caller.
void TDuckBarcode::DrawSymbol(QPainter& p, const TBarcodeRect& rect) {
    const TBarcodeRect r{rect.Left + kQuietZone, rect.Top + kQuietZone, rect.Right - kQuietZone, rect.Bottom - kQuietZone};
    const bool showText = options_ & boShowText;
    const bool ean = IsEanUpc();
    const QFontMetrics fm = BdMetrics(font_, device_);
    const int t = textGap_;
    const int a = (ean && showText) ? widthX_ + t : 0;
    const int h = fm.height();
    TBarcodeRect br = r;
    // The strip for the text lies below the symbol as it is read: at the bottom for br0, right for
    // br90, top for br180 and left for br270.
    if (showText) {
        switch (rotation_) {
        case TBarcodeRotation::br0: br = {r.Left + a, r.Top, r.Right - a, r.Bottom - h}; break;
        case TBarcodeRotation::br90: br = {r.Left, r.Top + a, r.Right - h, r.Bottom - a}; break;
        case TBarcodeRotation::br180: br = {r.Left + a, r.Top + h, r.Right - a, r.Bottom}; break;
        case TBarcodeRotation::br270: br = {r.Left + h, r.Top + a, r.Right, r.Bottom - a}; break;
        }
    }
    int ssw = 0, ccw = 0;
    if (showText && ean) {
        ssw = CodeWidth(QStringLiteral("SS"));
        ccw = CodeWidth(QStringLiteral("CC"));
    }
    const bool hasAddOn = !addOnCodeString_.isEmpty();
    // The area before the add-on takes its share; the add-on is later set against the far edge of
    // this one.
    const TBarcodeRect ar = br;
    if (hasAddOn) {
        const int give = addOnWidth_ + widthX_;
        // The room is taken from the end of the reading direction, so the main symbol keeps its
        // starting edge.
        switch (rotation_) {
        case TBarcodeRotation::br0: br.Right -= give; break;
        case TBarcodeRotation::br90: br.Top += give; break;
        case TBarcodeRotation::br180: br.Left += give; break;
        case TBarcodeRotation::br270: br.Bottom -= give; break;
        }
    }
    const TBarcodeRect b = DrawBars(p, br, density_, codeString_);

    // angle / 90 is also the index into the four-element position arrays below, whose order is
    // therefore br0, br90, br180, br270.
    const int angle = rotation_ == TBarcodeRotation::br0 ? 0 : rotation_ == TBarcodeRotation::br90 ? 90
                                                            : rotation_ == TBarcodeRotation::br180 ? 180 : 270;
    if (showText) {
        const int mid = b.Left + (b.Right - b.Left) / 2;
        const int vmid = b.Top + (b.Bottom - b.Top) / 2;
        // `along` is the text's start in the reading direction; the other coordinate is the edge
        // of the bars that faces the text strip.
        auto put = [&](const QString& piece, int along) {
            switch (rotation_) {
            case TBarcodeRotation::br0: BdText(p, along, b.Bottom, angle, piece, colorBK_); break;
            case TBarcodeRotation::br90: BdText(p, b.Right, along, angle, piece, colorBK_); break;
            case TBarcodeRotation::br180: BdText(p, along, b.Top, angle, piece, colorBK_); break;
            case TBarcodeRotation::br270: BdText(p, b.Left, along, angle, piece, colorBK_); break;
            }
        };
        auto width = [&](const QString& piece) { return fm.horizontalAdvance(piece); };
        const QString& st = symbolText_;
        // Places a digit before the first bar. For br0 with b.Left 40, width 8 and gap 2 it starts
        // at 30 and ends at 38, in the room kept free by `a`.
        auto first = [&](const QString& piece) {
            const int w = width(piece);
            const int at[4] = {b.Left - w - t, b.Bottom + w + t, b.Right + w + t, b.Top - w - t};
            put(piece, at[angle / 90]);
        };
        auto last = [&](const QString& piece) {
            const int w = width(piece);
            const int at[4] = {b.Right + t, b.Top - w + t, b.Left - t, b.Bottom + t};
            put(piece, at[angle / 90]);
        };
        // Centres the digits in the first half of the symbol. For br0 with b.Left 20, ssw 12, mid
        // 120 and a text 40 wide: 32 + (88 - 40) / 2 = 56, which leaves 24 pixels on both sides.
        auto leftHalf = [&](const QString& piece) {
            const int w = width(piece);
            const int at[4] = {b.Left + ssw + (mid - b.Left - ssw - w) / 2, b.Bottom - (b.Bottom - vmid - w) / 2,
                               b.Right - ssw - (b.Right - mid - w) / 2, b.Top + ssw + (vmid - b.Top - w) / 2};
            put(piece, at[angle / 90]);
        };
        auto rightHalf = [&](const QString& piece) {
            const int w = width(piece);
            const int at[4] = {mid + (b.Right - mid - w) / 2, vmid - (vmid - b.Top - w) / 2,
                               mid - (mid - b.Left - w) / 2, vmid + (b.Bottom - vmid - w) / 2};
            put(piece, at[angle / 90]);
        };
        switch (style_) {
        case TBarcodeStyle::bsEAN8:
            leftHalf(st.mid(0, 4));
            rightHalf(st.mid(4, 4));
            break;
        case TBarcodeStyle::bsEAN13:
            first(st.left(1));
            leftHalf(st.mid(1, 6));
            rightHalf(st.mid(7, 6));
            break;
        case TBarcodeStyle::bsUPCA:
            first(st.left(1));
            leftHalf(st.mid(1, 5));
            rightHalf(st.mid(6, 5));
            last(st.mid(11, 1));
            break;
        // The whole text is centred between the widths held back at both ends. For br0 with bars
        // from 0 to 102, ssw 6, ccw 10 and a text 40 wide: 6 + 46 / 2 = 29.
        case TBarcodeStyle::bsUPCE: {
            const int w = width(st);
            const int at[4] = {b.Left + ssw + (b.Right - b.Left - ssw - ccw - w) / 2,
                               b.Bottom - ssw - (b.Bottom - b.Top - ssw - ccw - w) / 2,
                               b.Right - ssw - (b.Right - b.Left - ssw - ccw - w) / 2,
                               b.Top + ssw + (b.Bottom - b.Top - ssw - ccw - w) / 2};
            put(st, at[angle / 90]);
            break;
        }
        default: {
            const int w = width(st);
            int at = 0;
            switch (alignment_) {
            case TAlignment::taLeftJustify: {
                const int v[4] = {b.Left, r.Bottom, r.Right, r.Top};
                at = v[angle / 90];
                break;
            }
            // The start is set back by the text's own width so that the text ends at the edge: for
            // br0, b.Right 200 and width 60 give 140.
            case TAlignment::taRightJustify: {
                const int v[4] = {b.Right - w, r.Top + w, r.Left + w, r.Bottom - w};
                at = v[angle / 90];
                break;
            }
            case TAlignment::taCenter: {
                const int v[4] = {b.Left + (b.Right - b.Left - w) / 2, r.Bottom - (r.Bottom - r.Top - w) / 2,
                                  r.Right - (r.Right - r.Left - w) / 2, r.Top + (r.Bottom - r.Top - w) / 2};
                at = v[angle / 90];
                break;
            }
            }
            put(st, at);
            break;
        }
        }
    }

    if (hasAddOn) {
        const int g = guardExt_;
        // With text shown, the add-on's area reaches 2 * guardExt_ past the main one, as deep as
        // the guard bars there.
        const int z = showText ? 2 * g : g + t;
        const int w = addOnWidth_;
        TBarcodeRect ad;
        switch (rotation_) {
        case TBarcodeRotation::br0: ad = {ar.Right - w, ar.Top + h, ar.Right, ar.Bottom + z}; break;
        case TBarcodeRotation::br90: ad = {ar.Left + h, ar.Top, ar.Right + z, ar.Top + w - t}; break;
        case TBarcodeRotation::br180: ad = {ar.Left, ar.Top - z, ar.Left + w - t, ar.Bottom - h}; break;
        case TBarcodeRotation::br270: ad = {ar.Left - z, ar.Bottom - w, ar.Right - h, ar.Bottom}; break;
        }
        // The add-on is drawn with the UPC-E table whatever the symbol's own style. The own table
        // must be put back, because the object is used again for later symbols.
        const TBarcodeTable* own = table_;
        table_ = &TableOf(TBarcodeStyle::bsUPCE);
        DrawBars(p, ad, density_, addOnCodeString_);
        table_ = own;
        // The add-on's text stands on the side opposite the main caption, above the bars for br0,
        // in the strip of height h left free there. It is centred: from 150 to 200 with a width of
        // 20 it starts at 165.
        if (showText) {
            const int wa = fm.horizontalAdvance(addOn_);
            switch (rotation_) {
            case TBarcodeRotation::br0:
                BdText(p, ad.Left + (ad.Right - ad.Left - wa) / 2, ad.Top - h, angle, addOn_, colorBK_);
                break;
            case TBarcodeRotation::br90:
                BdText(p, ad.Left - h, ad.Bottom - (ad.Bottom - ad.Top - wa) / 2, angle, addOn_, colorBK_);
                break;
            case TBarcodeRotation::br180:
                BdText(p, ad.Right - (ad.Right - ad.Left - wa) / 2, ad.Bottom + h, angle, addOn_, colorBK_);
                break;
            case TBarcodeRotation::br270:
                BdText(p, ad.Right + h, ad.Top + (ad.Bottom - ad.Top - wa) / 2, angle, addOn_, colorBK_);
                break;
            }
        }
    }
}
