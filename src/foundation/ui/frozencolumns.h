#pragma once
// The grid's first `count` columns stay in place while it scrolls sideways: a view of the same
// rows, selection and cell painting laid over the grid's left edge, showing only those columns.
// Deleting the object takes the overlay away again.
#include <QObject>
#include <QPointer>

class QEvent;
class QTableView;

class TFrozenColumns : public QObject {
    Q_OBJECT
public:
    TFrozenColumns(QTableView* grid, int count);
    ~TFrozenColumns() override;
    QTableView* View() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Sync();
    QTableView* grid_;
    QPointer<QTableView> view_;
    int count_;
    bool syncing_ = false;
};
