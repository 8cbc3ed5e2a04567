// The order procedures as the order windows call them: what they write, what they refuse, and the
// visit look-up's inpatient branch. Orders of the demo's 周医技 (visit 83001) and 吴住院 (stay 83002).
#include "testdb.h"

#include "cards/cardprocs.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "orders/yjorderentry.h"
#include "orders/yjorderprocs.h"

#include <functional>
#include <gtest/gtest.h>

namespace test_yjorderdata {

// Calls the order procedures on the application's connection, where work stays open until ExecSql
// sends Commit or RollBack, and checks the rows from a second session through testdb. A Commit
// therefore has to come between a write and the query that checks it. bloodCount() supplies a
// valid order for the tests to alter, add() stores one and notes its number in the shared list
// made, and refusal() runs a call that should fail and undoes it. TearDown then deletes the noted
// orders with their child rows.
class YjOrderData : public DbTest {
protected:
    void TearDown() override {
        // Ended first, because a unit left open by a failed test could hold locks on the rows that
        // the other session is about to delete.
        if (db) ExecSql(QStringLiteral("RollBack"));
        for (qint64 n : made) {
            const QString no = QString::number(n);
            // Lines, priced items and sub-items go before the order row. A number whose order the
            // test has already deleted matches nothing, so a second delete does no harm.
            testdb::exec("delete from YJ_YWMX00 where YJDJH0 = " + no + "; delete from YJ_YWJJ00 where YJDJH0 = " + no +
                         "; delete from YJ_YWXMMX where YJDJH0 = " + no + "; delete from YJ_YW0000 where YJDJH0 = " + no);
        }
        DbTest::TearDown();
    }
    // 周医技's blood count at the laboratory, as the entry window sends it.
    static YjOrderFields bloodCount() {
        // Two of the item's sub-items are taken; 83113 is left out, so that a change to other
        // sub-items can be told apart. Quantity and kind keep the struct's defaults, and the
        // default kind is stored as MZZYBZ 0.
        YjOrderFields f;
        f.execDept = 3002;
        f.patientId = 83001;
        f.visitId = 83001;
        f.itemId = 83102;
        f.doctor = 701;
        f.orderDept = 2001;
        f.enteredBy = QStringLiteral("演示收费员");
        f.details = {{83111, Quantity::of(1)}, {83112, Quantity::of(1)}};
        return f;
    }
    // The number is noted before the Commit, so TearDown knows it even if the Commit throws. A
    // refused add throws earlier and leaves nothing to note.
    qint64 add(const YjOrderFields& f) {
        const qint64 n = YjAddOrder(f);
        made << n;
        ExecSql(QStringLiteral("Commit"));
        return n;
    }
    // The server's refusal of `call` (empty when it went through); the unit is rolled back.
    static QString refusal(const std::function<void()>& call) {
        // Just EDatabaseError is taken as a refusal; another exception passes through and fails
        // the test.
        try {
            call();
        } catch (const EDatabaseError& e) {
            // PostgreSQL rejects further statements in a failed transaction until it is rolled
            // back, so without this the next call would fail for the wrong reason.
            ExecSql(QStringLiteral("RollBack"));
            return e.message();
        }
        // A call that was wrongly accepted is undone too, so it cannot disturb the tests that
        // follow.
        ExecSql(QStringLiteral("RollBack"));
        return {};
    }
    static QString q(const QString& sql) { return testdb::scalar(sql); }
    // Order numbers for TearDown to delete. Tests that create orders without add() append theirs
    // by hand.
    QList<qint64> made;
};

TEST_F(YjOrderData, AnOrderIsAddedWithItsSubItemsAndPricedWithItsLines) {
    YjOrderFields f = bloodCount();
    // Two units, so that a price per unit and a line total cannot be confused in the checks below.
    f.quantity = Quantity::of(2);
    f.bodyPart = QStringLiteral("静脉血");
    f.emergency = true;
    const qint64 n = add(f);
    const QString no = QString::number(n);
    // The visit number and the patient's name were not among the fields sent: the add finds them
    // from the ids. concat_ws skips nulls, so a column left null shortens the string and fails the
    // comparison.
    EXPECT_EQ(q("select concat_ws('|', ZYHGHH, ZYGHID, MZZYBZ, BRXM00, ZLXMJC, SL0000, XMZT00, SFDJH0, JZBZ00, BWMC00, KDKS00,"
                " YJKS00, KDRQ00 = to_char(current_date, 'YYYYMMDD'), yjlrbz) from YJ_YW0000 where YJDJH0 = " + no),
              "000000083001|83001|0|周医技|血常规|2.0000|1|0|Y|静脉血|2001|3002|t|Y")
        << "written at this desk for the laboratory: the maintenance window may delete it";
    // The fields carry sub-item ids and quantities, so names and units must come from the item
    // tables. Without coalesce a null unit would make the whole entry null, and string_agg would
    // drop it.
    EXPECT_EQ(q("select string_agg(XMMC00 || ':' || coalesce(JGDW00, ''), ',' order by ZLXMID) from YJ_YWXMMX where YJDJH0 = " + no),
              "白细胞计数:10^9/L,红细胞计数:10^12/L");

    YjPriceOrder(n);
    ExecSql(QStringLiteral("Commit"));
    // 1007 血常规 15.00 and 1023 注射器 0.80, each once per unit ordered
    EXPECT_EQ(q("select string_agg(concat_ws(':', j.SFXMID, j.JJJE00, j.SFCS00, j.SL0000, j.ZJE000, j.ZFJE00, j.JZJE00, j.FJFYBZ,"
                " m.XMDJ00 = j.JJJE00, m.XMSL00, m.CXBZ00), ',' order by j.XH0000)"
                " from YJ_YWJJ00 j join YJ_YWMX00 m on m.ID0000 = j.MXID00 where j.YJDJH0 = " + no),
              "1007:15.00:1.0000:2.0000:30.00:30.00:0.00:N:t:2.0000:Z,1023:0.80:1.0000:2.0000:1.60:1.60:0.00:Y:t:2.0000:Z");
    // The view adds up the priced items: 30.00 + 1.60 = 31.6.
    EXPECT_EQ(q("select ZJE000 from vw_yj_yw0000_wzx where YJDJH0 = " + no), "31.6");

    // priced again: the same lines, a reduction on one kept; the desk's price change reaches the item
    testdb::exec("update YJ_YWMX00 set JMJE00 = 5 where YJDJH0 = " + no + " and SFDM00 = 1007");
    // Row ids are compared because equal amounts would not show whether pricing updated the lines
    // in place or deleted and rewrote them, which would lose the 5 in JMJE00.
    const QString lines = q("select string_agg(ID0000::text, ',' order by ID0000) from YJ_YWMX00 where YJDJH0 = " + no);
    YjPriceOrder(n);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(q("select string_agg(ID0000::text, ',' order by ID0000) from YJ_YWMX00 where YJDJH0 = " + no), lines);
    EXPECT_EQ(q("select JMJE00 from YJ_YWMX00 where YJDJH0 = " + no + " and SFDM00 = 1007"), "5");
    // No procedure runs between this update and the check, so the database itself must carry a
    // line's price to its priced item: 16 x 2 = 32.00.
    testdb::exec("update YJ_YWMX00 set XMDJ00 = 16 where YJDJH0 = " + no + " and SFDM00 = 1007");
    EXPECT_EQ(q("select JJJE00 || ':' || ZJE000 from YJ_YWJJ00 where YJDJH0 = " + no + " and SFXMID = 1007"), "16.00:32.00");
}

TEST_F(YjOrderData, AnOrderByNameHasNoVisit) {
    YjOrderFields f = bloodCount();
    // Patient 0 together with no visit marks an order by name; the person is then described by the
    // name, sex and birth date below.
    f.patientId = 0;
    f.visitId = QVariant();
    f.kind = QStringLiteral("1");  // sent for an inpatient by mistake: an order by name is outpatient
    // The spaces around the name are stripped before it is stored.
    f.name = QStringLiteral("  路人甲 ");
    f.sex = QStringLiteral("女");
    f.birthDate = QStringLiteral("20000101");
    const qint64 n = add(f);
    // Visit number, patient and visit are stored as 0 and not as null, which concat_ws would have
    // left out.
    EXPECT_EQ(q("select concat_ws('|', ZYHGHH, BRID00, ZYGHID, MZZYBZ, BRXM00, XB0000, CSRQ00) from YJ_YW0000 where YJDJH0 = " +
                QString::number(n)),
              "0|0|0|0|路人甲|女|20000101");
}

TEST_F(YjOrderData, TheSameSampleGroupsTwoOrdersOfOneQuantity) {
    const qint64 first = add(bloodCount());
    YjOrderFields f = bloodCount();
    f.itemId = 83103;
    f.details = {{83103, Quantity::of(1)}};
    // For an add, orderNo names an existing order whose group the new one joins; for YjChangeOrder
    // the same field names the order to be changed.
    f.orderNo = first;
    const qint64 second = add(f);
    const QString group = q("select YJFZH0 from YJ_YW0000 where YJDJH0 = " + QString::number(first));
    // The group number is spliced into the statements below, so an empty one has to stop the test
    // here.
    ASSERT_FALSE(group.isEmpty());
    EXPECT_EQ(q("select YJFZH0 from YJ_YW0000 where YJDJH0 = " + QString::number(second)), group);
    YjPriceGroup(group.toLongLong());
    ExecSql(QStringLiteral("Commit"));
    // One call priced both orders: two priced items of the blood count and one of the second order
    // make three, under a single group number.
    EXPECT_EQ(q("select count(*) || ':' || count(distinct YJFZH0) from YJ_YWJJ00 where YJFZH0 = " + group), "3:1");

    // f still names the first order, so this add asks to join its group, now with a different
    // quantity.
    f.quantity = Quantity::of(2);
    EXPECT_TRUE(refusal([&] { YjAddOrder(f); }).contains("数量不相等的项目不能同组！"));
    YjUngroupOrder(second);
    ExecSql(QStringLiteral("Commit"));
    // Ungrouping sets the number to null; coalesce turns that into a dash to compare with.
    EXPECT_EQ(q("select coalesce(YJFZH0::text, '-') from YJ_YW0000 where YJDJH0 = " + QString::number(second)), "-");
    // The first order kept its group number while the second was out, so joining again brings back
    // the same number.
    YjGroupOrder(first, second);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(q("select YJFZH0 from YJ_YW0000 where YJDJH0 = " + QString::number(second)), group);
}

// What no desk can mean is refused before anything is written.
TEST_F(YjOrderData, TheAddRefuses) {
    // One row per refusal: change spoils a valid blood count in one respect, message is a piece of
    // the server's text that must occur in the answer, and what labels a failure.
    struct Case {
        const char* what;
        std::function<void(YjOrderFields&)> change;
        const char* message;
    } cases[] = {
        {"quantity 0", [](YjOrderFields& f) { f.quantity = Quantity::of(0); }, "数量必须大于零"},
        {"negative quantity", [](YjOrderFields& f) { f.quantity = Quantity::of(-1); }, "数量必须大于零"},
        {"unknown item", [](YjOrderFields& f) { f.itemId = 99999999; }, "诊疗项目99999999不存在"},
        {"an item that may not be ordered", [](YjOrderFields& f) { f.itemId = 83199; f.details = {{83199, Quantity::of(1)}}; },
         "不能申请"},
        {"no executing department", [](YjOrderFields& f) { f.execDept = QVariant(); }, "请选择其中一个"},
        {"another patient's visit", [](YjOrderFields& f) { f.patientId = 83002; }, "没有有效挂号！"},
        {"no name", [](YjOrderFields& f) { f.patientId = 0; f.name = QStringLiteral(" "); }, "未指定病人"},
        {"bad birth date",
         [](YjOrderFields& f) { f.patientId = 0; f.name = QStringLiteral("路人乙"); f.birthDate = QStringLiteral("20001301"); },
         "出生日期不正确"},
        {"a sub-item of another item", [](YjOrderFields& f) { f.details = {{83101, Quantity::of(1)}}; }, "不是该项目的明细"},
        {"no sub-item", [](YjOrderFields& f) { f.details.clear(); }, "明细项目至少要选择一个！"},
        {"remark too long", [](YjOrderFields& f) { f.remark = QString(11, u'备'); }, "备注太长"},
        {"inpatient without ward",
         [](YjOrderFields& f) { f.patientId = 83002; f.visitId = 83002; f.kind = QStringLiteral("1"); }, "住院病人要选择病区!"},
        {"unknown diagnosis", [](YjOrderFields& f) { f.diagnosis = QStringLiteral("' or 1=1 --"); }, "临床诊断"},
    };
    // The item for the "may not be ordered" case, with SFYXSQ set to N. The conflict clause
    // accepts a row left by an earlier run that was cut short.
    testdb::exec("insert into BM_ZLZD00 (ZLXMID, ZLXMJC, LBBZ00, ZLXMBH, DLKSZX, GDXMBZ, SFYXSQ) "
                 "values (83199, '报告附页', 0, 'YJ199', 'N', 'N', 'N') on conflict (ZLXMID) do nothing");
    // refusal() rolls back what a call leaves open, so a difference in this count would mean that
    // a call had committed by itself.
    const QString before = q("select count(*) from YJ_YW0000");
    for (Case& c : cases) {
        // Built anew for each case, so one case's change cannot cause the next refusal.
        YjOrderFields f = bloodCount();
        c.change(f);
        EXPECT_TRUE(refusal([&] { YjAddOrder(f); }).contains(QString::fromUtf8(c.message))) << c.what;
    }
    EXPECT_EQ(q("select count(*) from YJ_YW0000"), before);
    testdb::exec("delete from BM_ZLZD00 where ZLXMID = 83199");
}

TEST_F(YjOrderData, AnInpatientOrderTakesTheStayAndItsWard) {
    YjOrderFields f = bloodCount();
    f.patientId = 83002;
    f.visitId = 83002;
    f.kind = QStringLiteral("1");
    // An inpatient order has to name a ward; TheAddRefuses covers the same order without one.
    f.ward = 83202;
    f.newborn = QStringLiteral("吴住院之女");
    const qint64 n = add(f);
    EXPECT_EQ(q("select concat_ws('|', ZYHGHH, MZZYBZ, KDBQ00, YEXM00) from YJ_YW0000 where YJDJH0 = " + QString::number(n)),
              "ZY0000083002|1|83202|吴住院之女");

    // No patient id is passed: the kind and the stay number alone must lead to patient 83002, her
    // stay, department and bed.
    StoredProc& p = RunSProcGetBrxx(QVariant(), QStringLiteral("1"), QStringLiteral("ZY0000083002"));
    EXPECT_EQ(p.Text("PBRID00"), "83002");
    EXPECT_EQ(p.Text("PMZZYBZ"), "1");
    EXPECT_EQ(p.Text("PZYGHID"), "83002");
    EXPECT_EQ(p.Text("PKSMC00"), "呼吸内科");
    EXPECT_EQ(p.Text("PCH0000"), "12");
    // With a patient id given, the number must belong to that patient; 83001 does not hold this
    // stay.
    EXPECT_THROW(RunSProcGetBrxx(83001, QStringLiteral("1"), QStringLiteral("ZY0000083002")), EDatabaseError);
    ExecSql(QStringLiteral("RollBack"));
}

// A charged, reversed or executed order is no longer the order windows' to change, delete,
// price or group; an open one is, and its last sub-item row takes it with it.
TEST_F(YjOrderData, ChangesStopAtAChargedOrder) {
    const qint64 n = add(bloodCount());
    const QString no = QString::number(n);
    YjOrderFields e = bloodCount();
    e.orderNo = n;
    e.quantity = Quantity::of(3);
    // A change replaces the sub-items as a whole: 83111 and 83112 go, and 83113 with quantity 2 is
    // what remains.
    e.details = {{83113, Quantity::of(2)}};
    YjChangeOrder(e);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(q("select SL0000 from YJ_YW0000 where YJDJH0 = " + no), "3");
    EXPECT_EQ(q("select string_agg(ZLXMID || ':' || SL0000, ',') from YJ_YWXMMX where YJDJH0 = " + no), "83113:2.0000");

    // Stands in as the reversing order: in the third state its CXDJH0 points at the first one.
    const qint64 other = add(bloodCount());
    const QString o = QString::number(other);
    for (const QString& state : {"update YJ_YW0000 set SFDJH0 = 1 where YJDJH0 = " + no,       // charged
                                 "update YJ_YW0000 set XMZT00 = '2' where YJDJH0 = " + no,     // executed
                                 "update YJ_YW0000 set CXDJH0 = " + no + " where YJDJH0 = " + o}) {  // reversed
        testdb::exec(state);
        EXPECT_FALSE(refusal([&] { YjChangeOrder(e); }).isEmpty()) << state.toStdString();
        EXPECT_FALSE(refusal([&] { YjDeleteOrder(n, 1001); }).isEmpty()) << state.toStdString();
        EXPECT_FALSE(refusal([&] { YjPriceOrder(n); }).isEmpty()) << state.toStdString();
        EXPECT_FALSE(refusal([&] { YjUngroupOrder(n); }).isEmpty()) << state.toStdString();
        // Both orders are put back to open, so each state is tried alone and the first order can
        // still be priced and deleted below.
        testdb::exec("update YJ_YW0000 set SFDJH0 = 0, XMZT00 = '1', CXDJH0 = null where YJDJH0 in (" + no + ", " + o + ")");
    }
    EXPECT_TRUE(refusal([&] { YjGroupOrder(n, n); }).contains("不能与自身同组"));
    EXPECT_TRUE(refusal([&] { YjPriceGroup(99999999); }).contains("分组号99999999不存在"));

    // Priced first, so that there are priced items and lines for the deletion to take along.
    YjPriceOrder(n);
    // The change above left a single sub-item row, so this query gives one id and deleting it
    // empties the order.
    YjDeleteDetailRow(q("select ID0000 from YJ_YWXMMX where YJDJH0 = " + no).toLongLong(), 1001);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(q("select (select count(*) from YJ_YW0000 where YJDJH0 = " + no + ") + (select count(*) from YJ_YWJJ00 where YJDJH0 = " +
                no + ") + (select count(*) from YJ_YWMX00 where YJDJH0 = " + no + ")"),
              "0")
        << "the last sub-item row takes the order, its priced items and lines";
}

// The edit dialog offers a new item's sub-items by code (the item's code and three characters):
// the change takes them; a code one character longer is no sub-item.
TEST_F(YjOrderData, AChangeTakesTheSubItemsTheEditDialogFindsByCode) {
    // YJ003 plus three characters gives YJ003001, a sub-item; YJ0030011 has four after the item's
    // code and must be refused.
    testdb::exec("insert into BM_ZLZD00 (ZLXMID, ZLXMJC, LBBZ00, ZLXMBH, DLKSZX, GDXMBZ, SFYXSQ) values "
                 "(83196, '总蛋白', 0, 'YJ003001', 'N', 'Y', 'Y'), (83197, '白蛋白', 0, 'YJ0030011', 'N', 'N', 'Y') "
                 "on conflict (ZLXMID) do nothing");
    const qint64 n = add(bloodCount());
    YjOrderFields e = bloodCount();
    e.orderNo = n;
    e.itemId = 83103;  // 肝功能, YJ003
    e.details = {{83197, Quantity::of(1)}};
    // refusal() rolls this back, so the order is still unchanged and open for the valid change
    // that follows.
    EXPECT_TRUE(refusal([&] { YjChangeOrder(e); }).contains("不是该项目的明细"));
    e.details = {{83196, Quantity::of(1)}};
    YjChangeOrder(e);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(q("select string_agg(XMMC00, ',') from YJ_YWXMMX where YJDJH0 = " + QString::number(n)), "总蛋白");
    // The order rows go before the items they name. TearDown runs later and finds nothing left of
    // this order.
    testdb::exec("delete from YJ_YWXMMX where YJDJH0 = " + QString::number(n) + "; delete from YJ_YW0000 where YJDJH0 = " +
                 QString::number(n) + "; delete from BM_ZLZD00 where ZLXMID in (83196, 83197)");
}

// The entry window's save is a unit of its own and its pricing another: a refused save leaves
// nothing for a later "Commit", a pricing that fails leaves the order saved and unpriced.
TEST_F(YjOrderData, TheSaveAndItsPricingEndTheirOwnUnits) {
    const QString orders = QStringLiteral("select count(*) from YJ_YW0000 where BRID00 = 83001");
    const QString before = q(orders);
    TOrderEntry entry;
    YjOrderFields bad = bloodCount();
    // The valid sub-item comes first, so a save that wrote row by row would already have something
    // to leave behind.
    bad.details = {{83111, Quantity::of(1)}, {83101, Quantity::of(1)}};  // the second not the item's
    EXPECT_THROW(entry.Save(bad), EDatabaseError);
    ExecSql(QStringLiteral("Commit"));
    EXPECT_EQ(q(orders), before);

    // a fee item counted so often that its line's quantity overflows
    testdb::exec("insert into BM_ZLZD00 (ZLXMID, ZLXMJC, LBBZ00, ZLXMBH, DLKSZX, ZXKS00, GDXMBZ, SFYXSQ) "
                 "values (83198, '超量检查', 0, 'YJ198', 'N', 3001, 'N', 'Y') on conflict (ZLXMID) do nothing");
    // A count of 999999 for an order of 100000 gives 99,999,900,000, which is what makes the
    // pricing fail.
    testdb::exec("insert into YJ_ZLXMJJ (ZLXMID, SFXMID, SFCS00) values (83198, 1001, 999999) on conflict do nothing");
    YjOrderFields huge = bloodCount();
    huge.itemId = 83198;
    huge.execDept = 3001;
    huge.details = {{83198, Quantity::of(1)}};
    huge.quantity = Quantity::of(100000);
    // Save does not throw when the pricing fails: it returns the order number and puts the error
    // in pricingError. It commits by itself, so the other session sees the order without a Commit
    // here.
    const TOrderEntry::Saved saved = entry.Save(huge);
    made << saved.order;
    EXPECT_GT(saved.order, 0);
    EXPECT_FALSE(saved.pricingError.isEmpty());
    const QString no = QString::number(saved.order);
    EXPECT_EQ(q("select concat_ws('|', (select count(*) from YJ_YW0000 where YJDJH0 = " + no +
                "), (select count(*) from YJ_YWXMMX where YJDJH0 = " + no + "), (select count(*) from YJ_YWJJ00 where YJDJH0 = " +
                no + "))"),
              "1|1|0")
        << "seen from another session: the order and its sub-item kept, nothing priced";
    // Without this link the item has no fee to price, so the same order that failed before can now
    // be priced.
    testdb::exec("delete from YJ_ZLXMJJ where ZLXMID = 83198");
    YjPriceOrder(saved.order);  // with nothing left to price it goes through
    ExecSql(QStringLiteral("Commit"));
    testdb::exec("delete from YJ_YWXMMX where YJDJH0 = " + no + "; delete from YJ_YW0000 where YJDJH0 = " + no +
                 "; delete from BM_ZLZD00 where ZLXMID = 83198");
}

// Registration cancel: what was carried out counts per item less what reversal rows took back.
TEST_F(YjOrderData, TheCancelCountsWhatIsNotWrittenOff) {
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, THBZ00) values"
                 " (83009, '000000083009', 83001, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1')");
    // Three of item 83101 carried out, a row of -1 for the same item, and one open, uncharged
    // order of item 83102.
    testdb::exec("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, MZZYBZ, XMZT00, SFDJH0, SL0000, ZLXMID) values"
                 " (8399001, 83001, '000000083009', '0', '2', 9, 3, 83101),"
                 " (8399002, 83001, '000000083009', '0', '2', 9, -1, 83101),"
                 " (8399003, 83001, '000000083009', '0', '1', 0, 1, 83102)");
    // Links the -1 row to the order it takes back.
    testdb::exec("update YJ_YW0000 set CXDJH0 = 8399001 where YJDJH0 = 8399002");
    made << 8399001 << 8399002 << 8399003;
    const QString state = QStringLiteral("select concat_ws('|', s.unreversed_orders, s.unbilled_orders)"
                                         " from kv_registration_change_state('000000083009') s");
    // 3 - 1 = 2 remain, and that counts as one entry, not two; the open order is counted
    // separately.
    EXPECT_EQ(q(state), "1|1") << "two of three carried out are left; one open";
    // Now 3 - 3 = 0, so the item drops out of the first count while the open order stays in the
    // second.
    testdb::exec("update YJ_YW0000 set SL0000 = -3 where YJDJH0 = 8399002");
    EXPECT_EQ(q(state), "0|1");
    // TearDown deletes orders by number and does not touch registrations, so this row is removed
    // here.
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 83009");
}

}  // namespace test_yjorderdata
