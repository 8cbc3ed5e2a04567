/*
 * Runs two hospital cost reports as windows built from a declaration: a table of settings and
 * callbacks handed to the common report window. In both, a stored procedure is run first and
 * returns a batch number, and the select that fills the grid reads the rows of that batch. The
 * cost control sheet then lets the user type into certain rows and works out the dependent rows
 * with exact decimal arithmetic when Enter is pressed. The settled patients' report instead names,
 * shows and hides its numbered amount columns after a run or a sort, using captions read for the
 * same batch.
 */
#include "reports/costcontrol.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "reports/groupincome.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimeEdit>

#include <cstdlib>

namespace {
// Index 0 or 1 in this list is the column number used by Value, bases_ and typingColumn_. The
// names must stay in capitals, since KeyPressed looks up an upper-cased field name here.
const QStringList kCostValueFields{QStringLiteral("BYHJ00"), QStringLiteral("BNLJ00")};

// Seven pixels a character plus 8 for the edges: 40 characters give 288.
int costWidth(int characters) { return characters * 7 + 8; }

// The comparison ignores case. The result is null when no column has the field, so a caller that
// uses it directly must ask for a declared column.
TColumnEh* costColumn(TDBGridEh* grid, const QString& field) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return grid->Columns(i);
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------- exact figures

CostFigure CostFigure::Parse(const QString& text) {
    // Accepts an optional sign, digits and one point, once spaces around the text and thousands
    // commas are gone. "1,234.5", ".5" and "5." are read; other text gives the default figure,
    // without an error.
    static const QRegularExpression number(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QString t = text.trimmed().remove(u',');
    const QRegularExpressionMatch m = number.match(t);
    // The pattern also matches a lone sign or a lone point, so at least one digit on either side
    // is asked for here.
    if (t.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return {};
    // Sixteen digits keep toLongLong within its range. Decimals are filled up to eight places and
    // cut after that without rounding: "0.5" gives 50000000 and "0.123456789" gives 12345678.
    const QString whole = m.captured(2).left(16), part = (m.captured(3) + QStringLiteral("00000000")).left(8);
    __int128 v = static_cast<__int128>(whole.isEmpty() ? 0 : whole.toLongLong()) * kScale + part.toLongLong();
    return CostFigure(m.captured(1) == u"-" ? -v : v);
}

// Dividing by zero returns the dividend unchanged. Otherwise the dividend is scaled up once more,
// so that the quotient has the same eight decimals as its operands; the 128-bit type leaves room
// for that product.
CostFigure CostFigure::DividedBy(CostFigure o) const {
    if (o.v_ == 0) return *this;
    const __int128 n = v_ * kScale;
    __int128 q = n / o.v_;
    const __int128 r = n % o.v_;
    // half away from zero
    const __int128 twice = (r < 0 ? -r : r) * 2, d = o.v_ < 0 ? -o.v_ : o.v_;
    // The division cuts towards zero, so a remainder of half the divisor or more moves the result
    // one unit outwards: 2 / 3 becomes 0.66666667. The direction comes from the operands' signs
    // because q itself may be 0 and have none.
    if (twice >= d) q += ((n < 0) != (o.v_ < 0)) ? -1 : 1;
    return CostFigure(q);
}

// Writes at least two and at most eight decimals, without thousands commas: 12.5 becomes "12.50"
// and 0.125 stays "0.125". Parse reads this text back to the same figure for values of up to
// sixteen whole digits.
QString CostFigure::Text() const {
    const bool negative = v_ < 0;
    const __int128 a = negative ? -v_ : v_;
    // The sign is put in front separately, because the whole part of -0.5 is 0 and would lose it.
    const qint64 whole = static_cast<qint64>(a / kScale), part = static_cast<qint64>(a % kScale);
    QString decimals = QStringLiteral("%1").arg(part, 8, 10, QLatin1Char('0'));
    while (decimals.size() > 2 && decimals.endsWith(u'0')) decimals.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(whole) + u'.' + decimals;
}

// ---------------------------------------------------------------- cost control

const QList<int>& TFrmMZSF_YLFYKZQK::TypedRows() {
    // These are item numbers from XH0000, not positions in the grid. The list decides both which
    // rows KeyPressed lets the user edit and which are shown in blue.
    static const QList<int> rows{3, 4, 8, 9, 19, 23};
    return rows;
}

const QList<int>& TFrmMZSF_YLFYKZQK::ComputedRows() {
    // In this file the list only picks the green text; Recompute names its rows itself, so a
    // number added here is coloured but not calculated.
    static const QList<int> rows{12, 13, 15, 26, 27, 28, 29};
    return rows;
}

// This runs while the base class is still waiting to be constructed, so self must not be used in
// the body. The callbacks merely store the pointer and use it once the window exists.
TReportSpec costControlDeclaration(TFrmMZSF_YLFYKZQK* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("FrmMZSF_YLFYKZQK");
    s.caption = QStringLiteral("门诊住院医疗费用控制情况");
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = QStringLiteral("查询日期范围:");
    s.branchAll = QStringLiteral("全 部");
    s.branchCaption = QStringLiteral("医 院 简 称:");
    s.listPrint = false;
    s.writesResults = true;
    s.closeBeforeRun = true;
    s.columns = {{QStringLiteral("XH0000"), QStringLiteral("序号"), costWidth(10)},
                 {QStringLiteral("MC0000"), QStringLiteral("项目名称"), costWidth(40)},
                 {QStringLiteral("DW0000"), QStringLiteral("单位"), costWidth(10)},
                 {QStringLiteral("BYHJ00"), QStringLiteral("本月数"), costWidth(15)},
                 {QStringLiteral("BNLJ00"), QStringLiteral("本年累计"), costWidth(15)}};
    // Runs the procedure first and then returns the select for the batch it reported. An empty
    // optional after a failure tells the caller that there is nothing to read.
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        const QString from = w.edFromDate->date().toString(QStringLiteral("yyyy.MM.dd")),
                      to = w.edToDate->date().toString(QStringLiteral("yyyy.MM.dd"));
        // The heading is fixed at the moment of the run, so a print names the period and the
        // branch of the figures shown even if the inputs have been changed since. Branch "0"
        // stands for the whole hospital.
        self->periodLine_ = QStringLiteral("查询时间段:") + from + QStringLiteral("--") + to + QStringLiteral(" 制表单位:") +
                            (w.BranchValue() != u"0" ? w.edYYJC00->currentText().trimmed()
                                                    : LoginSession.HospitalShortName + QStringLiteral("(全部)"));
        StoredProc proc(QStringLiteral("SP_SF_YLFYKZQK"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("as_YYID00"), w.BranchValue().trimmed())
            .In(QStringLiteral("as_TJFS00"), self->MonthMode() ? QStringLiteral("0") : QStringLiteral("1"))
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊住院医疗费用控制情况查询失败!!!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        // The batch number ties the select below to the rows of this run.
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        TReportSql r{QStringLiteral("select BMBH00 as XH0000,BMMC00 as MC0000,SJYSXM as DW0000,SFXM01 as BYHJ00,SFXM02 as BNLJ00"
                                    " from BM_YYSFTJ where ID0000=:lvID0000  and BMBH00>=0 order by BMBH00"),
                     {{QStringLiteral("lvID0000"), self->batch_}}};
        return r;
    };
    s.afterRun = [self](ReportWindow& w) {
        // The same two fields hold month and year figures or day and month figures, depending on
        // the mode, so their titles are set after each run.
        costColumn(w.grid, QStringLiteral("BYHJ00"))->SetTitle(self->MonthMode() ? QStringLiteral("本月数") : QStringLiteral("本日数"));
        costColumn(w.grid, QStringLiteral("BNLJ00"))->SetTitle(self->MonthMode() ? QStringLiteral("本年累计") : QStringLiteral("本月累计"));
        for (int c = 0; c < 2; ++c) {
            self->bases_[c].clear();
            // Rows 1 and 17 are overwritten by Recompute with their loaded value plus typed rows.
            // Their loaded values are therefore kept apart: with 100 loaded, typing 5 gives 105,
            // and correcting it to 7 gives 107 and not 112.
            for (int n : {1, 17})
                if (self->RowOfNumber(n) >= 0) self->bases_[c].insert(n, CostFigure::Parse(self->Value(n, c)));
        }
        // An entry still open belongs to the earlier result; forgetting it keeps FinishTyping from
        // writing into the new one.
        self->typingRow_ = -1;
    };
    s.rowTextColour = [](const TGridQuery& q, int row) {
        // A text that is no number reads as 0, which is in neither list, so such a row gets no
        // colour of its own.
        const int n = q.Field(row, q.FieldIndex(QStringLiteral("XH0000"))).AsString().toInt();
        if (TFrmMZSF_YLFYKZQK::TypedRows().contains(n)) return QColor(Qt::blue);
        if (TFrmMZSF_YLFYKZQK::ComputedRows().contains(n)) return QColor(Qt::darkGreen);
        return QColor();
    };
    s.specialTitle = [self](const ReportWindow&) {
        return LoginSession.HospitalShortName + (self->MonthMode() ? QStringLiteral("门诊住院医疗费用控制情况(按月统计)")
                                                                  : QStringLiteral("门诊住院医疗费用控制情况(按日统计)"));
    };
    s.specialPeriod = [self](const ReportWindow&) { return self->periodLine_; };
    s.specialNote = [](const ReportWindow&) {
        return QStringLiteral("单位负责人:      财务负责人：      审核:      制表人:") + LoginSession.OperatorName +
               QStringLiteral(" 制表时间:") + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    };
    return s;
}

// The base builds the common controls from the declaration; this part adds the month and day
// choice and takes over the grid's keys.
TFrmMZSF_YLFYKZQK::TFrmMZSF_YLFYKZQK(QMdiArea* area) : ReportWindow(costControlDeclaration(this), area) {
    edFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    edToDate->setObjectName(QStringLiteral("dtpEndDate"));
    RBMonth = new QRadioButton(QStringLiteral("按月统计"), this);
    RBMonth->setObjectName(QStringLiteral("RBMonth"));
    RBMonth->setChecked(true);
    RBday = new QRadioButton(QStringLiteral("按日统计"), this);
    RBday->setObjectName(QStringLiteral("RBday"));
    ExtraRow()->addWidget(RBMonth);
    ExtraRow()->addWidget(RBday);
    ExtraRow()->addStretch();
    // The clicked signal answers the user's press alone, so the setChecked above starts nothing. A
    // toggled signal would come from both buttons at one change.
    for (QRadioButton* b : {RBMonth, RBday})
        connect(b, &QRadioButton::clicked, this, [this] {
            DefaultPeriod();
            // Loaded figures and their column titles belong to the mode before the click, so the
            // result is closed.
            CloseResult();
        });
    grid->setToolTip(QStringLiteral("蓝色为可编辑行，绿色为计算行.编辑行输入完毕后按回车系统自动对计算行进行计算."));
    grid->installEventFilter(this);
}

bool TFrmMZSF_YLFYKZQK::MonthMode() const { return RBMonth->isChecked(); }

void TFrmMZSF_YLFYKZQK::DefaultPeriod() {
    const QDate today = AppClock::now().date();
    // The two dates change one after the other; blocking the signals keeps handlers from reacting
    // to a half-set period.
    const QSignalBlocker a(edFromDate), b(edToDate);
    if (MonthMode()) {
        // The month mode proposes the whole month before the present one. On 15 March 2024 it
        // gives 1 to 29 February, and in January it goes back to December of the year before.
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        edFromDate->setDate(first);
        edToDate->setDate(first.addMonths(1).addDays(-1));
    } else {
        edFromDate->setDate(today);
        edToDate->setDate(today);
    }
}

// Finds an item by its number in XH0000, since its place in the result may vary. Returns -1 when
// the result is closed or the item is absent, and the first match if a number occurs twice.
int TFrmMZSF_YLFYKZQK::RowOfNumber(int number) const {
    if (!qryResult->Active()) return -1;
    const int f = qryResult->FieldIndex(QStringLiteral("XH0000"));
    for (int r = 0; r < qryResult->RecordCount(); ++r)
        if (qryResult->Field(r, f).AsString().trimmed().toInt() == number) return r;
    return -1;
}

// A missing item gives an empty text, which Parse turns into the default figure. The column is an
// index into kCostValueFields and must be 0 or 1.
QString TFrmMZSF_YLFYKZQK::Value(int number, int column) const {
    const int r = RowOfNumber(number);
    return r < 0 ? QString() : qryResult->Field(r, qryResult->FieldIndex(kCostValueFields[column])).AsString();
}

// Works out both value columns from the texts in the result. The order matters: rows 1 and 17 come
// first because the quotients below read them again through Value.
void TFrmMZSF_YLFYKZQK::Recompute() {
    if (!qryResult->Active()) return;
    for (int c = 0; c < 2; ++c) {
        const int field = qryResult->FieldIndex(kCostValueFields[c]);
        // A formula runs only if its inputs and its target row are all present, so SetText is not
        // given row -1.
        auto has = [&](std::initializer_list<int> rows) {
            for (int n : rows)
                if (RowOfNumber(n) < 0) return false;
            return true;
        };
        auto r = [&](int n) { return CostFigure::Parse(Value(n, c)); };
        auto set = [&](int n, CostFigure v) { qryResult->SetText(RowOfNumber(n), field, v.Text()); };
        // a missing row leaves what depends on it as loaded
        if (has({1, 3, 4}) && bases_[c].contains(1)) set(1, bases_[c].value(1) + r(3) + r(4));
        // Starts from the loaded value, not from the row's present text, so repeated calls do not
        // add row 19 again.
        if (has({17, 19}) && bases_[c].contains(17)) set(17, bases_[c].value(17) + r(19));
        if (has({1, 6, 8, 9, 10, 12})) {
            // A divisor of zero counts as 1. With row 1 at 100, row 6 at 20, row 8 at 5, row 9 at
            // 0 and row 10 at 50, row 12 becomes 125 / 50, written "2.50".
            const CostFigure r10 = r(10).IsZero() ? CostFigure::Of(1) : r(10);
            set(12, (r(1) + r(6) + r(8) + r(9)).DividedBy(r10));
        }
        if (has({1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15})) {
            const CostFigure r10 = r(10).IsZero() ? CostFigure::Of(1) : r(10);
            // Row 1 already includes rows 3 and 4 from the step above, so subtracting them leaves
            // its loaded value.
            const CostFigure num = r(1) - r(3) - r(4) - r(5) + r(6) - r(7) + r(8) + r(9);
            // The zero check on row 10 comes before the subtraction, and the difference can still
            // be zero, as with 8 and 8; the numerator then stands as the result.
            const CostFigure den = r10 - r(11);
            set(15, den.IsZero() ? num : num.DividedBy(den));
        }
        if (has({17, 21, 23, 24, 26})) {
            // The second block follows the same pattern, with row 24 as its divisor and row 17 as
            // its base.
            const CostFigure r24 = r(24).IsZero() ? CostFigure::Of(1) : r(24);
            set(26, (r(17) + r(21) + r(23)).DividedBy(r24));
        }
        if (has({17, 19, 20, 21, 22, 23, 24, 25, 29})) {
            const CostFigure r24 = r(24).IsZero() ? CostFigure::Of(1) : r(24);
            // Subtracting row 19 takes back what was added to row 17 above, as rows 3 and 4 were
            // taken from row 1.
            const CostFigure num = r(17) - r(19) - r(20) + r(21) - r(22) + r(23);
            const CostFigure den = r24 - r(25);
            set(29, den.IsZero() ? num : num.DividedBy(den));
        }
    }
}

bool TFrmMZSF_YLFYKZQK::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        KeyPressed(k->key(), k->text());
        return true;  // the sheet takes its keys itself; the rest never reach the grid
    }
    return ReportWindow::eventFilter(watched, event);
}

// Ends the open entry, if there is one. Without keep, the old text comes back; with keep, the
// typed text is rewritten in the normal form of Text.
void TFrmMZSF_YLFYKZQK::FinishTyping(bool keep) {
    if (typingRow_ < 0) return;
    const int row = typingRow_, field = qryResult->FieldIndex(kCostValueFields[typingColumn_]);
    // Row and field are copied before the entry is marked as closed, so the writes below still
    // know their cell.
    typingRow_ = -1;
    // The comparison uses figures and not spelling: "12.5" over "12.50" counts as unchanged and
    // the cell keeps what was typed. A cleared cell is rewritten in either case, so it does not
    // stay empty.
    if (!keep) qryResult->SetText(row, field, typingBefore_);
    else if (CostFigure::Parse(typed_).Text() != CostFigure::Parse(typingBefore_).Text() || typed_.isEmpty())
        qryResult->SetText(row, field, CostFigure::Parse(typed_).Text());
}

// Handles one key of the sheet and returns whether it was used. Digits, the point, Backspace and
// Escape act on the typed rows of the two value columns; Enter works from any cell.
bool TFrmMZSF_YLFYKZQK::KeyPressed(int key, const QString& text) {
    // ASCII digits only: a full-width digit would read as 0
    const bool digit = text.size() == 1 && ((text[0] >= u'0' && text[0] <= u'9') || text[0] == u'.');
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!digit && !enter && key != Qt::Key_Backspace && key != Qt::Key_Escape) return false;
    if (!qryResult->Active() || qryResult->IsEmpty()) return false;
    const QModelIndex at = grid->currentIndex();
    // Without a current cell the index gives -1, and the first row or column is taken instead.
    const int row = std::max(0, at.row()), col = std::max(0, at.column());
    const QString field = col < grid->ColumnCount() ? grid->Columns(col)->FieldName() : QString();
    // Gives -1 for the number, name and unit columns, which makes them not editable.
    const int valueColumn = kCostValueFields.indexOf(field.toUpper());
    const int number = qryResult->Field(row, qryResult->FieldIndex(QStringLiteral("XH0000"))).AsString().toInt();
    const bool editable = valueColumn >= 0 && TypedRows().contains(number);
    if (enter) {
        // The entry must be closed before the calculation, so that Recompute reads the finished
        // figure. The cursor then moves one column right, or from the last column to the first of
        // the same row.
        FinishTyping(true);
        Recompute();
        grid->SetCurrentCell(row, col + 1 < grid->ColumnCount() ? col + 1 : 0);
        return true;
    }
    if (!editable) return false;  // dropped
    const int f = qryResult->FieldIndex(kCostValueFields[valueColumn]);
    // The first key in another cell closes the earlier entry and keeps it, but the dependent rows
    // wait for Enter.
    if (typingRow_ != row || typingColumn_ != valueColumn) {
        FinishTyping(true);
        typingRow_ = row, typingColumn_ = valueColumn;
        typingBefore_ = qryResult->Field(row, f).AsString();
        // A digit replaces the old value, while Backspace edits it: in a cell with "12.50", 7
        // gives "7" and Backspace gives "12.5".
        typed_ = key == Qt::Key_Backspace ? typingBefore_ : QString();
    }
    // Escape in a cell without an open entry has just opened one above, so it writes the same text
    // back and changes nothing.
    if (key == Qt::Key_Escape) {
        FinishTyping(false);
    } else {
        if (key == Qt::Key_Backspace) typed_.chop(1);
        else typed_ += text;
        // The raw text is shown while typing; it takes its normal form when the entry is closed.
        qryResult->SetText(row, f, typed_);
    }
    grid->SetCurrentCell(row, col);
    return true;
}

// ---------------------------------------------------------------- settled patients' costs

namespace {
// Takes the number from an amount column's name: "SFXM07" gives 7. Other names, and a rest that is
// no number, give -1.
int settledColumnNumber(const QString& field) {
    if (!field.startsWith(QLatin1String("SFXM"), Qt::CaseInsensitive)) return -1;
    bool ok = false;
    const int n = field.mid(4).toInt(&ok);
    return ok ? n : -1;
}
}  // namespace

// Here too self is stored but not used until the callbacks run. The captions read in alsoRead must
// be there before afterRun calls ApplyFieldRules, and both need the batch set in listInRun.
TReportSpec settledCostDeclaration(TfrmZYSF_BB_JSBRFY* self) {
    TReportSpec s;
    s.objectName = QStringLiteral("frmZYSF_BB_JSBRFY");
    s.caption = QStringLiteral("病人结算费用报表");
    s.rule = TPeriodRule::S;
    s.periodCaption = QStringLiteral("结算日期");
    s.pickerName = QStringLiteral("edCZY000");
    s.pickerCaption = QStringLiteral("操作员:");
    s.columnSetup = true;
    s.gridFilter = true;
    s.designedColumns = false;
    s.writesResults = true;
    s.listInRun = [self](ReportWindow& w, DbQuery& q) -> std::optional<TReportSql> {
        const TReportPeriod p = w.Period();
        const QString dept = self->edBQMC00->currentText().trimmed();
        StoredProc proc(QStringLiteral("SP_SF_JSBRFY_BB0000"));
        proc.In(QStringLiteral("AS_KSRQ00"), p.fromDate)
            .In(QStringLiteral("AS_JSRQ00"), p.toDate)
            .In(QStringLiteral("AS_KSSJ00"), p.fromTime)
            .In(QStringLiteral("AS_JSSJ00"), p.toTime)
            .In(QStringLiteral("AS_KSMC00"), dept.isEmpty() ? QStringLiteral("所有科室") : dept)
            .In(QStringLiteral("AS_XXLB00"), self->ByAccountingItem() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_BRLB00"), self->EX_BRLB->currentData().toString())
            .In(QStringLiteral("AS_HSXMLB"), self->cbHSXMLB->currentIndex() < 1 ? QStringLiteral("1") : self->cbHSXMLB->currentData().toString())
            .In(QStringLiteral("AS_CZYXM0"), w.OperatorText().trimmed())
            .Out(QStringLiteral("AD_ID0000"))
            .Messages();
        dm().ExecProcIn(q, proc);
        if (proc.Failed()) {
            w.Fail(QStringLiteral("门诊病人结算费用统计失败!"), proc.YHMSG0(), proc.SYSMSG());
            return std::nullopt;
        }
        self->batch_ = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        QString columns;
        // Builds SFXM01 to SFXM80 with two-digit numbers. The comma after the last one is needed,
        // as SFXM96 follows directly.
        for (int i = 1; i <= 80; ++i) columns += QStringLiteral("SFXM%1,").arg(i, 2, 10, QLatin1Char('0'));
        TReportSql r{QStringLiteral("select BMBH00,GHH000,XM0000,BRGFZH,XMHJ00,") + columns +
                         QStringLiteral("SFXM96,SFXM97,SFXM98,SFXM99 from vw_SF_brjsbb_0000001  where ID0000 =:lvID0000  order by ghh000"),
                     {{QStringLiteral("lvID0000"), self->batch_}}};
        return r;
    };
    // Fills the map from column number to caption. Invoice items have a common list of names,
    // while accounting items are numbered for the run and are therefore looked up by its batch.
    s.alsoRead = [self](ReportWindow&, DbQuery& q) {
        self->captions_.clear();
        if (!self->ByAccountingItem()) {
            self->captions_ = ReadInvoiceItemNames(q, false);
            self->captions_.insert(96, QStringLiteral("药品比例"));
            return;
        }
        const bool first = self->cbHSXMLB->currentIndex() < 1;
        q.Close();
        // The grouping gives one row per column number, and min picks a single name if several
        // match. The two statements differ in the view and key of the first or second accounting
        // level.
        q.SetSql(first ? QStringLiteral("select k.BH0000, min(v.HSXMMC) from BM_GHKSTJ_KSDY00 k join VW_BM_YJHSXM v"
                                        " on v.YJHSBH = trim(k.GHKSMC) where k.ID0000 = :id group by k.BH0000")
                       : QStringLiteral("select k.BH0000, min(v.HSXMMC) from BM_GHKSTJ_KSDY00 k join VW_BM_EJHSXM v"
                                        " on v.EJHSBH = trim(k.GHKSMC) where k.ID0000 = :id group by k.BH0000"));
        q.Bind(QStringLiteral("id"), self->batch_);
        q.Open();
        // The number is stored as text; as an integer it matches what settledColumnNumber returns,
        // so "07" and SFXM07 meet at 7.
        for (; !q.Eof(); q.Next()) self->captions_.insert(q.Field(0).AsString().trimmed().toInt(), q.Field(1).AsString().trimmed());
        q.Close();
    };
    s.fieldFormat = [](const QString& field) {
        // The numbered columns and the total get two decimals and thousands separators.
        return settledColumnNumber(field) >= 0 || field.compare(QLatin1String("XMHJ00"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("#,##0.00")
                   : QString();
    };
    s.afterRun = [self](ReportWindow&) { self->ApplyFieldRules(); };
    s.listTitle = [self](const ReportWindow& w) {
        return LoginSession.HospitalShortName + w.Spec().caption + self->EX_BRLB->currentText() + w.OperatorText().trimmed();
    };
    s.listLabels = [](const ReportWindow& w, TGridReportHost& host) {
        host.SetCaption(QStringLiteral("qrlbHJJE00_L"), w.StatusText());
        host.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
        host.SetCaption(QStringLiteral("QRLabel8"), QStringLiteral("单位: 元"));
        host.SetCaption(QStringLiteral("lblYY"), QStringLiteral("结算时间:") + w.Period().Text());
    };
    s.specialTitle = [self](const ReportWindow& w) {
        return LoginSession.HospitalShortName + w.Spec().caption + self->EX_BRLB->currentText();
    };
    s.specialPeriod = [](const ReportWindow& w) { return QStringLiteral("结算时间:") + w.Period().Text(); };
    return s;
}

// Adds the department, patient category and item choices to the common controls and replaces some
// of the base window's reactions with its own.
TfrmZYSF_BB_JSBRFY::TfrmZYSF_BB_JSBRFY(QMdiArea* area) : ReportWindow(settledCostDeclaration(this), area) {
    edBQMC00 = new QComboBox(this);
    edBQMC00->setObjectName(QStringLiteral("edBQMC00"));
    edBQMC00->setEditable(true);
    edBQMC00->setMaxVisibleItems(12);
    edBQMC00->setMinimumContentsLength(10);
    EX_BRLB = new QComboBox(this);
    EX_BRLB->setObjectName(QStringLiteral("EX_BRLB"));
    EX_BRLB->setMinimumContentsLength(10);
    rbFPXM = new QRadioButton(QStringLiteral("按票据项目显示(&F)"), this);
    rbFPXM->setObjectName(QStringLiteral("rbFPXM"));
    rbFPXM->setChecked(true);
    ckHSXM = new QRadioButton(QStringLiteral("按核算项目显示(&H)"), this);
    ckHSXM->setObjectName(QStringLiteral("ckHSXM"));
    lblHSXM = new QLabel(QStringLiteral("特定核算项目:"), this);
    lblHSXM->setObjectName(QStringLiteral("lblHSXM"));
    cbHSXMLB = new QComboBox(this);
    cbHSXMLB->setObjectName(QStringLiteral("cbHSXMLB"));
    cbHSXMLB->addItem(QStringLiteral("一级核算项目"), QStringLiteral("1"));
    cbHSXMLB->addItem(QStringLiteral("二级核算项目"), QStringLiteral("2"));
    lblHSXM->setVisible(false);
    cbHSXMLB->setVisible(false);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("挂号科室"), this));
    ExtraRow()->addWidget(edBQMC00);
    ExtraRow()->addWidget(new QLabel(QStringLiteral("病人类别："), this));
    ExtraRow()->addWidget(EX_BRLB);
    ExtraRow()->addWidget(rbFPXM);
    ExtraRow()->addWidget(ckHSXM);
    ExtraRow()->addWidget(lblHSXM);
    ExtraRow()->addWidget(cbHSXMLB);
    ExtraRow()->addStretch();
    // Toggled is right here because the level box must also disappear when the other button is
    // chosen, which sends no click from this one.
    connect(ckHSXM, &QRadioButton::toggled, this, [this](bool on) {
        lblHSXM->setVisible(on);
        cbHSXMLB->setVisible(on);
    });
    // a changed period leaves the result open; only its prints go off
    for (QDateEdit* d : {edFromDate, edToDate}) {
        // Drops the dateChanged connections that have this window as receiver. It must come before
        // the new connection, which would otherwise be removed with them.
        disconnect(d, &QDateEdit::dateChanged, this, nullptr);
        connect(d, &QDateEdit::dateChanged, this, [this] {
            BtnPrint->setEnabled(false);
            BtnTSDY->setEnabled(false);
        });
    }
    for (QTimeEdit* t : {edFromTime, edToTime}) {
        disconnect(t, &QTimeEdit::timeChanged, this, nullptr);
        connect(t, &QTimeEdit::timeChanged, this, [this] {
            BtnPrint->setEnabled(false);
            BtnTSDY->setEnabled(false);
        });
    }
    connect(grid, &TDBGridEh::TitleClick, this, [this] { SortChanged(); });
    // the column setup acts only while the result is open
    disconnect(btnShow, &QPushButton::clicked, nullptr, nullptr);
    // The earlier click handlers had to go first, or they would still run with the result closed.
    connect(btnShow, &QPushButton::clicked, this, [this] {
        if (qryResult->Active()) ShowColumns();
    });
}

// Fills the department and patient category boxes from the database. The entry for all patients is
// added before the reads, so the category box has a first item even when they fail.
void TfrmZYSF_BB_JSBRFY::FillLists() {
    edBQMC00->clear();
    EX_BRLB->clear();
    EX_BRLB->addItem(QStringLiteral("所有病人"), QStringLiteral("-1"));
    try {
        DbQuery& q = dm().qryCmd;
        // The query object is shared through the data module, so it is closed before a new
        // statement and again after the last row.
        q.Close();
        q.SetSql(QStringLiteral("select  *  from  vw_sf_mzghks where BMXZ00 in ('1','5')  order by bh0000"));
        q.Open();
        for (; !q.Eof(); q.Next()) edBQMC00->addItem(q.FieldByName(QStringLiteral("BMMC00")).AsString().trimmed());
        q.Close();
        q.SetSql(QStringLiteral("select YBMC00, YBLB00 from IC_YBBRLB"));
        q.Open();
        for (; !q.Eof(); q.Next()) EX_BRLB->addItem(q.Field(0).AsString().trimmed(), q.Field(1).AsString().trimmed());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取报表的条件失败"), e.message());
    }
    // An editable box selects its first item by itself when it is filled. Clearing index and text
    // brings back the empty state that listInRun reads as all departments.
    edBQMC00->setCurrentIndex(-1);
    edBQMC00->setEditText(QString());
    EX_BRLB->setCurrentIndex(0);
}

bool TfrmZYSF_BB_JSBRFY::ByAccountingItem() const { return ckHSXM->isChecked(); }

// Sets titles, widths and visibility from the field names. It runs after a run and again after a
// sort, and relies on captions_ holding the names of the last run.
void TfrmZYSF_BB_JSBRFY::ApplyFieldRules() {
    auto width = [this](TColumnEh* c, int characters) {
        // The width follows the grid's font: the characters times the width of a zero, plus 8
        // pixels.
        c->SetWidth(characters * grid->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8);
    };
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TColumnEh* c = grid->Columns(i);
        const QString f = c->FieldName().toUpper();
        const int n = settledColumnNumber(f);
        // The first column goes by position, before its name is looked at; in the select above
        // that is BMBH00.
        if (i == 0) {
            c->SetVisible(false);
        } else if (f == u"GHH000") {
            c->SetTitle(QStringLiteral("挂号号")), width(c, 13);  // the twelve digits whole
        } else if (f == u"XM0000") {
            c->SetTitle(QStringLiteral("姓名")), width(c, 8);
        } else if (f == u"BRGFZH") {
            c->SetTitle(QStringLiteral("公费证号")), width(c, 8);
        } else if (f == u"XMHJ00") {
            c->SetTitle(QStringLiteral("合计"));
        } else if (n >= 0) {
            // A numbered column without a caption is hidden, so of the eighty selected those with
            // a name remain. Numbers from 96 are hidden here too and brought back by the fixed
            // list below.
            const QString caption = n >= 96 ? QString() : captions_.value(n);
            c->SetTitle(caption);
            c->SetVisible(!caption.isEmpty());
        }
    }
    static const QList<QPair<QString, QString>> fixed{{QStringLiteral("SFXM96"), QStringLiteral("药品比例")},
                                                      {QStringLiteral("SFXM97"), QStringLiteral("自付金额")},
                                                      {QStringLiteral("SFXM98"), QStringLiteral("记帐金额")},
                                                      {QStringLiteral("SFXM99"), QStringLiteral("公费金额")}};
    // The name is compared again after the search, so a column that is not an exact match does not
    // get the title.
    for (const auto& [field, title] : fixed)
        if (TColumnEh* c = grid->Columns(FindGridColumnIndex(grid, field)); c && c->FieldName().compare(field, Qt::CaseInsensitive) == 0) {
            c->SetTitle(title);
            c->SetVisible(true);
        }
    // One row is left out of the count of persons, so 41 rows show 40; the lower limit keeps an
    // empty result at 0 instead of -1.
    SetStatusText(QStringLiteral("合计人数:") + QString::number(std::max(0, qryResult->RecordCount() - 1)) + QStringLiteral("人"));
    btnShow->setEnabled(true);
}

// Sorts the result by the marked columns and then applies the column rules again.
void TfrmZYSF_BB_JSBRFY::SortChanged() {
    const QList<TColumnEh*> marked = grid->SortMarkedColumns();
    // The name and direction of the first marked column are saved before the sort, and the column
    // is looked up by name afterwards, so no column pointer is carried across.
    const QString first = marked.isEmpty() ? QString() : marked.first()->FieldName();
    const TSortMarkerEh marker = marked.isEmpty() ? TSortMarkerEh::smNoneEh : marked.first()->SortMarker();
    ApplyGridSortToQuery(grid, qryResult);
    ApplyFieldRules();
    // Puts back the mark of the first sort column; without a marked column there is nothing to
    // restore.
    if (!first.isEmpty()) grid->SetSortMarker(FindGridColumnIndex(grid, first), marker, false);
}

// DefaultPeriod comes after SetUpDefaults, so the dates of the chosen mode are the ones that stand
// when the window opens.
KAVREL_REGISTER_WINDOW(TFrmMZSF_YLFYKZQK, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_YLFYKZQK;
    w->SetUpDefaults();
    w->DefaultPeriod();
    w->edFromDate->setFocus();
    return static_cast<QWidget*>(w);
});
// The lists are filled after the common defaults, so the empty department and the entry for all
// patients are the opening choice.
KAVREL_REGISTER_WINDOW(TfrmZYSF_BB_JSBRFY, [](const TWindowRequest&) {
    auto* w = new TfrmZYSF_BB_JSBRFY;
    w->SetUpDefaults();
    w->FillLists();
    return static_cast<QWidget*>(w);
});
