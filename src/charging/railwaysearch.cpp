/*
 * Takes a visit picked in the railway search through the insurance bridge and into the fee-entry
 * window of the railway scheme. The search confirms with the user, reads the insured person by
 * card, and collects the values the entry window needs. A chronic visit then goes through a
 * disease chooser, a particular-outpatient visit through the insured person's dialog. Bridge
 * results travel through shared state, BridgeResultTable and NorvaneHISDataSet, so the reads must
 * run in order and each dialog must be shown after the read it displays.
 */
#include "charging/railwaysearch.h"

#include "charging/feeentrywindow.h"
#include "charging/openvisit.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/plainquestion.h"
#include "insurance/hginterface.h"
#include "insurance/railwayperson.h"
#include "shell/windowregistry.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The last chronic route's choice. Both are cleared before the chooser opens, so a cancelled
// choice leaves them empty instead of keeping the previous patient's disease.
QString RailwaySpecialDiseaseCode;
QString RailwaySpecialDiseaseName;

namespace {

// Returns the first pair whose name matches, ignoring case. A missing name and an empty value both
// give an empty string; where the difference matters, ask railwayHasPair first.
QString railwayPair(const TBridgeRow& row, const char* name) {
    for (const auto& p : row)
        if (p.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

bool railwayHasPair(const TBridgeRow& row, const char* name) {
    for (const auto& p : row)
        if (p.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// What the insured person's read gives the fee entry.
struct TRailwayRouteValues {
    QString indi_id, last_balance, idcard, insr_code, corp_name;
};

}  // namespace

TfrmMZSF_gtyb_tsbz::TfrmMZSF_gtyb_tsbz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMZSF_gtyb_tsbz"));
    setWindowTitle(QStringLiteral("选择病种"));
    ckTSBZ00 = new QListWidget(this);
    ckTSBZ00->setObjectName(QStringLiteral("ckTSBZ00"));
    UseRailwayDiseaseListFont(ckTSBZ00);
    ckTSBZ00->setMinimumWidth(640);
    btnSelect = new QPushButton(QStringLiteral("选定(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    BtnClock = new QPushButton(QStringLiteral("取消(&X)"), this);
    BtnClock->setObjectName(QStringLiteral("BtnClock"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(BuildRailwayPersonGroup(this, PersonEdits, true));
    auto* prompt = new QLabel(QStringLiteral("请选择病人病种"), this);
    prompt->setObjectName(QStringLiteral("Label1"));
    top->addWidget(prompt);
    top->addWidget(ckTSBZ00, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(BtnClock);
    top->addLayout(buttons);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmMZSF_gtyb_tsbz::btnSelectClick);
    connect(BtnClock, &QPushButton::clicked, this, &TfrmMZSF_gtyb_tsbz::BtnClockClick);
}

// The person and the list are filled on showing, not in the constructor, so the disease rows must
// already be in BridgeResultTable when the dialog is run.
void TfrmMZSF_gtyb_tsbz::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmMZSF_gtyb_tsbz::FormShow() {
    ShowRailwayPerson(PersonEdits, NorvaneHISDataSet);
    ISchemeBridges& b = SchemeBridges();
    // Kept in the order that fills the list, because btnSelectClick finds the chosen disease by
    // its position alone.
    rows_ = b.BridgeResultTable;
    const QList<THgFunction>& table = b.Hg().FunctionTable;
    // Entry 17 is the same layout runRoute reads the diseases with. A function table of 17 entries
    // or fewer has no such entry, and -1 is passed instead.
    FillRailwayDiseaseList(ckTSBZ00, rows_, table.size() > 17 ? table[17].DsetParamCount : -1);
}

void TfrmMZSF_gtyb_tsbz::btnSelectClick() {
    QList<int> checked;
    // Item 0 stands for no disease row, so counting starts at 1 and a tick there is not taken as a
    // choice.
    for (int i = 1; i < ckTSBZ00->count(); ++i)
        if (ckTSBZ00->item(i)->checkState() == Qt::Checked) checked << i;
    if (checked.size() > 1) {
        ShowTypedBox(QStringLiteral("只能选择一个特殊病种！"), -1);
        return;
    }
    if (checked.size() == 1) {
        // List positions run one ahead of the rows: a tick on item 3 takes rows_ entry 2.
        const TBridgeRow row = rows_.value(checked.front() - 1);
        ChosenDiseaseCode = railwayPair(row, "icd");
        ChosenDiseaseName = railwayPair(row, "disease");
        // Answering no leaves the dialog open with the ticks as they are, so the user can choose
        // again.
        if (!AskYesNo(QStringLiteral("您确认所选择的特殊病种为\"%1\",确认吗?").arg(ChosenDiseaseName), QStringLiteral("确认"))) return;
    } else {
        // Going on without a disease is allowed once confirmed; the caller then sees Accepted with
        // an empty code.
        if (!AskYesNo(QStringLiteral("您未选择一个特殊病种 ,确认吗?"), QStringLiteral("确认"))) return;
        ChosenDiseaseCode.clear();
    }
    accept();
}

void TfrmMZSF_gtyb_tsbz::BtnClockClick() {
    bool any = false;
    // Unlike the selection, this counts item 0 too. With nothing ticked the dialog closes without
    // a question.
    for (int i = 0; i < ckTSBZ00->count(); ++i) any |= ckTSBZ00->item(i)->checkState() == Qt::Checked;
    if (any && !AskYesNoWithoutIcon(QStringLiteral("您已经有选择了病种！,确定要放弃所选的病种吗？"), QStringLiteral("确认"))) return;
    // Set before closing so that a further reject() passes straight through and the question is
    // not asked twice.
    closingByButton_ = true;
    QDialog::reject();
}

// Esc and the title bar's close ask as 取消 does.
void TfrmMZSF_gtyb_tsbz::reject() {
    if (closingByButton_) {
        QDialog::reject();
        return;
    }
    BtnClockClick();
}

TfrmMZSF_FYXX00_Search_gtmt::TfrmMZSF_FYXX00_Search_gtmt(QWidget* parent) : TfrmMZSF_FYXX00_Search(parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search_gtmt"));
    setWindowTitle(QStringLiteral("查询--广铁医保"));
    UseSchemeSearchNames();
    BitBtn1->setFocusPolicy(Qt::ClickFocus);  // skipped by Tab
}

QString TfrmMZSF_FYXX00_Search_gtmt::SchemeCaption() const {
    if (SubScheme == QStringLiteral("广铁门慢")) return QStringLiteral("查找(广铁门慢)病人 -> 收费处理");
    if (SubScheme == QStringLiteral("广铁门特")) return QStringLiteral("查找(广铁门特)病人 -> 收费处理");
    return {};
}

// lastOpened_ is cleared first and set only at the end of runRoute, so it stays null after a
// refusal, a failed read or a database error.
void TfrmMZSF_FYXX00_Search_gtmt::OpenSelectedVisit() {
    lastOpened_ = nullptr;
    QVariantMap visit;
    auto text = [&visit](const char* name) { return visit.value(QString::fromLatin1(name)).toString(); };
    try {
        if (!TakeChosenSchemeVisit(visit)) return;
        // A parameter that is not set counts as "N", which keeps the route off.
        const bool on = GetCS(QStringLiteral("SF_SFQYGTYBJK"), QStringLiteral("N")) == QLatin1String("Y");
        const QString feeClass = text("FBMC00");
        if (on && feeClass.contains(QStringLiteral("广铁医保")) &&
            (SubScheme == QStringLiteral("广铁门慢") || SubScheme == QStringLiteral("广铁门特"))) {
            if (!runRoute(visit, SubScheme == QStringLiteral("广铁门慢"))) return;
        }
        if (!on || feeClass.trimmed() != QStringLiteral("广铁医保"))
            ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("未开启广铁医保接口或非番禺医保病人，不可在本处操作!"), IconNone);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("打开病人信息失败"), e.message());
    }
}

// Returns true only once the fee-entry window is open. Each earlier exit returns false, and
// OpenSelectedVisit then stops without a further message.
bool TfrmMZSF_FYXX00_Search_gtmt::runRoute(const QVariantMap& visit, bool chronic) {
    const QString question = chronic ? QStringLiteral("该病人为广铁医保病人,确定要进行“门诊特殊病”费用登记？")
                                     : QStringLiteral("该病人为广铁医保病人,确定要进行“特治特检”费用登记？");
    if (!AskYesNoWithoutIcon(question, QStringLiteral("提示"))) return false;
    ISchemeBridges& b = SchemeBridges();
    if (!EnsureHgInterfaceReady()) return false;
    QString card;
    if (!b.ReadHgInsuranceCard(card)) return false;

    const int queryIndex = chronic ? 14 : 16;
    const QString code = chronic ? QStringLiteral("13") : QStringLiteral("16");
    TBridgeParams params;
    b.LoadHgParamNames(queryIndex, params);
    const int last = int(params.size()) - 1;
    // The first and last entries stay as loaded. With five names, entry 1 gets the card, entry 2
    // the hospital number and entry 3 the code, while 0 and 4 are untouched.
    for (int k = 1; k < last; ++k) params[k].second = k == 1 ? card : k == 2 ? b.HgHospitalNo() : code;
    QString result;
    b.CallHgFunction(queryIndex, params, last, result);
    if (!HgResultAtLeast(result, 1)) return false;

    // The layout must fit the answer: exactly "1" is read with 15 for a chronic visit or 2 for the
    // other, and a different accepted result such as "2" with 3.
    const int layout = result == QLatin1String("1") ? (chronic ? 15 : 2) : 3;
    TBridgeParams names;
    b.LoadHgParamNames(layout, names);
    QString read;
    b.ReadHgResults(layout, read);
    if (!HgResultAtLeast(read, 1)) return false;
    TRailwayRouteValues person;
    for (const TBridgeRow& row : b.BridgeResultTable) {
        // The empty pair in front moves the row's own pairs to start at index 1. After the loop
        // the data set holds the last row, which the disease chooser shows as the person.
        NorvaneHISDataSet = TBridgeRow{{QString(), QString()}} + row;
        const std::pair<const char*, QString*> kept[] = {{"indi_id", &person.indi_id},   {"last_balance", &person.last_balance},
                                                         {"idcard", &person.idcard},     {"insr_code", &person.insr_code},
                                                         {"corp_name", &person.corp_name}};
        // A later row overrides an earlier one only for names it carries, so values spread over
        // several rows are gathered together.
        for (const auto& [name, value] : kept)
            if (railwayHasPair(row, name)) *value = railwayPair(row, name);
    }
    // Without a person number there is nobody to charge for, so this also ends the route when the
    // read gave no rows.
    if (person.indi_id.trimmed().isEmpty()) return false;

    if (chronic) {
        b.LoadHgParamNames(17, names);
        // Must follow the loop above: the chooser takes its diseases from BridgeResultTable, the
        // table the person was just read from.
        b.ReadHgResults(17, read);  // the person's approved diseases, for the chooser
        RailwaySpecialDiseaseCode.clear();
        RailwaySpecialDiseaseName.clear();
        TfrmMZSF_gtyb_tsbz chooser(this);
        // Cancelling here does not end the route; the entry window still opens, with empty disease
        // fields. Cancelling the person dialog in the other branch does end it.
        if (RunModal(chooser) == QDialog::Accepted) {
            RailwaySpecialDiseaseCode = chooser.ChosenDiseaseCode;
            RailwaySpecialDiseaseName = chooser.ChosenDiseaseName;
        }
    } else {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_gtyb_brxx");
        // The cast gives null both when no window was created and when the created one is not a
        // dialog; either way the user is told and the route stops.
        auto* d = qobject_cast<QDialog*>(CreateRegisteredWindow(r));
        if (!d) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("广铁医保的病人基本信息窗口尚未安装!"), IconWarning);
            return false;
        }
        if (RunModalAndDelete(d) != QDialog::Accepted) return false;
    }

    TfrmMZSF_FYXX00_REG000* w = CreateSchemeFeeEntryWindow(QStringLiteral("TfrmMZSF_FYXX00_REG000_gtyb"));
    if (!w) return false;
    // The person's values, and the disease for a chronic visit, are put in before
    // FillFeeEntryWindow hands over the visit and its sub-scheme.
    SetFeeEntryField(w, QStringLiteral("edcardno"), person.indi_id);
    SetFeeEntryField(w, QStringLiteral("edGRZHYE"), person.last_balance);
    SetFeeEntryField(w, QStringLiteral("edGRSFZH"), person.idcard);
    SetFeeEntryField(w, QStringLiteral("edGRBXH0"), person.insr_code);
    SetFeeEntryField(w, QStringLiteral("edCBDWMC"), person.corp_name);
    if (chronic) {
        // the window's own copy: what it submits, whatever a later route chooses
        SetFeeEntryField(w, QStringLiteral("edTSBZBM"), RailwaySpecialDiseaseCode);
        SetFeeEntryField(w, QStringLiteral("edTSBZMC"), RailwaySpecialDiseaseName);
        SetFeeEntryField(w, QStringLiteral("InpEdtJbzd"), RailwaySpecialDiseaseName);
    }
    FillFeeEntryWindow(w, visit, Mode, RegistrationRestriction, TypedCardNo, TAccountReadValues(), QStringLiteral("gtyb"), true,
                       chronic ? QStringLiteral("广铁门慢") : QStringLiteral("广铁门特"));
    ShowSchemeWindowInFront(w);
    lastOpened_ = w;
    return true;
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search_gtmt, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search_gtmt(r.owner);
    // The sub-scheme is given first, so it is in place when SetMode runs. A request without a mode
    // becomes 收费登记.
    w->SetSubScheme(r.arg(QStringLiteral("SetSubScheme")));
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    return w;
});
