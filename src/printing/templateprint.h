#pragma once
// The routines by which the rest of the client prints through a print template.
#include "foundation/text/money.h"
#include "printing/regslipfields.h"
#include "printing/templatepreview.h"

#include <QVariantMap>

// The routines by which the rest of the client prints through a template.
// The main menu's template: modal preview; false when loading failed or was cancelled.
bool ShowTemplatePreview(int tempId);
// A query's rows as the main data: mode "0" previews modally, any other mode prints at once.
// The values are bound to the SQL's placeholders by name.
void PrintTemplateQuery(const QString& sql, const QVariantMap& values, const QString& mode, const QString& tempId);
void PrintTemplateMasterDetail(const QString& masterSql, const QVariantMap& masterValues, const QString& detailSql,
                               const QVariantMap& detailValues, const QString& mode, const QString& tempId);
void PrintOrderTemplateMasterDetail(const QString& masterSql, const QVariantMap& masterValues,
                                    const QString& detailSql, const QVariantMap& detailValues, const QString& mode,
                                    const QString& tempId);
void PrintRecordFrontPageTemplate(const QString& recordNo);
void PrintPrepayReceiptTemplate(const QString& documentNo, const QString& mode, const QString& kind);
void PrintPrepayBalanceTemplate(const QString& documentNo, const QString& mode, const QString& kind,
                                Money deduction, const QString& deductionSwitch);
void PrintCheckupUnitInvoiceTemplate(const QString& invoiceId);
void PrintRegistrationSlipTemplate();

// Marks of the prepayment receipts: set while a receipt is reprinted.
extern QString PrepayReceiptReprintMark;
extern QString PrepayReprintFlag;
// Tests: how the preview windows of the entry points are shown (default: modally).
using TemplatePreviewShower = void (*)(TFrm_Tpl_Preview& window);
void SetTemplatePreviewShower(TemplatePreviewShower shower);
