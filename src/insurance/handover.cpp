/*
 * Carries out settlement hand-overs between the hospital's ledger and a scheme bridge, and shows
 * them in a window. THandoverRun alternates bridge calls with stored procedures, each procedure in
 * a short transaction of its own, so the record's state letter tells how far a hand-over got when
 * a step fails. The bridge must be ready before a step starts, and its answers lie on the shared
 * SchemeBridges() object, where they have to be read before the next call. THandoverWindow starts
 * the steps from its buttons and reloads its list afterwards, and the current row decides which
 * summary and detail sheets are read.
 */
#include "insurance/handover.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "insurance/schemebridges.h"
#include "printing/printgrid.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace handover {
namespace {

void handoverError(const QString& text) { ShowCaptionedBox(QStringLiteral("错误"), text, IconError); }

// A definer entry on the short connection in a unit of its own; the refusal or error text, empty
// when it went through.
QString handoverEntry(StoredProc& p) {
    // A refusal the procedure reports itself is thrown inside the unit, so it leaves the
    // transaction the same way a database error does. Callers test the returned text for empty; p
    // is taken by reference, so they can read its output values and SYSMSG afterwards.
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

// The kind's code goes in first for each entry. Callers add their own parameters and Messages()
// before passing the procedure to handoverEntry.
StoredProc handoverProc(const char* name, const TKind& k) {
    StoredProc p(QString::fromLatin1(name));
    p.In("AS_JJLX00", k.code);
    return p;
}

}  // namespace

// The pattern fixes the shape and the date parse rejects days that do not exist: "2024-02-29"
// fails the first test, "20240230" passes it but fails the second, and "20240229" passes both.
bool ValidCutoff(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{8}$"));
    if (!digits.match(text).hasMatch()) return false;
    return QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

// Asks again until the date is valid or the dialog is abandoned. cutoff is written only on
// success, so the caller's value survives a false return.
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

bool RowsAsJson(const QList<QList<QPair<QString, QString>>>& rows, const QStringList& allowed, bool numberRows,
                QByteArray& json, QString& bad) {
    // Builds the array the store entry takes. One unknown field name stops the whole conversion:
    // bad then holds the name as the bridge spelled it and json stays untouched. No rows at all is
    // not an error and gives an empty array.
    QJsonArray out;
    int n = 0;
    for (const auto& row : rows) {
        ++n;
        QJsonObject o;
        for (const auto& [name, value] : row) {
            const QString key = name.trimmed().toUpper();
            // allowed has to hold upper-case names, since key is folded before the look-up. This
            // test also comes before the skip below, so JJYWH and JZLB must be listed in allowed
            // too, or a row carrying them is rejected.
            if (!allowed.contains(key)) {
                bad = name;
                return false;
            }
            // the hand-over's own number and visit class are the store's to set
            if (key == u"JJYWH" || key == u"JZLB") continue;
            // the store's record names are folded to lower case
            const QString v = value.trimmed();
            // A blank value keeps its key and becomes JSON null; other values stay text. If two
            // names differ only in case or outer blanks, the later one replaces the earlier.
            o.insert(key.toLower(), v.isEmpty() ? QJsonValue() : QJsonValue(v));
        }
        // A row keeps its own xh when that reads as an integer, otherwise it gets its position
        // counted from 1. For the second row, "7" gives 7, while a blank or missing xh gives 2.
        // Either way xh ends up as a number, not text.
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

// ---- The steps ----------------------------------------------------------------------------------

bool ReadyDistrictBridge(TBridge bridge) {
    // Each bridge has its own ready flag, set only after the function table has loaded and the
    // initialisation has succeeded. A failed attempt therefore starts again from the beginning
    // next time, and a ready bridge returns at once. Loading the disease codes does not affect the
    // result.
    ISchemeBridges& b = SchemeBridges();
    if (bridge == TBridge::Residents) {
        if (b.HnBridgeReady) return true;
        if (!b.LoadHnBridgeFunctionTable() || !b.InitHnBridge()) return false;
        b.LoadHnBridgeDiseaseCodes();
        b.HnBridgeReady = true;
        return true;
    }
    if (b.HnHisBridgeReady) return true;
    if (!b.LoadHnHisFunctionTable() || !b.InitHnHisBridge()) return false;
    b.LoadHnHisDiseaseCodes();
    b.HnHisBridgeReady = true;
    return true;
}

bool THandoverRun::ReadyBridge() const { return ReadyDistrictBridge(k_.bridge); }

// Parameter 0 the function number, then the values in the order the bridge's settings name them;
// true exactly when the result is "1".
bool THandoverRun::call(const TCall& c, const QStringList& values) const {
    // The bridge's settings give the parameter names for this position, and the values are then
    // laid over them by order alone. A changed order in a kind's values or in the settings would
    // send a value under the wrong name.
    ISchemeBridges& b = SchemeBridges();
    TBridgeParams params;
    b.BridgeFunctionIndex = c.position;
    const bool residents = k_.bridge == TBridge::Residents;
    if (residents) b.LoadHnBridgeParamNames(c.position, params);
    else b.LoadHnHisParamNames(c.position, params);
    while (params.size() < values.size() + 1) params.append({QString(), QString()});
    // The padding above guarantees one entry more than there are values, so index 0 and each i + 1
    // exist even when the settings name fewer parameters.
    params[0].second = c.function;
    for (int i = 0; i < values.size(); ++i) params[i + 1].second = values[i];
    QString result;
    // This is the index of the last filled parameter, not a count of entries: two values fill 1
    // and 2 and give 2, no values give 0.
    const int last = static_cast<int>(values.size());
    if (residents) b.CallHnBridgeFunction(c.position, params, last, result);
    else b.CallHnHisFunction(c.position, params, last, result);
    return result.trimmed() == u"1";
}

// The last returned JJYWH wins; the kind may keep only its first characters.
QString THandoverRun::returnedNumber() const {
    // Reads what the latest call left on the shared bridge object, so it has to run before another
    // bridge call is made. Without a JJYWH among the values the result is empty.
    QString no;
    for (const auto& p : SchemeBridges().BridgeReturnValues)
        if (p.first.trimmed().compare(QLatin1String("JJYWH"), Qt::CaseInsensitive) == 0) no = p.second;
    // The cut comes before the trim, so leading blanks use up length: with numberLength 4, "
    // AB12" is cut to "  AB" and returned as "AB". Zero or less keeps the whole text.
    if (k_.numberLength > 0) no = no.left(k_.numberLength);
    return no.trimmed();
}

bool THandoverRun::Create(const QString& cutoff, QString& number) const {
    number.clear();
    // The local record is written before the scheme is asked. If a later step fails after the
    // scheme has made the hand-over, there is still a row in the list from which it can be
    // resolved.
    StoredProc add = handoverProc("SP_SF_JJXX_ADD", k_);
    add.In("AS_JJJZRQ", cutoff).Out("AD_JLID00").Messages();
    if (const QString why = handoverEntry(add); !why.isEmpty()) {
        handoverError(QStringLiteral("生成番禺医保交接信息时出错：") + why);
        return false;
    }
    // Until the scheme's number is stored, this id is the only handle on the record; both the drop
    // and the set below use it.
    const qint64 id = add.Value(QStringLiteral("AD_JLID00")).toLongLong();
    if (!call(k_.create, k_.createValues(cutoff))) {
        // the scheme refused: it made nothing, so the pending record goes
        StoredProc drop = handoverProc("SP_SF_JJXX_DROP", k_);
        drop.In("AD_JLID00", id).Messages();
        // The outcome is not checked: if the drop fails too, the record stays pending and can be
        // removed through ResolvePending. The operator is told of the scheme's failure either way.
        handoverEntry(drop);
        handoverError(QStringLiteral("在进行费用汇总统计时出错"));
        return false;
    }
    const QString no = returnedNumber();
    StoredProc set = handoverProc("SP_SF_JJXX_SET", k_);
    set.In("AD_JLID00", id).In("AS_JJYWH", no).Messages();
    if (const QString why = handoverEntry(set); !why.isEmpty()) {
        // the scheme has made it: the record stays pending, listed, until it is resolved
        handoverError(QStringLiteral("生成番禺医保交接信息时出错：") + why +
                      QStringLiteral("\n该交接业务已列为等待处理,请与医保核对交接业务号。"));
        return false;
    }
    // From here the hand-over exists on both sides, so number is filled even if fetching the
    // sheets then fails. The caller can select the row by it, and the sheets can be fetched again
    // later.
    number = no;
    return FetchSummaryAndDetails(no);
}

bool THandoverRun::FetchSummaryAndDetails(const QString& number) const {
    // Fetches and converts both lists before storing anything, so a failure in either one leaves
    // the stored sheets as they were. It can be repeated for the same number, which is how the
    // refetch button uses it.
    ISchemeBridges& b = SchemeBridges();
    if (!call(k_.summary, QStringList{number} + k_.summary.after)) {
        handoverError(k_.summaryCallFailed);
        return false;
    }
    QByteArray summary, detail;
    QString bad;
    // Converted before the detail call is made, because both calls deliver their rows in the same
    // BridgeResultTable.
    if (!RowsAsJson(b.BridgeResultTable, k_.summaryFields, false, summary, bad)) {
        handoverError(k_.summaryStoreFailed + QStringLiteral("医保返回的字段") + bad + QStringLiteral("不是申报表的字段,未保存。"));
        return false;
    }
    if (!call(k_.detail, QStringList{number} + k_.detail.after)) {
        handoverError(k_.detailCallFailed);
        return false;
    }
    if (!RowsAsJson(b.BridgeResultTable, k_.detailFields, true, detail, bad)) {
        handoverError(k_.detailStoreFailed + QStringLiteral("医保返回的字段") + bad + QStringLiteral("不是明细表的字段,未保存。"));
        return false;
    }
    // Both lists go to a single entry, so summary and detail are stored in one transaction.
    StoredProc store = handoverProc("SP_SF_JJXX_STORE", k_);
    store.In("AS_JJYWH", number).In("AS_HZ", QString::fromUtf8(summary)).In("AS_MX", QString::fromUtf8(detail)).Messages();
    if (const QString why = handoverEntry(store); !why.isEmpty()) {
        // the store names the list it failed in
        const bool inDetail = store.SYSMSG().startsWith(QLatin1String("MX"));
        handoverError((inDetail ? k_.detailStoreFailed : k_.summaryStoreFailed) + why);
        return false;
    }
    return true;
}

bool THandoverRun::Cancel(const THandover& h) const {
    // A cancel goes through separate units: mark as asked, ask the scheme, mark as cancelled,
    // delete. State C means the scheme's part is finished, so a repeated cancel skips straight to
    // the local delete and does not call the bridge again.
    if (h.state != u"C") {
        // marked before the scheme is asked: a cancel the scheme accepts while this side fails
        // right after stays known as asked, not live
        StoredProc asked = handoverProc("SP_SF_JJXX_CANCELLING", k_);
        asked.In("AS_JJYWH", h.number).Out("AS_ZT0000").Messages();
        if (const QString why = handoverEntry(asked); !why.isEmpty()) {
            handoverError(why);
            return false;
        }
        // The state the record had before this attempt. It is needed twice: to recognise an
        // earlier cancel that was never confirmed (X), and to put the record back if the scheme
        // refuses.
        const QString before = asked.Value(QStringLiteral("AS_ZT0000")).toString();
        if (!call(k_.cancel, {h.number})) {
            // the bridge has said why; a hand-over whose earlier cancel went unanswered here may
            // be cancelled at the scheme already: the operator knows from the scheme's office
            const bool cancelledThere =
                before == u"X" &&
                AskYesNoDefaultNo(QStringLiteral("交接业务号") + h.number +
                                      QStringLiteral("上次取消时未能确认医保的结果。医保是否已经取消该交接业务？"),
                                  QStringLiteral("提示"));
            // With before "N" no question is asked: the record goes back to "N" and the cancel
            // ends here. With before "X" and the answer yes, the code goes on as if the scheme had
            // just accepted. The default answer is no, which keeps the record.
            if (!cancelledThere) {
                StoredProc back = handoverProc("SP_SF_JJXX_UNCANCEL", k_);
                back.In("AS_JJYWH", h.number).In("AS_ZT0000", before).Messages();
                handoverEntry(back);  // left 'X' if this fails too: the next cancel asks again
                return false;
            }
        }
        // Marking is kept apart from deleting, so that if only the delete fails, the record
        // already shows the scheme's side as done and the next cancel needs just the delete.
        StoredProc mark = handoverProc("SP_SF_JJXX_CANCELLED", k_);
        mark.In("AS_JJYWH", h.number).Messages();
        if (const QString why = handoverEntry(mark); !why.isEmpty()) {
            handoverError(QStringLiteral("医保已取消交接业务号") + h.number + QStringLiteral(",但本地记录未能标记：") + why +
                          QStringLiteral("\n该交接业务已列为“取消待确认”,请再次取消以删除本地记录。"));
            return false;
        }
    }
    // Reached both by a hand-over cancelled just now and by one that was already in state C.
    StoredProc del = handoverProc("SP_SF_JJXX_DEL", k_);
    del.In("AS_JJYWH", h.number).Messages();
    if (const QString why = handoverEntry(del); !why.isEmpty()) {
        handoverError(QStringLiteral("医保已取消交接业务号") + h.number + QStringLiteral(",本地记录删除失败：") + why +
                      QStringLiteral("\n该交接业务已列为“医保已取消”,请再次取消以删除本地记录。"));
        return false;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("取消费用汇总统计成功！"), IconInformation);
    return true;
}

bool THandoverRun::ResolvePending(const THandover& h, bool toCancel, QString* resolved) const {
    // Settles a record that has no scheme number. A number typed in is stored and the cancel or
    // the fetch follows; a blank means the scheme made nothing, and after a confirmation the
    // record is dropped. Leaving either dialog changes nothing and returns false.
    QString typed;
    if (!ShowInputDialog(QStringLiteral("该费用汇总统计(截止日期") + h.cutoff +
                             QStringLiteral(")未收到医保的交接业务号,请输入医保的交接业务号(医保未生成时留空)"),
                         typed))
        return false;
    if (typed.trimmed().isEmpty()) {
        if (!AskYesNoDefaultNo(QStringLiteral("确认医保未生成该交接业务,删除这条等待记录吗？"), QStringLiteral("提示"))) return false;
        // Dropped by id, as there is no number to find it by. This path returns true with resolved
        // unwritten, so the caller's number keeps its earlier value.
        StoredProc drop = handoverProc("SP_SF_JJXX_DROP", k_);
        drop.In("AD_JLID00", h.id).Messages();
        if (const QString why = handoverEntry(drop); !why.isEmpty()) {
            handoverError(why);
            return false;
        }
        return true;
    }
    StoredProc set = handoverProc("SP_SF_JJXX_SET", k_);
    set.In("AD_JLID00", h.id).In("AS_JJYWH", typed.trimmed()).Messages();
    if (const QString why = handoverEntry(set); !why.isEmpty()) {
        handoverError(QStringLiteral("生成番禺医保交接信息时出错：") + why);
        return false;
    }
    // h still describes the pending record, so a copy carries the typed number and the new state
    // into the next step; Cancel sends that number to the scheme.
    THandover known = h;
    known.number = typed.trimmed();
    // Written before the follow-up step, so the caller can find the row again even if the cancel
    // or the fetch fails.
    if (resolved) *resolved = known.number;
    known.state = QStringLiteral("N");
    return toCancel ? Cancel(known) : FetchSummaryAndDetails(known.number);
}

QString HandoverListSql(const QString& ledger) {
    // A table name cannot be a bind variable, so ledger is put into the text as it stands and must
    // be a valid table name; jzlb is bound when the list is opened. Nulls first puts records
    // without a number at the top. A state other than the four listed shows a blank status.
    return QStringLiteral("select JLID00, JJYWH, JJQSRQ, JJJZRQ, ZT0000,"
                          "       case ZT0000 when 'P' then '等待医保返回' when 'N' then '未取得汇总' when 'C' then '医保已取消'"
                          "                   when 'X' then '取消待确认' else '' end as ZTMC00"
                          "  from %1 where JZLB00 = :jzlb order by JJYWH desc nulls first, JLID00 desc")
        .arg(ledger);
}

// ---- The export's texts -------------------------------------------------------------------------

QString HeaderLine(const TSheets& s, const QString& number) {
    return QStringLiteral("定点医疗机构名称：") + s.hospitalName() + QStringLiteral("  交接业务号:") + number +
           QStringLiteral("   单位：元");
}

QString AmountLine(const TSheets& s, const QString& number, bool detail) {
    // Empty for the detail sheet and for sheets that define no amountLine, which is tested before
    // it is called.
    return detail || !s.amountLine ? QString() : s.amountLine(number);
}

QString SignatureLine() {
    // the server's day: the sheet is dated by the hospital, not by the workstation's clock
    return QStringLiteral("制表日期:") + GetServerDateText(QStringLiteral("YYYY-MM-DD")) +
           QStringLiteral("     复核人:          单位负责人:          ");
}

// ---- The window ---------------------------------------------------------------------------------

namespace {

TDBGridEh* handoverGrid(QWidget* parent, const QString& name, TGridQuery* rows, const QList<TReportColumn>& columns,
                        std::function<QColor(const TGridQuery&, int)> colour = {}) {
    auto* g = new TDBGridEh(parent);
    g->setObjectName(name);
    // A column marked not visible is still added and then hidden, so its place in the column order
    // stays the same.
    for (const TReportColumn& c : columns) g->AddColumn(c.field, c.title, c.width)->SetVisible(c.visible);
    g->SetDataSet(rows);
    // When no colour function is passed, one returning an invalid QColor stands in, so the cells
    // always have something to call.
    SetReportCells(g, rows, columns, colour ? colour : [](const TGridQuery&, int) { return QColor(); });
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

}  // namespace

// The sheets description supplies the names, captions, columns and SQL that differ between
// windows. Its kind is dereferenced here and must not be null.
THandoverWindow::THandoverWindow(const TSheets& sheets, QMdiArea* area)
    : TfrmOperateModel(area), sheets_(sheets), run_(*sheets.kind) {
    setObjectName(sheets.objectName);
    setWindowTitle(sheets.caption);
    // the lists read committed rows on the short connection: no unit of the session opens here
    qryJJYWH = new TGridQuery(this);
    qryHZ = new TGridQuery(this);
    qryMX = new TGridQuery(this);
    qryJJYWH->setObjectName(QStringLiteral("qryJJYWH"));
    qryHZ->setObjectName(QStringLiteral("qryHZ"));
    qryMX->setObjectName(QStringLiteral("qryMX"));
    for (TGridQuery* q : {qryJJYWH, qryHZ, qryMX}) q->SetConnection(&dm().DBShort);

    // the hand-overs and their buttons on top, the two sheets of the current one below
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(sheets.groupCaption, this);
    GroupBox1->setObjectName(sheets.groupName);
    auto* top = new QHBoxLayout(GroupBox1);
    dbgJJYWH = handoverGrid(GroupBox1, sheets.listName, qryJJYWH,
                            {{QStringLiteral("JJYWH"), QStringLiteral("交接业务号"), 150},
                             {QStringLiteral("JJQSRQ"), QStringLiteral("交接起始日期"), 80, {}, false},
                             {QStringLiteral("JJJZRQ"), QStringLiteral("交接截止日期"), 90},
                             {QStringLiteral("ZTMC00"), QStringLiteral("状态"), 90}});
    dbgJJYWH->setMinimumWidth(380);
    top->addWidget(dbgJJYWH, 1);
    auto* buttons = new QGridLayout;
    int placed = 0;
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, GroupBox1);
        b->setObjectName(QLatin1String(name));
        // Fills downwards, three to a column: the first three buttons take rows 0 to 2 of column
        // 0, and the fourth (placed 3) starts at row 0 of column 1.
        buttons->addWidget(b, placed % 3, placed / 3);
        ++placed;
        return b;
    };
    btn2201 = button("btn2201", QStringLiteral("生成新费用汇总统计"));
    btnCXJJYWH = button("btnCXJJYWH", QStringLiteral("取消费用汇总统计"));
    btnSBBMXB = button("btnSBBMXB", sheets.refetchCaption);
    btnTSDY = button("btnTSDY", QStringLiteral("导出汇总表或明细表"));
    btnPrint = button("btnPrint", QStringLiteral("打印汇总表或明细表"));
    btnClose = button("btnClose", QStringLiteral("退出"));
    top->addLayout(buttons);
    top->addStretch();
    GroupBox1->setFixedHeight(150);
    layout->addWidget(GroupBox1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(sheets.pagesName);
    dbgHZ = handoverGrid(this, sheets.summaryName, qryHZ, sheets.summaryColumns, [](const TGridQuery& q, int row) {
        // Not every summary query need return LB0000, so the field is looked up before it is read.
        // Kind 3, or a row named 合计, gets the pale yellow; kind 2 gets the pale blue; the rest
        // keep the default.
        const QString kind = q.FieldIndex(QStringLiteral("LB0000")) >= 0 ? q.DisplayText(row, QStringLiteral("LB0000")) : QString();
        return kind == u"3" || q.DisplayText(row, QStringLiteral("BZMC00")) == u"合计" ? QColor(0xFF, 0xFF, 0xE0)
               : kind == u"2"                                                        ? QColor(0xF2, 0xF6, 0xFF)
                                                                                     : QColor();
    });
    dbgMX = handoverGrid(this, sheets.detailName, qryMX, sheets.detailColumns);
    PageControl1->addTab(dbgHZ, sheets.summaryPage);
    PageControl1->addTab(dbgMX, sheets.detailPage);
    layout->addWidget(PageControl1, 1);

    connect(btn2201, &QPushButton::clicked, this, &THandoverWindow::btn2201Click);
    connect(btnCXJJYWH, &QPushButton::clicked, this, &THandoverWindow::btnCXJJYWHClick);
    connect(btnSBBMXB, &QPushButton::clicked, this, &THandoverWindow::btnSBBMXBClick);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnTSDY, &QPushButton::clicked, this, &THandoverWindow::btnTSDYClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(dbgJJYWH->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { dsJJYWHDataChange(); });

    PageControl1->setCurrentIndex(0);
    // Comes last because it runs dsJJYWHDataChange, which uses the buttons, both sheet queries and
    // the list grid.
    LoadHandovers();
}

THandoverWindow::~THandoverWindow() = default;

void THandoverWindow::LoadHandovers() {
    qryJJYWH->SetSql(sheets_.listSql);
    qryJJYWH->Bind(QStringLiteral("jzlb"), sheets_.kind->visitClass);
    try {
        qryJJYWH->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取交接业务信息时出错"), e.message());
    }
    // After a reload the same row index may hold another hand-over. Forgetting the old index makes
    // row 0 count as a change, so its sheets are read again.
    current_ = -1;
    if (!qryJJYWH->IsEmpty()) dbgJJYWH->SetCurrentCell(0, 0);
    // Called directly because the grid need not signal a change, for instance when the list is
    // empty, and the buttons must still be set. If the signal did come, this second call returns
    // early once the summary is open.
    dsJJYWHDataChange();
}

THandover THandoverWindow::Current() const {
    // Without a valid current row the record is returned as constructed; the button handlers take
    // id 0 to mean that nothing is selected.
    THandover h;
    const int r = dbgJJYWH->Row();
    if (r < 0 || r >= qryJJYWH->RecordCount()) return h;
    h.id = qryJJYWH->Field(r, qryJJYWH->FieldIndex(QStringLiteral("JLID00"))).AsInt64();
    h.number = qryJJYWH->DisplayText(r, QStringLiteral("JJYWH")).trimmed();
    h.cutoff = qryJJYWH->DisplayText(r, QStringLiteral("JJJZRQ")).trimmed();
    h.state = qryJJYWH->DisplayText(r, QStringLiteral("ZT0000")).trimmed();
    return h;
}

void THandoverWindow::SelectHandover(const QString& number) {
    // Goes to the first row with this number. If none matches, the current row stays where it is.
    for (int r = 0; r < qryJJYWH->RecordCount(); ++r)
        if (qryJJYWH->DisplayText(r, QStringLiteral("JJYWH")).trimmed() == number) {
            dbgJJYWH->SetCurrentCell(r, 0);
            break;
        }
    dsJJYWHDataChange();
}

void THandoverWindow::dsJJYWHDataChange() {
    const bool any = !qryJJYWH->IsEmpty();
    btnPrint->setEnabled(any);
    btnSBBMXB->setEnabled(any);
    btnCXJJYWH->setEnabled(any);
    const int r = any ? dbgJJYWH->Row() : -1;
    // Moving within the same row must not run both queries again. The test on qryHZ lets the same
    // row be read again while no summary is open.
    if (r == current_ && qryHZ->Active()) return;
    current_ = r;
    const QString number = Current().number;
    try {
        qryHZ->SetSql(sheets_.summarySql);
        qryHZ->Bind(QStringLiteral("jjywh"), number);
        // A kind's SQL may do without :jzlb, so it is bound only where the text contains it. The
        // number is bound unconditionally, so both statements have to name :jjywh.
        if (sheets_.summarySql.contains(QLatin1String(":jzlb"))) qryHZ->Bind(QStringLiteral("jzlb"), sheets_.kind->visitClass);
        qryHZ->Open();
        qryMX->SetSql(sheets_.detailSql);
        qryMX->Bind(QStringLiteral("jjywh"), number);
        if (sheets_.detailSql.contains(QLatin1String(":jzlb"))) qryMX->Bind(QStringLiteral("jzlb"), sheets_.kind->visitClass);
        qryMX->Open();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), sheets_.readFailed, e.message());
    }
}

bool THandoverWindow::FetchSummaryAndDetails(const QString& number) {
    const bool ok = run_.FetchSummaryAndDetails(number);
    // Reloaded on failure as well, so the list shows the state now stored. The reload makes the
    // first row current, whatever number was fetched.
    LoadHandovers();
    return ok;
}

void THandoverWindow::btn2201Click() {
    if (!run_.ReadyBridge()) return;
    QString cutoff, number;
    if (!AskCutoff(cutoff)) return;
    // The return value is not needed: Create reports its own errors, and a filled number tells
    // that the hand-over exists. The list is reloaded in any case, since a failed attempt can
    // leave a pending record behind.
    run_.Create(cutoff, number);
    LoadHandovers();
    if (!number.isEmpty()) SelectHandover(number);
}

void THandoverWindow::btnCXJJYWHClick() {
    const THandover h = Current();
    if (h.id == 0) return;
    if (!run_.ReadyBridge()) return;
    // A pending record has no number the scheme could cancel, so the operator is asked for it
    // first. Both ways can change the stored state even when they fail, hence the reload without a
    // test.
    if (h.state == u"P") run_.ResolvePending(h, true);
    else run_.Cancel(h);
    LoadHandovers();
}

void THandoverWindow::btnSBBMXBClick() {
    const THandover h = Current();
    if (h.id == 0) return;
    if (!run_.ReadyBridge()) return;
    // Sheets are not fetched for a hand-over the scheme has cancelled or may have cancelled; the
    // operator is sent back to the cancel button to finish it.
    if (h.state == u"C" || h.state == u"X") {
        ShowCaptionedBox(QStringLiteral("提示"),
                         h.state == u"C" ? QStringLiteral("该交接业务已在医保取消,请再次取消以删除本地记录。")
                                         : QStringLiteral("该交接业务的取消尚未确认,请再次取消。"),
                         IconWarning);
        return;
    }
    bool ok = false;
    QString number = h.number;  // the list comes back on it, a pending one by the number typed
    if (h.state == u"P") ok = run_.ResolvePending(h, false, &number);
    else ok = run_.FetchSummaryAndDetails(h.number);
    LoadHandovers();
    if (ok) ShowCaptionedBox(QStringLiteral("提示"), sheets_.refetchDone, IconInformation);
    // LoadHandovers has moved to the first row, so the hand-over worked on is selected again,
    // after a failure too.
    SelectHandover(number);
}

void THandoverWindow::btnTSDYClick() {
    const QString number = Current().number;
    // The summary page was added first, so index 1 is the detail page; the choice decides the
    // grid, the title and whether there is an amount line.
    const bool detail = PageControl1->currentIndex() == 1;
    QString amount, signature;
    // Both texts are prepared before printing starts, so a database error ends the export instead
    // of producing a sheet without its amount or date line.
    try {
        amount = AmountLine(sheets_, number, detail);
        signature = SignatureLine();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), sheets_.readFailed, e.message());
        return;
    }
    // the amount line and the date line under it, each a line of the sheet's own
    PrintGrid(detail ? dbgMX : dbgHZ, detail ? sheets_.detailTitle : sheets_.summaryTitle, HeaderLine(sheets_, number),
              amount, signature);
}

}  // namespace handover
