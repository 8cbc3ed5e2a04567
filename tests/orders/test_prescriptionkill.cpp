// The prescription save killed after each exchange: a pricing desk in a child process (the demo
// cashier's own login role) prices a prescription and saves it, and ends itself with SIGKILL once
// the server has answered its k-th exchange. After each kill a fresh look finds the prescription
// whole (header, every line, the total of its lines, and for a free walk-in registration the
// patient, the registration and the slip serial with it) or absent (none of them, the slip book
// where it stood), and the number drawn never given again. A flow is one row of kFlows.
#include "testdb.h"
#include "killdb.h"
#include "pickerrows.h"

#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "orders/prescriptionpricing.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <csignal>
#include <iostream>

namespace test_prescriptionkill {

// The name is what the parent hands to the child in the environment, and the child looks it up in
// the same table, so each name must be unique: of two equal names the later row would win.
struct Flow {
    const char* name;
    bool walkIn;
    bool change;  // a stored prescription changed (whole before or whole after)
};
// Row 0 must stay the plain desk flow: the change flow runs kFlows[0] to make the stored
// prescription it will then change.
const Flow kFlows[] = {
    {"desk", false, false},
    {"change", false, true},
    {"walkin", true, false},
};

// Prices three lines on `p` (a new prescription or the loaded one) and totals them.
bool priceLines(TPrescriptionPricing& p, int pharmacy, const QString& quantity) {
    const int drugs[] = {61001, 61002, 61003};
    for (int i = 0; i < 3; ++i) {
        // A new prescription does not bring three lines, so the missing ones are appended; a
        // loaded one already has them and is priced again in place, which keeps the count at
        // three.
        if (p.Lines.size() <= i) p.Lines.append(TRxLine{});
        if (!p.ApplyPickedDrug(i, QStringLiteral("药品%1").arg(i), PickerRowOf(drugs[i], pharmacy, p.WalkIn))) return false;
        p.Lines[i].quantityText = quantity;
    }
    p.DoctorName = QStringLiteral("张伟");
    p.DoctorNo = QStringLiteral("201");
    p.DoctorDept = QStringLiteral("2101");
    p.DoctorPicked = true;
    if (!p.CheckLines().ok) return false;
    const auto sum = p.SumLines(p.DoseFactor());
    if (!sum) return false;
    // The total is rounded from the sum of the lines because the server works it out again; a
    // total that does not match the lines is refused by the save.
    p.Total = p.RoundTotal(*sum);
    return true;
}

// Runs in the child only: the flow's save as the desk makes it, ended by SIGKILL once the server
// has answered exchange KAVREL_RXKILL_AT of the save (0: the whole flow).
TEST(PrescriptionKillDesk, Child) {
    const QString name = qEnvironmentVariable("KAVREL_RXKILL_FLOW");
    if (name.isEmpty()) GTEST_SKIP() << "runs as the killed desk only";
    const Flow* flow = nullptr;
    for (const Flow& f : kFlows)
        if (name == QLatin1String(f.name)) flow = &f;
    ASSERT_NE(flow, nullptr);
    // An unset variable reads as 0, and the first exchange is number 1, so 0 never matches and the
    // flow runs through.
    const int killAt = qEnvironmentVariableIntValue("KAVREL_RXKILL_AT");
    QFile journal(qEnvironmentVariable("KAVREL_KILL_JOURNAL"));
    // Unbuffered, because SIGKILL leaves no time to flush: a line the parent is to read must be
    // out of the process before the raise.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    DbParams p = testdb::clusterParams(qEnvironmentVariable("KAVREL_RXKILL_DB"), QStringLiteral("kavrel-rxkill-desk"));
    p.user = qEnvironmentVariable("KAVREL_RXKILL_DB") + QStringLiteral("_op1");
    p.password = QStringLiteral("demo1234");
    TfrmDB db;
    db.ConnectMain(p);
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    LoginSession.DeptId = 1001;
    LoginSession.DeptHospitalId = QStringLiteral("001");
    Tparameter cache;
    cache.append({QStringLiteral("SF_PJHSC0"), QStringLiteral("1")});
    LoginSession.ParamCache = &cache;
    DialogHook::activate();
    // Written first, so that the parent knows both server sessions to wait for, wherever the run
    // ends after this.
    journal.write(QStringLiteral("pids %1 %2\n").arg(db.DBHis.backendPid()).arg(db.DBShort.backendPid()).toUtf8());

    TPrescriptionPricing rx(flow->walkIn);
    const int pharmacy = flow->walkIn ? 7104 : 7105;
    if (flow->walkIn) {
        rx.ChoosePharmacy({pharmacy, QStringLiteral("门诊大药房")});
        // walkInTrail and the last cleanup find the registrations by this name alone; a new name
        // has to be changed there as well.
        rx.BuyerName = QStringLiteral("断点路人");
        rx.Department = QStringLiteral("2101");
        rx.DepartmentPicked = true;
    } else {
        ASSERT_EQ(rx.FindRegistration(0, QStringLiteral("000000009951"), [](const QStringList&) { return 0; }),
                  TPrescriptionPricing::Found::Taken);
        rx.ChoosePharmacy({pharmacy, QStringLiteral("门诊西药房(二)")});
    }
    if (flow->change) {
        // The parent passes the number in. Loading and starting the change come before the
        // observer is set, so their exchanges are no kill points.
        ASSERT_TRUE(rx.LoadPrescription(qEnvironmentVariable("KAVREL_RXKILL_NUMBER")));
        ASSERT_TRUE(rx.StartChange(qEnvironmentVariable("KAVREL_RXKILL_NUMBER")));
    } else {
        ASSERT_TRUE(rx.NewPrescription());
    }
    // The number is drawn before the save, so it is journalled here and the parent can look it up
    // even when the save never ends.
    journal.write(QStringLiteral("number %1\n").arg(rx.PrescriptionNo).toUtf8());
    // The change asks for 3 units where the stored lines have 2, so total and version both tell
    // the old state from the new.
    ASSERT_TRUE(priceLines(rx, pharmacy, flow->change ? QStringLiteral("3") : QStringLiteral("2")))
        << DialogHook::shown().value(0).text.toStdString();
    const QString slip = flow->walkIn ? TPrescriptionPricing::CurrentBookNumber(0) : QString();
    // what comes before the save is read-only or committed on its own unit; the save is what is killed
    int trips = 0;
    // The observer gets the connection with each exchange but keeps one count, so k runs over the
    // save's exchanges in the order they were answered, whichever connection made them.
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        ++trips;
        journal.write(QStringLiteral("%1 %2\n").arg(trips).arg(c.connectionName()).toUtf8());
        if (trips == killAt) std::raise(SIGKILL);
    });
    const auto saved = rx.Save(flow->walkIn, slip, QStringLiteral("0"));
    // Taken off at once: the lambda holds `trips`, `killAt` and `journal` by reference, and
    // exchanges after the save must not be counted.
    DbConnection::SetRoundTripObserver({});
    journal.write(QStringLiteral("result %1 %2\n")
                      .arg(saved == TPrescriptionPricing::Saved::Saved ? QStringLiteral("saved") : QStringLiteral("refused"),
                           rx.FreeRegistrationNo)
                      .toUtf8());
    for (const auto& s : DialogHook::shown()) journal.write(QStringLiteral("shown %1\n").arg(s.text + u' ' + s.detail).toUtf8());
    // The last line, missing after a kill or a failed ASSERT; a refused save still reaches it,
    // which is why `saved` is kept apart from `done`.
    journal.write("done\n");
}

// What one child left behind. `killed` comes from the process, the numbers from the journal;
// `trips` is the last exchange number written, which for an unkilled run is the number of kill
// points.
struct ChildRun {
    bool killed = false, done = false, saved = false;
    QString output, number, registration;
    QList<int> pids;
    int trips = 0;
};

class PrescriptionKill : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        database_ = testdb::params().database;
        // the desk's slip book numbers the free registrations
        testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_PJHSC0', 'SF_MZLSCFSFCSMFH');"
                     "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1'), ('SF_MZLSCFSFCSMFH', 'Y')");
    }
    void TearDown() override {
        // Lines go before headers, because they are found through the header rows; the other way
        // round the subquery would find nothing and the lines would stay.
        testdb::exec("delete from XT_XTCS00 where NAME00 in ('SF_PJHSC0', 'SF_MZLSCFSFCSMFH');"
                     "delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where CFSRBZ = '2');"
                     "delete from YF_MZCF00 where CFSRBZ = '2'");
        DbTest::TearDown();
    }
    static QString scalar(const QString& sql) { return testdb::scalar(sql); }

    ChildRun runChild(const Flow& f, int killAt, const QString& number = QString()) {
        ChildRun run;
        QMap<QString, QString> env;
        env.insert("KAVREL_RXKILL_FLOW", QString::fromLatin1(f.name));
        env.insert("KAVREL_RXKILL_AT", QString::number(killAt));
        env.insert("KAVREL_RXKILL_DB", database_);
        env.insert("KAVREL_RXKILL_NUMBER", number);
        const killdb::KilledChild end = killdb::RunChild(QStringLiteral("PrescriptionKillDesk.Child"), env);
        run.killed = end.killed;
        run.output = end.output;
        // The first word tells what a line holds; a line with no known word is an exchange and its
        // number replaces the last, so a journal ending in exchange 7 gives trips 7. Missing words
        // read as empty or 0.
        for (const QString& line : end.journal) {
            const QStringList w = line.split(u' ');
            if (w[0] == u"pids") run.pids = {w.value(1).toInt(), w.value(2).toInt()};
            else if (w[0] == u"number") run.number = w.value(1);
            else if (w[0] == u"done") run.done = true;
            else if (w[0] == u"result") {
                run.saved = w.value(1) == u"saved";
                run.registration = w.value(2);
            } else if (w[0] == u"shown") run.output += u'\n' + line;
            else run.trips = w[0].toInt();
        }
        return run;
    }

    // The prescription as the server holds it: absent ("") or "lines|total|version", checking
    // that the header's total is its lines' and every line has its quantity.
    QString stored(const QString& number) {
        if (scalar("select count(*) from YF_MZCF00 where CFLSH0 = " + number) == u"0") {
            EXPECT_EQ(scalar("select count(*) from YF_MZCFMX where CFLSH0 = " + number), "0") << "lines without their header";
            return QString();
        }
        // The server works the total out again: each line's quantity times price is rounded by the
        // line settings, the sum by the total settings, and the result must equal the header.
        EXPECT_EQ(scalar("select (h.CFZJE0 = kv_yf_round(SF_XT_GETCS('YF_CFZJE_CZFS', '0')::integer,"
                         " SF_XT_GETCS('YF_CFZJE_SRWS', '2')::integer, (select sum(kv_yf_round("
                         "SF_XT_GETCS('YF_CFMXJE_CZFS', '0')::integer, SF_XT_GETCS('YF_CFMXJE_SRWS', '2')::integer,"
                         " m.ypzsl0 * m.LSDJ00)) from YF_MZCFMX m where m.CFLSH0 = h.CFLSH0)))::text"
                         " from YF_MZCF00 h where h.CFLSH0 = " + number),
                  "true")
            << "the total is its lines'";
        // The last part is 1 after a first save and 2 after a change. The number itself is left
        // out, so two prescriptions of the same content compare equal.
        return scalar("select (select count(*) from YF_MZCFMX m where m.CFLSH0 = h.CFLSH0) || '|' || h.CFZJE0 || '|' || h.CFBBH0"
                      " from YF_MZCF00 h where h.CFLSH0 = " + number);
    }
    // The free registrations of the walk-in flow: "patients|registrations|book", the book's next slip.
    QString walkInTrail() {
        // The coalesce matters: without an open book string_agg gives null, and a null part would
        // make the whole joined string null.
        return scalar("select (select count(*) from BM_BRXXB0 where BRXM00 = '断点路人') || '|' ||"
                      " (select count(*) from SF_BRXXB0 r join BM_BRXXB0 b on b.BRID00 = r.BRID00 where b.BRXM00 = '断点路人') || '|' ||"
                      " coalesce((select string_agg(PJDQH0, ',' order by PJLYID) from BM_PJLYQK where PJLXBM = 0 and PJSYR0 = 1"
                      " and SYBZ00 = 'Y'), '')");
    }
    // The server may still be at work for a desk that is already dead, so a look at the tables
    // counts only once these sessions are gone.
    bool sessionsGone(const QList<int>& pids) {
        return killdb::SessionsGone([](const QString& sql) { return testdb::scalar(sql); }, pids);
    }

    QString database_;
};

// Each flow first runs unkilled, which gives the number of exchanges and the state a whole save
// leaves, then once for every exchange with the kill set there.
TEST_F(PrescriptionKill, TheSaveIsWholeOrAbsentAtEveryKill) {
    for (const Flow& f : kFlows) {
        QString changed;
        QString before;
        if (f.change) {
            // a stored prescription of two units a line, the one each run changes to three
            const ChildRun first = runChild(kFlows[0], 0);
            ASSERT_TRUE(first.done && first.saved) << first.output.toStdString();
            changed = first.number;
            before = stored(changed);
            ASSERT_EQ(before.section(u'|', 0, 0), "3");
        }
        const QString trailBefore = f.walkIn ? walkInTrail() : QString();
        const ChildRun whole = runChild(f, 0, changed);
        ASSERT_TRUE(whole.done && whole.saved && !whole.killed) << f.name << "\n" << whole.output.toStdString();
        const QString after = stored(whole.number);
        ASSERT_FALSE(after.isEmpty());
        const QString trailAfter = f.walkIn ? walkInTrail() : QString();
        if (f.walkIn) {
            EXPECT_NE(trailAfter, trailBefore) << "the whole run registered the buyer and took a slip";
            // Only the prescription is removed. The buyer, the registration and the slip taken
            // stay, so each kill run compares with a trail read just before it, not with the first
            // one.
            testdb::exec("delete from YF_MZCFMX where CFLSH0 = " + whole.number + "; delete from YF_MZCF00 where CFLSH0 = " +
                         whole.number);
        }
        if (f.change) {
            // back to the stored version for the kill runs: the whole run left version 2
            EXPECT_EQ(after.section(u'|', 2, 2), "2");
            // The changed prescription is deleted and a new one made in its place; that one has a
            // new number, so `changed` and `before` must be renewed together.
            testdb::exec("delete from YF_MZCFMX where CFLSH0 = " + changed + "; delete from YF_MZCF00 where CFLSH0 = " + changed);
            const ChildRun again = runChild(kFlows[0], 0);
            ASSERT_TRUE(again.done && again.saved) << again.output.toStdString();
            changed = again.number;
            before = stored(changed);
        }
        int wholeSeen = 0, absentSeen = 0;
        QString lastNumber = whole.number;
        // Counts on each run making as many exchanges as the whole one; a run with fewer would end
        // by itself and fail the `killed` check.
        for (int k = 1; k <= whole.trips; ++k) {
            const std::string at = std::string(f.name) + " killed after exchange " + std::to_string(k);
            const QString trail = f.walkIn ? walkInTrail() : QString();
            const ChildRun r = runChild(f, k, changed);
            ASSERT_TRUE(r.killed) << at << "\n" << r.output.toStdString();
            ASSERT_TRUE(sessionsGone(r.pids)) << at << ": the dead desk's sessions left";
            if (!f.change) {
                // Compared as numbers, not text, and against the run before even if that left
                // nothing stored: an absent prescription has still used up its number.
                EXPECT_GT(r.number.toLongLong(), lastNumber.toLongLong()) << at << ": a number is never given twice";
                lastNumber = r.number;
            }
            const QString now = stored(r.number);
            if (f.change) {
                if (now == before) {
                    ++absentSeen;
                } else {
                    EXPECT_EQ(now, after) << at << ": the change whole";
                    ++wholeSeen;
                    // The change went through, so the next kill needs a fresh prescription at
                    // version 1.
                    testdb::exec("delete from YF_MZCFMX where CFLSH0 = " + changed + "; delete from YF_MZCF00 where CFLSH0 = " +
                                 changed);
                    const ChildRun again = runChild(kFlows[0], 0);
                    ASSERT_TRUE(again.done && again.saved) << again.output.toStdString();
                    changed = again.number;
                    before = stored(changed);
                }
            } else if (now.isEmpty()) {
                ++absentSeen;
                if (f.walkIn) { EXPECT_EQ(walkInTrail(), trail) << at << ": no patient, registration or slip without it"; }
            } else {
                ++wholeSeen;
                EXPECT_EQ(now.section(u'|', 0, 1), after.section(u'|', 0, 1)) << at << ": whole";
                if (f.walkIn) {
                    EXPECT_NE(walkInTrail(), trail) << at << ": the registration came with it";
                    testdb::exec("delete from YF_MZCFMX where CFLSH0 = " + r.number + "; delete from YF_MZCF00 where CFLSH0 = " +
                                 r.number);
                }
            }
        }
        EXPECT_GT(absentSeen, 0) << f.name << ": a kill before the commit leaves nothing";
        std::cout << "[ kill     ] " << f.name << ": " << whole.trips << " kill points, " << absentSeen << " absent, " << wholeSeen
                  << " whole\n";
    }
    testdb::exec("delete from SF_BRXXB0 where BRID00 in (select BRID00 from BM_BRXXB0 where BRXM00 = '断点路人');"
                 "delete from BM_BRXXB0 where BRXM00 = '断点路人'");
}

}  // namespace test_prescriptionkill
