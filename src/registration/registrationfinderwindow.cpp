/*
 * Lets the operator find a registration and sends the selected one on to the change dialog, the
 * valid-days dialog or the patient-data window. SetMode decides which of these paths is open and
 * must run before the buttons are used. A search fills qryBRGH, CurrentRow reads the selected grid
 * row from it, and the click handlers work from that map. Where a card is required, the card field
 * must match the patient's card number, or the list is closed and a new search is needed. The
 * finder closes itself once a change is saved or the patient window has opened.
 */
#include "registration/registrationfinderwindow.h"

#include "cards/cardcheck.h"
#include "cards/cardreading.h"
#include "cards/patientedit.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/messages.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
bool finderEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
QString finderDay(const QDateEdit* d) { return d->date().toString(QStringLiteral("yyyyMMdd")); }
}  // namespace

// ---- valid days --------------------------------------------------------------------------------

TfrmMZSF_XGGHYXTS::TfrmMZSF_XGGHYXTS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_XGGHYXTS"));
    setWindowTitle(QStringLiteral("修改挂号有效天数"));
    edGHYXTS = Named(new QLineEdit(this), "edGHYXTS");
    // Two characters are enough for the upper limit of 99 that ParseValidDays accepts.
    edGHYXTS->setMaxLength(2);
    edGHYXTS->setMinimumWidth(80);
    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("确定(&Q)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* form = new QHBoxLayout;
    form->addWidget(new QLabel(QStringLiteral("有效天数:"), this));
    form->addWidget(edGHYXTS, 1);
    MaintenanceDialogBody(this, form, {btnOK, btnExit});
    // Both widgets are filtered so that Enter works in two steps: from the edit it moves to the OK
    // button, and there a second Enter clicks it.
    edGHYXTS->installEventFilter(this);
    btnOK->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_XGGHYXTS::ok);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmMZSF_XGGHYXTS::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == edGHYXTS) {
            if (finderEnter(k->key())) {
                btnOK->setFocus();
                // Swallowing the key keeps QDialog from also taking Enter as a press of its
                // default button, which would skip the stop at OK.
                return true;
            }
            // digits, "." and Backspace; moving keys pass, other characters are dropped
            const QString t = k->text();
            // Arrow keys carry no text and Backspace carries a control character, so neither
            // counts as printable and both pass. This filter is only a first sieve, since "." gets
            // through; ParseValidDays decides in ok().
            if (!t.isEmpty() && t.at(0).isPrint() && !(t.at(0).isDigit() || t == QLatin1String("."))) return true;
            return false;
        }
        if (watched == btnOK && finderEnter(k->key())) {
            btnOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMZSF_XGGHYXTS::ok() {
    // "1." or a pasted "1a" would be stored as 0: refused here, while it can still be corrected
    QString message;
    // Days is written directly and is 0 after a refusal. The dialog then stays open, so a caller
    // should read Days only after Accepted.
    if (!RegistrationFinder::ParseValidDays(edGHYXTS->text(), Days, message)) {
        ShowCaptionedBox(QStringLiteral("提示"), message, IconQuestion);
        edGHYXTS->setFocus();
        edGHYXTS->selectAll();
        return;
    }
    accept();
}

// ---- the finder --------------------------------------------------------------------------------

TfrmMZSF_BRGH00_Edit00::TfrmMZSF_BRGH00_Edit00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_BRGH00_Edit00"));
    setWindowTitle(QStringLiteral("门诊病人挂号信息"));
    auto* box = new QGroupBox(QStringLiteral("查询病人的挂号信息"), this);
    edICKH00 = Named(new QLineEdit(box), "edICKH00");
    BitBtn1 = MaintenanceButton(box, "BitBtn1", QStringLiteral("读卡(&R)"));
    edBRBLH0 = Named(new QLineEdit(box), "edBRBLH0");
    edGHH000 = Named(new QLineEdit(box), "edGHH000");
    edXM0000 = Named(new QLineEdit(box), "edXM0000");
    cbXB0000 = Named(new QComboBox(box), "cbXB0000");
    // An editable combo box has a line edit, which the event filter below is installed on; without
    // this, lineEdit() would be null. The blank first item means no condition on the sex.
    cbXB0000->setEditable(true);
    cbXB0000->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    dtpGHRQ1 = Named(new QDateEdit(box), "dtpGHRQ1");
    dtpGHRQ2 = Named(new QDateEdit(box), "dtpGHRQ2");
    for (QDateEdit* d : {dtpGHRQ1, dtpGHRQ2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        // Both ends start at today, so a search without touching the dates covers today's
        // registrations only.
        d->setDate(AppClock::now().date());
    }
    BitBtn2 = MaintenanceButton(box, "BitBtn2", QStringLiteral("查询(&U)"));
    auto* g = new QGridLayout(box);
    const auto label = [&](const QString& text, int row, int col) { g->addWidget(new QLabel(text, box), row, col); };
    label(QStringLiteral("就诊卡号"), 0, 0);
    g->addWidget(edICKH00, 0, 1);
    g->addWidget(BitBtn1, 0, 2);
    label(QStringLiteral("病历号"), 0, 3);
    g->addWidget(edBRBLH0, 0, 4);
    label(QStringLiteral("挂号号"), 0, 5);
    g->addWidget(edGHH000, 0, 6);
    label(QStringLiteral("姓  名"), 1, 0);
    g->addWidget(edXM0000, 1, 1);
    label(QStringLiteral("性别"), 1, 3);
    g->addWidget(cbXB0000, 1, 4);
    label(QStringLiteral("挂号日期"), 1, 5);
    auto* dates = new QHBoxLayout;
    dates->addWidget(dtpGHRQ1);
    dates->addWidget(new QLabel(QStringLiteral("至"), box));
    dates->addWidget(dtpGHRQ2);
    g->addLayout(dates, 1, 6);
    g->addWidget(BitBtn2, 1, 7);
    g->setColumnStretch(8, 1);

    qryBRGH = new TGridQuery(this);
    dbgBRGH = Named(new TDBGridEh(this), "dbgBRGH");
    static const char* const columns[][2] = {
        {"BRBLH0", "病历号"}, {"GHH000", "挂号号"},   {"XM0000", "姓名"},     {"CSRQ00", "出生日期"}, {"XB0000", "性别"},
        {"FBMC00", "费别"},   {"GHKSMC", "挂号科室"}, {"JZYSXM", "挂号医生"}, {"GHLBMC", "挂号类别"}, {"GHRQ00", "挂号日期"},
        {"GHSJ00", "挂号时间"}, {"GHYXM0", "挂号员"}, {"JFLBMC", "交费类别"}, {"THRQ00", "退号日期"}, {"THYXM0", "退号员"}};
    // 80 is just the starting width; FitRegistrationColumns widens the columns after a search. The
    // query also returns BRID00, GHID00, LBBH00, YBGHH0, GHY000 and GHYXTS, which have no column
    // here but are read from the row by the button handlers.
    for (const auto& c : columns) dbgBRGH->AddColumn(QLatin1String(c[0]), QString::fromUtf8(c[1]), 80);
    dbgBRGH->SetDataSet(qryBRGH);

    btnOK = MaintenanceButton(this, "btnOK", QStringLiteral("改号(&Q)"));
    BtnEdit = MaintenanceButton(this, "BtnEdit", QStringLiteral("修改病人基本信息(&E)"));
    btnExit = MaintenanceButton(this, "btnExit", QStringLiteral("退出(&X)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOK, BtnEdit, btnExit}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(dbgBRGH, 1);
    v->addLayout(buttons);

    SetupCardEdit(BitBtn1, edICKH00);
    // Apart from the card field, which has its own branch, these widgets must agree with the "own"
    // test in eventFilter: a widget missing from either place loses its Enter handling.
    for (QWidget* w : {static_cast<QWidget*>(edICKH00), static_cast<QWidget*>(edBRBLH0), static_cast<QWidget*>(edGHH000),
                       static_cast<QWidget*>(edXM0000), static_cast<QWidget*>(cbXB0000->lineEdit()), static_cast<QWidget*>(dbgBRGH),
                       static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(btnOK), static_cast<QWidget*>(BtnEdit)})
        w->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_BRGH00_Edit00::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        try {
            SearchRegistrations();
        } catch (const std::exception&) {
            // the search button swallows what the search could not show itself
        }
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_BRGH00_Edit00::btnOKClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TfrmMZSF_BRGH00_Edit00::BtnEditClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    // A double click stands for the OK button, so it follows that button's enabled state.
    connect(dbgBRGH, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnOK->isEnabled()) btnOKClick();
    });
    // No list is open yet, so this leaves both action buttons disabled until a search finds rows.
    // It must come after the query and the buttons are created, as it uses them.
    updateButtons();
}

// The mode text is compared literally in btnOKClick, BtnEditClick and the RegistrationFinder
// rules, so it has to match their strings exactly. The buttons are updated again because BtnEdit
// depends on the mode as well as on the rows.
void TfrmMZSF_BRGH00_Edit00::SetMode(const QString& mode) {
    mode_ = mode;
    setWindowTitle(QStringLiteral("门诊病人") + mode);
    btnOK->setText(RegistrationFinder::OkCaption(mode));
    BtnEdit->setVisible(RegistrationFinder::PatientButtonVisible(mode));
    updateButtons();
}

QVariantMap TfrmMZSF_BRGH00_Edit00::CurrentRow() const { return RegistrationListRow(*qryBRGH, dbgBRGH->Row()); }

// Has to run after each opening or closing of qryBRGH, as the buttons do not follow the query by
// themselves.
void TfrmMZSF_BRGH00_Edit00::updateButtons() {
    const bool rows = qryBRGH->Active() && !qryBRGH->IsEmpty();
    btnOK->setEnabled(rows);
    BtnEdit->setEnabled(rows && RegistrationFinder::PatientButtonVisible(mode_));
}

// The list is closed and the buttons disabled before the message appears, so the refused row can
// no longer be acted on once the box is dismissed.
void TfrmMZSF_BRGH00_Edit00::closeList(const QString& message) {
    qryBRGH->Close();
    updateButtons();
    ShowCaptionedBox(QStringLiteral("提示"), message, IconQuestion);
}

bool TfrmMZSF_BRGH00_Edit00::cardMatches(qint64 patientId) const {
    const QString card = edICKH00->text().trimmed();
    // The test for a blank field comes first so that an empty card field never matches a patient
    // whose card number is also empty.
    return !card.isEmpty() && card == GetPatientCardNo(patientId).trimmed();
}

void TfrmMZSF_BRGH00_Edit00::SearchRegistrations() {
    TFinderCriteria c;
    c.cardNo = edICKH00->text();
    c.recordNo = edBRBLH0->text();
    c.regNo = edGHH000->text();
    c.name = edXM0000->text();
    c.sex = cbXB0000->currentText();
    c.fromDate = finderDay(dtpGHRQ1);
    c.toDate = finderDay(dtpGHRQ2);
    // OpenRegistrationList has already shown the error; only the buttons are left to bring in line
    // with the closed list.
    if (!OpenRegistrationList(*qryBRGH, RegistrationFinder::BuildQuery(c))) {
        updateButtons();
        return;
    }
    FitRegistrationColumns(dbgBRGH);
    updateButtons();
    if (qryBRGH->IsEmpty()) {
        edICKH00->setFocus();
        ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的挂号信息!"), IconQuestion);
        return;
    }
    // The first row is made current so that CurrentRow below, and the OK button afterwards, refer
    // to it.
    dbgBRGH->SetCurrentCell(0, 0);
    const QVariantMap first = CurrentRow();
    // Only the first row is checked, and only for category 1. btnOKClick checks the row actually
    // chosen and asks for the card for each category other than 0, so a first row of category 2 is
    // listed here but still needs the card there.
    if (first.value(QStringLiteral("LBBH00")).toInt() == 1 && !cardMatches(first.value(QStringLiteral("BRID00")).toLongLong())) {
        closeList(QStringLiteral("请输入就诊卡后,再进行本操作!"));
        return;
    }
    dbgBRGH->setFocus();
}

void TfrmMZSF_BRGH00_Edit00::btnOKClick() {
    const QVariantMap row = CurrentRow();
    // Without a current row there is nothing to act on; this also covers calls that do not come
    // through the button.
    if (row.isEmpty()) return;
    const qint64 patient = row.value(QStringLiteral("BRID00")).toLongLong();
    // Checked again here because the operator may have picked another row or changed the card
    // field since the search.
    if (row.value(QStringLiteral("LBBH00")).toInt() != 0 && !cardMatches(patient)) {
        closeList(QStringLiteral("请先读卡后,再进行本操作!"));
        return;
    }
    // The insurance and operator rules apply to changes only; a cancel or a change of valid days
    // goes past them. A refusal keeps the list open so that another row can be chosen.
    if (mode_ == QStringLiteral("挂号修改")) {
        const auto refusal = RegistrationFinder::CheckChange(row, LoginSession.OperatorId,
                                                             GetCS(QStringLiteral("SF_GHXGSFBRCZ"), QStringLiteral("Y")));
        if (!refusal.text.isEmpty()) {
            ShowCaptionedBox(refusal.caption, refusal.text, IconQuestion);
            dbgBRGH->setFocus();
            return;
        }
    }
    // Database errors that escape the dialogs end here: the open transaction is rolled back before
    // the message, so it is not left pending while the box waits.
    try {
        if (mode_ == QStringLiteral("改有效天数")) {
            changeValidDays(row);
            return;
        }
        TRegistrationHandover h;
        h.mode = mode_;
        h.patientId = patient;
        h.accountCategory = row.value(QStringLiteral("LBBH00")).toInt();
        h.insuranceSerial = row.value(QStringLiteral("YBGHH0")).toString();
        h.cardNo = edICKH00->text();
        h.row = row;
        // The finder closes only when the dialog saved; after a cancelled dialog the list stays
        // for another try.
        if (OpenRegistrationChange(this, h)) close();
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
    }
}

// The edit starts with the GHYXTS of the listed row, as it was when the search ran. SaveValidDays
// shows its own failures, so a false result simply returns and leaves the finder open.
void TfrmMZSF_BRGH00_Edit00::changeValidDays(const QVariantMap& row) {
    TfrmMZSF_XGGHYXTS dialog(this);
    dialog.edGHYXTS->setText(row.value(QStringLiteral("GHYXTS")).toString());
    if (RunModal(dialog) != QDialog::Accepted) return;
    if (!RegistrationFinder::SaveValidDays(row.value(QStringLiteral("GHID00")).toLongLong(), dialog.Days)) return;
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("  修改成功!"), IconInformation);
    close();
}

void TfrmMZSF_BRGH00_Edit00::BtnEditClick() {
    const QVariantMap row = CurrentRow();
    // The mode is tested again because this method is public and can be called without the button.
    if (row.isEmpty() || mode_ != QStringLiteral("挂号修改")) return;
    const qint64 patient = row.value(QStringLiteral("BRID00")).toLongLong();
    // Unlike btnOKClick, this asks for the matching card whatever the category: patient data is
    // not opened for a row with LBBH00 0 either unless the card field fits.
    if (!cardMatches(patient)) {
        closeList(QStringLiteral("请输入就诊卡后,再进行本操作!"));
        return;
    }
    QMap<QString, QString> values;
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select * from VW_SF_BRXX00 where BRID00 = :id"));
        q.Bind(QStringLiteral("id"), patient);
        q.Open();
        if (q.IsEmpty()) {
            // qryGeneral belongs to the shared data module, so it is closed before the message
            // box, which runs its own event loop.
            q.Close();
            ShowCaptionedBox(QStringLiteral("系统提示"), QStringLiteral("系统查找不到满足条件的病人信息!"), IconQuestion);
            dbgBRGH->setFocus();
            return;
        }
        // The fields are copied out as text under upper-case names, so the query can be closed
        // before the patient window is built.
        for (int i = 0; i < q.FieldCount(); ++i) values.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    // The window gets the finder's parent rather than the finder itself, which closes at the end
    // of this method. No pointer to it is kept, so WA_DeleteOnClose is what frees it.
    auto* w = new TfrmMZSF_ShowPsnInfo(parentWidget() ? parentWidget() : nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->PatientId = patient;
    try {
        w->FillFromPatient(values);
    } catch (const EDatabaseError&) {
        // the window shows what it could fill; the finder closes as after a full fill
    }
    w->show();
    w->raise();
    close();
}

void TfrmMZSF_BRGH00_Edit00::BitBtn1Click() {
    // The old number goes first, so it is not left standing beside a card that could not be read.
    edICKH00->clear();
    PromptInsertCard(1);
    QString cardNo;
    ReadCardChecked(QStringLiteral("1"), cardNo);
    edICKH00->setText(cardNo);
    // An empty result starts no search; without this test the search would run with no card
    // condition and list other patients too.
    if (!cardNo.trimmed().isEmpty()) SearchRegistrations();
}

void TfrmMZSF_BRGH00_Edit00::edICKH00KeyPress(QKeyEvent* event) {
    // True comes back only for Enter with a number in the field, so ordinary typing does not
    // search.
    if (CardFieldKey(edICKH00, event->key())) SearchRegistrations();
}

bool TfrmMZSF_BRGH00_Edit00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == edICKH00) {
            edICKH00KeyPress(k);
            // Enter ends here, while other keys return false and go on to the edit, which then
            // inserts them. The card reader has thus seen the key before the character is in the
            // field.
            return finderEnter(k->key());
        }
        const bool own = watched == edBRBLH0 || watched == edGHH000 || watched == edXM0000 || watched == cbXB0000->lineEdit() ||
                         watched == dbgBRGH || watched == BitBtn2 || watched == btnOK || watched == BtnEdit;
        // the window's key preview also sees the keys of the dialogs it opens: those are theirs
        if (own && finderEnter(k->key())) {
            // Enter in the list moves to the registration number instead of starting the action on
            // the selected row.
            if (watched == dbgBRGH) {
                edGHH000->setFocus();
                return true;
            }
            if (auto* b = qobject_cast<QPushButton*>(watched)) {
                b->click();
                return true;
            }
            QString text;
            // The sex box is watched through its line edit, so this cast covers it like the plain
            // edits. A filled field starts the search with the criteria of the whole form; a blank
            // one passes the focus on.
            if (auto* e = qobject_cast<QLineEdit*>(watched)) text = e->text();
            if (!text.trimmed().isEmpty()) SearchRegistrations();
            else focusNextChild();
            return true;
        }
    }
    return TfrmOperateModel::eventFilter(watched, event);
}

// The mode comes with the window request and is set before the window is handed out, so caption
// and buttons fit it from the start.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BRGH00_Edit00, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_BRGH00_Edit00;
    w->SetMode(r.mode);
    return w;
});
