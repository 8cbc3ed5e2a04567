#pragma once
// How the system shows failures, questions and notices. Every window calls these; none throws a
// failure past itself. Tests switch on the answering hook so that nothing ever waits for a person.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

class QDateTime;
class QDialog;
class QWidget;

// The detail message window: caption (application title when empty), short message, detail memo.
// Always returns 0.
int ShowDetailMessage(const QString& title, const QString& message, const QString& detail);
// The same window with the short text and the detail memo given as they are shown.
int ShowMessageWindow(const QString& title, const QString& shortText, const QString& detailText);
// The short text ShowDetailMessage shows for a message: between the first ":" and the first "*"
// when the message has a "*", else the message itself.
QString DetailMessageShortText(const QString& message);
// Shows a database error in the detail message window: detail = message, CR LF, error text;
// the short text follows DbErrorShortText.
void ShowDbError(const QString& title, const QString& message, const QString& errorText);

// Message box captioned with the product name; kind 0 warning, 1 error, 2 information, other none.
void ShowTypedBox(const QString& text, int kind);
void ShowWarningBox(const QString& text);
void ShowErrorBox(const QString& text);
void ShowInfoBox(const QString& text);
// A plain box with the caller's caption (start-up guard, login messages); kind as ShowTypedBox, or
// IconQuestion for the notices shown with a question mark.
void ShowCaptionedBox(const QString& caption, const QString& text, int kind);
// Yes/No question; true exactly when Yes is chosen.
bool AskYesNo(const QString& text, const QString& caption);
// The same with No as the default button (Enter answers No); `withIcon` false shows no icon.
bool AskYesNoDefaultNo(const QString& text, const QString& caption, bool withIcon = true);
// An OK/Cancel question ("确定", "取消"); true exactly when OK is chosen.
bool AskOkCancel(const QString& text, const QString& caption);

// A file that could not be written (ReportError in file mode).
class EFileWriteError : public std::runtime_error {
public:
    explicit EFileWriteError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Mode "0": warning box; "1": the text as one line (GBK) in "error_yyyymmddhhnnss.txt" of the
// current folder, replacing a file of that name (EFileWriteError when it cannot be written);
// any other mode: nothing.
void ReportError(const QString& text, const QString& mode);
// The file name mode "1" writes at the given local time.
QString ErrorFileName(const QDateTime& at);

// Icons as DialogHook records them.
enum DialogIcon { IconNone = -1, IconWarning = 0, IconError = 1, IconInformation = 2, IconQuestion = 3 };

// Answers dialogs instead of a person while active: every dialog call is recorded and returns at
// once; questions and inputs take the next queued answer (none queued: No / cancel).
//
// A test that wants the real window queues a driver: the next dialog call then builds its window,
// runs it modally and calls the driver with it once it is up; the driver presses keys and buttons
// (QTest) and reads what it shows. A window the driver leaves open is closed as cancelled, so a
// test never blocks. Dialogs opened while a driven window is up take the next driver, or are
// answered as usual when none is queued.
//
// Queued answers by kind: "question" bool; "input"/"password" the typed text (QString, trimmed as
// typed); "select" the chosen entry (int index or QString); "approver" QStringList{badge,
// password}; "selectbutton" the button's index 1 or 2. An invalid QVariant means cancel.
namespace DialogHook {
struct Shown {
    QString kind;  // "detail", "box", "question", "input", "password", "select", "approver", ...
    QString title;
    QString text;
    QString detail;
    int icon = IconNone;
};
using Driver = std::function<void(QWidget* dialog)>;

void activate();
void deactivate();
bool active();
void pushAnswer(const QVariant& answer);
QVariant takeAnswer();  // for dialog code: the next answer, or an invalid QVariant
void pushDriver(Driver driver);
bool hasDriver();
void record(const Shown& s);
QList<Shown> shown();
void clear();  // forgets what was shown, queued answers and drivers
}  // namespace DialogHook

// For dialog code: records the call while the hook is active (or without a widget application) and
// tells whether the hook answers it (no driver queued); false means: build and run the real window.
bool HookAnswers(const DialogHook::Shown& call);
// Runs a dialog modally; hands it to the next queued driver when the hook has one.
int RunModal(QDialog& dialog);
// Runs a dialog modally and frees it afterwards; one that deletes itself on close is not freed twice.
int RunModalAndDelete(QDialog* dialog);
