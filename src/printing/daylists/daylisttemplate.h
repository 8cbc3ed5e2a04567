#pragma once
// The template layout of the day lists ("FYQD"): "MZFYRQD.fr3" prints one list or every list of the
// last query, its data set "MZBRXX" the list rows and "MZQDMX" each list's items summed per item;
// "门诊汇总清单.fr3" prints a patient's summary over a period, "MZBRXX" the one summary row and
// "MZQDMX" the period's items. The default templates ship with the program.
#include "foundation/db/dbconnection.h"
#include "printing/templatebands.h"

#include <QDate>
#include <QMap>
#include <QVariantMap>

class DbQuery;
struct TDayListConditions;

inline constexpr char kDayListTemplate[] = "MZFYRQD.fr3";
inline constexpr char kDayListSummaryTemplate[] = "门诊汇总清单.fr3";
// An invoice's daily fee list from the reprint window: "MZBRXX" the settlement's one head row,
// "MZQDMX" its items summed per item.
inline constexpr char kDayListInvoiceTemplate[] = "门诊发票日清单.fr3";

// One list's key over an item or list view (alias m), and its values from the list's row.
QString DayListKeyCondition();
DbBinds DayListKeyBinds(const QVariantMap& list);

enum class DayListTemplateKind { Single, All, Summary, Invoice };

// The template file of a kind, the box shown when it is missing, and the objects it must offer.
QString DayListTemplateFile(DayListTemplateKind kind);
QString DayListTemplateMissingText(DayListTemplateKind kind);
QStringList DayListTemplateObjects(DayListTemplateKind kind);
// The objects' texts: the title and the operator.
QMap<QString, QString> DayListTemplateMemos(DayListTemplateKind kind);

// The list rows' items as the template's "MZQDMX": summed per item of each list from VW_SF_RQDMX8,
// groups of quantity 0 left out, linked to the lists ("MZBRXX") by day, patient, registration and
// name. `listFilter` restricts the items (alias m) to the lists printed, with its values.
void LinkFastReportDetail(DbQuery& q, TemplateDataSet& items, const QString& listFilter, const DbBinds& binds);

// The data sets of a template print, read in one short unit on the report connection: one list
// (`list`), the lists under `conditions`, the summary of `list`'s patient from `from` to `to`, or
// the invoice list of `list`'s patient (MZID00) and settlement (JZDH00).
QList<TemplateDataSet> ReadDayListTemplateSets(DayListTemplateKind kind, const QVariantMap& list,
                                               const TDayListConditions& conditions, const QDate& from = {},
                                               const QDate& to = {});
// The fields the prints give each data set (read without rows), for the template editor's check.
QList<TemplateDataSet> DayListTemplateFields(DayListTemplateKind kind);

// What keeps a loaded template from printing: its bands against the sets, and the objects it must
// offer. Empty when it can print.
QString DayListTemplateFault(DayListTemplateKind kind, const ReportDocument& tpl, const QList<TemplateDataSet>& sets);

// The shipped templates.
ReportDocument DayListDefaultTemplate();
ReportDocument DayListSummaryDefaultTemplate();
ReportDocument DayListInvoiceDefaultTemplate();

struct TDayListPrint;
// Fills `p` from the kind's template, or sets its refusal (a missing or unreadable template, one
// that does not fit the data).
void MakeDayListTemplatePrint(TDayListPrint& p, DayListTemplateKind kind, const QVariantMap& list);
