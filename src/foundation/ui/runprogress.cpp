/*
 * Installs a waiter on the connection that spins a local event loop until the server's socket is
 * readable. The dialog appears only once the run has outlasted kShowAfterMs, and then stays for
 * later statements until the destructor. Cancelling only sends a request; the wait itself still
 * ends with the server's answer.
 */
#include "foundation/ui/runprogress.h"

#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Esc and the close box cancel as the button does; the dialog stays until the run has ended.
class RunDialog : public QDialog {
public:
    RunDialog(QWidget* parent, TRunProgress* owner) : QDialog(parent), owner_(owner) {}
    // Doesn't call QDialog::reject, which would hide the dialog while the statement is still
    // running.
    void reject() override { owner_->Cancel(); }

private:
    TRunProgress* owner_;
};
}  // namespace

TRunProgress::TRunProgress(DbConnection& connection, QWidget* parent, QString text)
    : connection_(connection), parent_(parent), text_(std::move(text)) {
    started_.start();
    connection_.setWaiter([this](int socket) { Wait(socket); });
}

TRunProgress::~TRunProgress() {
    // The waiter captures this, so it is removed before the object goes.
    connection_.setWaiter({});
    delete dialog_;
}

bool TRunProgress::IsCancel(const EDatabaseError& e) { return e.sqlState() == QLatin1String("57014"); }

void TRunProgress::Cancel() {
    // A second click or Esc sends no further request. Label and button are null until Show has
    // run.
    if (cancelled_) return;
    cancelled_ = true;
    if (label_) label_->setText(QStringLiteral("正在取消统计……"));
    if (cancel_) cancel_->setEnabled(false);
    connection_.requestCancel();
}

void TRunProgress::Show() {
    dialog_ = new RunDialog(parent_, this);
    dialog_->setObjectName(QStringLiteral("frmRunProgress"));
    dialog_->setWindowTitle(QStringLiteral("提示"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    auto* box = new QVBoxLayout(dialog_);
    label_ = new QLabel(text_, dialog_);
    label_->setObjectName(QStringLiteral("lblRunProgress"));
    box->addWidget(label_);
    auto* bar = new QProgressBar(dialog_);
    bar->setRange(0, 0);  // no measure of how far: it only moves
    bar->setTextVisible(false);
    box->addWidget(bar);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("取消(&C)"), dialog_);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel_, &QPushButton::clicked, dialog_, [this] { Cancel(); });
    row->addWidget(cancel_);
    box->addLayout(row);
    dialog_->setMinimumWidth(300);
    dialog_->show();
}

void TRunProgress::Wait(int socket) {
    QEventLoop loop;
    bool ready = false;
    QSocketNotifier readable(socket, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    if (!dialog_) {
        // the first moment without the dialog: a quick run shows nothing, and no click starts
        // anything meanwhile (the clicks wait for the run's end)
        const qint64 left = kShowAfterMs - started_.elapsed();
        if (left > 0) {
            QTimer later;
            later.setSingleShot(true);
            QObject::connect(&later, &QTimer::timeout, &loop, &QEventLoop::quit);
            later.start(static_cast<int>(left));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            // The loop ended either by data or by the timer; only the timer leads on to the
            // dialog.
            if (ready) return;
        }
        Show();
    }
    // User input is let in here so that the cancel button works; the application-modal dialog
    // blocks the other windows.
    loop.exec();
}
