/*
 * Runs the checks made before a registration is stored: the patient's registrations on the chosen
 * day, the numbers left in a table, and a stored procedure's verdict. CheckSameDayVisits talks to
 * the user itself, while the other functions only return results for the caller to show or act on.
 * ReadNumberCounts takes a snapshot that NumberAvailability then judges without touching the
 * database. Both readers share the data module's QueryTEMP, so each closes it before setting its
 * SQL and again once the rows are copied out.
 */
#include "registration/registrationchecks.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/messages.h"


TSameDayResult CheckSameDayVisits(const QDate& date, const QDate& today, qint64 patientId) {
    TSameDayResult r;
    const QString day = date == today ? QStringLiteral("当天") : date.toString(QStringLiteral("yyyy-MM-dd"));
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    // The left joins keep a registration whose department or fee class row is missing, so it still
    // counts towards the day's total.
    q.SetSql(QStringLiteral("select d.BMMC00, r.JZYSXM, f.FBMC00 from SF_BRXXB0 r "
                            "left join BM_BMBM00 d on d.BMBH00 = r.GHKS00 left join BM_BRFBB0 f on f.FBBH00 = r.FBBH00 "
                            "where r.BRID00 = :brid and r.GHRQ00 = :rq and r.THBZ00 >= '1' order by r.GHID00"));
    q.Bind("brid", patientId);
    q.Bind("rq", date.toString(QStringLiteral("yyyyMMdd")));
    q.Open();
    QString list;
    int count = 0, publicCare = 0;
    for (; !q.Eof(); q.Next()) {
        ++count;
        list += q.Field(0).AsString();
        const QString doctor = q.Field(1).AsString().trimmed();
        if (!doctor.isEmpty()) list += QStringLiteral("(") + doctor + QStringLiteral(")");
        list += QStringLiteral("  ");
        if (q.Field(2).AsString().contains(QStringLiteral("公医"))) ++publicCare;
    }
    q.Close();
    const int limit = LoadedParameters.SF_GYBRDTGHXDCS;  // 0 or less: no limit
    // The count is handed back only once the day's total reaches the limit; below that it stays 0,
    // even if some visits were public care.
    if (limit > 0 && count >= limit) r.publicCareCount = publicCare;
    // Only public-care visits use up the limit. With a limit of 2 and three visits, one of them
    // public care, 2 > 1 leads to the ordinary question; with two of them public care the limit
    // branch below runs.
    if (limit < 1 || limit > r.publicCareCount) {
        if (!list.trimmed().isEmpty() &&
            !AskYesNoDefaultNo(QStringLiteral("该病人") + day + QStringLiteral("已在‘") + list + QStringLiteral("’挂过号，是否继续？"),
                               QStringLiteral("提示")))
            r.stop = true;
        return r;
    }
    const QString n = QString::number(limit);
    // Any setting but "Y" ends the registration outright. With "Y" the user may go on, but the fee
    // class is not changed here; the caller gets only publicCareCount.
    if (LoadedParameters.SF_GFBRSFKAZFGH != QLatin1String("Y")) {
        ShowCaptionedBox(QStringLiteral("提示"),
                         QStringLiteral("该公医病人") + day + QStringLiteral("挂号已达") + n + QStringLiteral("次,系统限定") + day +
                             QStringLiteral("已不能再进行挂号了！"),
                         2);
        r.stop = true;
        return r;
    }
    if (!AskYesNoDefaultNo(QStringLiteral("该公医病人") + day + QStringLiteral("挂公医号已达") + n + QStringLiteral("次,系统限定") + day +
                      QStringLiteral("已不能再挂公医号了,费别修改为“自费”后才可以再挂号！是否继续？"),
                           QStringLiteral("提示")))
        r.stop = true;
    return r;
}

TNumberCounts ReadNumberCounts(qint64 numberTableId) {
    TNumberCounts c;
    DbQuery& q = dm().QueryTEMP;
    q.Close();
    q.SetSql(QStringLiteral("select MRXHS0, YYXHS0, GHYGHS, GHYYHS, SFZJGH, TZBZ00 from vw_sf_ysghhb where GHHBID = :id"));
    q.Bind("id", numberTableId);
    q.Open();
    if (!q.IsEmpty()) {
        c.found = true;
        const qint64 mrxhs0 = q.Field(0).AsInt64(), yyxhs0 = q.Field(1).AsInt64(), ghyghs = q.Field(2).AsInt64(),
                     ghyyhs = q.Field(3).AsInt64();
        // With MRXHS0 30, YYXHS0 10, GHYGHS 25 and GHYYHS 8, this gives 30 - 10 - (25 - 8) = 3
        // ordinary numbers, 10 - 8 = 2 for appointments and an overLimit of -5.
        c.remainingOrdinary = mrxhs0 - yyxhs0 - (ghyghs - ghyyhs);
        c.remainingAppointment = yyxhs0 - ghyyhs;
        c.overLimit = ghyghs - mrxhs0;
        c.addOn = q.Field(4).AsString();
        c.open = q.Field(5).AsString() == QLatin1String("0");
    }
    q.Close();
    return c;
}

// Tests run from the table's existence to its state to its counts, since the counts mean nothing
// for a table not found. Appointments are judged on their own remainder and never reach the add-on
// question.
TAvailabilityResult NumberAvailability(const TNumberCounts& c, qint64 count, const QString& priority) {
    TAvailabilityResult r;
    const QString caption = QStringLiteral("提示");
    if (!c.found) return {TAvailability::Gone, -1, QStringLiteral("您所选择的医生的挂号号表已不存在,请重新选择医生!"), caption};
    if (!c.open) return {TAvailability::Stopped, -1, QStringLiteral("您所选择的医生的挂号号表已停诊或停止挂号,请重新选择医生!"), caption};
    if (priority.trimmed() == QStringLiteral("预约")) {
        if (count > c.remainingAppointment)
            return {TAvailability::AppointmentShort, c.remainingAppointment > 0 ? c.remainingAppointment : -1,
                    QStringLiteral("您所选择的医生的挂号号表的预约号数已不够用!"), caption};
        return r;
    }
    const bool shortOf = c.remainingOrdinary <= 0 || count > c.remainingOrdinary;
    if (!shortOf) return r;
    // Asking for 5 with 3 left returns 3 as the new count; with none left, -1 leaves the edit
    // alone.
    if (c.addOn == QLatin1String("0"))
        return {TAvailability::Short, c.remainingOrdinary > 0 ? c.remainingOrdinary : -1,
                QStringLiteral("您所选择的医生的挂号号表的号数已不够用!"), caption};
    if (c.addOn == QLatin1String("1"))
        return {TAvailability::AskAddOn, -1,
                QStringLiteral("限号已满，是否挂出第 (") + QString::number(c.overLimit + 1) + QStringLiteral(")号加号!,是否增加?"),
                QStringLiteral("增加挂号确认")};
    // A short table whose addOn is neither "0" nor "1" also ends here and passes.
    return r;
}

QString PreValidationRefusal(const TPreValidationInput& in) {
    StoredProc p(QStringLiteral("SP_SF_BRGHXX_YZ0000"));
    p.In("as_GHLBMC", in.category)
        .In("as_XM0000", in.name)
        .In("as_FBMC00", in.feeClass)
        .In("as_GFZH00", in.certNo)
        .In("ad_GHY000", in.operatorId)
        .In("as_GHYXM0", in.operatorName)
        .In("ad_CZYKS0", in.loginDeptId)
        .In("ad_GHKS00", in.deptId)
        .In("ad_JZYS00", in.doctorId)
        .In("as_JZYSXM", in.doctorName)
        .In("as_CZBZ00", in.accountFlag)
        .In("as_SFNLYD", in.elderly)
        .In("as_HZLB00", in.priority)
        .In("as_ICKH00", in.cardNo)
        .Messages();
    // The message is read from the same object after execution, and is returned without being
    // shown.
    dm().ExecProc(p);
    return p.YHMSG0();
}
