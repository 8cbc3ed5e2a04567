/*
 * Reads from the module table XT_XTMK00 what an operator may use, and shows the refusal when he
 * may not. The queries share the data module's general query: each function sets its own SQL,
 * copies the rows into plain values and closes it, so a caller must not be stepping through a
 * result of that query when calling in. The yes-or-no checks read the rights again on every call
 * and turn an exception into a refusal, while the loaders for operator and public modules let it
 * through. The calculator helpers stand apart and use only the login ini file.
 */
#include "shell/menurights.h"

#include "foundation/db/datamodule.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/messages.h"
#include "shell/actioncatalogue.h"

#include <QProcess>
#include <QStringList>

namespace {

// The modules of one system the operator holds; operator 0 every one, those reserved to him too.
const char* const kHeldModulesSql =
    "select MKDM00, MKNBMC, MKWBMC from XT_XTMK00 A where XTDM00 = :xtdm and ((:ygbh = 0) or (BZ0000 <> '0'"
    " and exists(select 1 from VW_XT_YHMKQX where MKDM00 = A.MKDM00 and YGBH00 = :ygbh and XTDM00 = :xtdm)))";

}  // namespace

TOperatorModules LoadOperatorModules(const QString& systemCode, int operatorId) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QString::fromLatin1(kHeldModulesSql));
    q.Bind(QStringLiteral("xtdm"), systemCode);
    q.Bind(QStringLiteral("ygbh"), operatorId);
    q.Open();
    TOperatorModules held;
    for (; !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("MKNBMC")).AsString().trimmed();
        held.names.insert(name.toUpper());
        // Report modules share the internal name "REPORT", so the name set cannot tell them apart;
        // their captions are kept as well.
        if (name == QLatin1String("REPORT")) held.reportCaptions.insert(q.FieldByName(QStringLiteral("MKWBMC")).AsString().trimmed());
    }
    q.Close();
    return held;
}

bool OperatorHoldsAction(const QString& componentName) {
    try {
        // The key gets the same trimming and upper-casing as the stored names, since the set
        // lookup is exact.
        return LoadOperatorModules(LoginSession.SystemCode, LoginSession.OperatorId)
            .names.contains(RightsKey(componentName).trimmed().toUpper());
    } catch (const std::exception&) {
        return false;
    }
}

bool OperatorHoldsTemplateReport(int templateId) {
    try {
        // Must come before the query below is prepared: this call puts its own SQL on the same
        // query object and closes it.
        const TOperatorModules held = LoadOperatorModules(LoginSession.SystemCode, LoginSession.OperatorId);
        DbQuery& q = dm().qryGeneral;
        // The module code is the system code, "$" and the template number: system "5" and template
        // 12 give "5$12".
        q.SetSql(QStringLiteral("select MKWBMC from XT_XTMK00 where XTDM00 = :xtdm and trim(MKDM00) = concat(:xtdm, '$', :id)"));
        q.Bind(QStringLiteral("xtdm"), LoginSession.SystemCode);
        q.Bind(QStringLiteral("id"), templateId);
        q.Open();
        const QString caption = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("MKWBMC")).AsString().trimmed();
        q.Close();
        // The right is matched by caption, not by code. A missing row leaves the caption empty and
        // is refused, even if a held report has a blank caption.
        return !caption.isEmpty() && held.reportCaptions.contains(caption);
    } catch (const std::exception&) {
        return false;
    }
}

void ShowNoRightMessage(const QString& caption) {
    ShowErrorBox(QStringLiteral("您没有使用") + caption.trimmed() + QStringLiteral("的权限!"));
}

bool OperatorMayOpen(const QString& componentName) {
    if (OperatorHoldsAction(componentName)) return true;
    // The component name stands in for the caption when the catalogue has no such action.
    QString caption = componentName;
    for (const TActionDef& def : ActionCatalogue())
        if (componentName.compare(QLatin1String(def.name), Qt::CaseInsensitive) == 0) caption = QString::fromUtf8(def.caption);
    ShowNoRightMessage(caption);
    return false;
}

// Does not look at the operator's rights. The joins drop a module without a template or a template
// kind, and sorting by kind keeps the entries of one menu group together.
QList<TTemplateReport> LoadTemplateReports(const QString& systemCode) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral(
        "select A.MKDM00, A.MKWBMC, C.F_TYPENAME from XT_XTMK00 A, t_ctltemp B, T_TEMPTYPE C"
        " where A.XTDM00 = :xtdm and A.MKDM00 like concat(A.XTDM00, '$%') and trim(A.MKDM00) = concat(A.XTDM00, '$', B.f_tempid)"
        " and trim(A.XTDM00) = trim(B.f_sysid) and B.F_TEMPTYPE = C.F_TEMPTYPE and A.BZ0000 <> '0'"
        " order by B.F_TEMPTYPE, A.MKDM00"));
    q.Bind(QStringLiteral("xtdm"), systemCode);
    QList<TTemplateReport> rows;
    try {
        q.Open();
    } catch (const EDatabaseError&) {
        q.Close();
        return rows;  // no template tables: no template reports
    }
    for (; !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("MKDM00")).AsString().trimmed();
        bool ok = false;
        // "5$12" gives 12; a rest that is no number gives 0, and the row is still kept.
        const int id = code.mid(code.indexOf(QLatin1Char('$')) + 1).toInt(&ok);
        rows.append({ok ? id : 0, q.FieldByName(QStringLiteral("MKWBMC")).AsString(), q.FieldByName(QStringLiteral("F_TYPENAME")).AsString()});
    }
    q.Close();
    return rows;
}

// Counts under the fixed system "0", where report 17 has the module code "0@17". Operator 0 skips
// the BZ0000 and rights tests, but a report still needs ZT0000 '0'.
int CountIntegratedReports(int operatorId) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral(
        "select count(*) from XT_XTMK00 A, BB_FR3BB0 B, BB_MBLX00 C where A.XTDM00 = '0'"
        " and trim(A.MKDM00) = concat('0@', trim(B.BBID00::text)) and B.ZT0000 = '0' and B.MBLX00 = C.MBLX00"
        " and ((:ygbh = 0) or (BZ0000 <> '0' and exists(select 1 from VW_XT_YHMKQX where MKDM00 = A.MKDM00"
        " and YGBH00 = :ygbh and XTDM00 = '0')))"));
    q.Bind(QStringLiteral("ygbh"), operatorId);
    int n = 0;
    try {
        q.Open();
        // count(*) returns one row even when nothing matches, so no end test is needed.
        n = q.Field(0).AsInteger();
    } catch (const EDatabaseError&) {
        // The integrated-report tables come with the report subsystem; without them there is none.
        n = 0;
    }
    q.Close();
    return n;
}

QList<TModuleRow> LoadPublicModules() {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QStringLiteral("select MKDM00, MKNBMC, MKWBMC from XT_XTMK00 where XTDM00 = '+' order by MKDM00"));
    q.Open();
    QList<TModuleRow> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.FieldByName(QStringLiteral("MKDM00")).AsString(),
                     q.FieldByName(QStringLiteral("MKNBMC")).AsString().trimmed(),
                     q.FieldByName(QStringLiteral("MKWBMC")).AsString()});
    q.Close();
    return rows;
}

// Keeps the case of the names, unlike LoadOperatorModules, so they compare directly with
// internalName from LoadPublicModules.
QSet<QString> LoadOperatorPublicModules(int operatorId) {
    DbQuery& q = dm().qryGeneral;
    q.SetSql(QString::fromLatin1(kHeldModulesSql));
    q.Bind(QStringLiteral("xtdm"), QStringLiteral("+"));
    q.Bind(QStringLiteral("ygbh"), operatorId);
    q.Open();
    QSet<QString> held;
    for (; !q.Eof(); q.Next()) held.insert(q.FieldByName(QStringLiteral("MKNBMC")).AsString().trimmed());
    q.Close();
    return held;
}

QString CalculatorProgram() {
    return IniFile(LoginIniPath()).ReadString(QStringLiteral("OTHER"), QStringLiteral("CALC"), QString()).trimmed();
}

void StartCalculator() {
    const QString program = CalculatorProgram();
    if (program.isEmpty()) return;
    // Splits at spaces outside double quotes, so a path with spaces must be quoted in the ini:
    // "C:\My Tools\calc.exe" /s gives the program and one argument.
    QStringList parts = QProcess::splitCommand(program);
    const QString exe = parts.takeFirst();
    // Started detached, the calculator keeps running after this program ends; only a failed start
    // is reported.
    if (!QProcess::startDetached(exe, parts)) ShowErrorBox(QStringLiteral("不能启动计算器：") + program);
}
