/*
 * Lets the user find a record by typing part of its code, name or phonetic code into an edit, with
 * a popup list of the matches. The edit watches its own keys through an application filter: a
 * press decides whether the key gets through, and the release opens the popup. On opening, the
 * typed text moves to the popup's search field, where each change builds and runs a new statement
 * from the edit's option, search field and match mode. Choosing a row writes its values back to
 * the edit and posts an Enter, so the form goes on as if the user had pressed it. The flags in
 * g_lookup are shared by all the edits and link a press, its release and the loss of focus.
 */
#include "foundation/ui/inputeditbde.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// State all look-up edits share: one popup shows at a time.
struct LookupShared {
    // Set when the popup is opened or one row is found, and cleared by the next key release in an
    // edit. While it is set, neither Enter nor leaving the edit starts another look-up.
    bool popupHandled = false;  // the popup (or a direct look-up) has dealt with the text
    bool enterFound = false;    // the last Enter look-up found exactly one row
    QChar lastChar;             // the character the current key typed
    int boldFirstColumn = -1;   // XT_SRFSLXSCT, read once per run (-1 not yet)
} g_lookup;

// Indexed by the numeric value of the search field, as the menu texts below are; the order here
// must follow the values 0 to 4.
const char* const kFieldCaptions[] = {"编码", "名称", "拼音", "五笔", "所有"};
const char* const kFieldMenu[] = {"编码", "名称", "拼音码", "五笔码", "所有"};
// Indexed by the numeric value of the match mode, 0 to 2.
const char* const kModeCaptions[] = {"向后", "前后", "完全"};
const char* const kModeMenu[] = {"向后模糊匹配", "前后模糊匹配", "完全模糊匹配"};
// Serves both as the number of row labels and as the step of Page Up and Page Down.
constexpr int kRowLabels = 13;

// Accepts ASCII digits alone, so the text has to be folded first; full-width digits are plain ones
// by then.
bool lookupAllDigits(const QString& t) {
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString searchColumn(const TQueryOption& o, TSRMValue field) {
    switch (field) {
        case svBM: return o.InputFieldBM;
        case svMC: return o.InputFieldMC;
        case svWBM: return o.InputFieldWBM;
        // A search over all fields ends up here too, so its rows are sorted by the phonetic
        // column.
        default: return o.InputFieldPYM;
    }
}

// The characters a look-up edit takes: letters, digits, blank, "%" and "." (full-width forms too).
bool lookupAcceptsChar(const QString& text) {
    const QString f = text.normalized(QString::NormalizationForm_KC);
    if (f.isEmpty()) return false;
    const char32_t c = f.toUcs4().value(0);
    // Exactly one character may come out of the folding. Chinese characters count as letters and
    // are accepted.
    return f.toUcs4().size() == 1 &&
           (QChar::isLetter(c) || QChar::isDigit(c) || c == U' ' || c == U'%' || c == U'.');
}

bool isDigitOrLetterKey(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
}

}  // namespace

QString FoldLookupText(const QString& typed) {
    // Lower case matches the lower() on the column side of the condition, and the compatibility
    // form turns full-width "ＡＢ１" into "ab1".
    return typed.normalized(QString::NormalizationForm_KC).trimmed().toLower();
}

QString EscapeLikeText(const QString& text) {
    QString r;
    r.reserve(text.size() * 2);
    for (QChar c : text) {
        // The backslash is escaped as well, being the escape character itself: "5%_a" becomes
        // "5\%\_a", and the typed signs are searched for literally.
        if (c == u'\\' || c == u'%' || c == u'_') r += u'\\';
        r += c;
    }
    return r;
}

// For "ab" the three modes give "ab%", "%ab%" and "%a%b%". An empty text gives a pattern of "%"
// signs, which matches each value that is not null.
QString LookupLikePattern(const QString& folded, TPPFXValue mode) {
    switch (mode) {
        case pvXHPP: return EscapeLikeText(folded) + u'%';
        case pvQHPP: return u'%' + EscapeLikeText(folded) + u'%';
        case pvWQPP: {
            // one "%" after every character; a character outside the basic plane counts once
            QString p = QStringLiteral("%");
            for (char32_t c : folded.toUcs4()) p += EscapeLikeText(QString::fromUcs4(&c, 1)) + u'%';
            return p;
        }
    }
    return QStringLiteral("%");
}

// The cast lets numeric columns be searched as well, and the escape clause belongs to
// EscapeLikeText. The column name goes into the text as it is, while the typed value travels as a
// parameter.
QString LookupLikeCondition(const QString& column, const QString& param) {
    return QStringLiteral("lower(cast(%1 as text)) like :%2 escape '\\'").arg(column, param);
}

TQueryOption OperatorLookupOption() {
    TQueryOption o;
    o.TableName = QStringLiteral("VW_SF_SFY000");
    // The first field added is the one the edit shows after a choice, here the name and not the
    // card number.
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 80);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 80);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 70);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 70);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 100);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    return o;
}

void TQueryOption::AddField(const QString& name, const QString& caption, int width, bool visible) {
    // Each field takes four consecutive strings: name, caption, width and visibility. FieldNumber
    // has to grow along with them, since it bounds the loops over the fields.
    FieldList << name << caption << QString::number(width) << (visible ? QStringLiteral("是") : QStringLiteral("否"));
    ++FieldNumber;
}

QString TQueryOption::ShownName(int i) const {
    const QString n = FieldName(i);
    // "a.XM0000" is selected under its full name but appears in the result as "XM0000", which is
    // how the list asks for it.
    const int dot = n.indexOf(u'.');
    return dot < 0 ? n : n.mid(dot + 1);
}

// Builds the statement for the direct look-up and for the list. With the operator option, "12"
// typed for the phonetic field in the first mode compares PYSM00 and also XKH000 with "12%", and
// sorts by XKH000, then PYSM00.
TLookupStatement BuildLookupStatement(const TQueryOption& o, TSRMValue field, TPPFXValue mode, TDBTValue db,
                                      const QString& orderField, const QString& orderField1, const QString& typed,
                                      bool forList) {
    const QString t = FoldLookupText(typed);
    QStringList columns;
    for (int i = 0; i < o.FieldNumber; ++i) columns << o.FieldName(i);
    QString cols = columns.join(u',');
    // The memo and colour columns come after the option's fields, so the first column stays the
    // value the edit shows.
    if (o.DisplayMemo && !o.MemoFieldName.trimmed().isEmpty()) cols += u',' + o.MemoFieldName;
    if (!o.ColorFieldName.trimmed().isEmpty()) cols += u',' + o.ColorFieldName;

    TLookupStatement s;
    // The row limit stands at the front as Top for dvSQL and at the end as limit for dvOracle.
    s.sql = db == dvSQL ? QStringLiteral("select Top %1 %2 from %3").arg(o.RecordNumber).arg(cols, o.TableName)
                        : QStringLiteral("select %1 from %2").arg(cols, o.TableName);
    const QString f = searchColumn(o, field);
    const QString code = o.InputFieldBM;
    const bool digits = lookupAllDigits(t);
    // The search over all fields covers the three code columns, not the name; a column the option
    // leaves blank is skipped.
    if (field == svALL) {
        QStringList any;
        for (const QString& c : {code, o.InputFieldPYM, o.InputFieldWBM})
            if (!c.trimmed().isEmpty()) any << LookupLikeCondition(c, QStringLiteral("BM0000"));
        s.sql += QStringLiteral(" where (") + any.join(QStringLiteral(" or ")) + QStringLiteral(" )");
    } else {
        s.sql += QStringLiteral(" where (") + LookupLikeCondition(f, QStringLiteral("BM0000"));
        // Digits are likely to be a code, so they are compared with the code column too, unless
        // that is already the one searched.
        if (digits && code.compare(f, Qt::CaseInsensitive) != 0)
            s.sql += QStringLiteral(" or ") + LookupLikeCondition(code, QStringLiteral("BM0000"));
        s.sql += u')';
    }
    // One value serves all the conditions, because they use the same parameter name.
    s.binds.append({QStringLiteral("BM0000"), LookupLikePattern(t, mode)});
    // The filter is SQL text and gets brackets of its own, so an OR inside it cannot widen the
    // search.
    if (!o.FilterStr.trimmed().isEmpty()) s.sql += QStringLiteral(" and( ") + o.FilterStr + QStringLiteral(" ) ");

    s.sql += QStringLiteral(" Order By ");
    if (!orderField.trimmed().isEmpty()) s.sql += orderField + u',';
    if (digits && code.compare(f, Qt::CaseInsensitive) != 0) s.sql += code + u',';
    // Sorts by where the text occurs: for "ab", "abc" at place 1 comes before "xab" at place 2.
    // The direct look-up leaves this out, as it needs just the number of rows.
    if (forList && mode == pvQHPP && !t.isEmpty()) {
        s.sql += QStringLiteral("strpos(lower(cast(%1 as text)), cast(:BM0001 as text)),").arg(f);
        // Bound without escaping, since strpos knows no wildcards.
        s.binds.append({QStringLiteral("BM0001"), t});
    }
    s.sql += f;
    if (!orderField1.trimmed().isEmpty()) s.sql += u',' + orderField1 + QStringLiteral(" DESC");
    if (db == dvOracle) s.sql += QStringLiteral(" limit %1").arg(o.RecordNumber);
    return s;
}

// ---- the popup's list model: the query's rows under the option's columns -------------------------

class TfrmdisplayinputBDE::ListModel : public QAbstractTableModel {
public:
    ListModel(TfrmdisplayinputBDE* popup) : QAbstractTableModel(popup), popup_(popup) {}

    // The model holds no rows; it reads them from the popup's query. After the query is opened
    // again it must be reset, or the view goes on with the old row count.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : popup_->query_->RecordCount(); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : columns_.size(); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const TGridQuery* q = popup_->query_;
        // Cells are found by field name and not by position, so the extra memo and colour columns
        // do not disturb the list.
        if (role == Qt::DisplayRole) return q->DisplayText(index.row(), columns_.value(index.column()));
        if (role == Qt::FontRole && index.column() == 0 && bold_) {
            QFont f = popup_->grid_->font();
            f.setBold(true);
            return f;
        }
        if (role == Qt::ForegroundRole && !colorField_.isEmpty()) {
            const QString v = q->DisplayText(index.row(), colorField_).trimmed();
            bool ok = false;
            // For example 255 (0x0000FF) gives pure red and 16711680 (0xFF0000) pure blue. An
            // empty value, 0 or text that is no number leaves the default colour.
            const int c = v.toInt(&ok);
            // a negative value names a system colour, not one of its own
            if (v.isEmpty() || v == QLatin1String("0") || !ok || c < 0 || c > 0xFFFFFF) return {};
            // the stored colour is blue, green, red from the high byte down
            return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return captions_.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }
    // The number of columns may change with the option, so the whole change is wrapped in a model
    // reset.
    void setColumns(const QStringList& names, const QStringList& captions, const QString& colorField, bool bold) {
        beginResetModel();
        columns_ = names;
        captions_ = captions;
        colorField_ = colorField;
        bold_ = bold;
        endResetModel();
    }
    // The reset also clears the view's current row, which the caller has to set again.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    const QStringList& columns() const { return columns_; }

private:
    TfrmdisplayinputBDE* popup_;
    QStringList columns_, captions_;
    QString colorField_;
    bool bold_ = false;
};

// ---- TInputEditBDE -----------------------------------------------------------------------------

TInputEditBDE::TInputEditBDE(QWidget* parent) : QLineEdit(parent), popup_(new TfrmdisplayinputBDE(this)) {
    // The popup already exists at this point, and its constructor read this edit's search field
    // and match mode through UpdateButtons; those members must therefore be initialised before
    // popup_.
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);
}

// The popup is a window without a parent, so it has to be deleted here. The application object may
// already be gone when the edit is destroyed late.
TInputEditBDE::~TInputEditBDE() {
    if (qApp) qApp->removeEventFilter(this);
    delete popup_;
}

void TInputEditBDE::TakeOperatorDefaults(int recordNumber) {
    // Limited to 0 to 3, so the search over all fields (4) cannot become the default; a stored 7
    // becomes 3.
    field_ = static_cast<TSRMValue>(std::clamp(DefaultInputFieldIndex, 0, 3));
    ppfx_ = DefaultPPFX;
    option_.RecordNumber = recordNumber;
}

// Tries to settle the text without showing the list and reports true when exactly one row matches.
// It works when typing codes is enabled, and uses the popup's own query, so the popup's model has
// to follow.
bool TInputEditBDE::LookupByText(const QString& text) {
    if (!enterBh_) return false;
    const QString t = text.trimmed();
    try {
        const TLookupStatement s = BuildLookupStatement(option_, field_, ppfx_, dbType_, orderField_, orderField1_, t, false);
        TGridQuery* q = popup_->query_;
        q->SetSql(s.sql);
        q->SetParams(s.binds);
        q->Open();
        popup_->model_->reset();
        // No match also drops the earlier selection, whereas several matches leave it alone.
        if (q->RecordCount() == 0) selected_.clear();
        // The row limit must be at least 2 for this test to mean anything: with a limit of 1, the
        // first of many matches would pass for the only one.
        if (q->RecordCount() != 1) return false;
        selected_.clear();
        // All the columns are kept for the caller, and the first of them becomes the edit's text.
        for (int i = 0; i < q->FieldCount(); ++i) selected_ << q->Field(0, i).AsString().trimmed();
        setText(selected_.value(0));
        g_lookup.popupHandled = true;
        return true;
    } catch (const std::exception&) {
        return false;  // the edit keeps what it had
    }
}

void TInputEditBDE::focusInEvent(QFocusEvent* event) {
    // Installed (again) on every focus, so this edit sees its keys before the form's key preview,
    // as its own key handling comes before the form's.
    if (qApp) qApp->installEventFilter(this);
    QLineEdit::focusInEvent(event);
}

void TInputEditBDE::focusOutEvent(QFocusEvent* event) {
    if (qApp) qApp->removeEventFilter(this);
    // Text left behind is settled when the user goes elsewhere. The flag stops this when the focus
    // goes to the popup, which already has the text.
    if (!actAsEdit_ && !g_lookup.popupHandled && !text().trimmed().isEmpty()) LookupByText(text());
    QLineEdit::focusOutEvent(event);
}

void TInputEditBDE::inputMethodEvent(QInputMethodEvent* event) {
    QLineEdit::inputMethodEvent(event);
    // Text from an input method opens the list as a typed letter does.
    if (!actAsEdit_ && !event->commitString().isEmpty() && !enterBh_) OpenPopup();
}

bool TInputEditBDE::eventFilter(QObject* watched, QEvent* event) {
    // As an application filter this sees the events of all objects, so those of others must pass
    // untouched.
    if (watched != this || actAsEdit_) return false;
    // True from KeyDown stops the key before the edit and the form get it; a release is looked at
    // and passed on.
    if (event->type() == QEvent::KeyPress) return KeyDown(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease) KeyUp(static_cast<QKeyEvent*>(event));
    return false;
}

bool TInputEditBDE::KeyDown(QKeyEvent* e) {
    g_lookup.enterFound = false;
    g_lookup.lastChar = QChar();
    const int key = e->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        // Either key wipes the whole text along with the chosen record, so no shortened text stays
        // beside values that belong to another record.
        selected_.clear();
        clear();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter looks the text up once. After a choice in the popup the flag is still set, and the
        // posted Enter goes straight through.
        if (enterBh_ && !text().trimmed().isEmpty() && !g_lookup.popupHandled) {
            g_lookup.enterFound = LookupByText(text());
            if (!g_lookup.enterFound) return true;  // the key-up opens the list
        }
        // Passed on so that the form can act on it, for instance after a single match.
        return false;
    }
    // Keys the dialog handles before any control, and the function keys, go on.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape ||
        (key >= Qt::Key_F1 && key <= Qt::Key_F12) || key == Qt::Key_Left || key == Qt::Key_Down)
        return false;
    // Shortcuts with Ctrl or Alt belong to the edit or the form.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (!e->text().isEmpty()) {
        // A character that is not accepted is swallowed and does not reach the text.
        if (!lookupAcceptsChar(e->text())) return true;
        { const QString f = FoldLookupText(e->text()); g_lookup.lastChar = f.isEmpty() ? QChar(u' ') : f.front(); }
        return false;
    }
    // Keys without text, such as Up, Right or Home, are swallowed; the modifier keys go on.
    return key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt ? true : false;
}

// Opening waits for the release, because by then the typed character is in the edit and can be
// handed to the popup.
void TInputEditBDE::KeyUp(QKeyEvent* e) {
    g_lookup.popupHandled = false;
    // A held key sends repeated releases; the list waits for the final one.
    if (e->isAutoRepeat()) return;
    const int key = e->key();
    Qt::KeyboardModifiers mods = e->modifiers();
    // The modifier being released does not count as held. With "%" typed as Shift and 5, releasing
    // 5 stops below while Shift is down; releasing Shift then finds "%" still in lastChar and
    // opens the list.
    if (key == Qt::Key_Shift) mods &= ~Qt::ShiftModifier;
    if (key == Qt::Key_Control) mods &= ~Qt::ControlModifier;
    if (key == Qt::Key_Alt) mods &= ~Qt::AltModifier;
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const bool codeKey = isDigitOrLetterKey(key) || (keypad && key == Qt::Key_Period);
    if (enterBh_ && codeKey) return;  // typing a code does not open the list
    const QChar c = g_lookup.lastChar;
    // Either the character typed or the key itself can open the list. Enter does so where codes
    // may be typed and the look-up on the press did not find its single row.
    const bool open = (!c.isNull() && (c == u'%' || c == u'.' || c.isDigit() || c.isLetter())) ||
                      isDigitOrLetterKey(key) || key == Qt::Key_Space ||
                      ((key == Qt::Key_Return || key == Qt::Key_Enter) && enterBh_ && !g_lookup.enterFound);
    if (open)
        OpenPopup();
    else
        g_lookup.lastChar = QChar();
}

void TInputEditBDE::OpenPopup() {
    const QString t = text().trimmed();
    // With an empty edit there is nothing to return to, so Cancel must not bring back an earlier
    // choice.
    if (t.isEmpty()) selected_.clear();
    popup_->SetSearchTextSilently(t);
    // The text now lives in the popup's search field; Choose or Cancel puts a value back.
    clear();
    popup_->markedForShow_ = true;
    // Queued, so the current key event is finished before the popup appears and takes the focus.
    QMetaObject::invokeMethod(popup_, &TfrmdisplayinputBDE::ShowPosted, Qt::QueuedConnection);
    g_lookup.popupHandled = true;
}

// ---- TfrmdisplayinputBDE -----------------------------------------------------------------------

TfrmdisplayinputBDE::TfrmdisplayinputBDE(TInputEditBDE* edit)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), edit_(edit), query_(new TGridQuery(this)) {
    setObjectName(QStringLiteral("frmdisplayinputBDE"));
    setWindowTitle(QStringLiteral("辅助输入法提示"));
    resize(400, 289);
    setFont(edit->font());

    editInput_ = new QLineEdit(this);
    editInput_->setObjectName(QStringLiteral("EditInput"));
    editInput_->setStyleSheet(QStringLiteral("QLineEdit { color: navy; background: #ffffe1; }"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("lblResult"));
    btnField_ = new QToolButton(this);
    btnField_->setObjectName(QStringLiteral("TlBtnInputField"));
    btnField_->setToolTip(QStringLiteral("切换输入码(CTRL+M)"));
    btnField_->setPopupMode(QToolButton::MenuButtonPopup);
    btnPPFX_ = new QToolButton(this);
    btnPPFX_->setObjectName(QStringLiteral("TlBtnPPFX"));
    btnPPFX_->setToolTip(QStringLiteral("切换匹配方向(CTRL+P)"));
    btnPPFX_->setPopupMode(QToolButton::MenuButtonPopup);

    menuField_ = new QMenu(this);
    auto* fieldGroup = new QActionGroup(menuField_);
    // The position in the menu is cast to the search field, so the entries must stand in the order
    // of its values. The action group keeps one of them checked.
    for (int i = 0; i < 5; ++i) {
        QAction* a = menuField_->addAction(QString::fromUtf8(kFieldMenu[i]));
        a->setCheckable(true);
        fieldGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            edit_->field_ = static_cast<TSRMValue>(i);
            UpdateButtons();
            RefreshList();
        });
    }
    btnField_->setMenu(menuField_);
    connect(btnField_, &QToolButton::clicked, this, &TfrmdisplayinputBDE::CycleInputField);
    menuPPFX_ = new QMenu(this);
    auto* modeGroup = new QActionGroup(menuPPFX_);
    // Built the same way, with the position cast to the match mode.
    for (int i = 0; i < 3; ++i) {
        QAction* a = menuPPFX_->addAction(QString::fromUtf8(kModeMenu[i]));
        a->setCheckable(true);
        modeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            edit_->ppfx_ = static_cast<TPPFXValue>(i);
            UpdateButtons();
            RefreshList();
        });
    }
    btnPPFX_->setMenu(menuPPFX_);
    connect(btnPPFX_, &QToolButton::clicked, this, &TfrmdisplayinputBDE::CyclePPFX);

    model_ = new ListModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setMinimumSectionSize(16);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setFixedHeight(20);
    grid_->setWordWrap(false);
    // The focus stays in the search field, so typing goes on while the arrow keys move through the
    // list.
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->installEventFilter(this);
    connect(grid_, &QTableView::doubleClicked, this, [this] { Choose(); });

    // The row labels "0" to "12" beside the visible rows, for Ctrl and a digit.
    rowLabels_ = new QWidget(this);
    auto* labels = new QVBoxLayout(rowLabels_);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    // The space equals the grid's header of 20 pixels plus its frame, and the labels are 18 high
    // like the rows. Those sizes must change together, or the numbers drift away from their rows.
    labels->addSpacing(20 + grid_->frameWidth());
    for (int i = 0; i < kRowLabels; ++i) {
        auto* l = new QLabel(QString::number(i), rowLabels_);
        l->setFixedHeight(18);
        l->setAlignment(Qt::AlignCenter);
        labels->addWidget(l);
    }
    labels->addStretch();
    rowLabels_->setFixedWidth(18);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("DBMemo1"));
    memo_->setReadOnly(true);
    memo_->setMaximumHeight(60);
    memo_->hide();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(editInput_, 2);
    top->addWidget(result_, 2);
    top->addWidget(btnField_);
    top->addWidget(btnPPFX_);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(rowLabels_);
    middle->addWidget(grid_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(1);
    v->addLayout(top);
    v->addLayout(middle, 1);
    v->addWidget(memo_);

    editInput_->installEventFilter(this);
    connect(editInput_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Text set by SetSearchTextSilently starts no query, and neither does text that contains a
        // blank.
        if (!silent_ && !t.contains(u' ')) RefreshList();
    });
    // Connected after setModel, because that call gives the view a new selection model.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateResult(); });
    // Needs both menus in place, since it checks their entries.
    UpdateButtons();
}

TfrmdisplayinputBDE::~TfrmdisplayinputBDE() = default;

int TfrmdisplayinputBDE::CurrentRow() const {
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Fills the field while the popup is still hidden; ShowPosted runs the query later, once the
// columns are set.
void TfrmdisplayinputBDE::SetSearchTextSilently(const QString& text) {
    silent_ = true;
    editInput_->setText(text);
    silent_ = false;
}

void TfrmdisplayinputBDE::ShowPosted() {
    // The mark is taken back at once, so two queued calls show the popup once, and a hide in
    // between cancels it.
    if (!markedForShow_) return;
    markedForShow_ = false;
    // The user may have moved on before the queued call ran; the popup must not open over another
    // field.
    if (QApplication::focusWidget() != edit_) return;
    if (edit_->dispWinWidth_ > 0) resize(edit_->dispWinWidth_, height());
    // Under the edit, one pixel to its left, kept on the screen; above it when there is no room.
    QScreen* screen = edit_->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QPoint p = edit_->mapToGlobal(QPoint(-1, edit_->height()));
    // On a screen 1920 wide starting at 0, right() is 1919, so a popup 400 wide that would begin
    // at 1600 moves to 1519.
    if (p.x() + width() > area.right()) p.setX(area.right() - width());
    if (p.x() < 1) p.setX(1);
    if (p.y() + height() > area.bottom()) p.setY(edit_->mapToGlobal(QPoint(0, 0)).y() - height());
    move(p);
    // The columns are set up before RefreshList, which hides some of them by index and looks for
    // the first visible one.
    PrepareShow();
    show();
    RefreshList();
    editInput_->setFocus();
    // The cursor goes behind the text with nothing selected, so the next letter is added and does
    // not replace it.
    editInput_->end(false);
}

void TfrmdisplayinputBDE::PrepareShow() {
    const TQueryOption& o = edit_->option_;
    grid_->horizontalHeader()->setSectionResizeMode(edit_->autoFit_ ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (g_lookup.boldFirstColumn < 0) {
        // Set before the query, so a failed read counts as "no" and is not tried again at the next
        // opening.
        g_lookup.boldFirstColumn = 0;
        try {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select substr(VALUE0, 1, 1) from XT_XTCS00 where NAME00 = 'XT_SRFSLXSCT'"));
            q.Open();
            g_lookup.boldFirstColumn = !q.Eof() && q.Field(0).AsString() == QLatin1String("Y") ? 1 : 0;
        } catch (const std::exception&) {
        }
    }
    UpdateButtons();
    QStringList names, captions;
    for (int i = 0; i < o.FieldNumber; ++i) {
        names << o.ShownName(i);
        captions << o.FieldCaption(i);
    }
    // Goes before the loop below, as the view has sections to hide or size only once the model has
    // its columns.
    model_->setColumns(names, captions, o.ColorFieldName.trimmed(), g_lookup.boldFirstColumn == 1);
    for (int i = 0; i < o.FieldNumber; ++i) {
        grid_->setColumnHidden(i, !o.FieldVisible(i));
        // Stored widths apply when the columns are not stretched to fill the list.
        if (!edit_->autoFit_) grid_->setColumnWidth(i, o.FieldWidth(i));
    }
    memo_->setVisible(o.DisplayMemo && !o.MemoFieldName.trimmed().isEmpty());
}

// Runs the search for the present text, field and mode, and then selects the first row. It is
// called on opening, on typing and on each change of the two buttons.
void TfrmdisplayinputBDE::RefreshList() {
    const TQueryOption& o = edit_->option_;
    // The name column is typed through an input method; codes in Latin letters.
    editInput_->setInputMethodHints(edit_->field_ == svMC ? Qt::ImhNone
                                                         : Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    try {
        const TLookupStatement s = BuildLookupStatement(o, edit_->field_, edit_->ppfx_, edit_->dbType_, edit_->orderField_,
                                                        edit_->orderField1_, editInput_->text(), true);
        query_->SetSql(s.sql);
        query_->SetParams(s.binds);
        query_->Open();
    } catch (const std::exception&) {
        return;  // the list stays as it was
    }
    model_->reset();
    // Of the code columns just the searched one stays visible: a search by PYSM00 hides XKH000 and
    // WBSM00. The other columns keep the visibility PrepareShow gave them, and a search by name
    // hides all three codes.
    if (o.ShowAllFields) {
        const QString searched = searchColumn(o, edit_->field_).trimmed().toUpper();
        for (int i = 0; i < o.FieldNumber; ++i) {
            const QString n = o.ShownName(i).trimmed().toUpper();
            const bool codeLike = n == o.InputFieldBM.trimmed().toUpper() || n == o.InputFieldPYM.trimmed().toUpper() ||
                                  n == o.InputFieldWBM.trimmed().toUpper();
            if (codeLike) grid_->setColumnHidden(i, n != searched);
        }
    }
    // With no rows the -1 is ignored, and the reset above has already cleared the current row.
    SetCurrentRow(query_->RecordCount() > 0 ? 0 : -1);
    // Called directly because a model reset sends no row change signal; an empty result would
    // otherwise keep showing the old value.
    UpdateResult();
}

void TfrmdisplayinputBDE::SetCurrentRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // The current cell goes to the first column that is not hidden; if all of them are, the index
    // is held at the last one.
    int column = 0;
    while (column < model_->columnCount() && grid_->isColumnHidden(column)) ++column;
    grid_->setCurrentIndex(model_->index(row, std::min(column, std::max(0, model_->columnCount() - 1))));
}

void TfrmdisplayinputBDE::MoveRow(int delta) {
    const int n = model_->rowCount();
    if (n == 0) return;
    // At row 15 of 20, Page Down asks for 28 and gets 19. With no current row, one step down goes
    // from -1 to row 0.
    SetCurrentRow(std::clamp(CurrentRow() + delta, 0, n - 1));
}

void TfrmdisplayinputBDE::UpdateButtons() {
    btnField_->setText(QString::fromUtf8(kFieldCaptions[edit_->field_]));
    btnPPFX_->setText(QString::fromUtf8(kModeCaptions[edit_->ppfx_]));
    // Checking an entry from code does not send triggered, so this does not start another refresh.
    menuField_->actions().value(edit_->field_)->setChecked(true);
    menuPPFX_->actions().value(edit_->ppfx_)->setChecked(true);
}

void TfrmdisplayinputBDE::UpdateResult() {
    const int row = CurrentRow();
    // Shows the first field of the row, the same value Choose writes into the edit.
    result_->setText(row < 0 ? QString() : query_->Field(row, 0).AsString());
    const QString memoField = edit_->option_.MemoFieldName.trimmed();
    if (memo_->isVisible() || (edit_->option_.DisplayMemo && !memoField.isEmpty()))
        memo_->setPlainText(row < 0 ? QString() : query_->DisplayText(row, memoField));
}

void TfrmdisplayinputBDE::CycleInputField() {
    // After the last field (4) the next step gives 5 % 5 = 0, the code again.
    edit_->field_ = static_cast<TSRMValue>((edit_->field_ + 1) % 5);
    UpdateButtons();
    RefreshList();
}

void TfrmdisplayinputBDE::CyclePPFX() {
    edit_->ppfx_ = static_cast<TPPFXValue>((edit_->ppfx_ + 1) % 3);
    UpdateButtons();
    RefreshList();
}

// Hands the current row to the edit. Without a row the popup just closes: no values are set and no
// Enter follows.
void TfrmdisplayinputBDE::Choose() {
    const int row = CurrentRow();
    if (row < 0) {
        hide();
        return;
    }
    QStringList values;
    for (int i = 0; i < query_->FieldCount(); ++i) values << query_->Field(row, i).AsString();
    edit_->selected_ = values;
    edit_->setText(values.value(0));
    edit_->end(false);
    hide();
    // Posted rather than sent, so it arrives after the focus is back in the edit and its key
    // filter is installed again. The form then sees an ordinary Enter and can move on.
    QCoreApplication::postEvent(edit_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    edit_->setFocus();
}

void TfrmdisplayinputBDE::Cancel() {
    // Puts back the first value of the record chosen earlier; with none, the edit stays as empty
    // as OpenPopup left it. The Enter follows here too.
    if (!edit_->selected_.isEmpty()) edit_->setText(edit_->selected_.first());
    hide();
    QCoreApplication::postEvent(edit_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    edit_->setFocus();
}

// Returns true for a key the list has used; false lets it reach the search field as typing.
bool TfrmdisplayinputBDE::HandleKey(QKeyEvent* e) {
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (key) {
        case Qt::Key_PageUp: MoveRow(-kRowLabels); return true;
        case Qt::Key_PageDown: MoveRow(kRowLabels); return true;
        case Qt::Key_Up: MoveRow(-1); return true;
        case Qt::Key_Down: MoveRow(1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: Choose(); return true;
        case Qt::Key_Escape: Cancel(); return true;
        case Qt::Key_Space:
            // Space chooses the row, so it does not get into the search text; Ctrl and Space is
            // left to others, such as an input method switch.
            if (ctrl) return false;
            Choose();
            return true;
        default: break;
    }
    if (ctrl && key == Qt::Key_M) {
        CycleInputField();
        return true;
    }
    if (ctrl && key == Qt::Key_P) {
        CyclePPFX();
        return true;
    }
    if (ctrl && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int n = key - Qt::Key_0;
        // The digit counts from the topmost visible row, as the labels do; rowAt gives -1 for an
        // empty list. Scrolled to row 5, Ctrl and 3 chooses row 8, provided the list has at least
        // 9 rows.
        const int top = grid_->rowAt(0) < 0 ? 0 : grid_->rowAt(0);
        if (model_->rowCount() > top + n) {
            SetCurrentRow(top + n);
            Choose();
        }
        // Used up even when there is no such row, so the shortcut does not reach the search field.
        return true;
    }
    return false;
}

bool TfrmdisplayinputBDE::eventFilter(QObject* watched, QEvent* event) {
    // The grid is watched as well, so a key that lands there acts as it does in the search field.
    if (event->type() == QEvent::KeyPress && (watched == editInput_ || watched == grid_))
        return HandleKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease && watched == grid_) return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmdisplayinputBDE::hideEvent(QHideEvent* event) {
    // Drops a showing that is still queued, so a popup that was just closed does not come back.
    markedForShow_ = false;
    QWidget::hideEvent(event);
}
