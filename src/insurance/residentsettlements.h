#pragma once
// The residents' scheme's charged settlements at this hospital, listed by day or by the scheme's
// visit number, and what the scheme holds for one of them (4006); the special-item slips of the
// employee scheme's records reprinted under the residents' menu.
#include "insurance/settlementqueries.h"

namespace residentsettlements {

using settlementqueries::AnswerText;

}  // namespace residentsettlements

class TfrmMZSF_JKXXCX_PYJMYB : public settlementqueries::TSettlementQueryWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_JKXXCX_PYJMYB(QMdiArea* area = nullptr);
};

class TfrmMZSF_PYJMYBJSD : public settlementqueries::TSettlementSlipWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_PYJMYBJSD(QMdiArea* area = nullptr);
};
