// The effect panel: its shape, bevel colours, tint and noise.
#include "foundation/ui/effectpanel.h"

#include <gtest/gtest.h>
#include <QPainter>

namespace test_effectpanel {

namespace {

// Three bytes a pixel, rounded up to a multiple of four: 5 pixels need 15 bytes and take 16, while
// 4 pixels need 12 and get no padding.
TEST(EffectBmp, RowsArePaddedToFourBytes) {
    EXPECT_EQ(TEffectBmp(5, 2).RowBytes(), 16);
    EXPECT_EQ(TEffectBmp(5, 2).Size(), 32);
    EXPECT_EQ(TEffectBmp(4, 1).RowBytes(), 12);
    TEffectBmp b(2, 1);
    b.SetRow(0, {10, 20, 30, 200, 100, 0});  // blue, green, red
    EXPECT_EQ(b.Pixel(0, 0), QColor(30, 20, 10));
    // Each channel becomes the mean of itself and the tint, taken in blue, green, red order: (10 +
    // 70) / 2 = 40 and (200 + 70) / 2 = 135. GetRow gives back the 6 pixel bytes without the
    // padding.
    b.BlendWith(QColor(50, 60, 70));
    EXPECT_EQ(b.GetRow(0), (std::vector<unsigned char>{40, 40, 40, 135, 80, 25}));
}

TEST(EffectBmp, NoiseOnBlackBrightensByAtMost14) {
    QImage black(40, 40, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill is what makes every byte start at 0.
    black.fill(Qt::black);
    TEffectBmp b(black);
    b.AddNoise(30);
    int most = 0, zeros = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (unsigned char c : b.GetRow(y)) {
            most = std::max<int>(most, c);
            zeros += c == 0;
        }
    EXPECT_EQ(most, 14);  // 4800 draws: the top value comes up
    // The 4800 bytes are 40 x 40 pixels of 3 channels; a bound of 2000 rather than 2400 leaves
    // room for chance.
    EXPECT_GT(zeros, 2000);  // about half the draws fall below 0 and clamp
}

TEST(EffectPanel, EllipseBevelMeetsAtItsPoints) {
    // The two points mirror each other through the centre: their coordinates add up to the width
    // and the height, here 100 and 60.
    const auto [p1, p2] = EllipseBevelPoints(QRect(0, 0, 100, 60));
    EXPECT_EQ(p1, QPoint(3, 37));
    EXPECT_EQ(p2, QPoint(97, 23));
    const auto [q1, q2] = EllipseBevelPoints(QRect(0, 0, 60, 100));
    EXPECT_EQ(q1, QPoint(3, 97));
    EXPECT_EQ(q2, QPoint(57, 3));

    QWidget parent;
    parent.resize(140, 100);
    parent.setStyleSheet("background: white");
    TepEffectRndPanel panel(&parent);
    panel.setGeometry(10, 10, 100, 60);
    panel.BevelWidth = 2;
    panel.setBevelInnerColor(Qt::red);
    panel.setBevelOuterColor(Qt::blue);
    parent.show();
    const QImage shot = panel.grab().toImage();
    // Runs after the shot is taken, so the caption cannot disturb the pixels checked below.
    if (const char* dir = std::getenv("KAVREL_SHOT_DIR")) {
        panel.Caption = "效果面板";
        parent.grab().save(QString::fromLocal8Bit(dir) + "/effect_panel.png");
    }
    // raised: the upper-left arc in the inner colour, the lower-right one in the outer colour
    EXPECT_EQ(QColor(shot.pixel(50, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(50, 59)), QColor(Qt::blue));
    // The leftmost pixel, at y 30, lies above the left meeting point at y 37, so it is still red;
    // the rightmost lies below the one at y 23, so it is already blue.
    EXPECT_EQ(QColor(shot.pixel(0, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(99, 30)), QColor(Qt::blue));
    EXPECT_FALSE(panel.ShapeRegion().contains(QPoint(1, 1)));  // the corner lies outside
}

TEST(EffectPanel, RoundedRectangleWithoutRadiusHasSquareCorners) {
    TepEffectRndPanel panel;
    panel.setPanelKind(pkRndRect);
    panel.setRadius(20);
    EXPECT_FALSE(panel.ShapeRegion().contains(QPoint(2, 2)));
    panel.setRadius(0);
    EXPECT_TRUE(panel.ShapeRegion().contains(QPoint(1, 1)));
    EXPECT_TRUE(panel.ShapeRegion().contains(QPoint(98, 98)));
    // Even with square corners the shape starts one pixel in from the edge.
    EXPECT_FALSE(panel.ShapeRegion().contains(QPoint(0, 0)));
}

TEST(EffectPanel, TintedBackgroundIsWhatLiesBehind) {
    QWidget parent;
    parent.resize(120, 120);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(200, 100, 0));
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    TepEffectRndPanel panel(&parent);
    panel.setGeometry(10, 10, 100, 100);
    panel.Color = QColor(0, 100, 200);
    panel.BevelOuter = bvNone;
    panel.setMiddleTransparent(true);
    parent.show();
    // Grabbing renders the panel at once, without waiting for the event loop, before its
    // background is read.
    panel.grab();
    // Halfway between the parent's (200, 100, 0) and the panel's (0, 100, 200).
    EXPECT_EQ(QColor(panel.Background().pixel(50, 50)), QColor(100, 100, 100));
}

}  // namespace
}  // namespace test_effectpanel
