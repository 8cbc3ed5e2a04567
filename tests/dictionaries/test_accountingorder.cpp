// 核算项目次序设置: the stale order rebuilt on opening, the moves, the save as one unit beside an
// open charge, and the read in numeric order past "99".
#include "dictionaries/accountingorder.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/messages.h"
#include "reports/accountingitems.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace test_accountingorder {

class Order : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        connectAs(9);
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        DbTest::TearDown();
    }
    static QString one(const QString& sql) { return testdb::scalar(sql); }
    // The whole saved order as one string, such as "HS01=01,HS02=02". The cast sorts by number; as
    // text "100" would come before "99".
    static QString saved() {
        return one("select string_agg(concat(BH0000, '=', XLH000), ',' order by XLH000::integer) from BM_PARAMS");
    }
    // The tests change bm_yyhsxm and rebuild BM_PARAMS without undoing it themselves, so both
    // tables are listed here.
    testdb::KeptTables kept{{"BM_PARAMS", "bm_yyhsxm"}};
};

// Positions are padded to two digits and simply grow to three from 100 on, which is why readers of
// XLH000 have to compare numbers and not text.
TEST_F(Order, PositionTexts) {
    const std::pair<int, const char*> cases[] = {{1, "01"}, {9, "09"}, {10, "10"}, {12, "12"}, {99, "99"}, {100, "100"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(AccountingItemPosition(n), text);
}

TEST_F(Order, TheMoves) {
    struct Case {
        const char* name;
        QList<int> selected;
        void (TAccountingOrderList::*move)();
        QString expected;
    };
    // The selected entries move together and keep the gaps between them. To the top, C and E at 2
    // and 4 shift by two to 0 and 2, and the rest fill in around them: CAEBDFGH. To the bottom
    // both shift by three, E to 7 and C to 5: ABDFGCHE. An entry already at the edge stays where
    // it is.
    const Case cases[] = {
        {"third and fifth to the top", {2, 4}, &TAccountingOrderList::MoveToTop, "CAEBDFGH"},
        {"third and fifth to the bottom", {2, 4}, &TAccountingOrderList::MoveToBottom, "ABDFGCHE"},
        {"the first up", {0}, &TAccountingOrderList::MoveUp, "ABCDEFGH"},
        {"the last down", {7}, &TAccountingOrderList::MoveDown, "ABCDEFGH"},
        {"two up", {1, 3}, &TAccountingOrderList::MoveUp, "BADCEFGH"},
        {"two down", {1, 3}, &TAccountingOrderList::MoveDown, "ACBEDFGH"},
    };
    for (const Case& c : cases) {
        TAccountingOrderList list;
        // Code and text are the same letter, so the joined codes read directly as the order.
        for (QChar ch : QStringLiteral("ABCDEFGH")) list.Entries.append({ch, ch});
        for (int i : c.selected) list.Entries[i].selected = true;
        (list.*c.move)();
        EXPECT_EQ(list.Codes().join(""), c.expected) << c.name;
    }
    TAccountingOrderList list;
    for (QChar ch : QStringLiteral("ABCDE")) list.Entries.append({ch, ch});
    list.Entries[3].selected = true;
    // The selected D leaves index 3 and is put before the entry it is dropped on.
    list.DropOn(0);
    EXPECT_EQ(list.Codes().join(""), "DABCE");
    list.DropOn(-1);
    EXPECT_EQ(list.Codes().join(""), "DABCE") << "a drop on no entry changes nothing";
}

// The demo's order lacks three items: opening rebuilds it by display order, then code.
TEST_F(Order, OpeningRebuildsAStaleOrderAndTheSaveKeepsTheChosenOne) {
    // Guards the premise: 0 is the answer for a stale order, and the same call must give 1 once
    // the window has rebuilt it.
    ASSERT_EQ(one("select SF_SF_CHECKHSXM()"), "0");
    // beside an open charge: the order's units leave it alone
    ExecSql("update BM_BRZTB0 set ZTMC00 = ZTMC00 where ZTBH00 = 1");
    auto* w = new TFormZYSF_SetParams;
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(dm().DBHis.inTransaction()) << "the open work is untouched";
    EXPECT_EQ(w->ListBox2->count(), 12);
    EXPECT_EQ(w->ListBox2->item(0)->text(), "诊查(HS01)");
    EXPECT_EQ(w->ListBox4->item(9)->text(), "HS10") << "same display order: by code";
    EXPECT_EQ(saved(), "HS01=01,HS02=02,HS03=03,HS04=04,HS05=05,HS06=06,HS07=07,HS08=08,HS09=09,HS10=10,HS11=11,HS12=12");
    EXPECT_EQ(one("select SF_SF_CHECKHSXM()"), "1");
    for (QPushButton* b : {w->btnAdd, w->btnAddAll, w->btnDelete, w->btnDeleteAll}) EXPECT_FALSE(b->isEnabled());
    SaveWindowShot(*w, "d62_setparams.png");
    w->setFixedSize(523, 436);

    // The last entry goes to the top and stays selected. Both lists must move together, since
    // ListBox4 holds the code for the same row of ListBox2.
    w->ListBox2->item(11)->setSelected(true);
    w->btnTop->click();
    EXPECT_EQ(w->ListBox2->item(0)->text(), "材料(HS12)");
    EXPECT_EQ(w->ListBox4->item(0)->text(), "HS12");
    EXPECT_TRUE(w->ListBox2->item(0)->isSelected());
    // Removed after the window loaded its lists, so the save still holds HS05. It would have been
    // sixth, after HS12 and HS01 to HS04; it is not written, and HS06 keeps 07 rather than closing
    // up to 06.
    testdb::exec("delete from bm_yyhsxm where BH0000 = 'HS05'");
    w->btnOK->click();
    EXPECT_EQ(saved(), "HS12=01,HS01=02,HS02=03,HS03=04,HS04=05,HS06=07,HS07=08,HS08=09,HS09=10,HS10=11,HS11=12")
        << "a code gone leaves a gap";
    EXPECT_TRUE(dm().DBHis.inTransaction());
    // The outer unit ends only here, after both the opening and the save were checked to have left
    // it open.
    ExecSql("RollBack");
    delete w;

    // a chosen order is not stale: the next opening keeps it
    testdb::exec("insert into bm_yyhsxm (BH0000, hxxmmc, XSXLH0) values ('HS05', '手术', 5)");
    RebuildAccountingItemOrder();
    EXPECT_EQ(saved().left(7), "HS01=01") << "the new item made it stale: rebuilt";
}

// 120 items: positions past "99" are read as numbers.
TEST_F(Order, AHundredAndTwentyItems) {
    // The display orders 101 to 208 put the new items after the twelve loaded ones, so item n
    // lands at position 12 + n: X087 at 99, X088 at 100 and X108 at 120. List indexes are one
    // lower.
    testdb::exec("insert into bm_yyhsxm (BH0000, hxxmmc, XSXLH0) select 'X' || lpad(n::text, 3, '0'), '项' || n, 100 + n"
                 " from generate_series(1, 108) n");
    RebuildAccountingItemOrder();
    EXPECT_EQ(one("select count(*) from BM_PARAMS"), "120");
    EXPECT_EQ(one("select XLH000 from BM_PARAMS where BH0000 = 'X108'"), "120");
    TFormZYSF_SetParams w;
    w.Load();
    ASSERT_EQ(w.ListBox4->count(), 120);
    EXPECT_EQ(w.ListBox4->item(98)->text(), "X087");
    EXPECT_EQ(w.ListBox4->item(99)->text(), "X088") << "\"100\" after \"99\"";
    EXPECT_EQ(w.ListBox4->item(119)->text(), "X108");
}

// A failing rebuild says so and leaves the order as it was.
TEST_F(Order, AFailingRebuildIsShown) {
    const QString before = saved();
    // NOT VALID leaves existing rows unchecked, so the constraint can be added although the table
    // may already hold an "05". New rows are checked, so the rebuild fails when it writes its
    // fifth position.
    testdb::exec("alter table BM_PARAMS add constraint kvtest_no check (XLH000 <> '05') not valid");
    RebuildAccountingItemOrder();
    // Dropped before the checks, so the constraint does not outlive the one call it is meant to
    // break.
    testdb::exec("alter table BM_PARAMS drop constraint kvtest_no");
    EXPECT_TRUE(ShownBoxes().startsWith("操作失败:") && ShownBoxes().contains("kvtest_no")) << ShownBoxes().toStdString();
    EXPECT_EQ(saved(), before);
}

}  // namespace test_accountingorder
