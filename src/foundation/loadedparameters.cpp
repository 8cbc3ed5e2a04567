/*
 * Holds the process-wide parameter variables and turns two of the operator's look-up texts into a
 * column index and a match mode.
 */
#include "foundation/loadedparameters.h"

#include "foundation/parameterloader.h"

#include <QStringList>

TLoadedParameters::TLoadedParameters() { ApplyParameterDefaults(*this, false); }

TLoadedParameters LoadedParameters;
int DefaultInputFieldIndex = svBM;
TPPFXValue DefaultPPFX = pvXHPP;

int LookupFieldIndexOf(const QString& fzsrf0) {
    // The position in this list is the result, so the order must match svBM to svWBM, 0 to 3.
    static const QStringList columns{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("拼音码"),
                                     QStringLiteral("五笔码")};
    return static_cast<int>(columns.indexOf(fzsrf0));
}

TPPFXValue LookupMatchModeOf(const QString& iptdrt) {
    if (iptdrt == QLatin1String("Y")) return pvXHPP;
    if (iptdrt == QLatin1String("X")) return pvWQPP;
    return pvQHPP;
}

QString SiteHospitalId;
std::array<QString, 14> InsuranceExtraAmountKeys;
bool RailwayInsuredCategoryExists = false;
Money CardFeeItemPrice;
QString LedDisplayDir;
QString EWalletDir;
