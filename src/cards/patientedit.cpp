/*
 * Finds an outpatient by card or by name and record number, then edits the master record or starts
 * a booking. The finder turns the chosen result row into a map of upper-case column names to
 * texts; the edit window spreads that map over its widgets, and its confirm step gathers them
 * again for one stored procedure call. Many short queries here share the data module's general
 * query, so a result is copied out and the query closed before anything else may use it. The edit
 * window needs its patient id set before it is filled.
 */
#include "cards/patientedit.h"

#include "cards/cardcheck.h"
#include "cards/cardoperations.h"
#include "cards/cardreading.h"
#include "cards/citizencard.h"
#include "dictionaries/patientmarks.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/ui/approvercheck.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/pickers.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Accepts both the main Return key and the keypad Enter. The event type is tested first because
// the cast to QKeyEvent is valid only for key events; the filters below also pass in focus events.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int k = static_cast<QKeyEvent*>(event)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// Auto-default is switched off because in a QDialog Qt otherwise lets Enter press whichever such
// button is focused or comes next. With it off, Enter goes to the one button that is made the
// default explicitly.
QPushButton* psnButton(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The list a combo offers, from a dictionary query's first column.
QStringList listOf(const QString& sql) {
    // A database error is swallowed on purpose: the combo then offers the rows read so far,
    // possibly none, and the window still opens. Both paths close the shared query, so the next
    // user finds it free.
    QStringList out;
    DbQuery& q = dm().qryGeneral;
    try {
        q.Close();
        q.SetSql(sql);
        q.Open();
        for (; !q.Eof(); q.Next()) out << q.Field(0).AsString().trimmed();
        q.Close();
    } catch (const EDatabaseError&) {
        q.Close();
    }
    return out;
}

// The fields of the edit window: column, label, kind ('e' edit, 'c' combo), the design items.
struct PsnField {
    // Serves as the key into edits_ or combos_, as the suffix of the widget's object name and as
    // the key looked up in the patient row, so the spelling must match the result column in upper
    // case.
    const char* column;
    const char* label;
    char kind;
    const char* items;  // "|"-separated
};
// The order here is the order on screen, three fields to a row. The sex entry also marks where the
// constructor inserts birth date and age, so moving it moves those two as well. A combo with empty
// items is filled from a dictionary table in formShow, while BRDYFW has its design items extended
// there.
const PsnField kPsnFields[] = {
    {"BRXM00", "姓名*", 'e', ""},           {"BRXB00", "性别*", 'c', "男|女"},
    {"BRBLH0", "病历号*", 'e', ""},         {"BRGFZH", "公费证号", 'e', ""},
    {"BRZJLX", "证件类型", 'c', "身份证|军官证|学生证"}, {"BRZJBH", "证件号码", 'e', ""},
    {"BRMZ00", "民族", 'c', ""},            {"BRZY00", "职业", 'c', ""},
    {"FBMC00", "费别*", 'c', ""},           {"BRHYZK", "婚姻状况", 'c', "已婚|未婚"},
    {"BRXX00", "血型", 'c', "A型|B型|O型|AB型"}, {"BRGJ00", "国籍", 'e', ""},
    {"BRDYFW", "地域范围", 'c', "本市|外地"}, {"BRJKQK", "健康状况", 'e', ""},
    {"BRZTQK", "职退情况", 'c', "在职|离休|退休"}, {"BRLX00", "初复诊", 'c', "初诊|复诊"},
    {"TYDWMC", "单位名称", 'e', ""},        {"BRDH00", "家庭电话", 'e', ""},
    {"BRJTDZ", "家庭地址", 'e', ""},        {"BRYB00", "邮编", 'e', ""},
    {"BRLXXM", "联系人", 'e', ""},          {"BRLXDH", "联系人电话", 'e', ""},
    {"BRLXGX", "联系人关系", 'e', ""},      {"BRLXDZ", "联系人地址", 'e', ""},
    {"YBKH00", "医保卡号", 'e', ""},        {"YBID00", "社保号", 'e', ""},
    {"BRSZSF", "地址(省)", 'e', ""},        {"BRSZS0", "市(县区)", 'e', ""},
    {"BRSZZ0", "镇(乡,办事处)", 'e', ""},   {"BRSZC0", "村(居委会)", 'e', ""},
};

// A link valid now, on either side, for the finder's look at the self-pay patient.
const QString kSelfPayNotFound = QStringLiteral("系统查找不到该就诊卡对应的病人的账户信息，请重新输入卡号进行查找!");

}  // namespace

// Works back from an age to a birth date; blank parts count as 0, and text that is no number or is
// negative gives nullopt. On 2024-03-15, 5 years and 4 months give year 2019 and month -1, which
// the borrow turns into November 2018. More than 12 months counts as 0 months, so one borrowed
// year is enough to bring the month back into 1 to 12.
std::optional<QDate> BirthDateFromAge(const QString& years, const QString& months, const QDate& oldBirth,
                                      const QDate& today) {
    bool okY = true, okM = true;
    const QString y = years.trimmed(), m = months.trimmed();
    const int ny = y.isEmpty() ? 0 : y.toInt(&okY);
    int nm = m.isEmpty() ? 0 : m.toInt(&okM);
    if (!okY || !okM || ny < 0 || nm < 0) return std::nullopt;
    if (nm > 12) nm = 0;
    int year = today.year() - ny;
    int month = today.month() - nm;
    if (month <= 0 && year != 0) {
        month += 12;
        year -= 1;
    }
    // An age says nothing about the day, so the day of the previous birth date is kept. If the new
    // month is too short, the 28th is used: an old birth date on the 31st moved to June 1994
    // becomes 1994-06-28.
    const int day = oldBirth.isValid() ? oldBirth.day() : today.day();
    QDate d(year, month, day);
    if (!d.isValid()) d = QDate(year, month, 28);
    return d;
}

// ---- master edit --------------------------------------------------------------------------------

TfrmMZSF_ShowPsnInfo::TfrmMZSF_ShowPsnInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMZSF_ShowPsnInfo"));
    // Closing the window also deletes it, by a deferred delete. Code that runs close() may
    // therefore still return normally, but must not expect the window to exist after control goes
    // back to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("修改病人基本信息"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int i = 0;
    // Each call takes the next of three label and field pairs in a row. The fifth call has i = 4,
    // so its label goes to row 1, column 2 and its field to column 3.
    auto place = [&](const QString& label, QWidget* w) {
        grid->addWidget(new QLabel(label, this), i / 3, (i % 3) * 2);
        grid->addWidget(w, i / 3, (i % 3) * 2 + 1);
        ++i;
    };
    for (const PsnField& f : kPsnFields) {
        const QString column = QString::fromLatin1(f.column);
        if (f.kind == 'e') {
            auto* e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("ed") + column);
            edits_.insert(column, e);
            connect(e, &QLineEdit::textChanged, this, &TfrmMZSF_ShowPsnInfo::updateConfirm);
            place(QString::fromUtf8(f.label), e);
        } else {
            auto* c = new QComboBox(this);
            c->setObjectName(QStringLiteral("ed") + column);
            // Editable so that a stored value missing from the list can still be shown, and so
            // that the field can stay blank. The price is that free text can be typed;
            // BtnConfirmClick checks the visit type against its list for that reason.
            c->setEditable(true);
            const QString items = QString::fromUtf8(f.items);
            // Fill and blank the combo before connecting it. addItems on an empty combo selects
            // the first item and emits a text change, and updateConfirm would then use BtnConfirm,
            // which is created only near the end of this constructor.
            if (!items.isEmpty()) c->addItems(items.split(QLatin1Char('|')));
            c->setCurrentIndex(-1);
            combos_.insert(column, c);
            connect(c, &QComboBox::currentTextChanged, this, &TfrmMZSF_ShowPsnInfo::updateConfirm);
            place(QString::fromUtf8(f.label), c);
        }
        // Birth date and age are not plain text columns, so they stay out of the table and of
        // edits_ and combos_. FillFromPatient and BtnConfirmClick handle the date separately, and
        // the age is only another way to enter that date.
        if (column == QLatin1String("BRXB00")) {
            edBRCSRQ = new QDateEdit(this);
            edBRCSRQ->setObjectName(QStringLiteral("edBRCSRQ"));
            edBRCSRQ->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
            edBRCSRQ->setCalendarPopup(true);
            place(QStringLiteral("出生日期"), edBRCSRQ);
            auto* age = new QWidget(this);
            auto* ageRow = new QHBoxLayout(age);
            ageRow->setContentsMargins(0, 0, 0, 0);
            edAgeYears = new QLineEdit(age);
            edAgeYears->setObjectName(QStringLiteral("edNL0000"));
            edAgeYears->setMaxLength(3);
            edAgeMonths = new QLineEdit(age);
            edAgeMonths->setObjectName(QStringLiteral("edNLMonth"));
            edAgeMonths->setMaxLength(2);
            for (QLineEdit* e : {edAgeYears, edAgeMonths})
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            ageRow->addWidget(edAgeYears);
            lbYears_ = new QLabel(QStringLiteral("岁"), age);
            ageRow->addWidget(lbYears_);
            ageRow->addWidget(edAgeMonths);
            lbMonths_ = new QLabel(QStringLiteral("月"), age);
            ageRow->addWidget(lbMonths_);
            ageRow->addStretch();
            place(QStringLiteral("年龄"), age);
        }
    }
    edYBLB00 = new QComboBox(this);
    edYBLB00->setObjectName(QStringLiteral("edYBLB00"));
    // The operator does not choose here: feeClassChanged supplies the classes that belong to the
    // fee class, and ShowInsuranceClass selects the patient's own one.
    edYBLB00->setEnabled(false);
    place(QStringLiteral("投保类别*"), edYBLB00);
    edTSSXMC = new QComboBox(this);
    edTSSXMC->setObjectName(QStringLiteral("edTSSXMC"));
    edTSSXMC->setEditable(true);
    // Stays first when formShow appends the dictionary entries, so index 0 is the default for a
    // patient without a special class.
    edTSSXMC->addItem(QStringLiteral("普通"));
    place(QStringLiteral("特殊类别"), edTSSXMC);
    top->addLayout(grid);
    edMRN000 = new QLineEdit(this);
    edMRN000->setObjectName(QStringLiteral("edMRN000"));
    // The hidden edits carry MRN000 and TYDWID from the patient row to the stored procedure. They
    // must be filled even though nobody sees them, or the save would send blanks.
    edMRN000->setVisible(false);
    edTYDWID = new QLineEdit(this);
    edTYDWID->setObjectName(QStringLiteral("edTYDWID"));
    edTYDWID->setVisible(false);
    ckContract = new QCheckBox(this);
    ckContract->setVisible(false);
    // Locked for the operator, yet its text still changes when FillFromPatient sets it. That
    // change drives both the confirm button and the insurance class list.
    Combo(QStringLiteral("FBMC00"))->setEnabled(false);
    Edit(QStringLiteral("YBID00"))->setReadOnly(true);

    auto* marks = new QHBoxLayout;
    ckSFYD00 = new QCheckBox(QStringLiteral("优待"), this);
    ckSFYD00->setObjectName(QStringLiteral("ckSFYD00"));
    ckSFYXJB = new QCheckBox(QStringLiteral("优先"), this);
    ckSFYXJB->setObjectName(QStringLiteral("ckSFYXJB"));
    ckHMD = new QCheckBox(QStringLiteral("黑名单"), this);
    ckHMD->setObjectName(QStringLiteral("ckHMD"));
    ckHMD->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ckSFYD00, ckSFYXJB, ckHMD}) marks->addWidget(w);
    marks->addStretch();
    top->addLayout(marks);

    plSelfPay = new QWidget(this);
    plSelfPay->setObjectName(QStringLiteral("plZFZH"));
    auto* sp = new QHBoxLayout(plSelfPay);
    sp->addWidget(new QLabel(QStringLiteral("自费卡号"), plSelfPay));
    edZFICKH = new QLineEdit(plSelfPay);
    edZFICKH->setObjectName(QStringLiteral("edZFICKH"));
    edZFICKH->setReadOnly(true);
    sp->addWidget(edZFICKH);
    btnZFRead = psnButton(plSelfPay, QStringLiteral("读卡(&R)"), "btnZFRead");
    btnZFLink = psnButton(plSelfPay, QStringLiteral("账户对应(&X)"), "btnZFLink");
    sp->addWidget(btnZFRead);
    sp->addWidget(btnZFLink);
    sp->addStretch();
    top->addWidget(plSelfPay);
    plSelfPay->setVisible(false);

    auto* buttons = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("注: * 项是必须输入项目"), this);
    buttons->addWidget(hint);
    buttons->addStretch();
    btnYBKGH = psnButton(this, QStringLiteral("医保卡更换(&R)"), "btnYBKGH");
    BtnConfirm = psnButton(this, QStringLiteral("确定(&Q)"), "BtnConfirm");
    BtnExit = psnButton(this, QStringLiteral("退出(&X)"), "BtnExit");
    BtnConfirm->setEnabled(false);
    btnYBKGH->setEnabled(false);
    for (QPushButton* b : {btnYBKGH, BtnConfirm, BtnExit}) buttons->addWidget(b);
    top->addLayout(buttons);

    connect(Combo(QStringLiteral("FBMC00")), &QComboBox::currentTextChanged, this, &TfrmMZSF_ShowPsnInfo::feeClassChanged);
    connect(edBRCSRQ, &QDateEdit::dateChanged, this, &TfrmMZSF_ShowPsnInfo::birthChanged);
    connect(BtnConfirm, &QPushButton::clicked, this, &TfrmMZSF_ShowPsnInfo::BtnConfirmClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnZFRead, &QPushButton::clicked, this, &TfrmMZSF_ShowPsnInfo::ReadSelfPayCard);
    connect(btnZFLink, &QPushButton::clicked, this, &TfrmMZSF_ShowPsnInfo::LinkSelfPayAccount);
    connect(btnYBKGH, &QPushButton::clicked, this, &TfrmMZSF_ShowPsnInfo::ChangeInsuranceCard);
    // These four edits need more than signals: the ages are converted on leaving them, the unit
    // name opens a picker on the space key, and the record number can be unlocked with Ctrl+W. All
    // of that happens in eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{edAgeYears, edAgeMonths, Edit(QStringLiteral("TYDWMC")), Edit(QStringLiteral("BRBLH0"))})
        w->installEventFilter(this);
    // the callers fill the window right after creating it: the show step runs first
    formShow();
}

void TfrmMZSF_ShowPsnInfo::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

// Applies the site parameters and loads the dictionaries. The flag matters because the BRDYFW and
// special class lists are appended to, not replaced, so a second pass would double their entries.
void TfrmMZSF_ShowPsnInfo::formShow() {
    if (shown_) return;
    shown_ = true;
    const TLoadedParameters& P = LoadedParameters;
    btnYBKGH->setVisible(P.XT_YBFSJK == QLatin1String("Y"));
    // Resetting the index to -1 after the fill leaves the field blank; otherwise the first
    // dictionary entry would look like the patient's value.
    auto replace = [this](const char* column, const QString& sql) {
        QComboBox* c = Combo(QString::fromLatin1(column));
        c->clear();
        c->addItems(listOf(sql));
        c->setCurrentIndex(-1);
    };
    replace("BRZY00", QStringLiteral(" select  MC0000  from   XT_ZY0000  "));
    replace("BRMZ00", QStringLiteral(" select  MC0000  from   XT_MZ0000  "));
    replace("FBMC00", QStringLiteral("  select  FBMC00   from    vw_bm_brfbb0 "));
    Combo(QStringLiteral("BRDYFW"))->addItems(listOf(QStringLiteral(" select  MC0000  from   XT_SF0000  ")));
    Combo(QStringLiteral("BRDYFW"))->setCurrentIndex(-1);
    edTSSXMC->addItems(listOf(QStringLiteral("select QTLBMC from VW_BM_BRQTLB order BY QTLBBH")));
    edTSSXMC->setCurrentIndex(0);
    // the self-pay panel for operators holding module 4I6 of this system
    bool selfPay = LoginSession.OperatorId == 0;
    // Operator 0 gets the panel without a lookup. For others the module must be switched on
    // (BZ0000 not '0') and granted to a group the operator belongs to. A failed lookup leaves the
    // answer at no, so an error hides the panel rather than showing it.
    if (!selfPay) {
        DbQuery& q = dm().qryGeneral;
        try {
            q.Close();
            q.SetSql(QStringLiteral(
                " select MKDM00 from XT_XTMK00 where XTDM00='4' and MKDM00='4I6' and BZ0000<>'0' and MKDM00 in "
                "(select MKDM00 from XT_ZBQX00 where XTDM00='4' and ZBDM00 in (select ZBDM00 from VW_XT_YHZB00 where YGBH00 = :op))"));
            q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
            q.Open();
            selfPay = !q.IsEmpty();
            q.Close();
        } catch (const EDatabaseError&) {
            q.Close();
        }
    }
    plSelfPay->setVisible(selfPay);
    if (selfPay) SetupCardEdit(btnZFRead, edZFICKH);
    // Zero means that no self-pay card has been read yet, and "-1" is a fee class that
    // LinkSelfPayAccount does not accept. Linking is refused until ReadSelfPayCard has replaced
    // both.
    SelfPayPatientId = 0;
    SelfPayFeeClass = QStringLiteral("-1");
    // Unless the parameter is "Y", ages are entered in years only. Hiding the months box is more
    // than a matter of layout: ageLeft and eventFilter test it to decide whether months count and
    // where Enter goes next.
    if (P.SF_BRNLSFXSDY != QLatin1String("Y")) {
        edAgeYears->setFixedWidth(60);
        edAgeMonths->setVisible(false);
        lbYears_->setVisible(false);
        lbMonths_->setVisible(false);
    }
    // This is a text comparison: an id that begins with a digit, such as "12", sorts before "A"
    // and locks the insurance card number, while one that begins with a capital letter leaves it
    // open.
    Edit(QStringLiteral("YBKH00"))->setReadOnly(SiteHospitalId < QLatin1String("A"));
    if (P.SF_SFYXXGBRBLH != QLatin1String("Y")) {
        Edit(QStringLiteral("BRBLH0"))->setReadOnly(true);
        Edit(QStringLiteral("BRBLH0"))->setToolTip(QStringLiteral("按ctrl+w可改为可编辑状态"));
    }
    // Read once and kept, so that showing the mark, loading it and saving it follow the same
    // setting for the life of the window.
    blacklistInUse_ = GetCS(QStringLiteral("SF_BRJKSFQYHMD"), QStringLiteral("N")) == QLatin1String("Y");
    ckHMD->setVisible(blacklistInUse_);
}

// Looks among the edits first and then the combos. A column found in neither gives an empty string
// instead of an error, so a misspelt name would go to the stored procedure as a blank value.
QString TfrmMZSF_ShowPsnInfo::text(const QString& column) const {
    if (QLineEdit* e = Edit(column)) return e->text();
    if (QComboBox* c = Combo(column)) return c->currentText();
    return QString();
}

// Runs on each change of a table field and enables the confirm button once name, sex, record
// number and fee class all hold text. The birth date needs no test, since a date edit always holds
// some date.
void TfrmMZSF_ShowPsnInfo::updateConfirm() {
    BtnConfirm->setEnabled(!text(QStringLiteral("BRXM00")).isEmpty() && !text(QStringLiteral("BRXB00")).isEmpty() &&
                           !text(QStringLiteral("BRBLH0")).isEmpty() && !text(QStringLiteral("FBMC00")).isEmpty());
}

// Rebuilds the insurance class list for the new fee class and selects its first entry, or none if
// the list is empty. It also runs while FillFromPatient sets the combos, so a class selected
// before that would be lost. A blank fee class leaves the list alone.
void TfrmMZSF_ShowPsnInfo::feeClassChanged() {
    const QString fee = text(QStringLiteral("FBMC00")).trimmed();
    if (fee.isEmpty()) return;
    DbQuery& q = dm().qryGeneral;
    QStringList classes;
    try {
        q.Close();
        q.SetSql(QStringLiteral("select A.YBMC00 from ic_ybbrlb A,bm_brfbb0 B  where A.fbbh00 = B.fbbh00 and B.FBMC00 = :lvFBMC00"));
        q.Bind(QStringLiteral("lvFBMC00"), fee);
        q.Open();
        for (; !q.Eof(); q.Next()) classes << q.Field(0).AsString();
        q.Close();
    } catch (const EDatabaseError&) {
        q.Close();
    }
    edYBLB00->clear();
    edYBLB00->addItems(classes);
    edYBLB00->setCurrentIndex(classes.isEmpty() ? -1 : 0);
}

// Derives the age boxes from the date. Setting their text does not start the opposite conversion,
// because ageLeft is called only when a box is left or Enter is pressed, so the two directions
// cannot chase each other.
void TfrmMZSF_ShowPsnInfo::birthChanged() {
    const QDateTime birth(edBRCSRQ->date(), QTime(0, 0));
    edAgeYears->setText(GetAgePart(1, birth));
    edAgeMonths->setText(GetAgePart(2, birth));
}

// Turns the typed age into a birth date when the operator leaves a box. Blank years mean that no
// age was entered, and the date stays as it is. For unusable input it selects the text, takes the
// focus back and returns false, which tells eventFilter not to move on.
bool TfrmMZSF_ShowPsnInfo::ageLeft(QLineEdit* edit) {
    if (edit == edAgeYears && edAgeYears->text().trimmed().isEmpty()) return true;
    // isHidden is asked instead of isVisible because it reports only an explicit hide; isVisible
    // is also false as long as the window itself has not been shown.
    const auto d = BirthDateFromAge(edAgeYears->text(), !edAgeMonths->isHidden() ? edAgeMonths->text() : QString(),
                                    edBRCSRQ->date(), GetServerDateTime().date());
    if (!d) {
        edit->selectAll();
        edit->setFocus();
        return false;
    }
    // Without the block, the date change would call birthChanged and overwrite the age just typed
    // with a recomputed one.
    const QSignalBlocker block(edBRCSRQ);
    edBRCSRQ->setDate(*d);
    return true;
}

bool TfrmMZSF_ShowPsnInfo::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edAgeYears || watched == edAgeMonths) && (event->type() == QEvent::FocusOut || isEnter(event))) {
        auto* edit = static_cast<QLineEdit*>(watched);
        // After a refused age, Enter is consumed so that nothing else acts on it, but a focus-out
        // is passed on: the line edit needs that event for its own work, such as hiding the
        // cursor.
        if (!ageLeft(edit)) return isEnter(event);
        if (isEnter(event)) {
            // Enter walks from years to months, if that box is in use, and then to the record
            // number.
            if (watched == edAgeYears && !edAgeMonths->isHidden()) edAgeMonths->setFocus();
            else Edit(QStringLiteral("BRBLH0"))->setFocus();
            return true;
        }
    }
    if (watched == Edit(QStringLiteral("BRBLH0")) && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl+W here makes the record number editable; it is not the menu's key in this field
        if (k->key() == Qt::Key_W && (k->modifiers() & Qt::ControlModifier)) {
            Edit(QStringLiteral("BRBLH0"))->setReadOnly(false);
            return true;
        }
    }
    // Qt sends this event before it tries shortcuts. Accepting it claims Ctrl+W for the field, and
    // the key then arrives as an ordinary key press, which the branch above uses to unlock the
    // record number.
    if (watched == Edit(QStringLiteral("BRBLH0")) && event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_W && (k->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return true;
        }
    }
    if (watched == Edit(QStringLiteral("TYDWMC")) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // The id and the name of the unit are set together because the save sends both. The space
        // itself is consumed even if the picker is cancelled, so it never lands in the name.
        TfrmMZSF_ShowTYDWMC picker(this);
        if (RunModal(picker) == QDialog::Accepted) {
            edTYDWID->setText(picker.FieldText(QStringLiteral("DWID00")));
            Edit(QStringLiteral("TYDWMC"))->setText(picker.FieldText(QStringLiteral("DWMC00")));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Expects a row keyed by upper-case column names; a missing key simply blanks its field. PatientId
// must be set beforehand, since the last step uses it to load the blacklist mark. That step,
// ShowInsuranceClass, has to stay last: it selects from the list that setting the fee class
// rebuilds, and it may clear card fields that the first loop filled.
void TfrmMZSF_ShowPsnInfo::FillFromPatient(const QMap<QString, QString>& row) {
    auto v = [&](const char* c) { return row.value(QString::fromLatin1(c)); };
    for (auto it = edits_.begin(); it != edits_.end(); ++it) it.value()->setText(row.value(it.key()));
    for (auto it = combos_.begin(); it != combos_.end(); ++it) it.value()->setCurrentText(row.value(it.key()));
    // A birth date that cannot be parsed does not stop the window from opening; today's date takes
    // its place.
    try {
        edBRCSRQ->setDate(ParseDateYYYYMMDD(v("BRCSRQ")).date());
    } catch (const std::exception&) {
        edBRCSRQ->setDate(QDate::currentDate());
    }
    // Called directly because dateChanged fires only on a real change. If the patient's date
    // equals the one the edit already holds, the age boxes would otherwise stay empty.
    birthChanged();
    edMRN000->setText(v("MRN000"));
    edTYDWID->setText(v("TYDWID"));
    // Both a blank id and "0" stand for a patient without a contract unit.
    ckContract->setChecked(!v("TYDWID").trimmed().isEmpty() && v("TYDWID").trimmed() != QLatin1String("0"));
    // a self-pay patient is himself the self-pay side: no link panel
    if (!plSelfPay->isHidden() && v("FBMC00").trimmed() == QStringLiteral("自费")) plSelfPay->setVisible(false);
    ckSFYD00->setChecked(v("SFYD00") == QLatin1String("1"));
    ckSFYXJB->setChecked(v("SFYXJB") == QLatin1String("1"));
    if (!v("TSSXMC").trimmed().isEmpty()) edTSSXMC->setCurrentText(v("TSSXMC"));
    ShowInsuranceClass(v("YBLB00"));
}

// Looks the class up by its code together with the fee class shown, so a code that does not belong
// to that fee class counts as not found. In that case the insurance card number and id are cleared
// too. Database errors are left to the caller; OpenSelected catches them.
void TfrmMZSF_ShowPsnInfo::ShowInsuranceClass(const QString& code) {
    insuranceCode_ = code;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("  select  A.YBMC00  from  ic_ybbrlb A,bm_brfbb0 B  where  A.FBBH00 = B.FBBH00 and A.YBLB00 = :lvYBLB00 and B.FBMC00 = :lvFBMC00"));
    q.Bind(QStringLiteral("lvYBLB00"), code.trimmed());
    q.Bind(QStringLiteral("lvFBMC00"), text(QStringLiteral("FBMC00")).trimmed());
    q.Open();
    if (q.IsEmpty()) {
        edYBLB00->setCurrentIndex(-1);
        edYBLB00->setEditText(QString());
        Edit(QStringLiteral("YBKH00"))->clear();
        Edit(QStringLiteral("YBID00"))->clear();
    } else {
        const QString name = q.Field(0).AsString();
        // The combo is not editable, so setCurrentText can select only an entry that exists.
        // Adding a missing name first makes sure the patient's class appears.
        if (edYBLB00->findText(name) < 0) edYBLB00->addItem(name);
        edYBLB00->setCurrentText(name);
        btnYBKGH->setEnabled(InsuranceCardChangeAvailable());
    }
    q.Close();
    // the mark is loaded whatever the class, so that a save never clears a mark it did not show
    if (blacklistInUse_ && PatientId > 0) ckHMD->setChecked(GetBlacklistMark(QString::number(PatientId), QStringLiteral("1")) != 0);
}

// Needs an approver, then registers the card. Refusal of either leaves the window untouched.
// Afterwards five fields are read back from the patient table, so that a later confirm does not
// write the old card number over the new one; other fields keep what the operator has typed.
void TfrmMZSF_ShowPsnInfo::ChangeInsuranceCard() {
    if (!CheckApproverByParam(windowTitle(), QStringLiteral("审核人"), QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1"))) return;
    if (!RegisterInsuranceCardIfAvailable(PatientId)) return;
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BRXM00,BRXB00,TYDWMC,YBKH00,YBID00 from BM_BRXXB0 where BRID00 = :b"));
    q.Bind(QStringLiteral("b"), PatientId);
    q.Open();
    if (!q.IsEmpty()) {
        Edit(QStringLiteral("BRXM00"))->setText(q.Field(0).AsString());
        Combo(QStringLiteral("BRXB00"))->setCurrentText(q.Field(1).AsString());
        Edit(QStringLiteral("TYDWMC"))->setText(q.Field(2).AsString());
        Edit(QStringLiteral("YBKH00"))->setText(q.Field(3).AsString());
        Edit(QStringLiteral("YBID00"))->setText(q.Field(4).AsString());
    }
    q.Close();
}

void TfrmMZSF_ShowPsnInfo::ReadSelfPayCard() {
    PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edZFICKH->setText(card);
    DbQuery& q = dm().qryGeneral;
    q.Close();
    q.SetSql(QStringLiteral("select BRID00, FBBH00 from VW_BM_BRXXB0 where ICKH00 = :card"));
    q.Bind(QStringLiteral("card"), card);
    q.Open();
    // When nobody holds the card, the number and the id are both reset. The id matters more: a
    // patient left over from an earlier read could otherwise still be linked.
    if (q.IsEmpty()) {
        q.Close();
        ShowCaptionedBox(QStringLiteral("系统提示"), kSelfPayNotFound, IconNone);
        edZFICKH->clear();
        SelfPayPatientId = 0;
        return;
    }
    SelfPayPatientId = q.Field(0).AsString().toLongLong();
    SelfPayFeeClass = q.Field(1).AsString().trimmed();
    q.Close();
    btnZFLink->setFocus();
}

void TfrmMZSF_ShowPsnInfo::LinkSelfPayAccount() {
    // These three tests run locally in a fixed order. A zero id comes first because it means no
    // usable card was read, in which case the fee class says nothing about the present card.
    if (SelfPayPatientId == 0) return ShowWarningBox(QStringLiteral("没有有效的自费账户，请重新读卡!"));
    if (SelfPayPatientId == PatientId) return ShowWarningBox(QStringLiteral("不能将相同的两个账户进行对应，请重新读卡!"));
    if (SelfPayFeeClass != QLatin1String("1")) return ShowWarningBox(QStringLiteral("只能对应自费账户，请重新读卡!"));
    // checks 4 and 5 and the insert run at the server with both patients locked
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // The function answers with a text: blank means the link was made, anything else is the
        // reason for refusal and is shown to the operator as it stands.
        q.SetSql(QStringLiteral("select kv_brxtb0_link(:b, :zf, :op) as MSG"));
        q.Bind(QStringLiteral("b"), PatientId);
        q.Bind(QStringLiteral("zf"), SelfPayPatientId);
        q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
        q.Open();
        const QString msg = q.Field(0).AsString().trimmed();
        q.Close();
        if (!msg.isEmpty()) {
            // Roll back before the message opens, so that the patient locks are not held while the
            // operator reads it. On success the commit below releases them.
            RollBackQuietly();
            ShowWarningBox(msg);
            return;
        }
        ExecSql(QStringLiteral("commit"));
    } catch (const EDatabaseError&) {
        RollBackQuietly();
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("自费账户对应失败，请将情况反馈给管理员！"), IconInformation);
    }
}

// Saves in a strict order: defaults and checks first, then approval and the question about a
// hospital stay, then the procedure and the blacklist mark in one transaction. The window closes
// on success or when the operator answers no; after a failed check, a refused approval or an error
// it stays open with the entries intact.
void TfrmMZSF_ShowPsnInfo::BtnConfirmClick() {
    QLineEdit* ybkh = Edit(QStringLiteral("YBKH00"));
    QLineEdit* ybid = Edit(QStringLiteral("YBID00"));
    // Blank insurance numbers are stored as "0", as is a blank BRGFZH further down. The defaults
    // are written into the widgets, so they remain visible if a later check stops the save.
    if (ybkh->text().trimmed().isEmpty()) ybkh->setText(QStringLiteral("0"));
    if (ybid->text().trimmed().isEmpty()) ybid->setText(QStringLiteral("0"));
    if (edYBLB00->currentText().trimmed().isEmpty()) edYBLB00->setEditText(QStringLiteral("0"));
    QString insuranceClass = edYBLB00->currentText().trimmed();
    // "0" marks a patient without an insurance class. It skips the name lookup below and leaves
    // classCode empty for the procedure.
    if (insuranceClass.isEmpty()) insuranceClass = QStringLiteral("0");
    if (text(QStringLiteral("BRZJLX")).trimmed().isEmpty()) Combo(QStringLiteral("BRZJLX"))->setCurrentText(QStringLiteral("身份证"));
    QComboBox* visit = Combo(QStringLiteral("BRLX00"));
    // The combo accepts free text, so the entry must match one of its items. A blank entry matches
    // none and is stopped here as well.
    if (visit->findText(visit->currentText().trimmed()) < 0) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所选择的初复诊不是有效的名称,请重新输入!"), IconInformation);
        visit->setFocus();
        return;
    }
    QString classCode;
    try {
        if (insuranceClass != QLatin1String("0")) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("  select  YBLB00  from  ic_ybbrlb  where  YBMC00 = :lvYBMC00"));
            q.Bind(QStringLiteral("lvYBMC00"), insuranceClass);
            q.Open();
            // The answer is copied and the query closed before any message box opens, because the
            // box runs an event loop in which other code could use the shared query.
            const bool found = !q.IsEmpty();
            if (found) classCode = q.Field(0).AsString().trimmed();
            q.Close();
            if (!found) {
                ShowCaptionedBox(QStringLiteral("信息提示"), QStringLiteral("病人的医保中心的名称不存在!"), IconInformation);
                return;
            }
        }
        if (Edit(QStringLiteral("BRGFZH"))->text().trimmed().isEmpty()) Edit(QStringLiteral("BRGFZH"))->setText(QStringLiteral("0"));
        if (!CheckApproverByParam(windowTitle(), QStringLiteral("审核人"), QStringLiteral("SF_SHRXKHWH"), QStringLiteral("-1"))) return;
        DbQuery& q = dm().qryGeneral;
        q.Close();
        // A row without CYRQ00 is taken as a current stay. The result is used twice: for the
        // question that follows and, after the commit, to decide whether the citizen record is
        // submitted.
        q.SetSql(QStringLiteral("select count(*) from ZY_BRXXB0 where BRID00 = :b and CYRQ00 is null "));
        q.Bind(QStringLiteral("b"), PatientId);
        q.Open();
        const bool inHospital = q.Field(0).AsInteger() >= 1;
        q.Close();
        if (inHospital &&
            !AskYesNoDefaultNo(QStringLiteral("所修改的门诊病人存在当前在院的住院信息，请问是否要继续修改病人的门诊相关信息？点击是进行修改，点击否不进行操作！"),
                               QStringLiteral("提示"))) {
            close();
            return;
        }
        // A blank unit id must reach the procedure as null; converting the empty text to a number
        // would send 0 instead.
        const QString unit = edTYDWID->text().trimmed();
        StoredProc proc(QStringLiteral("SP_SF_BRXXB0_EDIT00"));
        proc.In(QStringLiteral("AD_BRID00"), PatientId)
            .In(QStringLiteral("AS_MRN000"), edMRN000->text())
            .In(QStringLiteral("AS_BRBLH0"), text(QStringLiteral("BRBLH0")))
            .In(QStringLiteral("AS_BRGFZH"), text(QStringLiteral("BRGFZH")))
            .In(QStringLiteral("AS_BRXM00"), text(QStringLiteral("BRXM00")))
            .In(QStringLiteral("AS_BRXB00"), text(QStringLiteral("BRXB00")))
            .In(QStringLiteral("AS_BRXX00"), text(QStringLiteral("BRXX00")))
            .In(QStringLiteral("AS_BRCSRQ"), edBRCSRQ->date().toString(QStringLiteral("yyyyMMdd")))
            .In(QStringLiteral("AS_BRHYZK"), text(QStringLiteral("BRHYZK")))
            .In(QStringLiteral("AS_BRZY00"), text(QStringLiteral("BRZY00")))
            .In(QStringLiteral("AS_BRMZ00"), text(QStringLiteral("BRMZ00")))
            .In(QStringLiteral("AS_BRGJ00"), text(QStringLiteral("BRGJ00")))
            .In(QStringLiteral("AS_BRZJLX"), text(QStringLiteral("BRZJLX")))
            .In(QStringLiteral("AS_BRZJBH"), text(QStringLiteral("BRZJBH")))
            .In(QStringLiteral("AS_FBMC00"), text(QStringLiteral("FBMC00")))
            .In(QStringLiteral("AS_BRDYFW"), text(QStringLiteral("BRDYFW")))
            .In(QStringLiteral("AS_BRDH00"), text(QStringLiteral("BRDH00")))
            .In(QStringLiteral("AS_BRJTDZ"), text(QStringLiteral("BRJTDZ")))
            .In(QStringLiteral("AS_BRYB00"), text(QStringLiteral("BRYB00")))
            .In(QStringLiteral("AS_BRYB01"), QVariant())
            .In(QStringLiteral("AD_TYDWID"), unit.isEmpty() ? QVariant() : QVariant(unit.toLongLong()))
            .In(QStringLiteral("AS_TYDWMC"), text(QStringLiteral("TYDWMC")))
            .In(QStringLiteral("AS_BRLXGX"), text(QStringLiteral("BRLXGX")))
            .In(QStringLiteral("AS_BRLXXM"), text(QStringLiteral("BRLXXM")))
            .In(QStringLiteral("AS_BRLXDZ"), text(QStringLiteral("BRLXDZ")))
            .In(QStringLiteral("AS_BRLXDH"), text(QStringLiteral("BRLXDH")))
            .In(QStringLiteral("AS_BRZTQK"), text(QStringLiteral("BRZTQK")))
            .In(QStringLiteral("AS_BRJKQK"), text(QStringLiteral("BRJKQK")))
            .In(QStringLiteral("AD_CZY000"), LoginSession.OperatorId)
            .In(QStringLiteral("AS_CZYXM0"), QVariant())
            .In(QStringLiteral("AS_BRLX00"), visit->currentText().trimmed())
            .In(QStringLiteral("AS_YBICKH"), ybkh->text())
            .In(QStringLiteral("AS_YBID00"), ybid->text())
            .In(QStringLiteral("AS_YBLB00"), classCode)
            .In(QStringLiteral("AS_SFMZ00"), QStringLiteral("Y"))
            .In(QStringLiteral("AD_SFYD00"), ckSFYD00->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_SFYXJB"), ckSFYXJB->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
            .In(QStringLiteral("AS_BRSZSF"), text(QStringLiteral("BRSZSF")).trimmed())
            .In(QStringLiteral("AS_BRSZS0"), text(QStringLiteral("BRSZS0")).trimmed())
            .In(QStringLiteral("AS_BRSZZ0"), text(QStringLiteral("BRSZZ0")).trimmed())
            .In(QStringLiteral("AS_BRSZC0"), text(QStringLiteral("BRSZC0")).trimmed())
            .Messages()
            .In(QStringLiteral("AS_TSSXMC"), edTSSXMC->currentText().trimmed());
        dm().ExecProc(proc);
        // The procedure can report failure through its own messages without throwing, so this test
        // is needed beside the catch below. The rollback again precedes the message.
        if (proc.Failed()) {
            RollBackQuietly();
            ShowDetailMessage(QStringLiteral("操作失败"), proc.YHMSG0(), proc.SYSMSG());
            return;
        }
        // the master record and the mark are one unit
        if (blacklistInUse_)
            SetBlacklistMark(QString::number(PatientId), text(QStringLiteral("BRXM00")).trimmed(), text(QStringLiteral("BRXB00")).trimmed(),
                             ckHMD->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), MarkUnit::Caller);
        ExecSql(QStringLiteral("Commit"));
        // Comes after the commit, so that the submission concerns a record already saved. It is
        // skipped for a patient in hospital and for one without a card in state '1'.
        if (!inHospital) {
            q.Close();
            q.SetSql(QStringLiteral("select ICKH00 from IC_YHXX00 where BRID00 = :BRID00 and ZT0000 = '1'"));
            q.Bind(QStringLiteral("BRID00"), PatientId);
            q.Open();
            const QString card = q.IsEmpty() ? QString() : q.Field(0).AsString();
            q.Close();
            if (!card.isEmpty()) SubmitCitizenRecord(card, 1);
        }
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return;
    }
    close();
}

// ---- patient finder ------------------------------------------------------------------------------

TfrmMZSF_SearchPerson::TfrmMZSF_SearchPerson(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_SearchPerson"));
    setWindowTitle(QStringLiteral("查找病人"));
    auto* top = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pcSearch"));
    auto* cardTab = new QWidget(tabs);
    auto* cr = new QHBoxLayout(cardTab);
    edICKH00 = new QLineEdit(cardTab);
    edICKH00->setObjectName(QStringLiteral("edICKH00"));
    btnRead = psnButton(cardTab, QStringLiteral("读卡(&R)"), "btnRead");
    btnRead->setFlat(true);
    btnFindCard = psnButton(cardTab, QStringLiteral("查找(&U)"), "btnFindCard");
    cr->addWidget(new QLabel(QStringLiteral("就诊卡号"), cardTab));
    cr->addWidget(edICKH00, 1);
    cr->addWidget(btnRead);
    cr->addWidget(btnFindCard);
    auto* personTab = new QWidget(tabs);
    auto* pr = new QHBoxLayout(personTab);
    edBRXM00 = new QLineEdit(personTab);
    edBRXM00->setObjectName(QStringLiteral("edBRXM00"));
    edBRBLH0 = new QLineEdit(personTab);
    edBRBLH0->setObjectName(QStringLiteral("edBRBLH0"));
    btnFindPerson = psnButton(personTab, QStringLiteral("查找(&U)"), "btnFindPerson");
    pr->addWidget(new QLabel(QStringLiteral("姓名"), personTab));
    pr->addWidget(edBRXM00, 1);
    pr->addWidget(new QLabel(QStringLiteral("病历号"), personTab));
    pr->addWidget(edBRBLH0, 1);
    pr->addWidget(btnFindPerson);
    tabs->addTab(cardTab, QStringLiteral("按就诊卡(&I) "));
    tabs->addTab(personTab, QStringLiteral("按病人信息(&P) "));
    top->addWidget(tabs);
    top->addWidget(new QLabel(QStringLiteral("查询结果列表显示:"), this));
    qryPatients = new TGridQuery(this);
    grdPatients = new TDBGridEh(this);
    grdPatients->setObjectName(QStringLiteral("grdPatients"));
    grdPatients->SetDataSet(qryPatients);
    // Column name, caption and width in pixels, the width as text so that one array type holds all
    // three.
    const char* const cols[][3] = {{"BRXM00", "姓名", "70"},     {"BRXB00", "性别", "40"},     {"BRCSRQ", "出生年月", "80"},
                                   {"FBMC00", "费别", "70"},     {"BRBLH0", "病历号", "110"},  {"BRDH00", "家庭电话", "100"},
                                   {"BRJTDZ", "病人地址", "160"}, {"BRLXDH", "联系电话", "100"}, {"BRZJLX", "证件类型", "70"},
                                   {"BRZJBH", "证件编号", "150"}};
    for (const auto& c : cols) grdPatients->AddColumn(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]), QByteArray(c[2]).toInt());
    grdPatients->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPatients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(grdPatients, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSelect = psnButton(this, QStringLiteral("选定(&O)"), "btnSelect");
    // The only default button, so Enter selects the current row when the focus is outside the
    // search fields. Within those fields eventFilter takes Enter first and searches instead.
    btnSelect->setDefault(true);
    btnExit = psnButton(this, QStringLiteral("退出(&X)"), "btnExit");
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    connect(edICKH00, &QLineEdit::textChanged, this, &TfrmMZSF_SearchPerson::updateButtons);
    connect(edBRXM00, &QLineEdit::textChanged, this, &TfrmMZSF_SearchPerson::updateButtons);
    connect(edBRBLH0, &QLineEdit::textChanged, this, &TfrmMZSF_SearchPerson::updateButtons);
    connect(tabs, &QTabWidget::currentChanged, this, [this](int i) {
        updateButtons();
        if (i == 1) edBRXM00->setFocus();
    });
    connect(qryPatients, &TGridQuery::DataChanged, this, &TfrmMZSF_SearchPerson::updateButtons);
    connect(btnFindCard, &QPushButton::clicked, this, &TfrmMZSF_SearchPerson::FindPatients);
    connect(btnFindPerson, &QPushButton::clicked, this, &TfrmMZSF_SearchPerson::FindPatients);
    connect(btnRead, &QPushButton::clicked, this, &TfrmMZSF_SearchPerson::ReadCard);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmMZSF_SearchPerson::OpenSelected);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // A double click bypasses the button, so its enabled state is checked here to apply the same
    // condition.
    connect(grdPatients, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnSelect->isEnabled()) OpenSelected();
    });
    // The arrow keys move the list from anywhere in the dialog.
    for (QWidget* w : std::initializer_list<QWidget*>{edICKH00, edBRXM00, edBRBLH0, btnRead, btnFindCard, btnFindPerson,
                                                      btnSelect, btnExit, tabs->tabBar()})
        w->installEventFilter(this);
    SetupCardEdit(btnRead, edICKH00);
    updateButtons();
}

// The mode is more than a title: OpenSelected compares it with "预约挂号" to start a booking, and any
// other value opens the edit window. For that mode the title reads "门诊病人预约挂号->查询病人".
void TfrmMZSF_SearchPerson::SetMode(const QString& mode) {
    mode_ = mode;
    setWindowTitle(mode == QStringLiteral("修改病人信息") ? QStringLiteral("修改病人基本信息->查询病人")
                                                         : QStringLiteral("门诊病人") + mode + QStringLiteral("->") + QStringLiteral("查询病人"));
    tabs->setCurrentIndex(0);
}

void TfrmMZSF_SearchPerson::updateButtons() {
    btnFindCard->setEnabled(!edICKH00->text().trimmed().isEmpty());
    btnFindPerson->setEnabled(!edBRXM00->text().trimmed().isEmpty() || !edBRBLH0->text().trimmed().isEmpty());
    btnSelect->setEnabled(qryPatients->Active() && !qryPatients->IsEmpty());
}

bool TfrmMZSF_SearchPerson::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // The test for an empty list also protects the clamp, whose upper bound would otherwise be
        // -1, below its lower bound. With five rows, Down on row 4 gives 5 and is held at 4; Up on
        // row 0 stays at 0.
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && qryPatients->Active() && !qryPatients->IsEmpty()) {
            const int row = std::clamp(grdPatients->Row() + (k->key() == Qt::Key_Down ? 1 : -1), 0, qryPatients->RecordCount() - 1);
            grdPatients->SetCurrentCell(row, 0);
            return true;
        }
        const bool enter = isEnter(event);
        if (watched == edICKH00) {
            // Enter too goes to the card read first: it turns a swiped track into the card number.
            int key = k->key();
            try {
                ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, key);
            } catch (const std::exception&) {
                // Clearing the field also disables the find button through textChanged, so Enter
                // after a failed read does not start a search.
                edICKH00->clear();
            }
            if (enter) {
                if (btnFindCard->isEnabled()) FindPatients();
                return true;
            }
            // A key set to 0 by the card read counts as used up and must not reach the edit as
            // well.
            if (key == 0) return true;
        } else if (enter && (watched == edBRXM00 || watched == edBRBLH0)) {
            // With both fields blank the button is disabled, and Enter moves to the other field
            // instead of searching.
            if (btnFindPerson->isEnabled()) FindPatients();
            else (watched == edBRXM00 ? edBRBLH0 : edBRXM00)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMZSF_SearchPerson::ReadCard() {
    PromptInsertCard(1);
    QString card;
    ReadCardChecked(QStringLiteral("1"), card);
    edICKH00->setText(card);
    if (!card.trimmed().isEmpty()) FindPatients();
}

// Builds the query from the current tab, opens it and selects the first row. The old result is
// closed first, so a failed or abandoned search never leaves earlier patients available for
// selection.
void TfrmMZSF_SearchPerson::FindPatients() {
    // The condition that is always true lets each later one be added with " and", whichever fields
    // are filled.
    QString sql = QStringLiteral("select A.* from VW_SF_BRXX00 A where 1 = 1");
    qryPatients->Close();
    DbBinds binds;
    bool incremental = false;
    if (tabs->currentIndex() == 0) {
        if (edICKH00->text().trimmed().isEmpty()) return;
        // Only a card in state '1' leads to its patient; a number in another state finds nothing.
        sql += QStringLiteral(" and A.BRID00 in (select BRID00 from IC_YHXX00 where ICKH00 = :card and ZT0000 = '1')");
        qryPatients->SetSql(sql);
        qryPatients->Bind(QStringLiteral("card"), edICKH00->text());
    } else {
        // The values wait in this list because the statement is still growing. Once its text is
        // final, they are bound by name.
        QList<QPair<QString, QString>> values;
        if (!edBRXM00->text().trimmed().isEmpty()) {
            sql += QStringLiteral(" and A.BRXM00 like :name");
            values.append({QStringLiteral("name"), LikePrefixValue(edBRXM00->text().trimmed())});
        }
        if (!edBRBLH0->text().trimmed().isEmpty()) {
            sql += QStringLiteral(" and A.BRBLH0 like :blh");
            values.append({QStringLiteral("blh"), LikePrefixValue(edBRBLH0->text().trimmed())});
        }
        if (LoadedParameters.SF_SFXMYBJK == QLatin1String("Y")) {
            // any patient, newest first (a name or record-number prefix always narrows it)
            sql += QStringLiteral(" order by A.CZRQ00 desc, A.BRID00 desc");
        } else {
            // Without the parameter, only patients holding a card in state '1' are listed, and the
            // result is opened incrementally, keyed by BRID00. The sorted variant above uses the
            // ordinary mode.
            sql += QStringLiteral(" and exists (select 1 from IC_YHXX00 c where c.BRID00 = A.BRID00 and c.ZT0000 = '1')");
            qryPatients->SetIncremental(200, {QStringLiteral("BRID00")});
            incremental = true;
        }
        qryPatients->SetSql(sql);
        for (const auto& v : values) qryPatients->Bind(v.first, v.second);
    }
    // The query object is reused between searches, so the incremental mode of an earlier one has
    // to be switched off before opening.
    if (!incremental) qryPatients->SetIncremental(0, {});
    try {
        qryPatients->Open();
    } catch (const EDatabaseError& e) {
        qryPatients->Close();
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        updateButtons();
        return;
    }
    updateButtons();
    if (qryPatients->IsEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("系统查找不到满足条件的信息!"), IconQuestion);
        (tabs->currentIndex() == 0 ? edICKH00 : edBRBLH0)->setFocus();
        return;
    }
    // Selecting the first row lets Enter or the select button work at once, as OpenSelected needs
    // a current row.
    grdPatients->SetCurrentCell(0, 0);
}

void TfrmMZSF_SearchPerson::OpenSelected() {
    const int row = grdPatients->Row();
    if (!qryPatients->Active() || row < 0 || row >= qryPatients->RecordCount()) return;
    QMap<QString, QString> values;
    // Names are put in upper case because FillFromPatient and the booking arguments look them up
    // that way. The values are the grid's display texts, not the raw field values.
    for (int i = 0; i < qryPatients->FieldCount(); ++i)
        values.insert(qryPatients->FieldName(i).toUpper(), qryPatients->DisplayText(row, qryPatients->FieldName(i)));
    const qint64 patient = values.value(QStringLiteral("BRID00")).toLongLong();
    try {
        if (mode_ == QStringLiteral("预约挂号")) {
            DbQuery& q = dm().qryGeneral;
            q.Close();
            q.SetSql(QStringLiteral("select  *  from  sf_brzhxx  where  jflbid = 1 and brid00 =:lvBRID00"));
            q.Bind(QStringLiteral("lvBRID00"), patient);
            q.Open();
            // Booking requires a row in sf_brzhxx with jflbid 1. Without one the dialog stays
            // open, so that another patient can be chosen.
            const bool account = !q.IsEmpty();
            q.Close();
            if (!account) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("您所选择的病人没有预交金账户,不能进行预约挂号!"), IconInformation);
                return;
            }
            TWindowRequest r;
            r.className = QStringLiteral("TfrmMZSF_YYGH00");
            // The new window belongs to the dialog's parent, not to the dialog, so that it can
            // outlive the dialog, which is accepted right afterwards. The edit window below is
            // created in the same way.
            r.owner = parentWidget();
            for (const char* c : {"BRID00", "BRBLH0", "BRXM00", "BRXB00", "BRCSRQ", "FBMC00", "BRZJBH", "BRZJLX", "BRMZ00",
                                  "BRZY00", "TYDWMC", "BRDH00", "BRJTDZ"})
                r.args.append({QString::fromLatin1(c), values.value(QString::fromLatin1(c))});
            const QString visit = values.value(QStringLiteral("BRLX00")).trimmed();
            r.args.append({QStringLiteral("BRLX00"), visit.isEmpty() ? QStringLiteral("初诊") : visit});
            if (QWidget* w = CreateRegisteredWindow(r)) w->show();
        } else {
            auto* w = new TfrmMZSF_ShowPsnInfo(parentWidget());
            // Must precede the fill, which reads the blacklist mark by this id.
            w->PatientId = patient;
            w->FillFromPatient(values);
            LastEditWindow = w;
            w->show();
            w->raise();
        }
    } catch (const EDatabaseError& e) {
        // Returning before accept keeps the dialog and its list open, so the operator can try
        // again.
        ShowDbError(QStringLiteral("查询失败"), QStringLiteral("系统查询失败!"), e.message());
        return;
    }
    accept();
}

// Lets the finder be created by class name through the window registry. The mode comes from the
// request and has to be set before a patient is chosen.
KAVREL_REGISTER_WINDOW(TfrmMZSF_SearchPerson, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_SearchPerson(r.owner);
    w->SetMode(r.mode);
    return w;
});
