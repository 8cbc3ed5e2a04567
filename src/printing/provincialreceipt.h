#pragma once
// The provincial outpatient receipt (invoice kind "2"): its printed fields, the fields of the
// provincial invoice template, and the loaders that fill them from an invoice. The fields are
// global texts that the next load overwrites; the split and merge forms edit them between a load
// and the print.
#include "foundation/text/money.h"

#include <QString>
#include <array>

struct TProvincialReceiptFields {
    QString Cell14Caption, Cell15Caption, Serial, IssueDate, NameLine, SchemeLine;
    QString Amount01, Amount02, Amount03, Amount04, Amount05, Amount06, Amount07, Amount08, Amount09, Amount10,
        Amount11, Amount12, Amount13, Amount14, Amount15, Amount16, Amount17, Amount18;
    QString AmountInWords, SelfPay, Booked, PublicMedicalNo, Cashier, Memo, Total, BankCardNote, SerialNote;
    QString RatioLabel = QStringLiteral("自付比例:");

    // Amount cell n (1 to 18).
    QString& Amount(int n);
    const QString& Amount(int n) const { return const_cast<TProvincialReceiptFields*>(this)->Amount(n); }
};
extern TProvincialReceiptFields ProvincialReceiptFields;

struct TProvincialInvoiceReportFields {
    QString MedicineFee, ConsultationFee, TreatmentFee, OtherFee, AmountInWords, AmountInFigures, SettlementNoText,
        InvoiceIdText, PatientIdText, PatientName, CardNo, Cashier, RecordNo, Total, SelfPay, AccountCategoryName,
        IssueDate, Booked, Serial, BankCardAmount, SelfPayDrugs, SelfPayItems, SelfPayTotal, PaymentMethod, RatioText;
    Money RatioBase;
};
extern TProvincialInvoiceReportFields ProvincialInvoiceReportFields;

// Positions 1-20: the invoice item printed in each amount cell (1-18 reach a cell); 31-34: the
// finance groups of the template. Index = position; the other entries stay 0.
extern std::array<qint64, 35> InvoiceItemPositions;
// Self-pay ratio of the invoice loaded last by LoadProvincialReceiptFields (1 otherwise).
extern Quantity InvoiceSelfPayRatio;

// The receipt fields of invoice `invoiceId` of settlement `settlementNo`; settlement 0 loads by
// the invoice id alone.
void LoadProvincialReceiptFields(qint64 settlementNo, qint64 invoiceId);
// The receipt fields from the invoice's own rows (merged and reissued invoices).
void LoadProvincialReceiptFieldsById(qint64 invoiceId);
// The template fields from the invoice's own rows; also sets the receipt fields' BankCardNote.
void LoadProvincialInvoiceReportFieldsById(qint64 invoiceId);
void ClearProvincialInvoiceReportFields();

// The highest position of 1-20 (31-34) holding the id, 0 when none.
int InvoiceItemPosition(qint64 invoiceItemId);
int FinanceGroupPosition(qint64 financeGroupId);

// "自付比率(" self-pay / base in "0.00" ")", or "自付比率(0)" without a base.
QString SelfPayRatioText(Money selfPay, Money base);

// Bank-card payments of a settlement and of every settlement it reversed, back along the chain.
Money SettlementBankCardAmount(qint64 settlementNo);
