/*
 * Takes student rows from a workbook sheet to the patient table through one database call, lists
 * patients by a filter, and moves the listed ones between fee classes. The window turns its
 * widgets into calls on rules_, which holds the open workbook, the sheet last read, the fee
 * settings and the refusals of the last write. ReadSettings must run first, since the import, the
 * 公费 filter and the fee change bind the values it loads; the constructor calls it. Both writes
 * read out the refused rows, commit, and only then report; a database error rolls the whole call
 * back.
 */
#include "dictionaries/studentimport.h"

#include "charging/foundvisits.h"
#include "dictionaries/cachedgrid.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kSheet = QStringLiteral("学生信息");
const QString kSourceError = QStringLiteral("数据源出错，请检查！");

// Gives the first column of the first row, trimmed, or an empty string when there is no row, so
// callers can't tell a missing row from a blank value. It neither catches errors nor ends the
// transaction; both are left to the caller.
QString importFirstValue(const QString& sql, const DbBinds& binds) {
    DbQuery q(&dm().DBHis);
    q.SetSql(sql);
    for (const auto& b : binds) q.Bind(b.first, b.second);
    q.Open();
    return q.Eof() ? QString() : q.Field(0).AsString().trimmed();
}

// Radio buttons with the same parent exclude each other in Qt, so each group box passed as parent
// forms its own choice without a button group.
QRadioButton* importRadio(QWidget* parent, const char* name, const QString& caption) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}
}  // namespace

// ---- rules --------------------------------------------------------------------------------------

void TStudentImport::ReadSettings() {
    // All three are cleared first, so a failure half way leaves the later ones empty. If the name
    // is read and the next select fails, InsuranceClass stays empty and CanImport is false.
    FeeClass = FeeName = InsuranceClass = QString();
    try {
        FeeClass = importFirstValue(QStringLiteral("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_DRRYFBBH00'"), {});
        bool number = false;
        // The setting is text but is cast to integer in SQL here and in the other statements. "12"
        // passes; "12a" or an empty value fails toInt and is cleared, which also skips the two
        // lookups below.
        FeeClass.toInt(&number);
        if (!number) FeeClass.clear();
        if (!FeeClass.isEmpty()) {
            FeeName = importFirstValue(QStringLiteral("select FBMC00 from BM_BRFBB0 where FBBH00 = cast(:fb as integer)"),
                                       {{QStringLiteral("fb"), FeeClass}});
            // One fee class may have several rows here; the order and limit make the choice stable
            // by taking the lowest YBLB00.
            InsuranceClass = importFirstValue(
                QStringLiteral("select YBLB00 from IC_YBBRLB where FBBH00 = cast(:fb as integer) order by YBLB00 limit 1"),
                {{QStringLiteral("fb"), FeeClass}});
        }
        // Only selects ran, so the rollback loses nothing and just ends their transaction.
        RollBackQuietly();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(Caption, QStringLiteral("读取导入费别失败!"), e.message());
    }
}

QString TStudentImport::PanelText() const {
    // With Kind 本科生, FeeName 公费 and FeeClass 12 the text ends in 公费(12). Missing settings leave
    // the name blank and the brackets empty, which shows why importing is disabled.
    return QStringLiteral("导入人员：") + Kind() + QStringLiteral("  导入费别：") + FeeName + u'(' + FeeClass + u')';
}

bool TStudentImport::OpenWorkbook(const QString& path) {
    // The earlier workbook and its rows go before the new one is tried, so a file that won't open
    // leaves nothing of the old one to import by mistake.
    Disconnect();
    QString error;
    if (!Workbook.Open(path, error)) {
        ShowDetailMessage(Caption, kSourceError, error);
        return false;
    }
    // Set before ReadSheet, which returns at once without it. It stays true when the workbook
    // opens but the sheet can't be read, so 刷 新 can try again and 断开数据源 can close the workbook.
    Connected = true;
    return ReadSheet();
}

bool TStudentImport::ReadSheet() {
    if (!Connected) return false;
    QString error;
    if (!Workbook.ReadSheet(kSheet, Sheet, error)) {
        // Rows of an earlier read are dropped, so the grid and Import can't go on with data that
        // no longer matches the workbook.
        Sheet = {};
        ShowDetailMessage(Caption, kSourceError, error);
        return false;
    }
    return true;
}

// Connected, Workbook and Sheet change together here: with Connected false there are no rows left
// to show or import. Calling it with nothing open is normal, as OpenWorkbook does so for the first
// file.
void TStudentImport::Disconnect() {
    Workbook.Close();
    Sheet = {};
    Connected = false;
}

bool TStudentImport::Import() {
    // Refused is shared with ChangeFeeClass and holds the outcome of the latest call only. Import
    // returns true even when rows were refused; false means a column was missing or the database
    // failed, and then nothing was imported.
    Refused.clear();
    QStringList xh, xm, xb, csny;
    // Columns are found by their heading, so their order in the sheet is free and further columns
    // do no harm. A negative index marks a heading that isn't there.
    const int cXH = Sheet.Column(QStringLiteral("XH")), cXM = Sheet.Column(QStringLiteral("XM")),
              cXB = Sheet.Column(QStringLiteral("XBMC")), cCS = Sheet.Column(QStringLiteral("CSNY"));
    QStringList missing;
    // All four are checked before stopping, so the operator sees every missing heading at once. A
    // sheet without XH and XM gives "XM, XH", in the order of this list.
    for (const auto& [c, name] : {std::pair{cXM, "XM"}, {cXB, "XBMC"}, {cXH, "XH"}, {cCS, "CSNY"}})
        if (c < 0) missing << QString::fromLatin1(name);
    if (!missing.isEmpty()) {
        ShowDetailMessage(Caption, QStringLiteral("数据导入失败"), QStringLiteral("工作表中没有列: ") + missing.join(QStringLiteral(", ")));
        return false;
    }
    // The four lists must stay equally long, because position n in each of them makes up one
    // student. value() gives an empty string for a row shorter than its heading, so a short row
    // still adds one entry to each list.
    for (const QStringList& r : Sheet.rows) {
        xh << r.value(cXH);
        xm << r.value(cXM);
        xb << r.value(cXB);
        csny << r.value(cCS);
    }
    try {
        DbQuery q(&dm().DBHis);
        // The whole sheet goes over as four parallel arrays in a single call, and the rows that
        // come back are taken as the refused ones. An empty result therefore means no refusals.
        q.SetSql(QStringLiteral("select ROWNO, BRBLH0, REASON from SP_BM_BRXXB0_STUDENTS(cast(:xh as text[]), cast(:xm as text[]),"
                                " cast(:xb as text[]), cast(:cs as text[]), :prefix, cast(:fb as integer), :yb)"));
        q.Bind(QStringLiteral("xh"), RegistrationArray(xh));
        q.Bind(QStringLiteral("xm"), RegistrationArray(xm));
        q.Bind(QStringLiteral("xb"), RegistrationArray(xb));
        q.Bind(QStringLiteral("cs"), RegistrationArray(csny));
        q.Bind(QStringLiteral("prefix"), Postgraduate ? QStringLiteral("N") : QStringLiteral("S"));
        q.Bind(QStringLiteral("fb"), FeeClass);
        q.Bind(QStringLiteral("yb"), InsuranceClass);
        q.Open();
        // The row number shown is ROWNO plus one, so a ROWNO of 1 reads 第2行. The two texts are
        // filled in by one arg call, so a percent sign inside a value isn't taken for a
        // placeholder.
        for (; !q.Eof(); q.Next())
            Refused << QStringLiteral("第%1行 %2: %3").arg(q.Field(0).AsInteger() + 1).arg(q.Field(1).AsString(), q.Field(2).AsString());
        q.Close();
        // Runs whether or not rows were refused: a refusal concerns its own row and doesn't undo
        // the call. An exception before this point goes to the rollback instead.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(Caption, QStringLiteral("数据导入失败"), e.message());
        return false;
    }
    // The boxes wait for the operator, so they come after the commit; shown earlier they would
    // hold the transaction open.
    if (Refused.isEmpty())
        ShowInfoBox(QStringLiteral("数据导入完毕！请核对"));
    else
        ShowDetailMessage(Caption, QStringLiteral("数据导入完毕！请核对。以下%1行未导入:").arg(Refused.size()), Refused.join(u'\n'));
    return true;
}

// Query puts this text behind two statements, the list and the count. It may therefore name only
// columns of alias p, the one table both have, and each placeholder must be added to binds in the
// same branch.
QString TStudentImport::ListWhere(const Filter& f, DbBinds& binds) const {
    // The condition that is always true lets each part below start with " and", whichever of them
    // apply.
    QString where = QStringLiteral(" where 1 = 1");
    const QString from = f.from.trimmed(), to = f.to.trimmed();
    // Two numbers give an inclusive range. A single one, in either box, gives an exact match: only
    // "S100" in the second box looks for S100 and not for everything up to it.
    if (!from.isEmpty() && !to.isEmpty()) {
        where += QStringLiteral(" and p.BRBLH0 between :blh1 and :blh2");
        binds << qMakePair(QStringLiteral("blh1"), QVariant(from)) << qMakePair(QStringLiteral("blh2"), QVariant(to));
    } else if (!from.isEmpty() || !to.isEmpty()) {
        where += QStringLiteral(" and p.BRBLH0 = :blh1");
        binds << qMakePair(QStringLiteral("blh1"), QVariant(from.isEmpty() ? to : from));
    }
    // 1 follows the import fee class from the settings, 2 is the fixed class 1, and 0 adds no
    // condition, so patients of other classes show up only under 全部.
    if (f.fee == 1) {
        where += QStringLiteral(" and p.FBBH00 = cast(:fb as integer)");
        binds << qMakePair(QStringLiteral("fb"), QVariant(FeeClass));
    } else if (f.fee == 2) {
        where += QStringLiteral(" and p.FBBH00 = 1");
    }
    // Dates entered the wrong way round are swapped by qMin and qMax. They are bound as text,
    // 2024-03-05 as "20240305", a form that sorts in date order; both end days are included.
    if (f.byDate) {
        where += QStringLiteral(" and p.JKRQ00 between :d1 and :d2");
        binds << qMakePair(QStringLiteral("d1"), QVariant(qMin(f.first, f.last).toString(QStringLiteral("yyyyMMdd"))))
              << qMakePair(QStringLiteral("d2"), QVariant(qMax(f.first, f.last).toString(QStringLiteral("yyyyMMdd"))));
    }
    return where;
}

// Passes all the ids in one call and takes the returned rows as patients whose class was left
// alone. Those are only reported; the change for the others is committed, and the result is still
// true so that the caller reloads the list.
bool TStudentImport::ChangeFeeClass(const QStringList& ids, bool toPublic) {
    Refused.clear();
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select BRID00, BRBLH0, FBBH00 from SP_BM_BRXXB0_STUDENTFB(cast(:ids as numeric[]), :pub,"
                                " cast(:fb as integer), :yb)"));
        q.Bind(QStringLiteral("ids"), RegistrationArray(ids));
        q.Bind(QStringLiteral("pub"), toPublic);
        q.Bind(QStringLiteral("fb"), FeeClass);
        q.Bind(QStringLiteral("yb"), InsuranceClass);
        q.Open();
        for (; !q.Eof(); q.Next())
            Refused << QStringLiteral("%1 费别%2").arg(q.Field(1).AsString(), q.Field(2).AsString());
        q.Close();
        // The returned rows have been read by now, and the message about them waits until the
        // transaction has ended.
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDetailMessage(Caption, QStringLiteral("更新出错"), e.message());
        return false;
    }
    if (!Refused.isEmpty())
        ShowDetailMessage(Caption, QStringLiteral("以下%1个病人不是公费或自费病人,费别未修改:").arg(Refused.size()), Refused.join(u'\n'));
    return true;
}

// ---- the window ---------------------------------------------------------------------------------

TfrmMZYS_RYXXDRGL::TfrmMZYS_RYXXDRGL(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZYS_RYXXDRGL"));
    setWindowTitle(rules_.Caption);
    OpenAtNormalSize();
    // Closing the window deletes it together with rules_ and the open workbook, so a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // 人员信息源
    auto* source = new QWidget(PageControl1);
    auto* kind = new QGroupBox(QStringLiteral("导入人员性质"), source);
    rbBKS = importRadio(kind, "rbBKS", QStringLiteral("本科生"));
    rbYJS = importRadio(kind, "rbYJS", QStringLiteral("研究生"));
    // Has to agree with Postgraduate, which starts false: no signal is connected yet, so this
    // check doesn't reach rules_.
    rbBKS->setChecked(true);
    auto* kl = new QHBoxLayout(kind);
    kl->addWidget(rbBKS);
    kl->addWidget(rbYJS);
    pnlDRFB = new QLabel(source);
    pnlDRFB->setObjectName(QStringLiteral("pnlDRFB"));
    pnlDRFB->setFrameShape(QFrame::Panel);
    pnlDRFB->setFrameShadow(QFrame::Sunken);
    btnOpen = DictionaryButton(source, "btnOpen", QStringLiteral("打开文件"));
    btnDisconnect = DictionaryButton(source, "btnDisconnect", QStringLiteral("断开数据源"));
    btnRefreshSheet = DictionaryButton(source, "btnRefreshSheet", QStringLiteral("刷 新"));
    btnImport = DictionaryButton(source, "btnImport", QStringLiteral("导入数据"));
    btnDisconnect->setEnabled(false);
    ProgressBar1 = new QProgressBar(source);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    gridSheet = new QTableWidget(source);
    gridSheet->setObjectName(QStringLiteral("gridSheet"));
    gridSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* top = new QHBoxLayout;
    top->addWidget(kind);
    top->addWidget(pnlDRFB, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnOpen, btnDisconnect, btnRefreshSheet, btnImport}) buttons->addWidget(b);
    buttons->addWidget(ProgressBar1, 1);
    auto* sv = new QVBoxLayout(source);
    sv->addLayout(top);
    sv->addLayout(buttons);
    sv->addWidget(gridSheet, 1);
    PageControl1->addTab(source, QStringLiteral("人员信息源"));

    // 病人信息表
    auto* patients = new QWidget(PageControl1);
    edBLH1 = new QLineEdit(patients);
    edBLH1->setObjectName(QStringLiteral("edBLH1"));
    edBLH2 = new QLineEdit(patients);
    edBLH2->setObjectName(QStringLiteral("edBLH2"));
    auto* fee = new QGroupBox(QStringLiteral("费  别"), patients);
    rbAll = importRadio(fee, "rbAll", QStringLiteral("全部"));
    rbPublic = importRadio(fee, "rbPublic", QStringLiteral("公费"));
    rbSelf = importRadio(fee, "rbSelf", QStringLiteral("自费"));
    // Checked before the toggled signals are connected further down, so building the window
    // doesn't start a query.
    rbAll->setChecked(true);
    auto* fl = new QHBoxLayout(fee);
    for (QRadioButton* r : {rbAll, rbPublic, rbSelf}) fl->addWidget(r);
    cbCZRQ = new QCheckBox(QStringLiteral("操作日期"), patients);
    cbCZRQ->setObjectName(QStringLiteral("cbCZRQ"));
    // With both dates starting at today, the first query lists only patients with today's
    // operation date until the operator widens it.
    cbCZRQ->setChecked(true);
    dtFrom = new QDateEdit(QDate::currentDate(), patients);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    dtTo = new QDateEdit(QDate::currentDate(), patients);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    for (QDateEdit* d : {dtFrom, dtTo}) d->setDisplayFormat(QStringLiteral("yyyy-MM-dd")), d->setCalendarPopup(true);
    btnQuery = DictionaryButton(patients, "btnQuery", QStringLiteral("查 询"));
    btnChange = DictionaryButton(patients, "btnChange", QStringLiteral("修改费别"));
    auto* conditions = new QHBoxLayout;
    conditions->addWidget(new QLabel(QStringLiteral("病历号"), patients));
    conditions->addWidget(edBLH1);
    conditions->addWidget(new QLabel(QStringLiteral("~"), patients));
    conditions->addWidget(edBLH2);
    conditions->addWidget(fee);
    conditions->addWidget(cbCZRQ);
    conditions->addWidget(dtFrom);
    conditions->addWidget(dtTo);
    conditions->addWidget(btnQuery);
    conditions->addWidget(btnChange);
    conditions->addStretch();
    qryPatients = new TGridQuery(this);
    qryPatients->SetIncremental(200, {QStringLiteral("BRID00")});
    gridPatients = new TDBGridEh(patients);
    gridPatients->setObjectName(QStringLiteral("gridPatients"));
    gridPatients->AddColumn(QStringLiteral("BRID00"), QStringLiteral("病人ID"), 80);
    gridPatients->AddColumn(QStringLiteral("BRBLH0"), QStringLiteral("病历号"), 110);
    gridPatients->AddColumn(QStringLiteral("BRXM00"), QStringLiteral("姓名"), 80);
    gridPatients->AddColumn(QStringLiteral("BRXB00"), QStringLiteral("性别"), 40);
    gridPatients->AddColumn(QStringLiteral("BRCSRQ"), QStringLiteral("出生日期"), 80);
    gridPatients->AddColumn(QStringLiteral("FBBH00"), QStringLiteral("费别"), 40);
    gridPatients->AddColumn(QStringLiteral("FBMC00"), QStringLiteral("费别名称"), 80);
    gridPatients->AddColumn(QStringLiteral("CZRQ00"), QStringLiteral("操作日期"), 80);
    gridPatients->SetDataSet(qryPatients);
    // the list's footer row, column for column under it
    gridFooter = new QTableWidget(1, gridPatients->ColumnCount(), patients);
    gridFooter->setObjectName(QStringLiteral("gridFooter"));
    gridFooter->horizontalHeader()->hide();
    // The empty label replaces the row number that the table would otherwise show beside the
    // total.
    gridFooter->setVerticalHeaderLabels({QString()});
    gridFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridFooter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridFooter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridFooter->setFocusPolicy(Qt::NoFocus);
    // Just one row and the frame above and below it: a row of 30 with a frame of 1 gives 32.
    gridFooter->setFixedHeight(gridFooter->verticalHeader()->defaultSectionSize() + 2 * gridFooter->frameWidth());
    gridFooter->setItem(0, 0, new QTableWidgetItem(QStringLiteral("总计：")));
    // Query writes the count into this cell through item(0, 1), which is null for a cell that was
    // never given an item, so it is created here even though it is empty.
    gridFooter->setItem(0, 1, new QTableWidgetItem(QString()));
    // Copies the list's column widths, row header and scroll position to the footer, so the total
    // stays under its column. The footer's own scroll bars are hidden and moved only from here.
    const auto syncFooter = [this] {
        for (int i = 0; i < gridPatients->ColumnCount(); ++i) gridFooter->setColumnWidth(i, gridPatients->columnWidth(i));
        gridFooter->verticalHeader()->setVisible(gridPatients->verticalHeader()->isVisible());
        gridFooter->verticalHeader()->setFixedWidth(gridPatients->verticalHeader()->width());
        // The range must come before the value, because a scroll bar clamps its value to the range
        // it has at that moment.
        gridFooter->horizontalScrollBar()->setRange(gridPatients->horizontalScrollBar()->minimum(),
                                                    gridPatients->horizontalScrollBar()->maximum());
        gridFooter->horizontalScrollBar()->setValue(gridPatients->horizontalScrollBar()->value());
    };
    // Once by hand for the starting widths; after that the three signals below repeat it when a
    // column, the row header or the scroll position changes.
    syncFooter();
    connect(gridPatients->horizontalHeader(), &QHeaderView::sectionResized, this, syncFooter);
    connect(gridPatients->verticalHeader(), &QHeaderView::geometriesChanged, this, syncFooter);
    connect(gridPatients->horizontalScrollBar(), &QScrollBar::valueChanged, this, syncFooter);
    // the movable panel of 修改费别
    pnlChange = new QGroupBox(QStringLiteral("修改费别"), patients);
    pnlChange->setObjectName(QStringLiteral("pnlChange"));
    rbToPublic = importRadio(pnlChange, "rbToPublic", QStringLiteral("公费"));
    rbToSelf = importRadio(pnlChange, "rbToSelf", QStringLiteral("自费"));
    rbToPublic->setChecked(true);
    btnChangeOK = DictionaryButton(pnlChange, "btnChangeOK", QStringLiteral("确定"));
    btnChangeCancel = DictionaryButton(pnlChange, "btnChangeCancel", QStringLiteral("取消"));
    auto* pl = new QHBoxLayout(pnlChange);
    for (QWidget* w : std::initializer_list<QWidget*>{rbToPublic, rbToSelf, btnChangeOK, btnChangeCancel}) pl->addWidget(w);
    // The panel is in no layout, so it must take its size and place by itself. That is also what
    // lets it float over the list and be dragged.
    pnlChange->adjustSize();
    pnlChange->move(300, 80);
    pnlChange->hide();
    // The filter receives events sent to the panel itself, so clicks on its radio buttons and push
    // buttons still work as usual.
    pnlChange->installEventFilter(this);
    auto* pv = new QVBoxLayout(patients);
    pv->addLayout(conditions);
    pv->addWidget(gridPatients, 1);
    pv->addWidget(gridFooter);
    PageControl1->addTab(patients, QStringLiteral("病人信息表"));

    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);
    resize(820, 540);

    // The button state and the label below depend on these values, so they are read first. The
    // window reads them only here; changed settings show when it is opened again.
    rules_.ReadSettings();
    btnImport->setEnabled(rules_.CanImport());
    pnlDRFB->setText(rules_.PanelText());
    // One connection covers both kinds: the two buttons exclude each other, so choosing 本科生
    // switches this one off and sends false.
    connect(rbYJS, &QRadioButton::toggled, this, [this](bool on) {
        rules_.Postgraduate = on;
        pnlDRFB->setText(rules_.PanelText());
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        const QString path = AskFileName(this, false, QStringLiteral("打开文件"), QStringLiteral("*.xls (*.xls)"));
        if (!path.trimmed().isEmpty()) OpenFile(path);
    });
    connect(btnDisconnect, &QPushButton::clicked, this, [this] {
        rules_.Disconnect();
        ShowSheet();
        btnDisconnect->setEnabled(false);
    });
    connect(btnRefreshSheet, &QPushButton::clicked, this, [this] {
        // After a failed read Sheet is empty, and showing it anyway clears the grid, so what is
        // seen is always what Import would send.
        if (rules_.Connected) rules_.ReadSheet();
        ShowSheet();
    });
    connect(btnImport, &QPushButton::clicked, this, &TfrmMZYS_RYXXDRGL::ImportData);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZYS_RYXXDRGL::Query);
    // A change of choice sends toggled twice, once for the button going off and once for the one
    // going on; the test keeps it to one query.
    for (QRadioButton* r : {rbAll, rbPublic, rbSelf})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) Query();
        });
    connect(btnChange, &QPushButton::clicked, this, [this] {
        pnlChange->show();
        pnlChange->raise();
    });
    connect(btnChangeCancel, &QPushButton::clicked, pnlChange, &QWidget::hide);
    connect(btnChangeOK, &QPushButton::clicked, this, &TfrmMZYS_RYXXDRGL::ConfirmChange);
}

// The result isn't needed, as Connected and Sheet carry the outcome. A workbook lacking the sheet
// leaves an empty grid with 断开数据源 enabled.
void TfrmMZYS_RYXXDRGL::OpenFile(const QString& path) {
    rules_.OpenWorkbook(path);
    btnDisconnect->setEnabled(rules_.Connected);
    ShowSheet();
}

void TfrmMZYS_RYXXDRGL::ShowSheet() {
    const TWorkbookSheet& s = rules_.Sheet;
    gridSheet->clear();
    // Both counts must be set before the labels and cells, since the table ignores labels and
    // items beyond its size. The cells belong to the table, and clear() above has deleted those of
    // the previous sheet.
    gridSheet->setColumnCount(static_cast<int>(s.columns.size()));
    gridSheet->setRowCount(static_cast<int>(s.rows.size()));
    gridSheet->setHorizontalHeaderLabels(s.columns);
    for (int r = 0; r < s.rows.size(); ++r)
        for (int c = 0; c < s.rows[r].size(); ++c) gridSheet->setItem(r, c, new QTableWidgetItem(s.rows[r][c]));
    // the columns spread evenly over the grid's width
    gridSheet->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void TfrmMZYS_RYXXDRGL::ImportData() {
    if (!rules_.Connected) return ShowWarningBox(QStringLiteral("请选择导入的EXCEL数据源"));
    // Differs from the check before it: a workbook can be open while its sheet failed to load or
    // holds only headings. It also keeps the range below from being 0 to 0, which a progress bar
    // shows as a busy animation.
    if (rules_.Sheet.rows.isEmpty()) return ShowWarningBox(QStringLiteral("无数据源可进行操作"));
    if (!AskYesNo(QStringLiteral("是否要将以下“") + rules_.Kind() + QStringLiteral("”数据导入病人信息表中？"), QStringLiteral("提示"))) return;
    ProgressBar1->setRange(0, static_cast<int>(rules_.Sheet.rows.size()));
    ProgressBar1->setValue(0);
    rules_.Import();
    ProgressBar1->setValue(0);
}

void TfrmMZYS_RYXXDRGL::Query() {
    TStudentImport::Filter f;
    f.from = edBLH1->text();
    f.to = edBLH2->text();
    f.fee = rbPublic->isChecked() ? 1 : rbSelf->isChecked() ? 2 : 0;
    f.byDate = cbCZRQ->isChecked();
    f.first = dtFrom->date();
    f.last = dtTo->date();
    DbBinds binds;
    // One text and one set of values serve both statements below, so the total is counted under
    // the same conditions as the list.
    const QString where = rules_.ListWhere(f, binds);
    try {
        qryPatients->Close();
        qryPatients->SetConnection(&dm().DBHis);
        qryPatients->SetSql(QStringLiteral("select p.BRID00, p.BRBLH0, p.BRXM00, p.BRXB00, p.BRCSRQ, p.FBBH00, trim(f.FBMC00) as FBMC00,"
                                           " p.JKRQ00 as CZRQ00, y.YBMC00 from BM_BRXXB0 p"
                                           " left join BM_BRFBB0 f on f.FBBH00 = p.FBBH00"
                                           " left join IC_YBBRLB y on y.FBBH00 = p.FBBH00 and y.YBLB00 = p.YBLB00") +
                            where);
        qryPatients->SetParams(binds);
        qryPatients->Open();
        // Counted by the database over the patient table alone, so neither the joins of the list
        // nor the number of rows loaded into the grid so far affects the total.
        const QString count = importFirstValue(QStringLiteral("select count(*) from BM_BRXXB0 p") + where, binds);
        gridFooter->item(0, 1)->setText(count);
        RollBackQuietly();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
    }
}

void TfrmMZYS_RYXXDRGL::ConfirmChange() {
    // Without a query, or with an empty result, the click does nothing and asks nothing.
    if (!qryPatients->Active() || qryPatients->IsEmpty()) return;
    if (!AskYesNo(QStringLiteral("是否将所查记录进行修改”费别？“"), QStringLiteral("提示"))) return;
    QStringList ids;
    try {
        // The list loads in steps, so the remaining rows are fetched first; otherwise only
        // patients already loaded would be changed. The ids come from the last query, even if the
        // filter boxes were edited since.
        qryPatients->FetchAll();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    const int k = qryPatients->FieldIndex(QStringLiteral("BRID00"));
    for (int r = 0; r < qryPatients->RecordCount(); ++r) ids << qryPatients->Field(r, k).AsString();
    // Reloads with the filter as it stands now, so changed patients can drop out: with 公费 chosen,
    // those just moved to 自费 are gone from the list. After a failure the list stays as it was.
    if (rules_.ChangeFeeClass(ids, rbToPublic->isChecked())) Query();
}

bool TfrmMZYS_RYXXDRGL::eventFilter(QObject* watched, QEvent* event) {
    // the 修改费别 panel moves by any point of it
    if (watched == pnlChange) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Kept in the panel's own coordinates, as the point of the panel that the pointer
            // should stay on.
            dragFrom_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            // Adds how far the pointer has left the grabbed point. Pressed at (10, 5) and now at
            // (25, 9), a panel at (300, 80) moves to (315, 84), which puts the pointer back on
            // (10, 5).
            pnlChange->move(pnlChange->pos() + static_cast<QMouseEvent*>(event)->position().toPoint() - dragFrom_);
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// The factory ignores the request and passes no MDI area, so each call builds a fresh window with
// the default arguments.
KAVREL_REGISTER_WINDOW(TfrmMZYS_RYXXDRGL, [](const TWindowRequest&) -> QWidget* { return new TfrmMZYS_RYXXDRGL; });
