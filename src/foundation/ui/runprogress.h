#pragma once
// The progress dialog of a long report run: while a TRunProgress lives, the statements of its
// connection wait for the server in the program's event loop instead of freezing the screen. Once a
// run has taken a moment a modal dialog ("frmRunProgress") shows it; its "取消(&C)" (or Esc, or the
// close box) asks the server to stop the running statement, which then fails with the server's
// cancel, so the run's unit is rolled back and nothing of it stays.
#include "foundation/db/datamodule.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

class TRunProgress {
public:
    TRunProgress(DbConnection& connection, QWidget* parent, QString text = QStringLiteral("正在统计，请稍候……"));
    ~TRunProgress();
    TRunProgress(const TRunProgress&) = delete;
    TRunProgress& operator=(const TRunProgress&) = delete;

    // The operator asked to cancel (the run may still have finished before the server stopped it).
    bool Cancelled() const { return cancelled_; }
    // What the dialog does on its cancel: the server's cancel request for the running statement.
    void Cancel();
    // The failure a cancelled statement ends with.
    static bool IsCancel(const EDatabaseError& e);
    // How long a run waits before the dialog shows (a quick run shows none).
    static constexpr int kShowAfterMs = 400;

private:
    void Wait(int socket);
    void Show();
    DbConnection& connection_;
    QPointer<QWidget> parent_;
    QString text_;
    QElapsedTimer started_;
    QDialog* dialog_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelled_ = false;
    // the wait is inside the user's action: the idle guard leaves the window's unit alone
    TfrmDB::ModalFlow flow_;
};
