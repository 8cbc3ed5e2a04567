/*
 * Lists patients' deposit movements in two windows and acts on the selected row: one reprints its
 * receipt, the other voids the deposit. Each window copies its edits into a conditions struct, a
 * builder turns that into SQL with bound values, and showList opens it in the window's TGridQuery.
 * Buttons and footer follow that query's DataChanged signal. Reprinting and voiding both call a
 * stored procedure and commit only after it succeeded, with a rollback on failure; the reprint
 * also needs a successful print before its commit.
 */
#include "accounts/prepayrecords.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/receipts/prepayreceipt.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/templateprint.h"
#include "receipts/receiptbooks.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Hands its argument back with its own type, so a widget can be created, named and assigned in one
// expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Wildcards the operator types are taken literally and one is added at the end, so a typed "A%"
// finds only names that begin with those two characters. The SQL using it must carry the matching
// escape '\' clause.
QString likePrefix(const QString& typed) { return EscapeLikeText(typed) + u'%'; }

// The cashier look-up of both windows (VW_SF_SFY000: name, badge, pinyin, wubi, department).
TInputEditBDE* cashierPicker(QWidget* parent) {
    auto* e = named(new TInputEditBDE(parent), "edSFY000");
    e->setQueryOption(OperatorLookupOption());
    e->setDataBaseName(QStringLiteral("His_DB"));
    return e;
}

// Copies the selected row as texts under upper-case field names. With a closed query or no valid
// row the map is empty, which callers use as their sign that nothing is selected.
QVariantMap rowOf(const TGridQuery* q, const TDBGridEh* grid) {
    QVariantMap m;
    const int row = grid->Row();
    if (!q->Active() || row < 0 || row >= q->RecordCount()) return m;
    for (int i = 0; i < q->FieldCount(); ++i) m.insert(q->FieldName(i).toUpper(), q->Field(row, i).AsString());
    return m;
}

// A read of the window's list: a report run of its own, so nothing stays open while it waits.
void openList(TGridQuery* q, const TReportSql& list) {
    // The connection belongs to the report run and is lent to the query for the opening only. It
    // is taken back on success and on failure alike, so the query never keeps a pointer to a
    // connection whose run has ended; the rethrow lets showList report the error.
    dm().RunReport([&](DbQuery& unit) {
        q->SetConnection(unit.connection());
        q->SetSql(list.sql);
        q->SetParams(list.binds);
        try {
            q->Open();
        } catch (...) {
            q->SetConnection(nullptr);
            throw;
        }
        q->SetConnection(nullptr);
    });
}

const QString kNotFoundText = QStringLiteral("查找不到满足条件的病人预交金的信息!");

// Opens the list; a failure is shown, no row is the not-found box (unless `quiet`): both close
// the result. True when rows came, the grid then focused on the first.
bool showList(TGridQuery* q, TDBGridEh* grid, const TReportSql& list, bool quiet) {
    try {
        openList(q, list);
    } catch (const EDatabaseError& e) {
        q->Close();
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询病人预交金信息失败!"), e.message());
        return false;
    }
    if (q->IsEmpty()) {
        if (!quiet) ShowCaptionedBox(QStringLiteral("信息框"), kNotFoundText, IconInformation);
        // An empty result is closed too, so an open query after showList means that there are
        // rows.
        q->Close();
        return false;
    }
    // With the first row selected, currentRow() finds a record at once and the row buttons work
    // without a click in the grid.
    grid->SetCurrentCell(0, 0);
    grid->setFocus();
    return true;
}

// The card edit of both windows: set up from the card kinds, the swipe's start noted, the read
// button querying once a card was read (after asking for the card when `prompt`).
void setUpCardRead(QObject* owner, QPushButton* read, QLineEdit* card, bool prompt, std::function<void()> query) {
    SetupCardEdit(read, card);
    QObject::connect(card, &QLineEdit::textChanged, owner, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    // The lambda outlives this function, so it holds copies of the edit pointer, the flag and the
    // callback.
    QObject::connect(read, &QPushButton::clicked, owner, [card, prompt, query] {
        if (prompt) PromptInsertCard(1);
        QString no;
        // An empty return means that no card was read, and edit and list then stay as they were.
        // The number goes into the edit before the query runs, because the conditions are
        // collected from there.
        if (!ReadCardChecked(QStringLiteral("1"), no).isEmpty()) {
            card->setText(no);
            query();
        }
    });
}

// Starts at today. The format set here is for display only; Conditions() writes its own form for
// the SQL.
QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* d = named(new QDateEdit(AppClock::now().date(), parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

}  // namespace

// Turns the three ticks into values of JFBZ00: the first and third give "0" and "2". All three
// ticked gives an empty list, just as none does, and means no filter at all. Records with another
// flag, such as "3", therefore appear only in those two cases.
QStringList PrepayQueryFlags(bool s, bool t, bool v) {
    QStringList f;
    if (s) f << QStringLiteral("0");
    if (t) f << QStringLiteral("1");
    if (v) f << QStringLiteral("2");
    return f.size() == 3 ? QStringList() : f;
}

// A condition that is blank after trimming adds no SQL. What the operator typed goes in through
// bound values, never into the statement text. The only failure is an amount that can't be parsed:
// `error` then holds the message and nothing is returned.
std::optional<TReportSql> BuildPrepayQuery(const TPrepayQueryConditions& c, QString& error) {
    TReportSql r;
    auto bind = [&r](const char* name, const QVariant& v) { r.binds.append({QString::fromLatin1(name), v}); };
    // The dates are compared as eight-digit texts, which sort like dates (20240131 before
    // 20240201), and both end days are included. HSBZ00 is a text computed for the list from
    // JZDH00.
    QString sql = QStringLiteral(
        "select a.*, case when a.JZDH00 <> 0 then '已回收' else '' end as HSBZ00 from VW_SF_BRJFB0 a"
        " where a.ZFFS00 in (1, 2, 8, 18) and a.JFLBID = 1"
        " and a.JFRQ00 between cast(:d1 as varchar) and cast(:d2 as varchar)");
    bind("d1", c.fromDate);
    bind("d2", c.toDate);
    if (!c.name.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.BRXM00 like cast(:xm as varchar) escape '\\'");
        bind("xm", likePrefix(c.name.trimmed()));
    }
    if (!c.sex.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.BRXB00 like cast(:xb as varchar) escape '\\'");
        bind("xb", likePrefix(c.sex.trimmed()));
    }
    // The card number must match in full and leads to the patient, not to the payment: the list
    // shows the patient's deposits whichever card was used, as long as the card given has state
    // '1'.
    if (!c.cardNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = cast(:ick as varchar)"
                              " and k.ZT0000 = '1')");
        bind("ick", c.cardNo.trimmed());
    }
    if (!c.feeClass.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.FBMC00 like cast(:fb as varchar) escape '\\'");
        bind("fb", likePrefix(c.feeClass.trimmed()));
    }
    // Each end of the range works alone, so a lower end by itself leaves the range open upwards.
    // The bounds are bound as text and compared as text, where "10" comes before "9".
    if (!c.recordFrom.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.BRBLH0 >= cast(:blh1 as varchar)");
        bind("blh1", c.recordFrom.trimmed());
    }
    if (!c.recordTo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.BRBLH0 <= cast(:blh2 as varchar)");
        bind("blh2", c.recordTo.trimmed());
    }
    if (!c.cashier.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.CZYXM0 = cast(:czy as varchar)");
        bind("czy", c.cashier.trimmed());
    }
    // Both bounds run through the same steps. The counter rises before the blank test, so the
    // upper bound is named je2 even without a lower one: an upper bound of 100 alone gives
    // "a.JFJE00 <= cast(:je2 as numeric)".
    const std::pair<const QString*, const char*> amounts[] = {{&c.amountFrom, ">="}, {&c.amountTo, "<="}};
    int n = 0;
    for (const auto& [text, op] : amounts) {
        ++n;
        if (text->trimmed().isEmpty()) continue;
        const auto m = Money::tryParse(text->trimmed());
        if (!m) {
            error = QStringLiteral("交款金额“%1”不是正确的金额,请重新输入!").arg(text->trimmed());
            return std::nullopt;
        }
        const QString name = QStringLiteral("je%1").arg(n);
        sql += QStringLiteral(" and a.JFJE00 %1 cast(:%2 as numeric)").arg(QLatin1String(op), name);
        r.binds.append({name, m->toDbText()});
    }
    // These values can be put straight into the text, since they are the fixed digits of
    // PrepayQueryFlags and not input; two ticks give for example in ('0','2').
    const QStringList flags = PrepayQueryFlags(c.deposits, c.refunds, c.voided);
    if (!flags.isEmpty()) {
        QStringList quoted;
        for (const QString& f : flags) quoted << u'\'' + f + u'\'';
        sql += QStringLiteral(" and a.JFBZ00 in (") + quoted.join(u',') + u')';
    }
    // Of the records with flag '2' only those with a positive amount stay: one of 100.00 is
    // listed, one of -100.00 is not. Other flags pass whatever the amount. The highest DJH000
    // comes first, which ReprintReceipt has to allow for when it looks for its row again.
    sql += QStringLiteral(" and (a.JFBZ00 <> '2' or a.JFJE00 > 0) order by a.DJH000 desc");
    r.sql = sql;
    return r;
}

// Unless SF_PJHSC0 is "1" nothing is read from the database and the struct's initial values are
// returned. Otherwise the serials come from the operator's receipt books and the fields are marked
// read-only.
TPrepayReceiptNumbers ReadPrepayReceiptNumbers() {
    TPrepayReceiptNumbers n;
    if (LoadedParameters.SF_PJHSC0.trimmed() != u"1") return n;
    n.readOnly = true;
    // a read of its own: the window's session stays as it was
    dm().RunReport([&](DbQuery& q) {
        // A book without a current serial gives "0" instead of an empty text.
        const auto current = [&q](int type) {
            const QString v = GetCurrentReceiptSerial(q, LoginSession.OperatorId, type).trimmed();
            return v.isEmpty() ? QStringLiteral("0") : v;
        };
        n.deposit = current(7);
        // Refunds have a serial of their own only with SF_YJJPJ0 set to "N"; with any other value
        // they share the deposit's.
        n.refund = LoadedParameters.SF_YJJPJ0.trimmed() == u"N" ? current(2) : n.deposit;
    });
    return n;
}

namespace {
// Built once and returned by reference, so the grid, its footers and the footer row work from the
// same list. A footer label stands one column before its value: "次数:" under DJH000 belongs to the
// count under JFBZMC. Moving a column therefore means moving its neighbour too.
const QList<TReportColumn>& queryColumns() {
    using F = TColumnFooter;
    static const QList<TReportColumn> columns = {
        {QStringLiteral("DJH000"), QStringLiteral("单据号"), 90, QString(), true, F::fvStaticText, QStringLiteral("次数:")},
        {QStringLiteral("JFBZMC"), QStringLiteral("交款方式"), 70, QString(), true, F::fvCount},
        {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 110, QString(), true, F::fvStaticText, QStringLiteral("合计:")},
        {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
        {QStringLiteral("JFRQ00"), QStringLiteral("交款日期"), 76},
        {QStringLiteral("JFSJ00"), QStringLiteral("交款时间"), 70},
        {QStringLiteral("JFJE00"), QStringLiteral("交款金额"), 80, QStringLiteral("0.00"), true, F::fvSum},
        {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 70},
        {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 70},
        {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 90},
        {QStringLiteral("ZPDWMC"), QStringLiteral("支票单位"), 90},
        {QStringLiteral("ZPH000"), QStringLiteral("支票号"), 80},
        {QStringLiteral("ZPKHYH"), QStringLiteral("开户银行"), 90}};
    return columns;
}

// The same pairing of label and value holds here: the count under PJXH00 follows its label under
// PJH000, and the sum under JFJE00 follows the one under CZYXM0.
const QList<TReportColumn>& voidColumns() {
    using F = TColumnFooter;
    static const QList<TReportColumn> columns = {
        {QStringLiteral("PJH000"), QStringLiteral("票据号"), 110, QString(), true, F::fvStaticText, QStringLiteral("次数:")},
        {QStringLiteral("PJXH00"), QStringLiteral("票据序号"), 90, QString(), true, F::fvCount},
        {QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 110},
        {QStringLiteral("BRXM00"), QStringLiteral("姓名"), 70},
        {QStringLiteral("JFRQ00"), QStringLiteral("交款日期"), 76},
        {QStringLiteral("JFSJ00"), QStringLiteral("交款时间"), 70},
        {QStringLiteral("CZYXM0"), QStringLiteral("收费员"), 70, QString(), true, F::fvStaticText, QStringLiteral("合计:")},
        {QStringLiteral("JFJE00"), QStringLiteral("交款金额"), 80, QStringLiteral("0.00"), true, F::fvSum},
        {QStringLiteral("ZFFSMC"), QStringLiteral("支付方式"), 70},
        {QStringLiteral("ZPDWMC"), QStringLiteral("支票单位"), 90},
        {QStringLiteral("ZPH000"), QStringLiteral("支票号"), 80},
        {QStringLiteral("ZPKHYH"), QStringLiteral("开户银行"), 90},
        {QStringLiteral("DJH000"), QStringLiteral("流水号"), 90}};
    return columns;
}

// Columns, cell formats and footers are all set from one list, which keeps them in step. The
// colour function gets the query and a row number and decides that row's colour.
TDBGridEh* recordGrid(QWidget* parent, TGridQuery* q, const QList<TReportColumn>& columns,
                      std::function<QColor(const TGridQuery&, int)> colour) {
    auto* g = named(new TDBGridEh(parent), "DBGridEh1");
    for (const TReportColumn& c : columns) g->AddColumn(c.field, c.title, c.width);
    g->SetDataSet(q);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetReportCells(g, q, columns, std::move(colour));
    SetGridFooters(g, FootersOf(columns));
    return g;
}

// The colour patch is four non-breaking spaces with a background, since ordinary spaces would
// collapse in rich text.
QLabel* legend(QWidget* parent, const QString& colour, const QString& text) {
    auto* l = new QLabel(QStringLiteral("<span style='background:%1'>&nbsp;&nbsp;&nbsp;&nbsp;</span>%2").arg(colour, text), parent);
    return l;
}
}  // namespace

// The widgets are made first, then laid out, then connected, and database defaults are loaded
// last. All objects get the window as parent, directly or through a layout, and are deleted with
// it.
TfrmMZSF_MZYJJ0_Cir000::TfrmMZSF_MZYJJ0_Cir000(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_MZYJJ0_Cir000"));
    setWindowTitle(QStringLiteral("门诊病人预交金查询"));
    edFromDate = dateEdit(this, "edFromDate");
    edToDate = dateEdit(this, "edToDate");
    edICKH00 = named(new QLineEdit(this), "edICKH00");
    // Plain typing is switched off. The read button sets the text, and eventFilter passes key
    // presses to ReadPatientCard together with this edit.
    edICKH00->setReadOnly(true);
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), this), "BitBtn1");
    edXM0000 = named(new QLineEdit(this), "edXM0000");
    edBRXB00 = named(new QComboBox(this), "edBRXB00");
    edBRXB00->setEditable(true);
    edBRXB00->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    edBLH000 = named(new QLineEdit(this), "edBLH000");
    edTOMRN = named(new QLineEdit(this), "edTOMRN");
    edFromJE = named(new QLineEdit(this), "edFromJE");
    edToJE = named(new QLineEdit(this), "edToJE");
    edSFY000 = cashierPicker(this);
    edBRFB00 = named(new QLineEdit(this), "edBRFB00");
    ckYJJSK = named(new QCheckBox(QStringLiteral("预交金收款单(&S)"), this), "ckYJJSK");
    ckYJJTK = named(new QCheckBox(QStringLiteral("退款的预交金单(&B)"), this), "ckYJJTK");
    ckYJJZF = named(new QCheckBox(QStringLiteral("作废的预交金单(&F)"), this), "ckYJJZF");
    edYJJPJH = named(new QLineEdit(QStringLiteral("0"), this), "edYJJPJH");
    edYJJPJH_TK = named(new QLineEdit(QStringLiteral("0"), this), "edYJJPJH_TK");
    btnJKDXH = named(new QPushButton(QStringLiteral("交款单序号(&J)"), this), "btnJKDXH");
    btnTKDXH = named(new QPushButton(QStringLiteral("退款单序号(&T)"), this), "btnTKDXH");
    BitBtn2 = named(new QPushButton(QStringLiteral("查询(&U)"), this), "BitBtn2");
    btnPrintLB = named(new QPushButton(QStringLiteral("打印(&L)"), this), "btnPrintLB");
    btnPrint = named(new QPushButton(QStringLiteral("补打预交金单(&P)"), this), "btnPrint");
    BitBtn3 = named(new QPushButton(QStringLiteral("退出(&X)"), this), "BitBtn3");
    // No row can be printed before the first query; resultChanged switches both buttons on.
    btnPrintLB->setEnabled(false);
    btnPrint->setEnabled(false);

    auto* g = new QGridLayout;
    int col = 0;
    // A caption takes a grid column of its own, so a captioned field advances `col` by two and a
    // bare widget by one: after three captioned fields BitBtn1 lands in column 6. `col` must be
    // set back to 0 before the next row.
    const auto cell = [&](int row, const QString& caption, QWidget* w) {
        if (!caption.isEmpty()) g->addWidget(new QLabel(caption, this), row, col++);
        g->addWidget(w, row, col++);
    };
    cell(0, QStringLiteral("交款日期"), edFromDate);
    cell(0, QStringLiteral("至"), edToDate);
    cell(0, QStringLiteral("就诊卡号"), edICKH00);
    cell(0, QString(), BitBtn1);
    cell(0, QStringLiteral("姓  名"), edXM0000);
    cell(0, QStringLiteral("性 别"), edBRXB00);
    col = 0;
    cell(1, QStringLiteral("病历号"), edBLH000);
    cell(1, QStringLiteral("至"), edTOMRN);
    cell(1, QStringLiteral("交款金额"), edFromJE);
    cell(1, QStringLiteral("至"), edToJE);
    cell(1, QStringLiteral("收费员"), edSFY000);
    cell(1, QStringLiteral("费 别"), edBRFB00);
    auto* kinds = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ckYJJSK, ckYJJTK, ckYJJZF, btnJKDXH, edYJJPJH, btnTKDXH, edYJJPJH_TK})
        kinds->addWidget(w);
    kinds->addStretch();
    for (QPushButton* b : {BitBtn2, btnPrintLB, btnPrint, BitBtn3}) kinds->addWidget(b);

    qryResult = new TGridQuery(this);
    // The colours must agree with the legend in the status bar below. An invalid QColor means that
    // the row gets no colour of its own.
    DBGridEh1 = recordGrid(this, qryResult, queryColumns(), [](const TGridQuery& q, int row) {
        const QString flag = q.Field(row, q.FieldIndex(QStringLiteral("JFBZ00"))).AsString();
        if (flag == u"2" || flag == u"3") return QColor(Qt::red);
        if (flag == u"1") return QColor(Qt::blue);
        return QColor();
    });
    footer = MakeFooterRow(this, queryColumns().size());
    filter = new TDbGridEhFilter(this);
    filter->setDbGridEh(DBGridEh1);
    statusBar = named(new QStatusBar(this), "StatusBar1");
    statusBar->setSizeGripEnabled(false);
    statusBar->addWidget(legend(this, QStringLiteral("red"), QStringLiteral(":作废票据")));
    statusBar->addWidget(legend(this, QStringLiteral("blue"), QStringLiteral(":退款票据")));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(kinds);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(footer);
    layout->addWidget(statusBar);

    setUpCardRead(this, BitBtn1, edICKH00, false, [this] { QueryClick(); });
    edICKH00->installEventFilter(this);
    SetImeName(edXM0000, LoadedParameters.HZSRF0);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { QueryClick(); });
    connect(btnPrintLB, &QPushButton::clicked, this, [this] { PrintList(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { ReprintReceipt(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { close(); });
    // These two buttons only move the cursor to the serial's field. The empty qOverload picks the
    // setFocus that takes no argument, as the function is overloaded.
    connect(btnJKDXH, &QPushButton::clicked, edYJJPJH, qOverload<>(&QWidget::setFocus));
    connect(btnTKDXH, &QPushButton::clicked, edYJJPJH_TK, qOverload<>(&QWidget::setFocus));
    // `clicked` fires for the operator's own clicks and not when code sets a tick, so only a click
    // starts the query. Unlike the query button, this way keeps the grid's filter and doesn't read
    // the serials again.
    for (QCheckBox* c : {ckYJJSK, ckYJJTK, ckYJJZF})
        connect(c, &QCheckBox::clicked, this, [this] {
            if (RunQuery()) DBGridEh1->setFocus();
        });
    connect(qryResult, &TGridQuery::DataChanged, this, [this] { resultChanged(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { filter->AddFilter(); });
    // A database error here is shown and the window still opens. The cashier default comes first,
    // so if it fails the serials aren't read either.
    try {
        edSFY000->TakeOperatorDefaults(edSFY000->QueryOption().RecordNumber);
        ShowReceiptNumbers();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取票据号失败"), e.message());
    }
    resize(1100, 600);
}

TfrmMZSF_MZYJJ0_Cir000::~TfrmMZSF_MZYJJ0_Cir000() = default;

// The dates take the form yyyyMMdd that the SQL compares with JFRQ00. The texts are passed on
// untrimmed; BuildPrepayQuery trims them.
TPrepayQueryConditions TfrmMZSF_MZYJJ0_Cir000::Conditions() const {
    TPrepayQueryConditions c;
    c.fromDate = edFromDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.name = edXM0000->text();
    c.sex = edBRXB00->currentText();
    c.cardNo = edICKH00->text();
    c.feeClass = edBRFB00->text();
    c.recordFrom = edBLH000->text();
    c.recordTo = edTOMRN->text();
    c.cashier = edSFY000->text();
    c.amountFrom = edFromJE->text();
    c.amountTo = edToJE->text();
    c.deposits = ckYJJSK->isChecked();
    c.refunds = ckYJJTK->isChecked();
    c.voided = ckYJJZF->isChecked();
    return c;
}

// True only when rows are in the grid. `quiet` holds back just the not-found box: a wrong amount
// and a database error are still shown. When no list came, the cursor goes to an input field for
// the next try.
bool TfrmMZSF_MZYJJ0_Cir000::RunQuery(bool quiet) {
    QString error;
    const auto list = BuildPrepayQuery(Conditions(), error);
    if (!list) {
        ShowCaptionedBox(QStringLiteral("信息框"), error, IconWarning);
        edFromJE->setFocus();
        return false;
    }
    if (showList(qryResult, DBGridEh1, *list, quiet)) return true;
    edFromDate->setFocus();
    return false;
}

// The filter goes first, so that conditions left from the previous list don't hide rows of the new
// one. The serials are read again whether or not rows were found.
void TfrmMZSF_MZYJJ0_Cir000::QueryClick() {
    filter->ClearFilter();
    RunQuery();
    try {
        ShowReceiptNumbers();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取票据号失败"), e.message());
    }
}

// Both numbers are read before a field is touched, so a database error leaves the fields as they
// were. The error is not caught here; callers handle it.
void TfrmMZSF_MZYJJ0_Cir000::ShowReceiptNumbers() {
    const TPrepayReceiptNumbers n = ReadPrepayReceiptNumbers();
    edYJJPJH->setText(n.deposit);
    edYJJPJH_TK->setText(n.refund);
    edYJJPJH->setReadOnly(n.readOnly);
    edYJJPJH_TK->setReadOnly(n.readOnly);
}

// The buttons are switched only while the query is open; a closed one leaves them as they are. The
// footer is filled again in both cases.
void TfrmMZSF_MZYJJ0_Cir000::resultChanged() {
    const bool rows = qryResult->Active() && !qryResult->IsEmpty();
    if (qryResult->Active()) {
        btnPrintLB->setEnabled(rows);
        btnPrint->setEnabled(rows);
    }
    FillFooterRow(footer, DBGridEh1, queryColumns());
}

QVariantMap TfrmMZSF_MZYJJ0_Cir000::currentRow() const { return rowOf(qryResult, DBGridEh1); }

// Reads the selected record afresh, checks whether it may be reprinted, lets the procedure assign
// a receipt, prints it and then commits. The record is remembered by its DJH000, because row
// numbers can change with the new read.
void TfrmMZSF_MZYJJ0_Cir000::ReprintReceipt() {
    const QString kept = currentRow().value(QStringLiteral("DJH000")).toString();
    if (kept.isEmpty()) return;
    // the row as it stands now
    if (!RunQuery(true)) return;
    // Newer payments come in at the top of the list, so the record may now stand further down: row
    // 2 becomes row 4 after two new ones.
    for (int i = 0; i < qryResult->RecordCount(); ++i)
        if (qryResult->Field(i, qryResult->FieldIndex(QStringLiteral("DJH000"))).AsString() == kept) {
            DBGridEh1->SetCurrentCell(i, 0);
            break;
        }
    const QVariantMap r = currentRow();
    // If the search found nothing, the first row is still selected from showList. Comparing the
    // numbers keeps another patient's receipt from being printed in its place.
    if (r.value(QStringLiteral("DJH000")).toString() != kept) {
        ShowCaptionedBox(QStringLiteral("信息框"), kNotFoundText, IconInformation);
        return;
    }
    const auto v = [&r](const char* f) { return r.value(QString::fromLatin1(f)).toString(); };
    const auto refuse = [this](const QString& text) {
        ShowCaptionedBox(QStringLiteral("非法操作"), text, IconWarning);
        DBGridEh1->setFocus();
    };
    // The rules are tested on the row just read again, and a refusal leaves before the procedure
    // is called, so there is nothing to roll back.
    if (v("JFLBID") != u"1") return refuse(QStringLiteral("您所要补打的记录不是病人的预交金记录,不能打印!"));
    if (v("JFCZY0").toInt() != LoginSession.OperatorId)
        return refuse(QStringLiteral("补打预交金票据需要原操作员进行补打,你的身份不合法!"));
    if (v("PLBH00") == u"3")
        return refuse(QStringLiteral("您所要补打的预交金记录是打印在住院发票上的,不是在预交金票据上,入口不对!"));
    if (v("JFBZ00") == u"2" || v("JFBZ00") == u"3")
        return refuse(QStringLiteral("您所要补打的预交金票据已作废,系统不能再进行票据补打!"));
    // The sign alone decides the kind of receipt: 200.00 uses the deposit serial, code "2" and the
    // deposit form, while -50.00 uses the refund serial, code "4" and the refund form. Zero counts
    // as a refund.
    const Money amount = Money::fromDbText(v("JFJE00"));
    const bool deposit = amount > Money();
    try {
        // Must come before the parameters are filled, as AS_YJJXH0 is taken from the fields that
        // this call refreshes.
        ShowReceiptNumbers();
        StoredProc p(QStringLiteral("SP_SF_FPBD00_REG000"));
        p.In(QStringLiteral("AD_PJH000"), v("PJH000").toLongLong())
            .In(QStringLiteral("AS_YJJXH0"), deposit ? edYJJPJH->text() : edYJJPJH_TK->text())
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), LoginSession.OperatorName)
            .In(QStringLiteral("AS_CZBZ00"), deposit ? QStringLiteral("2") : QStringLiteral("4"))
            .In(QStringLiteral("AD_DJH000"), v("DJH000").toLongLong())
            .Out(QStringLiteral("AD_NEWPJH"))
            .Messages();
        dm().ExecProc(p);
        // The procedure can report a failure without throwing, so this test is needed besides the
        // catch. The rollback comes before the message, so the transaction isn't left open until
        // the operator answers.
        if (p.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), p.YHMSG0(), p.SYSMSG());
            ShowReceiptNumbers();
            return;
        }
        // the number taken under the book's lock, not the one shown
        QString number = QStringLiteral("0");
        DbQuery& q = dm().qryGeneral;
        // AD_NEWPJH is the key of the receipt record, and the printed serial is looked up through
        // it. With another setting of SF_PJHSC0 the receipt carries "0".
        if (LoadedParameters.SF_PJHSC0.trimmed() == u"1") {
            q.Close();
            q.SetSql(QStringLiteral("select PJXH00 from SF_PJSYQK where PJH000 = :id"));
            q.Bind(QStringLiteral("id"), p.Value(QStringLiteral("AD_NEWPJH")));
            q.Open();
            if (!q.IsEmpty()) number = q.Field(0).AsString();
        }
        q.Close();
        q.SetSql(QStringLiteral("select ZYE000 from SF_BRZHXX where BRID00 = :b and JFLBID = 1"));
        q.Bind(QStringLiteral("b"), v("BRID00").toLongLong());
        q.Open();
        // A patient without an account row of this kind gets a balance of 0.00 on the receipt.
        const QString balance = q.IsEmpty() ? QStringLiteral("0.00") : Money::fromDbText(q.Field(0).AsString()).toString(2);
        q.Close();
        TPrepayReceiptTexts t;
        t.Method = v("ZFFSMC");
        t.PatientName = v("BRXM00");
        t.RecordNo = v("BRBLH0");
        t.Amount = amount.toString(2);
        t.PayingUnit = v("ZPDWMC");
        t.Bank = v("ZPKHYH");
        t.ChequeNo = v("ZPH000");
        t.MovementNo = v("DJH000");
        t.ReceiptNo = number;
        t.BalanceAfter = balance;
        t.CardDepositFlag = QStringLiteral("0");
        // The mark is global and must stand at "Y" during the print only; left on, it would also
        // mark later receipts as reprints. It is therefore reset after the print and once more in
        // the outer catch.
        PrepayReceiptReprintMark = QStringLiteral("Y");
        bool printed = false;
        // An exception while printing counts as not printed, so both kinds of failure go through
        // the same rollback below.
        try {
            printed = deposit ? PrintPrepayReceipt(t) : PrintPrepayRefundReceipt(t);
        } catch (const std::exception&) {
            printed = false;
        }
        PrepayReceiptReprintMark = QStringLiteral("N");
        // Printing comes before the commit for this reason: when no paper came out, the
        // procedure's changes can still be undone.
        if (!printed) {
            RollBackQuietly();
            ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("预交金票据补打失败,请重新补打!"), IconInformation);
            ShowReceiptNumbers();
            return;
        }
        // The receipt is on paper by now. An error in the commit itself goes to the catch below,
        // which rolls back and tells the operator.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        PrepayReceiptReprintMark = QStringLiteral("N");
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("预交金票据补打失败,请重新补打!"), e.message());
    }
    // Brings serials and list up to date after success and after a caught database error. The
    // outcome is settled and reported by then, so a failed refresh of the serials stays silent.
    try {
        ShowReceiptNumbers();
        RunQuery(true);
    } catch (const EDatabaseError&) {
    }
}

// Prints the grid as it stands, without a new query. Only the preparation of the form is guarded
// by the try; the preview runs after it.
void TfrmMZSF_MZYJJ0_Cir000::PrintList() {
    TfrmMZSF_PreviewSFRBB form;
    try {
        ApplyUserPageSettings(form.Report);
        // "lblYY" is emptied here along with the others and gets the date further down, so the two
        // steps can't be swapped.
        for (const char* label : {"qrlbHJJE00_L", "qrlbHJJE00_V", "lblYY", "QRLabel8"})
            form.SetCaption(QString::fromLatin1(label), QString());
        form.SetCaption(QStringLiteral("lblSFY"), LoginSession.OperatorName);
        form.SetCaption(QStringLiteral("lblYY"), QStringLiteral("制表时间:") + AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
        // The text below takes the first sum as the count and the second as the amount, which
        // follows the footers of queryColumns(). value() gives a zero amount where the list is
        // shorter.
        const QList<Money> sums = GridPrintSource(DBGridEh1).SumList();
        UseTotalLine(form, QStringLiteral("次数:  ") + GeneralNumberText(sums.value(0)) +
                               QStringLiteral("                                 缴款金额:  ") + sums.value(1).toString(2) +
                               QStringLiteral("元"));
    } catch (const std::exception&) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("系统出现故障!请稍后重试!"), IconError);
        return;
    }
    const QString title = LoginSession.HospitalShortName + QStringLiteral("门诊病人预交金信息列表");
    PreviewGridReportHost(form, [&](TGridReportHost& host) {
        PrintGridReport(DBGridEh1, host, host.ColumnHeaderBandName, host.DetailBandName, host.TitleLabelName, title);
    }, false);
}

// Handles keys in the card field only. ReadPatientCard may change `key`, so the local copy is
// tested afterwards and not the event. A card read starts the query at once; Enter without one
// queries by the number already there, and is swallowed even when the field is empty.
bool TfrmMZSF_MZYJJ0_Cir000::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        int key = k->key();
        try {
            if (!ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key)) {
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    if (!edICKH00->text().trimmed().isEmpty()) QueryClick();
                    return true;
                }
            } else {
                QueryClick();
                return true;
            }
        } catch (const std::exception&) {
            // A failed read clears the field, so that part of a number can't be used as a
            // condition.
            edICKH00->clear();
            return true;
        }
        // Zero means that ReadPatientCard has used up the key, which must then not reach the edit.
        if (key == 0) return true;
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

void TfrmMZSF_MZYJJ0_Cir000::closeEvent(QCloseEvent* event) {
    filter->ClearFilter();
    TfrmOperateModel::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

TReportSql BuildPrepayVoidQuery(const TPrepayVoidConditions& c) {
    TReportSql r;
    auto bind = [&r](const char* name, const QVariant& v) { r.binds.append({QString::fromLatin1(name), v}); };
    // The inner join leaves out movements without a receipt record, and only receipts in state '0'
    // are listed. Payment method 18, which the other window shows, is not among those taken here.
    // There is no amount condition, so unlike BuildPrepayQuery this builder can't fail.
    QString sql = QStringLiteral(
        "select a.*, q.PJZT00 from VW_SF_BRJFB0 a join SF_PJSYQK q on q.PJH000 = kv_pjh_id(a.PJH000)"
        " where a.ZFFS00 in (1, 2, 8) and q.PJZT00 = '0' and a.JFLBID = 1"
        " and a.JFRQ00 between cast(:d1 as varchar) and cast(:d2 as varchar)");
    bind("d1", c.fromDate);
    bind("d2", c.toDate);
    if (!c.name.trimmed().isEmpty()) {
        // as typed: wildcards the operator types work, none is added
        sql += QStringLiteral(" and a.BRXM00 like cast(:xm as varchar)");
        bind("xm", c.name.trimmed());
    }
    if (!c.cardNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = cast(:ick as varchar)"
                              " and k.ZT0000 = '1')");
        bind("ick", c.cardNo.trimmed());
    }
    const QString from = c.recordFrom.trimmed(), to = c.recordTo.trimmed();
    // With both ends given this is a range. A single end, whichever field it is in, asks for
    // exactly that record number: "100" alone finds 100 and nothing above it. The other window
    // would treat it as an open range.
    if (!from.isEmpty() && !to.isEmpty()) {
        sql += QStringLiteral(" and a.BRBLH0 >= cast(:blh1 as varchar) and a.BRBLH0 <= cast(:blh2 as varchar)");
        bind("blh1", from);
        bind("blh2", to);
    } else if (!from.isEmpty() || !to.isEmpty()) {
        sql += QStringLiteral(" and a.BRBLH0 = cast(:blh1 as varchar)");
        bind("blh1", from.isEmpty() ? to : from);
    }
    if (!c.cashier.trimmed().isEmpty()) {
        sql += QStringLiteral(" and a.CZYXM0 = cast(:czy as varchar)");
        bind("czy", c.cashier.trimmed());
    }
    r.sql = sql + QStringLiteral(" order by a.DJH000 desc");
    return r;
}

// Built in the same order as the query window, with fewer conditions and no serial fields. The
// void button starts disabled and follows the result.
TfrmZYSF_YJJ000_TSCL00::TfrmZYSF_YJJ000_TSCL00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmZYSF_YJJ000_TSCL00"));
    setWindowTitle(QStringLiteral("门诊预交金作废处理"));
    edFromDate = dateEdit(this, "edFromDate");
    edToDate = dateEdit(this, "edToDate");
    edICKH00 = named(new QLineEdit(this), "edICKH00");
    edICKH00->setReadOnly(true);
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), this), "BitBtn1");
    edXM0000 = named(new QLineEdit(this), "edXM0000");
    edBRBLH0 = named(new QLineEdit(this), "edBRBLH0");
    edTOBLH = named(new QLineEdit(this), "edTOBLH");
    edSFY000 = cashierPicker(this);
    BitBtn2 = named(new QPushButton(QStringLiteral("查询(&U)"), this), "BitBtn2");
    BitBtn3 = named(new QPushButton(QStringLiteral("退出(&X)"), this), "BitBtn3");
    BtnZFYJJ = named(new QPushButton(QStringLiteral("作废该预交金信息(&F)"), this), "BtnZFYJJ");
    BtnZFYJJ->setEnabled(false);

    auto* g = new QGridLayout;
    // Works as in the other window: `col` runs on across captions and fields and is reset for the
    // second row.
    int col = 0;
    const auto cell = [&](int row, const QString& caption, QWidget* w) {
        if (!caption.isEmpty()) g->addWidget(new QLabel(caption, this), row, col++);
        g->addWidget(w, row, col++);
    };
    cell(0, QStringLiteral("交款日期"), edFromDate);
    cell(0, QStringLiteral("至"), edToDate);
    cell(0, QStringLiteral("就诊卡号"), edICKH00);
    cell(0, QString(), BitBtn1);
    cell(0, QStringLiteral("病人姓名"), edXM0000);
    col = 0;
    cell(1, QStringLiteral("病 历 号"), edBRBLH0);
    cell(1, QStringLiteral("至"), edTOBLH);
    cell(1, QStringLiteral("收费员"), edSFY000);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn2, BtnZFYJJ, BitBtn3}) buttons->addWidget(b);

    qryResult = new TGridQuery(this);
    DBGridEh1 = recordGrid(this, qryResult, voidColumns(), [](const TGridQuery& q, int row) {
        return q.Field(row, q.FieldIndex(QStringLiteral("PJZT00"))).AsString() != u"0" ? QColor(Qt::red) : QColor();
    });
    footer = MakeFooterRow(this, voidColumns().size());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(footer);

    // Here the operator is asked for the card before the read, which the query window leaves out.
    setUpCardRead(this, BitBtn1, edICKH00, true, [this] { RunQuery(); });
    SetImeName(edXM0000, LoadedParameters.HZSRF0);
    // The two record number fields are watched as well, because Enter in them starts the query.
    for (QLineEdit* e : {edICKH00, edBRBLH0, edTOBLH}) e->installEventFilter(this);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunQuery(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { close(); });
    connect(BtnZFYJJ, &QPushButton::clicked, this, [this] { VoidClick(); });
    // The button changes only while the query is open, so closing an empty result doesn't switch
    // it on again.
    connect(qryResult, &TGridQuery::DataChanged, this, [this] {
        if (qryResult->Active()) BtnZFYJJ->setEnabled(!qryResult->IsEmpty());
        FillFooterRow(footer, DBGridEh1, voidColumns());
    });
    // Without the cashier default the window is still usable, so the error is shown and
    // construction goes on.
    try {
        edSFY000->TakeOperatorDefaults(edSFY000->QueryOption().RecordNumber);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取收费员设置失败"), e.message());
    }
    FocusCardEditForSwipe(edICKH00);
    resize(1100, 600);
}

TfrmZYSF_YJJ000_TSCL00::~TfrmZYSF_YJJ000_TSCL00() = default;

TPrepayVoidConditions TfrmZYSF_YJJ000_TSCL00::Conditions() const {
    TPrepayVoidConditions c;
    c.fromDate = edFromDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.name = edXM0000->text();
    c.cardNo = edICKH00->text();
    c.recordFrom = edBRBLH0->text();
    c.recordTo = edTOBLH->text();
    c.cashier = edSFY000->text();
    return c;
}

// The builder always returns a query, so there is no error text to show; finding nothing is always
// announced, also after a void.
void TfrmZYSF_YJJ000_TSCL00::RunQuery() { showList(qryResult, DBGridEh1, BuildPrepayVoidQuery(Conditions()), false); }

QVariantMap TfrmZYSF_YJJ000_TSCL00::currentRow() const { return rowOf(qryResult, DBGridEh1); }

// Checks the selected row, asks for confirmation, lets the procedure void the deposit and commits.
// Nothing is written before the question is answered with yes.
void TfrmZYSF_YJJ000_TSCL00::VoidClick() {
    const QVariantMap r = currentRow();
    if (r.isEmpty()) return;
    // Only the cashier who took the deposit may void it. The test compares operator numbers, not
    // the names shown in the grid.
    if (r.value(QStringLiteral("JFCZY0")).toInt() != LoginSession.OperatorId) {
        ShowCaptionedBox(QStringLiteral("系统提示"),
                         QStringLiteral("非法操作,你的身份不合法!预交金作废要求是原操作员,请立刻退出本系统!"), IconWarning);
        DBGridEh1->setFocus();
        return;
    }
    if (r.value(QStringLiteral("PJZT00")).toString() != u"0") {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("该预交金对应的票据已作废,非法操作!"), IconWarning);
        DBGridEh1->setFocus();
        return;
    }
    if (!AskYesNo(QStringLiteral("确定作废该预交金票据吗?若确认,请收回病人手中的预交金单据!"), QStringLiteral("作废确认")))
        return;
    try {
        StoredProc p(QStringLiteral("SP_SF_BRYJJ0_ZUOFEI"));
        p.In(QStringLiteral("AD_DJH000"), r.value(QStringLiteral("DJH000")).toLongLong())
            .Messages()
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId);
        dm().ExecProc(p);
        // As with the reprint, a failure can come back without an exception. It is undone before
        // the message, and the list stays as it was.
        if (p.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("门诊预交金作废登记操作失败!"), p.YHMSG0(), p.SYSMSG());
            return;
        }
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("门诊预交金作废登记操作失败!"), QStringLiteral("预交金作废失败!"), e.message());
        return;
    }
    // Reached only after the commit. The query takes receipts in state '0' alone, so a row whose
    // state has changed drops out of the list.
    RunQuery();
}

// Serves three fields: the card field with its reader, and the two record number fields, where
// only Enter is handled. Other keys and widgets go on to the base class.
bool TfrmZYSF_YJJ000_TSCL00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == edICKH00) {
            int key = k->key();
            try {
                if (ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key)) {
                    RunQuery();
                    return true;
                }
            } catch (const std::exception&) {
                edICKH00->clear();
                return true;
            }
            // The order matters: a key used up by ReadPatientCard ends here. After that, Enter in
            // an empty card field is swallowed, so it has no effect elsewhere in the window.
            if (key == 0) return true;
            if (enter && edICKH00->text().trimmed().isEmpty()) return true;
        } else if (enter && (watched == edBRBLH0 || watched == edTOBLH)) {
            // An empty field starts no query, yet Enter is swallowed all the same.
            if (!static_cast<QLineEdit*>(watched)->text().trimmed().isEmpty()) RunQuery();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// Registers a factory for each window under its class. The request's content isn't used, and each
// call creates a new window with the constructor's default area.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZYJJ0_Cir000, [](const TWindowRequest&) { return new TfrmMZSF_MZYJJ0_Cir000; });
KAVREL_REGISTER_WINDOW(TfrmZYSF_YJJ000_TSCL00, [](const TWindowRequest&) { return new TfrmZYSF_YJJ000_TSCL00; });
