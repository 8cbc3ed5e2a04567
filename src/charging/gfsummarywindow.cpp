/*
 * Lets an operator list one contract unit's unsettled public-medical fees for a period and settle
 * that list into one summary with a receipt. The constructor fills the unit box and sets both
 * dates; btnQueryClick checks the input, stores the answer in query_ and has showQuery fill the
 * two grids, the totals and the state of the settle button. BtnConfirmClick hands that stored
 * query to the settlement, so changing the unit or the dates after a query does not change what is
 * settled. A successful settlement empties query_, and a new query is needed before the next one.
 */
#include "charging/gfsummarywindow.h"

#include "foundation/ui/gridhelpers.h"
#include "foundation/appclock.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/gfsummaryreceipt.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row height follows the font, text height plus 8 pixels, so a larger font still fits its row.
QTableWidget* summaryGrid(QWidget* parent, const char* name, const QStringList& headers) {
    QTableWidget* g = MakeListGrid(parent, name, headers);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
    return g;
}

// setItem gives the cell to the grid and deletes the one it replaces, so refilling a row leaves
// nothing behind.
void put(QTableWidget* g, int row, int col, const QString& text, bool amount = false) { g->setItem(row, col, MakeListCell(text, amount)); }

// Turns eight characters into a dashed date, "20260105" to "2026-01-05". The test is on length
// alone: text of another length, blank included, comes back as it is.
QString dateText(const QString& ymd) {
    return ymd.size() == 8 ? ymd.left(4) + u'-' + ymd.mid(4, 2) + u'-' + ymd.mid(6, 2) : ymd;
}

}  // namespace

// build() has to run first, since the lines after it use the widgets it creates. The unit id goes
// in as item data and is what the query is made with.
TfrmMZSF_MZGFBRHZJS::TfrmMZSF_MZGFBRHZJS(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_MZGFBRHZJS"));
    setWindowTitle(QStringLiteral("门诊公费病人汇总结算"));
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    // on show: the valid units, both dates today, no totals
    for (const TGfSummaryUnit& u : TPublicMedicalSummary::LoadUnits()) ExcTYDW->addItem(u.name, u.id);
    // Adding to an empty combo box selects its first entry; -1 takes that back, shows the
    // placeholder and makes btnQueryClick ask for a unit.
    ExcTYDW->setCurrentIndex(-1);
    const QDate today = AppClock::now().date();
    edFromDate->setDate(today);
    edToDate->setDate(today);
    lbJE->clear();
}

void TfrmMZSF_MZGFBRHZJS::build() {
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("特约单位"), this));
    ExcTYDW = new QComboBox(this);
    ExcTYDW->setObjectName(QStringLiteral("ExcTYDW"));
    ExcTYDW->setPlaceholderText(QStringLiteral("请选择特约单位"));
    ExcTYDW->setMinimumWidth(ExcTYDW->fontMetrics().horizontalAdvance(QStringLiteral("示范市第一人民医院附属单位")) + 40);
    top->addWidget(ExcTYDW);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("记账日期"), this));
    edFromDate = new QDateEdit(this);
    edFromDate->setObjectName(QStringLiteral("edFromDate"));
    edToDate = new QDateEdit(this);
    edToDate->setObjectName(QStringLiteral("edToDate"));
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-31")) + 40);
    }
    top->addWidget(edFromDate);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(edToDate);
    top->addSpacing(16);
    btnQuery = new QPushButton(QStringLiteral("查询(&U)"), this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    top->addWidget(btnQuery);
    top->addStretch(1);
    root->addLayout(top);

    GroupBox1 = new QGroupBox(QStringLiteral("特约单位本次结算的费用明细"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* lists = new QHBoxLayout(GroupBox1);
    DBGrid1 = summaryGrid(GroupBox1, "DBGrid1", {QStringLiteral("发票项目"), QStringLiteral("金额")});
    DBGrid1->setColumnWidth(0, 100);
    DBGrid1->setMaximumWidth(220);
    DBGridEh1 = summaryGrid(GroupBox1, "DBGridEh1",
                            {QStringLiteral("病历号"), QStringLiteral("姓名"), QStringLiteral("项目名称"), QStringLiteral("发票项目"),
                             QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额"),
                             QStringLiteral("自费金额"),
                             QStringLiteral("记帐金额"), QStringLiteral("减免金额"), QStringLiteral("记账日期"),
                             QStringLiteral("时间"), QStringLiteral("操作员")});
    lists->addWidget(DBGrid1);
    // The line grid takes the spare width; the item grid beside it is capped at 220 pixels.
    lists->addWidget(DBGridEh1, 1);
    root->addWidget(GroupBox1, 1);

    auto* bottom = new QHBoxLayout;
    lbJE = new QLabel(this);
    lbJE->setObjectName(QStringLiteral("lbJE"));
    bottom->addWidget(lbJE, 1);
    BtnConfirm = new QPushButton(QStringLiteral("结算(&J)"), this);
    BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
    // Off until showQuery finds something that can be settled.
    BtnConfirm->setEnabled(false);
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    bottom->addWidget(BtnConfirm);
    bottom->addWidget(BtnExit);
    root->addLayout(bottom);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_MZGFBRHZJS::btnQueryClick);
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_MZGFBRHZJS::BtnConfirmClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmMZSF_MZGFBRHZJS::showEvent(QShowEvent* e) {
    TfrmOperateModel::showEvent(e);
    // Show events also come when a hidden window returns; the flag keeps those from pulling the
    // focus back to the unit box.
    if (!shown_) {
        shown_ = true;
        ExcTYDW->setFocus();
    }
}

// A failed check returns before query_ is touched, so the earlier list stays on screen and can
// still be settled.
void TfrmMZSF_MZGFBRHZJS::btnQueryClick() {
    if (ExcTYDW->currentIndex() < 0) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先选择公费病人对应的一个特约单位！"), IconWarning);
        ExcTYDW->setFocus();
        return;
    }
    const QString wrong = TPublicMedicalSummary::PeriodError(edFromDate->date(), edToDate->date(), AppClock::now().date());
    if (!wrong.isEmpty()) {
        // The focus then goes to the start date when it lies after the end date, otherwise to the
        // end date.
        ShowCaptionedBox(QStringLiteral("提示"), wrong, IconWarning);
        (edFromDate->date() > edToDate->date() ? edFromDate : edToDate)->setFocus();
        return;
    }
    query_ = TPublicMedicalSummary::Query(ExcTYDW->currentData().toInt(), edFromDate->date(), edToDate->date());
    showQuery();
}

// Draws query_ as it stands. The column numbers must keep the order of the headers given in
// build().
void TfrmMZSF_MZGFBRHZJS::showQuery() {
    DBGrid1->setRowCount(static_cast<int>(query_.items.size()));
    for (int r = 0; r < DBGrid1->rowCount(); ++r) {
        put(DBGrid1, r, 0, query_.items[r].name);
        put(DBGrid1, r, 1, query_.items[r].amount.toString(2), true);
    }
    // With no items there is no row 0 and so no cell to style.
    if (DBGrid1->rowCount() > 0)  // the 合计 row stands out from the items
        for (int c = 0; c < 2; ++c) {
            QFont bold = DBGrid1->font();
            bold.setBold(true);
            DBGrid1->item(0, c)->setFont(bold);
        }
    // Painting is held back while the rows are rebuilt and has to be switched on again below, or
    // the grid stays frozen.
    DBGridEh1->setUpdatesEnabled(false);
    DBGridEh1->setRowCount(0);
    DBGridEh1->setRowCount(static_cast<int>(query_.lines.size()));
    for (int r = 0; r < DBGridEh1->rowCount(); ++r) {
        const TGfSummaryLine& l = query_.lines[r];
        put(DBGridEh1, r, 0, l.recordNo);
        put(DBGridEh1, r, 1, l.patientName);
        put(DBGridEh1, r, 2, l.itemName);
        put(DBGridEh1, r, 3, l.invoiceItemName);
        put(DBGridEh1, r, 4, l.unit);
        put(DBGridEh1, r, 5, l.price, true);
        put(DBGridEh1, r, 6, l.quantity, true);
        put(DBGridEh1, r, 7, l.total.toString(2), true);
        put(DBGridEh1, r, 8, l.selfPay.toString(2), true);
        put(DBGridEh1, r, 9, l.onAccount.toString(2), true);
        put(DBGridEh1, r, 10, l.reduction.toString(2), true);
        put(DBGridEh1, r, 11, dateText(l.date));
        put(DBGridEh1, r, 12, l.time);
        put(DBGridEh1, r, 13, l.operatorName);
    }
    DBGridEh1->resizeColumnsToContents();  // measured on the rows in view, however long the list
    DBGridEh1->setUpdatesEnabled(true);
    lbJE->setText(query_.TotalsText());
    // Needs a unit and a total other than zero; a negative total passes too.
    BtnConfirm->setEnabled(query_.CanSettle());
}

// The check is repeated here because this method is public and can be called without the button.
void TfrmMZSF_MZGFBRHZJS::BtnConfirmClick() {
    if (!query_.CanSettle()) return;
    // Disabled before the call, so a second press cannot start the same settlement. A refusal
    // enables it again with query_ kept for another try, while success leaves it off.
    BtnConfirm->setEnabled(false);
    const TGfSummaryResult r = TPublicMedicalSummary::Settle(query_, LoginSession.OperatorId);
    if (!r.ok) {
        QString text = QStringLiteral("公费病人汇总结算失败！");
        if (!r.message.isEmpty()) text += u'\n' + r.message;
        ShowCaptionedBox(QStringLiteral("失败"), text, IconError);
        BtnConfirm->setEnabled(true);
        return;
    }
    lastSummaryNo_ = r.summaryNo;
    // the fees are taken: what the lists showed is settled and the button waits for the next query
    query_ = TGfSummaryQuery();
    // The grids still show the settled lines, but query_ is already empty, so another confirm
    // returns at once.
    ShowCaptionedBox(QStringLiteral("恭喜"), QStringLiteral("公费病人汇总结算成功！,请插入发票打印！"), IconInformation);
    PrintSummaryReceipt(r.summaryNo);
}

// Takes the number as an argument, so printing depends on neither query_ nor lastSummaryNo_.
void TfrmMZSF_MZGFBRHZJS::PrintSummaryReceipt(qint64 summaryNo) { PrintGfSummaryReceipt(summaryNo); }

KAVREL_REGISTER_WINDOW(TfrmMZSF_MZGFBRHZJS, [](const TWindowRequest&) { return new TfrmMZSF_MZGFBRHZJS; });
