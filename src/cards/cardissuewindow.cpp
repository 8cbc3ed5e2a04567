/*
 * Registers an outpatient and gives him a card: the clerk fills the entry window, by hand or from
 * an insurance card, and Confirm checks the entry, settles record number and card, saves, prints
 * and closes. The free functions at the top hold the field behaviour (voice, record number,
 * months, Enter handling) as plain functions over edits, so that a window only forwards its events
 * to them. An insured patient arrives through InsuranceExchangeState: patientKindClicked writes a
 * request, waits for the answer, and SetMode copies the answer into the fields. Confirm works on
 * one CardIssueEntry taken by Entry, and buys the card in a modal TfrmZYSF_CardBuy. SetMode from
 * the window factory runs before the first show, which runs open once.
 */
#include "cards/cardissuewindow.h"
#include "cards/addresspicker.h"
#include "cards/cardissuefields.h"
#include "cards/cardissueform.h"
#include "foundation/ui/basewindows.h"

#include "cards/cardcheck.h"
#include "cards/cardprocs.h"
#include "cards/cardreading.h"
#include "cards/cardrecycle.h"
#include "cards/citizencard.h"
#include "cards/ewallet.h"
#include "cards/frontpagesheet.h"
#include "cards/staffcard.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/pickers.h"
#include "insurance/exchange.h"
#include "insurance/lookups.h"
#include "platform/voicecaller/voicecaller.h"
#include "printing/templateprint.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString winTrim(const QString& s) { return s.trimmed(); }

}  // namespace

// ---------------------------------------------------------------- shared parts

bool LeaveMonthsField(QLineEdit* years, QLineEdit* months, const QDate& birth, QDate& newBirth) {
    // An invalid newBirth together with a true result means "nothing to change", which is what an
    // empty months field gives. Callers therefore have to test isValid before they use the date.
    newBirth = QDate();
    const QString text = months->text().trimmed();
    if (text.isEmpty()) return true;
    bool number = false;
    // The conversion takes the whole text, so "3" is accepted and "3a" is not. A refused text is
    // selected for retyping and newBirth stays invalid.
    int m = text.toInt(&number);
    if (!number) {
        months->selectAll();
        // This runs while the focus is just leaving the field, so the focus is taken back only
        // after the current event is finished. Passing the edit as context drops the call if the
        // edit is destroyed first.
        QTimer::singleShot(0, months, [months] { months->setFocus(); });
        return false;
    }
    // More than 12 months counts as a typing error and becomes 0, in the field as well as in the
    // calculation: "13" turns into 0 while "12" is kept.
    if (m > 12) {
        m = 0;
        months->setText(QStringLiteral("0"));
    }
    // Months without years are the age of an infant, so the empty years field is shown as 0 and
    // the two fields agree with the date calculated from them.
    if (years->text().trimmed().isEmpty()) years->setText(QStringLiteral("0"));
    newBirth = BirthDateFromAge(years->text().toInt(), m, birth, AppClock::now().date());
    return true;
}

// Puts a new record number into the field when the clerk typed "*", or left it empty while
// SF_BLHSFZDSC is "Y"; a number typed by hand stays. A database error is reported here and leaves
// the field as it was, so callers need no handling of their own.
void EnterRecordNumber(QLineEdit* recordNo, bool yearlyBySetting) {
    const QString t = recordNo->text().trimmed();
    try {
        if (t == QStringLiteral("*") || (t.isEmpty() && LoadedParameters.SF_BLHSFZDSC == QStringLiteral("Y")))
            recordNo->setText(NewRecordNumber(yearlyBySetting));
    } catch (const EDatabaseError& ex) {
        ShowDbError(QStringLiteral("提示"), QStringLiteral("病历号生成失败"), ex.message());
    }
}

// True when the number can stay. An empty field and "*" pass without a query, because both still
// stand for a number to be generated. A number already on file is reported, the focus goes back
// and the result is false.
bool LeaveRecordNumber(QLineEdit* recordNo) {
    const QString t = recordNo->text().trimmed();
    if (t.isEmpty() || t == QStringLiteral("*") || !RecordNumberExists(t)) return true;
    ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人病历号已经存在,请重新输入!"), IconWarning);
    recordNo->setFocus();
    return false;
}

// Entering the deposit field announces the patient, leaving it announces the amount. An empty
// amount is turned into "0" without an announcement, so later steps find a number in the field.
void AmountFieldVoice(bool entering, QLineEdit* amount, const QString& patient) {
    if (entering)
        SendVoiceShowRequest(VoiceAct::Patient, patient);
    else if (amount->text().trimmed().isEmpty())
        amount->setText(QStringLiteral("0"));
    else
        SendVoiceShowRequest(VoiceAct::Prepayment, amount->text());
}

// True means the event was one of the three handled here: focus into the deposit, focus out of the
// deposit, focus out of the name. The window's filter then skips its own branches, so a focus rule
// added there for one of these two fields would not run for these events.
bool IssueFieldVoice(QObject* watched, QEvent* event, const IssueFields& fields) {
    QLineEdit* amount = fields.edit("edYJJE00");
    if (event->type() == QEvent::FocusIn && watched == amount) {
        // The fee class is a combo in one window, a line edit in the others.
        QWidget* feeClass = fields.value(QStringLiteral("edBRFBMC"));
        // The cast tells the two kinds of field apart: a null result means the fee class is a line
        // edit, and its text is read through the second cast in the call below.
        const auto* c = qobject_cast<QComboBox*>(feeClass);
        AmountFieldVoice(true, amount,
                         fields.edit("edBRXM00")->text() + QStringLiteral(" ") + fields.combo("edBRXB00")->currentText() +
                             QStringLiteral(" ") + (c ? c->currentText() : qobject_cast<QLineEdit*>(feeClass)->text()));
        return true;
    }
    if (event->type() != QEvent::FocusOut) return false;
    if (watched == amount)
        AmountFieldVoice(false, amount, QString());
    else if (watched == fields.edit("edBRXM00"))
        SendVoiceShowRequest(VoiceAct::Clear, QStringLiteral(" "));
    else
        return false;
    return true;
}

// Installs the window's filter on each field and also on the line edit inside an editable combo,
// since key presses go to that inner edit and not to the combo. The inner edit is named after its
// field, for example "edBRMZ00_edit", so that IssueFieldName can find the way back.
void WatchIssueFields(const IssueFields& fields, QObject* filter) {
    for (auto it = fields.all().cbegin(); it != fields.all().cend(); ++it) {
        it.value()->installEventFilter(filter);
        if (auto* c = qobject_cast<QComboBox*>(it.value()); c && c->lineEdit()) {
            c->lineEdit()->setObjectName(it.key() + QStringLiteral("_edit"));
            c->lineEdit()->installEventFilter(filter);
        }
    }
}

// Undoes the naming of WatchIssueFields: "edBRMZ00_edit" gives "edBRMZ00", while a name without
// the suffix comes back unchanged. The 5 is the length of "_edit" and has to change with it.
QString IssueFieldName(const QObject* watched) {
    QString name = watched->objectName();
    if (name.endsWith(QStringLiteral("_edit"))) name.chop(5);
    return name;
}

// Tells typed characters from control keys: Backspace and Tab carry text too, but not a printable
// one, so a filter that refuses letters still lets them through.
bool TypesACharacter(const QKeyEvent* key) { return !key->text().isEmpty() && key->text().at(0).isPrint(); }

// The keys a choice-only combo still needs: moving through its list, opening it with F4, and
// leaving it with Tab. Enter is not among them, so the caller must deal with Enter before it
// refuses the rest.
bool ChoosesOrLeaves(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Home:
    case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}

void FitIdNumberWidth(QLineEdit* idNo) {
    // The width is measured once with the font the edit has now: 19 digits and 12 pixels for frame
    // and margins. A font set later would need another call.
    idNo->setMinimumWidth(idNo->fontMetrics().horizontalAdvance(QString(19, u'0')) + 12);
}

// Unit number and unit name are filled together from the chosen row, so they belong to the same
// unit. A cancelled picker leaves both as they were.
void PickContractUnit(QWidget* parent, QLineEdit* unitId, QLineEdit* unitName) {
    TfrmMZSF_ShowTYDWMC picker(parent);
    if (RunModal(picker) != QDialog::Accepted) return;
    unitId->setText(picker.FieldText(QStringLiteral("DWID00")));
    unitName->setText(picker.FieldText(QStringLiteral("DWMC00")));
}

// ---------------------------------------------------------------- card purchase dialog

TfrmZYSF_CardBuy::TfrmZYSF_CardBuy(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZYSF_CardBuy"));
    setWindowTitle(QStringLiteral("病人购卡操作"));
    // The caller keeps this dialog on its stack and reads CardNo and Password after it has closed,
    // so Qt must not delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("病人卡号"), this), 0, 0);
    card_ = new QLineEdit(this);
    card_->setObjectName(QStringLiteral("edICKH00_1"));
    card_->setReadOnly(true);
    card_->setStyleSheet(QStringLiteral("background: #d4d0c8"));
    grid->addWidget(card_, 0, 1);
    read_ = new QPushButton(QStringLiteral("读卡(&R)"), this);
    read_->setObjectName(QStringLiteral("BitBtn1"));
    // Tab passes over the read button and goes on to the password; a click or an explicit setFocus
    // can still give it the focus.
    read_->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(read_, 0, 2);
    passwordLabel_ = new QLabel(QStringLiteral("卡密码"), this);
    grid->addWidget(passwordLabel_, 1, 0);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("edKL0000_1"));
    password_->setEchoMode(QLineEdit::Password);
    grid->addWidget(password_, 1, 1);
    ok_ = new QPushButton(QStringLiteral("购卡(&Q)"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    // Buying stays impossible until a card number is in the field. The textChanged connection
    // below switches the button on and off, also when a refused read clears the field again.
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BitBtn3"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok_);
    row->addWidget(cancel);
    grid->addLayout(row, 2, 0, 1, 3);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(read_, &QPushButton::clicked, this, &TfrmZYSF_CardBuy::ReadIcCard);
    connect(card_, &QLineEdit::textChanged, this, [this](const QString& s) { ok_->setEnabled(!s.trimmed().isEmpty()); });
    // The filter gives key presses in the card field to ReadPatientCard before the edit itself
    // handles them.
    card_->installEventFilter(this);

    SetupCardEdit(read_, card_);
    // Hiding is more than looks here: Password() returns an empty text for a hidden field, so with
    // this setting at "N" the card is bought without a password.
    if (LoadedParameters.SF_BRGKSFXSMMK == QStringLiteral("N")) {
        passwordLabel_->hide();
        password_->hide();
    }
    // The password would take the focus first when the card edit takes no focus of its own.
    const bool passwordFirst = !password_->isHidden() && !(card_->focusPolicy() & Qt::TabFocus);
    // The setting is tested for being empty first, because an empty setting would otherwise match
    // an empty hospital number.
    if ((!SiteCardReadFirst.isEmpty() && LoginSession.HospitalId == SiteCardReadFirst) || passwordFirst)
        read_->setFocus();
}

QString TfrmZYSF_CardBuy::CardNo() const { return card_->text().trimmed(); }
// After the dialog closes, isVisible is false for its children, but isHidden stays false for a
// child that was not hidden itself. The second test therefore lets the typed password be read
// after the dialog is accepted, while a password field hidden by the setting gives an empty text.
QString TfrmZYSF_CardBuy::Password() const { return password_->isVisible() || !password_->isHidden() ? password_->text() : QString(); }

// Reads the card on request of the button. A card in any state other than 0 is reported and its
// number dropped, and an empty number then goes into the field, which disables the buy button and
// wipes the number of an earlier read.
void TfrmZYSF_CardBuy::ReadIcCard() {
    PromptInsertCard(1);
    QString cardNo;
    ReadCardRecordChecked(QStringLiteral("1"), cardNo);
    // The read applies the swipe's rule: only a blank card can be bought.
    if (!cardNo.isEmpty() && CheckedCard.State != 0) {
        ShowCardStatus(CheckedCard.State);
        cardNo.clear();
    }
    // The text has to be set before the focus moves: textChanged enables the buy button for a
    // usable number, and a disabled button would not accept the focus.
    card_->setText(cardNo);
    ok_->setFocus();
}

bool TfrmZYSF_CardBuy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_ && event->type() == QEvent::KeyPress) {
        // ReadPatientCard may change this copy of the key. When it comes back as 0 the press is
        // used up and must not reach the edit; any other value lets normal handling continue.
        int key = static_cast<QKeyEvent*>(event)->key();
        try {
            // An exception must not leave a Qt event handler, so a failed read ends here. Clearing
            // the field disables the buy button again.
            ReadPatientCard(QStringLiteral("0"), QStringLiteral("1"), card_, key);
        } catch (const std::exception&) {
            card_->clear();
        }
        if (key == 0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- staff picker

TfrmMZSF_YGJK::TfrmMZSF_YGJK(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_YGJK"));
    setWindowTitle(QStringLiteral("本院职工建卡登记"));
    // The tag carries the result of this dialog: -1 means no staff member was chosen, otherwise it
    // holds his number.
    setProperty("tag", -1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("胸卡号:"), this), 0, 0);
    picker_ = new TInputEditBDE(this);
    picker_->setObjectName(QStringLiteral("edCZY000"));
    SetupStaffPicker(picker_, true);
    grid->addWidget(picker_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("姓名:"), this), 1, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edBRXM00"));
    name_->setReadOnly(true);
    grid->addWidget(name_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("部门:"), this), 2, 0);
    dept_ = new QLineEdit(this);
    dept_->setObjectName(QStringLiteral("edBM0000"));
    dept_->setReadOnly(true);
    grid->addWidget(dept_, 2, 1);
    auto* ok = new QPushButton(QStringLiteral("确定(&Q)"), this);
    ok->setObjectName(QStringLiteral("BtnConfirm"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 3, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] {
        // The tag changes only when a row was really taken, yet the dialog is accepted either way.
        // A caller therefore has to look at the tag as well as at the dialog's result; accepted
        // with -1 means that nobody was chosen.
        if (!name_->text().trimmed().isEmpty() && !chosenStaff_.isEmpty()) setProperty("tag", chosenStaff_.toInt());
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter raises both returnPressed and editingFinished, so a row can be taken twice. That
    // changes nothing, because TakeStaffRow only writes the same values again.
    connect(picker_, &QLineEdit::editingFinished, this, [this] { TakeStaffRow(picker_->SelectedValues(), false); });
    connect(picker_, &QLineEdit::returnPressed, this, [this, ok] {
        // The row is taken before chosenStaff_ is tested, otherwise the test would look at the
        // previous choice. Without a staff number the focus stays in the picker.
        TakeStaffRow(picker_->SelectedValues(), true);
        if (!chosenStaff_.isEmpty()) ok->setFocus();
    });
}

// Copies name, department and staff number out of a picker row by position: 1, 4 and 5. Fewer than
// three values mean no row, and an earlier choice is kept. With three or four values the missing
// ones read as empty texts, so the name appears but the staff number is empty and the confirm
// button leaves the tag alone.
void TfrmMZSF_YGJK::TakeStaffRow(const QStringList& values, bool) {
    if (values.size() <= 2) return;
    name_->setText(values.value(1));
    dept_->setText(values.value(4));
    chosenStaff_ = values.value(5);
}

// ---------------------------------------------------------------- card issue window

TfrmMZSF_BuyCardInfo::TfrmMZSF_BuyCardInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_BuyCardInfo"));
    setWindowTitle(QStringLiteral("门诊病人建卡登记"));
    // The window belongs to itself: the factory creates it without a parent, and closing it after
    // a save also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // StaffNo reads this property and Entry passes it on; -1 stands for a patient who is not
    // registered as staff.
    setProperty("tag", -1);
    auto* root = new QVBoxLayout(this);

    auto* kinds = new QHBoxLayout;
    kindOrdinary_ = AddKindRadio(kinds, this, QStringLiteral("非医保初诊病人(&A)"), "ckFYBCZ");
    kindOrdinary_->setChecked(true);
    kindInsured_ = AddKindRadio(kinds, this, QStringLiteral("医保初诊病人(&F)"), "ckYBCZBR");
    kindStaff_ = AddKindRadio(kinds, this, QStringLiteral("本院员工(&V)"), "ckFZBR");
    kinds->addStretch();
    auto* otherRegion = new QPushButton(QStringLiteral("异地社保卡(&D)"), this);
    otherRegion->setObjectName(QStringLiteral("BtnYDSBK"));
    // Stays hidden until open has read SF_JK_YDSBK; only "Y" shows it.
    otherRegion->hide();
    kinds->addWidget(otherRegion);
    connect(otherRegion, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo::ReadOtherRegionCard);
    root->addLayout(kinds);

    auto* patient = new QGroupBox(QStringLiteral("病人基本信息(&A)"), this);
    IssueFormGrid f(patient, fields_, 4, IssueComboKind::Coded);
    QGridLayout* pg = f.grid();
    f.edit("edBRXM00", QStringLiteral("姓    名"));
    f.combo("edBRXB00", QStringLiteral("性    别"), {QStringLiteral("男"), QStringLiteral("女")}, QStringLiteral("男"), true)
        ->setEditable(false);
    birth_ = f.birthDate();
    auto* years = f.edit("edBRLL00_2", QStringLiteral("年    龄"));
    years->setMaxLength(3);
    // No validator is kept on the years. The window's event filter refuses printable characters
    // other than digits for years and months alike.
    years->setValidator(nullptr);
    auto* months = f.edit("edBRYY00_2", QStringLiteral("岁      月"));
    months->setMaxLength(2);
    f.edit("edBRBLH0", QStringLiteral("病 历 号"));
    f.combo("edBRFBMC", QStringLiteral("费    别"), {}, QStringLiteral("自费"), true);
    f.edit("edYBZXMC", QStringLiteral("投保类别"));
    f.combo("edBRZJLX", QStringLiteral("证件类型"), {QStringLiteral("身份证"), QStringLiteral("军官证"), QStringLiteral("学生证")},
            QStringLiteral("身份证"), true);
    FitIdNumberWidth(f.edit("edBRZJBH", QStringLiteral("证件号码")));
    f.combo("edBRMZ00", QStringLiteral("民    族"), NationNames(), QStringLiteral("汉族"), true);
    f.combo("edBRZY00", QStringLiteral("职    业"), OccupationNames(), QString(), true);
    f.combo("edBRHYZK", QStringLiteral("婚姻状况"), {QStringLiteral("已婚"), QStringLiteral("未婚")}, QString(), true);
    f.combo("edBRZTQK", QStringLiteral("职退情况"), {}, QString(), true);
    f.edit("edBRDYFW", QStringLiteral("地域范围"), QStringLiteral("本市"));
    f.edit("edBRGJ00", QStringLiteral("国    籍"), QStringLiteral("中国"));
    f.edit("edBRDZSF", QStringLiteral("地址(省)"));
    f.edit("edBRDZS0", QStringLiteral("市(县区)"));
    f.edit("edBRDZZ0", QStringLiteral("镇(乡、办事处)"));
    f.edit("edBRJTDZ", QStringLiteral("村(居委会)"));
    f.edit("edBRDH00", QStringLiteral("家庭电话"));
    f.combo("edTSSXLB", QStringLiteral("其他属性"), {}, QStringLiteral("普通"), true);
    f.edit("edTYDWMC", QStringLiteral("单位名称"));
    f.edit("edBRLXXM", QStringLiteral("家长或联系人"));
    f.edit("edBRLXDH", QStringLiteral("联系电话"));
    f.edit("edBRLXDZ", QStringLiteral("联系地址"));
    {
        // The special-disease box sits in the contact address's row, right of the narrowed field.
        QLineEdit* address = edit("edBRLXDZ");
        // The cell and span of the address field are read before it is taken out of the grid,
        // since afterwards the grid no longer knows its position. The panel then takes exactly
        // that place, and the edit keeps its object name, so look-ups by name still find it.
        int row = 0, col = 0, rs = 1, cs = 1;
        pg->getItemPosition(pg->indexOf(address), &row, &col, &rs, &cs);
        pg->removeWidget(address);
        auto* holder = new QWidget(patient);
        holder->setObjectName(QStringLiteral("pnlBRLXDZ"));
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(address);
        specialDisease_ = new QCheckBox(QStringLiteral("特殊病种"), holder);
        specialDisease_->setObjectName(QStringLiteral("chk_ybtsbz"));
        specialDisease_->hide();
        h->addWidget(specialDisease_);
        h->addStretch();
        pg->addWidget(holder, row, col, rs, cs);
    }
    for (const char* n : {"edYBICKH", "edYBH000", "edYBZHYE"}) {
        const QString cap = QString::fromLatin1(n) == QStringLiteral("edYBICKH") ? QStringLiteral("医保卡号")
                            : QString::fromLatin1(n) == QStringLiteral("edYBH000") ? QStringLiteral("医 保 号")
                                                                                    : QStringLiteral("医保账户");
        f.edit(n, cap)->setReadOnly(true);
    }
    preferential_ = new QCheckBox(QStringLiteral("优待"), patient);
    preferential_->setObjectName(QStringLiteral("ChkboxYD"));
    pg->addWidget(preferential_, f.row() + 1, 0);
    walletBox_ = new QCheckBox(QStringLiteral("电子钱包帐户"), patient);
    walletBox_->setObjectName(QStringLiteral("ckDZQBYE"));
    walletBox_->hide();
    pg->addWidget(walletBox_, f.row() + 1, 2);
    // Connected to clicked and not to toggled, so the wallet card is read only when the clerk
    // ticks the box himself and not when code sets it.
    connect(walletBox_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) ShowWalletBalance(true);
    });
    addressPicker_ = new TAddressPicker(patient);
    regionPicker_ = new TInputEditBDE(patient);
    regionPicker_->setObjectName(QStringLiteral("edEditDYFW"));
    {
        TQueryOption& o = regionPicker_->QueryOption();
        // Number field and name field of the picker are both the region's name, because the name
        // is what edBRDYFW holds and what Confirm looks up again in this same view. The two code
        // columns only serve searching by initials.
        o.TableName = QStringLiteral("VW_BM_FWBJ00");
        o.AddField(QStringLiteral("qtlbmc"), QStringLiteral("地域名称"), 120);
        o.AddField(QStringLiteral("wbsm00"), QStringLiteral("五笔首码"), 70);
        o.AddField(QStringLiteral("pysm00"), QStringLiteral("拼音首码"), 70);
        o.InputFieldBM = QStringLiteral("qtlbmc");
        o.InputFieldMC = QStringLiteral("qtlbmc");
        o.InputFieldPYM = QStringLiteral("pysm00");
        o.InputFieldWBM = QStringLiteral("wbsm00");
    }
    regionPicker_->hide();
    // The two pickers are not part of fields_, so WatchIssueFields does not reach them. Without
    // this filter the choice would not be taken over when they lose the focus.
    for (QLineEdit* picker : {static_cast<QLineEdit*>(addressPicker_), static_cast<QLineEdit*>(regionPicker_)})
        picker->installEventFilter(this);
    root->addWidget(patient);
    // Fields sent with their defaults but not shown.
    const QPair<const char*, QString> hidden[] = {{"edMRN000", QString()}, {"edBRJKQK", QString()}, {"edBRYB00", QString()},
                                                  {"edBRLXGX", QString()}, {"edBRLX00", QStringLiteral("初诊")},
                                                  {"edBRXX00", QString()}, {"edTYDWID", QString()}, {"edICKH00", QString()},
                                                  {"edKL0000", QString()}, {"edDZQBYE", QString()}};
    for (const auto& h : hidden) fields_.addHidden(this, h.first, h.second);

    auto* account = new QGroupBox(QStringLiteral("病人账户信息(&G)"), this);
    IssueFormGrid a(account, fields_, 4, IssueComboKind::Coded);
    a.accountRow(QString(), false, cash_, transfer_);
    auto* payRow = new QHBoxLayout;
    bankCard_ = new QRadioButton(QStringLiteral("银行卡"), account);
    bankCard_->setObjectName(QStringLiteral("rbZZFS"));
    wallet_ = new QRadioButton(QStringLiteral("电子钱包"), account);
    wallet_->setObjectName(QStringLiteral("rbDZQB"));
    wallet_->hide();
    // All four payment kinds share one parent, so Qt keeps them exclusive. A change raises toggled
    // twice, once for the button going off and once for the one going on; testing the state makes
    // payKindChanged run once, for the new kind.
    for (auto* r : {cash_, transfer_, bankCard_, wallet_}) {
        payRow->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) payKindChanged();
        });
    }
    a.grid()->addWidget(new QLabel(QStringLiteral("交款形式"), account), 1, 0);
    a.grid()->addLayout(payRow, 1, 1, 1, 3);
    const QPair<const char*, QString> bank[] = {{"edZPH000", QStringLiteral("银行账号")},
                                                {"edZPYH00", QStringLiteral("开户银行")},
                                                {"edZZDW00", QStringLiteral("转账单位")}};
    // The three bank fields go to grid rows 2 to 4. The label of the first is kept, because
    // payKindChanged rewrites it between bank account and cheque number.
    for (int r = 0; r < 3; ++r) {
        QLabel* l = a.at(r + 2, 0, bank[r].second, a.edit(bank[r].first, QString()), 3);
        if (r == 0) chequeLabel_ = l;
    }
    // These amounts are not typed by the clerk. They start at 0, and open replaces the first two
    // with the amounts from the settings.
    for (const char* n : {"edBJJE00", "edTYJE00", "edYXQFJE"}) fields_.addHidden(account, n, QStringLiteral("0"))->setReadOnly(true);
    root->addWidget(account);

    auto* bottom = new QHBoxLayout;
    AddReceiptNumberField(bottom, this, fields_);
    buyCard_ = new QCheckBox(QStringLiteral("分配新卡(&B)"), this);
    buyCard_->setObjectName(QStringLiteral("ckBuyCard"));
    buyCard_->setChecked(true);
    useInsuranceCard_ = new QCheckBox(QStringLiteral("使用医保卡(&Y)"), this);
    useInsuranceCard_->setObjectName(QStringLiteral("rbSYYBK"));
    useInsuranceCard_->hide();
    recordBookFee_ = new QCheckBox(QStringLiteral("病历本费(&S)"), this);
    recordBookFee_->setObjectName(QStringLiteral("ckGetBLF000"));
    recordBookFee_->setChecked(true);
    blacklist_ = new QCheckBox(QStringLiteral("黑名单病人"), this);
    blacklist_->setObjectName(QStringLiteral("CBHMDBR"));
    printBooklet_ = new QCheckBox(QStringLiteral("是否打印病历本"), this);
    printBooklet_->setObjectName(QStringLiteral("ck_sfdyblb"));
    printBooklet_->hide();
    for (QWidget* w : {static_cast<QWidget*>(buyCard_), static_cast<QWidget*>(useInsuranceCard_),
                       static_cast<QWidget*>(recordBookFee_), static_cast<QWidget*>(blacklist_),
                       static_cast<QWidget*>(printBooklet_)})
        bottom->addWidget(w);
    confirm_ = AddConfirmCancel(bottom, this);
    root->addLayout(bottom);
    root->addStretch();

    connect(confirm_, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo::Confirm);
    connect(kindOrdinary_, &QRadioButton::clicked, this, [this] { patientKindClicked(0); });
    connect(kindInsured_, &QRadioButton::clicked, this, [this] { patientKindClicked(1); });
    connect(kindStaff_, &QRadioButton::clicked, this, [this] { patientKindClicked(2); });
    connect(combo("edBRFBMC"), &QComboBox::currentTextChanged, this, &TfrmMZSF_BuyCardInfo::feeClassChanged);
    // Date and age follow each other without a loop: a changed date writes the age with setText,
    // which does not raise textEdited, and an edited age sets the date with its signals blocked.
    connect(birth_, &QDateEdit::dateChanged, this, &TfrmMZSF_BuyCardInfo::birthDateChanged);
    connect(edit("edBRLL00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo::ageChanged);
    connect(edit("edBRYY00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo::ageChanged);
    // New card and insurance card exclude each other, so a click on one sets the other to the
    // opposite. With the fee class XT_BRBYKFB the two are not tied, because that class hides the
    // new-card box and no new card is meant to be switched on. setChecked does not raise clicked,
    // so the two connections do not call each other.
    connect(buyCard_, &QCheckBox::clicked, this, [this] {
        if (FeeClassNo != LoadedParameters.XT_BRBYKFB) useInsuranceCard_->setChecked(!buyCard_->isChecked());
    });
    connect(useInsuranceCard_, &QCheckBox::clicked, this, [this] {
        if (FeeClassNo != LoadedParameters.XT_BRBYKFB) buyCard_->setChecked(!useInsuranceCard_->isChecked());
    });
    // R1: the fields whose change decides the confirm button.
    for (const char* n : {"edBRXM00", "edBRZJBH", "edBRBLH0", "edBRDH00", "edBRLXXM", "edBRLXDH", "edBRLXDZ", "edYJJE00",
                          "edZPH000", "edZPYH00", "edZZDW00", "edYJJPJH", "edICKH00", "edKL0000", "edBRJTDZ", "edMRN000"})
        connect(edit(n), &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo::updateConfirm);
    for (const char* n : {"edBRXB00", "edBRZJLX", "edBRHYZK", "edBRMZ00", "edBRZY00", "edBRZTQK", "edJFLBMC"})
        connect(combo(n), &QComboBox::currentTextChanged, this, &TfrmMZSF_BuyCardInfo::updateConfirm);
    // Some of these edits get the same filter again from WatchIssueFields below. Qt then only
    // moves the filter to the front of the list, so an event still arrives once per object.
    for (const char* n : {"edBRBLH0", "edBRLL00_2", "edBRYY00_2", "edYJJE00", "edTYDWMC", "edBRXM00", "edBRDZSF", "edBRDZS0",
                          "edBRDZZ0", "edBRJTDZ", "edBRDYFW"})
        edit(n)->installEventFilter(this);
    combo("edBRXB00")->installEventFilter(this);
    // Enter moves on through the fields (the Enter order), also from the combos' own line edits.
    WatchIssueFields(fields_, this);
    // The check box is not one of the fields_, so it needs its own filter to take part in the
    // Enter order.
    preferential_->installEventFilter(this);
}

// Decides where Enter goes from a field. The site's focus settings come first; if they name no
// target, the fixed order below applies, and a field without a successor passes on to the next
// widget in tab order. Each path returns true, so the key is used up even when a check keeps the
// focus in place.
bool TfrmMZSF_BuyCardInfo::enterPressed(const QString& field) {
    struct Rule {
        const char* field;
        const char* caption;  // offered to the jump; empty: none
    };
    // The captions are keys of the focus settings file, not the labels on screen: the contact
    // field is labelled differently in the form. Changing a label does not require a change here,
    // while changing a text here would cut the link to the sites' files.
    static const Rule rules[] = {
        {"edBRFBMC", "费    别"},       {"edYBZXMC", "投保类别"}, {"edBRZY00", "职    业"}, {"edBRZTQK", "职退情况"},
        {"edBRDYFW", "地域范围"},       {"edBRGJ00", "国    籍"}, {"edBRDZS0", "市(县区)"}, {"edBRDZZ0", "镇(乡、办事处)"},
        {"edBRJTDZ", "村(居委会)"},     {"edBRDH00", "家庭电话"}, {"edTYDWMC", "单位名称"}, {"edBRLXXM", "联 系 人"},
        {"edBRLXDZ", "联系地址"},       {"ChkboxYD", "优待"},     {"edTSSXLB", "其他属性"}, {"edBRYB00", "邮      编"},
        {"edBRLX00", "病人类型"},       {"edBRLXGX", "关    系"}, {"edMRN000", "病 案 号"}, {"edBRXX00", "血型"},
        {"edBRJKQK", "健康状况"}};
    for (const Rule& r : rules)
        if (field == QLatin1String(r.field) && JumpByFocusSettings(QString::fromUtf8(r.caption))) return true;
    // The address setting has three effects on the order: "Y" walks through the four address
    // levels, "YNN" asks for occupation and a complete address in the first field, and any other
    // value goes from the address straight to the deposit.
    const QString rule = LoadedParameters.SF_BRJKSFYXXDZ;
    const bool ynn = rule == QStringLiteral("YNN"), all = rule == QStringLiteral("Y");
    QString next;
    if (field == QStringLiteral("edBRCSRQ")) next = QStringLiteral("edBRLL00_2");
    else if (field == QStringLiteral("edBRLL00_2")) next = edit("edBRYY00_2")->isHidden() ? QStringLiteral("edBRBLH0") : QStringLiteral("edBRYY00_2");
    else if (field == QStringLiteral("edBRYY00_2")) next = QStringLiteral("edBRBLH0");
    else if (field == QStringLiteral("edBRFBMC")) next = ynn ? QStringLiteral("edBRZY00") : QString();
    else if (field == QStringLiteral("edYBZXMC")) next = QStringLiteral("edBRZJLX");
    else if (field == QStringLiteral("edBRZY00") && ynn) {
        // Occupation is compulsory only under "YNN"; with another setting this branch is not
        // entered and Enter simply goes to the next widget.
        if (winTrim(combo("edBRZY00")->currentText()).isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人职业不能为空,请输入!"), IconWarning);
            return true;
        }
        next = QStringLiteral("edBRDZSF");
    } else if (field == QStringLiteral("edBRZTQK")) next = QStringLiteral("edBRDYFW");
    else if (field == QStringLiteral("edBRDYFW")) next = QStringLiteral("edBRGJ00");
    else if (field == QStringLiteral("edBRGJ00")) next = QStringLiteral("edBRDZSF");
    else if (field == QStringLiteral("edBRDZSF")) {
        // Under "YNN" the first address field holds the whole address, and its length is counted
        // in GBK bytes halved, so one Chinese character counts as one and two Latin letters or
        // digits count as one. "福建省" has 6 bytes and counts 3, which is refused; 20 bytes count 10
        // and pass, 19 bytes count 9 and do not.
        if (all) next = QStringLiteral("edBRDZS0");
        else if (!ynn) next = QStringLiteral("edYJJE00");
        else if (gbk::byteLength(winTrim(edit("edBRDZSF")->text())) / 2 < 10) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人的地址字数不能小于10个字,请重新输入!"), IconWarning);
            return true;
        } else next = QStringLiteral("edJFLBMC");
    } else if (field == QStringLiteral("edBRDZS0")) next = all ? QStringLiteral("edBRDZZ0") : QStringLiteral("edYJJE00");
    else if (field == QStringLiteral("edBRDZZ0")) next = all ? QStringLiteral("edBRJTDZ") : QStringLiteral("edYJJE00");
    else if (field == QStringLiteral("edBRJTDZ")) next = QStringLiteral("edBRDH00");
    else if (field == QStringLiteral("edBRDH00") || field == QStringLiteral("edTYDWMC")) next = QStringLiteral("edBRLXXM");
    else if (field == QStringLiteral("edBRLXXM")) next = QStringLiteral("edBRLXDH");
    else if (field == QStringLiteral("edBRLXDZ")) next = QStringLiteral("ChkboxYD");
    else if (field == QStringLiteral("ChkboxYD")) next = QStringLiteral("edTSSXLB");
    else if (field == QStringLiteral("edTSSXLB")) next = QStringLiteral("edYJJE00");
    // A target that is hidden or disabled by the site's settings cannot take the focus. The next
    // widget in tab order is used then, so that Enter still moves on.
    QWidget* target = next.isEmpty() ? nullptr : findChild<QWidget*>(next);
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus();
    else
        focusNextChild();
    return true;
}

int TfrmMZSF_BuyCardInfo::StaffNo() const { return property("tag").toInt(); }

// Only the first show prepares the window. A later show, for instance after it was hidden, must
// not reset what the clerk has typed.
void TfrmMZSF_BuyCardInfo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!opened_) {
        opened_ = true;
        open();
    }
}

void TfrmMZSF_BuyCardInfo::open() {
    if (LoadedParameters.SF_SFMRDYFW == QStringLiteral("Y")) edit("edBRDYFW")->clear();
    // The opening day is both the first birth date and the reference date that Confirm hands to
    // the checks.
    birth_->setDate(AppClock::now().date());
    reference_ = birth_->date();
    OtherRegionCardRead = false;
    // The rights must be read before the special-disease box is placed, because its visibility
    // depends on the right filled in here.
    ReadCardIssueRights(SpecialDiseaseRight, RecordBookFeeLocked);
    PlaceSpecialDiseaseBox();
    printBooklet_->setVisible(LoadedParameters.SF_SFDYMZBL != QStringLiteral("N"));
    // The receipt number: the operator's prepayment book, only shown; the save takes the number.
    if (LoadedParameters.SF_PJHSC0 == QStringLiteral("1")) {
        edit("edYJJPJH")->setText(CurrentPrepayReceiptNo());
        edit("edYJJPJH")->setReadOnly(true);
    }
    edit("edBJJE00")->setText(LoadedParameters.SF_ZHBJJE.toString());
    edit("edTYJE00")->setText(LoadedParameters.SF_ZHTYJE.toString());
    edit("edBRLL00_2")->clear();
    // Hidden, not disabled: enterPressed asks isHidden to go from the years directly to the record
    // number. The label is found by its name, "lbl_" and the field's name, and hidden along with
    // it.
    if (LoadedParameters.SF_BRNLSFXSDY != QStringLiteral("Y")) {
        edit("edBRYY00_2")->hide();
        if (auto* l = findChild<QLabel*>(QStringLiteral("lbl_edBRYY00_2"))) l->hide();
    }
    {
        QLineEdit* const address[] = {edit("edBRDZSF"), edit("edBRDZS0"), edit("edBRDZZ0"), edit("edBRJTDZ")};
        // The province is only a fallback for when FillDefaultAddress fills nothing, and the site
        // with the alternative issue rules keeps the field empty even then.
        if (!FillDefaultAddress(address) && !(LoginSession.HospitalId == SiteAltIssueRules && !SiteAltIssueRules.isEmpty()))
            edit("edBRDZSF")->setText(QStringLiteral("福建省"));
    }
    // The exchange state outlives one patient. A birth date left in it would be read by SetMode as
    // that of the next insured patient.
    InsuranceExchangeState.setValue(QStringLiteral("csrq00"), QString());
    RuralCoopMode = QStringLiteral("N");
    // -1 means no fee class; the call of feeClassChanged at the end of this method sets the real
    // number once the list has been filled.
    FeeClassNo = -1;
    FillExpandComboFromTable(static_cast<TExpandComboBox*>(combo("edJFLBMC")), QStringLiteral("VW_SF_BRJFLB"),
                             QStringLiteral("JFLBID <> 0 order by JFLBID"), false, 0, QStringLiteral("JFLBID"),
                             QStringLiteral("JFLBMC"));
    // Chosen only if the site's list contains it, since setting the text of an editable combo
    // would also show a category that does not exist.
    if (combo("edJFLBMC")->findText(QStringLiteral("门诊预交金")) >= 0) combo("edJFLBMC")->setCurrentText(QStringLiteral("门诊预交金"));
    FillExpandComboFromTable(static_cast<TExpandComboBox*>(combo("edBRZTQK")), QStringLiteral("BM_BRZTB0"),
                             QStringLiteral("1=1"), false, -1, QStringLiteral("ZTBH00"), QStringLiteral("ZTMC00"));
    FillExpandComboFromTable(static_cast<TExpandComboBox*>(combo("edTSSXLB")), QStringLiteral("VW_BM_BRQTLB"),
                             QStringLiteral("1=1 order BY QTLBBH"), false, -1, QStringLiteral("QTLBBH"), QStringLiteral("QTLBMC"));
    combo("edTSSXLB")->setCurrentText(QStringLiteral("普通"));
    FillExpandComboFromTable(static_cast<TExpandComboBox*>(combo("edBRFBMC")), QStringLiteral("VW_BM_BRFBB0"),
                             QStringLiteral("1=1 order by FBBH00"), false, 0, QStringLiteral("FBBH00"), QStringLiteral("FBMC00"));
    if (LoadedParameters.SF_JKDYFWSFYZTYZDZ == QStringLiteral("Y")) {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral(" select QTLBMC, QTLBBH from VW_BM_FWBJ00 "));
        q.Open();
        // With this setting the region is preset from the first row of the region view, replacing
        // whatever default was in the field. An empty view leaves the field alone.
        if (!q.IsEmpty()) edit("edBRDYFW")->setText(q.Field(0).AsString());
        q.Close();
    }
    // Blue marks the labels of the two fields that enterPressed insists on under "YNN".
    if (LoadedParameters.SF_BRJKSFYXXDZ == QStringLiteral("YNN"))
        for (const char* n : {"lbl_edBRZY00", "lbl_edBRDZSF"})
            if (auto* l = findChild<QLabel*>(QString::fromLatin1(n))) l->setStyleSheet(QStringLiteral("color: blue"));
    ApplyFieldEnabling(this, QStringLiteral("0"));
    if (auto* b = findChild<QPushButton*>(QStringLiteral("BtnYDSBK")))
        b->setVisible(GetCS(QStringLiteral("SF_JK_YDSBK"), QStringLiteral("N")) == QStringLiteral("Y"));
    blacklist_->setVisible(GetCS(QStringLiteral("SF_BRJKSFQYHMD"), QStringLiteral("N")) == QStringLiteral("Y"));
    // Called directly because filling the list need not raise a change of text. It has to come
    // after the filling, as the number of the fee class is taken from the selected list entry.
    feeClassChanged();
    updateConfirm();
}

// Switches between the ordinary purchase and "医保购卡", which fills the window from the insurance
// program's answer in InsuranceExchangeState and locks what came from there. Each call starts with
// InsuredFlag at "N", and only a completed insured fill sets it to "Y".
void TfrmMZSF_BuyCardInfo::SetMode(const QString& mode) {
    // The six extra insurance values are saved with the patient, so those of the previous one have
    // to go before anything else happens, also when the method returns early below.
    for (QString& x : InsuredExtras) x.clear();
    ModeText = mode;
    InsuredFlag = QStringLiteral("N");
    if (mode != QStringLiteral("医保购卡")) {
        edit("edYBZXMC")->setEnabled(true);
        useInsuranceCard_->hide();
        buyCard_->setChecked(true);
        buyCard_->show();
        if (LoadedParameters.SF_ZFBRXB == QStringLiteral("0")) combo("edBRXB00")->setCurrentText(QStringLiteral("男"));
        if (LoadedParameters.SF_ZFBRXB == QStringLiteral("1")) combo("edBRXB00")->setCurrentText(QStringLiteral("女"));
    } else {
        const TInsuranceExchangeState& s = InsuranceExchangeState;
        // When the answer's bnghyy equals the configured text, "成功" by default, the clerk is asked
        // whether to register at all. If he says no, nothing is filled in and InsuredFlag stays at
        // "N".
        if (winTrim(GetCS(QStringLiteral("SF_BNGHYY"), QStringLiteral("成功"))) == s.value(QStringLiteral("bnghyy")) &&
            !AskYesNo(GetCS(QStringLiteral("SF_BNGHYY"), QStringLiteral("成功")) + QStringLiteral(" 是否做建卡登记？"),
                      QStringLiteral("提示")))
            return;
        edit("edYBZXMC")->setEnabled(false);
        edit("edYBICKH")->setText(s.value(QStringLiteral("cardno")));
        edit("edYBH000")->setText(s.value(QStringLiteral("id0000")));
        edit("edYBZXMC")->setText(s.value(QStringLiteral("fzxmc0")));
        edit("edBRXM00")->setText(s.value(QStringLiteral("xming0")));
        edit("edBRXM00")->setReadOnly(true);
        // The position in this list is the position in InsuredExtras and later in the entry, so
        // the order must not change.
        const char* keys[] = {"bjjbie", "xzqh00", "grsfen", "grsfmc", "sfblwt", "card16"};
        for (int i = 0; i < 6; ++i) InsuredExtras[i] = s.value(QString::fromLatin1(keys[i]));
        const QString xb = s.value(QStringLiteral("xbie00"));
        QString sex;
        // The two insurers code the sex differently. For a railway patient "2" is female and
        // everything else male; otherwise the code equal to the setting SF_YBBRXB is male and
        // everything else female. The combo is locked afterwards because the sex now comes from
        // the insurer.
        if (RailwayPatientFlag)
            sex = xb == QStringLiteral("2") ? QStringLiteral("女") : QStringLiteral("男");
        else
            sex = xb == LoadedParameters.SF_YBBRXB ? QStringLiteral("男") : QStringLiteral("女");
        combo("edBRXB00")->setCurrentText(sex);
        combo("edBRXB00")->setEnabled(sex.isEmpty());
        const QString csrq = s.value(QStringLiteral("csrq00"));
        QDate birth;
        // An unreadable date is no reason to stop: the exception only leaves birth invalid, and
        // the branch below then derives the date from insured number and age.
        try {
            if (!csrq.isEmpty()) birth = ParseDateYYYYMMDD(csrq).date();
        } catch (const std::invalid_argument&) {
            birth = QDate();
        }
        if (csrq.isEmpty() || !birth.isValid()) {
            // A malformed or missing birth date: the insured number and age decide.
            const QString age = s.value(QStringLiteral("brnl00")).isEmpty() ? QStringLiteral("0") : s.value(QStringLiteral("brnl00"));
            try {
                birth = GetInsuredBirthDate(s.value(QStringLiteral("id0000")), age);
            } catch (const EDatabaseError&) {
                // If the look-up fails as well, the birth date stays invalid, the window keeps its
                // present date, and the age can still be typed.
                birth = QDate();
            }
        }
        if (birth.isValid()) {
            // Set before the date, so that from here on neither ageChanged nor monthsLeft replaces
            // the insurer's date with one calculated from a typed age.
            birthFromInsurance_ = true;
            birth_->setDate(birth);
            edit("edBRLL00_2")->setText(QString::number(AppClock::now().date().year() - birth.year()));
        }
        edit("edTYDWMC")->setText(s.value(QStringLiteral("dwmc00")));
        edit("edTYDWMC")->setReadOnly(true);
        combo("edBRZTQK")->setCurrentText(s.value(QStringLiteral("gzztmc")));
        combo("edBRZTQK")->setEnabled(false);
        if (LoadedParameters.SF_JKDYFWSFYZTYZDZ == QStringLiteral("Y")) {
            edit("edBRDYFW")->clear();
        } else {
            edit("edBRDYFW")->setText(s.value(QStringLiteral("dqmc00")));
            edit("edBRDYFW")->setEnabled(false);
        }
        combo("edBRFBMC")->setCurrentText(QStringLiteral("医保"));
        edit("edYBZHYE")->setText(s.value(QStringLiteral("grzhye")));
        InsuredFlag = QStringLiteral("Y");
        // For insured patients the setting decides about the card, not the clerk: with "Y" the
        // insurance card becomes the visit card, otherwise a new card is issued. The new-card box
        // is hidden in both cases, but its tick still tells Confirm what to do.
        const bool useCard = LoadedParameters.SF_SFSYYBYKT == QStringLiteral("Y");
        useInsuranceCard_->setVisible(useCard);
        useInsuranceCard_->setChecked(useCard);
        buyCard_->setChecked(!useCard);
        buyCard_->hide();
        if (RuralCoopMode == QStringLiteral("Y")) {
            // The co-operative's reply knows less of him: the clerk completes it.
            combo("edBRXB00")->setEnabled(true);
            edit("edYBZXMC")->setEnabled(true);
            edit("edBRDYFW")->setEnabled(true);
            combo("edBRZTQK")->setEnabled(true);
        }
    }
    // The setting gives the default tick. The lock comes after it, because an operator with the
    // fee locked must charge it whatever the setting says.
    recordBookFee_->setChecked(LoadedParameters.SF_SYDJSBBGBF == QStringLiteral("Y"));
    if (RecordBookFeeLocked) {
        recordBookFee_->setChecked(true);
        recordBookFee_->setEnabled(false);
    }
}

// Empties the entry for another patient and puts back the usual defaults: self-paying, first
// visit, identity card. It does not unlock fields that SetMode locked; patientKindClicked does
// that for the ordinary kind.
void TfrmMZSF_BuyCardInfo::ClearPatientFields() {
    for (const char* n : {"edBRXM00", "edBRLL00_2", "edBRYY00_2", "edBRBLH0", "edBRZJBH", "edBRXX00", "edBRJKQK", "edBRJTDZ",
                          "edBRDH00", "edBRYB00", "edBRLXXM", "edBRLXDH", "edBRLXDZ", "edBRLXGX", "edTYDWMC", "edTYDWID",
                          "edYBICKH", "edYBH000", "edBRDYFW", "edBRGJ00", "edBRDZSF", "edBRDZS0", "edBRDZZ0", "edYBZHYE",
                          "edYJJE00"})
        edit(n)->clear();
    for (const char* n : {"edBRXB00", "edBRHYZK", "edBRZY00", "edBRZTQK"}) combo(n)->setCurrentIndex(-1);
    birth_->setDate(AppClock::now().date());
    // Released with the date, otherwise the next patient's typed age would no longer change the
    // birth date.
    birthFromInsurance_ = false;
    combo("edBRMZ00")->setCurrentText(QStringLiteral("汉"));
    combo("edBRZJLX")->setCurrentText(QStringLiteral("身份证"));
    combo("edBRFBMC")->setCurrentText(QStringLiteral("自费"));
    edit("edYBZXMC")->setText(QStringLiteral("自费"));
    edit("edBRLX00")->setText(QStringLiteral("初诊"));
    // Birth date and reply text also leave the exchange state, so the next insured fill does not
    // work with values of the patient just cleared.
    InsuranceExchangeState.setValue(QStringLiteral("csrq00"), QString());
    InsuranceExchangeState.setValue(QStringLiteral("bnghyy"), QString());
}

QString TfrmMZSF_BuyCardInfo::GetInsuranceClassOfFeeClass(const QString& feeClass) {
    // The fee class is a bound value of the look-up, never part of its text.
    if (feeClass.isEmpty()) return {};
    DbQuery& q = dm().qryCmd;
    q.Close();
    q.SetSql(QStringLiteral("select A.* from ic_ybbrlb A, bm_brfbb0 B where A.fbbh00 = B.fbbh00 and B.FBMC00 = :lvFBMC00"
                            " order by A.YBLB00 desc"));
    q.Bind("lvFBMC00", feeClass);
    q.Open();
    // A fee class can belong to several insurance classes. The descending order makes the row with
    // the highest YBLB00 the one that is read; a fee class without any gives an empty name.
    const QString name = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("YBMC00")).AsString().trimmed();
    q.Close();
    return name;
}

// Keeps the values that hang on the fee class in step: its number, the insurance class shown
// beside it and whether a new card is offered. For an insured patient the last two are left alone,
// as they come from SetMode.
void TfrmMZSF_BuyCardInfo::feeClassChanged() {
    const QString name = combo("edBRFBMC")->currentText();
    auto* fb = static_cast<TExpandComboBox*>(combo("edBRFBMC"));
    const QString code = fb->CurrentValue();
    // The number comes from the list entry behind the text. A text that yields no code gives -1,
    // so it is not mistaken for class 0.
    FeeClassNo = code.isEmpty() ? -1 : code.toInt();
    if (InsuredFlag != QStringLiteral("Y")) edit("edYBZXMC")->setText(GetInsuranceClassOfFeeClass(name));
    if (!kindInsured_->isChecked() && InsuredFlag != QStringLiteral("Y")) {
        // The fee class XT_BRBYKFB gets no new card, so its box is unticked and hidden. Any other
        // class shows the box ticked again, even if the clerk had unticked it before changing the
        // class.
        const bool card = FeeClassNo != LoadedParameters.XT_BRBYKFB;
        buyCard_->setChecked(card);
        buyCard_->setVisible(card);
    }
    updateConfirm();
}

// Completes an insured patient from his earlier registration, which must match both insured number
// and name; the first argument is not used. Works only while SF_MZZYBRXXSFYZ is "Y". Without a
// match the fields stay as they are, but a match overwrites them, also with empty columns.
void TfrmMZSF_BuyCardInfo::FillFromEarlierRecord(const QString&, const QString& insuredNo, const QString& name) {
    if (GetCS(QStringLiteral("SF_MZZYBRXXSFYZ"), QStringLiteral("N")) != QStringLiteral("Y")) return;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select * from bm_brxxb0 where YBID00 = :lvYBID00 and BRXM00 = :lvBRXM00"));
    q.Bind("lvYBID00", insuredNo.trimmed());
    q.Bind("lvBRXM00", name.trimmed());
    q.Open();
    if (!q.IsEmpty()) {
        auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)).AsString().trimmed(); };
        combo("edBRZJLX")->setCurrentText(f("BRZJLX"));
        edit("edBRZJBH")->setText(f("BRZJBH"));
        combo("edBRMZ00")->setCurrentText(f("BRMZ00"));
        edit("edBRGJ00")->setText(f("BRGJ00"));
        combo("edBRHYZK")->setCurrentText(f("BRHYZK"));
        combo("edBRZY00")->setCurrentText(f("BRZY00"));
        edit("edBRDH00")->setText(f("BRDH00"));
        // The first three address columns are spelled BRSZ in the table while the fields are
        // spelled BRDZ, so these pairs cannot be derived from the field name.
        edit("edBRDZSF")->setText(f("BRSZSF"));
        edit("edBRDZS0")->setText(f("BRSZS0"));
        edit("edBRDZZ0")->setText(f("BRSZZ0"));
        edit("edBRJTDZ")->setText(f("BRJTDZ"));
        edit("edBRYB00")->setText(f("BRYB00"));
        edit("edTYDWMC")->setText(f("TYDWMC"));
        edit("edBRLXGX")->setText(f("BRLXGX"));
        edit("edBRLXXM")->setText(f("BRLXXM"));
        edit("edBRLXDZ")->setText(f("BRLXDZ"));
        edit("edBRLXDH")->setText(f("BRLXDH"));
    }
    q.Close();
}

// Shows the box only to an operator with the right and only for an insured patient, and takes the
// tick away on each call so it does not carry over to the next patient. The address field gives up
// 86 of its 281 pixels to make room.
void TfrmMZSF_BuyCardInfo::PlaceSpecialDiseaseBox() {
    specialDisease_->setChecked(false);
    const bool show = SpecialDiseaseRight && kindInsured_->isChecked();
    specialDisease_->setVisible(show);
    edit("edBRLXDZ")->setFixedWidth(show ? 195 : 281);
}

// Reads the balance from the wallet card and reports success. withMessage is false where the
// reading is only a courtesy and an absent card should not disturb the clerk.
bool TfrmMZSF_BuyCardInfo::ShowWalletBalance(bool withMessage) {
    // Emptied before the reading, so a failed one does not leave the balance of another card in
    // the field.
    edit("edDZQBYE")->clear();
    QString text;
    int fen = 0;
    const int rc = GetWalletCardInfo(LoginSession.HospitalId, 2, text, fen);
    if (rc != 0) {
        if (withMessage) ShowWalletCardError(rc);
        return false;
    }
    // The card gives whole fen, so the amount is converted through Money and not by floating-point
    // division: 1250 fen are 12.50 yuan.
    edit("edDZQBYE")->setText(Money::fromFen(fen).toString());
    return true;
}

// Follows the site's focus file in two steps: [GOTO] leads from the caption just left to the next
// caption, and [CAPTION-OBJECT] from that caption to a widget name. With "病 历 号=家庭电话" in the first
// and "家庭电话=edBRDH00" in the second, Enter in the record number goes to the telephone. A missing
// entry reads as "N" and returns false, so the caller uses its own order.
bool TfrmMZSF_BuyCardInfo::JumpByFocusSettings(const QString& caption) {
    IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("mzjksetfocus.INI")));
    const QString target = ini.ReadString(QStringLiteral("GOTO"), caption, QStringLiteral("N")).trimmed();
    const QString name = ini.ReadString(QStringLiteral("CAPTION-OBJECT"), target, QStringLiteral("N")).trimmed();
    if (name == QStringLiteral("N") || name.isEmpty()) return false;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0 && w->isVisible() && w->isEnabled()) {
            w->setFocus();
            return true;
        }
    // A configured name counts as handled even if no visible and enabled widget bears it. The
    // focus then stays, and the caller's own order does not take over.
    return true;
}

// level runs from 1 (province) to 4 (village) and must stay within that range, as it indexes the
// array. The field one level higher goes along as the parent of the choice; the province has none.
void TfrmMZSF_BuyCardInfo::OpenAddressPicker(int level) {
    const char* fields[] = {"edBRDZSF", "edBRDZS0", "edBRDZZ0", "edBRJTDZ"};
    addressPicker_->OpenOver(edit(fields[level - 1]), level, level > 1 ? edit(fields[level - 2]) : nullptr);
}

// Lays the picker over the region field. It has no button to close it: losing the focus takes over
// the choice and hides it, in eventFilter.
void TfrmMZSF_BuyCardInfo::OpenRegionPicker() {
    regionPicker_->setGeometry(edit("edBRDYFW")->geometry());
    regionPicker_->show();
    regionPicker_->raise();
    regionPicker_->setFocus();
}

void TfrmMZSF_BuyCardInfo::ReadOtherRegionCard() {
    // A text in this setting replaces the card reader: it is parsed as if it had come from a card.
    // Only when it is empty is the card itself read.
    QString text = GetCS(QStringLiteral("SF_YDSBKBRMNDK"), QString());
    if (text.trimmed().isEmpty()) {
        int value = 0;
        const int rc = GetWalletCardInfo(LoginSession.HospitalId, 3, text, value);
        if (rc != 0) {
            ShowWalletCardError(rc);
            return;
        }
    }
    const OtherRegionCard c = ParseOtherRegionCard(text);
    edit("edYBICKH")->setText(c.insuranceCardNo);
    edit("edBRZJBH")->setText(c.idNo);
    edit("edBRXM00")->setText(c.name);
    // Sex and birth date are taken only if the card supplied them, so a gap on the card does not
    // wipe what is in the window. The other fields are overwritten in any case.
    if (!c.sex.isEmpty()) combo("edBRXB00")->setCurrentText(c.sex);
    if (c.birthDate.isValid()) {
        birth_->setDate(c.birthDate);
        edit("edBRLL00_2")->setText(QString::number(AppClock::now().date().year() - c.birthDate.year()));
    }
    edit("edTYDWMC")->setText(c.employer);
    edit("edBRLXDZ")->setText(c.contactAddress);
    edit("edBRLXDH")->setText(c.contactPhone);
    // What was read from the card is locked, the years included, so that the typed data cannot
    // drift away from it.
    for (const char* n : {"edYBICKH", "edBRZJBH", "edBRXM00", "edTYDWMC", "edBRLXDZ", "edBRLXDH", "edBRLL00_2"})
        edit(n)->setEnabled(false);
    combo("edBRXB00")->setEnabled(false);
    birth_->setEnabled(false);
    buyCard_->setChecked(false);
    buyCard_->hide();
    useInsuranceCard_->show();
    useInsuranceCard_->setChecked(true);
    combo("edBRFBMC")->setCurrentText(QStringLiteral("自费"));
    edit("edYBZXMC")->setText(QStringLiteral("自费"));
    edit("edBRBLH0")->setFocus();
    // Entry turns this into selfPayInsuredMark, provided the ordinary patient kind is still
    // selected at that time.
    OtherRegionCardRead = true;
}

// The confirm button needs name, sex, record number, fee class and receipt number; everything else
// is checked when it is pressed. A "*" as record number counts as filled, because Confirm replaces
// it.
void TfrmMZSF_BuyCardInfo::updateConfirm() {
    const bool ok = !winTrim(edit("edBRXM00")->text()).isEmpty() && !combo("edBRXB00")->currentText().isEmpty() &&
                    !winTrim(edit("edBRBLH0")->text()).isEmpty() && !combo("edBRFBMC")->currentText().isEmpty() &&
                    !winTrim(edit("edYJJPJH")->text()).isEmpty();
    confirm_->setEnabled(ok);
}

// Cash needs no bank data, so the three fields are made read-only and grey. Any other kind opens
// them and moves the focus to the first, whose label names a cheque number for a transfer and a
// bank account otherwise.
void TfrmMZSF_BuyCardInfo::payKindChanged() {
    const bool cashKind = cash_->isChecked();
    for (const char* n : {"edZPH000", "edZPYH00", "edZZDW00"}) {
        edit(n)->setReadOnly(cashKind);
        edit(n)->setStyleSheet(cashKind ? QStringLiteral("background: #d4d0c8") : QString());
    }
    chequeLabel_->setText(transfer_->isChecked() ? QStringLiteral("转账支票号") : QStringLiteral("银行账号"));
    if (!cashKind) edit("edZPH000")->setFocus();
}

void TfrmMZSF_BuyCardInfo::birthDateChanged() {
    // While the clerk is typing an age, the date follows the age. Writing the age back at that
    // moment would change the text under his cursor.
    if (edit("edBRLL00_2")->hasFocus() || edit("edBRYY00_2")->hasFocus()) return;
    int y = 0, m = 0;
    AgeFromBirthDate(birth_->date(), AppClock::now().date(), y, m);
    edit("edBRLL00_2")->setText(QString::number(y));
    edit("edBRYY00_2")->setText(QString::number(m));
}

// Moves the birth date to fit the typed age. Empty fields count as 0. The present date is passed
// along to the calculation, and a date from the insurance is left untouched.
void TfrmMZSF_BuyCardInfo::ageChanged() {
    if (birthFromInsurance_) return;
    const int a = edit("edBRLL00_2")->text().toInt();
    const int b = edit("edBRYY00_2")->text().toInt();
    // With signals blocked the new date does not call birthDateChanged, which would recalculate
    // the age that was just typed.
    const QSignalBlocker block(birth_);
    birth_->setDate(BirthDateFromAge(a, b, birth_->date(), AppClock::now().date()));
}

void TfrmMZSF_BuyCardInfo::monthsLeft() {
    QDate birth;
    // LeaveMonthsField is called first on purpose: it corrects the text of the field even when the
    // date is not changed afterwards because it came from the insurance.
    if (!LeaveMonthsField(edit("edBRLL00_2"), edit("edBRYY00_2"), birth_->date(), birth) || !birth.isValid() ||
        birthFromInsurance_)
        return;
    const QSignalBlocker block(birth_);
    birth_->setDate(birth);
}

void TfrmMZSF_BuyCardInfo::employerLeft() {
    if (LoadedParameters.SF_TYDWBRSFJYJJJK != QStringLiteral("N") || combo("edBRFBMC")->currentText() != QStringLiteral("自费")) return;
    // A contract unit pays for its patients: no deposit is taken from them.
    QLineEdit* amount = edit("edYJJE00");
    // Naming a unit sets the deposit to 0 and locks it. Removing the unit opens the field again
    // but leaves the 0, so the deposit then has to be typed anew.
    const bool unit = !winTrim(edit("edTYDWMC")->text()).isEmpty();
    amount->setReadOnly(unit);
    if (unit) amount->setText(QStringLiteral("0"));
}

void TfrmMZSF_BuyCardInfo::recordNumberEnter() { EnterRecordNumber(edit("edBRBLH0"), true); }

bool TfrmMZSF_BuyCardInfo::recordNumberLeave() { return LeaveRecordNumber(edit("edBRBLH0")); }

// Receives the events of the fields, their inner line edits and the two pickers. Special keys come
// first and the general Enter order last, so a field with its own Enter rule must return before
// that point. Returning true keeps the key from the widget.
bool TfrmMZSF_BuyCardInfo::eventFilter(QObject* watched, QEvent* event) {
    if (IssueFieldVoice(watched, event, fields_)) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == birth_ && !enter) edit("edBRLL00_2")->setText(QString::number(AppClock::now().date().year() - birth_->date().year()));
        // The sex can only be chosen. Enter goes to the birth date and, like letters, is kept from
        // the combo, which would otherwise jump to an entry by the typed character.
        if (watched == combo("edBRXB00")) {
            if (enter) birth_->setFocus();
            if (!ChoosesOrLeaves(k)) return true;  // typing is refused
        }
        if ((watched == edit("edBRLL00_2") || watched == edit("edBRYY00_2")) && TypesACharacter(k) && !k->text().at(0).isDigit())
            return true;
        if (watched == edit("edBRBLH0") && enter) {
            // The number is generated before the focus moves, because moving it triggers the
            // duplicate check in recordNumberLeave, which should see the final number.
            recordNumberEnter();
            if (!JumpByFocusSettings(QStringLiteral("病 历 号"))) {
                // Without a focus setting the next field depends on the site: the city if
                // SF_MZJKCZKZ is not "N", otherwise the deposit, or the fee class where the
                // address rule is "YNN".
                if (LoadedParameters.SF_MZJKCZKZ != QStringLiteral("N"))
                    edit("edBRDZS0")->setFocus();
                else if (LoadedParameters.SF_BRJKSFYXXDZ != QStringLiteral("YNN"))
                    edit("edYJJE00")->setFocus();
                else
                    combo("edBRFBMC")->setFocus();
            }
            return true;
        }
        if (watched == edit("edTYDWMC") && k->key() == Qt::Key_Space) {
            PickContractUnit(this, edit("edTYDWID"), edit("edTYDWMC"));
            return true;
        }
        const char* addressFields[] = {"edBRDZSF", "edBRDZS0", "edBRDZZ0", "edBRJTDZ"};
        // The space bar opens the picker for the level of the field and is used up, so these four
        // fields take no typed spaces.
        for (int level = 1; level <= 4; ++level)
            if (watched == edit(addressFields[level - 1]) && k->key() == Qt::Key_Space) {
                OpenAddressPicker(level);
                return true;
            }
        if (watched == edit("edBRDYFW") && k->key() == Qt::Key_Space) {
            OpenRegionPicker();
            return true;
        }
        if (watched == edit("edYJJE00") && enter) {
            // Enter in the deposit ends the entry. If something required is still missing the
            // button is disabled and the focus stays, but the key is used up all the same and does
            // not reach the general order.
            if (confirm_->isEnabled()) confirm_->setFocus();
            return true;
        }
        if (enter && watched->isWidgetType()) {
            // Enter may come from a combo's inner line edit, so its name is traced back to the
            // field before the order is looked up.
            const QString name = IssueFieldName(watched);
            if (fields_.contains(name) || watched == preferential_) return enterPressed(name);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == edit("edBRBLH0")) {
            recordNumberLeave();
        } else if (watched == edit("edBRYY00_2")) {
            monthsLeft();
        } else if (watched == edit("edTYDWMC")) {
            employerLeft();
        } else if (watched == addressPicker_ && addressPicker_->Level() > 0) {
            const char* fields[] = {"edBRDZSF", "edBRDZS0", "edBRDZZ0", "edBRJTDZ"};
            // Close returns the level that was open. The Level test above it lets only an open
            // picker through, so a further loss of focus after closing does nothing.
            const int level = addressPicker_->Close();
            const QString captions[] = {QString(), QStringLiteral("市(县区)"), QStringLiteral("镇(乡、办事处)"), QStringLiteral("村(居委会)")};
            if (level == 1 || !JumpByFocusSettings(captions[level - 1])) {
                // fields counts from 0 and level from 1, so fields[level] is already the next
                // lower address field: after level 2, the city, it is edBRDZZ0. The last level, or
                // a site that does not ask for each level, goes to the deposit.
                if (LoadedParameters.SF_BRJKSFYXXDZ == QStringLiteral("Y") && level < 4)
                    edit(fields[level])->setFocus();
                else
                    edit("edYJJE00")->setFocus();
            }
        } else if (watched == regionPicker_ && regionPicker_->isVisible()) {
            // Leaving the picker empty counts as not choosing and keeps the region that was there.
            if (!regionPicker_->text().trimmed().isEmpty()) edit("edBRDYFW")->setText(regionPicker_->text().trimmed());
            regionPicker_->hide();
            regionPicker_->clear();
            if (!JumpByFocusSettings(QStringLiteral("地域范围"))) edit("edBRGJ00")->setFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Prepares the window for the kind clicked: 0 ordinary, 1 insured, 2 staff. Ordinary clears and
// unlocks this window, staff opens a window of its own, and insured runs the exchange with the
// insurance program. An insured attempt that ends early puts the selection back to ordinary.
void TfrmMZSF_BuyCardInfo::patientKindClicked(int kind) {
    const bool walletOn = LoadedParameters.SF_SFQYDZQB == QStringLiteral("1");
    wallet_->setVisible(walletOn && kind == 1);
    walletBox_->setVisible(walletOn && kind == 1);
    edit("edDZQBYE")->clear();
    if (kind == 0) {
        // Clearing comes before SetMode, since it also empties the sex, for which SetMode then
        // sets the site's default. The lines between unlock what an insured patient before this
        // one had locked.
        ClearPatientFields();
        edit("edBRXM00")->setReadOnly(false);
        combo("edBRXB00")->setEnabled(true);
        combo("edBRZTQK")->setEnabled(true);
        edit("edBRDYFW")->setEnabled(true);
        buyCard_->setChecked(true);
        buyCard_->show();
        SetMode(QStringLiteral("门诊病人购卡"));
        PlaceSpecialDiseaseBox();
        return;
    }
    if (kind == 2) {
        PromptInsertCard(2);
        ClearPatientFields();
        // Staff are registered in another window, so this one goes back to the ordinary kind.
        // setChecked does not raise clicked, so this method is not entered again.
        kindOrdinary_->setChecked(true);
        kindOrdinary_->setFocus();
        PlaceSpecialDiseaseBox();
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_YGGICK");
        // A null result means the class is not registered, and nothing opens. If the main window
        // has an MDI area the new window becomes its child; otherwise it is shown on its own.
        if (QWidget* w = CreateRegisteredWindow(r)) {
            auto* mdi = window()->findChild<QMdiArea*>();
            if (mdi) {
                QMdiSubWindow* sub = AddMdiChild(mdi, w);
                sub->show();
            }
            w->show();
        }
        return;
    }
    // The insured patient: the insurance program reads his card and answers.
    auto back = [this] {
        kindOrdinary_->setChecked(true);
        kindOrdinary_->setFocus();
    };
    // Taken back at the start of each attempt, because SetMode unlocks fields when it is "Y", and
    // only the co-operative branch below may set it.
    RuralCoopMode = QStringLiteral("N");
    PromptInsertCard(2);
    if (!ChooseExchangeFolder()) return back();
    if (LoadedParameters.SF_YBJKSFXDYNK == QStringLiteral("Y")) {
        // The insurance card is read in the hospital reader too and stocked at once (its own unit).
        if (!AskYesNo(QStringLiteral("请将医保卡放入院内读卡器中,确定吗?"), QStringLiteral("读卡确认"))) return back();
        // Stocking happens inside the call here, so the request is not kept. Confirm skips its own
        // reading under the same setting, which keeps the card from being stocked twice.
        StockRequest stock;
        if (!readInsuranceCardForStock(true, stock)) return back();
    }
    if (!AskYesNo(QStringLiteral("确认已将医保病人的医保卡放入医保读卡器中,确认吗?"), QStringLiteral("读卡确认"))) return back();
    TInsuranceExchangeState& s = InsuranceExchangeState;
    // The account balance starts at 0, so an answer without a balance does not show that of the
    // previous patient.
    s.setValue(QStringLiteral("grzhye"), QStringLiteral("0"));
    bool written = false;
    // The waiting dialog is told which answer to expect: this name belongs to the card request and
    // is replaced when a co-operative registration is sent instead.
    QString timer = QStringLiteral("Timer_GouKa");
    if (LoadedParameters.SF_SFHANHTSBZBR != QStringLiteral("N")) {
        const QString coop = LoginIniSettings.RuralCoopDir;
        // The question is asked only where a co-operative folder is configured that differs from
        // the folder in use.
        if (!coop.isEmpty() && coop != CurrentExchangeDir &&
            AskYesNoDefaultNo(QStringLiteral("是农村合作医疗病人吗？"), QStringLiteral("询问"))) {
            QString certNo;
            // Without a certificate number there is nobody to register: back to the ordinary kind.
            if (!ShowInputDialog(QStringLiteral("请输入该合作医疗病人的医疗证号!"), certNo) || certNo.trimmed().isEmpty())
                return back();
            // There is no card to read for a co-operative patient, so his certificate number
            // stands in as insured number and as card number, and a registration with a fee of
            // 0.00 is requested in place of a card reading.
            s.setValue(QStringLiteral("id0000"), certNo.trimmed());
            s.setValue(QStringLiteral("cardno"), certNo.trimmed());
            s.setValue(QStringLiteral("ghksmc"), QStringLiteral("收费处"));
            s.setValue(QStringLiteral("ghfy00"), QStringLiteral("0.00"));
            RuralCoopMode = QStringLiteral("Y");
            written = WriteInsuranceRequest(QStringLiteral("门诊挂号_挂号"), QStringLiteral("1"));
            timer = QStringLiteral("Timer_GH00");
        } else {
            written = WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QStringLiteral("-1"));
        }
    } else {
        s.PatientName.clear();
        written = WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString());
    }
    if (!written) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
        return back();
    }
    TfrmMZSF_Splash wait(this);
    wait.StartExchangeTimer(timer);
    // The dialog blocks until the answer is there or the waiting is given up. In the second case
    // the window is cleared, so no half-filled insured patient remains under the ordinary kind.
    if (RunModal(wait) != QDialog::Accepted) {
        ClearPatientFields();
        return back();
    }
    SetMode(QStringLiteral("医保购卡"));
    // Runs after SetMode because both write the employer: where an earlier registration is found,
    // its employer replaces the one from the answer.
    FillFromEarlierRecord(s.value(QStringLiteral("cardno")), s.value(QStringLiteral("id0000")), s.value(QStringLiteral("xming0")));
    PlaceSpecialDiseaseBox();
    if (walletOn && LoadedParameters.SF_DZQBJKXSYE == QStringLiteral("Y")) ShowWalletBalance(false);
}

// Sets the exchange folder and the railway flag as a pair; SetMode later decodes the sex by that
// flag, and Confirm exempts railway patients from the citizen-card rule. False, with a message,
// only when neither folder is configured.
bool TfrmMZSF_BuyCardInfo::ChooseExchangeFolder() {
    const QString railway = LoginIniSettings.RailwayDir, insurance = LoginIniSettings.InsuranceDir;
    if (!railway.isEmpty() && !insurance.isEmpty()) {
        // With both folders configured the clerk is asked, but only where the railway category
        // exists; otherwise folder and flag keep their present values.
        if (RailwayInsuredCategoryExists) {
            RailwayPatientFlag = AskYesNoDefaultNo(QStringLiteral("是否铁路医保病人,确认吗?"), QStringLiteral("医保类别"));
            CurrentExchangeDir = RailwayPatientFlag ? railway : insurance;
        }
    } else if (!railway.isEmpty()) {
        CurrentExchangeDir = railway;
        RailwayPatientFlag = true;
    } else if (!insurance.isEmpty()) {
        CurrentExchangeDir = insurance;
        RailwayPatientFlag = false;
    } else {
        ShowWarningBox(QStringLiteral("没有配置医保接口或铁路医保路径，不能操作！"));
        return false;
    }
    return true;
}

bool TfrmMZSF_BuyCardInfo::readInsuranceCardForStock(bool atOnce, StockRequest& stock) {
    const bool ok = ReadInsuranceCardForStock(atOnce, edit("edYBICKH")->text(), stock);
    // The card number is kept even after a failed read if one was found. "0" is the mark for no
    // card, the same one Confirm puts in after a cancelled purchase.
    edit("edICKH00")->setText(ok || !stock.cardNo.isEmpty() ? stock.cardNo : QStringLiteral("0"));
    edit("edKL0000")->clear();
    return ok;
}

void TfrmMZSF_BuyCardInfo::focusField(const QString& name) {
    // An empty name has to stop here, since findChild could match a child that nobody meant.
    if (name.isEmpty()) return;
    if (QWidget* w = findChild<QWidget*>(name)) w->setFocus();
}

// Takes a snapshot of the window without changing it. The named fields are read in one go, and the
// lines below add what a field's text does not tell: dates, codes, check boxes and the state of
// the insured fill.
CardIssueEntry TfrmMZSF_BuyCardInfo::Entry() const {
    CardIssueEntry e;
    ReadNamedEntryFields(*this, e);
    e.birthDate = birth_->date();
    // The code comes from the selected list entry; the text alone would give only the name of the
    // fee class.
    e.feeClassCode = static_cast<TExpandComboBox*>(combo("edBRFBMC"))->CurrentValue();
    // The four kinds are exclusive, so the wallet is simply what remains when none of the other
    // three is chosen.
    e.payKind = cash_->isChecked()       ? QStringLiteral("现金")
                : transfer_->isChecked() ? QStringLiteral("转账")
                : bankCard_->isChecked() ? QStringLiteral("银行卡")
                                         : QStringLiteral("电子钱包");
    e.insuredFlag = InsuredFlag;
    e.recordBookFee = recordBookFee_->isChecked();
    e.preferential = preferential_->isChecked();
    // A tick alone is not enough: right, visible box and insured kind must still hold now.
    // isHidden is asked and not isVisible, since the latter would also be false while the whole
    // window is not on screen.
    e.specialDisease = SpecialDiseaseRight && !specialDisease_->isHidden() && specialDisease_->isChecked() && kindInsured_->isChecked();
    for (int i = 0; i < 6; ++i) e.insuredExtras[i] = InsuredExtras[i];
    e.staffNo = StaffNo();
    e.blacklist = GetCS(QStringLiteral("SF_BRJKSFQYHMD"), QStringLiteral("N")) == QStringLiteral("Y") && blacklist_->isChecked();
    e.selfPayInsuredMark = OtherRegionCardRead && kindOrdinary_->isChecked();
    e.newCardShown = !buyCard_->isHidden();
    e.newCardChecked = buyCard_->isChecked();
    e.insuranceCardAsVisitCard = useInsuranceCard_->isChecked();
    e.insuredKind = kindInsured_->isChecked();
    e.walletBalance = edit("edDZQBYE")->text();
    return e;
}

// Runs the issue from check to save in a fixed order: entry checks, record number, insurance card,
// fee class right, unit name, purchase of the card. Each refusal returns with the window open and
// the entry kept, so the clerk can correct it and confirm again.
void TfrmMZSF_BuyCardInfo::Confirm() {
    // A second click while the first save runs does nothing: one patient, one debit.
    if (saving_) return;
    // The flag is the real guard and not the disabled button: writing fields further down calls
    // updateConfirm, which can enable the button while a modal dialog is still open. The rollback
    // clears the flag on each way out.
    const QScopedValueRollback<bool> reset(saving_, true);
    confirm_->setEnabled(false);
    struct Enable {
        QPushButton* b;
        // The destructor enables the button on each return, so the early returns below need no
        // clean-up of their own.
        ~Enable() { b->setEnabled(true); }
    } enable{confirm_};

    CardIssueEntry e = Entry();
    SendVoiceShowRequest(VoiceAct::Patient, e.name + QStringLiteral(" ") + e.sex + QStringLiteral(" ") + e.feeClass);
    CardIssueCheckContext ctx;
    // The lists go along so that the checks can compare the texts in the combos with what the site
    // really offers.
    for (int i = 0; i < combo("edBRFBMC")->count(); ++i) ctx.feeClasses << combo("edBRFBMC")->itemText(i);
    for (int i = 0; i < combo("edJFLBMC")->count(); ++i) ctx.accountCategories << combo("edJFLBMC")->itemText(i);
    ctx.referenceDate = reference_;
    ctx.siteAltIssueRules = !SiteAltIssueRules.isEmpty() && LoginSession.HospitalId == SiteAltIssueRules;
    ctx.siteGuardianAge14 = SiteGuardianAge14.contains(SiteHospitalId);
    ctx.regionRequired = LoadedParameters.SF_SFMRDYFW == QStringLiteral("Y");
    // The checks know nothing of widgets; what they need from window, database or card reader they
    // get through these callbacks. They capture this window and are used only while Confirm is
    // running.
    ctx.missingRequired = [this] {
        QString missing;
        FindMissingRequiredFields(this, QStringLiteral("0"), missing);
        return missing;
    };
    ctx.regionInDictionary = [](const QString& region) {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select 1 from VW_BM_FWBJ00 where qtlbmc = :r"));
        q.Bind("r", region);
        q.Open();
        const bool found = !q.IsEmpty();
        q.Close();
        return found;
    };
    ctx.fetchWalletBalance = [this](QString& balance) {
        if (!ShowWalletBalance(true)) return false;
        // ShowWalletBalance writes its result into the field, so the text is fetched from there
        // after a successful read.
        balance = edit("edDZQBYE")->text();
        return true;
    };
    const CardIssueProblem p = CheckCardIssueEntry(e, ctx);
    if (p.failed()) {
        // A problem without a text still stops the issue, but without a box; only the focus moves.
        if (!p.message.trimmed().isEmpty()) ShowCaptionedBox(p.caption, p.message, IconWarning);
        focusField(p.focus);
        return;
    }
    // Identity type, receipt number and amount are written back from the checked entry, so that
    // the window shows what is about to be saved.
    combo("edBRZJLX")->setCurrentText(e.idType);
    edit("edYJJPJH")->setText(e.receiptNo);
    edit("edYJJE00")->setText(e.amountText);
    // 15
    try {
        // The number is drawn only after the entry has passed its checks. It goes into the field
        // as well, so if a later step is cancelled the next attempt finds it there and does not
        // draw another.
        if (winTrim(e.recordNo) == QStringLiteral("*") || (winTrim(e.recordNo).isEmpty() && LoadedParameters.SF_BLHSFZDSC == QStringLiteral("Y"))) {
            e.recordNo = NewRecordNumber();
            edit("edBRBLH0")->setText(e.recordNo);
        }
    } catch (const EDatabaseError& ex) {
        ShowDbError(QStringLiteral("提示"), QStringLiteral("病历号生成失败"), ex.message());
        return;
    }
    // Asked again here although the field checks itself on leaving, because another desk may have
    // used the number in the meantime.
    if (RecordNumberExists(e.recordNo)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人病历号已经存在,请重新输入!"), IconWarning);
        focusField(QStringLiteral("edBRBLH0"));
        return;
    }
    // 16: the insurance card read now; its stocking opens the save's unit.
    StockRequest stock;
    // Only where the insurance card serves as visit card and was not already stocked when the kind
    // was chosen. The request is filled but not carried out here; it goes to SaveCardIssue through
    // stock, and the card is taken without a password.
    if (useInsuranceCard_->isChecked() && LoadedParameters.SF_YBJKSFXDYNK != QStringLiteral("Y")) {
        if (!readInsuranceCardForStock(false, stock)) return;
        e.cardNo = edit("edICKH00")->text();
        e.password.clear();
    }
    // 17
    if (kindOrdinary_->isChecked() && CardIssueServices().checkVipModuleRight &&
        !CardIssueServices().checkVipModuleRight(e.feeClassCode, QStringLiteral("4VIPJK"))) {
        // Reached only if the site has installed this check and it refuses the fee class for an
        // ordinary patient. No message is shown here; the focus goes to the fee class.
        focusField(QStringLiteral("edBRFBMC"));
        return;
    }
    // 18
    const QString unitRule = GetCS(QStringLiteral("SF_BRJKDWMCSFWK"), QStringLiteral("-1"));
    if (unitRule != QStringLiteral("-1") && winTrim(e.unitName).isEmpty() &&
        (QStringLiteral(",") + unitRule + QStringLiteral(",")).contains(QStringLiteral(",") + e.feeClassCode + QStringLiteral(","))) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人费别为[") + e.feeClass + QStringLiteral("] 建卡时,单位名称不能为空！"),
                         IconWarning);
        focusField(QStringLiteral("edTYDWMC"));
        return;
    }
    // 19
    if (buyCard_->isChecked()) {
        TfrmZYSF_CardBuy buy(this);
        if (RunModal(buy) != QDialog::Accepted) {
            // A cancelled purchase leaves "0" and no password, so the hidden fields do not keep
            // the card of an earlier attempt.
            edit("edICKH00")->setText(QStringLiteral("0"));
            edit("edKL0000")->clear();
            return;
        }
        e.cardNo = buy.CardNo();
        e.password = buy.Password();
        edit("edICKH00")->setText(e.cardNo);
        edit("edKL0000")->setText(e.password);
        // Where the citizen card has its own window, recognised by this setting, a card starting
        // with "PTYBPT" is refused here. Railway patients are exempt.
        if (GetCS(QStringLiteral("SF_SFXSSMKJK"), QStringLiteral("N")) == QStringLiteral("Y") && !RailwayPatientFlag &&
            e.cardNo.left(6) == QStringLiteral("PTYBPT")) {
            ShowWarningBox(QStringLiteral("该卡类型为市民卡,不能在此处进行建卡登记！"));
            return;
        }
    }
    // 20
    for (QString* f : {&e.cardNo, &e.insuranceCardNo, &e.insuredNo, &e.insuranceClass, &e.caseNo})
        if (winTrim(*f).isEmpty()) *f = QStringLiteral("0");

    // Card stocking, if requested above, and patient are saved by this one call. If it does not
    // report a save, the window stays open with the entry intact.
    LastSave = SaveCardIssue(e, stock);
    if (!LastSave.saved) return;
    // Set before afterSave, because the receipt prints this document number.
    PrepayDocumentNo = LastSave.documentNo;
    setProperty("tag", -1);
    afterSave(e);
    // Last, since closing also deletes the window. WA_DeleteOnClose leaves the deletion to the
    // event loop, so the guards at the top still find the button and the flag when the method
    // unwinds.
    close();
}

// Follows a successful save, so nothing here can take it back: resets the card deposit where a
// service for it is installed, prints, and passes an insured patient's record to the citizen-card
// service where the site wants that.
void TfrmMZSF_BuyCardInfo::afterSave(const CardIssueEntry& e) {
    if (CardIssueServices().resetCardDepositAmount) CardIssueServices().resetCardDepositAmount();
    // Without a deposit there is nothing to acknowledge, so an amount of 0 prints no receipt.
    // Money compares the value, so "0" and "0.00" are treated alike.
    if (Money::parse(e.amountText) > Money()) printReceipt(e);
    printRecordDocuments(e);
    if (GetCS(QStringLiteral("SF_YBBRJKXXSFSC"), QStringLiteral("N")) == QStringLiteral("Y") && e.insuredKind)
        SubmitCitizenRecord(CardReadState.CardNo, 0);
}

void TfrmMZSF_BuyCardInfo::printReceipt(const CardIssueEntry& e) {
    // The values are matched by position, so their order must follow the parameter structure. The
    // receipt number comes from the save's result and not from the field, which only showed the
    // expected one.
    PrintIssueReceipt({e.payKind, e.name, e.recordNo, e.amountText, e.payerUnit, e.bank, e.chequeNo,
                       QString::number(PrepayDocumentNo), LastSave.receiptNo, e.cardNo},
                      QStringLiteral("打印病人预交金操作失败,请稍侯再试!"));
}

void TfrmMZSF_BuyCardInfo::printRecordDocuments(const CardIssueEntry& e) {
    // Where the print box is offered, its tick decides about the record book. Where the site hides
    // it, the book is printed when its fee is charged.
    PrintIssueRecordDocuments(e, printBooklet_->isHidden() ? recordBookFee_->isChecked() : printBooklet_->isChecked());
}

// The mode is set before the window is returned and shown, so open runs after it, on the first
// show.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BuyCardInfo, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_BuyCardInfo;
    w->SetMode(r.mode);
    return w;
});
// Unlike the issue window this dialog gets the requester as its parent.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YGJK, [](const TWindowRequest& r) { return new TfrmMZSF_YGJK(r.owner); });
