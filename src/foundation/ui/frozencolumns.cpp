/*
 * Lays a second table view over the left edge of a grid so that its leading columns stay visible.
 * The overlay borrows the grid's model, selection model and delegate, so it holds no data of its
 * own. Signals carry over section sizes and scroll positions, while an event filter on the grid
 * and its viewport calls Sync, which brings the rest into line. Sync may run very often, so it
 * compares before most writes and guards against being re-entered.
 */
#include "foundation/ui/frozencolumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

TFrozenColumns::TFrozenColumns(QTableView* grid, int count) : QObject(grid), grid_(grid), count_(count) {
    view_ = new QTableView(grid);
    view_->setObjectName(grid->objectName() + QStringLiteral("_Fixed"));
    view_->setFocusPolicy(Qt::NoFocus);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Viewport and overlay are siblings inside the grid; without this order the scrolling cells
    // could be painted above the fixed ones.
    grid->viewport()->stackUnder(view_);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Sync(); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { Sync(); });
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { view_->setRowHeight(row, size); });
    // The two views drive each other without looping, because setValue emits valueChanged only
    // when the value really changes.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(), &QScrollBar::setValue);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    // a click or double-click in the fixed part acts as in the grid
    connect(view_, &QAbstractItemView::doubleClicked, grid, &QAbstractItemView::doubleClicked);
    connect(view_, &QAbstractItemView::clicked, grid, [this] { grid_->setFocus(); });
    Sync();
}

// The overlay is also a child of the grid, which may delete it first; the QPointer is then null
// and the delete does nothing.
TFrozenColumns::~TFrozenColumns() { delete view_.data(); }

bool TFrozenColumns::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type t = event->type();
    // A new model or a hidden column has no connection above, so repaints and layout events are
    // used to notice it.
    if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::LayoutRequest || t == QEvent::Paint) Sync();
    return false;
}

void TFrozenColumns::Sync() {
    if (syncing_ || !view_) return;
    syncing_ = true;
    // The model goes first: setModel gives the view a fresh selection model, which the next step
    // replaces with the grid's own.
    if (view_->model() != grid_->model()) view_->setModel(grid_->model());
    if (view_->selectionModel() != grid_->selectionModel()) view_->setSelectionModel(grid_->selectionModel());
    if (view_->itemDelegate() != grid_->itemDelegate()) view_->setItemDelegate(grid_->itemDelegate());
    view_->setSelectionBehavior(grid_->selectionBehavior());
    view_->verticalHeader()->setDefaultSectionSize(grid_->verticalHeader()->defaultSectionSize());
    view_->horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
    int width = 0;
    const int columns = grid_->model() ? grid_->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        const bool shown = c < count_ && !grid_->isColumnHidden(c);
        // Equality here means the two disagree, since one side says hidden and the other shown.
        if (view_->isColumnHidden(c) == shown) view_->setColumnHidden(c, !shown);
        if (shown) {
            if (view_->columnWidth(c) != grid_->columnWidth(c)) view_->setColumnWidth(c, grid_->columnWidth(c));
            width += grid_->columnWidth(c);
        }
    }
    const QRect port = grid_->viewport()->geometry();
    // The overlay starts one header height above the viewport to cover the header too. With fixed
    // columns of 60 and 80 in a viewport 500 wide, it is 140 wide; in one 100 wide, it is cut to
    // 100.
    const QRect place(port.left(), port.top() - grid_->horizontalHeader()->height(), std::min(width, port.width()),
                      port.height() + grid_->horizontalHeader()->height());
    if (view_->geometry() != place) view_->setGeometry(place);
    // With no column beyond the fixed ones there is nothing to scroll past, so the overlay stays
    // hidden.
    view_->setVisible(width > 0 && columns > count_);
    view_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
    syncing_ = false;
}
