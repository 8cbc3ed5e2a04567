#pragma once
// The residents' scheme's monthly hand-overs, declared on the one hand-over implementation: the
// chronic-disease window (visit class "12") and the particular-item window ("22"). Each asks the
// scheme for a summary up to a cut-off, fetches its summary and detail rows, stores them, cancels
// or fetches again, and exports the declaration and the list of fee details.
#include "insurance/handover.h"

namespace residenthandovers {

const handover::TKind& ChronicKind();
const handover::TKind& ParticularKind();
const handover::TSheets& ChronicSheets();
const handover::TSheets& ParticularSheets();

}  // namespace residenthandovers

class TfrmMZSF_PYJMMMXMFYHZXX : public handover::THandoverWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_PYJMMMXMFYHZXX(QMdiArea* area = nullptr);
};

class TfrmMZSF_PYJMMTXMFYHZXX : public handover::THandoverWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_PYJMMTXMFYHZXX(QMdiArea* area = nullptr);
};
