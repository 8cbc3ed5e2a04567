/*
 * Searches the printed invoices of a period and prints the fee list of the settlement behind a
 * chosen one. The window collects its fields into a TInvoiceListSearch, QueryInvoices turns them
 * into one parameterised query, and the rows are kept in invoices_ beside the grid. A grid row
 * number is also the index into that list, so both must be refilled together. Printing passes the
 * chosen row and fee category to MakeInvoiceSettlementPrint, which builds the form, reads the
 * items and fills the labels, or returns a refusal text for OutputDayListPrint.
 */
#include "printing/daylists/daylistbyinvoice.h"

#include "cards/cardcheck.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/money.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistbyvisit.h"
#include "printing/daylists/daylistforms.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

// The window is created with new and deletes itself on close, so a pointer to it must not be used
// after closing.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZFPQingDanTSDY, [](const TWindowRequest& r) { return new TfrmMZSF_MZFPQingDanTSDY(r.owner); });

namespace {

// Field, caption and width of each grid column. The same table sets up the grid and fills it, so a
// column is added or moved here alone.
const DayListGridColumn kInvoiceColumns[] = {{"GHH000", "挂号号", 100}, {"BRBLH0", "病历号", 110}, {"BRXM00", "姓名", 80},
                                             {"BRXB00", "性别", 40},    {"HJJE00", "合计金额", 80}, {"FPDYRQ", "操作日期", 76},
                                             {"FPDYSJ", "操作日期", 70}};

// Days are stored as eight-digit text, which sorts as text in calendar order; that makes the range
// comparison in the query valid.
QString InvoiceDayKey(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

// Conditions and their bound values are added side by side, so each placeholder in the SQL has its
// value. User text goes in only through binds, and a blank field adds neither.
QList<QVariantMap> QueryInvoices(const TInvoiceListSearch& s) {
    QString where;
    DbBinds binds;
    if (!s.cardNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and f.BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :ickh and k.ZT0000 = '1')");
        // The card leads to patients through a subquery, so the list holds all invoices of the
        // card's owner and not just those paid with it. Only cards with status '1' count.
        binds.append({QStringLiteral("ickh"), s.cardNo.trimmed()});
    }
    const QString invoiceNo = s.invoiceNo.trimmed();
    if (!invoiceNo.isEmpty()) {
        // the invoice number is a number: a text that is none finds no invoice
        bool number = invoiceNo.size() <= 18;
        // At most 18 digits always fit into a 64-bit integer, whose limit has 19. The check for
        // codes below 128 is needed because isDigit also accepts digits of other scripts.
        for (QChar c : invoiceNo) number = number && c.isDigit() && c.unicode() < 128;
        // Otherwise a false condition is added: the query still runs and gives an empty list, so a
        // mistyped number doesn't fall back to showing everything.
        if (number) {
            where += QStringLiteral(" and f.PJH000 = :pjh");
            binds.append({QStringLiteral("pjh"), invoiceNo.toLongLong()});
        } else {
            where += QStringLiteral(" and false");
        }
    }
    if (!s.recordNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and trim(f.BRBLH0) = :blh");
        // The column is trimmed in the SQL too, so stored values padded with blanks still match
        // the typed number.
        binds.append({QStringLiteral("blh"), s.recordNo.trimmed()});
    }
    if (!s.registrationNo.trimmed().isEmpty()) {
        where += QStringLiteral(" and trim(f.GHH000) = :ghh");
        binds.append({QStringLiteral("ghh"), s.registrationNo.trimmed()});
    }
    if (!s.operatorName.trimmed().isEmpty()) {
        where += QStringLiteral(" and f.CZYXM0 = :czy");
        binds.append({QStringLiteral("czy"), s.operatorName.trimmed()});
    }
    binds.append({QStringLiteral("rq1"), InvoiceDayKey(s.from)});
    binds.append({QStringLiteral("rq2"), InvoiceDayKey(s.to)});
    // The optional conditions go between the fixed ones and the sort, so each starts with " and ".
    // Rows come in print order, with the invoice id settling equal times.
    return ReadDayListRows(QStringLiteral("select f.* from vw_sf_fp0000 f where f.FPDYRQ >= :rq1 and f.FPDYRQ <= :rq2"
                                          " and f.PJZT00 <> '1'") +
                               where + QStringLiteral(" order by f.FPDYRQ, f.FPDYSJ, f.PJH000"),
                           binds);
}

// The result is either ready to print or carries a refusal and no report. Errors from the page
// setup and the reads are left to the caller.
std::unique_ptr<TDayListPrint> MakeInvoiceSettlementPrint(const QVariantMap& invoice, const QString& categoryKey) {
    auto p = std::make_unique<TDayListPrint>();
    p->layout = LoadedParameters.SF_RQDZZ0_SETUP0;
    p->direct = LoadedParameters.MZRQD0.trimmed() == u"1";
    // "Y": the items that carry a ratio of their own, whatever the category
    const bool ownRatios = LoadedParameters.SF_SFCFFP.trimmed().toUpper() == u"Y";
    // Checked before a form is built. A category is needed only when the ratios come from it;
    // items with their own ratios can do without.
    if (!ownRatios && categoryKey.isEmpty()) {
        p->refusal = QStringLiteral("没有选择费别，不能按费别的自付比例打印清单！");
        return p;
    }
    p->form = DayListFormKind::MzRqd;
    // The report gets a pointer to p->items, which is still empty and is filled further down. The
    // print object lives on the heap, so returning the unique_ptr doesn't move the list.
    p->report = MakeDayListForm(p->form, {nullptr, nullptr, &p->items, {}});
    ApplyDayListPage(*p->report, false);  // a bad page setting stops here, before anything is read
    // A column missing from the row reads as an empty text, just like a blank one.
    auto val = [&](const char* field) { return invoice.value(QString::fromLatin1(field)).toString().trimmed(); };
    const qint64 settlement = val("JZDH00").toLongLong();
    // Either list is limited to one settlement. The first keeps the items with a ratio above or
    // below zero. In the second the aggregate yields one row per fee line, so lines are neither
    // lost nor doubled, and the ratio is put behind the price: 12.50 with 0.1 becomes
    // "12.50[0.1]".
    const QString sql =
        ownRatios ? QStringLiteral("select m.* from VW_SF_RQDMX1 m where m.JZDH00 = :lvJZDH00 and coalesce(m.ZFBL00, 0) <> 0"
                                   " order by m.DJH000, m.XH0000")
                  // at most one ratio per item: that of the chosen category's key, never of its name
                  : QStringLiteral("select m.JZDH00, m.XM0000, m.MZID00, m.MZH000, m.XMBH00, m.XMMC00, m.XMGG00, m.XMDW00,"
                                   " m.XMSL00, m.HJJE00, m.BH0000, m.FPXMMC, r.ZFBL00, concat(m.XMDJ01, '[', r.ZFBL00, ']') as XMDJ00"
                                   " from VW_SF_RQDMX1 m left join lateral (select max(z.ZFBL00) as ZFBL00 from VW_SF_XMZFBL z"
                                   " where z.SFXMID = m.XMBH00 and z.SFYP00 = m.SFYP00 and z.LBKEY = :lb) r on true"
                                   " where m.JZDH00 = :lvJZDH00 order by m.DJH000, m.XH0000");
    // The category is bound only for the SQL that has its placeholder.
    DbBinds binds = {{QStringLiteral("lvJZDH00"), settlement}};
    if (!ownRatios) binds.append({QStringLiteral("lb"), categoryKey});
    QString period;
    // Items and period are filled through references inside this callback, and the labels below
    // use them as soon as it returns.
    dm().RunReport([&](DbQuery& q) {
        p->items = ReadReportRows(q, sql, binds);
        // both days in one read: a failing read stops the print instead of printing a made-up day
        q.SetSql(QStringLiteral("select min(f.CZRQ00), max(f.CZRQ00) from SF_BRFY00 f where f.JZDH00 = :j"));
        // Days stored as year, month, day text give the earliest and latest day through a plain
        // min and max.
        q.Bind(QStringLiteral("j"), settlement);
        q.Open();
        // An aggregate returns a row even without fee headers; the empty first value then shows
        // that there is nothing to print as a period.
        const QString first = q.Field(0).AsString().trimmed(), last = q.Field(1).AsString().trimmed();
        q.Close();
        // a settlement without fee headers has no period
        if (!first.isEmpty()) period = FormatYYYYMMDDText(first) + QStringLiteral(" 至 ") + FormatYYYYMMDDText(last);
    });
    ReportForm& f = *p->report;
    // Labels are looked up by name, and one the form doesn't have is skipped.
    auto set = [&](const char* name, const QString& text) {
        if (ReportItem* i = f.item(QString::fromLatin1(name))) i->text = text;
    };
    const QString hospital = LoginSession.HospitalName.trimmed();
    // The print day is cut by position for the date label: "20240315" gives 2024年03月15日.
    const QString day = val("FPDYRQ");
    set("QRLabel1", hospital + QStringLiteral("门诊费用结算清单"));
    SetDayListDateCaption(f, QStringLiteral("结算日期:"));
    set("qrlbYYMC", hospital);
    set("qrlbCZYXM", val("CZYXM0"));
    set("qrlbName", val("BRXM00"));
    set("qrlbBRXB", val("BRXB00"));
    set("qrlbMZH", val("BRBLH0"));
    set("qrlbDate", day.mid(0, 4) + QStringLiteral("年") + day.mid(4, 2) + QStringLiteral("月") + day.mid(6, 2) + QStringLiteral("日"));
    set("qrlbSumAmount", Money::parse(val("BRZJE0")).toString(2) + QStringLiteral(" 元"));
    set("qrlbSJD", period);
    return p;
}

// Builds the widgets and connections but loads no data; dates, categories and operator come with
// the first show. The child widgets belong to the window through their parents.
TfrmMZSF_MZFPQingDanTSDY::TfrmMZSF_MZFPQingDanTSDY(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_MZFPQingDanTSDY"));
    setWindowTitle(QStringLiteral("门诊发票日清单特殊打印"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    // The search box helper creates the two date edits and hands them back through the members, so
    // the tab order below can use them.
    QGridLayout* g = AddDayListSearchBox(top, this, QStringLiteral("查询门诊发票日清单信息(&S)"), edFromCZRQ, edEndCZRQ);
    QWidget* box = g->parentWidget();
    auto named = [](auto* w, const char* name) { return DayListNamed(w, name); };
    auto label = [&](const char* text, int row, int col) { AddDayListLabel(g, text, row, col); };
    label("操作员", 0, 4);
    edCZY000 = named(new TInputEditBDE(box), "edCZY000");
    g->addWidget(edCZY000, 0, 5);
    label("就诊卡号", 1, 0);
    edICKH00 = named(new QLineEdit(box), "edICKH00");
    g->addWidget(edICKH00, 1, 1);
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), box), "BitBtn1");
    g->addWidget(BitBtn1, 1, 2);
    label("票据号", 1, 4);
    edJZDH00 = named(new QLineEdit(box), "edJZDH00");
    g->addWidget(edJZDH00, 1, 5);
    label("挂号号", 2, 0);
    edGHH000 = named(new QLineEdit(box), "edGHH000");
    g->addWidget(edGHH000, 2, 1);
    label("病历号", 2, 2);
    edBRBLH0 = named(new QLineEdit(box), "edBRBLH0");
    g->addWidget(edBRBLH0, 2, 3);
    BtnQuery = named(new QPushButton(QStringLiteral("查询(&U)"), box), "BtnQuery");
    BtnExit = named(new QPushButton(QStringLiteral("退出(&X)"), box), "BtnExit");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnQuery);
    buttons->addWidget(BtnExit);
    g->addLayout(buttons, 2, 5);

    // The operator edit looks up names and codes in a view. What counts for the search is its
    // text, which is compared with the invoice's operator name, so it has to end up holding the
    // name.
    TQueryOption& o = edCZY000->QueryOption();
    o.TableName = QStringLiteral("VW_SF_SFY000");
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 60);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 80);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edCZY000->setDataBaseName(QStringLiteral("His_DB"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("门诊发票日清单查询结果列表:"), this));
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("费  别:"), this));
    EcboxYBLB = named(new TExpandComboBox(this), "EcboxYBLB");
    EcboxYBLB->setMinimumWidth(140);
    bar->addWidget(EcboxYBLB);
    btnPrintMZRQD = named(new QPushButton(QStringLiteral("打印门诊发票清单(&V)"), this), "btnPrintMZRQD");
    // Stays disabled until a search has found something, since printing needs a row.
    btnPrintMZRQD->setEnabled(false);
    bar->addWidget(btnPrintMZRQD);
    top->addLayout(bar);
    DBGrid2 = named(new QTableWidget(this), "DBGrid2");
    SetUpDayListGrid(DBGrid2, kInvoiceColumns, int(std::size(kInvoiceColumns)));
    DBGrid2->setMinimumSize(700, 260);
    top->addWidget(DBGrid2, 1);

    // The keyboard path is set by hand and differs from the layout: from the dates to the card and
    // the query button, then on to the less used number fields and the operator.
    setTabOrder(edFromCZRQ, edEndCZRQ);
    setTabOrder(edEndCZRQ, edICKH00);
    setTabOrder(edICKH00, BtnQuery);
    setTabOrder(BtnQuery, BtnExit);
    setTabOrder(BtnExit, edJZDH00);
    setTabOrder(edJZDH00, edBRBLH0);
    setTabOrder(edBRBLH0, edGHH000);
    setTabOrder(edGHH000, edCZY000);
    // These three share one Enter handling through eventFilter. The card edit is prepared in
    // showEvent instead, and the operator edit has its own connection below.
    for (QLineEdit* e : {edJZDH00, edBRBLH0, edGHH000}) e->installEventFilter(this);
    // the look-up edit takes its Enter (a choice from its list) first
    connect(edCZY000, &QLineEdit::returnPressed, this, [this] {
        if (!edCZY000->text().trimmed().isEmpty()) QueryInvoicesNow();
    });
    connect(BtnQuery, &QPushButton::clicked, this, [this] { QueryInvoicesNow(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnPrintMZRQD, &QPushButton::clicked, this, [this] { btnPrintMZRQDClick(); });
    // A double click goes through the button, so it obeys the same enabled state and runs the same
    // handler.
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this] {
        if (btnPrintMZRQD->isEnabled()) btnPrintMZRQD->click();
    });
}

// Qt calls this on each show, also after hiding, so the flag limits the setup to the first one.
// Dates and filters the user has entered survive a later show.
void TfrmMZSF_MZFPQingDanTSDY::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    // One clock reading serves both edits, so the period can't begin and end on different days
    // around midnight.
    const QDate today = AppClock::now().date();
    edFromCZRQ->setDate(today);
    edEndCZRQ->setDate(today);
    LoadFeeCategoryList(EcboxYBLB);
    FocusCardEditForSwipe(edICKH00);
    // The name is set after the defaults so that the first search starts with the logged-in
    // operator's invoices.
    edCZY000->TakeOperatorDefaults(edCZY000->QueryOption().RecordNumber);
    edCZY000->setText(LoginSession.OperatorName);
}

// Runs the search with all fields as they stand, whichever control started it; a card swipe is
// therefore still limited by dates and operator.
void TfrmMZSF_MZFPQingDanTSDY::QueryInvoicesNow() {
    TInvoiceListSearch s;
    s.cardNo = edICKH00->text();
    s.invoiceNo = edJZDH00->text();
    s.recordNo = edBRBLH0->text();
    s.registrationNo = edGHH000->text();
    s.operatorName = edCZY000->text();
    s.from = edFromCZRQ->date();
    s.to = edEndCZRQ->date();
    // If the query throws, the assignment doesn't happen and the earlier list still matches the
    // grid.
    invoices_ = QueryInvoices(s);
    FillDayListGrid(DBGrid2, kInvoiceColumns, int(std::size(kInvoiceColumns)), invoices_);
    // Selecting the first row lets the user print at once; without a current row the print handler
    // does nothing.
    if (!invoices_.isEmpty()) DBGrid2->setCurrentCell(0, 0);
    btnPrintMZRQD->setEnabled(!invoices_.isEmpty());
    DBGrid2->setToolTip(invoices_.isEmpty() ? QString() : QStringLiteral("双击可打印汇总日清单"));
    if (invoices_.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的发票记录！"), IconQuestion);
        // The cursor goes to the registration number for another try, while a successful search
        // moves it to the grid.
        edGHH000->setFocus();
    } else {
        DBGrid2->setFocus();
    }
}

// The old number is cleared before reading, so a read that yields nothing leaves the field blank
// instead of showing the previous card, and no search starts.
void TfrmMZSF_MZFPQingDanTSDY::BitBtn1Click() {
    edICKH00->clear();
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    edICKH00->setText(cardNo);
    if (!cardNo.trimmed().isEmpty()) QueryInvoicesNow();
}

void TfrmMZSF_MZFPQingDanTSDY::btnPrintMZRQDClick() {
    const int row = DBGrid2->currentRow();
    // The current row is -1 when nothing is selected. The upper bound protects the index into
    // invoices_.
    if (row < 0 || row >= invoices_.size()) return;
    auto print = MakeInvoiceSettlementPrint(invoices_[row], EcboxYBLB->CurrentValue());
    OutputDayListPrint(*print);
}

// Enter in a blank field does nothing but is still consumed, so it goes no further. Both the main
// and the keypad Enter count, and other events take the default path.
bool TfrmMZSF_MZFPQingDanTSDY::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        auto* e = qobject_cast<QLineEdit*>(watched);
        if (e && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            if (!e->text().trimmed().isEmpty()) QueryInvoicesNow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
