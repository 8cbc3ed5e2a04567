// Prints the set-up time of the registration window (FormShow) with its round trips, the
// attendance statistics over a year of records against the bare grouped SELECT of the same
// selection, the number-table picker's refresh for one keystroke over two months of tables for 300
// doctors against the bare SELECT of the same rows, and the card-holder load from Enter to a filled
// tab against the bare view SELECT, in a throw-away cluster with the demo hospital.
//   registration_bench [rounds]
#include "benchcluster.h"
#include "benchtiming.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "registration/attendance.h"
#include "registration/numbertablepicker.h"
#include "registration/registrationwindow.h"

#include <QLineEdit>

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

// Works through four measurements on one connected data module: the window's set-up, the
// attendance statistics, the number-table picker and the card-holder load. The first two stand
// alone, but the card-holder part sits inside the picker's branch and runs only if that fill
// succeeded. A failed fill sets rc and skips what depends on it, so the other figures are still
// printed and the exit code tells of the failure.
int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when constructed. A value
    // already in the environment is kept, so the windows can still be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is no number converts to 0 and is raised to 1, as are negative counts, so no
    // average divides by zero rounds. Without an argument it is 20.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    BenchCluster cluster(QStringLiteral("kv_registration_bench"), 54343, true);
    if (!cluster.ok()) return 1;
    int rc = 0;
    {
        TfrmDB module;
        // The global points at a local of this block, so it must be cleared before the block ends
        // and the module is destroyed.
        frmDB = &module;
        DbParams p = DbParams::fromServerName(cluster.serverName());
        p.user = QStringLiteral("postgres");
        module.ConnectMain(p);
        LoginSession.OperatorId = 1;
        LoginSession.HospitalId = QStringLiteral("001");

        // FormShow: the window built once, its set-up run again each round.
        auto* w = new TfrmMZSF_BRGH00;
        // The counted run comes first and apart from the timed ones, and the window's construction
        // is in neither figure. FormShow is called directly and the window is never shown.
        const int trips = roundTripsOf([&] { w->FormShow(); });
        const double show = perRoundMs(rounds, [&] { w->FormShow(); });
        std::printf("registration window FormShow                 %9.3f ms   %d round trips\n", show, trips);
        tableRow(QStringLiteral("registration window FormShow"), show, -1, "ms");
        tableRow(QStringLiteral("registration window FormShow: round trips"), trips, -1, "round trips");
        delete w;
        ExecSql(QStringLiteral("RollBack"));

        // A year of attendance: 300 doctors, two clinics a day.
        QSqlQuery q(module.DBShort.raw());
        // 365 days times 600 rows make the 219000 records named in the output. The department
        // follows i % 4 and the doctor i % 6, which repeat together every 12 values, so the rows
        // fall into 12 department and doctor pairs. One row in about 17 gets TZBZ00 = '1', which
        // the bare SELECT leaves out of its second count. The dates run from 20310101 to 20311231,
        // exactly the range both queries ask for.
        if (!q.exec("insert into SF_YSCZXX (GHHBID, GHKSBH, GHYSBH, GHLBMC, GHMZSJ, TZBZ00, QRBZ00)"
                    " select 5000000 + row_number() over (), (array[2101,2102,2201,2202])[1 + i % 4],"
                    " (array[201,202,203,204,205,206])[1 + i % 6], '普通门诊', to_char(date '2031-01-01' + d, 'YYYYMMDD'),"
                    " case when (i + d) % 17 = 0 then '1' else '0' end, 'Y'"
                    " from generate_series(0, 364) d cross join generate_series(1, 600) i") ||
            !q.exec("analyze SF_YSCZXX")) {
            std::fprintf(stderr, "registration_bench: %s\n", qPrintable(q.lastError().text()));
            rc = 1;
        } else {
            TGridQuery stats;
            // A quarter of the rounds, but at least one: 20 gives 5, and 3 would give 0 and is
            // raised to 1. Both sides use the same count.
            const double view = perRoundMs(std::max(1, rounds / 4), [&] {
                TAttendance::LoadStatistics(stats, QStringLiteral("20310101"), QStringLiteral("20311231"), {}, {});
            });
            const double bare = perRoundMs(std::max(1, rounds / 4), [&] {
                q.exec("select GHKSBH, GHYSBH, count(*), count(*) filter (where TZBZ00 <> '1') from SF_YSCZXX"
                       " where GHMZSJ between '20310101' and '20311231' and QRBZ00 = 'Y' group by GHKSBH, GHYSBH");
                // Steps through every group, so reading the rows is part of the bare time too.
                while (q.next()) {
                }
            });
            std::printf("attendance statistics, %d groups of 219000 records\n", stats.RecordCount());
            reportRatio("  the window's query with names and rate texts", view, bare);
        }
        ExecSql(QStringLiteral("RollBack"));

        // Two months of number tables for 300 doctors, every day mornings and afternoons, with six
        // registrations spread over the slots of each of today's tables.
        const char* setup[] = {
            "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, BMBH00, CZBZ00, PYSM00, WBSM00, SFYS00)"
            " select 30000 + i, concat('医生', i), lpad(i::text, 5, '0'), (array[2101,2102,2201,2202])[1 + i % 4], '1',"
            " concat(chr(65 + i % 26), chr(65 + (i / 26) % 26)), concat(chr(65 + (i * 7) % 26), chr(65 + (i / 13) % 26)), 'Y'"
            " from generate_series(1, 300) i",
            "insert into SF_YSPBB0 (YSPBID, YSKSBH, YSYGBH, YSZC00, YSMZLB, YSPBXQ, YSPBSJ, YSPBXH, YSYYH0, YYXHMX,"
            " TZBZ00, ZZGHBZ, YYID00)"
            " select nextval('SQ_SF_YSPBB0_YSPBID'), (array[2101,2102,2201,2202])[1 + i % 4], 30000 + i, '诊室', '普通门诊',"
            " wd, p.period, 30, 10, '4,3,3', '0', '1', '001'"
            " from generate_series(1, 300) i cross join generate_series(1, 7) wd"
            " cross join (values ('上午'), ('下午')) as p(period)",
            "do $$ declare m varchar; s varchar; begin"
            " call SP_SF_YSGHHB(to_char(current_date, 'YYYYMMDD'), to_char(current_date + 59, 'YYYYMMDD'), '%', m, s); end $$",
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00, GHHBID, HZSJD0)"
            " select 8000000 + row_number() over (), lpad((8000000 + row_number() over ())::text, 12, '0'), 1, '1',"
            " h.GHMZSJ, h.GHKSBH, '1', h.GHHBID,"
            " concat(h.GHMZSJ, to_char(h.GHQSSJ::time + (k * 35) * interval '1 minute', 'HH24:MI:SS'), '-', h.GHMZSJ, h.GHJSSJ)"
            " from SF_YSGHHB h cross join generate_series(0, 5) k where h.GHMZSJ = to_char(current_date, 'YYYYMMDD')",
            "analyze SF_YSGHHB",
            "analyze SF_BRXXB0",
            "analyze BM_YGBM00",
        };
        // The statements above build on each other: doctors, their weekly schedules (300 doctors,
        // 7 weekdays, 2 periods, so 4200), the number tables made from today to 59 days ahead,
        // then six registrations on each of today's tables, 35 minutes apart from its start (0 to
        // 175 minutes). The analyze statements come last, to see the finished rows.
        bool ready = true;
        for (const char* sql : setup)
            if (!q.exec(QString::fromUtf8(sql))) {
                std::fprintf(stderr, "registration_bench: %s\n", qPrintable(q.lastError().text()));
                ready = false;
                rc = 1;
                // Stops at the first failure, since the later statements read the rows of the
                // earlier ones.
                break;
            }
        if (ready) {
            // Counts the tables instead of computing their number, because the procedure decides
            // how many it makes. The next() is needed before value(), as a fresh result stands
            // before its first row.
            q.exec("select count(*) from SF_YSGHHB");
            q.next();
            const int tables = q.value(0).toInt();
            TfrmMZSF_ShowGHHB picker;
            picker.SetMode(QStringLiteral("0"));
            // One keystroke: the code typed into the doctor code edit refreshes the list.
            int k = 0;
            const char* codes[] = {"A", "B", "C", "D"};
            // The letter changes with every call, A, B, C, D and round again, because a QLineEdit
            // reports a text change only when the new text differs; the same letter twice would
            // time nothing.
            const auto keystroke = [&] { picker.edSRM->setText(QString::fromLatin1(codes[k++ % 4])); };
            const double refresh = perRoundMs(rounds, keystroke);
            // Brings the picker to a known letter, wherever the rounds stopped. The row count, the
            // statement and its parameters are then taken together and belong to the same list.
            picker.edSRM->setText(QStringLiteral("A"));
            const int listed = picker.qryGetGHHB00->RecordCount();
            const QString full = picker.qryGetGHHB00->Sql();
            const DbBinds binds = picker.qryGetGHHB00->Params();
            QString plain = full;
            // Removes the slot function from the select list to get the plain rows. The text must
            // match the picker's statement to the letter: if that statement is reworded, replace()
            // changes nothing and raises no error, and the plain figure silently becomes the full
            // one.
            plain.replace(QStringLiteral("select h.*, substr(SF_SF_GETSDSYMX(h.GHHBID, 1, h.GHLBMC), 1, 100) as sdsymx "),
                          QStringLiteral("select h.* "));
            const double bareFull = perRoundMs(rounds, [&] { bareSelect(module.DBHis.raw(), full, binds); });
            const double barePlain = perRoundMs(rounds, [&] { bareSelect(module.DBHis.raw(), plain, binds); });
            std::printf("number-table picker, %d tables of two months for 300 doctors, %d listed for \"A\" today\n", tables,
                        listed);
            // Both ratios have the plain SELECT as their base. The second shows what the slot
            // function costs on the server, and the gap between the two is what the picker adds
            // itself.
            reportRatio("  one keystroke's refresh (slots included)", refresh, barePlain);
            reportRatio("  the same statement bare (slots included)", bareFull, barePlain);
            picker.edSRM->setText(QStringLiteral("Z"));
            ExecSql(QStringLiteral("RollBack"));

            // The card holder: Enter in the card edit to a filled tab.
            DialogHook::activate();
            auto* reg = new TfrmMZSF_BRGH00;
            reg->SetMode(QStringLiteral("0"));
            reg->ShowCardTab();
            const QString card = QStringLiteral("1000001002602");
            reg->edICKH00->setText(card);
            // Loads once for the count, then again in the timed rounds. Each round sets the card
            // number anew, so it starts from the same input whatever the load before left in the
            // edit.
            const int loadTrips = roundTripsOf([&] { reg->LoadCardHolder(); });
            const double load = perRoundMs(rounds, [&] {
                reg->edICKH00->setText(card);
                reg->LoadCardHolder();
            });
            // Read after the last load: an empty name edit means the timing covers a load that
            // found nobody, and the output says so. It does not change the exit code.
            const bool filled = !reg->edBRXM00->text().isEmpty();
            const double bareView = perRoundMs(rounds, [&] {
                bareSelect(module.DBHis.raw(), QStringLiteral("select * from VW_BM_BRXXB0 where ICKH00 = :card"), {{"card", card}});
            });
            std::printf("card holder %s (%s)\n", qPrintable(card), filled ? "tab filled" : "NOT FILLED");
            reportRatio("  LoadCardHolder, Enter to a filled tab", load, bareView);
            std::printf("  round trips of one load                      %d\n", loadTrips);
            tableRow(QStringLiteral("LoadCardHolder: round trips"), loadTrips, -1, "round trips");
            delete reg;
            DialogHook::deactivate();
            ExecSql(QStringLiteral("RollBack"));
        }
        // By now the picker and the statistics query have gone out of scope and both windows were
        // deleted by hand, so none of them outlives the connections it was using.
        module.DisconnectAll();
        frmDB = nullptr;
    }
    return benchExit(rc);
}
