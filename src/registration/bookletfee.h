#pragma once
// The record-booklet fee window's rules: which card holders a search lists (VW_IC_YHXXB0, every
// value bound) and the holder a listed row hands to the booklet dialog.
#include "foundation/db/dbconnection.h"

#include <QString>

class TGridQuery;

// What the cashier typed; blank texts are left out.
struct TCardHolderCriteria {
    QString name;      // BRXM00, exact
    QString sex;       // BRXB00, exact
    QString recordNo;  // BRBLH0, a pattern in which "%" is the only wildcard
    QString idNo;      // BRZJBH, the same
    QString cardNo;    // ICKH00, exact
};

// One listed holder, as the booklet dialog takes him over.
struct TCardHolder {
    qint64 patientId = 0;
    QString cardNo, name, sex, birthDate, recordNo, idNo;
};

class TCardHolderSearch {
public:
    // The value of "like :p escape '\'" for a typed text: "%" stays a wildcard, "_" and "\" match
    // themselves. Without a "%" the text matches only itself.
    static QString PercentPattern(const QString& typed);
    // The statement with the filled criteria and their values; no ORDER BY (the list pages by card).
    static QString Sql(const TCardHolderCriteria& c, DbBinds& binds);
    // Puts the search into the list, rows in batches by card number.
    static void Prepare(const TCardHolderCriteria& c, TGridQuery& list);
    // The holder of a listed row; an empty holder for a row the list does not hold.
    static TCardHolder Holder(const TGridQuery& list, int row);
    // Whether a prepayment account kind is set up (vw_sf_brjflb has a row): the booklet fee is
    // charged to that account, so without one the window only warns. A failed read counts as set
    // up; the charge then says what is wrong.
    static bool AccountKindsSet();
    // What the caption gains while no account kind is set up.
    static QString NoAccountKindsWarning();
};
