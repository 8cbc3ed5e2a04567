/*
 * Shows the schedules in a list window with weekday tabs and edits one at a time in a modal
 * dialog. The list turns its fields and tab into a filter, loads through TSchedules and reloads
 * after each successful change, returning to the same row where it can. The dialog needs SetMode
 * before it can save, since that sets the operation code and fills the combo lists; for an
 * existing schedule FillFrom then copies the row. Saving gathers the controls into an entry, and a
 * refusal comes back as the name of the control to focus. Button states and captions follow the
 * current row through rowChanged.
 */
#include "registration/schedulewindows.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "registration/numbertablewindows.h"
#include "printing/gridreport.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Stopped schedules in red.
class StoppedScheduleRows : public QStyledItemDelegate {
public:
    StoppedScheduleRows(TDBGridEh* grid, TGridQuery* rows) : QStyledItemDelegate(grid), grid_(grid), rows_(rows) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // Called first because it fills in the palette that is changed below.
        QStyledItemDelegate::initStyleOption(option, index);
        // The view's row is mapped to its record by VisibleRecord before the field is read.
        if (rows_->DisplayText(grid_->VisibleRecord(index.row()), QStringLiteral("TZBZMC")) == QStringLiteral("停诊"))
            option->palette.setColor(QPalette::Text, Qt::red);
    }

private:
    TDBGridEh* grid_;
    TGridQuery* rows_;
};

// Monday comes first here but Sunday comes first in WeekdayNames, so a tab's index is not its
// weekday number. The caption is what counts: "星期日 " is tab 7 but weekday 1, and "所有 " gives 0.
const char* const kTabs[] = {"所有 ", "星期一 ", "星期二 ", "星期三 ", "星期四 ", "星期五 ", "星期六 ", "星期日 "};
}  // namespace

// ---- edit dialog ----

TfrmMZSF_YSPBB0_Edit00::TfrmMZSF_YSPBB0_Edit00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_YSPBB0_Edit00"));
    setWindowTitle(QStringLiteral("门诊医师排班管理"));
    edKSMCID = Named(new QLineEdit(this), "edKSMCID");
    edYGBH00 = Named(new QLineEdit(this), "edYGBH00");
    edYSZKBH = Named(new QLineEdit(this), "edYSZKBH");
    // These hidden edits hold the numbers behind the visible names. The save uses the numbers, so
    // name and number have to change together.
    for (QLineEdit* e : {edKSMCID, edYGBH00, edYSZKBH}) e->hide();
    edKSMC00 = Named(new QLineEdit(this), "edKSMC00");
    edYSXM00 = Named(new QLineEdit(this), "edYSXM00");
    edYSZKMC = Named(new QLineEdit(this), "edYSZKMC");
    cbYSMZLB = Named(new QComboBox(this), "cbYSMZLB");
    cbYSPBXQ = Named(new QComboBox(this), "cbYSPBXQ");
    cbYSPBSJ = Named(new QComboBox(this), "cbYSPBSJ");
    cbYSZC00 = Named(new QComboBox(this), "cbYSZC00");
    // Editable combos can show a row's value even when it is missing from the list, and they
    // accept free text; that is why the save compares weekday, period and room with lists.
    for (QComboBox* c : {cbYSMZLB, cbYSPBXQ, cbYSPBSJ, cbYSZC00}) c->setEditable(true);
    cbYSPBXQ->addItems(WeekdayNames());
    // Filling an empty combo selects its first item, so the selection is dropped to make the user
    // choose a day.
    cbYSPBXQ->setCurrentIndex(-1);
    edYSPBXH = Named(new QLineEdit(this), "edYSPBXH");
    edYSYYH0 = Named(new QLineEdit(this), "edYSYYH0");
    // Lets in digits only, and also an empty text. The values are parsed again when saving.
    for (QLineEdit* e : {edYSPBXH, edYSYYH0})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    edYYXHMX = Named(new QLineEdit(this), "edYYXHMX");
    edYYXHMX->setToolTip(QStringLiteral("不同时段的限号数用逗号隔开"));
    chkZZGHBZ = Named(new QCheckBox(QStringLiteral("自助挂号标志"), this), "chkZZGHBZ");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("门诊科室"), edKSMC00);
    form->addRow(QStringLiteral("专科名称"), edYSZKMC);
    form->addRow(QStringLiteral("门诊医生"), edYSXM00);
    form->addRow(QStringLiteral("挂号类别"), cbYSMZLB);
    form->addRow(QStringLiteral("星期"), cbYSPBXQ);
    form->addRow(QStringLiteral("排班时间"), cbYSPBSJ);
    form->addRow(QStringLiteral("地点(诊室)"), cbYSZC00);
    form->addRow(QStringLiteral("限号"), edYSPBXH);
    form->addRow(QStringLiteral("预约限号"), edYSYYH0);
    form->addRow(QStringLiteral("限号明细"), edYYXHMX);
    form->addRow(QString(), chkZZGHBZ);
    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    btnNext = MaintenanceButton(this, "btnNext", QStringLiteral("下一个(&N)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    StatusBar1 = Named(new QLabel(QStringLiteral("在要输入的地方按下“空格键”，系统将显示辅助录入界面"), this), "StatusBar1");
    MaintenanceDialogBody(this, form, {btnOK, btnNext, btnExit})->addWidget(StatusBar1);

    InstallPickerKeys(edKSMC00, false, [this] {
        QString id, name;
        if (PickRegistrationDepartment(this, id, name)) {
            // setText does not emit textEdited, so picking a name does not trigger the clearing
            // meant for typing. The number has to be set before departmentSet, which reads the
            // rooms by it.
            edKSMC00->setText(name);
            edKSMCID->setText(id);
            departmentSet();
        }
    });
    InstallPickerKeys(edYSXM00, false, [this] {
        QString id, name;
        if (PickDoctor(this, {}, id, name)) {
            edYSXM00->setText(name);
            edYGBH00->setText(id);
        }
    });
    InstallPickerKeys(edYSZKMC, false, [this] {
        QString code, name;
        if (PickSpecialty(this, code, name)) {
            edYSZKMC->setText(name);
            edYSZKBH->setText(code);
        }
    });
    // A name typed by hand has no number behind it.
    connect(edKSMC00, &QLineEdit::textEdited, edKSMCID, &QLineEdit::clear);
    connect(edYSXM00, &QLineEdit::textEdited, edYGBH00, &QLineEdit::clear);
    // Listens to textChanged, so the code also goes when the program empties the name. FillFrom
    // therefore sets the name first and the code after it.
    connect(edYSZKMC, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty()) edYSZKBH->clear();
    });
    for (QLineEdit* e : {edKSMC00, edYSXM00, edYSPBXH, edYSYYH0})
        connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_YSPBB0_Edit00::updateButtons);
    for (QComboBox* c : {cbYSMZLB, cbYSPBXQ, cbYSPBSJ, cbYSZC00})
        connect(c, &QComboBox::currentTextChanged, this, &TfrmMZSF_YSPBB0_Edit00::updateButtons);
    // The dialog stays open after a refusal or a failed save, so the user can correct the entry
    // and try again.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (SaveSchedule()) accept();
    });
    connect(btnNext, &QPushButton::clicked, this, &TfrmMZSF_YSPBB0_Edit00::next);
    // The exit button also answers OK: the list reloads after it.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    setKeyPreview(true);
    // All fields are still blank here, so both save buttons start disabled.
    updateButtons();
}

// Loads the rooms of the department in edKSMCID and puts the former room text back, because
// clear() drops it and the first new item would take its place. A room that the new department
// lacks stays visible but is refused on saving.
void TfrmMZSF_YSPBB0_Edit00::departmentSet() {
    const QString typed = cbYSZC00->currentText();
    cbYSZC00->clear();
    cbYSZC00->addItems(RoomsOfDepartment(edKSMCID->text()));
    cbYSZC00->setCurrentText(typed);
}

// Tests only that something is entered; whether it is valid is decided when saving. The specialty
// and the quota detail are optional and so are not tested. A room of blanks counts as empty.
void TfrmMZSF_YSPBB0_Edit00::updateButtons() {
    const bool ok = !edYSXM00->text().isEmpty() && !edKSMC00->text().isEmpty() && !cbYSMZLB->currentText().isEmpty() &&
                    !cbYSPBXQ->currentText().isEmpty() && !cbYSPBSJ->currentText().isEmpty() &&
                    !edYSPBXH->text().isEmpty() && !edYSYYH0->text().isEmpty() &&
                    !cbYSZC00->currentText().trimmed().isEmpty();
    btnOK->setEnabled(ok);
    btnNext->setEnabled(ok);
}

// Sets the button captions, the operation code sent to the procedure ("1" add, "2" change, "3"
// delete) and the combo lists. "下一个" is offered only when adding.
void TfrmMZSF_YSPBB0_Edit00::SetMode(const QString& mode) {
    Mode = mode;
    if (mode == QStringLiteral("添加")) {
        btnOK->setText(QStringLiteral("添加(&A)"));
        as_CZBZ00 = QStringLiteral("1");
        btnNext->setVisible(true);
    } else if (mode == QStringLiteral("修改")) {
        btnOK->setText(QStringLiteral("修改(&E)"));
        as_CZBZ00 = QStringLiteral("2");
        btnNext->setVisible(false);
    } else if (mode == QStringLiteral("删除")) {
        btnOK->setText(QStringLiteral("删除(&D)"));
        as_CZBZ00 = QStringLiteral("3");
        btnNext->setVisible(false);
        // A schedule to be deleted is for viewing: its main edits are read-only and its combos
        // disabled.
        for (QLineEdit* e : {edYSXM00, edKSMC00, edYSZKMC, edYSPBXH, edYSYYH0}) e->setReadOnly(true);
        for (QComboBox* c : {cbYSMZLB, cbYSPBXQ, cbYSPBSJ, cbYSZC00}) c->setEnabled(false);
    }
    // Kept aside because refilling a combo replaces its text with the first item; both are put
    // back afterwards.
    const QString category = cbYSMZLB->currentText(), period = cbYSPBSJ->currentText();
    // Deleting needs no category list: the combo only shows the row's text, and the save does not
    // compare the category with a list.
    if (mode != QStringLiteral("删除")) {
        cbYSMZLB->clear();
        cbYSMZLB->addItems(FirstColumnValues(QStringLiteral("select LBMC00 from vw_bm_ghlbb0 order by LBBH00")));
        cbYSMZLB->setCurrentText(category);
    }
    // Filled for deleting as well, since the save checks run for every operation and refuse a
    // period that is not in this list.
    cbYSPBSJ->clear();
    cbYSPBSJ->addItems(FirstColumnValues(QStringLiteral("select MZSJ00 from VW_BM_MZSJB0 order by XH0000, MZSJ00")));
    cbYSPBSJ->setCurrentText(period);
    updateButtons();
}

// Copies one row of the list by its display texts. Without withDetail, as when deleting, the quota
// detail and the self-service mark keep what the dialog already has.
void TfrmMZSF_YSPBB0_Edit00::FillFrom(const TGridQuery& rows, int row, bool withDetail) {
    auto f = [&](const char* name) { return rows.DisplayText(row, QLatin1String(name)); };
    ScheduleId = f("YSPBID").toLongLong();
    edKSMC00->setText(f("YSKSMC"));
    edKSMCID->setText(f("YSKSBH"));
    // Needs the department number set just above and comes before the room is set below. It also
    // fills the room list that the save checks against, even for a delete.
    departmentSet();
    edYSXM00->setText(f("YSXM00"));
    edYGBH00->setText(f("YSYGBH"));
    edYSZKMC->setText(f("YSZKMC"));
    edYSZKBH->setText(f("YSZKBH"));
    cbYSMZLB->setCurrentText(f("YSMZLB"));
    cbYSPBXQ->setCurrentText(f("PBXQMC"));
    cbYSPBSJ->setCurrentText(f("YSPBSJ"));
    cbYSZC00->setCurrentText(f("YSZC00"));
    edYSPBXH->setText(f("YSPBXH"));
    edYSYYH0->setText(f("YSYYH0"));
    if (withDetail) {
        edYYXHMX->setText(f("YYXHMX"));
        chkZZGHBZ->setChecked(f("ZZGHBZ") == QLatin1String("1"));
    }
}

// Takes the texts as they stand, blanks included; trimming is left to the check and the save.
TScheduleEntry TfrmMZSF_YSPBB0_Edit00::Entry() const {
    TScheduleEntry e;
    e.id = ScheduleId;
    e.deptId = edKSMCID->text();
    e.deptName = edKSMC00->text();
    e.doctorId = edYGBH00->text();
    e.doctorName = edYSXM00->text();
    e.specialtyCode = edYSZKBH->text();
    e.category = cbYSMZLB->currentText();
    e.weekday = cbYSPBXQ->currentText();
    e.period = cbYSPBSJ->currentText();
    e.room = cbYSZC00->currentText();
    e.quota = edYSPBXH->text();
    e.apptQuota = edYSYYH0->text();
    e.detail = edYYXHMX->text();
    e.selfService = chkZZGHBZ->isChecked();
    return e;
}

// Returns true only when the schedule was saved; a refusal and a database failure both give false.
// The allowed periods and rooms are those the combos hold now, not a fresh query.
bool TfrmMZSF_YSPBB0_Edit00::SaveSchedule(bool fromNext) {
    TScheduleEntry e = Entry();
    TScheduleLists lists;
    for (int i = 0; i < cbYSPBSJ->count(); ++i) lists.periods << cbYSPBSJ->itemText(i);
    for (int i = 0; i < cbYSZC00->count(); ++i) lists.rooms << cbYSZC00->itemText(i);
    TFieldRefusal refusal;
    const TMaintenanceResult r = TSchedules::SaveSchedule(e, as_CZBZ00, lists, &refusal, fromNext);
    // Written back because the check turns blank quotas into "0" in the entry, and the fields
    // should show what was used.
    edYSPBXH->setText(e.quota);
    edYSYYH0->setText(e.apptQuota);
    if (refusal.refused())
        if (auto* w = findChild<QWidget*>(refusal.field)) w->setFocus();
    Result = r == TMaintenanceResult::Saved ? QStringLiteral("1") : QStringLiteral("0");
    return r == TMaintenanceResult::Saved;
}

// Saves and then empties the fields for another schedule, leaving them alone if the save did not
// succeed. The weekday is kept, so several doctors can be entered for one day in a row.
void TfrmMZSF_YSPBB0_Edit00::next() {
    if (!SaveSchedule(true)) return;
    Result = QStringLiteral("0");
    // The hidden numbers are cleared explicitly: clear() does not emit textEdited, so the
    // department and doctor numbers would otherwise stay behind.
    for (QLineEdit* e : {edKSMC00, edKSMCID, edYSXM00, edYGBH00, edYSZKMC, edYSZKBH, edYSPBXH, edYSYYH0}) e->clear();
    for (QComboBox* c : {cbYSMZLB, cbYSZC00, cbYSPBSJ}) c->setCurrentText(QString());
    edKSMC00->setFocus();
}

// ---- list ----

TfrmMZSF_YSPBB0::TfrmMZSF_YSPBB0(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_YSPBB0"));
    setWindowTitle(QStringLiteral("门诊医师排班管理"));
    tabXQ = Named(new QTabBar(this), "tabXQ");
    for (const char* t : kTabs) tabXQ->addTab(QString::fromUtf8(t));
    edKSMC = Named(new QLineEdit(this), "edKSMC");
    edYS = Named(new QLineEdit(this), "edYS");
    qryYSPBB0 = new TGridQuery(this);
    dbgYSPBB0 = Named(new TDBGridEh(this), "dbgYSPBB0");
    const struct {
        const char* field;
        const char* title;
    } columns[] = {{"YSKSMC", "门诊科室"}, {"YSZKMC", "专科名称"},   {"YSXM00", "门诊医生"},    {"YSXKH0", "胸卡号"},
                   {"YSZC00", "地点(诊室)"}, {"YSMZLB", "挂号类别"}, {"PBXQMC", "星期"},        {"YSPBSJ", "排班时间"},
                   {"YSPBXH", "限号"},       {"YSYYH0", "预约限号"}, {"YYXHMX", "限号明细"},    {"TZBZMC", "停诊标志"},
                   {"ZZGHMC", "自助挂号标志"}};
    // The width of 80 is only a start; LoadSchedules fits the columns once rows are there. These
    // field names also serve as sort keys, so a new sortable column must be added to the list in
    // TSchedules::Load too.
    for (const auto& c : columns) dbgYSPBB0->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), 80);
    dbgYSPBB0->SetDataSet(qryYSPBB0);
    dbgYSPBB0->setItemDelegate(new StoppedScheduleRows(dbgYSPBB0, qryYSPBB0));
    btnQuery = MaintenanceButton(this, "btnQuery", QStringLiteral("查询(&U)"));
    btnAdd = MaintenanceButton(this, "btnAdd", QStringLiteral("添加(&A)"));
    btnEdit = MaintenanceButton(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnDelete = MaintenanceButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnStop = MaintenanceButton(this, "btnStop", QStringLiteral("开诊(&K)"));
    btnOpenAll = MaintenanceButton(this, "btnOpenAll", QStringLiteral("全开诊(&B)"));
    btnStopAll = MaintenanceButton(this, "btnStopAll", QStringLiteral("全停诊(&C)"));
    btnSelfService = MaintenanceButton(this, "btnSelfService", QStringLiteral("可自助挂号(&Z)"));
    btnGetYYS = MaintenanceButton(this, "btnGetYYS", QStringLiteral("取预约数(&W)"));
    btnGenerate = MaintenanceButton(this, "btnGenerate", QStringLiteral("生成挂号号表(&R)"));
    btnPrint = MaintenanceButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    // The button is shown only where the parameter is "Y"; without a setting it stays hidden.
    btnGetYYS->setVisible(GetCS(QStringLiteral("SF_SFQYAKYYGH"), QStringLiteral("N")) == QLatin1String("Y"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("门诊科室"), this));
    filters->addWidget(edKSMC);
    filters->addWidget(new QLabel(QStringLiteral("门诊医生"), this));
    filters->addWidget(edYS);
    filters->addWidget(btnQuery);
    filters->addStretch();
    // Two rows of buttons, so that every caption shows also on a narrow screen.
    auto* buttons = new QGridLayout;
    int at = 0;
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnStop, btnOpenAll, btnStopAll, btnSelfService, btnGetYYS,
                           btnGenerate, btnPrint, btnExit}) {
        // Six buttons to a row: number 6, counted from 0, starts the second row at column 0, and
        // number 10 lands in row 1, column 4.
        buttons->addWidget(b, at / 6, at % 6);
        ++at;
    }
    auto* v = new QVBoxLayout(this);
    v->addLayout(filters);
    v->addWidget(tabXQ);
    v->addWidget(dbgYSPBB0, 1);
    v->addLayout(buttons);

    InstallPickerKeys(edKSMC, false, [this] {
        QString id, name;
        if (PickRegistrationDepartment(this, id, name)) edKSMC->setText(name);
    });
    InstallPickerKeys(edYS, false, [this] {
        QString id, name;
        if (PickDoctor(this, {}, id, name)) edYS->setText(name);
    });
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_YSPBB0::LoadSchedules);
    // Connected after the tabs were added, because adding the first tab already changes the
    // current one and would start a load while the window is being built.
    connect(tabXQ, &QTabBar::currentChanged, this, &TfrmMZSF_YSPBB0::LoadSchedules);
    connect(dbgYSPBB0, &TDBGridEh::TitleClick, this, [this](TColumnEh* c) {
        // The clicked field stays in SortClause, so later reloads keep the order until another
        // title is clicked.
        SortClause = c->FieldName();
        LoadSchedules();
    });
    // The captions of the stop and self-service buttons depend on the row, so each move of the
    // cursor refreshes them.
    connect(dbgYSPBB0->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmMZSF_YSPBB0::rowChanged);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        if (!qryYSPBB0->Active() || qryYSPBB0->IsEmpty()) return;
        // The row is read before the update because the reload moves the cursor to the first row.
        // After a failed update the list stays as it was.
        const int row = dbgYSPBB0->Row();
        if (TSchedules::SetStop(current("YSPBID").toLongLong(), current("TZBZ00"))) reloadAt(row);
    });
    connect(btnSelfService, &QPushButton::clicked, this, [this] {
        if (!qryYSPBB0->Active() || qryYSPBB0->IsEmpty()) return;
        const int row = dbgYSPBB0->Row();
        if (TSchedules::SetSelfService(current("YSPBID").toLongLong(), current("ZZGHBZ"))) reloadAt(row);
    });
    connect(btnOpenAll, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(btnStopAll, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(btnGetYYS, &QPushButton::clicked, this, &TfrmMZSF_YSPBB0::fetchQuotas);
    connect(btnAdd, &QPushButton::clicked, this, [this] { openDialog(QStringLiteral("添加")); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { openDialog(QStringLiteral("修改")); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { openDialog(QStringLiteral("删除")); });
    connect(btnGenerate, &QPushButton::clicked, this, [this] {
        TfrmMZSF_CREATEYSGHHB d(this);
        RunModal(d);
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintMaintenanceList(dbgYSPBB0, windowTitle()); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    setKeyPreview(true);
    // No query is open yet, so this disables the buttons that need a row.
    rowChanged();
}

// Reads the fields at the moment of the call. Names typed since the last query therefore also
// count for the bulk open and stop, not just for the next load.
TSchedules::Filter TfrmMZSF_YSPBB0::CurrentFilter() const {
    TSchedules::Filter f;
    f.deptName = edKSMC->text();
    f.doctorName = edYS->text();
    f.weekday = TabWeekday(tabXQ->tabText(tabXQ->currentIndex()));
    return f;
}

// Reads the grid's current row, so callers first make sure that the query is open and not empty.
QString TfrmMZSF_YSPBB0::current(const char* field) const {
    return qryYSPBB0->DisplayText(dbgYSPBB0->Row(), QLatin1String(field));
}

// Runs the query with the current filter and sort field and puts the cursor on the first row. An
// empty result sends the focus to the department field, so the user can change the filter.
void TfrmMZSF_YSPBB0::LoadSchedules() {
    try {
        TSchedules::Load(*qryYSPBB0, CurrentFilter(), SortClause);
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查询排班出现错误！"), err.message());
        // Leaves before the grid and the buttons are touched; the error has already been shown.
        return;
    }
    if (qryYSPBB0->IsEmpty()) {
        edKSMC->setFocus();
    } else {
        FitListColumns(dbgYSPBB0);
        dbgYSPBB0->SetCurrentCell(0, 0);
        dbgYSPBB0->setFocus();
    }
    // Called directly because the cursor signal does not come when the current cell stays the same
    // or when there are no rows.
    rowChanged();
}

// Enables the row buttons only while there are rows, and returns before reading a field when there
// are none.
void TfrmMZSF_YSPBB0::rowChanged() {
    const bool rows = qryYSPBB0->Active() && !qryYSPBB0->IsEmpty();
    for (QPushButton* b : {btnEdit, btnDelete, btnPrint, btnStop, btnOpenAll, btnStopAll, btnSelfService}) b->setEnabled(rows);
    if (!rows) return;
    // The caption names what a click will do, not the present state: with "0" the schedule is
    // open, the button reads "停诊" and a click writes "1".
    btnStop->setText(current("TZBZ00") == QLatin1String("0") ? QStringLiteral("停诊") : QStringLiteral("开诊(&K)"));
    btnSelfService->setText(current("ZZGHBZ") == QLatin1String("0") ? QStringLiteral("可自助挂号(&Z)")
                                                                      : QStringLiteral("不可自助挂号(&Z)"));
}

void TfrmMZSF_YSPBB0::reloadAt(int row) {
    LoadSchedules();
    // The row may be gone after a delete or under the filter. With 10 rows and the last one (row
    // 9) deleted, 9 < 9 fails and the cursor stays on the first row, where LoadSchedules put it.
    if (row >= 0 && row < qryYSPBB0->RecordCount()) dbgYSPBB0->SetCurrentCell(row, 0);
    rowChanged();
}

// Changes the schedules that match the current filter, including the weekday tab, although the
// question speaks of all of them. "No" is the default answer because many rows may change at once.
void TfrmMZSF_YSPBB0::setAll(bool stop) {
    if (!qryYSPBB0->Active()) return;
    const QString ask = stop ? QStringLiteral("是否把全部排班都停诊!") : QStringLiteral("是否把全部排班都开诊!");
    if (!AskYesNoDefaultNo(ask, QStringLiteral("提示"))) return;
    const int row = dbgYSPBB0->Row();
    // Zero changed rows still reload the list; only -1, a failure already shown, leaves it alone.
    if (TSchedules::SetAll(CurrentFilter(), stop ? QStringLiteral("1") : QStringLiteral("0")) >= 0) reloadAt(row);
}

void TfrmMZSF_YSPBB0::fetchQuotas() {
    const QString tab = tabXQ->tabText(tabXQ->currentIndex());
    // The question names the tab because only the weekday is passed on: the department and doctor
    // filters do not narrow this operation. On "所有 " the weekday is 0, which means all days.
    if (!AskYesNo(QStringLiteral("本操作将清除") + tab + QStringLiteral("的预约限号数和限号明细数据，是否继续？"),
                  QStringLiteral("询问")))
        return;
    setWindowTitle(QStringLiteral("正在同步预约挂号信息，请稍侯..."));
    if (TSchedules::FetchAppointmentQuotas(TabWeekday(tab))) LoadSchedules();
}

// One path for add, change and delete. The last two need a current row and return to it
// afterwards; an add reloads and ends on the first row.
void TfrmMZSF_YSPBB0::openDialog(const QString& mode) {
    const bool add = mode == QStringLiteral("添加");
    if (!add && (!qryYSPBB0->Active() || qryYSPBB0->IsEmpty())) return;
    const int row = dbgYSPBB0->Row();
    TfrmMZSF_YSPBB0_Edit00 d(this);
    d.SetMode(mode);
    if (add) {
        const int wd = TabWeekday(tabXQ->tabText(tabXQ->currentIndex()));
        // A new schedule starts with the tab's weekday. Day numbers begin at 1 and the list at 0,
        // so Monday, number 2, is taken from index 1; on "所有 " the day stays blank.
        if (wd > 0) d.cbYSPBXQ->setCurrentText(WeekdayNames().value(wd - 1));
    } else {
        d.FillFrom(*qryYSPBB0, row, mode != QStringLiteral("删除"));
    }
    // The dialog's exit button also answers Accepted, so the list reloads after it too and shows
    // what was saved with "下一个".
    if (RunModal(d) != QDialog::Accepted) return;
    if (add)
        LoadSchedules();
    else
        reloadAt(row);
}

void TfrmMZSF_YSPBB0::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base class goes first; if it sets the key to 0, the Enter handling below finds nothing
    // to do.
    TfrmRootModel::FormKeyDown(sender, key, shift);
    ListWindowEnter(this, dbgYSPBB0, edKSMC, sender, key);
}

// Registers a factory that builds a new window for each request and does not use the request's
// contents.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YSPBB0, [](const TWindowRequest&) { return new TfrmMZSF_YSPBB0; });
