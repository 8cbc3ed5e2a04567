/*
 * Builds and drives the outpatient registration window: one tab for card holders, one for other
 * patients, and a shared strip with count, booklet, receipt numbers and account. The constructor
 * creates the widgets, connects them and then loads parameters and lists, so most setters already
 * fire handlers while the window is being set up or reset. A doctor is chosen through the number
 * table picker or a free staff picker; both fill the visible name edits, the hidden id edits and
 * State, from which the fees are recomputed. F4, the save button and the key handler meet in one
 * action. Because handlers clear dependent fields, a department must be filled in before its
 * doctor and number table.
 */
#include "registration/registrationwindow.h"

#include "cards/cardcheck.h"
#include "cards/cardinput.h"
#include "cards/cardreading.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "insurance/exchange.h"
#include "registration/numbertablepicker.h"
#include "registration/registrationchecks.h"
#include "registration/schedulewidgets.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

// When set, runs in place of LoadCardHolder after Enter in the card edit has produced a card
// number; it gets the window itself, so it can read and fill the fields.
std::function<void(TfrmMZSF_BRGH00&)> TfrmMZSF_BRGH00::LoadCardHolderHook;
// When set, runs in place of BitBtn2Click for F4 and for the save button, since both go through
// Action1.
std::function<void(TfrmMZSF_BRGH00&)> TfrmMZSF_BRGH00::SaveHook;

namespace {
const QColor kMenuColour(240, 240, 240);

// Makes a field read-only instead of disabling it, so its text can still be focused, selected and
// copied. The grey base colour has to be set by hand because read-only alone does not change the
// background.
void setEditable(QLineEdit* e, bool editable) {
    e->setReadOnly(!editable);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, editable ? QColor(Qt::white) : kMenuColour);
    e->setPalette(p);
}

// A combo has no read-only state of its own, so locking it means disabling it; the colour is kept
// in step with setEditable so that locked combos and locked edits look alike.
void setComboEnabled(QComboBox* c, bool enabled) {
    c->setEnabled(enabled);
    QPalette p = c->palette();
    p.setColor(QPalette::Base, enabled ? QColor(Qt::white) : kMenuColour);
    c->setPalette(p);
}

// For amounts the window computes itself: the clerk cannot type into them, while setText from code
// still works and still emits textChanged.
void redText(QLineEdit* e) {
    QPalette p = e->palette();
    p.setColor(QPalette::Text, Qt::red);
    e->setPalette(p);
    e->setReadOnly(true);
}

// Selects the item equal to `text`; a combo without items is blanked, otherwise it stays as it is.
void selectEqual(QComboBox* c, const QString& text) {
    if (c->count() == 0) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
        return;
    }
    const int i = c->findText(text, Qt::MatchExactly);
    if (i >= 0) c->setCurrentIndex(i);
}

// The card-holder tab's staff picker: staff whose kinds include "1", not deleted.
const QString kStaffKindDoctorFilter = QStringLiteral("YGXZ00 like '%1%' and CZBZ00 <> '2'");

// Each pair is a column and its caption. The order of the pairs matters: readers of
// SelectedValues() use the position, so inserting a column in the middle shifts what they get. The
// call replaces the whole query option, therefore extra fields have to be added after it.
void lookupFields(TInputEditBDE* e, const QString& table, std::initializer_list<std::pair<const char*, const char*>> fields,
                  const char* bm, const char* mc, const char* py, const char* wb, const QString& filter = {}) {
    TQueryOption o;
    o.TableName = table;
    for (const auto& f : fields) o.AddField(QLatin1String(f.first), QString::fromUtf8(f.second), 80);
    o.InputFieldBM = QLatin1String(bm);
    o.InputFieldMC = QLatin1String(mc);
    o.InputFieldPYM = QLatin1String(py);
    o.InputFieldWBM = QLatin1String(wb);
    o.FilterStr = filter;
    e->setQueryOption(o);
}
}  // namespace

void SetRegistrationFieldEditable(QLineEdit* edit, bool editable) { setEditable(edit, editable); }
void SetRegistrationComboEnabled(QComboBox* combo, bool enabled) { setComboEnabled(combo, enabled); }

// Names a widget and appends it to Components in order of creation. CheckRequiredFields hands that
// list on together with an INI file, so a field created without this helper is not looked at
// there.
template <class W>
W* TfrmMZSF_BRGH00::component(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    Components << w;
    return w;
}

// Works in a fixed order: create the widgets, connect the signals, install the save handlers, then
// run FormShow. The mode is not known yet at this point; the window factory sets it with SetMode
// once the constructor has returned.
TfrmMZSF_BRGH00::TfrmMZSF_BRGH00(QMdiArea* area) : TfrmOperateModel(area) {
    setObjectName(QStringLiteral("frmMZSF_BRGH00"));
    setWindowTitle(QStringLiteral("门诊病人挂号登记"));

    PageControl1 = component(new QTabWidget(this), "PageControl1");
    PageControl1->setToolTip(QStringLiteral("带*项是必须输入的项目"));
    TabSheet1 = component(new QWidget, "TabSheet1");
    TabSheet2 = component(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet1, QStringLiteral("持卡病人挂号(&I) "));
    PageControl1->addTab(TabSheet2, QStringLiteral("其它病人挂号(&G) "));

    // ---- card-holder tab ----
    auto* g1 = new QGridLayout(TabSheet1);
    auto le = [this](QWidget* parent, const char* name) { return component(new QLineEdit(parent), name); };
    // Puts a caption and its field into the grid. A logical column is two grid columns, caption
    // and field: column 2 with span 2 puts the caption in grid column 4 and the field in 5 to 7,
    // as 2 * 2 - 1 = 3. The caption is kept nowhere else; its buddy link is how FormShow finds it
    // again.
    auto place = [](QGridLayout* g, int row, int col, const QString& caption, QWidget* w, int span = 1) {
        auto* l = new QLabel(caption, w->parentWidget());
        l->setBuddy(w);
        // Fields share the width evenly, whatever their own preferred widths.
        w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
        w->setMinimumWidth(80 * span);
        g->addWidget(l, row, col * 2, Qt::AlignRight);
        g->addWidget(w, row, col * 2 + 1, 1, span * 2 - 1);
    };
    // The registration choice below a tab's patient fields: department, category, doctor and fees.
    const auto choice = [&](QGridLayout* g, QWidget* t, const char* suffix, const QString& remark, TInputEditBDE*& dept,
                            QLineEdit*& deptNo, TInputEditBDE*& category, QLineEdit*& doctor, QLineEdit*& doctorNo,
                            QLineEdit*& fee, QLineEdit*& extra) {
        // Returns the byte array by value, so constData() is valid until the end of the calling
        // statement. That is enough because component() copies the name into a QString. The suffix
        // is empty on the card-holder tab and "_2" on the other one.
        const auto name = [&](const char* base) { return QByteArray(base) + suffix; };
        auto* line = new QFrame(t);
        line->setFrameShape(QFrame::HLine);
        g->addWidget(line, 6, 0, 1, 8);
        dept = component(new TInputEditBDE(t), name("edGHKSMC").constData());
        place(g, 7, 0, QStringLiteral("挂号科室*"), dept);
        // The department and doctor ids live in hidden edits beside the visible names. Code that
        // sets a name has to set the id as well, since the fee calculation reads the department id
        // from here.
        deptNo = le(t, name("edGHKSBH").constData());
        deptNo->hide();
        category = component(new TInputEditBDE(t), name("edGHLBMC").constData());
        place(g, 7, 1, QStringLiteral("挂号类别*"), category);
        doctor = le(t, name("edYSXM00").constData());
        doctor->setToolTip(QStringLiteral("按*号后进入'自由挂号'"));
        place(g, 7, 2, QStringLiteral("医生姓名"), doctor);
        doctorNo = le(t, name("edYSXKH0").constData());
        doctorNo->hide();
        fee = le(t, name("edGHF000").constData());
        redText(fee);
        place(g, 8, 0, QStringLiteral("金额合计"), fee);
        extra = le(t, name("edGHFJF0").constData());
        redText(extra);
        place(g, 8, 1, remark, extra, 3);
    };
    QWidget* t1 = TabSheet1;
    edICKH00 = le(t1, "edICKH00");
    edICKH00->setToolTip(QStringLiteral("Alt+A  建卡"));
    BitBtn1 = component(new QPushButton(QStringLiteral("读卡(&R)"), t1), "BitBtn1");
    BitBtn1->setAutoDefault(false);
    auto* card = new QWidget(t1);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(0, 0, 0, 0);
    // The card edit and the read button were created on the tab and move into the container here,
    // so that the card number, password and buttons share one grid cell.
    edICKH00->setParent(card);
    BitBtn1->setParent(card);
    cardRow->addWidget(edICKH00, 1);
    cardRow->addWidget(BitBtn1);
    SpeedButton8 = component(new QToolButton(card), "SpeedButton8");
    SpeedButton8->setText(QStringLiteral("建卡(&A)"));
    cardRow->addWidget(SpeedButton8);
    // The caption's buddy is the container, which takes no input itself; a focus request on it is
    // passed on to the card number.
    card->setFocusProxy(edICKH00);
    place(g1, 0, 0, QStringLiteral("就诊卡(&K)"), card, 2);
    edICKMM0 = le(card, "edICKMM0");
    UsePasswordEcho(edICKMM0);
    edICKMM0->setPlaceholderText(QStringLiteral("密码"));
    edICKMM0->setMaximumWidth(100);
    cardRow->insertWidget(1, edICKMM0);  // beside the card number when the password is asked
    edICKMM0->hide();
    edSFYBGH = le(t1, "edSFYBGH");
    place(g1, 0, 2, QStringLiteral("病人类别"), edSFYBGH);
    edBRBLH0 = le(t1, "edBRBLH0");
    place(g1, 0, 3, QStringLiteral("病 历 号"), edBRBLH0);
    edBRXM00 = le(t1, "edBRXM00");
    place(g1, 1, 0, QStringLiteral("姓    名"), edBRXM00);
    edBRXB00 = le(t1, "edBRXB00");
    place(g1, 1, 1, QStringLiteral("性    别"), edBRXB00);
    edBRCSRQ = le(t1, "edBRCSRQ");
    place(g1, 1, 2, QStringLiteral("出生日期"), edBRCSRQ);
    edBRZJBH = le(t1, "edBRZJBH");
    place(g1, 1, 3, QStringLiteral("证件号码"), edBRZJBH);
    edBRZJLX = le(t1, "edBRZJLX");
    place(g1, 2, 0, QStringLiteral("证件类型"), edBRZJLX);
    auto* fee = new QWidget(t1);
    auto* feeRow = new QHBoxLayout(fee);
    feeRow->setContentsMargins(0, 0, 0, 0);
    // The look-up and the plain edit share one cell as alternatives: FormShow shows one of the
    // two, depending on SF_GFBRSFKAZFGH.
    edBRFBMC = component(new TInputEditBDE(fee), "edBRFBMC");
    edBRFBMC_0 = le(fee, "edBRFBMC_0");
    edBRZTQK = le(fee, "edBRZTQK");
    edBRZTQK->setMaximumWidth(60);
    feeRow->addWidget(edBRFBMC, 1);
    feeRow->addWidget(edBRFBMC_0, 1);
    feeRow->addWidget(edBRZTQK);
    place(g1, 2, 1, QStringLiteral("费    别"), fee);
    edYBZXMC = le(t1, "edYBZXMC");
    place(g1, 2, 2, QStringLiteral("投保类别"), edYBZXMC);
    edGFZH00 = le(t1, "edGFZH00");
    place(g1, 2, 3, QStringLiteral("公费证号"), edGFZH00);
    edBRZY00 = le(t1, "edBRZY00");
    place(g1, 3, 0, QStringLiteral("职    业"), edBRZY00);
    edBRMZ00 = le(t1, "edBRMZ00");
    place(g1, 3, 1, QStringLiteral("民    族"), edBRMZ00);
    edBRJTDZ = le(t1, "edBRJTDZ");
    place(g1, 3, 2, QStringLiteral("家庭地址"), edBRJTDZ, 2);
    edTYDWMC = le(t1, "edTYDWMC");
    place(g1, 4, 0, QStringLiteral("单位名称"), edTYDWMC);
    edBRDH00 = le(t1, "edBRDH00");
    place(g1, 4, 1, QStringLiteral("家庭电话"), edBRDH00);
    edBRHYZK = le(t1, "edBRHYZK");
    place(g1, 4, 2, QStringLiteral("婚姻状况"), edBRHYZK);
    edSFCZ00 = le(t1, "edSFCZ00");
    place(g1, 4, 3, QStringLiteral("初 复 诊"), edSFCZ00);
    edLNYD00 = component(new QComboBox(t1), "edLNYD00");
    edLNYD00->addItems({QStringLiteral("否"), QStringLiteral("是")});
    place(g1, 5, 0, QStringLiteral("优    待*"), edLNYD00);
    edYXJB00 = component(new QComboBox(t1), "edYXJB00");
    edYXJB00->setEditable(true);
    place(g1, 5, 1, QStringLiteral("优先级别*"), edYXJB00);
    CheckBox1 = component(new QCheckBox(QStringLiteral("就诊时间"), t1), "CheckBox1");
    JZSJ01 = component(new QTimeEdit(t1), "JZSJ01");
    JZSJ01->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    g1->addWidget(CheckBox1, 5, 4, Qt::AlignRight);
    g1->addWidget(JZSJ01, 5, 5);
    LBCARD = component(new QLabel(t1), "LBCARD");
    LBCARD->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    g1->addWidget(LBCARD, 5, 6, 1, 2);
    choice(g1, t1, "", QStringLiteral("备    注"), edGHKSMC, edGHKSBH, edGHLBMC, edYSXM00, edYSXKH0, edGHF000, edGHFJF0);
    edGHF000->setFixedWidth(272);
    EditZCMC = component(new TInputEditBDE(t1), "EditZCMC");
    edYSXM00_2_1 = component(new TInputEditBDE(t1), "edYSXM00_2_1");
    edYSXM00_2_4 = component(new TInputEditBDE(t1), "edYSXM00_2_4");
    // These pickers are not placed in the grid. StartFreeRegistration lays a staff picker over the
    // doctor edit when it is needed, and eventFilter hides it again once it loses the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{EditZCMC, edYSXM00_2_1, edYSXM00_2_4}) w->hide();
    g1->setRowStretch(9, 1);
    // Stretches the odd grid columns, which hold the fields, and leaves the caption columns at
    // their natural width.
    for (int c = 1; c < 8; c += 2) g1->setColumnStretch(c, 1);

    // ---- other-patient tab ----
    QWidget* t2 = TabSheet2;
    auto* g2 = new QGridLayout(t2);
    rbFYBGH0 = component(new QRadioButton(QStringLiteral("非医保病人挂号登记(&Z)"), t2), "rbFYBGH0");
    rbYBBRGH = component(new QRadioButton(QStringLiteral("医保病人挂号登记(&Y)"), t2), "rbYBBRGH");
    btnGHSK = component(new QPushButton(QStringLiteral("医保刷卡(&K)"), t2), "btnGHSK");
    btnGHSK->setAutoDefault(false);
    rbFYBGH0->setChecked(true);
    auto* kind = new QHBoxLayout;
    kind->addWidget(rbFYBGH0);
    kind->addWidget(rbYBBRGH);
    kind->addWidget(btnGHSK);
    kind->addStretch();
    g2->addLayout(kind, 0, 0, 1, 8);
    edBRBLH0_2 = le(t2, "edBRBLH0_2");
    place(g2, 1, 0, QStringLiteral("病历号*(&1)"), edBRBLH0_2);
    edBRXM00_2 = le(t2, "edBRXM00_2");
    edBRXM00_2->setToolTip(QStringLiteral("请输入病人姓名"));
    place(g2, 1, 1, QStringLiteral("姓 名*(&2)"), edBRXM00_2);
    edBRXB00_2 = component(new QComboBox(t2), "edBRXB00_2");
    edBRXB00_2->setEditable(true);
    edBRXB00_2->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // Adding items to an empty combo selects the first one, so the selection is taken back here;
    // otherwise a sex the clerk has not chosen would look like an entry.
    edBRXB00_2->setCurrentIndex(-1);
    place(g2, 1, 2, QStringLiteral("性 别*(&3)"), edBRXB00_2);
    edBRCSRQ_2 = le(t2, "edBRCSRQ_2");
    edBRCSRQ_2->setPlaceholderText(QStringLiteral("YYYY.MM.DD"));
    place(g2, 1, 3, QStringLiteral("出生日期"), edBRCSRQ_2);
    edBRLL00_2 = le(t2, "edBRLL00_2");
    edBRLL00_2->setMaxLength(2);
    place(g2, 2, 0, QStringLiteral("年    龄"), edBRLL00_2);
    edBRZJBH_2 = le(t2, "edBRZJBH_2");
    place(g2, 2, 1, QStringLiteral("证件号码"), edBRZJBH_2);
    edBRZJLX_2 = le(t2, "edBRZJLX_2");
    edBRZJLX_2->setText(QStringLiteral("身份证"));
    edBRZJLX_2->hide();
    edBRFBMC_2 = component(new TInputEditBDE(t2), "edBRFBMC_2");
    place(g2, 2, 2, QStringLiteral("费    别*"), edBRFBMC_2);
    edBRFBMC_21 = component(new QComboBox(t2), "edBRFBMC_21");
    edBRFBMC_21->hide();
    edYBZXMC_2 = component(new QComboBox(t2), "edYBZXMC_2");
    place(g2, 2, 3, QStringLiteral("投保类别*"), edYBZXMC_2);
    edGFZH00_2 = le(t2, "edGFZH00_2");
    place(g2, 3, 0, QStringLiteral("公费证号"), edGFZH00_2);
    edBRZY00_2 = component(new QComboBox(t2), "edBRZY00_2");
    edBRZY00_2->setEditable(true);
    place(g2, 3, 1, QStringLiteral("职    业"), edBRZY00_2);
    edBRMZ00_2 = component(new QComboBox(t2), "edBRMZ00_2");
    edBRMZ00_2->setEditable(true);
    place(g2, 3, 2, QStringLiteral("民    族"), edBRMZ00_2);
    edBRHYZK_2 = component(new QComboBox(t2), "edBRHYZK_2");
    edBRHYZK_2->addItems({QStringLiteral("已婚"), QStringLiteral("未婚")});
    edBRHYZK_2->setCurrentIndex(-1);
    place(g2, 3, 3, QStringLiteral("婚姻状况"), edBRHYZK_2);
    edBRJTDZ_2 = le(t2, "edBRJTDZ_2");
    edBRJTDZ_2->setToolTip(QStringLiteral("按空格键选择地址"));
    place(g2, 4, 0, QStringLiteral("家庭地址"), edBRJTDZ_2, 2);
    edTYDWMC_2 = le(t2, "edTYDWMC_2");
    place(g2, 4, 2, QStringLiteral("单位名称"), edTYDWMC_2);
    edBRDH00_2 = le(t2, "edBRDH00_2");
    place(g2, 4, 3, QStringLiteral("家庭电话"), edBRDH00_2);
    edSFCZ00_2 = component(new QComboBox(t2), "edSFCZ00_2");
    edSFCZ00_2->addItems({QStringLiteral("初诊"), QStringLiteral("复诊")});
    edSFCZ00_2->setCurrentIndex(-1);
    place(g2, 5, 0, QStringLiteral("初复诊*(&4)"), edSFCZ00_2);
    edLNYD00_2 = component(new QComboBox(t2), "edLNYD00_2");
    edLNYD00_2->addItems({QStringLiteral("否"), QStringLiteral("是")});
    place(g2, 5, 1, QStringLiteral("优    待*"), edLNYD00_2);
    edYXJB00_2 = component(new QComboBox(t2), "edYXJB00_2");
    edYXJB00_2->setEditable(true);
    place(g2, 5, 2, QStringLiteral("优先级别*"), edYXJB00_2);
    CheckBox2 = component(new QCheckBox(QStringLiteral("就诊时间"), t2), "CheckBox2");
    JZSJ02 = component(new QTimeEdit(t2), "JZSJ02");
    JZSJ02->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    g2->addWidget(CheckBox2, 5, 6, Qt::AlignRight);
    g2->addWidget(JZSJ02, 5, 7);
    choice(g2, t2, "_2", QStringLiteral("备     注"), edGHKSMC_2, edGHKSBH_2, edGHLBMC_2, edYSXM00_2, edYSXKH0_2, edGHF000_2,
           edGHFJF0_2);
    ckBRBGK0 = component(new QCheckBox(QStringLiteral("补卡(&B)"), t2), "ckBRBGK0");
    edICKH00_2 = le(t2, "edICKH00_2");
    g2->addWidget(ckBRBGK0, 7, 6, Qt::AlignRight);
    g2->addWidget(edICKH00_2, 7, 7);
    edYSXM00_2_2 = component(new TInputEditBDE(t2), "edYSXM00_2_2");
    edYSXM00_2_3 = component(new TInputEditBDE(t2), "edYSXM00_2_3");
    Edit_DZMC = component(new TInputEditBDE(t2), "Edit_DZMC");
    for (QWidget* w : std::initializer_list<QWidget*>{edYSXM00_2_2, edYSXM00_2_3, Edit_DZMC}) w->hide();
    g2->setRowStretch(9, 1);
    for (int c = 1; c < 8; c += 2) g2->setColumnStretch(c, 1);

    // ---- panel below the tabs and the bottom bar ----
    auto* panel = new QGroupBox(this);
    auto* p = new QHBoxLayout(panel);
    SpeedButton5 = component(new QToolButton(panel), "SpeedButton5");
    SpeedButton5->setText(QStringLiteral("挂号次数&5"));
    SpeedButton5->setAutoRaise(true);
    edGHCS00 = le(panel, "edGHCS00");
    // One character limits the count to a single digit, in line with RegistrationCountFromText,
    // which accepts 1 to 9.
    edGHCS00->setMaxLength(1);
    edGHCS00->setFixedWidth(40);
    edGHCS00->setText(QStringLiteral("1"));
    ckGetBLF000 = component(new QCheckBox(QStringLiteral("病历本费(&S)"), panel), "ckGetBLF000");
    edGHDXH0 = le(panel, "edGHDXH0");
    edFPXH00 = le(panel, "edFPXH00");
    p->addWidget(SpeedButton5);
    p->addWidget(edGHCS00);
    p->addSpacing(16);
    p->addWidget(ckGetBLF000);
    p->addSpacing(16);
    p->addWidget(new QLabel(QStringLiteral("挂号单号"), panel));
    p->addWidget(edGHDXH0);
    p->addWidget(new QLabel(QStringLiteral("收费票据"), panel));
    p->addWidget(edFPXH00);
    p->addStretch();

    auto* bar = new QHBoxLayout;
    sptZHLBMC = component(new QLabel(QStringLiteral("账户名称(&6)"), this), "sptZHLBMC");
    edYJJZH0 = component(new QComboBox(this), "edYJJZH0");
    edYJJZH0->setMinimumWidth(120);
    sptZHLBMC->setBuddy(edYJJZH0);
    edJFLBID = le(this, "edJFLBID");
    edJFLBID->hide();
    edZHYE00 = le(this, "edZHYE00");
    setEditable(edZHYE00, false);
    edDZQB = le(this, "edDZQB");
    edDZQB->hide();
    Label41 = component(new QLabel(this), "Label41");
    BtnIKYYGH = component(new QPushButton(QStringLiteral("网上预约(&W)"), this), "BtnIKYYGH");
    BitBtn2 = component(new QPushButton(QStringLiteral("挂号(F4)"), this), "BitBtn2");
    BitBtn3 = component(new QPushButton(QStringLiteral("退出(Esc)"), this), "BitBtn3");
    for (QPushButton* b : {BtnIKYYGH, BitBtn2, BitBtn3}) b->setAutoDefault(false);
    bar->addWidget(sptZHLBMC);
    bar->addWidget(edYJJZH0);
    bar->addWidget(new QLabel(QStringLiteral("账户余额"), this));
    bar->addWidget(edZHYE00);
    bar->addSpacing(12);
    bar->addWidget(Label41, 1);
    bar->addWidget(BtnIKYYGH);
    bar->addWidget(BitBtn2);
    bar->addWidget(BitBtn3);

    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addWidget(panel);
    v->addLayout(bar);

    Action1 = new QAction(QStringLiteral("挂号(F4)"), this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(Qt::Key_F4);
    // Limits F4 to the focus being inside this window, so that other windows open in the same
    // program can use the key for themselves.
    Action1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Action1);
    connect(Action1, &QAction::triggered, this, [this] {
        if (SaveHook)
            SaveHook(*this);
        else
            BitBtn2Click();
    });
    // The button triggers the action instead of calling the save directly, which keeps SaveHook
    // effective for mouse and keyboard alike.
    connect(BitBtn2, &QPushButton::clicked, Action1, &QAction::trigger);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmMZSF_BRGH00::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmMZSF_BRGH00::BitBtn1Click);
    edBRBLH0_2->installEventFilter(this);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmMZSF_BRGH00::PageControl1Change);
    connect(ckGetBLF000, &QCheckBox::toggled, this, &TfrmMZSF_BRGH00::ckGetBLF000Click);
    connect(edSFCZ00_2, &QComboBox::currentIndexChanged, this, &TfrmMZSF_BRGH00::edSFCZ00_2Change);
    connect(edGHKSMC, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edGHKSMCChange);
    connect(edGHLBMC, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edGHLBMCChange);
    connect(edGHLBMC_2, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edGHLBMC_2Change);
    connect(edBRLL00_2, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edBRLL00_2Change);
    connect(edBRCSRQ_2, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edBRCSRQ_2Change);
    connect(ckBRBGK0, &QCheckBox::clicked, this, &TfrmMZSF_BRGH00::ckBRBGK0Click);
    // The visit kind is filled only for a loaded patient, so its text tells whether there is
    // anything to charge. ResetForNextPatient clears it before it resets this combo, and so the
    // reset does not start a fee calculation.
    connect(edLNYD00, &QComboBox::currentIndexChanged, this, [this] {
        if (!edSFCZ00->text().trimmed().isEmpty()) RefreshFeesCard();
    });
    // The other tab uses the fee category as its sign that a patient is being entered. It is
    // cleared before this combo in ResetForNextPatient, for the same reason as on the card-holder
    // tab.
    connect(edLNYD00_2, &QComboBox::currentIndexChanged, this, [this] {
        if (!edBRFBMC_2->text().trimmed().isEmpty()) RefreshFeesOther();
    });
    // The clerk's own choice of the preference needs the fee category first; the window's resets
    // and presets set it without asking.
    connect(edLNYD00_2, &QComboBox::activated, this, [this] {
        if (edBRFBMC_2->text().trimmed().isEmpty())
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入病人费别的值1！"), 2);
    });
    // Unticking the visit time, a new time or the priority away from "预约" drops the choice.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        JZSJ01->setEnabled(on);
        if (!on) ClearRegistrationChoice(true);
    });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        JZSJ02->setEnabled(on);
        if (!on) ClearRegistrationChoice(false);
    });
    // Code that merely sets the clock's time has to block this signal, otherwise the department
    // and doctor already chosen would be dropped; FormShow and both TabSheetShow methods do so.
    connect(JZSJ01, &QTimeEdit::timeChanged, this, [this] { ClearRegistrationChoice(true); });
    connect(JZSJ02, &QTimeEdit::timeChanged, this, [this] { ClearRegistrationChoice(false); });
    // The priority drives the visit time box: "预约" ticks it, another text unticks it. Unticking
    // runs the toggled handler above, which disables the time and drops the registration choice,
    // so a mere change of priority can empty the doctor.
    connect(edYXJB00, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { CheckBox1->setChecked(t == QStringLiteral("预约")); });
    connect(edYXJB00_2, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { CheckBox2->setChecked(t == QStringLiteral("预约")); });
    connect(edGHKSMC_2, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edGHKSMC_2Change);
    // Emptying the name also drops the hidden id, so that no registration goes to a doctor who is
    // no longer shown. A change to another non-empty text leaves the id alone; whoever sets the
    // name sets the id too.
    connect(edYSXM00, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty()) edYSXKH0->clear();
    });
    connect(edYSXM00_2, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty()) edYSXKH0_2->clear();
    });
    // The staff pickers of a free registration hand their choice to the doctor edit when left.
    for (TInputEditBDE* e : {edYSXM00_2_1, edYSXM00_2_2, edYSXM00_2_3, edYSXM00_2_4}) e->installEventFilter(this);
    connect(edBRFBMC_2, &QLineEdit::textChanged, this, &TfrmMZSF_BRGH00::edBRFBMC_2Change);
    connectFieldHandlers();

    installSaveHandlers();
    setKeyPreview(true);
    FormShow();
}

TfrmMZSF_BRGH00::~TfrmMZSF_BRGH00() = default;

// Appends the first column of each row to the combo and does not clear it first, so callers that
// refill a list have to empty it. The binds fill :p0, :p1 and so on in order. It runs on the
// shared QueryTEMP, so a caller must not be reading a result from that query at the same time.
void TfrmMZSF_BRGH00::fillCombo(QComboBox* combo, const QString& sql, const QVariantList& binds) {
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(sql);
    for (int i = 0; i < binds.size(); ++i) q.Bind(QStringLiteral("p%1").arg(i), binds[i]);
    q.Open();
    for (; !q.Eof(); q.Next()) combo->addItem(q.Field(0).AsString());
    q.Close();
}

void TfrmMZSF_BRGH00::setupLookups() {
    const QString depts = RegistrationDeptFilter(GetCS(QStringLiteral("SF_MZGHKSXS"), QStringLiteral("0")), LoginSession.HospitalId);
    for (TInputEditBDE* e : {edGHKSMC, edGHKSMC_2}) {
        lookupFields(e, QStringLiteral("vw_sf_mzghks"), {{"BMMC00", "科室名称"}, {"BMBH00", "编号"}, {"PYSM00", "拼音码"}, {"WBSM00", "五笔码"}},
                     "BMBH00", "BMMC00", "PYSM00", "WBSM00", depts);
        // Added last, it is the fifth field and therefore index 4 of SelectedValues();
        // edGHKSMC_2Change reads it there to decide whether the chosen department drops the
        // registration category.
        e->QueryOption().AddField(QStringLiteral("KSGHDY"), QStringLiteral("类别限定"), 40, false);
        e->setOrderField(QStringLiteral("BMBH00"));
        // The department look-ups take the search field only: their matching stays their own.
        const TPPFXValue own = e->PPFX();
        e->TakeOperatorDefaults(30);
        e->setPPFX(own);
    }
    for (TInputEditBDE* e : {edGHLBMC, edGHLBMC_2}) {
        lookupFields(e, QStringLiteral("VW_BM_GHLBB0"),
                     {{"LBMC00", "挂号类别"}, {"LBBH00", "编号"}, {"PY0000", "拼音码"}, {"WB0000", "五笔码"}, {"XSXH00", "序号"}},
                     "LBBH00", "LBMC00", "PY0000", "WB0000");
        e->setOrderField(QStringLiteral("XSXH00"));
    }
    lookupFields(edBRFBMC, QStringLiteral("vw_sf_fybbrlb"),
                 {{"BRLBJC", "简称"}, {"YBMC00", "医保中心"}, {"FBMC00", "费别"}, {"FBBH00", "编号"}, {"YBZXLB", "中心类别"},
                  {"YBLB00", "医保类别"}, {"YBBRLB", "病人类别"}, {"PY0000", "拼音码"}, {"WB0000", "五笔码"}},
                 "FBBH00", "FBMC00", "PY0000", "WB0000");
    lookupFields(edBRFBMC_2, QStringLiteral("vw_bm_brfbb0"), {{"FBMC00", "费别"}, {"FBBH00", "编号"}, {"PY0000", "拼音码"}, {"WB0000", "五笔码"}},
                 "FBBH00", "FBMC00", "PY0000", "WB0000");
    // Code and name are the same column here: a place has no separate number, and its text is what
    // gets picked. Only entries with SFYX00 = 'Y' are offered.
    for (TInputEditBDE* e : {EditZCMC, Edit_DZMC})
        lookupFields(e, QStringLiteral("BM_BRXXZD"), {{"MC0000", "地址"}, {"PY0000", "拼音码"}, {"WB0000", "五笔码"}}, "MC0000", "MC0000",
                     "PY0000", "WB0000", QStringLiteral("SFYX00 = 'Y'"));
    // Places are found by their pinyin initials.
    for (TInputEditBDE* e : {EditZCMC, Edit_DZMC}) e->setInputFieldIndex(svPYM);
    // YGBH00 is deliberately the fifth column: eventFilter copies index 0 into the doctor's name
    // and index 4 into the hidden doctor id. The card number at index 1 serves for searching and
    // is not the id that is kept.
    const auto staff = [](TInputEditBDE* e, const QString& filter) {
        lookupFields(e, QStringLiteral("BM_YGBM00"),
                     {{"ZWXM00", "姓名"}, {"XKH000", "胸卡号"}, {"PYSM00", "拼音码"}, {"WBSM00", "五笔码"}, {"YGBH00", "编号"}},
                     "XKH000", "ZWXM00", "PYSM00", "WBSM00", filter);
    };
    staff(edYSXM00_2_1, kStaffKindDoctorFilter);
    staff(edYSXM00_2_2, QStringLiteral("CZBZ00 <> '2'"));
    staff(edYSXM00_2_3, QStringLiteral("CZBZ00 = '1'"));
    staff(edYSXM00_2_4, QStringLiteral("CZBZ00 = '1'"));
    for (TInputEditBDE* e : {edBRFBMC, edBRFBMC_2, edGHLBMC, edGHLBMC_2, edYSXM00_2_1, edYSXM00_2_2, edYSXM00_2_3, edYSXM00_2_4})
        e->TakeOperatorDefaults(30);
}

// Brings the window to its start state. The order counts: look-ups and lists have to exist before
// the presets select from them, and the booklet and item prices before the first fee text is
// built. It runs at the end of the constructor with the signals already connected, so steps that
// must not trigger handlers block them.
void TfrmMZSF_BRGH00::FormShow() {
    const TLoadedParameters& P = LoadedParameters;
    // 1: the public-care pre-validation needs its account list.
    if (P.SF_GHDLX0 == QLatin1String("9")) {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select 1 from BM_GYZHB0 limit 1"));
        q.Open();
        // An empty account list switches the pre-validation off; a single row is enough to switch
        // it on. With another value of SF_GHDLX0 the flag keeps what it had.
        PreValidationEnabled = q.IsEmpty() ? QStringLiteral("N") : QStringLiteral("Y");
        q.Close();
    }
    // 2-3
    State.RemainingAppointmentNumbers = State.RemainingOrdinaryNumbers = 0;
    State.PublicCareCountToday = 0;
    SetupCardEdit(BitBtn1, edICKH00);
    // 4-5
    setupLookups();
    // 6
    const bool feeLookup = P.SF_GFBRSFKAZFGH == QLatin1String("Y");
    edBRFBMC->setVisible(feeLookup);
    edBRFBMC_0->setVisible(!feeLookup);
    // 7
    edZHYE00->setText(QStringLiteral("0"));
    for (QLineEdit* e : {static_cast<QLineEdit*>(edGHLBMC), static_cast<QLineEdit*>(edGHLBMC_2),
                         static_cast<QLineEdit*>(edBRFBMC_2), edGHF000_2, edGHFJF0_2})
        e->clear();
    State.FeesOther = TTabFees();
    State.NumberTableId = 0;
    // Emptied first because fillCombo and the priority loop below only append; without this the
    // entries would double if the lists were loaded again.
    for (QComboBox* c : {edYXJB00, edYXJB00_2, edBRZY00_2, edBRMZ00_2, edYJJZH0, edBRFBMC_21}) c->clear();
    edYJJZH0->setEditText(QStringLiteral("现金结算"));
    edJFLBID->setText(QStringLiteral("0"));
    InsuranceExchangeState.setValue(QStringLiteral("csrq00"), QString());
    // 8: account types
    fillCombo(edYJJZH0, P.SF_GHDLX0 == QLatin1String("9")
                            ? QStringLiteral("select JFLBMC from bm_brjflb where jflbid = 0 order by jflbid")
                            : QStringLiteral("select JFLBMC from bm_brjflb where jflbid in (0, 1) order by jflbid"));
    if (edYJJZH0->count() > 0) edYJJZH0->setCurrentIndex(0);
    // 9: fee categories, the first one the default
    fillCombo(edBRFBMC_21, QStringLiteral("select FBMC00 from vw_bm_brfbb0 order by fbbh00"));
    // 10: priorities
    {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select HZLBMC from BM_HZLB00 order by XH0000, HZLBBH"));
        q.Open();
        bool first = true;
        for (; !q.Eof(); q.Next()) {
            const QString name = q.Field(0).AsString();
            if (first) {
                edYXJB00->setEditText(name);
                edYXJB00_2->setEditText(name);
                first = false;
            }
            // When the take-over flag is "Y" the appointment priority is left out of both lists.
            // The check comes after the first name has been used as start text, so skipping an
            // entry does not affect that step.
            if (AppointmentTakeOverFlag == QLatin1String("Y") && name == QStringLiteral("预约")) continue;
            edYXJB00->addItem(name);
            edYXJB00_2->addItem(name);
        }
        q.Close();
    }
    // 11
    fillCombo(edBRZY00_2, QStringLiteral("select MC0000 from XT_ZY0000 order by DM0000"));
    fillCombo(edBRMZ00_2, QStringLiteral("select MC0000 from XT_MZ0000 order by DM0000"));
    // Filling the empty combo selected its first entry; without this step each new patient would
    // start with an occupation and, in the next line, an ethnic group that nobody entered.
    edBRZY00_2->setCurrentIndex(-1);
    edBRMZ00_2->setCurrentIndex(-1);
    // 12
    LoadReceiptNumbers();
    // 13: the input method is the desktop's own here; nothing to switch.
    // 14
    State.BookletFee = ItemPrice(GetCS(QStringLiteral("SF_BLGBFSFXMBH"), QString())).value_or(Money());
    // 15
    PageControl1->blockSignals(true);
    PageControl1->setCurrentWidget(P.SF_SFSYJZK == QLatin1String("Y") ? TabSheet1 : TabSheet2);
    PageControl1->blockSignals(false);
    // 16: without the insurance interface only the plain registration remains.
    const bool insurance = P.XT_YBFSJK == QLatin1String("Y");
    // The plain button has to be the checked one before it is squeezed to width 0: it stays in the
    // layout and its state is still read, for instance further down for the preference and in
    // ResetForNextPatient.
    if (!insurance) {
        rbFYBGH0->setChecked(true);
        rbFYBGH0->setText(QStringLiteral("其它病人挂号登记"));
        rbFYBGH0->setFixedWidth(0);
        Label41->setText(QStringLiteral("友情提示: 带 * 项是必须输入的项目！"));
        Label41->setStyleSheet(QStringLiteral("color: teal"));
    }
    edSFYBGH->setVisible(insurance);
    // The caption was created inside place() and no pointer to it was kept, so it is found through
    // its buddy; hiding the field alone would leave the caption standing.
    for (QLabel* l : TabSheet1->findChildren<QLabel*>())
        if (l->buddy() == edSFYBGH) l->setVisible(insurance);
    rbYBBRGH->setVisible(insurance);
    btnGHSK->setVisible(insurance);
    // 17
    // The clock's time is no change of the visit time: the choice stays.
    const QTime now = AppClock::now().time();
    // The blockers last until FormShow returns, not just for the two calls below. Time changes
    // made by the presets or by TabSheet1Show and TabSheet2Show at the end are therefore silent as
    // well.
    const QSignalBlocker t1(JZSJ01), t2(JZSJ02);
    JZSJ01->setTime(now);
    JZSJ02->setTime(now);
    // 18
    const bool counts = P.SF_GHSSFSBLDGGH != QLatin1String("N");
    SpeedButton5->setVisible(counts);
    edGHCS00->setVisible(counts);
    ckGetBLF000->setVisible(counts);
    // 19
    State.FreeRegistration = false;
    // 20
    const bool recordEditable = P.XT_BRBYKFB != 0;
    setEditable(edBRBLH0, recordEditable);
    edBRBLH0->setEnabled(recordEditable);
    // 21
    State.RegistrationItemFee = Money();
    // With this category setting the item's price is not looked up and the fee stays zero. An item
    // without a price also counts as zero, so the sums below work without a special case.
    if (P.SF_GHLBBH.trimmed() != QLatin1String("-100000"))
        State.RegistrationItemFee = ItemPrice(P.SF_GHXMBH).value_or(Money());
    // 22
    const bool booklet = P.SF_GHCZSBBGBF == QLatin1String("Y");
    ckGetBLF000->blockSignals(true);
    ckGetBLF000->setChecked(booklet);
    ckGetBLF000->blockSignals(false);
    // The start amount is the item fee, plus the booklet when it is ticked by default: with an
    // item fee of 5.00 and a booklet of 1.00 it is 6.00, and 5.00 without it. The tick was set
    // silently above, as the amount is built from scratch here and needs no adjustment by the
    // click handler.
    const QString feeText = PlainNumberText(booklet ? State.RegistrationItemFee + State.BookletFee : State.RegistrationItemFee);
    edGHF000->setText(feeText);
    edGHF000_2->setText(feeText);
    // 23
    State.SiteHospitalId = LoginSession.ServerHospitalId;
    BtnIKYYGH->setVisible(P.SF_SFQYAKYYGH == QLatin1String("Y"));
    // The windows behind these buttons belong to other modules. If the class is not registered,
    // the online appointment button stays visible but disabled, while the card button below is
    // hidden altogether.
    BtnIKYYGH->setEnabled(IsWindowClassRegistered(QStringLiteral("TfrmMZSF_IKYYGHHB")));
    SpeedButton8->setVisible(P.SF_FPLXBZ0 == QLatin1String("2") && IsWindowClassRegistered(QStringLiteral("TfrmMZSF_BuyCardInfo_GZ")));
    // 24
    ApplyRegistrationPresets();
    // 25
    if (rbFYBGH0->isChecked() && edLNYD00_2->count() > 0) edLNYD00_2->setCurrentIndex(0);
    // The patient fields stay read-only until a card holder is loaded.
    for (QLineEdit* e : {edSFYBGH, edBRXM00, edBRXB00, edBRCSRQ, edBRZJBH, edBRZJLX, edBRFBMC_0, edBRZTQK, edYBZXMC, edGFZH00,
                         edBRZY00, edBRMZ00, edBRJTDZ, edTYDWMC, edBRDH00, edBRHYZK, edSFCZ00, static_cast<QLineEdit*>(edBRFBMC)})
        setEditable(e, false);
    if (PageControl1->currentWidget() == TabSheet1) TabSheet1Show(); else TabSheet2Show();
}

// The factory calls this after construction, when the fees are already shown. Mode "1" is special
// registration; both fee calculations read it from State.Mode. Unticking the booklet at the end is
// not silent: it runs ckGetBLF000Click, which adjusts the amount on the current tab.
void TfrmMZSF_BRGH00::SetMode(const QString& mode) {
    State.Mode = mode;
    State.HasCard = 0;
    setWindowTitle(mode == QLatin1String("1") ? QStringLiteral("门诊病人特殊挂号") : QStringLiteral("门诊病人挂号登记"));
    const bool issue = LoadedParameters.SF_XJGHSK == QLatin1String("Y");
    ckBRBGK0->setVisible(issue);
    // ckBRBGK0Click is connected to clicked, not to toggled, so setting the box from code does not
    // run it.
    ckBRBGK0->setChecked(issue);
    edICKH00_2->setVisible(issue);
    if (mode == QLatin1String("1")) ckGetBLF000->setChecked(false);
}

bool TfrmMZSF_BRGH00::OnCardTab() const { return PageControl1->currentWidget() == TabSheet1; }
void TfrmMZSF_BRGH00::ShowCardTab() { PageControl1->setCurrentWidget(TabSheet1); }
void TfrmMZSF_BRGH00::ShowOtherTab() { PageControl1->setCurrentWidget(TabSheet2); }

void TfrmMZSF_BRGH00::applyReceiptNumbers(const TReceiptNumbers& r) {
    edGHDXH0->setText(r.slip);
    edFPXH00->setText(r.invoice);
    setEditable(edGHDXH0, !r.readOnly);
    setEditable(edFPXH00, !r.readOnly);
}

void TfrmMZSF_BRGH00::LoadReceiptNumbers() {
    applyReceiptNumbers(ReceiptNumbersForCardTab(LoadedParameters.SF_PJHSC0, LoadedParameters.SF_CKBRSYGHD, LoginSession.OperatorId));
}

// Puts the account fields back to cash together: the combo, its hidden type id and the balance
// must agree. Index 0 is type 0 because FormShow loads the list sorted by that id. The combo is
// disabled because a choice needs a loaded card holder.
void TfrmMZSF_BRGH00::setAccountCash() {
    setComboEnabled(edYJJZH0, false);
    edZHYE00->setText(QStringLiteral("0"));
    edJFLBID->setText(QStringLiteral("0"));
    if (edYJJZH0->count() > 0) edYJJZH0->setCurrentIndex(0);
}

void TfrmMZSF_BRGH00::RefreshDefaultFeeText() {
    const QString t = DefaultFeeText(State, ckGetBLF000->isChecked(), LoadedParameters.SF_GHLBBH);
    (OnCardTab() ? edGHF000 : edGHF000_2)->setText(t);
}

// Runs on each change of tab, by the clerk or by code, unless the signals are blocked. Returning
// to the card-holder tab empties only the record number and name of the other tab. Going to the
// other tab drops the account, as the balance belongs to a card holder, and takes receipt numbers
// only when SF_PJHSC0 is "1".
void TfrmMZSF_BRGH00::PageControl1Change() {
    if (OnCardTab()) {
        edBRBLH0_2->clear();
        edBRXM00_2->clear();
        edGHF000->setText(DefaultFeeText(State, ckGetBLF000->isChecked(), LoadedParameters.SF_GHLBBH));
        LoadReceiptNumbers();
        TabSheet1Show();
    } else {
        setAccountCash();
        edGHF000_2->setText(DefaultFeeText(State, ckGetBLF000->isChecked(), LoadedParameters.SF_GHLBBH));
        TReceiptNumbers r;
        if (LoadedParameters.SF_PJHSC0 == QLatin1String("1")) r = ReceiptNumbersAfterReset(QStringLiteral("1"), LoginSession.OperatorId);
        applyReceiptNumbers(r);
        TabSheet2Show();
    }
}

// Brings the visit time up to the present. The blocker keeps this from counting as a new time
// chosen by the clerk, which would drop the department and doctor.
void TfrmMZSF_BRGH00::TabSheet1Show() {
    CheckBox1->setChecked(edYXJB00->currentText() == QStringLiteral("预约"));
    const QSignalBlocker block(JZSJ01);
    JZSJ01->setTime(AppClock::now().time());
}

void TfrmMZSF_BRGH00::TabSheet2Show() {
    CheckBox2->setChecked(edYXJB00_2->currentText() == QStringLiteral("预约"));
    const QSignalBlocker block(JZSJ02);
    JZSJ02->setTime(AppClock::now().time());
}

// Empties the current tab after a registration or an empty record number; the other tab keeps its
// fields. The widgets go first and State follows, because clearing fires handlers that may still
// write to State, and its reset has the last word.
void TfrmMZSF_BRGH00::ResetForNextPatient() {
    const TLoadedParameters& P = LoadedParameters;
    if (OnCardTab()) {
        for (QLineEdit* e : {edICKH00, edSFYBGH, edICKMM0, edBRBLH0, edBRXM00, edBRXB00, edBRZJBH, edBRZJLX, edBRMZ00, edBRZY00,
                             static_cast<QLineEdit*>(edBRFBMC), edBRFBMC_0, edBRZTQK, edTYDWMC, edSFCZ00, edBRJTDZ,
                             static_cast<QLineEdit*>(edGHLBMC), static_cast<QLineEdit*>(edGHKSMC), edGHKSBH, edYSXM00, edYSXKH0,
                             edGHF000, edGHFJF0, edBRDH00, edBRHYZK})
            e->clear();
        edBRCSRQ->clear();
        edLNYD00->setCurrentText(QStringLiteral("否"));
        // The edit text is set even if the list has no such entry. The box is then set explicitly,
        // since an unchanged priority text sends no signal that would do it.
        edYXJB00->setEditText(QStringLiteral("普通"));
        CheckBox1->setChecked(edYXJB00->currentText() == QStringLiteral("预约"));
        edICKH00->setFocus();
    } else {
        // Back to the plain registration as the clerk's own click does it: the insured swipe made
        // the name read-only and hid the insurance category's choice. The caption (the previous
        // registration) is not the click's to reset.
        if (!rbFYBGH0->isChecked()) {
            const QString caption = windowTitle();
            rbFYBGH0->click();
            setWindowTitle(caption);
        }
        // The order within this list matters: edBRFBMC_2 is emptied before edGHKSMC_2, so
        // edGHKSMC_2Change finds no fee category and returns at once. For the same reason the
        // preference reset further down computes no fees.
        for (QLineEdit* e : {static_cast<QLineEdit*>(edGHLBMC_2), edBRBLH0_2, edBRXM00_2, edBRLL00_2, edBRZJBH_2,
                             static_cast<QLineEdit*>(edBRFBMC_2), edBRJTDZ_2, edBRDH00_2, edGFZH00_2, edTYDWMC_2,
                             static_cast<QLineEdit*>(edGHKSMC_2), edGHKSBH_2, edYSXM00_2, edYSXKH0_2, edGHF000_2, edGHFJF0_2,
                             edICKH00_2})
            e->clear();
        for (QComboBox* c : {edBRXB00_2, edBRZY00_2, edBRMZ00_2, edBRHYZK_2, edSFCZ00_2}) {
            c->setCurrentIndex(-1);
            if (c->isEditable()) c->setEditText(QString());
        }
        edYBZXMC_2->clear();
        edBRCSRQ_2->clear();
        edLNYD00_2->setCurrentText(QStringLiteral("否"));
        edYXJB00_2->setEditText(QStringLiteral("普通"));
        CheckBox2->setChecked(edYXJB00_2->currentText() == QStringLiteral("预约"));
        edBRBLH0_2->setFocus();
    }
    setAccountCash();
    // Silent, because the click handler would otherwise adjust the amount edit by the booklet fee
    // although that edit has just been emptied for the next patient.
    ckGetBLF000->blockSignals(true);
    ckGetBLF000->setChecked(false);
    ckGetBLF000->blockSignals(false);
    edGHCS00->setText(QStringLiteral("1"));
    State.ResetForNextPatient();
    // Without this the next picker on the card-holder tab would still open on the previous
    // patient's appointment date with the doctor's code locked.
    OnlineAppointment = t_IKYYGH();
    // Only the other tab shows a default amount straight away, and without the booklet, whose tick
    // was just removed. The card-holder tab stays empty until a patient is loaded.
    if (!OnCardTab() && P.SF_GHLBBH.trimmed() != QLatin1String("-100000"))
        edGHF000_2->setText(PlainNumberText(State.RegistrationItemFee));
    applyReceiptNumbers(ReceiptNumbersAfterReset(P.SF_PJHSC0, LoginSession.OperatorId));
}

// Returns the list of missing fields for the caller to report and moves the focus to the first of
// them. The INI file is looked up in the program folder without regard to upper and lower case.
QString TfrmMZSF_BRGH00::CheckRequiredFields() {
    QWidget* first = nullptr;
    const QString list = RequiredFieldsMissing(Components, FindFileNoCase(ProgramFolder(), QStringLiteral("mzjksetfocus.INI")), &first);
    if (first) first->setFocus();
    return list;
}

void TfrmMZSF_BRGH00::ApplyRegistrationPresets() {
    const TRegistrationPresets& p = RegistrationPresets;
    // Both values are needed for presets to apply; with only one of them the window opens as usual
    // and stays on its tab.
    if (p.FeeCategory.isEmpty() || p.DoctorName.isEmpty()) return;
    ShowOtherTab();
    // The fee category comes first: while it is empty, the preference refreshes no fees and
    // edGHKSMC_2Change does nothing.
    edBRFBMC_2->setText(p.FeeCategory);
    selectEqual(edYBZXMC_2, p.InsuranceCategory);
    selectEqual(edBRHYZK_2, p.MaritalState);
    selectEqual(edSFCZ00_2, p.VisitKind);
    selectEqual(edLNYD00_2, p.Preference);
    selectEqual(edYXJB00_2, p.Priority);
    TNumberTableChoice c;
    try {
        c = FindPresetNumberTable(p, JZSJ02->time().toString(QStringLiteral("HH:mm:ss")), AppClock::now());
    } catch (const EDatabaseError& err) {
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("查找挂号号表出现错误！"), err.message());
        return;
    }
    // No matching number table: the patient presets chosen above stay, and the clerk picks
    // department and doctor by hand.
    if (c.id == 0) return;
    edGHLBMC_2->setText(c.category);
    // Has to come before the doctor and applyTo: this change runs edGHKSMC_2Change, which sets
    // State.NumberTableId to 0 and, outside a free registration, clears both doctor fields. Done
    // afterwards, it would wipe the choice just made.
    edGHKSMC_2->setText(c.deptName);
    edGHKSMC_2->setEnabled(true);
    edGHKSBH_2->setText(c.deptId);
    edYSXM00_2->setText(c.doctorName);
    edYSXKH0_2->setText(c.doctorId);
    c.applyTo(State, false, false);
    RefreshFeesOther();
}

void TfrmMZSF_BRGH00::BitBtn3Click() {
    if (!AskYesNo(QStringLiteral("退出挂号登记并放弃所做的操作,确定吗?"), QStringLiteral("退出确认"))) return;
    close();
}

// Handles keys before the focused widget does. Setting key to 0 marks a key as used up. The
// branches go from window keys to single fields, and whatever no branch takes ends in the general
// move to the next control on Enter.
void TfrmMZSF_BRGH00::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    TfrmRootModel::FormKeyDown(sender, key, shift);
    if (key == Qt::Key_Escape) {
        key = 0;
        BitBtn3Click();
        return;
    }
    if (key == Qt::Key_F4) {
        key = 0;
        Action1->trigger();
        return;
    }
    if (IsEnterKey(key)) {
        // Moving the focus is all that is needed here: leaving the picker sends FocusOut, and
        // eventFilter then copies the chosen person into the doctor fields and hides the picker.
        for (auto* e : {edYSXM00_2_1, edYSXM00_2_2, edYSXM00_2_3, edYSXM00_2_4})
            if (sender == e) {
                key = 0;
                (e == edYSXM00_2_1 || e == edYSXM00_2_4 ? edGHLBMC : edGHLBMC_2)->setFocus();
                return;
            }
    }
    if (sender == edICKH00 || sender == edICKH00_2) CardInput::NoteKeyDown(IsEnterKey(key), AppClock::now());
    if (sender == edICKH00) {
        // The card edit's own key handling turns a swipe into the card number.
        const bool enter = IsEnterKey(key);
        int k = key;
        try {
            ReadPatientCard(QStringLiteral("1"), QStringLiteral("1"), edICKH00, k);
        } catch (const std::exception&) {
            // A failed reading is handled like an empty card number: the edit is cleared, and on
            // Enter the focus stays there for another try.
            edICKH00->clear();
        }
        if (enter) {
            key = 0;
            if (edICKH00->text().trimmed().isEmpty())
                edICKH00->setFocus();
            else if (LoadCardHolderHook)
                LoadCardHolderHook(*this);
            else
                LoadCardHolder();
            return;
        }
    }
    if (IsEnterKey(key) && sender == edBRBLH0 && !edBRBLH0->isReadOnly()) {
        key = 0;
        if (edBRBLH0->text().trimmed().isEmpty())
            ResetForNextPatient();
        else
            LookUpByRecordNo();
        return;
    }
    if (IsEnterKey(key) && sender == edBRBLH0_2) {
        const QString t = edBRBLH0_2->text().trimmed();
        // Only a lone "*" asks for a number, or an empty field where SF_BLHSFZDSC is "Y". A
        // generated number such as "*1234" is not equal to "*", so a second Enter keeps it instead
        // of drawing another one.
        if (t == QLatin1String("*") || (t.isEmpty() && LoadedParameters.SF_BLHSFZDSC == QLatin1String("Y")))
            edBRBLH0_2->setText(NewRecordNumber());
        key = 0;
        if (!edBRBLH0_2->text().trimmed().isEmpty()) edBRXM00_2->setFocus();
        return;
    }
    if (IsEnterKey(key) && sender == edICKH00_2) {
        // The card to issue is still in stock: it is checked as such, not as an issued card.
        key = 0;
        CheckReissueCard();
        return;
    }
    if (IsEnterKey(key) && (sender == edGFZH00_2 || sender == edBRZJBH_2)) {
        key = 0;
        // Tells the look-up which number was typed: 1 for the public-care number, 2 for the
        // identity document.
        LookUpOtherByNumber(sender == edGFZH00_2 ? 1 : 2);
        // Moves on when a patient was found or the focus is still in the field. If the look-up
        // found nobody and the focus has gone elsewhere, it is left where it is.
        if (State.PatientIdOther != 0 || QApplication::focusWidget() == sender)
            (sender == edGFZH00_2 ? static_cast<QWidget*>(edTYDWMC_2) : edBRFBMC_2)->setFocus();
        return;
    }
    if (FieldKeyDown(sender, key)) return;
    if (!EnterOnButton(sender, key)) EnterToNextControl(key);
}

bool TfrmMZSF_BRGH00::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == edYSXM00 || watched == edYSXM00_2)) {
        // Returning true keeps the character out of the doctor edit; the name is filled by a
        // picker and not by typing. Keys without text, such as the arrows or Tab, pass through.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (watched == edYSXM00 ? edYSXM00KeyPress(text) : edYSXM00_2KeyPress(text)) return true;
    }
    // The save's own questions take the focus too: that is no leaving of the field.
    if (event->type() == QEvent::FocusOut && watched == edBRBLH0_2 && !Save.Running) edBRBLH0_2Exit();
    if (event->type() == QEvent::FocusOut)
        for (TInputEditBDE* e : {edYSXM00_2_1, edYSXM00_2_2, edYSXM00_2_3, edYSXM00_2_4})
            if (watched == e && e->isVisible()) {
                const bool card = e == edYSXM00_2_1 || e == edYSXM00_2_4;
                // The id is at index 4, so a row needs more than four values. If the clerk typed
                // something without choosing a row, nothing is copied and the doctor stays empty,
                // as StartFreeRegistration cleared it.
                const QStringList& v = e->SelectedValues();
                if (!e->text().trimmed().isEmpty() && v.size() > 4) {
                    (card ? edYSXM00 : edYSXM00_2)->setText(v.value(0));
                    (card ? edYSXKH0 : edYSXKH0_2)->setText(v.value(4));
                }
                e->hide();
            }
    return TfrmOperateModel::eventFilter(watched, event);
}

namespace {
// A key of the doctor edit: 1 opens the picker, 2 starts a free registration, 0 is dropped, -1
// passes (editing keys without text).
int DoctorKeyKind(const QString& text) {
    // Control characters below 0x20, such as Backspace and Enter, and Delete (0x7f) are editing
    // keys and pass, so an entered doctor can still be removed by keyboard.
    if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f) return -1;
    if (text == QLatin1String("*")) return 2;
    const QChar c = text.at(0);
    // A space opens the picker too, but with an empty search, because PickNumberTable trims the
    // typed text. Punctuation other than "*" is dropped without a message.
    return c == u' ' || c.isLetterOrNumber() ? 1 : 0;
}
// Ids and card numbers are held as text, where both blank and "0" stand for none. Blanks around
// the value do not count, so " 0 " is none as well.
bool notZero(const QString& t) { return !t.trimmed().isEmpty() && t.trimmed() != QLatin1String("0"); }
}  // namespace

bool TfrmMZSF_BRGH00::edYSXM00KeyPress(const QString& text) {
    const int kind = DoctorKeyKind(text);
    if (kind < 0) return false;
    if (kind == 2) StartFreeRegistration(true);
    if (kind == 1) PickNumberTable(true, text);
    return true;
}

// Dropped keys are sorted out first, so a stray punctuation mark brings up no message. The fee
// category is demanded before a doctor because edGHKSMC_2Change does nothing without it.
bool TfrmMZSF_BRGH00::edYSXM00_2KeyPress(const QString& text) {
    const int kind = DoctorKeyKind(text);
    if (kind < 0) return false;
    if (kind == 0) return true;
    if (edBRFBMC_2->text().trimmed().isEmpty()) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("请先输入病人费别的值！"), 2);
        edBRFBMC_2->setFocus();
        return true;
    }
    if (kind == 2) StartFreeRegistration(false);
    if (kind == 1) PickNumberTable(false, text);
    return true;
}

// Opens the number table picker with the typed character as the first search text and, if a row is
// accepted, takes over category, department, doctor and table. Everything that narrows the list is
// set before the dialog runs; State and the fees are updated after it closes.
void TfrmMZSF_BRGH00::PickNumberTable(bool cardTab, const QString& typed) {
    TfrmMZSF_ShowGHHB picker(this);
    // Lets the picker check same-day visits for the date it is about to offer. It passes the date
    // as yyyyMMdd text, and true tells it to stop.
    picker.SameDayCheck = [this](const QString& date, qint64 patient) {
        return CheckSameDayVisits(QDate::fromString(date, QStringLiteral("yyyyMMdd")), AppClock::now().date(), patient).stop;
    };
    const QString code = typed.trimmed();
    {
        // Keeps the search fields' change handlers quiet until the visit time, the mode and the
        // patient are set as well.
        const QSignalBlocker a(picker.edSRM), b(picker.edKSM);
        // The department-first setting applies to the card-holder tab only; there "Y" sends the
        // typed text to the department search. On the other tab it goes to the doctor search
        // whatever the setting.
        if (cardTab) PickerDepartmentFirst = DepartmentFirstPicker;
        (cardTab && PickerDepartmentFirst == QLatin1String("Y") ? picker.edKSM : picker.edSRM)->setText(code);
    }
    picker.VisitTime = (cardTab ? JZSJ01 : JZSJ02)->time().toString(QStringLiteral("HH:mm:ss"));
    const bool timed = (cardTab ? CheckBox1 : CheckBox2)->isChecked();
    const QString priority = (cardTab ? edYXJB00 : edYXJB00_2)->currentText();
    // Mode "1" needs a ticked visit time and the priority "预约". Mode "2" needs a ticked time and
    // "提前", and exists on the card-holder tab only: the same entries on the other tab give "0".
    QString mode = QStringLiteral("0");
    if (timed && priority == QStringLiteral("预约")) mode = QStringLiteral("1");
    if (cardTab && timed && priority == QStringLiteral("提前")) mode = QStringLiteral("2");
    // A patient with an online appointment is held to it: the date is preset and the doctor's code
    // replaces what was typed and cannot be edited. FZSRF0 decides whether that is the card
    // number, the five-stroke code or, for other values, the pinyin code.
    if (cardTab && !OnlineAppointment.manid.isEmpty()) {
        const QSignalBlocker block(picker.GHRQ00);
        picker.GHRQ00->setDate(OnlineAppointment.regdate.date());
        const QString f = LoadedParameters.FZSRF0;
        const QSignalBlocker a(picker.edSRM);
        picker.edSRM->setText(f == QStringLiteral("编码") ? OnlineAppointment.xkh000
                              : f == QStringLiteral("五笔码") ? OnlineAppointment.yswbsm : OnlineAppointment.yspysm);
        picker.edSRM->setReadOnly(true);
    }
    picker.SetMode(mode);
    const qint64 patient = cardTab ? State.PatientIdCard : State.PatientIdOther;
    if (patient != 0) picker.SetPatient(QString::number(patient));
    const bool ok = RunModal(picker) == QDialog::Accepted;
    // Opening the table picker ends a free registration even when it is cancelled, so a free
    // choice has to be started again with "*".
    State.FreeRegistration = false;
    if (!ok) return;
    const auto f = [&](const char* n) { return picker.FieldText(QLatin1String(n)); };
    TInputEditBDE* category = cardTab ? edGHLBMC : edGHLBMC_2;
    TInputEditBDE* dept = cardTab ? edGHKSMC : edGHKSMC_2;
    {
        // On the other tab the department's handler would clear the doctor and set the table id to
        // 0; the block lets the row be taken over as a whole. The department id has to be written
        // explicitly below for the same reason.
        const QSignalBlocker a(category), b(dept);
        category->setText(f("GHLBMC"));
        dept->setText(f("GHKSMC"));
    }
    // A department that came with the row is locked when SF_YSXDHGHKSSFYXXG is "N". If the row has
    // none, the field stays open so that the clerk can enter one.
    dept->setEnabled(f("GHKSMC").trimmed().isEmpty() || LoadedParameters.SF_YSXDHGHKSSFYXXG != QLatin1String("N"));
    (cardTab ? edGHKSBH : edGHKSBH_2)->setText(f("GHKSBH"));
    (cardTab ? edYSXM00 : edYSXM00_2)->setText(f("YSXM00"));
    (cardTab ? edYSXKH0 : edYSXKH0_2)->setText(f("GHYSBH"));
    TNumberTableChoice c;
    // Blank or non-numeric text turns into 0 here. A table id of 0 means no table, and
    // CheckNumberAvailability then lets the registration pass without counting numbers.
    c.id = f("GHHBID").toLongLong();
    c.mrxhs0 = f("MRXHS0").toLongLong();
    c.yyxhs0 = f("YYXHS0").toLongLong();
    c.ghyghs = f("GHYGHS").toLongLong();
    c.ghyyhs = f("GHYYHS").toLongLong();
    c.addOn = f("SFZJGH");
    c.certNo = f("YSZJHM");
    c.applyTo(State, true, cardTab);
    // Last, because the calculation reads the category and the department id from the edits filled
    // above.
    if (cardTab) RefreshFeesCard(); else RefreshFeesOther();
}

// Lets the clerk choose a doctor from the staff list without a number table. One of four pickers
// is used, by tab and by whether only active staff are offered; its filter is rebuilt on each
// call, so a department restriction from an earlier patient does not linger.
void TfrmMZSF_BRGH00::StartFreeRegistration(bool cardTab) {
    QLineEdit* doctor = cardTab ? edYSXM00 : edYSXM00_2;
    const QString deptName = (cardTab ? edGHKSMC : edGHKSMC_2)->text().trimmed();
    const bool byDept = GetCS(QStringLiteral("YJ_XMZJYSWSSKS"), QStringLiteral("N")) == QLatin1String("Y");
    if (byDept && deptName.isEmpty()) {
        ShowInfoBox(QStringLiteral("请先输入挂号科室名称!"));
        return;
    }
    const bool activeOnly = GetCS(QStringLiteral("SF_GHAXJYSXZLB"), QStringLiteral("0")).trimmed() != QLatin1String("0");
    TInputEditBDE* picker = cardTab ? (activeOnly ? edYSXM00_2_4 : edYSXM00_2_1) : (activeOnly ? edYSXM00_2_3 : edYSXM00_2_2);
    TQueryOption o = picker->QueryOption();
    QString filter = activeOnly ? QStringLiteral("CZBZ00 = '1'") : QStringLiteral("CZBZ00 <> '2'");
    if (cardTab && !activeOnly) filter = kStaffKindDoctorFilter;
    if (byDept) {
        // By department either picker offers the department's staff of kind "1", not deleted (the
        // active-only picker: active).
        filter = kStaffKindDoctorFilter + (activeOnly ? QStringLiteral(" and CZBZ00 = '1'") : QString());
        // The typed department name is looked up bound; the condition carries only its numbers.
        QStringList depts;
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(QStringLiteral("select BMBH00 from BM_BMBM00 where BMMC00 = :mc"));
        q.Bind("mc", deptName);
        for (q.Open(); !q.Eof(); q.Next()) depts << QString::number(q.Field(0).AsInt64());
        q.Close();
        // An empty "in ()" is not valid SQL, so an unknown department name gets a placeholder
        // number instead. For a name with the numbers 12 and 15 the condition ends in "BMBH00 in
        // (12,15)".
        if (depts.isEmpty()) depts << QStringLiteral("-1");
        filter += QStringLiteral(" and YGBH00 in (select YGBH00 from VW_XT_YHBMQX where BMBH00 in (%1))").arg(depts.join(u','));
    }
    o.FilterStr = filter;
    picker->setQueryOption(o);
    ShowPickerOver(picker, doctor);
    // Clearing the name also empties the hidden id through the textChanged handler, so leaving the
    // picker without a choice leaves no earlier doctor behind.
    doctor->clear();
    // While this is set, a change of department on the other tab keeps the doctor, and
    // CheckNumberAvailability does not count numbers. Accepting or cancelling the table picker
    // resets it.
    State.FreeRegistration = true;
}

TTabFees* tabFees(TRegistrationState& s, bool card) { return card ? &s.FeesCard : &s.FeesOther; }

// Collects what the fees depend on from the card-holder tab and State and recomputes the
// registration fee and the extra fees. The edits are rewritten only if one of the two calculations
// returns true.
void TfrmMZSF_BRGH00::RefreshFeesCard() {
    const TLoadedParameters& P = LoadedParameters;
    TExtraFeeInputs in;
    in.category = edGHLBMC->text();
    in.deptId = edGHKSBH->text();
    in.visitKind = edSFCZ00->text();
    in.specialMode = State.Mode == QLatin1String("1");
    in.insured = notZero(State.InsuranceId);
    in.excludeInsuredItem = P.SF_SFXMYBJK == QLatin1String("Y") && notZero(State.InsuranceCardNo) && notZero(State.InsuranceId);
    // Written without decimals or exponent so that it can be compared as an id: 1234567 stays
    // "1234567", while the default format of a double would give "1.23457e+06".
    in.excludedItemId = QString::number(P.SF_XMYBZLFID, 'f', 0);
    in.namesByItem = P.SF_GHDLX0 == QLatin1String("4");
    in.booklet = ckGetBLF000->isChecked();
    in.bookletFee = State.BookletFee;
    const bool a = RefreshRegFee(State.FeesCard, in.category, edLNYD00->currentText() == QStringLiteral("是"));
    // Both results are stored first on purpose: joined directly with ||, the extra fees would be
    // skipped whenever the registration fee returned true.
    const bool b = RefreshExtraFees(State.FeesCard, in);
    if (a || b) ShowFeesCard();
}

// The counterpart for the other tab. It differs in two points: whether the insured item is left
// out also depends on the insured radio button, and a card can be charged here.
void TfrmMZSF_BRGH00::RefreshFeesOther() {
    const TLoadedParameters& P = LoadedParameters;
    TExtraFeeInputs in;
    in.category = edGHLBMC_2->text();
    in.deptId = edGHKSBH_2->text();
    in.visitKind = edSFCZ00_2->currentText();
    in.specialMode = State.Mode == QLatin1String("1");
    in.insured = notZero(State.InsuranceIdOther);
    in.excludeInsuredItem = P.SF_SFXMYBJK == QLatin1String("Y") && rbYBBRGH->isChecked() && notZero(State.InsuranceCardNoOther);
    in.excludedItemId = QString::number(P.SF_XMYBZLFID, 'f', 0);
    in.namesByItem = P.SF_GHDLX0 == QLatin1String("4");
    in.booklet = ckGetBLF000->isChecked();
    in.bookletFee = State.BookletFee;
    // The card is charged only when the reissue box is ticked and State.HasCard is 1; the tick
    // alone, which SetMode may set by default, costs nothing.
    in.cardFee = ckBRBGK0->isChecked() && State.HasCard == 1;
    in.cardFeeAmount = Money::parse(State.CardFee);
    const bool a = RefreshRegFee(State.FeesOther, in.category, edLNYD00_2->currentText() == QStringLiteral("是"));
    const bool b = RefreshExtraFees(State.FeesOther, in);
    if (a || b) ShowFeesOther();
}

void TfrmMZSF_BRGH00::ShowFeesCard() {
    edGHF000->setText(State.FeesCard.TotalText());
    edGHFJF0->setText(State.FeesCard.ListText());
}

void TfrmMZSF_BRGH00::ShowFeesOther() {
    edGHF000_2->setText(State.FeesOther.TotalText());
    edGHFJF0_2->setText(State.FeesOther.ListText());
}

// Works on the amount shown, not on the stored fees, so it responds even before a category is
// chosen. It is connected to toggled and therefore also runs when code changes the box, unless the
// signals are blocked.
void TfrmMZSF_BRGH00::ckGetBLF000Click() {
    QLineEdit* fee = OnCardTab() ? edGHF000 : edGHF000_2;
    fee->setText(FeeEditAfterBooklet(fee->text(), ckGetBLF000->isChecked(), State.BookletFee));
}

void TfrmMZSF_BRGH00::edSFCZ00_2Change() {
    const QString t = edSFCZ00_2->currentText();
    // An empty choice comes from ResetForNextPatient or from the refusal below and must not bring
    // up the message or touch the booklet.
    if (t.isEmpty()) return;
    if (t != QStringLiteral("初诊") && t != QStringLiteral("复诊")) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("是否初诊的值只能输入初诊或复诊！"), 2);
        const QSignalBlocker block(edSFCZ00_2);
        edSFCZ00_2->setCurrentIndex(-1);
        return;
    }
    // A first visit ticks the booklet only where SF_GHCZSBBGBF is "Y"; a return visit unticks it.
    // The box has to be set before the fees are refreshed, since the calculation reads it.
    ckGetBLF000->setChecked(t == QStringLiteral("初诊") && LoadedParameters.SF_GHCZSBBGBF == QLatin1String("Y"));
    RefreshFeesOther();
}

void TfrmMZSF_BRGH00::edGHKSMC_2Change() {
    if (edBRFBMC_2->text().trimmed().isEmpty()) return;
    const QStringList& row = edGHKSMC_2->SelectedValues();
    // More than one value means that a row was picked from the list. Index 1 is the department
    // number and index 4 the KSGHDY field added in setupLookups; with "1" there, the category is
    // cleared silently so that it has to be chosen again.
    if (row.size() > 1) {
        if (row.value(4) == QLatin1String("1")) {
            const QSignalBlocker block(edGHLBMC_2);
            edGHLBMC_2->clear();
        }
        edGHKSBH_2->setText(row.value(1));
        RefreshFeesOther();
    }
    // A table belongs to the department it was picked under, so any change of the text gives it
    // up. The doctor goes with it, except in a free registration, where the doctor was not taken
    // from a table.
    State.NumberTableId = 0;
    if (!State.FreeRegistration) {
        edYSXM00_2->clear();
        edYSXKH0_2->clear();
    }
}

// Returns true if the registration may go on. Without a count or a doctor there is nothing to
// compare, so it passes. Otherwise the counts are read anew from the table, because numbers may
// have been taken since the picker was closed.
bool TfrmMZSF_BRGH00::CheckNumberAvailability() {
    const bool card = OnCardTab();
    const QString doctor = (card ? edYSXM00 : edYSXM00_2)->text();
    if (edGHCS00->text().isEmpty() || doctor.isEmpty()) return true;
    // A free registration takes no number from a table.
    if (State.FreeRegistration || State.NumberTableId == 0) return true;
    const TNumberCounts c = ReadNumberCounts(State.NumberTableId);
    // If the table row is not found, State keeps its earlier counts, but the decision below is
    // still made on the result just read.
    if (c.found) {
        State.RemainingOrdinaryNumbers = c.remainingOrdinary;
        State.RemainingAppointmentNumbers = c.remainingAppointment;
        State.NumbersOverLimit = c.overLimit;
        State.AddOnAllowed = c.addOn;
    }
    const qint64 count = edGHCS00->text().trimmed().toLongLong();
    const TAvailabilityResult r = NumberAvailability(c, count, (card ? edYXJB00 : edYXJB00_2)->currentText());
    // Without the count edit the focus goes to the save button: after a refused add-on on either
    // tab, after too few numbers on the other-patient tab.
    const auto focusCount = [&](bool buttonOnCardTab) {
        if (edGHCS00->isVisible()) edGHCS00->setFocus();
        else if (!card || buttonOnCardTab) BitBtn2->setFocus();
    };
    switch (r.kind) {
        case TAvailability::Pass: return true;
        case TAvailability::AskAddOn:
            if (AskYesNo(r.message, r.caption)) return true;
            focusCount(true);
            return false;
        default:
            ShowCaptionedBox(r.caption, r.message, 2);
            // A positive newCount is a count the clerk can go on with: if it is 2, the edit shows
            // 2. The save is still refused this time and has to be started again.
            if (r.newCount > 0) edGHCS00->setText(QString::number(r.newCount));
            focusCount(false);
            return false;
    }
}

QString TfrmMZSF_BRGH00::NewRecordNumber() {
    // Each call draws a new value from the sequence, even if the registration is given up later,
    // so gaps are normal. The leading "*" marks the number as a generated one: the value 1234
    // gives "*1234".
    return QStringLiteral("*") + QString::number(GetSequenceValue(QStringLiteral("SQ_BM_BRXXB0_BRBLH0")));
}

// The menu's F2 and F3 entries name the two module flags "RegistrationFromAppointment" and
// "RegistrationPickerByDept"; special registration leaves them as they are.
KAVREL_REGISTER_WINDOW(TfrmMZSF_BRGH00, [](const TWindowRequest& r) {
    const QString fromAppointment = r.arg(QStringLiteral("RegistrationFromAppointment"));
    const QString byDept = r.arg(QStringLiteral("RegistrationPickerByDept"));
    // Has to be set before the window is created: its save values copy the flag at construction,
    // and FormShow leaves "预约" out of the lists by it. An empty argument keeps the value from the
    // last opening.
    if (!fromAppointment.isEmpty()) AppointmentTakeOverFlag = fromAppointment;
    if (!byDept.isEmpty()) DepartmentFirstPicker = byDept;
    auto* w = new TfrmMZSF_BRGH00;
    // A request without a mode opens the plain registration, "0".
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("0") : r.mode);
    return w;
});
