/*
 * Gathers the installation's identity and versions for display, and moves the program from one
 * database to the other by rewriting the server name in the settings file and starting a new
 * process. The about dialog builds empty labels once and fills them from a fresh TAboutInfo
 * whenever it is shown, finding each label by its object name. The switch runs in a fixed order:
 * check the target, write the settings, end this session, release the instance guard, start the
 * new process. Both windows are registered at the end, so that they can be created from a window
 * request.
 */
#include "shell/servicewindows.h"

#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "shell/instanceguard.h"
#include "shell/loginrules.h"
#include "shell/windowregistry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTester = QStringLiteral("1");

QString bracketNote(const QString& value, const QString& same) {
    return value.trimmed() == same ? QString() : QStringLiteral("〖") + value + QStringLiteral("〗");
}

// An empty table gives empty text, and an exception gives "-1". Neither stops the about window:
// the result goes through bracketNote and appears as "〖〗" or "〖-1〗" when the required version is
// another.
QString readDatabaseVersion() {
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select DBBB00 from XT_DBMS00 limit 1"));
        q.Open();
        const QString v = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DBBB00")).AsString();
        q.Close();
        return v;
    } catch (const std::exception&) {
        return QStringLiteral("-1");
    }
}

// Empty means that no other program was set, and RestartProgram then answers with the running
// executable.
QString g_restartProgram;

}  // namespace

TAboutInfo LoadAboutInfo() {
    TAboutInfo a;
    a.HospitalNo = LoginSession.DeptHospitalId;
    a.HospitalName = LoginSession.HospitalName;
    a.SystemName = QStringLiteral("Kavrel");
    a.ProgramVersion = QStringLiteral("【") + BuiltInVersion + QStringLiteral("】");
    a.SystemVersionNote = bracketNote(LoginSession.SystemVersion, BuiltInVersion);
    a.DatabaseVersion = QStringLiteral("【") + RequiredDatabaseVersion + QStringLiteral("】");
    a.DatabaseVersionNote = bracketNote(readDatabaseVersion(), RequiredDatabaseVersion);
    a.Tester = kTester;
    a.BuildTime = BuildTime();
    a.ServerName = LoginSession.DbHostName;
    a.InstanceName = LoginSession.DbInstanceName;
    // Only "Y" and "Z" produce a marker. With other values the text stays empty and the red label
    // shows nothing.
    if (LoginIniSettings.TestVersion == QLatin1String("Y"))
        a.BuildMarker = QStringLiteral("测试版本，仅供测试！");
    else if (LoginIniSettings.TestVersion == QLatin1String("Z"))
        a.BuildMarker = QStringLiteral("非受控版本，尽快更新！");
    return a;
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于..."));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(windowIcon().pixmap(48, 48));
    picture->setFixedSize(56, 56);
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* grid = new QGridLayout;
    // The object names in this table are the keys by which showEvent finds the labels. A name
    // changed here has to be changed there too, because findChild returns null for an unknown name
    // and the result is used without a test.
    const struct { const char* caption; const char* name; } rows[] = {
        {"系 统名称：", "lbSystemName"},   {"软 件 版本：", "lbProgramVersion"}, {"医 院 编号：", "lbHospitalNo"},
        {"医 院 名称：", "lbHospitalName"}, {"服务器名称：", "lbServerName"},     {"数据库实例：", "lbInstanceName"},
        {"数据库版本：", "lbDatabaseVersion"}, {"编 译 时间：", "lbBuildTime"},   {"测试人编号：", "lbTester"}};
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.caption), this), r, 0);
        auto* v = new QLabel(this);
        v->setObjectName(QString::fromLatin1(row.name));
        grid->addWidget(v, r, 1);
        ++r;
    }
    for (const char* note : {"lbSystemVersionNote", "lbDatabaseVersionNote"}) {
        auto* v = new QLabel(this);
        v->setObjectName(QString::fromLatin1(note));
        // The notes stand in the third column beside the version they belong to: row 1 is
        // lbProgramVersion and row 6 is lbDatabaseVersion, counted from 0 in the table above.
        // Inserting or moving a row there means adjusting these two numbers.
        grid->addWidget(v, QLatin1String(note) == QLatin1String("lbSystemVersionNote") ? 1 : 6, 2);
    }
    head->addLayout(grid);
    top->addLayout(head);
    auto* marker = new QLabel(this);
    marker->setObjectName(QStringLiteral("lbBuildMarker"));
    marker->setStyleSheet(QStringLiteral("color: red"));
    top->addWidget(marker);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    top->addLayout(buttons);
}

QLabel* TfrmAbout::value(const char* name) { return findChild<QLabel*>(QString::fromLatin1(name)); }

void TfrmAbout::showEvent(QShowEvent* e) {
    // Loaded on each show and not in the constructor, so a window opened again displays the
    // current session and database version. This runs a query every time.
    Info = LoadAboutInfo();
    value("lbSystemName")->setText(Info.SystemName);
    value("lbProgramVersion")->setText(Info.ProgramVersion);
    value("lbSystemVersionNote")->setText(Info.SystemVersionNote);
    value("lbHospitalNo")->setText(Info.HospitalNo);
    value("lbHospitalName")->setText(Info.HospitalName);
    value("lbServerName")->setText(Info.ServerName);
    value("lbInstanceName")->setText(Info.InstanceName);
    value("lbDatabaseVersion")->setText(Info.DatabaseVersion);
    value("lbDatabaseVersionNote")->setText(Info.DatabaseVersionNote);
    value("lbBuildTime")->setText(Info.BuildTime);
    value("lbTester")->setText(Info.Tester);
    value("lbBuildMarker")->setText(Info.BuildMarker);
    QDialog::showEvent(e);
}

QString RestartProgram() {
    return g_restartProgram.isEmpty() ? QCoreApplication::applicationFilePath() : g_restartProgram;
}
void SetRestartProgram(const QString& path) { g_restartProgram = path; }

// Works in two stages. Up to the settings file, a failure leaves the session untouched. After it
// the session is ended and the new process started, with true returned only when that start
// succeeded.
bool SwitchDatabase(bool production, QWidget* switchWindow) {
    const QString which = production ? QStringLiteral("正式库") : QStringLiteral("查询库");
    const QString target =
        (production ? LoginIniSettings.ProductionServerName : LoginIniSettings.QueryServerName).trimmed();
    // The value "N" in the settings counts as not defined, just like an empty one.
    if (target.isEmpty() || target == QLatin1String("N")) {
        ShowWarningBox(QStringLiteral("您没有定义") + which + QStringLiteral("，无法切换!"));
        return false;
    }
    // Compares the configured names as text, with regard to case. Two different names for the same
    // server therefore count as a real switch.
    if (target == LoginIniSettings.ServerName.trimmed()) {
        ShowWarningBox(QStringLiteral("您当前使用的已经是") + which + QStringLiteral("，无需切换!"));
        return false;
    }
    // The settings file first: when it cannot be written the program keeps running as it is.
    try {
        const QString path = LoginIniPath();
        const QFileInfo file(path);
        // Refuses when none of the three write bits is set, which gives a clear message with the
        // path in place of a failed write. A file that does not exist yet skips this test and goes
        // on to the write.
        if (file.exists() && !(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
            throw std::runtime_error(QStringLiteral("%1 是只读文件，无法写入新的服务器名").arg(path).toStdString());
        // The new process is started without arguments, so this entry is what carries the chosen
        // server over to it.
        IniFile(path).WriteString(QStringLiteral("MAIN"), QStringLiteral("SERVERNAME"), target);
    } catch (const std::exception& e) {
        ShowDetailMessage(QStringLiteral("错误"), QString::fromUtf8(e.what()), QString::fromUtf8(e.what()));
        return false;
    }
    try {
        // The window may be null for a caller that has none to close.
        if (switchWindow) switchWindow->close();
        WriteLogoutLog();
        RequestTermination();
        // The new instance must not find this one still holding the guard.
        if (StartupMutex* guard = StartupMutex::held()) guard->release();
        const QString program = RestartProgram();
        // A detached process outlives this one, which is needed because this one is about to end.
        // The program folder becomes its working directory.
        if (!QProcess::startDetached(program, {}, ProgramFolder())) {
            ShowWarningBox(QStringLiteral("缺少") + program + QStringLiteral("文件,请拷贝该文件到应用程序目录下！"));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // The logout log or a later step may have thrown with a transaction open, so it is ended
        // before the message box waits.
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("错误"), QString::fromUtf8(e.what()), QString::fromUtf8(e.what()));
        return false;
    }
}

TFrmZSKYCXKQH::TFrmZSKYCXKQH(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmZSKYCXKQH"));
    setWindowTitle(QStringLiteral("正式库与查询库切换"));
    auto* top = new QHBoxLayout(this);
    BitBtn1 = new QPushButton(QStringLiteral("切换正式库"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("切换查询库"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setMinimumSize(120, 40);
        top->addWidget(b);
    }
    // The window passes itself so that the switch can close it once the settings are written. The
    // result is not needed here, since SwitchDatabase shows its own messages.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { SwitchDatabase(true, this); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { SwitchDatabase(false, this); });
}

KAVREL_REGISTER_WINDOW(TfrmAbout, [](const TWindowRequest& r) { return new TfrmAbout(r.owner); });
KAVREL_REGISTER_WINDOW(TFrmZSKYCXKQH, [](const TWindowRequest& r) { return new TFrmZSKYCXKQH(r.owner); });
