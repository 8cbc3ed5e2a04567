/*
 * Registers a card for an employee who already has a patient record. Search looks the employee up
 * through FindStaffPatient, keeps the record in Patient and copies it into the edits; Confirm
 * checks the edits, lays them over a copy of Patient and passes the whole to SaveStaffCard, which
 * runs the stored procedure in a transaction and prints a receipt for a deposit. A successful
 * search must come before Confirm, because the patient id and staff number have no edit of their
 * own. The edits are found by object name, so the names given in the constructor bind the methods
 * together.
 */
#include "cards/staffcard.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardissue.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/textscramble.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Lets the picker match on badge number, name and the two input codes. The order of the fields
// matters to the window below, which takes the name from position 1 of the selected values.
void SetupStaffPicker(TInputEditBDE* picker, bool withStaffNo) {
    TQueryOption& o = picker->QueryOption();
    o.TableName = QStringLiteral("VW_SF_YGBM00");
    o.AddField(QStringLiteral("XKH000"), QStringLiteral("胸卡号"), 80);
    o.AddField(QStringLiteral("ZWXM00"), QStringLiteral("姓名"), 80);
    o.AddField(QStringLiteral("PYSM00"), QStringLiteral("拼音编码"), 70);
    o.AddField(QStringLiteral("WBSM00"), QStringLiteral("五笔编码"), 70);
    o.AddField(QStringLiteral("BMMC00"), QStringLiteral("所在部门"), 100);
    // Added last, so the positions of the other fields are the same with and without it.
    if (withStaffNo) o.AddField(QStringLiteral("YGBH00"), QStringLiteral("员工编号"), 0, false);
    o.InputFieldBM = QStringLiteral("XKH000");
    o.InputFieldMC = QStringLiteral("ZWXM00");
    o.InputFieldPYM = QStringLiteral("PYSM00");
    o.InputFieldWBM = QStringLiteral("WBSM00");
    picker->TakeOperatorDefaults(30);
}

// The inner join means an employee without a patient record is not found, while the left join
// still finds one without a fee class. If several match, the first by YGBH00 is returned. With all
// three arguments blank nothing narrows the query, which is why Search refuses that case
// beforehand.
StaffPatient FindStaffPatient(const QString& badge, const QString& name, const QString& sex) {
    StaffPatient p;
    QString sql = QStringLiteral(
        "select a.*, b.YGBH00, c.FBMC00 from BM_BRXXB0 a join BM_YGBM00 b on b.BRID00 = a.BRID00"
        " left join BM_BRFBB0 c on c.FBBH00 = a.FBBH00 where 1 = 1");
    // These three tests must stay paired with the binds below, so that a placeholder in the text
    // has its value. With badge "1001" and the rest blank, the statement gets :badge alone and one
    // bind.
    if (!badge.trimmed().isEmpty()) sql += QStringLiteral(" and b.XKH000 = :badge");
    if (!name.trimmed().isEmpty()) sql += QStringLiteral(" and b.ZWXM00 = :name");
    if (!sex.trimmed().isEmpty()) sql += QStringLiteral(" and b.XB0000 = :sex");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql + QStringLiteral(" order by b.YGBH00 limit 1"));
    if (!badge.trimmed().isEmpty()) q.Bind("badge", badge.trimmed());
    if (!name.trimmed().isEmpty()) q.Bind("name", name.trimmed());
    if (!sex.trimmed().isEmpty()) q.Bind("sex", sex.trimmed());
    q.Open();
    if (!q.IsEmpty()) {
        // Reads the current row of q, so the values have to be copied into p before q is closed
        // and reused for the card query.
        auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)).AsString().trimmed(); };
        p.found = true;
        p.patientId = f("BRID00").toLongLong();
        p.staffNo = f("YGBH00").toInt();
        p.name = f("BRXM00");
        p.sex = f("BRXB00");
        p.birthDate = ParseDateYYYYMMDD(f("BRCSRQ")).date();
        p.nation = f("BRMZ00");
        p.recordNo = f("BRBLH0");
        p.idType = f("BRZJLX");
        p.idNo = f("BRZJBH");
        p.marital = f("BRHYZK");
        p.caseNo = f("MRN000");
        p.country = f("BRGJ00");
        p.occupation = f("BRZY00");
        p.bloodType = f("BRXX00");
        p.feeClass = f("FBMC00");
        p.region = f("BRDYFW");
        p.health = f("BRJKQK");
        p.workStatus = f("BRZTQK");
        p.address = f("BRJTDZ");
        p.phone = f("BRDH00");
        p.postcode = f("BRYB00");
    }
    q.Close();
    // A second query on the same object, run when a patient was found. State '1' is the same test
    // BuildPatientSearch applies to a card.
    if (p.found) {
        q.SetSql(QStringLiteral("select 1 from ic_yhxx00 where BRID00 = :brid and ZT0000 = '1'"));
        q.Bind("brid", p.patientId);
        q.Open();
        p.hasValidCard = !q.IsEmpty();
        q.Close();
    }
    return p;
}

// Saves in three stages: the amount is checked before the database is touched, the procedure runs
// and is committed or rolled back, and the receipt is printed last. The caller learns the outcome
// from saved; on failure the message has already been shown and is also left in message.
StaffCardResult SaveStaffCard(const StaffCardSave& s) {
    StaffCardResult r;
    Money amount;
    // Confirm makes the same check, but this function reads the amount from text itself and needs
    // the parsed value below.
    if (ReadDepositAmount(s.amountText, amount) != AmountReading::Ok) {
        r.message = QStringLiteral("您所输入的预交金额不是有效的数值,请重新输入!");
        ShowCaptionedBox(QStringLiteral("非法输入"), r.message, IconWarning);
        return r;
    }
    // Any payKind other than this exact text counts as a transfer. The deposit goes into one of
    // two parameters and the other gets zero: 200 in cash sends 200 as AD_XJYE00 and 0 as
    // AD_ZZYE00, a transfer the reverse.
    const bool cash = s.payKind == QStringLiteral("现金");
    const StaffPatient& p = s.patient;
    // Parameters are matched to the procedure by the names given here. A blank case number is sent
    // as "0", and the password goes through ScrambleText first, so the procedure receives the
    // scrambled text.
    StoredProc proc(QStringLiteral("SP_SF_YGICKH_REG000"));
    proc.In("AD_YGBH00", p.staffNo)
        .In("AS_ICKH00", s.cardNo.trimmed())
        .In("AD_BRID00", p.patientId)
        .In("AS_BRXM00", p.name)
        .In("AS_BRXB00", p.sex)
        .In("AS_BRBLH0", p.recordNo)
        .In("AS_FBMC00", p.feeClass)
        .In("AS_MRN000", p.caseNo.trimmed().isEmpty() ? QStringLiteral("0") : p.caseNo)
        .In("AS_BRXX00", p.bloodType)
        .In("AS_BRCSRQ", p.birthDate.toString(QStringLiteral("yyyyMMdd")))
        .In("AS_BRHYZK", p.marital)
        .In("AS_BRZY00", p.occupation)
        .In("AS_BRMZ00", p.nation)
        .In("AS_BRGJ00", p.country)
        .In("AS_BRZJLX", p.idType)
        .In("AS_BRZJBH", p.idNo)
        .In("AS_BRDYFW", p.region)
        .In("AS_BRDH00", p.phone)
        .In("AS_BRJTDZ", p.address)
        .In("AS_BRYB00", p.postcode)
        .In("AS_BRZTQK", p.workStatus)
        .In("AS_BRJKQK", p.health)
        .In("AS_JFLBMC", s.accountCategory)
        .In("AS_ZFFSMC", cash ? QStringLiteral("现金") : QStringLiteral("转帐"))
        .In("AD_XJYE00", (cash ? amount : Money()).toDbText())
        .In("AD_ZZYE00", (cash ? Money() : amount).toDbText())
        .In("AD_BJJE00", Money::parse(s.alarmLimit).toDbText())
        .In("AD_TYJE00", Money::parse(s.stopLimit).toDbText())
        .In("AD_YXQFJE", Money::parse(s.allowedArrears).toDbText())
        .In("AS_KL0000", ScrambleText(s.password))
        .In("AS_ZPH000", s.chequeNo)
        .In("AS_ZPKHYH", s.bank)
        .In("AS_ZPDWMC", s.unit)
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AD_CZYKSH", LoginSession.DeptId)
        .In("AS_YJJXH0", s.receiptNo)
        .Out("AD_PJH000")
        .Messages()
        .Out("AS_PJXH00");
    try {
        dm().ExecProc(proc);
        // The procedure can report failure without an exception, so this has to be tested before
        // the commit. YHMSG0 is the text handed back to the caller; SYSMSG goes to the error box
        // alone.
        if (proc.Failed()) {
            ExecSql(QStringLiteral("RollBack"));
            r.message = proc.YHMSG0();
            ShowDbError(QStringLiteral("员工购卡操作失败"), proc.YHMSG0(), proc.SYSMSG());
            return r;
        }
        // An exception from the commit lands in the same handler as one from the procedure, so
        // saved stays unset in that case too.
        ExecSql(QStringLiteral("Commit"));
    } catch (const EDatabaseError& e) {
        // The rollback may itself fail, for instance on a lost connection. That second error is
        // swallowed so that the first one, which explains the failure, is still reported.
        try {
            ExecSql(QStringLiteral("RollBack"));
        } catch (const EDatabaseError&) {
        }
        r.message = QStringLiteral("系统操作失败!");
        ShowDbError(QStringLiteral("操作失败"), r.message, e.message());
        return r;
    }
    // Reached after the commit alone, so the output values belong to a card that is really stored.
    r.saved = true;
    r.documentNo = proc.Value("AD_PJH000").toLongLong();
    r.receiptNo = proc.Text("AS_PJXH00");
    // A registration without a deposit prints no receipt. Printing follows the commit, so a
    // receipt is not issued for a registration that was rolled back.
    if (amount > Money())
        PrintIssueReceipt({cash ? QStringLiteral("现金") : QStringLiteral("转帐"), p.name, p.recordNo, s.amountText, s.unit, s.bank,
                           s.chequeNo, QString::number(r.documentNo), r.receiptNo, s.cardNo},
                          QStringLiteral("打印预交金操作失败,请稍侯再试!"));
    return r;
}

// Searches the whole tree of children, so edits inside the group boxes are found too. An unknown
// name gives null, and callers use the result unchecked: renaming an edit means changing its users
// as well.
QLineEdit* TfrmMZSF_YGGICK::edit(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }

TfrmMZSF_YGGICK::TfrmMZSF_YGGICK(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_YGGICK"));
    setWindowTitle(QStringLiteral("本院员工购卡登记"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* search = new QGroupBox(QStringLiteral("查询员工信息(&S)"), this);
    auto* sg = new QHBoxLayout(search);
    badge_ = new TInputEditBDE(search);
    badge_->setObjectName(QStringLiteral("edCZY000"));
    SetupStaffPicker(badge_, false);
    sg->addWidget(new QLabel(QStringLiteral("胸卡号"), search));
    sg->addWidget(badge_);
    // Returns the new edit so that callers can set further properties in the same statement. The
    // object name is what edit() later searches for.
    auto addEdit = [this](QLayout* l, QWidget* owner, const char* name, const QString& caption, const QString& text = {}) {
        if (!caption.isEmpty()) l->addWidget(new QLabel(caption, owner));
        auto* e = new QLineEdit(text, owner);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(72);
        l->addWidget(e);
        return e;
    };
    addEdit(sg, search, "edBRXM00_1", QStringLiteral("姓名"));
    addEdit(sg, search, "edBRXB00_1", QStringLiteral("性别"));
    auto* query = new QPushButton(QStringLiteral("查询(&U)"), search);
    query->setObjectName(QStringLiteral("btnQuery"));
    sg->addWidget(query);
    root->addWidget(search);

    auto* detail = new QGroupBox(QStringLiteral("员工详细信息(&I)"), this);
    auto* dg = new QGridLayout(detail);
    const QPair<const char*, QString> fields[] = {
        {"edBRXM00", QStringLiteral("姓名*")},     {"edBRXB00", QStringLiteral("性别*")},   {"edBRMZ00", QStringLiteral("民族")},
        {"edBRHYZK", QStringLiteral("婚姻状况")},  {"edBRZJBH", QStringLiteral("证件号码")}, {"edBRZJLX", QStringLiteral("证件类型")},
        {"edBRBLH0", QStringLiteral("病历号*")},   {"edBRZY00", QStringLiteral("职业")},    {"edBRXX00", QStringLiteral("血型")},
        {"edBRGJ00", QStringLiteral("国籍")},      {"edMRN000", QStringLiteral("病案号")},  {"edBRFBMC", QStringLiteral("费别*")},
        {"edBRZTQK", QStringLiteral("职退情况")},  {"edBRDYFW", QStringLiteral("地域范围")}, {"edBRJKQK", QStringLiteral("健康状况")},
        {"edBRDH00", QStringLiteral("家庭电话")},  {"edBRJTDZ", QStringLiteral("家庭地址")}, {"edBRYB00", QStringLiteral("邮编")}};
    int i = 0;
    for (const auto& f : fields) {
        auto* e = new QLineEdit(detail);
        e->setObjectName(QString::fromLatin1(f.first));
        dg->addWidget(new QLabel(f.second, detail), i / 3, (i % 3) * 2);
        dg->addWidget(e, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    // Takes the cell after the table's last entry: i is 18 here, which gives row 6, columns 0 and
    // 1. It is not a QLineEdit, so it is looked up by its own type and not through edit().
    auto* birth = new QDateEdit(AppClock::now().date(), detail);
    birth->setObjectName(QStringLiteral("edBRCSRQ"));
    birth->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    dg->addWidget(new QLabel(QStringLiteral("出生日期"), detail), i / 3, (i % 3) * 2);
    dg->addWidget(birth, i / 3, (i % 3) * 2 + 1);
    root->addWidget(detail);

    auto* account = new QGroupBox(QStringLiteral("员工账户信息(&Z)"), this);
    auto* av = new QVBoxLayout(account);
    auto* ag = new QHBoxLayout;
    auto* ag2 = new QHBoxLayout;
    av->addLayout(ag);
    av->addLayout(ag2);
    category_ = new TExpandComboBox(account);
    category_->setObjectName(QStringLiteral("edJFLBMC"));
    ag->addWidget(new QLabel(QStringLiteral("账户类别"), account));
    ag->addWidget(category_);
    addEdit(ag, account, "edBJJE00", QStringLiteral("报警限额"), LoadedParameters.SF_ZHBJJE.toString());
    addEdit(ag, account, "edTYJE00", QStringLiteral("停用限额"), LoadedParameters.SF_ZHTYJE.toString());
    // Read-only, so a registration from this window carries the allowed arrears of "0".
    addEdit(ag, account, "edYXQFJE", QStringLiteral("允许欠费"), QStringLiteral("0"))->setReadOnly(true);
    addEdit(ag, account, "edYJJE00", QStringLiteral("预交金额"), QStringLiteral("0"));
    cash_ = new QRadioButton(QStringLiteral("现金(&X)"), account);
    cash_->setObjectName(QStringLiteral("rbCash00"));
    cash_->setChecked(true);
    auto* transfer = new QRadioButton(QStringLiteral("转账(&Y)"), account);
    transfer->setObjectName(QStringLiteral("rbYHZZ00"));
    ag2->addWidget(cash_);
    ag2->addWidget(transfer);
    addEdit(ag2, account, "edZPH000", QStringLiteral("转 账 号"));
    addEdit(ag2, account, "edZPYH00", QStringLiteral("开户银行"));
    addEdit(ag2, account, "edZZDW00", QStringLiteral("转账单位"));
    root->addWidget(account);

    auto* bottom = new QHBoxLayout;
    addEdit(bottom, this, "edICKH00", QStringLiteral("就诊卡号"));
    read_ = new QPushButton(QStringLiteral("读卡(&R)"), this);
    read_->setObjectName(QStringLiteral("BitBtn1"));
    bottom->addWidget(read_);
    addEdit(bottom, this, "edKL0000", QStringLiteral("卡密码"))->setEchoMode(QLineEdit::Password);
    addEdit(bottom, this, "edYJJPJH", QStringLiteral("票据序号"), QStringLiteral("0"))->setToolTip(QStringLiteral("预交金票据的号码"));
    confirm_ = new QPushButton(QStringLiteral("购卡登记(&Q)"), this);
    confirm_->setObjectName(QStringLiteral("BtnConfirm"));
    confirm_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    bottom->addWidget(confirm_);
    bottom->addWidget(cancel);
    root->addLayout(bottom);

    SetupCardEdit(read_, edit("edICKH00"));
    FillExpandComboFromTable(category_, QStringLiteral("VW_SF_BRJFLB"), QStringLiteral("JFLBID <> 0 order by JFLBID"), false, 0,
                             QStringLiteral("JFLBID"), QStringLiteral("JFLBMC"));
    // Without an account category the whole group is disabled, deposit included. The deposit keeps
    // its "0", and Search then moves the focus to the card number.
    if (category_->count() == 0) account->setEnabled(false);
    // With this setting the receipt number comes from the program and cannot be typed over;
    // otherwise the user may replace the "0".
    if (LoadedParameters.SF_PJHSC0 == QStringLiteral("1")) {
        edit("edYJJPJH")->setText(CurrentPrepayReceiptNo());
        edit("edYJJPJH")->setReadOnly(true);
    }
    connect(query, &QPushButton::clicked, this, &TfrmMZSF_YGGICK::Search);
    connect(confirm_, &QPushButton::clicked, this, &TfrmMZSF_YGGICK::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The number is accepted for state 1 alone; for another state the reason is shown and the edit
    // is emptied. An empty card number also disables the confirm button through updateConfirm.
    connect(read_, &QPushButton::clicked, this, [this] {
        QString cardNo;
        ReadCardRecordChecked(QStringLiteral("1"), cardNo);
        // The read applies the swipe's rule: a valid card, not another patient's.
        if (!cardNo.isEmpty() && CheckedCard.State != 1) {
            ShowCardStatus(CheckedCard.State);
            cardNo.clear();
        }
        edit("edICKH00")->setText(cardNo);
    });
    // Cash locks and greys the three transfer edits, a transfer opens them. The focus goes to the
    // first edit that then makes sense: the alarm limit for cash, the transfer number otherwise.
    connect(cash_, &QRadioButton::toggled, this, [this](bool on) {
        for (const char* n : {"edZPH000", "edZPYH00", "edZZDW00"}) {
            edit(n)->setReadOnly(on);
            edit(n)->setStyleSheet(on ? QStringLiteral("background: #d4d0c8") : QStringLiteral("background: white"));
        }
        (on ? edit("edBJJE00") : edit("edZPH000"))->setFocus();
    });
    // Must come after the edits have been created, since findChildren sees just those that exist
    // now; one added later would not refresh the confirm button.
    for (QLineEdit* e : findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_YGGICK::updateConfirm);
    edit("edICKH00")->installEventFilter(this);
    // textChanged fires for program changes as well as for typing, so CardInput also hears of
    // numbers set or cleared by code.
    connect(edit("edICKH00"), &QLineEdit::textChanged, this,
            [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    connect(badge_, &QLineEdit::returnPressed, this, [this] {
        if (!badge_->text().trimmed().isEmpty()) Search();
    });
    connect(badge_, &QLineEdit::editingFinished, this, [this] {
        if (badge_->SelectedValues().size() > 2) edit("edBRXM00_1")->setText(badge_->SelectedValues().value(1));
    });
    // The cash button was checked before its handler was connected, so the signal is sent by hand
    // to put the transfer edits into their locked state.
    cash_->toggled(true);
}

// Asks for the name, the deposit, the card number and the receipt number, blanks not counting.
// Sex, record number and fee class are left to Confirm, which names the missing one in a message.
void TfrmMZSF_YGGICK::updateConfirm() {
    confirm_->setEnabled(!edit("edBRXM00")->text().trimmed().isEmpty() && !edit("edYJJE00")->text().trimmed().isEmpty() &&
                         !edit("edICKH00")->text().trimmed().isEmpty() && !edit("edYJJPJH")->text().trimmed().isEmpty());
}

// Gives each key press in the card edit to ReadPatientCard before the edit sees it. A key that
// comes back as 0 counts as handled and is swallowed.
bool TfrmMZSF_YGGICK::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit("edICKH00") && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        // An exception must not leave an event handler in Qt, so it ends here, and the edit is
        // cleared so that no partly read number stays behind.
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edit("edICKH00"), key);
        } catch (const std::exception&) {
            edit("edICKH00")->clear();
        }
        if (key == 0) return true;
        // Enter is consumed in either case. With the confirm button still disabled, the focus
        // stays here even when a number is present.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An empty card edit keeps the focus; a number moves on to the confirm button.
            if (!edit("edICKH00")->text().trimmed().isEmpty() && confirm_->isEnabled()) confirm_->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMZSF_YGGICK::Search() {
    const QString badge = badge_->text(), name = edit("edBRXM00_1")->text(), sex = edit("edBRXB00_1")->text();
    if (badge.trimmed().isEmpty() && name.trimmed().isEmpty() && sex.trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("请输入条件查询员工信息!"), IconWarning);
        badge_->setFocus();
        return;
    }
    // Replaces the earlier result even when nothing is found. The old texts then remain in the
    // edits, but Confirm stops at its test of Patient.found.
    Patient = FindStaffPatient(badge, name, sex);
    if (!Patient.found) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的信息！"), IconWarning);
        badge_->setFocus();
        return;
    }
    const StaffPatient& p = Patient;
    const QPair<const char*, QString> values[] = {
        {"edBRXM00", p.name},       {"edBRXB00", p.sex},      {"edBRMZ00", p.nation},     {"edBRHYZK", p.marital},
        {"edBRZJBH", p.idNo},       {"edBRZJLX", p.idType},   {"edBRBLH0", p.recordNo},   {"edBRZY00", p.occupation},
        {"edBRXX00", p.bloodType},  {"edBRGJ00", p.country},  {"edMRN000", p.caseNo},     {"edBRFBMC", p.feeClass},
        {"edBRZTQK", p.workStatus}, {"edBRDYFW", p.region},   {"edBRJKQK", p.health},     {"edBRDH00", p.phone},
        {"edBRJTDZ", p.address},    {"edBRYB00", p.postcode}};
    for (const auto& v : values) edit(v.first)->setText(v.second);
    if (p.birthDate.isValid()) findChild<QDateEdit*>(QStringLiteral("edBRCSRQ"))->setDate(p.birthDate);
    (edit("edYJJE00")->isEnabled() ? edit("edYJJE00") : edit("edICKH00"))->setFocus();
    // Clearing the number keeps the confirm button disabled while the edit is empty. The else
    // branch turns reading on again for the next employee, after one who already had a card.
    if (p.hasValidCard) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("该员工已拥有对应的就诊卡!"), IconWarning);
        read_->setEnabled(false);
        edit("edICKH00")->clear();
        badge_->setFocus();
    } else {
        read_->setEnabled(true);
    }
}

// Works through its checks in order and stops at the first that fails, with a message and mostly
// with the focus on the edit concerned. Nothing is saved until all have passed.
void TfrmMZSF_YGGICK::Confirm() {
    if (edit("edMRN000")->text().trimmed().isEmpty()) edit("edMRN000")->setText(QStringLiteral("0"));
    const struct {
        const char* field;
        const char* message;
    } required[] = {{"edBRXM00", "姓名不能为空,请输入输入姓名!"},
                    {"edBRXB00", "性别不能为空,请输入输入性别!"},
                    {"edBRBLH0", "病历号不能为空,请输入输入病历号!"},
                    {"edBRFBMC", "费别不能为空,请输入输入费别!"}};
    for (const auto& r : required)
        if (edit(r.field)->text().trimmed().isEmpty()) {
            ShowCaptionedBox(QStringLiteral("系统提示"), QString::fromUtf8(r.message), IconWarning);
            edit(r.field)->setFocus();
            return;
        }
    // The button is disabled while the deposit is blank, so this serves a direct call of Confirm.
    if (edit("edYJJE00")->text().trimmed().isEmpty()) edit("edYJJE00")->setText(QStringLiteral("0"));
    Money amount;
    const AmountReading reading = ReadDepositAmount(edit("edYJJE00")->text(), amount);
    if (reading != AmountReading::Ok) {
        // Picks the wording from the typed text: a refused "-50" is told the amount should be
        // above zero, a refused "abc" that it is not a number.
        const bool negative = edit("edYJJE00")->text().trimmed().startsWith(u'-');
        ShowCaptionedBox(QStringLiteral("非法输入"),
                         negative ? QStringLiteral("您所输入的预交金额应该是大于零的数值,请重新输入!")
                                  : QStringLiteral("您所输入的预交金额不是有效的数值,请重新输入!"),
                         IconWarning);
        edit("edYJJE00")->setFocus();
        return;
    }
    if (!Patient.found) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的信息！"), IconWarning);
        return;
    }
    StaffCardSave s;
    // Starts from the record found, so that patient id and staff number survive, and then
    // overwrites the fields the user can edit.
    s.patient = Patient;
    // The pointers lead into s.patient, so s has to stay in place until the loop below has run.
    const QPair<QString*, const char*> edited[] = {
        {&s.patient.name, "edBRXM00"},      {&s.patient.sex, "edBRXB00"},       {&s.patient.nation, "edBRMZ00"},
        {&s.patient.marital, "edBRHYZK"},   {&s.patient.idNo, "edBRZJBH"},      {&s.patient.idType, "edBRZJLX"},
        {&s.patient.recordNo, "edBRBLH0"},  {&s.patient.occupation, "edBRZY00"}, {&s.patient.bloodType, "edBRXX00"},
        {&s.patient.country, "edBRGJ00"},   {&s.patient.caseNo, "edMRN000"},    {&s.patient.feeClass, "edBRFBMC"},
        {&s.patient.workStatus, "edBRZTQK"}, {&s.patient.region, "edBRDYFW"},   {&s.patient.health, "edBRJKQK"},
        {&s.patient.phone, "edBRDH00"},     {&s.patient.address, "edBRJTDZ"},   {&s.patient.postcode, "edBRYB00"}};
    for (const auto& e : edited) *e.first = edit(e.second)->text();
    s.patient.birthDate = findChild<QDateEdit*>(QStringLiteral("edBRCSRQ"))->date();
    s.cardNo = edit("edICKH00")->text();
    s.password = edit("edKL0000")->text();
    s.accountCategory = category_->currentText();
    s.amountText = edit("edYJJE00")->text();
    // SaveStaffCard compares this with the same text to tell cash from a transfer, so the two
    // spellings must agree.
    s.payKind = cash_->isChecked() ? QStringLiteral("现金") : QStringLiteral("转帐");
    s.alarmLimit = edit("edBJJE00")->text();
    s.stopLimit = edit("edTYJE00")->text();
    s.allowedArrears = edit("edYXQFJE")->text();
    s.chequeNo = edit("edZPH000")->text();
    s.bank = edit("edZPYH00")->text();
    s.unit = edit("edZZDW00")->text();
    s.receiptNo = edit("edYJJPJH")->text();
    // The result is kept before the window closes. After a failure the window stays open with its
    // input, so the user can correct it and confirm again.
    LastSave = SaveStaffCard(s);
    if (LastSave.saved) close();
}

// The request is not used and the window gets no parent; it frees itself on closing through
// WA_DeleteOnClose.
KAVREL_REGISTER_WINDOW(TfrmMZSF_YGGICK, [](const TWindowRequest&) { return new TfrmMZSF_YGGICK; });
