#pragma once
// Doctor schedules: the weekly templates the number tables are generated from. The rules of the
// list window and its dialog, driven by the tests without widgets.
#include "registration/numbertable.h"

#include <QString>
#include <QStringList>

class TGridQuery;

// "星期日" 1 ... "星期六" 7; 0 for any other text.
int WeekdayNumber(const QString& name);
QStringList WeekdayNames();
// The weekday of a list tab ("所有 ", "星期一 " ...): 0 for all.
int TabWeekday(const QString& tabCaption);

struct TScheduleEntry {
    qint64 id = 0;
    QString deptId, deptName;       // edKSMCID, edKSMC00
    QString doctorId, doctorName;   // edYGBH00, edYSXM00
    QString specialtyCode;          // edYSZKBH
    QString category, weekday, period, room;  // cbYSMZLB, cbYSPBXQ, cbYSPBSJ, cbYSZC00
    QString quota, apptQuota, detail;
    bool selfService = false;
};

// What the dialog's lists hold when it saves.
struct TScheduleLists {
    QStringList periods;
    QStringList rooms;
};

class TSchedules {
public:
    // The dialog's save checks in order (`fromNext`: the "下一个(&N)" texts); fills blank quotas.
    static TFieldRefusal Check(TScheduleEntry& e, const TScheduleLists& lists, bool fromNext = false);
    // Checks and sends one schedule (operation "1", "2", "3") as a unit of its own. A refusal is
    // shown with its caption and `refusal` names the field to focus.
    static TMaintenanceResult SaveSchedule(TScheduleEntry& e, const QString& operation, const TScheduleLists& lists,
                                           TFieldRefusal* refusal = nullptr, bool fromNext = false);

    // List filters: department and doctor names (empty: any), the tab's weekday (0: any).
    struct Filter {
        QString deptName;
        QString doctorName;
        int weekday = 0;
    };
    static void Load(TGridQuery& q, const Filter& f, const QString& orderBy = {});
    // Toggles, each committed on its own; database errors rolled back and shown.
    static bool SetStop(qint64 id, const QString& tzbz00);       // "0" becomes "1", anything else "0"
    static bool SetSelfService(qint64 id, const QString& zzghbz); // "0" becomes "1", anything else "0"
    // Opens ("0") or stops ("1") every schedule matching the filter; the count of rows changed, -1 on failure.
    static int SetAll(const Filter& f, const QString& tzbz00);
    // The appointment platform's quotas for one weekday (0: all), a unit of its own.
    static bool FetchAppointmentQuotas(int weekday);
    // The hospital restriction of the list.
    static bool RestrictedToHospital();
};
