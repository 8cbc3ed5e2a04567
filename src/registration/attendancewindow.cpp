/*
 * Shows one of three lists at a time: the day's number tables, the attendance records or their
 * statistics, each with its own grid and query. The radio buttons call SetView, which brings up
 * the page and empties it; LoadView then fills it through TAttendance from the dates and names
 * typed. After each change updateButtons works out from the view and the rows which actions are
 * open, and the actions test their button again before they run. Stop, confirm and delete write to
 * the database and load the list anew.
 */
#include "registration/attendancewindow.h"

#include "foundation/appclock.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "printing/printgrid.h"
#include "registration/numbertable.h"
#include "printing/gridreport.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
// Titles are read as UTF-8 and field names as Latin-1, so a field name has to stay plain ASCII.
struct Column {
    const char *field, *title;
};

// The width of 80 is a starting value; LoadView fits the columns once rows are there. The parent
// owns the grid.
TDBGridEh* makeGrid(QWidget* parent, const char* name, TGridQuery* rows, std::initializer_list<Column> columns) {
    auto* g = Named(new TDBGridEh(parent), name);
    for (const Column& c : columns) g->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), 80);
    g->SetDataSet(rows);
    return g;
}

// Number tables: red when stopped, blue with add-on numbers, green for both; records red when not attended.
class StopColours : public QStyledItemDelegate {
public:
    // With tables false the add-on test is skipped, so a record can turn red but never blue or
    // green.
    StopColours(TDBGridEh* grid, TGridQuery* rows, bool tables) : QStyledItemDelegate(grid), grid_(grid), rows_(rows), tables_(tables) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The row on the screen is translated to the record number first, since DisplayText is
        // asked by record.
        const int r = grid_->VisibleRecord(index.row());
        // Any text but "0" counts as stopped. For a number table, TZBZ00 "1" with SFZJGH "0" gives
        // red, "0" with "1" blue, "1" with "1" green; "0" with "0" leaves the colour invalid and
        // the palette as it was.
        const bool stopped = rows_->DisplayText(r, QStringLiteral("TZBZ00")) != QLatin1String("0");
        const bool addOn = tables_ && rows_->DisplayText(r, QStringLiteral("SFZJGH")) != QLatin1String("0");
        QColor c;
        if (stopped && addOn) c = QColor(0, 180, 0);
        else if (addOn) c = QColor(0, 0, 255);
        else if (stopped) c = QColor(255, 0, 0);
        if (c.isValid()) option->palette.setColor(QPalette::Text, c);
    }

private:
    TDBGridEh* grid_;
    TGridQuery* rows_;
    bool tables_;
};

// Month and day are padded to two digits, giving the eight-character day that TAttendance binds.
// The dotted form below is for printed text.
QString day(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyyMMdd")); }
QString dotted(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyy.MM.dd")); }
}  // namespace

TfrmMZSF_YSTZQR::TfrmMZSF_YSTZQR(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_YSTZQR"));
    setWindowTitle(QStringLiteral("门诊医师停诊确认"));
    auto* kinds = new QGroupBox(QStringLiteral("选择类别"), this);
    auto* kl = new QHBoxLayout(kinds);
    rbHBXXQR = Named(new QRadioButton(QStringLiteral("号表信息确认"), kinds), "rbHBXXQR");
    rbCZXXCX = Named(new QRadioButton(QStringLiteral("出诊信息查询"), kinds), "rbCZXXCX");
    rbCZXXTJ = Named(new QRadioButton(QStringLiteral("出诊信息统计"), kinds), "rbCZXXTJ");
    for (QRadioButton* r : {rbHBXXQR, rbCZXXCX, rbCZXXTJ}) kl->addWidget(r);
    dtpKSRQ00 = Named(new QDateEdit(this), "dtpKSRQ00");
    dtpJSRQ00 = Named(new QDateEdit(this), "dtpJSRQ00");
    // Both dates start on the same day, so a first query of records or statistics covers that day
    // alone.
    for (QDateEdit* d : {dtpKSRQ00, dtpJSRQ00}) {
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        d->setCalendarPopup(true);
        d->setDate(AppClock::now().date());
    }
    lblTo = new QLabel(QStringLiteral("至"), this);
    edKSMC = Named(new QLineEdit(this), "edKSMC");
    edYSXM = Named(new QLineEdit(this), "edYSXM");
    btnQuery = MaintenanceButton(this, "btnQuery", QStringLiteral("查询"));
    lblList = Named(new QLabel(this), "lblList");

    qryYSGHHB = new TGridQuery(this);
    qryYSCZXX = new TGridQuery(this);
    qryTJ = new TGridQuery(this);
    grids = new QStackedWidget(this);
    dbgYSGHHB = makeGrid(grids, "dbgYSGHHB", qryYSGHHB,
                         {{"GHKSMC", "门诊科室"}, {"GHLBMC", "挂号类别"}, {"GHZKMC", "专科名称"}, {"YSXM00", "医生"},
                          {"CKMC00", "窗口名称"}, {"GHMZSJ", "日期"}, {"GHQSSJ", "起始时间"}, {"GHJSSJ", "截止时间"},
                          {"GHXHS0", "限号"}, {"GHYGHS", "已挂"}, {"YYXHS0", "预约号"}, {"GHYYHS", "已预约"}});
    dbgYSCZXX = makeGrid(grids, "dbgYSCZXX", qryYSCZXX,
                         {{"GHKSMC", "门诊科室"}, {"GHZKMC", "专科名称"}, {"GHYSMC", "医生"}, {"GHLBMC", "挂号类别"},
                          {"GHMZSJ", "日期"}, {"GHQSSJ", "起始时间"}, {"GHJSSJ", "截止时间"}});
    dbgTJ = makeGrid(grids, "dbgTJ", qryTJ,
                     {{"GHKSMC", "科室名称"}, {"GHYSMC", "医生名称"}, {"YCZ000", "应出诊"}, {"CZL000", "出诊率"}, {"TZL000", "停诊率"}});
    // A view does not take ownership of its delegate; the grid passed to the constructor is the
    // delegate's parent and deletes it.
    dbgYSGHHB->setItemDelegate(new StopColours(dbgYSGHHB, qryYSGHHB, true));
    dbgYSCZXX->setItemDelegate(new StopColours(dbgYSCZXX, qryYSCZXX, false));
    // The order of adding gives the page indexes 0, 1 and 2, which must match the View values:
    // CurrentView casts the index straight to the enum.
    for (TDBGridEh* g : {dbgYSGHHB, dbgYSCZXX, dbgTJ}) grids->addWidget(g);

    btnStop = MaintenanceButton(this, "btnStop", QStringLiteral("停诊(&T)"));
    btnConfirm = MaintenanceButton(this, "btnConfirm", QStringLiteral("确认(&Q)"));
    btnPrint = MaintenanceButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnExport = MaintenanceButton(this, "btnExport", QStringLiteral("导出(&D)"));
    btnDelete = MaintenanceButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));

    auto* top = new QHBoxLayout;
    top->addWidget(kinds);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("日期"), this));
    filters->addWidget(dtpKSRQ00);
    filters->addWidget(lblTo);
    filters->addWidget(dtpJSRQ00);
    filters->addWidget(new QLabel(QStringLiteral("门诊科室"), this));
    filters->addWidget(edKSMC);
    filters->addWidget(new QLabel(QStringLiteral("医生"), this));
    filters->addWidget(edYSXM);
    filters->addWidget(btnQuery);
    filters->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnStop, btnConfirm, btnPrint, btnExport, btnDelete, btnExit}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(filters);
    v->addWidget(lblList);
    v->addWidget(grids, 1);
    v->addLayout(buttons);

    // The picked id is dropped because TAttendance filters by name. A cancelled pick leaves the
    // text alone.
    InstallPickerKeys(edKSMC, true, [this] {
        QString id, name;
        if (PickRegistrationDepartment(this, id, name)) edKSMC->setText(name);
    });
    InstallPickerKeys(edYSXM, true, [this] {
        QString id, name;
        if (PickDoctor(this, {}, id, name)) edYSXM->setText(name);
    });
    // toggled also fires for the button that goes off, so a switch raises two signals; the test on
    // "on" lets SetView run once, for the new view.
    connect(rbHBXXQR, &QRadioButton::toggled, this, [this](bool on) { if (on) SetView(Confirmation); });
    connect(rbCZXXCX, &QRadioButton::toggled, this, [this](bool on) { if (on) SetView(Records); });
    connect(rbCZXXTJ, &QRadioButton::toggled, this, [this](bool on) { if (on) SetView(Statistics); });
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_YSTZQR::LoadView);
    connect(btnStop, &QPushButton::clicked, this, &TfrmMZSF_YSTZQR::stop);
    connect(btnConfirm, &QPushButton::clicked, this, &TfrmMZSF_YSTZQR::confirm);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMZSF_YSTZQR::remove);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmMZSF_YSTZQR::print);
    connect(btnExport, &QPushButton::clicked, this, &TfrmMZSF_YSTZQR::exportList);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // The caption of btnStop depends on the current row, so moving through a grid has to refresh
    // the buttons too.
    for (TDBGridEh* g : {dbgYSGHHB, dbgYSCZXX, dbgTJ})
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmMZSF_YSTZQR::updateButtons);
    setKeyPreview(true);
    // Kept last: checking the button fires toggled and so runs SetView, which uses the grids,
    // queries, labels and buttons made above. Before the connections it would not set up the first
    // view.
    rbHBXXQR->setChecked(true);
}

TfrmMZSF_YSTZQR::View TfrmMZSF_YSTZQR::CurrentView() const { return static_cast<View>(grids->currentIndex()); }
// The cast holds as long as nothing but a TDBGridEh is added to the stack.
TDBGridEh* TfrmMZSF_YSTZQR::grid() const { return static_cast<TDBGridEh*>(grids->currentWidget()); }
// Follows the visible page, so grid() and rows() belong together at any time. The default branch
// stands for Statistics.
TGridQuery* TfrmMZSF_YSTZQR::rows() const {
    switch (CurrentView()) {
        case Confirmation: return qryYSGHHB;
        case Records: return qryYSCZXX;
        default: return qryTJ;
    }
}
// Reads from the current row of the visible list, so it needs loaded rows; callers ask after
// testing for them or for an enabled button.
QString TfrmMZSF_YSTZQR::current(const char* field) const { return rows()->DisplayText(grid()->Row(), QLatin1String(field)); }

// The list titles are indexed by View, so a new view needs its title at the same position. The
// page is switched first because rows() and updateButtons go by the visible page.
void TfrmMZSF_YSTZQR::SetView(View v) {
    static const char* const lists[] = {"挂号号表信息列表:", "出诊信息表:", "出诊统计表:"};
    grids->setCurrentIndex(v);
    btnQuery->setText(v == Statistics ? QStringLiteral("统计") : QStringLiteral("查询"));
    lblList->setText(QString::fromUtf8(lists[v]));
    // Confirmation works on a single day, the start date; the end date is hidden but keeps its
    // value for the other two views.
    dtpJSRQ00->setVisible(v != Confirmation);
    lblTo->setVisible(v != Confirmation);
    // The view comes up empty until it is queried, so it never shows rows loaded under earlier
    // dates or names. The signal is raised by hand to let the grid follow the closed query.
    rows()->Close();
    rows()->DataChanged();
    updateButtons();
}

void TfrmMZSF_YSTZQR::LoadView() {
    try {
        switch (CurrentView()) {
            case Confirmation: TAttendance::LoadConfirmation(*qryYSGHHB, day(dtpKSRQ00), edKSMC->text(), edYSXM->text()); break;
            case Records: TAttendance::LoadRecords(*qryYSCZXX, day(dtpKSRQ00), day(dtpJSRQ00), edKSMC->text(), edYSXM->text()); break;
            case Statistics: TAttendance::LoadStatistics(*qryTJ, day(dtpKSRQ00), day(dtpJSRQ00), edKSMC->text(), edYSXM->text()); break;
        }
    } catch (const EDatabaseError& err) {
        // Returns before the test for an empty list, so a failed query is not also reported as
        // nothing found.
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查询出诊信息出现错误！"), err.message());
        updateButtons();
        return;
    }
    if (rows()->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的信息!"), IconInformation);
        // Puts the clerk back on the first criterion to change it.
        dtpKSRQ00->setFocus();
    } else {
        FitListColumns(grid());
        // Makes the first row current, so that updateButtons below has a row from which to take
        // the stop caption.
        grid()->SetCurrentCell(0, 0);
        grid()->setFocus();
    }
    updateButtons();
}

// Printing is open in each view that has rows, stopping in Confirmation and Records, exporting in
// Records and Statistics, confirming in Confirmation and deleting in Records. Since the actions
// test isEnabled, these lines are also their precondition.
void TfrmMZSF_YSTZQR::updateButtons() {
    const bool has = rows()->Active() && !rows()->IsEmpty();
    const View v = CurrentView();
    btnStop->setEnabled(has && v != Statistics);
    btnConfirm->setEnabled(has && v == Confirmation);
    btnPrint->setEnabled(has);
    btnExport->setEnabled(has && v != Confirmation);
    btnDelete->setEnabled(has && v == Records);
    // The caption follows the row's present state. The statistics carry no TZBZ00, hence the test
    // on the view.
    if (has && v != Statistics) btnStop->setText(TNumberTables::StopCaption(current("TZBZ00")));
}

// LoadView goes to the first row, so the old position is set again afterwards. If row 2 of 5 was
// deleted, the cursor lands on the record that moved up; if it was row 4, the test 4 < 4 fails and
// the first row stays current.
void TfrmMZSF_YSTZQR::reloadAt(int row) {
    LoadView();
    if (row >= 0 && row < rows()->RecordCount()) grid()->SetCurrentCell(row, 0);
    updateButtons();
}

void TfrmMZSF_YSTZQR::stop() {
    if (!btnStop->isEnabled()) return;
    // Row, id and next state are taken before the write, as the reload replaces the rows they come
    // from.
    const int row = grid()->Row();
    const qint64 id = current("GHHBID").toLongLong();
    const QString next = TNumberTables::StopNext(current("TZBZ00"));
    // Both lists carry GHHBID, but the target differs: before confirmation the number table is
    // changed, whose TZBZ00 ConfirmDay later copies, and afterwards the attendance record.
    const bool ok = CurrentView() == Confirmation ? TNumberTables::SetState(id, next) : TAttendance::SetRecordStop(id, next);
    if (ok) reloadAt(row);
}

void TfrmMZSF_YSTZQR::confirm() {
    if (!btnConfirm->isEnabled()) return;
    if (!AskYesNo(QStringLiteral("该天的号表停诊记录是否已审核,确定停诊确认?"), QStringLiteral("提示"))) return;
    // The whole day is confirmed, even if the list was narrowed to a department or doctor. The
    // reload no longer finds the confirmed tables; after a failure the list stays as it was, since
    // ConfirmDay has already shown the error.
    if (TAttendance::ConfirmDay(day(dtpKSRQ00))) LoadView();
}

void TfrmMZSF_YSTZQR::remove() {
    if (!btnDelete->isEnabled()) return;
    const int row = grid()->Row();
    // DeleteRecord decides by the listed TZBZ00 and asks the question itself. When it refuses, is
    // declined or fails, the list is not loaded again.
    if (TAttendance::DeleteRecord(current("GHHBID").toLongLong(), current("TZBZ00"))) reloadAt(row);
}

void TfrmMZSF_YSTZQR::print() {
    if (!btnPrint->isEnabled()) return;
    const QString range = QStringLiteral("日期:") + dotted(dtpKSRQ00) + QStringLiteral(" - ") + dotted(dtpJSRQ00);
    switch (CurrentView()) {
        // The hidden end date may hold another day, so this view prints the start date alone
        // instead of the range.
        case Confirmation: PrintMaintenanceList(grid(), windowTitle(), TListPrintOptions::Period(QStringLiteral("日期:") + dotted(dtpKSRQ00))); break;
        case Records: PrintMaintenanceList(grid(), QStringLiteral("出诊信息查询"), TListPrintOptions::Period(range)); break;
        case Statistics: PrintMaintenanceList(grid(), QStringLiteral("出诊信息统计"), TListPrintOptions::Period(range)); break;
    }
}

void TfrmMZSF_YSTZQR::exportList() {
    if (!btnExport->isEnabled()) return;
    // Two titles are enough, because updateButtons keeps btnExport disabled in the Confirmation
    // view.
    const bool stats = CurrentView() == Statistics;
    const QString footer = QStringLiteral("审核人:_________    制表人: ") + LoginSession.OperatorName + QStringLiteral("   制表时间:") +
                           AppClock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    PrintGrid(grid(), stats ? QStringLiteral("门诊医师出诊信息统计") : QStringLiteral("门诊医师出诊信息查询"),
              (stats ? QStringLiteral("统计日期:") : QStringLiteral("查询日期:")) + dotted(dtpKSRQ00) + QStringLiteral("至") +
                  dotted(dtpJSRQ00),
              QString(), footer);
}

void TfrmMZSF_YSTZQR::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base class goes first. The key is a reference, so ListWindowEnter gets whatever the base
    // handler left in it.
    TfrmRootModel::FormKeyDown(sender, key, shift);
    ListWindowEnter(this, dbgYSGHHB, dtpKSRQ00, sender, key);
}

// The request is not used: the window opens the same way however it is called, with its default
// null area.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YSTZQR, [](const TWindowRequest&) { return new TfrmMZSF_YSTZQR; });
