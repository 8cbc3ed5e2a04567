#include "insurance/residentsettlements.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/handover.h"
#include "insurance/schemebridges.h"
#include "reports/reportwindow.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

KAVREL_REGISTER_WINDOW(TfrmMZSF_JKXXCX_PYJMYB, [](const TWindowRequest&) { return new TfrmMZSF_JKXXCX_PYJMYB; });

namespace residentsettlements {
namespace {

constexpr int kSettlementQueryPosition = 3;

// The charged records; ZFJE00 the patient's share, computed exactly in numeric.
const QString kSettlementsByDay = QStringLiteral(
    "select GMSFHM, BRXM00, JZDH00, PJZJLH, PTZSPH, PBZDM0, JZLB00, YLFYZE, SBZFJE, YLFYZE - SBZFJE as ZFJE00, TJRQ00,"
    "       CXZT00, TJSJ00, PJSYWH, PYWLSH, BRID00"
    "  from SF_PYJMYB where CXZT00 = '1' and TJRQ00 between :QSTJRQ and :JZTJRQ order by BRXM00, PJZJLH");
const QString kSettlementsByVisit = QStringLiteral(
    "select GMSFHM, BRXM00, JZDH00, PJZJLH, PTZSPH, PBZDM0, JZLB00, YLFYZE, SBZFJE, YLFYZE - SBZFJE as ZFJE00, TJRQ00,"
    "       CXZT00, TJSJ00, PJSYWH, PYWLSH, BRID00"
    "  from SF_PYJMYB where CXZT00 = '1' and PJZJLH = :PJZJLH order by BRXM00, PJZJLH");

QString settlementLabel(const QString& field) {
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("JZJLH"), QStringLiteral("就医登记号")}, {QStringLiteral("JSYWH"), QStringLiteral("结算业务号")},
        {QStringLiteral("JSBZ"), QStringLiteral("结算标志")},    {QStringLiteral("QSRQ"), QStringLiteral("起始日期")},
        {QStringLiteral("ZZRQ"), QStringLiteral("终止日期")},    {QStringLiteral("JSRQ"), QStringLiteral("结算日期")}};
    for (const auto& [name, label] : labels)
        if (field.trimmed().compare(name, Qt::CaseInsensitive) == 0) return label;
    return {};
}

QString settlementFlag(const QString& value) {
    const QString v = value.trimmed();
    if (v == u"1") return QStringLiteral("未结算");
    if (v == u"2") return QStringLiteral("已结算");
    if (v == u"3") return QStringLiteral("取消结算");
    return value;
}

}  // namespace

QString AnswerText(const QList<QList<QPair<QString, QString>>>& rows, int fields) {
    QString out;
    for (const auto& row : rows) {
        for (int i = 0; i < fields && i < row.size(); ++i) {
            const auto& [name, value] = row[i];
            const bool flag = name.trimmed().compare(QLatin1String("JSBZ"), Qt::CaseInsensitive) == 0;
            out += QLatin1Char('|') + settlementLabel(name) + QLatin1Char('=') + (flag ? settlementFlag(value) : value);
        }
        out += QStringLiteral("\n\r");
    }
    return out;
}

}  // namespace residentsettlements

using namespace residentsettlements;

TfrmMZSF_JKXXCX_PYJMYB::TfrmMZSF_JKXXCX_PYJMYB(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_JKXXCX_PYJMYB"));
    setWindowTitle(QStringLiteral("番禺(居民)医保病人结算信息查询"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("登记起止日期:"), this));
    dtpFrom = new QDateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTO = new QDateEdit(this);
    dtpTO->setObjectName(QStringLiteral("dtpTO"));
    for (QDateEdit* d : {dtpFrom, dtpTO}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    top->addWidget(dtpFrom);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpTO);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("就医登记号:"), this));
    edtJZJLH = new QLineEdit(this);
    edtJZJLH->setObjectName(QStringLiteral("edtJZJLH"));
    edtJZJLH->setMaximumWidth(160);
    top->addWidget(edtJZJLH);
    btnCX = new QPushButton(QStringLiteral("查 询(&Q)"), this);
    btnCX->setObjectName(QStringLiteral("btnCX"));
    btnQry = new QPushButton(QStringLiteral("查询医保结算信息(&W)"), this);
    btnQry->setObjectName(QStringLiteral("btnQry"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    top->addWidget(btnCX);
    top->addWidget(btnQry);
    top->addStretch();
    top->addWidget(btnExit);
    layout->addLayout(top);

    grp1 = new QGroupBox(QStringLiteral("本院结算信息"), this);
    grp1->setObjectName(QStringLiteral("grp1"));
    auto* g1 = new QVBoxLayout(grp1);
    qryPYJMYB = new TGridQuery(this);
    qryPYJMYB->setObjectName(QStringLiteral("qryPYJMYB"));
    qryPYJMYB->SetConnection(&dm().DBShort);
    dbrgrdPY = new TDBGridEh(grp1);
    dbrgrdPY->setObjectName(QStringLiteral("dbrgrdPY"));
    dbrgrdPY->setToolTip(QStringLiteral("双击可以显示医保查询结果"));
    const QString money = QStringLiteral("#,##0.00");
    const QList<TReportColumn> columns{{QStringLiteral("GMSFHM"), QStringLiteral("身份证号"), 160},
                                       {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
                                       {QStringLiteral("JZDH00"), QStringLiteral("结算单号"), 90},
                                       {QStringLiteral("PJZJLH"), QStringLiteral("就医登记号"), 110},
                                       {QStringLiteral("PTZSPH"), QStringLiteral("特诊审批号"), 100},
                                       {QStringLiteral("PBZDM0"), QStringLiteral("病种"), 60},
                                       {QStringLiteral("JZLB00"), QStringLiteral("就诊类别"), 60},
                                       {QStringLiteral("YLFYZE"), QStringLiteral("总金额"), 80, money},
                                       {QStringLiteral("SBZFJE"), QStringLiteral("统筹记账金额"), 90, money},
                                       {QStringLiteral("ZFJE00"), QStringLiteral("个人支付金额"), 90, money},
                                       {QStringLiteral("TJRQ00"), QStringLiteral("收费日期"), 76},
                                       {QStringLiteral("CXZT00"), QString(), 40, {}, false},
                                       {QStringLiteral("TJSJ00"), QStringLiteral("收费时间"), 70}};
    for (const TReportColumn& c : columns) dbrgrdPY->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
    dbrgrdPY->SetDataSet(qryPYJMYB);
    SetReportCells(dbrgrdPY, qryPYJMYB, columns, [](const TGridQuery&, int) { return QColor(); });
    dbrgrdPY->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->addWidget(dbrgrdPY);
    layout->addWidget(grp1, 3);

    grp2 = new QGroupBox(QStringLiteral("医保查询结果"), this);
    grp2->setObjectName(QStringLiteral("grp2"));
    auto* g2 = new QVBoxLayout(grp2);
    redt1 = new QTextEdit(grp2);
    redt1->setObjectName(QStringLiteral("redt1"));
    redt1->setReadOnly(true);
    g2->addWidget(redt1);
    layout->addWidget(grp2, 1);
    StatusBar1 = new QLabel(QStringLiteral("双击本院结算信息可查询医保结算信息"), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(StatusBar1);

    connect(btnCX, &QPushButton::clicked, this, &TfrmMZSF_JKXXCX_PYJMYB::btnCXClick);
    connect(btnQry, &QPushButton::clicked, this, &TfrmMZSF_JKXXCX_PYJMYB::btnQryClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(dbrgrdPY, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnQry->isEnabled()) btnQryClick();
    });

    // FormShow: both pickers on today
    const QDate today = AppClock::now().date();
    dtpFrom->setDate(today);
    dtpTO->setDate(today);
    dsPYYBDJDataChange();
}

void TfrmMZSF_JKXXCX_PYJMYB::dsPYYBDJDataChange() { btnQry->setEnabled(qryPYJMYB->Active() && !qryPYJMYB->IsEmpty()); }

void TfrmMZSF_JKXXCX_PYJMYB::btnCXClick() {
    const QString visit = edtJZJLH->text().trimmed();
    try {
        // a visit number lists that visit whatever the dates
        if (!visit.isEmpty()) {
            qryPYJMYB->SetSql(kSettlementsByVisit);
            qryPYJMYB->Bind(QStringLiteral("PJZJLH"), visit);
        } else {
            qryPYJMYB->SetSql(kSettlementsByDay);
            qryPYJMYB->Bind(QStringLiteral("QSTJRQ"), dtpFrom->date().toString(QStringLiteral("yyyyMMdd")));
            qryPYJMYB->Bind(QStringLiteral("JZTJRQ"), dtpTO->date().toString(QStringLiteral("yyyyMMdd")));
        }
        qryPYJMYB->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询番禺居民医保结算信息时出错"), e.message());
    }
    if (!qryPYJMYB->IsEmpty()) dbrgrdPY->SetCurrentCell(0, 0);
    dsPYYBDJDataChange();
}

void TfrmMZSF_JKXXCX_PYJMYB::btnQryClick() {
    redt1->clear();
    answer_.clear();
    const int r = dbrgrdPY->Row();
    if (r < 0 || r >= qryPYJMYB->RecordCount()) return;
    if (!handover::ReadyDistrictBridge(handover::TBridge::Residents)) return;
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    b.BridgeFunctionIndex = kSettlementQueryPosition;
    b.LoadHnBridgeParamNames(kSettlementQueryPosition, params);
    while (params.size() < 4) params.append({QString(), QString()});
    params[0].second = QStringLiteral("4006");
    params[1].second = qryPYJMYB->DisplayText(r, QStringLiteral("GMSFHM")).trimmed();
    params[2].second = qryPYJMYB->DisplayText(r, QStringLiteral("PJZJLH")).trimmed();
    params[3].second = qryPYJMYB->DisplayText(r, QStringLiteral("PJSYWH")).trimmed();
    QString result;
    b.CallHnBridgeFunction(kSettlementQueryPosition, params, 3, result);
    if (result.trimmed() != u"1") {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("在进行费用汇总统计时出错"), IconError);
        return;
    }
    answer_ = AnswerText(b.BridgeResultTable, b.BridgeResultFieldCounts.value(0));
    // the pane shows each row on a line of its own
    redt1->setPlainText(QString(answer_).remove(QLatin1Char('\r')).trimmed());
}
