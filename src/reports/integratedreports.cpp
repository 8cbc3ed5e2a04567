/*
 * Loads report definitions kept in the database, builds an input panel from them, runs the report
 * and previews the filled template. The window reads the tree of permitted reports when first
 * shown; choosing a report builds its controls, and "确定" checks the answers and the operator's
 * right before handing the definition, statement and values to Run. Run works in one transaction
 * that it rolls back when done, and returns a data set and a parameter row as text. FillReport
 * puts both into the template, and SaveWorkbook writes the same result to a sheet. BuildPanel
 * fills params_, and RunReport finds the controls again by the numbers in it.
 */
#include "reports/integratedreports.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/money.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/reportpreview.h"
#include "printing/sheet.h"
#include "shell/windowregistry.h"
#include "shell/workstation.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace IntegratedReports {

namespace {
// The name given to the result rows; template bands are checked and filled against a data set of
// this name.
const QString kData = QStringLiteral("主数据Dataset");
// Template text refers to the parameter row by this string: FillReport looks for "[参数dataset." +
// column + "]". A changed string would leave such fields unfilled in stored templates.
const QString kParams = QStringLiteral("参数dataset");

// The operator's reports: in use, with a module row "0@" + id, and for any operator but 0 a group
// right on a module open to others.
const char* kTreeSql =
    "select C.MBLX00, C.MBMC00, B.BBID00, B.BBNAME from XT_XTMK00 A"
    " join BB_FR3BB0 B on trim(A.MKDM00) = concat('0@', B.BBID00)"
    " join BB_MBLX00 C on C.MBLX00 = B.MBLX00"
    " where A.XTDM00 = '0' and B.ZT0000 = '0'"
    " and (cast(:ygbh as integer) = 0 or (coalesce(A.BZ0000, '1') <> '0' and exists (select 1 from XT_ZBQX00 Q"
    " join VW_XT_YHZB00 G on G.ZBDM00 = Q.ZBDM00 where Q.XTDM00 = '0' and trim(Q.MKDM00) = trim(A.MKDM00)"
    " and G.YGBH00 = cast(:ygbh as integer))))";

// Accepts one to 63 characters, ASCII letters, digits and underscores, with no digit in front; 63
// is PostgreSQL's usual length limit for a name. "p_make1" passes; "1make", "a-b" and an empty
// name do not.
bool plainName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}
// Makes an SQL identifier of the name, doubling quotes inside it: a"b becomes "a""b". PostgreSQL
// keeps the case of a quoted name, so callers must pass the spelling found in the catalog.
QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A statement of the definitions, read in a report run.
template <class F>
void readDefinitions(F f) {
    // The query belongs to RunReport, so the readers copy what they need into their own lists
    // before the callback returns.
    dm().RunReport([&](DbQuery& q) { f(q); });
}
}  // namespace

// The order by group matters to BuildTree, which starts a new heading whenever the type differs
// from the row before; unsorted rows would give the same heading several times.
QList<TreeRow> ReadTree(qint64 operatorId) {
    QList<TreeRow> rows;
    readDefinitions([&](DbQuery& q) {
        q.SetSql(QString::fromUtf8(kTreeSql) + QStringLiteral(" order by C.MBBH00, C.MBLX00, B.BBBH00, B.BBID00"));
        q.Bind(QStringLiteral("ygbh"), operatorId);
        q.Open();
        for (; !q.Eof(); q.Next())
            rows << TreeRow{q.Field(0).AsInteger(), q.Field(1).AsString(), q.Field(2).AsInteger(), q.Field(3).AsString()};
    });
    return rows;
}

// Asks the same question as ReadTree for one report, so the tree and the check before a run cannot
// differ in their conditions. The extra condition is simply appended, which works because kTreeSql
// ends inside its WHERE clause and keeps its OR in parentheses. Text added after that clause would
// break this statement.
bool ReportOpen(qint64 operatorId, int report) {
    bool open = false;
    readDefinitions([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select count(*) from (") + QString::fromUtf8(kTreeSql) +
                 QStringLiteral(" and B.BBID00 = cast(:bbid as integer)) X"));
        q.Bind(QStringLiteral("ygbh"), operatorId);
        q.Bind(QStringLiteral("bbid"), report);
        q.Open();
        // count(*) without grouping yields one row even when nothing matches, so no Eof test is
        // needed.
        open = q.Field(0).AsInteger() > 0;
    });
    return open;
}

// Reads the report's single row; the caller must look at `found` before using the rest.
Definition ReadDefinition(int report) {
    Definition d;
    readDefinitions([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select BBID00, BBNAME, coalesce(SQLLX0, 0), coalesce(YCLPRO, ''), bbdata from BB_FR3BB0"
                                " where BBID00 = cast(:bbid as integer)"));
        q.Bind(QStringLiteral("bbid"), report);
        q.Open();
        // No row leaves `found` unset. This returns from the callback only, and the definition is
        // still handed back below.
        if (q.Eof()) return;
        d.found = true;
        d.id = q.Field(0).AsInteger();
        d.name = q.Field(1).AsString();
        d.sqlKind = q.Field(2).AsInteger();
        d.preprocess = q.Field(3).AsString().trimmed();
        d.templ = q.Field(4).Value().toByteArray();
    });
    return d;
}

// The order read here becomes the order of the panel's rows, of the Enter key's path and of the
// columns in the parameter row. Null columns get defaults in the statement: a missing system mark
// counts as "0", which means the operator is asked.
QList<ParamRow> ReadParams(int report) {
    QList<ParamRow> rows;
    readDefinitions([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select WBXH00, XH0000, coalesce(CSBJLX, 0), coalesce(CSZLX0, 1), trim(CSMC00), coalesce(CSWBMC, ''),"
                                " coalesce(CSZSQL, ''), coalesce(SFXTCS, '0'), coalesce(NAME00, '')"
                                " from BB_CSMX00 where BBID00 = cast(:bbid as integer) order by WBXH00, XH0000"));
        q.Bind(QStringLiteral("bbid"), report);
        q.Open();
        for (; !q.Eof(); q.Next())
            rows << ParamRow{q.Field(0).AsInteger(), q.Field(1).AsInteger(), q.Field(2).AsInteger(), q.Field(3).AsInteger(),
                             q.Field(4).AsString(), q.Field(5).AsString(), q.Field(6).AsString(), q.Field(7).AsString().trimmed(),
                             q.Field(8).AsString().trimmed()};
    });
    return rows;
}

// A statement may be stored in several rows, joined in XH0000 order. The two blanks after each
// piece keep the last word of one row from running into the first of the next: "select a" and
// "from t" give "select a  from t". No rows give an empty text.
QString ReadSql(int report) {
    QString sql;
    readDefinitions([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select coalesce(SQL000, '') from BB_SQL000 where BBID00 = cast(:bbid as integer) order by XH0000"));
        q.Bind(QStringLiteral("bbid"), report);
        q.Open();
        for (; !q.Eof(); q.Next()) sql += q.Field(0).AsString() + QStringLiteral("  ");
    });
    return sql;
}

// A parameter is an input only if its mark is "IN" in any case; any other mark, an empty one too,
// makes it an output. The type is put in capitals here because preprocess() compares it with
// "CHAR".
QList<PreParam> ReadPreParams(int report) {
    QList<PreParam> rows;
    readDefinitions([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select coalesce(OUTBZ0, ''), trim(CSMC00), coalesce(CSLX00, ''), coalesce(CSZ000, '')"
                                " from BB_YCLPCS where BBID00 = cast(:bbid as integer) order by XH0000"));
        q.Bind(QStringLiteral("bbid"), report);
        q.Open();
        for (; !q.Eof(); q.Next())
            rows << PreParam{q.Field(0).AsString().trimmed().compare(QStringLiteral("IN"), Qt::CaseInsensitive) == 0,
                             q.Field(1).AsString(), q.Field(2).AsString().trimmed().toUpper(), q.Field(3).AsString()};
    });
    return rows;
}

// Right-aligns a label in ten GBK bytes, where a Chinese character takes two: "科室" is 4 bytes and
// gets 6 blanks in front. A longer text is cut to its first ten bytes' worth.
QString FitLabel(const QString& text) {
    const QString cut = gbk::leftBytes(text, 10);
    return QString(std::max(0, 10 - gbk::byteLength(cut)), u' ') + cut;
}

// Gives the session value that a parameter without a control names in its SQL column. Case and
// outer blanks are ignored; an unknown name gives an empty text, not an error.
QString SessionValue(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == u"username") return Allvar.OperatorName;
    if (n == u"usercode") return Allvar.LoginId;
    if (n == u"userid") return QString::number(Allvar.OperatorId);
    if (n == u"yymc0000") return Allvar.HospitalName;
    if (n == u"userdep") return Allvar.DeptName;
    if (n == u"userdepid") return QString::number(Allvar.DeptId);
    return {};
}

// Accepts an optional sign with digits on at least one side of the point: "12", "-3.5", "5." and
// ".5". Empty text, a lone ".", "1,000" and "1e3" are refused. Callers test with this before they
// hand the text to Money::parse.
bool IsNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re.match(text.trimmed()).hasMatch();
}

namespace {
// The value of a parameter as it is bound: a number as a number, a date as its "YYYYMMDD" text.
QVariant bound(const RunParam& p) {
    // Type 2 is the numeric type. The value is rounded to four decimals with halves away from
    // zero, so 1.23456 is bound as 1.2346.
    if (p.valueType == 2) return Money::parse(p.value.trimmed(), 4, RoundMode::HalfAway).toDbText();
    return p.value;
}

// Copies the rest of the open query into plain text rows, so the result outlives the query and the
// transaction. Field names are taken first, so a result without rows still has its columns.
TemplateDataSet readRows(DbQuery& q, const QString& name) {
    TemplateDataSet set;
    set.name = name;
    for (int i = 0; i < q.FieldCount(); ++i) set.fields << q.FieldName(i);
    for (; !q.Eof(); q.Next()) {
        QStringList row;
        for (int i = 0; i < q.FieldCount(); ++i) row << q.Field(i).AsString();
        set.rows << row;
    }
    return set;
}

// The report statement: the administrators' text as one derived table, so it is one SELECT whatever
// it holds and its placeholders are bound by whole name.
QString reportStatement(QString sql) {
    // A semicolon inside the derived table would be a syntax error, so trailing ones are dropped,
    // with the blanks between them: "select 1; ;" becomes "select 1".
    sql = sql.trimmed();
    while (sql.endsWith(u';')) sql = sql.chopped(1).trimmed();
    // The line break before the closing parenthesis matters: if the text ends in a "--" comment,
    // the parenthesis would otherwise be swallowed by it.
    return QStringLiteral("select * from (\n") + sql + QStringLiteral("\n) kv_report");
}

// Runs the preprocessing procedure; its output value, or the failure text in `failure`.
QString preprocess(DbConnection& c, const QString& name, const QList<PreParam>& pre, const QList<RunParam>& params,
                   QString& failure) {
    // The lookup runs on the same connection as the later call, and so inside the transaction that
    // Run has opened.
    DbQuery q(&c);
    // a procedure of the database, named as the database has it; its arguments by their names
    q.SetSql(QStringLiteral("select p.proname, coalesce(array_to_string(p.proargnames, ','), '') from pg_proc p"
                            " join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' and p.prokind = 'p'"
                            " and lower(p.proname) = lower(:name)"));
    q.Bind(QStringLiteral("name"), name.trimmed());
    q.Open();
    if (q.Eof()) {
        failure = QStringLiteral("预处理过程%1不存在").arg(name);
        return {};
    }
    // The catalog's spelling is used from here on, since the stored name was matched without
    // regard to case.
    const QString proc = q.Field(0).AsString();
    // Argument names are lowered once, so the check below can ignore case. A procedure without
    // arguments gives an empty list.
    const QStringList args = q.Field(1).AsString().toLower().split(u',', Qt::SkipEmptyParts);
    q.Close();
    if (!plainName(proc)) {
        failure = QStringLiteral("预处理过程名%1不合规则").arg(proc);
        return {};
    }
    StoredProc p(proc);
    QString output;
    for (const PreParam& a : pre) {
        // The name must be a plain identifier and one of the procedure's own arguments; otherwise
        // nothing is called and the failure names both procedure and argument.
        if (!plainName(a.name) || !args.contains(a.name.toLower())) {
            failure = QStringLiteral("预处理过程%1没有参数%2").arg(proc, a.name);
            return {};
        }
        // Outputs are registered without a value. With several of them, the last one in the list
        // supplies the returned text.
        if (!a.in) {
            p.Out(a.name);
            output = a.name;
            continue;
        }
        // An input is either a constant or a reference to a report parameter. A reference is a
        // colon and the whole name, in any case: ":dept" takes the value of a parameter "Dept",
        // while "a:dept" matches nothing and stays as it is.
        QString v = a.value;
        if (v.contains(u':'))
            for (const RunParam& r : params)
                if ((u':' + r.name).toUpper() == a.value.trimmed().toUpper()) v = r.value;
        // CHAR arguments go in as text; every other type must be a number and is rounded to four
        // decimals, so 2.00005 goes in as 2.0001.
        if (a.type == u"CHAR") p.In(a.name, v);
        else if (IsNumber(v)) p.In(a.name, Money::parse(v.trimmed(), 4, RoundMode::HalfAway).toDbText());
        else {
            failure = QStringLiteral("预处理过程参数%1的值不是数字: %2").arg(a.name, v);
            return {};
        }
    }
    // The call runs on the caller's connection, so the rows it writes are visible to the report
    // statement that follows in the same transaction.
    DbQuery unit(&c);
    dm().ExecProcIn(unit, p);
    return output.isEmpty() ? QString() : p.Text(output);
}
}  // namespace

// Runs one report and returns its rows, or the texts of a failure. Values are checked before the
// transaction begins; then come the preprocessing, the switch to read only, the statement and the
// rollback. A preprocessing failure is reported apart from `ok`, so a result can carry both rows
// and that message.
RunResult Run(DbConnection& c, const Definition& d, const QList<RunParam>& params, const QList<PreParam>& pre, const QString& sql,
              const QString& function) {
    RunResult r;
    DbBinds binds;
    const RunParam* target = nullptr;
    for (const RunParam& p : params) {
        // Only parameters answered by the operator or filled from the session are checked here.
        // One marked "2" gets its value from the preprocessing, which has not run yet.
        if (p.valueType == 2 && (p.system == u"0" || p.system == u"1") && !IsNumber(p.value)) {
            r.failTitle = QStringLiteral("提示");
            r.failText = QStringLiteral("请输入正确的值!");
            r.failDetail = p.name;
            return r;
        }
        // Parameters marked "0" or "1" are bound by name now; the one marked "2" is bound later,
        // once the procedure's output is known.
        if (p.system == u"0" || p.system == u"1") binds.append({p.name, bound(p)});
        if (p.system == u"2") target = &p;  // the last one wins
    }
    QString statement;
    // Nothing above has touched the database, so the early return needs no rollback. Each return
    // below this line must end the transaction first.
    c.begin();
    try {
        if (d.sqlKind == 0 && !d.preprocess.isEmpty()) {
            // the preprocessing's work rows stay in this run's transaction, seen by its statement; a
            // failed call undoes only itself
            QString failure;
            QString out;
            // This inner catch keeps a procedure's database error from reaching the outer one,
            // which would end the whole run as a failed statement.
            try {
                out = preprocess(c, d.preprocess, pre, params, failure);
            } catch (const EDatabaseError& e) {
                failure = e.message();
            }
            if (!failure.isEmpty()) {
                r.preprocessFailure = failure;
            } else {
                // Without a parameter marked "2" the output is dropped; the procedure has then
                // been called only for the rows it prepares.
                if (target) {
                    // A numeric target takes the output only if it reads as a number; otherwise
                    // the failure is recorded and the parameter is not bound.
                    if (target->valueType == 2 && !IsNumber(out)) r.preprocessFailure = QStringLiteral("预处理过程的输出不是数字: ") + out;
                    else binds.append({target->name, target->valueType == 2 ? QVariant(Money::parse(out.trimmed(), 4, RoundMode::HalfAway).toDbText()) : QVariant(out)});
                }
            }
        }
        // from here the run only reads
        DbQuery q(&c);
        // This has to come after the preprocessing: PostgreSQL refuses writes to ordinary tables
        // in a read-only transaction, so set any earlier it would stop a procedure from storing
        // its rows. It keeps the administrators' statement from changing data.
        q.SetSql(QStringLiteral("set transaction read only"));
        q.ExecSQL();
        if (d.sqlKind == 1) {
            // Looks for a set-returning function in the public schema, in any case, and fetches
            // its argument names for the call below.
            q.SetSql(QStringLiteral("select p.proname, coalesce(array_to_string(p.proargnames, ','), '') from pg_proc p"
                                    " join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' and p.proretset"
                                    " and lower(p.proname) = lower(:name)"));
            q.Bind(QStringLiteral("name"), function.trimmed());
            q.Open();
            if (function.trimmed().isEmpty() || q.Eof()) {
                c.rollback();
                r.failTitle = QStringLiteral("报表函数不存在");
                r.failText = function.trimmed().isEmpty() ? QStringLiteral("报表没有指定函数名!") : QStringLiteral("函数%1不存在!").arg(function);
                return r;
            }
            const QString proc = q.Field(0).AsString();
            const QStringList args = q.Field(1).AsString().split(u',', Qt::SkipEmptyParts);
            q.Close();
            QStringList call;
            DbBinds callBinds;
            int n = 0;
            // Every report parameter must match an argument of the function, whatever its mark.
            // Arguments are passed by name, so the order of the report's rows need not follow the
            // function's.
            for (const RunParam& p : params) {
                QString arg;
                // Keeps the catalog's spelling of the argument, because it is quoted in the call
                // and a quoted name is case-sensitive.
                for (const QString& a : args)
                    if (a.compare(p.name, Qt::CaseInsensitive) == 0) arg = a;
                if (arg.isEmpty()) {
                    c.rollback();
                    r.failTitle = QStringLiteral("报表函数不存在");
                    r.failText = QStringLiteral("函数%1没有参数%2!").arg(proc, p.name);
                    return r;
                }
                // Placeholders are numbered kvarg1, kvarg2 and so on, so their names are valid
                // whatever the report's parameters are called.
                const QString bind = QStringLiteral("kvarg%1").arg(++n);
                // The casts give each argument a definite type for PostgreSQL to match with the
                // function. A date bound as "20240305" becomes the timestamp 2024-03-05 00:00; all
                // types but 2 and 3 go in as varchar.
                const QString cast = p.valueType == 2 ? QStringLiteral("cast(:%1 as numeric)")
                                     : p.valueType == 3 ? QStringLiteral("to_timestamp(:%1, 'YYYYMMDD')::timestamp")
                                                        : QStringLiteral("cast(:%1 as varchar)");
                call << quoted(arg) + QStringLiteral(" => ") + cast.arg(bind);
                // A numeric parameter with a mark other than "0" or "1" was not checked at the
                // top, so it goes in as null instead of being parsed.
                callBinds.append({bind, p.system == u"0" || p.system == u"1" || p.valueType != 2 ? bound(p) : QVariant()});
            }
            statement = QStringLiteral("select * from public.%1(%2)").arg(quoted(proc), call.join(QStringLiteral(", ")));
            // Replaces the bindings collected by parameter name, since the call contains only the
            // kvarg placeholders.
            binds = callBinds;
        } else {
            statement = reportStatement(sql);
        }
        q.SetSql(statement);
        for (const auto& [name, value] : binds) q.Bind(name, value);
        q.Open();
        // The rows are copied before the query is closed and the transaction ends.
        r.data = readRows(q, kData);
        q.Close();
        // A successful run is rolled back as well: the rows are already in memory, and the work
        // rows of the preprocessing must not stay in the database.
        c.rollback();
    } catch (const EDatabaseError& e) {
        // The error may have come when no transaction was open any more, hence the test.
        if (c.inTransaction()) c.rollback();
        r.failTitle = QStringLiteral("sql语句出错");
        // For a statement report the administrators' own text is shown, without the wrapping
        // select; for a function, the call that was built here.
        r.failText = d.sqlKind == 1 ? statement : sql;
        r.failDetail = e.message();
        return r;
    }
    // the parameter row, made anew on every run: one column per parameter with its shown text,
    // then the session's
    if (!params.isEmpty()) {
        r.params.name = kParams;
        QStringList row;
        for (const RunParam& p : params) {
            r.params.fields << p.name;
            // An answered parameter prints as the operator saw it, not as it was bound: a date
            // shows 2024.03.05 where the statement got 20240305, and a list shows its text instead
            // of its code.
            row << (p.system == u"0" ? p.shown : p.value);
        }
        r.params.fields << QStringLiteral("员工姓名") << QStringLiteral("操作员胸卡号") << QStringLiteral("医院名称");
        row << Allvar.OperatorName << Allvar.LoginId << Allvar.HospitalName;
        // Statement reports get two more session columns than function reports; a template for the
        // latter finds those two fields empty.
        if (d.sqlKind == 0) {
            r.params.fields << QStringLiteral("员工部门") << QStringLiteral("操作员部门ID");
            row << Allvar.DeptName << QString::number(Allvar.DeptId);
        }
        r.params.rows << row;
    }
    r.ok = true;
    return r;
}

// Learns a statement's column names without fetching data: "where false" yields no rows, but the
// query still describes its columns. A failing statement gives an empty list, with the message in
// `error` if the caller passed one.
QStringList ProbeColumns(const QString& sql, QString* error) {
    QStringList columns;
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select * from (\n") + sql.trimmed() + QStringLiteral("\n) kv_probe where false"));
            q.Open();
            for (int i = 0; i < q.FieldCount(); ++i) columns << q.FieldName(i);
        });
    } catch (const EDatabaseError& e) {
        if (error) *error = e.message();
        return {};
    }
    return columns;
}

// Puts a result into a stored template. Parameter fields are replaced first, as plain text; the
// data bands are then checked against the result and expanded. On a failure `fault` holds the
// message and the returned document is empty.
ReportDocument FillReport(const QByteArray& templ, const RunResult& r, QString& fault) {
    ReportDocument tpl;
    if (templ.isEmpty() || !tpl.loadBytes(templ)) {
        fault = QStringLiteral("报表模板不能读取!");
        return {};
    }
    // the parameter set's one row wherever the template names it; without parameter rows there
    // is none, and its fields print empty
    static const QRegularExpression rest(QStringLiteral("\\[\\s*") + kParams + QStringLiteral("\\.[^\\]]*\\]"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The named columns are replaced first, then whatever still refers to the parameter set is
    // blanked. In the other order the blanking would remove the fields before their values were
    // put in.
    const auto fill = [&](QList<ReportOp>& ops) {
        for (ReportOp& op : ops) {
            for (int i = 0; i < r.params.fields.size() && !r.params.rows.isEmpty(); ++i)
                op.text.replace(u'[' + kParams + u'.' + r.params.fields[i] + u']', r.params.rows.first().value(i), Qt::CaseInsensitive);
            op.text.remove(rest);
        }
    };
    // Parameter fields can stand on the pages as well as inside the data bands, so both are gone
    // through.
    for (ReportPage& p : tpl.pages) fill(p.ops);
    for (ReportDataBand& b : tpl.bands) fill(b.ops);
    const QList<TemplateDataSet> sets = {r.data};
    // Checked before filling, so a band that does not fit the data gives a message and no
    // half-filled document.
    fault = CheckTemplateBands(tpl, sets);
    if (!fault.isEmpty()) return {};
    return FillTemplateBands(tpl, sets);
}

// Writes the title in row 1, the parameters in row 2, the column names in row 3 and the data from
// row 4. Returns an error text, empty on success.
QString SaveWorkbook(const QString& fileName, const QString& title, const RunResult& r) {
    TSheetModel sheet;
    // At least one column, since the title and the parameter line need a cell even if the result
    // has no fields.
    const int columns = std::max<int>(1, r.data.fields.size());
    sheet.EnsureSize(3 + r.data.rows.size(), columns);
    sheet.SetText(1, 1, title);
    sheet.Cell(1, 1).format.bold = true;
    QStringList line;
    for (int i = 0; i < r.params.fields.size(); ++i) line << r.params.fields[i] + u':' + r.params.rows.value(0).value(i);
    sheet.SetText(2, 1, line.join(QStringLiteral("  ")));
    for (int c = 0; c < r.data.fields.size(); ++c) {
        sheet.SetText(3, c + 1, r.data.fields[c]);
        sheet.Cell(3, c + 1).format.bold = true;
    }
    for (int row = 0; row < r.data.rows.size(); ++row)
        for (int c = 0; c < r.data.fields.size(); ++c) sheet.SetText(4 + row, c + 1, r.data.rows[row].value(c));
    // Three heading rows plus the data: 5 records end at row 8. The sheet was sized with the same
    // sum above, so the two must change together.
    sheet.lastRow = 3 + static_cast<int>(r.data.rows.size());
    sheet.lastColumn = columns;
    return sheet.SaveXlsx(fileName);
}

}  // namespace IntegratedReports

// ---------------------------------------------------------------- the window

using namespace IntegratedReports;

TFrmBB_FORM::TFrmBB_FORM(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmBB_FORM"));
    setWindowTitle(QStringLiteral("集成报表"));
    Treereport = new QTreeWidget(this);
    Treereport->setObjectName(QStringLiteral("Treereport"));
    Treereport->setHeaderHidden(true);
    GroupBox1 = new QGroupBox(QStringLiteral("报表参数"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setMinimumWidth(320);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Stays disabled until a report is chosen; ChooseReport switches it.
    BitBtn1->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* split = new QSplitter(this);
    split->addWidget(Treereport);
    split->addWidget(GroupBox1);
    split->setStretchFactor(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addSpacing(40);
    bottom->addWidget(BitBtn2);
    bottom->addSpacing(40);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    setKeyPreview(true);
    connect(Treereport, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { ChooseReport(i); });
    // Each tree item carries two values: Qt::UserRole holds the report's id, 0 for a group, and
    // the next role its state. The states are 0 for a report, 1 for a closed group, 2 for an open
    // group and 3 for the chosen report.
    connect(Treereport, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* i) { i->setData(0, Qt::UserRole + 1, 2); });
    connect(Treereport, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* i) { i->setData(0, Qt::UserRole + 1, 1); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunReport(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    resize(900, 600);
}

void TFrmBB_FORM::showEvent(QShowEvent* e) {
    // A window can be shown many times; without the flag each showing would reload the tree and
    // drop the chosen report.
    if (!shown_) {
        shown_ = true;
        BuildTree();
    }
    TfrmOperateModel::showEvent(e);
}

void TFrmBB_FORM::BuildTree() {
    Treereport->clear();
    // clear() has deleted the items, so the remembered one must go too, or ChooseReport would
    // write through a dangling pointer.
    lastNode_ = nullptr;
    chosen_ = 0;
    templ_.clear();
    QList<TreeRow> rows;
    try {
        rows = ReadTree(LoginSession.OperatorId);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取集成报表失败"), e.message());
        return;
    }
    QTreeWidgetItem* group = nullptr;
    int type = 0;
    for (const TreeRow& r : rows) {
        // A new heading starts where the type changes, which relies on ReadTree's order: types 1,
        // 1, 2 give two groups, the first with two reports.
        if (!group || r.type != type) {
            group = new QTreeWidgetItem(Treereport, {r.typeName});
            group->setData(0, Qt::UserRole, 0);
            group->setData(0, Qt::UserRole + 1, 1);  // a closed group
            type = r.type;
        }
        auto* item = new QTreeWidgetItem(group, {r.name});
        item->setData(0, Qt::UserRole, r.report);
        item->setData(0, Qt::UserRole + 1, 0);
    }
}

// The widgets are deleted at once and not later, because the next report uses the same object
// names: a leftover "param1" could be found by control() in place of the new one. Only direct
// children are taken, since deleting them destroys their own children, and those must not be
// deleted twice.
void TFrmBB_FORM::clearPanel() {
    for (QWidget* w : GroupBox1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    params_.clear();
}

// Reached by a click and by Enter in the tree. The panel is emptied first, so a null item or a
// group leaves no controls behind.
void TFrmBB_FORM::ChooseReport(QTreeWidgetItem* item) {
    if (lastNode_ && chosen_ != 0) lastNode_->setData(0, Qt::UserRole + 1, 0);
    lastNode_ = item;
    clearPanel();
    if (!item) return;
    const int id = item->data(0, Qt::UserRole).toInt();
    // Id 0 marks a group: only its open or closed state is set, and "确定" is switched off.
    if (id == 0) {
        item->setData(0, Qt::UserRole + 1, item->isExpanded() ? 2 : 1);
        BitBtn1->setEnabled(false);
        return;
    }
    chosen_ = id;
    BitBtn1->setEnabled(true);
    BuildPanel();
    item->setData(0, Qt::UserRole + 1, 3);
}

// Builds one label and control for each parameter the operator must answer, and fills params_ with
// all parameters in the order read. It also keeps the report's kind and function name for
// RunReport.
void TFrmBB_FORM::BuildPanel() {
    clearPanel();
    Definition d;
    QList<ParamRow> rows;
    try {
        d = ReadDefinition(chosen_);
        if (d.found) rows = ReadParams(chosen_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取集成报表失败"), e.message());
        return;
    }
    if (!d.found) {
        ShowWarningBox(QStringLiteral("自定义报表不存在!"));
        return;
    }
    sqlKind_ = d.sqlKind;
    preprocess_ = d.preprocess;
    templ_ = d.templ;
    function_.clear();
    GroupBox1->setTitle(d.name);
    QFont font(QStringLiteral("宋体"), 9);
    int y = 30;
    bool focused = false;
    for (const ParamRow& r : rows) {
        TSqlParam p{r.name, r.control, r.valueType, r.number, QString(), r.sql, r.system, QString()};
        // A parameter not asked of the operator gets no row on the panel but stays in params_, so
        // RunReport can still give it its value.
        if (r.system != u"0") {
            params_ << p;
            continue;
        }
        auto* label = new QLabel(FitLabel(r.label), GroupBox1);
        label->setFont(font);
        label->move(50, y);
        label->show();
        // Each shown row may carry the function's name; the last one read is kept.
        if (sqlKind_ == 1) function_ = r.function;
        QWidget* w = nullptr;
        switch (r.control) {
            case 1:
            case 2:
                w = new QLineEdit(GroupBox1);
                break;
            case 3: {
                auto* date = new QDateEdit(QDate::currentDate(), GroupBox1);
                date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                date->setCalendarPopup(true);
                w = date;
                break;
            }
            case 4: {
                auto* combo = new QComboBox(GroupBox1);
                try {
                    dm().RunReport([&](DbQuery& q) {
                        // The first column is the value to bind and the second the text to show;
                        // with a single column it serves as both. A failing statement leaves the
                        // list empty, and RunReport then refuses the run because nothing is
                        // selected.
                        q.SetSql(reportStatement(r.sql));
                        q.Open();
                        for (; !q.Eof(); q.Next())
                            combo->addItem(q.FieldCount() > 1 ? q.Field(1).AsString() : q.Field(0).AsString(), q.Field(0).AsString());
                    });
                } catch (const EDatabaseError& e) {
                    ShowDetailMessage(QStringLiteral("辅助框编辑"), QStringLiteral("无效的SQL语句：") + r.sql, e.message());
                }
                // Qt selects the first entry added to an empty list; this undoes it, so the
                // operator has to make a choice.
                combo->setCurrentIndex(-1);
                w = combo;
                break;
            }
            case 5: {
                auto* edit = new TInputEditBDE(GroupBox1);
                edit->setFrame(false);
                edit->setDataBaseName(QStringLiteral("His_DB"));
                QString error;
                const QStringList columns = ProbeColumns(r.sql, &error);
                // The look-up needs name, code, pinyin and wubi in that order. A statement that
                // fails gives no columns and ends up here too.
                if (columns.size() < 4) {
                    ShowCaptionedBox(QStringLiteral("辅助框编辑"), QStringLiteral("无效的SQL语句：") + r.sql, IconError);
                } else {
                    // the look-up over the statement as a derived table: its filter stays inside it
                    TQueryOption o;
                    o.TableName = QStringLiteral("(") + r.sql.trimmed() + QStringLiteral(") kv_lookup");
                    o.RecordNumber = 30;
                    static const char* captions[] = {"名称", "编码", "拼音", "五笔"};
                    // The first four columns get fixed captions; any further ones are shown under
                    // their own names.
                    for (int i = 0; i < columns.size(); ++i)
                        o.AddField(columns[i], i < 4 ? QString::fromUtf8(captions[i]) : columns[i], 50);
                    o.InputFieldMC = columns[0];
                    o.InputFieldBM = columns[1];
                    o.InputFieldPYM = columns[2];
                    o.InputFieldWBM = columns[3];
                    edit->setQueryOption(o);
                    edit->setProperty("kvLookupReady", true);
                }
                w = edit;
                break;
            }
            default:
                break;
        }
        // A control kind outside 1 to 5 shows its label only; RunReport then has nothing to check
        // for it.
        if (w) {
            // control() finds the widget by this name, so both must build it the same way.
            w->setObjectName(QStringLiteral("param%1").arg(r.number));
            w->setProperty("kvTag", r.number);
            w->setFont(font);
            w->setGeometry(125, y - 5, 161, 22);
            w->show();
            p.controlName = w->objectName();
            // The first control gets the focus, so the operator can type at once.
            if (!focused) {
                w->setFocus();
                focused = true;
            }
        }
        params_ << p;
        y += 30;
    }
}

// Null for a number that has no control on the panel; the callers test for that or fall through to
// an empty result.
QWidget* TFrmBB_FORM::control(int number) const {
    return GroupBox1->findChild<QWidget*>(QStringLiteral("param%1").arg(number), Qt::FindDirectChildrenOnly);
}

// Returns the value to bind and the text to print. They differ for look-ups (code and name), lists
// (first and second column) and dates, where 5 March 2024 gives "20240305" and "2024.03.05". The
// date form must stay in step with the 'YYYYMMDD' mask in Run.
TFrmBB_FORM::Tresult TFrmBB_FORM::ReadControl(const TSqlParam& p) const {
    QWidget* w = control(p.number);
    // Tested before the plain line edit, so a look-up is read from its selected row and not from
    // its typed text.
    if (auto* e = qobject_cast<TInputEditBDE*>(w)) {
        const QStringList& v = e->SelectedValues();
        return {v.value(1), v.value(0)};
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) return {e->text(), e->text()};
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return {d->date().toString(QStringLiteral("yyyyMMdd")), d->date().toString(QStringLiteral("yyyy.MM.dd"))};
    if (auto* c = qobject_cast<QComboBox*>(w)) return {c->currentData().toString(), c->currentText()};
    return {};
}

// Checks the answers, reads the report afresh, runs it and opens the preview. True means the
// preview was opened; each false follows a message, except when no report is chosen.
bool TFrmBB_FORM::RunReport() {
    if (chosen_ == 0) return false;
    // every shown control answered
    for (const TSqlParam& p : params_) {
        QWidget* w = control(p.number);
        if (!w) continue;
        bool bad = false;
        // A look-up needs a selected row as well as text: a name typed but not picked has no code
        // to bind. Date controls are not tested, since a date edit always holds a date.
        if (auto* e = qobject_cast<TInputEditBDE*>(w)) bad = e->SelectedValues().isEmpty() || e->text().trimmed().isEmpty();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) bad = e->text().trimmed().isEmpty() || (p.valueType == 2 && !IsNumber(e->text()));
        else if (auto* c = qobject_cast<QComboBox*>(w)) bad = c->currentText().trimmed().isEmpty() || c->currentIndex() < 0;
        if (bad) {
            ShowWarningBox(QStringLiteral("请输入正确的值!"));
            w->setFocus();
            return false;
        }
    }
    // the right, again: one withdrawn since the tree was built runs nothing
    Definition d;
    QList<PreParam> pre;
    QString sql;
    try {
        if (!ReportOpen(LoginSession.OperatorId, chosen_)) {
            ShowWarningBox(QStringLiteral("您没有使用此报表的权限!"));
            return false;
        }
        // Definition, statement and preprocessing are read again, so a change made since the panel
        // was built takes effect. The parameters and the function name are still those of the
        // panel.
        d = ReadDefinition(chosen_);
        sql = ReadSql(chosen_);
        pre = ReadPreParams(chosen_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取集成报表失败"), e.message());
        return false;
    }
    if (!d.found) {
        ShowWarningBox(QStringLiteral("自定义报表不存在!"));
        return false;
    }
    QList<RunParam> run;
    for (TSqlParam& p : params_) {
        const Tresult v = ReadControl(p);
        // For a parameter without a question the SQL column holds the name of a session value:
        // "userid" there gives the operator's id as text.
        p.value = p.system == u"0" ? v.value : SessionValue(p.sql);
        run << RunParam{p.name, p.valueType, p.system, p.value, p.system == u"0" ? v.shown : p.value};
    }
    // The report connection is opened on first need; the second test catches an attempt that did
    // not succeed.
    if (!ReportAdoConnection().isOpen()) OpenReportAdoConnection();
    if (!ReportAdoConnection().isOpen()) {
        ShowWarningBox(QStringLiteral("ADO连接不成功"));
        return false;
    }
    last_ = Run(ReportAdoConnection(), d, run, pre, sql, function_);
    // Shown even if the run went on to deliver rows, so the operator knows they were read without
    // a completed preprocessing.
    if (!last_.preprocessFailure.isEmpty())
        ShowDetailMessage(QStringLiteral("预处理过程执行失败"), last_.preprocessFailure, last_.preprocessFailure);
    if (!last_.ok) {
        ShowDetailMessage(last_.failTitle, last_.failText, last_.failDetail);
        return false;
    }
    QString fault;
    pages_ = FillReport(d.templ, last_, fault);
    if (!fault.isEmpty()) {
        ShowWarningBox(fault);
        return false;
    }
    pages_.title = d.name;
    auto* preview = new TFormRpPreview;
    preview->DocumentKind = QStringLiteral("9");
    preview->SetDocument(pages_);
    // The export runs later, from the preview, when this function has ended and another run may
    // have replaced last_. It therefore works on its own copy of the result.
    const RunResult result = last_;
    const QString title = d.name;
    preview->SetExcelExport([result, title, preview] {
        const QString file = AskFileName(preview, true, QStringLiteral("导出Excel"), QStringLiteral("Excel 工作簿 (*.xlsx)"),
                                         QStringLiteral("xlsx"));
        // No file name means nothing is written.
        if (file.isEmpty()) return;
        const QString error = SaveWorkbook(file, title, result);
        if (!error.isEmpty()) ShowErrorBox(error);
    });
    preview->ShowPreview();
    return true;
}

// Handles only Enter, after the base class has seen the key. Setting the key to 0 marks it as used
// up.
void TFrmBB_FORM::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if (!IsEnterKey(key)) return;
    if (sender == Treereport || IsWithinForm(Treereport, sender)) {
        QTreeWidgetItem* item = Treereport->currentItem();
        // On a group Enter opens or closes it; on a report it does the same as a click.
        if (item && item->data(0, Qt::UserRole).toInt() == 0) item->setExpanded(!item->isExpanded());
        else ChooseReport(item);
        key = 0;
        return;
    }
    // Enter moves to the next row's control, after the last to "确定"
    for (int i = 0; i < params_.size(); ++i) {
        // Looks for the control that holds the sender, which may be a widget nested inside it.
        QWidget* w = control(params_[i].number);
        if (!w || !IsWithinForm(w, sender)) continue;
        QWidget* next = i + 1 < params_.size() ? control(params_[i + 1].number) : nullptr;
        (next ? next : static_cast<QWidget*>(BitBtn1))->setFocus();
        key = 0;
        return;
    }
}

// Registers how the window is made, so the shell can open it by its class; it starts maximized.
KAVREL_REGISTER_WINDOW(TFrmBB_FORM, [](const TWindowRequest&) {
    auto* w = new TFrmBB_FORM;
    w->setWindowState(Qt::WindowMaximized);
    return w;
});
