#pragma once
// The insurance charge catalogue query ("医保收费项目查询"): how the hospital's drugs and items map to
// the insurance classes of each fee class, with the item's amount and self-pay ratio.
#include "foundation/db/dbconnection.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TCatalogueFeeClass {
    qint64 code = 0;   // FBBH00
    QString name;      // FBMC00
    // The drop-down's entry: the code, two blanks and the name.
    QString entry() const;
};
// Every fee class but '1', by code.
QList<TCatalogueFeeClass> CatalogueFeeClasses();
// The insurance-class names of a fee class (its code), in descending YBLB00 order.
QStringList CatalogueInsuranceClasses(qint64 feeClass);

struct TCatalogueQuery {
    QString sql;        // the program's own text; every value bound
    DbBinds binds;
    QStringList keys;   // result columns that identify a row: the grid reads the rows in pages by them
};
// Drugs (`drugs`) or items; narrowed to the fee-class and insurance-class names when not empty.
TCatalogueQuery BuildCatalogueQuery(bool drugs, const QString& feeClassName, const QString& insuranceClassName);
