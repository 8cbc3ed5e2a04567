#pragma once
// Stop-clinic confirmation and attendance: a clinic day's number tables reviewed, confirmed once
// into attendance records, listed and summed up per doctor. The rules of TfrmMZSF_YSTZQR.
#include <QString>

class TGridQuery;

class TAttendance {
public:
    // The day's unconfirmed number tables ("YYYYMMDD"), department and doctor names when given.
    static void LoadConfirmation(TGridQuery& q, const QString& day, const QString& deptName, const QString& doctorName);
    // Confirmed attendance records of the days first..last.
    static void LoadRecords(TGridQuery& q, const QString& first, const QString& last, const QString& deptName,
                            const QString& doctorName);
    // The same selection summed up per department and doctor, with the attendance and stop rates.
    static void LoadStatistics(TGridQuery& q, const QString& first, const QString& last, const QString& deptName,
                               const QString& doctorName);
    // Sets TZBZ00 of one attendance record, a unit of its own.
    static bool SetRecordStop(qint64 ghhbid, const QString& tzbz00);
    // Confirms the day: copies its unconfirmed tables (within the login hospital when the list is
    // restricted to it) into attendance records, marks records and tables confirmed, as one unit.
    // A failure is rolled back and shown. A table already copied is not copied again.
    static bool ConfirmDay(const QString& day);
    // Deletes the records of one number table; refused ("出诊断中记录已被使用...") for an attended
    // record. False when refused, declined or failed.
    static bool DeleteRecord(qint64 ghhbid, const QString& tzbz00);
    static bool RestrictedToHospital();
};
