#pragma once
// A decorative panel in the shape of an ellipse or a rounded rectangle: clipped to its shape, it
// shows what lies behind it on its parent as its background (optionally tinted with its colour and
// roughened with noise), a two-colour bevel along its outline and its caption in the middle.
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <vector>

class QPainter;

// A 24-bit picture stored blue, green, red, each row padded to a multiple of 4 bytes.
class TEffectBmp {
public:
    TEffectBmp(int width, int height);
    explicit TEffectBmp(const QImage& image);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int RowBytes() const { return 3 * width_ + width_ % 4; }
    int Size() const { return RowBytes() * height_; }

    // Row y as 3 x Width bytes (blue, green, red per pixel).
    std::vector<unsigned char> GetRow(int y) const;
    void SetRow(int y, const std::vector<unsigned char>& row);
    QColor Pixel(int x, int y) const;
    void Draw(QPainter& painter, int x, int y) const;
    QImage ToImage() const;

    // Each channel moves by a random amount in [-amount/2, amount - 1 - amount/2], kept to 0..255.
    void AddNoise(int amount);
    // Each channel becomes the mean of itself and the colour's.
    void BlendWith(const QColor& color);

private:
    int width_, height_;
    std::vector<unsigned char> bits_;
};

enum TPanelKind { pkEllipse, pkRndRect };
enum TPanelBevel { bvNone, bvLowered, bvRaised };

// Where the two bevel arcs of an ellipse in `r` meet: P1 lower left, P2 upper right.
std::pair<QPoint, QPoint> EllipseBevelPoints(const QRect& r);

class TepEffectRndPanel : public QFrame {
    Q_OBJECT
public:
    explicit TepEffectRndPanel(QWidget* parent = nullptr);

    TPanelKind PanelKind() const { return kind_; }
    void setPanelKind(TPanelKind k);
    int Radius() const { return radius_; }
    void setRadius(int r);
    bool MiddleTransparent() const { return middleTransparent_; }
    void setMiddleTransparent(bool on);
    bool Noise() const { return noise_; }
    void setNoise(bool on);
    QColor BevelInnerColor() const { return bevelInnerColor_; }
    void setBevelInnerColor(const QColor& c);
    QColor BevelOuterColor() const { return bevelOuterColor_; }
    void setBevelOuterColor(const QColor& c);

    TPanelBevel BevelOuter = bvRaised;
    TPanelBevel BevelInner = bvNone;
    int BevelWidth = 1;
    int BorderWidth = 0;
    QColor Color;
    Qt::Alignment Alignment = Qt::AlignHCenter;
    QString Caption;

    // The captured background of the last paint (tinted and roughened as set).
    const QImage& Background() const { return background_; }
    // The shape the panel is clipped to.
    QRegion ShapeRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CaptureBackground();
    void DrawBevel(QPainter& p, QRect r, TPanelBevel bevel, int diameter);
    TPanelKind kind_ = pkEllipse;
    int radius_ = 20;
    bool middleTransparent_ = false;
    bool noise_ = false;
    QColor bevelInnerColor_;
    QColor bevelOuterColor_;
    QImage background_;
};
