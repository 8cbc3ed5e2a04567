#pragma once
// The column chooser of a report grid: a dialog lists the hidden columns on the left and the shown
// ones on the right by their titles; the grid then shows exactly the columns on the right, in the
// grid's own order.
#include <QObject>
#include <QPointer>
#include <QStringList>

class QDialog;
class QListWidget;
class QPushButton;
class TDBGridEh;

class TDBgridEhAgent : public QObject {
    Q_OBJECT
public:
    explicit TDBgridEhAgent(QObject* owner = nullptr);
    ~TDBgridEhAgent() override;

    TDBGridEh* Source() const { return source_; }
    void setSource(TDBGridEh* grid) { source_ = grid; }

    // Builds the dialog (hidden) and takes the titles, fields and widths of the grid's columns.
    void AgentCreate();
    // Rebuilds the dialog, lists hidden and shown columns, runs it modally and frees it.
    void ShowColumnSetup();

    // The dialog while it exists (for the windows' tests).
    QDialog* Dialog() const { return dialog_; }
    QListWidget* LeftList() const { return left_; }
    QListWidget* RightList() const { return right_; }

    // The moves of the four buttons: selected or all captions from one list to the other.
    static void MoveSelected(QListWidget* from, QListWidget* to);
    static void MoveAll(QListWidget* from, QListWidget* to);

private:
    void Confirm();

    QPointer<TDBGridEh> source_;
    QDialog* dialog_ = nullptr;
    QListWidget* left_ = nullptr;
    QListWidget* right_ = nullptr;
    QStringList captions_, fields_, widths_;
    int columnCount_ = 0;
    bool filled_ = false;
};
