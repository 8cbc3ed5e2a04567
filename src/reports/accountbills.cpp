/*
 * Builds six report windows for public-medical and contract-unit accounts. Each window hands
 * ReportWindow a TReportSpec whose lambdas supply the SQL, the captions and the printing. Four of
 * them run a stored procedure that writes a batch into a result table, select the rows of that
 * batch by its id and delete them through `discard`; the two unit fee reports query the billing
 * tables directly. The lambdas share state through the window: `batch_` and `itemNames_` or
 * `totalText_` are set by the reading steps and used later for captions and labels. The openers
 * registered at the end fill the check lists before the defaults, and a window is returned only
 * after both.
 */
#include "reports/accountbills.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Money with grouped thousands and two decimals, so 1234.5 shows as 1,234.50.
const QString abKMoney = QStringLiteral("#,##0.00");

QString abShortName() { return LoginSession.HospitalShortName.trimmed(); }
QString abDateText(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyy-MM-dd")); }
// "统计时间:" + the dates only.
QString abDatesLine(const ReportWindow& w) {
    return QStringLiteral("统计时间:") + abDateText(w.edFromDate) + QStringLiteral(" 至 ") + abDateText(w.edToDate);
}

// The number after a value column's prefix ("SFXM07" 7); -1 for another field.
int abItemNumber(const QString& field, const QString& prefix) {
    // A bare prefix also gives -1, because an empty rest does not convert. Callers therefore test
    // for n >= 0 before they look a number up.
    if (!field.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    bool ok = false;
    const int n = field.mid(prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

// Measures in digits of the grid's own font plus 8 pixels of margin: 10 characters at 7 pixels
// each make a column of 78.
void abWidthInCharacters(TDBGridEh* grid, TColumnEh* col, int characters) {
    col->SetWidth(characters * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
}

// Every name gets a leading comma, so the result can be appended straight to a select list that
// already has a column. "SFXM", 1 to 3 gives ", A.SFXM01, A.SFXM02, A.SFXM03"; the two-digit
// padding has to match the column names.
QString abNumbered(const QString& prefix, int from, int to, const QString& alias = QStringLiteral("A.")) {
    QString s;
    for (int i = from; i <= to; ++i) s += QStringLiteral(", %1%2%3").arg(alias, prefix).arg(i, 2, 10, QLatin1Char('0'));
    return s;
}

// Names by number of one dictionary: `sql` selects (number, name).
QMap<int, QString> abReadNames(DbQuery& q, const QString& sql) {
    // The caller's query object is reused, hence the Close before the new SQL and again after the
    // loop. Rows whose number does not convert or whose name is blank are skipped, so a missing
    // key means "no caption" to the callers, which hide such a column.
    QMap<int, QString> names;
    q.Close();
    q.SetSql(sql);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        bool ok = false;
        const int n = q.Field(0).AsString().trimmed().toInt(&ok);
        const QString name = q.Field(1).AsString().trimmed();
        // The first name for a number wins, which makes the ORDER BY of the passed SQL decide
        // between duplicates.
        if (ok && !name.isEmpty() && !names.contains(n)) names.insert(n, name);
    }
    q.Close();
    return names;
}

// For a number that occurs twice, the row with the lower FPXMID supplies the name, since it is
// read first.
QMap<int, QString> abInvoiceItemNames(DbQuery& q) {
    return abReadNames(q, QStringLiteral("select BH0000, XMMC00 from BM_FPXM00 where BH0000 is not null order by BH0000, FPXMID"));
}


// A statistics procedure of the period's dates (and times); its batch id, or nothing when it
// failed (shown after the run with `failure`).
std::optional<qint64> abRunProcedure(ReportWindow& w, DbQuery& q, StoredProc& proc, const QString& failure) {
    // The three output parameters are added here, so callers declare only their inputs. `proc` is
    // changed by the call and is expected to be freshly built for each run.
    proc.Out(QStringLiteral("AD_ID0000")).Out(QStringLiteral("AS_YHMSG0")).Out(QStringLiteral("AS_SYSMSG"));
    dm().ExecProcIn(q, proc);
    const QString message = proc.Value(QStringLiteral("AS_YHMSG0")).toString();
    // A non-blank AS_YHMSG0 is the procedure's sign of failure; the batch id is then not looked
    // at. The caller must pass the nullopt on, so that no list is selected for a batch that was
    // not made.
    if (!message.trimmed().isEmpty()) {
        w.Fail(failure, message, proc.Value(QStringLiteral("AS_SYSMSG")).toString());
        return std::nullopt;
    }
    return proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
}

// Common start of the windows that fill a result table through a procedure. Whoever uses it also
// sets `listInRun` and a matching `discard` for the table the procedure writes.
TReportSpec abStatementDeclaration(const QString& objectName, const QString& caption) {
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::D;
    s.writesResults = true;
    return s;
}
}  // namespace

namespace AccountBillQueries {

namespace {
// The batch's rows of a result table, limited to `filter` when there is one, then the "合  计" row.
// `rows` selects the row name and the columns from `from`, `sums` their sums; the total key's
// rows are left out of the sum.
TReportSql abWithTotalRow(qint64 batch, const QString& rows, const QString& sums, const QString& from, const QString& order,
                        const QString& notTotal, const QString& filter, DbBinds binds) {
    // The parentheses let the detail select keep its own ORDER BY inside the union. The total is
    // grouped by A.ID0000 so that a batch without matching rows gives no total row at all; a plain
    // aggregate would return one row of nulls. `rows` and the literal plus `sums` must yield the
    // same number of columns in the same order.
    TReportSql r;
    r.sql = u'(' + rows + from + QStringLiteral(" where A.ID0000 = :lvID0000") + filter + QStringLiteral(" order by ") + order +
            QStringLiteral(") union all (select '合  计'") + sums + from + QStringLiteral(" where A.ID0000 = :lvID0000 and ") +
            notTotal + filter + QStringLiteral(" group by A.ID0000)");
    r.binds = std::move(binds);
    // One bind serves both halves, since :lvID0000 and the tick names in `filter` appear in each
    // select under the same names.
    r.binds.append({QStringLiteral("lvID0000"), batch});
    return r;
}

// " and COLUMN in (:p0, :p1, ...)" over the ticked values, bound; empty without ticks.
template <class T>
QString abTickedIn(const QString& column, const QString& cast, const QList<T>& values, DbBinds& binds) {
    // No ticks means no restriction, so the report then covers every row of the batch.
    if (values.isEmpty()) return {};
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        // The explicit cast fixes the parameter's type on the server. Two ticked heads give " and
        // A.GHRQ00 in (cast(:lvTick0 as varchar), cast(:lvTick1 as varchar))", with the values
        // themselves travelling as binds.
        names << QStringLiteral("cast(:lvTick%1 as %2)").arg(i).arg(cast);
        binds.append({QStringLiteral("lvTick%1").arg(i), values[i]});
    }
    return QStringLiteral(" and ") + column + QStringLiteral(" in (") + names.join(QStringLiteral(", ")) + u')';
}

// The range 1 to 30 has to equal the one passed to abNumbered in ByHead and ByGroup, or the two
// halves of the union no longer have the same columns.
QString abSums(const QString& prefix) {
    QString sums;
    for (int i = 1; i <= 30; ++i) sums += QStringLiteral(", sum(A.%1%2)").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
    return sums;
}
}  // namespace

// Result of the statistics by certificate head. CaptionResult titles the first two columns by
// position, so the name and the bill count must stay in front; the remaining columns are
// recognised by field name. Actual booking is computed as total minus self-paid, XMHJ00 - GHKS51.
TReportSql ByHead(qint64 batch, const QStringList& heads) {
    DbBinds binds;
    // abTickedIn fills `binds` as a side effect, so it has to run in its own statement before
    // `binds` is handed on by value. IS DISTINCT FROM below keeps rows with a null head in the
    // sum, which a plain <> would drop.
    const QString filter = abTickedIn(QStringLiteral("A.GHRQ00"), QStringLiteral("varchar"), heads, binds);
    return abWithTotalRow(batch,
                        QStringLiteral("select case A.GHRQ00 when '9999' then '合  计' else A.GHRQ00 end as FZHMC0, A.GHKS50,"
                                       " A.XMHJ00, A.GHKS51, A.XMHJ00 - A.GHKS51 as SJJZ00") + abNumbered(QStringLiteral("GHKS"), 1, 30),
                        QStringLiteral(", sum(A.GHKS50), sum(A.XMHJ00), sum(A.GHKS51), sum(A.XMHJ00 - A.GHKS51)") + abSums(QStringLiteral("GHKS")),
                        QStringLiteral(" from BM_GHKSTJ A"), QStringLiteral("A.DYID00"), QStringLiteral("A.GHRQ00 is distinct from '9999'"),
                        filter, binds);
}

// Result of the statistics by group, with the same leading five columns as LayOutSheet expects: it
// takes its item columns from the sixth on. Here YPHJ00 is the self-paid amount, and actual
// booking is XMHJ00 - YPHJ00.
TReportSql ByGroup(qint64 batch, const QList<qint64>& groups) {
    DbBinds binds;
    // The ticked code sits in the left-joined table B. With a tick, rows that have no partner in B
    // fall out, because a null JZDLB0 matches no IN list; without ticks they stay and show an
    // empty name.
    const QString filter = abTickedIn(QStringLiteral("B.JZDLB0"), QStringLiteral("numeric"), groups, binds);
    return abWithTotalRow(batch,
                        QStringLiteral("select case when A.BMBH00 = 9999 then '合  计' else B.ZH0000::text end as FZHMC0, A.SFXM50,"
                                       " A.XMHJ00, A.YPHJ00, A.XMHJ00 - A.YPHJ00 as SJJZ00") + abNumbered(QStringLiteral("SFXM"), 1, 30),
                        QStringLiteral(", sum(A.SFXM50), sum(A.XMHJ00), sum(A.YPHJ00), sum(A.XMHJ00 - A.YPHJ00)") + abSums(QStringLiteral("SFXM")),
                        QStringLiteral(" from BM_YYSFTJ A left join SF_GYJZDH B on A.SFXM51 = B.GYJZD0"), QStringLiteral("A.XH0000"),
                        QStringLiteral("A.BMBH00 is distinct from 9999"), filter, binds);
}

// Sums per contract unit, in one of two bases. Settled counts settlements by settlement date and
// time; otherwise documents are counted by their own date and time. Both branches return the same
// six columns, so grid and total work with either.
TReportSql UnitFees(const TReportPeriod& p, bool settled) {
    TReportSql r;
    if (settled) {
        // The documents are tested with EXISTS instead of a join, so a settlement covering several
        // documents is still counted once. In the other branch a lateral subquery adds up the
        // lines per document for the same reason: a document of 100 with three lines joined
        // directly would add 300 to AMOUNT.
        r.sql = QStringLiteral(
            "select A.TYDWID, B.DWMC00, sum(C.HJJE00) as AMOUNT, sum(C.JZJE00) as JZJE00, sum(C.ZFJE00) as ZFJE00,"
            " sum(C.GFJE00) as JMJE00"
            " from bm_brxxb0 A join bm_tydwb0 B on A.TYDWID = B.DWID00 join SF_JZB000 C on C.BRID00 = A.BRID00"
            // a settlement's account category is its documents'
            " where exists (select 1 from SF_BRFY00 d where d.JZDH00 = C.JZDH00 and d.JFLBID in (0, 1))") +
                p.Condition(QStringLiteral("C.JZRQ00"), QStringLiteral("C.JZSJ00"), r.binds) +
                QStringLiteral(" group by A.TYDWID, B.DWMC00 order by A.TYDWID");
        return r;
    }
    // the booked, self-paid and reduced parts are the document's lines'
    r.sql = QStringLiteral(
        "select A.TYDWID, B.DWMC00, sum(C.HJJE00) as AMOUNT, sum(L.JZJE00) as JZJE00, sum(L.ZFJE00) as ZFJE00,"
        " sum(L.GFJE00) as JMJE00"
        " from bm_brxxb0 A join bm_tydwb0 B on A.TYDWID = B.DWID00 join sf_brfy00 C on C.BRID00 = A.BRID00"
        " left join lateral (select sum(m.JZJE00) as JZJE00, sum(m.ZFJE00) as ZFJE00, sum(m.GFJE00) as GFJE00"
        " from SF_FYMX00 m where m.DJH000 = C.DJH000) L on true"
        " where C.JFLBID in (0, 1)") +
            p.Condition(QStringLiteral("C.CZRQ00"), QStringLiteral("C.CZSJ00"), r.binds) +
            QStringLiteral(" group by A.TYDWID, B.DWMC00 order by A.TYDWID");
    return r;
}

// Detail per patient, again on a settled or an unsettled basis. Both branches deliver the same
// twelve column names, so one column declaration fits both.
TReportSql UnitFeeDetail(const TReportPeriod& p, bool settled, const QString& unitName) {
    TReportSql r;
    QString unit;
    // A blank unit name means all units. Otherwise the trimmed name must equal DWMC00 exactly; a
    // part of a name finds nothing.
    if (!unitName.trimmed().isEmpty()) {
        unit = QStringLiteral(" and B.DWMC00 = :lvDWMC00");
        r.binds.append({QStringLiteral("lvDWMC00"), unitName.trimmed()});
    }
    // Settled rows stand one per settlement, with its receipt numbers joined by commas: receipts
    // 101 and 102 of one settlement show as "101,102" beside a single amount. string_agg gives
    // null when no receipt has PJZT00 '0', and the join condition then drops that settlement.
    // "where true" is there so the following conditions can start with "and".
    if (settled) {
        // one row per settlement: a split settlement's receipts share one amount
        r.sql = QStringLiteral(
            "select B.DWMC00, A.BRBLH0, A.BRXM00, A.BRXB00, C.HJJE00 as AMOUNT, C.JZJE00, C.ZFJE00, C.GFJE00 as JMJE00,"
            " coalesce(Y.ZWXM00, '') as ZWXM00, E.PJXH00, C.JZRQ00, C.JZSJ00"
            " from bm_brxxb0 A join bm_tydwb0 B on A.TYDWID = B.DWID00 join SF_JZB000 C on C.BRID00 = A.BRID00"
            " join lateral (select string_agg(q.PJXH00, ',' order by q.PJXH00) as PJXH00 from SF_PJSYQK q"
            " where q.FZPJH0 = C.PJH000 and q.PJZT00 = '0') E on E.PJXH00 is not null"
            " left join BM_YGBM00 Y on Y.YGBH00 = C.JZY000"
            " where true") +
                p.Condition(QStringLiteral("C.JZRQ00"), QStringLiteral("C.JZSJ00"), r.binds) + unit +
                QStringLiteral(" order by B.DWMC00, A.BRBLH0, A.BRXM00, A.BRXB00, E.PJXH00");
        return r;
    }
    // Unsettled documents are added up per unit, record number, name and sex. Cashier, receipt and
    // settlement date and time do not exist on this basis, so typed nulls hold their places;
    // SettledToggled hides those four columns.
    r.sql = QStringLiteral(
        "select B.DWMC00, A.BRBLH0, A.BRXM00, A.BRXB00, sum(C.HJJE00) as AMOUNT, sum(L.JZJE00) as JZJE00,"
        " sum(L.ZFJE00) as ZFJE00, sum(L.GFJE00) as JMJE00, null::varchar as ZWXM00, null::varchar as PJXH00,"
        " null::varchar as JZRQ00, null::varchar as JZSJ00"
        " from bm_brxxb0 A join bm_tydwb0 B on A.TYDWID = B.DWID00 join SF_BRFY00 C on C.BRID00 = A.BRID00"
        " left join lateral (select sum(m.JZJE00) as JZJE00, sum(m.ZFJE00) as ZFJE00, sum(m.GFJE00) as GFJE00"
        " from SF_FYMX00 m where m.DJH000 = C.DJH000) L on true"
        " where C.JFLBID in (0, 1)") +
            p.Condition(QStringLiteral("C.CZRQ00"), QStringLiteral("C.CZSJ00"), r.binds) + unit +
            QStringLiteral(" group by B.DWMC00, A.BRBLH0, A.BRXM00, A.BRXB00");
    return r;
}

// Without thousands separators: 1234.5 becomes "合计:1234.50 元".
QString TotalText(const Money& sum) { return QStringLiteral("合计:") + FormatAmount(sum, QStringLiteral("0.00")) + QStringLiteral(" 元"); }

}  // namespace AccountBillQueries

// ---------------------------------------------------------------- reimbursement list

namespace {
// Called while the window's base class is still to be built, so `self` is only stored here. The
// lambdas use its buttons and batch id when a run or a print calls them, by which time the
// constructor has finished.
TReportSpec abReimbursementDeclaration(TfrmMZSF_SGYSBB_TJ0000* self) {
    TReportSpec s = abStatementDeclaration(QStringLiteral("frmMZSF_SGYSBB_TJ0000"), QStringLiteral("公医委托门诊医疗费报销表"));
    // The procedure takes dates without times, and the printed period line likewise shows dates
    // only.
    s.times = false;
    s.periodCaption = QStringLiteral("日期");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columns = {{QStringLiteral("BRXM00"), QStringLiteral("类别"), 80},
                 {QStringLiteral("GFZH00"), QStringLiteral("公费证号"), 100},
                 {QStringLiteral("SFXM78"), QStringLiteral("门诊人数"), 60, QStringLiteral("G")},
                 {QStringLiteral("YPHJ00"), QStringLiteral("药费"), 80, abKMoney},
                 {QStringLiteral("SFXM01"), QStringLiteral("检查费"), 80, abKMoney},
                 {QStringLiteral("SFXM02"), QStringLiteral("治疗费"), 80, abKMoney},
                 {QStringLiteral("SFXM03"), QStringLiteral("诊察费"), 80, abKMoney},
                 {QStringLiteral("XMHJ00"), QStringLiteral("小计"), 80, abKMoney},
                 {QStringLiteral("SFXM79"), QStringLiteral("自付金额"), 80, abKMoney},
                 {QStringLiteral("SFXM80"), QStringLiteral("实际记账"), 80, abKMoney}};
    // Runs inside the report's run: the procedure fills BM_YYSFTJ for the period and patient
    // group, then the returned select reads just that batch. On failure abRunProcedure has already
    // recorded the message and nullopt stops the listing.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_GYFYHZ_BXB000"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate).In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_TJLB00"), self->GroupValue());
        const auto batch = abRunProcedure(w, q, proc, QStringLiteral("公医委托门诊医疗费报销统计失败!"));
        if (!batch) return std::nullopt;
        // Kept in the window because `discard` needs the id later to delete these rows.
        self->batch_ = *batch;
        TReportSql r;
        // The total row carries the key 9999999999 in place of a patient number. The left join
        // keeps it, although a patient need not exist for it, and the CASE gives it its name.
        r.sql = QStringLiteral("select B.BRGFZH as GFZH00, case when A.BMBH00 = 9999999999 then '合计' else B.BRXM00 end as BRXM00,"
                               " A.* from BM_YYSFTJ A left join BM_BRXXB0 B on A.BMBH00 = B.BRID00 where A.ID0000 = :lvID0000"
                               " order by A.XH0000");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.discard = [self](ReportWindow&, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_); };
    s.plainGridPrint = true;
    // The group word is read from the radio buttons at print time. It agrees with the listed rows
    // because switching the group closes the result.
    s.listTitle = [self](const ReportWindow& w) { return abShortName() + self->GroupWord() + w.Spec().caption; };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) { host.SetCaption(QStringLiteral("lblYY"), abDatesLine(w)); };
    // Copies the function as it is now, so `listTitle` must be assigned before this line.
    s.specialTitle = s.listTitle;
    s.specialPeriod = abDatesLine;
    return s;
}
}  // namespace

// `this` goes into the declaration before the members exist, which is allowed only because the
// declaration merely captures the pointer.
TfrmMZSF_SGYSBB_TJ0000::TfrmMZSF_SGYSBB_TJ0000(QMdiArea* area) : ReportWindow(abReimbursementDeclaration(this), area) {
    rbSGY = new QRadioButton(QStringLiteral("省公医病人(&S)"), this);
    rbSGY->setObjectName(QStringLiteral("rbSGY"));
    rbSHGY = new QRadioButton(QStringLiteral("市公医病人(&C)"), this);
    rbSHGY->setObjectName(QStringLiteral("rbSHGY"));
    // Checked before the toggled signal is connected, so building the window does not close a
    // result. Listening to this one button is enough: the two are exclusive, and each change of
    // group toggles it.
    rbSGY->setChecked(true);
    ExtraRow()->addWidget(rbSGY);
    ExtraRow()->addWidget(rbSHGY);
    ExtraRow()->addStretch();
    // the list's label stands right above the list
    TopRows()->insertWidget(std::max(0, TopRows()->indexOf(grid)), new QLabel(QStringLiteral("统计结果列表:"), this));
    // another group closes the result, as a changed date does
    connect(rbSGY, &QRadioButton::toggled, this, [this] { CloseResult(); });
}

// The code sent to the procedure as AS_TJLB00: "0" for the provincial group, "1" for the city
// group. GroupWord must follow the same choice, or the title would name the wrong group.
QString TfrmMZSF_SGYSBB_TJ0000::GroupValue() const { return rbSGY->isChecked() ? QStringLiteral("0") : QStringLiteral("1"); }
QString TfrmMZSF_SGYSBB_TJ0000::GroupWord() const { return rbSGY->isChecked() ? QStringLiteral("省公医") : QStringLiteral("市公医"); }

// ---------------------------------------------------------------- account-bill statistics

TAccountBillStatistics::TAccountBillStatistics(TReportSpec declared, QMdiArea* area) : ReportWindow(std::move(declared), area) {
    // Created here but placed and filled by the derived windows, each in its own extra row and
    // from its own dictionary.
    CheckList_BRLB = new QListWidget(this);
    CheckList_BRLB->setObjectName(QStringLiteral("CheckList_BRLB"));
    CheckList_BRLB->setMaximumHeight(90);
}

QStringList TAccountBillStatistics::TickedTexts() const {
    QStringList t;
    for (int i = 0; i < CheckList_BRLB->count(); ++i)
        if (CheckList_BRLB->item(i)->checkState() == Qt::Checked) t << CheckList_BRLB->item(i)->text();
    return t;
}

QList<int> TAccountBillStatistics::TickedRows() const {
    QList<int> rows;
    for (int i = 0; i < CheckList_BRLB->count(); ++i)
        if (CheckList_BRLB->item(i)->checkState() == Qt::Checked) rows << i;
    return rows;
}

// Titles and shows the columns of a fresh result. It needs `itemNames_` already read by
// `alsoRead`, and `prefix` and `selfPaid` must match the query's columns; `selfPaid` has to be
// upper case, since it is compared with the upper-cased field name.
void TAccountBillStatistics::CaptionResult(const QString& first, const QString& prefix, const QString& selfPaid) {
    TDBGridEh* g = grid;
    for (int i = 0; i < g->ColumnCount(); ++i) {
        TColumnEh* col = g->Columns(i);
        const QString f = col->FieldName().toUpper();
        // The first two columns are settled by position and skipped afterwards. That matters for
        // the bill count: GHKS50 and SFXM50 carry the item prefix and would otherwise be looked up
        // as item 50.
        if (i == 0) {
            col->SetTitle(first);
            continue;
        }
        if (i == 1) {
            col->SetTitle(QStringLiteral("张  数"));
            continue;
        }
        // An item column is visible only when the dictionary names its number; with no name for
        // 12, SFXM12 is hidden and its title emptied.
        const int n = abItemNumber(f, prefix);
        if (n >= 0) {
            abWidthInCharacters(g, col, 8);
            col->SetTitle(itemNames_.value(n));
            col->SetVisible(itemNames_.contains(n));
        }
        if (f == u"XMHJ00") col->SetTitle(QStringLiteral("合计金额"));
        // Must come after the item step. GHKS51 matches the prefix GHKS as number 51 and is hidden
        // there when the dictionary has no such item; this block gives it its title and shows it
        // again.
        if (f == selfPaid) {
            col->SetTitle(QStringLiteral("自付金额"));
            col->SetVisible(true);
        }
        if (f == u"SJJZ00") {
            col->SetTitle(QStringLiteral("实际记帐"));
            abWidthInCharacters(g, col, 20);
        }
    }
    FitReportColumns(g);
    // The flag is only ever raised here; an empty result leaves it as it was.
    if (!qryResult->IsEmpty()) printEnabled_ = true;
    BtnPrint->setEnabled(printEnabled_);
}

namespace {
// Shared by the two account-bill windows. The columns come from the query instead of a declared
// list, which is why both need CaptionResult after the run.
TReportSpec abBillStatisticsDeclaration(const QString& objectName, const QString& caption) {
    TReportSpec s = abStatementDeclaration(objectName, caption);
    s.periodCaption = QStringLiteral("合并时间：");
    s.designedFromTime = QTime(0, 0, 1);
    s.designedToTime = QTime(23, 59, 59);
    s.designedColumns = false;
    s.printCaption = QStringLiteral("打印");
    s.specialPrint = false;
    // every amount of the result as money; the bill count a whole number ("19", not "19.00")
    s.fieldFormat = [](const QString& field) {
        // The name column gets no format because it holds text; GHKS50 and SFXM50 are the bill
        // counts of the two queries.
        const QString f = field.toUpper();
        if (f == u"GHKS50" || f == u"SFXM50") return QStringLiteral("0");
        return f == u"FZHMC0" ? QString() : abKMoney;
    };
    return s;
}

// The four inputs both bill procedures share. The output parameters follow in abRunProcedure.
StoredProc abBillProc(const QString& name, const ReportWindow& w) {
    const TReportPeriod p = w.Period();
    StoredProc proc(name);
    proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate).In(QStringLiteral("AS_KSSJ00"), p.fromTime)
        .In(QStringLiteral("AS_JSRQ00"), p.toDate).In(QStringLiteral("AS_JSSJ00"), p.toTime);
    return proc;
}

// Passing the list to the constructor appends the item and makes the list its owner. The check
// state has to be set explicitly: Qt draws a check box only for items that have one.
QListWidgetItem* abCheckItem(QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

// The procedure counts the whole period; the ticked heads restrict only the select that follows.
// Other ticks therefore take effect with the next run.
TReportSpec abByHeadDeclaration(TFrmMZSF_GYJZDTJZT* self) {
    TReportSpec s = abBillStatisticsDeclaration(QStringLiteral("FrmMZSF_GYJZDTJZT"), QStringLiteral("公医记帐单统计(按公医证头)"));
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = abBillProc(QStringLiteral("SP_SF_GYJZDTJZT"), w);
        const auto batch = abRunProcedure(w, q, proc, QStringLiteral("公医记帐单统计失败!"));
        if (!batch) return std::nullopt;
        self->batch_ = *batch;
        QStringList heads;
        for (int i = 0; i < self->CheckList_BRLB->count(); ++i)
            if (self->CheckList_BRLB->item(i)->checkState() == Qt::Checked) heads << self->CheckList_BRLB->item(i)->text();
        return AccountBillQueries::ByHead(self->batch_, heads);
    };
    // Reads the item names on the run's query, ready for CaptionResult to title the numbered
    // columns.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->itemNames_ = abInvoiceItemNames(q); };
    s.discard = [self](ReportWindow&, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), self->batch_); };
    // Prints the grid itself with a period line that includes the times, unlike abDatesLine,
    // because here the times limit the figures too.
    s.ownListPrint = [](ReportWindow& w) {
        const TReportPeriod p = w.Period();
        PrintGrid(w.grid, abShortName() + QStringLiteral("公医记帐单统计(按公医证头)"),
                  QStringLiteral("统计时间:") + abDateText(w.edFromDate) + u' ' + p.fromTime + QStringLiteral(" 至 ") +
                      abDateText(w.edToDate) + u' ' + p.toTime,
                  ReportWindow::SignOffLine(), QString());
    };
    return s;
}
}  // namespace

TFrmMZSF_GYJZDTJZT::TFrmMZSF_GYJZDTJZT(QMdiArea* area) : TAccountBillStatistics(abByHeadDeclaration(this), area) {
    ExtraRow()->addWidget(new QLabel(QStringLiteral("证   头   号："), this));
    ExtraRow()->addWidget(CheckList_BRLB, 1);
    // The self-paid amount of this result is GHKS51, a numbered column, so CaptionResult has to
    // rescue it from the item rule.
    SpecToSet().afterRun = [this](ReportWindow&) {
        CaptionResult(QStringLiteral("证  头"), QStringLiteral("GHKS"), QStringLiteral("GHKS51"));
    };
}

// Reloads the heads, all unticked. On a database error the message is shown and the window stays
// usable; with an empty list nothing can be ticked, so the report is not restricted.
void TFrmMZSF_GYJZDTJZT::FillCheckList() {
    CheckList_BRLB->clear();
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("SELECT distinct ZTBH00 FROM BM_GYZTWH order by ZTBH00"));
            q.Open();
            for (; !q.Eof(); q.Next()) abCheckItem(CheckList_BRLB, q.Field(0).AsString());
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取公医证头失败"), e.message());
    }
}

// Enter moves on to the next control, as on the other statistics windows of the desk.
void TFrmMZSF_GYJZDTJZT::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    TAccountBillStatistics::keyPressEvent(event);
}

namespace {
// Same course as the statistics by head, but the rows land in BM_YYSFTJ and printing goes through
// the laid-out sheet.
TReportSpec abByGroupDeclaration(TFrmMZSF_GYJZDTJZB* self) {
    TReportSpec s = abBillStatisticsDeclaration(QStringLiteral("FrmMZSF_GYJZDTJZB"), QStringLiteral("公医记帐单统计(按公医组别)"));
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = abBillProc(QStringLiteral("SP_SF_GYJZDTJZB"), w);
        const auto batch = abRunProcedure(w, q, proc, QStringLiteral("公医记帐单统计失败!"));
        if (!batch) return std::nullopt;
        self->batch_ = *batch;
        QList<qint64> groups;
        // The list shows group names while the query wants codes, so a ticked row is translated by
        // its position in `groupCodes_`. The size check keeps a row without a code from reading
        // past the end.
        for (int i = 0; i < self->CheckList_BRLB->count(); ++i)
            if (self->CheckList_BRLB->item(i)->checkState() == Qt::Checked && i < self->groupCodes_.size())
                groups << self->groupCodes_[i];
        return AccountBillQueries::ByGroup(self->batch_, groups);
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->itemNames_ = abInvoiceItemNames(q); };
    s.discard = [self](ReportWindow&, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_); };
    s.ownListPrint = [self](ReportWindow&) { self->PrintSheet(); };
    return s;
}
}  // namespace

TFrmMZSF_GYJZDTJZB::TFrmMZSF_GYJZDTJZB(QMdiArea* area) : TAccountBillStatistics(abByGroupDeclaration(this), area) {
    ExtraRow()->addWidget(new QLabel(QStringLiteral("组   别    号："), this));
    ExtraRow()->addWidget(CheckList_BRLB, 1);
    // the sheet stands in the grid's place
    F1Book1 = new TSheetWidget(&sheet, this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    // The grid is hidden but still in use: CaptionResult writes titles and visibility into its
    // columns, and LayOutSheet reads them back from there.
    grid->hide();
    footer->hide();
    // The cast is unchecked and relies on the window's layout being a QVBoxLayout that holds the
    // grid.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(layout->indexOf(grid) + 1, F1Book1, 1);
    // Captions first, since the sheet takes its item names and the choice of columns from them.
    // LayOutSheet reads the last record and must not be called on an empty result.
    SpecToSet().afterRun = [this](ReportWindow&) {
        CaptionResult(QStringLiteral("组  号"), QStringLiteral("SFXM"), QStringLiteral("YPHJ00"));
        if (!qryResult->IsEmpty()) LayOutSheet();
    };
}

// Names and codes are filled in the same loop and cleared together, because row i of the list must
// always belong to groupCodes_[i].
void TFrmMZSF_GYJZDTJZB::FillCheckList() {
    CheckList_BRLB->clear();
    groupCodes_.clear();
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select distinct HZDLB0,HZDMC0 from BM_GYFPHZ where SFYX00='Y' order by HZDLB0"));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                abCheckItem(CheckList_BRLB, q.Field(1).AsString());
                groupCodes_ << q.Field(0).AsString().toLongLong();
            }
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取记帐单类别失败"), e.message());
    }
}

// Lays the result out as blocks of five sheet rows per record: heading, item captions, item
// values, totals and an empty spacer. Sheet rows and columns count from 1, records from 0.
void TFrmMZSF_GYJZDTJZB::LayOutSheet() {
    const int records = qryResult->RecordCount();
    // The last record is the total row of the union, which has a value in every item column where
    // some group has one. Counting its filled items therefore gives the width the widest block can
    // need.
    const int last = records - 1;
    // the item columns: the visible value columns from the sixth on
    QList<QPair<QString, QString>> items;  // field, caption
    // Index 5 skips name, bill count, total, self-paid and actual booking, which go into the
    // heading and totals lines. Hidden columns are items without a name.
    for (int i = 5; i < grid->ColumnCount(); ++i) {
        const TColumnEh* col = grid->Columns(i);
        if (col->Visible()) items.append({col->FieldName(), col->Title()});
    }
    int columns = 0;
    for (const auto& item : items)
        if (!qryResult->DisplayText(last, item.first).isEmpty()) ++columns;
    // At least one column, because the heading lines are written into column 1 even when no item
    // has a value.
    columns = std::max(columns, 1);
    // Three records take 15 rows, with blocks starting at rows 1, 6 and 11.
    const int rows = 5 * records;
    sheet.Clear();
    sheet.EnsureSize(rows, columns);
    sheet.lastRow = rows;
    sheet.lastColumn = columns;
    // The rectangles are given as column, row, width, height. The base format goes on the whole
    // area first; `heading` later overrides the font on its own lines.
    sheet.ForRange(QRect(1, 1, columns, rows), [](SheetCellFormat& f, int, int) {
        f.borderLeft = f.borderTop = f.borderRight = f.borderBottom = true;
        f.fontSize = 12;
    });
    const auto heading = [&](int row, bool bold) {
        sheet.ForRange(QRect(1, row, columns, 1), [bold](SheetCellFormat& f, int, int) {
            f.fontName = QStringLiteral("宋体");
            f.fontSize = 15;
            f.bold = bold;
            f.hAlign = Qt::AlignLeft;
            f.vAlign = Qt::AlignVCenter;
        });
    };
    const auto text = [&](int record, const char* field) { return qryResult->DisplayText(record, QString::fromLatin1(field)); };
    for (int g = 0; g < records; ++g) {
        const int top = 5 * g + 1;
        sheet.SetText(top, 1, QStringLiteral("组号:") + text(g, "FZHMC0") + QStringLiteral("    记帐单数量：") + text(g, "SFXM50") +
                                  QStringLiteral("    单位:元"));
        heading(top, true);
        int c = 0;
        for (const auto& item : items) {
            const QString value = qryResult->DisplayText(g, item.first);
            // Empty items are left out and the rest move up, so each block has its own captions
            // and the same sheet column may show different items in two blocks.
            if (value.isEmpty()) continue;
            // Stops before a block could write beyond the columns the sheet was sized for.
            if (++c > columns) break;
            sheet.SetText(top + 1, c, item.second);
            sheet.SetText(top + 2, c, value);
        }
        sheet.SetText(top + 3, 1, QStringLiteral("总金额:") + text(g, "XMHJ00") + QStringLiteral(" 自付金额：") + text(g, "YPHJ00") +
                                      QStringLiteral(" 实际记帐：") + text(g, "SJJZ00"));
        heading(top + 3, false);
        // The spacer row gets the heading format as well and is merged and sized with the other
        // two below.
        heading(top + 4, true);
    }
    // a heading line spans the block's columns, which together hold it whole at its 15 points
    int widest = 0;
    // The texts must be in place by now, because the widest heading line decides the column width.
    // Only column 1 is measured; that is where the merged lines keep their text.
    for (int g = 0; g < records; ++g) {
        const int top = 5 * g + 1;
        for (int r : {top, top + 3, top + 4}) {
            sheet.Merge(r, 1, r, columns);
            sheet.SetRowHeight(r, 420);
            // GBK length counts a Chinese character as two, which matches its width of about two
            // digits.
            widest = std::max(widest, gbk::byteLength(sheet.Text(r, 1)));
        }
    }
    // Takes one and a half times the widest line for the larger type, divides it over the columns
    // rounding up, and adds 2. With 60 bytes and 4 columns: (90 + 3) / 4 = 23, plus 2 is 25. With
    // 20 columns the sum is only 7, and the minimum of 12 applies.
    const int characters = std::max(12, (widest * 3 / 2 + columns - 1) / columns + 2);
    // The sheet takes widths in 256ths of a character, so 25 characters are passed as 6400.
    for (int c = 1; c <= columns; ++c) sheet.SetColumnWidth(c, characters * 256);
    // F1Book1 shows `sheet` through a pointer and is told here that its content has changed.
    F1Book1->Reload();
}

void TFrmMZSF_GYJZDTJZB::PrintSheet() {
    QString printer;
    // Cancelling the printer dialog prints nothing.
    if (!ShowPrinterSetup(this, printer)) return;
    // the sheet's own printing: what goes wrong there is not the report's concern
    PrintReportDocument(sheet.ToPrintedDocument(), printer);
}

// ---------------------------------------------------------------- contract units' account bills

namespace {
// Summary per patient of contract units at a chosen accounting level. The level decides both what
// the procedure adds up and which dictionary names the numbered columns.
TReportSpec abUnitSummaryDeclaration(TfrmMZSF_GZSGYB_TJ0000* self) {
    TReportSpec s = abStatementDeclaration(QStringLiteral("frmMZSF_GZSGYB_TJ0000"), QStringLiteral("特约单位记账单汇总表"));
    s.times = false;
    s.periodCaption = QStringLiteral("日期");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.gridName = QStringLiteral("DBGrid1");
    s.designedColumns = false;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        // The combo index is the level itself; no selection (-1) counts as level 0.
        const int level = self->edJBMC00->currentIndex() < 0 ? 0 : self->edJBMC00->currentIndex();
        StoredProc proc(QStringLiteral("SP_SF_TYDWHZ_BB0000"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate).In(QStringLiteral("AS_JSRQ00"), p.toDate).In(QStringLiteral("AS_JBMC00"), level);
        const auto batch = abRunProcedure(w, q, proc, QStringLiteral("特约单位记账单费用汇总统计失败!"));
        if (!batch) return std::nullopt;
        self->batch_ = *batch;
        // Stored with the batch so that `alsoRead` picks the dictionary of the level the procedure
        // really ran with.
        self->level_ = level;
        TReportSql r;
        // SFXM78 to SFXM80 are listed by name in front, so the numbered range stops at 77 and none
        // is selected twice. Sorting by BMBH00 puts the total key 9999999999 behind smaller
        // patient numbers.
        r.sql = QStringLiteral("select case when A.BMBH00 = 9999999999 then '合计' else B.BRXM00 end as BRXM00, B.BRZJBH, A.XMHJ00,"
                               " A.SFXM80, A.SFXM79, A.SFXM78, A.BMBH00, A.YPHJ00") +
                abNumbered(QStringLiteral("SFXM"), 1, 77) +
                QStringLiteral(" from BM_YYSFTJ A left join BM_BRXXB0 B on A.BMBH00 = B.BRID00 where A.ID0000 = :lvID0000"
                               " order by A.BMBH00, 1");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        // Level 0 uses invoice items, 1 the first-level and any other the second-level accounting
        // items. The pattern on YJHSBH leaves out codes that are not pure digits, as they could
        // not belong to a numbered column.
        if (self->level_ == 0) self->itemNames_ = abInvoiceItemNames(q);
        else if (self->level_ == 1)
            self->itemNames_ = abReadNames(q, QStringLiteral("select YJHSBH, HSXMMC from VW_BM_YJHSXM where YJHSBH ~ '^[0-9]+$' order by BH0000"));
        else
            self->itemNames_ = abReadNames(q, QStringLiteral("select XSXLH0, HSXMMC from VW_BM_EJHSXM where XSXLH0 is not null order by BH0000"));
    };
    s.discard = [self](ReportWindow&, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_); };
    // Later steps override earlier ones for the same column, so their order counts.
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            // Both are selected but not shown; BMBH00 is there as the sort key.
            if (f == u"BMBH00" || f == u"YPHJ00") col->SetVisible(false);
            const QMap<QString, QString> fixed = {{QStringLiteral("BRXM00"), QStringLiteral("姓名")},
                                                  {QStringLiteral("XMHJ00"), QStringLiteral("合计金额")},
                                                  {QStringLiteral("BRZJBH"), QStringLiteral("证件号码")}};
            if (fixed.contains(f)) {
                col->SetTitle(fixed[f]);
                abWidthInCharacters(g, col, 10);
            }
            const int n = abItemNumber(f, QStringLiteral("SFXM"));
            // As in CaptionResult, items the dictionary does not name are hidden. SFXM78 to SFXM80
            // pass through here as well, as numbers 78 to 80.
            if (n >= 0) {
                col->SetTitle(self->itemNames_.value(n));
                col->SetVisible(self->itemNames_.contains(n));
            }
            const QMap<QString, QString> always = {{QStringLiteral("SFXM80"), QStringLiteral("自付金额")},
                                                   {QStringLiteral("SFXM79"), QStringLiteral("记账金额")},
                                                   {QStringLiteral("SFXM78"), QStringLiteral("发票张数")}};
            // Runs after the item step to give these three their fixed titles and make them
            // visible again, whatever the dictionary said about their numbers.
            if (always.contains(f)) {
                col->SetTitle(always[f]);
                col->SetVisible(true);
                abWidthInCharacters(g, col, 10);
            }
        }
    };
    // the amounts as they come; the invoice count a whole number ("2", not "2.00")
    s.fieldFormat = [](const QString& field) { return field.toUpper() == u"SFXM78" ? QStringLiteral("0") : QString(); };
    s.plainGridPrint = true;
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) { host.SetCaption(QStringLiteral("lblYY"), abDatesLine(w)); };
    s.listTitle = [](const ReportWindow& w) { return abShortName() + w.Spec().caption; };
    s.specialTitle = s.listTitle;
    s.specialPeriod = abDatesLine;
    return s;
}
}  // namespace

TfrmMZSF_GZSGYB_TJ0000::TfrmMZSF_GZSGYB_TJ0000(QMdiArea* area) : ReportWindow(abUnitSummaryDeclaration(this), area) {
    edJBMC00 = new QComboBox(this);
    edJBMC00->setObjectName(QStringLiteral("edJBMC00"));
    // The order is significant: the index is sent to the procedure as the level and selects the
    // dictionary, so entries must not be rearranged.
    edJBMC00->addItems({QStringLiteral("票据项目"), QStringLiteral("一级核算"), QStringLiteral("二级核算")});
    edJBMC00->setCurrentIndex(0);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("核算级别"), this));
    ExtraRow()->addWidget(edJBMC00);
    ExtraRow()->addStretch();
}

// ---------------------------------------------------------------- unit fee reports

namespace {
using F = TColumnFooter;
// the amounts print as the grid shows them, with their two decimals
const QString kAbAmount = QStringLiteral("0.00");
// The footer adds up the four amounts under the grid, which is why this report does not repeat the
// total in its print note.
QList<TReportColumn> abUnitFeeColumns() {
    return {{QStringLiteral("DWMC00"), QStringLiteral("特约单位名称"), 200, {}, true, F::fvStaticText, QStringLiteral("合计")},
            {QStringLiteral("AMOUNT"), QStringLiteral("金额（元）"), 100, kAbAmount, true, F::fvSum},
            {QStringLiteral("JZJE00"), QStringLiteral("记账金额（元）"), 100, kAbAmount, true, F::fvSum},
            {QStringLiteral("ZFJE00"), QStringLiteral("自费金额（元）"), 100, kAbAmount, true, F::fvSum},
            {QStringLiteral("JMJE00"), QStringLiteral("减免金额（元）"), 100, kAbAmount, true, F::fvSum}};
}
// No footer here; the total reaches the print through the note instead. ZWXM00, PJXH00, JZRQ00 and
// JZSJ00 are the columns SettledToggled looks up by name.
QList<TReportColumn> abUnitDetailColumns() {
    return {{QStringLiteral("DWMC00"), QStringLiteral("特约单位名称"), 160}, {QStringLiteral("BRBLH0"), QStringLiteral("门诊病历号"), 100},
            {QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 70},      {QStringLiteral("BRXB00"), QStringLiteral("性别"), 40},
            {QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 70},        {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 120},
            {QStringLiteral("AMOUNT"), QStringLiteral("病人总金额"), 80, kAbAmount},    {QStringLiteral("JZJE00"), QStringLiteral("记账金额"), 80, kAbAmount},
            {QStringLiteral("ZFJE00"), QStringLiteral("自付金额"), 80, kAbAmount},      {QStringLiteral("JMJE00"), QStringLiteral("减免金额"), 80, kAbAmount},
            {QStringLiteral("JZRQ00"), QStringLiteral("结算日期"), 70},      {QStringLiteral("JZSJ00"), QStringLiteral("结算时间"), 70}};
}

// Common declaration of the two unit fee reports. `list` must return an AMOUNT column, because the
// total is taken over it.
TReportSpec abUnitFeeDeclaration(const QString& objectName, const QString& caption, const QString& periodCaption,
                        const QString& toCaption, TContractUnitFees* self,
                        std::function<TReportSql(const ReportWindow&)> list, const QString& specialTitle, bool totalInNote,
                        QList<TReportColumn> columns) {
    TReportSpec s;
    s.columns = std::move(columns);
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::S;
    s.periodCaption = periodCaption;
    s.toCaption = toCaption;
    s.columnSetup = true;
    s.list = std::move(list);
    // the total of the same rows in the same run
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        // Builds the list's SQL a second time from the window's controls and wraps it as a
        // subquery, so the total follows the same period, basis and unit as the rows. The binds
        // have to be set again for this statement.
        const TReportSql list = w.Spec().list(w);
        q.Close();
        // With no rows the sum would be null; coalesce turns that into 0 and the text reads
        // "合计:0.00 元".
        q.SetSql(QStringLiteral("select coalesce(sum(x.AMOUNT), 0) from (") + list.sql + QStringLiteral(") x"));
        for (const auto& b : list.binds) q.Bind(b.first, b.second);
        q.Open();
        self->totalText_ = AccountBillQueries::TotalText(Money::fromDbText(q.Field(0).AsString()));
        q.Close();
    };
    s.afterRun = [self](ReportWindow& w) {
        FitReportColumns(w.grid);  // record numbers and names whole
        w.SetStatusText(self->totalText_);
    };
    s.listLabels = [self](const ReportWindow&, TGridReportHost& host) {
        // `totalText_` already holds caption and amount, so it all goes into the first label and
        // the second is blanked.
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), self->totalText_.trimmed());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    };
    s.listTitle = [](const ReportWindow& w) { return abShortName() + w.Spec().caption; };
    s.specialTitle = [specialTitle](const ReportWindow&) { return abShortName() + specialTitle; };
    // Set only for the detail report, whose columns have no footer sum.
    if (totalInNote)
        s.specialNote = [self](const ReportWindow&) { return self->totalText_ + QStringLiteral("  ") + ReportWindow::SignOffLine(); };
    return s;
}
}  // namespace

TContractUnitFees::TContractUnitFees(TReportSpec declared, QMdiArea* area) : ReportWindow(std::move(declared), area) {
    // Starts unticked, meaning the unsettled basis. The `list` lambdas read this box at run time,
    // after this constructor has created it.
    ckbsfjz = new QCheckBox(QStringLiteral("显示结账后费用"), this);
    ckbsfjz->setObjectName(QStringLiteral("ckbsfjz"));
    ExtraRow()->addWidget(ckbsfjz);
    btnShow->setObjectName(QStringLiteral("btnshow"));
    btnShow->setText(QStringLiteral("显示设置"));
}

// Ticking the box here does not start a query by itself; the new basis applies from the next run.
TfrmMZSF_TYDWFY_BB::TfrmMZSF_TYDWFY_BB(QMdiArea* area)
    : TContractUnitFees(abUnitFeeDeclaration(QStringLiteral("frmMZSF_TYDWFY_BB"), QStringLiteral("特约单位费用报表"), QStringLiteral("开始时间"),
                                    QStringLiteral("结束时间"), this,
                                    [this](const ReportWindow& w) { return AccountBillQueries::UnitFees(w.Period(), ckbsfjz->isChecked()); },
                                    QStringLiteral("门诊特约单位费用报表"), false, abUnitFeeColumns()),
                        area) {
    ExtraRow()->addStretch();
    // The total remains visible in the grid's footer row.
    statusBar->hide();
}

// `edTYDWMC` and `ckbsfjz` are still unset while the declaration is built; the lambda reads them
// through `this` when a run starts.
TfrmMZSF_TYDWFY_MXBB::TfrmMZSF_TYDWFY_MXBB(QMdiArea* area)
    : TContractUnitFees(abUnitFeeDeclaration(QStringLiteral("frmMZSF_TYDWFY_MXBB"), QStringLiteral("特约单位费用明细报表"), QStringLiteral("操作日期"),
                                    QStringLiteral("至"), this,
                                    [this](const ReportWindow& w) {
                                        return AccountBillQueries::UnitFeeDetail(w.Period(), ckbsfjz->isChecked(), edTYDWMC->text());
                                    },
                                    QStringLiteral("门诊特约单位费用明细报表"), true, abUnitDetailColumns()),
                        area) {
    edTYDWMC = new TInputEditBDE(this);
    edTYDWMC->setObjectName(QStringLiteral("edTYDWMC"));
    TQueryOption& o = edTYDWMC->QueryOption();
    o.TableName = QStringLiteral("VW_BM_TYDWB0");
    o.AddField(QStringLiteral("DWMC00"), QStringLiteral("单位名称"), 150);
    o.AddField(QStringLiteral("DWBH00"), QStringLiteral("单位编号"), 60);
    o.AddField(QStringLiteral("PY0000"), QStringLiteral("拼音编码"), 60);
    o.AddField(QStringLiteral("wb0000"), QStringLiteral("五笔编码"), 60);
    o.AddField(QStringLiteral("DWZH00"), QStringLiteral("单位账号"), 100);
    // Fetched with the unit but given no caption and no width.
    o.AddField(QStringLiteral("DWID00"), QString(), 0);
    o.RecordNumber = 30;
    o.InputFieldBM = QStringLiteral("DWBH00");
    o.InputFieldMC = QStringLiteral("DWMC00");
    o.InputFieldPYM = QStringLiteral("PY0000");
    o.InputFieldWBM = QStringLiteral("wb0000");
    edTYDWMC->setDataBaseName(QStringLiteral("His_DB"));
    ExtraRow()->insertWidget(0, new QLabel(QStringLiteral("特约单位"), this));
    ExtraRow()->insertWidget(1, edTYDWMC);
    ExtraRow()->addStretch();
    // Ticked before the connection below, so that building the window does not already run a
    // query.
    ckbsfjz->setChecked(true);
    connect(ckbsfjz, &QCheckBox::toggled, this, [this] { SettledToggled(); });
}

// Hides the four columns that hold only nulls on the unsettled basis, shows them again on the
// settled one, and runs the query at once so that rows and columns agree.
void TfrmMZSF_TYDWFY_MXBB::SettledToggled() {
    const bool settled = ckbsfjz->isChecked();
    for (const char* field : {"ZWXM00", "PJXH00", "JZRQ00", "JZSJ00"}) {
        const int c = FindGridColumnIndex(grid, QString::fromLatin1(field));
        // A column missing from the grid is passed over.
        if (c >= 0) grid->Columns(c)->SetVisible(settled);
    }
    RunQuery();
}

// To be called once after construction in place of a bare SetUpDefaults, which it includes. The
// dates must have their defaults before the step back to yesterday below.
void TfrmMZSF_TYDWFY_MXBB::OpenDefaults() {
    edTYDWMC->setInputFieldIndex(static_cast<TSRMValue>(DefaultInputFieldIndex));
    edTYDWMC->setPPFX(DefaultPPFX);
    SetUpDefaults();
    const QString site = GetCS(QStringLiteral("ContractDetailYesterdaySiteCode"), QString()).trimmed();
    // An empty parameter switches this off; it applies only where the parameter equals the login's
    // hospital id. Both ends are then set to the day before the default start date, giving a
    // period of one day.
    if (!site.isEmpty() && site == LoginSession.DeptHospitalId.trimmed()) {
        const QDate yesterday = edFromDate->date().addDays(-1);
        edFromDate->setDate(yesterday);
        edToDate->setDate(yesterday);
        // Unticking fires toggled and so reaches SettledToggled. If the box is already clear,
        // setChecked would emit nothing, hence the direct call; either way the query runs once.
        if (ckbsfjz->isChecked()) ckbsfjz->setChecked(false);  // hides the settlement columns and runs
        else SettledToggled();
    }
}

// ---------------------------------------------------------------- the menu's windows

namespace {
// Returns QWidget* for every window type, so the openers below share one return type.
template <class W>
QWidget* abOpenStatement(W* w) {
    w->SetUpDefaults();
    return w;
}
}  // namespace

KAVREL_REGISTER_WINDOW(TfrmMZSF_SGYSBB_TJ0000, [](const TWindowRequest&) { return abOpenStatement(new TfrmMZSF_SGYSBB_TJ0000); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_GYJZDTJZT, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_GYJZDTJZT;
    // Filled before the defaults are set; the constructor leaves the list empty.
    w->FillCheckList();
    return abOpenStatement(w);
});
KAVREL_REGISTER_WINDOW(TFrmMZSF_GYJZDTJZB, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_GYJZDTJZB;
    w->FillCheckList();
    return abOpenStatement(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_GZSGYB_TJ0000, [](const TWindowRequest&) { return abOpenStatement(new TfrmMZSF_GZSGYB_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_TYDWFY_BB, [](const TWindowRequest&) { return abOpenStatement(new TfrmMZSF_TYDWFY_BB); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_TYDWFY_MXBB, [](const TWindowRequest&) {
    // OpenDefaults already calls SetUpDefaults, so abOpenStatement is not used here. The cast
    // gives the lambda the same return type as the other openers.
    auto* w = new TfrmMZSF_TYDWFY_MXBB;
    w->OpenDefaults();
    return static_cast<QWidget*>(w);
});
