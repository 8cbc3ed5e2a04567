// Prints the cost of giving back a cash registration and of moving one onto another number table
// as the change and cancel dialog saves them (the lock and read of the registration's
// prescriptions and orders, the change or cancel procedure, the commit) against the same rows
// written by bare SQL, statement by statement, on the same throw-away server; with the round
// trips of each. Each round starts from the demo's rows again (not timed).
//   registrationchange_bench [--rounds N]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "registration/registrationchange.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The demo's rows of the two registrations as they were, whatever a round wrote.
const char* const kReset =
    "delete from SF_BRJFB0 where BRID00 in (48291, 48298) and DJH000 not in (4820103, 4820803);"
    "delete from sf_jzmx00 where JZDH00 in (select JZDH00 from sf_jzb000 where MZID00 in (48201, 48208)"
    " and JZDH00 not in (4820102, 4820802));"
    "delete from sf_jzb000 where MZID00 in (48201, 48208) and JZDH00 not in (4820102, 4820802);"
    "delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where MZID00 in (48201, 48208)"
    " and DJH000 not in (4820101, 4820801));"
    "delete from SF_BRFY00 where MZID00 in (48201, 48208) and DJH000 not in (4820101, 4820801);"
    "delete from SF_PJSYQK where GHH000 in ('000000048201', '000000048208') and PJH000 not in (4820104, 4820804);"
    "update SF_PJSYQK set PJZT00 = '0', ZFYY00 = null, HSRQ00 = null, HSSJ00 = null, HSCZXM = null"
    " where PJH000 in (4820104, 4820804);"
    "update SF_BRXXB0 set THBZ00 = '1', THRQ00 = null, THSJ00 = null, THY000 = null, THYXM0 = null where GHID00 = 48208;"
    "update SF_YSGHHB set GHYGHS = 14 where CKMC00 = '呼吸内科3诊室';"
    "update SF_BRXXB0 set GHLB00 = '1', GHJE00 = 1, GHFZJE = 1, GHKS00 = 2101,"
    " GHHBID = (select GHHBID from SF_YSGHHB where GHYSBH = 201 and GHKSBH = 2101 and GHLBBH = 1 and GHQSSJ = '14:00:00'"
    "           and GHMZSJ = to_char(current_date, 'YYYYMMDD')) where GHID00 = 48201;";

// Sends one string over the bare connection and returns false on an error, after printing the
// server's text and the SQL. kReset also goes through here as a single string of many statements,
// which PostgreSQL's simple protocol runs as one transaction, so a failing reset leaves none of
// its deletes or updates behind.
bool bareRun(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "bare: %s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
        return false;
    }
    return true;
}

// The cancel's rows written statement by statement, as a desk without the procedure would.
const QStringList kBareCancel = {
    "begin",
    "select * from SF_BRXXB0 where GHH000 = '000000048208' for update",
    "select 1 from YF_MZCF00 where GHH000 = '000000048208' for update",
    "select 1 from YJ_YW0000 where ZYHGHH = '000000048208' and MZZYBZ = '0' for update",
    "insert into sf_jzb000 (JZDH00, PJH000, MZID00, BRID00, JZRQ00, JZSJ00, CZY000, CXJZDH, HJJE00, ZFJE00, JFDJH0)"
    " select nextval('SQ_SF_JZB000_JZDH00'), PJH000, MZID00, BRID00, JZRQ00, JZSJ00, 1, JZDH00, -HJJE00, -ZFJE00, 1"
    " from sf_jzb000 where JZDH00 = 4820802",
    "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JFCZY0, JZDH00)"
    " values (nextval('SQ_SF_BRJFB0_DJH000'), 1, 48298, 0, -1.00, '20261218', '10:00:00', 1, '现金', '0', 1, 4820802)",
    "insert into SF_BRFY00 (DJH000, BRID00, MZID00, HJJE00, MZH000, JFLBID, CXDJH0) values"
    " (nextval('SQ_SF_BRFY00_DJH000'), 48298, 48208, -1.00, '000000048208', 0, 4820801)",
    "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, CXBZ00) select currval('SQ_SF_BRFY00_DJH000'), XMBH00, -HJJE00,"
    " XH0000, 'C' from SF_FYMX00 where DJH000 = 4820801",
    "delete from SF_HZBR00 where GHH000 = '000000048208'",
    "update SF_PJSYQK set PJZT00 = '1', HSRQ00 = '20261218' where PJH000 = 4820804",
    "update SF_BRXXB0 set THBZ00 = '0', THRQ00 = '20261218', THY000 = 1 where GHID00 = 48208",
    "commit"};

// The change onto the expert table, statement by statement.
QStringList bareMove() {
    // The order matters. Both number table rows are locked in GHHBID order, so two moves in
    // opposite directions wait for each other instead of deadlocking. The count of the old table
    // is lowered through the GHHBID still stored in SF_BRXXB0, so that must come before the last
    // update overwrites it. The amounts agree: the fee lines -1.00 + 10.00 + 5.00 make the 14.00
    // of the document, settlement and payment, and 14.00 on top of the old 1.00 gives GHJE00 = 15.
    // Each currval needs the nextval before it in the same session.
    return {"begin",
            "select * from SF_BRXXB0 where GHH000 = '000000048201' for update",
            "select 1 from YF_MZCF00 where GHH000 = '000000048201' for update",
            "select 1 from YJ_YW0000 where ZYHGHH = '000000048201' and MZZYBZ = '0' for update",
            "select * from SF_YSGHHB where GHHBID in (select GHHBID from SF_BRXXB0 where GHID00 = 48201"
            " union select GHHBID from SF_YSGHHB where CKMC00 = '呼吸内科3诊室') order by GHHBID for update",
            "update SF_YSGHHB set GHYGHS = GHYGHS + 1 where CKMC00 = '呼吸内科3诊室'",
            "update SF_YSGHHB set GHYGHS = GHYGHS - 1 where GHHBID = (select GHHBID from SF_BRXXB0 where GHID00 = 48201)",
            "select sum(price) from kv_registration_fee_lines(2, '1', 2101, false, false, false, null, 0)",
            "insert into SF_BRFY00 (DJH000, BRID00, MZID00, HJJE00, MZH000, JFLBID) values"
            " (nextval('SQ_SF_BRFY00_DJH000'), 48291, 48201, 14.00, '000000048201', 0)",
            "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000) values (currval('SQ_SF_BRFY00_DJH000'), 9001, -1.00, 1),"
            " (currval('SQ_SF_BRFY00_DJH000'), 9004, 10.00, 2), (currval('SQ_SF_BRFY00_DJH000'), 9002, 5.00, 3)",
            "insert into sf_jzb000 (JZDH00, MZID00, BRID00, HJJE00, ZFJE00) values (nextval('SQ_SF_JZB000_JZDH00'), 48201, 48291,"
            " 14.00, 14.00)",
            "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, JZDH00) values"
            " (nextval('SQ_SF_BRJFB0_DJH000'), 1, 48291, 0, 14.00, '20261218', '10:00:00', 1, '现金', '0',"
            " currval('SQ_SF_JZB000_JZDH00'))",
            "update SF_BRXXB0 set GHLB00 = '2', GHJE00 = 15, GHHBID = (select GHHBID from SF_YSGHHB where CKMC00 = '呼吸内科3诊室')"
            " where GHID00 = 48201",
            "commit"};
}

// Must name the same registration as kBareCancel and kReset (48208, patient 48298, fee 1.00);
// otherwise the two sides would do different work, or a round would not start from restored rows.
TChangeRequest cancelRequest() {
    TChangeRequest r;
    r.cancel = true;
    r.registrationNo = QStringLiteral("000000048208");
    r.patientId = 48298;
    r.name = QStringLiteral("尤他人");
    r.sex = QStringLiteral("女");
    r.feeClassName = QStringLiteral("自费");
    r.visitText = QStringLiteral("复诊");
    r.categoryName = QStringLiteral("普通门诊");
    r.deptId = 2001;
    r.totalShown = Money::parse(QStringLiteral("1.00"));
    return r;
}

// The table id is a parameter because bareMove finds the row by its room name, and main looks the
// id up the same way, so both sides move onto the same table.
TChangeRequest moveRequest(qint64 table) {
    TChangeRequest r;
    r.registrationNo = QStringLiteral("000000048201");
    r.patientId = 48291;
    r.recordNo = QStringLiteral("MZ0000048291");
    r.name = QStringLiteral("陈改号");
    r.sex = QStringLiteral("男");
    r.birthDigits = QStringLiteral("19750316");
    r.feeClassName = QStringLiteral("自费");
    r.visitText = QStringLiteral("复诊");
    r.categoryName = QStringLiteral("专家门诊");
    r.priorityText = QStringLiteral("普通");
    r.deptId = 2101;
    r.doctorId = 201;
    r.doctorName = QStringLiteral("张伟");
    r.tableId = table;
    // The whole new fee, not the difference: the 1.00 that kReset puts back plus the 14.00 that
    // bareMove writes.
    r.totalShown = Money::parse(QStringLiteral("15.00"));
    return r;
}

// The times are medians in milliseconds, the trips are counts for one save. When ok is false the
// other values must not be reported; they may still be zero.
struct Figures {
    double oursMs = 0, bareMs = 0;
    int oursTrips = 0, bareTrips = 0;
    bool ok = true;
};

// Runs the save and the bare statements in turn within each round, so that a slow spell of the
// machine touches both sides alike. The first failure on either side ends the loop and comes back
// as ok = false, without medians.
Figures measure(QSqlDatabase bare, int rounds, const TChangeRequest& request, const QStringList& bareStatements) {
    Figures f;
    std::vector<double> ours, plain;
    // The bound is inclusive because pass 0 is the warm-up: with 30 rounds the loop runs 31 times
    // and keeps 30 samples.
    for (int r = 0; r <= rounds && f.ok; ++r) {
        f.ok = bareRun(bare, QString::fromUtf8(kReset));
        // Clears what earlier rounds recorded, so that the last message shown after a refusal
        // belongs to this save.
        DialogHook::clear();
        QElapsedTimer t;
        t.start();
        TChangeOutcome out;
        // Timed and counted on the same call, since a second save would need the rows reset first.
        const int trips = roundTripsOf([&] { out = SaveRegistrationChangeUnit(request); });
        const double ms = t.nsecsElapsed() / 1e6;
        // A refusal arrives as saved = false, not as an exception caught here; its reason is taken
        // from the messages DialogHook recorded.
        if (!out.saved) {
            const auto shown = DialogHook::shown();
            std::fprintf(stderr, "save refused: %s\n", shown.isEmpty() ? "" : qPrintable(shown.last().text + shown.last().detail));
            f.ok = false;
            break;
        }
        // The save has just changed the rows, so they are put back before the bare statements;
        // otherwise these would work on a registration already cancelled or moved.
        f.ok = f.ok && bareRun(bare, QString::fromUtf8(kReset));
        // Restarted only after the reset, which keeps the reset out of the bare time.
        t.restart();
        // The && stops sending after the first failure, so the closing commit is not sent for a
        // transaction that broke off half way.
        for (const QString& s : bareStatements) f.ok = f.ok && bareRun(bare, s);
        const double bareMs = t.nsecsElapsed() / 1e6;
        if (r == 0) continue;  // warm-up
        ours.push_back(ms);
        plain.push_back(bareMs);
        // Overwritten each round, so the reported count is that of the last round, not a median.
        f.oursTrips = trips;
        // One trip per statement, begin and commit included: 12 for the cancel, 14 for the move.
        f.bareTrips = int(bareStatements.size());
    }
    // ours is also empty when --rounds is 0, as only the warm-up ran; ok then stays true and the
    // times stay 0.
    if (!f.ok || ours.empty()) return f;
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    // The upper middle value for an even count: of 30 sorted samples it takes index 15, the 16th.
    f.oursMs = ours[ours.size() / 2];
    f.bareMs = plain[plain.size() / 2];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DialogHook::activate();  // a refusal is recorded, never waits for a click
    const int rounds = BenchArg(app.arguments(), "--rounds", 30);
    BenchCluster cluster(QStringLiteral("kv_regchangebench"), 54391, true);
    if (!cluster.ok()) return 1;
    TfrmDB dm;
    try {
        dm.ConnectMain(cluster.params());
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // A second connection beside the data module's, so that the bare statements carry none of its
    // work.
    QSqlDatabase bare = cluster.openBare(QStringLiteral("bare"));
    if (!bare.isOpen()) return 1;
    // Operator 1 is also the one the bare cancel writes into THY000 and JFCZY0.
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptId = 1;
    LoginSession.DeptHospitalId = QStringLiteral("001");
    QSqlQuery q(bare);
    q.exec(QStringLiteral("select GHHBID from SF_YSGHHB where CKMC00 = '呼吸内科3诊室'"));
    // Stays 0 when no table has that room name.
    const qint64 table = q.next() ? q.value(0).toLongLong() : 0;

    std::printf("%d rounds, median per save\n", rounds);
    const Figures c = measure(bare, rounds, cancelRequest(), kBareCancel);
    const Figures m = measure(bare, rounds, moveRequest(table), bareMove());
    // Checked only after both measurements, so one run prints the errors of both.
    if (!c.ok || !m.ok) return 1;
    reportRatio("cash cancel", c.oursMs, c.bareMs);
    reportFigure("cash cancel: round trips", c.oursTrips, "round trips");
    reportFigure("cash cancel, bare SQL: round trips", c.bareTrips, "round trips");
    reportRatio("change with a table move", m.oursMs, m.bareMs);
    reportFigure("change with a table move: round trips", m.oursTrips, "round trips");
    reportFigure("change with a table move, bare SQL: round trips", m.bareTrips, "round trips");
    return benchExit();
}
