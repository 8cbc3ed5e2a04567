/*
 * Lists contract units and the credit patients that belong to them, and opens dialogs to add,
 * change, delete or show one. The window holds two queries: the unit list, built from the filter
 * fields, and the patients of the current unit, read again when the unit row or the unit data
 * changes. Both dialogs describe their fields as a table of edit name, column and caption, and
 * supply a stored procedure's parameters as callables that read the fields. A dialog gets its mode
 * first, then the record's ids and values, and is opened last, together with a callback that
 * repeats the query. Name lists and patient searches share the data module's general query, so one
 * must be finished before the next starts.
 */
#include "dictionaries/contractunits.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "charging/contractsearch.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/procedureunit.h"
#include "foundation/ui/pickers.h"
#include "platform/inputmethod/inputmethod.h"
#include "registration/registrationfinder.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kHint = QStringLiteral("提示");

void Hint(const QString& text) { ShowCaptionedBox(kHint, text, IconInformation); }

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default in Qt, so Enter in a field could press one of
    // them, such as the card reader's button. Switching this off prevents it.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* FilterEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// One grid column: the field is plain ASCII and read as Latin-1, the title is Chinese and read as
// UTF-8, and AddColumns relies on that difference.
struct GridColumn {
    const char *field, *title;
    int width;
};

// The array order is the order on the screen. The window also reads DWID00 and SFYX00 from these
// rows although they have no column here, so the view must keep supplying them.
const GridColumn kUnitColumns[] = {
    {"DWBH00", "单位编号", 70}, {"DWBXBH", "单位代码", 80}, {"DWMC00", "单位名称", 120}, {"DWQC00", "单位全称", 160},
    {"DWZL00", "单位种类", 60}, {"JZXE00", "记账限额", 70}, {"JZKYJE", "已用金额", 80},  {"KHYH00", "开户银行", 120},
    {"DWZH00", "银行账号", 130}, {"DWFR00", "单位法人", 70}, {"DWDH00", "电话", 90},    {"DWBXLX", "保险类型", 70},
    {"DWQX00", "区县码", 60},   {"DWDZ00", "地址", 140},   {"DWYB00", "邮编", 60},     {"DWBZ00", "单位备注", 100},
    {"DWQYRQ", "启用日期", 70}, {"DWTZRQ", "停止日期", 70}, {"CZYXM0", "操作员", 60},   {"CZRQ00", "操作日期", 70}};

// JZBRID, BRID00, TYDWID and TYDWMC are likewise read from the row without being shown;
// OpenCreditDialog needs them to identify the record and its unit.
const GridColumn kCreditColumns[] = {
    {"BRGFZH", "记账号", 90},    {"KSRQ00", "记账开始日期", 90}, {"JSRQ00", "记账结束日期", 90}, {"JZSX00", "记账限额", 80},
    {"BRXM00", "姓名", 70},      {"BRXB00", "性别", 40},         {"BRCSRQ", "出生日期", 70},     {"BRBLH0", "病历号", 100},
    {"BRMZ00", "民族", 50},      {"BRZJLX", "证件类型", 60},     {"BRZJBH", "证件号", 140},      {"BEIZHU", "籍贯", 70},
    {"BRZY00", "职业/职务", 80}, {"BRZTQK", "职退情况", 60},     {"YBMC00", "投保类别", 90},     {"FBMC00", "费别", 70}};

// The names a list query gives, bound; false (the failure shown) when it fails.
bool ReadNames(const QString& sql, const DbBinds& binds, const char* field, QStringList& names) {
    // The query object is shared, so it is closed before use and on both ways out, leaving it free
    // for the next user.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    try {
        q.Open();
        // Names are appended to the caller's list, which is not cleared here. The three callers
        // start with an empty list and drop it when the result is false.
        for (; !q.Eof(); q.Next()) names << q.FieldByName(QString::fromLatin1(field)).AsString();
        q.Close();
        return true;
    } catch (const EDatabaseError& e) {
        q.Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
}

// N is deduced from the array, so a column added to a table above is picked up without a count to
// maintain.
template <size_t N>
void AddColumns(TDBGridEh* grid, const GridColumn (&columns)[N]) {
    for (const GridColumn& c : columns)
        grid->AddColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
}

}  // namespace

// ---- queries ------------------------------------------------------------------------------------

void PrepareUnitQuery(TGridQuery& query, const TContractUnitFilter& f) {
    // The condition 1 = 1 gives the statement a where clause from the start, so the optional parts
    // can simply begin with "and".
    QString sql = QStringLiteral("select * from VW_BM_TYDWB0_ALL where 1 = 1");
    DbBinds binds;
    // The state is tested only when exactly one box is ticked: in use alone binds "Y", stopped
    // alone binds "N". Both or neither add no condition and list both kinds.
    if (f.inUse != f.stopped) {
        sql += QStringLiteral(" and SFYX00 = :yx");
        binds.append({QStringLiteral("yx"), f.inUse ? QStringLiteral("Y") : QStringLiteral("N")});
    }
    // Adds one equality test unless the text is blank. Column and parameter names are literals
    // from the calls below, while the user's text is bound, so a quote in it cannot change the
    // statement. The match is on the whole value: "12" does not find "120".
    auto exact = [&](const QString& text, const char* column, const char* name) {
        if (text.trimmed().isEmpty()) return;
        sql += QStringLiteral(" and %1 = :%2").arg(QString::fromLatin1(column), QString::fromLatin1(name));
        binds.append({QString::fromLatin1(name), text.trimmed()});
    };
    exact(f.number, "DWBH00", "bh");
    exact(f.name, "DWMC00", "mc");
    exact(f.account, "DWZH00", "zh");
    // DWID00 as second key fixes the order of units that share a number. The query is only
    // prepared here; opening it and handling failures is left to the caller.
    query.SetSql(sql + QStringLiteral(" order by DWBH00, DWID00"));
    query.SetParams(binds);
}

// Prepares the query for one unit's credit patients without opening it. JZBRID settles the order
// where account numbers are equal.
void PrepareCreditPatientQuery(TGridQuery& query, qint64 unitId, bool inUseOnly) {
    query.SetSql(QStringLiteral("select * from VW_BM_JZBRXX where TYDWID = :dw") +
                 (inUseOnly ? QStringLiteral(" and SFYX00 = 'Y'") : QString()) + QStringLiteral(" order by BRGFZH, JZBRID"));
    query.Bind(QStringLiteral("dw"), unitId);
}

// Accepts an optional sign, digits and an optional fraction: "12", "+7" and "-3.50" pass, while
// "", ".5", "5.", "1,000" and "1e5" do not. Blanks around the text are ignored, and [0-9] keeps
// out digits of other scripts. The expression is static so that it is built once.
bool IsPlainDecimal(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    return plain.match(text.trimmed()).hasMatch();
}

// ---- the unit dialog ----------------------------------------------------------------------------

TfrmMZSF_TYDW00_Edit::TfrmMZSF_TYDW00_Edit(QWidget* parent)
    : TDictionaryEditDialog(
          "frmMZSF_TYDW00_Edit", QStringLiteral("SP_SF_TYDWB0_EDIT00"),
          {{QStringLiteral("添加"), QStringLiteral("添加新的特约单位"), QStringLiteral("1")},
           {QStringLiteral("修改"), QStringLiteral("修改特约单位的属性"), QStringLiteral("2")},
           {QStringLiteral("删除"), QStringLiteral("删除该特约单位"), QStringLiteral("3"), true},
           {QStringLiteral("查询"), QStringLiteral("显示该特约单位的详细信息"), QStringLiteral("0"), true, false,
            QStringLiteral("退出(&X)")}},
          {{"edDWBH00", "DWBH00", "单位编号*"},
           {"edDWMC00", "DWMC00", "单位名称*", true},
           {"edDWQC00", "DWQC00", "单位全称*", true},
           {"edDWBXBH", "DWBXBH", "单位代码*"},
           {"edDWZL00", "DWZL00", "单位种类*", true, TDictionaryField::Combo},
           {"edDWZH00", "DWZH00", "银行账号"},
           {"edKHYH00", "KHYH00", "开户银行", true},
           {"edDWBXLX", "DWBXLX", "保险类型", true},
           {"edPY0000", "PY0000", "拼音编码"},
           {"edWB0000", "WB0000", "五笔编码"},
           {"edDWQX00", "DWQX00", "区县代码"},
           {"edDWDZ00", "DWDZ00", "单位地址", true},
           {"edDWYB00", "DWYB00", "邮    编"},
           {"edDWFR00", "DWFR00", "单位法人", true},
           {"edDWDH00", "DWDH00", "电    话"},
           {"edDWQYRQ", "DWQYRQ", "启用日期", false, TDictionaryField::Date},
           {"edDWBZ00", "DWBZ00", "备    注", true}},
          parent) {
    Combo("edDWZL00")->addItems({QStringLiteral("行政"), QStringLiteral("事业")});
    // The combo would otherwise start on its first entry. An empty text makes the user choose,
    // because OkRule refuses a blank kind.
    Combo("edDWZL00")->setEditText(QString());
    auto* v = new QVBoxLayout(this);
    v->addWidget(BuildFieldGrid(2));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    // Watched for the focus leaving it, which is when the input codes are worked out from the
    // name.
    Line("edDWMC00")->installEventFilter(this);
    resize(560, 380);
}

// Requires the five fields whose captions carry a star: number, name, full name, code and kind.
bool TfrmMZSF_TYDW00_Edit::OkRule() const {
    return !Text(QStringLiteral("edDWBH00")).isEmpty() && !Text(QStringLiteral("edDWMC00")).isEmpty() &&
           !Text(QStringLiteral("edDWQC00")).isEmpty() && !Text(QStringLiteral("edDWBXBH")).trimmed().isEmpty() &&
           !Text(QStringLiteral("edDWZL00")).trimmed().isEmpty();
}

// Flag "1" is the 添加 entry of the mode list in the constructor. A new unit has no id yet, so 0 is
// sent, and its start date is proposed as today. In the other modes OpenUnitDialog supplies the
// id.
void TfrmMZSF_TYDW00_Edit::ModeApplied() {
    if (OperationFlag == QLatin1String("1")) {
        UnitId = 0;
        Date("edDWQYRQ")->setDate(AppClock::now().date());
    }
}

// Pairs parameter names with callables that read the dialog when they are invoked, not when the
// list is built, so later typing is included. They capture this, so the dialog has to outlive the
// list. The two message parameters have an empty callable because the dialog has no value for
// them, and the flag in AS_CZBZ00 tells the procedure which mode is meant.
QList<TDictionaryParam> TfrmMZSF_TYDW00_Edit::ProcedureParams() const {
    // Makes a reader for one field. Only the pointer to the name is kept, which works because the
    // arguments are string literals.
    auto text = [this](const char* name) {
        return [this, name] { return QVariant(Text(QString::fromLatin1(name))); };
    };
    return {{QStringLiteral("AD_DWID00"), [this] { return QVariant(UnitId); }},
            {QStringLiteral("AS_DWBH00"), text("edDWBH00")},
            {QStringLiteral("AS_DWMC00"), text("edDWMC00")},
            {QStringLiteral("AS_DWQC00"), text("edDWQC00")},
            {QStringLiteral("AS_PY0000"), text("edPY0000")},
            {QStringLiteral("AS_WB0000"), text("edWB0000")},
            {QStringLiteral("AS_DWZH00"), text("edDWZH00")},
            {QStringLiteral("AS_KHYH00"), text("edKHYH00")},
            {QStringLiteral("AS_DWZL00"), text("edDWZL00")},
            {QStringLiteral("AS_DWBXLX"), text("edDWBXLX")},
            {QStringLiteral("AS_DWBXBH"), text("edDWBXBH")},
            {QStringLiteral("AS_DWQYRQ"), text("edDWQYRQ")},
            {QStringLiteral("AS_DWQX00"), text("edDWQX00")},
            {QStringLiteral("AS_DWFR00"), text("edDWFR00")},
            {QStringLiteral("AS_DWDH00"), text("edDWDH00")},
            {QStringLiteral("AS_DWDZ00"), text("edDWDZ00")},
            {QStringLiteral("AS_DWYB00"), text("edDWYB00")},
            {QStringLiteral("AS_DWBZ00"), text("edDWBZ00")},
            {QStringLiteral("AS_YHMSG0"), {}},
            {QStringLiteral("AS_SYSMSG"), {}},
            {QStringLiteral("AS_CZBZ00"), [this] { return QVariant(OperationFlag); }}};
}

// Runs when the name field is left. If both codes are filled they are kept; if either is blank,
// both are replaced, so a lone hand-typed code is overwritten. When GetInputCodes returns false
// the fields stay as they are.
void TfrmMZSF_TYDW00_Edit::edDWMC00Exit() {
    const QString name = Text(QStringLiteral("edDWMC00"));
    if (name.trimmed().isEmpty()) return;
    if (!Text(QStringLiteral("edPY0000")).trimmed().isEmpty() && !Text(QStringLiteral("edWB0000")).trimmed().isEmpty()) return;
    QString py, wb;
    if (!GetInputCodes(name, py, wb)) return;
    SetText(QStringLiteral("edPY0000"), py);
    SetText(QStringLiteral("edWB0000"), wb);
}

bool TfrmMZSF_TYDW00_Edit::eventFilter(QObject* watched, QEvent* event) {
    // A read-only name cannot have been changed, so leaving it computes nothing.
    if (event->type() == QEvent::FocusOut && watched == Line("edDWMC00") && !Line("edDWMC00")->isReadOnly()) {
        // Switching to another window or opening a popup also takes the focus away, but the user
        // has not finished with the field then.
        const auto why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) edDWMC00Exit();
    }
    return TDictionaryEditDialog::eventFilter(watched, event);
}

// ---- the credit-patient dialog ------------------------------------------------------------------

TfrmMZSF_JZBRXX_EDIT00::TfrmMZSF_JZBRXX_EDIT00(QWidget* parent)
    : TDictionaryEditDialog(
          "frmMZSF_JZBRXX_EDIT00", QStringLiteral("SP_SF_JZBRB0_EDIT00"),
          {{QStringLiteral("添加"), QString(), QStringLiteral("1")},
           {QStringLiteral("修改"), QString(), QStringLiteral("2")},
           {QStringLiteral("删除"), QString(), QStringLiteral("3"), true}},
          {{"edBRGFZH", "BRGFZH", "记 账 号*"},
           {"edKSRQ00", "KSRQ00", "记账日期", false, TDictionaryField::Date},
           {"edJSRQ00", "JSRQ00", "至", false, TDictionaryField::Date},
           {"edJZSX00", "JZSX00", "记账上限*"},
           {"edBRXM00", "BRXM00", "姓    名*", true},
           {"edBRXB00", "BRXB00", "性    别*", false, TDictionaryField::Combo},
           {"edBRFBMC", "FBMC00", "费别*", false, TDictionaryField::Combo},
           {"edYBLB00", "YBMC00", "投保类别", false, TDictionaryField::Combo},
           {"edBRLB00", "BRLBMC", "病人类别", false, TDictionaryField::Combo},
           {"edBRCSRQ", "BRCSRQ", "出生日期", false, TDictionaryField::Date},
           {"edBRHYZK", "BRHYZK", "婚姻状况", true},
           {"edBRZY00", "BRZY00", "职业/职务", true},
           {"edBeiZhu", "BEIZHU", "籍贯", true},
           {"edBRMZ00", "BRMZ00", "民    族", true},
           {"edBRZTQK", "BRZTQK", "职退", false, TDictionaryField::Combo},
           {"edBRJTDZ", "BRJTDZ", "家庭地址", true},
           {"edBRYB00", "BRYB00", "邮    编"},
           {"edBRDH00", "BRDH00", "家庭电话"},
           {"edBRZJBH", "BRZJBH", "身份证号"},
           {"edBRBLH0", "BRBLH0", "病 历 号"},
           {"edBRLXDH", "BRLXDH", "联系电话"},
           {"edBRLX00", "BRLX00", "病人类型*"},
           {"edMRN000", "MRN000", ""},
           {"edBRLXXM", "BRLXXM", "", true},
           {"edBRLXGX", "BRLXGX", "", true},
           {"edBRLXDZ", "BRLXDZ", "", true},
           {"edDBRBH0", "DBRBH0", ""},
           {"edDBRXM0", "DBRXM0", "", true},
           {"edGX0000", "GX0000", "", true},
           {"edBZ0000", "BZ0000", "", true}},
          parent) {
    // The three modes carry no title of their own, so it is set here; OpenCreditDialog appends the
    // unit's name when adding.
    setWindowTitle(QStringLiteral("记账病人信息设置"));
    Combo("edBRXB00")->addItems({QStringLiteral("男"), QStringLiteral("女")});
    Combo("edBRZTQK")->addItems({QStringLiteral("在职"), QStringLiteral("退休"), QStringLiteral("离休")});
    Combo("edBRFBMC")->setMaxVisibleItems(20);
    // The combos are blanked before the change handlers are connected below, so building the
    // dialog starts no queries through them.
    for (const char* c : {"edBRXB00", "edBRZTQK", "edYBLB00", "edBRLB00", "edBRFBMC"}) Combo(c)->setEditText(QString());
    // A starting value for the patient type; if the field is blank when the input is checked,
    // Check puts 普通病人 there instead.
    Line("edBRLX00")->setText(QStringLiteral("初诊"));

    edICKH00 = new QLineEdit(this);
    edICKH00->setObjectName(QStringLiteral("edICKH00"));
    edICKH00->setReadOnly(true);
    // Hidden carrier of the unit's id. OpenCreditDialog fills it, and Check replaces it when a
    // unit was chosen in edTYDWMC.
    edTYDWID = new QLineEdit(this);
    edTYDWID->setObjectName(QStringLiteral("edTYDWID"));
    edTYDWID->hide();
    edTYDWMC = MakeUnitLookupEdit(this, "edTYDWMC");
    edTYDWMC->hide();
    btnFind = Button(this, "btnFind", QStringLiteral("查找(&C)"));
    btnReadCard = Button(this, "btnReadCard", QStringLiteral("读卡(&R)"));

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("就诊卡号*"), this));
    top->addWidget(edICKH00, 1);
    top->addWidget(btnReadCard);
    top->addWidget(btnFind);
    v->addLayout(top);
    v->addWidget(BuildFieldGrid(3, {"edBRLX00", "edMRN000", "edBRLXXM", "edBRLXGX", "edBRLXDZ", "edDBRBH0", "edDBRXM0",
                                    "edGX0000", "edBZ0000"}));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, &TfrmMZSF_JZBRXX_EDIT00::FindPatient);
    connect(btnReadCard, &QPushButton::clicked, this, &TfrmMZSF_JZBRXX_EDIT00::ReadCard);
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    edICKH00->installEventFilter(this);
    // A fee class chosen by the user makes both narrower lists out of date. The insurance classes
    // come first, because the patient categories are then read for the class that was just put in
    // the combo. Changes made by the program are skipped through filling_.
    connect(Combo("edBRFBMC"), &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (filling_ || t.trimmed().isEmpty()) return;
        FillInsuranceClasses(true);
        FillPatientCategories(true, false);
    });
    // Needs a fee class as well, because both names are bound in the category statement.
    connect(Combo("edYBLB00"), &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (filling_ || t.trimmed().isEmpty() || Text(QStringLiteral("edBRFBMC")).trimmed().isEmpty()) return;
        FillPatientCategories(true, true);
    });
    // Watched for the focus entering them, when their lists are read afresh.
    for (const char* c : {"edYBLB00", "edBRLB00"}) Combo(c)->installEventFilter(this);
    resize(720, 420);
}

// Finding a patient and reading a card make sense only for a new record, so both buttons are
// hidden otherwise. When changing a record the account number is locked, and when adding one both
// ends of the credit period start as today.
void TfrmMZSF_JZBRXX_EDIT00::ModeApplied() {
    const bool adding = OperationFlag == QLatin1String("1");
    btnFind->setVisible(adding);
    btnReadCard->setVisible(adding);
    Line("edBRGFZH")->setFixedWidth(adding ? 72 : 126);
    if (OperationFlag == QLatin1String("2")) Line("edBRGFZH")->setReadOnly(true);
    if (adding) {
        Date("edKSRQ00")->setDate(AppClock::now().date());
        Date("edJSRQ00")->setDate(AppClock::now().date());
    }
    // Nothing is chosen when deleting, so the fee class query is spared then.
    if (OperationFlag != QLatin1String("3")) FillFeeClasses();
}

void TfrmMZSF_JZBRXX_EDIT00::showEvent(QShowEvent* event) {
    TDictionaryEditDialog::showEvent(event);
    SetupCardEdit(btnReadCard, edICKH00);
    // Set again after SetupCardEdit so that the field ends up read-only whatever that call leaves
    // behind.
    edICKH00->setReadOnly(true);
    TakeUnitLookupDefaults(edTYDWMC);
}

// On failure ReadNames has already shown the message, and the combo keeps its old list.
void TfrmMZSF_JZBRXX_EDIT00::FillFeeClasses() {
    QStringList names;
    if (!ReadNames(QStringLiteral("select FBMC00 from vw_bm_brfbb0"), {}, "FBMC00", names)) return;
    FillCombo(Combo("edBRFBMC"), names, false);
}

// Replaces the list and then the text. clear() would empty an editable combo, so the old text is
// saved first and put back unless the first name is wanted. With names "A" and "B" and the text
// "C", takeFirst gives "A"; without it "C" stays, although it is not in the list. An empty list
// with takeFirst gives an empty text.
void TfrmMZSF_JZBRXX_EDIT00::FillCombo(QComboBox* c, const QStringList& names, bool takeFirst) {
    const QString keep = c->currentText();
    // Keeps the change handlers quiet during the refill. They will therefore not refresh dependent
    // lists, and the caller has to do that itself.
    filling_ = true;
    c->clear();
    c->addItems(names);
    c->setEditText(takeFirst ? names.value(0) : keep);
    filling_ = false;
}

// The combo holds the fee class by name, so the join with BM_BRFBB0 turns that name into the
// FBBH00 by which the insurance classes are stored.
void TfrmMZSF_JZBRXX_EDIT00::FillInsuranceClasses(bool takeFirst) {
    QStringList names;
    if (!ReadNames(QStringLiteral("select i.YBMC00 from ic_ybbrlb i join BM_BRFBB0 f on f.FBBH00 = i.FBBH00"
                                  " where f.FBMC00 = :fb order by i.YBLB00"),
                   {{QStringLiteral("fb"), Text(QStringLiteral("edBRFBMC"))}}, "YBMC00", names))
        return;
    FillCombo(Combo("edYBLB00"), names, takeFirst);
}

// Both statements find the categories whose YBZXLB equals the YBLB00 of the chosen insurance
// class, and both bind the same two names. The joined form gathers the categories of several
// classes that share the name; the subquery form settles on one class through limit 1, as it may
// yield a single value only.
void TfrmMZSF_JZBRXX_EDIT00::FillPatientCategories(bool takeFirst, bool byInsuranceFeeClass) {
    // after a change of 投保类别 the fee class is the insurance class's own
    const QString sql =
        byInsuranceFeeClass
            ? QStringLiteral("select b.BRLBMC from bm_ybbrlb b join ic_ybbrlb i on i.YBLB00 = b.YBZXLB and i.FBBH00 = b.FBBH00"
                             " join BM_BRFBB0 f on f.FBBH00 = i.FBBH00 where i.YBMC00 = :yb and f.FBMC00 = :fb"
                             " order by b.YBBRLB")
            : QStringLiteral("select b.BRLBMC from bm_ybbrlb b join BM_BRFBB0 f on f.FBBH00 = b.FBBH00"
                             " where b.YBZXLB = (select i.YBLB00 from ic_ybbrlb i where i.YBMC00 = :yb"
                             " and i.FBBH00 = f.FBBH00 limit 1) and f.FBMC00 = :fb order by b.YBBRLB");
    QStringList names;
    if (!ReadNames(sql, {{QStringLiteral("yb"), Text(QStringLiteral("edYBLB00"))}, {QStringLiteral("fb"), Text(QStringLiteral("edBRFBMC"))}},
                   "BRLBMC", names))
        return;
    FillCombo(Combo("edBRLB00"), names, takeFirst);
}

// Copies one patient into the fields. The condition in `whereSql` refers to the patient table as b
// and takes its values from `binds`. True means a patient was found, even if refused for having a
// unit; false means none was found or the query failed. On refusal and on false the fields stay
// unchanged.
bool TfrmMZSF_JZBRXX_EDIT00::FillFromPatient(const QString& whereSql, const DbBinds& binds, bool refuseUnit) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The left joins keep a patient who has no fee class, insurance class or unit; an inner join
    // would make such a patient look missing.
    q.SetSql(QStringLiteral("select b.*, f.FBMC00, i.YBMC00, t.DWMC00 as UNITNAME from BM_BRXXB0 b"
                            " left join bm_brfbb0 f on f.FBBH00 = b.FBBH00"
                            " left join ic_ybbrlb i on i.FBBH00 = b.FBBH00 and i.YBLB00 = b.YBLB00"
                            " left join BM_TYDWB0 t on t.DWID00 = b.TYDWID where ") + whereSql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    try {
        q.Open();
    } catch (const EDatabaseError& e) {
        q.Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    if (q.Eof()) {
        q.Close();
        return false;
    }
    auto f = [&q](const char* name) { return q.FieldByName(QString::fromLatin1(name)).AsString(); };
    if (refuseUnit && !f("TYDWID").trimmed().isEmpty()) {
        // The name stored with the patient is preferred, and the unit table's own name is the
        // fallback. It is read before Close, after which the row is gone.
        const QString unit = (f("TYDWMC").trimmed().isEmpty() ? f("UNITNAME") : f("TYDWMC")).trimmed();
        q.Close();
        Hint(QStringLiteral("该持卡病人已拥有对应的特约单位!特约单位名称: ") + unit);
        // Reported as found, so FillFromCard does not add that the patient is unknown.
        return true;
    }
    // Ties the credit record to this existing patient; ProcedureParams sends it as AD_BRID00.
    PatientId = f("BRID00").toLongLong();
    // Setting the fee class would otherwise run the change handlers, which query through the same
    // shared object and would close it while its row is still being read here.
    filling_ = true;
    // Pairs of edit and source column. The fee class and the insurance class take the joined
    // names, not the codes, because their combos work with names.
    const struct {
        const char *field, *column;
    } fill[] = {{"edBRBLH0", "BRBLH0"}, {"edMRN000", "MRN000"}, {"edBRFBMC", "FBMC00"}, {"edBRGFZH", "BRGFZH"},
                {"edBRXM00", "BRXM00"}, {"edBRXB00", "BRXB00"}, {"edBRCSRQ", "BRCSRQ"}, {"edBRHYZK", "BRHYZK"},
                {"edBRZY00", "BRZY00"}, {"edBRMZ00", "BRMZ00"}, {"edBRZJBH", "BRZJBH"}, {"edBRZTQK", "BRZTQK"},
                {"edBRDH00", "BRDH00"}, {"edBRLX00", "BRLX00"}, {"edBRJTDZ", "BRJTDZ"}, {"edBRYB00", "BRYB00"},
                {"edBRLXXM", "BRLXXM"}, {"edBRLXGX", "BRLXGX"}, {"edBRLXDH", "BRLXDH"}, {"edBRLXDZ", "BRLXDZ"},
                {"edBeiZhu", "BZ0000"}, {"edYBLB00", "YBMC00"}};
    for (const auto& x : fill) SetText(QString::fromLatin1(x.field), f(x.column));
    q.Close();
    filling_ = false;
    // The OK button is judged anew once the fields are in place and the guard is off.
    UpdateOk();
    // The account number is the field the user is expected to settle next; with its text selected,
    // typing replaces it.
    Line("edBRGFZH")->setFocus();
    Line("edBRGFZH")->selectAll();
    return true;
}

// The picker offers only patients without a unit, which is why FillFromPatient is told not to
// check for one again. A cancelled picker or a blank id leaves the dialog as it was.
void TfrmMZSF_JZBRXX_EDIT00::FindPatient() {
    TfrmZYSF_ShowBRXX00 picker(this);
    picker.SetCondition(QStringLiteral("TYDWID is null"));
    if (RunModal(picker) != QDialog::Accepted) return;
    const QString id = picker.FieldText(QStringLiteral("BRID00"));
    if (id.trimmed().isEmpty()) return;
    FillFromPatient(QStringLiteral("b.BRID00 = :id"), {{QStringLiteral("id"), id.toLongLong()}}, false);
}

void TfrmMZSF_JZBRXX_EDIT00::ReadCard() {
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    // Set even when nothing was read, so a failed reading clears the previous card number and does
    // not leave it beside another patient's data.
    edICKH00->setText(cardNo);
    if (!cardNo.trimmed().isEmpty()) FillFromCard();
}

// Finds the patient through the card table, counting only cards whose ZT0000 is '1'; limit 1 keeps
// the subquery to a single value. Unlike the picker, a card may belong to a patient who already
// has a unit, so that check is switched on.
void TfrmMZSF_JZBRXX_EDIT00::FillFromCard() {
    const bool found = FillFromPatient(
        QStringLiteral("b.BRID00 = (select c.BRID00 from IC_YHXX00 c where c.ICKH00 = :card and c.ZT0000 = '1' limit 1)"),
        {{QStringLiteral("card"), edICKH00->text().trimmed()}}, true);
    if (!found) {
        Hint(QStringLiteral("系统查找不到该持卡病人的信息,请重新输入卡号查询或直接输入该病人的基本信息进行登记!"));
        edICKH00->setFocus();
    }
}

// Covers presence only, for the account number, fee class, name, sex and limit. Whether the limit
// is a number and whether a unit is known is left to Check.
bool TfrmMZSF_JZBRXX_EDIT00::OkRule() const {
    for (const char* f : {"edBRGFZH", "edBRFBMC", "edBRXM00", "edBRXB00", "edJZSX00"})
        if (Text(QString::fromLatin1(f)).isEmpty()) return false;
    return true;
}

// Checks in a fixed order and stops at the first failure with a message, putting the cursor in the
// field where there is one to correct. It also completes two values on the way, the patient type
// and the unit id, which ProcedureParams reads afterwards.
bool TfrmMZSF_JZBRXX_EDIT00::Check() {
    if (Text(QStringLiteral("edBRLX00")).trimmed().isEmpty()) SetText(QStringLiteral("edBRLX00"), QStringLiteral("普通病人"));
    // Either an id already present or a unit chosen in the look-up is enough here.
    if (edTYDWID->text().trimmed().isEmpty() && edTYDWMC->SelectedValues().isEmpty()) {
        Hint(QStringLiteral("非法操作,系统无法找到该特约单位的唯一号,请稍侯再试!"));
        return false;
    }
    // a unit chosen in the look-up: its DWID00 is the last column of the row chosen
    if (!edTYDWMC->SelectedValues().isEmpty()) edTYDWID->setText(edTYDWMC->SelectedValues().last());
    // The limit is handed over as text, so its form is settled here: "500.00" passes, "5e2" is
    // refused.
    if (!IsPlainDecimal(Text(QStringLiteral("edJZSX00")))) {
        Hint(QStringLiteral("您所输入的不是数值，请重新输入！"));
        Line("edJZSX00")->setFocus();
        return false;
    }
    // Tested after the look-up's choice was copied in, since the chosen row may have replaced the
    // id with a blank.
    if (edTYDWID->text().trimmed().isEmpty()) {
        Hint(QStringLiteral("请输入该病人的特约单位的名称!"));
        edTYDWMC->setFocus();
        return false;
    }
    return true;
}

// As in the unit dialog, the values are read when the callables are invoked, so what Check filled
// in is included. The operator's id and name come from the login session, not from a field.
QList<TDictionaryParam> TfrmMZSF_JZBRXX_EDIT00::ProcedureParams() const {
    auto text = [this](const char* name) {
        return [this, name] { return QVariant(Text(QString::fromLatin1(name))); };
    };
    // A blank number becomes a null of integer type, since an empty text is no number; " 42 "
    // becomes "42".
    auto numberOrNull = [](const QString& t) {
        return t.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(t.trimmed());
    };
    // When adding, both ids start at 0, and PatientId changes only if a patient was found by
    // picker or card. That is how an existing patient is told from a new one.
    return {{QStringLiteral("AD_JZBRID"), [this] { return QVariant(CreditPatientId); }},
            {QStringLiteral("AD_BRID00"), [this] { return QVariant(PatientId); }},
            {QStringLiteral("AS_BRBLH0"), text("edBRBLH0")},
            {QStringLiteral("AS_MRN000"), text("edMRN000")},
            {QStringLiteral("AS_BRGFZH"), text("edBRGFZH")},
            {QStringLiteral("AS_KSRQ00"), text("edKSRQ00")},
            {QStringLiteral("AS_JSRQ00"), text("edJSRQ00")},
            {QStringLiteral("AD_JZSX00"), [this] { return QVariant(Text(QStringLiteral("edJZSX00")).trimmed()); }},
            {QStringLiteral("AD_DBRBH0"), [this, numberOrNull] { return numberOrNull(Text(QStringLiteral("edDBRBH0"))); }},
            {QStringLiteral("AS_DBRXM0"), text("edDBRXM0")},
            {QStringLiteral("AS_GX0000"), text("edGX0000")},
            {QStringLiteral("AS_BZ0000"), text("edBZ0000")},
            {QStringLiteral("AS_BRXM00"), text("edBRXM00")},
            {QStringLiteral("AS_BRXB00"), text("edBRXB00")},
            {QStringLiteral("AS_BRCSRQ"), text("edBRCSRQ")},
            {QStringLiteral("AS_BRHYZK"), text("edBRHYZK")},
            {QStringLiteral("AS_BRZY00"), text("edBRZY00")},
            {QStringLiteral("AS_BRMZ00"), text("edBRMZ00")},
            {QStringLiteral("AS_BRZJBH"), text("edBRZJBH")},
            {QStringLiteral("AS_FBMC00"), text("edBRFBMC")},
            {QStringLiteral("AS_BRDH00"), text("edBRDH00")},
            {QStringLiteral("AS_BRJTDZ"), text("edBRJTDZ")},
            {QStringLiteral("AS_BRYB00"), text("edBRYB00")},
            {QStringLiteral("AD_TYDWID"), [this, numberOrNull] { return numberOrNull(edTYDWID->text()); }},
            {QStringLiteral("AS_TYDWMC"), [this] { return QVariant(edTYDWMC->text()); }},
            {QStringLiteral("AS_BRLXGX"), text("edBRLXGX")},
            {QStringLiteral("AS_BRLXXM"), text("edBRLXXM")},
            {QStringLiteral("AS_BRLXDZ"), text("edBRLXDZ")},
            {QStringLiteral("AS_BRLXDH"), text("edBRLXDH")},
            {QStringLiteral("AS_BRZTQK"), text("edBRZTQK")},
            {QStringLiteral("AS_BRLX00"), text("edBRLX00")},
            {QStringLiteral("AS_YBZXMC"), text("edYBLB00")},
            {QStringLiteral("AS_BRLBMC"), text("edBRLB00")},
            {QStringLiteral("AS_BEIZHU"), text("edBeiZhu")},
            {QStringLiteral("AD_CZY000"), [] { return QVariant(LoginSession.OperatorId); }},
            {QStringLiteral("AS_CZYXM0"), [] { return QVariant(LoginSession.OperatorName); }},
            {QStringLiteral("AS_CZBZ00"), [this] { return QVariant(OperationFlag); }},
            {QStringLiteral("AS_YHMSG0"), {}},
            {QStringLiteral("AS_SYSMSG"), {}}};
}

bool TfrmMZSF_JZBRXX_EDIT00::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // When CardFieldKey takes the key, the patient is looked up and the event ends here, so
        // the dialog does not act on the same key as well.
        if (CardFieldKey(edICKH00, k->key())) {
            FillFromCard();
            return true;
        }
    }
    // Entering one of these combos reads its list for the values the fields hold now, which
    // matters after FillFromPatient filled them with the handlers off. The present text is kept.
    // The event then goes on to the base class, so the focus change itself is not disturbed.
    if (event->type() == QEvent::FocusIn) {
        const bool fee = !Text(QStringLiteral("edBRFBMC")).trimmed().isEmpty();
        if (watched == Combo("edYBLB00") && fee && Combo("edYBLB00")->isEnabled()) FillInsuranceClasses(false);
        if (watched == Combo("edBRLB00") && fee && !Text(QStringLiteral("edYBLB00")).trimmed().isEmpty() &&
            Combo("edBRLB00")->isEnabled())
            FillPatientCategories(false, false);
    }
    return TDictionaryEditDialog::eventFilter(watched, event);
}

// ---- the list window ----------------------------------------------------------------------------

TfrmMZSF_TYDW00::TfrmMZSF_TYDW00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_TYDW00"));
    setWindowTitle(QStringLiteral("特约单位管理"));
    setKeyPreview(true);

    auto* filters = new QGroupBox(this);
    auto* fl = new QHBoxLayout(filters);
    edDWBH00 = FilterEdit(filters, "edDWBH00");
    edDWMC00 = FilterEdit(filters, "edDWMC00");
    edYHZH00 = FilterEdit(filters, "edYHZH00");
    CKZY = new QCheckBox(QStringLiteral("在用(&Z)"), filters);
    CKZY->setObjectName(QStringLiteral("CKZY"));
    // Ticked from the start, so a first query without changes lists the units in use.
    CKZY->setChecked(true);
    ckTY = new QCheckBox(QStringLiteral("显示停用(&T)"), filters);
    ckTY->setObjectName(QStringLiteral("ckTY"));
    btnQuery = Button(filters, "btnQuery", QStringLiteral("查询(&U)"));
    fl->addWidget(new QLabel(QStringLiteral("单位编号"), filters));
    fl->addWidget(edDWBH00);
    fl->addWidget(new QLabel(QStringLiteral("单位名称"), filters));
    fl->addWidget(edDWMC00);
    fl->addWidget(new QLabel(QStringLiteral("银行账号"), filters));
    fl->addWidget(edYHZH00);
    fl->addWidget(CKZY);
    fl->addWidget(ckTY);
    fl->addWidget(btnQuery);
    fl->addStretch();

    auto* unitButtons = new QHBoxLayout;
    btnAdd = Button(this, "btnAdd", QStringLiteral("添加(&A)"));
    btnEdit = Button(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnStop = Button(this, "btnStop", QStringLiteral("停用(&D)"));
    btnShow = Button(this, "btnShow", QStringLiteral("显示详细信息(&O)"));
    btnStart = Button(this, "btnStart", QStringLiteral("启用(&Q)"));
    for (QPushButton* b : {btnAdd, btnEdit, btnStop, btnShow, btnStart}) unitButtons->addWidget(b);
    unitButtons->addStretch();

    qryTYDW = new TGridQuery(this);
    qryTYDW->setObjectName(QStringLiteral("qryTYDW"));
    dbgTYDW = new TDBGridEh(this);
    dbgTYDW->setObjectName(QStringLiteral("dbgTYDW"));
    AddColumns(dbgTYDW, kUnitColumns);
    // The query is attached after the columns are defined and before the selection model is used
    // further down.
    dbgTYDW->SetDataSet(qryTYDW);
    dbgTYDW->setItemDelegate(new TOutOfUseRows(dbgTYDW, qryTYDW));

    pnlJZBR = new QWidget(this);
    pnlJZBR->setObjectName(QStringLiteral("pnlJZBR"));
    auto* lower = new QVBoxLayout(pnlJZBR);
    lower->setContentsMargins(0, 0, 0, 0);
    auto* creditButtons = new QHBoxLayout;
    ckShowInUse = new QCheckBox(QStringLiteral("显示有效的记账人员(&C)"), pnlJZBR);
    ckShowInUse->setObjectName(QStringLiteral("ckShowInUse"));
    ckShowInUse->setChecked(true);
    btnJZBRAdd = Button(pnlJZBR, "btnJZBRAdd", QStringLiteral("添加(&A)"));
    btnJZBREdit = Button(pnlJZBR, "btnJZBREdit", QStringLiteral("修改(&E)"));
    btnJZBRDelete = Button(pnlJZBR, "btnJZBRDelete", QStringLiteral("删除(&D)"));
    creditButtons->addWidget(new QLabel(QStringLiteral("记账病人"), pnlJZBR));
    creditButtons->addWidget(ckShowInUse);
    creditButtons->addStretch();
    for (QPushButton* b : {btnJZBRAdd, btnJZBREdit, btnJZBRDelete}) creditButtons->addWidget(b);
    qryJZBR = new TGridQuery(this);
    qryJZBR->setObjectName(QStringLiteral("qryJZBR"));
    dbgJZBR = new TDBGridEh(pnlJZBR);
    dbgJZBR->setObjectName(QStringLiteral("dbgJZBR"));
    AddColumns(dbgJZBR, kCreditColumns);
    dbgJZBR->SetDataSet(qryJZBR);
    dbgJZBR->setItemDelegate(new TOutOfUseRows(dbgJZBR, qryJZBR));
    // Bound to the credit grid; its conditions concern the patients now listed, so
    // QueryCreditPatients clears them before reading another set.
    JZBRFilter = new TDbGridEhFilter(this);
    JZBRFilter->setDbGridEh(dbgJZBR);
    lower->addLayout(creditButtons);
    lower->addWidget(dbgJZBR, 1);

    auto* upper = new QWidget(this);
    auto* ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->addLayout(unitButtons);
    ul->addWidget(dbgTYDW, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(pnlJZBR);
    auto* v = new QVBoxLayout(this);
    v->addWidget(filters);
    v->addWidget(split, 1);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_TYDW00::QueryUnits);
    // clicked comes from the user only, not from setChecked, so ticking the box in code starts no
    // query.
    connect(CKZY, &QCheckBox::clicked, this, &TfrmMZSF_TYDW00::QueryUnits);
    connect(ckTY, &QCheckBox::clicked, this, &TfrmMZSF_TYDW00::QueryUnits);
    connect(btnAdd, &QPushButton::clicked, this, [this] { OpenUnitDialog(QStringLiteral("添加")); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { OpenUnitDialog(QStringLiteral("修改")); });
    // Stopping a unit is the dialog's 删除 mode, whose flag "3" the stored procedure receives.
    connect(btnStop, &QPushButton::clicked, this, [this] { OpenUnitDialog(QStringLiteral("删除")); });
    connect(btnShow, &QPushButton::clicked, this, [this] { OpenUnitDialog(QStringLiteral("查询")); });
    // The double click follows the button's state, so it opens nothing when there is no unit to
    // show.
    connect(dbgTYDW, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnShow->isEnabled()) OpenUnitDialog(QStringLiteral("查询"));
    });
    connect(btnStart, &QPushButton::clicked, this, &TfrmMZSF_TYDW00::StartUnit);
    connect(ckShowInUse, &QCheckBox::clicked, this, &TfrmMZSF_TYDW00::QueryCreditPatients);
    connect(btnJZBRAdd, &QPushButton::clicked, this, [this] { OpenCreditDialog(QStringLiteral("添加")); });
    connect(btnJZBREdit, &QPushButton::clicked, this, [this] { OpenCreditDialog(QStringLiteral("修改")); });
    connect(btnJZBRDelete, &QPushButton::clicked, this, [this] { OpenCreditDialog(QStringLiteral("删除")); });
    connect(dbgJZBR, &QAbstractItemView::doubleClicked, JZBRFilter, &TDbGridEhFilter::AddFilter);
    // Both signals are needed: after a new query the current row number may be the same as before,
    // and then only the data change tells that another unit is current.
    connect(qryTYDW, &TGridQuery::DataChanged, this, &TfrmMZSF_TYDW00::UnitRowChanged);
    // A Qt item view gets a new selection model when it is given a model, so this connection has
    // to stand after SetDataSet.
    connect(dbgTYDW->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmMZSF_TYDW00::UnitRowChanged);
    connect(qryJZBR, &TGridQuery::DataChanged, this, &TfrmMZSF_TYDW00::UpdateCreditButtons);
    // No query has been opened yet, so this puts the buttons that need a unit or a patient into
    // their disabled state.
    UnitRowChanged();
}

void TfrmMZSF_TYDW00::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    // The set-up below is done once, at the first show.
    if (shown_) return;
    shown_ = true;
    if (LoadedParameters.SF_FPLXBZ0 == QLatin1String("2")) pnlJZBR->hide();
    SetImeName(edDWMC00, LoadedParameters.HZSRF0);
}

void TfrmMZSF_TYDW00::closeEvent(QCloseEvent* event) {
    JZBRFilter->ClearFilter();
    TfrmOperateModel::closeEvent(event);
}

// Gives the unit row that the actions work on, or -1 when there is none. With data but no current
// cell it answers 0, so the first unit counts as chosen.
int TfrmMZSF_TYDW00::UnitRow() const {
    if (!qryTYDW->Active() || qryTYDW->IsEmpty()) return -1;
    const int r = dbgTYDW->Row();
    return r < 0 ? 0 : r;
}

// The same rule for the credit patients: -1 without data, row 0 when no cell is current.
int TfrmMZSF_TYDW00::CreditRow() const {
    if (!qryJZBR->Active() || qryJZBR->IsEmpty()) return -1;
    const int r = dbgJZBR->Row();
    return r < 0 ? 0 : r;
}

// Reads the filters, runs the query and places the cursor. UnitRowChanged is called before the
// empty test, so buttons and the lower grid are also brought up to date when nothing was found.
void TfrmMZSF_TYDW00::QueryUnits() {
    TContractUnitFilter f{edDWBH00->text(), edDWMC00->text(), edYHZH00->text(), CKZY->isChecked(), ckTY->isChecked()};
    PrepareUnitQuery(*qryTYDW, f);
    try {
        qryTYDW->Open();
        qryTYDW->FetchAll();
    } catch (const EDatabaseError& e) {
        // Closing drops a half-read result, so UnitRow gives -1 afterwards; returning here keeps
        // the "not found" message from following an error.
        qryTYDW->Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    UnitRowChanged();
    if (qryTYDW->IsEmpty()) {
        Hint(QStringLiteral("查找不到满足条件的特约单位的信息!"));
        edDWBH00->setFocus();
        return;
    }
    dbgTYDW->SetCurrentCell(0, 0);
    dbgTYDW->setFocus();
}

void TfrmMZSF_TYDW00::UnitRowChanged() {
    const int row = UnitRow();
    const bool any = row >= 0;
    for (QPushButton* b : {btnShow, btnEdit, btnStop, btnJZBRAdd}) b->setEnabled(any);
    // The row test comes second because without a unit there is no row to read. With one, the
    // button is on only while SFYX00 is not "Y".
    btnStart->setEnabled(!any || qryTYDW->DisplayText(row, QStringLiteral("SFYX00")) != QLatin1String("Y"));
    QueryCreditPatients();
}

void TfrmMZSF_TYDW00::QueryCreditPatients() {
    // Conditions chosen for the previous unit's patients would hide rows of the new one, so they
    // go before anything is read.
    JZBRFilter->ClearFilter();
    const int row = UnitRow();
    // Without a unit the lower grid is emptied, so no patients remain under a unit that is no
    // longer listed.
    if (row < 0) {
        qryJZBR->Close();
        UpdateCreditButtons();
        return;
    }
    PrepareCreditPatientQuery(*qryJZBR, qryTYDW->DisplayText(row, QStringLiteral("DWID00")).toLongLong(),
                              ckShowInUse->isChecked());
    try {
        qryJZBR->Open();
        qryJZBR->FetchAll();
    } catch (const EDatabaseError& e) {
        qryJZBR->Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    // Reached after success and failure; a failed query was closed, so the buttons go off.
    UpdateCreditButtons();
}

void TfrmMZSF_TYDW00::UpdateCreditButtons() {
    const bool any = CreditRow() >= 0;
    btnJZBREdit->setEnabled(any);
    btnJZBRDelete->setEnabled(any);
}

// The mode is set before the id and the row are filled in, because adding resets the id to 0 and
// the row's values have to come last. An add starts from empty fields, and the query is repeated
// through the callback.
void TfrmMZSF_TYDW00::OpenUnitDialog(const QString& mode) {
    auto* d = new TfrmMZSF_TYDW00_Edit(this);
    d->SetMode(mode);
    const int row = UnitRow();
    if (mode != QStringLiteral("添加") && row >= 0) {
        d->UnitId = qryTYDW->DisplayText(row, QStringLiteral("DWID00")).toLongLong();
        d->FillFromRow(*qryTYDW, row);
    }
    OpenDictionaryDialog(d, [this] { QueryUnits(); });
}

// Starts the current unit again through its procedure, and reads the list anew only if that
// succeeded. Without a unit the id is a null of integer type rather than 0.
void TfrmMZSF_TYDW00::StartUnit() {
    const int row = UnitRow();
    StoredProc proc(QStringLiteral("SP_SF_TYDWB0_QY0000"));
    proc.In(QStringLiteral("AD_DWID00"), row >= 0 ? QVariant(qryTYDW->DisplayText(row, QStringLiteral("DWID00")).toLongLong())
                                                    : QVariant(QMetaType(QMetaType::LongLong)))
        .Messages();
    if (RunProcedureUnit(proc, QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"))) QueryUnits();
}

// Serves adding, changing and deleting a credit patient. It needs a current unit, and for the last
// two also a current patient.
void TfrmMZSF_TYDW00::OpenCreditDialog(const QString& mode) {
    const int unit = UnitRow();
    if (unit < 0) return;
    auto* d = new TfrmMZSF_JZBRXX_EDIT00(this);
    d->SetMode(mode);
    // The current unit is the starting value; for an existing record it is replaced below by the
    // unit stored with that record.
    d->edTYDWID->setText(qryTYDW->DisplayText(unit, QStringLiteral("DWID00")));
    d->edTYDWMC->setText(qryTYDW->DisplayText(unit, QStringLiteral("DWMC00")));
    if (mode == QStringLiteral("添加")) {
        // A new patient goes to the unit selected in the upper grid, so the name is locked and
        // shown in the title, as in "记账病人信息设置 [name]".
        d->edTYDWMC->setReadOnly(true);
        d->setWindowTitle(d->windowTitle() + QStringLiteral(" [") + qryTYDW->DisplayText(unit, QStringLiteral("DWMC00")).trimmed() +
                          QStringLiteral("]"));
        d->CreditPatientId = 0;
        d->PatientId = 0;
    } else {
        const int row = CreditRow();
        if (row < 0) {
            // The dialog was not handed to OpenDictionaryDialog yet, so it is deleted here;
            // otherwise it would stay until its parent goes.
            delete d;
            return;
        }
        // Two ids are needed: JZBRID names the credit record and BRID00 the patient behind it.
        d->CreditPatientId = qryJZBR->DisplayText(row, QStringLiteral("JZBRID")).toLongLong();
        d->PatientId = qryJZBR->DisplayText(row, QStringLiteral("BRID00")).toLongLong();
        d->edTYDWID->setText(qryJZBR->DisplayText(row, QStringLiteral("TYDWID")));
        d->edTYDWMC->setText(qryJZBR->DisplayText(row, QStringLiteral("TYDWMC")));
        d->FillFromRow(*qryJZBR, row);
    }
    // Only the lower list is read again, so the unit and its place in the upper grid stay as they
    // are.
    OpenDictionaryDialog(d, [this] { QueryCreditPatients(); });
}

// Handles Enter after the base class has seen the key; setting key to 0 marks it as used. In a
// filter field with text, Enter runs the query, and in a blank one it moves on in a circle: from
// the third field, index 2, (2 + 1) % 3 gives 0, the first. In the unit grid it returns to the
// first filter, ready for another search.
void TfrmMZSF_TYDW00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if (!IsEnterKey(key)) return;
    QLineEdit* const order[] = {edDWBH00, edDWMC00, edYHZH00};
    for (int i = 0; i < 3; ++i) {
        if (sender != order[i]) continue;
        key = 0;
        if (!order[i]->text().trimmed().isEmpty()) QueryUnits();
        else order[(i + 1) % 3]->setFocus();
        return;
    }
    if (sender == dbgTYDW) {
        key = 0;
        edDWBH00->setFocus();
    }
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_TYDW00, [](const TWindowRequest&) { return new TfrmMZSF_TYDW00; });
