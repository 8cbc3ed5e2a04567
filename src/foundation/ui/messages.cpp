/*
 * Shows failures, notices and questions in modal windows, or answers them without a person while
 * the dialog hook is on. A show or ask function describes its call in a Shown record and passes it
 * to HookAnswers: true ends the call with no window, false leads to a real dialog run through
 * RunModal. Queued answers, queued drivers and the records are lists shared by these functions,
 * and activate clears them, so tests push answers and drivers after it. ReportError can write the
 * text to a file instead of opening a box.
 */
#include "foundation/ui/messages.h"

#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messagewindow.h"
#include "foundation/ui/plainquestion.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

namespace {
// Answers and drivers are taken from the front, so they are used in the order they were pushed.
// The list of shown calls grows until clear empties it.
bool g_hookActive = false;
QList<QVariant> g_answers;
QList<DialogHook::Shown> g_shown;
QList<DialogHook::Driver> g_drivers;

const QString kProductName = QStringLiteral("Kavrel");

// True when the application object is not a QApplication, or when there is none. Widgets cannot be
// built then, so HookAnswers has to stop a call before its dialog is constructed.
bool headless() { return !qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Waits (at most a second) until the window can take keys, so a driver's key presses reach it.
void waitUntilActive(QDialog* d) {
    d->activateWindow();
    QElapsedTimer t;
    t.start();
    // Handles events in short slices, because the activation arrives as an event. A window that is
    // hidden meanwhile ends the wait at once.
    while (d->isVisible() && !d->isActiveWindow() && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QMessageBox::Icon boxIcon(int kind) {
    switch (kind) {
        case IconWarning:
            return QMessageBox::Warning;
        case IconError:
            return QMessageBox::Critical;
        case IconInformation:
            return QMessageBox::Information;
        case IconQuestion:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

// Keeps 0 to 3 and turns any other kind into IconNone, in step with the default branch of boxIcon:
// kind 7 shows no icon and is recorded as -1.
int recordedIcon(int kind) { return kind >= IconWarning && kind <= IconQuestion ? kind : IconNone; }
}  // namespace

namespace DialogHook {
// Starts from empty lists, so nothing left by an earlier test answers a dialog of this one.
void activate() {
    g_hookActive = true;
    clear();
}
void deactivate() {
    g_hookActive = false;
    clear();
}
bool active() { return g_hookActive; }
void pushAnswer(const QVariant& answer) { g_answers.append(answer); }
// The empty check comes first because takeFirst needs an element. The invalid QVariant tells the
// caller that no answer was queued.
QVariant takeAnswer() { return g_answers.isEmpty() ? QVariant() : g_answers.takeFirst(); }
void pushDriver(Driver driver) { g_drivers.append(std::move(driver)); }
bool hasDriver() { return !g_drivers.isEmpty(); }
void record(const Shown& s) { g_shown.append(s); }
QList<Shown> shown() { return g_shown; }
void clear() {
    g_answers.clear();
    g_shown.clear();
    g_drivers.clear();
}
}  // namespace DialogHook

bool HookAnswers(const DialogHook::Shown& call) {
    // Comes before the driver check: without a widget application the call counts as answered even
    // when a driver is queued, since no window could be built for it.
    if (headless()) {
        if (g_hookActive)
            DialogHook::record(call);
        else
            qWarning().noquote() << call.title << call.text << call.detail;
        return true;
    }
    if (!g_hookActive) return false;
    // A driven call is recorded too. With one driver queued this returns false, the caller builds
    // its window, and RunModal then takes that driver.
    DialogHook::record(call);
    return g_drivers.isEmpty();
}

int RunModal(QDialog& dialog) {
    if (g_hookActive && !g_drivers.isEmpty()) {
        // Taken off the queue before the dialog runs, so a second dialog opened by this driver
        // finds the next driver and not the same one again.
        DialogHook::Driver driver = g_drivers.takeFirst();
        QPointer<QDialog> guard(&dialog);
        // exec blocks, so the driver is started by a zero timer that fires inside the event loop
        // of exec. With the dialog as its context, the timer is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, &dialog, [driver, guard] {
            waitUntilActive(guard.data());
            driver(guard.data());
            // The driver may have closed or even deleted the dialog, so the guard is tested again.
            // One still open is rejected, which lets exec return.
            if (guard && guard->isVisible()) guard->done(QDialog::Rejected);
        });
    }
    return dialog.exec();
}

int RunModalAndDelete(QDialog* dialog) {
    if (!dialog) return QDialog::Rejected;
    QPointer<QDialog> guard(dialog);
    const int rc = RunModal(*dialog);
    // The guard is null when the dialog has already deleted itself, and deleting a null pointer
    // does nothing.
    delete guard.data();
    return rc;
}

// what() carries the message as UTF-8, while message() keeps the QString for callers that show it.
EFileWriteError::EFileWriteError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString DetailMessageShortText(const QString& message) {
    if (!message.contains(u'*')) return message;
    const qsizetype colon = message.indexOf(u':');
    const qsizetype star = message.indexOf(u'*');
    // A colon counts only before the star. "ERR:abc*def" has its colon at 3 and its star at 7, so
    // mid(4, 3) gives "abc"; "a*b:c" starts at 0 and gives "a".
    const qsizetype from = (colon >= 0 && colon < star) ? colon + 1 : 0;
    return message.mid(from, star - from);
}

int ShowMessageWindow(const QString& title, const QString& shortText, const QString& detailText) {
    // Resolved before the hook is asked, so a recorded call has the caption the window would show.
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    if (HookAnswers({QStringLiteral("detail"), caption, shortText, detailText, IconError})) return 0;
    TfrmMessage dlg;
    dlg.SetMessage(caption, shortText, detailText);
    RunModal(dlg);
    return 0;
}

int ShowDetailMessage(const QString& title, const QString& message, const QString& detail) {
    // The detail repeats the whole message because the short text may be only a part of it.
    return ShowMessageWindow(title, DetailMessageShortText(message),
                             message + QStringLiteral("\r\n") + detail);
}

void ShowCaptionedBox(const QString& caption, const QString& text, int kind) {
    if (HookAnswers({QStringLiteral("box"), caption, text, QString(), recordedIcon(kind)})) return;
    QMessageBox box(boxIcon(kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* ok = box.addButton(QStringLiteral("确定(&Q)"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    // The one button is both default and escape button, so Enter, Esc and closing the window end
    // the box the same way.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    RunModal(box);
}

void ShowTypedBox(const QString& text, int kind) { ShowCaptionedBox(kProductName, text, kind); }
// The kinds 0, 1 and 2 are IconWarning, IconError and IconInformation, which boxIcon turns into Qt
// icons.
void ShowWarningBox(const QString& text) { ShowTypedBox(text, 0); }
void ShowErrorBox(const QString& text) { ShowTypedBox(text, 1); }
void ShowInfoBox(const QString& text) { ShowTypedBox(text, 2); }

namespace {
// Common body of the four Ask functions. defaultYes picks the button Enter presses, okCancel
// changes captions, roles and object names, and withIcon also decides the icon that is recorded.
bool askYesNo(const QString& text, const QString& caption, bool defaultYes, bool okCancel = false, bool withIcon = true) {
    if (HookAnswers({QStringLiteral("question"), caption, text, QString(), withIcon ? IconQuestion : IconNone})) {
        // An empty queue gives an invalid answer and so No, which is also what a program without
        // widgets gets when nothing was pushed.
        const QVariant a = DialogHook::takeAnswer();
        return a.isValid() && a.toBool();
    }
    QMessageBox box(withIcon ? QMessageBox::Question : QMessageBox::NoIcon, caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* yes = okCancel ? box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole)
                                : box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = okCancel ? box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole)
                               : box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    yes->setObjectName(QLatin1String(okCancel ? "btnOK" : "btnYes"));
    no->setObjectName(QLatin1String(okCancel ? "btnCancel" : "btnNo"));
    box.setDefaultButton(defaultYes ? yes : no);
    box.setEscapeButton(no);
    RunModal(box);
    // Compares the clicked button instead of the result of exec, whose value is not meaningful for
    // buttons added by hand. Esc, or a driver that leaves the box open, gives false.
    return box.clickedButton() == yes;
}
}  // namespace

bool AskYesNo(const QString& text, const QString& caption) { return askYesNo(text, caption, true); }
bool AskYesNoWithoutIcon(const QString& text, const QString& caption) {
    return askYesNo(text, caption, true, false, false);
}
bool AskYesNoDefaultNo(const QString& text, const QString& caption, bool withIcon) {
    return askYesNo(text, caption, false, false, withIcon);
}
bool AskOkCancel(const QString& text, const QString& caption) { return askYesNo(text, caption, true, true); }

// The name changes once a second, so two reports within one second in the same folder share a file
// name and the later one replaces the earlier.
QString ErrorFileName(const QDateTime& at) {
    return QStringLiteral("error_") + at.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt");
}

void ReportError(const QString& text, const QString& mode) {
    if (mode == QLatin1String("0")) {
        ShowWarningBox(text);
        return;
    }
    if (mode != QLatin1String("1")) return;
    // Without a current folder (it was removed) the path would fall back to the file-system root.
    const QString folder = QDir::currentPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EFileWriteError(QStringLiteral("无法写入错误文件：当前文件夹不存在"));
    const QString path = QDir(folder).filePath(ErrorFileName(AppClock::now()));
    // QSaveFile writes to a temporary file and puts it under the real name in commit. If a step
    // fails, a file already there stays as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFileWriteError(
            QStringLiteral("无法写入文件%1：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    f.write(gbk::encode(text) + "\r\n");
    // A failed write also shows up here, since commit returns false after a write error.
    if (!f.commit())
        throw EFileWriteError(
            QStringLiteral("无法写入文件%1：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

void ShowDbError(const QString& title, const QString& message, const QString& errorText) {
    // Only the short text is reduced; the detail keeps message and error text in full, so nothing
    // of the database error is lost.
    ShowMessageWindow(title, DbErrorShortText(message, errorText), message + QStringLiteral("\r\n") + errorText);
}
