/*
 * Runs the monthly bonus statistics window for outpatient doctors: it shows a month's figures,
 * saves them, lets stored rows be edited or deleted, audits them and prints them. RunStatistics is
 * the hub: it reads the stored rows if the month has them, otherwise has a procedure compute a
 * batch, and puts either result into the one query that three result grids share. Extract turns a
 * computed batch into stored rows, Modify loads the unaudited doctor rows into TBonusLedgerRows,
 * and Save sends that model's changes as JSON. Extracting, saving and deleting a doctor go through
 * WriteAndRecompute, which commits the write and the month's recomputation together. Choice boxes
 * use "-1" for "all", and SFXM201 tells doctor rows (0) from total rows.
 */
#include "reports/workloadbonus.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/frozencolumns.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The nine categories: caption and the field names of normal amount, normal bonus, holiday amount
// and holiday bonus; category k's columns are SFXM(10k+1..4) computed, SFXM(10k+5..8) stored.
struct BonusCategory {
    // The caption is prefixed to the titles of the hidden holiday columns in bonusAllColumns. The
    // four names are aliases in the select lists, so the result grids' column fields must match
    // them.
    const char* caption;
    const char* fields[4];
};
// The position in this array is the category number k that goes into the SFXM column names, so
// reordering or inserting an entry would read other columns. For example 诊疗 is k = 4, computed in
// SFXM41 to SFXM44 and stored in SFXM45 to SFXM48.
const BonusCategory kBonusCategories[9] = {
    {"检查", {"jcfy00", "jcfyjj", "jcfy00_1", "jcfyjj_1"}},
    {"治疗", {"zlfy00", "zlfyjj", "zlfy00_1", "zlfyjj_1"}},
    {"制剂", {"zjfy00", "zjfyjj", "zjfy00_1", "zjfyjj_1"}},
    {"会诊", {"hzfy00", "hzfyjj", "hzfy00_1", "hzfyjj_1"}},
    {"诊疗", {"zlfhj0", "zlfjj0", "zlfhj0_1", "zlfjj0_1"}},
    {"中医辨证论治", {"BZLZ01", "BZLZ02", "BZLZ01_1", "BZLZ02_1"}},
    {"下午出诊奖励", {"XWCZ01", "XWCZ02", "XWCZ01_1", "XWCZ02_1"}},
    {"预约挂号奖励", {"YYGH01", "YYGH02", "YYGH01_1", "YYGH02_1"}},
    {"病历协诊奖励", {"BLXZ01", "BLXZ02", "BLXZ01_1", "BLXZ02_1"}},
};
// Pairs of source column and alias. Unlike the categories, the totals have the same column names
// in computed and stored rows, so bonusSelectList adds them without looking at its flag.
const char* const kBonusTotals[6][2] = {{"SFXM111", "HJJE01"}, {"SFXM112", "HJJE02"}, {"SFXM113", "HJJE01_1"},
                                        {"SFXM114", "HJJE02_1"}, {"SFXM115", "HJJE11"}, {"SFXM116", "HJJE12"}};

// Pads the number to two digits, which matters for category 0 alone: category 0 with offset 5
// gives SFXM05, category 8 with offset 6 gives SFXM86.
QString bonusField(int category, int offset) {
    return QStringLiteral("SFXM%1").arg((category * 10 + offset), 2, 10, QLatin1Char('0'));
}

// The category and total columns under the window's field names, from the computed or stored numbers.
QString bonusSelectList(bool stored) {
    // Each piece starts with a comma, so the result can only follow a select list that already has
    // a column. For category 4 the first piece is ", a.SFXM41 as zlfhj0" for a computed batch and
    // ", a.SFXM45 as zlfhj0" for a stored month; the alias is the same, so one set of grid columns
    // serves both sources.
    QString s;
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 4; ++j)
            s += QStringLiteral(", a.%1 as %2").arg(bonusField(k, (stored ? 5 : 1) + j), QLatin1String(kBonusCategories[k].fields[j]));
    for (const auto& t : kBonusTotals) s += QStringLiteral(", a.%1 as %2").arg(QLatin1String(t[0]), QLatin1String(t[1]));
    return s;
}

// Expects the main table under the alias a. The joins are left joins, so a total row whose BMBH00
// matches no employee still comes through, with nulls for name and badge.
const QString kBonusJoins = QStringLiteral(" left join BM_YGBM00 b on a.BMBH00 = b.YGBH00 left join BM_BMBM00 c on a.SFXM200 = c.BMBH00");
// Within one SFXM200 the doctor rows (SFXM201 = 0) sort ahead of the total rows, whose kinds are
// greater than 0.
const QString kBonusOrder = QStringLiteral(" order by a.SFXM200 desc, a.SFXM201, a.BMBH00");
const QString kBonusAmount = QStringLiteral("#,##0.00");

// The choices' conditions over the stored month (hospital by the row's own, department, category).
QString bonusChoices(const QString& hospital, const QString& department, const QString& category, DbBinds& binds,
                     const QString& hospitalColumn = QStringLiteral("a.YYID00")) {
    // Builds the text and appends the matching binds in the same step, so a caller has to use the
    // returned text with the same bind list. A choice of "-1" adds neither. With hospital "-1",
    // department "12" and category "0" the result is " and a.SFXM200 = :ks and a.YSLB00 = :lb" and
    // two binds, the department as a number and the category as text.
    QString where;
    // The column name is joined into the SQL as it stands, so it must be fixed text from the code
    // and never input; only the value is bound. The comma keeps the append under the same
    // condition as the text.
    if (hospital != u"-1") where += QStringLiteral(" and ") + hospitalColumn + QStringLiteral(" = :yy"), binds.append({QStringLiteral("yy"), hospital});
    if (department != u"-1") where += QStringLiteral(" and a.SFXM200 = :ks"), binds.append({QStringLiteral("ks"), department.toLongLong()});
    if (category != u"-1") where += QStringLiteral(" and a.YSLB00 = :lb"), binds.append({QStringLiteral("lb"), category});
    return where;
}

// Returns the widget it was given, so that a widget can be created, named, assigned to its member
// and added to a layout in one expression.
template <typename T>
T* bonusNamed(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The fvSum mark is what FillResultFooters looks for: columns made here get a sum in the footer,
// while those from bonusPlain get none.
TReportColumn bonusSum(const QString& field, const QString& title, int width = 80, bool visible = true) {
    return TReportColumn(field, title, width, kBonusAmount, visible, TColumnFooter::fvSum);
}
TReportColumn bonusPlain(const QString& field, const QString& title, int width = 80, bool visible = true) {
    return TReportColumn(field, title, width, kBonusAmount, visible);
}
// The leading columns shared by the result grids. The first one carries the fixed footer caption
// for the sums. Without the badge column the head is two columns wide instead of three, which
// matters to anything that counts columns from the left.
QList<TReportColumn> bonusHead(bool badge) {
    QList<TReportColumn> c{TReportColumn(QStringLiteral("ysxm00"), QStringLiteral("医生姓名"), 80, {}, true,
                                         TColumnFooter::fvStaticText, QStringLiteral("合 计"))};
    if (badge) c << TReportColumn(QStringLiteral("XKH000"), QStringLiteral("工号"), 60);
    c << TReportColumn(QStringLiteral("BMMC00"), QStringLiteral("科室名称"), 90);
    return c;
}

// Both the constructor and FillResultFooters call this, and they must get the same list in the
// same order, since footer cells are matched to grid columns by position.
QList<TReportColumn> bonusAllColumns() {
    QList<TReportColumn> c = bonusHead(true);
    c << bonusSum("zlfhj0", "诊疗|正常班|收费金额") << bonusSum("zlfjj0", "诊疗|正常班|奖励")
      << bonusPlain("zlfhj0_1", "诊疗|节假日|收费金额") << bonusPlain("zlfjj0_1", "诊疗|节假日|奖励")
      << bonusSum("jcfyjj", "阳性率奖励")
      << bonusSum("zlfy00", "治疗|正常班|收费金额") << bonusSum("zlfyjj", "治疗|正常班|奖励")
      << bonusPlain("zlfy00_1", "治疗|节假日|收费金额") << bonusPlain("zlfyjj_1", "治疗|节假日|奖励")
      << bonusSum("zjfy00", "制剂|收费金额") << bonusSum("zjfyjj", "制剂|奖励")
      << bonusSum("hzfy00", "会诊|收费金额") << bonusSum("hzfyjj", "会诊|奖励")
      << bonusSum("BZLZ01", "中医辨证论治|收费金额") << bonusSum("BZLZ02", "中医辨证论治|奖励")
      << bonusSum("XWCZ01", "下午出诊奖励|数量") << bonusSum("XWCZ02", "下午出诊奖励|奖励")
      << bonusSum("YYGH01", "预约挂号奖励|数量") << bonusSum("YYGH02", "预约挂号奖励|奖励")
      << bonusSum("BLXZ01", "病历协诊奖励|数量") << bonusSum("BLXZ02", "病历协诊奖励|奖励")
      << bonusPlain("HJJE12", "奖励总计");
    // hidden until chosen: the other categories' holiday columns and the totals
    for (int k : {0, 2, 3, 5, 6, 7, 8}) {
        // Categories 1 (治疗) and 4 (诊疗) are left out of the loop because their holiday columns are
        // already among the visible ones above. Adding them here would show the same field twice.
        const QString cap = QString::fromUtf8(kBonusCategories[k].caption);
        c << bonusPlain(QLatin1String(kBonusCategories[k].fields[2]), cap + QStringLiteral("|加班费用"), 80, false)
          << bonusPlain(QLatin1String(kBonusCategories[k].fields[3]), cap + QStringLiteral("|加班奖金"), 80, false);
    }
    // XMHJ00 is not one of the kBonusTotals aliases; the row queries select it themselves, under
    // its own name.
    c << bonusSum("HJJE01", "合计|正常班|收费金额", 80, false) << bonusSum("HJJE02", "合计|正常班|奖励", 80, false)
      << bonusPlain("HJJE01_1", "合计|节假日|收费金额", 80, false) << bonusPlain("HJJE02_1", "合计|节假日|奖励", 80, false)
      << bonusPlain("HJJE11", "总计|费用", 80, false) << bonusPlain("XMHJ00", "总计|合计", 80, false);
    return c;
}

// The normal-shift and holiday grids: every field of the normal shift, summed.
QList<TReportColumn> bonusShiftColumns(bool holiday) {
    // The holiday grid has no badge column, and its name and department are its only leading
    // columns.
    QList<TReportColumn> c = bonusHead(!holiday);
    // Adds an amount column and a bonus column under one caption, both summed in the footer.
    auto pair = [&](const char* a, const char* b, const QString& cap, bool visible = true) {
        c << bonusSum(QLatin1String(a), cap + QStringLiteral("|费用"), 80, visible)
          << bonusSum(QLatin1String(b), cap + QStringLiteral("|奖金"), 80, visible);
    };
    // The two shifts treat the examination category differently: the holiday grid holds its amount
    // and bonus as hidden columns, while the normal grid shows the bonus alone, under the caption
    // 阳性率奖励.
    if (holiday) pair("jcfy00", "jcfyjj", QStringLiteral("检查"), false);
    pair("zlfhj0", "zlfjj0", QStringLiteral("诊疗"));
    if (!holiday) c << bonusSum("jcfyjj", "阳性率奖励");
    pair("zlfy00", "zlfyjj", QStringLiteral("治疗"));
    pair("zjfy00", "zjfyjj", QStringLiteral("制剂"), !holiday);
    pair("hzfy00", "hzfyjj", QStringLiteral("会诊"));
    pair("BZLZ01", "BZLZ02", QStringLiteral("中医辨证论治"));
    pair("XWCZ01", "XWCZ02", QStringLiteral("下午出诊奖励"));
    pair("YYGH01", "YYGH02", QStringLiteral("预约挂号奖励"));
    pair("BLXZ01", "BLXZ02", QStringLiteral("病历协诊奖励"));
    pair("HJJE01", "HJJE02", QStringLiteral("合计"));
    return c;
}

// This array and the print titles are indexed by CheckedMode() cast to int, so their order has to
// follow the Mode values: all days, normal shift, holiday.
const char* const kBonusModeCaptions[3] = {"门诊医生工作量奖励统计(所有工作日)", "门诊医生工作量奖励统计(正常班)",
                                           "门诊医生工作量奖励统计(节假日)"};
const char* const kBonusPrintTitles[3] = {"门诊医生工作量奖励统计", "门诊医生工作量奖励统计(正常工作日)",
                                          "门诊医生工作量奖励统计(节假日)"};

// One read in a run of its own: the first row's first field, or empty.
QString bonusScalar(const QString& sql, const DbBinds& binds) {
    // An empty result means that no row came back, or that the field itself was empty. Most
    // callers therefore ask for "select 1 ... limit 1" and use isEmpty() as an existence test.
    // Database errors are not caught here; the callers wrap the call in their own try block.
    QString value;
    dm().RunReport([&](DbQuery& q) {
        q.SetSql(sql);
        for (const auto& b : binds) q.Bind(b.first, b.second);
        q.Open();
        if (!q.IsEmpty()) value = q.Field(0).AsString();
    });
    return value;
}

void bonusShowFailure(const QString& yh, const QString& sys) {
    // The user message doubles as the heading, and a general "operation failed" stands in when the
    // procedure filled only the system message.
    ShowDetailMessage(yh.isEmpty() ? QStringLiteral("操作失败") : yh, yh, sys);
}

}  // namespace

// ---- rules -------------------------------------------------------------------------------------

namespace bonus {

// The month key used throughout, for example 202403 for any day in March 2024. The day that the
// date edit still holds is dropped.
QString MonthText(const QDate& date) { return date.toString(QStringLiteral("yyyyMM")); }
QString MonthFrom(const QString& month) { return month + QStringLiteral("01"); }
// A text bound and not a calendar date: February gives 20240231, which as text sorts after every
// real day of that month.
QString MonthTo(const QString& month) { return month + QStringLiteral("31"); }

// Picks which kinds of total row go with the doctor rows (0), so that the list shows the totals
// that fit the choices. With a hospital and no category the kinds are 0, 1, 3, 5, where
// StoredRowsSql labels 1 and 5 as department totals and 3 as the grand total. With a category and
// no hospital they are 0, 1, 4, 7, where 4 is a department total and 7 the grand total.
QList<int> StoredKinds(bool hospitalChosen, bool categoryChosen) {
    if (!categoryChosen) return hospitalChosen ? QList<int>{0, 1, 3, 5} : QList<int>{0, 1, 2, 5};
    return hospitalChosen ? QList<int>{0, 1, 4, 6} : QList<int>{0, 1, 4, 7};
}

TReportSql ComputedRowsSql(qint64 batch) {
    TReportSql s;
    // ZT0000 is a constant '0' because a computed batch has no audit state; the grids' colour rule
    // then leaves these rows in the normal colour. The name column carries the label for total
    // rows, and the badge is blanked on them. Rows with a zero or null XMHJ00 are dropped by the
    // where clause.
    s.sql = QStringLiteral("select a.BMBH00, a.SFXM200, a.SFXM201, a.ID0000, '0' as ZT0000,"
                           " case a.SFXM201 when 1 then '科室合计' when 2 then '总合计' else b.ZWXM00 end as ysxm00,"
                           " case when a.SFXM201 = 0 then b.XKH000 end as XKH000, c.BMMC00, a.XMHJ00") +
            bonusSelectList(false) + QStringLiteral(" from BM_YYSFTJ a") + kBonusJoins +
            QStringLiteral(" where a.ID0000 = :id and a.XMHJ00 <> 0") + kBonusOrder;
    // The choices are not applied again here: the procedure received them when it computed the
    // batch, and the batch number selects exactly that run.
    s.binds = {{QStringLiteral("id"), batch}};
    return s;
}

TReportSql StoredRowsSql(const QString& month, const QString& hospital, const QString& department,
                         const QString& category) {
    TReportSql s;
    // The month has to be in the list before bonusChoices appends its own binds to the same list.
    s.binds = {{QStringLiteral("m"), month}};
    QStringList kinds;
    // The kinds are numbers from StoredKinds and not input, so they are written into the "in" list
    // directly, for example "in (0, 1, 2, 5)" when nothing is chosen.
    for (int k : StoredKinds(hospital != u"-1", category != u"-1")) kinds << QString::number(k);
    s.sql = QStringLiteral("select a.BMBH00, a.SFXM200, a.SFXM201, a.ID0000, a.YYID00, a.YSLB00, a.ZT0000,"
                           " case when a.SFXM201 = 0 then b.ZWXM00 when a.SFXM201 in (1, 4, 5) then '科室合计' else '总合计' end as ysxm00,"
                           " case when a.SFXM201 = 0 then b.XKH000 end as XKH000, c.BMMC00, a.XMHJ00") +
            bonusSelectList(true) + QStringLiteral(" from VW_BM_GZJLTJ a") + kBonusJoins +
            QStringLiteral(" where a.TJRQ00 = :m") + bonusChoices(hospital, department, category, s.binds) +
            QStringLiteral(" and a.SFXM201 in (") + kinds.join(QStringLiteral(", ")) + u')' + kBonusOrder;
    return s;
}

TReportSql EditRowsSql(const QString& month, const QString& hospital, const QString& department,
                       const QString& category) {
    TReportSql s;
    s.binds = {{QStringLiteral("m"), month}};
    // The amount cells are taken from EditColumns(), so a new SFXM column there is read here
    // without a second change. SFXM200 and SFXM201 are not edit columns and are named in the fixed
    // part below.
    QString cells;
    for (const EditColumn& c : EditColumns())
        if (c.field.startsWith(QLatin1String("SFXM"))) cells += QStringLiteral(", a.") + c.field;
    // Reads doctor rows that are not audited: state '0' and no audit date. The trailing columns
    // have no place in the grid, but the model keeps them under their names, and SaveRowsJson
    // needs BMBH00, SFXM200, YYID00, YSLB00 and ID0000 from them to identify a row.
    s.sql = QStringLiteral("select a.BMBH00, b.ZWXM00 as YSXM00, b.XKH000, c.BMMC00") + cells +
            QStringLiteral(", a.SFXM200, a.SFXM201, a.YSLB00, a.ZT0000, a.CZRQ00, a.CZSJ00, a.TJRQ00, a.SHRQ00, a.SHSJ00,"
                           " a.SHR000, a.CZR000, a.LX0000, a.YYID00, a.ID0000 from VW_BM_GZJLTJ a") +
            kBonusJoins + QStringLiteral(" where a.TJRQ00 = :m and a.SFXM201 = 0 and a.ZT0000 = '0' and a.SHRQ00 is null") +
            bonusChoices(hospital, department, category, s.binds) + kBonusOrder;
    return s;
}

std::optional<Money> ParseAmount(const QString& typed) {
    // Takes plain ASCII digits with an optional minus sign, 1 to 14 of them before the point.
    // Empty text, "1,200", ".5" and "+5" are refused, so a half-typed or grouped number never
    // becomes an amount.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,14}(\\.[0-9]+)?$"));
    const QString t = typed.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    // Further decimals are rounded and not refused: 12.345 becomes 12.35.
    return Money::tryParse(t, 2, RoundMode::HalfUp);
}

// Three outcomes have to be told apart: an empty string means the field is not a count, "0.00"
// means a count that could not be read, and anything else is the bonus earned. A count of 12 in
// SFXM75 gives 12 x 0.3 = "3.60", and 3 in SFXM85 gives 3 x 20 = "60.00". SetCell relies on the
// empty string to know that no bonus cell follows.
QString CountBonus(const QString& field, const QString& typed) {
    const char* rate = field.compare(QLatin1String("SFXM75"), Qt::CaseInsensitive) == 0   ? "0.3"
                       : field.compare(QLatin1String("SFXM85"), Qt::CaseInsensitive) == 0 ? "20"
                                                                                            : nullptr;
    if (!rate) return {};
    if (!ParseAmount(typed)) return QStringLiteral("0.00");
    const std::optional<Quantity> n = Quantity::tryParse(typed.trimmed());
    return n ? Money::parse(QString::fromLatin1(rate)).times(*n, 2).toString(2) : QStringLiteral("0.00");
}

// The order of this list is the column order of the edit grid, and other code uses the positions
// as numbers: 0 is the doctor, 2 the department and 3 the first amount. Names are upper case
// because the model's cells are keyed in upper case and some look-ups use c.field directly. The
// list is built once, on first use.
const QList<EditColumn>& EditColumns() {
    static const QList<EditColumn> columns = [] {
        QList<EditColumn> c{{QStringLiteral("YSXM00"), QStringLiteral("医生姓名"), false, true, false},
                            {QStringLiteral("XKH000"), QStringLiteral("工号"), false, true, false},
                            {QStringLiteral("BMMC00"), QStringLiteral("科室名称"), false, true, false}};
        // Columns added here are editable and summed. A hidden one, such as SFXM05, is still
        // loaded and could still be saved, but NextEditCell passes over it.
        auto add = [&](const char* f, const char* t, bool visible = true) {
            c.append({QLatin1String(f), QString::fromUtf8(t), true, visible, true});
        };
        add("SFXM45", "诊疗|正常班|收费金额"), add("SFXM46", "诊疗|正常班|奖励"), add("SFXM47", "诊疗|节假日|收费金额"),
            add("SFXM48", "诊疗|节假日|奖励"), add("SFXM05", "检查|收费金额", false), add("SFXM06", "阳性率奖励"),
            add("SFXM15", "治疗|正常班|收费金额"), add("SFXM16", "治疗|正常班|奖励"), add("SFXM17", "治疗|节假日|收费金额"),
            add("SFXM18", "治疗|节假日|奖励"), add("SFXM25", "制剂|收费金额"), add("SFXM26", "制剂|奖励"),
            add("SFXM35", "会诊|收费金额"), add("SFXM36", "会诊|奖励"), add("SFXM55", "中医辨证论治|收费金额"),
            add("SFXM56", "中医辨证论治|奖励"), add("SFXM65", "下午出诊奖励|数量"), add("SFXM66", "下午出诊奖励|奖励"),
            add("SFXM75", "预约挂号奖励|数量"), add("SFXM76", "预约挂号奖励|奖励"), add("SFXM85", "病历协诊奖励|数量"),
            add("SFXM86", "病历协诊奖励|奖励");
        // The totals are summed but not editable, so they never reach the save JSON; the
        // recomputation in WriteAndRecompute is what follows a change of the cells. The first five
        // are hidden and need no title.
        for (const char* f : {"SFXM111", "SFXM112", "SFXM113", "SFXM114", "SFXM115"})
            c.append({QLatin1String(f), QString(), false, false, true});
        c.append({QStringLiteral("SFXM116"), QStringLiteral("奖励总计"), false, true, true});
        return c;
    }();
    return columns;
}

}  // namespace bonus

// ---- the edit grid's rows ------------------------------------------------------------------------

TBonusLedgerRows::TBonusLedgerRows(QObject* parent) : QAbstractTableModel(parent) {}

// Runs on the caller's connection and copies every value, so the model does not depend on that
// connection afterwards.
void TBonusLedgerRows::Load(const QString& sql, const DbBinds& binds, DbConnection* connection) {
    DbQuery q(connection);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    QList<Row> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        Row r;
        for (int i = 0; i < q.FieldCount(); ++i) {
            const DbField f = q.Field(i);
            // Keys are upper case because the query's aliases and the callers' names may differ in
            // case. Non-null numbers are taken in their display form, everything else as plain
            // text.
            r.now.insert(q.FieldName(i).toUpper(), f.IsNumeric() && !f.IsNull() ? f.DisplayText() : f.AsString());
        }
        // The loaded state is kept beside the live one; HasChanges and SaveRowsJson compare the
        // two, and a stored row's key is read from this copy.
        r.old = r.now;
        rows.append(r);
    }
    // The rows are swapped in only after the whole query has been read, so a database error on the
    // way leaves the earlier rows in place. The reset also refills the footer through modelReset.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void TBonusLedgerRows::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// A row number out of range, or a field the row does not have, gives an empty string rather than
// an error, so callers can test for emptiness alone.
QString TBonusLedgerRows::Value(int row, const QString& field) const { return rows_.value(row).now.value(field.toUpper()); }

// The path for typed input: it checks that the column may be edited and that the text is an
// amount, and on refusal sets the message and changes nothing. Code that fills key or name fields
// calls SetValue instead, because those columns are not editable.
bool TBonusLedgerRows::SetCell(int row, const QString& field, const QString& typed, QString& refusal) {
    const int col = ColumnOf(field);
    if (row < 0 || row >= rows_.size() || col < 0 || !bonus::EditColumns()[col].editable) {
        refusal = QStringLiteral("该列不能修改！");
        return false;
    }
    // Has to be worked out before the refusal test, since bad text is refused in an ordinary
    // amount but accepted as zero in a count column. "abc" is refused in SFXM45, while in SFXM75
    // it sets both SFXM75 and SFXM76 to 0.00.
    const QString bonusOfCount = bonus::CountBonus(field, typed);
    const std::optional<Money> v = bonus::ParseAmount(typed);
    if (!v && bonusOfCount.isEmpty()) {
        refusal = QStringLiteral("\"%1\"不是有效的金额！").arg(typed);
        return false;
    }
    // a count that is no number counts none and earns nothing
    SetValue(row, field, v ? v->toString(2) : QStringLiteral("0.00"));
    // The bonus cell sits next to its count: typing 12 into SFXM75 stores 12.00 there and 3.60 in
    // SFXM76. The bonus stays editable by itself, since CountBonus does not know SFXM76 or SFXM86,
    // but the next change of the count overwrites it.
    if (!bonusOfCount.isEmpty())
        SetValue(row, field.compare(QLatin1String("SFXM75"), Qt::CaseInsensitive) == 0 ? QStringLiteral("SFXM76")
                                                                                        : QStringLiteral("SFXM86"),
                 bonusOfCount);
    return true;
}

// Sets a value without checking the column or the text. Fields with no grid column, such as BMBH00
// or SFXM200, are stored silently; a signal is sent only for a field that has a cell, and that
// signal also refreshes the footer.
void TBonusLedgerRows::SetValue(int row, const QString& field, const QString& value) {
    if (row < 0 || row >= rows_.size()) return;
    rows_[row].now.insert(field.toUpper(), value);
    const int col = ColumnOf(field);
    if (col >= 0) emit dataChanged(index(row, col), index(row, col));
}

// Adds the row at the end and returns its number. The row has no loaded copy and is marked new, so
// it counts as a change at once and the look-ups will open on it.
int TBonusLedgerRows::Append(const QMap<QString, QString>& values) {
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    Row r;
    for (auto it = values.begin(); it != values.end(); ++it) r.now.insert(it.key().toUpper(), it.value());
    r.isNew = true;
    rows_.append(r);
    endInsertRows();
    return row;
}

void TBonusLedgerRows::Remove(int row) {
    if (row < 0 || row >= rows_.size()) return;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

bool TBonusLedgerRows::HasChanges() const {
    for (const Row& r : rows_)
        if (r.isNew || r.now != r.old) return true;
    return false;
}

// Writes the array that the save procedure receives. A stored row appears only if an editable cell
// differs, and then with those cells alone; a new row always appears, with every editable cell
// that is filled. With nothing changed the result is "[]".
QString TBonusLedgerRows::SaveRowsJson() const {
    QJsonArray out;
    for (const Row& r : rows_) {
        QJsonObject cells;
        for (const bonus::EditColumn& c : bonus::EditColumns()) {
            if (!c.editable) continue;
            const QString now = r.now.value(c.field);
            // The comparison is of text, not of numbers, so "5" and "5.00" count as different. A
            // cell that was emptied is sent as "0".
            if (r.isNew ? !now.isEmpty() : now != r.old.value(c.field)) cells.insert(c.field, now.isEmpty() ? QStringLiteral("0") : now);
        }
        if (!r.isNew && cells.isEmpty()) continue;
        const Row& key = r;
        // A stored row is identified by the key it was loaded with, so the server finds it
        // whatever the live values are. A new row has only its live values.
        const auto& k = r.isNew ? key.now : key.old;
        QJsonObject o{{QStringLiteral("new"), r.isNew}, {QStringLiteral("BMBH00"), k.value(QStringLiteral("BMBH00"))},
                      {QStringLiteral("SFXM200"), k.value(QStringLiteral("SFXM200"))},
                      {QStringLiteral("YYID00"), k.value(QStringLiteral("YYID00"))},
                      {QStringLiteral("YSLB00"), k.value(QStringLiteral("YSLB00"))},
                      {QStringLiteral("ID0000"), k.value(QStringLiteral("ID0000"))},
                      {QStringLiteral("cells"), cells}};
        out.append(o);
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// Adds the live values, including edits not yet saved, so the footer follows typing.
Money TBonusLedgerRows::Sum(const QString& field) const {
    Money s;
    for (const Row& r : rows_) s += Money::fromDbText(r.now.value(field.toUpper()));
    return s;
}

// Gives -1 for fields that a row carries but the grid does not show; SetValue and SetCell both
// depend on that.
int TBonusLedgerRows::ColumnOf(const QString& field) const {
    const auto& cols = bonus::EditColumns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A valid parent gives 0 here and in columnCount, as Qt requires of a table model, because cells
// have no children.
int TBonusLedgerRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
int TBonusLedgerRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(bonus::EditColumns().size());
}

QVariant TBonusLedgerRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bonus::EditColumn& c = bonus::EditColumns()[index.column()];
    // The editor starts from the same text that the cell displays.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Value(index.row(), c.field);
    if (role == Qt::TextAlignmentRole && c.sum) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Called by the grid when an editor is committed. On refusal the cell keeps its former value, and
// the reason goes out through Refused, which the window shows as a warning, so the model itself
// opens no message box.
bool TBonusLedgerRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    QString refusal;
    if (SetCell(index.row(), bonus::EditColumns()[index.column()].field, value.toString(), refusal)) return true;
    emit Refused(refusal);
    return false;
}

Qt::ItemFlags TBonusLedgerRows::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && bonus::EditColumns()[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant TBonusLedgerRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    // Titles use "|" between levels, which becomes a line break here: 诊疗|正常班|奖励 takes three lines.
    // The hidden totals have an empty title.
    return bonus::EditColumns().value(section).title.replace(u'|', u'\n');
}

// ---- the window ------------------------------------------------------------------------------------

TFrmMZSF_CYJJHS::TFrmMZSF_CYJJHS(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_CYJJHS"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("门诊医生工作量奖励统计(正常工作日)"));
    auto* top = new QHBoxLayout;
    auto label = [&](const char* text) { top->addWidget(new QLabel(QString::fromUtf8(text), this)); };
    label("医院简称");
    top->addWidget(edYYJC00 = bonusNamed(new QComboBox(this), "edYYJC00"));
    label("科室名称");
    top->addWidget(edksmc00 = bonusNamed(new QComboBox(this), "edksmc00"));
    edksmc00->setMinimumWidth(120);
    label("医生类别");
    top->addWidget(edyslb00 = bonusNamed(new QComboBox(this), "edyslb00"));
    label("统计日期");
    top->addWidget(DateTime_begin = bonusNamed(new QDateEdit(this), "DateTime_begin"));
    DateTime_begin->setDisplayFormat(QStringLiteral("yyyy-MM"));
    DateTime_begin->setCalendarPopup(true);
    // A button group is exclusive by default, so one of the three modes stays checked.
    auto* modes = new QButtonGroup(this);
    RBAll = bonusNamed(new QRadioButton(QStringLiteral("全部"), this), "RBAll");
    RBZCGZR = bonusNamed(new QRadioButton(QStringLiteral("正常班"), this), "RBZCGZR");
    RBJFR = bonusNamed(new QRadioButton(QStringLiteral("节假日"), this), "RBJFR");
    for (QRadioButton* b : {RBAll, RBZCGZR, RBJFR}) modes->addButton(b), top->addWidget(b);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = bonusNamed(new QPushButton(QString::fromUtf8(caption), this), name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BtnQuery = button("BtnQuery", "统计(&U)");
    BtnTQ = button("BtnTQ", "提取数据(&Q)");
    BtnModify = button("BtnModify", "修改(&E)");
    BtnSave = button("BtnSave", "保存(&S)");
    BtnAudit = button("BtnAudit", "审核(&R)");
    BtnPrint = button("BtnPrint", "打印(&T)");
    BtnShow = button("BtnShow", "显示设置");
    BtnExit = button("BtnExit", "退出(&X)");
    buttons->addStretch();

    // All three result grids display this one query and differ only in their columns, so a single
    // run fills them all.
    qryResult = new TGridQuery(this);
    qryResult->setObjectName(QStringLiteral("qryResult"));
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(buttons);
    struct Made {
        TDBGridEh* grid;
        QTableWidget* footer;
    };
    auto makeGrid = [&](const char* name, const QList<TReportColumn>& columns) -> Made {
        auto* g = bonusNamed(new TDBGridEh(this), name);
        g->SetDataSet(qryResult);
        // Hidden columns are created as well, so the column chooser can offer them later.
        for (const TReportColumn& c : columns) g->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows whose ZT0000 is neither empty nor "0" are painted blue; Modify and Audit test the
        // same field, with the audit date, to tell audited rows.
        SetReportCells(g, qryResult, columns, {}, [](const TGridQuery& q, int row) {
            const QString zt = q.DisplayText(row, QStringLiteral("ZT0000")).trimmed();
            return !zt.isEmpty() && zt != u"0" ? QColor(Qt::blue) : QColor();
        });
        auto* f = MakeFooterRow(this, static_cast<int>(columns.size()));
        v->addWidget(g, 1);
        v->addWidget(f);
        // The filter is needed on both objects: key presses arrive at the grid, wheel turns at its
        // viewport.
        g->installEventFilter(this);
        g->viewport()->installEventFilter(this);
        return {g, f};
    };
    const Made all = makeGrid("DBGridEh_ALL", bonusAllColumns());
    const Made normal = makeGrid("DBGridEh_ZCGZR", bonusShiftColumns(false));
    const Made holiday = makeGrid("DBGridEh_JJR", bonusShiftColumns(true));
    DBGridEh_ALL = all.grid, footerALL = all.footer;
    DBGridEh_ZCGZR = normal.grid, footerZCGZR = normal.footer;
    DBGridEh_JJR = holiday.grid, footerJJR = holiday.footer;

    // The edit grid has a model of its own and does not edit qryResult, so the statistics stay as
    // they were while rows are being changed.
    QueryGZJLTJ = new TBonusLedgerRows(this);
    QueryGZJLTJ->setObjectName(QStringLiteral("QueryGZJLTJ"));
    DBGridEh1 = bonusNamed(new QTableView(this), "DBGridEh1");
    DBGridEh1->setModel(QueryGZJLTJ);
    DBGridEh1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    DBGridEh1->setStyleSheet(QStringLiteral("QTableView { background: #ffffe1; }"));
    const auto& editColumns = bonus::EditColumns();
    for (int i = 0; i < editColumns.size(); ++i) {
        DBGridEh1->setColumnHidden(i, !editColumns[i].visible);
        DBGridEh1->setColumnWidth(i, i < 3 ? 80 : 78);
    }
    // Leaves room for three text lines, the deepest title that headerData produces.
    DBGridEh1->horizontalHeader()->setMinimumHeight(DBGridEh1->fontMetrics().height() * 3 + 8);
    footerEdit = MakeFooterRow(this, static_cast<int>(editColumns.size()));
    footerEdit->setObjectName(QStringLiteral("footerEdit"));
    // The footer is a separate table under the grid, so widths and horizontal scrolling have to be
    // passed on to keep each sum below its column.
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionResized, footerEdit,
            [this](int i, int, int w) { footerEdit->setColumnWidth(i, w); });
    connect(DBGridEh1->horizontalScrollBar(), &QScrollBar::valueChanged, footerEdit,
            [this](int v) { footerEdit->horizontalScrollBar()->setValue(v); });
    v->addWidget(DBGridEh1, 1);
    v->addWidget(footerEdit);
    DBGridEh1->installEventFilter(this);
    DBGridEh1->viewport()->installEventFilter(this);
    connect(QueryGZJLTJ, &TBonusLedgerRows::Refused, this, [](const QString& text) { ShowWarningBox(text); });
    // Every way in which the rows can change (edit, load, insert, remove) leads to the same
    // refill, so no caller has to refresh the edit footer itself.
    connect(QueryGZJLTJ, &QAbstractItemModel::dataChanged, this, [this] { FillEditFooter(); });
    connect(QueryGZJLTJ, &QAbstractItemModel::modelReset, this, [this] { FillEditFooter(); });
    connect(QueryGZJLTJ, &QAbstractItemModel::rowsInserted, this, [this] { FillEditFooter(); });
    connect(QueryGZJLTJ, &QAbstractItemModel::rowsRemoved, this, [this] { FillEditFooter(); });

    // the look-ups over the edit grid's name and department cells
    auto lookup = [&](const char* name, const QString& table) {
        // on the grid itself, not its viewport, so the fixed columns' overlay does not cover it
        auto* e = bonusNamed(new TInputEditBDE(DBGridEh1), name);
        e->setDataBaseName(QStringLiteral("HIS_DB"));
        e->QueryOption().TableName = table;
        e->QueryOption().RecordNumber = 30;
        e->installEventFilter(this);
        e->hide();
        // Typing again gives up an earlier pick, so that LeaveLookup does not take over a choice
        // that no longer matches the text.
        connect(e, &QLineEdit::textEdited, this, [e] { e->ForgetChoice(); });
        return e;
    };
    IedtYS = lookup("IedtYS", QStringLiteral("BM_YGBM00"));
    TQueryOption& ys = IedtYS->QueryOption();
    // LeaveLookup reads the picked values by position in this order: 0 name, 1 badge, 4 YGBH00, 6
    // BMBH00. A field inserted or moved here needs the same change there. A field passed with
    // false is still part of the picked values.
    ys.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 80);
    ys.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 70);
    ys.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 70);
    ys.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 70);
    ys.AddField(QStringLiteral("YGBH00"), QStringLiteral("员工编号"), 0, false);
    ys.AddField(QStringLiteral("YSPQLB"), QStringLiteral("聘请类别"), 0, false);
    ys.AddField(QStringLiteral("BMBH00"), QStringLiteral("所属部门"), 0, false);
    ys.InputFieldBM = QStringLiteral("XKH000"), ys.InputFieldMC = QStringLiteral("ZWXM00");
    ys.InputFieldPYM = QStringLiteral("PYSM00"), ys.InputFieldWBM = QStringLiteral("WBSM00");
    IedtKS = lookup("IedtKS", QStringLiteral("BM_BMBM00"));
    TQueryOption& ks = IedtKS->QueryOption();
    // Here LeaveLookup reads position 4, BMBH00, as the department's key; BH0000 at position 1
    // serves for the input and is not the key.
    ks.AddField(QStringLiteral("BMMC00"), QStringLiteral("部门名称"), 100);
    ks.AddField(QStringLiteral("BH0000"), QStringLiteral("部门编号"), 70);
    ks.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 70);
    ks.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 70);
    ks.AddField(QStringLiteral("BMBH00"), QStringLiteral("编号"), 0, false);
    ks.AddField(QStringLiteral("YYID00"), QStringLiteral("医院ID"), 0, false);
    ks.InputFieldBM = QStringLiteral("BH0000"), ks.InputFieldMC = QStringLiteral("BMMC00");
    ks.InputFieldPYM = QStringLiteral("PYSM00"), ks.InputFieldWBM = QStringLiteral("WBSM00");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    actDeleteMonth = PopupMenu1->addAction(QStringLiteral("删除本月数据(&G)"), this, &TFrmMZSF_CYJJHS::DeleteMonth);
    actDelete = PopupMenu1->addAction(QStringLiteral("删除(&D)"), this, &TFrmMZSF_CYJJHS::DeleteDoctor);
    actAdd = PopupMenu1->addAction(QStringLiteral("新增"), this, &TFrmMZSF_CYJJHS::AddRow);
    actAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actAdd->setShortcutContext(Qt::WindowShortcut);
    // The action is added to the window as well as to the menu, so that Ctrl+A works while the
    // menu is closed. ShowEditGrid disables it outside editing, and a disabled action's shortcut
    // does not fire.
    addAction(actAdd);
    actRefresh = PopupMenu1->addAction(QStringLiteral("刷新(&R)"), this, &TFrmMZSF_CYJJHS::ClearFilter);
    actFixed = PopupMenu1->addAction(QStringLiteral("固定列(&F)"));
    actFixed->setObjectName(QStringLiteral("actFixed"));
    actFixed->setCheckable(true);
    // Connected before the action is checked further down, so that the first check already builds
    // the fixed columns.
    connect(actFixed, &QAction::toggled, this, &TFrmMZSF_CYJJHS::FixColumns);
    for (QWidget* g : std::initializer_list<QWidget*>{DBGridEh_ALL, DBGridEh_ZCGZR, DBGridEh_JJR, DBGridEh1}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& at) { PopupMenu1->popup(g->mapToGlobal(at)); });
    }

    agent = new TDBgridEhAgent(this);
    filter = new TDbGridEhFilter(this);
    filter->setDbGridEh(DBGridEh_ALL);
    connect(DBGridEh_ALL, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });

    connect(BtnQuery, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::RunStatistics);
    connect(BtnTQ, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::Extract);
    connect(BtnModify, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::Modify);
    connect(BtnSave, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::Save);
    connect(BtnAudit, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::Audit);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::PrintResult);
    connect(BtnShow, &QPushButton::clicked, this, &TFrmMZSF_CYJJHS::ShowColumns);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    // Uses clicked and not toggled, so checking RBAll in code below does not start a statistics
    // run; a user's click does.
    for (QRadioButton* b : {RBAll, RBZCGZR, RBJFR})
        connect(b, &QRadioButton::clicked, this, &TFrmMZSF_CYJJHS::RunStatistics);

    RBAll->setChecked(true);
    actFixed->setChecked(true);
    DateTime_begin->setDate(AppClock::now().date());
    BtnSave->setEnabled(false);
    actAdd->setEnabled(false);
    // Needs the agent, the look-ups, the buttons and the actions to exist, since it hides or
    // enables them and SwitchMode hands the shown grid to the agent.
    ShowEditGrid(false);
    SwitchMode();
}

TFrmMZSF_CYJJHS::~TFrmMZSF_CYJJHS() = default;

void TFrmMZSF_CYJJHS::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    // The lists are filled once, at the first showing. The flag is set before the database work,
    // so a failed load is reported once and not repeated each time the window is shown again.
    if (shown_) return;
    shown_ = true;
    IedtYS->TakeOperatorDefaults(30);
    IedtKS->TakeOperatorDefaults(30);
    try {
        FillLists();
    } catch (const EDatabaseError& e) {
        ShowWarningBox(e.message());
    }
}

// Each item carries its code as data, and "-1" on the first item means no restriction. A database
// error leaves the category box empty, and the value getters below still answer "-1" for a box
// without a current item.
void TFrmMZSF_CYJJHS::FillLists() {
    edYYJC00->clear(), edksmc00->clear(), edyslb00->clear();
    edYYJC00->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
    edksmc00->addItem(QStringLiteral("所有科室"), QStringLiteral("-1"));
    dm().RunReport([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select YYID00, trim(YYJC00) from XT_YYXX00 order by YYID00"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) edYYJC00->addItem(q.Field(1).AsString(), q.Field(0).AsString());
        q.SetSql(QStringLiteral("select BMBH00, trim(BMMC00) from BM_BMBM00 order by BMBH00"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) edksmc00->addItem(q.Field(1).AsString(), q.Field(0).AsString());
    });
    edyslb00->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
    edyslb00->addItem(QStringLiteral("院内聘"), QStringLiteral("0"));
    edyslb00->addItem(QStringLiteral("院外聘"), QStringLiteral("1"));
    for (QComboBox* c : {edYYJC00, edksmc00, edyslb00}) c->setCurrentIndex(0);
}

QString TFrmMZSF_CYJJHS::Month() const { return bonus::MonthText(DateTime_begin->date()); }
QString TFrmMZSF_CYJJHS::HospitalValue() const {
    return edYYJC00->currentIndex() < 0 ? QStringLiteral("-1") : edYYJC00->currentData().toString();
}
QString TFrmMZSF_CYJJHS::DepartmentValue() const {
    return edksmc00->currentIndex() < 0 ? QStringLiteral("-1") : edksmc00->currentData().toString();
}
QString TFrmMZSF_CYJJHS::CategoryValue() const {
    return edyslb00->currentIndex() < 0 ? QStringLiteral("-1") : edyslb00->currentData().toString();
}
TFrmMZSF_CYJJHS::Mode TFrmMZSF_CYJJHS::CheckedMode() const {
    // With neither shift button checked the mode is all days.
    return RBZCGZR->isChecked() ? Mode::Normal : RBJFR->isChecked() ? Mode::Holiday : Mode::All;
}

TDBGridEh* TFrmMZSF_CYJJHS::ShownGrid() const {
    switch (CheckedMode()) {
    case Mode::Normal: return DBGridEh_ZCGZR;
    case Mode::Holiday: return DBGridEh_JJR;
    default: return DBGridEh_ALL;
    }
}

void TFrmMZSF_CYJJHS::SwitchMode() {
    const int m = static_cast<int>(CheckedMode());
    setWindowTitle(QString::fromUtf8(kBonusModeCaptions[m]));
    // The flag is needed besides the visibility, because isVisible() is false for a child of a
    // window that is not shown yet.
    const bool editing = DBGridEh1->isVisible() || modifying_;
    const TDBGridEh* shown = ShownGrid();
    const std::pair<TDBGridEh*, QTableWidget*> grids[3] = {{DBGridEh_ALL, footerALL}, {DBGridEh_ZCGZR, footerZCGZR}, {DBGridEh_JJR, footerJJR}};
    for (const auto& [g, f] : grids) {
        // At most one result grid with its footer is visible, and none while the edit grid is
        // open.
        g->setVisible(g == shown && !editing);
        f->setVisible(g == shown && !editing);
    }
    agent->setSource(ShownGrid());
}

// The only place that moves the window between viewing and editing, so the buttons and menu items
// cannot drift apart. Adding and saving need the edit grid, deleting the month and clearing the
// filter need the viewing state, and deleting a doctor works in both.
void TFrmMZSF_CYJJHS::ShowEditGrid(bool on) {
    modifying_ = on;
    DBGridEh1->setVisible(on);
    footerEdit->setVisible(on);
    DBGridEh1->setEditTriggers(on ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    if (!on) IedtYS->hide(), IedtKS->hide();
    BtnModify->setEnabled(!on);
    BtnSave->setEnabled(on);
    BtnAudit->setEnabled(true);
    actAdd->setEnabled(on);
    actDeleteMonth->setEnabled(!on);
    actDelete->setEnabled(true);
    actRefresh->setEnabled(!on);
    SwitchMode();
}

void TFrmMZSF_CYJJHS::Viewing() { ShowEditGrid(false); }

// Leaves editing, then decides by the data and not by the buttons: a month with rows in BM_GZJLTJ
// is read as stored, another month is computed. For a stored month the mode only decides which
// grid shows the rows; for a computed one it also selects the procedure or its parameter.
void TFrmMZSF_CYJJHS::RunStatistics() {
    ShowEditGrid(false);
    const QString month = Month();
    const Mode mode = CheckedMode();
    // Set inside the run and shown after it, so no message box is open while the run still holds
    // its connection.
    std::optional<std::pair<QString, QString>> failure;
    try {
        bool opened = false, stored = false;
        qint64 batch = 0;
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select 1 from BM_GZJLTJ where TJRQ00 = :m limit 1"));
            q.Bind(QStringLiteral("m"), month);
            q.Open();
            stored = !q.IsEmpty();
            TReportSql rows;
            if (stored) {
                rows = bonus::StoredRowsSql(month, HospitalValue(), DepartmentValue(), CategoryValue());
            } else {
                // All days have a procedure of their own; normal and holiday shifts share another
                // and differ in as_TJFS00, '0' or '1'. For 202403 the period passed is 20240301 to
                // 20240331.
                StoredProc proc(mode == Mode::All ? QStringLiteral("SP_SF_CWJJSHTJ_ALL") : QStringLiteral("SP_SF_CWJJSHTJ"));
                proc.In(QStringLiteral("AS_KSRQ00"), bonus::MonthFrom(month))
                    .In(QStringLiteral("AS_JSRQ00"), bonus::MonthTo(month))
                    .In(QStringLiteral("AS_YSLB00"), CategoryValue())
                    .In(QStringLiteral("AS_KDKS00"), DepartmentValue().toLongLong());
                if (mode == Mode::All) {
                    proc.In(QStringLiteral("AS_YYID00"), HospitalValue());
                } else {
                    proc.In(QStringLiteral("as_TJFS00"), mode == Mode::Normal ? QStringLiteral("0") : QStringLiteral("1"))
                        .In(QStringLiteral("as_yyid00"), HospitalValue());
                }
                proc.Out(QStringLiteral("AD_ID0000")).Messages();
                dm().ExecProcIn(q, proc);
                // A user message means the computation did not succeed. The return leaves the run
                // before the grid query is opened, so opened stays false and batch_ becomes 0
                // below.
                if (!proc.YHMSG0().isEmpty()) {
                    failure = std::make_pair(proc.YHMSG0(), proc.SYSMSG());
                    return;
                }
                batch = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
                rows = bonus::ComputedRowsSql(batch);
            }
            // The grid query borrows the connection of this run, so it reads the batch over the
            // same connection that computed it. It is given back after the run, and in the catch
            // block too, because the connection belongs to the run.
            qryResult->SetConnection(q.connection());
            qryResult->SetSql(rows.sql);
            qryResult->SetParams(rows.binds);
            qryResult->Open();
            opened = true;
        }, true);
        qryResult->SetConnection(nullptr);
        // only a run over every department and category of all days may be extracted
        batch_ = opened && !stored && mode == Mode::All && CategoryValue() == u"-1" && DepartmentValue() == u"-1" ? batch : 0;
        if (failure) {
            BtnQuery->setEnabled(true);
            ShowDetailMessage(QStringLiteral("财务奖金核算统计!"), failure->first, failure->second);
            return;
        }
        stored_ = stored;
    } catch (const EDatabaseError& e) {
        qryResult->SetConnection(nullptr);
        ShowWarningBox(e.message());
        return;
    }
    // The sums are filled before the grids are shown again, and they read qryResult, so the query
    // has to be open by now.
    FillResultFooters();
    Viewing();
    if (!qryResult->IsEmpty()) ShownGrid()->SetCurrentCell(0, 0);
}

// Adds up the rows with SFXM201 = 0. A field that the result does not have gives zero.
Money TFrmMZSF_CYJJHS::ResultSum(const QString& field) const {
    Money s;
    const int f = qryResult->FieldIndex(field), kind = qryResult->FieldIndex(QStringLiteral("SFXM201"));
    if (f < 0 || kind < 0) return s;
    for (int r = 0; r < qryResult->RecordCount(); ++r)
        if (qryResult->Field(r, kind).AsInteger() == 0) s += Money::fromDbText(qryResult->Field(r, f).AsString());
    return s;
}

void TFrmMZSF_CYJJHS::FillResultFooters() {
    // the footers add the doctor rows alone: the total rows already are sums of them
    const std::tuple<TDBGridEh*, QTableWidget*, QList<TReportColumn>> grids[3] = {
        {DBGridEh_ALL, footerALL, bonusAllColumns()},
        {DBGridEh_ZCGZR, footerZCGZR, bonusShiftColumns(false)},
        {DBGridEh_JJR, footerJJR, bonusShiftColumns(true)}};
    // All three footers are filled, not just the visible one, because the grids share the result.
    for (const auto& [g, f, columns] : grids) {
        // One entry for each summed column, in column order, while printed.Columns below gets one
        // for every column. Keep the two apart when adding a footer kind.
        QList<Money> sums;
        TGridFooters printed;
        printed.SumListActive = true;
        for (const TReportColumn& c : columns) {
            if (c.footer == TColumnFooter::fvSum) {
                const Money s = qryResult->Active() ? ResultSum(c.field) : Money();
                sums << s;
                // The print footer receives the finished sum as fixed text, so printing does not
                // add the total rows in again. With the query closed it is blank, while the sum on
                // screen is zero.
                printed.Columns.append({TColumnFooter::fvStaticText, qryResult->Active() ? FormatAmount(s, kBonusAmount) : QString()});
            } else {
                printed.Columns.append({c.footer, c.footerText});
            }
        }
        FillFooterRow(f, g, columns, &sums);
        SetGridFooters(g, printed);
    }
}

void TFrmMZSF_CYJJHS::FillEditFooter() {
    const auto& cols = bonus::EditColumns();
    // under their columns: past the grid's row numbers
    footerEdit->verticalHeader()->setVisible(true);
    // A grid not shown yet has no real header width, so the size hint is used until it has one.
    const int numbers = DBGridEh1->verticalHeader()->isVisible() ? DBGridEh1->verticalHeader()->width()
                                                                 : DBGridEh1->verticalHeader()->sizeHint().width();
    if (numbers > 0) footerEdit->verticalHeader()->setFixedWidth(numbers);
    footerEdit->setVerticalHeaderLabels({QString()});
    for (int i = 0; i < cols.size(); ++i) {
        QString text = i == 0 ? QStringLiteral("合 计") : QString();
        if (cols[i].sum) text = FormatAmount(QueryGZJLTJ->Sum(cols[i].field), kBonusAmount);
        // The table takes ownership of the new item and deletes the one it replaces.
        footerEdit->setItem(0, i, new QTableWidgetItem(text));
        footerEdit->setColumnWidth(i, DBGridEh1->columnWidth(i));
        footerEdit->setColumnHidden(i, DBGridEh1->isColumnHidden(i));
    }
}

// The row in the visible grid, or -1 when there is none or it lies beyond the result.
int TFrmMZSF_CYJJHS::CurrentResultRow() const {
    const int row = ShownGrid()->Row();
    return row >= 0 && row < qryResult->RecordCount() ? row : -1;
}

QString TFrmMZSF_CYJJHS::ResultText(int row, const QString& field) const {
    const int f = qryResult->FieldIndex(field);
    return f < 0 ? QString() : qryResult->Field(row, f).AsString();
}

// Executes the given write, then recomputes the month, and commits only after both went through,
// so stored cells and their totals change together or not at all. A null entry recomputes alone.
// The caller keeps ownership of the entry. Errors are shown here, so on false the caller has only
// to stop.
bool TFrmMZSF_CYJJHS::WriteAndRecompute(StoredProc* entry, const QString& errorTitle) {
    try {
        if (entry) {
            dm().ExecProc(*entry);
            // Either message counts as a failure, even when the procedure raised no database
            // error, and the roll back comes before the message box so that nothing stays open
            // while the user reads.
            if (!entry->YHMSG0().isEmpty() || !entry->SYSMSG().trimmed().isEmpty()) {
                RollBackQuietly();
                bonusShowFailure(entry->YHMSG0(), entry->SYSMSG());
                return false;
            }
        }
        StoredProc modify(QStringLiteral("SP_SF_CWJJSHTJ_MODIFY"));
        modify.In(QStringLiteral("AS_KSRQ00"), Month()).Messages();
        dm().ExecProc(modify);
        // either message fails the recomputation
        if (!modify.YHMSG0().isEmpty() || !modify.SYSMSG().trimmed().isEmpty()) {
            RollBackQuietly();
            bonusShowFailure(modify.YHMSG0(), modify.SYSMSG());
            return false;
        }
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        // The short primary text is preferred for display, and the complete message goes along as
        // the detail.
        const QString text = e.fields().primary.isEmpty() ? e.message() : e.fields().primary;
        ShowDetailMessage(errorTitle, text, e.message());
        return false;
    }
}

// Stores the computed batch as the month's data. The tests run from the month's state to the
// inputs to the rows on screen, so the user is told the first thing that stands in the way.
void TFrmMZSF_CYJJHS::Extract() {
    if (!qryResult->Active() || qryResult->IsEmpty()) return;
    try {
        if (!bonusScalar(QStringLiteral("select 1 from BM_GZJLTJ where TJRQ00 = :m limit 1"), {{QStringLiteral("m"), Month()}}).isEmpty()) {
            ShowWarningBox(QStringLiteral("本月数据已提取，不允许重复操作！"));
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowWarningBox(e.message());
        return;
    }
    if (!RBAll->isChecked()) return ShowWarningBox(QStringLiteral("请选择全部进行统计后再提取数据！"));
    if (CategoryValue() != u"-1") return ShowWarningBox(QStringLiteral("请选择医生类别为全部！"));
    if (DepartmentValue() != u"-1") return ShowWarningBox(QStringLiteral("请选择所有科室！"));
    // the inputs as they stand are not enough: the rows shown must come from such a run
    if (batch_ == 0) return ShowWarningBox(QStringLiteral("请选择全部进行统计后再提取数据！"));
    if (!AskYesNo(QStringLiteral("是否提取本月数据？"), QStringLiteral("确认操作"))) return;
    StoredProc insert(QStringLiteral("SP_BM_GZJLTJ_INSERT"));
    // Passes the batch number and not the rows; the number is the one RunStatistics kept from the
    // run now on screen.
    insert.In(QStringLiteral("as_TJRQ00"), Month())
        .In(QStringLiteral("as_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("as_ID0000"), batch_);
    // After the commit the month has stored rows, so this run shows those and sets batch_ to 0.
    if (WriteAndRecompute(&insert, QStringLiteral("提取数据出错！"))) RunStatistics();
}

// Replaces the model's rows with the stored ones for the present choices and tells whether there
// are any. Database errors go on to the caller.
bool TFrmMZSF_CYJJHS::LoadEditRows() {
    const TReportSql rows = bonus::EditRowsSql(Month(), HospitalValue(), DepartmentValue(), CategoryValue());
    dm().RunReport([&](DbQuery& q) { QueryGZJLTJ->Load(rows.sql, rows.binds, q.connection()); });
    return QueryGZJLTJ->RecordCount() > 0;
}

// Opens the edit grid on the chosen rows. An audited doctor row among them blocks editing of the
// whole choice.
void TFrmMZSF_CYJJHS::Modify() {
    try {
        DbBinds binds{{QStringLiteral("m"), Month()}};
        // Appends to the binds that the next statement passes on, so it has to run first.
        const QString where = bonusChoices(HospitalValue(), DepartmentValue(), CategoryValue(), binds);
        if (!bonusScalar(QStringLiteral("select 1 from VW_BM_GZJLTJ a") + kBonusJoins +
                             QStringLiteral(" where a.TJRQ00 = :m and a.SFXM201 = 0") + where +
                             QStringLiteral(" and a.ZT0000 <> '0' and a.SHRQ00 is not null limit 1"),
                         binds).isEmpty()) {
            ShowWarningBox(QStringLiteral("数据已审核，不允许修改！"));
            return;
        }
        ClearFilter();
        if (!LoadEditRows()) {
            ShowWarningBox(QStringLiteral("请选提取本月数据再进行修改！"));
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowWarningBox(e.message());
        return;
    }
    // The grid is made visible before it takes the focus, and the cursor goes to column 3, the
    // first amount.
    ShowEditGrid(true);
    DBGridEh1->raise();
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(0, 3));
}

void TFrmMZSF_CYJJHS::AddRow() {
    if (!modifying_) return;
    // The new row takes its category from the choice box, so "all" cannot be accepted. The audit
    // test below covers the whole month and not only the present choices.
    if (CategoryValue() == u"-1") return ShowWarningBox(QStringLiteral("请选择医生类别！"));
    QString firstId;
    try {
        if (!bonusScalar(QStringLiteral("select 1 from VW_BM_GZJLTJ where TJRQ00 = :m and ZT0000 <> '0' and SHRQ00 is not null limit 1"),
                         {{QStringLiteral("m"), Month()}}).isEmpty())
            return ShowWarningBox(QStringLiteral("数据已审核，不允许修改！"));
        // The new row joins the month under the ID0000 of the month's first row, or "0" when there
        // is none.
        firstId = bonusScalar(QStringLiteral("select ID0000 from BM_GZJLTJ where TJRQ00 = :m order by SFXM201, BMBH00 limit 1"),
                              {{QStringLiteral("m"), Month()}});
    } catch (const EDatabaseError& e) {
        return ShowWarningBox(e.message());
    }
    QMap<QString, QString> values;
    // Amounts start at 0.00, so every editable cell of a new row is filled and goes into the save
    // JSON. Doctor and department stay empty until they are picked.
    for (const bonus::EditColumn& c : bonus::EditColumns())
        if (c.sum) values.insert(c.field, QStringLiteral("0.00"));
    values.insert(QStringLiteral("ZT0000"), QStringLiteral("0"));
    values.insert(QStringLiteral("TJRQ00"), Month());
    values.insert(QStringLiteral("CZR000"), QString::number(LoginSession.OperatorId));
    values.insert(QStringLiteral("ID0000"), firstId.isEmpty() ? QStringLiteral("0") : firstId);
    values.insert(QStringLiteral("YSLB00"), CategoryValue());
    // A starting value, which may be "-1"; LeaveLookup replaces it with the branch of the picked
    // department.
    values.insert(QStringLiteral("YYID00"), HospitalValue());
    const int row = QueryGZJLTJ->Append(values);
    DBGridEh1->setFocus();
    // Column 0 is the doctor, so the first key typed opens that look-up.
    DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(row, 0));
}

// Brings open input into the model, checks the rows, then writes. The order matters: a cell or
// look-up still open would otherwise be missing from the JSON.
void TFrmMZSF_CYJJHS::Save() {
    if (QueryGZJLTJ->RecordCount() == 0) return;
    if (auto* editor = DBGridEh1->focusWidget(); editor && editor != DBGridEh1 && DBGridEh1->isAncestorOf(editor))
        DBGridEh1->setFocus();  // a cell being typed into is taken first
    LeaveLookup(IedtYS), LeaveLookup(IedtKS);
    // A last row that was added but has neither doctor nor department is dropped without a
    // question. Blank rows further up are caught by the name check that follows.
    const int last = QueryGZJLTJ->RecordCount() - 1;
    if (QueryGZJLTJ->IsNew(last) && QueryGZJLTJ->Value(last, QStringLiteral("BMBH00")).trimmed().isEmpty() &&
        QueryGZJLTJ->Value(last, QStringLiteral("SFXM200")).trimmed().isEmpty())
        QueryGZJLTJ->Remove(last);
    for (int r = 0; r < QueryGZJLTJ->RecordCount(); ++r)
        if (QueryGZJLTJ->Value(r, QStringLiteral("YSXM00")).trimmed().isEmpty()) {
            DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(r, 0));
            return ShowWarningBox(QStringLiteral("医生不能为空！"));
        }
    StoredProc save(QStringLiteral("SP_BM_GZJLTJ_SAVE"));
    save.In(QStringLiteral("as_TJRQ00"), Month())
        .In(QStringLiteral("as_CZY000"), LoginSession.OperatorId)
        .In(QStringLiteral("as_ROWS"), QueryGZJLTJ->SaveRowsJson())
        .Messages();
    // On failure the edit grid and its rows stay as they are, so the user can correct them and
    // save again.
    if (!WriteAndRecompute(&save, QStringLiteral("保存数据出错！"))) return;
    QueryGZJLTJ->Clear();
    ClearFilter();
    RunStatistics();
}

// Deletes one doctor's rows of the month for one category, which is why a category must be chosen
// first. While editing, the doctor comes from the edit grid, otherwise from the visible result
// grid.
void TFrmMZSF_CYJJHS::DeleteDoctor() {
    if (!qryResult->Active() || qryResult->IsEmpty()) return;
    const QString category = CategoryValue();
    if (category == u"-1") return ShowWarningBox(QStringLiteral("请先选择医生类别再进行删除！"));
    QString doctor, name;
    int editRow = -1;
    if (modifying_) {
        editRow = DBGridEh1->currentIndex().row();
        if (editRow < 0 || editRow >= QueryGZJLTJ->RecordCount()) return;
        doctor = QueryGZJLTJ->Value(editRow, QStringLiteral("BMBH00"));
        name = QueryGZJLTJ->Value(editRow, QStringLiteral("YSXM00"));
    } else {
        const int row = CurrentResultRow();
        // Total rows have a kind other than 0 and belong to no doctor, so they cannot be deleted.
        if (row < 0 || ResultText(row, QStringLiteral("SFXM201")).toInt() != 0) return;
        doctor = ResultText(row, QStringLiteral("BMBH00"));
        name = ResultText(row, QStringLiteral("ysxm00"));
        try {
            // Asked only in the viewing state: the edit grid is loaded with unaudited rows alone,
            // whereas the result may hold audited ones. Either sign, a date or a state, is enough
            // to refuse.
            if (!bonusScalar(QStringLiteral("select 1 from BM_GZJLTJ where BMBH00 = :b and TJRQ00 = :m"
                                            " and (SHRQ00 is not null or ZT0000 <> '0') and YSLB00 = :lb limit 1"),
                             {{QStringLiteral("b"), doctor.toLongLong()}, {QStringLiteral("m"), Month()}, {QStringLiteral("lb"), category}})
                     .isEmpty())
                return ShowWarningBox(QStringLiteral("已审核不允许删除！"));
        } catch (const EDatabaseError& e) {
            return ShowWarningBox(e.message());
        }
    }
    if (!AskYesNo(QStringLiteral("是否删除所选") + edyslb00->currentText() + QStringLiteral("医生\"") + name + QStringLiteral("\"数据？"),
                  QStringLiteral("删除确认")))
        return;
    if (modifying_ && QueryGZJLTJ->IsNew(editRow)) {
        // a row not saved yet only leaves the grid
        QueryGZJLTJ->Remove(editRow);
        return;
    }
    StoredProc del(QStringLiteral("SP_BM_GZJLTJ_DELETE"));
    del.In(QStringLiteral("as_TJRQ00"), Month()).In(QStringLiteral("as_BMBH00"), doctor.toLongLong()).In(QStringLiteral("as_YSLB00"), category).Messages();
    // Noted before the reload, which moves the cursor.
    const int position = modifying_ ? editRow : CurrentResultRow();
    if (!WriteAndRecompute(&del, QStringLiteral("删除数据出错！"))) return;
    try {
        if (modifying_) {
            LoadEditRows();
            // Keeps the cursor near the deleted row. After deleting the last of five rows,
            // position 4 with four rows left gives row 3; with no rows left it is -1 and nothing
            // is selected.
            const int row = std::min(position, QueryGZJLTJ->RecordCount() - 1);
            if (row >= 0) DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(row, 3));
            return;
        }
    } catch (const EDatabaseError& e) {
        return ShowWarningBox(e.message());
    }
    RunStatistics();
    if (position >= 0 && position < qryResult->RecordCount()) ShownGrid()->SetCurrentCell(position, 0);
}

// Removes the whole month whatever hospital, department or category is chosen, since only the
// month is passed on. It is refused as soon as one row of the month is audited. It commits on its
// own and does not run the month's recomputation.
void TFrmMZSF_CYJJHS::DeleteMonth() {
    if (!qryResult->Active() || qryResult->IsEmpty()) return;
    try {
        const DbBinds m{{QStringLiteral("m"), Month()}};
        if (bonusScalar(QStringLiteral("select 1 from BM_GZJLTJ where TJRQ00 = :m limit 1"), m).isEmpty())
            return ShowWarningBox(QStringLiteral("本月数据未提取！"));
        if (!bonusScalar(QStringLiteral("select 1 from BM_GZJLTJ where TJRQ00 = :m and (ZT0000 <> '0' or SHRQ00 is not null) limit 1"), m).isEmpty())
            return ShowWarningBox(QStringLiteral("数据已审核，不允许删除！"));
    } catch (const EDatabaseError& e) {
        return ShowWarningBox(e.message());
    }
    if (!AskYesNo(QStringLiteral("是否删除本月数据？"), QStringLiteral("删除确认"))) return;
    try {
        StoredProc del(QStringLiteral("SP_BM_GZJLTJ_DELETEMONTH"));
        del.In(QStringLiteral("as_TJRQ00"), Month()).Messages();
        dm().ExecProc(del);
        if (!del.YHMSG0().isEmpty() || !del.SYSMSG().trimmed().isEmpty()) {
            RollBackQuietly();
            return bonusShowFailure(del.YHMSG0(), del.SYSMSG());
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("删除数据出错！"), e.message(), e.message());
        return;
    }
    // Answering yes goes through the usual run, which looks again whether the month is stored.
    // Answering no closes the result and empties the footers, so the deleted figures do not stay
    // on screen.
    if (AskYesNo(QStringLiteral("本朋数据删除成功！是否重新统计数据?"), QStringLiteral("操作确认"))) {
        RunStatistics();
    } else {
        qryResult->Close();
        stored_ = false;
        FillResultFooters();
    }
}

// Audits the month for the chosen hospital, or for "-1", all of them. Department and category must
// be "all", because the procedure receives neither.
void TFrmMZSF_CYJJHS::Audit() {
    if (!qryResult->Active() || qryResult->IsEmpty()) return;
    try {
        const DbBinds m{{QStringLiteral("m"), Month()}};
        if (bonusScalar(QStringLiteral("select 1 from BM_GZJLTJ where TJRQ00 = :m limit 1"), m).isEmpty())
            return ShowWarningBox(QStringLiteral("本月数据未提取不能审核！"));
        DbBinds binds = m;
        // The hospital is compared through the joined department's YYID00 here, not through the
        // row's own. The binds are a copy, so the month-only list stays as it was.
        const QString where = bonusChoices(HospitalValue(), DepartmentValue(), CategoryValue(), binds, QStringLiteral("c.YYID00"));
        if (!bonusScalar(QStringLiteral("select 1 from VW_BM_GZJLTJ a") + kBonusJoins +
                             QStringLiteral(" where a.TJRQ00 = :m and a.SFXM201 = 0 and a.XMHJ00 <> 0 and a.ZT0000 <> '0'"
                                            " and a.SHRQ00 is not null") + where + QStringLiteral(" limit 1"),
                         binds).isEmpty())
            return ShowWarningBox(QStringLiteral("数据已审核！"));
    } catch (const EDatabaseError& e) {
        return ShowWarningBox(e.message());
    }
    if (CategoryValue() != u"-1" || DepartmentValue() != u"-1")
        return ShowWarningBox(QStringLiteral("医生类别请选择全部，科室名称选择所有科室！"));
    if (!AskYesNo(QStringLiteral("审核后数据无法修改，是否审核？"), QStringLiteral("信息提示"))) return;
    try {
        StoredProc audit(QStringLiteral("SP_BM_GZJLTJ_AUDIT"));
        audit.In(QStringLiteral("as_TJRQ00"), Month())
            .In(QStringLiteral("as_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("as_YYID00"), HospitalValue())
            .Messages();
        dm().ExecProc(audit);
        if (!audit.YHMSG0().isEmpty() || !audit.SYSMSG().trimmed().isEmpty()) {
            RollBackQuietly();
            return bonusShowFailure(audit.YHMSG0(), audit.SYSMSG());
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(QStringLiteral("审核出错！"), e.message(), e.message());
        return;
    }
    RunStatistics();
}

void TFrmMZSF_CYJJHS::PrintResult() {
    const QString month = Month();
    // Prints the grid of the present mode with the footers that FillResultFooters attached to it.
    // The month is split for display, 202403 becoming 2024-03.
    PrintGrid(ShownGrid(), LoginSession.HospitalShortName + QString::fromUtf8(kBonusPrintTitles[static_cast<int>(CheckedMode())]),
              QStringLiteral("统计月份:") + month.left(4) + u'-' + month.mid(4, 2), QString(),
              QStringLiteral("审核人:          制表人:") + LoginSession.OperatorName + QStringLiteral(" 制表时间:") +
                  AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
}

void TFrmMZSF_CYJJHS::ShowColumns() {
    agent->setSource(ShownGrid());
    try {
        agent->AgentCreate();
        agent->ShowColumnSetup();
    } catch (...) {
        // the chooser's errors are ignored
    }
    // The chooser may have changed which columns are visible, and the footer has to follow.
    FillResultFooters();
}

void TFrmMZSF_CYJJHS::ClearFilter() { filter->ClearFilter(); }

// Builds the fixed columns for the all-days grid and the edit grid, or removes them. Three columns
// are held in both: doctor, badge and department.
void TFrmMZSF_CYJJHS::FixColumns(bool on) {
    delete fixedALL, delete fixedEdit;
    // eventFilter tests these pointers, so they must not keep the address of a deleted object.
    fixedALL = fixedEdit = nullptr;
    if (!on) return;
    fixedALL = new TFrozenColumns(DBGridEh_ALL, 3);
    fixedEdit = new TFrozenColumns(DBGridEh1, 3);
    // the wheel over the fixed part moves the grid's cursor too
    for (TFrozenColumns* f : {fixedALL, fixedEdit}) f->View()->viewport()->installEventFilter(this);
}

// Places the look-up exactly over the cell and passes on the key that opened it.
void TFrmMZSF_CYJJHS::OpenLookup(TInputEditBDE* edit, int column, const QString& typed) {
    const int row = DBGridEh1->currentIndex().row();
    if (row < 0 || !QueryGZJLTJ->IsNew(row)) return;  // a stored row keeps its doctor and department
    const QRect cell = DBGridEh1->visualRect(QueryGZJLTJ->index(row, column));
    // visualRect counts from the viewport, but the look-up is a child of the grid itself, so the
    // position has to be shifted by the grid's headers.
    const QPoint at = DBGridEh1->viewport()->mapTo(DBGridEh1, cell.topLeft());
    edit->setGeometry(at.x(), at.y(), cell.width() + 3, cell.height());
    edit->raise();
    edit->ForgetChoice();
    // The row is remembered on the look-up, because the grid's current row may be another one by
    // the time LeaveLookup writes the pick.
    edit->setProperty("row", row);
    edit->show();
    edit->setFocus();
    edit->setText(typed);
    // setText does not emit textEdited in Qt, so it is emitted by hand and the first character is
    // treated like typed input.
    if (!typed.isEmpty()) emit edit->textEdited(typed);
}

// Closes the look-up and writes a pick into its row. It can be reached more than once for the same
// look-up, by Enter, loss of focus or Save; once the look-up is hidden, a further call returns at
// once. Without a pick the row stays as it is.
void TFrmMZSF_CYJJHS::LeaveLookup(TInputEditBDE* edit) {
    if (!edit->isVisible()) return;
    const int row = edit->property("row").toInt();
    const QStringList picked = edit->SelectedValues();
    edit->hide();
    if (picked.isEmpty()) return;
    QString department;
    if (edit == IedtYS) {
        QueryGZJLTJ->SetValue(row, QStringLiteral("BMBH00"), picked.value(4));
        QueryGZJLTJ->SetValue(row, QStringLiteral("YSXM00"), picked.value(0));
        QueryGZJLTJ->SetValue(row, QStringLiteral("XKH000"), picked.value(1));
        // A doctor brings along the department he belongs to, overwriting one picked earlier.
        // Picking the department afterwards changes the department alone.
        department = picked.value(6);
    } else {
        department = picked.value(4);
    }
    if (department.trimmed().isEmpty()) return;
    try {
        dm().RunReport([&](DbQuery& q) {
            // The name and the branch are read again by key, so SFXM200, BMMC00 and YYID00 in the
            // row come from the same department record. If there is no such record, none of the
            // three changes.
            q.SetSql(QStringLiteral("select BMBH00, trim(BMMC00), YYID00 from BM_BMBM00 where BMBH00 = :b"));
            q.Bind(QStringLiteral("b"), department.toLongLong());
            q.Open();
            if (q.IsEmpty()) return;
            QueryGZJLTJ->SetValue(row, QStringLiteral("SFXM200"), q.Field(0).AsString());
            QueryGZJLTJ->SetValue(row, QStringLiteral("BMMC00"), q.Field(1).AsString());
            QueryGZJLTJ->SetValue(row, QStringLiteral("YYID00"), q.Field(2).AsString());
        });
    } catch (const EDatabaseError& e) {
        ShowWarningBox(e.message());
    }
}

// Enter moves to the next visible editable cell and then on to the next row. From SFXM48 in column
// 6 it goes to column 8, since SFXM05 in column 7 is hidden. After the last editable cell it goes
// to column 3 of the next row, or back to column 3 of the same row when that is the last one.
void TFrmMZSF_CYJJHS::NextEditCell() {
    const QModelIndex at = DBGridEh1->currentIndex();
    const auto& cols = bonus::EditColumns();
    int row = at.isValid() ? at.row() : 0;
    for (int c = (at.isValid() ? at.column() : -1) + 1; c < cols.size(); ++c)
        if (cols[c].editable && cols[c].visible) return DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(row, c));
    if (row + 1 < QueryGZJLTJ->RecordCount()) ++row;
    DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(row, 3));
}

bool TFrmMZSF_CYJJHS::eventFilter(QObject* watched, QEvent* event) {
    if (!IedtKS) return TfrmOperateModel::eventFilter(watched, event);  // still being built
    // a wheel turn over a grid moves its cursor one row instead of scrolling
    if (event->type() == QEvent::Wheel) {
        QWidget* grid = nullptr;
        for (QWidget* g : std::initializer_list<QWidget*>{DBGridEh_ALL, DBGridEh_ZCGZR, DBGridEh_JJR, DBGridEh1})
            if (watched == g || (watched->parent() == g)) grid = g;
        for (TFrozenColumns* f : {fixedALL, fixedEdit})
            if (f && f->View() && watched == f->View()->viewport()) grid = static_cast<QWidget*>(f->parent());
        if (grid) {
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0) {
                // Turning down becomes the Down key, turning up the Up key, one row for each event
                // whatever the size of the turn. The events are posted, so Qt owns and deletes
                // them.
                const int key = delta < 0 ? Qt::Key_Down : Qt::Key_Up;
                QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
                QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
            }
            // A purely sideways turn is swallowed too, without moving anything.
            return true;
        }
    }
    if ((watched == IedtYS || watched == IedtKS) && event->type() == QEvent::FocusOut) {
        // Loss of focus takes the pick. The event is still passed on below, so the line edit can
        // finish its own handling.
        LeaveLookup(static_cast<TInputEditBDE*>(watched));
    } else if ((watched == IedtYS || watched == IedtKS) && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            auto* edit = static_cast<TInputEditBDE*>(watched);
            const int row = edit->property("row").toInt();
            LeaveLookup(edit);
            DBGridEh1->setFocus();
            // After the doctor the cursor goes to the department, after the department to the
            // first amount. The row was read before the look-up closed.
            DBGridEh1->setCurrentIndex(QueryGZJLTJ->index(row, edit == IedtYS ? 2 : 3));
            return true;
        }
    } else if (watched == DBGridEh1 && event->type() == QEvent::KeyPress && modifying_) {
        // (while a cell is typed into its editor has the keys, not the grid)
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            NextEditCell();
            return true;
        }
        const int column = DBGridEh1->currentIndex().column();
        // Combinations with Ctrl or Alt are let through, so Ctrl+A still adds a row and does not
        // open a look-up.
        const bool typing = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                            ((k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) || (k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) ||
                             k->key() == Qt::Key_Space);
        if (typing && (column == 0 || column == 2)) {
            // Space opens the look-up empty, while a digit or letter becomes its first character.
            // On a stored row OpenLookup does nothing, but the key is used up all the same.
            OpenLookup(column == 0 ? IedtYS : IedtKS, column, k->key() == Qt::Key_Space ? QString() : k->text());
            return true;
        }
    } else if (watched == DBGridEh1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // the edit grid's double click edits the cell; the filter is the result grid's
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// Registers a factory under the class name. The request is not used, and the window deletes itself
// when closed, as the constructor sets WA_DeleteOnClose.
KAVREL_REGISTER_WINDOW(TFrmMZSF_CYJJHS, [](const TWindowRequest&) -> QWidget* { return new TFrmMZSF_CYJJHS; });
