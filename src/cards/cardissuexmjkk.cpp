/*
 * Registers an outpatient with a health card: a formal or temporary card is written for the holder
 * on screen, or an outside card is read into the form, and the patient is saved together with the
 * visit card read next. The free functions translate between the entry and the card library's
 * codes and keep a journal row for a written card. Confirming runs a fixed chain: entry checks,
 * record number, health card, visit card, stock request, save, printing; a step that fails ends
 * it. Issued carries a written card until the save succeeds, so trying again for the same holder
 * does not write a second one.
 */
#include "cards/cardissuexmjkk.h"

#include "cards/addresspicker.h"
#include "cards/cardissuefields.h"
#include "cards/cardissueform.h"
#include "cards/cardissuewindow.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "platform/ickdll/ickdll.h"
#include "platform/voicecaller/voicecaller.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

QString jkTrim(const QString& s) { return s.trimmed(); }

// Anything but the two known texts gives "3", the empty text included; ReadOutsideHolder turns
// such a code back into "未知".
QString jkSexCode(const QString& sex) {
    if (sex == QStringLiteral("男")) return QStringLiteral("1");
    if (sex == QStringLiteral("女")) return QStringLiteral("2");
    return QStringLiteral("3");
}

// Ordered from province down to village, so address level n is entry n - 1. OpenAddressPicker and
// the space key count on this order.
const char* const kJkAddressFields[] = {"edBRDZSF", "edBRDZS0", "edBRDZZ0", "edBRJTDZ"};

// The fields whose change runs the confirm rule and sets the age from the birth year (all of the
// patient, account and bottom rows but the birth date, the age, the address levels above the
// village and the employer).
const char* const kJkChangeEdits[] = {"edBRXM00", "edBRBLH0", "edBRZJBH", "edBRJKQK", "edBRGJ00", "edBRDH00",
                                      "edBRYB00", "edBRJTDZ", "edBRLX00", "edBRLXXM", "edBRLXDH", "edBRLXGX", "edBRLXDZ",
                                      "edMRN000", "edJKKH00", "edBJJE00", "edTYJE00", "edYXQFJE", "edZPH000", "edZPYH00",
                                      "edZZDW00", "edYJJPJH"};
const char* const kJkChangeCombos[] = {"edBRXB00", "edBRDYFW", "edBRZJLX", "edBRZY00", "edBRMZ00", "edBRHYZK", "edBRZTQK",
                                       "edBRXX00", "edJFLBMC"};

}  // namespace

// The flag goes to the card library and into the journal row. The switch has no default, and
// Outside breaks out to the return below, so the function returns a value for an unlisted kind
// too.
QString HealthCardFlag(HealthCardKind kind) {
    switch (kind) {
    case HealthCardKind::Formal: return QStringLiteral("1");
    case HealthCardKind::Temporary: return QStringLiteral("2");
    case HealthCardKind::Outside: break;
    }
    return QStringLiteral("3");
}

// SetMode recognises the outside kind by comparing with this text, so take the text from here and
// don't retype it in a caller.
QString HealthCardKindText(HealthCardKind kind) {
    switch (kind) {
    case HealthCardKind::Formal: return QStringLiteral("正式卡建卡");
    case HealthCardKind::Temporary: return QStringLiteral("临时卡建卡");
    case HealthCardKind::Outside: break;
    }
    return QStringLiteral("外院卡建卡");
}

// Starts from the general check context and switches off what this window does not demand: the
// age, the address rules, the guardian message and the deposit rules by parameters. The caller
// still has to fill in the fee classes and account categories before the check.
CardIssueCheckContext HealthCardCheckContext() {
    CardIssueCheckContext ctx;
    ctx.ageRequired = false;
    ctx.addressRules.clear();
    ctx.guardianMessage.clear();
    ctx.depositRulesByParameters = false;
    return ctx;
}

// Builds what the library is asked to write and what ServesFor later compares. An id type other
// than "身份证" becomes "02", so the finer type is lost on the card. The address is the village field
// alone, without the levels above it. The sex stays as shown on screen and is coded where it is
// needed.
HealthCardHolder HealthCardHolderOf(const CardIssueEntry& e) {
    HealthCardHolder h;
    h.idType = jkTrim(e.idType) == QStringLiteral("身份证") ? QStringLiteral("01") : QStringLiteral("02");
    h.idNumber = jkTrim(e.idNo);
    h.name = jkTrim(e.name);
    h.sex = e.sex;
    h.birthDate = e.birthDate.toString(QStringLiteral("yyyyMMdd"));
    h.address = jkTrim(e.village);
    h.telephone = jkTrim(e.phone);
    return h;
}

// The way back from the library's codes to the window's texts. An id type other than "01" becomes
// "其他证件". A birth date that does not parse as yyyyMMdd, such as an empty one, becomes `today`, so
// the date edit gets a valid date in either case.
OutsideHealthCard ReadOutsideHolder(const HealthCardHolder& reply, const QString& cardNo, const QString& deptId,
                                    const QDate& today) {
    OutsideHealthCard o;
    o.idType = jkTrim(reply.idType) == QStringLiteral("01") ? QStringLiteral("身份证") : QStringLiteral("其他证件");
    o.idNo = jkTrim(reply.idNumber);
    o.name = jkTrim(reply.name);
    const QString sex = jkTrim(reply.sex);
    o.sex = sex == QStringLiteral("1") ? QStringLiteral("男") : sex == QStringLiteral("2") ? QStringLiteral("女") : QStringLiteral("未知");
    const QDate birth = QDate::fromString(jkTrim(reply.birthDate), QStringLiteral("yyyyMMdd"));
    o.birthDate = birth.isValid() ? birth : today;
    o.village = jkTrim(reply.address);
    o.phone = jkTrim(reply.telephone);
    o.cardNo = jkTrim(cardNo);
    o.deptId = jkTrim(deptId);
    return o;
}

// The face number joins hospital and health card: department " 12 " and card "345" give "12#345".
// `outsideKind` alone does not waive the deposit item: an outside card whose department equals the
// login hospital is still stocked with "B" and the fee code from the parameters.
StockRequest HealthCardStock(bool outsideKind, const QString& deptId, const QString& healthCardNo, const QString& innerNo,
                             const QString& cardNo) {
    StockRequest s;
    s.wanted = true;
    s.innerNo = innerNo;
    s.cardNo = cardNo;
    s.kind = kHealthCardKindCode;
    s.faceNo = jkTrim(deptId) + QStringLiteral("#") + jkTrim(healthCardNo);
    // Another hospital's card was paid for there: stocked as such, without the deposit item.
    const bool otherHospital = outsideKind && jkTrim(LoginSession.HospitalId) != jkTrim(deptId);
    s.operation = otherHospital ? QStringLiteral("9") : QStringLiteral("B");
    s.feeCode = otherHospital ? QStringLiteral("0") : QString::number(static_cast<qint64>(LoadedParameters.IC_SFDM));
    return s;
}

// Decides whether a card already written can be used for this confirm. The flag and every holder
// field must match, so correcting just the telephone between two tries leads to a new card. The
// sexes are compared by code, which makes two unknown texts equal. An empty card number never
// serves.
bool IssuedHealthCard::ServesFor(const QString& forFlag, const HealthCardHolder& h) const {
    return !jkTrim(cardNo).isEmpty() && flag == forFlag && holder.idType == h.idType && holder.idNumber == h.idNumber &&
           holder.name == h.name && jkSexCode(holder.sex) == jkSexCode(h.sex) && holder.birthDate == h.birthDate &&
           holder.address == h.address && holder.telephone == h.telephone;
}

// Works in three steps: a journal row in state "0", the exchange with the library, then the
// outcome in the same row. Returns 0 when the card was written, -1 when the library threw,
// otherwise the library's own code. Database errors are left to the caller; one in the first step
// comes before the card is touched.
int IssueHealthCard(const HealthCardReader& reader, const QString& flag, const HealthCardHolder& holder,
                    IssuedHealthCard& card) {
    card = IssuedHealthCard{};
    // The record first: a card the library writes is never without one.
    qint64 id = 0;
    // A transaction of its own, finished before the exchange starts, so it is not held open while
    // the card is being written. The id is drawn first because the later updates find the row by
    // it.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select nextval('SQ_IC_JKKDJ0_DJID00')"));
        q.Open();
        id = q.Field(0).AsInt64();
        q.Close();
        q.SetSql(QStringLiteral("insert into IC_JKKDJ0 (DJID00, FLAG00, ZT0000, ZJLX00, ZJHM00, XM0000, XB0000, CSRQ00, DZ0000,"
                                " DH0000, CZY000) values (:id, :flag, '0', :zjlx, :zjhm, :xm, :xb, :csrq, :dz, :dh, :czy)"));
        q.Bind("id", id);
        q.Bind("flag", flag);
        q.Bind("zjlx", holder.idType);
        q.Bind("zjhm", holder.idNumber);
        q.Bind("xm", holder.name);
        q.Bind("xb", jkSexCode(holder.sex));
        q.Bind("csrq", holder.birthDate);
        q.Bind("dz", holder.address);
        q.Bind("dh", holder.telephone);
        q.Bind("czy", LoginSession.OperatorId);
        q.ExecSQL();
    });
    // The exchange overwrites its holder argument, so it gets a copy. `holder` stays as asked for
    // and is what ServesFor compares on the next try.
    HealthCardHolder reply = holder;
    QString cardNo, deptId;
    int rc = -1;
    try {
        rc = HealthCardExchange(reader, flag, reply, cardNo, deptId);
    } catch (const EIckLibraryError& e) {
        ShowWarningBox(e.message());
        rc = -1;
    }
    if (rc == 0) {
        // The card is ours: a reply that leaves out its hospital means this one.
        if (jkTrim(deptId).isEmpty()) deptId = jkTrim(LoginSession.HospitalId);
        // Filled in before the journal is updated. If that update throws, the caller still holds
        // the written card, and the next confirm uses it and does not write another.
        card.flag = flag;
        card.holder = holder;
        card.cardNo = jkTrim(cardNo);
        card.deptId = jkTrim(deptId);
        card.journalId = id;
    }
    // Runs after a failure as well: state "1" when the card was written, "3" when not, with the
    // return code beside it. A row still in state "0" therefore means that no outcome was
    // recorded.
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("update IC_JKKDJ0 set ZT0000 = :zt, JGDM00 = :rc, JKKH00 = :kh, DEPTID = :dept where DJID00 = :id"));
        q.Bind("zt", rc == 0 ? QStringLiteral("1") : QStringLiteral("3"));
        q.Bind("rc", rc);
        q.Bind("kh", jkTrim(cardNo));
        q.Bind("dept", jkTrim(deptId));
        q.Bind("id", id);
        q.ExecSQL();
    });
    return rc;
}

// Links the journal row to the saved patient and moves it to state "2". The confirm hands this to
// the save as a callback, which supplies the patient id. Unlike the journal steps in
// IssueHealthCard it opens no transaction of its own.
void MarkHealthCardSaved(const IssuedHealthCard& card, qint64 patientId, const QString& visitCardNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // The reply too, in case its own record of it never reached the journal.
    q.SetSql(QStringLiteral("update IC_JKKDJ0 set ZT0000 = '2', BRID00 = :brid, ICKH00 = :ickh, JKKH00 = :kh, DEPTID = :dept"
                            " where DJID00 = :id"));
    q.Bind("brid", patientId);
    q.Bind("ickh", jkTrim(visitCardNo));
    q.Bind("kh", card.cardNo);
    q.Bind("dept", card.deptId);
    q.Bind("id", card.journalId);
    q.ExecSQL();
    q.Close();
}

// ---------------------------------------------------------------- the window

TfrmMZSF_BuyCardInfo_XMJKK::TfrmMZSF_BuyCardInfo_XMJKK(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_BuyCardInfo_XMJKK"));
    setWindowTitle(QStringLiteral("门诊病人建卡登记"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("tag", -1);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
    } kinds[] = {{"rbZSKJK", "正式卡建卡(&Z)"}, {"rbLSKJK", "临时卡建卡(&L)"}, {"rbWYKJK", "外院卡建卡(&W)"}};
    // The button's index is cast to HealthCardKind here, in checkedKind and in kindClicked, so the
    // rows of `kinds` must stand in the order of the enum's values.
    for (int i = 0; i < 3; ++i) {
        kinds_[i] = AddKindRadio(top, this, QString::fromUtf8(kinds[i].caption), kinds[i].name);
        connect(kinds_[i], &QRadioButton::clicked, this, [this, i] { kindClicked(static_cast<HealthCardKind>(i)); });
    }
    kinds_[0]->setChecked(true);
    top->addStretch();
    root->addLayout(top);

    auto* patient = new QGroupBox(QStringLiteral("病人基本信息(&A)"), this);
    // The form grid enters the fields in fields_ under the names given here. edit() and combo()
    // look them up by these names, as do the signal lists above and the Enter order, so a renamed
    // field has to be changed in those places too.
    IssueFormGrid f(patient, fields_, 4, IssueComboKind::Coded);
    f.edit("edBRXM00", QStringLiteral("姓    名"));
    f.combo("edBRXB00", QStringLiteral("性    别"), {QStringLiteral("男"), QStringLiteral("女")}, QStringLiteral("男"), false);
    birth_ = f.birthDate();
    // Years "岁" months "月" in one cell.
    f.ageCell(QStringLiteral("pnlBRNL00"), QStringLiteral("0"), 44, 34);
    f.edit("edBRBLH0", QStringLiteral("病 历 号"));
    f.edit("edJKKH00", QStringLiteral("卡    号"));
    for (const auto& ro : {QPair<const char*, const char*>{"edBRFBMC", "自费"}, QPair<const char*, const char*>{"edYBZXMC", "非医保"}}) {
        // Fee class and insurance class are display only: read-only and skipped by the focus. The
        // fee class text still counts, as updateConfirm requires it and the confirm passes it to
        // the checks as the one fee class allowed.
        QLineEdit* e = f.edit(ro.first, QString::fromLatin1(ro.first) == QStringLiteral("edBRFBMC") ? QStringLiteral("费    别")
                                                                                                  : QStringLiteral("投保类别"),
                              QString::fromUtf8(ro.second));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    f.combo("edBRZJLX", QStringLiteral("证件类型"),
            {QStringLiteral("身份证"), QStringLiteral("军官证"), QStringLiteral("学生证"), QStringLiteral("其他证件")},
            QStringLiteral("身份证"), true);
    FitIdNumberWidth(f.edit("edBRZJBH", QStringLiteral("证件号码")));
    f.combo("edBRMZ00", QStringLiteral("民    族"), NationNames(), QStringLiteral("汉族"), true);
    f.combo("edBRHYZK", QStringLiteral("婚姻状况"), {QStringLiteral("已婚"), QStringLiteral("未婚")}, QString(), true);
    f.combo("edBRZY00", QStringLiteral("职    业"), OccupationNames(), QString(), true);
    f.combo("edBRZTQK", QStringLiteral("职退情况"), {}, QString(), true);
    f.combo("edBRDYFW", QStringLiteral("地域范围"),
            {QStringLiteral("本市"), QStringLiteral("本郊县(乡镇)"), QStringLiteral("其它"), QStringLiteral("本省其它地区"),
             QStringLiteral("外地")},
            QStringLiteral("本市"), true);
    f.edit("edBRGJ00", QStringLiteral("国    籍"), QStringLiteral("中国"));
    const QString addressCaptions[] = {QStringLiteral("地址(省)"), QStringLiteral("市(县区)"), QStringLiteral("镇(乡、办事处)"),
                                       QStringLiteral("村(居委会)")};
    for (int i = 0; i < 4; ++i) f.edit(kJkAddressFields[i], addressCaptions[i])->setToolTip(QStringLiteral("按空格键选择"));
    f.edit("edBRDH00", QStringLiteral("家庭电话"));
    f.edit("edBRYB00", QStringLiteral("邮    编"));
    f.combo("edBRXX00", QStringLiteral("血    型"), {QStringLiteral("A型"), QStringLiteral("B型"), QStringLiteral("O型"), QStringLiteral("AB型")},
            QString(), true);
    f.edit("edBRJKQK", QStringLiteral("健康状况"));
    f.edit("edBRLXXM", QStringLiteral("联 系 人"));
    f.edit("edBRLXDH", QStringLiteral("联系电话"));
    f.edit("edBRLXGX", QStringLiteral("关    系"))->setToolTip(QStringLiteral("与联系人关系"));
    f.edit("edBRLXDZ", QStringLiteral("联系地址"));
    f.edit("edTYDWMC", QStringLiteral("单位名称"))->setToolTip(QStringLiteral("按空格键选择合同单位"));
    f.edit("edBRLX00", QStringLiteral("病人类型"), QStringLiteral("初诊"));
    f.edit("edMRN000", QStringLiteral("病 案 号"))->setReadOnly(true);
    preferential_ = new QCheckBox(QStringLiteral("优待"), patient);
    preferential_->setObjectName(QStringLiteral("ChkboxYD"));
    f.placeUncaptioned(preferential_);
    fields_.insert(preferential_);
    // Values without a visible field: the contract unit's id, set by the unit picker beside the
    // name, and the visit card number, set by the confirm after the card read.
    for (const char* n : {"edTYDWID", "edICKH00"}) fields_.addHidden(patient, n);
    addressPicker_ = new TAddressPicker(patient);
    // The picker is not one of the fields watched through fields_, so it gets the filter
    // separately; eventFilter needs its FocusOut to close it.
    addressPicker_->installEventFilter(this);
    root->addWidget(patient);

    auto* account = new QGroupBox(QStringLiteral("病人账户信息(&G)"), this);
    IssueFormGrid a(account, fields_, 4, IssueComboKind::Coded);
    a.accountRow(QStringLiteral("门诊预交金"), true, cash_, transfer_);
    auto* pay = new QHBoxLayout;
    pay->addWidget(cash_);
    pay->addWidget(transfer_);
    pay->addStretch();
    a.grid()->addWidget(new QLabel(QStringLiteral("交款形式"), account), 0, 4);
    a.grid()->addLayout(pay, 0, 5);
    const struct {
        const char* name;
        const char* caption;
        int row, col;
    } accountEdits[] = {{"edBJJE00", "报警限额", 1, 0}, {"edTYJE00", "停用限额", 1, 2}, {"edYXQFJE", "允许欠费", 1, 4},
                        {"edZPH000", "转账支票号", 2, 0}, {"edZPYH00", "开户银行", 2, 2},  {"edZZDW00", "转账单位", 2, 4}};
    for (const auto& e : accountEdits) a.at(e.row, e.col, QString::fromUtf8(e.caption), a.edit(e.name, QString()));
    // The limits cannot be typed here. The "0" is a start value that open() replaces with the
    // amounts from the parameters.
    for (const char* n : {"edBJJE00", "edTYJE00", "edYXQFJE"}) {
        edit(n)->setText(QStringLiteral("0"));
        edit(n)->setReadOnly(true);
    }
    root->addWidget(account);

    auto* bottom = new QHBoxLayout;
    AddReceiptNumberField(bottom, this, fields_);
    recordBookFee_ = new QCheckBox(QStringLiteral("病历本费(&S)"), this);
    recordBookFee_->setObjectName(QStringLiteral("ckGetBLF000"));
    recordBookFee_->setChecked(true);
    bottom->addWidget(recordBookFee_);
    confirm_ = AddConfirmCancel(bottom, this);
    root->addLayout(bottom);
    root->addStretch();

    // The signals are connected once the fields have their start texts and confirm_ exists,
    // because changed() and updateConfirm() use that button.
    connect(confirm_, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo_XMJKK::BtnConfirmClick);
    connect(cash_, &QRadioButton::clicked, this, &TfrmMZSF_BuyCardInfo_XMJKK::payKindChanged);
    connect(transfer_, &QRadioButton::clicked, this, &TfrmMZSF_BuyCardInfo_XMJKK::payKindChanged);
    connect(birth_, &QDateEdit::dateChanged, this, &TfrmMZSF_BuyCardInfo_XMJKK::birthDateChanged);
    // textEdited, unlike textChanged, is not sent for setText. The age can therefore be filled in
    // by code without ageChanged moving the birth date.
    connect(edit("edBRLL00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo_XMJKK::ageChanged);
    connect(edit("edBRYY00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo_XMJKK::ageChanged);
    for (const char* n : kJkChangeEdits) connect(edit(n), &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo_XMJKK::changed);
    for (const char* n : kJkChangeCombos)
        connect(combo(n), &QComboBox::currentTextChanged, this, &TfrmMZSF_BuyCardInfo_XMJKK::changed);
    connect(preferential_, &QCheckBox::toggled, this, &TfrmMZSF_BuyCardInfo_XMJKK::changed);
    connect(recordBookFee_, &QCheckBox::toggled, this, &TfrmMZSF_BuyCardInfo_XMJKK::changed);
    // The amount's own change decides the confirm button alone.
    connect(edit("edYJJE00"), &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo_XMJKK::updateConfirm);
    WatchIssueFields(fields_, this);
    payKindChanged();
}

// A window can be shown more than once, for example after being minimised or hidden. The flag
// keeps open() to the first time, so that later shows don't wipe an entry begun.
void TfrmMZSF_BuyCardInfo_XMJKK::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!opened_) {
        opened_ = true;
        open();
    }
}

// Loads what depends on the parameters and the database. The order matters near the end: the combo
// lists and defaults come first, then kindClicked clears the patient fields and puts their start
// values in.
void TfrmMZSF_BuyCardInfo_XMJKK::open() {
    birth_->setDate(AppClock::now().date());
    // With "1" the current receipt number is filled in and locked. Otherwise the field starts with
    // "0", which is enough text for the confirm button's rule.
    if (LoadedParameters.SF_PJHSC0 == QStringLiteral("1")) {
        edit("edYJJPJH")->setText(CurrentPrepayReceiptNo());
        edit("edYJJPJH")->setReadOnly(true);
    } else {
        edit("edYJJPJH")->setText(QStringLiteral("0"));
    }
    edit("edBJJE00")->setText(LoadedParameters.SF_ZHBJJE.toString());
    edit("edTYJE00")->setText(LoadedParameters.SF_ZHTYJE.toString());
    edit("edBRLL00_2")->clear();
    addressPicker_->TakeOperatorDefaults(LoadedParameters.RTNRUM);
    // Without the months setting the age is a years field alone, so the months edit and both unit
    // labels are hidden. enterPressed looks at this hidden state to skip the months.
    if (LoadedParameters.SF_BRNLSFXSDY != QStringLiteral("Y")) {
        for (const char* n : {"edBRYY00_2", "lblSui", "lblYue"})
            if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(n))) w->hide();
        edit("edBRLL00_2")->setFixedWidth(60);
    }
    {
        QLineEdit* const address[] = {edit(kJkAddressFields[0]), edit(kJkAddressFields[1]), edit(kJkAddressFields[2]),
                                      edit(kJkAddressFields[3])};
        // The province is set here just when no default address could be filled in.
        if (!FillDefaultAddress(address)) edit("edBRDZSF")->setText(QStringLiteral("福建省"));
    }
    // The item texts loaded here are also the account categories the confirm accepts, as
    // BtnConfirmClick copies them into the check context. The row with id 0 is left out.
    auto* category = static_cast<TExpandComboBox*>(combo("edJFLBMC"));
    FillExpandComboFromTable(category, QStringLiteral("VW_SF_BRJFLB"), QStringLiteral("JFLBID <> 0 order by JFLBID"), false, -1,
                             QStringLiteral("JFLBID"), QStringLiteral("JFLBMC"));
    category->setCurrentText(QStringLiteral("门诊预交金"));
    FillExpandComboFromTable(static_cast<TExpandComboBox*>(combo("edBRZTQK")), QStringLiteral("BM_BRZTB0"), QStringLiteral("1=1"),
                             false, -1, QStringLiteral("ZTBH00"), QStringLiteral("ZTMC00"));
    recordBookFee_->setChecked(LoadedParameters.SF_SYDJSBBGBF == QStringLiteral("Y"));
    // The constructor checked the formal kind, so this asks no question and reads no card; it
    // brings the form into its starting state.
    kindClicked(checkedKind());
    edit("edBRXM00")->setFocus();
}

HealthCardKind TfrmMZSF_BuyCardInfo_XMJKK::checkedKind() const {
    for (int i = 0; i < 3; ++i)
        if (kinds_[i]->isChecked()) return static_cast<HealthCardKind>(i);
    return HealthCardKind::Formal;
}

// The button is already checked when this runs, so a refused question has to put the former one
// back. setChecked does not send clicked, so that does not come back here. Clicking the kind
// already chosen does send it, and clears the form again. The clearing must come before SetMode,
// or it would wipe the outside card just read.
void TfrmMZSF_BuyCardInfo_XMJKK::kindClicked(HealthCardKind kind) {
    if (kind == HealthCardKind::Outside &&
        !AskYesNo(QStringLiteral("确定要进行外院卡建卡登记吗？"), QStringLiteral("提示"))) {
        // Nothing changes: the kind stays the one the window was working with.
        kinds_[static_cast<int>(kind_)]->setChecked(true);
        return;
    }
    kind_ = kind;
    ClearPatientFields();
    SetMode(HealthCardKindText(kind));
}

// Empties the patient's own data and sets the usual start values. The province, city and town
// levels keep their contents, as does the whole account part. Clearing the name and the record
// number also disables the confirm button through changed().
void TfrmMZSF_BuyCardInfo_XMJKK::ClearPatientFields() {
    for (const char* n : {"edBRXM00", "edBRBLH0", "edBRZJBH", "edBRJKQK", "edBRJTDZ", "edBRDH00", "edBRYB00", "edBRLXXM",
                          "edBRLXDH", "edBRLXGX", "edBRLXDZ", "edTYDWMC", "edTYDWID", "edICKH00", "edJKKH00"})
        edit(n)->clear();
    for (const char* n : {"edBRHYZK", "edBRZY00", "edBRXX00", "edBRZTQK"}) combo(n)->setCurrentText(QString());
    setSex(QStringLiteral("男"));
    combo("edBRMZ00")->setCurrentText(QStringLiteral("汉"));
    combo("edBRZJLX")->setCurrentText(QStringLiteral("身份证"));
    edit("edBRGJ00")->setText(QStringLiteral("中国"));
    edit("edBRFBMC")->setText(QStringLiteral("自费"));
    combo("edBRDYFW")->setCurrentText(QStringLiteral("本市"));
    edit("edBRLX00")->setText(QStringLiteral("初诊"));
    // The card written or read for the holder cleared goes with him.
    Issued = IssuedHealthCard{};
    HealthCardDeptId.clear();
}

// For the formal and temporary kinds nothing happens here; their card is not written until the
// confirm, when the holder is complete.
void TfrmMZSF_BuyCardInfo_XMJKK::SetMode(const QString& kindText) {
    if (kindText == HealthCardKindText(HealthCardKind::Outside)) readOutsideCard();
}

// Fills the form from a card that exists already, without a journal row, since nothing is written.
// If the exchange throws or returns a code other than 0, the form stays as ClearPatientFields left
// it and can be filled in by hand.
void TfrmMZSF_BuyCardInfo_XMJKK::readOutsideCard() {
    HealthCardHolder reply;
    QString cardNo, deptId;
    int rc = -1;
    try {
        rc = HealthCardExchange(HealthCardFirstReader(), HealthCardFlag(HealthCardKind::Outside), reply, cardNo, deptId);
    } catch (const EIckLibraryError& e) {
        ShowWarningBox(e.message());
    }
    if (rc != 0) return;
    const OutsideHealthCard o = ReadOutsideHolder(reply, cardNo, deptId, AppClock::now().date());
    // Set before the texts: each text that changes runs changed(), which works out the age from
    // the birth date standing in the form at that moment.
    birth_->setDate(o.birthDate);
    combo("edBRZJLX")->setCurrentText(o.idType);
    edit("edBRZJBH")->setText(o.idNo);
    edit("edBRXM00")->setText(o.name);
    setSex(o.sex);
    edit("edBRJTDZ")->setText(o.village);
    edit("edBRDH00")->setText(o.phone);
    edit("edJKKH00")->setText(o.cardNo);
    // The health card number serves as the record number too, as in issueCard when that field was
    // left blank.
    edit("edBRBLH0")->setText(o.cardNo);
    // Kept for the confirm, where HealthCardStock puts it into the face number and compares it
    // with the login hospital.
    HealthCardDeptId = o.deptId;
    edit("edBRLL00_2")->setText(QString::number(AppClock::now().date().year() - o.birthDate.year()));
}

// The list holds just the two usual texts, and setting a text that is not in the list would leave
// a combo without an edit line unchanged. The missing text is therefore added first; an added one
// stays in the list.
void TfrmMZSF_BuyCardInfo_XMJKK::setSex(const QString& sex) {
    QComboBox* c = combo("edBRXB00");
    // A holder of unknown sex keeps it as the card tells it.
    if (c->findText(sex) < 0) c->addItem(sex);
    c->setCurrentText(sex);
}

// The age shown here is the difference of the years, without month and day: a birth date in
// December 2020 gives 4 on any day of 2024. The months field is left alone.
void TfrmMZSF_BuyCardInfo_XMJKK::changed() {
    if (changing_) return;
    const QSignalBlocker block(edit("edBRLL00_2"));
    edit("edBRLL00_2")->setText(QString::number(AppClock::now().date().year() - birth_->date().year()));
    updateConfirm();
}

// Name, sex, record number, fee class and receipt number must hold some text. A single blank as
// the record number enables the button, and step 7 of the confirm then treats it as empty, which
// is how a number can be generated or taken from the health card.
void TfrmMZSF_BuyCardInfo_XMJKK::updateConfirm() {
    // Blanks count as text here; the confirm trims them.
    confirm_->setEnabled(!edit("edBRXM00")->text().isEmpty() && !combo("edBRXB00")->currentText().isEmpty() &&
                         !edit("edBRBLH0")->text().isEmpty() && !edit("edBRFBMC")->text().isEmpty() &&
                         !edit("edYJJPJH")->text().isEmpty());
}

// Gives years and months by the calendar for a date that was picked or set by code. The texts are
// set with setText, so ageChanged does not answer.
void TfrmMZSF_BuyCardInfo_XMJKK::birthDateChanged() {
    if (changing_) return;  // set from the age typed
    int years = 0, months = 0;
    AgeFromBirthDate(birth_->date(), AppClock::now().date(), years, months);
    edit("edBRLL00_2")->setText(QString::number(years));
    edit("edBRYY00_2")->setText(QString::number(months));
}

// Works out a birth date from the typed age, with the present birth date passed along. Text that
// is no number counts as 0. The flag stops birthDateChanged from writing over the field while the
// user is still typing in it.
void TfrmMZSF_BuyCardInfo_XMJKK::ageChanged() {
    changing_ = true;
    birth_->setDate(BirthDateFromAge(edit("edBRLL00_2")->text().toInt(), edit("edBRYY00_2")->text().toInt(), birth_->date(),
                                     AppClock::now().date()));
    changing_ = false;
}

// Cash locks and greys the cheque, bank and payer fields; transfer opens them. The constructor
// calls this too, before the window has opened, and then the focus is left alone.
void TfrmMZSF_BuyCardInfo_XMJKK::payKindChanged() {
    const bool cash = cash_->isChecked();
    for (const char* n : {"edZPH000", "edZPYH00", "edZZDW00"}) {
        edit(n)->setReadOnly(cash);
        edit(n)->setStyleSheet(cash ? QStringLiteral("background: #d4d0c8") : QString());
    }
    if (!opened_) return;
    edit(cash ? "edBJJE00" : "edZPH000")->setFocus();
}

// The leading :: reaches the free function; without it the name would find this member itself.
QString TfrmMZSF_BuyCardInfo_XMJKK::NewRecordNumber() { return ::NewRecordNumber(false); }

bool TfrmMZSF_BuyCardInfo_XMJKK::recordNumberLeft() { return LeaveRecordNumber(edit("edBRBLH0")); }

// `level` runs from 1 to 4. The field one level up goes along as the parent: level 3 opens over
// "edBRDZZ0" with "edBRDZS0" as its parent, and the province has none.
void TfrmMZSF_BuyCardInfo_XMJKK::OpenAddressPicker(int level) {
    addressPicker_->OpenOver(edit(kJkAddressFields[level - 1]), level, level > 1 ? edit(kJkAddressFields[level - 2]) : nullptr);
}

// Names the next field where it differs from the tab order. A field without a case here leaves
// `next` empty, and a target that is missing or not visible is skipped as well; both fall through
// to focusNextChild.
void TfrmMZSF_BuyCardInfo_XMJKK::enterPressed(QWidget* field) {
    const QString name = field->objectName();
    QString next;
    if (name == QStringLiteral("edBRCSRQ")) {
        next = QStringLiteral("edBRLL00_2");
    } else if (name == QStringLiteral("edBRLL00_2")) {
        // isHidden tells whether open() hid the months field itself, whatever the state of the
        // window around it.
        next = edit("edBRYY00_2")->isHidden() ? QStringLiteral("edBRBLH0") : QStringLiteral("edBRYY00_2");
    } else if (name == QStringLiteral("edBRYY00_2")) {
        next = QStringLiteral("edBRBLH0");
    } else if (name == QStringLiteral("edBRBLH0")) {
        // Turns "*" into a new number, then goes on in tab order, as `next` stays empty.
        EnterRecordNumber(edit("edBRBLH0"), false);
    } else if (name == QStringLiteral("edBRDZSF")) {
        // The setting decides where Enter leads from the province: "Y" walks on through the
        // address levels, "YNN" demands a full address in this one field, and any other value
        // skips to the amount.
        const QString rule = LoadedParameters.SF_BRJKSFYXXDZ;
        if (rule == QStringLiteral("Y")) {
            next = QStringLiteral("edBRDZS0");
        } else if (rule != QStringLiteral("YNN")) {
            next = QStringLiteral("edYJJE00");
        } else if (gbk::byteLength(jkTrim(edit("edBRDZSF")->text())) / 2 < 10) {
            // The length is counted in GBK bytes halved, so a Chinese character counts as one and
            // two Latin letters as one. 19 bytes give 9 and are refused with the focus kept; 20
            // bytes give 10 and pass.
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人的地址字数不能小于10个字,请重新输入!"), IconWarning);
            return;
        } else {
            next = QStringLiteral("edJFLBMC");
        }
    } else if (name == QStringLiteral("edYJJE00")) {
        // With the button disabled the focus stays on the amount, as there is nothing to confirm
        // yet.
        if (confirm_->isEnabled()) confirm_->setFocus();
        return;
    }
    if (QWidget* target = fields_.value(next); target && target->isVisible())
        target->setFocus();
    else
        focusNextChild();
}

// Returning true swallows the event. The voice calls come first and pass their event on, so the
// fields still get their own focus handling. The narrower key rules stand before the general Enter
// rule, which would otherwise take Enter in the sex combo.
bool TfrmMZSF_BuyCardInfo_XMJKK::eventFilter(QObject* watched, QEvent* event) {
    if (IssueFieldVoice(watched, event, fields_)) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == combo("edBRXB00")) {
            if (enter) birth_->setFocus();
            return !ChoosesOrLeaves(k);  // no typing
        }
        // Square brackets are kept out of the name as they are typed; pasted text does not pass
        // here as such a key.
        if (watched == edit("edBRXM00") && (k->text() == QStringLiteral("[") || k->text() == QStringLiteral("]"))) return true;
        // Digits only among typed characters: Tab and the editing keys still work.
        if ((watched == edit("edBRLL00_2") || watched == edit("edBRYY00_2")) && TypesACharacter(k) &&
            !k->text().at(0).isDigit())
            return true;
        if (watched == edit("edTYDWMC") && k->key() == Qt::Key_Space) {
            PickContractUnit(this, edit("edTYDWID"), edit("edTYDWMC"));
            return true;
        }
        // Space opens the picker for its level and is swallowed, so a blank cannot be typed in an
        // address field.
        for (int level = 1; level <= 4; ++level)
            if (watched == edit(kJkAddressFields[level - 1]) && k->key() == Qt::Key_Space) {
                OpenAddressPicker(level);
                return true;
            }
        // Enter in the address picker is left to the picker. For a combo's inner line edit
        // IssueFieldName gives the combo's name, so both lead to the same next field.
        if (enter && watched != addressPicker_ && watched->isWidgetType()) {
            if (QWidget* f = fields_.value(IssueFieldName(watched))) {
                enterPressed(f);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == edit("edBRBLH0")) {
            // The result is not needed here: LeaveRecordNumber itself keeps the focus on a refused
            // number.
            recordNumberLeft();
        } else if (watched == addressPicker_ && addressPicker_->Level() > 0) {
            addressPicker_->Close();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A snapshot of the form. Whatever the confirm changes in it afterwards has to be written back to
// the fields by hand, as the steps of BtnConfirmClick do.
CardIssueEntry TfrmMZSF_BuyCardInfo_XMJKK::Entry() const {
    CardIssueEntry e;
    ReadNamedEntryFields(*this, e);
    e.insuranceClass.clear();  // "非医保" is shown only; the save sends no insurance class
    e.birthDate = birth_->date();
    e.payKind = cash_->isChecked() ? QStringLiteral("现金") : QStringLiteral("转账");
    e.recordBookFee = recordBookFee_->isChecked();
    e.preferential = preferential_->isChecked();
    e.insuredExtras[0] = QStringLiteral("04");  // AS_BJJBIE of every health-card patient
    e.staffNo = StaffNo;
    e.newCardShown = e.newCardChecked = false;
    return e;
}

// Step 8: the formal or temporary card written for the holder on screen, unless one was written for
// him already and its save is being tried again.
bool TfrmMZSF_BuyCardInfo_XMJKK::issueCard(CardIssueEntry& e) {
    const QString flag = HealthCardFlag(kind_);
    const HealthCardHolder holder = HealthCardHolderOf(e);
    // After a failed save the written card is still in Issued. If the holder on screen is
    // unchanged, the write is skipped and the fields below are filled from it.
    if (!Issued.ServesFor(flag, holder)) {
        int rc = -1;
        try {
            // Also throws when the card was written but its journal update failed. Issued is
            // filled by then, so the next confirm goes on with that card.
            rc = IssueHealthCard(HealthCardFirstReader(), flag, holder, Issued);
        } catch (const EDatabaseError& ex) {
            ShowDbError(QStringLiteral("提示"), QStringLiteral("健康卡登记记录写入失败,请稍侯再试!"), ex.message());
            return false;
        }
        if (rc != 0) return false;
        // ServesFor refuses a card without a number, so a further confirm starts a new exchange
        // with a journal row of its own.
        if (Issued.cardNo.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("健康卡接口没有返回卡号,请检查后重新建卡!"), IconWarning);
            return false;
        }
    }
    edit("edJKKH00")->setText(Issued.cardNo);
    if (jkTrim(e.recordNo).isEmpty()) {
        e.recordNo = Issued.cardNo;
        edit("edBRBLH0")->setText(e.recordNo);
    }
    HealthCardDeptId = Issued.deptId;
    return true;
}

void TfrmMZSF_BuyCardInfo_XMJKK::BtnConfirmClick() {
    // A second click while the first save runs does nothing: one card, one patient.
    if (saving_) return;
    // Message boxes and the card read's dialogs can let further clicks in while this method is
    // still running. The rollback clears the flag again on each of the returns below.
    const QScopedValueRollback<bool> reset(saving_, true);

    CardIssueEntry e = Entry();
    // 1
    SendVoiceShowRequest(VoiceAct::Patient, e.name + QStringLiteral(" ") + e.sex + QStringLiteral(" ") + e.feeClass);
    // 2-6: the card issue's checks as this window has them.
    CardIssueCheckContext ctx = HealthCardCheckContext();
    ctx.feeClasses = {e.feeClass};
    for (int i = 0; i < combo("edJFLBMC")->count(); ++i) ctx.accountCategories << combo("edJFLBMC")->itemText(i);
    // The check may adjust the entry as well as judge it: id type, receipt number and amount text
    // are copied back to the form so that screen and save agree.
    const CardIssueProblem p = CheckCardIssueEntry(e, ctx);
    combo("edBRZJLX")->setCurrentText(e.idType);
    edit("edYJJPJH")->setText(e.receiptNo);
    for (const char* n : {"edBJJE00", "edTYJE00", "edYXQFJE"})
        if (jkTrim(edit(n)->text()).isEmpty()) edit(n)->setText(QStringLiteral("0"));
    if (p.failed()) {
        ShowCaptionedBox(p.caption, p.message, IconWarning);
        // The problem names its field by object name; when no such widget is found the focus stays
        // where it is.
        if (QWidget* w = findChild<QWidget*>(p.focus)) w->setFocus();
        return;
    }
    edit("edYJJE00")->setText(e.amountText);
    // 7
    try {
        // A number is drawn for "*", and for a blank field when the setting is "Y". A field still
        // blank after this is left for issueCard, which puts in the health card number.
        if (jkTrim(e.recordNo) == QStringLiteral("*") ||
            (jkTrim(e.recordNo).isEmpty() && LoadedParameters.SF_BLHSFZDSC == QStringLiteral("Y"))) {
            e.recordNo = NewRecordNumber();
            edit("edBRBLH0")->setText(e.recordNo);
        }
    } catch (const EDatabaseError& ex) {
        ShowDbError(QStringLiteral("提示"), QStringLiteral("病历号生成失败"), ex.message());
        return;
    }
    // Checked before the health card is written, so a number already in use does not cost a card.
    if (!jkTrim(e.recordNo).isEmpty() && RecordNumberExists(e.recordNo)) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人病历号已经存在,请重新输入!"), IconWarning);
        edit("edBRBLH0")->setFocus();
        return;
    }
    // 8
    const bool outside = kind_ == HealthCardKind::Outside;
    if (!outside && !issueCard(e)) return;
    // 9: the card read reports its own failures.
    QString kind = kHealthCardKindCode;
    if (!ReadCardNumber(QStringLiteral("2"), kind)) return;
    // Copied from the shared card read state straight after the read, as the question below or
    // another read may come in between.
    const QString innerNo = CardReadState.InnerNo;
    e.cardNo = CardReadState.CardNo;
    edit("edICKH00")->setText(e.cardNo);
    // 10: stocked inside the save's unit, so a refused patient leaves no card in stock.
    StockRequest stock;
    // A card already stocked as blank needs no stock request, so `stock` stays as constructed.
    // Otherwise the request is built from the visit card just read and the health card's number
    // and hospital.
    if (CardInStockAsBlank(e.cardNo)) {
        if (!AskYesNo(QStringLiteral("该卡卡号:") + jkTrim(e.cardNo) + QStringLiteral("本院已入库登记,是否继续?"),
                      QStringLiteral("系统提示")))
            return;
    } else {
        stock = HealthCardStock(outside, HealthCardDeptId, edit("edJKKH00")->text(), innerNo, jkTrim(e.cardNo));
    }
    // 11
    for (QString* f : {&e.cardNo, &e.caseNo})
        if (jkTrim(*f).isEmpty()) *f = QStringLiteral("0");
    // 12
    if (!outside && Issued.journalId != 0)
        e.variant.alsoInUnit = [issued = Issued, card = e.cardNo](qint64 patientId) { MarkHealthCardSaved(issued, patientId, card); };
    // The callback set above holds its own copies of the card and the visit card number, so it
    // does not depend on Issued while the save runs.
    LastSave = SaveCardIssue(e, stock);
    // A refused save leaves Issued in place, so the next confirm finds the written card again. It
    // is given up only after this line, when a patient owns it.
    if (!LastSave.saved) return;
    Issued = IssuedHealthCard{};
    PrepayDocumentNo = LastSave.documentNo;
    StaffNo = -1;
    afterSave(e);
    // The window deletes itself on close, but through deleteLater, so saving_ still exists when
    // the rollback resets it at the end of this method.
    close();
}

// Needs LastSave and PrepayDocumentNo from the save just made. The deposit hook is optional and
// tested before it is called. A receipt is printed for an amount above zero, so "0" prints none,
// while the record documents are requested in either case.
void TfrmMZSF_BuyCardInfo_XMJKK::afterSave(const CardIssueEntry& e) {
    if (CardIssueServices().resetCardDepositAmount) CardIssueServices().resetCardDepositAmount();
    if (Money::parse(e.amountText) > Money()) PrintIssuePrepayReceipt(e);
    PrintIssueRecordDocuments(e, e.recordBookFee, false);
}

// The document and receipt numbers come from the save's result and not from the form, so the paper
// shows what was stored.
void TfrmMZSF_BuyCardInfo_XMJKK::PrintIssuePrepayReceipt(const CardIssueEntry& e) {
    PrintIssueReceipt({e.payKind, e.name, e.recordNo, e.amountText, e.payerUnit, e.bank, e.chequeNo,
                       QString::number(PrepayDocumentNo), LastSave.receiptNo, e.cardNo},
                      QStringLiteral("打印病人预交金操作失败,请稍侯再试!"));
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_BuyCardInfo_XMJKK, [](const TWindowRequest&) { return new TfrmMZSF_BuyCardInfo_XMJKK; });
