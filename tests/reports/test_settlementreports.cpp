// The insurance office's reports over the demo's insured settlements of yesterday and today: every
// figure against a bare sum of the settlements, the tabs and their conditions, the invoice-item
// columns, the daily fee list, the payment chart, and no result rows left behind.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "menuentries.h"
#include "menusession.h"
#include "previewpages.h"
#include "printing/daylists/daylistprint.h"
#include "printing/printframe.h"
#include "reports/chartwindow.h"
#include "reports/settlementreports.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "reportfixture.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QWheelEvent>

namespace test_settlementreports {

// Runs a query and gives its single value as text; expected figures are therefore compared as
// strings.
QString q(const QString& sql) { return testdb::scalar(sql); }
// Counts from the program's clock and not the system's, and writes the date as yyyyMMdd, the form
// in which the tables hold it.
QString day(int offset) { return AppClock::now().date().addDays(offset).toString("yyyyMMdd"); }

// the demo's insured settlements of the two days, as the settlements hold them
QString bare(const QString& what, const QString& where = "true") {
    // The inner join keeps the settlements whose category is insured, leaving out category 0. The
    // two left joins add the insurance figures and the patient without dropping a settlement that
    // has none. The caller passes an aggregate and a condition using the aliases j, c, y and b; a
    // sum over nothing becomes 0.00 rather than null.
    return Money::fromDbText(q(QString("select coalesce(%1, 0)::numeric(16,2) from sf_jzb000 j join IC_YBBRLB c on c.YBLB00 = j.YBLB00"
                     " and c.FBBH00 = j.FBBH00 and c.YBLB00 <> '0' left join SF_YBSF00 y on y.JZDH00 = j.JZDH00"
                     " left join BM_BRXXB0 b on b.BRID00 = j.BRID00"
                     " where (j.JZRQ00, j.JZSJ00) between ('%2', '00:00:00') and ('%3', '23:59:59') and %4")
                 .arg(what, day(-1), day(0), where))).toString(2);
}

// Checks the insurance report windows against sums taken straight from the settlements. Each test
// sets up a window, fills its lists, chooses yesterday and today with twoDays, clicks the query
// and looks rows up by content through rowOf, as their positions depend on sorting. The fixture's
// parameter cache is shared with the login session, so a test can switch a setting on by appending
// to it before the window reads it.
class SettlementReports : public reportfixture::ReportTest {
protected:
    void DeskSettings() override {
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        LoginSession.HospitalName = "示范第一人民医院";
        // The session keeps a pointer to the fixture's own cache, so parameters appended during a
        // test are seen by the windows.
        LoginSession.ParamCache = &cache_;
        LoadedParameters.SF_GRZFSFBHSB = "Y";
        LoadedParameters.SF_YBJSRBBZJYS = "N";
    }
    static void twoDays(ReportWindow& w) {
        w.edFromDate->setDate(AppClock::now().date().addDays(-1));
        w.edToDate->setDate(AppClock::now().date());
        // Not every report has time fields, so they may be null; where they exist they are opened
        // to the whole day to match the bounds in bare.
        if (w.edFromTime) w.edFromTime->setTime(QTime(0, 0, 0));
        if (w.edToTime) w.edToTime->setTime(QTime(23, 59, 59));
    }
    // Gives the first row whose trimmed field equals the value, or -1. The helpers cell and amt
    // accept that -1 and answer "(no row)", so a missing row fails as a readable difference
    // instead of a bad index.
    static int rowOf(const TGridQuery& r, const QString& field, const QString& value) {
        for (int i = 0; i < r.RecordCount(); ++i)
            if (r.Field(i, r.FieldIndex(field)).AsString().trimmed() == value) return i;
        return -1;
    }
    static QString cell(const TGridQuery& r, int row, const QString& field) {
        return row < 0 ? QString("(no row)") : r.Field(row, r.FieldIndex(field)).AsString();
    }
    // an amount as money text, "35" and "35.00" alike
    static QString amt(const TGridQuery& r, int row, const QString& field) {
        return row < 0 ? QString("(no row)") : Money::fromDbText(r.Field(row, r.FieldIndex(field)).AsString()).toString(2);
    }
    static TColumnEh* column(TDBGridEh* g, const QString& field) { return g->Columns(FindGridColumnIndex(g, field)); }
    // An unknown text sets the index to -1, which is returned, so the caller's assertion stops
    // before the query runs with no choice made.
    static int choose(QComboBox* c, const QString& text) {
        c->setCurrentIndex(c->findText(text));
        return c->currentIndex();
    }
    // The row counts of both result tables as one text, such as 12|0, so that one comparison
    // before and after a query shows whether rows were left in either.
    QString resultRows() { return q("select count(*) from BM_GHKSTJ") + "|" + q("select count(*) from BM_YYSFTJ"); }
    Tparameter cache_;
};

// Takes the tabs one after another from a single run, then queries again with a changed setting,
// and closes the tabs last because the earlier checks read their rows.
TEST_F(SettlementReports, TheDailyReportSumsEveryTabAsTheSettlementsDo) {
    TfrmZYSF_YBBRJS_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    twoDays(w);
    EXPECT_FALSE(w.Tabs->isTabVisible(4)) << "the work-injury tab belongs to its site";
    // Taken just before the query, so the comparison after it covers that run alone.
    const QString before = resultRows();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(resultRows(), before) << "the run's batches are deleted once read";
    const TGridQuery& summary = *w.TabRows(0);
    const int total = rowOf(summary, "GHRQ00", "合计");
    EXPECT_EQ(amt(summary, total, "XMHJ00"), bare("sum(j.HJJE00)"));
    EXPECT_EQ(amt(summary, total, "GHKS03"), bare("sum(j.ZFJE00)"));
    EXPECT_EQ(amt(summary, total, "GHKS06"), bare("sum(y.SBZHJE)"));
    // per patient: the patient's two settlements, his drug fee and the rest as medical fee
    const TGridQuery& patients = *w.TabRows(3);
    const int huang = rowOf(patients, "BRBLH0", "MZ0000097301");
    EXPECT_EQ(amt(patients, huang, "XMHJ00"), bare("sum(j.HJJE00)", "j.BRID00 = 97301"));
    // The drug fee is the sum of the item lines of type 0 in the patient's two settlements. The
    // database gives a whole number here, so the decimals are added to match the text that amt
    // returns.
    EXPECT_EQ(amt(patients, huang, "GHKS10"), q("select sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000"
                                                 " where f.JZDH00 in (9730001, 9730007) and m.YDJLX0 = '0'") + ".00");
    EXPECT_EQ(amt(patients, huang, "GHKS11"), "35.00");
    // The total row belongs to no patient, so its name stays blank.
    EXPECT_EQ(cell(patients, rowOf(patients, "GHRQ00", "合计"), "BRXM00"), "");
    // per centre, with the insurance subtotal
    const TGridQuery& centres = *w.TabRows(2);
    const int city = rowOf(centres, "GHRQ00", "市直医保中心");
    // The insurance subtotal is what remains of the whole amount after the patient's own payment
    // ZFJE00.
    EXPECT_EQ(amt(centres, city, "YBFY00"), bare("sum(j.HJJE00 - j.ZFJE00)", "c.YBMC00 = '市直医保中心'"));
    // one row per settlement with its special disease; the footer sums them
    const TGridQuery& settlements = *w.TabRows(5);
    // Here the patient and the patient's own category are joined as well, so a settlement whose
    // patient has no matching category is not expected in this tab.
    EXPECT_EQ(QString::number(settlements.RecordCount()), q(QString("select count(*) from sf_jzb000 j join IC_YBBRLB c on c.YBLB00 = j.YBLB00 and c.FBBH00 = j.FBBH00"
                                                                        " and c.YBLB00 <> '0' join BM_BRXXB0 b on b.BRID00 = j.BRID00"
                                                                        " join IC_YBBRLB p on p.YBLB00 = b.YBLB00 and p.FBBH00 = b.FBBH00"
                                                                        " where (j.JZRQ00, j.JZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-1), day(0))));
    EXPECT_EQ(cell(settlements, rowOf(settlements, "JZDH00", "9730002"), "TSBZMC"), "高血压病");
    // the work-injury and maternity settlements per centre and their total
    const TGridQuery& injury = *w.TabRows(4);
    EXPECT_EQ(amt(injury, rowOf(injury, "YBMC00", "合计"), "BRZJE0"), "120.00");
    EXPECT_EQ(amt(injury, rowOf(injury, "YBMC00", "市直医保中心"), "GWYBZ0"), "5.00");

    // without the commercial insurance's funds in the total: the medical fee still from the whole
    LoadedParameters.SF_GRZFSFBHSB = "N";
    // The setting is looked at when the query runs, so the same window can be used again without
    // new defaults.
    w.BtnQuery->click();
    // The row is looked up again, because a new run may place the centre elsewhere.
    const int withoutFunds = rowOf(*w.TabRows(2), "GHRQ00", "市直医保中心");
    // A settlement without an insurance record has null funds, and one null would make its whole
    // difference null and drop it from the sum; hence the zeros.
    EXPECT_EQ(amt(*w.TabRows(2), withoutFunds, "XMHJ00"), bare("sum(j.HJJE00 - coalesce(y.SBZHJE, 0) - coalesce(y.SBTJJE, 0))", "c.YBMC00 = '市直医保中心'"));
    EXPECT_EQ(amt(*w.TabRows(2), withoutFunds, "GHKS11"), amt(centres, city, "GHKS11"));

    // a changed period closes the first five tabs; the settlements' tab stays
    w.edToTime->setTime(QTime(23, 0, 0));
    for (int t = 1; t <= 4; ++t) EXPECT_FALSE(w.TabRows(t)->Active()) << t;
    EXPECT_TRUE(w.TabRows(5)->Active());
}

// the amounts of a field down the rows, as money text
static QStringList amounts(const TGridQuery& r, const QString& field) {
    QStringList out;
    for (int i = 0; i < r.RecordCount(); ++i) out << Money::fromDbText(r.Field(i, r.FieldIndex(field)).AsString()).toString(2);
    return out;
}
// Compares amounts as money, since as text 100.00 would come before 35.00. Equal neighbours count
// as ordered in both directions, so a list of equal amounts passes either way.
static bool ordered(const QStringList& money, bool descending) {
    for (int i = 1; i < money.size(); ++i) {
        const Money a = Money::fromDbText(money[i - 1]), b = Money::fromDbText(money[i]);
        if (descending ? a < b : b < a) return false;
    }
    return true;
}
// Sends the header's own signal instead of a mouse click, so the grid need not be visible.
static void clickTitle(TDBGridEh* g, const QString& field) { emit g->horizontalHeader()->sectionClicked(FindGridColumnIndex(g, field)); }

// Compares the order of the amounts before and after title clicks, first in the patients' tab,
// then in the summary, the settlements' tab and the report by centre class.
TEST_F(SettlementReports, TitleClicksResortTheRowsReadWithoutReadingThemAgain) {
    TfrmZYSF_YBBRJS_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    twoDays(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // the patients' tab by its total, up and then down; the same rows each time
    const TGridQuery& patients = *w.TabRows(3);
    QStringList read = amounts(patients, "XMHJ00");
    // With fewer rows a changed order would say little.
    ASSERT_GE(read.size(), 3);
    clickTitle(w.TabGrid(3), "XMHJ00");
    QStringList up = amounts(patients, "XMHJ00");
    EXPECT_TRUE(ordered(up, false)) << up.join(',').toStdString();
    // A second click on the same title turns the order round.
    clickTitle(w.TabGrid(3), "XMHJ00");
    QStringList down = amounts(patients, "XMHJ00");
    EXPECT_TRUE(ordered(down, true)) << down.join(',').toStdString();
    EXPECT_FALSE(ordered(down, false)) << "the order changed";
    // Both lists are sorted as text, which puts equal contents into the same sequence; what
    // remains is whether the same amounts are there, each as often as before.
    read.sort();
    up.sort();
    EXPECT_EQ(up, read);
    // the summary's total row keeps its sums wherever it sorts to
    const int total = rowOf(*w.TabRows(0), "GHRQ00", "合计");
    const QString sum = amt(*w.TabRows(0), total, "XMHJ00");
    clickTitle(w.TabGrid(0), "GHRQ00");
    // The total row is searched again after the sort, since its old row number may now belong to
    // another row.
    EXPECT_EQ(amt(*w.TabRows(0), rowOf(*w.TabRows(0), "GHRQ00", "合计"), "XMHJ00"), sum);
    // the settlements' tab keeps its own order
    const QStringList settlements = amounts(*w.TabRows(5), "XMHJ00");
    // This tab does not react to title clicks, so its amounts must come back in the very same
    // sequence.
    clickTitle(w.TabGrid(5), "XMHJ00");
    EXPECT_EQ(amounts(*w.TabRows(5), "XMHJ00"), settlements);

    // the report by centre class sorts its active tab alike
    TFrmZYSF_YBBRJS_RBBNEW c;
    c.SetUpDefaults();
    c.FillLists();
    twoDays(c);
    c.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& detail = *c.TabRows(0);
    const int rows = detail.RecordCount();
    ASSERT_GE(rows, 3);
    clickTitle(c.TabGrid(0), "XMHJ00");
    // Two clicks end in descending order, and the row count shows that nothing was lost on the
    // way.
    clickTitle(c.TabGrid(0), "XMHJ00");
    EXPECT_EQ(detail.RecordCount(), rows);
    EXPECT_TRUE(ordered(amounts(detail, "XMHJ00"), true)) << amounts(detail, "XMHJ00").join(',').toStdString();
}

// Follows how the centre fills the box of patient kinds, then limits a run by both, and finally
// changes the hospitals and the site setting and fills the lists again.
TEST_F(SettlementReports, TheDailyReportsListsFollowTheCentreAndTheHospitals) {
    TfrmZYSF_YBBRJS_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edbrlbmc->count(), 1);
    // The value -1 stands for no limit on the kind.
    EXPECT_EQ(w.CategoryValue(), "-1");
    ASSERT_GE(choose(w.edYBZXMC, "区独立分中心"), 0);
    EXPECT_EQ(w.edbrlbmc->count(), 1) << "a centre of one kind offers that kind alone";
    // The single kind is chosen without a click, so its value is sent and not the -1 from above.
    EXPECT_EQ(w.CategoryValue(), "1");
    ASSERT_GE(choose(w.edYBZXMC, "市直医保中心"), 0);
    EXPECT_EQ(w.edbrlbmc->itemText(0), "全部");
    // The centre has two kinds, and 全部 before them makes three entries.
    EXPECT_EQ(w.edbrlbmc->count(), 3);
    EXPECT_EQ(w.HospitalPart(), "示范一院(全部)");
    // the centre and kind limit the run: the retired patient alone
    w.edbrlbmc->setCurrentIndex(w.edbrlbmc->findText("退休人员"));
    twoDays(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(amt(*w.TabRows(0), rowOf(*w.TabRows(0), "GHRQ00", "合计"), "XMHJ00"), "55.00");
    // one hospital: no "全部", its id sent, the title still "(全部)"
    testdb::exec("create temp table kv_saved_hospitals as select * from XT_YYXX00 where YYID00 <> '001'");
    // FillLists must see one hospital only, so the others are set aside and put back as soon as
    // the lists are read. The copy is a temporary table, which belongs to its database session, so
    // these statements must run on the same one.
    testdb::exec("delete from XT_YYXX00 where YYID00 <> '001'");
    w.FillLists();
    testdb::exec("insert into XT_YYXX00 select * from kv_saved_hospitals");
    EXPECT_EQ(w.edYYJC00h->count(), 1);
    EXPECT_EQ(w.HospitalValue(), "001");
    EXPECT_EQ(w.HospitalPart(), "示范一院(全部)");
    // the work-injury tab at its site; its settlements are the first hospital's cashiers'
    cache_.append({"WorkInjuryMaternitySiteCode", "001"});
    // The tab's visibility is settled again when the lists are filled, so the parameter has to be
    // in the cache before this call.
    w.FillLists();
    EXPECT_TRUE(w.Tabs->isTabVisible(4));
    // The hospital must be found after the first entry, which is the one for all of them.
    ASSERT_GE(choose(w.edYYJC00h, "示范一院"), 1);
    twoDays(w);
    w.BtnQuery->click();
    EXPECT_EQ(amt(*w.TabRows(4), rowOf(*w.TabRows(4), "YBMC00", "合计"), "BRZJE0"), "120.00");
}

// Builds an invoice item whose amounts cancel out, checks which columns show, and queries again
// with a centre that has fewer items, so that columns from the first run cannot stay behind.
TEST_F(SettlementReports, InvoiceItemColumnsFollowEveryRowAndEachQuery) {
    cache_.append({"SF_YBJSBBXSFPMX", "Y"});
    // Remembers whether the item was missing beforehand; the clean-up deletes it only in that
    // case.
    const bool added = q("select count(*) from BM_FPXM00 where FPXMID = 21") == "0";
    testdb::exec("insert into BM_FPXM00 (FPXMID, XMMC00) values (21, '护理费') on conflict do nothing");
    // The two lines are 0.30 and -0.30, so item 21 has rows but a sum of zero, and its column must
    // stay hidden.
    testdb::exec("insert into SF_FYMX00 (DJH000, XH0000, FPXMID, YDJLX0, XMMC00, XMSL00, XMDJ00, HJJE00) values"
                 " (9730003, 9, 21, '1', '护理', 1, 0.30, 0.30), (9730003, 10, 21, '1', '护理', 1, -0.30, -0.30)");
    TfrmZYSF_YBBRJS_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    twoDays(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    TDBGridEh* g = w.TabGrid(1);
    EXPECT_FALSE(column(g, "GHKS10")->Visible());
    // items 11, 12, 13 have amounts on some row (12 on a later row only); 21 nets to nothing
    for (int n : {11, 12, 13}) {
        // An item's column is its number plus 15: items 11, 12 and 13 are GHKS26, GHKS27 and
        // GHKS28, and item 21 is GHKS36.
        TColumnEh* c = column(g, QString("GHKS%1").arg(n + 15));
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->Visible()) << n;
        EXPECT_EQ(c->Title(), q(QString("select XMMC00 from BM_FPXM00 where FPXMID = %1").arg(n)));
    }
    EXPECT_FALSE(column(g, "GHKS36")->Visible());
    // a second query with fewer items: the columns are those of its rows
    ASSERT_GE(choose(w.edYBZXMC, "农村合作医疗"), 0);
    w.BtnQuery->click();
    EXPECT_TRUE(column(g, "GHKS26")->Visible());
    // The new rows have nothing under item 13, so the column shown by the first query must be
    // hidden again.
    EXPECT_FALSE(column(g, "GHKS28")->Visible());
    EXPECT_FALSE(column(w.TabGrid(3), "GHKS27")->Visible());
    testdb::exec("delete from SF_FYMX00 where DJH000 = 9730003 and XH0000 in (9, 10)");
    if (added) testdb::exec("delete from BM_FPXM00 where FPXMID = 21");
}

// Moves from the opening tab to the settlements' tab, prints the fee list of one chosen
// settlement, then repeats the call without a template, and last compares the special print on two
// tabs.
TEST_F(SettlementReports, TheDailyFeeListPrintsTheSettlementsItemsAndTheSpecialPrintNamesTheTab) {
    TempFolder folder;
    AddPdfPrinter("默认打印机", folder.file("list.pdf"), true);
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
    TfrmZYSF_YBBRJS_RBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    twoDays(w);
    w.BtnQuery->click();
    EXPECT_FALSE(w.btnPrintList->isEnabled());
    EXPECT_FALSE(w.FeeListPrint()) << "only from the settlements' tab";
    w.SetActiveTab(5);
    EXPECT_TRUE(w.btnPrintList->isEnabled());
    EXPECT_FALSE(w.BtnPrint->isEnabled()) << "the settlements' tab is not printed as a list";
    EXPECT_TRUE(w.BtnTSDY->isEnabled());
    const TGridQuery& rows = *w.TabRows(5);
    const int row = rowOf(rows, "JZDH00", "9730002");
    ASSERT_GE(row, 0);
    // The fee list is made for the grid's current row, so the settlement has to be selected first.
    w.TabGrid(5)->SetCurrentCell(row, 0);
    auto p = w.FeeListPrint();
    ASSERT_TRUE(p);
    // A refusal is a text in the returned object, not a null pointer, so it is checked before the
    // pages are read.
    ASSERT_TRUE(p->refusal.isEmpty()) << p->refusal.toStdString();
    ASSERT_TRUE(p->templatePrint);
    const QString texts = AllPageTexts(p->pages);
    for (const char* t : {"示范第一人民医院门诊费用日清单", "操作员:演示收费员", "硝苯地平片", "心电图", "55.00"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << "\n" << texts.toStdString();
    EXPECT_FALSE(texts.contains("阿莫西林胶囊")) << "another settlement's item";
    PrintReportDocument(p->pages, "默认打印机");
    QFile::copy(folder.file("list.pdf"), "/tmp/a73-feelist.pdf");
    // no template: its message, nothing printed
    TempFolder empty;
    SetPrintTemplateFolder(empty.path());
    // Even without a template an object comes back; its refusal names the file that was looked
    // for.
    EXPECT_EQ(w.FeeListPrint()->refusal, "[门诊发票日清单.fr3]打印模板不存在，请和管理员联系！");
    SetPrintTemplateFolder(QString());
    // the special print's title and footer follow the tab
    const GridPrintTexts s = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(s.title, "示范一院(全部)门诊医保病人结算结账明细表");
    EXPECT_TRUE(s.note.startsWith("制单:______   审核:______   制表时间:"));
    w.SetActiveTab(1);
    // The two notes differ by a single blank before 审核: three on the settlements' tab and four
    // here. The spacing is part of what is compared.
    EXPECT_TRUE(SpecialPrintTexts(w.BtnTSDY).note.startsWith("制单:______    审核:______   制表时间:"));
    SaveWindowShot(w, "a73-daily.png");
}

// While the daily report exists a wheel turn over any grid moves it a row, down towards the user.
TEST_F(SettlementReports, TheWheelMovesAnyGridARowWhileTheDailyReportExists) {
    TFrmZYSF_YBBRJS_RBBNEW other;
    other.SetUpDefaults();
    other.FillLists();
    twoDays(other);
    other.BtnQuery->click();
    other.show();
    TDBGridEh* g = other.TabGrid(0);
    ASSERT_GT(other.TabRows(0)->RecordCount(), 2);
    g->SetCurrentCell(0, 0);
    // A value of 120 is one notch of an ordinary wheel, and a negative one turns towards the user.
    // The event goes to the viewport, where a real one would arrive, and posted events are run
    // because the row may move only afterwards.
    const auto turn = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), g->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &e);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    };
    {
        // It is enough that this window is constructed: it is neither set up nor shown, and the
        // grid belongs to another window. The closing brace destroys it.
        TfrmZYSF_YBBRJS_RBB000 daily;
        turn(-120);
        EXPECT_EQ(g->Row(), 1);
        turn(-120);
        turn(120);
        // Down twice and up once: from row 1 to row 2 and back to 1.
        EXPECT_EQ(g->Row(), 1);
    }
    turn(-120);  // the window gone: the grid scrolls as grids do, the row stays
    EXPECT_EQ(g->Row(), 1);
}

// Checks which centres each tab takes in, then the amount format, and last repeats the query for
// one ward.
TEST_F(SettlementReports, TheClassReportGroupsByCentreClassAndTheWardLimitsIt) {
    TFrmZYSF_YBBRJS_RBBNEW w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.ActiveTab(), 2) << "the window opens on the independent sub-centres";
    EXPECT_EQ(w.edZXKSMC->text(), "所有病区");
    EXPECT_EQ(w.edYBZXMC->currentText(), "");
    twoDays(w);
    const QString before = resultRows();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(resultRows(), before);
    const TGridQuery& centres = *w.TabRows(1);
    EXPECT_EQ(amt(centres, rowOf(centres, "GHRQ00", "市直医保中心"), "XMHJ00"), bare("sum(j.HJJE00)", "c.YBMC00 = '市直医保中心'"));
    // The total of this tab covers the centre classes 1, 2, 3 and 10 and leaves out the categories
    // marked by SFXNH0.
    EXPECT_EQ(amt(centres, rowOf(centres, "GHRQ00", "合计"), "XMHJ00"),
              bare("sum(j.HJJE00)", "c.YBZXLB in ('1', '2', '3', '10') and coalesce(c.SFXNH0, '0') <> '1'"));
    EXPECT_EQ(amt(*w.TabRows(2), rowOf(*w.TabRows(2), "GHRQ00", "区独立分中心"), "YBXJ00"), "60.00");
    EXPECT_EQ(amt(*w.TabRows(3), rowOf(*w.TabRows(3), "GHRQ00", "农村合作医疗"), "XMHJ00"), "18.30");
    EXPECT_EQ(amt(*w.TabRows(4), rowOf(*w.TabRows(4), "GHRQ00", "异地医保"), "SYBXZF"), "5.00");
    // the detail lists patients only, also those of no class (the old centre "A")
    const TGridQuery& detail = *w.TabRows(0);
    // The detail tab has no total row, unlike the other tabs looked at here.
    EXPECT_EQ(rowOf(detail, "GHRQ00", "合计"), -1);
    EXPECT_GE(rowOf(detail, "GHRQ00", "市医保中心"), 0);
    // The same centre is present in the detail but absent here, because its class is not among
    // those of this tab.
    EXPECT_EQ(rowOf(*w.TabRows(1), "GHRQ00", "市医保中心"), -1);
    // every amount shows "#,###.00": a zero as ".00"
    EXPECT_EQ(FormatAmount(Money(), "#,###.00"), ".00");
    // Columns count from zero, so this is the eighth.
    EXPECT_EQ(w.Spec().columns[7].format, "#,###.00");
    // a chosen ward limits every tab to its rows
    w.edZXKSMC->setEnterBh(true);
    w.edZXKSMC->setInputFieldIndex(svPYM);
    // With the input field set to svPYM the ward is found by its letter code, and the query then
    // uses the ward's id.
    ASSERT_TRUE(w.edZXKSMC->LookupByText("JTBC"));
    EXPECT_EQ(w.WardId(), 97390);
    w.BtnQuery->click();
    EXPECT_EQ(w.TabRows(0)->RecordCount(), 1);
    // Not even a total row is left when the ward has no settlement in this class.
    EXPECT_EQ(w.TabRows(1)->RecordCount(), 0);
    EXPECT_EQ(amt(*w.TabRows(2), rowOf(*w.TabRows(2), "GHRQ00", "合计"), "XMHJ00"), "75.00");
    SaveWindowShot(w, "a73-class.png");
}

// Adds one payment that must not be listed, compares the list, the sums and the charts with direct
// queries, and ends with a filter that matches nothing.
TEST_F(SettlementReports, PaymentsListMethodsThreeToSixWithTheirSumsAndChart) {
    // a record whose category names no centre is not listed
    testdb::exec(QString("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, ZPZH00)"
                         " values (9730099, 1, 97301, 0, 9.99, '%1', '11:00:00', 3, '医保账户', '5', 'QQ')").arg(day(0)));
    TfrmZYSF_YBLBTJ w;
    w.SetUpDefaults();
    w.FillLists();
    twoDays(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    // each record once, named by the category of its patient's fee class
    const QString where = QString("a.ZFFS00 in (3, 4, 5, 6) and a.JFJE00 <> 0 and a.JFRQ00 between '%1' and '%2'"
                                  " and exists (select 1 from IC_YBBRLB c join BM_BRXXB0 b on b.FBBH00 = c.FBBH00"
                                  " where b.BRID00 = a.BRID00 and c.YBLB00 = trim(a.ZPZH00))").arg(day(-1), day(0));
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()), q("select count(*) from SF_BRJFB0 a where " + where));
    EXPECT_EQ(rowOf(*w.qryResult, "DJH000", "9730099"), -1);
    int city = 0;
    for (int i = 0; i < w.qryResult->RecordCount(); ++i)
        if (w.qryResult->Field(i, w.qryResult->FieldIndex("DJH000")).AsString() == "9730006") {
            EXPECT_EQ(w.qryResult->Field(i, w.qryResult->FieldIndex("YBMC00")).AsString().trimmed(), "市直医保中心");
            ++city;
        }
    // The loop counts every line of this settlement, so a payment listed twice would give more
    // than two.
    EXPECT_EQ(city, 2) << "the maternity settlement's account and fund lines, once each";
    EXPECT_EQ(w.StatusText(), "医保统筹:" + q("select sum(a.JFJE00) from SF_BRJFB0 a where a.ZFFS00 = 5 and " + where) +
                                  " 医保账户:" + q("select sum(a.JFJE00) from SF_BRJFB0 a where a.ZFFS00 = 3 and " + where) +
                                  " 商业保险:5 ");
    // the chart: a series of the kind over the per-method sums
    for (int kind : {1, 0, 3}) {
        // Both start at -1, which no result could equal, so a chart function that is never called
        // makes the checks fail.
        int points = -1, shownKind = -1;
        QString title;
        w.Chart(kind, [&](TFrmMZSF_Chart& c) {
            points = c.SeriesList().first().points.size();
            shownKind = c.SeriesList().first().kind;
            title = c.SeriesList().first().title;
        });
        EXPECT_EQ(points, w.qrySummary->RecordCount());
        EXPECT_EQ(shownKind, kind);
        EXPECT_EQ(title, "医保账户支付");
    }
    // the menu's items check themselves and chart their kind
    int lastKind = -1;
    // The menu item opens the chart as a dialog, so a driver has to be waiting to read the kind
    // and close it.
    DialogHook::pushDriver([&](QWidget* dlg) {
        if (auto* c = qobject_cast<TFrmMZSF_Chart*>(dlg)) {
            lastKind = c->SeriesList().first().kind;
            c->reject();
        }
    });
    w.miPie->trigger();
    EXPECT_TRUE(w.miPie->isChecked());
    EXPECT_EQ(lastKind, 0);
    // a typed method that matches nothing: an empty list and an empty status line, the buttons off
    w.edZFFSMC->setEditText("无此方式");
    // No query click comes before this: typing the method already limits the rows.
    EXPECT_TRUE(w.qryResult->IsEmpty());
    EXPECT_EQ(w.StatusText(), "");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.btnChart->isEnabled());
    // The added payment is removed before the typed method is cleared.
    testdb::exec("delete from SF_BRJFB0 where DJH000 = 9730099");
    w.edZFFSMC->setEditText("");
    SaveWindowShot(w, "a73-payments.png");
}

// Checks the split first for all centres and then for one, where the print titles differ too.
TEST_F(SettlementReports, TheIncomeReportSplitsOrdinaryAndDiseaseVisits) {
    TfrmMZSF_MZYBSRBB w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_EQ(w.edYBZXMC->currentIndex(), 0);
    twoDays(w);
    const QString before = resultRows();
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_EQ(resultRows(), before);
    const TGridQuery& r = *w.qryResult;
    EXPECT_EQ(amt(r, rowOf(r, "TSBZBZ", "合计"), "XMHJ00"), bare("sum(j.HJJE00)"));
    // A visit counts as a special disease when its TSBZBH is more than blanks. Settlements without
    // an insurance record have null there, treated as blank, and stay out.
    EXPECT_EQ(amt(r, rowOf(r, "TSBZBZ", "门诊特殊病种"), "XMHJ00"), bare("sum(j.HJJE00)", "trim(coalesce(y.TSBZBH, '')) <> ''"));
    EXPECT_EQ(column(w.grid, "SFXM99")->Title(), "人次(人)");
    EXPECT_TRUE(column(w.grid, "SFXM99")->Visible());
    EXPECT_FALSE(column(w.grid, "SFXM11")->Visible()) << "a column without a caption row";
    // a centre: in the print's title, not in the special print's
    ASSERT_GE(w.edYBZXMC->findText("市医保中心"), 1) << "the centres of fee class 3";
    w.edYBZXMC->setCurrentIndex(w.edYBZXMC->findText("市医保中心"));
    w.BtnQuery->click();
    // The chosen centre limits the run to fee class A, so the total is that of its settlements
    // alone.
    EXPECT_EQ(amt(*w.qryResult, rowOf(*w.qryResult, "TSBZBZ", "合计"), "XMHJ00"), bare("sum(j.HJJE00)", "j.YBLB00 = 'A'"));
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院市医保中心门诊医保收入报表");
    // The special print leaves the centre out of its title, though the same choice is still set.
    EXPECT_EQ(w.Spec().specialTitle(w), "示范一院门诊医保收入报表");
}

// Finds the total row by its staff id and not by its text, then checks the sums, titles and hidden
// columns.
TEST_F(SettlementReports, TheCashierReportKnowsItsTotalByTheStaffIdAlone) {
    TfrmZYSF_YBSFMX_SFYTJ0 w;
    w.SetUpDefaults();
    w.FillLists();
    EXPECT_GE(w.edYBZXMC->findText("市医保中心"), 1);
    EXPECT_EQ(w.edYBZXMC->findText("新农合"), -1) << "its category is not its class";
    twoDays(w);
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery& r = *w.qryResult;
    // This id belongs to the total row; its visible name is 合计 between two blanks, and the id
    // column itself is hidden.
    const int total = rowOf(r, "BMBH00", "9999999999");
    ASSERT_GE(total, 0);
    EXPECT_EQ(cell(r, total, "ZWXM00"), " 合计 ");
    // The leading blank has a lower code than the letters of a name, which puts the total on top
    // when names are sorted by code.
    EXPECT_EQ(total, 0) << "' 合计 ' sorts before the names in binary order";
    EXPECT_EQ(amt(r, total, "XMHJ00"), bare("sum(j.HJJE00)"));
    EXPECT_EQ(amt(r, rowOf(r, "BMBH00", "5"), "SFXM79"), bare("sum(j.GRZHZF)", "j.JZY000 = 5"));
    EXPECT_EQ(column(w.grid, "SFXM83")->Title(), "保健基金支付");
    EXPECT_FALSE(column(w.grid, "BMBH00")->Visible());
    EXPECT_EQ(w.Spec().listTitle(w), "示范一院医保收费分收费员统计表");
}

TEST_F(SettlementReports, EveryInsuranceReportOpensFromItsMenuEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The captions and titles are separate because they differ for several entries, such as
    // 门诊医保结算日报表, which opens 医保病人结算报表.
    const struct {
        const char *action, *windowClass, *caption, *title;
    } entries[] = {{"Action_BB_YBSRMX", "TfrmZYSF_YBBRJS_RBB000", "门诊医保结算日报表", "医保病人结算报表"},
                   {"Action_BB_MZYBJSBB_NEW", "TFrmZYSF_YBBRJS_RBBNEW", "门诊医保病人报表", "门诊医保病人报表"},
                   {"Action_TJ_YBZH", "TfrmZYSF_YBLBTJ", "门诊医保支付情况查询", "医保支付情况查询"},
                   {"Action_BB_YBSRBB", "TfrmMZSF_MZYBSRBB", "门诊医保病人收入报表", "门诊医保收入报表"},
                   {"Action_TJ_SFYYBSF", "TfrmZYSF_YBSFMX_SFYTJ0", "医保收费分收费员统计", "医保收费分收费员统计"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        opened = OpenFromMenu(*main, e.action, e.windowClass);
        // The list includes the first window, which is still open, so a fresh window makes two.
        EXPECT_EQ(opened.size(), 2) << "a new window each time";
        for (QWidget* w : opened) w->close();
        // Delivers the delayed deletions now, so that closed windows are gone before the next
        // entry is opened and counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looks over the boxes of the whole run at the end and prints the text of any detail box.
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

}  // namespace test_settlementreports
