/*
 * Narrows the rows of a loaded grid by conditions the operator enters, in three variants that
 * share one dialog and one row test. Each AddFilter derives a type name from the current cell,
 * puts it with the cell's text into the global LookForValues and runs the dialog, which writes the
 * bounds back there. The condition is then stored and the rows are tested with GridFilterPasses.
 * Plain and data grids keep conditions in global lists tagged with window and dataset names and
 * hide rows through a proxy; the table widget keeps its own list and hides rows directly.
 * LookForValues must be filled before the dialog is shown and read before another dialog starts.
 */
#include "foundation/ui/gridfilter.h"

#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

TLookForValues LookForValues;
const QString kLookForGiveUp = QStringLiteral("giveupFlag");
// Entries 0 to DbGridFilterCount - 1 are the ones in use; AddFilter appends at the count and
// ClearFilter closes the gaps, so the loops can stop at the count.
std::array<TFieldList, 10> DbGridFilterTable;
int DbGridFilterCount = 0;
std::vector<TFieldList> DbGridEhFilterList;

namespace {

// These names must match what GridFilterTypeName returns, letter for letter and in the same case.
// The integer group matters in the dialog, which refuses fractions for it; the row test treats
// every number type alike.
bool isIntegerType(const QString& t) {
    return t == QLatin1String("int") || t == QLatin1String("smallint") || t == QLatin1String("word") ||
           t == QLatin1String("Largeint");
}
bool isNumberType(const QString& t) {
    return isIntegerType(t) || t == QLatin1String("float") || t == QLatin1String("currency");
}
bool isTextType(const QString& t) { return t == QLatin1String("string") || t == QLatin1String("widestring"); }

// A date-time as the filter compares it; invalid for a value that is no date.
QDateTime filterDateTime(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    // Text that does not parse as a whole is tried again by its first ten characters, so a
    // readable yyyy-MM-dd at the front still counts, taken at the start of that day.
    if (!dt.isValid()) dt = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate).startOfDay();
    return dt;
}

QString dateText(const QDateTime& dt) { return dt.date().toString(Qt::ISODate); }

// The text a grid shows for a value; a date-time with no time shows as its date.
QString filterDisplayText(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // The length of this text carries meaning: midnight gives 10 characters, as in 2024-03-05,
        // and any other time gives 19. GridFilterPasses tells dates from date-times by it.
        return dt.time() == QTime(0, 0) ? dateText(dt) : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// Steps 3 to 5 of adding a condition: asks, completes the values; false when abandoned.
bool askCondition(TFrmLookFor& dialog) {
    RunModal(dialog);
    // Ok and Cancel report through LookForValues.From, so the outcome is read there. Blanks alone
    // count as giving up too, which keeps an empty text key, one that every value contains, out of
    // the conditions.
    if (LookForValues.From == kLookForGiveUp || LookForValues.From.trimmed().isEmpty()) return false;
    if (LookForValues.TypeName == QLatin1String("date")) {
        // Date bounds are stored as plain yyyy-MM-dd, without a time, which the whole-day rule in
        // GridFilterPasses builds on.
        LookForValues.From = dateText(filterDateTime(LookForValues.From));
        LookForValues.To = dateText(filterDateTime(LookForValues.To));
    } else if (isTextType(LookForValues.TypeName)) {
        // A text condition has one key; copying it keeps To from holding the old cell text. Number
        // bounds stay as Ok left them.
        LookForValues.To = LookForValues.From;
    }
    return true;
}

}  // namespace

// The name comes from the value in hand, not from a declared column type. The numeric flag wins
// over the value's own type, so a number delivered as text is still compared as a number. An empty
// result makes each AddFilter stop before asking.
QString GridFilterTypeName(const QVariant& value, bool numeric) {
    if (numeric) return QStringLiteral("float");
    switch (value.typeId()) {
        case QMetaType::QString: return QStringLiteral("string");
        case QMetaType::Int: return QStringLiteral("int");
        case QMetaType::Short: return QStringLiteral("smallint");
        case QMetaType::UShort:
        case QMetaType::UInt: return QStringLiteral("word");
        case QMetaType::LongLong:
        case QMetaType::ULongLong: return QStringLiteral("Largeint");
        case QMetaType::Double:
        case QMetaType::Float: return QStringLiteral("float");
        case QMetaType::QDate:
        case QMetaType::QDateTime: return QStringLiteral("date");
        default: return {};
    }
}

bool GridFilterPasses(const QString& typeName, const QVariant& value, const TFieldList& c) {
    // The key may stand anywhere in the value and case is ignored: key "ab" passes "xABy".
    if (isTextType(typeName)) return value.toString().trimmed().toLower().contains(c.From.toLower());
    if (isNumberType(typeName)) {
        // A blank number counts as 0, as the grid's dataset reads it.
        const double v = value.isNull() ? 0 : value.toString().trimmed().toDouble();
        return c.From.toDouble() <= v && v <= c.To.toDouble();
    }
    if (typeName == QLatin1String("date")) {
        const QDateTime v = filterDateTime(value);
        // A blank or unreadable date fails every range.
        if (!v.isValid()) return false;
        const QDateTime from = filterDateTime(c.From), to = filterDateTime(c.To);
        // A value with a time passes for the whole "to" day.
        const bool hasTime = filterDisplayText(value).size() > 10;
        // With a "to" of 2024-03-05, a value of 2024-03-05 14:30:00 is held against 2024-03-06
        // 00:00 and passes. A plain date of 2024-03-06 is held against 2024-03-05 itself and
        // fails.
        return from <= v && v <= (hasTime ? to.addDays(1) : to);
    }
    // A type name outside the known groups lets no row pass, and that includes the empty name.
    return false;
}

// ---- the dialog --------------------------------------------------------------------------------

TFrmLookFor::TFrmLookFor(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Both pages are built once, page 0 for a text key and page 1 for a range, whose number and
    // date rows share one place. Which of them is seen is decided in showEvent.
    setObjectName(QStringLiteral("FrmLookFor"));
    setWindowTitle(QStringLiteral("查询条件"));
    pages_ = new QStackedWidget(this);

    auto* text = new QWidget(pages_);
    auto* tv = new QVBoxLayout(text);
    Lblstring = new QLabel(text);
    Lblstring->setObjectName(QStringLiteral("Lblstring"));
    EdtString = new QLineEdit(text);
    EdtString->setObjectName(QStringLiteral("EdtString"));
    tv->addWidget(Lblstring);
    tv->addWidget(EdtString);
    pages_->addWidget(text);

    auto* range = new QWidget(pages_);
    auto* rv = new QVBoxLayout(range);
    LblNotString = new QLabel(range);
    LblNotString->setObjectName(QStringLiteral("LblNotString"));
    rv->addWidget(LblNotString);
    numberRow_ = new QWidget(range);
    auto* nr = new QHBoxLayout(numberRow_);
    nr->setContentsMargins(0, 0, 0, 0);
    EdtNotString1 = new QLineEdit(numberRow_);
    EdtNotString1->setObjectName(QStringLiteral("EdtNotString1"));
    EdtNotString2 = new QLineEdit(numberRow_);
    EdtNotString2->setObjectName(QStringLiteral("EdtNotString2"));
    nr->addWidget(new QLabel(QStringLiteral("自:"), numberRow_));
    nr->addWidget(EdtNotString1);
    nr->addWidget(new QLabel(QStringLiteral("止:"), numberRow_));
    nr->addWidget(EdtNotString2);
    dateRow_ = new QWidget(range);
    auto* dr = new QHBoxLayout(dateRow_);
    dr->setContentsMargins(0, 0, 0, 0);
    DtPck1 = new QDateEdit(dateRow_);
    DtPck1->setObjectName(QStringLiteral("DtPck1"));
    DtPck2 = new QDateEdit(dateRow_);
    DtPck2->setObjectName(QStringLiteral("DtPck2"));
    for (QDateEdit* d : {DtPck1, DtPck2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    }
    dr->addWidget(new QLabel(QStringLiteral("自:"), dateRow_));
    dr->addWidget(DtPck1);
    dr->addWidget(new QLabel(QStringLiteral("止:"), dateRow_));
    dr->addWidget(DtPck2);
    rv->addWidget(numberRow_);
    rv->addWidget(dateRow_);
    pages_->addWidget(range);

    BtnOK = new QPushButton(QStringLiteral("确定(&Q)"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Otherwise a focused dialog button would become the default and take Enter; here Enter in an
    // input field is handled by eventFilter.
    for (QPushButton* b : {BtnOK, BtnCancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_);
    v->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmLookFor::Ok);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmLookFor::Cancel);
    for (QWidget* w : std::initializer_list<QWidget*>{EdtString, EdtNotString1, EdtNotString2, DtPck1, DtPck2})
        w->installEventFilter(this);
    setMinimumWidth(380);
}

// Differs from its base in one point: Enter in the text field confirms at once, where the base
// moves the focus on.
TFrmLookFor_GridEh::TFrmLookFor_GridEh(QWidget* parent) : TFrmLookFor(parent) {
    setObjectName(QStringLiteral("FrmLookFor_GridEh"));
    enterInTextPressesOk_ = true;
}

// The fields are filled on showing, not in the constructor, so they take whatever LookForValues
// holds at that moment.
void TFrmLookFor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const TLookForValues& v = LookForValues;
    if (isTextType(v.TypeName)) {
        pages_->setCurrentIndex(0);
        Lblstring->setText(QStringLiteral("输入在\"") + v.Caption + QStringLiteral("\"字段中查找的关键字符:"));
        EdtString->setText(v.From.trimmed());
        EdtString->setFocus();
        EdtString->selectAll();
        return;
    }
    pages_->setCurrentIndex(1);
    LblNotString->setText(QStringLiteral("请输入您要查找的  ") + v.Caption + QStringLiteral("  范围:"));
    const bool date = v.TypeName == QLatin1String("date");
    numberRow_->setVisible(!date);
    dateRow_->setVisible(date);
    if (date) {
        const QDate from = QDate::fromString(v.From.left(10), Qt::ISODate), to = QDate::fromString(v.To.left(10), Qt::ISODate);
        // The given dates are used just as a pair; if either is missing or unreadable, both fall
        // back to the last 30 days. On 2024-03-31 that offers 2024-03-01 to 2024-03-31.
        const bool given = !v.From.isEmpty() && !v.To.isEmpty() && from.isValid() && to.isValid();
        DtPck1->setDate(given ? from : QDate::currentDate().addDays(-30));
        DtPck2->setDate(given ? to : QDate::currentDate());
        DtPck1->setFocus();
    } else {
        EdtNotString1->setText(v.From);
        EdtNotString2->setText(v.To);
        EdtNotString1->setFocus();
        EdtNotString1->selectAll();
    }
}

// Writes the entered bounds into LookForValues in ascending order and closes the dialog. Unusable
// numbers leave it open with LookForValues unchanged.
void TFrmLookFor::Ok() {
    TLookForValues& v = LookForValues;
    if (isTextType(v.TypeName)) {
        // An empty key is turned into the give-up flag, so the caller adds no condition.
        v.From = EdtString->text().isEmpty() ? kLookForGiveUp : EdtString->text();
    } else if (v.TypeName == QLatin1String("date")) {
        QDate a = DtPck1->date(), b = DtPck2->date();
        if (b < a) std::swap(a, b);
        v.From = a.toString(Qt::ISODate);
        v.To = b.toString(Qt::ISODate);
    } else {
        QString a = EdtNotString1->text().trimmed(), b = EdtNotString2->text().trimmed();
        // A range needs both ends. With one left blank the dialog closes as given up, without a
        // warning.
        if (a.isEmpty() || b.isEmpty()) {
            v.From = kLookForGiveUp;
            accept();
            return;
        }
        bool okA = false, okB = false;
        double x, y;
        // Integer columns are parsed as whole numbers, so "3.5" is refused there but accepted for
        // a float column.
        if (isIntegerType(v.TypeName)) {
            x = a.toLongLong(&okA);
            y = b.toLongLong(&okB);
        } else {
            x = a.toDouble(&okA);
            y = b.toDouble(&okB);
        }
        if (!okA || !okB) {
            ShowWarningBox(QStringLiteral("[") + a + QStringLiteral("]") + QStringLiteral(" 或 ") + QStringLiteral("[") + b +
                           QStringLiteral("]") + QStringLiteral("不符合 ") + v.FieldName + QStringLiteral(" 数据类型！"));
            EdtNotString1->setFocus();
            // Returning without accept keeps the dialog open, so the operator can correct the
            // entry.
            return;
        }
        // The order is decided by the parsed numbers, because as text "20" sorts before "5";
        // entering 20 and 5 gives From "5" and To "20". Equal bounds are swapped too, which leaves
        // the range the same.
        if (!(x < y)) std::swap(a, b);
        v.From = a;
        v.To = b;
    }
    accept();
}

void TFrmLookFor::Cancel() {
    // The flag replaces the cell text that AddFilter had put into From; askCondition would
    // otherwise take that text for an answer.
    LookForValues.From = kLookForGiveUp;
    reject();
}

// Makes Enter walk through the fields: from the first number to the second, from the second to Ok,
// and from the dates to the next widget. Other keys keep their normal handling.
bool TFrmLookFor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    if (watched == EdtNotString1) {
        EdtNotString2->setFocus();
    } else if (watched == EdtNotString2 || (watched == EdtString && enterInTextPressesOk_)) {
        Ok();
    } else {
        focusNextChild();
    }
    // Enter ends here, so neither the field nor the dialog acts on it a second time.
    return true;
}

// ---- the record filter -------------------------------------------------------------------------

TGridRecordFilter::TGridRecordFilter(Conditions conditions, Value value, Type type, QObject* parent)
    : QSortFilterProxyModel(parent), conditions_(std::move(conditions)), value_(std::move(value)), type_(std::move(type)) {}

// The conditions live outside the model, which gets no signal when they change. Whoever changes
// them while the proxy stays installed must call this, or the old rows remain.
void TGridRecordFilter::Refresh() { invalidateFilter(); }

// The list is fetched anew for every row, so no copy can go stale. Conditions are joined by "and",
// and the first one that fails settles the row. The row passed to value_ is the source row, not
// the position on screen.
bool TGridRecordFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const std::vector<TFieldList> conditions = conditions_();
    if (conditions.empty()) return true;
    for (const TFieldList& c : conditions) {
        const QString type = type_(c.FieldName);
        if (!GridFilterPasses(type, value_(sourceRow, c.FieldName), c)) return false;
    }
    return true;
}

// ---- the plain grid's filter -------------------------------------------------------------------

TDbGridFilter::TDbGridFilter(QObject* owner) : QObject(owner) {}

// The proxy is a child of this object and dies with it, so a grid still showing it is first given
// back the source model.
TDbGridFilter::~TDbGridFilter() {
    if (grid_ && proxy_ && grid_->model() == proxy_) grid_->setModel(proxy_->sourceModel());
}

QString TDbGridFilter::FormName() const { return grid_ ? grid_->window()->objectName() : QString(); }

// Gives the unfiltered model whether or not the proxy is installed. The names, columns and values
// used below therefore come out the same before and after the switch to the proxy.
QAbstractItemModel* TDbGridFilter::SourceModel() const {
    if (!grid_ || !grid_->model()) return nullptr;
    return grid_->model() == proxy_ ? proxy_->sourceModel() : grid_->model();
}

QString TDbGridFilter::DataSetName() const {
    QAbstractItemModel* m = SourceModel();
    return m ? m->objectName() : QString();
}

// Fields are known by their header text and the first match wins. The result is -1 when no header
// fits or there is no model.
int TDbGridFilter::FieldColumn(const QString& field) const {
    QAbstractItemModel* m = SourceModel();
    for (int c = 0; m && c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == field) return c;
    return -1;
}

// Adds a condition taken from the current cell. Nothing is stored until the dialog has been
// answered, so each early return leaves the filter as it was.
void TDbGridFilter::AddFilter() {
    QAbstractItemModel* m = SourceModel();
    if (!m || m->rowCount() == 0 || !grid_->currentIndex().isValid()) return;
    QModelIndex current = grid_->currentIndex();
    // On a filtered grid the index belongs to the proxy; it has to be mapped before the source
    // model can read it.
    if (grid_->model() == proxy_) current = proxy_->mapToSource(current);
    const QVariant value = m->data(current, Qt::EditRole);
    const QString type = GridFilterTypeName(value, false);
    if (type.isEmpty()) return;
    // The ten places are shared by the plain grids of all windows, so conditions set elsewhere
    // count here as well.
    if (DbGridFilterCount >= static_cast<int>(DbGridFilterTable.size())) {
        ShowWarningBox(QStringLiteral("最多只能设置10个过滤条件！"));
        return;
    }
    const QString field = m->headerData(current.column(), Qt::Horizontal).toString();
    // The header text serves as field name and caption, and the cell's text as both bounds, so
    // confirming a number unchanged looks for that same value.
    LookForValues = {type, field, field, filterDisplayText(value), filterDisplayText(value)};
    TFrmLookFor dialog(grid_->window());
    if (!askCondition(dialog)) return;
    DbGridFilterTable[DbGridFilterCount++] =
        TFieldList{true, field, QString(), FormName(), DataSetName(), LookForValues.From, LookForValues.To};
    if (!proxy_) {
        // Created at the first condition and kept. The three functions look up the table and the
        // grid when they are called, so later conditions need no new proxy.
        proxy_ = new TGridRecordFilter(
            [this] {
                std::vector<TFieldList> mine;
                for (int i = 0; i < DbGridFilterCount; ++i) {
                    const TFieldList& c = DbGridFilterTable[i];
                    // The table is shared, so a condition counts here only when both window and
                    // dataset names agree.
                    if (c.InUse && c.FormName == FormName() && c.DataSetName == DataSetName()) mine.push_back(c);
                }
                return mine;
            },
            [this](int row, const QString& f) {
                const int c = FieldColumn(f);
                return c < 0 ? QVariant() : SourceModel()->data(SourceModel()->index(row, c), Qt::EditRole);
            },
            [this](const QString& f) {
                const int c = FieldColumn(f);
                QAbstractItemModel* sm = SourceModel();
                // The type is read from source row 0 rather than the tested row, so one condition
                // is judged by one type throughout.
                return c < 0 || sm->rowCount() == 0 ? QString() : GridFilterTypeName(sm->data(sm->index(0, c), Qt::EditRole), false);
            },
            this);
    }
    if (grid_->model() != proxy_) {
        // The source is set before the grid switches over, so the grid meets a model that already
        // has its rows and columns.
        proxy_->setSourceModel(m);
        grid_->setModel(proxy_);
    }
    // Needed when the proxy was installed before: nothing else tells it that the table has grown.
    proxy_->Refresh();
    // the current cell stays on its record while that is shown, else on the first row
    QModelIndex keep = proxy_->mapFromSource(current);
    // A record that has been filtered out maps to an invalid index, and row 0 of the filtered rows
    // is taken instead.
    if (!keep.isValid()) keep = proxy_->index(0, current.column());
    grid_->setCurrentIndex(keep);
}

// Takes the proxy off the grid and drops this window and dataset's conditions from the shared
// table.
void TDbGridFilter::ClearFilter() {
    if (grid_ && proxy_ && grid_->model() == proxy_) grid_->setModel(proxy_->sourceModel());
    // The table is copied, emptied and refilled with what stays, which keeps the used entries
    // together. Conditions A, B, A with A cleared leave B at place 0 and a count of 1.
    const std::array<TFieldList, 10> aside = DbGridFilterTable;
    const QString form = FormName(), data = DataSetName();
    DbGridFilterTable = {};
    DbGridFilterCount = 0;
    for (const TFieldList& c : aside)
        if (c.InUse && !(c.FormName == form && c.DataSetName == data)) DbGridFilterTable[DbGridFilterCount++] = c;
}

// ---- the data grid's filter --------------------------------------------------------------------

TDbGridEhFilter::TDbGridEhFilter(QObject* owner) : QObject(owner) {}

TDbGridEhFilter::~TDbGridEhFilter() {
    // Detaches the proxy from the grid before it is destroyed along with this object, its parent.
    if (grid_ && proxy_ && grid_->RowFilter() == proxy_) grid_->SetRowFilter(nullptr);
}

QString TDbGridEhFilter::FormName() const { return grid_ ? grid_->window()->objectName() : QString(); }

QString TDbGridEhFilter::DataSetName() const {
    return grid_ && grid_->DataSet() ? grid_->DataSet()->objectName() : QString();
}

// Follows the same path as the plain grid's AddFilter, but reads from the grid's dataset, which
// must be active, and stores without an upper limit.
void TDbGridEhFilter::AddFilter() {
    if (!grid_ || !grid_->DataSet() || !grid_->DataSet()->Active()) return;
    TGridQuery* data = grid_->DataSet();
    TColumnEh* column = grid_->Columns(grid_->SelectedIndex());
    const int row = grid_->Row();
    if (!column || row < 0) return;
    const int field = data->FieldIndex(column->FieldName());
    if (field < 0) return;
    const DbField value = data->Field(row, field);
    // A field the dataset calls numeric becomes "float" whatever type its value arrives in.
    const QString t = GridFilterTypeName(value.Value(), value.IsNumeric());
    if (t.isEmpty()) return;
    const QString text = filterDisplayText(value.Value());
    // Field name and title are kept apart: the dialog shows the title, while the conditions are
    // matched by field name.
    LookForValues = {t, column->FieldName(), column->Title(), text, text};
    TFrmLookFor_GridEh dialog(grid_->window());
    if (!askCondition(dialog)) return;
    DbGridEhFilterList.push_back(TFieldList{true, column->FieldName(), column->Title(), FormName(), DataSetName(),
                                            LookForValues.From, LookForValues.To});
    if (!proxy_) {
        // The functions ask the grid for its dataset at each call instead of holding on to the one
        // seen here, so a replaced dataset is picked up.
        proxy_ = new TGridRecordFilter(
            [this] {
                std::vector<TFieldList> mine;
                for (const TFieldList& c : DbGridEhFilterList)
                    if (c.InUse && c.FormName == FormName() && c.DataSetName == DataSetName()) mine.push_back(c);
                return mine;
            },
            [this](int r, const QString& f) {
                TGridQuery* d = grid_->DataSet();
                return d ? d->Field(r, d->FieldIndex(f)).Value() : QVariant();
            },
            [this](const QString& f) {
                TGridQuery* d = grid_->DataSet();
                const int i = d ? d->FieldIndex(f) : -1;
                // Record 0 supplies the type, so an empty dataset has to be ruled out before it is
                // read.
                if (i < 0 || d->RecordCount() == 0) return QString();
                const DbField v = d->Field(0, i);
                return GridFilterTypeName(v.Value(), v.IsNumeric());
            },
            this);
    }
    // An installed filter just needs to run again; otherwise it is handed to the grid now that the
    // new condition is in the list.
    if (grid_->RowFilter() != proxy_)
        grid_->SetRowFilter(proxy_);
    else
        proxy_->Refresh();
}

void TDbGridEhFilter::ClearFilter() {
    // The filter comes off before the list shrinks, so the remaining step needs no refresh.
    if (grid_ && proxy_ && grid_->RowFilter() == proxy_) grid_->SetRowFilter(nullptr);
    // Only this grid's conditions: the other windows keep theirs.
    const QString form = FormName(), data = DataSetName();
    std::erase_if(DbGridEhFilterList, [&](const TFieldList& c) { return c.FormName == form && c.DataSetName == data; });
}

// ---- the plain table widget ------------------------------------------------------------------

TTableWidgetFilter::TTableWidgetFilter(QTableWidget* grid, std::function<QString(int)> field, Value value,
                                       QObject* owner)
    : QObject(owner), grid_(grid), field_(std::move(field)), value_(std::move(value)) {}

// Works on widget rows directly. Failing rows are hidden and not removed, so the current row
// number can be passed to value_ as it is.
void TTableWidgetFilter::AddFilter() {
    if (!grid_ || grid_->rowCount() == 0 || grid_->currentRow() < 0 || grid_->currentColumn() < 0) return;
    const int row = grid_->currentRow();
    const QString field = field_(grid_->currentColumn());
    // An empty field name from field_ marks a column that cannot be filtered.
    if (field.isEmpty()) return;
    const QVariant value = value_(row, field);
    const QString type = GridFilterTypeName(value, false);
    if (type.isEmpty()) return;
    QTableWidgetItem* header = grid_->horizontalHeaderItem(grid_->currentColumn());
    const QString caption = header ? header->text() : field;
    LookForValues = {type, field, caption, filterDisplayText(value), filterDisplayText(value)};
    TFrmLookFor_GridEh dialog(grid_->window());
    if (!askCondition(dialog)) return;
    // The type is stored with the condition, so Apply does not have to work it out from a row
    // again. The list belongs to this object, and ClearFilter can empty it without sorting out
    // other windows' entries.
    conditions_.push_back({type, TFieldList{true, field, caption, grid_->window()->objectName(), grid_->objectName(),
                                            LookForValues.From, LookForValues.To}});
    Apply();
}

void TTableWidgetFilter::ClearFilter() {
    conditions_.clear();
    // With no conditions left every row passes, so this run shows them all again.
    Apply();
}

// Tests every row afresh and sets its state both ways, so a row hidden by an earlier run returns
// once it passes. It may be called at any time, also after the grid has been deleted.
void TTableWidgetFilter::Apply() {
    if (!grid_) return;
    int firstShown = -1;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        bool shown = true;
        // Once a condition has failed, the && skips the test for the remaining ones.
        for (const auto& [type, c] : conditions_) shown = shown && GridFilterPasses(type, value_(r, c.FieldName), c);
        grid_->setRowHidden(r, !shown);
        if (shown && firstShown < 0) firstShown = r;
    }
    // the current record is one the operator can see
    if (grid_->currentRow() >= 0 && grid_->isRowHidden(grid_->currentRow())) {
        // If rows 0 and 1 fail and row 2 passes, a current row of 0 moves to 2. A missing current
        // column, -1, becomes column 0; with no row left to show, the current item is cleared.
        if (firstShown >= 0) grid_->setCurrentCell(firstShown, qMax(grid_->currentColumn(), 0));
        else grid_->setCurrentItem(nullptr);
    }
}
