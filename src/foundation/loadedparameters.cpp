#include "foundation/loadedparameters.h"

#include "foundation/parameterloader.h"

TLoadedParameters::TLoadedParameters() { ApplyParameterDefaults(*this, false); }

TLoadedParameters LoadedParameters;
int DefaultInputFieldIndex = svBM;
TPPFXValue DefaultPPFX = pvXHPP;

QString SiteHospitalId;
std::array<QString, 14> InsuranceExtraAmountKeys;
bool RailwayInsuredCategoryExists = false;
Money CardFeeItemPrice;
QString LedDisplayDir;
QString EWalletDir;
