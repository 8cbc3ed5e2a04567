#pragma once
// The prepayment receipt forms on the report layer: for each receipt layout a full-layout form for
// the preview (title, captions, frame lines, data fields) and a data-only form whose fields sit on
// the blanks of the pre-printed stationery; the bank refund notice (preview only) and the balance
// slip of fee entry. Positions are millimetres inside the single title band.
#include "printing/reportform.h"

#include <memory>

enum class PrepayForm {
    DepositSheet,       // TfrmMZSF_PrintYJJSheet
    DepositSheetPrint,  // TfrmMZSF_PrintYJJSheet_Print
    RefundSheet,        // TfrmMZSF_PrintYJJTKSheet
    RefundSheetPrint,   // TfrmMZSF_PrintYJJTKSheet_Print
    RefundNotice,       // TfrmMZSF_PrintYJJTKSheet_Ilka
    TwoPart,            // TfrmMZSF_YJJFK0_Preview
    TwoPartPrint,       // TfrmMZSF_YJJFK0_Print
    TwoCopy,            // TfrmMZSF_YJJD004_Preview
    TwoCopyPrint,       // TfrmMZSF_YJJD004_Print
    BalanceSlip,        // TfrmMZSF_PrintYJJZHYE, QuickRep1
    BalanceSlipNew,     // TfrmMZSF_PrintYJJZHYE, QuickRep_new
};

// A new form of the layout; its data labels carry placeholder captions until the frame clears them.
std::unique_ptr<ReportForm> MakePrepayReceiptForm(PrepayForm form);
// The refund sheet's title as designed ("门诊预交金退款凭条"), which the preview extends.
QString RefundSheetTitle();
// The deposit sheet's notice of variant "21" (a data label, so the frame clears it with the rest).
QString PrepayNotice21();
