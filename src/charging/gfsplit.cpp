/*
 * Lists public-medical report rows by the filters of a window and splits medicine amounts of one
 * row off into a new row. A query gathers the widgets into TSplitRecordConditions, turns those
 * into SQL with named binds and opens qryGYBB behind the grid. A split copies the current row into
 * a map and hands it to a modal dialog, whose stored procedure runs in a transaction that the
 * dialog commits or rolls back. Splitting and printing both wait for listed_, which is set once a
 * query has opened.
 */
#include "charging/gfsplit.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QVBoxLayout>

// Builds the text piece by piece: a condition that is in use appends " and ..." to where, which is
// why where starts with a test that holds for all rows. The prefixes, the cashier and the branch
// travel as binds, so what the user typed doesn't become part of the SQL text.
TVisitListQuery BuildSplitRecordQuery(const TSplitRecordConditions& c) {
    TVisitListQuery q;
    QString where = QStringLiteral(" where 1 = 1");
    auto bind = [&q](const QString& name, const QVariant& v) { q.binds.append({name, v}); };
    // A prefix test by left() and length() instead of LIKE, so a typed % or _ counts as an
    // ordinary character. The number is cast to text first: "12" finds 12, 120 and 1234.
    if (!c.sheetPrefix.isEmpty()) {
        where += QStringLiteral(" and left(g.JKDH00::text, length(:jk)) = :jk");
        bind(QStringLiteral("jk"), c.sheetPrefix);
    }
    if (!c.serialPrefix.isEmpty()) {
        where += QStringLiteral(" and left(g.SXH000, length(:sx)) = :sx");
        bind(QStringLiteral("sx"), c.serialPrefix);
    }
    if (c.cashier != 0) {
        where += QStringLiteral(" and g.CZY000 = cast(:czy as integer)");
        bind(QStringLiteral("czy"), c.cashier);
    }
    // The test is "greater than zero", so negative and null totals drop out together with the zero
    // ones unless showZero is set.
    if (!c.showZero) where += QStringLiteral(" and g.HJJE00 > 0");
    if (c.onlyN) where += QStringLiteral(" and left(g.GYZH00, 1) = 'N'");
    QStringList pieces;
    for (const QString& p : c.prefixes.trimmed().split(u',')) {
        // Blank pieces must be skipped: an empty prefix has length 0, equals left(..., 0) of any
        // certificate number and would let every numbered row through.
        if (p.isEmpty()) continue;
        // Numbered by the pieces kept so far, not by the position in the text, so names stay
        // unique and without gaps: "A,,B" gives zt0 = A and zt1 = B.
        const QString name = QStringLiteral("zt%1").arg(pieces.size());
        pieces << QStringLiteral("left(g.GYZH00, length(:%1)) = :%1").arg(name);
        bind(name, p);
    }
    // The brackets keep the alternatives together; without them "or" would bind weaker than the
    // "and" conditions before it and bypass them.
    if (!pieces.isEmpty()) where += QStringLiteral(" and (") + pieces.join(QStringLiteral(" or ")) + u')';
    // Both an empty branch and "0" mean no restriction. The test is on the cashier's department,
    // and y is left joined, so with a branch chosen a row whose cashier has no staff record is
    // left out.
    if (!c.branch.isEmpty() && c.branch != u"0") {
        where += QStringLiteral(" and y.BMBH00 in (select d.BMBH00 from BM_BMBM00 d where trim(d.YYID00) = :yy)");
        bind(QStringLiteral("yy"), c.branch.trimmed());
    }
    // The inner s is a separate alias from the joined s of the main query. "where true" takes the
    // place of a first condition, so the text that DateTimeRangeCondition returns has to continue
    // with "and". A row without a hand-in sheet in the period is not listed.
    if (c.byHandInDate) {
        where += QStringLiteral(" and g.JKDH00 in (select s.JKDH00 from BM_JKB000 s where true") +
                 DateTimeRangeCondition(QStringLiteral("s.JKRQ00"), QStringLiteral("s.JKSJ00"), q.binds, c.fromDate,
                                        c.toDate, c.fromTime, c.toTime) +
                 u')';
    }
    // PJBH00 = '1' stands in the join and not in where, so a row without such a sheet is kept with
    // an empty JKRQ00. GYBBID is selected although the grid has no column for it: the split needs
    // it to name the row. GYZH00 leaves under the name YLZH00, which the grid column uses.
    q.sql = QStringLiteral(
                "select g.GYBBID, g.YYBH00, g.SXH000, g.RQ0000, y.ZWXM00, y.XKH000, g.XM0000, g.GYZH00 as YLZH00, g.JZDM00,"
                " g.JKDH00, g.ZYF000, g.XYF000, g.ZLF000, g.JCF000, g.CWF000, g.HLF000, g.SSF000, g.SXF000, g.GJF000,"
                " g.HYF000, g.ZCF000, g.ZD0000, g.JZHJ00, g.ZFBL00, g.GFZFJE, g.GFJZJE, g.GRZFJE, g.HJJE00, g.YSXH00,"
                " case g.CXBZ00 when 'Z' then '正常' when '+' then '被冲' else '其他' end as ZTMC00, g.BRID00, s.JKRQ00"
                " from SF_GYBB00 g left join BM_YGBM00 y on y.YGBH00 = g.CZY000"
                " left join BM_JKB000 s on s.JKDH00 = g.JKDH00 and s.PJBH00 = '1'") +
            where + QStringLiteral(" order by s.JKRQ00, y.XKH000, g.RQ0000, g.SXH000, g.GYBBID");
    return q;
}

// The pattern decides before Money sees the text, so only an optional sign, digits and an optional
// fraction get through. "12.50" passes; an empty box, ".5", "5." and "1,000" give nullopt.
std::optional<Money> ParseSplitAmount(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch()) return std::nullopt;
    return Money::tryParse(t);
}

namespace {

QLineEdit* namedEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton* namedButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// Takes its own copy of the row, so BtOkClick works on the row as it was when the dialog opened,
// whatever the grid does meanwhile. The keys are upper-case field names, as CurrentRecord makes
// them.
TFrmMZSF_CFFY00::TFrmMZSF_CFFY00(const QVariantMap& record, QWidget* parent) : QDialog(parent), record_(record) {
    setObjectName(QStringLiteral("FrmMZSF_CFFY00"));
    setWindowTitle(QStringLiteral("拆分操作"));
    auto* form = new QGridLayout(this);
    edXYF000 = namedEdit(this, "edXYF000");
    edZYF000 = namedEdit(this, "edZYF000");
    edCFXYF0 = namedEdit(this, "edCFXYF0");
    edCFZYF0 = namedEdit(this, "edCFZYF0");
    // the record's amounts in general number format: no trailing zeros
    const auto general = [&record](const char* name) {
        // Four decimals are written first and then cut back: 12.5000 becomes 12.5, and 100.0000
        // becomes "100." and then 100. The decimal point stops the loop before it reaches the
        // zeros of the whole part.
        QString t = Money::fromDbText(record.value(QString::fromLatin1(name)).toString()).toString(4);
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
        return t;
    };
    edXYF000->setText(general("XYF000"));
    edZYF000->setText(general("ZYF000"));
    for (QLineEdit* e : {edXYF000, edZYF000}) e->setReadOnly(true);
    form->addWidget(new QLabel(QStringLiteral("西药费"), this), 0, 0);
    form->addWidget(edXYF000, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("拆分出"), this), 0, 2);
    form->addWidget(edCFXYF0, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("中药费"), this), 1, 0);
    form->addWidget(edZYF000, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("拆分出"), this), 1, 2);
    form->addWidget(edCFZYF0, 1, 3);
    BtOk = namedButton(this, "BtOk", "确定");
    form->addWidget(BtOk, 2, 3);
    connect(BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    edCFXYF0->setFocus();
}

// The row is reduced and the new row written in one unit on the server: an error leaves neither.
void TFrmMZSF_CFFY00::BtOkClick() {
    // Both boxes must hold a number, so to split off only one kind of medicine the other box needs
    // a typed 0. The focus goes to the box that failed, and to the Western one when both did.
    const std::optional<Money> x = ParseSplitAmount(edCFXYF0->text());
    const std::optional<Money> z = ParseSplitAmount(edCFZYF0->text());
    if (!x || !z) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请输入正确的拆分金额!"), IconInformation);
        (x ? edCFZYF0 : edCFXYF0)->setFocus();
        return;
    }
    try {
        StoredProc p(QStringLiteral("SP_SF_GYBB00_CF"));
        p.In("AD_GYBBID", record_.value(QStringLiteral("GYBBID")).toLongLong())
            .In("AD_XYF000", x->toDbText())
            .In("AD_ZYF000", z->toDbText())
            .Out("AS_NEWSXH")
            .Messages();
        dm().ExecProc(p);
        // A refusal by the procedure arrives as a message and not as an exception, so it needs its
        // own rollback here. The dialog stays open with the typed amounts, because accept() is
        // reached only after a commit.
        if (p.Failed()) {
            ExecSql(QStringLiteral("RollBack"));
            ShowCaptionedBox(QStringLiteral("提示"), p.YHMSG0(), IconInformation);
            return;
        }
        ExecSql(QStringLiteral("Commit"));
        // Read after the commit, so NewSerial stays empty when the procedure refuses or the commit
        // throws.
        NewSerial = p.Text(QStringLiteral("AS_NEWSXH"));
    } catch (const EDatabaseError& e) {
        ExecSql(QStringLiteral("RollBack"));
        ShowDbError(QStringLiteral("错误"), QStringLiteral("拆分费用失败"), e.message());
        return;
    }
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("拆分费用成功!"), IconInformation);
    accept();
}

// Builds the widgets first, then the query, grid, filter and agent that hang on one another, then
// the connections, and reads the database last. A failed read is reported, but the window still
// opens.
TFrmMZSF_MZGYFYCF::TFrmMZSF_MZGYFYCF(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("FrmMZSF_MZGYFYCF"));
    setWindowTitle(QStringLiteral("门诊公医费用拆分"));
    edJKDH00 = namedEdit(this, "edJKDH00");
    edSXH000 = namedEdit(this, "edSXH000");
    edZT0000 = namedEdit(this, "edZT0000");
    for (QLineEdit* e : {edJKDH00, edSXH000, edZT0000}) e->setMinimumWidth(110);
    edZT0000->setToolTip(QStringLiteral("录入要显示的字头,中间用逗号分开"));
    edSFY000 = new TInputEditBDE(this);
    edSFY000->setObjectName(QStringLiteral("edSFY000"));
    edSFY000->setMinimumWidth(90);
    {
        TQueryOption& o = edSFY000->QueryOption();
        o.TableName = QStringLiteral("BM_YGBM00");
        o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("收费员"), 80);
        o.AddField(QStringLiteral("XKH000"), QStringLiteral("工号"), 60);
        o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音首码"), 70);
        o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔首码"), 70);
        // Has to remain the fifth field: Conditions() reads the picked cashier's number as
        // SelectedValues()[4]. Adding or moving a field before it would make another value the
        // cashier condition.
        o.AddField(QStringLiteral("YGBH00"), QStringLiteral("编号"), 0, false);
        o.InputFieldBM = QStringLiteral("XKH000");
        o.InputFieldMC = QStringLiteral("ZWXM00");
        o.InputFieldPYM = QStringLiteral("PYSM00");
        o.InputFieldWBM = QStringLiteral("WBSM00");
        edSFY000->setDataBaseName(QStringLiteral("His_DB"));
        edSFY000->TakeOperatorDefaults(LoadedParameters.RTNRUM > 0 ? LoadedParameters.RTNRUM : 30);
    }
    cbYYJC00 = new QComboBox(this);
    cbYYJC00->setObjectName(QStringLiteral("cbYYJC00"));
    auto check = [this](const char* name, const char* caption, bool on) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        return c;
    };
    ckJKRQ00 = check("ckJKRQ00", "缴款日期", true);
    ckShowZero = check("ckShowZero", "显示0金额", false);
    ckShowN = check("ckShowN", "显示N字头", false);
    const QDate today = QDate::currentDate();
    dtpFrom = new QDateEdit(today, this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(today, this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    tmFrom = new QTimeEdit(QTime(0, 0, 1), this);
    tmFrom->setObjectName(QStringLiteral("tmFrom"));
    tmTo = new QTimeEdit(QTime(23, 59, 59), this);
    tmTo->setObjectName(QStringLiteral("tmTo"));
    for (QDateEdit* d : {dtpFrom, dtpTo}) d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    for (QTimeEdit* t : {tmFrom, tmTo}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnQuery = namedButton(this, "btnQuery", "查询(&Q)");
    btnSplit = namedButton(this, "btnSplit", "拆分(&C)");
    btnPrint = namedButton(this, "btnPrint", "特殊打印(&T)");
    btnColumns = namedButton(this, "btnColumns", "显示设置(&X)");
    btnExit = namedButton(this, "btnExit", "退出");
    // Printing is off until QuerySplitRecords has opened a list; that method enables it together
    // with setting listed_.
    btnPrint->setEnabled(false);

    auto* filters = new QGridLayout;
    const std::pair<const char*, QWidget*> cells[] = {
        {"缴款单号", edJKDH00}, {"顺序号", edSXH000}, {"收费员姓名", edSFY000}, {"分院简称", cbYYJC00}, {"字头", edZT0000}};
    // Each filter uses two grid columns, its caption and then its widget: 缴款单号 takes 0 and 1, 字头
    // takes 8 and 9.
    int col = 0;
    for (const auto& [caption, w] : cells) {
        filters->addWidget(new QLabel(QString::fromUtf8(caption), this), 0, col++);
        filters->addWidget(w, 0, col++);
    }
    // the period on a line of its own: its pickers stay together whatever the filters' widths
    auto* period = new QHBoxLayout;
    // The list type is spelled out because the pointers are of different widget classes and the
    // compiler can't deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{ckJKRQ00, dtpFrom, tmFrom, new QLabel(QStringLiteral("至"), this), dtpTo,
                                                      tmTo, ckShowZero, ckShowN})
        period->addWidget(w);
    period->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnQuery, btnSplit, btnPrint, btnColumns, btnExit}) buttons->addWidget(b);

    qryGYBB = new TGridQuery(this);
    qryGYBB->setObjectName(QStringLiteral("qryGYBB"));
    dbgGYBB = new TDBGridEh(this);
    dbgGYBB->setObjectName(QStringLiteral("dbgGYBB"));
    // widths that keep the daily report's 29 columns readable across one page
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"YYBH00", "医院编号", 60},     {"SXH000", "顺序号", 124},       {"RQ0000", "日期", 62},
                   {"ZWXM00", "收费员姓名", 74},   {"XKH000", "收费员工号", 74},    {"XM0000", "姓名", 56},
                   {"YLZH00", "医疗证号", 68},     {"JZDM00", "就诊代码", 60},      {"JKDH00", "缴款单号", 64},
                   {"ZYF000", "中药费", 54},       {"XYF000", "西药费", 54},        {"ZLF000", "治疗费", 54},
                   {"JCF000", "检查费", 54},       {"CWF000", "床位费", 50},        {"HLF000", "护理费", 50},
                   {"SSF000", "手术费", 50},       {"SXF000", "输血费", 50},        {"GJF000", "高检费", 50},
                   {"HYF000", "化验费", 54},       {"ZCF000", "诊金", 50},          {"ZD0000", "诊断", 70},
                   {"JZHJ00", "记账合计", 62},     {"ZFBL00", "自负比例", 60},      {"GFZFJE", "公费自负金额", 86},
                   {"GFJZJE", "公费记账金额", 86}, {"GRZFJE", "个人自费金额", 86},  {"HJJE00", "合计金额", 62},
                   {"YSXH00", "原顺序号", 124},    {"ZTMC00", "状态", 40}};
    // The field names must match the output names of the select in BuildSplitRecordQuery, aliases
    // such as YLZH00 and ZTMC00 included.
    for (const auto& c : columns) dbgGYBB->AddColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
    dbgGYBB->SetDataSet(qryGYBB);
    filter = new TDbGridEhFilter(this);
    filter->setDbGridEh(dbgGYBB);
    agent = new TDBgridEhAgent(this);
    agent->setSource(dbgGYBB);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(period);
    layout->addLayout(buttons);
    layout->addWidget(dbgGYBB, 1);

    // Only reacts to changes. At the start the box is ticked and the pickers are enabled, so the
    // two already agree without a first call.
    connect(ckJKRQ00, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{dtpFrom, dtpTo, tmFrom, tmTo}) w->setEnabled(on);
    });
    connect(btnQuery, &QPushButton::clicked, this, [this] { QuerySplitRecords(); });
    connect(btnSplit, &QPushButton::clicked, this, [this] { SplitClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(btnColumns, &QPushButton::clicked, this, [this] { ColumnsClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(dbgGYBB, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });

    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select ZWXM00 from BM_YGBM00 where YGBH00 = :y"));
        q.Bind(QStringLiteral("y"), LoginSession.OperatorId);
        q.Open();
        // Set only after the staff query has opened. If that fails, ownCashier_ stays 0 and the
        // name box stays blank, and both stand for every cashier.
        ownCashier_ = LoginSession.OperatorId;
        edSFY000->setText(q.Eof() ? LoginSession.OperatorName : q.Field(0).AsString().trimmed());
        q.Close();
        q.SetSql(QStringLiteral("select YYID00, YYJC00 from XT_YYXX00 order by YYID00"));
        q.Open();
        // The entry for all branches carries "0", the value that BuildSplitRecordQuery takes as no
        // restriction. Should reading fail before this point, the box is empty and its blank data
        // has the same effect.
        cbYYJC00->addItem(QStringLiteral("全部"), QStringLiteral("0"));
        for (; !q.Eof(); q.Next()) cbYYJC00->addItem(q.Field(1).AsString().trimmed(), q.Field(0).AsString());
        cbYYJC00->setCurrentIndex(0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取收费员和分院失败"), e.message());
    }
    resize(1100, 600);
}

TFrmMZSF_MZGYFYCF::~TFrmMZSF_MZGYFYCF() = default;

// A snapshot of the widgets. Dates leave as yyyyMMdd, unlike the dotted form the pickers display.
TSplitRecordConditions TFrmMZSF_MZGYFYCF::Conditions() const {
    TSplitRecordConditions c;
    c.sheetPrefix = edJKDH00->text().trimmed();
    c.serialPrefix = edSXH000->text().trimmed();
    // blank: every cashier; else the one picked last, or the operator
    const QStringList& picked = edSFY000->SelectedValues();
    // The text is tested only for being blank; the number comes from the pick. With five picked
    // values the fifth is used, with no pick it is ownCashier_, so the name filled in at the start
    // stands for the operator.
    c.cashier = edSFY000->text().trimmed().isEmpty() ? 0 : picked.size() > 4 ? picked[4].toInt() : ownCashier_;
    c.branch = cbYYJC00->currentData().toString();
    c.showZero = ckShowZero->isChecked();
    c.onlyN = ckShowN->isChecked();
    c.prefixes = edZT0000->text();
    c.byHandInDate = ckJKRQ00->isChecked();
    c.fromDate = dtpFrom->date().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = dtpTo->date().toString(QStringLiteral("yyyyMMdd"));
    c.fromTime = tmFrom->time().toString(QStringLiteral("HH:mm:ss"));
    c.toTime = tmTo->time().toString(QStringLiteral("HH:mm:ss"));
    return c;
}

// The grid filter goes first, since it was set up for the rows of the previous list. The flag and
// the print button change only after Open() has returned without an exception.
void TFrmMZSF_MZGYFYCF::QuerySplitRecords() {
    filter->ClearFilter();
    const TVisitListQuery list = BuildSplitRecordQuery(Conditions());
    try {
        qryGYBB->SetSql(list.sql);
        qryGYBB->SetParams(list.binds);
        qryGYBB->Open();
        listed_ = true;
        btnPrint->setEnabled(true);
        // An empty result is a normal outcome and has no cell (0, 0) to select.
        if (!qryGYBB->IsEmpty()) dbgGYBB->SetCurrentCell(0, 0);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询公医费用失败"), e.message());
    }
}

// An empty map means there is no row to work on: no open query, or a row number outside the list.
// Names are put in upper case because map keys are case-sensitive and the dialog asks for "GYBBID"
// and "XYF000". Values are kept as text, which the dialog converts itself.
QVariantMap TFrmMZSF_MZGYFYCF::CurrentRecord() const {
    QVariantMap m;
    const int row = dbgGYBB->Row();
    if (!qryGYBB->Active() || row < 0 || row >= qryGYBB->RecordCount()) return m;
    for (int i = 0; i < qryGYBB->FieldCount(); ++i)
        m.insert(qryGYBB->FieldName(i).toUpper(), qryGYBB->Field(row, i).AsString());
    return m;
}

void TFrmMZSF_MZGYFYCF::SplitClick() {
    if (!listed_) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("统计完在进行拆分操作"), IconInformation);
        return;
    }
    const QVariantMap record = CurrentRecord();
    if (record.isEmpty()) return;
    TFrmMZSF_CFFY00 dlg(record, this);
    RunModal(dlg);
}

// The title starts with the chosen branch, or with the hospital's short name and "(全部)" when the
// box stands on the entry for all branches.
void TFrmMZSF_MZGYFYCF::PrintClick() {
    if (!listed_) return;
    const QString branch = cbYYJC00->currentData().toString() == u"0"
                               ? LoginSession.HospitalShortName.trimmed() + QStringLiteral("(全部)")
                               : cbYYJC00->currentText().trimmed();
    PrintGrid(dbgGYBB, branch + QStringLiteral("门诊公医费用拆分日报表"),
              QStringLiteral("统计缴款时间:") + dtpFrom->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                  tmFrom->time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" 至 ") +
                  dtpTo->date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + tmTo->time().toString(QStringLiteral("HH:mm:ss")),
              QString(),
              QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void TFrmMZSF_MZGYFYCF::ColumnsClick() {
    // The agent is created before its column dialog is asked for; keep this order.
    agent->AgentCreate();
    agent->ShowColumnSetup();
}

void TFrmMZSF_MZGYFYCF::closeEvent(QCloseEvent* event) {
    filter->ClearFilter();
    TfrmOperateModel::closeEvent(event);
}

// The request is ignored, so the window opens the same way for each caller, with no area given.
KAVREL_REGISTER_WINDOW(TFrmMZSF_MZGYFYCF, [](const TWindowRequest&) { return new TFrmMZSF_MZGYFYCF; });
