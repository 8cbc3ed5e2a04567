/*
 * Runs lookup dialogs in which the operator types a code, chooses the column it is matched against
 * and picks a row from a grid. TLookupPicker does the shared work: typing, a match button or a
 * filter box leads to Search, which builds one statement from Source, the typed text and
 * ExtraConditions and reloads the grid. The derived pickers supply table, columns and conditions,
 * and two of them add a filter box. Accepting closes the dialog, and FieldText then reads values
 * of the current row.
 */
#include "foundation/ui/pickers.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Department the doctor picker selects at its next showing. It works once: showEvent sets it back
// to all departments after use.
QString ShowInputDeptPreset = QStringLiteral("所有科室");

namespace {

// First entry of both department boxes, where it stands for no filter.
const QString kAllDepts = QStringLiteral("所有科室");

// The order code, pinyin, wubi is fixed, because CheckButtonOfOperatorField picks a radio button
// by position. Button 1 is therefore pinyin in pickers built with this.
QList<TLookupPicker::MatchButton> codePinyinWubi(const QString& codeCaption, const QString& code, const QString& py,
                                                 const QString& wb) {
    return {{codeCaption, code}, {QStringLiteral("按拼音码(&P)"), py}, {QStringLiteral("按五笔码(&N)"), wb}};
}

}  // namespace

// ---- TLookupPicker -----------------------------------------------------------------------------

TLookupPicker::TLookupPicker(const QString& objectName, const QString& caption, const QList<MatchButton>& buttons,
                             int checkedButton, const QList<GridColumn>& columns, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint), buttons_(buttons) {
    setObjectName(objectName);
    setWindowTitle(caption);
    topPanel_ = new QWidget(this);
    auto* top = new QHBoxLayout(topPanel_);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(new QLabel(QStringLiteral("输入码"), topPanel_));
    edSRM_ = new QLineEdit(topPanel_);
    edSRM_->setObjectName(QStringLiteral("edSRM"));
    top->addWidget(edSRM_, 1);
    // radios_ and buttons_ run in parallel: radio i stands for buttons_[i], which MatchColumn
    // relies on.
    for (int i = 0; i < buttons.size(); ++i) {
        auto* r = new QRadioButton(buttons[i].caption, topPanel_);
        r->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        r->setChecked(i == checkedButton);
        // The radio buttons never take the focus, so after a click the operator can go on typing
        // in the input field.
        r->setFocusPolicy(Qt::NoFocus);
        radios_ << r;
        top->addWidget(r);
        // clicked is sent for a user's click and not for setChecked, so choosing a button from
        // code does not start a search.
        connect(r, &QRadioButton::clicked, this, [this] { Search(); });
    }
    btnCancel_ = new QPushButton(QStringLiteral("取消(&C)"), topPanel_);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCancel_->setAutoDefault(false);
    btnCancel_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(btnCancel_);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    query_ = new TGridQuery(this);
    grid_ = new TDBGridEh(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (const GridColumn& c : columns) grid_->AddColumn(c.field, c.title, c.width);
    grid_->SetDataSet(query_);
    grid_->installEventFilter(this);
    connect(grid_, &QAbstractItemView::doubleClicked, this, &QDialog::accept);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(topPanel_);
    v->addWidget(grid_, 1);
    edSRM_->installEventFilter(this);
    // textChanged also fires for setText, so text set from code searches as well unless the
    // field's signals are blocked.
    connect(edSRM_, &QLineEdit::textChanged, this, [this] {
        if (TypingSearches()) Search();
    });
    // The column widths plus 40, but at least 560: the department columns add up to 400 and give
    // 440, so 560 is used, while the doctor columns add up to 530 and give 570.
    int width = 40;
    for (const GridColumn& c : columns) width += c.width;
    resize(std::max(width, 560), 360);
}

// An index out of range gives a null pointer.
QRadioButton* TLookupPicker::MatchRadio(int i) const { return radios_.value(i); }

QString TLookupPicker::MatchColumn() const {
    for (int i = 0; i < radios_.size(); ++i)
        if (radios_[i]->isChecked()) return buttons_[i].column;
    // With no radio button checked the first column is used.
    return buttons_.value(0).column;
}

// An empty result gives -1 whatever row the grid reports, so accepting by key and FieldText need
// only test for a negative row.
int TLookupPicker::CurrentRow() const { return query_->RecordCount() > 0 ? grid_->Row() : -1; }

QString TLookupPicker::FieldText(const QString& field) const {
    const int row = CurrentRow();
    return row < 0 ? QString() : query_->DisplayText(row, field);
}

// An override returns conditions that Search joins with "and", and appends to the binds one value
// for each placeholder it uses.
QStringList TLookupPicker::ExtraConditions(DbBinds&) const { return {}; }

QString TLookupPicker::OrderBy() const { return MatchColumn(); }

bool TLookupPicker::PrefixOnly() const { return LoadedParameters.IPTDRT == QLatin1String("Y"); }

void TLookupPicker::CheckButtonOfOperatorField() {
    // Listed in the order of codePinyinWubi, so the position is the radio index: an FZSRF0 of
    // "五笔码" checks radio 2. Any other value leaves the present choice. Only pickers with that
    // button order may call this.
    static const char* const names[] = {"编码", "拼音码", "五笔码"};
    for (int i = 0; i < 3 && i < radios_.size(); ++i)
        if (LoadedParameters.FZSRF0 == QString::fromUtf8(names[i])) radios_[i]->setChecked(true);
}

// Rebuilds the whole statement each time, so text, match button and filter boxes always act
// together. Placeholders and binds are collected side by side and must stay matched.
void TLookupPicker::Search() {
    DbBinds binds;
    QStringList conditions;
    const QString t = FoldLookupText(edSRM_->text());
    // With an empty field no text condition is added, and the list is limited only by Source and
    // ExtraConditions.
    if (TypingSearches() && !t.isEmpty()) {
        conditions << LookupLikeCondition(MatchColumn(), QStringLiteral("SRM000"));
        binds.append({QStringLiteral("SRM000"), LookupLikePattern(t, PrefixOnly() ? pvXHPP : pvQHPP)});
    }
    conditions << ExtraConditions(binds);
    QString sql = Source();
    // The first condition needs "where", or "and" if Source already has one, as the contract unit
    // picker does. The test looks for the word between spaces anywhere in the text, so Source must
    // not have it only inside a sub-select.
    if (!conditions.isEmpty())
        sql += (sql.contains(QLatin1String(" where "), Qt::CaseInsensitive) ? QStringLiteral(" and ")
                                                                             : QStringLiteral(" where ")) +
               conditions.join(QStringLiteral(" and "));
    const QStringList keys = FetchKeys();
    // With fetch keys the statement gets neither order nor limit here; the keys go to
    // SetIncremental instead. A RowLimit of 0 means no limit.
    if (keys.isEmpty()) {
        sql += QStringLiteral(" order by ") + OrderBy();
        if (RowLimit() > 0) sql += QStringLiteral(" limit %1").arg(RowLimit());
    }
    query_->SetIncremental(FetchBatch(), keys, FetchKeysOneIndex());
    query_->SetSql(sql);
    query_->SetParams(binds);
    // A failed query is reported and the method goes on, so the focus still returns to the input
    // field and the operator can try again.
    try {
        query_->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    // Selects the first hit, so Enter right after typing accepts it.
    if (query_->RecordCount() > 0) grid_->SetCurrentCell(0, 0);
    edSRM_->setFocus();
    // Puts the cursor behind the text without selecting it, so the next key adds to the input
    // instead of replacing it.
    edSRM_->end(false);
}

void TLookupPicker::MoveRow(int delta) {
    // Also protects the clamp below, whose upper bound would be -1 for an empty list.
    if (query_->RecordCount() == 0) return;
    try {
        while (query_->CanFetchMore() && grid_->Row() + delta >= query_->RecordCount()) query_->FetchMore();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    // Runs after a failed fetch too, moving as far as the loaded rows allow. The selected column
    // is kept, or 0 when there is none.
    grid_->SetCurrentCell(std::clamp(grid_->Row() + delta, 0, query_->RecordCount() - 1),
                          std::max(0, grid_->SelectedIndex()));
}

// Returns true when the key is used up. False hands it back to the widget or dialog that received
// it.
bool TLookupPicker::HandleListKey(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // The key is used up even with no row to accept, so Enter does not reach the dialog's
            // own handling and a space is never typed into the code.
            if (CurrentRow() >= 0) accept();
            return true;
        case Qt::Key_Down: MoveRow(1); return true;
        case Qt::Key_Up: MoveRow(-1); return true;
        case Qt::Key_PageDown:
            // A picker with a PageRows of 0 does no paging of its own and leaves the key to the
            // focused widget.
            if (PageRows() == 0) return false;
            MoveRow(PageRows());
            return true;
        case Qt::Key_PageUp:
            if (PageRows() == 0) return false;
            MoveRow(-PageRows());
            return true;
        default: return false;
    }
}

bool TLookupPicker::eventFilter(QObject* watched, QEvent* event) {
    // Checked before the list keys, so Enter in a filter box moves on to the input field instead
    // of accepting a row.
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched) &&
        IsEnterKey(static_cast<QKeyEvent*>(event)->key())) {
        edSRM_->setFocus();
        return true;
    }
    // The input field and the grid share the list keys, so the arrows move the row while the
    // operator types. With windowKeys_ set, other filtered widgets do so as well.
    if (event->type() == QEvent::KeyPress && (watched == edSRM_ || watched == grid_ || windowKeys_))
        if (HandleListKey(static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

void TLookupPicker::keyPressEvent(QKeyEvent* event) {
    // With windowKeys_ set, keys that reach the dialog itself also move or accept rows.
    if (windowKeys_ && HandleListKey(event)) return;
    QDialog::keyPressEvent(event);
}

void TLookupPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing queries afresh, so data changed since the last one appears. Derived pickers
    // must therefore set their filters before calling this.
    Search();
}

// ---- departments -------------------------------------------------------------------------------

TfrmMZSF_ShowBMMC::TfrmMZSF_ShowBMMC(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmMZSF_ShowBMMC"), QStringLiteral("选择部门名称"),
                    codePinyinWubi(QStringLiteral("按编码(&B)"), "BH0000", "PYSM00", "WBSM00"), 1,
                    {{"BH0000", "部门编号", 80}, {"PYSM00", "拼音码", 80}, {"WBSM00", "五笔码", 80}, {"BMMC00", "部门名称", 160}},
                    parent) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 4);
    row->addWidget(new QLabel(QStringLiteral("类别:"), this));
    cbLB_ = new QComboBox(this);
    cbLB_->setObjectName(QStringLiteral("cbLB"));
    row->addWidget(cbLB_, 1);
    // Position 1 lies between the top panel and the grid. The cast relies on the base constructor
    // having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, row);
    cbLB_->installEventFilter(this);
    FillCategories();
    connect(cbLB_, &QComboBox::currentIndexChanged, this, [this] {
        // Before the dialog is visible no search is needed, as showEvent runs one.
        if (isVisible()) Search();
    });
}

// An empty result means no restriction. FillCategories and ExtraConditions both use it, so the
// category box and the list stay limited to the same kind.
QString TfrmMZSF_ShowBMMC::KindCondition() const {
    if (kind_ == QStringLiteral("挂号科室")) return QStringLiteral("BMXZ00 in ('0', '1')");
    if (kind_ == QStringLiteral("执行科室")) return QStringLiteral("BMXZ00 in ('1', '5', '2')");
    return {};
}

void TfrmMZSF_ShowBMMC::FillCategories() {
    // The entry for all departments goes in first, so index 0 exists and means no filter even when
    // the query below fails.
    QStringList names{kAllDepts};
    try {
        DbQuery q(&dm().DBHis);
        const QString kind = KindCondition();
        q.SetSql(QStringLiteral("select BMMC00 from BM_BMBM00 where FLAG00 = '0'") +
                 (kind.isEmpty() ? QString() : QStringLiteral(" and ") + kind) + QStringLiteral(" order by BH0000, BMMC00"));
        for (q.Open(); !q.Eof(); q.Next()) names << q.Field(0).AsString();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    // Clearing and refilling changes the current index, which would otherwise start searches
    // halfway through when the dialog is visible.
    const QSignalBlocker block(cbLB_);
    cbLB_->clear();
    cbLB_->addItems(names);
    cbLB_->setCurrentIndex(0);
}

void TfrmMZSF_ShowBMMC::SetSearchText(const QString& text) { edSRM_->setText(text); }

void TfrmMZSF_ShowBMMC::SetDeptKind(const QString& kind) {
    // Stored first, because FillCategories and Search both read it through KindCondition.
    kind_ = kind;
    CheckButtonOfOperatorField();
    FillCategories();
    // Clearing the field would search through textChanged; with its signals blocked, only the one
    // search below runs.
    const QSignalBlocker block(edSRM_);
    edSRM_->clear();
    Search();
}

QString TfrmMZSF_ShowBMMC::Source() const {
    return QStringLiteral("select BMBH00, BH0000, PYSM00, WBSM00, BMMC00, BMXZ00 from vw_sf_mzghks");
}

QStringList TfrmMZSF_ShowBMMC::ExtraConditions(DbBinds& binds) const {
    QStringList c;
    if (cbLB_->currentText() != kAllDepts && cbLB_->currentIndex() >= 0) {
        // Matches by code prefix, so a category includes the departments below it: if its lowest
        // code is 01, then 01, 0101 and 0102 are listed. A name that is not found makes the
        // sub-select null and gives no rows.
        c << QStringLiteral("starts_with(BH0000, (select min(BH0000) from BM_BMBM00 where BMMC00 = :LBMC00))");
        binds.append({QStringLiteral("LBMC00"), cbLB_->currentText()});
    }
    const QString kind = KindCondition();
    if (!kind.isEmpty()) c << kind;
    return c;
}

// ---- doctors -----------------------------------------------------------------------------------

TfrmMZSF_ShowInput::TfrmMZSF_ShowInput(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmMZSF_ShowInput"), QStringLiteral("辅助输入医生信息"),
                    codePinyinWubi(QStringLiteral("按胸卡号(&B)"), "XKH000", "PYSM00", "WBSM00"), 1,
                    {{"XKH000", "胸卡号", 70}, {"PYSM00", "拼音码", 70}, {"WBSM00", "五笔码", 70}, {"ZWXM00", "中文姓名", 80},
                     {"YWXM00", "英文姓名", 100}, {"XB0000", "性别", 40}, {"BMMC00", "部门名称", 100}},
                    parent) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 4);
    row->addWidget(new QLabel(QStringLiteral("科室："), this));
    cbKS_ = new QComboBox(this);
    cbKS_->setObjectName(QStringLiteral("cbKS"));
    row->addWidget(cbKS_, 1);
    // Places the department row between the top panel and the grid of the base layout.
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, row);
    QStringList names{kAllDepts};
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select distinct BMMC00 from VW_SF_YSXX00 where BMMC00 is not null order by BMMC00"));
        for (q.Open(); !q.Eof(); q.Next()) names << q.Field(0).AsString();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    cbKS_->addItems(names);
    // Connected after the box is filled, so adding the names does not trigger it.
    connect(cbKS_, &QComboBox::currentIndexChanged, this, [this] {
        if (isVisible()) Search();
    });
}

void TfrmMZSF_ShowInput::SetSearchText(const QString& text) { edSRM_->setText(text); }

void TfrmMZSF_ShowInput::showEvent(QShowEvent* event) {
    {
        // The box is set silently and before the base showEvent, whose single search then already
        // uses the preset department.
        const QSignalBlocker block(cbKS_);
        const int i = cbKS_->findText(ShowInputDeptPreset);
        // A preset that is not in the list falls back to entry 0, all departments.
        cbKS_->setCurrentIndex(i < 0 ? 0 : i);
    }
    ShowInputDeptPreset = kAllDepts;
    TLookupPicker::showEvent(event);
}

QString TfrmMZSF_ShowInput::Source() const {
    return QStringLiteral("select YGBH00, XKH000, PYSM00, WBSM00, ZWXM00, YWXM00, XB0000, BMBH00, BMMC00, YYID00 "
                          "from VW_SF_YSXX00");
}

QStringList TfrmMZSF_ShowInput::ExtraConditions(DbBinds& binds) const {
    QStringList c;
    // Entry 0 is the one for all departments, so only later entries filter.
    if (cbKS_->currentIndex() > 0) {
        // Compares the start of the department name, so choosing "内科" also lists doctors of a
        // department called "内科一区".
        c << QStringLiteral("starts_with(BMMC00, cast(:KSMC00 as text))");
        binds.append({QStringLiteral("KSMC00"), cbKS_->currentText()});
    }
    // With this setting at "Y", only doctors with the same YYID00 as the login department are
    // listed. If that department is not found, the comparison is with null and the list is empty.
    if (LoadedParameters.SF_SRYSSFXSBYYS == QLatin1String("Y")) {
        c << QStringLiteral("YYID00 = (select YYID00 from BM_BMBM00 where BMBH00 = :DLBMBH)");
        binds.append({QStringLiteral("DLBMBH"), LoginSession.DeptId});
    }
    return c;
}

// ---- specialties, patients, contract units, addresses -------------------------------------------

TfrmMZSF_ShowZKMC::TfrmMZSF_ShowZKMC(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmMZSF_ShowZKMC"), QStringLiteral("专科名称"),
                    codePinyinWubi(QStringLiteral("按编码(&B)"), "ZKBM00", "PY0000", "WB0000"), 1,
                    {{"ZKMC00", "专科名称", 160}, {"ZKBM00", "编号", 70}, {"PY0000", "拼音码", 80}, {"WB0000", "五笔码", 80}},
                    parent) {}

QString TfrmMZSF_ShowZKMC::Source() const {
    return QStringLiteral("select ZKBM00, ZKMC00, PY0000, WB0000 from VW_BM_ZKMC00");
}

// Button 1, the record number, starts checked. These buttons do not follow the code, pinyin, wubi
// order, so CheckButtonOfOperatorField does not fit this picker.
TfrmZYSF_ShowBRXX00::TfrmZYSF_ShowBRXX00(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmZYSF_ShowBRXX00"), QStringLiteral("查询病人信息"),
                    {{QStringLiteral("按姓名(&B)"), "BRXM00"},
                     {QStringLiteral("按病历号(&P)"), "BRBLH0"},
                     {QStringLiteral("按病案号(&N)"), "MRN000"}},
                    1,
                    {{"BRBLH0", "病历号", 110}, {"MRN000", "病案号", 80}, {"BRXM00", "姓名", 70}, {"BRXB00", "性别", 40},
                     {"BRCSRQ", "出生日期", 80}, {"BRZJBH", "证件编号", 140}, {"TYDWMC", "单位名称", 100},
                     {"BRGFZH", "公费证号", 90}},
                    parent) {}

// Only stored; it takes effect at the next Search. It is joined in as SQL text, so it must be a
// complete condition on the columns of BM_BRXXB0.
void TfrmZYSF_ShowBRXX00::SetCondition(const QString& condition) { condition_ = condition; }

QString TfrmZYSF_ShowBRXX00::Source() const {
    return QStringLiteral("select BRID00, BRBLH0, MRN000, BRXM00, BRXB00, BRCSRQ, BRZJBH, TYDWMC, BRGFZH, YBKH00 "
                          "from BM_BRXXB0");
}

QStringList TfrmZYSF_ShowBRXX00::ExtraConditions(DbBinds&) const {
    QStringList c;
    // The parentheses keep a condition with "or" in one piece: without them "A or B" followed by
    // "and C" would be read as A or (B and C).
    if (!condition_.trimmed().isEmpty()) c << QStringLiteral("(") + condition_ + QStringLiteral(")");
    // A missing card number is treated like '0', so both are left out when only insured patients
    // are wanted.
    if (InsuredFlag == QLatin1String("1")) c << QStringLiteral("coalesce(YBKH00, '0') <> '0'");
    return c;
}

// The order here is pinyin, code, wubi, so the checked button 1 is the code and not pinyin as in
// most other pickers of this kind.
TfrmMZSF_ShowTYDWMC::TfrmMZSF_ShowTYDWMC(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmMZSF_ShowTYDWMC"), QStringLiteral("特约单位名称列表"),
                    {{QStringLiteral("按拼音码(&P)"), "PY0000"},
                     {QStringLiteral("按编码(&B)"), "DWBH00"},
                     {QStringLiteral("按五笔码(&N)"), "WB0000"}},
                    1,
                    {{"DWBH00", "编码", 60}, {"PY0000", "拼音码", 70}, {"WB0000", "五笔码", 70}, {"DWMC00", "单位名称", 120},
                     {"DWQC00", "单位全称", 160}, {"DWZH00", "单位账号", 130}, {"KHYH00", "开户银行", 130},
                     {"DWZL00", "单位种类", 70}},
                    parent) {
    // Makes the list keys work through the dialog itself as well, not only from the input field
    // and the grid.
    windowKeys_ = true;
}

QString TfrmMZSF_ShowTYDWMC::Source() const {
    // Has its own where clause, so Search adds its conditions with "and".
    return QStringLiteral("select DWID00, DWBH00, PY0000, WB0000, DWMC00, DWQC00, DWZH00, KHYH00, DWZL00 "
                          "from BM_TYDWB0 where SFYX00 = 'Y'");
}

TfrmMZSF_DZZDB0::TfrmMZSF_DZZDB0(QWidget* parent)
    : TLookupPicker(QStringLiteral("frmMZSF_DZZDB0"), QStringLiteral("地址字典表"),
                    codePinyinWubi(QStringLiteral("按编码(&B)"), "BH0000", "PYSM00", "WBSM00"), 1,
                    {{"BH0000", "编码", 80}, {"PYSM00", "拼音码", 80}, {"WBSM00", "五笔码", 80}, {"MC0000", "名称", 160},
                     {"BZ0000", "备注", 120}},
                    parent) {}

void TfrmMZSF_DZZDB0::SetSearchText(const QString& text) {
    // Chosen before the text is set, so the search it starts already uses the operator's preferred
    // column.
    CheckButtonOfOperatorField();
    edSRM_->setText(text);
    // Needed because setText sends no change signal when the field already holds the same text,
    // while the newly checked button may call for another result.
    Search();
}

QString TfrmMZSF_DZZDB0::Source() const {
    return QStringLiteral("select BH0000, PYSM00, WBSM00, MC0000, BZ0000 from VW_BM_XS0000");
}
