/*
 * Maintains the list of accounting voucher items and computes, shows and exports the vouchers made
 * from them. The first window edits sf_kjpzwh through stored procedures, with state_ deciding
 * whether the input fields follow the grid or hold an entry in progress. The second runs a
 * computation for one branch and period, keeps its id and inputs, reads the lines of that id into
 * the grid and writes them to an xlsx file. Both fill their branch lists from VoucherBranches, and
 * both need FormShow called once after construction. Each write is committed here on success and
 * rolled back on a database error.
 */
#include "reports/vouchers.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "printing/sheet.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A computation's statements run at most this long; the server refuses a computation without a limit.
constexpr int kVoucherTimeoutMs = 60000;

// Handing the pointer back in its own type lets a widget be created, named and assigned in one
// expression.
template <class W>
W* voucherNamed(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The computation's period and the export's file name both use this form without separators.
QString voucherDay(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }
}  // namespace

QList<QPair<QString, QString>> VoucherBranches() {
    // An empty parameter excludes nothing. Both sides are trimmed before they are compared, so "3"
    // also excludes an id stored as "3  ".
    const QString excluded = GetCS(QStringLiteral("VoucherExcludedHospitalId"), QString()).trimmed();
    QList<QPair<QString, QString>> branches;
    // The query is shared through the data module, hence the close before and after use. Database
    // errors go to the caller, and since the list is returned whole, a failed read adds no
    // branches at all.
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select YYID00,YYJC00 FROM XT_YYXX00 order by YYID00"));
    q.Open();
    // The select gives the id first, but the pairs hold the name first and then the id, in the
    // order QComboBox::addItem takes text and data.
    for (; !q.Eof(); q.Next())
        if (excluded.isEmpty() || q.Field(0).AsString().trimmed() != excluded)
            branches.append({q.Field(1).AsString().trimmed(), q.Field(0).AsString().trimmed()});
    q.Close();
    return branches;
}

// ---------------------------------------------------------------- the voucher items

TFrm_KJPZJSWH::TFrm_KJPZJSWH(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("Frm_KJPZJSWH"));
    setWindowTitle(QStringLiteral("会计凭证项目计算方法维护"));
    auto* layout = new QVBoxLayout(this);
    qryKJPZWH = voucherNamed(new TGridQuery(this), "qryKJPZWH");
    DBGridEh1 = voucherNamed(new TDBGridEh(this), "DBGridEh1");
    const QList<QPair<const char*, const char*>> columns{{"TJXM00", "his统计项目"}, {"KJKM00", "会计科目"}, {"PZZY00", "摘要"},
                                                         {"MZZYBZ", "门/住标识"},   {"YYID00", "分院id"},   {"JDBZ00", "借/贷方"},
                                                         {"XH0000", "排序号"},      {"PZXMID", "PZXMID"}};
    for (const auto& [field, title] : columns) DBGridEh1->AddColumn(QLatin1String(field), QString::fromUtf8(title), 100);
    DBGridEh1->SetDataSet(qryKJPZWH);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont titleFont = DBGridEh1->horizontalHeader()->font();
    titleFont.setBold(true);
    DBGridEh1->horizontalHeader()->setFont(titleFont);
    DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    filter = new TDbGridEhFilter(this);
    filter->setDbGridEh(DBGridEh1);

    auto* form = new QGridLayout;
    edTJXM00 = voucherNamed(new QLineEdit(this), "edTJXM00");
    edKJKM00 = voucherNamed(new QLineEdit(this), "edKJKM00");
    edPZZY00 = voucherNamed(new QLineEdit(this), "edPZZY00");
    edXH0000 = voucherNamed(new QLineEdit(this), "edXH0000");
    edPZXMID = voucherNamed(new QLineEdit(this), "edPZXMID");
    // The hidden edit carries the key of the item shown in the fields; Save and Delete take the
    // key from here and not from the grid.
    edPZXMID->hide();
    cbYYID00 = voucherNamed(new QComboBox(this), "cbYYID00");
    cbMZZYBZ = voucherNamed(new QComboBox(this), "cbMZZYBZ");
    // The order of the entries is part of the data: index 0 is saved as 0 and index 1 as 1, and
    // RowChanged maps them back. The same holds for the debit and credit list below.
    cbMZZYBZ->addItems({QStringLiteral("门诊"), QStringLiteral("住院")});
    cbJDBZ00 = voucherNamed(new QComboBox(this), "cbJDBZ00");
    cbJDBZ00->addItems({QStringLiteral("借"), QStringLiteral("贷")});
    mmSQLSL0 = voucherNamed(new QPlainTextEdit(this), "mmSQLSL0");
    mmSQLSL0->setToolTip(QStringLiteral("一条查询语句，结果为一个数: $1 开始日期, $2 结束日期, $3 分院id"));
    mmSQLSL0->setFixedHeight(70);
    form->addWidget(new QLabel(QStringLiteral("his统计项目："), this), 0, 0);
    form->addWidget(edTJXM00, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("会计科目："), this), 0, 2);
    form->addWidget(edKJKM00, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("摘要："), this), 0, 4);
    form->addWidget(edPZZY00, 0, 5);
    form->addWidget(new QLabel(QStringLiteral("分院："), this), 1, 0);
    form->addWidget(cbYYID00, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("门/住："), this), 1, 2);
    form->addWidget(cbMZZYBZ, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("借/贷："), this), 1, 4);
    form->addWidget(cbJDBZ00, 1, 5);
    form->addWidget(new QLabel(QStringLiteral("排序号："), this), 1, 6);
    form->addWidget(edXH0000, 1, 7);
    form->addWidget(new QLabel(QStringLiteral("SQL取值语句："), this), 2, 0);
    form->addWidget(mmSQLSL0, 2, 1, 1, 7);
    auto* buttons = new QHBoxLayout;
    btnAdd = voucherNamed(new QPushButton(QStringLiteral("增 加"), this), "btnAdd");
    btnEdit = voucherNamed(new QPushButton(QStringLiteral("修 改"), this), "btnEdit");
    btnDelete = voucherNamed(new QPushButton(QStringLiteral("删 除"), this), "btnDelete");
    btnSave = voucherNamed(new QPushButton(QStringLiteral("保 存&S"), this), "btnSave");
    btnCancel = voucherNamed(new QPushButton(QStringLiteral("取 消"), this), "btnCancel");
    btnRefresh = voucherNamed(new QPushButton(QStringLiteral("刷新"), this), "btnRefresh");
    btnExit = voucherNamed(new QPushButton(QStringLiteral("退 出"), this), "btnExit");
    buttons->addStretch();
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnSave, btnCancel, btnRefresh, btnExit}) buttons->addWidget(b);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Edit(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { filter->ClearFilter(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });
    // Qt gives a view a new selection model when its model is set, so this connection is made
    // after SetDataSet and lasts only as long as that selection model.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { RowChanged(); });
    resize(1000, 600);
}

void TFrm_KJPZJSWH::FormShow() {
    // The state has to be settled before OpenItems, because RowChanged fills the fields only in
    // state "0".
    SetEditState(QStringLiteral("Cancel"));
    cbYYID00->clear();
    // Index 0 is a slot of its own and the branches start at index 1. RowChanged later overwrites
    // the slot with the branch of the current row. Until then its blank text makes Save refuse the
    // entry.
    cbYYID00->addItem(QStringLiteral(" "), QStringLiteral("0"));
    try {
        for (const auto& [text, id] : VoucherBranches()) cbYYID00->addItem(text, id);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取分院失败"), e.message());
    }
    cbYYID00->setCurrentIndex(0);
    cbMZZYBZ->setCurrentIndex(0);
    cbJDBZ00->setCurrentIndex(0);
    OpenItems();
}

// Reads all items again and moves to the first one, so after a save or a delete the previous row
// is no longer the current one. If the read fails, the fields are left as they are.
void TFrm_KJPZJSWH::OpenItems() {
    try {
        qryKJPZWH->SetSql(QStringLiteral("select  *  from sf_kjpzwh order by xh0000"));
        qryKJPZWH->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取会计凭证项目失败"), e.message());
        return;
    }
    if (!qryKJPZWH->IsEmpty()) DBGridEh1->SetCurrentCell(0, 0);
    // Called directly as well, because the signal does not come when the current cell has not
    // changed or the table is empty; in the latter case this blanks the text fields.
    RowChanged();
}

// Turns a named step into the stored state: "Add" gives "1", "Edit" gives "2", "Save" and "Cancel"
// both give "0". The buttons for starting work and those for ending it are enabled in turn. An
// unknown name shows a warning and changes neither state nor buttons.
void TFrm_KJPZJSWH::SetEditState(const QString& state) {
    const bool editing = state == u"Add" || state == u"Edit";
    if (!editing && state != u"Save" && state != u"Cancel") {
        ShowCaptionedBox(windowTitle(), QStringLiteral("无此状态！"), IconWarning);
        return;
    }
    for (QPushButton* b : {btnAdd, btnDelete, btnEdit, btnRefresh}) b->setEnabled(!editing);
    for (QPushButton* b : {btnSave, btnCancel}) b->setEnabled(editing);
    state_ = state == u"Add" ? QStringLiteral("1") : state == u"Edit" ? QStringLiteral("2") : QStringLiteral("0");
}

void TFrm_KJPZJSWH::RowChanged() {
    if (state_ != u"0") return;  // the edits hold what is being entered
    const int row = DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().row() : -1;
    // Outside the rows read, for instance at row -1 of an empty table, this gives an empty text,
    // so the assignments below clear the fields without a case of their own.
    auto text = [&](const char* field) {
        return row < 0 || row >= qryKJPZWH->RecordCount() ? QString() : qryKJPZWH->DisplayText(row, QLatin1String(field)).trimmed();
    };
    edTJXM00->setText(text("TJXM00"));
    edKJKM00->setText(text("KJKM00"));
    edPZZY00->setText(text("PZZY00"));
    edXH0000->setText(text("XH0000"));
    mmSQLSL0->setPlainText(text("SQLSL0"));
    edPZXMID->setText(text("PZXMID"));
    // Without a row there is no branch to look up, and the three lists keep their last choice.
    if (row < 0) return;
    // the first entry names the row's branch (empty when no hospital has its id)
    QString name, id;
    try {
        DbQuery& q = dm().qryCmd;
        q.Close();
        // The lookup goes to the table and not to VoucherBranches, so an item of the excluded
        // hospital still shows its branch name.
        q.SetSql(QStringLiteral("select YYJC00, YYID00 from XT_YYXX00 where trim(YYID00) = :id"));
        q.Bind(QStringLiteral("id"), text("YYID00"));
        q.Open();
        if (!q.Eof()) name = q.Field(0).AsString().trimmed(), id = q.Field(1).AsString().trimmed();
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取分院失败"), e.message());
    }
    // The row's branch is put into the slot at index 0 with its id, beside the regular entry the
    // list may also have for it. If nothing was found, the slot has an empty name, and Save
    // demands that a branch be chosen.
    cbYYID00->setItemText(0, name);
    cbYYID00->setItemData(0, id);
    cbYYID00->setCurrentIndex(0);
    // Only a stored "1" selects the second entry; any other value, an empty one included, shows
    // the first.
    cbMZZYBZ->setCurrentIndex(text("MZZYBZ") == u"1" ? 1 : 0);
    cbJDBZ00->setCurrentIndex(text("JDBZ00") == u"1" ? 1 : 0);
}

// Clears the fields for a new item. The branch list goes back to index 0, which holds the branch
// of the row shown last, so a new item starts with that branch unless another is chosen.
void TFrm_KJPZJSWH::Add() {
    for (QLineEdit* e : {edTJXM00, edKJKM00, edPZZY00, edXH0000, edPZXMID}) e->clear();
    mmSQLSL0->clear();
    cbYYID00->setCurrentIndex(0);
    cbMZZYBZ->setCurrentIndex(0);
    cbJDBZ00->setCurrentIndex(0);
    edTJXM00->setFocus();
    SetEditState(QStringLiteral("Add"));
}

void TFrm_KJPZJSWH::Edit() {
    if (!qryKJPZWH->Active()) return;
    // From here on RowChanged leaves the fields alone, so moving in the grid does not change which
    // item is being edited: the key stays that of the row shown when editing began.
    SetEditState(QStringLiteral("Edit"));
}

// Returns true only after the commit. It returns false when nothing is being edited, when a field
// is blank or when the save failed, and in each of these cases the state stays as it was.
bool TFrm_KJPZJSWH::Save() {
    if (state_ == u"0") return false;
    const QString xh = edXH0000->text().trimmed();
    // All inputs count after trimming, so one of blanks is as good as empty. The key is not
    // checked, as a new item has none.
    if (edTJXM00->text().trimmed().isEmpty() || edKJKM00->text().trimmed().isEmpty() || edPZZY00->text().trimmed().isEmpty() ||
        xh.isEmpty() || cbYYID00->currentText().trimmed().isEmpty() || mmSQLSL0->toPlainText().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("内容未填写完全，不能保存！"), IconInformation);
        return false;
    }
    try {
        bool ok = false;
        xh.toInt(&ok);
        // A sort number such as "1a" is turned into a database error, so that it takes the same
        // way out as a refusal by the server: rollback, message, and the entry kept.
        if (!ok) throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(xh));
        StoredProc proc(QStringLiteral("SP_SF_KJPZWH_SAVE"));
        // A new item is sent with key 0 and an edited one with the key from the hidden edit. The
        // branch goes as the id stored behind the chosen entry, not as its name.
        proc.In(QStringLiteral("AS_TJXM00"), edTJXM00->text().trimmed())
            .In(QStringLiteral("AS_KJKM00"), edKJKM00->text().trimmed())
            .In(QStringLiteral("AS_PZZY00"), edPZZY00->text().trimmed())
            .In(QStringLiteral("AD_MZZYBZ"), cbMZZYBZ->currentIndex() == 0 ? 0 : 1)
            .In(QStringLiteral("AS_YYID00"), cbYYID00->currentData().toString().trimmed())
            .In(QStringLiteral("AD_JDBZ00"), cbJDBZ00->currentIndex() == 0 ? 0 : 1)
            .In(QStringLiteral("AS_XH0000"), xh)
            .In(QStringLiteral("AS_SQLSL0"), mmSQLSL0->toPlainText().trimmed())
            .InOut(QStringLiteral("AD_PZXMID"), state_ == u"1" ? 0 : edPZXMID->text().trimmed().toLongLong())
            .Messages();
        dm().ExecProc(proc);
        // A refusal reported by the procedure raises no exception by itself; throwing here keeps
        // it from reaching the commit.
        if (proc.Failed()) throw EDatabaseError(proc.YHMSG0());
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("保存出错."), e.message());
        return false;  // the state and what was entered stay
    }
    // Leaving the edit state comes before the reload, since RowChanged would otherwise skip the
    // first row and the fields would still show the entry.
    SetEditState(QStringLiteral("Save"));
    OpenItems();
    return true;
}

void TFrm_KJPZJSWH::Delete() {
    // Deleting is possible only outside an edit. In that state the hidden key follows the current
    // row, so it names the item the user sees.
    if (state_ != u"0" || !qryKJPZWH->Active() || qryKJPZWH->IsEmpty()) return;
    if (!AskYesNo(QStringLiteral("您确定要删除吗？"), windowTitle())) return;
    try {
        StoredProc proc(QStringLiteral("SP_SF_KJPZWH_DELETE"));
        proc.In(QStringLiteral("AD_PZXMID"), edPZXMID->text().trimmed().toLongLong()).Messages();
        dm().ExecProc(proc);
        // As in Save, a refusal by the procedure joins the path of the database errors and is
        // rolled back.
        if (proc.Failed()) throw EDatabaseError(proc.YHMSG0());
        ExecSql(QStringLiteral("commit"));
        ShowInfoBox(QStringLiteral("删除成功!"));
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        ShowTypedBox(QStringLiteral("删除出错!"), IconWarning);
    }
    // The list is read again after a failure too, so the grid shows what the table holds at that
    // moment.
    SetEditState(QStringLiteral("Cancel"));
    OpenItems();
}

void TFrm_KJPZJSWH::Cancel() {
    DBGridEh1->setFocus();
    // The order matters: RowChanged does nothing until the state is back at "0", and then it
    // replaces the abandoned entry with the current row's values.
    SetEditState(QStringLiteral("Cancel"));
    RowChanged();
}

// Only the filter is cleared; the items are not read from the database again.
void TFrm_KJPZJSWH::Refresh() { filter->ClearFilter(); }

// ---------------------------------------------------------------- the export

TFrmMZSF_KJPZ00::TFrmMZSF_KJPZ00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_KJPZ00"));
    setWindowTitle(QStringLiteral("会计凭证导出"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    cbYYID00 = voucherNamed(new QComboBox(this), "cbYYID00");
    cbYYID00->setMinimumContentsLength(10);
    dtpKSRQ00 = voucherNamed(new QDateEdit(this), "dtpKSRQ00");
    dtpJSRQ00 = voucherNamed(new QDateEdit(this), "dtpJSRQ00");
    for (QDateEdit* d : {dtpKSRQ00, dtpJSRQ00}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    }
    rbMZ = voucherNamed(new QRadioButton(QStringLiteral("门诊"), this), "rbMZ");
    rbZY = voucherNamed(new QRadioButton(QStringLiteral("住院"), this), "rbZY");
    btnTJ = voucherNamed(new QPushButton(QStringLiteral("统计"), this), "btnTJ");
    btnDC = voucherNamed(new QPushButton(QStringLiteral("导出excel"), this), "btnDC");
    btnExit = voucherNamed(new QPushButton(QStringLiteral("退出"), this), "btnExit");
    top->addWidget(new QLabel(QStringLiteral("统计医院："), this));
    top->addWidget(cbYYID00);
    top->addWidget(new QLabel(QStringLiteral("统计日期："), this));
    top->addWidget(dtpKSRQ00);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpJSRQ00);
    top->addWidget(rbMZ);
    top->addWidget(rbZY);
    top->addStretch();
    for (QPushButton* b : {btnTJ, btnDC, btnExit}) top->addWidget(b);
    qryKJPZ00 = voucherNamed(new TGridQuery(this), "qryKJPZ00");
    DBGridEh1 = voucherNamed(new TDBGridEh(this), "DBGridEh1");
    DBGridEh1->SetDataSet(qryKJPZ00);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);
    connect(btnTJ, &QPushButton::clicked, this, [this] { Compute(); });
    connect(btnDC, &QPushButton::clicked, this, [this] { Export(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    resize(900, 500);
}

void TFrmMZSF_KJPZ00::FormShow() {
    cbYYID00->clear();
    // Index 0 is no branch but the request to choose one, and Compute refuses to run while it is
    // selected.
    cbYYID00->addItem(QStringLiteral("--请选择--"), QStringLiteral("0"));
    try {
        for (const auto& [text, id] : VoucherBranches()) cbYYID00->addItem(text, id);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取分院失败"), e.message());
    }
    cbYYID00->setCurrentIndex(0);
    const QDate today = AppClock::now().date();
    dtpKSRQ00->setDate(today);
    dtpJSRQ00->setDate(today);
    rbMZ->setChecked(true);
    OpenLines();  // no computation yet: the five columns, no lines
}

void TFrmMZSF_KJPZ00::OpenLines() {
    // Lines whose debit and credit are both zero are left out; one with a debit of 0 and a credit
    // of 5 stays. These five fields in this order also make the columns of the exported sheet.
    qryKJPZ00->SetSql(QStringLiteral("select PZZY00,KJKM00,JFJE00,DFJE00,BMBH00 from SF_KJPZ00_TEMP"
                                     " where JSID00 = :jsid and (jfje00<>0 or dfje00<>0) order by xh0000"));
    // The id separates this computation's lines from others in the same table. Errors are not
    // caught here: Compute puts its own message around the call.
    qryKJPZ00->Bind(QStringLiteral("jsid"), computation_);
    qryKJPZ00->Open();
}

void TFrmMZSF_KJPZ00::Compute() {
    // Equal dates are accepted and mean a single day; only an end before the start is refused.
    if (dtpJSRQ00->date() < dtpKSRQ00->date()) {
        ShowWarningBox(QStringLiteral("开始日期不能大于结束日期"));
        dtpKSRQ00->setFocus();
        return;
    }
    if (cbYYID00->currentIndex() == 0) {
        ShowWarningBox(QStringLiteral("请选择统计医院！"));
        return;
    }
    // The new id is kept in a local until the commit has succeeded, so a failed run leaves
    // computation_ and the inputs that belong to it untouched.
    qint64 id = 0;
    try {
        // the items' statements run under a time limit of this unit only
        DbQuery limit(&dm().DBHis);
        // In PostgreSQL the third argument true makes the setting local to the current
        // transaction. It therefore has to be set in the same transaction as the procedure call,
        // and the commit or rollback ends it.
        limit.SetSql(QStringLiteral("select set_config('statement_timeout', :ms, true)"));
        // set_config takes its value as text, so the 60000 milliseconds, one minute, are bound as
        // a string.
        limit.Bind(QStringLiteral("ms"), QString::number(kVoucherTimeoutMs));
        limit.Open();
        limit.Close();
        StoredProc proc(QStringLiteral("SP_SF_KJPZSJTJ"));
        proc.In(QStringLiteral("AS_TJYY00"), cbYYID00->currentData().toString().trimmed())
            .In(QStringLiteral("AS_KSRQ00"), voucherDay(dtpKSRQ00->date()))
            .In(QStringLiteral("AS_JSRQ00"), voucherDay(dtpJSRQ00->date()))
            .In(QStringLiteral("AS_MZZYBZ"), rbZY->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .Out(QStringLiteral("AD_ID0000"));
        dm().ExecProc(proc);
        // The id is all that comes back from the procedure; the lines themselves are fetched
        // afterwards by OpenLines.
        id = proc.Value(QStringLiteral("AD_ID0000")).toLongLong();
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("会计凭证数据统计失败!"), e.message());
        return;  // the previous lines stay
    }
    // The inputs are recorded together with the id, as they were for this run. DefaultFileName
    // uses them, so changing the branch or dates later does not give the shown lines a wrong name.
    computation_ = id;
    branchText_ = cbYYID00->currentText().trimmed();
    inpatient_ = rbZY->isChecked();
    from_ = dtpKSRQ00->date(), to_ = dtpJSRQ00->date();
    // This read has its own try because the computation is already committed: a failure here is
    // reported without a rollback, and the new id stays.
    try {
        OpenLines();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取会计凭证数据失败!"), e.message());
    }
}

QString TFrmMZSF_KJPZ00::DefaultFileName() const {
    // Once there is a computation, the branch, the side and the period all come from its record;
    // before that they come from the inputs on screen. Mixing the two would name a file after
    // figures it does not hold.
    const QDate from = computation_ ? from_ : dtpKSRQ00->date(), to = computation_ ? to_ : dtpJSRQ00->date();
    const QString branch = computation_ ? branchText_ : cbYYID00->currentText().trimmed();
    const bool inpatient = computation_ ? inpatient_ : rbZY->isChecked();
    return branch + (inpatient ? QStringLiteral("导出住院凭证：") : QStringLiteral("导出门诊凭证：")) + voucherDay(from) +
           QStringLiteral("-") + voucherDay(to);
}

// Writes field names in row 1 and the records below, counting sheet rows and columns from 1 and
// query rows and fields from 0. Three records of five fields fill rows 1 to 4 and columns 1 to 5,
// with record 0 in row 2.
void TFrmMZSF_KJPZ00::FillSheet(TSheetModel& sheet) const {
    sheet.Clear();
    const int fields = qryKJPZ00->FieldCount(), rows = qryKJPZ00->RecordCount();
    sheet.EnsureSize(rows + 1, fields);
    for (int c = 0; c < fields; ++c) {
        sheet.SetText(1, c + 1, qryKJPZ00->FieldName(c));
        sheet.Cell(1, c + 1).format.number = SheetNumberFormat::Text;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < fields; ++c) {
            // The name is put in upper case before the test, so the amounts are recognised
            // whichever case the database reports its column names in.
            const QString name = qryKJPZ00->FieldName(c).toUpper();
            SheetCell& cell = sheet.Cell(r + 2, c + 1);
            if (name == u"JFJE00" || name == u"DFJE00") {
                // amounts as numbers with their two decimals
                cell.text = Money::fromDbText(qryKJPZ00->Field(r, c).AsString()).toString(2);
                cell.format.number = SheetNumberFormat::Fixed;
            } else {
                cell.text = qryKJPZ00->Field(r, c).AsString();
                cell.format.number = SheetNumberFormat::Text;  // codes keep their leading zeros
            }
        }
    // The extent counts the heading row, so without records the sheet still ends at row 1 and not
    // at 0.
    sheet.lastRow = rows + 1;
    sheet.lastColumn = fields;
}

// The result and written_ answer different questions. A cancelled dialog returns true with
// written_ false, a failed save returns false, and only a finished file gives true for both.
bool TFrmMZSF_KJPZ00::ExportDBGrid(const QString& defaultName) {
    QString name = AskFileName(this, true, QString(), QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx"), QString(),
                               defaultName);
    written_ = false;
    if (name.isEmpty()) return true;
    // A typed "report" becomes "report.xlsx", while a name that already has a suffix is kept as it
    // is.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".xlsx");
    TSheetModel sheet;
    FillSheet(sheet);
    QFile::remove(name);
    // SaveXlsx answers with a text that is empty on success; any content counts as a failure.
    if (!sheet.SaveXlsx(name).isEmpty()) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("Excel没有正确安装！"), IconWarning);
        return false;
    }
    written_ = true;
    return true;
}

void TFrmMZSF_KJPZ00::Export() {
    const QString name = DefaultFileName();
    // The suggested name is shown in a box before the file dialog opens, and the dialog then
    // offers the same name.
    ShowWarningBox(name);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ExportDBGrid(name);
    // Qt keeps override cursors on a stack, so this call must match the one set before the export.
    QApplication::restoreOverrideCursor();
    // a cancelled save dialog wrote nothing: nothing to report done
    if (ok && written_) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("导出数据完成"), IconInformation);
}

// The window is filled before it is handed over, so its lists and items are loaded by the time the
// caller receives it.
KAVREL_REGISTER_WINDOW(TFrm_KJPZJSWH, [](const TWindowRequest&) {
    auto* w = new TFrm_KJPZJSWH;
    w->FormShow();
    return static_cast<QWidget*>(w);
});
KAVREL_REGISTER_WINDOW(TFrmMZSF_KJPZ00, [](const TWindowRequest&) {
    auto* w = new TFrmMZSF_KJPZ00;
    w->FormShow();
    return static_cast<QWidget*>(w);
});
