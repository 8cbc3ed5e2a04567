/*
 * Searches the outpatient day lists, shows the items of the selected one and starts the prints. A
 * query gathers the search fields, turns them into a where text with bound values, reads the rows
 * and fills the upper grid, whose row numbers are indexes into the same list of rows. The
 * conditions are kept with those rows, so printing all repeats the query behind the grid and not
 * whatever is typed since. Selecting a row enables the print buttons and, when details are shown,
 * reads its items. The grid, search box and reading helpers are free functions that do not depend
 * on the window.
 */
#include "printing/daylists/daylistwindow.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/db/datamodule.h"
#include "foundation/text/money.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/loadedparameters.h"
#include "foundation/paths.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/daylists/daylistprint.h"
#include "printing/daylists/daylisttemplate.h"
#include "printing/printframe.h"
#include "printing/templateeditor.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

// The constructor sets the window to delete itself on closing, so a pointer to it must not be used
// after that.
KAVREL_REGISTER_WINDOW(TfrmMZSF_MZRiQingDanCir, [](const TWindowRequest& r) { return new TfrmMZSF_MZRiQingDanCir(r.owner); });

namespace {

// The field names must be in upper case, as ReadDayListRows stores them. A name the row does not
// have shows as an empty cell.
const DayListGridColumn kListColumns[] = {{"QDH000", "清单号", 80}, {"BRBLH0", "病历号", 110}, {"XM0000", "姓名", 80},
                                   {"XB0000", "性别", 40},   {"CSRQ00", "出生日期", 76}, {"HJJE00", "合计金额", 80},
                                   {"CZRQ00", "操作日期", 76}, {"CZYXM0", "操作员", 80}};
const DayListGridColumn kItemColumns[] = {{"QDH000", "清单号", 80}, {"XMBH00", "编码", 70}, {"XMMC00", "名称", 180},
                                   {"XMGG00", "规格", 90},   {"XMDW00", "单位", 50}, {"XMDJ00", "单价", 70},
                                   {"XMSL00", "数量", 60},   {"HJJE00", "金额", 80}};

// A typed prefix as a range of bound values the pattern indexes serve: "%", "_" and a quote are
// characters like any other.
void AddPrefix(TDayListConditions& c, const QString& column, const QString& typed, const QString& name) {
    // An empty field adds nothing at all. BuildDayListConditions relies on this when it tests
    // whether any condition was given.
    if (typed.isEmpty()) return;
    // The operators compare character by character, independent of the database's sort rules. For
    // "v.QDH000" and "qdh" this adds " and v.QDH000 ~>=~ :qdhlo and v.QDH000 ~<~ :qdhhi".
    c.where += QStringLiteral(" and %1 ~>=~ :%2lo and %1 ~<~ :%2hi").arg(column, name);
    c.binds.append({name + QStringLiteral("lo"), typed});
    // The upper end is the prefix followed by the highest Unicode code point. Typing 2024 thus
    // finds 20240301, while 2025 sorts above the end and is left out.
    c.binds.append({name + QStringLiteral("hi"), typed + QString::fromUcs4(U"\U0010FFFF")});
}

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

// Read-only cells and single selection of whole rows mean that the current row stands for one
// record. `cols` must hold at least `n` entries.
void SetUpDayListGrid(QTableWidget* g, const DayListGridColumn* cols, int n) {
    g->setColumnCount(n);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    // Set as the default height, so it also applies to rows added later, whatever the font size.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
    for (int i = 0; i < n; ++i) {
        g->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(cols[i].title)));
        g->setColumnWidth(i, cols[i].width);
    }
}

void FillDayListGrid(QTableWidget* g, const DayListGridColumn* cols, int n, const QList<QVariantMap>& rows) {
    // Without the block, emptying and resizing the grid could report a changed current cell while
    // it is half filled. A caller therefore has to react to the new rows itself, as FillLists
    // does.
    const QSignalBlocker block(g);
    // Removes the old cells but keeps the column heads set by SetUpDayListGrid.
    g->clearContents();
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < n; ++c) {
            const QString field = QString::fromLatin1(cols[c].field);
            QString text = rows[r].value(field).toString();
            const bool amount = field == u"HJJE00";
            const bool number = amount || field == u"XMDJ00" || field == u"XMSL00";
            // Amounts get two decimals, while prices and quantities go through DecimalDisplayText,
            // so they are not forced to a fixed number of places.
            if (amount) text = Money::parse(text).toString(2);
            else if (number) text = DecimalDisplayText(text);
            auto* item = new QTableWidgetItem(text);
            if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes it when it is replaced or cleared.
            g->setItem(r, c, item);
        }
}

// Sets the caller's two pointers through the references and returns the grid so that more fields
// can be added. Columns 0 to 3 of row 0 are already taken. The group box itself can be reached as
// the grid's parent widget.
QGridLayout* AddDayListSearchBox(QVBoxLayout* top, QWidget* owner, const QString& caption, QDateEdit*& from, QDateEdit*& to) {
    auto* box = new QGroupBox(caption, owner);
    auto* g = new QGridLayout(box);
    AddDayListLabel(g, "操作日期", 0, 0);
    from = DayListNamed(new QDateEdit(box), "edFromCZRQ");
    to = DayListNamed(new QDateEdit(box), "edEndCZRQ");
    for (QDateEdit* d : {from, to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    }
    g->addWidget(from, 0, 1);
    AddDayListLabel(g, "至", 0, 2);
    g->addWidget(to, 0, 3);
    top->addWidget(box);
    return g;
}

// The label's parent is the widget the layout belongs to, so the grid must already be installed on
// one.
void AddDayListLabel(QGridLayout* g, const char* text, int row, int col) {
    g->addWidget(new QLabel(QString::fromUtf8(text), g->parentWidget()), row, col);
}

QList<QVariantMap> ReadDayListRows(const QString& sql, const DbBinds& binds) {
    QList<QVariantMap> rows;
    // a short read of its own: nothing stays open while the window waits
    dm().RunReport([&](DbQuery& q) {
        q.SetSql(sql);
        for (const auto& [name, value] : binds) q.Bind(name, value);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QVariantMap m;
            // All values are kept as texts under upper-case names, which is why ids are turned
            // back into numbers before they are bound again. If two columns share a name, the
            // later one wins.
            for (int i = 0; i < q.FieldCount(); ++i) m.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
            rows << m;
        }
        q.Close();
    });
    return rows;
}

// Each part starts with " and" and names the alias v, so the result can follow any where clause
// over a view called v, including the subquery that the All template print builds. Fields are
// trimmed here, so blanks alone count as empty.
TDayListConditions BuildDayListConditions(const TDayListSearch& s) {
    TDayListConditions c;
    AddPrefix(c, QStringLiteral("v.QDH000"), s.listNo.trimmed(), QStringLiteral("qdh"));
    AddPrefix(c, QStringLiteral("v.XM0000"), s.name.trimmed(), QStringLiteral("xm"));
    AddPrefix(c, QStringLiteral("v.BRBLH0"), s.recordNo.trimmed(), QStringLiteral("blh"));
    AddPrefix(c, QStringLiteral("v.CZYXM0"), s.operatorName.trimmed(), QStringLiteral("czy"));
    // Reuses :czylo and :czyhi, which the AddPrefix call above has bound under the same test for
    // an empty name, and :rq1 and :rq2, which are bound at the end for every search.
    if (!s.operatorName.trimmed().isEmpty())
        // a list's operator is the largest of its documents', so one of its documents of the period
        // has the prefix: the patients and days of those, found on the operator index, narrow the
        // sums to theirs
        c.where += QStringLiteral(
            " and v.MZID00 = any (array(select distinct f.BRID00 from SF_BRFY00 f where f.CZYXM0 ~>=~ :czylo"
            " and f.CZYXM0 ~<~ :czyhi and f.CZRQ00 >= :rq1 and f.CZRQ00 < :rq2))"
            " and v.CZRQ00 = any (array(select distinct f.CZRQ00 from SF_BRFY00 f where f.CZYXM0 ~>=~ :czylo"
            " and f.CZYXM0 ~<~ :czyhi and f.CZRQ00 >= :rq1 and f.CZRQ00 < :rq2))");
    if (!s.cardNo.trimmed().isEmpty()) {
        // the card's patients read first: a set the server can look up in the view's fee documents,
        // where a join to the card table would sum the whole period before it filters
        c.where += QStringLiteral(
            " and v.MZID00 = any (array(select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :ickh and k.ZT0000 = '1'))");
        c.binds.append({QStringLiteral("ickh"), s.cardNo.trimmed()});
    }
    // Must be taken before the period is added below, since after that the text is never empty.
    c.periodOnly = c.where.isEmpty();
    // from the first day up to, not including, the day after the last
    c.where += QStringLiteral(" and v.CZRQ00 >= :rq1 and v.CZRQ00 < :rq2");
    c.binds.append({QStringLiteral("rq1"), Day(s.from)});
    // The end is exclusive, so the bound day is one later: a search up to 31 March 2024 binds
    // 20240401.
    c.binds.append({QStringLiteral("rq2"), Day(s.to.addDays(1))});
    return c;
}

QList<QVariantMap> ReadDayLists(const TDayListConditions& c) {
    // The "1 = 1" gives the conditions, which start with " and", something to attach to.
    return ReadDayListRows(QStringLiteral("select v.* from VW_SF_RQD000 v where 1 = 1") + c.where +
                        QStringLiteral(" order by v.QDH000, v.MZID00"),
                    c.binds);
}

// Takes a whole list row, because a list is identified by five values together and not by its
// number alone.
QList<QVariantMap> ReadDayListItems(const QVariantMap& list) {
    // the list's key; the record number padded as the lists hand it on matches the stored one
    const QString mzh = list.value(QStringLiteral("MZH000")).toString().leftJustified(30, u' ');
    return ReadDayListRows(QStringLiteral("select m.* from VW_SF_RQDMX0 m where m.QDH000 = :qdh and m.MZH000 = rtrim(:mzh)"
                                   " and m.XM0000 = :xm and m.MZID00 = :mzid and m.GHID00 = :ghid order by m.DJH000, m.XH0000"),
                    {{QStringLiteral("qdh"), list.value(QStringLiteral("QDH000"))},
                     {QStringLiteral("mzh"), mzh},
                     {QStringLiteral("xm"), list.value(QStringLiteral("XM0000"))},
                     {QStringLiteral("mzid"), list.value(QStringLiteral("MZID00")).toString().toLongLong()},
                     {QStringLiteral("ghid"), list.value(QStringLiteral("GHID00")).toString().toLongLong()}});
}

// Builds the widgets and connections without reading anything. Dates, operator and card edit get
// their starting values on the first show.
TfrmMZSF_MZRiQingDanCir::TfrmMZSF_MZRiQingDanCir(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_MZRiQingDanCir"));
    setWindowTitle(QStringLiteral("门诊日清单查询"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);

    QGridLayout* g = AddDayListSearchBox(top, this, QStringLiteral("查询门诊日清单信息(&S)"), edFromCZRQ, edEndCZRQ);
    QWidget* box = g->parentWidget();
    auto named = [](auto* w, const char* name) { return DayListNamed(w, name); };
    auto label = [&](const char* text, int row, int col) { AddDayListLabel(g, text, row, col); };
    for (QDateEdit* d : {edFromCZRQ, edEndCZRQ}) d->installEventFilter(this);
    label("操作员", 0, 4);
    edCZYXM = named(new TInputEditBDE(box), "edCZYXM");
    g->addWidget(edCZYXM, 0, 5);
    label("清单号", 1, 0);
    edQDH = named(new QLineEdit(box), "edQDH");
    g->addWidget(edQDH, 1, 1);
    label("就诊卡号", 1, 2);
    edICKH00 = named(new QLineEdit(box), "edICKH00");
    // Takes focus by mouse click but not by Tab, so moving through the fields with the keyboard
    // passes over the card number.
    edICKH00->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(edICKH00, 1, 3);
    BitBtn1 = named(new QPushButton(QStringLiteral("读卡(&R)"), box), "BitBtn1");
    g->addWidget(BitBtn1, 1, 4);
    label("姓名", 2, 0);
    edXM = named(new QLineEdit(box), "edXM");
    g->addWidget(edXM, 2, 1);
    label("病历号", 2, 2);
    edFPH = named(new QLineEdit(box), "edFPH");
    g->addWidget(edFPH, 2, 3);
    BtnQuery = named(new QPushButton(QStringLiteral("查询(&U)"), box), "BtnQuery");
    BtnExit = named(new QPushButton(QStringLiteral("退出(&X)"), box), "BtnExit");
    // Tab skips these two as well, which keeps it moving among the search fields. Enter in a field
    // starts the query instead.
    for (QPushButton* b : {BtnQuery, BtnExit}) b->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(BtnQuery, 2, 4);
    g->addWidget(BtnExit, 2, 5);
    // Their Enter key is handled in eventFilter. The operator edit is left out on purpose of its
    // own list and is connected separately below.
    for (QLineEdit* e : {edQDH, edXM, edFPH, edICKH00}) e->installEventFilter(this);
    // the look-up edit takes its Enter (a choice from its list) first
    connect(edCZYXM, &QLineEdit::returnPressed, this, [this] {
        if (!edCZYXM->text().trimmed().isEmpty()) RunListQuery();
    });

    TQueryOption& o = edCZYXM->QueryOption();
    o.TableName = QStringLiteral("VW_ZY_SFY000");
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 100);
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 50);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 80);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 80);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 120);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    edCZYXM->setDataBaseName(QStringLiteral("His_DB"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("查询结果列表:"), this));
    CBShowDetail = named(new QCheckBox(QStringLiteral("显示明细信息(&S)"), this), "CBShowDetail");
    bar->addWidget(CBShowDetail);
    bar->addStretch();
    btnHZPrint = named(new QPushButton(QStringLiteral("打印汇总清单(&Z)"), this), "btnHZPrint");
    btnAll = named(new QPushButton(QStringLiteral("全部打印(&A)"), this), "btnAll");
    btnPrintZYRQD = named(new QPushButton(QStringLiteral("打印清单(&P)"), this), "btnPrintZYRQD");
    for (QPushButton* b : {btnHZPrint, btnAll, btnPrintZYRQD}) {
        // The buttons stay off until ListRowChanged finds that a query has returned rows.
        b->setEnabled(false);
        bar->addWidget(b);
    }
    top->addLayout(bar);

    DBGrid1 = named(new QTableWidget(this), "DBGrid1");
    SetUpDayListGrid(DBGrid1, kListColumns, int(std::size(kListColumns)));
    DBGrid1->setMinimumSize(700, 220);
    top->addWidget(DBGrid1, 2);

    PLShowDetailInfo = named(new QWidget(this), "PLShowDetailInfo");
    auto* dl = new QVBoxLayout(PLShowDetailInfo);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("该门诊日清单对应的明细信息:"), PLShowDetailInfo));
    DBGrid2 = named(new QTableWidget(PLShowDetailInfo), "DBGrid2");
    SetUpDayListGrid(DBGrid2, kItemColumns, int(std::size(kItemColumns)));
    DBGrid2->setMinimumHeight(160);
    dl->addWidget(DBGrid2);
    // Matches the unchecked box above. From here on the two change together in the toggled
    // handler.
    PLShowDetailInfo->setVisible(false);
    top->addWidget(PLShowDetailInfo, 1);

    connect(BtnQuery, &QPushButton::clicked, this, [this] { BtnQueryClick(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnPrintZYRQD, &QPushButton::clicked, this, [this] { btnPrintZYRQDClick(); });
    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnHZPrint, &QPushButton::clicked, this, [this] { btnHZPrintClick(); });
    connect(edICKH00, &QLineEdit::textChanged, this, [](const QString& t) {
        // Notes the time whenever the edit comes to hold exactly one character, which is also the
        // case when a longer text is cut back to one.
        if (t.size() == 1) CardInputStartTime = QDateTime::currentDateTime();
    });
    connect(CBShowDetail, &QCheckBox::toggled, this, [this](bool on) {
        PLShowDetailInfo->setVisible(on);
        // Row changes do not load items while the panel is hidden, so showing it has to load them
        // for the current row.
        if (on) LoadListDetail();
    });
    // Comes after both grids, the check box and the buttons exist, because ListRowChanged uses
    // them all.
    AttachRowChange();
    auto* edit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12), this);
    // The shortcut works while the focus is on this window or a widget inside it.
    edit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(edit, &QShortcut::activated, this, [this] { EditListTemplate(); });
}

void TfrmMZSF_MZRiQingDanCir::AttachRowChange() {
    // The test prevents a second connection, which would run ListRowChanged twice per change and
    // read the items twice. The signal reports column changes as well, so moving sideways within a
    // row also gets here.
    if (!rowChange_) rowChange_ = connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { ListRowChanged(); });
}

// Only under the FYQD setting is the row signal detached during the print, so that row changes
// made meanwhile do not read items or touch the buttons. Under other settings the print runs with
// the signal attached.
void TfrmMZSF_MZRiQingDanCir::RunListPrint(const std::function<void()>& print) {
    if (LoadedParameters.SF_RQDZZ0_SETUP0.trimmed() != u"FYQD") return print();
    // The destructor attaches the signal again on leaving the function, also when the print
    // throws. It does not call ListRowChanged, so a row change made during the print is not caught
    // up afterwards.
    struct Reattach {
        TfrmMZSF_MZRiQingDanCir* w;
        ~Reattach() { w->AttachRowChange(); }
    } reattach{this};
    disconnect(rowChange_);
    // The handle is emptied because AttachRowChange connects only when it holds no live
    // connection.
    rowChange_ = {};
    print();
}

// Opens the template shared by the single and the all print. The checks and the preview use the
// All kind, whose file and required objects are the same as those of Single.
void TfrmMZSF_MZRiQingDanCir::EditListTemplate() {
    const QString folder = PrintTemplateFolder();
    const QString path = FindFileNoCase(folder, QString::fromUtf8(kDayListTemplate));
    // Also refuses a folder of that name, not just a missing path.
    if (!QFileInfo(path).isFile()) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("系统找不到程序目录 ") + QDir::toNativeSeparators(folder) +
                             QStringLiteral(" 下的 MZFYRQD.fr3 文件，请确认是否存在该文件！"),
                         IconInformation);
        return;
    }
    auto* editor = new TfrmReportTemplateEditor(path, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->Provided = [] { return DayListTemplateFields(DayListTemplateKind::All); };
    editor->RequiredObjects = DayListTemplateObjects(DayListTemplateKind::All);
    // Runs when the preview asks for data, so it follows the latest query even if that was made
    // after the editor opened. With no lists it returns no sets and leaves the database alone.
    editor->PreviewData = [this] {
        return lists_.isEmpty() ? QList<TemplateDataSet>() : ReadDayListTemplateSets(DayListTemplateKind::All, {}, conditions_);
    };
    editor->PreviewMemos = DayListTemplateMemos(DayListTemplateKind::All);
    editor->show();
}

void TfrmMZSF_MZRiQingDanCir::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The setup below is done on the first show only, so hiding and showing the window again keeps
    // what the user has entered.
    if (shown_) return;
    shown_ = true;
    SetupCardEdit(BitBtn1, edICKH00);
    FocusCardEditForSwipe(edICKH00);
    const QDate today = AppClock::now().date();
    edFromCZRQ->setDate(today);
    edEndCZRQ->setDate(today);
    edCZYXM->TakeOperatorDefaults(edCZYXM->QueryOption().RecordNumber);
    SetImeName(edXM, LoadedParameters.HZSRF0);
}

// Passes the texts on as typed, since BuildDayListConditions does the trimming.
TDayListSearch TfrmMZSF_MZRiQingDanCir::Search() const {
    TDayListSearch s;
    s.listNo = edQDH->text();
    s.name = edXM->text();
    s.recordNo = edFPH->text();
    s.operatorName = edCZYXM->text();
    s.cardNo = edICKH00->text();
    s.from = edFromCZRQ->date();
    s.to = edEndCZRQ->date();
    return s;
}

void TfrmMZSF_MZRiQingDanCir::RunListQuery() {
    // Conditions and rows are replaced together. The all print and the editor's preview read again
    // with these conditions, so they must remain the ones behind the grid.
    conditions_ = BuildDayListConditions(Search());
    lists_ = ReadDayLists(conditions_);
    FillLists();
    if (lists_.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统没有查找到满足条件的记录!"), IconInformation);
        // After an empty result the focus goes back to the list number for another try, otherwise
        // to the grid so that the arrow keys move through the lists.
        edQDH->setFocus();
    } else {
        DBGrid1->setFocus();
    }
}

void TfrmMZSF_MZRiQingDanCir::FillLists() {
    FillDayListGrid(DBGrid1, kListColumns, int(std::size(kListColumns)), lists_);
    if (!lists_.isEmpty()) {
        // Selecting the first row would already trigger ListRowChanged through the signal. It is
        // blocked so that the call below is the only one and the items are read once.
        const QSignalBlocker block(DBGrid1);
        DBGrid1->setCurrentCell(0, 0);
    }
    // Called for an empty result too, where it turns the print buttons off and clears the items of
    // the former list.
    ListRowChanged();
}

void TfrmMZSF_MZRiQingDanCir::ListRowChanged() {
    const bool any = !lists_.isEmpty();
    for (QPushButton* b : {btnHZPrint, btnAll, btnPrintZYRQD}) b->setEnabled(any);
    // Reading the items costs a query per row change, so it is skipped while the panel is hidden.
    if (CBShowDetail->isChecked()) LoadListDetail();
}

void TfrmMZSF_MZRiQingDanCir::LoadListDetail() {
    const int row = CurrentList();
    // Without a current list the items are emptied, and the grid is then cleared with them.
    items_ = row >= 0 ? ReadDayListItems(lists_[row]) : QList<QVariantMap>();
    FillDayListGrid(DBGrid2, kItemColumns, int(std::size(kItemColumns)), items_);
}

void TfrmMZSF_MZRiQingDanCir::BtnQueryClick() {
    // The button searches by the other fields alone. To search by a card number, press Enter in
    // its edit or read a card.
    edICKH00->clear();
    RunListQuery();
}

void TfrmMZSF_MZRiQingDanCir::BitBtn1Click() {
    // Emptied before reading, so the number of a former card is not left standing during the read.
    edICKH00->clear();
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    edICKH00->setText(cardNo);
    // If no number came back, no query is run and the grid keeps its rows.
    if (!edICKH00->text().trimmed().isEmpty()) RunListQuery();
}

void TfrmMZSF_MZRiQingDanCir::btnPrintZYRQDClick() {
    const int row = CurrentList();
    if (row < 0) return;
    // Capturing by reference is sound because RunListPrint calls the function before it returns,
    // while `row` still exists.
    RunListPrint([&] {
        auto print = MakeDayListPrint(DayListPrintKind::Single, lists_[row], conditions_);
        OutputDayListPrint(*print);
    });
}

void TfrmMZSF_MZRiQingDanCir::btnAllClick() {
    if (lists_.isEmpty()) return;
    RunListPrint([&] {
        // No single list is passed. The stored conditions determine what is printed.
        auto print = MakeDayListPrint(DayListPrintKind::All, {}, conditions_);
        OutputDayListPrint(*print);
    });
}

void TfrmMZSF_MZRiQingDanCir::btnHZPrintClick() {
    const int row = CurrentList();
    if (row < 0) return;
    // The period is taken from the date fields as they stand at this moment, while the patient
    // comes from the selected row. This print does not go through RunListPrint, so the row signal
    // stays attached.
    auto print = MakeDayListSummary(lists_[row], edFromCZRQ->date(), edEndCZRQ->date());
    OutputDayListPrint(*print);
}

int TfrmMZSF_MZRiQingDanCir::CurrentList() const {
    const int r = DBGrid1->currentRow();
    // The table reports -1 when it has no current row. The upper bound keeps the result usable as
    // an index into lists_, and callers test for a negative value.
    return r >= 0 && r < lists_.size() ? r : -1;
}

// Moves the selection as a user would, so ListRowChanged follows unless RunListPrint has detached
// the signal.
void TfrmMZSF_MZRiQingDanCir::SetCurrentList(int row) { DBGrid1->setCurrentCell(row, 0); }

// Returning true swallows the key, returning false hands it on to the edit. Events other than key
// presses pass straight through.
bool TfrmMZSF_MZRiQingDanCir::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == edICKH00) {
        int key = k->key();
        // Runs on each key press, and before the Enter test, so the text looked at below is the
        // one it leaves behind.
        ReadSwipedCardNumber(edICKH00, key);  // a swipe becomes the card number
        if (!enter) return false;
        // Enter in an empty card edit keeps the focus there and does not search, as that would
        // ignore the card and return the whole period.
        if (edICKH00->text().isEmpty()) edICKH00->setFocus();
        else RunListQuery();
        return true;
    }
    if (!enter) return QWidget::eventFilter(watched, event);
    // A date field always holds a value, so Enter searches at once, without the test for blank
    // text used for the fields below.
    if (watched == edFromCZRQ || watched == edEndCZRQ) {
        RunListQuery();
        return true;
    }
    for (QLineEdit* e : {edQDH, edXM, edFPH})
        if (watched == e) {
            // Enter on a blank field does nothing, but it is swallowed all the same and does not
            // travel on to another widget.
            if (!e->text().trimmed().isEmpty()) RunListQuery();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}
