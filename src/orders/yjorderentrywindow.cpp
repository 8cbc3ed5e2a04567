/*
 * Runs a dialog in which a clerk finds a patient by visit number or card, enters
 * medical-technology orders and sees the day's orders for that patient. rules_ holds the visit and
 * does the database work, while the widgets show its state and collect the fields of the next
 * order. A typed number, a card or a radio button leads to lookUp; when it succeeds, showVisit
 * paints the visit and ends by listing the orders. Picking an item loads its sub-items, leaving
 * the item box loads the departments that can perform it, and BtnSaveClick needs both before it
 * hands the fields to rules_.Save. Leaving by the exit button stores the listed order numbers in
 * returned_ and accepts the dialog.
 */
#include "orders/yjorderentrywindow.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "foundation/datetimesettings.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

KAVREL_REGISTER_WINDOW(TfrmYJ_xmsq, [](const TWindowRequest& r) { return new TfrmYJ_xmsq(r.owner); });

namespace {

const QString kYjEntryCaption = QStringLiteral("增加医技项目");
const QColor kYjEntryInfoColour(0xFF, 0xFF, 0xE1);

QLineEdit* yjEntryEdit(QWidget* parent, const char* name, bool readOnly = false, int maxLength = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

TInputEditBDE* yjEntryPicker(QWidget* parent, const char* name, int maxLength = 0) {
    auto* e = new TInputEditBDE(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// The number of captions fixes the column count, which yjEntryFill later uses to decide how many
// cells to write in each row. The grid is read-only and selects one whole row at a time, so the
// current row stands for one record.
QTableWidget* yjEntryGrid(QWidget* parent, const char* name, const QStringList& captions) {
    auto* g = new QTableWidget(0, int(captions.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(captions);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setDefaultSectionSize(80);
    return g;
}

// Signals are blocked while the rows change, so filling DBGridYw does not reload the detail grids
// through currentCellChanged. The caller must therefore refresh whatever depends on the current
// row, as ListTodayOrders does. A row with fewer values than the grid has columns gets empty cells
// for the rest.
void yjEntryFill(QTableWidget* g, const QList<QStringList>& rows) {
    const QSignalBlocker block(g);
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) g->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
}

// Columns count from 1 here, while SelectedValues counts from 0: column 5 reads the value at index
// 4. A blank box, a chosen row that is too short or a blank value gives a null QVariant, which
// lets the save tell "nothing chosen" from a number. Text that is not a number becomes 0.
QVariant yjEntryChosenValue(const TInputEditBDE* e, int column) {
    if (e->text().trimmed().isEmpty() || e->SelectedValues().size() < column) return {};
    const QString v = e->SelectedValues().value(column - 1).trimmed();
    return v.isEmpty() ? QVariant() : QVariant(v.toLongLong());
}

}  // namespace

TfrmYJ_xmsq::TfrmYJ_xmsq(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmYJ_xmsq"));
    setWindowTitle(kYjEntryCaption);
    setAttribute(Qt::WA_DeleteOnClose, false);  // the caller reads the results, then frees it
    resize(826, 570);

    auto* root = new QVBoxLayout(this);
    auto* patient = new QGridLayout;
    RBtnMz = new QRadioButton(QStringLiteral("挂号号"), this);
    RBtnMz->setObjectName(QStringLiteral("RBtnMz"));
    RBtnMz->setChecked(true);
    RBtnZy = new QRadioButton(QStringLiteral("住院号："), this);
    RBtnZy->setObjectName(QStringLiteral("RBtnZy"));
    // The stay button starts disabled; showVisit and syncVisitKind enable it once the patient is
    // known to be in hospital.
    RBtnZy->setEnabled(false);
    UMEdtZYHGHH = yjEntryEdit(this, "UMEdtZYHGHH", false, 12);
    UMEdtZYHGHH->setMinimumWidth(110);
    EdtKH = yjEntryEdit(this, "EdtKH");
    TBtnReadICK = new QPushButton(QStringLiteral("读卡"), this);
    TBtnReadICK->setObjectName(QStringLiteral("TBtnReadICK"));
    TBtnReadICK->setAutoDefault(false);
    Edtxm = yjEntryEdit(this, "Edtxm", false, 10);
    Edtxb = yjEntryEdit(this, "Edtxb", false, 8);
    UMEdtCsrq = yjEntryEdit(this, "UMEdtCsrq", false, 10);
    CmbBoxYe = new QComboBox(this);
    CmbBoxYe->setObjectName(QStringLiteral("CmbBoxYe"));
    EdtKb = yjEntryEdit(this, "EdtKb", true);
    EdtFb = yjEntryEdit(this, "EdtFb", true);
    EdtZhlb = yjEntryEdit(this, "EdtZhlb", true);
    EdtKyje = yjEntryEdit(this, "EdtKyje", true);
    ChkJJ = new QCheckBox(QStringLiteral("显示价格"), this);
    ChkJJ->setObjectName(QStringLiteral("ChkJJ"));
    ChkJJ->setChecked(true);
    ChkMX = new QCheckBox(QStringLiteral("显示子项目"), this);
    ChkMX->setObjectName(QStringLiteral("ChkMX"));
    ChkMX->setChecked(true);
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    patient->addWidget(RBtnMz, 0, 0);
    patient->addWidget(RBtnZy, 0, 1);
    patient->addWidget(UMEdtZYHGHH, 0, 2);
    patient->addWidget(label("卡号"), 0, 3);
    patient->addWidget(EdtKH, 0, 4);
    patient->addWidget(TBtnReadICK, 0, 5);
    patient->addWidget(label("姓名："), 0, 6);
    patient->addWidget(Edtxm, 0, 7);
    patient->addWidget(label("性别："), 0, 8);
    patient->addWidget(Edtxb, 0, 9);
    patient->addWidget(label("出生日期："), 1, 0);
    patient->addWidget(UMEdtCsrq, 1, 1);
    patient->addWidget(label("婴  儿："), 1, 2);
    patient->addWidget(CmbBoxYe, 1, 3);
    patient->addWidget(label("科别："), 1, 4);
    patient->addWidget(EdtKb, 1, 5);
    patient->addWidget(label("费别："), 1, 6);
    patient->addWidget(EdtFb, 1, 7);
    patient->addWidget(label("账户："), 1, 8);
    patient->addWidget(EdtZhlb, 1, 9);
    patient->addWidget(label("可用金额："), 2, 0);
    patient->addWidget(EdtKyje, 2, 1);
    patient->addWidget(ChkJJ, 2, 2);
    patient->addWidget(ChkMX, 2, 3);
    root->addLayout(patient);

    auto* entry = new QGridLayout;
    InpEdtSqxm = yjEntryPicker(this, "InpEdtSqxm", 40);
    InpEdtLczd = yjEntryPicker(this, "InpEdtLczd");
    ECmbJcks = new QComboBox(this);
    ECmbJcks->setObjectName(QStringLiteral("ECmbJcks"));
    InpEdtKdks = yjEntryPicker(this, "InpEdtKdks", 20);
    InpEdtYS = yjEntryPicker(this, "InpEdtYS");
    InpEdtBwmc = yjEntryPicker(this, "InpEdtBwmc", 16);
    EdtBz = yjEntryEdit(this, "EdtBz", false, 10);
    UMEdtSL = yjEntryEdit(this, "UMEdtSL", false, 10);
    // The pattern allows digits with at most one decimal point and no sign, so 2 and 1.5 can be
    // typed but -1 cannot. It also accepts an empty box, which is why BtnSaveClick tests for blank
    // text and parses the number itself.
    UMEdtSL->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), UMEdtSL));
    ECmbBQ = new QComboBox(this);
    ECmbBQ->setObjectName(QStringLiteral("ECmbBQ"));
    ChkBoxTz = new QCheckBox(QStringLiteral("与选中的项目同标本"), this);
    ChkBoxTz->setObjectName(QStringLiteral("ChkBoxTz"));
    ChkBoxJz = new QCheckBox(QStringLiteral("急诊"), this);
    ChkBoxJz->setObjectName(QStringLiteral("ChkBoxJz"));
    LstVwMxxm = new QListWidget(this);
    LstVwMxxm->setObjectName(QStringLiteral("LstVwMxxm"));
    LstVwMxxm->setMaximumWidth(200);
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    // A QDialog would otherwise let Enter press one of these buttons. Here keyPressEvent decides
    // what Enter does, depending on the box that has the focus.
    for (QPushButton* b : {BtnSave, BtnCancel, BtnExit}) b->setAutoDefault(false);
    entry->addWidget(label("项目名称："), 0, 0);
    entry->addWidget(InpEdtSqxm, 0, 1);
    entry->addWidget(label("临床诊断："), 0, 2);
    entry->addWidget(InpEdtLczd, 0, 3);
    entry->addWidget(label("执行科室："), 0, 4);
    entry->addWidget(ECmbJcks, 0, 5);
    entry->addWidget(label("申请科室："), 1, 0);
    entry->addWidget(InpEdtKdks, 1, 1);
    entry->addWidget(label("医生："), 1, 2);
    entry->addWidget(InpEdtYS, 1, 3);
    entry->addWidget(label("部位说明："), 1, 4);
    entry->addWidget(InpEdtBwmc, 1, 5);
    entry->addWidget(label("备注："), 2, 0);
    entry->addWidget(EdtBz, 2, 1);
    entry->addWidget(label("数量："), 2, 2);
    entry->addWidget(UMEdtSL, 2, 3);
    entry->addWidget(label("病区："), 2, 4);
    entry->addWidget(ECmbBQ, 2, 5);
    entry->addWidget(ChkBoxTz, 3, 1);
    entry->addWidget(ChkBoxJz, 3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BtnSave, BtnCancel, BtnExit}) buttons->addWidget(b);
    entry->addLayout(buttons, 3, 5);
    for (int c : {1, 3, 5}) entry->setColumnStretch(c, 1);
    for (QWidget* e : {static_cast<QWidget*>(InpEdtLczd), static_cast<QWidget*>(InpEdtYS), static_cast<QWidget*>(UMEdtSL)})
        e->setMinimumWidth(140);
    auto* entryRow = new QHBoxLayout;
    entryRow->addLayout(entry, 1);
    entryRow->addWidget(LstVwMxxm);
    root->addLayout(entryRow);

    // Headings come from TOrderEntry, which also supplies the rows, so the two must keep the same
    // column order. Other methods here rely on fixed positions: the group number in column 0, the
    // quantity in column 7 and the order number in the last column.
    QStringList captions;
    for (int c = 0; c < TOrderEntry::OrderGridColumns(); ++c) captions << TOrderEntry::OrderGridCaption(c);
    DBGridYw = yjEntryGrid(this, "DBGridYw", captions);
    DBGridYw->setColumnWidth(2, 100);  // the whole visit number
    lowerPanel_ = new QWidget(this);
    auto* lower = new QVBoxLayout(lowerPanel_);
    lower->setContentsMargins(0, 0, 0, 0);
    detailSplitter_ = new QSplitter(Qt::Vertical, lowerPanel_);
    DBGridYwmx = yjEntryGrid(detailSplitter_, "DBGridYwmx",
                             {QStringLiteral("项目名称"), QStringLiteral("结果单位"), QStringLiteral("数量"),
                              QStringLiteral("参考值"), QStringLiteral("备注")});
    DBGridYwjj = yjEntryGrid(detailSplitter_, "DBGridYwjj",
                             {QStringLiteral("分组号"), QStringLiteral("收费项目"), QStringLiteral("估价金额"),
                              QStringLiteral("收费次数"), QStringLiteral("收费下限"), QStringLiteral("收费上限"),
                              QStringLiteral("其它支付"), QStringLiteral("现金支付"), QStringLiteral("记帐金额"),
                              QStringLiteral("医保"), QStringLiteral("固定"), QStringLiteral("附加费用")});
    detailSplitter_->addWidget(DBGridYwmx);
    detailSplitter_->addWidget(DBGridYwjj);
    lower->addWidget(detailSplitter_);
    auto* lists = new QSplitter(Qt::Vertical, this);
    lists->setObjectName(QStringLiteral("SplitterLists"));
    lists->addWidget(DBGridYw);
    lists->addWidget(lowerPanel_);
    root->addWidget(lists, 1);

    // Needs the five pickers to exist already, since it sets the query of each one.
    buildPickers();
    UMEdtZYHGHH->installEventFilter(this);
    EdtKH->installEventFilter(this);
    InpEdtYS->installEventFilter(this);
    InpEdtSqxm->installEventFilter(this);
    UMEdtCsrq->installEventFilter(this);
    ECmbBQ->installEventFilter(this);
    CmbBoxYe->installEventFilter(this);
    // textEdited comes from the user's typing and not from setText. The first changed character
    // drops the loaded visit, so an order cannot be saved for the old patient while another number
    // stands in the box. The patient boxes then open for typing by hand.
    connect(UMEdtZYHGHH, &QLineEdit::textEdited, this, [this] {
        if (quiet_) return;
        ClearVisit();
        setPatientBoxesEditable(true);
    });
    connect(TBtnReadICK, &QPushButton::clicked, this, &TfrmYJ_xmsq::TBtnReadICKClick);
    // Uses clicked rather than toggled: showVisit and syncVisitKind call setChecked, which does
    // not emit clicked. With toggled, painting a visit would start another lookup from inside the
    // first.
    connect(RBtnZy, &QRadioButton::clicked, this, [this] { RBtnZyClick(true); });
    connect(RBtnMz, &QRadioButton::clicked, this, [this] { RBtnZyClick(true); });
    connect(InpEdtSqxm, &QLineEdit::textChanged, this, &TfrmYJ_xmsq::InpEdtSqxmMChange);
    // A picker emptied by hand or by ClearEntry must also lose its chosen row, because the save
    // reads SelectedValues as well as the text.
    for (TInputEditBDE* e : {InpEdtLczd, InpEdtBwmc, InpEdtYS})
        connect(e, &QLineEdit::textChanged, this, [e](const QString& t) {
            if (t.isEmpty()) e->ForgetChoice();
        });
    connect(BtnSave, &QPushButton::clicked, this, &TfrmYJ_xmsq::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmYJ_xmsq::BtnExitClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmYJ_xmsq::BtnCancelClick);
    connect(ChkJJ, &QCheckBox::clicked, this, &TfrmYJ_xmsq::ArrangeDetailGrids);
    connect(ChkMX, &QCheckBox::clicked, this, &TfrmYJ_xmsq::ArrangeDetailGrids);
    connect(DBGridYw, &QTableWidget::currentCellChanged, this, [this] { showCurrentOrder(); });
    UMEdtSL->setText(QStringLiteral("1"));

    SetupCardControls(TBtnReadICK, EdtKH, kYjEntryInfoColour);
}

// The order of the AddField calls is a contract: other methods read a chosen row by position. The
// item picker gives the name at index 0, the code at 1 and the id at 4, so a new column belongs
// after those five.
void TfrmYJ_xmsq::buildPickers() {
    {
        TQueryOption o;
        o.TableName = rules_.ItemPickerView();
        o.AddField(QStringLiteral("zlxmjc"), QStringLiteral("诊疗项目简称"), 120);
        o.AddField(QStringLiteral("zlxmbh"), QStringLiteral("项目编号"), 70);
        o.AddField(QStringLiteral("SFJE00"), QStringLiteral("收费金额"), 60);
        o.AddField(QStringLiteral("wbsm00"), QStringLiteral("五笔码"), 50);
        // Hidden column with no caption and zero width. It is there for its value: index 4 of the
        // chosen row is the id used for sub-items, departments and the save.
        o.AddField(QStringLiteral("zlxmid"), QString(), 0, false);
        o.AddField(QStringLiteral("pysm00"), QStringLiteral("拼音码"), 50);
        o.AddField(QStringLiteral("YBLBMC"), QStringLiteral("医保类别"), 60);
        o.AddField(QStringLiteral("ZFBL00"), QStringLiteral("自付"), 40);
        o.ColorFieldName = QStringLiteral("COLOUR");
        o.InputFieldBM = QStringLiteral("zlxmbh");
        o.InputFieldMC = QStringLiteral("zlxmjc");
        o.InputFieldPYM = QStringLiteral("pysm00");
        o.InputFieldWBM = QStringLiteral("wbsm00");
        o.FilterStr = rules_.ItemPickerFilter();
        InpEdtSqxm->setQueryOption(o);
        InpEdtSqxm->setDispWinWidth(500);
    }
    // Sets up the pickers that share the same two search-code columns. bm names the column
    // searched by code and mc the one searched by name. A width of 0 makes a column hidden, as for
    // bmbh00 and ygbh00, which stand fifth so that yjEntryChosenValue(box, 5) finds the key.
    const auto simple = [](TInputEditBDE* e, const char* table, std::initializer_list<std::tuple<const char*, const char*, int>> cols,
                           const char* bm, const char* mc) {
        TQueryOption o;
        o.TableName = QString::fromLatin1(table);
        for (const auto& [name, caption, width] : cols)
            o.AddField(QString::fromLatin1(name), QString::fromUtf8(caption), width, width > 0);
        o.InputFieldBM = QString::fromLatin1(bm);
        o.InputFieldMC = QString::fromLatin1(mc);
        o.InputFieldPYM = QStringLiteral("pysm00");
        o.InputFieldWBM = QStringLiteral("wbsm00");
        e->setQueryOption(o);
    };
    // The ICD code must stay second, because the save takes the diagnosis from index 1 of the
    // chosen row.
    simple(InpEdtLczd, "vw_xt_icd900", {{"jbmc00", "疾病名称", 140}, {"icd900", "ICD9编码", 70}, {"pysm00", "拼音码", 50},
                                        {"wbsm00", "五笔码", 50}}, "icd900", "jbmc00");
    simple(InpEdtKdks, "VW_YJ_KDKS00", {{"bmmc00", "部门名称", 120}, {"bh0000", "部门编号", 60}, {"pysm00", "拼音码", 50},
                                        {"wbsm00", "五笔码", 50}, {"bmbh00", "", 0}}, "bh0000", "bmmc00");
    simple(InpEdtYS, "vw_yj_kdys00", {{"zwxm00", "中文姓名", 80}, {"xkh000", "胸卡号", 60}, {"pysm00", "拼音码", 50},
                                      {"wbsm00", "五笔码", 50}, {"ygbh00", "", 0}}, "xkh000", "zwxm00");
    simple(InpEdtBwmc, "bm_zdms00", {{"zdMSmc", "诊断名称", 100}, {"zdmsh0", "编号", 50}, {"pysm00", "拼音码", 50},
                                     {"wbsm00", "五笔码", 50}}, "zdmsh0", "zdMSmc");
    // For the body part the save takes the text of the box as it stands, so a description need not
    // match a row of the table.
    InpEdtBwmc->setActAsEdit(true);
}

// Show events can arrive again when the window is hidden and shown, so shown_ limits this set-up
// to the first one. A database error while loading the sub-item rule is rolled back and reported,
// and the window still opens.
void TfrmYJ_xmsq::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    try {
        rules_.LoadSubItemRule();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kYjEntryCaption, e.message(), QString());
    }
    ArrangeDetailGrids();
    for (TInputEditBDE* e : {InpEdtSqxm, InpEdtYS}) e->TakeOperatorDefaults(30);
    for (TInputEditBDE* e : {InpEdtLczd, InpEdtKdks, InpEdtBwmc}) e->TakeOperatorDefaults(30);
    // With neither a patient id nor a visit number the patient may be typed in by hand, so the
    // name, sex and birth date boxes are opened.
    if (rules_.Visit.patientId == 0 && rules_.Visit.number.isEmpty()) setPatientBoxesEditable(true);
    InpEdtSqxm->setFocus();
}

// quiet_ makes the handler for edits of the number box return at once, so writing a number here
// cannot clear the visit it belongs to.
void TfrmYJ_xmsq::setNumberQuietly(const QString& text) {
    quiet_ = true;
    UMEdtZYHGHH->setText(text);
    quiet_ = false;
}

// The background follows the state: the normal base colour when the boxes can be typed in, the
// pale information colour when they only show a found patient.
void TfrmYJ_xmsq::setPatientBoxesEditable(bool on) {
    for (QLineEdit* e : {Edtxm, Edtxb, UMEdtCsrq}) {
        e->setReadOnly(!on);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, on ? QApplication::palette().color(QPalette::Base) : kYjEntryInfoColour);
        e->setPalette(p);
    }
}

void TfrmYJ_xmsq::closeLists() {
    for (QTableWidget* g : {DBGridYw, DBGridYwmx, DBGridYwjj}) g->setRowCount(0);
}

// Resets what belongs to one order. The patient, ordering department, doctor and ward stay, so a
// clerk can enter several items for one visit in a row. The item's choice and the sub-item list
// are cleared explicitly because textChanged does not fire when the item box was already empty.
void TfrmYJ_xmsq::ClearEntry() {
    ChkBoxTz->setChecked(false);
    ChkBoxJz->setChecked(false);
    InpEdtLczd->clear();
    EdtBz->clear();
    InpEdtBwmc->clear();
    InpEdtSqxm->clear();
    InpEdtSqxm->ForgetChoice();
    LstVwMxxm->clear();
    UMEdtSL->setText(QStringLiteral("1"));
    ECmbJcks->setCurrentIndex(-1);
    if (CmbBoxYe->count() > 0) CmbBoxYe->setCurrentIndex(0);
}

// Leaves the number box alone, so a number that was not found can be corrected in place. The
// newborn list is emptied before ClearEntry, which then has no first entry to select.
void TfrmYJ_xmsq::ClearVisit() {
    rules_.ClearVisit();
    for (QLineEdit* e : {Edtxm, EdtKb, EdtFb, UMEdtCsrq, EdtKyje, EdtZhlb, Edtxb}) e->clear();
    CmbBoxYe->clear();
    ECmbBQ->clear();
    ClearEntry();
    closeLists();
}

void TfrmYJ_xmsq::UMEdtZYHGHHKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) lookUpTypedNumber();
}

// The number in the box looked up by the chosen kind; a blank box leaves the patient to be typed.
void TfrmYJ_xmsq::lookUpTypedNumber() {
    const QString no = UMEdtZYHGHH->text().trimmed();
    if (no.isEmpty()) {
        closeLists();
        ClearEntry();
        setPatientBoxesEditable(true);
        return;
    }
    // Kind "0" is a registration and "1" a hospital stay. With the registration button checked the
    // call passes "0" and true; with the stay button it passes "1" and false. The patient id is a
    // null QVariant, so the number alone identifies the visit.
    lookUp(QVariant(), RBtnMz->isChecked() ? QStringLiteral("0") : QStringLiteral("1"), no, RBtnMz->isChecked());
}

// Both the typed number and the cards come through here. A database error needs a rollback before
// the message is shown, while a TOrderEntryRefusal only carries a text for the clerk. Either way
// lookUpFailed empties the window, so no half-found visit stays on screen.
void TfrmYJ_xmsq::lookUp(const QVariant& patientId, const QString& kind, const QString& number, bool byNumberOnRegistration) {
    try {
        rules_.LookUp(patientId, kind, number, byNumberOnRegistration);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        lookUpFailed(e.message());
        return;
    } catch (const TOrderEntryRefusal& r) {
        lookUpFailed(r.text());
        return;
    }
    showVisit();
}

void TfrmYJ_xmsq::lookUpFailed(const QString& text) {
    ShowDetailMessage(kYjEntryCaption, text, QString());
    UMEdtZYHGHH->setFocus();
    setPatientBoxesEditable(true);
    closeLists();
    ClearVisit();
}

// Paints rules_.Visit after a successful lookup. The order matters: the registration check comes
// before the patient is shown, the pickers are set before ClearEntry, and the order list comes
// last because it is fetched with the name in Edtxm.
void TfrmYJ_xmsq::showVisit() {
    TOrderVisit& v = rules_.Visit;
    setPatientBoxesEditable(false);
    setNumberQuietly(v.number);
    if (v.kind == QLatin1String("0")) {
        // An empty string means the registration may be used. Otherwise the reason is shown and
        // the visit is dropped before its name or orders appear.
        const QString refusal = rules_.CheckRegistration();
        if (!refusal.isEmpty()) {
            ShowInfoBox(refusal);
            ClearVisit();
            BtnSave->setEnabled(false);
            return;
        }
    }
    Edtxm->setText(v.name);
    Edtxb->setText(v.sex);
    // Eight characters are split as year, month and day: with "-" as separator, 20000102 is shown
    // as 2000-01-02. A value of another length is shown unchanged.
    UMEdtCsrq->setText(v.birthDate.size() == 8 ? v.birthDate.left(4) + DateTimeSettings.DateSeparator + v.birthDate.mid(4, 2) +
                                                     DateTimeSettings.DateSeparator + v.birthDate.right(2)
                                               : v.birthDate);
    EdtKb->setText(v.dept);
    EdtFb->setText(v.feeName);
    {
        // Works on a copy of the current options and replaces only the view and the filter, which
        // rules_ may give differently for this visit. The column order set in buildPickers is
        // kept.
        TQueryOption o = InpEdtSqxm->QueryOption();
        o.TableName = rules_.ItemPickerView();
        o.FilterStr = rules_.ItemPickerFilter();
        InpEdtSqxm->setQueryOption(o);
    }
    const bool inpatient = v.kind == QLatin1String("1");
    // the stay's radio as soon as the patient is known to be in hospital
    RBtnZy->setEnabled(inpatient || rules_.PatientStayState(v.patientId, nullptr) == QLatin1String("1"));
    EdtZhlb->setText(inpatient ? QStringLiteral("住院") : QStringLiteral("门诊"));
    (inpatient ? RBtnZy : RBtnMz)->setChecked(true);
    EdtKyje->setText(v.balance.toString(2));
    // Must run before the doctor box is filled: v refers to rules_.Visit itself, so doctorName
    // below is read as this call leaves it.
    rules_.LoadVisitDoctor();
    {
        // The visit's department is shown as plain text. Forgetting the choice stops a row picked
        // for an earlier patient from taking precedence over the visit's own department at the
        // save.
        const QSignalBlocker b(InpEdtKdks);
        InpEdtKdks->setText(v.dept);
        InpEdtKdks->ForgetChoice();
    }
    {
        const QSignalBlocker b(InpEdtYS);
        InpEdtYS->setText(v.doctorName);
    }
    CmbBoxYe->clear();
    ECmbBQ->clear();
    // Newborns and wards apply to a hospital stay only; for a registration both lists stay empty.
    // Each ward entry carries its id as item data, which the save reads.
    if (inpatient) {
        CmbBoxYe->addItems(rules_.Newborns());
        CmbBoxYe->setCurrentIndex(0);
        for (const TOrderChoice& w : rules_.Wards()) ECmbBQ->addItem(w.name, w.id);
        if (ECmbBQ->count() > 0) ECmbBQ->setCurrentIndex(0);
    }
    ClearEntry();
    ListTodayOrders();
}

// Brings the radio buttons and the number box into line with the patient. Only state "1" enables
// the stay button; without a patient id the state is empty and the button is disabled. The radio
// must be settled first, because it decides whether the box gets GivenVisitNo or the stay number.
void TfrmYJ_xmsq::syncVisitKind(qint64 patientId) {
    QString stayNo;
    const QString state = patientId > 0 ? rules_.PatientStayState(patientId, &stayNo) : QString();
    RBtnZy->setEnabled(state == QLatin1String("1"));
    if (!RBtnZy->isEnabled()) RBtnMz->setChecked(true);
    setNumberQuietly(RBtnMz->isChecked() ? rules_.GivenVisitNo : stayNo);
}

void TfrmYJ_xmsq::TBtnReadICKClick() {
    // The visit is cleared before the card is read, so a failed read does not leave the former
    // patient ready for an order.
    ClearVisit();
    QString cardNo, faceNo, patientId;
    int staff = 0;
    // The waiting cursor is restored before the result is tested, so the early return below cannot
    // leave it set for the whole application.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = ReadValidCard(QStringLiteral("1"), cardNo, staff, faceNo, patientId);
    QGuiApplication::restoreOverrideCursor();
    if (!read) return;
    setNumberQuietly(QString());
    ClearEntry();
    const qint64 id = patientId.trimmed().toLongLong();
    // A blank or non-numeric patient id converts to 0, and there is then nobody to look up.
    if (id == 0) return;
    setNumberQuietly(rules_.GivenVisitNo);
    const QString no = UMEdtZYHGHH->text().trimmed();
    // With a given visit number the lookup uses it together with the patient id and the kind;
    // without one it goes by the patient id alone.
    if (no.isEmpty()) lookUp(id, QString(), QString(), false);
    else lookUp(id, RBtnMz->isChecked() ? QStringLiteral("0") : QStringLiteral("1"), no, false);
    syncVisitKind(id);
}

// key is passed by reference so that the card reading can change it; eventFilter swallows the key
// press when it comes back as 0. The patient id is then taken from the shared CardReadState, not
// from the box.
void TfrmYJ_xmsq::EdtKHKeyPress(int& key) {
    if (!ReadPatientCard(QStringLiteral("1"), QStringLiteral("0"), EdtKH, key)) return;
    setNumberQuietly(QString());
    ClearEntry();
    const qint64 id = CardReadState.PatientId.trimmed().toLongLong();
    if (id != 0) lookUp(id, QString(), QString(), false);
}

// syncVisitKind goes first because it may put another number in the box, and lookUpTypedNumber
// reads the box.
void TfrmYJ_xmsq::RBtnZyClick(bool byUser) {
    syncVisitKind(rules_.Visit.patientId);
    if (byUser) lookUpTypedNumber();
}

// Runs on each change of the item text. The list is emptied first, so sub-items of an earlier item
// never remain beside a new one. The id is at index 4, so a chosen row with fewer than five values
// cannot be used.
void TfrmYJ_xmsq::InpEdtSqxmMChange() {
    LstVwMxxm->clear();
    const QStringList& row = InpEdtSqxm->SelectedValues();
    if (InpEdtSqxm->text().trimmed().isEmpty()) {
        InpEdtSqxm->ForgetChoice();
        return;
    }
    if (row.size() < 5) return;
    // The rules decide which sub-items start ticked, and the clerk can change that. The save later
    // takes only the ticked entries and reads each id from Qt::UserRole.
    for (const TOrderChoice& c : rules_.SubItems(row.value(4).toLongLong(), row.value(0).trimmed(), row.value(1).trimmed())) {
        auto* item = new QListWidgetItem(c.name, LstVwMxxm);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, c.id);
        item->setData(Qt::UserRole + 1, c.code);
    }
}

void TfrmYJ_xmsq::InpEdtSqxmExit() {
    const QStringList& row = InpEdtSqxm->SelectedValues();
    if (InpEdtSqxm->text().trimmed().isEmpty() || row.size() < 5) return;
    LoadExecDepts(row.value(4).toLongLong());
}

// Refills the list but keeps the clerk's choice if a department of that name is still offered.
// Failing that, a single department is chosen by itself, and otherwise nothing is. With two
// departments and no earlier choice the index is -1, and BtnSaveClick asks the clerk to choose.
void TfrmYJ_xmsq::LoadExecDepts(qint64 itemId) {
    const QString before = ECmbJcks->currentText();
    ECmbJcks->clear();
    for (const TOrderChoice& d : rules_.ExecDepts(itemId, EdtKb->text().trimmed())) ECmbJcks->addItem(d.name, d.id);
    int at = before.isEmpty() ? -1 : ECmbJcks->findText(before);
    if (at < 0 && ECmbJcks->count() == 1) at = 0;
    ECmbJcks->setCurrentIndex(at);
}

// Called for each key press in the doctor box before the box handles it, so the filter is already
// in place when the picker searches. It applies only where the parameter is "Y"; then the doctors
// are limited to the department in the box beside it.
void TfrmYJ_xmsq::InpEdtYSKeyDown() {
    if (LoadedParameters.YJ_XMZJYSWSSKS.trimmed() != QLatin1String("Y")) return;
    const QString dept = InpEdtKdks->text().trimmed();
    if (dept.isEmpty()) {
        ShowTypedBox(QStringLiteral("请先输入挂号科室名称!"), 3);  // a plain box
        return;
    }
    TQueryOption o = InpEdtYS->QueryOption();
    o.FilterStr = rules_.DoctorPickerFilter(dept);
    InpEdtYS->setQueryOption(o);
}

// Returns true when there is nothing to object to: the box is read-only, blank or holds a valid
// date. On false the warning has been shown and the focus put back, so callers must not move on.
bool TfrmYJ_xmsq::UMEdtCsrqExit() {
    const QString d = UMEdtCsrq->text().trimmed();
    if (UMEdtCsrq->isReadOnly() || d.isEmpty() || IsValidOracleDate(d)) return true;
    const QChar s = DateTimeSettings.DateSeparator;
    ShowWarningBox(QStringLiteral("日期格式应象2000") + s + QStringLiteral("01") + s + QStringLiteral("01"));
    UMEdtCsrq->setFocus();
    return false;
}

// The order number is in the last column. No current row, a missing cell or text that is not a
// number gives 0, which showCurrentOrder treats as no order.
qint64 TfrmYJ_xmsq::selectedOrderNo() const {
    const int r = DBGridYw->currentRow();
    if (r < 0 || !DBGridYw->item(r, DBGridYw->columnCount() - 1)) return 0;
    return DBGridYw->item(r, DBGridYw->columnCount() - 1)->text().toLongLong();
}

// Checks run one after another, and the first that fails shows its message and ends the save.
// Nothing is sent to rules_.Save until all have passed, so a refusal leaves the clerk's entries in
// place.
void TfrmYJ_xmsq::BtnSaveClick() {
    // Enter calls this method directly, without going through the button, so its disabled state
    // has to be tested here too.
    if (!BtnSave->isEnabled()) return;
    // an error box for the box at fault, which gets the focus
    const auto refuseAt = [](QWidget* box, const char* text) {
        ShowErrorBox(QString::fromUtf8(text));
        box->setFocus();
    };
    TOrderVisit& v = rules_.Visit;
    if (Edtxm->text().trimmed().isEmpty()) return refuseAt(Edtxm, "未指定病人，不能保存");
    try {
        // The conditions run from left to right and stop at the first false one, so the check that
        // the card belongs to the patient is made only for a registration with a known patient, a
        // category other than zero and card class 1.
        if (v.kind == QLatin1String("0") && v.patientId > 0 && !IsRegistrationCategoryZero(v.number) &&
            GetPatientCardClass(QString::number(v.patientId)) == 1 &&
            !CheckCardBelongsToPatient(QStringLiteral("1"), QString::number(v.patientId))) {
            ShowWarningBox(QStringLiteral("无卡不能保存！"));
            return;
        }
        const int restriction = rules_.RegistrationRestriction(UMEdtZYHGHH->text());
        if (restriction == 2 || restriction == 3) {
            ShowInfoBox(QStringLiteral("挂的该号别不能开医技单！"));
            return;
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kYjEntryCaption, e.message(), QString());
        return;
    }
    if (ECmbJcks->currentIndex() < 0) return refuseAt(ECmbJcks, "该项目有两个以上执行科室，请选择其中一个！");
    if (InpEdtKdks->text().trimmed().isEmpty()) return refuseAt(InpEdtKdks, "没有开单科室，不能保存");
    // Two ways to name a doctor are accepted: a row picked from the list, or the visit's own
    // doctor as filled in by showVisit, which has no picked row. The second holds only while the
    // text still equals the visit's doctor name, so a name merely typed in is refused.
    const bool doctorPicked = !InpEdtYS->SelectedValues().isEmpty() && !InpEdtYS->SelectedValues().value(0).trimmed().isEmpty();
    const bool doctorOfVisit = InpEdtYS->SelectedValues().isEmpty() && v.doctor > 0 &&
                               InpEdtYS->text().trimmed() == v.doctorName && !v.doctorName.isEmpty();
    if (InpEdtYS->text().trimmed().isEmpty() || (!doctorPicked && !doctorOfVisit))
        return refuseAt(InpEdtYS, "没有开单医生，不能保存");
    if (InpEdtSqxm->SelectedValues().size() < 5 || InpEdtSqxm->text().trimmed().isEmpty())
        return refuseAt(InpEdtSqxm, "没有申请项目，不能保存");
    if (UMEdtSL->text().trimmed().isEmpty()) return refuseAt(UMEdtSL, "没有输入数量，不能保存");
    // Each ticked sub-item goes in with quantity 1, separately from the quantity of the order.
    // With two of three ticked and 3 in the quantity box, the order has quantity 3 and two details
    // of 1 each.
    QList<YjOrderDetail> details;
    for (int i = 0; i < LstVwMxxm->count(); ++i)
        if (LstVwMxxm->item(i)->checkState() == Qt::Checked) details.append(YjOrderDetail{LstVwMxxm->item(i)->data(Qt::UserRole).toLongLong(), Quantity::of(1)});
    if (details.isEmpty()) {
        ShowWarningBox(QStringLiteral("明细项目至少要选择一个！"));
        return;
    }
    const std::optional<Quantity> quantity = Quantity::tryParse(UMEdtSL->text().trimmed());
    YjOrderFields f;
    // Sharing a specimen ties the new item to the selected order, so a row must be current and its
    // quantity in column 7 must equal the typed one. Both are compared as parsed quantities: 1
    // against a listed 2 is refused. Without the tick f.orderNo keeps its default.
    if (ChkBoxTz->isChecked()) {
        const int r = DBGridYw->currentRow();
        const QString listed = r >= 0 && DBGridYw->item(r, 7) ? DBGridYw->item(r, 7)->text() : QString();
        if (r < 0 || !quantity || Quantity::tryParse(listed) != quantity) {
            ShowWarningBox(QStringLiteral("数量不相等的项目不能同组！"));
            return;
        }
        f.orderNo = selectedOrderNo();
    }
    if (v.kind == QLatin1String("1") && ECmbBQ->currentIndex() < 0) {
        ShowWarningBox(QStringLiteral("住院病人要选择病区!"));
        return;
    }
    f.execDept = ECmbJcks->currentData();
    f.patientId = v.patientId;
    f.visitId = v.visitId;
    f.newborn = CmbBoxYe->currentText();
    f.itemId = InpEdtSqxm->SelectedValues().value(4).toLongLong();
    f.enteredBy = LoginSession.OperatorName;
    f.emergency = ChkBoxJz->isChecked();
    f.kind = v.kind;
    f.remark = EdtBz->text();
    f.bodyPart = InpEdtBwmc->text();
    // Stores the code of the picked diagnosis, not its name. Text typed without picking a row
    // gives an empty diagnosis.
    f.diagnosis = InpEdtLczd->SelectedValues().isEmpty() || InpEdtLczd->text().trimmed().isEmpty()
                      ? QString()
                      : InpEdtLczd->SelectedValues().value(1).trimmed();
    // No patient id means the patient was typed by hand. Only then are the name, sex and birth
    // date sent, and the order counts as a registration, kind "0".
    if (v.patientId == 0) {
        f.kind = QStringLiteral("0");
        f.name = Edtxm->text().trimmed();
        f.sex = Edtxb->text().trimmed();
        const QString d = UMEdtCsrq->text().trimmed();
        // The date is tested again because the warning on leaving the box does not stop the clerk
        // from pressing save afterwards. UMEdtCsrqExit shows the warning and returns the focus.
        if (!d.isEmpty() && !IsValidOracleDate(d)) {
            UMEdtCsrqExit();
            return;
        }
        // Removes the separators, so 2000-01-02 is sent as 20000102, the same eight-digit form
        // that showVisit splits.
        f.birthDate = QString(d).remove(DateTimeSettings.DateSeparator);
    }
    // A picked row wins over the visit's doctor. If the result is null or 0, as with a picked row
    // whose key is blank, the logged-in operator is entered instead.
    const QVariant doctor = doctorPicked ? yjEntryChosenValue(InpEdtYS, 5) : QVariant(v.doctor);
    f.doctor = doctor.isValid() && doctor.toLongLong() != 0 ? doctor : QVariant(LoginSession.OperatorId);
    const QVariant dept = yjEntryChosenValue(InpEdtKdks, 5);
    // Falls back in three steps: the picked department, then the visit's ordering department if
    // above 0, then VisitDeptNo.
    f.orderDept = dept.isValid() ? dept : (v.orderDept > 0 ? QVariant(v.orderDept) : QVariant(rules_.VisitDeptNo.toLongLong()));
    f.quantity = quantity.value_or(Quantity::of(0));
    f.ward = v.kind == QLatin1String("1") ? ECmbBQ->currentData() : QVariant();
    f.details = details;

    TOrderEntry::Saved saved;
    // On an error the method returns before ClearEntry, so the typed order is still there for
    // another try.
    try {
        saved = rules_.Save(f);
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(kYjEntryCaption, e.message(), QString());
        return;
    }
    // A pricing error is reported apart from a failed save: the order counts as saved, so the
    // boxes are still cleared and the list reloaded.
    if (!saved.pricingError.isEmpty())
        ShowDetailMessage(QStringLiteral("项目估价错误"), saved.pricingError, QStringLiteral("项目估价错误"));
    ClearEntry();
    // The reload makes the first row current; the next line then moves to the last row, and its
    // signal brings up that order's details.
    ListTodayOrders();
    if (DBGridYw->rowCount() > 0) DBGridYw->setCurrentCell(DBGridYw->rowCount() - 1, 0);
    InpEdtSqxm->setFocus();
}

void TfrmYJ_xmsq::ListTodayOrders() {
    try {
        yjEntryFill(DBGridYw, rules_.TodayOrders(Edtxm->text()));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kYjEntryCaption, e.message(), QString());
        DBGridYw->setRowCount(0);
    }
    // setCurrentCell emits nothing when the list is empty or the cell is already current, so the
    // details are refreshed explicitly afterwards. For an empty list that call clears both lower
    // grids.
    if (DBGridYw->rowCount() > 0) DBGridYw->setCurrentCell(0, 0);
    showCurrentOrder();
}

// Loads the lower grids for the current row. Sub-items need the order number alone, while the
// priced items also need the group number from column 0, taken as 0 if the cell is missing or
// blank.
void TfrmYJ_xmsq::showCurrentOrder() {
    const qint64 order = selectedOrderNo();
    if (order == 0) {
        DBGridYwmx->setRowCount(0);
        DBGridYwjj->setRowCount(0);
        return;
    }
    const int r = DBGridYw->currentRow();
    const qint64 group = DBGridYw->item(r, 0) ? DBGridYw->item(r, 0)->text().toLongLong() : 0;
    yjEntryFill(DBGridYwmx, rules_.DetailRows(order));
    yjEntryFill(DBGridYwjj, rules_.PricedItems(order, group));
}

// With both boxes unticked the whole lower panel is hidden and the order list gets the space. With
// both ticked the two grids share the height equally: 400 gives 200 each. A panel that has no
// height yet uses 30 and 30, which still asks for equal parts.
void TfrmYJ_xmsq::ArrangeDetailGrids() {
    const bool prices = ChkJJ->isChecked(), details = ChkMX->isChecked();
    DBGridYwjj->setVisible(prices);
    DBGridYwmx->setVisible(details);
    lowerPanel_->setVisible(prices || details);
    if (prices && details) {
        const int h = lowerPanel_->height() / 2;
        detailSplitter_->setSizes({h > 0 ? h : 30, h > 0 ? h : 30});
    }
}

// Hands back the orders listed at this moment, taken from the last column of each row. returned_
// must be set before accept, since the caller may read it as soon as the dialog ends.
void TfrmYJ_xmsq::BtnExitClick() {
    QStringList listed;
    for (int r = 0; r < DBGridYw->rowCount(); ++r)
        if (auto* it = DBGridYw->item(r, DBGridYw->columnCount() - 1)) listed << it->text().trimmed();
    returned_ = TOrderEntry::ReturnedOrders(listed);
    accept();
}

// The setting is read once, at the first call, and kept while the program runs, so a change in the
// file takes effect after a restart. A blank setting matches no hospital.
bool TfrmYJ_xmsq::enterJumpsSite() const {
    // the sites whose clerks go item, executing department, doctor, save: [OTHER] YJSQHCTZ of Login.INI
    static const QString site = IniFile(LoginIniPath()).ReadString(QStringLiteral("OTHER"), QStringLiteral("YJSQHCTZ"), QString()).trimmed();
    return !site.isEmpty() && site == LoginSession.HospitalId.trimmed();
}

// Sees events before the watched boxes do. Returning true swallows a key; returning false lets the
// box handle it as usual, even if something was done here first.
bool TfrmYJ_xmsq::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // An open popup also takes the focus from the item box, but the clerk is still choosing
        // then. Departments are loaded only when the box is left with no popup visible.
        if (watched == InpEdtSqxm && !(InpEdtSqxm->Popup() && InpEdtSqxm->Popup()->isVisible())) InpEdtSqxmExit();
        // Focus lost because another window became active is ignored. That includes the warning
        // box itself, and switching to another program should not bring up a date warning.
        if (watched == UMEdtCsrq && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            UMEdtCsrqExit();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (watched == EdtKH) {
        int key = k->key();
        EdtKHKeyPress(key);
        return key == 0;
    }
    if (watched == InpEdtYS) InpEdtYSKeyDown();
    // Every key but Tab moves on to the same-specimen box and is swallowed, so the arrow keys do
    // not change the ward.
    if ((watched == ECmbBQ) && k->key() != Qt::Key_Tab) {
        ChkBoxTz->setFocus();
        return true;
    }
    if (watched == CmbBoxYe && k->key() == Qt::Key_Space) {
        CmbBoxYe->showPopup();
        return true;
    }
    return false;
}

// Gets the keys that the focused box did not use up. Enter is handled entirely here and never
// reaches QDialog, which could press a button with it.
void TfrmYJ_xmsq::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        if (event->key() == Qt::Key_Escape) return;  // only the buttons close the window
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* at = focusWidget();
    // Enter in the sub-item list, the last step of an entry, saves the order.
    if (at == LstVwMxxm) {
        BtnSaveClick();
    } else if (at == UMEdtZYHGHH) {
        UMEdtZYHGHHKeyDown(event->key());
        // The focus moves to the item only if the lookup left a visit; after a failure it stays
        // where lookUpFailed put it.
        if (rules_.Visit.patientId != 0 || !rules_.Visit.number.isEmpty()) InpEdtSqxm->setFocus();
    } else if (at == UMEdtCsrq) {
        if (UMEdtCsrqExit()) InpEdtSqxm->setFocus();
    } else if (at == CmbBoxYe) {
        Edtxb->setFocus();
    } else if (enterJumpsSite() && at == InpEdtSqxm) {
        // Fills the department list before the focus gets there. Losing the focus loads it a
        // second time, which keeps the choice because LoadExecDepts looks it up again by name.
        InpEdtSqxmExit();
        ECmbJcks->setFocus();
    } else if (enterJumpsSite() && at == ECmbJcks) {
        InpEdtYS->setFocus();
    } else if (enterJumpsSite() && at == InpEdtYS) {
        BtnSaveClick();
    } else {
        if (at == InpEdtSqxm) InpEdtSqxmExit();
        focusNextChild();
    }
}
