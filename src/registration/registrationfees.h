#pragma once
// The fee of a registration being prepared on one tab: the category's registration fee, the
// additional fees of visit kind, category and department, the record booklet and, on the
// other-patient tab, the card re-issued with the registration.
#include "foundation/text/money.h"

#include <QString>

struct TTabFees {
    Money RegFee;        // registration fee; the booklet for a non-insured patient; the card fee
    Money ExtraFee;      // additional fees; the booklet for an insured patient
    QString RegFeeText;  // "category:0.00元" and the booklet part when it counts here
    QString ExtraFeeText;
    // "金额合计" and "备    注" of the tab.
    QString TotalText() const;
    QString ListText() const { return ExtraFeeText + RegFeeText; }
};

// What the additional-fee refresh reads of a tab.
struct TExtraFeeInputs {
    QString category;   // registration category name
    QString deptId;     // department number, blank when none is chosen
    QString visitKind;  // "初诊" or "复诊"
    bool specialMode = false;      // Mode "1": the rules without a department serve
    bool insured = false;          // the tab's insured id is neither blank nor "0"
    bool excludeInsuredItem = false;  // SF_SFXMYBJK and an insured patient: leave SF_XMYBZLFID out
    QString excludedItemId;        // SF_XMYBZLFID
    bool namesByItem = false;      // SF_GHDLX0 "4": parts named by the item, else by the invoice item
    bool booklet = false;          // "病历本费(&S)" ticked
    Money bookletFee;
    bool cardFee = false;          // other-patient tab: "补卡(&B)" ticked and a card to issue
    Money cardFeeAmount;
};

// The registration fee: the first row of the category's fees that are not for appointments,
// without the ones waived under the elderly preference when it applies. A blank category changes
// nothing (false).
bool RefreshRegFee(TTabFees& fees, const QString& category, bool preferential);
// The additional fees, then the booklet and the card fee. A blank category changes nothing
// (false). Without a department outside the special mode no additional fee applies until one is
// chosen (the fees of a department cleared meanwhile must not stay in the total).
bool RefreshExtraFees(TTabFees& fees, const TExtraFeeInputs& in);

// A fee edit's text after the booklet box changed: its number plus or minus the booklet, as a
// plain number text; a blank edit stays blank.
QString FeeEditAfterBooklet(const QString& feeText, bool ticked, Money bookletFee);
