/*
 * Shows messages and yes/no questions as modal Qt boxes, or records them and returns at once when
 * the hook is active or the process has no QApplication. ShowDetailMessage shortens its text and
 * goes on to ShowMessageWindow, and the typed boxes all end in ShowCaptionedBox. The hook's
 * switch, queued answers and recorded dialogs are file-wide variables shared by all these
 * functions.
 */
#include "foundation/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace {
bool g_hookActive = false;
QList<QVariant> g_answers;
QList<DialogHook::Shown> g_shown;

const QString kProductName = QStringLiteral("Kavrel");

// Also true when no application object exists yet, since the cast of a null pointer gives null.
// Widgets cannot be created in either case.
bool headless() { return !qobject_cast<QApplication*>(QCoreApplication::instance()); }
}  // namespace

namespace DialogHook {
void activate() {
    g_hookActive = true;
    // Drops answers queued earlier, so pushAnswer has to come after activate.
    clear();
}
void deactivate() {
    g_hookActive = false;
    clear();
}
bool active() { return g_hookActive; }
void pushAnswer(const QVariant& answer) { g_answers.append(answer); }
QVariant takeAnswer() { return g_answers.isEmpty() ? QVariant() : g_answers.takeFirst(); }
void record(const Shown& s) { g_shown.append(s); }
QList<Shown> shown() { return g_shown; }
void clear() {
    g_answers.clear();
    g_shown.clear();
}
}  // namespace DialogHook

int ShowMessageWindow(const QString& title, const QString& shortText, const QString& detailText) {
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    if (DialogHook::active() || headless()) {
        DialogHook::record({QStringLiteral("detail"), caption, shortText, detailText, 1});
        if (headless() && !DialogHook::active()) qWarning().noquote() << caption << shortText << detailText;
        return 0;
    }
    QMessageBox box(QMessageBox::Warning, caption, shortText, QMessageBox::Ok);
    box.setDetailedText(detailText);
    box.exec();
    return 0;
}

int ShowDetailMessage(const QString& title, const QString& message, const QString& detail) {
    QString shortText = message;
    if (message.contains(u'*')) {
        // "Error: No row*x" has its colon at 5 and its star at 13, so the short text is the 7
        // characters from 6, " No row", with the leading blank. A colon after the star is ignored
        // and the text starts at 0.
        qsizetype colon = message.indexOf(u':');
        qsizetype star = message.indexOf(u'*');
        qsizetype from = (colon >= 0 && colon < star) ? colon + 1 : 0;
        shortText = message.mid(from, star - from);
    }
    // The whole message goes into the detail, so the part cut off above can still be read there.
    return ShowMessageWindow(title, shortText, message + QStringLiteral("\r\n") + detail);
}

void ShowCaptionedBox(const QString& caption, const QString& text, int kind) {
    if (DialogHook::active() || headless()) {
        DialogHook::record({QStringLiteral("box"), caption, text, QString(), kind});
        if (headless() && !DialogHook::active()) qWarning().noquote() << caption << text;
        return;
    }
    QMessageBox::Icon icon = kind == 0   ? QMessageBox::Warning
                             : kind == 1 ? QMessageBox::Critical
                             : kind == 2 ? QMessageBox::Information
                                         : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    box.exec();
}

void ShowTypedBox(const QString& text, int kind) { ShowCaptionedBox(kProductName, text, kind); }
void ShowWarningBox(const QString& text) { ShowTypedBox(text, 0); }
void ShowErrorBox(const QString& text) { ShowTypedBox(text, 1); }
void ShowInfoBox(const QString& text) { ShowTypedBox(text, 2); }

bool AskYesNo(const QString& text, const QString& caption) {
    if (DialogHook::active() || headless()) {
        DialogHook::record({QStringLiteral("question"), caption, text, QString(), 3});
        // With nothing queued the answer is invalid and counts as No, also in a headless run
        // without the hook.
        QVariant a = DialogHook::takeAnswer();
        return a.isValid() && a.toBool();
    }
    return QMessageBox::question(nullptr, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}
