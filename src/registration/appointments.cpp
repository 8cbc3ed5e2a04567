/*
 * Builds the two appointment searches as SQL text with named binds, and carries out the database
 * side of a cancel, a void and a check-in. The search builders hand back a TFinderQuery for the
 * caller to run. OnlinePickRefusal judges a row by the time and site id passed in, so it reads no
 * clock itself. The two calls that change data report trouble on screen and return true only when
 * the change went through.
 */
#include "registration/appointments.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "registration/numbertable.h"

#include <QTime>

TFinderQuery BuildAppointmentQuery(const TAppointmentCriteria& c) {
    TFinderQuery q;
    q.sql = QStringLiteral(
        "select GHH000, BRBLH0, XM0000, XB0000, GHRQ00, GHSJ00, GHLBMC, GHKSMC, GHID00, BRID00 "
        "from VW_SF_BRGH00 where SFYY00 = 'Y' and GHRQ00 between :d1 and :d2 and THBZ00 = '1' and THRQ00 is null");
    q.binds = {{QStringLiteral("d1"), c.fromDate}, {QStringLiteral("d2"), c.toDate}};
    // Each call may extend the where clause, so the order by has to come after the last of them.
    AddFinderCondition(q, c.recordNo, " and BRBLH0 in (:blh, :blhpad)", "blh", 30);
    AddFinderCondition(q, c.regNo, " and GHH000 in (:ghh, :ghhpad)", "ghh", 12);
    AddFinderCondition(q, c.cardNo, " and BRID00 in (select k.BRID00 from IC_YHXX00 k where k.ICKH00 = :card and k.ZT0000 = '1')", "card");
    q.sql += QStringLiteral(" order by GHRQ00, GHSJ00, GHH000");
    return q;
}

bool ChangeAppointmentState(qint64 visitId, const QString& flag) {
    StoredProc p(QStringLiteral("SP_SF_YYBRGL"));
    p.In("AD_MZID00", visitId)
        .In("AD_CZY000", LoginSession.OperatorId)
        .In("AS_CZYXM0", LoginSession.OperatorName)
        .In("AS_CZBZ00", flag)
        .Messages();
    return RunMaintenanceProc(p, QStringLiteral("系统操作失败!"), QStringLiteral("操作失败")) == TMaintenanceResult::Saved;
}

namespace {
// A column name becomes part of the SQL text, where a bind cannot stand, so only names on these
// lists are put there.
const QStringList kPatientColumns = {QStringLiteral("BRPYSM"), QStringLiteral("BRWBSM"), QStringLiteral("NAMES"),
                                     QStringLiteral("BRBLH0")};
const QStringList kDoctorColumns = {QStringLiteral("YSPYSM"), QStringLiteral("YSWBSM"), QStringLiteral("XKH000")};
}  // namespace

TFinderQuery BuildOnlineAppointmentQuery(const TOnlineCriteria& c) {
    TFinderQuery q;
    q.sql = QStringLiteral(
        "select BDQK00, GHCJ00, ID, NAMES, SEX, BIRTHDAY, CONTACTTEL, IDCARD, GHRQ00, TIMESPANDESC, BMMC00, ZWXM00, "
        "CUSTODIAN, ADDRESS, BRPYSM, BRWBSM, MEDID, MID, MANID, YYID00, YYXZTS, BDRQ00, REGDATE, YSPYSM, YSWBSM, XKH000, "
        "GHHBID, ORDERFLAG, GHLBMC, GHKSBH, GHYSBH, MRXHS0, YYXHS0, GHYGHS, GHYYHS, SFZJGH, YSZJHM "
        "from vw_ik_yybrb0 where GHRQ00 between :d1 and :d2");
    q.binds = {{QStringLiteral("d1"), c.fromDate}, {QStringLiteral("d2"), c.toDate}};
    // "wang" is bound as "%wang%", or as "wang%" with prefixOnly. A blank text or a column not on
    // the list adds no condition, which widens the search instead of failing it.
    const auto like = [&](const QString& text, const QString& column, const QStringList& allowed, const char* name) {
        const QString t = text.trimmed();
        if (t.isEmpty() || !allowed.contains(column)) return;
        q.sql += QStringLiteral(" and upper(%1) like upper(:%2) escape '\\'").arg(column, QLatin1String(name));
        q.binds.append({QLatin1String(name), (c.prefixOnly ? QString() : QStringLiteral("%")) + EscapeLikeText(t) + QStringLiteral("%")});
    };
    like(c.patientText, c.patientColumn, kPatientColumns, "pt");
    like(c.doctorText, c.doctorColumn, kDoctorColumns, "dr");
    // The placeholder written in `condition` has to match `name`, since the value is bound under
    // that name.
    const auto equal = [&](const QString& v, const char* condition, const char* name) {
        if (v.trimmed().isEmpty()) return;
        q.sql += QLatin1String(condition);
        q.binds.append({QLatin1String(name), v.trimmed()});
    };
    equal(c.cardNo, " and MID = :card", "card");
    equal(c.appointmentNo, " and CARDID = :no", "no");
    const auto contains = [&](const QString& v, const char* condition, const char* name) {
        if (v.trimmed().isEmpty()) return;
        q.sql += QLatin1String(condition);
        q.binds.append({QLatin1String(name), QStringLiteral("%") + EscapeLikeText(v.trimmed()) + QStringLiteral("%")});
    };
    contains(c.phone, " and CONTACTTEL like :tel escape '\\'", "tel");
    contains(c.idNo, " and IDCARD like :idno escape '\\'", "idno");
    q.sql += QStringLiteral(" order by GHRQ00, NAMES, TIMESPANDESC");
    return q;
}

// For a span "08:00-08:30" today the latest moment is 08:30:59, so 08:31:00 is refused; at site
// "A" 08:15:59 still passes and 08:16:00 is refused.
QString OnlinePickRefusal(const QVariantMap& row, const QDateTime& now, const QString& siteHospitalId) {
    const QString state = row.value(QStringLiteral("YYXZTS")).toString().trimmed();
    if (!state.isEmpty() && state != QStringLiteral("未报到")) return state + QStringLiteral("，请重新选择！");
    // A row for another day leaves here without a time test.
    if (row.value(QStringLiteral("GHRQ00")).toString().trimmed() != now.date().toString(QStringLiteral("yyyyMMdd"))) return {};
    const QString span = row.value(QStringLiteral("TIMESPANDESC")).toString();
    const QTime start = QTime::fromString(span.mid(0, 5), QStringLiteral("HH:mm"));
    const QTime end = QTime::fromString(span.mid(6, 5), QStringLiteral("HH:mm"));
    if (!end.isValid()) return {};  // no end to hold the patient to
    // The end carries minutes only and is at most 23:59, so adding 59 seconds cannot wrap the time
    // to the next day.
    QDateTime latest(now.date(), end.addSecs(59));
    if (start.isValid() && end < start) latest = latest.addDays(1);  // the span runs past midnight
    // Held as date and time, so the 15 minutes can carry over midnight: 23:50 becomes 00:05
    // tomorrow.
    QDateTime at = now;
    if (siteHospitalId == QLatin1String("A")) at = at.addSecs(15 * 60);
    if (latest < at) return QStringLiteral("抱歉，已经过了取号时间，请重新挂号!");
    return {};
}

// The database function answers with a text: blank means checked in, anything else is the refusal
// to show.
bool CheckInOnlineAppointment(qint64 appointmentId) {
    try {
        DbQuery& q = dm().qryGeneral;
        q.Close();
        q.SetSql(QStringLiteral("select kv_check_in_online_appointment(:id, :op)"));
        q.Bind(QStringLiteral("id"), appointmentId);
        q.Bind(QStringLiteral("op"), LoginSession.OperatorId);
        q.Open();
        const QString refusal = q.Field(0).AsString().trimmed();
        q.Close();
        if (!refusal.isEmpty()) {
            // The unit is ended before the box opens, so it does not stay open while the operator
            // reads.
            RollBackQuietly();
            ShowCaptionedBox(QStringLiteral("提示"), refusal, IconWarning);
            return false;
        }
        // Inside the try, so a commit that raises EDatabaseError is rolled back and reported like
        // a failed call.
        ExecSql(QStringLiteral("Commit"));
        return true;
    } catch (const EDatabaseError& e) {
        RollBackQuietly();
        ShowDbError(QStringLiteral("操作失败"), QStringLiteral("系统操作失败!"), e.message());
        return false;
    }
}
