/*
 * Runs the outpatient card registration window: the clerk types a patient or reads one from an
 * identity or insurance card, and a confirmed entry is saved together with its visit card. Edits
 * reach changed(), which refreshes the similar patients, the age and the confirm button, while
 * eventFilter() handles swipes, refused characters and the Enter order. BtnConfirmClick() copies
 * the widgets into a CardIssueEntry, lets CheckIdCardIssueEntry() judge and complete it, and
 * passes it to SaveCardIssue(). SetMode() has to run before a confirm, because it loads the fee
 * classes the check compares with. The flags changing_ and saving_ keep the change rule and the
 * save from running inside themselves.
 */
#include "cards/cardissuegz.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardissuefields.h"
#include "cards/cardissueform.h"
#include "cards/cardissuewindow.h"
#include "cards/cardreading.h"
#include "cards/idcardreader.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/idcard.h"
#include "foundation/text/inifile.h"
#include "foundation/ui/basewindows.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "insurance/exchange.h"
#include "insurance/lookups.h"
#include "platform/voicecaller/voicecaller.h"
#include "shell/menurights.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString gzTrim(const QString& s) { return s.trimmed(); }

// Runs on the shared qryGeneral and closes whatever result it held, so a caller must have finished
// reading that query before it asks for a list. An empty result gives an empty list.
QStringList columnOf(const QString& sql) {
    QStringList out;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.Field(0).AsString().trimmed();
    q.Close();
    return out;
}

// The Enter order: the field, its focus-jump key (empty: none) and its own next field.
struct GzEnter {
    const char* field;
    // Looked up in the focus settings exactly as written, so the blanks inside a caption belong to
    // the key.
    const char* key;
    const char* next;
};
// The first row whose field matches is used. The chain runs from edBRXM00 to edBRLXDH and back to
// edBRXM00. No row leads to edBRCSRQ, so Enter goes from the age straight to edBRBLH0, and the
// birth date is entered only by Tab or mouse. CheckBox_YX has no row and falls back to the Tab
// order.
const GzEnter kGzEnter[] = {
    {"edBRXM00", "姓    名", "edBRXB00"},   {"edBRXB00", "性    别", "edBRLL00_2"}, {"edBRLL00_2", "", "edBRBLH0"},
    {"edBRCSRQ", "出生日期", "edBRBLH0"},   {"edBRBLH0", "病 历 号", "edBRFBMC"},   {"edBRFBMC", "费    别", "edYBZXMC"},
    {"edYBZXMC", "类    别", "edGFZH00"},   {"edGFZH00", "证    号", "edBRJTDZ"},   {"edBRJTDZ", "家庭地址", "edBRDH00"},
    {"edBRDH00", "家庭电话", "edBRMZ00"},   {"edBRMZ00", "民    族", "edBRGJ00"},   {"edBRGJ00", "国    籍", "edBRDYFW"},
    {"edBRDYFW", "地    域", "edBRZJBH"},   {"edBRZJBH", "证件号", "edBRZJLX"},     {"edBRZJLX", "身份证类别", "edBRHYZK"},
    {"edBRHYZK", "婚    姻", "edBRXX00"},   {"edBRXX00", "血    型", "edBRLXXM"},   {"edBRLXXM", "联系人", "edTYDWMC"},
    {"edTYDWMC", "工作单位", "edBRLXDH"},   {"edBRLXDH", "联系电话", "edBRXM00"},   {"CheckBox_YD", "", "CheckBox_YX"},
};

}  // namespace

// Applies the rules in a fixed order and returns the first one broken, with the object name of the
// field to focus. The entry is changed on the way: blanks get defaults, and those made before a
// failing rule stay in e even though the check fails. The caller must therefore save this same e
// and not a fresh copy of the widgets.
CardIssueProblem CheckIdCardIssueEntry(CardIssueEntry& e, const IdCardIssueCheckContext& ctx) {
    CardIssueProblem p;
    // Fills p by reference and returns a copy of it, so a broken rule can end the function in a
    // single return.
    auto fail = [&p](const QString& message, const char* focus) {
        p.message = message;
        p.focus = QString::fromLatin1(focus);
        return p;
    };
    if (gzTrim(e.idType).isEmpty()) e.idType = QStringLiteral("身份证");
    if (gzTrim(e.receiptNo).isEmpty()) e.receiptNo = QStringLiteral("0");
    // An exact match against the list SetMode() loaded; with an empty list no fee class gets
    // through.
    if (!ctx.feeClasses.contains(e.feeClass)) return fail(QStringLiteral("请所输入的费别不是有效的费别,请重新输入!"), "edBRFBMC");
    // A certificate number of 0 means none, so it is cleared before the certificate check sees it.
    if (gzTrim(e.certNo) == QStringLiteral("0")) e.certNo.clear();
    // The check is optional: a context without a callback skips the rule. With one, only a result
    // of 1 passes.
    if (ctx.certCheck && ctx.certCheck(e.feeClass, e.certNo) != 1)
        return fail(QStringLiteral("公费证号不合法,请重新输入公费证号！"), "edGFZH00");
    for (QString* f : {&e.alarmLimit, &e.stopLimit, &e.allowedArrears})
        if (gzTrim(*f).isEmpty()) *f = QStringLiteral("0");
    // This compares the whole name, unlike the public medical rule below, which looks for a part
    // of it. It applies only while the insurance interface is switched on in the context.
    if (e.feeClass == QStringLiteral("医保") && gzTrim(e.insuranceCardNo).isEmpty() && ctx.insuranceInterface)
        return fail(QStringLiteral("病人费别输入非法,您所输入的是医保类别,但没有医保卡号相对应!"), "edBRFBMC");
    if (gzTrim(e.amountText).isEmpty()) e.amountText = QStringLiteral("0");
    // A match on part of the name, so a fee class that carries extra text around 省公医 or 市公医 needs
    // a work unit as well.
    if ((e.feeClass.contains(QStringLiteral("省公医")) || e.feeClass.contains(QStringLiteral("市公医"))) &&
        gzTrim(e.unitName).isEmpty())
        return fail(QStringLiteral("省、市公费病人工作单位不能为空!"), "edTYDWMC");
    // An age that is no whole number counts as none: it cannot pass for an adult's.
    bool number = false;
    // An empty text, "abc" or "12.5" leaves number false and is refused, while " 7 " is trimmed
    // and read as 7.
    const int age = gzTrim(e.ageYears).toInt(&number);
    if (!number) return fail(QStringLiteral("年龄不能为空值，请重新输入"), "edBRLL00_2");
    if (age <= 14 && gzTrim(e.contactName).isEmpty()) return fail(QStringLiteral("年龄小于14岁，联系人不能为空!"), "edBRLXXM");
    if (age >= 150) return fail(QStringLiteral("系统设置年龄不能大于等于150岁，请重新输入病人年龄!"), "edBRLL00_2");
    return p;
}

// Only builds the statement and its bind list; RefreshSimilarPatients() runs it. Values travel as
// binds and just the fixed column names are put into the text. Name 张三, sex 男, region 本市 and the
// rest blank give "BRXM00 = :xm and BRXB00 = :brxb00 and coalesce(BRDYFW, '') = :dyfw" with three
// binds.
SimilarPatientQuery BuildSimilarPatientQuery(const QString& name, const QString& sex, const QString& homePhone,
                                             const QString& contactPhone, const QString& feeClass,
                                             const QString& nation, const QString& region) {
    SimilarPatientQuery q;
    // The nine columns stand in the order of the headers of similar_, which is filled by position.
    // A column added or moved here has to be changed there too.
    q.sql = QStringLiteral("select ICKH00, BRXM00, BRXB00, BRCSRQ, BRDH00, BRLXDH, FBMC00, BRGFZH, BRJTDZ"
                           " from VW_BM_BRXXB0 where BRXM00 = :xm");
    q.binds << qMakePair(QStringLiteral("xm"), name);
    const QPair<const char*, QString> optional[] = {{"BRXB00", sex},         {"BRDH00", homePhone}, {"BRLXDH", contactPhone},
                                                    {"FBMC00", feeClass},    {"BRMZ00", nation}};
    for (const auto& f : optional) {
        // A blank criterion is left out instead of compared, so an entry that is only half filled
        // still finds patients.
        if (gzTrim(f.second).isEmpty()) continue;
        // The bind name is the column name in lower case, BRDH00 becoming :brdh00, which keeps the
        // statement and the bind list in step.
        const QString bind = QString::fromLatin1(f.first).toLower();
        q.sql += QStringLiteral(" and %1 = :%2").arg(QString::fromLatin1(f.first), bind);
        q.binds << qMakePair(bind, gzTrim(f.second));
    }
    // The region is compared even when blank. A null column never equals an empty text in SQL, so
    // coalesce lets a blank region find the rows that have none stored.
    q.sql += QStringLiteral(" and coalesce(BRDYFW, '') = :dyfw");
    q.binds << qMakePair(QStringLiteral("dyfw"), gzTrim(region));
    return q;
}

// Creates the widgets with their start values first and connects the signals last, so that
// building the window does not set off the change rule and its database search. Entry widgets are
// registered in fields_ by object name, and the lookups, the Enter order and the focus after a
// refused check depend on those names.
TfrmMZSF_BuyCardInfo_GZ::TfrmMZSF_BuyCardInfo_GZ(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_BuyCardInfo_GZ"));
    setWindowTitle(QStringLiteral("门诊病人建卡登记"));
    setAttribute(Qt::WA_DeleteOnClose);
    setToolTip(QStringLiteral("注: * 项是必须输入项目"));
    auto* root = new QVBoxLayout(this);

    auto* modes = new QHBoxLayout;
    ordinary_ = AddKindRadio(modes, this, QStringLiteral("非医保初诊病人(&C)"), "ckFYBCZ");
    ordinary_->setChecked(true);
    insured_ = AddKindRadio(modes, this, QStringLiteral("医保初诊病人(&G)"), "ckYBCZBR");
    modes->addStretch();
    root->addLayout(modes);

    auto* group = new QGroupBox(QStringLiteral("病人基本信息"), this);
    IssueFormGrid g(group, fields_, 3, IssueComboKind::Plain);
    auto* card = g.edit("edICKH00", QStringLiteral("就诊卡*"));
    // Stays disabled until newCardChanged(), called from SetMode(), opens it for a new card.
    card->setEnabled(false);
    readCard_ = new QPushButton(QStringLiteral("读卡(&R)"), group);
    readCard_->setObjectName(QStringLiteral("btnReadCard"));
    // Focus by click only keeps the reader buttons out of the Tab order between the entry fields.
    readCard_->setFocusPolicy(Qt::ClickFocus);
    auto* idButton = new QPushButton(QStringLiteral("读身份证(&S)"), group);
    idButton->setObjectName(QStringLiteral("Button1"));
    idButton->setFocusPolicy(Qt::ClickFocus);
    auto* readers = new QHBoxLayout;
    readers->addWidget(readCard_);
    readers->addWidget(idButton);
    readers->addStretch();
    g.grid()->addLayout(readers, g.row(), g.column(), 1, 2);
    g.skip(2);
    g.edit("edBRXM00", QStringLiteral("姓名*"));
    g.combo("edBRXB00", QStringLiteral("性别*"), {QStringLiteral("男"), QStringLiteral("女")}, QStringLiteral("男"), false);
    g.edit("edBRLL00_2", QStringLiteral("年龄*"))->setMaxLength(2);
    birth_ = g.birthDate();
    g.edit("edBRBLH0", QStringLiteral("病历号*"));
    feeClass_ = new TInputEditBDE(group);
    feeClass_->setObjectName(QStringLiteral("edBRFBMC"));
    {
        TQueryOption& o = feeClass_->QueryOption();
        o.TableName = QStringLiteral("vw_bm_brfbb0");
        o.AddField(QStringLiteral("FBMC00"), QStringLiteral("费别名称"), 100);
        o.AddField(QStringLiteral("FBBH00"), QStringLiteral("费别编号"), 60);
        o.AddField(QStringLiteral("PY0000"), QStringLiteral("拼音"), 60);
        o.AddField(QStringLiteral("WB0000"), QStringLiteral("五笔"), 60);
        o.InputFieldBM = QStringLiteral("FBBH00");
        o.InputFieldMC = QStringLiteral("FBMC00");
        o.InputFieldPYM = QStringLiteral("PY0000");
        o.InputFieldWBM = QStringLiteral("WB0000");
        feeClass_->setOrderField(QStringLiteral("FBBH00"));
    }
    fields_.insert(feeClass_);
    g.place(QStringLiteral("费别*"), feeClass_);
    // SetMode() decides whether this opens. Its enabled state also tells feeClassChanged() whether
    // the category text may be replaced.
    g.combo("edYBZXMC", QStringLiteral("类别*"), {}, QString(), true)->setEnabled(false);
    g.edit("edGFZH00", QStringLiteral("证号"));
    g.edit("edBRJTDZ", QStringLiteral("家庭地址"))->setToolTip(QStringLiteral("按下空格键，显示辅组输入界面"));
    g.edit("edBRDH00", QStringLiteral("家庭电话"));
    g.combo("edBRMZ00", QStringLiteral("民族"), NationNames(), QStringLiteral("汉族"), false);
    g.edit("edBRGJ00", QStringLiteral("国籍"), QStringLiteral("中国"));
    g.combo("edBRDYFW", QStringLiteral("地域"), {QStringLiteral("本市"), QStringLiteral("外地")}, QStringLiteral("本市"), true);
    FitIdNumberWidth(g.edit("edBRZJBH", QStringLiteral("证件号")));
    g.combo("edBRZJLX", QStringLiteral("类别"), {QStringLiteral("身份证"), QStringLiteral("军官证"), QStringLiteral("学生证")},
            QStringLiteral("身份证"), true);
    g.combo("edBRHYZK", QStringLiteral("婚姻"), {QStringLiteral("已婚"), QStringLiteral("未婚")}, QString(), true);
    g.combo("edBRXX00", QStringLiteral("血型"), {QStringLiteral("A型"), QStringLiteral("B型"), QStringLiteral("O型"), QStringLiteral("AB型")},
            QString(), true);
    g.edit("edBRLXXM", QStringLiteral("联系人"));
    g.edit("edTYDWMC", QStringLiteral("工作单位"))->setMaxLength(100);
    g.edit("edBRLXDH", QStringLiteral("联系电话"));
    preferential_ = new QCheckBox(QStringLiteral("优待"), group);
    preferential_->setObjectName(QStringLiteral("CheckBox_YD"));
    priority_ = new QCheckBox(QStringLiteral("优先"), group);
    priority_->setObjectName(QStringLiteral("CheckBox_YX"));
    // Registering the two boxes lets the Enter order find them by name like the other fields.
    fields_.insert(preferential_);
    fields_.insert(priority_);
    g.grid()->addWidget(preferential_, g.row() + 1, 0);
    g.grid()->addWidget(priority_, g.row() + 1, 1);
    root->addWidget(group);

    // Kept and sent to the save, never shown; the account group among them.
    const QPair<const char*, QString> hidden[] = {
        {"edMRN000", QString()}, {"edBRJKQK", QString()}, {"edBRLXGX", QString()}, {"edBRYB00", QString()},
        {"edTYDWID", QString()}, {"edBRLX00", QStringLiteral("初诊")}, {"edYBICKH", QString()}, {"edYBH000", QString()},
        {"edBRZTQK", QString()}, {"edBRZY00", QString()}, {"edYBZHYE", QString()}, {"edBRLXDZ", QString()},
        {"edKL0000", QString()}, {"edJFLBMC", QString()}, {"edBJJE00", QStringLiteral("0")}, {"edTYJE00", QStringLiteral("0")},
        {"edYXQFJE", QStringLiteral("0")}, {"edYJJE00", QStringLiteral("0")}, {"edZPH000", QString()}, {"edZPYH00", QString()},
        {"edZZDW00", QString()}, {"edYJJPJH", QStringLiteral("0")}};
    // Hidden edits are reached by name just like shown ones, so code can set them, and the change
    // rule can watch them, without a special case.
    for (const auto& h : hidden) fields_.addHidden(this, h.first, h.second);
    edit("edKL0000")->setEchoMode(QLineEdit::Password);
    // The account group is never shown; its radio must not take the check from the mode radios.
    auto* account = new QWidget(this);
    account->hide();
    cash_ = new QRadioButton(QStringLiteral("现金(&X)"), account);
    cash_->setObjectName(QStringLiteral("rbCash00"));
    // entry() derives the pay kind from this radio, so the check matters although the clerk does
    // not see it.
    cash_->setChecked(true);
    cash_->hide();

    auto* boxes = new QHBoxLayout;
    useInsuranceCard_ = new QCheckBox(QStringLiteral("使用医保卡(&Y)"), this);
    useInsuranceCard_->setObjectName(QStringLiteral("rbSYYBK"));
    buyCard_ = new QCheckBox(QStringLiteral("分配新卡(&B)"), this);
    buyCard_->setObjectName(QStringLiteral("ckBuyCard"));
    // The clerk cannot toggle this box. SetMode() and modeClicked() set its check and whether it
    // is hidden, and BtnConfirmClick() reads both to decide if a new card is being issued.
    buyCard_->setEnabled(false);
    buyCard_->setChecked(true);
    recordBookFee_ = new QCheckBox(QStringLiteral("病历本费(&S)"), this);
    recordBookFee_->setObjectName(QStringLiteral("ckGetBLF000"));
    for (QWidget* w : {static_cast<QWidget*>(useInsuranceCard_), static_cast<QWidget*>(buyCard_),
                       static_cast<QWidget*>(recordBookFee_)})
        boxes->addWidget(w);
    confirm_ = AddConfirmCancel(boxes, this);
    root->addLayout(boxes);

    similar_ = new QTableWidget(0, 9, this);
    similar_->setObjectName(QStringLiteral("grdSimilar"));
    similar_->setHorizontalHeaderLabels({QStringLiteral("卡  号"), QStringLiteral("病人姓名"), QStringLiteral("性 别"),
                                         QStringLiteral("出生日期"), QStringLiteral("家庭电话"), QStringLiteral("联系电话"),
                                         QStringLiteral("费别"), QStringLiteral("证件号码"), QStringLiteral("地    址")});
    similar_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    similar_->setFocusPolicy(Qt::NoFocus);
    similar_->verticalHeader()->hide();
    root->addWidget(similar_, 1);

    // The clicked signal comes from the clerk alone. Putting a radio back with setChecked() does
    // not emit it, so a failed insurance read does not start a mode change of its own.
    connect(ordinary_, &QRadioButton::clicked, this, [this] { modeClicked(false); });
    connect(insured_, &QRadioButton::clicked, this, [this] { modeClicked(true); });
    // Unlike clicked, toggled also follows setChecked(), which is how changes made by SetMode()
    // reach the card fields.
    connect(buyCard_, &QCheckBox::toggled, this, &TfrmMZSF_BuyCardInfo_GZ::newCardChanged);
    connect(readCard_, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo_GZ::ReadCardClick);
    connect(idButton, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo_GZ::Button1Click);
    connect(confirm_, &QPushButton::clicked, this, &TfrmMZSF_BuyCardInfo_GZ::BtnConfirmClick);
    connect(card, &QLineEdit::textChanged, this, [](const QString& t) { CardInput::NoteChange(t, AppClock::now()); });
    connect(feeClass_, &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo_GZ::feeClassChanged);
    // The textEdited signal reports typing only. An age written by changed() therefore does not
    // come back as an edit and move the birth date.
    connect(edit("edBRLL00_2"), &QLineEdit::textEdited, this, &TfrmMZSF_BuyCardInfo_GZ::ageChanged);
    // The change rule.
    for (const char* n : {"edBRXM00", "edBRZJBH", "edBRBLH0", "edBRGJ00", "edBRJKQK", "edBRLXDH", "edBRLXXM", "edBRLXGX",
                          "edBRYB00", "edBRZTQK", "edBRZY00", "edBRLXDZ", "edBRJTDZ", "edKL0000", "edTYDWMC", "edMRN000",
                          "edJFLBMC", "edBJJE00", "edTYJE00", "edYXQFJE", "edYJJE00", "edZPH000", "edZPYH00", "edZZDW00",
                          "edYJJPJH"})
        connect(edit(n), &QLineEdit::textChanged, this, &TfrmMZSF_BuyCardInfo_GZ::changed);
    for (const char* n : {"edBRXB00", "edBRZJLX", "edBRHYZK", "edBRMZ00", "edBRDYFW"})
        connect(combo(n), &QComboBox::currentTextChanged, this, &TfrmMZSF_BuyCardInfo_GZ::changed);
    // The birth date follows the same rule, which turns it into an age. Moving it from inside the
    // rule is stopped by changing_.
    connect(birth_, &QDateEdit::dateChanged, this, &TfrmMZSF_BuyCardInfo_GZ::changed);
    WatchIssueFields(fields_, this);
}

// Show events come again whenever the window is hidden and shown. The opened_ flag keeps open() to
// the first one; another run would reset the region, the amounts and the receipt number during an
// entry.
void TfrmMZSF_BuyCardInfo_GZ::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!opened_) {
        opened_ = true;
        open();
    }
}

void TfrmMZSF_BuyCardInfo_GZ::open() {
    feeClass_->TakeOperatorDefaults(30);
    // Without the insurance interface the second mode is renamed and disabled, which leaves
    // modeClicked(true), and with it the card exchange, out of the clerk's reach.
    if (LoadedParameters.XT_YBFSJK == QStringLiteral("Y")) {
        ordinary_->setText(QStringLiteral("非医保初诊病人(&C)"));
        insured_->setText(QStringLiteral("医保初诊病人(&G)"));
        insured_->setEnabled(true);
    } else {
        ordinary_->setText(QStringLiteral("新病人建卡(&C)"));
        insured_->setText(QStringLiteral("特殊病人建卡(&G)"));
        insured_->setEnabled(false);
    }
    SetupCardEdit(readCard_, edit("edICKH00"));
    const QStringList occupations = columnOf(QStringLiteral("select MC0000 from XT_ZY0000 order by DM0000"));
    // The edit has no list of its own, so the choices are kept on it as a dynamic property.
    edit("edBRZY00")->setProperty("items", occupations);
    const QStringList regions = columnOf(QStringLiteral("select MC0000 from XT_SF0000 order by DM0000"));
    if (!regions.isEmpty()) {
        // Clearing and refilling the combo would emit text changes, each starting a patient search
        // with a passing region. The blocker covers the whole branch, the final choice included.
        // An empty table keeps the two built-in regions.
        const QSignalBlocker block(combo("edBRDYFW"));
        combo("edBRDYFW")->clear();
        combo("edBRDYFW")->addItems(regions);
        combo("edBRDYFW")->setCurrentText(QStringLiteral("本市"));
    }
    // Names from the table are added to the built-in list only when missing, so no nation appears
    // twice.
    for (const QString& n : columnOf(QStringLiteral("select MC0000 from XT_MZ0000 order by DM0000")))
        if (combo("edBRMZ00")->findText(n) < 0) combo("edBRMZ00")->addItem(n);
    // With this setting the receipt number comes from CurrentPrepayReceiptNo() and cannot be
    // edited; otherwise it is "0". Either way the field needs a text, because updateConfirm()
    // keeps the button off while it is blank.
    if (LoadedParameters.SF_PJHSC0 == QStringLiteral("1")) {
        edit("edYJJPJH")->setReadOnly(true);
        edit("edYJJPJH")->setText(CurrentPrepayReceiptNo());
    } else {
        edit("edYJJPJH")->setText(QStringLiteral("0"));
    }
    edit("edBJJE00")->setText(LoadedParameters.SF_ZHBJJE.toString());
    edit("edTYJE00")->setText(LoadedParameters.SF_ZHTYJE.toString());
    edit("edICKH00")->setFocus();
}

// The text 医保购卡 selects the insurance branch, and whatever else is passed counts as an ordinary
// patient. The insurance branch only copies InsuranceExchangeState, so the exchange must have
// filled it beforehand. After the branches the lists both modes need are loaded again and the card
// fields and confirm button are brought up to date.
void TfrmMZSF_BuyCardInfo_GZ::SetMode(const QString& mode) {
    ModeText = mode;
    InsuredFlag = QStringLiteral("N");
    QComboBox* category = combo("edYBZXMC");
    if (mode == QStringLiteral("医保购卡")) {
        const TInsuranceExchangeState& s = InsuranceExchangeState;
        // Has to come before the fee class is set further down. That sets off feeClassChanged(),
        // which sees the disabled combo and refills its list without putting the first name in
        // place of the category from the card.
        category->setEnabled(false);
        edit("edYBICKH")->setText(s.value(QStringLiteral("cardno")));
        edit("edYBH000")->setText(s.value(QStringLiteral("id0000")));
        category->setCurrentText(s.value(QStringLiteral("fzxmc0")));
        edit("edBRXM00")->setText(s.value(QStringLiteral("xming0")));
        edit("edBRXM00")->setReadOnly(true);
        const QString xb = s.value(QStringLiteral("xbie00"));
        // Two codings of the sex: for railway patients "2" is female and the rest male, otherwise
        // the configured SF_YBBRXB code is male and the rest female.
        const QString sex = RailwayPatientFlag ? (xb == QStringLiteral("2") ? QStringLiteral("女") : QStringLiteral("男"))
                                               : (xb == LoadedParameters.SF_YBBRXB ? QStringLiteral("男") : QStringLiteral("女"));
        combo("edBRXB00")->setCurrentText(sex);
        combo("edBRXB00")->setEnabled(sex.isEmpty());
        // An age that is no number counts as 0, like an empty one.
        const int age = s.value(QStringLiteral("brnl00")).toInt();
        const QDate today = AppClock::now().date();
        QDate birth(today.year() - age, today.month(), today.day());
        // The same day may not exist in the birth year: on 2024-02-29 an age of 1 gives
        // 2023-02-29, which is invalid and becomes 2023-02-28.
        if (!birth.isValid()) birth = QDate(today.year() - age, today.month(), 28);
        birth_->setDate(birth);
        edit("edTYDWMC")->setText(s.value(QStringLiteral("dwmc00")));
        // Data taken from the insurance card is locked against editing. clearPatientFields() lifts
        // these locks when the clerk changes to an ordinary patient.
        edit("edTYDWMC")->setReadOnly(true);
        edit("edBRZTQK")->setText(s.value(QStringLiteral("gzztmc")));
        combo("edBRDYFW")->setCurrentText(s.value(QStringLiteral("dqmc00")));
        combo("edBRDYFW")->setEnabled(false);
        feeClass_->setText(QStringLiteral("医保"));
        edit("edYBZHYE")->setText(s.value(QStringLiteral("grzhye")));
        InsuredFlag = QStringLiteral("Y");
        useInsuranceCard_->setChecked(LoadedParameters.SF_SFSYJZK == QStringLiteral("Y"));
        useInsuranceCard_->setEnabled(true);
        useInsuranceCard_->setText(QStringLiteral("使用医保卡(&Y)"));
        // Hiding is what switches the new card off here: the box may still be checked, but
        // BtnConfirmClick() ignores it while hidden.
        buyCard_->hide();
    } else {
        category->setEnabled(true);
        useInsuranceCard_->setEnabled(false);
        useInsuranceCard_->setText(QStringLiteral("使用院外卡(&Y)"));
        if (LoadedParameters.SF_SFSYJZK == QStringLiteral("Y")) {
            buyCard_->setChecked(true);
            buyCard_->show();
        }
        feeClass_->clear();
    }
    // Kept for the confirm, where it decides which fee classes are accepted.
    validFeeClasses_ = columnOf(QStringLiteral("select FBMC00 from vw_bm_brfbb0 order by FBBH00"));
    const QStringList statuses = columnOf(QStringLiteral("select ZTMC00 from BM_BRZTB0"));
    edit("edBRZTQK")->setProperty("items", statuses);
    const QStringList categories = columnOf(QStringLiteral("select JFLBMC from VW_SF_BRJFLB where JFLBID <> 0 order by JFLBID"));
    // The account fields make sense only with an account category, so an empty category table
    // disables them together.
    for (const char* n : {"edJFLBMC", "edBJJE00", "edTYJE00", "edYXQFJE", "edYJJE00", "edZPH000", "edZPYH00", "edZZDW00"})
        edit(n)->setEnabled(!categories.isEmpty());
    if (!categories.isEmpty()) edit("edJFLBMC")->setText(categories.first());
    const bool book = LoadedParameters.SF_SYDJSBBGBF == QStringLiteral("Y");
    recordBookFee_->setChecked(book);
    recordBookFee_->setVisible(book);
    // Called directly because toggled is emitted only on a real change. The box is checked from
    // the start, so checking it again would leave the card fields disabled.
    newCardChanged();
    updateConfirm();
}

// Goes back to the start values of a first visit and lifts the locks the insurance mode put on
// name, work unit, sex and region. The card number is kept, so a card already read survives the
// change of mode. The age is not cleared here either; changed() derives it from the birth date.
void TfrmMZSF_BuyCardInfo_GZ::clearPatientFields() {
    const QSignalBlocker block(this);
    for (const char* n : {"edBRXM00", "edBRBLH0", "edBRZJBH", "edBRZY00", "edBRJKQK", "edBRZTQK", "edBRJTDZ", "edBRDH00",
                          "edBRYB00", "edBRLXXM", "edBRLXDH", "edBRLXGX", "edBRLXDZ", "edTYDWMC", "edYBICKH", "edYBH000"})
        edit(n)->clear();
    edit("edBRXM00")->setReadOnly(false);
    edit("edTYDWMC")->setReadOnly(false);
    for (const char* n : {"edBRHYZK", "edBRXX00"}) combo(n)->setCurrentIndex(-1);
    combo("edYBZXMC")->setCurrentText(QString());
    combo("edBRXB00")->setCurrentText(QStringLiteral("男"));
    combo("edBRXB00")->setEnabled(true);
    birth_->setDate(QDate(2000, 1, 1));
    combo("edBRMZ00")->setCurrentText(QStringLiteral("汉"));
    combo("edBRZJLX")->setCurrentText(QStringLiteral("身份证"));
    edit("edBRGJ00")->setText(QStringLiteral("中国"));
    feeClass_->setText(QStringLiteral("自费"));
    combo("edBRDYFW")->setCurrentText(QStringLiteral("本市"));
    combo("edBRDYFW")->setEnabled(true);
    edit("edBRLX00")->setText(QStringLiteral("初诊"));
}

// The ordinary mode clears the fields and is set at once. The insurance mode goes through a
// question, a request and a wait, and only an accepted exchange reaches SetMode(), since the state
// it copies from is not filled earlier.
void TfrmMZSF_BuyCardInfo_GZ::modeClicked(bool insured) {
    if (!insured) {
        clearPatientFields();
        buyCard_->setChecked(true);
        buyCard_->show();
        SetMode(QStringLiteral("门诊病人购卡"));
        return;
    }
    // The clerk's click has already checked the insurance radio, so each way out without card data
    // has to put the check back.
    auto back = [this] {
        ordinary_->setChecked(true);
        ordinary_->setFocus();
    };
    if (!AskYesNo(QStringLiteral("确认已将医保病人的医保卡放入医保读卡器中,确认吗?"), QStringLiteral("读卡确认"))) return back();
    // The exchange state outlives a single read. Setting the balance to 0 first keeps the balance
    // of an earlier card from being shown for this one.
    InsuranceExchangeState.setValue(QStringLiteral("grzhye"), QStringLiteral("0"));
    if (!WriteInsuranceRequest(QStringLiteral("门诊挂号_刷卡"), QString())) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("医保接口文件生成失败,医保操作失败!"), IconWarning);
        return back();
    }
    // A wait that does not succeed also empties the patient fields, while the two exits above
    // leave them as they were.
    if (RunInsuranceExchangeWait(QStringLiteral("Timer_GouKa")) != QDialog::Accepted) {
        clearPatientFields();
        return back();
    }
    SetMode(QStringLiteral("医保购卡"));
}

// Card number and password follow the new card box together. The grey background is set by hand,
// and an empty style sheet brings the normal look back.
void TfrmMZSF_BuyCardInfo_GZ::newCardChanged() {
    const bool on = buyCard_->isChecked();
    for (const char* n : {"edICKH00", "edKL0000"}) {
        edit(n)->setEnabled(on);
        edit(n)->setStyleSheet(on ? QString() : QStringLiteral("background: #d4d0c8"));
    }
}

// The common reaction to an edit. The steps move widgets that are themselves watched: a lower
// maximum can shift the birth date, which would call this method again. The changing_ flag ends
// such a nested call at once, and other methods raise it to keep the rule quiet.
void TfrmMZSF_BuyCardInfo_GZ::changed() {
    if (changing_) return;
    changing_ = true;
    RefreshSimilarPatients();
    // Set again on each change, so a window left open past midnight follows the new day. The
    // latest date allowed is tomorrow.
    birth_->setMaximumDate(AppClock::now().date().addDays(1));
    // The age is left alone while the clerk is typing in it. Otherwise it is the difference of the
    // calendar years: a birth in 2000 shows 24 throughout 2024.
    if (!edit("edBRLL00_2")->hasFocus()) {
        const QSignalBlocker block(edit("edBRLL00_2"));
        edit("edBRLL00_2")->setText(QString::number(AppClock::now().date().year() - birth_->date().year()));
    }
    updateConfirm();
    changing_ = false;
}

// Covers just the five fields without which a confirm is pointless. Age, card number and the rules
// that depend on the fee class are judged later, in BtnConfirmClick(), where a message can explain
// them.
void TfrmMZSF_BuyCardInfo_GZ::updateConfirm() {
    confirm_->setEnabled(!gzTrim(edit("edBRXM00")->text()).isEmpty() && !combo("edBRXB00")->currentText().isEmpty() &&
                         !gzTrim(edit("edBRBLH0")->text()).isEmpty() && !gzTrim(feeClass_->text()).isEmpty() &&
                         !gzTrim(edit("edYJJPJH")->text()).isEmpty());
}

// Turns a typed age into a birth date on today's day and month: 30 entered on 2024-05-10 gives
// 1994-05-10. An empty text leaves the date as it is, so deleting the age to retype it does no
// harm. Text that is no number is selected for overtyping.
void TfrmMZSF_BuyCardInfo_GZ::ageChanged() {
    QLineEdit* age = edit("edBRLL00_2");
    if (age->text().isEmpty()) return;
    bool number = false;
    const int years = age->text().toInt(&number);
    if (!number) {
        age->selectAll();
        age->setFocus();
        return;
    }
    const QDate today = AppClock::now().date();
    QDate birth(today.year() - years, today.month(), today.day());
    if (!birth.isValid()) birth = QDate(today.year() - years, today.month(), 28);
    // Holds the rule back while the date moves and then runs it once by hand. That gives one run
    // whether or not the date really changed.
    changing_ = true;
    birth_->setDate(birth);
    changing_ = false;
    changed();
}

// Searches with its own query object, so the shared qryGeneral is left undisturbed by a refresh
// that can follow almost any edit.
void TfrmMZSF_BuyCardInfo_GZ::RefreshSimilarPatients() {
    const SimilarPatientQuery sq =
        BuildSimilarPatientQuery(edit("edBRXM00")->text(), combo("edBRXB00")->currentText(), edit("edBRDH00")->text(),
                                 edit("edBRLXDH")->text(), feeClass_->text(), combo("edBRMZ00")->currentText(),
                                 combo("edBRDYFW")->currentText());
    similar_->setRowCount(0);
    // The old rows are already gone at this point, so clearing the name empties the list without a
    // search.
    if (edit("edBRXM00")->text().isEmpty()) return;
    DbQuery q(&dm().DBHis);
    q.SetSql(sq.sql);
    for (const auto& b : sq.binds) q.Bind(b.first, b.second);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int row = similar_->rowCount();
        similar_->insertRow(row);
        // The table takes ownership of the items and deletes them with their rows.
        for (int c = 0; c < 9; ++c) similar_->setItem(row, c, new QTableWidgetItem(q.Field(c).AsString().trimmed()));
    }
    q.Close();
}

// A number that is not in IC_YHXX00 and one that is there with a ZT0000 other than '0' give the
// same answer, false.
bool TfrmMZSF_BuyCardInfo_GZ::cardIsBlankStocked(const QString& cardNo) {
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select 1 from IC_YHXX00 where ICKH00 = :k and ZT0000 = '0'"));
    q.Bind("k", cardNo);
    q.Open();
    const bool ok = !q.IsEmpty();
    q.Close();
    return ok;
}

// Judges the number in the box when Enter is pressed or the reader has delivered one. An empty box
// only gets the focus back, without a message, and a number that is not a blank stocked card is
// reported and cleared. Success moves on to the name, whose focus event may copy the card number
// into the record number.
bool TfrmMZSF_BuyCardInfo_GZ::cardEnter() {
    QLineEdit* card = edit("edICKH00");
    const QString no = gzTrim(card->text());
    if (no.isEmpty()) {
        card->setFocus();
        return false;
    }
    if (!cardIsBlankStocked(no)) {
        ShowCaptionedBox(QStringLiteral("非法卡"), QStringLiteral("非法卡,该卡未在数据库中登记过。请重新输入卡号!"), IconWarning);
        card->clear();
        card->setFocus();
        return false;
    }
    edit("edBRXM00")->setFocus();
    return true;
}

// A read without a number still empties the box, so the number of an earlier card does not stay
// behind, and then ends before cardEnter().
void TfrmMZSF_BuyCardInfo_GZ::ReadCardClick() {
    QString cardNo;
    ReadCardRecordChecked(QStringLiteral("1"), cardNo);
    // The read is judged as a typed number is on Enter: only a blank stocked card.
    edit("edICKH00")->setText(cardNo);
    if (!cardNo.isEmpty()) cardEnter();
}

// Lists the insurance categories that belong to the current fee class, matched by its full name.
// The parameter decides whether the shown text becomes the first of them or stays.
void TfrmMZSF_BuyCardInfo_GZ::fillInsuranceClasses(bool setText) {
    QComboBox* c = combo("edYBZXMC");
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select A.YBMC00 from ic_ybbrlb A join bm_brfbb0 B on A.fbbh00 = B.fbbh00 where B.FBMC00 = :fb"));
    q.Bind("fb", gzTrim(feeClass_->text()));
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.Field(0).AsString().trimmed();
    q.Close();
    // Without the blocker, listeners would see the empty text between clearing and refilling.
    const QSignalBlocker block(c);
    // The list alone is refilled when the text is not to be set: a category from the insurance
    // card stays.
    const QString kept = c->currentText();
    c->clear();
    c->addItems(names);
    // Three cases: without setText the old text returns, with it the first name is taken, and a
    // fee class without categories leaves the text empty.
    c->setCurrentText(!setText ? kept : names.isEmpty() ? QString() : names.first());
}

// Runs on each change of the text, so while a name is half typed the list is usually empty and
// fills once the name matches a stored one. A blank fee class leaves the category list alone. The
// change rule runs in both cases.
void TfrmMZSF_BuyCardInfo_GZ::feeClassChanged() {
    if (!gzTrim(feeClass_->text()).isEmpty()) fillInsuranceClasses(combo("edYBZXMC")->isEnabled());
    changed();
}

// Called on Enter and on loss of focus. For a fee class containing 职工, and with the setting on,
// the card number must begin with 888: 888123 passes, while 123888 or an empty number is refused.
// A refusal clears the fee class and returns false, which keeps Enter from moving on.
bool TfrmMZSF_BuyCardInfo_GZ::feeClassLeft() {
    const QString fb = feeClass_->text();
    if (fb.contains(QStringLiteral("职工")) && LoadedParameters.SF_ZGFBJLKKHXZ == QStringLiteral("Y") &&
        !gzTrim(edit("edICKH00")->text()).startsWith(QStringLiteral("888"))) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("该病人是职工病人,职工病人的诊疗卡卡号必须以888开头,该卡号不是以888开头!"), IconWarning);
        feeClass_->clear();
        // Qt may still be in the middle of moving the focus when this runs. The zero timer waits
        // until that is done, as a direct call could be overruled, and the timer is dropped if the
        // edit is destroyed first.
        QTimer::singleShot(0, feeClass_, [this] { feeClass_->setFocus(); });
        return false;
    }
    // Only an empty category is filled, so one the clerk chose or the insurance card brought is
    // not replaced.
    if (!gzTrim(fb).isEmpty() && combo("edYBZXMC")->currentText().isEmpty()) fillInsuranceClasses(true);
    return true;
}

// Draws the next sequence value in a short transaction of its own and puts a star before it, so
// 1234 becomes *1234. A sequence does not take values back, so an entry given up later leaves a
// gap in the numbers. Callers have to catch EDatabaseError.
QString TfrmMZSF_BuyCardInfo_GZ::NewRecordNumber() {
    QString n;
    dm().RunShortTransaction([&](DbQuery& q) {
        q.SetSql(QStringLiteral("select nextval('SQ_BM_BRXXB0_BRBLH0') N"));
        q.Open();
        n = QStringLiteral("*") + q.Field(0).AsString();
        q.Close();
    });
    return n;
}

// Looks up the jump in two steps: the field's key gives the caption of the target in GOTO_GZ, and
// that caption gives an object name in CAPTION-OBJECT_GZ. With 病 历 号 as target and edBRBLH0 set
// for it, the focus goes to that edit. True tells the caller not to use the next field from its
// own table.
bool TfrmMZSF_BuyCardInfo_GZ::JumpByFocusSettings(const QString& key) {
    if (key.isEmpty()) return false;
    IniFile ini(FindFileNoCase(ProgramFolder(), QStringLiteral("mzjksetfocus.INI")));
    const QString caption = ini.ReadString(QStringLiteral("GOTO_GZ"), key, QStringLiteral("N")).trimmed();
    const QString name = ini.ReadString(QStringLiteral("CAPTION-OBJECT_GZ"), caption, QStringLiteral("N")).trimmed();
    // N is both the default for a missing entry and the way to write no jump, so either step can
    // end the search here.
    if (name.toUpper() == QStringLiteral("N") || name.isEmpty()) return false;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().toUpper() == name.toUpper()) {
            w->setFocus();
            break;
        }
    return true;
}

// Does the work that belongs to leaving a field with Enter, then moves the focus. Configured jumps
// come before the built-in table, and a field the table does not know follows the Tab order.
void TfrmMZSF_BuyCardInfo_GZ::enterPressed(QWidget* field) {
    const QString name = field->objectName();
    if (name == QStringLiteral("edBRBLH0")) {
        const QString t = gzTrim(edit("edBRBLH0")->text());
        // A star asks for a generated record number, and a blank does the same if the setting
        // allows it. If drawing one fails, the error is shown and the focus still moves on;
        // BtnConfirmClick() tries again.
        if (t == QStringLiteral("*") || (t.isEmpty() && LoadedParameters.SF_BLHSFZDSC == QStringLiteral("Y"))) {
            try {
                edit("edBRBLH0")->setText(NewRecordNumber());
            } catch (const EDatabaseError& e) {
                ShowDbError(QStringLiteral("提示"), QStringLiteral("病历号生成失败"), e.message());
            }
        }
    }
    // The home phone edBRDH00 is not tied to the change rule, so this is where a new value reaches
    // the search.
    if (name == QStringLiteral("edBRXM00") || name == QStringLiteral("edBRFBMC") || name == QStringLiteral("edBRDH00") ||
        name == QStringLiteral("edBRMZ00") || name == QStringLiteral("edBRLXDH"))
        RefreshSimilarPatients();
    for (const GzEnter& r : kGzEnter) {
        if (name != QLatin1String(r.field)) continue;
        if (JumpByFocusSettings(QString::fromUtf8(r.key))) return;
        if (QWidget* next = fields_.value(QString::fromLatin1(r.next))) next->setFocus();
        return;
    }
    focusNextChild();
}

// Returning true swallows an event, so the widget does not see it. The card box is handled first
// and completely, and the rules for the other fields come after it. What is not swallowed goes on
// to the base class.
bool TfrmMZSF_BuyCardInfo_GZ::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit* card = edit("edICKH00");
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == card) {
            // Told of each key before the reader code runs, because BtnConfirmClick() later asks
            // Swipe whether the number came from a swipe.
            Swipe.KeyPressed(k->key(), card->text());
            // A copy the reader code can set to 0 to show that it has used the key. A read that
            // throws clears the box, so an unfinished number is not taken for a card.
            int key = k->key();
            try {
                ReadPatientCard(QStringLiteral("0"), QStringLiteral("1"), card, key);
            } catch (const std::exception&) {
                card->clear();
            }
            if (key == 0) return true;
            if (enter) {
                cardEnter();
                return true;
            }
            return false;
        }
        if ((watched == edit("edBRXM00") || watched == edit("edBRDH00")) && !k->text().isEmpty() &&
            QStringLiteral("/[\\]").contains(k->text().at(0)))
            return true;
        // Only typed characters are refused: Tab, the arrows and Delete still move and edit.
        const bool typed = TypesACharacter(k);
        // The nation can be picked from the list but not typed.
        if (watched == combo("edBRMZ00") && typed) return true;
        if (watched == edit("edBRLL00_2") && typed && !k->text().at(0).isDigit()) return true;
        // Space opens the address picker instead of being typed, and an accepted choice replaces
        // the whole address.
        if (watched == edit("edBRJTDZ") && k->key() == Qt::Key_Space) {
            TfrmMZSF_DZZDB0 picker(this);
            picker.SetSearchText(QString());
            if (RunModal(picker) == QDialog::Accepted) edit("edBRJTDZ")->setText(picker.FieldText(QStringLiteral("MC0000")));
            return true;
        }
        if (enter && watched->isWidgetType()) {
            if (QWidget* f = fields_.value(IssueFieldName(watched))) {
                // The fee class is judged before the focus moves. When it is refused the key is
                // swallowed, so the clerk stays with the field.
                if (f == feeClass_ && !feeClassLeft()) return true;
                enterPressed(f);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        // With this setting the card number also serves as record number. It is copied whenever
        // the name gets the focus and replaces what stood there.
        if (watched == edit("edBRXM00") && !gzTrim(card->text()).isEmpty() && LoadedParameters.SF_KHBLHXT == QStringLiteral("Y"))
            edit("edBRBLH0")->setText(gzTrim(card->text()));
        // A category list that is still empty is filled when the clerk enters it, under the same
        // rule for the text as after a change of the fee class.
        if (watched == combo("edYBZXMC") && combo("edYBZXMC")->count() == 0 && !gzTrim(feeClass_->text()).isEmpty())
            fillInsuranceClasses(combo("edYBZXMC")->isEnabled());
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == edit("edBRXM00")) SendVoiceShowRequest(VoiceAct::Clear, QStringLiteral(" "));
        // Done on leaving the field, since 15 digits may still be the beginning of an 18-digit
        // number while the clerk types.
        if (watched == edit("edBRZJBH") && !edit("edBRZJBH")->text().isEmpty())
            edit("edBRZJBH")->setText(ExpandIdNumber15To18(edit("edBRZJBH")->text()));
        if (watched == feeClass_) feeClassLeft();
    }
    return QWidget::eventFilter(watched, event);
}

// A failed read returns before a field is touched. After a successful one the focus goes to the
// fee class, which the identity card cannot supply.
void TfrmMZSF_BuyCardInfo_GZ::Button1Click() {
    IdentityCardFields f;
    if (!ReadIdentityCardFields(f)) return;
    edit("edBRXM00")->setText(f.name);
    combo("edBRXB00")->setCurrentText(f.sex);
    combo("edBRMZ00")->setCurrentText(f.nationName);
    edit("edBRLL00_2")->setText(QString::number(f.age));
    // Called by hand because setText() does not emit textEdited.
    ageChanged();
    // The exact date of the card replaces the one the age gave.
    if (f.birthDate.isValid()) birth_->setDate(f.birthDate);
    edit("edBRJTDZ")->setText(f.address);
    edit("edBRZJBH")->setText(f.idNumber);
    feeClass_->setFocus();
}

// Takes a snapshot of the widgets without judging it. ReadNamedEntryFields() reads what can be
// found by name, and the lines after it add what has no such field or needs converting.
// BtnConfirmClick() works on this copy.
CardIssueEntry TfrmMZSF_BuyCardInfo_GZ::entry() const {
    CardIssueEntry e;
    e.variant.settleFeesInCash = true;
    e.variant.errorTitle = QStringLiteral("操作失败");
    e.variant.errorText = QStringLiteral("门诊病人建卡登记操作出现错误！");
    ReadNamedEntryFields(*this, e);
    e.birthDate = birth_->date();
    e.accountCategory = QStringLiteral("现金结算");
    e.payKind = cash_->isChecked() ? QStringLiteral("现金") : QStringLiteral("转账");
    e.insuredFlag = InsuredFlag;
    e.recordBookFee = recordBookFee_->isChecked();
    e.preferential = preferential_->isChecked();
    e.priority = priority_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    e.staffNo = -1;
    return e;
}

// Each step either stops before the save or passes the entry on. The order matters: the record
// number and the insurance class have to be filled in before the clerk is asked to confirm, and
// the insurance card is read only once the checks have passed.
void TfrmMZSF_BuyCardInfo_GZ::BtnConfirmClick() {
    // A second click while the first save runs does nothing: one patient.
    if (saving_) return;
    // Puts the flag back on each way out, early returns and exceptions included; otherwise one
    // refused entry would block later clicks.
    const QScopedValueRollback<bool> reset(saving_, true);

    CardIssueEntry e = entry();
    auto stop = [this](const QString& message, const QString& caption, const char* focus) {
        ShowCaptionedBox(caption, message, IconWarning);
        if (QWidget* w = fields_.value(QString::fromLatin1(focus))) w->setFocus();
    };
    // isHidden() reads the box's own state and does not depend on whether its parents are on
    // screen. The insurance mode hides the box while it may still be checked, so both are tested.
    const bool newCard = buyCard_->isChecked() && !buyCard_->isHidden();
    // 1, 2
    if (newCard && (gzTrim(e.cardNo).isEmpty() || gzTrim(e.cardNo) == QStringLiteral("0")))
        return stop(QStringLiteral("请输入病人的就诊卡号！"), QStringLiteral("提示"), "edICKH00");
    // With this setting at N a typed number is not accepted for a new card. The box is emptied so
    // that the clerk has to use the reader.
    if (LoadedParameters.XT_SGLRKH == QStringLiteral("N") && Swipe.CardSwipedFlag() != QStringLiteral("Y") && newCard) {
        edit("edICKH00")->clear();
        return stop(QStringLiteral("您所输入的卡号非法,系统要求从读卡器中读取!"), QStringLiteral("非法卡号"), "edICKH00");
    }
    // 3
    if (gzTrim(e.recordNo) == QStringLiteral("*") || (gzTrim(e.recordNo).isEmpty() && LoadedParameters.SF_BLHSFZDSC == QStringLiteral("Y"))) {
        try {
            e.recordNo = NewRecordNumber();
        } catch (const EDatabaseError& ex) {
            ShowDbError(QStringLiteral("提示"), QStringLiteral("病历号生成失败"), ex.message());
            return;
        }
        // Shown at once, so that a try after a refused check finds this number in the box and does
        // not draw another.
        edit("edBRBLH0")->setText(e.recordNo);
    }
    // 4, 5
    SendVoiceShowRequest(VoiceAct::Patient, e.name + QStringLiteral(" ") + e.sex + QStringLiteral(" ") + e.feeClass);
    // A missing category is taken from the fee class, the first in the list being used.
    // updateConfirm() already asks for a fee class, so the return is only a backstop.
    if (gzTrim(e.insuranceClass).isEmpty()) {
        if (gzTrim(e.feeClass).isEmpty()) return;
        fillInsuranceClasses(true);
        e.insuranceClass = combo("edYBZXMC")->currentText();
    }
    // 6
    if (!AskYesNo(QStringLiteral("请确认您所输入的信息是否正确?"), QStringLiteral("确认"))) return;
    // 7-15
    IdCardIssueCheckContext ctx;
    ctx.feeClasses = validFeeClasses_;
    ctx.insuranceInterface = LoadedParameters.XT_YBFSJK == QStringLiteral("Y");
    ctx.certCheck = [](const QString& fb, const QString& no) { return CheckPublicMedicalCertNo(fb, no); };
    const CardIssueProblem p = CheckIdCardIssueEntry(e, ctx);
    // Written back before the result is looked at, so the clerk sees the number as it was judged,
    // for instance an empty one in place of 0.
    edit("edGFZH00")->setText(e.certNo);
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while stop() uses it.
    if (p.failed()) return stop(p.message, p.caption, p.focus.toLatin1().constData());
    // 16: who is on file already only advises.
    {
        // Looks for the same name together with the same contact phone or id number; a name alone
        // is not enough for the question.
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select 1 from VW_BM_BRXXB0 where BRXM00 = :xm and (BRLXDH = :dh or BRZJBH = :zj) limit 1"));
        q.Bind("xm", e.name);
        q.Bind("dh", e.contactPhone);
        q.Bind("zj", e.idNo);
        q.Open();
        const bool found = !q.IsEmpty();
        // Closed before the question appears, because a message box handles events and other
        // methods here use the same query.
        q.Close();
        if (found && !AskYesNo(QStringLiteral("该病人已建卡，是否继续？？"), QStringLiteral("保存确认"))) return;
    }
    // 17: the insurance card as visit card, stocked inside the save's unit.
    StockRequest stock;
    // The number read from the insurance card replaces whatever was in the card box, and the
    // password is dropped. If the read fails, the box shows the number obtained so far, or 0, and
    // the confirm ends before the save. When the box is not checked, stock goes to the save in its
    // default state.
    if (useInsuranceCard_->isChecked()) {
        const bool ok = ReadInsuranceCardForStock(false, e.insuranceCardNo, stock);
        e.cardNo = ok || !stock.cardNo.isEmpty() ? stock.cardNo : QStringLiteral("0");
        e.password.clear();
        edit("edICKH00")->setText(e.cardNo);
        edit("edKL0000")->clear();
        if (!ok) return;
    }
    // 18
    for (QString* f : {&e.cardNo, &e.insuranceCardNo, &e.insuredNo, &e.caseNo})
        if (gzTrim(*f).isEmpty()) *f = QStringLiteral("0");
    // 19, 20: stocking and patient in one unit, rolled back on any failure.
    LastSave = SaveCardIssue(e, stock);
    // After a failure the entry stays on screen, so the clerk can correct it and confirm again.
    if (!LastSave.saved) {
        edit("edBRXM00")->setFocus();
        return;
    }
    // Set before afterSave(), because takeCardFeeInCash() looks up the payment by this number.
    SettlementNo = LastSave.settlementNo;
    ReceiptId = LastSave.documentNo;
    afterSave(e);
}

// Runs only after a successful save, and nothing in it can undo that save. The booklet is printed
// only if the setting asks for it and a printing service is installed.
void TfrmMZSF_BuyCardInfo_GZ::afterSave(const CardIssueEntry& e) {
    // 21: the booklet shows what the other card windows print on it.
    if (LoadedParameters.SF_MZBLH0 == QStringLiteral("1") && CardIssueServices().printRecordBooklet)
        CardIssueServices().printRecordBooklet({e.name, e.sex, FormatChineseDate(e.birthDate.toString(QStringLiteral("yyyyMMdd"))),
                                                e.recordNo, e.marital, e.contactPhone});
    takeCardFeeInCash();
    similar_->setRowCount(0);
    // With a ReturnFlag of 1 the window hands the card over and closes, so this choice has to stay
    // the last step. With another value it is emptied for the next patient.
    if (ReturnFlag != 1)
        clearAfterSave();
    else
        handOverToRegistration(gzTrim(e.cardNo));
}

// Tells the clerk how much cash to take and then opens the receipt window. A settlement number of
// 0 means there is nothing to collect. The values are copied out of the shared query and the query
// is closed before a dialog appears.
void TfrmMZSF_BuyCardInfo_GZ::takeCardFeeInCash() {
    if (SettlementNo == 0) return;
    QString serial;
    Money paid;
    qint64 invoice = 0;
    {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select B.PJXH00, A.ZFJE00, A.PJH000 from sf_jzb000 A join sf_pjsyqk B on A.pjh000 = B.FZPJH0"
                                " where A.JZDH00 = :jz"));
        q.Bind("jz", SettlementNo);
        q.Open();
        if (!q.IsEmpty()) {
            serial = q.Field(0).AsString();
            paid = Money::parse(q.Field(1).AsString());
            invoice = q.Field(2).AsInt64();
        }
        q.Close();
    }
    // Covers a zero amount and a settlement without a matching row, because paid keeps its start
    // value then.
    if (paid.isZero()) return;
    ShowCaptionedBox(QStringLiteral("提示"),
                     QStringLiteral("恭喜,门诊病人建卡登记操作成功! 请向病人收取现金: ") + paid.rounded(2, RoundMode::HalfAway).toString() +
                         QStringLiteral(" 元"),
                     IconInformation);
    // The receipt window, once its subsystem has registered it.
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FP0000_CF0000");
    r.args = {{QStringLiteral("CallerMode"), QStringLiteral("1")},
              {QStringLiteral("InvoiceId"), QString::number(invoice)},
              {QStringLiteral("SettlementNo"), QString::number(SettlementNo)},
              {QStringLiteral("edFPXH"), serial},
              {QStringLiteral("edFPXH0"), serial}};
    r.owner = window();
    // Without a registered receipt window the message about the amount is all that happens.
    if (!IsWindowClassRegistered(r.className)) return;
    // The pointer frees the window after the modal run, and also when it turns out not to be a
    // dialog.
    std::unique_ptr<QWidget> w(CreateRegisteredWindow(r));
    if (auto* dlg = qobject_cast<QDialog*>(w.get())) RunModal(*dlg);
}

// Prepares the window for the next patient. Unlike clearPatientFields() it empties the card number
// too and leaves the selections blank instead of setting the usual defaults.
void TfrmMZSF_BuyCardInfo_GZ::clearAfterSave() {
    // The change rule stays out of the clearing: it would write an age back from the birth date.
    const QScopedValueRollback<bool> quiet(changing_, true);
    for (const char* n : {"edICKH00", "edBRXM00", "edBRLL00_2", "edBRBLH0", "edGFZH00", "edBRDH00", "edBRJTDZ", "edBRZJBH",
                          "edTYDWMC", "edBRLXXM", "edBRLXDH", "edBRGJ00"})
        edit(n)->clear();
    feeClass_->clear();
    for (const char* n : {"edYBZXMC", "edBRXB00", "edBRMZ00", "edBRDYFW", "edBRZJLX", "edBRHYZK", "edBRXX00"}) {
        combo(n)->setCurrentIndex(-1);
        // Setting the index to -1 changes nothing when it is -1 already, so text typed into an
        // editable combo has to be cleared separately.
        if (combo(n)->isEditable()) combo(n)->setCurrentText(QString());
    }
    birth_->setDate(AppClock::now().date());
    preferential_->setChecked(false);
    priority_->setChecked(false);
    // Needed because the change rule, which normally does this, is held back here. The empty name
    // turns the button off.
    updateConfirm();
    edit("edICKH00")->setFocus();
}

// Gives the new card number to the registration window. One that is already open is brought to the
// front and used; otherwise a new one is created, provided the class is registered and the
// operator's rights allow it.
void TfrmMZSF_BuyCardInfo_GZ::handOverToRegistration(const QString& cardNo) {
    QWidget* reg = nullptr;
    if (auto* mdi = window()->findChild<QMdiArea*>()) {
        for (QMdiSubWindow* sub : mdi->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QStringLiteral("frmMZSF_BRGH00")) {
                reg = sub->widget();
                mdi->setActiveSubWindow(sub);
            }
        // the registration window is the registration desk's module
        if (!reg && IsWindowClassRegistered(QStringLiteral("TfrmMZSF_BRGH00")) &&
            OperatorMayOpen(QStringList{QStringLiteral("Action_GH_GH00"), QStringLiteral("Action_GH_GHGZ")})) {
            TWindowRequest r;
            r.className = QStringLiteral("TfrmMZSF_BRGH00");
            r.mode = QStringLiteral("0");
            r.args = {{QStringLiteral("RegistrationFromAppointment"), QStringLiteral("N")}};
            r.owner = window();
            reg = CreateRegisteredWindow(r);
            // Creation can yield nothing, and only a real window is put into the MDI area.
            if (reg) {
                QMdiSubWindow* sub = AddMdiChild(mdi, reg);
                sub->show();
            }
        }
    }
    // Without a registration window, or without an edit named edICKH00 in it, the number is not
    // passed on.
    if (reg)
        if (auto* e = reg->findChild<QLineEdit*>(QStringLiteral("edICKH00"))) e->setText(cardNo);
    // Closes in each case. The window deletes itself after closing, so nothing should use it from
    // here on.
    close();
}

// The mode is set before the caller shows the window, so the lists are loaded by the time the
// first show runs open(). An empty mode means an ordinary patient, and a missing or non-numeric
// ReturnFlag counts as 0, which keeps the window open after a save. A request with 医保购卡 needs the
// insurance exchange state filled beforehand.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BuyCardInfo_GZ, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_BuyCardInfo_GZ;
    w->ReturnFlag = r.arg(QStringLiteral("ReturnFlag"), QStringLiteral("0")).toInt();
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("门诊病人购卡") : r.mode);
    return w;
});
