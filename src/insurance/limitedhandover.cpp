#include "insurance/limitedhandover.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "printing/printgrid.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "printing/templateprint.h"
#include "reports/reportwindow.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

KAVREL_REGISTER_WINDOW(TfrmMZSF_XEXMFYHZXX, [](const TWindowRequest&) { return new TfrmMZSF_XEXMFYHZXX; });

namespace limitedhandover {
namespace {

const QString kMoney = QStringLiteral("#,##0.00");

void error(const QString& text) { ShowCaptionedBox(QStringLiteral("错误"), text, IconError); }

// A bridge call at a position of si.ini: parameter 0 the function number, then the values in the
// order si.ini names them; true exactly when the result is "1".
bool call(int position, const QString& function, const QStringList& values) {
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    b.BridgeFunctionIndex = position;
    b.LoadHnHisParamNames(position, params);
    while (params.size() < values.size() + 1) params.append({QString(), QString()});
    params[0].second = function;
    for (int i = 0; i < values.size(); ++i) params[i + 1].second = values[i];
    QString result;
    b.CallHnHisFunction(position, params, static_cast<int>(values.size()), result);
    return result.trimmed() == u"1";
}

QString returned(const QString& name) {
    for (const auto& p : SchemeBridges().BridgeReturnValues)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second.trimmed();
    return {};
}

// A definer entry on the short connection in a unit of its own; the refusal or error text, empty
// when it went through.
QString shortEntry(StoredProc& p) {
    try {
        dm().RunShortTransaction([&](DbQuery& q) {
            dm().ExecProcIn(q, p);
            if (p.Failed()) throw EDatabaseError(p.YHMSG0());
        });
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

bool AskCutoff(QString& cutoff) {
    for (;;) {
        QString typed;
        if (!ShowInputDialog(QStringLiteral("请输入统计截止日期(yyyymmdd)"), typed)) return false;
        if (ValidCutoff(typed.trimmed())) {
            cutoff = typed.trimmed();
            return true;
        }
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入有效的统计截止日期(yyyymmdd)!"), IconWarning);
    }
}

const QStringList& SummaryFields() {
    static const QStringList f{"BZDM", "ZZRC", "ZZYLFYZE", "ZZZFJE", "ZZTCJZJE", "TXRC", "TXYLFYZE", "TXZFJE",
                               "TXTCJZJE", "ZRC", "SQJJBFJE", "BZ"};
    return f;
}

const QStringList& DetailFields() {
    static const QStringList f{"XH", "ZGXM", "SFZHM", "ZGLB", "SDYWH", "JZJLH", "JZRQ", "BZDM", "YLFZE", "ZFJE",
                               "TCJZJE", "BZ"};
    return f;
}

bool ValidCutoff(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{8}$"));
    if (!digits.match(text).hasMatch()) return false;
    return QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

bool RowsAsJson(const QList<QList<QPair<QString, QString>>>& rows, const QStringList& allowed, bool numberRows,
                QByteArray& json, QString& bad) {
    QJsonArray out;
    int n = 0;
    for (const auto& row : rows) {
        ++n;
        QJsonObject o;
        for (const auto& [name, value] : row) {
            const QString key = name.trimmed().toUpper();
            if (!allowed.contains(key)) {
                bad = name;
                return false;
            }
            // the store's record names are folded to lower case
            const QString v = value.trimmed();
            o.insert(key.toLower(), v.isEmpty() ? QJsonValue() : QJsonValue(v));
        }
        if (numberRows) {
            bool own = false;
            const int xh = o.value(QStringLiteral("xh")).toString().toInt(&own);
            o.insert(QStringLiteral("xh"), own ? xh : n);
        }
        out.append(o);
    }
    json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    return true;
}

QString PeriodText(const QString& cutoff) {
    return cutoff.left(4) + QStringLiteral("年") + QString::number(cutoff.mid(4, 2).toInt()) + QStringLiteral("月");
}

QString HospitalFullName() {
    DbQuery q(&dm().DBShort);
    q.SetSql(QStringLiteral("select YYQC00 from XT_YYXX00 where YYID00 = :id"));
    q.Bind(QStringLiteral("id"), LoginSession.DeptHospitalId);
    q.Open();
    if (!q.IsEmpty()) return q.Field(0).AsString().trimmed();
    q.SetSql(QStringLiteral("select max(YYQC00), count(*) from XT_YYXX00"));
    q.Open();
    return q.Field(1).AsInteger() == 1 ? q.Field(0).AsString().trimmed() : QString();
}

bool TLimitedHandover::ReadyBridge() {
    ISchemeBridges& b = SchemeBridges();
    if (b.HnHisBridgeReady) return true;
    if (!b.LoadHnHisFunctionTable() || !b.InitHnHisBridge()) return false;
    b.LoadHnHisDiseaseCodes();
    b.HnHisBridgeReady = true;
    return true;
}

bool TLimitedHandover::Create(const QString& cutoff, QString& number) {
    number.clear();
    StoredProc add(QStringLiteral("SP_SF_PYJJXX_ADD"));
    add.In("AS_JJJZRQ", cutoff).Out("AD_JLID00").Messages();
    if (const QString why = shortEntry(add); !why.isEmpty()) {
        error(QStringLiteral("生成番禺医保交接信息时出错：") + why);
        return false;
    }
    const qint64 id = add.Value(QStringLiteral("AD_JLID00")).toLongLong();
    if (!call(kCreatePosition, QStringLiteral("2201"), {QStringLiteral("3"), cutoff})) {
        // the scheme refused: it made nothing, so the pending record goes
        StoredProc drop(QStringLiteral("SP_SF_PYJJXX_DROP"));
        drop.In("AD_JLID00", id).Messages();
        shortEntry(drop);
        error(QStringLiteral("在进行费用汇总统计时出错"));
        return false;
    }
    const QString no = returned(QStringLiteral("JJYWH"));
    StoredProc set(QStringLiteral("SP_SF_PYJJXX_SET"));
    set.In("AD_JLID00", id).In("AS_JJYWH", no).Messages();
    if (const QString why = shortEntry(set); !why.isEmpty()) {
        // the scheme has made it: the record stays pending, listed, until it is resolved
        error(QStringLiteral("生成番禺医保交接信息时出错：") + why + QStringLiteral("\n该交接业务已列为等待处理,请与医保核对交接业务号。"));
        return false;
    }
    number = no;
    return FetchSummaryAndDetails(no);
}

bool TLimitedHandover::FetchSummaryAndDetails(const QString& number) {
    ISchemeBridges& b = SchemeBridges();
    if (!call(kFetchPosition, QStringLiteral("2205"), {number, QStringLiteral("1")})) {
        error(QStringLiteral("限额项目费用汇总信息取汇总信息时出错"));
        return false;
    }
    QByteArray summary, detail;
    QString bad;
    if (!RowsAsJson(b.BridgeResultTable, SummaryFields(), false, summary, bad)) {
        error(QStringLiteral("生成医疗费用申报表时出错：医保返回的字段") + bad + QStringLiteral("不是申报表的字段,未保存。"));
        return false;
    }
    if (!call(kFetchPosition, QStringLiteral("2205"), {number, QStringLiteral("2")})) {
        error(QStringLiteral("限额项目费用汇总信息取明细时出错"));
        return false;
    }
    if (!RowsAsJson(b.BridgeResultTable, DetailFields(), true, detail, bad)) {
        error(QStringLiteral("生成医疗费用明细表时出错：医保返回的字段") + bad + QStringLiteral("不是明细表的字段,未保存。"));
        return false;
    }
    StoredProc store(QStringLiteral("SP_SF_XEXM_STORE"));
    store.In("AS_JJYWH", number)
        .In("AS_HZ", QString::fromUtf8(summary))
        .In("AS_MX", QString::fromUtf8(detail))
        .Messages();
    if (const QString why = shortEntry(store); !why.isEmpty()) {
        error(QStringLiteral("生成医疗费用申报表时出错：") + why);
        return false;
    }
    return true;
}

bool TLimitedHandover::Cancel(const THandover& h) {
    if (h.state != u"C") {
        if (!call(kCancelPosition, QStringLiteral("2204"), {h.number})) return false;  // the bridge has said why
        StoredProc mark(QStringLiteral("SP_SF_PYJJXX_CANCELLED"));
        mark.In("AS_JJYWH", h.number).Messages();
        if (const QString why = shortEntry(mark); !why.isEmpty()) {
            error(QStringLiteral("医保已取消交接业务号") + h.number + QStringLiteral(",但本地记录未能标记：") + why +
                  QStringLiteral("\n请再次取消以删除本地记录。"));
            return false;
        }
    }
    StoredProc del(QStringLiteral("SP_SF_PYJJXX_DEL"));
    del.In("AS_JJYWH", h.number).Messages();
    if (const QString why = shortEntry(del); !why.isEmpty()) {
        error(QStringLiteral("医保已取消交接业务号") + h.number + QStringLiteral(",本地记录删除失败：") + why +
              QStringLiteral("\n该交接业务已列为“医保已取消”,请再次取消以删除本地记录。"));
        return false;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("取消费用汇总统计成功！"), IconInformation);
    return true;
}

bool TLimitedHandover::ResolvePending(const THandover& h, bool toCancel) {
    QString typed;
    if (!ShowInputDialog(QStringLiteral("该费用汇总统计(截止日期") + h.cutoff +
                             QStringLiteral(")未收到医保的交接业务号,请输入医保的交接业务号(医保未生成时留空)"),
                         typed))
        return false;
    if (typed.trimmed().isEmpty()) {
        if (!AskYesNoDefaultNo(QStringLiteral("确认医保未生成该交接业务,删除这条等待记录吗？"), QStringLiteral("提示"))) return false;
        StoredProc drop(QStringLiteral("SP_SF_PYJJXX_DROP"));
        drop.In("AD_JLID00", h.id).Messages();
        if (const QString why = shortEntry(drop); !why.isEmpty()) {
            error(why);
            return false;
        }
        return true;
    }
    StoredProc set(QStringLiteral("SP_SF_PYJJXX_SET"));
    set.In("AD_JLID00", h.id).In("AS_JJYWH", typed.trimmed()).Messages();
    if (const QString why = shortEntry(set); !why.isEmpty()) {
        error(QStringLiteral("生成番禺医保交接信息时出错：") + why);
        return false;
    }
    THandover known = h;
    known.number = typed.trimmed();
    known.state = QStringLiteral("N");
    return toCancel ? Cancel(known) : FetchSummaryAndDetails(known.number);
}

}  // namespace limitedhandover

// ---- The window ---------------------------------------------------------------------------------

using namespace limitedhandover;

namespace {

template <typename W>
W* objNamed(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

TDBGridEh* makeGrid(QWidget* parent, const QString& name, TGridQuery* rows, const QList<TReportColumn>& columns,
                    std::function<QColor(const TGridQuery&, int)> colour = {}) {
    auto* g = objNamed(new TDBGridEh(parent), name);
    for (const TReportColumn& c : columns) g->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
    g->SetDataSet(rows);
    SetReportCells(g, rows, columns, colour ? colour : [](const TGridQuery&, int) { return QColor(); });
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

QList<TReportColumn> summaryColumns() {
    return {{QStringLiteral("BZMC00"), QStringLiteral("类别"), 120},
            {QStringLiteral("ZZRC"), QStringLiteral("在职人次"), 64},
            {QStringLiteral("ZZYLFYZE"), QStringLiteral("在职发生医疗费总额"), 110, kMoney},
            {QStringLiteral("ZZZFJE"), QStringLiteral("在职自费金额"), 90, kMoney},
            {QStringLiteral("ZZTCJZJE"), QStringLiteral("在职门特限额记账金额"), 120, kMoney},
            {QStringLiteral("TXRC"), QStringLiteral("退休人次"), 64},
            {QStringLiteral("TXYLFYZE"), QStringLiteral("退休发生医疗费总额"), 110, kMoney},
            {QStringLiteral("TXZFJE"), QStringLiteral("退休自费金额"), 90, kMoney},
            {QStringLiteral("TXTCJZJE"), QStringLiteral("退休门特限额记账金额"), 120, kMoney},
            {QStringLiteral("ZRC"), QStringLiteral("总人次"), 64},
            {QStringLiteral("SQJJBFJE"), QStringLiteral("申报拨付金额"), 100, kMoney},
            {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 120}};
}

QList<TReportColumn> detailColumns() {
    return {{QStringLiteral("XH"), QStringLiteral("序号"), 48},
            {QStringLiteral("ZGXM"), QStringLiteral("姓名"), 70},
            {QStringLiteral("SFZHM"), QStringLiteral("身份证号码"), 140},
            {QStringLiteral("ZGLBMC"), QStringLiteral("人员类别"), 64},
            {QStringLiteral("BZDM"), QStringLiteral("病种"), 64},
            {QStringLiteral("SDYWH"), QStringLiteral("结算序号"), 110},
            {QStringLiteral("JZRQ"), QStringLiteral("结算日期"), 76},
            {QStringLiteral("JZJLH"), QStringLiteral("就医登记号"), 110},
            {QStringLiteral("YLFZE"), QStringLiteral("医疗费总额"), 90, kMoney},
            {QStringLiteral("ZFJE"), QStringLiteral("自付金额"), 90, kMoney},
            {QStringLiteral("TCJZJE"), QStringLiteral("基本统筹金额"), 90, kMoney},
            {QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 120}};
}

const QString kSummarySql = QStringLiteral(
    "select BZMC00, ZZRC, ZZYLFYZE, ZZZFJE, ZZTCJZJE, TXRC, TXYLFYZE, TXZFJE, TXTCJZJE, ZRC, SQJJBFJE, BZ, JJYWH from ("
    " select 0 as PX, a.BZDM, coalesce(b.BZMC00, a.BZDM) as BZMC00, a.ZZRC, a.ZZYLFYZE, a.ZZZFJE, a.ZZTCJZJE, a.TXRC,"
    "        a.TXYLFYZE, a.TXZFJE, a.TXTCJZJE, a.ZRC, a.SQJJBFJE, a.BZ, a.JJYWH"
    "   from SF_XEXMHZ a left join BM_PYBZBM b on b.BZDM00 = a.BZDM where a.JJYWH = :jjywh"
    " union all"
    " select 1, null, '合计', sum(ZZRC), sum(ZZYLFYZE), sum(ZZZFJE), sum(ZZTCJZJE), sum(TXRC), sum(TXYLFYZE), sum(TXZFJE),"
    "        sum(TXTCJZJE), sum(ZRC), sum(SQJJBFJE), ' ', max(JJYWH)"
    "   from SF_XEXMHZ where JJYWH = :jjywh) t order by PX, BZDM");

const QString kDetailSql = QStringLiteral("select * from vw_sf_xexmmx where JJYWH = :jjywh order by ZGLB, LB, XH, YSXH00");

}  // namespace

TfrmMZSF_XEXMFYHZXX::TfrmMZSF_XEXMFYHZXX(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_XEXMFYHZXX"));
    setWindowTitle(QStringLiteral("限额项目费用汇总信息"));
    // the lists read committed rows on the short connection: no unit of the session opens here
    qryJJYWH = objNamed(new TGridQuery(this), QStringLiteral("qryJJYWH"));
    qryHZ = objNamed(new TGridQuery(this), QStringLiteral("qryHZ"));
    qryMX = objNamed(new TGridQuery(this), QStringLiteral("qryMX"));
    for (TGridQuery* q : {qryJJYWH, qryHZ, qryMX}) q->SetConnection(&dm().DBShort);

    auto* layout = new QHBoxLayout(this);
    GroupBox1 = objNamed(new QGroupBox(QStringLiteral("交接业务信息"), this), QStringLiteral("GroupBox1"));
    auto* left = new QVBoxLayout(GroupBox1);
    dbgJJYWH = makeGrid(GroupBox1, QStringLiteral("dbgJJYWH"), qryJJYWH,
                        {{QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 130},
                         {QStringLiteral("JJQSRQ"), QStringLiteral("交接起始日期"), 80, {}, false},
                         {QStringLiteral("JJJZRQ"), QStringLiteral("交接截止日期"), 80},
                         {QStringLiteral("ZTMC00"), QStringLiteral("状态"), 90}});
    left->addWidget(dbgJJYWH);
    GroupBox1->setFixedWidth(340);
    layout->addWidget(GroupBox1);

    auto* right = new QVBoxLayout;
    PageControl1 = objNamed(new QTabWidget(this), QStringLiteral("PageControl1"));
    dbgHZ = makeGrid(this, QStringLiteral("dbgHZ"), qryHZ, summaryColumns(), [](const TGridQuery& q, int row) {
        return q.DisplayText(row, QStringLiteral("BZMC00")) == u"合计" ? QColor(0xFF, 0xFF, 0xE0) : QColor();
    });
    dbgMX = makeGrid(this, QStringLiteral("dbgMX"), qryMX, detailColumns());
    PageControl1->addTab(dbgHZ, QStringLiteral("医疗费用申报表"));
    PageControl1->addTab(dbgMX, QStringLiteral("医疗费用明细表"));
    right->addWidget(PageControl1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text) {
        auto* b = objNamed(new QPushButton(text, this), QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btn2201 = button("btn2201", QStringLiteral("生成新费用汇总统计"));
    btnCXJJYWH = button("btnCXJJYWH", QStringLiteral("取消费用汇总统计"));
    btnSBBMXB = button("btnSBBMXB", QStringLiteral("重新取得限额项目费用汇总及明细信息"));
    btnPrint = button("btnPrint", QStringLiteral("打印汇总表或明细表"));
    btnTSDY = button("btnTSDY", QStringLiteral("导出汇总表或明细表"));
    buttons->addStretch();
    btnClose = button("btnClose", QStringLiteral("退出"));
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    connect(btn2201, &QPushButton::clicked, this, &TfrmMZSF_XEXMFYHZXX::btn2201Click);
    connect(btnCXJJYWH, &QPushButton::clicked, this, &TfrmMZSF_XEXMFYHZXX::btnCXJJYWHClick);
    connect(btnSBBMXB, &QPushButton::clicked, this, &TfrmMZSF_XEXMFYHZXX::btnSBBMXBClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_XEXMFYHZXX::btnPrintClick);
    connect(btnTSDY, &QPushButton::clicked, this, &TfrmMZSF_XEXMFYHZXX::btnTSDYClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgJJYWH->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { dsJJYWHDataChange(); });

    PageControl1->setCurrentIndex(0);
    LoadHandovers();
}

TfrmMZSF_XEXMFYHZXX::~TfrmMZSF_XEXMFYHZXX() = default;

void TfrmMZSF_XEXMFYHZXX::LoadHandovers() {
    // pending ones (no number yet) first: they wait for the operator
    qryJJYWH->SetSql(QStringLiteral(
        "select JLID00, JJYWH, JJQSRQ, JJJZRQ, ZT0000,"
        "       case ZT0000 when 'P' then '等待医保返回' when 'N' then '未取得汇总' when 'C' then '医保已取消' else '' end as ZTMC00"
        "  from SF_PYJJXX where JZLB00 = '13' order by JJYWH desc nulls first, JLID00 desc"));
    try {
        qryJJYWH->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取交接业务信息时出错"), e.message());
    }
    current_ = -1;
    if (!qryJJYWH->IsEmpty()) dbgJJYWH->SetCurrentCell(0, 0);
    dsJJYWHDataChange();
}

THandover TfrmMZSF_XEXMFYHZXX::Current() const {
    THandover h;
    const int r = dbgJJYWH->Row();
    if (r < 0 || r >= qryJJYWH->RecordCount()) return h;
    h.id = qryJJYWH->Field(r, qryJJYWH->FieldIndex(QStringLiteral("JLID00"))).AsInt64();
    h.number = qryJJYWH->DisplayText(r, QStringLiteral("JJYWH")).trimmed();
    h.cutoff = qryJJYWH->DisplayText(r, QStringLiteral("JJJZRQ")).trimmed();
    h.state = qryJJYWH->DisplayText(r, QStringLiteral("ZT0000")).trimmed();
    return h;
}

void TfrmMZSF_XEXMFYHZXX::SelectHandover(const QString& number) {
    for (int r = 0; r < qryJJYWH->RecordCount(); ++r)
        if (qryJJYWH->DisplayText(r, QStringLiteral("JJYWH")).trimmed() == number) {
            dbgJJYWH->SetCurrentCell(r, 0);
            break;
        }
    dsJJYWHDataChange();
}

void TfrmMZSF_XEXMFYHZXX::dsJJYWHDataChange() {
    const bool any = !qryJJYWH->IsEmpty();
    btnPrint->setEnabled(any);
    btnSBBMXB->setEnabled(any);
    btnCXJJYWH->setEnabled(any);
    const int r = any ? dbgJJYWH->Row() : -1;
    if (r == current_ && qryHZ->Active()) return;
    current_ = r;
    const QString number = Current().number;
    try {
        qryHZ->SetSql(kSummarySql);
        qryHZ->Bind(QStringLiteral("jjywh"), number);
        qryHZ->Open();
        qryMX->SetSql(kDetailSql);
        qryMX->Bind(QStringLiteral("jjywh"), number);
        qryMX->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取限额项目费用汇总信息时出错"), e.message());
    }
}

bool TfrmMZSF_XEXMFYHZXX::FetchSummaryAndDetails(const QString& number) {
    const bool ok = TLimitedHandover::FetchSummaryAndDetails(number);
    LoadHandovers();
    return ok;
}

void TfrmMZSF_XEXMFYHZXX::btn2201Click() {
    if (!TLimitedHandover::ReadyBridge()) return;
    QString cutoff, number;
    if (!AskCutoff(cutoff)) return;
    TLimitedHandover::Create(cutoff, number);
    LoadHandovers();
    if (!number.isEmpty()) SelectHandover(number);
}

void TfrmMZSF_XEXMFYHZXX::btnCXJJYWHClick() {
    const THandover h = Current();
    if (h.id == 0) return;
    if (!TLimitedHandover::ReadyBridge()) return;
    if (h.state == u"P") TLimitedHandover::ResolvePending(h, true);
    else TLimitedHandover::Cancel(h);
    LoadHandovers();
}

void TfrmMZSF_XEXMFYHZXX::btnSBBMXBClick() {
    const THandover h = Current();
    if (h.id == 0) return;
    if (!TLimitedHandover::ReadyBridge()) return;
    if (h.state == u"C") {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该交接业务已在医保取消,请再次取消以删除本地记录。"), IconWarning);
        return;
    }
    bool ok = false;
    if (h.state == u"P") ok = TLimitedHandover::ResolvePending(h, false);
    else ok = TLimitedHandover::FetchSummaryAndDetails(h.number);
    LoadHandovers();
    if (ok) ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("重新生成限额项目费用汇总信息成功!"), IconInformation);
    SelectHandover(h.number);
}

void TfrmMZSF_XEXMFYHZXX::btnPrintClick() {
    const THandover h = Current();
    if (h.number.isEmpty()) return;
    try {
        if (PageControl1->currentIndex() == 1) {
            const QVariantMap v{{QStringLiteral("jjywh"), h.number}};
            PrintTemplateMasterDetail(QStringLiteral("select * from VW_SF_PYJJXX where JJYWH = :jjywh"), v, kDetailSql, v,
                                      QStringLiteral("0"), GetCS(QStringLiteral("SF_XEXMHZMXBZDY"), QString()));
            return;
        }
        DbQuery q(&dm().DBShort);
        q.SetSql(QStringLiteral("select coalesce(sum(SQJJBFJE), 0) from SF_XEXMHZ where JJYWH = :jjywh"));
        q.Bind(QStringLiteral("jjywh"), h.number);
        q.Open();
        const Money claimed = Money::fromDbText(q.Field(0).AsString());
        TfrmMZSF_XEXMFYHZXX_print report;
        report.Fill(qryHZ, h.cutoff, h.number, claimed);
        report.Preview();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打印限额项目费用汇总信息时出错"), e.message());
    }
}

void TfrmMZSF_XEXMFYHZXX::btnTSDYClick() {
    const THandover h = Current();
    const bool detail = PageControl1->currentIndex() == 1;
    const QString title = detail ? QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费用明细表（门特限额项目）")
                                 : QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特限额项目）");
    const QString heading = QStringLiteral("定点医疗机构名称：") + HospitalFullName() + QStringLiteral("  交接业务号:") +
                            h.number + QStringLiteral("   单位：元");
    const QString footer = QStringLiteral("制表日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral("     复核人:          单位负责人:          ");
    PrintGrid(detail ? dbgMX : dbgHZ, title, heading, footer, QString());
}

// ---- The declaration's summary page -------------------------------------------------------------

namespace {

// Columns of the declaration: field, width (mm), right-aligned money.
struct TPrintColumn {
    const char* field;
    double width;
    bool money;
};
const TPrintColumn kPrintColumns[] = {{"BZMC00", 37, false},   {"ZZRC", 14, false},    {"ZZYLFYZE", 24, true},
                                      {"ZZZFJE", 22, true},    {"ZZTCJZJE", 22, true}, {"TXRC", 14, false},
                                      {"TXYLFYZE", 24, true},  {"TXZFJE", 22, true},   {"TXTCJZJE", 22, true},
                                      {"ZRC", 16, false},      {"SQJJBFJE", 26, true}, {"BZ", 34, false}};

}  // namespace

TfrmMZSF_XEXMFYHZXX_print::TfrmMZSF_XEXMFYHZXX_print() : form_(std::make_unique<ReportForm>()) {
    ReportForm& f = *form_;
    f.title = QStringLiteral("限额项目费用月结申报表");
    f.landscape = true;
    f.marginLeftMm = f.marginRightMm = 10;
    f.marginTopMm = f.marginBottomMm = 10;
    f.printIfEmpty = true;
    const double W = f.printableWidth();
    ReportFontSpec big, font, bold;
    big.pointSize = 15, big.bold = true;
    font.pointSize = 9;
    bold.pointSize = 9, bold.bold = true;
    const int centre = Qt::AlignCenter, leftAlign = Qt::AlignLeft | Qt::AlignVCenter,
              rightAlign = Qt::AlignRight | Qt::AlignVCenter;

    ReportBand& title = f.addBand(ReportBand::Title, 26, QStringLiteral("TitleBand1"));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel1"), QRectF(0, 0, W, 8),
                                    QStringLiteral("广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特限额项目）"), big, centre));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbPeriod"), QRectF(0, 9, W, 5), QString(), bold, centre));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbYYMC"), QRectF(0, 16, W * 0.55, 5), QString(), font, leftAlign));
    title.add(ReportItem::MakeLabel(QStringLiteral("qrlbJJYWH"), QRectF(W * 0.55, 16, W * 0.3, 5), QString(), font, leftAlign));
    title.add(ReportItem::MakeLabel(QStringLiteral("QRLabel2"), QRectF(W * 0.85, 16, W * 0.15, 5), QStringLiteral("单位：元"), font,
                                    rightAlign));

    // two header lines: the groups over their columns
    ReportBand& head = f.addBand(ReportBand::ColumnHeader, 18, QStringLiteral("ColumnHeaderBand1"));
    double x[13];
    x[0] = 0;
    for (int i = 0; i < 12; ++i) x[i + 1] = x[i] + kPrintColumns[i].width;
    auto cell = [&](const QString& name, double l, double t, double w, double h, const QString& text) {
        head.add(ReportItem::MakeLabel(name, QRectF(l, t, w, h), text, font, centre).withFrame().withWrap(false));
    };
    cell(QStringLiteral("QRLabelLB"), x[0], 0, x[1] - x[0], 18, QStringLiteral("类别"));
    cell(QStringLiteral("QRLabelSBS"), x[1], 0, x[9] - x[1], 6,
         QStringLiteral("申                   报                        数"));
    cell(QStringLiteral("QRLabelZZ"), x[1], 6, x[5] - x[1], 5, QStringLiteral("在       职"));
    cell(QStringLiteral("QRLabelTX"), x[5], 6, x[9] - x[5], 5, QStringLiteral("退      休"));
    const QString sub[4] = {QStringLiteral("人次"), QStringLiteral("发生医疗\n费用总额"), QStringLiteral("自费金额"),
                            QStringLiteral("门诊限额\n记帐项目")};
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 4; ++k)
            cell(QStringLiteral("QRLabelH%1%2").arg(g).arg(k), x[1 + g * 4 + k], 11, x[2 + g * 4 + k] - x[1 + g * 4 + k], 7,
                 sub[k]);
    cell(QStringLiteral("QRLabelZRC"), x[9], 0, x[10] - x[9], 18, QStringLiteral("合计\n人次"));
    cell(QStringLiteral("QRLabelSQ"), x[10], 0, x[11] - x[10], 18, QStringLiteral("申请拨付\n金额"));
    cell(QStringLiteral("QRLabelBZ"), x[11], 0, x[12] - x[11], 18, QStringLiteral("备注"));

    ReportBand& detail = f.addBand(ReportBand::Detail, 6, QStringLiteral("DetailBand1"));
    for (int i = 0; i < 12; ++i) {
        const TPrintColumn& c = kPrintColumns[i];
        detail.add(ReportItem::MakeField(QStringLiteral("qrdb") + QLatin1String(c.field), QRectF(x[i], 0, c.width, 6),
                                         QLatin1String(c.field), c.money ? kMoney : QString(), font,
                                         c.money || i == 1 || i == 5 || i == 9 ? rightAlign : leftAlign)
                       .withFrame());
    }

    ReportBand& sum = f.addBand(ReportBand::Summary, 20, QStringLiteral("SummaryBand1"));
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbDX"), QRectF(0, 2, W, 6), QString(), bold, leftAlign));
    const double q = W / 4;
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbZBRQ"), QRectF(0, 11, q, 6), QString(), font, leftAlign));
    sum.add(ReportItem::MakeLabel(QStringLiteral("qrlbZBR"), QRectF(q, 11, q, 6), QString(), font, leftAlign));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelFHR"), QRectF(2 * q, 11, q, 6), QStringLiteral("复核人："), font, leftAlign));
    sum.add(ReportItem::MakeLabel(QStringLiteral("QRLabelDWFZR"), QRectF(3 * q, 11, q, 6), QStringLiteral("单位负责人："), font,
                                  leftAlign));

    ReportBand& foot = f.addBand(ReportBand::PageFooter, 11, QStringLiteral("PageFooterBand1"));
    foot.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZ1"), QRectF(0, 0, W, 5), QStringLiteral("注：1、此表由医院电脑系统打印"),
                                   font, leftAlign));
    foot.add(ReportItem::MakeLabel(QStringLiteral("QRLabelZ2"), QRectF(0, 5, W, 5),
                                   QStringLiteral("    2、此表一式三份。医院财务科、医保中心监督检查科、计划财务科各一份。"),
                                   font, leftAlign));
}

TfrmMZSF_XEXMFYHZXX_print::~TfrmMZSF_XEXMFYHZXX_print() = default;

void TfrmMZSF_XEXMFYHZXX_print::Fill(TGridQuery* rows, const QString& cutoff, const QString& number, Money claimed) {
    ReportForm& f = *form_;
    QStringList fields;
    for (const TPrintColumn& c : kPrintColumns) fields << QLatin1String(c.field);
    auto data = std::make_unique<ReportRows>(fields);
    for (int r = 0; r < rows->RecordCount(); ++r) {
        QVariantList row;
        for (const TPrintColumn& c : kPrintColumns) {
            const DbField v = rows->Field(r, rows->FieldIndex(QLatin1String(c.field)));
            row << (v.IsNull() ? QVariant() : c.money ? QVariant(v.AsFloat()) : QVariant(v.AsString()));
        }
        data->append(row);
    }
    data_ = std::move(data);
    f.data = data_.get();
    auto set = [&](const char* name, const QString& text) {
        if (ReportItem* i = f.item(QLatin1String(name))) i->text = text;
    };
    set("qrlbPeriod", PeriodText(cutoff));
    set("qrlbYYMC", QStringLiteral("定点医疗机构名称:（盖章） ") + HospitalFullName());
    set("qrlbJJYWH", QStringLiteral("交接业务号：") + number);
    set("qrlbDX", QStringLiteral("申请拨付金额合计（大写）：") + MoneyToChinese(claimed));
    const QDate today = QDate::currentDate();
    set("qrlbZBRQ", QStringLiteral("制表日期：") + today.toString(QStringLiteral("yyyy年MM月dd日")));
    set("qrlbZBR", QStringLiteral("制表人：") + LoginSession.OperatorName);
}

void TfrmMZSF_XEXMFYHZXX_print::Preview() { PreviewReport(*form_, QStringLiteral("9")); }
