/*
 * Builds the outpatient income report windows, each from a TReportSpec whose callbacks the
 * ReportWindow frame calls. In a run, listInRun reads the controls, calls a stored procedure that
 * leaves its rows under a new batch number, stores that number in the window and returns the
 * select that reads the batch back. Where a spec has them, alsoRead loads the column captions and
 * afterRun then titles, sizes and hides grid columns by field name. Values that describe the shown
 * result are kept at run time, and many controls close the result when they change, so titles and
 * prints match the rows. The registrations at the end create each window and set its defaults.
 */
#include "reports/incomesummary.h"

#include "cards/patientaccount.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/frozencolumns.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportpreview.h"
#include "reports/accountingitems.h"
#include "reports/incomereports.h"
#include "reports/splitprint.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <stdexcept>

namespace {

// Thousands separators and two decimals: 1234.5 shows as 1,234.50. The grids and the printed daily
// summary share it, so screen and paper agree.
const QString kSummaryMoney = QStringLiteral("#,##0.00");

// The result is ten characters long, and SpecialPrint of the department summary cuts that length
// off the end of its footer. A longer or shorter format works as long as both places go on calling
// this function.
QString summaryToday() { return AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")); }

// Returns the widget with its own type, so a control can be created, named and assigned to its
// member in one expression.
template <class W>
W* summaryNamed(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Passing `label` hands back the caption's widget. It is needed where the caption has to be hidden
// or shown together with its control, as with lbHSXM.
void summaryAdd(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* w, QLabel** label = nullptr) {
    auto* l = new QLabel(caption, parent);
    row->addWidget(l);
    row->addWidget(w);
    if (label) *label = l;
}

// Radios of one choice (all radios of a window would otherwise be one choice).
void summaryGroup(QWidget* parent, std::initializer_list<QRadioButton*> buttons) {
    // The group is a child of the window and lives as long as the radios do. A QButtonGroup is
    // exclusive by default; it neither owns the buttons nor places them, so each radio still has
    // to be added to a row.
    auto* g = new QButtonGroup(parent);
    for (QRadioButton* b : buttons) g->addButton(b);
}

// The fee-kind radios "全部", "自付", "记账", "减免" (codes "0" to "3").
struct FeeKinds {
    // Borrowed pointers, owned by the window. The run callbacks rebuild this struct from the
    // window's members by position, so the order all, zf, jz, jm must stay the same here and in
    // those initialisers.
    QRadioButton *all, *zf, *jz, *jm;
    // "全部" is not asked: it is what remains when none of the other three is checked.
    QString Code() const { return zf->isChecked() ? QStringLiteral("1") : jz->isChecked() ? QStringLiteral("2") : jm->isChecked() ? QStringLiteral("3") : QStringLiteral("0"); }
    // empty for "全部", else the chosen caption in brackets
    QString Suffix() const {
        // Skips `all`, so the unrestricted choice adds nothing to a title, while "自付" gives
        // "(自付)".
        for (QRadioButton* b : {zf, jz, jm})
            if (b->isChecked()) return u'(' + b->text() + u')';
        return {};
    }
};
// Creates the four radios, puts them in `row` and starts on "全部". The caller has to copy the
// pointers into its members, because the run callbacks read them from there.
FeeKinds summaryFeeKinds(QWidget* parent, QHBoxLayout* row) {
    FeeKinds k;
    k.all = summaryNamed(new QRadioButton(QStringLiteral("全部"), parent), QStringLiteral("Ra_all"));
    k.zf = summaryNamed(new QRadioButton(QStringLiteral("自付"), parent), QStringLiteral("Ra_zf"));
    k.jz = summaryNamed(new QRadioButton(QStringLiteral("记账"), parent), QStringLiteral("Ra_jz"));
    k.jm = summaryNamed(new QRadioButton(QStringLiteral("减免"), parent), QStringLiteral("Ra_jm"));
    k.all->setChecked(true);
    summaryGroup(parent, {k.all, k.zf, k.jz, k.jm});
    for (QRadioButton* b : {k.all, k.zf, k.jz, k.jm}) row->addWidget(b);
    return k;
}

// The statistics category list: empty, "现金", "预交金" ("0", "1", "2").
QComboBox* summaryCategory(QWidget* parent) {
    // The position in this list is itself the code: the runs send currentIndex() to the
    // procedures. Inserting or reordering entries would change what is counted.
    auto* c = summaryNamed(new QComboBox(parent), QStringLiteral("edZFLBMC"));
    c->addItems({QString(), QStringLiteral("现金"), QStringLiteral("预交金")});
    return c;
}
// The blank entry means no restriction and adds no brackets; "现金" gives "(现金)".
QString summaryCategorySuffix(const QComboBox* c) { return c->currentText().isEmpty() ? QString() : u'(' + c->currentText() + u')'; }

// Sets a width in characters, measured by the digit 0 of the grid's font, plus 8 pixels of
// padding. With a digit 7 pixels wide, 12 characters give 12 * 7 + 8 = 92 pixels.
void summaryWidth(TDBGridEh* grid, TColumnEh* col, int characters) {
    col->SetWidth(characters * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
}

// Counts what is visible now, so it has to run after the captions have decided which columns are
// hidden. SpecialRoute compares the count with the columns that fit on one page.
int summaryShownColumns(const TDBGridEh* grid) {
    int n = 0;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible()) ++n;
    return n;
}

// The frame's defaults of these reports: rule S, the result as it comes, a database error in its box.
TReportSpec summarySpec(const QString& objectName, const QString& caption, const QString& periodCaption) {
    // Callers change single fields afterwards. With designedColumns false the columns follow the
    // select, which is why the afterRun callbacks recognise them by field name; the daily summary
    // lists its own columns and sets the flag back to true.
    TReportSpec s;
    s.objectName = objectName;
    s.caption = caption;
    s.rule = TPeriodRule::S;
    s.periodCaption = periodCaption;
    s.fitToPage = true;
    s.periodGroup = QStringLiteral("查询(&S)");
    s.designedColumns = false;
    s.writesResults = true;
    s.showQueryError = true;
    return s;
}

// A closed result leaves nothing to print.
// Closes the result when the control changes.
void summaryCloses(ReportWindow* w, QComboBox* c) {
    // Choosing an entry is reported through the index, but free typing in an editable box need not
    // change the index, so the text signal is connected as well. Closing twice for one choice does
    // no harm to the logic, as the second call meets a result that is already closed.
    QObject::connect(c, &QComboBox::currentIndexChanged, w, [w] { w->CloseResult(); });
    if (c->isEditable()) QObject::connect(c, &QComboBox::editTextChanged, w, [w] { w->CloseResult(); });
}
void summaryCloses(ReportWindow* w, QRadioButton* r) {
    // Connected to clicked, not toggled: checking a radio from code leaves the result open, while
    // a click on the radio that is already chosen still closes it.
    QObject::connect(r, &QRadioButton::clicked, w, [w] { w->CloseResult(); });
}
void summaryClosesOnPeriod(ReportWindow* w) {
    // Both ends of the period count. The time boxes are tested for null first, because a window
    // may have date boxes without time boxes.
    for (QDateEdit* d : {w->edFromDate, w->edToDate}) QObject::connect(d, &QDateEdit::dateChanged, w, [w] { w->CloseResult(); });
    for (QTimeEdit* t : {w->edFromTime, w->edToTime})
        if (t) QObject::connect(t, &QTimeEdit::timeChanged, w, [w] { w->CloseResult(); });
}
// Fills a combo with a first entry and the trimmed first field of a program's own select.
void summaryFill(QComboBox* c, const QStringList& first, const QString& sql) {
    // The blocker keeps the refill from firing the change signals that would close an open result.
    // The read uses the shared command query, so a caller must not be halfway through reading it.
    // A database error passes through to the caller, and the FillLists methods catch it there.
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(first);
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(sql);
    q.Open();
    for (; !q.Eof(); q.Next()) c->addItem(q.Field(0).AsString().trimmed());
    q.Close();
    // Selects the first entry, or none when neither `first` nor the select gave a row. The signals
    // are still blocked here, so the selection goes unnoticed by the window.
    c->setCurrentIndex(c->count() > 0 ? 0 : -1);
}
// The host is designed upright: on a page across, its title and right-hand labels go to the edge.
void summarySpread(TGridReportHost& host) { SpreadHostOverPage(host, 190.08); }
// The report host without its total, the period line under the title.
void summaryHostPeriod(const ReportWindow& w, TGridReportHost& host) {
    summarySpread(host);
    host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
    host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text());
}
// Decides by field name, ignoring case because the database may return names in lower case. The
// numbered value columns GHKS.., SFXM.. and XMJE.. and the total XMHJ00 are money; other fields
// get an empty string, meaning no format. An amount column with a new prefix has to be added here
// to be formatted.
QString summaryMoneyFormat(const QString& field) {
    return field.startsWith(QLatin1String("GHKS"), Qt::CaseInsensitive) || field.startsWith(QLatin1String("SFXM"), Qt::CaseInsensitive) ||
                   field.startsWith(QLatin1String("XMJE"), Qt::CaseInsensitive) || field.compare(QLatin1String("XMHJ00"), Qt::CaseInsensitive) == 0
               ? kSummaryMoney : QString();
}
}  // namespace

// ---------------------------------------------------------------- split settings

TFixedSplit TFixedSplit::Parse(const QString& value) {
    // Reads "fixed,font size[,page switch]". "2,10,1" gives 2 fixed columns, size 10 and switch 1;
    // "2,10" gives switch 0. "N", a value without a comma, or a part that is not a number gives
    // the default object, whose `set` was not switched on here. "2,10,1,5" is refused too, because
    // its last part "1,5" is no number.
    TFixedSplit f;
    const QString v = value.trimmed();
    if (v == u"N" || !v.contains(u',')) return f;
    const QString first = v.section(u',', 0, 0), rest = v.section(u',', 1);
    const QString s = rest.contains(u',') ? rest.section(u',', 0, 0) : rest;
    const QString x = rest.contains(u',') ? rest.section(u',', 1) : QStringLiteral("0");
    // All three numbers are converted before one is stored, so a bad value cannot leave the object
    // half filled.
    bool a = false, b = false, c = false;
    const int F = first.trimmed().toInt(&a), S = s.trimmed().toInt(&b), X = x.trimmed().toInt(&c);
    if (!(a && b && c)) return f;
    f.fixed = F, f.fontSize = S, f.pageSwitch = X, f.set = true;
    return f;
}

// Spreads the visible columns over pages of R records and L columns and repeats the fixed columns
// at the left of each page. A page takes R + 4 sheet rows: title, second line, column heads, R
// records and footer. Pages run across the columns first and then down the records. Problems with
// the input are thrown as runtime_error before the sheet is touched.
void FillFixedSplitSheet(TSheetModel& sheet, const TDBGridEh* grid, const TFixedSplit& f, int R, int L,
                         const QString& title, const QString& line2, const QString& footer) {
    const TGridQuery* rows = grid->DataSet();
    if (!rows || !rows->Active()) throw std::runtime_error("split print without a result");
    // Holds the grid positions of the visible columns. Everything below counts in positions of
    // this list, so a hidden column takes up no slot on a page.
    QList<int> shown;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible()) shown << i;
    const int F = f.fixed, N = static_cast<int>(shown.size()), M = rows->RecordCount();
    // L must exceed F, because L - F is the number of moving columns per page and the divisor in
    // the next statement; R is a divisor as well. With N <= F there would be no column left to
    // move.
    if (R <= 0 || L <= F || F < 0 || N <= F) throw std::runtime_error("split print without room for its columns");
    // P counts the page rows, Q the pages side by side. With 45 records, R = 20, 18 visible
    // columns, L = 8 and F = 2: P = 2 + 1 = 3 and Q = 16 / 6 + 1 = 3, so nine pages; the three
    // pages of a row hold 6, 6 and 4 moving columns.
    const int P = M / R + (M % R ? 1 : 0), Q = (N - F) / (L - F) + 1;
    sheet.Clear();
    // the page set-up: A3, across when the setting's page switch is on
    sheet.paperSize = 8;
    // A switch of 0 prints upright; a different number prints across.
    sheet.landscape = f.pageSwitch != 0;
    // With the figures above this is 24 * 9 = 216 rows. Without records P is 0: the sheet keeps
    // one row and the page loop below does nothing.
    const int lastRow = std::max(1, (R + 4) * P * Q);
    sheet.EnsureSize(lastRow, L);
    sheet.lastRow = lastRow, sheet.lastColumn = L;
    // The ranges read column, row, width, height. Borders are first drawn on everything from row 3
    // down, and `heading` then takes them off the title and footer rows, so this has to come
    // before the page loop. What keeps its borders is the column heads and the record rows.
    if (lastRow >= 3) {
        sheet.SetCellBorders(QRect(1, 3, L, lastRow - 2), true);
        sheet.ForRange(QRect(1, 3, L, lastRow - 2), [](SheetCellFormat& c, int, int) { c.fontSize = 12; });
    }
    // Sets the font, weight and alignment of one cell and leaves its borders alone, so the frame
    // drawn above survives.
    const auto format = [&](int row, int col, bool bold, Qt::Alignment align) {
        SheetCellFormat& c = sheet.Cell(row, col).format;
        c.fontName = QStringLiteral("宋体"), c.fontSize = f.fontSize, c.bold = bold, c.hAlign = align;
    };
    // Merges the row over all L columns and removes the borders from each cell under the merge;
    // clearing the first cell alone would leave lines at the other columns.
    const auto heading = [&](int row, const QString& text) {
        sheet.Merge(row, 1, row, L);
        sheet.SetText(row, 1, text);
        sheet.ForRange(QRect(1, row, L, 1), [&](SheetCellFormat& c, int, int) {
            c.fontName = QStringLiteral("宋体"), c.fontSize = f.fontSize, c.bold = true, c.hAlign = Qt::AlignHCenter;
            c.borderLeft = c.borderRight = c.borderTop = c.borderBottom = false;
        });
    };
    for (int i = 1; i <= P; ++i)
        for (int p = 1; p <= Q; ++p) {
            // The number of sheet rows before this page. With R = 20 and Q = 3, the page i = 2, p
            // = 1 has 24 * (1 + 3 - 1) = 72 rows before it and starts on row 73.
            const int s = (R + 4) * (p + Q * (i - 1) - 1);
            // Names the first row of the page, so the first page contributes row 1.
            sheet.pageBreaks << s + 1;
            heading(s + 1, title);
            // Pages are numbered in drawing order: with Q = 3, the page i = 2, p = 1 is (2 - 1) *
            // 3 + 1 = 4.
            heading(s + 2, line2 + QStringLiteral("  第") + QString::number((i - 1) * Q + p) + QStringLiteral("页,共") +
                               QString::number(P * Q) + QStringLiteral("页"));
            // Turns slot k of the page into a position in `shown`. The first F slots are the same
            // on each page, the others move on by L - F per page. With F = 2 and L = 8, page p = 2
            // maps slots 0 and 1 to 0 and 1, and slots 2 to 7 to 8 to 13.
            const auto columnOf = [&](int k) { return k < F ? k : F + (L - F) * (p - 1) + (k - F); };
            for (int k = 0; k < L; ++k) {
                const int g = columnOf(k);
                // The last page of a row may have more slots than columns. Those cells get no text
                // but are still formatted, so the frame stays complete.
                if (g < N) sheet.SetText(s + 3, k + 1, grid->Columns(shown[g])->Title());
                format(s + 3, k + 1, true, Qt::AlignHCenter);
            }
            for (int r = 0; r < R; ++r) {
                // The record index goes by page row alone, so pages side by side show the same
                // records. With R = 20, page row 3 starts at 40; of 45 records it shows 40 to 44
                // and leaves its other 15 lines blank.
                const int record = (i - 1) * R + r;
                for (int k = 0; k < L; ++k) {
                    const int g = columnOf(k);
                    const QString text = record < M && g < N ? rows->DisplayText(record, grid->Columns(shown[g])->FieldName()) : QString();
                    sheet.SetText(s + 4 + r, k + 1, text);
                    // The fixed columns carry names and stand left, the moving ones carry figures
                    // and stand right.
                    format(s + 4 + r, k + 1, false, k < F ? Qt::AlignLeft : Qt::AlignRight);
                }
            }
            // The records take rows s + 4 to s + R + 3, so the footer falls on the last of the
            // page's R + 4 rows.
            heading(s + R + 4, footer);
        }
}

// ---------------------------------------------------------------- department income summary

TReportSpec departmentSummarySpec(TfrmMZSF_MZSR00_RBB000* self) {
    // The spec functions run as the argument of the base constructor, before the window's own
    // members are set. They may capture `self` for later, but must not read a control or a member
    // while building the spec; that is left to the callbacks.
    TReportSpec s = summarySpec(QStringLiteral("frmMZSF_MZSR00_RBB000"), QStringLiteral("门诊科室收入汇总报表"),
                                QStringLiteral("统计时间"));
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("医院简称");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialName = QStringLiteral("btnTSPrint");
    s.columnSetup = true;
    s.fieldFormat = [](const QString& field) {
        if (LoadedParameters.SF_EJBBSFCF == u"Y") return QString();  // amounts come as text
        return summaryMoneyFormat(field);
    };
    // Returns the select for the batch just made, or nothing when the procedure failed, in which
    // case there is no batch to read back.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        FeeKinds k{self->Ra_all, self->Ra_zf, self->Ra_jz, self->Ra_jm};
        // Kept at run time, so the title names the fee kind that was counted.
        self->suffix_ = k.Suffix();
        // An emptied department box is filled in before it is read, so the screen shows the choice
        // that is sent.
        if (self->edZXKSMC->currentText().trimmed().isEmpty()) self->edZXKSMC->setEditText(QStringLiteral("所有科室"));
        const QString level = self->ExpandComboBox1->CurrentValue().isEmpty() ? QStringLiteral("0") : self->ExpandComboBox1->CurrentValue();
        // a hidden list passes no item: only the first level has one
        const QString item = level == u"1" && self->ExpandComboBox2->currentIndex() > 0 ? self->ExpandComboBox2->CurrentValue()
                                                                                       : QStringLiteral("00");
        // The report's own inputs follow those of the period. AS_TJLB00 is the position in the
        // category list and AS_SJLB00 is "1" for settlement time and "0" for booking time.
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_KSSRMX_RBB000"), w.Period());
        proc.In(QStringLiteral("AS_TJLB00"), QString::number(self->edZFLBMC->currentIndex()))
            .In(QStringLiteral("AS_FYFSLB"), k.Code())
            .In(QStringLiteral("AS_SJLB00"), self->ckCYSJ->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_TJFS00"), level)
            .In(QStringLiteral("AS_YJHSXM"), item)
            .In(QStringLiteral("AS_KSMC00"), self->edZXKSMC->currentText().trimmed())
            .In(QStringLiteral("AS_YYID00"), w.BranchValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        // Leaving here keeps the previous batch_, so it is not replaced by a number from a failed
        // call.
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊科室收入汇总报表统计失败!"))) return std::nullopt;
        // The caption read in alsoRead works on this same batch, which is why the number goes into
        // the window and not only into the select.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        QString rest = QStringLiteral("A.*");
        // In text mode each amount column has to be written out, since a mask cannot be applied to
        // A.*. The list names XMHJ00 and GHKS01 to GHKS80; the numbers are padded to two digits to
        // match the column names.
        if (LoadedParameters.SF_EJBBSFCF == u"Y") {
            // Oracle's mask without a leading digit (zero is ".00"), wide enough for any amount
            const auto text = [](const QString& f) {
                // to_char pads its result with blanks to the width of the mask, and trim takes
                // them off: 1234.5 becomes "1,234.50". Both places marked %1 get the same field
                // name, so the column keeps its name for afterRun.
                return QStringLiteral("trim(to_char(A.%1, '999,999,999,999.99')) as %1").arg(f);
            };
            rest = text(QStringLiteral("XMHJ00"));
            for (int i = 1; i <= 80; ++i) rest += QStringLiteral(", ") + text(QStringLiteral("GHKS%1").arg(i, 2, 10, QLatin1Char('0')));
            rest += QStringLiteral(", A.BEIZHU");
        }
        TReportSql r;
        // Rows with DYID00 0 or 1 show the text of GHRQ00 and a blank department; the other rows
        // show a department and an empty first column. 9999999990 has no department record and
        // gets its name here. The left join keeps a row whose department is unknown, with an empty
        // name. Sorting by BEIZHU and then DYID00 puts the row with 0 or 1 ahead of the
        // departments in its group.
        r.sql = QStringLiteral("select case when A.DYID00 in (1, 0) then A.GHRQ00 else '' end as GHRQ,"
                               " case when A.DYID00 in (1, 0) then ' ' when A.DYID00 = 9999999990 then '本科室' else B.BMMC00 end as BMMC, ") +
                rest +
                QStringLiteral(" from BM_GHKSTJ A left join BM_BMBM00 B on A.DYID00 = B.BMBH00 where A.ID0000 = :id"
                               " order by A.BEIZHU, A.DYID00");
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    // afterRun looks the captions up by the column's two digits, so they must be loaded before it
    // runs.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReportBatchCaptions(q, self->batch_); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            // Compared in upper case because the case of the names depends on the database. GHRQ,
            // made by the select, is shown as the item, while the raw GHRQ00 from A.* is hidden;
            // the comparisons are exact so that the two are not mixed up.
            const QString f = col->FieldName().toUpper();
            if (f == u"GHRQ") {
                col->SetTitle(QStringLiteral("项目"));
                summaryWidth(g, col, 12);
            } else if (f == u"BMMC") {
                col->SetTitle(QStringLiteral("科室"));
            } else if (f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
                summaryWidth(g, col, 16);
            } else if (f == u"GHRQ00" || f == u"ID0000" || f == u"CJSJ00" || f.startsWith(u"BEIZH") || f.startsWith(u"DYID")) {
                col->SetVisible(false);
            } else if (f.startsWith(u"GHKS")) {
                // "GHKS07" looks up "07". A column without a caption is not used by this batch and
                // is hidden; since this is set in both directions, a column hidden by one run can
                // come back in the next.
                const QString caption = self->captions_.value(f.mid(4, 2));
                col->SetTitle(caption);
                col->SetVisible(!caption.isEmpty());
            }
        }
        // Widths are fitted after titles and visibility are settled. The counts below also depend
        // on that order: gridColumns_ is what SpecialRoute later compares with the page.
        FitReportColumns(g);
        self->records_ = w.qryResult->RecordCount();
        self->gridColumns_ = summaryShownColumns(g);
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        summarySpread(host);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("统计时间:") + w.Period().Text());
    };
    return s;
}

// The base builds the frame first. ExtraRow, BottomRow, qryResult, grid and BtnTSDY come from it,
// so the controls made here can be placed and connected at once.
TfrmMZSF_MZSR00_RBB000::TfrmMZSF_MZSR00_RBB000(QMdiArea* area) : ReportWindow(departmentSummarySpec(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    edZXKSMC = summaryNamed(new QComboBox(this), QStringLiteral("edZXKSMC"));
    edZXKSMC->setEditable(true);
    edZFLBMC = summaryCategory(this);
    ExpandComboBox1 = summaryNamed(new TExpandComboBox(this), QStringLiteral("ExpandComboBox1"));
    ExpandComboBox1->addItems({QStringLiteral("发票项目"), QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目")});
    // The values run parallel to the captions above. "1" is the one tested in
    // ClassificationChanged and in the run, where it brings the item list into play.
    ExpandComboBox1->setValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    ExpandComboBox1->setCurrentIndex(0);
    ExpandComboBox2 = summaryNamed(new TExpandComboBox(this), QStringLiteral("ExpandComboBox2"));
    summaryAdd(ExtraRow(), this, QStringLiteral("科室"), edZXKSMC);
    summaryAdd(ExtraRow(), this, QStringLiteral("统计类别"), edZFLBMC);
    FeeKinds k = summaryFeeKinds(this, ExtraRow());
    Ra_all = k.all, Ra_zf = k.zf, Ra_jz = k.jz, Ra_jm = k.jm;
    summaryAdd(ExtraRow(), this, QStringLiteral("统计方式"), ExpandComboBox1);
    summaryAdd(ExtraRow(), this, QStringLiteral("核算项目"), ExpandComboBox2, &lbHSXM);
    ExtraRow()->addStretch();
    // The item list and its caption start hidden, because the first choice is the invoice items,
    // which have no item to pick.
    ExpandComboBox2->hide();
    lbHSXM->hide();
    ckJZSJ = summaryNamed(new QRadioButton(QStringLiteral("记账时间"), this), QStringLiteral("ckJZSJ"));
    ckCYSJ = summaryNamed(new QRadioButton(QStringLiteral("结算时间"), this), QStringLiteral("ckCYSJ"));
    ckJZSJ->setChecked(true);
    summaryGroup(this, {ckJZSJ, ckCYSJ});
    btnExcel = summaryNamed(new QPushButton(QStringLiteral("导出Excel"), this), QStringLiteral("btnExcel"));
    btnExcel->setEnabled(false);
    BottomRow()->addWidget(new QLabel(QStringLiteral("结果列表:"), this));
    BottomRow()->addWidget(ckJZSJ);
    BottomRow()->addWidget(ckCYSJ);
    BottomRow()->addStretch();
    BottomRow()->addWidget(btnExcel);
    // Export follows the result: it is enabled while there is an open result with rows and goes
    // grey again when a changed control closes it.
    connect(qryResult, &TGridQuery::DataChanged, this,
            [this] { btnExcel->setEnabled(qryResult->Active() && !qryResult->IsEmpty()); });
    summaryCloses(this, edZXKSMC);
    summaryCloses(this, edZFLBMC);
    summaryClosesOnPeriod(this);
    // The branch list is tested for null before it is used.
    if (edYYJC00) summaryCloses(this, edYYJC00);
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm, ckJZSJ, ckCYSJ}) summaryCloses(this, r);
    // This box gets no summaryCloses of its own, because ClassificationChanged closes the result
    // itself.
    connect(ExpandComboBox1, &QComboBox::currentIndexChanged, this, [this] { ClassificationChanged(); });
    summaryCloses(this, ExpandComboBox2);
    // Removes each handler already on the button's click, the frame's included. Without this, one
    // click would run the frame's special print as well as SpecialPrint.
    disconnect(BtnTSDY, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnTSDY, &QPushButton::clicked, this, [this] { SpecialPrint(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { Export(); });
    // Read once per window, so a changed setting reaches windows opened later. Without the
    // setting, "N" leaves the fixed split off.
    split_ = TFixedSplit::Parse(GetCS(QStringLiteral("SF_EJBBCFGDLSYJMXZTDX"), QStringLiteral("N")));
    new TFrozenColumns(grid, 3);
}

void TfrmMZSF_MZSR00_RBB000::FillLists() {
    try {
        // Signals are not blocked here, so filling the list closes a result that is open; the
        // registration calls this before a run can have happened. The entry for all departments
        // goes in before the read, so it is there even when the read fails.
        edZXKSMC->clear();
        edZXKSMC->addItem(QStringLiteral("所有科室"));
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select BMMC00 from VW_SF_KSSRMC order by BH0000"));
        q.Open();
        for (; !q.Eof(); q.Next()) edZXKSMC->addItem(q.Field(0).AsString().trimmed());
        q.Close();
        edZXKSMC->setCurrentIndex(0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

// Closes the result, then refills the item list each time the first level is chosen. On leaving
// that level the list is hidden but not emptied; the run looks at the level first and sends "00"
// in place of a leftover item.
void TfrmMZSF_MZSR00_RBB000::ClassificationChanged() {
    CloseResult();
    const bool first = ExpandComboBox1->CurrentValue() == u"1";
    if (first) {
        try {
            // The blank first entry carries the value "00", the same code the run sends when no
            // item is chosen.
            FillListFromSql(ExpandComboBox2, QStringLiteral("       "), QStringLiteral("00"),
                            QStringLiteral("select distinct HSXMMC, YJHSBH from VW_BM_YJHSXM order by YJHSBH"),
                            QStringLiteral("HSXMMC"), QStringLiteral("YJHSBH"));
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("读取核算项目失败"), e.message());
        }
    }
    ExpandComboBox2->setVisible(first);
    lbHSXM->setVisible(first);
}

// With a branch named X, "现金" and "自付" chosen, this reads X门诊科室(现金)收入汇总报表(自付), provided the prefix
// is the plain name. The category comes from the control and the suffix from the last run; they
// agree because changing either control closes the result.
QString TfrmMZSF_MZSR00_RBB000::Title() const {
    return BranchPrefix() + QStringLiteral("门诊科室") + summaryCategorySuffix(edZFLBMC) + QStringLiteral("收入汇总报表") + suffix_;
}

// The place for the auditor's signature stands here when the fixed split is set and in Footer
// otherwise, so it appears once on a page. A change to one of the two methods needs the matching
// change in the other.
QString TfrmMZSF_MZSR00_RBB000::Line2() const {
    const QString period = QStringLiteral("统计时间:") + Period().Text();
    return split_.set ? period + QStringLiteral("   审核人:_________    ") : period;
}

// The date has to stay the last part: SpecialPrint cuts exactly that many characters off the end
// when the split sheet adds the date itself.
QString TfrmMZSF_MZSR00_RBB000::Footer() const {
    const QString who = QStringLiteral("制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") + summaryToday();
    return split_.set ? who : QStringLiteral("审核人:_________    ") + who;
}

// Chooses the way to print: 0 the grid print window, 1 the split laid out by the parameters, 2 the
// fixed split. It relies on gridColumns_ from the last run. With 8 columns per page, a result of 6
// visible columns goes to the grid window and one of 20 is split.
int TfrmMZSF_MZSR00_RBB000::SpecialRoute() const {
    const int L = LoadedParameters.SF_EJBBCFLS;
    if (LoadedParameters.SF_EJBBSFCF == u"N" || gridColumns_ < L) return 0;
    // no columns per page, or no room beside the fixed ones: the grid print window
    if (L <= 0 || LoadedParameters.SF_EJBBCFHS <= 0) return 0;
    // FillFixedSplitSheet divides by the columns left beside the fixed ones, so at least one must
    // remain. The column count was checked against L before, so there are also more visible
    // columns than fixed ones.
    if (split_.set && split_.fixed >= L) return 0;
    // A readable fixed-split setting takes precedence over the split by parameters.
    return split_.set ? 2 : 1;
}

// Route 0 and route 1 print and return. Route 2 fills F1Book1 here and then asks for a printer.
void TfrmMZSF_MZSR00_RBB000::SpecialPrint() {
    const int route = SpecialRoute();
    if (route == 0) {
        PrintGrid(grid, Title(), Line2(), Footer(), QString());
        return;
    }
    if (route == 1) {
        // The general settings come from the parameters; the texts and the row label of this
        // report are put in below.
        TSplitPrint s = SplitPrintOfParameters();
        s.title = Title();
        s.period = Line2();
        // the footer without its date: the sheet adds today's
        s.signature = Footer().left(Footer().size() - summaryToday().size());
        // In this select one of the two fields is blank in each row that has a department or an
        // item, so joining them gives the department's name or the item's text without a test for
        // the kind of row.
        s.rowLabel = [this](int record) {
            return qryResult->DisplayText(record, QStringLiteral("BMMC")) + qryResult->DisplayText(record, QStringLiteral("GHRQ"));
        };
        PrintSplitSheet(F1Book1, grid, s);
        return;
    }
    try {
        // The checks in FillFixedSplitSheet arrive here as exceptions, which is why the call has a
        // handler of its own, apart from the one around printing.
        FillFixedSplitSheet(F1Book1, grid, split_, LoadedParameters.SF_EJBBCFHS, LoadedParameters.SF_EJBBCFLS, Title(), Line2(),
                            Footer());
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("拆分打印失败!"), IconQuestion);
    }
    try {
        QString printer;
        // Prints only when the printer dialog returns true; the name it filled in goes along with
        // the sheet.
        if (ShowPrinterSetup(nullptr, printer)) PrintReportDocument(F1Book1.ToPrintedDocument(), printer);
    } catch (...) {
        // the sheet's own printing failing is left to the print dialog
    }
}

// Goes to the grid print window whatever SpecialRoute would say. It writes its own second line and
// footer, so the signature place is in the second line with or without a split setting.
void TfrmMZSF_MZSR00_RBB000::Export() {
    PrintGrid(grid, Title(), QStringLiteral("统计时间:") + Period().Text() + QStringLiteral("   审核人:_________    "),
              QStringLiteral("制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") + summaryToday(), QString());
}

// ---------------------------------------------------------------- cashier cash-income audit

TReportSpec cashAuditSpec(TfrmZYSF_XJSRRBB_KJPZ00* self) {
    TReportSpec s = summarySpec(QStringLiteral("frmZYSF_XJSRRBB_KJPZ00"), QStringLiteral("收费员现金收入审核表"),
                                QStringLiteral("统计时间"));
    // Clears the group caption that summarySpec has set; the other fields keep the shared defaults
    // unless they are set below.
    s.periodGroup.clear();
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("分院");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.fieldFormat = summaryMoneyFormat;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        // A blank box counts all cashiers. The query button fills the box in beforehand; this
        // covers runs started another way.
        const QString cashier = self->edCZY000->currentText().trimmed().isEmpty() ? QStringLiteral("所有收费员")
                                                                                  : self->edCZY000->currentText();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_JKKJXX_TJ0000"), p);
        proc.In(QStringLiteral("AS_SFY000"), cashier)
            .In(QStringLiteral("as_YYID00"), w.BranchValue().trimmed())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("收费员现金收入审核表统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // Remembered for afterRun, because the grid has two shapes: one cashier shows the remark
        // and no total, all cashiers show the total and no remark.
        self->oneCashier_ = cashier.trimmed() != u"所有收费员";
        TReportSql r;
        r.sql = QStringLiteral("select * from BM_GHKSTJ where ID0000 = :id order by DYID00");
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) { self->captions_ = ReportBatchCaptions(q, self->batch_); };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (f == u"DYID00" || f == u"ID0000" || f == u"CJSJ00") {
                col->SetVisible(false);
            } else if (f.startsWith(u"GHKS")) {
                const QString caption = self->captions_.value(f.mid(4, 2));
                // For one cashier the value columns are titled "金额", but the caption still decides
                // whether the column is used at all, so it is looked up in both cases.
                col->SetTitle(self->oneCashier_ && !caption.isEmpty() ? QStringLiteral("金额") : caption);
                col->SetVisible(!caption.isEmpty());
            } else if (f == u"BEIZHU") {
                // BEIZHU has to be tested before the prefix BEIZH further down, which hides the
                // other columns whose names begin that way.
                col->SetTitle(QStringLiteral("备注"));
                summaryWidth(g, col, 20);
                col->SetVisible(self->oneCashier_);
            } else if (f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
                summaryWidth(g, col, 13);
                // The opposite of the remark column: shown for all cashiers, hidden for one.
                col->SetVisible(!self->oneCashier_);
            } else if (f == u"GHRQ00") {
                // In this batch GHRQ00 carries the item's name, so it is shown as the item here,
                // while the department summary hides it.
                col->SetTitle(QStringLiteral("项目名称"));
                summaryWidth(g, col, 35);
            } else if (f.startsWith(u"BEIZH")) {
                col->SetVisible(false);
            }
        }
    };
    s.listTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName.trimmed() + w.Spec().caption; };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        summarySpread(host);
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        host.SetCaption(QStringLiteral("lblSFY"), self->edCZY000->currentText());
        // The thirty leading blanks move the period to the right on its label, away from the
        // cashier's name.
        host.SetCaption(QStringLiteral("lblYY"), QString(30, u' ') + QStringLiteral("统计时间:") + w.Period().Text());
    };
    s.specialTitle = [](const ReportWindow& w) { return LoginSession.HospitalShortName.trimmed() + w.Spec().caption; };
    return s;
}

TfrmZYSF_XJSRRBB_KJPZ00::TfrmZYSF_XJSRRBB_KJPZ00(QMdiArea* area) : ReportWindow(cashAuditSpec(this), area) {
    edCZY000 = summaryNamed(new QComboBox(this), QStringLiteral("edCZY000"));
    edCZY000->setEditable(true);
    edCZY000->setMinimumContentsLength(14);
    summaryAdd(ExtraRow(), this, QStringLiteral("收费员"), edCZY000);
    ExtraRow()->addStretch();
    // The frame's click handler is replaced so that an emptied cashier box is filled in before the
    // run starts; leaving the old handler connected would run the report twice.
    disconnect(BtnQuery, &QPushButton::clicked, nullptr, nullptr);
    connect(BtnQuery, &QPushButton::clicked, this, [this] {
        if (edCZY000->currentText().trimmed().isEmpty()) edCZY000->setEditText(QStringLiteral("所有收费员"));
        RunReport();
    });
    // One handler for each control that takes part in the query. The cashier box needs both its
    // signals: typing changes the text, picking changes the index.
    const auto close = [this] { CloseResult(); };
    connect(edCZY000, &QComboBox::editTextChanged, this, close);
    connect(edCZY000, &QComboBox::currentIndexChanged, this, close);
    for (QDateEdit* d : {edFromDate, edToDate}) connect(d, &QDateEdit::dateChanged, this, close);
    for (QTimeEdit* t : {edFromTime, edToTime}) connect(t, &QTimeEdit::timeChanged, this, close);
}

// Has to run before SetMode or OpenForHandIn: it empties the cashier list and cuts the branch list
// down to its first entry, which would undo what those two put in.
void TfrmZYSF_XJSRRBB_KJPZ00::OnShowDefaults() {
    SetUpDefaults();
    // the branches come with the mode "报表" alone
    while (edYYJC00 && edYYJC00->count() > 1) edYYJC00->removeItem(edYYJC00->count() - 1);
    // Keeps the refill from closing the result through the signals connected in the constructor.
    const QSignalBlocker b(edCZY000);
    edCZY000->clear();
    edCZY000->addItem(QStringLiteral("所有收费员"));
    // Presets the operator as name_login, the same form as the entries built by the select in
    // SetMode, so the preset text matches the operator's entry there.
    edCZY000->setEditText(LoginSession.OperatorName.trimmed() + u'_' + LoginSession.LoginId.trimmed());
}

// Any mode is remembered, but only "报表" brings in the other cashiers and the branches. The rows
// are added to what is there, so a second call with that mode would list them twice.
void TfrmZYSF_XJSRRBB_KJPZ00::SetMode(const QString& mode) {
    mode_ = mode;
    if (mode != u"报表") return;
    try {
        // Saved before the list is filled and put back afterwards, so loading the cashiers does
        // not change the one already preset.
        const QString typed = edCZY000->currentText();
        const QSignalBlocker b(edCZY000);
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select distinct concat(trim(ZWXM00), '_', trim(XKH000)) as CZY from VW_SF_SFY000 order by 1"));
        q.Open();
        for (; !q.Eof(); q.Next()) edCZY000->addItem(q.Field(0).AsString());
        q.Close();
        edCZY000->setEditText(typed);
        // The branch list gets its own blocker, since it may be connected to handlers as well.
        // Each entry shows the short name and carries YYID00 as its data.
        const QSignalBlocker c(edYYJC00);
        q.SetSql(QStringLiteral("select YYJC00, YYID00 from XT_YYXX00"));
        q.Open();
        for (; !q.Eof(); q.Next()) edYYJC00->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取收费员失败"), e.message());
    }
}

void TfrmZYSF_XJSRRBB_KJPZ00::RunReport() { RunQuery(); }

// Opens the report for a period and cashier given from outside. The controls are set first, then
// locked and the query button hidden, so the result on screen stays that of the given period; the
// run comes last because it reads these controls.
void TfrmZYSF_XJSRRBB_KJPZ00::OpenForHandIn(const QString& fromDate, const QString& fromTime, const QString& toDate,
                                            const QString& toTime, const QString& cashier) {
    // Dates come as eight digits and times with colons. A text that does not fit gives an invalid
    // date or time, which the Qt edit boxes ignore, so the box keeps its earlier value.
    const auto day = [](const QString& d) { return QDate::fromString(d, QStringLiteral("yyyyMMdd")); };
    const auto time = [](const QString& t) { return QTime::fromString(t, QStringLiteral("HH:mm:ss")); };
    edFromDate->setDate(day(fromDate));
    edFromTime->setTime(time(fromTime));
    edToDate->setDate(day(toDate));
    edToTime->setTime(time(toTime));
    edCZY000->setEditText(cashier);
    // The initialiser list is typed as QWidget* because the boxes have different classes and the
    // type could not be deduced.
    for (QWidget* c : std::initializer_list<QWidget*>{edCZY000, edFromDate, edFromTime, edToDate, edToTime}) c->setEnabled(false);
    BtnQuery->hide();
    RunReport();
}

// ---------------------------------------------------------------- income summary daily

TReportSpec summaryDailySpec(TfrmMZSF_MZSRHZ_RBB000* self) {
    TReportSpec s = summarySpec(QStringLiteral("frmMZSF_MZSRHZ_RBB000"), QStringLiteral("门诊收入汇总日报表"),
                                QStringLiteral("统计时间"));
    s.pickerName = QStringLiteral("edCZY000");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.specialName = QStringLiteral("btnTSPrint");
    // The three columns are given here with title, width and format, so this report needs no
    // afterRun to title or hide anything.
    s.designedColumns = true;
    s.columns = {{QStringLiteral("XMMC00"), QStringLiteral("项目"), 189},
                 {QStringLiteral("XMMC01"), QStringLiteral("科室"), 199},
                 {QStringLiteral("XMJE01"), QStringLiteral("金额"), 154, kSummaryMoney}};
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        FeeKinds k{self->Ra_all, self->Ra_zf, self->Ra_jz, self->Ra_jm};
        // Kept for Title, so list and print name the fee kind that was counted.
        self->suffix_ = k.Suffix();
        if (self->edZXKSMC->text().trimmed().isEmpty()) self->edZXKSMC->setText(QStringLiteral("所有科室"));
        const QString cashier = w.OperatorText().trimmed();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_KSSRHZ_RBB000"), w.Period());
        // AS_KSLB00 is "1" for the executing department and "0" for the prescribing one. A blank
        // operator is sent as "0" here, where other reports in these windows send a name standing
        // for all cashiers.
        proc.In(QStringLiteral("AS_TJLB00"), QString::number(self->edZFLBMC->currentIndex()))
            .In(QStringLiteral("AS_FYFSLB"), k.Code())
            .In(QStringLiteral("AS_KSLB00"), self->RadioButton3->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_CZYXM0"), cashier.isEmpty() ? QStringLiteral("0") : cashier)
            .In(QStringLiteral("AS_KSMC00"), self->edZXKSMC->text().trimmed())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊收入汇总日报表统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        TReportSql r;
        // The item's name is shown on the subtotal row alone. That row's text starts with a blank,
        // and under the "C" collation a blank sorts before letters and Chinese characters, so the
        // subtotal with the name heads its item. Leading zeros are stripped for the join: "07"
        // finds item 7, and an item that is not found leaves the name empty.
        r.sql = QStringLiteral("select case when A.XMMC01 = ' 小计' then B.XMMC00 else ' ' end as XMMC00, A.XMMC01, A.XMJE01"
                               " from BM_MZSRTJ A left join bm_fpxm00 B on B.BH0000::text = ltrim(A.XMBH01, '0')"
                               " where A.ID0000 = :id order by A.xmbh01, A.xmmc01 collate \"C\"");
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    // Printing the list goes to Print with its own two-column layout, in place of the frame's list
    // print.
    s.ownListPrint = [self](ReportWindow&) { self->Print(); };
    s.specialTitle = [self](const ReportWindow&) { return self->Title(); };
    return s;
}

// The department is a free text line here, not a list, so this window has no lists to fill when it
// opens.
TfrmMZSF_MZSRHZ_RBB000::TfrmMZSF_MZSRHZ_RBB000(QMdiArea* area) : ReportWindow(summaryDailySpec(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    edZFLBMC = summaryCategory(this);
    edZXKSMC = summaryNamed(new QLineEdit(this), QStringLiteral("edZXKSMC"));
    ckKDKS = summaryNamed(new QRadioButton(QStringLiteral("按处方科室(&K)"), this), QStringLiteral("ckKDKS"));
    RadioButton3 = summaryNamed(new QRadioButton(QStringLiteral("按执行科室(&Z)"), this), QStringLiteral("RadioButton3"));
    ckKDKS->setChecked(true);
    summaryGroup(this, {ckKDKS, RadioButton3});
    summaryAdd(ExtraRow(), this, QStringLiteral("统计类别"), edZFLBMC);
    summaryAdd(ExtraRow(), this, QStringLiteral("科室名称"), edZXKSMC);
    ExtraRow()->addWidget(ckKDKS);
    ExtraRow()->addWidget(RadioButton3);
    ExtraRow()->addStretch();
    BottomRow()->addWidget(new QLabel(QStringLiteral("统计结果列表:"), this));
    FeeKinds k = summaryFeeKinds(this, BottomRow());
    Ra_all = k.all, Ra_zf = k.zf, Ra_jz = k.jz, Ra_jm = k.jm;
    BottomRow()->addStretch();
    btnCWJK = summaryNamed(new QPushButton(QStringLiteral("生成财务软件接口"), this), QStringLiteral("btnCWJK"));
    btnCWJK->setEnabled(false);
    BottomRow()->addWidget(btnCWJK);
    picker->setMinimumWidth(120);
    summaryCloses(this, edZFLBMC);
    summaryClosesOnPeriod(this);
    // Typing in either text box closes the result, since both texts are sent to the procedure.
    connect(edZXKSMC, &QLineEdit::textChanged, this, [this] { CloseResult(); });
    connect(picker, &QLineEdit::textChanged, this, [this] { CloseResult(); });
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm, ckKDKS}) summaryCloses(this, r);
}

// The category is read from the control, the fee kind from the last run. Print uses the same text,
// so screen and paper carry one title.
QString TfrmMZSF_MZSRHZ_RBB000::Title() const {
    return LoginSession.HospitalShortName.trimmed() + QStringLiteral("门诊收入") + summaryCategorySuffix(edZFLBMC) +
           QStringLiteral("汇总日报表") + suffix_;
}

// Builds the page for Print: a head, the rows in two columns side by side, and a closing block for
// signatures. Labels created with empty text are filled by Print through their names, so renaming
// an item here means changing Print as well.
TfrmMZSF_MZSRHZ_previewRBB::TfrmMZSF_MZSRHZ_previewRBB() {
    // design pixels at 96 dpi in millimetres
    const auto mm = [](double px) { return px * 25.4 / 96.0; };
    Report.title = QStringLiteral("打印");
    // A period without rows still gives a page with its title and signature lines.
    Report.printIfEmpty = true;
    Report.marginLeftMm = Report.marginRightMm = Report.marginTopMm = Report.marginBottomMm = 10;
    ReportBand& head = Report.addBand(ReportBand::PageHeader, mm(52), QStringLiteral("PageHeaderBand1"));
    ReportFontSpec title;
    title.family = QStringLiteral("宋体"), title.pointSize = 12, title.bold = true;
    ReportFontSpec small;
    small.family = QStringLiteral("宋体"), small.pointSize = 9;
    head.add(ReportItem::MakeLabel(QStringLiteral("qrlTitle"), QRectF(0, 0, mm(718), mm(22)), QStringLiteral("医院收入日统计表"), title,
                                   Qt::AlignCenter));
    head.add(ReportItem::MakeLabel(QStringLiteral("qrlTJSJ"), QRectF(0, mm(28), mm(500), mm(20)), QString(), small));
    head.add(ReportItem::MakeLabel(QStringLiteral("qrlDW"), QRectF(mm(618), mm(28), mm(100), mm(20)), QStringLiteral("单位：元"), small,
                                   Qt::AlignRight | Qt::AlignVCenter));
    head.add(ReportItem::MakeLabel(QStringLiteral("qrlbZGYS"), QRectF(mm(518), 0, mm(100), mm(20)), QString(), small,
                                   Qt::AlignRight | Qt::AlignVCenter));
    // This numbers the current page; the total beside it stands in qrlbZGYS and is known only
    // after Print has rendered the report once.
    head.add(ReportItem::MakePageNumber(QStringLiteral("qrsPage"), QRectF(mm(618), 0, mm(100), mm(20)), QStringLiteral("第%PAGE%页"),
                                        small, Qt::AlignRight | Qt::AlignVCenter));
    ReportFontSpec bold11;
    bold11.family = QStringLiteral("宋体"), bold11.pointSize = 11, bold11.bold = true;
    ReportFontSpec plain11 = bold11;
    plain11.bold = false;
    const double widths[3] = {mm(101), mm(133), mm(127)};
    const QString heads[3] = {QStringLiteral("项   目"), QStringLiteral("科   室"), QStringLiteral("金   额")};
    const QString fields[3] = {QStringLiteral("XMMC00"), QStringLiteral("XMMC01"), QStringLiteral("XMJE01")};
    const int aligns[3] = {int(Qt::AlignRight | Qt::AlignVCenter), int(Qt::AlignLeft | Qt::AlignVCenter),
                           int(Qt::AlignRight | Qt::AlignVCenter)};
    // two report columns of 359 pixels with no gap: the rows run down the left one, then the right
    Report.columns = 2;
    Report.columnWidthMm = mm(359);
    Report.columnSpaceMm = 0;
    // (bands are added one after the other: adding one moves those before it)
    ReportBand& columns = Report.addBand(ReportBand::ColumnHeader, mm(24), QStringLiteral("ColumnHeaderBand1"));
    double x = 0;
    // Heads and rows use the same widths and add them up in the same way, so the frames of the two
    // bands line up.
    for (int c = 0; c < 3; ++c) {
        columns.add(ReportItem::MakeLabel(QStringLiteral("qrlHead%1").arg(c), QRectF(x, 0, widths[c], mm(24)), heads[c], bold11,
                                          Qt::AlignCenter))
            .withFrame();
        x += widths[c];
    }
    ReportBand& detail = Report.addBand(ReportBand::Detail, mm(23), QStringLiteral("DetailBand1"));
    x = 0;
    for (int c = 0; c < 3; ++c) {
        // The field name serves as the item's name and as the data field, so it must match the
        // names given to ReportRows in Print. Only the third column is an amount and gets the
        // money format.
        detail.add(ReportItem::MakeField(fields[c], QRectF(x, 0, widths[c], mm(23)), fields[c], c == 2 ? kSummaryMoney : QString(), plain11,
                                         aligns[c]))
            .withFrame();
        x += widths[c];
    }
    ReportBand& summary = Report.addBand(ReportBand::Summary, mm(56), QStringLiteral("SummaryBand1"));
    // The signature block starts a new page, which counts towards the total number of pages.
    summary.newPageBefore = true;
    summary.add(ReportItem::MakeLine(QStringLiteral("QRShape1"), QPointF(0, 0), QPointF(mm(718), 0)));
    summary.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, mm(16), mm(60), mm(20)), QStringLiteral("制表人:"), small));
    summary.add(ReportItem::MakeLabel(QStringLiteral("qrlZBR"), QRectF(mm(60), mm(16), mm(160), mm(20)), QString(), small));
    summary.add(ReportItem::MakeLabel(QStringLiteral("QRLabel2"), QRectF(mm(240), mm(16), mm(90), mm(20)), QStringLiteral("复核员签名:"), small));
    summary.add(ReportItem::MakeLabel(QStringLiteral("qrlFHY"), QRectF(mm(330), mm(16), mm(120), mm(20)), QString(), small));
    summary.add(ReportItem::MakeLabel(QStringLiteral("QRLabel3"), QRectF(mm(470), mm(16), mm(80), mm(20)), QStringLiteral("打印时间:"), small));
    summary.add(ReportItem::MakeLabel(QStringLiteral("qrlDYSJ"), QRectF(mm(550), mm(16), mm(168), mm(20)), QString(), small));
}

// Fills the layout from the current title, period and batch, renders it once to learn the number
// of pages and then shows the preview. The batch is read again, so nothing here depends on how the
// grid shows its rows.
void TfrmMZSF_MZSRHZ_RBB000::Print() {
    try {
        TfrmMZSF_MZSRHZ_previewRBB layout;
        // Applied before rendering, because paper and margins decide how many pages there are.
        ApplyPageSettingsOrDesign(layout.Report, true);
        layout.Report.item(QStringLiteral("qrlTitle"))->text = Title();
        layout.Report.item(QStringLiteral("qrlZBR"))->text = LoginSession.OperatorName;
        layout.Report.item(QStringLiteral("qrlTJSJ"))->text = QStringLiteral("统计时间:") + Period().Text();
        layout.Report.item(QStringLiteral("qrlDYSJ"))->text = summaryToday();
        // the layout's own read of the batch
        auto* rows = new ReportRows({QStringLiteral("XMMC00"), QStringLiteral("XMMC01"), QStringLiteral("XMJE01")});
        // The layout takes ownership before the rows are read, so an error during the read does
        // not leak them. Report.data further down is only a plain pointer to the same object.
        layout.Rows.reset(rows);
        dm().RunReport([&](DbQuery& r) {
            // The same select as in summaryDailySpec. Columns or sorting changed in one have to be
            // changed in the other, or the paper differs from the grid.
            r.SetSql(QStringLiteral("select case when A.XMMC01 = ' 小计' then B.XMMC00 else ' ' end as XMMC00, A.XMMC01, A.XMJE01"
                                    " from BM_MZSRTJ A left join bm_fpxm00 B on B.BH0000::text = ltrim(A.XMBH01, '0')"
                                    " where A.ID0000 = :id order by A.xmbh01, A.xmmc01 collate \"C\""));
            r.Bind(QStringLiteral("id"), batch_);
            r.Open();
            // The values are appended in the order of the names given when the rows were created;
            // the amount stays text here and is formatted by its field in the layout.
            for (; !r.Eof(); r.Next()) rows->append({r.Field(0).AsString(), r.Field(1).AsString(), r.Field(2).AsString()});
            r.Close();
        });
        layout.Report.data = rows;
        // A first rendering, made for its page count alone. Writing the count into a label of
        // fixed size in the head does not move other items, so the count still holds for the
        // preview.
        const int pages = RenderReport(layout.Report).pageCount();
        layout.Report.item(QStringLiteral("qrlbZGYS"))->text = QStringLiteral("共%1页").arg(pages);
        auto* preview = new TFormRpPreview;  // frees itself when closed
        preview->DocumentKind = QStringLiteral("9");
        preview->SetReport(&layout.Report);
        preview->ShowPreview();
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
}

// ---------------------------------------------------------------- patient fees

TReportSpec patientFeeSpec(TfrmZYSF_ZYBRFY_TJ0000* self) {
    TReportSpec s = summarySpec(QStringLiteral("frmZYSF_ZYBRFY_TJ0000"), QStringLiteral("门诊病人费用报表"), QStringLiteral("记账时间"));
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("医院简称");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员");
    s.printCaption = QStringLiteral("打印列表(&P)");
    s.columnSetup = true;
    s.gridFilter = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        // "1" splits each patient by day, "2" by month, "0" gives one row per patient. The select
        // and afterRun use the same codes.
        const QString grouping = self->rbBRRQ->isChecked() ? QStringLiteral("1") : self->rbBRYF->isChecked() ? QStringLiteral("2") : QStringLiteral("0");
        const int level = self->edJBMC00->CurrentValue().toInt();
        // the list shows "记账" before "预交金"; their codes are "3" and "2"
        static const QStringList codes{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")};
        const QString cashier = w.OperatorText().trimmed();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_MZBRFY_TJ0000"), w.Period());
        // Blank choices are sent as words or codes for everything: "所有收费员" for the operator and
        // "-1" for the insurance category. The patient's name goes out as typed, so a blank name
        // stays blank.
        proc.In(QStringLiteral("AS_CZYXM0"), cashier.isEmpty() ? QStringLiteral("所有收费员") : cashier)
            .In(QStringLiteral("AS_TJLB00"), codes.value(self->edZFLBMC->currentIndex(), QStringLiteral("0")))
            .In(QStringLiteral("AS_TJFS00"), grouping)
            .In(QStringLiteral("AS_YBLB00"), self->edYBLB00->CurrentValue().isEmpty() ? QStringLiteral("-1") : self->edYBLB00->CurrentValue())
            .In(QStringLiteral("AS_YYID00"), w.BranchValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages()
            .In(QStringLiteral("as_JBMC00"), level)
            .In(QStringLiteral("AS_BRXM00"), self->edBRXM00->text().trimmed());
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊病人费用统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // Grouping and level are kept for the shown batch: afterRun, the caption read and the
        // drill-down use these and not the controls, which may have been changed since.
        self->grouping_ = grouping;
        self->level_ = level;
        QString items;
        // Names GHKS01 to GHKS30; GHKS99 already stands in the fixed part of the select.
        for (int i = 1; i <= 30; ++i) items += QStringLiteral(", A.GHKS%1").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r;
        // DYID00 9999999999 is the total row and has no patient record, so its label is written
        // here. DrillDown and Settle recognise the row by that text "合计". Without a split by day
        // or month its name cell shows GHRQ00; otherwise it is blank, as GHRQ00 then has a column
        // of its own. The left join keeps fees whose patient record is not found.
        r.sql = QStringLiteral("select case when A.DYID00 = 9999999999 then '合计' else B.BRBLH0 end as BRBLH0,"
                               " case when A.DYID00 = 9999999999 then (case when :fs = '0' then A.GHRQ00 else ' ' end) else B.BRXM00 end as BRXM00,"
                               " B.BRXB00, B.TYDWMC, A.GHRQ00, A.XMHJ00, A.GHKS99") +
                items +
                QStringLiteral(" from BM_GHKSTJ A left join BM_BRXXB0 B on B.BRID00 = A.DYID00 where A.ID0000 = :id"
                               " order by 1, A.GHRQ00");
        r.binds.append({QStringLiteral("fs"), grouping});
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        // the item captions of the level: invoice items by number, first-level accounting items by code
        q.Close();
        // The key must equal the two characters after GHKS in the column name, so invoice item 7
        // is padded to "07" for GHKS07. min() with the grouping gives one name per code.
        q.SetSql(self->level_ == 0 ? QStringLiteral("select lpad(BH0000::text, 2, '0'), min(XMMC00) from BM_FPXM00 group by 1")
                                   : QStringLiteral("select YJHSBH, min(HSXMMC) from VW_BM_YJHSXM group by 1"));
        q.Open();
        // Collected in a local map and stored at the end, so a read that fails halfway leaves the
        // former names whole.
        QMap<QString, QString> names;
        for (; !q.Eof(); q.Next()) names.insert(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        q.Close();
        self->itemNames_ = names;
    };
    s.afterRun = [self](ReportWindow& w) {
        const QMap<QString, QString>& names = self->itemNames_;
        TDBGridEh* g = w.grid;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (f == u"BRBLH0") {
                col->SetTitle(QStringLiteral("病历号"));
                summaryWidth(g, col, 10);
            } else if (f == u"BRXM00") {
                col->SetTitle(QStringLiteral("姓名"));
                summaryWidth(g, col, 10);
            } else if (f == u"BRXB00") {
                col->SetVisible(false);
            } else if (f == u"GHRQ00") {
                // The date column has a meaning only when patients are split by day or month;
                // otherwise it is hidden.
                col->SetVisible(self->grouping_ != u"0");
                col->SetTitle(self->grouping_ == u"1" ? QStringLiteral("日期") : QStringLiteral("月份"));
                summaryWidth(g, col, 8);
            } else if (f == u"TYDWMC") {
                col->SetTitle(QStringLiteral("单位名称"));
                summaryWidth(g, col, 10);
                // This asks the database through ContractUnitColumn. It happens once per run,
                // since one column has this name.
                col->SetVisible(self->ContractUnitColumn());
            } else if (f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
            }
            if (f.startsWith(u"GHKS")) {
                // This goes for GHKS99 as well: without a name for code "99" the column is hidden,
                // and the drill-down, which starts from that column, cannot be reached.
                const QString caption = names.value(f.mid(4, 2));
                col->SetTitle(caption);
                col->SetVisible(!caption.isEmpty());
                if (f == u"GHKS99") summaryWidth(g, col, 10);
            }
        }
        // a row per patient can be tens of thousands: the record number and name fit the first rows only
        const QFontMetrics fm = g->fontMetrics();
        // Widens the two columns to their longest text among the first 200 rows plus 16 pixels. A
        // longest text of 90 pixels asks for 106, so a column of 100 is widened and one of 120
        // stays as it is.
        for (const char* name : {"BRBLH0", "BRXM00"}) {
            const int f = w.qryResult->FieldIndex(QLatin1String(name));
            // A field the result does not have is passed over, so the select can change without
            // breaking this step.
            if (f < 0) continue;
            int widest = 0;
            for (int r = 0; r < std::min(200, w.qryResult->RecordCount()); ++r)
                widest = std::max(widest, fm.horizontalAdvance(w.qryResult->Field(r, f).AsString()));
            for (int i = 0; i < g->ColumnCount(); ++i)
                if (g->Columns(i)->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0 && g->Columns(i)->Width() < widest + 16)
                    g->Columns(i)->SetWidth(widest + 16);
        }
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.listLabels = summaryHostPeriod;
    s.specialTitle = [self](const ReportWindow&) { return self->Title(); };
    return s;
}

TfrmZYSF_ZYBRFY_TJ0000::TfrmZYSF_ZYBRFY_TJ0000(QMdiArea* area) : ReportWindow(patientFeeSpec(this), area) {
    edYBLB00 = summaryNamed(new TExpandComboBox(this), QStringLiteral("edYBLB00"));
    edZFLBMC = summaryNamed(new QComboBox(this), QStringLiteral("edZFLBMC"));
    // The order is tied to the code list in patientFeeSpec, where position and code differ: "记账"
    // is at index 2 and is sent as "3", "预交金" at index 3 is sent as "2".
    edZFLBMC->addItems({QString(), QStringLiteral("现金"), QStringLiteral("记账"), QStringLiteral("预交金")});
    edBRXM00 = summaryNamed(new QLineEdit(this), QStringLiteral("edBRXM00"));
    edBRXM00->setToolTip(QStringLiteral("姓名模糊匹配信息"));
    edJBMC00 = summaryNamed(new TExpandComboBox(this), QStringLiteral("edJBMC00"));
    edJBMC00->addItems({QStringLiteral("票据项目"), QStringLiteral("核算项目")});
    // Sent as a number after conversion. Level 0 takes the captions from the invoice items, level
    // 1 from the first-level accounting items.
    edJBMC00->setValues({QStringLiteral("0"), QStringLiteral("1")});
    edJBMC00->setCurrentIndex(0);
    summaryAdd(ExtraRow(), this, QStringLiteral("投保类别"), edYBLB00);
    summaryAdd(ExtraRow(), this, QStringLiteral("统计类别"), edZFLBMC);
    summaryAdd(ExtraRow(), this, QStringLiteral("病人姓名"), edBRXM00);
    ExtraRow()->addStretch();
    rbBR00 = summaryNamed(new QRadioButton(QStringLiteral("按病人统计"), this), QStringLiteral("rbBR00"));
    rbBRRQ = summaryNamed(new QRadioButton(QStringLiteral("按病人分天统计"), this), QStringLiteral("rbBRRQ"));
    rbBRYF = summaryNamed(new QRadioButton(QStringLiteral("按病人分月统计"), this), QStringLiteral("rbBRYF"));
    // The default matches code "0", the one that is sent when neither the daily nor the monthly
    // radio is checked.
    rbBR00->setChecked(true);
    summaryGroup(this, {rbBR00, rbBRRQ, rbBRYF});
    for (QRadioButton* r : {rbBR00, rbBRRQ, rbBRYF}) BottomRow()->addWidget(r);
    summaryAdd(BottomRow(), this, QStringLiteral("核算级别"), edJBMC00);
    BottomRow()->addStretch();
    summaryCloses(this, edZFLBMC);
    summaryClosesOnPeriod(this);
    if (edYYJC00) summaryCloses(this, edYYJC00);
    connect(edBRXM00, &QLineEdit::textChanged, this, [this] { CloseResult(); });
    SetStatusText(QStringLiteral("提示") + QStringLiteral(" 双击鼠标显示病人该费用的明细信息"));
    picker->setMinimumWidth(120);
    // double click and Enter: the drill-down (the filter everywhere but on the item "99")
    disconnect(grid, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    // Double click and Enter lead to the same method, so both follow the same rules about which
    // column opens the details.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { DrillDown(); });
    InstallEnterAction(grid, [this] { DrillDown(); });
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmrefresh"));
    QAction* refresh = menu->addAction(QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("N1"));
    // This clears the filter on the rows already loaded; it does not run the report again.
    connect(refresh, &QAction::triggered, this, [this] { filter->ClearFilter(); });
    QAction* settle = menu->addAction(QStringLiteral("结算"));
    settle->setObjectName(QStringLiteral("N2"));
    connect(settle, &QAction::triggered, this, [this] { Settle(); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view such as the grid, Qt reports the position relative to the viewport, so
    // the viewport does the mapping to the screen. Mapping through the grid itself would be off by
    // the height of the header.
    connect(grid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

void TfrmZYSF_ZYBRFY_TJ0000::FillLists() {
    try {
        DbQuery& q = dm().qryCmd;
        // Captions and values are two parallel lists, so both are emptied and then extended in
        // step; a missing entry in one would shift the codes of all later categories.
        edYBLB00->clear();
        edYBLB00->Values().clear();
        edYBLB00->addItem(QStringLiteral("所有病人"));
        edYBLB00->Values() << QStringLiteral("-1");
        q.Close();
        // the category and the fee class apart: "1"+"12" and "11"+"2" are two values
        q.SetSql(QStringLiteral("select YBMC00, concat(trim(YBLB00), '|', FBBH00) from ic_ybbrlb order by YBLB00, FBBH00"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // A category "1" with fee class 12 is stored as "1|12" beside its name, and that value
            // is what the run sends as AS_YBLB00.
            edYBLB00->addItem(q.Field(0).AsString().trimmed());
            edYBLB00->Values() << q.Field(1).AsString();
        }
        q.Close();
        edYBLB00->setCurrentIndex(0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    // one hospital or none: no choice to make
    if (edYYJC00 && edYYJC00->count() <= 2) {
        // The count of 2 is the entry for all plus one hospital. The list is set to its first
        // entry before it is hidden, so the hidden box asks for no restriction.
        edYYJC00->setCurrentIndex(0);
        edYYJC00->hide();
        // The caption's label is found by its text, so another label in this window with the same
        // text would be hidden too.
        for (QLabel* l : findChildren<QLabel*>())
            if (l->text() == Spec().branchCaption) l->hide();
    }
}

// True when the hospital number named in the setting is the one the database function returns.
// Without the setting the answer is no and the database is not asked. An error also gives no, so a
// failed lookup hides one column and does not spoil the report.
bool TfrmZYSF_ZYBRFY_TJ0000::ContractUnitColumn() const {
    const QString site = GetCS(QStringLiteral("PatientFeeContractUnitColumn"), QString()).trimmed();
    if (site.isEmpty()) return false;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        q.SetSql(QStringLiteral("select SF_SF_GETYYID00()"));
        q.Open();
        const QString id = q.Eof() ? QString() : q.Field(0).AsString().trimmed();
        q.Close();
        return id == site;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// Uses the payment list of this window, which has four entries, and puts the chosen one in
// brackets after "门诊".
QString TfrmZYSF_ZYBRFY_TJ0000::Title() const {
    return BranchPrefix() + QStringLiteral("门诊") + (edZFLBMC->currentText().isEmpty() ? QString() : u'(' + edZFLBMC->currentText() + u')') +
           QStringLiteral("病人费用统计表");
}

// Opens the fee details of the selected patient and returns that window, or null when nothing was
// opened. Only the column GHKS99 leads to the details; on other columns the same action adds a
// filter.
QWidget* TfrmZYSF_ZYBRFY_TJ0000::DrillDown() {
    if (!qryResult->Active() || grid->Row() < 0) return nullptr;
    const TColumnEh* col = grid->Columns(grid->SelectedIndex());
    if (!col) return nullptr;
    if (col->FieldName().compare(QLatin1String("GHKS99"), Qt::CaseInsensitive) != 0) {
        filter->AddFilter();
        return nullptr;
    }
    const int record = grid->Row();
    const QString blh = qryResult->DisplayText(record, QStringLiteral("BRBLH0")).trimmed();
    // The total row and a row without a record number belong to no single patient, so there is
    // nothing to open.
    if (blh.isEmpty() || blh == u"合计") {
        grid->setFocus();
        return nullptr;
    }
    qint64 brid = 0;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The grid holds the record number, while the details need the internal patient number, so
        // it is looked up here. The number stays 0 when no patient has this record number.
        q.SetSql(QStringLiteral("select BRID00 from bm_brxxb0 where BRBLH0 = :blh"));
        q.Bind(QStringLiteral("blh"), blh);
        q.Open();
        if (!q.Eof()) brid = q.Field(0).AsString().toLongLong();
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人信息失败"), e.message());
        return nullptr;
    }
    auto* w = new TfrmZYSF_ZYBRFY_TJMX00(parentWidget());
    // No member keeps this window, so it has to delete itself when it is closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Label1->setText(QStringLiteral("门诊号"));
    w->edZYH000->setText(blh);
    w->edXM0000->setText(qryResult->DisplayText(record, QStringLiteral("BRXM00")));
    w->edCWH000->setText(qryResult->DisplayText(record, QStringLiteral("BRXB00")));
    w->PatientId = brid;
    // The period is read from the controls. Changing one of them closes the result, and the method
    // returns at its start without a result, so this is the period the row was counted for.
    const TReportPeriod p = Period();
    w->Period.fromDate = p.fromDate, w->Period.toDate = p.toDate, w->Period.fromTime = p.fromTime, w->Period.toTime = p.toTime;
    // Called after the patient and the period are set, since the details are for both. For GHKS99
    // the item passed is "99", and level_ is the level of the shown run.
    w->LoadFeeDetails(col->FieldName().mid(4, 2), level_);
    w->show();
    return w;
}

// Opens the settlement window for the selected patient, or returns null when there is no patient
// row, no right, or no patient with a permitted fee class.
QWidget* TfrmZYSF_ZYBRFY_TJ0000::Settle() {
    if (!qryResult->Active() || grid->Row() < 0) return nullptr;
    const QString blh = qryResult->DisplayText(grid->Row(), QStringLiteral("BRBLH0")).trimmed();
    if (blh.isEmpty() || blh == u"合计") return nullptr;
    // the settlement is the settlement window's right, not the report's
    if (!OperatorMayOpen(QStringLiteral("Action_FY_FYREG"))) return nullptr;
    qint64 brid = 0;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // Finds the patient only if the fee class is the one in XT_BRBYKFB or appears in the comma
        // list SF_CKBRABLHJS. Trailing blanks are trimmed on both sides, so the padding of the
        // bound record number does not affect the match.
        q.SetSql(QStringLiteral("select BRID00 from bm_brxxb0 where rtrim(BRBLH0) = rtrim(:blh) and (fbbh00 = :fb or fbbh00::text = any(string_to_array(:list, ',')))"));
        q.Bind(QStringLiteral("blh"), PadRight(blh, 30));
        q.Bind(QStringLiteral("fb"), static_cast<qint64>(LoadedParameters.XT_BRBYKFB));
        // string_to_array splits at the commas and keeps blanks, so "3, 5" would give " 5" and
        // miss class 5. Removing the blanks first avoids that.
        q.Bind(QStringLiteral("list"), QString(LoadedParameters.SF_CKBRABLHJS).remove(u' '));
        q.Open();
        if (!q.Eof()) brid = q.Field(0).AsString().toLongLong();
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人信息失败"), e.message());
        return nullptr;
    }
    // Here 0 means that no patient with this record number has a permitted fee class, so the
    // settlement is refused with a message.
    if (brid == 0) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人对应的费别，系统不允许直接结算！"), IconQuestion);
        return nullptr;
    }
    // The settlement window is created by its class name through the window registry and gets the
    // account category, the record number and the patient number as text arguments.
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYJS00");
    r.args = {{QStringLiteral("SetAccountCategory"), QStringLiteral("1")},
              {QStringLiteral("edBRBLH0"), blh},
              {QStringLiteral("LoadPatient"), QString::number(brid)}};
    r.owner = window();
    QWidget* w = CreateRegisteredWindow(r);
    // The registry can return null, which is passed on to the caller as "nothing opened".
    if (w) w->show();
    return w;
}

void TfrmZYSF_ZYBRFY_TJ0000::closeEvent(QCloseEvent* event) {
    // closing frees the window only: the report's runs are units of their own, nothing to roll back
    ReportWindow::closeEvent(event);
}

// ---------------------------------------------------------------- department income daily

TReportSpec departmentDailySpec(TfrmZYSF_KDBQ00_RBB000* self) {
    TReportSpec s = summarySpec(QStringLiteral("frmZYSF_KDBQ00_RBB000"), QStringLiteral("门诊科室收入日报表"), QStringLiteral("统计时间"));
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("医院简称");
    s.printCaption = QStringLiteral("打印列表");
    s.fieldFormat = summaryMoneyFormat;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        FeeKinds k{self->Ra_all, self->Ra_zf, self->Ra_jz, self->Ra_jm};
        const QString payment = self->edZFLBMC->currentText().isEmpty() ? QString() : u'(' + self->edZFLBMC->currentText() + u')';
        const bool accounting = self->CB_TJLB->CurrentValue() == u"1";
        if (accounting) RebuildAccountingItemOrder();
        if (self->edZXKSMC->currentText().trimmed().isEmpty()) self->edZXKSMC->setEditText(QStringLiteral("所有科室"));
        // Three result shapes: 2 lists items with their departments, 1 has a column per accounting
        // item, 0 a column per invoice item. The item view takes precedence over the choice
        // between 1 and 0; in that view CB_TJLB is sent to the procedure instead.
        const int layout = self->CK_XM->isChecked() ? 2 : accounting ? 1 : 0;
        const QString kind = self->ckZXKS00->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        StoredProc proc = PeriodProcedure(layout == 2 ? QStringLiteral("SP_SF_KSSRSX_RBB000")
                                                  : layout == 1 ? QStringLiteral("SP_SF_MZHSSR_RBB000") : QStringLiteral("SP_SF_MZKSSR_RBB000"),
                                      w.Period());
        // The item view's procedure takes a department code and has its own parameter names; the
        // other two share one set and take the department's name.
        if (layout == 2) {
            proc.In(QStringLiteral("AS_TJLB00"), self->CB_TJLB->CurrentValue())
                .In(QStringLiteral("AS_KSLB00"), kind)
                .In(QStringLiteral("AS_KSBH00"), self->DepartmentCode())
                .In(QStringLiteral("AS_YBMC00"), self->edYBLB00->currentText())
                .In(QStringLiteral("AS_JZLB00"), k.Code());
        } else {
            proc.In(QStringLiteral("AS_KSMC00"), self->edZXKSMC->currentText().trimmed())
                .In(QStringLiteral("AS_SFYB00"), QString::number(self->edZFLBMC->currentIndex()))
                .In(QStringLiteral("AS_TJLB00"), kind)
                .In(QStringLiteral("AS_FYFSLB"), k.Code())
                .In(QStringLiteral("AS_YBMC00"), self->edYBLB00->currentText());
        }
        // The branch, the batch number and the messages are common to all three procedures, so
        // they are added once at the end.
        proc.In(QStringLiteral("AS_YYID00"), w.BranchValue()).Out(QStringLiteral("AD_ID0000")).Messages();
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊科室收入日报表统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        // Kept because the captions and the column titles must follow the shape of the batch on
        // screen, not a radio changed after the run.
        self->layout_ = layout;
        // the title of this run, whatever the controls say later
        self->title_ = w.BranchPrefix() + QStringLiteral("门诊科室") + payment + QStringLiteral("收入日报表(") + self->edYBLB00->currentText() +
                       u',' + (kind == u"1" ? QStringLiteral("按执行科室统计") : QStringLiteral("按开单科室统计")) + u')' + k.Suffix();
        TReportSql r;
        if (layout == 2) {
            r.sql = QStringLiteral("select XMMC01, XMMC02, XMJE01 from BM_MZSRTJ where ID0000 = :id order by XMBH01, XMBH02");
        } else {
            QString columns;
            // Shape 1 reads SFXM01 to SFXM98. Shape 0 stops at SFXM97, because its SFXM98 is
            // selected separately, next to the total.
            for (int i = 1; i <= (layout == 1 ? 98 : 97); ++i) columns += QStringLiteral(", A.SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
            // Department 999999999 is the total. The first sort key is a comparison, and false
            // sorts before true, so the total comes last; the others follow PXXH00. A row whose
            // department has no name shows "无科室".
            r.sql = QStringLiteral("select A.BMBH00, case when A.BMBH00 = 999999999 then ' 总 计' else coalesce(B.BMMC00, '无科室') end as BMMC00,"
                                   " A.XMHJ00") +
                    QString(layout == 0 ? QStringLiteral(", A.SFXM98") : QString()) + QStringLiteral(", A.SFXM99") + columns +
                    QStringLiteral(" from BM_YYSFTJ A left join BM_BMBM00 B on B.BMBH00 = A.BMBH00 where A.ID0000 = :id"
                                   " order by A.BMBH00 = 999999999, B.PXXH00, A.BMBH00 desc");
        }
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->captions_.clear();
        // The item view has three columns with fixed titles and needs no captions; the map was
        // emptied first so that none are left from an earlier run.
        if (self->layout_ == 2) return;
        q.Close();
        // The keys are numbers here, unlike the two-character keys of other reports. For
        // accounting items the pattern lets through codes of one or two digits, which can be cast
        // to integer and fit the numbered columns.
        q.SetSql(self->layout_ == 0 ? QStringLiteral("select BH0000, min(XMMC00) from BM_FPXM00 where BH0000 is not null group by BH0000")
                                    : QStringLiteral("select XLH000::integer, min(XMMC00) from BM_PARAMS where XLH000 ~ '^[0-9]{1,2}$' group by 1"));
        q.Open();
        for (; !q.Eof(); q.Next()) self->captions_.insert(q.Field(0).AsInteger(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // The consumables column appears when the setting is "Y" and the executing department is
        // chosen; both are needed.
        const bool consumables = GetCS(QStringLiteral("SF_YFZXTJKD"), QStringLiteral("N")) == u"Y" && self->ckZXKS00->isChecked();
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            // The item view is dealt with first and skips the rest, as its field names do not
            // occur in the other two shapes.
            if (self->layout_ == 2) {
                col->SetTitle(f == u"XMMC01" ? QStringLiteral("项目") : f == u"XMMC02" ? QStringLiteral("科室") : QStringLiteral("金额"));
                summaryWidth(g, col, 15);
                continue;
            }
            if (f == u"BMBH00" || f == u"ID0000") {
                col->SetVisible(false);
            } else if (f == u"BMMC00") {
                col->SetTitle(QStringLiteral("科室名称"));
                summaryWidth(g, col, 10);
            } else if (f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
            } else if (f == u"SFXM99") {
                // SFXM99 and, in shape 0, SFXM98 have meanings of their own and are tested before
                // the general SFXM branch. In shape 1, SFXM98 falls through and gets its caption
                // like any other item.
                col->SetTitle(QStringLiteral("挂号人次"));
                summaryWidth(g, col, 10);
            } else if (f == u"SFXM98" && self->layout_ == 0) {
                col->SetTitle(QStringLiteral("卫 材"));
                summaryWidth(g, col, 10);
                col->SetVisible(consumables);
            } else if (f.startsWith(u"SFXM")) {
                // "SFXM05" gives 5, the key used in captions_. A number without a name gives an
                // empty caption and the column is hidden.
                const int n = f.mid(4).toInt();
                // the lines of no column of their own: "其它" (80 of the accounting items, 97 of the invoice items)
                const QString caption = (self->layout_ == 1 && n == 80) || (self->layout_ == 0 && n == 97)
                                            ? QStringLiteral("其它") : self->captions_.value(n);
                col->SetTitle(caption);
                col->SetVisible(!caption.isEmpty());
            }
        }
        FitReportColumns(g);
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.listLabels = summaryHostPeriod;
    s.specialTitle = [self](const ReportWindow&) { return self->Title(); };
    return s;
}

TfrmZYSF_KDBQ00_RBB000::TfrmZYSF_KDBQ00_RBB000(QMdiArea* area) : ReportWindow(departmentDailySpec(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印"));
    edZXKSMC = summaryNamed(new QComboBox(this), QStringLiteral("edZXKSMC"));
    edZXKSMC->setEditable(true);
    edYBLB00 = summaryNamed(new QComboBox(this), QStringLiteral("edYBLB00"));
    edZFLBMC = summaryCategory(this);
    edZFLBMC->hide();  // the payment kind stays blank
    for (QComboBox* c : {edZXKSMC, edYBLB00}) c->setMinimumContentsLength(8);
    CB_TJLB = summaryNamed(new TExpandComboBox(this), QStringLiteral("CB_TJLB"));
    CB_TJLB->addItems({QStringLiteral("发票项目"), QStringLiteral("核算项目")});
    // The values "0" and "1" are compared in the run and, in the item view, also sent to the
    // procedure, so they must stay in step with the captions above.
    CB_TJLB->setValues({QStringLiteral("0"), QStringLiteral("1")});
    CB_TJLB->setCurrentIndex(0);
    summaryAdd(ExtraRow(), this, QStringLiteral("科室"), edZXKSMC);
    summaryAdd(ExtraRow(), this, QStringLiteral("病人类别"), edYBLB00);
    FeeKinds k = summaryFeeKinds(this, ExtraRow());
    Ra_all = k.all, Ra_zf = k.zf, Ra_jz = k.jz, Ra_jm = k.jm;
    ckCFKS00 = summaryNamed(new QRadioButton(QStringLiteral("按开单科室"), this), QStringLiteral("ckCFKS00"));
    ckZXKS00 = summaryNamed(new QRadioButton(QStringLiteral("按执行科室"), this), QStringLiteral("ckZXKS00"));
    ckCFKS00->setChecked(true);
    summaryGroup(this, {ckCFKS00, ckZXKS00});
    ExtraRow()->addWidget(ckCFKS00);
    ExtraRow()->addWidget(ckZXKS00);
    summaryAdd(ExtraRow(), this, QStringLiteral("统计类别"), CB_TJLB);
    CK_KS = summaryNamed(new QRadioButton(QStringLiteral("显示科室"), this), QStringLiteral("CK_KS"));
    CK_XM = summaryNamed(new QRadioButton(QStringLiteral("显示项目"), this), QStringLiteral("CK_XM"));
    CK_KS->setChecked(true);
    summaryGroup(this, {CK_KS, CK_XM});
    ExtraRow()->addWidget(CK_KS);
    ExtraRow()->addWidget(CK_XM);
    ExtraRow()->addStretch();
    // Not each control here closes the result: the patient category, the department kind, the item
    // kind and the view leave it open. title_ and layout_ are therefore fixed by the run, so the
    // rows on screen keep the description they were counted with.
    summaryClosesOnPeriod(this);
    summaryCloses(this, edZXKSMC);
    summaryCloses(this, edZFLBMC);
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm}) summaryCloses(this, r);
}

void TfrmZYSF_KDBQ00_RBB000::FillLists() {
    try {
        // Both lists start with an entry for all. The run sends the shown texts, not codes, so
        // these first entries are values the procedures receive as they stand.
        summaryFill(edZXKSMC, {QStringLiteral("所有科室")}, QStringLiteral("select BMMC00 from VW_SF_KSSRMC order by bh0000"));
        summaryFill(edYBLB00, {QStringLiteral("所有病人")}, QStringLiteral("select YBMC00 from ic_ybbrlb"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

// Gives the code for the item view, "-1" standing for all departments. Where several departments
// share the name, the lowest code is taken. The lookup uses the shared command query, not the one
// the run is working with, and a database error passes through to the run.
QString TfrmZYSF_KDBQ00_RBB000::DepartmentCode() const {
    const QString name = edZXKSMC->currentText().trimmed();
    if (name.isEmpty() || name == u"所有科室") return QStringLiteral("-1");
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select min(BMBH00) from bm_bmbm00 where trim(BMMC00) = :name"));
    q.Bind(QStringLiteral("name"), name);
    q.Open();
    const QString code = q.Eof() ? QString() : q.Field(0).AsString().trimmed();
    q.Close();
    // no department of that name: the name itself, which the procedure refuses
    return code.isEmpty() ? name : code;
}

// ---------------------------------------------------------------- outpatient income

bool TfrmMZSF_MZSR00_BB::PreviousDay() {
    // The setting names one hospital; only there does the report open on yesterday. An empty
    // setting gives false even when the session's hospital number is empty too, which a plain
    // comparison would take for a match.
    const QString site = GetCS(QStringLiteral("IncomeReportPreviousDay"), QString()).trimmed();
    return !site.isEmpty() && site == LoginSession.DeptHospitalId.trimmed();
}

TReportSpec outpatientIncomeSpec(TfrmMZSF_MZSR00_BB* self) {
    TReportSpec s = summarySpec(QStringLiteral("frmMZSF_MZSR00_BB"), QStringLiteral("门诊收入报表"), QStringLiteral("操作日期"));
    s.gridName = QStringLiteral("DBGrid1");
    s.plainGridPrint = true;
    s.fieldFormat = summaryMoneyFormat;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        FeeKinds k{self->Ra_all, self->Ra_zf, self->Ra_jz, self->Ra_jm};
        // Suffix and code of the fee kind are kept for the titles and for what follows the run.
        self->suffix_ = k.Suffix();
        self->kind_ = k.Code();
        const bool accounting = self->ckHSXM00->isChecked();
        if (accounting) RebuildAccountingItemOrder();
        // one run per category named: the name picks all its rows, so a name on several rows
        // is counted once
        const QString category = self->edFBMC00->currentText().trimmed().isEmpty() ? QStringLiteral("所有病人")
                                                                                   : self->edFBMC00->currentText().trimmed();
        const QString item = self->edHSXM00->currentText().trimmed();
        StoredProc proc = PeriodProcedure(QStringLiteral("SP_SF_MZFPSR_TJ0000"), w.Period());
        // Blank choices are replaced by texts or codes for everything: "所有项目", "所有病人", "-1" for
        // the fee class and "0" for the hospital. The hospital is sent by its name, since this
        // list holds no numbers.
        proc.In(QStringLiteral("AS_HSXMMC"), item.isEmpty() ? QStringLiteral("所有项目") : item)
            .In(QStringLiteral("AS_XXLB00"), accounting ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_TJLB00"), QString::number(self->edZFLBMC->currentIndex()))
            .In(QStringLiteral("AS_FYFSLB"), k.Code())
            .In(QStringLiteral("AS_FBBH00"), self->EX_FB->CurrentValue().isEmpty() ? QStringLiteral("-1") : self->EX_FB->CurrentValue())
            .In(QStringLiteral("AS_BRFBMC"), category)
            .Out(QStringLiteral("AD_ID0000"))
            .Messages()
            .In(QStringLiteral("as_YYJC00"), self->edYYJC00->currentText().trimmed().isEmpty() ? QStringLiteral("0")
                                                                                              : self->edYYJC00->currentText().trimmed())
            .In(QStringLiteral("AS_SFDZX0"), self->chk_dzx->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        if (!RunReportProcedure(w, q, proc, QStringLiteral("门诊收入报表统计失败!"))) return std::nullopt;
        // A list with one batch in it. The select below takes an array, so it reads one batch or
        // several in the same way.
        self->batches_ = {proc.Value(QStringLiteral("AD_ID0000")).toLongLong()};
        QStringList ids;
        for (qint64 id : self->batches_) ids << QString::number(id);
        // The second pair of columns is read when the fee kind is "全部", except when both a
        // category and an item are chosen. With "现金" and no item it is still read; with "现金" and
        // an item only the first pair remains.
        const bool both = k.Code() == u"0" && !(self->edZFLBMC->currentIndex() > 0 && !item.isEmpty());
        TReportSql r;
        // Rows with XMBH01 '-1' are left out. The extra test for null is needed because a
        // comparison with null is not true, and such rows would vanish as well.
        r.sql = QStringLiteral("select ID0000, XMBH01, XMMC01, XMJE01, XMBH02") +
                QString(both ? QStringLiteral(", XMMC02, XMJE02") : QString()) +
                QStringLiteral(" from BM_MZSRTJ where ID0000 = any (cast(:ids as numeric[])) and (XMBH01 <> '-1' or XMBH01 is null)"
                               " order by ID0000, ORDER0, XMBH01, XMBH02");
        // Bound as the text of a PostgreSQL array: batch 4711 becomes "{4711}", which the select
        // casts to numeric[].
        r.binds.append({QStringLiteral("ids"), u'{' + ids.join(u',') + u'}'});
        return r;
    };
    s.afterRun = [](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            // Goes by the fields that are present, so it works with one pair of columns or two.
            // The rest, such as ID0000 and the two item numbers, are in the select for sorting and
            // are hidden.
            if (f == u"XMMC01" || f == u"XMMC02") {
                col->SetTitle(QStringLiteral("项目名称"));
                summaryWidth(g, col, f == u"XMMC01" ? 14 : 30);
            } else if (f == u"XMJE01" || f == u"XMJE02") {
                col->SetTitle(QStringLiteral("金额"));
                summaryWidth(g, col, 18);
            } else {
                col->SetVisible(false);
            }
        }
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        summarySpread(host);
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text() + self->CategoryLine());
        // Without this setting the labels above are all that is changed and the deposits are not
        // read.
        if (LoadedParameters.SF_MZRSRBBSFXSJZKYJ != u"Y") return;
        const TfrmMZSF_MZSR00_BB::Deposit d = self->ReadDeposit();
        // the deposit block on the summary's first line, its rule across the band
        ReportBand* band = nullptr;
        // The block goes into the band that holds the total label, found by that label's name. If
        // the host has no such label, nothing is added.
        for (ReportBand& b : host.Report.bands)
            if (b.item(QStringLiteral("qrlbHJ"))) band = &b;
        if (!band) return;
        // The total's text is blanked because the new labels are placed at the same height and
        // would print over it.
        const double top = band->item(QStringLiteral("qrlbHJ"))->rect.top();
        band->item(QStringLiteral("qrlbHJ"))->text.clear();
        const auto money = [](Money v) { return v.format(QStringLiteral("#.00")); };  // ".00", ".50", "12.50"
        double x = 2;
        // Places one label and moves x on by its width, so the labels follow each other without
        // gaps. The widths add up to 162, so from the start at 2 the row ends at 164.
        const auto put = [&](const QString& name, const QString& text, double width) {
            band->add(ReportItem::MakeLabel(name, QRectF(x, top, width, 4.2), text));
            x += width;
        };
        put(QStringLiteral("QRLabelJZKYJ"), QStringLiteral("就诊卡押金"), 18);
        put(QStringLiteral("QRLabelQQJC"), QStringLiteral("前期结存"), 14);
        put(QStringLiteral("QrQQJC00"), money(d.before), 22);
        put(QStringLiteral("QRLabelBQZJ"), QStringLiteral("本期增加"), 14);
        put(QStringLiteral("QRBQZJ00"), money(d.increase), 22);
        put(QStringLiteral("QRLabelBQJS"), QStringLiteral("本期减少"), 14);
        put(QStringLiteral("QRBQJS00"), money(d.decrease), 22);
        put(QStringLiteral("QRLabelBQJC"), QStringLiteral("本期结存"), 14);
        put(QStringLiteral("QRBQJC00"), money(d.after()), 22);
        band->add(ReportItem::MakeLine(QStringLiteral("QRShapeJZKYJ"), QPointF(0, 0), QPointF(host.Report.printableWidth(), 0)));
    };
    s.specialTitle = [self](const ReportWindow& w) { return self->Hospital() + w.Spec().caption + self->suffix_; };
    s.specialPeriod = [self](const ReportWindow& w) { return QStringLiteral("统计时间:") + w.Period().Text() + self->CategoryLine(); };
    return s;
}

TfrmMZSF_MZSR00_BB::TfrmMZSF_MZSR00_BB(QMdiArea* area) : ReportWindow(outpatientIncomeSpec(this), area) {
    edFBMC00 = summaryNamed(new QComboBox(this), QStringLiteral("edFBMC00"));
    chk_dzx = summaryNamed(new QCheckBox(QStringLiteral("按大中心查询"), this), QStringLiteral("chk_dzx"));
    edZFLBMC = summaryCategory(this);
    ckFPXM = summaryNamed(new QRadioButton(QStringLiteral("按票据项目(&F)"), this), QStringLiteral("ckFPXM"));
    ckHSXM00 = summaryNamed(new QRadioButton(QStringLiteral("按核算项目(&S)"), this), QStringLiteral("ckHSXM00"));
    // The default is the invoice items; the accounting item list is hidden until the other radio
    // is clicked.
    ckFPXM->setChecked(true);
    summaryGroup(this, {ckFPXM, ckHSXM00});
    edHSXM00 = summaryNamed(new QComboBox(this), QStringLiteral("edHSXM00"));
    edHSXM00->setEditable(true);
    edHSXM00->setMaxVisibleItems(20);
    edHSXM00->hide();
    // The spec asks for no branch list, so the window makes its own hospital box. It can be typed
    // in, and its text is sent to the procedure.
    edYYJC00 = summaryNamed(new QComboBox(this), QStringLiteral("edYYJC00"));
    edYYJC00->setEditable(true);
    EX_FB = summaryNamed(new TExpandComboBox(this), QStringLiteral("EX_FB"));
    summaryAdd(ExtraRow(), this, QStringLiteral("病人类别"), edFBMC00);
    ExtraRow()->addWidget(chk_dzx);
    summaryAdd(ExtraRow(), this, QStringLiteral("统计类别"), edZFLBMC);
    ExtraRow()->addWidget(ckFPXM);
    ExtraRow()->addWidget(ckHSXM00);
    ExtraRow()->addWidget(edHSXM00);
    summaryAdd(ExtraRow(), this, QStringLiteral("医 院 简 称"), edYYJC00);
    summaryAdd(ExtraRow(), this, QStringLiteral("费别："), EX_FB);
    FeeKinds k = summaryFeeKinds(this, ExtraRow());
    Ra_all = k.all, Ra_zf = k.zf, Ra_jz = k.jz, Ra_jm = k.jm;
    ExtraRow()->addStretch();
    summaryClosesOnPeriod(this);
    for (QComboBox* c : {edFBMC00, edZFLBMC, edHSXM00, edYYJC00}) summaryCloses(this, c);
    for (QRadioButton* r : {Ra_all, Ra_zf, Ra_jz, Ra_jm}) summaryCloses(this, r);
    // The item list belongs to the accounting items, so it appears with that radio and gets the
    // focus. It keeps its text while hidden.
    for (QRadioButton* r : {ckFPXM, ckHSXM00})
        connect(r, &QRadioButton::clicked, this, [this] {
            edHSXM00->setVisible(ckHSXM00->isChecked());
            if (ckHSXM00->isChecked()) edHSXM00->setFocus();
            CloseResult();
        });
    connect(chk_dzx, &QCheckBox::clicked, this, [this] { p_fetch_ybzx_by_checkbox(); });
}

void TfrmMZSF_MZSR00_BB::FillLists() {
    if (PreviousDay()) {
        // Both signals are blocked so that moving the dates does not close the result through the
        // handlers connected in the constructor.
        const QSignalBlocker a(edFromDate), b(edToDate);
        edFromDate->setDate(AppClock::now().date().addDays(-1));
        edToDate->setDate(AppClock::now().date().addDays(-1));
    }
    try {
        // The entries read "name(code)", and the whole text is sent as the item, so the form built
        // here is the one the procedure has to accept. The blank first entry stands for all items.
        summaryFill(edHSXM00, {QString()},
                    QStringLiteral("select concat(trim(XMMC00), '(', trim(BH0000), ')') from BM_PARAMS order by BH0000"));
        summaryFill(edYYJC00, {QString()}, QStringLiteral("select YYJC00 from XT_YYXX00"));
        FillListFromSql(EX_FB, QStringLiteral("所有费别"), QStringLiteral("-1"), QStringLiteral("select FBMC00, FBBH00 from BM_BRFBB0 order by FBBH00"),
                        QStringLiteral("FBMC00"), QStringLiteral("FBBH00"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
    // Called last and outside the try block, because it handles its own database errors; the
    // categories are therefore loaded even when one of the lists above failed.
    p_fetch_ybzx_by_checkbox();
}

void TfrmMZSF_MZSR00_BB::p_fetch_ybzx_by_checkbox() {
    const QSignalBlocker b(edFBMC00);  // the click does not close the result
    try {
        // With the box ticked, only categories that are their own centre (YBLB00 equal to YBZXLB)
        // are listed. The refill goes back to the blank entry, so a category chosen before is
        // dropped.
        summaryFill(edFBMC00, {QString()},
                    chk_dzx->isChecked() ? QStringLiteral("select YBMC00 from IC_YBBRLB where YBLB00 = YBZXLB order by YBZXLB")
                                         : QStringLiteral("select YBMC00 from IC_YBBRLB"));
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人类别失败"), e.message());
    }
}

// The hospital typed or picked, or the session's own short name with "(全部)" behind it when the box
// is blank, since a blank box counts all of them.
QString TfrmMZSF_MZSR00_BB::Hospital() const {
    const QString typed = edYYJC00->currentText().trimmed();
    return typed.isEmpty() ? LoginSession.HospitalShortName.trimmed() + QStringLiteral("(全部)") : typed;
}

// Takes the middle part from the window's title, so a window shown under another title prints
// under that title too.
QString TfrmMZSF_MZSR00_BB::Title() const { return Hospital() + summaryCategorySuffix(edZFLBMC) + windowTitle() + suffix_; }

// The leading blanks set this text off from the period, to which the callers append it directly.
QString TfrmMZSF_MZSR00_BB::CategoryLine() const {
    const QString c = edFBMC00->currentText().trimmed();
    return c.isEmpty() ? QStringLiteral("    所有病人") : QStringLiteral("    费别:") + c;
}

TfrmMZSF_MZSR00_BB::Deposit TfrmMZSF_MZSR00_BB::ReadDeposit() const {
    Deposit d;
    const TReportPeriod p = Period();
    // one statement over the deposit item's lines: what stood before, what came in and went out
    dm().RunReport([&](DbQuery& q) {
        // Date and time are compared as a pair, the date first and the time only on equal dates,
        // so a period may start and end at any time of day. Lines before the start make up the
        // opening balance; within the period, positive amounts are the increase and negative ones
        // the decrease, which keeps its minus sign. coalesce turns an empty sum into 0.
        q.SetSql(QStringLiteral(
            "select coalesce(sum(m.HJJE00) filter (where (d.CZRQ00, d.CZSJ00) < (:s, :st)), 0),"
            " coalesce(sum(m.HJJE00) filter (where m.HJJE00 > 0 and (d.CZRQ00, d.CZSJ00) between (:s, :st) and (:e, :et)), 0),"
            " coalesce(sum(m.HJJE00) filter (where m.HJJE00 < 0 and (d.CZRQ00, d.CZSJ00) between (:s, :st) and (:e, :et)), 0)"
            " from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000 where m.XMBH00 = :item and d.CZRQ00 <= :e"));
        q.Bind(QStringLiteral("s"), p.fromDate);
        q.Bind(QStringLiteral("st"), p.fromTime);
        q.Bind(QStringLiteral("e"), p.toDate);
        q.Bind(QStringLiteral("et"), p.toTime);
        // The deposit is an ordinary fee item; its number comes from the parameters.
        q.Bind(QStringLiteral("item"), static_cast<qint64>(LoadedParameters.IC_SFDM));
        q.Open();
        // The three values are read without testing for the end: a select of sums without grouping
        // returns one row even when no line matches.
        d.before = Money::parse(q.Field(0).AsString());
        d.increase = Money::parse(q.Field(1).AsString());
        d.decrease = Money::parse(q.Field(2).AsString());
        q.Close();
    });
    return d;
}

// ---------------------------------------------------------------- department item statistics

QStringList TfrmZYSF_ZYKSXM_BB::DepartmentColumns() {
    QStringList columns;
    // Unless the setting is "N", columns 141 to 240 are left out, which leaves 140 + 10 = 150 of
    // the 250. The padding is to at least two digits, so the names run SFXM01, SFXM99, SFXM100.
    const bool cut = LoadedParameters.SF_BBTJSFJQZDS != u"N";
    for (int i = 1; i <= 250; ++i)
        if (!cut || i < 141 || i > 240) columns << QStringLiteral("SFXM%1").arg(i, 2, 10, QLatin1Char('0'));
    return columns;
}

// What the radios say now. The run copies it into quantity_, and formats and labels use that copy,
// so they describe the shown result.
bool TfrmZYSF_ZYKSXM_BB::QuantityMode() const { return ckSLTJ->isChecked(); }

TReportSpec itemStatisticsSpec(TfrmZYSF_ZYKSXM_BB* self) {
    TReportSpec s = summarySpec(QStringLiteral("frmZYSF_ZYKSXM_BB"), QStringLiteral("门诊科室项目统计"), QStringLiteral("日期"));
    s.branchAll = QStringLiteral("全部");
    s.branchCaption = QStringLiteral("分院简称");
    s.specialName = QStringLiteral("btnTSPrint");
    s.gridFilter = true;
    s.fieldFormat = [self](const QString& field) {
        // The department columns and the total are formatted in both modes. The price SFJE00 is
        // formatted in income mode only, and other fields not at all.
        if (!field.startsWith(QLatin1String("SFXM"), Qt::CaseInsensitive) && field.compare(QLatin1String("XMHJ00"), Qt::CaseInsensitive) != 0 &&
            (self->quantity_ || field.compare(QLatin1String("SFJE00"), Qt::CaseInsensitive) != 0))
            return QString();
        return self->quantity_ ? QStringLiteral("G") : kSummaryMoney;  // a count keeps its fractions
    };
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        if (self->edZXKSMC->currentText().trimmed().isEmpty()) self->edZXKSMC->setEditText(QStringLiteral("所有科室"));
        const bool quantity = self->QuantityMode();
        // "1" is the executing department, "2" the medical-technical one, "0" the prescribing one.
        // The executing radio is asked first, so a tick left in the disabled check box has no
        // effect.
        const QString kind = self->rbZXKS->isChecked() ? QStringLiteral("1") : self->CheckBox1->isChecked() ? QStringLiteral("2") : QStringLiteral("0");
        const QString fb = self->edFBMC00->currentText().trimmed();
        // Quantities and amounts come from different procedures, which take the same parameters.
        StoredProc proc = PeriodProcedure(quantity ? QStringLiteral("SP_SF_MZKSSR_CSRBB0") : QStringLiteral("SP_SF_MZKSSR_XMSR00"), w.Period());
        proc.In(QStringLiteral("AS_FBMC00"), fb.isEmpty() ? QStringLiteral("所有病人") : fb)
            .In(QStringLiteral("AS_TJLB00"), kind)
            .In(QStringLiteral("AS_KSMC00"), self->edZXKSMC->currentText().trimmed())
            .In(QStringLiteral("AS_YYID00"), w.BranchValue())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        if (!RunReportProcedure(w, q, proc, quantity ? QStringLiteral("门诊科室项目统计失败!") : QStringLiteral("门诊科室收入统计失败!"))) return std::nullopt;
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        self->quantity_ = quantity;
        const QStringList departments = TfrmZYSF_ZYKSXM_BB::DepartmentColumns();
        // a zero count shows as an empty cell
        const auto value = [quantity](const QString& e) { return quantity ? QStringLiteral("nullif(%1, 0)").arg(e) : e; };
        // Two lists over the same columns: `sums` for selects that group several items into one
        // row, `plain` for selects that show a batch row as it is.
        QString sums, plain;
        for (const QString& c : departments) {
            sums += QStringLiteral(", ") + value(QStringLiteral("sum(A.%1)").arg(c)) + QStringLiteral(" as ") + c;
            plain += QStringLiteral(", ") + value(QStringLiteral("A.") + c) + QStringLiteral(" as ") + c;
        }
        const QString kindText = self->edXMLB->currentText();
        // The list is read by position: 0 is all invoice items, the last three entries are
        // first-level items, second-level items and all items, and those between are single
        // invoice items. FillLists has to keep this order.
        const int index = self->edXMLB->currentIndex(), last = self->edXMLB->count() - 1;
        // The batch holds its own total as item 999999999; it is added below the groups as a row
        // of its own.
        const QString total = QStringLiteral(" union all select ' 总 计', B.SFJE00, A.XMHJ00") + plain +
                              QStringLiteral(" from BM_YYSFTJ A left join BM_YYSFXM B on B.SFXMID = A.BMBH00 where A.ID0000 = :id and A.BMBH00 = 999999999");
        TReportSql r;
        if (index == 0 || index == last - 2 || index == last - 1) {
            // The three grouped views differ in the name they group by and in the table it comes
            // from. The accounting views are read as distinct pairs, because a repeated pair would
            // count its amounts more than once.
            const QString by = index == 0 ? QStringLiteral("C.XMMC00") : QStringLiteral("V.HSXMMC");
            const QString join = index == 0 ? QStringLiteral(" join BM_FPXM00 C on B.MZFPID = C.FPXMID")
                                 : index == last - 2 ? QStringLiteral(" join (select distinct BH0000, HSXMMC from VW_BM_YJHSXM) V on V.BH0000 = B.HSXMBH")
                                                     : QStringLiteral(" join (select distinct BH0000, HSXMMC from VW_BM_EJHSXM) V on V.BH0000 = B.HSXMBH");
            r.sql = QStringLiteral("select ") + by + QStringLiteral(" as ") + (index == 0 ? QStringLiteral("XMMC00") : QStringLiteral("HSXMMC")) +
                    QStringLiteral(", sum(B.SFJE00) as SFJE00, sum(A.XMHJ00) as XMHJ00") + sums +
                    QStringLiteral(" from BM_YYSFTJ A join BM_YYSFXM B on A.BMBH00 = B.SFXMID") + join +
                    QStringLiteral(" where A.ID0000 = :id group by ") + by + total;
        } else if (index == last) {
            // All items, one row each. The total has no match in the left join, so its name comes
            // from coalesce, and the first sort key puts it on top.
            r.sql = QStringLiteral("select A.BMBH00, coalesce(B.XMMC00, ' 总 计') as XMMC00, B.SFJE00, A.XMHJ00") + plain +
                    QStringLiteral(" from BM_YYSFTJ A left join BM_YYSFXM B on B.SFXMID = A.BMBH00 where A.ID0000 = :id"
                                   " order by A.BMBH00 = 999999999 desc, B.BH0000 desc nulls first");
        } else {
            // one invoice item: its fee items, then their own total
            const QString rows = QStringLiteral(" from BM_YYSFTJ A join BM_YYSFXM B on A.BMBH00 = B.SFXMID join BM_FPXM00 C on B.MZFPID = C.FPXMID"
                                                " where A.ID0000 = :id and C.XMMC00 = :item");
            // The batch's own total covers all items, so for a single invoice item the total is
            // summed from the same rows. `rows` is used in both halves, which keeps the total and
            // the lines above it on one condition.
            r.sql = QStringLiteral("select B.XMMC00, B.SFJE00, A.XMHJ00") + plain + rows +
                    QStringLiteral(" union all select ' 总 计', sum(B.SFJE00), sum(A.XMHJ00)") + sums + rows;
            // Bound in this branch only, as the other selects have no such parameter.
            r.binds.append({QStringLiteral("item"), kindText});
        }
        r.binds.append({QStringLiteral("id"), self->batch_});
        return r;
    };
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        q.Close();
        // Which department a column stands for is decided for each batch, so the captions are read
        // by batch number and not from a fixed list.
        q.SetSql(QStringLiteral("select k.BH0000, trim(b.BMMC00) from BM_GHKSTJ_KSDY00 k join BM_BMBM00 b on b.BMBH00 = k.GHKSBH"
                                " where k.ID0000 = :id"));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.Open();
        self->captions_.clear();
        for (; !q.Eof(); q.Next()) self->captions_.insert(q.Field(0).AsString().trimmed(), q.Field(1).AsString());
        q.Close();
    };
    s.afterRun = [self](ReportWindow& w) {
        TDBGridEh* g = w.grid;
        // Tells whether all items are listed one by one. Reading the control is enough, because
        // changing it closes the result.
        const bool all = self->edXMLB->currentIndex() == self->edXMLB->count() - 1;
        for (int i = 0; i < g->ColumnCount(); ++i) {
            TColumnEh* col = g->Columns(i);
            const QString f = col->FieldName().toUpper();
            if (f == u"BMBH00" || f == u"ID0000") {
                col->SetVisible(false);
            } else if (f == u"XMMC00" || f == u"HSXMMC") {
                col->SetTitle(QStringLiteral("项目名称"));
                summaryWidth(g, col, 20);
            } else if (f == u"SFJE00") {
                col->SetTitle(QStringLiteral("单价"));
                summaryWidth(g, col, 8);
                // In the grouped views this field is a sum of prices, which says nothing about one
                // item, so the price is shown only when each row is a single item.
                col->SetVisible(all);
            } else if (f == u"XMHJ00") {
                col->SetTitle(QStringLiteral("合计"));
            } else if (f.startsWith(u"SFXM")) {
                // Takes up to three characters, because the columns go beyond 99: "SFXM07" gives
                // "07" and "SFXM141" gives "141".
                const QString caption = self->captions_.value(f.mid(4, 3));
                col->SetTitle(caption);
                col->SetVisible(!caption.isEmpty());
            }
        }
        FitReportColumns(g);
    };
    s.listTitle = [self](const ReportWindow&) { return self->Title(); };
    s.listLabels = [self](const ReportWindow& w, TGridReportHost& host) {
        summarySpread(host);
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        // The unit follows the mode of the run: times for quantities, yuan for income.
        host.SetCaption(QStringLiteral("QRLabel8"), self->quantity_ ? QStringLiteral("单位: 次") : QStringLiteral("单位: 元"));
        host.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("日期:") + w.Period().Text());
    };
    s.specialTitle = [self](const ReportWindow&) { return self->Title(); };
    return s;
}

TfrmZYSF_ZYKSXM_BB::TfrmZYSF_ZYKSXM_BB(QMdiArea* area) : ReportWindow(itemStatisticsSpec(this), area) {
    BtnTSDY->setText(QStringLiteral("特殊打印(&V)"));
    edZXKSMC = summaryNamed(new QComboBox(this), QStringLiteral("edZXKSMC"));
    edZXKSMC->setEditable(true);
    edZXKSMC->setMaxVisibleItems(15);
    edFBMC00 = summaryNamed(new QComboBox(this), QStringLiteral("edFBMC00"));
    edFBMC00->setEditable(true);
    edFBMC00->setMaxVisibleItems(20);
    edXMLB = summaryNamed(new QComboBox(this), QStringLiteral("edXMLB"));
    edXMLB->setMaxVisibleItems(20);
    rbKDKS = summaryNamed(new QRadioButton(QStringLiteral("按处方科室(&K)"), this), QStringLiteral("rbKDKS"));
    rbZXKS = summaryNamed(new QRadioButton(QStringLiteral("按执行科室(&Z)"), this), QStringLiteral("rbZXKS"));
    rbZXKS->setChecked(true);
    summaryGroup(this, {rbKDKS, rbZXKS});
    CheckBox1 = summaryNamed(new QCheckBox(QStringLiteral("医技科室执行"), this), QStringLiteral("CheckBox1"));
    // Starts disabled because the executing department is chosen at first; the box is a refinement
    // of the prescribing department alone.
    CheckBox1->setEnabled(false);
    ckSLTJ = summaryNamed(new QRadioButton(QStringLiteral("数量(&S)"), this), QStringLiteral("ckSLTJ"));
    ckSRTJ = summaryNamed(new QRadioButton(QStringLiteral("收入(&R)"), this), QStringLiteral("ckSRTJ"));
    ckSRTJ->setChecked(true);
    summaryGroup(this, {ckSLTJ, ckSRTJ});
    summaryAdd(ExtraRow(), this, QStringLiteral("科室"), edZXKSMC);
    summaryAdd(ExtraRow(), this, QStringLiteral("费别"), edFBMC00);
    summaryAdd(ExtraRow(), this, QStringLiteral("项目类别"), edXMLB);
    for (QWidget* x : std::initializer_list<QWidget*>{rbKDKS, rbZXKS, CheckBox1, ckSLTJ, ckSRTJ}) ExtraRow()->addWidget(x);
    ExtraRow()->addStretch();
    summaryClosesOnPeriod(this);
    for (QComboBox* c : {edZXKSMC, edFBMC00, edXMLB}) summaryCloses(this, c);
    if (edYYJC00) summaryCloses(this, edYYJC00);
    // These radios get one handler that closes the result and also keeps the check box in step
    // with the department kind.
    for (QRadioButton* r : {rbKDKS, rbZXKS, ckSLTJ, ckSRTJ})
        connect(r, &QRadioButton::clicked, this, [this] {
            CloseResult();
            CheckBox1->setEnabled(rbKDKS->isChecked());
        });
    // the filter opens on the item name's column only
    disconnect(grid, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        const TColumnEh* col = grid->Columns(grid->SelectedIndex());
        if (col && col->FieldName().compare(QLatin1String("XMMC00"), Qt::CaseInsensitive) == 0) filter->AddFilter();
    });
}

void TfrmZYSF_ZYKSXM_BB::FillLists() {
    try {
        summaryFill(edZXKSMC, {QStringLiteral("所有科室")}, QStringLiteral("select BMMC00 from VW_SF_KSSRMC order by bh0000"));
        summaryFill(edFBMC00, {}, QStringLiteral("select FBMC00 from bm_brfbb0 order by FBBH00"));
        // This list has no entry for all, so the box is emptied after filling; the run reads a
        // blank text as "所有病人".
        edFBMC00->setEditText(QString());
        summaryFill(edXMLB, {QStringLiteral("发票项目")}, QStringLiteral("select XMMC00 from BM_FPXM00 order by bh0000"));
        // Added after the invoice items because the run finds these three by counting from the
        // end. A further entry has to go before them, or the positions in the run must change too.
        edXMLB->addItems({QStringLiteral("一级核算项目"), QStringLiteral("二级核算项目"), QStringLiteral("所有项目")});
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的默认条件失败"), e.message());
    }
}

// The fee class appears in brackets when one is given; a blank box adds nothing.
QString TfrmZYSF_ZYKSXM_BB::Title() const {
    const QString fb = edFBMC00->currentText().trimmed();
    return BranchPrefix() + QStringLiteral("门诊科室") + (fb.isEmpty() ? QString() : u'(' + fb + u')') + QStringLiteral("项目报表");
}

// ---------------------------------------------------------------- registration

namespace {
// For a window that needs its defaults but has no lists to fill. It also turns the window into the
// QWidget* the registration hands out.
template <class W>
QWidget* openSummary(W* w) {
    w->SetUpDefaults();
    return w;
}
}  // namespace

// The lists are filled here and not in the constructor, so constructing the window does not read
// them from the database.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZSR00_RBB000, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_MZSR00_RBB000;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
// OnShowDefaults comes first, because it resets the cashier and branch lists that the two paths
// below then set or extend. Both returns are cast to QWidget*, since a lambda without a stated
// return type needs the same type in each return.
KAVREL_REGISTER_WINDOW(TfrmZYSF_XJSRRBB_KJPZ00, [](const TWindowRequest& r) {
    auto* w = new TfrmZYSF_XJSRRBB_KJPZ00;
    w->OnShowDefaults();
    // A locked window returns before the mode is looked at, so the cashiers and branches are not
    // loaded for a box the user cannot change.
    if (r.arg(QStringLiteral("Locked")) == u"Y") {
        // the hand-in report's layout "3": the sheet's span and cashier, the branch left at all
        w->OpenForHandIn(r.arg(QStringLiteral("edFromDate")), r.arg(QStringLiteral("edFromTime")), r.arg(QStringLiteral("edToDate")),
                         r.arg(QStringLiteral("edToTime")), r.arg(QStringLiteral("edCZY000")));
        return static_cast<QWidget*>(w);
    }
    if (!r.mode.isEmpty()) w->SetMode(r.mode);
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmZYSF_KDBQ00_RBB000, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_KDBQ00_RBB000;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
// FillLists has to follow SetUpDefaults: it may move both dates to yesterday, and dates set by the
// defaults afterwards would overwrite that.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZSR00_BB, [](const TWindowRequest&) {
    auto* w = new TfrmMZSF_MZSR00_BB;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
// FillLists must have run before the first query, as the run works out the kind of statistics from
// the positions in the item list.
KAVREL_REGISTER_WINDOW(TfrmZYSF_ZYKSXM_BB, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_ZYKSXM_BB;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZSRHZ_RBB000, [](const TWindowRequest&) { return openSummary(new TfrmMZSF_MZSRHZ_RBB000); });
// Besides its categories, FillLists also hides the branch choice when there is nothing to choose,
// so it runs after SetUpDefaults has prepared the frame's own controls.
KAVREL_REGISTER_WINDOW(TfrmZYSF_ZYBRFY_TJ0000, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_ZYBRFY_TJ0000;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
