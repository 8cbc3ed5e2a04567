#pragma once
// Opening the visit chosen in the visit search: the restriction, the insurance account read, the
// scheme routing and the filling of the window that takes the visit.
#include "insurance/schemebridges.h"

#include <QString>
#include <QVariantMap>

class QWidget;
class TfrmMZSF_FYXX00_REG000;

// A district scheme's visit state, read by the scheme's fee-entry copy.
struct TSchemeVisit {
    QString IdNumber, CardNo, PersonCategory, VisitCategory, CheckItemClass, DiseaseCode, ApprovalNo;
};
extern TSchemeVisit EmployeeSchemeVisit;
extern TSchemeVisit ResidentSchemeVisit;
// The employee scheme's insured person as function 4002 returned it, for the disease picker.
extern TBridgeRow InsuredPersonFields;
// The residents' insured person as function 4002 returned it (its last row), for the disease choice.
extern TBridgeRow InsuredPersonData;

// The insurance reply values the filled window receives; blank unless the account was read.
struct TAccountReadValues {
    QString cardno, xming0, mzlsh0, ghksmc, grzhye;
};

// The residents' (true) or employees' scheme flow of a visit: the bridge started once, the identity
// number, the insured person (4002), the approvals (1001) and the disease choice into
// ResidentSchemeVisit or EmployeeSchemeVisit; false when the opening stops. `kind`: the visit class
// the context takes (empty: "12" residents', "13" the employees' limited items); `subScheme`, when
// given, goes to the disease dialog in the place of the person text.
bool RunDistrictScheme(bool residents, const QVariantMap& visit, QString& personText, const QString& kind = QString(),
                       const QString& subScheme = QString());
// Starts a district bridge once per run (table, initialisation, diseases); false after the
// wrappers' own message.
bool StartDistrictBridge(bool residents);

// A scheme's fee-entry window from the window registry; nullptr (and "该医保接口的费用登记窗口尚未安装!")
// when the class is not installed.
TfrmMZSF_FYXX00_REG000* CreateSchemeFeeEntryWindow(const QString& className);

// Writes a header field of the fee-entry window by its component name: a line edit's text, or the
// combo's entry (typed into an editable one).
void SetFeeEntryField(QWidget* w, const QString& name, const QString& text);

// Fills the fee-entry window (or a scheme copy) with the visit row as the search hands it over and
// runs its LoadVisit. `scheme`: "" the ordinary window, "pyjmyb", "pyyb" or "gtyb" (with the railway
// sub-scheme the window is given before its load).
void FillFeeEntryWindow(TfrmMZSF_FYXX00_REG000* w, const QVariantMap& visit, const QString& mode, int restriction,
                        const QString& typedCardNo, const TAccountReadValues& reply, const QString& scheme,
                        bool announce = true,  // false: no voice announcement
                        const QString& railwaySubScheme = QStringLiteral("广铁普通"));
// The registration restriction GHQXBZ of the visit's category; 0 when it has none.
int RegistrationRestrictionOf(const QString& registrationNo);
// Writes the account read's balance and card number in a short unit of its own: a blank card
// number never replaces the stored one, a balance that is not a number is not stored.
void StoreInsuranceAccountRead(qint64 patientId, const QString& cardNo, const QString& balance);
