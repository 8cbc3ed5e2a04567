#pragma once
// Registration slip printing: the dispatcher the registration windows call after their commit, the
// direct print and the preview by slip type (SF_GHDLX0), the fee recomputations of the library
// types "3" and "9", and the hand-over to the invoicing system.
#include "printing/regslipfields.h"
#include "printing/slipforms.h"

#include <QString>

// The dispatcher: preview (MZGHD0 "N") or direct print on the slip printer, the start-up default
// printer put back, then the hand-over when configured. Never throws: a failure shows one box and
// skips the hand-over; the registration stays as committed.
void PrintRegistrationSlip(const QString& registrationNo);
// Direct print of RegistrationSlipFields by the slip type on the current printer. May throw.
void PrintRegistrationSlipDirect();
// Preview of RegistrationSlipFields by the slip type. The preview holds its own copy of the fields,
// so its 套打 prints this slip even when another registration refills the fields meanwhile.
void PreviewRegistrationSlip();
// Registers kind "0" with the preview's 套打: the port text when SF_PJDKDY is not "N", else the
// direct print, each on the slip printer with the start-up default put back.
void RegisterRegistrationSlipPrint();

// The slip page: width and length (SF_GHDWidth, SF_GHDHeigh), top and left margin (SF_NNGHDTL:
// the text before the comma, at most two characters after it); a value that is no number, or no
// positive size, keeps its default (224.1, 85.73, 10, 10).
struct SlipPage {
    double width = 224.1, height = 85.73, top = 10, left = 10;
};
SlipPage SlipPageSettings();
SlipPage SlipPageFromTexts(const QString& width, const QString& height, const QString& topLeft);

// The slip type's layout for the forms (types "3" and "9" print through the library).
SlipLayout SlipLayoutOf(const QString& type, bool preview);

// Type "3": total and fees from the registration's current fee document; the visit date is the
// registration's own date. Type "9": fees from the registration's receipt and its settlements;
// returns the consulting room as "(room)" or empty. Each fee line counts in exactly one fee.
void RecomputeSlipFeesType3(TRegistrationSlipFields& f);
QString RecomputeSlipFeesType9(TRegistrationSlipFields& f);
// Type "7": registrations of the clinic on the registration's own day up to this one.
QString SlipVisitCount(const TRegistrationSlipFields& f);


