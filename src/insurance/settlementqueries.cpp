/*
 * Lists charged settlements from the local database and lets the operator act on the current row:
 * one window asks the scheme what it holds, the other prints a slip. Both inherit the pickers,
 * grid and query from the list window, whose List() completes an SQL text that ends inside its
 * where clause, binds the values and opens it. After each listing the window enables or disables
 * its action button from the query's state. Later clicks read the row straight from that query.
 * What differs between schemes comes in through a sheet held by reference, which must outlive the
 * window.
 */
#include "insurance/settlementqueries.h"

#include "charging/employeemt.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "reports/reportwindow.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace settlementqueries {
namespace {

// Index into the bridge's function table, used alike to load the parameter names and to make the
// call. The function number 4006 itself travels as the first parameter.
constexpr int kSettlementQueryPosition = 3;
const QString kSettlementMoney = QStringLiteral("#,##0.00");

// Matches the trimmed name without regard to case. An unknown field gets an empty label, so
// AnswerText still shows its value, as "|=value".
QString settlementLabel(const QString& field) {
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("JZJLH"), QStringLiteral("就医登记号")}, {QStringLiteral("JSYWH"), QStringLiteral("结算业务号")},
        {QStringLiteral("JSBZ"), QStringLiteral("结算标志")},    {QStringLiteral("QSRQ"), QStringLiteral("起始日期")},
        {QStringLiteral("ZZRQ"), QStringLiteral("终止日期")},    {QStringLiteral("JSRQ"), QStringLiteral("结算日期")}};
    for (const auto& [name, label] : labels)
        if (field.trimmed().compare(name, Qt::CaseInsensitive) == 0) return label;
    return {};
}

// Only the comparison uses the trimmed text: " 2 " reads as settled, while an unknown code goes
// back with its blanks intact.
QString settlementFlag(const QString& value) {
    const QString v = value.trimmed();
    if (v == u"1") return QStringLiteral("未结算");
    if (v == u"2") return QStringLiteral("已结算");
    if (v == u"3") return QStringLiteral("取消结算");
    return value;
}

// Shared by both windows: adds the columns in list order, then ties the grid to the query. The
// callback returns an invalid QColor for each row, so no row asks for a colour of its own. Whole
// rows are selected because the actions work on a record, not on a cell.
void settlementColumns(TDBGridEh* grid, TGridQuery* rows, const QList<TReportColumn>& columns) {
    for (const TReportColumn& c : columns) grid->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
    grid->SetDataSet(rows);
    SetReportCells(grid, rows, columns, [](const TGridQuery&, int) { return QColor(); });
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
}

}  // namespace

// For example, one row with JZJLH=123 and JSBZ=2 and a field count of 2 gives
// "|就医登记号=123|结算标志=已结算" and the line end; with a count of 1 the flag is left out.
QString AnswerText(const QList<QList<QPair<QString, QString>>>& rows, int fields) {
    QString out;
    for (const auto& row : rows) {
        // Bounded by both the declared count and the row's real length, so a short row is not read
        // past its end. A count of 0 leaves just the line end for each row.
        for (int i = 0; i < fields && i < row.size(); ++i) {
            const auto& [name, value] = row[i];
            const bool flag = name.trimmed().compare(QLatin1String("JSBZ"), Qt::CaseInsensitive) == 0;
            out += QLatin1Char('|') + settlementLabel(name) + QLatin1Char('=') + (flag ? settlementFlag(value) : value);
        }
        out += QStringLiteral("\n\r");
    }
    return out;
}

// ---- The list ----------------------------------------------------------------------------------

TSettlementListWindow::TSettlementListWindow(const QString& objectName, const QString& caption, QMdiArea* area)
    : TfrmOperateModel(area) {
    // Builds what both windows share. The grid and the exit button are created but put in no
    // layout: the derived constructor adds its own buttons first and the exit button last, and
    // places the grid in its group box.
    setObjectName(objectName);
    setWindowTitle(caption);
    layout_ = new QVBoxLayout(this);
    top_ = new QHBoxLayout;
    top_->addWidget(new QLabel(QStringLiteral("登记起止日期:"), this));
    dtpFrom = new QDateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTO = new QDateEdit(this);
    dtpTO->setObjectName(QStringLiteral("dtpTO"));
    for (QDateEdit* d : {dtpFrom, dtpTO}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    top_->addWidget(dtpFrom);
    top_->addWidget(new QLabel(QStringLiteral("至"), this));
    top_->addWidget(dtpTO);
    top_->addSpacing(12);
    top_->addWidget(new QLabel(QStringLiteral("就医登记号:"), this));
    edtJZJLH = new QLineEdit(this);
    edtJZJLH->setObjectName(QStringLiteral("edtJZJLH"));
    edtJZJLH->setMaximumWidth(160);
    top_->addWidget(edtJZJLH);
    btnCX = new QPushButton(this);
    btnCX->setObjectName(QStringLiteral("btnCX"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    top_->addWidget(btnCX);
    layout_->addLayout(top_);
    qryPY = new TGridQuery(this);
    qryPY->setObjectName(QStringLiteral("qryPYYBDJ"));
    qryPY->SetConnection(&dm().DBShort);
    dbrgrdPY = new TDBGridEh(this);
    dbrgrdPY->setObjectName(QStringLiteral("dbrgrdPY"));
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // FormShow: both pickers on today
    const QDate today = AppClock::now().date();
    // With both ends on today, a first query without a visit number lists today's records only.
    dtpFrom->setDate(today);
    dtpTO->setDate(today);
}

// Appends one condition and the order to the given text, so the text must already have a where
// clause and the order must start with a blank. A database error is reported and goes no further,
// and the callers then set their button from the query's state.
void TSettlementListWindow::List(const QString& sql, const QString& order, const QString& failed) {
    const QString visit = edtJZJLH->text().trimmed();
    try {
        // a visit number lists that visit whatever the dates
        if (!visit.isEmpty()) {
            // The visit number is bound as a parameter, so what the operator types never becomes
            // part of the SQL text.
            qryPY->SetSql(sql + QStringLiteral(" and PJZJLH = :PJZJLH") + order);
            qryPY->Bind(QStringLiteral("PJZJLH"), visit);
        } else {
            qryPY->SetSql(sql + QStringLiteral(" and TJRQ00 between :QSTJRQ and :JZTJRQ") + order);
            // Both days are bound as yyyyMMdd text, the fixed-width form in which text order
            // equals date order. The range includes both ends; a first day later than the last one
            // matches nothing.
            qryPY->Bind(QStringLiteral("QSTJRQ"), dtpFrom->date().toString(QStringLiteral("yyyyMMdd")));
            qryPY->Bind(QStringLiteral("JZTJRQ"), dtpTO->date().toString(QStringLiteral("yyyyMMdd")));
        }
        qryPY->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), failed, e.message());
    }
    // Makes the first record current, so that the action button has a row to work on without a
    // click in the grid.
    if (!qryPY->IsEmpty()) dbrgrdPY->SetCurrentCell(0, 0);
}

// ---- The settlement query ----------------------------------------------------------------------

TSettlementQueryWindow::TSettlementQueryWindow(const TQuerySheet& sheet, QMdiArea* area)
    : TSettlementListWindow(sheet.objectName, sheet.caption, area), sheet_(sheet) {
    btnCX->setText(QStringLiteral("查 询(&Q)"));
    btnQry = new QPushButton(QStringLiteral("查询医保结算信息(&W)"), this);
    btnQry->setObjectName(QStringLiteral("btnQry"));
    top_->addWidget(btnQry);
    top_->addStretch();
    top_->addWidget(btnExit);

    grp1 = new QGroupBox(QStringLiteral("本院结算信息"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    auto* g1 = new QVBoxLayout(grp1);
    // The base class made the grid a child of the window itself; it moves under the group box that
    // shows it.
    dbrgrdPY->setParent(grp1);
    dbrgrdPY->setToolTip(QStringLiteral("双击可以显示医保查询结果"));
    // The identity and total columns take their field names from the sheet, because the tables
    // behind the sheets may name them differently; the other names must be present in each sheet's
    // select list. CXZT00 is added but kept hidden.
    settlementColumns(dbrgrdPY, qryPY,
                      {{sheet.identityField, QStringLiteral("身份证号"), 160},
                       {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
                       {QStringLiteral("JZDH00"), QStringLiteral("结算单号"), 90},
                       {QStringLiteral("PJZJLH"), QStringLiteral("就医登记号"), 110},
                       {QStringLiteral("PTZSPH"), QStringLiteral("特诊审批号"), 100},
                       {QStringLiteral("PBZDM0"), QStringLiteral("病种"), 60},
                       {QStringLiteral("JZLB00"), QStringLiteral("就诊类别"), 60},
                       {sheet.totalField, QStringLiteral("总金额"), 80, kSettlementMoney},
                       {QStringLiteral("SBZFJE"), QStringLiteral("统筹记账金额"), 90, kSettlementMoney},
                       {QStringLiteral("ZFJE00"), QStringLiteral("个人支付金额"), 90, kSettlementMoney},
                       {QStringLiteral("TJRQ00"), QStringLiteral("收费日期"), 76},
                       {QStringLiteral("CXZT00"), QString(), 40, {}, false},
                       {QStringLiteral("TJSJ00"), QStringLiteral("收费时间"), 70}});
    g1->addWidget(dbrgrdPY);
    layout_->addWidget(grp1, 3);

    grp2 = new QGroupBox(QStringLiteral("医保查询结果"), this);
    grp2->setObjectName(QStringLiteral("grp2"));
    auto* g2 = new QVBoxLayout(grp2);
    redt1 = new QTextEdit(grp2);
    redt1->setObjectName(QStringLiteral("redt1"));
    redt1->setReadOnly(true);
    g2->addWidget(redt1);
    layout_->addWidget(grp2, 1);
    StatusBar1 = new QLabel(QStringLiteral("双击本院结算信息可查询医保结算信息"), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    layout_->addWidget(StatusBar1);

    connect(btnCX, &QPushButton::clicked, this, &TSettlementQueryWindow::btnCXClick);
    connect(btnQry, &QPushButton::clicked, this, &TSettlementQueryWindow::btnQryClick);
    // A double click calls the handler directly and would bypass a disabled button, so the
    // button's state is tested here.
    connect(dbrgrdPY, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnQry->isEnabled()) btnQryClick();
    });
    // Nothing has been listed yet, so this starts the button off disabled.
    dsPYYBDJDataChange();
}

// To be called after each listing, since the button does not follow the query by itself. Active()
// comes first, so that IsEmpty() is asked of an open query only.
void TSettlementQueryWindow::dsPYYBDJDataChange() { btnQry->setEnabled(qryPY->Active() && !qryPY->IsEmpty()); }

void TSettlementQueryWindow::btnCXClick() {
    // The blank at the start of the order text is needed, as it is joined directly to the
    // condition.
    List(sheet_.listSql, QStringLiteral(" order by BRXM00, PJZJLH"), sheet_.listFailed);
    dsPYYBDJDataChange();
}

// Asks the scheme about the current row. The pane and the stored answer are cleared before any
// check, so that an early return or a failed call cannot leave another patient's answer on show.
void TSettlementQueryWindow::btnQryClick() {
    redt1->clear();
    answer_.clear();
    const int r = dbrgrdPY->Row();
    // The grid's row serves as the index into the query, so it is held against the record count
    // before any field is read.
    if (r < 0 || r >= qryPY->RecordCount()) return;
    if (!handover::ReadyDistrictBridge(sheet_.bridge)) return;
    const bool residents = sheet_.bridge == handover::TBridge::Residents;
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    // The two district bridges share this index and the result tables, so the answer has to be
    // taken from them before another call is made.
    b.BridgeFunctionIndex = kSettlementQueryPosition;
    if (residents) b.LoadHnBridgeParamNames(kSettlementQueryPosition, params);
    else b.LoadHnHisParamNames(kSettlementQueryPosition, params);
    while (params.size() < 4) params.append({QString(), QString()});
    // The parameters are filled by position: function number, identity number, visit number and
    // settlement business number. The padding above guarantees four entries even when fewer names
    // were loaded, so these assignments stay in range.
    params[0].second = QStringLiteral("4006");
    params[1].second = qryPY->DisplayText(r, sheet_.identityField).trimmed();
    params[2].second = qryPY->DisplayText(r, QStringLiteral("PJZJLH")).trimmed();
    params[3].second = qryPY->DisplayText(r, QStringLiteral("PJSYWH")).trimmed();
    QString result;
    // The 3 is the index of the last parameter, not a count: entries 0 to 3 are passed.
    if (residents) b.CallHnBridgeFunction(kSettlementQueryPosition, params, 3, result);
    else b.CallHnHisFunction(kSettlementQueryPosition, params, 3, result);
    // The returned text decides, not the call's bool, so both bridges are judged by the same test.
    if (result.trimmed() != u"1") {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("在进行费用汇总统计时出错"), IconError);
        return;
    }
    // The field count of the first result dataset is applied to all rows. If no count was
    // returned, value(0) gives 0, the answer holds line ends only, and the pane stays empty after
    // trimming.
    answer_ = AnswerText(b.BridgeResultTable, b.BridgeResultFieldCounts.value(0));
    // the pane shows each row on a line of its own
    redt1->setPlainText(QString(answer_).remove(QLatin1Char('\r')).trimmed());
}

// ---- The slip reprint --------------------------------------------------------------------------

namespace {
// The text stops inside its where clause, ready for List() to append to. JZDH00 and PYWLSH have no
// grid column but are read when printing. BRID00 and JCXMLB are not shown either; a sheet's own
// template function can read them from the row.
const QString kSlipSql = QStringLiteral(
    "select BRID00, BRXM00, JZDH00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, PZJE00, SBZFJE, ZFJE00, GMSFZH, TJRQ00, TJSJ00,"
    "       JCXMLB from SF_PYYBDJ where JZLB00 = '22' and CXZT00 = '1'");
}  // namespace

TSettlementSlipWindow::TSettlementSlipWindow(const TSlipSheet& sheet, QMdiArea* area)
    : TSettlementListWindow(sheet.objectName, sheet.caption, area), sheet_(sheet) {
    btnCX->setText(QStringLiteral("查 询(Q)"));
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    top_->addWidget(btnPrint);
    top_->addStretch();
    top_->addWidget(btnExit);
    grp1 = new QGroupBox(QStringLiteral("放化疗检查结算记录"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    auto* g1 = new QVBoxLayout(grp1);
    dbrgrdPY->setParent(grp1);
    dbrgrdPY->setToolTip(QStringLiteral("双击可以打印医保结算单"));
    settlementColumns(dbrgrdPY, qryPY,
                      {{QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
                       {QStringLiteral("GMSFZH"), QStringLiteral("身份证号"), 160},
                       {QStringLiteral("PJZJLH"), QStringLiteral("就医登记号"), 110},
                       {QStringLiteral("PJSYWH"), QStringLiteral("结算业务号"), 110},
                       {QStringLiteral("PTZSPH"), QStringLiteral("特诊审批号"), 100},
                       {QStringLiteral("PBZDM0"), QStringLiteral("病种"), 60},
                       {QStringLiteral("PZJE00"), QStringLiteral("总金额"), 80, kSettlementMoney},
                       {QStringLiteral("SBZFJE"), QStringLiteral("统筹记账金额"), 90, kSettlementMoney},
                       {QStringLiteral("ZFJE00"), QStringLiteral("自付金额"), 80, kSettlementMoney},
                       {QStringLiteral("TJRQ00"), QStringLiteral("收费日期"), 76},
                       {QStringLiteral("TJSJ00"), QStringLiteral("收费时间"), 70}});
    g1->addWidget(dbrgrdPY);
    layout_->addWidget(grp1, 1);
    connect(btnCX, &QPushButton::clicked, this, &TSettlementSlipWindow::btnCXClick);
    connect(btnPrint, &QPushButton::clicked, this, &TSettlementSlipWindow::btnPrintClick);
    // As in the query window, the double click has to respect the button's state itself.
    connect(dbrgrdPY, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnPrint->isEnabled()) btnPrintClick();
    });
    dsPYYBDJDataChange();
}

// Same rule as in the query window: printing needs an open query with at least one record.
void TSettlementSlipWindow::dsPYYBDJDataChange() { btnPrint->setEnabled(qryPY->Active() && !qryPY->IsEmpty()); }

void TSettlementSlipWindow::btnCXClick() {
    // The SQL is fixed here and not part of the sheet, so each slip window lists the same records;
    // sheets differ in caption, object name and template.
    List(kSlipSql, QStringLiteral(" order by TJRQ00, BRXM00, PJZJLH"), QStringLiteral("查询番禺医保结算记录时出错"));
    dsPYYBDJDataChange();
}

// Prints the slip of the current row, identified by its settlement number and its serial. A serial
// that is not a number becomes 0 through toLongLong.
void TSettlementSlipWindow::btnPrintClick() {
    const int r = dbrgrdPY->Row();
    if (r < 0 || r >= qryPY->RecordCount()) return;
    const qint64 settlement = qryPY->Field(r, qryPY->FieldIndex(QStringLiteral("JZDH00"))).AsInt64();
    // the serial goes as a number; one that is none matches no record and the procedure says so
    const qint64 serial = qryPY->DisplayText(r, QStringLiteral("PYWLSH")).trimmed().toLongLong();
    // The function gets the open query and the row index, so it can choose a template from any
    // selected field. Without a function, or when it returns an empty text, the employee scheme's
    // own template applies.
    const QString own = sheet_.ownTemplate ? sheet_.ownTemplate(*qryPY, r) : QString();
    // These receive the reason when the print call returns false. A database error arrives as an
    // exception instead and gets its own box.
    QString message, detail;
    try {
        if (!employeemt::PrintSettlementSlip(settlement, serial, QStringLiteral("0"), message, detail, own))
            ShowDetailMessage(QStringLiteral("操作失败"), message, detail);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打印番禺医保结算单时出错"), e.message());
    }
}

}  // namespace settlementqueries
