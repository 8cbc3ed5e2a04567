// The fee-entry window's cover of the visit: the insured category and its reason, the self-pay
// ratio of all lines, "不发送医保", the documents repriced by a disease or the poverty rules, and
// the orders entered by proxy. The rules and the SQL are FeeCoverage's (charging/feecoverage.h).
#include "charging/feecoverage.h"
#include "charging/feeentrywindow.h"
#include "charging/prescriptionlock.h"
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/inputdialogs.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/userpassword.h"
#include "registration/registrationchecks.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The same class names are used to enable the buttons and to create the windows, so a button is
// never enabled for one class and opens another.
const QString kOrderEntryClass = QStringLiteral("TfrmYJ_xmsq");
const QString kOrderMaintenanceClass = QStringLiteral("TfrmYJ_xmwh");

// Leaving the insured-category look-up (its own list taking the focus is no leaving).
class CoverageEvents : public QObject {
public:
    // The window is passed as QObject parent, so it destroys the filter; nobody else has to keep
    // or delete it.
    CoverageEvents(TfrmMZSF_FYXX00_REG000* w, TInputEditBDE* edit) : QObject(w), w_(w), edit_(edit) {}
    // Returns false on each path: the filter only watches, and the edit must still get its own
    // FocusOut.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_ || event->type() != QEvent::FocusOut) return false;
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup takes the focus too. Handling those as
        // leaving would run the category questions while the user is still choosing.
        if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason || (edit_->Popup() && edit_->Popup()->isVisible()))
            return false;
        w_->edYBMC00Exit();
        return false;
    }

private:
    TfrmMZSF_FYXX00_REG000* w_;
    TInputEditBDE* edit_;
};

// Grid rows count from 1, and only the first is looked at; an entry there stands for "something
// has been entered".
bool gridHasLine(const FeeEntryModel& m) { return m.rows.InUse(1); }

}  // namespace

// Meant to run once per window: a second call would install another event filter and connect the
// buttons again, so that one click ran its slot twice.
void TfrmMZSF_FYXX00_REG000::SetupCoverageParts() {
    {
        TQueryOption o;
        o.TableName = QStringLiteral("vw_sf_fybbrlb");
        for (const auto& [name, caption, width] :
             {std::tuple{"BRLBJC", "病人类别", 60}, {"YBMC00", "医保名称", 110}, {"FBMC00", "费别名称", 80}, {"FBBH00", "费别", 40},
              {"YBZXLB", "中心类别", 50}, {"YBLB00", "医保类别", 50}, {"YBBRLB", "医保病人类别", 60}, {"PY0000", "拼音码", 60},
              {"WB0000", "五笔码", 60}})
            o.AddField(QString::fromLatin1(name), QString::fromUtf8(caption), width);
        o.InputFieldBM = QStringLiteral("FBBH00");
        o.InputFieldMC = QStringLiteral("FBMC00");
        o.InputFieldPYM = QStringLiteral("PY0000");
        o.InputFieldWBM = QStringLiteral("WB0000");
        edYBMC00_->setQueryOption(o);
    }
    edYBMC00_->setReadOnly(false);
    edYBMC00_->installEventFilter(new CoverageEvents(this, edYBMC00_));
    connect(btnXGGYZFBL_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnXGGYZFBLClick);
    connect(btnYHDJCL_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnYHDJCLClick);
    connect(btnYJDL_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnYJDLClick);
    connect(btnYJXG_, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnYJXGClick);
    // This button and the check box below are looked up by name, and a form without them simply
    // gets no connection.
    if (auto* b = findChild<QPushButton*>(QStringLiteral("btnTKTSCL")))
        connect(b, &QPushButton::clicked, this, &TfrmMZSF_FYXX00_REG000::btnTKTSCLClick);
    if (auto* c = findChild<QCheckBox*>(QStringLiteral("chkBFSYB")))
        connect(c, &QCheckBox::clicked, this, &TfrmMZSF_FYXX00_REG000::chkBFSYBClick);
    UpdateOrderButtons();
}

// Reads the registry at the moment of the call, so a window class registered later shows on the
// buttons only after another call.
void TfrmMZSF_FYXX00_REG000::UpdateOrderButtons() {
    // The order windows belong to the medical-technology desk: usable once it is installed.
    btnYJDL_->setEnabled(IsWindowClassRegistered(kOrderEntryClass));
    btnYJXG_->setEnabled(IsWindowClassRegistered(kOrderMaintenanceClass));
}

// The configured site wins; the hospital of the login counts only when no site is set.
bool TfrmMZSF_FYXX00_REG000::PovertyHandlingSite() const {
    const QString site = SiteHospitalId.isEmpty() ? LoginSession.HospitalId : SiteHospitalId;
    return site == QLatin1String("A");
}

// The way back for each refused change: fields and kinds return to the values loaded with the
// visit, not to the previous choice. Clearing handledChoice_ matters, since picking the refused
// row again must run all the checks again. The model is filled last, from the restored fields.
void TfrmMZSF_FYXX00_REG000::RestoreInsuredCategory() {
    const QSignalBlocker block(edYBMC00_);
    edYBMC00_->setText(LoadedInsuranceClassText);
    edYBMC00_->ForgetChoice();
    Edit(QStringLiteral("edFBBH00"))->setText(LoadedFeeClassNo);
    Edit(QStringLiteral("edFBMC00"))->setText(LoadedFeeClassName);
    InsuranceCentreKind = LoadedCentreKind;
    InsuranceKind = LoadedInsuranceKind;
    InsurancePatientKind = LoadedPatientKind;
    handledChoice_.clear();
    CopyHeaderToModel();
}

// Only the look-up's signals are held back, and only while its text is set; the two fee-class
// fields still send theirs. CopyHeaderToModel comes last so that the model sees the complete new
// category.
void TfrmMZSF_FYXX00_REG000::TakeInsuredCategory(const FeeCoverage::CategoryChoice& choice) {
    {
        const QSignalBlocker block(edYBMC00_);
        edYBMC00_->setText(choice.Text());
    }
    Edit(QStringLiteral("edFBMC00"))->setText(choice.feeClassName);
    Edit(QStringLiteral("edFBBH00"))->setText(choice.feeClassNo);
    InsuranceCentreKind = choice.centreKind;
    InsuranceKind = choice.insuranceKind;
    InsurancePatientKind = choice.patientKind;
    CopyHeaderToModel();
}

// An empty selection is passed on as well: when it yields no choice, ChangeInsuredCategory puts
// the loaded category back over whatever text was left in the edit.
void TfrmMZSF_FYXX00_REG000::edYBMC00Exit() {
    const QStringList values = edYBMC00_->SelectedValues();
    // Leaving again after the choice was dealt with changes nothing.
    if (!values.isEmpty() && values == handledChoice_) return;
    ChangeInsuredCategory(values);
}

// Returns true only when the new category stands; each false return has restored the loaded one
// first. The checks run from the cheapest to the most intrusive: valid choice, cash settlement and
// change limit, entered lines, reason. Only then is the category taken, and the certificate check
// may still undo it.
bool TfrmMZSF_FYXX00_REG000::ChangeInsuredCategory(const QStringList& values) {
    const std::optional<FeeCoverage::CategoryChoice> choice = FeeCoverage::ChoiceFromValues(values);
    if (!choice) {
        RestoreInsuredCategory();
        return false;
    }
    // Only account category 0 (cash) may change the category. The changes already recorded for the
    // patient are counted before any question, and a failed count refuses the change just as a
    // reached limit does.
    if (AccountCategory == 0) {
        int recorded = 0;
        try {
            recorded = FeeCoverage::RecordedChanges(PatientId);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
            RestoreInsuredCategory();
            return false;
        }
        const FeeCoverage::LimitCheck limit = FeeCoverage::CheckChangeLimit(recorded, LoadedParameters.SF_XZXGTBLBCS);
        if (limit.verdict == FeeCoverage::LimitVerdict::Refuse) {
            ShowBox(QStringLiteral("警告"), limit.text);
            RestoreInsuredCategory();
            return false;
        }
        if (limit.verdict == FeeCoverage::LimitVerdict::Warn) ShowBox(QStringLiteral("警告"), limit.text);
    } else {
        ShowBox(QStringLiteral("警告"), QStringLiteral("非现金结算，不能进行修改费别操作，应改为现金结算，再操作!"));
        RestoreInsuredCategory();
        return false;
    }
    const QString noReason = QStringLiteral("未选择修改病人投保类别的原因！");
    const QString prompt = QStringLiteral("该选择修改病人投保类别的原因!");
    // With lines in the grid, a missing reason abandons the change. On an empty grid it is only
    // reported and the change goes on with an empty reason, which later makes btnXGGYZFBLClick ask
    // for a reason of its own.
    if (gridHasLine(model_)) {
        if (!AskYesNo(QStringLiteral("当前有已录入的费用，修改费别对这些已录入费用不影响（最好先将当前费用删除再进行修改费别操作！），是否继续？"),
                      QStringLiteral("确认"))) {
            RestoreInsuredCategory();
            return false;
        }
        if (!PickChangeReason(prompt, FeeClassChangeReason)) {
            FeeClassChangeReason.clear();
            ShowBox(QStringLiteral("提示"), noReason);
            RestoreInsuredCategory();  // the fee class stays as it was
            return false;
        }
    } else if (!PickChangeReason(prompt, FeeClassChangeReason)) {
        FeeClassChangeReason.clear();
        ShowBox(QStringLiteral("提示"), noReason);
    }

    // Must come before the certificate check, because CheckPublicMedicalCertNo reads the new fee
    // class from edFBMC00. Remembering the values keeps a later loss of focus from asking
    // everything again.
    TakeInsuredCategory(*choice);
    handledChoice_ = values;

    const QString name = choice->feeClassName;
    // Asked only on moving into this class: from a loaded "自费" to "市公医" the number is requested,
    // but from one class containing "公医" to another it is not.
    if (name.contains(QStringLiteral("公医")) && !LoadedFeeClassName.contains(QStringLiteral("公医"))) {
        ShowInputDialog(QStringLiteral("请输入该病人的公医证号!"), PublicMedicalCertNo);
        if (!CheckPublicMedicalCertNo(PublicMedicalCertNo)) {
            // Decides what a refused certificate means: Y tells the user and keeps the change, N
            // tells and restores, M lets the user decide. With any other value the change stands
            // without a message.
            const QString mode = LoadedParameters.SF_GYZHPDBZ.trimmed();
            const QString caption = QStringLiteral("公医证号输入不对");
            if (mode == QLatin1String("Y")) {
                ShowBox(caption, PublicMedicalRefusalText);
            } else if (mode == QLatin1String("N")) {
                ShowBox(caption, PublicMedicalRefusalText + QStringLiteral(" 请重新修改投保类别,再次输入公医证号!"));
                RestoreInsuredCategory();
                return false;
            } else if (mode == QLatin1String("M")) {
                if (!AskYesNo(PublicMedicalRefusalText + QStringLiteral(" 是否继续费用登记?"), QStringLiteral("确认"))) {
                    RestoreInsuredCategory();
                    return false;
                }
            }
        }
    }
    // "市公医" also contains "公医", so such a change passes both blocks. A failure here is reported,
    // but the new category is kept.
    if (name.contains(QStringLiteral("市公医")) && !LoadedFeeClassName.contains(QStringLiteral("市公医"))) {
        try {
            PublicMedicalListSequence(PatientId);
        } catch (const EDatabaseError& e) {
            ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        }
    }
    // Reached only by a change that stands; a refused one has returned above and leaves the
    // button's visibility as it was.
    if (auto* poverty = findChild<QWidget*>(QStringLiteral("btnTKTSCL")))
        poverty->setVisible(PovertyHandlingSite() && name.contains(QStringLiteral("特困")));
    return true;
}

// Setting key to 0 tells the caller that Return is used up. setFocus comes first: the look-up
// loses the focus during that call, so edYBMC00Exit and its questions run before the last row is
// read.
void TfrmMZSF_FYXX00_REG000::edYBMC00KeyDown(int& key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    key = 0;
    grid_->setFocus();
    model_.CurrentRow = model_.rows.LastRow();
    model_.CurrentCol = 1;
    // Model rows count from 1 and grid rows from 0, so model row 5 is grid row 4; the column
    // number is the same in both.
    grid_->setCurrentCell(model_.CurrentRow - 1, 1);
}

// Writes to reason only on success, so after false the caller's variable still holds its old text;
// callers that want it empty clear it themselves.
bool TfrmMZSF_FYXX00_REG000::PickChangeReason(const QString& prompt, QString& reason) {
    const QStringList reasons = FeeCoverage::ReasonsOffered(LoadedParameters.SF_XZXGTBLBCS_BZ0000);
    QString chosen;
    if (HookAnswers({QStringLiteral("select"), QStringLiteral("输入框"), prompt, reasons.join(u'\n'), IconNone})) {
        const QVariant a = DialogHook::takeAnswer();
        // A number is an index from 0 into the offered reasons, other answers are taken as text.
        // With two reasons, index 2 gives an empty string and is refused below.
        if (a.isValid()) chosen = a.typeId() == QMetaType::Int ? reasons.value(a.toInt()) : a.toString().trimmed();
    } else {
        TfrmSelectDialog dlg(this);
        dlg.SetPrompt(prompt);
        dlg.SetEntries(reasons);
        // A reason is chosen, not skipped: no Cancel and no close box.
        if (auto* cancel = dlg.findChild<QPushButton*>(QStringLiteral("BtnCancel"))) cancel->hide();
        dlg.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        RunModal(dlg);
        // A dialog that ends without acceptance leaves chosen empty, which counts as no reason.
        if (dlg.Accepted()) chosen = dlg.Text();
    }
    // Only a reason of the list counts: an empty list offers none.
    if (chosen.isEmpty() || !reasons.contains(chosen)) return false;
    reason = chosen;
    return true;
}

// True means no refusal. The text is left in PublicMedicalRefusalText for the caller's messages
// and is overwritten on each call, so a passed check also clears an earlier refusal.
bool TfrmMZSF_FYXX00_REG000::CheckPublicMedicalCertNo(const QString& certNo) {
    TPreValidationInput in;
    in.category = Edit(QStringLiteral("edGHLB00"))->text().trimmed();
    // The second name field is used only when the first is blank.
    in.name = edBRXM00_->text().trimmed().isEmpty() ? edBRXM001_->text().trimmed() : edBRXM00_->text().trimmed();
    in.feeClass = Edit(QStringLiteral("edFBMC00"))->text().trimmed();
    in.certNo = certNo;
    in.operatorId = LoginSession.OperatorId;
    in.operatorName = LoginSession.OperatorName;
    in.loginDeptId = LoginSession.DeptId;
    // Department, doctor and card play no part in this check, so fixed placeholders go in from
    // here on instead of values from the window.
    in.deptId = 0;
    in.doctorId = 0;
    in.doctorName = QStringLiteral("0");
    in.accountFlag = QStringLiteral("1");
    in.elderly = QStringLiteral("0");
    in.priority = QStringLiteral("0");
    in.cardNo = QStringLiteral("0");
    QString refusal;
    try {
        refusal = PreValidationRefusal(in).trimmed();
    } catch (const EDatabaseError& e) {
        refusal = e.message().trimmed();  // the check's failure is its refusal here
        RollBackQuietly();
    }
    PublicMedicalRefusalText = refusal;
    return refusal.isEmpty();
}

// The lines stay untouched until every step has passed: a line in the grid, a fitting category, a
// valid ratio, a reason and the operator's password. Any return before that leaves the model as it
// was.
void TfrmMZSF_FYXX00_REG000::btnXGGYZFBLClick() {
    if (!gridHasLine(model_)) return;
    const QString cover = edYBMC00_->text();
    if (!cover.contains(QStringLiteral("公医")) && !cover.contains(QStringLiteral("特困"))) {
        ShowBox(QStringLiteral("提示"), QStringLiteral("该病人不是公医病人,不允许修改自费比例!"));
        return;
    }
    QString typed;
    ShowInputDialog(QStringLiteral("修改本次收费的所有项目自付比例!") + u'\n' + QStringLiteral("请输入新的自费比例："), typed);
    const FeeCoverage::RatioParse ratio = FeeCoverage::ParseRatio(typed);
    switch (ratio.kind) {
        case FeeCoverage::RatioInput::Empty: return;
        case FeeCoverage::RatioInput::AboveOne:
            ShowBox(QStringLiteral("输入错误"), QStringLiteral("您所输入新的自费比例不能大于1,请重新输入!"));
            return;
        case FeeCoverage::RatioInput::Invalid:
            ShowBox(QStringLiteral("输入错误"), QStringLiteral("您所输入新的自费比例无效,请重新输入!"));
            return;
        case FeeCoverage::RatioInput::Valid: break;
    }
    // A reason already given for changing the category serves for the ratio too; only without one
    // is the user asked again.
    if (FeeClassChangeReason.isEmpty() && !PickChangeReason(QStringLiteral("该选择修改病人自费比例的原因!"), RatioChangeReason)) {
        ShowBox(QStringLiteral("提示"), QStringLiteral("未选择修改病人自费比例的原因！"));
        return;
    }
    QString password;
    // Cancelling the password is no confirmation: the same refusal as a wrong one.
    if (!ShowPasswordDialog(QStringLiteral("请输入用户登陆口令!"), password)) {
        ShowWarningBox(QStringLiteral("密码不对!"));
        return;
    }
    int who = -2;
    try {
        who = VerifyUserPassword(dm().qryGeneral, LoginSession.SystemCode, LoginSession.LoginId, password);
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        return;
    }
    // The password has to belong to the operator who is logged in, not just to some user. The
    // second test also refuses a match on 0 or a negative number.
    if (who != LoginSession.OperatorId || who <= 0) {
        ShowWarningBox(QStringLiteral("密码不对!"));
        return;
    }
    CopyHeaderToModel();
    FeeCoverage::ApplyRatioToAllLines(model_, ratio.text);
    RefreshGrid();
}

// Switches the visit between account categories 1 and 0. All conditions must hold together: an
// insurance number other than "0", fee class 3, a matching card or one of the two flags, and the
// site parameter on Y.
void TfrmMZSF_FYXX00_REG000::chkBFSYBClick() {
    auto* box = findChild<QCheckBox*>(QStringLiteral("chkBFSYB"));
    if (!box) return;
    const bool insured = !InsuranceId.trimmed().isEmpty() && InsuranceId.trimmed() != QLatin1String("0");
    const bool holdsCard = InsuranceCardNo == InsuranceId || IsCategoryC == QLatin1String("Y") || IsNewRuralScheme == QLatin1String("1");
    if (!insured || model_.FeeClass != 3 || !holdsCard || LoadedParameters.SF_YJJGHZXJ.trimmed() != QLatin1String("Y")) return;
    AccountCategory = box->isChecked() ? 1 : 0;
    // The account list's entry of that category, whatever the site calls it.
    const int i = edYJJZH0_->findData(AccountCategory);
    {
        const QSignalBlocker block(edYJJZH0_);
        if (i >= 0) edYJJZH0_->setCurrentIndex(i);
        else edYJJZH0_->setEditText(AccountCategory == 1 ? QStringLiteral("门诊预交金") : QStringLiteral("现金结算"));
    }
    ChangeAccountCategory();
}

// Reprices the documents held in the grid for a chosen disease. Without a line there is nothing to
// reprice, and without a disease nothing is changed.
void TfrmMZSF_FYXX00_REG000::btnYHDJCLClick() {
    if (!gridHasLine(model_)) return;
    QString disease;
    try {
        DbQuery q(&dm().DBHis);
        q.SetSql(QStringLiteral("select YHBZMC from sf_yhbz00 order by YHBZID"));
        q.Open();
        if (!PickFromQuery(QStringLiteral("请选择病种名称!"), q, disease) || disease.isEmpty()) {
            ShowCaptionedBox(QStringLiteral("提示"), QStringLiteral("未选择病种名称，不进行优惠单价处理！"), NoticeIcon(IconInformation));
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowDbError(QStringLiteral("错误"), QStringLiteral("查询失败"), e.message());
        return;
    }
    CopyHeaderToModel();
    model_.PriceRow();  // the slots as the grid holds the documents now
    FeeCoverage::RepriceInput in;
    in.diseaseName = disease;
    in.operatorId = LoginSession.OperatorId;
    in.operatorName = LoginSession.OperatorName;
    const int r = model_.CurrentRow;
    const QString dept = Edit(QStringLiteral("edJZKS00"))->text().trimmed();
    const QString doctor = Edit(QStringLiteral("edJZYS00"))->text().trimmed();
    // The header fields come first, with the current row's hidden numbers as fallback. For the
    // doctor "0" counts as blank too: a header of "0" and a row holding 27 give 27.
    in.deptId = ParseIntOrZero(dept.isEmpty() ? model_.rows.Hidden(FeeHid::DeptNo, r) : dept);
    in.doctorId = ParseIntOrZero(doctor.isEmpty() || doctor == u"0" ? model_.rows.Hidden(FeeHid::DoctorNo, r) : doctor);
    in.feeClassNo = ParseIntOrZero(Edit(QStringLiteral("edFBBH00"))->text());
    in.insuranceKind = InsuranceKind;
    in.centreKind = InsuranceCentreKind;
    in.lockHolderLog = LoginSession.LoginLogNo;
    in.lockHolderWindow = locks_->WindowId();
    const FeeCoverage::RepriceOutcome o = FeeCoverage::RepriceByDisease(model_, in);
    if (!o.ok) {
        ShowDetailMessage(QStringLiteral("操作失败"), o.message, o.detail);
        return;
    }
    RefillAfterRepricing(QStringLiteral("优惠单价处理成功,请重新添加"));
}

// Unlike the repricing by disease, this goes by the patient and fee class alone: it is not handed
// the model and needs no line in the grid.
void TfrmMZSF_FYXX00_REG000::btnTKTSCLClick() {
    if (!AskYesNo(QStringLiteral("确认要进行特困特殊处理吗?"), QStringLiteral("确认提示"))) return;
    FeeCoverage::RepriceInput in;
    in.patientId = PatientId;
    in.operatorId = LoginSession.OperatorId;
    in.operatorName = LoginSession.OperatorName;
    in.feeClassName = Edit(QStringLiteral("edFBMC00"))->text().trimmed();
    in.lockHolderLog = LoginSession.LoginLogNo;
    in.lockHolderWindow = locks_->WindowId();
    const FeeCoverage::RepriceOutcome o = FeeCoverage::ApplyPovertyRules(in);
    if (!o.ok) {
        ShowDetailMessage(QStringLiteral("操作失败"), o.message, o.detail);
        return;
    }
    RefillAfterRepricing(QStringLiteral("特困特殊处理成功,请重新添加"));
}

// The imported rows still show the old prices, so they are removed and the user adds the documents
// again. The rows removed decide which import opens: prescriptions if there was at least one such
// row, otherwise the medical-technology orders.
void TfrmMZSF_FYXX00_REG000::RefillAfterRepricing(const QString& lead) {
    CopyHeaderToModel();
    const FeeCoverage::RemovedRows removed = FeeCoverage::RemoveImportedRows(model_);
    model_.PriceRow();
    RefreshGrid();
    ShowCaptionedBox(QStringLiteral("系统提示"), FeeCoverage::RefillMessage(lead, removed, QuestionNotices),
                     NoticeIcon(IconInformation));
    if (removed.prescriptionRows > 0) AddPrescriptions();
    else AddMedtechOrders();
}

void TfrmMZSF_FYXX00_REG000::btnYJDLClick() { RunOrderWindow(kOrderEntryClass, false); }
void TfrmMZSF_FYXX00_REG000::btnYJXGClick() { RunOrderWindow(kOrderMaintenanceClass, true); }

// Goes through click() so that it takes the same path as the button; when the button is hidden or
// disabled, the focus returns to the grid.
void TfrmMZSF_FYXX00_REG000::Action_YJDLExecute() {
    if (btnYJDL_->isVisible() && btnYJDL_->isEnabled()) btnYJDL_->click();
    else grid_->setFocus();
}

// The order window is reached only through property, method and child names given as strings.
// Renaming one on either side still compiles, but the call or value then no longer arrives.
void TfrmMZSF_FYXX00_REG000::RunOrderWindow(const QString& className, bool maintenance) {
    if (RegistrationRestriction == 2 || RegistrationRestriction == 3) {
        ShowBox(QStringLiteral("提示"), QStringLiteral("该号别不能开医技单！"));
        return;
    }
    TWindowRequest request;
    request.className = className;
    request.owner = this;
    auto* dialog = qobject_cast<QDialog*>(CreateRegisteredWindow(request));
    if (!dialog) return;  // not installed: the buttons stay disabled
    // Starting with "0" keeps the list from ever being empty. Slots holding 15, blank and 27 give
    // "0 , 15 , 27".
    QString slotList = QStringLiteral("0");
    for (int i = 301; i <= 600; ++i)
        if (!model_.DocumentSlots[i].trimmed().isEmpty()) slotList += QStringLiteral(" , ") + model_.DocumentSlots[i].trimmed();
    const QString regNo = Edit(QStringLiteral("edMZH000"))->text().trimmed();
    // The properties are set before SetVisitNo and the calls after it, so they are in place when
    // the window starts to work on the visit.
    dialog->setProperty("HeldOrders", slotList);
    dialog->setProperty("VisitDeptNo", Edit(QStringLiteral("edGHKS01"))->text().trimmed());
    if (maintenance) {
        const QDate today = AppClock::now().date();
        // The period ends today and starts the configured number of days earlier: 3 days on the
        // 10th gives the 7th to the 10th.
        dialog->setProperty("DTPFrom", today.addDays(-LoadedParameters.SF_YJXMYXTS));
        dialog->setProperty("DTPEnd", today);
    }
    QMetaObject::invokeMethod(dialog, "SetVisitNo", Q_ARG(QString, regNo));
    // A visit with an account is opened as if its card were read; otherwise the visit number is
    // put in the number field and Return is replayed on it.
    if (VisitAccountCategory != 0) {
        QMetaObject::invokeMethod(dialog, "ReadCardClick");
    } else {
        if (auto* number = dialog->findChild<QLineEdit*>(QStringLiteral("UMEdtZYHGHH"))) number->setText(regNo);
        QMetaObject::invokeMethod(dialog, "UMEdtZYHGHHKeyDown", Q_ARG(int, int(Qt::Key_Return)));
    }
    if (RunModal(*dialog) == QDialog::Accepted) {
        const QStringList result = dialog->property("ReturnedOrders").toStringList();
        // Rewrites all 200 slots, 601 to 800, so nothing is left from an earlier run: two returned
        // orders fill 601 and 602 and blank the rest. Entries after the 200th are not taken.
        for (int i = 1; i <= 200; ++i) model_.DocumentSlots[600 + i] = result.value(i - 1).trimmed();
        // Imports only after all slots are written, and skips the blank ones.
        for (int i = 601; i <= 800; ++i)
            if (!model_.DocumentSlots[i].isEmpty()) ImportDocument(model_.DocumentSlots[i], QStringLiteral("1"));
    }
    // Deleted here rather than left to the owner, or each use would keep another dialog alive
    // until this window closes. The returned orders have been read by then.
    delete dialog;
    RefreshGrid();
}
