/*
 * Works out where a window opens and moves it there when it is first shown. An application-wide
 * event filter catches the show and calls PlaceWindow, which collects sizes, frame and screen into
 * a TWindowPlacement. OpeningGeometry then does the arithmetic without touching any widget. MDI
 * frames take the same path, with the area's viewport in place of the screen.
 */
#include "foundation/ui/windowplacement.h"

#include "foundation/ui/basewindows.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

namespace {

const char* const kPlaced = "kavrelPlaced";

QMargins knownFrame(const QWidget* w) {
    // Each margin is the gap between the client and frame rectangles, so all four are zero while
    // the window has no frame.
    const QRect g = w->geometry(), f = w->frameGeometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// A window's frame is known once the window manager has framed it; before its first show take the
// frame of another framed window of the program, or a usual title bar and border.
QMargins frameOf(const QWidget* w) {
    QMargins m = knownFrame(w);
    if (!m.isNull() || (w->windowFlags() & Qt::FramelessWindowHint)) return m;
    // These platforms draw no window frames, so zero margins are the true answer there.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return m;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isVisible() || (other->windowFlags() & Qt::FramelessWindowHint)) continue;
        m = knownFrame(other);
        if (!m.isNull()) return m;
    }
    return QMargins(4, 30, 4, 4);
}

// Popups, tool windows, tooltips and splash screens fall to the default and keep their own
// positions.
bool placedByRule(const QWidget* w) {
    switch (w->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
            return true;
        default:
            return false;
    }
}

void placeMdiFrame(QMdiSubWindow* sub) {
    QMdiArea* mdi = sub->mdiArea();
    if (!mdi || (sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) return;
    // The frame margins stay zero because an MDI subwindow draws its title bar inside its own
    // geometry.
    TWindowPlacement p;
    p.area = mdi->viewport()->rect();
    if (p.area.width() < 100 || p.area.height() < 100) return;  // the frame window is not laid out yet
    p.size = sub->size();
    p.hint = sub->sizeHint();
    p.minimum = sub->minimumSize();
    p.maximum = sub->maximumSize();
    // The area's own placer has always moved a new frame: the frame is centred whatever it did.
    sub->setGeometry(OpeningGeometry(p));
}

class PlacementFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() && !qobject_cast<QMdiSubWindow*>(w)) return false;
        if (w->property(kPlaced).toBool()) return false;
        // Marked before placing, so a window that is hidden and shown again keeps the position it
        // had.
        w->setProperty(kPlaced, true);
        PlaceWindow(w);
        return false;
    }
};

}  // namespace

// Area 800 × 600 at the origin, frame 4, 30, 4, 4: the room is 792 × 566. A size of 400 × 300 with
// a hint of 500 × 350 becomes 500 × 350, its frame 508 × 384 centred at 146, 108, and the client
// starts at 150, 138.
QRect OpeningGeometry(const TWindowPlacement& p) {
    const QSize room = p.area.size().shrunkBy(p.frame).expandedTo(QSize(1, 1));
    QSize size = p.size;
    if (p.hint.isValid()) size = size.expandedTo(p.hint);
    size = size.boundedTo(room);
    // Applied after the cut to the room, so a minimum may exceed it; the maximum comes last and
    // wins over both.
    if (p.minimum.isValid()) size = size.expandedTo(p.minimum);
    if (p.maximum.isValid()) size = size.boundedTo(p.maximum);
    QRect frame(QPoint(), size.grownBy(p.frame));
    if (p.moved)
        frame.moveTopLeft(p.framePos);
    else
        frame.moveCenter(p.over.isNull() ? p.area.center() : p.over.center());
    // Inside the area; where it cannot be, its top-left corner (the title bar) stays in.
    if (frame.right() > p.area.right()) frame.moveRight(p.area.right());
    if (frame.bottom() > p.area.bottom()) frame.moveBottom(p.area.bottom());
    // Left and top come last: a frame 900 wide in an area 800 wide is first pulled to -100, then
    // back to 0.
    if (frame.left() < p.area.left()) frame.moveLeft(p.area.left());
    if (frame.top() < p.area.top()) frame.moveTop(p.area.top());
    return frame.marginsRemoved(p.frame);
}

void PlaceWindow(QWidget* w) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        placeMdiFrame(sub);
        return;
    }
    if (!w->isWindow() || !placedByRule(w) || (w->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized))) return;
    QWidget* over = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    // A hidden or minimised owner gives no useful centre, so the window falls back to its own
    // screen.
    if (over && (!over->isVisible() || over->isMinimized())) over = nullptr;
    QScreen* screen = over ? over->screen() : w->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (w->windowState() & Qt::WindowMaximized) {
        // Where nothing maximises it (no window manager), the window's own geometry is all it gets.
        w->setGeometry(area.marginsRemoved(knownFrame(w)));
        return;
    }
    const QMargins frame = frameOf(w);
    TWindowPlacement p;
    p.area = area;
    p.frame = frame;
    p.size = w->size();
    p.hint = w->sizeHint();
    p.minimum = w->minimumSize();
    p.maximum = w->maximumSize();
    if (over) p.over = over->frameGeometry();
    // Qt sets this attribute when code calls move() or setGeometry(), and pos() of a top-level
    // window is the frame's corner.
    p.moved = w->testAttribute(Qt::WA_Moved);
    p.framePos = w->pos();
    const QRect g = OpeningGeometry(p);
    w->resize(g.size());
    // move() takes the frame's corner while the result is the client's, hence the subtraction:
    // 150, 138 goes back to 146, 108.
    w->move(g.topLeft() - QPoint(frame.left(), frame.top()));
}

void InstallWindowPlacement() {
    static QPointer<PlacementFilter> filter;
    if (filter || !qApp) return;
    filter = new PlacementFilter(qApp);
    qApp->installEventFilter(filter);
}

// The dialog needs its final width beforehand, as half of it is subtracted here. A centre at 600
// and a width of 400 give x = 400. The move also marks the dialog as moved, so the placement at
// its first show keeps this spot unless it leaves the work area.
void PlaceAtDesignedTop(QWidget* dialog, int designedTop, const QWidget* over) {
    QWidget* main = FindMainWindow();
    if (main && !main->isVisible()) main = nullptr;
    QRect desk;
    if (main) {
        desk = main->frameGeometry();
    } else if (QScreen* s = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen()) {
        desk = s->availableGeometry();
    }
    const QWidget* across = over && over->isVisible() ? over : main;
    const int centre = across ? across->mapToGlobal(across->rect().center()).x() : desk.center().x();
    dialog->move(centre - dialog->width() / 2, desk.top() + designedTop);
}
