#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/parametercache.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/porttext/porttext.h"
#include "printing/invoicedispatch.h"
#include "printing/invoicecertificate.h"
#include "printing/cityinvoice.h"
#include "printing/provincialreceipt.h"
#include "printing/provincialinvoice.h"
#include "platform/pjdy/pjdy.h"
#include "printing/invoiceforms.h"
#include "printing/invoicelayouts.h"
#include "printing/invoiceporttext.h"
#include "printing/invoicetemplate.h"
#include "printing/printframe.h"
#include "printing/reportlayer.h"
#include "printing/reportpreview.h"
#include "printing/reissuedinvoice.h"
#include "invoicelayout.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

namespace test_invoice {
namespace {

constexpr qint64 kCash = 7000000000001, kOnAccount = 7000000000002, kInsured = 7000000000003,
                 kRefund = 7000000000004, kHealthCheck = 7000000000005, kFiveItems = 7000000000006,
                 kTwelveItems = 7000000000007, kZeroTotal = 7000000000008, kPublicMedical = 7000000000009;

// A ratio receipt paid partly by bank card, as the loaders leave it.
TProvincialReceiptFields SampleReceipt() {
    TProvincialReceiptFields f;
    f.Cell14Caption = "自付20%";
    f.Serial = "A0012345";
    f.SerialNote = "退发票号:A0012300";
    f.SchemeLine = "市医保(自付:20%)";
    f.IssueDate = "20261217";
    f.AmountInWords = "柒拾伍元整";
    f.SelfPay = "22.60";
    f.BankCardNote = "(其中银行卡30.00)";
    f.Cashier = "收费员甲";
    f.Total = "75.00";
    f.Booked = "52.40";
    return f;
}

// Every box and question shown, as "caption:text".
QStringList ShownDialogs() {
    QStringList out;
    for (const auto& d : DialogHook::shown()) out << d.title + u':' + d.text;
    return out;
}

QString GoldenDir() { return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/golden/"); }

// The golden files of this suite lie beside it.
void ExpectGolden(const ReportDocument& doc, const QString& name, const TempFolder& folder) {
    ExpectGoldenPdfText(doc, name, folder.file(name + QStringLiteral(".pdf")));
}

class Invoices : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        savedStartup_ = StartupDefaultPrinter;
        TLoadedParameters& p = LoadedParameters;
        testdb::UseInvoiceLayout(p);
        p.SF_MZFPSFDYYJJYE = "Y";
        p.SF_MZFPSFDYYBGRZHYE = "Y";
        p.SF_GRZFSFBHSB = "Y";
        p.SF_SFXYBFSJMJE = "Y";
        p.SF_DYQBFP = "N";
        p.SF_FPLXBZ0 = "0";
        p.SF_PJDKDY = "N";
        p.MZFP00 = "";
        p.NEWFPGS = "Y";
        p.SF_SFYDDYJ = "Y";
        p.SF_JSJZTKFPSFXSQZQYJJYE = "N";
        LoginSession.OperatorName = "演示收费员";
        LoginSession.OperatorId = 1;
        LoginIniSettings.InvoiceRegistrationYear.clear();
        LoginIniSettings.InvoiceStationNo = "KP01";
        AddPdfPrinter("发票打印机", folder.file("invoice.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.InvoicePrinter = "发票打印机";
        InsuranceAccountBalanceText.clear();
        CardReturnedFlag = "N";
        InvoiceBalanceNote.clear();
        ReissuePreviewMark = "N";
        ReissuedInvoiceAmounts.Clear();
        ClearPrintRoutines();
        RegisterInvoiceDirectPrint();
        // the demo settles its invoices on the day it is made; the expected pages show one fixed day
        testdb::exec("update SF_JZB000 set JZRQ00 = '20261217' where JZDH00 between 9000000000001 and 9000000000009;"
                     "update SF_PJSYQK set FPDYRQ = '20261217' where FZPJH0 in "
                     "(select PJH000 from SF_JZB000 where JZDH00 between 9000000000001 and 9000000000009)");
    }
    void TearDown() override {
        SetInvoicePreviewObserver({});
        ClearPortTargets();
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }

    // A settled invoice of the cash patient with the given total and item rows.
    qint64 MakeInvoice(const QString& total, const QList<QPair<QString, QString>>& items, qint64 id = 7100000000001) {
        const QString s = QString::number(id), j = QString::number(id + 1000000000000);
        testdb::exec(QStringLiteral("delete from SF_PJSYMX where PJH000 = %1; delete from SF_PJSYQK where PJH000 = %1;"
                                    "delete from SF_JZB000 where JZDH00 = %2").arg(s, j));
        testdb::exec(QStringLiteral("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00, CZY000) values (%2, %1, 1, '20261217', 1);"
                                    "insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, CZY000) "
                                    "values (%1, %1, 'T1', 1, '000000000101', %3, %3, 1)")
                         .arg(s, j, total));
        testdb::exec("call kv_pj_complete_papers()");
        int k = 0;
        for (const auto& it : items)
            testdb::exec(QStringLiteral("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00) values (%1, %2, '%3', %4)")
                             .arg(s)
                             .arg(++k)
                             .arg(it.first, it.second));
        return id;
    }

    TempFolder folder;

private:
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
    QString savedStartup_;
};

TEST(InvoiceForms, TenFormsWithTheirPagesAndItemArrangement) {
    struct Case {
        InvoiceFormKind kind;
        const char* cls;
        double width, length;
        bool full;
    };
    const Case cases[] = {
        {InvoiceFormKind::PreviewOld, "TfrmMZSF_PreviewZhiFeiSheet", 200.29, 97.1, true},
        {InvoiceFormKind::PreviewOldMavu, "TfrmMZSF_PreviewZhiFeiSheet_mavu", 205.58, 117.21, true},
        {InvoiceFormKind::PreviewNew, "TfrmMZSF_PreviewZhiFeiSheet_New", 215.29, 106.1, true},
        {InvoiceFormKind::PreviewNewMavu, "TfrmMZSF_PreviewZhiFeiSheet_New_mavu", 215.37, 114.56, true},
        {InvoiceFormKind::PrintOld, "TfrmMZSF_PrintZhiFeiSheet", 179.92, 97.1, false},
        {InvoiceFormKind::PrintOldMavu, "TFrmMZSF_PrintZhiFeiSheet_mavu", 186.53, 136.26, false},
        {InvoiceFormKind::PrintNew, "TfrmMZSF_PrintZhiFeiSheet_New", 194.92, 110.0, false},
        {InvoiceFormKind::PrintNewMavu, "TFrmMZSF_PrintZhiFeiSheet_New_mavu", 201.61, 144.99, false},
        {InvoiceFormKind::CertPreview, "TfrmZYSF_PreviewZYZhiFeiSheet_XM", 224.37, 154.78, true},
        {InvoiceFormKind::CertPrint, "TfrmZYSF_PrintZYZhiFeiSheet_XM", 191.0, 151.0, false},
    };
    for (const Case& c : cases) {
        InvoiceForm f(c.kind);
        SCOPED_TRACE(c.cls);
        EXPECT_EQ(f.className(), QString::fromLatin1(c.cls));
        EXPECT_DOUBLE_EQ(f.QuickRep1.pageWidthMm, c.width);
        EXPECT_DOUBLE_EQ(f.QuickRep1.pageHeightMm, c.length);
        EXPECT_EQ(f.isFullLayout(), c.full);
        ASSERT_TRUE(f.has("qrlbFeeMoney_1"));
        if (c.kind == InvoiceFormKind::CertPreview || c.kind == InvoiceFormKind::CertPrint) continue;
        const QRectF one = f.QuickRep1.item("qrlbFeeItem_1")->rect, two = f.QuickRep1.item("qrlbFeeItem_2")->rect;
        if (c.full) {
            EXPECT_GT(two.top(), one.top());  // down the left column
            EXPECT_DOUBLE_EQ(two.left(), one.left());
        } else {
            EXPECT_GT(two.left(), one.left() + 30);  // across the row
            EXPECT_DOUBLE_EQ(two.top(), one.top());
        }
    }
    InvoiceForm variant(InvoiceFormKind::PreviewOldMavu);
    EXPECT_FALSE(variant.has("qrlbTSBZ00"));  // the variant forms have no labels for what they leave out
    EXPECT_EQ(InvoiceForm(InvoiceFormKind::PreviewNew).text("QRLabel23"), "经办:");
    EXPECT_EQ(InvoiceForm(InvoiceFormKind::PreviewOld).text("QRLabel23"), "收费员:");
}

// One PDF per layout, its text at its positions, against the expected files.
TEST_F(Invoices, GoldenLayouts) {
    struct Case {
        InvoiceFormKind kind;
        const char* set;
        qint64 invoice;
        const char* golden;
        const char* words;
    };
    const Case cases[] = {
        {InvoiceFormKind::PreviewOld, "0", kFiveItems, "invoice_preview_old", "壹佰零柒元整"},
        {InvoiceFormKind::PreviewOldMavu, "1", kOnAccount, "invoice_preview_old_mavu", "捌拾元整"},
        {InvoiceFormKind::PreviewNew, "0", kInsured, "invoice_preview_new", "壹佰贰拾元整"},
        {InvoiceFormKind::PreviewNewMavu, "1", kCash, "invoice_preview_new_mavu", "伍拾陆元伍角整"},
        {InvoiceFormKind::PrintOld, "0", kTwelveItems, "invoice_print_old", "贰佰叁拾肆元整"},
        {InvoiceFormKind::PrintOldMavu, "1", kRefund, "invoice_print_old_mavu", "壹拾贰元伍角整(退款)"},
        {InvoiceFormKind::PrintNew, "0", kFiveItems, "invoice_print_new", "壹佰零柒元整"},
        {InvoiceFormKind::PrintNewMavu, "1", kHealthCheck, "invoice_print_new_mavu", "壹佰伍拾元整"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        LoadedParameters.SF_FPGS00 = c.set;
        InvoiceForm f(c.kind);
        ASSERT_TRUE(FillInvoiceForm(f, "1000006", "0", c.invoice));
        EXPECT_EQ(f.text("qrlbHJDXJE"), QString::fromUtf8(c.words));
        ExpectGolden(f.render(), c.golden, folder);
    }
    // the certificate forms as designed
    for (auto [kind, name] : {std::pair{InvoiceFormKind::CertPreview, "certificate_preview"},
                              std::pair{InvoiceFormKind::CertPrint, "certificate_print"}}) {
        InvoiceForm f(kind);
        f.setText("qrlbName", "张三");
        f.setText("qrlbHJDXJE", "伍拾陆元伍角整");
        f.setText("qrlbHJJE", "56.50");
        f.setEnabled("QRSysData1", false);  // the print time changes from run to run
        ExpectGolden(f.render(), name, folder);
    }
}

TEST_F(Invoices, TemplateInvoice) {
    const QString shipped = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../templates/省财政厅门诊发票.fr3";
    ASSERT_TRUE(QFile::copy(shipped, folder.file("省财政厅门诊发票.fr3")));
    SetPrintTemplateFolder(folder.path());
    LoadedParameters.SF_FPGS00 = "FR3";
    LoginIniSettings.InvoicePrinter = "发票打印机";
    SetDefaultPrinter("发票打印机");
    PrintInvoiceNewLayout("1000003", "0", kInsured);
    const QString pdf = folder.file("invoice.pdf");
    ReportDocument doc;
    const PdfFacts facts = ReadPdf(pdf);
    ASSERT_EQ(facts.pages, 1);
    KeepForLooking(pdf);
    EXPECT_FALSE(LineContaining(facts.pageTexts[0], "壹佰贰拾元整").isEmpty());
    EXPECT_FALSE(LineContaining(facts.pageTexts[0], "商保基金支付:10.00元").isEmpty());
    EXPECT_EQ(LineContaining(facts.pageTexts[0], "qrlb"), "");  // every memo took its value
    EXPECT_TRUE(LineContaining(facts.pageTexts[0], "优惠:").isEmpty());

    // The template printed for an invoice at a site of the given set: its page text.
    auto printAtSite = [&](const char* serial, qint64 id, QStringList& sites, const QString& site) {
        const QString kept = LoginSession.ServerHospitalId;
        sites = QStringList{site};
        LoginSession.ServerHospitalId = site;
        QFile::remove(pdf);
        PrintInvoiceNewLayout(serial, "0", id);
        const PdfFacts printedFacts = ReadPdf(pdf);
        sites.clear();
        LoginSession.ServerHospitalId = kept;
        EXPECT_EQ(printedFacts.pages, 1);
        return printedFacts.pageTexts.value(0);
    };

    // the fee dates with the template's wide colon; at a site with reduction totals, the discount
    // is the settlement's reduction lines only
    LoadedParameters.SF_FZFPSFDYFYQZRQ = "Y";
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, CXBZ00, JMBZ00) values "
                 "(8000000000003, 1, 120.00, 1, 'Z', null), (8000000000003, 2, -5.00, 2, 'Z', '2'),"
                 " (8000000000003, 2, 7.00, 3, 'C', '2')");
    const QString reduced = printAtSite("1000003", kInsured, SiteShowsReductionTotals, "H-REDUCE");
    testdb::exec("delete from SF_FYMX00 where DJH000 = 8000000000003");
    LoadedParameters.SF_FZFPSFDYFYQZRQ = "N";
    EXPECT_FALSE(LineContaining(reduced, "优惠:5.00元").isEmpty()) << reduced.toStdString();
    EXPECT_FALSE(LineContaining(reduced, "费用日期：").isEmpty());

    // the template lists every item also where the layouts print one health-check line; its cash is
    // the self-paid text even at a site that splits cash and transfer
    LoadedParameters.SF_TJPJDYSFTSXS = "Y";
    // a category-99 patient paying part by transfer
    const QString category = testdb::scalar("select FBBH00 from BM_BRXXB0 where BRID00 = 2");
    testdb::exec("update SF_PJSYQK set XJFKJE = 100, ZZFK00 = 50 where PJH000 = 7000000000005;"
                 "update BM_BRXXB0 set FBBH00 = 99 where BRID00 = 2");
    SiteSplitCashAndTransfer = QStringList{"H-SPLIT"};
    const QString savedServer = LoginSession.ServerHospitalId;
    LoginSession.ServerHospitalId = "H-SPLIT";
    InvoiceForm layout(InvoiceFormKind::PreviewOld);
    const bool filled = FillInvoiceForm(layout, "1000005", "0", kHealthCheck);
    LoginSession.ServerHospitalId = savedServer;
    ASSERT_TRUE(filled);
    EXPECT_EQ(layout.text("qrlbFeeMoney_1"), "150.00");  // the layouts' one line
    EXPECT_EQ(layout.text("qrlbFeeMoney_2"), "");
    EXPECT_EQ(layout.text("qrlbXJJE"), "100.00");  // the layouts' split
    const QString check = printAtSite("1000005", kHealthCheck, SiteSplitCashAndTransfer, "H-SPLIT");
    testdb::exec(QStringLiteral("update SF_PJSYQK set XJFKJE = 150, ZZFK00 = 0 where PJH000 = 7000000000005;"
                                "update BM_BRXXB0 set FBBH00 = %1 where BRID00 = 2").arg(category));
    LoadedParameters.SF_TJPJDYSFTSXS = "N";
    EXPECT_FALSE(LineContaining(check, "90.00").isEmpty()) << check.toStdString();
    EXPECT_FALSE(LineContaining(check, "60.00").isEmpty());
    EXPECT_TRUE(LineContaining(check, "100.00").isEmpty());
    // a missing memo is named; a missing template says so
    ReportDocument bare;
    bare.pages << ReportPage{};
    ASSERT_TRUE(bare.save(folder.file("省财政厅门诊发票.fr3")));
    DialogHook::clear();
    PrintInvoiceNewLayout("1000003", "0", kInsured);
    ASSERT_EQ(ShownBoxes().size(), 1);
    EXPECT_TRUE(ShownBoxes()[0].contains("打印模板缺少以下项目：qrlbFPXH00、"));
    QFile::remove(folder.file("省财政厅门诊发票.fr3"));
    DialogHook::clear();
    PrintInvoiceNewLayout("1000003", "0", kInsured);
    EXPECT_EQ(ShownBoxes(), QStringList{"Kavrel:省财政厅门诊发票.fr3 打印模板不存在，请和管理员联系！"});
    SetPrintTemplateFolder(QString());
}

TEST_F(Invoices, BlankPaperCopyListsTheSettlementsCoveredItems) {
    LoadedParameters.SF_DYQBFP = "Y";
    DialogHook::pushAnswer(true);
    InvoiceForm f(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillInvoiceForm(f, "1000009", "1", kPublicMedical, InvoiceFillMode::BlankPaperCopy));
    EXPECT_EQ(f.text("qrlbFeeItem_1"), "西药费");
    EXPECT_EQ(f.text("qrlbFeeItem_2"), "");  // the half-covered item is not on the copy
    EXPECT_EQ(f.text("qrlbHJJE"), "100.00");
    EXPECT_EQ(f.text("qrlbHJDXJE"), "壹佰元整");
    EXPECT_EQ(f.text("QRLabel14"), "记         账:");
    ExpectGolden(f.render(), "invoice_blank_copy_new", folder);
    // a category-3 patient never sees the question; with SF_DYQBFP "N" nothing is asked either
    DialogHook::clear();
    PrintBlankPaperInvoiceNewLayout("1000003", "1", kInsured);
    LoadedParameters.SF_DYQBFP = "N";
    PrintBlankPaperInvoiceNewLayout("1000009", "1", kPublicMedical);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_FALSE(BlankPaperPreviewFlag);
}

TEST_F(Invoices, MoreRowsThanLinesAddUpUnderOtherItems) {
    for (int rows : {12, 13, 20}) {
        SCOPED_TRACE(rows);
        QList<QPair<QString, QString>> items;
        int total = 0;
        for (int k = 1; k <= rows; ++k) {
            items << qMakePair(QStringLiteral("项目%1").arg(k), QString::number(k));
            total += k;
        }
        const qint64 id = MakeInvoice(QString::number(total), items);
        for (InvoiceFormKind kind : {InvoiceFormKind::PreviewNew, InvoiceFormKind::PrintNew}) {
            InvoiceForm f(kind);
            ASSERT_TRUE(FillInvoiceForm(f, "T1", "0", id));
            Money sum;
            for (int k = 1; k <= 12; ++k) sum += Money::parse(f.text(QStringLiteral("qrlbFeeMoney_%1").arg(k)));
            EXPECT_EQ(sum, Money::fromYuan(total));
            EXPECT_EQ(f.text("qrlbFeeItem_12"), rows == 12 ? QStringLiteral("项目12") : QStringLiteral("其他"));
            EXPECT_EQ(f.text("qrlbFeeItem_11"), "项目11");
        }
    }
    // the copy has ten lines
    const QList<InvoiceItemLine> fitted = FitInvoiceItems(QList<InvoiceItemLine>(13, {QStringLiteral("x"), Money::fromYuan(1)}), 10);
    ASSERT_EQ(fitted.size(), 10);
    EXPECT_EQ(fitted.last().amount, Money::fromYuan(4));
}

TEST_F(Invoices, EmptyZeroAndRefundInvoices) {
    // no item rows: the full layout stops with its box, the data-only form prints without lines
    const qint64 empty = MakeInvoice("5.00", {});
    {
        InvoiceForm full(InvoiceFormKind::PreviewNew);
        EXPECT_FALSE(FillInvoiceForm(full, "T1", "0", empty));
        EXPECT_TRUE(ShownBoxes().contains("发票显示:系统无法找到该发票对应的项目的信息!"));
        InvoiceForm data(InvoiceFormKind::PrintNew);
        EXPECT_TRUE(FillInvoiceForm(data, "T1", "0", empty));
        EXPECT_EQ(data.text("qrlbFeeItem_1"), "");
    }
    // zero total: Yes prints nothing; No fills "0.00" on the full layout, the data-only form refuses
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    InvoiceForm yes(InvoiceFormKind::PreviewOld);
    EXPECT_FALSE(FillInvoiceForm(yes, "1000008", "0", kZeroTotal));
    DialogHook::pushAnswer(false);
    InvoiceForm no(InvoiceFormKind::PreviewOld);
    EXPECT_TRUE(FillInvoiceForm(no, "1000008", "0", kZeroTotal));
    EXPECT_EQ(no.text("qrlbHJJE"), "0.00");
    DialogHook::pushAnswer(false);
    InvoiceForm data(InvoiceFormKind::PrintNew);
    EXPECT_FALSE(FillInvoiceForm(data, "1000008", "0", kZeroTotal));
    EXPECT_TRUE(ShownBoxes().contains("发票提示:结账单号:9000000000008该发票的合计金额为零,系统自动不打印该发票"));
    // a refund keeps its minus sign in figures; the words are of the amount, then "(退款)"
    InvoiceForm refund(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillInvoiceForm(refund, "1000004", "0", kRefund));
    EXPECT_EQ(refund.text("qrlbHJJE"), "-12.50");
    EXPECT_EQ(refund.text("qrlbHJDXJE"), "壹拾贰元伍角整(退款)");
    // an unknown invoice
    InvoiceForm none(InvoiceFormKind::PreviewNew);
    EXPECT_FALSE(FillInvoiceForm(none, "x", "0", 1));
    EXPECT_TRUE(ShownBoxes().contains("系统提示:系统查找不到满足条件的发票信息!"));
}

TEST_F(Invoices, MasksSerialsAndTheAuditCopy) {
    // 12.34 at the jiao mask: the words state 12.3, the figures 12.30
    const qint64 id = MakeInvoice("12.34", {{"西药费", "12.34"}});
    LoadedParameters.XT_JEQZ00 = "0.0";
    InvoiceForm f(InvoiceFormKind::PreviewOld);
    ASSERT_TRUE(FillInvoiceForm(f, "T1", "0", id));
    EXPECT_EQ(f.text("qrlbHJDXJE"), "壹拾贰元叁角整");
    EXPECT_EQ(f.text("qrlbHJJE"), "12.30");
    EXPECT_EQ(InvoiceTotalAmount, Money::parse("12.3"));
    LoadedParameters.XT_JEQZ00 = "0.00";
    // the invoice id as serial; an audit copy on the new layout: 稽核联 and the page 6 mm left
    LoadedParameters.SF_FZFPDYPJXHLX = "1";
    InvoiceForm audit(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillInvoiceForm(audit, "(稽核)NO:1000006", "1", kFiveItems));
    EXPECT_EQ(audit.text("qrlbFPXH00"), "N0: 7000000000006");
    EXPECT_EQ(audit.text("qrlbJI") + audit.text("qrlbHE") + audit.text("qrlbLIAN"), "稽核联");
    EXPECT_DOUBLE_EQ(audit.QuickRep1.marginLeftMm, 4);
    InvoiceForm plain(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillInvoiceForm(plain, "1000006", "1", kFiveItems));
    EXPECT_EQ(plain.text("qrlbFPXH00"), "7000000000006");
    EXPECT_EQ(plain.text("qrlbJI"), "");
    EXPECT_DOUBLE_EQ(plain.QuickRep1.marginLeftMm, 10);
    // a cash settlement of a category-3 patient: "(现)" on the data-only form, no balance line
    LoadedParameters.SF_FZFPDYPJXHLX = "0";
    testdb::exec("update BM_BRXXB0 set FBBH00 = 3 where BRID00 = 3");
    InvoiceForm cash(InvoiceFormKind::PrintNew);
    ASSERT_TRUE(FillInvoiceForm(cash, "1000006", "0", kFiveItems));
    testdb::exec("update BM_BRXXB0 set FBBH00 = 1 where BRID00 = 3");
    EXPECT_TRUE(cash.text("qrlbGHH").endsWith("(现)"));
    EXPECT_EQ(cash.text("qrlbZHYE00"), "");
}

// A serial the desk keeps none of ("0") and a walk-in's record and registration numbers ("0") print
// as nothing; a long record number or an 18-digit insurance id keeps clear of the serial and the
// date on its line.
TEST_F(Invoices, MissingNumbersPrintNothingAndLongOnesKeepClear) {
    struct Case {
        const char *record, *registration, *text;
    };
    for (const Case& c : {Case{"MZ0000000001", "000000000101", "MZ0000000001(000000000101)"}, Case{"0", "0", ""},
                          Case{" ", "", ""}, Case{"MZ0000000001", "0", "MZ0000000001"}, Case{"0", "000000000101", "(000000000101)"}})
        EXPECT_EQ(RecordAndRegistrationText(c.record, c.registration), c.text) << c.record << "/" << c.registration;

    const qint64 walkIn = MakeInvoice("30.00", {{"西药费", "30.00"}}, 7100000000021);
    testdb::exec("delete from BM_BRXXB0 where BRID00 = 99021;"
                 "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00) values (99021, '0', '路人甲', '男', 1);"
                 "update SF_PJSYQK set BRID00 = 99021, GHH000 = '0' where PJH000 = 7100000000021;"
                 "update SF_JZB000 set BRID00 = 99021 where PJH000 = 7100000000021");
    for (InvoiceFormKind kind : {InvoiceFormKind::PreviewOld, InvoiceFormKind::PrintOld, InvoiceFormKind::PreviewNew,
                                 InvoiceFormKind::PrintNew, InvoiceFormKind::PrintOldMavu}) {
        InvoiceForm f(kind);
        ASSERT_TRUE(FillInvoiceForm(f, "0", "0", walkIn)) << f.className().toStdString();
        EXPECT_EQ(f.text("qrlbFPXH00"), "") << f.className().toStdString();
        EXPECT_EQ(f.text("qrlbGHH"), "") << f.className().toStdString();
        EXPECT_EQ(f.text("qrlbName"), "路人甲");
    }
    LoadedParameters.SF_DYQBFP = "Y";
    DialogHook::pushAnswer(true);
    InvoiceForm copy(InvoiceFormKind::PreviewOld);
    ASSERT_TRUE(FillInvoiceForm(copy, "0", "1", kPublicMedical, InvoiceFillMode::BlankPaperCopy));
    EXPECT_EQ(copy.text("qrlbFPXH00"), "");
    LoadedParameters.SF_DYQBFP = "N";
    // the port text: no serial line text and no record text
    PortTarget t;
    t.kind = PortTarget::File;
    t.name = folder.file("walkin.txt");
    SetPortTarget("LPT1", t);
    WriteInvoiceText("0", walkIn);
    QFile port(t.name);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(port.readAll().chopped(1)).split("\r\n");
    EXPECT_EQ(lines[4].trimmed(), "");
    EXPECT_EQ(lines[5].trimmed(), "路人甲");

    // on the old stock the record numbers reach past the serial box, the insurance id past the year
    auto spanOf = [](const ReportDocument& doc, const char* name) {
        const auto ops = doc.textsNamed(0, name);
        return ops.size() == 1 ? std::make_pair(ops[0].rect.left(), ops[0].rect.left() + ReportTextWidthMm(ops[0].text, ops[0].font))
                               : std::make_pair(-1.0, -1.0);
    };
    InvoiceForm cash(InvoiceFormKind::PrintOld);
    ASSERT_TRUE(FillInvoiceForm(cash, "1000010", "0", kCash));
    const ReportDocument cashDoc = cash.render();
    ASSERT_EQ(cash.text("qrlbGHH"), "MZ0000000001(000000000101)");
    EXPECT_LT(spanOf(cashDoc, "qrlbGHH").second, spanOf(cashDoc, "qrlbFPXH00").first);
    InvoiceForm insured(InvoiceFormKind::PrintOld);
    ASSERT_TRUE(FillInvoiceForm(insured, "1000003", "0", kInsured));
    const ReportDocument insuredDoc = insured.render();
    ASSERT_EQ(insured.text("qrlbBD"), "440100197203010011");
    EXPECT_LT(spanOf(insuredDoc, "qrlbBD").second, spanOf(insuredDoc, "qrlbYear").first);
    EXPECT_LT(spanOf(insuredDoc, "qrlbYear").second, spanOf(insuredDoc, "qrlbY").first);
    // a short serial stays where the form has it
    InvoiceForm walkInForm(InvoiceFormKind::PrintOld);
    ASSERT_TRUE(FillInvoiceForm(walkInForm, "1000010", "0", walkIn));
    EXPECT_NEAR(spanOf(walkInForm.render(), "qrlbFPXH00").first, 10 + 122.8, 0.01);
}

// The card's balance serves the invoice printed for it; the view's balance stays the invoice's own.
TEST_F(Invoices, InsuranceBalanceBelongsToItsInvoice) {
    InvoiceForm first(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillInvoiceForm(first, "1000003", "0", kInsured));
    EXPECT_EQ(first.text("qrlbYBZHYE"), "医保账户余额:365.20");
    EXPECT_EQ(InsuranceAccountBalanceText, "");  // not written from the invoice
    EXPECT_EQ(first.text("qrlbGRZH"), "50.00");
    EXPECT_EQ(first.text("qrlbSBTCJJ"), "商保基金支付:10.00元");
    // the balance line by SF_XNHBRBXSYBZHJE: "N" always, any value but "Y" never on the standard
    // forms; the variant forms print it whatever the parameter holds
    const struct {
        const char* setting;
        InvoiceFormKind form;
        bool shown;
    } balanceCases[] = {{"N", InvoiceFormKind::PrintOld, true},
                        {"X", InvoiceFormKind::PrintOld, false},
                        {"X", InvoiceFormKind::PreviewNew, false},
                        {"X", InvoiceFormKind::PrintOldMavu, true}};
    for (const auto& c : balanceCases) {
        LoadedParameters.SF_XNHBRBXSYBZHJE = c.setting;
        InvoiceForm f(c.form);
        ASSERT_TRUE(FillInvoiceForm(f, "1000003", "0", kInsured));
        EXPECT_EQ(f.text("qrlbYBZHYE"), c.shown ? "医保账户余额:365.20" : "") << c.setting;
    }
    LoadedParameters.SF_XNHBRBXSYBZHJE = "N";

    InsuranceAccountBalanceText = "88.00";
    int previews = 0;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        EXPECT_NE(w->Document().plainText().indexOf("医保账户余额:88.00"), -1);
    });
    PreviewInvoiceNewLayout("1000003", "0", kInsured);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(InsuranceAccountBalanceText, "");  // cleared when the routine ended
}

TEST(InvoiceRouting, AfterChargeCases) {
    using A = AfterChargeAction;
    struct Case {
        AfterChargeFacts facts;
        A action;
    };
    const Case cases[] = {
        {{"Y", "2", "", 1, "N"}, A::PreviewSettlement},   // a: provincial, preview everything
        {{"Y", "2", "Y", 1, "Y"}, A::PreviewSettlement},  // a beats the port refusal
        {{"N", "0", "N", 1, "Y"}, A::PreviewSettlement},  // b
        {{"N", "2", "", 2, "N"}, A::PreviewSettlement},   // c
        {{"N", "2", "", 1, "N"}, A::AskSplit},            // d
        {{"N", "0", "", 1, "Y"}, A::RefusePort},          // e, port
        {{"N", "0", "", 5, "N"}, A::PrintSettlement},     // e; counts matter for kind 2 only
        {{"", "1", "Y", 1, "N"}, A::PrintSettlement},
    };
    for (const Case& c : cases) EXPECT_EQ(RouteAfterCharge(c.facts), c.action);

    using R = PreviewReprintAction;
    struct RCase {
        PreviewReprintFacts facts;
        R action;
    };
    const RCase rcases[] = {
        {{"abc", "N", "0", "N", true}, R::BadNumber},
        {{" ", "Y", "0", "N", true}, R::BadNumber},
        {{"7000000000006", "Y", "1", "Y", true}, R::PortText},
        {{"7000000000006", "N", "1", "Y", true}, R::CityCertificate},
        {{"7000000000006", "N", "2", "Y", true}, R::ProvincialReceipt},
        {{"7000000000006", "N", "0", "Y", true}, R::Reissued},
        {{" 7000000000006 ", "N", "0", "N", true}, R::NewLayout},
        {{"7000000000006", "N", "0", "N", false}, R::OldLayout},
    };
    for (const RCase& c : rcases) EXPECT_EQ(RoutePreviewReprint(c.facts), c.action) << c.facts.documentNo.toStdString();
}

TEST_F(Invoices, AfterChargeKeepsTheCallersMarkOnRefusalAndCountsItsOwnSettlement) {
    LoadedParameters.SF_PJDKDY = "Y";
    InvoicePrintedMark = "N";
    PrintInvoiceAfterCharge("1000006", "0", 9000000000006);
    EXPECT_EQ(InvoicePrintedMark, "N");
    EXPECT_EQ(ShownBoxes(), QStringList{"Kavrel:本系统不支持瑞口打印！"});  // the application's title
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");  // switched back

    // a count left by another settlement's fee entry does not send this one to the preview
    LoadedParameters.SF_PJDKDY = "N";
    LoadedParameters.SF_FPLXBZ0 = "2";
    SetInvoiceGroupCount(9000000000001, 3);
    DialogHook::clear();
    // (a split asked for opens the split window, whose own tests drive it: no split here)
    DialogHook::pushAnswer(false);
    PrintInvoiceAfterCharge("1000006", "0", 9000000000006);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().first().text, "   您是否要拆分发票！");

    // no split: the receipt printed at once is the one in hand, not the fields left by the last
    const QString journal = folder.file("pjdy-after-charge.log");
    qputenv("KAVREL_PJDY_JOURNAL", QFile::encodeName(journal));
    SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    ProvincialReceiptFields = SampleReceipt();
    CurrentInvoiceId = kFiveItems;
    DialogHook::clear();
    DialogHook::pushAnswer(false);
    PrintInvoiceAfterCharge("1000006", "0", 9000000000006);
    EXPECT_EQ(ProvincialReceiptFields.Serial, "1000006");
    EXPECT_EQ(ProvincialReceiptFields.Total, "107.00");
    QFile j(journal);
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    EXPECT_TRUE(j.readAll().contains("|107.00|"));
    qunsetenv("KAVREL_PJDY_JOURNAL");
    SetPjdyLibraryPath(QString());
}

TEST_F(Invoices, DirectPrintAndReprintFromThePreview) {
    // the settlement's invoice printed at once on the invoice printer, the default switched back
    PrintInvoiceAfterCharge("1000006", "0", 9000000000006);
    EXPECT_EQ(InvoicePrintedMark, "Y");
    PdfFacts printed = ReadPdf(folder.file("invoice.pdf"));
    ASSERT_EQ(printed.pages, 1);
    EXPECT_FALSE(LineContaining(printed.pageTexts[0], "壹佰零柒元整").isEmpty());
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    QFile::remove(folder.file("invoice.pdf"));

    // previewed first; 套打 prints the previewed invoice once on the data-only form
    LoadedParameters.MZFP00 = "N";
    int previews = 0;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        EXPECT_EQ(w->DocumentKind, "1");
        EXPECT_EQ(w->DocumentNo, "7000000000006");
        EXPECT_TRUE(w->cdPrintPart->isChecked());
        EXPECT_FALSE(w->cdPrintPart->isHidden());
        SetDefaultPrinter("发票打印机");
        w->BtnPrintClick();
        EXPECT_FALSE(w->btnPrint->isEnabled() && w->isVisible());
    });
    PrintInvoiceAfterCharge("1000006", "0", 9000000000006);
    EXPECT_EQ(previews, 1);
    printed = ReadPdf(folder.file("invoice.pdf"));
    EXPECT_EQ(printed.pages, 1);

    // a printer that cannot print: its message, the preview stays open with Print enabled again
    AddPdfPrinter("坏打印机", "/nonexistent-folder/invoice.pdf");
    bool keptOpen = false;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        SetDefaultPrinter("坏打印机");
        w->BtnPrintClick();
        keptOpen = w->isVisible() && w->btnPrint->isEnabled();
    });
    PreviewInvoiceNewLayout("1000006", "0", kFiveItems);
    EXPECT_TRUE(keptOpen);

    // a number that is not one prints nothing
    DialogHook::clear();
    EXPECT_FALSE(ReprintInvoiceFromPreview({"1", "abc", "1000006", "0", {}}));
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:发票打印失败,请稍候再试!"});
}

// Straight onto old-layout stock: the standard and variant forms print one page on the default
// printer, the form set decides, and a zero total is not printed (Yes means "do not print").
TEST_F(Invoices, OldLayoutPrintsOnStockByTheFormSet) {
    SetDefaultPrinter("发票打印机");
    const QString pdf = folder.file("invoice.pdf");
    struct Case {
        const char* set;
        bool printed;
    } cases[] = {{"0", true}, {"1", true}, {"2", false}, {"", false}, {"fr3", false}};
    for (const Case& c : cases) {
        QFile::remove(pdf);
        DialogHook::clear();
        LoadedParameters.SF_FPGS00 = c.set;
        PrintInvoiceOldLayout("1000006", "0", kFiveItems);
        EXPECT_EQ(QFileInfo::exists(pdf), c.printed) << c.set;
        EXPECT_TRUE(ShownBoxes().isEmpty()) << c.set << ShownBoxes().join('|').toStdString();
        if (!c.printed) continue;
        const PdfFacts facts = ReadPdf(pdf);
        ASSERT_EQ(facts.pages, 1);
        EXPECT_FALSE(LineContaining(facts.pageTexts[0], "107.00").isEmpty()) << c.set << facts.pageTexts[0].toStdString();
        EXPECT_FALSE(LineContaining(facts.pageTexts[0], "31.00").isEmpty()) << c.set;
        if (QString(c.set) == "0") KeepForLooking(pdf);
    }
    // Zero total, on both form sets: Yes goes on to the zero-total box, No drops the invoice
    // without a word; nothing printed either way.
    const qint64 zero = MakeInvoice("0", {{"西药费", "0"}});
    const QString question = "系统提示:发票的合计金额为零,是否不打印该发票吗?";
    for (const char* set : {"0", "1"}) {
        LoadedParameters.SF_FPGS00 = set;
        for (bool answer : {true, false}) {
            QFile::remove(pdf);
            DialogHook::clear();
            DialogHook::pushAnswer(answer);
            PrintInvoiceOldLayout("1000006", "0", zero);
            EXPECT_FALSE(QFileInfo::exists(pdf)) << set << answer;
            QStringList expected{question};
            if (answer) expected << "发票提示:结账单号:8100000000001该发票的合计金额为零,系统自动不打印该发票";
            EXPECT_EQ(ShownDialogs(), expected) << set << answer;
        }
    }
}

TEST(CityInvoice, MemoLinesPairTheFeeLines) {
    auto line = [](const char* name, const char* amount) {
        return CityInvoiceFeeLine{name, Money::parse("2.5"), Quantity::parse("2"), Money::parse(amount), Quantity::parse("0.2")};
    };
    const QList<CityInvoiceFeeLine> five = {line("阿莫西林胶囊0.25g", "5"), line("B", "6"), line("C", "7"), line("D", "8"),
                                            line("E", "1234567.5")};
    const QStringList m = CityInvoiceMemoLines(five, true);
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0], "阿莫西林胶囊0   " "    2.50  2.00    5.00  0.20  " "B         " "    2.50  2.00    6.00  0.20");
    EXPECT_EQ(m[2], "E         " "    2.50  2.00" "1234567.50" "  0.20") << "a long value pushes on, uncut";
    const QStringList four = CityInvoiceMemoLines(five.mid(0, 4), false);
    ASSERT_EQ(four.size(), 3);
    EXPECT_EQ(four[2], "");
    EXPECT_TRUE(four[0].endsWith("    6.00      "));
    for (int g : {0, 4, 11, 12, 16, 18}) EXPECT_EQ(CityInvoiceGroupCell(g), "") << g;
    EXPECT_EQ(CityInvoiceGroupCell(14), "qrlbFeeMoney_12");
}

// The city form's top and left margins as the loader reads MZ_FPGS00: a bare number is the left
// margin and the top keeps 12; two numbers are top and left; a part that is no number keeps 12 or 10.
TEST_F(Invoices, CityInvoiceMarginsAsTheParameterReads) {
    const qint64 id = MakeInvoice("5", {{"西药费", "5"}});
    testdb::exec(QStringLiteral("update SF_PJSYMX set XMBH00 = 1 where PJH000 = %1").arg(id));
    const struct {
        const char* stored;
        double top, left;
    } cases[] = {{"15", 12, 15}, {"8,5", 8, 5}, {"x", 12, 10}, {"7,", 7, 10}};
    for (const auto& c : cases) {
        testdb::exec(QStringLiteral("delete from XT_XTCS00 where NAME00 = 'MZ_FPGS00';"
                                    " insert into XT_XTCS00 (NAME00, VALUE0) values ('MZ_FPGS00', '%1')")
                         .arg(QLatin1String(c.stored)));
        const TLoadedParameters kept = LoadedParameters;
        const TLoginIniSettings keptIni = LoginIniSettings;
        LoadParameters();
        const TParamPair grid = LoadedParameters.MZ_FPGS00;
        LoadedParameters = kept;
        LoginIniSettings = keptIni;
        LoadedParameters.MZ_FPGS00 = grid;
        InvoiceForm f(InvoiceFormKind::CertPrint);
        ASSERT_TRUE(FillCityInvoiceForm(f, id + 1000000000000)) << ShownBoxes().join(u'\n').toStdString();
        EXPECT_DOUBLE_EQ(f.QuickRep1.marginTopMm, c.top) << c.stored;
        EXPECT_DOUBLE_EQ(f.QuickRep1.marginLeftMm, c.left) << c.stored;
    }
}

TEST_F(Invoices, CityInvoiceOnItsFormWithGroupsAndMemo) {
    const qint64 id = MakeInvoice("-12.5", {{"西药费", "-10"}, {"西药费", "-2.5"}, {"挂号费", "0"}});
    const qint64 settlement = id + 1000000000000;
    testdb::exec(QStringLiteral("update SF_PJSYMX set XMBH00 = 1 where PJH000 = %1 and XMJE00 <> 0;"
                                "update SF_PJSYMX set XMBH00 = 17, XMJE00 = 0 where PJH000 = %1 and XMMC00 = '挂号费';"
                                "update SF_PJSYQK set FPDYRQ = '20261217', JJZFE0 = 1.5 where PJH000 = %1;"
                                "insert into SF_BRFY00 (DJH000, BRID00, JZDH00) values (8800000000001, 1, %2);"
                                "insert into SF_FYMX00 (DJH000, XH0000, XMBH00, XMMC00, XMDJ00, XMSL00, HJJE00, ZFBL00) values"
                                " (8800000000001, 1, 1, '阿莫西林胶囊', 2.5, -4, -10, 1),"
                                " (8800000000001, 2, 1, '维生素C片', 0.5, -5, -2.5, 0.2),"
                                " (8800000000001, 3, 1, '未收', 1, 1, 0, 1);"
                                "insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, JZDH00)"
                                " values (8800000000002, 1, 0, -12.5, '20261217', '10:00:00', 1, '0', %2)")
                     .arg(id)
                     .arg(settlement));
    InvoiceForm f(InvoiceFormKind::CertPrint);
    ASSERT_TRUE(FillCityInvoiceForm(f, settlement));
    EXPECT_EQ(f.text("qrlbFeeMoney_1"), "-12.50") << "two lines of one group add up";
    EXPECT_EQ(f.text("xmghf0"), "挂号费:0.00");
    EXPECT_EQ(f.text("qrlbHJJE"), "-12.50");
    EXPECT_EQ(f.text("qrlbHJDXJE"), "壹拾贰元伍角整(退款)");
    EXPECT_TRUE(f.text("qrlbZYH").endsWith("(现金结算)"));
    EXPECT_EQ(f.text("qrlbZHYE00"), "");
    EXPECT_EQ(f.text("qrlbfybfy"), "1.50");
    EXPECT_EQ(f.text("QRMemo1").count('\n'), 1) << "two fee lines share one memo line, then the empty one";
    f.setEnabled("QRSysData1", false);  // the print time changes from run to run
    ExpectGolden(f.render(), "city_invoice_print", folder);

    // the zero total and the settlement without lines: a box each, nothing filled
    testdb::exec(QStringLiteral("update SF_PJSYQK set BRZJE0 = 0 where PJH000 = %1").arg(id));
    DialogHook::clear();
    InvoiceForm zero(InvoiceFormKind::CertPrint);
    EXPECT_FALSE(FillCityInvoiceForm(zero, settlement));
    EXPECT_EQ(ShownBoxes(), QStringList{"系统提示:发票的合计金额为零,系统自动不打印该发票!"});
    testdb::exec(QStringLiteral("update SF_PJSYQK set BRZJE0 = 5 where PJH000 = %1; delete from SF_PJSYMX where PJH000 = %1").arg(id));
    DialogHook::clear();
    InvoiceForm none(InvoiceFormKind::CertPrint);
    EXPECT_FALSE(FillCityInvoiceForm(none, settlement));
    EXPECT_EQ(ShownBoxes(), QStringList{"系统提示:应用程序查找不到打印的收费项目，发票打印失败！"});
    testdb::exec("delete from SF_FYMX00 where DJH000 = 8800000000001; delete from SF_BRFY00 where DJH000 = 8800000000001;"
                 "delete from SF_BRJFB0 where DJH000 = 8800000000002");
}

// An insured patient's city invoice: the insured cells, the balance read from the card, and the
// two optional lines (non-insurance fee, prepayment total) of an account settlement.
TEST_F(Invoices, CityInvoiceInsuredCellsAndOptions) {
    LoadedParameters.SF_MZFPSFXSFYBF = "Y";
    LoadedParameters.SF_XMFPSFXSYJJZE = "Y";
    InsuranceAccountBalanceText = " 66.00 ";
    InvoiceForm f(InvoiceFormKind::CertPrint);
    ASSERT_TRUE(FillCityInvoiceForm(f, 9000000000003)) << ShownBoxes().join('|').toStdString();
    EXPECT_EQ(f.text("qrlbBD"), "440100197203010011");
    EXPECT_EQ(f.text("qrlbGGZHZF"), "50.00");
    EXPECT_EQ(f.text("qrlbTCJJZF"), "40.00");
    EXPECT_EQ(f.text("qrlbSBTCJJ"), "商保基金支付:10.00元");
    EXPECT_TRUE(f.text("qrlbbckbcs").startsWith("就诊次数:"));
    EXPECT_EQ(f.text("qrlbYBZHYE"), "医保账户余额:66.00");
    EXPECT_EQ(f.text("qrlbHJJE"), "120.00");
    EXPECT_EQ(f.text("qrlbHJDXJE"), "壹佰贰拾元整");
    EXPECT_EQ(f.text("QRLabel10"), "非医保费:");
    EXPECT_EQ(f.text("qrlbfybf00"), "0.00");
    EXPECT_TRUE(f.text("qrlbZHYE00").startsWith("预交金账户余额:"));
    EXPECT_TRUE(f.text("qrlbYJJZE").startsWith("预交金总额:"));
    EXPECT_EQ(f.text("qrlbFeeMoney_1"), "80.00");
    EXPECT_EQ(f.text("qrlbFeeMoney_5"), "40.00");  // group 6
    // without the options both lines stay blank
    LoadedParameters.SF_MZFPSFXSFYBF = "N";
    LoadedParameters.SF_XMFPSFXSYJJZE = "N";
    InvoiceForm plain(InvoiceFormKind::CertPrint);
    ASSERT_TRUE(FillCityInvoiceForm(plain, 9000000000003));
    EXPECT_EQ(plain.text("QRLabel10"), "");
    EXPECT_EQ(plain.text("qrlbfybf00"), "");
    EXPECT_EQ(plain.text("qrlbYJJZE"), "");
}

// The reprint of one invoice: previewed first with MZFP00 "N", else printed at once; the printed
// mark is set and the default printer comes back.
TEST_F(Invoices, ReprintOfOneInvoice) {
    int previews = 0;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        EXPECT_EQ(w->DocumentNo, "7000000000006");
    });
    LoadedParameters.MZFP00 = "N";
    InvoicePrintedMark = "N";
    ReprintInvoice("1000006", "0", kFiveItems);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(InvoicePrintedMark, "Y");
    EXPECT_FALSE(QFileInfo::exists(folder.file("invoice.pdf")));
    LoadedParameters.MZFP00 = "";
    ReprintInvoice("1000006", "0", kFiveItems);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(ReadPdf(folder.file("invoice.pdf")).pages, 1);
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

// The serial of the invoice a refund settlement reversed; none without a reversal or an invoice.
TEST_F(Invoices, RefundedInvoiceSerial) {
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, BRID00, CXJZDH) values (8900000000201, 8900000000211, 1, 0),"
                 " (8900000000202, 8900000000212, 1, 8900000000201);"
                 "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, PJXH00) values (8900000000211, 8900000000211, 1, ' R0211 '),"
                 " (8900000000212, 8900000000212, 1, 'R0212')");
    testdb::exec("call kv_pj_complete_papers()");
    const QString reversed = GetRefundedInvoiceSerial(8900000000212);
    const QString none = GetRefundedInvoiceSerial(8900000000211);
    const QString unknown = GetRefundedInvoiceSerial(8900000000299);
    testdb::exec("delete from SF_PJSYQK where PJH000 in (8900000000211, 8900000000212);"
                 "delete from SF_JZB000 where JZDH00 in (8900000000201, 8900000000202)");
    EXPECT_EQ(reversed, "R0211");
    EXPECT_EQ(none, "");
    EXPECT_EQ(unknown, "");
}

// The provincial receipt goes to the slip library as its 31 texts, each at most 255 GBK bytes cut
// between two characters; the journal line is compared byte for byte.
TEST_F(Invoices, ProvincialReceiptTextsReachTheSlipLibrary) {
    const QString journal = folder.file("pjdy.log");
    qputenv("KAVREL_PJDY_JOURNAL", QFile::encodeName(journal));
    SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    LoadedParameters.SF_FPLXBZ0 = "2";
    TProvincialReceiptFields f = SampleReceipt();
    f.NameLine = "王五";
    for (int n = 1; n <= 18; ++n) f.Amount(n) = n % 3 ? QString::number(n) + ".00" : QString();
    f.Memo = QString(150, u'诊') + "x";  // 301 bytes: cut to 127 characters (254 bytes)
    ProvincialReceiptFields = f;
    PrintInvoicesOfSettlement("", "0", 1);
    QFile j(journal);
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QByteArray got = j.readAll();
    QFile expected(GoldenDir() + "print_mzfp.txt");
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(got);
    } else {
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_EQ(got, expected.readAll());
    }
    EXPECT_TRUE(got.contains(gbk::encode(QString(127, u'诊')) + "|75.00"));
    qunsetenv("KAVREL_PJDY_JOURNAL");
    SetPjdyLibraryPath(QString());
}

// Three invoices of a settlement in the standard kind: the count once, the stock prompt before each.
TEST_F(Invoices, StandardKindAnnouncesTheInvoicesItPrints) {
    LoadedParameters.SF_FPGS00 = "2";  // no form: only the boxes are looked at
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, BRID00) values (8900000000001, 8900000000011, 1);"
                 "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00) values (8900000000011, 8900000000011, 1),"
                 " (8900000000012, 8900000000011, 1), (8900000000013, 8900000000011, 1)");
    testdb::exec("call kv_pj_complete_papers()");
    DialogHook::clear();
    PrintInvoicesOfSettlement("1", "0", 8900000000001);
    const QStringList boxes = ShownBoxes();
    ASSERT_EQ(boxes.size(), 4) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[0], "提示:本次有3张发票！");
    EXPECT_EQ(boxes.count("提示:请准备好发票，开始打印！"), 3);
    DialogHook::clear();
    PrintInvoicesOfSettlement("1", "0", 8900000000999);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:没有发票可打印！"});
    testdb::exec("delete from SF_PJSYQK where FZPJH0 = 8900000000011; delete from SF_JZB000 where JZDH00 = 8900000000001");
}

// The provincial invoice template: the fields of an invoice of a settlement, the memos of the
// shipped template, and what a missing template says.
TEST_F(Invoices, ProvincialInvoiceTemplate) {
    const QString shipped = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../templates/Quellmoor门诊发票.fr3";
    ASSERT_TRUE(QFile::copy(shipped, folder.file("Quellmoor门诊发票.fr3")));
    SetPrintTemplateFolder(folder.path());
    const qint64 id = MakeInvoice("200", {{"西药费", "100"}, {"检查费", "100"}}, 7100000000051);
    const qint64 settlement = id + 1000000000000;
    testdb::exec(QStringLiteral("update SF_PJSYMX set ZFBL00 = 0.2 where PJH000 = %1 and XMBH00 = 1;"
                                "update SF_PJSYMX set XMBH00 = XMBH00 + 950 where PJH000 = %1;"
                                "update SF_PJSYQK set FPDYRQ = '20261217', XJFKJE = 200, JZJE00 = 180, ZFJE00 = 20 where PJH000 = %1;"
                                "insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, GZFPID) values (951, '西药费', 951, 31), (953, '检查费', 952, 33)")
                     .arg(id));
    LoadProvincialInvoiceReportFields(QString::number(settlement), QString::number(id), "1", "N", "ignored");
    const TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
    EXPECT_EQ(t.Serial, "T1") << "a first print takes the invoice's own number";
    EXPECT_EQ(t.MedicineFee, "100.00");
    EXPECT_EQ(t.TreatmentFee, "100.00");
    EXPECT_EQ(t.SelfPayDrugs, "20.00");
    EXPECT_EQ(t.SelfPayItems, "0.00");
    EXPECT_EQ(t.RatioText, "自付比率(0.10)");
    LoadProvincialInvoiceReportFields(QString::number(settlement), QString::number(id), "1", "Y", "NO:77");
    EXPECT_EQ(t.Serial, "NO:77");

    LoginIniSettings.InvoicePrinter = "发票打印机";
    PrintProvincialInvoiceReport(QString::number(settlement), QString::number(id), "1", "Y", 1, "N", "N", "");
    const QString pdf = folder.file("invoice.pdf");
    const PdfFacts facts = ReadPdf(pdf);
    ASSERT_EQ(facts.pages, 1);
    KeepForLooking(pdf);
    const QString page = facts.pageTexts[0];
    EXPECT_FALSE(LineContaining(page, "自付比率(0.10) 20.00").isEmpty()) << page.toStdString();
    EXPECT_FALSE(LineContaining(page, "贰佰元整").isEmpty());
    EXPECT_EQ(LineContaining(page, "M_"), "") << "every memo took its value";
    EXPECT_EQ(LineContaining(page, "其中银行卡"), "");
    QFile g(GoldenDir() + "provincial_invoice_template.txt");
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(page.toUtf8());
    } else {
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(page, QString::fromUtf8(g.readAll()));
    }

    QFile::remove(folder.file("Quellmoor门诊发票.fr3"));
    DialogHook::clear();
    PrintProvincialInvoiceReport(QString::number(settlement), QString::number(id), "1", "Y", 1, "N", "N", "");
    EXPECT_EQ(ShownBoxes(), QStringList{"Kavrel:Quellmoor门诊发票.fr3 打印模板不存在，请和管理员联系！"});
    SetPrintTemplateFolder(QString());
    testdb::exec("delete from BM_FPXM00 where FPXMID in (951, 953)");
}

// Every memo of the shipped invoice templates lies on its page, so each value can print.
TEST(ShippedInvoiceTemplates, EveryMemoLiesOnThePage) {
    const QString dir = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../templates/";
    const struct {
        const char* file;
        QStringList memos;
    } templates[] = {
        {"省财政厅门诊发票.fr3", InvoiceTemplateMemos() + OptionalInvoiceTemplateMemos()},
        {"Quellmoor门诊发票.fr3", {"M_FPH000", "M_FPBH00", "M_YEAR", "M_MONTH", "M_DAY", "M_JSFS00", "M_BRXM00", "M_SFYKH0",
                                   "M_jzkh00", "M_YBJZ00", "M_GRJF00", "M_YYF000", "M_ZCF000", "M_ZLF000", "M_QTF000", "M_JEXX00",
                                   "M_JEDX00", "M_YHKJS", "M_ZFYJE0", "M_zfxmje", "M_zfblje", "M_YBZHYE", "M_XSBFB0"}},
    };
    for (const auto& t : templates) {
        ReportDocument doc;
        ASSERT_TRUE(doc.load(dir + t.file)) << t.file;
        ASSERT_FALSE(doc.pages.isEmpty());
        const ReportPage& page = doc.pages[0];
        const QRectF sheet(0, 0, page.widthMm, page.heightMm);
        for (const QString& m : t.memos) {
            const auto it = std::find_if(page.ops.begin(), page.ops.end(), [&](const ReportOp& op) { return op.name == m; });
            ASSERT_NE(it, page.ops.end()) << t.file << " " << m.toStdString();
            EXPECT_TRUE(sheet.contains(it->rect)) << t.file << " " << m.toStdString();
        }
    }
}

// The provincial template from fields a caller set: loaded by invoice id (the first argument in
// the number memo, the bank-card note after the self-payment, no dates) and one page of a split
// (its own figures and words); neither loads the fields again.
TEST_F(Invoices, ProvincialTemplateFromPreparedFields) {
    const QString shipped = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../templates/Quellmoor门诊发票.fr3";
    ASSERT_TRUE(QFile::copy(shipped, folder.file("Quellmoor门诊发票.fr3")));
    SetPrintTemplateFolder(folder.path());
    auto prepared = [] {
        ClearProvincialInvoiceReportFields();
        TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
        t.Serial = "S9";
        t.PatientName = "赵六";
        t.CardNo = "C7";
        t.RecordNo = "R5";
        t.IssueDate = "20261217";
        t.SelfPay = "3";
        t.Booked = "9.5";
        t.Total = "12.50";
        t.AmountInFigures = "7.00";
        t.AmountInWords = "柒元整";
        t.SelfPayDrugs = t.SelfPayItems = t.SelfPayTotal = "0.00";
        t.BankCardAmount = "0.00";
        ProvincialReceiptFields.BankCardNote = " (其中银行卡2.00)";
    };
    auto page = [&](int n, const char* preloaded) {
        QFile::remove(folder.file("invoice.pdf"));
        PrintProvincialInvoiceReport("7100000000099", "", "", "Y", n, preloaded, "N", "");
        const PdfFacts f = ReadPdf(folder.file("invoice.pdf"));
        EXPECT_EQ(f.pages, 1);
        return f.pageTexts.value(0);
    };
    prepared();
    const QString byId = page(1, "Y");
    EXPECT_FALSE(LineContaining(byId, "NO:S9").isEmpty()) << byId.toStdString();
    EXPECT_FALSE(LineContaining(byId, "7100000000099").isEmpty());
    EXPECT_FALSE(LineContaining(byId, "C7").isEmpty());
    EXPECT_FALSE(LineContaining(byId, "R5").isEmpty());
    EXPECT_FALSE(LineContaining(byId, "(其中银行卡2.00)").isEmpty());
    EXPECT_FALSE(LineContaining(byId, "壹拾贰元伍角整").isEmpty());
    EXPECT_EQ(LineContaining(byId, "2026"), "") << "no dates with prepared fields";
    EXPECT_EQ(ProvincialInvoiceReportFields.Serial, "S9") << "not loaded again";

    prepared();
    const QString split = page(2, "N");
    EXPECT_FALSE(LineContaining(split, "柒元整").isEmpty()) << split.toStdString();
    EXPECT_FALSE(LineContaining(split, "7.00").isEmpty());
    EXPECT_EQ(LineContaining(split, "壹拾贰元伍角整"), "");
    EXPECT_FALSE(LineContaining(split, "2026").isEmpty());
    EXPECT_EQ(ProvincialInvoiceReportFields.Serial, "S9");
    SetPrintTemplateFolder(QString());
}

// Kind "1" previewed on the full layout: other groups collect in the last cell, and 套打 prints the
// same settlement once on the data-only form.
TEST_F(Invoices, CityInvoicePreviewCollectsOtherGroupsAndPrintsOnStock) {
    LoadedParameters.SF_FPLXBZ0 = "1";
    const qint64 id = MakeInvoice("20", {{"a", "5"}, {"b", "5"}, {"c", "5"}, {"输氧费", "5"}}, 7100000000061);
    const qint64 settlement = id + 1000000000000;
    testdb::exec(QStringLiteral("update SF_PJSYMX set XMBH00 = case XMMC00 when 'a' then 4 when 'b' then 10"
                                " when 'c' then 14 else 11 end where PJH000 = %1").arg(id));
    InvoiceForm f(InvoiceFormKind::CertPreview);
    ASSERT_TRUE(FillCityInvoiceForm(f, settlement));
    EXPECT_EQ(f.text("qrlbFeeMoney_12"), "15.00");
    EXPECT_EQ(f.text("qrlbFeeMoney_9"), "5.00");
    EXPECT_EQ(f.SettlementNoText, QString::number(settlement));
    f.setEnabled("QRSysData1", false);
    ExpectGolden(f.render(), "city_invoice_preview", folder);

    LoginIniSettings.InvoicePrinter = "发票打印机";
    int previews = 0;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        w->cdPrintPart->setChecked(true);
        w->BtnPrintClick();
    });
    PreviewInvoicesOfSettlement("1", "0", "", "", settlement);
    EXPECT_EQ(previews, 1);
    const PdfFacts printed = ReadPdf(folder.file("invoice.pdf"));
    EXPECT_EQ(printed.pages, 1);
    EXPECT_FALSE(LineContaining(printed.pageTexts.value(0), "20.00").isEmpty());
}

// The audit window's purpose "2": only the named invoice, even when the settlement has more.
TEST_F(Invoices, AuditPreviewShowsOnlyTheNamedInvoice) {
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, BRID00) values (8900000000101, 8900000000111, 1);"
                 "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, BRZJE0) values (8900000000111, 8900000000111, 1, 5),"
                 " (8900000000112, 8900000000111, 1, 6)");
    testdb::exec("call kv_pj_complete_papers()");
    LoadedParameters.SF_FPGS00 = "2";  // no form: only the boxes and the invoices are looked at
    DialogHook::clear();
    PreviewInvoicesOfSettlement("NO:1", "", "2", "8900000000112", 8900000000101);
    EXPECT_TRUE(ShownBoxes().isEmpty()) << ShownBoxes().join('|').toStdString();
    EXPECT_EQ(CurrentInvoiceId, 8900000000112);
    PreviewInvoicesOfSettlement("NO:1", "", "", "", 8900000000101);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:本次有2张发票！"});
    testdb::exec("delete from SF_PJSYQK where FZPJH0 = 8900000000111; delete from SF_JZB000 where JZDH00 = 8900000000101");
}

// Each preview keeps the flags it opened with: a second preview cannot change where it re-prints.
TEST_F(Invoices, PreviewCapturesItsFlags) {
    TFormRpPreview* kept = nullptr;
    ReissuePreviewMark = "Y";
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ReissuePreviewMark = "N";  // another window's preview ended meanwhile
        DialogHook::clear();
        w->BtnPrintClick();
        kept = w;
    });
    PreviewInvoiceNewLayout("1000006", "0", kFiveItems);
    ASSERT_NE(kept, nullptr);
    // routed to the reissued invoice, whose merged amounts are not filled: its own question
    EXPECT_TRUE(ShownDialogs().join('|').contains("发票的合计金额为零,是否不打印该发票吗?")) << ShownDialogs().join('|').toStdString();

    // the blank-paper copy: no 套打 box, so Print prints the pages as previewed
    LoadedParameters.SF_DYQBFP = "Y";
    DialogHook::pushAnswer(true);
    bool hidden = false;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) { hidden = w->cdPrintPart->isHidden() && !w->cdPrintPart->isChecked(); });
    PrintBlankPaperInvoiceNewLayout("1000009", "1", kPublicMedical);
    EXPECT_TRUE(hidden) << ShownBoxes().join('|').toStdString();
    EXPECT_FALSE(BlankPaperPreviewFlag);
}

TEST_F(Invoices, PortTextOfThePreviewedInvoice) {
    PortTarget t;
    t.kind = PortTarget::File;
    t.name = folder.file("lpt1.txt");
    SetPortTarget("LPT1", t);
    LoadedParameters.SF_PJDKDY = "Y";
    EXPECT_TRUE(ReprintInvoiceFromPreview({"1", "7000000000006", "1000006", "0", {}}));
    QFile f(t.name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.endsWith('\f'));
    const QString text = gbk::decode(bytes.chopped(1));
    QFile golden(GoldenDir() + "invoice_port.txt");
    if (qEnvironmentVariableIsSet("KAVREL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text.toUtf8());
    } else {
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(text, QString::fromUtf8(golden.readAll()));
    }
    const QStringList lines = text.split("\r\n");
    EXPECT_EQ(gbk::byteLength(lines[5].left(lines[5].indexOf("MZ"))), 18 + 4 + 23);  // a 4-byte name, record text after it
    EXPECT_TRUE(lines[10].startsWith(QString(11, ' ') + "西药费"));

    // long names push right, characters without GBK become "?", 13 items: item 13 alone on line 17
    PortInvoiceFacts facts;
    facts.name = "欧阳娜娜娜娜Ⅻ😀";
    facts.itemNames = QStringList(13, "检查费用很长的名称");
    facts.itemAmounts = QStringList(13, "1.00");
    const QStringList l = PortInvoiceTextLines(facts);
    EXPECT_TRUE(l[16].trimmed().startsWith("检查费用很长的名称"));
    EXPECT_EQ(l[16].count("检查费"), 1);
    EXPECT_GT(gbk::byteLength(l[10]), 52);
    EXPECT_TRUE(gbk::encode(l[5]).contains('?'));

    // an unopenable port: the error reaches the preview, which enables Print again
    t.failAtOpen = true;
    SetPortTarget("LPT1", t);
    EXPECT_THROW(WriteInvoiceText("1000006", kFiveItems), EPortTextError);
}

// The settlement's invoices to the port: the regional kinds are refused in one two-line box, a
// settlement is announced by its count and each sheet by the stock prompt, all with one serial.
TEST_F(Invoices, PortTextOfASettlement) {
    PortTarget t;
    t.kind = PortTarget::File;
    t.name = folder.file("lpt1-settlement.txt");
    SetPortTarget("LPT1", t);
    for (const char* kind : {"1", "2"}) {
        LoadedParameters.SF_FPLXBZ0 = kind;
        DialogHook::clear();
        PrintInvoiceToPort("1000006", 9000000000006);
        const QString place = QString(kind) == "1" ? "厦门格式" : "广州格式";
        EXPECT_EQ(ShownBoxes(), QStringList{"提示:对不起，本系统暂不支持对" + place +
                                            "的发票的端口打印，\r请与系统管理员联系,更改打印参数类型！"});
        EXPECT_FALSE(QFileInfo::exists(t.name));
    }
    LoadedParameters.SF_FPLXBZ0 = "0";
    testdb::exec("insert into SF_JZB000 (JZDH00, PJH000, BRID00, JZRQ00) values (8900000000101, 8900000000111, 1, '20261217');"
                 "insert into SF_PJSYQK (PJH000, FZPJH0, BRID00, GHH000, BRZJE0, ZFJE00) values"
                 " (8900000000111, 8900000000111, 1, '000000000101', 1, 1), (8900000000112, 8900000000111, 1, '000000000101', 2, 2),"
                 " (8900000000113, 8900000000111, 1, '000000000101', 3, 3)");
    testdb::exec("call kv_pj_complete_papers()");
    DialogHook::clear();
    PrintInvoiceToPort("A77", 8900000000101);
    const QStringList boxes = ShownBoxes();
    testdb::exec("delete from SF_PJSYQK where FZPJH0 = 8900000000111; delete from SF_JZB000 where JZDH00 = 8900000000101");
    ASSERT_EQ(boxes.size(), 4) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes[0], "提示:本次有3张发票！");
    EXPECT_EQ(boxes.count("提示:请准备好发票，开始打印！"), 3);
    QFile f(t.name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = gbk::decode(f.readAll()).split("\r\n");
    ASSERT_GT(lines.size(), 6);
    EXPECT_EQ(lines[4], QString(66, ' ') + "A77");  // the last sheet, with the one serial
    EXPECT_TRUE(lines[6].contains("8900000000113"));
    DialogHook::clear();
    PrintInvoiceToPort("A77", 8900000000999);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:没有发票可打印！"});
}

// At the site that chooses its template, the button pressed names the file; a missing one and no
// choice say so.
TEST_F(Invoices, TemplateChosenByTheCashier) {
    const QString shipped = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../templates/省财政厅门诊发票.fr3";
    ASSERT_TRUE(QFile::copy(shipped, folder.file("院内非正式门诊发票.fr3")));
    SetPrintTemplateFolder(folder.path());
    LoadedParameters.SF_FPGS00 = "FR3";
    SetDefaultPrinter("发票打印机");
    const QString savedServer = LoginSession.ServerHospitalId;
    LoginSession.ServerHospitalId = "H-CHOOSE";
    SiteChoosesInvoiceTemplate = QStringList{"H-CHOOSE"};
    const struct {
        int button;
        const char* box;  // empty: printed
    } cases[] = {{1, ""}, {2, "vizoda门诊发票.fr3 打印模板不存在，请和管理员联系！"}, {0, "提示:未选择发票格式！"}};
    for (const auto& c : cases) {
        QFile::remove(folder.file("invoice.pdf"));
        DialogHook::clear();
        DialogHook::pushAnswer(c.button);
        PrintInvoiceNewLayout("1000006", "0", kFiveItems);
        const QString shown = ShownBoxes().join('|');
        if (QString(c.box).isEmpty()) {
            EXPECT_EQ(ReadPdf(folder.file("invoice.pdf")).pages, 1) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.contains(c.box)) << shown.toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder.file("invoice.pdf")));
        }
    }
    SiteChoosesInvoiceTemplate.clear();
    LoginSession.ServerHospitalId = savedServer;
    SetPrintTemplateFolder(QString());
}

// Two desks of one cashier draw from one book: the second waits for the first's unit and then gets
// the next number; a used-up book is a clear error.
TEST_F(Invoices, InvoiceNumbersComeFromTheBookUnderItsLock) {
    connectAs(9);  // the book's holder takes its numbers
    testdb::exec("insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJDQH0, PJQSH0, PJZZH0) values (9, 1, 9, 'Y', '500', '500', '501')");
    const qint64 a = MakeInvoice("1.00", {{"西药费", "1.00"}}, 7200000000001);
    const qint64 b = MakeInvoice("1.00", {{"西药费", "1.00"}}, 7200000000002);
    const qint64 c = MakeInvoice("1.00", {{"西药费", "1.00"}}, 7200000000003);
    const QString first = TakeInvoiceNumber(9, a);  // the book row stays locked until this unit ends
    DbConnection other("second-desk", DbConnection::Mode::AutoCommit);
    other.open(testdb::params());
    other.execute("set lock_timeout = 300", {}, false);
    other.begin();
    EXPECT_THROW(other.execute(QStringLiteral("select SF_PJ_TAKEINVOICENO(9, %1)").arg(b)), EDatabaseError);
    other.rollback();
    ExecSql("Commit");
    other.begin();
    const QString second = other.execute(QStringLiteral("select SF_PJ_TAKEINVOICENO(9, %1)").arg(b)).rows.value(0).value(0).toString();
    other.commit();
    EXPECT_EQ(first, "500");
    EXPECT_EQ(second, "501");
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 9"), "502");
    try {
        TakeInvoiceNumber(9, c);
        ADD_FAILURE() << "a used-up book gave a number";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("门诊发票已用完")) << e.message().toStdString();
    }
    ExecSql("RollBack");
    testdb::exec("delete from SF_PJSYQK where PJH000 in (7200000000001, 7200000000002, 7200000000003);"
                 "delete from BM_PJLYQK where PJLYID = 9");
}

// The dispensing mark is a short unit of its own: the session's open unit stays open and
// uncommitted, and rows another desk holds are skipped, never waited on.
TEST_F(Invoices, DispensingMarkNeverCommitsTheSessionNorWaits) {
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZH000) values (8100000000001, 3, 9000000000006, '000000000106');"
                 "insert into YF_MZCF00 (CFLSH0, DJH000) values (1, 8100000000001), (2, 8100000000001);"
                 "insert into YF_CFDL00 (DLXH00, CFLSH0, PHBZ00) values (11, 1, '0'), (12, 2, '0')");
    LoadedParameters.SF_MZFPSFXSQYXX = "Y";
    dm().ShortLockTimeoutMs = 300;
    ExecSql("update BM_BRXXB0 set BRDH00 = 'open unit' where BRID00 = 3");  // the session's own open unit
    DbConnection other("other-desk", DbConnection::Mode::AutoCommit);
    other.open(testdb::params());
    other.begin();
    other.execute("select * from YF_CFDL00 where DLXH00 = 12 for update");
    InvoiceForm f(InvoiceFormKind::PreviewOld);
    ASSERT_TRUE(FillInvoiceForm(f, "1000006", "0", kFiveItems));
    const QString queue = f.text("QRFYCK00");
    EXPECT_TRUE(queue.startsWith("取药排队号:"));
    other.rollback();
    EXPECT_EQ(testdb::scalar("select string_agg(PHBZ00, ',' order by DLXH00) from YF_CFDL00"), "3,0");
    EXPECT_EQ(testdb::scalar("select coalesce(BRDH00, '') from BM_BRXXB0 where BRID00 = 3"), "");  // still uncommitted
    // a reprint shows the same queue number
    InvoiceForm again(InvoiceFormKind::PreviewOld);
    ASSERT_TRUE(FillInvoiceForm(again, "1000006", "0", kFiveItems));
    EXPECT_EQ(again.text("QRFYCK00"), queue);
    ExecSql("RollBack");
    testdb::exec("delete from YF_CFDL00; delete from YF_MZCF00 where CFLSH0 in (1, 2); delete from SF_BRFY00 where DJH000 = 8100000000001");
}

// A merged invoice: its figures are the sums of the invoices it replaced, its slots its own lines
// grouped by item, on the new layout's full and data-only forms.
TEST_F(Invoices, ReissuedInvoiceTakesTheMergedAmounts) {
    const qint64 a = MakeInvoice("30", {{"西药费", "30"}}, 7100000000071);
    const qint64 b = MakeInvoice("26.5", {{"西药费", "6.5"}, {"诊察费", "20"}}, 7100000000072);
    const qint64 merged = MakeInvoice("0", {{"西药费", "30"}, {"诊察费", "20"}, {"西药费", "6.5"}}, 7100000000073);
    testdb::exec(QStringLiteral("update SF_PJSYQK set GFJE00 = 2 where PJH000 = %1;"
                                "update SF_PJSYMX set XMBH00 = 1 where PJH000 = %2 and XMMC00 = '西药费';"
                                "update SF_PJSYQK set XM0000 = '张三', DYRQ00 = '20261218', CZYXM0 = '演示收费员' where PJH000 = %2")
                     .arg(b)
                     .arg(merged));
    ReissuedInvoiceAmounts.AddInvoice(a);
    ReissuedInvoiceAmounts.AddInvoice(b);
    EXPECT_EQ(ReissuedInvoiceAmounts.BRZJE0, Money::parse("56.5"));
    LoadedParameters.SF_FPDYXS = "Y";
    InvoiceForm f(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillReissuedInvoiceForm(f, "NO:1000020", "1", merged));
    EXPECT_DOUBLE_EQ(f.QuickRep1.marginLeftMm, 4);  // the audit copy sits 6 mm further left
    EXPECT_EQ(f.text("qrlbJI") + f.text("qrlbHE") + f.text("qrlbLIAN"), "稽核联");
    EXPECT_EQ(f.text("QR_FPDYXS"), "预交金结算");
    EXPECT_EQ(f.SettleKind, "1");
    EXPECT_EQ(f.text("qrlbFeeItem_1") + f.text("qrlbFeeMoney_1"), "西药费36.50") << "one slot for one item";
    EXPECT_EQ(f.text("qrlbFeeItem_2") + f.text("qrlbFeeMoney_2"), "诊察费20.00");
    EXPECT_EQ(f.text("qrlbFeeItem_3"), "");
    EXPECT_EQ(f.text("qrlbHJJE"), "56.50");
    EXPECT_EQ(f.text("qrlbHJDXJE"), "伍拾陆元伍角整");
    EXPECT_EQ(f.text("qrlbTCZF"), "2.00(减免)");
    EXPECT_EQ(f.text("qrlbGHH"), "MZ0000000001");
    EXPECT_EQ(f.text("qrlbYear") + f.text("qrlbY") + f.text("qrlbR"), "20261218");
    EXPECT_EQ(f.text("QRLabel14"), "个人医疗帐户支付:");
    ExpectGolden(f.render(), "reissued_preview_new", folder);

    InvoiceForm p(InvoiceFormKind::PrintNew);
    ASSERT_TRUE(FillReissuedInvoiceForm(p, " ", "", merged));
    EXPECT_EQ(p.text("QRLabel14"), "");
    EXPECT_EQ(p.text("QR_FPDYXS"), "");
    EXPECT_DOUBLE_EQ(p.QuickRep1.marginLeftMm, 10);
    ExpectGolden(p.render(), "reissued_print_new", folder);

    // the reduction after the total follows the invoice's own reduction, and shows the merged one
    LoadedParameters.SF_SFXYBFSJMJE = "N";
    for (const char* own : {"0", "1"}) {
        testdb::exec(QStringLiteral("update SF_PJSYQK set GFJE00 = %1 where PJH000 = %2").arg(own).arg(merged));
        InvoiceForm r(InvoiceFormKind::PrintNew);
        ASSERT_TRUE(FillReissuedInvoiceForm(r, " ", "", merged));
        EXPECT_EQ(r.text("qrlbHJJE"), QString(own) == "0" ? "56.50" : "56.50(减免:2.00)");
        EXPECT_EQ(r.text("qrlbTCZF"), "0.00");
    }
    LoadedParameters.SF_SFXYBFSJMJE = "Y";
    // booked, and insured (fee class 3: the whole total)
    ReissuedInvoiceAmounts.JZJE00 = Money::parse("10");
    InvoiceForm booked(InvoiceFormKind::PrintNew);
    ASSERT_TRUE(FillReissuedInvoiceForm(booked, " ", "", merged));
    EXPECT_EQ(booked.text("QRLabel14") + booked.text("qrlbGRZH"), "记         账:10.00");
    testdb::exec(QStringLiteral("update SF_PJSYQK set BRID00 = 6 where PJH000 = %1").arg(merged));
    LoadedParameters.SF_DYQBFP = "Y";
    ReissuedInvoiceAmounts.ZFJE00 = Money::parse("6.5");
    ReissuedInvoiceAmounts.GRZHZF = Money::parse("30");
    ReissuedInvoiceAmounts.SBGRZH = Money::parse("1");
    ReissuedInvoiceAmounts.BJZFE0 = Money::parse("3");
    InvoiceForm insured(InvoiceFormKind::PreviewNew);
    ASSERT_TRUE(FillReissuedInvoiceForm(insured, " ", "", merged));
    EXPECT_EQ(insured.text("qrlbGRZH"), "31.00");
    EXPECT_EQ(insured.text("qrlbBJZFE0"), "保健基金:3.00元");
    EXPECT_EQ(insured.text("qrlbSBZFE0"), "");
    EXPECT_EQ(insured.text("qrlbHJJE"), "56.50") << "fee class 3 shows the total, not the self-paid part";
    EXPECT_EQ(insured.text("qrlbXJJE"), "6.50");
}

// The preview marks itself, so 套打 prints the merged invoice again through its own routine with
// the settle kind it showed; every way out clears the mark.
TEST_F(Invoices, ReissuedPreviewPrintsOnStockThroughItsOwnRoute) {
    const qint64 merged = MakeInvoice("0", {{"西药费", "36.5"}, {"诊察费", "20"}}, 7100000000074);
    testdb::exec(QStringLiteral("update SF_PJSYQK set XM0000 = '张三', DYRQ00 = '20261218' where PJH000 = %1").arg(merged));
    ReissuedInvoiceAmounts.BRZJE0 = ReissuedInvoiceAmounts.ZFJE00 = Money::parse("56.5");
    LoadedParameters.SF_FPDYXS = "Y";
    int previews = 0;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        EXPECT_EQ(ReissuePreviewMark, "Y");
        EXPECT_EQ(w->SettleKind, "1");
        EXPECT_TRUE(w->cdPrintPart->isChecked());
        w->BtnPrintClick();
    });
    PreviewReissuedInvoice(" ", "1", merged);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(ReissuePreviewMark, "N");
    const PdfFacts printed = ReadPdf(folder.file("default.pdf"));  // the new layout keeps the default printer
    ASSERT_EQ(printed.pages, 1);
    EXPECT_FALSE(LineContaining(printed.pageTexts[0], "预交金结算").isEmpty()) << printed.pageTexts[0].toStdString();
    EXPECT_FALSE(LineContaining(printed.pageTexts[0], "伍拾陆元伍角整").isEmpty());

    // no use row, a zero total answered No: nothing shown, the mark cleared
    struct Case {
        qint64 invoice;
        const char* amount;
        bool answer;
        const char* box;
    };
    const Case cases[] = {
        {7199999999999, "5", false, "系统提示:系统查找不到满足条件的发票信息!"},
        {merged, "0", false, "系统提示:发票的合计金额为零,是否不打印该发票吗?"},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        DialogHook::pushAnswer(c.answer);
        ReissuedInvoiceAmounts.BRZJE0 = Money::parse(c.amount);
        PreviewReissuedInvoice(" ", "", c.invoice);
        EXPECT_EQ(ShownDialogs(), QStringList{c.box});
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(ReissuePreviewMark, "N");
    }
    // answered Yes, the zero invoice is previewed like any other, and 套打 prints it on stock
    const QString defaultPdf = folder.file("default.pdf");
    QFile::remove(defaultPdf);
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        DialogHook::pushAnswer(true);
        w->BtnPrintClick();
    });
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    PreviewReissuedInvoice(" ", "", merged);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(ShownDialogs(), QStringList(2, "系统提示:发票的合计金额为零,是否不打印该发票吗?"));
    const PdfFacts zeroPrinted = ReadPdf(defaultPdf);
    ASSERT_EQ(zeroPrinted.pages, 1);
    EXPECT_FALSE(LineContaining(zeroPrinted.pageTexts[0], "零元").isEmpty()) << zeroPrinted.pageTexts[0].toStdString();
    for (InvoiceFormKind kind : {InvoiceFormKind::PreviewNew, InvoiceFormKind::PrintNew}) {
        InvoiceForm zero(kind);
        DialogHook::pushAnswer(true);
        ASSERT_TRUE(FillReissuedInvoiceForm(zero, " ", "", merged));
        EXPECT_EQ(zero.text("qrlbHJJE"), "0.00");
        InvoiceForm dropped(kind);
        DialogHook::pushAnswer(false);
        EXPECT_FALSE(FillReissuedInvoiceForm(dropped, " ", "", merged));
    }
    SetInvoicePreviewObserver([&](TFormRpPreview*) { ++previews; });
    testdb::exec(QStringLiteral("delete from SF_PJSYMX where PJH000 = %1").arg(merged));
    DialogHook::clear();
    ReissuedInvoiceAmounts.BRZJE0 = Money::parse("56.5");
    PreviewReissuedInvoice(" ", "", merged);
    EXPECT_EQ(ShownBoxes(), QStringList{"发票显示:系统无法找到该发票对应的项目的信息!"});
    EXPECT_EQ(previews, 2);
}

// Invoice kind "2": the receipt form shows the loaded receipt fields under the number it was given,
// on the invoice printer; 套打 hands the same fields to the slip library.
TEST_F(Invoices, ReissuedProvincialReceiptOnItsForm) {
    LoadedParameters.SF_FPLXBZ0 = "2";
    TProvincialReceiptFields r = SampleReceipt();
    r.NameLine = "王五        (公费证号:GF-77)";
    r.Amount01 = "50.00";
    r.Amount04 = "10.00";
    r.Amount06 = "15.00";
    r.Amount07 = "10.00";
    r.Amount14 = "10.60";
    r.Amount15 = "2.00";
    r.Memo = " 姓名:王五 发票号:A0012345 公医号:GF-77诊察费:10元 自付率: 0% 自付: 0.00元 记账:10.00元 ";
    ProvincialReceiptFields = r;
    InvoiceForm f(InvoiceFormKind::ProvincialReceipt);
    EXPECT_EQ(f.className(), "TfrmMZSF_FP0000_GZ");
    EXPECT_EQ(f.caption(), "广州发票打印");
    EXPECT_DOUBLE_EQ(f.QuickRep1.pageWidthMm, 133.6);
    EXPECT_DOUBLE_EQ(f.QuickRep1.pageHeightMm, 130.7);
    FillProvincialReceiptForm(f, 9000000000031);
    EXPECT_EQ(f.text("qrlbMC0013"), "") << "no self-paid drugs";
    EXPECT_EQ(f.text("qrlbFJ02"), "其中自费项目");
    EXPECT_EQ(f.text("qrlbJE0008"), "");
    EXPECT_EQ(f.text("qrlbHJJE"), "22.60(其中银行卡30.00)");
    ExpectGolden(f.render(), "provincial_receipt_form", folder);

    const QString journal = folder.file("pjdy.log");
    qputenv("KAVREL_PJDY_JOURNAL", QFile::encodeName(journal));
    SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
    int previews = 0;
    SetInvoicePreviewObserver([&](TFormRpPreview* w) {
        ++previews;
        EXPECT_EQ(CurrentDefaultPrinterName(), "发票打印机");
        EXPECT_EQ(w->DocumentNo, "9000000000031");
        EXPECT_EQ(w->SerialText, "A0012345退发票号:A0012300");
        EXPECT_TRUE(w->cdPrintPart->isChecked());
        w->BtnPrintClick();
    });
    PreviewReissuedInvoice(" ", "", 9000000000031);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    QFile j(journal);
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    EXPECT_TRUE(j.readAll().contains(gbk::encode("A0012345退发票号:A0012300|王五")));
    qunsetenv("KAVREL_PJDY_JOURNAL");
    SetPjdyLibraryPath(QString());

    // with the provincial template: the settlement's invoice and patient go to the report fields
    const qint64 id = MakeInvoice("5", {{"西药费", "5"}}, 7100000000075);
    LoadedParameters.SF_SFQYXFP_GZ = "Y";
    SetPrintTemplateFolder(folder.path());
    DialogHook::clear();
    PreviewReissuedInvoice(" ", "", id + 1000000000000);
    EXPECT_EQ(ProvincialInvoiceReportFields.InvoiceIdText, QString::number(id));
    EXPECT_EQ(ProvincialInvoiceReportFields.PatientIdText, "1");
    EXPECT_TRUE(ShownBoxes().join('|').contains("Quellmoor门诊发票.fr3 打印模板不存在")) << ShownBoxes().join('|').toStdString();
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    SetPrintTemplateFolder(QString());
}

// The split windows come with their own work: until then each route to one says so and prints nothing.
TEST_F(Invoices, SplitWindowRoutesSaySoInABox) {
    LoadedParameters.SF_FPLXBZ0 = "2";
    LoadedParameters.SF_SFQYXFP_GZ = "N";
    DialogHook::clear();
    // the settlement's invoice opens in the split window, which prints it itself
    QStringList opened;
    for (int i = 0; i < 3; ++i) DialogHook::pushDriver([&](QWidget* w) { opened << w->windowTitle(); });
    PreviewInvoicesOfSettlement("1", "0", "", "", 9000000000022);
    EXPECT_FALSE(ShownDialogs().contains("提示:门诊票据拆分窗口尚未提供，发票未打印。"));
    EXPECT_EQ(opened, QStringList(opened.size(), "门诊票据信息"));
    DialogHook::clear();
    struct Case {
        const char* printFlag;
        bool split;
        QStringList shown;
    };
    const Case cases[] = {
        {"N", false, {"提示:广州门诊票据拆分窗口尚未提供，发票未打印。"}},  // previewing opens the split form at once
        {"Y", true, {"提示框:   您是否要拆分发票！", "提示:广州门诊票据拆分窗口尚未提供，发票未打印。"}},
    };
    for (const Case& c : cases) {
        DialogHook::clear();
        if (c.split) DialogHook::pushAnswer(true);
        SplitOrPrintProvincialInvoice("9000000000022", "7000000000022", "2001", c.printFlag, "N", "");
        EXPECT_EQ(ShownDialogs(), c.shown) << c.printFlag;
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file("invoice.pdf")));
}

// The self-paid share is rounded once to the cent and the booked share is the rest, so the two add up
// to the lines; kinds "3" and "4" of a settlement add up to its kind "5".
TEST_F(Invoices, SharesRoundTheSelfPaidPartOnceAndBookTheRest) {
    struct Case {
        const char* name;
        QList<QPair<const char*, const char*>> lines;  // amount, self-pay ratio
        const char *selfPay, *booked, *total;
    };
    const Case cases[] = {
        {"half of 10.01", {{"10.01", "0.5"}}, "5.01", "5.00", "10.01"},
        {"ratio 0", {{"10.01", "0"}}, "0.00", "10.01", "10.01"},
        {"ratio 1", {{"10.01", "1"}}, "10.01", "0.00", "10.01"},
        {"two halves rounded together", {{"10.01", "0.5"}, {"3.33", "0.5"}}, "6.67", "6.67", "13.34"},
        {"a refund mirrors its charge", {{"-10.01", "0.5"}}, "-5.01", "-5.00", "-10.01"},
        {"no lines", {}, "0.00", "0.00", "0.00"},
    };
    const qint64 invoice = 7190000000001, settlement = 9190000000001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdb::exec(QStringLiteral("delete from SF_PJSYMX where PJH000 = %1; delete from SF_JZMX00 where JZDH00 = %2")
                         .arg(invoice)
                         .arg(settlement));
        int k = 0;
        for (const auto& l : c.lines) {
            ++k;
            testdb::exec(QStringLiteral("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00) values (%1, %2, '西药费', %3, %4);"
                                        "insert into SF_JZMX00 (JZDH00, XH0000, XMBH00, XMMC00, XMJE00, ZFBL00) values (%5, %2, %2, '西药费', %3, %4)")
                             .arg(invoice)
                             .arg(k)
                             .arg(QLatin1String(l.first), QLatin1String(l.second))
                             .arg(settlement));
        }
        EXPECT_EQ(SumSelfPayAndBooked("1", invoice).toString(), QLatin1String(c.selfPay));
        EXPECT_EQ(SumSelfPayAndBooked("2", invoice).toString(), QLatin1String(c.booked));
        EXPECT_EQ(SumSelfPayAndBooked("3", settlement).toString(), QLatin1String(c.selfPay));
        EXPECT_EQ(SumSelfPayAndBooked("4", settlement).toString(), QLatin1String(c.booked));
        EXPECT_EQ(SumSelfPayAndBooked("5", settlement).toString(), QLatin1String(c.total));
        EXPECT_EQ(SumSelfPayAndBooked("3", settlement) + SumSelfPayAndBooked("4", settlement),
                  SumSelfPayAndBooked("5", settlement));
        // the shares are exact to the cent: nothing below it is left for a format to round
        EXPECT_EQ(SumSelfPayAndBooked("1", invoice).units() % Money::kUnitsPerFen, 0);
    }
    EXPECT_TRUE(SumSelfPayAndBooked("6", settlement).isZero());
    testdb::exec(QStringLiteral("delete from SF_PJSYMX where PJH000 = %1; delete from SF_JZMX00 where JZDH00 = %2")
                     .arg(invoice)
                     .arg(settlement));
}

// The provincial receipt names its "其中" cells only when their amounts are there, and the old
// layout's second queue line and invoice-kind label never print, with the queue shown or not.
TEST_F(Invoices, ReceiptSubCellsAndTheLabelsThatStayBlank) {
    struct Case {
        const char *amount13, *amount15, *drugs, *items;
    };
    const Case cases[] = {{"", "", "", ""},
                          {"3.00", "", "其中自费药", ""},
                          {" ", "2.00", "", "其中自费项目"},
                          {"3.00", "2.00", "其中自费药", "其中自费项目"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount13) + "/" + c.amount15);
        TProvincialReceiptFields r = SampleReceipt();
        r.Amount13 = QString::fromLatin1(c.amount13);
        r.Amount15 = QString::fromLatin1(c.amount15);
        ProvincialReceiptFields = r;
        InvoiceForm f(InvoiceFormKind::ProvincialReceipt);
        FillProvincialReceiptForm(f, 9000000000031);
        EXPECT_EQ(f.text("qrlbMC0013"), QString::fromUtf8(c.drugs));
        EXPECT_EQ(f.text("qrlbFJ02"), QString::fromUtf8(c.items));
        const ReportDocument doc = f.render();
        EXPECT_EQ(doc.plainText().contains("其中自费药"), *c.drugs != 0);
        EXPECT_EQ(doc.plainText().contains("其中自费项目"), *c.items != 0);
    }
    for (const char* queue : {"Y", "N"}) {
        LoadedParameters.SF_MZFPSFXSQYXX = QString::fromLatin1(queue);
        for (InvoiceFormKind kind : {InvoiceFormKind::PreviewOld, InvoiceFormKind::PrintOld}) {
            InvoiceForm f(kind);
            ASSERT_TRUE(FillInvoiceForm(f, "1000006", "0", kFiveItems));
            EXPECT_EQ(f.text("QRFYCK01"), "") << queue;
            if (f.has("qrlbFPLB00")) {
                EXPECT_EQ(f.text("qrlbFPLB00"), "") << queue;
            }
            for (const ReportOp& op : f.render().pages.value(0).ops) {
                if (op.name == u"QRFYCK01" || op.name == u"qrlbFPLB00") {
                    EXPECT_TRUE(op.text.isEmpty()) << queue;
                }
            }
        }
    }
    ExecSql("RollBack");
}

// The certificate of a settlement on both layouts: its PDF text at its positions. A city-invoice
// site sets its paper to the city stock (the default 179 x 97.1 is the old layout's paper).
TEST_F(Invoices, CertificateGoldenLayouts) {
    LoadedParameters.SF_FPWidth = 224.37;
    LoadedParameters.SF_FPHeigh = 154.78;
    for (auto [kind, name] : {std::pair{"1", "certificate_city_insured"}, std::pair{"0", "certificate_new_insured"}}) {
        SCOPED_TRACE(name);
        LoadedParameters.SF_FPLXBZ0 = kind;
        auto f = FillInvoiceCertificate("1000003", "3", 9000000000003);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->kind(), QString(kind) == "1" ? InvoiceFormKind::CertPreview : InvoiceFormKind::PreviewNew);
        EXPECT_EQ(f->text("QRLabel1"), "门诊收费证明");
        EXPECT_EQ(f->text("qrlbHJDXJE"), "壹佰贰拾元整");
        f->setEnabled("QRSysData1", false);  // the city form's print time changes from run to run
        ExpectGolden(f->render(), name, folder);
    }
}

// Each layout's page and margins are the site's paper settings, whatever the form was designed on.
TEST_F(Invoices, CertificatePageFollowsThePaperSettings) {
    LoadedParameters.SF_FPWidth = 201.5;
    LoadedParameters.SF_FPHeigh = 140.25;
    LoadedParameters.MZ_FPGS00 = {7, 4};
    LoadedParameters.SF_NEWFPWidth = 190.5;
    LoadedParameters.SF_NEWFPHeigh = 101.5;
    LoadedParameters.SF_FPTOP = 8;
    LoadedParameters.SF_FPLEFT = 9;
    struct Case {
        const char* kind;
        double width, height, top, left;
    };
    for (const Case& c : {Case{"1", 201.5, 140.25, 7, 4}, Case{"0", 190.5, 101.5, 8, 9}}) {
        SCOPED_TRACE(c.kind);
        LoadedParameters.SF_FPLXBZ0 = c.kind;
        auto f = FillInvoiceCertificate("1000003", "3", 9000000000003);
        ASSERT_TRUE(f);
        EXPECT_DOUBLE_EQ(f->QuickRep1.pageWidthMm, c.width);
        EXPECT_DOUBLE_EQ(f->QuickRep1.pageHeightMm, c.height);
        EXPECT_DOUBLE_EQ(f->QuickRep1.marginTopMm, c.top);
        EXPECT_DOUBLE_EQ(f->QuickRep1.marginLeftMm, c.left);
    }
}

// The city form's non-insurance fee: caption and amount only where the site shows that fee; the
// column caption beside it stays.
TEST_F(Invoices, CityCertificateShowsTheNonInsuranceFeeOnlyWhenAsked) {
    LoadedParameters.SF_FPLXBZ0 = "1";
    for (const char* shown : {"N", "Y"}) {
        SCOPED_TRACE(shown);
        LoadedParameters.SF_MZFPSFXSFYBF = shown;
        auto f = FillInvoiceCertificate("1000003", "3", 9000000000003);
        ASSERT_TRUE(f);
        const bool y = QString(shown) == "Y";
        EXPECT_EQ(f->text("QRLabel31"), y ? "非医保费:" : "");
        EXPECT_EQ(f->text("qrlbfybf00").isEmpty(), !y);
        EXPECT_EQ(f->text("QRLabel10"), "金 额");
    }
}

// What the certificate prints differently from the invoice of the same settlement on the new layout.
TEST_F(Invoices, CertificateDiffersFromTheInvoice) {
    LoadedParameters.SF_FPDYXS = "Y";
    LoadedParameters.MZSF_SFTSDYZSFP = "Y";
    ReprintWindowLookup = [](ReprintWindowState& s) {
        s = {true, true, "0999001"};
        return true;
    };
    struct Row {
        qint64 settlement;
        const char* label;
        const char* invoice;
        const char* certificate;
    };
    const Row rows[] = {
        {9000000000003, "QRLabel1", "福建省医疗机构门诊收费票据", "门诊收费证明"},
        {9000000000003, "qrlbFPH", "7000000000003", "9000000000003"},
        {9000000000003, "QR_FPDYXS", "现金结算", ""},
        {9000000000003, "qrlbYBZHYE", "医保账户余额:365.20", ""},
        {9000000000002, "qrlbZHYE00", "预交金账户余额:80.50", ""},
        {9000000000003, "QRLabel27", "票据号0999001已作废", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const qint64 id = r.settlement - 2000000000000;
        InvoiceForm invoice(InvoiceFormKind::PreviewNew);
        ASSERT_TRUE(FillInvoiceForm(invoice, "1000003", "0", id));
        EXPECT_EQ(invoice.text(r.label), QString::fromUtf8(r.invoice));
        LoadedParameters.SF_FPLXBZ0 = "0";
        auto cert = FillInvoiceCertificate("1000003", "3", r.settlement);
        ASSERT_TRUE(cert);
        EXPECT_EQ(cert->text(r.label), QString::fromUtf8(r.certificate));
    }
    ReprintWindowLookup = {};

    // the serial box shows the settlement number by SF_FZFPDYPJXHLX
    LoadedParameters.SF_FZFPDYPJXHLX = "1";
    auto numbered = FillInvoiceCertificate("NO:1000003", "3", 9000000000003);
    ASSERT_TRUE(numbered);
    EXPECT_EQ(numbered->text("qrlbFPXH00"), "N0: 9000000000003");
    LoadedParameters.SF_FZFPDYPJXHLX = "0";

    // a zero total asks nothing on the new layout; the city form refuses it
    DialogHook::clear();
    EXPECT_TRUE(FillInvoiceCertificate("1000008", "3", 9000000000008));
    EXPECT_EQ(ShownDialogs(), QStringList{});
    LoadedParameters.SF_FPLXBZ0 = "1";
    EXPECT_FALSE(FillInvoiceCertificate("1000008", "3", 9000000000008));
    EXPECT_EQ(ShownBoxes(), QStringList{"系统提示:发票的合计金额为零,系统自动不打印该发票!"});

    // the title setting, when there is one
    Tparameter params;
    params.append({"SF_FPZMBTMC", "收费证明书"});
    Tparameter* kept = LoginSession.ParamCache;
    LoginSession.ParamCache = &params;
    auto titled = FillInvoiceCertificate("1000003", "3", 9000000000003);
    LoginSession.ParamCache = kept;
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->text("QRLabel1"), "收费证明书");
}

// A settlement whose first invoice was put aside for a merge: the certificate shows the valid one.
TEST_F(Invoices, CertificateTakesTheValidInvoiceOfTheSettlement) {
    const qint64 merged = MakeInvoice("30", {{"西药费", "30"}}, 7100000000871);
    const qint64 settlement = merged + 1000000000000;
    testdb::exec(QStringLiteral("delete from SF_PJSYQK where PJH000 = %2;"
                                "update SF_PJSYQK set PJZT00 = '2' where PJH000 = %1;"
                                "insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, GHH000, BRZJE0, ZFJE00, CZY000) "
                                "values (%2, %1, 'T2', 1, '000000000101', 30, 30, 1)")
                     .arg(merged)
                     .arg(merged + 1));
    testdb::exec("call kv_pj_complete_papers()");
    EXPECT_EQ(CertificateInvoiceId(settlement), merged + 1);
    EXPECT_EQ(CertificateInvoiceId(1), 0);
}

// The new layout's site rules hold on the certificate too: fee class 22 at the refusal site gives no
// certificate; at the public-medical caption site a contract unit's name is cut to 16 GBK bytes.
TEST_F(Invoices, CertificateKeepsTheSiteRulesOfTheNewLayout) {
    LoadedParameters.SF_FPLXBZ0 = "0";
    const qint64 id = MakeInvoice("30", {{"西药费", "30"}}, 7100000000881);
    const qint64 settlement = id + 1000000000000;
    testdb::exec(QStringLiteral(
        "insert into BM_TYDWB0 (DWID00, DWBH00, DWMC00) values (7881, 'U7881', '示范市第一机械制造厂职工门诊部');"
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00, TYDWID) values (7881, 'MZ7881', '单位甲', 22, '0', 7881);"
        "update SF_PJSYQK set BRID00 = 7881 where PJH000 = %1; update SF_JZB000 set BRID00 = 7881 where JZDH00 = %2")
                     .arg(id)
                     .arg(settlement));
    const QStringList savedRefusal = SiteSkipsMedicalAidInvoice, savedCaption = SiteShowsFeeCategory;
    const TLoginSession savedSession = LoginSession;
    LoginSession.HospitalId = LoginSession.ServerHospitalId = "H01";
    struct Case {
        const char* what;
        QStringList refusal, caption;
        bool filled;
        const char* box;
        const char* label14;
    };
    const Case cases[] = {
        {"fee class 22 elsewhere", {"H02"}, {}, true, "", nullptr},
        {"fee class 22 at the refusal site", {"H01"}, {}, false, "系统提示:医疗救助病人不打印发票!", nullptr},
        {"unit name at the caption site", {}, {"H01"}, true, "", "示范市第一机械制"},  // 16 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SiteSkipsMedicalAidInvoice = c.refusal;
        SiteShowsFeeCategory = c.caption;
        DialogHook::clear();
        auto form = FillInvoiceCertificate("1000881", "3", settlement);
        EXPECT_EQ(form != nullptr, c.filled);
        EXPECT_EQ(ShownBoxes().join('|'), QString::fromUtf8(c.box));
        if (form && c.label14) { EXPECT_EQ(form->text("QRLabel14"), QString::fromUtf8(c.label14)); }
    }
    SiteSkipsMedicalAidInvoice = savedRefusal;
    SiteShowsFeeCategory = savedCaption;
    LoginSession = savedSession;
    testdb::exec(QStringLiteral("delete from SF_PJSYMX where PJH000 = %1; delete from SF_PJSYQK where PJH000 = %1;"
                                "delete from SF_JZB000 where JZDH00 = %2; delete from BM_BRXXB0 where BRID00 = 7881;"
                                "delete from BM_TYDWB0 where DWID00 = 7881")
                     .arg(id)
                     .arg(settlement));
}

// The certificate is previewed on the invoice printer as kind "1-1" and printed as previewed; the
// start-up default printer comes back also when the filling stops.
TEST_F(Invoices, CertificatePreviewSwitchesThePrinterAndPrintsAsPreviewed) {
    for (const char* kind : {"1", "0"}) {
        SCOPED_TRACE(kind);
        LoadedParameters.SF_FPLXBZ0 = kind;
        QFile::remove(folder.file("invoice.pdf"));
        int previews = 0;
        SetInvoicePreviewObserver([&](TFormRpPreview* w) {
            ++previews;
            EXPECT_EQ(CurrentDefaultPrinterName(), "发票打印机");
            EXPECT_EQ(w->DocumentKind, "1-1");
            EXPECT_FALSE(w->cdPrintPart->isChecked()) << "a certificate's 套打 starts unchecked";
            // 套打 has no on-stock routine for a certificate: nothing goes out, no invoice is printed
            w->cdPrintPart->setChecked(true);
            w->BtnPrintClick();
            EXPECT_FALSE(QFileInfo::exists(folder.file("invoice.pdf")));
            EXPECT_FALSE(w->Printed) << "the preview stays open for a print as previewed";
            w->cdPrintPart->setChecked(false);
            w->BtnPrintClick();
        });
        PrintInvoiceCertificate("1000001", "1", "3", 9000000000001);
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
        const PdfFacts printed = ReadPdf(folder.file("invoice.pdf"));
        ASSERT_EQ(printed.pages, 1);
        EXPECT_FALSE(LineContaining(printed.pageTexts[0], "门诊收费证明").isEmpty()) << printed.pageTexts[0].toStdString();
    }
    SetInvoicePreviewObserver([](TFormRpPreview*) { ADD_FAILURE() << "nothing to preview"; });
    LoadedParameters.SF_FPLXBZ0 = "1";
    PrintInvoiceCertificate("1000008", "1", "3", 9000000000008);
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

}  // namespace
}  // namespace test_invoice
