#pragma once
// The main window: the MDI frame every business window opens in. It owns the action list and
// menu built from the catalogue (actioncatalogue.h), the status bar, the tool bar, the clock, the
// idle auto-lock, the set-up each time an operator starts working, and the orderly shut-down.
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;
struct TActionDef;
struct TWindowRequest;

// Process-wide values the set-up sets.
extern QString IdleLockMinutes;          // idle auto-lock in minutes, "-1" when off
extern QString SessionDateText;          // server date at set-up: "2026-3-7"
extern QString SessionDateTextCn;        // "2026年3月7日"
extern QString StartupPrinterName;       // default printer at set-up

// Services of other subsystems the main window calls at set-up and shut-down; a test may replace
// them, and an empty hook is passed over.
namespace MainWindowHooks {
extern std::function<void(const QString& act, const QString& text)> VoiceShowRequest;  // the voice caller
extern std::function<void()> InvoiceDisconnect;                              // errors are ignored
extern std::function<QString(int mode)> InvoiceConnectAndDescribe;           // status text for the title
}  // namespace MainWindowHooks

// The status-bar text of a service window state: "(工作中)", "(暂停工作)", "(停止工作)", none for "3".
QString WindowStateText(const QString& state);
// Status-bar panel 2 of the main window (the service window and its state), when one is open.
void ShowWindowInStatusBar(const QString& text);

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMdiArea* mdiArea() const { return mdi_; }
    // The hospital's short name, "--" and the product name.
    static QString TitleFor(const QString& hospitalShortName);

    // Each operator start: rights and menu, then the set-up.
    void BuildMainMenu();
    void SetupMainWindow();

    // The action of that component name (case-insensitive), or null.
    QAction* ActionByName(const QString& name) const;
    // The menu entries bound to the action, in menu order.
    QList<QAction*> MenuEntriesOf(const QString& actionName) const;
    QList<QMenu*> TopMenus() const { return topMenus_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QLabel* StatusPanel(int i) const;
    QString FunctionKeyHints() const;
    QTabBar* TaskBar() const { return taskBar_; }

    bool IsMdiChildOpen(const QString& name) const;
    QWidget* MdiChild(const QString& name) const;
    void OpenFormByName(const QString& name);
    void CreateFormByClassName(const QString& name);
    static bool IsNumericText(const QString& text);
    static QString GetDelimitedField(const QString& text, const QString& separator, int n);

    // Lock (0) or switch user (1) through the lock window "TfrmLogout".
    void ShowLogoutForm(int mode);

    // Runs the shortcut: the first enabled entry in menu order; false when none takes it.
    bool DispatchShortcut(const QKeySequence& key, QObject* focus);
    // The one visible, enabled control of the MDI window around `focus` whose caption's mnemonic
    // is `key` (a button, or a label with a buddy), or null.
    static QWidget* ChildMnemonicOwner(QWidget* focus, const QKeySequence& key);

    // Timers, public so that tests drive them without waiting.
    void Timer1Timer();
    void tmrZDZXTimer();
    int IdleSeconds() const { return idleSeconds_; }
    bool IdleHookInstalled() const { return idleHook_; }

    // The tab strip of open windows (created by the start sequence unless switched off).
    void CreateMdiTaskBar();
    void SyncTaskBar();

    // The public-module menu entries built from the database, by component name.
    QList<QAction*> PublicModuleEntries() const { return publicEntries_; }
    void RunPublicModule(const QString& componentName);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    void FormShow();
    void FormClose();
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void applyActionStates();
    void applyMenuVisibility();
    bool shownInMenu(QAction* item) const { return item->isEnabled() || pending_.contains(item); }
    void updateFunctionKeyHints();
    void runAction(const TActionDef& def);
    void runSpecial(const TActionDef& def);
    // Shows a window made from the registry as the kind says (Mdi, Once, Window, Dialog).
    QWidget* openWindow(int kind, const TWindowRequest& request);
    bool openNewByName(const QString& name);  // a new MDI child of class "T" + name; false: not registered
    bool actionAvailable(const TActionDef& def) const;
    void runOwnEntry(const QString& own);
    void mergeDatabaseMenus();
    void mergeTemplateReports();
    QMenu* topMenuContaining(const QString& text) const;
    QMenu* insertTopMenuBeforeLastTwo(const QString& caption);
    void closeAllMdiChildren();

    QMdiArea* mdi_;
    QToolBar* toolBar_ = nullptr;
    QLabel* hintLine_ = nullptr;
    QList<QLabel*> panels_;
    QTimer* clock_ = nullptr;
    QTimer* idle_ = nullptr;
    QTabBar* taskBar_ = nullptr;
    QTimer* taskTimer_ = nullptr;
    QString taskBarMenuForm_;
    QIcon taskBarIcon_;
    QHash<QString, QAction*> actions_;                 // by upper-case name
    QHash<QString, const TActionDef*> defs_;           // by upper-case name
    QSet<QString> held_;                               // rights keys the operator holds, upper-case
    QSet<QAction*> pending_;
    QSet<QString> reportRights_;                       // captions of the held report modules
    QAction* templateSeparator_ = nullptr;                           // entries held whose window is not built yet
    QList<QPair<QAction*, QString>> entries_;          // menu entries and their bound action names
    QList<QPair<QAction*, QString>> shortcuts_;        // menu order: entry, key text
    QList<QMenu*> topMenus_;
    QList<QAction*> publicEntries_;
    QAction* toolbarItem_ = nullptr;
    QAction* integratedReport_ = nullptr;
    bool shown_ = false;
    bool idleHook_ = false;
    bool closeAsked_ = false;
    int idleSeconds_ = 0;
    bool logoutOpen_ = false;
    bool swallowNextKey_ = false;
};
