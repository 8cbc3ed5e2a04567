/*
 * Shows a patient's money in three read-only windows that lead from one to the next: the accounts
 * with payments and fees, one settlement with its charges and receipts, and the single fee lines
 * behind a charge. Each grid owns a query that openGrid fills, and a change of the current row in
 * an upper grid reloads the grid that depends on it. Amounts are mostly formatted by the database
 * and reach the grids as text, so the sums made here use a separate unformatted column. The
 * registrations at the end let other windows open the same three by name and arguments; they hand
 * a window over only after its data has loaded.
 */
#include "cards/patientaccount.h"

#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Money columns as the lists show them: "#,##0.00".
QString moneyText(const QString& expression, const QString& alias) {
    // The result is text: 1234.5 becomes "1,234.50" and 0.5 becomes "0.50", because the pattern
    // forces one digit before the point. FM removes the padding blanks. Such a column is for
    // display and must not be parsed or summed.
    return QStringLiteral("to_char(%1, 'FM999,999,999,990.00') as %2").arg(expression, alias);
}

// The same for an amount the window sums itself.
QString moneyDisplay(Money amount) {
    QString text = amount.toString(2);
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    // Commas go in from the right, three digits at a time, and the loop stops before the first
    // digit. "-1234567.80" has its point at 8, so commas are inserted at 5 and 2, giving
    // "-1,234,567.80". For "-123.00" the first position is 1, which is not beyond the sign, so no
    // comma follows the minus.
    for (qsizetype i = text.indexOf(u'.') - 3; i > sign; i -= 3) text.insert(i, u',');
    return text;
}

// One grid column. The field has to be the name or alias of a column in the query later opened on
// that grid; the title is UTF-8 text.
struct TColumn {
    const char* field;
    const char* title;
    int width;
};

// Amounts, prices and quantities stand right-aligned, as on paper.
class TRightAligned : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option first and would overwrite the alignment if it ran
    // afterwards.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// The choice goes by the exact field name and serves the grids of all three windows, so a field
// added to a grid is right-aligned only if it is listed here.
bool isAmountColumn(const QString& field) {
    static const QStringList amounts{"ZYE000", "XJYE00", "ZZYE00", "YXQFJE", "BJJE00", "TYJE00", "JFJE00", "BRYE00",
                                     "WBJE00", "HJJE00", "ZFJE00", "JZJE00", "GFJE00", "XMSL00", "XMDJ00", "ZJE000",
                                     "HJYS00", "JMJE00", "GRZHZF", "TCJJZF", "XMJE00", "XJJE00", "AMOUNTTEXT"};
    return amounts.contains(field);
}

// Builds a grid with its query already attached, but not opened. Query and delegate are children
// of the grid and go with it; Qt does not take ownership of a delegate set for a column, so the
// parent is what frees it.
TDBGridEh* makeGrid(QWidget* parent, const char* name, std::initializer_list<TColumn> columns) {
    auto* grid = new TDBGridEh(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetDataSet(new TGridQuery(grid));
    auto* right = new TRightAligned(grid);
    int i = 0;
    for (const TColumn& c : columns) {
        grid->AddColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
        // The counter is the column's position in the grid, so it has to advance for each column,
        // right-aligned or not.
        if (isAmountColumn(QString::fromLatin1(c.field))) grid->setItemDelegateForColumn(i, right);
        ++i;
    }
    // With this policy a right click lists the actions added to the grid, which is how the
    // settlement and item actions reach the user without further code.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

// The heading of the patient windows: name, sex, birth date and record number, read-only.
QGridLayout* patientRow(QWidget* parent, QLineEdit*& name, QLineEdit*& sex, QLineEdit*& birth, QLineEdit*& record,
                        const char* recordEdit) {
    // The four pointers are references to the caller's members and are set here, so the caller may
    // use its edits only after this call.
    auto* row = new QGridLayout;
    int column = 0;
    // Caption and edit take turns along row 0: the name uses columns 0 and 1, the sex 2 and 3, and
    // so on up to 7.
    auto edit = [&](QLineEdit*& e, const char* objectName, const char* caption) {
        e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(objectName));
        e->setReadOnly(true);
        row->addWidget(new QLabel(QString::fromUtf8(caption), parent), 0, column++);
        row->addWidget(e, 0, column++);
    };
    edit(name, "edBRXM00", "姓名");
    edit(sex, "edBRXB00", "性别");
    edit(birth, "edBRCSRQ", "出生日期");
    edit(record, recordEdit, "病历号");
    return row;
}

QPushButton* exitButton(QWidget* w) {
    auto* quit = new QPushButton(QStringLiteral("退出(&X)"), w);
    quit->setObjectName(QStringLiteral("btnExit"));
    // In a window marked to be deleted on close, this button also frees it.
    QObject::connect(quit, &QPushButton::clicked, w, &QWidget::close);
    return quit;
}

// Opens the grid's query; false after the message when the statement fails.
bool openGrid(TDBGridEh* grid, const QString& sql, const DbBinds& binds) {
    TGridQuery* q = grid->DataSet();
    // The names in the binds must match the placeholders of the statement. Only database errors
    // are turned into a message and false; other exceptions pass on to the caller.
    try {
        q->SetSql(sql);
        q->SetParams(binds);
        q->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    return true;
}

// Checks the row against the number of records as well as against -1, so that a closed or empty
// query, or a grid without a current row, counts as having none.
bool hasCurrentRow(const TDBGridEh* grid) {
    const TGridQuery* q = grid->DataSet();
    return q->Active() && grid->Row() >= 0 && grid->Row() < q->RecordCount();
}

// Reads from the query and not from the visible columns, so fields that have no column, such as
// MZID00 or PJH000 of a settlement, can be fetched too. Without a current row the text is empty,
// which toLongLong turns into 0.
QString currentText(const TDBGridEh* grid, const char* field) {
    return hasCurrentRow(grid) ? grid->DataSet()->DisplayText(grid->Row(), QString::fromLatin1(field)) : QString();
}

// Making the cell current also triggers the row-change handlers, but only if the current row
// really changes. The loading methods therefore call their detail step themselves afterwards.
void selectFirstRow(TDBGridEh* grid) {
    if (grid->DataSet()->RecordCount() > 0) grid->SetCurrentCell(0, 0);
}

// Shared by the queries for open and settled fees, which fill two grids of the same layout. The
// names rely on the alias A in both statements, and the four amounts are appended separately in
// formatted form.
const char kFeeDocumentColumns[] =
    "A.DJH000, A.MZH000, A.JFLBMC, A.CZRQ00, A.CZSJ00, A.CZYXM0, A.JZDH00, A.XMS000";

// The lines of one fee document or of a detail query, with their money formatted.
QString lineColumns() {
    // Needs a source with the alias A. A quantity of 2.00 shows as 2; a price keeps two to four
    // decimals, so 1.5 shows as 1.50 and 0.1234 stays. The total comes twice, as the formatted
    // HJJE00 and as the plain AMOUNT that openLines adds up. The invoice item's name also has two
    // aliases, FPXMMC for the line grid and FPXM00 for the heading set in LoadFeeDetails.
    return QStringLiteral("A.DJH000, A.XH0000, A.XMMC00, A.XMGG00, trim_scale(A.XMSL00)::text as XMSL00,"
                          " to_char(A.XMDJ00, 'FM999,999,990.0099') as XMDJ00, ") +
           moneyText(QStringLiteral("A.HJJE00"), QStringLiteral("HJJE00")) + QStringLiteral(", ") +
           moneyText(QStringLiteral("A.ZFJE00"), QStringLiteral("ZFJE00")) + QStringLiteral(", ") +
           moneyText(QStringLiteral("A.JZJE00"), QStringLiteral("JZJE00")) + QStringLiteral(", ") +
           moneyText(QStringLiteral("A.GFJE00"), QStringLiteral("GFJE00")) +
           QStringLiteral(", A.HJJE00 as AMOUNT, A.CZRQ00, A.CZSJ00, A.FPXMMC as FPXM00, A.FPXMMC");
}

}  // namespace

// ---- the account view ---------------------------------------------------------------------------

TfrmMZSF_BRXX00_ZHXX00::TfrmMZSF_BRXX00_ZHXX00(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_BRXX00_ZHXX00"));
    setWindowTitle(QStringLiteral("病人详细信息"));
    resize(1000, 560);
    auto* top = new QVBoxLayout(this);
    top->addLayout(patientRow(this, edBRXM00, edBRXB00, edBRCSRQ, edBRBLH0, "edBRBLH0"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    gridAccounts = makeGrid(this, "gridAccounts",
                            {{"BRXM00", "病人姓名", 80}, {"JFLBMC", "账户名称", 90}, {"ZYE000", "总余额", 90},
                             {"XJYE00", "现金余额", 90}, {"ZZYE00", "转账余额", 90}, {"YXQFJE", "允许欠费金额", 90},
                             {"BJJE00", "报警金额", 80}, {"TYJE00", "停用金额", 80}, {"KHRQ00", "开户日期", 80},
                             {"KHSJ00", "开户时间", 70}, {"CZYXM0", "操作员", 80}});
    gridPayments = makeGrid(this, "gridPayments",
                            {{"JFLBMC", "账户名称", 80}, {"JFBZMC", "标志", 40}, {"DJH000", "单据号", 80},
                             {"ZFFSMC", "支付方式", 60}, {"JFJE00", "交费金额", 80}, {"BRYE00", "病人余额", 80},
                             {"JFRQ00", "交费日期", 70}, {"JFSJ00", "交费时间", 64}, {"CZYXM0", "操作员", 70},
                             {"ZPH000", "支票号", 80}, {"ZPKHYH", "支票开户银行", 90}, {"ZPDWMC", "支票单位名称", 100},
                             {"WBHLMC", "支付货币", 60}, {"WBJE00", "支付金额", 70}, {"JZDH00", "结账单号", 90}});
    // Open and settled documents share one layout, as do their lines, which lets loadLines serve
    // both pairs.
    auto documentGrid = [this](const char* name) {
        return makeGrid(this, name,
                        {{"DJH000", "单据号", 80}, {"MZH000", "挂号号", 100}, {"HJJE00", "合计金额", 80},
                         {"ZFJE00", "现金支付", 80}, {"JZJE00", "记账金额", 80}, {"GFJE00", "其它支付", 80},
                         {"JFLBMC", "账户类别", 80}, {"CZRQ00", "操作日期", 70}, {"CZSJ00", "操作时间", 64},
                         {"CZYXM0", "操作员", 70}, {"JZDH00", "结账单号", 90}});
    };
    auto lineGrid = [this](const char* name) {
        return makeGrid(this, name,
                        {{"XH0000", "序号", 40}, {"XMMC00", "项目名称", 140}, {"XMGG00", "规格", 80},
                         {"XMSL00", "数量", 50}, {"XMDJ00", "单价", 70}, {"HJJE00", "金额", 80},
                         {"ZFJE00", "现金支付", 80}, {"JZJE00", "记账金额", 80}, {"GFJE00", "其它支付", 80},
                         {"FPXMMC", "发票项目", 80}});
    };
    gridOpenFees = documentGrid("gridOpenFees");
    gridOpenLines = lineGrid("gridOpenLines");
    gridSettledFees = documentGrid("gridSettledFees");
    gridSettledLines = lineGrid("gridSettledLines");
    auto split = [this](TDBGridEh* a, TDBGridEh* b) {
        auto* s = new QSplitter(Qt::Vertical, this);
        s->addWidget(a);
        s->addWidget(b);
        return s;
    };
    // The order of the tabs is relied on by Print, which picks its title and grid by the tab's
    // index.
    PageControl1->addTab(gridAccounts, QStringLiteral("病人账户信息(&Z) "));
    PageControl1->addTab(gridPayments, QStringLiteral("病人交费信息(&G) "));
    PageControl1->addTab(split(gridOpenFees, gridOpenLines), QStringLiteral("病人未结算费用信息(&F) "));
    PageControl1->addTab(split(gridSettledFees, gridSettledLines), QStringLiteral("病人已结算的费用(&S) "));
    top->addWidget(PageControl1);

    // Added to the grid of settled fees alone, since an open document has no settlement to show.
    actShowSettlement = new QAction(QStringLiteral("显示病人结账的信息..."), gridSettledFees);
    actShowSettlement->setObjectName(QStringLiteral("actShowSettlement"));
    gridSettledFees->addAction(actShowSettlement);
    connect(actShowSettlement, &QAction::triggered, this, &TfrmMZSF_BRXX00_ZHXX00::ShowSettlement);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = new QPushButton(QStringLiteral("特殊打印(&T)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    buttons->addWidget(btnPrint);
    buttons->addWidget(exitButton(this));
    top->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_BRXX00_ZHXX00::Print);

    // Each document grid drives its own line grid. The connections belong to the selection model
    // the grid has now, so they must be made after makeGrid has attached the query and would be
    // lost if the grid's model were replaced.
    for (auto [documents, lines] : {std::pair{gridOpenFees, gridOpenLines}, std::pair{gridSettledFees, gridSettledLines}}) {
        connect(documents->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, documents, lines] { loadLines(documents, lines); });
    }
    connect(gridSettledFees->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmMZSF_BRXX00_ZHXX00::updateActions);
    // Nothing is loaded yet, so this leaves the settlement action disabled.
    updateActions();
}

// Fills the four upper lists for one patient, then the lines under the first open and the first
// settled document. The heading is not set here; whoever opens the window writes it.
bool TfrmMZSF_BRXX00_ZHXX00::LoadAccount(qint64 patientId) {
    PatientId = patientId;
    const DbBinds patient{{QStringLiteral("brid"), patientId}};
    const QString money = QStringLiteral(", ");
    // The alias repeats the column's own name, so the formatted text lands under the field name
    // the grid expects.
    auto m = [](const char* column) {
        return moneyText(QStringLiteral("A.") + QLatin1String(column), QLatin1String(column));
    };
    // The queries are chained, so the first failure stops the rest and the user sees one message.
    // In the payment list the window sum runs from the newest movement down. With a balance of 100
    // and the movements +30, -20 and +90, newest first, the rows show 100, 70 and 90. The newest
    // row has nothing before it, and coalesce makes that empty sum 0. Of the fee documents, WJSBZ0
    // '1' goes to the open list and '0' to the settled one.
    const bool ok =
        openGrid(gridAccounts,
                 QStringLiteral("select A.BRXM00, A.JFLBMC, ") + m("ZYE000") + money + m("XJYE00") + money + m("ZZYE00") +
                     money + m("YXQFJE") + money + m("BJJE00") + money + m("TYJE00") +
                     QStringLiteral(", A.KHRQ00, A.KHSJ00, A.CZYXM0 from VW_SF_BRZH00 A where A.BRID00 = :brid order by A.JFLBID"),
                 patient) &&
        // The balance after each movement: today's balance less every later movement of the account.
        openGrid(gridPayments,
                 QStringLiteral("select L.JFLBMC, case A.JFBZ00 when '0' then '交费' when '1' then '退费' when '2' then '作废'"
                                " else '未知' end as JFBZMC, A.DJH000, A.ZFFSMC, ") +
                     m("JFJE00") + QStringLiteral(", ") +
                     moneyText(QStringLiteral("Z.ZYE000 - coalesce(sum(A.JFJE00) over (partition by A.JFLBID order by A.DJH000 desc,"
                                              " A.XH0000 desc rows between unbounded preceding and 1 preceding), 0)"),
                               QStringLiteral("BRYE00")) +
                     QStringLiteral(", A.JFRQ00, A.JFSJ00, coalesce(A.CZYXM0, Y.ZWXM00) as CZYXM0, A.ZPH000, A.ZPKHYH,"
                                    " A.ZPDWMC, A.WBHLMC, ") +
                     m("WBJE00") +
                     QStringLiteral(", nullif(A.JZDH00, 0) as JZDH00 from SF_BRJFB0 A left join BM_BRJFLB L on L.JFLBID = A.JFLBID"
                                    " left join SF_BRZHXX Z on Z.BRID00 = A.BRID00 and Z.JFLBID = A.JFLBID"
                                    " left join BM_YGBM00 Y on Y.YGBH00 = A.JFCZY0"
                                    " where A.BRID00 = :brid and A.JFJE00 <> 0 order by A.DJH000 desc, A.XH0000 desc"),
                 patient) &&
        openGrid(gridOpenFees,
                 QStringLiteral("select ") + QLatin1String(kFeeDocumentColumns) + QStringLiteral(", ") + m("HJJE00") + money +
                     m("ZFJE00") + money + m("JZJE00") + money + m("GFJE00") +
                     QStringLiteral(" from VW_SF_BRFYXX A where A.BRID00 = :brid and A.WJSBZ0 = '1'"
                                    " order by A.CZRQ00 desc, A.CZSJ00 desc nulls last, A.DJH000 desc"),
                 patient) &&
        openGrid(gridSettledFees,
                 QStringLiteral("select ") + QLatin1String(kFeeDocumentColumns) + QStringLiteral(", ") + m("HJJE00") + money +
                     m("ZFJE00") + money + m("JZJE00") + money + m("GFJE00") +
                     QStringLiteral(" from VW_SF_BRFYXX A where A.BRID00 = :brid and A.WJSBZ0 = '0'"
                                    " order by A.JZDH00 desc, A.CZRQ00 desc, A.CZSJ00 desc nulls last, A.DJH000 desc"),
                 patient);
    if (!ok) return false;
    for (TDBGridEh* g : {gridAccounts, gridPayments, gridOpenFees, gridSettledFees}) selectFirstRow(g);
    // Called directly because selecting the first row raises no signal if it was already current,
    // or if the list is empty. In the empty case this call clears the lines of an earlier patient.
    loadLines(gridOpenFees, gridOpenLines);
    loadLines(gridSettledFees, gridSettledLines);
    updateActions();
    return true;
}

void TfrmMZSF_BRXX00_ZHXX00::loadLines(TDBGridEh* documents, TDBGridEh* lines) {
    const QString doc = currentText(documents, "DJH000");
    // Without a current document the lower grid is closed, so it does not go on showing the lines
    // of the previous one.
    if (doc.isEmpty()) {
        lines->DataSet()->Close();
        return;
    }
    openGrid(lines, QStringLiteral("select ") + lineColumns() +
                        QStringLiteral(" from VW_SF_BRFYMX A where A.DJH000 = :djh order by A.XH0000"),
             {{QStringLiteral("djh"), doc.toLongLong()}});
}

void TfrmMZSF_BRXX00_ZHXX00::updateActions() { actShowSettlement->setEnabled(hasCurrentRow(gridSettledFees)); }

void TfrmMZSF_BRXX00_ZHXX00::Print() {
    static const char* const kTitles[] = {"帐户信息", "交费信息", "未结算费用信息", "已结算费用信息"};
    // Both arrays follow the order of the tabs; a new tab needs an entry in each and a higher
    // limit in the clamp below. On the two fee tabs the documents are printed, not their lines.
    static TDBGridEh* TfrmMZSF_BRXX00_ZHXX00::*const kGrids[] = {
        &TfrmMZSF_BRXX00_ZHXX00::gridAccounts, &TfrmMZSF_BRXX00_ZHXX00::gridPayments,
        &TfrmMZSF_BRXX00_ZHXX00::gridOpenFees, &TfrmMZSF_BRXX00_ZHXX00::gridSettledFees};
    // The index is -1 when no tab is current, which the clamp turns into the first tab.
    const int tab = std::clamp(PageControl1->currentIndex(), 0, 3);
    PrintGrid(this->*kGrids[tab], edBRXM00->text().trimmed() + QString::fromUtf8(kTitles[tab]), QStringLiteral(" "),
              QStringLiteral("制单:______   审核:______   制表时间:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
              QString());
}

void TfrmMZSF_BRXX00_ZHXX00::ShowSettlement() {
    if (!hasCurrentRow(gridSettledFees)) return;
    // The new window becomes a child of this window's parent where there is one, so it stays open
    // when this window is destroyed. The window flag makes it a separate window in spite of having
    // a parent.
    auto* w = new TfrmZYSF_SHOW00_JZXX00(parentWidget() ? parentWidget() : this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    // Only a first filling: LoadSettlement replaces these texts when it finds the patient of the
    // settlement.
    w->edBRXM00->setText(edBRXM00->text());
    w->edBRXB00->setText(edBRXB00->text());
    w->edBRCSRQ->setText(edBRCSRQ->text());
    w->edMRN000->setText(edBRBLH0->text());
    // toLongLong gives 0 for a number with group commas, so they are taken out first. When loading
    // fails, the window was never shown, and close deletes it through the attribute set above.
    if (w->LoadSettlement(currentText(gridSettledFees, "JZDH00").remove(u',').toLongLong())) w->show();
    else w->close();
}

// ---- the settlement view ------------------------------------------------------------------------

TfrmZYSF_SHOW00_JZXX00::TfrmZYSF_SHOW00_JZXX00(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmZYSF_SHOW00_JZXX00"));
    setWindowTitle(QStringLiteral("病人结账信息显示"));
    resize(980, 560);
    auto* top = new QVBoxLayout(this);
    top->addLayout(patientRow(this, edBRXM00, edBRXB00, edBRCSRQ, edMRN000, "edMRN000"));
    DBGrid1 = makeGrid(this, "DBGrid1",
                       {{"JZDH00", "结账单号", 100}, {"ZJE000", "总金额", 80}, {"HJYS00", "合计应收", 80},
                        {"JMJE00", "减免金额", 80}, {"ZFJE00", "自付金额", 80}, {"GRZHZF", "个人账户支付", 90},
                        {"TCJJZF", "统筹基金支付", 90}, {"CZYXM0", "操作员", 70}, {"PJXH00", "票据序号", 80},
                        {"JZRQ00", "结账日期", 70}, {"JZSJ00", "结账时间", 64}});
    DBGrid2 = makeGrid(this, "DBGrid2",
                       {{"XMBH00", "项目编码", 70}, {"XMMC00", "项目名称", 140}, {"XMJE00", "收费标准", 80},
                        {"JMJE00", "减免金额", 80}, {"JMYY00", "减免原因", 140}, {"JMSHR0", "减免审核人", 80}});
    DBGrid3 = makeGrid(this, "DBGrid3",
                       {{"PJH000", "票据ID", 100}, {"PJXH00", "票据序号", 80}, {"XM0000", "姓名", 70}, {"XB0000", "性别", 40},
                        {"PLMC00", "票据名称", 80}, {"XJJE00", "现金金额", 80}, {"ZZJE00", "转账金额", 80},
                        {"CZYXM0", "操作员", 70}, {"SFDYMC", "是否打印", 60}, {"PJZTMC", "状态", 50}});
    // The height is limited because the query asks for a single settlement number; the charges
    // below get most of the remaining space.
    DBGrid1->setMaximumHeight(110);
    top->addWidget(DBGrid1);
    top->addWidget(DBGrid2, 2);
    auto* receipts = new QLabel(QStringLiteral("票据使用情况:"), this);
    top->addWidget(receipts);
    DBGrid3->setMaximumHeight(130);
    top->addWidget(DBGrid3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exitButton(this));
    top->addLayout(buttons);

    actShowItem = new QAction(QStringLiteral("显示该发票项目明细..."), DBGrid2);
    actShowItem->setObjectName(QStringLiteral("actShowItem"));
    DBGrid2->addAction(actShowItem);
    // The menu action and the double click both lead to the same method. The lambdas drop its
    // return value, which is meant for callers in code.
    connect(actShowItem, &QAction::triggered, this, [this] { ShowItemDetail(); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { ShowItemDetail(); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmZYSF_SHOW00_JZXX00::loadCurrent);
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { actShowItem->setEnabled(hasCurrentRow(DBGrid2)); });
    // Stays disabled until loadCurrent finds a charge to show.
    actShowItem->setEnabled(false);
}

// Loads the settlement's head row, corrects the heading from the patient table and then fills the
// charges and receipts. A false result means that a message has already been shown, and the caller
// has to dispose of the window.
bool TfrmZYSF_SHOW00_JZXX00::LoadSettlement(qint64 settlementNo) {
    SettlementNo = settlementNo;
    // The amounts as the settlement's receipt states them; the reduction is its lines' reductions.
    const QString sql =
        QStringLiteral("select A.JZDH00, A.BRID00, A.MZID00, ") +
        moneyText(QStringLiteral("T.ZJE"), QStringLiteral("ZJE000")) + QStringLiteral(", ") +
        moneyText(QStringLiteral("T.ZJE - T.JM"), QStringLiteral("HJYS00")) + QStringLiteral(", ") +
        moneyText(QStringLiteral("T.JM"), QStringLiteral("JMJE00")) + QStringLiteral(", ") +
        moneyText(QStringLiteral("coalesce(Q.ZFJE00, A.ZFJE00)"), QStringLiteral("ZFJE00")) + QStringLiteral(", ") +
        moneyText(QStringLiteral("coalesce(Q.GRZHZF, 0)"), QStringLiteral("GRZHZF")) + QStringLiteral(", ") +
        moneyText(QStringLiteral("coalesce(Q.TCJJZF, 0)"), QStringLiteral("TCJJZF")) +
        QStringLiteral(", Y.ZWXM00 as CZYXM0, Q.PJXH00, Q.PLMC00, A.PJH000, A.JZRQ00, A.JZSJ00"
                       " from SF_JZB000 A left join BM_YGBM00 Y on Y.YGBH00 = A.CZY000"
                       " left join SF_PJSYQK Q on Q.PJH000 = A.PJH000"
                       " cross join lateral (select coalesce(Q.BRZJE0, A.HJJE00) as ZJE,"
                       " coalesce((select sum(M.JMJE00) from SF_JZMX00 M where M.JZDH00 = A.JZDH00), 0) as JM) T"
                       " where A.JZDH00 = :jzdh and A.JZDH00 <> 0");
    if (!openGrid(DBGrid1, sql, {{QStringLiteral("jzdh"), settlementNo}})) return false;
    TGridQuery* q = DBGrid1->DataSet();
    if (q->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统"), QStringLiteral("系统查找不到该结账单的信息!"), IconInformation);
        return false;
    }
    // The patient as the settlement names him, whatever the caller wrote.
    try {
        // A query object shared through the data module: it is closed before new text is set, and
        // its values are copied into the edits before it is closed again.
        DbQuery& p = dm().qryGeneral;
        p.Close();
        p.SetSql(QStringLiteral("select BRXM00, BRXB00, BRCSRQ, BRBLH0 from bm_brxxb0 where BRID00 = :brid"));
        // The patient's number comes from the settlement row just loaded, where it is selected
        // without having a column in the grid.
        p.Bind(QStringLiteral("brid"), q->DisplayText(0, QStringLiteral("BRID00")).toLongLong());
        p.Open();
        // If the patient is not in the table, the texts written by the caller remain.
        if (!p.IsEmpty()) {
            edBRXM00->setText(p.FieldByName(QStringLiteral("BRXM00")).AsString().trimmed());
            edBRXB00->setText(p.FieldByName(QStringLiteral("BRXB00")).AsString().trimmed());
            edBRCSRQ->setText(FormatChineseDate(p.FieldByName(QStringLiteral("BRCSRQ")).AsString()));
            edMRN000->setText(p.FieldByName(QStringLiteral("BRBLH0")).AsString().trimmed());
        }
        p.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    selectFirstRow(DBGrid1);
    // Needed besides the selection above, which raises no signal if row 0 was already current.
    loadCurrent();
    return true;
}

// Fills both lower grids from the current settlement. The results of openGrid are not evaluated: a
// failure has shown its message, and the other grid is still loaded.
void TfrmZYSF_SHOW00_JZXX00::loadCurrent() {
    if (!hasCurrentRow(DBGrid1)) return;
    const qint64 jzdh = currentText(DBGrid1, "JZDH00").toLongLong();
    // The settlement may have no receipt. The query below is then bound to -1 instead of the 0
    // that an empty text would convert to. Otherwise it finds the receipt itself and those that
    // name it in FZPJH0, with the first sort key putting the receipt itself on top.
    const QString receipt = currentText(DBGrid1, "PJH000");
    openGrid(DBGrid2,
             QStringLiteral("select A.XMBH00, A.XMMC00, ") + moneyText(QStringLiteral("A.XMJE00"), QStringLiteral("XMJE00")) +
                 QStringLiteral(", ") + moneyText(QStringLiteral("A.JMJE00"), QStringLiteral("JMJE00")) +
                 QStringLiteral(", A.JMYY00, A.JMSHR0 from SF_JZMX00 A where A.JZDH00 = :jzdh order by A.XH0000"),
             {{QStringLiteral("jzdh"), jzdh}});
    // The receipts of the settlement's invoice group, the head first.
    openGrid(DBGrid3,
             QStringLiteral("select Q.PJH000, Q.PJXH00, coalesce(Q.XM0000, B.BRXM00) as XM0000,"
                            " coalesce(Q.XB0000, B.BRXB00) as XB0000, coalesce(Q.PLMC00, L.PLMC00) as PLMC00, ") +
                 moneyText(QStringLiteral("Q.XJJE00"), QStringLiteral("XJJE00")) + QStringLiteral(", ") +
                 moneyText(QStringLiteral("Q.ZZJE00"), QStringLiteral("ZZJE00")) +
                 QStringLiteral(", coalesce(Q.CZYXM0, Y.ZWXM00) as CZYXM0,"
                                " case Q.SFDY00 when 'Y' then '是' else '否' end as SFDYMC,"
                                " case Q.PJZT00 when '0' then '正常' when '1' then '作废' when '2' then '合并'"
                                " when '3' then '拆分' else Q.PJZT00 end as PJZTMC"
                                " from SF_PJSYQK Q left join BM_BRXXB0 B on B.BRID00 = Q.BRID00"
                                " left join BM_PJLXB0 L on L.PLBH00 = Q.PLBH00 left join BM_YGBM00 Y on Y.YGBH00 = Q.CZY000"
                                " where Q.PJH000 = :pjh or Q.FZPJH0 = :pjh"
                                " order by case when Q.PJH000 = :pjh then 0 else 1 end, Q.PJH000"),
             {{QStringLiteral("pjh"), receipt.isEmpty() ? QVariant(-1) : QVariant(receipt.toLongLong())}});
    selectFirstRow(DBGrid2);
    // Set directly as well, because a settlement without charges selects no row and so may raise
    // no signal.
    actShowItem->setEnabled(hasCurrentRow(DBGrid2));
}

// Opens the fee lines behind the current charge and returns the window, or nullptr when no row is
// current or the loading fails. The window deletes itself on close, so a returned pointer is valid
// only until then.
QWidget* TfrmZYSF_SHOW00_JZXX00::ShowItemDetail() {
    if (!hasCurrentRow(DBGrid2) || !hasCurrentRow(DBGrid1)) return nullptr;
    auto* w = new TfrmZYSF_ZYBRFY_TJMX00(parentWidget() ? parentWidget() : this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->edXM0000->setText(edBRXM00->text());
    // The edit named edCWH000 stands under the caption for sex in the detail window, so it
    // receives the sex.
    w->edCWH000->setText(edBRXB00->text());
    // Only the registration number in the heading depends on this query. If it fails or finds
    // nothing, that edit stays empty and the details are opened all the same.
    try {
        DbQuery& r = dm().qryGeneral;
        r.Close();
        r.SetSql(QStringLiteral("select GHH000 from SF_BRXXB0 where GHID00 = :ghid and BRID00 = :brid"));
        r.Bind(QStringLiteral("ghid"), currentText(DBGrid1, "MZID00").toLongLong());
        r.Bind(QStringLiteral("brid"), currentText(DBGrid1, "BRID00").toLongLong());
        r.Open();
        if (!r.IsEmpty()) w->edZYH000->setText(r.FieldByName(QStringLiteral("GHH000")).AsString().trimmed());
        r.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
    // The item is passed on by name, not by its code, because the detail queries compare it with
    // FPXMMC.
    const QString item = currentText(DBGrid2, "XMMC00").trimmed();
    w->edHZFY00->setText(item);
    if (!w->LoadBySettlement(currentText(DBGrid1, "JZDH00").toLongLong(), item)) {
        w->close();
        return nullptr;
    }
    w->show();
    return w;
}

// ---- the fee detail -----------------------------------------------------------------------------

TfrmZYSF_ZYBRFY_TJMX00::TfrmZYSF_ZYBRFY_TJMX00(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmZYSF_ZYBRFY_TJMX00"));
    setWindowTitle(QStringLiteral("病人汇总费用详细信息"));
    resize(980, 520);
    auto* top = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("挂号号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    edZYH000 = edit("edZYH000");
    edXM0000 = edit("edXM0000");
    edCWH000 = edit("edCWH000");
    edHZFY00 = edit("edHZFY00");
    head->addWidget(Label1, 0, 0);
    head->addWidget(edZYH000, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 2);
    head->addWidget(edXM0000, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("性别"), this), 0, 4);
    head->addWidget(edCWH000, 0, 5);
    head->addWidget(new QLabel(QStringLiteral("汇总费用"), this), 0, 6);
    head->addWidget(edHZFY00, 0, 7);
    top->addLayout(head);
    // The days stand on the left and the lines of the chosen day on the right. The left grid shows
    // the formatted AMOUNTTEXT, while the plain AMOUNT stays in the query without a column.
    DBGrid2 = makeGrid(this, "DBGrid2", {{"CZRQ00", "日期", 80}, {"AMOUNTTEXT", "金额", 90}});
    DBGrid1 = makeGrid(this, "DBGrid1",
                       {{"DJH000", "单据号", 80}, {"XMMC00", "项目名称", 150}, {"XMGG00", "规格", 80},
                        {"XMSL00", "数量", 50}, {"XMDJ00", "单价", 70}, {"HJJE00", "金额", 80},
                        {"ZFJE00", "现金支付", 80}, {"JZJE00", "记账金额", 80}, {"GFJE00", "其它支付", 80},
                        {"CZRQ00", "操作日期", 70}, {"CZSJ00", "操作时间", 64}});
    DBGrid2->setMaximumWidth(200);
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid2);
    body->addWidget(DBGrid1, 1);
    top->addLayout(body);
    auto* footer = new QHBoxLayout;
    lblCount = new QLabel(QStringLiteral("次数:0"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblTotal = new QLabel(QStringLiteral("合计:0.00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    footer->addWidget(lblCount);
    footer->addSpacing(40);
    footer->addWidget(lblTotal);
    footer->addStretch();
    footer->addWidget(exitButton(this));
    top->addLayout(footer);
    // The row is -1 when the selection is cleared; ShowDate ignores that value.
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowDate(current.row()); });
}

// The common end of both ways of loading: it fills the line grid and renews count and total in the
// footer. The condition is put into the statement as it is, so callers write only fixed text with
// the alias A there and pass every value through the binds.
void TfrmZYSF_ZYBRFY_TJMX00::openLines(const QString& where, const DbBinds& binds) {
    // Cleared before the query, so a failed one leaves a total of 0 and not that of the previous
    // lines.
    total_ = Money();
    if (openGrid(DBGrid1,
                 QStringLiteral("select ") + lineColumns() + QStringLiteral(" from VW_SF_MZCFMX A where ") + where +
                     QStringLiteral(" order by A.CZRQ00, A.CZSJ00, A.DJH000, A.XH0000"),
                 binds)) {
        const TGridQuery* q = DBGrid1->DataSet();
        // Adds the plain AMOUNT, since HJJE00 is display text with group commas. Summing in Money
        // keeps the addition in the type used for amounts.
        for (int r = 0; r < q->RecordCount(); ++r) total_ += Money::parse(q->DisplayText(r, QStringLiteral("AMOUNT")));
    }
    lblCount->setText(QStringLiteral("次数:%1").arg(DBGrid1->DataSet()->RecordCount()));
    lblTotal->setText(QStringLiteral("合计:") + moneyDisplay(total_));
    selectFirstRow(DBGrid1);
}

bool TfrmZYSF_ZYBRFY_TJMX00::LoadFeeDetails() { return LoadFeeDetails(QString(), 0); }

// Lists a patient's lines without reference to a settlement. PatientId and Period have to be set
// before the call; an empty date leaves that side of the period open, and an empty item takes all
// items.
bool TfrmZYSF_ZYBRFY_TJMX00::LoadFeeDetails(const QString& item, int level) {
    // Zero marks this mode and makes ShowDate do nothing, so the hidden list of days cannot
    // replace the lines loaded here.
    settlement_ = 0;
    DBGrid2->hide();
    QString where = QStringLiteral("A.BRID00 = :brid");
    DbBinds binds{{QStringLiteral("brid"), PatientId}};
    // Both sides of the period bound; a line without a time counts from the start of its day.
    if (!Period.fromDate.trimmed().isEmpty()) {
        where += QStringLiteral(" and A.CZRQ00 >= :d1 and concat(A.CZRQ00, coalesce(A.CZSJ00, '00:00:00')) >= :t1");
        // Date and time are joined into one text, such as "2024030508:30:00", and compared as
        // text, which follows the order in time as long as both parts have a fixed width. With an
        // empty time the bound is the bare date, which sorts before every time of that day, so the
        // whole day is included.
        binds << qMakePair(QStringLiteral("d1"), QVariant(Period.fromDate.trimmed()))
              << qMakePair(QStringLiteral("t1"), QVariant(Period.fromDate.trimmed() + Period.fromTime.trimmed()));
    }
    if (!Period.toDate.trimmed().isEmpty()) {
        where += QStringLiteral(" and A.CZRQ00 <= :d2 and concat(A.CZRQ00, coalesce(A.CZSJ00, '00:00:00')) <= :t2");
        // Here an empty time would work the other way: "20240305" sorts before "2024030508:30:00",
        // so the last day would drop out. Callers that want the full day pass "23:59:59", as the
        // registration below does by default.
        binds << qMakePair(QStringLiteral("d2"), QVariant(Period.toDate.trimmed()))
              << qMakePair(QStringLiteral("t2"), QVariant(Period.toDate.trimmed() + Period.toTime.trimmed()));
    }
    // The item is a two-character code. At level 0 the invoice item's number is padded before the
    // comparison, so number 3 is found with "03" and not with "3". At any other level the first
    // two characters of HSXMBH are compared.
    if (!item.trimmed().isEmpty()) {
        // the line's own invoice item, or its fee item's first-level accounting item
        where += level == 0 ? QStringLiteral(" and exists (select 1 from SF_FYMX00 m join BM_FPXM00 f on f.FPXMID = m.FPXMID"
                                             " where m.DJH000 = A.DJH000 and m.XH0000 = A.XH0000 and lpad(f.BH0000::text, 2, '0') = :item)")
                            : QStringLiteral(" and exists (select 1 from BM_YYSFXM x where x.SFXMID = A.SFXMID and substr(x.HSXMBH, 1, 2) = :item)");
        // Bound only together with its condition, so the binds always match the placeholders in
        // the statement.
        binds << qMakePair(QStringLiteral("item"), QVariant(item.trimmed()));
    }
    openLines(where, binds);
    const TGridQuery* q = DBGrid1->DataSet();
    // The heading takes the invoice item of the first line and is cleared when there are no lines.
    edHZFY00->setText(q->RecordCount() > 0 ? q->DisplayText(0, QStringLiteral("FPXM00")) : QString());
    // openLines returns nothing, so success is read from the state of the query. A period without
    // any lines still counts as success, unlike a settlement without days in LoadBySettlement.
    return q->Active();
}

bool TfrmZYSF_ZYBRFY_TJMX00::LoadBySettlement(qint64 settlementNo, const QString& itemName) {
    // Number and item are stored before the days are loaded, because selecting a day calls
    // ShowDate, which reads both.
    settlement_ = settlementNo;
    item_ = itemName.trimmed();
    DBGrid2->show();
    // One row per day with the day's sum, taken from the fee documents that carry the settlement's
    // number. An empty item name leaves out the item condition and sums all items.
    QString sql = QStringLiteral("select CZRQ00, sum(HJJE00) as AMOUNT, ") +
                  moneyText(QStringLiteral("sum(HJJE00)"), QStringLiteral("AMOUNTTEXT")) +
                  QStringLiteral(" from VW_SF_MZCFMX where DJH000 in (select DJH000 from SF_BRFY00 where JZDH00 = :jzdh)");
    DbBinds binds{{QStringLiteral("jzdh"), settlementNo}};
    if (!item_.isEmpty()) {
        sql += QStringLiteral(" and FPXMMC = :item");
        binds << qMakePair(QStringLiteral("item"), QVariant(item_));
    }
    sql += QStringLiteral(" group by CZRQ00 order by CZRQ00");
    if (!openGrid(DBGrid2, sql, binds)) return false;
    if (DBGrid2->DataSet()->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统"), QStringLiteral("系统查找不到该费用所属的明细费用信息!"), IconInformation);
        return false;
    }
    selectFirstRow(DBGrid2);
    // Loads the first day even if its row was already current and the selection raised no signal.
    ShowDate(0);
    return true;
}

void TfrmZYSF_ZYBRFY_TJMX00::ShowDate(int dateRow) {
    const TGridQuery* dates = DBGrid2->DataSet();
    // Leaves the lines as they are in the patient mode, without a current row, or for a row beyond
    // the list.
    if (settlement_ == 0 || dateRow < 0 || dateRow >= dates->RecordCount()) return;
    // Uses the same view, documents and item as the sums per day, so the footer's total for the
    // chosen day agrees with the amount in its row on the left.
    QString where = QStringLiteral("A.DJH000 in (select DJH000 from SF_BRFY00 where JZDH00 = :jzdh) and A.CZRQ00 = :d");
    DbBinds binds{{QStringLiteral("jzdh"), settlement_},
                  {QStringLiteral("d"), dates->DisplayText(dateRow, QStringLiteral("CZRQ00"))}};
    if (!item_.isEmpty()) {
        where += QStringLiteral(" and A.FPXMMC = :item");
        binds << qMakePair(QStringLiteral("item"), QVariant(item_));
    }
    openLines(where, binds);
}

// ---- for the other windows that open them -------------------------------------------------------

KAVREL_REGISTER_WINDOW(TfrmMZSF_BRXX00_ZHXX00, [](const TWindowRequest& r) -> QWidget* {
    // The heading comes from the arguments, since LoadAccount reads only the lists. If loading
    // fails, the message has been shown and the unused window is deleted here, so the requester
    // gets either a loaded window or nullptr.
    auto* w = new TfrmMZSF_BRXX00_ZHXX00(r.owner);
    w->edBRXM00->setText(r.arg(QStringLiteral("BRXM00")));
    w->edBRXB00->setText(r.arg(QStringLiteral("BRXB00")));
    w->edBRCSRQ->setText(r.arg(QStringLiteral("BRCSRQ")));
    w->edBRBLH0->setText(r.arg(QStringLiteral("BRBLH0")));
    if (w->LoadAccount(r.arg(QStringLiteral("BRID00")).toLongLong())) return w;
    delete w;
    return nullptr;
});

KAVREL_REGISTER_WINDOW(TfrmZYSF_SHOW00_JZXX00, [](const TWindowRequest& r) -> QWidget* {
    // Only the settlement's number is needed; LoadSettlement finds the patient for the heading
    // itself.
    auto* w = new TfrmZYSF_SHOW00_JZXX00(r.owner);
    if (w->LoadSettlement(r.arg(QStringLiteral("JZDH00")).toLongLong())) return w;
    delete w;
    return nullptr;
});

// By settlement (JZDH00, with the item name FPXMMC) or by patient (BRID00 and the period QSRQ00,
// QSSJ00, JZRQ00, JZSJ00); Label1, ZYH000, XM0000 and CWH000 fill the heading.
KAVREL_REGISTER_WINDOW(TfrmZYSF_ZYBRFY_TJMX00, [](const TWindowRequest& r) -> QWidget* {
    auto* w = new TfrmZYSF_ZYBRFY_TJMX00(r.owner);
    w->Label1->setText(r.arg(QStringLiteral("Label1"), QStringLiteral("挂号号")));
    w->edZYH000->setText(r.arg(QStringLiteral("ZYH000")));
    w->edXM0000->setText(r.arg(QStringLiteral("XM0000")));
    w->edCWH000->setText(r.arg(QStringLiteral("CWH000")));
    bool ok;
    // A settlement number takes precedence: if it is given, the patient and the period are
    // ignored.
    if (!r.arg(QStringLiteral("JZDH00")).isEmpty()) {
        // LoadBySettlement does not write this edit, so the item's name is put there first; in the
        // other branch LoadFeeDetails sets it from the lines found.
        w->edHZFY00->setText(r.arg(QStringLiteral("FPXMMC")));
        ok = w->LoadBySettlement(r.arg(QStringLiteral("JZDH00")).toLongLong(), r.arg(QStringLiteral("FPXMMC")));
    } else {
        // Patient and period have to be in place before LoadFeeDetails, which builds its condition
        // from them. The default times run from 00:00:00 to 23:59:59, so a request with dates
        // alone covers the first and the last day completely.
        w->PatientId = r.arg(QStringLiteral("BRID00")).toLongLong();
        w->Period.fromDate = r.arg(QStringLiteral("QSRQ00"));
        w->Period.fromTime = r.arg(QStringLiteral("QSSJ00"), QStringLiteral("00:00:00"));
        w->Period.toDate = r.arg(QStringLiteral("JZRQ00"));
        w->Period.toTime = r.arg(QStringLiteral("JZSJ00"), QStringLiteral("23:59:59"));
        ok = w->LoadFeeDetails();
    }
    if (ok) return w;
    delete w;
    return nullptr;
});
