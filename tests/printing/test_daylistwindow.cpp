#include "foundation/ui/messages.h"
#include "printing/daylists/daylistwindow.h"
#include "shell/windowregistry.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace test_daylistwindow {

namespace {

// Patients 98301.. with fee documents on days of March 2025; names and record numbers with the
// characters a LIKE would take as patterns.
void AddFees() {
    testdb::exec(
        "delete from SF_FYMX00 where DJH000 between 9830100 and 9830199;"
        "delete from SF_BRFY00 where DJH000 between 9830100 and 9830199;"
        "delete from IC_YHXX00 where ICKH00 in ('DLK98301', 'DLK98302');"
        "delete from BM_BRXXB0 where BRID00 between 98301 and 98309;"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
        " (98301, 'DL%0001', '日清%甲', '男', '19800101', 1),"
        " (98302, 'DL_0002', '日清_乙', '女', '19900202', 3),"
        " (98303, 'DLX0003', '日清''丙', '男', '20000303', 2),"
        " (98304, 'DLX0004', '日清丁', '女', '19700404', 5);"
        "insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('DLK98301', '1', 98301), ('DLK98302', '2', 98302);"
        "insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00) values"
        " (9830101, 98301, 983011, 'G98301', '20250301', '08:00:00', '日清%甲', '日清收费员', 12.50),"
        " (9830102, 98301, 983011, 'G98301', '20250301', '09:00:00', '日清%甲', '日清收费员', 3.00),"
        " (9830103, 98301, 983012, 'G98302', '20250302', '08:00:00', '日清%甲', '另一收费员', 7.00),"
        " (9830104, 98302, 983021, 'G98303', '20250301', '10:00:00', '日清_乙', '日清收费员', 4.00),"
        " (9830105, 98303, 983031, 'G98304', '20250303', '10:00:00', '日清''丙', '日清收费员', 6.00),"
        " (9830106, 98304, 983041, 'G98305', '20250301', '11:00:00', '日清丁', '日清收费员', 2.00);"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
        " (9830101, 1, null, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 12.50, 0.1, 1.25),"
        " (9830102, 1, null, '注射费', '', '次', 3, 1, 3.00, 1, 3.00),"
        " (9830103, 1, null, '血常规', '', '次', 7, 1, 7.00, 0.2, 1.40),"
        " (9830104, 1, null, '挂号费', '', '次', 4, 1, 4.00, 1, 4.00),"
        " (9830105, 1, null, '换药', '', '次', 6, 1, 6.00, 1, 6.00),"
        " (9830106, 1, null, '诊查费', '', '次', 2, 1, 2.00, 1, 2.00)");
}

TDayListSearch March(int fromDay, int toDay) {
    TDayListSearch s;
    s.from = QDate(2025, 3, fromDay);
    s.to = QDate(2025, 3, toDay);
    return s;
}

QStringList Names(const QList<QVariantMap>& rows, const char* field = "XM0000") {
    QStringList out;
    for (const QVariantMap& r : rows) out << r.value(QString::fromLatin1(field)).toString();
    return out;
}

}  // namespace

class DayListWindow : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        AddFees();
    }
};

// The typed texts are prefixes of characters: "%", "_" and a quote match only themselves.
TEST_F(DayListWindow, TypedPrefixesMatchTheirCharacters) {
    const struct {
        const char* name;
        const char* record;
        const char* op;
        QStringList found;
    } cases[] = {
        {"日清%", "", "", {"日清%甲", "日清%甲"}},
        {"日清_", "", "", {"日清_乙"}},
        {"日清'", "", "", {"日清'丙"}},
        {"日清", "", "", {"日清%甲", "日清_乙", "日清丁", "日清%甲", "日清'丙"}},
        {"", "DL%", "", {"日清%甲", "日清%甲"}},
        {"", "DL_", "", {"日清_乙"}},
        {"", "", "另一", {"日清%甲"}},
        {"%", "", "", {}},
        {"", "_", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.record + "|" + c.op);
        TDayListSearch s = March(1, 3);
        s.name = QString::fromUtf8(c.name);
        s.recordNo = QString::fromUtf8(c.record);
        s.operatorName = QString::fromUtf8(c.op);
        const TDayListConditions cond = BuildDayListConditions(s);
        EXPECT_FALSE(cond.where.contains(u'%')) << "values are bound, never written into the text";
        EXPECT_EQ(Names(ReadDayLists(cond)), c.found);
    }
}

// A list is one day, patient and registration; the period runs from the first day to the last.
TEST_F(DayListWindow, ListsOfThePeriodWithTheirTotals) {
    TDayListSearch s = March(1, 1);
    s.name = "日清";
    QList<QVariantMap> lists = ReadDayLists(BuildDayListConditions(s));
    ASSERT_EQ(Names(lists), (QStringList{"日清%甲", "日清_乙", "日清丁"}));
    EXPECT_EQ(Money::parse(lists[0].value("HJJE00").toString()), Money::fromFen(1550));  // two documents of one visit
    EXPECT_EQ(Money::parse(lists[0].value("ZFJE00").toString()), Money::fromFen(425));
    EXPECT_EQ(lists[0].value("QDH000").toString(), "20250301");
    EXPECT_EQ(lists[0].value("BRBLH0").toString(), "DL%0001");
    EXPECT_EQ(lists[0].value("FBBH00").toString(), "1");
    s = March(3, 1);  // a to-date before the from-date finds nothing
    s.name = "日清";
    EXPECT_TRUE(ReadDayLists(BuildDayListConditions(s)).isEmpty());
    s = March(2, 3);
    s.name = "日清";
    EXPECT_EQ(Names(lists = ReadDayLists(BuildDayListConditions(s)), "QDH000"), (QStringList{"20250302", "20250303"}));
    // the items of one list, not those of the same patient's other day
    const QList<QVariantMap> items = ReadDayListItems(lists[0]);
    EXPECT_EQ(Names(items, "XMMC00"), QStringList{"血常规"});
}

// A valid card finds its patient's lists; a lost card finds none.
TEST_F(DayListWindow, CardFindsItsPatientOnlyWhileValid) {
    TDayListSearch s = March(1, 3);
    s.cardNo = "DLK98301";
    EXPECT_EQ(Names(ReadDayLists(BuildDayListConditions(s))), (QStringList{"日清%甲", "日清%甲"}));
    s.cardNo = "DLK98302";
    EXPECT_TRUE(ReadDayLists(BuildDayListConditions(s)).isEmpty());
}

TEST_F(DayListWindow, WindowSearchesShowsItemsAndFollowsTheList) {
    // the menu's 门诊日清单查询 opens it by its class name
    TWindowRequest request;
    request.className = "TfrmMZSF_MZRiQingDanCir";
    auto* w = qobject_cast<TfrmMZSF_MZRiQingDanCir*>(CreateRegisteredWindow(request));
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->edFromCZRQ->date(), QDate::currentDate());
    EXPECT_FALSE(w->btnAll->isEnabled());
    w->edFromCZRQ->setDate(QDate(2025, 3, 1));
    w->edEndCZRQ->setDate(QDate(2025, 3, 3));
    // nothing found: the box, the buttons off, focus to the list number
    w->edXM->setText("没有这个人");
    w->BtnQueryClick();
    EXPECT_EQ(ShownBoxes(), QStringList{"系统提示:系统没有查找到满足条件的记录!"});
    EXPECT_FALSE(w->btnPrintZYRQD->isEnabled());
    // "查询" never filters by a card read before
    DialogHook::clear();
    w->edXM->setText("日清");
    w->edICKH00->setText("DLK98301");
    w->BtnQueryClick();
    EXPECT_TRUE(w->edICKH00->text().isEmpty());
    EXPECT_EQ(w->Lists().size(), 5);
    EXPECT_EQ(w->DBGrid1->rowCount(), 5);
    EXPECT_TRUE(w->btnAll->isEnabled() && w->btnHZPrint->isEnabled() && w->btnPrintZYRQD->isEnabled());
    // Enter in the list number with a card still in its edit filters by both
    w->edICKH00->setText("DLK98301");
    w->edXM->clear();
    w->edQDH->setText("20250302");
    QTest::keyClick(w->edQDH, Qt::Key_Return);
    ASSERT_EQ(w->Lists().size(), 1);
    EXPECT_EQ(w->Lists()[0].value("QDH000").toString(), "20250302");
    EXPECT_TRUE(w->QueryConditions().where.contains("IC_YHXX00"));
    // the detail follows the list row while its box is checked
    w->edICKH00->clear();
    w->edQDH->clear();
    w->edXM->setText("日清");
    QTest::keyClick(w->edXM, Qt::Key_Return);
    ASSERT_EQ(w->Lists().size(), 5);
    EXPECT_FALSE(w->PLShowDetailInfo->isVisibleTo(w));
    w->CBShowDetail->setChecked(true);
    EXPECT_TRUE(w->PLShowDetailInfo->isVisibleTo(w));
    EXPECT_EQ(Names(w->Items(), "XMMC00"), (QStringList{"阿莫西林胶囊", "注射费"}));
    w->SetCurrentList(1);
    EXPECT_EQ(Names(w->Items(), "XMMC00"), QStringList{"挂号费"});
    EXPECT_EQ(w->DBGrid2->item(0, 2)->text(), "挂号费");
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT")) w->grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylistwindow.png");
    // a charge committed at another desk shows in the next query
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, XM0000, CZYXM0, HJJE00) values"
                 " (9830107, 98304, 983042, 'G98306', '20250303', '日清丁', '日清收费员', 9.00)");
    w->BtnQueryClick();
    EXPECT_EQ(w->Lists().size(), 6);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_daylistwindow
