/*
 * Lets the user browse the registration surcharges and add, edit or delete one through a modal
 * dialog. The list window queries with its three filters and passes the current row to the dialog,
 * which keeps the ids in hidden fields beside the visible names. On confirmation the dialog
 * gathers its fields into one entry and leaves checking and storing to TFeeRules. It closes as
 * accepted only after a successful save, and the list then reloads and returns to the same row
 * position.
 */
#include "registration/additionalfeewindows.h"

#include "charging/chargeitempicker.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QStringList categoryNames() { return FirstColumnValues(QStringLiteral("select LBMC00 from VW_BM_GHLBB0 order by XSXH00, LBBH00")); }
// TFeeRules::Check accepts exactly these two texts. The boxes they fill are editable, so typed
// text can still differ and be refused there.
const QStringList kVisitKinds = {QStringLiteral("初诊"), QStringLiteral("复诊")};
}  // namespace

// ---- dialog ----

TfrmMZSF_GHFJF0_EDIT00::TfrmMZSF_GHFJF0_EDIT00(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_GHFJF0_EDIT00"));
    setWindowTitle(QStringLiteral("门诊挂号附加费"));
    edFJFID0 = Named(new QLineEdit(this), "edFJFID0");
    edBMBH00 = Named(new QLineEdit(this), "edBMBH00");
    edSFXMID = Named(new QLineEdit(this), "edSFXMID");
    // These carry the ids behind the visible names: the rule, its department and its fee item.
    // FillFrom and the pickers write them, Entry reads them.
    for (QLineEdit* e : {edFJFID0, edBMBH00, edSFXMID}) e->hide();
    cbBRLB00 = Named(new QComboBox(this), "cbBRLB00");
    cbGHLBMC = Named(new QComboBox(this), "cbGHLBMC");
    for (QComboBox* c : {cbBRLB00, cbGHLBMC}) c->setEditable(true);
    cbBRLB00->addItems(kVisitKinds);
    // Adding items to an empty combo box selects the first one; -1 clears that, so the user has to
    // choose a visit kind.
    cbBRLB00->setCurrentIndex(-1);
    edBMMC00 = Named(new QLineEdit(this), "edBMMC00");
    edBMMC00->setToolTip(QStringLiteral("按空格键选择挂号科室"));
    edXMMC00 = Named(new QLineEdit(this), "edXMMC00");
    // Read-only, so the name comes only from the picker or the loaded row, and both set the item
    // id along with it.
    edXMMC00->setReadOnly(true);
    edXMMC00->setToolTip(QStringLiteral("按空格键或字母选择附加项目"));
    ckSYBZ00 = Named(new QCheckBox(QStringLiteral("应用于所有门诊科室(&A)"), this), "ckSYBZ00");
    // Stays hidden unless SetMode gets the add mode. Confirm reads this hidden state to tell
    // whether the box was offered.
    ckSYBZ00->hide();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("病人类别*"), cbBRLB00);
    form->addRow(QStringLiteral("挂号类别*"), cbGHLBMC);
    form->addRow(QStringLiteral("挂号科室"), edBMMC00);
    form->addRow(QStringLiteral("附加项目*"), edXMMC00);
    form->addRow(QString(), ckSYBZ00);
    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    btnCancel = MaintenanceButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    MaintenanceDialogBody(this, form, {btnOK, btnCancel});
    setMinimumWidth(380);

    InstallPickerKeys(edBMMC00, false, [this] {
        QString id, name;
        if (PickRegistrationDepartment(this, id, name)) {
            edBMBH00->setText(id);
            edBMMC00->setText(name);
        }
    });
    InstallPickerKeys(edXMMC00, true, [this] {
        // SetMode disables this field for deletion, and the picker must not change the item then.
        if (!edXMMC00->isEnabled()) return;
        TfrmMZSF_ShowAllSFXMMC picker(this);
        picker.LoadItems(QStringLiteral("0"));
        if (RunModal(picker) != QDialog::Accepted) return;
        const FeeItemValues item = picker.ChosenItem();
        // A choice without an id leaves the former id and name in place, so the two fields never
        // part.
        if (item.value(QStringLiteral("SFXMID")).trimmed().isEmpty()) return;
        edSFXMID->setText(item.value(QStringLiteral("SFXMID")).trimmed());
        edXMMC00->setText(item.value(QStringLiteral("XMMC00")).trimmed());
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_GHFJF0_EDIT00::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setKeyPreview(true);
}

// Sets the operation code that Confirm sends: "1" add, "2" edit, "3" delete. For an edit or
// deletion, openDialog calls FillFrom first, and the category text it set has to survive the
// refill below.
void TfrmMZSF_GHFJF0_EDIT00::SetMode(const QString& mode) {
    Mode = mode;
    setWindowTitle(QStringLiteral("门诊挂号附加费->") + mode);
    if (mode == QStringLiteral("添加")) {
        as_CZBZ00 = QStringLiteral("1");
        ckSYBZ00->show();
    } else if (mode == QStringLiteral("修改")) {
        as_CZBZ00 = QStringLiteral("2");
    } else if (mode == QStringLiteral("删除")) {
        as_CZBZ00 = QStringLiteral("3");
        for (QWidget* w : std::initializer_list<QWidget*>{cbBRLB00, cbGHLBMC, edBMMC00, edXMMC00}) w->setEnabled(false);
    }
    // Deletion needs no choices, so the category list is not read for it.
    if (mode != QStringLiteral("删除")) {
        // Clearing the box and resetting its index also wipe the edit text, hence the copy. The
        // row's category comes back even if it is no longer in the list; for an add the copy is
        // empty and the box starts blank.
        const QString keep = cbGHLBMC->currentText();
        cbGHLBMC->clear();
        cbGHLBMC->addItems(categoryNames());
        cbGHLBMC->setCurrentIndex(-1);
        cbGHLBMC->setEditText(keep);
    }
}

// Copies the displayed texts of one grid row. FJGHKS and FJFFBH are the ids that belong to the
// names in BMMC00 and XMMC00, so each pair must come from the same row.
void TfrmMZSF_GHFJF0_EDIT00::FillFrom(const TGridQuery& rows, int row) {
    auto f = [&](const char* n) { return rows.DisplayText(row, QLatin1String(n)); };
    edFJFID0->setText(f("FJID00"));
    cbBRLB00->setEditText(f("BRLBMC"));
    cbGHLBMC->setEditText(f("LBMC00"));
    edBMMC00->setText(f("BMMC00"));
    edBMBH00->setText(f("FJGHKS"));
    edXMMC00->setText(f("XMMC00"));
    edSFXMID->setText(f("FJFFBH"));
}

TFeeRuleEntry TfrmMZSF_GHFJF0_EDIT00::Entry() const {
    TFeeRuleEntry e;
    // An add never fills the id field, so a new rule goes out with id 0.
    e.id = edFJFID0->text().trimmed().isEmpty() ? 0 : edFJFID0->text().trimmed().toLongLong();
    e.visitKind = cbBRLB00->currentText();
    e.category = cbGHLBMC->currentText();
    e.deptId = edBMBH00->text();
    e.deptName = edBMMC00->text();
    e.itemId = edSFXMID->text();
    e.itemName = edXMMC00->text();
    e.allDepartments = ckSYBZ00->isChecked();
    return e;
}

void TfrmMZSF_GHFJF0_EDIT00::Confirm() {
    TFieldRefusal refusal;
    // isHidden tells whether the box itself was hidden, not whether it is on screen, so it is
    // false after the show() in SetMode even before the dialog appears.
    const TMaintenanceResult r = TFeeRules::Save(Entry(), as_CZBZ00, !ckSYBZ00->isHidden(), &refusal);
    if (r == TMaintenanceResult::Saved) {
        accept();
        return;
    }
    // The refusal names a field by its object name, so the names given in the constructor must
    // match the strings in TFeeRules::Check. Without a refusal, as after a failed deletion, the
    // focus stays where it is and the dialog remains open.
    if (refusal.refused())
        if (auto* w = findChild<QWidget*>(refusal.field)) w->setFocus();
}

void TfrmMZSF_GHFJF0_EDIT00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // The base class gets the key first. It is passed by reference, so the Enter handling below
    // works on whatever value the base leaves.
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (!EnterOnButton(sender, key)) EnterToNextControl(key);
}

// ---- list ----

TfrmMZSF_GHFJF0::TfrmMZSF_GHFJF0(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_GHFJF0"));
    setWindowTitle(QStringLiteral("门诊挂号附加费"));
    cbBRLB00 = Named(new QComboBox(this), "cbBRLB00");
    cbGHLBMC = Named(new QComboBox(this), "cbGHLBMC");
    for (QComboBox* c : {cbBRLB00, cbGHLBMC}) {
        c->setEditable(true);
        c->setMinimumWidth(110);
    }
    cbBRLB00->addItems(kVisitKinds);
    cbBRLB00->setCurrentIndex(-1);
    // Read once, when the window is built; the dialog reads its own list each time it opens for an
    // add or edit.
    cbGHLBMC->addItems(categoryNames());
    cbGHLBMC->setCurrentIndex(-1);
    edBMMC00 = Named(new QLineEdit(this), "edBMMC00");
    edBMMC00->setToolTip(QStringLiteral("按空格键或字母选择挂号科室"));
    qryFJGHF0 = new TGridQuery(this);
    dbgFJGHF0 = Named(new TDBGridEh(this), "dbgFJGHF0");
    // Each field must be a column of the view that TFeeRules::Load selects from.
    const struct {
        const char *field, *title;
        int width;
    } columns[] = {{"BRLBMC", "初复诊", 70}, {"LBMC00", "挂号类别", 110}, {"BMMC00", "挂号科室", 120},
                   {"XMMC00", "附加项目", 160}, {"SFJE00", "附加费", 80}};
    for (const auto& c : columns) dbgFJGHF0->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    dbgFJGHF0->SetDataSet(qryFJGHF0);
    btnQuery = MaintenanceButton(this, "btnQuery", QStringLiteral("查询(&R)"));
    btnAdd = MaintenanceButton(this, "btnAdd", QStringLiteral("添加(&A)"));
    btnEdit = MaintenanceButton(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnDelete = MaintenanceButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnPrint = MaintenanceButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    StatusBar1 = Named(new QLabel(QStringLiteral("同一初复诊、挂号类别、挂号科室可以有多个附加项目"), this), "StatusBar1");

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("初复诊"), this));
    filters->addWidget(cbBRLB00);
    filters->addWidget(new QLabel(QStringLiteral("挂号类别"), this));
    filters->addWidget(cbGHLBMC);
    filters->addWidget(new QLabel(QStringLiteral("挂号科室"), this));
    filters->addWidget(edBMMC00);
    filters->addWidget(btnQuery);
    filters->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnPrint, btnExit}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(filters);
    v->addWidget(dbgFJGHF0, 1);
    v->addLayout(buttons);
    v->addWidget(StatusBar1);

    // The key that opens the picker is its first search letter.
    InstallPickerKeys(edBMMC00, true, std::function<void(const QString&)>([this](const QString& key) {
        // Only the name is kept, because the list filters on the department name; the id is
        // dropped.
        QString id, name;
        if (PickRegistrationDepartment(this, id, name, key)) edBMMC00->setText(name);
    }));
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_GHFJF0::LoadFeeRules);
    connect(btnAdd, &QPushButton::clicked, this, [this] { openDialog(QStringLiteral("添加")); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { openDialog(QStringLiteral("修改")); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { openDialog(QStringLiteral("删除")); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintMaintenanceList(dbgFJGHF0, windowTitle()); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    setKeyPreview(true);
    // The query has not been opened yet, so edit, delete and print start disabled. This must
    // follow the creation of the query and the buttons.
    updateButtons();
}

// A database error is shown and goes no further, and the buttons are set again either way, so they
// follow the state the query was left in.
void TfrmMZSF_GHFJF0::LoadFeeRules() {
    try {
        TFeeRules::Load(*qryFJGHF0, cbBRLB00->currentText(), cbGHLBMC->currentText(), edBMMC00->text());
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查询挂号附加费出现错误！"), err.message());
    }
    if (!qryFJGHF0->IsEmpty()) dbgFJGHF0->SetCurrentCell(0, 0);
    updateButtons();
}

void TfrmMZSF_GHFJF0::updateButtons() {
    const bool rows = qryFJGHF0->Active() && !qryFJGHF0->IsEmpty();
    for (QPushButton* b : {btnEdit, btnDelete, btnPrint}) b->setEnabled(rows);
}

// The row number is taken before the dialog opens because the reload moves the cursor to row 0.
void TfrmMZSF_GHFJF0::openDialog(const QString& mode) {
    const bool add = mode == QStringLiteral("添加");
    if (!add && (!qryFJGHF0->Active() || qryFJGHF0->IsEmpty())) return;
    const int row = dbgFJGHF0->Row();
    TfrmMZSF_GHFJF0_EDIT00 d(this);
    if (!add) d.FillFrom(*qryFJGHF0, row);
    d.SetMode(mode);
    if (RunModal(d) != QDialog::Accepted) return;
    LoadFeeRules();
    // Restores the position, not the record. After editing row 2 the cursor returns to row 2;
    // after deleting row 4 of rows 0 to 4 only four remain, the test 4 < 4 fails and the cursor
    // stays on row 0.
    if (row >= 0 && row < qryFJGHF0->RecordCount()) dbgFJGHF0->SetCurrentCell(row, 0);
}

void TfrmMZSF_GHFJF0::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (!EnterOnButton(sender, key)) EnterToNextControl(key);
}

// The request is ignored, so the window opens with blank filters and an empty grid until the user
// queries or confirms an add.
KAVREL_REGISTER_WINDOW(TfrmMZSF_GHFJF0, [](const TWindowRequest&) { return new TfrmMZSF_GHFJF0; });
