/*
 * Builds the windows for the paper receipt stock: the issued books, an audit of used receipts,
 * write-offs with their entry dialog, and failed transfers to the invoicing system. The four
 * registered windows create their widgets in the constructor, fill look-ups at the first show, and
 * pack their inputs into a ReceiptStock filter for a prepared TGridQuery. In three of them a move
 * of the current row or a reload drives the buttons, titles or second list. Writes to books, audit
 * marks, write-offs and retries go through ReceiptStock, whose Outcome separates a refusal from a
 * failure, and the list is read again after success.
 */
#include "receipts/receiptstockwindows.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "cards/patientaccount.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/money.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistforms.h"
#include "printing/daylists/daylistprint.h"
#include "printing/gridreport.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicelayouts.h"
#include "printing/invoicingsystem.h"
#include "printing/provincialinvoice.h"
#include "printing/receipts/prepayreceipt.h"
#include "printing/printgrid.h"
#include "printing/regslip.h"
#include "printing/split/invoicesplit.h"
#include "receipts/handin.h"
#include "receipts/receiptbooks.h"
#include "receipts/receiptwindows.h"
#include "registration/registrationpresets.h"
#include "registration/schedulewidgets.h"
#include "reports/reportwindow.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

// The factories take no data from the request. The write-off dialog TFrmMZSF_PJHX00 is not
// registered here, because it needs an operation flag and a record number, which
// TFrmMZSF_PJHXGL::OpenDialog sets before showing it.
KAVREL_REGISTER_WINDOW(TfrmMZSF_PJGL00, [](const TWindowRequest&) { return new TfrmMZSF_PJGL00; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_PJ0000_JH0000, [](const TWindowRequest&) { return new TfrmMZSF_PJ0000_JH0000; });
KAVREL_REGISTER_WINDOW(TFrmMZSF_PJHXGL, [](const TWindowRequest&) { return new TFrmMZSF_PJHXGL; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZPJCXZR, [](const TWindowRequest&) { return new TfrmMZSF_MZPJCXZR; });

namespace {

QString Ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Starts at today by AppClock, so a window with a from and a to date first opens on a period of
// one day.
QDateEdit* DateEdit(QWidget* parent, const char* name) {
    auto* d = Named(new QDateEdit(AppClock::now().date(), parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QTimeEdit* TimeEdit(QWidget* parent, const char* name, const QTime& t) {
    auto* e = Named(new QTimeEdit(t, parent), name);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return e;
}

QPushButton* Btn(QWidget* parent, const char* name, const QString& caption) {
    return Named(new QPushButton(caption, parent), name);
}

// The employee look-up of these windows: the five columns over `view`, the row's YGBH00 kept last.
TQueryOption StaffLookup(const QString& view) {
    TQueryOption o = OperatorLookupOption();
    o.TableName = view;
    // The position matters: callers read the picked row by index, and with five columns before it
    // the employee number is value 5, as TFrmMZSF_PJHXGL::Query expects. A column added after it
    // leaves that index alone, one added before it does not.
    o.AddField(QStringLiteral("YGBH00"), QString(), 0, false);
    return o;
}

// A grid's text colour (and background) by record, from the window.
class ColouredRows : public QStyledItemDelegate {
public:
    using Colour = std::function<QColor(int record)>;
    // The grid is the parent and so frees the delegate, since setItemDelegate takes no ownership.
    // Leaving out the background callback means that no background is ever set.
    ColouredRows(TDBGridEh* grid, Colour text, Colour back = {})
        : QStyledItemDelegate(grid), grid_(grid), text_(std::move(text)), back_(std::move(back)) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The callbacks work on record numbers of the data set, so the row of the view is
        // translated first. Passing index.row() straight on would colour the wrong lines once view
        // rows and records differ.
        const int record = grid_->VisibleRecord(index.row());
        const QColor t = text_ ? text_(record) : QColor();
        // An invalid QColor is the callbacks' way to say "no colour of its own"; the palette of
        // the grid then stays as it is.
        if (t.isValid()) {
            option->palette.setColor(QPalette::Text, t);
            // A lighter shade of the same colour is used on the selected line, so the state of a
            // receipt can still be told there against the highlight.
            option->palette.setColor(QPalette::HighlightedText, t.lighter(170));
        }
        const QColor b = back_ ? back_(record) : QColor();
        if (b.isValid()) option->backgroundBrush = b;
    }

private:
    TDBGridEh* grid_;
    Colour text_, back_;
};

// Two signals are needed: a reload can replace the records without moving the current index, and a
// move changes no data. The callback can therefore run more than once for one query and must give
// the same result each time. It must not reload the query it watches, or it would call itself
// again. It listens to the selection model the grid has at this moment, so the callers connect
// after SetDataSet.
void OnCurrentRow(TDBGridEh* grid, TGridQuery* rows, QObject* owner, const std::function<void()>& changed) {
    QObject::connect(rows, &TGridQuery::DataChanged, owner, [changed] { changed(); });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner, [changed] { changed(); });
}

// Gives an empty string for a row outside the records, such as -1 when no row is current. Callers
// rely on this: the empty string becomes 0 through toLongLong and matches no state code.
QString Cell(const TGridQuery* q, int row, const char* field) {
    if (row < 0 || row >= q->RecordCount()) return {};
    return q->Field(row, q->FieldIndex(QString::fromLatin1(field))).AsString();
}

}  // namespace

// =============================================================================================
// 门诊票据领用管理

namespace {
// One description for the columns of the grids in these windows. Field names are plain Latin-1,
// but titles are UTF-8 literals and must pass through QString::fromUtf8 to come out right.
struct BookColumn {
    const char *field, *title;
    int width;
};
// SYBZ00 has width 0, which the constructor turns into a hidden column. Its value decides the row
// colour and the caption of BtnSave, while PJZT00 is the readable column next to it.
const BookColumn kBookColumns[] = {{"SLPJID", "申领单号", 70}, {"PJLXMC", "票据类别", 90}, {"PJQZMC", "票据前缀", 60},
                                   {"PJQSH0", "起始号", 90},   {"PJZZH0", "终止号", 90},   {"PJFFRQ", "发放日期", 70},
                                   {"PJTZRQ", "停止日期", 70}, {"SYRXM0", "领用人", 70},   {"CZYXM0", "保管员", 70},
                                   {"PJDQH0", "当前号", 90},   {"SYBZ00", "", 0},          {"PJZT00", "是否使用", 60}};
const BookColumn kUseColumns[] = {{"PLMC00", "票据类别", 90}, {"PJXH00", "票据序号", 90}, {"CZYXM0", "操作员", 70},
                                  {"DYRQ00", "操作日期", 70}, {"DYSJ00", "操作时间", 64}, {"XM0000", "姓名", 70},
                                  {"XB0000", "性别", 40},     {"XJJE00", "现金金额", 70}, {"ZZJE00", "转账金额", 70},
                                  {"YHKJE0", "银行卡", 70},   {"JKDID0", "上缴标志", 70}};
}  // namespace

// The connections are made before the type box is filled, so the combo box handlers test shown_.
// Without that test, filling the box at the first show could already start queries.
TfrmMZSF_PJGL00::TfrmMZSF_PJGL00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_PJGL00"));
    setWindowTitle(QStringLiteral("门诊票据领用管理"));
    setKeyPreview(true);
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    // Being editable, the box also accepts part of a name or free text, and the filter takes
    // whatever text stands in it. Each change of that text, typed or picked, queries again once
    // the window has been shown.
    edPJLXMC->setEditable(true);
    edPJLXMC->setMinimumWidth(130);
    edPJSYR0 = Named(new TInputEditBDE(this), "edPJSYR0");
    edPJSYR0->setQueryOption(StaffLookup(QStringLiteral("VW_SF_SFY000")));
    edCZY000 = Named(new TInputEditBDE(this), "edCZY000");
    edCZY000->setQueryOption(StaffLookup(QStringLiteral("VW_SF_YGBM00")));
    edPJZT00 = Named(new QComboBox(this), "edPJZT00");
    edPJZT00->addItems({QStringLiteral("所有"), QStringLiteral("已用"), QStringLiteral("在用"), QStringLiteral("未用")});
    edPJZT00->setCurrentText(QStringLiteral("在用"));
    edFromDate = DateEdit(this, "edFromDate");
    edToDate = DateEdit(this, "edToDate");
    BitBtn1 = Btn(this, "BitBtn1", QStringLiteral("查询(&U)"));
    BitBtn2 = Btn(this, "BitBtn2", QStringLiteral("退出(&X)"));

    qryBooks = new TGridQuery(this);
    DBGrid1 = Named(new TDBGridEh(this), "DBGrid1");
    for (const BookColumn& c : kBookColumns) {
        TColumnEh* col = DBGrid1->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
        // Only this grid treats width 0 as hidden; the loops of the other grids pass the width on
        // as it is.
        if (c.width == 0) col->SetVisible(false);
    }
    DBGrid1->SetDataSet(qryBooks);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setItemDelegate(new ColouredRows(DBGrid1, [this](int r) { return RowColour(r); }));
    qryUse = new TGridQuery(this);
    DBGrid2 = Named(new TDBGridEh(this), "DBGrid2");
    for (const BookColumn& c : kUseColumns) DBGrid2->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    DBGrid2->SetDataSet(qryUse);
    DBGrid2->setVisible(false);

    btnAdd = Btn(this, "btnAdd", QStringLiteral("添加(&A)"));
    btnEdit = Btn(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnDel = Btn(this, "btnDel", QStringLiteral("删除(&D)"));
    ckShowSY = Named(new QCheckBox(QStringLiteral("显示票据使用情况(&I)"), this), "ckShowSY");
    BtnSave = Btn(this, "BtnSave", QStringLiteral("修改(&S)"));
    BtnTSDY = Btn(this, "BtnTSDY", QStringLiteral("特殊打印(&T)"));
    // No row is current yet. rowChanged switches these four on together when a query has brought
    // books; btnAdd stays on because adding needs no row.
    for (QPushButton* b : {btnEdit, btnDel, BtnSave, BtnTSDY}) b->setEnabled(false);

    auto* g = new QGridLayout;
    // Each field takes two columns of the layout, label and widget: place(1, 2, ...) puts the
    // label in column 4 and the widget in column 5. That is why the two buttons start at column 6.
    const auto place = [&](int row, int col, const char* label, QWidget* w) {
        g->addWidget(new QLabel(QString::fromUtf8(label), this), row, col * 2);
        g->addWidget(w, row, col * 2 + 1);
    };
    place(0, 0, "票据类别", edPJLXMC);
    place(0, 1, "领用人", edPJSYR0);
    place(0, 2, "保管员", edCZY000);
    place(1, 0, "状态", edPJZT00);
    place(1, 1, "发放日期", edFromDate);
    place(1, 2, "至", edToDate);
    g->addWidget(BitBtn1, 0, 6);
    g->addWidget(BitBtn2, 1, 6);
    auto* actions = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnEdit, btnDel, ckShowSY, BtnSave, BtnTSDY}) actions->addWidget(w);
    actions->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("查询(&S)"), this));
    v->addLayout(g);
    v->addWidget(new QLabel(QStringLiteral("领用情况列表:"), this));
    v->addWidget(DBGrid1, 2);
    v->addLayout(actions);
    v->addWidget(DBGrid2, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        QueryBooks();
        DBGrid1->setFocus();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
    connect(edPJLXMC, &QComboBox::currentTextChanged, this, [this] {
        if (shown_) QueryBooks();
    });
    connect(edPJZT00, &QComboBox::currentTextChanged, this, [this] {
        if (shown_) QueryBooks();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMZSF_PJGL00::AddBook);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmMZSF_PJGL00::EditBook);
    connect(btnDel, &QPushButton::clicked, this, &TfrmMZSF_PJGL00::DeleteBook);
    connect(BtnSave, &QPushButton::clicked, this, &TfrmMZSF_PJGL00::ToggleBookInUse);
    connect(BtnTSDY, &QPushButton::clicked, this, &TfrmMZSF_PJGL00::PrintBooks);
    connect(ckShowSY, &QCheckBox::toggled, DBGrid2, &QWidget::setVisible);
    OnCurrentRow(DBGrid1, qryBooks, this, [this] { rowChanged(); });
}

// The work for the first show is done here and not in the constructor, as it reads the receipt
// types from outside the window. Later shows skip it, so the inputs keep what the user left in
// them.
void TfrmMZSF_PJGL00::showEvent(QShowEvent* e) {
    if (!shown_) {
        edPJSYR0->TakeOperatorDefaults(30);
        edCZY000->TakeOperatorDefaults(30);
        // The text is saved and put back around the refill, so a type set before the first show
        // survives clear(). Signals are blocked meanwhile, which spares listeners the passing
        // values of the refill.
        const QString typed = edPJLXMC->currentText();
        edPJLXMC->blockSignals(true);
        edPJLXMC->clear();
        // The blank first item lets the user take the type out of the filter again.
        edPJLXMC->addItem(QString());
        for (const auto& t : ReceiptBooks::TypesOf({0, 1, 2, 5, 7})) edPJLXMC->addItem(t.name, t.code);
        edPJLXMC->setCurrentText(typed);
        edPJLXMC->blockSignals(false);
        shown_ = true;
    }
    TfrmOperateModel::showEvent(e);
}

// The base class sees the key first and may already have used it up. Here only Enter matters: in
// the grid it leads back to the type box, in the type, holder or keeper field it queries if the
// field has text, and otherwise it just moves on. Setting key to 0 marks it as handled.
void TfrmMZSF_PJGL00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    if (!IsEnterKey(key)) return;
    QWidget* w = qobject_cast<QWidget*>(sender);
    if (w == DBGrid1 || IsWithinForm(DBGrid1, sender)) {
        edPJLXMC->setFocus();
        key = 0;
        return;
    }
    const bool queries = w == edPJLXMC || IsWithinForm(edPJLXMC, sender) || w == edPJSYR0 || w == edCZY000;
    if (queries) {
        // The condition looks at the field where Enter was pressed, not at the whole filter. Enter
        // in an empty holder field moves on without a query even when a type is chosen.
        const QString text = w == edPJSYR0 ? edPJSYR0->text() : w == edCZY000 ? edCZY000->text() : edPJLXMC->currentText();
        if (!text.trimmed().isEmpty()) QueryBooks();
    }
    EnterToNextControl(key);
}

// Type, holder, keeper and state go out as the texts shown, not as codes or employee numbers, so a
// renamed item in edPJZT00 would change what ReceiptStock receives.
ReceiptStock::BookFilter TfrmMZSF_PJGL00::Filter() const {
    ReceiptStock::BookFilter f;
    f.type = edPJLXMC->currentText();
    f.holder = edPJSYR0->text();
    f.keeper = edCZY000->text();
    f.state = edPJZT00->currentText();
    f.from = edFromDate->date();
    f.to = edToDate->date();
    return f;
}

// Callers that have just changed a book pass afterWrite as true, and it is handed on to OpenList.
// A database error is shown and the method carries on, so the buttons still get set from whatever
// state the query is in.
void TfrmMZSF_PJGL00::QueryBooks(bool afterWrite) {
    ReceiptStock::PrepareBookQuery(*qryBooks, Filter());
    try {
        ReceiptStock::OpenList(*qryBooks, afterWrite);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询票据领用情况失败!"), e.message());
    }
    if (!qryBooks->IsEmpty()) DBGrid1->SetCurrentCell(0, 1);
    // Called directly as well as through the signals, because an empty result or a failed open
    // need not move the current row, and the buttons would then keep their old state.
    rowChanged();
}

QString TfrmMZSF_PJGL00::field(const char* name) const { return Cell(qryBooks, DBGrid1->Row(), name); }

// A book in use (SYBZ00 is "Y") keeps the normal colour. For the rest the stop date decides:
// SYBZ00 "N" with a blank PJTZRQ gives blue, and the same book with a stop date gives red.
QColor TfrmMZSF_PJGL00::RowColour(int record) const {
    if (Cell(qryBooks, record, "SYBZ00") == u"Y" || record < 0 || record >= qryBooks->RecordCount()) return {};
    return Cell(qryBooks, record, "PJTZRQ").trimmed().isEmpty() ? QColor(Qt::blue) : QColor(Qt::red);
}

// Brings the buttons, the caption of BtnSave and the list of uses in line with the current book.
// It opens only qryUse, never qryBooks, and so does not set off the signals that call it.
void TfrmMZSF_PJGL00::rowChanged() {
    const bool rows = qryBooks->Active() && !qryBooks->IsEmpty() && DBGrid1->Row() >= 0;
    for (QPushButton* b : {btnEdit, btnDel, BtnSave, BtnTSDY}) b->setEnabled(rows);
    if (!rows) {
        // Closing the second query keeps the uses of an earlier book from standing under an empty
        // list.
        qryUse->Close();
        BtnSave->setText(QStringLiteral("修改(&S)"));
        return;
    }
    // The caption names the action, not the state, and uses the same test as ToggleBookInUse:
    // everything but "Y", a blank included, offers to start the book.
    BtnSave->setText(field("SYBZ00") != u"Y" ? QStringLiteral("启用(&F)") : QStringLiteral("停用(&F)"));
    // The uses are read only while the box is ticked, so walking through the books costs no extra
    // query per row otherwise.
    if (!ckShowSY->isChecked()) return;
    ReceiptStock::PrepareBookUseQuery(*qryUse, field("PJLYID").toLongLong());
    try {
        ReceiptStock::OpenList(*qryUse);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询票据使用情况失败!"), e.message());
    }
}

// One dialog serves all three actions, told apart by the Chinese mode word. For changing and
// deleting it is filled from the current row before it runs; for adding it starts without any of
// these values.
void TfrmMZSF_PJGL00::openDialog(const QString& mode) {
    auto* d = new TfrmZYSF_PJGL00_Edit00(this);
    d->SetMode(mode);
    if (mode != u"添加") {
        const qint64 book = field("PJLYID").toLongLong();
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // YYID00 is text in xt_yyxx00 but is compared with a number. The pattern admits one to
        // nine digits, which fit an integer, as 999999999 is below 2147483647; a code with letters
        // joins nothing.
        q.SetSql(QStringLiteral("select y.YYID00, y.YYQC00 from xt_yyxx00 y join BM_PJLYQK k on y.YYID00 ~ '^[0-9]{1,9}$' and y.YYID00::integer = k.YYID00"
                                " where k.PJLYID = :id"));
        q.Bind(QStringLiteral("id"), book);
        q.Open();
        d->Edt_YYID00->setText(q.FieldByName(QStringLiteral("YYID00")).AsString());
        d->edPJSSFY->setText(q.FieldByName(QStringLiteral("YYQC00")).AsString());
        // qryGeneral is shared through the data module, so it is closed as soon as the two values
        // are copied.
        q.Close();
        // BookId and HolderId carry the keys of the row; the edits below hold only texts for the
        // user.
        d->BookId = book;
        d->HolderId = field("PJSYR0").toLongLong();
        d->edPJLXMC->setCurrentText(field("PJLXMC"));
        d->edPJQZMC->setText(field("PJQZMC"));
        d->edPJQSH0->setText(field("PJQSH0"));
        d->edPJZZH0->setText(field("PJZZH0"));
        d->edPJDQH0->setText(field("PJDQH0"));
        // The name of the holder (SYRXM0) goes into edPJSYR0, and the number (PJSYR0) into
        // edZWXM00 on the next line. The edit names suggest the opposite, so take care not to swap
        // them.
        d->edPJSYR0->setText(field("SYRXM0"));
        d->edZWXM00->setText(field("PJSYR0"));
        if (mode == u"删除") d->edPJSSFY->setEnabled(false);
    }
    // A cancelled dialog leaves the list and its current row untouched.
    if (RunModalAndDelete(d) != QDialog::Accepted) return;
    QueryBooks(true);
    // QueryBooks has just put the cursor on the first row. After an add it goes to the last record
    // instead, with 12 books to row 11, by position and not by a search for the new book.
    if (mode == u"添加" && !qryBooks->IsEmpty()) DBGrid1->SetCurrentCell(qryBooks->RecordCount() - 1, 1);
}

void TfrmMZSF_PJGL00::AddBook() { openDialog(QStringLiteral("添加")); }

void TfrmMZSF_PJGL00::EditBook() {
    if (DBGrid1->Row() < 0) return;
    // A stop date closes a book to changes for good as far as this window goes, and DeleteBook
    // applies the same test. The button stays enabled, so the user gets the reason and not just a
    // grey button.
    if (!field("PJTZRQ").trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该票据已停止使用,不能进行修改操作!"), IconInformation);
        return;
    }
    openDialog(QStringLiteral("修改"));
}

void TfrmMZSF_PJGL00::DeleteBook() {
    if (DBGrid1->Row() < 0) return;
    if (!field("PJTZRQ").trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该票据已停止使用,不能进行删除操作!"), IconInformation);
        return;
    }
    openDialog(QStringLiteral("删除"));
}

// Flips the use mark of the current book after a question. Both the question and the target come
// from the grid row, which may be out of date, so the answer of ReceiptStock decides.
void TfrmMZSF_PJGL00::ToggleBookInUse() {
    const int row = DBGrid1->Row();
    if (row < 0) return;
    const QString target = field("SYBZ00") != u"Y" ? QStringLiteral("Y") : QStringLiteral("N");
    const QString question = target == u"N"
                                 ? QStringLiteral("确定要停用该票据类别对应的票据号吗? 若停用,该收费员将无法使用该票据!")
                                 : QStringLiteral("确定要启用该票据类别对应的票据号吗? ");
    if (!AskYesNo(question, QStringLiteral("操作确认"))) return;
    // Taken before the write, because field() reads the current row and QueryBooks moves that to
    // the first one.
    const qint64 book = field("PJLYID").toLongLong();
    // the checks are the server's, under the book's lock
    const ReceiptStock::Outcome o = ReceiptStock::ToggleBookInUse(book, target);
    // A refusal comes with a text meant for the user and is shown as it is. A failure carries the
    // text of the error, which goes into the detail of a general message.
    if (o.kind == ReceiptStock::Outcome::Refused) {
        ShowCaptionedBox(QStringLiteral("非法操作"), o.text, IconWarning);
        return;
    }
    if (o.kind == ReceiptStock::Outcome::Failed) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), o.text);
        return;
    }
    QueryBooks(true);
    // Goes back to the same book after the reload. If the new state no longer fits the filter, the
    // book is not found and the cursor stays on the first row.
    for (int r = 0; r < qryBooks->RecordCount(); ++r)
        if (Cell(qryBooks, r, "PJLYID").toLongLong() == book) DBGrid1->SetCurrentCell(r, 1);
}

void TfrmMZSF_PJGL00::PrintBooks() {
    // Nothing is printed for an empty list. The window title doubles as the heading, after the
    // short name of the hospital, so changing the title changes the printout too.
    if (qryBooks->IsEmpty()) return;
    PrintGrid(DBGrid1, LoginSession.HospitalShortName + windowTitle(),
              QStringLiteral("发放日期") + QStringLiteral(":") + Ymd(edFromDate->date()) + QStringLiteral(" 至 ") + Ymd(edToDate->date()),
              QString(),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  Ymd(AppClock::now().date()));
}

// =============================================================================================
// 门诊票据使用稽核

namespace {
// The order is relied on elsewhere: BuildPrint fills its footers by position, and fillFooter
// aligns to the right from column 7 on, where the amounts start. Columns added before DZQBJE need
// both places adjusted.
const BookColumn kAuditColumns[] = {
    {"PLMC00", "票据类别", 80}, {"PJH000", "票据号", 90},       {"PJXH00", "票据序号", 80},   {"DYRQ00", "打印日期", 70},
    {"DYSJ00", "打印时间", 64}, {"CZYXM0", "操作员", 64},       {"XM0000", "病人姓名", 70},   {"XJJE00", "现金金额", 74},
    {"ZZJE00", "转账金额", 74}, {"YHKJE0", "银行卡金额", 74},   {"DZQBJE", "电子钱包", 70},   {"PJZTMC", "状态", 44},
    {"SFDY00", "是否打印", 56}, {"SFBD00", "是否补打", 56},     {"HSRQ00", "回收日期", 70},   {"HSCZXM", "回收操作员", 70}};
// The columns of the grid used for printing. The label, count and amount columns stand where they
// do in kAuditColumns, up to YHKJE0 at position 9, so one set of footers fits both; there is no
// e-wallet column here.
const BookColumn kPrintColumns[] = {
    {"PLMC00", "票据类别", 80}, {"PJLSH0", "票据号", 90},     {"PJXH00", "票据序号", 80}, {"DYRQ00", "打印日期", 70},
    {"DYSJ00", "打印时间", 64}, {"CZYXM0", "操作员", 64},     {"XM0000", "病人姓名", 70}, {"XJJE00", "现金金额", 74},
    {"ZZJE00", "转账金额", 74}, {"YHKJE0", "银行卡金额", 74}, {"PJZT00", "状态", 44},     {"SFDY00", "是否打印", 56}};
// A key to the colours under the list. It is only text, so a change in TextColour has to be made
// here by hand as well.
const struct {
    const char* text;
    Qt::GlobalColor colour;
} kLegend[] = {{"有效的票据", Qt::black},   {"已作废的票据", Qt::red}, {"拆分后的票据", Qt::blue},        {"合并后的票据", Qt::darkCyan},
               {"虚拟的票据", Qt::gray},    {"未打印就作废的票据", Qt::magenta}, {"冲销的票据", Qt::darkGreen}};
}  // namespace

// Builds the audit window with two grids over two queries: DBGridEh1 is what the user sees, and
// DBGridEh3 stays hidden and serves only as a source for BuildPrint.
TfrmMZSF_PJ0000_JH0000::TfrmMZSF_PJ0000_JH0000(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_PJ0000_JH0000"));
    setWindowTitle(QStringLiteral("门诊票据使用稽核"));
    setKeyPreview(true);
    edFromDate = DateEdit(this, "edFromDate");
    edToDate = DateEdit(this, "edToDate");
    edFromTime = TimeEdit(this, "edFromTime", QTime(0, 0, 1));
    edToTime = TimeEdit(this, "edToTime", QTime(23, 59, 59));
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    edCZY000 = Named(new TInputEditBDE(this), "edCZY000");
    edCZY000->setQueryOption(StaffLookup(QStringLiteral("VW_SF_SFY000")));
    edGHH000 = Named(new QLineEdit(this), "edGHH000");
    edBRBLH0 = Named(new QLineEdit(this), "edBRBLH0");
    edICKH00 = Named(new QLineEdit(this), "edICKH00");
    BtnReadK = Btn(this, "BtnReadK", QStringLiteral("读卡"));
    edYYJC00 = Named(new QComboBox(this), "edYYJC00");
    CBPJZT = Named(new QComboBox(this), "CBPJZT");
    CBPJZT->addItem(QString(), QString());
    CBPJZT->addItem(QStringLiteral("有效的票据"), QStringLiteral("0"));
    CBPJZT->addItem(QStringLiteral("作废的票据"), QStringLiteral("1"));
    CBPJZT->addItem(QStringLiteral("合并的票据"), QStringLiteral("2"));
    CBPJZT->addItem(QStringLiteral("拆分的票据"), QStringLiteral("3"));
    // This item carries a word in place of a state code. In the list the dark green that the
    // legend gives to these receipts is drawn for states 2 and 3 with a negative cash amount.
    CBPJZT->addItem(QStringLiteral("冲销的票据"), QStringLiteral("冲销"));
    BtnQuery = Btn(this, "BtnQuery", QStringLiteral("查询(&U)"));
    BitBtn1 = Btn(this, "BitBtn1", QStringLiteral("退出(&X)"));

    qryUse = new TGridQuery(this);
    DBGridEh1 = Named(new TDBGridEh(this), "DBGridEh1");
    for (const BookColumn& c : kAuditColumns) DBGridEh1->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    DBGridEh1->SetDataSet(qryUse);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setItemDelegate(new ColouredRows(DBGridEh1, [this](int r) { return TextColour(r); }, [this](int r) { return BackColour(r); }));
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    qryPrint = new TGridQuery(this);
    DBGridEh3 = Named(new TDBGridEh(this), "DBGridEh3");
    for (const BookColumn& c : kPrintColumns) DBGridEh3->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    DBGridEh3->SetDataSet(qryPrint);
    DBGridEh3->setVisible(false);
    filter = new TDbGridEhFilter(this);
    filter->setDbGridEh(DBGridEh1);

    // The totals stand in a separate table below the grid, not in a row of it. They therefore stay
    // in view while the list scrolls, at the price that syncFooter has to copy widths, hidden
    // columns and scroll position.
    footer = MakeFooterRow(this, DBGridEh1->ColumnCount());
    footer->setVerticalHeaderLabels({QString()});

    BtnTSDY = Btn(this, "BtnTSDY", QStringLiteral("特殊打印(&T)"));
    BtnPrint = Btn(this, "BtnPrint", QStringLiteral("打印(&P)"));
    btnDetail = Btn(this, "btnDetail", QStringLiteral("详细信息(&R)"));
    btnQDMX = Btn(this, "btnQDMX", QStringLiteral("清单明细(&Q)"));
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    actSettlement = PopupMenu1->addAction(QStringLiteral("显示结账详细信息..."));
    actFeeList = PopupMenu1->addAction(QStringLiteral("显示清单明细信息..."));
    actFilter = PopupMenu1->addAction(QStringLiteral("过滤..."));
    actRefresh = PopupMenu1->addAction(QStringLiteral("刷新..."));
    actAudit = PopupMenu1->addAction(QStringLiteral("审核"));
    actUnaudit = PopupMenu1->addAction(QStringLiteral("取消审核"));

    auto* g = new QGridLayout;
    // Three layout columns per field here, the third for a second widget such as a time or the
    // card button. Group 2 ends in column 8, so the buttons start at column 9.
    const auto place = [&](int row, int col, const char* label, QWidget* a, QWidget* b = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(label), this), row, col * 3);
        g->addWidget(a, row, col * 3 + 1);
        if (b) g->addWidget(b, row, col * 3 + 2);
    };
    place(0, 0, "使用时间", edFromDate, edFromTime);
    place(0, 1, "至", edToDate, edToTime);
    place(0, 2, "票据类型", edPJLXMC);
    place(1, 0, "操 作 员", edCZY000);
    place(1, 1, "挂号号", edGHH000);
    place(1, 2, "病历号", edBRBLH0);
    place(2, 0, "就诊卡号", edICKH00, BtnReadK);
    place(2, 1, "分院简称", edYYJC00);
    place(2, 2, "票据状态", CBPJZT);
    g->addWidget(BtnQuery, 0, 9);
    g->addWidget(BitBtn1, 1, 9);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("统计结果列表:"), this));
    buttons->addStretch();
    for (QPushButton* b : {BtnTSDY, BtnPrint, btnDetail, btnQDMX}) buttons->addWidget(b);
    auto* legend = new QHBoxLayout;
    for (const auto& l : kLegend) {
        auto* label = new QLabel(QString::fromUtf8(l.text), this);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, l.colour);
        label->setPalette(p);
        legend->addWidget(label);
    }
    legend->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("查询(&S)"), this));
    v->addLayout(g);
    v->addLayout(buttons);
    v->addWidget(DBGridEh1, 1);
    v->addWidget(footer);
    v->addWidget(DBGridEh3);
    v->addLayout(legend);

    connect(BtnQuery, &QPushButton::clicked, this, &TfrmMZSF_PJ0000_JH0000::QueryReceiptUse);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnReadK, &QPushButton::clicked, this, &TfrmMZSF_PJ0000_JH0000::ReadCard);
    connect(edPJLXMC, &QComboBox::currentTextChanged, this, [this] {
        if (shown_) QueryReceiptUse();
    });
    connect(CBPJZT, &QComboBox::currentTextChanged, this, [this] {
        if (shown_) QueryReceiptUse();
    });
    connect(BtnTSDY, &QPushButton::clicked, this, &TfrmMZSF_PJ0000_JH0000::PrintSpecial);
    connect(BtnPrint, &QPushButton::clicked, this, &TfrmMZSF_PJ0000_JH0000::PrintList);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmMZSF_PJ0000_JH0000::ShowReceiptDetail);
    connect(btnQDMX, &QPushButton::clicked, this, &TfrmMZSF_PJ0000_JH0000::ShowFeeList);
    connect(actSettlement, &QAction::triggered, this, &TfrmMZSF_PJ0000_JH0000::ShowSettlement);
    connect(actFeeList, &QAction::triggered, this, &TfrmMZSF_PJ0000_JH0000::ShowFeeList);
    connect(actFilter, &QAction::triggered, this, [this] { filter->AddFilter(); });
    connect(actRefresh, &QAction::triggered, this, [this] { filter->ClearFilter(); });
    connect(actAudit, &QAction::triggered, this, [this] { MarkAudited(true); });
    connect(actUnaudit, &QAction::triggered, this, [this] { MarkAudited(false); });
    // The menu is shared by all rows, so its two audit items are set for the current row just
    // before it opens.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PrepareMenu();
        PopupMenu1->exec(DBGridEh1->viewport()->mapToGlobal(at));
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });
    // Sorting works on the query behind the grid, after which the footer is written again. The
    // sums come from totals_, which a new order does not change.
    connect(DBGridEh1, &TDBGridEh::TitleClick, this, [this] {
        ApplyGridSortToQuery(DBGridEh1, qryUse);
        fillFooter();
    });
    // A resized or hidden column and a horizontal scroll both shift the grid against the footer,
    // so both signals lead to syncFooter.
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFooter(); });
    connect(DBGridEh1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncFooter(); });
    OnCurrentRow(DBGridEh1, qryUse, this, [this] { rowChanged(); });
    updateButtons();
}

// The filter must let go of the grid while the grid still exists. Child widgets are destroyed
// later, in the base class destructor, so this is early enough.
TfrmMZSF_PJ0000_JH0000::~TfrmMZSF_PJ0000_JH0000() { filter->ClearFilter(); }

void TfrmMZSF_PJ0000_JH0000::showEvent(QShowEvent* e) {
    // The first item added to a combo box changes its current text and so fires the handler of
    // edPJLXMC. shown_ becomes true only after all boxes are filled, which keeps the window from
    // querying while it opens.
    if (!shown_) {
        SetupCardEdit(BtnReadK, edICKH00);
        edCZY000->TakeOperatorDefaults(30);
        edPJLXMC->addItem(QStringLiteral("所有票据"));
        // Type 11 is offered here in addition to those of the books window. ShowReceiptDetail has
        // no view for it, so its rows are only listed.
        for (const auto& t : ReceiptBooks::TypesOf({0, 1, 2, 5, 7, 11})) edPJLXMC->addItem(t.name, t.code);
        // Code "0" stands for all branches. It is added before the read, so the box has a usable
        // entry even when the read of the branches fails.
        edYYJC00->addItem(QStringLiteral("全 部"), QStringLiteral("0"));
        try {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("select YYID00, YYJC00 from XT_YYXX00 order by YYID00"));
            q.Open();
            for (; !q.Eof(); q.Next())
                edYYJC00->addItem(q.FieldByName(QStringLiteral("YYJC00")).AsString(), q.FieldByName(QStringLiteral("YYID00")).AsString());
            q.Close();
        } catch (const EDatabaseError& err) {
            ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统读取分院信息失败!"), err.message());
        }
        shown_ = true;
        edICKH00->setFocus();
    }
    TfrmOperateModel::showEvent(e);
}

void TfrmMZSF_PJ0000_JH0000::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    // Down opens the list and is used up, as it would otherwise step to the next type, and each
    // such change starts a query.
    if (key == Qt::Key_Down && IsWithinForm(edPJLXMC, sender)) {
        edPJLXMC->showPopup();
        key = 0;
        return;
    }
    // Every key in the card field goes through ReadPatientCard, and this branch always returns, so
    // Enter here never reaches the focus ring below. The query runs only if a number is left in
    // the field after reading.
    if (sender == edICKH00 && key != 0) {
        // typed or swiped card numbers go through the card reading; a failed read empties the edit
        const bool enter = IsEnterKey(key);
        // The start time is taken at the first key into an empty field; an Enter in an empty field
        // does not count as input.
        if (edICKH00->text().isEmpty() && !enter) CardInputStartTime = AppClock::now();
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
        } catch (const std::exception&) {
            edICKH00->clear();
        }
        if (enter && !edICKH00->text().trimmed().isEmpty()) {
            QueryReceiptUse();
            key = 0;
        }
        return;
    }
    if (!IsEnterKey(key)) return;
    // Enter walks these six fields in a ring, which is not their order on the screen: from
    // edPJLXMC, index 5, (5 + 1) % 6 gives 0 and so edFromDate. Other fields fall through to the
    // general rule.
    const QList<QWidget*> order = {edFromDate, edFromTime, edToDate, edToTime, edCZY000, edPJLXMC};
    for (int i = 0; i < order.size(); ++i)
        if (IsWithinForm(order[i], sender)) {
            order[(i + 1) % order.size()]->setFocus();
            key = 0;
            return;
        }
    EnterToNextControl(key);
}

ReceiptStock::AuditFilter TfrmMZSF_PJ0000_JH0000::Filter() const {
    ReceiptStock::AuditFilter f;
    f.fromDate = edFromDate->date();
    f.toDate = edToDate->date();
    f.fromTime = edFromTime->time();
    f.toTime = edToTime->time();
    f.type = edPJLXMC->currentText();
    f.cashier = edCZY000->text();
    f.regNo = edGHH000->text();
    f.recordNo = edBRBLH0->text();
    f.card = edICKH00->text();
    f.branch = edYYJC00->currentData().toString();
    // The box has no data before it is filled, and an empty branch is sent as "0", the same as the
    // item for all branches.
    if (f.branch.isEmpty()) f.branch = QStringLiteral("0");
    f.state = CBPJZT->currentData().toString();
    f.descending = LoadedParameters.SF_GHDLX0.trimmed() == u"9";
    return f;
}

// Runs two lists and two sums, one pair for the screen and one for the print grid, all from a
// single copy of the filter, so the totals belong to the rows they stand under.
void TfrmMZSF_PJ0000_JH0000::QueryReceiptUse() {
    // The old column filter belongs to the old result. Left on, it would hide rows of the new list
    // without the user having asked for it.
    filter->ClearFilter();
    const ReceiptStock::AuditFilter f = Filter();
    try {
        ReceiptStock::PrepareAuditQuery(*qryUse, f, true);
        ReceiptStock::OpenList(*qryUse);
        totals_ = ReceiptStock::ReadAuditTotals(f);
        ReceiptStock::PrepareAuditQuery(*qryPrint, f, false);
        ReceiptStock::OpenList(*qryPrint);
        printTotals_ = ReceiptStock::ReadAuditTotals(f, false);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询票据使用情况失败!"), e.message());
        // A failure can come after some of the four reads. Both sums go back to zero, so the
        // footer cannot show amounts of an earlier query.
        totals_ = printTotals_ = {};
    }
    // With nothing found the next step is to change the period; with rows it is to move in the
    // list, so the focus goes there.
    if (qryUse->IsEmpty()) edFromDate->setFocus();
    else {
        DBGridEh1->SetCurrentCell(0, 0);
        DBGridEh1->setFocus();
    }
    // The columns must be in line first, since fillFooter writes each total at the index its
    // column has in the grid.
    syncFooter();
    fillFooter();
    updateButtons();
}

QString TfrmMZSF_PJ0000_JH0000::FooterText(const QString& fieldName) const {
    const int col = FindGridColumnIndex(DBGridEh1, fieldName);
    if (col < 0 || !footer->item(0, col)) return {};
    return footer->item(0, col)->text();
}

// Writes the labels and totals into the footer, finding each column by field name, so a missing
// column is passed over. The figures are those of totals_ as read with the list; a filter set
// later on the grid does not change them.
void TfrmMZSF_PJ0000_JH0000::fillFooter() {
    footer->clearContents();
    const auto put = [&](const char* fieldName, const QString& text) {
        const int col = FindGridColumnIndex(DBGridEh1, QLatin1String(fieldName));
        if (col < 0) return;
        auto* item = new QTableWidgetItem(text);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        // In kAuditColumns the amounts start at index 7, while the two labels (0 and 6) and the
        // count (1) lie before it and stay on the left.
        if (col >= 7) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        footer->setItem(0, col, item);
    };
    put("PLMC00", QStringLiteral("票据数:"));
    put("XM0000", QStringLiteral("票面合计:"));
    // Before the first query only the two labels are shown, so that no zeros look like a result.
    if (!qryUse->Active()) return;
    put("PJH000", QString::number(totals_.count));
    put("XJJE00", totals_.cash.toString(2));
    put("DZQBJE", totals_.wallet.toString(2));
    // clearContents has emptied these cells, so hidden columns hold no totals either, and
    // FooterText gives an empty string for them.
    if (!invoiceColumnsHidden_) {
        put("ZZJE00", totals_.transfer.toString(2));
        put("YHKJE0", totals_.card.toString(2));
    }
}

void TfrmMZSF_PJ0000_JH0000::syncFooter() {
    footer->setColumnCount(DBGridEh1->ColumnCount());
    for (int i = 0; i < DBGridEh1->ColumnCount(); ++i) {
        footer->setColumnHidden(i, DBGridEh1->isColumnHidden(i));
        footer->setColumnWidth(i, DBGridEh1->columnWidth(i));
    }
    // The range is copied before the value, because a scroll bar clamps its value to its range.
    // With its own range the footer could stop short of the position of the grid.
    footer->horizontalScrollBar()->setRange(DBGridEh1->horizontalScrollBar()->minimum(), DBGridEh1->horizontalScrollBar()->maximum());
    footer->horizontalScrollBar()->setValue(DBGridEh1->horizontalScrollBar()->value());
    // The row header shifts the first column to the right, so visibility and width have to match
    // for the totals to stand under their columns.
    footer->verticalHeader()->setVisible(DBGridEh1->verticalHeader()->isVisible());
    footer->verticalHeader()->setFixedWidth(DBGridEh1->verticalHeader()->width());
}

// Reads the current row of the screen list; with no row it gives an empty string. The views below
// depend on it and must fetch what they need before QueryReceiptUse moves the cursor.
QString TfrmMZSF_PJ0000_JH0000::Value(const QString& fieldName) const {
    const int row = DBGridEh1->Row();
    if (row < 0 || row >= qryUse->RecordCount()) return {};
    return qryUse->Field(row, qryUse->FieldIndex(fieldName)).AsString();
}

QColor TfrmMZSF_PJ0000_JH0000::TextColour(int record) const {
    if (record < 0 || record >= qryUse->RecordCount()) return {};
    const QString state = Cell(qryUse, record, "PJZT00");
    const Money cash = Money::fromDbText(Cell(qryUse, record, "XJJE00"));
    const Money zero;
    if (state == u"1") {
        if (cash < zero) return Qt::gray;
        return Cell(qryUse, record, "XM0000").trimmed() == u"票据作废" ? QColor(Qt::magenta) : QColor(Qt::red);
    }
    if (state == u"2" || state == u"3") {
        if (cash > zero) return state == u"2" ? QColor(Qt::blue) : QColor(Qt::darkCyan);
        if (cash < zero) return Qt::darkGreen;
    }
    return {};
}

// The background is independent of the text colour: a row with a number in JZDH00 turns cyan, and
// a blank or "0" leaves it plain.
QColor TfrmMZSF_PJ0000_JH0000::BackColour(int record) const {
    const QString settlement = Cell(qryUse, record, "JZDH00");
    return !settlement.isEmpty() && settlement != u"0" ? QColor(Qt::cyan) : QColor();
}

void TfrmMZSF_PJ0000_JH0000::updateButtons() {
    const bool rows = qryUse->Active() && !qryUse->IsEmpty();
    for (QPushButton* b : {BtnTSDY, BtnPrint, btnDetail, btnQDMX}) b->setEnabled(rows);
}

// Adapts the amount titles to the type of the current receipt. With no current row the type is
// empty and the titles stay as they were.
void TfrmMZSF_PJ0000_JH0000::rowChanged() {
    const QString type = Value(QStringLiteral("PLBH00"));
    const auto title = [&](const char* fieldName, const QString& text) {
        const int col = FindGridColumnIndex(DBGridEh1, QLatin1String(fieldName));
        if (col >= 0) DBGridEh1->Columns(col)->SetTitle(text);
    };
    if (type == u"1" || type == u"3") {
        title("XJJE00", QStringLiteral("发票金额"));
        // The flag makes this happen once. Later rows of other types get their titles back but not
        // the hidden columns.
        if (LoadedParameters.SF_FPJHJZYHKPTSFXS.trimmed() == u"N" && !invoiceColumnsHidden_) {
            // hidden until the window closes, as the invoice layout shows only the invoice amount
            invoiceColumnsHidden_ = true;
            for (const char* f : {"ZZJE00", "YHKJE0"}) {
                const int col = FindGridColumnIndex(DBGridEh1, QLatin1String(f));
                if (col >= 0) DBGridEh1->Columns(col)->SetVisible(false);
            }
            // Hiding columns moves the others, so the footer is lined up again and rewritten;
            // fillFooter reads the flag set above and leaves the two totals out.
            syncFooter();
            fillFooter();
        }
    } else if (!type.isEmpty()) {
        title("XJJE00", QStringLiteral("现金金额"));
        title("ZZJE00", QStringLiteral("转帐金额"));
        title("YHKJE0", QStringLiteral("银行卡金额"));
    }
}

void TfrmMZSF_PJ0000_JH0000::ReadCard() {
    QString cardNo;
    // An empty return means that no card was read. The field and the list then stay as they are,
    // and this method adds no message of its own.
    if (ReadCardChecked(QStringLiteral("1"), cardNo).isEmpty()) return;
    edICKH00->setText(cardNo);
    QueryReceiptUse();
}

QString TfrmMZSF_PJ0000_JH0000::period() const {
    return QStringLiteral("统计时间:") + Ymd(edFromDate->date()) + u' ' + edFromTime->time().toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral(" 至 ") + Ymd(edToDate->date()) + u' ' + edToTime->time().toString(QStringLiteral("HH:mm:ss"));
}

void TfrmMZSF_PJ0000_JH0000::PrintSpecial() {
    if (qryUse->IsEmpty()) return;
    PrintGrid(DBGridEh1, LoginSession.HospitalShortName + windowTitle(), period(), QString(),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  Ymd(AppClock::now().date()));
}

// Fills the report form; PrintList hands it to the preview as a callback. SF_PJQKSFDYFS set to "N"
// prints the grid on the screen, any other value the hidden one. Grid, totals and labels must all
// follow this one choice, or the sums would belong to other rows.
void TfrmMZSF_PJ0000_JH0000::BuildPrint(TGridReportHost& form) {
    const bool source = LoadedParameters.SF_PJQKSFDYFS.trimmed() != u"N";
    // the footers print as the server summed them, "-" serials left out, as the screen shows them
    const ReceiptStock::AuditTotals& t = source ? printTotals_ : totals_;
    const auto text = [](const QString& v) { return TColumnFooter{TColumnFooter::fvStaticText, v}; };
    TGridFooters footers;
    footers.SumListActive = true;
    // Footers are matched to columns by position: 0 the label, 1 the count, 2 to 5 empty, 6 the
    // second label, then cash, transfer and card at 7 to 9. The e-wallet total is added at 10 only
    // for the screen grid, as the print grid has no such column.
    footers.Columns = {text(source ? QStringLiteral("数量合计:") : QStringLiteral("票据数:")), text(QString::number(t.count)), {}, {}, {}, {},
                       text(source ? QStringLiteral("合计:") : QStringLiteral("票面合计:")), text(t.cash.toString(2)),
                       text(t.transfer.toString(2)), text(t.card.toString(2))};
    if (!source) footers.Columns.append(text(t.wallet.toString(2)));
    QObject* grid = source ? static_cast<QObject*>(DBGridEh3) : DBGridEh1;
    SetGridFooters(grid, footers);
    QHash<QString, QString> masks;
    // DZQBJE may be named for both grids; only the screen grid has that column.
    for (const char* f : {"XJJE00", "ZZJE00", "YHKJE0", "DZQBJE"}) masks.insert(QLatin1String(f), QStringLiteral("#,##0.00"));
    SetGridPrintMasks(grid, masks);
    ApplyUserPageSettings(form.Report);
    form.SetCaption(QStringLiteral("qrlbHJJE00_L"), QString());
    form.SetCaption(QStringLiteral("qrlbHJJE00_V"), QString());
    form.SetCaption(QStringLiteral("lblYY"), period());
    form.SetCaption(QStringLiteral("lblFHY"), QStringLiteral("操作员:") + edCZY000->text().trimmed());
    // The operator name is appended to this caption, so the item is widened to at least 60; a
    // layout that already gives it more room keeps its width.
    if (ReportItem* i = form.Report.item(QStringLiteral("lblFHY"))) i->rect.setWidth(std::max(i->rect.width(), 60.0));
    const QString title = LoginSession.HospitalShortName + QStringLiteral("门诊收费员缴款稽核统计表");
    PrintGridReportWithFooter(grid, form, form.ColumnHeaderBandName, form.DetailBandName, form.SummaryBandName, form.TitleLabelName,
                              title);
}

void TfrmMZSF_PJ0000_JH0000::PrintList() {
    // The screen list decides whether there is something to print, also when the hidden grid is
    // the one printed; both were loaded with the same filter.
    if (qryUse->IsEmpty()) return;
    try {
        TfrmMZSF_PreviewSFRBB form;
        PreviewGridReportHost(form, [&](TGridReportHost& host) { BuildPrint(host); }, false);
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
    }
}

// "0" in QRBZ00 allows only marking, "1" only taking the mark back. Any other value, also that of
// an empty list, leaves both items as they were at the last opening.
void TfrmMZSF_PJ0000_JH0000::PrepareMenu() {
    const QString mark = Value(QStringLiteral("QRBZ00"));
    if (mark == u"0") {
        actAudit->setEnabled(true);
        actUnaudit->setEnabled(false);
    } else if (mark == u"1") {
        actAudit->setEnabled(false);
        actUnaudit->setEnabled(true);
    }
}

// Sets or takes back the audit mark of the current row. After a refusal the list is left alone,
// with the cursor on the same receipt; after a write it is read again and the receipt is searched
// by its number.
void TfrmMZSF_PJ0000_JH0000::MarkAudited(bool audited) {
    if (DBGridEh1->Row() < 0) return;
    // the grid row is only a hint: the server checks type and state again as it writes
    const ReceiptStock::Outcome o =
        ReceiptStock::MarkHandInSheet(Value(QStringLiteral("PJH000")).toLongLong(), Value(QStringLiteral("PJBH00")), audited);
    if (o.kind == ReceiptStock::Outcome::Refused) {
        ShowCaptionedBox(QStringLiteral("提示"), o.text, IconInformation);
        DBGridEh1->setFocus();
        return;
    }
    if (o.kind == ReceiptStock::Outcome::Failed) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), o.text);
        return;
    }
    // Must be read before the query below, which puts the cursor on the first row.
    const qint64 id = Value(QStringLiteral("PJH000")).toLongLong();
    QueryReceiptUse();
    for (int r = 0; r < qryUse->RecordCount(); ++r)
        if (Cell(qryUse, r, "PJH000").toLongLong() == id) DBGridEh1->SetCurrentCell(r, 0);
}

// ---- the views of a paper -------------------------------------------------------------------

void TfrmMZSF_PJ0000_JH0000::ShowReceiptDetail() {
    if (DBGridEh1->Row() < 0) return;
    // The type code picks the view: 0 the registration slip, 1 the invoice, 2 and 7 the
    // prepayment, 5 the hand-in sheet. For other types nothing opens. Database errors from any of
    // the views end in the one handler here.
    const QString type = Value(QStringLiteral("PLBH00"));
    try {
        if (type == u"0") PreviewSlipCopy(Value(QStringLiteral("PJH000")).toLongLong());
        else if (type == u"1") previewInvoice();
        else if (type == u"2" || type == u"7") previewPrepay();
        else if (type == u"5") previewHandIn();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统读取票据信息失败!"), e.message());
    }
}

// Rebuilds the registration slip from the registration record and shows it with a serial marked as
// an audit copy: 0012345 becomes [稽核]0012345.
void TfrmMZSF_PJ0000_JH0000::PreviewSlipCopy(qint64 receiptId) {
    const QString serial = QStringLiteral("[稽核]") + Value(QStringLiteral("PJXH00")).trimmed();
    const QString old = Value(QStringLiteral("OLDPJH")).trimmed();
    // A voided slip is looked up by the registration number kept in OLDPJH alone. Otherwise both
    // the receipt number and the registration number must match. If several records fit, the
    // highest GHID00 wins.
    const bool byOld = Value(QStringLiteral("PJZT00")) == u"1" && !old.isEmpty();
    QVariantMap reg;
    dm().RunReport([&](DbQuery& q) {
        if (byOld) {
            q.SetSql(QStringLiteral("select * from VW_SF_BRGH00 where trim(GHH000) = :g order by GHID00 desc limit 1"));
            q.Bind(QStringLiteral("g"), old);
        } else {
            q.SetSql(QStringLiteral("select * from VW_SF_BRGH00 where pjh000 = :p and trim(GHH000) = :g order by GHID00 desc limit 1"));
            q.Bind(QStringLiteral("p"), receiptId);
            q.Bind(QStringLiteral("g"), Value(QStringLiteral("GHH000")).trimmed());
        }
        q.Open();
        // The row is copied into a map by field name, so its values can be read after RunReport
        // has returned. An empty map then means that no registration was found.
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) reg.insert(q.FieldName(i), q.Field(i).AsString());
    });
    if (reg.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统未查找该挂号单对应的挂号信息,票据显示失败!"), IconInformation);
        return;
    }
    const auto r = [&](const char* f) { return reg.value(QString::fromLatin1(f)).toString().trimmed(); };
    // the copy stays marked as the audit's, whatever the invoice kind
    TRegistrationSlipFields& s = RegistrationSlipFields;
    // The slip fields are a global shared with the printing code. Resetting them first keeps a
    // value of an earlier slip from showing up in a field that is not set below.
    s = TRegistrationSlipFields();
    s.SlipSerial = serial;
    s.RegistrationNo = r("GHH000");
    s.RecordNo = r("BRBLH0");
    s.PatientName = r("XM0000");
    s.PatientSex = r("XB0000");
    s.BirthDate = FormatChineseDate(r("CSRQ00"));
    s.RegistrationClass = r("GHLBMC");
    s.ClinicName = r("GHKSMC");
    s.DoctorName = r("JZYSXM");
    s.VisitDate = FormatChineseDate(r("GHRQ00"));
    try {
        s.QueueTime = GetQueueSlotText(r("GHH000"));
    } catch (const EDatabaseError&) {
        s.QueueTime.clear();  // a slip without its slot still shows
    }
    s.OperatorText = r("GHYXM0");
    s.InsuranceFlag = r("YBGHH0");
    // the paper amount: a slip paid by card or e-wallet shows what it was worth
    const Money amount = Money::fromDbText(Value(QStringLiteral("PJJE00")));
    const Money selfPaid = Money::fromDbText(r("ZFGHF0"));
    s.FeeText = amount.toString(2) + QStringLiteral("元");
    s.AmountText = s.FeeText;
    s.FeeList.clear();
    s.RegistrationFee = selfPaid.toString(2);
    s.ConsultationFee = (Money::fromDbText(Value(QStringLiteral("XJJE00"))) - selfPaid).toString(2);
    PreviewRegistrationSlip();
}

// Merged and split invoices are refused first. After that there are two ways: the provincial form
// when both settings ask for it, and the ordinary invoice preview for everything else. The second
// way treats a voided invoice apart, since its settlement is found differently.
void TfrmMZSF_PJ0000_JH0000::previewInvoice() {
    const QString state = Value(QStringLiteral("PJZT00"));
    if (state == u"2" || state == u"3") {
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         state == u"2" ? QStringLiteral("该发票被合并，系统不显示其详细信息!")
                                       : QStringLiteral("该发票是拆分的发票，系统不显示其详细信息!"),
                         IconInformation);
        DBGridEh1->setFocus();
        return;
    }
    const TLoadedParameters& P = LoadedParameters;
    const QString serial = Value(QStringLiteral("PJXH00")).trimmed();
    const QString id = Value(QStringLiteral("PJH000")).trimmed();
    if (P.SF_FPLXBZ0 == u"2" && P.SF_SFQYXFP_GZ == u"Y") {
        const QString text = (state == u"1" ? QStringLiteral("(作废)") : QStringLiteral("(稽核)")) + serial;
        qint64 settlement = 0;
        Money total;
        dm().RunReport([&](DbQuery& q) {
            // Takes the lowest JZDH00 that has CXJZDH 0 or JZLX00 '2', so a receipt with several
            // settlement rows always leads to the same one. The search goes by FZPJH0 here, while
            // the other way below goes by PJH000.
            q.SetSql(QStringLiteral("select JZDH00, HJJE00 from sf_jzb000 where PJH000 = :p and (CXJZDH = 0 or JZLX00 = '2')"
                                    " order by JZDH00 limit 1"));
            q.Bind(QStringLiteral("p"), Value(QStringLiteral("FZPJH0")).toLongLong());
            q.Open();
            settlement = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
            total = Money::fromDbText(q.FieldByName(QStringLiteral("HJJE00")).AsString());
        });
        if (total < Money()) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("发票的总金额为负数，系统不显示其详细信息!"), IconInformation);
            return;
        }
        SplitOrPrintProvincialInvoice(QString::number(settlement), id, Value(QStringLiteral("BRID00")), text, QStringLiteral("M"),
                                      QStringLiteral("N"));
        return;
    }
    // These globals are read by the preview code and not passed as arguments, so they have to be
    // set before PreviewInvoicesOfSettlement. The balance text is emptied so that none is left
    // from an earlier invoice.
    SplitWindowMode = QStringLiteral("3");
    CurrentInvoiceId = id.toLongLong();
    InsuranceAccountBalanceText.clear();
    if (state != u"1") {
        qint64 settlement = 0;
        QString kind;
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select JZDH00, JFLBMC from sf_jzb000 where PJH000 = :p and (CXJZDH = 0 or JZLX00 = '2')"
                                    " order by JZDH00 limit 1"));
            q.Bind(QStringLiteral("p"), id.toLongLong());
            q.Open();
            settlement = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
            kind = q.FieldByName(QStringLiteral("JFLBMC")).AsString();
        });
        // The audit mark depends on the settings. With SF_FPLXBZ0 "2" the text is always (稽核)NO:
        // and the serial; otherwise the mark appears only when SF_PJJHPJSFYZSFPQF is "Y", and
        // plain NO: is used without it.
        const QString mark = P.SF_PJJHPJSFYZSFPQF == u"Y" ? QStringLiteral("(稽核)") : QString();
        const QString text = P.SF_FPLXBZ0 == u"2" ? QStringLiteral("(稽核)NO:") + serial : mark + QStringLiteral("NO:") + serial;
        PreviewInvoicesOfSettlement(text, kind, QStringLiteral("2"), id, settlement);
        return;
    }
    bool ok = false;
    // For a voided invoice the settlement number is taken from OLDPJH and not searched in
    // sf_jzb000. Text that is blank or no number fails the conversion and ends in the message.
    const qint64 settlement = Value(QStringLiteral("OLDPJH")).trimmed().toLongLong(&ok);
    if (!ok) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("查看发票信息失败!原因:发票对应的结算单号已无效!"), IconInformation);
        return;
    }
    PreviewInvoicesOfSettlement(QStringLiteral("(作废)NO:") + serial, QString(), QStringLiteral("2"), id, settlement);
}

// Shows a prepayment receipt again. The amounts and the name come from the grid row, while the
// cheque data, account balance and record number come from the first payment record of the
// receipt.
void TfrmMZSF_PJ0000_JH0000::previewPrepay() {
    const qint64 id = Value(QStringLiteral("PJH000")).toLongLong();
    QVariantMap pay;
    dm().RunReport([&](DbQuery& q) {
        // the group head's payment record with the patient's account and record number
        q.SetSql(QStringLiteral("select m.DJH000, m.ZPDWMC, m.ZPKHYH, m.ZPH000, a.ZYE000, b.BRBLH0 from SF_BRJFB0 m"
                                " left join SF_BRZHXX a on a.BRID00 = m.BRID00 left join BM_BRXXB0 b on b.BRID00 = m.BRID00"
                                " where kv_pjh_id(m.PJH000::text) = :p order by m.DJH000, m.XH0000 limit 1"));
        q.Bind(QStringLiteral("p"), id);
        q.Open();
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) pay.insert(q.FieldName(i), q.Field(i).AsString());
    });
    if (pay.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该票据已作废,系统不再显示其详细信息!"), IconInformation);
        return;
    }
    const QString mark = QStringLiteral("补打") + Value(QStringLiteral("PJXH00")).trimmed();
    const struct {
        const char* field;
        const char* method;
    } parts[] = {{"XJJE00", "现金"}, {"ZZJE00", "转账"}, {"YHKJE0", "银行卡"}, {"DZQBJE", "电子钱包"}};
    // One receipt is shown per way of paying. A payment of 100.00 in cash and 50.00 by bank card
    // gives two previews, each with its own amount; a part of -20.00 goes to the refund form.
    for (const auto& part : parts) {
        const Money amount = Money::fromDbText(Value(QLatin1String(part.field)));
        if (amount == Money()) continue;
        TPrepayReceiptTexts t;
        t.Method = QString::fromUtf8(part.method);
        t.PatientName = Value(QStringLiteral("XM0000")).trimmed();
        t.RecordNo = pay.value(QStringLiteral("BRBLH0")).toString().trimmed();
        t.Amount = amount.toString(2);
        t.PayingUnit = pay.value(QStringLiteral("ZPDWMC")).toString();
        t.Bank = pay.value(QStringLiteral("ZPKHYH")).toString();
        t.ChequeNo = pay.value(QStringLiteral("ZPH000")).toString();
        t.MovementNo = pay.value(QStringLiteral("DJH000")).toString();
        t.ReceiptNo = mark;
        t.BalanceAfter = pay.value(QStringLiteral("ZYE000")).toString();
        t.CardDeposit = QStringLiteral("0");
        // an audit copy is always looked at first, never printed on the way
        if (amount > Money()) PreviewPrepayReceipt(t);
        else PreviewPrepayRefundReceipt(t);
    }
}

void TfrmMZSF_PJ0000_JH0000::previewHandIn() {
    QString sheet;
    dm().RunReport([&](DbQuery& q) {
        // A row without a receipt number is bound as 0, and sheets not yet given a receipt may
        // also hold 0. The second condition keeps the two from being matched.
        q.SetSql(QStringLiteral("select JKDH00 from bm_jkb000 where PJH000 = :p and PJH000 <> 0 order by JKDH00 limit 1"));
        q.Bind(QStringLiteral("p"), Value(QStringLiteral("PJH000")).toLongLong());
        q.Open();
        sheet = q.FieldByName(QStringLiteral("JKDH00")).AsString();
    });
    if (sheet.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该票据已作废,系统不再显示其详细信息!"), IconInformation);
        return;
    }
    PreviewHandInReport(sheet, QStringLiteral("补打   ") + Value(QStringLiteral("PJXH00")).trimmed());
}

// Opens the settlement behind an invoice in a window of its own. A receipt that is not voided is
// looked up in sf_jzb000, a voided one takes its number from OLDPJH, as previewInvoice does.
void TfrmMZSF_PJ0000_JH0000::ShowSettlement() {
    if (DBGridEh1->Row() < 0) return;
    if (Value(QStringLiteral("PLBH00")) != u"1") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所选择的票据不是门诊发票,请选择门诊发票类型后再进行本操作!"), IconInformation);
        return;
    }
    qint64 settlement = 0;
    if (Value(QStringLiteral("PJZT00")) != u"1") {
        dm().RunReport([&](DbQuery& q) {
            q.SetSql(QStringLiteral("select JZDH00 from sf_jzb000 where PJH000 = :p and (CXJZDH = 0 or JZLX00 = '2')"
                                    " order by JZDH00 limit 1"));
            q.Bind(QStringLiteral("p"), Value(QStringLiteral("PJH000")).toLongLong());
            q.Open();
            settlement = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
        });
        // The search found no settlement and left the number at 0, which is taken as a sign that
        // the invoice no longer stands.
        if (settlement == 0) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该票据已作废,系统不再显示其详细信息!"), IconInformation);
            return;
        }
    } else {
        bool ok = false;
        settlement = Value(QStringLiteral("OLDPJH")).trimmed().toLongLong(&ok);
        if (!ok) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("查看发票信息失败!原因:发票对应的结算单号已无效!"), IconInformation);
            return;
        }
    }
    auto* w = new TfrmZYSF_SHOW00_JZXX00(this);
    // The window is not modal and this method keeps no pointer to it, so it has to delete itself
    // on closing. Qt::Window makes it a separate window although it has a parent.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    if (!w->LoadSettlement(settlement)) {
        // The window has not been shown yet, but close() still triggers the deletion set up above.
        w->close();
        return;
    }
    w->show();
}

void TfrmMZSF_PJ0000_JH0000::ShowFeeList() {
    if (DBGridEh1->Row() < 0) return;
    if (Value(QStringLiteral("PLBH00")) != u"1") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所选择的票据不是门诊发票,请选择门诊发票类型后再进行本操作!"), IconInformation);
        return;
    }
    const QString state = Value(QStringLiteral("PJZT00"));
    // The three refusals differ only in their text. A state other than 1, 2 or 3 gives an empty
    // string, which means that the list may be shown.
    const QString refusal = state == u"1"   ? QStringLiteral("该票据已作废，系统不显示其清单明细!")
                            : state == u"2" ? QStringLiteral("该票据为合并的票据，系统不显示其清单明细!")
                            : state == u"3" ? QStringLiteral("该票据为拆分票据，系统不显示其清单明细!")
                                            : QString();
    if (!refusal.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), refusal, IconInformation);
        return;
    }
    qint64 settlement = 0;
    dm().RunReport([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select JZDH00 from sf_jzb000 where PJH000 = :p and (CXJZDH = 0 or JZLX00 = '2') order by JZDH00 limit 1"));
        q.Bind(QStringLiteral("p"), Value(QStringLiteral("FZPJH0")).toLongLong());
        q.Open();
        settlement = q.FieldByName(QStringLiteral("JZDH00")).AsInt64();
    });
    if (settlement == 0) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该票据已作废,系统不再显示其详细信息!"), IconInformation);
        return;
    }
    PreviewFeeList(settlement);
}

// Fills the day list form MzRqd with the fees of a settlement. The rows cover the whole chain of
// settlements, whereas the patient, the date and the amount in the heading come from the current
// grid row, so that row has to stay current until the end.
void TfrmMZSF_PJ0000_JH0000::PreviewFeeList(qint64 settlementNo) {
    const TLoadedParameters& P = LoadedParameters;
    auto p = std::make_unique<TDayListPrint>();
    p->form = DayListFormKind::MzRqd;
    // The form receives the address of p->items, which is filled only further down. The object
    // lives on the heap behind p and must not be replaced in between, or the form would point to
    // old rows.
    p->report = MakeDayListForm(p->form, {nullptr, nullptr, &p->items, {}});
    try {
        ApplyUserPageSettings(*p->report);
    } catch (const std::exception& e) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
        return;
    }
    const QString chain = ReceiptStock::SettlementChain(settlementNo);
    // Both a blank and "0" count as not insured. The self-pay sum, its caption and the column
    // title all hang on this flag.
    const bool insured = !Value(QStringLiteral("SFYBBZ")).trimmed().isEmpty() && Value(QStringLiteral("SFYBBZ")).trimmed() != u"0";
    const QString ratioFilter = P.SF_SFCFFP.trimmed().toUpper() == u"Y" ? QStringLiteral(" and coalesce(m.ZFBL00, 0) <> 0") : QString();
    QString selfPay, first, last;
    dm().RunReport([&](DbQuery& q) {
        // The chain is a text of numbers separated by commas. The database splits it, so "101,102"
        // selects the fees of both settlements while still being bound as one parameter.
        const QString inChain = QStringLiteral(" m.JZDH00 = any(string_to_array(:chain, ',')::numeric[])");
        p->items = ReadReportRows(q, QStringLiteral("select m.* from VW_SF_RQDMX8 m where") + inChain, {{QStringLiteral("chain"), chain}});
        if (insured) {
            // Each fee counts with its own share: 100.00 at 0.2 and 50.00 at 0 give 20.00.
            // coalesce turns the null sum of an empty set into 0.
            q.SetSql(QStringLiteral("select coalesce(sum(m.HJJE00 * m.ZFBL00), 0) from VW_SF_RQDMX1 m where") + inChain + ratioFilter);
            q.Bind(QStringLiteral("chain"), chain);
            q.Open();
            selfPay = q.Field(0).AsString();
            q.Close();
        }
        // the fee period of the settlement itself, not of the chain
        q.SetSql(QStringLiteral("select min(f.CZRQ00), max(f.CZRQ00) from SF_BRFY00 f where f.JZDH00 = :j"));
        q.Bind(QStringLiteral("j"), settlementNo);
        q.Open();
        // min and max over no rows are null, which arrives as an empty text; the fee days are then
        // left off the line with the serial.
        first = q.Field(0).AsString().trimmed();
        last = q.Field(1).AsString().trimmed();
    });
    ReportForm& f = *p->report;
    // Items the form does not have are passed over, so a layout may leave some of them out.
    const auto put = [&](const char* name, const QString& text) {
        if (ReportItem* i = f.item(QString::fromLatin1(name))) i->text = text;
    };
    const QString day = Value(QStringLiteral("DYRQ00")).trimmed();
    // Turns a date written as eight digits, YYYYMMDD, into YYYY.MM.DD by cutting at positions 4
    // and 6; no separators may be in the stored text.
    const auto dotted = [](const QString& d) { return d.mid(0, 4) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 2); };
    put("QRLabel1", LoginSession.HospitalName.trimmed() + QStringLiteral("门诊费用清单"));
    SetDayListDateCaption(f, QStringLiteral("结算日期:"));
    put("qrlbYYMC", LoginSession.HospitalName.trimmed());
    put("qrlbCZYXM", Value(QStringLiteral("CZYXM0")));
    put("qrlbName", Value(QStringLiteral("XM0000")));
    put("qrlbBRXB", Value(QStringLiteral("XB0000")));
    put("qrlbMZH", Value(QStringLiteral("BLH000")).trimmed());
    put("qrlbDate", day.mid(0, 4) + QStringLiteral("年") + day.mid(4, 2) + QStringLiteral("月") + day.mid(6, 2) + QStringLiteral("日"));
    // the paper amount: card and e-wallet parts count as the cash does
    put("qrlbSumAmount", Money::fromDbText(Value(QStringLiteral("PJJE00"))).toString(2) + QStringLiteral(" 元"));
    put("QRLabel8", insured ? QStringLiteral("单价/自付") : QStringLiteral("单价"));
    put("qrlbzfje00", insured ? QStringLiteral("自付金额:") + Money::fromDbText(selfPay).toString(2) + QStringLiteral(" 元") : QString());
    put("lbInfo14_0", QString());  // the period caption: the line carries the receipt and the fee days
    put("qrlbSJD", QStringLiteral("票据序号:") + Value(QStringLiteral("PJXH00")).trimmed() +
                       (first.isEmpty() ? QString() : QStringLiteral("  费用日期：") + dotted(first) + QStringLiteral("--") + dotted(last)));
    OutputDayListPrint(*p);
}

// =============================================================================================
// 票据核销

namespace {
void FillWriteOffTypes(QComboBox* box, bool blankFirst) {
    box->clear();
    // The blank item needs a value of its own: 0 is a real type code, and an item without data
    // would also read as 0. Callers test for -1 or below 0.
    if (blankFirst) box->addItem(QString(), -1);
    for (const auto& t : ReceiptBooks::TypesOf({0, 1, 2, 5, 7})) box->addItem(t.name, t.code);
}
// Typing blocked: only Enter passes.
class TypingBlocked : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Keys that produce no text, such as the arrows, still pass, so a type can be chosen
            // with keyboard or mouse but no letters are taken.
            if (!k->text().isEmpty() && !IsEnterKey(k->key())) return true;
        }
        return QObject::eventFilter(o, e);
    }
};
}  // namespace

// Builds the entry dialog. Whoever opens it must set OperationFlag, BookId and WriteOffId before
// showing it: "0" adds, "1" changes and "2" deletes a write-off.
TFrmMZSF_PJHX00::TFrmMZSF_PJHX00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("FrmMZSF_PJHX00"));
    setWindowTitle(QStringLiteral("票据核销"));
    setKeyPreview(true);
    ExpComPJLX = Named(new QComboBox(this), "ExpComPJLX");
    ExpComPJLX->installEventFilter(new TypingBlocked(ExpComPJLX));
    edSFY = Named(new TInputEditBDE(this), "edSFY");
    TQueryOption o;
    o.TableName = QStringLiteral("BM_YGBM00");
    o.FilterStr = QStringLiteral("ygxz00 like '%3%' and czbz00 = '1'");
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 80);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 80);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音码"), 70);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔"), 70);
    // This look-up has four columns before the employee number, so the number is value 4 here, not
    // 5 as with StaffLookup. cashier() reads values 0 and 4 and depends on this order.
    o.AddField(QStringLiteral("YGBH00"), QString(), 0, false);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edSFY->setQueryOption(o);
    const auto edit = [this](const char* name) { return Named(new QLineEdit(this), name); };
    EditPJQZ = edit("EditPJQZ");
    EditPJQZ->setMaxLength(6);
    EditQSH = edit("EditQSH");
    EditZZH = edit("EditZZH");
    EditPJZS = edit("EditPJZS");
    EditPJZJE = edit("EditPJZJE");
    EditYXPJS = edit("EditYXPJS");
    EditYXPJJE = edit("EditYXPJJE");
    EditZFPJS = edit("EditZFPJS");
    EditZFPJJE = edit("EditZFPJJE");
    // Only digits and points can be typed, so there are no signs and no letters. An empty field is
    // accepted by the validator and is caught later, in BtnOKClick.
    for (QLineEdit* e : {EditQSH, EditZZH, EditPJZS, EditPJZJE, EditYXPJS, EditYXPJJE, EditZFPJS, EditZFPJJE})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    edFromDate = DateEdit(this, "edFromDate");
    edToDate = DateEdit(this, "edToDate");
    BtnOK = Btn(this, "BtnOK", QStringLiteral("核销确认"));
    BtnClose = Btn(this, "BtnClose", QStringLiteral("退出"));
    auto* g = new QGridLayout;
    const struct {
        const char* label;
        QWidget* w;
    } rows[] = {{"票据类型", ExpComPJLX}, {"收费员", edSFY},        {"票据前缀", EditPJQZ},   {"起始号", EditQSH},
                {"终止号", EditZZH},      {"票据张数", EditPJZS},   {"总金额", EditPJZJE},    {"有效票据数", EditYXPJS},
                {"有效金额", EditYXPJJE}, {"作废票据数", EditZFPJS}, {"作废金额", EditZFPJJE}, {"使用开始日", edFromDate},
                {"使用结束日日", edToDate}};
    int i = 0;
    for (const auto& r : rows) {
        // Two fields share a layout row: the fourth entry, i = 3, comes to row 1 with its label in
        // column 2 and its widget in column 3.
        g->addWidget(new QLabel(QString::fromUtf8(r.label), this), i / 2, (i % 2) * 2);
        g->addWidget(r.w, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(buttons);
    // The dialog watches these two edits itself, as the count is worked out when either of them
    // loses the focus.
    for (QLineEdit* e : {EditQSH, EditZZH}) e->installEventFilter(this);
    // a name typed over the loaded cashier is no choice until a row is picked again
    connect(edSFY, &QLineEdit::textEdited, this, [this] { loadedCashier_ = 0; });
    connect(BtnOK, &QPushButton::clicked, this, &TFrmMZSF_PJHX00::BtnOKClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmMZSF_PJHX00::ClearFields() {
    for (QLineEdit* e : {EditPJQZ, EditQSH, EditZZH, EditPJZS, EditPJZJE, EditYXPJS, EditYXPJJE, static_cast<QLineEdit*>(edSFY)})
        e->clear();
    // Clearing the text does not by itself drop the row picked before. If the same name came back,
    // cashier() could take the old choice for a new one.
    edSFY->ForgetChoice();
    loadedCashier_ = 0;
    // The void count and amount start at 0 and not blank, as BtnOKClick refuses blanks and many
    // ranges have no voided receipt to enter.
    EditZFPJS->setText(QStringLiteral("0"));
    EditZFPJJE->setText(QStringLiteral("0"));
    edFromDate->setDate(AppClock::now().date());
    edToDate->setDate(AppClock::now().date());
}

void TFrmMZSF_PJHX00::FillTypes() { FillWriteOffTypes(ExpComPJLX, true); }

// Runs at every show, without a guard. The order counts: clearing comes first so that it does not
// wipe the loaded record, and the types must be in the box before LoadWriteOff can select one by
// its code.
void TFrmMZSF_PJHX00::showEvent(QShowEvent* e) {
    ClearFields();
    edSFY->TakeOperatorDefaults(30);
    BtnOK->setText(OperationFlag == u"1" ? QStringLiteral("修改确认") : OperationFlag == u"2" ? QStringLiteral("删除确认") : QStringLiteral("核销确认"));
    FillTypes();
    if (WriteOffId != u"0" && !WriteOffId.isEmpty() && OperationFlag != u"0") LoadWriteOff();
    TfrmRootModel::showEvent(e);
}

void TFrmMZSF_PJHX00::LoadWriteOff() {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from VW_SF_PJHXJL where PJHXID = :id"));
    q.Bind(QStringLiteral("id"), WriteOffId.toLongLong());
    q.Open();
    // With no record under this number the dialog stays as ClearFields left it, so the checks in
    // BtnOKClick stop the user from confirming it.
    if (q.IsEmpty()) {
        q.Close();
        return;
    }
    const auto s = [&](const char* f) { return q.FieldByName(QString::fromLatin1(f)).AsString().trimmed(); };
    // A type code not in the box gives index -1, so nothing is selected and the user must choose a
    // type.
    ExpComPJLX->setCurrentIndex(ExpComPJLX->findData(q.FieldByName(QStringLiteral("PJLXBM")).AsInteger()));
    EditPJQZ->setText(s("PJQZMC"));
    edSFY->setText(s("SYRXM0"));
    // The number is kept apart because the loaded name was not picked from the look-up. setText
    // does not emit textEdited, so loading does not reset it; typing does.
    loadedCashier_ = q.FieldByName(QStringLiteral("PJSYR0")).AsInt64();
    EditQSH->setText(s("PJQSH0"));
    EditZZH->setText(s("PJZZH0"));
    EditPJZS->setText(s("PJZS00"));
    EditPJZJE->setText(s("ZJE000"));
    EditYXPJS->setText(s("YXPJZS"));
    EditYXPJJE->setText(s("YXPJJE"));
    EditZFPJS->setText(s("ZFPJZS"));
    EditZFPJJE->setText(s("ZFPJJE"));
    edFromDate->setDate(ParseDateYYYYMMDD(s("SYKSRQ")).date());
    edToDate->setDate(ParseDateYYYYMMDD(s("SYJSRQ")).date());
    q.Close();
}

bool TFrmMZSF_PJHX00::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed. It goes on to the base class, since an edit that never gets its
    // FocusOut would keep showing itself as active.
    if (event->type() == QEvent::FocusOut && (watched == EditQSH || watched == EditZZH)) UpdateCount();
    return TfrmRootModel::eventFilter(watched, event);
}

// Does nothing until both serials are there. If RangeCount gives back an empty text, the count in
// the field is kept and the user can enter it by hand.
void TFrmMZSF_PJHX00::UpdateCount() {
    if (EditQSH->text().trimmed().isEmpty() || EditZZH->text().trimmed().isEmpty()) return;
    const QString n = ReceiptStock::RangeCount(EditQSH->text(), EditZZH->text());
    if (!n.isEmpty()) EditPJZS->setText(n);
}

void TFrmMZSF_PJHX00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    EnterToNextControl(key);
}

// Gives the number of the chosen cashier, or 0 for none. The picked row counts only while the edit
// still shows its name; if that fails, the cashier of the loaded record is used, which typing sets
// to 0. A name typed without picking is therefore refused.
qint64 TFrmMZSF_PJHX00::cashier() const {
    if (edSFY->text().trimmed().isEmpty()) return 0;
    const QStringList& row = edSFY->SelectedValues();
    if (row.size() > 4 && row.value(0).trimmed() == edSFY->text().trimmed()) return row.value(4).toLongLong();
    return loadedCashier_;
}

void TFrmMZSF_PJHX00::BtnOKClick() {
    // the count is the range's only when a serial is left: a count typed after it is sent as typed
    const auto blank = [](QLineEdit* e) { return e->text().trimmed().isEmpty(); };
    // Both tests are needed. The blank item has the code -1, but with no item selected at all the
    // data reads as 0, a real type code, and only the empty text gives that away.
    if (ExpComPJLX->currentData().toInt() < 0 || ExpComPJLX->currentText().isEmpty()) {
        ShowWarningBox(QStringLiteral("请选择票据类型!"));
        return;
    }
    if (cashier() == 0) {
        ShowWarningBox(QStringLiteral("请选择\"收费员\"!"));
        return;
    }
    if (blank(EditQSH) || blank(EditZZH)) {
        ShowWarningBox(QStringLiteral("\"票据的起始号\"不能为空!"));
        return;
    }
    // A count of 0 is refused, whereas a total of 0 passes, so receipts without any value can be
    // written off.
    if (blank(EditPJZS) || blank(EditPJZJE) || EditPJZS->text().trimmed() == u"0") {
        ShowWarningBox(QStringLiteral("\"票据张数\"及\"总金额\"不能为空!"));
        return;
    }
    if (blank(EditYXPJS) || blank(EditYXPJJE)) {
        ShowWarningBox(QStringLiteral("\"有效票据数\"及\"有效金额\"不能为空!"));
        return;
    }
    if (blank(EditZFPJS) || blank(EditZFPJJE)) {
        ShowWarningBox(QStringLiteral("\"作废票据数\"及\"作废金额\"不能为空!"));
        return;
    }
    ReceiptStock::WriteOff w;
    w.flag = OperationFlag;
    try {
        // A new number is drawn from the sequence only after all checks have passed. If saving
        // fails, the dialog stays open and the next try draws another number, so gaps in the
        // numbers are normal.
        w.id = OperationFlag == u"0" ? GetSequenceValue(QStringLiteral("SQ_BM_PJHXMX_HXID")) : WriteOffId.toLongLong();
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("失败!"), e.message());
        return;
    }
    w.bookId = BookId.toLongLong();
    w.typeCode = ExpComPJLX->currentData().toInt();
    w.typeName = ExpComPJLX->currentText();
    w.cashier = cashier();
    w.prefix = EditPJQZ->text();
    w.first = EditQSH->text();
    w.last = EditZZH->text();
    w.count = EditPJZS->text();
    w.total = EditPJZJE->text();
    w.validCount = EditYXPJS->text();
    w.validAmount = EditYXPJJE->text();
    w.voidCount = EditZFPJS->text();
    w.voidAmount = EditZFPJJE->text();
    // The dates are written in the form that LoadWriteOff parses again with ParseDateYYYYMMDD.
    w.fromDate = edFromDate->date().toString(QStringLiteral("yyyyMMdd"));
    w.toDate = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    const ReceiptStock::Outcome o = ReceiptStock::SaveWriteOff(w);
    // Refusals and failures are treated alike here: the message is shown, the dialog stays open
    // and the entries are kept.
    if (!o.ok()) {
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("失败!"), o.text);
        return;
    }
    ShowWarningBox(OperationFlag == u"1" ? QStringLiteral("修改成功!") : OperationFlag == u"2" ? QStringLiteral("删除成功!") : QStringLiteral("核销成功!"));
    accept();
}

namespace {
// PJHXID comes first and is also the key: rowChanged and OpenDialog read it from the current row.
// PJLYID, the number of the book, is read from the query without having a column.
const BookColumn kWriteOffColumns[] = {
    {"PJHXID", "核销ID", 60},     {"PJLXMC", "票据类别", 80},   {"PJQZMC", "票据前缀", 60}, {"PJQSH0", "起始号", 80},
    {"PJZZH0", "终止号", 80},     {"PJZS00", "票据总数", 60},   {"ZJE000", "总金额", 74},   {"YXPJZS", "有效票据数", 64},
    {"YXPJJE", "有效金额", 74},   {"ZFPJZS", "作废票据数", 64}, {"ZFPJJE", "作废金额", 74}, {"SYRXM0", "收费员", 64},
    {"CZRXM0", "核销员", 64},     {"CZRQ00", "核销日期", 70}};
}  // namespace

TFrmMZSF_PJHXGL::TFrmMZSF_PJHXGL(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_PJHXGL"));
    setWindowTitle(QStringLiteral("票据核销管理"));
    edPJLXMC = Named(new QComboBox(this), "edPJLXMC");
    edPJLXMC->installEventFilter(new TypingBlocked(edPJLXMC));
    edPJSYR0 = Named(new TInputEditBDE(this), "edPJSYR0");
    edPJSYR0->setQueryOption(StaffLookup(QStringLiteral("VW_SF_SFY000")));
    edFromDate = DateEdit(this, "edFromDate");
    edToDate = DateEdit(this, "edToDate");
    BtnQuery = Btn(this, "BtnQuery", QStringLiteral("查询(&U)"));
    BtnClose = Btn(this, "BtnClose", QStringLiteral("退出(&X)"));
    BtnAdd = Btn(this, "BtnAdd", QStringLiteral("增加"));
    BtnEdit = Btn(this, "BtnEdit", QStringLiteral("修改"));
    BtnDelete = Btn(this, "BtnDelete", QStringLiteral("删除"));
    qryHX = new TGridQuery(this);
    DBGridEhHX = Named(new TDBGridEh(this), "DBGridEhHX");
    for (const BookColumn& c : kWriteOffColumns) DBGridEhHX->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    DBGridEhHX->SetDataSet(qryHX);
    DBGridEhHX->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("票据类别"), this));
    top->addWidget(edPJLXMC);
    top->addWidget(new QLabel(QStringLiteral("收费员"), this));
    top->addWidget(edPJSYR0);
    top->addWidget(new QLabel(QStringLiteral("核销日期"), this));
    top->addWidget(edFromDate);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(edToDate);
    top->addWidget(BtnQuery);
    top->addWidget(BtnClose);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BtnAdd, BtnEdit, BtnDelete}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(new QLabel(QStringLiteral("票据核销记录"), this));
    v->addWidget(DBGridEhHX, 1);
    v->addLayout(buttons);
    // Both need a selected record, which only a query can bring; rowChanged then switches them on.
    BtnEdit->setEnabled(false);
    BtnDelete->setEnabled(false);
    connect(BtnQuery, &QPushButton::clicked, this, &TFrmMZSF_PJHXGL::Query);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnAdd, &QPushButton::clicked, this, [this] { OpenDialog(QStringLiteral("0")); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { OpenDialog(QStringLiteral("1")); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { OpenDialog(QStringLiteral("2")); });
    OnCurrentRow(DBGridEhHX, qryHX, this, [this] { rowChanged(); });
}

void TFrmMZSF_PJHXGL::showEvent(QShowEvent* e) {
    if (!shown_) {
        FillWriteOffTypes(edPJLXMC, true);
        edPJSYR0->TakeOperatorDefaults(30);
        shown_ = true;
    }
    TfrmOperateModel::showEvent(e);
}

// Builds the filter and reloads the write-offs. It also runs after every dialog, so a record that
// no longer fits the period or the type disappears from the list.
void TFrmMZSF_PJHXGL::Query() {
    ReceiptStock::WriteOffFilter f;
    f.from = edFromDate->date();
    f.to = edToDate->date();
    // An empty text means all types and is sent as -1, because type code 0 exists.
    f.typeCode = edPJLXMC->currentText().isEmpty() ? -1 : edPJLXMC->currentData().toInt();
    // The cashier limits the list only if a row was picked, since the number sits at index 5 of
    // that row, behind the five columns of StaffLookup. A name that is merely typed gives no
    // number, and the filter keeps its default.
    if (!edPJSYR0->text().trimmed().isEmpty() && edPJSYR0->SelectedValues().size() > 5)
        f.cashier = edPJSYR0->SelectedValues().value(5).toLongLong();
    ReceiptStock::PrepareWriteOffQuery(*qryHX, f);
    try {
        ReceiptStock::OpenList(*qryHX);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询票据核销记录失败!"), err.message());
    }
    if (!qryHX->IsEmpty()) DBGridEhHX->SetCurrentCell(0, 0);
    rowChanged();
}

void TFrmMZSF_PJHXGL::rowChanged() {
    const QString id = Cell(qryHX, DBGridEhHX->Row(), "PJHXID").trimmed();
    // "0" is the value OpenDialog uses for a new record, so a row with it cannot be changed or
    // deleted.
    const bool on = !id.isEmpty() && id != u"0";
    BtnEdit->setEnabled(on);
    BtnDelete->setEnabled(on);
}

void TFrmMZSF_PJHXGL::OpenDialog(const QString& flag) {
    auto* d = new TFrmMZSF_PJHX00(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->OperationFlag = flag;
    if (flag == u"0") {
        d->BookId = QStringLiteral("0");
        d->WriteOffId = QStringLiteral("0");
    } else {
        // The keys are copied before the dialog runs, because its showEvent already loads the
        // record through WriteOffId.
        d->BookId = Cell(qryHX, DBGridEhHX->Row(), "PJLYID");
        d->WriteOffId = Cell(qryHX, DBGridEhHX->Row(), "PJHXID");
    }
    RunModalAndDelete(d);
    // The result of the dialog is not looked at; the list is read again after a cancel too, and
    // the cursor goes back to the first row.
    Query();
}

// =============================================================================================
// 票据重新转入打印或作废

TfrmMZSF_MZPJCXZR::TfrmMZSF_MZPJCXZR(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_MZPJCXZR"));
    // Kept apart from the window title, so that showEvent can add the state of the invoicing
    // system to it.
    caption_ = QStringLiteral("票据重新转入打印或作废");
    setWindowTitle(caption_);
    setKeyPreview(true);
    edFromDate = DateEdit(this, "edFromDate");
    edToDate = DateEdit(this, "edToDate");
    edFromTime = TimeEdit(this, "edFromTime", QTime(0, 0, 0));
    edToTime = TimeEdit(this, "edToTime", QTime(23, 59, 59));
    edCZY000 = Named(new TInputEditBDE(this), "edCZY000");
    edCZY000->setQueryOption(StaffLookup(QStringLiteral("VW_ZY_YGBM00")));
    exPjzt00 = Named(new QComboBox(this), "exPjzt00");
    // The codes are those of PJZT00 in the log, where 0 marks a failed transfer and 1 a failed
    // void, with "-1" for both. btnCXZRClick uses the same codes to choose what to repeat.
    exPjzt00->addItem(QStringLiteral("所有"), QStringLiteral("-1"));
    exPjzt00->addItem(QStringLiteral("转入失败"), QStringLiteral("0"));
    exPjzt00->addItem(QStringLiteral("作废失败"), QStringLiteral("1"));
    BtnQuery = Btn(this, "BtnQuery", QStringLiteral("统计(&U)"));
    btnCXZR = Btn(this, "btnCXZR", QStringLiteral("重新转入(&R)"));
    BtnExit = Btn(this, "BtnExit", QStringLiteral("退出(&X)"));
    BtnPrint = Btn(this, "BtnPrint", QStringLiteral("打印(&P)"));
    BtnPrint->setVisible(false);
    qryLog = new TGridQuery(this);
    DBGrid1 = Named(new TDBGridEh(this), "DBGrid1");
    const BookColumn cols[] = {{"PLBH00", "票据类型编号", 80}, {"JZDH00", "票据流水号", 110}, {"PJXH00", "票据序号", 90},
                               {"ZRRQ00", "转入日期", 70},     {"ZRSJ00", "转入时间", 64},    {"CZYXM0", "转入操作员", 70},
                               {"BZ0000", "备注", 300}};
    for (const BookColumn& c : cols) DBGrid1->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    DBGrid1->SetDataSet(qryLog);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setFont(QFont(QStringLiteral("新宋体")));
    DBGrid1->setItemDelegate(new ColouredRows(DBGrid1, [this](int r) {
        return Cell(qryLog, r, "PJZT00") == u"1" ? QColor(Qt::red) : QColor();
    }));
    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(new QLabel(QStringLiteral("只有原来转入(或作废)失败的才可以重新进行转入(或作废)"), this), 1);
    StatusBar1->addWidget(new QLabel(QStringLiteral("红色表示作废失败的票据"), this));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("使用时间"), this), 0, 0);
    g->addWidget(edFromDate, 0, 1);
    g->addWidget(edFromTime, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("至"), this), 0, 3);
    g->addWidget(edToDate, 0, 4);
    g->addWidget(edToTime, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("操 作 员"), this), 1, 0);
    g->addWidget(edCZY000, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("票据状态"), this), 1, 3);
    g->addWidget(exPjzt00, 1, 4);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnQuery, btnCXZR, BtnExit, BtnPrint}) buttons->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(g);
    top->addLayout(buttons);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("查询"), this));
    v->addLayout(top);
    v->addWidget(DBGrid1, 1);
    v->addWidget(StatusBar1);
    btnCXZR->setEnabled(false);
    connect(BtnQuery, &QPushButton::clicked, this, [this] { QueryTransfers(); });
    connect(btnCXZR, &QPushButton::clicked, this, &TfrmMZSF_MZPJCXZR::btnCXZRClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmMZSF_MZPJCXZR::showEvent(QShowEvent* e) {
    if (!shown_) {
        // Connecting to the invoicing system and presetting the operator are done once, so a
        // second show neither connects again nor overwrites an operator chosen since.
        shown_ = true;
        edCZY000->TakeOperatorDefaults(30);
        edCZY000->setText(LoginSession.OperatorName);
        // The connection is tried only when the system is in use; otherwise the plain title stays.
        if (InvoicingSystemEnabled()) setWindowTitle(caption_ + KpConnectAndDescribe(1));
    }
    TfrmOperateModel::showEvent(e);
}

void TfrmMZSF_MZPJCXZR::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmOperateModel::FormKeyDown(sender, key, shift);
    EnterToNextControl(key);
}

// Reads the log of failed transfers for the period, operator and state. The retry passes
// afterWrite as true, the button does not.
void TfrmMZSF_MZPJCXZR::QueryTransfers(bool afterWrite) {
    if (edCZY000->text().trimmed().isEmpty())
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请选择一个操作员!"), IconInformation);
    ReceiptStock::TransferFilter f;
    f.fromDate = edFromDate->date();
    f.toDate = edToDate->date();
    f.fromTime = edFromTime->time();
    f.toTime = edToTime->time();
    f.operatorName = edCZY000->text();
    f.state = exPjzt00->currentData().toString();
    ReceiptStock::PrepareTransferQuery(*qryLog, f);
    try {
        ReceiptStock::OpenList(*qryLog, afterWrite);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询转入情况失败!"), err.message());
    }
    if (!qryLog->IsEmpty()) DBGrid1->SetCurrentCell(0, 0);
    // After a failed open the query need not be active, so both conditions are tested before a
    // retry is offered.
    btnCXZR->setEnabled(qryLog->Active() && !qryLog->IsEmpty());
}

void TfrmMZSF_MZPJCXZR::btnCXZRClick() {
    const int r = DBGrid1->Row();
    if (r < 0) return;
    if (!AskOkCancel(QStringLiteral("确定要重新转入吗?"), QStringLiteral("确认"))) return;
    const bool on = InvoicingSystemEnabled();
    // The connection is tested before the log row is touched. Without an invoicing system in use
    // the test is skipped and the retry goes on to RetryTransfer.
    if (on && KpConnect() == 0) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("连接开票系统不成功,请检查系统！"), IconError);
        return;
    }
    // The row is copied before the work starts, and the callback decides from this copy, not from
    // the grid.
    ReceiptStock::TransferRow row;
    row.id = Cell(qryLog, r, "ZRKPID").toLongLong();
    row.state = Cell(qryLog, r, "PJZT00");
    row.settlementNo = Cell(qryLog, r, "JZDH00").toLongLong();
    row.registrationNo = Cell(qryLog, r, "GHH000").trimmed();
    row.ticketNo = Cell(qryLog, r, "PJXH00").trimmed();
    // The callback is given to RetryTransfer to carry out the actual call to the invoicing system.
    // It captures by reference, so it must be run before RetryTransfer returns.
    const ReceiptStock::Outcome o = ReceiptStock::RetryTransfer(row, [&] {
        const QString type = LoadedParameters.SF_KP_MZFPDYPLBH.trimmed();
        // Three cases: state "0" without a settlement but with a registration number repeats a
        // registration invoice, any other state "0" repeats the invoice of the settlement, and the
        // rest repeats a void. A row with state "0", settlement 0 and no registration number thus
        // falls into the second case.
        if (row.state == u"0" && row.settlementNo == 0 && !row.registrationNo.isEmpty()) {
            KpTransferRegistrationInvoice(row.registrationNo);
        } else if (row.state == u"0") {
            const QString ticket = KpGetCurrentTicketNo(type);
            // Without a ticket number there is nothing to issue the invoice on. The exception
            // leaves the callback before KpTransferInvoice is reached.
            if (ticket.isEmpty()) throw std::runtime_error("no ticket");
            // the receipt's serial is written by the transfer itself, only when the system took it
            KpTransferInvoice(type, ticket, LoadedParameters.SF_KP_FPZRDYMS, row.settlementNo);
        } else {
            KpVoidInvoice(type, row.ticketNo, row.settlementNo);
        }
    });
    if (o.kind == ReceiptStock::Outcome::Failed) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("转入异常错误,请检查设置！"), IconError);
    } else if (o.kind == ReceiptStock::Outcome::Refused && !o.text.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), o.text, IconInformation);
    }
    // Runs after every outcome, so the list shows what the log holds now and not what the row said
    // before the retry.
    QueryTransfers(true);
}
