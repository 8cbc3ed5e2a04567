#pragma once
// The employee scheme's monthly hand-over of radiotherapy and chemotherapy checks (visit class
// "22"), declared on the one hand-over implementation: 2201 up to a cut-off, the summary and the
// detail from 8410, cancel, fetch again, and the two declaration sheets without an amount line.
#include "insurance/handover.h"

#include <QStringList>

namespace checkhandovers {

// The positions of si.ini's 业务功能 the window calls.
constexpr int kCreatePosition = 19, kCancelPosition = 20, kFetchPosition = 62;

// The columns an 8410 dataset may name (summary, detail); anything else is refused.
const QStringList& SummaryFields();
const QStringList& DetailFields();
const handover::TKind& Kind();
const handover::TSheets& Sheets();

}  // namespace checkhandovers

class TfrmMZSF_FHXMFYHZXX : public handover::THandoverWindow {
    Q_OBJECT
public:
    explicit TfrmMZSF_FHXMFYHZXX(QMdiArea* area = nullptr);
};
