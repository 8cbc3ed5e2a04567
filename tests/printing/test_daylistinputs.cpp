// The daily fee list prints under bad settings and periods, during another desk's charging, and
// opened from the main window's menu as a cashier opens them.
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/daylists/daylistbyvisit.h"
#include "printing/daylists/daylistprint.h"
#include "printing/daylists/daylistwindow.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "daylisttestutil.h"
#include "printtestutil.h"
#include "menusession.h"
#include "testdb.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace test_daylistinputs {

namespace {

// Patient 98501 (category 5, so the self-pay text prints) with a list on 10 and one on 11 April
// 2025, two items each.
void AddTwoDays() {
    testdb::exec(
        "delete from SF_FYMX00 where DJH000 between 9850100 and 9850199;"
        "delete from SF_BRFY00 where DJH000 between 9850100 and 9850199;"
        "delete from BM_BRXXB0 where BRID00 = 98501;"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
        " (98501, 'DLI0001', '输入甲', '男', '19800101', 5);"
        "insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00) values"
        " (9850101, 98501, 985011, 'G98501', '20250410', '08:00:00', '输入甲', '日清收费员', 12.00),"
        " (9850102, 98501, 985011, 'G98501', '20250411', '09:00:00', '输入甲', '日清收费员', 5.00);"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
        " (9850101, 1, null, '血常规', '', '次', 10, 1, 10.00, 1, 10.00),"
        " (9850101, 2, null, '注射费', '', '次', 2, 1, 2.00, 1, 2.00),"
        " (9850102, 1, null, '换药', '', '次', 3, 1, 3.00, 1, 3.00),"
        " (9850102, 2, null, '诊查费', '', '次', 2, 1, 2.00, 1, 2.00)");
}

using daylisttest::Texts;

QStringList ItemNames(const ReportDocument& doc) {
    QStringList names = Texts(doc, "XMMC00") + Texts(doc, "qrlbMC_1") + Texts(doc, "qrlbMC_2");
    names.removeAll(QString());
    names.sort();
    return names;
}

TDayListSearch April(int fromDay, int toDay) {
    TDayListSearch s;
    s.from = QDate(2025, 4, fromDay);
    s.to = QDate(2025, 4, toDay);
    s.name = "输入甲";
    return s;
}

enum class Command { Single, All, Summary, Special };
const char* Name(Command c) {
    switch (c) {
    case Command::Single: return "single list";
    case Command::All: return "print-all";
    case Command::Summary: return "summary";
    case Command::Special: return "special list";
    }
    return "";
}
constexpr Command kCommands[] = {Command::Single, Command::All, Command::Summary, Command::Special};

}  // namespace

class DayListInputs : public daylisttest::DayListTest {
protected:
    void SetUp() override {
        DayListTest::SetUp();
        AddTwoDays();
        LoadedParameters.SF_MZRQDSFXSJFJE = "N";
        SummaryByFeeDaySite = SummaryOnDayListFormSite = SummaryQuickReportSite = {};
    }
    static QVariantMap FirstList() { return ReadDayLists(BuildDayListConditions(April(10, 11))).value(0); }
    static QVariantMap Visit() {
        TSpecialVisitSearch s;
        s.from = QDate(2025, 4, 10), s.to = QDate(2025, 4, 11);
        s.visitNo = "G98501";
        return QueryVisits(s).value(0);
    }
    // One command's print of the patient's lists of 10 and 11 April.
    static std::unique_ptr<TDayListPrint> Make(Command c) {
        switch (c) {
        case Command::Single: return MakeDayListPrint(DayListPrintKind::Single, FirstList(), {});
        case Command::All: return MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(April(10, 11)));
        case Command::Summary: return MakeDayListSummary(FirstList(), QDate(2025, 4, 10), QDate(2025, 4, 11));
        case Command::Special: return MakeSpecialVisitPrint(Visit(), QStringLiteral("DLI|1"));
        }
        return nullptr;
    }
};

// The page settings as stored: a width or length that is no number stops every command with the
// conversion error before a statement is sent; a direction other than "0", blank included, is
// landscape; the margins, split as the loader splits their texts, apply only above 0 and only on
// the day lists (the summaries keep their design).
TEST_F(DayListInputs, StoredPageSettingsOnEveryCommand) {
    const testdb::KeptParameters kept({"SF_RQDTOPLEFT", "SF_RQDBOTTOMRIGHT"});
    const std::optional<double> design;
    const struct {
        const char* what;
        const char *width, *height, *direction, *topLeft, *bottomRight;
        bool fails, landscape;
        std::optional<double> top, left, bottom, right;  // none: the form's own
    } cases[] = {
        {"portrait", "210", "297", "0", "0,0", "0,0", false, false, design, design, design, design},
        {"direction blank", "210", "297", "", "0,0", "0,0", false, true, design, design, design, design},
        {"direction 1", "210", "297", "1", "0,0", "0,0", false, true, design, design, design, design},
        {"margins set", "210", "297", "0", "12,8", "7,6", false, false, 12, 8, 7, 6},
        {"top-left without a comma", "210", "297", "0", "15", "0,0", false, false, design, 15, design, design},
        {"margins 0", "210", "297", "0", "0", "0", false, false, design, design, design, design},
        {"margins -3", "210", "297", "0", "-3,-3", "-3,-3", false, false, design, design, design, design},
        {"width blank", "", "297", "0", "0,0", "0,0", true, false, design, design, design, design},
        {"width abc", "abc", "297", "0", "0,0", "0,0", true, false, design, design, design, design},
        {"length blank", "210", "", "0", "0,0", "0,0", true, false, design, design, design, design},
        {"length abc", "210", "abc", "0", "0,0", "0,0", true, false, design, design, design, design},
    };
    // each command's design margins, with no margin settings
    std::map<Command, std::array<double, 4>> designed;
    for (Command c : kCommands) {
        auto p = Make(c);
        ASSERT_TRUE(p->report) << Name(c);
        designed[c] = {p->report->marginTopMm, p->report->marginLeftMm, p->report->marginBottomMm, p->report->marginRightMm};
    }
    for (const auto& k : cases) {
        testdb::exec(QStringLiteral("delete from XT_XTCS00 where NAME00 in ('SF_RQDTOPLEFT', 'SF_RQDBOTTOMRIGHT');"
                                    "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_RQDTOPLEFT', '%1'), ('SF_RQDBOTTOMRIGHT', '%2')")
                         .arg(k.topLeft, k.bottomRight));
        LoadParameters();
        LoadedParameters.SF_USER_PageWidth = k.width;
        LoadedParameters.SF_USER_PageHeigh = k.height;
        LoadedParameters.SF_USER_PageDirect = k.direction;
        LoadedParameters.SF_RQDZZ0_SETUP0 = "N";
        LoadedParameters.MZRQD0 = "N";
        for (Command c : kCommands) {
            SCOPED_TRACE(std::string(k.what) + ", " + Name(c));
            // the list and the visit are read before the command, as the window holds them
            const QVariantMap list = FirstList();
            const QVariantMap visit = Visit();
            int statements = 0;
            DbConnection::SetRoundTripObserver([&](const DbConnection&, int n) { statements += n; });
            std::unique_ptr<TDayListPrint> p;
            try {
                switch (c) {
                case Command::Single: p = MakeDayListPrint(DayListPrintKind::Single, list, {}); break;
                case Command::All: p = MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(April(10, 11))); break;
                case Command::Summary: p = MakeDayListSummary(list, QDate(2025, 4, 10), QDate(2025, 4, 11)); break;
                case Command::Special: p = MakeSpecialVisitPrint(visit, QStringLiteral("DLI|1")); break;
                }
                DbConnection::SetRoundTripObserver({});
                EXPECT_FALSE(k.fails) << "printed";
            } catch (const std::invalid_argument& e) {
                DbConnection::SetRoundTripObserver({});
                EXPECT_TRUE(k.fails) << e.what();
                EXPECT_EQ(statements, 0) << "nothing read before the conversion error";
                const QString bad = QString(k.width).toDouble() > 0 ? k.height : k.width;
                EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid floating point value").arg(bad));
                continue;
            }
            ASSERT_TRUE(p && p->report);
            ReportForm& f = *p->report;
            EXPECT_DOUBLE_EQ(f.pageWidthMm, 210);
            EXPECT_DOUBLE_EQ(f.pageHeightMm, 297);
            EXPECT_EQ(f.landscape, k.landscape);
            const bool dayList = c == Command::Single || c == Command::All;
            const std::array<double, 4>& d = designed[c];
            const std::array<std::optional<double>, 4> want{k.top, k.left, k.bottom, k.right};
            const std::array<double, 4> got{f.marginTopMm, f.marginLeftMm, f.marginBottomMm, f.marginRightMm};
            for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(got[i], dayList && want[i] ? *want[i] : d[i]) << "margin " << i;
            EXPECT_FALSE(ItemNames(RenderReport(f)).isEmpty()) << "the items print";
        }
    }
    LoadedParameters = saved_;
}

// A layout value the system does not list, the template's name in lower case included, prints
// every command on its default form, not through the template.
TEST_F(DayListInputs, UnlistedLayoutsPrintTheDefaultForms) {
    const QString savedFolder = PrintTemplateFolder();
    TempFolder folder;  // the templates are there: a lower-case "fyqd" still does not take them
    folder.write("MZFYRQD.fr3", "x");
    folder.write("门诊汇总清单.fr3", "x");
    SetPrintTemplateFolder(folder.path());
    using K = DayListFormKind;
    const std::map<Command, K> defaults{
        {Command::Single, K::MzRqd}, {Command::All, K::WardRqd}, {Command::Summary, K::Summary}, {Command::Special, K::Summary}};
    const std::map<Command, QStringList> items{{Command::Single, {"注射费", "血常规"}},
                                               {Command::All, {"换药", "注射费", "血常规", "诊查费"}},
                                               {Command::Summary, {"换药", "注射费", "血常规", "诊查费"}},
                                               {Command::Special, {"换药", "注射费", "血常规", "诊查费"}}};
    for (const char* layout : {"fyqd", "Fyqd", "FYQ", "XX", "", "n"}) {
        LoadedParameters.SF_RQDZZ0_SETUP0 = layout;
        for (Command c : kCommands) {
            SCOPED_TRACE(std::string("\"") + layout + "\", " + Name(c));
            auto p = Make(c);
            EXPECT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
            ASSERT_TRUE(p->report);
            EXPECT_EQ(p->form, defaults.at(c));
            EXPECT_EQ(ItemNames(RenderReport(*p->report)), items.at(c));
        }
    }
    SetPrintTemplateFolder(savedFolder);
}

// The period's edges: a to-date before the from-date finds no list and sums an empty summary; one
// day as both dates is that day alone, in the list query, the summary and the special list.
TEST_F(DayListInputs, PeriodEdges) {
    const struct {
        const char* what;
        int from, to;
        QStringList listDays;
        const char* summaryTotal;
        QStringList summaryItems;
        int visits;
    } cases[] = {
        {"to-date before the from-date", 11, 10, {}, "0.00 元", {}, 0},
        {"the first day alone", 10, 10, {"20250410"}, "12.00 元", {"注射费", "血常规"}, 1},
        {"the second day alone", 11, 11, {"20250411"}, "5.00 元", {"换药", "诊查费"}, 1},
        {"both days", 10, 11, {"20250410", "20250411"}, "17.00 元", {"换药", "注射费", "血常规", "诊查费"}, 1},
    };
    const QVariantMap list = FirstList();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QStringList days;
        for (const QVariantMap& m : ReadDayLists(BuildDayListConditions(April(k.from, k.to)))) days << m.value("QDH000").toString();
        EXPECT_EQ(days, k.listDays);
        auto all = MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(April(k.from, k.to)));
        EXPECT_EQ(all->lists.RecordCount(), k.listDays.size());
        EXPECT_EQ(all->listItems.totalRows(), 2 * k.listDays.size());
        // the period alone: every list of its days with the items of each, as one list shows them
        TDayListSearch period = April(k.from, k.to);
        period.name.clear();
        const TDayListConditions byPeriod = BuildDayListConditions(period);
        ASSERT_TRUE(byPeriod.periodOnly);
        all = MakeDayListPrint(DayListPrintKind::All, {}, byPeriod);
        int items = 0;
        QStringList lists;
        for (const QVariantMap& m : ReadDayLists(byPeriod)) {
            items += int(ReadDayListItems(m).size());
            lists << m.value("QDHZYH").toString();
        }
        QStringList printed;
        for (all->lists.First(); !all->lists.Eof(); all->lists.Next()) printed << all->lists.Value("QDHZYH").toString();
        printed.sort(), lists.sort();
        EXPECT_EQ(printed, lists);
        EXPECT_EQ(all->listItems.totalRows(), items);
        EXPECT_GE(lists.size(), k.listDays.size());
        const ReportDocument doc = RenderReport(*MakeDayListSummary(list, QDate(2025, 4, k.from), QDate(2025, 4, k.to))->report);
        EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{QString::fromUtf8(k.summaryTotal)});
        EXPECT_EQ(ItemNames(doc), k.summaryItems);
        TSpecialVisitSearch s;
        s.from = QDate(2025, 4, k.from), s.to = QDate(2025, 4, k.to);
        s.visitNo = "G98501";
        const QList<QVariantMap> visits = QueryVisits(s);
        ASSERT_EQ(visits.size(), k.visits);
        if (k.visits) {
            EXPECT_EQ(visits[0].value("QSRQ00").toString(), k.listDays.first());
            EXPECT_EQ(visits[0].value("ZZRQ00").toString(), k.listDays.last());
        }
    }
}

// A list's operator is the largest of its documents' operators: a prefix of it finds the list with
// every document's total, in the query and in print-all; a prefix of another of its operators does
// not.
TEST_F(DayListInputs, OperatorPrefixMatchesTheListsOperator) {
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00) values"
                 " (9850103, 98501, 985011, 'G98501', '20250410', '11:00:00', '输入甲', '另一收费员', 1.00)");
    const struct {
        const char* prefix;
        QStringList days;
        QStringList totals;
    } cases[] = {{"日清", {"20250410", "20250411"}, {"13.00", "5.00"}}, {"另一", {}, {}}, {"日清收费员", {"20250410", "20250411"}, {"13.00", "5.00"}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.prefix);
        TDayListSearch s = April(10, 11);
        s.operatorName = QString::fromUtf8(k.prefix);
        QStringList days, totals;
        for (const QVariantMap& m : ReadDayLists(BuildDayListConditions(s))) {
            days << m.value("QDH000").toString();
            totals << Money::parse(m.value("HJJE00").toString()).toString(2);
        }
        EXPECT_EQ(days, k.days);
        EXPECT_EQ(totals, k.totals);
        // print-all under the same conditions: those lists, each with its items
        auto all = MakeDayListPrint(DayListPrintKind::All, {}, BuildDayListConditions(s));
        EXPECT_EQ(all->lists.RecordCount(), k.days.size());
        EXPECT_EQ(all->listItems.totalRows(), 2 * k.days.size());
    }
}

// At the window: a page setting that is no number stops each print command with the conversion
// error shown, and nothing reaches the printer.
TEST_F(DayListInputs, WindowShowsTheConversionErrorAndPrintsNothing) {
    TempFolder folder;
    const QString savedPrinter = CurrentDefaultPrinterName();
    LoadedParameters.SF_SFYDDYJ = "Y";
    AddPdfPrinter("日清输入打印机", folder.file("daylist.pdf"));
    SetDefaultPrinter("日清输入打印机");
    TWindowRequest request;
    request.className = "TfrmMZSF_MZRiQingDanCir";
    auto* w = qobject_cast<TfrmMZSF_MZRiQingDanCir*>(CreateRegisteredWindow(request));
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->edFromCZRQ->setDate(QDate(2025, 4, 10));
    w->edEndCZRQ->setDate(QDate(2025, 4, 11));
    w->edXM->setText("输入甲");
    w->BtnQueryClick();
    ASSERT_EQ(w->Lists().size(), 2);
    // printed at once by each command's flag, so a print that went on would leave its file
    for (auto [button, flag] : {std::pair{w->btnPrintZYRQD, "1"}, std::pair{w->btnAll, "Y"}, std::pair{w->btnHZPrint, "1"}}) {
        SCOPED_TRACE(button->objectName().toStdString());
        LoadedParameters.MZRQD0 = flag;
        for (const char* bad : {"abc", ""}) {
            LoadedParameters.SF_USER_PageHeigh = bad;
            DialogHook::clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QStringList shown;
            for (const auto& s : DialogHook::shown()) shown << s.title + u':' + s.text;
            EXPECT_EQ(shown, QStringList{QStringLiteral("错误:'%1' is not a valid floating point value").arg(bad)});
            EXPECT_FALSE(QFileInfo::exists(folder.file("daylist.pdf"))) << "nothing printed";
        }
        // the same command with its setting mended prints
        LoadedParameters.SF_USER_PageHeigh = "297";
        DialogHook::clear();
        QTest::mouseClick(button, Qt::LeftButton);
        for (const auto& d : DialogHook::shown()) ADD_FAILURE() << d.title.toStdString() << ": " << d.text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder.file("daylist.pdf")));
        QFile::remove(folder.file("daylist.pdf"));
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDefaultPrinter(savedPrinter);
}

namespace {

// A busy day, 20 April 2025: 300 lists of one document with two items each, names "并发…".
constexpr int kBusyLists = 300;
void AddBusyDay() {
    testdb::exec(QStringLiteral(
        "delete from SF_FYMX00 where DJH000 between 98600000 and 98609999;"
        "delete from SF_BRFY00 where DJH000 between 98600000 and 98609999;"
        "delete from BM_BRXXB0 where BRID00 between 986001 and 986999;"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00)"
        " select 986000 + g, 'BF' || g, '并发' || g, '男', '19800101', 5 from generate_series(1, %1) g;"
        "insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00)"
        " select 98600000 + g, 986000 + g, 9860000 + g, 'GB' || g, '20250420', '08:00:00', '并发' || g, '并发收费员', 3.00"
        " from generate_series(1, %1) g;"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00)"
        " select 98600000 + g, x, null, case x when 1 then '注射费' else '诊查费' end, '', '次', 1.5, 1, 1.50, 1, 1.50"
        " from generate_series(1, %1) g, generate_series(1, 2) x")
                     .arg(kBusyLists));
}

// What a charge at another desk writes of that day: a document of 5.00 on the list of patient
// 986000 + `patient` (its visit, name and day) with its line, and the settlement mark on another
// document of the day.
void Charge(DbConnection& desk, int patient, int document) {
    const QString g = QString::number(patient);
    desk.execute(QStringLiteral("insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00)"
                                " values (%1, 986000 + %2, 9860000 + %2, 'GB%2', '20250420', '10:00:00', '并发%2', '另一收费员', 5.00)")
                     .arg(document)
                     .arg(g),
                 {}, false);
    desk.execute(QStringLiteral("insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00,"
                                " ZFBL00, ZFJE00) values (%1, 1, null, '换药', '', '次', 5, 1, 5.00, 1, 5.00)")
                     .arg(document),
                 {}, false);
    desk.execute(QStringLiteral("update SF_BRFY00 set JZDH00 = %1 where DJH000 = 98600000 + %2 + 1").arg(document).arg(g), {}, false);
}

// Sessions of this database waiting for a lock.
int LockWaits() {
    return testdb::scalar("select count(*) from pg_locks l join pg_stat_activity a on a.pid = l.pid"
                          " where not l.granted and a.datname = current_database()")
        .toInt();
}

TDayListConditions BusyDay() {
    TDayListSearch s;
    s.from = s.to = QDate(2025, 4, 20);
    s.name = "并发";
    return BuildDayListConditions(s);
}

Money ItemsSum(ReportDataSource& items) {
    Money sum;
    for (items.First(); !items.Eof(); items.Next()) sum += Money::parse(items.Value(QStringLiteral("HJJE00")).toString());
    return sum;
}

}  // namespace

// Print-all of a busy day while another desk charges documents of the same day: the print does
// not wait for the desk's open unit nor the desk (with a lock time-out) for the print's, nobody
// waits on a lock, and each print reads one moment's rows: lists, items and totals that agree.
TEST_F(DayListInputs, PrintAllOfABusyDayWhileAnotherDeskCharges) {
    AddBusyDay();
    DbConnection desk(QStringLiteral("charging-desk"), DbConnection::Mode::AutoCommit);
    desk.open(testdb::params());
    desk.execute(QStringLiteral("set lock_timeout = 500"), {}, false);
    int waits = 0, reportTrips = 0;
    std::function<void()> duringPrint;  // run once, after the print's first exchange on the report connection
    DbConnection::SetRoundTripObserver([&](const DbConnection& c, int) {
        if (&c != &dm().DBReport) return;
        ++reportTrips;
        waits += LockWaits();
        if (duringPrint) std::exchange(duringPrint, nullptr)();
    });
    // the desk's charge is open while the print runs: the print completes and does not see it
    desk.begin();
    Charge(desk, 1, 98609001);
    auto all = MakeDayListPrint(DayListPrintKind::All, {}, BusyDay());
    EXPECT_EQ(all->lists.RecordCount(), kBusyLists);
    EXPECT_EQ(all->listItems.totalRows(), 2 * kBusyLists);
    EXPECT_GT(reportTrips, 0);
    EXPECT_NO_THROW(desk.commit());
    // the desk commits a charge while the print's unit is open, between its list and item queries
    bool charged = false;
    duringPrint = [&] {
        desk.begin();
        Charge(desk, 3, 98609002);
        desk.commit();
        charged = true;
    };
    all = MakeDayListPrint(DayListPrintKind::All, {}, BusyDay());
    ASSERT_TRUE(charged);
    EXPECT_EQ(all->lists.RecordCount(), kBusyLists);
    EXPECT_EQ(all->listItems.totalRows(), 2 * kBusyLists + 1) << "the items of the moment the lists were read";
    const ReportDocument doc = RenderReport(*all->report);
    QStringList printed = Texts(doc, "ghXM0000");  // a list's head is printed again on each of its pages
    printed.removeDuplicates();
    EXPECT_EQ(printed.size(), kBusyLists);
    EXPECT_TRUE(Texts(doc, "sumHJJE00").contains("8.00")) << "the first desk's charge, committed before the print";
    // the single list: its total and its items of one moment, though a charge lands between
    LoadedParameters.SF_RQDZZ0_SETUP0 = "N";
    QVariantMap fifth;
    for (const QVariantMap& m : ReadDayLists(BusyDay()))
        if (m.value("MZID00").toInt() == 986005) fifth = m;
    ASSERT_FALSE(fifth.isEmpty());
    charged = false;
    duringPrint = [&] {
        desk.begin();
        Charge(desk, 5, 98609003);
        desk.commit();
        charged = true;
    };
    auto one = MakeDayListPrint(DayListPrintKind::Single, fifth, {});
    ASSERT_TRUE(charged);
    const Money items = ItemsSum(one->items);
    EXPECT_EQ(Texts(RenderReport(*one->report), "qrlbSumAmount"), QStringList{items.toString(2) + " 元"});
    EXPECT_EQ(items, Money::fromFen(300)) << "the list as it was when the print began";
    DbConnection::SetRoundTripObserver({});
    EXPECT_EQ(waits, 0) << "nobody waited on a lock";
    // the next print shows every charge
    all = MakeDayListPrint(DayListPrintKind::All, {}, BusyDay());
    EXPECT_EQ(all->listItems.totalRows(), 2 * kBusyLists + 3);
    testdb::exec("delete from SF_FYMX00 where DJH000 between 98600000 and 98609999;"
                 "delete from SF_BRFY00 where DJH000 between 98600000 and 98609999;"
                 "delete from BM_BRXXB0 where BRID00 between 986001 and 986999");
}

// A cashier opens both day-list windows from the main window's menu: each choice a new window,
// which finds the lists (or visits) of the period.
TEST_F(DayListInputs, CashierOpensTheDayListWindowsFromTheMenu) {
    LoginSession = TLoginSession();
    MenuTestSession session;
    LoginSession.HospitalShortName = "示范一院";
    LoginSession.HospitalName = "演示人民医院";
    LoginSession.OperatorId = 1;
    LoginSession.OperatorName = "演示收费员";
    LoginSession.DeptName = "门诊收费处";
    {
        auto main = std::make_unique<TfrmMain>();
        main->show();
        const struct {
            const char* action;
            const char* windowClass;
            const char* caption;
        } entries[] = {{"Action_TJ_RQD", "TfrmMZSF_MZRiQingDanCir", "门诊日清单查询"},
                       {"Action_CX_RQDTSDY", "TfrmMZSF_MZRiQingDanTSDY", "门诊日清单特殊打印"}};
        for (const auto& e : entries) {
            SCOPED_TRACE(e.action);
            bool visible = false;
            for (QAction* a : main->MenuEntriesOf(e.action)) visible |= a->isVisible() && a->text().contains(QString::fromUtf8(e.caption));
            EXPECT_TRUE(visible) << "in the cashier's menu";
            QAction* action = main->ActionByName(e.action);
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
            action->trigger();
            QApplication::processEvents();
            QList<QWidget*> opened;
            for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
                if (QString(s->widget()->metaObject()->className()) == e.windowClass) opened << s->widget();
            ASSERT_EQ(opened.size(), 2) << "a new window at each choice";
            EXPECT_EQ(opened[0]->windowTitle(), QString::fromUtf8(e.caption));
            if (auto* w = qobject_cast<TfrmMZSF_MZRiQingDanCir*>(opened[1])) {
                w->edFromCZRQ->setDate(QDate(2025, 4, 10));
                w->edEndCZRQ->setDate(QDate(2025, 4, 11));
                w->edXM->setText("输入甲");
                QTest::keyClick(w->edXM, Qt::Key_Return);
                EXPECT_EQ(w->Lists().size(), 2);
                EXPECT_TRUE(w->btnPrintZYRQD->isEnabled());
            } else if (auto* v = qobject_cast<TfrmMZSF_MZRiQingDanTSDY*>(opened[1])) {
                v->edFromCZRQ->setDate(QDate(2025, 4, 10));
                v->edEndCZRQ->setDate(QDate(2025, 4, 11));
                v->edMZH->setText("G98501");
                QTest::mouseClick(v->BtnQuery, Qt::LeftButton);
                EXPECT_EQ(v->Visits().size(), 1);
                EXPECT_TRUE(v->btnPrintMZRQD->isEnabled());
            } else {
                ADD_FAILURE() << "not the day-list window";
            }
            for (QWidget* w : opened) w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace test_daylistinputs
