// The hand-in reports of 王芳's demo sheets read back as a person checks them: every format's
// figures against the sheet's records to the cent, the capital line, the patient categories, the
// voided-invoice list, the low-income parts adding up to the sheet, the booking lists, the daily
// report template, the stationery layout at its places, and 套打 printing what the preview read.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/text/numbers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/handin/handinreport.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "printing/templatebands.h"
#include "printtestutil.h"
#include "receipts/handin.h"
#include "shell/windowregistry.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace test_handinreport {

namespace {

constexpr auto kSheet = "9100002";  // 王芳's later sheet
constexpr auto kFirst = "9100001";  // her first, with 22 item lines

QString q(const QString& sql) { return testdb::scalar(sql); }
Money sumOf(const QString& where) {
    return Money::fromDbText(q("select coalesce(sum(JFJE00), 0) from SF_BRJFB0 where JKBID0 = 9100002 and " + where));
}

QList<TFormRpPreview*> previews() {
    QList<TFormRpPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w)) out << p;
    return out;
}

QString pdfText(const ReportDocument& doc, const QString& file) {
    EXPECT_TRUE(doc.writePdf(file));
    KeepForLooking(file);
    return ReadPdf(file).pageTexts.join(u'\f');
}

}  // namespace

class HandInReport : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        AddPdfPrinter("默认打印机", folder.file("default.pdf"), true);
        SetDefaultPrinter("默认打印机");
        SetPreviewsHidden(true);
        LoginSession.HospitalShortName = "示范一院";
        LoginSession.OperatorName = "演示收费员";
        LoadedParameters.SF_SFDYTSJKD = "y ";
        LoadedParameters.MZRQD0 = "N";
        savedOverlay_ = SiteOverlayPrintsHandInSheet;
        SiteOverlayPrintsHandInSheet = {LoginSession.HospitalId};
    }
    void TearDown() override {
        for (TFormRpPreview* p : previews()) delete p;
        ClearPrintRoutines();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        RemovePdfPrinters();
        SiteOverlayPrintsHandInSheet = savedOverlay_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    HandInReportData read(const QString& format, const QString& sheet = kSheet, const QString& serial = "5201007") {
        LoadedParameters.SF_MZJKDGS0 = format;
        return ReadHandInReportData(sheet, serial);
    }
    TempFolder folder;
    QStringList savedOverlay_;
    TLoadedParameters saved_;
    TLoginSession savedSession_;
};

TEST_F(HandInReport, TheSheetCountsItsLowIncomeAndSpecialInsuredPatients) {
    // 何低保's three charges, 罗慢病's two booked by the scheme (an approved special disease), 潘医保's one
    const QString rows = q("select string_agg(concat(brlb00, ':', brrc00, ':', JE0000), ' ' order by brlb00)"
                           " from VW_SF_JKBBBZ where jkbid0 = 9100002");
    EXPECT_EQ(rows, "1:1:72.00 2:1:30.00 3:3:52.00 4:2:50.00");
    const HandInReportData d = read("2");
    EXPECT_EQ(d.labels.value("bz001"),
              "公医病人次:1人/次 记账金额:72.00元;医保病人次:1人/次 实收金额:30.00元;低保病人次:3人/次 实收金额:52.00元;"
              "特殊医保病人次:2人/次 记账金额:50.00元;");
    LoadedParameters.SF_SFDYTSJKD = "N";
    EXPECT_EQ(read("2").labels.value("bz001"), "");
}

// Every grid format: each method's total is the records' sum, the capital line is the cash due's
// words, and the PDF page shows both.
TEST_F(HandInReport, EveryFormatPrintsTheSheetsRecordsToTheCent) {
    const Money cashIn = sumOf("ZFFS00 = 1 and JFJE00 > 0"), cashOut = sumOf("ZFFS00 = 1 and JFJE00 < 0");
    const Money bankIn = sumOf("ZFFS00 = 8 and JFJE00 > 0"), bankOut = sumOf("ZFFS00 = 8 and JFJE00 < 0");
    const Money transfer = sumOf("ZFFS00 = 2"), ewallet = sumOf("ZFFS00 = 18");
    ASSERT_EQ(cashIn.toString(2), "40.00");
    struct Case {
        const char* format;
        const char* cash;
        const char* bank;  // "" where the layout has no bank-card total
        const char* due;
        const char* title;
    };
    const Case cases[] = {{"1", "qrlbXJJE", "qrlbYHK0", "", "示范一院收费员日报表(门诊)"},
                          {"2", "qrlbXJJE", "qrlbYHK0", "qrlbJKJE00", "示范一院门诊收费员交款日报表"},
                          {"4", "qrlbXJJE", "qrlbYHK0", "qrlbJKJE00", "示范一院门诊收费员交款日报表"},
                          {"5", "qrlbXJJE_1", "", "qrlbJKJE00_1", "示范一院门诊收费员交款日报表"},
                          {"6", "qrlbXJJE_2", "qrlbYHK0_2", "qrlbJKJE00_2", "示范一院门诊收费员交款日报表"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const HandInReportData d = read(c.format);
        ASSERT_TRUE(d.sheetFound);
        EXPECT_EQ(d.sums.value("XJJE00"), cashIn);
        EXPECT_EQ(d.sums.value("HSZFJE"), cashOut);
        EXPECT_EQ(d.sums.value("YHKJE0"), bankIn);
        EXPECT_EQ(d.sums.value("HSYHK0"), bankOut);
        EXPECT_EQ(d.sums.value("ZZJE00"), transfer);
        EXPECT_EQ(d.sums.value("DZQBJE"), ewallet);
        EXPECT_EQ(d.sums.value("JKJE00"), cashIn + cashOut);
        EXPECT_EQ(d.labels.value(c.cash).remove(u','), cashIn.toString(2));
        if (*c.bank) {
            EXPECT_EQ(d.labels.value(c.bank).remove(u','), bankIn.toString(2));
        }
        if (*c.due) {
            EXPECT_EQ(d.labels.value(c.due), (cashIn + cashOut).toString(2));
        }
        const Money words = QString(c.format) == "1" ? cashIn + cashOut : d.sums.value("JKJE00");
        const QString capital = MoneyToChinese(words) + "(￥" + words.format(QString(c.format) == "1" ? "0.00" : "#,##0.00") + ")";
        const QString suffix = QString(c.format) == "5" ? "_1" : QString(c.format) == "6" ? "_2" : "";
        EXPECT_EQ(d.labels.value("qrlbXJJE00" + suffix), capital);
        EXPECT_EQ(d.labels.value("qrlbRBB_NAME" + suffix), c.title);
        const QString text = pdfText(RenderHandInReport(d, false), folder.file(QString("format%1.pdf").arg(c.format)));
        EXPECT_TRUE(text.contains(MoneyToChinese(words))) << text.toStdString();
        if (*c.bank) {
            EXPECT_TRUE(text.contains("88.60")) << text.toStdString();  // the bank card taken
        }
        EXPECT_TRUE(text.contains("5201007"));                      // the serial, unchanged
    }
    // format "6"'s extras: due subtotal (12) = (1) + (8), in the shortest form
    const HandInReportData f6 = read("6");
    EXPECT_EQ(f6.labels.value("YJZJ00_2"), "302.1");  // 320.90 taken, 18.80 refunded
    EXPECT_EQ(f6.labels.value("YJYKH0_2"), "79.8");
    EXPECT_EQ(f6.labels.value("QTJE00_2"), f6.labels.value("qrlbGFJE_2"));
}

// The period is the sheet's (a first sheet from its first record), the voided papers their
// worth by every method, signs kept; direct and preview print the same figures.
TEST_F(HandInReport, OneReadGivesThePreviewThePrintAndTheirTexts) {
    const HandInReportData d = read("2");
    const QString yesterday = q("select to_char(current_date - 1, 'YYYYMMDD')");
    EXPECT_EQ(d.period, yesterday + " 10:00:00至 " + yesterday + " 16:00:00");
    EXPECT_EQ(LastHandInPeriodText, d.period);
    EXPECT_EQ(read("2", kFirst).period, yesterday + " 08:10:00至 " + yesterday + " 10:00:00");
    EXPECT_EQ(d.labels.value("qrlbZFGHD0"), "作废的挂号单：票据序号:0096101(-6元);");
    EXPECT_EQ(d.labels.value("qrlbZFFPD0"), "作废的发票:   票据序号:0096003(-55.5元);");  // paid by card
    EXPECT_EQ(d.labels.value("qrlbDZQB"), "12.30");
    // the direct print shows what the preview shows
    const ReportDocument preview = RenderHandInReport(d, false), direct = RenderHandInReport(d, true);
    EXPECT_EQ(pdfText(preview, folder.file("p.pdf")), pdfText(direct, folder.file("d.pdf")));
    LoadedParameters.MZRQD0 = "Y";
    OutputHandInReport(d, true);
    const QString printed = ReadPdf(folder.file("default.pdf")).pageTexts.join(u'\f');
    EXPECT_TRUE(printed.contains("12.30")) << printed.toStdString();
    EXPECT_TRUE(previews().isEmpty());
}

TEST_F(HandInReport, WhatNoSheetOrFormatCanMeanIsToldInOneBox) {
    OutputHandInReport(read("2", "999999"), false);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:缴款单[999999]不存在，不能打印缴款报表!"});
    DialogHook::clear();
    OutputHandInReport(read("8"), false);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:缴款报表格式[8]不能识别，请检查系统参数SF_MZJKDGS0!"});
    EXPECT_TRUE(previews().isEmpty());
    // format "3": presets of the audit window from the records; a sheet without records is told
    DialogHook::clear();
    const HandInReportData audit = read("3");
    const QString yesterday = q("select to_char(current_date - 1, 'YYYYMMDD')");
    EXPECT_EQ(audit.audit.value("edFromDate"), yesterday);
    EXPECT_EQ(audit.audit.value("edFromTime"), "10:20:00");
    EXPECT_EQ(audit.audit.value("edToTime"), "15:45:00");
    EXPECT_EQ(audit.audit.value("edCZY000"), q("select concat(ZWXM00, '_', XKH000) from BM_YGBM00 where YGBH00 = 202"));
    QStringList opened;
    RegisterWindowClass("TfrmZYSF_XJSRRBB_KJPZ00", [&](const TWindowRequest& r) -> QWidget* {
        for (const auto& [k, v] : r.args) opened << k + "=" + v;
        return nullptr;
    });
    OutputHandInReport(audit, false);
    UnregisterWindowClass("TfrmZYSF_XJSRRBB_KJPZ00");
    EXPECT_TRUE(opened.contains("edFromDate=" + yesterday));
    EXPECT_TRUE(opened.contains("Locked=Y"));
    testdb::exec("insert into BM_JKB000 (JKDH00, JKRQ00, JKSJ00, SFY000) values (9100009, '20261201', '10:00:00', 202)");
    OutputHandInReport(read("3", "9100009"), false);
    EXPECT_EQ(ShownBoxes(), QStringList{"提示:缴款单[9100009]没有收费记录，不能统计收费员现金收入审核表!"});
    testdb::exec("delete from BM_JKB000 where JKDH00 = 9100009");
}

TEST_F(HandInReport, TheVoidedInvoiceListShowsEachPaperAndItsTotalLast) {
    const VoidedInvoiceListData d = ReadVoidedInvoiceListData("  ", kSheet);
    EXPECT_EQ(d.title, "示范一院作废发票清单(门诊)");
    EXPECT_EQ(d.preparer, "演示收费员");
    ASSERT_EQ(d.rows.rows.size(), 3);
    EXPECT_EQ(d.rows.text(0, "PJXH00"), "0096003");  // printed later: first
    EXPECT_EQ(d.rows.text(0, "YHKJE0"), "55.50");
    EXPECT_EQ(d.rows.text(0, "TCYHK0"), "-8.80");
    EXPECT_EQ(d.rows.text(1, "XJJE00"), "6.00");
    EXPECT_EQ(d.rows.text(2, "PLMC00"), "合计");
    EXPECT_EQ(d.sums.value("YHKJE0").toString(2), "55.50");
    EXPECT_EQ(ReadVoidedInvoiceListData("查询浏览", kSheet).preparer, "查询浏览");
    const QString text = pdfText(RenderReport(*MakeVoidedInvoiceList(d)), folder.file("voided.pdf"));
    EXPECT_TRUE(text.contains("门诊作废发票清单") || text.contains("作废发票清单(门诊)"));
    EXPECT_TRUE(text.contains("0096003"));
    EXPECT_LT(text.indexOf("0096101"), text.indexOf("合计"));
    // a sheet without voided papers: the heading and the total row
    EXPECT_EQ(ReadVoidedInvoiceListData("", kFirst).rows.rows.size(), 1);
}

TEST_F(HandInReport, TheLowIncomePartsAddUpToTheSheet) {
    const HandInReportData sheet = read("2");
    const LowIncomeData d = ReadLowIncomeHandInReports(kSheet, sheet.period, "王芳", "王芳");
    ASSERT_TRUE(d.on);
    ASSERT_EQ(d.parts.size(), 2);
    for (const char* f : {"XJJE00", "HSZFJE", "YHKJE0", "HSYHK0", "ZZJE00", "DZQBJE", "JKJE00", "PJHJJE"})
        EXPECT_EQ(d.parts[0].sums.value(f) + d.parts[1].sums.value(f), sheet.sums.value(f)) << f;
    EXPECT_EQ(d.parts[0].sums.value("JKJE00").toString(2), "30.00");  // 何低保: 40 taken, 10 given back
    EXPECT_EQ(d.parts[0].data.labels.value("qrlbRBB_NAME"), "示范一院门诊收费员交款日报表(低保病人)");
    EXPECT_EQ(d.parts[1].data.labels.value("qrlbZFFPD0"), "作废的发票:   票据序号:0096003(-55.5元);");
    EXPECT_EQ(d.parts[0].data.labels.value("qrlbCZRQ00"), sheet.period);
    // nothing was written or locked: the unit holds no write
    EXPECT_EQ(q("select count(*) from BM_JKB000 where JKDH00 > 9100002 and JKDH00 < 9100100"), "0");
    // shown after the question, each part; a refused part is told and the other follows
    DialogHook::pushAnswer(true);
    OutputLowIncomeHandInReports(d);
    EXPECT_EQ(previews().size(), 2);  // both parts
    LowIncomeData refused = d;
    refused.parts[0].message = "缴款单[1]不存在";
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    OutputLowIncomeHandInReports(refused);
    EXPECT_EQ(DialogHook::shown().size(), 2);  // the question and the refusal
    LoadedParameters.SF_SFDYTSJKD = "N";
    EXPECT_FALSE(ReadLowIncomeHandInReports(kSheet, "", "", "").on);
}

// The booked amounts per scheme kind: a method-4 refund adds nothing, a method-7 refund takes off,
// a category with display order 0 never prints; lines in GBK byte columns.
TEST_F(HandInReport, TheBookingListsCountEachPaymentOnce) {
    const BookingLists b = ReadPublicMedicalBookingLists(kSheet, "202", "王芳", true);
    const QStringList gy = b.publicText.split(u'\n'), yb = b.insuredText.split(u'\n');
    ASSERT_EQ(gy.size(), 3) << b.publicText.toStdString();
    EXPECT_EQ(gy[0], "公医记账明细(单位:元)");
    EXPECT_EQ(gy[1], "1. " + PadGbk("合计:", 18) + PadGbkLeft("80.00", 10));
    EXPECT_EQ(gy[2], PadGbk("2.", 3) + PadGbk("市公医:", 18) + PadGbkLeft("80.00", 10));
    ASSERT_EQ(yb.size(), 3) << b.insuredText.toStdString();
    EXPECT_EQ(yb[2], PadGbk("2.", 3) + PadGbk("市医保中心:", 18) + PadGbkLeft("80.00", 10));
    for (const QString& line : gy.mid(1) + yb.mid(1)) EXPECT_EQ(gbk::byteLength(line), 31) << line.toStdString();
    EXPECT_FALSE(b.publicText.contains("特困"));
    ASSERT_EQ(b.fee.rows.size(), 1);
    EXPECT_EQ(b.fee.text(0, "GYJZJE"), "72.00");
    // an empty sheet: both headings and a zero total
    const BookingLists none = ReadPublicMedicalBookingLists(kFirst, "202", "王芳", false);
    EXPECT_EQ(none.insuredText, "医保记账明细(单位:元)\n1. " + PadGbk("合计:", 18) + PadGbkLeft("0.00", 10));
    // a page width that is no number: the design size
    LoadedParameters.SF_USER_PageWidth = "abc";
    auto fee = MakePublicMedicalFeeList(b);
    EXPECT_DOUBLE_EQ(fee->pageWidthMm, 385.8);
    const QString text = pdfText(RenderReport(*fee), folder.file("fee.pdf"));
    EXPECT_TRUE(text.contains("钟公医"));
    pdfText(RenderReport(*MakeBookingDetails(b)), folder.file("booking.pdf"));
}

TEST_F(HandInReport, LongAndForeignCategoryNamesKeepTheAmountColumn) {
    for (const char* name : {"市医保中心特别长的一个类别名称", "医保😀中心"}) {
        testdb::exec(QString("update IC_YBBRLB set YBMC00 = '%1' where FBBH00 = 3 and YBLB00 = 'A'").arg(QString::fromUtf8(name)));
        const QStringList lines = ReadPublicMedicalBookingLists(kSheet, "202", "王芳", false).insuredText.split(u'\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(gbk::byteLength(lines[2]), 31) << lines[2].toStdString();
        EXPECT_TRUE(lines[2].endsWith("80.00"));
    }
    testdb::exec("update IC_YBBRLB set YBMC00 = '市医保中心' where FBBH00 = 3 and YBLB00 = 'A'");
    EXPECT_EQ(HandInRangeText("门诊发票", "0096001-0096005(5张)"), "门诊发票 0096001-0096005");
    EXPECT_EQ(HandInRangeText("预交金收据", ""), "预交金收据 ");
}

TEST_F(HandInReport, TheDailyReportTemplateShowsTheSheet) {
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kHandInDailyTemplate);
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(HandInDailyReportDefaultTemplate().save(shipped));
    }
    SetPrintTemplateFolder(folder.path());
    // missing: only the message
    EXPECT_FALSE(PrintHandInFastReport(kSheet, "5201007"));
    ASSERT_EQ(ShownBoxes().size(), 1);
    EXPECT_TRUE(ShownBoxes().first().endsWith(":门诊收费员缴款日报表 打印模板不存在，请和管理员联系！"));
    ASSERT_TRUE(QFile::copy(shipped, folder.file(QString::fromUtf8(kHandInDailyTemplate))));
    HandInRows rows;
    const QMap<QString, QString> memos = HandInFastReportMemos(kSheet, "5201007", &rows);
    const Money cash = Money::fromDbText(q("select sum(XJJE00 + HSZFJE) from VW_SF_JKB000 where JKDH00 = 9100002"));
    EXPECT_EQ(memos.value("Memo_dxje"), "实缴现金: " + MoneyToChinese(cash) + "(￥" + cash.toString(2) + ")");
    EXPECT_EQ(memos.value("Memo_pjqshm"), "备注: 门诊发票 0096001-0096005  ");
    EXPECT_TRUE(memos.value("M_tjsj").endsWith("      5201007"));
    ReportDocument seen;
    SetTemplateOutputHook([&](const ReportDocument& doc) { seen = doc; });
    DialogHook::clear();
    EXPECT_TRUE(PrintHandInFastReport(kSheet, "5201007"));
    SetTemplateOutputHook({});
    const QString text = pdfText(seen, folder.file("daily.pdf"));
    EXPECT_TRUE(text.contains("320.90") && text.contains("40.00")) << text.toStdString();  // the total row of the subtotals
    EXPECT_TRUE(text.contains(MoneyToChinese(cash)));
    // a template without the cash memo: a box, nothing shown
    ReportDocument broken = HandInDailyReportDefaultTemplate();
    for (ReportDataBand& band : broken.bands) band.ops.removeIf([](const ReportOp& op) { return op.name == "Memo_dxje"; });
    ASSERT_TRUE(broken.save(folder.file(QString::fromUtf8(kHandInDailyTemplate))));
    DialogHook::clear();
    EXPECT_FALSE(PrintHandInFastReport(kSheet, ""));
    ASSERT_EQ(ShownBoxes().size(), 1);
    EXPECT_TRUE(ShownBoxes().first().contains("Memo_dxje"));
    SetPrintTemplateFolder({});
}

// Format "0": the items past twenty and the kinds past four go on a further page; the stationery
// layout keeps its places.
TEST_F(HandInReport, TheStationeryLayoutKeepsItsPlacesAndRunsOn) {
    const HandInReportData d = read("0", kFirst);
    ASSERT_EQ(d.items.size(), 22);
    EXPECT_EQ(HandInLayoutPages(d), 2);
    auto b = MakeHandInLayout(d, true);
    EXPECT_DOUBLE_EQ(b->pageWidthMm, 209.6);
    EXPECT_DOUBLE_EQ(b->pageHeightMm, 140.0);
    EXPECT_EQ(b->item("qrlbPJH000")->rect.topLeft(), QPointF(150.5, 0.5));
    EXPECT_EQ(b->item("qrlb_PJQSH3")->rect.topLeft(), QPointF(40.2, 29.1));
    EXPECT_EQ(b->item("qrlb_FP6")->rect.topLeft(), QPointF(48.7, 51.1));
    EXPECT_EQ(b->item("qrlb_ZBSJ")->rect.topLeft(), QPointF(124.4, 103.5));
    const ReportDocument doc = RenderHandInReport(d, true);
    ASSERT_EQ(doc.pages.size(), 2);
    const QString text = pdfText(doc, folder.file("layoutB.pdf"));
    EXPECT_TRUE(text.contains("项目21")) << text.toStdString();
    EXPECT_TRUE(text.contains("25.00"));  // the cash taken in the income table
    EXPECT_EQ(d.labels.value("qrlbXJJE00"), MoneyToChinese(Money::fromFen(2500)) + "(￥25.00)");
    pdfText(RenderHandInReport(d, false), folder.file("layoutA.pdf"));
}

// 套打 prints the figures the preview read, though the sheet has changed since.
TEST_F(HandInReport, OverlayPrintsThePreviewedFiguresWithoutReading) {
    RegisterHandInReportPrinters();
    LoadedParameters.SF_MZJKDGS0 = "2";
    const THandInShow show = HandInPrinters().previewHandInReport(kSheet, "查询浏览");
    testdb::exec("update BM_JKBPJ0 set XJJE00 = XJJE00 + 1000 where JKDH00 = 9100002 and PJBH00 = 1");
    const auto restore = qScopeGuard([] { testdb::exec("update BM_JKBPJ0 set XJJE00 = XJJE00 - 1000 where JKDH00 = 9100002 and PJBH00 = 1"); });
    show();
    ASSERT_EQ(previews().size(), 1);
    TFormRpPreview* p = previews().first();
    EXPECT_EQ(p->DocumentKind, "3");
    p->cdPrintPart->setChecked(true);
    QPointer<TFormRpPreview> alive(p);
    p->BtnPrintClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());  // the stationery routine printed and closed the preview
    const QString printed = ReadPdf(folder.file("default.pdf")).pageTexts.join(u'\f');
    EXPECT_TRUE(printed.contains("查询浏览")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("40.00"));
    EXPECT_FALSE(printed.contains("1040.00"));
}

}  // namespace test_handinreport
