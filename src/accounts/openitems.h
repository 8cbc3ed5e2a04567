#pragma once
// What blocks closing a patient's account: the recent check (lists of the last days, each item
// with its visit), the full check (the unsettled fees and the lists over every date) and the
// clearing window's variant of the recent check. One server call (kv_sf_open_items) reads all of
// it; the texts and the decisions are built here. The checks write nothing.
#include "foundation/text/money.h"

#include <QList>
#include <QString>

struct TOpenItemRow {
    QString Kind;  // "R" recent, "F" full
    int List = 0;  // 1 to 7
    QString Date, Item, Class, RegistrationDate, RegistrationNo;
};

class TOpenItemCheck {
public:
    // The open items of the patient; `variant` is the clearing window's recent check (what the
    // patient fetches himself is no undispensed prescription there).
    static TOpenItemCheck Load(qint64 patientId, int accountCategory, bool variant);
    // From rows already read (tests of the texts).
    TOpenItemCheck(QList<TOpenItemRow> rows, Money unsettled) : rows_(std::move(rows)), unsettled_(unsettled) {}

    // The recent check's sections R1 to R7 in order.
    QString RecentList() const;
    // The variant's two lists: with SF_SFKYQZTKCZ "M" the sections R1 and R2 block.
    QString VariantGeneral(const QString& zt) const;
    QString VariantBlocking(const QString& zt) const;
    // The full check's lists F1 to F7; with "M" the uncorrected items block instead.
    QString FullGeneral(const QString& zt) const;
    QString FullBlocking(const QString& zt) const;
    Money Unsettled() const { return unsettled_; }

    // The decisions (boxes shown here): true to go on.
    bool AcceptRecent(const QString& zt) const;
    // cardReturn: 退卡; the unsettled fees are refused first.
    bool AcceptFull(bool cardReturn, const QString& zt) const;
    bool AcceptVariant(bool cardReturn, const QString& zt) const;

private:
    QString recentSection(int list) const;
    QString fullItems(int list, bool registrationDate) const;
    QList<TOpenItemRow> rows_;
    Money unsettled_;
};

// A transfer balance blocks a close-out unless SF_SFYXTZZJE is "Y" (warning shown).
bool AcceptTransferBalance(Money transfer, const QString& SF_SFYXTZZJE);
