#pragma once
// How the system shows failures, questions and notices. Every window calls these; none throws a
// failure past itself. Tests switch on the answering hook so that nothing ever waits for a person.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QList>

// The detail message window: caption (application title when empty), short message, detail memo.
// Always returns 0.
int ShowDetailMessage(const QString& title, const QString& message, const QString& detail);
// The same window with the short text and the detail memo given as they are shown.
int ShowMessageWindow(const QString& title, const QString& shortText, const QString& detailText);

// Message box captioned with the product name; kind 0 warning, 1 error, 2 information, other none.
void ShowTypedBox(const QString& text, int kind);
void ShowWarningBox(const QString& text);
void ShowErrorBox(const QString& text);
void ShowInfoBox(const QString& text);
// A plain box with the caller's caption (start-up guard, login messages); kind as ShowTypedBox.
void ShowCaptionedBox(const QString& caption, const QString& text, int kind);
// Yes/No question; true exactly when Yes is chosen.
bool AskYesNo(const QString& text, const QString& caption);

// Answers dialogs instead of a person while active: every dialog call is recorded and returns at
// once; questions and inputs take the next queued answer (none queued: No / cancel).
namespace DialogHook {
struct Shown {
    QString kind;  // "detail", "box", "question", "input", ...
    QString title;
    QString text;
    QString detail;
    int icon = -1;
};
void activate();
void deactivate();
bool active();
void pushAnswer(const QVariant& answer);
QVariant takeAnswer();  // for dialog code: the next answer, or an invalid QVariant
void record(const Shown& s);
QList<Shown> shown();
void clear();
}  // namespace DialogHook
