/*
 * Lets the user pick an insured patient and start the zero-fee registration, and saves the log
 * text when the window closes. The patient comes from the record number field, by Enter for a
 * direct lookup or Space for the search window. Both paths end in takePatient, which keeps the
 * patient in patient_ and enables the buttons. RegisterZeroFee hands that patient to
 * RegisterZeroFeePatient, along with a callback that opens the small clinic dialog in the middle
 * of the registration. Database work and outcome messages stay in that function; the window only
 * manages its fields, buttons and focus.
 */
#include "insurance/zerofeewindow.h"

#include "shell/windowregistry.h"

#include "foundation/db/datamodule.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kCaption = QStringLiteral("医保病人费用预结算");

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the clinic
    // field would then press one of them.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// Offers clinics from vw_sf_mzghks, which can be looked up by code, name, pinyin or wubi key; the
// filter keeps only rows with BMXZ00 '1'.
TfrmMZSF_GHKS00_INPUT0::TfrmMZSF_GHKS00_INPUT0(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_GHKS00_INPUT0"));
    setWindowTitle(QStringLiteral("请输入挂号科室名称"));
    edGHKSMC = new TInputEditBDE(this);
    edGHKSMC->setObjectName(QStringLiteral("edGHKSMC"));
    TQueryOption o;
    o.TableName = QStringLiteral("vw_sf_mzghks");
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("名称"), 120);
    o.AddField(QStringLiteral("BMBH00"), QStringLiteral("编码"), 60);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 70);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 70);
    o.InputFieldBM = QStringLiteral("BMBH00");
    o.InputFieldMC = QStringLiteral("BMMC00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    o.FilterStr = QStringLiteral("BMXZ00 = '1'");
    edGHKSMC->setQueryOption(o);
    edGHKSMC->setOrderField(QStringLiteral("BMBH00"));
    edGHKSMC->TakeOperatorDefaults(30);
    btnOK = button(this, "btnOK", QStringLiteral("确定(&Q)"));
    btnCancel = button(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnOK->setEnabled(false);
    // OK follows the trimmed text, the same trimming ClinicName applies, so a name of blanks alone
    // cannot be confirmed.
    connect(edGHKSMC, &QLineEdit::textChanged, this, [this](const QString& t) { btnOK->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("挂号科室"), this), 0, 0);
    grid->addWidget(edGHKSMC, 0, 1, 1, 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    grid->addLayout(row, 1, 0, 1, 3);
    edGHKSMC->setMinimumWidth(220);
    // Takes the layout's preferred size but at least 340 by 110: a hint of 300 by 130 gives 340 by
    // 130.
    setFixedSize(sizeHint().expandedTo(QSize(340, 110)));
}

QString TfrmMZSF_GHKS00_INPUT0::ClinicName() const { return edGHKSMC->text().trimmed(); }

// Builds the window with no patient chosen. The child widgets belong to the window or to the group
// box, so Qt deletes them with it.
TfrmZYSF_YBBRYJS::TfrmZYSF_YBBRYJS(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmZYSF_YBBRYJS"));
    setWindowTitle(kCaption);

    auto* patientBox = new QGroupBox(QStringLiteral("病人信息"), this);
    edBRBLH0 = new QLineEdit(patientBox);
    edBRBLH0->setObjectName(QStringLiteral("edBRBLH0"));
    edBRBLH0->setMaxLength(30);
    edBRBLH0->setPlaceholderText(QStringLiteral("回车查找,空格键查询病人"));
    edBRXM00 = new QLineEdit(patientBox);
    edBRXM00->setObjectName(QStringLiteral("edBRXM00"));
    edBRXM00->setReadOnly(true);
    // The name is filled in by takePatient and cannot be typed, so keyboard and mouse focus skip
    // it.
    edBRXM00->setFocusPolicy(Qt::NoFocus);
    dtpKSRQ = new QDateEdit(QDate::currentDate(), patientBox);
    dtpKSRQ->setObjectName(QStringLiteral("dtpKSRQ"));
    dtpJSRQ = new QDateEdit(QDate::currentDate(), patientBox);
    dtpJSRQ->setObjectName(QStringLiteral("dtpJSRQ"));
    for (QDateEdit* d : {dtpKSRQ, dtpJSRQ}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    auto* pg = new QGridLayout(patientBox);
    pg->addWidget(new QLabel(QStringLiteral("病历号:"), patientBox), 0, 0);
    pg->addWidget(edBRBLH0, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("姓名:"), patientBox), 0, 2);
    pg->addWidget(edBRXM00, 0, 3);
    pg->addWidget(new QLabel(QStringLiteral("操作日期"), patientBox), 1, 0);
    pg->addWidget(dtpKSRQ, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("至"), patientBox), 1, 2, Qt::AlignRight);
    pg->addWidget(dtpJSRQ, 1, 3);
    edBRBLH0->setFixedWidth(220);
    edBRXM00->setFixedWidth(140);
    for (QDateEdit* d : {dtpKSRQ, dtpJSRQ}) d->setFixedWidth(130);
    pg->setColumnStretch(4, 1);

    btnYBGH00 = button(this, "btnYBGH00", QStringLiteral("医保病人补挂号(挂号费=0)"));
    btnYJS000 = button(this, "btnYJS000", QStringLiteral("费用预结算(&Q)"));
    btnExit = button(this, "btnExit", QStringLiteral("退出(&X)"));
    // Both actions stay off until takePatient has a patient for them.
    btnYBGH00->setEnabled(false);
    btnYJS000->setEnabled(false);
    connect(btnYBGH00, &QPushButton::clicked, this, &TfrmZYSF_YBBRYJS::RegisterZeroFee);
    connect(btnYJS000, &QPushButton::clicked, this, &TfrmZYSF_YBBRYJS::PresettleClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnYBGH00);
    buttons->addWidget(btnYJS000);
    buttons->addStretch();
    buttons->addWidget(btnExit);

    mmYJSJG = new QPlainTextEdit(this);
    mmYJSJG->setObjectName(QStringLiteral("mmYJSJG"));
    // Replaces the text box's standard menu with the single clear command. The menu lives on the
    // stack, because exec returns only after it has closed.
    mmYJSJG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mmYJSJG, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* clear = menu.addAction(QStringLiteral("清空信息"));
        connect(clear, &QAction::triggered, this, &TfrmZYSF_YBBRYJS::ClearLog);
        menu.exec(mmYJSJG->mapToGlobal(at));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(patientBox);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("医保病人费用预结算结果:"), this));
    layout->addWidget(mmYJSJG, 1);
    // The filter sees key presses before the edit does, which lets Space and Enter act as commands
    // there.
    edBRBLH0->installEventFilter(this);
    setTabOrder(edBRBLH0, dtpKSRQ);
    setTabOrder(dtpKSRQ, dtpJSRQ);
    setTabOrder(dtpJSRQ, btnYBGH00);
    // Focus given to the window as a whole lands in the record number field.
    setFocusProxy(edBRBLH0);
    resize(640, 440);
}

bool TfrmZYSF_YBBRYJS::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edBRBLH0 && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Only a bare Space opens the search; with a modifier held it reaches the edit as usual.
        // Returning true swallows the key, so no blank gets into the record number.
        if (k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
            SearchPatient();
            return true;
        }
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
        // tested.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            FindByRecordNo();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmZYSF_YBBRYJS::refuse(const QString& text) {
    ShowCaptionedBox(QStringLiteral("提示"), text, IconNone);
    edBRBLH0->setFocus();
    // Selects the whole entry, so the next typing replaces it.
    edBRBLH0->selectAll();
}

void TfrmZYSF_YBBRYJS::FindByRecordNo() {
    TZeroFeePatient p;
    // The text is passed untrimmed, because the lookup compares the number as typed and pads it
    // itself. `p` holds a patient only in the Found case.
    switch (FindZeroFeePatient(edBRBLH0->text(), p)) {
    case TZeroFeeLookup::Empty:
        refuse(QStringLiteral("请先输入病人病历号!"));
        return;
    case TZeroFeeLookup::None:
        refuse(QStringLiteral("系统未找到病人的信息,请重新输入病人病历号!"));
        return;
    case TZeroFeeLookup::Ambiguous:
        refuse(QStringLiteral("系统无法定位病人的信息,请重新输入病人病历号!"));
        return;
    case TZeroFeeLookup::Found:
        takePatient(p);
        return;
    }
}

void TfrmZYSF_YBBRYJS::SearchPatient() {
    // The picker has this window as its parent, yet the unique_ptr deletes it on return; otherwise
    // each search would leave one more hidden picker until the window closed.
    auto picker = std::make_unique<TfrmZYSF_ShowBRXX00>(this);
    picker->InsuredFlag = QStringLiteral("1");
    if (RunModal(*picker) != QDialog::Accepted) return;
    const qint64 id = picker->FieldText(QStringLiteral("BRID00")).toLongLong();
    TZeroFeePatient p;
    // A blank BRID00 converts to 0 and is skipped. The row is loaded again by id, so both ways of
    // searching deliver the same fields.
    if (id > 0 && LoadZeroFeePatient(id, p)) takePatient(p);
}

// The single place where a patient becomes current: stored copy, fields, buttons and title change
// together. The record number is written back in its trimmed form, so a padded match shows without
// its trailing blanks.
void TfrmZYSF_YBBRYJS::takePatient(const TZeroFeePatient& p) {
    patient_ = p;
    hasPatient_ = true;
    edBRBLH0->setText(p.recordNo);
    edBRXM00->setText(p.name);
    btnYBGH00->setEnabled(true);
    btnYJS000->setEnabled(true);
    setWindowTitle(kCaption + QStringLiteral(" [本次预结算病历号:") + p.recordNo + QStringLiteral(",姓名:") + p.name +
                   QStringLiteral("]"));
    // Moves on to the likely next step, where Space presses the button.
    btnYBGH00->setFocus();
}

void TfrmZYSF_YBBRYJS::RegisterZeroFee() {
    if (!hasPatient_) return;
    // Off while it runs: a second click cannot start a second registration. Back on however it
    // ends, a database failure too.
    btnYBGH00->setEnabled(false);
    // The guard runs on every exit, including an exception that passes through this method.
    const auto backOn = qScopeGuard([this] { btnYBGH00->setEnabled(true); });
    // The callback runs while the patient's row is locked, so other desks see this patient as busy
    // for as long as the clinic dialog stays open.
    const TZeroFeeResult r = RegisterZeroFeePatient(patient_, [this](QString& clinic) {
        auto dialog = std::make_unique<TfrmMZSF_GHKS00_INPUT0>(this);
        if (RunModal(*dialog) != QDialog::Accepted) return false;
        clinic = dialog->ClinicName();
        // An empty name is reported as a cancel, which makes RegisterZeroFeePatient roll back
        // before anything is sent.
        return !clinic.isEmpty();
    });
    // The reason has already been shown by then, so only the focus returns to the record number,
    // ready for another try.
    if (r.outcome != TZeroFeeOutcome::Registered) {
        edBRBLH0->setFocus();
        edBRBLH0->selectAll();
    }
}

void TfrmZYSF_YBBRYJS::PresettleClick() {
    // Disabled while the box is open, so the click cannot be repeated; the handler changes nothing
    // else and only points to the charge window.
    btnYJS000->setEnabled(false);
    ShowCaptionedBox(QStringLiteral("提示"),
                     QStringLiteral("本窗口不做费用预结算,请在门诊收费登记窗口按\"预结算(F1)\"进行预结算!"), IconNone);
    btnYJS000->setEnabled(true);
}

void TfrmZYSF_YBBRYJS::ClearLog() {
    // The cleared log is not empty: it starts again with the header line, whose date is read from
    // the server.
    mmYJSJG->setPlainText(ZeroFeeLogHeader());
}

void TfrmZYSF_YBBRYJS::closeEvent(QCloseEvent* event) {
    QString error;
    // The log is written on each close and replaces the earlier file, even when the text is empty.
    // A failure is shown but does not keep the window open.
    if (!WriteZeroFeeLog(mmYJSJG->toPlainText(), error))
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("预结算情况.txt保存失败!") + QStringLiteral("\r\n") + error,
                         IconWarning);
    // The frame is removed with deleteLater because this handler is still running inside its
    // child. Without an MDI frame as parent the step is skipped.
    event->accept();
    // Closed from its own button, the window takes its frame in the main window with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->deleteLater();
}

// Lets the shell create the window by name; the request's contents are not used, and the new
// window starts without a parent.
KAVREL_REGISTER_WINDOW(TfrmZYSF_YBBRYJS, [](const TWindowRequest&) { return new TfrmZYSF_YBBRYJS; });
