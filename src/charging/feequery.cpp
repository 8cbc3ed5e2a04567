/*
 * Looks up a patient's registrations, fee documents and payments by card, record number,
 * registration number, name and a date and time range. Conditions() gathers the inputs,
 * BuildPatientFeeQueries turns them into three statements with one shared set of binds, and
 * QueryPatientFees opens them in the three tab lists. Moving through the fee documents loads the
 * lines of the current one into a fourth grid. Queries start from the button, a card read or Enter
 * in an input field. Each of the three lists has its own grid filter, which is cleared before a
 * new query and on closing.
 */
#include "charging/feequery.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/messages.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/printgrid.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

// Each statement ends in a where clause that already holds a condition, so further ones can be
// added with " and" in whatever combination is filled in. An empty condition adds neither text nor
// bind, and with all four empty the range alone limits the lists.
TFeeQuerySet BuildPatientFeeQueries(const TFeeQueryConditions& c) {
    TFeeQuerySet s;
    QString reg = QStringLiteral(
        "select r.GHID00, b.BRBLH0, b.BRXM00 as XM0000, b.BRXB00 as XB0000, b.BRCSRQ as CSRQ00, r.GHH000, r.YBGHH0,"
        " r.GHRQ00, r.GHSJ00, r.GHYXM0, d.BMMC00, r.THRQ00 from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00"
        " left join BM_BMBM00 d on d.BMBH00 = r.GHKS00 where 1 = 1");
    // The amounts paid are summed per document from its lines in a lateral subquery, so a document
    // stays one row however many lines it has. The join on true and coalesce keep a document
    // without lines, showing 0.00.
    QString fee = QStringLiteral(
        "select f.DJH000, f.MZH000, f.XM0000, f.HJJE00, coalesce(m.ZFJE00, 0.00) as ZFJE00, coalesce(m.JZJE00, 0.00) as JZJE00,"
        " coalesce(m.GFJE00, 0.00) as GFJE00, f.CZRQ00, f.CZSJ00, f.CZYXM0 from SF_BRFY00 f"
        " left join lateral (select sum(x.ZFJE00) as ZFJE00, sum(x.JZJE00) as JZJE00, sum(x.GFJE00) as GFJE00"
        " from SF_FYMX00 x where x.DJH000 = f.DJH000) m on true where 1 = 1");
    // Payment rows with a zero amount are left out.
    QString pay = QStringLiteral(
        "select j.DJH000, j.XH0000, j.JFRQ00, j.JFSJ00, b.BRXM00, j.JFJE00, j.ZFFSMC, j.CZYXM0, j.ZPDWMC, j.ZPH000,"
        " j.ZPKHYH from SF_BRJFB0 j join BM_BRXXB0 b on b.BRID00 = j.BRID00 where j.JFJE00 <> 0");
    // The three statements receive the same bind list. A condition must therefore be added to all
    // of them under the same bind name, or one list would get a value its statement does not use.
    DbBinds common;
    if (!c.cardNo.isEmpty()) {
        // %1 takes the patient column of the list at hand. The subquery accepts only card rows
        // with ZT0000 = '1', so a number held under another state finds nothing.
        const QString holder = QStringLiteral(" and %1 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :card and k.ZT0000 = '1')");
        reg += holder.arg(QStringLiteral("r.BRID00"));
        fee += holder.arg(QStringLiteral("f.BRID00"));
        pay += holder.arg(QStringLiteral("j.BRID00"));
        common.append({QStringLiteral("card"), c.cardNo});
    }
    // Registrations match the record number directly. Fee documents are reached through the
    // registrations of that patient, payments through the patient.
    if (!c.recordNo.isEmpty()) {
        reg += QStringLiteral(" and b.BRBLH0 = :blh");
        fee += QStringLiteral(" and f.MZID00 in (select r.GHID00 from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00"
                              " where p.BRBLH0 = :blh)");
        pay += QStringLiteral(" and j.BRID00 in (select r.BRID00 from SF_BRXXB0 r join BM_BRXXB0 p on p.BRID00 = r.BRID00"
                              " where p.BRBLH0 = :blh)");
        common.append({QStringLiteral("blh"), c.recordNo});
    }
    if (!c.regNo.isEmpty()) {
        reg += QStringLiteral(" and r.GHH000 = :ghh");
        fee += QStringLiteral(" and f.MZH000 = :ghh");
        // Payments are tied to the patient here, not to the registration: one registration number
        // brings up the payments of its patient within the range, including those made around
        // other visits.
        pay += QStringLiteral(" and j.BRID00 in (select r.BRID00 from SF_BRXXB0 r where r.GHH000 = :ghh)");
        common.append({QStringLiteral("ghh"), c.regNo});
    }
    // An exact match, not a search by part of the name. The fee list compares the name written on
    // the document, the other two the name in the patient master.
    if (!c.name.isEmpty()) {
        reg += QStringLiteral(" and b.BRXM00 = :xm");
        fee += QStringLiteral(" and f.XM0000 = :xm");
        pay += QStringLiteral(" and j.BRID00 in (select p.BRID00 from BM_BRXXB0 p where p.BRXM00 = :xm)");
        common.append({QStringLiteral("xm"), c.name});
    }
    // one set of range values serves the three lists
    DbBinds range;
    // range is emptied at the start of each call, so after three calls it holds one set of values
    // instead of three. That works because the same dates and times are passed each time and only
    // the column names differ.
    const auto within = [&](const char* date, const char* time) {
        range.clear();
        return DateTimeRangeCondition(QString::fromLatin1(date), QString::fromLatin1(time), range, c.fromDate, c.toDate,
                                      c.fromTime, c.toTime);
    };
    reg += within("r.GHRQ00", "r.GHSJ00");
    fee += within("f.CZRQ00", "f.CZSJ00");
    pay += within("j.JFRQ00", "j.JFSJ00");
    // The range values join the others only now, after the last call to within, and before the
    // lists are copied into the set.
    common += range;
    s.registrations = {reg, common};
    s.headers = {fee, common};
    s.payments = {pay, common};
    // Key columns for reading page by page, passed to SetIncremental. A payment row needs DJH000
    // and XH0000 together; the two other lists are keyed by one column. The select lists above
    // include these columns.
    s.registrationKeys = {QStringLiteral("GHID00")};
    s.headerKeys = {QStringLiteral("DJH000")};
    s.paymentKeys = {QStringLiteral("DJH000"), QStringLiteral("XH0000")};
    return s;
}

// The left join keeps lines whose doctor number has no employee; the doctor column is then empty.
// Lines come in the order of XH0000 within the document.
TVisitListQuery BuildFeeLineQuery(qint64 documentNo) {
    return {QStringLiteral("select m.XMMC00, m.XMDW00, m.XMDJ00, m.XMSL00, m.HJJE00, m.ZFJE00, m.JZJE00, m.GFJE00,"
                           " m.CXBZ00, y.ZWXM00 from SF_FYMX00 m left join BM_YGBM00 y on y.YGBH00 = m.KDYS00"
                           " where m.DJH000 = :djh order by m.XH0000"),
            {{QStringLiteral("djh"), documentNo}}};
}

namespace {

// Adds the columns first and attaches the query afterwards. Titles hold Chinese text and are
// decoded as UTF-8, while field names are plain ASCII.
TDBGridEh* makeGrid(QWidget* parent, const char* name, TGridQuery* data, const QList<std::pair<const char*, const char*>>& columns) {
    auto* g = new TDBGridEh(parent);
    g->setObjectName(QString::fromLatin1(name));
    for (const auto& [field, title] : columns) g->AddColumn(QString::fromLatin1(field), QString::fromUtf8(title), 80);
    g->SetDataSet(data);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

TGridQuery* makeQuery(QObject* parent, const char* name) {
    auto* q = new TGridQuery(parent);
    q->setObjectName(QString::fromLatin1(name));
    return q;
}

}  // namespace

// Builds the window in an order that matters: inputs, then queries, then the grids that show them,
// then filters and signal connections that need the grids. Child objects take the window as
// parent, so Qt deletes them with it.
TfrmMZSF_FYCir0::TfrmMZSF_FYCir0(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_FYCir0"));
    setWindowTitle(QStringLiteral("门诊病人费用查询"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Routes key presses of the four input fields through eventFilter, where Enter starts the
        // query.
        e->installEventFilter(this);
        return e;
    };
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edICKH00 = edit("edICKH00");
    edBRBLH0 = edit("edBRBLH0");
    edGHH000 = edit("edGHH000");
    edXM0000 = edit("edXM0000");
    SetImeName(edXM0000, LoadedParameters.HZSRF0);
    BitBtn1 = button("BitBtn1", "读卡(&R)");
    btnQuery = button("btnQuery", "查询(&U)");
    btnPrint = button("btnPrint", "打印(&P)");
    btnExit = button("btnExit", "退出(&X)");
    const QDate today = QDate::currentDate();
    dtpFrom = new QDateEdit(today, this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(today, this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    tmFrom = new QTimeEdit(QTime(0, 0, 1), this);
    tmFrom->setObjectName(QStringLiteral("tmFrom"));
    tmTo = new QTimeEdit(QTime(23, 59, 59), this);
    tmTo->setObjectName(QStringLiteral("tmTo"));
    for (QDateEdit* d : {dtpFrom, dtpTo}) d->setDisplayFormat(QStringLiteral("yyyy.MM.dd")), d->setCalendarPopup(true);
    for (QTimeEdit* t : {tmFrom, tmTo}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    lbDate = new QLabel(QStringLiteral("操作日期"), this);

    auto* row1 = new QHBoxLayout;
    // A null caption means no label is added; the card button carries its own text.
    const std::pair<const char*, QWidget*> inputs[] = {{"就诊卡号", edICKH00}, {nullptr, BitBtn1}, {"病历号", edBRBLH0},
                                                       {"挂号号", edGHH000},  {"姓名", edXM0000}};
    for (const auto& [caption, w] : inputs) {
        if (caption) row1->addWidget(new QLabel(QString::fromUtf8(caption), this));
        row1->addWidget(w);
    }
    row1->addStretch();
    auto* row2 = new QHBoxLayout;
    row2->addWidget(lbDate);
    for (QWidget* w : std::initializer_list<QWidget*>{dtpFrom, tmFrom, new QLabel(QStringLiteral("至"), this), dtpTo, tmTo})
        row2->addWidget(w);
    row2->addStretch();
    for (QPushButton* b : {btnQuery, btnPrint, btnExit}) row2->addWidget(b);

    qryGHXX = makeQuery(this, "qryGHXX");
    qryFYXX = makeQuery(this, "qryFYXX");
    qryFYMX = makeQuery(this, "qryFYMX");
    qryJFXX = makeQuery(this, "qryJFXX");
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    dbgGHXX = makeGrid(this, "dbgGHXX", qryGHXX,
                       {{"BRBLH0", "病人病历号"}, {"XM0000", "姓名"}, {"XB0000", "性别"}, {"CSRQ00", "出生日期"},
                        {"GHH000", "挂号号"}, {"YBGHH0", "医保挂号号"}, {"GHRQ00", "挂号日期"}, {"GHSJ00", "挂号时间"},
                        {"GHYXM0", "挂号员"}, {"BMMC00", "挂号科室"}, {"THRQ00", "退号日期"}});
    dbgFYXX = makeGrid(this, "dbgFYXX", qryFYXX,
                       {{"DJH000", "单据号"}, {"MZH000", "挂号号"}, {"XM0000", "姓名"}, {"HJJE00", "合计金额"},
                        {"ZFJE00", "现金支付"}, {"JZJE00", "记帐金额"}, {"GFJE00", "其它支付"}, {"CZRQ00", "操作日期"},
                        {"CZSJ00", "操作时间"}, {"CZYXM0", "操作员"}});
    dbgFYMX = makeGrid(this, "dbgFYMX", qryFYMX,
                       {{"XMMC00", "项目名称"}, {"XMDW00", "单位"}, {"XMDJ00", "单价"}, {"XMSL00", "数量"},
                        {"HJJE00", "合计金额"}, {"ZFJE00", "现金支付"}, {"JZJE00", "记账金额"}, {"GFJE00", "其它支付"},
                        {"CXBZ00", "标志"}, {"ZWXM00", "开单医生"}});
    dbgJFXX = makeGrid(this, "dbgJFXX", qryJFXX,
                       {{"DJH000", "单据号"}, {"JFRQ00", "交费日期"}, {"JFSJ00", "交费时间"}, {"BRXM00", "病人姓名"},
                        {"JFJE00", "交费金额"}, {"ZFFSMC", "支付方式"}, {"CZYXM0", "操作员"}, {"ZPDWMC", "开票单位"},
                        {"ZPH000", "支票号"}, {"ZPKHYH", "开户银行"}});
    // The document list sits above its lines on one page, so there are three tabs but four grids.
    auto* feePage = new QSplitter(Qt::Vertical, PageControl1);
    feePage->addWidget(dbgFYXX);
    feePage->addWidget(dbgFYMX);
    PageControl1->addTab(dbgGHXX, QStringLiteral("病人挂号信息(&G) "));
    PageControl1->addTab(feePage, QStringLiteral("病人费用明细(&M) "));
    PageControl1->addTab(dbgJFXX, QStringLiteral("病人交费信息(&J) "));
    // Done before the tab signal is connected, so the date label keeps its general text until the
    // user first changes tabs.
    PageControl1->setCurrentIndex(1);
    // One filter for each of the three patient lists; the grid of fee lines has none.
    filterGHXX = new TDbGridEhFilter(this);
    filterGHXX->setDbGridEh(dbgGHXX);
    filterFYXX = new TDbGridEhFilter(this);
    filterFYXX->setDbGridEh(dbgFYXX);
    filterJFXX = new TDbGridEhFilter(this);
    filterJFXX->setDbGridEh(dbgJFXX);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(PageControl1, 1);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        const char* const captions[] = {"挂号日期", "收费日期", "交费日期"};
        // Qt reports index -1 when a tab widget has no current page; the clamp turns that into the
        // first caption instead of reading outside the array.
        lbDate->setText(QString::fromUtf8(captions[std::clamp(i, 0, 2)]));
    });
    connect(btnQuery, &QPushButton::clicked, this, [this] { QueryPatientFees(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ReadCardClick(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(dbgGHXX, &QAbstractItemView::doubleClicked, this, [this] { filterGHXX->AddFilter(); });
    connect(dbgFYXX, &QAbstractItemView::doubleClicked, this, [this] { filterFYXX->AddFilter(); });
    connect(dbgJFXX, &QAbstractItemView::doubleClicked, this, [this] { filterJFXX->AddFilter(); });
    // Connected after makeGrid has attached the query, since a Qt view gets a new selection model
    // when another model is set, and a connection to the earlier one would no longer follow the
    // cursor.
    connect(dbgFYXX->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LoadLines(); });
    SetupCardEdit(BitBtn1, edICKH00);
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        // Notes the moment the field comes to hold one character, which is when typing or a
        // keyboard-like reader begins. A number put in at once by setText, as in ReadCardClick,
        // does not pass through length 1 and leaves the time alone.
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    resize(1000, 600);
}

TfrmMZSF_FYCir0::~TfrmMZSF_FYCir0() = default;

TFeeQueryConditions TfrmMZSF_FYCir0::Conditions() const {
    TFeeQueryConditions c;
    c.cardNo = edICKH00->text().trimmed();
    c.recordNo = edBRBLH0->text().trimmed();
    c.regNo = edGHH000->text().trimmed();
    // Unlike the three numbers, the name is passed as typed, with leading and trailing spaces
    // kept.
    c.name = edXM0000->text();
    c.fromDate = dtpFrom->date().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = dtpTo->date().toString(QStringLiteral("yyyyMMdd"));
    c.fromTime = tmFrom->time().toString(QStringLiteral("HH:mm:ss"));
    c.toTime = tmTo->time().toString(QStringLiteral("HH:mm:ss"));
    return c;
}

void TfrmMZSF_FYCir0::ClearFilters() {
    for (TDbGridEhFilter* f : {filterGHXX, filterFYXX, filterJFXX}) f->ClearFilter();
}

// Reopens all three lists, whichever tab is showing. They open one after another, so a database
// error leaves the earlier ones with new rows, skips the later ones and the fee lines, and shows a
// message.
void TfrmMZSF_FYCir0::QueryPatientFees() {
    // Filters set on the previous result go first, so the new rows are not narrowed by them.
    ClearFilters();
    const TFeeQuerySet s = BuildPatientFeeQueries(Conditions());
    // The table points into s, which must stay alive until the loop is done.
    const std::tuple<TGridQuery*, const TVisitListQuery*, const QStringList*> lists[] = {
        {qryGHXX, &s.registrations, &s.registrationKeys},
        {qryFYXX, &s.headers, &s.headerKeys},
        {qryJFXX, &s.payments, &s.paymentKeys}};
    try {
        for (const auto& [q, list, keys] : lists) {
            q->SetSql(list->sql);
            q->SetParams(list->binds);
            q->SetIncremental(200, *keys);  // an open range lists page by page as the grid scrolls
            q->Open();
        }
        if (!qryFYXX->IsEmpty()) dbgFYXX->SetCurrentCell(0, 0);
        // Called directly as well as through the selection signal: if the cursor was already on
        // row 0 no row change may be reported, and with no documents found the old lines still
        // have to go.
        LoadLines();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询病人费用失败"), e.message());
    }
}

// Shows the lines of the current fee document. It runs on a row change and at the end of a query.
void TfrmMZSF_FYCir0::LoadLines() {
    const int row = dbgFYXX->Row();
    // With the list closed or the cursor on no valid row the lines are closed, so the lower grid
    // does not keep those of an earlier document.
    if (!qryFYXX->Active() || row < 0 || row >= qryFYXX->RecordCount()) {
        qryFYMX->Close();
        return;
    }
    // The number is taken from the displayed text; text that is not a whole number turns into 0.
    const TVisitListQuery lines = BuildFeeLineQuery(qryFYXX->DisplayText(row, QStringLiteral("DJH000")).toLongLong());
    qryFYMX->SetSql(lines.sql);
    qryFYMX->SetParams(lines.binds);
    qryFYMX->Open();
}

// Prints the list of the current tab. On the fee tab that is the document list dbgFYXX, not the
// lines below it. The range printed under the title is read from the date fields at this moment,
// not from the last query.
void TfrmMZSF_FYCir0::PrintClick() {
    const int tab = PageControl1->currentIndex();
    // The cast gives the conditional a common type to which the other grid pointers convert.
    const QObject* grid = tab == 0 ? static_cast<QObject*>(dbgGHXX) : tab == 1 ? dbgFYXX : dbgJFXX;
    // the list reads its rows as it scrolls: the paper shows all of them
    TGridQuery* rows = tab == 0 ? qryGHXX : tab == 1 ? qryFYXX : qryJFXX;
    try {
        // A list that was not queried yet is not fetched. If fetching fails, the method returns
        // before PrintGrid, so no partial list is printed.
        if (rows->Active()) rows->FetchAll();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("读取病人费用失败"), e.message());
        return;
    }
    const char* const titles[] = {"病人挂号信息表", "病人费用明细表", "病人交费信息表"};
    // tab indexes the titles directly, so a further tab needs a title here and its own case in the
    // two choices above.
    PrintGrid(grid, QString::fromUtf8(titles[tab]),
              QStringLiteral("起止时间：") + dtpFrom->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
                  dtpTo->date().toString(QStringLiteral("yyyy-MM-dd")),
              QString(), QStringLiteral("打印操作:") + LoginSession.OperatorName);
}

void TfrmMZSF_FYCir0::ReadCardClick() {
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    // No number came back, so the field and the lists stay as they were.
    if (cardNo.trimmed().isEmpty()) return;
    edICKH00->setText(cardNo);
    QueryPatientFees();
}

// Handles Enter in the input fields; events it does not take go on to the base class.
bool TfrmMZSF_FYCir0::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // Worked out from the key as pressed, before key is handed to ReadPatientCard.
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == edICKH00) {
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                // A failed read empties the field, so the test below starts no query.
                edICKH00->clear();
            }
            if (enter && !edICKH00->text().trimmed().isEmpty()) QueryPatientFees();
            // Enter is swallowed here even when no query ran; other keys return false and reach
            // the edit as usual.
            return enter;
        }
        if (enter && (watched == edBRBLH0 || watched == edGHH000 || watched == edXM0000)) {
            // Enter on a blank field does nothing but is still swallowed. The test trims the text,
            // so spaces alone start no query. The query uses the other filled fields too, not just
            // this one.
            if (!static_cast<QLineEdit*>(watched)->text().trimmed().isEmpty()) QueryPatientFees();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

void TfrmMZSF_FYCir0::closeEvent(QCloseEvent* event) {
    // The filters are dropped while the grids still exist, before the base class deals with the
    // close.
    ClearFilters();
    TfrmOperateModel::closeEvent(event);
}

// The request is not looked at, so the window opens with empty conditions and today as the range,
// and no query runs until the user starts one.
QWidget* OpenFeeQueryWindow(const TWindowRequest&) { return new TfrmMZSF_FYCir0; }

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYCir0, OpenFeeQueryWindow);
