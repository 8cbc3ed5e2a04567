/*
 * Runs the patient search against the database at two levels. The first turns condition sets into
 * SQL with BuildPatientSearch and executes it through a grid query; the second drives the search
 * window, which either opens a list window or shows a message. These tests share the four patients
 * and two cards inserted by SetUp. Messages are read back from DialogHook, whose state outlives a
 * test, so it is emptied on both sides of each one. The swipe test runs on the card fixture
 * instead, because it needs a card read.
 */
#include "cardfixture.h"
#include "cards/cardreading.h"
#include "cards/patientsearch.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_patientsearch {

namespace {

class PatientSearch : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        // The same deletes run in TearDown; repeating them first keeps rows left by an aborted run
        // from colliding with the plain inserts below.
        testdb::exec("delete from BM_BRXXB0 where BRID00 between 9901 and 9904; delete from IC_YHXX00 where ICKH00 like 'KVTP%'");
        // The fee classes and the staff row may already exist, so conflicts are ignored and
        // TearDown leaves them in place.
        testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (1, '自费'), (3, '医保') on conflict do nothing;"
                     "insert into BM_YGBM00 (YGBH00, ZWXM00, XKH000, CZBZ00) values (4, '演示制卡员', 'CARD', '1') on conflict do nothing;"
                     "insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('KVTP-VALID', '1', 9902), ('KVTP-VOID', '3', 9901)");
        // Without an insured category row and without a card issuer: found all the same.
        testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, CZY000) values"
                     " (9901, 'KVT9901', '测%试', '男', '19900101', 1, 'Z9', null),"
                     " (9902, 'KVT9902', '测X试', '女', '19900101', 1, '0', 4),"
                     " (9903, 'KVT9903', '测_试', '男', '19900102', 3, '0', 77),"
                     " (9904, 'KVT9904', 'O''Brien; drop table x', '男', '19900103', 1, '0', 4)");
    }
    void TearDown() override {
        testdb::exec("delete from BM_BRXXB0 where BRID00 between 9901 and 9904; delete from IC_YHXX00 where ICKH00 like 'KVTP%'");
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Builds the SQL, runs it with its bound values and returns the record numbers sorted, so the
    // expected lists do not depend on the order the query delivers.
    QStringList find(const TPatientConditions& c) {
        const TPatientSearch s = BuildPatientSearch(c);
        EXPECT_TRUE(s.refusal.isEmpty());
        TGridQuery q;
        q.SetSql(s.sql);
        q.SetParams(s.binds);
        q.Open();
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r) out << q.DisplayText(r, "BRBLH0");
        out.sort();
        return out;
    }
};

TEST_F(PatientSearch, ConditionsMatchAsTypedAndHideNoPatient) {
    // All four names would match if the sign acted as a wildcard; only 9901 has it in its name.
    EXPECT_EQ(find({{"BRXM00", "%"}}), QStringList({"KVT9901"})) << "% is a character";
    EXPECT_EQ(find({{"BRXM00", "_"}}), QStringList({"KVT9903"})) << "_ is a character";
    // Conditions are combined: the name fits 9901 to 9903, and the birth date then drops 9903,
    // born on 19900102.
    EXPECT_EQ(find({{"BRXM00", "测"}, {"BRCSRQ", "19900101"}}), QStringList({"KVT9901", "KVT9902"}));
    EXPECT_EQ(find({{"BRXM00", "O'Brien; drop"}}), QStringList({"KVT9904"}));
    // Staff number 4 is entered on 9902 and 9904; the name condition leaves 9902.
    EXPECT_EQ(find({{"ZWXM00", "演示制卡员"}, {"BRXM00", "测"}}), QStringList({"KVT9902"}));
    EXPECT_EQ(find({{"FBMC00", "医保"}, {"BRXM00", "测"}}), QStringList({"KVT9903"}));
    // This card belongs to 9901 but has status 3, so its holder must not appear.
    EXPECT_EQ(find({{"ICKH00", "KVTP-VOID"}}), QStringList()) << "a void card finds nobody";
    EXPECT_EQ(find({{"ICKH00", "KVTP-VALID"}}), QStringList({"KVT9902"}));
    EXPECT_EQ(find({{"BRXM00", "没有这个人"}}), QStringList());
    // In turn: separators, a month 13, too few digits, and no digits at all. Each must give the
    // refusal text.
    for (const char* bad : {"1990-01-01", "19901301", "9001", "abcdefgh"})
        EXPECT_EQ(BuildPatientSearch({{"BRCSRQ", bad}}).refusal, "请输入日期格式如:20000101") << bad;
    EXPECT_EQ(testdb::scalar("select count(*) from BM_BRXXB0 where BRID00 between 9901 and 9904"), "4");
}

TEST_F(PatientSearch, WindowOpensTheListOrSaysNothingWasFound) {
    TfrmMZSF_BRXXB0 w;
    w.show();
    qobject_cast<QLineEdit*>(w.Fields.value("BRXM00"))->setText("没有这个人");
    QTest::mouseClick(w.btnSearch, Qt::LeftButton);
    // Must stop the test here, since last() on an empty list is invalid.
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "系统查找不到满足条件的记录,请重新输入条件进行查询！");
    EXPECT_EQ(DialogHook::shown().last().title, "记录未找到");
    qobject_cast<QLineEdit*>(w.Fields.value("BRXM00"))->setText("测");
    QTest::mouseClick(w.btnSearch, Qt::LeftButton);
    TfrmMZSF_ShowDetailBRXX00* list = nullptr;
    // The search does not hand back the list window, so it is looked up among the top-level
    // widgets; the visibility check skips hidden ones.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<TfrmMZSF_ShowDetailBRXX00*>(t); l && l->isVisible()) list = l;
    ASSERT_NE(list, nullptr);
    // The three patients whose names begin with the typed character: 9901, 9902 and 9903.
    EXPECT_EQ(list->Query1->RecordCount(), 3);
    EXPECT_TRUE(list->btnPrint->isEnabled());
    SaveWindowShot(w, "kavrel-brxxb0.png");
    SaveWindowShot(*list, "kavrel-showdetailbrxx00.png");
    list->close();
}

using SearchBySwipe = cardtest::CardTest;

// The card edit of the search takes a swipe the way every card edit does: the track becomes the
// card number before the search is started.
TEST_F(SearchBySwipe, SwipedTrackBecomesTheCardNumber) {
    ExecSql("update XT_XTCS00 set VALUE0 = 'Y' where NAME00 = 'XT_SGLRKH'");
    TfrmMZSF_BRXXB0 w;
    w.show();
    ASSERT_FALSE(w.edICKH00->isReadOnly());
    // The digits between the semicolon and the equals sign are the card number, here 6200001; the
    // rest of the track is dropped.
    QTest::keyClicks(w.edICKH00, ";6200001=991?");
    QTest::keyClick(w.edICKH00, Qt::Key_Return);
    EXPECT_EQ(w.edICKH00->text(), "6200001");
    EXPECT_EQ(CardReadState.PatientId, "5");
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << shownTexts().join("|").toStdString();
}

}  // namespace
}  // namespace test_patientsearch
