// Prints what appointments cost: the online list's search per keystroke over 20,000 bookings
// against the bare indexed SELECT; one booking through the registration procedure against the same
// rows written by bare SQL, with its round trips; and 20 clerks booking on 10 tables at once
// (500 appointment numbers each): bookings per second, refusals, saves over 50 ms, what the
// backends wait on, and overbookings (tables counted beyond their numbers or their rows; 0).
//   appointments_bench [--seconds S]
#include "benchcluster.h"
#include "benchdesks.h"
#include "benchtiming.h"
#include "benchwaits.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "registration/appointmentbooking.h"
#include "registration/appointments.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Clerk numbers tie three places together: the desks started below, the patients seeded as 9000
// upwards, and the patient id that bookingOf() derives from the number. All three follow this
// constant, though the printed labels spell out 20.
constexpr int kClerks = 20;
// The tables the clerks compete for are 995001 to 995010. Seeding and the choice of table follow
// this constant, but the counting SQL and the labels at the end of main() have the range and the
// 10 written out, so a change here must be made there too.
constexpr int kTables = 10;
// Holds the first refusal text this process met; once it is filled, deskBooking() prints no
// further refusals.
QString lastMessage;

// Builds a booking that fits the seeded rows: clerk 3 books patient 9003 with record number BR3.
// Only the patient and the table vary, so the cost of two bookings differs by contention and not
// by their data.
TAppointmentEntry bookingOf(int clerk, qint64 table) {
    TAppointmentEntry e;
    e.patientId = 9000 + clerk;
    e.recordNo = QStringLiteral("BR%1").arg(clerk);
    e.name = QStringLiteral("病人");
    e.sex = QStringLiteral("男");
    e.birthDate = QStringLiteral("19800101");
    e.feeClass = QStringLiteral("自费");
    e.category = QStringLiteral("普通门诊");
    e.deptId = QStringLiteral("2101");
    e.doctorId = QStringLiteral("202");
    e.doctorName = QStringLiteral("王芳");
    e.tableId = table;
    // Date, department 2101 and doctor 202 repeat the values main() seeds into SF_YSGHHB; change
    // them in both places together.
    e.clinicDate = QDate(2030, 1, 1);
    e.elderly = QStringLiteral("否");
    e.priority = QStringLiteral("预约");
    return e;
}

// A refusal raises nothing, so the desk prints the first one it meets: the parent's "a desk failed:"
// line reads the desk's first line on stderr.
bool deskBooking(int c) {
    // The remainder spreads the clerks over the tables, so that with 20 clerks each table has two:
    // clerks 3 and 13 both book on 995004 and contend for its row.
    const TAppointmentSaveResult r = SaveAppointmentEntry(bookingOf(c, 995001 + c % kTables));
    if (!r.saved && lastMessage.isEmpty()) {
        lastMessage = r.message + r.detail;
        std::fprintf(stderr, "refused: %s\n", qPrintable(lastMessage.isEmpty() ? QStringLiteral("(no message)") : lastMessage));
    }
    return r.saved;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Desk runs are this same executable started with other arguments. They must leave here,
    // before the cluster is created and seeded, because they book on the one the parent has
    // already set up.
    if (isDeskRun(args)) return runDesk(args, deskBooking);
    const int seconds = BenchArg(args, "--seconds", 5);

    BenchCluster cluster(QStringLiteral("kv_apptbench"), 54351, true);
    if (!cluster.ok()) return 1;
    const DbParams p = cluster.params();
    TfrmDB module;
    try {
        module.ConnectMain(p);
        // With 20 clerks the series runs from 0 to 19, giving patients 9000 to 9019 with BR0 to
        // BR19, the ids and record numbers bookingOf() uses.
        ExecSql(QStringLiteral("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00) select 9000 + g, concat('BR', g), '病人', 1"
                               " from generate_series(0, %1) g").arg(kClerks - 1));
        // the single desk's table never fills; the clerks' ten do
        ExecSql(QStringLiteral("insert into SF_YSGHHB (GHHBID, GHMZSJ, GHQSSJ, GHJSSJ, GHKSBH, GHYSBH, GHLBBH, GHXHS0, YYXHS0, TZBZ00)"
                               " select 995000 + g, '20300101', to_char(time '06:00' + make_interval(mins => g), 'HH24:MI:SS'),"
                               " '12:00:00', 2101, 202, 1, case when g = 0 then 1000000 else 1000 end,"
                               " case when g = 0 then 1000000 else 500 end, '0' from generate_series(0, %1) g").arg(kTables));
        // The pinyin column counts through three letters: g = 597 gives Z (597 % 26 = 25), W (597
        // / 26 = 22) and A, so "ZWA" is one of the rows the search below finds. Dates spread over
        // today and the next six days.
        ExecSql(QStringLiteral("insert into SF_YYBRB0 (YYID00, ID, MANID, MID, NAMES, BRPYSM, BRWBSM, MEDID, GHRQ00, TIMESPANDESC, CONTACTTEL)"
                               " select 800000 + g, '0', concat('M', g), (1000000000000 + g)::text, concat('病人', g),"
                               " concat(chr(65 + g % 26), chr(65 + (g / 26) % 26), chr(65 + (g / 676) % 26)), 'AAA',"
                               " concat('MZ', g), to_char(current_date + g % 7, 'YYYYMMDD'), '08:00-09:00', concat('138', g)"
                               " from generate_series(1, 20000) g"));
        // Fresh statistics after the bulk inserts let the planner choose plans for the real row
        // counts. The commit then makes the rows visible to the bare connection and the desks.
        ExecSql(QStringLiteral("ANALYZE"));
        ExecSql(QStringLiteral("COMMIT"));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    // the search as the list runs it per keystroke ("ZW" typed in 患者, pinyin, anywhere)
    TOnlineCriteria c;
    // Today to today + 6 covers each date seeded above (g % 7), so it is the text condition that
    // narrows the result, not the period.
    c.fromDate = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    c.toDate = QDate::currentDate().addDays(6).toString(QStringLiteral("yyyyMMdd"));
    c.patientColumn = QStringLiteral("BRPYSM");
    c.patientText = QStringLiteral("ZW");
    const TFinderQuery search = BuildOnlineAppointmentQuery(c);
    // The statement text is built once outside the timing; a round covers setting it, binding,
    // opening and closing. Nothing was written, so the round ends with a rollback.
    const double searchMs = perRoundMs(50, [&] {
        DbQuery& q = dm().QueryTEMP;
        q.Close();
        q.SetSql(search.sql);
        for (const auto& b : search.binds) q.Bind(b.first, b.second);
        q.Open();
        q.Close();
        ExecSql(QStringLiteral("RollBack"));
    });
    // A connection name of its own keeps Qt from replacing the default connection.
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    bare.setHostName(p.host);
    bare.setPort(p.port);
    bare.setDatabaseName(p.database);
    bare.setUserName(p.user);
    if (!bare.open()) {
        std::fprintf(stderr, "bare connection failed\n");
        return 1;
    }
    const DbBinds bareBinds = {{QStringLiteral("d1"), c.fromDate}, {QStringLiteral("d2"), c.toDate}};
    const double bareSearchMs = perRoundMs(50, [&] {
        bareSelect(bare, QStringLiteral("select * from SF_YYBRB0 where GHRQ00 between :d1 and :d2 and upper(BRPYSM) like '%ZW%'"
                                        " order by GHRQ00, NAMES, TIMESPANDESC"),
                   bareBinds);
    });
    reportRatio("online search per keystroke (20,000 bookings) vs bare SELECT", searchMs, bareSearchMs);

    // one booking on the open table
    const int trips = roundTripsOf([] { SaveAppointmentEntry(bookingOf(0, 995000)); });
    // Table 995000 was seeded with 1,000,000 numbers, so repeated bookings here do not run into
    // its limit.
    const double bookMs = perRoundMs(200, [] { SaveAppointmentEntry(bookingOf(0, 995000)); });
    int n = 0;
    const double bareBookMs = perRoundMs(200, [&] {
        // Gives each inserted row its own GHH000: B1, B2 and so on.
        ++n;
        QSqlQuery q(bare);
        q.exec(QStringLiteral("begin"));
        q.exec(QStringLiteral("update SF_YSGHHB set GHYGHS = GHYGHS + 1, GHYYHS = GHYYHS + 1 where GHHBID = 995000"));
        q.exec(QStringLiteral("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, THBZ00, SFYY00, GHHBID, GHJE00)"
                              " values (nextval('SQ_SF_BRXXB0_GHID00'), concat('B', %1), 9000, '20300101', 2101, '1', 'Y', 995000, 1)")
                   .arg(n));
        q.exec(QStringLiteral("commit"));
    });
    std::printf("booking (one call, commit): %d round trips\n", trips);
    tableRow(QStringLiteral("booking: round trips"), trips, -1, "round trips");
    reportRatio("booking vs the same rows by bare SQL", bookMs, bareBookMs);

    // twenty clerks on ten tables
    WaitSampler waits(cluster);
    waits.start();
    // The sampler runs just around this call, so seeding and the single-desk figures stay out of
    // its samples.
    const DeskRound d = runDesks(cluster.serverName(), kClerks, seconds);
    waits.stop();
    // -1 means the query returned no row, which keeps a failed count apart from a true 0.
    long over = -1, mismatch = -1, booked = -1;
    QSqlQuery q(bare);
    // A table filled to exactly 500 of 500 is fine; 501 would count as overbooked.
    q.exec(QStringLiteral("select count(*) from SF_YSGHHB where GHHBID between 995001 and 995010 and GHYYHS > YYXHS0"));
    if (q.next()) over = q.value(0).toLongLong();
    // Compares each table's counter with its rows marked THBZ00 = '1'. A counter of 500 beside 499
    // such rows counts the table, which would mean the two writes of a booking had come apart.
    q.exec(QStringLiteral("select count(*) from SF_YSGHHB h where GHHBID between 995001 and 995010 and"
                          " GHYYHS <> (select count(*) from SF_BRXXB0 r where r.GHHBID = h.GHHBID and r.THBZ00 = '1')"));
    if (q.next()) mismatch = q.value(0).toLongLong();
    q.exec(QStringLiteral("select count(*) from SF_BRXXB0 where GHHBID between 995001 and 995010"));
    if (q.next()) booked = q.value(0).toLongLong();
    // The 500 repeats the YYXHS0 seeded for these tables, so ten tables offer 5,000 numbers.
    std::printf("%d clerks on %d tables: %.1f bookings/s, %ld booked (of %d numbers), %ld refused, %ld saves over 50 ms\n", kClerks,
                kTables, d.perSecond, booked, kTables * 500, d.failed, d.slow);
    std::printf("overbooked tables %ld, tables whose count differs from their rows %ld\n", over, mismatch);
    tableRow(QStringLiteral("20 clerks on 10 tables: bookings/s"), d.perSecond, -1, "per second");
    tableRow(QStringLiteral("20 clerks on 10 tables: overbooked tables"), over, -1, "tables");
    waits.print("20 clerks");
    reportFigure("20 clerks: backends waiting on locks", waits.lockWaiters(), "backends");
    return benchExit();
}
