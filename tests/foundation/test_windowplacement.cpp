// Windows open whole: at least their laid-out size, inside the work area, centred on their parent
// or the work area; MDI frames likewise inside their area; the program's own icon on all of them.
#include "foundation/ui/programicon.h"
#include "foundation/ui/windowplacement.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_windowplacement {

namespace {

QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A dialog whose layout asks for `laidOut`.
class LaidOutDialog : public QDialog {
public:
    LaidOutDialog(QSize laidOut, QWidget* parent = nullptr) : QDialog(parent) {
        auto* layout = new QVBoxLayout(this);
        auto* body = new QLabel(QStringLiteral("内容"), this);
        body->setMinimumSize(40, 30);
        body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        layout->addWidget(body);
        laidOut_ = laidOut;
    }
    QSize sizeHint() const override { return laidOut_; }

private:
    QSize laidOut_;
};

bool within(const QRect& inner, const QRect& outer) { return outer.contains(inner); }

}  // namespace

TEST(WindowPlacement, OpeningGeometryKeepsTheWindowWholeInItsArea) {
    const QRect area(0, 0, 1366, 738);
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        const char* name;
        QSize size, hint;
        QRect over;
        bool moved;
        QPoint framePos;
        QRect expected;
    } cases[] = {
        // a dialog set smaller than its layout grows to it, centred on its (smaller) parent
        {"grows to its layout", {602, 386}, {900, 420}, QRect(483, 269, 400, 200), false, {}, QRect(233, 172, 900, 420)},
        // larger than the work area: the area less the frame, at its top-left corner
        {"capped to the area", {800, 600}, {2000, 1500}, QRect(), false, {}, QRect(4, 30, 1358, 704)},
        // no parent: the centre of the work area
        {"centred on the area", {640, 420}, {640, 420}, QRect(), false, {}, QRect(363, 172, 640, 420)},
        // placed by its code inside the area: where it was put
        {"placed stays", {640, 420}, {}, QRect(), true, {363, 220}, QRect(367, 250, 640, 420)},
        // placed off the area (the left edge of a narrow desk, far below): pulled in whole
        {"placed pulled in", {640, 420}, {}, QRect(), true, {-200, 500}, QRect(4, 314, 640, 420)},
        // a parent at the area's edge: centred on it as far as the area lets it
        {"parent at the edge", {640, 420}, {}, QRect(1200, 0, 166, 100), false, {}, QRect(722, 30, 640, 420)},
    };
    for (const Case& c : cases) {
        TWindowPlacement p;
        p.area = area;
        p.frame = frame;
        p.size = c.size;
        p.hint = c.hint;
        p.maximum = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        p.over = c.over;
        p.moved = c.moved;
        p.framePos = c.framePos;
        const QRect g = OpeningGeometry(p);
        EXPECT_EQ(g, c.expected) << c.name;
        EXPECT_TRUE(within(g.marginsAdded(frame), area)) << c.name;
    }
}

// The payment dialog's case: larger than the window that opens it, and a dialog of a layout bigger
// than the screen; each opens whole, the first centred on its parent.
TEST(WindowPlacement, ADialogLargerThanItsParentOpensCentredAndWhole) {
    const QRect area = workArea();
    QWidget parent;
    parent.resize(300, 200);
    parent.move(area.center() - QPoint(150, 100) + QPoint(60, 40));  // off the centre of the area
    parent.show();

    LaidOutDialog dlg(QSize(500, 400), &parent);
    dlg.resize(200, 100);  // set smaller than its layout, as a window laid out for 800 x 600
    dlg.show();
    EXPECT_GE(dlg.width(), 500);
    EXPECT_GE(dlg.height(), 400);
    EXPECT_TRUE(within(dlg.frameGeometry(), area)) << "unclipped";
    EXPECT_LE(std::abs(dlg.frameGeometry().center().x() - parent.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(dlg.frameGeometry().center().y() - parent.frameGeometry().center().y()), 1);
    dlg.hide();

    LaidOutDialog huge(area.size() * 2);
    huge.move(-500, -500);  // and placed off the screen by its code
    huge.show();
    EXPECT_TRUE(within(huge.frameGeometry(), area)) << "capped to the work area";
    EXPECT_EQ(huge.frameGeometry().size(), area.size())
        << "as large as the work area allows";
}

// A frame in the MDI area opens at its window's laid-out size, inside the area and centred.
TEST(WindowPlacement, MdiFramesOpenWholeInTheirArea) {
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(700, 500);
    main.show();
    auto* w = new LaidOutDialog(QSize(420, 260));
    w->setWindowFlags(Qt::Widget);
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->resize(120, 80);
    sub->show();
    const QRect viewport = area->viewport()->rect();
    EXPECT_TRUE(viewport.contains(sub->geometry())) << "inside the area";
    EXPECT_GE(w->width(), 420);
    EXPECT_GE(w->height(), 260);
    EXPECT_LE(std::abs(sub->geometry().center().x() - viewport.center().x()), 1);
    EXPECT_LE(std::abs(sub->geometry().center().y() - viewport.center().y()), 1);

}

TEST(ProgramIcon, TheProgramsCrossOnEveryWindowAndFrame) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull()) << "the icon is in the program's resources";
    const QImage img = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(32, 32), QColor(Qt::white)) << "the cross";
    EXPECT_EQ(img.pixelColor(14, 14).green() > img.pixelColor(14, 14).red() + 60, true) << "on the clinic's colour";
    EXPECT_EQ(QApplication::windowIcon().cacheKey(), icon.cacheKey()) << "the application's icon";
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    QMdiSubWindow* sub = area->addSubWindow(new QLabel(QStringLiteral("子窗体")));
    QDialog dlg;
    for (QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(sub), static_cast<QWidget*>(&dlg)})
        EXPECT_EQ(w->windowIcon().cacheKey(), icon.cacheKey()) << w->metaObject()->className();
}

}  // namespace test_windowplacement
