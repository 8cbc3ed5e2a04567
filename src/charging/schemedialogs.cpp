#include "charging/schemedialogs.h"

#include "charging/feeentrymodel.h"
#include "charging/openvisit.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/plainquestion.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// Returns the edits in the order of `amounts`, so a caller can pick them out by index. The widgets
// belong to `dialog` and the struct merely points at them; it must not be used after the dialog is
// gone.
TSettlementDialogBody BuildSettlementDialogBody(QDialog* dialog, const QList<QPair<const char*, QString>>& amounts) {
    TSettlementDialogBody b;
    dialog->setWindowTitle(QStringLiteral("结算信息"));
    b.heading = new QLabel(QStringLiteral("医保结算成功！医保返回信息:"), dialog);
    b.heading->setObjectName(QStringLiteral("Label1"));
    auto* form = new QFormLayout;
    for (const auto& [name, caption] : amounts) {
        auto* e = new QLineEdit(dialog);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        form->addRow(caption, e);
        b.edits << e;
    }
    // The colour goes by position, so the caller must put the patient's share last. The guard is
    // needed because last() on an empty list is not allowed.
    if (!b.edits.isEmpty()) b.edits.last()->setStyleSheet(QStringLiteral("color: red;"));
    b.ok = new QPushButton(QStringLiteral("确认结算(&Q)"), dialog);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.cancel = new QPushButton(QStringLiteral("取消结算(&X)"), dialog);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b.ok);
    buttons->addWidget(b.cancel);
    // Giving the dialog as parent installs this as its layout; the form and the button row become
    // its children through addLayout and are freed with it.
    auto* box = new QVBoxLayout(dialog);
    box->addWidget(b.heading);
    box->addLayout(form);
    box->addLayout(buttons);
    return b;
}

TfrmMZSF_PYYBSFXX::TfrmMZSF_PYYBSFXX(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_PYYBSFXX"));
    const TSettlementDialogBody b = BuildSettlementDialogBody(
        this, {{"edtJZJLH", QStringLiteral("就医登记号")}, {"edtZFY", QStringLiteral("总金额")},
               {"edtSBZFJE", QStringLiteral("基本统筹金额")}, {"edtZFJE00", QStringLiteral("自付金额")}});
    Heading = b.heading;
    // These indexes follow the order of the list passed above. Adding or moving a caption there
    // without changing them puts an amount into the wrong field.
    edtJZJLH = b.edits[0];
    edtZFY = b.edits[1];
    edtSBZFJE = b.edits[2];
    edtZFJE00 = b.edits[3];
    btnOK = b.ok;
    btnCancel = b.cancel;
    resize(360, 200);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMZSF_PYYBSFXX::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMZSF_PYYBSFXX::btnCancelClick);
}

// Hiding btnOK leaves btnCancel, whose click still ends in reject(), so a pre-estimate is not
// accepted by a button. FormShow leaves the heading and buttons alone, so this may be called
// before the dialog is shown.
void TfrmMZSF_PYYBSFXX::ShowAsPreEstimate() {
    Heading->setText(QStringLiteral("预估算:"));
    btnOK->hide();
    btnCancel->setText(QStringLiteral("退出(&X)"));
}

// Fills the edits at show time, which is why the caller can set the public fields after
// construction. Qt also sends this event when a minimised window is restored; the same values are
// then simply written again.
void TfrmMZSF_PYYBSFXX::showEvent(QShowEvent* event) {
    FormShow();
    TfrmRootModel::showEvent(event);
}

// Copies the public fields into the edits once. A field changed while the dialog is open does not
// appear until this runs again.
void TfrmMZSF_PYYBSFXX::FormShow() {
    setWindowTitle(QStringLiteral("结算业务号:") + SettlementBusinessNo);
    edtJZJLH->setText(VisitRegistrationNo);
    // plain number text, as short as the amount allows
    edtZFY->setText(FeeEntryModel::GeneralText(Total));
    edtSBZFJE->setText(FeeEntryModel::GeneralText(FundAmount));
    edtZFJE00->setText(FeeEntryModel::GeneralText(SelfPayAmount));
}

// Nothing is settled or withdrawn here: the two handlers just set the dialog's result, and the
// caller acts on it.
void TfrmMZSF_PYYBSFXX::btnOKClick() { accept(); }
void TfrmMZSF_PYYBSFXX::btnCancelClick() { reject(); }

namespace {

// The first field whose name matches wins, whatever its case. A missing field gives a null string,
// which callers cannot tell from an empty value once they trim or display it.
QString valueOf(const TBridgeRow& row, const QString& name) {
    for (const auto& p : row)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

// Padded with spaces and cut to the width in GBK bytes, so the columns line up.
QString column(const QString& text, int bytes) {
    QString t = gbk::leftBytes(text, bytes);
    // The padding is counted on the text after the cut, in bytes rather than characters.
    // "20240101" in a column of 10 gets 2 spaces; a name of three Chinese characters takes 6
    // bytes, so a column of 30 gets 24.
    return t + QString(bytes - gbk::byteLength(t), u' ');
}

// The approvals as a list of tick boxes: the header as line 0, then one line per approval row.
void fillApprovals(QListWidget* list, const QString& header, const QList<TBridgeRow>& rows,
                   const std::function<QString(const QString&)>& diseaseName) {
    // Refilling drops the earlier lines together with their ticks.
    list->clear();
    auto add = [list](const QString& text) {
        // Constructing the item with the list as parent appends it, so no addItem call is needed.
        auto* it = new QListWidgetItem(text, list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Qt draws the box once the item has a check state; the flag alone just lets the user
        // change it.
        it->setCheckState(Qt::Unchecked);
    };
    add(header);
    for (const TBridgeRow& row : rows) add(ApprovalLine(row, diseaseName));
}

// The ticked lines from line 1 on (the header line does not count); `last` the last of them.
int tickedLines(const QListWidget* list, int* last) {
    int n = 0;
    for (int i = 1; i < list->count(); ++i) {
        if (list->item(i)->checkState() != Qt::Checked) continue;
        ++n;
        // Overwritten at each ticked line, so it ends on the lowest one in the list. With nothing
        // ticked it is left as the caller set it.
        if (last) *last = i;
    }
    return n;
}

}  // namespace

// Each caption is filled out to the width ApprovalLine uses: 30 GBK bytes for the disease name, 10
// for the others. "特诊审批号" needs no spaces, as its five characters already take 10 bytes. The
// captions must also stand in the order in which the scheme's rows carry their fields, because
// ApprovalLine does not reorder them.
QString ApprovalHeader() {
    return QStringLiteral("|特诊审批号|病种名称                      |西药天数  |中药天数  |开始时间  |终止时间  ");
}

// Writes the fields in row order, with a bar before each and none at the end. A row of TZDXSPH
// "A123" and BZDM gives "|A123", six spaces, a bar and the disease name in 30 bytes. `diseaseName`
// must hold a function: calling an empty std::function throws.
QString ApprovalLine(const TBridgeRow& row, const std::function<QString(const QString&)>& diseaseName) {
    QString line;
    for (const auto& p : row) {
        const QString name = p.first.trimmed().toUpper();
        // The headers have no caption for these two fields; printing them would push the later
        // columns out of line.
        if (name == u"DXLB" || name == u"DJBZ") continue;
        line += u'|';
        // BZDM holds a code, so its name is looked up for display; the code itself is read again
        // from approvals_ when the line is chosen.
        line += name == u"BZDM" ? column(diseaseName(p.second.trimmed()), 30) : column(p.second.trimmed(), 10);
    }
    return line;
}

TfrmMZSF_pyyb_tsbz::TfrmMZSF_pyyb_tsbz(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_pyyb_tsbz"));
    setWindowTitle(QStringLiteral("选择病种"));
    setAttribute(Qt::WA_DeleteOnClose, false);  // the caller reads the outputs after the modal show
    auto* group = new QGroupBox(QStringLiteral(" 参保病人基本资料"), this);
    auto* g = new QGridLayout(group);
    const QList<QPair<const char*, QString>> fields{
        {"edXM", QStringLiteral("姓    名")},         {"edGMSFHM", QStringLiteral("身份证号")},
        {"edDWMC", QStringLiteral("工作单位")},       {"edJBYILKBJE", QStringLiteral("基本医疗记帐金额")},
        {"edXB", QStringLiteral("性    别")},         {"edZKBH", QStringLiteral("医疗保险卡号")},
        {"edJBYILCBRQ", QStringLiteral("参保日期")},  {"edBCYLKBJE", QStringLiteral("重大疾病补助可记帐金额")},
        {"edCSRQ", QStringLiteral("出生日期")}};
    for (int i = 0; i < fields.size(); ++i) {
        auto* e = new QLineEdit(group);
        // The object name is the key by which field() finds the edit later: "ed" followed by the
        // name of the bridge field.
        e->setObjectName(QString::fromLatin1(fields[i].first));
        e->setReadOnly(true);
        // Two captioned fields to a grid row. Index 3 goes to row 1, with its caption in column 2
        // and its edit in column 3.
        g->addWidget(new QLabel(fields[i].second, group), i / 2, (i % 2) * 2, Qt::AlignRight);
        g->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    auto* label = new QLabel(QStringLiteral("请选择病人病种"), this);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // the columns are counted in GBK bytes: a font whose CJK characters are two Latin ones wide
    QFont mono;
    mono.setFamilies({QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("新宋体"), QStringLiteral("NSimSun")});
    mono.setStyleHint(QFont::TypeWriter);
    CheckListBox1->setFont(mono);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Stays out of sight, though ShowPersonAndApprovals still puts the caller's text into it.
    RichEdit1->hide();
    btnSelect = new QPushButton(QStringLiteral("选定(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    BtnClock = new QPushButton(QStringLiteral("取消(&X)"), this);
    BtnClock->setObjectName(QStringLiteral("BtnClock"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(BtnClock);
    auto* box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addWidget(label);
    // The stretch of 1 gives spare height to the list rather than to the person's data or the
    // buttons.
    box->addWidget(CheckListBox1, 1);
    box->addWidget(RichEdit1);
    box->addLayout(buttons);
    resize(760, 460);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmMZSF_pyyb_tsbz::btnSelectClick);
    connect(BtnClock, &QPushButton::clicked, this, &TfrmMZSF_pyyb_tsbz::BtnClockClick);
}

// Returns null for a name not created in the constructor. ShowPersonAndApprovals uses the result
// unchecked, so its names and the constructor's table have to change together.
QLineEdit* TfrmMZSF_pyyb_tsbz::field(const QString& name) const { return findChild<QLineEdit*>(name); }

// Call this before the modal show, after the bridge calls that fill InsuredPersonFields and
// BridgeResultTable. It resets the outputs, so a choice made for an earlier patient does not carry
// over.
void TfrmMZSF_pyyb_tsbz::ShowPersonAndApprovals(const QString& context) {
    SubSchemeKind = context;
    CheckClass = QStringLiteral("0");
    RichEdit1->setPlainText(context);
    // XB is not in this list because it is a code and needs translating below. A field the scheme
    // did not send blanks its edit.
    for (const char* name : {"GMSFHM", "ZKBH", "XM", "DWMC", "CSRQ", "JBYILCBRQ", "JBYILKBJE", "BCYLKBJE"})
        field(QStringLiteral("ed") + QString::fromLatin1(name))->setText(valueOf(InsuredPersonFields, QString::fromLatin1(name)));
    const QString sex = valueOf(InsuredPersonFields, QStringLiteral("XB")).trimmed();
    // "ba1" and "ba2" become words; another value is shown as it came rather than hidden.
    field(QStringLiteral("edXB"))->setText(sex == u"ba1" ? QStringLiteral("男") : sex == u"ba2" ? QStringLiteral("女") : sex);
    DiseaseCode.clear();
    ApprovalNo.clear();
    ISchemeBridges& b = SchemeBridges();
    // The rows are kept here because a later bridge call may replace the shared table while the
    // list is still open; a ticked line must go on matching the row it was made from.
    approvals_ = b.BridgeResultTable;
    fillApprovals(CheckListBox1, ApprovalHeader(), approvals_, [&b](const QString& code) { return b.GetHnHisDiseaseName(code); });
}

int TfrmMZSF_pyyb_tsbz::tickedCount(int* last) const { return tickedLines(CheckListBox1, last); }

// Ends the dialog in one of two ways: one ticked approval, checked and confirmed, or none,
// confirmed. Whenever a check or question stops it, the dialog stays open with its ticks and the
// two cleared outputs stay empty.
void TfrmMZSF_pyyb_tsbz::btnSelectClick() {
    DiseaseCode.clear();
    ApprovalNo.clear();
    int line = 0;
    const int n = tickedCount(&line);
    if (n >= 2) {
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("只能选择一个特殊病种！"), IconWarning);
        return;
    }
    if (n == 1) {
        const TBridgeRow& row = approvals_.at(line - 1);
        const QString code = valueOf(row, QStringLiteral("BZDM")).trimmed();
        const QString approval = valueOf(row, QStringLiteral("TZDXSPH")).trimmed();
        ISchemeBridges& b = SchemeBridges();
        QString checkClass = QStringLiteral("0");
        // Visits of another category skip the lookup and hand back class "0".
        if (EmployeeSchemeVisit.VisitCategory == u"22") {
            // a disease the table does not class counts as class "0"
            checkClass = b.GetHnHisDiseaseCheckClass(code).trimmed();
            if (checkClass.isEmpty()) checkClass = QStringLiteral("0");
            // Class "0" is refused unless the sub-scheme is "番禺门特". With "番禺放化疗检查" it brings the
            // warning; with "番禺门特" the same disease goes on to the question.
            if (checkClass == u"0" && SubSchemeKind != QStringLiteral("番禺门特")) {
                ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("只能选择放化疗或抗排异的病种！"), IconWarning);
                return;
            }
        }
        if (!AskYesNo(QStringLiteral("您确认所选择的特殊病种为\"") + b.GetHnHisDiseaseName(code) + QStringLiteral("\",确认吗?"),
                      QStringLiteral("确认")))
            return;
        // The outputs are written after the last question, so a "no" cannot leave half a choice
        // behind.
        DiseaseCode = code;
        ApprovalNo = approval;
        CheckClass = checkClass;
        accept();
        return;
    }
    // Choosing nothing is a valid answer. The caller then sees an accepted dialog with an empty
    // DiseaseCode and must not take acceptance to mean that a disease was chosen.
    if (AskYesNo(QStringLiteral("您未选择一个特殊病种 ,确认吗?"), QStringLiteral("确认"))) {
        DiseaseCode.clear();
        ApprovalNo.clear();
        accept();
    }
}

// The question comes up when something is ticked; with no tick the dialog closes straight away.
// Answering "no" keeps it open with the ticks in place.
void TfrmMZSF_pyyb_tsbz::BtnClockClick() {
    if (tickedCount() > 0 && !AskYesNo(QStringLiteral("您已经有选择了病种！,确定要放弃所选的病种吗？"), QStringLiteral("确认"))) return;
    DiseaseCode.clear();
    ApprovalNo.clear();
    reject();
}

// The same column widths as ApprovalHeader, without the two day-count captions. The lines below it
// also come from ApprovalLine.
QString ResidentApprovalHeader() {
    return QStringLiteral("|特诊审批号|病种名称                      |开始时间  |终止时间  ");
}

TfrmMZSF_pyjmyb_tsbz::TfrmMZSF_pyjmyb_tsbz(QWidget* parent) : TfrmRootModel(parent) {
    setObjectName(QStringLiteral("frmMZSF_pyjmyb_tsbz"));
    setWindowTitle(QStringLiteral("选择病种"));
    // CustomizeWindowHint switches off the default title-bar hints, so the ones wanted are named
    // one by one: title, system menu and close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);  // the caller reads the results after the modal show
    auto* group = new QGroupBox(QStringLiteral(" 参保病人基本资料"), this);
    auto* g = new QGridLayout(group);
    // Some object names do not match what the edit shows: edtCSRQ carries the insured status,
    // edtGZDW the person category and edtDBZFJE the billing mode. ShowPersonAndApprovals goes by
    // these names, so go by the captions when changing it.
    const QList<QPair<const char*, QString>> fields{
        {"edtbrxm", QStringLiteral("姓    名")},    {"edtXB", QStringLiteral("性    别")},
        {"edtCSRQ", QStringLiteral("参保状态")},    {"edtGMSFZH", QStringLiteral("身份证号")},
        {"edtYBKH", QStringLiteral("医疗保险卡号")}, {"edtGZDW", QStringLiteral("人员类别")},
        {"edtCBRQ", QStringLiteral("参保日期")},    {"edtSBZFJE", QStringLiteral("医疗记帐金额")},
        {"edtDBZFJE", QStringLiteral("结算方式")}};
    for (int i = 0; i < fields.size(); ++i) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(fields[i].first));
        e->setReadOnly(true);
        // Three captioned fields to a row here: index 4 goes to row 1, caption in column 2, edit
        // in column 3.
        g->addWidget(new QLabel(fields[i].second, group), i / 3, (i % 3) * 2, Qt::AlignRight);
        g->addWidget(e, i / 3, (i % 3) * 2 + 1);
    }
    auto* label = new QLabel(QStringLiteral("请选择病人病种"), this);
    ckTSBZ00 = new QListWidget(this);
    ckTSBZ00->setObjectName(QStringLiteral("ckTSBZ00"));
    // the columns are counted in GBK bytes: a font whose CJK characters are two Latin ones wide
    QFont mono;
    mono.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("NSimSun")});
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(16);
    ckTSBZ00->setFont(mono);
    btnSelect = new QPushButton(QStringLiteral("选定(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    BtnClock = new QPushButton(QStringLiteral("取消(&X)"), this);
    BtnClock->setObjectName(QStringLiteral("BtnClock"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(BtnClock);
    auto* box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addWidget(label);
    box->addWidget(ckTSBZ00, 1);
    box->addLayout(buttons);
    resize(720, 490);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmMZSF_pyjmyb_tsbz::btnSelectClick);
    connect(BtnClock, &QPushButton::clicked, this, &TfrmMZSF_pyjmyb_tsbz::BtnClockClick);
}

QLineEdit* TfrmMZSF_pyjmyb_tsbz::PersonEdit(const QString& name) const { return findChild<QLineEdit*>(name); }

void TfrmMZSF_pyjmyb_tsbz::ShowPersonAndApprovals(const QString& personText) {
    Q_UNUSED(personText)  // the caller's one-line summary is not shown
    // a code that is no whole number, or one the text routine does not know, shows nothing
    auto coded = [](const QString& value, QString (*text)(int)) {
        bool number = false;
        const int code = value.trimmed().toInt(&number);
        return number ? text(code) : QString();
    };
    // Walks the fields the scheme sent instead of a fixed list; names without a branch are passed
    // over. Names are trimmed and upper-cased first, so their spelling may vary in case and
    // surrounding spaces.
    for (const auto& [name, value] : InsuredPersonData) {
        const QString n = name.trimmed().toUpper();
        if (n == u"XM") PersonEdit(QStringLiteral("edtbrxm"))->setText(value);
        else if (n == u"XB") PersonEdit(QStringLiteral("edtXB"))->setText(coded(value, GetResidentSexText));
        else if (n == u"ZYYILCBZT") PersonEdit(QStringLiteral("edtCSRQ"))->setText(coded(value, GetInsuredStatusText));
        else if (n == u"GMSFHM") PersonEdit(QStringLiteral("edtGMSFZH"))->setText(value);
        else if (n == u"ZKBH") PersonEdit(QStringLiteral("edtYBKH"))->setText(value);
        else if (n == u"RYLB") PersonEdit(QStringLiteral("edtGZDW"))->setText(coded(value, GetResidentCategoryText));
        else if (n == u"ZYYILCBRQ") PersonEdit(QStringLiteral("edtCBRQ"))->setText(value);
        else if (n == u"ZYYLKBJE") PersonEdit(QStringLiteral("edtSBZFJE"))->setText(value);
        else if (n == u"JISFS") PersonEdit(QStringLiteral("edtDBZFJE"))->setText(coded(value, GetBillingModeText));
    }
    SelectedDiseaseCode.clear();
    SelectedApprovalNo.clear();
    ISchemeBridges& b = SchemeBridges();
    // Own copy of the rows, so that line numbers keep their meaning even if the bridge's table
    // changes.
    approvals_ = b.BridgeResultTable;
    fillApprovals(ckTSBZ00, ResidentApprovalHeader(), approvals_, [&b](const QString& code) { return b.GetHnBridgeDiseaseName(code); });
}

int TfrmMZSF_pyjmyb_tsbz::tickedCount(int* last) const { return tickedLines(ckTSBZ00, last); }

// Follows the employees' picker but has no check class to look up. The outputs are cleared first,
// so the plain accept() at the end returns an empty choice.
void TfrmMZSF_pyjmyb_tsbz::btnSelectClick() {
    SelectedDiseaseCode.clear();
    SelectedApprovalNo.clear();
    int line = 0;
    const int n = tickedCount(&line);
    if (n > 1) {
        ShowCaptionedBox(QString(), QStringLiteral("只能选择一个特殊病种！"), IconNone);
        return;
    }
    if (n == 1) {
        const TBridgeRow& row = approvals_.at(line - 1);
        const QString code = valueOf(row, QStringLiteral("BZDM"));
        const QString approval = valueOf(row, QStringLiteral("TZDXSPH"));
        // The code is trimmed for the lookup alone; the untrimmed value is what goes out.
        const QString name = SchemeBridges().GetHnBridgeDiseaseName(code.trimmed());
        if (!AskYesNo(QStringLiteral("您确认所选择的特殊病种为\"") + name + QStringLiteral("\",确认吗?"), QStringLiteral("确认"))) return;
        SelectedDiseaseCode = code;  // handed back whole, as the scheme gave them
        SelectedApprovalNo = approval;
        accept();
        return;
    }
    if (AskYesNo(QStringLiteral("您未选择一个特殊病种 ,确认吗?"), QStringLiteral("确认"))) accept();
}

void TfrmMZSF_pyjmyb_tsbz::BtnClockClick() {
    if (tickedCount() > 0 &&
        !AskYesNoWithoutIcon(QStringLiteral("您已经有选择了病种！,确定要放弃所选的病种吗？"),
                             QStringLiteral("确认")))
        return;
    SelectedDiseaseCode.clear();
    SelectedApprovalNo.clear();
    reject();
}

// The close box does not pass through BtnClockClick, so the clearing is repeated here, without its
// question about dropped ticks.
void TfrmMZSF_pyjmyb_tsbz::closeEvent(QCloseEvent* event) {
    // the close box ends the choice with nothing chosen
    SelectedDiseaseCode.clear();
    SelectedApprovalNo.clear();
    TfrmRootModel::closeEvent(event);
}

// The factories ignore the request: a dialog is built empty and gets its data afterwards through
// its public members.
KAVREL_REGISTER_WINDOW(TfrmMZSF_PYYBSFXX, [](const TWindowRequest&) { return new TfrmMZSF_PYYBSFXX; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_pyyb_tsbz, [](const TWindowRequest&) { return new TfrmMZSF_pyyb_tsbz; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_pyjmyb_tsbz, [](const TWindowRequest&) { return new TfrmMZSF_pyjmyb_tsbz; });
