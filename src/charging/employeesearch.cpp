/*
 * Narrows the residents' search to patients of the "番禺医保" fee class and routes the chosen visit by
 * SubSchemeKind. The gate checks the interface parameter and the fee class and asks for
 * confirmation, RunScheme hands the visit to the district scheme check, and the last two overrides
 * pick the window and its hand-over name. SubSchemeKind has to be set before a visit is chosen, as
 * the gate refuses without it.
 */
#include "charging/employeesearch.h"

#include "charging/openvisit.h"
#include "foundation/parametercache.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"

namespace {
const QString kEmployeeCheckScheme = QStringLiteral("番禺放化疗检查");
const QString kEmployeeDiseaseScheme = QStringLiteral("番禺门特");
}  // namespace

TfrmMZSF_FYXX00_Search_pymt::TfrmMZSF_FYXX00_Search_pymt(QWidget* parent) : TfrmMZSF_FYXX00_Search_pyjmmt(parent) {
    setObjectName(QStringLiteral("frmMZSF_FYXX00_Search_pymt"));
    setWindowTitle(QStringLiteral("查询"));
}

void TfrmMZSF_FYXX00_Search_pymt::SetSubScheme(const QString& subScheme) {
    SubSchemeKind = subScheme;
    setWindowTitle(windowTitle() + QLatin1Char('[') + subScheme + QLatin1Char(']'));
}

bool TfrmMZSF_FYXX00_Search_pymt::PassesSchemeGate(const QVariantMap& visit) {
    // the fee class's own name, blanks around it aside, and nothing like it
    if (GetCS(QStringLiteral("SF_SFQYPYYBJK"), QStringLiteral("N")) != QLatin1String("Y") ||
        visit.value(QStringLiteral("FBMC00")).toString().trimmed() != QStringLiteral("番禺医保")) {
        ShowCaptionedBox(QStringLiteral("错误"), QStringLiteral("未开启番禺医保接口或非番禺医保病人，不可在本处操作!"), IconError);
        return false;
    }
    if (SubSchemeKind == kEmployeeCheckScheme)
        return AskYesNo(QStringLiteral("该病人为番禺医保病人,确定要进行门特项目中的放化疗/抗排异检查费用登记？"), QStringLiteral("提示"));
    if (SubSchemeKind == kEmployeeDiseaseScheme)
        return AskYesNo(QStringLiteral("该病人为番禺医保病人,确定要进行“门特”登记？"), QStringLiteral("提示"));
    // A kind that is neither of the two, an empty one included, is refused without a question.
    return false;
}

bool TfrmMZSF_FYXX00_Search_pymt::RunScheme(const QVariantMap& visit) {
    QString person;
    // The kind goes along with class "22".
    return RunDistrictScheme(false, visit, person, QStringLiteral("22"), SubSchemeKind);
}

// Has to choose as HandOverScheme does: "番禺门特" gives pymtnew in both, any other kind pymt.
TfrmMZSF_FYXX00_REG000* TfrmMZSF_FYXX00_Search_pymt::CreateFeeEntryWindow() const {
    if (SubSchemeKind == kEmployeeDiseaseScheme) return CreateSchemeFeeEntryWindow(QStringLiteral("TfrmMZSF_FYXX00_REG000_pymtnew"));
    return CreateSchemeFeeEntryWindow(QStringLiteral("TfrmMZSF_FYXX00_REG000_pymt"));
}

QString TfrmMZSF_FYXX00_Search_pymt::HandOverScheme() const {
    return SubSchemeKind == kEmployeeDiseaseScheme ? QStringLiteral("pymtnew") : QStringLiteral("pymt");
}

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_Search_pymt, [](const TWindowRequest& r) {
    auto* w = new TfrmMZSF_FYXX00_Search_pymt(r.owner);
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    // Comes after SetMode because it appends to the caption as it stands.
    w->SetSubScheme(r.arg(QStringLiteral("SetSubScheme")));
    return w;
});
