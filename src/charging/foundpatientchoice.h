#pragma once
// The choice among the patients of a visit search that found visits of several: a list of their
// names, sexes, birth dates, record numbers and visits; the choice restricts the search's visits.
#include "charging/foundvisits.h"

#include <QDialog>

class QTableWidget;

class TfrmFoundPatients : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFoundPatients(const QList<TFoundPatient>& patients, QWidget* parent = nullptr);
    int ChosenRow() const;
    QTableWidget* GridPatients;
};

// The entries as the list (and the answering hook) shows them, one per patient.
QStringList FoundPatientEntries(const QList<TFoundPatient>& patients);
// True once a patient is decided: at once when there is only one, else after the cashier chose
// one from the list (false when the list was left).
bool ChooseFoundPatient(TFoundVisits& found);
