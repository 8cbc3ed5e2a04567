/*
 * Shows the booking window for a patient handed in from outside, lets the user choose category,
 * department, doctor, day and time slot, then saves the booking and previews the notice. Changes
 * to the choices run through small handlers that refresh the fee and drop a chosen number table,
 * since that table belonged to the earlier choice. The loading_ flag holds those handlers back
 * while code fills several fields at once. Entry() gathers the widgets and the kept fee_ and
 * tableId_ into one record, which is both checked and saved.
 */
#include "registration/appointmentbookingwindow.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "registration/numbertablepicker.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Returns the list items only, not text typed into an editable box. SaveAppointment compares the
// typed text against them.
QStringList comboItems(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

// Only typing is blocked; setText still works, which is how the pickers and the fee query fill
// these boxes. A default QColor is invalid, so the text colour then stays as it was.
void setReadOnlyLook(QLineEdit* e, const QColor& text = QColor()) {
    e->setReadOnly(true);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    if (text.isValid()) p.setColor(QPalette::Text, text);
    e->setPalette(p);
}
}  // namespace

TfrmMZSF_YYGH00::TfrmMZSF_YYGH00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_YYGH00"));
    setWindowTitle(QStringLiteral("门诊病人预约挂号"));
    auto* patient = new QGroupBox(QStringLiteral("病人信息"), this);
    auto* pg = new QGridLayout(patient);
    // The names matter beyond this window: CheckAppointmentEntry refers to edBRLX00 and others by
    // name, and SaveAppointment searches for the widget with that name.
    const auto edit = [&](const char* name) { return Named(new QLineEdit(patient), name); };
    edBRBLH0 = edit("edBRBLH0");
    edBRXM00 = edit("edBRXM00");
    edBRXB00 = edit("edBRXB00");
    edBRCSRQ = Named(new QDateEdit(patient), "edBRCSRQ");
    edBRCSRQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edBRZJBH = edit("edBRZJBH");
    edBRZJLX = edit("edBRZJLX");
    edFBMC00 = edit("edFBMC00");
    edBRMZ00 = edit("edBRMZ00");
    edBRZY00 = edit("edBRZY00");
    edTYDWMC = edit("edTYDWMC");
    edBRJTDZ = edit("edBRJTDZ");
    edBRLX00 = edit("edBRLX00");
    edBRDH00 = edit("edBRDH00");
    const QList<QPair<QString, QWidget*>> patientFields = {
        {QStringLiteral("病 历 号"), edBRBLH0}, {QStringLiteral("姓    名"), edBRXM00}, {QStringLiteral("性    别"), edBRXB00},
        {QStringLiteral("出生日期"), edBRCSRQ}, {QStringLiteral("证件号码"), edBRZJBH}, {QStringLiteral("证件类型"), edBRZJLX},
        {QStringLiteral("费    别"), edFBMC00}, {QStringLiteral("民    族"), edBRMZ00}, {QStringLiteral("职    业"), edBRZY00},
        {QStringLiteral("单位名称"), edTYDWMC}, {QStringLiteral("家庭地址"), edBRJTDZ}, {QStringLiteral("初 复 诊"), edBRLX00},
        {QStringLiteral("家庭电话"), edBRDH00}};
    // Three label and field pairs per row: index 4 gives row 1 and column 2, so its label sits in
    // column 2 and its field in column 3.
    for (int i = 0; i < patientFields.size(); ++i) {
        const int row = i / 3, col = (i % 3) * 2;
        pg->addWidget(new QLabel(patientFields[i].first, patient), row, col);
        pg->addWidget(patientFields[i].second, row, col + 1);
        patientFields[i].second->setFocusPolicy(Qt::ClickFocus);  // out of the tab order, still editable
    }

    auto* booking = new QGroupBox(QStringLiteral("预约信息"), this);
    auto* bg = new QGridLayout(booking);
    edGHLBMC_2 = Named(new QComboBox(booking), "edGHLBMC_2");
    edGHLBMC_2->setEditable(true);
    edGHKSMC_2 = Named(new QLineEdit(booking), "edGHKSMC_2");
    // The hidden box holds the id that belongs to the department name shown beside it. Code that
    // sets one must set the other, because the save sends the id.
    edGHKSBH_2 = Named(new QLineEdit(booking), "edGHKSBH_2");
    edGHKSBH_2->hide();
    edYSXM00_2 = Named(new QLineEdit(booking), "edYSXM00_2");
    edYSXKH0_2 = Named(new QLineEdit(booking), "edYSXKH0_2");
    edYSXKH0_2->hide();
    setReadOnlyLook(edGHKSMC_2);
    setReadOnlyLook(edYSXM00_2);
    edGHKSMC_2->setPlaceholderText(QStringLiteral("空格键选择"));
    edYSXM00_2->setPlaceholderText(QStringLiteral("空格键选择"));
    edGHRQ00 = Named(new QDateEdit(booking), "edGHRQ00");
    edGHRQ00->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edGHRQ00->setCalendarPopup(true);
    CheckBox1 = Named(new QCheckBox(QStringLiteral("预约时间"), booking), "CheckBox1");
    edFromTime = Named(new QTimeEdit(booking), "edFromTime");
    edTotime = Named(new QTimeEdit(booking), "edTotime");
    // Both times stay disabled until CheckBox1 is ticked, matching the slot text, which is empty
    // without the tick.
    for (QTimeEdit* t : {edFromTime, edTotime}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        t->setEnabled(false);
    }
    // Being editable, this box and the priority box accept free text, so their content is tested
    // against their lists before saving.
    edLNYD00_2 = Named(new QComboBox(booking), "edLNYD00_2");
    edLNYD00_2->setEditable(true);
    edLNYD00_2->addItems({QStringLiteral("是"), QStringLiteral("否")});
    edYXJB00_2 = Named(new QComboBox(booking), "edYXJB00_2");
    edYXJB00_2->setEditable(true);
    edGHF000_2 = Named(new QLineEdit(booking), "edGHF000_2");
    setReadOnlyLook(edGHF000_2);
    edGHFJF0_2 = Named(new QLineEdit(booking), "edGHFJF0_2");
    setReadOnlyLook(edGHFJF0_2, Qt::red);
    auto* times = new QHBoxLayout;
    times->addWidget(CheckBox1);
    times->addWidget(edFromTime);
    times->addWidget(new QLabel(QStringLiteral("至"), booking));
    times->addWidget(edTotime);
    times->addStretch();
    const auto add = [&](int row, int col, const QString& text, QWidget* w) {
        bg->addWidget(new QLabel(text, booking), row, col);
        bg->addWidget(w, row, col + 1);
    };
    add(0, 0, QStringLiteral("预约类别*"), edGHLBMC_2);
    add(0, 2, QStringLiteral("预约科室*"), edGHKSMC_2);
    add(0, 4, QStringLiteral("预约医生"), edYSXM00_2);
    add(1, 0, QStringLiteral("就诊日期"), edGHRQ00);
    // Spans columns 2 to 5, the width of two label and field pairs.
    bg->addLayout(times, 1, 2, 1, 4);
    add(2, 0, QStringLiteral("老年优待*"), edLNYD00_2);
    add(2, 2, QStringLiteral("优先级别"), edYXJB00_2);
    add(2, 4, QStringLiteral("挂 号 费"), edGHF000_2);
    add(3, 0, QStringLiteral("备    注"), edGHFJF0_2);
    // The add() call above puts the note into a single column; this places it again across columns
    // 1 to 5.
    bg->addWidget(edGHFJF0_2, 3, 1, 1, 5);

    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("预约(&Q)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnExit);
    auto* v = new QVBoxLayout(this);
    v->addWidget(patient);
    v->addWidget(booking);
    v->addLayout(buttons);
    v->addStretch();
    // Enter moves the focus along this same chain, so it also sets the order of keyboard entry.
    // Disabled time boxes are skipped by Qt.
    setTabOrder(edGHLBMC_2, edGHKSMC_2);
    setTabOrder(edGHKSMC_2, edYSXM00_2);
    setTabOrder(edYSXM00_2, edGHRQ00);
    setTabOrder(edGHRQ00, CheckBox1);
    setTabOrder(CheckBox1, edFromTime);
    setTabOrder(edFromTime, edTotime);
    setTabOrder(edTotime, edLNYD00_2);
    setTabOrder(edLNYD00_2, edYXJB00_2);
    setTabOrder(edYXJB00_2, btnOK);
    setTabOrder(btnOK, btnExit);

    // These two boxes are read-only, so a picker is how the user fills them. The callback receives
    // text, which the pickers take as their starting search.
    InstallPickerKeys(edGHKSMC_2, true, std::function<void(const QString&)>([this](const QString& k) { pickDepartment(k); }));
    InstallPickerKeys(edYSXM00_2, true, std::function<void(const QString&)>([this](const QString& k) { pickDoctor(k); }));
    // The signals are connected before the lists are filled, which is why the first filling below
    // runs with loading_ set.
    connect(edGHLBMC_2, &QComboBox::currentTextChanged, this, &TfrmMZSF_YYGH00::categoryChanged);
    connect(edLNYD00_2, &QComboBox::currentTextChanged, this, &TfrmMZSF_YYGH00::elderlyChanged);
    connect(edGHKSMC_2, &QLineEdit::textChanged, this, &TfrmMZSF_YYGH00::departmentChanged);
    connect(edYSXM00_2, &QLineEdit::textChanged, this, &TfrmMZSF_YYGH00::updateOk);
    connect(edGHRQ00, &QDateEdit::dateChanged, this, &TfrmMZSF_YYGH00::updateOk);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        edFromTime->setEnabled(on);
        edTotime->setEnabled(on);
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_YYGH00::SaveAppointment);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    // the lists and today from the server
    loading_ = true;
    edGHLBMC_2->addItems(FirstColumnValues(QStringLiteral("select LBMC00 from vw_bm_ghlbb0 order by XSXH00")));
    // Adding items to an empty combo box selects the first one. Resetting to -1 leaves the
    // category blank, so the user has to choose and the button stays disabled until then.
    edGHLBMC_2->setCurrentIndex(-1);
    edYXJB00_2->addItems(FirstColumnValues(QStringLiteral("select HZLBMC from BM_HZLB00 order by XH0000, HZLBBH")));
    // The first priority in list order is preselected; with an empty list nothing is.
    edYXJB00_2->setCurrentIndex(edYXJB00_2->count() > 0 ? 0 : -1);
    edLNYD00_2->setCurrentText(QStringLiteral("否"));
    const QDateTime now = GetServerDateTime();
    edGHRQ00->setDate(now.date());
    // The proposed span runs from the server's present time to the last second of the day.
    edFromTime->setTime(now.time());
    edTotime->setTime(QTime(23, 59, 59));
    CheckBox1->setChecked(false);
    edGHF000_2->setText(QStringLiteral("0.00"));
    loading_ = false;
    // Sets the button's first state explicitly, without relying on a change signal having fired.
    updateOk();
}

// Keys absent from the map read as empty strings, so a partial set of values blanks the matching
// text fields.
void TfrmMZSF_YYGH00::SetPatient(const QMap<QString, QString>& values) {
    const auto v = [&](const char* n) { return values.value(QLatin1String(n)); };
    PatientId = v("BRID00").trimmed().toLongLong();
    edBRBLH0->setText(v("BRBLH0"));
    edBRXM00->setText(v("BRXM00"));
    edBRXB00->setText(v("BRXB00"));
    // Dashes and dots are removed and eight characters kept: "1980-05-12 00:00:00" becomes
    // "19800512". Text that does not form a date leaves the date box as it was.
    const QString birth = QString(v("BRCSRQ")).remove(QLatin1Char('-')).remove(QLatin1Char('.')).trimmed();
    const QDate d = QDate::fromString(birth.left(8), QStringLiteral("yyyyMMdd"));
    if (d.isValid()) edBRCSRQ->setDate(d);
    edFBMC00->setText(v("FBMC00"));
    edBRZJBH->setText(v("BRZJBH"));
    edBRZJLX->setText(v("BRZJLX"));
    edBRMZ00->setText(v("BRMZ00"));
    edBRZY00->setText(v("BRZY00"));
    edTYDWMC->setText(v("TYDWMC"));
    edBRDH00->setText(v("BRDH00"));
    edBRJTDZ->setText(v("BRJTDZ"));
    // A patient without a visit kind is treated as a first visit.
    edBRLX00->setText(v("BRLX00").trimmed().isEmpty() ? QStringLiteral("初诊") : v("BRLX00"));
}

// The focus is set on the first showing only, so hiding and showing the window again keeps the
// user's place.
void TfrmMZSF_YYGH00::showEvent(QShowEvent* event) {
    TfrmOperateModel::showEvent(event);
    if (shown_) return;
    shown_ = true;
    edGHLBMC_2->setFocus();
}

// Enter presses the focused button or else moves to the next field, so the form can be completed
// without Tab. Other keys go to the base window.
void TfrmMZSF_YYGH00::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
            return;
        }
        focusNextChild();
        return;
    }
    TfrmOperateModel::keyPressEvent(event);
}

// Category and department are the two required choices. The doctor is optional and plays no part
// here.
void TfrmMZSF_YYGH00::updateOk() {
    btnOK->setEnabled(!edGHLBMC_2->currentText().trimmed().isEmpty() && !edGHKSMC_2->text().trimmed().isEmpty());
}

void TfrmMZSF_YYGH00::recomputeFee() {
    try {
        // The leading :: is needed because the method of the same name hides the free function
        // inside this class.
        const TAppointmentFee f = ::LoadAppointmentFee(edGHLBMC_2->currentText());
        fee_ = f.fee;
        edGHF000_2->setText(f.fee.format(QStringLiteral("0.00")));
        edGHFJF0_2->setText(f.detail);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询挂号费失败!"), e.message());
    }
}

// Fee and note are cleared before the query, so if it fails, fee_ does not keep the amount of the
// previous category. Without a category nothing is touched.
void TfrmMZSF_YYGH00::LoadAppointmentFee() {
    if (edGHLBMC_2->currentText().trimmed().isEmpty()) return;
    fee_ = Money();
    edGHFJF0_2->clear();
    recomputeFee();
}

// The button is refreshed even while loading; the fee query and the loss of the chosen table are
// held back. A blank category also stops here.
void TfrmMZSF_YYGH00::categoryChanged() {
    updateOk();
    if (loading_ || edGHLBMC_2->currentText().trimmed().isEmpty()) return;
    LoadAppointmentFee();
    tableId_ = 0;
}

// Changing the elderly choice drops the number table as well, so a table has to be picked after
// it.
void TfrmMZSF_YYGH00::elderlyChanged() {
    updateOk();
    if (loading_ || edGHLBMC_2->currentText().trimmed().isEmpty()) return;
    LoadAppointmentFee();
    tableId_ = 0;
}

// Also waits for a department id, so a name that arrives before its id triggers no query.
void TfrmMZSF_YYGH00::departmentChanged() {
    updateOk();
    if (loading_ || edGHLBMC_2->currentText().trimmed().isEmpty() || edGHKSBH_2->text().trimmed().isEmpty()) return;
    LoadAppointmentFee();
    tableId_ = 0;
}

void TfrmMZSF_YYGH00::pickDepartment(const QString& key) {
    QString id, name;
    if (!PickRegistrationDepartment(this, id, name, key)) return;
    // The id goes in before the name, because changing the name runs departmentChanged, which
    // returns early while the id is still empty.
    edGHKSBH_2->setText(id);
    edGHKSMC_2->setText(name);  // recomputes the fee and forgets the table
}

// Works in one of two ways. With the site setting on, a doctor is picked directly within the
// department; otherwise a row of the number tables supplies doctor, category, department and day
// together.
void TfrmMZSF_YYGH00::pickDoctor(const QString& key) {
    if (SiteAppointmentByDoctor) {
        QString id, name;
        if (!PickDoctor(this, edGHKSMC_2->text(), id, name)) return;
        edYSXKH0_2->setText(id);
        edYSXM00_2->setText(name);
        LoadAppointmentFee();
        return;
    }
    TfrmMZSF_ShowGHHB picker(this);
    {
        // Blocks the signals of the search box while it is prefilled, so its change handlers do
        // not run yet. The block ends with this scope, before the dialog opens.
        const QSignalBlocker b(picker.edSRM);
        picker.edSRM->setText(key.trimmed());
    }
    picker.edSFXMLB->setCurrentText(edGHKSMC_2->text().trimmed());
    picker.edGHLBMC->setCurrentText(edGHLBMC_2->currentText().trimmed());
    picker.VisitTime = CheckBox1->isChecked() ? edFromTime->time().toString(QStringLiteral("HH:mm:ss")) : QString();
    picker.SetMode(QStringLiteral("1"));
    // Cancelling, or accepting without a current row, leaves the booking as it was.
    if (RunModal(picker) != QDialog::Accepted || picker.CurrentRow() < 0) return;
    const auto f = [&](const char* n) { return picker.FieldText(QLatin1String(n)); };
    // Each field set below would otherwise run a handler that queries the fee and resets tableId_.
    // With the flag set, the fee is loaded once, after all fields agree.
    loading_ = true;
    edYSXKH0_2->setText(f("GHYSBH"));
    edYSXM00_2->setText(f("YSXM00"));
    // A category missing from the list is added, so the table's own category can be shown as a
    // list item.
    if (edGHLBMC_2->findText(f("GHLBMC")) < 0) edGHLBMC_2->addItem(f("GHLBMC"));
    edGHLBMC_2->setCurrentText(f("GHLBMC"));
    edGHKSBH_2->setText(f("GHKSBH"));
    edGHKSMC_2->setText(f("GHKSMC"));
    // the table books on its own day
    const QDate day = QDate::fromString(f("GHMZSJ").trimmed(), QStringLiteral("yyyyMMdd"));
    if (day.isValid()) edGHRQ00->setDate(day);
    loading_ = false;
    LoadAppointmentFee();
    // Assigned after the fields are filled, since their handlers reset it to 0. A blank id
    // converts to 0, which means no table.
    tableId_ = f("GHHBID").toLongLong();
    updateOk();
}

// Record number, name, sex and fee class are trimmed here because FillAppointmentCall sends them
// as they are; it trims most of the other texts itself.
TAppointmentEntry TfrmMZSF_YYGH00::Entry() const {
    TAppointmentEntry e;
    e.patientId = PatientId;
    e.recordNo = edBRBLH0->text().trimmed();
    e.name = edBRXM00->text().trimmed();
    e.sex = edBRXB00->text().trimmed();
    e.birthDate = edBRCSRQ->date().toString(QStringLiteral("yyyyMMdd"));
    e.feeClass = edFBMC00->text().trimmed();
    e.idNo = edBRZJBH->text();
    e.idType = edBRZJLX->text();
    e.nationality = edBRMZ00->text();
    e.occupation = edBRZY00->text();
    e.employer = edTYDWMC->text();
    e.address = edBRJTDZ->text();
    e.phone = edBRDH00->text();
    e.visitKind = edBRLX00->text();
    e.category = edGHLBMC_2->currentText();
    e.deptId = edGHKSBH_2->text();
    e.deptName = edGHKSMC_2->text();
    e.doctorId = edYSXKH0_2->text();
    e.doctorName = edYSXM00_2->text();
    e.tableId = tableId_;
    e.clinicDate = edGHRQ00->date();
    e.slot = AppointmentSlotText(CheckBox1->isChecked(), edFromTime->time(), edTotime->time());
    e.elderly = edLNYD00_2->currentText();
    e.priority = edYXJB00_2->currentText();
    // Taken from the kept amount, not parsed back from the text on screen.
    e.fee = fee_;
    return e;
}

// Returns true only after the booking is committed. Each failure shows its message and leaves the
// window open with the input intact, so the user can correct it and try again.
bool TfrmMZSF_YYGH00::SaveAppointment() {
    // The button's state doubles as the check for required fields, which also covers a direct call
    // of this method.
    if (!btnOK->isEnabled()) return false;
    QDate today;
    try {
        // The day comes from the server, so a wrong clock on the workstation cannot shift the
        // limit for the clinic date.
        today = GetServerDateTime().date();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("非法操作"), QStringLiteral("病人预约挂号出现未知的错误,请稍候再试!"), e.message());
        return false;
    }
    const TAppointmentRefusal refusal = CheckAppointmentEntry(Entry(), comboItems(edLNYD00_2), comboItems(edYXJB00_2), today);
    if (refusal.refused()) {
        ShowCaptionedBox(refusal.caption, refusal.message, IconInformation);
        // Takes the user to the field that was refused; an unknown name simply leaves the focus
        // alone.
        if (auto* w = findChild<QWidget*>(refusal.field)) w->setFocus();
        return false;
    }
    // Check first, then tidy: the doctor id, document type and fee may change in these steps, so
    // Entry() is read afresh for the save below.
    if (edYSXM00_2->text().trimmed().isEmpty()) edYSXKH0_2->clear();
    if (edBRZJLX->text().trimmed().isEmpty()) edBRZJLX->setText(QStringLiteral("身份证"));
    recomputeFee();
    const TAppointmentSaveResult r = SaveAppointmentEntry(Entry());
    if (r.databaseError) {
        ShowDbError(QStringLiteral("非法操作"), QStringLiteral("病人预约挂号出现未知的错误,请稍候再试!"), r.detail);
        return false;
    }
    if (!r.saved) {
        ShowDetailMessage(QStringLiteral("操作失败"), r.message, r.detail);
        return false;
    }
    lastRegistrationNo_ = r.registrationNo;
    // The booking is already committed at this point, so trouble with the notice does not undo it.
    // The window closes once the preview has returned.
    PrintAppointmentSlip();
    close();
    return true;
}

// Errors are caught here and the message says that the booking itself succeeded, so the user does
// not enter it a second time.
void TfrmMZSF_YYGH00::PrintAppointmentSlip() {
    try {
        TfrmMZSF_PrintYYGHSheet sheet;
        sheet.Fill(edBRXM00->text().trimmed(), edGHRQ00->date(), edGHKSMC_2->text(), edYSXM00_2->text(),
                   LoginSession.HospitalName, GetServerDateTime().date());
        sheet.Preview();
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("预约挂号已成功,打印失败:") + QString::fromUtf8(e.what()));
    }
}

namespace {
// Turns the request's arguments into the map SetPatient reads. When a name occurs twice, the later
// value replaces the earlier one. The new window is returned unshown, and the caller takes it from
// there.
QWidget* openAppointmentBooking(const TWindowRequest& r) {
    auto* w = new TfrmMZSF_YYGH00;
    QMap<QString, QString> values;
    for (const auto& a : r.args) values.insert(a.first, a.second);
    w->SetPatient(values);
    return w;
}
}  // namespace

KAVREL_REGISTER_WINDOW(TfrmMZSF_YYGH00, openAppointmentBooking);
