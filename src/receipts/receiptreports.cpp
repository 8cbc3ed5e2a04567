/*
 * Shows, totals and prints how receipt serials are issued, used, voided, recovered and written
 * off. A window turns its filters into a TReportSql, a statement with named binds; openOnReport
 * runs it into a TGridQuery that the grid displays and the print routines read back. Two windows
 * derive from ReportWindow and give it a TReportSpec of callbacks; the write-off window fills edit
 * fields and a fixed sheet instead of a grid. Footer sums come from a further statement in the
 * same run, so list and footer need the same filters. The daily report must run before its detail,
 * which reads the batch that run wrote.
 */
#include "receipts/receiptreports.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printgrid.h"
#include "printing/reportlayer.h"
#include "printing/reportpreview.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

// Hospital ids for which the book query shows the self-paid cash column and the cash line in the
// status bar. It starts empty, so CashLine() answers false until an id is put in.
QStringList ReceiptQueryCashLineSite;

KAVREL_REGISTER_WINDOW(TfrmZYSF_ZYPJQK_RBB000, [](const TWindowRequest&) {
    // SetUpDefaults is called once the constructor has returned, so the type box and the serial
    // edits that the subclass adds to the extra row already exist when the defaults are set.
    auto* w = new TfrmZYSF_ZYPJQK_RBB000;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZPJSYHXQK, [](const TWindowRequest&) { return new TfrmMZSF_MZPJSYHXQK; });
KAVREL_REGISTER_WINDOW(TFrmMZSF_PJSYQKCX, [](const TWindowRequest&) { return new TFrmMZSF_PJSYQKCX; });
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZPJLYCX, [](const TWindowRequest&) { return new TFrmMZSF_MZPJLYCX; });
KAVREL_REGISTER_WINDOW(TFrmMZSF_PJZFCZCX, [](const TWindowRequest&) { return new TFrmMZSF_PJZFCZCX; });
KAVREL_REGISTER_WINDOW(TfrmZYSF_ZYPJHS_RBB000, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_ZYPJHS_RBB000;
    w->SetUpDefaults();
    return w;
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZPJQK_TJ0000, [](const TWindowRequest&) { return new TfrmMZSF_MZPJQK_TJ0000; });

namespace {
// Thousands grouped and two decimals, so 2965 reads 2,965.00. Counts use "G" instead, or no
// format.
const QString kReceiptMoney = QStringLiteral("#,##0.00");

QString receiptHospital() { return LoginSession.HospitalShortName.trimmed(); }

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const char* pattern = nullptr) {
    auto* e = Named(new QLineEdit(parent), name);
    // The validator is a child of the edit and goes with it. The pattern must match the whole
    // text, and the patterns used here end in *, so an empty edit stays acceptable. QLineEdit
    // applies it to typing and pasting, not to setText.
    if (pattern) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), e));
    return e;
}

QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* d = Named(new QDateEdit(AppClock::now().date(), parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// The staff look-up of these windows: 姓名, 胸卡号, 拼音编码, 五笔编码, 所在部门 over `view`, YGBH00 kept
// as the sixth value of the chosen row.
TInputEditBDE* staffLookup(QWidget* parent, const char* name, const QString& view) {
    auto* e = Named(new TInputEditBDE(parent), name);
    TQueryOption o = OperatorLookupOption();
    o.TableName = view;
    // The employee number has to stay the sixth field, because pickedStaff reads value 5 of the
    // chosen row. A field put in front of it would make the cashier filters compare with something
    // else.
    o.AddField(QStringLiteral("YGBH00"), QString(), 0, false);
    e->setQueryOption(o);
    return e;
}

// The employee number of the row picked in the look-up; 0 when its text is blank or no row of
// that text was picked.
qint64 pickedStaff(const TInputEditBDE* e) {
    const QStringList& row = e->SelectedValues();
    // The picked row counts only while its first value, the name, still equals the text, both
    // trimmed. A name retyped after the pick therefore gives 0, the same as a blank text, and so
    // does a number that does not parse: 0 is the single value for "nobody picked".
    if (e->text().trimmed().isEmpty() || row.size() < 6 || row.value(0).trimmed() != e->text().trimmed()) return 0;
    return row.value(5).toLongLong();
}

// The type names of `codes` by name, after an empty item when `blank`.
void fillTypeNames(QComboBox* box, const QString& codes, bool blank) {
    // `codes` becomes part of the statement text and is not bound, so it has to be a fixed list
    // such as "0, 1, 2, 7". After a failed read the user gets a message and the window goes on
    // with what the box holds.
    box->clear();
    if (blank) box->addItem(QString());
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select PLMC00 from VW_BM_PJLXB0 where PLBH00 in (") + codes + QStringLiteral(") order by PLMC00"));
            q.Open();
            for (; !q.Eof(); q.Next()) box->addItem(q.Field(0).AsString().trimmed());
            q.Close();
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取票据类型失败!"), e.message());
    }
}

// The names (first column) and codes (second) of `sql`, after "全 部" with the value `all` when
// given; the first item chosen.
void fillCodes(TExpandComboBox* box, const QString& sql, const QString& all = {}) {
    box->clear();
    // Item texts and codes are collected side by side: whatever adds an item must also add its
    // value, or the codes after it shift by one against the names. The "全 部" entry follows the
    // same rule with `all` as its code.
    QStringList values;
    if (!all.isEmpty()) {
        box->addItem(QStringLiteral("全 部"));
        values << all;
    }
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(sql);
            q.Open();
            for (; !q.Eof(); q.Next()) {
                box->addItem(q.Field(0).AsString().trimmed());
                values << q.Field(1).AsString().trimmed();
            }
            q.Close();
        });
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取选择项失败!"), e.message());
    }
    // Set after the items and before the first one is chosen. This is reached after a failed read
    // too, so the box does not keep the codes of an earlier fill.
    box->setValues(values);
    box->setCurrentIndex(0);
}

void fillBranches(TExpandComboBox* box, const QString& all) {
    // The callers pass different codes for "全 部", "-1" in the issue query and "0" in the invoice
    // statistics. branchCondition takes both as no restriction.
    fillCodes(box, QStringLiteral("select YYJC00, YYID00 from XT_YYXX00 order by YYID00"), all);
}

QString branchPrefix(const QComboBox* box) {
    // Index 0 is the "全 部" item and -1 is no choice at all; both print the hospital's own short
    // name with "(全部)". From index 1 on the branch name itself heads the report.
    return box->currentIndex() <= 0 ? receiptHospital() + QStringLiteral("(全部)") : box->currentText().trimmed();
}

// " and the cashier's department among the branch's" over an employee number column.
QString branchCondition(const QString& staffColumn, const QString& branch, DbBinds& b) {
    // No branch, "0" and "-1" add neither text nor bind. Otherwise the piece opens with " and ",
    // so it must follow an existing where clause, and its bind has the fixed name yy, so a
    // statement can take it for one branch.
    if (branch.trimmed().isEmpty() || branch == u"0" || branch == u"-1") return {};
    b.append({QStringLiteral("yy"), branch.trimmed()});
    // The papers carry no branch in this test: a row belongs to the branch of the department that
    // BM_YGBM00 gives for its employee. Moving a cashier to another department thus moves his
    // earlier papers in these reports as well.
    return QStringLiteral(" and ") + staffColumn +
           QStringLiteral(" in (select y.YGBH00 from BM_YGBM00 y join BM_BMBM00 d on d.BMBH00 = y.BMBH00"
                          " where trim(d.YYID00) = cast(:yy as varchar))");
}

// A row of captioned filters, then the window's buttons.
QHBoxLayout* filterRow(QWidget* parent, std::initializer_list<std::pair<const char*, QWidget*>> cells,
                       std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    for (const auto& [label, w] : cells) {
        row->addWidget(new QLabel(QString::fromUtf8(label), parent));
        row->addWidget(w);
    }
    for (QPushButton* b : buttons) row->addWidget(b);
    // The stretch stays the last item of the row; a caller that adds widgets later has to insert
    // them in front of it.
    row->addStretch();
    return row;
}

TDBGridEh* makeGrid(QWidget* parent, const char* name, TGridQuery* rows, const QList<TReportColumn>& columns) {
    auto* g = Named(new TDBGridEh(parent), name);
    for (const TReportColumn& c : columns) {
        g->AddColumn(c.field, c.title, c.width);
        // A hidden field still takes up a column, so column positions count it. The book query
        // depends on that when it addresses its cash column by number.
        if (!c.visible) g->Columns(g->ColumnCount() - 1)->SetVisible(false);
    }
    g->SetDataSet(rows);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetReportCells(g, rows, columns, {});
    return g;
}

// Opens `rows` in a read-only unit of the report connection (`primary`: the one that wrote the
// report's batch).
void openOnReport(TGridQuery& rows, const TReportSql& s, bool primary = false,
                  const std::function<void(DbQuery&)>& also = {}) {
    try {
        dm().RunReport([&](DbQuery& q) {
            // The unit's connection is lent to the dataset for this run only. Both ways out set it
            // back to null, so the dataset is not left pointing at a connection that belongs to
            // the report unit; the rows it has read stay available to the grid.
            rows.SetConnection(q.connection());
            rows.SetSql(s.sql);
            rows.SetParams(s.binds);
            rows.Open();
            // Runs after the rows are open and inside the same unit, which lets callers take their
            // footer sums on the session that read the list. An exception from here reaches the
            // caller just like one from the list itself.
            if (also) also(q);
        }, primary);
    } catch (...) {
        rows.SetConnection(nullptr);
        throw;
    }
    rows.SetConnection(nullptr);
}

// The sums of `fields` over the rows of `s`, in one statement of the same run.
QList<Money> sumsOf(DbQuery& q, const TReportSql& s, const QStringList& fields) {
    // Wraps the list as a subquery and aggregates over it. For the fields "*" and "JJE000" the
    // text becomes: select count(*), coalesce(sum(x.JJE000), 0) from (list) x. The result has the
    // order of `fields`, and callers refer to the sums by that position.
    QStringList parts;
    for (const QString& f : fields) parts << (f == u"*" ? QStringLiteral("count(*)") : QStringLiteral("coalesce(sum(x.") + f + QStringLiteral("), 0)"));
    // The query may still be open from the step before in the same run, so it is closed before it
    // gets new text.
    q.Close();
    q.SetSql(QStringLiteral("select ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" from (") + s.sql + QStringLiteral(") x"));
    // The wrapped text still contains the list's named parameters, so the same binds have to be
    // supplied again.
    for (const auto& b : s.binds) q.Bind(b.first, b.second);
    q.Open();
    QList<Money> sums;
    // An aggregate without group by returns one row even for an empty list, and coalesce turns its
    // null sums into 0, so the fields can be read without an end-of-data test.
    for (int i = 0; i < fields.size(); ++i) sums << Money::parse(q.Field(i).AsString());
    q.Close();
    return sums;
}

QString cell(const TGridQuery* q, int row, const char* field) {
    // A row outside the data gives an empty text, so callers may pass the grid's current row
    // without checking first that there is one.
    if (row < 0 || row >= q->RecordCount()) return {};
    return q->Field(row, q->FieldIndex(QString::fromLatin1(field))).AsString();
}

// The report host's list print of `grid`: the operator, the line of the period and no total.
void previewList(QObject* grid, const QString& title, const QString& timeLine, bool dbGrid) {
    // The host form is a local object, so the preview has to be finished with it when
    // PreviewGridReportHost returns.
    TfrmMZSF_PreviewSFRBB form;
    ApplyPageSettingsOrDesign(form.Report);
    form.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
    form.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    form.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
    form.SetCaption(QStringLiteral("lblYY"), timeLine);
    // Both print routines get the same bands and title label; `dbGrid` only selects which of them
    // reads the grid.
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        if (dbGrid)
            PrintDBGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
        else
            PrintGridReport(grid, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

}  // namespace

// =============================================================================================
// shared pieces

namespace ReceiptReports {

// Returns a piece that opens with " and ", or nothing when no range is given, and appends two
// binds named prefix + "1" and prefix + "2". A statement that needs two range conditions must use
// two prefixes, as CashSum does, or the names collide.
QString SerialRange::Condition(const QString& column, DbBinds& binds, const QString& prefix) const {
    if (!given()) return {};
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,30}$"));
    const QString a = prefix + QStringLiteral("1"), z = prefix + QStringLiteral("2");
    binds.append({a, first});
    binds.append({z, last});
    const QString c = QStringLiteral("trim(") + column + u')';
    // Both ends must be plain digits for the numeric comparison. From 98 to 0102 it finds serial
    // 00100, since 98 <= 100 <= 102. The case guards the cast: a stored serial with letters, or of
    // more than 30 digits, yields null, which is not between anything, so the row drops out
    // instead of failing the whole statement.
    if (digits.match(first).hasMatch() && digits.match(last).hasMatch())
        // digits: numbers, so a range written without its leading zeros finds the book's serials
        return QStringLiteral(" and case when ") + c + QStringLiteral(" ~ '^[0-9]{1,30}$' then ") + c +
               QStringLiteral("::numeric end between cast(:") + a + QStringLiteral(" as numeric) and cast(:") + z +
               QStringLiteral(" as numeric)");
    // Reached when either end is not 1 to 30 digits. Pairs of length and text are compared, length
    // first, so A9 lies below A10 because 2 < 3, where a plain text comparison would put A10
    // first.
    return QStringLiteral(" and (length(") + c + QStringLiteral("), ") + c + QStringLiteral(") >= (length(cast(:") + a +
           QStringLiteral(" as varchar)), cast(:") + a + QStringLiteral(" as varchar)) and (length(") + c +
           QStringLiteral("), ") + c + QStringLiteral(") <= (length(cast(:") + z + QStringLiteral(" as varchar)), cast(:") + z +
           QStringLiteral(" as varchar))");
}

TReportSql DailyUseList(qint64 batch, bool withWriteOffs, const QString& fromDate, const QString& toDate) {
    // Reads the rows that the stored procedure left in BM_GHKSTJ under this batch id and condenses
    // them to one line for each combination of type, cashier, GHKS10 and book. Rows with BEIZH2
    // '1' are the voided ones, and the valid figures are total less voided: 100 papers with 3
    // voided show 97 valid.
    TReportSql r;
    // smallest and largest right-aligned to 30 characters, so 98 comes before 100
    r.sql = QStringLiteral(
        "select A.GHRQ00, coalesce(K.PJQZMC, ' ') as PJQZMC, Y.ZWXM00, A.GHKS02, A.GHKS11, A.GHKS03, A.GHKS12,"
        " A.GHKS04, A.GHKS05, A.GHKS04 - A.GHKS06 as GHKS08, A.GHKS05 - A.GHKS07 as GHKS09, A.GHKS06, A.GHKS07,"
        " A.GHKS01, A.GHKS10, A.GHKS99"
        " from (select B.GHRQ00, B.GHKS01, B.GHKS10, B.GHKS99,"
        " trim(min(lpad(trim(B.BEIZH1), 30))) as GHKS02, trim(min(lpad(trim(B.BEIZH3), 30))) as GHKS11,"
        " trim(max(lpad(trim(B.BEIZH1), 30))) as GHKS03, trim(max(lpad(trim(B.BEIZH3), 30))) as GHKS12,"
        " count(*)::numeric as GHKS04, coalesce(sum(B.GHKS05), 0) as GHKS05,"
        " count(*) filter (where trim(B.BEIZH2) = '1')::numeric as GHKS06,"
        " coalesce(sum(B.GHKS05) filter (where trim(B.BEIZH2) = '1'), 0) as GHKS07"
        " from BM_GHKSTJ B where B.ID0000 = :id group by B.GHRQ00, B.GHKS01, B.GHKS10, B.GHKS99) A"
        " left join BM_PJLYQK K on K.PJLYID = A.GHKS99"
        " left join BM_YGBM00 Y on Y.YGBH00 = A.GHKS01");
    r.binds.append({QStringLiteral("id"), batch});
    if (withWriteOffs) {
        // A union matches columns by position, not by name: H.PJZS00 lands under GHKS04, H.YXPJZS
        // under GHKS08 and so on through all 16. A column added to one half needs its partner at
        // the same place in the other. These rows are chosen by date and not by batch.
        r.sql += QStringLiteral(
            " union all select H.PJLXMC, H.PJQZMC, Y.ZWXM00, H.PJQSH0, H.SYKSRQ, H.PJZZH0, H.SYJSRQ, H.PJZS00, H.ZJE000,"
            " H.YXPJZS, H.YXPJJE, H.ZFPJZS, H.ZFPJJE, H.PJSYR0, H.PJLXBM, H.PJLYID"
            " from BM_PJHXMX H left join BM_YGBM00 Y on Y.YGBH00 = H.PJSYR0"
            " where H.XTSYBZ = '0' and H.CZRQ00 between :d1 and :d2");
        // Bound only together with the part that names them; without write-offs the statement has
        // :id as its sole parameter.
        r.binds.append({QStringLiteral("d1"), fromDate});
        r.binds.append({QStringLiteral("d2"), toDate});
    }
    // After a union the order refers to the output columns, so position 1 sorts by the type name
    // from both halves.
    r.sql += QStringLiteral(" order by 1");
    return r;
}

TReportSql DailyUseTotals(qint64 batch, bool withWriteOffs, const QString& fromDate, const QString& toDate) {
    // Gives the six figures of the footer as one row for the batch plus one for each write-off
    // record; sumsOf adds the rows up. The date and XTSYBZ conditions repeat those of DailyUseList
    // and have to change together with them, or the footer no longer equals the sum of the list.
    TReportSql r;
    r.sql = QStringLiteral(
        "select count(*)::numeric as GHKS04, coalesce(sum(B.GHKS05), 0) as GHKS05,"
        " (count(*) - count(*) filter (where trim(B.BEIZH2) = '1'))::numeric as GHKS08,"
        " coalesce(sum(B.GHKS05), 0) - coalesce(sum(B.GHKS05) filter (where trim(B.BEIZH2) = '1'), 0) as GHKS09,"
        " count(*) filter (where trim(B.BEIZH2) = '1')::numeric as GHKS06,"
        " coalesce(sum(B.GHKS05) filter (where trim(B.BEIZH2) = '1'), 0) as GHKS07"
        " from BM_GHKSTJ B where B.ID0000 = :id");
    r.binds.append({QStringLiteral("id"), batch});
    if (withWriteOffs) {
        // Again matched by position: count, amount, valid count, valid amount, voided count,
        // voided amount.
        r.sql += QStringLiteral(
            " union all select H.PJZS00, H.ZJE000, H.YXPJZS, H.YXPJJE, H.ZFPJZS, H.ZFPJJE"
            " from BM_PJHXMX H where H.XTSYBZ = '0' and H.CZRQ00 between :d1 and :d2");
        r.binds.append({QStringLiteral("d1"), fromDate});
        r.binds.append({QStringLiteral("d2"), toDate});
    }
    return r;
}

bool DailyUseMessagePasses(const QString& message, const QString& parameter) {
    // With the parameter at "Y" the list also contains write-off records, so the procedure finding
    // nothing is no reason to stop. A different message, or the parameter at another value, still
    // counts as a failure.
    return parameter.trimmed() == u"Y" && message.contains(QStringLiteral("未找到满足条件"));
}

std::pair<double, double> SheetGeometry::Split(const QString& value) {
    // Splits at the first comma: "5,10" gives {5, 10}. Without a comma the whole text is the
    // second value, so "10" gives {0, 10}, which ReadGeometry takes as left for the margins and as
    // length for the page.
    const QString t = value.trimmed();
    const int comma = t.indexOf(u',');
    const QString a = comma < 0 ? QString() : t.left(comma).trimmed();
    const QString b = comma < 0 ? t : t.mid(comma + 1).trimmed();
    return {ParseFloatOrZero(a), ParseFloatOrZero(b)};
}

std::unique_ptr<ReportForm> MakeWriteOffSheet(const SheetGeometry& g, const SheetFields& f) {
    // Item positions below are fixed millimetres inside the single title band, so the configured
    // top and left margins shift the whole sheet without changing the distances between its items.
    auto form = std::make_unique<ReportForm>();
    form->title = QStringLiteral("门诊收费票据使用核销情况");
    form->pageWidthMm = g.width;
    form->pageHeightMm = g.length;
    form->marginLeftMm = g.left;
    form->marginTopMm = g.top;
    form->marginRightMm = 0;
    form->marginBottomMm = 0;
    // The sheet consists of a title band without data rows, so it has to print although there is
    // nothing to iterate over.
    form->printIfEmpty = true;
    ReportBand& band = form->addBand(ReportBand::Title, 77.5, QStringLiteral("TitleBand1"));
    // 宋体 of 14 and 16 pixels at 96 dpi, Arial of 13
    ReportFontSpec f14, f16, arial;
    // Pixels at 96 dpi become points by 72/96: 14 pixels are 10.5 points, 16 are 12, and 13 are
    // 9.75.
    f14.pointSize = 10.5;
    f16.pointSize = 12;
    arial.family = QStringLiteral("Arial");
    arial.pointSize = 9.75;
    const auto put = [&](const char* name, double left, double top, const QString& text, const ReportFontSpec& font,
                         int align = Qt::AlignLeft | Qt::AlignVCenter) -> ReportItem& {
        // The label is as wide as its text in the given font. The floor of 1 mm keeps a real
        // rectangle for a field that was left empty.
        const double w = std::max(ReportTextWidthMm(text, font), 1.0);
        return band.add(ReportItem::MakeLabel(QString::fromLatin1(name), QRectF(left, top, w, ReportLineHeightMm(font)), text,
                                              font, align));
    };
    put("qrlbTitle", 42.9, 0.8, f.hospital + f.typeName + QStringLiteral("使用核销情况"), f16, Qt::AlignCenter);
    put("qrlbNY", 3.4, 10.8, f.year.trimmed() + QStringLiteral("年") + f.month.trimmed() + QStringLiteral("月"), f14);
    put("qrlbGC", 32.0, 10.8, f.books.trimmed(), f14);
    put("qrlbDC", 51.3, 10.8, f.book.trimmed(), f14);
    put("qrlbTZR", 84.4, 10.6, f.filler, f14);
    put("qrlbQSH", 32.3, 20.6, f.first, f14);
    put("qrlbZZH", 65.9, 20.6, f.last, f14);
    put("qrlbSYS", 22.5, 30.2, f.used, f14);
    put("qrlbSYJE", 62.2, 30.2, f.amount, f14);
    put("qrlbZFS", 22.2, 40.5, f.voided, f14);
    // Takes one voided serial to a line in a box of fixed size, 26.5 by 24.1 mm. Its lower edge is
    // at 64.8 mm, inside the band's 77.5.
    ReportItem box = ReportItem::MakeLabel(QStringLiteral("qrrtZFS"), QRectF(62.2, 40.7, 26.5, 24.1),
                                           f.voidedSerials.join(u'\n'), arial, Qt::AlignLeft | Qt::AlignTop);
    box.wordWrap = true;
    band.add(box);
    return form;
}

}  // namespace ReceiptReports

// =============================================================================================
// 门诊票据使用情况日报表

namespace {
QList<TReportColumn> dailyUseColumns(const QString& prefixTitle, bool footers) {
    // Serves two grids: the window's own, with footers, and the list print's hidden one, without.
    // The summed columns stand in the order GHKS04, 05, 08, 09, 06, 07, and footerSums supplies
    // its values in that same order.
    const auto sum = footers ? TColumnFooter::fvSum : TColumnFooter::fvNone;
    return {{QStringLiteral("GHRQ00"), QStringLiteral("票据类型"), 90, {}, true,
             footers ? TColumnFooter::fvStaticText : TColumnFooter::fvNone, footers ? QStringLiteral("合  计") : QString()},
            {QStringLiteral("PJQZMC"), prefixTitle, 60},
            {QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 70},
            {QStringLiteral("GHKS02"), QStringLiteral("票据起始号"), 90},
            {QStringLiteral("GHKS11"), QStringLiteral("起始时间"), 140},
            {QStringLiteral("GHKS03"), QStringLiteral("票据终止号"), 90},
            {QStringLiteral("GHKS12"), QStringLiteral("终止时间"), 140},
            {QStringLiteral("GHKS04"), QStringLiteral("票据张数"), 64, QStringLiteral("G"), true, sum},
            {QStringLiteral("GHKS05"), QStringLiteral("票据金额"), 80, kReceiptMoney, true, sum},
            {QStringLiteral("GHKS08"), QStringLiteral("有效票据张数"), 76, QStringLiteral("G"), true, sum},
            {QStringLiteral("GHKS09"), QStringLiteral("有效票据金额"), 86, kReceiptMoney, true, sum},
            {QStringLiteral("GHKS06"), QStringLiteral("作废张数"), 64, QStringLiteral("G"), true, sum},
            {QStringLiteral("GHKS07"), QStringLiteral("作废金额"), 80, kReceiptMoney, true, sum},
            {QStringLiteral("GHKS01"), QString(), 0, {}, false},
            {QStringLiteral("GHKS10"), QString(), 0, {}, false},
            {QStringLiteral("GHKS99"), QString(), 0, {}, false}};
}
}  // namespace

TReportSpec dailyUseSpec(TfrmZYSF_ZYPJQK_RBB000* self) {
    // Runs in the constructor's initialiser list, before the members of `self` exist. The
    // callbacks may keep the pointer and use it when a query or print runs, but nothing here may
    // touch a member directly.
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_ZYPJQK_RBB000");
    s.caption = QStringLiteral("门诊票据使用情况日报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期");
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("分院简称");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("收费员");
    s.writesResults = true;  // the batch stays for the detail; the purge removes old batches
    s.columns = dailyUseColumns(QStringLiteral("票据前缀"), true);
    // Runs the procedure first and returns the list to open afterwards in the same run. It also
    // leaves batch_, list_ and totals_ in the window for the footer and the detail dialog.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        const QString type = self->edPJLXMC->currentText().trimmed();
        // every value by its name: the declared order puts the to date before the from time
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_PJSYQK_RBB000"), p);
        // An unset filter is not sent as null: a cashier who was not picked goes out as 0 and a
        // blank type as "0".
        proc.In(QStringLiteral("AS_PJQS00"), self->UMEdtQspjh->text())
            .In(QStringLiteral("AS_PJZZ00"), self->UMEdtZzpjh->text())
            .In(QStringLiteral("AD_SFY000"), pickedStaff(w.picker))
            .In(QStringLiteral("AS_PJLXMC"), type.isEmpty() ? QStringLiteral("0") : type)
            .In(QStringLiteral("AS_YYID00"), w.BranchValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        // Executed on the run's own query, so the list that follows reads the batch on the session
        // that wrote it.
        dm().ExecProcIn(q, proc);
        // Kept in the window because the detail dialog asks for single papers by this id after the
        // run has ended.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        const QString parameter = GetCS(QStringLiteral("SF_SFTXXTWSYFP"), QStringLiteral("N"));
        const QString message = proc.YHMSG0().trimmed();
        // A non-empty message means failure, apart from the tolerated "nothing found". Returning
        // nullopt after Fail ends the query without a list.
        if (!message.isEmpty() && !ReceiptReports::DailyUseMessagePasses(message, parameter)) {
            w.Fail(QStringLiteral("门诊票据使用情况统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // List and totals are built here from one batch, one flag and one period, so editing the
        // filters after the run cannot pull the footer away from the rows shown.
        self->list_ = ReceiptReports::DailyUseList(self->batch_, parameter.trimmed() == u"Y", p.fromDate, p.toDate);
        self->totals_ = ReceiptReports::DailyUseTotals(self->batch_, parameter.trimmed() == u"Y", p.fromDate, p.toDate);
        return self->list_;
    };
    // Uses totals_ from the run and so depends on listInRun having completed first. The order of
    // the names is that of the summed columns in the grid.
    s.footerSums = [self](ReportWindow&, DbQuery& q) {
        return sumsOf(q, self->totals_, {QStringLiteral("GHKS04"), QStringLiteral("GHKS05"), QStringLiteral("GHKS08"),
                                       QStringLiteral("GHKS09"), QStringLiteral("GHKS06"), QStringLiteral("GHKS07")});
    };
    s.ownListPrint = [self](ReportWindow& w) {
        // Prints the hidden DBGrid1 rather than the visible grid. Both show qryResult, but DBGrid1
        // has the prefix title of the printed form and no footer.
        previewList(self->DBGrid1, w.BranchPrefix() + QStringLiteral("门诊票据使用情况报表"),
                    QStringLiteral("统计时间:") + w.Period().Text(), true);
    };
    s.specialTitle = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊票据使用情况报表"); };
    return s;
}

TfrmZYSF_ZYPJQK_RBB000::TfrmZYSF_ZYPJQK_RBB000(QMdiArea* area) : ReportWindow(dailyUseSpec(this), area) {
    // Makes the employee number available in the picked row, as staffLookup does for the other
    // windows; without it pickedStaff sees too few values and answers 0 for every cashier.
    picker->QueryOption().AddField(QStringLiteral("YGBH00"), QString(), 0, false);
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    UMEdtQspjh = lineEdit(this, "UMEdtQspjh");
    UMEdtZzpjh = lineEdit(this, "UMEdtZzpjh");
    ExtraRow()->addWidget(new QLabel(QStringLiteral("票据类型"), this));
    ExtraRow()->addWidget(edPJLXMC);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("票据段"), this));
    ExtraRow()->addWidget(UMEdtQspjh);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("至"), this));
    ExtraRow()->addWidget(UMEdtZzpjh);
    ExtraRow()->addStretch();
    // This report also offers type 11, which the recovery, book and void log windows leave out.
    fillTypeNames(edPJLXMC, QStringLiteral("0, 1, 2, 7, 11"), true);
    // the list print's columns: the same, the prefix titled as the printed form has it
    DBGrid1 = makeGrid(this, "DBGrid1", qryResult, dailyUseColumns(QStringLiteral("前缀名称"), false));
    DBGrid1->setToolTip(QStringLiteral("双击显示明细"));
    DBGrid1->hide();
    // Removes the base window's handler for this button. If it stayed connected, a click would
    // start the query past the serial check and then a second time through BtnQueryClick.
    BtnQuery->disconnect(this);
    connect(BtnQuery, &QPushButton::clicked, this, &TfrmZYSF_ZYPJQK_RBB000::BtnQueryClick);
    connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmZYSF_ZYPJQK_RBB000::OpenDetail);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TfrmZYSF_ZYPJQK_RBB000::OpenDetail);
}

void TfrmZYSF_ZYPJQK_RBB000::BtnQueryClick() {
    // The old result is closed before the checks, so a refused range leaves an empty grid and not
    // rows that belong to other filters.
    CloseResult();
    // as typed: a blank typed counts as a serial
    if (!UMEdtZzpjh->text().isEmpty() && UMEdtQspjh->text().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("终止号不为空，起始号不能为空！"), IconWarning);
        return;
    }
    if (!UMEdtQspjh->text().isEmpty() && UMEdtZzpjh->text().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("起始号不为空，终止号不能为空！"), IconWarning);
        return;
    }
    // Reached with both serials given or both blank. Blank ones go to the procedure as empty
    // texts.
    RunQuery();
}

void TfrmZYSF_ZYPJQK_RBB000::OpenDetail() {
    if (!qryResult->Active() || qryResult->IsEmpty()) return;
    // The row is read from the visible grid whichever grid sent the signal. The dialog gets the
    // batch of the last run with this row's type name and employee number, the three values its
    // own query filters by.
    const int r = grid->Row();
    if (r < 0) return;
    auto* d = new TfrmZYSF_ZYPJQK_RBB0MX(this, batch_, cell(qryResult, r, "GHRQ00"), cell(qryResult, r, "GHKS01"));
    // The dialog is handed over here: it is run modally and deleted afterwards, so `d` must not be
    // used after this call.
    RunModalAndDelete(d);
}

// =============================================================================================
// 门诊票据使用情况日报表明细

TfrmZYSF_ZYPJQK_RBB0MX::TfrmZYSF_ZYPJQK_RBB0MX(QWidget* parent, qint64 batch, const QString& type, const QString& cashier)
    : QDialog(parent), batch_(batch), type_(type), cashier_(cashier) {
    setObjectName(QStringLiteral("frmZYSF_ZYPJQK_RBB0MX"));
    setWindowTitle(QStringLiteral("门诊票据使用情况日报表明细"));
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    // The position is the code: Load binds index - 1, which makes 正常 0 and 作废 1, while the blank
    // first item means both states. New items have to respect that order.
    ComboBox1->addItems({QString(), QStringLiteral("正常"), QStringLiteral("作废")});
    Button1 = button(this, "Button1", QStringLiteral("统计(&U)"));
    BtnPrint = button(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BtnTSDY = button(this, "BtnTSDY", QStringLiteral("特殊打印(&T)"));
    BtnExit = button(this, "BtnExit", QStringLiteral("退出(&X)"));
    qryDetail = new TGridQuery(this);
    DBGrid1 = makeGrid(this, "DBGrid1", qryDetail,
                       {{QStringLiteral("GHRQ00"), QStringLiteral("票据类型"), 90},
                        {QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 70},
                        {QStringLiteral("BEIZH1"), QStringLiteral("票据号"), 100},
                        {QStringLiteral("GHKS05"), QStringLiteral("票据金额"), 80, kReceiptMoney},
                        {QStringLiteral("BEIZH2"), QStringLiteral("票据状态"), 60}});
    filter = new TDbGridFilter(this);
    filter->setDbgrid(DBGrid1);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择票据"), this));
    top->addWidget(ComboBox1);
    for (QPushButton* b : {Button1, BtnPrint, BtnTSDY, BtnExit}) top->addWidget(b);
    top->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid1, 1);
    resize(640, 480);
    connect(Button1, &QPushButton::clicked, this, &TfrmZYSF_ZYPJQK_RBB0MX::Load);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmZYSF_ZYPJQK_RBB0MX::BtnPrintClick);
    connect(BtnTSDY, &QPushButton::clicked, this, &TfrmZYSF_ZYPJQK_RBB0MX::BtnTSDYClick);
    connect(BtnExit, &QPushButton::clicked, this, [this] {
        filter->ClearFilter();
        reject();
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });
}

void TfrmZYSF_ZYPJQK_RBB0MX::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A show event can come again, for instance when the window is hidden and shown, so the query
    // runs for the first one only; later loads come from the button.
    if (!shown_) {
        shown_ = true;
        Load();
    }
}

void TfrmZYSF_ZYPJQK_RBB0MX::Load() {
    // The filter is taken off first, since it was chosen for the rows about to be replaced.
    filter->ClearFilter();
    TReportSql s;
    // Used twice below, for the papers and for the total line. Both halves name the same
    // parameters, so one set of binds serves them, and the total follows the chosen state.
    QString where = QStringLiteral(" where A.ID0000 = :id and A.GHRQ00 = :type and A.GHKS01 = cast(:sfy as numeric)");
    s.binds.append({QStringLiteral("id"), batch_});
    s.binds.append({QStringLiteral("type"), type_});
    // A blank employee number is searched as 0; the cast to numeric in the condition would fail on
    // an empty text.
    s.binds.append({QStringLiteral("sfy"), cashier_.trimmed().isEmpty() ? QStringLiteral("0") : cashier_.trimmed()});
    if (!ComboBox1->currentText().trimmed().isEmpty()) {
        where += QStringLiteral(" and trim(A.BEIZH2) = :state");
        s.binds.append({QStringLiteral("state"), QString::number(ComboBox1->currentIndex() - 1)});
    }
    // K0 puts the papers (0) before the total line (1). K1 pads the serials to 30 characters so
    // that 98 comes before 100. In the total line the count stands in the serial column, which is
    // why it is turned into text. The outer select drops the sort keys again.
    s.sql = QStringLiteral("select GHRQ00, ZWXM00, BEIZH1, GHKS05, BEIZH2 from ("
                           "select A.GHRQ00, Y.ZWXM00, trim(A.BEIZH1) as BEIZH1, A.GHKS05,"
                           " case when trim(A.BEIZH2) = '1' then '作废' else '正常' end as BEIZH2,"
                           " 0 as K0, lpad(trim(A.BEIZH1), 30) as K1, A.BEIZH2 as K2, A.GHKS01 as K3"
                           " from BM_GHKSTJ A left join BM_YGBM00 Y on Y.YGBH00 = A.GHKS01") +
            where +
            QStringLiteral(" union all select '合  计', '', count(*)::text, coalesce(sum(A.GHKS05), 0), '', 1, '', '', 0"
                           " from BM_GHKSTJ A") +
            where + QStringLiteral(") x order by K0, K1, K2, GHRQ00, K3");
    try {
        // Asks for the primary report connection, the one on which the daily report wrote this
        // batch.
        openOnReport(*qryDetail, s, true);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("门诊票据使用情况明细查询失败!"), err.message());
    }
}

void TfrmZYSF_ZYPJQK_RBB0MX::BtnPrintClick() {
    previewList(DBGrid1, receiptHospital() + QStringLiteral("门诊票据使用情况报表"), QString(), true);
}

void TfrmZYSF_ZYPJQK_RBB0MX::BtnTSDYClick() {
    PrintGrid(DBGrid1, receiptHospital() + QStringLiteral("门诊票据使用情况明细报表"), QString(), ReportWindow::SignOffLine(), QString());
}

// =============================================================================================
// 门诊收费票据使用核销情况

TfrmMZSF_MZPJSYHXQK::TfrmMZSF_MZPJSYHXQK(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_MZPJSYHXQK"));
    setWindowTitle(QStringLiteral("门诊收费票据使用核销情况"));
    setKeyPreview(true);
    ECbBox = Named(new TExpandComboBox(this), "ECbBox");
    edYear = lineEdit(this, "edYear");
    edYue = lineEdit(this, "edYue");
    Edit3 = lineEdit(this, "Edit3");
    Edit4 = lineEdit(this, "Edit4");
    edTZR = lineEdit(this, "edTZR");
    edTZR->setReadOnly(true);
    edPJQZMC = lineEdit(this, "edPJQZMC");
    // Letters are allowed here, so a range may take the (length, text) form of
    // SerialRange::Condition; the windows that accept digits only stay with the numeric form.
    edQSPJH = lineEdit(this, "edQSPJH", "[0-9A-Za-z]*");
    edZZPJH = lineEdit(this, "edZZPJH", "[0-9A-Za-z]*");
    edPJSYS = lineEdit(this, "edPJSYS");
    edPJSYJE = lineEdit(this, "edPJSYJE");
    edPJZFS = lineEdit(this, "edPJZFS");
    for (QLineEdit* e : {edPJSYS, edPJSYJE, edPJZFS}) e->setReadOnly(true);
    mPJZFHM = Named(new QPlainTextEdit(this), "mPJZFHM");
    mPJZFHM->setReadOnly(true);
    btnOK = button(this, "btnOK", QStringLiteral("查询(&Q)"));
    BtnPrint = button(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BtnCancel = button(this, "BtnCancel", QStringLiteral("退出(&X)"));
    auto* g = new QGridLayout;
    int row = 0;
    // Places label and widget in alternating columns of one grid row, so the lines align with each
    // other. `row` is shared and moves on after each call, which makes the order of the calls the
    // order on screen.
    const auto line = [&](std::initializer_list<std::pair<const char*, QWidget*>> cells) {
        int col = 0;
        for (const auto& [label, w] : cells) {
            g->addWidget(new QLabel(QString::fromUtf8(label), this), row, col++);
            g->addWidget(w, row, col++);
        }
        ++row;
    };
    line({{"票据类型", ECbBox}});
    // `line` takes label and widget in pairs; the bare QWidget only fills the place after the
    // closing label 月.
    line({{"", edYear}, {"年", edYue}, {"月", new QWidget(this)}});
    line({{"共", Edit3}, {"册     第", Edit4}, {"册  填制人", edTZR}});
    line({{"票据前缀", edPJQZMC}});
    line({{"收费票据起讫号", edQSPJH}, {"号  至", edZZPJH}});
    line({{"使  用", edPJSYS}, {"份  金  额", edPJSYJE}});
    line({{"作  废", edPJZFS}, {"份  号  码", mPJZFHM}});
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOK, BtnPrint, BtnCancel}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(buttons);
    v->addStretch();
    // a print before any count would put empty figures onto the form
    BtnPrint->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_MZPJSYHXQK::btnOKClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_MZPJSYHXQK::BtnPrintClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    // The figures on screen belong to the serials they were counted for. Once one of those
    // changes, printing is locked until the next count.
    for (QLineEdit* e : {edQSPJH, edZZPJH})
        connect(e, &QLineEdit::textChanged, this, [this] { BtnPrint->setEnabled(false); });
    connect(ECbBox, &QComboBox::currentIndexChanged, this, [this] {
        // Serials belong to a type, so they are cleared with it. The lock is set here as well
        // because clearing an edit that is already empty sends no textChanged.
        BtnPrint->setEnabled(false);
        edQSPJH->clear();
        edZZPJH->clear();
    });
}

void TfrmMZSF_MZPJSYHXQK::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        {
            // Filling the box changes its current index, and without the blocker that would run
            // the type-change handler during setup.
            const QSignalBlocker b(ECbBox);
            fillCodes(ECbBox, QStringLiteral("select plmc00, plbh00 from bm_pjlxb0 where plbh00 in (1, 7) order by plbh00"));
        }
        edTZR->setText(LoginSession.OperatorName);
        // Read once, at the first show; a changed parameter takes effect when the window is opened
        // anew.
        ReadGeometry();
        edYear->setFocus();
    }
    TfrmOperateModel::showEvent(e);
}

void TfrmMZSF_MZPJSYHXQK::ReadGeometry() {
    // Starts from the form's own measures, so a parameter that is absent or a read that fails
    // leaves usable values behind.
    geometry_ = {};
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select name00, value0 from xt_xtcs00 where name00 in ('SF_PJHXTOPLEFT', 'SF_PJHXWIDTHHEIGH')"));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                // The two parameters differ in the meaning of their parts: "5,10" is top 5 and
                // left 10 under SF_PJHXTOPLEFT, while the other one gives width first and length
                // second. Margins may be 0, so they are taken over as they are.
                const auto [a, b] = ReceiptReports::SheetGeometry::Split(q.Field(1).AsString());
                if (q.Field(0).AsString().trimmed() == u"SF_PJHXTOPLEFT") {
                    geometry_.top = a;
                    geometry_.left = b;
                } else {
                    // a page of no size prints nothing: such a part keeps the form's own
                    if (a > 0) geometry_.width = a;
                    if (b > 0) geometry_.length = b;
                }
            }
            q.Close();
        });
    } catch (const EDatabaseError&) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("参数设置错误，请与管理员联系!"), IconError);
    }
}

void TfrmMZSF_MZPJSYHXQK::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base class handles the key first and may already have consumed it, which is why `key` is
    // tested only after the call.
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if (!IsEnterKey(key)) return;
    // Enter moves along these pairs. The prefix edit is not part of the chain: the volume number
    // leads straight to the first serial, and the last serial leads to the query button.
    const std::pair<QWidget*, QWidget*> chain[] = {{edYear, edYue}, {edYue, Edit3}, {Edit3, Edit4},
                                                   {Edit4, edQSPJH}, {edQSPJH, edZZPJH}, {edZZPJH, btnOK}};
    for (const auto& [from, to] : chain)
        if (sender == from) {
            to->setFocus();
            // Zero marks the key as used, so it has no further effect in the control that has just
            // lost the focus.
            key = 0;
            return;
        }
    EnterOnButton(sender, key);
}

void TfrmMZSF_MZPJSYHXQK::btnOKClick() {
    const QString first = edQSPJH->text().trimmed(), last = edZZPJH->text().trimmed();
    if (first.isEmpty() || last.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("错误！"), QStringLiteral("请输入票据起讫号!"), IconError);
        (first.isEmpty() ? edQSPJH : edZZPJH)->setFocus();
        return;
    }
    // the book's papers of the range, the serials as numbers (digits) or as (length, text)
    DbBinds b;
    b.append({QStringLiteral("type"), ECbBox->CurrentValue().toInt()});
    // The common part of both statements below, so used and voided papers are taken from the same
    // type, range and prefix. Its binds are collected once in `b` and supplied to each statement.
    QString where = QStringLiteral(" from sf_pjsyqk A join bm_pjlyqk B on B.pjlyid = A.pjlyid where A.plbh00 = :type") +
                    ReceiptReports::SerialRange{first, last}.Condition(QStringLiteral("A.pjxh00"), b);
    if (!edPJQZMC->text().trimmed().isEmpty()) {
        where += QStringLiteral(" and trim(B.PJQZMC) = :prefix");
        b.append({QStringLiteral("prefix"), edPJQZMC->text().trimmed()});
    }
    // The first statement groups, so it returns no row when nothing matches; these texts then
    // stand as the result.
    QString used = QStringLiteral("0"), amount = QStringLiteral("0");
    QStringList voids;
    dm().RunReport([&](DbQuery& q) {
        // Counts papers that are in state '0' and printed. The type is fixed by the condition, so
        // the group by yields one group at most.
        q.SetSql(QStringLiteral("select count(*), sum(SF_PJ_PJJE00(A))") + where +
                 QStringLiteral(" and A.pjzt00 = '0' and A.sfdy00 = 'Y' group by A.plbh00"));
        for (const auto& x : b) q.Bind(x.first, x.second);
        q.Open();
        if (!q.IsEmpty()) {
            used = q.Field(0).AsString();
            amount = q.Field(1).DisplayText();  // as the server returns the sum: "2965.00"
        }
        q.Close();
        // Voided papers count when they were printed, or when they carry the entry 票据作废 without
        // having been printed. Sorting by length and then text puts 98 before 100. The number of
        // voids is the size of this list, so figure and serials agree.
        q.SetSql(QStringLiteral("select trim(A.pjxh00)") + where +
                 QStringLiteral(" and A.pjzt00 = '1' and (A.sfdy00 = 'Y' or A.xm0000 = '票据作废')"
                                " order by length(trim(A.pjxh00)), trim(A.pjxh00)"));
        for (const auto& x : b) q.Bind(x.first, x.second);
        q.Open();
        for (; !q.Eof(); q.Next()) voids << q.Field(0).AsString();
        q.Close();
    });
    // The fields are written only after both statements have succeeded, so a database error leaves
    // the earlier figures standing.
    edPJSYS->setText(used);
    edPJSYJE->setText(amount);
    edPJZFS->setText(QString::number(voids.size()));
    mPJZFHM->setPlainText(voids.join(u'\n'));
    BtnPrint->setEnabled(true);
}

ReceiptReports::SheetFields TfrmMZSF_MZPJSYHXQK::Fields() const {
    // The sheet takes the count from the widgets, so it prints exactly what is on screen. The
    // print button's lock is what ties those figures to the serials.
    ReceiptReports::SheetFields f;
    f.hospital = LoginSession.HospitalName;
    f.typeName = ECbBox->currentText();
    f.year = edYear->text();
    f.month = edYue->text();
    f.books = Edit3->text();
    f.book = Edit4->text();
    f.filler = LoginSession.OperatorName;
    f.first = edQSPJH->text();
    f.last = edZZPJH->text();
    f.used = edPJSYS->text();
    f.amount = edPJSYJE->text();
    f.voided = edPJZFS->text();
    const QString memo = mPJZFHM->toPlainText();
    // Splitting an empty text gives a list with one empty entry, not an empty list, hence the
    // separate case for no voided serials.
    f.voidedSerials = memo.isEmpty() ? QStringList() : memo.split(u'\n');
    return f;
}

void TfrmMZSF_MZPJSYHXQK::BtnPrintClick() {
    try {
        std::unique_ptr<ReportForm> sheet = ReceiptReports::MakeWriteOffSheet(geometry_, Fields());
        PreviewReport(*sheet, QStringLiteral("9"));
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
}

// =============================================================================================
// 门诊票据使用情况查询

TFrmMZSF_PJSYQKCX::TFrmMZSF_PJSYQKCX(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_PJSYQKCX"));
    setWindowTitle(QStringLiteral("门诊票据使用情况查询"));
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    edPJLXMC->setEditable(true);
    Edit1 = lineEdit(this, "Edit1", "[0-9]*");
    Edit2 = lineEdit(this, "Edit2", "[0-9]*");
    edCZY000 = staffLookup(this, "edCZY000", QStringLiteral("VW_SF_YGBM00"));
    BtnQuery = button(this, "BtnQuery", QStringLiteral("查询(&U)"));
    BtnPrint = button(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BtnExit = button(this, "BtnExit", QStringLiteral("退出(&X)"));
    qryBooks = new TGridQuery(this);
    DBGrid1 = makeGrid(this, "DBGrid1", qryBooks,
                       {{QStringLiteral("PJLYID"), QString(), 0, {}, false},
                        {QStringLiteral("PJLXMC"), QStringLiteral("票据类型名称"), 90},
                        {QStringLiteral("PJQSH0"), QStringLiteral("票据起始号"), 90},
                        {QStringLiteral("PJZZH0"), QStringLiteral("票据终止号"), 90},
                        {QStringLiteral("PJFFRQ"), QStringLiteral("启用日期"), 70},
                        {QStringLiteral("PJTZRQ"), QStringLiteral("停用日期"), 70},
                        {QStringLiteral("PJJE00"), QStringLiteral("票据段对应金额"), 100, kReceiptMoney},
                        {QStringLiteral("ZFPJS0"), QStringLiteral("作废张数"), 64},
                        {QStringLiteral("ZFPJJE"), QStringLiteral("作废金额"), 80, kReceiptMoney},
                        {QStringLiteral("ZFJE00"), QStringLiteral("自付现金"), 80, kReceiptMoney},
                        {QStringLiteral("ZWXM00"), QStringLiteral("票据使用人"), 70},
                        {QStringLiteral("PJSYR0"), QString(), 0, {}, false}});
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    QHBoxLayout* top = filterRow(this, {{"发票类型", edPJLXMC}, {"票据起始号", Edit1}, {"票据终止号", Edit2}, {"领 用 人", edCZY000}},
                                 {BtnQuery, BtnPrint, BtnExit});
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid1, 1);
    v->addWidget(StatusBar1);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("作废详细信息"), this, &TFrmMZSF_PJSYQKCX::N1Click);
        menu.exec(DBGrid1->viewport()->mapToGlobal(at));
    });
    connect(BtnQuery, &QPushButton::clicked, this, &TFrmMZSF_PJSYQKCX::BtnQueryClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmMZSF_PJSYQKCX::BtnPrintClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(DBGrid1, &QAbstractItemView::clicked, this, &TFrmMZSF_PJSYQKCX::DBGrid1CellClick);
}

void TFrmMZSF_PJSYQKCX::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        fillTypeNames(edPJLXMC, QStringLiteral("0, 1, 2, 7"), true);
        edCZY000->TakeOperatorDefaults(30);
        // Column 9 is ZFJE00, counted from 0 with the hidden PJLYID included. Inserting a column
        // before it means changing this number.
        DBGrid1->Columns(9)->SetVisible(CashLine());
    }
    TfrmOperateModel::showEvent(e);
}

bool TFrmMZSF_PJSYQKCX::CashLine() const {
    const QString id = LoginSession.HospitalId.trimmed();
    // The id must be equal to an entry of the list as a whole. An empty login id is ruled out
    // first, so a blank entry cannot switch the cash line on.
    return !id.isEmpty() && ReceiptQueryCashLineSite.contains(id);
}

void TFrmMZSF_PJSYQKCX::BtnQueryClick() {
    StatusBar1->clearMessage();
    const QString first = Edit1->text().trimmed(), last = Edit2->text().trimmed();
    // A range needs both ends or neither. One end alone is refused here, so the statement below
    // gets a complete range or no range condition.
    if (!first.isEmpty() && last.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("票据终止号不能为空"), IconQuestion);
        return;
    }
    if (first.isEmpty() && !last.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("票据起始号不能为空"), IconQuestion);
        return;
    }
    TReportSql s;
    // "where true" lets each optional filter start with " and ", whichever of them is the first to
    // apply.
    QString where = QStringLiteral(" where true");
    if (!edPJLXMC->currentText().trimmed().isEmpty()) {
        where += QStringLiteral(" and trim(T.PLMC00) = :type");
        s.binds.append({QStringLiteral("type"), edPJLXMC->currentText().trimmed()});
    }
    if (!edCZY000->text().trimmed().isEmpty()) {
        // a name typed and not picked is no holder: no book
        where += QStringLiteral(" and K.PJSYR0 = :holder");
        // An employee number of 0 is bound when the name was typed only, so the grid stays empty
        // instead of showing everybody's books.
        s.binds.append({QStringLiteral("holder"), pickedStaff(edCZY000)});
    }
    where += ReceiptReports::SerialRange{first, last}.Condition(QStringLiteral("P.PJXH00"), s.binds);
    // voided is PJZT00 '1', amounts the paper amount; each settlement's self-paid cash once per paper
    s.sql = QStringLiteral(
                "select K.PJLYID, T.PLMC00 as PJLXMC, K.PJQSH0, K.PJZZH0, K.PJFFRQ, K.PJTZRQ, K.PJSYR0, Y.ZWXM00,"
                " coalesce(sum(SF_PJ_PJJE00(P)), 0) as PJJE00, count(*) filter (where P.PJZT00 = '1') as ZFPJS0,"
                " coalesce(sum(SF_PJ_PJJE00(P)) filter (where P.PJZT00 = '1'), 0) as ZFPJJE,"
                " coalesce(sum(J.ZFJE00), 0) as ZFJE00"
                " from BM_PJLYQK K join SF_PJSYQK P on P.PJLYID = K.PJLYID"
                " join BM_YGBM00 Y on Y.YGBH00 = K.PJSYR0"
                " left join BM_PJLXB0 T on T.PLBH00 = K.PJLXBM"
                " left join lateral (select sum(j.ZFJE00) as ZFJE00 from SF_JZB000 j where j.PJH000 = P.PJH000) J on true") +
            where +
            QStringLiteral(" group by K.PJLYID, T.PLMC00, K.PJQSH0, K.PJZZH0, K.PJFFRQ, K.PJTZRQ, K.PJSYR0, Y.ZWXM00"
                           " order by K.PJLYID");
    try {
        // The statement starts from the books but joins their papers, so a book without papers is
        // not listed. With a range given, the amounts cover only the papers inside it, while the
        // start and end serials shown remain those of the whole book.
        openOnReport(*qryBooks, s);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("门诊票据使用情况查询失败!"), err.message());
        return;
    }
    // Column 0 is the hidden book id, so the first visible column takes the cursor. A current row
    // is needed for the cash line that follows and for the void details.
    if (!qryBooks->IsEmpty()) DBGrid1->SetCurrentCell(0, 1);
    // Straight after a query the cash line is worked out by the holder of the first row; a later
    // click on a row changes it to that row's book.
    if (CashLine() && !first.isEmpty() && !last.isEmpty() && DBGrid1->Row() >= 0 &&
        !cell(qryBooks, DBGrid1->Row(), "PJLYID").trimmed().isEmpty())
        StatusBar1->showMessage(QStringLiteral("现金金额(不含作废现金金额): ") + CashSum(false) + QStringLiteral("元"));
}

QString TFrmMZSF_PJSYQKCX::CashSum(bool ofBook) {
    // Two ways to the same figure. With `ofBook` it adds the cash payments linked to papers of the
    // current row's book; otherwise it adds the payments the row's holder took between the first
    // and last print moment of the range. Both need a current row and a complete range, which the
    // two callers test beforehand.
    const int r = DBGrid1->Row();
    DbBinds b;
    const ReceiptReports::SerialRange range{Edit1->text().trimmed(), Edit2->text().trimmed()};
    QString sql;
    if (ofBook) {
        b.append({QStringLiteral("book"), cell(qryBooks, r, "PJLYID")});
        // The payment table keeps the paper number as text, hence the cast of P.PJH000 on the
        // join.
        sql = QStringLiteral("select coalesce(sum(F.JFJE00), 0) from SF_PJSYQK P join SF_BRJFB0 F on F.PJH000 = P.PJH000::varchar"
                             " where P.PJLYID = cast(:book as numeric) and F.ZFFS00 = 1 and P.PLBH00 = 1") +
              range.Condition(QStringLiteral("P.PJXH00"), b);
    } else {
        DbBinds r1;
        // The range is applied twice under different aliases, to the invoices that define the time
        // span and to the papers of the payments. The prefix "r" keeps the bind names apart.
        const QString inRange = range.Condition(QStringLiteral("I.PJXH00"), r1, QStringLiteral("r"));
        // Used below as an alternative and not as a further condition: mid(4) cuts off the leading
        // " and" and " or (" takes its place. Condition must therefore keep opening with exactly
        // that text, and the range must not be empty.
        const QString paperInRange = range.Condition(QStringLiteral("P.PJXH00"), b);
        for (const auto& x : r1) b.append(x);
        // The payments of this holder count if they have no paper, a paper without a serial, or
        // one whose serial lies in the range; papers that are not in state '0' are left out. Date
        // and time are joined to one text for the limits, so a span across midnight compares
        // correctly: 23:59 of one day lies before 00:01 of the next.
        b.append({QStringLiteral("holder"), cell(qryBooks, r, "PJSYR0")});
        // the print days of the range's invoices, of any holder, bound the cash payments of the holder
        sql = QStringLiteral("with span as (select min(I.DYRQ00) as d1, max(I.DYRQ00) as d2, min(I.DYRQ00 || I.DYSJ00) as t1,"
                             " max(I.DYRQ00 || I.DYSJ00) as t2 from SF_PJSYQK I where I.PLBH00 = 1") +
              inRange +
              QStringLiteral(") select coalesce(sum(F.JFJE00), 0) from span, SF_BRJFB0 F left join SF_PJSYQK P on P.PJH000::varchar = F.PJH000"
                             " where F.ZFFS00 = 1 and F.JFJE00 <> 0 and coalesce(P.PJZT00, '0') = '0'"
                             " and F.JFRQ00 between span.d1 and span.d2 and F.JFRQ00 || F.JFSJ00 between span.t1 and span.t2"
                             " and F.JFCZY0 = cast(:holder as numeric) and (P.PJH000 is null or nullif(trim(P.PJXH00), '') is null") +
              paperInRange.mid(4).prepend(QStringLiteral(" or (")) + QStringLiteral("))");
    }
    // Stays "0" when the read fails; the user has seen the error box by then, and the status line
    // shows 0.
    QString sum = QStringLiteral("0");
    try {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(sql);
            for (const auto& x : b) q.Bind(x.first, x.second);
            q.Open();
            sum = Money::parse(q.Field(0).AsString()).toString(2);
            q.Close();
        });
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("现金金额查询失败!"), err.message());
    }
    return sum;
}

void TFrmMZSF_PJSYQKCX::DBGrid1CellClick() {
    const QString first = Edit1->text().trimmed(), last = Edit2->text().trimmed();
    // The same conditions as after a query, and a current row with a book id besides, since
    // CashSum reads that id.
    if (!CashLine() || first.isEmpty() || last.isEmpty() || cell(qryBooks, DBGrid1->Row(), "PJLYID").trimmed().isEmpty()) return;
    StatusBar1->showMessage(QStringLiteral("现金金额(不含作废现金金额): ") + CashSum(true) + QStringLiteral("元"));
}

void TFrmMZSF_PJSYQKCX::N1Click() {
    const int r = DBGrid1->Row();
    if (r < 0 || qryBooks->IsEmpty()) return;
    // The dialog gets the book's own first and last serial, not the range typed above, so it can
    // list voided papers that the current figures leave out.
    auto* d = new TfrmPJSYQKZFMX(this, cell(qryBooks, r, "PJLXMC").trimmed(), cell(qryBooks, r, "PJQSH0").trimmed(),
                                 cell(qryBooks, r, "PJZZH0").trimmed());
    RunModalAndDelete(d);
}

void TFrmMZSF_PJSYQKCX::BtnPrintClick() {
    previewList(DBGrid1, receiptHospital() + QStringLiteral("门诊票据使用情况查询"),
                QStringLiteral("发票起始序号:") + Edit1->text() + QStringLiteral(" 至 ") + Edit2->text(), true);
}

// =============================================================================================
// 票据作废信息明细

TfrmPJSYQKZFMX::TfrmPJSYQKZFMX(QWidget* parent, const QString& type, const QString& first, const QString& last)
    : QDialog(parent), type_(type), first_(first), last_(last) {
    setObjectName(QStringLiteral("frmPJSYQKZFMX"));
    setWindowTitle(QStringLiteral("票据作废信息明细"));
    qryVoids = new TGridQuery(this);
    const QList<TReportColumn> columns = {{QStringLiteral("PLMC00"), QStringLiteral("票类名称"), 90},
                                          {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 100},
                                          {QStringLiteral("ZFJE00"), QStringLiteral("作废金额"), 80, kReceiptMoney, true, TColumnFooter::fvSum},
                                          {QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 70},
                                          {QStringLiteral("ZFMC00"), QStringLiteral("状态"), 50}};
    DBGrid1 = makeGrid(this, "DBGrid1", qryVoids, columns);
    footer = MakeFooterRow(this, static_cast<int>(columns.size()));
    // The columns are copied into the handler because the local list ends with the constructor.
    // sums_ is passed by address, so the footer shows what it holds when the signal comes.
    connect(qryVoids, &TGridQuery::DataChanged, this, [this, columns] { FillFooterRow(footer, DBGrid1, columns, &sums_); });
    Button1 = button(this, "Button1", QStringLiteral("打印(&P)"));
    btnExit = button(this, "btnExit", QStringLiteral("退出(&Q)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btnExit);
    auto* v = new QVBoxLayout(this);
    v->addWidget(DBGrid1, 1);
    v->addWidget(footer);
    v->addLayout(buttons);
    resize(560, 420);
    connect(Button1, &QPushButton::clicked, this, &TfrmPJSYQKZFMX::Button1Click);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPJSYQKZFMX::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        Load();
    }
}

void TfrmPJSYQKZFMX::Load() {
    TReportSql s;
    s.binds.append({QStringLiteral("type"), type_});
    // Appends its two values behind the type in the same bind list; the SQL text is put together
    // afterwards with the returned piece in the middle.
    const QString range = ReceiptReports::SerialRange{first_, last_}.Condition(QStringLiteral("P.PJXH00"), s.binds);
    // Selects by type name, voided state and serials, not by the book's id. The serial is trimmed
    // both in the select and in the group by, so papers whose serials differ only in padding
    // become one line with their amounts added.
    s.sql = QStringLiteral("select P.PLMC00, trim(P.PJXH00) as PJXH00, sum(SF_PJ_PJJE00(P)) as ZFJE00, Y.ZWXM00,"
                           " '作废' as ZFMC00 from SF_PJSYQK P join BM_YGBM00 Y on Y.YGBH00 = P.CZY000"
                           " where trim(P.PLMC00) = :type and P.PJZT00 = '1'") +
            range +
            QStringLiteral(" group by P.PLMC00, trim(P.PJXH00), Y.ZWXM00 order by length(trim(P.PJXH00)), trim(P.PJXH00)");
    try {
        // The statement is complete at this point, so the sum wraps the same text that filled the
        // grid and is taken in the same unit.
        openOnReport(*qryVoids, s, false, [&](DbQuery& q) { sums_ = sumsOf(q, s, {QStringLiteral("ZFJE00")}); });
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("票据作废信息查询失败!"), err.message());
    }
    // sums_ is filled only after the rows have been opened, so the footer is asked to redraw once
    // more here.
    emit qryVoids->DataChanged();
}

void TfrmPJSYQKZFMX::Button1Click() { previewList(DBGrid1, receiptHospital() + QStringLiteral("门诊票据作废明细"), QString(), false); }

// =============================================================================================
// 门诊票据领用查询

TFrmMZSF_MZPJLYCX::TFrmMZSF_MZPJLYCX(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_MZPJLYCX"));
    setWindowTitle(QStringLiteral("门诊票据领用查询"));
    edPJSYR0 = staffLookup(this, "edPJSYR0", QStringLiteral("VW_SF_SFY000"));
    edPJLXMC = Named(new TExpandComboBox(this), "edPJLXMC");
    edYYJC00 = Named(new TExpandComboBox(this), "edYYJC00");
    edPJZT00 = Named(new QComboBox(this), "edPJZT00");
    edPJZT00->setEditable(true);
    edPJZT00->addItems({QStringLiteral("所有"), QStringLiteral("已用"), QStringLiteral("在用"), QStringLiteral("未用")});
    UMEdtQspjh = lineEdit(this, "UMEdtQspjh", "[0-9]*");
    UMEdtZzpjh = lineEdit(this, "UMEdtZzpjh", "[0-9]*");
    BtnQuery = button(this, "BtnQuery", QStringLiteral("查询(&U)"));
    BtnPrint = button(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BtnExit = button(this, "BtnExit", QStringLiteral("退出(&X)"));
    qryBooks = new TGridQuery(this);
    DBGrid1 = makeGrid(this, "DBGrid1", qryBooks,
                       {{QStringLiteral("SLPJID"), QStringLiteral("申领单号"), 70},
                        {QStringLiteral("PJLXMC"), QStringLiteral("票据类别"), 90},
                        {QStringLiteral("PJQZMC"), QStringLiteral("票据前缀"), 60},
                        {QStringLiteral("PJQSH0"), QStringLiteral("起始号"), 90},
                        {QStringLiteral("PJZZH0"), QStringLiteral("终止号"), 90},
                        {QStringLiteral("PJDQH0"), QStringLiteral("当前号"), 90},
                        {QStringLiteral("PJFFRQ"), QStringLiteral("发放日期"), 70},
                        {QStringLiteral("PJTZRQ"), QStringLiteral("停止日期"), 70},
                        {QStringLiteral("SYRXM0"), QStringLiteral("领用人"), 70},
                        {QStringLiteral("CZYXM0"), QStringLiteral("保管员"), 70},
                        {QStringLiteral("SYBZ00"), QString(), 0, {}, false},
                        {QStringLiteral("PJZT00"), QStringLiteral("是否使用"), 60}});
    auto* g = new QGridLayout;
    const std::pair<const char*, QWidget*> cells[] = {{"领用人", edPJSYR0}, {"票据类型", edPJLXMC}, {"医院简称", edYYJC00},
                                                      {"状态", edPJZT00},   {"起始号", UMEdtQspjh},  {"终止号", UMEdtZzpjh}};
    int i = 0;
    for (const auto& [label, w] : cells) {
        // Three label and widget pairs go into a grid row. For the fifth pair i is 4, which gives
        // row 4 / 3 = 1 and columns (4 % 3) * 2 = 2 for the label and 3 for the widget.
        g->addWidget(new QLabel(QString::fromUtf8(label), this), i / 3, (i % 3) * 2);
        g->addWidget(w, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnQuery, BtnPrint, BtnExit}) buttons->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(g);
    top->addLayout(buttons);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid1, 1);
    // There is nothing to print until a query has returned at least one book.
    BtnPrint->setEnabled(false);
    connect(BtnQuery, &QPushButton::clicked, this, &TFrmMZSF_MZPJLYCX::BtnQueryClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmMZSF_MZPJLYCX::BtnPrintClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmMZSF_MZPJLYCX::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        edPJSYR0->TakeOperatorDefaults(30);
        // Puts the operator's own name into the filter, so the first query shows his books unless
        // he clears or changes it.
        edPJSYR0->setText(LoginSession.OperatorName);
        fillCodes(edPJLXMC, QStringLiteral("select PLMC00, PLBH00 from VW_BM_PJLXB0 where plbh00 in (0, 1, 2, 5, 7) order by PLMC00"),
                  QStringLiteral("-1"));
        fillBranches(edYYJC00, QStringLiteral("-1"));
        edPJZT00->setCurrentIndex(0);
    }
    TfrmOperateModel::showEvent(e);
}

void TFrmMZSF_MZPJLYCX::BtnQueryClick() {
    // A blank edit reads as 0. Both blank means no restriction, a last number alone means 0 up to
    // it, and a first number alone is refused below, because the missing end counts as 0 and lies
    // under it.
    const qint64 first = UMEdtQspjh->text().trimmed().toLongLong(), last = UMEdtZzpjh->text().trimmed().toLongLong();
    if (last < first) {
        ShowInfoBox(QStringLiteral("票据终止号不能小于起始号,请重新输入"));
        UMEdtZzpjh->setFocus();
        return;
    }
    TReportSql s;
    s.sql = QStringLiteral("select V.* from VW_BM_PJLYQK V join bm_ygbm00 Y on Y.ygbh00 = V.PJSYR0 where V.pjlxbm in (0, 1, 2, 5, 7)");
    const QString state = edPJZT00->currentText().trimmed();
    // The state is derived from two columns: 已用 has a stop date and flag N, 在用 has no stop date
    // and flag Y, 未用 has no stop date and flag N. The box is editable, and a text other than these
    // three, 所有 included, adds no condition.
    if (state == u"已用") s.sql += QStringLiteral(" and nullif(trim(V.PJTZRQ), '') is not null and V.SYBZ00 = 'N'");
    else if (state == u"在用") s.sql += QStringLiteral(" and nullif(trim(V.PJTZRQ), '') is null and V.SYBZ00 = 'Y'");
    else if (state == u"未用") s.sql += QStringLiteral(" and nullif(trim(V.PJTZRQ), '') is null and V.SYBZ00 = 'N'");
    // "-1" is the code given to "全 部" when the box was filled; the fixed list of types in the base
    // statement still applies then.
    if (edPJLXMC->CurrentValue() != u"-1") {
        s.sql += QStringLiteral(" and V.PJLXBM = cast(:type as integer)");
        s.binds.append({QStringLiteral("type"), edPJLXMC->CurrentValue()});
    }
    s.sql += branchCondition(QStringLiteral("V.PJSYR0"), edYYJC00->CurrentValue(), s.binds);
    if (!edPJSYR0->text().trimmed().isEmpty()) {
        // Filters by the name in the edit and not by an employee number, so a typed name works
        // without a pick here, and holders of the same name appear together.
        s.sql += QStringLiteral(" and trim(V.SYRXM0) = :holder");
        s.binds.append({QStringLiteral("holder"), edPJSYR0->text().trimmed()});
    }
    if (first != 0 || last != 0) {
        // The range is tested against the book's current number, not against its start and end. A
        // current number that is not made of digits becomes null in the case and drops out without
        // breaking the cast.
        s.sql += QStringLiteral(" and case when trim(V.PJDQH0) ~ '^[0-9]{1,30}$' then trim(V.PJDQH0)::numeric end between :n1 and :n2");
        s.binds.append({QStringLiteral("n1"), first});
        s.binds.append({QStringLiteral("n2"), last});
    }
    s.sql += QStringLiteral(" order by V.PJLXBM, V.PJFFRQ");
    try {
        openOnReport(*qryBooks, s);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("门诊票据领用查询失败!"), err.message());
        return;
    }
    if (!qryBooks->IsEmpty()) {
        DBGrid1->SetCurrentCell(0, 1);
        BtnPrint->setEnabled(true);
    }
}

void TFrmMZSF_MZPJLYCX::BtnPrintClick() {
    PrintGrid(DBGrid1, branchPrefix(edYYJC00) + QStringLiteral("门诊票据领用查询报表"),
              QStringLiteral("     票据类型:") + edPJLXMC->currentText().trimmed() + QStringLiteral("      领用人:") +
                  edPJSYR0->text().trimmed() + QStringLiteral("         状态:") + edPJZT00->currentText().trimmed(),
              ReportWindow::SignOffLine(), QString());
}

// =============================================================================================
// 票据作废操作日志查询

TFrmMZSF_PJZFCZCX::TFrmMZSF_PJZFCZCX(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_PJZFCZCX"));
    setWindowTitle(QStringLiteral("票据作废操作日志查询"));
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    edPJLXMC->setEditable(true);
    edtPJXH = lineEdit(this, "edtPJXH");
    edCZY000 = staffLookup(this, "edCZY000", QStringLiteral("VW_SF_YGBM00"));
    chk_czrq = Named(new QCheckBox(QStringLiteral("操作日期"), this), "chk_czrq");
    dtp_from = dateEdit(this, "dtp_from");
    dtp_end = dateEdit(this, "dtp_end");
    BtnQuery = button(this, "BtnQuery", QStringLiteral("查询(&U)"));
    BtnExit = button(this, "BtnExit", QStringLiteral("退出(&X)"));
    qryLog = new TGridQuery(this);
    QList<TReportColumn> columns;
    for (const char* f : {"PJH000", "PLBH00", "PLMC00", "PJXH00", "CZY000", "CZYXM0", "DYRQ00", "DYSJ00"})
        columns.append({QString::fromLatin1(f), QString::fromLatin1(f), 80});
    DBGrid1 = makeGrid(this, "DBGrid1", qryLog, columns);
    QHBoxLayout* top = filterRow(this, {{"票据类型", edPJLXMC}, {"票据序号", edtPJXH}, {"操 作 员", edCZY000}}, {});
    // The row ends with a stretch, so count() - 1 is the place just before it. As each insertion
    // makes the row longer, the widgets end up in the order of these calls.
    top->insertWidget(top->count() - 1, chk_czrq);
    top->insertWidget(top->count() - 1, dtp_from);
    top->insertWidget(top->count() - 1, dtp_end);
    top->insertWidget(top->count() - 1, BtnQuery);
    top->insertWidget(top->count() - 1, BtnExit);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid1, 1);
    connect(BtnQuery, &QPushButton::clicked, this, &TFrmMZSF_PJZFCZCX::BtnQueryClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmMZSF_PJZFCZCX::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        fillTypeNames(edPJLXMC, QStringLiteral("0, 1, 2, 7"), false);
        // Without a blank item the box would stand on the first type and limit the first query.
        // Index -1 leaves its text empty, which BtnQueryClick takes as no type filter.
        edPJLXMC->setCurrentIndex(-1);
        edCZY000->TakeOperatorDefaults(30);
        chk_czrq->setChecked(false);
    }
    TfrmOperateModel::showEvent(e);
}

void TFrmMZSF_PJZFCZCX::BtnQueryClick() {
    TReportSql s;
    // The log is read from the papers themselves: voiding entries are the rows whose XM0000 holds
    // this text, the same mark the write-off count accepts for voided papers that were not
    // printed.
    s.sql = QStringLiteral("select PJH000, PLBH00, PLMC00, PJXH00, CZY000, CZYXM0, DYRQ00, DYSJ00 from sf_pjsyqk"
                           " where XM0000 = '票据作废'");
    if (chk_czrq->isChecked()) {
        // both picked days included: one day picked twice is that day
        s.sql += QStringLiteral(" and DYRQ00 between :d1 and :d2");
        // The dates are compared as texts, so they must be given in the column's yyyyMMdd form,
        // where text order equals date order.
        s.binds.append({QStringLiteral("d1"), dtp_from->date().toString(QStringLiteral("yyyyMMdd"))});
        s.binds.append({QStringLiteral("d2"), dtp_end->date().toString(QStringLiteral("yyyyMMdd"))});
    }
    if (!edCZY000->text().isEmpty()) {
        s.sql += QStringLiteral(" and CZYXM0 = :op");
        s.binds.append({QStringLiteral("op"), edCZY000->text()});
    }
    // An exact comparison with the text as typed, with no trimming and no number matching: 12 does
    // not find a paper stored as 0012.
    if (!edtPJXH->text().isEmpty()) {
        s.sql += QStringLiteral(" and PJXH00 = :no");
        s.binds.append({QStringLiteral("no"), edtPJXH->text()});
    }
    if (!edPJLXMC->currentText().isEmpty()) {
        s.sql += QStringLiteral(" and PLMC00 = :type");
        s.binds.append({QStringLiteral("type"), edPJLXMC->currentText()});
    }
    s.sql += QStringLiteral(" order by DYRQ00 desc, DYSJ00 desc");
    try {
        openOnReport(*qryLog, s);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("票据作废操作日志查询失败!"), err.message());
        return;
    }
    if (!qryLog->IsEmpty()) DBGrid1->SetCurrentCell(0, 0);
}

// =============================================================================================
// 门诊票据回收明细报表

namespace {
TReportSpec recoverySpec(TfrmZYSF_ZYPJHS_RBB000* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_ZYPJHS_RBB000");
    s.caption = QStringLiteral("门诊票据回收明细报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("操作日期");
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("分院简称");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.columns = {{QStringLiteral("PLMC00"), QStringLiteral("票据类型"), 80, {}, true, TColumnFooter::fvStaticText, QStringLiteral("票据张数")},
                 {QStringLiteral("HSCZXM"), QStringLiteral("操作员"), 70},
                 {QStringLiteral("JPJRQ0"), QStringLiteral("旧票据日期"), 80},
                 {QStringLiteral("JCZY00"), QStringLiteral("原操作员"), 70, {}, true, TColumnFooter::fvCount},
                 {QStringLiteral("JPJXH0"), QStringLiteral("旧票据序号"), 90, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
                 {QStringLiteral("JJE000"), QStringLiteral("原票据额"), 80, kReceiptMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("XPJXH0"), QStringLiteral("新票据序号"), 90},
                 {QStringLiteral("XPJJE0"), QStringLiteral("新票据额"), 80, kReceiptMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("CE0000"), QStringLiteral("差额"), 80, kReceiptMoney, true, TColumnFooter::fvSum},
                 {QStringLiteral("BZ0000"), QStringLiteral("标志"), 50}};
    // The list is built by a separate function because the footer needs the same statement. `self`
    // is still under construction when this line runs; its type box is read only when the function
    // is called for a query.
    const auto list = [self](const ReportWindow& w) {
        TReportSql r;
        const TReportPeriod p = w.Period();
        // A is the recovered paper and B the one that replaced it, found through A.NEWPJH. An old
        // amount of 50 and a new one of 30 give a difference of -20; if the new paper is missing,
        // its amount counts as 0 and the difference is -50. The mark is 作废 when both papers have
        // the same cashier and 回收 otherwise, a missing new paper included. Date and time are
        // compared as pairs, so the period runs without gaps from its first moment to its last.
        r.sql = QStringLiteral(
                    "select A.PLMC00, A.HSCZXM, A.DYRQ00 as JPJRQ0, A.CZYXM0 as JCZY00, A.PJXH00 as JPJXH0,"
                    " abs(SF_PJ_PJJE00(A)) as JJE000, B.PJXH00 as XPJXH0, abs(SF_PJ_PJJE00(B)) as XPJJE0,"
                    " coalesce(abs(SF_PJ_PJJE00(B)), 0) - abs(SF_PJ_PJJE00(A)) as CE0000,"
                    " case when B.CZY000 = A.CZY000 then '作废' else '回收' end as BZ0000"
                    " from SF_PJSYQK A left join SF_PJSYQK B on B.PJH000 = A.NEWPJH"
                    " where A.NEWPJH <> 0 and A.HSRQ00 between :d1 and :d2"
                    " and (A.HSRQ00, A.HSSJ00) >= (:d1, :t1) and (A.HSRQ00, A.HSSJ00) <= (:d2, :t2)");
        r.binds.append({QStringLiteral("d1"), p.fromDate});
        r.binds.append({QStringLiteral("d2"), p.toDate});
        r.binds.append({QStringLiteral("t1"), p.fromTime});
        r.binds.append({QStringLiteral("t2"), p.toTime});
        if (!self->edPJLXMC->currentText().isEmpty()) {
            r.sql += QStringLiteral(" and A.PLMC00 = :type");
            r.binds.append({QStringLiteral("type"), self->edPJLXMC->currentText()});
        }
        if (!w.OperatorText().isEmpty()) {
            r.sql += QStringLiteral(" and A.HSCZXM = :op");
            r.binds.append({QStringLiteral("op"), w.OperatorText()});
        }
        // The branch is tested on the cashier of the old paper, not on the operator who took it
        // back.
        r.sql += branchCondition(QStringLiteral("A.CZY000"), w.BranchValue(), r.binds);
        return r;
    };
    s.list = list;
    s.footerSums = [list](ReportWindow& w, DbQuery& q) {
        // The sums follow the order of the footer columns: the count first, then old amount, new
        // amount and difference. The label below relies on these positions.
        return sumsOf(q, list(w), {QStringLiteral("*"), QStringLiteral("JJE000"), QStringLiteral("XPJJE0"), QStringLiteral("CE0000")});
    };
    s.listTitle = [](const ReportWindow& w) { return w.BranchPrefix() + QStringLiteral("门诊票据回收明细报表"); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        // Position 0 is the number of papers, printed without decimals, and position 3 the sum of
        // the differences, with two.
        UseTotalLine(host, QStringLiteral("共") + w.FooterValue(0).toString(0) + QStringLiteral("张、") + QStringLiteral("合计差额:") +
                               w.FooterValue(3).toString(2) + QStringLiteral("元"));
    };
    s.specialTitle = s.listTitle;
    return s;
}
}  // namespace

TfrmZYSF_ZYPJHS_RBB000::TfrmZYSF_ZYPJHS_RBB000(QMdiArea* area) : ReportWindow(recoverySpec(this), area) {
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    ExtraRow()->addWidget(new QLabel(QStringLiteral("票据类型"), this));
    ExtraRow()->addWidget(edPJLXMC);
    ExtraRow()->addStretch();
    fillTypeNames(edPJLXMC, QStringLiteral("0, 1, 2, 7"), true);
}

// =============================================================================================
// 门诊发票使用情况统计

TfrmMZSF_MZPJQK_TJ0000::TfrmMZSF_MZPJQK_TJ0000(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_MZPJQK_TJ0000"));
    setWindowTitle(QStringLiteral("门诊发票使用情况统计"));
    setKeyPreview(true);
    UMEdtQspjh = lineEdit(this, "UMEdtQspjh", "[0-9]*");
    UMEdtZzpjh = lineEdit(this, "UMEdtZzpjh", "[0-9]*");
    Edit1 = lineEdit(this, "Edit1");
    edYYJC00 = Named(new TExpandComboBox(this), "edYYJC00");
    BtnQuery = button(this, "BtnQuery", QStringLiteral("统计(&U)"));
    btnTSPrint = button(this, "btnTSPrint", QStringLiteral("特殊打印(&V)"));
    BtnExit = button(this, "BtnExit", QStringLiteral("退出(&X)"));
    qryUse = new TGridQuery(this);
    const QList<TReportColumn> columns = {
        {QStringLiteral("czyxm0"), QStringLiteral("收费员"), 70, {}, true, TColumnFooter::fvStaticText, QStringLiteral("合计")},
        {QStringLiteral("qypjxh"), QStringLiteral("票据起始号"), 90},
        {QStringLiteral("qysj00"), QStringLiteral("启用时间"), 120},
        {QStringLiteral("zzpjxh"), QStringLiteral("票据终止号"), 90},
        {QStringLiteral("zzsj00"), QStringLiteral("结束时间"), 120},
        {QStringLiteral("yxpjs0"), QStringLiteral("有效发票总张数"), 90, QStringLiteral("G"), true, TColumnFooter::fvSum},
        {QStringLiteral("yxpjje"), QStringLiteral("发票总金额"), 90, kReceiptMoney, true, TColumnFooter::fvSum},
        {QStringLiteral("zfpjs0"), QStringLiteral("作废发票张数"), 80, QStringLiteral("G"), true, TColumnFooter::fvSum},
        {QStringLiteral("zfpjje"), QStringLiteral("作废发票金额"), 90, kReceiptMoney, true, TColumnFooter::fvSum},
        {QStringLiteral("zfpjxh"), QStringLiteral("作废发票票据号"), 240}};
    DBGrid1 = makeGrid(this, "DBGrid1", qryUse, columns);
    footer = MakeFooterRow(this, static_cast<int>(columns.size()));
    connect(qryUse, &TGridQuery::DataChanged, this, [this, columns] { FillFooterRow(footer, DBGrid1, columns, &sums_); });
    QHBoxLayout* top = filterRow(this, {{"票据起始号", UMEdtQspjh}, {"票据终止号", UMEdtZzpjh}, {"票据前缀", Edit1}, {"分院简称", edYYJC00}},
                                 {BtnQuery, btnTSPrint, BtnExit});
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(DBGrid1, 1);
    v->addWidget(footer);
    connect(BtnQuery, &QPushButton::clicked, this, &TfrmMZSF_MZPJQK_TJ0000::BtnQueryClick);
    connect(btnTSPrint, &QPushButton::clicked, this, &TfrmMZSF_MZPJQK_TJ0000::btnTSPrintClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmMZSF_MZPJQK_TJ0000::showEvent(QShowEvent* e) {
    if (!shown_) {
        shown_ = true;
        fillBranches(edYYJC00, QStringLiteral("0"));
        UMEdtQspjh->clear();
        UMEdtZzpjh->clear();
        UMEdtQspjh->setFocus();
    }
    TfrmOperateModel::showEvent(e);
}

void TfrmMZSF_MZPJQK_TJ0000::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if (!IsEnterKey(key)) return;
    // The same Enter chain as in the write-off window, over this window's three edits, ending on
    // the query button; Enter on a button is left to EnterOnButton.
    const std::pair<QWidget*, QWidget*> chain[] = {{UMEdtQspjh, UMEdtZzpjh}, {UMEdtZzpjh, Edit1}, {Edit1, BtnQuery}};
    for (const auto& [from, to] : chain)
        if (sender == from) {
            to->setFocus();
            key = 0;
            return;
        }
    EnterOnButton(sender, key);
}

void TfrmMZSF_MZPJQK_TJ0000::BtnQueryClick() {
    // Kept from the moment of the query, so a later print states when the figures were taken and
    // not when the paper was printed.
    queriedAt_ = AppClock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A blank end counts as 0, so leaving out the first serial and giving 500 as the last covers 0
    // to 500.
    const QString first = UMEdtQspjh->text().trimmed().isEmpty() ? QStringLiteral("0") : UMEdtQspjh->text().trimmed();
    const QString last = UMEdtZzpjh->text().trimmed().isEmpty() ? QStringLiteral("0") : UMEdtZzpjh->text().trimmed();
    TReportSql s;
    // by the cashier's employee number (two cashiers of one name stay apart) and his own books
    QString where = QStringLiteral(" from vw_sf_fpsyqk_tj0000 A join VW_BM_PJLYQK B on B.PJLXBM = A.PLBH00 and B.PJLYID = A.pjlyid"
                                   " and B.PJSYR0 = A.czy000 where true") +
                    ReceiptReports::SerialRange{first, last}.Condition(QStringLiteral("A.pjxh00"), s.binds);
    if (!Edit1->text().trimmed().isEmpty()) {
        where += QStringLiteral(" and trim(B.PJQZMC) = :prefix");
        s.binds.append({QStringLiteral("prefix"), Edit1->text().trimmed()});
    }
    where += branchCondition(QStringLiteral("A.czy000"), edYYJC00->CurrentValue(), s.binds);
    // Rows are grouped by employee number, so the name has to come through an aggregate. The first
    // and last serial are found on texts padded to 30 characters, which makes 98 smaller than 100,
    // and are trimmed again for display.
    s.sql = QStringLiteral("select max(trim(A.czyxm0)) as czyxm0, A.czy000,"
                           " trim(min(lpad(trim(A.pjxh00), 30))) as qypjxh, min(A.dyrq00 || ' ' || A.dysj00) as qysj00,"
                           " trim(max(lpad(trim(A.pjxh00), 30))) as zzpjxh, max(A.dyrq00 || ' ' || A.dysj00) as zzsj00,"
                           " sum(A.yxpjs0) as yxpjs0, sum(A.yxpjje) as yxpjje, sum(A.zfpjs0) as zfpjs0, sum(A.zfpjje) as zfpjje") +
            where + QStringLiteral(" group by A.czy000 order by qypjxh");
    // The list of voided serials depends on each cashier's first and last serial, which exist only
    // after grouping, so it is fetched in an outer select. The order given here, by length and
    // then text, is the one that takes effect.
    s.sql = QStringLiteral("select x.*, SF_SF_ZFPJXH(x.czy000, x.qypjxh, x.zzpjxh) as zfpjxh from (") + s.sql +
            QStringLiteral(") x order by length(x.qypjxh), x.qypjxh");
    try {
        openOnReport(*qryUse, s, false, [&](DbQuery& q) {
            // The names follow the order of the summed columns in the grid: valid count, valid
            // amount, voided count, voided amount.
            sums_ = sumsOf(q, s, {QStringLiteral("yxpjs0"), QStringLiteral("yxpjje"), QStringLiteral("zfpjs0"), QStringLiteral("zfpjje")});
        });
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("门诊发票使用情况统计失败!"), err.message());
        return;
    }
    // Asks the footer to redraw now that sums_ belongs to the new rows.
    emit qryUse->DataChanged();
    // the voided serials to their first 250 bytes, never half a character
    const int col = qryUse->FieldIndex(QStringLiteral("zfpjxh"));
    // The limit counts GBK bytes, so 250 digits fit but only 125 Chinese characters. The shortened
    // text replaces the value in the dataset, and the print therefore shows it as well.
    for (int r = 0; r < qryUse->RecordCount(); ++r)
        qryUse->SetText(r, col, gbk::leftBytes(qryUse->Field(r, col).AsString(), 250));
    if (!qryUse->IsEmpty()) DBGrid1->SetCurrentCell(0, 0);
}

void TfrmMZSF_MZPJQK_TJ0000::btnTSPrintClick() {
    if (!qryUse->Active() || qryUse->IsEmpty()) return;
    PrintGrid(DBGrid1, branchPrefix(edYYJC00) + QStringLiteral("门诊发票使用情况统计表"),
              QStringLiteral("统计起止票据号:") + UMEdtQspjh->text().trimmed() + QStringLiteral(" 至 ") + UMEdtZzpjh->text().trimmed(),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") + queriedAt_,
              QString());
}
