/*
 * Runs the dialogs in which a cashier picks a patient's open orders or prescriptions for charging,
 * and the small editor for one order line. The opener sets the exclusions and other inputs, loads
 * by patient id, and after acceptance reads the chosen lists or, when no row was selected, the
 * single current value. Both pickers work alike: Refresh queries the upper table, a change of its
 * current row lists the lines below, and confirming copies the keys out before the dialog closes.
 * Rows keep their query fields in the table items, so later steps read the tables and not the
 * database. Changes are written in short transactions of their own, followed by a Refresh.
 */
#include "charging/orderpickers.h"

#include "charging/chargeitempicker.h"
#include "charging/feeentrymodel.h"
#include "charging/prescriptionlock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/text/money.h"
#include "foundation/ui/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace OrderPickers {

// Keeps the parts that parse as 64-bit integers, trimmed and in their order: "12, x,,7" gives "12"
// and "7". The pickers join the result again for a cast to numeric[], where one part that is no
// number would fail the whole query.
QStringList ParseList(const QString& list) {
    QStringList r;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        bool ok = false;
        t.toLongLong(&ok);
        if (ok) r << t;
    }
    return r;
}

// Rewrites `text` in place, also when it is refused: the caller saves the trimmed form, and a
// blank entry becomes "0".
bool QuantityAccepted(QString& text) {
    text = text.trimmed();
    if (text.isEmpty()) text = QStringLiteral("0");
    // Plain decimals only: "1e3" is no quantity a cashier types.
    if (!FeeEntryModel::IsPlainDecimal(text)) return false;
    // The lower bound is a default Quantity, which is itself accepted; anything below it or not
    // parsable is refused.
    const auto q = Quantity::tryParse(text);
    return q && *q >= Quantity();
}

}  // namespace OrderPickers

namespace {

// The titles fix the number of columns. fill() pairs column c with the c-th field, so the titles
// must run in the order of the field list; fields beyond the last title are kept but not shown.
QTableWidget* makeTable(QWidget* parent, const QString& name, const QStringList& titles, bool multi) {
    auto* t = new QTableWidget(0, static_cast<int>(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With MultiSelection a plain click toggles a row, so several rows can be marked without
    // holding Ctrl.
    t->setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(18);
    return t;
}

// Rows of a query into a table; every column of the query is kept in the item's data, the visible
// columns show the first `shown` fields.
void fill(QTableWidget* t, DbQuery& q, const QStringList& fields) {
    // Emptied before the query opens, so a failing query leaves no rows of an earlier search
    // behind.
    t->setRowCount(0);
    for (q.Open(); !q.Eof(); q.Next()) {
        const int r = t->rowCount();
        t->insertRow(r);
        for (int c = 0; c < t->columnCount(); ++c) {
            auto* it = new QTableWidgetItem;
            // Only the listed fields are kept, each under UserRole plus its position. cellOf must
            // therefore be given the same list, and a field has to be in it before any code can
            // read it.
            for (int f = 0; f < fields.size(); ++f)
                it->setData(Qt::UserRole + f, q.FieldByName(fields[f]).AsString());
            // The column shows DisplayText while cellOf returns the AsString form, so sums and
            // keys do not depend on how a value is displayed.
            it->setText(q.FieldByName(fields.value(c)).DisplayText());
            t->setItem(r, c, it);
        }
    }
    // the amounts right of the names stay in sight without scrolling
    if (t->rowCount() > 0) t->resizeColumnsToContents();
}

QPushButton* button(QWidget* parent, QHBoxLayout* box, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default; without this, Enter in a line edit would press
    // one of them.
    b->setAutoDefault(false);
    box->addWidget(b);
    return b;
}

// Gives an empty text for row -1, a row past the end, an unknown field or a missing item. Callers
// rely on this and pass currentRow() unchecked.
QString cellOf(QTableWidget* t, const QStringList& fields, int row, const QString& field) {
    const int f = static_cast<int>(fields.indexOf(field));
    if (row < 0 || row >= t->rowCount() || f < 0 || !t->item(row, 0)) return {};
    return t->item(row, 0)->data(Qt::UserRole + f).toString().trimmed();
}

// SF_SFYXWHXM read from the table itself: "N" forbids changing documents from the pickers.
bool maintenanceAllowed() {
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select trim(VALUE0) from xt_xtcs00 where NAME00 = 'SF_SFYXWHXM'"));
        q.Open();
        // Only a stored "N" forbids changes. A missing row counts as allowed, and so does a failed
        // read.
        return q.IsEmpty() || q.Field(0).AsString().trimmed() != QLatin1String("N");
    } catch (const EDatabaseError&) {
        return true;
    }
}

// An empty result tells the pickers' OkClick to fall back to the current row.
QList<int> selectedRows(QTableWidget* t) {
    QList<int> rows;
    for (const QModelIndex& i : t->selectionModel()->selectedRows()) rows << i.row();
    return rows;  // in selection order
}

}  // namespace

// ---- the order picker -----------------------------------------------------------------------

TfrmZYSF_YJDJXX_ADD000::TfrmZYSF_YJDJXX_ADD000(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_YJDJXX_ADD000"));
    setWindowTitle(QStringLiteral("添加病人医技单信息"));
    // The first fourteen fields match the titles below. ZLDCCF has no column; it is kept for
    // OkClick and SelectAllClick, which hand it out beside the order number.
    orderFields_ = {"YJDJH0", "YJFZH0", "GHH000", "BRXM00", "XB0000", "ZLXMJC", "BWMCBZ", "ZJE000", "KDRQ00", "KDSJ00",
                    "KDYSXM", "KDKSMC", "YJKSMC", "ZXRXM0", "ZLDCCF"};
    // The first ten fields match the titles. ID0000, YJDJH0 and SFDM00 stay hidden and serve
    // EditLine.
    lineFields_ = {"SFXMMC", "XMDJ00", "XMSL00", "AMOUNT", "ZFBL00", "ZFJE00", "JZJE00", "GFJE00", "JMJE00", "CXBZ00",
                   "ID0000", "YJDJH0", "SFDM00"};
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("医技单据号"), this));
    edNumber_ = new QLineEdit(this);
    edNumber_->setObjectName(QStringLiteral("edYJDJH0"));
    top->addWidget(edNumber_);
    // A filter without a visible input: when it holds text, Refresh restricts the list to that
    // GHH000.
    edGHH000 = new QLineEdit(this);
    edGHH000->setObjectName(QStringLiteral("edGHH000"));
    edGHH000->hide();
    top->addStretch(1);
    v->addLayout(top);
    orders_ = makeTable(this, QStringLiteral("dbgYJDJ"),
                        {"医技单号", "同组号", "挂号号", "姓名", "性别", "诊疗项目简称", "备注", "总金额", "开单日期",
                         "开单时间", "开单医生", "开单科室", "医技科室", "执行医生"},
                        true);
    v->addWidget(orders_, 2);
    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("lbFooter"));
    v->addWidget(footer_);
    lines_ = makeTable(this, QStringLiteral("dbgYJMX"),
                       {"收费项目", "收费标准", "数量", "金额", "自付比例", "自付金额", "记账金额", "其它金额", "减免金额", "冲销标志"},
                       false);
    v->addWidget(lines_, 1);
    v->addWidget(new QLabel(QStringLiteral("说明: 若医技单是同组的医技单,系统自动按同组号来记账!"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAdd_ = button(this, buttons, QStringLiteral("btnAdd"), QStringLiteral("增加(&A)"));
    btnEdit_ = button(this, buttons, QStringLiteral("btnEdit"), QStringLiteral("修改(&E)"));
    btnDelete_ = button(this, buttons, QStringLiteral("btnDelete"), QStringLiteral("删除(&D)"));
    auto* refresh = button(this, buttons, QStringLiteral("btnRefresh"), QStringLiteral("刷新(&R)"));
    btnAll_ = button(this, buttons, QStringLiteral("btnSelectAll"), QStringLiteral("全选(&S)"));
    btnOK_ = button(this, buttons, QStringLiteral("btnOK"), QStringLiteral("确定(&Q)"));
    auto* cancel = button(this, buttons, QStringLiteral("btnCancel"), QStringLiteral("取消(&C)"));
    v->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmZYSF_YJDJXX_ADD000::OkClick);
    connect(btnAll_, &QPushButton::clicked, this, &TfrmZYSF_YJDJXX_ADD000::SelectAllClick);
    connect(refresh, &QPushButton::clicked, this, &TfrmZYSF_YJDJXX_ADD000::Refresh);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd_, &QPushButton::clicked, this, [this] { EditLine(QStringLiteral("添加")); });
    connect(btnEdit_, &QPushButton::clicked, this, [this] { EditLine(QStringLiteral("修改")); });
    connect(btnDelete_, &QPushButton::clicked, this, [this] { EditLine(QStringLiteral("删除")); });
    // The current row drives the lower table, not the selection: several orders can be selected
    // while the lines of one are shown.
    connect(orders_, &QTableWidget::currentCellChanged, this, [this] { listLines(); });
    // Lets the arrow keys and Space work on the list while the focus stays in the number field.
    edNumber_->installEventFilter(this);
    // Hidden rather than disabled, because updateButtons enables these buttons again whenever rows
    // are there.
    if (!maintenanceAllowed()) {
        btnAdd_->hide();
        btnDelete_->hide();
        btnEdit_->hide();
    }
    updateButtons();
    resize(760, 480);
}

// Any table other than orders_ is read with the line fields, so a third table would need its own
// case here.
QString TfrmZYSF_YJDJXX_ADD000::cell(QTableWidget* t, int row, const QString& field) const {
    return cellOf(t, t == orders_ ? orderFields_ : lineFields_, row, field);
}

// Queries at once, so ExcludedOrders and edGHH000 must be set before this call.
void TfrmZYSF_YJDJXX_ADD000::LoadOrders(qint64 patientId) {
    PatientId = patientId;
    Refresh();
}

// Rebuilds the order list from the patient, the exclusions and the two optional filters, then the
// footer, the current row and the lines. EditLine runs it again after an accepted change.
void TfrmZYSF_YJDJXX_ADD000::Refresh() {
    QString sql = QStringLiteral(
        "select * from VW_SF_YJYW00 where CXDJH0 is null and SFDJH0 = 0 and XMZT00 = '1' and BRID00 = cast(:id as numeric) "
        "and YJDJH0 <> all(string_to_array(:ex, ',')::numeric[])");
    const QString reg = edGHH000->text().trimmed();
    const QString number = edNumber_->text().trimmed();
    if (!reg.isEmpty()) sql += QStringLiteral(" and GHH000 = :ghh");
    // A prefix match on the number's text: "12" finds 12, 120 and 1234, whereas GHH000 has to
    // match in full.
    if (!number.isEmpty()) sql += QStringLiteral(" and YJDJH0::text like concat(:no, '%')");
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(sql + QStringLiteral(" order by YJDJH0"));
        q.Bind(QStringLiteral("id"), PatientId);
        QStringList ex = OrderPickers::ParseList(ExcludedOrders);
        // The :ex condition is always part of the statement, so an empty list is bound as "0",
        // which leaves out nothing but an order numbered 0.
        if (ex.isEmpty()) ex << QStringLiteral("0");
        q.Bind(QStringLiteral("ex"), ex.join(u','));
        // Each optional bind repeats the test that added its condition; the two must change
        // together.
        if (!reg.isEmpty()) q.Bind(QStringLiteral("ghh"), reg);
        if (!number.isEmpty()) q.Bind(QStringLiteral("no"), number);
        fill(orders_, q, orderFields_);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
    }
    // Adds the kept ZJE000 values of the rows now in the table, so count and total describe the
    // list as it stands, also after a failed query.
    Money sum;
    for (int r = 0; r < orders_->rowCount(); ++r) sum += Money::fromDbText(cell(orders_, r, QStringLiteral("ZJE000")));
    footer_->setText(QStringLiteral("数量: %1    合计: %2").arg(orders_->rowCount()).arg(sum.toString(2)));
    // NoUpdate makes the first row current without selecting it. If it were selected, OkClick
    // would take it as an explicit choice and add it to ChosenOrders.
    if (orders_->rowCount() > 0) orders_->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    // Needed besides the signal: an empty result gets no current row, yet the old lines must go
    // and the buttons must be set.
    listLines();
}

// Reloads the lower table for the current order. Without a current order it just stays empty; the
// buttons are set in either case.
void TfrmZYSF_YJDJXX_ADD000::listLines() {
    const QString order = cell(orders_, orders_->currentRow(), QStringLiteral("YJDJH0"));
    lines_->setRowCount(0);
    if (!order.isEmpty()) {
        try {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select * from VW_SF_YJYWMX where YJDJH0 = cast(:no as numeric) order by ID0000"));
            q.Bind(QStringLiteral("no"), order);
            fill(lines_, q, lineFields_);
            // This table has single selection, so the plain call is enough. EditLine works on this
            // current line.
            if (lines_->rowCount() > 0) lines_->setCurrentCell(0, 0);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        }
    }
    updateButtons();
}

// Confirming depends on the lines of the current order, not on the number of orders. Adding needs
// only a current order, so an order without lines can still get its first one.
void TfrmZYSF_YJDJXX_ADD000::updateButtons() {
    const bool lines = lines_->rowCount() > 0;
    btnOK_->setEnabled(lines);
    btnAll_->setEnabled(lines);
    btnDelete_->setEnabled(lines);
    btnEdit_->setEnabled(lines);
    btnAdd_->setEnabled(orders_->currentRow() >= 0);
}

// Hands out one of two results: the selected rows in the Chosen lists, or, with none selected, the
// current order alone in CurrentOrder. All four members are emptied first, so nothing of an
// earlier choice is mixed in.
void TfrmZYSF_YJDJXX_ADD000::OkClick() {
    ChosenOrders.clear();
    ChosenOrderPrescriptions.clear();
    CurrentOrder.clear();
    CurrentOrderPrescription.clear();
    const QList<int> rows = selectedRows(orders_);
    if (rows.isEmpty()) {
        CurrentOrder = cell(orders_, orders_->currentRow(), QStringLiteral("YJDJH0"));
        CurrentOrderPrescription = cell(orders_, orders_->currentRow(), QStringLiteral("ZLDCCF"));
    }
    for (int r : rows) {
        // At most 300 orders are handed out. Both lists grow together, so equal positions belong
        // to the same order; an order without a ZLDCCF value keeps an empty place.
        if (ChosenOrders.size() >= 300) break;
        ChosenOrders << cell(orders_, r, QStringLiteral("YJDJH0"));
        ChosenOrderPrescriptions << cell(orders_, r, QStringLiteral("ZLDCCF"));
    }
    accept();
}

// Ignores the selection, takes the rows from the top and closes the dialog at once. The same limit
// holds: of 350 rows, rows 0 to 299 are taken.
void TfrmZYSF_YJDJXX_ADD000::SelectAllClick() {
    ChosenOrders.clear();
    ChosenOrderPrescriptions.clear();
    CurrentOrder.clear();
    CurrentOrderPrescription.clear();
    for (int r = 0; r < orders_->rowCount() && r < 300; ++r) {
        ChosenOrders << cell(orders_, r, QStringLiteral("YJDJH0"));
        ChosenOrderPrescriptions << cell(orders_, r, QStringLiteral("ZLDCCF"));
    }
    accept();
}

// Opens the line editor for adding, changing or deleting. `mode` is the Chinese word itself,
// compared here and in SetMode, so the spellings must agree.
void TfrmZYSF_YJDJXX_ADD000::EditLine(const QString& mode) {
    const int line = lines_->currentRow();
    TfrmZYSF_YJJJ00_EDIT00 editor(this);
    editor.SetYBBRLB(PatientCategory);
    editor.SetMode(mode);
    // With no current line the text is empty and converts to 0.
    editor.LineId = cell(lines_, line, QStringLiteral("ID0000")).toLongLong();
    // An addition takes the number from the order row, since the order may have no lines yet; the
    // other modes take it from the line.
    const QString order = mode == QStringLiteral("添加") ? cell(orders_, orders_->currentRow(), QStringLiteral("YJDJH0"))
                                                         : cell(lines_, line, QStringLiteral("YJDJH0"));
    editor.Field(QStringLiteral("edYJDJH0"))->setText(order);
    editor.Field(QStringLiteral("edYBLB00_YJEDIT"))->setText(InsuranceKind);
    editor.Field(QStringLiteral("edYBZXLB_YJEDIT"))->setText(CentreKind);
    if (mode == QStringLiteral("添加")) {
        editor.Field(QStringLiteral("edFBBH00_YJEDIT"))->setText(FeeClass);
    } else {
        // Setting these texts fires textChanged and so updateOk. Once the number, item, price and
        // count are all filled, the OK button is enabled, so a deletion can be confirmed without
        // typing.
        editor.Field(QStringLiteral("edSFXM00"))->setText(cell(lines_, line, QStringLiteral("SFXMMC")));
        editor.Field(QStringLiteral("edSFXMID"))->setText(cell(lines_, line, QStringLiteral("SFDM00")));
        editor.Field(QStringLiteral("edSFJE00"))->setText(cell(lines_, line, QStringLiteral("XMDJ00")));
        editor.Field(QStringLiteral("edSFCS00"))->setText(cell(lines_, line, QStringLiteral("XMSL00")));
        const QString price = cell(lines_, line, QStringLiteral("XMDJ00"));
        // A changed line opens its price only when the stored one is blank or zero: 0 unlocks it,
        // 12.50 stays locked. This has to follow SetMode, which locks the price for a change.
        if (mode == QStringLiteral("修改") && (price.isEmpty() || Money::fromDbText(price).isZero())) editor.UnlockPrice();
    }
    // Reads both tables again, which also puts the current row back on the first order.
    if (RunModal(editor) == QDialog::Accepted) Refresh();
}

bool TfrmZYSF_YJDJXX_ADD000::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edNumber_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int row = orders_->currentRow();
        if (ke->key() == Qt::Key_Down && row + 1 < orders_->rowCount()) {
            // Moves the current row but leaves the selected rows alone; the change of row loads
            // the new lines. At either end of the list the key goes on to the default handling.
            orders_->setCurrentCell(row + 1, 0, QItemSelectionModel::NoUpdate);
            return true;
        }
        if (ke->key() == Qt::Key_Up && row > 0) {
            orders_->setCurrentCell(row - 1, 0, QItemSelectionModel::NoUpdate);
            return true;
        }
        // Space acts as the OK button and is not typed. While that button is disabled it goes to
        // the line edit as usual.
        if (ke->key() == Qt::Key_Space && btnOK_->isEnabled()) {
            OkClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the prescription picker ----------------------------------------------------------------

TfrmZYSF_YFCFXX_ADD000::TfrmZYSF_YFCFXX_ADD000(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_YFCFXX_ADD000"));
    setWindowTitle(QStringLiteral("添加病人处方信息"));
    listFields_ = {"CFLSH0", "GHH000", "BRXM00", "XB0000", "SRRQ00", "YFBMMC", "YSXM00", "SFXMMC", "CFZJE0", "ZYDJFY"};
    // The last field, cfid00, has no column; it is the key under which SaveQuantityClick writes
    // the quantity.
    lineFields_ = {"CFLSH0", "YPMC00", "LSDJ00", "YPGG00", "CFDW00", "YPZSL0", "AMOUNT", "cfid00"};
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("处方号(1)"), this));
    edCFLSH0 = new QLineEdit(this);
    edCFLSH0->setObjectName(QStringLiteral("edCFLSH0"));
    top->addWidget(edCFLSH0);
    top->addWidget(new QLabel(QStringLiteral("挂号号(2)"), this));
    edGHH000 = new QLineEdit(this);
    edGHH000->setObjectName(QStringLiteral("edGHH000"));
    top->addWidget(edGHH000);
    top->addStretch(1);
    v->addLayout(top);
    list_ = makeTable(this, QStringLiteral("dbgCF"),
                      {"处方号", "挂号号", "姓名", "性别", "操作日期", "科室名称", "医生", "项目名称", "处方金额", "附加费"}, true);
    v->addWidget(list_, 2);
    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("lbFooter"));
    v->addWidget(footer_);
    lines_ = makeTable(this, QStringLiteral("dbgCFMX"), {"处方流水号", "药品名称", "收费标准", "规格", "单位", "数量", "金额"}, false);
    v->addWidget(lines_, 1);
    auto* edit = new QHBoxLayout;
    edit->addWidget(new QLabel(QStringLiteral("药品名称"), this));
    edDrug_ = new QLineEdit(this);
    edDrug_->setObjectName(QStringLiteral("edYPMC00"));
    // The drug name stays read-only. The quantity is opened by EditQuantityClick and locked again
    // by SaveQuantityClick.
    edDrug_->setReadOnly(true);
    edit->addWidget(edDrug_);
    edit->addWidget(new QLabel(QStringLiteral("数量"), this));
    edQty_ = new QLineEdit(this);
    edQty_->setObjectName(QStringLiteral("edYPZSL0"));
    edQty_->setReadOnly(true);
    edit->addWidget(edQty_);
    btnEdit_ = button(this, edit, QStringLiteral("btnEdit"), QStringLiteral("修改(&E)"));
    btnSave_ = button(this, edit, QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    v->addLayout(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRefresh_ = button(this, buttons, QStringLiteral("btnRefresh"), QStringLiteral("刷新(&R)"));
    btnAll_ = button(this, buttons, QStringLiteral("btnSelectAll"), QStringLiteral("全选(&S)"));
    btnOK_ = button(this, buttons, QStringLiteral("btnOK"), QStringLiteral("确定(&Q)"));
    auto* cancel = button(this, buttons, QStringLiteral("btnCancel"), QStringLiteral("取消(&C)"));
    v->addLayout(buttons);
    btnSave_->setEnabled(false);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmZYSF_YFCFXX_ADD000::OkClick);
    connect(btnAll_, &QPushButton::clicked, this, &TfrmZYSF_YFCFXX_ADD000::SelectAllClick);
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmZYSF_YFCFXX_ADD000::Refresh);
    connect(btnEdit_, &QPushButton::clicked, this, &TfrmZYSF_YFCFXX_ADD000::EditQuantityClick);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmZYSF_YFCFXX_ADD000::SaveQuantityClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTableWidget::currentCellChanged, this, [this] { listLines(); });
    // When the table is emptied the row is -1; cell() then returns empty texts and both fields go
    // blank.
    connect(lines_, &QTableWidget::currentCellChanged, this, [this](int row) {
        edDrug_->setText(cell(lines_, row, QStringLiteral("YPMC00")));
        edQty_->setText(cell(lines_, row, QStringLiteral("YPZSL0")));
    });
    for (QLineEdit* e : {edCFLSH0, edGHH000}) {
        e->installEventFilter(this);
        // Each edit that leaves text in either field runs the query again, so no button is needed
        // while typing.
        connect(e, &QLineEdit::textChanged, this, [this] {
            const bool any = !edCFLSH0->text().trimmed().isEmpty() || !edGHH000->text().trimmed().isEmpty();
            btnRefresh_->setEnabled(any);
            if (any) Refresh();
        });
    }
    if (!maintenanceAllowed()) {
        btnEdit_->hide();
        btnSave_->hide();
    }
    // Nothing is listed before a number is typed, so these buttons start disabled; Refresh and
    // listLines enable them as rows arrive.
    btnRefresh_->setEnabled(false);
    btnOK_->setEnabled(false);
    btnAll_->setEnabled(false);
    btnEdit_->setEnabled(false);
    resize(720, 460);
}

QString TfrmZYSF_YFCFXX_ADD000::cell(QTableWidget* t, int row, const QString& field) const {
    return cellOf(t, t == list_ ? listFields_ : lineFields_, row, field);
}

// Lists nothing while both filter fields are blank. Text put into them earlier has already run
// Refresh through textChanged with the PatientId of that moment; this call repeats it for the
// given patient.
void TfrmZYSF_YFCFXX_ADD000::LoadPrescriptions(qint64 patientId) {
    PatientId = patientId;
    Refresh();
}

void TfrmZYSF_YFCFXX_ADD000::Refresh() {
    const QString reg = edGHH000->text().trimmed();
    const QString number = edCFLSH0->text().trimmed();
    // Cleared here because with both filters blank no query runs that would empty the table.
    list_->setRowCount(0);
    if (!reg.isEmpty() || !number.isEmpty()) {
        // Leaves out prescriptions that have a line with THBZ00 other than '0', and those a
        // matching yj_yw0000 row names in ZLDCCF, a field the order picker hands out with its
        // orders. The "is not null" test matters: a single null inside "not in" would keep every
        // row from matching.
        QString sql = QStringLiteral(
            "select * from VW_SF_YFMZCF c where c.BCCFH0 is null and c.CFZT00 = '0' and c.DJH000 = 0 "
            "and c.BRID00 = cast(:id as numeric) "
            "and not exists (select 1 from YF_MZCFMX m where m.CFLSH0 = c.CFLSH0 and m.THBZ00 <> '0') "
            "and c.CFLSH0 not in (select o.ZLDCCF from yj_yw0000 o where o.MZZYBZ = '0' and o.ZLDCCF is not null "
            "                     and o.BRID00 = c.BRID00");
        // With a registration given, only orders of that registration count in the subquery. This
        // must be added before the closing bracket on the next step.
        if (!reg.isEmpty()) sql += QStringLiteral(" and o.ZYHGHH = :ghh");
        sql += QStringLiteral(")");
        const QStringList ex = OrderPickers::ParseList(ExcludedPrescriptions);
        // Unlike in the order picker, the condition is left out when there is nothing to exclude,
        // and its bind below with it.
        if (!ex.isEmpty()) sql += QStringLiteral(" and c.CFLSH0 <> all(string_to_array(:ex, ',')::numeric[])");
        if (!reg.isEmpty()) sql += QStringLiteral(" and c.GHH000 = :ghh");
        if (!number.isEmpty()) sql += QStringLiteral(" and c.CFLSH0::text like concat(:no, '%')");
        try {
            DbQuery q(&dm().DBHis);
            q.SetSql(sql + QStringLiteral(" order by c.CFLSH0"));
            q.Bind(QStringLiteral("id"), PatientId);
            if (!ex.isEmpty()) q.Bind(QStringLiteral("ex"), ex.join(u','));
            // One bind serves both places that name :ghh, the subquery and the main condition.
            if (!reg.isEmpty()) q.Bind(QStringLiteral("ghh"), reg);
            if (!number.isEmpty()) q.Bind(QStringLiteral("no"), number);
            fill(list_, q, listFields_);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        }
    }
    Money sum;
    for (int r = 0; r < list_->rowCount(); ++r) sum += Money::fromDbText(cell(list_, r, QStringLiteral("CFZJE0")));
    footer_->setText(QStringLiteral("合计: %1").arg(sum.toString(2)));
    // Here the list itself decides, not the lines of the current prescription as in the order
    // picker.
    btnOK_->setEnabled(list_->rowCount() > 0);
    btnAll_->setEnabled(list_->rowCount() > 0);
    if (list_->rowCount() > 0) list_->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    listLines();
}

void TfrmZYSF_YFCFXX_ADD000::listLines() {
    const QString rx = cell(list_, list_->currentRow(), QStringLiteral("CFLSH0"));
    lines_->setRowCount(0);
    // Emptied before loading, so a prescription without lines, or a failed query, does not show
    // the drug and quantity of the one before. When lines arrive, making the first one current
    // fills both fields again through the signal.
    edDrug_->clear();
    edQty_->clear();
    if (!rx.isEmpty()) {
        try {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select * from VW_SF_CFMX00 where CFLSH0 = cast(:no as numeric) order by cfid00"));
            q.Bind(QStringLiteral("no"), rx);
            fill(lines_, q, lineFields_);
            if (lines_->rowCount() > 0) lines_->setCurrentCell(0, 0);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        }
    }
    btnEdit_->setEnabled(lines_->rowCount() > 0);
}

// The same two results as in the order picker: selected rows in ChosenPrescriptions, at most 300,
// or the current one alone in CurrentPrescription.
void TfrmZYSF_YFCFXX_ADD000::OkClick() {
    ChosenPrescriptions.clear();
    CurrentPrescription.clear();
    const QList<int> rows = selectedRows(list_);
    if (rows.isEmpty()) CurrentPrescription = cell(list_, list_->currentRow(), QStringLiteral("CFLSH0"));
    for (int r : rows)
        if (ChosenPrescriptions.size() < 300) ChosenPrescriptions << cell(list_, r, QStringLiteral("CFLSH0"));
    accept();
}

// Takes the first 300 rows whatever is selected, and closes the dialog.
void TfrmZYSF_YFCFXX_ADD000::SelectAllClick() {
    ChosenPrescriptions.clear();
    CurrentPrescription.clear();
    for (int r = 0; r < list_->rowCount() && r < 300; ++r) ChosenPrescriptions << cell(list_, r, QStringLiteral("CFLSH0"));
    accept();
}

// Only unlocks the field and the save button; nothing is written before SaveQuantityClick.
void TfrmZYSF_YFCFXX_ADD000::EditQuantityClick() {
    edQty_->setReadOnly(false);
    edQty_->setFocus();
    edQty_->selectAll();
    btnSave_->setEnabled(true);
}

// Checks the typed quantity, asks whether another window holds the prescription, writes the line
// if not, and reloads the list. A refused number returns early, leaving the field open for another
// try.
void TfrmZYSF_YFCFXX_ADD000::SaveQuantityClick() {
    QString qty = edQty_->text();
    // Also normalises `qty`: a blank field is saved as 0.
    if (!OrderPickers::QuantityAccepted(qty)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("非法数值,请重新输入!"), IconInformation);
        edQty_->clear();
        edQty_->setFocus();
        return;
    }
    const QString line = cell(lines_, lines_->currentRow(), QStringLiteral("cfid00"));
    // "#" means that no window is in the way; other text names the window holding the
    // prescription. It stays empty when the statement fails before giving an answer.
    QString holder;
    try {
        // A short unit of its own; the prescription row is held while the quantity changes, so a
        // desk that takes it now waits for this change.
        dm().RunShortTransaction([&](DbQuery& q) {
            // A null from the function is turned into "#". The subquery finds the prescription
            // from the line's key, and "for update" locks that prescription's row, not the line's.
            q.SetSql(QStringLiteral(
                "select coalesce(SF_YF_CFSD_QT(c.CFLSH0, cast(:rzh as numeric), cast(:ck as integer)), '#') from YF_MZCF00 c "
                "where c.CFLSH0 = (select m.CFLSH0 from yf_mzcfmx m where m.cfid00 = cast(:id as numeric)) for update"));
            q.Bind(QStringLiteral("rzh"), LoginSession.LoginLogNo);
            q.Bind(QStringLiteral("ck"), Holder ? Holder->WindowId() : 0);
            q.Bind(QStringLiteral("id"), line);
            q.Open();
            holder = q.IsEmpty() ? QStringLiteral("#") : q.Field(0).AsString();
            // Leaves without the update. The message is shown after the transaction has returned,
            // so no row stays locked while the box waits for the cashier.
            if (holder != QLatin1String("#")) return;
            q.SetSql(QStringLiteral("update yf_mzcfmx set ypzsl0 = cast(:q as numeric) where cfid00 = cast(:id as numeric)"));
            q.Bind(QStringLiteral("q"), qty);
            q.Bind(QStringLiteral("id"), line);
            q.ExecSQL();
        });
    } catch (const EDatabaseError& e) {
        ShowDetailMessage(QStringLiteral("操作失败"), QStringLiteral("修改病人处方数量出现错误！"),
                          QStringLiteral("update yf_mzcfmx出错！") + e.message());
    }
    // An empty holder means an exception came before the answer; its message has already been
    // shown.
    if (holder != QLatin1String("#") && !holder.isEmpty())
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该处方正在其他收费窗口(") + holder + QStringLiteral(")收费,不能修改数量!"),
                         IconInformation);
    // Reached after success, refusal and error alike: the field is locked again and the reload
    // shows what the database really holds.
    edQty_->setReadOnly(true);
    btnSave_->setEnabled(false);
    Refresh();
}

bool TfrmZYSF_YFCFXX_ADD000::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edCFLSH0 || watched == edGHH000) && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int row = list_->currentRow();
        // Without listed rows there is nothing to confirm or move through, so these keys keep
        // their default handling.
        if (btnOK_->isEnabled()) {
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Space) {
                OkClick();
                return true;
            }
            if (ke->key() == Qt::Key_Down && row + 1 < list_->rowCount()) {
                list_->setCurrentCell(row + 1, 0, QItemSelectionModel::NoUpdate);
                return true;
            }
            if (ke->key() == Qt::Key_Up && row > 0) {
                list_->setCurrentCell(row - 1, 0, QItemSelectionModel::NoUpdate);
                return true;
            }
        }
        // Stands outside the test above so that it works with an empty list too. The digits are
        // those shown in the two labels, "(1)" and "(2)".
        if (ke->modifiers() & Qt::AltModifier && (ke->key() == Qt::Key_1 || ke->key() == Qt::Key_2)) {
            QLineEdit* e = ke->key() == Qt::Key_1 ? edCFLSH0 : edGHH000;
            e->setFocus();
            e->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the order line editor ------------------------------------------------------------------

TfrmZYSF_YJJJ00_EDIT00::TfrmZYSF_YJJJ00_EDIT00(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_YJJJ00_EDIT00"));
    setWindowTitle(QStringLiteral("医技单维护"));
    auto* g = new QGridLayout(this);
    // The object names are the contract of this dialog: Field() finds the edits by them, and
    // EditLine, openItemPicker and OkClick use the same strings.
    const QList<std::pair<const char*, const char*>> shown = {{"edYJDJH0", "医技单号"}, {"edSFXM00", "收费项目"},
                                                              {"edSFJE00", "收费标准"}, {"edSFCS00", "收费次数"},
                                                              {"edZFBL00", "自付比率"}, {"edGFBL00", "公费比率"}};
    int row = 0;
    for (const auto& [name, caption] : shown) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        g->addWidget(e, row++, 1);
        e->installEventFilter(this);
    }
    // These edits only carry values between EditLine, the item picker and OkClick. They are
    // children without a place in the layout, so they must be hidden.
    for (const char* name : {"edSFXMID", "edYBLB00_YJEDIT", "edYBZXLB_YJEDIT", "edFBBH00_YJEDIT"}) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->hide();
    }
    Field(QStringLiteral("edYJDJH0"))->setReadOnly(true);
    Field(QStringLiteral("edZFBL00"))->setReadOnly(true);
    Field(QStringLiteral("edGFBL00"))->setReadOnly(true);
    // An addition starts with a count of 1; for a change or deletion EditLine replaces it with the
    // line's own.
    Field(QStringLiteral("edSFCS00"))->setText(QStringLiteral("1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK_ = button(this, buttons, QStringLiteral("btnOK"), QStringLiteral("确定(&Q)"));
    auto* cancel = button(this, buttons, QStringLiteral("btnCancel"), QStringLiteral("取消(&C)"));
    g->addLayout(buttons, row, 0, 1, 2);
    btnOK_->setEnabled(false);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmZYSF_YJJJ00_EDIT00::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The same four names as in updateOk; a field required there has to be connected here too.
    for (const char* name : {"edYJDJH0", "edSFXM00", "edSFJE00", "edSFCS00"})
        connect(Field(QString::fromLatin1(name)), &QLineEdit::textChanged, this, &TfrmZYSF_YJJJ00_EDIT00::updateOk);
}

// Returns nullptr for an unknown name, and the callers use the result unchecked, so a new field
// must be created in the constructor first.
QLineEdit* TfrmZYSF_YJJJ00_EDIT00::Field(const QString& name) const { return findChild<QLineEdit*>(name); }

// Any mode other than the words for adding and changing counts as deletion, flag "3". Adding
// leaves item, price and count open, changing only the count, deleting none of them.
void TfrmZYSF_YJJJ00_EDIT00::SetMode(const QString& mode) {
    Mode = mode;
    OperationFlag = mode == QStringLiteral("添加") ? QStringLiteral("1") : mode == QStringLiteral("修改") ? QStringLiteral("2") : QStringLiteral("3");
    const bool change = OperationFlag == QLatin1String("2"), remove = OperationFlag == QLatin1String("3");
    Field(QStringLiteral("edSFXM00"))->setReadOnly(change || remove);
    Field(QStringLiteral("edSFJE00"))->setReadOnly(change || remove);
    Field(QStringLiteral("edSFCS00"))->setReadOnly(remove);
}

void TfrmZYSF_YJJJ00_EDIT00::UnlockPrice() { Field(QStringLiteral("edSFJE00"))->setReadOnly(false); }

// Checks only that the four fields are filled; whether they hold numbers is decided in OkClick.
void TfrmZYSF_YJJJ00_EDIT00::updateOk() {
    bool ok = true;
    for (const char* name : {"edYJDJH0", "edSFXM00", "edSFJE00", "edSFCS00"})
        ok = ok && !Field(QString::fromLatin1(name))->text().trimmed().isEmpty();
    btnOK_->setEnabled(ok);
}

// `typed` is the key that opened the picker and becomes its first search text; a space is trimmed
// to an empty search. Cancelling leaves the editor's fields as they were.
void TfrmZYSF_YJJJ00_EDIT00::openItemPicker(const QString& typed) {
    if (PatientCategory.trimmed().isEmpty()) PatientCategory = QStringLiteral("0");
    TfrmMZSF_ShowAllSFXMMC picker(this);
    picker.FeeClass = Field(QStringLiteral("edFBBH00_YJEDIT"))->text();
    picker.SetYBBRLB(PatientCategory);
    picker.LoadItems(Field(QStringLiteral("edYBZXLB_YJEDIT"))->text());
    picker.SetSearchText(typed.trimmed());
    if (RunModal(picker) != QDialog::Accepted) return;
    const FeeItemValues item = picker.ChosenItem();
    // A choice without an item id changes nothing, so id, name, price and ratios always come from
    // the same item.
    if (item.value(QStringLiteral("SFXMID")).trimmed().isEmpty()) return;
    Field(QStringLiteral("edSFXMID"))->setText(item.value(QStringLiteral("SFXMID")));
    Field(QStringLiteral("edSFXM00"))->setText(item.value(QStringLiteral("XMMC00")));
    Field(QStringLiteral("edSFJE00"))->setText(item.value(QStringLiteral("SFJE00")));
    Field(QStringLiteral("edZFBL00"))->setText(item.value(QStringLiteral("ZFBL00")));
    Field(QStringLiteral("edGFBL00"))->setText(item.value(QStringLiteral("JMBL00")));
}

void TfrmZYSF_YJJJ00_EDIT00::OkClick() {
    // EditLine does not fill the two ratios, so a change or deletion sends 0 for both unless an
    // item was picked.
    for (const char* name : {"edZFBL00", "edGFBL00"})
        if (Field(QString::fromLatin1(name))->text().trimmed().isEmpty()) Field(QString::fromLatin1(name))->setText(QStringLiteral("0"));
    // Declared outside the try block because the handler uses them to tell a refusal by the
    // procedure from other errors.
    QString message, detail;
    try {
        // Throws the database error type for text that is no plain decimal, so bad input takes the
        // same path as a failed call. All values are converted before the transaction starts.
        auto number = [this](const char* name) {
            const QString t = Field(QString::fromLatin1(name))->text().trimmed();
            const auto m = FeeEntryModel::IsPlainDecimal(t) ? Money::tryParse(t) : std::nullopt;
            if (!m) throw EDatabaseError(QStringLiteral("\"%1\" 不是有效的数值").arg(t));
            return m->toDbText();
        };
        // A blank item id, as when a name was typed without the picker, is sent as 0 and not
        // refused.
        const QString order = number("edYJDJH0"), item = Field(QStringLiteral("edSFXMID"))->text().trimmed().isEmpty()
                                                             ? QStringLiteral("0") : number("edSFXMID");
        const QString price = number("edSFJE00"), count = number("edSFCS00");
        const QString ratio = number("edZFBL00"), other = number("edGFBL00");
        // Committed at once in a unit of its own, so the next window's commit or rollback neither
        // keeps nor loses it behind the cashier's back.
        dm().RunShortTransaction([&](DbQuery& q) {
            // The two trailing nulls hold the places of the output arguments, which come back as
            // as_yhmsg0 and as_sysmsg.
            q.SetSql(QStringLiteral(
                "call SP_SF_YJJJ00_EDIT00(cast(:id as numeric), cast(:order as numeric), cast(:item as numeric), "
                "cast(:price as numeric), cast(:count as numeric), 'Y', cast(:ratio as numeric), cast(:other as numeric), "
                ":flag, null, null)"));
            q.Bind(QStringLiteral("id"), LineId);
            q.Bind(QStringLiteral("order"), order);
            q.Bind(QStringLiteral("item"), item);
            q.Bind(QStringLiteral("price"), price);
            q.Bind(QStringLiteral("count"), count);
            q.Bind(QStringLiteral("ratio"), ratio);
            q.Bind(QStringLiteral("other"), other);
            q.Bind(QStringLiteral("flag"), OperationFlag);
            // Opened as a query, not executed, because CALL returns the output arguments as a row.
            q.Open();
            message = q.FieldByName(QStringLiteral("as_yhmsg0")).AsString().trimmed();
            detail = q.FieldByName(QStringLiteral("as_sysmsg")).AsString();
            // The procedure reports a refusal as text, not as an error. Throwing here makes the
            // transaction end by an exception and not normally.
            if (!message.isEmpty()) throw EDatabaseError(message);
        });
    } catch (const EDatabaseError& e) {
        if (!message.isEmpty()) ShowDetailMessage(QStringLiteral("操作失败"), message, detail);
        else ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        // The dialog stays open with the entered values, and EditLine does not refresh.
        return;
    }
    accept();
}

bool TfrmZYSF_YJJJ00_EDIT00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Enter moves to the next field, so a line can be typed through without confirming it by
        // accident.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        auto* item = Field(QStringLiteral("edSFXM00"));
        // A letter or space in the item name opens the picker and is not typed; digits and other
        // characters reach the field. For a change or deletion the name is read-only and the
        // picker stays closed.
        if (watched == item && !item->isReadOnly() && !ke->text().isEmpty()) {
            const QChar c = ke->text().at(0);
            if (c.isLetter() || c == u' ') {
                openItemPicker(ke->text());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
