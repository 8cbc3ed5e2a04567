/*
 * Builds five report windows on health-insurance settlements, payments and income, on top of a
 * shared ReportWindow base. A window's behaviour is mostly a TReportSpec of callbacks that capture
 * the window. In four of them the run calls a stored procedure, keeps the batch id it returns,
 * selects the rows of that batch from a work table and deletes the batch in the discard callback;
 * the payment window selects its records directly. Two windows derive from a tabbed frame that
 * holds grids, queries and column sets in parallel lists indexed by tab. The factories at the end
 * construct a window, set its defaults and then fill its lists.
 */
#include "reports/settlementreports.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistprint.h"
#include "printing/daylists/daylisttemplate.h"
#include "reports/chartwindow.h"
#include "shell/windowregistry.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands back the pointer it was given, so a widget can be created, named and stored in one
// expression.
template <typename T>
T* ybNamed(T* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// The two masks differ in the last place before the decimal point, 0 here and # in the next. The
// second one serves the columns of ybClassColumns, this one the other reports.
const QString ybKMoney = QStringLiteral("#,##0.00");
const QString ybKMoneyNew = QStringLiteral("#,###.00");

QString ybShortName() { return LoginSession.HospitalShortName.trimmed(); }

// Adds the same four names and values in either branch; what changes is their order. With
// datesFirst it is date, date, time, time, otherwise date, time, date, time. Callers pick the
// order that goes with their procedure, so check the flag when adding a new one.
StoredProc ybPeriodProc(const QString& name, const TReportPeriod& p, bool datesFirst) {
    StoredProc proc(name);
    if (datesFirst)
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate).In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_KSSJ00"), p.fromTime).In(QStringLiteral("AS_JSSJ00"), p.toTime);
    else
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate).In(QStringLiteral("AS_KSSJ00"), p.fromTime)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate).In(QStringLiteral("AS_JSSJ00"), p.toTime);
    return proc;
}

// An id of zero or less counts as no batch and nothing is deleted. This covers a window whose
// batch property was never set, because an unset QVariant converts to 0.
void ybDeleteBatch(DbQuery& q, const QString& table, qint64 batch) {
    if (batch > 0) DeleteReportBatch(q, table, batch);
}

// The procedures take "0" where no operator was picked. ybInjuryTab does not use this value: it
// leaves its operator condition out when the text is empty.
QString ybOperatorValue(const ReportWindow& w) {
    const QString t = w.OperatorText().trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

// Appends today's date directly, so the text passed in has to end with the label the date belongs
// to.
QString ybFooterNote(const QString& text) { return text + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString ybSignOff() {
    return QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
           AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// the hospitals: one row alone, else "全部" (value "0") and every row
void ybFillHospitals(QComboBox* c, const QString& all, bool oneAlone) {
    // Blocked because clear and addItem change the current index, and the owning window may have a
    // handler on that signal which closes its results.
    const QSignalBlocker b(c);
    c->clear();
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select YYJC00, YYID00 from XT_YYXX00 order by YYID00"));
    q.Open();
    // The rows are collected before the combo is filled, since whether the "all" entry is added
    // depends on how many there are. With oneAlone, one hospital gives one entry and three
    // hospitals give four; without it, one hospital gives two.
    QList<QPair<QString, QString>> rows;
    for (; !q.Eof(); q.Next()) rows.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
    q.Close();
    if (!(oneAlone && rows.size() == 1)) c->addItem(all, QStringLiteral("0"));
    for (const auto& [text, id] : rows) c->addItem(text, id);
    c->setCurrentIndex(0);
}

// Goes by position and not by the item's value: index 0, or no selection at -1, gives the login's
// short name with the "all" suffix, and a later index gives the chosen hospital's name.
QString ybHospitalPart(const QComboBox* c) {
    return c->currentIndex() <= 0 ? ybShortName() + QStringLiteral("(全部)") : c->currentText().trimmed();
}

}  // namespace

// ---------------------------------------------------------------- the tabbed frame

InsuredTabsWindow::InsuredTabsWindow(TReportSpec declaration, QMdiArea* area) : ReportWindow(std::move(declaration), area) {
    // The frame starts without pages. Derived constructors add them through AddTab, and the first
    // of those calls moves the base window's grid into a page.
    Tabs = ybNamed(new QTabWidget(this), QStringLiteral("PageControl1"));
    PageControl1 = Tabs;
    auto* lay = static_cast<QVBoxLayout*>(layout());
    // The position is read before the grid is removed, so the tab widget lands exactly where the
    // grid stood, between the same neighbours. The cast above relies on the base window having a
    // QVBoxLayout as its top layout.
    const int at = lay->indexOf(grids[0]);
    lay->removeWidget(grids[0]);
    lay->insertWidget(at, Tabs, 1);
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
}

// The order of calls fixes the tab index that the rest of the code uses as a literal (0 to 5 in
// one window, 0 to 4 in the other). The first call adopts the base window's grid and qryResult;
// later calls create a grid and a query of their own. For the adopted grid the columns are just
// recorded here, as the declaration already gave them to the base.
void InsuredTabsWindow::AddTab(const QString& caption, const QString& gridName, const QList<TReportColumn>& columns, bool titleSort) {
    auto* page = new QWidget(Tabs);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    TDBGridEh* g;
    TGridQuery* rows;
    // An empty list marks the first call. The base grid then keeps its data set and columns and
    // gets merely a new object name.
    if (grids_.isEmpty()) {
        g = grids[0];
        g->setObjectName(gridName);
        rows = qryResult;
    } else {
        rows = new TGridQuery(this);
        g = ybNamed(new TDBGridEh(page), gridName);
        for (const TReportColumn& c : columns) g->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
        g->SetDataSet(rows);
        // The last argument gives the money mask to fields whose name starts with GHKS. Columns
        // such as GHKS16 to GHKS37, which are added to some grids later and are not in the passed
        // column list, follow that naming too.
        SetReportCells(g, rows, columns, {}, {}, [](const QString& f) { return f.startsWith(u"GHKS") ? ybKMoney : QString(); });
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        SetGridFooters(g, FootersOf(columns));
        // The filter pointer is tested at the time of the click, not when the connection is made.
        // TabChanged points that one filter at the active grid, so a double click acts on the tab
        // in view.
        connect(g, &QAbstractItemView::doubleClicked, this, [this] {
            if (filter) filter->AddFilter();
        });
    }
    // Buttons depend on the active tab's rows, so a change in this query refreshes them even while
    // the base window has no part in it.
    connect(rows, &TGridQuery::DataChanged, this, [this] { RefreshButtons(); });
    if (titleSort)
        connect(g, &TDBGridEh::TitleClick, this, [g, rows] {
            // Turns the grid's marked columns into sort keys in the order the grid lists them. The
            // flag is true for a column marked smUpEh and false for another marker.
            QList<QPair<QString, bool>> keys;
            for (const TColumnEh* c : g->SortMarkedColumns()) keys.append({c->FieldName(), c->SortMarker() == TSortMarkerEh::smUpEh});
            rows->SortRows(keys);
        });
    v->addWidget(g);
    // QTabWidget makes the first added page current and emits currentChanged here, while grids_
    // has not yet received the grid. The range check in TabChanged makes that early call harmless,
    // and the derived constructors call TabChanged once more at their end.
    Tabs->addTab(page, caption);
    grids_.append(g);
    rows_.append(rows);
    columns_.append(columns);
}

// Fills a secondary tab with the bound query r. An index outside the list yields a null pointer
// and is ignored, and a tab that uses qryResult is skipped because the base window opens that one.
void InsuredTabsWindow::OpenTab(int tab, DbQuery& q, const TReportSql& r) {
    TGridQuery* rows = rows_.value(tab);
    if (!rows || rows == qryResult) return;
    // The query borrows the connection of the running query for this one Open and drops it right
    // after, so the tab keeps its rows without staying tied to the run's connection.
    rows->SetConnection(q.connection());
    rows->SetSql(r.sql);
    rows->SetParams(r.binds);
    rows->Open();
    rows->SetConnection(nullptr);
}

// Both ends are inclusive, and a range beyond the last tab is cut short. The tab on qryResult is
// left alone; callers that want it closed as well use CloseResult.
void InsuredTabsWindow::CloseTabs(int from, int to) {
    for (int i = from; i <= to && i < rows_.size(); ++i)
        if (rows_[i] != qryResult) rows_[i]->Close();
}

int InsuredTabsWindow::ActiveTab() const { return Tabs->currentIndex(); }

// Setting the index that is already current emits no signal, so TabChanged is called directly in
// that case. Either way the grid, filter and buttons are brought in line.
void InsuredTabsWindow::SetActiveTab(int tab) {
    if (Tabs->currentIndex() != tab) Tabs->setCurrentIndex(tab);
    else TabChanged();
}

// Makes the chosen tab's grid the one that shared features act on: the grid pointer, the filter
// and the agent are all moved to it. Code that works through grid therefore means the tab in view.
void InsuredTabsWindow::TabChanged() {
    const int t = ActiveTab();
    // Catches -1 from an empty tab widget and the signal that arrives during AddTab before the
    // grid has been appended.
    if (t < 0 || t >= grids_.size()) return;
    grid = grids_[t];
    if (filter) filter->setDbGridEh(grid);
    if (agent) agent->setSource(grid);
    // The base window's footer belongs to the first grid. The other grids received footers of
    // their own in AddTab, so the base one is hidden for them.
    footer->setVisible(t == 0);
    RefreshButtons();
}

// Looks at the active tab's query, not at the main result: print and settings are enabled when
// that query is open and has at least one row. Without a current tab the lookup gives null and the
// buttons go off.
void InsuredTabsWindow::RefreshButtons() {
    const int t = ActiveTab();
    TGridQuery* rows = rows_.value(t);
    const bool on = rows && rows->Active() && !rows->IsEmpty();
    for (QPushButton* b : {BtnPrint, BtnTSDY, btnShow})
        if (b) b->setEnabled(on);
    // Must follow the loop, which would otherwise enable printing again for the tab that is
    // excluded from it.
    if (t == unprintedTab_) BtnPrint->setEnabled(false);
}

// ---------------------------------------------------------------- 医保病人结算报表

namespace {

// the eleven money columns in their order
QList<TReportColumn> ybElevenMoney() {
    // The field numbers do not run in sequence: 12 to 15 stand between 07 and 08. A column's
    // position therefore cannot be worked out from its number.
    return {{QStringLiteral("GHKS03"), QStringLiteral("个人自付"), 80, ybKMoney},
            {QStringLiteral("GHKS04"), QStringLiteral("医保个人账户"), 90, ybKMoney},
            {QStringLiteral("GHKS05"), QStringLiteral("医保统筹基金"), 90, ybKMoney},
            {QStringLiteral("GHKS06"), QStringLiteral("商保个人账户"), 90, ybKMoney},
            {QStringLiteral("GHKS07"), QStringLiteral("商保统筹基金"), 90, ybKMoney},
            {QStringLiteral("GHKS12"), QStringLiteral("商业保险支付"), 90, ybKMoney},
            {QStringLiteral("GHKS13"), QStringLiteral("商保基金支付"), 90, ybKMoney},
            {QStringLiteral("GHKS14"), QStringLiteral("保健基金支付"), 90, ybKMoney},
            {QStringLiteral("GHKS15"), QStringLiteral("公务员补助"), 80, ybKMoney},
            {QStringLiteral("GHKS08"), QStringLiteral("记账"), 70, ybKMoney},
            {QStringLiteral("GHKS09"), QStringLiteral("减免"), 70, ybKMoney}};
}

// The doctor flag changes the title of the ZWXM00 column and the visibility of GHKS99 on tab 1,
// nothing else. The window builds its tabs with false and FillLists corrects both once the setting
// is read, so a new dependency on the flag has to be added there as well.
QList<TReportColumn> ybDailyColumns(int tab, bool doctor) {
    const QString staff = doctor ? QStringLiteral("就诊医生") : QStringLiteral("操作员");
    const TReportColumn centre{QStringLiteral("GHRQ00"), QStringLiteral("医保中心"), 110};
    const TReportColumn total{QStringLiteral("XMHJ00"), QStringLiteral("合计金额"), 90, ybKMoney};
    const TReportColumn drug{QStringLiteral("GHKS10"), QStringLiteral("药品费"), 80, ybKMoney};
    const TReportColumn medical{QStringLiteral("GHKS11"), QStringLiteral("医疗费"), 80, ybKMoney};
    const TReportColumn blh{QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 100};
    const TReportColumn ybkh{QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 100};
    const TReportColumn name{QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70};
    const TReportColumn sex{QStringLiteral("BRXB00"), QStringLiteral("性别"), 40};
    QList<TReportColumn> c;
    switch (tab) {
    case 0:
        c << centre << total << ybElevenMoney() << TReportColumn{QStringLiteral("ZWXM00"), staff, 70} << drug << medical;
        break;
    case 1:
        c << centre << blh << ybkh << name << sex << TReportColumn{QStringLiteral("BRZTQK"), QStringLiteral("工作状态"), 60}
          << TReportColumn{QStringLiteral("TYDWMC"), QStringLiteral("单位名称"), 120} << total << ybElevenMoney()
          << TReportColumn{QStringLiteral("ZWXM00"), staff, 70}
          << TReportColumn{QStringLiteral("GHKS99"), QStringLiteral("结算日期"), 80, {}, doctor} << drug << medical;
        break;
    case 2:
        c << centre << total << ybElevenMoney() << drug << medical
          << TReportColumn{QStringLiteral("YBFY00"), QStringLiteral("医保小计"), 90, ybKMoney};
        break;
    case 3:
        c << centre << blh << ybkh << name << sex << total << ybElevenMoney() << drug << medical;
        break;
    case 4:
        // This tab uses other field names because ybInjuryTab reads the settlement view and not
        // the batch table. The query also sums JZJE00 and GFJE00, for which there is no column
        // here.
        c = {{QStringLiteral("YBMC00"), QStringLiteral("医保中心"), 110},
             {QStringLiteral("BRZJE0"), QStringLiteral("合计金额"), 90, ybKMoney},
             {QStringLiteral("ZFJE00"), QStringLiteral("个人自付"), 80, ybKMoney},
             {QStringLiteral("GRZHZF"), QStringLiteral("医保个人账户"), 90, ybKMoney},
             {QStringLiteral("TCJJZF"), QStringLiteral("医保统筹基金"), 90, ybKMoney},
             {QStringLiteral("SBGRZH"), QStringLiteral("商保个人账户"), 90, ybKMoney},
             {QStringLiteral("SBTCJJ"), QStringLiteral("商保统筹基金"), 90, ybKMoney},
             {QStringLiteral("SYBXZF"), QStringLiteral("商业保险支付"), 90, ybKMoney},
             {QStringLiteral("SBZFE0"), QStringLiteral("商保基金支付"), 90, ybKMoney},
             {QStringLiteral("BJZFE0"), QStringLiteral("保健基金支付"), 90, ybKMoney},
             {QStringLiteral("GWYBZ0"), QStringLiteral("公务员补助"), 80, ybKMoney}};
        break;
    default: {
        // The static text labels the footer row whose sums are set on the money columns below.
        c << TReportColumn{QStringLiteral("GHRQ00"), QStringLiteral("医保中心"), 110, {}, true, TColumnFooter::fvStaticText,
                           QStringLiteral("合 计")}
          << blh << ybkh << TReportColumn{QStringLiteral("JZDH00"), QStringLiteral("结账单号"), 100} << name
          << TReportColumn{QStringLiteral("TSBZMC"), QStringLiteral("特殊病种"), 90};
        QList<TReportColumn> money;
        // The columns are copied into a list of their own so that the sum footer can be set on
        // them; the shared definitions carry none, and the other tabs show them without.
        money << total << ybElevenMoney() << drug << medical;
        for (TReportColumn& m : money) m.footer = TColumnFooter::fvSum;
        c << money;
    }
    }
    return c;
}

// the shown total: with the commercial insurance's fund amounts unless SF_GRZFSFBHSB says otherwise
bool ybWithFunds() {
    // An empty setting counts as Y. Another value, such as N, makes the two helpers below subtract
    // GHKS06 and GHKS07 from the total.
    const QString v = LoadedParameters.SF_GRZFSFBHSB.trimmed().toUpper();
    return v.isEmpty() || v == u"Y";
}
// Example: a row with XMHJ00 100, GHKS06 10 and GHKS07 20 adds 100 to the shown total, or 70 when
// the funds are left out. Coalesce keeps one null amount from turning the whole difference null.
QString ybSummedTotal() {
    return ybWithFunds() ? QStringLiteral("sum(coalesce(a.XMHJ00, 0))")
                         : QStringLiteral("sum(coalesce(a.XMHJ00, 0) - coalesce(a.GHKS06, 0) - coalesce(a.GHKS07, 0))");
}
// The same rule as ybSummedTotal for a query that does not group. The two have to stay in step, or
// the detail tab stops matching the summed ones.
QString ybRowTotal() {
    return ybWithFunds() ? QStringLiteral("coalesce(a.XMHJ00, 0)")
                         : QStringLiteral("coalesce(a.XMHJ00, 0) - coalesce(a.GHKS06, 0) - coalesce(a.GHKS07, 0)");
}

// Returns a piece of a select list that begins with a comma, so at least one column must stand
// before it. With items set it also sums GHKS16 to GHKS37, which feed the columns that
// InvoiceItemColumns shows.
QString ybDailySums(bool items) {
    QString s;
    // A single arg call replaces both occurrences of %1, so the alias equals the source field and
    // the grid columns find their data by that name.
    for (const char* f : {"GHKS03", "GHKS04", "GHKS05", "GHKS06", "GHKS07", "GHKS08", "GHKS09", "GHKS12", "GHKS13", "GHKS14", "GHKS15"})
        s += QStringLiteral(", sum(coalesce(a.%1, 0)) as %1").arg(QLatin1String(f));
    s += QStringLiteral(", ") + ybSummedTotal() + QStringLiteral(" as XMHJ00");
    // GHKS11 is not read from the table but derived: 100 in XMHJ00 and 30 in GHKS10 give 70. It
    // starts from the full XMHJ00 even when the shown total leaves the funds out.
    s += QStringLiteral(", sum(coalesce(a.GHKS10, 0)) as GHKS10, sum(coalesce(a.XMHJ00, 0)) - sum(coalesce(a.GHKS10, 0)) as GHKS11");
    if (items)
        for (int n = 16; n <= 37; ++n) s += QStringLiteral(", sum(coalesce(a.GHKS%1, 0)) as GHKS%1").arg(n);
    return s;
}

// Tabs 0 to 3 read the batch of the first procedure with different grouping. The default branch is
// tab 5 and expects the batch of the second procedure. The batch id is bound in each case under
// the same name.
TReportSql ybDailyTab(int tab, qint64 batch, bool doctor) {
    TReportSql r;
    r.binds.append({QStringLiteral("lvID0000"), batch});
    // On the batch's total row, marked by 合计 in GHRQ00, the wrapped column comes out empty;
    // elsewhere it shows its value. The two-argument arg fills the expression and its alias in one
    // step.
    const QString blank = QStringLiteral("case when trim(a.GHRQ00) = '合计' then '' else %1 end as %2");
    switch (tab) {
    case 0:
        // One row per centre and staff member. Rows with a zero or null XMHJ00 are dropped, and
        // the left join keeps amounts whose staff number has no match.
        r.sql = QStringLiteral("select a.GHRQ00, y.ZWXM00") + ybDailySums(false) +
                QStringLiteral(" from BM_GHKSTJ a left join BM_YGBM00 y on y.YGBH00 = a.GHKS02"
                               " where a.ID0000 = :lvID0000 and coalesce(a.XMHJ00, 0) <> 0 group by a.GHRQ00, y.ZWXM00"
                               "\n order by a.GHRQ00");
        break;
    case 1:
        // One row per centre, patient and staff member, split further by GHKS99 in doctor mode.
        // There the order by ends in position 7, which is BRZTQK: GHRQ00, BRBLH0, YBKH00, BRXM00,
        // BRXB00, ZWXM00, BRZTQK. A column inserted before it changes the sort without an error.
        r.sql = QStringLiteral("select a.GHRQ00, ") + blank.arg(QStringLiteral("b.BRBLH0"), QStringLiteral("BRBLH0")) +
                QStringLiteral(", b.YBKH00, ") + blank.arg(QStringLiteral("b.BRXM00"), QStringLiteral("BRXM00")) + QStringLiteral(", ") +
                blank.arg(QStringLiteral("b.BRXB00"), QStringLiteral("BRXB00")) + QStringLiteral(", ") +
                blank.arg(QStringLiteral("y.ZWXM00"), QStringLiteral("ZWXM00")) + QStringLiteral(", b.BRZTQK, b.TYDWMC") +
                (doctor ? QStringLiteral(", a.GHKS99") : QString()) + ybDailySums(true) +
                QStringLiteral(" from BM_GHKSTJ a left join bm_brxxb0 b on b.BRID00 = a.GHKS01"
                               " left join BM_YGBM00 y on y.YGBH00 = a.GHKS02 where a.ID0000 = :lvID0000"
                               " group by a.GHRQ00, b.BRBLH0, b.YBKH00, b.BRXM00, b.BRXB00, y.ZWXM00, b.BRZTQK, b.TYDWMC") +
                (doctor ? QStringLiteral(", a.GHKS99\n order by a.GHRQ00, a.GHKS99, 7") : QStringLiteral("\n order by a.GHRQ00"));
        break;
    case 2:
        // YBFY00 is the shown total less GHKS03, so it follows the funds setting too. With XMHJ00
        // 100, GHKS03 25, GHKS06 10 and GHKS07 5 it is 75, or 60 when the funds are left out.
        r.sql = QStringLiteral("select a.GHRQ00") + ybDailySums(false) + QStringLiteral(", ") + ybSummedTotal() +
                QStringLiteral(" - sum(coalesce(a.GHKS03, 0)) as YBFY00 from BM_GHKSTJ a where a.ID0000 = :lvID0000"
                               " group by a.GHRQ00\n order by a.GHRQ00");
        break;
    case 3:
        // Like tab 1 but without the staff member, so a patient served by several of them has one
        // row per centre.
        r.sql = QStringLiteral("select a.GHRQ00, ") + blank.arg(QStringLiteral("b.BRBLH0"), QStringLiteral("BRBLH0")) +
                QStringLiteral(", b.YBKH00, ") + blank.arg(QStringLiteral("b.BRXM00"), QStringLiteral("BRXM00")) + QStringLiteral(", ") +
                blank.arg(QStringLiteral("b.BRXB00"), QStringLiteral("BRXB00")) + ybDailySums(true) +
                QStringLiteral(" from BM_GHKSTJ a left join bm_brxxb0 b on b.BRID00 = a.GHKS01 where a.ID0000 = :lvID0000"
                               " group by a.GHRQ00, b.BRBLH0, b.YBKH00, b.BRXM00, b.BRXB00\n order by a.GHRQ00");
        break;
    default: {
        // Lists the batch rows ungrouped. The subselect takes the entry with the lowest JLID00, so
        // a settlement with several special diseases still gives one row. The exists test limits
        // the list to patients whose category is in IC_YBBRLB without multiplying rows as a join
        // could, and it also drops batch rows that have no patient. FeeListPrint reads BRID00 and
        // JZDH00 from this result.
        r.sql = QStringLiteral(
                    "select a.GHRQ00, b.BRBLH0, b.YBKH00, a.GHKS99::numeric(14) as JZDH00, a.GHKS01::numeric(12) as BRID00, b.BRXM00,"
                    " (select t.MC0000 from XT_YBTSBZ x join BM_TSBZB0 t on t.BH0000 = x.TSBZBH"
                    "   where x.BRID00 = a.GHKS01 and x.DJH000 = a.GHKS99 order by x.JLID00 limit 1) as TSBZMC,"
                    " a.GHKS03, a.GHKS04, a.GHKS05, a.GHKS06, a.GHKS07, a.GHKS08, a.GHKS09, ") +
                ybRowTotal() +
                QStringLiteral(" as XMHJ00, coalesce(a.GHKS10, 0) as GHKS10, coalesce(a.XMHJ00, 0) - coalesce(a.GHKS10, 0) as GHKS11,"
                               " a.GHKS12, a.GHKS13, a.GHKS14, a.GHKS15"
                               " from BM_GHKSTJ a left join bm_brxxb0 b on b.BRID00 = a.GHKS01"
                               " where a.ID0000 = :lvID0000 and exists (select 1 from IC_YBBRLB c where c.YBLB00 = b.YBLB00"
                               " and c.FBBH00 = b.FBBH00)\n order by a.GHKS01, a.GHRQ00");
    }
    }
    return r;
}

// the work-injury and maternity settlements per centre and their total, read from the settlements
TReportSql ybInjuryTab(const TfrmZYSF_YBBRJS_RBB000& w) {
    const TReportPeriod p = w.Period();
    // Holds everything from the from clause on and is used twice below, once per half of the
    // union. The conditions appended to it therefore apply to the centre rows and the total alike,
    // and each bind is added once under its name.
    QString where = QStringLiteral(
        " from VW_SF_YBJSMX A join BM_YGBM00 E on E.YGBH00 = A.JZY000 join SF_BRXXB0 B on B.GHID00 = A.MZID00"
        " left join bm_ybbrlb F on F.FBBH00 = A.FBBH00 and F.YBBRLB = A.YBBRLB and F.YBZXLB = A.YBZXLB"
        " where B.BXLB00 in ('生育', '工伤') and A.JZRQ00 between :d1 and :d2"
        " and A.JZRQ00 || A.JZSJ00 between :t1 and :t2");
    TReportSql r;
    // d1 and d2 limit the days; t1 and t2 compare date and time joined into one text. A period
    // that starts on day 5 at 08:00 thus loses that day's earlier settlements, which the date test
    // alone would keep.
    r.binds = {{QStringLiteral("d1"), p.fromDate}, {QStringLiteral("d2"), p.toDate},
               {QStringLiteral("t1"), p.fromDate + p.fromTime}, {QStringLiteral("t2"), p.toDate + p.toTime}};
    // From here on a value that stands for "all" adds no condition: -1 for the category, empty for
    // the operator, 0 for the centre and the hospital. Condition and bind are added together so
    // that neither is left without the other.
    if (w.CategoryValue() != u"-1") {
        where += QStringLiteral(" and A.YBBRLB = :lb");
        r.binds.append({QStringLiteral("lb"), w.CategoryValue()});
    }
    if (!w.OperatorText().trimmed().isEmpty()) {
        where += QStringLiteral(" and E.ZWXM00 = :czy");
        r.binds.append({QStringLiteral("czy"), w.OperatorText().trimmed()});
    }
    if (w.CentreValue() != u"0") {
        where += QStringLiteral(" and A.YBMC00 = :zx");
        r.binds.append({QStringLiteral("zx"), w.CentreValue()});
    }
    if (w.HospitalValue() != u"0") {
        // the hospital id as the department table holds it, blank-padded to its width
        where += QStringLiteral(" and A.CZYKS0 in (select BMBH00 from BM_BMBM00 where rpad(YYID00, 6) = :yy)");
        r.binds.append({QStringLiteral("yy"), PadRight(w.HospitalValue(), 6)});
    }
    const QString sums = QStringLiteral(
        "sum(A.ZFJE00) as ZFJE00, sum(A.JZJE00) as JZJE00, sum(A.GRZHZF) as GRZHZF, sum(A.TCJJZF) as TCJJZF,"
        " sum(A.SBGRZH) as SBGRZH, sum(A.SBTCJJ) as SBTCJJ, sum(A.GFJE00) as GFJE00, sum(A.SYBXZF) as SYBXZF,"
        " sum(A.BRZJE0) as BRZJE0, sum(A.SBZFE0) as SBZFE0, sum(A.BJZFE0) as BJZFE0, sum(A.GWYBZ0) as GWYBZ0");
    // The total half has no group by and would return a row of nulls even without settlements.
    // Having count(*) > 0 removes it, so an empty period gives an empty tab and its buttons stay
    // off. The union is wrapped in a subselect because the sort uses an expression, which
    // PostgreSQL does not accept directly on a union; the expression puts the total last.
    r.sql = QStringLiteral("select * from (select A.YBMC00, ") + sums + where +
            QStringLiteral(" group by A.YBMC00 union all select '合计', ") + sums + where +
            QStringLiteral(" having count(*) > 0) X\n order by case when YBMC00 = '合计' then 1 else 0 end, YBMC00");
    return r;
}

}  // namespace

// Called while the window is still being constructed, so self may be captured by the callbacks but
// not dereferenced here. The members they use exist by the time a run starts. The same holds for
// the other declaration functions.
TReportSpec insuredDailyDeclaration(TfrmZYSF_YBBRJS_RBB000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_YBBRJS_RBB000");
    s.caption = QStringLiteral("医保病人结算报表");
    s.rule = TPeriodRule::S;
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.printCaption = QStringLiteral("打印(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    s.writesResults = true;
    s.gridName = QStringLiteral("DBGridEh1");
    s.columns = ybDailyColumns(0, false);
    // Runs both procedures on the run's query, stores their batch ids in the window and returns
    // the select for tab 0. The other callbacks depend on those ids and on DoctorMode giving the
    // same answer as here.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // Both procedures take the same parameters, so they are built in one place and cover the
        // same period, operator, centre, category and hospital.
        const auto call = [&](const QString& name) {
            StoredProc proc = ybPeriodProc(name, w.Period(), true);
            proc.In(QStringLiteral("AS_CZYXM0"), ybOperatorValue(w))
                .In(QStringLiteral("AS_YBZXMC"), self->CentreValue())
                .In(QStringLiteral("AS_TJBZ00"), QStringLiteral("0"))
                .Out(QStringLiteral("AD_ID0000"))
                .In(QStringLiteral("AS_SFRQYS"), self->DoctorMode() ? QStringLiteral("Y") : QStringLiteral("N"))
                .In(QStringLiteral("as_BRYBZX"), self->CategoryValue())
                .Messages()
                .In(QStringLiteral("as_YYID00"), self->HospitalValue());
            dm().ExecProcIn(q, proc);
            return proc;
        };
        StoredProc first = call(QStringLiteral("SP_SF_MZSRYB_RBB000"));
        // Without the first batch there is nothing to list: the message goes to the window, no
        // query is returned and the second procedure is not called.
        if (first.Failed()) {
            w.Fail(QStringLiteral("门诊医保病人结算报表统计失败!"), first.YHMSG0(), first.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = first.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // Cleared before the second call, so that after a failure neither alsoRead nor discard
        // picks up the batch of an earlier run.
        self->detailBatch_ = 0;
        // the sixth tab's procedure in the same run; its failure keeps that tab closed
        StoredProc second = call(QStringLiteral("SP_SF_MZSRYB_JZBRMX"));
        // The two message texts are parked in a window property and shown by afterRun, so this
        // failure does not stop the first five tabs. Success clears the property, otherwise an old
        // message would appear again.
        if (second.Failed()) self->setProperty("kvDetailFailure", QStringList{second.YHMSG0(), second.SYSMSG()});
        else {
            self->detailBatch_ = second.Value(QStringLiteral("AD_ID0000")).toLongLong();
            self->setProperty("kvDetailFailure", QVariant());
        }
        return ybDailyTab(0, self->batch_, self->DoctorMode());
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        // Tabs 1 to 3 regroup the batch that tab 0 shows, so they need no further procedure call.
        // Tab 4 does not depend on a batch at all.
        for (int t = 1; t <= 3; ++t) self->OpenTab(t, q, ybDailyTab(t, self->batch_, self->DoctorMode()));
        self->OpenTab(4, q, ybInjuryTab(*self));
        // Tab 5 has its own batch. When there is none the tab is closed, so it cannot keep rows
        // from an earlier run.
        if (self->detailBatch_ > 0) self->OpenTab(5, q, ybDailyTab(5, self->detailBatch_, false));
        else self->TabRows(5)->Close();
    };
    // Both batches lie in the same table under different ids, and an id of 0 is skipped by
    // ybDeleteBatch.
    s.discard = [self](ReportWindow&, DbQuery& q) {
        ybDeleteBatch(q, QStringLiteral("BM_GHKSTJ"), self->batch_);
        ybDeleteBatch(q, QStringLiteral("BM_GHKSTJ"), self->detailBatch_);
    };
    s.afterRun = [self](ReportWindow&) {
        // Has to come after alsoRead, because the method scans the loaded rows of tabs 1 and 3 to
        // decide which item columns to show.
        self->InvoiceItemColumns(1);
        self->InvoiceItemColumns(3);
        const QStringList f = self->property("kvDetailFailure").toStringList();
        // Two strings in the property mean that the second procedure failed. A cleared property
        // converts to an empty list and shows nothing.
        if (f.size() == 2) ShowDetailMessage(QStringLiteral("门诊医保病人结算报表统计失败!"), f[0], f[1]);
        self->RefreshButtons();
    };
    s.listTitle = [self](const ReportWindow&) {
        return self->HospitalPart() + (self->ActiveTab() == 4 ? QStringLiteral("门诊工伤生育病人结算统计表")
                                                              : QStringLiteral("门诊医保病人结算统计表"));
    };
    // The titles are indexed by tab and must keep the order of the AddTab calls. The index is
    // clamped, so -1 for no tab takes the first title.
    s.specialTitle = [self](const ReportWindow&) {
        static const char* titles[] = {"门诊医保病人结算汇总统计表", "门诊医保病人结算明细统计表", "门诊医保病人结算医保分中心统计表",
                                       "门诊医保病人结算病人信息统计表", "门诊医保病人结算工伤生育统计表", "门诊医保病人结算结账明细表"};
        return self->HospitalPart() + QString::fromUtf8(titles[qBound(0, self->ActiveTab(), 5)]);
    };
    s.specialNote = [self](const ReportWindow&) {
        const int t = self->ActiveTab();
        return ybFooterNote(t == 1   ? QStringLiteral("制单:______    审核:______   制表时间:")
                          : t == 2 ? QStringLiteral("制单:______  审核:______   制表时间:")
                                   : QStringLiteral("制单:______   审核:______   制表时间:"));
    };
    return s;
}

// The combos and btnPrintList are created before the tabs, because adding the first tab emits
// currentChanged and this window's TabChanged touches btnPrintList.
TfrmZYSF_YBBRJS_RBB000::TfrmZYSF_YBBRJS_RBB000(QMdiArea* area) : InsuredTabsWindow(insuredDailyDeclaration(this), area) {
    edYBZXMC = ybNamed(new QComboBox(this), QStringLiteral("edYBZXMC"));
    edbrlbmc = ybNamed(new QComboBox(this), QStringLiteral("edbrlbmc"));
    edYYJC00h = ybNamed(new QComboBox(this), QStringLiteral("edYYJC00"));
    for (QComboBox* c : {edYBZXMC, edbrlbmc, edYYJC00h}) c->setMinimumContentsLength(10);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医保中心"), this));
    ExtraRow()->addWidget(edYBZXMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人类别"), this));
    ExtraRow()->addWidget(edbrlbmc);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医院简称"), this));
    ExtraRow()->addWidget(edYYJC00h);
    btnPrintList = ybNamed(new QPushButton(QStringLiteral("打印清单"), this), QStringLiteral("btnPrintList"));
    ExtraRow()->addWidget(btnPrintList);
    ExtraRow()->addStretch();
    static const char* captions[] = {"显示汇总信息(&H) ", "显示明细信息(&M) ", "显示医保分中心信息(&Y)", "按病人信息显示(&B)",
                                     "其中:工伤生育信息(&G)", "病人结算汇总表"};
    // The last argument turns title sorting on for the first five tabs and off for the settlement
    // details.
    for (int t = 0; t < 6; ++t)
        AddTab(QString::fromUtf8(captions[t]), QStringLiteral("DBGridEh%1").arg(t + 1), ybDailyColumns(t, false), t < 5);
    // The column counts are taken before the item columns are appended. InvoiceItemColumns uses
    // them as the index of the first item column, so these lines cannot move below the loop.
    designedColumns_[0] = TabGrid(1)->ColumnCount();
    designedColumns_[1] = TabGrid(3)->ColumnCount();
    // Appends 22 hidden columns, GHKS16 to GHKS37, to tabs 1 and 3. Their order matters: field n
    // stands at the designed count plus n - 16.
    for (int t : {1, 3})
        for (int n = 16; n <= 37; ++n) TabGrid(t)->AddColumn(QStringLiteral("GHKS%1").arg(n), QString(), 80)->SetVisible(false);
    connect(edYBZXMC, &QComboBox::currentIndexChanged, this, [this] { FillCategories(); });
    // A new hospital closes the main result and tabs 1 to 4. Tab 5 is outside the range and keeps
    // its rows.
    connect(edYYJC00h, &QComboBox::currentIndexChanged, this, [this] {
        CloseResult();
        CloseTabs(1, 4);
    });
    // a changed period closes the first five tabs; the settlements' tab stays
    for (QWidget* e : std::initializer_list<QWidget*>{edFromDate, edToDate, edFromTime, edToTime})
        if (e) connect(e, SIGNAL(editingFinished()), this, SLOT(update()));
    connect(edFromDate, &QDateEdit::dateChanged, this, [this] { CloseTabs(1, 4); });
    connect(edToDate, &QDateEdit::dateChanged, this, [this] { CloseTabs(1, 4); });
    connect(edFromTime, &QTimeEdit::timeChanged, this, [this] { CloseTabs(1, 4); });
    connect(edToTime, &QTimeEdit::timeChanged, this, [this] { CloseTabs(1, 4); });
    connect(btnPrintList, &QPushButton::clicked, this, [this] { PrintFeeList(); });
    // Installed on the application and not on one grid, so wheel events pass through eventFilter
    // before a grid or its viewport handles them. Qt drops the filter by itself when the window is
    // destroyed.
    qApp->installEventFilter(this);
    unprintedTab_ = 5;  // the settlements print their fee lists, not the list
    // Applies unprintedTab_ and the button states, which the signal during the first AddTab came
    // too early for.
    TabChanged();
}

// Turns the mouse wheel over a grid into a move of the current row. One event moves one row
// whatever its angle: a delta of -120 and one of -240 both send a single Down key. Events that are
// not for a grid go on to the base class.
bool TfrmZYSF_YBBRJS_RBB000::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        TDBGridEh* g = qobject_cast<TDBGridEh*>(watched);
        // Wheel events normally reach the viewport, a child of the grid, so the parent is tried
        // when the object itself is no grid.
        if (!g && watched->parent()) g = qobject_cast<TDBGridEh*>(watched->parent());  // its viewport
        if (g) {
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta != 0) {
                const int key = delta < 0 ? Qt::Key_Down : Qt::Key_Up;
                // The key events are posted and not sent, so they are handled after this event is
                // done. Qt takes ownership of posted events, which is why they are created with
                // new and not deleted here.
                QCoreApplication::postEvent(g, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
                QCoreApplication::postEvent(g, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
            }
            // Returned for a delta of 0 as well, for example on a sideways scroll, so the grid's
            // own wheel scrolling never runs beside the key events.
            return true;
        }
    }
    return InsuredTabsWindow::eventFilter(watched, event);
}

// Read from the loaded parameters at each call. It decides the procedures' AS_SFRQYS value, the
// grouping of tab 1 and the column titles, which have to agree within a run.
bool TfrmZYSF_YBBRJS_RBB000::DoctorMode() const { return LoadedParameters.SF_YBJSRBBZJYS.trimmed().toUpper() == u"Y"; }

// Fills the combos and applies the settings that shape the tabs. The constructor leaves this out,
// so a window is ready for use after this call.
void TfrmZYSF_YBBRJS_RBB000::FillLists() {
    ybFillHospitals(edYYJC00h, QStringLiteral("全部"), true);
    {
        // Without the block, clearing and filling this combo would run FillCategories, and so a
        // query on the same shared qryCmd that is being read here. The categories are filled once,
        // after this block.
        const QSignalBlocker b(edYBZXMC);
        edYBZXMC->clear();
        edYBZXMC->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select YBMC00, YBZXLB from ic_ybbrlb where yblb00 <> '0' order by PXH000, YBLB00, FBBH00"));
        q.Open();
        for (; !q.Eof(); q.Next()) edYBZXMC->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        q.Close();
        edYBZXMC->setCurrentIndex(0);
    }
    FillCategories();
    // the work-injury and maternity tab at its site only
    QString firstHospital;
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select YYID00 from XT_YYXX00 order by YYID00 limit 1"));
    q.Open();
    if (!q.IsEmpty()) firstHospital = q.Field(0).AsString().trimmed();
    q.Close();
    const QString site = GetCS(QStringLiteral("WorkInjuryMaternitySiteCode"), QString()).trimmed();
    // Tab 4 appears when the configured site code equals the first hospital id in YYID00 order.
    // With an empty setting, or without hospitals, it stays hidden; its index remains valid, so
    // the other tabs keep their numbers.
    Tabs->setTabVisible(4, !site.isEmpty() && site == firstHospital);
    const bool doctor = DoctorMode();
    for (int t : {0, 1}) {
        TDBGridEh* g = TabGrid(t);
        // The columns were built for the operator reading, so the titles are set here in both
        // directions. A missing column gives no object and is passed over.
        if (TColumnEh* c = g->Columns(FindGridColumnIndex(g, QStringLiteral("ZWXM00"))))
            c->SetTitle(doctor ? QStringLiteral("就诊医生") : QStringLiteral("操作员"));
    }
    if (TColumnEh* c = TabGrid(1)->Columns(FindGridColumnIndex(TabGrid(1), QStringLiteral("GHKS99")))) c->SetVisible(doctor);
    Tabs->setCurrentIndex(0);
}

// The category list depends on the centre's YBZXLB code, held as the combo's item data. Without a
// centre there is just the "all" entry with value -1.
void TfrmZYSF_YBBRJS_RBB000::FillCategories() {
    const QSignalBlocker b(edbrlbmc);
    edbrlbmc->clear();
    const QString centre = edYBZXMC->currentData().toString();
    if (centre.isEmpty() || centre == u"-1") {
        edbrlbmc->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
    } else {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select BRLBMC, ybbrlb from bm_ybbrlb where ybzxlb = :zx order by ybbrlb"));
        q.Bind(QStringLiteral("zx"), centre);
        q.Open();
        QList<QPair<QString, QString>> rows;
        for (; !q.Eof(); q.Next()) rows.append({q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed()});
        q.Close();
        // A centre with exactly one category gets no "all" entry, so that category is chosen at
        // once. Three rows give four entries, and none leaves "all" alone.
        if (rows.size() != 1) edbrlbmc->addItem(QStringLiteral("全部"), QStringLiteral("-1"));
        for (const auto& [t, v] : rows) edbrlbmc->addItem(t, v);
    }
    edbrlbmc->setCurrentIndex(0);
}

QString TfrmZYSF_YBBRJS_RBB000::HospitalPart() const { return ybHospitalPart(edYYJC00h); }
// An empty combo has no data and counts as all hospitals, the value 0 that the procedures and
// ybInjuryTab expect.
QString TfrmZYSF_YBBRJS_RBB000::HospitalValue() const {
    const QString v = edYYJC00h->currentData().toString().trimmed();
    return v.isEmpty() ? QStringLiteral("0") : v;
}
// Returns the centre's name, not its code: the code in the item data serves FillCategories, while
// ybInjuryTab compares this value with YBMC00. All centres, or an empty text, become 0.
QString TfrmZYSF_YBBRJS_RBB000::CentreValue() const {
    return edYBZXMC->currentData().toString() == u"-1" || edYBZXMC->currentText().trimmed().isEmpty()
               ? QStringLiteral("0")
               : edYBZXMC->currentText().trimmed();
}
// Here -1 stands for all categories, unlike the 0 used for centre and hospital.
QString TfrmZYSF_YBBRJS_RBB000::CategoryValue() const {
    const QString v = edbrlbmc->currentData().toString().trimmed();
    return v.isEmpty() ? QStringLiteral("-1") : v;
}

// The invoice-item columns after the designed ones: one for every item that is not 0 on any row
// (compared exactly), built anew at each query.
void TfrmZYSF_YBBRJS_RBB000::InvoiceItemColumns(int tab) {
    // Starts by hiding the item columns from the designed count on, so that columns shown for an
    // earlier query do not remain when this one has no such items or the setting is off.
    TDBGridEh* g = TabGrid(tab);
    TGridQuery* rows = TabRows(tab);
    const int designed = designedColumns_[tab == 1 ? 0 : 1];
    for (int i = designed; i < g->ColumnCount(); ++i) g->Columns(i)->SetVisible(false);
    // The setting chooses between two views of the same charges: the pair GHKS10 and GHKS11, or
    // the single invoice items. The pair is hidden whenever the items are on.
    const bool items = GetCS(QStringLiteral("SF_YBJSBBXSFPMX"), QStringLiteral("N")).trimmed().toUpper() == u"Y";
    for (const char* f : {"GHKS10", "GHKS11"})
        if (TColumnEh* c = g->Columns(FindGridColumnIndex(g, QString::fromLatin1(f)))) c->SetVisible(!items);
    if (!items || !rows->Active()) return;
    // Item ids 1 to 22 correspond to the fields GHKS16 to GHKS37, an offset of 15.
    QMap<int, QString> names;
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select fpxmid, xmmc00 from BM_FPXM00 where fpxmid between 1 and 22"));
    q.Open();
    for (; !q.Eof(); q.Next()) names.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
    q.Close();
    // the item columns stand hidden after the designed ones, in item order
    for (int n = 16; n <= 37; ++n) {
        const QString field = QStringLiteral("GHKS%1").arg(n);
        // A field that is not in the result gives a negative index. The loop below is then not
        // entered and the column stays hidden.
        const int f = rows->FieldIndex(field);
        bool nonZero = false;
        // Stops at the first amount that is not zero. The text is parsed as Money and not as a
        // floating-point number, so even the smallest amount counts.
        for (int r = 0; f >= 0 && r < rows->RecordCount() && !nonZero; ++r)
            nonZero = !Money::fromDbText(rows->Field(r, f).AsString()).isZero();
        // Example: n = 20 is the fifth item column, at designed + 4, and takes the name of item 5.
        // The formula holds as long as the constructor appends the columns in this order.
        TColumnEh* c = g->Columns(designed + n - 16);
        if (!c) continue;
        c->SetTitle(names.value(n - 15));
        c->SetVisible(nonZero);
    }
}

// Adds the fee-list button to the shared handling: it is enabled on tab 5, the one place
// FeeListPrint works from.
void TfrmZYSF_YBBRJS_RBB000::TabChanged() {
    InsuredTabsWindow::TabChanged();
    btnPrintList->setEnabled(ActiveTab() == 5);
}

// Prepares the fee list of the current settlement without printing it. The result is null when
// another tab is active or tab 5 has no rows, and callers have to test for that.
std::unique_ptr<TDayListPrint> TfrmZYSF_YBBRJS_RBB000::FeeListPrint() const {
    if (ActiveTab() != 5) return nullptr;
    TGridQuery* rows = TabRows(5);
    if (!rows->Active() || rows->IsEmpty()) return nullptr;
    // The grid may have no current row; -1 then becomes row 0. The upper bound is valid because an
    // empty result has already returned.
    const int r = qBound(0, TabGrid(5)->Row(), rows->RecordCount() - 1);
    const auto value = [&](const char* f) { return rows->Field(r, rows->FieldIndex(QString::fromLatin1(f))).AsString().trimmed(); };
    auto p = std::make_unique<TDayListPrint>();
    // The template is keyed by two ids of the row. BRID00, which the query takes from GHKS01, is
    // passed as MZID00.
    MakeDayListTemplatePrint(*p, DayListTemplateKind::Invoice,
                             {{QStringLiteral("MZID00"), value("BRID00").toLongLong()}, {QStringLiteral("JZDH00"), value("JZDH00").toLongLong()}});
    p->direct = false;  // looked at in the preview first
    return p;
}

void TfrmZYSF_YBBRJS_RBB000::PrintFeeList() {
    if (auto p = FeeListPrint()) OutputDayListPrint(*p);
}

// ---------------------------------------------------------------- 门诊医保病人报表

namespace {

// The tabs show nearly the same amounts, but in a different order and under slightly different
// titles, so each list is written out. The field names are the aliases of ybClassSums.
QList<TReportColumn> ybClassColumns(int tab) {
    const auto m = [](const char* f, const char* t) { return TReportColumn{QString::fromLatin1(f), QString::fromUtf8(t), 90, ybKMoneyNew}; };
    const TReportColumn centre{QStringLiteral("GHRQ00"), QStringLiteral("医保中心"), 110};
    switch (tab) {
    case 0:
        return {centre, {QStringLiteral("MRN000"), QStringLiteral("病案号"), 90}, {QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 100},
                {QStringLiteral("BRXM00"), QStringLiteral("病人姓名"), 70}, {QStringLiteral("BRXB00"), QStringLiteral("性别"), 40},
                {QStringLiteral("BMMC00"), QStringLiteral("病区名称"), 100}, m("XMHJ00", "合计"), m("ZFJE00", "自付金额"),
                m("GRZHZF", "个人帐户支付"), m("TCJJZF", "统筹基金支付支付"), m("SBGRZH", "商保个人帐户"), m("SBTCJJ", "商保统筹基金"),
                m("JJZFE0", "保健基金支付"), m("SYBXZF", "商业保险"), m("SBZFE0", "商保支付"), m("BJZFE0", "保健支付"),
                m("JZJE00", "记账金额"), m("GFJE00", "减免金额"), {QStringLiteral("ZWXM00"), QStringLiteral("操作员"), 70}};
    case 1:
        return {{QStringLiteral("BEIZHU"), QStringLiteral("中心类别"), 90}, centre, m("XMHJ00", "合计"), m("YBXJ00", "医保小计"),
                m("ZFJE00", "个人自付"), m("GRZHZF", "个人帐户支付"), m("TCJJZF", "统筹基金支付"), m("SBGRZH", "商保个人帐户"),
                m("SBTCJJ", "商保统筹基金"), m("JJZFE0", "保健基金支付"), m("SYBXZF", "商业保险支付"), m("SBZFE0", "商保支付"),
                m("BJZFE0", "保健支付"), m("JZJE00", "记账金额"), m("GFJE00", "减免金额")};
    case 2:
        return {{QStringLiteral("BEIZHU"), QStringLiteral("医保类别"), 90}, centre, m("XMHJ00", "合计"), m("YBXJ00", "医保小计"),
                m("ZFJE00", "个人自付"), m("GRZHZF", "个人账户支付"), m("TCJJZF", "统筹基金支付"), m("SBGRZH", "商保个人帐户"),
                m("SBTCJJ", "商保统筹基金"), m("JZJE00", "记账金额"), m("GFJE00", "减免金额"), m("JJZFE0", "保健基金支付"),
                m("SYBXZF", "商业保险支付"), m("SBZFE0", "商保支付"), m("BJZFE0", "保健支付")};
    case 3:
        return {centre, m("XMHJ00", "合计"), m("YBXJ00", "医保小计"), m("ZFJE00", "个人自付"), m("GRZHZF", "个人帐户支付"),
                m("TCJJZF", "统筹基金支付"), m("SBGRZH", "商保个人帐户"), m("SBTCJJ", "商保统筹基金"), m("JZJE00", "记账金额"),
                m("GFJE00", "减免金额"), m("JJZFE0", "保健基金支付"), m("SYBXZF", "商业保险支付"), m("SBZFE0", "商保支付"),
                m("BJZFE0", "保健支付")};
    default:
        return {centre, m("XMHJ00", "合计"), m("YBXJ00", "医保小计"), m("ZFJE00", "个人自付"), m("GRZHZF", "个人帐户支付"),
                m("TCJJZF", "统筹基金支付"), m("SBGRZH", "商保个人帐户"), m("SBTCJJ", "商保统筹基金"), m("JJZFE0", "保健基金支付"),
                m("SYBXZF", "商业保险支付"), m("SBZFE0", "商保支付"), m("BJZFE0", "保健支付"), m("GFJE00", "减免金额"),
                m("JZJE00", "记账金额")};
    }
}

// Reads the same work table as the daily report, but its procedure fills the fields differently:
// GHKS10 is a department number here and not an amount, and GHKS13 to GHKS16 have other titles.
// The sums of the two reports cannot be exchanged. YBXJ00 is the total less GHKS03, so 100 and 25
// give 75.
QString ybClassSums() {
    return QStringLiteral(
        ", sum(coalesce(a.XMHJ00, 0)) as XMHJ00, sum(coalesce(a.XMHJ00, 0) - coalesce(a.GHKS03, 0)) as YBXJ00,"
        " sum(coalesce(a.GHKS03, 0)) as ZFJE00, sum(coalesce(a.GHKS04, 0)) as GRZHZF, sum(coalesce(a.GHKS05, 0)) as TCJJZF,"
        " sum(coalesce(a.GHKS06, 0)) as SBGRZH, sum(coalesce(a.GHKS07, 0)) as SBTCJJ, sum(coalesce(a.GHKS08, 0)) as JZJE00,"
        " sum(coalesce(a.GHKS09, 0)) as GFJE00, sum(coalesce(a.GHKS13, 0)) as JJZFE0, sum(coalesce(a.GHKS14, 0)) as SYBXZF,"
        " sum(coalesce(a.GHKS15, 0)) as SBZFE0, sum(coalesce(a.GHKS16, 0)) as BJZFE0");
}

// Tab 0 lists patients and tabs 1 to 4 sum by centre, each for its own set of GHKS99 classes. A
// ward of 0 means no restriction.
TReportSql ybClassTab(int tab, qint64 batch, int ward) {
    TReportSql r;
    r.binds.append({QStringLiteral("lvID0000"), batch});
    QString wardCondition;
    if (ward > 0) {
        wardCondition = QStringLiteral(" and a.GHKS10 = :lvWard");
        r.binds.append({QStringLiteral("lvWard"), ward});
    }
    if (tab == 0) {
        // Rows whose GHKS01 lies between -9 and -1 are excluded, and the inner join drops rows
        // without a patient, so this tab shows patients alone. The order is by class first, then
        // BEIZHU and centre.
        r.sql = QStringLiteral("select a.GHKS99, a.BEIZHU, a.GHRQ00, b.MRN000, b.YBKH00, b.BRXM00, b.BRXB00, d.BMMC00") + ybClassSums() +
                QStringLiteral(", y.ZWXM00 from BM_GHKSTJ a join bm_brxxb0 b on b.BRID00 = a.GHKS01"
                               " left join BM_YGBM00 y on y.YGBH00 = a.GHKS02 left join BM_BMBM00 d on d.BMBH00 = a.GHKS10"
                               " where a.ID0000 = :lvID0000 and a.GHKS01 not between -9 and -1") +
                wardCondition +
                QStringLiteral(" group by a.BEIZHU, a.GHRQ00, a.GHKS99, b.MRN000, b.YBKH00, b.BRXM00, b.BRXB00, d.BMMC00, y.ZWXM00"
                               "\n order by a.GHKS99, a.BEIZHU, a.GHRQ00");
        return r;
    }
    // Indexed by tab. The empty first entry keeps the index aligned, since tab 0 has already
    // returned; a tab above 4 has no entry.
    static const char* classes[] = {"", "(1, 2, 3, 10)", "(6, 7, 8)", "(4)", "(5)"};
    // GHKS99 and BEIZHU are part of the grouping, so a class and category keep their own rows.
    // Within them the case expression puts the 合计 row after the centres, wherever its text would
    // sort.
    r.sql = QStringLiteral("select a.GHKS99, a.BEIZHU, a.GHRQ00") + ybClassSums() +
            QStringLiteral(" from BM_GHKSTJ a left join BM_YGBM00 y on y.YGBH00 = a.GHKS02 where a.ID0000 = :lvID0000"
                           " and a.GHKS99 in ") + QString::fromLatin1(classes[tab]) + wardCondition +
            QStringLiteral(" group by a.BEIZHU, a.GHRQ00, a.GHKS99"
                           "\n order by a.GHKS99, a.BEIZHU, case when a.GHRQ00 = '合计' then 1 else 0 end, a.GHRQ00");
    return r;
}

}  // namespace

TReportSpec insuredClassDeclaration(TFrmZYSF_YBBRJS_RBBNEW* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmZYSF_YBBRJS_RBBNEW");
    s.caption = QStringLiteral("门诊医保病人报表");
    s.rule = TPeriodRule::S;
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.printCaption = QStringLiteral("打印列表");
    s.columnSetup = true;
    s.gridFilter = true;
    s.writesResults = true;
    s.orientation = false;  // the report host keeps its portrait design
    s.columns = ybClassColumns(0);
    // Stores the batch id that alsoRead and discard use. The ward is not passed to the procedure;
    // it is applied when the tabs read the batch.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = ybPeriodProc(QStringLiteral("SP_SF_YBBRJS_BB0NEW"), w.Period(), true);
        const QString centre = self->edYBZXMC->currentText().trimmed();
        const QString hospital = self->edYYJC00n->currentData().toString().trimmed();
        // No operator, centre or hospital is passed as 0. AS_ZTJS00 gets a null of string type,
        // which is not the same as an empty text.
        proc.In(QStringLiteral("AS_CZYXM0"), ybOperatorValue(w))
            .In(QStringLiteral("AS_YBZXMC"), centre.isEmpty() ? QStringLiteral("0") : centre)
            .In(QStringLiteral("AS_YYID00"), hospital.isEmpty() ? QStringLiteral("0") : hospital)
            .In(QStringLiteral("AS_ZTJS00"), QVariant(QMetaType(QMetaType::QString)))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("住院医保病人结算报表统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        return ybClassTab(0, self->batch_, self->WardId());
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        // Uses the same batch and ward as tab 0, so the five tabs describe one and the same run.
        for (int t = 1; t <= 4; ++t) self->OpenTab(t, q, ybClassTab(t, self->batch_, self->WardId()));
    };
    s.discard = [self](ReportWindow&, DbQuery& q) { ybDeleteBatch(q, QStringLiteral("BM_GHKSTJ"), self->batch_); };
    // GHKS99 and BEIZHU are in tab 0's query for grouping and sorting, so columns for them are
    // hidden there. The test for t == 0 matters: BEIZHU is a designed column on tabs 1 and 2.
    s.afterRun = [self](ReportWindow&) {
        for (int t = 0; t < self->TabCount(); ++t)
            for (const char* f : {"GHKS99", "BEIZHU", "BMBH00", "ID0000", "XMHJ00_X"}) {
                TDBGridEh* g = self->TabGrid(t);
                for (int i = 0; i < g->ColumnCount(); ++i)
                    if (g->Columns(i)->FieldName().compare(QString::fromLatin1(f), Qt::CaseInsensitive) == 0 && t == 0)
                        g->Columns(i)->SetVisible(false);
            }
        self->RefreshButtons();
    };
    // The centre's name goes into the title on tabs 0 and 1. The special title below includes it
    // whatever the tab.
    s.listTitle = [self](const ReportWindow&) {
        const int t = self->ActiveTab();
        return self->HospitalPart() + (t <= 1 ? self->edYBZXMC->currentText().trimmed() : QString()) +
               QStringLiteral("门诊医保病人结算统计表");
    };
    s.specialTitle = [self](const ReportWindow&) {
        return self->HospitalPart() + self->edYBZXMC->currentText().trimmed() + QStringLiteral("门诊医保病人结算统计表");
    };
    s.specialNote = [](const ReportWindow&) { return ybSignOff(); };
    return s;
}

// Sets up the filters and five tabs. The ward field is a lookup on VW_ZY_BQMC00 that can be
// searched by name, by the two initial codes or by number.
TFrmZYSF_YBBRJS_RBBNEW::TFrmZYSF_YBBRJS_RBBNEW(QMdiArea* area) : InsuredTabsWindow(insuredClassDeclaration(this), area) {
    edYBZXMC = ybNamed(new QComboBox(this), QStringLiteral("edYBZXMC"));
    edYYJC00n = ybNamed(new QComboBox(this), QStringLiteral("edYYJC00"));
    edZXKSMC = ybNamed(new TInputEditBDE(this), QStringLiteral("edZXKSMC"));
    TQueryOption& o = edZXKSMC->QueryOption();
    o.TableName = QStringLiteral("VW_ZY_BQMC00");
    o.AddField(QStringLiteral("bmmc00"), QStringLiteral("部门名称"), 120);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 80);
    o.AddField(QStringLiteral("bmbh00"), QStringLiteral("编号"), 60);
    o.RecordNumber = 30;
    o.InputFieldBM = QStringLiteral("bmbh00");
    o.InputFieldMC = QStringLiteral("bmmc00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edZXKSMC->setDataBaseName(QStringLiteral("His_DB"));
    // Display text for the state without a choice. WardId reads the selected record and not this
    // text.
    edZXKSMC->setText(QStringLiteral("所有病区"));
    for (QComboBox* c : {edYBZXMC, edYYJC00n}) c->setMinimumContentsLength(10);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医保中心"), this));
    ExtraRow()->addWidget(edYBZXMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("分院简称"), this));
    ExtraRow()->addWidget(edYYJC00n);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病区"), this));
    ExtraRow()->addWidget(edZXKSMC);
    ExtraRow()->addStretch();
    static const char* captions[] = {"显示明细信息", "按中心汇总统计", "按独立分中心汇总", "按农合汇总统计", "按异地医保统计"};
    for (int t = 0; t < 5; ++t) AddTab(QString::fromUtf8(captions[t]), QStringLiteral("DBGridEh%1").arg(t + 1), ybClassColumns(t));
    connect(edFromDate, &QDateEdit::dateChanged, this, [this] {
        CloseResult();
        CloseTabs(1, 4);
    });
    if (btnShow) {
        // The button gets a new task here: disconnect without arguments removes its existing
        // connections, so the base window's handler does not run along with ShowColumnChooser.
        btnShow->setText(QStringLiteral("选项(&O)"));
        btnShow->disconnect();
        connect(btnShow, &QPushButton::clicked, this, [this] { ShowColumnChooser(); });
    }
    Tabs->setCurrentIndex(2);
    // Setting the index has already run TabChanged if the tab really changed. The explicit call
    // covers the other case and is harmless when repeated.
    TabChanged();
}

// Lets the user choose the columns of the active grid and then stores them under the key from
// which FillLists loads them. A database error is reported and goes no further; the choice made on
// the grid is not undone.
void TFrmZYSF_YBBRJS_RBBNEW::ShowColumnChooser() {
    ShowColumns();
    try {
        SaveGridColumns(grid, QStringLiteral("Kavrel"), objectName());
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("保存列设置失败"), e.message());
    }
}

void TFrmZYSF_YBBRJS_RBBNEW::FillLists() {
    ybFillHospitals(edYYJC00n, QStringLiteral("全 部"), false);
    const QSignalBlocker b(edYBZXMC);
    edYBZXMC->clear();
    // The empty entry lets the user go back to no centre, which the run passes as 0.
    edYBZXMC->addItem(QString());
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select YBMC00 from ic_ybbrlb where fbbh00 = 3 and yblb00 <> '0' order by PXH000, YBLB00"));
    q.Open();
    for (; !q.Eof(); q.Next()) edYBZXMC->addItem(q.Field(0).AsString().trimmed());
    q.Close();
    // Adding items to an empty combo selects the first one, so the selection is cleared
    // explicitly.
    edYBZXMC->setCurrentIndex(-1);
    LoadGridColumns(QStringLiteral("Kavrel"), this);
    Tabs->setCurrentIndex(2);
}

QString TFrmZYSF_YBBRJS_RBBNEW::HospitalPart() const { return ybHospitalPart(edYYJC00n); }

// The selected values run parallel to the fields added in the constructor, so the number is found
// by field name; with the present order it is index 3. No selection, or a value that is no number,
// gives 0, which ybClassTab takes as all wards.
int TFrmZYSF_YBBRJS_RBBNEW::WardId() const {
    const QStringList v = edZXKSMC->SelectedValues();
    for (int i = 0; i < v.size(); ++i)
        if (edZXKSMC->QueryOption().FieldName(i).compare(QStringLiteral("bmbh00"), Qt::CaseInsensitive) == 0) return v[i].trimmed().toInt();
    return 0;
}

// ---------------------------------------------------------------- 医保支付情况查询

namespace {

// The values of the payment window's filters, collected once per query so that the list and the
// summary use the same rules. An empty kind or method means no restriction.
struct ybPayFilter {
    QString from, to, kind, method;
};

ybPayFilter ybPaymentFilter(const TfrmZYSF_YBLBTJ& w) {
    const TReportPeriod p = w.Period();
    return {p.fromDate, p.toDate, w.edYBLBMC->currentText().trimmed(), w.edZFFSMC->currentText().trimmed()};
}

// the conditions of the payment records (a) and their category (c): the category of the patient's
// fee class, so a category that several fee classes share names each record once
QString ybPaymentWhere(const ybPayFilter& f, DbBinds& binds) {
    // Assigns the binds anew, so whatever the list held before is lost; add further binds after
    // the call. The query has to use the aliases a and c. Payment methods 3 to 6 and amounts other
    // than zero are counted.
    QString w = QStringLiteral(" where a.ZFFS00 in (3, 4, 5, 6) and a.JFJE00 <> 0 and a.JFRQ00 between :d1 and :d2");
    binds = {{QStringLiteral("d1"), f.from}, {QStringLiteral("d2"), f.to}};
    if (!f.kind.isEmpty()) {
        w += QStringLiteral(" and c.YBMC00 = :lb");
        binds.append({QStringLiteral("lb"), f.kind});
    }
    if (!f.method.isEmpty()) {
        w += QStringLiteral(" and a.ZFFSMC = :fs");
        binds.append({QStringLiteral("fs"), f.method});
    }
    return w;
}

}  // namespace

TReportSpec insuredPaymentDeclaration(TfrmZYSF_YBLBTJ* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_YBLBTJ");
    s.caption = QStringLiteral("医保支付情况查询");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodGroup = QStringLiteral("统计条件");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    // The static footers label their neighbours: the first stands before the count in DJH000, the
    // second before the sum in JFJE00.
    s.columns = {{QStringLiteral("YBMC00"), QStringLiteral("医保类别"), 100, {}, true, TColumnFooter::fvStaticText, QStringLiteral("数量:")},
                 {QStringLiteral("DJH000"), QStringLiteral("单据号"), 90, {}, true, TColumnFooter::fvCount},
                 {QStringLiteral("JFRQ00"), QStringLiteral("交费日期"), 80},
                 {QStringLiteral("JFSJ00"), QStringLiteral("交费时间"), 70},
                 {QStringLiteral("YBKH00"), QStringLiteral("医保卡号"), 100},
                 {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
                 {QStringLiteral("BRBLH0"), QStringLiteral("门诊号"), 100},
                 {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 80, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计:")},
                 {QStringLiteral("JFJE00"), QStringLiteral("交费金额"), 90, ybKMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("CZYXM0"), QStringLiteral("操作员"), 70},
                 {QStringLiteral("PJH000"), QStringLiteral("票据内部号"), 90}};
    // This window needs no procedure and no batch, hence the plain list callback and no discard.
    // The inner joins keep payments whose patient exists and whose trimmed ZPZH00 names a category
    // of the patient's fee class.
    s.list = [self](const ReportWindow&) {
        TReportSql r;
        r.sql = QStringLiteral("select b.YBKH00, b.BRXM00, b.BRBLH0, a.*, c.YBMC00") + QStringLiteral(" from sf_brjfb0 a join bm_BRXXB0 b on b.BRID00 = a.BRID00"
                               " join ic_ybbrlb c on c.YBLB00 = trim(a.ZPZH00) and c.FBBH00 = b.FBBH00") +
                ybPaymentWhere(ybPaymentFilter(*self), r.binds) +
                QStringLiteral("\n order by a.JFRQ00, a.JFSJ00, a.DJH000, a.XH0000");
        return r;
    };
    // Sums the amounts per payment method under the same conditions as the list. The result stays
    // in qrySummary, where Chart reads it, and is also written into the status line.
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        TReportSql r;
        r.sql = QStringLiteral("select m.ZFFSMC, sum(a.JFJE00) as JFJE00") + QStringLiteral(" from sf_brjfb0 a join bm_BRXXB0 b on b.BRID00 = a.BRID00"
                               " join ic_ybbrlb c on c.YBLB00 = trim(a.ZPZH00) and c.FBBH00 = b.FBBH00"
                               " join bm_brzffs m on m.ZFFSBH = a.ZFFS00") +
                ybPaymentWhere(ybPaymentFilter(*self), r.binds) +
                QStringLiteral(" group by m.ZFFSMC order by m.ZFFSMC");
        self->qrySummary->SetConnection(q.connection());
        self->qrySummary->SetSql(r.sql);
        self->qrySummary->SetParams(r.binds);
        self->qrySummary->Open();
        self->qrySummary->SetConnection(nullptr);
        QString status;
        const int amount = self->qrySummary->FieldIndex(QStringLiteral("JFJE00"));
        // Builds text of the form "name:amount " for each method; field 0 is the method's name
        // because it is selected first.
        for (int i = 0; i < self->qrySummary->RecordCount(); ++i)
            status += self->qrySummary->Field(i, 0).AsString().trimmed() + u':' + self->qrySummary->Field(i, amount).AsString() + u' ';
        w.SetStatusText(status);
    };
    s.listTitle = [](const ReportWindow&) { return ybShortName() + QStringLiteral("门诊医保支付情况统计表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblSFY"), QString());
        const TReportPeriod p = w.Period();
        // The period holds its dates as yyyyMMdd, so 20240105 is parsed and written as 2024-01-05.
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + QDate::fromString(p.fromDate, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd")) +
                                                     QStringLiteral(" 至 ") + QDate::fromString(p.toDate, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd")));
    };
    s.specialTitle = s.listTitle;
    s.specialPeriod = [](const ReportWindow& w) {
        const TReportPeriod p = w.Period();
        return QStringLiteral("统计时间:") + QDate::fromString(p.fromDate, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" 至 ") + QDate::fromString(p.toDate, QStringLiteral("yyyyMMdd")).toString(QStringLiteral("yyyy-MM-dd"));
    };
    s.specialNote = [](const ReportWindow&) { return ybSignOff(); };
    return s;
}

TfrmZYSF_YBLBTJ::TfrmZYSF_YBLBTJ(QMdiArea* area) : ReportWindow(insuredPaymentDeclaration(this), area) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    footer->setStyleSheet(QStringLiteral("QTableWidget { background-color: rgb(255, 255, 225); }"));  // the footers on light yellow
    qrySummary = new TGridQuery(this);
    edYBLBMC = ybNamed(new QComboBox(this), QStringLiteral("edYBLBMC"));
    edZFFSMC = ybNamed(new QComboBox(this), QStringLiteral("edZFFSMC"));
    for (QComboBox* c : {edYBLBMC, edZFFSMC}) {
        // The combos accept typed text as well as list entries, and the filter compares the
        // trimmed text for equality.
        c->setEditable(true);
        c->setMinimumContentsLength(10);
    }
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医保类别"), this));
    ExtraRow()->addWidget(edYBLBMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("支付方式"), this));
    ExtraRow()->addWidget(edZFFSMC);
    // the drop-down button: its face charts bars, its menu the three kinds; each checks its item
    btnChart = ybNamed(new QToolButton(this), QStringLiteral("btnChart"));
    btnChart->setText(QStringLiteral("图形显示(&G)"));
    btnChart->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(btnChart);
    // The group makes the three kinds exclusive, so checking one unchecks the others.
    auto* kinds = new QActionGroup(menu);
    miBar = menu->addAction(QStringLiteral("圆柱状显示"));
    miPie = menu->addAction(QStringLiteral("圆饼状显示"));
    miLine = menu->addAction(QStringLiteral("曲线显示"));
    for (QAction* a : {miBar, miPie, miLine}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    connect(miBar, &QAction::triggered, this, [this] { Chart(1); });
    connect(miPie, &QAction::triggered, this, [this] { Chart(0); });
    connect(miLine, &QAction::triggered, this, [this] { Chart(3); });
    // Checking the action from code does not emit triggered, so the chart has to be opened here as
    // well, and it opens once.
    connect(btnChart, &QToolButton::clicked, this, [this] {
        miBar->setChecked(true);
        Chart(1);
    });
    btnChart->setMenu(menu);
    ExtraRow()->addWidget(btnChart);
    ExtraRow()->addStretch();
    ExtraRow()->insertWidget(0, new QLabel(QStringLiteral("统计信息列表:"), this));
    if (btnShow) btnShow->setText(QStringLiteral("显示设置(&O)"));
    // Off until a query returns rows. The connection below then switches it with the main result,
    // while the chart itself draws the summary.
    btnChart->setEnabled(false);
    connect(qryResult, &TGridQuery::DataChanged, this, [this] { btnChart->setEnabled(qryResult->Active() && !qryResult->IsEmpty()); });
    // Any change of the text runs the query again, typed characters included. FillLists has to
    // block these signals while it fills the combos.
    connect(edYBLBMC, &QComboBox::currentTextChanged, this, [this] { RunQuery(); });
    connect(edZFFSMC, &QComboBox::currentTextChanged, this, [this] { RunQuery(); });
    connect(edFromDate, &QDateEdit::dateChanged, this, [this] { CloseResult(); });
    connect(edToDate, &QDateEdit::dateChanged, this, [this] { CloseResult(); });
}

void TfrmZYSF_YBLBTJ::FillLists() {
    // Both combos are blocked for the whole method, otherwise each fill step would run the report.
    const QSignalBlocker a(edYBLBMC), b(edZFFSMC);
    edYBLBMC->clear();
    edZFFSMC->clear();
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select trim(YBMC00) from IC_YBBRLB where YBMC00 is not null order by FBBH00, YBLB00"));
    q.Open();
    for (; !q.Eof(); q.Next()) edYBLBMC->addItem(q.Field(0).AsString());
    q.Close();
    q.SetSql(QStringLiteral("select trim(ZFFSMC) from bm_brzffs where zffsbh > 2 order by zffsbh"));
    q.Open();
    for (; !q.Eof(); q.Next()) edZFFSMC->addItem(q.Field(0).AsString());
    q.Close();
    // The first added item becomes current by itself. Index and edit text are both reset, so the
    // window starts without a filter.
    edYBLBMC->setCurrentIndex(-1);
    edZFFSMC->setCurrentIndex(-1);
    edYBLBMC->setEditText(QString());
    edZFFSMC->setEditText(QString());
}

// Kind is 1 for bars, 0 for a pie and 3 for lines, as the menu passes it. Nothing happens without
// an open summary or when the series cannot be added. With look given, the finished chart goes to
// that function and is not shown; the chart is local, so look must not keep the reference.
void TfrmZYSF_YBLBTJ::Chart(int kind, const std::function<void(TFrmMZSF_Chart&)>& look) {
    if (!qrySummary->Active()) return;
    TFrmMZSF_Chart chart(this);
    chart.SetDataSet(qrySummary, QStringLiteral("ZFFSMC"), QStringLiteral("JFJE00"), QStringLiteral("JFJE00"));
    if (!chart.AddSeries(kind, QStringLiteral("Series1"), QStringLiteral("医保账户支付"))) return;
    if (look) look(chart);
    else RunModal(chart);
}

// ---------------------------------------------------------------- 门诊医保收入报表

TReportSpec insuredIncomeDeclaration(TfrmMZSF_MZYBSRBB* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_MZYBSRBB");
    s.caption = QStringLiteral("门诊医保收入报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("结 算 日 期");
    s.periodGroup = QStringLiteral("查询(&S)");
    s.writesResults = true;
    s.designedColumns = false;
    s.plainGridPrint = true;
    // The columns come from the query and not from a designed list, so afterRun gives them their
    // titles.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = ybPeriodProc(QStringLiteral("SP_SF_MZYBSR_BB0000"), w.Period(), false);
        // The first entry or no selection is passed as "*", unlike the 0 that other procedures
        // take. Later entries pass the code held in Values at the same index.
        const int i = self->edYBZXMC->currentIndex();
        proc.Out(QStringLiteral("AD_ID0000")).Messages()
            .In(QStringLiteral("as_YBLB00"), i < 1 ? QStringLiteral("*") : self->edYBZXMC->Values().value(i));
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊医保收入报表统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        const qint64 batch = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // The id is kept as a window property, from which alsoRead and discard read it back.
        w.setProperty("kvBatch", batch);
        QString columns;
        // The number is padded to two digits, so n = 7 gives SFXM07. The captions are looked up by
        // these same two digits.
        for (int n = 1; n <= 50; ++n) columns += QStringLiteral(", SFXM%1").arg(n, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // Rows 1 and 2 are the two kinds of visit, and another BMBH00 value is labelled as the
        // total. Sorting by BMBH00 places a larger total id last.
        r.sql = QStringLiteral("select case BMBH00 when 1 then '普通门诊' when 2 then '门诊特殊病种' else '合计' end as TSBZBZ, SFXM99") +
                columns + QStringLiteral(", XMHJ00 from BM_YYSFTJ where ID0000 = :lvID0000\n order by BMBH00");
        r.binds.append({QStringLiteral("lvID0000"), batch});
        return r;
    };
    s.alsoRead = [self](ReportWindow& w, DbQuery& q) {
        self->captions_ = ReportBatchCaptions(q, w.property("kvBatch").toLongLong());
    };
    // The batch has rows in two tables under one id, and both are removed.
    s.discard = [](ReportWindow& w, DbQuery& q) {
        ybDeleteBatch(q, QStringLiteral("BM_YYSFTJ"), w.property("kvBatch").toLongLong());
        ybDeleteBatch(q, QStringLiteral("BM_GHKSTJ_KSDY00"), w.property("kvBatch").toLongLong());
    };
    s.fieldFormat = [](const QString& f) { return f == u"SFXM99" || f == u"TSBZBZ" ? QString() : ybKMoney; };
    s.afterRun = [self](ReportWindow& w) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* c = w.grid->Columns(i);
            const QString f = c->FieldName().toUpper();
            if (f == u"TSBZBZ") c->SetTitle(QStringLiteral("项目"));
            else if (f == u"XMHJ00") c->SetTitle(QStringLiteral("合计"));
            else if (f.startsWith(u"SFXM")) {
                // Characters 4 and 5 are the item number: SFXM07 looks up "07". An item without a
                // caption is hidden, even if it has amounts.
                const QString caption = self->captions_.value(f.mid(4, 2));
                c->SetTitle(caption);
                c->SetVisible(!caption.isEmpty());
            }
        }
    };
    // This title names the chosen centre, while the special title below leaves it out.
    s.listTitle = [self](const ReportWindow&) { return ybShortName() + self->CentrePart() + QStringLiteral("门诊医保收入报表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text());
    };
    s.specialTitle = [](const ReportWindow&) { return ybShortName() + QStringLiteral("门诊医保收入报表"); };
    s.specialNote = [](const ReportWindow&) { return ybSignOff(); };
    return s;
}

TfrmMZSF_MZYBSRBB::TfrmMZSF_MZYBSRBB(QMdiArea* area) : ReportWindow(insuredIncomeDeclaration(this), area) {
    edYBZXMC = ybNamed(new TExpandComboBox(this), QStringLiteral("edYBZXMC"));
    edYBZXMC->setMinimumContentsLength(12);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("医保中心名称"), this));
    ExtraRow()->addWidget(edYBZXMC);
    ExtraRow()->addStretch();
    ExtraRow()->insertWidget(0, new QLabel(QStringLiteral("门诊医保收入统计结果列表:"), this));
    // The date and time editors share QDateTimeEdit as base class, so one signal serves the four
    // of them. A change closes the result, as it no longer fits the period.
    for (QDateTimeEdit* e : std::initializer_list<QDateTimeEdit*>{edFromDate, edToDate, edFromTime, edToTime})
        if (e) connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { CloseResult(); });
}

void TfrmMZSF_MZYBSRBB::FillLists() {
    FillExpandComboFromTable(edYBZXMC, QStringLiteral("IC_YBBRLB"), QStringLiteral("FBBH00 =3"), true, 0, QStringLiteral("YBLB00"),
                             QStringLiteral("YBMC00"));
}

// Uses the same limit as the run: an index below 1 means all centres and adds nothing to the
// title.
QString TfrmMZSF_MZYBSRBB::CentrePart() const {
    return edYBZXMC->currentIndex() < 1 ? QString() : edYBZXMC->currentText().trimmed();
}

// ---------------------------------------------------------------- 医保收费分收费员统计

TReportSpec insuredCashierDeclaration(TfrmZYSF_YBSFMX_SFYTJ0* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_YBSFMX_SFYTJ0");
    s.caption = QStringLiteral("医保收费分收费员统计");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("结算时间");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("收费员");
    s.columnSetup = true;
    s.writesResults = true;
    s.designedColumns = false;
    // Produces one row per cashier, with the eight payment fields SFXM78 to SFXM85 and the total
    // before the 77 item fields.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = ybPeriodProc(QStringLiteral("SP_SF_YBSFMX_SFYTJ0"), w.Period(), false);
        const QString kind = self->edYBZXMC->currentText().trimmed();
        proc.In(QStringLiteral("AS_CZYXM0"), ybOperatorValue(w))
            .In(QStringLiteral("AS_YBZXMC"), kind.isEmpty() ? QStringLiteral("0") : kind)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("医保收费分收费员统计失败,请稍侯再试!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        const qint64 batch = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        w.setProperty("kvBatch", batch);
        QString items;
        for (int n = 1; n <= 77; ++n) items += QStringLiteral(", a.SFXM%1").arg(n, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // The id 9999999999 marks the total row. Its label begins with a space, and under the "C"
        // collation, which compares bytes, a space sorts before letters and Chinese characters, so
        // the total comes ahead of the names. A language-aware collation might ignore the space
        // and move the row.
        r.sql = QStringLiteral("select a.BMBH00, case when a.BMBH00 = 9999999999 then ' 合计 ' else y.ZWXM00 end as ZWXM00,"
                               " a.SFXM78, a.SFXM79, a.SFXM80, a.SFXM81, a.SFXM82, a.SFXM83, a.SFXM84, a.SFXM85, a.XMHJ00") +
                items +
                QStringLiteral(" from BM_YYSFTJ a left join BM_YGBM00 y on y.YGBH00 = a.BMBH00 where a.ID0000 = :lvID0000"
                               "\n order by (case when a.BMBH00 = 9999999999 then ' 合计 ' else y.ZWXM00 end) collate \"C\"");
        r.binds.append({QStringLiteral("lvID0000"), batch});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        // Cleared first, so a name that no longer exists does not survive from an earlier run.
        // afterRun takes the column titles from this map.
        self->items_.clear();
        q.Close();
        q.SetSql(QStringLiteral("select BH0000, XMMC00 from BM_FPXM00 where BH0000 between 1 and 77"));
        q.Open();
        for (; !q.Eof(); q.Next()) self->items_.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    s.discard = [](ReportWindow& w, DbQuery& q) { ybDeleteBatch(q, QStringLiteral("BM_YYSFTJ"), w.property("kvBatch").toLongLong()); };
    s.fieldFormat = [](const QString& f) { return f.startsWith(u"SFXM") || f == u"XMHJ00" ? ybKMoney : QString(); };
    s.afterRun = [self](ReportWindow& w) {
        static const QMap<QString, QString> fixed = {
            {QStringLiteral("ZWXM00"), QStringLiteral("收费员")},      {QStringLiteral("SFXM78"), QStringLiteral("现金支付")},
            {QStringLiteral("SFXM79"), QStringLiteral("账户支付")},    {QStringLiteral("SFXM80"), QStringLiteral("统筹支付")},
            {QStringLiteral("SFXM81"), QStringLiteral("商保账户支付")}, {QStringLiteral("SFXM82"), QStringLiteral("商保统筹支付")},
            {QStringLiteral("SFXM83"), QStringLiteral("保健基金支付")}, {QStringLiteral("SFXM84"), QStringLiteral("公务员补助")},
            {QStringLiteral("SFXM85"), QStringLiteral("商业保险支付")}, {QStringLiteral("XMHJ00"), QStringLiteral("合计")}};
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* c = w.grid->Columns(i);
            const QString f = c->FieldName().toUpper();
            // The order of the tests matters. SFXM78 to SFXM85 also begin with SFXM, but the map
            // holds items 1 to 77, so without the earlier check against fixed they would be left
            // without a title and hidden.
            if (f == u"BMBH00") c->SetVisible(false);
            else if (fixed.contains(f)) c->SetTitle(fixed.value(f));
            else if (f.startsWith(u"SFXM")) {
                // SFXM07 becomes item 7. A number without a name gives an empty string and the
                // column is hidden.
                const QString name = self->items_.value(f.mid(4, 2).toInt());
                c->SetTitle(name);
                c->SetVisible(!name.isEmpty());
            }
        }
    };
    s.listTitle = [self](const ReportWindow&) {
        return ybShortName() + self->edYBZXMC->currentText().trimmed() + QStringLiteral("医保收费分收费员统计表");
    };
    s.specialTitle = s.listTitle;
    s.specialNote = [](const ReportWindow&) { return ybSignOff(); };
    return s;
}

TfrmZYSF_YBSFMX_SFYTJ0::TfrmZYSF_YBSFMX_SFYTJ0(QMdiArea* area) : ReportWindow(insuredCashierDeclaration(this), area) {
    edYBZXMC = ybNamed(new QComboBox(this), QStringLiteral("edYBZXMC"));
    edYBZXMC->setMinimumContentsLength(12);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("投保类别"), this));
    ExtraRow()->addWidget(edYBZXMC);
    ExtraRow()->addStretch();
    if (btnShow) btnShow->setText(QStringLiteral("设置(&O)"));
}

void TfrmZYSF_YBSFMX_SFYTJ0::FillLists() {
    edYBZXMC->clear();
    // The empty entry is selected at the end and stands for all categories: the run turns the
    // empty text into 0 and the title leaves the name out.
    edYBZXMC->addItem(QString());
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select YBMC00 from ic_ybbrlb where fbbh00 = 3 and yblb00 <> '0 ' and yblb00 = ybzxlb order by YBLB00"));
    q.Open();
    for (; !q.Eof(); q.Next()) edYBZXMC->addItem(q.Field(0).AsString().trimmed());
    q.Close();
    edYBZXMC->setCurrentIndex(0);
}

// ---------------------------------------------------------------- the menu's windows

namespace {
// A template, so that SetUpDefaults and FillLists are called on the concrete window class. Filling
// comes after construction because it queries the database and works on finished combos and tabs.
template <typename W>
QWidget* ybOpenInsured(W* w) {
    w->SetUpDefaults();
    w->FillLists();
    return w;
}
}  // namespace

// Each request constructs a new window through ybOpenInsured. A report added to this group needs
// an entry here as well.
KAVREL_REGISTER_WINDOW(TfrmZYSF_YBBRJS_RBB000, [](const TWindowRequest&) { return ybOpenInsured(new TfrmZYSF_YBBRJS_RBB000); });
KAVREL_REGISTER_WINDOW(TFrmZYSF_YBBRJS_RBBNEW, [](const TWindowRequest&) { return ybOpenInsured(new TFrmZYSF_YBBRJS_RBBNEW); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_YBLBTJ, [](const TWindowRequest&) { return ybOpenInsured(new TfrmZYSF_YBLBTJ); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYBSRBB, [](const TWindowRequest&) { return ybOpenInsured(new TfrmMZSF_MZYBSRBB); });
KAVREL_REGISTER_WINDOW(TfrmZYSF_YBSFMX_SFYTJ0, [](const TWindowRequest&) { return ybOpenInsured(new TfrmZYSF_YBSFMX_SFYTJ0); });
