#pragma once
// Windows open whole. The windows were laid out for an 800 × 600 desk; on any screen a window or
// dialog opens at least at its laid-out size and never larger than the work area (the screen's
// available geometry), centred on the window it belongs to or on the work area. One its code has
// placed stays there, pulled inside the work area. A window that opens maximised fills the work
// area also where no window manager maximises it, and a frame in the MDI area opens whole inside
// the area, centred.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

struct TWindowPlacement {
    QRect area;            // where the window must fit: the work area, or an MDI area's viewport
    QMargins frame;        // the window frame around the client area
    QSize size;            // client size as set
    QSize hint;            // the layout's size (invalid: no layout)
    QSize minimum, maximum;
    QRect over;            // frame of the window to centre on; null: centre on the area
    bool moved = false;    // the code placed the window itself
    QPoint framePos;       // where it placed the frame
};

// The client geometry the window opens at.
QRect OpeningGeometry(const TWindowPlacement& p);

// Applies the rule to a top-level window or an MDI frame now.
void PlaceWindow(QWidget* window);
// Applies it to every window as it is first shown, program-wide.
void InstallWindowPlacement();

// A dialog placed for the 800 × 600 desk at a designed top: that far below the main window's top
// (the work area's without one), centred across `over` (the main window when null).
void PlaceAtDesignedTop(QWidget* dialog, int designedTop, const QWidget* over = nullptr);
