#pragma once
// Number tables: one day's clinic of one doctor, with the counts registration issues from. The
// rules of the list window and its dialogs, driven by the tests without widgets.
#include <QColor>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QString>
#include <QStringList>

class TGridQuery;

// A refusal of the dialog: the box to show and the field to focus (its objectName).
struct TFieldRefusal {
    QString field;
    QString caption;
    QString message;
    bool refused() const { return !message.isEmpty(); }
};

// Splits an appointment quota detail ("3,3,4") and compares its sum with the quota; an empty
// detail passes. Returns the message of the failing check, or "".
QString CheckQuotaDetail(const QString& detail, qint64 quota);
// A count as typed: digits only (blanks around allowed), else nothing.
bool ParseCount(const QString& text, qint64& value);

// The fields of the number-table dialog as typed.
struct TNumberTableEntry {
    qint64 id = 0;
    QString deptId, deptName;      // edGHKSBH, edGHKSMC
    QString doctorId, doctorName;  // edGHYSBH, edYSXM00
    QString specialtyCode;         // edYSZKBH
    QString room, category;        // cbCKMC00, cbGHLBMC
    QString date;                  // YYYYMMDD
    QString start, end;            // HH:NN:SS
    QString quota, apptQuota, used, usedAppt, detail;
    bool selfService = false;
};

// Checks the dialog in the order of its fields; fills blank used counts with "0".
TFieldRefusal CheckNumberTableEntry(TNumberTableEntry& e);

// Result of a maintenance call as the windows act on it.
enum class TMaintenanceResult { Saved, Refused, Failed };

// One statement and its "Commit" as a unit of its own; a database error is rolled back and shown
// with `message`. Values are bound by name.
bool RunStatementUnit(const QString& sql, const QList<QPair<QString, QVariant>>& binds, const QString& message);

class StoredProc;
// Runs a maintenance procedure as a unit of its own (committed on success, rolled back when it
// reports a failure). A database error is rolled back and shown with `errorMessage` and the
// detail "执行存储过程<name>失败," and the server's text: Failed. A reported failure is shown
// titled `refusalTitle`: Refused.
TMaintenanceResult RunMaintenanceProc(StoredProc& proc, const QString& errorMessage, const QString& refusalTitle);

class TNumberTables {
public:
    // Sends the dialog's entry (operation "1" add, "2" edit, "3" delete) as a unit of its own:
    // committed when the procedure succeeds, rolled back before any message is shown.
    static TMaintenanceResult Save(const TNumberTableEntry& e, const QString& operation);
    // The generation of a range of days for the login hospital or all ("%"), a unit of its own.
    static TMaintenanceResult Generate(const QString& firstDay, const QString& lastDay);
    // The hospital sent to the generation: the login department's, or "%".
    static QString GenerationHospital();

    // Toggles of one table by id, each committed on its own; a database error is rolled back and
    // shown. Values: stop "0"/"1"/"2", add-on and self-service "0"/"1".
    static bool SetState(qint64 id, const QString& tzbz00);
    static bool SetAddOn(qint64 id, const QString& sfzjgh);
    static bool SetSelfService(qint64 id, const QString& zzghbz);

    // Opens the list on `q`: days first..last, department and doctor names when given, the login
    // hospital when the parameter asks for it.
    static void Load(TGridQuery& q, const QString& firstDay, const QString& lastDay, const QString& deptName,
                     const QString& doctorName);

    // Captions and next values of the row's buttons.
    static QString StopCaption(const QString& tzbz00) { return tzbz00 == QLatin1String("0") ? QStringLiteral("停诊(&T)") : QStringLiteral("恢复(&T)"); }
    static QString StopNext(const QString& tzbz00) { return tzbz00 == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"); }
    static QString AddOnCaption(const QString& sfzjgh) { return sfzjgh == QLatin1String("0") ? QStringLiteral("加号(&F)") : QStringLiteral("限号(&F)"); }
    static QString AddOnNext(const QString& sfzjgh) { return sfzjgh == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"); }
    static QString SelfServiceCaption(const QString& zzghbz) { return zzghbz == QLatin1String("0") ? QStringLiteral("可自助挂号(&Z)") : QStringLiteral("不可自助挂号(&Z)"); }
    static QString SelfServiceNext(const QString& zzghbz) { return zzghbz == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"); }
    static QString IssuingCaption(const QString& tzbz00) { return tzbz00 != QLatin1String("2") ? QStringLiteral("停号(&H)") : QStringLiteral("放号(&H)"); }
    static QString IssuingNext(const QString& tzbz00) { return tzbz00 != QLatin1String("2") ? QStringLiteral("2") : QStringLiteral("0"); }
    // The row's colour; invalid for the grid's default.
    static QColor RowColour(const QString& tzbz00, const QString& sfzjgh);
    // The stop-issuing button replaces the self-service one for a hospital id beginning with a letter.
    static bool IssuingButtonShown(const QString& deptHospitalId) { return deptHospitalId >= QLatin1String("A"); }
};
