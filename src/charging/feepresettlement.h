#pragma once
// The fee-entry window's pre-settlement ("预结算(F1)"): what the window holds, handed to the
// insurance pre-settlement, and its result kept in the window.
#include "insurance/presettlement.h"

class TfrmMZSF_FYXX00_REG000;

// The visit, the fee rows and the figures of the window.
TPresettlementInput PresettlementInputOf(TfrmMZSF_FYXX00_REG000& w);
// btnYJS000Click: only for an insured visit with rows.
void RunFeeEntryPresettlement(TfrmMZSF_FYXX00_REG000& w);
// What a charge request filled in of its rows (a blank insurance name, strength or unit) shown in
// the window's grid.
void ShowChargeRequestFills(TfrmMZSF_FYXX00_REG000& w, const QList<TChargeRequestRow>& rows);
// False when the window's rows are no longer those its last pre-settlement priced.
bool PresettlementStillFits(TfrmMZSF_FYXX00_REG000& w);
