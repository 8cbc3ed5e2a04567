/*
 * Ties a workstation's session to one service window and keeps the window's state in BM_CKBM00 and
 * in LoginSession in step. The states are "0" working, "1" paused and "2" stopped; in the session
 * "3" stands for no window. The two dialogs collect a choice and hand it to ChooseServiceWindow or
 * SetServiceWindowState, which update the table, commit, and only then change the session, the
 * status bar and the log. A failed write is rolled back and leaves the session as it was.
 */
#include "dictionaries/servicewindows.h"

#include "dictionaries/cachedgrid.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Runs the update without committing, which lets ChooseServiceWindow take one window and release
// another in a single unit.
void setWindowState(DbQuery& q, const QString& no, const QString& state) {
    q.SetSql(QStringLiteral("update BM_CKBM00 set ZT0000 = :zt0000 where CKBH00 = :ckbh00"));
    q.Bind(QStringLiteral("zt0000"), state);
    q.Bind(QStringLiteral("ckbh00"), no);
    q.ExecSQL();
}

void showSessionWindow() {
    ShowWindowInStatusBar(LoginSession.WindowNo.isEmpty() ? QString()
                                                          : LoginSession.WindowName + WindowStateText(LoginSession.WindowState));
}
}  // namespace

QList<TServiceWindow> OfferedServiceWindows() {
    DbQuery q(&dm().DBHis);
    // Windows tied to this machine come first. Within each group the state sorts downward, so
    // stopped "2" precedes paused "1" and working "0", and the number breaks ties. Errors and the
    // end of the read are left to the caller.
    q.SetSql(QStringLiteral("select CKBH00, CKMC00, ZT0000 from BM_CKBM00 where BMBH00 = :bmbh00 and FLAG00 = '1'"
                            " order by case when JQBH00 = :jqbh00 then 0 else 1 end, ZT0000 desc, CKBH00"));
    q.Bind(QStringLiteral("bmbh00"), LoginSession.DeptId);
    q.Bind(QStringLiteral("jqbh00"), LoginSession.MachineNo);
    q.Open();
    QList<TServiceWindow> out;
    for (; !q.Eof(); q.Next())
        out << TServiceWindow{q.Field(0).AsString(), q.Field(1).AsString(), q.Field(2).AsString()};
    return out;
}

bool ChooseServiceWindow(const QString& no, const QString& name) {
    // Copied before the session is overwritten: the old number decides whether a window must be
    // released, and the old state goes into its log entry.
    const TServiceWindow previous{LoginSession.WindowNo, LoginSession.WindowName, LoginSession.WindowState};
    if (no.isEmpty()) {
        LoginSession.WindowNo.clear();
        LoginSession.WindowName.clear();
        LoginSession.WindowState = QStringLiteral("3");
        ShowWindowInStatusBar(QString());
        return true;
    }
    QString chosenState;
    try {
        DbQuery q(&dm().DBHis);
        // the row stays locked until the unit ends: a second workstation waits here, then sees "0"
        q.SetSql(QStringLiteral("select ZT0000 from BM_CKBM00 where CKBH00 = :ckbh00 for update"));
        q.Bind(QStringLiteral("ckbh00"), no);
        q.Open();
        chosenState = q.Eof() ? QString() : q.Field(0).AsString();
        q.Close();
        // The session's own window needs no question, since this session may be what keeps it at
        // "0". On No, the rollback releases the row lock with nothing changed.
        if (no != previous.no && chosenState == QLatin1String("0") &&
            !AskYesNo(QStringLiteral("请确认该窗口已退出工作！"), name + QStringLiteral("可能还在工作中！"))) {
            RollBackQuietly();
            return false;
        }
        setWindowState(q, no, QStringLiteral("0"));
        // Both updates share one commit, so a failure undoes both. Going from window 01 to 02 sets
        // 02 to "0" and 01 to "2"; confirming 01 again just sets it to "0".
        if (!previous.no.isEmpty() && previous.no != no) setWindowState(q, previous.no, QStringLiteral("2"));
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("窗口设置"), QStringLiteral("窗口设置失败!"), e.message());
        return false;
    }
    LoginSession.WindowNo = no;
    LoginSession.WindowName = name;
    LoginSession.WindowState = QStringLiteral("0");
    showSessionWindow();
    // A window already at "0" has not changed state, so taking it over or confirming it again is
    // not logged.
    if (chosenState != QLatin1String("0")) LogWindowStateChange(no, chosenState, QStringLiteral("0"));
    if (!previous.no.isEmpty() && previous.no != no) LogWindowStateChange(previous.no, previous.state, QStringLiteral("2"));
    return true;
}

bool SetServiceWindowState(const QString& state) {
    if (LoginSession.WindowState == QLatin1String("3") || LoginSession.WindowNo.isEmpty()) return false;
    const QString old = LoginSession.WindowState;
    try {
        DbQuery q(&dm().DBHis);
        setWindowState(q, LoginSession.WindowNo, state);
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("窗口状态设置"), QStringLiteral("窗口状态设置失败!"), e.message());
        return false;
    }
    LoginSession.WindowState = state;
    showSessionWindow();
    // Choosing the state the window already has still writes and commits, but leaves no log entry.
    if (old != state) LogWindowStateChange(LoginSession.WindowNo, old, state);
    return true;
}

TFrmCKSZ::TFrmCKSZ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCKSZ"));
    setWindowTitle(QStringLiteral("窗口设置"));
    EpCmbBoxCK = new TExpandComboBox(this);
    EpCmbBoxCK->setObjectName(QStringLiteral("EpCmbBoxCK"));
    EpCmbBoxCK->setMinimumWidth(180);
    btnOK = DictionaryButton(this, "btnOK", QStringLiteral("确定"));
    btnCancel = DictionaryButton(this, "btnCancel", QStringLiteral("取消"));
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("窗口："), this));
    line->addWidget(EpCmbBoxCK, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(line);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmCKSZ::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
}

void TFrmCKSZ::Fill() {
    EpCmbBoxCK->clear();
    QStringList values;
    try {
        for (const TServiceWindow& w : OfferedServiceWindows()) {
            EpCmbBoxCK->addItem(w.name);
            values << w.no;
        }
        RollBackQuietly();  // the read ends with the dialog's opening
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    EpCmbBoxCK->setValues(values);
    // Starts with nothing selected, which Confirm reads as no window; a session that already has a
    // window gets it preselected.
    EpCmbBoxCK->setCurrentIndex(-1);
    if (!LoginSession.WindowNo.isEmpty()) EpCmbBoxCK->SelectValue(LoginSession.WindowNo);
}

void TFrmCKSZ::Confirm() {
    const int i = EpCmbBoxCK->currentIndex();
    const bool none = i < 0 || EpCmbBoxCK->currentText().isEmpty();
    if (ChooseServiceWindow(none ? QString() : EpCmbBoxCK->CurrentValue(), none ? QString() : EpCmbBoxCK->itemText(i))) accept();
}

TFrmCKZTSZ::TFrmCKZTSZ(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCKZTSZ"));
    setWindowTitle(QStringLiteral("窗口状态设置"));
    auto* box = new QGroupBox(QStringLiteral("状态"), this);
    box->setObjectName(QStringLiteral("RadioGroup1"));
    rgZT = new QButtonGroup(this);
    rgZT->setExclusive(false);  // with state "3" no item is selected
    auto* inner = new QVBoxLayout(box);
    const QString texts[3] = {QStringLiteral("工 作 中"), QStringLiteral("暂停工作"), QStringLiteral("停止工作")};
    for (int i = 0; i < 3; ++i) {
        rb[i] = new QRadioButton(texts[i], box);
        rb[i]->setObjectName(QStringLiteral("rbZT%1").arg(i));
        rb[i]->setAutoExclusive(false);
        // The button id is the state digit itself, so Confirm can turn checkedId() straight into
        // the value to store.
        rgZT->addButton(rb[i], i);
        inner->addWidget(rb[i]);
        // Both built-in exclusive modes are off, so checking one button has to clear the others
        // here. Those changes arrive as toggled(false) and return at once, so the handler does not
        // keep triggering itself.
        connect(rb[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on) return;
            for (int j = 0; j < 3; ++j)
                if (j != i) rb[j]->setChecked(false);
        });
    }
    const int state = LoginSession.WindowState.toInt();
    // State "1" checks 暂停工作; "3" leaves all three clear. The range test keeps the rb index within
    // 0 to 2.
    if (LoginSession.WindowState != QLatin1String("3") && state >= 0 && state < 3) rb[state]->setChecked(true);
    btnOK = DictionaryButton(this, "btnOK", QStringLiteral("确定"));
    btnCancel = DictionaryButton(this, "btnCancel", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TFrmCKZTSZ::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmCKZTSZ::Confirm() {
    // The id is -1 when nothing is checked; the dialog then closes without a write, as it does in
    // state "3". A failed write keeps it open.
    const int chosen = rgZT->checkedId();
    if (LoginSession.WindowState != QLatin1String("3") && chosen >= 0 && !SetServiceWindowState(QString::number(chosen))) return;
    accept();
}

KAVREL_REGISTER_WINDOW(TFrmCKSZ, [](const TWindowRequest& r) -> QWidget* { return new TFrmCKSZ(r.owner); });
KAVREL_REGISTER_WINDOW(TFrmCKZTSZ, [](const TWindowRequest& r) -> QWidget* { return new TFrmCKZTSZ(r.owner); });
