#pragma once
// Filling the data bands of a report template (ReportDataBand, reportlayer.h) from named data sets:
// each data band's rows under its master's current row, footers with their sums, the template's
// first page repeated as the fixed part of every page.
#include "printing/reportlayer.h"

#include <QHash>
#include <QStringList>
#include <functional>

// Named rows a template prints, values as texts. A detail set links to its master set by key
// fields: its rows under a master row are those whose keys equal the master row's (compared
// trimmed); a set without keys gives all its rows under every master row.
struct TemplateDataSet {
    QString name;
    QStringList fields;
    QList<QStringList> rows;
    QString master;     // the master set's name
    QStringList keys;   // fields of both sets

    int field(const QString& name) const;  // -1 when there is none; case does not matter
};

// A field reference of a template text, "[SET.FIELD]", "[SUM(SET.FIELD)]", with an optional mask.
struct TemplateFieldRef {
    QString set, field, mask;
    bool sum = false;
};
QList<TemplateFieldRef> TemplateFieldRefs(const QString& text);

// What keeps the template from being filled from `sets`, in the operator's words: a band naming a
// data set that is not there, a text naming a field its set lacks, a detail or footer whose band is
// missing, a sum outside a footer. Empty when the template can be filled.
QString CheckTemplateBands(const ReportDocument& tpl, const QList<TemplateDataSet>& sets);

// The same, and further: a template without data bands, and the objects of `objects` that it does
// not offer (on its page or in a band). The faults are joined by `separator`.
QString CheckTemplate(const ReportDocument& tpl, const QList<TemplateDataSet>& sets, const QStringList& objects,
                      const QString& separator = QStringLiteral("；"));

// The filled pages. `onPage` hears of each finished page (false stops, the pages so far stay);
// a template without bands gives its own pages.
ReportDocument FillTemplateBands(const ReportDocument& tpl, const QList<TemplateDataSet>& sets,
                                 const std::function<bool(const ReportDocument&, int pageIndex)>& onPage = {});
