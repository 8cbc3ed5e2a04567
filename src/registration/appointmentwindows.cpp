/*
 * Puts two searchable appointment lists on screen: one for appointments kept as registration rows,
 * which can be taken over, cancelled or voided, and one for online appointments, which can be
 * picked or checked in. Both collect their fields into criteria, run the built query through
 * loadRows into rows_, and fill the grid from it. Grid row r stands for rows_[r], and the actions
 * find their record through that index. Actions that change a state leave rows_ alone and search
 * again. The online dialog searches as its fields change, held back by settingUp_ while it is
 * being built.
 */
#include "registration/appointmentwindows.h"

#include "cards/cardcheck.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "registration/appointments.h"
#include "registration/registrationrules.h"
#include "registration/registrationwindow.h"
#include "registration/schedulewidgets.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Qt reports the main key as Key_Return and the keypad key as Key_Enter.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Runs the list's statement into rows by upper-case column name; false after a shown failure.
bool loadRows(const TFinderQuery& query, QList<QVariantMap>& rows) {
    // Cleared before the query runs, so a failed statement does not leave the previous search's
    // rows behind.
    rows.clear();
    try {
        DbQuery& q = dm().QueryTEMP;
        // The query object is shared and may still be open from earlier use, for instance after an
        // error skipped the Close below.
        q.Close();
        q.SetSql(query.sql);
        for (const auto& b : query.binds) q.Bind(b.first, b.second);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QVariantMap row;
            // Map keys are case-sensitive, so the names are raised to upper case to match the
            // look-ups in this code. Every value is kept as text.
            for (int i = 0; i < q.FieldCount(); ++i) row.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
            rows << row;
        }
        q.Close();
        return true;
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
}

// Row r of the grid shows rows[r], and CurrentRow relies on it; sorting the grid without the list
// would make the actions hit another record.
void fillGrid(QTableWidget* grid, const QList<QVariantMap>& rows, const QStringList& fields) {
    // Going through zero drops the old cells and the old current row before the new ones are made.
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c) grid->setItem(r, c, MakeListCell(rows[r].value(fields[c]).toString().trimmed()));
    // The first row becomes current at once, so the actions have a record without a click.
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

// The order has to follow the column captions given to this window's grid; fillGrid pairs them by
// position alone.
const QStringList kManagementFields = {QStringLiteral("GHH000"), QStringLiteral("BRBLH0"), QStringLiteral("XM0000"),
                                       QStringLiteral("XB0000"), QStringLiteral("GHRQ00"), QStringLiteral("GHSJ00"),
                                       QStringLiteral("GHLBMC"), QStringLiteral("GHKSMC")};
// Paired by position with the 18 captions of the online grid. The hidden column numbers there
// count along this list too, so inserting a field shifts them.
const QStringList kOnlineFields = {QStringLiteral("BDQK00"), QStringLiteral("GHCJ00"), QStringLiteral("ID"),
                                   QStringLiteral("NAMES"), QStringLiteral("SEX"), QStringLiteral("BIRTHDAY"),
                                   QStringLiteral("CONTACTTEL"), QStringLiteral("IDCARD"), QStringLiteral("GHRQ00"),
                                   QStringLiteral("TIMESPANDESC"), QStringLiteral("BMMC00"), QStringLiteral("ZWXM00"),
                                   QStringLiteral("CUSTODIAN"), QStringLiteral("ADDRESS"), QStringLiteral("BRPYSM"),
                                   QStringLiteral("BRWBSM"), QStringLiteral("MEDID"), QStringLiteral("MID")};
}  // namespace

// ---------------------------------------------------------------------------------------------
// 门诊病人预约管理

TfrmMZSF_YYBRGL::TfrmMZSF_YYBRGL(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_YYBRGL"));
    setWindowTitle(QStringLiteral("门诊病人预约管理"));
    auto* box = new QGroupBox(QStringLiteral("查询预约挂号病人"), this);
    edFromDate = Named(new QDateEdit(box), "edFromDate");
    edToDate = Named(new QDateEdit(box), "edToDate");
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Both ends start at the server's date, so the first search covers a single day whatever
        // the workstation's clock says.
        d->setDate(GetServerDateTime().date());
    }
    edICKH00 = Named(new QLineEdit(box), "edICKH00");
    edGHH000 = Named(new QLineEdit(box), "edGHH000");
    edBRBLH0 = Named(new QLineEdit(box), "edBRBLH0");
    btnRead = MaintenanceButton(box, "btnRead", QStringLiteral("读卡(&R)"));
    btnQuery = MaintenanceButton(box, "btnQuery", QStringLiteral("查询(&U)"));
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("预约日期"), box), 0, 0);
    g->addWidget(edFromDate, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), box), 0, 2);
    g->addWidget(edToDate, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("就诊卡号"), box), 0, 4);
    g->addWidget(edICKH00, 0, 5);
    g->addWidget(btnRead, 0, 6);
    g->addWidget(new QLabel(QStringLiteral("挂号号"), box), 1, 0);
    g->addWidget(edGHH000, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("病历号"), box), 1, 2);
    g->addWidget(edBRBLH0, 1, 3);
    g->addWidget(btnQuery, 1, 6);
    g->setColumnStretch(7, 1);
    grid = MakeListGrid(this, "grid",
                        {QStringLiteral("挂号号"), QStringLiteral("病历号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                         QStringLiteral("预约日期"), QStringLiteral("预约时间"), QStringLiteral("挂号类别"), QStringLiteral("挂号科室")},
                        {110, 110, 80, 50, 90, 80, 100});
    btnTakeOver = MaintenanceButton(this, "btnTakeOver", QStringLiteral("接收预约挂号病人(&A)"));
    btnCancel = MaintenanceButton(this, "btnCancel", QStringLiteral("取消预约挂号(&D)"));
    btnVoid = MaintenanceButton(this, "btnVoid", QStringLiteral("作废预约挂号(&F)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnTakeOver, btnCancel, btnVoid, btnExit}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(grid, 1);
    v->addLayout(buttons);
    SetupCardEdit(btnRead, edICKH00);
    // Qt runs the filter installed last first, so this window sees a key in the card field before
    // any filter installed earlier.
    edICKH00->installEventFilter(this);
    connect(btnQuery, &QPushButton::clicked, this, &TfrmMZSF_YYBRGL::SearchAppointments);
    connect(btnRead, &QPushButton::clicked, this, [this] {
        QString cardNo;
        ReadCardChecked(QStringLiteral("1"), cardNo);
        // Written back even when empty, so a read that gives no number clears an older one; only a
        // number that was read starts a search.
        edICKH00->setText(cardNo);
        if (!cardNo.trimmed().isEmpty()) SearchAppointments();
    });
    connect(btnTakeOver, &QPushButton::clicked, this, &TfrmMZSF_YYBRGL::TakeOver);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMZSF_YYBRGL::CancelAppointment);
    connect(btnVoid, &QPushButton::clicked, this, &TfrmMZSF_YYBRGL::VoidAppointment);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    updateButtons();
}

// Follows the list, not the current row, which is why each action still checks CurrentRow for an
// empty map.
void TfrmMZSF_YYBRGL::updateButtons() {
    for (QPushButton* b : {btnTakeOver, btnCancel, btnVoid}) b->setEnabled(!rows_.isEmpty());
}

// The grid gives -1 when no cell is current. That and an index past the list yield an empty map,
// which callers test with isEmpty.
QVariantMap TfrmMZSF_YYBRGL::CurrentRow() const {
    const int r = grid->currentRow();
    return r >= 0 && r < rows_.size() ? rows_[r] : QVariantMap();
}

void TfrmMZSF_YYBRGL::SearchAppointments() {
    TAppointmentCriteria c;
    c.fromDate = edFromDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.cardNo = edICKH00->text();
    c.regNo = edGHH000->text();
    c.recordNo = edBRBLH0->text();
    loadRows(BuildAppointmentQuery(c), rows_);
    fillGrid(grid, rows_, kManagementFields);
    // Comes after the load, so that an empty result switches the three actions off before the box
    // below opens.
    updateButtons();
    if (rows_.isEmpty()) {
        ShowCaptionedBox(QStringLiteral("信息框"), QStringLiteral("系统没有查找到预约挂号的病人!"), IconInformation);
        edBRBLH0->setFocus();
    }
}

// Runs its checks in order: the card, the operator's consent, the right to open the desk. The
// registration window is made only after all three, so stopping earlier leaves nothing to undo.
void TfrmMZSF_YYBRGL::TakeOver() {
    const QVariantMap row = CurrentRow();
    if (row.isEmpty()) return;
    QString card;
    try {
        card = GetPatientCardNo(row.value(QStringLiteral("BRID00")).toLongLong()).trimmed();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    // The card field must hold exactly the patient's number, spaces at the ends aside. When the
    // look-up gives an empty number, the field has to be empty as well.
    if (edICKH00->text().trimmed() != card) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该病人是持卡病人,请先输入就诊卡后,再进行本操作!"), IconInformation);
        return;
    }
    if (!AskYesNo(QStringLiteral("确定要接收该病人的预约挂号的信息吗?"), QStringLiteral("接收预约"))) return;
    // the registration window is the registration desk's module
    if (!OperatorMayOpen(QStringList{QStringLiteral("Action_GH_GH00"), QStringLiteral("Action_GH_GHGZ")})) return;
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_BRGH00");
    r.mode = QStringLiteral("0");
    r.args.append({QStringLiteral("RegistrationFromAppointment"), QStringLiteral("Y")});
    // The cast gives null both when no window came back and when it is of another class; either
    // way the take-over stops here.
    auto* w = qobject_cast<TfrmMZSF_BRGH00*>(CreateRegisteredWindow(r));
    if (!w) return;
    // The window's show handling runs inside this call, before the appointment is loaded into it.
    w->show();
    // a failed take-over has reported itself and its window goes; this list stays
    if (!w->TakeOverAppointment(row.value(QStringLiteral("GHID00")).toLongLong())) return;
    close();
}

// Shared by cancel and void, which differ in flag and texts. The record is fetched before the
// question, so the id acted on is the one that was current when the button was pressed.
void TfrmMZSF_YYBRGL::changeState(const QString& flag, const QString& question, const QString& caption) {
    const QVariantMap row = CurrentRow();
    if (row.isEmpty() || !AskYesNo(question, caption)) return;
    // Only a successful change reloads the list. When that leaves it empty, the search shows its
    // not-found box as after any other search.
    if (ChangeAppointmentState(row.value(QStringLiteral("GHID00")).toLongLong(), flag)) SearchAppointments();
}

void TfrmMZSF_YYBRGL::CancelAppointment() {
    changeState(QStringLiteral("0"), QStringLiteral("确定要取消该病人的预约挂号的信息吗?"), QStringLiteral("取消预约"));
}

void TfrmMZSF_YYBRGL::VoidAppointment() {
    changeState(QStringLiteral("2"), QStringLiteral("确定要作废该病人的预约挂号吗?"), QStringLiteral("作废预约"));
}

bool TfrmMZSF_YYBRGL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edICKH00 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // CardFieldKey sees each key pressed in the field and its result decides whether to
        // search. Enter is then swallowed, while other keys go on to the field so that typing
        // works.
        if (CardFieldKey(edICKH00, k->key())) SearchAppointments();
        return isEnter(k->key());
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_YYBRGL, [](const TWindowRequest&) { return new TfrmMZSF_YYBRGL; });

// ---------------------------------------------------------------------------------------------
// 爱康预约挂号号表

TfrmMZSF_IKYYGHHB::TfrmMZSF_IKYYGHHB(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_IKYYGHHB"));
    setWindowTitle(QStringLiteral("爱康预约挂号号表"));
    // Setting radios and dates below fires signals that are already connected by then; while this
    // is true, scheduleSearch and dateLeft ignore them.
    settingUp_ = true;
    edCARDID = Named(new QLineEdit(this), "edCARDID");
    // Digits only; an empty field is accepted too, which leaves the number out of the search.
    edCARDID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edCARDID));
    edPhone = Named(new QLineEdit(this), "edPhone");
    edPatient = Named(new QLineEdit(this), "edPatient");
    edIdCard = Named(new QLineEdit(this), "edIdCard");
    edDoctor = Named(new QLineEdit(this), "edDoctor");
    edICKH00 = Named(new QLineEdit(this), "edICKH00");
    edFromDate = Named(new QDateEdit(this), "edFromDate");
    edToDate = Named(new QDateEdit(this), "edToDate");
    for (QDateEdit* d : {edFromDate, edToDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    rbBRBLH0 = Named(new QRadioButton(QStringLiteral("按病历号(&B)"), this), "rbBRBLH0");
    rbPYSM = Named(new QRadioButton(QStringLiteral("按拼音码(&P)"), this), "rbPYSM");
    rbWBSM = Named(new QRadioButton(QStringLiteral("按五笔码(&N)"), this), "rbWBSM");
    rbName = Named(new QRadioButton(QStringLiteral("按姓名(&X)"), this), "rbName");
    rbPYSM->setChecked(true);
    auto* patientRadios = new QWidget(this);
    auto* pr = new QHBoxLayout(patientRadios);
    pr->setContentsMargins(0, 0, 0, 0);
    // Adding the buttons to this layout moves them under patientRadios. Radio buttons exclude one
    // another only among children of the same parent, so this must happen before rbYSPYSM is
    // checked below, or that would uncheck rbPYSM.
    for (QRadioButton* b : {rbBRBLH0, rbPYSM, rbWBSM, rbName}) pr->addWidget(b);
    rbXKH = Named(new QRadioButton(QStringLiteral("按胸卡号(&B)"), this), "rbXKH");
    rbYSPYSM = Named(new QRadioButton(QStringLiteral("按拼音码(&P)"), this), "rbYSPYSM");
    rbYSWBSM = Named(new QRadioButton(QStringLiteral("按五笔码(&N)"), this), "rbYSWBSM");
    rbYSPYSM->setChecked(true);
    auto* doctorRadios = new QWidget(this);
    auto* dr = new QHBoxLayout(doctorRadios);
    dr->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton* b : {rbXKH, rbYSPYSM, rbYSWBSM}) dr->addWidget(b);
    patientRadios->hide();
    doctorRadios->hide();
    CheckBox1 = Named(new QCheckBox(QStringLiteral("诊疗卡号"), this), "CheckBox1");
    btnCheckIn = MaintenanceButton(this, "btnCheckIn", QStringLiteral("报到(&Q)"));
    btnCheckIn->setToolTip(QStringLiteral("报到(F3)"));
    btnCancel = MaintenanceButton(this, "btnCancel", QStringLiteral("取消"));
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("预约挂号"), this), 0, 0);
    g->addWidget(edCARDID, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("电话"), this), 0, 2);
    g->addWidget(edPhone, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("患者"), this), 0, 4);
    g->addWidget(edPatient, 0, 5);
    g->addWidget(patientRadios, 0, 6, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("开诊日期"), this), 1, 0);
    g->addWidget(edFromDate, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("--"), this), 1, 2);
    g->addWidget(edToDate, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("证件号码"), this), 1, 4);
    g->addWidget(edIdCard, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("医生"), this), 2, 0);
    g->addWidget(edDoctor, 2, 1);
    g->addWidget(doctorRadios, 2, 2, 1, 3);
    g->addWidget(CheckBox1, 2, 4);
    g->addWidget(edICKH00, 2, 5);
    g->addWidget(btnCheckIn, 2, 6);
    g->addWidget(btnCancel, 2, 7);
    g->setColumnStretch(8, 1);
    grid = MakeListGrid(this, "grid",
                        {QStringLiteral("报到"), QStringLiteral("厂家"), QStringLiteral("预约号"), QStringLiteral("病人姓名"),
                         QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("联系电话"), QStringLiteral("证件号码"),
                         QStringLiteral("挂号日期"), QStringLiteral("挂号时段"), QStringLiteral("挂号科室"), QStringLiteral("医生"),
                         QStringLiteral("监护人"), QStringLiteral("地址"), QStringLiteral("拼音码"), QStringLiteral("五笔码"),
                         QStringLiteral("病历号"), QStringLiteral("就诊卡号")},
                        {50, 44, 70, 70, 40, 80, 100, 160, 76, 90, 80, 56, 60, 100, 60, 60, 110, 120});
    // Counted from 0: CUSTODIAN, BRPYSM and BRWBSM. The cells are still filled, only not shown.
    for (int hidden : {12, 14, 15}) grid->setColumnHidden(hidden, true);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(grid, 1);
    resize(1100, 520);

    // Null because this dialog has no read button to go with the field.
    SetupCardEdit(nullptr, edICKH00);
    // the search-column choice shows while its field has the focus
    connect(qApp, &QApplication::focusChanged, this, [this, patientRadios, doctorRadios](QWidget*, QWidget* now) {
        // Focus leaving the application (null) or going to another window changes nothing, so the
        // choice is still there on return.
        if (!now || now->window() != this) return;
        // Clicking a radio takes the focus from the text field. Without this test the row of
        // radios would vanish as soon as it was used.
        const bool inRadios = now->parentWidget() == patientRadios || now->parentWidget() == doctorRadios;
        if (inRadios) return;
        patientRadios->setVisible(now == edPatient);
        doctorRadios->setVisible(now == edDoctor);
    });
    // The card field is left out on purpose of this loop: its text reaches the query only with
    // CheckBox1 ticked, and its own keys are handled in eventFilter.
    for (QLineEdit* e : {edCARDID, edPhone, edPatient, edIdCard, edDoctor})
        connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_IKYYGHHB::scheduleSearch);
    for (QRadioButton* b : {rbBRBLH0, rbPYSM, rbWBSM, rbName, rbXKH, rbYSPYSM, rbYSWBSM})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // One choice toggles two buttons, the old one off and the new one on; only the latter
            // counts.
            if (on) scheduleSearch();
        });
    connect(edFromDate, &QDateEdit::dateChanged, this, &TfrmMZSF_IKYYGHHB::dateLeft);
    connect(edToDate, &QDateEdit::dateChanged, this, &TfrmMZSF_IKYYGHHB::dateLeft);
    // Ticking or unticking changes whether the card number narrows the list, so the list is read
    // again.
    connect(CheckBox1, &QCheckBox::clicked, this, &TfrmMZSF_IKYYGHHB::scheduleSearch);
    connect(grid, &QTableWidget::currentCellChanged, this, &TfrmMZSF_IKYYGHHB::updateCheckIn);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &TfrmMZSF_IKYYGHHB::pick);
    connect(btnCheckIn, &QPushButton::clicked, this, &TfrmMZSF_IKYYGHHB::CheckIn);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The keys in eventFilter, F3 included, work while one of these has the focus. The date fields
    // are not among them and keep their own arrow keys. The casts give the braced list a single
    // element type.
    for (QWidget* w : {static_cast<QWidget*>(edCARDID), static_cast<QWidget*>(edPhone), static_cast<QWidget*>(edPatient),
                       static_cast<QWidget*>(edIdCard), static_cast<QWidget*>(edDoctor), static_cast<QWidget*>(edICKH00),
                       static_cast<QWidget*>(grid)})
        w->installEventFilter(this);

    // the operator's look-up setting picks the patient column
    const QString field = LoadedParameters.FZSRF0.trimmed();
    // Any other setting leaves the pinyin choice made above in place.
    if (field == QStringLiteral("编码")) rbBRBLH0->setChecked(true);
    else if (field == QStringLiteral("五笔码")) rbWBSM->setChecked(true);
    const QDate today = GetServerDateTime().date();
    edFromDate->setDate(today);
    // Today and the six days after it, seven in all: from the 1st the range ends on the 7th.
    edToDate->setDate(today.addDays(6));
    // Cleared after the last preset; the first search is left to showEvent.
    settingUp_ = false;
    updateCheckIn();
}

void TfrmMZSF_IKYYGHHB::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A name handed over before the dialog opens must be looked up in NAMES, not in the code
    // column the operator's setting chose.
    if (!edPatient->text().trimmed().isEmpty()) rbName->setChecked(true);
    SearchAppointments();
    // With neither a card nor a name given, the operator starts in the card field.
    if (waitingCard_.trimmed().isEmpty() && edPatient->text().trimmed().isEmpty()) edICKH00->setFocus();
}

// Meant to be called before the dialog is shown, as it starts no search itself. waitingCard_ is
// what CheckSelection compares with; the number narrows the list only when CheckBox1 is ticked.
void TfrmMZSF_IKYYGHHB::SetCardFilter(const QString& cardNo) {
    const QDate today = GetServerDateTime().date();
    // Blocked until the function returns, so the new dates do not run dateLeft and queue a search.
    const QSignalBlocker a(edFromDate), b(edToDate), c(edICKH00);
    edFromDate->setDate(today);
    edToDate->setDate(today.addDays(6));
    waitingCard_ = cardNo.trimmed();
    edICKH00->setText(waitingCard_);
}

void TfrmMZSF_IKYYGHHB::SetNameFilter(const QString& name) {
    const QDate today = GetServerDateTime().date();
    // Holds back textChanged as well as the date signals; showEvent does the search with the name
    // in place.
    const QSignalBlocker a(edFromDate), b(edToDate), c(edPatient);
    edFromDate->setDate(today);
    edToDate->setDate(today.addDays(6));
    waitingName_ = name.trimmed();
    edPatient->setText(waitingName_);
}

void TfrmMZSF_IKYYGHHB::scheduleSearch() {
    // a burst of keystrokes gives one search, once the keys are through
    if (settingUp_ || searchQueued_) return;
    searchQueued_ = true;
    // Queued, so it runs when control is back in the event loop; typing "abc" in one burst sets
    // the flag once and searches once. With `this` as context the call is dropped if the dialog is
    // gone by then.
    QMetaObject::invokeMethod(this, [this] {
        // Reset before the search, so a change made while the search runs, say behind an error
        // box, can queue the next one.
        searchQueued_ = false;
        SearchAppointments();
    }, Qt::QueuedConnection);
}

// Only the start is held to today or later. An end before the start is let through, and the
// query's between then finds no rows.
void TfrmMZSF_IKYYGHHB::dateLeft() {
    if (settingUp_) return;
    const QDate today = GetServerDateTime().date();
    if (edFromDate->date() < today) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号日期不能小于当天日期!"), IconWarning);
        // Without the blocker, setting the date back would enter this method again and queue its
        // search from there.
        const QSignalBlocker b(edFromDate);
        edFromDate->setDate(today);
    }
    scheduleSearch();
}

// Reads the fields afresh each time, so every trigger, typed, clicked or on show, gives the same
// query for the same fields. Empty fields add no condition. An empty result brings no box, which
// would break in on typing.
void TfrmMZSF_IKYYGHHB::SearchAppointments() {
    TOnlineCriteria c;
    c.fromDate = edFromDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = edToDate->date().toString(QStringLiteral("yyyyMMdd"));
    c.patientText = edPatient->text();
    // The last branch serves rbPYSM, so no separate test for it is needed; the doctor column below
    // works the same way with rbYSPYSM.
    c.patientColumn = rbBRBLH0->isChecked() ? QStringLiteral("BRBLH0")
                      : rbWBSM->isChecked() ? QStringLiteral("BRWBSM")
                      : rbName->isChecked() ? QStringLiteral("NAMES")
                                            : QStringLiteral("BRPYSM");
    c.doctorText = edDoctor->text();
    c.doctorColumn = rbXKH->isChecked() ? QStringLiteral("XKH000") : rbYSWBSM->isChecked() ? QStringLiteral("YSWBSM") : QStringLiteral("YSPYSM");
    if (CheckBox1->isChecked()) c.cardNo = edICKH00->text();
    c.appointmentNo = edCARDID->text();
    c.phone = edPhone->text();
    c.idNo = edIdCard->text();
    c.prefixOnly = LoadedParameters.IPTDRT == QLatin1String("Y");
    loadRows(BuildOnlineAppointmentQuery(c), rows_);
    fillGrid(grid, rows_, kOnlineFields);
    // Called directly as well as through the grid's signal, since the button must follow the new
    // rows even when the grid reports no change of cell.
    updateCheckIn();
}

QVariantMap TfrmMZSF_IKYYGHHB::CurrentRow() const {
    const int r = grid->currentRow();
    return r >= 0 && r < rows_.size() ? rows_[r] : QVariantMap();
}

// A row whose BDRQ00 is filled cannot be checked in. CheckIn tests the button's state again, so
// this is the one place where that rule is kept.
void TfrmMZSF_IKYYGHHB::updateCheckIn() {
    const QVariantMap row = CurrentRow();
    btnCheckIn->setEnabled(!row.isEmpty() && row.value(QStringLiteral("BDRQ00")).toString().trimmed().isEmpty());
}

// Expects a real row, which pick ensures through MANID. The time rule comes first and is final; a
// differing card is only a question the operator may answer with yes.
bool TfrmMZSF_IKYYGHHB::CheckSelection() {
    const QVariantMap row = CurrentRow();
    QDateTime now;
    try {
        // Asked at each pick, because the list may have been on screen long enough for a span to
        // run out.
        now = GetServerDateTime();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return false;
    }
    const QString refusal = OnlinePickRefusal(row, now, LoginSession.ServerHospitalId);
    if (!refusal.isEmpty()) {
        ShowWarningBox(refusal);
        return false;
    }
    // Compared with the card handed over, not with the text now in the field. With no card handed
    // over, a row that carries an MID brings up the question.
    if (row.value(QStringLiteral("MID")).toString().trimmed() != waitingCard_)
        return AskYesNo(QStringLiteral("待挂号病人的诊疗卡号和选中预约信息的诊疗卡号不一致，是否继续？"), QStringLiteral("警告"));
    return true;
}

// Outside picking mode Enter and a double click do nothing here. A blank MANID, which includes
// having no current row, closes the dialog as cancelled; otherwise it stays open until a row
// passes CheckSelection.
void TfrmMZSF_IKYYGHHB::pick() {
    if (!Picker) return;
    if (CurrentRow().value(QStringLiteral("MANID")).toString().trimmed().isEmpty()) {
        reject();
        return;
    }
    if (CheckSelection()) accept();
}

void TfrmMZSF_IKYYGHHB::CheckIn() {
    const QVariantMap row = CurrentRow();
    if (row.isEmpty() || row.value(QStringLiteral("MANID")).toString().trimmed().isEmpty() || !btnCheckIn->isEnabled()) return;
    if (!AskYesNo(QStringLiteral("确认把患者“") + row.value(QStringLiteral("NAMES")).toString().trimmed() +
                      QStringLiteral("”改为“已报到”状态吗？"),
                  QStringLiteral("提示")))
        return;
    // The result is not needed: after a refusal the row may have changed at another desk, so the
    // list is read again in either case.
    CheckInOnlineAppointment(row.value(QStringLiteral("YYID00")).toLongLong());
    SearchAppointments();
}

void TfrmMZSF_IKYYGHHB::moveRow(int delta) {
    // With no rows the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (rows_.isEmpty()) return;
    // With 30 rows and row 20 current, a step of 18 gives 38 and stops at 29. With no current row,
    // -1 and a step up give -2 and stop at 0.
    const int r = std::clamp(grid->currentRow() + delta, 0, static_cast<int>(rows_.size()) - 1);
    grid->setCurrentCell(r, 0);
}

bool TfrmMZSF_IKYYGHHB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_F3) {
        // A click on a disabled button has no effect, so F3 obeys the same rule as the mouse.
        btnCheckIn->click();
        return true;
    }
    // Handled before the general Enter rule, so that CardFieldKey gets the key first and a search
    // it asks for is done before pick looks at the current row.
    if (watched == edICKH00) {
        if (CardFieldKey(edICKH00, k->key())) SearchAppointments();
        if (isEnter(k->key())) {
            if (!edICKH00->text().trimmed().isEmpty()) pick();
            // Swallowed even when the field is empty, or Enter would go on to the dialog and could
            // press its default button.
            return true;
        }
        return false;
    }
    if (isEnter(k->key()) || (k->key() == Qt::Key_Space && watched == grid)) {
        pick();
        return true;
    }
    // The grid moves its own current row. From the search fields these keys move it too, so the
    // operator can type and choose without leaving the field.
    if (watched != grid) {
        switch (k->key()) {
        case Qt::Key_Up: moveRow(-1); return true;
        case Qt::Key_Down: moveRow(1); return true;
        // A fixed step, not tied to how many rows are visible.
        case Qt::Key_PageUp: moveRow(-18); return true;
        case Qt::Key_PageDown: moveRow(18); return true;
        // Space picks here as well, so it does not reach the text of these fields.
        case Qt::Key_Space: pick(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A dialog made through the registry deletes itself when closed, accepted or rejected, so whoever
// opens it this way must not use the pointer after that.
KAVREL_REGISTER_WINDOW(TfrmMZSF_IKYYGHHB, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_IKYYGHHB(r.owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
});
