#pragma once
// A pharmacy's prepared package on its shelf (YF_YPCF00: the head, FLAG00 '1', and its components,
// FLAG00 '0', under one shelf code): a prescription line of the package goes to a scheme as its
// components, each priced and counted in the quantity the line prescribes.
#include "foundation/text/money.h"

#include <QList>
#include <QString>

struct TShelfComponent {
    QString drugId;   // YPNM00
    QString code;     // YPBM00, the hospital's drug code
    QString name, spec;
    Money price;      // LSJ000 / K2J000, to 4 decimals
    Money quantity;   // SL0000 × (line quantity × K2J000 × R) / P, to 4 decimals
    Money amount;     // price × quantity, to 2 decimals
};

struct TShelfPackage {
    QString shelfCode;
    Money ratio;            // R: ZHL000 of the line / K2J000 of the package's drug, to 4 decimals
    Money packageQuantity;  // P: SL0000 of the head
    QList<TShelfComponent> components;  // in the order the database gives them (by YPNM00)
};

namespace shelfpackages {

// The package a prescription line is held in; false when the line's drug is in none. A package
// whose conversion (either side), quantity or a component's conversion is 0 (or the line is gone) is refused
// with an EDatabaseError naming it, before anything is sent.
bool Read(const QString& kind, const QString& drugId, const QString& pharmacyDept, const QString& lineId,
          const QString& lineQuantity, int roundMode, TShelfPackage& out);
// The rows the packages of the grid add to one row per line (a package of n components adds
// n - 1); the rows are (kind, drug, pharmacy department) of the lines with an item name.
int CountComponentRows(const QList<std::tuple<QString, QString, QString>>& rows);

}  // namespace shelfpackages
