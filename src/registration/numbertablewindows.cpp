/*
 * Lists the registration number tables of a date range, adds, changes or deletes one, switches its
 * stop, add-on and self-service marks, and generates tables for a range. The list window holds the
 * filters and the loaded rows; its buttons either open a modal dialog or write a mark for the
 * current row, and reload after success. Tables are read and written through TNumberTables, with
 * days passed as yyyyMMdd text. In the edit dialog, hidden number fields run beside the visible
 * names, so a name and its number must be filled together, the name first.
 */
#include "registration/numbertablewindows.h"

#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "printing/gridreport.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
QDate today() { return AppClock::now().date(); }

// Row colours of the number-table list.
class NumberTableRowColours : public QStyledItemDelegate {
public:
    // The grid becomes the delegate's parent and deletes it. The dataset is only borrowed and must
    // live as long as the grid paints.
    NumberTableRowColours(TDBGridEh* grid, TGridQuery* rows) : QStyledItemDelegate(grid), grid_(grid), rows_(rows) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // A view row is not taken as a record number: VisibleRecord translates it first, so the
        // colour comes from the record that is really painted there.
        const int r = grid_->VisibleRecord(index.row());
        const QColor c = TNumberTables::RowColour(rows_->DisplayText(r, QStringLiteral("TZBZ00")),
                                                  rows_->DisplayText(r, QStringLiteral("SFZJGH")));
        // The base class has already filled the option, so an invalid colour simply leaves the
        // normal text colour in place.
        if (c.isValid()) option->palette.setColor(QPalette::Text, c);
    }

private:
    TDBGridEh* grid_;
    TGridQuery* rows_;
};
}  // namespace

// ---- generation ----

TfrmMZSF_CREATEYSGHHB::TfrmMZSF_CREATEYSGHHB(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_CREATEYSGHHB"));
    setWindowTitle(QStringLiteral("生成医生挂号号表"));
    auto* form = new QFormLayout;
    dtpKSRQ00 = Named(new QDateEdit(today(), this), "dtpKSRQ00");
    dtpJSRQ00 = Named(new QDateEdit(today(), this), "dtpJSRQ00");
    for (QDateEdit* d : {dtpKSRQ00, dtpJSRQ00}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    form->addRow(QStringLiteral("号表开始时间："), dtpKSRQ00);
    form->addRow(QStringLiteral("号表截止时间："), dtpJSRQ00);
    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("生成(&Q)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    MaintenanceDialogBody(this, form, {btnOK, btnExit});
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_CREATEYSGHHB::Generate);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    setKeyPreview(true);
}

// Year first and zero-padded, so 5 March 2024 becomes "20240305"; the edit shows the same day as
// 2024-03-05.
QString TfrmMZSF_CREATEYSGHHB::FirstDay() const { return dtpKSRQ00->date().toString(QStringLiteral("yyyyMMdd")); }
QString TfrmMZSF_CREATEYSGHHB::LastDay() const { return dtpJSRQ00->date().toString(QStringLiteral("yyyyMMdd")); }

// Only a Saved result closes the dialog as accepted. With another result it stays open with its
// dates, and the caller, which reads the two dates after acceptance, leaves its own range alone.
void TfrmMZSF_CREATEYSGHHB::Generate() {
    setWindowTitle(QStringLiteral("正在生成挂号号表，请稍侯..."));
    if (TNumberTables::Generate(FirstDay(), LastDay()) == TMaintenanceResult::Saved) accept();
}

// ---- edit dialog ----

TfrmMZSF_YSGHHB_Edit::TfrmMZSF_YSGHHB_Edit(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_YSGHHB_Edit"));
    setWindowTitle(QStringLiteral("门诊医师号表管理"));
    setToolTip(QStringLiteral("按下空格键，系统将显示输入法界面帮助输入"));
    edGHKSBH = Named(new QLineEdit(this), "edGHKSBH");
    edGHYSBH = Named(new QLineEdit(this), "edGHYSBH");
    edYSZKBH = Named(new QLineEdit(this), "edYSZKBH");
    // Real line edits although never shown: their textChanged and clear() are used by the
    // connections below, and Entry() reads the numbers from them.
    for (QLineEdit* e : {edGHKSBH, edGHYSBH, edYSZKBH}) e->hide();
    edGHKSMC = Named(new QLineEdit(this), "edGHKSMC");
    // Read-only stops typing but not setText(), so the department name comes from the picker or
    // FillFrom, both of which set the number along with it.
    edGHKSMC->setReadOnly(true);
    edYSXM00 = Named(new QLineEdit(this), "edYSXM00");
    edYSZKMC = Named(new QLineEdit(this), "edYSZKMC");
    dtpGHMZSJ = Named(new QDateEdit(today(), this), "dtpGHMZSJ");
    dtpGHMZSJ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpGHMZSJ->setCalendarPopup(true);
    tmGHQSSJ = Named(new QTimeEdit(QTime(8, 0), this), "tmGHQSSJ");
    tmGHJSSJ = Named(new QTimeEdit(QTime(12, 0), this), "tmGHJSSJ");
    for (QTimeEdit* t : {tmGHQSSJ, tmGHJSSJ}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    cbGHLBMC = Named(new QComboBox(this), "cbGHLBMC");
    cbCKMC00 = Named(new QComboBox(this), "cbCKMC00");
    // Being editable, the box can hold a room that is not among its items. setCurrentText() on a
    // fixed list would ignore such a text.
    cbCKMC00->setEditable(true);
    edGHXHS0 = Named(new QLineEdit(this), "edGHXHS0");
    edYYXHS0 = Named(new QLineEdit(this), "edYYXHS0");
    edGHYGHS = Named(new QLineEdit(this), "edGHYGHS");
    edGHYYHS = Named(new QLineEdit(this), "edGHYYHS");
    edYYXHMX = Named(new QLineEdit(this), "edYYXHMX");
    chkZZGHBZ = Named(new QCheckBox(QStringLiteral("自助挂号"), this), "chkZZGHBZ");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("门诊科室"), edGHKSMC);
    form->addRow(QStringLiteral("专科名称"), edYSZKMC);
    form->addRow(QStringLiteral("医生"), edYSXM00);
    form->addRow(QStringLiteral("日期"), dtpGHMZSJ);
    form->addRow(QStringLiteral("起始时间"), tmGHQSSJ);
    form->addRow(QStringLiteral("截止时间"), tmGHJSSJ);
    form->addRow(QStringLiteral("挂号类别"), cbGHLBMC);
    form->addRow(QStringLiteral("窗口名称"), cbCKMC00);
    form->addRow(QStringLiteral("限号"), edGHXHS0);
    form->addRow(QStringLiteral("预约限号"), edYYXHS0);
    form->addRow(QStringLiteral("已用限号"), edGHYGHS);
    form->addRow(QStringLiteral("已用预约"), edGHYYHS);
    form->addRow(QStringLiteral("预约明细"), edYYXHMX);
    form->addRow(QString(), chkZZGHBZ);
    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    MaintenanceDialogBody(this, form, {btnOK, btnExit});

    InstallPickerKeys(edGHKSMC, true, [this] {
        QString id, name;
        if (PickRegistrationDepartment(this, id, name)) {
            edGHKSMC->setText(name);
            // Setting the number fires departmentChanged(), which may show a warning box; by then
            // the new name already stands in the form. Picking the same department again changes
            // no text, so the rooms are not read again.
            edGHKSBH->setText(id);
        }
    });
    InstallPickerKeys(edYSXM00, true, [this] {
        QString id, name;
        if (PickDoctor(this, edGHKSMC->text(), id, name)) {
            // setText() does not emit textEdited, so filling in the picked name does not trigger
            // the clearing of edGHYSBH that is connected to hand typing below.
            edYSXM00->setText(name);
            edGHYSBH->setText(id);
        }
    });
    InstallPickerKeys(edYSZKMC, false, [this] {
        QString code, name;
        if (PickSpecialty(this, code, name)) {
            edYSZKMC->setText(name);
            edYSZKBH->setText(code);
        }
    });
    // A name typed by hand is not the picked one: its number goes.
    connect(edYSXM00, &QLineEdit::textEdited, edGHYSBH, &QLineEdit::clear);
    // textChanged also reacts to setText(), unlike the doctor's connection. A blank name, spaces
    // included, drops the code, so code that fills both fields has to set the name first and the
    // code after it.
    connect(edYSZKMC, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty()) edYSZKBH->clear();
    });
    // Hangs on the number and not on the name, so the rooms also follow when FillFrom loads a row.
    connect(edGHKSBH, &QLineEdit::textChanged, this, &TfrmMZSF_YSGHHB_Edit::departmentChanged);
    for (QLineEdit* e : {edGHKSMC, edGHXHS0, edYYXHS0}) connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_YSGHHB_Edit::updateOk);
    connect(cbGHLBMC, &QComboBox::currentTextChanged, this, &TfrmMZSF_YSGHHB_Edit::updateOk);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_YSGHHB_Edit::Save);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    setKeyPreview(true);
    updateOk();
}

void TfrmMZSF_YSGHHB_Edit::departmentChanged() {
    if (edGHKSBH->text().trimmed().isEmpty()) return;
    // Read before the list is rebuilt, because clear() and addItems() can replace the text in the
    // box.
    const QString typed = cbCKMC00->currentText();
    const QStringList rooms = RoomsOfDepartment(edGHKSBH->text());
    cbCKMC00->clear();
    cbCKMC00->addItems(rooms);
    // With rooms A and B, a typed B stays and a typed C becomes A. When the department has no
    // rooms, value(0) gives an empty text instead of reading past the end, and the box below tells
    // the user.
    cbCKMC00->setCurrentText(rooms.contains(typed) ? typed : rooms.value(0));
    if (rooms.isEmpty())
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("你所输入的科室没有对应的就诊窗口,请更换科室或与系统管理员联系维护该科室对应的窗口名称!"),
                         IconWarning);
}

// Tests only that the four required fields are filled; what they contain is judged by
// CheckNumberTableEntry when saving. It is tied to the change signals, so filling by code updates
// the button too.
void TfrmMZSF_YSGHHB_Edit::updateOk() {
    btnOK->setEnabled(!edGHKSMC->text().isEmpty() && !cbGHLBMC->currentText().isEmpty() &&
                      !edGHXHS0->text().isEmpty() && !edYYXHS0->text().isEmpty());
}

// Sets the operation code that Save() passes on: "1" add, "2" change, "3" delete. Change mode
// decides from the used counts already in the form what may be edited, so calling this before
// FillFrom would leave a used table unlocked.
void TfrmMZSF_YSGHHB_Edit::SetMode(const QString& mode) {
    Mode = mode;
    if (mode == QStringLiteral("添加")) {
        TableId = 0;
        as_CZBZ00 = QStringLiteral("1");
        btnOK->setText(QStringLiteral("添加(&A)"));
        dtpGHMZSJ->setDate(today());
    } else if (mode == QStringLiteral("修改")) {
        as_CZBZ00 = QStringLiteral("2");
        btnOK->setText(QStringLiteral("修改(&E)"));
        // One number taken, walk-in or appointment, is enough: counts "0" and "2" lock the date,
        // times, department, doctor, category and the counts themselves. Quotas, room and
        // specialty stay open. Blank text converts to 0 and counts as unused.
        const bool used = edGHYGHS->text().trimmed().toLongLong() >= 1 || edGHYYHS->text().trimmed().toLongLong() >= 1;
        for (QWidget* w : std::initializer_list<QWidget*>{dtpGHMZSJ, tmGHQSSJ, tmGHJSSJ, edGHKSMC, edYSXM00, cbGHLBMC,
                                                          edGHYGHS, edGHYYHS})
            w->setEnabled(!used);
    } else if (mode == QStringLiteral("删除")) {
        as_CZBZ00 = QStringLiteral("3");
        btnOK->setText(QStringLiteral("删除(&D)"));
        for (QWidget* w : std::initializer_list<QWidget*>{edGHKSMC, dtpGHMZSJ, tmGHQSSJ, tmGHJSSJ, cbGHLBMC, cbCKMC00,
                                                          edGHXHS0, edYYXHS0, edGHYGHS, edGHYYHS, edYSZKMC})
            w->setEnabled(false);
    }
    // Deleting needs no choice of categories: the box is locked and keeps the one entry FillFrom
    // put there.
    if (mode != QStringLiteral("删除")) {
        // clear() loses the selection, so the row's category is held here and chosen again once
        // the names are loaded. For a new table it is empty and the first name loaded stays
        // selected.
        const QString keep = cbGHLBMC->currentText();
        cbGHLBMC->clear();
        // This query belongs to the data module and not to the dialog, so it is closed before its
        // statement is replaced and again after reading.
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select LBMC00 from VW_BM_GHLBB0 order by LBBH00"));
        q.Open();
        for (; !q.Eof(); q.Next()) cbGHLBMC->addItem(q.FieldByName(QStringLiteral("LBMC00")).AsString());
        q.Close();
        if (!keep.isEmpty()) cbGHLBMC->setCurrentText(keep);
    }
    updateOk();
}

// Works on a row that is already loaded and does not query the table again. Without withDetail, as
// for a deletion, the appointment detail and the self-service tick keep their initial values.
void TfrmMZSF_YSGHHB_Edit::FillFrom(const TGridQuery& rows, int row, bool withDetail) {
    auto f = [&](const char* name) { return rows.DisplayText(row, QLatin1String(name)); };
    TableId = f("GHHBID").toLongLong();
    edGHKSMC->setText(f("GHKSMC"));
    edGHKSBH->setText(f("GHKSBH"));
    edYSZKMC->setText(f("GHZKMC"));
    edYSZKBH->setText(f("GHZKBH"));
    edYSXM00->setText(f("YSXM00"));
    edGHYSBH->setText(f("GHYSBH"));
    // The formats must match the loaded text and those in Entry(). Qt's date and time edits ignore
    // an invalid value, so text that does not parse leaves the constructor's defaults: today,
    // 08:00 and 12:00.
    dtpGHMZSJ->setDate(QDate::fromString(f("GHMZSJ"), QStringLiteral("yyyyMMdd")));
    tmGHQSSJ->setTime(QTime::fromString(f("GHQSSJ"), QStringLiteral("HH:mm:ss")));
    tmGHJSSJ->setTime(QTime::fromString(f("GHJSSJ"), QStringLiteral("HH:mm:ss")));
    // This box is not editable and can only select an existing item, so the row's category is
    // added first if missing. SetMode later loads the full list and selects it again.
    if (cbGHLBMC->findText(f("GHLBMC")) < 0) cbGHLBMC->addItem(f("GHLBMC"));
    cbGHLBMC->setCurrentText(f("GHLBMC"));
    // Must come after edGHKSBH: setting that number rebuilds the rooms and may select the first.
    // With rooms A and B and a stored room C, the box reads A for a moment and C from here on.
    cbCKMC00->setCurrentText(f("CKMC00"));
    edGHXHS0->setText(f("GHXHS0"));
    edYYXHS0->setText(f("YYXHS0"));
    edGHYGHS->setText(f("GHYGHS"));
    edGHYYHS->setText(f("GHYYHS"));
    if (withDetail) {
        edYYXHMX->setText(f("YYXHMX"));
        chkZZGHBZ->setChecked(f("ZZGHBZ") == QLatin1String("1"));
    }
}

// Takes the form as it stands and checks nothing; quotas and counts stay text so that
// CheckNumberTableEntry can refuse bad input. Disabled fields are read as well, so a locked value
// still reaches the save.
TNumberTableEntry TfrmMZSF_YSGHHB_Edit::Entry() const {
    TNumberTableEntry e;
    e.id = TableId;
    e.deptId = edGHKSBH->text();
    e.deptName = edGHKSMC->text();
    e.doctorId = edGHYSBH->text();
    e.doctorName = edYSXM00->text();
    e.specialtyCode = edYSZKBH->text();
    e.room = cbCKMC00->currentText();
    e.category = cbGHLBMC->currentText();
    e.date = dtpGHMZSJ->date().toString(QStringLiteral("yyyyMMdd"));
    e.start = tmGHQSSJ->time().toString(QStringLiteral("HH:mm:ss"));
    e.end = tmGHJSSJ->time().toString(QStringLiteral("HH:mm:ss"));
    e.quota = edGHXHS0->text();
    e.apptQuota = edYYXHS0->text();
    e.used = edGHYGHS->text();
    e.usedAppt = edGHYYHS->text();
    e.detail = edYYXHMX->text();
    e.selfService = chkZZGHBZ->isChecked();
    return e;
}

void TfrmMZSF_YSGHHB_Edit::Save() {
    TNumberTableEntry e = Entry();
    const TFieldRefusal r = CheckNumberTableEntry(e);
    // The used counts of the checked entry go back into the form before the refusal is looked at,
    // so the user sees the same values that are refused or saved.
    edGHYGHS->setText(e.used);
    edGHYYHS->setText(e.usedAppt);
    if (r.refused()) {
        ShowCaptionedBox(r.caption, r.message, IconWarning);
        // The refused field is found by its object name, so the names given in the constructor
        // must agree with those the check returns. If none matches, the focus stays where it is.
        if (auto* w = findChild<QWidget*>(r.field)) w->setFocus();
        return;
    }
    if (TNumberTables::Save(e, as_CZBZ00) == TMaintenanceResult::Saved) accept();
}

void TfrmMZSF_YSGHHB_Edit::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (key == Qt::Key_Escape) {
        // The key comes by reference; zeroing it tells the caller that it is used up.
        key = 0;
        reject();
        return;
    }
    // A button gets Enter first. Only when EnterOnButton declines does the key move the focus on.
    if (!EnterOnButton(sender, key)) EnterToNextControl(key);
}

// ---- list ----

TfrmMZSF_YSGHHB::TfrmMZSF_YSGHHB(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_YSGHHB"));
    setWindowTitle(QStringLiteral("门诊医师号表管理"));
    dtpKSRQ00 = Named(new QDateEdit(today(), this), "dtpKSRQ00");
    dtpJSRQ00 = Named(new QDateEdit(today(), this), "dtpJSRQ00");
    for (QDateEdit* d : {dtpKSRQ00, dtpJSRQ00}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    edKSMC = Named(new QLineEdit(this), "edKSMC");
    edYS = Named(new QLineEdit(this), "edYS");
    qryYSGHHB = new TGridQuery(this);
    dbgYSGHHB = Named(new TDBGridEh(this), "dbgYSGHHB");
    dbgYSGHHB->setToolTip(QStringLiteral("红色表示该号表记录已停诊"));
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"GHMZSJ", "日期", 80},        {"GHQSSJ", "起始时间", 70},   {"GHJSSJ", "截止时间", 70},
                   {"GHKSMC", "门诊科室", 90},    {"GHZKMC", "专科名称", 90},   {"YSXM00", "医生", 70},
                   {"YSXKH0", "胸卡号", 60},      {"GHLBMC", "挂号类别", 80},   {"GHXHS0", "限号", 45},
                   {"YYXHS0", "预约限号", 60},    {"GHYGHS", "已用限号", 60},   {"GHYYHS", "已用预约", 60},
                   {"YYXHMX", "预约明细", 80},    {"CKMC00", "窗口名称", 110},  {"ZZGHMC", "自助挂号标志", 100}};
    for (const auto& c : columns) dbgYSGHHB->AddColumn(QLatin1String(c.field), QString::fromUtf8(c.title), c.width);
    dbgYSGHHB->SetDataSet(qryYSGHHB);
    // TZBZ00 and SFZJGH have no column in the grid, so the delegate needs the dataset itself, and
    // the load must supply both fields.
    dbgYSGHHB->setItemDelegate(new NumberTableRowColours(dbgYSGHHB, qryYSGHHB));
    btnQuery = MaintenanceButton(this, "btnQuery", QStringLiteral("查询(&U)"));
    btnAdd = MaintenanceButton(this, "btnAdd", QStringLiteral("添加(&A)"));
    btnEdit = MaintenanceButton(this, "btnEdit", QStringLiteral("修改(&E)"));
    btnDelete = MaintenanceButton(this, "btnDelete", QStringLiteral("删除(&D)"));
    btnStop = MaintenanceButton(this, "btnStop", QStringLiteral("停诊(&T)"));
    btnAddOn = MaintenanceButton(this, "btnAddOn", QStringLiteral("加号(&F)"));
    btnSelfService = MaintenanceButton(this, "btnSelfService", QStringLiteral("可自助挂号(&Z)"));
    btnIssuing = MaintenanceButton(this, "btnIssuing", QStringLiteral("停号(&H)"));
    btnRegenerate = MaintenanceButton(this, "btnRegenerate", QStringLiteral("重新生成号表(&R)"));
    btnPrint = MaintenanceButton(this, "btnPrint", QStringLiteral("打印(&P)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    // The two buttons exclude each other: the hospital of the login department decides which one
    // is shown.
    const bool issuing = TNumberTables::IssuingButtonShown(LoginSession.DeptHospitalId);
    btnIssuing->setVisible(issuing);
    btnSelfService->setVisible(!issuing);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("日期"), this));
    filters->addWidget(dtpKSRQ00);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(dtpJSRQ00);
    filters->addWidget(new QLabel(QStringLiteral("门诊科室"), this));
    filters->addWidget(edKSMC);
    filters->addWidget(new QLabel(QStringLiteral("医生"), this));
    filters->addWidget(edYS);
    filters->addWidget(btnQuery);
    filters->addStretch();
    // Two rows of buttons, so that every caption shows also on a narrow screen.
    auto* buttons = new QGridLayout;
    int at = 0;
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnStop, btnAddOn, btnSelfService, btnIssuing, btnRegenerate,
                           btnPrint, btnExit}) {
        // Six buttons to a row: btnSelfService, with at = 5, lands in row 0, column 5, and
        // btnIssuing, with at = 6, in row 1, column 0.
        buttons->addWidget(b, at / 6, at % 6);
        ++at;
    }
    auto* v = new QVBoxLayout(this);
    v->addLayout(filters);
    v->addWidget(dbgYSGHHB, 1);
    v->addLayout(buttons);

    InstallPickerKeys(edKSMC, true, [this] {
        QString id, name;
        // The list is filtered by name, so the picked number is not kept. The same holds for the
        // doctor below, who is picked without a department.
        if (PickRegistrationDepartment(this, id, name)) edKSMC->setText(name);
    });
    InstallPickerKeys(edYS, true, [this] {
        QString id, name;
        if (PickDoctor(this, {}, id, name)) edYS->setText(name);
    });
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_YSGHHB::LoadNumberTables);
    connect(qryYSGHHB, &TGridQuery::DataChanged, this, &TfrmMZSF_YSGHHB::rowChanged);
    // The captions depend on the current row, so moving the cursor must refresh them as well as
    // new data. A model set later would bring a new selection model and lose this connection, so
    // the dataset is attached first.
    connect(dbgYSGHHB->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmMZSF_YSGHHB::rowChanged);
    // The new value is worked out from the row as last loaded. Stop and issuing both write the
    // state in TZBZ00 through SetState and differ only in how they choose the next one.
    connect(btnStop, &QPushButton::clicked, this, [this] { toggle(&TNumberTables::SetState, TNumberTables::StopNext(current("TZBZ00"))); });
    connect(btnIssuing, &QPushButton::clicked, this, [this] { toggle(&TNumberTables::SetState, TNumberTables::IssuingNext(current("TZBZ00"))); });
    connect(btnAddOn, &QPushButton::clicked, this, [this] { toggle(&TNumberTables::SetAddOn, TNumberTables::AddOnNext(current("SFZJGH"))); });
    connect(btnSelfService, &QPushButton::clicked, this, [this] { toggle(&TNumberTables::SetSelfService, TNumberTables::SelfServiceNext(current("ZZGHBZ"))); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMZSF_YSGHHB::add);
    connect(btnEdit, &QPushButton::clicked, this, [this] { edit(false); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { edit(true); });
    connect(btnRegenerate, &QPushButton::clicked, this, &TfrmMZSF_YSGHHB::regenerate);
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintMaintenanceList(dbgYSGHHB, windowTitle()); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    setKeyPreview(true);
    // Nothing is loaded yet, so this call greys out the buttons that need a row until the first
    // query.
    rowChanged();
}

QString TfrmMZSF_YSGHHB::current(const char* field) const {
    return qryYSGHHB->DisplayText(dbgYSGHHB->Row(), QLatin1String(field));
}

void TfrmMZSF_YSGHHB::LoadNumberTables() {
    try {
        TNumberTables::Load(*qryYSGHHB, dtpKSRQ00->date().toString(QStringLiteral("yyyyMMdd")),
                            dtpJSRQ00->date().toString(QStringLiteral("yyyyMMdd")), edKSMC->text(), edYS->text());
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查询号表出现错误！"), err.message());
        // Leaves before the cursor, focus and buttons are set, since there is no new result to set
        // them for.
        return;
    }
    if (qryYSGHHB->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的信息!"), IconInformation);
        dtpKSRQ00->setFocus();
    } else {
        // Each successful load starts on the first record; callers that want another row move
        // there afterwards.
        dbgYSGHHB->SetCurrentCell(0, 0);
        dbgYSGHHB->setFocus();
    }
    rowChanged();
}

// Adding, querying, regenerating and leaving work without a row and are not switched here. With no
// rows the captions keep their last wording, as there is no record to take them from.
void TfrmMZSF_YSGHHB::rowChanged() {
    const bool rows = qryYSGHHB->Active() && !qryYSGHHB->IsEmpty();
    for (QPushButton* b : {btnPrint, btnEdit, btnDelete, btnStop, btnAddOn, btnSelfService, btnIssuing}) b->setEnabled(rows);
    if (!rows) return;
    btnStop->setText(TNumberTables::StopCaption(current("TZBZ00")));
    btnAddOn->setText(TNumberTables::AddOnCaption(current("SFZJGH")));
    btnSelfService->setText(TNumberTables::SelfServiceCaption(current("ZZGHBZ")));
    btnIssuing->setText(TNumberTables::IssuingCaption(current("TZBZ00")));
}

void TfrmMZSF_YSGHHB::reloadAt(int row) {
    LoadNumberTables();
    // The row is a position, not a record's identity. If the last of five records (row 4) is
    // deleted, four remain, 4 < 4 fails, and the cursor stays on the first row where the load put
    // it.
    if (row >= 0 && row < qryYSGHHB->RecordCount()) dbgYSGHHB->SetCurrentCell(row, 0);
    rowChanged();
}

void TfrmMZSF_YSGHHB::toggle(bool (*apply)(qint64, const QString&), const QString& value) {
    if (!qryYSGHHB->Active() || qryYSGHHB->IsEmpty()) return;
    // Remembered before the write, because the reload puts the cursor back on the first record. If
    // apply returns false, the list is left as it is.
    const int row = dbgYSGHHB->Row();
    if (apply(current("GHHBID").toLongLong(), value)) reloadAt(row);
}

void TfrmMZSF_YSGHHB::add() {
    TfrmMZSF_YSGHHB_Edit d(this);
    d.SetMode(QStringLiteral("添加"));
    if (RunModal(d) != QDialog::Accepted) return;
    // Both ends of the range move to the new table's day and the department filter is dropped,
    // since either could hide the new entry. The dialog lives on the stack and can still be read
    // here, after it has closed.
    dtpKSRQ00->setDate(d.dtpGHMZSJ->date());
    dtpJSRQ00->setDate(d.dtpGHMZSJ->date());
    edKSMC->clear();
    LoadNumberTables();
    if (!qryYSGHHB->IsEmpty()) dbgYSGHHB->SetCurrentCell(qryYSGHHB->RecordCount() - 1, 0);
    rowChanged();
}

void TfrmMZSF_YSGHHB::edit(bool remove) {
    if (!qryYSGHHB->Active() || qryYSGHHB->IsEmpty()) return;
    const int row = dbgYSGHHB->Row();
    // Only a first look: the procedure decides under the row's lock on the stored counts.
    if (remove && (current("GHYGHS").toLongLong() != 0 || current("GHYYHS").toLongLong() != 0)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该号表记录已被使用,不能再被删除!"), IconWarning);
        return;
    }
    TfrmMZSF_YSGHHB_Edit d(this);
    // Fill first, then set the mode: SetMode locks fields by the counts in the form and keeps the
    // category it finds there.
    d.FillFrom(*qryYSGHHB, row, !remove);
    d.SetMode(remove ? QStringLiteral("删除") : QStringLiteral("修改"));
    if (RunModal(d) == QDialog::Accepted && !remove) {
        dtpKSRQ00->setDate(d.dtpGHMZSJ->date());
        dtpJSRQ00->setDate(d.dtpGHMZSJ->date());
        edKSMC->clear();
    }
    // Runs after a cancel too, so the list shows the stored state even if somebody else changed it
    // meanwhile.
    reloadAt(row);
}

void TfrmMZSF_YSGHHB::regenerate() {
    TfrmMZSF_CREATEYSGHHB d(this);
    if (RunModal(d) != QDialog::Accepted) return;
    // The list takes over the generated range, while the department and doctor filters stay and
    // still narrow what is shown.
    dtpKSRQ00->setDate(d.dtpKSRQ00->date());
    dtpJSRQ00->setDate(d.dtpJSRQ00->date());
    LoadNumberTables();
}

void TfrmMZSF_YSGHHB::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    ListWindowEnter(this, dbgYSGHHB, dtpKSRQ00, sender, key);
}

// The request is not looked at: the window opens with today as its range and an empty list. The
// caller receives the new window.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YSGHHB, [](const TWindowRequest&) { return new TfrmMZSF_YSGHHB; });
