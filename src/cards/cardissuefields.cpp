/*
 * Copies what the clerk typed from a form's widgets into a CardIssueEntry. A constant table pairs
 * each widget object name with the entry member that takes its text, and one loop walks the table,
 * looks the widget up below the form and stores its text. Only QString members fit the table, so a
 * field of another type needs its own code in the caller.
 */
#include "cards/cardissuefields.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

struct NamedField {
    const char* name;
    // A pointer to member names the field without an entry; the loop applies it to the entry it
    // was given.
    QString CardIssueEntry::*field;
};

// The names must match the widgets' object names exactly: a misspelt one is not reported, its
// field just keeps its old text.
const NamedField kNamedFields[] = {
    {"edICKH00", &CardIssueEntry::cardNo},         {"edKL0000", &CardIssueEntry::password},
    {"edMRN000", &CardIssueEntry::caseNo},         {"edBRBLH0", &CardIssueEntry::recordNo},
    {"edBRXM00", &CardIssueEntry::name},           {"edBRXB00", &CardIssueEntry::sex},
    {"edBRXX00", &CardIssueEntry::bloodType},      {"edBRLL00_2", &CardIssueEntry::ageYears},
    {"edBRYY00_2", &CardIssueEntry::ageMonths},    {"edBRHYZK", &CardIssueEntry::marital},
    {"edBRZY00", &CardIssueEntry::occupation},     {"edBRMZ00", &CardIssueEntry::nation},
    {"edBRGJ00", &CardIssueEntry::country},        {"edBRZJLX", &CardIssueEntry::idType},
    {"edBRZJBH", &CardIssueEntry::idNo},           {"edBRFBMC", &CardIssueEntry::feeClass},
    {"edGFZH00", &CardIssueEntry::certNo},         {"edBRDYFW", &CardIssueEntry::region},
    {"edBRDH00", &CardIssueEntry::phone},          {"edBRDZSF", &CardIssueEntry::province},
    {"edBRDZS0", &CardIssueEntry::city},           {"edBRDZZ0", &CardIssueEntry::town},
    {"edBRJTDZ", &CardIssueEntry::village},        {"edBRYB00", &CardIssueEntry::postcode},
    {"edTYDWID", &CardIssueEntry::unitId},         {"edTYDWMC", &CardIssueEntry::unitName},
    {"edBRLXGX", &CardIssueEntry::relation},       {"edBRLXXM", &CardIssueEntry::contactName},
    {"edBRLXDZ", &CardIssueEntry::contactAddress}, {"edBRLXDH", &CardIssueEntry::contactPhone},
    {"edBRZTQK", &CardIssueEntry::workStatus},     {"edBRJKQK", &CardIssueEntry::health},
    {"edBRLX00", &CardIssueEntry::visitKind},      {"edJFLBMC", &CardIssueEntry::accountCategory},
    {"edYJJE00", &CardIssueEntry::amountText},     {"edBJJE00", &CardIssueEntry::alarmLimit},
    {"edTYJE00", &CardIssueEntry::stopLimit},      {"edYXQFJE", &CardIssueEntry::allowedArrears},
    {"edZPH000", &CardIssueEntry::chequeNo},       {"edZPYH00", &CardIssueEntry::bank},
    {"edZZDW00", &CardIssueEntry::payerUnit},      {"edYJJPJH", &CardIssueEntry::receiptNo},
    {"edYBICKH", &CardIssueEntry::insuranceCardNo}, {"edYBH000", &CardIssueEntry::insuredNo},
    {"edYBZXMC", &CardIssueEntry::insuranceClass}, {"edTSSXLB", &CardIssueEntry::otherAttribute},
};

}  // namespace

void ReadNamedEntryFields(const QWidget& form, CardIssueEntry& e) {
    for (const NamedField& f : kNamedFields) {
        // The search goes down through nested group boxes and panels, so the years edit inside an
        // age panel is found too.
        QWidget* w = form.findChild<QWidget*>(QString::fromLatin1(f.name));
        // A null widget fails both casts, as does one of another kind, and the field stays
        // untouched.
        if (auto* c = qobject_cast<QComboBox*>(w))
            e.*f.field = c->currentText();
        else if (auto* l = qobject_cast<QLineEdit*>(w))
            e.*f.field = l->text();
    }
}
