/*
 * Shows the operator's lookup, input and print settings, checks them and saves them through one
 * stored procedure. FormShow fills the widgets from LoadedParameters at the first show;
 * SaveSettings goes the other way and copies the values into the session only after the procedure
 * has succeeded, so a failed save leaves the session as it was. The reader box and the 缴款单格式
 * buttons stand outside this path and write the session on each click. A new saved setting needs
 * its place in FormShow, in the procedure's parameters and in the copy back.
 */
#include "dictionaries/sysparams.h"

#include "dictionaries/dictionaryedit.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/procedureunit.h"
#include "platform/inputmethod/inputmethod.h"
#include "shell/windowregistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Offered as choices, but SaveSettings checks the text through LookupFieldIndexOf, so an entry
// that function doesn't know could be picked here and would then be refused.
const QStringList kSearchColumns{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("拼音码"), QStringLiteral("五笔码")};
// The positions count: the two conversion functions below tie entry 0 to "Y", 1 to "N" and 2 to
// "X". Reordering the texts would change the meaning of saved settings.
const QStringList kDirections{QStringLiteral("向后模糊匹配"), QStringLiteral("前后模糊匹配"), QStringLiteral("完全模糊匹配")};

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression without a cast.
template <typename T>
T* Named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QComboBox* EditableCombo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = Named(new QComboBox(parent), name);
    c->setEditable(true);
    // Keeps typed text out of the list. SaveSettings accepts an input method only if it is among
    // the list's items, so with insertion on, a mistyped name confirmed with Enter would make
    // itself valid.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    return c;
}

// A group of radio buttons in a row; the first given is checked until the session says otherwise.
QGroupBox* Choice(QWidget* parent, const QString& caption, std::initializer_list<QRadioButton**> buttons,
                  std::initializer_list<std::pair<const char*, const char*>> names) {
    auto* g = new QGroupBox(caption, parent);
    auto* h = new QHBoxLayout(g);
    // A button group is exclusive by default and is owned by the box, so each call gives an
    // independent choice.
    auto* group = new QButtonGroup(g);
    // Buttons and names are walked in step and only the buttons are counted, so there must be at
    // least as many names as buttons. Each button is given as the address of a window field, which
    // the loop fills in.
    auto n = names.begin();
    for (QRadioButton** b : buttons) {
        *b = Named(new QRadioButton(QString::fromUtf8(n->second), g), n->first);
        group->addButton(*b);
        h->addWidget(*b);
        ++n;
    }
    return g;
}

// A print pair: "N" selects 先预览再打印, anything else 直接打印; saved "N" when it is checked.
void ShowPair(QRadioButton* preview, QRadioButton* direct, const QString& value) {
    (value == QLatin1String("N") ? preview : direct)->setChecked(true);
}
QString PairValue(const QRadioButton* preview) { return preview->isChecked() ? QStringLiteral("N") : QStringLiteral("Y"); }
QString Flag(bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); }
// The session keeps some switches as "1"/"0" and others as "Y"/"N". Using the wrong one of these
// two functions would save a value that FormShow reads back as unchecked.
QString SystemFlag(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// Any other text gives "X", a blank or mistyped one included; SaveSettings therefore refuses a
// blank direction before it calls this.
QString MatchDirectionValue(const QString& text) {
    if (text == kDirections[0]) return QStringLiteral("Y");
    if (text == kDirections[1]) return QStringLiteral("N");
    return QStringLiteral("X");
}

// The reverse of MatchDirectionValue for "Y", "N" and "X". An unknown or empty code is shown as
// 完全模糊匹配 and so becomes "X" at the next save.
QString MatchDirectionText(const QString& value) {
    if (value == QLatin1String("Y")) return kDirections[0];
    if (value == QLatin1String("N")) return kDirections[1];
    return kDirections[2];
}

// A negative result means the text names no search column; SaveSettings relies on that to refuse
// typed text.
int SearchColumnOf(const QString& text) { return LookupFieldIndexOf(text); }

TfrmMZSF_SysParams::TfrmMZSF_SysParams(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_SysParams"));
    setWindowTitle(QStringLiteral("系统参数设置"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* ime = new QGroupBox(QStringLiteral("汉字输入法设置"), this);
    auto* imeForm = new QFormLayout(ime);
    // Starts without items because FormShow loads the installed input methods each time it fills
    // the window.
    edInputMethod = EditableCombo(ime, "edInputMethod", {});
    imeForm->addRow(QStringLiteral("汉字输入法"), edInputMethod);

    auto* lookup = new QGroupBox(QStringLiteral("辅助输入法设置"), this);
    auto* lookupForm = new QFormLayout(lookup);
    edInputMethodType = EditableCombo(lookup, "edInputMethodType", kSearchColumns);
    edPPFX00 = EditableCombo(lookup, "edPPFX00", kDirections);
    edJLS000 = Named(new QSpinBox(lookup), "edJLS000");
    // The spin box clamps what it is given: a stored RTNRUM of 500 appears as 100, and 100 is what
    // the next save writes.
    edJLS000->setRange(0, 100);
    lookupForm->addRow(QStringLiteral("查询方式"), edInputMethodType);
    lookupForm->addRow(QStringLiteral("匹配方向"), edPPFX00);
    lookupForm->addRow(QStringLiteral("返回记录数"), edJLS000);

    ckShowKJ = Named(new QCheckBox(QStringLiteral("显示系统快捷工具条"), this), "ckShowKJ");
    ckNewFPGS = Named(new QCheckBox(QStringLiteral("使用新发票格式"), this), "ckNewFPGS");
    ckQYKPXT = Named(new QCheckBox(QStringLiteral("启用财政开票系统"), this), "ckQYKPXT");

    auto* prints = new QWidget(this);
    auto* pg = new QGridLayout(prints);
    pg->setContentsMargins(0, 0, 0, 0);
    pg->addWidget(Choice(prints, QStringLiteral("门诊发票打印设置"), {&RadioButton1, &ckFPPreview},
                         {{"RadioButton1", "直接打印"}, {"ckFPPreview", "先预览再打印"}}), 0, 0);
    pg->addWidget(Choice(prints, QStringLiteral("门诊挂号单打印设置"), {&RadioButton4, &ckMZGHDPreview},
                         {{"RadioButton4", "直接打印"}, {"ckMZGHDPreview", "先预览再打印"}}), 0, 1);
    pg->addWidget(Choice(prints, QStringLiteral("门诊预交金打印设置"), {&RadioButton6, &ckMZYJJPreview},
                         {{"RadioButton6", "直接打印"}, {"ckMZYJJPreview", "先预览再打印"}}), 1, 0);
    pg->addWidget(Choice(prints, QStringLiteral("门诊缴款单打印设置"), {&RadioButton3, &ckRQDPreview},
                         {{"RadioButton3", "直接打印"}, {"ckRQDPreview", "先预览再打印"}}), 1, 1);
    pg->addWidget(Choice(prints, QStringLiteral("门诊病历打印设置"), {&ckMZBLPrint, &ckMZBLPreview},
                         {{"ckMZBLPrint", "直接打印"}, {"ckMZBLPreview", "先预览再打印"}}), 2, 0);
    pg->addWidget(Choice(prints, QStringLiteral("结算单打印设置"), {&RadioButton7, &ckMZJSDPreview},
                         {{"RadioButton7", "直接打印"}, {"ckMZJSDPreview", "先预览再打印"}}), 2, 1);
    // The three buttons stand for one setting, SF_SFDYJSD: "N" for the invoice only, "Y" for the
    // settlement sheet only and "M" for neither.
    pg->addWidget(Choice(prints, QStringLiteral("费用结算打印选择"), {&ckDYFP, &ckDYJSD, &RadioButton2},
                         {{"ckDYFP", "只打印发票"}, {"ckDYJSD", "只打印结算单"}, {"RadioButton2", "既不打印发票，也不打印结算单"}}),
                  3, 0, 1, 2);
    pg->addWidget(Choice(prints, QStringLiteral("费用结算是否打印预交金退款单"), {&ckDYYJJTK, &RadioButton5},
                         {{"ckDYYJJTK", "是"}, {"RadioButton5", "否"}}), 4, 0);
    pg->addWidget(Choice(prints, QStringLiteral("费用退款打印选择"), {&ckDYFP_TK, &ckDYJSD_TK},
                         {{"ckDYFP_TK", "打印发票"}, {"ckDYJSD_TK", "打印结算单"}}), 4, 1);

    auto* system = new QGroupBox(QStringLiteral("系统参数"), this);
    auto* sg = new QGridLayout(system);
    // Never seen or edited, but needed: it carries GHYXTS from FormShow to SaveSettings, which
    // checks it, sends it to the procedure and writes it back to the session.
    edGHYXTS = Named(new QLineEdit(system), "edGHYXTS");
    edGHYXTS->setReadOnly(true);
    edGHYXTS->hide();
    ckDYYBFP = Named(new QCheckBox(QStringLiteral("打印门诊医保发票"), system), "ckDYYBFP");
    ckBLHSC0 = Named(new QCheckBox(QStringLiteral("打印病历首页"), system), "ckBLHSC0");
    ckPJHSC0 = Named(new QCheckBox(QStringLiteral("票据号自动生成"), system), "ckPJHSC0");
    ckJKAJEBSJ = Named(new QCheckBox(QStringLiteral("收费员缴款按交接班时间"), system), "ckJKAJEBSJ");
    // The operator sees these but can't change them. The first three are still sent and written
    // back by SaveSettings, so FormShow must have set them; ckJKAJEBSJ is only displayed.
    for (QCheckBox* b : {ckDYYBFP, ckBLHSC0, ckPJHSC0, ckJKAJEBSJ}) b->setEnabled(false);
    edMZJZBSJ = Named(new QLineEdit(system), "edMZJZBSJ");
    edTJFromTime = Named(new QLineEdit(system), "edTJFromTime");
    edTJToTime = Named(new QLineEdit(system), "edTJToTime");
    // Display only: FormShow fills them and SaveSettings doesn't read them.
    for (QLineEdit* e : {edMZJZBSJ, edTJFromTime, edTJToTime}) e->setReadOnly(true);
    lbYBJK = Named(new QLabel(system), "lbYBJK");
    ckICKDK = Named(new QCheckBox(QStringLiteral("端口占用"), system), "ckICKDK");
    sg->addWidget(ckDYYBFP, 0, 0);
    sg->addWidget(ckBLHSC0, 0, 1);
    sg->addWidget(ckPJHSC0, 0, 2);
    sg->addWidget(new QLabel(QStringLiteral("收费员交接班时间"), system), 1, 0);
    sg->addWidget(edMZJZBSJ, 1, 1);
    sg->addWidget(ckJKAJEBSJ, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("统计开始时间"), system), 2, 0);
    sg->addWidget(edTJFromTime, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("统计截止时间"), system), 3, 0);
    sg->addWidget(edTJToTime, 3, 1);
    sg->addWidget(new QLabel(QStringLiteral("医保目录"), system), 4, 0);
    sg->addWidget(lbYBJK, 4, 1, 1, 2);
    sg->addWidget(ckICKDK, 5, 0);
    auto* format = Choice(system, QStringLiteral("缴款单格式"), {&ckMRGE, &ckNewGS, &ckKJPZ},
                          {{"ckMRGE", "按默认格式打印"}, {"ckNewGS", "按新格式打印"}, {"ckKJPZ", "会计凭证格式"}});
    sg->addWidget(format, 6, 0, 1, 3);

    btnOK = Named(new QPushButton(QStringLiteral("确定(&Q)"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnCancel");
    // A button with autoDefault takes over Enter once it has the focus; switched off here, 取消
    // doesn't displace 确定 as the default button.
    btnCancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(ime);
    left->addWidget(lookup);
    left->addWidget(ckShowKJ);
    left->addWidget(ckNewFPGS);
    left->addWidget(ckQYKPXT);
    left->addWidget(system);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(prints, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(columns);
    v->addLayout(buttons);

    // changed in the session at once, whether or not the window is confirmed; never saved
    connect(ckICKDK, &QCheckBox::clicked, this,
            [this] { LoginIniSettings.ReaderInInterface = ckICKDK->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); });
    // These use clicked and not toggled because setChecked in FormShow sends no clicked signal.
    // Filling the window thus can't change the session: a stored "1" is shown as 按新格式打印 but stays
    // "1" until a button is pressed.
    connect(ckMRGE, &QRadioButton::clicked, this, [] { LoadedParameters.SF_MZJKDGS0 = QStringLiteral("0"); });
    connect(ckNewGS, &QRadioButton::clicked, this, [] { LoadedParameters.SF_MZJKDGS0 = QStringLiteral("2"); });
    connect(ckKJPZ, &QRadioButton::clicked, this, [] { LoadedParameters.SF_MZJKDGS0 = QStringLiteral("3"); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_SysParams::SaveSettings);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMZSF_SysParams::showEvent(QShowEvent* event) {
    TfrmRootModel::showEvent(event);
    // Show events come again when the window is hidden and shown or restored. Filling it a second
    // time would overwrite what the operator has typed but not yet confirmed.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmMZSF_SysParams::FormShow() {
    const TLoadedParameters& p = LoadedParameters;
    // The order matters: adding items to an empty combo box selects the first one, so the stored
    // name is set last. It is shown even if that method isn't installed here, and SaveSettings
    // then refuses it.
    edInputMethod->clear();
    edInputMethod->addItems(InstalledInputMethods());
    edInputMethod->setEditText(p.HZSRF0);
    edInputMethodType->setEditText(p.FZSRF0);
    edPPFX00->setEditText(MatchDirectionText(p.IPTDRT));
    edJLS000->setValue(p.RTNRUM);
    ckShowKJ->setChecked(p.XSTBAR == QLatin1String("Y"));
    ckNewFPGS->setChecked(p.NEWFPGS == QLatin1String("Y"));
    ckQYKPXT->setChecked(p.SF_QYKPXT == QLatin1String("Y"));
    // In each call the preview button comes first. Swapping the two would turn the setting round,
    // as "N" checks the first argument and PairValue later reads the preview button.
    ShowPair(ckFPPreview, RadioButton1, p.MZFP00);
    ShowPair(ckMZGHDPreview, RadioButton4, p.MZGHD0);
    ShowPair(ckMZYJJPreview, RadioButton6, p.MZYJJD);
    ShowPair(ckRQDPreview, RadioButton3, p.MZRQD0);
    ShowPair(ckMZBLPreview, ckMZBLPrint, p.SF_MZBLDY);
    ShowPair(ckMZJSDPreview, RadioButton7, p.MZJSD0);
    (p.SF_SFDYJSD == QLatin1String("Y") ? ckDYJSD : p.SF_SFDYJSD == QLatin1String("M") ? RadioButton2 : ckDYFP)->setChecked(true);
    (p.SF_SFDYYJJTK == QLatin1String("N") ? RadioButton5 : ckDYYJJTK)->setChecked(true);
    (p.SF_SFDYJSD_TK == QLatin1String("Y") ? ckDYJSD_TK : ckDYFP_TK)->setChecked(true);
    edGHYXTS->setText(QString::number(p.GHYXTS));
    ckDYYBFP->setChecked(p.SF_DYYBFP == QLatin1String("1"));
    ckBLHSC0->setChecked(p.SF_MZBLH0 == QLatin1String("1"));
    ckPJHSC0->setChecked(p.SF_PJHSC0 == QLatin1String("1"));
    edMZJZBSJ->setText(p.SF_MZSFJJBSJ);
    edTJFromTime->setText(p.SF_TJKSSJ);
    edTJToTime->setText(p.SF_TJJSSJ);
    lbYBJK->setText(CurrentExchangeDir);
    // This switch is stored as "Y", unlike the "1" of the three system boxes above.
    ckJKAJEBSJ->setChecked(p.SF_JKSFAJJBSJ == QLatin1String("Y"));
    ckICKDK->setChecked(LoginIniSettings.ReaderInInterface == QLatin1String("1"));
    // An empty value counts as "0". Of the rest, "3" selects 会计凭证格式 and any other value 按新格式打印, so
    // "2" and an unknown "7" look the same.
    const QString format = p.SF_MZJKDGS0.isEmpty() ? QStringLiteral("0") : p.SF_MZJKDGS0;
    (format == QLatin1String("0") ? ckMRGE : format == QLatin1String("3") ? ckKJPZ : ckNewGS)->setChecked(true);
}

bool TfrmMZSF_SysParams::SaveSettings() {
    // The focus is set after the box has closed, so the operator lands in the field to correct.
    // Returning false lets each check below end the save in one statement.
    auto refuse = [](QWidget* field, const QString& caption, const QString& text) {
        ShowCaptionedBox(caption, text, IconInformation);
        field->setFocus();
        return false;
    };
    const QString system = QStringLiteral("系统提示"), hint = QStringLiteral("提示");
    const QString ime = edInputMethod->currentText(), column = edInputMethodType->currentText();
    if (ime.isEmpty()) return refuse(edInputMethod, system, QStringLiteral("请输入汉字输入法的内容!"));
    if (column.isEmpty()) return refuse(edInputMethodType, system, QStringLiteral("请输入辅助输入法的查询方式!"));
    QStringList installed;
    // Typed text is compared with the list's own items, both sides trimmed, so blanks around a
    // name don't cause a refusal.
    for (int i = 0; i < edInputMethod->count(); ++i) installed << edInputMethod->itemText(i).trimmed();
    if (!installed.contains(ime.trimmed()))
        return refuse(edInputMethod, hint, QStringLiteral("您所选择的汉字输入法不是有效的输入法,请重新输入!"));
    if (SearchColumnOf(column) < 0)
        return refuse(edInputMethodType, hint, QStringLiteral("您所选择的辅助输入法的查询方式不是有效的方式,请重新输入!"));
    if (edGHYXTS->text().trimmed().isEmpty()) return refuse(edGHYXTS, system, QStringLiteral("请输入挂号的有限天数!"));
    // Needed because MatchDirectionValue would quietly turn a blank into "X".
    if (edPPFX00->currentText().trimmed().isEmpty()) return refuse(edPPFX00, system, QStringLiteral("请输入匹配方向!"));

    // These three are worked out once for the procedure; the direction and the settlement choice
    // are then reused for the session, so both hold the same code.
    const QString direction = MatchDirectionValue(edPPFX00->currentText());
    // The procedure takes the number of rows as text, while the session keeps the number itself.
    const QString rows = QString::number(edJLS000->value());
    const QString settle = ckDYJSD->isChecked() ? QStringLiteral("Y") : RadioButton2->isChecked() ? QStringLiteral("M") : QStringLiteral("N");
    // The parameters draw on both kinds of flag, and each must match the form FormShow compares
    // with. The session's operator goes along as AD_YGBH00.
    StoredProc proc(QStringLiteral("SP_SF_PARAMS_SETUP0"));
    proc.In(QStringLiteral("AD_YGBH00"), LoginSession.OperatorId)
        .In(QStringLiteral("AD_GHYXTS"), edGHYXTS->text().trimmed().toInt())
        .In(QStringLiteral("AS_HZSRF0"), ime)
        .In(QStringLiteral("AS_FZSRF0"), column)
        .In(QStringLiteral("AS_DYYBFP"), SystemFlag(ckDYYBFP))
        .In(QStringLiteral("AS_MZBLH0"), SystemFlag(ckBLHSC0))
        .In(QStringLiteral("AS_PJHSC0"), SystemFlag(ckPJHSC0))
        .In(QStringLiteral("AS_MZFP00"), PairValue(ckFPPreview))
        .In(QStringLiteral("AS_MZGHD0"), PairValue(ckMZGHDPreview))
        .In(QStringLiteral("AS_MZYJJD"), PairValue(ckMZYJJPreview))
        .In(QStringLiteral("AS_MZRQD0"), PairValue(ckRQDPreview))
        .In(QStringLiteral("as_MZBLDY"), PairValue(ckMZBLPreview))
        .In(QStringLiteral("AS_TBAR00"), Flag(ckShowKJ->isChecked()))
        .In(QStringLiteral("AS_NEWFPGS"), Flag(ckNewFPGS->isChecked()))
        .In(QStringLiteral("AS_QYKPXT"), Flag(ckQYKPXT->isChecked()))
        .In(QStringLiteral("AS_XHPP00"), direction)
        .In(QStringLiteral("AS_FHJLS0"), rows)
        .In(QStringLiteral("as_DYJSD0"), settle)
        .Out(QStringLiteral("AS_YHMSG0"))
        .Out(QStringLiteral("AS_SYSMSG"))
        .In(QStringLiteral("as_JSDDY0"), PairValue(ckMZJSDPreview))
        .In(QStringLiteral("as_YJJTK0"), ckDYYJJTK->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"))
        .In(QStringLiteral("as_DYJSTK"), ckDYJSD_TK->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    // On failure the window stays open with its entries and nothing below runs, so the session
    // still holds the values it had before.
    if (!RunProcedureUnit(proc, QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"))) return false;

    TLoadedParameters& p = LoadedParameters;
    p.RTNRUM = edJLS000->value();
    p.IPTDRT = direction;
    // The lookups use a default derived from the code, so it changes along with IPTDRT; with only
    // one of them set, the window and the lookups would disagree until the parameters are loaded
    // again.
    DefaultPPFX = LookupMatchModeOf(direction);
    p.GHYXTS = edGHYXTS->text().trimmed().toInt();
    p.HZSRF0 = ime;
    p.FZSRF0 = column;
    // Takes the chosen column over as the default for lookups in this session. A negative index
    // would name no column, and the check above has already refused such text.
    if (SearchColumnOf(column) >= 0) DefaultInputFieldIndex = SearchColumnOf(column);
    // Comes from boxes the operator can't edit, so it normally repeats the loaded value; a value
    // other than "1", such as an empty one, becomes "0".
    p.SF_DYYBFP = SystemFlag(ckDYYBFP);
    p.SF_MZBLH0 = SystemFlag(ckBLHSC0);
    p.SF_PJHSC0 = SystemFlag(ckPJHSC0);
    p.MZFP00 = PairValue(ckFPPreview);
    p.MZGHD0 = PairValue(ckMZGHDPreview);
    p.MZYJJD = PairValue(ckMZYJJPreview);
    p.MZRQD0 = PairValue(ckRQDPreview);
    p.SF_MZBLDY = PairValue(ckMZBLPreview);
    p.MZJSD0 = PairValue(ckMZJSDPreview);
    // The same code as was sent to the procedure, and FormShow reads it back: "Y", "M", or
    // anything else for the invoice only.
    p.SF_SFDYJSD = settle;
    p.SF_SFDYYJJTK = ckDYYJJTK->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    p.SF_SFDYJSD_TK = ckDYJSD_TK->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    p.XSTBAR = Flag(ckShowKJ->isChecked());
    p.NEWFPGS = Flag(ckNewFPGS->isChecked());
    p.SF_QYKPXT = Flag(ckQYKPXT->isChecked());
    // Comes last, so whoever reacts to the accepted dialog already finds the new values in the
    // session.
    accept();
    return true;
}

// The factory ignores the request and gives the window no parent; the delete-on-close attribute
// set in the constructor frees it.
KAVREL_REGISTER_WINDOW(TfrmMZSF_SysParams, [](const TWindowRequest&) { return new TfrmMZSF_SysParams; });
