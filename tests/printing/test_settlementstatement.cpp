/*
 * Prints settlement statements through the real path and checks the paper, the serial log and the
 * messages. The first tests need no database: they compare the shipped template with the built-in
 * one and check the texts SettlementStatementMemos hands over by object name. The Statements
 * fixture adds a database, two PDF printers and known global settings. Its tests call
 * PrintSettlementStatement, read the PDF back and look up the rows in BM_JSD000, where DYFS00
 * tells printed (P), previewed (V) and sent to print (D) apart.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/dates.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/lists/settlementstatement.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "printing/reportpreview.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

namespace test_settlementstatement {
namespace {

// Points into the source tree, so the tests read the very file that is shipped. The macro has to
// be a string literal for the joining with "/" to compile.
QString Shipped() { return QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kSettlementStatementTemplate); }

// Item k costs k yuan, so n items total n*(n+1)/2 and an amount in the wrong slot shows at once.
QList<InvoiceItemLine> Items(int n) {
    QList<InvoiceItemLine> out;
    for (int k = 1; k <= n; ++k) out << InvoiceItemLine{QStringLiteral("项目%1").arg(k), Money::fromYuan(k)};
    return out;
}

// The template holds the 26 objects the routine fills, beside the row's columns.
TEST(StatementTemplate, TheShippedFileHoldsTheNamedObjects) {
    // With this variable set the test first rewrites the shipped file from the built-in template
    // and then checks what it has just written; without it the file is only read.
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) { ASSERT_TRUE(SettlementStatementDefaultTemplate().save(Shipped())); }
    ReportDocument doc;
    ASSERT_TRUE(doc.load(Shipped()));
    QStringList objects{"qrlbHJDXJE", "MemoTS"};
    for (int n = 1; n <= 12; ++n) objects << QStringLiteral("qrlbFeeItem_%1").arg(n) << QStringLiteral("qrlbFeeMoney_%1").arg(n);
    ASSERT_EQ(objects.size(), 26);
    // Exactly one text per name: none would leave a value unprinted, and two would make the name
    // ambiguous.
    for (const QString& o : objects) EXPECT_EQ(doc.textsNamed(0, o).size(), 1) << o.toStdString();
    for (const char* c : {"BRXM00", "LSH000", "GHH000", "YBID00", "GRZHZF", "TCJJZF", "ZFJE00", "BRZJE0", "XJFKJE", "ZZFKJE",
                          "ZYE000", "YBZHYE", "ZWXM00", "QYXX00", "TSBZMC", "JZRQ00"})
        EXPECT_EQ(doc.textsNamed(0, c).size(), 1) << c;
    // This text is what shows when MemoTS isn't handed over, and statements issued again rely on
    // that.
    EXPECT_EQ(doc.textsNamed(0, "MemoTS").first().text, "[注意：补制票据]");
    // Comparing the number of ops catches a built-in template that gained or lost an object while
    // the shipped file stayed as it was.
    EXPECT_EQ(doc.pages.first().ops.size(), SettlementStatementDefaultTemplate().pages.first().ops.size());
}

// Items in slots 1 to 12: beyond twelve the twelfth slot sums the rest under "其他", so the slots
// always add up to the items; empty slots are not handed over and keep the template's text.
TEST(StatementMemos, ItemsFillTheTwelveSlots) {
    struct Case {
        int items, filled;
        const char* twelfth;  // name and amount of slot 12, "" when empty
        const char* amount;
    };
    // With 13 items the last slot holds 12 + 13 = 25. With 25 items it holds 12 to 25, which is 14
    // * 37 / 2 = 259.
    const Case cases[] = {{0, 0, "", ""},       {5, 5, "", ""},           {12, 12, "项目12", "12.00"},
                          {13, 12, "其他", "25.00"}, {25, 12, "其他", "259.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        const QList<InvoiceItemLine> items = Items(c.items);
        Money all;
        for (const auto& i : items) all += i.amount;
        const QMap<QString, QString> m = SettlementStatementMemos(0, {}, all, items, "100001", "20261217");
        Money inSlots;
        for (int n = 1; n <= 12; ++n) {
            const QString item = QStringLiteral("qrlbFeeItem_%1").arg(n), money = QStringLiteral("qrlbFeeMoney_%1").arg(n);
            // Tests for the key and not for an empty text, because an empty slot must be absent
            // from the map.
            EXPECT_EQ(m.contains(item), n <= c.filled) << n;
            EXPECT_EQ(m.contains(money), n <= c.filled) << n;
            // An absent slot gives an empty text here, which has to count as zero for the sums to
            // agree.
            inSlots += Money::parse(m.value(money));
        }
        EXPECT_EQ(inSlots, all);
        EXPECT_EQ(m.value("qrlbFeeItem_12"), QString::fromUtf8(c.twelfth));
        EXPECT_EQ(m.value("qrlbFeeMoney_12"), QString::fromUtf8(c.amount));
        if (c.items >= 2) { EXPECT_EQ(m.value("qrlbFeeItem_2"), "项目2"); }
        EXPECT_EQ(m.value("LSH000"), "100001");
    }
}

TEST(StatementMemos, WordsNoteAndAmounts) {
    struct Case {
        // Kind 1 is a statement issued again; the other kinds used here, 0 and 2, clear the note.
        int kind;
        const char* total;
        const char* words;
        bool noteCleared;
    };
    const Case cases[] = {
        {0, "162.60", "壹佰陆拾贰元陆角整", true},
        {1, "162.60", "壹佰陆拾贰元陆角整", false},  // issued again: MemoTS keeps the template's note
        {0, "-50.00", "伍拾元整", true},             // a refund in words without its sign
        {0, "0.00", "零元", true},
        {2, "9999999999999.99", "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分", true},
        {0, "10000000000000.00", "", true},           // above the words' range: "金额溢出." and no words
    };
    DialogHook::activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // The messages of the case before must go, since the number shown is checked for each
        // case.
        DialogHook::clear();
        const Money total = Money::parse(QString::fromLatin1(c.total));
        // The row's values go in raw, "50" and "20261217", and have to come out as an amount with
        // two decimals and a dotted date.
        const QMap<QString, QString> m = SettlementStatementMemos(c.kind, {{"GRZHZF", "50"}, {"JZRQ00", "20261217"}}, total,
                                                                  {{"西药费", total}}, "1", "20261218");
        EXPECT_EQ(m.value("qrlbHJDXJE"), QString::fromUtf8(c.words));
        // An absent key and an empty text look the same through value(), so only contains() tells
        // a kept note from a cleared one.
        EXPECT_EQ(m.contains("MemoTS"), c.noteCleared);
        EXPECT_EQ(m.value("MemoTS"), "");
        EXPECT_EQ(m.value("BRZJE0"), total.format("0.00"));
        EXPECT_EQ(m.value("GRZHZF"), "50.00");
        // The settlement date and the print date differ by a day, so swapping them would fail.
        EXPECT_EQ(m.value("JZRQ00"), "2026.12.17");
        EXPECT_EQ(m.value("MemoDYRQ"), "2026.12.18");
        // only the amount beyond the words' range says so, once
        const bool over = QByteArray(c.words).isEmpty();
        // Stops the test before first() is called on an empty list.
        ASSERT_EQ(DialogHook::shown().size(), over ? 1 : 0);
        if (over) { EXPECT_EQ(DialogHook::shown().first().text, "金额溢出."); }
    }
}

// Gives each test a database, a PDF file for each of two printers, and the global settings a desk
// would have. The globals it overwrites are copied in SetUp and put back in TearDown, so a test
// may change them freely.
class Statements : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // The copies have to be taken before the assignments below, or TearDown would restore the
        // test's own values.
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        savedSession_ = LoginSession;
        savedStartup_ = StartupDefaultPrinter;
        LoadedParameters.SF_SFYDDYJ = "Y";
        // "Y" prints straight away, while "N" goes through the modal preview.
        LoadedParameters.MZJSD0 = "Y";
        LoadedParameters.XT_JEQZ00 = "0.00";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        // Each printer writes its own file, so a statement sent to the default printer by mistake
        // would be missing from statement.pdf.
        AddPdfPrinter("发票打印机", folder.file("statement.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.InvoicePrinter = "发票打印机";
        SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
        SetPreviewsHidden(true);
    }
    // Undoes SetUp and leaves the database to the base class at the end. folder is a member, so
    // its files last until the fixture itself is destroyed, after this has run.
    void TearDown() override {
        SetPreviewsHidden(false);
        SetPrintTemplateFolder(QString());
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        LoginSession = savedSession_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Counts every logged row of the settlement, whatever its state. Tests compare it with the
    // count taken at their start, so earlier rows don't matter.
    int Logged(qint64 settlement) {
        return testdb::scalar(QStringLiteral("select count(*) from BM_JSD000 where JZDH00 = %1").arg(settlement)).toInt();
    }
    // Returns the first page's text, or an empty one if there is no page. It then removes the
    // file, so a later check can't mistake an old print for a new one.
    QString PrintedPage() {
        const QString page = ReadPdf(folder.file("statement.pdf")).pageTexts.value(0);
        KeepForLooking(folder.file("statement.pdf"));
        QFile::remove(folder.file("statement.pdf"));
        return page;
    }
    TempFolder folder;

private:
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
    TLoginSession savedSession_;
    QString savedStartup_;
};

// Each statement draws one serial and logs it; a second desk's statement of the same settlement
// gets its own; the note shows only on a statement issued again.
TEST_F(Statements, EachStatementHasARecordedSerial) {
    const qint64 s = 9000000000041;
    const int before = Logged(s);
    // the desk's clock three years off: the statement prints the server's date, the one logged
    AppClock::setServerTime(QDateTime::currentDateTime().addYears(3));
    ASSERT_TRUE(PrintSettlementStatement(0, s));
    AppClock::reset();
    // The statement went to the invoice printer, yet the default printer must be the same as
    // before.
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    // Takes the highest serial for the latest one, which relies on serials growing.
    const QString first = testdb::scalar(QStringLiteral("select max(LSH000) from BM_JSD000 where JZDH00 = %1").arg(s));
    const QString page = PrintedPage();
    const QString logged = testdb::scalar(QStringLiteral("select DYRQ00 from BM_JSD000 where LSH000 = %1").arg(first));
    // The date is stored as eight digits, the form that the formatter below takes.
    ASSERT_EQ(logged.size(), 8);
    const QString line = LineContaining(page, "打印日期");
    // Searches only from the label onwards, so a date further left on the same line can't satisfy
    // the check.
    EXPECT_TRUE(line.mid(line.indexOf("打印日期")).contains(FormatYYYYMMDDText(logged))) << line.toStdString();
    EXPECT_FALSE(line.contains(QDate::currentDate().addYears(3).toString("yyyy.MM.dd")));
    EXPECT_FALSE(LineContaining(page, "孙一").isEmpty()) << page.toStdString();
    EXPECT_FALSE(LineContaining(page, first).isEmpty());
    EXPECT_FALSE(LineContaining(page, "壹佰陆拾贰元陆角整").isEmpty());
    EXPECT_FALSE(LineContaining(page, "西药费").isEmpty());
    EXPECT_TRUE(LineContaining(page, "补制票据").isEmpty());

    // Plays the second desk directly on the server: operator 2 draws a serial in state D, and the
    // next call reports it as printed.
    const QString other = testdb::scalar(QStringLiteral("select o_lsh from SF_SF_JSDLSH(%1, 0, 2, '收费员乙', 'D')").arg(s));
    testdb::exec(QStringLiteral("select SF_SF_JSDDY(%1)").arg(other));
    ASSERT_TRUE(PrintSettlementStatement(1, s));
    const QString again = testdb::scalar(QStringLiteral("select max(LSH000) from BM_JSD000 where JZDH00 = %1").arg(s));
    EXPECT_FALSE(LineContaining(PrintedPage(), "[注意：补制票据]").isEmpty());
    EXPECT_EQ(QSet<QString>({first, other, again}).size(), 3);
    EXPECT_EQ(Logged(s), before + 3);
    // The expected text joins kind 1, state P, operator 1 and the operator's name from SetUp.
    EXPECT_EQ(testdb::scalar(QStringLiteral("select concat(DYLB00, DYFS00, CZY000, CZYXM0) from BM_JSD000 where LSH000 = %1").arg(again)),
              "1P1演示收费员");
    // the server refuses what no desk can mean
    EXPECT_ANY_THROW(testdb::scalar("select SF_SF_JSDLSH(1, 0, 1, 'x', 'P')"));
    // Neither an unknown state nor a new serial that already claims to be printed is accepted.
    EXPECT_ANY_THROW(testdb::scalar(QStringLiteral("select SF_SF_JSDLSH(%1, 0, 1, 'x', 'Q')").arg(s)));
    EXPECT_ANY_THROW(testdb::scalar(QStringLiteral("select SF_SF_JSDLSH(%1, 0, 1, 'x', 'P')").arg(s)));  // printed only once it is
    EXPECT_ANY_THROW(testdb::scalar("select SF_SF_JSDDY(-1)"));
    // The refused calls must not leave rows behind either.
    EXPECT_EQ(Logged(s), before + 3);
}

// Fourteen items: the twelfth slot sums the last three; a refund shows its words without a sign.
TEST_F(Statements, ManyItemsAndARefund) {
    ASSERT_TRUE(PrintSettlementStatement(0, 9000000000044));
    const QString page = PrintedPage();
    EXPECT_FALSE(LineContaining(page, "其他").isEmpty()) << page.toStdString();
    EXPECT_FALSE(LineContaining(page, "108.00").isEmpty());  // 34 + 36 + 38
    EXPECT_TRUE(LineContaining(page, "输血费").isEmpty());
    EXPECT_FALSE(LineContaining(page, "叁佰伍拾元整").isEmpty());
    ASSERT_TRUE(PrintSettlementStatement(0, 9000000000043));
    const QString refund = PrintedPage();
    EXPECT_FALSE(LineContaining(refund, "伍拾元整").isEmpty());
    // The words drop the minus sign and must not spell it out; only the figure keeps it.
    EXPECT_TRUE(LineContaining(refund, "负").isEmpty());
    EXPECT_FALSE(LineContaining(refund, "-50.00").isEmpty());
}

// A missing template or an invoice without items says so, prints nothing and takes no serial.
TEST_F(Statements, RefusedStatementsTakeNoSerial) {
    const qint64 s = 9000000000041;
    const int before = Logged(s);
    // The temporary folder holds no template, which makes it a missing one.
    SetPrintTemplateFolder(folder.path());
    EXPECT_FALSE(PrintSettlementStatement(0, s));
    ASSERT_EQ(ShownBoxes().size(), 1);
    // Compares only the end, as the box text has something in front of the message.
    EXPECT_TRUE(ShownBoxes().first().endsWith(":[门诊医疗费用结算单]模板不存在，请和管理员联系！"));
    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
    // The only item line has an amount of 0, and the refusal below shows that such a line doesn't
    // count as an item.
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00) values (9190000000050, 7190000000050, 9841, '20261217');"
                 "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, BRZJE0) values (7190000000050, 7190000000050, 9841, 0);"
                 "insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00) values (7190000000050, 1, '西药费', 0)");
    testdb::exec("call kv_pj_complete_papers()");
    // Drops the message about the template, so that the count below covers the second refusal
    // alone.
    DialogHook::clear();
    EXPECT_FALSE(PrintSettlementStatement(0, 9190000000050));
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "发票显示");
    EXPECT_EQ(DialogHook::shown().first().text, "系统无法找到该发票对应的项目的信息!");
    EXPECT_EQ(Logged(s), before);
    EXPECT_EQ(Logged(9190000000050), 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file("statement.pdf")));
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    testdb::exec("delete from SF_PJSYMX where PJH000 = 7190000000050; delete from SF_PJSYQK where PJH000 = 7190000000050;"
                 "delete from SF_JZB000 where JZDH00 = 9190000000050");
}

// MZJSD0 "N": the modal preview; printing from it prints the statement and closes it.
TEST_F(Statements, ThePreviewPrintsAndCloses) {
    LoadedParameters.MZJSD0 = "N";
    SetPreviewsHidden(false);
    // The timer's lambda holds both flags by reference: seen makes it act once per preview, and
    // printIt chooses between printing and closing.
    bool seen = false, printIt = true;  // the operator prints from the preview, or closes it
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible() && p->PageCount > 0 && !seen) {
                // Set before the click, because printing may run the event loop and let the timer
                // fire again on the same window.
                seen = true;
                if (printIt) p->BtnPrintClick();
                else p->close();
            }
    });
    // The call below doesn't return while the modal preview is open, so the timer must already be
    // running; its ticks arrive through the preview's own event loop.
    timer.start(20);
    EXPECT_TRUE(PrintSettlementStatement(0, 9000000000042));
    timer.stop();
    EXPECT_TRUE(seen);
    // Windows released with deleteLater are only destroyed once this event is delivered, so
    // without it a closed preview could still be in the list below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TFormRpPreview*>(w), nullptr);
    EXPECT_FALSE(LineContaining(PrintedPage(), "过路客").isEmpty());
    // printed from the preview: the serial's row says printed
    EXPECT_EQ(testdb::scalar("select string_agg(DYFS00, ',') from BM_JSD000 where JZDH00 = 9000000000042"), "P");
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    // a preview closed without printing stays logged as previewed
    seen = false, printIt = false;
    // Resetting the flags has re-armed the same lambda, this time to close the window.
    timer.start(20);
    // Closing without printing still counts as success.
    EXPECT_TRUE(PrintSettlementStatement(0, 9000000000042));
    timer.stop();
    EXPECT_TRUE(seen);
    // PrintedPage removed the first print's file, so a file found here could only come from this
    // second run.
    EXPECT_FALSE(QFileInfo::exists(folder.file("statement.pdf")));
    EXPECT_EQ(testdb::scalar("select string_agg(DYFS00, ',' order by LSH000) from BM_JSD000 where JZDH00 = 9000000000042"),
              "P,V");
}

// A template that is there but cannot be read is refused like a missing one, before any serial; a
// print that fails after the draw leaves the serial logged as sent to print, never as printed.
TEST_F(Statements, UnreadableTemplateAndFailedPrint) {
    const qint64 s = 9000000000041;
    const int before = Logged(s);
    {
        // The block ends the file's life before the print starts: the destructor closes it and
        // writes out what is buffered.
        QFile bad(folder.file(QString::fromUtf8(kSettlementStatementTemplate)));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a report");
    }
    SetPrintTemplateFolder(folder.path());
    EXPECT_FALSE(PrintSettlementStatement(0, s));
    ASSERT_EQ(ShownBoxes().size(), 1);
    EXPECT_TRUE(ShownBoxes().first().endsWith(":[门诊医疗费用结算单]模板不存在，请和管理员联系！"));
    EXPECT_EQ(Logged(s), before);
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");

    SetPrintTemplateFolder(QStringLiteral(KAVREL_SOURCE_TEMPLATES));
    // Registers the invoice printer again with a path in a folder that doesn't exist, so the print
    // fails only when the PDF is written, after the serial was drawn.
    AddPdfPrinter("发票打印机", folder.file("no such folder/statement.pdf"));
    DialogHook::clear();
    EXPECT_FALSE(PrintSettlementStatement(0, s));
    EXPECT_EQ(Logged(s), before + 1);
    // Looks at the newest serial only, as the settlement may have older rows that were printed.
    EXPECT_EQ(testdb::scalar(QStringLiteral("select DYFS00 from BM_JSD000 where JZDH00 = %1 order by LSH000 desc limit 1").arg(s)),
              "D");
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

}  // namespace
}  // namespace test_settlementstatement
