/*
 * Builds three report windows about cashiers: a workload table, a staff workload summary and a
 * list of card sales. Each window passes ReportWindow a TReportSpec filled by a function of its
 * own, whose lambdas keep the window's pointer and read its state when they are called. A run
 * normally calls a stored procedure for the period, gets back an id and returns a SELECT for the
 * rows under that id; the staff summary can use one direct statement instead. The on-show method
 * of each window has to run before its first query, because it fills in the default cashier or the
 * report format; the registrations at the end call it right after construction.
 */
#include "reports/cashierreports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {
QString crToday() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }
QString crShortName() { return LoginSession.HospitalShortName.trimmed(); }
QString crDay(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The result columns of a plain grid, as designed.
TReportColumn crColumn(const char* field, const char* title, int width) {
    // The titles are Chinese text in plain char literals, so they must be decoded as UTF-8.
    return TReportColumn(QString::fromUtf8(field), QString::fromUtf8(title), width);
}

}  // namespace

// ---------------------------------------------------------------- cashier workload

TReportSpec cashierWorkloadReport(TfrmMZSF_SFYGZL_TJ0000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_SFYGZL_TJ0000");
    s.caption = QStringLiteral("收费员工作量统计表");
    s.rule = TPeriodRule::C;
    s.cutoffKind = QStringLiteral("0");
    s.otherwise = TPeriodRule::S;
    s.followCutoff = true;
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("收费员");
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("分院简称");
    s.specialName = QStringLiteral("BtnTSDY");
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.writesResults = true;
    s.showQueryError = true;
    s.columns = {crColumn("SRLX00", "类型", 64),      crColumn("SFRC00", "收费人次", 64), crColumn("CFSL00", "处方数量", 64),
                 crColumn("ZLXMSL", "诊疗项目数", 64), crColumn("YBRS00", "医保人数", 64), crColumn("YBCFS0", "医保方数", 69),
                 crColumn("YBZLXM", "医保诊疗项数", 89), crColumn("CYS000", "中药", 41),  crColumn("XYS000", "西药", 40),
                 crColumn("ZYS000", "中成药", 64),   crColumn("BZ0000", "备注", 100)};
    // Reads self->cashier_, which Run() has to set before the query starts. On failure the message
    // is shown through w.Fail and no statement is returned, so batch_ keeps the id of the last run
    // that succeeded.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_SFYGZL_EDIT00"), w.Period());
        proc.In(QStringLiteral("AS_CZYXM0"), self->cashier_).In(QStringLiteral("AS_YYID00"), w.BranchValue());
        proc.Out(QStringLiteral("AS_ID0000")).Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("收费员工作量统计表!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // The id ties the SELECT below to the rows of this one run; other runs in the same table
        // have other ids.
        self->batch_ = proc.Value(QStringLiteral("AS_ID0000")).toLongLong();
        TReportSql r;
        // the cashiers' rows, the total last
        r.sql = QStringLiteral("select * from BM_SFYGZL_TEMP00 where id0000 = :lvID0000 order by LB0000 = 9, YGBH00, LB0000");
        r.binds.append({QStringLiteral("lvID0000"), self->batch_});
        return r;
    };
    s.listTitle = [self](const ReportWindow&) { return self->PrintTitle(); };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text() +
                                                     QStringLiteral("            收费员:") + self->CashierLine());
        host.SetCaption(QStringLiteral("QRLabel8"), QString());
    };
    s.specialTitle = [self](const ReportWindow&) { return self->PrintTitle(); };
    s.specialPeriod = [self](const ReportWindow& w) {
        // An empty cashier text prints as 全部, in step with CashierParameter(), which passes "0"
        // for an empty text.
        const QString typed = self->OperatorText();
        return QStringLiteral("统计时间:") + w.Period().Text() +
               (typed.isEmpty() ? QStringLiteral("    收费员:全部") : QStringLiteral("   收费员:") + typed);
    };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("审核人:_________         制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
               crToday();
    };
    return s;
}

// The spec is built before the base class exists, so cashierWorkloadReport may only store the
// pointer in its lambdas and must not use the window itself.
TfrmMZSF_SFYGZL_TJ0000::TfrmMZSF_SFYGZL_TJ0000(QMdiArea* area) : ReportWindow(cashierWorkloadReport(this), area) {
    // the look-up's second column is the employee's number (not shown): a picked row passes it
    TQueryOption& o = picker->QueryOption();
    // FieldList is flat, with four entries for each column: the name, the title, the width and one
    // more. The copy is needed because the list is cleared and built again below.
    const QStringList fields = o.FieldList;
    o.FieldList.clear();
    o.FieldNumber = 0;
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    // CashierParameter() takes the number from SelectedValues().value(1), so this column has to
    // stay second. Width 0 and the last argument keep it out of sight.
    o.AddField(QStringLiteral("YGBH00"), QString(), 0, false);
    // Starts at 1 because the first old column is replaced by ZWXM00 above. With 12 old entries, i
    // = 1 copies entries 4 to 6 and i = 2 copies entries 8 to 10; then 3 * 4 = 12 ends the loop.
    // The fourth entry of a column is not carried over.
    for (int i = 1; i * 4 < fields.size(); ++i)
        o.AddField(fields.value(i * 4), fields.value(i * 4 + 1), fields.value(i * 4 + 2).trimmed().toInt());
    BtnTSDY->setText(QStringLiteral("特殊打印(&T)"));
    // There is no result to print before the first run.
    BtnPrint->setEnabled(false);
    BtnTSDY->setEnabled(false);
    // Removes any connection the base class made from this button to the window. If one stayed, a
    // click would also start the query directly, without the cashier being resolved first.
    disconnect(BtnQuery, nullptr, this, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { Run(); });
}

void TfrmMZSF_SFYGZL_TJ0000::FillDefaults() {
    // The general defaults come first, so that they cannot overwrite the operator's name set next.
    SetUpDefaults();
    picker->setText(LoginSession.OperatorName.trimmed());
    // Drops any picked row, so the name counts as typed and CashierParameter() looks up its
    // number.
    picker->ForgetChoice();
}

// An empty result means "do not run", while "0" means all cashiers; the caller must keep the two
// apart. The lookup can throw EDatabaseError, which is left to Run().
QString TfrmMZSF_SFYGZL_TJ0000::CashierParameter() {
    const QString typed = picker->text().trimmed();
    if (typed.isEmpty()) return QStringLiteral("0");
    // A picked row already carries the employee number at index 1, so no lookup by name is needed
    // and namesakes cannot be mixed up.
    if (picker->SelectedValues().size() > 1) return picker->SelectedValues().value(1).trimmed();
    // a typed name: the employee of that name, or the one the user picks among namesakes
    DbQuery& q = dm().qryCmd;
    // qryCmd is shared by the whole data module, so it is closed before its statement is changed,
    // and closed again on each normal way out.
    q.Close();
    // The first column is a label such as "name_XKH000 department", which lets the user tell
    // namesakes apart; the second is the number that is passed on. The name must match exactly.
    q.SetSql(QStringLiteral("select concat(ZWXM00, '_', XKH000, ' ', BMMC00), YGBH00 from VW_SF_YGBM00"
                            " where ZWXM00 = :name order by YGBH00"));
    q.Bind(QStringLiteral("name"), typed);
    q.Open();
    QStringList entries, numbers;
    // The two lists grow in step, so the position of a label in entries is also the position of
    // its number in numbers.
    for (; !q.Eof(); q.Next()) entries << q.Field(0).AsString().trimmed(), numbers << q.Field(1).AsString().trimmed();
    if (entries.isEmpty()) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("收费员") + typed + QStringLiteral("不存在,请重新选择!"),
                         IconInformation);
        // Focus goes back to the picker so the user can correct the name at once; the empty return
        // stops the run.
        picker->setFocus();
        return {};
    }
    if (entries.size() == 1) {
        q.Close();
        return numbers.first();
    }
    QString chosen;
    // The query is still open here because PickFromQuery takes its choices from it; it may be
    // closed only afterwards.
    const bool picked = PickFromQuery(QStringLiteral("有多个收费员叫") + typed + QStringLiteral(",请选择:"), q, chosen);
    q.Close();
    // A cancelled pick, or a text that is not among the entries, gives -1 and therefore an empty
    // result.
    const int i = picked ? entries.indexOf(chosen) : -1;
    return i < 0 ? QString() : numbers.value(i);
}

void TfrmMZSF_SFYGZL_TJ0000::Run() {
    // Resolving the cashier can open a message box or a choice dialog, so the button is switched
    // off to keep a second click from starting another run meanwhile.
    BtnQuery->setEnabled(false);
    // The destructor switches the button on again however Run() ends: by an early return, at the
    // end or through an exception.
    struct Again {
        QPushButton* b;
        ~Again() { b->setEnabled(true); }
    } again{BtnQuery};
    try {
        // Only the name lookup is covered by this try block. If it throws, cashier_ keeps its
        // former value, but RunQuery() is not reached.
        cashier_ = CashierParameter();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("收费员工作量统计表!"), e.message());
        return;
    }
    // Stops when no cashier was found or chosen. "0" for all cashiers is not empty and goes on.
    if (cashier_.isEmpty()) return;
    RunQuery();
}

QString TfrmMZSF_SFYGZL_TJ0000::PrintTitle() const { return BranchPrefix() + windowTitle(); }
QString TfrmMZSF_SFYGZL_TJ0000::CashierLine() const {
    const QString typed = OperatorText();
    return typed.isEmpty() ? QStringLiteral("全部") : typed;
}

// ---------------------------------------------------------------- cashier staff workload

namespace {
TReportSpec staffWorkloadReport(TFrmMZSF_BB_SFYGZLTJ* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_BB_SFYGZLTJ");
    s.caption = QStringLiteral("收费人员工作量统计");
    s.rule = TPeriodRule::S;
    s.gridName = QStringLiteral("DBGrid1");
    // No columns are listed for this grid: the two routes below return different ones, and their
    // SQL aliases are the Chinese headings.
    s.designedColumns = false;
    s.columnSetup = true;
    s.specialPrint = false;
    s.writesResults = true;
    // the counts whole ("21", not "21.00"); the amounts as they come
    s.fieldFormat = [](const QString& field) {
        // These names must equal the column aliases in the two statements below; a renamed alias
        // would lose its whole-number format. The last five belong to the direct statement, the
        // first four to the procedure's rows. A field not listed gets an empty format.
        static const QStringList counts = {QStringLiteral("发票项目数"), QStringLiteral("票据张数"), QStringLiteral("办卡量"),
                                           QStringLiteral("病历本数"), QStringLiteral("挂号次数"), QStringLiteral("结算次数"),
                                           QStringLiteral("预交金收款票据数"), QStringLiteral("预交金退款票据数"),
                                           QStringLiteral("建卡次数")};
        return counts.contains(field) ? QStringLiteral("0") : QString();
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        TReportSql r;
        // The route depends on the format read by ReadFormat(): "PT" takes the direct statement,
        // and other values, an empty one included, take the procedure.
        if (self->SqlRoute()) {
            // one statement over the work units, the period bound
            r.sql = QStringLiteral(
                "select y.zwxm00 as \"收费员\","
                " coalesce(sum(t.cs) filter (where t.pjlx00 = '0'), 0) as \"挂号次数\","
                " coalesce(sum(t.cs) filter (where t.pjlx00 = '1'), 0) as \"结算次数\","
                " coalesce(sum(t.je) filter (where t.pjlx00 = '1'), 0) as \"结算金额\","
                " coalesce(sum(t.cs) filter (where t.pjlx00 = '2'), 0) as \"预交金收款票据数\","
                " coalesce(sum(t.je) filter (where t.pjlx00 = '2'), 0) as \"预交金收款金额\","
                " coalesce(sum(t.cs) filter (where t.pjlx00 = '3'), 0) as \"预交金退款票据数\","
                " coalesce(sum(t.je) filter (where t.pjlx00 = '3'), 0) as \"预交金退款金额\","
                " coalesce(sum(t.cs) filter (where t.pjlx00 = '4'), 0) as \"建卡次数\""
                " from (select czy000, pjlx00, sum(cs0000) as cs, sum(je0000) as je from vw_sf_sfygzl_tj0000"
                "        where czrq00 between :ksrq and :jsrq"
                "          and (czrq00, czsj00) between (:ksrq, :kssj) and (:jsrq, :jssj)"
                "        group by czy000, pjlx00) t"
                " join bm_ygbm00 y on t.czy000 = y.ygbh00"
                " where strpos(coalesce(y.YGXZ00, ''), '3') > 0"
                " group by y.zwxm00 order by y.zwxm00");
            // Names the statement uses twice, such as ksrq and jsrq, are bound once here.
            r.binds = {{QStringLiteral("ksrq"), p.fromDate}, {QStringLiteral("jsrq"), p.toDate},
                       {QStringLiteral("kssj"), p.fromTime}, {QStringLiteral("jssj"), p.toTime}};
            return r;
        }
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_BB_SFYGZLTJ"), p);
        proc.Out(QStringLiteral("AD_ID0000")).Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("收费人员工作量统计失败,请稍侯再试!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // The result table has general column names, so the aliases supply the headings and the
        // keys for fieldFormat. The cashier shown is the first eight characters of GHRQ00, while
        // sorting uses its full value.
        r.sql = QStringLiteral("select substr(GHRQ00, 1, 8) as \"收费员\", XMHJ00 as \"合计金额\", GHKS02 as \"发票项目数\","
                               " GHKS03 as \"票据张数\", GHKS04 as \"办卡量\", GHKS05 as \"病历本数\""
                               " from BM_GHKSTJ where ID0000 = :lvID0000 order by GHRQ00, DYID00");
        r.binds.append({QStringLiteral("lvID0000"), proc.Value(QStringLiteral("AD_ID0000")).toLongLong()});
        return r;
    };
    s.ownListPrint = [](ReportWindow& w) {
        PrintGrid(w.grid, crShortName() + QStringLiteral("门诊收费人员工作量统计"), QStringLiteral("统计时间:") + w.Period().Text(),
                  QStringLiteral("会计：        审核:         制表人: ") + LoginSession.OperatorName +
                      QStringLiteral("   打印时间:") + crToday(),
                  QString());
    };
    return s;
}
}  // namespace

TFrmMZSF_BB_SFYGZLTJ::TFrmMZSF_BB_SFYGZLTJ(QMdiArea* area) : ReportWindow(staffWorkloadReport(this), area) {
    // the columns share the grid's width
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    BtnPrint->setEnabled(false);
    // The button may be absent, so the pointer is tested first.
    if (btnShow) btnShow->setEnabled(false);
}

void TFrmMZSF_BB_SFYGZLTJ::ReadFormat() {
    SetUpDefaults();
    // A failed read is reported but does not stop the window from opening. format_ then stays as
    // it was, empty in a new window, which leads to the procedure route.
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'MZSF_SFYGZLBBGS'"));
        q.Open();
        // A missing setting gives an empty format, the same as an empty value.
        format_ = q.Eof() ? QString() : q.Field(0).AsString().trimmed();
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表格式失败"), e.message());
    }
}

// ---------------------------------------------------------------- card sales

TfrmMZSF_ICKXSQK_Print::TfrmMZSF_ICKXSQK_Print() {
    ReportForm& f = Report;
    f.title = QStringLiteral("收费员IC卡销售情况报表");
    // A4 portrait, in millimetres; the positions and widths below use the same unit.
    f.pageWidthMm = 210;
    f.pageHeightMm = 297;
    f.printIfEmpty = true;
    ReportFontSpec titleFont;
    titleFont.pointSize = 14;
    titleFont.bold = true;
    ReportFontSpec font;
    font.pointSize = 10;
    const double w = f.printableWidth();
    // The loop below still adds to head after the detail band is created, so it relies on addBand
    // leaving earlier bands in place.
    ReportBand& head = f.addBand(ReportBand::PageHeader, 24, QStringLiteral("PageHeaderBand1"));
    head.add(ReportItem::MakeLabel(QStringLiteral("QlbTitle"), QRectF(0, 0, w, 8), QString(), titleFont, Qt::AlignCenter));
    head.add(ReportItem::MakeLabel(QStringLiteral("QlbFromtoDate"), QRectF(0, 10, w / 2, 6), QString(), font));
    head.add(ReportItem::MakeLabel(QStringLiteral("QlbCZY000"), QRectF(w / 2, 10, w / 2, 6), QString(), font,
                                   Qt::AlignRight | Qt::AlignVCenter));
    // The first four widths add up to 50 + 3 * 35 = 155 and the last column takes the rest, so the
    // table fills the printable width: with w = 190 it gets 35.
    const QList<QPair<QString, double>> cols = {{QStringLiteral("收费员"), 50}, {QStringLiteral("总卖出(张)"), 35},
                                                {QStringLiteral("总退卡(张)"), 35}, {QStringLiteral("总报废(张)"), 35},
                                                {QStringLiteral("当前病人持卡(张)"), w - 155}};
    // Matched to cols by position, so both lists need the same length and order. PrintOwn()
    // supplies its rows under these same names.
    const QStringList fields = {QStringLiteral("YGBH00"), QStringLiteral("ZMCS00"), QStringLiteral("ZTKS00"),
                                QStringLiteral("ZBFS00"), QStringLiteral("ZYXS00")};
    ReportBand& detail = f.addBand(ReportBand::Detail, 7, QStringLiteral("DetailBand1"));
    double x = 0;
    // Heading and data cell of a column share x and width, with left edges at 0, 50, 85, 120 and
    // 155. The headings end at 17 + 7 = 24, the bottom of the header band, so their frames meet
    // those of the first data row.
    for (int i = 0; i < cols.size(); ++i) {
        head.add(ReportItem::MakeLabel(QStringLiteral("QRLabel%1").arg(i + 1), QRectF(x, 17, cols[i].second, 7), cols[i].first,
                                       font, Qt::AlignCenter))
            .withFrame();
        detail.add(ReportItem::MakeField(QStringLiteral("QRDBText%1").arg(i + 1), QRectF(x, 0, cols[i].second, 7), fields[i],
                                         QString(), font, i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter))
            .withFrame();
        x += cols[i].second;
    }
    ReportBand& sum = f.addBand(ReportBand::Summary, 10, QStringLiteral("SummaryBand1"));
    sum.add(ReportItem::MakeLine(QStringLiteral("QRShape1"), QPointF(0, 0), QPointF(w, 0)));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QlbTime"), QRectF(w - 80, 2, 80, 6), QString(), font,
                                  Qt::AlignRight | Qt::AlignVCenter));
}

// Finds the labels by the names given in the constructor, so a label renamed there must be renamed
// here too.
void TfrmMZSF_ICKXSQK_Print::SetTexts(const QString& title, const QString& period, const QString& cashier, const QString& time) {
    Report.item(QStringLiteral("QlbTitle"))->text = title;
    Report.item(QStringLiteral("QlbFromtoDate"))->text = period;
    Report.item(QStringLiteral("QlbCZY000"))->text = cashier;
    Report.item(QStringLiteral("QlbTime"))->text = time;
}

TReportSpec cardSalesReport(TfrmMZSF_ICKXSQK* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmMZSF_ICKXSQK");
    s.caption = QStringLiteral("收费员IC卡销售情况报表");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("开始日期");
    s.toCaption = QStringLiteral("结束日期");
    s.specialName = QStringLiteral("btnTSPrint");
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.writesResults = true;
    s.columns = {crColumn("YGBH00", "收费员", 120),  crColumn("ZMCS00", "总卖出(张)", 80), crColumn("ZTKS00", "总退卡(张)", 80),
                 crColumn("ZBFS00", "总报废(张)", 80), crColumn("ZYXS00", "当前病人持卡(张)", 110)};
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // Taken once when the run starts and kept, so later prints show the time of the figures
        // instead of the moment of printing.
        self->runTime_ = AppClock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const TReportPeriod p = w.Period();
        const QString cashier = self->edCZY000->currentText().trimmed();
        StoredProc proc(QStringLiteral("SP_SF_ICKXSQK"));
        // An empty text is sent as 全部, the same word as the list's entry for all cashiers.
        // Otherwise the whole entry is passed, name and XKH000 joined by an underscore.
        proc.In(QStringLiteral("AS_YGBH00"), cashier.isEmpty() ? QStringLiteral("全部") : cashier)
            .In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .Out(QStringLiteral("AS_CXLSH0"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊收费员IC卡销售统计失败"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // The serial picks out this run's rows in SF_ICSYQK.
        self->serial_ = proc.Value(QStringLiteral("AS_CXLSH0")).toLongLong();
        TReportSql r;
        r.sql = QStringLiteral("SELECT YGBH00,ZMCS00,ZTKS00,ZBFS00,ZYXS00 from SF_ICSYQK where CXLSH0 = :serial order by PXXH00");
        r.binds.append({QStringLiteral("serial"), self->serial_});
        return r;
    };
    s.ownListPrint = [self](ReportWindow&) { self->PrintOwn(); };
    s.specialTitle = [](const ReportWindow&) { return crShortName() + QStringLiteral("门诊收费员IC卡销售统计报表"); };
    s.specialPeriod = [self](const ReportWindow&) {
        return QStringLiteral("统计时间:") + crDay(self->edFromDate->date()) + QStringLiteral(" 至 ") + crDay(self->edToDate->date());
    };
    s.specialNote = [self](const ReportWindow&) {
        return QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
               self->runTime_;
    };
    return s;
}

// The spec's lambdas use edCZY000, which is created only in the body below. That works because
// building the spec merely stores the pointer and calls none of them.
TfrmMZSF_ICKXSQK::TfrmMZSF_ICKXSQK(QMdiArea* area) : ReportWindow(cardSalesReport(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    edCZY000 = new QComboBox(this);
    edCZY000->setObjectName(QStringLiteral("edCZY000"));
    // Has to come before the filter is installed, because lineEdit() returns null for a combo box
    // that is not editable.
    edCZY000->setEditable(true);
    // Keeps Enter from adding the edit text to the list as a new entry.
    edCZY000->setInsertPolicy(QComboBox::NoInsert);
    edCZY000->setMinimumContentsLength(14);
    edCZY000->lineEdit()->installEventFilter(this);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("收 费 员"), this));
    ExtraRow()->addWidget(edCZY000);
    ExtraRow()->addStretch();
    BtnPrint->setEnabled(false);
    BtnTSDY->setEnabled(false);
}

// Returning true swallows the event; whatever is not swallowed goes on to the base class filter.
bool TfrmMZSF_ICKXSQK::eventFilter(QObject* watched, QEvent* event) {
    if (edCZY000 && watched == edCZY000->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            // typed keys are dropped: only the list's entries are chosen
            const auto* k = static_cast<QKeyEvent*>(event);
            // These keys move through the list, leave the field, confirm or cancel; Alt
            // combinations stay free for button shortcuts such as Alt+V. Other keys, Backspace,
            // Delete and Ctrl+V among them, are dropped.
            const bool moves = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Tab ||
                               k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                               k->key() == Qt::Key_Escape || (k->modifiers() & Qt::AltModifier);
            if (!moves) return true;
        } else if (event->type() == QEvent::InputMethod) {
            // Text composed in an input method, the usual way to type Chinese, arrives as this
            // event and not as key presses, so it has to be stopped separately.
            return true;
        } else if (event->type() == QEvent::FocusOut && edCZY000->currentText().trimmed().isEmpty()) {
            // The text can still be emptied without a key, for example by Cut in the context menu.
            // The event is not swallowed, so the edit field handles its loss of focus as usual.
            edCZY000->setEditText(QStringLiteral("全部"));
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

void TfrmMZSF_ICKXSQK::FillCashiers() {
    SetUpDefaults();
    // Must be built like the entries read below, name and XKH000 joined by an underscore, or
    // findText, which compares the whole text, will not find the operator.
    const QString own = LoginSession.OperatorName.trimmed() + u'_' + LoginSession.LoginId.trimmed();
    // Emptied first so that a repeated call does not double the entries.
    edCZY000->clear();
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral(" select concat(ZWXM00, '_', XKH000) CZYXM0 from VW_SF_SFY000 order by YGBH00 "));
        q.Open();
        for (; !q.Eof(); q.Next()) edCZY000->addItem(q.Field(0).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取收费员失败"), e.message());
    }
    // Added after the try block, so it is there even when reading the cashiers failed. The list
    // thus has at least one entry, and index 0 below is valid.
    edCZY000->addItem(QStringLiteral("全部"));
    // the operator's own entry when he is listed, else the first
    const int mine = edCZY000->findText(own);
    // Without a match this is the first cashier by YGBH00, or 全部 when no cashier was read.
    edCZY000->setCurrentIndex(mine >= 0 ? mine : 0);
}

void TfrmMZSF_ICKXSQK::PrintOwn() {
    TfrmMZSF_ICKXSQK_Print p;
    ApplyPageSettingsOrDesign(p.Report, false);
    p.SetTexts(crShortName() + QStringLiteral("门诊收费员IC卡销售情况统计表"),
               QStringLiteral("统计时间：") + crDay(edFromDate->date()) + QStringLiteral(" 至 ") + crDay(edToDate->date()),
               QStringLiteral("收费员：") + edCZY000->currentText(), QStringLiteral("打印时间：") + runTime_);
    const QStringList fields = {QStringLiteral("YGBH00"), QStringLiteral("ZMCS00"), QStringLiteral("ZTKS00"),
                                QStringLiteral("ZBFS00"), QStringLiteral("ZYXS00")};
    // Report.data receives only the address of this local object, so rendering and preview must be
    // finished with it before the method returns.
    ReportRows rows(fields);
    for (int r = 0; r < qryResult->RecordCount(); ++r) {
        QVariantList row;
        // Takes the display text of each field, so the paper shows the values as formatted for
        // display and not the raw ones.
        for (const QString& f : fields) row << qryResult->DisplayText(r, f);
        rows.append(row);
    }
    p.Report.data = &rows;
    // Keeps a rendered copy for LastPrint(); the preview is started separately from the same
    // report.
    lastPrint_ = RenderReport(p.Report);
    PreviewFormPages(p.Report, QStringLiteral("9"), QString(), QString());
}

// ---------------------------------------------------------------- menu

namespace {
// Both arguments must name the same class W. A method inherited from ReportWindow would be deduced
// as a member of the base, and the call would not compile.
template <class W>
QWidget* crOpen(W* w, void (W::*onShow)()) {
    (w->*onShow)();
    return w;
}
}  // namespace

// The request's contents are not used. Each call creates a new window without an area and fills
// its defaults before handing it over.
KAVREL_REGISTER_WINDOW(TfrmMZSF_SFYGZL_TJ0000, [](const TWindowRequest&) {
    return crOpen(new TfrmMZSF_SFYGZL_TJ0000, &TfrmMZSF_SFYGZL_TJ0000::FillDefaults);
});
KAVREL_REGISTER_WINDOW(TFrmMZSF_BB_SFYGZLTJ, [](const TWindowRequest&) {
    return crOpen(new TFrmMZSF_BB_SFYGZLTJ, &TFrmMZSF_BB_SFYGZLTJ::ReadFormat);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_ICKXSQK, [](const TWindowRequest&) {
    return crOpen(new TfrmMZSF_ICKXSQK, &TfrmMZSF_ICKXSQK::FillCashiers);
});
