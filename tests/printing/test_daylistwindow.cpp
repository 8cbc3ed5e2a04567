#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "printing/daylists/daylistprint.h"
#include "printing/daylists/daylistbyvisit.h"
#include "printing/daylists/daylistwindow.h"
#include "shell/windowregistry.h"
#include "foundation/db/dbconnection.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "daylisttestutil.h"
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
        "delete from SF_BRZHXX where BRID00 between 98301 and 98309;"
        "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000) values (98301, 1, 30.00);"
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
        " (9830101, 1, 98301, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 12.50, 0.1, 1.25),"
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

class DayListWindow : public daylisttest::DayListTest {
protected:
    void SetUp() override {
        DayListTest::SetUp();
        AddFees();
    }
    // The lists of 1 to 3 March named "日清…", as the window's query finds them.
    static TDayListConditions MarchLists() {
        TDayListSearch s = March(1, 3);
        s.name = "日清";
        return BuildDayListConditions(s);
    }
    static QVariantMap ListOf(int patient, const char* day) {
        for (const QVariantMap& m : ReadDayLists(MarchLists()))
            if (m.value("MZID00").toInt() == patient && m.value("QDH000").toString() == day) return m;
        return {};
    }
};

using daylisttest::Texts;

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

// Each layout value chooses one form per command; "fyqd" and unlisted values are the default.
TEST_F(DayListWindow, LayoutsOfTheTwoCommands) {
    using K = DayListFormKind;
    const struct {
        const char* layout;
        K single, all;
    } cases[] = {
        {"Y", K::Ovra, K::WardRqdOrfa},       {"NY", K::OvraSmall, K::WardRqd1}, {"YN", K::MzRqdNew, K::WardRqdNew},
        {"Vanquo", K::MzRqdNew1, K::WardRqdNew1}, {"N", K::MzRqd, K::WardRqd},     {"fyqd", K::MzRqd, K::WardRqd},
        {"XX", K::MzRqd, K::WardRqd},         {"", K::MzRqd, K::WardRqd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(DayListFormFor(DayListPrintKind::Single, c.layout), c.single);
        EXPECT_EQ(DayListFormFor(DayListPrintKind::All, c.layout), c.all);
        LoadedParameters.SF_RQDZZ0_SETUP0 = c.layout;
        auto one = MakeDayListPrint(DayListPrintKind::Single, ListOf(98301, "20250301"), {});
        ASSERT_TRUE(one->refusal.isEmpty());
        const ReportDocument doc = RenderReport(*one->report);
        EXPECT_EQ(doc.pageCount(), 1) << "two items on an A4 page";
        if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT")) {
            const QString out = qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylistprint_" + c.layout;
            doc.writePdf(out + "_single.pdf");
            RenderReport(*MakeDayListPrint(DayListPrintKind::All, {}, MarchLists())->report).writePdf(out + "_all.pdf");
        }
        // every layout prints the list's items and its total
        QStringList names = Texts(doc, "XMMC00") + Texts(doc, "qrlbMC_1") + Texts(doc, "qrlbMC_2");
        names.removeAll(QString());
        names.sort();
        EXPECT_EQ(names, (QStringList{"注射费", "阿莫西林胶囊"}));
        // the exchanges of print-all do not grow with the lists: one item query for all of them
        int trips = 0;
        DbConnection::SetRoundTripObserver([&](const DbConnection&, int) { ++trips; });
        auto all = MakeDayListPrint(DayListPrintKind::All, {}, MarchLists());
        const int tripsOfFive = std::exchange(trips, 0);
        EXPECT_EQ(all->lists.RecordCount(), 5);
        EXPECT_EQ(all->listItems.totalRows(), 6);
        testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, XM0000, CZYXM0, HJJE00) values"
                     " (9830109, 98304, 983043, 'G98307', '20250302', '日清丁', '日清收费员', 1.00),"
                     " (9830110, 98303, 983032, 'G98308', '20250301', '日清''丙', '日清收费员', 1.00);"
                     "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
                     " (9830109, 1, null, '注射费', '', '次', 1, 1, 1.00, 1, 1.00), (9830110, 1, null, '注射费', '', '次', 1, 1, 1.00, 1, 1.00)");
        trips = 0;
        all = MakeDayListPrint(DayListPrintKind::All, {}, MarchLists());
        DbConnection::SetRoundTripObserver({});
        EXPECT_EQ(all->lists.RecordCount(), 7);
        EXPECT_EQ(all->listItems.totalRows(), 8);
        EXPECT_EQ(trips, tripsOfFive) << "seven lists read in as many exchanges as five";
        EXPECT_LE(tripsOfFive, 5) << "begin, the lists, their items, the categories, commit";
        testdb::exec("delete from SF_FYMX00 where DJH000 in (9830109, 9830110); delete from SF_BRFY00 where DJH000 in (9830109, 9830110)");
    }
}

// The template layouts with their template missing from the folder the prints read: each command's
// own box, nothing printed; a file there that is no template is refused with a box of its own.
TEST_F(DayListWindow, TemplateLayoutsShowTheirMissingTemplateBoxes) {
    const QString savedFolder = PrintTemplateFolder();
    TempFolder folder;
    SetPrintTemplateFolder(folder.path());
    LoadedParameters.SF_RQDZZ0_SETUP0 = "FYQD";
    LoginSession.HospitalId = LoginSession.ServerHospitalId = "H9830";
    SummaryByFeeDaySite = SummaryOnDayListFormSite = SummaryQuickReportSite = {};
    const QVariantMap list = ListOf(98301, "20250301");
    auto single = [&] { return MakeDayListPrint(DayListPrintKind::Single, list, {}); };
    auto all = [&] { return MakeDayListPrint(DayListPrintKind::All, {}, MarchLists()); };
    auto summary = [&] { return MakeDayListSummary(list, QDate(2025, 3, 1), QDate(2025, 3, 3)); };
    for (auto [make, box] : {std::pair<std::function<std::unique_ptr<TDayListPrint>()>, const char*>{single, "提示:门诊日清单打印模板不存在，请和管理员联系！"},
                             {all, "提示:门诊费用日清单打印模板不存在，请和管理员联系！"},
                             {summary, "提示:[门诊汇总清单.fr3]打印模板不存在，请和管理员联系！"}}) {
        DialogHook::clear();
        auto p = make();
        EXPECT_EQ(p->report, nullptr);
        OutputDayListPrint(*p);
        EXPECT_EQ(ShownBoxes(), QStringList{QString::fromUtf8(box)});
    }
    folder.write("MZFYRQD.fr3", "x");
    folder.write("门诊汇总清单.fr3", "x");
    for (const auto& make : {std::function<std::unique_ptr<TDayListPrint>()>(single), std::function<std::unique_ptr<TDayListPrint>()>(all),
                             std::function<std::unique_ptr<TDayListPrint>()>(summary)}) {
        auto p = make();
        EXPECT_EQ(p->report, nullptr);
        EXPECT_FALSE(p->refusal.contains("不存在")) << p->refusal.toStdString();
    }
    SetPrintTemplateFolder(savedFolder);
}

// The single list's texts: date, total, the category rule, the time span and the balance line.
TEST_F(DayListWindow, SingleListTextsFollowTheListAndItsCategory) {
    auto p = MakeDayListPrint(DayListPrintKind::Single, ListOf(98301, "20250301"), {});  // category 1
    ReportDocument doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "qrlbDate"), QStringList{"2025年03月01日"});
    EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{"15.50 元"});
    EXPECT_EQ(Texts(doc, "qrlbzfje00"), QStringList{""});
    EXPECT_EQ(Texts(doc, "QRLabel8"), QStringList{"单价(元)"});
    EXPECT_EQ(Texts(doc, "qrlbSJD"), QStringList{"08:00:00至09:00:00"});
    EXPECT_EQ(Texts(doc, "qrlbCZYXM"), QStringList{"日清收费员"});
    p = MakeDayListPrint(DayListPrintKind::Single, ListOf(98304, "20250301"), {});  // category 5
    doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "qrlbzfje00"), QStringList{"自付金额:2.00元"});
    EXPECT_EQ(Texts(doc, "QRLabel8"), QStringList{"单价(元)/自付"});
    // the balance of the patient's outpatient account, only when asked for and there
    LoadedParameters.SF_RQDZZ0_SETUP0 = "YN";
    for (auto [show, patient, text] : {std::tuple{"Y", 98301, "账户余额:30.00"}, std::tuple{"N", 98301, ""},
                                       std::tuple{"Y", 98304, ""}}) {
        LoadedParameters.SF_MZRQDSFXSZHYE = show;
        p = MakeDayListPrint(DayListPrintKind::Single, ListOf(patient, "20250301"), {});
        doc = RenderReport(*p->report);
        EXPECT_EQ(Texts(doc, "QrlbZHYE"), QStringList{QString::fromUtf8(text)}) << show << patient;
        EXPECT_EQ(Texts(doc, "QRLabel1"), QStringList{"演示人民医院门诊费用日清单"});
    }
    EXPECT_EQ(Texts(doc, "ZFBL00"), QStringList{"100.00"}) << "the ratio as a percentage";
}

// Print-all: every list of the last query, its items and sums its own, the category read per patient.
TEST_F(DayListWindow, PrintAllPrintsEveryListOfTheLastQuery) {
    auto p = MakeDayListPrint(DayListPrintKind::All, {}, MarchLists());
    ReportDocument doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "ghXM0000"), (QStringList{"日清%甲", "日清_乙", "日清丁", "日清%甲", "日清'丙"}));
    EXPECT_EQ(Texts(doc, "sumHJJE00"), (QStringList{"15.50", "4.00", "2.00", "7.00", "6.00"}));
    EXPECT_EQ(Texts(doc, "qrlbYYMC").value(0), "演示人民医院");
    LoadedParameters.SF_RQDZZ0_SETUP0 = "Y";
    p = MakeDayListPrint(DayListPrintKind::All, {}, MarchLists());
    doc = RenderReport(*p->report);
    // categories 1 and 3 print no self-pay total; 5 and 2 do (amount x ratio)
    EXPECT_EQ(Texts(doc, "QRLZFJE00"), (QStringList{"", "", "2.00", "", "6.00"}));
    EXPECT_EQ(Texts(doc, "qrlbHJJE00"), (QStringList{"15.50", "4.00", "2.00", "7.00", "6.00"}));
}

// Two lists of one day, patient and visit that differ only in the name charged are two groups: each
// prints its own items and totals on the ward forms, the two-column one included.
TEST_F(DayListWindow, ListsDifferingOnlyInNamePrintApart) {
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00) values"
                 " (9830108, 98304, 983041, 'G98305', '20250301', '12:00:00', '日清丁子', '日清收费员', 5.00);"
                 "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
                 " (9830108, 1, null, '尿常规', '', '次', 5, 1, 5.00, 1, 5.00)");
    const struct {
        const char* layout;
        const char* total;  // the name of the list's total
        const char* itemName;
    } cases[] = {{"N", "sumHJJE00", "XMMC00"}, {"NY", "sumHJJE00", "XMMC00"}, {"YN", "sumHJJE00", "XMMC00"}, {"Y", "qrlbHJJE00", "qrlbMC_1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        LoadedParameters.SF_RQDZZ0_SETUP0 = c.layout;
        auto p = MakeDayListPrint(DayListPrintKind::All, {}, MarchLists());
        ASSERT_EQ(p->lists.RecordCount(), 6);
        const ReportDocument doc = RenderReport(*p->report);
        EXPECT_EQ(Texts(doc, "ghXM0000"), (QStringList{"日清%甲", "日清_乙", "日清丁", "日清丁子", "日清%甲", "日清'丙"}));
        EXPECT_EQ(Texts(doc, c.total), (QStringList{"15.50", "4.00", "2.00", "5.00", "7.00", "6.00"}));
        QStringList names = Texts(doc, c.itemName);
        names.removeAll(QString());
        QStringList expected{"阿莫西林胶囊", "注射费", "挂号费", "诊查费", "尿常规", "血常规", "换药"};
        if (QString(c.layout) == "Y") expected.removeAll("注射费");  // beside the first on its one line
        EXPECT_EQ(names, expected);
    }
}

// With the insurance class before the ratio, the settled items print the ratio as a percentage
// ("乙10%"), on the single list, print-all and the summary alike.
TEST_F(DayListWindow, JoinedRatioIsAPercentage) {
    testdb::exec("update SF_BRFY00 set JZDH00 = 9830101 where DJH000 in (9830101, 9830102);"
                 "update BM_BRXXB0 set YBLB00 = '乙' where BRID00 = 98301");
    LoadedParameters.SF_RQDZZ0_SETUP0 = "YN";
    LoadedParameters.SF_RQDZFBLSFTXNJYY = "Y";
    const QStringList expected{"乙10%", "乙100%"};
    ReportDocument doc = RenderReport(*MakeDayListPrint(DayListPrintKind::Single, ListOf(98301, "20250301"), {})->report);
    EXPECT_EQ(Texts(doc, "ZFBL00"), expected) << "single list";
    doc = RenderReport(*MakeDayListPrint(DayListPrintKind::All, {}, MarchLists())->report);
    EXPECT_EQ(Texts(doc, "ZFBL00"), expected) << "print-all: only the settled items";
    doc = RenderReport(*MakeDayListSummary(ListOf(98301, "20250301"), QDate(2025, 3, 1), QDate(2025, 3, 1))->report);
    QStringList summary = Texts(doc, "ZFBL00");
    summary.sort();  // the items have no national code to order them
    EXPECT_EQ(summary, expected) << "summary";
}

// Page settings: a width that is not a number stops the print before anything is read; a margin of
// 0 or below keeps the form's own; "0" is portrait, any other direction landscape.
TEST_F(DayListWindow, PageSettingsOfThePrints) {
    for (const char* bad : {"abc", ""}) {
        LoadedParameters.SF_USER_PageWidth = bad;
        EXPECT_THROW(MakeDayListPrint(DayListPrintKind::Single, ListOf(98301, "20250301"), {}), std::invalid_argument) << bad;
    }
    LoadedParameters.SF_USER_PageWidth = "200";
    LoadedParameters.SF_RQDTOPLEFT = {0, -3};
    LoadedParameters.SF_RQDBOTTOMRIGHT = {7, 6};
    auto p = MakeDayListPrint(DayListPrintKind::Single, ListOf(98301, "20250301"), {});
    EXPECT_DOUBLE_EQ(p->report->pageWidthMm, 200);
    EXPECT_DOUBLE_EQ(p->report->marginTopMm, 10);
    EXPECT_DOUBLE_EQ(p->report->marginLeftMm, 10);
    EXPECT_DOUBLE_EQ(p->report->marginBottomMm, 7);
    EXPECT_DOUBLE_EQ(p->report->marginRightMm, 6);
    EXPECT_FALSE(p->report->landscape);
    LoadedParameters.SF_USER_PageDirect = "1";
    EXPECT_TRUE(MakeDayListPrint(DayListPrintKind::Single, ListOf(98301, "20250301"), {})->report->landscape);
}

// The single list prints at once only for MZRQD0 "1", print-all only for "Y"; otherwise the modal
// preview opens on the list's pages and nothing reaches the printer.
TEST_F(DayListWindow, PrintOrPreviewByTheOperatorFlag) {
    TempFolder folder;
    const QString savedPrinter = CurrentDefaultPrinterName();
    LoadedParameters.SF_SFYDDYJ = "Y";
    AddPdfPrinter("日清打印机", folder.file("daylist.pdf"));
    SetDefaultPrinter("日清打印机");
    ASSERT_EQ(CurrentDefaultPrinterName(), "日清打印机");
    // What one output did: the preview's pages (closed as soon as it is up) or the printed file's.
    auto output = [&](TDayListPrint& p, int& previewPages) {
        QFile::remove(folder.file("daylist.pdf"));
        previewPages = -1;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* preview = qobject_cast<TFormRpPreview*>(w); preview && preview->isVisible())
                        // after the pages it has queued are made
                        QMetaObject::invokeMethod(
                            preview,
                            [&previewPages, preview] {
                                previewPages = preview->PageCount;
                                preview->close();
                            },
                            Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        OutputDayListPrint(p);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QFileInfo::exists(folder.file("daylist.pdf")) ? ReadPdf(folder.file("daylist.pdf")) : PdfFacts{};
    };
    for (auto [flag, single, all] : {std::tuple{"1", true, false}, std::tuple{"Y", false, true},
                                     std::tuple{"N", false, false}, std::tuple{"", false, false}}) {
        SCOPED_TRACE(flag);
        LoadedParameters.MZRQD0 = flag;
        for (auto [kind, direct] : {std::pair{DayListPrintKind::Single, single}, std::pair{DayListPrintKind::All, all}}) {
            auto p = MakeDayListPrint(kind, ListOf(98301, "20250301"), MarchLists());
            EXPECT_EQ(p->direct, direct);
            int previewPages = -1;
            const PdfFacts printed = output(*p, previewPages);
            const int pages = kind == DayListPrintKind::Single ? 1 : RenderReport(*p->report).pageCount();
            if (direct) {
                EXPECT_EQ(previewPages, -1) << "no preview";
                EXPECT_EQ(printed.pages, pages);
                EXPECT_FALSE(LineContaining(printed.pageTexts.value(0), "阿莫西林胶囊").isEmpty());
            } else {
                EXPECT_EQ(printed.pages, 0) << "nothing printed";
                EXPECT_EQ(previewPages, pages);
            }
        }
    }
    SetDefaultPrinter(savedPrinter);
}

// The patient's summary over the window's period: every list of the patient in it, summed per item,
// in the layout and site the settings choose; what was paid counts only within the period.
TEST_F(DayListWindow, SummaryOfThePatientsPeriod) {
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 9830190 and 9830199;"
                 "insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, JFBZ00, ZFFS00) values"
                 " (9830190, 1, 98301, 1, 50.00, '20250302', '08:00:00', '0', 1),"
                 " (9830191, 1, 98301, 1, 80.00, '20240105', '08:00:00', '0', 1),"   // before the period
                 " (9830192, 1, 98301, 1, 20.00, '20250301', '08:00:00', '0', 8)");   // paid by card
    const QVariantMap first = ListOf(98301, "20250301");
    using K = DayListFormKind;
    const struct {
        const char* layout;
        const char* siteSet;  // which site set holds the session's hospital
        K form;
        bool templ;
    } cases[] = {
        {"N", "", K::Summary, false},        {"XX", "", K::Summary, false},           {"NY", "", K::SummarySmall, false},
        {"YN", "", K::MzRqdNew, false},      {"Vanquo", "", K::MzRqdNew1, false},      {"FYQD", "", K::Summary, true},
        {"FYQD", "day", K::SummaryXp, false}, {"FYQD", "form", K::MzRqdNew, false},   {"FYQD", "quick", K::Summary, false},
        {"N", "day", K::SummaryXp, false},
    };
    LoginSession.HospitalId = LoginSession.ServerHospitalId = "H9830";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.siteSet);
        SummaryByFeeDaySite = QString(c.siteSet) == "day" ? QStringList{"H9830"} : QStringList{};
        SummaryOnDayListFormSite = QString(c.siteSet) == "form" ? QStringList{"H9830"} : QStringList{};
        SummaryQuickReportSite = QString(c.siteSet) == "quick" ? QStringList{"H9830"} : QStringList{};
        bool templ = false;
        EXPECT_EQ(DayListSummaryForm(c.layout, templ), c.form);
        EXPECT_EQ(templ, c.templ);
    }
    SummaryByFeeDaySite = SummaryOnDayListFormSite = SummaryQuickReportSite = {};
    // "N": both days of the patient, also the list of the other operator
    auto p = MakeDayListSummary(first, QDate(2025, 3, 1), QDate(2025, 3, 3));
    ReportDocument doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{"22.50 元"});
    EXPECT_EQ(Texts(doc, "qrlbDate"), QStringList{"2025年03月01日 至 2025年03月02日"});
    EXPECT_EQ(Texts(doc, "qrlbzfje00"), QStringList{""}) << "category 1";
    EXPECT_EQ(Texts(doc, "QRLabel8"), QStringList{"单价(元)"});
    EXPECT_EQ(Texts(doc, "XMMC00").size(), 3);
    // "YN" with the paid and balance texts: only the cash payment within the period
    LoadedParameters.SF_RQDZZ0_SETUP0 = "YN";
    LoadedParameters.SF_MZRQDSFXSJFJE = "Y";
    LoadedParameters.SF_MZRQDSFXSZHYE = "Y";
    p = MakeDayListSummary(first, QDate(2025, 3, 1), QDate(2025, 3, 3));
    doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "qrlbJFJE"), QStringList{"交款金额:50.00"});
    EXPECT_EQ(Texts(doc, "QrlbZHYE"), QStringList{"账户余额:30.00"});
    EXPECT_EQ(Texts(doc, "QRLabel1"), QStringList{"演示人民医院门诊费用清单"});
    // a period without lists: an empty summary totalling 0.00
    LoadedParameters.SF_RQDZZ0_SETUP0 = "N";
    p = MakeDayListSummary(first, QDate(2025, 4, 1), QDate(2025, 4, 2));
    doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{"0.00 元"});
    EXPECT_TRUE(Texts(doc, "XMMC00").isEmpty());
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 9830190 and 9830199");
}

// The special day list: name and visit number are patterns as typed, the record number a prefix of
// characters; one line per visit with its first and last fee day.
TEST_F(DayListWindow, SpecialVisitSearch) {
    const struct {
        const char* name;
        const char* visit;
        const char* record;
        QStringList found;
    } cases[] = {
        {"日清丁", "", "", {"日清丁"}},               // no wildcard added: the exact name
        {"日清%", "", "", {"日清%甲", "日清%甲", "日清_乙", "日清'丙", "日清丁"}},
        {"日清_甲", "", "", {"日清%甲", "日清%甲"}},  // "_" typed is any one character
        {"", "G9830%", "", {"日清%甲", "日清%甲", "日清_乙", "日清'丙", "日清丁"}},
        {"", "G98301", "", {"日清%甲"}},
        {"", "", "DL%", {"日清%甲", "日清%甲"}},      // a prefix: "%" is a character here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.visit + "|" + c.record);
        TSpecialVisitSearch s;
        s.from = QDate(2025, 3, 1), s.to = QDate(2025, 3, 3);
        s.name = QString::fromUtf8(c.name), s.visitNo = c.visit, s.recordNo = QString::fromUtf8(c.record);
        EXPECT_EQ(Names(QueryVisits(s)), c.found);
    }
    TSpecialVisitSearch s;
    s.from = QDate(2025, 3, 1), s.to = QDate(2025, 3, 1);
    s.visitNo = "G98301";
    const QList<QVariantMap> one = QueryVisits(s);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].value("QSRQ00").toString(), "20250301");
    EXPECT_EQ(Money::parse(one[0].value("HJJE00").toString()), Money::fromFen(1550));
    s.to = QDate(2025, 2, 28);  // before the from-date
    EXPECT_TRUE(QueryVisits(s).isEmpty());
    s.to = QDate(2025, 3, 3);
    s.visitNo.clear();
    s.cardNo = "DLK98301";
    EXPECT_EQ(QueryVisits(s).size(), 2);
    s.cardNo = "DLK98302";  // lost
    EXPECT_TRUE(QueryVisits(s).isEmpty());
}

// The ratio of an item is that of the chosen category's key: two categories of one name neither
// multiply the lines nor mix their ratios.
TEST_F(DayListWindow, SpecialPrintTakesTheRatioOfTheChosenCategory) {
    testdb::exec("delete from BM_YBZFBL where SFXMID = 98301; delete from BM_YBBRLB where YBZXLB = 'DLC';"
                 "insert into BM_YBBRLB (YBZXLB, YBBRLB, BRLBMC) values ('DLC', '1', '日清在职'), ('DLC', '2', '日清在职');"
                 "insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values"
                 " (98301, 'N', 1, 'DLC', '1', 0.2), (98301, 'N', 1, 'DLC', '2', 0.5)");
    TSpecialVisitSearch s;
    s.from = QDate(2025, 3, 1), s.to = QDate(2025, 3, 1);
    s.visitNo = "G98301";
    const QVariantMap visit = QueryVisits(s).value(0);
    const struct {
        const char* layout;
        DayListFormKind form;
    } layouts[] = {{"N", DayListFormKind::Summary}, {"ny", DayListFormKind::Summary}, {"NY", DayListFormKind::SummarySmall},
                   {"YN", DayListFormKind::MzRqdNew}, {"Vanquo", DayListFormKind::MzRqdNew1}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        LoadedParameters.SF_RQDZZ0_SETUP0 = l.layout;
        for (auto [key, self, price] : {std::tuple{"DLC|1", "2.50", "12.5000[0.2000]"}, std::tuple{"DLC|2", "6.25", "12.5000[0.5000]"}}) {
            auto p = MakeSpecialVisitPrint(visit, key);
            EXPECT_EQ(p->form, l.form);
            EXPECT_EQ(p->items.RecordCount(), 2) << key;
            const ReportDocument doc = RenderReport(*p->report);
            const QStringList prices = Texts(doc, "XMDJ00");
            if (l.form == DayListFormKind::MzRqdNew1) {
                EXPECT_TRUE(prices.contains("12.5000")) << prices.join('|').toStdString();
            } else {
                EXPECT_TRUE(prices.contains(QString::fromUtf8(price))) << prices.join('|').toStdString();
                EXPECT_TRUE(prices.contains("3.0000[]")) << "an item without a ratio";
            }
            if (l.form == DayListFormKind::Summary || l.form == DayListFormKind::SummarySmall) {
                EXPECT_EQ(Texts(doc, "qrlbzfje00"), QStringList{QStringLiteral("自付金额：%1元").arg(self)}) << key;
                EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{"15.50元"});
            }
        }
    }
    auto refused = MakeSpecialVisitPrint(visit, {});
    EXPECT_FALSE(refused->refusal.isEmpty());
    testdb::exec("delete from BM_YBZFBL where SFXMID = 98301; delete from BM_YBBRLB where YBZXLB = 'DLC'");
}

TEST_F(DayListWindow, SpecialWindowSearchesAndPrintsItsVisit) {
    TWindowRequest request;
    request.className = "TfrmMZSF_MZRiQingDanTSDY";
    auto* w = qobject_cast<TfrmMZSF_MZRiQingDanTSDY*>(CreateRegisteredWindow(request));
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_FALSE(w->btnPrintMZRQD->isEnabled());
    w->edFromCZRQ->setDate(QDate(2025, 3, 1));
    w->edEndCZRQ->setDate(QDate(2025, 3, 3));
    w->edICKH00->setText("DLK98301");
    w->edXM->setText("日清%");
    w->BtnQueryClick();  // the card typed before is ignored
    EXPECT_TRUE(w->edICKH00->text().isEmpty());
    EXPECT_EQ(w->Visits().size(), 5);
    EXPECT_TRUE(w->btnPrintMZRQD->isEnabled());
    w->edICKH00->setText("DLK98301");
    w->QueryVisitsNow();  // a search of its own (Enter, the reader) uses the card
    EXPECT_EQ(w->Visits().size(), 2);
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT")) w->grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylistbyvisit.png");
    w->edEndCZRQ->setDate(QDate(2025, 2, 1));
    DialogHook::clear();
    w->BtnQueryClick();
    EXPECT_FALSE(w->btnPrintMZRQD->isEnabled());
    EXPECT_TRUE(ShownBoxes().isEmpty()) << "an empty search shows no message";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_daylistwindow
