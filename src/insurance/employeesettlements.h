#pragma once
// The employee scheme's charged settlements at this hospital: the query of every class by day or
// visit number with the scheme's answer (4006), and the radiotherapy and chemotherapy check slips,
// reprinted with the checks' own template for class "9" when the site names one.
#include "insurance/settlementqueries.h"

class TGridQuery;

namespace employeesettlements {

// The template of a check slip: SF_PYMTJSDZDY for class "9" (as stored) when it names one; empty
// for the employee scheme's own (SF_HFLJCYBJSDZDY).
QString CheckSlipTemplate(const QString& checkClass);

}  // namespace employeesettlements

class TfrmMZSF_JKXXCX_PYYB : public settlementqueries::TSettlementQueryWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_JKXXCX_PYYB(QMdiArea* area = nullptr);
};

class TfrmMZSF_FHLJCYBJSD : public settlementqueries::TSettlementSlipWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_FHLJCYBJSD(QMdiArea* area = nullptr);
};
