// The main window's action list and menu, built from the catalogue, the operator's rights and the
// menu entries that live in the database (integrated report, public modules).
#include "shell/actioncatalogue.h"
#include "shell/mainwindow.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "platform/publicdll/publicdll.h"
#include "printing/templateprint.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>

// Cuts a component name down to the part the rights are stored under. The bracket is looked for
// first and "&" only without one: "Act_A(2)" gives "Act_A", "Act_A&B" gives "Act_A", but
// "Act_A&B(2)" gives "Act_A&B". Callers put the result in upper case before they look it up in
// held_.
QString RightsKey(const QString& componentName) {
    int cut = componentName.indexOf(QLatin1Char('('));
    if (cut < 0) cut = componentName.indexOf(QLatin1Char('&'));
    return cut < 0 ? componentName : componentName.left(cut);
}

namespace {

// Splits "a=1;b=2" into the pairs (a, 1) and (b, 2). Only the first "=" separates, so "a=b=c"
// gives (a, b=c). A part without "=" becomes both name and value, because left(-1) and mid(0) each
// return the whole part.
QList<QPair<QString, QString>> parseCatalogueArgs(const char* text) {
    QList<QPair<QString, QString>> out;
    for (const QString& part : QString::fromUtf8(text).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        out.append({part.left(eq), part.mid(eq + 1)});
    }
    return out;
}

// A catalogue entry may name several window classes separated by commas; actionAvailable() is
// content with one registered class for special actions.
QStringList catalogueClasses(const TActionDef& def) {
    return QString::fromLatin1(def.windowClass).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Accepts null, for which every cast fails and the answer is false, so a shortcut can be tested
// when nothing has the focus.
bool isEditWidget(QObject* o) {
    if (qobject_cast<QLineEdit*>(o) || qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) ||
        qobject_cast<QAbstractSpinBox*>(o))
        return true;
    auto* combo = qobject_cast<QComboBox*>(o);
    return combo && combo->isEditable();
}

// Keys that edits use themselves: they stay with the edit that has the focus.
bool isEditKey(const QKeySequence& key) {
    return key == QKeySequence(Qt::CTRL | Qt::Key_A) || key == QKeySequence(Qt::CTRL | Qt::Key_C) ||
           key == QKeySequence(Qt::CTRL | Qt::Key_V) || key == QKeySequence(Qt::CTRL | Qt::Key_X) ||
           key == QKeySequence(Qt::CTRL | Qt::Key_Z);
}

// Property holding the command of an entry that has no catalogue action behind it;
// applyActionStates() reads it to decide whether the entry is on.
const char* const kOwnEntry = "kavrelOwnEntry";

}  // namespace

// Has to run before buildMenus() and buildToolBar(), which look their actions up in the tables
// filled here. Both tables use the upper-case name as key, so lookups ignore case.
void TfrmMain::buildActions() {
    for (const TActionDef& def : ActionCatalogue()) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        a->setStatusTip(QString::fromUtf8(def.hint));
        a->setToolTip(QString::fromUtf8(def.hint).isEmpty() ? a->text() : QString::fromUtf8(def.hint));
        // Everything starts switched off; applyActionStates() turns on what the operator holds and
        // the program can open.
        a->setEnabled(false);
        // This pointer is kept in defs_ and in the slot, so the catalogue's entries must stay in
        // place as long as the window lives.
        const TActionDef* d = &def;
        connect(a, &QAction::triggered, this, [this, d] { runAction(*d); });
        actions_.insert(a->objectName().toUpper(), a);
        defs_.insert(a->objectName().toUpper(), d);
    }
    toolbarItem_ = ActionByName(QStringLiteral("Action_XT_toolbar"));
    // Must be set before buildMenus(), which copies the checkable state to the menu entry.
    toolbarItem_->setCheckable(true);
}

void TfrmMain::buildMenus() {
    QHash<QString, QMenu*> tops;
    // Keyed by "top/sub", so the same submenu caption under two top-level menus gives two separate
    // submenus.
    QHash<QString, QMenu*> subs;
    for (const TMenuEntryDef& e : MenuCatalogue()) {
        const QString topText = QString::fromUtf8(e.top);
        // A reference into the hash: a caption seen for the first time yields a null pointer, and
        // assigning the new menu stores it for the following entries.
        QMenu*& top = tops[topText];
        if (!top) {
            top = menuBar()->addMenu(topText);
            top->setObjectName(QStringLiteral("mnu") + QString::number(topMenus_.size()));
            topMenus_.append(top);
        }
        QMenu* parent = top;
        if (*e.sub) {
            QMenu*& sub = subs[topText + QLatin1Char('/') + QString::fromUtf8(e.sub)];
            if (!sub) sub = top->addMenu(QString::fromUtf8(e.sub));
            parent = sub;
        }
        const QString actionName = QString::fromLatin1(e.action);
        // Null for an entry without a catalogue action; such an entry runs its own command through
        // runOwnEntry().
        const TActionDef* def = actionName.isEmpty() ? nullptr : defs_.value(actionName.toUpper());
        // For a bound entry the action's shortcut counts, not the one in the menu catalogue.
        const QString key = QString::fromLatin1(def ? def->shortcut : e.shortcut);
        QString text = QString::fromUtf8(e.text);
        // The text after the tab is display only, and no QAction shortcut is set; the key works
        // through shortcuts_ and DispatchShortcut().
        if (!key.isEmpty()) text += QLatin1Char('\t') + key;
        auto* item = parent->addAction(text);
        if (def) {
            QAction* bound = actions_.value(actionName.toUpper());
            item->setObjectName(QStringLiteral("mi") + actionName);
            item->setStatusTip(bound->statusTip());
            item->setCheckable(bound->isCheckable());
            // Menu entries and tool buttons are separate QActions that pass their click to the
            // shared action, so rights check and opening stay in one place, runAction().
            connect(item, &QAction::triggered, bound, [bound] {
                if (bound->isEnabled()) bound->trigger();
            });
            // Keeps the entry's check mark equal to the action's. A click toggles the entry, then
            // the action, and both end up the same; setChecked() emits no triggered signal, so
            // nothing loops.
            connect(bound, &QAction::toggled, item, &QAction::setChecked);
        } else {
            const QString own = QString::fromLatin1(e.own);
            item->setProperty(kOwnEntry, own);
            connect(item, &QAction::triggered, this, [this, own] { runOwnEntry(own); });
        }
        // Recorded so that applyActionStates() can refresh every entry; an empty action name marks
        // one with its own command.
        entries_.append({item, actionName});
        if (!key.isEmpty()) shortcuts_.append({item, key});
    }
    // The window menu also lists the open windows.
    QMenu* windows = topMenuContaining(QStringLiteral("窗口"));
    // The window list is rebuilt at each opening: entries marked kavrelWindowList are deleted and
    // new ones added for the windows open now. The mark keeps the menu's fixed entries out of the
    // deletion, and the separator carries it too.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        for (QAction* a : windows->actions())
            if (a->property("kavrelWindowList").toBool()) delete a;
        const auto children = mdi_->subWindowList();
        if (!children.isEmpty()) windows->addSeparator()->setProperty("kavrelWindowList", true);
        for (QMdiSubWindow* sub : children) {
            QAction* a = windows->addAction(sub->windowTitle());
            a->setProperty("kavrelWindowList", true);
            a->setCheckable(true);
            a->setChecked(sub == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, sub] { mdi_->setActiveSubWindow(sub); });
        }
    });
}

void TfrmMain::buildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A null pointer stands for a separator. Each name must exist in the action catalogue, because
    // the action found is used without a test.
    const char* const buttons[] = {"Action_XT_lock00", nullptr, "Action_BR_dj0000", "Action_BR_YYJ_GET",
                                   "Action_GH_GH00", "Action_FY_FYREG", "Action_FY_SFDJ", nullptr,
                                   "Action_XT_exit00"};
    for (const char* name : buttons) {
        if (!name) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* bound = ActionByName(QString::fromLatin1(name));
        auto* b = toolBar_->addAction(bound->text());
        // The "tb" prefix is how MenuEntriesOf(), applyActionStates() and applyMenuVisibility()
        // tell tool buttons from menu entries, so no menu entry's name may begin with it.
        b->setObjectName(QStringLiteral("tb") + bound->objectName());
        b->setStatusTip(bound->statusTip());
        b->setToolTip(bound->toolTip());
        // This button carries its own wording; the action and its menu entry keep theirs.
        if (bound->objectName() == QLatin1String("Action_FY_SFDJ")) {
            b->setText(QStringLiteral("门诊病人费用处理"));
            b->setToolTip(b->text());
            b->setStatusTip(b->text());
        }
        connect(b, &QAction::triggered, bound, [bound] {
            if (bound->isEnabled()) bound->trigger();
        });
        entries_.append({b, bound->objectName()});
    }
    hintLine_ = new QLabel(toolBar_);
    hintLine_->setObjectName(QStringLiteral("Panel1"));
    toolBar_->addSeparator();
    toolBar_->addWidget(hintLine_);
    // Hidden at first; the tool bar action and the XSTBAR parameter decide later whether it shows.
    toolBar_->setVisible(false);
}

// Returns null for a name that is not in the catalogue.
QAction* TfrmMain::ActionByName(const QString& name) const { return actions_.value(name.toUpper()); }

QList<QAction*> TfrmMain::MenuEntriesOf(const QString& actionName) const {
    QList<QAction*> out;
    for (const auto& [item, name] : entries_)
        if (name.compare(actionName, Qt::CaseInsensitive) == 0 && !item->objectName().startsWith(QLatin1String("tb")))
            out.append(item);
    return out;
}

// Tells whether the program can carry the action out, regardless of rights; applyActionStates()
// combines the two.
bool TfrmMain::actionAvailable(const TActionDef& def) const {
    const QString name = QString::fromLatin1(def.name);
    // The correction and refund go through the visit search into their own windows: without those
    // the actions would only lead to a search that cannot hand the visit on.
    if (name == QLatin1String("Action_FY_TF")) return IsWindowClassRegistered(QStringLiteral("TfrmMZSF_FYXX00_TuiFei"));
    if (name == QLatin1String("Action_FY_TK") || name == QLatin1String("Aciton_FY_TSTK"))
        return IsWindowClassRegistered(QStringLiteral("TfrmMZSF_FYXX00_TuiKuan"));
    switch (def.kind) {
    case OpenKind::None:
        return false;
    case OpenKind::Special:
        // These two are handled by the main window itself and need no registered window class. The
        // other special actions need at least one of theirs: with "A,B" listed and only B
        // registered, the action is available.
        if (name == QLatin1String("Action_XT_toolbar") || name == QLatin1String("Action_XT_exit00")) return true;
        for (const QString& cls : catalogueClasses(def))
            if (IsWindowClassRegistered(cls)) return true;
        return false;
    default:
        // the appointment finder hands its patient to the appointment window
        if (name == QLatin1String("Action_GH_YYGH") && !IsWindowClassRegistered(QStringLiteral("TfrmMZSF_YYGH00"))) return false;
        return IsWindowClassRegistered(QString::fromLatin1(def.windowClass));
    }
}

// Runs again after a change of operator, so each step must be repeatable. The order matters: show
// everything, load the rights, set the action states, merge the database entries, and only then
// judge which menus are empty, since merged entries count as well.
void TfrmMain::BuildMainMenu() {
    // Background: a picture named like the program, with ".jpg", tiles the MDI area.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString picture = program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".jpg");
    if (QFileInfo::exists(picture)) {
        const QPixmap pixmap(picture);
        if (!pixmap.isNull()) mdi_->setBackground(QBrush(pixmap));
    }
    // A hidden action cannot be enabled: everything is shown again until the set-up hides what
    // the new rights leave switched off.
    for (QMenu* top : topMenus_) {
        top->menuAction()->setVisible(true);
        for (QAction* child : top->actions()) {
            child->setVisible(true);
            if (QMenu* sub = child->menu())
                for (QAction* grand : sub->actions()) grand->setVisible(true);
        }
    }
    for (QAction* b : toolBar_->actions()) b->setVisible(true);
    // Rights: the modules of this system the operator holds; operator 0 holds every one.
    const TOperatorModules modules = LoadOperatorModules(LoginSession.SystemCode, LoginSession.OperatorId);
    // Kept in members because applyActionStates() and mergeTemplateReports() below work from them;
    // both have to be filled first.
    held_ = modules.names;
    reportRights_ = modules.reportCaptions;
    applyActionStates();
    mergeDatabaseMenus();
    // Empty menus: a submenu without an enabled entry is switched off, then a top-level menu
    // without an enabled child. An entry the operator holds whose window is not built yet counts
    // here, so it stays in sight, greyed, where it will work.
    for (QMenu* top : topMenus_) {
        bool any = false;
        for (QAction* child : top->actions()) {
            // Separators do not count, so a menu left with nothing but separators is switched off.
            if (child->isSeparator()) continue;
            if (QMenu* sub = child->menu()) {
                bool subAny = false;
                for (QAction* grand : sub->actions())
                    if (!grand->isSeparator() && shownInMenu(grand)) subAny = true;
                child->setEnabled(subAny);
            }
            if (shownInMenu(child)) any = true;
        }
        top->menuAction()->setEnabled(any);
    }
}

// Works in two passes: first each catalogue action by right and available window, then the menu
// entries and tool buttons, which copy the result from their action. The second pass would copy
// stale states if it came first.
void TfrmMain::applyActionStates() {
    for (auto it = defs_.constBegin(); it != defs_.constEnd(); ++it) {
        QAction* a = actions_.value(it.key());
        a->setEnabled(held_.contains(RightsKey(a->objectName()).toUpper()) && actionAvailable(**it));
    }
    // Rebuilt from nothing, so entries left over from the previous operator's rights do not stay
    // in sight.
    pending_.clear();
    for (const auto& [item, name] : entries_) {
        if (!name.isEmpty()) {
            QAction* bound = ActionByName(name);
            item->setEnabled(bound->isEnabled());
            // The right is held but the action is off, which leaves a missing window as the cause.
            // The menu entry is remembered so it can stay visible in grey; a tool button is not,
            // and simply disappears.
            if (!bound->isEnabled() && held_.contains(RightsKey(name).toUpper()) && !item->objectName().startsWith(QLatin1String("tb")))
                pending_.insert(item);
            continue;
        }
        const QString own = item->property(kOwnEntry).toString();
        if (own.startsWith(QLatin1String("hidden:"))) {
            item->setEnabled(false);
        } else if (own.startsWith(QLatin1String("about:"))) {
            // mid(6) drops the six characters of "about:" and leaves the window class name.
            item->setEnabled(IsWindowClassRegistered(own.mid(6)));
        } else if (own == QLatin1String("calculator")) {
            item->setEnabled(!CalculatorProgram().isEmpty());
        } else if (own == QLatin1String("template")) {
            // enabled by the report rights when the template menus are merged
        } else if (own == QLatin1String("none")) {
            item->setEnabled(false);
        } else if (!own.isEmpty()) {
            // Other commands, such as tile, cascade and closeall, need neither a right nor a
            // window.
            item->setEnabled(true);
        }
    }
}

void TfrmMain::applyMenuVisibility() {
    for (QMenu* top : topMenus_) {
        // Read before setVisible(), because hiding an action also disables it. For the same reason
        // this must follow BuildMainMenu(), which sets the states it reads.
        const bool topOn = top->menuAction()->isEnabled();
        top->menuAction()->setVisible(topOn);
        for (QAction* child : top->actions()) {
            child->setVisible(shownInMenu(child) && topOn);
            if (QMenu* sub = child->menu())
                for (QAction* grand : sub->actions()) grand->setVisible(shownInMenu(grand));
        }
    }
    // Limited to the "tb" names, so separators and the hint line keep their visibility.
    for (QAction* b : toolBar_->actions())
        if (b->objectName().startsWith(QLatin1String("tb"))) b->setVisible(b->isEnabled());
}

// Matches part of the title, so a caption with an access key, such as 报表(&R), is found by 报表. The
// first match from the left wins; null when there is none.
QMenu* TfrmMain::topMenuContaining(const QString& text) const {
    for (QMenu* m : topMenus_)
        if (m->title().contains(text)) return m;
    return nullptr;
}

// Puts a new menu in front of the two rightmost ones, in the bar and in topMenus_ alike: with
// eight menus it goes in at index 6 and the old 6 and 7 move right. The two orders must agree,
// since a search through topMenus_ takes the first match.
QMenu* TfrmMain::insertTopMenuBeforeLastTwo(const QString& caption) {
    auto* m = new QMenu(caption, this);
    const QList<QAction*> bar = menuBar()->actions();
    menuBar()->insertMenu(bar.size() >= 2 ? bar.at(bar.size() - 2) : nullptr, m);
    topMenus_.insert(qMax(0, topMenus_.size() - 2), m);
    return m;
}

// Adds the report templates of the database to the menus. It runs at every BuildMainMenu(), so an
// entry whose caption is already there just gets its enabled state refreshed.
void TfrmMain::mergeTemplateReports() {
    const QList<TTemplateReport> reports = LoadTemplateReports(LoginSession.SystemCode);
    if (reports.isEmpty()) return;
    QMenu* reportMenu = topMenuContaining(QStringLiteral("报表"));
    if (!reportMenu) reportMenu = insertTopMenuBeforeLastTwo(QStringLiteral("报表"));
    else if (!templateSeparator_) templateSeparator_ = reportMenu->addSeparator();
    QString previousType;
    QMenu* typeMenu = nullptr;
    for (const TTemplateReport& r : reports) {
        // The target menu is looked up when the kind changes. A list not grouped by kind still
        // works, because the new search finds the menu made earlier.
        if (!typeMenu || r.typeName != previousType) {
            previousType = r.typeName;
            // A top-level menu named like the kind takes its reports; else the last submenu so named;
            // else a new group in the report menu.
            typeMenu = nullptr;
            QMenu* candidate = nullptr;
            for (QMenu* top : topMenus_) {
                if (top->title().contains(r.typeName)) {
                    typeMenu = top;
                    break;
                }
                for (QAction* child : top->actions())
                    if (child->menu() && child->text().contains(r.typeName)) {
                        candidate = child->menu();
                        // Leaves only the inner loop, so a later top-level menu can still replace
                        // the candidate, or match by its own title and take precedence.
                        break;
                    }
            }
            if (!typeMenu) typeMenu = candidate;
            if (!typeMenu) typeMenu = reportMenu->addMenu(r.typeName);
        }
        // Rights are matched by the trimmed caption, while the search for an existing entry below
        // compares the caption as it stands.
        const bool granted = reportRights_.contains(r.caption.trimmed());
        bool matched = false;
        for (QAction* child : typeMenu->actions())
            if (child->text() == r.caption) {
                child->setEnabled(granted);
                matched = true;
            }
        if (matched) continue;
        QAction* item = typeMenu->addAction(r.caption);
        item->setObjectName(QStringLiteral("miTemplate%1").arg(r.templateId));
        item->setEnabled(granted);
        item->setProperty(kOwnEntry, QStringLiteral("template"));
        // The id and caption are copied for the slot, since the report list is gone by the time of
        // the click.
        const int id = r.templateId;
        const QString caption = r.caption;
        connect(item, &QAction::triggered, this, [id, caption] {
            if (id <= 0) return;
            // Asked again at the click, because the right may have changed since the menu was
            // built.
            if (!OperatorHoldsTemplateReport(id)) return ShowNoRightMessage(caption);
            ShowTemplatePreview(id);
        });
    }
}

void TfrmMain::mergeDatabaseMenus() {
    mergeTemplateReports();
    // The integrated report, when the operator may see one of them.
    if (!integratedReport_ && CountIntegratedReports(LoginSession.OperatorId) > 0) {
        QMenu* reports = topMenuContaining(QStringLiteral("报表"));
        if (!reports) reports = insertTopMenuBeforeLastTwo(QStringLiteral("报表"));
        else reports->addSeparator();
        // The pointer doubles as the mark that the entry exists, so a later merge does not add a
        // second one.
        integratedReport_ = reports->addAction(QStringLiteral("集成报表"));
        integratedReport_->setObjectName(QStringLiteral("miIntegratedReport"));
        connect(integratedReport_, &QAction::triggered, this, [this] {
            TWindowRequest r;
            r.className = QStringLiteral("TFrmBB_FORM");
            openWindow(int(OpenKind::Once), r);
        });
    }
    if (integratedReport_) integratedReport_->setEnabled(IsWindowClassRegistered(QStringLiteral("TFrmBB_FORM")));

    // Messages and skins in the help menu, once.
    for (QMenu* help : topMenus_) {
        if (!help->title().contains(QStringLiteral("帮助"))) continue;
        const struct { const char* text; const char* cls; } fixed[] = {{"消息查询", "TFrmXT_Message"},
                                                                       {"系统换肤", "TfrmSetSkin"}};
        for (const auto& f : fixed) {
            // An entry that already carries the text is reused; a missing one is created and
            // connected once.
            QAction* item = nullptr;
            for (QAction* a : help->actions())
                if (a->text().contains(QString::fromUtf8(f.text))) item = a;
            if (!item) {
                help->addSeparator();
                item = help->addAction(QString::fromUtf8(f.text));
                const QString cls = QString::fromLatin1(f.cls);
                connect(item, &QAction::triggered, this, [this, cls] {
                    TWindowRequest r;
                    r.className = cls;
                    openWindow(int(OpenKind::Dialog), r);
                });
                item->setProperty(kOwnEntry, QStringLiteral("about:") + cls);
            }
            // Entries added here are not in entries_, so applyActionStates() does not reach them
            // and their state is set at each merge.
            item->setEnabled(IsWindowClassRegistered(QString::fromLatin1(f.cls)));
        }
    }

    // Public modules: every module of the public system gets an entry; the operator's rights
    // switch them on.
    const QList<TModuleRow> modules = LoadPublicModules();
    if (!modules.isEmpty()) {
        QMenu* pub = topMenuContaining(QStringLiteral("公共"));
        if (!pub) pub = insertTopMenuBeforeLastTwo(QStringLiteral("公共模块"));
        for (const TModuleRow& m : modules) {
            bool present = false;
            for (QAction* a : pub->actions())
                if (a->text() == m.caption) present = true;
            // Entries from an earlier merge are kept, so a second login neither doubles them nor
            // connects them twice.
            if (present) continue;
            QAction* item = pub->addAction(m.caption);
            // The object name serves as the key for the granted modules below, and the same name
            // is handed to RunPublicModule() on a click.
            item->setObjectName(m.internalName);
            const QString name = m.internalName;
            // This one module is recognised by its caption and opens as a window of the program
            // instead of running as a public module.
            if (m.caption.trimmed() == QStringLiteral("正式库与查询库相互切换")) {
                connect(item, &QAction::triggered, this, [this] {
                    TWindowRequest r;
                    r.className = QStringLiteral("TFrmZSKYCXKQH");
                    openWindow(int(OpenKind::Dialog), r);
                });
            } else {
                connect(item, &QAction::triggered, this, [this, name] { RunPublicModule(name); });
            }
            publicEntries_.append(item);
        }
        const QSet<QString> granted = LoadOperatorPublicModules(LoginSession.OperatorId);
        // Everything is switched off first, so rights of the previous operator do not linger; a
        // single granted module then turns the menu itself on again.
        for (QAction* a : pub->actions()) a->setEnabled(false);
        pub->menuAction()->setEnabled(false);
        for (QAction* a : pub->actions())
            if (!a->isSeparator() && granted.contains(a->objectName())) {
                a->setEnabled(true);
                pub->menuAction()->setEnabled(true);
            }
    }
}

void TfrmMain::RunPublicModule(const QString& componentName) {
    const TfrmDB& db = dm();
    RunDllPublic(componentName, Allvar, db.DBHis.params(), this);
}

// Returns true when a menu entry takes the key, and false to leave it to the focused control or
// the active window. Editing keys come first, then the active window's own shortcuts, then the
// menu.
bool TfrmMain::DispatchShortcut(const QKeySequence& key, QObject* focus) {
    if (isEditKey(key) && isEditWidget(focus)) return false;
    // A key the active business window binds itself stays with it.
    if (QMdiSubWindow* sub = mdi_->activeSubWindow(); sub && sub->widget()) {
        for (QAction* a : sub->widget()->findChildren<QAction*>())
            if (a->isEnabled() && a->shortcuts().contains(key)) return false;
    }
    for (const auto& [item, text] : shortcuts_) {
        // Both sides are compared as key sequences, so differences in how the shortcut text is
        // written, such as "ctrl+f" and "Ctrl+F", do not matter.
        if (QKeySequence(text) != key) continue;
        // A disabled or hidden entry does not use up the key: the search goes on, and a later
        // entry with the same shortcut can take it.
        if (!item->isEnabled() || !item->isVisible()) continue;
        // Run from the event loop: the entry may open a modal window.
        QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
        // The key counts as handled although the entry has not run yet.
        return true;
    }
    return false;
}

// The common end of menu entries, tool buttons and shortcuts. The right is tested before the flags
// take effect, so a refused action neither touches the voice display nor closes the registration
// window.
void TfrmMain::runAction(const TActionDef& def) {
    // The right is asked again when the window opens: it may have been taken away since the menu
    // was built. Leaving, locking and the tool bar need none.
    static const QSet<QString> kFree = {QStringLiteral("Action_XT_exit00"), QStringLiteral("Action_XT_lock00"),
                                        QStringLiteral("Action_XT_login0"), QStringLiteral("Action_XT_toolbar")};
    const QString name = QString::fromLatin1(def.name);
    if (!kFree.contains(name) && !OperatorHoldsAction(name)) {
        ShowNoRightMessage(QString::fromUtf8(def.caption));
        return;
    }
    if (def.flags & kVoiceClear) {
        // The hook is optional; when none is set, the step is skipped.
        if (MainWindowHooks::VoiceShowRequest) MainWindowHooks::VoiceShowRequest(QStringLiteral("2"), QStringLiteral(" "));
    }
    if (def.flags & kCloseRegistration) {
        if (QWidget* reg = MdiChild(QStringLiteral("frmMZSF_BRGH00"))) {
            // The surrounding sub-window is closed rather than the widget inside it, so no empty
            // frame is left in the MDI area.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(reg->parentWidget())) sub->close();
            else reg->close();
        }
    }
    // Special actions branch off here, before the general request is built; runSpecial() puts
    // together its own.
    if (def.kind == OpenKind::Special) {
        runSpecial(def);
        return;
    }
    if (def.kind == OpenKind::None) return;
    TWindowRequest r;
    r.className = QString::fromLatin1(def.windowClass);
    r.mode = QString::fromUtf8(def.mode);
    r.args = parseCatalogueArgs(def.args);
    openWindow(int(def.kind), r);
}

// Handles the actions that need more than opening one fixed window, chosen by name. A name without
// a branch does nothing.
void TfrmMain::runSpecial(const TActionDef& def) {
    const QString name = QString::fromLatin1(def.name);
    auto open = [this](OpenKind kind, const char* cls, const QString& mode = QString(),
                       QList<QPair<QString, QString>> args = {}) {
        TWindowRequest r;
        r.className = QString::fromLatin1(cls);
        r.mode = mode;
        r.args = std::move(args);
        return openWindow(int(kind), r);
    };
    if (name == QLatin1String("Action_XT_toolbar")) {
        // The check state has already changed when triggered arrives, so it can be applied
        // directly.
        toolBar_->setVisible(toolbarItem_->isChecked());
    } else if (name == QLatin1String("Action_XT_params")) {
        open(OpenKind::Dialog, "TfrmMZSF_SysParams");
        // The parameters may just have been changed in the dialog, so the hospital name and the
        // tool bar are brought up to date after it.
        StatusPanel(2)->setText(LoginSession.HospitalName);
        toolBar_->setVisible(LoadedParameters.XSTBAR == QLatin1String("Y"));
    } else if (name == QLatin1String("Action_XT_Password")) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        open(OpenKind::Dialog, "TfrmChangePasswd");
        // Override cursors form a stack, so the one set above needs exactly one restore.
        QApplication::restoreOverrideCursor();
    } else if (name == QLatin1String("Action_XT_lock00")) {
        ShowLogoutForm(0);
    } else if (name == QLatin1String("Action_XT_login0")) {
        // The old operator's windows are closed before the new login. The menu is rebuilt
        // afterwards, because it reads the operator from LoginSession, and SetupMainWindow() comes
        // last, since BuildMainMenu() makes every entry visible again.
        closeAllMdiChildren();
        ShowLogoutForm(1);
        BuildMainMenu();
        SetupMainWindow();
    } else if (name == QLatin1String("Action_XT_exit00")) {
        close();
    } else if (name == QLatin1String("Action_BR_dj0000")) {
        if (LoadedParameters.SF_FPLXBZ0 != QLatin1String("2"))
            open(OpenKind::Once, "TfrmMZSF_BuyCardInfo", QStringLiteral("门诊病人购卡"));
        else
            open(OpenKind::Once, "TfrmMZSF_BuyCardInfo_GZ", QStringLiteral("门诊病人购卡"),
                 {{QStringLiteral("ReturnFlag"), QStringLiteral("0")}});
    } else if (name == QLatin1String("Action_BR_BYZGJKDJ")) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_YGJK");
        r.owner = this;
        // The dialog is owned here and destroyed when the branch ends, so its tag and name are
        // copied to the card window before that.
        std::unique_ptr<QWidget> w(CreateRegisteredWindow(r));
        auto* dlg = qobject_cast<QDialog*>(w.get());
        // A class that is not registered as a dialog, or a cancelled dialog, ends the action
        // without opening the card window.
        if (!dlg || RunModal(*dlg) != QDialog::Accepted) return;
        QWidget* card = open(OpenKind::Once, "TfrmMZSF_BuyCardInfo", QStringLiteral("门诊病人购卡"));
        if (!card) return;
        card->setProperty("tag", dlg->property("tag"));
        auto* from = dlg->findChild<QLineEdit*>(QStringLiteral("edBRXM00"));
        auto* to = card->findChild<QLineEdit*>(QStringLiteral("edBRXM00"));
        // Copied only if both windows have a field of this name.
        if (from && to) to->setText(from->text());
    } else if (name == QLatin1String("Action_BR_XMJKKDJ")) {
        // Without a parameter cache the value counts as "N", which selects the XMJKK window; any
        // value other than "N" selects the SMK one.
        const QString smk = LoginSession.ParamCache
                                ? LoginSession.ParamCache->GetCS(QStringLiteral("SF_SFXSSMKJK"), QStringLiteral("N"))
                                : QStringLiteral("N");
        open(OpenKind::Mdi, smk != QLatin1String("N") ? "TfrmMZSF_BuyCardInfo_SMK" : "TfrmMZSF_BuyCardInfo_XMJKK");
    } else if (name == QLatin1String("Action_FY_MZFYDBDJ")) {
        // Fee entry for a walk-in patient without a registration; the window sets itself up so.
        open(OpenKind::Mdi, "TfrmMZSF_FYXX00_REG000", QStringLiteral("收费登记"),
             {{QStringLiteral("WithoutVisit"), QStringLiteral("Y")}});
    } else if (name == QLatin1String("Act_FY_YJXMCX")) {
        OpenFormByName(QStringLiteral("frmYJ_Xmcx"));
    } else if (name == QLatin1String("Action_CX_JJHSB")) {
        OpenFormByName(QStringLiteral("FrmMZSF_CYJJHS"));
    } else if (name == QLatin1String("Action_FY_TF") || name == QLatin1String("Action_FY_TK")) {
        // Refund and correction share one path. Unless the parameter is "N", the visit search
        // opens first and learns from its mode text which of the two is meant; with "N" the target
        // window opens directly.
        const bool refund = name == QLatin1String("Action_FY_TK");
        if (LoadedParameters.SF_MZFYGZTFCL != QLatin1String("N"))
            open(OpenKind::Dialog, "TfrmMZSF_FYXX00_Search", refund ? QStringLiteral("退款") : QStringLiteral("退费"));
        else
            open(OpenKind::Mdi, refund ? "TfrmMZSF_FYXX00_TuiKuan" : "TfrmMZSF_FYXX00_TuiFei");
    } else if (name == QLatin1String("Action_FY_YJS000")) {
        // Anything but exactly "Y", an empty value included, counts as not connected and shows the
        // message.
        if (LoadedParameters.XT_YBFSJK != QLatin1String("Y"))
            ShowCaptionedBox(QStringLiteral("系统提示"),
                             QStringLiteral("对不起,由于本系统设置的原因,无法连接到医保中心的数据库!请与系统管理员联系!"), 2);
        else
            open(OpenKind::Mdi, "TfrmZYSF_YBBRYJS");
    } else if (name == QLatin1String("Action_CX_CFQD")) {
        // The printing window is reused as a list query: the argument selects that use, and then
        // the title is changed and the controls that do not belong to it are hidden. Names the
        // window does not have are skipped.
        QWidget* w = open(OpenKind::Mdi, "TfrmMZSF_FPPrint", QString(), {{QStringLiteral("ListQuery"), QStringLiteral("Y")}});
        if (!w) return;
        w->setWindowTitle(QStringLiteral("门诊处方清单查询"));
        for (const char* hide : {"BtnPrint", "Label9", "edFPXH00", "btnHBDY00"})
            if (auto* c = w->findChild<QWidget*>(QString::fromLatin1(hide))) c->hide();
    }
}

// Runs the command of a menu entry without a catalogue action. Commands not listed, such as "none"
// or those beginning with "hidden:", have no effect; applyActionStates() keeps their entries
// disabled.
void TfrmMain::runOwnEntry(const QString& own) {
    if (own == QLatin1String("tile")) {
        mdi_->tileSubWindows();
    } else if (own == QLatin1String("cascade")) {
        mdi_->cascadeSubWindows();
    } else if (own == QLatin1String("closeall")) {
        closeAllMdiChildren();
    } else if (own == QLatin1String("calculator")) {
        StartCalculator();
    } else if (own.startsWith(QLatin1String("about:"))) {
        TWindowRequest r;
        r.className = own.mid(6);
        openWindow(int(OpenKind::Dialog), r);
    }
}
