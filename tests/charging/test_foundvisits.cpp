// The visit finder of the correction and refund windows over patients of its own: two patients of
// one name, one of them holding a card, a third with a charge without registration, a fourth
// whose name holds the pattern characters; the card, number, name and invoice searches, the
// choice among several patients, and the pending-items filter beside the visits the lists cover.
#include "charging/foundvisits.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_foundvisits {

// Negative offsets lie in the past. Seeds and search ranges both count from the current date, so
// the visits keep their place inside or outside the range on whatever day the tests run.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyyMMdd"); }

// The rows are seeded afresh for each test and removed after it. Numbers build on the patient's:
// visits 984911 to 984913 belong to patient 98491, visit 984921 to 98492. Tests whose search is
// not narrowed to these patients go through ownRegNos and ownPatients, since the database holds
// other visits too.
class FoundVisits : public DbTest {
protected:
    // Clearing before the inserts removes what an aborted run may have left, which would otherwise
    // collide with the fixed numbers.
    void SetUp() override {
        DbTest::SetUp();
        clear();
        testdb::exec(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values "
            "(98491, 'MZ0000098491', '同名甲', '男', '19700101', 1, '0'), "
            "(98492, 'MZ0000098492', '同名甲', '女', '19800202', 1, '0'), "
            "(98493, 'MZ0000098493', '单名乙', '男', '19900303', 1, '0'), "
            "(98494, 'MZ0000098494', '王_''%', '女', '19600404', 1, '0')"));
        // Only the card of 98491 is in state '1'. The card of 98492 exists but is in state '0', so
        // a search by it must come back empty.
        testdb::exec(QStringLiteral(
            "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values "
            "('1000007049101', '1000007049101', 'M049101', 'SLE4442', '1', 98491, '0', '0'),"
            "('1000007049102', '1000007049102', 'M049102', 'SLE4442', '0', 98492, '0', '0')"));
        const QString t = day(0), y = day(-2), old = day(-40);
        // Patient 98491 has visits today, two days ago and forty days ago; the last lies outside
        // the default range. Visit 984921 at 10:00 is the newest of the seeded ones, which puts
        // 98492 ahead of 98491 in the list of patients.
        testdb::exec(QStringLiteral(
                         "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, FBBH00) values "
                         "(984911, '000000984911', 98491, '1', '%1', '09:00:00', 2001, '1', '1', 1),"
                         "(984912, '000000984912', 98491, '1', '%2', '09:00:00', 2001, '1', '1', 1),"
                         "(984913, '000000984913', 98491, '1', '%3', '09:00:00', 2001, '1', '1', 1),"
                         "(984921, '000000984921', 98492, '1', '%1', '10:00:00', 2001, '1', '1', 1),"
                         "(984931, '000000984931', 98493, '1', '%1', '08:00:00', 2001, '1', '1', 1),"
                         "(984941, '000000984941', 98494, '1', '%1', '08:30:00', 2001, '1', '1', 1)")
                         .arg(t, y, old));
        // 98491's visit of today: a prescription on an unsettled document and its reversal; the
        // visit of two days ago: a prescription without a reversal.
        testdb::exec(QStringLiteral(
                         "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00) values "
                         "(9849101, 98491, 0, 984911, 10, '000000984911', 1, '%1'),"
                         "(9849102, 98491, 0, 984912, 10, '000000984912', 1, '%2'),"
                         "(9849301, 98493, 9849601, 0, 5, '0', 0, '%1'),"
                         "(9849201, 98492, 9849602, 984921, 7, '000000984921', 0, '%1')")
                         .arg(t, y));
        // Prescription 9849112 reverses 9849111 by naming it in BCCFH0. Nothing points at 9849121,
        // so the visit of two days ago has no reversal.
        testdb::exec(QStringLiteral(
                         "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, SRRQ00, BCCFH0) values "
                         "(9849111, 9849101, 98491, '000000984911', '%1', null),"
                         "(9849112, 0, 98491, '000000984911', '%1', 9849111),"
                         "(9849121, 9849102, 98491, '000000984912', '%2', null),"
                         "(9849211, 0, 98492, '000000984921', '%1', null)")
                         .arg(t, y));
        // An invoice leads through JZDH00 to its document. Invoice 98496001 reaches a document
        // with MZID00 0, so no visit belongs to it, although patient 98493 does have a visit
        // today; 98496002 reaches a document of visit 984921.
        testdb::exec(QStringLiteral(
                         "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00) values "
                         "(9849601, 98496001, 98493, '%1', '11:00:00', 1, 5, 5),"
                         "(9849602, 98496002, 98492, '%1', '11:00:00', 1, 7, 7)")
                         .arg(t));
    }
    void TearDown() override {
        clear();
        DbTest::TearDown();
    }
    // Rows added to the fixture must stay within these ranges or they outlive the test.
    // Settlements are listed singly, so a new one needs its number added here.
    static void clear() {
        testdb::exec(QStringLiteral(
            "delete from SF_JZB000 where JZDH00 in (9849601, 9849602);"
            " delete from YF_MZCF00 where CFLSH0 between 9849100 and 9849299;"
            " delete from SF_BRFY00 where BRID00 between 98491 and 98494;"
            " delete from SF_BRXXB0 where BRID00 between 98491 and 98494;"
            " delete from IC_YHXX00 where BRID00 between 98491 and 98494;"
            " delete from BM_BRXXB0 where BRID00 between 98491 and 98494;"));
    }
    // Only the fixture's own visits: the demo's of the same days are left out of the counts.
    static TVisitCriteria period(int fromOffset = -7) {
        // By default the range runs from seven days ago through today, which takes in the visits
        // at offsets 0 and -2 and leaves out the one at -40.
        TVisitCriteria c;
        c.From = QDate::currentDate().addDays(fromOffset);
        c.To = QDate::currentDate();
        return c;
    }
    // Keeps the order of the search result and drops numbers without the fixture's prefix.
    static QStringList ownRegNos(const TFoundVisits& f) {
        QStringList out;
        for (const QString& r : f.RegistrationNos())
            if (r.startsWith(QLatin1String("0000009849"))) out << r;
        return out;
    }
    static QList<qint64> ownPatients(const TFoundVisits& f) {
        QList<qint64> out;
        for (const TFoundPatient& p : f.Patients())
            if (p.PatientId >= 98491 && p.PatientId <= 98494) out << p.PatientId;
        return out;
    }
};

TEST_F(FoundVisits, ACardKeepsToItsHolderInStateOneAndDecidesThePatient) {
    TFoundVisits f;
    TVisitCriteria c = period();
    c.CardNo = QStringLiteral("1000007049101");
    ASSERT_EQ(f.Find(c), TFindOutcome::Found);
    EXPECT_FALSE(f.SeveralPatients());
    EXPECT_EQ(f.PatientId(), 98491);
    // newest first; the visit older than the range is not found
    EXPECT_EQ(f.RegistrationNos(), (QStringList{"000000984911", "000000984912"}));
    EXPECT_EQ(f.FirstVisit().value("GHH000").toString(), "000000984911");
    EXPECT_EQ(f.CardNoOfPatient(), "1000007049101");
    // an older card returned, its number first: the card shown is still the one in use
    testdb::exec(QStringLiteral("insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00)"
                                " values ('1000007049100', '1000007049100', 'M049100', 'SLE4442', '4', 98491, '0', '0')"));
    EXPECT_EQ(f.CardNoOfPatient(), "1000007049101");
    // a card not in state '1' finds nobody
    c.CardNo = QStringLiteral("1000007049102");
    // The same object has just held a successful search, so the checks that follow also show that
    // a failed one clears the earlier patient and visits.
    EXPECT_EQ(f.Find(c), TFindOutcome::NoVisit);
    EXPECT_EQ(f.PatientId(), 0);
    EXPECT_TRUE(f.RegistrationNos().isEmpty());
}

// The fault: without a card the first visit decided the patient while the lists spanned every
// visit. Several patients are now left to the cashier's choice, and the choice restricts all.
TEST_F(FoundVisits, VisitsOfSeveralPatientsWaitForTheCashiersChoice) {
    TFoundVisits f;
    TVisitCriteria c = period();
    c.Name = QStringLiteral("同名甲");
    ASSERT_EQ(f.Find(c), TFindOutcome::Found);
    EXPECT_TRUE(f.SeveralPatients());
    // Zero stands for undecided here: two patients match, and FirstVisit stays empty until one is
    // chosen.
    EXPECT_EQ(f.PatientId(), 0);
    EXPECT_TRUE(f.FirstVisit().isEmpty());
    EXPECT_EQ(ownPatients(f), (QList<qint64>{98492, 98491}));  // 98492's visit is the newest
    EXPECT_EQ(f.Patients().at(0).VisitCount, 1);
    // Two and not three, because the visit of forty days ago is outside the range.
    EXPECT_EQ(f.Patients().at(1).VisitCount, 2);
    // A patient who is not among those found is refused, and the choice stays open for the next
    // call.
    EXPECT_FALSE(f.ChoosePatient(98493));
    ASSERT_TRUE(f.ChoosePatient(98491));
    EXPECT_FALSE(f.SeveralPatients());
    EXPECT_EQ(f.PatientId(), 98491);
    EXPECT_EQ(f.RegistrationNos(), (QStringList{"000000984911", "000000984912"}));
    for (const QVariantMap& v : f.Visits()) EXPECT_EQ(v.value("BRID00").toString(), "98491");
    EXPECT_EQ(f.FirstVisit().value("GHH000").toString(), "000000984911");

    // no card and no number: every visit of the period, and no patient decided
    TVisitCriteria all = period();
    // The new search also drops the choice made above. The five visits are two of 98491 and one
    // each of the other three patients.
    ASSERT_EQ(f.Find(all), TFindOutcome::Found);
    EXPECT_EQ(f.PatientId(), 0);
    EXPECT_EQ(ownPatients(f).size(), 4);
    EXPECT_EQ(ownRegNos(f).size(), 5);
}

TEST_F(FoundVisits, NumbersAndNamesMatchExactlyWhateverCharactersTheyHold) {
    struct Case {
        const char* what;
        QString regNo, recordNo, name;
        TFindOutcome outcome;
        qint64 patient;
    };
    // Typed values are combined, so a record number and a name that each exist still find nothing
    // when they belong to different patients. As LIKE patterns, '王%' would match the fourth
    // patient and '同名_' the first two; both must find nobody.
    const QList<Case> cases = {
        {"registration number", "000000984921", "", "", TFindOutcome::Found, 98492},
        {"record number", "", "MZ0000098493", "", TFindOutcome::Found, 98493},
        {"record number and name of different patients", "", "MZ0000098493", "同名甲", TFindOutcome::NoVisit, 0},
        {"a name with pattern characters and a quote", "", "", "王_'%", TFindOutcome::Found, 98494},
        {"a pattern is no pattern", "", "", "王%", TFindOutcome::NoVisit, 0},
        {"an underscore is no wildcard", "", "", "同名_", TFindOutcome::NoVisit, 0},
        {"a quote in a number", "0' or '1'='1", "", "", TFindOutcome::NoVisit, 0},
        {"a percent in a record number", "", "MZ%", "", TFindOutcome::NoVisit, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh object for each case keeps the result of the one before from showing through.
        TFoundVisits f;
        TVisitCriteria c = period();
        c.RegistrationNo = k.regNo;
        c.RecordNo = k.recordNo;
        c.Name = k.name;
        EXPECT_TRUE(c.HasTypedValue(false));
        EXPECT_EQ(f.Find(c), k.outcome);
        EXPECT_EQ(f.PatientId(), k.patient);
    }
    // Dates alone do not count as a typed value. The argument says whether an invoice number does:
    // with only that filled in, the answer is false for false and true for true.
    EXPECT_FALSE(period().HasTypedValue(true));
    TVisitCriteria onlyInvoice = period();
    onlyInvoice.InvoiceNo = QStringLiteral("1");
    EXPECT_FALSE(onlyInvoice.HasTypedValue(false));
    EXPECT_TRUE(onlyInvoice.HasTypedValue(true));
}

TEST_F(FoundVisits, AnInvoiceFindsItsVisitOrItsChargeWithoutRegistration) {
    TFoundVisits f;
    TVisitCriteria c = period();
    // The first value begins with a real invoice number, so reading just its leading digits would
    // find a charge. The third ends in a full-width digit, and the last is well formed but belongs
    // to no seeded settlement.
    for (const char* bad : {"98496001x", "abc", "9849600１", "-98496001", "98496099"}) {
        SCOPED_TRACE(bad);
        c.InvoiceNo = QString::fromUtf8(bad);
        EXPECT_EQ(f.Find(c), TFindOutcome::InvoiceNotFound);
        EXPECT_EQ(f.PatientId(), 0);
    }
    // Blanks around the number are ignored, unlike the stray characters above.
    c.InvoiceNo = QStringLiteral(" 98496001 ");
    ASSERT_EQ(f.Find(c), TFindOutcome::ChargeWithoutRegistration);
    EXPECT_FALSE(f.ByVisits());
    EXPECT_EQ(f.PatientId(), 98493);
    // The seeded settlement holds no name, so this one has to come from the patient row.
    EXPECT_EQ(f.InvoiceDocument().value("XM0000").toString(), "单名乙");
    EXPECT_TRUE(f.RegistrationNos().isEmpty());

    c.InvoiceNo = QStringLiteral("98496002");
    ASSERT_EQ(f.Find(c), TFindOutcome::Found);
    // The object last held a charge without registration; finding a visit switches it back to the
    // visit lists.
    EXPECT_TRUE(f.ByVisits());
    EXPECT_EQ(f.PatientId(), 98492);
    EXPECT_EQ(f.RegistrationNos(), (QStringList{"000000984921"}));
}

TEST_F(FoundVisits, ThePendingItemsFilterNarrowsTheListNotTheVisitsCovered) {
    TFoundVisits f;
    TVisitCriteria c = period();
    c.CardNo = QStringLiteral("1000007049101");
    // The filter leaves only 984911 in Visits, as its reversed prescription is on an unsettled
    // document. RegistrationNos still covers 984912, so lists built from it do not shrink with the
    // filter.
    c.OnlyWithPendingItems = true;
    ASSERT_EQ(f.Find(c), TFindOutcome::Found);
    ASSERT_EQ(f.Visits().size(), 1);
    EXPECT_EQ(f.Visits().first().value("GHH000").toString(), "000000984911");
    EXPECT_EQ(f.RegistrationNos(), (QStringList{"000000984911", "000000984912"}));
    // for a refund the reversal stands on an unsettled document: nothing to list
    c.Purpose = TVisitPurpose::Refund;
    EXPECT_EQ(f.Find(c), TFindOutcome::NoVisit);
}

TEST_F(FoundVisits, ARegistrationArrayIsOneBoundValue) {
    // Each value holds a character with a meaning in array or SQL text: double quote, comma,
    // backslash, apostrophe, braces. Were the comma not quoted, "c,d" would split and the length
    // would be 6 instead of 5.
    const QStringList values{"a\"b", "c,d", "e\\f", "g'h", "{i}"};
    DbQuery q(&dm().DBHis);
    // The one bound value serves all four places of :a. SQL arrays count from 1, so [1] and [3]
    // are values 0 and 2 of the list.
    q.SetSql(QStringLiteral("select array_length(cast(:a as varchar[]), 1), (cast(:a as varchar[]))[1],"
                            " (cast(:a as varchar[]))[3], case when 'g''h' = any (cast(:a as varchar[])) then 1 else 0 end"));
    q.Bind(QStringLiteral("a"), RegistrationArray(values));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 5);
    EXPECT_EQ(q.Field(1).AsString(), "a\"b");
    EXPECT_EQ(q.Field(2).AsString(), "e\\f");
    EXPECT_EQ(q.Field(3).AsInteger(), 1);
    q.Close();
    // array_length yields null for an empty array, hence the coalesce. An empty list must still
    // bind as a valid array and not fail in the cast.
    q.SetSql(QStringLiteral("select coalesce(array_length(cast(:a as varchar[]), 1), 0)"));
    q.Bind(QStringLiteral("a"), RegistrationArray({}));
    q.Open();
    EXPECT_EQ(q.Field(0).AsInteger(), 0);
}

}  // namespace test_foundvisits
