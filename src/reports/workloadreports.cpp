/*
 * Builds the outpatient statistics windows: registrations, doctors' and departments' workload,
 * labour fees, appointments and the daily work report. Most windows are a ReportWindow driven by a
 * spec whose callbacks run a stored procedure or inserts that write rows under a batch number,
 * then return the statement that reads the batch back. Other callbacks delete the batch, title the
 * columns from captions read in the same run, and compose the printed titles and sign-offs. The
 * callbacks share the batch number, captions and period line through window members or the
 * "kvBatch" property. Opening sets the defaults first and then fills the lists, because some lists
 * copy the default period.
 */
#include "reports/workloadreports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "printing/gridreport.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
#include "printing/templateeditor.h"
#include "reports/accountingitems.h"
#include "reports/splitprint.h"
#include "shell/windowregistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Thousands separators and two decimals, so 1234.5 is shown as 1,234.50. The fieldFormat callbacks
// return this text for amounts, "G" for plain counts, and an empty string for a field that gets no
// format of its own.
const QString kWlMoney = QStringLiteral("#,##0.00");

// Dates on prints come from AppClock, the clock that the default periods in this code also start
// from, so a print and its period cannot disagree about which day it is.
QString wlToday() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }
QString wlShortName() { return LoginSession.HospitalShortName.trimmed(); }

// The leaders' line some prints begin their sign-off with.
const QString kWlLeaders = QStringLiteral("分管领导:       科主任:       ");

// A width given in characters becomes pixels by the width of the digit 0 in the grid's font, plus
// 8 pixels of margin. With a 7 pixel digit, 12 characters give 12 * 7 + 8 = 92 pixels, so titles
// and numbers still fit when the font changes.
void wlWidth(TDBGridEh* grid, TColumnEh* col, int characters) {
    col->SetWidth(characters * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
}

// Compares field names without regard to case, because a database may hand back unquoted column
// names in another case than the statement wrote. Returns null when the grid has no such field,
// and callers test for that before they touch the column.
TColumnEh* wlColumnOf(TDBGridEh* grid, const QString& field) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return grid->Columns(i);
    return nullptr;
}

// Has to follow SetSql, since the names belong to the statement set there. Binding goes by name,
// so the order of the pairs is free and a name used several times in the text needs a single pair.
void wlBindAll(DbQuery& q, const DbBinds& binds) {
    for (const auto& b : binds) q.Bind(b.first, b.second);
}

// A value combo: its first entry, then name and value of every row of the statement.
void wlFillList(TExpandComboBox* c, const QString& first, const QString& firstValue, const QString& sql, const DbBinds& binds = {}) {
    // The combo's texts and its Values() are two lists matched by position. Both are emptied
    // together and each addItem below is paired with one append to Values(); an entry without its
    // value would shift the values of the entries after it.
    c->clear();
    c->Values().clear();
    c->addItem(first);
    c->Values() << firstValue;
    // This is the data module's shared query, so it is closed before its text is replaced and
    // again after reading. An EDatabaseError is not caught here: it passes to the calling
    // FillLists or BranchChanged, which shows it, and the combo keeps the first entry and the rows
    // read so far.
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(sql);
    wlBindAll(q, binds);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        // Reads by position, not by name: the statement must select the shown text first and the
        // value second. Both are trimmed, so blanks that pad a fixed-width column do not reach the
        // procedures as part of the value.
        c->addItem(q.Field(0).AsString().trimmed());
        c->Values() << q.Field(1).AsString().trimmed();
    }
    q.Close();
    c->setCurrentIndex(0);
}

// The statistics' common window: period "挂号时间" of the statistics hours, the result kept in the
// run that wrote it and deleted there once read.
TReportSpec wlRegistrationSpec(const QString& objectName, const QString& caption) {
    // Callers change the returned spec where they differ. The doctor and computer-use statistics
    // turn designedColumns back on and list their columns, and the department count turns
    // writesResults off because its list is a plain select that leaves no batch behind.
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("挂号时间");
    s.designedColumns = false;
    s.writesResults = true;
    s.printCaption = QStringLiteral("打印统计列表(&P)");
    s.specialName = QStringLiteral("btnTSPrint");
    s.unitLabel = QStringLiteral("单位：个");
    return s;
}

// The prints of a statistics signed by the leaders: the period line the run wrote, in yuan.
void wlLeaderPrints(TReportSpec& s, const QString* timeLine) {
    // The callbacks keep the pointer and read the text when a print is made, because a run writes
    // the line long after the spec was built. The pointer must therefore lead to a member of the
    // window that uses the spec, as it does for both callers. The unit and the labels set here
    // replace what the spec held before.
    s.listLabels = [timeLine](const ReportWindow&, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + *timeLine);
        host.SetCaption(QStringLiteral("qrlbHJ"), kWlLeaders);
    };
    s.unitLabel = QStringLiteral("单位：元");
    s.specialPeriod = [timeLine](const ReportWindow&) { return QStringLiteral("统计时间:") + *timeLine; };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("分管领导:       科主任:       审核人:        制表人:") + LoginSession.OperatorName +
               QStringLiteral(" 制表时间:") + wlToday();
    };
}

// The daily list of the registrations the conditions name, over the window's period dates.
TfrmMZSF_GHQK00_BB* wlOpenDailyList(const ReportWindow& w, const QString& column, const QString& value) {
    // The conditions are one equality on the clicked name and the period's two dates, both ends
    // included. The list is loaded here but not shown; the double-click handlers show it, which
    // lets a caller inspect what was opened first.
    const TReportPeriod p = w.Period();
    auto* list = new TfrmMZSF_GHQK00_BB;
    list->LoadByConditions({{column, QStringLiteral("="), value},
                            {QStringLiteral("CZRQ00"), QStringLiteral(">="), p.fromDate},
                            {QStringLiteral("CZRQ00"), QStringLiteral("<="), p.toDate}});
    return list;
}

void wlSetButtonTexts(ReportWindow& w, const QString& special) { w.BtnTSDY->setText(special); }

}  // namespace

// ---------------------------------------------------------------- by department

TReportSpec departmentRegistrationSpec(TfrmMZSF_GHKS00_TJ0000* self) {
    // The spec is built as an argument of the base class constructor, before the window's own
    // members and controls exist. Here self may therefore be captured but not read; its members
    // are read inside the callbacks, which run once the window is complete. The other spec
    // functions that take self follow the same rule.
    TReportSpec s = wlRegistrationSpec(QStringLiteral("frmMZSF_GHKS00_TJ0000"), QStringLiteral("门诊挂号科室统计"));
    s.columnSetup = true;
    s.columns = {{QStringLiteral("BMMC00"), QStringLiteral("挂号日期"), 12}, {QStringLiteral("XMHJ00"), QStringLiteral("合计"), 8}};
    // The procedure writes its rows under a new number and returns that number in ad_ID0000. It is
    // kept in the window because alsoRead and discard need it after this callback has returned. A
    // failed procedure ends the run with no list statement, so the number of the earlier run stays
    // in place.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_GHTJ00_RBB000"), w.Period());
        proc.Out(QStringLiteral("ad_ID0000")).Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊挂号科室统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("ad_ID0000")).toLongLong();
        QString columns;
        // The number is padded to at least two digits, as the table's columns are named: 1 gives
        // SFXM01, 99 gives SFXM99 and 100 gives SFXM100. The afterRun callback cuts the same
        // digits off again to find the caption.
        for (int i = 1; i <= 200; ++i) columns += QStringLiteral(", a.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // the total row last
        r.sql = QStringLiteral("select a.BMMC00, a.XMHJ00") + columns +
                QStringLiteral(" from BM_YYSFTJ a where a.ID0000 = :lvID0000 order by a.BMBH00, a.BMMC00");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    // The captions go into a member because the columns are titled later, in afterRun. They are
    // read with the run's own query while the batch is still there, as discard removes its rows
    // from both tables.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReportBatchCaptions(q, self->batch_); };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_);
        DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ_KSDY00"), self->batch_);
    };
    // The select names 200 item columns, of which a batch uses some. The digits after SFXM are the
    // caption's key, so SFXM07 looks up "07"; a column without a caption is hidden. SFXM199 and
    // SFXM200 have fixed titles and do not depend on the captions.
    s.afterRun = [self](ReportWindow& w) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* col = w.grid->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (!f.startsWith(u"SFXM")) continue;
            QString caption = f == u"SFXM199" ? QStringLiteral("初诊") : f == u"SFXM200" ? QStringLiteral("复诊")
                                                                        : self->captions_.value(f.mid(4));
            col->SetTitle(caption);
            col->SetVisible(!caption.isEmpty());
        }
    };
    s.listTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("挂号科室统计表"); };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("门诊挂号科室统计表"); };
    return s;
}

TfrmMZSF_GHKS00_TJ0000::TfrmMZSF_GHKS00_TJ0000(QMdiArea* area) : ReportWindow(departmentRegistrationSpec(this), area) {
    wlSetButtonTexts(*this, QStringLiteral("特殊打印(&V)"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("门诊挂号科室统计信息列表:"), this));
    ExtraRow()->addStretch();
}

// ---------------------------------------------------------------- by category

TReportSpec categoryRegistrationSpec(TfrmMZSF_GHLBTJ* self) {
    // One window gives two quite different lists, chosen by the month box. Monthly() is asked
    // again in the callbacks for the statement, the columns and the prints; they agree because
    // ticking the box closes the result.
    TReportSpec s = wlRegistrationSpec(QStringLiteral("frmMZSF_GHLBTJ"), QStringLiteral("门诊挂号类别统计"));
    s.columnSetup = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const bool monthly = self->Monthly();
        // The two procedures take different input. The monthly one gets a single date from the
        // first picker, while the other is made by PeriodProcedure and gets the whole period; the
        // object built on this line is replaced in that case.
        StoredProc proc(monthly ? QStringLiteral("SP_SF_YFMZZLLQK") : QStringLiteral("SP_SF_GHLBTJ_RBB000"));
        if (monthly) proc.In(QStringLiteral("ad_ghrq00"), w.edFromDate->date());
        else proc = PeriodProcedure(QStringLiteral("SP_SF_GHLBTJ_RBB000"), w.Period());
        proc.Out(QStringLiteral("ad_ID0000")).Messages();
        if (!RunReportProcedure(w, q, proc, monthly ? QStringLiteral("门诊挂号按月份统计失败!") : QStringLiteral("门诊挂号类别统计失败!"))) return std::nullopt;
        const qint64 batch = proc.Value(QStringLiteral("ad_ID0000")).toLongLong();
        // The batch number travels as a dynamic property of the window, from this callback to
        // discard. A property that was not set reads back as 0, so discard then asks for batch 0
        // and not for an undefined number.
        w.setProperty("kvBatch", batch);
        TReportSql r;
        r.binds.append({QStringLiteral("lvID0000"), batch});
        if (!monthly) {
            QString columns;
            // Thirty-nine category columns, GHKS01 to GHKS39. The afterRun callback titles exactly
            // this range from the category table, so the two limits have to be changed together.
            for (int i = 1; i <= 39; ++i) columns += QStringLiteral(", GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
            r.sql = QStringLiteral("select GHRQ00, GHKS61, GHKS62, GHKS63") + columns +
                    QStringLiteral(", XMHJ00 from BM_GHKSTJ where ID0000 = :lvID0000 order by GHRQ00");
            return r;
        }
        // the calendar's four kinds of row, each number as text (an empty value stays empty)
        const QStringList names = {QStringLiteral("ZTIAN0"), QStringLiteral("ZYI000"), QStringLiteral("ZER000"), QStringLiteral("ZSAN00"),
                                   QStringLiteral("ZSI000"), QStringLiteral("ZWU000"), QStringLiteral("ZLIU00")};
        // Builds one member of the union. The # in the cell pattern is replaced by the column's
        // number as text without decimals, and a null becomes an empty cell instead of a null one.
        // All the union's members need the same columns in the same order and of matching types,
        // which is why counts and day numbers are turned into text here.
        const auto part = [&](const QString& cell, const QString& where) {
            QString sql = QStringLiteral("select GHRQ00, XMHJ00, DYID00");
            for (int i = 0; i < 7; ++i) {
                const QString v = QStringLiteral("GHKS%1").arg(i + 1, 2, 10, QLatin1Char('0'));
                const QString n = QStringLiteral("cast(cast(%1 as bigint) as varchar)").arg(v);
                sql += QStringLiteral(", case when %1 is null then '' else %2 end as %3").arg(v, QString(cell).replace(u'#', n), names[i]);
            }
            return sql + QStringLiteral(" from BM_GHKSTJ where ID0000 = :lvID0000 and ") + where;
        };
        // Row kinds are told apart by XMHJ00 and DYID00. DYID00 = 1 marks the row of day numbers;
        // other rows below 10 are counts and 10 to 12 are monthly sums, so no row falls in two
        // members. For day 5 the pattern makes "5日", pads it left to 7 characters and then right
        // to 12, which centres it roughly in the cell.
        const QString week = part(QStringLiteral("rpad(lpad(# || '日', 7), 12)"), QStringLiteral("XMHJ00 < 13 and DYID00 = 1"));
        const QString counts = part(QStringLiteral("rpad(lpad(#, 6), 12)"), QStringLiteral("XMHJ00 < 10 and DYID00 <> 1"));
        const QString monthSums = part(QStringLiteral("lpad(#, 10)"), QStringLiteral("XMHJ00 between 10 and 12 and DYID00 <> 1"));
        // the busiest weekdays: the digits of GHKS01
        const QString busiest = QStringLiteral(
            "select GHRQ00, XMHJ00, DYID00, concat('星期', concat_ws(',', nullif(substr(d, 1, 1), ''), nullif(substr(d, 2, 1), ''),"
            " nullif(substr(d, 3, 1), ''))), '', '', '', '', '', ''"
            " from (select GHRQ00, XMHJ00, DYID00, cast(cast(GHKS01 as bigint) as varchar) as d from BM_GHKSTJ"
            " where ID0000 = :lvID0000 and XMHJ00 = 13) b");
        // The order uses positions: column 2 is XMHJ00 and column 3 is DYID00, which puts a line
        // of day numbers together with the counts of the same XMHJ00. The row with XMHJ00 = 13
        // comes last. Its text is made from the digits of GHKS01: 135 gives 星期1,3,5, and 24 gives
        // 星期2,4 because concat_ws skips the missing third digit once nullif has made it null.
        r.sql = week + QStringLiteral(" union all ") + counts + QStringLiteral(" union all ") + monthSums + QStringLiteral(" union all ") +
                busiest + QStringLiteral(" order by 2, 3");
        return r;
    };
    // Maps a category number to its name for the column titles. The map is emptied first, so a
    // category deleted since the last run does not leave its title behind.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->categories_.clear();
        q.Close();
        q.SetSql(QStringLiteral("select LBBH00, LBMC00 from BM_GHLBB0"));
        q.Open();
        for (; !q.Eof(); q.Next()) self->categories_.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    s.discard = [](ReportWindow& w, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong()); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        const bool monthly = self->Monthly();
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            // In the monthly list the seven weekday columns are those whose names begin with Z.
            // XMHJ00 and DYID00 are in the result for the ordering and are hidden by the same
            // test, while GHRQ00 is handled before it and gets a blank title.
            if (monthly) {
                static const QMap<QString, QString> days = {
                    {QStringLiteral("ZTIAN0"), QStringLiteral("星期日")}, {QStringLiteral("ZYI000"), QStringLiteral("星期一")},
                    {QStringLiteral("ZER000"), QStringLiteral("星期二")}, {QStringLiteral("ZSAN00"), QStringLiteral("星期三")},
                    {QStringLiteral("ZSI000"), QStringLiteral("星期四")}, {QStringLiteral("ZWU000"), QStringLiteral("星期五")},
                    {QStringLiteral("ZLIU00"), QStringLiteral("星期六")}};
                if (f == u"GHRQ00") {
                    col->SetTitle(QStringLiteral(" "));
                    wlWidth(g, col, 32);
                    col->SetVisible(true);
                    continue;
                }
                col->SetVisible(f.startsWith(u'Z'));
                if (days.contains(f)) {
                    col->SetTitle(days.value(f));
                    wlWidth(g, col, 10);
                }
                continue;
            }
            if (f == u"GHRQ00") {
                col->SetTitle(QStringLiteral("科室名称"));
                wlWidth(g, col, 30);
            } else if (f == u"GHKS61") {
                col->SetTitle(QStringLiteral("初诊"));
            } else if (f == u"GHKS62") {
                col->SetTitle(QStringLiteral("复诊"));
            } else if (f == u"GHKS63" || f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
            } else if (f.startsWith(u"GHKS") && f.size() == 6 && f.mid(4) <= u"39") {
                // the two digits are the category's number written with two digits
                const QString name = self->categories_.value(f.mid(4).toInt());
                // GHKS07 reads entry 7 of the map. A number without a category gives an empty name
                // and the column is hidden. The text comparison with "39" in the condition is
                // sound because the size test leaves exactly two characters to compare.
                col->SetTitle(name);
                col->SetVisible(!name.isEmpty());
            }
        }
        g->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    };
    s.listTitle = [self](const ReportWindow&) {
        return self->Monthly() ? self->MonthlyTitle() : wlShortName() + QStringLiteral("门诊挂号类别统计表");
    };
    s.listLabels = [self](const ReportWindow&, TGridReportHost& host) {
        // The monthly print uses the same report with other labels; for the ordinary print the
        // labels stay as they are. Items to be hidden or recalculated are looked up by name and
        // skipped when the report has none of that name.
        if (!self->Monthly()) return;
        host.SetCaption(QStringLiteral("lblYY"), QString());
        host.SetCaption(QStringLiteral("QRLabel8"), QStringLiteral(" "));
        // the signatures off; the print time reads the records room and the date only
        for (const char* name : {"QRLabel9", "lblSFY", "QRLabel10", "lblFHY"})
            if (ReportItem* it = host.Report.item(QString::fromLatin1(name))) it->visible = false;
        host.SetCaption(QStringLiteral("QRLabel15"), QStringLiteral("病案室"));
        if (ReportItem* it = host.Report.item(QStringLiteral("QRSysData3")))
            it->calc = [](ReportContext&) { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); };
    };
    s.specialTitle = [self](const ReportWindow&) {
        return self->Monthly() ? self->MonthlyTitle() : wlShortName() + QStringLiteral("门诊挂号类别统计表");
    };
    s.specialPeriod = [self](const ReportWindow& w) {
        return self->Monthly() ? QString() : QStringLiteral("统计时间:") + w.Period().Text();
    };
    s.specialNote = [self](const ReportWindow&) {
        if (self->Monthly())
            return QString(49, u' ') + QStringLiteral("病案室: ") + AppClock::now().date().toString(QStringLiteral("yyyy.MM.dd"));
        // The leaders' line is printed when the parameter names the hospital of the login. The
        // test for an empty parameter is needed because an unset parameter would otherwise equal a
        // session that has no hospital number.
        const QString leader = GetCS(QStringLiteral("LeaderSignatureSiteCode"), QString()).trimmed();
        if (!leader.isEmpty() && leader == LoginSession.HospitalId.trimmed())
            return QStringLiteral("分管领导:       科主任:       审核人:       制表人: ") + LoginSession.OperatorName +
                   QStringLiteral("   制表时间:") + wlToday();
        return ReportWindow::SignOffLine();
    };
    return s;
}

TfrmMZSF_GHLBTJ::TfrmMZSF_GHLBTJ(QMdiArea* area) : ReportWindow(categoryRegistrationSpec(this), area) {
    wlSetButtonTexts(*this, QStringLiteral("特殊打印(&V)"));
    // The callbacks of the spec reach this box through Monthly(), so it must exist before the
    // first run, print or toggle. It is connected after its creation, and its initial unticked
    // state fits the controls as the base window laid them out.
    chk_yf = new QCheckBox(QStringLiteral("按月份"), this);
    chk_yf->setObjectName(QStringLiteral("chk_yf"));
    ExtraRow()->addWidget(chk_yf);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("门诊挂号类别统计信息列表:"), this));
    ExtraRow()->addStretch();
    connect(chk_yf, &QCheckBox::toggled, this, [this] { MonthlyToggled(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (TfrmMZSF_GHQK00_BB* list = DrillDown()) list->show();
    });
}

bool TfrmMZSF_GHLBTJ::Monthly() const { return chk_yf->isChecked(); }

// The title names the year and month of the first picker without leading zeros: a date in March
// 2024 gives 2024年3月.
QString TfrmMZSF_GHLBTJ::MonthlyTitle() const {
    const QDate d = edFromDate->date();
    return wlShortName() + QString::number(d.year()) + QStringLiteral("年") + QString::number(d.month()) +
           QStringLiteral("月门诊诊疗量情况表");
}

void TfrmMZSF_GHLBTJ::MonthlyToggled() {
    // The open result has the columns of the other list, and the print titles follow the box.
    // Closing it first keeps a result of one kind from being printed or opened under the title of
    // the other.
    CloseResult();
    const bool monthly = Monthly();
    for (QWidget* w : {static_cast<QWidget*>(edFromTime), static_cast<QWidget*>(edToDate), static_cast<QWidget*>(edToTime)})
        w->setVisible(!monthly);
    // The label between the two dates has no member of its own, so it is found by its text 至 and
    // hidden together with the controls it separates.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == u"至") l->setVisible(!monthly);
    if (monthly) {
        // The month is represented by its first day: 2024-03-17 becomes 2024-03-01. Signals are
        // held so that this change by the program does not count as a choice by the user.
        // Unticking the box leaves the date at the first.
        const QSignalBlocker b(edFromDate);
        edFromDate->setDate(QDate(edFromDate->date().year(), edFromDate->date().month(), 1));
    }
}

TfrmMZSF_GHQK00_BB* TfrmMZSF_GHLBTJ::DrillDown() {
    // Rows of the monthly list are weeks and sums, not departments, so they open nothing. In the
    // other list GHRQ00 holds the department's name in spite of the field's title elsewhere, and
    // that name is the condition on GHKSMC. A null result tells the double-click handler that
    // there is nothing to show.
    if (!qryResult->Active() || grid->Row() < 0 || Monthly()) return nullptr;
    const QString dept = qryResult->DisplayText(grid->Row(), QStringLiteral("GHRQ00")).trimmed();
    if (dept.isEmpty()) return nullptr;
    return wlOpenDailyList(*this, QStringLiteral("GHKSMC"), dept);
}

// ---------------------------------------------------------------- valid registrations by doctor

TReportSpec doctorRegistrationSpec(TfrmMZSF_ysyxghtj* self) {
    // Starts from the common registration spec but with fixed columns, so there is no afterRun
    // callback to title them. The widths here are in pixels, as in the other designed lists, and
    // not in characters as wlWidth takes them.
    TReportSpec s = wlRegistrationSpec(QStringLiteral("frmMZSF_ysyxghtj"), QStringLiteral("医生有效挂号统计"));
    s.designedColumns = true;
    s.unitLabel = QStringLiteral("单位：人次");
    s.columns = {{QStringLiteral("GHRQ00"), QStringLiteral("医生名称"), 120}, {QStringLiteral("GHKS04"), QStringLiteral("普通"), 101},
                 {QStringLiteral("GHKS05"), QStringLiteral("副主任"), 116},  {QStringLiteral("GHKS06"), QStringLiteral("主任"), 79},
                 {QStringLiteral("GHKS07"), QStringLiteral("急诊"), 79},     {QStringLiteral("GHKS08"), QStringLiteral("专科号"), 64},
                 {QStringLiteral("GHKS09"), QStringLiteral("其它"), 58},     {QStringLiteral("GHKS71"), QStringLiteral("合计"), 70}};
    s.fieldFormat = [](const QString& f) { return f.startsWith(u"GHKS", Qt::CaseInsensitive) ? QStringLiteral("G") : QString(); };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_YSYXGH_TJ"), w.Period());
        // An empty value, as when the department list could not be read, is sent as "-1". That is
        // the value FillLists gives to the entry for all departments, so both cases ask the
        // procedure for the same thing.
        proc.In(QStringLiteral("as_KSID00"), self->ECB_ksmc->CurrentValue().isEmpty() ? QStringLiteral("-1") : self->ECB_ksmc->CurrentValue())
            .Out(QStringLiteral("ad_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊挂号类别统计失败!"))) return std::nullopt;
        w.setProperty("kvBatch", proc.Value(QStringLiteral("ad_ID0000")).toLongLong());
        TReportSql r;
        r.sql = QStringLiteral("select * from BM_GHKSTJ where ID0000 = :lvID0000 order by GHKS70, GHKS72");
        r.binds.append({QStringLiteral("lvID0000"), w.property("kvBatch").toLongLong()});
        return r;
    };
    s.discard = [](ReportWindow& w, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong()); };
    s.listTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("医生有效挂号统计"); };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"),
                        QStringLiteral("统计时间:") + w.Period().Text() + QStringLiteral("   科室 ：") + self->ECB_ksmc->currentText());
    };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("医生有效挂号统计"); };
    s.specialPeriod = [self](const ReportWindow& w) {
        return QStringLiteral("统计时间:") + w.Period().Text() + QStringLiteral("   科室 ：") + self->ECB_ksmc->currentText();
    };
    s.specialNote = [](const ReportWindow&) { return ReportWindow::SignOffLine() + QStringLiteral("单位：人次"); };
    return s;
}

TfrmMZSF_ysyxghtj::TfrmMZSF_ysyxghtj(QMdiArea* area) : ReportWindow(doctorRegistrationSpec(this), area) {
    wlSetButtonTexts(*this, QStringLiteral("特殊打印(&V)"));
    ECB_ksmc = new TExpandComboBox(this);
    ECB_ksmc->setObjectName(QStringLiteral("ECB_ksmc"));
    ECB_ksmc->setMinimumContentsLength(10);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("门诊挂号类别统计信息列表:"), this));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科室名称："), this));
    ExtraRow()->addWidget(ECB_ksmc);
    ExtraRow()->addStretch();
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (TfrmMZSF_GHQK00_BB* list = DrillDown()) list->show();
    });
}

void TfrmMZSF_ysyxghtj::FillLists() {
    try {
        // The first entry's value must stay "-1", as listInRun sends that same text when the combo
        // has no value.
        wlFillList(ECB_ksmc, QStringLiteral("所有科室"), QStringLiteral("-1"), QStringLiteral("select BMMC00, BMBH00 from BM_BMBM00 order by BMBH00"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

TfrmMZSF_GHQK00_BB* TfrmMZSF_ysyxghtj::DrillDown() {
    if (!qryResult->Active() || grid->Row() < 0) return nullptr;
    // In this list the field GHRQ00 holds the doctor's name, so it is matched with JZYSXM. The
    // department list of the category window uses the same field for a department; the two cannot
    // share one drill-down.
    const QString doctor = qryResult->DisplayText(grid->Row(), QStringLiteral("GHRQ00")).trimmed();
    if (doctor.isEmpty()) return nullptr;
    return wlOpenDailyList(*this, QStringLiteral("JZYSXM"), doctor);
}

// ---------------------------------------------------------------- counts by department

TReportSpec departmentCountSpec() {
    TReportSpec s = wlRegistrationSpec(QStringLiteral("FrmMZSF_BB_ksghstj"), QStringLiteral("科室挂号数统计"));
    s.writesResults = false;
    s.printCaption = QStringLiteral("打 印(&P)");
    s.orientation = false;  // the host's portrait
    s.printsStayOn = true;
    // No procedure and no batch here: the list is one select. Registrations are joined to their
    // patient record for FBBH00, and the two filtered sums count kinds 1 and 3; other kinds enter
    // neither, yet their department still gets a row with zeros. The text "where true" gives the
    // appended period condition something to follow, and that condition adds its own binds.
    s.list = [](const ReportWindow& w) {
        TReportSql r;
        r.sql = QStringLiteral("select GHKSMC as BMMC00, coalesce(sum(GHCS00) filter (where FBBH00 = 1), 0) as NUM1,"
                               " coalesce(sum(GHCS00) filter (where FBBH00 = 3), 0) as NUM2"
                               " from (select v.GHKSMC, v.GHCS00, r.FBBH00 from VW_SF_GHLSXX v"
                               " left join SF_BRXXB0 r on r.GHID00 = v.GHID00 where true") +
                w.Period().Condition(QStringLiteral("v.CZRQ00"), QStringLiteral("v.CZSJ00"), r.binds) +
                QStringLiteral(") t group by GHKSMC order by GHKSMC");
        return r;
    };
    s.listTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("挂号科室统计表"); };
    s.listLabels = [](const ReportWindow&, TGridReportHost& host) { host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName); };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("门诊挂号科室统计表"); };
    return s;
}

TFrmMZSF_BB_ksghstj::TFrmMZSF_BB_ksghstj(QMdiArea* area) : ReportWindow(departmentCountSpec(), area) {
    wlSetButtonTexts(*this, QStringLiteral("特殊打印(&V)"));
}

// ---------------------------------------------------------------- ranges

QList<TWorkloadSlot> WorkloadSlots(const QList<TWorkloadSlot>& rows) {
    // Keeps the rows that have both a start and an end, trimmed, in their order. Blank rows are
    // normal input, since the grid starts with a spare one and Enter adds more; a half-filled row
    // is dropped as well.
    QList<TWorkloadSlot> ranges;
    for (const TWorkloadSlot& r : rows)
        if (!r.start.trimmed().isEmpty() && !r.end.trimmed().isEmpty()) ranges.append({r.start.trimmed(), r.end.trimmed()});
    return ranges;
}

// Writes the slots one after another with a blank behind each: one slot from 8 o'clock to noon on
// 2 January 2024 reads 2024010208:00:00至2024010212:00:00. Without slots the line is empty. It is
// kept for the prints, so they name what was run.
QString WorkloadTimeLine(const QList<TWorkloadSlot>& ranges) {
    QString line;
    for (const TWorkloadSlot& s : ranges) line += s.start.trimmed() + QStringLiteral("至") + s.end.trimmed() + u' ';
    return line;
}

QString WorkloadSlotCondition(const QList<TWorkloadSlot>& ranges, const QString& dateColumn, const QString& timeColumn,
                              DbBinds& binds) {
    // A slot's text is eight characters of date followed by the time, cut apart at position 8. The
    // bind names start with the number of binds already present, which keeps them apart: with an
    // empty list the slots get s0a to s0d, then s4a to s4d.
    QStringList parts;
    for (const TWorkloadSlot& s : ranges) {
        const QString n = QStringLiteral("s%1").arg(binds.size());
        binds.append({n + QStringLiteral("a"), s.start.left(8)});
        binds.append({n + QStringLiteral("b"), s.end.left(8)});
        binds.append({n + QStringLiteral("c"), s.start.mid(8)});
        binds.append({n + QStringLiteral("d"), s.end.mid(8)});
        // The pair comparison looks at the time when the dates are equal. With a slot from
        // 20240101 08:00:00 to 20240102 12:00:00, a row at 20240102 07:00:00 is inside, although
        // 07:00 is earlier than 08:00. The plain date test before it is implied by the pair test
        // and does not change the result.
        parts << QStringLiteral("(%1 between cast(:%3a as varchar) and cast(:%3b as varchar) and (%1, %2) between"
                                " (cast(:%3a as varchar), cast(:%3c as varchar)) and (cast(:%3b as varchar), cast(:%3d as varchar)))")
                     .arg(dateColumn, timeColumn, n);
    }
    // Without slots the condition is the constant false, so the statement stays valid and selects
    // nothing; an empty text would break the SQL or drop the limit. The outer brackets keep the
    // alternatives together when callers append further "and" conditions. A row inside two
    // overlapping slots matches once.
    return parts.isEmpty() ? QStringLiteral("false") : u'(' + parts.join(QStringLiteral(" or ")) + u')';
}

bool WorkloadSlotTextValid(const QString& text) {
    // Sixteen characters: eight digits of date, then HH:mm:ss with no blank between. Parsing both
    // halves also rejects texts of the right length that are no moment, such as 20240230 or
    // 24:00:00.
    const QString t = text.trimmed();
    if (t.size() != 16) return false;
    return QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd")).isValid() &&
           QTime::fromString(t.mid(8), QStringLiteral("HH:mm:ss")).isValid();
}

// ---------------------------------------------------------------- fee-detail popup

TfrmMZSF_FYMX00_SHOW00::TfrmMZSF_FYMX00_SHOW00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_FYMX00_SHOW00"));
    setWindowTitle(QStringLiteral("费用明细信息显示"));
    Query1 = new TGridQuery(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    DBGridEh2 = new TDBGridEh(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // One list feeds the grid's columns and the cell formats, so a column is added here once. The
    // field names are a contract with the statements given to Load: their outputs carry these
    // names, if need be by an alias, as when the labour fees select ZYHGHH as DJH000.
    const QList<TReportColumn> columns = {
        {QStringLiteral("DJH000"), QStringLiteral("单据号"), 90},   {QStringLiteral("XMMC00"), QStringLiteral("项目名称"), 100},
        {QStringLiteral("XMDW00"), QStringLiteral("单位"), 40},     {QStringLiteral("XMSL00"), QStringLiteral("数量"), 50, QStringLiteral("G")},
        {QStringLiteral("XMDJ00"), QStringLiteral("单价"), 60, QStringLiteral("G")},
        {QStringLiteral("HJJE00"), QStringLiteral("金额"), 70, kWlMoney},
        {QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 70}, {QStringLiteral("CZSJ00"), QStringLiteral("操作时间"), 70},
        {QStringLiteral("KDKSMC"), QStringLiteral("开单科室"), 80}, {QStringLiteral("KSYSXM"), QStringLiteral("开单医生"), 70},
        {QStringLiteral("ZXKSMC"), QStringLiteral("执行科室"), 80}, {QStringLiteral("ZXYSXM"), QStringLiteral("执行医生"), 70}};
    for (const TReportColumn& c : columns) DBGridEh2->AddColumn(c.field, c.title, c.width);
    DBGridEh2->SetDataSet(Query1);
    SetReportCells(DBGridEh2, Query1, columns, {});
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbGridEhFilter1 = new TDbGridEhFilter(this);
    DbGridEhFilter1->setDbGridEh(DBGridEh2);
    btnReflsh = new QPushButton(QStringLiteral("刷新"), this);
    btnReflsh->setObjectName(QStringLiteral("btnReflsh"));
    BtnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    // Printing stays off until Load has brought rows.
    BtnPrint->setEnabled(false);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnReflsh, BtnPrint, BtnExit}) buttons->addWidget(b);
    layout->addLayout(buttons);
    // A double click narrows the list by the clicked cell, and the refresh button removes the
    // narrowing. Neither reads the database again.
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, [this] { DbGridEhFilter1->AddFilter(); });
    connect(btnReflsh, &QPushButton::clicked, this, [this] { DbGridEhFilter1->ClearFilter(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { Print(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    resize(900, 500);
}

void TfrmMZSF_FYMX00_SHOW00::Load(const QString& sql, const DbBinds& binds, const QString& timeLine) {
    // An earlier filter is removed before new rows come, as it would otherwise be applied to a
    // list it was not chosen for. The period line is kept for Print, which has no access to the
    // window that opened the list.
    DbGridEhFilter1->ClearFilter();
    timeLine_ = timeLine;
    try {
        // The rows are read over the connection of the query that RunReport supplies. Query1
        // borrows that connection for the call and gives it up below on success and on failure
        // alike, so it does not hold on to a connection that belongs to a finished run.
        dm().RunReport([&](DbQuery& q) {
            Query1->SetConnection(q.connection());
            Query1->SetSql(sql);
            Query1->SetParams(binds);
            Query1->Open();
        });
    } catch (const EDatabaseError& e) {
        Query1->Close();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取费用明细失败!"), e.message());
    }
    Query1->SetConnection(nullptr);
    // A failed load has closed the query, so both tests are needed: an open result, and at least
    // one row in it.
    BtnPrint->setEnabled(Query1->Active() && !Query1->IsEmpty());
    AutoFitGridColumns(DBGridEh2);
    // Item names can be long, so the automatic width of this column is cut back to 100 pixels; a
    // narrower column keeps its fitted width.
    if (TColumnEh* c = wlColumnOf(DBGridEh2, QStringLiteral("XMMC00")); c && c->Width() > 100) c->SetWidth(100);
}

void TfrmMZSF_FYMX00_SHOW00::Print() {
    PrintGrid(DBGridEh2, QStringLiteral("费 用 明 细 报 表"), QStringLiteral("统计时间:") + timeLine_,
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") + wlToday(), QString());
}

// ---------------------------------------------------------------- set-up dialog

TfrmMZSF_SetupGHTJ0::TfrmMZSF_SetupGHTJ0(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_SetupGHTJ0"));
    setWindowTitle(QStringLiteral("挂号统计设置..."));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Several lines may be marked and moved together, which MoveSelected handles as one block.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SpeedButton5 = new QPushButton(QStringLiteral("↑"), this);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setToolTip(QStringLiteral("上移一位"));
    SpeedButton6 = new QPushButton(QStringLiteral("↓"), this);
    SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
    SpeedButton6->setToolTip(QStringLiteral("下移一位"));
    // Row 0 is for the titles and row 1 for the period of the pickers, both filled by the caller.
    // Column 0 is a narrow margin, so the start is in column 1 and the end in column 2; Accept and
    // the caller count on these positions.
    StringGrid = new QTableWidget(2, 3, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->setColumnWidth(0, 6);
    StringGrid->setColumnWidth(1, 150);
    StringGrid->setColumnWidth(2, 150);
    // The table would handle Enter itself, so the dialog watches its keys to add a row when Enter
    // is pressed in the end column.
    StringGrid->installEventFilter(this);
    BitBtn1 = new QPushButton(QStringLiteral("确定(&Q)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&X)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("统计次序:"), this));
    auto* order = new QHBoxLayout;
    order->addWidget(ListBox1, 1);
    auto* moves = new QVBoxLayout;
    moves->addWidget(SpeedButton5);
    moves->addWidget(SpeedButton6);
    moves->addStretch();
    order->addLayout(moves);
    layout->addLayout(order);
    layout->addWidget(new QLabel(QStringLiteral("统计时间组合查询条件:"), this));
    layout->addWidget(StringGrid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(SpeedButton5, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(SpeedButton6, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // Accept() with a capital checks the input, and accept() is the dialog's own close with a
        // positive result. When the check fails the dialog stays open with the input as typed.
        if (Accept()) accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
    resize(420, 380);
}

void TfrmMZSF_SetupGHTJ0::MoveSelected(int step) {
    if (ListBox1->count() == 0) return;
    QList<int> rows;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) {
            // One disabled line among the marked ones stops the whole move, before a single line
            // has been taken out. The rows are collected in ascending order, which the edge tests
            // below use to look at the first and last entry alone.
            if (!(ListBox1->item(i)->flags() & Qt::ItemIsEnabled)) return;
            rows << i;
        }
    if (rows.isEmpty()) return;
    // If the marked block already touches the edge it would move to, nothing moves, even when
    // other marked lines still have room. This keeps the marked lines in their relative order
    // instead of pushing them together.
    if (step < 0 && rows.first() == 0) return;
    if (step > 0 && rows.last() == ListBox1->count() - 1) return;
    // Going down, the lowest line has to move first. With rows 1 and 2 marked, 2 goes to 3 and
    // then 1 to 2. In ascending order the line from 1 would land on 2 and be picked up again by
    // the next step, leaving its neighbour behind.
    if (step > 0) std::reverse(rows.begin(), rows.end());
    for (int r : rows) {
        // takeItem hands the item to this code and insertItem gives it back to the list, so it is
        // neither lost nor freed. An item loses its mark when it leaves the list; setting it again
        // lets repeated clicks move the same lines further.
        QListWidgetItem* item = ListBox1->takeItem(r);
        ListBox1->insertItem(r + step, item);
        item->setSelected(true);
    }
}

bool TfrmMZSF_SetupGHTJ0::Accept() {
    bool any = false;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* it = ListBox1->item(i);
        // A ticked line counts when it is also enabled. In the amount mode 挂号类别 is disabled but
        // may still be ticked, and on its own it would leave the amount statistics with nothing to
        // group by.
        if (it->checkState() == Qt::Checked && (it->flags() & Qt::ItemIsEnabled)) any = true;
    }
    if (!any) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所输入的数据不完整,至少必须有一项统计内容!"), IconQuestion);
        return false;
    }
    // A cell that was not filled has no item at all, so the lookup answers with an empty text for
    // it.
    const auto cell = [this](int r, int c) { return StringGrid->item(r, c) ? StringGrid->item(r, c)->text().trimmed() : QString(); };
    for (int r = 1; r < StringGrid->rowCount(); ++r) {
        const QString a = cell(r, 1), b = cell(r, 2);
        // a slot is a start and an end, each a date and a time, the end not before the start
        if (a.isEmpty() && b.isEmpty()) continue;
        // Both texts have a fixed width with the largest unit first, so comparing them as text
        // compares the moments. Equal start and end are accepted. The first bad row ends the check
        // with a message.
        if (a.isEmpty() || b.isEmpty() || !WorkloadSlotTextValid(a) || !WorkloadSlotTextValid(b) || b < a) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所输入的数据不完整,请重新输入!"), IconQuestion);
            return false;
        }
    }
    return true;
}

bool TfrmMZSF_SetupGHTJ0::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // In the end column Enter adds an empty row at the bottom and the key goes no further; in
        // other columns it reaches the table as usual. Unused rows do no harm, since Accept skips
        // them and WorkloadSlots drops them.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && StringGrid->currentColumn() == 2) {
            StringGrid->setRowCount(StringGrid->rowCount() + 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- doctors' workload

namespace {
// These texts are both what the user sees and the keys that the code compares, including the text
// sent to the amount procedure. A changed spelling has to be changed in each comparison as well.
const QStringList kWlDimensions = {QStringLiteral("挂号科室"), QStringLiteral("就诊医生"), QStringLiteral("挂号类别")};
// Column names cannot be bound as values, so RunRegistrations puts them into the SQL as text. They
// come from here and are one of three fixed names; a text that matches neither of the first two,
// even an empty one, gives GHLBMC.
QString wlDimensionColumn(const QString& dimension) {
    if (dimension == u"挂号科室") return QStringLiteral("GHKSMC");
    if (dimension == u"就诊医生") return QStringLiteral("JZYSXM");
    return QStringLiteral("GHLBMC");
}
// Makes the 16-character form that WorkloadSlotTextValid expects and WorkloadSlotCondition cuts at
// position 8.
QString wlSlotText(const QDate& d, const QTime& t) {
    return d.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HH:mm:ss"));
}
}  // namespace

TReportSpec doctorWorkloadSpec(TfrmMZSF_YSGZL0_TJ0000* self) {
    // One window with two modes. The callbacks that run after the statement ask runAmount_, the
    // mode of the last run, and not the radio buttons, since those show what the next run will do.
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_YSGZL0_TJ0000");
    s.caption = QStringLiteral("门诊医生工作量统计");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作时间");
    s.periodGroup = QStringLiteral("查询(&S)");
    s.branchAll = QStringLiteral("全 部");
    s.designedColumns = false;
    s.writesResults = true;
    s.gridFilter = true;
    s.columnSetup = true;
    s.closeBeforeRun = false;
    s.listInRun = [self](ReportWindow&, DbQuery& q) { return self->AmountMode() ? self->RunAmount(q) : self->RunRegistrations(q); };
    // the registration mode's work rows live and die in its run; the amount mode's batch stays for its popups
    s.discard = [self](ReportWindow& w, DbQuery& q) {
        // The batch is deleted according to the mode it was written in. Without this test an
        // amount run would delete rows by a "kvBatch" left from an earlier registration run.
        if (!self->runAmount_) DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong());
    };
    s.afterRun = [self](ReportWindow&) { self->LabelColumns(); };
    s.fieldFormat = [self](const QString& f) {
        const QString u = f.toUpper();
        if (!self->runAmount_)
            return QStringList{QStringLiteral("GHKS02"), QStringLiteral("GHKS03"), QStringLiteral("GHKS04"), QStringLiteral("GHKS05"),
                               QStringLiteral("GHKS06"), QStringLiteral("GHKS99")}
                           .contains(u)
                       ? kWlMoney
                       : QString();
        // SFXM179 is a number of registrations and must be caught before the general SFXM test,
        // which would print it as an amount with two decimals.
        if (u == u"SFXM179") return QStringLiteral("G");
        if (u == u"XMHJ00" || u == u"YPHJ00" || u == u"YPBL00" || u == u"SFXM181" || u.startsWith(u"SFXM")) return kWlMoney;
        return QString();
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.specialTitle = [self](const ReportWindow&) { return self->Title(); };
    wlLeaderPrints(s, &self->timeLine_);
    return s;
}

TfrmMZSF_YSGZL0_TJ0000::TfrmMZSF_YSGZL0_TJ0000(QMdiArea* area) : ReportWindow(doctorWorkloadSpec(this), area) {
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // the period's label is the first of the group's row
    Label1 = findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->findChild<QLabel*>();
    if (Label1) Label1->setObjectName(QStringLiteral("Label1"));
    ckJE = named(new QRadioButton(QStringLiteral("金额(&J)"), this), "ckJE");
    ckKSJE = named(new QRadioButton(QStringLiteral("挂号人数金额"), this), "ckKSJE");
    auto* modes = new QWidget(this);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->addWidget(ckJE);
    modeRow->addWidget(ckKSJE);
    ckJE->setChecked(true);
    PLYSLB = named(new QWidget(this), "PLYSLB");
    auto* kindRow = new QHBoxLayout(PLYSLB);
    kindRow->setContentsMargins(0, 0, 0, 0);
    ckCFYS = named(new QRadioButton(QStringLiteral("处方医生(&C)"), PLYSLB), "ckCFYS");
    ckZXYS = named(new QRadioButton(QStringLiteral("执行医生(&Z)"), PLYSLB), "ckZXYS");
    kindRow->addWidget(ckCFYS);
    kindRow->addWidget(ckZXYS);
    ckCFYS->setChecked(true);
    edYBLB00 = named(new QComboBox(this), "edYBLB00");
    // Editable, so a category may also be typed. The text itself is the condition, compared with
    // 所有病人 and with YBMC00; CategoryText trims it first.
    edYBLB00->setEditable(true);
    ECB_SJD = named(new TExpandComboBox(this), "ECB_SJD");
    ECB_SJD->setEnabled(false);
    btnSetup = named(new QPushButton(QStringLiteral("设置(&S)..."), this), "btnSetup");
    BtnTSDY->setObjectName(QStringLiteral("BtnTSDY"));
    btnShow->setObjectName(QStringLiteral("BtnDylbxz"));
    btnShow->setText(QStringLiteral("设  置"));
    ListBox1 = named(new QListWidget(this), "ListBox1");
    // Hidden, but it is the store of the dimensions: their order and ticks are read by
    // Dimensions() and changed through the set-up dialog. StringGrid below serves the slots in the
    // same way.
    ListBox1->hide();
    for (const QString& d : kWlDimensions) {
        auto* item = new QListWidgetItem(d, ListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Row 0 is left for titles, row 1 takes the period of the pickers, and row 2 is a spare slot
    // that is skipped while it is blank.
    StringGrid = named(new QTableWidget(3, 3, this), "StringGrid");
    StringGrid->hide();
    PageControl1 = named(new QTabBar(this), "PageControl1");
    PageControl1->addTab(QStringLiteral("按票据项目(&P) "));
    PageControl1->addTab(QStringLiteral("按核算项目(&H) "));
    // Page 1 is the accounting items, the value AccountingPage() tests for. The tabs must stay in
    // this order.
    PageControl1->setCurrentIndex(1);
    RadioButton1 = named(new QRadioButton(QStringLiteral("一级核算项目"), this), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("二级核算项目"), this), "RadioButton2");
    RadioButton1->setChecked(true);
    // each pair one choice, wherever the layouts put them
    for (auto pair : {std::pair{ckJE, ckKSJE}, std::pair{ckCFYS, ckZXYS}, std::pair{RadioButton1, RadioButton2}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }
    Chk_XKH = named(new QCheckBox(QStringLiteral("按胸卡号排序"), this), "Chk_XKH");
    Chk_XKH->setChecked(true);
    ExtraRow()->addWidget(modes);
    ExtraRow()->addWidget(PLYSLB);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("投保类别"), this));
    ExtraRow()->addWidget(edYBLB00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("就诊时间"), this));
    ExtraRow()->addWidget(ECB_SJD);
    ExtraRow()->addWidget(btnSetup);
    ExtraRow()->addStretch();
    auto* pages = new QHBoxLayout;
    pages->addWidget(PageControl1);
    pages->addWidget(RadioButton1);
    pages->addWidget(RadioButton2);
    pages->addWidget(Chk_XKH);
    pages->addStretch();
    TopRows()->insertLayout(3, pages);  // above the grid
    SetStatusText(QStringLiteral("双点鼠标,显示明细信息"));
    // the grid's double click is the drill-down here, not the filter alone
    disconnect(grid, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (QWidget* w = DrillDown()) w->show();
    });
    // Both buttons of a pair report a change, one going off and one coming on. Reacting to the one
    // coming on gives a single call per choice.
    for (QRadioButton* r : {ckJE, ckKSJE})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) ModeChanged();
        });
    for (QRadioButton* r : {ckCFYS, ckZXYS})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) KindChanged();
        });
    connect(PageControl1, &QTabBar::currentChanged, this, [this] { PageChanged(); });
    connect(ECB_SJD, &QComboBox::currentIndexChanged, this, [this] { BandChanged(); });
    // a run's database error is shown and leaves the grid as it was; the run button is off meanwhile
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Run(); });
    connect(Chk_XKH, &QCheckBox::clicked, this, [this] { Run(); });
    connect(btnSetup, &QPushButton::clicked, this, [this] { Setup(); });
    // The states above were set before the signals were connected, so no handler has run yet. This
    // call brings the label, the pages and the enabled controls in line with the amount mode.
    ModeChanged();
}

void TfrmMZSF_YSGZL0_TJ0000::FillLists() {
    RadioButton1->setChecked(true);
    // Row 1 of the slot grid is filled from the pickers, so the default period has to be set
    // before this method is called. The window's opener does it in that order.
    PickersToRow1();
    try {
        DbQuery& q = dm().qryCmd;
        edYBLB00->clear();
        // This text stands for no restriction. Both run methods and the drill-down compare with it
        // literally, so it must be the same in all of them.
        edYBLB00->addItem(QStringLiteral("所有病人"));
        q.Close();
        q.SetSql(QStringLiteral("select YBMC00 from IC_YBBRLB"));
        q.Open();
        for (; !q.Eof(); q.Next()) edYBLB00->addItem(q.Field(0).AsString().trimmed());
        q.Close();
        edYBLB00->setCurrentIndex(0);
        {
            // Clearing and refilling changes the current index. With the signals held, BandChanged
            // does not run on a list that has texts but not yet their values.
            const QSignalBlocker b(ECB_SJD);
            ECB_SJD->clear();
            ECB_SJD->Values().clear();
            ECB_SJD->addItem(QString());
            ECB_SJD->Values() << QStringLiteral("-1");
            q.SetSql(QStringLiteral("select MZSJ00, MZSJID from BM_MZSJB0 where SFYX00 = 'Y' order by XH0000, MZSJID"));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                ECB_SJD->addItem(q.Field(0).AsString().trimmed());
                ECB_SJD->Values() << q.Field(1).AsString().trimmed();
            }
            q.Close();
            // No time of day is chosen at first. RunRegistrations applies a band when the index is
            // above 0, so both this state and the blank first entry mean the whole day.
            ECB_SJD->setCurrentIndex(-1);
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    // BandChanged was kept quiet above, so the whole day is set here by hand; a band from an
    // earlier choice would otherwise stay.
    bandFrom_ = QStringLiteral("00:00:00");
    bandTo_ = QStringLiteral("23:59:59");
}

void TfrmMZSF_YSGZL0_TJ0000::Run() {
    // The button is off while the statements run, so a second click does not start another run. A
    // database error is caught and shown here, and the button is switched on afterwards in both
    // cases.
    BtnQuery->setEnabled(false);
    try {
        RunQuery();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("门诊医生工作量统计失败!"), e.message());
    }
    BtnQuery->setEnabled(true);
}

bool TfrmMZSF_YSGZL0_TJ0000::AmountMode() const { return ckJE->isChecked(); }
bool TfrmMZSF_YSGZL0_TJ0000::Executing() const { return ckZXYS->isChecked(); }
bool TfrmMZSF_YSGZL0_TJ0000::AccountingPage() const { return PageControl1->currentIndex() == 1; }
QString TfrmMZSF_YSGZL0_TJ0000::CategoryText() const { return edYBLB00->currentText().trimmed(); }

// Row 1 of the slots mirrors the pickers. It is rewritten before a run and before the set-up
// dialog opens, so a change of the pickers counts without a visit to the dialog. The cells are
// created on first use, as a new table has none.
void TfrmMZSF_YSGZL0_TJ0000::PickersToRow1() {
    const auto set = [this](int c, const QString& t) {
        if (!StringGrid->item(1, c)) StringGrid->setItem(1, c, new QTableWidgetItem);
        StringGrid->item(1, c)->setText(t);
    };
    set(1, wlSlotText(edFromDate->date(), edFromTime->time()));
    set(2, wlSlotText(edToDate->date(), edToTime->time()));
}

// Leaves out the title row and returns the texts as they are, blank rows included; WorkloadSlots
// does the trimming and drops the incomplete ones.
QList<TWorkloadSlot> TfrmMZSF_YSGZL0_TJ0000::SlotRows() const {
    QList<TWorkloadSlot> rows;
    const auto cell = [this](int r, int c) { return StringGrid->item(r, c) ? StringGrid->item(r, c)->text() : QString(); };
    for (int r = 1; r < StringGrid->rowCount(); ++r) rows.append({cell(r, 1), cell(r, 2)});
    return rows;
}

// The order of the result is the order of the list, and it carries meaning: the registration run
// uses it as the levels of its totals, and the amount run writes it into the text that selects its
// statements.
QStringList TfrmMZSF_YSGZL0_TJ0000::Dimensions(bool checkedOnly) const {
    QStringList out;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* it = ListBox1->item(i);
        if (!checkedOnly || it->checkState() == Qt::Checked) out << it->text();
    }
    return out;
}

void TfrmMZSF_YSGZL0_TJ0000::ModeChanged() {
    // The two modes have different columns, so the old result is closed and both print buttons go
    // off before the labels change.
    CloseResult();
    BtnTSDY->setEnabled(false);
    BtnPrint->setEnabled(false);
    const bool amount = AmountMode();
    if (Label1) Label1->setText(amount ? QStringLiteral("操作时间") : QStringLiteral("挂号时间"));
    PLYSLB->setEnabled(amount);
    PageControl1->setVisible(amount);
    // Returning to the amount mode also returns to the prescribing doctor. If the executing doctor
    // was chosen before, this change goes through KindChanged and sets the period's label to 操作时间,
    // the text given above.
    if (amount) ckCFYS->setChecked(true);
    ECB_SJD->setEnabled(!amount);
    Chk_XKH->setVisible(amount);
    RadioButton1->setVisible(amount && AccountingPage());
    RadioButton2->setVisible(amount && AccountingPage());
    for (int i = 0; i < ListBox1->count(); ++i) {
        QListWidgetItem* it = ListBox1->item(i);
        // Amounts cannot be split by registration category, so its line is disabled in this mode.
        // The tick is kept and counts again when the registration mode returns; RunAmount leaves
        // the line out by its text as well.
        const bool off = amount && it->text() == u"挂号类别";
        it->setFlags(off ? it->flags() & ~Qt::ItemIsEnabled : it->flags() | Qt::ItemIsEnabled);
    }
}

void TfrmMZSF_YSGZL0_TJ0000::KindChanged() {
    CloseResult();
    BtnTSDY->setEnabled(false);
    BtnPrint->setEnabled(false);
    if (Label1) Label1->setText(Executing() ? QStringLiteral("执行时间") : QStringLiteral("操作时间"));
}

void TfrmMZSF_YSGZL0_TJ0000::PageChanged() {
    CloseResult();
    BtnTSDY->setEnabled(false);
    BtnPrint->setEnabled(false);
    // The choice between first and second level belongs to the accounting page, so the two buttons
    // show when the amount mode and that page are both on.
    RadioButton1->setVisible(AmountMode() && AccountingPage());
    RadioButton2->setVisible(AmountMode() && AccountingPage());
}

void TfrmMZSF_YSGZL0_TJ0000::BandChanged() {
    if (AmountMode()) return;
    const QString v = ECB_SJD->CurrentValue();
    // The whole day is set before anything is read. The blank entry, an id that is no longer in
    // the table and a failed read therefore all end with no limit, not with the band chosen
    // before.
    bandFrom_ = QStringLiteral("00:00:00");
    bandTo_ = QStringLiteral("23:59:59");
    if (v.isEmpty() || v == u"-1") return;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select KSSJ00, JSSJ00 from BM_MZSJB0 where MZSJID = :id"));
        q.Bind(QStringLiteral("id"), v.toInt());
        q.Open();
        if (!q.Eof()) {
            bandFrom_ = q.Field(0).AsString().trimmed();
            bandTo_ = q.Field(1).AsString().trimmed();
        }
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取就诊时间失败"), e.message());
    }
}

void TfrmMZSF_YSGZL0_TJ0000::Setup(const std::function<void(TfrmMZSF_SetupGHTJ0&)>& edit) {
    // The dialog works on copies: the dimensions and slots are copied in, and copied back after
    // acceptance. Row 1 is refreshed first so that the dialog shows the period as the pickers have
    // it now.
    PickersToRow1();
    TfrmMZSF_SetupGHTJ0 d(this);
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* src = ListBox1->item(i);
        auto* item = new QListWidgetItem(src->text(), d.ListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(src->checkState());
        if (AmountMode() && src->text() == u"挂号类别") item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    // The row count is copied along with the cells, so slots added in an earlier visit appear
    // again. Row 0 gets its titles separately, because the hidden grid has none.
    d.StringGrid->setRowCount(StringGrid->rowCount());
    for (int r = 1; r < StringGrid->rowCount(); ++r)
        for (int c = 1; c <= 2; ++c)
            d.StringGrid->setItem(r, c, new QTableWidgetItem(StringGrid->item(r, c) ? StringGrid->item(r, c)->text() : QString()));
    d.StringGrid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("开始时间")));
    d.StringGrid->setItem(0, 2, new QTableWidgetItem(QStringLiteral("结束时间")));
    // rows 0 and 1 are fixed
    for (int r = 0; r <= 1 && r < d.StringGrid->rowCount(); ++r)
        for (int c = 0; c < 3; ++c) {
            if (!d.StringGrid->item(r, c)) d.StringGrid->setItem(r, c, new QTableWidgetItem);
            // Enabled without the editable flag: the titles and the pickers' period can be seen
            // but not typed over. The period is changed with the pickers.
            d.StringGrid->item(r, c)->setFlags(Qt::ItemIsEnabled);
        }
    // When a function is given it handles the dialog in place of the modal loop, and it must
    // accept the dialog itself; otherwise the result test below returns and the changes are
    // dropped.
    if (edit) edit(d);
    else d.exec();
    if (d.result() != QDialog::Accepted) return;
    // The ticked dimensions go to the front, each group in its own order. With 挂号科室 unticked, the
    // order becomes 就诊医生, 挂号类别, 挂号科室. The registration run depends on this: its first dimension is
    // shown without asking for its tick, and dropping a level removes the ones below it.
    QStringList checked, unchecked;
    for (int i = 0; i < d.ListBox1->count(); ++i)
        (d.ListBox1->item(i)->checkState() == Qt::Checked ? checked : unchecked) << d.ListBox1->item(i)->text();
    ListBox1->clear();
    for (const QString& t : checked + unchecked) {
        auto* item = new QListWidgetItem(t, ListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(t) ? Qt::Checked : Qt::Unchecked);
        if (AmountMode() && t == u"挂号类别") item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    StringGrid->setRowCount(d.StringGrid->rowCount());
    for (int r = 1; r < d.StringGrid->rowCount(); ++r)
        for (int c = 1; c <= 2; ++c)
            StringGrid->setItem(r, c, new QTableWidgetItem(d.StringGrid->item(r, c) ? d.StringGrid->item(r, c)->text() : QString()));
}

QString TfrmMZSF_YSGZL0_TJ0000::Title() const {
    // The title uses the category and kind stored by the run, so a choice changed after the run
    // does not put a wrong heading on the old figures.
    if (!runAmount_) return wlShortName() + QStringLiteral("门诊医生工作量统计表(") + runCategory_ + u')';
    if (runExecuting_) return wlShortName() + QStringLiteral("门诊执行医生工作量统计表");
    return wlShortName() + QStringLiteral("门诊处方医生工作量统计表(") + runCategory_ + u')';
}

std::optional<TReportSql> TfrmMZSF_YSGZL0_TJ0000::RunAmount(DbQuery& q) {
    // The run's choices are copied into members first. Titles, column labels and the popups read
    // these copies later, when the controls may already show something else. After that the method
    // stores the fee lines as an input batch, lets the procedure spread them over item columns in
    // a result batch, adds the registration counts, reads the captions and returns the read-back
    // statement.
    dimensionText_.clear();
    runAmount_ = true;
    runExecuting_ = Executing();
    runAccounting_ = AccountingPage() && !PageControl1->isHidden();
    runCategory_ = CategoryText();
    // Done before the procedure runs, and left out for the invoice items, which do not use the
    // accounting order.
    if (runAccounting_) RebuildAccountingItemOrder();
    PickersToRow1();
    runSlots_ = WorkloadSlots(SlotRows());
    timeLine_ = WorkloadTimeLine(runSlots_);
    const QString branch = BranchValue();
    const bool allPatients = runCategory_ == u"所有病人";

    q.Close();
    // The number comes from a sequence, so runs going on at the same time write under different
    // numbers and do not mix their rows.
    q.SetSql(QStringLiteral("select nextval('SQ_BM_YYSFTJ_ID0000')"));
    q.Open();
    inputBatch_ = q.Field(0).AsString().toLongLong();
    q.Close();
    // the period's lines by doctor, item and department: their document's moment in any slot
    DbBinds binds;
    // The kind of doctor decides the source of the lines and the two keys. In the work table the
    // columns have other meanings than their names suggest: BMBH00 takes the doctor, SFXM199 the
    // department, SFXM02 the item and SFXM03 the sum. The joins of the read-back follow the same
    // use.
    const QString lines = runExecuting_ ? QStringLiteral("VW_SF_FYMX00_ZXYS00") : QStringLiteral("SF_FYMX00");
    const QString doctor = runExecuting_ ? QStringLiteral("m.ZXYS00") : QStringLiteral("m.KDYS00");
    const QString dept = runExecuting_ ? QStringLiteral("m.ZXKS00") : QStringLiteral("m.KDKS00");
    QString sql = QStringLiteral("insert into BM_YYSFTJ (ID0000, BMBH00, SFXM02, SFXM199, SFXM03)"
                                 " select cast(:inid as numeric), %1, m.XMBH00, %2, sum(m.HJJE00)"
                                 " from SF_BRFY00 d join %3 m on m.DJH000 = d.DJH000 where ")
                      .arg(doctor, dept, lines) +
                  WorkloadSlotCondition(runSlots_, QStringLiteral("d.CZRQ00"), QStringLiteral("d.CZSJ00"), binds);
    binds.append({QStringLiteral("inid"), inputBatch_});
    // "0" is the value for all branches, so no condition is added then.
    if (branch != u"0") {
        sql += QStringLiteral(" and m.KDKS00 in (select b.BMBH00 from BM_BMBM00 b where b.YYID00 = cast(:yy as varchar))");
        binds.append({QStringLiteral("yy"), branch});
    }
    if (!allPatients) {
        // The category is tested with a subselect and not with a join, so a patient found twice
        // there would not double the fee lines in the sum.
        sql += QStringLiteral(" and d.BRID00 in (select p.BRID00 from BM_BRXXB0 p join IC_YBBRLB c on c.FBBH00 = p.FBBH00"
                              " and c.YBLB00 = p.YBLB00 where c.YBMC00 = cast(:lb as varchar))");
        binds.append({QStringLiteral("lb"), runCategory_});
    }
    sql += QStringLiteral(" group by %1, m.XMBH00, %2").arg(doctor, dept);
    q.Close();
    q.SetSql(sql);
    wlBindAll(q, binds);
    q.ExecSQL();

    // Each ticked dimension adds its name and a comma, also the last one, so a single dimension
    // reads 挂号科室, with the comma. The comparisons further down include that comma, and the two
    // orders of both names are different texts that lead to different columns.
    for (const QString& d : Dimensions(true))
        if (d != u"挂号类别") dimensionText_ += d + u',';
    level_ = RadioButton1->isChecked() ? QStringLiteral("1") : QStringLiteral("2");
    StoredProc proc(QStringLiteral("SP_SF_MZYS00_TJ0000"));
    proc.In(QStringLiteral("AD_INID00"), inputBatch_)
        .In(QStringLiteral("AS_TJLB00"), runAccounting_ ? QStringLiteral("1") : QStringLiteral("0"))
        .In(QStringLiteral("AS_HSLB00"), level_)
        .Out(QStringLiteral("AD_ID0000"))
        .In(QStringLiteral("AD_XSNR00"), dimensionText_)
        .Messages();
    dm().ExecProcIn(q, proc);
    // The procedure reports its own failures through messages, not as an exception. Returning
    // nothing ends the run before the counts and captions are read for a result that does not
    // exist.
    if (proc.Failed()) {
        Fail(QStringLiteral("门诊医生工作量统计失败!"), proc.YHMSG0(), proc.SYSMSG());
        return std::nullopt;
    }
    resultBatch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();

    // registrations over the pickers' period, one aggregate for every row and the total
    const TReportPeriod p = Period();
    // The count statement has its own list of binds, because its conditions are built on another
    // view. The name :yy may therefore appear in both statements without a clash.
    DbBinds cb;
    QString counted = QStringLiteral("select v.GHKS00, v.JZYS00, v.GHCS00 from VW_SF_GHLSXX v join BM_BRXXB0 p on p.BRID00 = v.BRID00"
                                     " where true") +
                      p.Condition(QStringLiteral("v.CZRQ00"), QStringLiteral("v.CZSJ00"), cb);
    if (!allPatients) {
        counted += QStringLiteral(" and v.YBMC00 = cast(:lb as varchar)");
        cb.append({QStringLiteral("lb"), runCategory_});
    }
    if (branch != u"0") {
        counted += QStringLiteral(" and v.JZKS00 in (select b.BMBH00 from BM_BMBM00 b where b.YYID00 = cast(:yy as varchar))");
        cb.append({QStringLiteral("yy"), branch});
    }
    // one aggregate by the rows' key and its total, joined to every row of the batch
    const QString key = dimensionText_ == u"挂号科室," ? QStringLiteral("c.GHKS00")
                        : dimensionText_ == u"就诊医生," ? QStringLiteral("c.JZYS00")
                                                         : QStringLiteral("c.GHKS00, c.JZYS00");
    // Joins the counts to the rows of the batch by the chosen dimensions; SFXM199 is the
    // department and BMBH00 the doctor, as they were stored above. With both dimensions the order
    // of their names plays no part here.
    const QString match = dimensionText_ == u"挂号科室," ? QStringLiteral("a.GHKS00 = r.SFXM199")
                          : dimensionText_ == u"就诊医生," ? QStringLiteral("a.JZYS00 = r.BMBH00")
                                                           : QStringLiteral("a.GHKS00 = r.SFXM199 and a.JZYS00 = r.BMBH00");
    // The select of the counts has the same two columns in each case. The key that is not grouped
    // by becomes a typed null, so the names stay valid without splitting the counts by it.
    const QString keys = dimensionText_ == u"挂号科室," ? QStringLiteral("c.GHKS00, null::integer as JZYS00")
                         : dimensionText_ == u"就诊医生," ? QStringLiteral("null::integer as GHKS00, c.JZYS00")
                                                          : QStringLiteral("c.GHKS00, c.JZYS00");
    cb.append({QStringLiteral("id"), resultBatch_});
    q.Close();
    // Rows without registrations get 0 through the left join. The total row, marked by 9999999999,
    // takes the sum over all groups and not over the rows shown: with groups of 12 and 8 of which
    // the first has fees, its row gets 12 and the total 20. XH0000 ties each row to its own count
    // within the batch.
    q.SetSql(QStringLiteral("with a as (select %1, sum(c.GHCS00) as n from (%3) c group by %2)"
                            " update BM_YYSFTJ t set SFXM179 = case when t.BMBH00 = 9999999999 then (select coalesce(sum(n), 0) from a)"
                            " else coalesce(s.n, 0) end"
                            " from (select r.XH0000, a.n from BM_YYSFTJ r left join a on %4 where r.ID0000 = cast(:id as numeric)) s"
                            " where t.ID0000 = cast(:id as numeric) and t.XH0000 = s.XH0000")
                 .arg(keys, key, counted, match));
    wlBindAll(q, cb);
    q.ExecSQL();
    captions_.clear();
    // the captions of the item columns, read in the same run
    const QString site = GetCS(QStringLiteral("AccountingCaptionSiteCode"), QString()).trimmed();
    const bool siteCaptions = !site.isEmpty() && site == LoginSession.DeptHospitalId.trimmed();
    // The key of a caption must equal the digits after SFXM. Numbers are padded to two digits, so
    // 5 becomes 05. Three-digit numbers are taken as they are in the second-level statement,
    // because lpad to 2 would cut 123 down to 12. Where no fixed numbering applies, the batch's
    // own table tells which item each column got.
    QString captionSql;
    if (!runAccounting_)
        captionSql = QStringLiteral("select lpad(cast(BH0000 as varchar), 2, '0'), XMMC00 from BM_FPXM00 where BH0000 is not null");
    else if (siteCaptions)
        captionSql = level_ == u"1" ? QStringLiteral("select YJHSBH, min(HSXMMC) from VW_BM_YJHSXM group by YJHSBH")
                                    : QStringLiteral("select case when length(cast(XSXLH0 as varchar)) = 3 then cast(XSXLH0 as varchar)"
                                                     " else lpad(cast(XSXLH0 as varchar), 2, '0') end, min(HSXMMC) from VW_BM_EJHSXM group by 1");
    else
        captionSql = QStringLiteral("select k.BH0000, (select min(v.HSXMMC) from %1 v where v.%2 = trim(k.GHKSMC))"
                                    " from BM_GHKSTJ_KSDY00 k where k.ID0000 = cast(:id as numeric)")
                         .arg(level_ == u"1" ? QStringLiteral("VW_BM_YJHSXM") : QStringLiteral("VW_BM_EJHSXM"),
                              level_ == u"1" ? QStringLiteral("YJHSBH") : QStringLiteral("EJHSBH"));
    q.Close();
    q.SetSql(captionSql);
    // One of the four statements has this parameter, so the name is bound after looking for it in
    // the text.
    if (captionSql.contains(u":id")) q.Bind(QStringLiteral("id"), resultBatch_);
    q.Open();
    for (; !q.Eof(); q.Next()) captions_.insert(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
    q.Close();

    // the read-back
    const bool plain = GetCS(QStringLiteral("SF_YSGZLSFAYSKS"), QStringLiteral("N")).trimmed() == u"N";
    const bool byBadge = Chk_XKH->isChecked();
    TReportSql r;
    r.binds.append({QStringLiteral("lvID0000"), resultBatch_});
    const QString total = plain ? QStringLiteral(" 总 计") : QStringLiteral("总 计");
    // The total row has 9999999999 where other rows have a doctor or department number. No
    // employee or department matches it, so the name would be null, and the label is put in by the
    // case.
    const QString docName = QStringLiteral("case when a.BMBH00 = 9999999999 then '%1' else y.ZWXM00 end as ZWXM00").arg(total);
    const QString deptName = QStringLiteral("case when a.SFXM199 = 9999999999 then '%1' else b.BMMC00 end as BMMC00").arg(total);
    const QString from = QStringLiteral(" from BM_YYSFTJ a left join BM_YGBM00 y on y.YGBH00 = a.BMBH00"
                                        " left join BM_BMBM00 b on b.BMBH00 = a.SFXM199"
                                        " where a.ID0000 = :lvID0000 and a.XMHJ00 <> 0");
    if (plain) {
        // The first two columns are keys for the code and are hidden by position in LabelColumns,
        // so each variant has to begin with two of them. YGBH00 must be among the fields where
        // doctors are listed, because the drill-down reads it by name.
        QString lead;
        if (dimensionText_ == u"挂号科室,") lead = QStringLiteral("y.YGBH00, a.BMBH00, ") + deptName;
        else if (dimensionText_ == u"就诊医生,") lead = QStringLiteral("a.BMBH00, y.YGBH00, ") + docName + QStringLiteral(", y.XKH000");
        else if (dimensionText_ == u"挂号科室,就诊医生,")
            lead = QStringLiteral("y.YGBH00, a.BMBH00, b.BMMC00, ") + docName + QStringLiteral(", y.XKH000");
        else lead = QStringLiteral("y.YGBH00, a.BMBH00, ") + docName + QStringLiteral(", y.XKH000, b.BMMC00");
        QString items;
        for (int i = 1; i <= 129; ++i)
            if (i != 110) items += QStringLiteral(", a.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        // the total row last: its keys sort after every row's
        const QString order = byBadge ? QStringLiteral(" order by (coalesce(a.BMBH00, 0) = 9999999999), y.XKH000, b.PXXH00, a.SFXM199, y.ZWXM00")
                                      : QStringLiteral(" order by (coalesce(a.BMBH00, 0) = 9999999999), b.PXXH00, a.SFXM199, y.ZWXM00");
        // SFXM181 is the amount per registration: 1500 over 20 registrations gives 75.00, and 0
        // when there were none. YPBL00 is the share of drugs as a fraction, so 300 of 1200 gives
        // 0.25. Both guards keep a division by zero from ending the statement.
        r.sql = QStringLiteral("select ") + lead +
                QStringLiteral(", a.XMHJ00, a.SFXM179, case when coalesce(a.SFXM179, 0) = 0 then 0 else round(a.XMHJ00 / a.SFXM179, 2) end as SFXM181,"
                               " a.YPHJ00, round(a.YPHJ00 / case when a.XMHJ00 = 0 then 1 else a.XMHJ00 end, 2) as YPBL00") +
                items + from + order;
        return r;
    }
    QString items;
    for (int i = 1; i <= 50; ++i) items += QStringLiteral(", sum(a.SFXM%1) as SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
    // The averages are worked out from the sums and not from the rows' averages. Two rows of 1000
    // over 10 and 200 over 40 registrations give 1200 / 50 = 24.00, whereas the mean of their
    // averages would be 52.50.
    const QString groupSums = QStringLiteral(", sum(a.XMHJ00) as XMHJ00, sum(a.SFXM179) as SFXM179,"
                                        " case when coalesce(sum(a.SFXM179), 0) = 0 then 0 else round(sum(a.XMHJ00) / sum(a.SFXM179), 2) end as SFXM181,"
                                        " sum(a.YPHJ00) as YPHJ00,"
                                        " round(sum(a.YPHJ00) / case when coalesce(sum(a.XMHJ00), 0) = 0 then 1 else sum(a.XMHJ00) end, 2) as YPBL00") +
                         items;
    // grouped by the doctor's own department (a row without a doctor by its own)
    const QString gfrom = QStringLiteral(" from BM_YYSFTJ a left join BM_YGBM00 y on y.YGBH00 = a.BMBH00"
                                         " left join BM_BMBM00 b on b.BMBH00 = coalesce(y.BMBH00, a.SFXM199)"
                                         " where a.ID0000 = :lvID0000 and a.XMHJ00 <> 0");
    const QString gDept = QStringLiteral("case when a.SFXM199 = 9999999999 then '总 计' else b.BMMC00 end");
    const QString gDoc = QStringLiteral("case when a.BMBH00 = 9999999999 then '总 计' else y.ZWXM00 end");
    // The total row is sent to the end by comparing its label, as false sorts before true. The
    // coalesce matters for a row without a name: its comparison would give null, and nulls sort
    // after true, so it would land below the total.
    if (dimensionText_ == u"挂号科室,")
        r.sql = QStringLiteral("select b.PXXH00, b.BMBH00, ") + gDept + QStringLiteral(" as BMMC00") + groupSums + gfrom +
                QStringLiteral(" group by b.PXXH00, b.BMBH00, ") + gDept + QStringLiteral(" order by (coalesce(") + gDept + QStringLiteral(", '')") +
                QStringLiteral(" = '总 计'), b.PXXH00, b.BMBH00");
    else if (dimensionText_ == u"就诊医生,")
        r.sql = QStringLiteral("select y.YGBH00, ") + gDoc + QStringLiteral(" as ZWXM00, y.XKH000") + groupSums + gfrom +
                QStringLiteral(" group by y.YGBH00, ") + gDoc + QStringLiteral(", y.XKH000 order by (coalesce(") + gDoc + QStringLiteral(", '') = '总 计'), ") +
                (byBadge ? QStringLiteral("y.XKH000, y.YGBH00") : QStringLiteral("y.YGBH00"));
    else
        r.sql = QStringLiteral("select b.PXXH00, y.YGBH00, b.BMBH00, b.BMMC00, ") + gDoc + QStringLiteral(" as ZWXM00, y.XKH000") + groupSums + gfrom +
                QStringLiteral(" group by b.PXXH00, y.YGBH00, b.BMBH00, b.BMMC00, ") + gDoc + QStringLiteral(", y.XKH000 order by (coalesce(") + gDoc +
                QStringLiteral(", '') = '总 计'), ") +
                (byBadge ? QStringLiteral("y.XKH000, b.PXXH00, b.BMBH00") : QStringLiteral("b.PXXH00, b.BMBH00"));
    return r;
}

std::optional<TReportSql> TfrmMZSF_YSGZL0_TJ0000::RunRegistrations(DbQuery& q) {
    // Unlike the amount mode, the sums are made here without a procedure. Each slot is inserted
    // into the work table as counts and fees by three dimensions, and the returned statement
    // builds the detail rows and three levels of totals from them.
    runAmount_ = false;
    runCategory_ = CategoryText();
    PickersToRow1();
    runSlots_ = WorkloadSlots(SlotRows());
    timeLine_ = WorkloadTimeLine(runSlots_);
    // All three dimensions are stored, the unticked ones too, because the insert has three fixed
    // columns for them. The levels not wanted are taken out when reading back.
    const QStringList dims = Dimensions(false);
    runDimensionColumns_.clear();
    for (const QString& d : dims) runDimensionColumns_ << wlDimensionColumn(d);
    runBand_ = ECB_SJD->currentIndex() > 0;
    const QString branch = BranchValue();
    q.Close();
    q.SetSql(QStringLiteral("select nextval('SQ_BM_ghkstj_ID0000')"));
    q.Open();
    const qint64 batch = q.Field(0).AsString().toLongLong();
    q.Close();
    // Set before the first insert, as discard finds the batch through this property.
    setProperty("kvBatch", batch);
    // With Y a second pass over the slot counts the registrations that led to no charge. Without
    // it GHKS11 stays 0, and LabelColumns hides the two columns made from it.
    const bool uncharged = GetCS(QStringLiteral("SF_YSGZLGHTJ"), QStringLiteral("N")).trimmed() == u"Y";
    for (const TWorkloadSlot& slot : runSlots_) {
        for (int pass = 0; pass < (uncharged ? 2 : 1); ++pass) {
            // The binds are new for each statement, since the texts differ between the passes. The
            // slot condition gets a list with one slot, so its names are the same each time.
            DbBinds binds;
            QString where = QStringLiteral(" where ") +
                            WorkloadSlotCondition({slot}, QStringLiteral("v.CZRQ00"), QStringLiteral("v.CZSJ00"), binds);
            if (runCategory_ != u"所有病人") {
                where += QStringLiteral(" and v.YBMC00 = cast(:lb as varchar)");
                binds.append({QStringLiteral("lb"), runCategory_});
            }
            if (runBand_) {
                where += QStringLiteral(" and v.HZQSSJ between cast(:hf as varchar) and cast(:ht as varchar)");
                binds.append({QStringLiteral("hf"), bandFrom_});
                binds.append({QStringLiteral("ht"), bandTo_});
            }
            if (branch != u"0") {
                where += QStringLiteral(" and v.JZKS00 in (select b.BMBH00 from BM_BMBM00 b where b.YYID00 = cast(:yy as varchar))");
                binds.append({QStringLiteral("yy"), branch});
            }
            QString values;
            if (pass == 0) {
                // The values stand in the order of the insert's columns, GHKS01 to GHKS06, then
                // GHKS99, GHKS11 and GHKS12. GHKS05 is what remains of the fee after its two
                // parts, and GHKS06 is 60 percent of ZCJE00: a fee of 30 with parts 5 and 20
                // leaves 5 and gives 12.
                values = QStringLiteral("sum(v.GHCS00), sum(v.GHF000), sum(v.GHJE00), sum(v.ZCJE00), sum(v.GHF000 - v.GHJE00 - v.ZCJE00),"
                                        " sum(v.ZCJE00 * 0.6), case when sum(v.GHCS00) = 0 then 0 else round(sum(v.GHF000) / sum(v.GHCS00), 2) end,"
                                        " 0, 0");
            } else {
                // The second pass fills GHKS11 alone. The seven zeros before it matter, because
                // the rows of both passes are added up later and a count repeated here would
                // double the registrations and fees.
                values = QStringLiteral("0, 0, 0, 0, 0, 0, 0, sum(v.GHCS00), 0");
                // no fee document of the registration whose lines (but invoice items 4 and 6) come above 0
                where += QStringLiteral(
                    " and coalesce(v.GHLB00, '') <> '10' and not exists (select 1 from SF_BRFY00 f where f.MZID00 = v.GHID00"
                    " and (select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join BM_YYSFXM x on x.SFXMID = m.XMBH00"
                    " where m.DJH000 = f.DJH000 and coalesce(x.MZFPID, 0) not in (4, 6)) > 0)");
            }
            binds.append({QStringLiteral("id"), batch});
            q.Close();
            // The dimension columns are put in as text because names cannot be bound; they come
            // from wlDimensionColumn. The inner select names the fee columns in the first pass
            // alone, as the second one does not sum them.
            q.SetSql(QStringLiteral("insert into BM_GHKSTJ (ID0000, GHRQ00, BEIZH1, BEIZH2, BEIZH3, GHKS01, GHKS02, GHKS03, GHKS04,"
                                    " GHKS05, GHKS06, GHKS99, GHKS11, GHKS12)"
                                    " select cast(:id as numeric), to_char(localtimestamp, 'YYYYMMDD'), v.%1, v.%2, v.%3, %4"
                                    // each fee part computed once per registration (offset 0 keeps the view's columns apart)
                                    " from (select v.%1, v.%2, v.%3, v.GHCS00%5 from VW_SF_GHLSXX v")
                         .arg(runDimensionColumns_.value(0), runDimensionColumns_.value(1), runDimensionColumns_.value(2), values,
                              pass == 0 ? QStringLiteral(", v.GHF000, v.GHJE00, v.ZCJE00") : QString()) +
                     where + QStringLiteral(" offset 0) v") +
                     // one work row per slot and value of the three dimensions: the levels are its sums
                     QStringLiteral(" group by v.%1, v.%2, v.%3")
                         .arg(runDimensionColumns_.value(0), runDimensionColumns_.value(1), runDimensionColumns_.value(2)));
            wlBindAll(q, binds);
            q.ExecSQL();
        }
    }
    const QStringList checked = Dimensions(true);
    // The first dimension is not asked for, since the dialog puts ticked lines first and demands
    // at least one. The other two decide which levels stay in the list.
    const bool second = checked.contains(dims.value(1)), third = checked.contains(dims.value(2));
    // Used unchanged for all four levels, so a total is computed from the stored rows like any
    // detail. The two ratios are made from the sums: 3 registrations without charge out of 40 give
    // 7.50 percent, and a group without registrations gives 0.
    const QString levelSums = QStringLiteral(
        "sum(GHKS01) as GHKS01, sum(GHKS02) as GHKS02, sum(GHKS03) as GHKS03, sum(GHKS04) as GHKS04, sum(GHKS05) as GHKS05,"
        " sum(GHKS06) as GHKS06, sum(GHKS11) as GHKS11, sum(GHKS12) as GHKS12,"
        " case when coalesce(sum(GHKS01), 0) = 0 then 0 else round(sum(GHKS02) / sum(GHKS01), 2) end as GHKS99,"
        " case when coalesce(sum(GHKS01), 0) = 0 then 0 else round(sum(GHKS11) / sum(GHKS01) * 100, 2) end as KGHL00");
    const QString from = QStringLiteral(" from BM_GHKSTJ where ID0000 = :lvID0000");
    // The union holds the detail, a 小计 per first two dimensions, a 合计 per first dimension and the
    // 总计. A sum without group by returns a row even for no data, so the having clause keeps an
    // empty batch from showing a lone total.
    QString sql = QStringLiteral("select * from (select trim(BEIZH1) as BEIZH1, trim(BEIZH2) as BEIZH2, trim(BEIZH3) as BEIZH3, ") + levelSums +
                  from + QStringLiteral(" group by trim(BEIZH1), trim(BEIZH2), trim(BEIZH3) union all select trim(BEIZH1), trim(BEIZH2), ' 小计', ") +
                  levelSums + from + QStringLiteral(" group by trim(BEIZH1), trim(BEIZH2) union all select trim(BEIZH1), ' 合计', ' ', ") + levelSums + from +
                  QStringLiteral(" group by trim(BEIZH1) union all select ' 总计', ' ', ' ', ") + levelSums + from +
                  QStringLiteral(" having count(*) > 0) t where true");
    // A level is dropped by keeping the rows in which it holds a total label or a blank. With the
    // first dimension alone, the 合计 row of each value and the 总计 remain. The stored names are
    // trimmed, so they cannot be mistaken for the labels, which begin with a blank.
    if (!second) sql += QStringLiteral(" and BEIZH2 in (' 合计', ' ')");
    if (!third) sql += QStringLiteral(" and BEIZH3 in (' 小计', ' ')");
    // binary order, as the labels' leading blank sorts them first in each group
    sql += QStringLiteral(" order by BEIZH1 collate \"C\", BEIZH2 collate \"C\", BEIZH3 collate \"C\"");
    TReportSql r;
    r.sql = sql;
    r.binds.append({QStringLiteral("lvID0000"), batch});
    return r;
}

void TfrmMZSF_YSGZL0_TJ0000::LabelColumns() {
    TDBGridEh* g = grid;
    if (!runAmount_) {
        const QStringList dims = Dimensions(false), checked = Dimensions(true);
        const bool uncharged = GetCS(QStringLiteral("SF_YSGZLGHTJ"), QStringLiteral("N")).trimmed() == u"Y";
        // One line per field, with title, width in characters and visibility. The two columns for
        // registrations without charge follow the parameter that adds the second pass, and the
        // average and the commission each follow a loaded parameter. A field that the grid lacks
        // is skipped.
        const struct {
            const char* field;
            QString title;
            int width;
            bool visible;
        } cols[] = {{"BEIZH1", dims.value(0), 12, true},
                    {"BEIZH2", dims.value(1), 16, checked.contains(dims.value(1))},
                    {"BEIZH3", dims.value(2), 12, checked.contains(dims.value(2))},
                    {"GHKS01", QStringLiteral("挂号人数"), 8, true},
                    {"GHKS02", QStringLiteral("挂号费合计"), 12, true},
                    {"GHKS03", QStringLiteral("挂号费"), 10, true},
                    {"GHKS04", QStringLiteral("诊察费"), 10, true},
                    {"GHKS05", QStringLiteral("其它费"), 10, true},
                    {"GHKS11", QStringLiteral("空挂号人数"), 8, uncharged},
                    {"KGHL00", QStringLiteral("空挂号率%"), 8, uncharged},
                    {"GHKS12", QString(), 8, false},
                    {"GHKS99", QStringLiteral("次均费用"), 10, LoadedParameters.SF_CJFY.trimmed() == u"Y"},
                    {"GHKS06", QStringLiteral("挂号费提成"), 10, LoadedParameters.SF_GHFTC.trimmed() == u"Y"}};
        for (const auto& c : cols)
            if (TColumnEh* col = wlColumnOf(g, QString::fromLatin1(c.field))) {
                col->SetTitle(c.title);
                wlWidth(g, col, c.width);
                col->SetVisible(c.visible);
            }
        return;
    }
    const bool plain = GetCS(QStringLiteral("SF_YSGZLSFAYSKS"), QStringLiteral("N")).trimmed() == u"N";
    for (int i = 0; i < g->ColumnCount(); ++i) {
        TColumnEh* col = g->Columns(i);
        const QString f = col->FieldName().toUpper();
        // The first two columns are keys and stay hidden. The exception is the grouped list by
        // doctor alone, whose statement begins with a single key, so its second column is already
        // the doctor's name.
        if (i == 0 || (i == 1 && !(!plain && dimensionText_ == u"就诊医生,"))) {
            col->SetVisible(false);
            continue;
        }
        // Shown first, so the branches below have to deal with nothing but the columns to hide. A
        // column hidden after the last run thus comes back when it has a caption again.
        col->SetVisible(true);
        if (f == u"XKH000") {
            col->SetTitle(QStringLiteral("胸卡号"));
            wlWidth(g, col, 10);
        } else if (f == u"ZWXM00") {
            col->SetTitle(QStringLiteral("医生姓名"));
            wlWidth(g, col, 10);
        } else if (f == u"YPBL00") {
            col->SetTitle(QStringLiteral("药品比率"));
            wlWidth(g, col, 10);
        } else if (f == u"SFXM179") {
            col->SetTitle(QStringLiteral("挂号人数"));
            wlWidth(g, col, 10);
        } else if (f == u"SFXM181") {
            col->SetTitle(QStringLiteral("次均费用"));
            wlWidth(g, col, 10);
            col->SetVisible(LoadedParameters.SF_CJFY.trimmed() == u"Y");
        } else if (f == u"BMMC00") {
            col->SetTitle(QStringLiteral("开单科室"));
        } else if (f == u"XMHJ00") {
            col->SetTitle(QStringLiteral("合计"));
        } else if (f == u"YPHJ00") {
            col->SetTitle(QStringLiteral("药品小计"));
        } else if (f == u"BMBH00") {
            col->SetVisible(false);
        } else if (f.startsWith(u"SFXM")) {
            // The digits are taken as text, with their leading zero, since the captions are stored
            // under such keys. Item columns that have no caption stay out of sight.
            const QString caption = captions_.value(f.mid(4));
            col->SetTitle(caption);
            col->SetVisible(!caption.isEmpty());
        } else if (f == u"PXXH00" || f == u"YGBH00") {
            col->SetVisible(false);
        }
    }
    FitReportColumns(g);
}

QWidget* TfrmMZSF_YSGZL0_TJ0000::DrillDown() {
    // Returns the window to show, or null when there is nothing to open. The conditions are
    // rebuilt from the values stored by the run, so controls changed since then do not affect what
    // the row opens.
    if (!qryResult->Active() || qryResult->IsEmpty() || grid->Row() < 0) return nullptr;
    const int row = grid->Row();
    if (!runAmount_) {
        QList<TRegistrationCondition> c;
        if (!runSlots_.isEmpty()) {
            const TWorkloadSlot& s = runSlots_.last();
            c << TRegistrationCondition{QStringLiteral("CZRQ00"), QStringLiteral(">="), s.start.left(8)}
              << TRegistrationCondition{QStringLiteral("CZRQ00"), QStringLiteral("<="), s.end.left(8)}
              << TRegistrationCondition{kRegistrationMoment, QStringLiteral(">="), s.start}
              << TRegistrationCondition{kRegistrationMoment, QStringLiteral("<="), s.end};
        }
        if (runCategory_ != u"所有病人") c << TRegistrationCondition{QStringLiteral("YBMC00"), QStringLiteral("="), runCategory_};
        // Each level has its own total label. A level that holds its label or a blank adds no
        // condition, so a 小计 row opens the registrations of its first two values, and the 总计 row
        // is limited by no dimension. The text is trimmed first because the labels begin with a
        // blank.
        const QStringList totals = {QStringLiteral("总计"), QStringLiteral("合计"), QStringLiteral("小计")};
        for (int level = 0; level < 3; ++level) {
            const QString v = qryResult->DisplayText(row, QStringLiteral("BEIZH%1").arg(level + 1)).trimmed();
            if (v.isEmpty() || v == totals[level]) continue;
            c << TRegistrationCondition{runDimensionColumns_.value(level), QStringLiteral("="), v};
        }
        if (runBand_)
            c << TRegistrationCondition{QStringLiteral("HZQSSJ"), QStringLiteral(">="), bandFrom_}
              << TRegistrationCondition{QStringLiteral("HZQSSJ"), QStringLiteral("<="), bandTo_};
        auto* list = new TfrmMZSF_GHQK00_BB;
        list->LoadByConditions(c);
        return list;
    }
    const TColumnEh* col = grid->Columns(grid->SelectedIndex());
    if (!col) return nullptr;
    const QString f = col->FieldName().toUpper();
    // Outside the item columns there are no fee lines to list, so the double click adds a filter
    // by that cell instead. SFXM179 and SFXM181 have item names but hold the count and the
    // average.
    if (!f.startsWith(u"SFXM") || f == u"SFXM179" || f == u"SFXM181") {
        filter->AddFilter();
        return nullptr;
    }
    const QString number = f.mid(4);
    DbBinds binds;
    QString sql = QStringLiteral(
        "select m.*, d.CZRQ00, d.CZSJ00, d.MZH000, k1.BMMC00 as KDKSMC, y1.ZWXM00 as KSYSXM, k2.BMMC00 as ZXKSMC, y2.ZWXM00 as ZXYSXM, ");
    if (!runAccounting_) {
        sql += QStringLiteral("f.XMMC00 as FPXM00 from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                              " join BM_YYSFXM x on x.SFXMID = m.XMBH00 left join BM_FPXM00 f on f.FPXMID = x.MZFPID");
    } else {
        // The accounting code is built from parts of two characters, so the first level is its
        // first 2 and the second level its first 4: an item coded 010203 belongs to 01 and to
        // 0102.
        const bool first = level_ == u"1";
        sql += QStringLiteral("h.HSXMMC as FPXM00 from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                              " join BM_YYSFXM x on x.SFXMID = m.XMBH00 join bm_yyhsxm h on h.BH0000 = substr(x.HSXMBH, 1, %1)")
                   .arg(first ? 2 : 4);
    }
    sql += QStringLiteral(" left join BM_BMBM00 k1 on k1.BMBH00 = m.KDKS00 left join BM_YGBM00 y1 on y1.YGBH00 = m.KDYS00"
                          " left join BM_BMBM00 k2 on k2.BMBH00 = m.ZXKS00 left join BM_YGBM00 y2 on y2.YGBH00 = m.ZXYS00 where ") +
           WorkloadSlotCondition(runSlots_, QStringLiteral("d.CZRQ00"), QStringLiteral("d.CZSJ00"), binds);
    if (!runAccounting_) {
        if (number != u"00") {
            sql += QStringLiteral(" and f.BH0000 = cast(:col as integer)");
            binds.append({QStringLiteral("col"), number.toInt()});
        }
    } else {
        // A column number says nothing by itself; the batch's table lists the accounting codes
        // that were gathered under it. This is why the result batch of the amount mode is kept
        // after the list has been read.
        sql += QStringLiteral(" and h.BH0000 in (select trim(k.GHKSMC) from BM_GHKSTJ_KSDY00 k where k.ID0000 = cast(:batch as numeric)"
                              " and k.GHKSBH = cast(:col as numeric))");
        binds.append({QStringLiteral("batch"), resultBatch_});
        binds.append({QStringLiteral("col"), number.toInt()});
    }
    // The list by department has no such field, which is asked first. On the total row the field
    // is empty, since no employee belongs to it, and the lines are then not limited to a doctor.
    const QString doctor = qryResult->FieldIndex(QStringLiteral("YGBH00")) >= 0
                               ? qryResult->DisplayText(row, QStringLiteral("YGBH00")).trimmed()
                               : QString();
    if (!doctor.isEmpty()) {
        sql += runExecuting_ ? QStringLiteral(" and m.ZXYS00 = cast(:lvYGBH00 as integer)") : QStringLiteral(" and m.KDYS00 = cast(:lvYGBH00 as integer)");
        binds.append({QStringLiteral("lvYGBH00"), doctor});
    }
    if (dimensionText_.contains(QStringLiteral("挂号科室")) && qryResult->FieldIndex(QStringLiteral("BMMC00")) >= 0) {
        sql += QStringLiteral(" and k1.BMMC00 = cast(:lvKDKSMC as varchar)");
        binds.append({QStringLiteral("lvKDKSMC"), qryResult->DisplayText(row, QStringLiteral("BMMC00"))});
    }
    sql += QStringLiteral(" order by d.CZRQ00, d.CZSJ00, m.DJH000, m.XH0000");
    auto* popup = new TfrmMZSF_FYMX00_SHOW00;
    popup->Load(sql, binds, timeLine_);
    return popup;
}

// ---------------------------------------------------------------- labour fees

TReportSpec labourFeeSpec(TfrmMZSF_KSGZL0_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_KSGZL0_TJ0000");
    s.caption = QStringLiteral("门诊科室劳务费核算");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作时间");
    s.periodGroup = QStringLiteral("查询(&S)");
    s.branchAll = QStringLiteral("全 部");
    s.writesResults = true;
    s.gridFilter = true;
    s.columnSetup = true;
    const QString money = kWlMoney;
    s.columns = {{QStringLiteral("BMBH00"), QString(), 10, {}, false},
                 {QStringLiteral("YYJC00"), QStringLiteral("分院"), 70},
                 {QStringLiteral("BMMC00"), QStringLiteral("科室"), 105},
                 {QStringLiteral("SFXM01"), QStringLiteral("治疗费A1"), 91, money},
                 {QStringLiteral("SFXM02"), QStringLiteral("治疗费A2"), 91, money},
                 {QStringLiteral("SFXM03"), QStringLiteral("治疗费A3"), 91, money},
                 {QStringLiteral("SFXM04"), QStringLiteral("治疗费A4"), 91, money},
                 {QStringLiteral("SFXM11"), QStringLiteral("功能检查B1"), 91, money},
                 {QStringLiteral("SFXM12"), QStringLiteral("功能检查B2"), 91, money},
                 {QStringLiteral("SFXM13"), QStringLiteral("功能检查B3"), 91, money},
                 {QStringLiteral("SFXM14"), QStringLiteral("功能检查B4"), 91, money},
                 {QStringLiteral("XMHJ00"), QStringLiteral("汇总"), 91, money}};
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        // Written in the same form as WorkloadTimeLine, with the closing blank, because the prints
        // and the popup use either line in the same way.
        self->timeLine_ = p.fromDate + p.fromTime + QStringLiteral("至") + p.toDate + p.toTime + u' ';
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_MZKSHS_TJ0000"), p);
        // "%" stands for all branches, the same text that FillLists stores with the first entry.
        // For the item and the department the number 0 means no choice.
        proc.In(QStringLiteral("AS_YYID00"), w.edYYJC00->currentIndex() > 0 ? w.edYYJC00->currentData().toString() : QStringLiteral("%"))
            .In(QStringLiteral("AD_SFXMID"), self->ItemId())
            .In(QStringLiteral("AD_BMBH00"), self->edZXKSMC->currentIndex() > 0 ? self->edZXKSMC->CurrentValue().toLongLong() : 0)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊医生工作量统计失败!"))) return std::nullopt;
        TReportSql r;
        // BMBH00 = -1 is the total row. It matches no department, so it gets its label here and
        // its branch name stays empty, which the drill-down uses to leave it out.
        r.sql = QStringLiteral("select a.BMBH00, y.YYJC00, case when a.BMBH00 = -1 then ' 总 计' else b.BMMC00 end as BMMC00,"
                               " a.SFXM01, a.SFXM02, a.SFXM03, a.SFXM04, a.SFXM11, a.SFXM12, a.SFXM13, a.SFXM14, a.XMHJ00"
                               " from BM_YYSFTJ a left join BM_BMBM00 b on b.BMBH00 = a.BMBH00"
                               " left join XT_YYXX00 y on y.YYID00 = b.YYID00"
                               " where a.ID0000 = :lvID0000 order by a.SFXM99, b.YYID00, b.PXXH00, b.BMMC00");
        r.binds.append({QStringLiteral("lvID0000"), proc.Value(QStringLiteral("AD_ID0000")).toLongLong()});
        return r;
    };
    s.listTitle = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊科室劳务费核算表"); };
    s.specialTitle = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊科室劳务费核算表"); };
    wlLeaderPrints(s, &self->timeLine_);
    return s;
}

TfrmMZSF_KSGZL0_TJ0000::TfrmMZSF_KSGZL0_TJ0000(QMdiArea* area) : ReportWindow(labourFeeSpec(this), area) {
    edZXKSMC = new TExpandComboBox(this);
    edZXKSMC->setObjectName(QStringLiteral("edZXKSMC"));
    edZXKSMC->setMinimumContentsLength(10);
    edZXKSMC->addItem(QStringLiteral("全部"));
    edZXKSMC->Values() << QStringLiteral("0");
    InpEdtSFXM = new TInputEditBDE(this);
    InpEdtSFXM->setObjectName(QStringLiteral("InpEdtSFXM"));
    InpEdtSFXM->setFocusPolicy(Qt::ClickFocus);
    TQueryOption& o = InpEdtSFXM->QueryOption();
    o.TableName = QStringLiteral("BM_YYSFXM");
    o.FilterStr = QStringLiteral("BMGZID='1'");
    o.AddField(QStringLiteral("XMMC00"), QStringLiteral("名称"), 80);
    o.AddField(QStringLiteral("BH0000"), QStringLiteral("编号"), 50);
    o.AddField(QStringLiteral("SFJE00"), QStringLiteral("单价"), 40);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 30);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 30);
    // The sixth field added, not shown to the user. ItemId takes it from the chosen record by its
    // position 5, so fields may be added after it but not before it without changing that method.
    o.AddField(QStringLiteral("SFXMID"), QStringLiteral("SFXMID"), 0, false);
    o.RecordNumber = 30;
    o.InputFieldBM = QStringLiteral("BH0000");
    o.InputFieldMC = QStringLiteral("XMMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    InpEdtSFXM->setDataBaseName(QStringLiteral("His_DB"));
    BtnTSDY->setObjectName(QStringLiteral("BtnTSDY"));
    btnShow->setObjectName(QStringLiteral("BtnDylbxz"));
    btnShow->setText(QStringLiteral("设  置"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科室"), this));
    ExtraRow()->addWidget(edZXKSMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("收费项目"), this));
    ExtraRow()->addWidget(InpEdtSFXM);
    ExtraRow()->addStretch();
    SetStatusText(QStringLiteral("双点鼠标,显示明细信息"));
    disconnect(grid, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (QWidget* w = DrillDown()) w->show();
    });
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Run(); });
    connect(edYYJC00, &QComboBox::currentIndexChanged, this, [this] { BranchChanged(); });
}

void TfrmMZSF_KSGZL0_TJ0000::FillLists() {
    // "全 部" passes "%"; the frame's item list keeps its "0"
    edYYJC00->setItemData(0, QStringLiteral("%"));
    InpEdtSFXM->TakeOperatorDefaults(InpEdtSFXM->QueryOption().RecordNumber);
}

void TfrmMZSF_KSGZL0_TJ0000::Run() {
    BtnQuery->setEnabled(false);
    // An error of the database ends here with a message, and the button switched off above is
    // released on both ways out.
    try {
        RunQuery();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("门诊医生工作量统计失败!"), e.message());
    }
    BtnQuery->setEnabled(true);
}

void TfrmMZSF_KSGZL0_TJ0000::BranchChanged() {
    if (edYYJC00->currentIndex() <= 0) return;  // "全 部" keeps the list of the branch before
    try {
        // Both sides are brought to six characters, so an id matches whether or not the table pads
        // it with blanks: 12 is compared as 12 followed by four blanks.
        wlFillList(edZXKSMC, QStringLiteral("全 部"), QStringLiteral("0"),
                   QStringLiteral("select BMMC00, BMBH00 from VW_SF_KSSRMC where rpad(yyid00, 6) = cast(:yy as varchar) order by BMMC00"),
                   {{QStringLiteral("yy"), PadRight(edYYJC00->currentData().toString(), 6)}});
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取科室失败"), e.message());
    }
}

qint64 TfrmMZSF_KSGZL0_TJ0000::ItemId() const {
    // The text decides, not the last selection: once the box is emptied, the item chosen earlier
    // no longer counts. When no record was chosen the sixth value is missing, reads as empty and
    // also gives 0.
    if (InpEdtSFXM->text().trimmed().isEmpty()) return 0;
    return InpEdtSFXM->SelectedValues().value(5).trimmed().toLongLong();
}

QWidget* TfrmMZSF_KSGZL0_TJ0000::DrillDown() {
    if (!qryResult->Active() || qryResult->IsEmpty() || grid->Row() < 0) return nullptr;
    const int row = grid->Row();
    // The total row has no branch name, and without a department there is nothing to list.
    if (qryResult->DisplayText(row, QStringLiteral("YYJC00")).trimmed().isEmpty()) return nullptr;
    const TColumnEh* col = grid->Columns(grid->SelectedIndex());
    if (!col) return nullptr;
    const QString f = col->FieldName().toUpper();
    const int n = f.startsWith(u"SFXM") ? f.mid(4).toInt() : 0;
    // The amounts that can be opened are columns 1 to 4 and 11 to 14. A field that is not an SFXM
    // column has been given 0 above and falls into the filter branch with the rest.
    if (!((n >= 1 && n <= 4) || (n >= 11 && n <= 14))) {
        filter->AddFilter();
        return nullptr;
    }
    // The column number holds two facts. Below 10 it belongs to the first group of invoice items,
    // otherwise to the second, and its last digit is the kind: SFXM13 is items 8 to 11, kind 3.
    const QString items = n < 10 ? QStringLiteral("12, 13, 14, 16") : QStringLiteral("8, 9, 10, 11");
    const int kind = n % 10;
    const TReportPeriod p = Period();
    DbBinds binds = {{QStringLiteral("ks"), qryResult->DisplayText(row, QStringLiteral("BMBH00")).trimmed().toLongLong()},
                     {QStringLiteral("rq1"), p.fromDate}, {QStringLiteral("sj1"), p.fromTime},
                     {QStringLiteral("rq2"), p.toDate},   {QStringLiteral("sj2"), p.toTime}};
    const qint64 item = ItemId();
    QString sql;
    // Kinds 1 to 3 are read from the execution records, kind 4 from the fee lines. For an
    // execution the quantity is its part of the order: 6 units with SFCS00 = 1 and 2 executions
    // out of an order of 4 give 3.00, and at a price of 15 the amount is 45.00. The amount is
    // rounded once, after the price has been applied.
    if (kind < 4) {
        // Kind 1 was ordered and executed by the row's department, kind 2 ordered there and
        // executed elsewhere, kind 3 executed there for another department. One execution thus
        // fits at most one kind per department.
        const QString dept = kind == 1 ? QStringLiteral("z.ZXKSBH = cast(:ks as integer) and o.KDKS00 = cast(:ks as integer)")
                             : kind == 2 ? QStringLiteral("o.KDKS00 = cast(:ks as integer) and z.ZXKSBH <> cast(:ks as integer)")
                                         : QStringLiteral("z.ZXKSBH = cast(:ks as integer) and o.KDKS00 <> cast(:ks as integer)");
        // an execution's share of its order; an order without a quantity counts nothing
        sql = QStringLiteral(
                  "select o.ZYHGHH as DJH000, x.XMMC00, x.DW0000 as XMDW00,"
                  " case when coalesce(o.SL0000, 0) = 0 then 0 else round(i.SL0000 * i.SFCS00 * z.ZXCS00 / o.SL0000, 2) end as XMSL00,"
                  " i.JJJE00 as XMDJ00,"
                  " case when coalesce(o.SL0000, 0) = 0 then 0 else round(i.SL0000 * i.SFCS00 * z.ZXCS00 / o.SL0000 * i.JJJE00, 2) end as HJJE00,"
                  " z.ZXRQ00 as CZRQ00, z.ZXSJ00 as CZSJ00, k1.BMMC00 as KDKSMC, y1.ZWXM00 as KSYSXM, k2.BMMC00 as ZXKSMC, y2.ZWXM00 as ZXYSXM"
                  " from yj_ywzxjl z join YJ_YW0000 o on o.YJDJH0 = z.YJDJH0 and o.SFDJH0 > 0"
                  " join YJ_YWJJ00 i on i.YJDJH0 = o.YJDJH0 join BM_YYSFXM x on x.SFXMID = i.SFXMID"
                  " left join BM_BMBM00 k1 on k1.BMBH00 = o.KDKS00 left join BM_YGBM00 y1 on y1.YGBH00 = o.KDYS00"
                  " left join BM_BMBM00 k2 on k2.BMBH00 = z.ZXKSBH left join BM_YGBM00 y2 on y2.YGBH00 = z.ZXR000"
                  " where x.MZFPID in (%1) and %2 and z.ZXRQ00 between cast(:rq1 as varchar) and cast(:rq2 as varchar)"
                  " and (z.ZXRQ00, z.ZXSJ00) between (cast(:rq1 as varchar), cast(:sj1 as varchar)) and (cast(:rq2 as varchar), cast(:sj2 as varchar))")
                  .arg(items, dept);
        if (item > 0) {
            sql += QStringLiteral(" and i.SFXMID = cast(:item as integer)");
            binds.append({QStringLiteral("item"), item});
        }
        sql += QStringLiteral(" order by z.ZXRQ00, z.ZXSJ00");
    } else {
        // Kind 4 takes the department's ordered fee lines, executed or not. The execution
        // department is shown when an execution record exists for an order billed with the same
        // document; otherwise its place says 未执行.
        sql = QStringLiteral(
                  "select m.*, d.MZH000 as DJH000, trim(m.XMDW00) as XMDW00, d.CZRQ00, d.CZSJ00, f.XMMC00 as FPXM00,"
                  " k1.BMMC00 as KDKSMC, y1.ZWXM00 as KSYSXM,"
                  " case when exists (select 1 from YJ_YW0000 o join yj_ywzxjl z on z.YJDJH0 = o.YJDJH0 where o.SFDJH0 = m.DJH000)"
                  " then k2.BMMC00 else '未执行' end as ZXKSMC, y2.ZWXM00 as ZXYSXM"
                  " from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000 join BM_YYSFXM x on x.SFXMID = m.XMBH00"
                  " left join BM_FPXM00 f on f.FPXMID = x.MZFPID"
                  " left join BM_BMBM00 k1 on k1.BMBH00 = m.KDKS00 left join BM_YGBM00 y1 on y1.YGBH00 = m.KDYS00"
                  " left join BM_BMBM00 k2 on k2.BMBH00 = m.ZXKS00 left join BM_YGBM00 y2 on y2.YGBH00 = m.ZXYS00"
                  " where x.MZFPID in (%1) and m.KDKS00 = cast(:ks as integer)"
                  " and (d.CZRQ00, d.CZSJ00) between (cast(:rq1 as varchar), cast(:sj1 as varchar)) and (cast(:rq2 as varchar), cast(:sj2 as varchar))")
                  .arg(items);
        if (item > 0) {
            sql += QStringLiteral(" and m.XMBH00 = cast(:item as integer)");
            binds.append({QStringLiteral("item"), item});
        }
        sql += QStringLiteral(" order by d.CZRQ00, d.CZSJ00");
    }
    auto* popup = new TfrmMZSF_FYMX00_SHOW00;
    // Both statements put a registration number into the popup's first field, so its title is
    // changed from the document number it has by default.
    popup->DBGridEh2->Columns(0)->SetTitle(QStringLiteral("挂号号"));
    popup->Load(sql, binds, timeLine_);
    return popup;
}

// ---------------------------------------------------------------- doctors' appointments

TReportSpec appointmentSpec() {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_YYQKB");
    s.caption = QStringLiteral("医生预约情况表");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("日期");
    s.gridName = QStringLiteral("DBGridEh_Data");
    s.printCaption = QStringLiteral("打印(&P)");
    s.columns = {{QStringLiteral("GHKSMC"), QStringLiteral("科室"), 193}, {QStringLiteral("GHYXM0"), QStringLiteral("医生"), 121},
                 {QStringLiteral("YYLBMC"), QStringLiteral("预约类别名称"), 101}, {QStringLiteral("SL0000"), QStringLiteral("数量"), 87}};
    // The rollup yields a count for each detail and for each level above it. grouping() tells a
    // null made by the rollup from a null in the data, which is how a missing appointment kind
    // becomes 未选择 while a subtotal gets its own label. As nulls sort last, subtotals follow their
    // rows and the grand total ends the list.
    s.list = [](const ReportWindow& w) {
        TReportSql r;
        // the rollup's levels: the grand total, a department's, a doctor's, then the detail rows
        r.sql = QStringLiteral(
            "select case when grouping(v.GHKSMC) = 1 then '总合计' else v.GHKSMC end as GHKSMC,"
            " case when grouping(v.GHKSMC) = 1 then '  ' when grouping(v.GHYXM0) = 1 then '科室小计' else v.GHYXM0 end as GHYXM0,"
            " case when grouping(v.GHYXM0) = 1 then '  ' when grouping(k.MC0000) = 1 then '医生小计' else coalesce(k.MC0000, '未选择') end as YYLBMC,"
            " count(v.GHID00) as SL0000, grouping(v.GHKSMC, v.GHYXM0, k.MC0000) as JB0000"
            " from VW_SF_GHLSXX v left join BM_TYZD00 k on k.ZDMC00 = '医生预约' and k.YXBZ00 = '1' and k.BZ0000 <> ''"
            " and k.NBBH00 = coalesce(v.YYLBID, -9999)"
            " where v.CZRQ00 between cast(:ks as varchar) and cast(:js as varchar)"
            " group by rollup (v.GHKSMC, v.GHYXM0, k.MC0000)"
            " order by v.GHKSMC, v.GHYXM0, grouping(k.MC0000), k.MC0000");
        const TReportPeriod p = w.Period();
        r.binds = {{QStringLiteral("ks"), p.fromDate}, {QStringLiteral("js"), p.toDate}};
        return r;
    };
    // JB0000 has one bit per column of the rollup: 4 for the department, 2 for the doctor and 1
    // for the kind. So 7 is the grand total, 3 a department's and 1 a doctor's subtotal, and 0 a
    // detail. Details without a chosen kind are tested last and shown red; an invalid QColor
    // leaves the row as it is.
    s.rowColour = [](const TGridQuery& q, int row) {
        const int level = q.Field(row, q.FieldIndex(QStringLiteral("JB0000"))).AsInteger();
        if (level == 7) return QColor(Qt::yellow);
        if (level == 3) return QColor(Qt::blue);
        if (level == 1) return QColor(Qt::green);
        if (q.DisplayText(row, QStringLiteral("YYLBMC")) == u"未选择") return QColor(Qt::red);
        return QColor();
    };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("医生预约情况表"); };
    s.specialPeriod = [](const ReportWindow& w) {
        return QStringLiteral("统计时间:") + w.edFromDate->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
               w.edToDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("审核:             制表人: ") + LoginSession.OperatorName + QStringLiteral("        打印日期:") + wlToday();
    };
    return s;
}

TFrmMZSF_YYQKB::TFrmMZSF_YYQKB(QMdiArea* area) : ReportWindow(appointmentSpec(), area) {
    auto* box = new QGroupBox(QStringLiteral("系统"), this);
    box->setObjectName(QStringLiteral("grp_xt"));
    auto* row = new QHBoxLayout(box);
    grp_xt_MZ = new QRadioButton(QStringLiteral("门诊"), box);
    grp_xt_ZY = new QRadioButton(QStringLiteral("住院"), box);
    row->addWidget(grp_xt_MZ);
    row->addWidget(grp_xt_ZY);
    grp_xt_MZ->setChecked(true);
    ExtraRow()->addWidget(box);
    ExtraRow()->addStretch();
    BtnPrint->hide();  // no preview print
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A result belongs to the system it was read for, so switching closes it. Both buttons report
    // the change; closing twice has no further effect.
    for (QRadioButton* r : {grp_xt_MZ, grp_xt_ZY}) connect(r, &QRadioButton::toggled, this, [this] { CloseResult(); });
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Run(); });
    edFromDate->installEventFilter(this);
    edToDate->installEventFilter(this);
}

void TFrmMZSF_YYQKB::SetUpPeriod() {
    // The default period is the whole of last month. From 2024-03-31 addMonths(-1) goes to
    // 2024-02-29, the last day that exists, so the month is right even at the end of a longer one,
    // and the period becomes 1 to 29 February.
    const QDate first = AppClock::now().date().addMonths(-1);
    const QSignalBlocker a(edFromDate), b(edToDate);
    edFromDate->setDate(QDate(first.year(), first.month(), 1));
    edToDate->setDate(QDate(first.year(), first.month(), first.daysInMonth()));
    grp_xt_MZ->setChecked(true);
    BtnTSDY->setEnabled(false);
    edFromDate->setFocus();
}

void TFrmMZSF_YYQKB::Run() {
    if (grp_xt_ZY->isChecked()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("住院系统查询尚未定义,待开发完毕后可去除此提示！"), IconInformation);
        // Sets the choice back after the message, so the next click on the button runs the
        // outpatient list without another message.
        grp_xt_MZ->setChecked(true);
        return;
    }
    // Equal dates pass, as one day is a valid period. Otherwise the focus goes back to the first
    // date and nothing is read.
    if (edFromDate->date() > edToDate->date()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("查询开始日期不能大于结束日期!"), IconInformation);
        edFromDate->setFocus();
        return;
    }
    RunQuery();
}

bool TFrmMZSF_YYQKB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter leads from the first date to the second and from there to the run button. Those
        // two cases are consumed here; other keys and other controls go on to the base window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edFromDate) {
                edToDate->setFocus();
                return true;
            }
            if (watched == edToDate) {
                BtnQuery->setFocus();
                return true;
            }
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- partial workload

TReportSpec partialWorkloadSpec(TfrmMZSF_MZYSBFGZLTJ* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_MZYSBFGZLTJ");
    s.caption = QStringLiteral("门诊医生部分工作量统计");
    s.rule = TPeriodRule::D;  // today, 00:00:00 to 23:59:59
    s.periodCaption = QStringLiteral("统计时间");
    s.periodGroup = QStringLiteral("查询");
    s.designedColumns = false;
    s.writesResults = true;
    s.columnSetup = true;
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.fieldFormat = [](const QString& f) { return f.startsWith(u"SFXM", Qt::CaseInsensitive) ? kWlMoney : QString(); };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_MZYSBFGZLTJ"), w.Period());
        proc.In(QStringLiteral("AS_KSBH00"), self->edKDKSMC->CurrentValue().isEmpty() ? QStringLiteral("-1") : self->edKDKSMC->CurrentValue())
            .In(QStringLiteral("AS_HSLB00"), self->ExpandComboBox1->CurrentValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Out(QStringLiteral("AD_YHMSG0"))
            .Out(QStringLiteral("AD_SYSMSG"));
        // This procedure is judged by its message text, an empty one meaning success, so the
        // outputs are read here one by one instead of through the shared helper. On failure the
        // batch number and captions of the earlier run stay untouched.
        dm().ExecProcIn(q, proc);
        const QString message = proc.Text(QStringLiteral("AD_YHMSG0"));
        if (!message.isEmpty()) {
            w.Fail(QStringLiteral("门诊医生部分工作量统计失败!"), message, proc.Text(QStringLiteral("AD_SYSMSG")));
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // The text is a piece of SQL that breaks off in its where clause; the statement below
        // continues it with the equals sign. For the first level it becomes: from VW_BM_YJHSXM v
        // where v.YJHSBH = trim(k.GHKSMC). The min around the name guarantees one value even if
        // the view has several rows for a code.
        const QString view = self->ExpandComboBox1->CurrentValue() == u"2" ? QStringLiteral("VW_BM_EJHSXM v where v.EJHSBH")
                                                                           : QStringLiteral("VW_BM_YJHSXM v where v.YJHSBH");
        self->captions_.clear();
        q.Close();
        q.SetSql(QStringLiteral("select k.BH0000, (select min(v.HSXMMC) from %1 = trim(k.GHKSMC)) from BM_GHKSTJ_KSDY00 k"
                                " where k.ID0000 = :id").arg(view));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.Open();
        for (; !q.Eof(); q.Next()) self->captions_.insert(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        q.Close();
        QString items;
        // Numbers 76 to 86 are left out of the list. The loop ends before 99, because SFXM99 holds
        // the doctor's number in this batch and not an amount.
        for (int i = 1; i <= 98; ++i)
            if (i <= 75 || i >= 87) items += QStringLiteral(", a.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // In BMBH00, 999999999 is the total and 0 the rows without a department; other numbers
        // missing from the table get a substitute name. SFXM99 = 0 is a department's own row: it
        // has no doctor, so its badge number is null and "nulls first" puts it above its doctors.
        r.sql = QStringLiteral("select a.BMBH00, case a.BMBH00 when 999999999 then '总 计' when 0 then '其 它'"
                               " else coalesce(b.BMMC00, '无对应科室') end as BMMC00,"
                               " case when a.SFXM99 = 0 then '  ' else coalesce(y.ZWXM00, '无对应医生') end as ZWXM00, a.XMHJ00") +
                items +
                QStringLiteral(" from BM_YYSFTJ a left join BM_BMBM00 b on b.BMBH00 = a.BMBH00 left join BM_YGBM00 y on y.YGBH00 = a.SFXM99"
                               " where a.ID0000 = :lvID0000 order by a.BMBH00, y.XKH000 nulls first");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.discard = [self](ReportWindow&, DbQuery& q) {
        DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), self->batch_);
        DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ_KSDY00"), self->batch_);
    };
    s.afterRun = [self](ReportWindow& w) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* col = w.grid->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (f == u"BMBH00" || f == u"XMHJ00") {
                col->SetVisible(false);
            } else if (f == u"BMMC00" || f == u"ZWXM00") {
                col->SetTitle(f == u"BMMC00" ? QStringLiteral("开单科室") : QStringLiteral("开单医生"));
                wlWidth(w.grid, col, 10);
            } else if (f.startsWith(u"SFXM")) {
                // a drug item never shows
                const QString caption = self->captions_.value(QString::number(f.mid(4).toInt()).rightJustified(2, u'0'));
                // Captions are looked up under a number of at least two digits, so 7 is asked for
                // as 07. The digits pass through a number first, which gives the same key whatever
                // zeros the field name had.
                col->SetTitle(caption);
                col->SetVisible(!caption.isEmpty() && !caption.contains(u'药'));
                wlWidth(w.grid, col, 14);
            }
        }
    };
    // The three texts are shared by the two prints, so both carry the same heading and sign-off.
    // They are captured by value, because the spec outlives this function and its local variables.
    const auto title = [self](const ReportWindow& w) {
        return wlShortName() + w.Spec().caption + u'(' + self->ExpandComboBox1->currentText() + u')';
    };
    const auto line = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + w.Period().Text(); };
    const auto note = [] { return QStringLiteral("统计人: ") + LoginSession.OperatorName + QStringLiteral("   打印日期:") + wlToday(); };
    s.ownListPrint = [title, line, note](ReportWindow& w) { PreviewGridReportWithNote(w.grid, title(w), line(w), note()); };
    s.specialTitle = title;
    s.specialPeriod = line;
    s.specialNote = [note](const ReportWindow&) { return note(); };
    return s;
}

TfrmMZSF_MZYSBFGZLTJ::TfrmMZSF_MZYSBFGZLTJ(QMdiArea* area) : ReportWindow(partialWorkloadSpec(this), area) {
    edKDKSMC = new TExpandComboBox(this);
    edKDKSMC->setObjectName(QStringLiteral("edKDKSMC"));
    edKDKSMC->setMinimumContentsLength(10);
    ExpandComboBox1 = new TExpandComboBox(this);
    ExpandComboBox1->setObjectName(QStringLiteral("ExpandComboBox1"));
    ExpandComboBox1->addItems({QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    ExpandComboBox1->setValues({QStringLiteral("1"), QStringLiteral("2")});
    ExpandComboBox1->setCurrentIndex(0);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科   室"), this));
    ExtraRow()->addWidget(edKDKSMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("统计类别"), this));
    ExtraRow()->addWidget(ExpandComboBox1);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("统计结果列表:"), this));
    ExtraRow()->addStretch();
}

void TfrmMZSF_MZYSBFGZLTJ::FillLists() {
    try {
        wlFillList(edKDKSMC, QStringLiteral("所有科室"), QStringLiteral("-1"),
                   QStringLiteral("select BMMC00, BMBH00 from BM_BMBM00 where BMXZ00 in ('0', '1', '2', '3', '5', '7', '9', 'a')"
                                  " and FLAG00 = '1' and coalesce(CZBZ00, '0') <> '2' order by BMXZ00, BH0000"));
        ExpandComboBox1->setCurrentIndex(0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

// ---------------------------------------------------------------- computer use

TReportSpec computerUseSpec() {
    TReportSpec s = wlRegistrationSpec(QStringLiteral("frmMZSF_ysdnsyqktj"), QStringLiteral("医生电脑使用情况统计"));
    s.designedColumns = true;
    s.plainGridPrint = true;
    s.gridName = QStringLiteral("DBGrid1");
    s.columns = {{QStringLiteral("YSXM00"), QStringLiteral("医生姓名"), 64}, {QStringLiteral("SRLX00"), QStringLiteral("类型"), 64},
                 {QStringLiteral("SFRC00"), QStringLiteral("收费人次"), 64}, {QStringLiteral("CFSL00"), QStringLiteral("处方数量"), 64},
                 {QStringLiteral("ZLXMSL"), QStringLiteral("诊疗项目数"), 64}, {QStringLiteral("YBRS00"), QStringLiteral("医保人数"), 64},
                 {QStringLiteral("YBCFS0"), QStringLiteral("医保方数"), 69}, {QStringLiteral("YBZLXM"), QStringLiteral("医保诊疗项数"), 89},
                 {QStringLiteral("CYS000"), QStringLiteral("中药"), 41},     {QStringLiteral("XYS000"), QStringLiteral("西药"), 40},
                 {QStringLiteral("ZYS000"), QStringLiteral("中成药"), 64},   {QStringLiteral("BZ0000"), QStringLiteral("备注"), 64}};
    s.listInRun = [](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_YSDNSYQK_EDIT00"), w.Period());
        proc.Out(QStringLiteral("AS_ID0000")).Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("收费员工作量统计表!"))) return std::nullopt;
        w.setProperty("kvBatch", proc.Value(QStringLiteral("AS_ID0000")).toLongLong());
        TReportSql r;
        // The doctor's name is shown in the row with LB0000 = 1 and left blank in the others. With
        // the order by doctor and LB0000 the name thus stands once, at the head of the doctor's
        // rows.
        r.sql = QStringLiteral("select t.*, case when t.LB0000 = 1 then y.ZWXM00 else '' end as YSXM00 from BM_SFYGZL_TEMP00 t"
                               " join BM_YGBM00 y on y.YGBH00 = t.YGBH00 where t.id0000 = :lvID0000 order by t.YGBH00, t.LB0000");
        r.binds.append({QStringLiteral("lvID0000"), w.property("kvBatch").toLongLong()});
        return r;
    };
    s.discard = [](ReportWindow& w, DbQuery& q) {
        // The batch is in a table of its own, so it is deleted by this statement with the number
        // kept in the window's property.
        q.Close();
        q.SetSql(QStringLiteral("delete from BM_SFYGZL_TEMP00 where id0000 = :id"));
        q.Bind(QStringLiteral("id"), w.property("kvBatch").toLongLong());
        q.ExecSQL();
    };
    s.listTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("门诊挂号类别统计表"); };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("门诊挂号类别统计表"); };
    return s;
}

TfrmMZSF_ysdnsyqktj::TfrmMZSF_ysdnsyqktj(QMdiArea* area) : ReportWindow(computerUseSpec(), area) {
    wlSetButtonTexts(*this, QStringLiteral("特殊打印(&V)"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("门诊挂号类别统计信息列表:"), this));
    ExtraRow()->addStretch();
}

// ---------------------------------------------------------------- TCM ratio assessment

namespace {
// A list of numbers as the parameters hold them ("1,a," is 1); "N" none.
QStringList wlNumberList(const QString& value) {
    // Each part is parsed and written out again as a number, so 12,ab, 7, gives 12 and 7. The
    // result is joined into the text of a statement, and this makes sure that nothing but integers
    // gets there, whatever the parameter holds.
    QStringList out;
    if (value.trimmed() == u"N") return out;
    for (const QString& part : value.split(u',')) {
        bool ok = false;
        const qlonglong n = part.trimmed().toLongLong(&ok);
        if (ok) out << QString::number(n);
    }
    return out;
}
}  // namespace

TReportSpec ratioSpec(TfrmMZSF_YSGZL0* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_YSGZL0");
    s.caption = QStringLiteral("门诊医生工作量统计（Ostrel）");
    s.rule = TPeriodRule::D;
    s.periodCaption = QStringLiteral("操作时间");
    s.writesResults = true;
    s.gridFilter = true;
    s.columnSetup = true;
    s.specialName = QStringLiteral("BtnTSDY");
    const QString money = kWlMoney;
    s.columns = {{QStringLiteral("KSMC00"), QStringLiteral("开单科室"), 65, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("XM0000"), QStringLiteral("姓名"), 65},
                 {QStringLiteral("LBMC00"), QStringLiteral("挂号类别"), 65},
                 {QStringLiteral("YSZC00"), QStringLiteral("医生职称"), 65},
                 {QStringLiteral("YSFLMC"), QStringLiteral("医生类别"), 65},
                 {QStringLiteral("CYCFS0"), QStringLiteral("草药处方数"), 80, QStringLiteral("G"), true, TColumnFooter::fvSum},
                 {QStringLiteral("XMHJ00"), QStringLiteral("药品总处方数"), 90, QStringLiteral("G"), true, TColumnFooter::fvSum},
                 {QStringLiteral("ZYBL00"), QStringLiteral("中药比率"), 70, money},
                 {QStringLiteral("GDBL00"), QStringLiteral("规定比率"), 70, money},
                 {QStringLiteral("SFDB00"), QStringLiteral("是否达标"), 70},
                 {QStringLiteral("LZJE00"), QStringLiteral("中医辨证论治金额"), 110, money, true, TColumnFooter::fvSum},
                 {QStringLiteral("SDJE00"), QStringLiteral("实得数"), 80, money, true, TColumnFooter::fvSum}};
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // The procedure counts prescriptions by department, doctor and category. The read-back
        // keeps a row when its category is the doctor's MRGHLB, so the treatment amount, which is
        // summed by department and doctor alone, is not repeated on rows of other categories.
        const TReportPeriod p = w.Period();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_GZLTJ2"), p);
        proc.In(QStringLiteral("AS_KSBH00"), self->edkemc00->CurrentValue())
            .In(QStringLiteral("AS_GHLB00"), self->edghlb->CurrentValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊医生工作量统计失败!"))) return std::nullopt;
        w.setProperty("kvBatch", proc.Value(QStringLiteral("AD_ID0000")).toLongLong());
        // A condition is added for a list that has entries; an empty one would give "not in ()",
        // which is not valid SQL.
        QString excluded;
        if (!self->excludedDepartments.isEmpty()) excluded += QStringLiteral(" and a.SFXM01 not in (%1)").arg(self->excludedDepartments.join(u','));
        if (!self->excludedDoctors.isEmpty()) excluded += QStringLiteral(" and a.SFXM02 not in (%1)").arg(self->excludedDoctors.join(u','));
        // The selects are nested because each step uses names made in the one inside it. Example:
        // a ratio of 45 against a prescribed 30 leaves a margin of 15, so 达标, and an excess of 15
        // / 30 = 0.50. Of an amount of 1000 the doctor earns 300 + 1000 * 0.2 * 0.5 = 400. Below
        // the prescribed ratio it is 300, and from an excess of 1 on it is 500.
        TReportSql r;
        // the row's figures, then its prescribed ratio, margin, excess and earned share
        r.sql = QStringLiteral(
                    "select c.*, case when c.DBZS00 < 0 then '不达标' else '达标' end as SFDB00,"
                    " round(case when c.GDBLBO < 0 then c.LZJE00 * 0.3 when c.GDBLBO < 1 then c.LZJE00 * 0.3 + c.LZJE00 * 0.2 * c.GDBLBO"
                    " else c.LZJE00 * 0.5 end, 0) as SDJE00"
                    " from (select b.*, case when b.YSFLBH in ('0', '1') then b.ZYBL00 - b.GDBL00 else 0 end as DBZS00,"
                    " case when b.YSFLBH in ('0', '1') and b.GDBL00 <> 0 then round((b.ZYBL00 - b.GDBL00) / b.GDBL00, 2) else 0 end as GDBLBO"
                    " from (select a.SFXM01, a.SFXM02, a.SFXM03, k.BMMC00 as KSMC00, y.ZWXM00 as XM0000, t.YSLBMC as YSZC00, l.LBMC00,"
                    " y.YSFLBH, case y.YSFLBH when '0' then '中医师' when '1' then '中西医师' when '2' then '西医师' else '其他' end as YSFLMC,"
                    " a.SFXM04 as CYCFS0, a.SFXM05 as FCYCFS, a.XMHJ00, coalesce(a.SFXM06, 0) as ZYBL00,"
                    " case y.YSFLBH when '0' then SF_SF_KSGDBL(a.SFXM01, a.SFXM13, a.SFXM02, 0)"
                    " when '1' then SF_SF_KSGDBL(a.SFXM01, a.SFXM13, a.SFXM02, 1) else 0 end as GDBL00,"
                    " coalesce(z.je, 0) as LZJE00"
                    " from BM_YYSFTJ a join BM_YGBM00 y on y.YGBH00 = a.SFXM02 join BM_BMBM00 k on k.BMBH00 = a.SFXM01"
                    " join BM_YSLB00 t on t.YSLB00 = y.YSLB00 join BM_GHLBB0 l on l.LBBH00 = a.SFXM03 and l.LBBH00 = y.MRGHLB"
                    " left join (select m.KDKS00, m.KDYS00, sum(m.HJJE00) as je from SF_BRFY00 d join SF_FYMX00 m on m.DJH000 = d.DJH000"
                    " where d.CZRQ00 between cast(:ks as varchar) and cast(:js as varchar)"
                    " and m.XMBH00 in (select g.SFXMID from xt_zlsfgx g join YS_ZYBZLZ b on b.ZLXMID = g.ZLXMID)"
                    " group by m.KDKS00, m.KDYS00) z on z.KDKS00 = a.SFXM01 and z.KDYS00 = a.SFXM02"
                    " where a.ID0000 = :lvID0000") +
                excluded + QStringLiteral(") b) c order by c.SFXM01, c.SFXM02, c.SFXM03");
        r.binds = {{QStringLiteral("ks"), p.fromDate}, {QStringLiteral("js"), p.toDate},
                   {QStringLiteral("lvID0000"), w.property("kvBatch").toLongLong()}};
        return r;
    };
    s.discard = [](ReportWindow& w, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_YYSFTJ"), w.property("kvBatch").toLongLong()); };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("门诊医生工作量统计表"); };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("统计时间:") + w.Period().Text(); };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("制表人:") + LoginSession.OperatorName + QStringLiteral("              制表时间:") + wlToday();
    };
    return s;
}

TfrmMZSF_YSGZL0::TfrmMZSF_YSGZL0(QMdiArea* area) : ReportWindow(ratioSpec(this), area) {
    edkemc00 = new TExpandComboBox(this);
    edkemc00->setObjectName(QStringLiteral("edkemc00"));
    edkemc00->setMinimumContentsLength(10);
    edghlb = new TExpandComboBox(this);
    edghlb->setObjectName(QStringLiteral("edghlb"));
    edghlb->setMinimumContentsLength(8);
    BtnTSDY->setText(QStringLiteral("打  印(&T)"));
    BtnTSDY->setEnabled(true);
    BtnPrint->hide();
    btnShow->setObjectName(QStringLiteral("BtnDylbxz"));
    btnShow->setText(QStringLiteral("设  置"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科   室"), this));
    ExtraRow()->addWidget(edkemc00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("挂号类别"), this));
    ExtraRow()->addWidget(edghlb);
    ExtraRow()->addStretch();
}

void TfrmMZSF_YSGZL0::FillLists() {
    try {
        wlFillList(edkemc00, QStringLiteral("所有科室"), QStringLiteral("-1"), QStringLiteral("select BMMC00, BMBH00 from BM_BMBM00 order by BMBH00"));
        wlFillList(edghlb, QStringLiteral("所有类别"), QStringLiteral("-1"), QStringLiteral("select LBMC00, LBBH00 from BM_GHLBB0 order by LBBH00"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    // Stands after the error handling, so the exclusions are taken over even if a list could not
    // be read. They are fetched when the lists are filled, not at each run, so a parameter changed
    // later counts after the next filling.
    excludedDepartments = wlNumberList(LoadedParameters.SF_MZYSGZLTJ_KS);
    excludedDoctors = wlNumberList(LoadedParameters.SF_MZYSGZLTJ_YS);
}

// ---------------------------------------------------------------- specialty workload

TReportSpec specialtySpec(TFrmMZSF_MZZKGH_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_MZZKGH_TJ0000");
    s.caption = QStringLiteral("门诊专科工作量统计(广州)");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("统计日前");
    s.periodGroup = QStringLiteral("查询");
    s.designedColumns = false;
    s.writesResults = true;
    s.columnSetup = true;
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.fieldFormat = [](const QString& f) {
        const QString u = f.toUpper();
        return u.startsWith(u"GHKS") || u == u"XMHJ00" ? kWlMoney : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // The bracketed fee kind is stored at the run for the titles made later: 自付 gives (自付),
        // and 全部 adds nothing.
        self->suffix_ = self->Ra_all->isChecked() ? QString()
                        : u'(' + (self->Ra_zf->isChecked() ? self->Ra_zf : self->Ra_jz->isChecked() ? self->Ra_jz : self->Ra_jm)->text() + u')';
        // The procedure gets the department by name, not by number. A box left blank counts as all
        // departments.
        QString dept = self->edZXKSMC->currentText().trimmed();
        if (dept.isEmpty()) dept = QStringLiteral("所有科室");
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_MZZKGH_TJ0000"), w.Period());
        proc.In(QStringLiteral("as_TJLB00"), self->PaymentKind())
            .In(QStringLiteral("AS_FYFSLB"), self->FeeKind())
            .In(QStringLiteral("as_SJLB00"), self->ckJZSJ->isChecked() ? QStringLiteral("0") : QStringLiteral("1"))
            .In(QStringLiteral("as_TJFS00"), self->ExpandComboBox1->CurrentValue())
            .In(QStringLiteral("AS_YJHSXM"), QStringLiteral("00"))
            .In(QStringLiteral("as_KSMC00"), dept)
            .In(QStringLiteral("as_ZKBH00"), self->edZKMC->CurrentValue().isEmpty() ? QStringLiteral("-1") : self->edZKMC->CurrentValue())
            .Out(QStringLiteral("ad_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊科室收入汇总报表统计失败!"))) return std::nullopt;
        const qint64 batch = proc.Value(QStringLiteral("ad_ID0000")).toLongLong();
        w.setProperty("kvBatch", batch);
        self->captions_ = ReportBatchCaptions(q, batch);
        QString columns;
        for (int i = 1; i <= 98; ++i) columns += QStringLiteral(", a.GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // DYID00 tells the kind of row. 0 and 1 are an item's own row, with its name in the first
        // column and a blank department; the others are its departments, with the first column
        // empty. 9999999990 has no department record and is labelled 本科室. Within a BEIZHU the
        // item's row comes first by its low number.
        r.sql = QStringLiteral("select case when a.DYID00 in (0, 1) then a.GHRQ00 else '' end as GHRQ,"
                               " case when a.DYID00 in (0, 1) then ' ' when a.DYID00 = 9999999990 then '本科室' else b.BMMC00 end as BMMC,"
                               " a.XMHJ00") +
                columns +
                QStringLiteral(", a.GHKS99 from BM_GHKSTJ a left join BM_BMBM00 b on b.BMBH00 = a.DYID00"
                               " where a.ID0000 = :lvID0000 order by a.BEIZHU, a.DYID00");
        r.binds.append({QStringLiteral("lvID0000"), batch});
        return r;
    };
    s.discard = [](ReportWindow& w, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong()); };
    s.afterRun = [self](ReportWindow& w) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i) {
            TColumnEh* col = w.grid->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (f == u"GHRQ") {
                col->SetTitle(QStringLiteral("项目"));
                wlWidth(w.grid, col, 12);
            } else if (f == u"BMMC") {
                col->SetTitle(QStringLiteral("科室"));
            } else if (f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
            } else if (f == u"GHKS99") {
                col->SetTitle(QStringLiteral("人次"));
            } else if (f.startsWith(u"GHKS")) {
                // GHKS99 has been handled above as the number of persons, so what arrives here is
                // GHKS01 to GHKS98. Columns that got no caption in this batch are hidden.
                const QString caption = self->captions_.value(f.mid(4, 2));
                col->SetTitle(caption);
                col->SetVisible(!caption.isEmpty());
            }
        }
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(QStringLiteral("收入汇总报表")); };
    return s;
}

TFrmMZSF_MZZKGH_TJ0000::TFrmMZSF_MZZKGH_TJ0000(QMdiArea* area) : ReportWindow(specialtySpec(this), area) {
    const auto radio = [this](const QString& text, const char* name) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    edZXKSMC = new QComboBox(this);
    edZXKSMC->setObjectName(QStringLiteral("edZXKSMC"));
    edZXKSMC->setEditable(true);
    edZFLBMC = new QComboBox(this);
    edZFLBMC->setObjectName(QStringLiteral("edZFLBMC"));
    edZFLBMC->setEditable(true);
    edZFLBMC->addItems({QString(), QStringLiteral("现金"), QStringLiteral("预交金")});
    edZFLBMC->setEditText(QStringLiteral(" "));
    Ra_all = radio(QStringLiteral("全部"), "Ra_all");
    Ra_zf = radio(QStringLiteral("自付"), "Ra_zf");
    Ra_jz = radio(QStringLiteral("记帐"), "Ra_jz");
    Ra_jm = radio(QStringLiteral("减免"), "Ra_jm");
    Ra_all->setChecked(true);
    ckJZSJ = radio(QStringLiteral("记帐时间"), "ckJZSJ");
    ckCYSJ = radio(QStringLiteral("结算时间"), "ckCYSJ");
    ckJZSJ->setChecked(true);
    auto* fee = new QButtonGroup(this);
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm}) fee->addButton(r);
    auto* basis = new QButtonGroup(this);
    basis->addButton(ckJZSJ);
    basis->addButton(ckCYSJ);
    ExpandComboBox1 = new TExpandComboBox(this);
    ExpandComboBox1->setObjectName(QStringLiteral("ExpandComboBox1"));
    ExpandComboBox1->addItems({QStringLiteral("发票项目"), QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    ExpandComboBox1->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ExpandComboBox1->setCurrentIndex(0);
    edZKMC = new TExpandComboBox(this);
    edZKMC->setObjectName(QStringLiteral("edZKMC"));
    edZKMC->setMinimumContentsLength(8);
    wlSetButtonTexts(*this, QStringLiteral("特殊打印(&V)"));
    ExtraRow()->addWidget(new QLabel(QStringLiteral("科室"), this));
    ExtraRow()->addWidget(edZXKSMC);
    ExtraRow()->addWidget(edZFLBMC);
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm}) ExtraRow()->addWidget(r);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("统计方式"), this));
    ExtraRow()->addWidget(ExpandComboBox1);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("专科类别"), this));
    ExtraRow()->addWidget(edZKMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("结果列表;"), this));
    ExtraRow()->addWidget(ckJZSJ);
    ExtraRow()->addWidget(ckCYSJ);
    ExtraRow()->addStretch();
    // these choices close the result
    connect(ExpandComboBox1, &QComboBox::currentIndexChanged, this, [this] { CloseResult(); });
    // The box is editable and its text goes into the printed title at print time. Closing the
    // result at each change keeps a title from naming a payment kind that was not used for the
    // figures.
    connect(edZFLBMC, &QComboBox::currentTextChanged, this, [this] { CloseResult(); });
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm, ckJZSJ, ckCYSJ})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) CloseResult();
        });
    // The base window's print is taken off this button, which here chooses between the split sheet
    // and the plain grid.
    disconnect(BtnTSDY, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnTSDY, &QPushButton::clicked, this, [this] { SpecialPrint(); });
}

void TFrmMZSF_MZZKGH_TJ0000::FillLists() {
    try {
        edZXKSMC->clear();
        edZXKSMC->addItem(QStringLiteral("所有科室"));
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select BMMC00 from VW_SF_KSSRMC order by BH0000"));
        q.Open();
        for (; !q.Eof(); q.Next()) edZXKSMC->addItem(q.Field(0).AsString().trimmed());
        q.Close();
        edZXKSMC->setCurrentIndex(0);
        wlFillList(edZKMC, QStringLiteral("全部"), QStringLiteral("-1"), QStringLiteral("select ZKMC00, ZKBM00 from VW_BM_ZKMC00 order by ZKBM00"));
        ExpandComboBox1->setCurrentIndex(0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

QString TFrmMZSF_MZZKGH_TJ0000::PaymentKind() const {
    const QString t = edZFLBMC->currentText().trimmed();
    // The list offers two kinds, but the box may be typed in, and 记账 typed there gives 3. A blank
    // or another text means no restriction and gives 0.
    return t == u"现金" ? QStringLiteral("1") : t == u"预交金" ? QStringLiteral("2") : t == u"记账" ? QStringLiteral("3") : QStringLiteral("0");
}

QString TFrmMZSF_MZZKGH_TJ0000::FeeKind() const {
    return Ra_zf->isChecked() ? QStringLiteral("1") : Ra_jz->isChecked() ? QStringLiteral("2") : Ra_jm->isChecked() ? QStringLiteral("3")
                                                                                                            : QStringLiteral("0");
}

QString TFrmMZSF_MZZKGH_TJ0000::Title(const QString& what) const {
    const QString pay = edZFLBMC->currentText().trimmed();
    // Put together from the hospital, the payment kind in brackets when there is one, the report's
    // name and the fee kind of the run: with 现金 and 自付 it reads 门诊科室(现金), then the name, then
    // (自付).
    return wlShortName() + QStringLiteral("门诊科室") + (pay.isEmpty() ? QString() : u'(' + pay + u')') + what + suffix_;
}

void TFrmMZSF_MZZKGH_TJ0000::SpecialPrint() {
    const QString title = Title(QStringLiteral("专科工作量报表"));
    const QString period = QStringLiteral("统计时间:") + Period().Text();
    // The visible columns alone are counted, as hidden ones take no room on paper. The number
    // decides whether the list is split over several sheets.
    int shown = 0;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible()) ++shown;
    if (UseSplitPrint(shown)) {
        TSplitPrint sp = SplitPrintOfParameters();
        sp.title = title;
        sp.period = period;
        sp.signature = QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:");
        // A row has either an item or a department filled and the other blank, so joining both
        // gives the one that is there. The label is repeated on each part of a split list to show
        // which row it continues.
        sp.rowLabel = [this](int record) {
            return qryResult->DisplayText(record, QStringLiteral("BMMC")) + qryResult->DisplayText(record, QStringLiteral("GHRQ"));
        };
        PrintSplitSheet(F1Book1, grid, sp);
        return;
    }
    PrintGrid(grid, title, period, ReportWindow::SignOffLine(), QString());
}

// ---------------------------------------------------------------- departments' daily work report

namespace {
// The field names in the order in which ResultSet hands them to the template. They must match the
// names in the list's select, since each value is looked up by name.
const QStringList kDailyWorkFields = {QStringLiteral("XMHJ00"), QStringLiteral("GHKS88"), QStringLiteral("BMMC00"),
                                      QStringLiteral("ZYBRS0"), QStringLiteral("NICU00"), QStringLiteral("ZYYJBL"),
                                      QStringLiteral("ZYTJBL"), QStringLiteral("ZYWZBR"), QStringLiteral("ZYSWRS"),
                                      QStringLiteral("ZYZDCY"), QStringLiteral("BMMC01"), QStringLiteral("MZGHS0"),
                                      QStringLiteral("MZJCLB"), QStringLiteral("JCSL00")};
const QString kWard = QStringLiteral("病        房|");
const QString kOutpatient = QStringLiteral("门        诊|");

// Takes the eight digits apart by position and keeps leading zeros: 20240305 becomes 2024年03月05日.
QString wlChineseDate(const QString& yyyymmdd) {
    return yyyymmdd.left(4) + QStringLiteral("年") + yyyymmdd.mid(4, 2) + QStringLiteral("月") + yyyymmdd.mid(6, 2) + QStringLiteral("日");
}

TReportSpec dailyWorkSpec(TFrm_GKSGZRBB* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("Frm_GKSGZRBB");
    s.caption = QStringLiteral("各科室工作日报表");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("日期:");
    s.toCaption = QStringLiteral("--");
    s.queryName = QStringLiteral("TbtnFetchData");
    s.queryCaption = QStringLiteral("统计(&T)");
    s.listPrint = false;
    s.specialName = QStringLiteral("TbtnPrint");
    s.columnSetup = true;
    s.writesResults = true;
    s.footerRow = true;
    const QString n = QStringLiteral("G");
    s.columns = {{QStringLiteral("ZYBRS0"), kWard + QStringLiteral("病人数"), 60, n},
                 {QStringLiteral("BMMC00"), QStringLiteral("科  别"), 108},
                 {QStringLiteral("NICU00"), kWard + QStringLiteral("NICU"), 60, n},
                 {QStringLiteral("ZYYJBL"), kWard + QStringLiteral("一级病人"), 60, n},
                 {QStringLiteral("ZYTJBL"), kWard + QStringLiteral("特级病人"), 60, n},
                 {QStringLiteral("ZYWZBR"), kWard + QStringLiteral("危重病人"), 60, n},
                 {QStringLiteral("ZYSWRS"), kWard + QStringLiteral("死  亡"), 60, n},
                 {QStringLiteral("ZYZDCY"), kWard + QStringLiteral("自动出院"), 60, n},
                 {QStringLiteral("BMMC01"), QStringLiteral("科别"), 106},
                 {QStringLiteral("MZGHS0"), kOutpatient + QStringLiteral("病人数"), 60, n},
                 {QStringLiteral("MZJCLB"), kOutpatient + QStringLiteral("辅助科"), 67},
                 {QStringLiteral("JCSL00"), kOutpatient + QStringLiteral("人次数"), 60, n}};
    s.listInRun = [](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        StoredProc proc(QStringLiteral("SP_SF_MZZYKSGZRB"));
        proc.In(QStringLiteral("AS_TJRQ00"), p.fromDate).In(QStringLiteral("AS_JSRQ00"), p.toDate);
        proc.Out(QStringLiteral("AD_ID0000")).Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("各科室工作日报表!"))) return std::nullopt;
        w.setProperty("kvBatch", proc.Value(QStringLiteral("AD_ID0000")).toLongLong());
        TReportSql r;
        // A row holds three lists side by side: the wards, the outpatient departments and the
        // auxiliary ones. Each has its own number column, in which 9999 marks its total, so the
        // three labels are decided separately and may fall on different rows.
        r.sql = QStringLiteral(
            "select XMHJ00, GHKS88, case when GHKS01 = 9999 then '合计' else BEIZH1 end as BMMC00, GHKS02 as ZYBRS0,"
            " GHKS03 as NICU00, GHKS04 as ZYYJBL, GHKS13 as ZYTJBL, GHKS05 as ZYWZBR, GHKS06 as ZYSWRS, GHKS07 as ZYZDCY,"
            " case when GHKS11 = 9999 then '合计' else BEIZH2 end as BMMC01, GHKS08 as MZGHS0,"
            " case when GHKS10 = 9999 then '合计' else BEIZH3 end as MZJCLB, GHKS09 as JCSL00"
            " from BM_GHKSTJ where ID0000 = :lvID0000 and GHRQ00 = '100' order by XMHJ00");
        r.binds.append({QStringLiteral("lvID0000"), w.property("kvBatch").toLongLong()});
        return r;
    };
    s.discard = [](ReportWindow& w, DbQuery& q) { DeleteReportBatch(q, QStringLiteral("BM_GHKSTJ"), w.property("kvBatch").toLongLong()); };
    s.specialTitle = [](const ReportWindow&) { return wlShortName() + QStringLiteral("各科工作日报表"); };
    s.specialPeriod = [self](const ReportWindow&) { return self->PeriodText(); };
    s.specialNote = [self](const ReportWindow&) { return self->PrintDateText(); };
    return s;
}
}  // namespace

TFrm_GKSGZRBB::TFrm_GKSGZRBB(QMdiArea* area) : ReportWindow(dailyWorkSpec(this), area) {
    // Lets the window see keys before its controls do, which FormKeyDown needs for its shortcut.
    setKeyPreview(true);
    BtnTSDY->setText(QStringLiteral("打印(&P)"));
    btnShow->setObjectName(QStringLiteral("TbtnShow"));
    btnShow->setText(QStringLiteral("选项(&E)"));
    BtnExit->setObjectName(QStringLiteral("ToolButtonClose"));
    TbtnFR3Print = new QPushButton(QStringLiteral("Fr3打印"), this);
    TbtnFR3Print->setObjectName(QStringLiteral("TbtnFR3Print"));
    ExtraRow()->addStretch();
    ExtraRow()->addWidget(TbtnFR3Print);
    edFromDate->setObjectName(QStringLiteral("dtmpckr_RQ"));
    edToDate->setObjectName(QStringLiteral("dtmpckr_JSRQ"));
    // the tool bar's buttons are always enabled
    for (QPushButton* b : {BtnTSDY, btnShow}) b->setEnabled(true);
    // Repeated at each change of the result, so that both buttons are on again whatever else that
    // change has switched off. The template can thus be set up and printed without a result.
    connect(qryResult, &TGridQuery::DataChanged, this, [this] {
        for (QPushButton* b : {BtnTSDY, btnShow}) b->setEnabled(true);
    });
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { TbtnFetchDataClick(); });
    disconnect(btnShow, &QPushButton::clicked, nullptr, nullptr);
    connect(btnShow, &QPushButton::clicked, this, [this] { TbtnShowClick(); });
    connect(TbtnFR3Print, &QPushButton::clicked, this, [this] { TbtnFR3PrintClick(); });
}

void TFrm_GKSGZRBB::SetUpDefaults() {
    // The base defaults come first because the two dates are overwritten below with yesterday, the
    // last complete day. A failure to read the saved columns is shown and does not stop the window
    // from opening.
    ReportWindow::SetUpDefaults();
    try {
        LoadGridColumns(QStringLiteral("Kavrel"), this);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取列表的显示设置失败"), e.message());
    }
    const QDate yesterday = AppClock::now().date().addDays(-1);
    edFromDate->setDate(yesterday);
    edToDate->setDate(yesterday);
}

void TFrm_GKSGZRBB::TbtnFetchDataClick() {
    // A period that ends before it starts is ignored, and the shown result stays.
    if (edToDate->date() < edFromDate->date()) return;
    RunQuery();
}

void TFrm_GKSGZRBB::TbtnShowClick() {
    ShowColumns();
    try {
        // Saved under the same key text that SetUpDefaults reads with, and with this window's
        // name. The two calls must keep using the same key or the choice is lost at the next
        // opening.
        SaveGridColumns(grid, QStringLiteral("Kavrel"), objectName());
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("保存列表的显示设置失败"), e.message());
    }
}

QString TFrm_GKSGZRBB::PeriodText() const {
    const TReportPeriod p = Period();
    return wlChineseDate(p.fromDate) + QStringLiteral("--") + wlChineseDate(p.toDate);
}

QString TFrm_GKSGZRBB::PrintDateText() const {
    return QStringLiteral("统计:") + LoginSession.OperatorName + QStringLiteral(" 制表时间:") + wlToday();
}

TemplateDataSet TFrm_GKSGZRBB::ResultSet() const {
    TemplateDataSet set;
    // The fields in the template are written as [frxDBDataset1.field], so this name is part of the
    // template files. Without an open result the set still has its name and fields, with no rows,
    // and the template prints empty.
    set.name = QStringLiteral("frxDBDataset1");
    set.fields = kDailyWorkFields;
    if (!qryResult->Active()) return set;
    for (int r = 0; r < qryResult->RecordCount(); ++r) {
        QStringList row;
        for (const QString& f : set.fields) row << qryResult->DisplayText(r, f);
        set.rows << row;
    }
    return set;
}

void TFrm_GKSGZRBB::TbtnFR3PrintClick() {
    const QString name = QString::fromUtf8(kDepartmentDailyWorkTemplate);
    // The file is looked for before it is loaded, so a missing template gets its message and
    // nothing is opened. The second message further down covers a file that exists but cannot be
    // loaded.
    if (!QFileInfo::exists(QFileInfo(QDir(PrintTemplateFolder()), name).filePath())) {
        ShowTypedBox(QStringLiteral("各科工作日报表 打印模板不存在，请和管理员联系！"), -1);
        return;
    }
    ReportDocument tpl;
    if (!LoadTemplateDocument(name, QStringLiteral("各科工作日报表 打印模板不存在，请和管理员联系！"), tpl)) return;
    // Two objects of the template are filled by name with the period and the print date.
    // DesignTemplate lists the same two as required, so a changed template cannot lose them
    // unnoticed.
    const QMap<QString, QString> memos{{QStringLiteral("Memo_TJRQ"), PeriodText()},
                                       {QStringLiteral("Memo_PrintDate"), PrintDateText()}};
    // the print dialog stays off: the pages are previewed
    OutputTemplateDocument(FillTemplateBands(tpl, {ResultSet()}), QStringLiteral("N"), memos);
}

void TFrm_GKSGZRBB::DesignTemplate() {
    const QString folder = PrintTemplateFolder();
    const QString file = QFileInfo(QDir(folder), QString::fromUtf8(kDepartmentDailyWorkTemplate)).filePath();
    if (!QFileInfo::exists(file)) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("系统找不到程序目录 ") + folder + QStringLiteral(" 下的 各科工作日报表.fr3 文件，请确认是否存在该文件！"),
                         IconInformation);
        return;
    }
    auto* editor = new TfrmReportTemplateEditor(file, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The editor is given the names of the fields and no rows, as it needs nothing else for
    // placing them. For its preview it asks for the current result at that moment, while the two
    // memo texts are fixed when the editor opens. The window is the editor's parent, so the
    // captured pointer stays valid.
    editor->Provided = [this] {
        TemplateDataSet set = ResultSet();
        set.rows.clear();
        return QList<TemplateDataSet>{set};
    };
    editor->RequiredObjects = {QStringLiteral("Memo_TJRQ"), QStringLiteral("Memo_PrintDate")};
    editor->PreviewData = [this] { return QList<TemplateDataSet>{ResultSet()}; };
    editor->PreviewMemos = {{QStringLiteral("Memo_TJRQ"), PeriodText()}, {QStringLiteral("Memo_PrintDate"), PrintDateText()}};
    editor->show();
}

void TFrm_GKSGZRBB::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base window handles the key first and may use it up by setting it to 0, in which case
    // the shortcut below does not apply. Setting it to 0 here tells the caller the same for
    // Ctrl+F12.
    ReportWindow::FormKeyDown(sender, key, shift);
    if (key == Qt::Key_F12 && (shift & Qt::ControlModifier)) {
        key = 0;
        DesignTemplate();
    }
}

ReportDocument DepartmentDailyWorkDefaultTemplate() {
    struct Column {
        QString field, head;
        double width;
        bool text;
    };
    // Each entry gives the field, its head, its width and whether it is text; text is set to the
    // left and numbers to the right. The order is that of the paper, with the ward columns before
    // the outpatient ones, and does not depend on kDailyWorkFields, because the cells name their
    // fields.
    const QList<Column> columns = {
        {QStringLiteral("BMMC00"), QStringLiteral("科  别"), 28, true},   {QStringLiteral("ZYBRS0"), QStringLiteral("病人数"), 14, false},
        {QStringLiteral("NICU00"), QStringLiteral("NICU"), 14, false},     {QStringLiteral("ZYYJBL"), QStringLiteral("一级病人"), 16, false},
        {QStringLiteral("ZYTJBL"), QStringLiteral("特级病人"), 16, false}, {QStringLiteral("ZYWZBR"), QStringLiteral("危重病人"), 16, false},
        {QStringLiteral("ZYSWRS"), QStringLiteral("死  亡"), 14, false},   {QStringLiteral("ZYZDCY"), QStringLiteral("自动出院"), 16, false},
        {QStringLiteral("BMMC01"), QStringLiteral("科别"), 28, true},      {QStringLiteral("MZGHS0"), QStringLiteral("病人数"), 16, false},
        {QStringLiteral("MZJCLB"), QStringLiteral("辅助科"), 28, true},    {QStringLiteral("JCSL00"), QStringLiteral("人次数"), 16, false}};
    constexpr double left = kTemplateListLeft, right = kTemplateListRight;
    QList<TemplateListColumn> list;
    for (const Column& c : columns)
        list.append({QStringLiteral("Head") + c.field, c.head, c.field, QStringLiteral("[frxDBDataset1.%1]").arg(c.field),
                     c.width, c.text ? Qt::AlignLeft : Qt::AlignRight});
    // The object names here and in the foot must be those that the print fills, Memo_TJRQ and
    // Memo_PrintDate. The period is centred over the full width of the list.
    ReportOp period = TemplateTextOp(QStringLiteral("Memo_TJRQ"), QRectF(left, 18, right - left, 5), QStringLiteral("Memo_TJRQ"), 9);
    period.align = int(Qt::AlignCenter);
    return TemplateListDocument(
        QStringLiteral("各科工作日报表"), QStringLiteral("Memo_Title"), QStringLiteral("各科工作日报表"), {period}, list,
        {TemplateTextOp(QStringLiteral("Memo_PrintDate"), QRectF(left, 189, 160, 5), QStringLiteral("Memo_PrintDate"), 9)},
        QStringLiteral("frxDBDataset1"));
}

// ---------------------------------------------------------------- menu

namespace {
template <typename W>
QWidget* wlOpenStatistics(W* w) {
    // Called on the finished window and not in its constructor, so an overridden SetUpDefaults
    // runs complete, with the controls of the derived window in place.
    w->SetUpDefaults();
    return w;
}
// The windows whose lists are filled on show.
template <typename W>
QWidget* wlOpenWithLists(W* w) {
    // The defaults go before the lists: the doctors' workload copies the pickers' period into its
    // slot grid while filling, and needs the default period there.
    w->SetUpDefaults();
    w->FillLists();
    return w;
}
}  // namespace

// Each entry ties a window's name to a function that makes a new instance, so opening it again
// does not meet the state of an earlier one. The helper chosen says whether the window has lists
// to fill.
KAVREL_REGISTER_WINDOW(TfrmMZSF_GHKS00_TJ0000, [](const TWindowRequest&) { return wlOpenStatistics(new TfrmMZSF_GHKS00_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_GHLBTJ, [](const TWindowRequest&) { return wlOpenStatistics(new TfrmMZSF_GHLBTJ); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_BB_ksghstj, [](const TWindowRequest&) { return wlOpenStatistics(new TFrmMZSF_BB_ksghstj); });
KAVREL_REGISTER_WINDOW(TFrm_GKSGZRBB, [](const TWindowRequest&) { return wlOpenStatistics(new TFrm_GKSGZRBB); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_ysdnsyqktj, [](const TWindowRequest&) { return wlOpenStatistics(new TfrmMZSF_ysdnsyqktj); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_ysyxghtj, [](const TWindowRequest&) { return wlOpenWithLists(new TfrmMZSF_ysyxghtj); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_YSGZL0_TJ0000, [](const TWindowRequest&) { return wlOpenWithLists(new TfrmMZSF_YSGZL0_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_KSGZL0_TJ0000, [](const TWindowRequest&) { return wlOpenWithLists(new TfrmMZSF_KSGZL0_TJ0000); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYSBFGZLTJ, [](const TWindowRequest&) { return wlOpenWithLists(new TfrmMZSF_MZYSBFGZLTJ); });
KAVREL_REGISTER_WINDOW(TfrmMZSF_YSGZL0, [](const TWindowRequest&) { return wlOpenWithLists(new TfrmMZSF_YSGZL0); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZZKGH_TJ0000, [](const TWindowRequest&) { return wlOpenWithLists(new TFrmMZSF_MZZKGH_TJ0000); });
KAVREL_REGISTER_WINDOW(TFrmMZSF_YYQKB, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_YYQKB;
    // This window gets its own period, the whole of last month, in place of the common defaults,
    // and has no lists to fill.
    w->SetUpPeriod();
    return static_cast<QWidget*>(w);
});
