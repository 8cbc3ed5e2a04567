/*
 * Builds the window in which an outpatient's charge items are entered, and passes keys and edits
 * between its widgets and model_, which holds the rows, the totals and the rules. The usual path
 * is the same for a typed cell, a picked item or an Enter: the header boxes are copied into
 * model_, model_ changes its rows, and RefreshGrid redraws grid and totals from it. Grid and model
 * count rows differently: model row 1 is grid row 0. Widgets are found by object name, and a key
 * handler marks a key as used by setting it to 0. The first show runs FormShow, which turns loaded
 * parameters into visible controls and model settings; closing releases the prescription locks.
 */
#include "charging/feeentrywindow.h"
#include "receipts/receiptbooks.h"
#include "charging/feepresettlement.h"

#include "charging/chargeitempicker.h"
#include "charging/combineditems.h"
#include "charging/prescriptionlock.h"
#include "charging/visitload.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "foundation/ui/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor copies this global into SpecialEntry, so a caller has to set it before creating
// the window. closeEvent puts it back to N, so that the next window starts as an ordinary entry.
QString SpecialPatientEntryFlag = QStringLiteral("N");

namespace {

// Starting widths in pixels, one for each visible column; the constructor adds 8 to each, so the
// first column opens at 56. RefreshGrid may widen them later.
const int kFeeColumnWidths[kFeeVisibleCols] = {48, 96, 31, 33, 60, 29, 64, 64, 57, 58, 55, 57, 50, 51};
const int kFeeColumnMaxWidth = 240;

// Decides which typed characters open a picker from a lookup column. Other characters are
// swallowed there without opening anything.
bool feeLookupChar(QChar c) { return c == u' ' || c.isDigit() || c.isLetter(); }

}  // namespace

// Closes an open cell editor and keeps its text. commitData writes the text into the item, which
// raises itemChanged and so runs CellEdited before this method returns. The result is false when
// no editor was open or none could be found.
bool TFeeItemGrid::FinishEditing() {
    if (state() != QAbstractItemView::EditingState) return false;
    QWidget* editor = indexWidget(currentIndex());
    // The focus widget stands in for an editor that the index does not give. It has to lie inside
    // the grid, or the text of some other field would be committed as a cell.
    if (!editor) editor = QApplication::focusWidget();
    if (!editor || !isAncestorOf(editor)) return false;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// Creates each widget with a fixed object name, because the rest of the class reaches most of them
// through Edit(name) and not through members. Parameters and visit data play no part yet; FormShow
// applies the parameters when the window is first shown.
TfrmMZSF_FYXX00_REG000::TfrmMZSF_FYXX00_REG000(QMdiArea* mdiArea) : TfrmOperateModel(mdiArea) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_REG000"));
    setWindowTitle(QStringLiteral("门诊病人费用登记"));
    setKeyPreview(true);
    SpecialEntry = SpecialPatientEntryFlag;
    // The model has no window of its own, so its messages come back through this callback. It
    // captures this, so it must not be called once the window is gone.
    model_.message = [this](const QString& caption, const QString& text) { ShowBox(caption, text); };

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    auto* head = new QGridLayout;
    head->setHorizontalSpacing(4);
    head->setVerticalSpacing(2);
    // Makes a named, read-only box; a field that the user may type in is opened later. A width of
    // 0 means no limit. The parent is the window, so Edit finds the box even if it is never put in
    // a layout.
    auto edit = [this](const QString& name, int width = 0) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        if (width) e->setMaximumWidth(width);
        return e;
    };
    // One logical column takes two grid columns, the label at col * 2 and the field at col * 2 +
    // 1. For example, place(3, 4, ...) fills grid columns 8 and 9 of row 3.
    auto place = [&](int row, int col, const QString& label, QWidget* w) {
        head->addWidget(new QLabel(label, this), row, col * 2, Qt::AlignRight);
        head->addWidget(w, row, col * 2 + 1);
    };
    // The first row: card, registration and patient.
    place(0, 0, QStringLiteral("卡号"), edit(QStringLiteral("edcardno")));
    place(0, 1, QStringLiteral("挂号号"), edit(QStringLiteral("edMZH000")));
    // This is the label that the call just above made: logical column 1 has its label in grid
    // column 2. It is fetched from the layout because place does not return it.
    head->itemAtPosition(0, 2)->widget()->setObjectName(QStringLiteral("Label7"));
    edBRXM00_ = edit(QStringLiteral("edBRXM00"));
    edBRXM001_ = edit(QStringLiteral("edBRXM001"));
    auto* names = new QHBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->addWidget(edBRXM00_);
    names->addWidget(edBRXM001_);
    // place takes a widget and not a layout, so a pair of boxes sharing one field is added by
    // hand. Grid columns 4 and 5 are logical column 2, which is why the next place call goes on
    // with 3.
    head->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 4, Qt::AlignRight);
    head->addLayout(names, 0, 5);
    edXB0000_ = new QComboBox(this);
    edXB0000_->setObjectName(QStringLiteral("edXB0000"));
    edXB0000_->setEditable(true);
    edXB0000_->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // Adding items to an empty combo selects the first one, so the index is cleared to begin with
    // no sex chosen.
    edXB0000_->setCurrentIndex(-1);
    place(0, 3, QStringLiteral("性别"), edXB0000_);
    place(0, 4, QStringLiteral("出生日期"), edit(QStringLiteral("edCSRQ00")));
    // The second row: fee class, insurance, record.
    auto* feeNo = edit(QStringLiteral("edFBBH00"), 30);
    auto* feeName = edit(QStringLiteral("edFBMC00"));
    auto* fee = new QHBoxLayout;
    fee->setContentsMargins(0, 0, 0, 0);
    fee->addWidget(feeNo);
    fee->addWidget(feeName);
    head->addWidget(new QLabel(QStringLiteral("费别"), this), 1, 0, Qt::AlignRight);
    head->addLayout(fee, 1, 1);
    edYBMC00_ = new TInputEditBDE(this);
    edYBMC00_->setObjectName(QStringLiteral("edYBMC00"));
    {
        // The code column serves the lookup by code, and the name column serves the three other
        // input fields.
        TQueryOption o;
        o.TableName = QStringLiteral("IC_YBBRLB");
        o.AddField(QStringLiteral("YBMC00"), QStringLiteral("名称"), 120);
        o.AddField(QStringLiteral("YBLB00"), QStringLiteral("编码"), 50);
        o.InputFieldBM = QStringLiteral("YBLB00");
        o.InputFieldMC = QStringLiteral("YBMC00");
        o.InputFieldPYM = QStringLiteral("YBMC00");
        o.InputFieldWBM = QStringLiteral("YBMC00");
        edYBMC00_->setQueryOption(o);
    }
    edYBMC00_->setReadOnly(true);
    place(1, 1, QStringLiteral("医保类别"), edYBMC00_);
    place(1, 2, QStringLiteral("病历号"), edit(QStringLiteral("edBRBLH0")));
    place(1, 3, QStringLiteral("挂号类别"), edit(QStringLiteral("edGHLB00")));
    place(1, 4, QStringLiteral("病人类别"), edit(QStringLiteral("edBRLB00")));
    // The third row: departments and doctor.
    auto* deptName = edit(QStringLiteral("edGHKS00"));
    auto* deptNo = edit(QStringLiteral("edGHKS01"), 50);
    auto* dept = new QHBoxLayout;
    dept->setContentsMargins(0, 0, 0, 0);
    dept->addWidget(deptName);
    dept->addWidget(deptNo);
    head->addWidget(new QLabel(QStringLiteral("挂号科室"), this), 2, 0, Qt::AlignRight);
    head->addLayout(dept, 2, 1);
    // The visit's department by its name; the number beside it is what the charge passes on.
    auto* visitDeptName = edit(QStringLiteral("edJZKSMC"));
    auto* visitDeptNo = edit(QStringLiteral("edJZKS00"), 50);
    auto* visitDept = new QHBoxLayout;
    visitDept->setContentsMargins(0, 0, 0, 0);
    visitDept->addWidget(visitDeptName);
    visitDept->addWidget(visitDeptNo);
    head->addWidget(new QLabel(QStringLiteral("就诊科室"), this), 2, 2, Qt::AlignRight);
    head->addLayout(visitDept, 2, 3);
    // Whoever fills the header sets just the department number; the name follows from this signal.
    // Writing the name box directly would last until the number next changes.
    connect(visitDeptNo, &QLineEdit::textChanged, visitDeptName,
            [visitDeptName](const QString& no) { visitDeptName->setText(VisitLoad::ReadDepartmentName(no)); });
    auto* docNo = edit(QStringLiteral("edJZYS00"), 50);
    auto* docName = edit(QStringLiteral("edJZYSxm"));
    auto* doc = new QHBoxLayout;
    doc->setContentsMargins(0, 0, 0, 0);
    doc->addWidget(docName);
    doc->addWidget(docNo);
    head->addWidget(new QLabel(QStringLiteral("就诊医生"), this), 2, 4, Qt::AlignRight);
    head->addLayout(doc, 2, 5);
    place(2, 3, QStringLiteral("就诊卡"), edit(QStringLiteral("edBRICKH")));
    place(2, 4, QStringLiteral("个人账户"), edit(QStringLiteral("edGRZHYE")));
    // The account row.
    sptZHLBMC_ = new QPushButton(QStringLiteral("账户类别"), this);
    sptZHLBMC_->setObjectName(QStringLiteral("sptZHLBMC"));
    sptZHLBMC_->setAutoDefault(false);
    edYJJZH0_ = new QComboBox(this);
    edYJJZH0_->setObjectName(QStringLiteral("edYJJZH0"));
    edYJJZH0_->setEditable(true);
    // Typed text is not added to the list. The editingFinished handler below depends on this,
    // since it tells typed text from listed text by searching the items.
    edYJJZH0_->setInsertPolicy(QComboBox::NoInsert);
    head->addWidget(sptZHLBMC_, 3, 0);
    head->addWidget(edYJJZH0_, 3, 1);
    place(3, 1, QStringLiteral("账户余额"), edit(QStringLiteral("edZHYE00")));
    place(3, 2, QStringLiteral("允许欠费"), edit(QStringLiteral("edYXQF00")));
    LbJZSX_ = new QLabel(QStringLiteral("记账上限"), this);
    LbJZSX_->setObjectName(QStringLiteral("LbJZSX"));
    auto* ceiling = edit(QStringLiteral("edJZSX"));
    QPalette red = ceiling->palette();
    red.setColor(QPalette::Text, Qt::red);
    ceiling->setPalette(red);
    // The wallet box shares a cell with the credit ceiling. It starts hidden, and FormShow swaps
    // the two when the wallet parameter is on.
    auto* wallet = edit(QStringLiteral("edDZQB"));
    wallet->hide();
    auto* ceil = new QHBoxLayout;
    ceil->setContentsMargins(0, 0, 0, 0);
    ceil->addWidget(ceiling);
    ceil->addWidget(wallet);
    head->addWidget(LbJZSX_, 3, 6, Qt::AlignRight);
    head->addLayout(ceil, 3, 7);
    place(3, 4, QStringLiteral("门诊流水号"), edit(QStringLiteral("edMZLSH0")));
    // These two boxes are in no layout and stay hidden; they are there to hold values that other
    // code finds by name.
    edit(QStringLiteral("edXMING0"))->hide();
    edit(QStringLiteral("edGHKSMC"))->hide();
    v->addLayout(head);

    auto* tools = new QHBoxLayout;
    Label1_ = new QLabel(this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    tools->addWidget(Label1_, 1);
    // Qt::NoFocus leaves the keyboard focus where it was when a button is clicked, so the grid
    // keeps its current cell and goes on taking keys.
    auto button = [this, tools](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        return b;
    };
    SpeedButton2_ = button(QStringLiteral("SpeedButton2"), QStringLiteral("添加医技单(Home)"));
    SpeedButton1_ = button(QStringLiteral("SpeedButton1"), QStringLiteral("添加处方单(End)"));
    btnYHDJCL_ = button(QStringLiteral("btnYHDJCL"), QStringLiteral("优惠单价处理"));
    btnXGGYZFBL_ = button(QStringLiteral("btnXGGYZFBL"), QStringLiteral("修改公医自付比例"));
    btnYJDL_ = button(QStringLiteral("btnYJDL"), QStringLiteral("医技代录"));
    btnYJXG_ = button(QStringLiteral("btnYJXG"), QStringLiteral("医技修改"));
    cxzbox1_ = new QCheckBox(QStringLiteral("超限制"), this);
    cxzbox1_->setObjectName(QStringLiteral("cxzbox1"));
    tools->addWidget(cxzbox1_);
    v->addLayout(tools);
    connect(SpeedButton2_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::AddMedtechOrders);
    connect(SpeedButton1_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::AddPrescriptions);

    // The grid starts with one empty row. Its header is not counted as a row, while the model
    // counts its own header as row 0, hence the shifts by one wherever the two meet.
    grid_ = new TFeeItemGrid(1, kFeeVisibleCols, this);
    grid_->setObjectName(QStringLiteral("SGridSFXM00"));
    grid_->setHorizontalHeaderLabels(FeeGridRows::Headers());
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->verticalHeader()->setMinimumWidth(22);
    for (int c = 0; c < kFeeVisibleCols; ++c) grid_->setColumnWidth(c, kFeeColumnWidths[c] + 8);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press may open an editor, but the event filter sees the key before the grid does.
    // GridKeyPress can therefore turn it down or open a picker instead.
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    grid_->setToolTip(QStringLiteral("红色: 医保收费项目"));
    // With this off, Tab leaves the grid for the next widget and does not walk through the cells.
    grid_->setTabKeyNavigation(false);
    v->addWidget(grid_, 1);
    // Cursor moves by the user are passed to the model with the row shifted by one. Moves made by
    // RefreshGrid are skipped, and so is row -1, which Qt reports when there is no current cell.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        if (!refreshing_ && row >= 0) SelectCell(row + 1, col);
    });
    connect(grid_, &QTableWidget::itemChanged, this, &TfrmMZSF_FYXX00_REG000::CellEdited);

    Panel10_ = new QFrame(this);
    Panel10_->setObjectName(QStringLiteral("Panel10"));
    auto* p10 = new QHBoxLayout(Panel10_);
    p10->setContentsMargins(0, 0, 0, 0);
    p10->addWidget(edit(QStringLiteral("Edit1")));
    Panel10_->hide();
    v->addWidget(Panel10_);

    auto* foot = new QHBoxLayout;
    auto total = [&](const QString& name, const QString& label) {
        foot->addWidget(new QLabel(label, this));
        auto* e = edit(name, 80);
        foot->addWidget(e);
        return e;
    };
    // All five boxes are connected to the same handler, although it reads just the total amount
    // and the invoice number. The names are plain ASCII, while the captions need decoding from
    // UTF-8.
    for (const auto& [name, label] : {std::pair{"edHJJE00", "合计金额"}, {"edZFJE00", "现金支付"}, {"edJZJE00", "记账支付"},
                                      {"edGFJE00", "其它支付"}, {"EdYBZF00", "自付金额"}}) {
        QLineEdit* e = total(QString::fromLatin1(name), QString::fromUtf8(label));
        connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_FYXX00_REG000::edHJJE00Change);
    }
    Label20_ = new QLabel(QStringLiteral("0张处方单"), this);
    Label20_->setObjectName(QStringLiteral("Label20"));
    foot->addWidget(Label20_);
    auto* invoiceLabel = new QLabel(QStringLiteral("发票号"), this);
    invoiceLabel->setObjectName(QStringLiteral("sptFPXH00"));
    foot->addWidget(invoiceLabel);
    auto* invoice = new QLineEdit(this);
    invoice->setObjectName(QStringLiteral("edFPXH00"));
    invoice->setMaximumWidth(90);
    foot->addWidget(invoice);
    connect(invoice, &QLineEdit::textChanged, this, &TfrmMZSF_FYXX00_REG000::edHJJE00Change);
    foot->addStretch(1);
    btnYJS000_ = new QPushButton(QStringLiteral("预结算(F1)"), this);
    btnYJS000_->setObjectName(QStringLiteral("btnYJS000"));
    btnYJS000_->hide();  // the pre-settlement comes with the insured charge
    btnOK_ = new QPushButton(QStringLiteral("确定(F12)"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    // The button stays off until edHJJE00Change finds both a total and an invoice number.
    btnOK_->setEnabled(false);
    BitBtn2_ = new QPushButton(QStringLiteral("退出(Esc)"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {btnYJS000_, btnOK_, BitBtn2_}) {
        b->setAutoDefault(false);
        foot->addWidget(b);
    }
    v->addLayout(foot);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnOKClick);
    connect(btnYJS000_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnYJS000Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::ExitClick);
    connect(sptZHLBMC_, &QPushButton::clicked, this, [this] {
        if (edYJJZH0_->isEnabled()) edYJJZH0_->setFocus();
    });
    // activated is raised by a choice of the user and not by setCurrentIndex, so filling the list
    // in SetMode does not start a database lookup here.
    connect(edYJJZH0_, &QComboBox::activated, this, [this] { ChangeAccountCategory(); });
    // Handles a category typed by hand. A text that is in the list is left to the activated
    // signal; any other goes to ChangeAccountCategory, which looks it up and reports a name it
    // cannot find.
    connect(edYJJZH0_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (edYJJZH0_->findText(edYJJZH0_->currentText()) < 0) ChangeAccountCategory();
    });
    SetupVisitParts();  // feeentryvisit.cpp
    SetupCoverageParts();
    resize(767, 432);
}

TfrmMZSF_FYXX00_REG000::~TfrmMZSF_FYXX00_REG000() = default;

// Searches all descendants by exact, case-sensitive name and gives null if there is none. Callers
// use the result without a test, so a name changed in the constructor must be changed at each call
// too; note the capital E in EdYBZF00.
QLineEdit* TfrmMZSF_FYXX00_REG000::Edit(const QString& name) const { return findChild<QLineEdit*>(name); }

// The icon is chosen by the caption alone: one particular caption gives the information icon and
// any other gives the warning icon.
void TfrmMZSF_FYXX00_REG000::ShowBox(const QString& caption, const QString& text) {
    ShowCaptionedBox(caption, text, caption == QStringLiteral("提示") ? IconInformation : IconWarning);
}

// Sets title and account categories for the kind of entry. In ordinary mode the list depends on
// the patient's card and fee class boxes, so they must be filled before this call. An unknown mode
// is stored and clears AccountCategory, but leaves title and list as they were.
void TfrmMZSF_FYXX00_REG000::SetMode(const QString& mode) {
    Mode = mode;
    AccountCategory = 0;
    QString sql;
    DbBinds binds;
    if (mode == QStringLiteral("收费登记") || mode == QStringLiteral("特约病人费用登记")) {
        setWindowTitle(mode == QStringLiteral("收费登记") ? QStringLiteral("门诊病人费用登记") : QStringLiteral("特约病人费用登记"));
        QString ids;
        const bool cashOnlyCard = LoadedParameters.SF_GHDLX0 == QLatin1String("9");
        if (mode == QStringLiteral("特约病人费用登记")) {
            ids = QStringLiteral("0, 1, 4");
        } else {
            const bool withCard = !Edit(QStringLiteral("edBRICKH"))->text().trimmed().isEmpty();
            const double ownStaff = LoadedParameters.XT_BRBYKFB;
            // A parameter of 0 means that no staff class is set. Without the first test an empty
            // fee class box, which parses as 0, would count as staff.
            const bool staffClass = ownStaff != 0 && ParseFloatOrZero(Edit(QStringLiteral("edFBBH00"))->text()) == ownStaff;
            // A filled card box gives "0, 1", but with SF_GHDLX0 at 9 it gives "0". A patient with
            // neither card nor staff class gets "0" as well.
            ids = (withCard || staffClass) && !cashOnlyCard ? QStringLiteral("0, 1") : QStringLiteral("0");
        }
        // The list of ids is put into the text because a single bound parameter cannot stand for
        // an in list. It is built from the literals above and not from user input.
        sql = QStringLiteral("select JFLBID, JFLBMC from bm_brjflb where JFLBID in (%1) order by JFLBID").arg(ids);
    } else if (mode == QStringLiteral("代办费录入")) {
        SpeedButton2_->hide();
        SpeedButton1_->hide();
        setWindowTitle(QStringLiteral("门诊病人代办费登记"));
        sql = QStringLiteral("select JFLBID, JFLBMC from VW_SF_BRJFLB where JFLBID <> 1 order by JFLBID");
    } else {
        return;
    }
    sptZHLBMC_->setEnabled(true);
    edYJJZH0_->setEnabled(true);
    // Keeps the combo from signalling while it is emptied and refilled, when its current entry
    // means nothing yet.
    const QSignalBlocker block(edYJJZH0_);
    edYJJZH0_->clear();
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(sql);
        bool first = true;
        for (q.Open(); !q.Eof(); q.Next()) {
            edYJJZH0_->addItem(q.Field(1).AsString(), q.Field(0).AsInteger());
            // The first category read becomes the default, matching the index 0 selected at the
            // end. In agent mode it goes into AgentAccountCategory, and AccountCategory keeps the
            // 0 set at the top.
            if (first) {
                (mode == QStringLiteral("代办费录入") ? AgentAccountCategory : AccountCategory) = q.Field(0).AsInteger();
                first = false;
            }
        }
    } catch (const EDatabaseError& e) {
        // After a failed query the window stays usable with whatever entries were read before the
        // error, possibly none.
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    edYJJZH0_->setCurrentIndex(edYJJZH0_->count() > 0 ? 0 : -1);
}

// Qt sends a show event each time the window reappears. shown_ limits the setup to the first one,
// so that hiding and showing again does not reset the cursor, the invoice number or the ceiling.
void TfrmMZSF_FYXX00_REG000::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// Turns parameters into visible controls and model settings. It runs once, inside the first show,
// so VisitId, walkIn_, nameEntryOpen_ and the like must be set before then to have an effect here.
void TfrmMZSF_FYXX00_REG000::FormShow() {
    const bool wallet = LoadedParameters.SF_SFQYDZQB == QLatin1String("1");
    if (wallet) {
        LbJZSX_->setText(QStringLiteral("电子钱包"));
        Edit(QStringLiteral("edDZQB"))->show();
        Edit(QStringLiteral("edJZSX"))->hide();
    }
    model_.DocumentSlots[0] = QStringLiteral("0");
    model_.CurrentRow = 1;
    model_.CurrentCol = 1;
    grid_->setHorizontalHeaderLabels(FeeGridRows::Headers());
    // A site id set explicitly wins over the hospital of the login session.
    const QString site = SiteHospitalId.isEmpty() ? LoginSession.HospitalId : SiteHospitalId;
    // This is a plain text comparison, in which digits sort below letters: "0123" is less than "A"
    // and gives false, while "B12" gives true. An empty id gives false.
    model_.settings.letterCodedSite = !site.isEmpty() && site >= QStringLiteral("A");
    btnYHDJCL_->setVisible(model_.settings.letterCodedSite);
    btnXGGYZFBL_->setVisible(LoadedParameters.SF_GFBRXJJSSFKXGZFBL == QLatin1String("Y"));
    QLineEdit* invoice = Edit(QStringLiteral("edFPXH00"));
    // With this parameter on, the number is the operator's current receipt and cannot be typed.
    // Otherwise the box starts at 0 and stays open for typing. The 0 also serves when no receipt
    // is found or the query fails, so the box is not left empty, which would keep F12 disabled.
    if (LoadedParameters.SF_PJHSC0 == QLatin1String("1")) {
        invoice->setReadOnly(true);
        QString number = QStringLiteral("0");
        try {
            const QString current = GetCurrentReceiptSerial(LoginSession.OperatorId, 1);
            if (!current.isEmpty()) number = current;
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        }
        invoice->setText(number);
    } else {
        invoice->setText(QStringLiteral("0"));
    }
    Edit(QStringLiteral("edJZSX"))->setText(QStringLiteral("0"));
    // The same switch decides whether the breakdown panel is shown, and RefreshGrid fills the
    // panel's text just while it is visible.
    model_.settings.creditCeilingOn = LoadedParameters.SF_SFSYJZSX == QLatin1String("Y");
    Panel10_->setVisible(model_.settings.creditCeilingOn);
    model_.settings.breakdownVisible = model_.settings.creditCeilingOn;
    // The name may be typed for an entry without a visit, if the parameter allows it, or when
    // nameEntryOpen_ has been set.
    const bool freeName = (VisitId == 0 && LoadedParameters.SF_LSCFSFNFSRBRXM == QLatin1String("Y")) || nameEntryOpen_;
    // The two name boxes differ when typing is not allowed: edBRXM001_ stays enabled and is merely
    // read-only, while edBRXM00_ is disabled as well.
    for (QLineEdit* e : {edBRXM00_, edBRXM001_}) {
        e->setEnabled(freeName || e == edBRXM001_);
        e->setReadOnly(!freeName);
    }
    edXB0000_->setEnabled(freeName || sexEntryOpen_);
    cxzbox1_->setChecked(false);
    cxzbox1_->setEnabled(LoadedParameters.SF_SFXMYBJK == QLatin1String("Y"));
    const bool proxy = LoadedParameters.SF_SFYXSFCDLYJXM == QLatin1String("Y");
    Label1_->setText(proxy ? QStringLiteral("(Ins键定位网格、Del键删除、\n空格键项目输入、Ctrl键组合输入)")
                           : QStringLiteral("(Ins键定位网格、Del键删除、空格键项目输入、Ctrl键组合输入):"));
    btnYJDL_->setVisible(proxy);
    btnYJXG_->setVisible(proxy);
    UpdateOrderButtons();
    if (model_.settings.letterCodedSite) Label1_->hide();
    edYBMC00_->TakeOperatorDefaults(LoadedParameters.RTNRUM);
    // One of the two name boxes is shown and the other hidden, so both can share the same place in
    // the header.
    const bool dictionaryName = LoadedParameters.SF_TSBRFYDJ == QLatin1String("Y");
    edBRXM00_->setVisible(dictionaryName);
    edBRXM001_->setVisible(!dictionaryName);

    // The settings and the header go into the model before RefreshGrid, which asks the model for
    // the colour and editability of each cell.
    model_.settings.roundMode = LoadedParameters.YF_CFMXJE_CZFS;
    model_.settings.defaultRegDeptOnItem = GetCS(QStringLiteral("SF_ZXKSSFMRGHKS"), QStringLiteral("Y"));
    model_.settings.ratioEditable = LoadedParameters.SF_GFBRXJJSSFKXGZFBL;
    model_.settings.doctorDeptFill = LoadedParameters.SF_TSBRFYDJ;
    model_.settings.materialCharging = LoadedParameters.SF_LSCLSFXZ == QLatin1String("Y");
    model_.InsuranceId = InsuranceId;
    CopyHeaderToModel();
    RefreshGrid();
    grid_->setFocus();
    // Grid row 0 is model row 1, so this agrees with the CurrentRow and CurrentCol set near the
    // top.
    grid_->setCurrentCell(0, 1);
    if (walkIn_) Edit(QStringLiteral("edMZH000"))->setFocus();  // the walk-in's card first
}

// Brings the model's copy of the header up to date. The boxes can change at any time without
// telling the model, so this has to run before model steps that depend on fee class, departments,
// doctor or ceiling. An empty fee class box gives FeeClass 0.
void TfrmMZSF_FYXX00_REG000::CopyHeaderToModel() {
    FeeHeader& h = model_.header;
    h.feeClassNo = Edit(QStringLiteral("edFBBH00"))->text();
    h.feeClassName = Edit(QStringLiteral("edFBMC00"))->text();
    h.regDeptNo = Edit(QStringLiteral("edGHKS01"))->text();
    h.regDeptName = Edit(QStringLiteral("edGHKS00"))->text();
    h.doctorNo = Edit(QStringLiteral("edJZYS00"))->text();
    h.doctorName = Edit(QStringLiteral("edJZYSxm"))->text();
    h.ceilingText = Edit(QStringLiteral("edJZSX"))->text();
    model_.FeeClass = ParseIntOrZero(h.feeClassNo);
    model_.InsuranceId = InsuranceId;
}

// Redraws everything from the model, which holds the true values; cell text not yet passed to the
// model is lost. The flag and the signal blocker both keep these writes from looking like user
// edits. If one reached CellEdited, that would queue another redraw, and so on without end.
void TfrmMZSF_FYXX00_REG000::RefreshGrid() {
    refreshing_ = true;
    const QSignalBlocker block(grid_);
    const FeeGridRows& rows = model_.rows;
    // The model's count includes its header row, so a count of 5 gives 4 grid rows, and model row
    // r is drawn at r - 1.
    grid_->setRowCount(rows.RowCount() - 1);
    for (int r = 1; r < rows.RowCount(); ++r) {
        const bool red = model_.RowRed(r);
        for (int c = 0; c < kFeeVisibleCols; ++c) {
            // Items are reused from one redraw to the next and are created just for cells that
            // have none yet, such as those of a new row.
            QTableWidgetItem* it = grid_->item(r - 1, c);
            if (!it) {
                it = new QTableWidgetItem;
                grid_->setItem(r - 1, c, it);
            }
            it->setText(rows.Cell(c, r));
            // The default brush has to be set explicitly; otherwise a reused item would stay red
            // after its row stopped being so.
            it->setForeground(red ? QBrush(Qt::red) : QBrush());
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The flag is worked out again at each redraw because a change of the row can open or
            // close its cells.
            if (model_.CellEditable(c, r)) f |= Qt::ItemIsEditable;
            it->setFlags(f);
            if (c >= FeeCol::Price && c <= FeeCol::SelfPay) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The designed widths were drawn for a narrower font: a column grows to show its longest text
    // (document numbers, package sizes, department names), never shrinks below what it has.
    const QFontMetrics fm(grid_->font());
    // The need is the longest text plus 14 pixels, capped at the maximum before it is compared.
    // With a column at 56, a text of 100 pixels widens it to 114, and one of 300 widens it to 240
    // and not 314.
    for (int c = 0; c < kFeeVisibleCols; ++c) {
        int need = 0;
        for (int r = 1; r < rows.RowCount(); ++r) need = std::max(need, fm.horizontalAdvance(rows.Cell(c, r)));
        need = std::min(need + 14, kFeeColumnMaxWidth);
        if (need > grid_->columnWidth(c)) grid_->setColumnWidth(c, need);
    }
    // Signals are blocked for the grid but not for these boxes, so a changed total runs
    // edHJJE00Change, and the buttons follow the totals without a separate call.
    const FeeTotals& t = model_.totals;
    Edit(QStringLiteral("edHJJE00"))->setText(t.amount);
    Edit(QStringLiteral("edZFJE00"))->setText(t.cash);
    Edit(QStringLiteral("edJZJE00"))->setText(t.account);
    Edit(QStringLiteral("edGFJE00"))->setText(t.other);
    Edit(QStringLiteral("EdYBZF00"))->setText(t.selfPay);
    Label20_->setText(t.prescriptionsLabel.isEmpty() ? QStringLiteral("0张处方单") : t.prescriptionsLabel);
    if (Panel10_->isVisible()) Edit(QStringLiteral("Edit1"))->setText(t.breakdown);
    // After a deletion the model's row can lie past the end, so it is brought into range for
    // display. The range needs at least one row to exist. Since the grid's signals are blocked,
    // SelectCell is not called by this move.
    const int row = std::clamp(model_.CurrentRow, 1, rows.LastRow());
    grid_->setCurrentCell(row - 1, std::clamp(model_.CurrentCol, 0, kFeeVisibleCols - 1));
    refreshing_ = false;
}

// Takes the model's row number, counted from 1; the column is the same on both sides.
void TfrmMZSF_FYXX00_REG000::SelectCell(int row, int col) {
    model_.CurrentRow = row;
    model_.CurrentCol = col;
}

// Takes a cell the user has edited into the model. The order matters: the text is stored first,
// then the model is pointed at the row and given the header, because SplitRowAmount works on the
// model's current row.
void TfrmMZSF_FYXX00_REG000::CellEdited(QTableWidgetItem* item) {
    if (refreshing_ || !item) return;
    const int r = item->row() + 1;
    const int c = item->column();
    model_.rows.SetCell(c, r, item->text().trimmed());
    // The ratio column shows a copy of a hidden value, so an edit has to be written to both.
    if (c == FeeCol::RatioCopy) model_.rows.SetHidden(FeeHid::Ratio, r, item->text().trimmed());
    // The edited cell need not be the one the model has as current, so the position is taken from
    // the item.
    model_.CurrentRow = r;
    model_.CurrentCol = c;
    CopyHeaderToModel();
    // The row is split at once; Enter reprices the grid, which refuses a text that is no number.
    model_.SplitRowAmount();
    // The redraw waits until the edit's own signal has finished, as it would otherwise rewrite the
    // item and its row from inside the commit. With this as context, Qt drops the queued call if
    // the window is destroyed first.
    QMetaObject::invokeMethod(this, [this] { RefreshGrid(); }, Qt::QueuedConnection);
}

// Wraps a model step for callers outside the grid: fresh header in, one calculation, then a
// redraw. PriceRow and ComputeTotals follow the same pattern, and without the redraw the new
// values would stay in the model unseen.
void TfrmMZSF_FYXX00_REG000::SplitRowAmount() {
    CopyHeaderToModel();
    model_.SplitRowAmount();
    RefreshGrid();
}

void TfrmMZSF_FYXX00_REG000::PriceRow() {
    CopyHeaderToModel();
    model_.PriceRow();
    RefreshGrid();
}

void TfrmMZSF_FYXX00_REG000::ComputeTotals() {
    CopyHeaderToModel();
    model_.ComputeTotals();
    RefreshGrid();
}

// The row is counted as in the model, from 1. The header is not copied here, and prescription
// locks are not touched; the Delete key handler releases those itself.
void TfrmMZSF_FYXX00_REG000::DeleteGridRow(int row) {
    model_.DeleteGridRow(row);
    RefreshGrid();
}

// Both texts must be non-empty, and their values are not looked at: an invoice number of 0 with a
// total of 12.50 enables the buttons, while an empty total disables them.
void TfrmMZSF_FYXX00_REG000::edHJJE00Change() {
    const bool on = !Edit(QStringLiteral("edHJJE00"))->text().isEmpty() && !Edit(QStringLiteral("edFPXH00"))->text().isEmpty();
    // the charge rewrites its totals while it runs: F12 is then as the press's own steps set it
    if (!pressing_) btnOK_->setEnabled(on);
    btnYJS000_->setEnabled(on);
}

// Looks up the category by its name, which covers both a picked and a typed entry, then refreshes
// what hangs on it: the prescription lock, the registration fee document and the balances. An
// unknown name leaves AccountCategory and the balances as they were and returns the focus to the
// combo.
void TfrmMZSF_FYXX00_REG000::ChangeAccountCategory() {
    const QString text = edYJJZH0_->currentText().trimmed();
    if (text.isEmpty()) return;
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select JFLBID from bm_brjflb where JFLBMC = :name"));
        q.Bind(QStringLiteral("name"), text);
        q.Open();
        if (q.IsEmpty()) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("您所输入的账户类别不存在,请重新输入!"), IconWarning);
            edYJJZH0_->setFocus();
            return;
        }
        AccountCategory = q.Field(0).AsInteger();
        // Runs after AccountCategory has its new value and before the balances are read.
        SetPrescriptionLock();
        // The switch is tried just for fee class 3 with the parameter on; the short-circuit keeps
        // it from running otherwise. If it returns false, the method stops before the balance
        // query. FeeClass is the value from the last CopyHeaderToModel.
        if (LoadedParameters.SF_YJJGHZXJ.trimmed() == QLatin1String("Y") && model_.FeeClass == 3 &&
            !SwitchRegistrationFeeDocument(true))
            return;
        q.SetSql(QStringLiteral("select ZYE000, YXQFJE, JFLBID, YBZHYE from SF_BRZHXX where BRID00 = cast(:id as numeric) "
                                "and JFLBID = :lb"));
        q.Bind(QStringLiteral("id"), PatientId);
        q.Bind(QStringLiteral("lb"), AccountCategory);
        q.Open();
        // A patient without an account of this category is no error. The boxes are set to zero so
        // that the figures of the category shown before do not remain.
        if (q.IsEmpty()) {
            Edit(QStringLiteral("edZHYE00"))->setText(QStringLiteral("0.00"));
            Edit(QStringLiteral("edYXQF00"))->setText(QStringLiteral("0.00"));
            InsuranceAccountBalance = Money();
            return;
        }
        AccountCategory = q.FieldByName(QStringLiteral("JFLBID")).AsInteger();
        const Money balance = Money::fromDbText(q.FieldByName(QStringLiteral("ZYE000")).AsString());
        const Money arrears = Money::fromDbText(q.FieldByName(QStringLiteral("YXQFJE")).AsString());
        const Money insurance = Money::fromDbText(q.FieldByName(QStringLiteral("YBZHYE")).AsString());
        Edit(QStringLiteral("edZHYE00"))->setText(balance.toString(2));
        // The insurance balance is either added to the allowed arrears or kept apart, not both.
        // With arrears of 100.00 and insurance of 30.00, the parameter at Y shows 130.00 and
        // leaves InsuranceAccountBalance at zero. Otherwise 100.00 is shown, and the 30.00 is kept
        // if SF_MZBRFYDJSFSYYBZHYE is Y.
        const bool withInsurance = LoadedParameters.SF_YBGRZHZWYXQFJE == QLatin1String("Y");
        Edit(QStringLiteral("edYXQF00"))->setText(withInsurance ? (arrears + insurance).toString(2) : arrears.toString(2));
        InsuranceAccountBalance =
            GetCS(QStringLiteral("SF_MZBRFYDJSFSYYBZHYE"), QStringLiteral("N")) == QLatin1String("Y") && !withInsurance
                ? insurance
                : Money();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
}

void TfrmMZSF_FYXX00_REG000::btnYJS000Click() { RunFeeEntryPresettlement(*this); }

// Shows a message with a number beneath it and returns once the box is closed. An empty title is
// replaced by the application's name.
void TfrmMZSF_FYXX00_REG000::ShowNumberedMessage(const QString& title, const QString& text, const QString& number) {
    QDialog box;
    box.setObjectName(QStringLiteral("frmmzsfMessage"));
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    auto* v = new QVBoxLayout(&box);
    auto* memo = new QPlainTextEdit(&box);
    memo->setObjectName(QStringLiteral("MemoMsg"));
    memo->setReadOnly(true);
    memo->setPlainText(DetailMessageShortText(text));
    auto* label = new QLabel(number, &box);
    label->setObjectName(QStringLiteral("Label1"));
    auto* ok = new QPushButton(QStringLiteral("确定"), &box);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    v->addWidget(memo);
    v->addWidget(label);
    v->addWidget(ok);
    // The hook gets the title and text as they would appear on screen. If it answers, the dialog
    // is not run and the call returns at once, which is why the box is fully built first.
    if (HookAnswers({QStringLiteral("box"), box.windowTitle(), memo->toPlainText(), number, IconNone})) return;
    RunModal(box);
}

// The question belongs to the exit button and Esc. closeEvent does not ask, so closing the window
// in another way goes through without it.
void TfrmMZSF_FYXX00_REG000::ExitClick() {
    if (AskYesNo(QStringLiteral("确定放弃对病人进行费用登记吗?"), QStringLiteral("退出确认")))
        close();
    else
        grid_->setFocus();
}

// The clean-up sits here and not in ExitClick, so that it also happens when the window is closed
// by other means. The locks are released before the base class handles the close.
void TfrmMZSF_FYXX00_REG000::closeEvent(QCloseEvent* event) {
    SpecialPatientEntryFlag = QStringLiteral("N");
    insuranceRequest_.clear();
    ReleasePrescriptionLocks();
    TfrmOperateModel::closeEvent(event);
}

// Walks up the parents until it meets this window or a dialog. Pickers are dialogs with this
// window as parent, so without the dialog test their keys would be taken as the window's own. A
// null receiver gives false.
bool TfrmMZSF_FYXX00_REG000::OwnKey(QObject* receiver) const {
    for (QObject* o = receiver; o; o = o->parent()) {
        if (o == this) return true;
        if (qobject_cast<QDialog*>(o)) return false;
    }
    return false;
}

// Puts each key press through a fixed order: foreign keys are let go, the base class comes next,
// and the character handling for the grid is last. Returning true stops the key, so the grid does
// not open an editor with it.
bool TfrmMZSF_FYXX00_REG000::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) GridEditorKeyUp(watched, static_cast<QKeyEvent*>(event));
    if (event->type() != QEvent::KeyPress) return TfrmOperateModel::eventFilter(watched, event);
    if (!OwnKey(watched)) return false;  // the pickers opened from here take their own keys
    // Qt offers an unaccepted key press to the parent widgets in turn, so one press can arrive
    // here several times. This is asked before the base filter, and the character part below runs
    // on the first arrival alone.
    const bool first = charKeys_.firstDelivery(watched, event);
    if (TfrmOperateModel::eventFilter(watched, event)) return true;
    auto* w = qobject_cast<QWidget*>(watched);
    if (first && w && (w == grid_ || grid_->isAncestorOf(w))) {
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = ke->key();
        // An exception must not escape into Qt's event loop; the key then counts as used.
        try {
            GridKeyPress(ke->text(), key);
        } catch (...) {
            key = 0;
        }
        if (key == 0) return true;
    }
    return false;
}

// Offers the key first to the base class, then to the visit fields, then to the grid, and finally
// to the window's own shortcuts. A handler that uses the key sets it to 0, and the order decides
// who wins when two want the same key.
void TfrmMZSF_FYXX00_REG000::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    try {
        if (VisitFieldKeyDown(sender, key)) return;
        auto* w = qobject_cast<QWidget*>(sender);
        const bool inGrid = w && (w == grid_ || grid_->isAncestorOf(w));
        if (inGrid) {
            GridKeyDown(key);
            if (key == 0) return;
        }
        switch (key) {
            case Qt::Key_Insert: key = 0; Action_YJDLExecute(); break;
            case Qt::Key_PageUp:
                // Outside the grid, PageUp jumps to the name box, provided the name can be typed;
                // otherwise the key keeps its usual meaning.
                if (!inGrid && !edBRXM00_->isReadOnly()) {
                    edBRXM00_->setFocus();
                    key = 0;
                }
                break;
            case Qt::Key_Home:
                // While a cell is being edited, Home and End belong to the editor and move its
                // text cursor. They add orders or prescriptions just when no editor is open.
                if (!inGrid || !grid_->Editing()) {
                    AddMedtechOrders();
                    key = 0;
                }
                break;
            case Qt::Key_End:
                if (!inGrid || !grid_->Editing()) {
                    AddPrescriptions();
                    key = 0;
                }
                break;
            case Qt::Key_F12:
                // The key is used up even when the button is disabled, so F12 cannot start a
                // charge before total and invoice number are there.
                if (btnOK_->isEnabled()) btnOKClick();
                key = 0;
                break;
            case Qt::Key_F1:
                key = 0;
                if (btnYJS000_->isEnabled()) btnYJS000Click();
                break;
            case Qt::Key_Escape: key = 0; ExitClick(); break;
            default: break;
        }
    } catch (...) {
        key = 0;  // a failing key does nothing
    }
}

// Handles the grid's command keys on the model's current row. Rows that belong to a document, and
// rows whose DocKind is 2, do not open the combined items with Ctrl; Delete is passed to the model
// for every row.
void TfrmMZSF_FYXX00_REG000::GridKeyDown(int& key) {
    const int r = model_.CurrentRow;
    const bool doc = model_.rows.HasDocNo(r);
    const bool regFeeLine = model_.rows.Hidden(FeeHid::DocKind, r).trimmed() == QLatin1String("2");
    // During editing, Delete is left to the editor, where it removes a character and not the row.
    if (key == Qt::Key_Delete && !grid_->Editing()) {
        CopyHeaderToModel();
        model_.DeleteKey();
        // Must follow the deletion, since it is the row's absence that shows which prescriptions
        // are no longer held.
        ReleaseRemovedPrescriptions();
        RefreshGrid();
        key = 0;
    } else if (key == Qt::Key_Control && !doc && !regFeeLine) {
        OpenCombinedItems();
        key = 0;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The typed text has to reach the model before Enter acts on it. Finishing the edit runs
        // CellEdited at once, which also sets the model's current cell; without it, EnterKey would
        // work with the old value.
        grid_->FinishEditing();
        CopyHeaderToModel();
        if (model_.CurrentCol == FeeCol::RatioCopy) model_.EnterInRatioColumn();
        else model_.EnterKey();
        RefreshGrid();
        key = 0;
    }
}

// Decides what a typed character does in the current column: open a picker, go into the cell
// editor, or be dropped by setting key to 0. Keys without text and control characters other than
// backspace pass untouched, so Enter and Esc are not handled here.
void TfrmMZSF_FYXX00_REG000::GridKeyPress(const QString& text, int& key) {
    if (text.isEmpty()) return;
    const QChar c = text.at(0);
    if (!c.isPrint() && c != u'\b') return;
    const int r = model_.CurrentRow;
    const int col = model_.CurrentCol;
    // With these registration kinds each printable character and backspace is refused with a
    // message, whatever the column.
    if (RegistrationRestriction == 2 || RegistrationRestriction == 3) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该号别不能开医技单！"), IconInformation);
        key = 0;
        return;
    }
    const bool doc = model_.rows.HasDocNo(r);
    // An item name is not typed freely: the character becomes the start of the search in the
    // picker. Document rows and rows with DocKind 2 skip this and are judged by AcceptsCharacter
    // at the end.
    if (col == FeeCol::Name && !doc && model_.rows.Hidden(FeeHid::DocKind, r).trimmed() != QLatin1String("2")) {
        // The row's material is cleared before the picker opens, because OpenChargeItemPicker
        // hands the materials of all rows to it, this row included.
        if (model_.settings.materialCharging) model_.rows.SetMaterial(r, FeeRowMaterial{});
        key = 0;
        if (feeLookupChar(c)) OpenChargeItemPicker(text);
        return;
    }
    if (col == FeeCol::Dept && !doc) {
        key = 0;
        if (feeLookupChar(c)) OpenDeptPicker(text);
        return;
    }
    // Unlike the name and department columns, this one has no document test, so the doctor can be
    // picked on document rows too. The characters % and & also open the picker here.
    if (col == FeeCol::Doctor) {
        key = 0;
        if (feeLookupChar(c) || c == u'%' || c == u'&') OpenDoctorPicker(text);
        return;
    }
    if (!model_.AcceptsCharacter(col, c)) key = 0;
}

// Gives the picker its fee class, insurance kind and row materials before LoadItems is called. The
// header is copied just before the item is applied and not before the dialog, so the model works
// with the boxes as they are at that moment.
void TfrmMZSF_FYXX00_REG000::OpenChargeItemPicker(const QString& typed) {
    TfrmMZSF_ShowAllSFXMMC picker(this);
    picker.FeeClass = Edit(QStringLiteral("edFBBH00"))->text();
    picker.SpecialPatientEntry = SpecialEntry;
    picker.Context.visitId = VisitId;
    for (int i = 1; i <= model_.rows.LastRow(); ++i) picker.Context.rows.append(model_.rows.Material(i));
    // A space means "show the list", so it is turned into an empty search text and not searched
    // for.
    picker.SetSearchText(typed == QLatin1String(" ") ? QString() : typed);
    picker.SetYBBRLB(InsurancePatientKind);
    picker.LoadItems(InsuranceCentreKind);
    if (RunModal(picker) != QDialog::Accepted) return;
    const FeeItemValues item = picker.ChosenItem();
    if (item.value(QStringLiteral("SFXMID")).trimmed().isEmpty()) return;  // an empty list leaves the row as it was
    CopyHeaderToModel();
    model_.ApplyPickedItem(item);
    RefreshGrid();
}

void TfrmMZSF_FYXX00_REG000::OpenDeptPicker(const QString& typed) {
    TfrmMZSF_ShowBMMC picker(this);
    picker.SetDeptKind(QStringLiteral("执行科室"));
    picker.SetSearchText(typed.trimmed());
    // An accepted dialog can still have no current row, for instance with an empty list; the grid
    // row then stays unchanged.
    if (RunModal(picker) != QDialog::Accepted || picker.CurrentRow() < 0) return;
    model_.ApplyDepartment(picker.FieldText(QStringLiteral("BMBH00")), picker.FieldText(QStringLiteral("BMMC00")));
    RefreshGrid();
}

void TfrmMZSF_FYXX00_REG000::OpenDoctorPicker(const QString& typed) {
    const QString regDept = Edit(QStringLiteral("edGHKS00"))->text().trimmed();
    // The preset is a global, so it is set before the picker is constructed. It is left alone when
    // the registration department is empty or the parameter is not Y.
    if (!regDept.isEmpty() && model_.settings.defaultRegDeptOnItem == QLatin1String("Y")) ShowInputDeptPreset = regDept;
    TfrmMZSF_ShowInput picker(this);
    picker.SetSearchText(typed.trimmed());
    if (RunModal(picker) != QDialog::Accepted || picker.CurrentRow() < 0) return;
    model_.ApplyDoctor(picker.FieldText(QStringLiteral("YGBH00")), picker.FieldText(QStringLiteral("ZWXM00")),
                       picker.FieldText(QStringLiteral("BMBH00")), picker.FieldText(QStringLiteral("BMMC00")));
    RefreshGrid();
}

// Lets the user choose a combined item, which the model expands into its members together with the
// department and doctor chosen in the dialog. Cancelling leaves the rows as they were.
void TfrmMZSF_FYXX00_REG000::OpenCombinedItems() {
    TfrmMZSF_ZHXMMCInput w(this);
    w.FeeClass = Edit(QStringLiteral("edFBBH00"))->text();
    w.PatientCategory = InsurancePatientKind;
    w.LoadCombinedItems(InsuranceCentreKind);
    if (RunModal(w) != QDialog::Accepted) return;
    CopyHeaderToModel();
    model_.ExpandCombinedItem(w.Members(), w.DeptName(), w.DeptNo(), w.DoctorName(), w.DoctorNo());
    RefreshGrid();
}
