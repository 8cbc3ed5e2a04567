/*
 * Turns the general fee-entry window into a scheme's window by laying a TSchemeProfile over it.
 * Profile functions state the captions, self-pay rule, buttons and code mapping; the base class
 * applies them to the inherited widgets and the fee model. LoadVisit sets the self-pay rule before
 * the inherited load, then adds item codes, the doctor's licence and the title. Layout and button
 * state are applied again after a load or show, because fee entry sets its own there. The
 * settlement, saving and submitted flags decide which buttons and keys work.
 * OpenSchemeWindowForVisit builds such a window by class name and fills it for a registration
 * number.
 */
#include "charging/schemewindow.h"

#include "charging/employeescheme.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/text/money.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "insurance/exchangestate.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVariantMap>

// The one instance of the site's scheme values, shared by the whole program; ReadDoctorLicence
// takes its placeholder from here.
TSchemeSites SchemeSites;

namespace {

const QString kKeyHint = QStringLiteral("(Ins键定位网格、Del键删除、空格键项目输入、Ctrl键组合输入):");

// Fee entry's own buttons and boxes that no scheme window has.
// The card button is hidden in these windows too.
const char* const kFeeEntryOnly[] = {"btnYJS000", "btnXGGYZFBL", "btnYJDL", "btnYJXG", "cxzbox1",
                                     "chkBFSYB",  "btnTKTSCL",   "edDZQB",  "BitBtn1"};

// The settings the two windows at the end of the code share. The parameters are what differs: the
// object name, the start of the loaded title, what stands in the document-label place and whether
// the patient's identity document number is kept.
TSchemeProfile guangzhou(const QString& objectName, const QString& captionLead, TSchemeProfile::DocLabel label,
                         bool idDocument) {
    TSchemeProfile p;
    p.objectName = objectName;
    p.chargeCaption = QStringLiteral("门诊病人费用登记");
    p.loadCaptionLead = captionLead;
    // Under this rule the patient pays the whole bill at the counter when an insurance id other
    // than "0" is known, whatever the class is called.
    p.selfPayRule = TSchemeProfile::SelfPayRule::InsuredId;
    p.docLabel = label;
    // Without this flag SetItemsSubmitted returns at once and the grid stays editable after an
    // upload.
    p.uploadLocksGrid = true;
    p.readsIdDocument = idDocument;
    p.classPicker = true;
    p.submitName = QStringLiteral("btnTJYB");
    p.submitCaption = QStringLiteral("提交医保");
    p.readsAddress = true;
    p.bindProcedure = QStringLiteral("SP_SF_GDYBSF00_BCREG0");
    p.insuredByLink = true;
    p.classLogs = true;
    p.wideCancel = true;
    // Makes the constructor narrow the class lookup through SetClassLookup.
    p.classChangeRerates = true;
    p.feeClassUnseen = true;
    p.codeCheck = TSchemeProfile::CodeCheck::HospitalCodes;
    return p;
}

}  // namespace

// The scheme treatment depends on the patient here: it applies while the insurance name contains
// selfPayName. With mapOnlyFullSelfPay, another patient gets an empty mapping class and so none of
// the scheme's codes.
TSchemeProfile RailwayProfile() {
    TSchemeProfile p;
    p.objectName = QStringLiteral("frmMZSF_FYXX00_REG000_gtyb");
    p.chargeCaption = QStringLiteral("门诊病人费用登记");
    p.loadCaptionLead = QStringLiteral("门诊病人费用登记 -- [医保账户余额:");
    p.selfPayRule = TSchemeProfile::SelfPayRule::InsuranceName;
    p.selfPayName = QStringLiteral("广铁医保");
    p.mappingFeeClass = QStringLiteral("广铁医保");
    p.mapOnlyFullSelfPay = true;
    // Besides setting the model, this makes LoadVisit run CodeFeesKeptOnAccount after the
    // documents are in.
    p.hospitalCodes = true;
    p.docLabel = TSchemeProfile::DocLabel::PrescriptionCount;
    p.submitName = QStringLiteral("btnPYYB");
    p.submitCaption = QStringLiteral("提交广铁医保(&W)");
    p.readsAddress = true;
    p.bindProcedure = QStringLiteral("SP_SF_GTYBSF00_BCREG0");
    p.okShown = false;  // F12 and the result's confirmation save
    p.withdrawShown = false;
    return p;
}

// The special-item window (pre-estimate, address and telephone) and the chronic window (the
// prescription count, Alt+W) differ only here.
TSchemeProfile ResidentsProfile(bool specialItems) {
    const QString objectName = specialItems ? QStringLiteral("frmMZSF_FYXX00_REG000_pyjmmt") : QStringLiteral("frmMZSF_FYXX00_REG000_pyjmyb");
    const QString caption = specialItems ? QStringLiteral("门诊病人费用登记(番禺居民门特)") : QStringLiteral("门诊病人费用登记(番禺居民门慢项目登记)");
    TSchemeProfile p;
    p.objectName = objectName;
    // One caption serves twice: as the title in charge mode and, with the balance text added, as
    // the start of the title once a visit is loaded.
    p.chargeCaption = caption;
    p.loadCaptionLead = caption + QStringLiteral(" -- [医保账户余额:");
    p.selfPayRule = TSchemeProfile::SelfPayRule::InsuranceName;
    p.selfPayName = QStringLiteral("番禺居民医保");
    p.mappingFeeClass = QStringLiteral("番禺居民医保");
    p.mapOnlyFullSelfPay = true;  // the scheme's codes only for the scheme's patient
    p.redWhenRatioNotOne = true;
    // Moving to another grid row then recalculates that row's split; see SelectionSplit.
    p.selectionSplits = true;
    p.submitName = QStringLiteral("btnPYYB");
    p.submitCaption = specialItems ? QStringLiteral("提交番禺居民") : QStringLiteral("提交番禺居民(&W)");
    p.preEstimate = specialItems;
    p.readsAddress = specialItems;
    p.docLabel = specialItems ? TSchemeProfile::DocLabel::None : TSchemeProfile::DocLabel::PrescriptionCount;
    p.okShown = false;
    p.withdrawShown = false;
    // Tells LoadVisit to take its visit data from ResidentSchemeVisit.
    p.handOver = TSchemeProfile::HandOver::Residents;
    p.bindProcedure = QStringLiteral("SP_SF_PYJMYBSF_BCREG0");
    p.trueSelfPayName = QStringLiteral("番禺居民医保");
    p.codeCheck = TSchemeProfile::CodeCheck::FeeClassMapping;
    return p;
}

TSchemeProfile EmployeeLimitedItemsProfile() {
    TSchemeProfile p;
    p.objectName = QStringLiteral("frmMZSF_FYXX00_REG000_pyyb");
    p.chargeCaption = QStringLiteral("门诊病人费用登记(番禺限额项目登记)");
    p.loadCaptionLead = QStringLiteral("门诊病人费用登记 -- [医保账户余额:");
    // With this rule FullSelfPay is true for whoever is loaded, so mappingFeeClass is in force for
    // each visit.
    p.selfPayRule = TSchemeProfile::SelfPayRule::Always;
    p.mappingFeeClass = employeescheme::kSchemeFeeClass;
    p.docLabel = TSchemeProfile::DocLabel::PrescriptionCount;
    p.readsAddress = true;
    p.classPicker = true;
    // submitName is left at its default in this profile; the base constructor makes the submit and
    // withdraw buttons just for a profile that names one.
    p.okShown = false;
    p.handOver = TSchemeProfile::HandOver::Employees;
    p.bindProcedure = QStringLiteral("SP_SF_PYYBSF_BCREG0");
    p.codeCheck = TSchemeProfile::CodeCheck::FeeClassMapping;
    return p;
}

// The fee-entry constructor has already run, so its widgets exist and are changed here rather than
// created. The profile is copied into profile_ and consulted for the rest of the window's life.
TfrmMZSF_FYXX00_SchemeBase::TfrmMZSF_FYXX00_SchemeBase(const TSchemeProfile& profile, QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_REG000(mdiArea), profile_(profile) {
    setObjectName(profile_.objectName);
    setWindowTitle(QStringLiteral("门诊病人费用登记"));
    Model().settings.redWhenRatioNotOne = profile_.redWhenRatioNotOne;
    Model().settings.schemeRows = true;
    Model().settings.hospitalCodes = profile_.hospitalCodes;
    AsksSpecialDisease = false;
    QuestionNotices = true;
    SchemeHospitalCodes = profile_.hospitalCodes;
    SchemeInsuredByName = profile_.mapOnlyFullSelfPay;
    // the scheme grid has the thirteen columns up to "医生"
    Grid()->setColumnHidden(FeeCol::RatioCopy, true);
    QPushButton* ok = OkButton();
    ok->setText(QStringLiteral("费用登记"));
    // Disabled until ApplyState finds an active settlement.
    ok->setEnabled(false);
    // the save is the scheme's own: fee entry's charge never runs from here
    disconnect(ok, &QPushButton::clicked, this, nullptr);
    // Must come after the disconnect, which removes every link from this signal to the window and
    // would take this one with it.
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    if (auto* quit = findChild<QPushButton*>(QStringLiteral("BitBtn2"))) quit->setText(QStringLiteral("退出"));
    // Auto-default is switched off so that Enter in a field does not press one of these buttons.
    // They start disabled; ApplyState later enables submit.
    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setEnabled(false);
        return b;
    };
    if (!profile_.submitName.isEmpty()) {
        submit_ = button(profile_.submitName, profile_.submitCaption);
        withdraw_ = button(QStringLiteral("btnCXTJ"), QStringLiteral("撤消提交"));
    }
    if (profile_.preEstimate) preEstimate_ = button(QStringLiteral("btnYJ"), QStringLiteral("预估算"));
    // The row holding the OK button is a layout nested somewhere in its parent's layout, so the
    // nested ones are searched for the box that contains it.
    if (auto* foot = ok->parentWidget()->layout()) {
        for (QLayout* l : foot->findChildren<QLayout*>()) {
            auto* box = qobject_cast<QBoxLayout*>(l);
            if (!box || box->indexOf(ok) < 0) continue;
            // The index of OK is asked for anew because each insertion moves it. With OK at 2,
            // submit goes to 2, the pre-estimate to 3 and withdraw to 4, which leaves OK at 5.
            // Buttons the profile did not ask for are null and skipped.
            for (QPushButton* b : {submit_, preEstimate_, withdraw_})
                if (b) box->insertWidget(box->indexOf(ok), b);
        }
    }
    // The schemes' exchanges come with their own windows; until then a press says so.
    for (QPushButton* b : {submit_, withdraw_, preEstimate_}) {
        if (!b) continue;
        // Qt connections add up: a window that connects its own handler has to drop this one, or
        // the warning appears as well.
        connect(b, &QPushButton::clicked, this, [] {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("该医保接口的提交尚未安装!"), IconWarning);
        });
    }
    // The buttons depend on the total and the receipt number, so ApplyState follows changes to
    // these fields instead of being called from the places that write them.
    for (const char* name : {"edHJJE00", "edZFJE00", "edJZJE00", "edGFJE00", "EdYBZF00", "edZHYE00", "edYXQF00", "edFPXH00"})
        if (QLineEdit* e = Edit(QString::fromLatin1(name))) connect(e, &QLineEdit::textChanged, this, [this] { ApplyState(); });
    if (profile_.selectionSplits)
        connect(Grid(), &QTableWidget::currentCellChanged, this, [this](int row, int) {
            // The grid counts rows from 0 and the model from 1. Qt sends -1 when no cell is
            // current, which is dropped.
            if (row >= 0) SelectionSplit(row + 1);
        });
    // The other rules do not read this field; here a changed class name can turn the scheme
    // treatment on or off.
    if (profile_.selfPayRule == TSchemeProfile::SelfPayRule::InsuranceName)
        if (QLineEdit* e = Edit(QStringLiteral("edYBMC00"))) connect(e, &QLineEdit::textChanged, this, [this] { ApplySelfPayRule(); });
    if (profile_.classChangeRerates) SetClassLookup();
    Grid()->installEventFilter(this);
    // The order matters: ApplySchemeLabels collects the widgets in unseen_, and ApplyProfileLayout
    // hides them.
    ApplySchemeLabels();
    ApplyProfileLayout();
    ApplyState();
}

void TfrmMZSF_FYXX00_SchemeBase::SetClassLookup() {
    auto* look = findChild<TInputEditBDE*>(QStringLiteral("edYBMC00"));
    if (!look) return;
    // The insured classes of fee class 3 only; the centre class, the insurance class and the
    // insured patient's class travel with the row unseen, in the order the change reads them.
    TQueryOption o = look->QueryOption();
    // Starts the column list over, so that fee entry's columns do not stand beside the ones added
    // below.
    o.FieldList.clear();
    o.FieldNumber = 0;
    for (const auto& [name, caption, width, shown] :
         {std::tuple{"BRLBJC", "病人类别", 60, true}, {"YBMC00", "医保类别", 110, true}, {"FBMC00", "费别名称", 80, true},
          {"FBBH00", "费别码", 40, true}, {"YBZXLB", "中心类别", 50, false}, {"YBLB00", "医保类别", 50, false},
          {"YBBRLB", "医保病人类别", 60, false}, {"PY0000", "拼音码", 60, true}, {"WB0000", "五笔码", 60, true}})
        o.AddField(QString::fromLatin1(name), QString::fromUtf8(caption), width, shown);
    o.FilterStr = QStringLiteral("FBBH00=3");
    // `o` is a copy, so the lookup keeps its old columns and filter until it is handed back.
    look->setQueryOption(o);
}

// Runs once, from the constructor, and relies on the layout fee entry built there: a vertical box
// whose first item is the grid of patient fields. Where a piece of it is not found, that step is
// skipped.
void TfrmMZSF_FYXX00_SchemeBase::ApplySchemeLabels() {
    // The scheme windows' own words for fee entry's fields.
    const QHash<QString, QString> words = {{QStringLiteral("挂号号"), QStringLiteral("门诊号")},
                                           {QStringLiteral("姓名"), QStringLiteral("姓    名")},
                                           {QStringLiteral("医保类别"), QStringLiteral("投保类别")},
                                           {QStringLiteral("允许欠费"), QStringLiteral("许可欠费")},
                                           {QStringLiteral("发票号"), QStringLiteral("票据序号")}};
    for (QLabel* l : findChildren<QLabel*>()) {
        // Labels are matched by their whole text, so one with a colon or extra spaces would keep
        // its old wording.
        const auto it = words.constFind(l->text());
        if (it != words.constEnd()) l->setText(*it);
    }
    // The patient and visit fields stand in their group box; PgUp reaches its name field.
    auto* v = qobject_cast<QBoxLayout*>(layout());
    QLayout* head = v && v->count() > 0 ? v->itemAt(0)->layout() : nullptr;
    // What the searches hand over of an insurance card carries values, not fields the cashier reads.
    if (auto* grid = qobject_cast<QGridLayout*>(head)) {
        // The edits stay in place and go on holding their values, as LoadVisit reads edGRZHYE for
        // the title. They are just noted for hiding.
        for (const char* name : {"edcardno", "edBRICKH", "edGRZHYE", "edMZLSH0"}) {
            QLineEdit* e = Edit(QString::fromLatin1(name));
            const int at = e ? grid->indexOf(e) : -1;
            if (at < 0) continue;
            int row = 0, col = 0, rows = 0, cols = 0;
            grid->getItemPosition(at, &row, &col, &rows, &cols);
            unseen_ << e;
            // The caption stands one column to the left: for an edit in column 3 it is the item in
            // column 2. An edit in column 0 has none.
            if (QLayoutItem* label = col > 0 ? grid->itemAtPosition(row, col - 1) : nullptr)
                if (label->widget()) unseen_ << label->widget();
        }
    }
    if (head) {
        auto* box = new QGroupBox(QStringLiteral("病人基本信息(PgUp)"), this);
        box->setObjectName(QStringLiteral("GroupBox1"));
        // removeItem takes the layout out of the box without deleting it. Its parent must also be
        // cleared, because setLayout refuses a layout that still belongs to another layout.
        v->removeItem(head);
        head->setParent(nullptr);
        // The fields now become children of the group box. Lookups by object name from the window
        // still reach them, since findChild searches through all levels.
        box->setLayout(head);
        v->insertWidget(0, box);
    }
    // the grid's title before the key hint
    if (QLabel* hint = findChild<QLabel*>(QStringLiteral("Label1")))
        if (auto* strip = hint->parentWidget()->layout())
            for (QBoxLayout* box : strip->findChildren<QBoxLayout*>()) {
                const int at = box->indexOf(hint);
                if (at < 0) continue;
                auto* title = new QLabel(QStringLiteral("项目信息列表:"), this);
                title->setObjectName(QStringLiteral("Label14"));
                box->insertWidget(at, title);
                break;
            }
}

// Answers whether the patient pays in full at the counter, from whatever is known at the moment of
// the call; ApplySelfPayRule has to be run again when the class name or insurance id changes.
bool TfrmMZSF_FYXX00_SchemeBase::FullSelfPay() const {
    if (profile_.selfPayRule == TSchemeProfile::SelfPayRule::Always) return true;
    if (profile_.selfPayRule == TSchemeProfile::SelfPayRule::InsuranceName) {
        const QLineEdit* e = Edit(QStringLiteral("edYBMC00"));
        // A part of the name is enough, so a longer class name that contains the scheme's name
        // counts too. Without the edit the answer is no.
        return e && e->text().contains(profile_.selfPayName);
    }
    // An id that is blank or "0" counts as no insurance.
    const QString id = InsuranceId.trimmed();
    return !id.isEmpty() && id != QLatin1String("0");
}

// Puts the answer in the window's flag, the model's setting and the mapping class together, so
// that they cannot disagree. Change them here rather than one by one.
void TfrmMZSF_FYXX00_SchemeBase::ApplySelfPayRule() {
    const bool full = FullSelfPay();
    SchemeFullSelfPay = full;
    Model().settings.schemeAllCash = full;
    // The class is emptied just when the profile maps full self-pay patients alone and this is not
    // one. In the railway window a patient of another insurance gets an empty class; a profile
    // without that flag keeps its class either way.
    SchemeFeeClassName = profile_.mapOnlyFullSelfPay && !full ? QString() : profile_.mappingFeeClass;
}

// Safe to repeat: it sets states rather than toggling them. It is called from the constructor,
// after a load and after a show.
void TfrmMZSF_FYXX00_SchemeBase::ApplyProfileLayout() {
    for (QWidget* w : unseen_) w->hide();
    for (const char* name : kFeeEntryOnly)
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->hide();
    if (auto* hint = findChild<QLabel*>(QStringLiteral("Label1"))) {
        hint->setText(kKeyHint);
        hint->show();
    }
    QLabel* count = DocumentCountLabel();
    if (count) {
        // Renamed on the first pass; DocumentCountLabel therefore looks for both names.
        count->setObjectName(QStringLiteral("lbl1"));
        count->setVisible(profile_.docLabel == TSchemeProfile::DocLabel::PrescriptionCount);
    }
    if (auto* discount = findChild<QWidget*>(QStringLiteral("btnYHDJCL")))
        discount->setVisible(profile_.docLabel == TSchemeProfile::DocLabel::DiscountButton);
    // Two conditions must hold for the button to be seen. Hiding it does not disable it, and F12
    // goes by the enabled state, so a window without a visible button can still save.
    OkButton()->setVisible(profile_.okShown && !DecoctionCodeBad);
    if (withdraw_) withdraw_->setVisible(profile_.withdrawShown);
    if (profile_.feeClassUnseen) {
        // the fee class is read from the insured class the header shows
        QWidget* feeNo = findChild<QWidget*>(QStringLiteral("edFBBH00"));
        if (feeNo) feeNo->hide();
        if (auto* feeName = findChild<QWidget*>(QStringLiteral("edFBMC00"))) feeName->hide();
        // The search keeps to labels directly in the same box, so an equal caption elsewhere in
        // the window is not hidden.
        if (QWidget* box = feeNo ? feeNo->parentWidget() : nullptr)
            for (QLabel* l : box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (l->text() == u"费别") l->hide();
    }
    if (!profile_.classPicker) {
        // a plain edit of the visit's class
        if (auto* picker = findChild<QWidget*>(QStringLiteral("edYBMC00"))) picker->show();
        if (auto* copy = Edit(QStringLiteral("edYBMC00_1"))) copy->hide();
    }
}

// Looks for the new name first, then for the one fee entry gave the label, so it works before and
// after the renaming.
QLabel* TfrmMZSF_FYXX00_SchemeBase::DocumentCountLabel() const {
    if (auto* l = findChild<QLabel*>(QStringLiteral("lbl1"))) return l;
    return findChild<QLabel*>(QStringLiteral("Label20"));
}

// With a total and a receipt number but no settlement, submit is on and the save off. An active
// settlement reverses this, and the save goes off again while saving_ is set. Whoever changes the
// settlement or saving_ must call this, since neither sends a signal here.
void TfrmMZSF_FYXX00_SchemeBase::ApplyState() {
    // A window without a submit button is left as it is, including its save button.
    if (!submit_) return;
    const bool filled = !Edit(QStringLiteral("edHJJE00"))->text().isEmpty() && !Edit(QStringLiteral("edFPXH00"))->text().isEmpty();
    submit_->setEnabled(filled && !settlement_.active());
    // the save follows the scheme's submission, once at a time
    OkButton()->setEnabled(settlement_.active() && !saving_);
}

void TfrmMZSF_FYXX00_SchemeBase::SetMode(const QString& mode) {
    // The inherited call goes first so that the scheme's caption is the last one set.
    TfrmMZSF_FYXX00_REG000::SetMode(mode);
    if (mode == QStringLiteral("收费登记")) setWindowTitle(profile_.chargeCaption);
}

void TfrmMZSF_FYXX00_SchemeBase::PatientRead() {
    // the patient's insurance id is known now: the documents come in under the window's rule
    ApplySelfPayRule();
}

// InsuranceExchangeState is shared beyond this window. Both values are overwritten at each load,
// so an earlier visit's do not linger.
void TfrmMZSF_FYXX00_SchemeBase::PublishExchangeValues() const {
    InsuranceExchangeState.setValue(QStringLiteral("bqbm00"), QString());
    InsuranceExchangeState.InsuranceName = InsuranceClassName;
}

void TfrmMZSF_FYXX00_SchemeBase::LoadVisit(int accountCategory) {
    // The scheme's hand-over is taken into this window before the load begins; a profile that
    // names neither leaves SchemeVisit alone.
    if (profile_.handOver == TSchemeProfile::HandOver::Residents) SchemeVisit = ResidentSchemeVisit;
    else if (profile_.handOver == TSchemeProfile::HandOver::Employees) SchemeVisit = EmployeeSchemeVisit;
    // A first answer from what is known before the load. PatientRead gives the rule again once the
    // insurance id has been read.
    ApplySelfPayRule();
    TfrmMZSF_FYXX00_REG000::LoadVisit(accountCategory);
    // Has to wait for the inherited load, because it works on the rows already in the grid.
    if (profile_.hospitalCodes) CodeFeesKeptOnAccount();
    ReadDoctorLicence();
    PublishExchangeValues();
    // Values the profile does not use are dropped after the load, so they are not carried on with
    // the visit.
    if (!profile_.readsIdDocument) PatientIdDocumentNo.clear();
    if (!profile_.readsAddress) {
        PatientAddress.clear();
        PatientPhone.clear();
    }
    if (Mode == QStringLiteral("收费登记")) {
        const QString name = Edit(QStringLiteral("edBRXM00"))->text().trimmed();
        QString insuredSelfPay;
        // The insured's self-pay amount is asked for only where the profile reads the identity
        // document, the fee class is 3 and the insurance kind is "1". Otherwise, or when the
        // answer is empty, the title shows the account balance.
        if (profile_.readsIdDocument && PatientFeeClass == 3 && InsuranceKind == QLatin1String("1")) {
            DbQuery q(&dm().DBHis);
            q.SetSql(QStringLiteral("select SP_SF_PTYBBRZFJE(cast(:id as numeric)) as Result"));
            q.Bind(QStringLiteral("id"), PatientId);
            q.Open();
            if (!q.IsEmpty()) insuredSelfPay = q.Field(0).AsString().trimmed();
            q.Close();
        }
        if (!insuredSelfPay.isEmpty())
            setWindowTitle(QStringLiteral("费用登记 -- [") + insuredSelfPay + QStringLiteral(" 、姓名:") + name + QStringLiteral("、类别:医保]"));
        else
            setWindowTitle(profile_.loadCaptionLead + Edit(QStringLiteral("edGRZHYE"))->text().trimmed() + QStringLiteral(" 、姓名:") +
                           name + QStringLiteral("、类别:") + PatientStateText + QStringLiteral("、单位:") + ContractUnitName +
                           QStringLiteral("]"));
    }
    ApplyProfileLayout();
    ApplyState();
}

void TfrmMZSF_FYXX00_SchemeBase::CodeFeesKeptOnAccount() {
    // A fee kept on account keeps its document in the item id (the save books it by that); the
    // scheme is sent the item's own code where the scheme's mapping has the item, as for the
    // registration-fee document's lines.
    FeeGridRows& rows = Model().rows;
    DbQuery q(&dm().DBHis);
    // Model rows count from 1, and LastRow() itself is included. Unused rows and rows of other
    // documents are passed over.
    for (int r = 1; r <= rows.LastRow(); ++r) {
        if (!rows.InUse(r) || rows.Cell(FeeCol::DocNo, r).trimmed() != kRegFeeOnAccount) continue;
        // Done before the check on the mapping class, so these rows are marked for patients
        // outside the scheme too.
        rows.SetDrug(r, FeeRowDrug{QStringLiteral("4"), QStringLiteral("1")});
        if (SchemeFeeClassName.isEmpty()) continue;  // not the scheme's patient
        // The item id is compared as text, so an id that is no number finds nothing instead of
        // failing in a cast. If an item is mapped more than once, the row with the lowest YBZXLB
        // is taken.
        q.SetSql(QStringLiteral(
            "select i.WBSM00, d.SFSX00 from BM_YBSFDY d join BM_BRFBB0 c on c.FBBH00 = d.FBBH00 "
            "join BM_YYSFXM i on i.SFXMID = d.SFXMID "
            "where c.FBMC00 = :sch and d.SFYP00 = 'N' and d.SFXMID::text = :id order by d.YBZXLB limit 1"));
        q.Bind(QStringLiteral("sch"), SchemeFeeClassName);
        q.Bind(QStringLiteral("id"), rows.Hidden(FeeHid::ItemCode, r).trimmed());
        q.Open();
        // Without a mapping the row keeps the hidden codes it had.
        if (!q.IsEmpty()) {
            rows.SetHidden(FeeHid::InsItemCode, r, q.Field(0).AsString().trimmed());
            rows.SetHidden(FeeHid::InsAttribute, r, q.Field(1).AsString().trimmed());
        }
        q.Close();
    }
}

// Leaves DoctorLicenceNo with the doctor's own number or the site's placeholder. The placeholder
// serves three cases: the doctor field holds no whole number, the doctor is not in the table, or
// the licence is blank there.
void TfrmMZSF_FYXX00_SchemeBase::ReadDoctorLicence() {
    // Cleared first so that the previous visit's doctor cannot show through when the query finds
    // nothing.
    DoctorLicenceNo.clear();
    bool number = false;
    const qint64 doctor = Edit(QStringLiteral("edJZYS00"))->text().trimmed().toLongLong(&number);
    if (number) {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select XKH000 from BM_YGBM00 where YGBH00 = cast(:d as integer)"));
        q.Bind(QStringLiteral("d"), doctor);
        q.Open();
        if (!q.IsEmpty()) DoctorLicenceNo = q.Field(0).AsString().trimmed();
        q.Close();
    }
    if (DoctorLicenceNo.isEmpty()) DoctorLicenceNo = SchemeSites.PlaceholderLicenceNo;
}

void TfrmMZSF_FYXX00_SchemeBase::SelectionSplit(int row) {
    // `row` is the model's row number, from 1. The empty input row at the end is not in use and
    // has nothing to split.
    if (row < 1 || row > Model().rows.LastRow() || !Model().rows.InUse(row)) return;
    // Moving CurrentRow under an open editor would make the model point at a different row from
    // the one being typed in.
    if (Grid()->Editing()) return;
    // The steps build on each other: the row is chosen, the header's values go into the model, the
    // row is split, the totals are summed from the result and the grid is redrawn last.
    Model().CurrentRow = row;
    CopyHeaderToModel();
    Model().SplitRowAmount();
    Model().SumTotals();
    RefreshGrid();
}

// The cursor is placed on the first show alone; a later show must not pull the cashier away from
// the row in work. Layout and button state are set again each time.
void TfrmMZSF_FYXX00_SchemeBase::showEvent(QShowEvent* event) {
    const bool first = !shownOnce_;
    shownOnce_ = true;
    TfrmMZSF_FYXX00_REG000::showEvent(event);
    // The window is shown after its load: the cursor waits on the empty input row, where the
    // next document or item goes, not on the first line.
    FeeEntryModel& m = Model();
    // the load's last rows (the fees kept on account) are in the totals the cashier sees
    if (first && m.rows.InUse(1)) PriceRow();
    // With three filled rows and an empty fourth, LastRow() is 4 and the cursor goes to grid row
    // 3. In a window that splits on selection this move also reaches SelectionSplit, which returns
    // because the row is not in use.
    if (first && m.rows.LastRow() > 1 && !m.rows.InUse(m.rows.LastRow())) {
        m.CurrentRow = m.rows.LastRow();
        m.CurrentCol = FeeCol::Name;
        Grid()->setCurrentCell(m.CurrentRow - 1, FeeCol::Name);
    }
    // fee entry's show set its own buttons again
    ApplyProfileLayout();
    ApplyState();
}

// Call it with true after the upload and with false once the upload is withdrawn. Three guards
// hang on it: the edit triggers here, the key filter on the grid and the check in FormKeyDown.
void TfrmMZSF_FYXX00_SchemeBase::SetItemsSubmitted(bool on) {
    if (!profile_.uploadLocksGrid) return;
    itemsSubmitted_ = on;
    // Switching back sets these three triggers outright; whatever the grid had before is not
    // remembered.
    Grid()->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                     QAbstractItemView::EditKeyPressed);
    // what was uploaded is what the scheme settles: no document comes in meanwhile
    for (const char* name : {"SpeedButton1", "SpeedButton2"})
        if (auto* b = findChild<QWidget*>(QString::fromLatin1(name))) b->setEnabled(!on);
}

bool TfrmMZSF_FYXX00_SchemeBase::eventFilter(QObject* watched, QEvent* event) {
    // Keys sent to the grid itself are caught here; those that reach the window's key handler are
    // dealt with in FormKeyDown.
    if (itemsSubmitted_ && watched == Grid()) {
        const QEvent::Type t = event->type();
        // ShortcutOverride is included because Qt sends it ahead of the key press. The three types
        // all arrive as QKeyEvent, which makes the cast below valid.
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // the window's keys still work; the grid's are ignored
            if (key != Qt::Key_Escape && key != Qt::Key_Insert && key != Qt::Key_PageUp) return true;
        }
    }
    return TfrmMZSF_FYXX00_REG000::eventFilter(watched, event);
}

// `key` is passed by reference, and setting it to 0 marks the key as used up for whoever called.
void TfrmMZSF_FYXX00_SchemeBase::FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) {
    // no pre-settlement here, and the save is the scheme's
    if (key == Qt::Key_F1 || key == Qt::Key_F12) {
        const bool save = key == Qt::Key_F12;
        key = 0;
        // F12 obeys the same condition as the button: without an active settlement, or during a
        // save, the key does nothing.
        if (save && OkButton()->isEnabled()) btnOKClick();
        return;
    }
    if (itemsSubmitted_) {
        // An open cell editor is a child of the grid, so ancestors are checked as well as the grid
        // itself.
        const bool inGrid = sender == Grid() || (sender && Grid()->isAncestorOf(qobject_cast<QWidget*>(sender)));
        // Home and End are stopped wherever the focus is; other keys just when they come from the
        // grid. Delete in the grid is dropped, while in a header field it goes on to fee entry.
        if (key == Qt::Key_Home || key == Qt::Key_End || (inGrid && key != Qt::Key_Escape && key != Qt::Key_Insert)) {
            key = 0;
            return;
        }
    }
    TfrmMZSF_FYXX00_REG000::FormKeyDown(sender, key, shift);
}

// True means the charge must stop, and the message has then been shown. The checks run in order
// and end at the first that objects, so one press brings up one of these messages.
bool TfrmMZSF_FYXX00_SchemeBase::CheckEntries() {
    // fee entry's checks, then a charge of nothing
    if (TfrmMZSF_FYXX00_REG000::CheckEntries()) return true;
    // the scheme settles only cash: on account its fund part would never be bound and the account pay it all
    if (AccountCategory != 0) {
        ShowCaptionedBox(QStringLiteral("警告"), QStringLiteral("非现金结算，不能提交医保结算，应改为现金结算，再操作!"), IconWarning);
        return true;
    }
    // The total is compared as money, not text, so "0" and "0.00" are both refused.
    if (Money::parse(Edit(QStringLiteral("edHJJE00"))->text().trimmed()).isZero()) {
        ShowCaptionedBox(QStringLiteral("非法操作"), QStringLiteral("病人登记的总费用为零,请重新输入收费项目!"), IconNone);
        return true;
    }
    return false;
}

// True means the cashier wants to add the waiting orders first, so the caller should stop. No
// registration number, no waiting order or the answer "no" all give false.
bool TfrmMZSF_FYXX00_SchemeBase::AskUnbilledOrders() {
    const QLineEdit* regNo = Edit(QStringLiteral("edMZH000"));
    const QString visit = regNo ? regNo->text().trimmed() : QString();
    if (visit.isEmpty()) return false;
    DbQuery q(&dm().DBHis);
    // Both the patient and the registration must match, so orders from the same patient's other
    // visits do not raise the question.
    q.SetSql(QStringLiteral("select YJDJH0 from VW_SF_YJYW00 where CXDJH0 is null and SFDJH0 + 0 = 0 and XMZT00 = '1' "
                            "and BRID00 = cast(:id as numeric) and GHH000 = :ghh"));
    q.Bind(QStringLiteral("id"), PatientId);
    q.Bind(QStringLiteral("ghh"), PadRight(visit, 12, u' '));
    bool waiting = false;
    // The loop ends at the first order not yet listed in the window; one is enough to ask.
    for (q.Open(); !q.Eof() && !waiting; q.Next()) waiting = !IsOrderListed(q.Field(0).AsString().trimmed());
    q.Close();
    return waiting && AskYesNo(QStringLiteral("该病人还有医技单未记账,是否先添加医技单后,再继续?"), QStringLiteral("还有未记账的医技单"));
}

// The profile goes in as a constructor argument because the base builds its buttons and labels
// from it. The window itself adds nothing beyond its profile and table set.
TfrmMZSF_FYXX00_REG000_gdyb::TfrmMZSF_FYXX00_REG000_gdyb(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_FrontServerBase(guangzhou(QStringLiteral("frmMZSF_FYXX00_REG000_gdyb"), QStringLiteral("门诊病人费用登记 -- [医保账户余额:"),
                                                TSchemeProfile::DocLabel::PrescriptionCount, true),
                                      TFrontServerTableSet::Outpatient(), true, mdiArea) {}

// Differs from the window above in its profile, with the discount button in place of the
// prescription count and no identity document, and in using the special-outpatient tables.
TfrmMZSF_FYXX00_REG000_gdmt::TfrmMZSF_FYXX00_REG000_gdmt(QMdiArea* mdiArea)
    : TfrmMZSF_FYXX00_FrontServerBase(guangzhou(QStringLiteral("frmMZSF_FYXX00_REG000_gdmt"), QStringLiteral("门特医保病人费用登记 -- [医保账户余额:"),
                                                TSchemeProfile::DocLabel::DiscountButton, false),
                                      TFrontServerTableSet::SpecialOutpatient(), false, mdiArea) {}


// Returns a filled window that belongs to the caller, or null. Null comes without a message when
// the class gives no scheme window, and with one when the registration number is not found.
TfrmMZSF_FYXX00_SchemeBase* OpenSchemeWindowForVisit(const QString& className, const QString& registrationNo) {
    TfrmMZSF_FYXX00_REG000* made = CreateSchemeFeeEntryWindow(className);
    auto* w = qobject_cast<TfrmMZSF_FYXX00_SchemeBase*>(made);
    if (!w) {
        // The factory may have made a fee-entry window of another kind, which must be freed here;
        // deleting null does nothing.
        delete made;
        return nullptr;
    }
    QVariantMap visit;
    {
        // The inner block ends the query before the message box or the filling of the window,
        // which runs its own reads.
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select * from VW_SF_BRGH00 where GHH000 = :g"));
        // Registration numbers are looked up at 12 digits with leading zeros: "12345" becomes
        // "000000012345". A longer one is left uncut.
        q.Bind(QStringLiteral("g"), registrationNo.trimmed().rightJustified(12, u'0'));
        q.Open();
        // The first row is taken, with its column names in upper case, so that later lookups such
        // as GHH000 work however the database spells them.
        if (!q.IsEmpty())
            for (int i = 0; i < q.FieldCount(); ++i) visit.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
        q.Close();
    }
    if (visit.isEmpty()) {
        delete w;
        ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("挂号号") + registrationNo.trimmed() + QStringLiteral("不存在!"), IconWarning);
        return nullptr;
    }
    // The part after the last underscore is passed on as the window's kind:
    // "TfrmMZSF_FYXX00_REG000_gdyb" gives "gdyb". Renaming a class therefore changes this value.
    FillFeeEntryWindow(w, visit, QStringLiteral("收费登记"), RegistrationRestrictionOf(visit.value(QStringLiteral("GHH000")).toString()),
                       QString(), TAccountReadValues(), className.section(u'_', -1), false);
    return w;
}

// The registered factories ignore the request and build an empty window; the visit comes in
// afterwards, as OpenSchemeWindowForVisit does it.
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_gdyb, [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_gdyb; });
KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000_gdmt, [](const TWindowRequest&) { return new TfrmMZSF_FYXX00_REG000_gdmt; });
