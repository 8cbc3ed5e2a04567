// The invoice split: the shares, the amount rule, the registration of every page in one unit with
// the server's checks, and the window driven as a cashier would (split, preview, print).
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "foundation/loginini.h"
#include "platform/pjdy/pjdy.h"
#include "printing/invoicedispatch.h"
#include "printing/invoiceforms.h"
#include "printing/provincialreceipt.h"
#include "printing/reportpreview.h"
#include "printing/split/invoicesplitwindow.h"
#include "printing/templateprint.h"
#include "printtestutil.h"
#include "testdb.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_invoicesplit {
namespace {

constexpr qint64 kSettlement = 9539000000001, kInvoice = 9539100000001;

Money M(const char* t) { return Money::parse(QString::fromLatin1(t)); }

TEST(SplitShares, EachPageItsShareAndTheLastKeepsTheSign) {
    struct Case {
        const char* amount;
        int pages;
        QStringList shares;
    } cases[] = {
        {"100.00", 3, {"33.33", "33.33", "33.34"}},
        {"0.10", 4, {"0.03", "0.03", "0.03", "0.01"}},
        {"1.00", 8, {"0.13", "0.13", "0.13", "0.13", "0.13", "0.13", "0.13", "0.09"}},
        {"0.01", 2, {"0.01", "0.00"}},
        // the even share would leave page 10 at -0.04: cent floor, the cents to the first pages
        {"0.05", 10, {"0.01", "0.01", "0.01", "0.01", "0.01", "0.00", "0.00", "0.00", "0.00", "0.00"}},
        {"-100.00", 3, {"-33.33", "-33.33", "-33.34"}},
        {"12.34", 1, {"12.34"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        Money sum;
        for (Money m : TInvoiceSplit::Shares(M(c.amount), c.pages)) {
            got << m.toString(2);
            sum += m;
        }
        EXPECT_EQ(got, c.shares) << c.amount << " / " << c.pages;
        EXPECT_EQ(sum, M(c.amount)) << c.amount;
    }
}

TEST(SplitShares, OnlyDigitsAndOnePointStandInACell) {
    for (const char* ok : {"", "1", "1.2", "1.23", ".", "123456789012.5"}) EXPECT_TRUE(TInvoiceSplit::AmountTextAllowed(ok)) << ok;
    for (const QString& bad : {QStringLiteral("-5"), QStringLiteral("1,000"), QStringLiteral("１００"), QStringLiteral("abc"),
                              QStringLiteral("1.2.3"), QStringLiteral("1.234"), QStringLiteral(" 5"), QStringLiteral("1e5")})
        EXPECT_FALSE(TInvoiceSplit::AmountTextAllowed(bad)) << bad.toStdString();
}

class InvoiceSplit : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        savedStartup_ = StartupDefaultPrinter;
        LoadedParameters.SF_FPLXBZ0 = "2";
        LoadedParameters.SF_SFQYXFP_GZ = "N";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        SplitWindowMode = "1";
        CheckupInvoiceFlag = "N";
        book_ = testdb::scalar("select concat(PJDQH0, '|', PJZZH0) from BM_PJLYQK where PJLYID = 1");
        // cells 01 (西药), 06 (检查) with its CT part 07, 10 (化验) of this suite only
        testdb::exec(
            "insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH) values"
            " (961, '西药费', 961, 1), (966, '检查费', 966, 6), (967, 'CT', 967, 7), (970, '化验费', 970, 10);"
            "insert into SF_JZB000 (JZDH00, PJH000, BRID00, MZID00, JZRQ00, JZSJ00, CZY000, HJJE00, ZFJE00)"
            " values (9539000000001, 9539100000001, 9530, 95301, to_char(current_date, 'YYYYMMDD'), '10:00:00', 1, 100, 100);"
            "insert into SF_PJSYQK (PJH000, PLBH00, PLMC00, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, XJJE00, XJFKJE, CZY000,"
            " CZYXM0, XM0000, XB0000, XSRQ00, FPDYRQ, FPDYSJ)"
            " values (9539100000001, 1, '门诊发票', 9539100000001, 9530, '000000095301', 100, 100, 100, 100, 1,"
            " '演示收费员', '邵拆分', '女', '20261219', to_char(current_date, 'YYYYMMDD'), '10:00:00');"
            "insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values"
            " (9539100000001, 961, '西药费', 30.00, 1), (9539100000001, 966, '检查费', 70.00, 1);");
        testdb::exec("call kv_pj_complete_papers()");
        CurrentInvoiceId = kInvoice;
        AddPdfPrinter("发票打印机", folder.file("invoice.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        LoginIniSettings.InvoicePrinter = "发票打印机";
        journal_ = folder.file("pjdy.log");
        qputenv("KAVREL_PJDY_JOURNAL", QFile::encodeName(journal_));
        SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    }
    void TearDown() override {
        RollBackQuietly();
        qunsetenv("KAVREL_PJDY_JOURNAL");
        SetPjdyLibraryPath(QString());
        SetInvoicePreviewObserver({});
        const QStringList b = book_.split(u'|');
        testdb::exec(QStringLiteral(
            "delete from BM_GHKSTJ where ID0000 in (select PJH000 from SF_PJSYQK where CFYPJH = 9539100000001);"
            "delete from SF_PJSYMX where PJH000 in (select PJH000 from SF_PJSYQK where CFYPJH = 9539100000001);"
            "delete from SF_PJSYQK where CFYPJH = 9539100000001;"
            "delete from SF_PJSYMX where PJH000 = 9539100000001; delete from SF_PJSYQK where PJH000 = 9539100000001;"
            "delete from SF_JZB000 where JZDH00 = 9539000000001;"
            "delete from BM_FPXM00 where FPXMID in (960, 961, 966, 967, 970);"
            "update BM_PJLYQK set PJDQH0 = '%1', PJZZH0 = '%2' where PJLYID = 1;").arg(b.value(0), b.value(1)));
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        SplitWindowMode = "0";
        DialogHook::clear();
        DbTest::TearDown();
    }

    TInvoiceSplit loaded(int pages) {
        TInvoiceSplit s;
        s.LoadOriginalInvoice(kSettlement);
        s.FormShow();
        if (pages > 1) {
            EXPECT_TRUE(s.SetCount(pages, LoginSession.OperatorName).isEmpty());
        }
        return s;
    }
    // What stands of the split afterwards: the original's state, its new invoices' count, sum and
    // distinct serials, and the lines' sum.
    QString outcome() {
        return testdb::scalar(
            "select concat(o.PJZT00, o.ZFBZ00, '|', count(n.PJH000), '|', coalesce(sum(n.BRZJE0), 0), '|',"
            " count(distinct n.PJXH00), '|', (select coalesce(sum(XMJE00), 0) from SF_PJSYMX where PJH000 in"
            " (select PJH000 from SF_PJSYQK where CFYPJH = o.PJH000)))"
            " from SF_PJSYQK o left join SF_PJSYQK n on n.CFYPJH = o.PJH000 where o.PJH000 = 9539100000001"
            " group by o.PJZT00, o.ZFBZ00, o.PJH000");
    }
    QString bookNow() { return testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"); }
    QStringList journalLines() {
        QFile f(journal_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    TempFolder folder;
    QString journal_, book_;
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
    QString savedStartup_;
};

TEST_F(InvoiceSplit, OneHundredInThreeRegistersEveryPageOnceWithTheBooksNumbers) {
    TInvoiceSplit s = loaded(3);
    EXPECT_EQ(s.pages[0].total, "100.00");
    EXPECT_EQ(s.pages[1].amount(1), M("10.00"));
    EXPECT_EQ(s.pages[3].amount(6), M("23.34"));
    EXPECT_EQ(s.pages[2].total, "33.33");
    EXPECT_EQ(s.pages[3].capitals, MoneyToChinese(M("33.34")));
    EXPECT_EQ(s.StatusText(), "发票金额:100.00、拆分发票总额:100.00、拆分发票后剩余金额:0.00");
    EXPECT_EQ(s.ValidateSplit(), "");
    const QString before = bookNow();
    const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, "演示收费员");
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.detail.toStdString();
    ExecSql("Commit");
    ASSERT_EQ(r.ids.size(), 3);
    // the book's next three numbers, in page order
    EXPECT_EQ(r.serials.value(0), before);
    EXPECT_EQ(r.serials.value(2).toLongLong(), before.toLongLong() + 2);
    EXPECT_EQ(outcome(), "31|3|100.00|3|100.00");
    EXPECT_EQ(testdb::scalar(QStringLiteral("select string_agg(concat(XMBH00, ':', XMJE00), ',' order by XMBH00) from SF_PJSYMX"
                                            " where PJH000 = %1").arg(r.ids[2])),
              "961:10.00,966:23.34");

    // the split stands: a second desk (or a second press) that loaded the invoice is refused
    TInvoiceSplit again;
    again.LoadOriginalInvoice(kSettlement);
    again.FormShow();
    again.SetCount(2, "演示收费员");
    const TSplitRegistration second = again.Register(again.PagesToRegister(), 1, "演示收费员");
    RollBackQuietly();
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.message, "该发票已经拆分、补打或作废,请重新查找该发票!");
    EXPECT_EQ(outcome(), "31|3|100.00|3|100.00");
}

// An invoice paid partly by bank card and e-wallet: every page keeps its share of each method, in
// page order, and the pages together are worth what the invoice was.
TEST_F(InvoiceSplit, EachPageKeepsItsShareOfEveryPaymentMethod) {
    testdb::exec("update SF_PJSYQK set XJJE00 = 40, YHKJE0 = 20, DZQBJE = 40, XJFKJE = 40 where PJH000 = 9539100000001");
    TInvoiceSplit s = loaded(3);
    const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, "演示收费员");
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.detail.toStdString();
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('/', XJJE00, ZZJE00, YHKJE0, DZQBJE), ',' order by PJH000)"
                             " from SF_PJSYQK where CFYPJH = 9539100000001"),
              "33.33/0.00/0.00/0.00,6.67/0.00/20.00/6.66,0.00/0.00/0.00/33.34");
    EXPECT_EQ(testdb::scalar("select sum(SF_PJ_PJJE00(q))::numeric(12, 2)::text from SF_PJSYQK q where CFYPJH = 9539100000001"), "100.00");
}

// Two items printed in one cell (a dictionary where 西药 has two items): both lines show in the
// cell, so the invoice splits to its total.
TEST_F(InvoiceSplit, ItemsSharingACellBothShowInIt) {
    testdb::exec("insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH) values (960, '西药二', 960, 1);"
                 "update SF_PJSYMX set XMJE00 = 20.00 where PJH000 = 9539100000001 and XMBH00 = 961;"
                 "insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values (9539100000001, 960, '西药二', 10.00, 1)");
    TInvoiceSplit s = loaded(2);
    EXPECT_EQ(s.pages[0].amount(1), M("30.00"));
    EXPECT_EQ(s.pages[1].amount(1), M("15.00"));
    EXPECT_EQ(s.StatusText(), "发票金额:100.00、拆分发票总额:100.00、拆分发票后剩余金额:0.00");
    const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, "演示收费员");
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.detail.toStdString();
    ExecSql("Commit");
    EXPECT_EQ(outcome(), "31|2|100.00|2|100.00");
}

// What the desk checks first, and what the server refuses of a desk that did not check: each
// leaves the invoice standing, no new invoice and the book where it was.
TEST_F(InvoiceSplit, RefusalsLeaveNothingWritten) {
    const QString book = bookNow();
    {
        TInvoiceSplit s = loaded(2);
        s.pages[2].amounts[5] = M("34.99");  // 199.99 in all
        s.Recompute();
        EXPECT_EQ(s.ValidateSplit(),
                  "收费票据打印失败！\r新收费票据的总金额[99.99元]应该与原收费票据[100.00元]的金额相等！\r请仔细核对后再打印！");
        // every page, not only the first two, is checked for blank paper
        TInvoiceSplit three = loaded(3);
        three.pages[3].amounts.fill(std::nullopt);
        three.pages[1].amounts[5] = M("46.67");
        three.Recompute();
        EXPECT_EQ(three.ValidateSplit(), "打印失败，请核对[新发票3]的内容，系统不允许打印空白发票！");
        EXPECT_EQ(s.SetCount(11, "x"), "系统设置收费票据最多的张数为10张！");
        EXPECT_EQ(s.count, 2);
    }
    struct Case {
        const char* what;
        std::function<void(TInvoiceSplit&)> change;
        const char* message;
    } cases[] = {
        {"sum", [](TInvoiceSplit& s) { s.pages[2].amounts[5] = M("34.99"); }, "收费票据打印失败！"},
        {"sign", [](TInvoiceSplit& s) { s.pages[1].amounts[0] = M("-5"); s.pages[2].amounts[0] = M("25.00"); },
         "[新发票1]的金额应该与原收费票据同为正数！"},
        {"part", [](TInvoiceSplit& s) { s.pages[1].amounts[6] = M("40.00"); }, "[新发票1]中CT、MRI不能超过检查费"},
        {"empty", [](TInvoiceSplit& s) { s.pages[1].amounts.fill(std::nullopt); s.pages[2].amounts[0] = M("30.00");
                                          s.pages[2].amounts[5] = M("70.00"); }, "打印失败，请核对[新发票1]"},
        {"stale", [](TInvoiceSplit& s) { s.loadedTotal = M("90.00"); }, "该发票的金额已经改变"},
        {"ratio", [](TInvoiceSplit& s) { s.SelfPayRatio = Quantity::parse("0.8"); }, "只有全部自费的发票才能拆分!"},
    };
    for (const Case& c : cases) {
        TInvoiceSplit s = loaded(2);
        c.change(s);
        const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, "演示收费员");
        RollBackQuietly();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << c.what << ": " << r.message.toStdString();
        EXPECT_EQ(outcome(), "00|0|0|0|0") << c.what;
    }
    EXPECT_EQ(bookNow(), book);
}

// A book with two numbers left for three pages: the third page's refusal undoes the first two.
TEST_F(InvoiceSplit, ABookUsedUpOnTheLastPageUndoesTheWholeSplit) {
    const QString book = bookNow();
    testdb::exec(QStringLiteral("update BM_PJLYQK set PJZZH0 = lpad(('%1'::numeric + 1)::text, length('%1'), '0') where PJLYID = 1")
                     .arg(book));
    TInvoiceSplit s = loaded(3);
    const TSplitRegistration r = s.Register(s.PagesToRegister(), 1, "演示收费员");
    RollBackQuietly();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "门诊发票已用完，请领用新的发票！");
    EXPECT_EQ(outcome(), "00|0|0|0|0");
    EXPECT_EQ(bookNow(), book);
}

// The window as the cashier drives it: three pages by the buttons, a pasted minus refused, a
// preview that registers nothing and shows the page, then one print of all three.
TEST_F(InvoiceSplit, WindowSplitsInThreePreviewsWithoutRegisteringAndPrintsEachPage) {
    auto* w = new TfrmMZSF_FP0000_CF0000;
    w->LoadOriginalInvoice(kSettlement);
    w->split.pages[1].serial = "20571";
    w->edit(1, "edFPXH0")->setText("20571");
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_TRUE(w->btnAdd->isVisible());
    EXPECT_FALSE(w->PageControl->isTabVisible(2));
    QTest::mouseClick(w->btnAdd, Qt::LeftButton);
    QTest::mouseClick(w->btnAdd, Qt::LeftButton);
    EXPECT_EQ(w->edFPZS00->value(), 3);
    EXPECT_TRUE(w->PageControl->isTabVisible(3));
    EXPECT_EQ(w->edit(3, "edJE06")->text(), "23.34");
    EXPECT_EQ(w->edit(3, "edFPXH0")->text(), "20573");  // a hint only
    EXPECT_EQ(w->label(2, "lbzhjje")->text(), "33.33");
    w->PageControl->setCurrentIndex(3);
    const QString look = folder.file("split-window.png");
    w->grab().save(look);
    KeepForLooking(look);
    w->PageControl->setCurrentIndex(1);

    // typed and pasted text that is no amount never stands
    QLineEdit* cell = w->edit(2, "edJE10");
    cell->setFocus();
    QTest::keyClicks(cell, "-5");
    EXPECT_EQ(cell->text(), "5");
    QTest::keyClick(cell, Qt::Key_Backspace);
    QTest::keyClicks(cell, "1.2.3");
    EXPECT_EQ(cell->text(), "1.23");
    cell->selectAll();
    cell->insert("1,000");
    EXPECT_EQ(cell->text(), "1.23");
    QTest::keyClick(cell, Qt::Key_End);
    for (int i = 0; i < 4; ++i) QTest::keyClick(cell, Qt::Key_Backspace);
    EXPECT_EQ(cell->text(), "");
    EXPECT_EQ(w->label(2, "lbzhjje")->text(), "33.33");

    // a preview of page 2 registers nothing; its page is the receipt with page 2's amounts
    w->PageControl->setCurrentIndex(2);
    const QString printed = folder.file("invoice.pdf");
    bool previewed = false;
    SetInvoicePreviewObserver([&](TFormRpPreview* p) {
        previewed = true;
        PrintReportDocument(p->Document(), "发票打印机");
    });
    QTest::mouseClick(w->btnPreview, Qt::LeftButton);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(outcome(), "00|0|0|0|0");
    const PdfFacts pdf = ReadPdf(printed);
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.pageTexts.value(0).contains("33.33")) << pdf.pageTexts.value(0).toStdString();
    KeepForLooking(printed);

    // print: every page registered in one unit, then printed with the number the server gave
    const QString before = bookNow();
    DialogHook::clear();
    // each page onto its own paper: the stock question before a page sends the next one elsewhere
    QStringList papers;
    for (int k = 1; k <= 3; ++k) {
        papers << folder.file(QStringLiteral("split-page-%1.pdf").arg(k));
        DialogHook::pushDriver([paper = papers.last()](QWidget*) { qputenv("KAVREL_PJDY_PDF", QFile::encodeName(paper)); });
    }
    const auto noPaper = qScopeGuard([] { qunsetenv("KAVREL_PJDY_PDF"); });
    QTest::mouseClick(w->BtnPrint, Qt::LeftButton);
    EXPECT_EQ(outcome(), "31|3|100.00|3|100.00");
    const QStringList lines = journalLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(u'|' + before + u'|')) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].contains("|33.34|")) << lines[2].toStdString();
    // the printed pages: each under the number the server gave it, with its own amounts
    const QStringList serials = testdb::scalar("select string_agg(PJXH00, ',' order by PJH000) from SF_PJSYQK"
                                               " where CFYPJH = 9539100000001").split(u',');
    ASSERT_EQ(serials.size(), 3);
    const char* const westernDrug[] = {"10.00", "10.00", "10.00"};
    const char* const checkUp[] = {"23.33", "23.33", "23.34"};
    const char* const total[] = {"33.33", "33.33", "33.34"};
    for (int k = 0; k < 3; ++k) {
        const PdfFacts page = ReadPdf(papers[k]);
        ASSERT_GE(page.pages, 1) << k + 1;  // the simulator's paper runs on where a page is full
        const QString text = page.pageTexts.join(u'\n');
        EXPECT_EQ(serials[k], QString::number(before.toLongLong() + k)) << k + 1;
        for (const QString& wanted : {serials[k], QString::fromLatin1(westernDrug[k]), QString::fromLatin1(checkUp[k]),
                                      QString::fromLatin1(total[k]), MoneyToChinese(Money::parse(QString::fromLatin1(total[k])))})
            EXPECT_TRUE(text.contains(wanted)) << "page " << k + 1 << " lacks " << wanted.toStdString() << ":\n"
                                               << text.toStdString();
        KeepForLooking(papers[k]);
    }
    int asked = 0;
    for (const auto& d : DialogHook::shown()) asked += d.text == u"请确认在打印机中已放好发票！继续吗？";
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(CurrentInvoiceId, testdb::scalar("select max(PJH000) from SF_PJSYQK where CFYPJH = 9539100000001").toLongLong());
    EXPECT_FALSE(w->isVisible());
    delete w;
}

// The count as a cashier types or steps it: letters, 0 and 11 never stand in it, so the pages stay as
// they were; 增加(&A) at ten is refused with its box, 减少(&D) at one does nothing.
TEST_F(InvoiceSplit, TheCountHoldsOneToTen) {
    TfrmMZSF_FP0000_CF0000 w;
    w.LoadOriginalInvoice(kSettlement);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QLineEdit* typed = w.edFPZS00->findChild<QLineEdit*>();
    ASSERT_NE(typed, nullptr);
    for (const char* text : {"abc", "0", "11"}) {
        typed->selectAll();
        QTest::keyClicks(typed, text);
        QTest::keyClick(typed, Qt::Key_Tab);
        EXPECT_EQ(w.edFPZS00->value(), 1) << text;
        EXPECT_EQ(w.split.count, 1) << text;
        EXPECT_TRUE(w.PageControl->isTabVisible(1)) << text;
        for (int k = 2; k <= 10; ++k) EXPECT_FALSE(w.PageControl->isTabVisible(k)) << text << " page " << k;
        EXPECT_EQ(w.split.SplitTotal(), M("100.00")) << text;
    }
    // what the field takes: a count it holds
    typed->selectAll();
    QTest::keyClicks(typed, "3");
    QTest::keyClick(typed, Qt::Key_Tab);
    EXPECT_EQ(w.edFPZS00->value(), 3);
    EXPECT_TRUE(w.PageControl->isTabVisible(3));
    EXPECT_FALSE(w.PageControl->isTabVisible(4));
    DialogHook::clear();
    for (int i = 0; i < 3; ++i) w.btnDecClick();
    EXPECT_EQ(w.edFPZS00->value(), 1);
    EXPECT_TRUE(ShownBoxes().isEmpty()) << ShownBoxes().join(u';').toStdString();
    for (int i = 0; i < 9; ++i) QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    EXPECT_EQ(w.edFPZS00->value(), 10);
    EXPECT_TRUE(w.PageControl->isTabVisible(10));
    EXPECT_TRUE(ShownBoxes().isEmpty());
    QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:系统设置一张收费票据最多的张数为10张！"});
    EXPECT_EQ(w.edFPZS00->value(), 10);
    EXPECT_EQ(w.split.SplitTotal(), M("100.00"));
}

// A second press of 打印(&P) while the first run waits at the stock question does nothing: the
// split is registered once and each page printed once.
TEST_F(InvoiceSplit, ASecondPressWhileThePrintRunsDoesNothing) {
    auto* w = new TfrmMZSF_FP0000_CF0000;
    w->LoadOriginalInvoice(kSettlement);
    w->show();
    w->SetCount(2);
    bool pressed = false, disabled = false;
    DialogHook::clear();
    DialogHook::pushDriver([&](QWidget*) {
        disabled = !w->BtnPrint->isEnabled();
        QTest::mouseClick(w->BtnPrint, Qt::LeftButton);
        w->BtnPrintClick();  // even a press that gets past the disabled button
        pressed = true;
    });
    w->BtnPrintClick();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(outcome(), "31|2|100.00|2|100.00");
    EXPECT_EQ(journalLines().size(), 2);
    for (const auto& d : DialogHook::shown()) EXPECT_NE(d.kind, "detail") << d.text.toStdString();
    delete w;
}

// Without a split the invoice prints as it stands; a reprint puts out a new paper, registered first.
TEST_F(InvoiceSplit, WithoutASplitOnlyAReprintIsRegistered) {
    SplitWindowMode = "0";
    {
        TfrmMZSF_FP0000_CF0000 w;
        w.LoadOriginalInvoice(kSettlement);
        w.split.pages[1].serial = "1000123";
        w.show();
        EXPECT_FALSE(w.btnAdd->isVisible());
        EXPECT_FALSE(w.PageControl->isTabVisible(1));
        w.BtnPrintClick();
        EXPECT_EQ(outcome(), "00|0|0|0|0");
        ASSERT_EQ(journalLines().size(), 1);
        EXPECT_TRUE(journalLines()[0].contains("|1000123|"));
    }
    {
        TfrmMZSF_FP0000_CF0000 w;
        w.ReprintFlag = "Y";
        w.LoadOriginalInvoice(kSettlement);
        w.split.pages[1].serial = "[补打]1000123";
        w.show();
        w.BtnPrintClick();
        EXPECT_EQ(outcome(), "11|1|100.00|1|100.00");
        // the journal is in GBK: the serial behind "[补打]"
        ASSERT_EQ(journalLines().size(), 2);
        EXPECT_TRUE(journalLines()[1].contains("]" + testdb::scalar(
            "select PJXH00 from SF_PJSYQK where CFYPJH = 9539100000001") + "|"))
            << journalLines()[1].toStdString();
    }
}

// A check-up unit's invoice: its template for print and preview alike, never the stock question;
// the preview's registration is taken back.
int g_templatesShown = 0;
QStringList g_templateRows;  // each preview's rows: "total|cell 01|cell 06"
void CountTemplate(TFrm_Tpl_Preview& w) {
    ++g_templatesShown;
    TemplateData& d = w.Template.MainData;
    QStringList rows;
    for (d.First(); !d.Eof(); d.Next())
        rows << QStringList{d.FieldText("XMHJ00"), d.FieldText("GHKS01"), d.FieldText("GHKS06")}.join(u'|');
    g_templateRows << rows.join(u';');
}

TEST_F(InvoiceSplit, ACheckupInvoicePrintsItsTemplateAndNeverAsksForTheStock) {
    CheckupInvoiceFlag = "Y";
    g_templatesShown = 0;
    g_templateRows.clear();
    SetTemplatePreviewShower(&CountTemplate);  // the template's preview window is not run here
    const auto unhook = qScopeGuard([] { SetTemplatePreviewShower(nullptr); });
    TfrmMZSF_FP0000_CF0000 w;
    w.LoadOriginalInvoice(kSettlement);
    w.show();
    w.SetCount(2);
    // pages of their own amounts, so that a page printed with another's row shows
    for (const auto& [page, amount] : {std::pair{1, "20"}, std::pair{2, "10"}}) {
        QLineEdit* cell = w.edit(page, "edJE01");
        cell->selectAll();
        QTest::keyClicks(cell, amount);
    }
    w.PageControl->setCurrentIndex(2);
    DialogHook::clear();
    w.btnPreviewClick();
    EXPECT_EQ(g_templatesShown, 1);
    EXPECT_EQ(outcome(), "00|0|0|0|0");
    w.BtnPrintClick();
    EXPECT_EQ(g_templatesShown, 3);  // one for each page
    // each page's template shows that page's own amounts, the preview's (page 2) too
    EXPECT_EQ(g_templateRows, QStringList({"45.00|10.00|35.00", "55.00|20.00|35.00", "45.00|10.00|35.00"}));
    EXPECT_EQ(outcome(), "31|2|100.00|2|100.00");
    for (const auto& d : DialogHook::shown()) EXPECT_NE(d.text, "请确认在打印机中已放好发票！继续吗？");
    EXPECT_TRUE(journalLines().isEmpty());
    EXPECT_EQ(CheckupInvoiceFlag, "N");  // reset when the window closed
}

}  // namespace
}  // namespace test_invoicesplit
