#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/inputmethod/inputmethod.h"
#include "printing/daylists/daylistbyinvoice.h"
#include "printing/daylists/daylistbyvisit.h"
#include "printing/daylists/daylistwindow.h"
#include "printing/reportlayer.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace test_daylistinvoice {

namespace {

// Settlements 98350001.. of March 2025 with their invoices: 1 for 发票甲 over two fee days, 2 for
// 发票乙 by another cashier with a registration number of pattern characters, 3 of 发票乙 voided
// (state "1"), 4 of 发票甲 without fee documents; 发票乙's card is lost.
void AddInvoices() {
    testdb::exec(
        "delete from SF_FYMX00 where DJH000 between 9835100 and 9835199;"
        "delete from SF_BRFY00 where DJH000 between 9835100 and 9835199;"
        "delete from SF_PJSYQK where PJH000 between 98350000001 and 98350000009;"
        "delete from SF_JZB000 where JZDH00 between 98350001 and 98350009;"
        "delete from IC_YHXX00 where ICKH00 in ('DIK98351', 'DIK98352');"
        "delete from BM_BRXXB0 where BRID00 between 98351 and 98352;"
        "delete from BM_YBZFBL where SFXMID between 98351 and 98353; delete from BM_YBBRLB where YBZXLB = 'DIC';"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values"
        " (98351, 'DI0001', '发票甲', '男', '19800101', 3), (98352, 'DI0002  ', '发票乙', '女', '19900202', 1);"
        "insert into IC_YHXX00 (ICKH00, ZT0000, BRID00) values ('DIK98351', '1', 98351), ('DIK98352', '2', 98352);"
        "insert into SF_BRFY00 (DJH000, BRID00, MZID00, MZH000, CZRQ00, CZSJ00, XM0000, CZYXM0, HJJE00, JZDH00) values"
        " (9835101, 98351, 983511, 'GH98351', '20250301', '08:00:00', '发票甲', '演示收费员', 15.50, 98350001),"
        " (9835102, 98351, 983511, 'GH98351', '20250302', '09:00:00', '发票甲', '演示收费员', 20.00, 98350001),"
        " (9835103, 98352, 983521, 'G%''_2', '20250303', '10:00:00', '发票乙', '演示审核员', 6.00, 98350002);"
        "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMGG00, XMDW00, XMDJ00, XMSL00, HJJE00, ZFBL00, ZFJE00) values"
        " (9835101, 1, 98351, '阿莫西林胶囊', '0.25g*24', '盒', 12.5, 1, 12.50, 0.1, 1.25),"
        " (9835101, 2, 98352, '注射费', '', '次', 3, 1, 3.00, 0, 0),"
        " (9835102, 1, 98353, '胸部正侧位片', '', '次', 20, 1, 20.00, 0.2, 4.00),"
        " (9835103, 1, 98352, '注射费', '', '次', 3, 2, 6.00, 1, 6.00);"
        "insert into BM_YBBRLB (YBZXLB, YBBRLB, BRLBMC) values ('DIC', '1', '发票在职'), ('DIC', '2', '发票在职');"
        "insert into BM_YBZFBL (SFXMID, SFYP00, FBBH00, YBZXLB, YBBRLB, ZFBL00) values"
        " (98351, 'N', 3, 'DIC', '1', 0.2), (98351, 'N', 3, 'DIC', '2', 0.5), (98353, 'N', 3, 'DIC', '1', 0.1);"
        "insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, JZSJ00, CZY000, HJJE00) values"
        " (98350001, 98350000001, 98351, '20250302', '11:00:00', 1, 35.50),"
        " (98350002, 98350000002, 98352, '20250303', '11:00:00', 2, 6.00),"
        " (98350003, 98350000003, 98352, '20250303', '12:00:00', 1, 6.00),"
        " (98350004, 98350000004, 98351, '20250302', '12:00:00', 1, 0);"
        "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00, CZY000, SFDY00, PJZT00, FPDYRQ, FPDYSJ) values"
        " (98350000001, 98350000001, 98351, 'GH98351', 35.50, 5.25, 1, 'Y', '0', '20250302', '11:00:10'),"
        " (98350000002, 98350000002, 98352, 'G%''_2', 6.00, 6.00, 2, 'Y', '0', '20250303', '11:00:10'),"
        " (98350000003, 98350000003, 98352, 'GH98352', 6.00, 6.00, 1, 'Y', '1', '20250303', '12:00:10'),"
        " (98350000004, 98350000004, 98351, 'GH98351  ', 0, 0, 1, 'Y', '0', '20250302', '12:00:10')");
    testdb::exec("call kv_pj_complete_papers()");
}

TInvoiceListSearch March(int fromDay, int toDay) {
    TInvoiceListSearch s;
    s.from = QDate(2025, 3, fromDay);
    s.to = QDate(2025, 3, toDay);
    return s;
}

QStringList InvoiceNos(const QList<QVariantMap>& rows) {
    QStringList out;
    for (const QVariantMap& r : rows) out << r.value("PJH000").toString().right(1);
    return out;
}

QStringList Texts(const ReportDocument& doc, const char* name) {
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportOp& op : doc.textsNamed(p, name)) out << op.text;
    return out;
}

QVariantMap Invoice(const char* no) {
    TInvoiceListSearch s = March(1, 31);
    s.invoiceNo = no;
    return QueryInvoices(s).value(0);
}

// The fee documents' table under another name while it lives: the settlement's items (read through
// the view, which follows the table) are found, a direct read of the table fails.
struct FeeHeadersGone {
    FeeHeadersGone() { testdb::exec("alter table SF_BRFY00 rename to SF_BRFY00_GONE"); }
    ~FeeHeadersGone() { testdb::exec("alter table SF_BRFY00_GONE rename to SF_BRFY00"); }
};

}  // namespace

class DayListInvoice : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        AddInvoices();
        saved_ = LoadedParameters;
        session_ = LoginSession;
        SetPage();
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalName = "演示人民医院";
    }
    void TearDown() override {
        main.reset();
        delete LoginSession.ParamCache;
        LoadedParameters = saved_;
        LoginSession = session_;
        DbTest::TearDown();
    }
    static void SetPage() {
        TLoadedParameters& p = LoadedParameters;
        p.SF_USER_PageWidth = "210";
        p.SF_USER_PageHeigh = "140";
        p.SF_USER_PageDirect = "0";
        p.SF_RQDZZ0_SETUP0 = "N";
        p.SF_SFCFFP = "N";
        p.MZRQD0 = "N";
        p.HZSRF0.clear();
    }
    // The main window of the administrator, as a new user opens the day-list windows from it.
    TfrmMain& OpenMain() {
        SetProgramFolder(dir.path());
        LoginSession.OperatorId = 0;
        LoginSession.OperatorName = "系统管理员";
        LoginSession.DeptName = "门诊收费处";
        LoginSession.ParamCache = new Tparameter("4");
        CurrentExchangeDir = dir.path() + "/";
        main = std::make_unique<TfrmMain>();
        main->show();
        SetPage();  // the main window's set-up loaded the database's parameters
        LoginSession.HospitalName = "演示人民医院";
        return *main;
    }
    template <class W>
    W* OpenThrough(const char* action) {
        QAction* a = main->ActionByName(action);
        EXPECT_TRUE(a && a->isEnabled()) << action;
        if (!a) return nullptr;
        const QList<W*> before = main->findChildren<W*>();
        a->trigger();
        QApplication::processEvents();
        for (W* w : main->findChildren<W*>())
            if (!before.contains(w)) return w;  // the window this choice opened
        return nullptr;
    }
    TLoadedParameters saved_;
    decltype(LoginSession) session_;
    TempFolder dir;
    std::unique_ptr<TfrmMain> main;
};

// Every typed value is a value: "%", "_" and a quote match only themselves; record and registration
// numbers match whole, the stored value's blanks at the ends ignored; voided invoices never show.
TEST_F(DayListInvoice, QueryByTypedValues) {
    const struct {
        const char* invoice;
        const char* record;
        const char* registration;
        const char* op;
        const char* card;
        QStringList found;
    } cases[] = {
        {"", "", "", "", "", {"1", "4", "2"}},
        {"98350000001", "", "", "", "", {"1"}},
        {"98350000003", "", "", "", "", {}},  // voided
        {"%", "", "", "", "", {}},
        {"9835000000_", "", "", "", "", {}},
        {"'", "", "", "", "", {}},
        {"", "DI0001", "", "", "", {"1", "4"}},
        {"", "DI0002", "", "", "", {"2"}},
        {"", "DI000", "", "", "", {}},  // whole numbers, no prefix
        {"", "DI%", "", "", "", {}},
        {"", "", "G%'_2", "", "", {"2"}},
        {"", "", "G%", "", "", {}},
        {"", "", "GH98351", "", "", {"1", "4"}},
        {"", "", "", "演示审核员", "", {"2"}},
        {"", "", "", "演示%", "", {}},
        {"", "", "", "", "DIK98351", {"1", "4"}},
        {"", "", "", "", "DIK%", {}},
        {"", "", "", "", "DIK98352", {}},  // a lost card
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.invoice) + "|" + c.record + "|" + c.registration + "|" + c.op + "|" + c.card);
        TInvoiceListSearch s = March(1, 3);
        s.invoiceNo = c.invoice, s.recordNo = c.record, s.registrationNo = QString::fromUtf8(c.registration);
        s.operatorName = QString::fromUtf8(c.op), s.cardNo = c.card;
        EXPECT_EQ(InvoiceNos(QueryInvoices(s)), c.found);
    }
    EXPECT_EQ(InvoiceNos(QueryInvoices(March(3, 3))), QStringList{"2"}) << "one day as both";
    EXPECT_TRUE(QueryInvoices(March(3, 2)).isEmpty()) << "a to-date before the from-date";
    const QVariantMap one = Invoice("98350000001");
    EXPECT_EQ(one.value("BRXB00").toString(), "男");
    EXPECT_EQ(Money::parse(one.value("HJJE00").toString()), Money::fromFen(3550));
    EXPECT_EQ(one.value("CZYXM0").toString(), "演示收费员");
}

// The settlement's items with the chosen category's ratio in brackets after the price (none: empty
// brackets), the invoice's own operator, day and total, and the period of its fee documents.
TEST_F(DayListInvoice, SettlementPrintOfTheChosenCategory) {
    const QVariantMap inv = Invoice("98350000001");
    for (auto [key, amoxicillin, xray] : {std::tuple{"DIC|1", "12.5000[0.2000]", "20.0000[0.1000]"},
                                          std::tuple{"DIC|2", "12.5000[0.5000]", "20.0000[]"}}) {
        SCOPED_TRACE(key);
        auto p = MakeInvoiceSettlementPrint(inv, key);
        ASSERT_TRUE(p->refusal.isEmpty());
        EXPECT_EQ(p->form, DayListFormKind::MzRqd);
        EXPECT_EQ(p->items.RecordCount(), 3) << "one line per item, whatever the categories of one name";
        const ReportDocument doc = RenderReport(*p->report);
        EXPECT_EQ(Texts(doc, "XMDJ00"), (QStringList{amoxicillin, "3.0000[]", xray}));
        EXPECT_EQ(Texts(doc, "QRLabel1"), QStringList{"演示人民医院门诊费用结算清单"});
        EXPECT_EQ(Texts(doc, "QRLabel4"), QStringList{"结算日期:"});
        EXPECT_EQ(Texts(doc, "qrlbDate"), QStringList{"2025年03月02日"});
        EXPECT_EQ(Texts(doc, "qrlbSJD"), QStringList{"2025.03.01 至 2025.03.02"});
        EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{"35.50 元"});
        EXPECT_EQ(Texts(doc, "qrlbCZYXM"), QStringList{"演示收费员"});
        EXPECT_EQ(Texts(doc, "qrlbMZH"), QStringList{"DI0001"});
        EXPECT_EQ(Texts(doc, "QRLabel8"), QStringList{"单价/自付"});
        EXPECT_EQ(Texts(doc, "qrlbzfje00"), QStringList{""});
        if (QString(key) == "DIC|1") {
            TempFolder folder;
            ExpectGoldenPdfText(doc, "daylist_invoice_settlement", folder.file("settlement.pdf"));
        }
    }
    // no category: refused, nothing read
    auto refused = MakeInvoiceSettlementPrint(inv, {});
    EXPECT_FALSE(refused->refusal.isEmpty());
    EXPECT_FALSE(refused->report);
    // "y" counts as "Y": the items with a ratio of their own, no category needed
    LoadedParameters.SF_SFCFFP = "y";
    auto own = MakeInvoiceSettlementPrint(inv, {});
    ASSERT_TRUE(own->refusal.isEmpty());
    const ReportDocument doc = RenderReport(*own->report);
    EXPECT_EQ(Texts(doc, "XMMC00"), (QStringList{"阿莫西林胶囊", "胸部正侧位片"}));
    EXPECT_EQ(Texts(doc, "XMDJ00"), (QStringList{"12.5000", "20.0000"}));
    LoadedParameters.SF_SFCFFP = "N";
    // a settlement without fee documents has no period
    auto bare = MakeInvoiceSettlementPrint(Invoice("98350000004"), "DIC|1");
    EXPECT_EQ(Texts(RenderReport(*bare->report), "qrlbSJD"), QStringList{""});
    // page settings that are not numbers stop the print before anything is read
    LoadedParameters.SF_USER_PageWidth = "abc";
    EXPECT_THROW(MakeInvoiceSettlementPrint(inv, "DIC|1"), std::invalid_argument);
}

// A period whose read fails stops the print: no "-1" for a day, nothing printed.
TEST_F(DayListInvoice, AFailedPeriodReadPrintsNothing) {
    const QVariantMap inv = Invoice("98350000001");
    FeeHeadersGone gone;
    EXPECT_THROW(MakeInvoiceSettlementPrint(inv, "DIC|1"), EDatabaseError);
}

// The window as a new user opens it from the main menu: the search by invoice number, typed pattern
// characters, the print to paper, no category, and a failing period read.
TEST_F(DayListInvoice, WindowFromItsActionSearchesAndPrints) {
    OpenMain();
    auto* w = OpenThrough<TfrmMZSF_MZFPQingDanTSDY>("Action_CX_FPRQDTSDY");
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(main.get());
    EXPECT_EQ(w->windowTitle(), "门诊发票日清单特殊打印");
    EXPECT_EQ(w->edCZY000->text(), "系统管理员") << "the operator's own name to start with";
    EXPECT_FALSE(w->btnPrintMZRQD->isEnabled());
    EXPECT_GT(w->EcboxYBLB->count(), 0);
    EXPECT_EQ(w->EcboxYBLB->currentIndex(), 0) << "the first fee category chosen";
    w->edFromCZRQ->setDate(QDate(2025, 3, 1));
    w->edEndCZRQ->setDate(QDate(2025, 3, 3));
    w->edCZY000->clear();
    // typed pattern characters find nothing: the box, the registration number field focused
    for (const char* typed : {"%", "9835000000_", "'"}) {
        SCOPED_TRACE(typed);
        DialogHook::clear();
        w->edJZDH00->setText(typed);
        w->edJZDH00->setFocus();
        QTest::keyClick(w->edJZDH00, Qt::Key_Return);
        EXPECT_EQ(ShownBoxes(), QStringList{"提示:系统查找不到满足条件的发票记录！"});
        ASSERT_FALSE(DialogHook::shown().isEmpty());
        EXPECT_EQ(DialogHook::shown().last().icon, IconQuestion);
        EXPECT_TRUE(w->Invoices().isEmpty());
        EXPECT_FALSE(w->btnPrintMZRQD->isEnabled());
        EXPECT_TRUE(w->edGHH000->hasFocus());
    }
    DialogHook::clear();
    w->edJZDH00->setText("98350000001");
    QTest::keyClick(w->edJZDH00, Qt::Key_Return);
    ASSERT_EQ(InvoiceNos(w->Invoices()), QStringList{"1"});
    EXPECT_TRUE(ShownBoxes().isEmpty());
    EXPECT_TRUE(w->btnPrintMZRQD->isEnabled());
    EXPECT_EQ(w->DBGrid2->item(0, 2)->text(), "发票甲");
    EXPECT_EQ(w->DBGrid2->item(0, 4)->text(), "35.50");
    EXPECT_EQ(w->DBGrid2->toolTip(), "双击可打印汇总日清单");
    ASSERT_TRUE(w->EcboxYBLB->SelectValue("DIC|1"));
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT")) w->grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylistbyinvoice.png");

    // to paper at once (MZRQD0 "1"): the lines read at their places
    TempFolder out;
    const QString savedPrinter = CurrentDefaultPrinterName();
    LoadedParameters.SF_SFYDDYJ = "Y";
    AddPdfPrinter("发票清单打印机", out.file("list.pdf"));
    SetDefaultPrinter("发票清单打印机");
    LoadedParameters.MZRQD0 = "1";
    QTest::mouseClick(w->btnPrintMZRQD, Qt::LeftButton);
    SetDefaultPrinter(savedPrinter);
    ASSERT_TRUE(QFileInfo::exists(out.file("list.pdf")));
    KeepForLooking(out.file("list.pdf"));
    const PdfFacts pdf = ReadPdf(out.file("list.pdf"));
    ASSERT_EQ(pdf.pages, 1);
    const QString page = pdf.pageTexts.value(0);
    EXPECT_FALSE(LineContaining(page, "演示人民医院门诊费用结算清单").isEmpty());
    const QString head = LineContaining(page, "病历号:");
    EXPECT_TRUE(head.contains("DI0001") && head.contains("发票甲") && head.contains("男")) << head.toStdString();
    EXPECT_LT(head.indexOf("DI0001"), head.indexOf("发票甲"));
    EXPECT_LT(head.indexOf("发票甲"), head.indexOf("结算日期:"));
    EXPECT_LT(head.indexOf("结算日期:"), head.indexOf("2025年03月02日"));
    EXPECT_TRUE(LineContaining(page, "时间段:").contains("2025.03.01 至 2025.03.02"));
    // an item line: name, size, unit, price with the ratio, quantity, amount
    const QString item = LineContaining(page, "阿莫西林胶囊");
    ASSERT_FALSE(item.isEmpty());
    QStringList cells = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(cells, (QStringList{"阿莫西林胶囊", "0.25g*24", "盒", "12.5000[0.2000]", "1", "12.50"})) << item.toStdString();
    const QString total = LineContaining(page, "合计金额:");
    EXPECT_TRUE(total.contains("35.50 元")) << total.toStdString();
    EXPECT_TRUE(LineContaining(page, "操作员:").contains("演示收费员"));
    EXPECT_TRUE(LineContaining(page, "操作员:").contains("演示人民医院"));

    // a failing period read: the error shown, nothing printed
    QFile::remove(out.file("list.pdf"));
    SetDefaultPrinter("发票清单打印机");
    DialogHook::clear();
    {
        FeeHeadersGone gone;
        QTest::mouseClick(w->btnPrintMZRQD, Qt::LeftButton);
    }
    SetDefaultPrinter(savedPrinter);
    EXPECT_FALSE(QFileInfo::exists(out.file("list.pdf")));
    bool errorShown = false;
    for (const auto& s : DialogHook::shown()) errorShown = errorShown || (s.kind == "detail" && !s.detail.isEmpty());
    EXPECT_TRUE(errorShown);

    // no category at all: the list is empty and the print refused with its box
    {
        testdb::KeptTables kept({"BM_YBZFBL", "BM_YBBRLB"});
        testdb::exec("delete from BM_YBZFBL; delete from BM_YBBRLB");
        auto* again = OpenThrough<TfrmMZSF_MZFPQingDanTSDY>("Action_CX_FPRQDTSDY");
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again, w) << "each choice opens a window of its own";
        EXPECT_EQ(again->EcboxYBLB->count(), 0);
        EXPECT_EQ(again->EcboxYBLB->currentIndex(), -1);
        again->edFromCZRQ->setDate(QDate(2025, 3, 1));
        again->edEndCZRQ->setDate(QDate(2025, 3, 3));
        again->edCZY000->clear();
        again->edBRBLH0->setText("DI0001");
        QTest::keyClick(again->edBRBLH0, Qt::Key_Return);
        ASSERT_EQ(again->Invoices().size(), 2);
        DialogHook::clear();
        QFile::remove(out.file("list.pdf"));
        QApplication::processEvents();
        const QRect cell = again->DBGrid2->visualItemRect(again->DBGrid2->item(0, 0));
        ASSERT_TRUE(again->DBGrid2->viewport()->rect().contains(cell.center()));
        QTest::mouseClick(again->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(again->DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(ShownBoxes(), QStringList{"提示:没有选择费别，不能按费别的自付比例打印清单！"});
        EXPECT_FALSE(QFileInfo::exists(out.file("list.pdf")));
        again->close();
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The demo's invoiced settlement: a new user finds today's invoice of 日清李二 with the window as it
// starts (today, the cashier's own name) and prints its list with the ratios of 在职.
TEST_F(DayListInvoice, TheDemosInvoiceIsFoundAndPrinted) {
    TWindowRequest request;
    request.className = "TfrmMZSF_MZFPQingDanTSDY";
    auto* w = qobject_cast<TfrmMZSF_MZFPQingDanTSDY*>(CreateRegisteredWindow(request));
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // the demo's invoice is of the day the database was made, which may lie before today
    const QDate made = QDate::fromString(testdb::scalar("select FPDYRQ from SF_PJSYQK where PJH000 = 97809000001"), "yyyyMMdd");
    ASSERT_TRUE(made.isValid());
    if (made < w->edFromCZRQ->date()) w->edFromCZRQ->setDate(made);
    w->edJZDH00->setText("97809000001");
    w->BtnQuery->click();
    ASSERT_EQ(w->Invoices().size(), 1);
    EXPECT_EQ(w->Invoices()[0].value("BRXM00").toString(), "日清李二");
    EXPECT_EQ(w->edCZY000->text(), "演示收费员");
    ASSERT_TRUE(w->EcboxYBLB->SelectValue("A|1"));
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT")) w->grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylistbyinvoice-demo.png");
    auto p = MakeInvoiceSettlementPrint(w->Invoices()[0], w->EcboxYBLB->CurrentValue());
    const ReportDocument doc = RenderReport(*p->report);
    EXPECT_EQ(Texts(doc, "XMDJ00"), (QStringList{"68.0000[0.2000]", "20.0000[0.1000]", "16.3000[0.3000]"}));
    EXPECT_EQ(Texts(doc, "qrlbSumAmount"), QStringList{"104.30 元"});
    if (qEnvironmentVariableIsSet("KAVREL_PRINT_OUT")) doc.writePdf(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/daylistbyinvoice-demo.pdf");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The name fields of both day-list windows ask for the operator's Chinese input method when they
// take the focus; the other fields ask for none, and a blank setting asks for nothing.
TEST_F(DayListInvoice, NameFieldsAskForTheOperatorsInputMethod) {
    OpenMain();
    for (const char* ime : {"演示拼音输入法", ""}) {
        SCOPED_TRACE(ime);
        LoadedParameters.HZSRF0 = ime;
        QWidget* special = OpenThrough<TfrmMZSF_MZRiQingDanTSDY>("Action_CX_RQDTSDY");
        QWidget* lists = OpenThrough<TfrmMZSF_MZRiQingDanCir>("Action_TJ_RQD");
        ASSERT_TRUE(special && lists);
        QApplication::setActiveWindow(main.get());
        ClearInputMethodSwitches();
        QStringList expected;
        for (QWidget* w : {special, lists}) {
            auto* name = w->findChild<QLineEdit*>("edXM");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(ImeNameOf(name), QString::fromUtf8(ime));
            for (const char* other : {"edBLH", "edFPH", "edQDH", "edICKH00"})
                if (auto* e = w->findChild<QLineEdit*>(other)) {
                    e->setFocus();
                    EXPECT_TRUE(ImeNameOf(e).isEmpty()) << other;
                }
            QApplication::processEvents();
            name->setFocus();
            QApplication::processEvents();
            EXPECT_TRUE(name->hasFocus());
            EXPECT_FALSE(name->inputMethodHints() & Qt::ImhPreferLatin);
            if (*ime) expected << QStringLiteral("edXM:") + QString::fromUtf8(ime);
        }
        EXPECT_EQ(InputMethodSwitches(), expected);
        special->close();
        lists->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace test_daylistinvoice
