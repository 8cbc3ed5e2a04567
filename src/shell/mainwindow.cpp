/*
 * Hosts the cashier desk's child windows and keeps its menus, shortcuts, status panels, idle lock
 * and tab bar in step with the logged-in session. The constructor builds the widgets and timers;
 * the first show event then runs FormShow, which calls SetupMainWindow for the database checks,
 * parameters and panel texts. Menu switches and the idle lock's user switch go through that same
 * set-up again, so its steps must bear repeating. openWindow creates registered windows as
 * dialogs, separate windows or MDI children, and MdiChild finds the latter by object name, the key
 * the tab bar uses too. An application-wide event filter sees keys before Qt's own shortcut
 * handling and feeds the idle counter. Closing rolls back open work, then logs out and releases
 * the devices.
 */
#include "shell/mainwindow.h"

#include "printing/handin/handinreport.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicingsystem.h"
#include "receipts/handin.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/messages.h"
#include "insurance/chargeexchange.h"
#include "insurance/exchange.h"
#include "insurance/frontexchange.h"
#include "platform/leddisp/leddisp.h"
#include "platform/voicecaller/voicecaller.h"
#include "shell/actioncatalogue.h"
#include "shell/startup.h"
#include "shell/windowregistry.h"
#include "shell/workstation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Kept as text because it comes straight from a parameter field; "-1" stands for no idle lock.
QString IdleLockMinutes = QStringLiteral("-1");
// Both date texts are set in SetupMainWindow from the server's clock, not the workstation's, and
// keep that day until set-up runs again.
QString SessionDateText;
QString SessionDateTextCn;
QString StartupPrinterName;

// Suffix for the charging window's name in panel 2; an unknown or empty state adds nothing.
QString WindowStateText(const QString& state) {
    if (state == QLatin1String("0")) return QStringLiteral("(工作中)");
    if (state == QLatin1String("1")) return QStringLiteral("(暂停工作)");
    if (state == QLatin1String("2")) return QStringLiteral("(停止工作)");
    return QString();
}

// Callers need no pointer to the main window: it is looked up among the top-level widgets, and
// nothing happens while none exists or its panels are not built yet.
void ShowWindowInStatusBar(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TfrmMain*>(w); m && m->StatusPanel(2)) m->StatusPanel(2)->setText(text);
}

namespace MainWindowHooks {
// The hooks are replaceable function objects and may be empty, so callers test them before the
// call; invoking an empty std::function throws.
std::function<void(const QString&, const QString&)> VoiceShowRequest = [](const QString& act, const QString& text) {
    SendVoiceShowRequest(act, text);
};
std::function<void()> InvoiceDisconnect = [] { KpDisconnect(); };
std::function<QString(int)> InvoiceConnectAndDescribe = [](int mode) { return KpConnectAndDescribe(mode); };
}  // namespace MainWindowHooks

namespace {

// The first column of the first row; empty without a row, "-1" when the statement fails.
QString mainQueryFirstValue(const QString& sql) {
    // This query object is shared with mainCountOf, so the value is copied out and the query
    // closed before returning; an open result must not be held across calls to either helper.
    DbQuery& q = dm().qryGeneral;
    try {
        q.SetSql(sql);
        q.Open();
        const QString v = q.Eof() ? QString() : q.Field(0).AsString();
        q.Close();
        return v;
    } catch (const EDatabaseError&) {
        q.Close();
        return QStringLiteral("-1");
    }
}

// Meant for count(*) statements, which give one row even when nothing matches, so there is no Eof
// test. Unlike mainQueryFirstValue it lets a database error reach the caller.
int mainCountOf(const QString& sql, const DbBinds& binds = {}) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(sql);
    for (const auto& [name, value] : binds) q.Bind(name, value);
    q.Open();
    const int n = q.Field(0).AsInteger();
    q.Close();
    return n;
}

QString chineseDate(const QDate& d) {
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea) {
    setObjectName(QStringLiteral("frmMain"));
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    mdi_->setBackground(QColor(0x3a, 0x6e, 0xa5));
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mdi_);
    setCentralWidget(centre);
    setWindowTitle(TitleFor(LoginSession.HospitalShortName));

    // Status panels: operator, department, charging window, hospital, hint, clock.
    // The hint panel takes what is left; the clock is as wide as its longest text, so an 800-pixel
    // screen shows it whole.
    int widths[] = {60, 90, 140, 120, 100, 0};
    for (int i = 0; i < 6; ++i) {
        auto* p = new QLabel(this);
        p->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        p->setAlignment(Qt::AlignCenter);
        // The last entry of widths is a placeholder until the label exists, because the width
        // depends on the label's own font.
        if (i == 5) widths[i] = p->fontMetrics().horizontalAdvance(QStringLiteral("2026年12月31日 00:00:00")) + 12;
        p->setMinimumWidth(widths[i]);
        p->setFrameShape(QFrame::StyledPanel);
        panels_.append(p);
        statusBar()->addWidget(p, i == 4 ? 1 : 0);  // the hint panel takes the width left over
    }

    buildActions();
    buildMenus();
    buildToolBar();

    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("Timer1"));
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    clock_->start();
    idle_ = new QTimer(this);
    idle_->setObjectName(QStringLiteral("tmrZDZX"));
    idle_->setInterval(1000);
    connect(idle_, &QTimer::timeout, this, &TfrmMain::tmrZDZXTimer);
    idle_->start();
    // The first tick comes only after a second; this call fills the clock panel before that.
    Timer1Timer();
    // Installed after idle_ is created, since eventFilter uses that timer. On the application
    // object it also sees input that goes to dialogs and separate windows, which the idle counter
    // needs.
    qApp->installEventFilter(this);
    resize(1024, 700);
}

TfrmMain::~TfrmMain() { qApp->removeEventFilter(this); }

QString TfrmMain::TitleFor(const QString& hospitalShortName) {
    return hospitalShortName + QStringLiteral("--") + QCoreApplication::applicationName();
}

// An index outside 0 to 5 yields a null pointer rather than an error, so callers can test the
// result.
QLabel* TfrmMain::StatusPanel(int i) const { return panels_.value(i); }
QString TfrmMain::FunctionKeyHints() const { return hintLine_->text(); }

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shown_) return;
    // Set before FormShow, because its message boxes run an event loop in which a further show
    // event could otherwise start the whole set-up twice.
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow() {
    JournalLateInsuranceReplies();
    DeleteInsuranceExchangeFiles();
    // a charge committed while the front server was away gets its settlement marked taken
    MarkPendingSettlementsAtStart();
    // The shared preview's 套打 of invoices prints through the invoice routines.
    RegisterInvoiceDirectPrint();
    // The hand-in windows print their reports here (printers a test installed stay).
    if (!HandInPrinters().handInReport) RegisterHandInReportPrinters();
    // Comes before SetupMainWindow, which sets menu visibility and reads the entries' state for
    // the function-key hints. ShowLogoutForm keeps the same order.
    BuildMainMenu();

    QString v = mainQueryFirstValue(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_XTZDZXSJJG'")).trimmed();
    // A missing or blank parameter becomes a list of empty fields, so field 1 is empty and falls
    // back to "-1" below. A failed query already returns "-1", which passes through
    // GetDelimitedField unchanged.
    if (v.isEmpty()) v = QStringLiteral(",,,,,,,,,,,");
    IdleLockMinutes = GetDelimitedField(v, QStringLiteral(","), 1);
    if (IdleLockMinutes.isEmpty()) IdleLockMinutes = QStringLiteral("-1");
    bool whole = false;
    const int minutes = IdleLockMinutes.trimmed().toInt(&whole);
    // Only a whole number above 0 turns the lock on: "15,3" gives field 1 = "15" and the lock is
    // on; "0.5" fails toInt and "-1" is not above 0, so both leave it off.
    idleHook_ = whole && minutes > 0;

    SetupMainWindow();
    // SetupMainWindow reports a failed check only through the termination flag, so it has to be
    // tested here before further queries and boxes.
    if (TerminationRequested()) return;

    if (LoadedParameters.MZSF_SFJSTXJKYCX == QLatin1String("Y")) {
        // Today is taken from the database, so a wrong workstation clock does not shift the day
        // looked up: 20260301 gives yesterday as 20260228.
        const QDate today = QDate::fromString(
            mainQueryFirstValue(QStringLiteral("select to_char(sysdate(), 'yyyymmdd') datenum from dual")), QStringLiteral("yyyyMMdd"));
        const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
        const int n = mainCountOf(QStringLiteral("select count(*) countnum from bm_jkb000 where CZY000 = '0' and JKSJ00 = '23:59:59'"
                                                 " and JKRQ00 = :rq and SFY000 = :sfy"),
                                  {{QStringLiteral("rq"), yesterday}, {QStringLiteral("sfy"), LoginSession.OperatorId}});
        if (n >= 1) ShowCaptionedBox(QStringLiteral("注意"), QStringLiteral("你昨天晚上有自动缴款，请你及时去查看下!"), 2);
    }

    // ParamCache may be null, in which case the default "N" applies. The action can stand in
    // several menu places, so each entry found gets the same caption.
    const QString smk = LoginSession.ParamCache ? LoginSession.ParamCache->GetCS(QStringLiteral("SF_SFXSSMKJK"), QStringLiteral("N"))
                                                : QStringLiteral("N");
    for (QAction* item : MenuEntriesOf(QStringLiteral("Action_BR_XMJKKDJ")))
        item->setText((smk != QLatin1String("N") ? QStringLiteral("市民卡建卡登记") : QStringLiteral("厦门健康卡登记")) +
                      QStringLiteral("\tF3"));
}

// Runs at the first show and again after a user switch. Failed checks call RequestTermination
// instead of throwing; only the trigger check also returns at once, as the rest of the set-up
// relies on a complete database.
void TfrmMain::SetupMainWindow() {
    setWindowTitle(TitleFor(LoginSession.HospitalShortName));
    if (QScreen* s = QGuiApplication::primaryScreen(); s && s->size() != QSize(800, 600))
        ShowCaptionedBox(QStringLiteral("分辨率设置不合适"),
                         QStringLiteral("请调整您的电脑的显示的分辨率为800*600,以得到最佳的显示效果!"), IconNone);
    applyMenuVisibility();
    updateFunctionKeyHints();

    // expired guarantees and arrears end as a cancellation does: the allowed arrears lose them
    ExecSql(QStringLiteral("call SP_SF_BRDB00_CIR000()"));
    // A commit takes in all open work of its session, not just the procedure's, which is one
    // reason a user switch closes the child windows before coming here.
    ExecSql(QStringLiteral("Commit"));

    const QString triggers = QStringLiteral(
        "select count(*) NUM from user_triggers where 1 = 1 and trigger_name in ('TR_SF_SF_BRFY00_INSERT','TR_SF_SF_BRJFB0_INSERT',"
        "'TR_SF_SF_BRDB00_UPDATE','TR_SF_SF_PJSYQK_INSERT','TR_SF_SF_BRJFB0_UPDATE','TR_SF_SF_BRXXB0_INSERT','TR_SF_SF_PJSYQK_INSERT')"
        " and STATUS = 'ENABLED'");
    // The list holds seven entries but names TR_SF_SF_PJSYQK_INSERT twice, so six distinct
    // triggers can match; fewer than 6 means at least one is missing or disabled. Whoever adds a
    // trigger to the list must raise this number too.
    if (mainCountOf(triggers) < 6) {
        ShowDetailMessage(QStringLiteral("数据库不完整"), QStringLiteral("您所用的数据库是非法的,本系统将自动关闭,请与系统管理员联系!"),
                          triggers + QStringLiteral("的记录数少于要求的数目!"));
        RequestTermination();
        return;
    }
    if (mainCountOf(QStringLiteral("select count(*) from bm_brzffs where ZFFSMC = '现金'")) == 0) {
        ShowCaptionedBox(QStringLiteral("非法错误"), QStringLiteral("字典表bm_brzffs的数据不完整，请退出程序并与系统管理员联系！"), IconQuestion);
        RequestTermination();
    }
    // A row that meets two of the conditions counts once, so three separate rows are needed.
    if (mainCountOf(QStringLiteral("select count(*) NUM from bm_brjflb where jflbid = 0 or sybz00 = '0' or sybz00 = '1'")) < 3) {
        ShowCaptionedBox(QStringLiteral("非法错误"), QStringLiteral("字典表BM_BRJFLB的数据不完整，请退出程序并与系统管理员联系！"), IconNone);
        RequestTermination();
    }
    const QDateTime serverTime = GetServerDateTime();

    LoadParameters();
    if (!DeptLoginCheck()) RequestTermination();

    // Page settings of the operator's own win; a blank one takes the general value, so later code
    // can read the SF_USER_ fields alone.
    if (LoadedParameters.SF_USER_PageWidth.trimmed().isEmpty())
        LoadedParameters.SF_USER_PageWidth = QString::number(LoadedParameters.SF_PageWidth);
    if (LoadedParameters.SF_USER_PageHeigh.trimmed().isEmpty())
        LoadedParameters.SF_USER_PageHeigh = QString::number(LoadedParameters.SF_PageHeigh);
    if (LoadedParameters.SF_USER_PageDirect.trimmed().isEmpty()) LoadedParameters.SF_USER_PageDirect = LoadedParameters.SF_PageDirect;
    if (LoadedParameters.SF_PJDKDY.isEmpty()) LoadedParameters.SF_PJDKDY = QStringLiteral("N");

    // the operator's look-up settings; another 查询方式 text leaves the column as it was
    if (const int field = LookupFieldIndexOf(LoadedParameters.FZSRF0); field >= 0) DefaultInputFieldIndex = field;
    DefaultPPFX = LookupMatchModeOf(LoadedParameters.IPTDRT);

    panels_[0]->setText(LoginSession.OperatorName);
    panels_[1]->setText(LoginSession.DeptName);
    panels_[2]->setText(LoginSession.WindowName + WindowStateText(LoginSession.WindowState));
    panels_[3]->setText(LoginSession.HospitalShortName);

    // No leading zeros in either text: 5 March 2026 becomes 2026-3-5 and 2026年3月5日.
    SessionDateText = QStringLiteral("%1-%2-%3").arg(serverTime.date().year()).arg(serverTime.date().month()).arg(serverTime.date().day());
    SessionDateTextCn = chineseDate(serverTime.date());

    toolBar_->setVisible(LoadedParameters.XSTBAR == QLatin1String("Y"));
    // isVisible() is true only while the window itself is shown too, so the check mark can be
    // taken from it here but could not be in the constructor.
    toolbarItem_->setChecked(toolBar_->isVisible());

    // Asked only where the insurance interface is switched on. Answering no ends the program; yes
    // goes on without a valid exchange folder.
    if (!QFileInfo(CurrentExchangeDir).isDir() && LoadedParameters.XT_YBFSJK == QLatin1String("Y")) {
        if (!AskYesNo(QStringLiteral("您的电脑未正确设置医保接口文件的路径,系统将不能使用医保接口,是否继续吗?"), QStringLiteral("医保未设置")))
            RequestTermination();
    }

    StartupPrinterName = QPrinterInfo::defaultPrinterName();
    // Any earlier invoice connection is dropped before a new one is made, which matters when a
    // user switch runs this again. A failure to disconnect must not stop the set-up, so exceptions
    // end here.
    if (MainWindowHooks::InvoiceDisconnect) {
        try {
            MainWindowHooks::InvoiceDisconnect();
        } catch (...) {
        }
    }
    // The title is built afresh rather than extended, so the connection text does not pile up when
    // set-up is repeated.
    QString title = TitleFor(LoginSession.HospitalShortName);
    if (LoadedParameters.SF_SFQYCZPJKPJK == QLatin1String("Y") && LoadedParameters.SF_QYKPXT == QLatin1String("Y") &&
        MainWindowHooks::InvoiceConnectAndDescribe)
        title += MainWindowHooks::InvoiceConnectAndDescribe(0);
    setWindowTitle(title);

    if (LoadedParameters.SF_SFYXCKDQPJH == QLatin1String("Y") && LoadedParameters.SF_PJWLYBNSY == QLatin1String("Y")) {
        // Counts the operator's books marked in use whose type has pjsftd = 'Y' and xtdm00 = '4'.
        // Any hit opens the check dialog, and openWindow returns only once it is closed.
        const int books = mainCountOf(QStringLiteral("select count(*) from bm_pjlyqk a, bm_pjlxb0 b where a.pjsyr0 = :ygbh"
                                                     " and a.sybz00 = 'Y' and a.pjlxbm = b.plbh00 and b.pjsftd = 'Y' and b.xtdm00 = '4'"),
                                      {{QStringLiteral("ygbh"), LoginSession.OperatorId}});
        if (books != 0) {
            TWindowRequest r;
            r.className = QStringLiteral("TfrmMZSF_PJSYHD");
            openWindow(int(OpenKind::Dialog), r);
        }
    }
}

// Puts the hint line together from the menu's present state, so it must run after menu visibility
// has been applied. With only the first and the F9 entry usable the text is "F2:挂号、F9:收预交金、".
void TfrmMain::updateFunctionKeyHints() {
    struct Hint { const char* action; const char* text; };
    const Hint hints[] = {{"Action_GH_GH00", "F2:挂号、"},          {"Action_card_BK", "F3:病人补卡登记、"},
                          {"Action_FY_FYREG", "F4:费用结算、"},     {"Action_FY_SFDJ", "F5:费用处理、"},
                          {"Action_BR_editbr", "F6:病人基本信息修改、"}, {"Action_FY_TK", "F7:门诊费用退款处理、"},
                          {"Action_yf_cfhj", "F8:处方、"},          {"Action_BR_YYJ_GET", "F9:收预交金、"},
                          {"Action_BR_dj0000", "F10:建卡、"},       {"Action_BR_YYJ_BACK", "F11:退预交金"},
                          {"Action_JH_PJ", "Ctrl+W:门诊票据使用稽核"}};
    // The toolbar button follows its menu: with the whole deposit menu hidden, the button would
    // otherwise remain as a second way in.
    if (QMenu* deposits = topMenuContaining(QStringLiteral("预交金(&M)")); deposits && !deposits->menuAction()->isVisible())
        if (auto* b = toolBar_->findChild<QAction*>(QStringLiteral("tbAction_BR_YYJ_GET"))) b->setVisible(false);
    QString text;
    for (const Hint& h : hints) {
        bool visible = false;
        // One action may have several menu entries; a single entry that is both visible and
        // enabled is enough for the hint.
        for (QAction* item : MenuEntriesOf(QString::fromLatin1(h.action))) visible = visible || (item->isVisible() && item->isEnabled());
        if (visible) text += QString::fromUtf8(h.text);
    }
    hintLine_->setText(text);
}

bool TfrmMain::event(QEvent* e) {
    // Handled here because QMainWindow would show the tip as a temporary status bar message, and
    // such a message hides the panels while it stands. An empty tip clears the hint panel.
    if (e->type() == QEvent::StatusTip) {
        panels_[4]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TfrmMain::Timer1Timer() {
    // This is the workstation's clock, so it can differ from the server time used for the session
    // date.
    const QDateTime now = QDateTime::currentDateTime();
    panels_[5]->setText(chineseDate(now.date()) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss")));
}

void TfrmMain::tmrZDZXTimer() {
    // The lock is on only where the hook counts activity (whole minutes above 0): a fraction would
    // otherwise lock once, its minutes after the start, however busy the operator is.
    if (!idleHook_) return;
    bool ok = false;
    const double minutes = IdleLockMinutes.trimmed().toDouble(&ok);
    if (!ok || minutes <= 0) return;
    // One count per second: with 5 minutes the counter climbs to 301, and the next tick goes on to
    // the lock. The counter is then left alone, so a lock put off below is tried again each second
    // until input resets it.
    if (idleSeconds_ <= minutes * 60) {
        ++idleSeconds_;
        return;
    }
    // Input on the lock form restarts the timer, so the counter can run out again while the form
    // is still open; this keeps a second one from opening over it.
    if (logoutOpen_) return;
    // Unlocking writes the login record and the workstation and commits them on the main session:
    // while a modal flow holds written work there uncommitted (the payment dialog over its opener's
    // charge) that commit would end it half done, so the lock waits for it. Outside a modal flow
    // nothing may hold written work, and the desk locks whatever was left open.
    if (frmDB && TfrmDB::ModalRunning() && frmDB->DBHis.inTransaction() &&
        (frmDB->DBHis.unitWroteByClient() || frmDB->DBHis.unitWroteAtServer()))
        return;
    // The timer stays stopped until eventFilter sees the next key press or mouse move, which also
    // sets the counter back to 0.
    idle_->stop();
    ShowLogoutForm(0);
}

// Mode 0 is the idle lock. The form can change its "tag" property while it runs, and a value of 1
// afterwards reports a user switch.
void TfrmMain::ShowLogoutForm(int mode) {
    TWindowRequest r;
    r.className = QStringLiteral("TfrmLogout");
    r.tag = mode;
    r.owner = this;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    logoutOpen_ = true;
    // Remembered before the form opens, because a login there changes LoginSession and the
    // comparison below needs the old values.
    const int operatorBefore = LoginSession.OperatorId;
    const int deptBefore = LoginSession.DeptId;
    // Owned here and run with RunModal, not RunModalAndDelete: the "tag" property is read after
    // the dialog has closed, so the form must live until this method ends.
    std::unique_ptr<QWidget> w(CreateRegisteredWindow(r));
    QApplication::restoreOverrideCursor();
    if (w) {
        w->setProperty("tag", mode);
        if (auto* d = qobject_cast<QDialog*>(w.get())) RunModal(*d);
    }
    logoutOpen_ = false;
    if (w && LoginSession.LoginSucceeded) {
        StartupSteps::ShowUnreadSystemMessages(LoginSession.SystemCode);
        StartupSteps::StartMessageTimer();
        // A lock the operator left through 注销 is a user switch: the windows of the one before close
        // and rights, title and status follow the new session, as the menu's switch does.
        const bool switched = w->property("tag").toInt() == 1 || LoginSession.OperatorId != operatorBefore ||
                              LoginSession.DeptId != deptBefore;
        if (mode == 0 && switched) {
            // Windows of the old session go first, then the menu is rebuilt, and only then does
            // SetupMainWindow apply the new rights to it.
            closeAllMdiChildren();
            BuildMainMenu();
            SetupMainWindow();
        }
    }
}

// Climbs from the focused widget to the nearest MDI child and looks for the one visible, enabled
// control there whose mnemonic is the key. A button "(&S)" answers Alt+S; a label "(&S)" passes it
// to its buddy. Null when the focus lies outside an MDI child or the number of owners is not
// exactly one.
QWidget* TfrmMain::ChildMnemonicOwner(QWidget* focus, const QKeySequence& key) {
    QMdiSubWindow* sub = nullptr;
    for (QWidget* p = focus; p && !sub; p = p->parentWidget()) sub = qobject_cast<QMdiSubWindow*>(p);
    if (!sub || !sub->widget()) return nullptr;
    QWidget* owner = nullptr;
    int owners = 0;
    const auto usable = [](const QWidget* x) { return x->isVisible() && x->isEnabled(); };
    for (QAbstractButton* b : sub->widget()->findChildren<QAbstractButton*>())
        if (usable(b) && QKeySequence::mnemonic(b->text()) == key) owner = b, ++owners;
    for (QLabel* l : sub->widget()->findChildren<QLabel*>())
        if (l->buddy() && usable(l) && usable(l->buddy()) && QKeySequence::mnemonic(l->text()) == key)
            owner = l->buddy(), ++owners;
    // several owners inside the window: Qt's own turn-taking among them
    return owners == 1 ? owner : nullptr;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // Counted before any of the key handling below, so input swallowed there or going to a modal
    // dialog still holds off the lock.
    if (idleHook_ && (t == QEvent::KeyPress || t == QEvent::MouseMove)) {
        idleSeconds_ = 0;
        if (!idle_->isActive()) idle_->start();
    }
    // Qt sends ShortcutOverride before it matches shortcuts and KeyPress afterwards, so one stroke
    // can pass here twice. Under a modal dialog the menu shortcuts stay out of the way.
    if ((t == QEvent::ShortcutOverride || t == QEvent::KeyPress) && watched->isWidgetType() && !QApplication::activeModalWidget()) {
        auto* w = static_cast<QWidget*>(watched);
        // Windows opened separately have their own top-level window and keep their keys; MDI
        // children belong to this one.
        if (w->window() == this) {
            auto* ke = static_cast<QKeyEvent*>(event);
            const QKeySequence key(ke->keyCombination());
            bool ours = false;
            for (const auto& [item, text] : shortcuts_)
                if (QKeySequence(text) == key && item->isEnabled() && item->isVisible()) ours = true;
            // Second half of a stroke already dispatched: F2 runs its action on ShortcutOverride,
            // and the KeyPress that follows would otherwise run it again or reach the focused
            // field.
            if (t == QEvent::KeyPress && swallowNextKey_) {
                swallowNextKey_ = false;
                return true;
            }
            // Claimed before Qt's own shortcuts see the key, so one key on two entries or a key a
            // child window also binds still reaches the first enabled entry in menu order.
            if (ours && DispatchShortcut(key, watched)) {
                event->accept();
                // Only a dispatch on ShortcutOverride has a KeyPress still to come; one made on
                // the KeyPress itself must leave the flag off, or the operator's next key would be
                // lost.
                swallowNextKey_ = t == QEvent::ShortcutOverride;
                return true;
            }
            // Alt+letter inside a window is its own control's: the menu titles take letters too, and
            // Qt fires neither of two owners of one key.
            if (!ours && ke->modifiers() == Qt::AltModifier) {
                if (QWidget* owner = ChildMnemonicOwner(w, key)) {
                    event->accept();
                    // On ShortcutOverride the event is only accepted, which tells Qt to deliver
                    // the key as a normal KeyPress instead of a shortcut; the click waits for
                    // that, so it happens once.
                    if (t == QEvent::KeyPress) {
                        if (auto* b = qobject_cast<QAbstractButton*>(owner)) {
                            // Check boxes, radio buttons and the like take the focus along with
                            // the click, while a push button is clicked with the focus left where
                            // it was.
                            if (!qobject_cast<QPushButton*>(b)) b->setFocus(Qt::ShortcutFocusReason);
                            b->click();
                        } else {
                            owner->setFocus(Qt::ShortcutFocusReason);
                        }
                    }
                    return true;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::IsMdiChildOpen(const QString& name) const { return MdiChild(name) != nullptr; }

// Compares object names without regard to case and returns the content widget, not its
// QMdiSubWindow. openWindow keeps the names apart, so a name leads to one window.
QWidget* TfrmMain::MdiChild(const QString& name) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget() && sub->widget()->objectName().toUpper() == name.toUpper()) return sub->widget();
    return nullptr;
}

// Null means either that no window could be created or that a dialog has already been run and
// deleted; callers cannot tell the two apart from the result.
QWidget* TfrmMain::openWindow(int kind, const TWindowRequest& request) {
    const auto k = static_cast<OpenKind>(kind);
    if (k == OpenKind::Once) {
        // Relies on object names being the class name without its leading T: "TfrmLogout" is
        // looked up as "frmLogout".
        if (QWidget* open = MdiChild(request.className.mid(1))) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) mdi_->setActiveSubWindow(sub);
            open->raise();
            return open;
        }
    }
    TWindowRequest r = request;
    r.owner = this;
    QWidget* w = CreateRegisteredWindow(r);
    if (!w) return nullptr;
    if (k == OpenKind::Dialog) {
        if (auto* d = qobject_cast<QDialog*>(w)) {
            RunModalAndDelete(d);
            return nullptr;
        }
    }
    // A Dialog request whose widget is no QDialog also ends up here and is shown as a separate,
    // non-modal window.
    if (k == OpenKind::Window || k == OpenKind::Dialog) {
        w->setParent(this, Qt::Window);
        // The window deletes itself when closed, so a caller must not keep the returned pointer
        // beyond that.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    }
    // A second instance of a window takes the name with "_1", "_2" ..., so each has its own tab.
    if (MdiChild(w->objectName()) && MdiChild(w->objectName()) != w) {
        const QString base = w->objectName();
        int n = 1;
        while (MdiChild(base + QLatin1Char('_') + QString::number(n))) ++n;
        w->setObjectName(base + QLatin1Char('_') + QString::number(n));
    }
    // A window may already sit in a sub-window at this point; wrapping it again would give it two
    // frames.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!sub) {
        sub = AddMdiChild(mdi_, w);
    }
    w->show();
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return w;
}

// Brings an open window to the front and creates one only if there is none, unlike
// CreateFormByClassName, which goes straight to a new instance.
void TfrmMain::OpenFormByName(const QString& name) {
    if (QWidget* open = MdiChild(name)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) mdi_->setActiveSubWindow(sub);
        open->show();
        return;
    }
    if (!openNewByName(name)) ShowErrorBox(name + QStringLiteral("没有注册,请在TfrmMain.FormShow中注册! "));
}

void TfrmMain::CreateFormByClassName(const QString& name) {
    if (!openNewByName(name)) ShowInfoBox(name + QStringLiteral("没有注册,请在TfrmYJ_Main.FormShow中注册! "));
}

// Takes the name without the leading T. The result says whether the class is registered, so the
// callers' message can name that as the cause.
bool TfrmMain::openNewByName(const QString& name) {
    TWindowRequest r;
    r.className = QStringLiteral("T") + name;
    if (!IsWindowClassRegistered(r.className)) return false;
    openWindow(int(OpenKind::Mdi), r);
    return true;
}

// Uses the C locale whatever the system setting: "12.5" and "1e3" count as numbers, "1,000" and
// blank text do not.
bool TfrmMain::IsNumericText(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// Fields count from 1. "10,5" is completed to "10,5," and split into "10", "5" and an empty tail:
// n = 1 gives "10", n = 2 gives "5", n = 3 nothing. An empty field and one beyond the end look the
// same to the caller.
QString TfrmMain::GetDelimitedField(const QString& text, const QString& separator, int n) {
    QString t = text.trimmed();
    if (!t.endsWith(separator)) t += separator;
    const QStringList parts = t.split(separator);
    // The text ends with the separator, so the last part is empty and no field.
    if (n < 1 || n > parts.size() - 1) return QString();
    return parts.at(n - 1);
}

void TfrmMain::closeAllMdiChildren() {
    // Works on a copy of the list, since closing changes the area's own, and goes from the newest
    // window back to the oldest.
    const auto children = mdi_->subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it) (*it)->close();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // A requested termination closes at once, without the question, the rollback or FormClose.
    if (TerminationRequested()) {
        e->accept();
        return;
    }
    if (!AskYesNo(QStringLiteral("确定退出Kavrel吗?"), QStringLiteral("退出确认"))) {
        e->ignore();
        return;
    }
    try {
        // Work left uncommitted is undone before the insurance and logout steps, so nothing they
        // commit can carry it along.
        ExecSql(QStringLiteral("rollback"));
        JournalLateInsuranceReplies();
        DeleteInsuranceExchangeFiles();
    } catch (...) {
        // An exception must not leave a Qt event handler. The flag is set instead and closing goes
        // on, so FormClose still releases the devices.
        RequestTermination();
    }
    FormClose();
    e->accept();
}

// The log and voice steps are guarded apart from the invoice disconnect, so a failure in the
// former does not leave the invoice connection open.
void TfrmMain::FormClose() {
    try {
        WriteLogoutLog();
        if (MainWindowHooks::VoiceShowRequest) MainWindowHooks::VoiceShowRequest(QStringLiteral("Z"), QString());
    } catch (...) {
        RequestTermination();
    }
    if (MainWindowHooks::InvoiceDisconnect) {
        try {
            MainWindowHooks::InvoiceDisconnect();
        } catch (...) {
        }
    }
    if (LoadedParameters.SF_LEDDISPJK == QLatin1String("Y") && !LedDisplayDir.isEmpty()) ShowOnLedDisplay(QStringLiteral("0.00"));
}

void TfrmMain::CreateMdiTaskBar() {
    const QString show = IniFile(QDir(ProgramFolder()).filePath(QStringLiteral("Login.INI")))
                             .ReadString(QStringLiteral("other"), QStringLiteral("SFXSGJL"), QString())
                             .toUpper();
    // A missing setting reads as empty and so shows the bar; only N, system code B or a bar that
    // already exists prevents it. The last test keeps a repeated call from adding a second bar and
    // timer.
    if (show == QLatin1String("N") || LoginSession.SystemCode == QLatin1String("B") || taskBar_) return;
    taskBar_ = new QTabBar(centralWidget());
    taskBar_->setObjectName(QStringLiteral("MdiTaskBar"));
    taskBar_->setShape(QTabBar::RoundedSouth);
    taskBar_->setDrawBase(true);
    taskBar_->setExpanding(false);
    taskBar_->setFixedHeight(23);
    taskBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The cast holds because the constructor gives the central widget a QVBoxLayout; the bar lands
    // below the MDI area.
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(taskBar_);
    // tabBarClicked reports the operator's clicks only, so setCurrentIndex in SyncTaskBar does not
    // come back through here. A click beside the tabs gives -1.
    connect(taskBar_, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i < 0) return;
        if (QWidget* w = MdiChild(taskBar_->tabData(i).toString()))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) mdi_->setActiveSubWindow(sub);
    });
    auto* popup = new QMenu(taskBar_);
    QAction* close = popup->addAction(QStringLiteral("关闭"));
    connect(close, &QAction::triggered, this, [this] {
        if (QWidget* w = MdiChild(taskBarMenuForm_))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        TgtDllUtilityManager::OperateDllForm(taskBarMenuForm_, 2);
    });
    connect(taskBar_, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& at) {
        const int i = taskBar_->tabAt(at);
        // The form's name is kept rather than the tab index, because SyncTaskBar goes on running
        // while the menu is open and may remove or shift tabs.
        taskBarMenuForm_ = i < 0 ? QString() : taskBar_->tabData(i).toString();
        if (i >= 0) popup->popup(taskBar_->mapToGlobal(at));
    });
    const QString icon = FindFileNoCase(ProgramFolder(), QStringLiteral("任务栏图标.bmp"));
    if (QFileInfo::exists(icon)) taskBarIcon_ = QIcon(icon);
    taskTimer_ = new QTimer(this);
    // The activation signal says nothing of a changed caption, so the bar is also compared with
    // the windows five times a second.
    taskTimer_->setInterval(200);
    connect(taskTimer_, &QTimer::timeout, this, &TfrmMain::SyncTaskBar);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { SyncTaskBar(); });
    taskTimer_->start();
}

// Works in two passes: tabs whose window is gone are removed, then each open window gets its tab
// added or its caption refreshed. Repeating it without changes alters nothing.
void TfrmMain::SyncTaskBar() {
    if (!taskBar_) return;
    QStringList open;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget()) open.append(sub->widget()->objectName());
    // Runs backwards because removeTab shifts the tabs behind it: after removing tab 1, the former
    // tab 2 would be skipped in a forward loop.
    for (int i = taskBar_->count() - 1; i >= 0; --i) {
        const QString form = taskBar_->tabData(i).toString();
        bool found = false;
        for (const QString& o : open) found = found || o.compare(form, Qt::CaseInsensitive) == 0;
        if (!found) taskBar_->removeTab(i);
    }
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        if (!sub->widget()) continue;
        const QString name = sub->widget()->objectName();
        int at = -1;
        for (int i = 0; i < taskBar_->count(); ++i)
            if (taskBar_->tabData(i).toString().compare(name, Qt::CaseInsensitive) == 0) at = i;
        const QString title = sub->windowTitle().isEmpty() ? sub->widget()->windowTitle() : sub->windowTitle();
        if (at < 0) {
            at = taskBarIcon_.isNull() ? taskBar_->addTab(title) : taskBar_->addTab(taskBarIcon_, title);
            // The tab carries the object name, which stays put while captions change; clicks and
            // the popup menu find the window through it.
            taskBar_->setTabData(at, name);
        } else if (taskBar_->tabText(at) != title) {
            taskBar_->setTabText(at, title);  // the caption names the patient of the moment
        }
        if (sub == mdi_->activeSubWindow()) taskBar_->setCurrentIndex(at);
    }
}
