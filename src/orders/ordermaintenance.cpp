/*
 * Finds a visit by number or by card, lists its open medical-technology orders for a period, and
 * deletes, edits, groups or ungroups the chosen ones. OrderMaintenance holds the visit, the listed
 * rows and their total without any widget; TfrmYJ_xmwh copies its boxes into that model, calls it
 * and redraws both grids from it. A look-up has to come before the listing, because the patient
 * number it leaves decides what is listed: 0 means no visit, -1 a failed look-up. Every change to
 * the orders ends in its own commit or rollback, and after nearly all of them the window reads the
 * list again instead of patching the grid.
 */
#include "orders/ordermaintenance.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/usermaskedit.h"
#include "orders/orderedit.h"
#include "orders/yjorderprocs.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kMaintenanceTitle = QStringLiteral("医技项目维护");

// The hourglass while a card is read or a look-up runs.
struct OrderMaintenanceBusy {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope restores the cursor on an early return or an exception too.
    OrderMaintenanceBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OrderMaintenanceBusy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The order here is the order of the first twenty columns in the select of ListVisitOrders, which
// copies them by position. Code elsewhere relies on fixed places, such as 8 for quantity, 9 for
// amount and 19 for the order number, so a moved or inserted column must be changed in all of
// them.
const QStringList& OrderMaintenance::Columns() {
    static const QStringList c = {
        QStringLiteral("分组号"),   QStringLiteral("类别"),     QStringLiteral("门诊/住院号"), QStringLiteral("姓名"),
        QStringLiteral("婴儿姓名"), QStringLiteral("急诊"),     QStringLiteral("项目名称"),    QStringLiteral("执行科室"),
        QStringLiteral("数量"),     QStringLiteral("总金额"),   QStringLiteral("诊断"),        QStringLiteral("部位"),
        QStringLiteral("备注"),     QStringLiteral("开单科室"), QStringLiteral("录入人"),      QStringLiteral("开单日期"),
        QStringLiteral("开单时间"), QStringLiteral("医生"),     QStringLiteral("疑退"),        QStringLiteral("医技单号")};
    return c;
}

// Returns the refusal text, or an empty string when the visit may be used. It refuses only an
// outpatient (kind "0") found by number whose patient has an active card that was not read, unless
// the registration passes the category test. It reads Kind, Number and PatientId, so takeVisit
// must have filled them first.
QString OrderMaintenance::checkCardForVisit() const {
    if (CardReadFlag || Kind != u"0" || Number.isEmpty()) return {};
    if (!PatientHasActiveCard(QString::number(static_cast<qint64>(PatientId)))) return {};
    if (IsRegistrationCategoryZero(Number)) return {};
    return QStringLiteral("持卡门诊病人必须读卡！");
}

// An empty result means success. An empty number is also a success: it drops the visit and sets
// the patient to 0, which makes ListVisitOrders show the orders of the whole kind.
QString OrderMaintenance::LookupVisitByNumber(const QString& number) {
    Number = number.trimmed();
    Visit = OrderVisit();
    if (Number.isEmpty()) {
        VisitId = 0;
        PatientId = 0;
        return {};
    }
    const QString failed = takeVisit(0, Kind, Number);
    if (!failed.isEmpty()) return failed;
    // Checked after the look-up because the patient and the kind are known only then. A refusal
    // throws the found visit away again, so its orders cannot be listed.
    const QString refused = checkCardForVisit();
    if (!refused.isEmpty()) FailLookup();
    return refused;
}

// The card check is not run on this path, since the patient number comes from a card. The flag is
// set only after success and then lets later checks on the visit and its rows pass.
QString OrderMaintenance::LookupVisitByPatient(double patientId) {
    const QString failed = takeVisit(patientId, QString(), QString());
    if (failed.isEmpty()) CardReadFlag = true;
    return failed;
}

// Shared by both look-ups: one passes a patient with empty kind and number, the other patient 0
// with both filled. On success the visit's own number and kind replace what was asked for, so Kind
// may differ from the button the user had chosen.
QString OrderMaintenance::takeVisit(double patientId, const QString& kind, const QString& number) {
    try {
        Visit = LookupOrderVisit(patientId, kind, number);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        FailLookup();
        return e.message();
    }
    Number = Visit.number;
    VisitId = Visit.visitId;
    PatientId = Visit.patientId;
    Kind = Visit.kind;
    return {};
}

// -1 keeps a failed look-up apart from 0, "no visit asked for". Without that difference the window
// would go on to list orders after a refusal. Number and Kind stay as they were.
void OrderMaintenance::FailLookup() {
    PatientId = -1;
    VisitId = 0;
    Visit = OrderVisit();
    rows_.clear();
    total_ = Money();
}

// Rows and total are emptied before the query runs, so a database error never leaves the former
// visit's orders behind. The error itself goes to the caller.
void OrderMaintenance::ListVisitOrders() {
    rows_.clear();
    total_ = Money();
    // The swap works on copies: a period entered backwards, say the 20th to the 5th, is read as
    // the 5th to the 20th while From and To keep what the user entered.
    QDate a = From, b = To;
    if (a > b) std::swap(a, b);
    // the patient's orders when a visit is held, else every order of the kind
    const bool byPatient = !Number.isEmpty() || PatientId != 0;
    DbQuery q(&dm().DBHis);
    // Both conditions are put in as SQL text, while their values are bound below. The visible text
    // has no :dept or :held, so OrderDeskCondition has to supply these two placeholders.
    q.SetSql(QStringLiteral("select w.yjfzh0, w.mzzybz, w.zyhghh, w.brxm00, w.yexm00, w.jzbz00, w.zlxmjc, w.zxksmc, w.sl0000, "
                            "w.zje000, w.zdmc00, w.bwmc00, w.bz0000, w.kdksmc, w.lrxm00, w.kdrq00, w.kdsj00, w.kdysxm, "
                            "case when w.xmzt00 = '5' then '是' else '否' end as yt, w.yjdjh0, w.brid00, w.csrq00 "
                            "from vw_yj_yw0000_wzx w where w.xmzt00 in ('0', '5', '1') and %1 and %2 "
                            "and w.kdrq00 between :d1 and :d2 order by w.yjdjh0")
                 .arg(byPatient ? QStringLiteral("w.brid00 = :who") : QStringLiteral("w.mzzybz = :who"),
                      OrderDeskCondition(QStringLiteral("w"))));
    q.Bind(QStringLiteral("who"), byPatient ? QVariant(static_cast<qint64>(PatientId)) : QVariant(Kind));
    q.Bind(QStringLiteral("dept"), VisitDeptNo);
    q.Bind(QStringLiteral("held"), HeldOrderList(HeldOrders));
    // The dates are compared as yyyyMMdd text, where alphabetical order equals date order. Both
    // ends of the period are included.
    q.Bind(QStringLiteral("d1"), a.toString(QStringLiteral("yyyyMMdd")));
    q.Bind(QStringLiteral("d2"), b.toString(QStringLiteral("yyyyMMdd")));
    for (q.Open(); !q.Eof(); q.Next()) {
        OrderMaintenanceRow r;
        for (int c = 0; c < Columns().size(); ++c) r.cells << q.Field(c).AsString().trimmed();
        // The raw values are taken out before the cells are turned into display text. Later checks
        // need the kind as "1" or "0", and cells[1] no longer holds it after the next lines.
        r.groupNo = r.cells[0].toDouble();
        r.kind = r.cells[1];
        r.cells[1] = r.kind == u"1" ? QStringLiteral("住院") : QStringLiteral("门诊");
        r.cells[5] = r.cells[5] == u"Y" ? QStringLiteral("√") : QString();
        r.name = r.cells[3];
        // A quantity that cannot be parsed becomes the default Quantity. Group compares these
        // texts, so every row must get its quantity through the same formatting.
        r.quantity = Quantity::tryParse(r.cells[8]).value_or(Quantity()).toString();
        r.cells[8] = r.quantity;
        // An amount that cannot be parsed counts as the default Money, so one bad row does not
        // stop the listing or the total.
        r.total = Money::tryParse(r.cells[9]).value_or(Money());
        r.cells[9] = r.total.toString(2);
        r.orderNo = r.cells[19].toDouble();
        r.patientId = q.Field(20).AsString().toDouble();
        total_ = total_ + r.total;
        rows_ << r;
    }
    q.Close();
}

// Order number 0 gives an empty list without a query. The five cells follow the columns of the
// detail grid, and the row id is kept apart from them because a deletion needs it but the grid
// does not show it.
QList<OrderDetailRow> OrderMaintenance::DetailsOf(double orderNo) const {
    QList<OrderDetailRow> rows;
    if (orderNo == 0) return rows;
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select ID0000, XMMC00, JGDW00, SL0000, CKZ000, BZ0000 from YJ_YWXMMX where YJDJH0 = :o "
                            "order by ID0000"));
    q.Bind(QStringLiteral("o"), static_cast<qint64>(orderNo));
    for (q.Open(); !q.Eof(); q.Next()) {
        OrderDetailRow r;
        r.id = q.Field(0).AsString().toDouble();
        r.cells << q.Field(1).AsString().trimmed() << q.Field(2).AsString().trimmed()
                << Quantity::tryParse(q.Field(3).AsString()).value_or(Quantity()).toString() << q.Field(4).AsString().trimmed()
                << q.Field(5).AsString().trimmed();
        rows << r;
    }
    q.Close();
    return rows;
}

// Takes the order numbers of the listed rows, 200 at most. The list is sorted by order number, so
// with 250 rows the last 50 are left out.
QStringList OrderMaintenance::ReturnedOrders() const {
    QStringList numbers;
    for (const OrderMaintenanceRow& r : rows_) {
        if (numbers.size() == 200) break;
        numbers << r.cells[19];
    }
    return numbers;
}

// The same rule as checkCardForVisit, applied to the patient of one row before it is deleted or
// edited. When no number is held, the list covers many patients and no card is asked for.
QString OrderMaintenance::CheckCardForRow(const OrderMaintenanceRow& row) const {
    if (row.kind == u"1" || CardReadFlag || Number.isEmpty()) return {};
    if (!PatientHasActiveCard(QString::number(static_cast<qint64>(row.patientId)))) return {};
    if (IsRegistrationCategoryZero(Number)) return {};
    return QStringLiteral("持卡门诊病人必需读卡！");
}

// True only for an order that exists and carries "N"; an order that is gone gives false.
bool OrderMaintenance::EnteredElsewhere(double orderNo) const {
    DbQuery q(&dm().DBHis);
    q.SetSql(QStringLiteral("select yjlrbz from yj_yw0000 where yjdjh0 = :o"));
    q.Bind(QStringLiteral("o"), static_cast<qint64>(orderNo));
    q.Open();
    return !q.IsEmpty() && q.Field(0).AsString().trimmed() == u"N";
}

// A detail id other than 0 deletes that one detail row, and 0 deletes the whole order. The result
// is the error text, empty on success.
QString OrderMaintenance::Delete(double orderNo, double groupNo, double detailId) const {
    try {
        if (detailId != 0) YjDeleteDetailRow(static_cast<qint64>(detailId), LoginSession.DeptId);
        else YjDeleteOrder(static_cast<qint64>(orderNo), LoginSession.DeptId);
        // priced again; a pricing failure undoes only itself
        try {
            // Pricing runs after the deletion so that it sees what is left, and before the commit
            // so that both become visible together. Its errors are swallowed on purpose here: the
            // deletion is still committed when pricing fails.
            YjPriceOrder(static_cast<qint64>(orderNo));
        } catch (const EDatabaseError&) {
        }
        // Group number 0 means the order belongs to no group. Otherwise the group is priced too,
        // since it has just lost an order or part of one.
        if (groupNo != 0) {
            try {
                YjPriceGroup(static_cast<qint64>(groupNo));
            } catch (const EDatabaseError&) {
            }
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        return e.message();
    }
    return {};
}

// The first selected row leads, and each later row is joined to it. `stop` reports a broken rule
// that ends the loop, while `errors` collects database refusals that do not.
void OrderMaintenance::Group(const QList<OrderMaintenanceRow>& selected, QString& stop, QStringList& errors) const {
    stop.clear();
    errors.clear();
    if (selected.size() < 2) return;
    const OrderMaintenanceRow& leader = selected.first();
    try {
        for (int i = 1; i < selected.size(); ++i) {
            const OrderMaintenanceRow& r = selected[i];
            if (r.name.trimmed() != leader.name.trimmed()) {
                stop = QStringLiteral("不同的病人不能同组");
                break;
            }
            if (r.quantity != leader.quantity) {
                stop = QStringLiteral("数量不相等的项目不能同组！");
                break;
            }
            // each row in a savepoint of its own: a refused row undoes only itself
            try {
                YjGroupOrder(static_cast<qint64>(leader.orderNo), static_cast<qint64>(r.orderNo));
            } catch (const EDatabaseError& e) {
                errors << e.message();
            }
        }
        // Reached after a break as well, so rows joined before the stop stay joined. With A, B and
        // C selected and C under another name, B is joined to A, C is left alone and `stop` holds
        // the reason.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        errors << e.message();
    }
}

// Each row is tried on its own: a refused one adds its message and the others are still ungrouped
// and committed together. A failing commit rolls all of them back.
void OrderMaintenance::Ungroup(const QList<OrderMaintenanceRow>& selected, QStringList& errors) const {
    errors.clear();
    try {
        for (const OrderMaintenanceRow& r : selected) {
            try {
                YjUngroupOrder(static_cast<qint64>(r.orderNo));
            } catch (const EDatabaseError& e) {
                errors << e.message();
            }
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        errors << e.message();
    }
}

TfrmYJ_xmwh::TfrmYJ_xmwh(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmYJ_xmwh"));
    setWindowTitle(kMaintenanceTitle);
    setKeyPreview(true);
    resize(812, 472);
    auto* bar = new QToolBar(this);
    auto tool = [this, bar](const char* name, const char* caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    TBtnReadICK = tool("TBtnReadICK", "读卡(&K)");
    TBtnAdd = tool("TBtnAdd", "增加(&A)");
    TBtnDelete = tool("TBtnDelete", "删除(&D)");
    TBtnEdit = tool("TBtnEdit", "修改(&E)");
    TBtnImport = tool("TBtnImport", "引用(&I)");
    TBtnTZ = tool("TBtnTZ", "同组(&T)");
    TBtnQxtz = tool("TBtnQxtz", "消组(&C)");
    TlBtnZX = tool("TlBtnZX", "执行(&Y)");
    TBtnRefresh = tool("TBtnRefresh", "刷新(&R)");
    TBtnPrint = tool("TBtnPrint", "打印(&P)");
    TBtnHelp = tool("TBtnHelp", "帮助(&H)");
    TBtnExit = tool("TBtnExit", "退出(&X)");
    TBtnAdd->setEnabled(false);
    TBtnImport->setEnabled(false);
    TlBtnZX->setEnabled(false);
    // A widget in a toolbar is shown and hidden through its action, not through the button. The
    // positions count the tool() calls above from 0, so a button added before these two shifts the
    // numbers.
    bar->actions().at(9)->setVisible(false);   // 打印
    bar->actions().at(10)->setVisible(false);  // 帮助

    RBtnMz = new QRadioButton(QStringLiteral("门诊号(&M)"), this);
    RBtnMz->setObjectName(QStringLiteral("RBtnMz"));
    RBtnZY = new QRadioButton(QStringLiteral("住院号(&Z)"), this);
    RBtnZY->setObjectName(QStringLiteral("RBtnZY"));
    auto line = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    UMEdtZYHGHH = line("UMEdtZYHGHH", false);
    UMEdtZYHGHH->setMinimumWidth(120);
    EdtKH = line("EdtKH", false);
    EdtXm = line("EdtXm", true);
    EdtXb = line("EdtXb", true);
    UMEdtCsrq = line("UMEdtCsrq", true);
    EdtCh = line("EdtCh", true);
    EdtKb = line("EdtKb", true);
    EdtFb = line("EdtFb", true);
    EdtZhye = line("EdtZhye", true);
    DTPFrom = new QDateEdit(this);
    DTPFrom->setObjectName(QStringLiteral("DTPFrom"));
    DTPEnd = new QDateEdit(this);
    DTPEnd->setObjectName(QStringLiteral("DTPEnd"));
    for (QDateEdit* d : {DTPFrom, DTPEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        d->setCalendarPopup(true);
    }
    // the period ends today by the server's clock
    try {
        // When the server cannot be asked, the boxes keep their initial dates and the window still
        // opens.
        const QDate today = GetServerDateTime(this).date();
        DTPEnd->setDate(today);
        DTPFrom->setDate(today.addDays(-LoadedParameters.SF_YJXMYXTS));
    } catch (const EDatabaseError&) {
    }

    auto* panel = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    panel->addWidget(RBtnMz, 0, 0);
    panel->addWidget(RBtnZY, 0, 1);
    panel->addWidget(UMEdtZYHGHH, 0, 2);
    panel->addWidget(label("卡号"), 0, 3);
    panel->addWidget(EdtKH, 0, 4);
    panel->addWidget(label("开单日期"), 0, 5);
    panel->addWidget(DTPFrom, 0, 6);
    panel->addWidget(label("------"), 0, 7);
    panel->addWidget(DTPEnd, 0, 8);
    panel->addWidget(label("姓名"), 1, 0);
    panel->addWidget(EdtXm, 1, 1);
    panel->addWidget(label("性别"), 1, 2);
    panel->addWidget(EdtXb, 1, 3);
    panel->addWidget(label("年龄"), 1, 4);
    panel->addWidget(UMEdtCsrq, 1, 5);
    panel->addWidget(label("住院床号"), 1, 6);
    panel->addWidget(EdtCh, 1, 7, 1, 2);
    panel->addWidget(label("科别"), 2, 0);
    panel->addWidget(EdtKb, 2, 1);
    panel->addWidget(label("费别"), 2, 2);
    panel->addWidget(EdtFb, 2, 3);
    panel->addWidget(label("账户"), 2, 4);
    panel->addWidget(EdtZhye, 2, 5, 1, 4);

    DBGridEhYw = new QTableWidget(0, static_cast<int>(OrderMaintenance::Columns().size()), this);
    DBGridEhYw->setObjectName(QStringLiteral("DBGridEhYw"));
    DBGridEhYw->setHorizontalHeaderLabels(OrderMaintenance::Columns());
    DBGridEhYwmx = new QTableWidget(0, 5, this);
    DBGridEhYwmx->setObjectName(QStringLiteral("DBGridEhYwmx"));
    DBGridEhYwmx->setHorizontalHeaderLabels({QStringLiteral("项目名称"), QStringLiteral("结果单位"), QStringLiteral("数量"),
                                             QStringLiteral("参考值"), QStringLiteral("备注")});
    for (QTableWidget* g : {DBGridEhYw, DBGridEhYwmx}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->verticalHeader()->setDefaultSectionSize(22);
    }
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGridEhYw);
    split->addWidget(DBGridEhYwmx);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addWidget(bar);
    all->addLayout(panel);
    all->addWidget(split, 1);

    connect(TBtnReadICK, &QToolButton::clicked, this, &TfrmYJ_xmwh::ReadCardClick);
    connect(TBtnDelete, &QToolButton::clicked, this, &TfrmYJ_xmwh::TBtnDeleteClick);
    connect(TBtnEdit, &QToolButton::clicked, this, &TfrmYJ_xmwh::TBtnEditClick);
    connect(TBtnTZ, &QToolButton::clicked, this, &TfrmYJ_xmwh::TBtnTZClick);
    connect(TBtnQxtz, &QToolButton::clicked, this, &TfrmYJ_xmwh::TBtnQxtzClick);
    connect(TBtnRefresh, &QToolButton::clicked, this, &TfrmYJ_xmwh::TBtnRefreshClick);
    connect(TBtnExit, &QToolButton::clicked, this, &TfrmYJ_xmwh::TBtnExitClick);
    // textEdited fires only when the user types, not on setText. That lets showVisit write the
    // number without clearing the boxes it is about to fill. Typing also ends the validity of a
    // card read earlier.
    connect(UMEdtZYHGHH, &QLineEdit::textEdited, this, [this] {
        clearPatientBoxes();
        m_.CardReadFlag = false;
    });
    // Hangs on clicked, which setChecked does not emit. When showVisit moves the button to the
    // kind of the found visit, the grids and the card flag are therefore left alone.
    auto kindChanged = [this] {
        m_.Kind = RBtnMz->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
        DBGridEhYw->setRowCount(0);
        DBGridEhYwmx->setRowCount(0);
        clearPatientBoxes();
        m_.CardReadFlag = false;
    };
    connect(RBtnMz, &QRadioButton::clicked, this, kindChanged);
    connect(RBtnZY, &QRadioButton::clicked, this, kindChanged);
    // Filling the order grid can move the current cell; filling_ holds back the detail query until
    // the rows are complete.
    connect(DBGridEhYw, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_) fillDetails();
    });
    // Keeps the rows in the order the user picked them, because the first one leads a group. The
    // selection reports one index per column, so a row shows up many times and is added only once.
    connect(DBGridEhYw->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& on, const QItemSelection& off) {
                for (const QModelIndex& i : off.indexes()) selectionOrder_.removeAll(i.row());
                for (const QModelIndex& i : on.indexes())
                    if (!selectionOrder_.contains(i.row())) selectionOrder_ << i.row();
            });
    SetupCardEdit(TBtnReadICK, EdtKH);
    RBtnMz->setChecked(true);
}

QDate TfrmYJ_xmwh::dateFrom() const { return DTPFrom->date(); }
void TfrmYJ_xmwh::setDateFrom(const QDate& d) { DTPFrom->setDate(d); }
QDate TfrmYJ_xmwh::dateEnd() const { return DTPEnd->date(); }
void TfrmYJ_xmwh::setDateEnd(const QDate& d) { DTPEnd->setDate(d); }

void TfrmYJ_xmwh::clearPatientBoxes() {
    for (QLineEdit* e : {EdtXm, EdtXb, EdtCh, EdtKb, EdtFb, UMEdtCsrq, EdtZhye}) e->clear();
}

// Shows the text, then empties model, grids and boxes together so that nothing of the former
// patient stays on screen.
void TfrmYJ_xmwh::failLookup(const QString& text) {
    ShowDetailMessage(kMaintenanceTitle, text, text);
    m_.FailLookup();
    DBGridEhYw->setRowCount(0);
    DBGridEhYwmx->setRowCount(0);
    clearPatientBoxes();
}

// `feeClassName` picks which of two names fills the 费别 box: the fee class after a card entered in
// the card box, the insurance name on the other paths.
void TfrmYJ_xmwh::showVisit(bool feeClassName) {
    const OrderVisit& v = m_.Visit;
    UMEdtZYHGHH->setText(v.number);
    (v.kind == u"1" ? RBtnZY : RBtnMz)->setChecked(true);
    EdtXm->setText(v.name);
    EdtXb->setText(v.sex);
    UMEdtCsrq->setText(v.age);
    EdtCh->setText(v.bed);
    EdtKb->setText(v.dept);
    EdtFb->setText(feeClassName ? v.feeClassName : v.insuranceName);
    EdtZhye->setText(v.BalanceText());
}

// Only Enter starts the look-up. A number typed by hand drops the card flag first, so a patient
// with an active card is refused here even if the card was read before.
void TfrmYJ_xmwh::UMEdtZYHGHHKeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    m_.CardReadFlag = false;
    m_.Kind = RBtnZY->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    clearPatientBoxes();
    const QString refused = m_.LookupVisitByNumber(UMEdtZYHGHH->text());
    if (!refused.isEmpty()) {
        failLookup(refused);
        return;
    }
    if (!m_.Number.isEmpty()) showVisit(false);
    listVisitOrders();
}

// Both card paths end here. Patient 0 is reported as an invalid card and starts no look-up,
// because takeVisit uses 0 for "search by number".
void TfrmYJ_xmwh::afterPatientFound(double patientId, bool feeClassName) {
    clearPatientBoxes();
    if (patientId == 0) {
        ShowWarningBox(QStringLiteral("无效卡"));
        return;
    }
    const QString refused = m_.LookupVisitByPatient(patientId);
    if (!refused.isEmpty()) {
        failLookup(refused);
        return;
    }
    showVisit(feeClassName);
    listVisitOrders();
}

// The busy object lives in an inner block, so the normal cursor is back before any message box
// opens. An empty or non-numeric patient text converts to 0 and ends as an invalid card.
void TfrmYJ_xmwh::ReadCardClick() {
    QString cardNo, faceNo, patientId;
    int staff = 0;
    bool read = false;
    {
        OrderMaintenanceBusy busy;
        read = ReadValidCard(QStringLiteral("1"), cardNo, staff, faceNo, patientId);
    }
    if (!read) return;
    afterPatientFound(patientId.toDouble(), false);
}

// The key is passed on by reference, so the reader may change it for the caller. The patient is
// taken from the shared CardReadState, which is read only after a successful call.
void TfrmYJ_xmwh::EdtKHKeyPress(int& key) {
    bool read = false;
    {
        OrderMaintenanceBusy busy;
        read = ReadPatientCard(QStringLiteral("1"), QStringLiteral("0"), EdtKH, key);
    }
    if (!read) return;
    afterPatientFound(CardReadState.PatientId.toDouble(), true);
}

// Looks the number up again but, unlike Enter in the number box, keeps the card flag. A patient
// whose card was read is therefore not refused on refresh.
void TfrmYJ_xmwh::TBtnRefreshClick() {
    m_.Kind = RBtnZY->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    const bool card = m_.CardReadFlag;
    const QString refused = m_.LookupVisitByNumber(UMEdtZYHGHH->text());
    m_.CardReadFlag = card;
    if (!refused.isEmpty()) {
        failLookup(refused);
        return;
    }
    if (!m_.Number.isEmpty()) showVisit(false);
    listVisitOrders();
}

// The one path that redraws the order grid. It copies the period from the boxes first, and after a
// failed look-up it empties both grids without a query.
void TfrmYJ_xmwh::listVisitOrders() {
    m_.From = DTPFrom->date();
    m_.To = DTPEnd->date();
    try {
        if (m_.PatientId == -1) {
            DBGridEhYw->setRowCount(0);
            DBGridEhYwmx->setRowCount(0);
            return;
        }
        m_.ListVisitOrders();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kMaintenanceTitle, e.message(), e.message());
    }
    filling_ = true;
    const QList<OrderMaintenanceRow>& rows = m_.Rows();
    // The picked rows are cleared before the new rows arrive, since the old row numbers would
    // point at other orders.
    DBGridEhYw->clearSelection();
    selectionOrder_.clear();
    DBGridEhYw->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].cells.size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r].cells[c]);
            if (c == 8 || c == 9) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DBGridEhYw->setItem(r, c, item);
        }
    DBGridEhYw->setToolTip(QStringLiteral("费用合计:") + m_.Total().toString(2) + QStringLiteral("元"));
    DBGridEhYw->resizeColumnsToContents();
    filling_ = false;
    // Moving to the first row loads its details through the signal, but no signal comes when the
    // current cell does not change or the list is empty. The direct call below covers those cases.
    if (!rows.isEmpty()) DBGridEhYw->setCurrentCell(0, 0);
    fillDetails();
}

// Empties the detail grid first, so an invalid row or a failed query leaves it blank instead of
// showing another order's details.
void TfrmYJ_xmwh::fillDetails() {
    const int row = DBGridEhYw->currentRow();
    DBGridEhYwmx->setRowCount(0);
    if (row < 0 || row >= m_.Rows().size()) return;
    QList<OrderDetailRow> details;
    try {
        details = m_.DetailsOf(m_.Rows()[row].orderNo);
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kMaintenanceTitle, e.message(), e.message());
        return;
    }
    DBGridEhYwmx->setRowCount(static_cast<int>(details.size()));
    for (int r = 0; r < details.size(); ++r) {
        for (int c = 0; c < details[r].cells.size(); ++c) DBGridEhYwmx->setItem(r, c, new QTableWidgetItem(details[r].cells[c]));
        // The detail id travels hidden in the first cell; TBtnDeleteClick reads it back from
        // there.
        DBGridEhYwmx->item(r, 0)->setData(Qt::UserRole, details[r].id);
    }
}

// Leaves the current row as it is when the order is not listed, so a caller who needs to know must
// look at the current row afterwards.
void TfrmYJ_xmwh::selectOrder(double orderNo) {
    for (int r = 0; r < m_.Rows().size(); ++r)
        if (m_.Rows()[r].orderNo == orderNo) {
            DBGridEhYw->setCurrentCell(r, 0);
            return;
        }
}

// Returns the rows in the order they were picked, not from top to bottom. Numbers beyond the list
// and rows no longer selected are dropped.
QList<int> TfrmYJ_xmwh::SelectedRows() const {
    QList<int> rows;
    for (int r : selectionOrder_)
        if (r < m_.Rows().size() && DBGridEhYw->selectionModel()->isRowSelected(r, QModelIndex())) rows << r;
    return rows;
}

void TfrmYJ_xmwh::TBtnDeleteClick() {
    const int row = DBGridEhYw->currentRow();
    if (row < 0 || row >= m_.Rows().size()) return;
    // A copy, because listVisitOrders rebuilds the rows and the order number is still needed after
    // that.
    const OrderMaintenanceRow current = m_.Rows()[row];
    // The focused grid decides between deleting the order and one detail. It is read before any
    // message box opens, since a box takes the focus away. With the focus elsewhere nothing is
    // deleted and the list is only read again.
    const bool onDetails = DBGridEhYwmx->hasFocus();
    const bool onOrders = DBGridEhYw->hasFocus();
    try {
        const QString refused = m_.CheckCardForRow(current);
        if (!refused.isEmpty()) {
            ShowDetailMessage(kMaintenanceTitle, refused, refused);
            return;
        }
        if (m_.EnteredElsewhere(current.orderNo)) {
            ShowInfoBox(QStringLiteral("该项目由其他科室申请,不能删除!"));
            return;
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kMaintenanceTitle, e.message(), e.message());
        return;
    }
    QString failed;
    bool deleted = false;
    if (onOrders) {
        if (!AskYesNo(QStringLiteral("您确定要删除项目吗？"), kMaintenanceTitle)) return;
        failed = m_.Delete(current.orderNo, current.groupNo, 0);
        deleted = true;
    } else if (onDetails) {
        const int detail = DBGridEhYwmx->currentRow();
        if (detail < 0) return;
        const QString question = DBGridEhYwmx->rowCount() == 1 ? QStringLiteral("删除明细项将删除整个项目，真的要删除吗？")
                                                               : QStringLiteral("您确定要删除明细项吗？");
        if (!AskYesNo(question, kMaintenanceTitle)) return;
        failed = m_.Delete(current.orderNo, current.groupNo, DBGridEhYwmx->item(detail, 0)->data(Qt::UserRole).toDouble());
        deleted = true;
    }
    if (deleted) {
        if (failed.isEmpty()) ShowInfoBox(QStringLiteral("删除成功!"));
        else ShowDetailMessage(kMaintenanceTitle, failed, failed);
    }
    // The neighbour is taken from the old list, before it is read again. With orders 101, 102 and
    // 103 and 102 deleted, the cursor goes to 103; if only a detail of 102 went, 102 is still
    // found and stays current. For the last row `next` is 0 and the new last row is chosen.
    const double next = row + 1 < m_.Rows().size() ? m_.Rows()[row + 1].orderNo : 0;
    listVisitOrders();
    if (next != 0) {
        selectOrder(current.orderNo);
        if (DBGridEhYw->currentRow() < 0 || m_.Rows().value(DBGridEhYw->currentRow()).orderNo != current.orderNo) selectOrder(next);
    } else if (!m_.Rows().isEmpty()) {
        DBGridEhYw->setCurrentCell(static_cast<int>(m_.Rows().size()) - 1, 0);
    }
}

// The dialog gets its order and department through the two globals, so both must be set before it
// is shown. Afterwards the order is found again by number, because its row may have moved.
void TfrmYJ_xmwh::TBtnEditClick() {
    const int row = DBGridEhYw->currentRow();
    if (row < 0 || row >= m_.Rows().size()) return;
    const OrderMaintenanceRow current = m_.Rows()[row];
    EditOrderNo = current.orderNo;
    try {
        const QString refused = m_.CheckCardForRow(current);
        if (!refused.isEmpty()) {
            ShowDetailMessage(kMaintenanceTitle, refused, refused);
            return;
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(kMaintenanceTitle, e.message(), e.message());
        return;
    }
    EditVisitDeptNo = m_.VisitDeptNo;
    TfrmYJ_XmEdit dlg(this);
    // Group joins only rows of equal quantity, so changing it in one member would break that rule
    // for the group.
    if (current.groupNo != 0) {
        // a grouped order keeps its quantity
        dlg.UMEdtSL->setEnabled(false);
        dlg.UMEdtSL->setStyleSheet(QStringLiteral("background: #d4d0c8"));
    }
    RunModal(dlg);
    listVisitOrders();
    selectOrder(EditOrderNo);
}

// The row picked first becomes the leader. Fewer than two rows do nothing.
void TfrmYJ_xmwh::TBtnTZClick() {
    const QList<int> rows = SelectedRows();
    if (rows.size() < 2) return;
    QList<OrderMaintenanceRow> selected;
    for (int r : rows) selected << m_.Rows()[r];
    QString stop;
    QStringList errors;
    m_.Group(selected, stop, errors);
    for (const QString& e : errors) ShowDetailMessage(kMaintenanceTitle, e, e);
    if (!stop.isEmpty()) {
        ShowInfoBox(stop);
        return;
    }
    listVisitOrders();
}

void TfrmYJ_xmwh::TBtnQxtzClick() {
    QList<OrderMaintenanceRow> selected;
    for (int r : SelectedRows()) selected << m_.Rows()[r];
    QStringList errors;
    m_.Ungroup(selected, errors);
    for (const QString& e : errors) ShowDetailMessage(kMaintenanceTitle, e, e);
    listVisitOrders();
}

// The numbers are taken before accept(), so they are ready when the caller sees the window close.
void TfrmYJ_xmwh::TBtnExitClick() {
    returned_ = m_.ReturnedOrders();
    accept();
}

// The base class goes first and can change the key. Enter in the number box is set to 0 after use
// so that it has no further effect, and a key already at 0 is not sent to the card reader.
void TfrmYJ_xmwh::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (sender == UMEdtZYHGHH && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        UMEdtZYHGHHKeyDown(key);
        key = 0;
    } else if (sender == EdtKH && key != 0) {
        EdtKHKeyPress(key);
    }
}

// shown_ limits this to the first showing; when the window is shown again the focus stays where it
// was.
void TfrmYJ_xmwh::showEvent(QShowEvent* e) {
    TfrmRootModel::showEvent(e);
    // the card first, where a card is read
    if (!shown_ && EdtKH->isVisibleTo(this) && EdtKH->isEnabled()) EdtKH->setFocus();
    shown_ = true;
}

// Delete works only while one of the grids has the focus, so it still edits text in the boxes.
// Alt+Y jumps to the number box; the 执行 button has the same letter but is disabled.
void TfrmYJ_xmwh::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && (DBGridEhYw->hasFocus() || DBGridEhYwmx->hasFocus())) {
        TBtnDeleteClick();
        return;
    }
    if (e->key() == Qt::Key_Y && (e->modifiers() & Qt::AltModifier)) {
        UMEdtZYHGHH->setFocus();
        return;
    }
    TfrmRootModel::keyReleaseEvent(e);
}

// Each request gets a new window with the requester's owner as its parent.
KAVREL_REGISTER_WINDOW(TfrmYJ_xmwh, [](const TWindowRequest& r) { return new TfrmYJ_xmwh(r.owner); });
