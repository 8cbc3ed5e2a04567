#pragma once
// The invoice layout the printing tests measure against: the old and the new form's paper, the
// margins, amounts to the fen.
#include "foundation/loadedparameters.h"

namespace testdb {

inline void UseInvoiceLayout(TLoadedParameters& p) {
    p.SF_FPGS00 = "0";
    p.SF_FPWidth = 179;
    p.SF_FPHeigh = 97.1;
    p.SF_NEWFPWidth = 194;
    p.SF_NEWFPHeigh = 106.1;
    p.SF_FPTOP = 10;
    p.SF_FPLEFT = 10;
    p.XT_JEQZ00 = "0.00";
    p.XT_YBJEQZ = "0.00";
}

}  // namespace testdb
