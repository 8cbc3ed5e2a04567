// The fee-entry window as the main menu opens it: "特殊病人费用登记" asks for a patient without a
// visit, on the cash account.
#include "charging/feeentrywindow.h"
#include "shell/windowregistry.h"

KAVREL_REGISTER_WINDOW(TfrmMZSF_FYXX00_REG000, [](const TWindowRequest& r) {
    const bool walkIn = r.arg(QStringLiteral("WithoutVisit")) == QLatin1String("Y");
    if (walkIn) SpecialPatientEntryFlag = QStringLiteral("Y");
    auto* w = new TfrmMZSF_FYXX00_REG000;
    w->SetMode(r.mode.isEmpty() ? QStringLiteral("收费登记") : r.mode);
    if (walkIn) w->PrepareWalkIn();
    else w->LoadVisit(0);
    return w;
});
