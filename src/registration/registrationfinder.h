#pragma once
// The registration finder's rules: which registrations a change, a cancel or a change of the valid
// days may start from, the card a registration asks for, the valid days typed, and the hand-over
// of a found registration to the change and cancel dialog.
#include "foundation/db/dbconnection.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class QLineEdit;
class QWidget;
class TDBGridEh;
class TGridQuery;

// What the finder searches by; blank texts are left out.
struct TFinderCriteria {
    QString cardNo;      // a card read, in state "1"
    QString recordNo;    // BRBLH0, exact, padded to 30
    QString regNo;       // GHH000, exact, padded to 12
    QString name;        // XM0000, exact
    QString sex;         // XB0000, exact
    QString fromDate, toDate;  // "YYYYMMDD", inclusive
};

struct TFinderQuery {
    QString sql;  // the program's own text, every value bound
    DbBinds binds;
};

// Adds `condition` with the trimmed value bound as `name` (and, with `pad`, the value padded to
// that width as `name` + "pad"); a blank value adds nothing.
void AddFinderCondition(TFinderQuery& q, const QString& value, const char* condition, const char* name, int pad = 0);
// Opens a registration list; a failure is shown and leaves the list closed (false).
bool OpenRegistrationList(TGridQuery& list, const TFinderQuery& query);
// A key of a card-number field: through the swipe reader (a valid card shown by its number; a
// failed read empties the field, which then keeps the focus). True for Enter with a number there.
bool CardFieldKey(QLineEdit* edit, int key);
// Fits the list's columns to their contents (AutoFitGridColumns), widened where a text measured
// in the grid's font would still be cut.
void FitRegistrationColumns(TDBGridEh* grid);
// A listed row by upper-case column name; empty for a row the list does not hold.
QVariantMap RegistrationListRow(const TGridQuery& list, int row);

// A registration found, as the change and cancel dialog takes it over.
struct TRegistrationHandover {
    QString mode;                 // "挂号修改", "挂号退号", "挂号查询"
    qint64 patientId = 0;         // BRID00
    int accountCategory = 0;      // LBBH00
    QString insuranceSerial;      // YBGHH0
    QString cardNo;               // the card field, for the re-check at saving
    QVariantMap row;              // the registration's columns of VW_SF_BRGH00 by upper-case name
};

// The change and cancel dialog: shows the registration modally, true when it saved. The dialog's
// own source sets it; while none is set the finder says that the window is not available.
extern std::function<bool(QWidget* parent, const TRegistrationHandover& handover)> RegistrationChangeDialog;
// The notice given while RegistrationChangeDialog is not set.
QString RegistrationChangeUnavailableText();
// Shows the registration in the dialog (or the notice); true when the dialog saved.
bool OpenRegistrationChange(QWidget* parent, const TRegistrationHandover& handover);

namespace RegistrationFinder {
// The OK button's caption and whether the patient-data button shows, by mode.
QString OkCaption(const QString& mode);
bool PatientButtonVisible(const QString& mode);

// Registrations proper, not given back, registered within the dates, ordered by date and time.
TFinderQuery BuildQuery(const TFinderCriteria& c);

// The change checks of the OK button for a row (by upper-case column name) and the current
// operator: the refusal's caption and text, or an empty text when the change may go on.
struct Refusal {
    QString caption, text;
};
Refusal CheckChange(const QVariantMap& row, int operatorId, const QString& sameOperatorParameter);

// Valid days as typed: digits only, 1 to 99. False with the message to show otherwise.
bool ParseValidDays(const QString& text, int& days, QString& message);
// Sets GHYXTS of the registration and commits; a registration given back meanwhile is refused.
// A failure is rolled back and shown ("  修改不成功!"). True when saved.
bool SaveValidDays(qint64 registrationId, int days);
}  // namespace RegistrationFinder
