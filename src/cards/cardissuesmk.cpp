/*
 * Registers an outpatient on a citizen card, either an official card from this hospital's stock or
 * a card issued elsewhere. Choosing the outside kind reads the card and fetches its holder from
 * the citizen service into the form; the official kind starts with an empty form. On confirm the
 * entry is checked, the card is read again and judged against the card table, and the patient is
 * saved, with an unknown outside card stocked in the same unit. Printing and, for official cards,
 * the submission to the citizen service follow the commit. The free functions hold the card rules;
 * the window keeps the fetched card's number in edJKKH00, so confirm can tell whether the card was
 * changed in between.
 */
#include "cards/cardissuesmk.h"

#include "cards/addresspicker.h"
#include "cards/cardissuefields.h"
#include "cards/cardissueform.h"
#include "cards/cardissuewindow.h"
#include "cards/cardoperations.h"
#include "cards/cardreading.h"
#include "cards/cardrecycle.h"
#include "cards/citizencard.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/text/gbk.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/messages.h"
#include "platform/smkdll/smkdll.h"
#include "platform/voicecaller/voicecaller.h"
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
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QString smkTrim(const QString& s) { return s.trimmed(); }

// These two texts are the argument of ReadCitizenCard, which compares them by value, so callers
// have to pass these constants.
const QString kSmkOfficial = QStringLiteral("正式卡建卡");
const QString kSmkOutside = QStringLiteral("外院卡建卡");
const QString kSmkReadOnlyStyle = QStringLiteral("background: #d4d0c8");

// A field the clerk cannot type in, grey as such.
QLineEdit* smkReadOnly(QLineEdit* e) {
    e->setReadOnly(true);
    e->setStyleSheet(kSmkReadOnlyStyle);
    return e;
}

// The Enter order: the field, the caption it offers to the jump and its own next field.
struct SmkEnter {
    // The name is looked up in fields_, both when Enter is pressed and when focus moves on to the
    // next field.
    const char* field;
    // Used as the key in the focus settings file, so its inner blanks count. An empty caption
    // skips that lookup.
    const char* caption;
    const char* next;
};
// Searched from the top by enterPressed, and a field without a row goes to the next control in tab
// order. edBRXB00, edBRLL00_2 and edYJJE00 have no row because enterPressed deals with them before
// the search.
const SmkEnter kSmkEnter[] = {
    {"edBRCSRQ", "出生日期", "edBRLL00_2"},       {"edBRBLH0", "病 历 号", "edBRFBMC"},
    {"edBRFBMC", "费    别", "edYBZXMC"},         {"edYBZXMC", "投保类别", "edBRDYFW"},
    {"edBRDYFW", "地域范围", "edBRZJBH"},         {"edBRZJBH", "证件号码", "edBRZJLX"},
    {"edBRZJLX", "证件类型", "edBRZY00"},         {"edBRZY00", "职    业", "edBRXX00"},
    {"edBRXX00", "血    型", "edBRMZ00"},         {"edBRMZ00", "民    族", "edBRHYZK"},
    {"edBRHYZK", "婚姻状况", "edBRZTQK"},         {"edBRZTQK", "职退情况", "edBRJKQK"},
    {"edBRJKQK", "健康状况", "edBRGJ00"},         {"edBRGJ00", "国    籍", "edBRDH00"},
    {"edBRDH00", "家庭电话", "edBRYB00"},         {"edBRYB00", "邮    编", "edBRDZSF"},
    {"edBRDZSF", "地址(省)", "edBRDZS0"},         {"edBRDZS0", "市(县区)", "edBRDZZ0"},
    {"edBRDZZ0", "镇(乡、办事处)", "edBRJTDZ"},   {"edBRJTDZ", "村(居委会)", "edBRLX00"},
    {"edBRLX00", "病人类型", "edBRLXXM"},         {"edBRLXXM", "联 系 人", "edBRLXDH"},
    {"edBRLXDH", "联系电话", "edBRLXGX"},         {"edBRLXGX", "关    系", "edBRLXDZ"},
    {"edBRLXDZ", "联系地址", "edTYDWMC"},         {"edTYDWMC", "单位名称", "edJKKH00"},
    {"edJKKH00", "卡    号", "ChkboxYD"},         {"ChkboxYD", "优    待", "edMRN000"},
    {"edMRN000", "病 案 号", "edJFLBMC"},         {"edJFLBMC", "账户类别", "edYJJE00"},
    {"edBRYY00_2", "", "edBRBLH0"},
};

// Ordered from province to village. The address picker's level is the index plus one, so edBRDZSF
// is level 1 and edBRJTDZ is level 4.
const char* const kSmkAddress[] = {"edBRDZSF", "edBRDZS0", "edBRDZZ0", "edBRJTDZ"};

// The service speaks codes where the window shows names.
QString smkSexName(const QString& s) {
    // Accepts the code or the name itself. Other values give an empty text, which later leaves the
    // sex combo without a choice and so keeps the confirm button off until the clerk picks one.
    const QString t = smkTrim(s);
    if (t == QStringLiteral("1") || t == QStringLiteral("男")) return QStringLiteral("男");
    if (t == QStringLiteral("2") || t == QStringLiteral("女")) return QStringLiteral("女");
    return {};
}

// Turns a nation code into its name. A value the table does not know comes back trimmed but
// otherwise unchanged, so a name sent in place of a code still reaches the form.
QString smkNationName(const QString& s) {
    const QString t = smkTrim(s);
    if (t.isEmpty()) return t;
    // This is the query object the other lookups here share, so a caller must have finished with
    // its own result before calling; the name is copied out before the close.
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select MC0000 from XT_MZ0000 where DM0000 = :dm"));
    q.Bind("dm", t);
    q.Open();
    const QString name = q.IsEmpty() ? t : q.Field(0).AsString().trimmed();
    q.Close();
    return name;
}

}  // namespace

// The prefix has six characters and at least one more must follow: "PTYBPT" alone is refused,
// "PTYBPT1" is accepted. LookUpOutsideCitizenCard relies on this when it cuts off the first four
// characters.
bool IsCitizenCardNumber(const QString& cardNo) {
    const QString t = smkTrim(cardNo);
    return t.size() > 6 && t.startsWith(QStringLiteral("PTYBPT"));
}

// Reads year, month and day in fixed widths with a non-digit between them; a time after a blank is
// ignored. "1980-05-06 00:00:00" gives 6 May 1980, while "19800506" and "1980-5-6" do not match. A
// blank text counts as success and gives today. On false the caller's date is left as it was.
bool ReadCitizenBirthDate(const QString& text, const QDate& today, QDate& date) {
    const QString t = smkTrim(text);
    if (t.isEmpty()) {
        date = today;
        return true;
    }
    static const QRegularExpression layout(QStringLiteral("^([0-9]{4})[^0-9]([0-9]{2})[^0-9]([0-9]{2})(\\s.*)?$"));
    const auto m = layout.match(t);
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits, not the calendar: "1980-02-30" matches it and is turned down
    // here.
    if (!d.isValid()) return false;
    date = d;
    return true;
}

// Goes from the cheap tests to the remote one: number prefix, own card table, then the citizen
// service. The holder is emptied first and filled after the last check, so a false result leaves
// it empty and no half-read person can reach the form.
bool LookUpOutsideCitizenCard(const QString& cardNo, CitizenHolder& holder) {
    holder = CitizenHolder();
    const QString card = smkTrim(cardNo);
    if (!IsCitizenCardNumber(card)) {
        ShowWarningBox(QStringLiteral("非市民卡，不充许操作！"));
        return false;
    }
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // Rows in state '0' are blank cards and do not count. A row in another state means the
        // card already belongs to a registered patient, so no service call is made.
        q.SetSql(QStringLiteral("select ICKLB0 from IC_YHXX00 where ICKH00 = :k and ZT0000 <> '0'"));
        q.Bind("k", card);
        q.Open();
        const bool known = !q.IsEmpty();
        const QString cls = known ? q.Field(0).AsString().trimmed() : QString();
        q.Close();
        if (known) {
            ShowWarningBox(cls == QStringLiteral("0") ? QStringLiteral("该卡为院内发卡且病人已在本院登记，无需重新建卡！")
                                                      : QStringLiteral("该卡为院外发卡且病人已在本院登记，无需重新建卡！"));
            return false;
        }
    }
    // Without the library at this workstation nothing can be fetched; the confirm then says so.
    if (!CitizenServiceInstalled()) return false;
    CitizenRecordRead r;
    QString result;
    try {
        // The service gets the number without its leading "PTYB": for card "PTYBPT123" it is asked
        // for "PT123".
        result = ReadCitizenRecord(card.mid(4), r);
    } catch (const std::exception& ex) {
        ShowDetailMessage(QStringLiteral("错误"), QStringLiteral("提取市民信息有误！"), QString::fromUtf8(ex.what()));
        return false;
    }
    // A refusal arrives as a normal return whose text is the reason, so it is shown as it stands;
    // a failed call arrives as an exception and is handled above.
    if (CitizenServiceRefused(result)) {
        ShowWarningBox(result);
        return false;
    }
    // The birth date is settled before the holder is touched, because an unreadable one rejects
    // the whole record.
    QDate birth;
    const QString birthText = r.outs.value(3);
    if (!ReadCitizenBirthDate(birthText, AppClock::now().date(), birth)) {
        ShowDetailMessage(QStringLiteral("错误"), QStringLiteral("提取市民信息有误！"),
                          QStringLiteral("出生日期格式不正确: ") + birthText);
        return false;
    }
    holder.name = smkTrim(r.name);
    holder.sex = smkSexName(r.sex);
    holder.birthDate = birth;
    holder.nation = smkNationName(r.nation);
    holder.idNo = smkTrim(r.idNumber);
    holder.nationality = smkTrim(r.nationality);
    holder.contactAddress = smkTrim(r.address);
    holder.postcode = smkTrim(r.postcode);
    holder.phone = smkTrim(r.telephone);
    holder.occupation = smkTrim(r.occupation);
    // Puts the "PTYB" back that was cut off for the service, which gives the trimmed card number
    // again. CheckCitizenIssueCard compares this value with the card on the reader at confirm.
    holder.citizenNo = QStringLiteral("PTYB") + card.mid(4);
    return true;
}

// Looks for a patient of the same sex and a matching name who holds a card in state '1'. Without
// an ID number, namesakes match too, which is why the caller asks the clerk instead of refusing.
bool EarlierCitizenRegistration(const QString& name, const QString& sex, const QString& idNo) {
    QString sql = QStringLiteral(
        "select 1 from BM_BRXXB0 b where b.BRXM00 like :xm and b.BRXB00 = :xb"
        " and exists (select 1 from IC_YHXX00 c where c.BRID00 = b.BRID00 and c.ZT0000 = '1')");
    // The same test guards the bind of :zj below, so the placeholder and its value come and go
    // together.
    if (!smkTrim(idNo).isEmpty()) sql += QStringLiteral(" and b.BRZJBH = :zj");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql + QStringLiteral(" limit 1"));
    q.Bind("xm", LikePrefixValue(smkTrim(name)));
    q.Bind("xb", smkTrim(sex));
    if (!smkTrim(idNo).isEmpty()) q.Bind("zj", smkTrim(idNo));
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

// Decides whether the card on the reader may be issued; a result without a message means yes. A
// blank card on file passes for both kinds. A card not on file passes for the outside kind alone,
// and then the stock request is filled so that the save can stock it. In the other cases the
// request stays in its default state.
CardIssueProblem CheckCitizenIssueCard(const QString& cardNo, const QString& innerNo, bool outside,
                                       const QString& citizenNo, StockRequest& stock) {
    stock = StockRequest();
    CardIssueProblem p;
    const QString card = smkTrim(cardNo);
    if (outside && !smkTrim(citizenNo).isEmpty() && smkTrim(citizenNo) != card) {
        // The holder fetched belongs to another card: his data must not go onto this one.
        p.message = QStringLiteral("该卡不是读取市民信息时的市民卡,请重新选择院外卡建卡！");
        return p;
    }
    DbQuery& q = dm().qryGeneral;
    q.Close();
    // Aggregates without grouping give one row even when no card matches, so the fields can be
    // read without an empty test: the count is then 0 and the state is null.
    q.SetSql(QStringLiteral("select count(*) N, min(ZT0000) ZT from IC_YHXX00 where ICKH00 = :k"));
    q.Bind("k", card);
    q.Open();
    const int rows = q.Field(0).AsInteger();
    const QString lowest = q.Field(1).AsString();
    q.Close();
    // States compare as text, and "0" is a blank card. A card on file whose lowest state is, say,
    // "1" is refused here.
    if (rows > 0 && lowest != QStringLiteral("0")) {
        p.message = QStringLiteral("该卡不是空白卡，不能建卡登记！");
        return p;
    }
    if (rows > 0) return p;
    // An official card has to be in stock before it can be issued, so an unknown number stops here
    // for that kind.
    if (!outside) {
        p.message = QStringLiteral("该卡未入库登记或是院外卡，请确认后再操作！");
        return p;
    }
    // An empty number means that no holder was fetched: the service is not installed, it refused,
    // or the outside read was not completed. An unknown card must not be stocked without one.
    if (smkTrim(citizenNo).isEmpty()) {
        p.message = QStringLiteral("未从数据中心读取病人信息,请检查网络或联系管理员！");
        return p;
    }
    // Only an unknown outside card gets this far. SaveCardIssue receives the request, so stocking
    // the card and registering the patient succeed or fail together.
    stock.wanted = true;
    stock.innerNo = innerNo;
    stock.cardNo = card;
    stock.kind = QStringLiteral("VU-NQYS");
    stock.faceNo = smkTrim(citizenNo);
    return p;
}

// The fixed part of the check settings. The fee classes, account categories and required-field
// test depend on the open window, and BtnConfirmClick adds them.
CardIssueCheckContext CitizenCardCheckContext() {
    CardIssueCheckContext ctx;
    ctx.siteGuardianAge14 = true;
    ctx.addressRules = {QStringLiteral("YN")};
    ctx.guardianMessage = QStringLiteral("联系人姓名不能为空！请重新输入");
    ctx.depositRulesByParameters = false;
    return ctx;
}

// ---------------------------------------------------------------- the window

TfrmMZSF_BuyCardInfo_SMK::TfrmMZSF_BuyCardInfo_SMK(QWidget* parent) : QWidget(parent) {
    // The constructor builds and connects the controls; values that come from parameters, rights
    // and tables wait for open() at the first show. Object names matter throughout, since fields
    // are found by name for the entry, the focus jumps and the Enter order.
    setObjectName(QStringLiteral("frmMZSF_BuyCardInfo_SMK"));
    setWindowTitle(QStringLiteral("门诊病人建卡登记"));
    // Closing destroys the window, so LastSave and the entered data end with it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);

    auto* kinds = new QHBoxLayout;
    official_ = AddKindRadio(kinds, this, QStringLiteral("正式卡建卡(&Z)"), "rbZSKJK");
    official_->setChecked(true);
    outside_ = AddKindRadio(kinds, this, QStringLiteral("院外卡建卡(&W)"), "rbYWKJK");
    kinds->addStretch();
    root->addLayout(kinds);

    auto* patient = new QGroupBox(QStringLiteral("病人基本信息(&A)"), this);
    IssueFormGrid f(patient, fields_, 4, IssueComboKind::Plain);
    f.edit("edBRXM00", QStringLiteral("姓    名"));
    f.combo("edBRXB00", QStringLiteral("性    别"), {QStringLiteral("男"), QStringLiteral("女")}, QStringLiteral("男"), false);
    birth_ = f.birthDate();
    // Years, "岁", months, "月" share one cell.
    f.ageCell(QString(), QString(), 40, 30);
    f.edit("edBRBLH0", QStringLiteral("病 历 号"));
    // Fee class and insurance class are fixed for this window: the clerk cannot type in them, and
    // confirm accepts the shown fee class as the valid one.
    smkReadOnly(f.edit("edBRFBMC", QStringLiteral("费    别"), QStringLiteral("自费")));
    smkReadOnly(f.edit("edYBZXMC", QStringLiteral("投保类别"), QStringLiteral("非医保")));
    f.combo("edBRDYFW", QStringLiteral("地域范围"),
            {QStringLiteral("本市"), QStringLiteral("本郊县(乡镇)"), QStringLiteral("其它"), QStringLiteral("本省其它地区"),
             QStringLiteral("外地")},
            QStringLiteral("本市"), true);
    FitIdNumberWidth(f.edit("edBRZJBH", QStringLiteral("证件号码")));
    f.combo("edBRZJLX", QStringLiteral("证件类型"), {QStringLiteral("身份证"), QStringLiteral("军官证"), QStringLiteral("学生证")},
            QStringLiteral("身份证"), true);
    f.combo("edBRZY00", QStringLiteral("职    业"), OccupationNames(), QString(), true);
    f.combo("edBRXX00", QStringLiteral("血    型"), {QStringLiteral("A型"), QStringLiteral("B型"), QStringLiteral("O型"), QStringLiteral("AB型")},
            QString(), true);
    f.combo("edBRMZ00", QStringLiteral("民    族"), NationNames(), QStringLiteral("汉"), true);
    f.combo("edBRHYZK", QStringLiteral("婚姻状况"), {QStringLiteral("已婚"), QStringLiteral("未婚")}, QString(), true);
    f.combo("edBRZTQK", QStringLiteral("职退情况"), {}, QString(), true);
    f.edit("edBRJKQK", QStringLiteral("健康状况"));
    f.edit("edBRGJ00", QStringLiteral("国    籍"), QStringLiteral("中国"));
    f.edit("edBRDH00", QStringLiteral("家庭电话"));
    f.edit("edBRYB00", QStringLiteral("邮    编"));
    f.edit("edBRDZSF", QStringLiteral("地址(省)"));
    f.edit("edBRDZS0", QStringLiteral("市(县区)"));
    f.edit("edBRDZZ0", QStringLiteral("镇(乡、办事处)"));
    f.edit("edBRJTDZ", QStringLiteral("村(居委会)"));
    for (const char* n : kSmkAddress) edit(n)->setToolTip(QStringLiteral("按下空格键，显示辅组输入界面"));
    f.combo("edBRLX00", QStringLiteral("病人类型"), {QStringLiteral("初诊"), QStringLiteral("复诊")}, QStringLiteral("初诊"), true);
    f.edit("edBRLXXM", QStringLiteral("联 系 人"));
    f.edit("edBRLXDH", QStringLiteral("联系电话"));
    f.edit("edBRLXGX", QStringLiteral("关    系"))->setToolTip(QStringLiteral("与联系人关系"));
    f.edit("edBRLXDZ", QStringLiteral("联系地址"));
    f.edit("edTYDWMC", QStringLiteral("单位名称"))->setToolTip(QStringLiteral("按下空格键，选择合同单位"));
    smkReadOnly(f.edit("edJKKH00", QStringLiteral("卡    号")));
    smkReadOnly(f.edit("edMRN000", QStringLiteral("病 案 号")));
    preferential_ = new QCheckBox(QStringLiteral("优    待"), patient);
    preferential_->setObjectName(QStringLiteral("ChkboxYD"));
    fields_.insert(preferential_);
    f.placeUncaptioned(preferential_);
    // The contract unit's ID and the card number have no visible field. Keeping them in fields_
    // lets edit() find them by name and clearFields empty them with the rest.
    for (const char* n : {"edTYDWID", "edICKH00"}) fields_.addHidden(this, n);
    addressPicker_ = new TAddressPicker(patient);
    // The picker is not one of fields_, so it needs the event filter installed separately; without
    // it, leaving the picker would not move the focus on.
    addressPicker_->installEventFilter(this);
    root->addWidget(patient);

    auto* account = new QGroupBox(QStringLiteral("病人账户信息(&G)"), this);
    IssueFormGrid a(account, fields_, 4, IssueComboKind::Plain);
    a.accountRow(QString(), true, cash_, transfer_);
    auto* payRow = new QHBoxLayout;
    payRow->addWidget(cash_);
    payRow->addWidget(transfer_);
    payRow->addStretch();
    a.grid()->addWidget(new QLabel(QStringLiteral("交款形式"), account), 0, 4);
    a.grid()->addLayout(payRow, 0, 5);
    const QPair<const char*, QString> bank[] = {{"edZPH000", QStringLiteral("银行账号")},
                                                {"edZPYH00", QStringLiteral("开户银行")},
                                                {"edZZDW00", QStringLiteral("转账单位")}};
    // A caption and its field take two grid columns, so the three pairs start at columns 0, 2 and
    // 4, and the last lines up with the payment label above.
    int col = 0;
    for (const auto& b : bank) {
        a.at(1, col, b.second, a.edit(b.first, QString()));
        col += 2;
    }
    const QPair<const char*, QString> limits[] = {{"edBJJE00", QStringLiteral("报警限额")},
                                                  {"edTYJE00", QStringLiteral("停用限额")},
                                                  {"edYXQFJE", QStringLiteral("允许欠费")}};
    col = 0;
    for (const auto& l : limits) {
        a.at(2, col, l.second, smkReadOnly(a.edit(l.first, QString(), QStringLiteral("0"))));
        col += 2;
    }
    root->addWidget(account);

    auto* bottom = new QHBoxLayout;
    AddReceiptNumberField(bottom, this, fields_)->setFixedWidth(120);
    recordBookFee_ = new QCheckBox(QStringLiteral("病历本费(&S)"), this);
    recordBookFee_->setObjectName(QStringLiteral("ckGetBLF000"));
    bottom->addWidget(recordBookFee_);
    confirm_ = AddConfirmCancel(bottom, this);
    root->addLayout(bottom);
    root->addStretch();

    // These use clicked, which setChecked does not emit. Setting the official button back after a
    // "no" therefore does not run kindClicked again and clear the entry.
    connect(official_, &QRadioButton::clicked, this, [this] { kindClicked(false); });
    connect(outside_, &QRadioButton::clicked, this, [this] { kindClicked(true); });
    connect(confirm_, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo_SMK::BtnConfirmClick);
    // The toggled signal of the cash button covers both directions, so the transfer button needs
    // no connection of its own.
    connect(cash_, &QRadioButton::toggled, this, &TfrmMZSF_BuyCardInfo_SMK::payKindChanged);
    connect(birth_, &QDateEdit::dateChanged, this, &TfrmMZSF_BuyCardInfo_SMK::birthDateChanged);
    // textEdited fires for typing but not for setText. With textChanged, the age written by
    // birthDateChanged would come back as a typed age and change the birth date again.
    connect(edit("edBRLL00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo_SMK::ageEdited);
    connect(edit("edBRYY00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo_SMK::ageEdited);
    // R1: the fields whose change decides the confirm button (and, but for the amount, the age).
    for (const char* n : {"edBRXM00", "edBRZJBH", "edBRBLH0", "edMRN000", "edBRGJ00", "edBRJKQK", "edBRJTDZ", "edBRDH00",
                          "edBRYB00", "edBRLXXM", "edBRLXDH", "edBRLXGX", "edBRLXDZ", "edICKH00", "edBJJE00", "edTYJE00",
                          "edYXQFJE", "edZPH000", "edZPYH00", "edZZDW00", "edYJJPJH"})
        connect(edit(n), &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo_SMK::fieldChanged);
    for (const char* n : {"edBRXB00", "edBRZJLX", "edBRHYZK", "edBRZTQK", "edBRMZ00", "edBRZY00", "edBRDYFW", "edJFLBMC"})
        connect(combo(n), &QComboBox::currentTextChanged, this, &TfrmMZSF_BuyCardInfo_SMK::fieldChanged);
    connect(edit("edYJJE00"), &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo_SMK::updateConfirm);
    WatchIssueFields(fields_, this);
    // Sets the starting read-only state of the bank fields. The window is not visible yet, so no
    // focus is moved.
    payKindChanged();
}

void TfrmMZSF_BuyCardInfo_SMK::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown more than once. Running open() again would overwrite what the clerk
    // has entered.
    if (!opened_) {
        opened_ = true;
        open();
    }
}

void TfrmMZSF_BuyCardInfo_SMK::open() {
    // What the opening fills in is no change of the clerk's: the age stays empty until he types one.
    settingAge_ = true;
    birth_->setDate(AppClock::now().date());
    bool specialDisease = false;  // read with the other right, not used here
    // Has to run before ReadCitizenCard below, which locks the record book fee according to
    // RecordBookFeeLocked.
    ReadCardIssueRights(specialDisease, RecordBookFeeLocked);
    // With "1" the program supplies the receipt number and the clerk cannot change it. Otherwise
    // the field starts with "0", which is enough for the filled-field test in updateConfirm.
    if (LoadedParameters.SF_PJHSC0 == QStringLiteral("1")) {
        edit("edYJJPJH")->setReadOnly(true);
        edit("edYJJPJH")->setText(CurrentPrepayReceiptNo());
    } else {
        edit("edYJJPJH")->setText(QStringLiteral("0"));
    }
    edit("edBJJE00")->setText(LoadedParameters.SF_ZHBJJE.toString());
    edit("edTYJE00")->setText(LoadedParameters.SF_ZHTYJE.toString());
    addressPicker_->TakeOperatorDefaults(LoadedParameters.RTNRUM);
    // Without this setting the age is entered in years alone. enterPressed checks whether the
    // months field is hidden and then goes from the years straight to the record number.
    if (LoadedParameters.SF_BRNLSFXSDY != QStringLiteral("Y")) {
        for (QWidget* w : {static_cast<QWidget*>(edit("edBRYY00_2")), findChild<QWidget*>(QStringLiteral("lblSui")),
                           findChild<QWidget*>(QStringLiteral("lblYue"))})
            w->hide();
        edit("edBRLL00_2")->setFixedWidth(72);
    }
    QLineEdit* const address[] = {edit(kSmkAddress[0]), edit(kSmkAddress[1]), edit(kSmkAddress[2]), edit(kSmkAddress[3])};
    // The province is the fallback when FillDefaultAddress reports that it filled nothing.
    if (!FillDefaultAddress(address)) edit("edBRDZSF")->setText(QStringLiteral("福建省"));
    // Refills a combo from one column of a query. Signals are blocked because clearing and adding
    // items would otherwise run fieldChanged while the list is half built.
    auto fill = [](QComboBox* c, const QString& sql, const QString& column) {
        const QSignalBlocker block(c);
        c->clear();
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) c->addItem(q.FieldByName(column).AsString().trimmed());
        q.Close();
    };
    fill(combo("edJFLBMC"), QStringLiteral(" select *   from   VW_SF_BRJFLB  where  JFLBID <> 0  order by JFLBID"),
         QStringLiteral("JFLBMC"));
    fill(combo("edBRZTQK"), QStringLiteral(" select * from   BM_BRZTB0  "), QStringLiteral("ZTMC00"));
    // These calls run outside the blocker and can reach fieldChanged. settingAge_ is still set at
    // this point, so no age is written during the opening.
    combo("edJFLBMC")->setCurrentText(QStringLiteral("门诊预交金"));
    combo("edBRZTQK")->setCurrentText(QString());
    recordBookFee_->setChecked(LoadedParameters.SF_SYDJSBBGBF == QStringLiteral("Y"));
    // For the official kind this applies the record book fee lock and reads no card. It follows
    // the fee parameter above, so the lock has the last word.
    ReadCitizenCard(kSmkOfficial);
    ApplyFieldEnabling(this, QStringLiteral("1"));
    edit("edBRLL00_2")->clear();
    edit("edBRYY00_2")->clear();
    settingAge_ = false;
    updateConfirm();
    edit("edBRXM00")->setFocus();
}

bool TfrmMZSF_BuyCardInfo_SMK::outsideKind() const { return outside_->isChecked(); }

void TfrmMZSF_BuyCardInfo_SMK::kindClicked(bool outside) {
    // The radio button has already switched when this runs, so a "no" has to switch it back by
    // hand.
    if (outside && !AskYesNo(QStringLiteral("确定要进行外院卡建卡登记吗？"), QStringLiteral("提示"))) {
        // Nothing read: the window stays with the official kind it had.
        official_->setChecked(true);
        return;
    }
    // Clearing comes before the read because ReadCitizenCard may return early; the previous
    // patient's data would otherwise remain under the new kind.
    clearFields();
    ReadCitizenCard(outside ? kSmkOutside : kSmkOfficial);
}

// Empties the person's fields and puts the usual defaults back. The three upper address levels and
// the account group are kept. edJKKH00 has to be among the cleared fields, since an old number
// there would make confirm reject the next outside card.
void TfrmMZSF_BuyCardInfo_SMK::clearFields() {
    for (const char* n : {"edBRXM00", "edBRBLH0", "edBRZJBH", "edBRJKQK", "edBRJTDZ", "edBRDH00", "edBRYB00", "edBRLXXM",
                          "edBRLXDH", "edBRLXGX", "edBRLXDZ", "edTYDWMC", "edTYDWID", "edICKH00", "edJKKH00"})
        edit(n)->clear();
    for (const char* n : {"edBRHYZK", "edBRZY00", "edBRXX00", "edBRZTQK"}) combo(n)->setCurrentText(QString());
    combo("edBRXB00")->setCurrentText(QStringLiteral("男"));
    combo("edBRMZ00")->setCurrentText(QStringLiteral("汉"));
    combo("edBRZJLX")->setCurrentText(QStringLiteral("身份证"));
    edit("edBRGJ00")->setText(QStringLiteral("中国"));
    edit("edBRFBMC")->setText(QStringLiteral("自费"));
    combo("edBRDYFW")->setCurrentText(QStringLiteral("本市"));
    combo("edBRLX00")->setCurrentText(QStringLiteral("初诊"));
}

void TfrmMZSF_BuyCardInfo_SMK::ReadCitizenCard(const QString& kind) {
    if (RecordBookFeeLocked) {
        recordBookFee_->setChecked(true);
        recordBookFee_->setEnabled(false);
    }
    // Only the outside kind fetches a holder; an official card is read at confirm.
    if (kind != kSmkOutside) return;
    QString cardKind = LoginIniSettings.InsuranceCardKind;
    if (!ReadCardNumber(QStringLiteral("2"), cardKind)) return;
    const QString card = CardReadState.CardNo;
    edit("edICKH00")->setText(card);
    CitizenHolder h;
    // After a failed lookup edJKKH00 stays empty, because kindClicked cleared it beforehand.
    // Confirm then refuses an outside card that is not on file.
    if (!LookUpOutsideCitizenCard(card, h)) return;
    edit("edBRXM00")->setText(h.name);
    // An unknown sex arrives as an empty text, for which findText gives -1. That clears the choice
    // instead of leaving the default "男" standing for someone whose sex was not delivered.
    combo("edBRXB00")->setCurrentIndex(combo("edBRXB00")->findText(h.sex));
    // When this changes the date, dateChanged also fills in the age.
    birth_->setDate(h.birthDate);
    combo("edBRMZ00")->setCurrentText(h.nation);
    edit("edBRZJBH")->setText(h.idNo);
    edit("edBRGJ00")->setText(h.nationality);
    edit("edBRLXDZ")->setText(h.contactAddress);
    edit("edBRYB00")->setText(h.postcode);
    edit("edBRDH00")->setText(h.phone);
    combo("edBRZY00")->setCurrentText(h.occupation);
    // Marks which card the data above belongs to, for the comparison at confirm.
    edit("edJKKH00")->setText(h.citizenNo);
}

void TfrmMZSF_BuyCardInfo_SMK::fieldChanged() {
    updateConfirm();
    // The age follows the birth date, unless the birth date is the one the typed age gave.
    if (birth_->date() != ageBirth_) birthDateChanged();
}

// Tests for content, not for validity. A record number of "*" is enough to enable the button, and
// BtnConfirmClick then replaces it with a generated number.
void TfrmMZSF_BuyCardInfo_SMK::updateConfirm() {
    confirm_->setEnabled(!smkTrim(edit("edBRXM00")->text()).isEmpty() && !combo("edBRXB00")->currentText().isEmpty() &&
                         !smkTrim(edit("edBRBLH0")->text()).isEmpty() && !smkTrim(edit("edBRFBMC")->text()).isEmpty() &&
                         !smkTrim(edit("edYJJPJH")->text()).isEmpty());
}

// Writes years and months from the birth date. It does nothing while settingAge_ is set, that is,
// while the date is being derived from a typed age or the window is opening.
void TfrmMZSF_BuyCardInfo_SMK::birthDateChanged() {
    if (settingAge_) return;
    int y = 0, m = 0;
    AgeFromBirthDate(birth_->date(), AppClock::now().date(), y, m);
    edit("edBRLL00_2")->setText(QString::number(y));
    edit("edBRYY00_2")->setText(QString::number(m));
}

// Derives a birth date from the typed age; an empty field counts as 0. dateChanged fires inside
// setDate, so settingAge_ must surround it or the typed age would be overwritten. ageBirth_
// remembers the derived date: while birth_ still shows it, fieldChanged leaves the age alone.
void TfrmMZSF_BuyCardInfo_SMK::ageEdited() {
    const QDate d = BirthDateFromAge(edit("edBRLL00_2")->text().toInt(), edit("edBRYY00_2")->text().toInt(), birth_->date(),
                                     AppClock::now().date());
    settingAge_ = true;
    birth_->setDate(d);
    settingAge_ = false;
    ageBirth_ = d;
}

// Runs when the months field loses focus. A false from LeaveMonthsField or an invalid date leaves
// the birth date alone; a valid date is taken over in the same guarded way as in ageEdited.
bool TfrmMZSF_BuyCardInfo_SMK::monthsLeft() {
    QDate d;
    if (!LeaveMonthsField(edit("edBRLL00_2"), edit("edBRYY00_2"), birth_->date(), d)) return false;
    if (!d.isValid()) return true;
    settingAge_ = true;
    birth_->setDate(d);
    settingAge_ = false;
    ageBirth_ = d;
    return true;
}

void TfrmMZSF_BuyCardInfo_SMK::recordNumberEnter() { EnterRecordNumber(edit("edBRBLH0"), false); }

bool TfrmMZSF_BuyCardInfo_SMK::recordNumberLeft() { return LeaveRecordNumber(edit("edBRBLH0")); }

// The bank fields can be typed in for a transfer alone. The focus moves only once the window is
// visible, since the constructor calls this too.
void TfrmMZSF_BuyCardInfo_SMK::payKindChanged() {
    const bool cashKind = cash_->isChecked();
    for (const char* n : {"edZPH000", "edZPYH00", "edZZDW00"}) {
        edit(n)->setReadOnly(cashKind);
        edit(n)->setStyleSheet(cashKind ? kSmkReadOnlyStyle : QString());
    }
    if (!isVisible()) return;
    if (cashKind)
        edit("edBJJE00")->setFocus();
    else
        edit("edZPH000")->setFocus();
}

// Opens the picker over the field of the given level, 1 to 4, and hands it the next higher level's
// field where there is one. Level 3 opens over edBRDZZ0 with edBRDZS0 above it.
void TfrmMZSF_BuyCardInfo_SMK::openAddressPicker(int level) {
    // The province's picker starts empty.
    addressPicker_->OpenOver(edit(kSmkAddress[level - 1]), level, level > 1 ? edit(kSmkAddress[level - 2]) : nullptr, level > 1);
}

void TfrmMZSF_BuyCardInfo_SMK::addressPickerLeft() {
    const int level = addressPicker_->Close();
    // Level 3 leads on to the village field, where the clerk can type the rest; the other levels
    // lead to the amount.
    if (level > 0) edit(level == 3 ? "edBRJTDZ" : "edYJJE00")->setFocus();
}

// Finds a site's own focus order in two steps: GOTO_SMK gives the caption to go to,
// CAPTION-OBJECT_SMK turns that into a control name. With 费    别=证件号码 in the first section and
// 证件号码=edBRZJBH in the second, Enter in the fee class goes to the ID number. A missing entry reads
// as "N" and returns false, so the caller falls back on its built-in order.
bool TfrmMZSF_BuyCardInfo_SMK::JumpByFocusSettings(const QString& caption) {
    if (caption.isEmpty()) return false;
    IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("mzjksetfocus.INI")));
    const QString target = ini.ReadString(QStringLiteral("GOTO_SMK"), caption, QStringLiteral("N")).trimmed();
    const QString name = ini.ReadString(QStringLiteral("CAPTION-OBJECT_SMK"), target, QStringLiteral("N")).trimmed();
    if (name.isEmpty() || name.toUpper() == QStringLiteral("N")) return false;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) != 0) continue;
        // A control that is hidden or disabled cannot take the focus, so false sends the caller to
        // its built-in next field.
        if (!w->isVisible() || !w->isEnabled()) return false;
        w->setFocus();
        return true;
    }
    return false;
}

// Decides where Enter leads: the fixed cases first, then the site's settings, then the field's own
// next one in kSmkEnter.
void TfrmMZSF_BuyCardInfo_SMK::enterPressed(const QString& field) {
    // If the target is missing, hidden or disabled, focus moves on in tab order, so Enter does not
    // get stuck.
    auto focusOn = [this](const QString& name) {
        QWidget* w = fields_.value(name);
        if (w && w->isVisible() && w->isEnabled())
            w->setFocus();
        else
            focusNextChild();
    };
    if (field == QStringLiteral("edBRXB00")) return birth_->setFocus();
    if (field == QStringLiteral("edBRLL00_2"))
        return focusOn(edit("edBRYY00_2")->isHidden() ? QStringLiteral("edBRBLH0") : QStringLiteral("edBRYY00_2"));
    // The amount is the last stop: Enter goes to the confirm button if that is enabled, and
    // otherwise stays here.
    if (field == QStringLiteral("edYJJE00")) {
        if (confirm_->isEnabled()) confirm_->setFocus();
        return;
    }
    // There is no return after this: the table search below still has to move the focus on.
    if (field == QStringLiteral("edBRBLH0")) recordNumberEnter();
    // Under this setting the province field must hold ten characters, counted as GBK bytes divided
    // by two. "福建省" has 6 bytes, which gives 3 and is refused; 20 bytes give 10 and pass. The
    // return leaves the focus in the field.
    if (field == QStringLiteral("edBRDZSF") && LoadedParameters.SF_BRJKSFYXXDZ == QStringLiteral("YNN") &&
        gbk::byteLength(smkTrim(edit("edBRDZSF")->text())) / 2 < 10) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("病人的地址字数不能小于10个字,请重新输入!"), IconWarning);
        return;
    }
    for (const SmkEnter& r : kSmkEnter) {
        if (field != QLatin1String(r.field)) continue;
        if (JumpByFocusSettings(QString::fromUtf8(r.caption))) return;
        return focusOn(QString::fromLatin1(r.next));
    }
    focusNextChild();
}

// Returning true swallows a key before the control sees it, which is how characters are refused
// and Enter is turned into a focus move. The FocusOut handlers return no such result, so the
// control still gets that event.
bool TfrmMZSF_BuyCardInfo_SMK::eventFilter(QObject* watched, QEvent* event) {
    if (IssueFieldVoice(watched, event, fields_)) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const QString typed = k->text();
        if (watched == addressPicker_) return QWidget::eventFilter(watched, event);
        if (watched == edit("edBRXM00") && (typed == QStringLiteral("[") || typed == QStringLiteral("]"))) return true;
        if (watched == combo("edBRXB00") && !enter && !ChoosesOrLeaves(k)) return true;  // typing is refused
        // TypesACharacter has to come before typed.at(0), because keys such as the arrows carry no
        // text and at(0) needs one.
        if ((watched == edit("edBRLL00_2") || watched == edit("edBRYY00_2")) && TypesACharacter(k) && !typed.at(0).isDigit())
            return true;
        // In the address fields and the unit name, Space opens a picker, so a blank cannot be
        // typed there.
        if (k->key() == Qt::Key_Space) {
            for (int level = 1; level <= 4; ++level)
                if (watched == edit(kSmkAddress[level - 1])) {
                    openAddressPicker(level);
                    return true;
                }
            if (watched == edit("edTYDWMC")) {
                PickContractUnit(this, edit("edTYDWID"), edit("edTYDWMC"));
                return true;
            }
        }
        // Enter is handled for controls listed in fields_; elsewhere, as on the buttons, it keeps
        // its normal effect.
        if (enter && watched->isWidgetType()) {
            const QString name = IssueFieldName(watched);
            if (fields_.contains(name)) {
                enterPressed(name);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == edit("edBRBLH0")) {
            recordNumberLeft();
        } else if (watched == edit("edBRYY00_2")) {
            monthsLeft();
        } else if (watched == addressPicker_ && addressPicker_->Level() > 0) {
            addressPickerLeft();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes a snapshot of the form. Later changes to the fields do not reach it, so BtnConfirmClick
// has to keep the entry and the fields in step itself.
CardIssueEntry TfrmMZSF_BuyCardInfo_SMK::Entry() const {
    CardIssueEntry e;
    ReadNamedEntryFields(*this, e);
    e.birthDate = birth_->date();
    e.payKind = cash_->isChecked() ? QStringLiteral("现金") : QStringLiteral("转账");
    // Not insured: the insurance texts go as "0", the card password is empty.
    e.insuranceCardNo = e.insuredNo = e.insuranceClass = QStringLiteral("0");
    e.insuredExtras[0] = QStringLiteral("04");
    e.recordBookFee = recordBookFee_->isChecked();
    e.preferential = preferential_->isChecked();
    // This window has no new-card choice, so both flags are off.
    e.newCardShown = e.newCardChecked = false;
    return e;
}

// True means that the confirm must stop because the clerk chose to look at the earlier
// registration. False means that nothing was found or that the clerk wants to issue the card
// directly.
bool TfrmMZSF_BuyCardInfo_SMK::openEarlierRegistration(const CardIssueEntry& e) {
    if (!EarlierCitizenRegistration(e.name, e.sex, e.idNo)) return false;
    if (!AskYesNo(QStringLiteral("找到病人相关登记信息，是否查看具体内容？是：查看,否：直接办卡"), QStringLiteral("确认信息")))
        return false;
    SendVoiceShowRequest(VoiceAct::Clear, QStringLiteral(" "));
    // An MDI child of the main window; on its own where there is none.
    auto* mdi = window()->findChild<QMdiArea*>();
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_LostCardInfo");
    r.mode = QStringLiteral("市民卡换卡");
    r.owner = mdi ? window() : nullptr;
    auto* w = qobject_cast<TfrmMZSF_LostCardInfo*>(CreateRegisteredWindow(r));
    if (!w) return true;
    // The search fields have to be filled before QueryCards runs at the end.
    w->edBRXM00->setText(e.name);
    w->edBRXB00->setCurrentText(e.sex);
    w->edSFZH00->setText(e.idNo);
    if (mdi) {
        QMdiSubWindow* sub = AddMdiChild(mdi, w);
        sub->show();
    }
    w->show();
    w->QueryCards();
    return true;
}

// Runs the registration from entry to print. The steps that can refuse come before SaveCardIssue,
// so a stop up to there leaves no patient behind; the steps after it must not suggest that the
// registration failed to save.
void TfrmMZSF_BuyCardInfo_SMK::BtnConfirmClick() {
    // A second click while the first save runs does nothing: one patient.
    if (saving_) return;
    // Message boxes run their own event loop, so another click can arrive during the checks as
    // well. The rollback clears the flag on each way out, exceptions included.
    const QScopedValueRollback<bool> reset(saving_, true);

    CardIssueEntry e = Entry();
    // Shows the problem if it has a text and puts the focus on the named field; a name that
    // fields_ does not know moves nothing.
    auto stop = [this](const CardIssueProblem& p) {
        if (!p.message.trimmed().isEmpty()) ShowCaptionedBox(p.caption, p.message, IconWarning);
        if (QWidget* w = fields_.value(p.focus)) w->setFocus();
    };
    // C1, C2
    SendVoiceShowRequest(VoiceAct::Patient, e.name + QStringLiteral(" ") + e.sex + QStringLiteral(" ") + e.feeClass);
    if (openEarlierRegistration(e)) return;
    // C3-C11: the card issue's checks with this window's settings.
    CardIssueCheckContext ctx = CitizenCardCheckContext();
    ctx.feeClasses = {edit("edBRFBMC")->text()};
    for (int i = 0; i < combo("edJFLBMC")->count(); ++i) ctx.accountCategories << combo("edJFLBMC")->itemText(i);
    // Called from within CheckCardIssueEntry, so that the required-field test takes its turn among
    // the other checks.
    ctx.missingRequired = [this] {
        QString missing;
        FindMissingRequiredFields(this, QStringLiteral("1"), missing);
        return missing;
    };
    const CardIssueProblem p = CheckCardIssueEntry(e, ctx);
    // The checks may fill defaults into the entry. They are written back before the failure
    // return, so the clerk sees them even when a check stops the save.
    combo("edBRZJLX")->setCurrentText(e.idType);
    edit("edYJJPJH")->setText(e.receiptNo);
    for (const char* n : {"edBJJE00", "edTYJE00", "edYXQFJE"})
        if (smkTrim(edit(n)->text()).isEmpty()) edit(n)->setText(QStringLiteral("0"));
    if (p.failed()) return stop(p);
    edit("edYJJE00")->setText(e.amountText);
    // C12
    try {
        // A "*" asks for a generated number; a blank does so only under the site setting. The
        // number is also put in the field, so it stays visible if a later step stops.
        if (smkTrim(e.recordNo) == QStringLiteral("*") ||
            (smkTrim(e.recordNo).isEmpty() && LoadedParameters.SF_BLHSFZDSC == QStringLiteral("Y"))) {
            e.recordNo = NewRecordNumber(false);
            edit("edBRBLH0")->setText(e.recordNo);
        }
    } catch (const EDatabaseError& ex) {
        ShowDbError(QStringLiteral("提示"), QStringLiteral("病历号生成失败"), ex.message());
        return;
    }
    // Applies to generated numbers as well as typed ones, and comes before the card read so that
    // the clerk can correct the number first.
    if (RecordNumberExists(e.recordNo)) {
        CardIssueProblem dup;
        dup.message = QStringLiteral("病人病历号已经存在,请重新输入!");
        dup.focus = QStringLiteral("edBRBLH0");
        return stop(dup);
    }
    // C13: the card from the reader; an unknown outside card is stocked in the save's unit.
    QString cardKind = LoginIniSettings.InsuranceCardKind;
    // The card is read anew instead of taken from edICKH00: the one on the reader now is the one
    // issued. For an outside card, the check below compares it with the holder's card in edJKKH00.
    if (!ReadCardNumber(QStringLiteral("2"), cardKind)) return;
    const QString cardNo = smkTrim(CardReadState.CardNo);
    edit("edICKH00")->setText(cardNo);
    StockRequest stock;
    const CardIssueProblem cardProblem =
        CheckCitizenIssueCard(cardNo, CardReadState.InnerNo, outsideKind(), edit("edJKKH00")->text(), stock);
    if (cardProblem.failed()) {
        ShowWarningBox(cardProblem.message);
        return;
    }
    // C14
    e.cardNo = cardNo.isEmpty() ? QStringLiteral("0") : cardNo;
    if (smkTrim(e.caseNo).isEmpty()) e.caseNo = QStringLiteral("0");

    // The holder goes to the service after the commit: his card is marked for re-submission in the
    // save's unit, so that a refusal, a lost answer or an end of the program leaves it for the
    // re-submission window.
    if (!outsideKind() && e.cardNo.startsWith(QStringLiteral("PTYB")))
        e.variant.alsoInUnit = [card = e.cardNo](qint64) { SetCitizenSubmissionMark(card, QStringLiteral("0")); };
    LastSave = SaveCardIssue(e, stock);
    // Nothing was registered, so the window stays open with the entry for another try.
    if (!LastSave.saved) return;
    // Has to be set before afterSave, which prints this number on the receipt.
    PrepayDocumentNo = LastSave.documentNo;
    try {
        afterSave(e, cardNo);
    } catch (const std::exception& ex) {
        // The registration is committed; the card keeps its submission mark for re-submission.
        ShowDbError(QStringLiteral("非法操作"), QStringLiteral("病人首页登记出现未知的错误,请稍侯再试!"),
                    QStringLiteral("执行存储过程SP_SF_BRXX00_REG000失败,") + QString::fromUtf8(ex.what()));
        return;
    }
    // Destruction on close is deferred to the event loop, so the rollback of saving_ still finds
    // the object alive when this method returns.
    close();
}

// Runs after the commit, so an exception here cannot undo the registration. The submission comes
// last: if printing throws, it is skipped and the card keeps the mark set during the save.
void TfrmMZSF_BuyCardInfo_SMK::afterSave(const CardIssueEntry& e, const QString& cardNo) {
    // The hook is optional and is called only when one has been set.
    if (CardIssueServices().resetCardDepositAmount) CardIssueServices().resetCardDepositAmount();
    // A receipt is printed for a real prepayment: an amount of "50" prints one, "0" does not.
    if (Money::parse(e.amountText) > Money())
        PrintIssueReceipt({e.payKind, e.name, e.recordNo, e.amountText, e.payerUnit, e.bank, e.chequeNo,
                           QString::number(PrepayDocumentNo), LastSave.receiptNo, e.cardNo},
                          QStringLiteral("打印病人预交金操作失败,请稍侯再试!"));
    PrintIssueRecordDocuments(e, recordBookFee_->isChecked());
    // After the commit: a refusal leaves the card marked for the re-submission window.
    if (!outsideKind()) SubmitCitizenRecord(cardNo, 0);
}

// Lets CreateRegisteredWindow build this window by its class name. The request is ignored, so
// neither a mode nor an owner from it reaches the window.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BuyCardInfo_SMK, [](const TWindowRequest&) { return new TfrmMZSF_BuyCardInfo_SMK; });
