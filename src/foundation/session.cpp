/*
 * Keeps the state of one login and mirrors it in the database. InitApplicationDefaults prepares
 * the globals and Qt's Chinese texts; WriteLoginLog then records the login, storing in
 * LoginSession the log number that later updates use as their key. If the data module reconnects,
 * RefreshServerSession moves that row to the new server session. At the end WriteLogoutLog or
 * CloseLoginLog stamps the same row, each step ignoring database errors so that leaving is not
 * held up. A separate flag and exit code carry a request to end the program to the event loop.
 */
#include "foundation/session.h"

#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

TLoginSession LoginSession;
Tallvar Allvar;
TSysPara SysPara;

namespace {
bool g_terminate = false;
int g_exitCode = 0;

// The file dialog's words for a folder, a drive and the like, which Qt's Chinese catalogue leaves
// out: the dialog would list every folder as "Folder".
class FileTypeWords : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No catalogue is loaded into this translator, so the base class would call itself empty, and
    // installTranslator would then return false and send no LanguageChange event.
    bool isEmpty() const override { return false; }
    // A null string means "not known here" and makes Qt ask the next translator. Other contexts,
    // and words missing from the table, therefore still reach the catalogue.
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        static const QHash<QByteArray, QString> words = {
            {"Folder", QStringLiteral("文件夹")},     {"File Folder", QStringLiteral("文件夹")},
            {"Drive", QStringLiteral("驱动器")},      {"File", QStringLiteral("文件")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Alias", QStringLiteral("快捷方式")},
            {"Unknown", QStringLiteral("未知")},
        };
        return words.value(QByteArray(source));
    }
};
}  // namespace

// The first nonzero code wins: requests with 0, 3 and 5 end with 3. exit() has no effect before
// the event loop runs, so a zero timer delays it until then. The flag is tested again when the
// timer fires, so ResetTerminationRequest can still cancel a pending request.
void RequestTermination(int exitCode) {
    g_terminate = true;
    if (g_exitCode == 0) g_exitCode = exitCode;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (g_terminate) QCoreApplication::exit(g_exitCode);
        });
}
bool TerminationRequested() { return g_terminate; }
int TerminationExitCode() { return g_exitCode; }
void ResetTerminationRequest() {
    g_terminate = false;
    g_exitCode = 0;
}

void InitApplicationDefaults() {
    QCoreApplication::setApplicationName(QStringLiteral("Kavrel"));
    // Goes into the login row and the window log, so it must be set before WriteLoginLog runs.
    LoginSession.SystemCode = QStringLiteral("4");
    LoadedParameters.XT_JEQZ00 = QStringLiteral("0.00");
    LoadedParameters.SF_ZHBJJE = Money();
    LoadedParameters.SF_ZHTYJE = Money();
    // The text helpers know no windows; what they must show goes to the error box.
    SetTextFailureReporter(&ShowErrorBox);
    InstallQtTranslations();
}

// Returns the name of the catalogue that was loaded, or an empty string when there is no
// application object or neither name is found. May be called again: the earlier pair is taken out
// first, so translators do not pile up.
QString InstallQtTranslations(const QString& folder) {
    // The application owns both translators as their parent; QPointer turns null when they are
    // deleted, either here or with the application, so no dangling pointer is left for a later
    // call.
    static QPointer<QTranslator> installed, words;
    auto* app = QCoreApplication::instance();
    if (!app) return QString();
    for (QPointer<QTranslator>* t : {&installed, &words}) {
        if (!*t) continue;
        QCoreApplication::removeTranslator(*t);
        delete t->data();
    }
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // qt_zh_CN gathers the module catalogues; qtbase_zh_CN alone holds the dialogs' texts.
    for (const QString& name : {QStringLiteral("qt_zh_CN"), QStringLiteral("qtbase_zh_CN")}) {
        auto* translator = new QTranslator(app);
        if (translator->load(name, dir)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            // Qt asks the translator installed last first, so this one must follow the catalogue
            // for its words to take precedence.
            words = new FileTypeWords(app);
            QCoreApplication::installTranslator(words);
            return name;
        }
        delete translator;
    }
    qWarning().noquote() << QStringLiteral("Qt's Chinese texts not found in %1 (package qt6-translations-l10n): "
                                           "standard dialogs stay English").arg(dir);
    return QString();
}

// Reads the server session id, draws a log number, inserts and commits the login row, then looks
// up the hospital of the login department. A database error in the insert is reported here and
// asks for termination; errors in the other queries go to the caller.
void WriteLoginLog() {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql(QStringLiteral("select userenv('SESSIONID') as sid from dual"));
    q.Open();
    LoginSession.DbSessionId = q.Field(0).AsString().trimmed();

    LoginSession.LoginLogNo = GetSequenceValue(QStringLiteral("SQ_XT_XTRZ00_LSH000"));

    // Connection remark: this session's row of the connection log. concat takes an empty part as
    // empty, where || would make the whole remark NULL.
    q.SetSql(QStringLiteral(
        "select concat(trim(a.IP0000), '#', a.SID000, ':', a.SERIAL, '@', trim(a.PROGRAM)) as bz "
        "from XT_XTLJ00 a, v$session b "
        "where b.AUDSID = userenv('SESSIONID') and a.SID000 = b.SID and a.SERIAL = b.SERIAL "
        "order by a.LJRQ00 desc, a.LJSJ00 desc limit 1"));
    // The remark has the form ip#SID:serial@program, so SID 12 and serial 345 give "#12:345@" in
    // the middle. If several rows match, the latest by date and time is taken; with none, the
    // remark stays empty.
    q.Open();
    const QString remark = q.IsEmpty() ? QString() : q.Field(0).AsString().left(100).trimmed();

    try {
        q.SetSql(QStringLiteral(
            "insert into XT_XTRZ00 (LSH000, YGBH00, DLJSJ0, XTDM00, JCID00, BZ0000, DLKS00) "
            "values (:lsh, :ygbh, :jsj, :xtdm, :jcid, :bz, :dlks)"));
        q.Bind(QStringLiteral("lsh"), LoginSession.LoginLogNo);
        q.Bind(QStringLiteral("ygbh"), LoginSession.OperatorId);
        q.Bind(QStringLiteral("jsj"), LoginSession.MachineName);
        q.Bind(QStringLiteral("xtdm"), LoginSession.SystemCode);
        // An empty id is stored as one space; RefreshServerSession writes it the same way.
        q.Bind(QStringLiteral("jcid"), LoginSession.DbSessionId.isEmpty() ? QStringLiteral(" ") : LoginSession.DbSessionId);
        q.Bind(QStringLiteral("bz"), remark);
        q.Bind(QStringLiteral("dlks"), LoginSession.DeptId);
        q.ExecSQL();
        ExecSql(QStringLiteral("Commit"));
        // Registered only after the row is committed, because the refresh updates that very row.
        frmDB->SetSessionRefresh(RefreshServerSession);
    } catch (const EDatabaseError& e) {
        // A failing rollback must not escape, or the user would never see the message about the
        // first error.
        try {
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError&) {
        }
        ShowDetailMessage(QCoreApplication::applicationName(), QStringLiteral("系统登陆失败！") + e.message(), e.message());
        RequestTermination(1);
    }

    q.SetSql(QStringLiteral("select YYID00 from BM_BMBM00 where BMBH00 = :bmbh"));
    q.Bind(QStringLiteral("bmbh"), LoginSession.DeptId);
    q.Open();
    // The key for the next query: department to hospital id, then hospital id to its marks and
    // names. ServerHospitalId below comes from a database function instead and does not depend on
    // the department.
    LoginSession.DeptHospitalId = q.Field(0).AsString();

    LoginSession.DeptHospitalYYBZ10.clear();
    LoginSession.DeptHospitalYYBZ20.clear();
    q.SetSql(QStringLiteral("select YYBZ10, YYBZ20, YYQC00, YYJC00 from XT_YYXX00 where YYID00 = :yyid"));
    q.Bind(QStringLiteral("yyid"), LoginSession.DeptHospitalId);
    q.Open();
    LoginSession.DeptHospitalYYBZ10 = q.FieldByName(QStringLiteral("YYBZ10")).AsString();
    LoginSession.DeptHospitalYYBZ20 = q.FieldByName(QStringLiteral("YYBZ20")).AsString();
    LoginSession.DeptHospitalName = q.FieldByName(QStringLiteral("YYQC00")).AsString();
    LoginSession.DeptHospitalShortName = q.FieldByName(QStringLiteral("YYJC00")).AsString();

    q.SetSql(QStringLiteral("select SF_SF_GETYYID00() as yyid from DUAL"));
    q.Open();
    LoginSession.ServerHospitalId = q.Field(0).AsString();
    q.Close();
}

namespace {
// Each logout step stands alone: a failure is rolled back, not shown, and the next step still runs.
template <typename F>
void silentStep(F f) {
    // Only database errors are swallowed; any other exception still leaves the function.
    try {
        f();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
        try {
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError&) {
        }
    }
}

// Date and time come from the database server, not the workstation, and go into two text columns,
// the time as 14:07:09.
void stampLogout() {
    DbQuery& q = frmDB->qryGeneral;
    q.SetSql(QStringLiteral(
        "update XT_XTRZ00 set TCRQ00 = to_char(sysdate(), 'YYYYMMDD'), TCSJ00 = to_char(sysdate(), 'HH24:MI:SS') "
        "where LSH000 = :lsh"));
    q.Bind(QStringLiteral("lsh"), LoginSession.LoginLogNo);
    q.ExecSQL();
}
}  // namespace

// Stamps the logout time only; the machine and window states stay as they are, unlike in
// WriteLogoutLog.
void CloseLoginLog() {
    if (!frmDB) return;
    silentStep(stampLogout);
}

void WriteLogoutLog() {
    if (!frmDB) return;
    silentStep(stampLogout);
    silentStep([] {
        DbQuery& q = frmDB->qryGeneral;
        // The counterpart of RefreshServerSession, which sets the same machine row to '1'.
        q.SetSql(QStringLiteral("update XT_SQIPDZ set ZT0000 = '0' where JQBH00 = :jqbh"));
        q.Bind(QStringLiteral("jqbh"), LoginSession.MachineNo.trimmed());
        q.ExecSQL();
    });
    LoginSession.WindowState = QStringLiteral("3");
    if (LoginIniSettings.ReleaseWindowOnExit == QLatin1String("Y") && !LoginSession.WindowNo.isEmpty()) {
        // Set before the step runs, so the session holds "2" even when the database update fails.
        // Without the release setting or a window number it keeps "3".
        LoginSession.WindowState = QStringLiteral("2");
        silentStep([] {
            DbQuery& q = frmDB->qryGeneral;
            q.SetSql(QStringLiteral("update BM_CKBM00 set ZT0000 = '2' where CKBH00 = :ckbh"));
            q.Bind(QStringLiteral("ckbh"), LoginSession.WindowNo.trimmed());
            q.ExecSQL();
            // Committed before the log entry is written, so trouble with the log cannot undo the
            // window's new state.
            ExecSql(QStringLiteral("Commit"));
            LogWindowStateChange(LoginSession.WindowNo, QString(), QStringLiteral("2"));
        });
    }
}

// Builds one text from the session and the change: window 07 with an empty old state and new state
// 2 ends in "窗口07状态->2". Uses the shared qryGeneral, so a caller must be done with its own result
// there. Database errors are dropped.
void LogWindowStateChange(const QString& windowNo, const QString& oldState, const QString& newState) {
    if (!frmDB) return;
    try {
        DbQuery& q = frmDB->qryGeneral;
        q.SetSql(QStringLiteral(
            "insert into XT_XTCZRZ (CZTABLE, CZLX00, CZRYBM, DATAID, CZNR00) values ('BM_CKBM00', 1, :czry, :dataid, :cznr)"));
        q.Bind(QStringLiteral("czry"), LoginSession.OperatorId);
        q.Bind(QStringLiteral("dataid"), windowNo);
        q.Bind(QStringLiteral("cznr"), QStringLiteral("XTDM:") + LoginSession.SystemCode + u' ' + QStringLiteral("操作员:") +
                                           LoginSession.OperatorName + u' ' + QStringLiteral("操作员机器ip:") +
                                           LoginSession.LocalIp + u' ' + QStringLiteral("操作内容：") +
                                           QStringLiteral("窗口") + windowNo + QStringLiteral("状态") + oldState +
                                           QStringLiteral("->") + newState);
        q.ExecSQL();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError&) {
    }
}

void RefreshServerSession() {
    // Runs while the data module makes the main connection anew, maybe in the middle of a caller's
    // use of the shared queries: queries of its own; the data module commits.
    DbQuery q(&frmDB->DBHis);
    q.SetSql(QStringLiteral("select userenv('SESSIONID') as sid from dual"));
    q.Open();
    LoginSession.DbSessionId = q.Field(0).AsString().trimmed();
    // Before a login has drawn its number there is no row to move to the new session id.
    if (LoginSession.LoginLogNo > 0) {
        q.SetSql(QStringLiteral("update XT_XTRZ00 set JCID00 = :jcid where LSH000 = :lsh"));
        q.Bind(QStringLiteral("jcid"), LoginSession.DbSessionId.isEmpty() ? QStringLiteral(" ") : LoginSession.DbSessionId);
        q.Bind(QStringLiteral("lsh"), LoginSession.LoginLogNo);
        q.ExecSQL();
    }
    const QString machine = LoginSession.MachineNo.trimmed();
    // An empty or "0" machine number counts as none, and no row is marked as in use.
    if (!machine.isEmpty() && machine != QLatin1String("0")) {
        q.SetSql(QStringLiteral("update XT_SQIPDZ set ZT0000 = '1' where JQBH00 = :jqbh"));
        q.Bind(QStringLiteral("jqbh"), machine);
        q.ExecSQL();
    }
}
