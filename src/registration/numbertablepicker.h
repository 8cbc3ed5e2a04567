#pragma once
// The number-table picker "选择挂号号表的记录": the open tables of today or a later day that still
// have numbers of the wanted kind, narrowed by a doctor or department code, department and
// category. The registration window opens it from its doctor edits.
#include "foundation/db/dbconnection.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TDBGridEh;
class TGridQuery;

// Unit-wide: the card-holder doctor key searches departments first ("Y"); the last clinic date the
// date change handled (emptied at show).
extern QString PickerDepartmentFirst;
extern QDate PickerLastDate;

// One reading of the server's clock.
struct TPickerClock {
    QDate today;
    QString nowTime;  // "HH:NN:SS"
    static TPickerClock FromServer();
};

// What the list is asked for.
struct TPickerFilter {
    QString pickMode = QStringLiteral("0");  // "0" walk-in, "1" appointment, "2" advance numbers
    QDate date;                              // the clinic date
    QString visitTime;                       // "hh:mm:ss": the earliest end time today; empty: no bound
    QString deptName, categoryName;          // combo texts
    QString doctorCode, doctorField;         // typed code and the column it is matched against
    QString deptCode, deptField;
    bool prefixOnly = false;                 // IPTDRT "Y"
    bool ownHospitalOnly = false;            // SF_GHSFZNCLBYYS "Y"
    int loginDeptId = 0;
};

// The list's statement with every value bound; the codes match as typed ("%" and "_" as
// themselves, full-width letters folded).
QString NumberTablePickerSql(const TPickerFilter& f, const TPickerClock& clock, DbBinds& binds);

class TfrmMZSF_ShowGHHB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMZSF_ShowGHHB(QWidget* parent = nullptr);

    void SetMode(const QString& mode);
    void SetPatient(const QString& patientId);
    void RefreshList();
    // A column of the current row; empty when the list has none.
    QString FieldText(const QString& field) const;
    int CurrentRow() const;
    // The same-day check for a chosen date: true stops (the window would be reset). Set by the
    // registration window; unset, nothing is checked.
    std::function<bool(const QString& date, qint64 patientId)> SameDayCheck;

    QString PickMode = QStringLiteral("0");
    QString PatientIdText;
    QString VisitTime;

    QLineEdit *edKSM, *edSRM;
    QComboBox *edGHLBMC, *edSFXMLB;
    QDateEdit* GHRQ00;
    QRadioButton *CKBM, *CKPYM, *CKWBM, *CKKSBM, *CKKSPYM, *CKKSWBM;
    QPushButton* BitBtn2;
    TDBGridEh* DBGridEh1;
    TGridQuery* qryGetGHHB00;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GHRQ00Change();
    void Pick();
    void MoveRow(int delta);
    void ShowRadios(bool doctor);
    TPickerFilter Filter() const;
    QWidget *doctorRadios_, *deptRadios_;
    bool shown_ = false;
};
