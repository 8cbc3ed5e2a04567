/*
 * Runs the desk and the walk-in prescription pricing windows from one class, whose constructor
 * flag decides which fields exist. The state lives in rules_: typed texts are copied into it, and
 * the grid and fields are painted back from it. Edit mode 0 is browsing, where numbers are
 * searched; 1 and 2 are entry, where lines can be changed and saved. Work goes from a registration
 * or a prescription number through drug picks and quantities to the checks, the total and the
 * save, then on request to a fee-entry window that imports the stored prescription. Shared code
 * tests the pointers of fields that belong to one variant before using them.
 */
#include "orders/prescriptionwindows.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "charging/prescriptionlock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/text/dates.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "insurance/exchangestate.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <functional>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace prescriptionwindows_detail {

// Auto-default is switched off because a push button in a QDialog has it on, and Enter typed in a
// field would then click a button instead of reaching the field's own handler.
QPushButton* toolButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

// Unit prices show four decimals, while line amounts and totals show two.
QString money4(Money m) { return m.toString(4); }

// The order of a column list matters beyond display: a pick comes back as values by position, so a
// column of width 0 keeps its place and is read by index in DoctorPicked and DepartmentPicked.
struct LookupColumn {
    const char* name;
    const char* caption;
    int width;  // 0: carried, not shown
};

// A look-up edit on a view, searched by code, name, pinyin and wubi; ordered by its code.
TInputEditBDE* lookupEdit(QWidget* parent, const char* name, const char* view, std::initializer_list<LookupColumn> columns,
                          const char* code, const char* shown) {
    auto* e = new TInputEditBDE(parent);
    e->setObjectName(QString::fromLatin1(name));
    TQueryOption o;
    o.TableName = QString::fromLatin1(view);
    // A width above 0 also serves as the visible flag; a column of width 0 is added with an empty
    // caption and stays hidden.
    for (const LookupColumn& c : columns)
        o.AddField(QString::fromLatin1(c.name), QString::fromUtf8(c.caption), c.width, c.width > 0);
    o.InputFieldBM = QString::fromLatin1(code);
    o.InputFieldMC = QString::fromLatin1(shown);
    // These two column names are fixed here, so a view given to this function must have PYSM00 and
    // WBSM00; both column lists used in the constructor's build steps include them.
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    e->setQueryOption(o);
    e->setOrderField(o.InputFieldBM);
    e->TakeOperatorDefaults(30);
    return e;
}

}  // namespace prescriptionwindows_detail
using namespace prescriptionwindows_detail;

// A small modal list for choosing between several registrations. Double-clicking a line accepts
// just as the confirm button does.
TfrmYF_XZGHKS::TfrmYF_XZGHKS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmYF_XZGHKS"));
    setWindowTitle(QStringLiteral("选择挂号科室"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("姓名          挂号号          挂号科室"), this));
    LBox = new QListWidget(this);
    LBox->setObjectName(QStringLiteral("LBox"));
    v->addWidget(LBox);
    auto* h = new QHBoxLayout;
    BtnConfirm = toolButton(this, "BtnConfirm", QStringLiteral("确定(&Q)"));
    // toolButton turned auto-default off, so the default button has to be named explicitly for
    // Enter to confirm.
    BtnConfirm->setDefault(true);
    BtnCancel = toolButton(this, "BtnCancel", QStringLiteral("取消(&C)"));
    h->addStretch();
    h->addWidget(BtnConfirm);
    h->addWidget(BtnCancel);
    v->addLayout(h);
    connect(BtnConfirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(420, 240);
}

// Returns the index of the chosen line, or -1 after a cancel, which is the value
// FindRegistration's choose callback uses for none. Row 0 is preselected so that Enter alone takes
// the first line; with an empty list there is no current row and the answer is -1 as well.
int TfrmYF_XZGHKS::Choose(const QStringList& lines, QWidget* parent) {
    TfrmYF_XZGHKS d(parent);
    d.LBox->addItems(lines);
    d.LBox->setCurrentRow(0);
    d.LBox->setFocus();
    if (RunModal(d) != QDialog::Accepted) return -1;
    return d.LBox->currentRow();
}

// The order of the steps matters. buildCommon creates the shared widgets and the main layout,
// buildWalkIn or buildDesk places them and adds its own fields, and connectEnterMoves connects to
// those fields, so it comes after both. SetDrugClass and SetEditMode touch widgets from all of
// these steps and follow last.
TfrmYF_CFGJ::TfrmYF_CFGJ(bool walkIn, QMdiArea* area) : TfrmOperateModel(area), rules_(walkIn) {
    setObjectName(walkIn ? QStringLiteral("frmYF_MZLSCFGJ") : QStringLiteral("frmYF_MZCFGJ"));
    setWindowTitle(walkIn ? QStringLiteral("门诊零散处方划价") : QStringLiteral("门诊处方划价"));
    setKeyPreview(true);
    setAttribute(Qt::WA_DeleteOnClose);
    OpenAtNormalSize();
    buildCommon();
    if (walkIn) buildWalkIn();
    else buildDesk();
    connectEnterMoves();

    // the opening: pharmacies, browse mode, class, surcharge item, default pharmacy
    const QVector<TRxPharmacy> list = rules_.PharmacyList();
    // Runs parallel to the combo's entries, one code for each. The first entry is blank with an
    // empty code, so index 0 means that no pharmacy is chosen.
    QStringList codes;
    // Filling the list changes the current index before the codes are attached; with signals on,
    // PharmacyChanged would run against a half-built list.
    edBMMC00->blockSignals(true);
    edBMMC00->addItem(QString());
    codes << QString();
    for (const TRxPharmacy& p : list) {
        edBMMC00->addItem(p.name);
        codes << QString::number(p.no);
    }
    edBMMC00->setValues(codes);
    edBMMC00->setCurrentIndex(0);
    edBMMC00->blockSignals(false);
    rules_.LoadSurchargeItem();
    // No pharmacy is known yet, so the class of an empty name is applied, which also sets the
    // first visibility of the dose fields.
    SetDrugClass(TPrescriptionPricing::ClassOfPharmacyName(QString()));
    SetEditMode(0);
    // The default pharmacy comes from a different setting for each variant. Empty or "0" leaves
    // the blank entry, and so does a number that SelectValue cannot find in the list.
    const QString def = GetCS(walkIn ? QStringLiteral("SF_LSCFHJBRYF") : QStringLiteral("SF_MZCFHJMRYFBM"), QString()).trimmed();
    if (!def.isEmpty() && def != QLatin1String("0") && edBMMC00->SelectValue(def)) {
        rules_.Pharmacy = {def.toInt(), edBMMC00->currentText()};
        // The walk-in window has no class buttons, so the class is taken from the pharmacy's name
        // here; a name with "草", for example, gives herbal and brings up the dose fields.
        if (walkIn) SetDrugClass(TPrescriptionPricing::ClassOfPharmacyName(rules_.Pharmacy.name));
    }
    if (walkIn) {
        const bool books = GetCS(QStringLiteral("SF_PJHSC0"), QString()).trimmed() == QLatin1String("1");
        // The numbers come from the operator's active books when the setting is "1"; otherwise
        // both fields hold "0". They are handed to Save later as hints.
        edGHDXH0->setText(books ? TPrescriptionPricing::CurrentBookNumber(0) : QStringLiteral("0"));
        edFPXH00->setText(books ? TPrescriptionPricing::CurrentBookNumber(1) : QStringLiteral("0"));
    }
    resize(900, 560);
    // SetEditMode(0) has already put the focus on the prescription number. The desk moves it on to
    // the registration number; the walk-in window has no such field and stays where it is.
    if (UEdtGHH) UEdtGHH->setFocus();
}

// Creates and connects what both variants use. Apart from the tool bar, the widgets get a parent
// but no position: buildDesk and buildWalkIn put them into their own grids. The QVBoxLayout made
// here is the one those two fetch again through layout().
void TfrmYF_CFGJ::buildCommon() {
    auto* v = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    TBtnAdd = toolButton(this, "TBtnAdd", QStringLiteral("增加(&A)"));
    TBtnDelete = toolButton(this, "TBtnDelete", QStringLiteral("删除(&D)"));
    TBtnEdit = toolButton(this, "TBtnEdit", QStringLiteral("修改(&E)"));
    TBtnSave = toolButton(this, "TBtnSave", QStringLiteral("保存(&S)"));
    TBtnCancel = toolButton(this, "TBtnCancel", QStringLiteral("取消(&C)"));
    TBtnExit = toolButton(this, "TBtnExit", QStringLiteral("退出(&X)"));
    for (QPushButton* b : {TBtnAdd, TBtnDelete, TBtnEdit, TBtnSave, TBtnCancel, TBtnExit}) tools->addWidget(b);
    connect(TBtnAdd, &QPushButton::clicked, this, &TfrmYF_CFGJ::TBtnAddClick);
    connect(TBtnDelete, &QPushButton::clicked, this, &TfrmYF_CFGJ::TBtnDeleteClick);
    connect(TBtnEdit, &QPushButton::clicked, this, &TfrmYF_CFGJ::TBtnEditClick);
    connect(TBtnSave, &QPushButton::clicked, this, &TfrmYF_CFGJ::TBtnSaveClick);
    connect(TBtnCancel, &QPushButton::clicked, this, &TfrmYF_CFGJ::TBtnCancelClick);
    connect(TBtnExit, &QPushButton::clicked, this, &QWidget::close);
    if (!rules_.WalkIn) {
        auto* box = new QGroupBox(QStringLiteral("类别"), this);
        auto* h = new QHBoxLayout(box);
        RBtnXY = new QRadioButton(QStringLiteral("西药(&7)"), box);
        RBtnXY->setObjectName(QStringLiteral("RBtnXY"));
        RBtnCY = new QRadioButton(QStringLiteral("成药(&8)"), box);
        RBtnCY->setObjectName(QStringLiteral("RBtnCY"));
        RBtnZY = new QRadioButton(QStringLiteral("中药(&9)"), box);
        RBtnZY->setObjectName(QStringLiteral("RBtnZY"));
        h->addWidget(RBtnXY);
        h->addWidget(RBtnCY);
        h->addWidget(RBtnZY);
        tools->addWidget(box);
        // The clicked signal is used because setChecked does not emit it: SetDrugClass sets these
        // buttons itself and would otherwise call back into these handlers.
        connect(RBtnXY, &QRadioButton::clicked, this, [this] { SetDrugClass(QStringLiteral("0")); });
        connect(RBtnCY, &QRadioButton::clicked, this, [this] { SetDrugClass(QStringLiteral("1")); });
        connect(RBtnZY, &QRadioButton::clicked, this, [this] { SetDrugClass(QStringLiteral("2")); });
    } else {
        // the walk-in window's hidden help button and its navigator over the lines
        QPushButton* help = toolButton(this, "TBtnHelp", QStringLiteral("帮助(&H)"));
        help->hide();
        tools->addWidget(help);
        auto* nav = new QWidget(this);
        nav->setObjectName(QStringLiteral("DBNav"));
        auto* n = new QHBoxLayout(nav);
        n->setContentsMargins(0, 0, 0, 0);
        n->setSpacing(0);
        const struct {
            const char* name;
            const char* text;
            const char* hint;
        } moves[] = {{"First", "|◀", "首记录"}, {"Prior", "◀", "上一记录"}, {"Next", "▶", "下一记录"}, {"Last", "▶|", "末记录"}};
        for (const auto& m : moves) {
            auto* b = new QToolButton(nav);
            b->setObjectName(QStringLiteral("DBNav") + QLatin1String(m.name));
            b->setText(QString::fromUtf8(m.text));
            b->setToolTip(QString::fromUtf8(m.hint));
            // Without focus of its own, a navigator button leaves the keyboard in the grid while
            // it moves the current row.
            b->setFocusPolicy(Qt::NoFocus);
            n->addWidget(b);
            const QString which = QString::fromLatin1(m.name);
            connect(b, &QToolButton::clicked, this, [this, which] {
                const int rows = DBGridEh1->rowCount();
                if (rows == 0) return;
                // With no current cell the row is -1 and counts as 0. The target is kept inside
                // the grid: with 3 rows, Next goes from 1 to 2 and then stays on 2, and Prior
                // stops at 0.
                const int at = std::max(0, DBGridEh1->currentRow());
                const int to = which == u"First" ? 0 : which == u"Prior" ? std::max(0, at - 1)
                             : which == u"Next" ? std::min(rows - 1, at + 1) : rows - 1;
                DBGridEh1->setCurrentCell(to, std::max(0, DBGridEh1->currentColumn()));
            });
        }
        tools->addWidget(nav);
    }
    tools->addStretch();
    tools->addWidget(new QLabel(rules_.WalkIn ? QStringLiteral("总金额") : QStringLiteral("处方总额:"), this));
    EdtCFJE = lineEdit(this, "EdtCFJE", true);
    EdtCFJE->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    EdtCFJE->setFixedWidth(110);
    tools->addWidget(EdtCFJE);
    v->addLayout(tools);

    edBMMC00 = new TExpandComboBox(this);
    edBMMC00->setObjectName(QStringLiteral("edBMMC00"));
    connect(edBMMC00, &QComboBox::currentIndexChanged, this, &TfrmYF_CFGJ::PharmacyChanged);
    // At the desk the name belongs to the visit and cannot be typed; in the walk-in window it is
    // the buyer's name and is read back by takeEdits.
    EdtXM = lineEdit(this, "EdtXM", !rules_.WalkIn);
    UEdtCFH = lineEdit(this, "UEdtCFH");
    UEdtTS = lineEdit(this, "UEdtTS");
    // Eight digits match the upper limit of UpDown1, 99999999, so whatever can be typed here also
    // fits the spin box.
    UEdtTS->setMaxLength(8);
    UEdtTS->setText(QStringLiteral("1"));
    UEdtJS = lineEdit(this, "UEdtJS");
    UEdtJS->setMaxLength(8);
    UEdtJS->setText(QStringLiteral("0"));
    // the number fields take digits only
    for (QLineEdit* e : {UEdtCFH, UEdtTS, UEdtJS})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    // leaving the dose counts is seen through the window's key preview, which watches every event
    // the dose count's up-down: its arrows step the count, never below 1
    UpDown1 = new QSpinBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(1, 99999999);
    UpDown1->setValue(1);
    // Narrow enough to leave little more than the arrows; the count itself is read in UEdtTS, and
    // the two are kept equal by the handlers below.
    UpDown1->setFixedWidth(18);
    UpDown1->setFocusPolicy(Qt::NoFocus);
    UpDown1->setKeyboardTracking(false);
    // Text and spin box update each other, and comparing first ends the circle. An arrow step from
    // 7 to 8 writes "8" into the text, whose handler then finds the spin box already at 8 and
    // returns.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int n) {
        if (UEdtTS->text().trimmed() != QString::number(n)) UEdtTS->setText(QString::number(n));
    });
    connect(UEdtTS, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        // An empty text or a 0 leaves the spin box at its last count; refusing such a text is left
        // to refuseDoseField when the field is left.
        if (!ok || n < 1 || n == UpDown1->value()) return;
        // The spin box must stay quiet here. Typing "05" sets it to 5, and its handler would
        // otherwise rewrite the text to "5" while the user is still typing.
        const QSignalBlocker quiet(UpDown1);
        UpDown1->setValue(n);
    });
    // A pick's values follow this column order: index 4 is YGBH00 and index 5 is BMBH00, the two
    // that DoctorPicked stores. Moving a column means changing those indexes too.
    IEdtYS = lookupEdit(this, "IEdtYS", "VW_YF_CFYS",
                        {{"ZWXM00", "姓名", 80}, {"XKH000", "胸卡号", 60}, {"PYSM00", "拼音", 60}, {"WBSM00", "五笔", 60},
                         {"YGBH00", "", 0}, {"BMBH00", "", 0}},
                        "XKH000", "ZWXM00");
    connect(IEdtYS, &QLineEdit::editingFinished, this, &TfrmYF_CFGJ::DoctorPicked);

    // Six columns for the walk-in window and nine for the desk, which adds the insurance class,
    // the self-paid ratio and the self-paid amount. The number must agree with the headings below
    // and with the cells that RefreshLines builds.
    DBGridEh1 = new QTableWidget(0, rules_.WalkIn ? 6 : 9, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    QStringList heads{QStringLiteral("药品名称"), QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("数量"),
                      QStringLiteral("单价"), QStringLiteral("金额")};
    if (!rules_.WalkIn) heads << QStringLiteral("医保类别") << QStringLiteral("自付比例") << QStringLiteral("自付金额");
    DBGridEh1->setHorizontalHeaderLabels(heads);
    for (int c = 1; c < DBGridEh1->columnCount(); ++c) DBGridEh1->setColumnWidth(c, c == ColSpec ? 90 : 64);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    // Key presses in the grid are handled in eventFilter: starting a pick, switching the unit,
    // deleting and adding lines, and moving with Enter.
    DBGridEh1->installEventFilter(this);
    // Takes a typed quantity into the line. RefreshLines writes cells too, and each write fires
    // this signal, so refreshing_ keeps those apart from the user's edits.
    connect(DBGridEh1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
        if (refreshing_ || it->column() != ColQuantity || it->row() >= rules_.Lines.size()) return;
        QString t = it->text();
        // E and e are removed so that a quantity cannot be read as a number with an exponent. The
        // desk also drops the minus sign, turning "-2" into "2"; the walk-in window keeps it.
        t.remove(u'E').remove(u'e');
        if (!rules_.WalkIn) t.remove(u'-');
        rules_.Lines[it->row()].quantityText = t.trimmed();
        // Repaints the whole grid because the line's amount and the footer sums depend on the
        // quantity, and so that the cell shows the cleaned text.
        RefreshLines();
    });
    // The picker is a child of the viewport, not of the grid, because StartDrugPick places it with
    // a cell rectangle given in viewport coordinates.
    IEdtYPMC = new TInputEditBDE(DBGridEh1->viewport());
    IEdtYPMC->setObjectName(QStringLiteral("IEdtYPMC"));
    IEdtYPMC->setStyleSheet(QStringLiteral("background: #ffffe1;"));
    IEdtYPMC->hide();
    connect(IEdtYPMC, &QLineEdit::editingFinished, this, &TfrmYF_CFGJ::TakePickedDrug);
}

namespace prescriptionwindows_detail {
// The grid's footer row under it, its columns kept as wide as the grid's: "合  计", the number of
// lines, the amounts' and the self-paid amounts' sums.
QTableWidget* gridFooter(QTableWidget* grid) {
    // Shares the grid's parent so that it can be laid out right below it. RefreshLines finds it
    // again by its object name, so that name must not change on one side alone.
    auto* f = new QTableWidget(1, grid->columnCount(), grid->parentWidget());
    f->setObjectName(QStringLiteral("DBGridEh1Footer"));
    f->horizontalHeader()->hide();
    f->verticalHeader()->setFixedWidth(grid->verticalHeader()->sizeHint().width());
    f->verticalHeader()->hide();
    f->setFocusPolicy(Qt::NoFocus);
    f->setEditTriggers(QAbstractItemView::NoEditTriggers);
    f->setSelectionMode(QAbstractItemView::NoSelection);
    f->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height of one row plus the frame above and below, so that exactly the sums row is
    // visible.
    f->setFixedHeight(f->rowHeight(0) + 2 * f->frameWidth());
    // An item is created for every column up front, because RefreshLines writes the footer cells
    // without testing for a null item.
    for (int c = 0; c < f->columnCount(); ++c) {
        auto* it = new QTableWidgetItem;
        QFont bold = it->font();
        bold.setBold(true);
        it->setFont(bold);
        f->setItem(0, c, it);
    }
    f->item(0, 0)->setText(QStringLiteral("合  计"));
    // Column 0 is left out: in the grid it stretches, so its width arrives through the resize
    // signal connected below.
    for (int c = 1; c < f->columnCount(); ++c) f->setColumnWidth(c, grid->columnWidth(c));
    // the grid's row numbers stand before its first column: the footer's first column takes them in
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, f, [grid, f](int c, int, int w) {
        // Column 0 is widened by the row-number header, which the footer hides. With a first
        // column of 300 and a header of 20 the footer's first column becomes 320, and the later
        // columns line up.
        f->setColumnWidth(c, c == 0 ? w + grid->verticalHeader()->width() : w);
    });
    return f;
}

// The dose count with its up-down beside it.
QWidget* doseBox(QWidget* parent, QLineEdit* count, QSpinBox* upDown) {
    // Adding the two widgets to this box's layout moves them into the box. SetDrugClass hides the
    // widgets themselves, not the box.
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(count);
    h->addWidget(upDown);
    return box;
}

// The labels beside the dose fields take names, so they hide with the fields.
void doseLabels(QGridLayout* g, int row) {
    // Columns 0 and 2 are where buildDesk's put places the labels of its first two pairs, so this
    // must run after that row is filled; before that, itemAtPosition would give null. SetDrugClass
    // looks the labels up by these names.
    g->itemAtPosition(row, 0)->widget()->setObjectName(QStringLiteral("LblTS"));
    g->itemAtPosition(row, 2)->widget()->setObjectName(QStringLiteral("LblJS"));
}
}  // namespace prescriptionwindows_detail

// Lays out the desk variant and adds what it alone has: the card and visit fields, the
// registration number and the surcharge box.
void TfrmYF_CFGJ::buildDesk() {
    auto* g = new QGridLayout;
    edICKH00 = lineEdit(this, "edICKH00", true);
    BitBtn1 = toolButton(this, "BitBtn1", QStringLiteral("读卡(&R)"));
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmYF_CFGJ::BitBtn1Click);
    edBRBLH0 = lineEdit(this, "edBRBLH0");
    EdtXB = lineEdit(this, "EdtXB", true);
    EdtNL = lineEdit(this, "EdtNL", true);
    edFBMC00 = lineEdit(this, "edFBMC00", true);
    UEdtGHH = lineEdit(this, "UEdtGHH");
    UEdtGHH->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), UEdtGHH));
    EdtKS = lineEdit(this, "EdtKS", true);
    ckBoxFJF = new QCheckBox(QStringLiteral("附加费"), this);
    ckBoxFJF->setObjectName(QStringLiteral("ckBoxFJF"));
    // The toggled signal also fires when code changes the box, so the clearing in SetDrugClass
    // reaches rules_.Surcharge too.
    connect(ckBoxFJF, &QCheckBox::toggled, this, [this](bool on) { rules_.Surcharge = on; });
    auto put = [&](int r, int c, const QString& label, QWidget* w) {
        // Pair c takes grid columns 2c for the label and 2c + 1 for the field, so pair 1 stands in
        // columns 2 and 3.
        g->addWidget(new QLabel(label, this), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    put(0, 0, QStringLiteral("药  房(&5)"), edBMMC00);
    put(0, 1, QStringLiteral("就诊卡"), edICKH00);
    // The card button uses column 4, the label place of pair 2, which this row otherwise leaves
    // free.
    g->addWidget(BitBtn1, 0, 4 + 0 * 0 + 0);
    put(0, 3, QStringLiteral("病历号(&2)"), edBRBLH0);
    put(1, 0, QStringLiteral("挂号号(&1)"), UEdtGHH);
    put(1, 1, QStringLiteral("姓名"), EdtXM);
    put(1, 2, QStringLiteral("性别"), EdtXB);
    put(1, 3, QStringLiteral("年龄"), EdtNL);
    put(2, 0, QStringLiteral("处方号"), UEdtCFH);
    put(2, 1, QStringLiteral("医生(&3)"), IEdtYS);
    put(2, 2, QStringLiteral("科室"), EdtKS);
    put(2, 3, QStringLiteral("费别"), edFBMC00);
    put(3, 0, QStringLiteral("贴数(&4)"), doseBox(this, UEdtTS, UpDown1));
    put(3, 1, QStringLiteral("代煎"), UEdtJS);
    doseLabels(g, 3);
    g->addWidget(ckBoxFJF, 3, 4);
    // The cast holds because buildCommon set a QVBoxLayout on this window.
    auto* v = static_cast<QVBoxLayout*>(layout());
    v->addLayout(g);
    v->addWidget(DBGridEh1);
    v->addWidget(gridFooter(DBGridEh1));
    v->addWidget(new QLabel(QStringLiteral("Del:删除选中的一条药品、Alt+1:快速移动焦点到挂号号、F4: 切换单位、Ins:添加新药品"), this));
    // the card field's keys reach the window through its key preview, once
    for (QLineEdit* e : {UEdtGHH, edBRBLH0, UEdtCFH}) e->installEventFilter(this);
    SetupCardEdit(BitBtn1, edICKH00);
}

// Lays out the walk-in variant. It has no visit fields; the buyer's name and a department picked
// from a list stand in their place.
void TfrmYF_CFGJ::buildWalkIn() {
    auto* g = new QGridLayout;
    edGHDXH0 = lineEdit(this, "edGHDXH0", true);
    edFPXH00 = lineEdit(this, "edFPXH00", true);
    // The two receipt number fields are hidden but in use: the constructor fills them and
    // TBtnSaveClick passes their texts to Save.
    edGHDXH0->hide();
    edFPXH00->hide();
    // BMBH00 is hidden at index 4 of this list, where DepartmentPicked reads the department's
    // code.
    IEdtKS = lookupEdit(this, "IEdtKS", "VW_YF_CFKS",
                        {{"BMMC00", "供货部门名称", 100}, {"BH0000", "编号", 50}, {"PYSM00", "拼音首码", 60},
                         {"WBSM00", "五笔首码", 60}, {"BMBH00", "", 0}},
                        "BMBH00", "BMMC00");
    connect(IEdtKS, &QLineEdit::editingFinished, this, &TfrmYF_CFGJ::DepartmentPicked);
    auto put = [&](int r, int c, const QString& label, QWidget* w) {
        g->addWidget(new QLabel(label, this), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    // Eight digits typed; a number the counter gives longer still shows whole (the column's 14).
    UEdtCFH->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), UEdtCFH));
    UEdtCFH->setMaxLength(14);
    put(0, 0, QStringLiteral("处方号(&1)"), UEdtCFH);
    put(0, 1, QStringLiteral("药房(&2)"), edBMMC00);
    put(0, 2, QStringLiteral("医生(&3)"), IEdtYS);
    put(1, 0, QStringLiteral("姓名"), EdtXM);
    put(1, 1, QStringLiteral("科室名称"), IEdtKS);
    put(1, 2, QStringLiteral("贴数(&4)"), doseBox(this, UEdtTS, UpDown1));
    put(2, 0, QStringLiteral("代煎数"), UEdtJS);
    // The dose fields stand in other cells than at the desk, so doseLabels does not fit. The
    // positions follow from the put calls above: pair 2 of row 1 has its label in column 4, pair 0
    // of row 2 in column 0.
    g->itemAtPosition(1, 4)->widget()->setObjectName(QStringLiteral("LblTS"));
    g->itemAtPosition(2, 0)->widget()->setObjectName(QStringLiteral("LblJS"));
    auto* v = static_cast<QVBoxLayout*>(layout());
    v->addLayout(g);
    v->addWidget(DBGridEh1);
    v->addWidget(gridFooter(DBGridEh1));
    v->addWidget(new QLabel(QStringLiteral("Ctrl+Del:删除选中的一条药品、Alt+1:快速移动焦点到挂号号、F4: 切换单位"), this));
    UEdtCFH->installEventFilter(this);
}

// Sets the drug class, "0" Western, "1" patent or "2" herbal, and makes the widgets follow. Dose
// and decoction counts, with their labels and arrows, show for herbal prescriptions only. Changing
// rules_.DrugClass without calling this leaves the window showing the old class.
void TfrmYF_CFGJ::SetDrugClass(const QString& cls) {
    rules_.DrugClass = cls;
    const bool herbal = cls == QLatin1String("2");
    for (QWidget* w : {static_cast<QWidget*>(UEdtTS), static_cast<QWidget*>(UEdtJS), static_cast<QWidget*>(UpDown1)})
        w->setVisible(herbal);
    for (const char* label : {"LblTS", "LblJS"})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(label))) l->setVisible(herbal);
    if (RBtnXY) {
        RBtnXY->setChecked(cls == QLatin1String("0"));
        RBtnCY->setChecked(cls == QLatin1String("1"));
        RBtnZY->setChecked(herbal);
    }
    if (ckBoxFJF) {
        // Clearing a ticked box runs its toggled handler and so resets rules_.Surcharge. As
        // showHeader comes through here as well, TBtnAddClick reads the box before it starts the
        // new prescription.
        ckBoxFJF->setChecked(false);
        // The box appears when the setting names something other than "0"; without the setting the
        // default "0" keeps it hidden.
        ckBoxFJF->setVisible(herbal && GetCS(QStringLiteral("YF_ZYFJF_YPNM00"), QStringLiteral("0")).trimmed() != QLatin1String("0"));
    }
}

// Runs when the user changes the pharmacy; code that only displays one blocks the combo's signals
// first.
void TfrmYF_CFGJ::PharmacyChanged() {
    const QString code = edBMMC00->CurrentValue();
    if (edBMMC00->currentText().trimmed().isEmpty() || code.isEmpty()) {
        // The blank entry resets the pharmacy to number 0, the value that TBtnSaveClick refuses.
        rules_.Pharmacy = {};
        return;
    }
    rules_.ChoosePharmacy({code.toInt(), edBMMC00->currentText()});
    // The class is read back after ChoosePharmacy, so the buttons and dose fields show what the
    // rules hold at that point.
    SetDrugClass(rules_.DrugClass);
}

// Switches the rules and the widgets together. Modes 1 and 2 look the same on screen; the
// difference matters to the save and to Enter on the last line.
void TfrmYF_CFGJ::SetEditMode(int mode) {
    rules_.EditMode = mode;
    const bool entry = mode != 0;
    for (QPushButton* b : {TBtnAdd, TBtnEdit, TBtnDelete, TBtnExit}) b->setEnabled(!entry);
    TBtnSave->setEnabled(entry);
    TBtnCancel->setEnabled(entry);
    // In browse mode the two numbers are search fields; during entry they name what is being
    // edited and must not drift from it. TBtnSaveClick compares them once more.
    UEdtCFH->setReadOnly(entry);
    if (UEdtGHH) UEdtGHH->setReadOnly(entry);
    edBMMC00->setEnabled(!entry);
    for (QRadioButton* r : {RBtnXY, RBtnCY, RBtnZY})
        if (r) r->setEnabled(!entry);
    UEdtTS->setEnabled(entry);
    UEdtJS->setEnabled(entry);
    UpDown1->setEnabled(entry);
    IEdtYS->setEnabled(entry);
    if (IEdtKS) IEdtKS->setEnabled(entry);
    // The triggers open the whole grid, but RefreshLines takes the editable flag from the cells
    // outside the quantity column, so quantities are what can be typed in place.
    DBGridEh1->setEditTriggers(entry ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    if (!entry) {
        UEdtCFH->selectAll();
        UEdtCFH->setFocus();
    }
}

// Writes to fields that only the desk creates and does not test them, so the walk-in variant must
// not call it.
void TfrmYF_CFGJ::showVisit() {
    const TRxVisit& v = rules_.Visit;
    UEdtGHH->setText(v.registrationNo);
    edBRBLH0->setText(v.recordNo);
    EdtXM->setText(v.name);
    EdtXB->setText(v.sex);
    EdtKS->setText(v.deptName);
    // FormatAgeShort is skipped for an empty birth date, and the age then shows blank.
    EdtNL->setText(v.birthDate.isEmpty() ? QString() : FormatAgeShort(v.birthDate));
    edFBMC00->setText(v.feeClassName);
    edICKH00->setText(v.cardNo);
}

// Paints header and lines from the rules, overwriting what stands in the fields. Texts typed since
// takeEdits last ran are lost, so it belongs after a load, a new prescription or the start of a
// change.
void TfrmYF_CFGJ::showHeader() {
    UEdtCFH->setText(rules_.PrescriptionNo);
    IEdtYS->setText(rules_.DoctorName);
    // Setting the text also moves UpDown1 through the textChanged handler.
    UEdtTS->setText(rules_.Doses);
    UEdtJS->setText(rules_.Decoctions);
    EdtCFJE->setText(rules_.Total.toString(2));
    if (rules_.Pharmacy.no) {
        // Showing a pharmacy is no choice of one: with signals on, PharmacyChanged would run and
        // call ChoosePharmacy. A number that is not in the list shows the blank entry, which
        // TBtnSaveClick then refuses.
        edBMMC00->blockSignals(true);
        if (!edBMMC00->SelectValue(QString::number(rules_.Pharmacy.no))) edBMMC00->setCurrentIndex(0);
        edBMMC00->blockSignals(false);
    }
    SetDrugClass(rules_.DrugClass);
    if (rules_.WalkIn) {
        EdtXM->setText(rules_.BuyerName);
        IEdtKS->setText(rules_.DepartmentName);
    } else {
        showVisit();
    }
    RefreshLines();
}

// Rebuilds the rows from rules_.Lines, so that a grid row and a line share one index; the key
// handlers and focusAfterCheck rely on this. It must be called after each change to the lines. The
// header's total in EdtCFJE is not touched here, as it comes from rules_.Total.
void TfrmYF_CFGJ::RefreshLines() {
    // Stays set until the last cell is written, because setText fires itemChanged and that handler
    // would call this method again.
    refreshing_ = true;
    DBGridEh1->setRowCount(rules_.Lines.size());
    Money sum, selfPaid;
    for (int r = 0; r < rules_.Lines.size(); ++r) {
        const TRxLine& l = rules_.Lines[r];
        const bool empty = l.Empty();
        QStringList cells{l.name, l.spec, l.unit, l.quantityText, empty ? QString() : money4(l.price),
                          empty ? QString() : rules_.LineAmount(l).toString(2)};
        if (!rules_.WalkIn) {
            // An insurance class outside these four shows an empty text. "7" is also the default
            // of a fresh line.
            static const QHash<QString, QString> classes{{QStringLiteral("4"), QStringLiteral("甲类")},
                                                         {QStringLiteral("5"), QStringLiteral("乙类")},
                                                         {QStringLiteral("6"), QStringLiteral("民族")},
                                                         {QStringLiteral("7"), QStringLiteral("非医保")}};
            cells << (empty ? QString() : classes.value(l.insuranceClass)) << (empty ? QString() : l.selfPayRatio.toString())
                  << (empty ? QString() : rules_.LineSelfPaid(l).toString(2));
            selfPaid += rules_.LineSelfPaid(l);
        }
        sum += rules_.LineAmount(l);
        for (int c = 0; c < cells.size(); ++c) {
            auto* it = DBGridEh1->item(r, c);
            // Existing items are reused; a new one is made only for a cell that has none, such as
            // those of a row just added.
            if (!it) {
                it = new QTableWidgetItem;
                DBGridEh1->setItem(r, c, it);
            }
            it->setText(cells[c]);
            if (c != ColQuantity) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            // At the desk a filled line whose insurance class differs from "7" is red; other lines
            // are black, including empty ones.
            if (!rules_.WalkIn) it->setForeground(l.insuranceClass != QLatin1String("7") && !empty ? Qt::red : Qt::black);
        }
    }
    if (auto* f = findChild<QTableWidget*>(QStringLiteral("DBGridEh1Footer"))) {
        int drugs = 0;
        // Lines without a drug name are not counted, so the fresh empty line at the end does not
        // raise the number.
        for (const TRxLine& l : rules_.Lines) drugs += l.Empty() ? 0 : 1;
        f->item(0, ColSpec)->setText(QString::number(drugs));
        f->item(0, ColAmount)->setText(sum.toString(2));
        if (!rules_.WalkIn) f->item(0, ColSelfPaid)->setText(selfPaid.toString(2));
    }
    refreshing_ = false;
}

// Copies the typed header texts into the rules right before a save. Of the doctor only the name is
// taken here; number and department are set in DoctorPicked. Quantities are already in the lines
// through the itemChanged handler.
void TfrmYF_CFGJ::takeEdits() {
    rules_.DoctorName = IEdtYS->text().trimmed();
    rules_.Doses = UEdtTS->text().trimmed();
    rules_.Decoctions = UEdtJS->text().trimmed();
    if (rules_.WalkIn) rules_.BuyerName = EdtXM->text();
}

// Looks a visit up, by registration number for kind 0 or by patient id for kind 1, and then opens
// its prescription. The rules call back into the chooser dialog when several registrations match.
void TfrmYF_CFGJ::FindRegistration(int kind, const QString& value) {
    const auto found = rules_.FindRegistration(kind, value, [this](const QStringList& lines) { return TfrmYF_XZGHKS::Choose(lines, this); });
    if (found != TPrescriptionPricing::Found::Taken) {
        UEdtGHH->setFocus();
        return;
    }
    // The visit is shown before its prescription is opened, so the patient stands on the screen
    // even when that step fails.
    showVisit();
    if (rules_.OpenVisitPrescription()) {
        // OpenVisitPrescription either loads a stored prescription or starts a new one. In the
        // second case the rules are already in mode 1, and this call brings the widgets after
        // them.
        if (rules_.EditMode == 1) SetEditMode(1);
        showHeader();
        if (rules_.EditMode == 1) IEdtYS->setFocus();
    }
    if (rules_.HasDoctorStationPrescription() &&
        AskYesNo(QStringLiteral("该病人有医生站录入的未记帐处方,是否直接进行处方费用处理？"), QStringLiteral("提示")) &&
        OperatorMayOpen(QStringLiteral("Action_FY_SFDJ"))) {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYXX00_Search");
        r.mode = QStringLiteral("收费登记");
        if (QWidget* w = CreateRegisteredWindow(r)) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
            // Called by name, so this code needs no knowledge of the window's class; it takes
            // effect only if that window exposes BitBtn1Click to Qt's meta-object system.
            if (GetCS(QStringLiteral("SF_SFSYJZK"), QStringLiteral("N")).trimmed() == QLatin1String("Y"))
                QMetaObject::invokeMethod(w, "BitBtn1Click");
        }
        close();
    }
}

// Enter on the prescription number: during entry it moves on to the next field, in browse mode it
// loads the number.
void TfrmYF_CFGJ::UEdtCFHEnter() {
    if (rules_.EditMode != 0) {
        (rules_.WalkIn ? static_cast<QWidget*>(EdtXM) : IEdtYS)->setFocus();
        return;
    }
    if (!rules_.LoadPrescription(UEdtCFH->text())) {
        // The lines shown before are dropped, or they would stand under a number they do not
        // belong to. The number stays selected for retyping.
        rules_.Lines.clear();
        RefreshLines();
        UEdtCFH->selectAll();
        return;
    }
    showHeader();
}

// Enter on the record number: moves on during entry, otherwise finds the patient and continues
// with FindRegistration by patient id.
void TfrmYF_CFGJ::edBRBLH0Enter() {
    if (rules_.EditMode != 0) {
        UEdtCFH->setFocus();
        return;
    }
    const double id = GetPatientIdByRecordNo(edBRBLH0->text().trimmed());
    if (id <= 0) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人信息查找不到,请重新输入病人病历号!"), 2);
        return;
    }
    // The id goes through a 64-bit integer because QString::number on a double keeps six
    // significant digits: 12345678 would become "1.23457e+07".
    FindRegistration(1, QString::number(static_cast<qint64>(id)));
}

// Turns the card number in the field into a patient id and continues as a lookup by patient. An
// empty field is passed over silently, and a card row counts only with ZT0000 at '1'.
void TfrmYF_CFGJ::edICKH00Enter() {
    const QString card = edICKH00->text().trimmed();
    if (card.isEmpty()) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select BRID00 from IC_YHXX00 where ICKH00 = :k and ZT0000 = '1'"));
    q.Bind(QStringLiteral("k"), card);
    q.Open();
    if (q.IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到该卡的病人信息!"), 2);
        return;
    }
    FindRegistration(1, q.Field(0).AsString());
}

// Reads a card from the reader and opens the visit of its patient. A failed read ends here with
// the window unchanged.
void TfrmYF_CFGJ::BitBtn1Click() {
    QString cardNo, faceNo, patientId;
    int staff = 0;
    if (!ReadValidCard(QStringLiteral("1"), cardNo, staff, faceNo, patientId)) return;
    // the card's own patient decides the swipe, not the last lookup's
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select FBBH00 from BM_BRXXB0 where BRID00 = :id"));
    q.Bind(QStringLiteral("id"), patientId.toLongLong());
    q.Open();
    // A patient without a row gives an empty category, which matches nothing below, so no
    // insurance swipe is asked for.
    const QString feeCategory = q.IsEmpty() ? QString() : q.Field(0).AsString().trimmed();
    // The swipe needs both category "3" and a setting other than "Y"; an absent setting counts as
    // "Y" and skips it. A failed swipe only leaves the title as it was, and the registration is
    // looked up all the same.
    if (feeCategory == QLatin1String("3") && GetCS(QStringLiteral("SFYBZHYE"), QStringLiteral("Y")).trimmed() != QLatin1String("Y")) {
        if (SwipeInsuranceCard())
            setWindowTitle(QStringLiteral("门诊处方划价 、医保账户余额:") + InsuranceExchangeState.value(QStringLiteral("grzhye")) +
                           QStringLiteral("、类别:") + InsuranceExchangeState.value(QStringLiteral("gzztmc")).trimmed());
    }
    FindRegistration(1, patientId);
}

// Starts a new prescription. The desk needs a visit first, while the walk-in window can begin at
// once.
void TfrmYF_CFGJ::TBtnAddClick() {
    if (!rules_.WalkIn && rules_.Visit.patientId == 0) {
        ShowInfoBox(QStringLiteral("请输入挂号号."));
        UEdtGHH->setFocus();
        return;
    }
    // Read now, because showHeader below clears the box through SetDrugClass. The walk-in window
    // has no such box, and the value is then false.
    rules_.Surcharge = ckBoxFJF && ckBoxFJF->isChecked();
    if (!rules_.NewPrescription()) return;
    SetEditMode(1);
    showHeader();
    if (rules_.WalkIn) {
        EdtXM->selectAll();
        EdtXM->setFocus();
    } else {
        IEdtYS->setFocus();
    }
}

// Opens the prescription in the number field for change. After a refusal the window stays in
// browse mode and the grid is painted from whatever lines the rules hold.
void TfrmYF_CFGJ::TBtnEditClick() {
    if (!rules_.StartChange(UEdtCFH->text())) {
        RefreshLines();
        return;
    }
    SetEditMode(2);
    showHeader();
    focusCell(0, ColName);
}

// The pharmacy takes the focus last for two reasons: SetEditMode(0) is what enables the combo
// again, and it also moves the focus to the prescription number.
void TfrmYF_CFGJ::TBtnCancelClick() {
    rules_.Cancel();
    SetEditMode(0);
    RefreshLines();
    edBMMC00->setFocus();
}

void TfrmYF_CFGJ::TBtnDeleteClick() {
    // a number typed but not loaded is shown first: the cashier removes what he sees, at its version
    if (UEdtCFH->text().trimmed() != rules_.PrescriptionNo.trimmed() || rules_.LoadedVersion == 0) {
        UEdtCFHEnter();
        // The same test again after the load: if that was refused, nothing is deleted.
        if (UEdtCFH->text().trimmed() != rules_.PrescriptionNo.trimmed() || rules_.LoadedVersion == 0) return;
    }
    if (!AskYesNo(QStringLiteral("您真的要删除当前处方单吗？"), QStringLiteral("询问"))) return;
    // Remove reports success as Saved. The value Removed is an answer of Save, handled in
    // TBtnSaveClick.
    if (rules_.Remove(UEdtCFH->text()) != TPrescriptionPricing::Saved::Saved) return;
    UEdtCFH->clear();
    EdtCFJE->clear();
    IEdtYS->clear();
    if (EdtKS) EdtKS->clear();
    if (IEdtKS) IEdtKS->clear();
    RefreshLines();
}

// A row outside the grid leaves the current cell alone, so the call also works on an empty grid,
// which then just takes the focus.
void TfrmYF_CFGJ::focusCell(int row, int col) {
    if (row >= 0 && row < DBGridEh1->rowCount()) DBGridEh1->setCurrentCell(row, col);
    DBGridEh1->setFocus();
}

// Moves the focus to what CheckLines objected to. Its row is an index into the lines, so the grid
// must have been refreshed from the same lines.
void TfrmYF_CFGJ::focusAfterCheck(const TPrescriptionPricing::Check& c) {
    switch (c.focus) {
    case TPrescriptionPricing::Focus::Doctor: IEdtYS->setFocus(); break;
    case TPrescriptionPricing::Focus::Decoctions: UEdtJS->setFocus(); break;
    case TPrescriptionPricing::Focus::Name:
        // A negative row means the buyer's name in the header; from 0 upwards it is the drug name
        // of that line.
        if (c.row < 0) EdtXM->setFocus();
        else focusCell(c.row, ColName);
        break;
    case TPrescriptionPricing::Focus::Quantity: focusCell(c.row, ColQuantity); break;
    default: break;
    }
}

// Checks the header against the rules, then lines, dose counts and total, and calls Save last. A
// refusal on the way returns with the edit mode unchanged, so the user can correct the entry and
// save again.
void TfrmYF_CFGJ::TBtnSaveClick() {
    if (rules_.EditMode == 0) return;
    takeEdits();
    if (edBMMC00->currentText().trimmed().isEmpty() || rules_.Pharmacy.no == 0) {
        ShowWarningBox(QStringLiteral("药房名称不对！"));
        return;
    }
    if (rules_.WalkIn && IEdtKS->text().trimmed().isEmpty()) {
        ShowWarningBox(QStringLiteral("科室名称不对！"));
        IEdtKS->setFocus();
        return;
    }
    // The field must still name the visit that the rules hold, since the prescription is stored
    // for that one. On a difference the field is set back and nothing is saved.
    if (UEdtGHH && UEdtGHH->text().trimmed() != rules_.Visit.registrationNo) {
        ShowWarningBox(QStringLiteral("挂号号不对！"));
        UEdtGHH->setText(rules_.Visit.registrationNo);
        return;
    }
    if (UEdtCFH->text().trimmed() != rules_.PrescriptionNo) {
        ShowWarningBox(QStringLiteral("处方号不对！"));
        UEdtCFH->setText(rules_.PrescriptionNo);
        return;
    }
    // Drops one trailing empty line, as Enter or Insert on the last row leaves it. Empty lines
    // further up stay for CheckLines to judge.
    if (!rules_.Lines.isEmpty() && rules_.Lines.last().Empty()) rules_.Lines.removeLast();
    // Repainted before the checks so that a row number from CheckLines points to the same row of
    // the grid.
    RefreshLines();
    if (!rules_.WalkIn) {
        const QString names = rules_.RepeatedNames();
        if (!names.isEmpty() && !AskYesNo(QStringLiteral("输入的[") + names + QStringLiteral("]药品名称重复，是否保存(是/否)"),
                                          QStringLiteral("确认")))
            return;
    }
    // A prescription without lines skips the line checks and still goes on to Save, which may
    // answer with Removed.
    if (!rules_.Lines.isEmpty()) {
        const auto check = rules_.CheckLines();
        if (!check.ok) {
            focusAfterCheck(check);
            return;
        }
    } else if (rules_.DoctorName.isEmpty() && rules_.EditMode == 1) {
        // an empty new prescription: nothing to store
    }
    // Other classes hide the count fields, so their texts are not checked.
    if (rules_.Herbal()) {
        // a count left empty or zero would reach the server and fail there
        const std::pair<QString, QLineEdit*> counts[] = {{TPrescriptionPricing::DoseCountRefusal(rules_.Doses), UEdtTS},
                                                         {TPrescriptionPricing::DecoctionCountRefusal(rules_.Decoctions), UEdtJS}};
        // The dose count is tested before the decoction count, and the first refusal is the one
        // shown.
        for (const auto& [refusal, field] : counts)
            if (!refusal.isEmpty()) {
                ShowWarningBox(refusal);
                field->setFocus();
                return;
            }
    }
    // Stays 1 unless the prescription is herbal and has lines; then the operator confirms the dose
    // count and DoseFactor supplies the factor for the sum.
    int factor = 1;
    if (rules_.Herbal() && !rules_.Lines.isEmpty()) {
        if (!AskYesNo(QStringLiteral("确认中药处方的贴数为: ") + rules_.Doses + QStringLiteral(" 贴"), QStringLiteral("中药贴数确认"))) {
            UEdtTS->setFocus();
            return;
        }
        factor = rules_.DoseFactor();
    }
    const std::optional<Money> sum = rules_.SumLines(factor);
    if (!sum) {
        // a short total is never saved
        ShowErrorBox(QStringLiteral("计算合计金额时出错!"));
        return;
    }
    // Must be set before Save, which stores rules_.Total.
    rules_.Total = rules_.RoundTotal(*sum);
    // Kept now because the edit mode is set to 2 further down, while the steps after the save
    // still need to know what this was.
    const bool isNew = rules_.EditMode == 1;
    // Text in the department field is not enough for a new prescription: the code comes from a
    // pick, and DepartmentPicked sets this flag.
    if (rules_.WalkIn && isNew && !rules_.Lines.isEmpty() && !rules_.DepartmentPicked) {
        ShowWarningBox(QStringLiteral("请输入科室名称！"));
        IEdtKS->setFocus();
        return;
    }
    const bool free = GetCS(QStringLiteral("SF_MZLSCFSFCSMFH"), QStringLiteral("N")).trimmed() == QLatin1String("Y");
    // The desk has no receipt number fields and passes empty hints.
    const auto saved = rules_.Save(free, edGHDXH0 ? edGHDXH0->text() : QString(), edFPXH00 ? edFPXH00->text() : QString());
    EdtCFJE->setText(QString::asprintf("%1.2f", rules_.Total.toDouble()));
    // Nothing is stored under this number any more, so the field is emptied and the window returns
    // to browsing.
    if (saved == TPrescriptionPricing::Saved::Removed) {
        UEdtCFH->clear();
        SetEditMode(0);
        RefreshLines();
        return;
    }
    // After Refused or Failed the window stays in entry with its lines, ready for another try.
    if (saved != TPrescriptionPricing::Saved::Saved) return;
    if (rules_.WalkIn && free && isNew && GetCS(QStringLiteral("SF_PJHSC0"), QString()).trimmed() == QLatin1String("1"))
        edGHDXH0->setText(TPrescriptionPricing::CurrentBookNumber(0));
    RefreshLines();
    const QString total = rules_.Total.toString(2);
    // A change ends with a message and browse mode; the question about charging is asked for a new
    // prescription only.
    if (!isNew) {
        ShowCaptionedBox(QStringLiteral("保存成功"), QStringLiteral("恭喜,处方划价保存成功,处方总金额: ") + total + QStringLiteral(" 元"), 1);
        SetEditMode(0);
        return;
    }
    // Set directly, without SetEditMode, because the widgets look the same in modes 1 and 2.
    rules_.EditMode = 2;  // stored now: a further save is a change of this version
    const bool yes = AskYesNo(QStringLiteral("恭喜,处方划价保存成功,处方总金额: ") + total + QStringLiteral(" 元,是否进行收费登记吗?"),
                              QStringLiteral("收费确认"));
    // The walk-in window stays open after a hand-over, so it returns to browsing first. The desk
    // closes itself when the hand-over succeeds; if it fails, the prescription stays open in
    // change mode.
    if (!yes || rules_.WalkIn) {
        SetEditMode(0);
        if (yes) HandOver();
        if (!rules_.WalkIn) edBMMC00->setFocus();
        return;
    }
    HandOver();
}

// Describes the drug picker for one line. The order of the columns is a contract with the RxPick
// positions, by which the picked values are read: YPNM00 stands at index 5 for PickDrugNo, K2J000
// at 7 for PickStoreFactor. A column may not be inserted or moved here alone.
TQueryOption DrugPickerOption(const TPrescriptionPricing& rules, int row) {
    TQueryOption o;
    o.TableName = rules.PickerView();
    const struct {
        const char* name;
        const char* caption;
        int width;
    } cols[] = {{"YPMC00", "药品名称", 140}, {"YPGG00", "规格", 80}, {"YPBM00", "编码", 60}, {"PYSM00", "拼音", 50},
                {"WBSM00", "五笔", 50}, {"YPNM00", "", 0}, {"MZFYDW", "", 0}, {"K2J000", "", 0}, {"LSJ000", "", 0},
                {"Z2J000", "", 0}, {"M2J000", "", 0}, {"GJJ000", "", 0}, {"YKBMBH", "", 0}, {"LBBH00", "类别编号", 40},
                {"YKKC00", "库存", 50}, {"YBLBMC", "医保", 40}, {"ZFBL00", "比率", 40}, {"YBLB00", "", 0},
                {"SJKCSL", "", 0}, {"YFBMBH", "", 0}, {"YFBMMC", "药房名称", 70}, {"MZDJ00", "麻醉等级", 40},
                {"DPDJ00", "毒品等级", 40}, {"SJDJ00", "神经等级", 40}};
    // The walk-in list stops after index 20, YFBMMC, so a pick there carries no values at
    // PickNarcotic, PickToxic and PickPsychotropic.
    const int count = rules.WalkIn ? 21 : 24;
    for (int i = 0; i < count; ++i)
        o.AddField(QString::fromLatin1(cols[i].name), QString::fromUtf8(cols[i].caption), cols[i].width, cols[i].width > 0);
    o.InputFieldBM = QStringLiteral("YPBM00");
    o.InputFieldMC = QStringLiteral("YPMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    o.FilterStr = rules.PickerFilter(row);
    return o;
}

// Places the picker over the name cell of a line and starts the search with the typed character.
// It does nothing in browse mode or for a row that has no line.
void TfrmYF_CFGJ::StartDrugPick(int row, const QString& typed) {
    if (rules_.EditMode == 0 || row < 0 || row >= rules_.Lines.size()) return;
    // Remembered for TakePickedDrug, which runs later and must fill this line even if the grid's
    // current row has changed.
    pickRow_ = row;
    const TQueryOption o = DrugPickerOption(rules_, row);
    IEdtYPMC->setQueryOption(o);
    IEdtYPMC->TakeOperatorDefaults(30);
    IEdtYPMC->ForgetChoice();
    const QRect cell = DBGridEh1->visualRect(DBGridEh1->model()->index(row, ColName));
    IEdtYPMC->setGeometry(cell.x(), cell.y(), cell.width() + 3, cell.height());
    // Shown before it is given the focus, because a hidden widget cannot take it.
    IEdtYPMC->show();
    IEdtYPMC->setFocus();
    IEdtYPMC->setText(typed);
    // the typed character opens the list as a key typed into the picker would
    if (typed.size() == 1 && typed[0].unicode() < 128) {
        // Qt's key codes for letters and digits equal the upper-case character code, so "a"
        // becomes 0x41, Qt::Key_A. The event is posted, not sent, so the picker handles it after
        // this method has returned. A typed space arrives trimmed to nothing and posts no key.
        const QChar c = typed[0].toUpper();
        QCoreApplication::postEvent(IEdtYPMC, new QKeyEvent(QEvent::KeyRelease, c.unicode(), Qt::NoModifier, typed));
    }
}

void TfrmYF_CFGJ::TakePickedDrug() {
    // the list opening takes the focus from the picker, which then says its editing finished (its
    // text differs from the last pick's): that is no end of this pick
    if (!IEdtYPMC->isVisible() || (IEdtYPMC->Popup() && IEdtYPMC->Popup()->isVisible())) return;
    const int row = pickRow_;
    // Values and text are read before the picker is hidden and cleared.
    const QStringList values = IEdtYPMC->SelectedValues();
    const QString text = IEdtYPMC->text();
    IEdtYPMC->hide();
    // No choice was made: the line keeps what it had.
    if (values.isEmpty()) return;
    // Noted beforehand because a pick made without a pharmacy can set one in the rules. The combo
    // is then brought in line with its signals blocked, so that PharmacyChanged does not run for
    // it.
    const bool hadPharmacy = rules_.Pharmacy.no != 0;
    if (rules_.ApplyPickedDrug(row, text, values)) {
        if (!hadPharmacy && rules_.Pharmacy.no) {
            edBMMC00->blockSignals(true);
            edBMMC00->SelectValue(QString::number(rules_.Pharmacy.no));
            edBMMC00->blockSignals(false);
            SetDrugClass(rules_.DrugClass);
        }
        IEdtYPMC->clear();
        RefreshLines();
        focusCell(row, ColQuantity);
    } else {
        // After a refusal the focus goes back to the name cell for another try; after a good pick
        // it goes to the quantity.
        RefreshLines();
        focusCell(row, ColName);
    }
}

void TfrmYF_CFGJ::SwitchUnit() {
    const int row = DBGridEh1->currentRow();
    if (rules_.EditMode == 0 || !rules_.SwitchUnit(row)) return;
    RefreshLines();
}

// Runs whenever editing of the doctor field ends, also without a pick; too few values or an empty
// text then leave the stored doctor untouched.
void TfrmYF_CFGJ::DoctorPicked() {
    const QStringList v = IEdtYS->SelectedValues();
    if (v.size() < 5 || IEdtYS->text().trimmed().isEmpty()) return;
    rules_.DoctorName = IEdtYS->text().trimmed();
    rules_.DoctorNo = v.value(4);
    rules_.DoctorDept = v.value(5);
    rules_.DoctorPicked = true;
    // Only at the desk, where the visit's registration can move to the doctor's department. The
    // department field is rewritten only when it did move.
    if (!rules_.WalkIn && rules_.MovePlaceholderRegistration(rules_.DoctorNo)) EdtKS->setText(rules_.Visit.deptName);
}

// The counterpart of DoctorPicked for the walk-in department. Index 4 is BMBH00 in the list built
// in buildWalkIn, and the flag is what TBtnSaveClick requires of a new prescription with lines.
void TfrmYF_CFGJ::DepartmentPicked() {
    const QStringList v = IEdtKS->SelectedValues();
    if (v.size() < 5 || IEdtKS->text().trimmed().isEmpty()) return;
    rules_.Department = v.value(4);
    rules_.DepartmentName = IEdtKS->text().trimmed();
    rules_.DepartmentPicked = true;
}

// Checks a count field as it is left; true means it was refused and the focus will return. In
// browse mode, or while the field is hidden or disabled, there is nothing to refuse. The delayed
// refocus is bound to the field, so it lapses if the field is destroyed first.
bool TfrmYF_CFGJ::refuseDoseField(QLineEdit* field) {
    if (rules_.EditMode == 0 || !field->isVisible() || !field->isEnabled()) return false;
    const QString why = field == UEdtTS ? TPrescriptionPricing::DoseCountRefusal(field->text())
                                        : TPrescriptionPricing::DecoctionCountRefusal(field->text());
    if (why.isEmpty()) return false;
    ShowWarningBox(why);
    // back once the focus change that left the field is over
    QTimer::singleShot(0, field, [field] {
        field->setFocus();
        field->selectAll();
    });
    return true;
}

// Wires the path that Enter takes. The desk goes from the doctor to the grid, the walk-in window
// from the buyer's name over doctor and department to the grid; in both, a herbal prescription
// passes the dose and decoction counts in between.
void TfrmYF_CFGJ::connectEnterMoves() {
    // Makes sure there is a line to type into: an empty list gets a first blank line. A current
    // row of -1 becomes 0.
    const auto toGrid = [this] {
        if (rules_.EditMode == 0) return;
        if (rules_.Lines.isEmpty()) {
            rules_.Lines.append(TRxLine());
            RefreshLines();
        }
        focusCell(std::max(0, DBGridEh1->currentRow()), ColName);
    };
    // the pickers pass their Enter on after a pick: the move waits for the pick to be taken
    const auto later = [this](std::function<void()> f) { QTimer::singleShot(0, this, std::move(f)); };
    connect(IEdtYS, &QLineEdit::returnPressed, this, [this, toGrid, later] {
        if (rules_.EditMode == 0) return;
        if (IEdtYS->text().trimmed().isEmpty()) return;
        if (rules_.WalkIn) {
            later([this] { IEdtKS->setFocus(); });
            return;
        }
        later([this, toGrid] {
            if (rules_.Herbal() && UEdtTS->isVisible()) UEdtTS->setFocus();
            else toGrid();
        });
    });
    // No check is needed here: moving the focus away raises the FocusOut that eventFilter turns
    // into refuseDoseField.
    connect(UEdtTS, &QLineEdit::returnPressed, this, [this] {
        if (rules_.EditMode != 0) UEdtJS->setFocus();
    });
    connect(UEdtJS, &QLineEdit::returnPressed, this, [this, toGrid] {
        if (rules_.EditMode == 0) return;
        // leaving the field checks it first; a refused count keeps the focus
        if (refuseDoseField(UEdtJS)) return;
        toGrid();
    });
    if (rules_.WalkIn) {
        connect(EdtXM, &QLineEdit::returnPressed, this, [this, toGrid] {
            if (EdtXM->text().trimmed().isEmpty()) return;
            // The doctor field is disabled in browse mode; toGrid then returns without doing
            // anything.
            if (IEdtYS->isEnabled()) IEdtYS->setFocus();
            else toGrid();
        });
        connect(IEdtKS, &QLineEdit::returnPressed, this, [this, toGrid, later] {
            if (rules_.EditMode == 0) return;
            later([this, toGrid] {
                if (rules_.Herbal() && UEdtTS->isVisible()) UEdtTS->setFocus();
                else if (!IEdtKS->text().trimmed().isEmpty()) toGrid();
            });
        });
    }
}

// Handles leaving the card and count fields and the keys of the grid, the pharmacy list and the
// search fields. True means the key is used up; what is not handled goes to the base class, apart
// from a few grid and card keys that return false directly.
bool TfrmYF_CFGJ::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && edICKH00 && watched == edICKH00 && !edICKH00->text().trimmed().isEmpty()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // leaving the card field reads what it holds once more, as Enter would
            int key = Qt::Key_Return;
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                // The error is caught here because an exception must not pass out of a Qt event
                // handler; the card field is emptied instead.
                edICKH00->clear();
            }
        }
        return TfrmOperateModel::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut && (watched == UEdtTS || watched == UEdtJS)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // a box or a list opening over the window is no leaving
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            refuseDoseField(static_cast<QLineEdit*>(watched));
        return TfrmOperateModel::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == DBGridEh1 && rules_.EditMode != 0) {
            const int row = DBGridEh1->currentRow(), col = DBGridEh1->currentColumn();
            const QString t = k->text();
            // Typing a letter, a digit or a space on the name column starts a pick. Control
            // combinations are left out so that shortcuts keep working.
            if (col == ColName && t.size() == 1 && (t[0].isLetterOrNumber() || t[0] == u' ') && !(k->modifiers() & Qt::ControlModifier)) {
                StartDrugPick(row, t.trimmed());
                return true;
            }
            if (k->key() == Qt::Key_F4) {
                SwitchUnit();
                return true;
            }
            // The desk deletes a line with Del alone, the walk-in window with Ctrl+Del, as their
            // hint labels say.
            if (k->key() == Qt::Key_Delete && (!rules_.WalkIn || (k->modifiers() & Qt::ControlModifier)) && row >= 0 &&
                row < rules_.Lines.size()) {
                rules_.Lines.removeAt(row);
                RefreshLines();
                return true;
            }
            if (enter || k->key() == Qt::Key_Insert) {
                // Insert on the name column is left to the grid's own handling; Enter there goes
                // to the quantity.
                if (col == ColName && !enter) return false;
                if (col == ColName) {
                    focusCell(row, ColQuantity);
                } else if (row + 1 >= rules_.Lines.size()) {
                    // On the last row Enter adds a line only to a new prescription, while Insert
                    // also adds one during a change. With 3 lines and row 2, an added line makes
                    // the target min(3, 3) = 3; without one it is min(3, 2) = 2, the same row.
                    if (rules_.EditMode == 1 || k->key() == Qt::Key_Insert) rules_.Lines.append(TRxLine());
                    RefreshLines();
                    focusCell(std::min<int>(row + 1, rules_.Lines.size() - 1), ColName);
                } else {
                    // Not on the last row: Enter and Insert both go to the next line's name, and
                    // nothing is added.
                    focusCell(row + 1, ColName);
                }
                return true;
            }
        }
        if (watched == edBMMC00 && edBMMC00->isEnabled() && !(k->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            // A combo box would change its selection on Down, and with it the pharmacy; opening
            // the list lets the user choose first.
            if (k->key() == Qt::Key_Down) {
                edBMMC00->showPopup();
                return true;
            }
            if (enter) {
                (rules_.WalkIn ? EdtXM : edICKH00)->setFocus();
                return true;
            }
        }
        if (enter && watched == UEdtCFH) {
            UEdtCFHEnter();
            return true;
        }
        if (enter && watched == UEdtGHH) {
            // In browse mode Enter looks the registration up; during entry, where the number is
            // read-only, it moves on. An empty number in browse mode does nothing.
            if (rules_.EditMode == 0 && !UEdtGHH->text().trimmed().isEmpty()) FindRegistration(0, UEdtGHH->text());
            else if (rules_.EditMode != 0) UEdtCFH->setFocus();
            return true;
        }
        if (enter && watched == edBRBLH0 && !edBRBLH0->text().trimmed().isEmpty()) {
            edBRBLH0Enter();
            return true;
        }
        if (edICKH00 && watched == edICKH00) {
            // every key goes through the card reading first: a swipe becomes the card number
            int key = k->key();
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                edICKH00->clear();
            }
            // A key that the reading has set to 0 is used up and must not reach the field; any
            // other goes on to it as normal input.
            if (!enter) return key == 0;
            edICKH00Enter();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// Adds the window's shortcuts to those of the base class, which runs first. Setting key to 0 marks
// a key as used.
void TfrmYF_CFGJ::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if (shift & Qt::AltModifier) {
        QWidget* to = nullptr;
        if (rules_.WalkIn) {
            if (key == Qt::Key_1) to = UEdtCFH;
            else if (key == Qt::Key_2) to = edBMMC00;
            else if (key == Qt::Key_3) to = IEdtYS;
            else if (key == Qt::Key_4) to = UEdtTS;
        } else {
            if (key == Qt::Key_1) to = UEdtGHH;
            else if (key == Qt::Key_2) to = edBRBLH0;
            else if (key == Qt::Key_3) to = IEdtYS;
            else if (key == Qt::Key_4) to = UEdtTS;
            else if (key == Qt::Key_5) to = edBMMC00;
        }
        // A target that is hidden or disabled is skipped and the key stays unused; Alt+4, for
        // example, reaches the dose count only while a herbal prescription is being entered.
        if (to && to->isEnabled() && to->isVisible()) {
            to->setFocus();
            key = 0;
        }
    } else if (key == Qt::Key_F2 && !rules_.WalkIn) {
        BitBtn1Click();
        key = 0;
    }
}

// Finds an open fee-entry window for the same registration, or gives null.
TfrmMZSF_FYXX00_REG000* TfrmYF_CFGJ::openFeeEntryHolding(qint64 registrationId) const {
    QMdiArea* area = SubWindow() ? SubWindow()->mdiArea() : MainMdiArea();
    // An id of 0 is turned away because walk-in charges are opened with VisitId 0, and a
    // comparison would match one of them.
    if (!area || registrationId == 0) return nullptr;
    for (QMdiSubWindow* s : area->subWindowList())
        if (auto* w = qobject_cast<TfrmMZSF_FYXX00_REG000*>(s->widget()))
            if (w->objectName().compare(QStringLiteral("frmMZSF_FYXX00_REG000"), Qt::CaseInsensitive) == 0 &&
                w->VisitId == registrationId)
                return w;
    return nullptr;
}

namespace prescriptionwindows_detail {
// A hand-over that failed: the half-filled fee-entry window goes with what it held, the error is
// shown, the prescription stays open for the next try.
void dropHalfFilled(TfrmMZSF_FYXX00_REG000* w, const std::exception& e) {
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    // Database errors carry their message as a QString; other exceptions give bytes in the local
    // encoding.
    const QString text = db ? db->message() : QString::fromLocal8Bit(e.what());
    // The locks are released and the window closed before the message box, so nothing stays locked
    // while the box waits for an answer.
    w->Locks().ReleaseAll();
    w->close();
    ShowDbError(QStringLiteral("错误"), QStringLiteral("收费登记失败"), text);
}
}  // namespace prescriptionwindows_detail

// Opens the stored prescription for charging and returns the fee-entry window, or null when that
// failed. On success the desk window closes itself; the walk-in window stays open.
TfrmMZSF_FYXX00_REG000* TfrmYF_CFGJ::HandOver() { return rules_.WalkIn ? handOverWalkIn() : handOverDesk(); }

// Runs the insurance exchange if the patient needs it, then gives the prescription to the
// fee-entry window that already holds this visit, or to a new one. The pricing window closes only
// after the prescription has been handed over.
TfrmMZSF_FYXX00_REG000* TfrmYF_CFGJ::handOverDesk() {
    const TRxVisit visit = rules_.Visit;
    DbQuery q(&dm().DBHis);
    // Blank texts are evened out in the query: a blank LBBH00 becomes null through nullif and then
    // 0, so the cast to integer does not fail on it.
    q.SetSql(QStringLiteral("select trim(coalesce(p.YBID00, '')), trim(coalesce(p.YBKH00, '')), "
                            "coalesce(nullif(trim(r.LBBH00), '')::integer, 0) from SF_BRXXB0 r "
                            "join BM_BRXXB0 p on p.BRID00 = r.BRID00 where r.SFYY00 = 'N' and r.GHH000 = :ghh"));
    q.Bind(QStringLiteral("ghh"), visit.registrationNo);
    q.Open();
    TAccountReadValues reply;
    if (!q.IsEmpty()) {
        reply.cardno = q.Field(1).AsString();
        const QString ybid = q.Field(0).AsString();
        // The exchange runs only for a patient with an insurance id other than "0" whose
        // registration has category 0. Otherwise the reply carries just the stored card number.
        if (!ybid.isEmpty() && ybid != QLatin1String("0") && q.Field(2).AsInteger() == 0) {
            if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString())) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), 2);
                return nullptr;
            }
            // If the exchange is not accepted, the hand-over stops before a fee-entry window is
            // created; the prescription is already stored.
            if (RunInsuranceExchangeWait(QStringLiteral("Timer_GouKa")) != QDialog::Accepted) return nullptr;
            reply.cardno = InsuranceExchangeState.value(QStringLiteral("cardno"));
            reply.xming0 = InsuranceExchangeState.value(QStringLiteral("xming0"));
            reply.mzlsh0 = InsuranceExchangeState.value(QStringLiteral("mzlsh0"));
            reply.ghksmc = InsuranceExchangeState.value(QStringLiteral("ghksmc"));
            reply.grzhye = InsuranceExchangeState.value(QStringLiteral("grzhye"));
        }
    }
    const QString number = rules_.PrescriptionNo;
    // only a fee-entry window that holds this visit takes the prescription; any other opens anew
    if (TfrmMZSF_FYXX00_REG000* open = openFeeEntryHolding(visit.registrationId)) {
        open->ImportDocument(number, QStringLiteral("0"));
        if (open->SubWindow()) open->SubWindow()->mdiArea()->setActiveSubWindow(open->SubWindow());
        open->Grid()->setFocus();
        close();
        return open;
    }
    QMdiArea* area = SubWindow() ? SubWindow()->mdiArea() : nullptr;
    auto* w = new TfrmMZSF_FYXX00_REG000(area);
    try {
        q.SetSql(QStringLiteral("select * from VW_SF_BRGH00 where SFYY00 = 'N' and GHH000 = :ghh"));
        q.Bind(QStringLiteral("ghh"), visit.registrationNo);
        q.Open();
        // Thrown so that an invalid registration takes the same way out as other failures: the
        // catch block discards the new window and shows the message.
        if (q.IsEmpty()) throw EDatabaseError(QStringLiteral("该挂号号不存在或已经失效！"));
        QVariantMap row;
        // Names are upper-cased because the row is looked up by keys such as XM0000.
        for (int i = 0; i < q.FieldCount(); ++i) row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        // A card number in the field goes before the one stored with the visit.
        const QString card = edICKH00->text().trimmed().isEmpty() ? visit.cardNo : edICKH00->text().trimmed();
        FillFeeEntryWindow(w, row, QStringLiteral("收费登记"), RegistrationRestrictionOf(visit.registrationNo), card, reply, QString());
        // The two flags are true when the registration's name or sex is blank, so that the cashier
        // can fill in what is absent.
        w->OpenNameAndSexEntry(row.value(QStringLiteral("XM0000")).toString().trimmed().isEmpty(),
                               row.value(QStringLiteral("XB0000")).toString().trimmed().isEmpty());
        w->ImportDocument(number, QStringLiteral("0"));
        // The window's own list is asked whether the prescription has arrived; if not, the
        // hand-over counts as failed.
        if (!DocumentImported(w, number)) throw EDatabaseError(QStringLiteral("处方流水号:") + number + QStringLiteral("未能导入收费窗口"));
    } catch (const std::exception& e) {
        dropHalfFilled(w, e);
        return nullptr;
    }
    // Shown only now, after the import has been confirmed, so that a failed hand-over does not
    // leave a half-filled window on the screen.
    w->show();
    w->Grid()->setFocus();
    close();
    return w;
}

// Fills a fee-entry window for a buyer without a visit. With the setting at "Y" the free
// registration made by the save supplies patient, number, department and doctor; otherwise these
// stay 0 or empty.
TfrmMZSF_FYXX00_REG000* TfrmYF_CFGJ::handOverWalkIn() {
    const bool registered = GetCS(QStringLiteral("SF_MZLSCFSFCSMFH"), QStringLiteral("N")).trimmed() == QLatin1String("Y");
    QMdiArea* area = SubWindow() ? SubWindow()->mdiArea() : nullptr;
    // always a window of its own: a walk-in joins no other charge
    auto* w = new TfrmMZSF_FYXX00_REG000(area);
    const QString number = rules_.PrescriptionNo;
    try {
        w->SetMode(QStringLiteral("收费登记"));
        auto set = [w](const char* name, const QString& text) { SetFeeEntryField(w, QString::fromLatin1(name), text); };
        w->InsuranceRegNo = QStringLiteral("0");
        w->PatientId = registered ? rules_.FreeRegistrationPatientId : 0;
        // Starts at 0 and is replaced after the import when there is a free registration.
        w->VisitId = 0;
        set("edMZH000", registered ? rules_.FreeRegistrationNo : QString());
        set("edBRXM00", rules_.BuyerName.trimmed());
        set("edXB0000", QStringLiteral("男"));
        set("edFBBH00", QStringLiteral("1"));
        set("edFBMC00", QStringLiteral("自费"));
        set("edBRBLH0", QString());
        set("edGHKS00", registered ? rules_.DepartmentName : QString());
        set("edGHLB00", registered ? QStringLiteral("免费号") : QStringLiteral("未挂号"));
        set("edBRLB00", QStringLiteral("现金结算"));
        set("edCSRQ00", FormatChineseDate(QStringLiteral("20010101")));
        set("edJZKS00", registered ? rules_.DepartmentName : QString());
        set("edJZYS00", registered ? rules_.DoctorName : QString());
        // Name and sex are opened for entry whatever they hold. The sex is set once more right
        // after, so the preset stands whatever this call does to the field.
        w->OpenNameAndSexEntry(true, true);
        set("edXB0000", QStringLiteral("男"));
        w->LoadVisit(0);
        // Set before the import, so the window already carries this mark when the prescription
        // comes in.
        w->TempPrescriptionRegistered = registered ? QStringLiteral("1") : QStringLiteral("0");
        w->ImportDocument(number, QStringLiteral("0"));
        if (!DocumentImported(w, number)) throw EDatabaseError(QStringLiteral("处方流水号:") + number + QStringLiteral("未能导入收费窗口"));
        if (registered) {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select GHID00 from SF_BRXXB0 where GHH000 = :ghh"));
            q.Bind(QStringLiteral("ghh"), rules_.FreeRegistrationNo);
            q.Open();
            // The visit's id is looked up by the free registration's number; without a matching
            // row it stays 0.
            w->VisitId = q.IsEmpty() ? 0 : q.Field(0).AsInt64();
        }
    } catch (const std::exception& e) {
        dropHalfFilled(w, e);
        return nullptr;
    }
    w->show();
    w->Grid()->setFocus();
    return w;
}

// Both hand-overs use this to judge an import by its outcome, the prescription standing in the
// window's list.
bool DocumentImported(TfrmMZSF_FYXX00_REG000* w, const QString& number) { return w->IsPrescriptionListed(number); }

// The two window classes differ only in the flag they pass on; the behaviour of both is in
// TfrmYF_CFGJ.
TfrmYF_MZCFGJ::TfrmYF_MZCFGJ(QMdiArea* area) : TfrmYF_CFGJ(false, area) {}
TfrmYF_MZLSCFGJ::TfrmYF_MZLSCFGJ(QMdiArea* area) : TfrmYF_CFGJ(true, area) {}

// Registration lets the shell create the windows by class name; these factories do not use the
// request they are given.
KAVREL_REGISTER_WINDOW(TfrmYF_MZCFGJ, [](const TWindowRequest&) { return new TfrmYF_MZCFGJ; });
KAVREL_REGISTER_WINDOW(TfrmYF_MZLSCFGJ, [](const TWindowRequest&) { return new TfrmYF_MZLSCFGJ; });
