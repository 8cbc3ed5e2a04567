/*
 * Prints deposit and refund receipts of outpatient prepayments and checks what comes out.
 * SF_YJJDGS0 picks the format: slip formats call the printing library, which journals its texts,
 * while sheet formats open a preview when MZYJJD is "N" and print straight to a PDF when it is
 * "Y". These settings are globals, so a test sets them before each call and the fixture restores
 * them. Previews stay alive until deleted, and tests that expect one preview delete it before
 * printing the next receipt.
 */
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "platform/pjdy/pjdy.h"
#include "printing/printframe.h"
#include "printing/receipts/prepayreceipt.h"
#include "printing/receipts/prepayreceiptforms.h"
#include "printing/recorddocs.h"
#include "printing/reportpreview.h"
#include "printing/templateprint.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace test_prepayreceipts {

// Hidden previews are still top-level widgets, so they are found here without having been shown.
// The list is a copy, which makes deleting the previews while walking through it possible.
QList<TFormRpPreview*> previews() {
    QList<TFormRpPreview*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(w)) out << p;
    return out;
}

// 张三 (MZ0000000001) of the demo hospital paid 100 in cash.
TPrepayReceiptTexts deposit(const QString& amount = "100") {
    return TPrepayReceiptTexts::fromList(
        {"现金", "张三", "MZ0000000001", amount, "", "", "", "", "5001", "0070001", "300", "", "0"});
}

// Tests change parameters, session and printers at will, so SetUp gives each the same start and
// TearDown puts the globals back. The default printer is a PDF in the test's own folder, where
// direct prints land.
class Receipts : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        savedCardLabel_ = CardFeeLabel;
        SetPjdyLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libPJDY.so"));
        qputenv("KAVREL_PJDY_JOURNAL", folder.file("journal.log").toLocal8Bit());
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        LoadedParameters.SF_SFYDDYJ = "Y";
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        // Previews are created but not shown, so the tests can read their pages without windows
        // appearing.
        SetPreviewsHidden(true);
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "demo";
        LoginSession.LoginIdUpper = "DEMO";
        LoginSession.HospitalShortName = "示范一院";
        LoadedParameters.MZYJJD = "Y";
        LoadedParameters.XT_JEQZ00 = "0.00";
        LoadedParameters.SF_PRINTYJJPJZDY = 0;
        LoadedParameters.SF_PRINTYJJPJTKZDY = 0;
        LoadedParameters.SF_YJJFPSFSYXGS = "N";
        LoadedParameters.SF_YJJDLEFTTOP = "";
        LoadedParameters.SF_TYJJDLEFTTOP = "";
        LoadedParameters.SF_YJJTKJESFXSFS = "N";
        LoadedParameters.SF_YJJDSFDYPJH = "N";
        CardFeeLabel = "诊疗卡押金:";
    }
    void TearDown() override {
        for (TFormRpPreview* p : previews()) delete p;
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        CardFeeLabel = savedCardLabel_;
        SetPreviewsHidden(false);
        RemovePdfPrinters();
        SetPjdyLibraryPath(QString());
        qunsetenv("KAVREL_PJDY_JOURNAL");
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    // One line per library call, fields split by "|": the routine, the layout, a field that is 1
    // for the refunds checked here, the preview flag, then the texts. Text n is therefore field 4
    // + n. Without a journal the list is empty.
    QStringList journal() const {
        QFile f(folder.file("journal.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return gbk::decode(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList boxes() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
        return out;
    }
    // The texts of the one hidden preview's first page, in reading order.
    QString previewText() {
        // Expects exactly one preview. One left over from an earlier print makes the check fail
        // here instead of letting the wrong page be read.
        const auto all = previews();
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? QString() : all.first()->Document().plainText();
    }
    TempFolder folder;
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    QString savedCardLabel_;
};

TEST(ReceiptPageValues, ReadUntilTheFirstNumberThatCannotBeRead) {
    // A value of -1 stands for "not read". The left margin counts only when a comma follows it:
    // "5,8" gives top 5 alone, "5,8," gives both. The length at the end needs no comma. An
    // unreadable first value stops the reading, so the good numbers behind the x are ignored.
    struct {
        const char* text;
        double top, left, width, length;
    } cases[] = {
        {"", -1, -1, -1, -1},           {"5,8", 5, -1, -1, -1},          {"5,8,", 5, 8, -1, -1},
        {"5,8,180,100", 5, 8, 180, 100}, {"x,8,180,100", -1, -1, -1, -1}, {"-1,-1,180,100", -1, -1, 180, 100},
    };
    for (const auto& c : cases) {
        const ReceiptPageValues v = ParseReceiptPageValues(QString::fromUtf8(c.text));
        EXPECT_EQ(v.top, c.top) << c.text;
        EXPECT_EQ(v.left, c.left) << c.text;
        EXPECT_EQ(v.width, c.width) << c.text;
        EXPECT_EQ(v.length, c.length) << c.text;
    }
    ReportForm form;
    form.marginTopMm = form.marginLeftMm = 10;
    // A -1 leaves the form's own margin of 10 in place, whether it was written in the text or
    // means that nothing was read; 180 and 100 replace the page size.
    ApplyReceiptPageValues(form, ParseReceiptPageValues("-1,-1,180,100"));
    EXPECT_EQ(form.marginTopMm, 10);
    EXPECT_EQ(form.marginLeftMm, 10);
    EXPECT_EQ(form.pageWidthMm, 180);
    EXPECT_EQ(form.pageHeightMm, 100);
}

TEST(PrepaySlipTexts, CardVariantsSignsAndStrippedMinus) {
    PrepaySlipContext c;
    // A fixed time makes the printed dates predictable: layout "5" writes 2026-12-17 and "17"
    // writes 20261217.
    c.now = QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7));
    c.operatorName = "演示收费员";
    c.loginId = "demo";
    c.loginUpper = "DEMO";
    c.cardFeeLabel = "诊疗卡押金:";
    c.idNumber = "440100";
    TPrepayReceiptTexts t = deposit("100");
    t.CardDepositFlag = "";  // some callers pass it empty: the card variant
    t.CardDeposit = "";
    QStringList l = PrepaySlipTexts("5", false, t, c);
    EXPECT_EQ(l.value(6), "壹佰元整(￥100.00 )");  // net = amt when text 12 is empty
    // The empty card deposit counts as zero and prints as .00, since this money format drops a
    // zero before the point; the last check of the test shows the same with .50.
    EXPECT_EQ(l.value(8), "(诊疗卡押金:.00)");
    EXPECT_EQ(l.value(2), "2026-12-17");
    EXPECT_EQ(l.value(3), "演示收费员/DEMO");
    EXPECT_EQ(l.size(), 13);

    // The flag "0" selects the ordinary variant: the balance line appears and the card deposit
    // line becomes empty.
    t.CardDepositFlag = "0";
    t.BalanceAfter = "300";
    l = PrepaySlipTexts("5", false, t, c);
    EXPECT_EQ(l.value(7), "结存数：(￥300.00)");
    EXPECT_TRUE(l.value(8).isEmpty());

    // The same negative amount is treated by layout: "17" prints 120.50 and words without a sign,
    // while "10" keeps the minus behind the currency sign.
    TPrepayReceiptTexts r = deposit("-120.5");
    l = PrepaySlipTexts("17", true, r, c);
    EXPECT_EQ(l.value(6), "120.50");
    EXPECT_EQ(l.value(7), "壹佰贰拾元零伍角整");
    EXPECT_EQ(l.value(2), "20261217");
    l = PrepaySlipTexts("10", true, r, c);
    EXPECT_EQ(l.value(6), "￥-120.50");
    EXPECT_EQ(l.value(11), "440100,");
    // The format in the settings and the library's layout number are not the same thing: "12" is
    // layout 11. A format that is not a slip, such as "13", gives -1.
    EXPECT_EQ(PrepaySlipLayout("12"), 11);
    EXPECT_EQ(PrepaySlipLayout("13"), -1);
    EXPECT_EQ(FormatHashMoney(Money::parse("0.5")), ".50");
}

// Every refund layout prints the same whichever sign the caller gave the amount: the refund
// entry makes it negative first.
TEST_F(Receipts, RefundAmountsPrintAlikeWhateverTheCallersSign) {
    for (const char* format : {"5", "6", "8", "10", "12", "14", "17", "18", "19"}) {
        LoadedParameters.SF_YJJDGS0 = format;
        // The journal grows with each call, so it is removed for each format; the two lines read
        // below are then the two calls just made.
        QFile::remove(folder.file("journal.log"));
        EXPECT_TRUE(PrintPrepayRefundReceipt(deposit("50")));
        EXPECT_TRUE(PrintPrepayRefundReceipt(deposit("-50")));
        const QStringList j = journal();
        ASSERT_EQ(j.size(), 2) << format;
        EXPECT_EQ(j[0], j[1]) << format;
        EXPECT_TRUE(j[0].startsWith(QStringLiteral("MZSF_MZYJJD0_Print|%1|1|0|").arg(PrepaySlipLayout(format)))) << format;
        // A second minus would show that the sign was added to an amount that already had one.
        EXPECT_FALSE(j[0].contains("--")) << format;
    }
    // layouts 10 and 18 show one minus sign after "￥-", 5 and 6 none
    LoadedParameters.SF_YJJDGS0 = "18";
    QFile::remove(folder.file("journal.log"));
    PrintPrepayRefundReceipt(deposit("50"));
    EXPECT_TRUE(journal().value(0).contains("|￥-50.00|")) << journal().value(0).toStdString();
}

TEST_F(Receipts, BlankAmountPrintsNothingInAnyFormat) {
    // The list mixes slips, sheets, the empty-handed default 0 and the unlisted 99, so the check
    // for a blank amount has to come before the choice of a route. Blanks alone count as no
    // amount, and the caller gets false without a box.
    for (const char* format : {"0", "4", "5", "11", "12", "20", "21", "99"}) {
        LoadedParameters.SF_YJJDGS0 = format;
        EXPECT_FALSE(PrintPrepayReceipt(deposit("   "))) << format;
        EXPECT_FALSE(PrintPrepayRefundReceipt(deposit("   "))) << format;
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

TEST_F(Receipts, LibraryTextsAreCutAt255BytesAndPreviewFlagFollowsTheRoutine) {
    LoadedParameters.SF_YJJDGS0 = "19";
    TPrepayReceiptTexts t = deposit();
    t.PayingUnit = QString(200, u'单');  // 400 GBK bytes
    EXPECT_TRUE(PrintPrepayReceiptDirect(t));
    EXPECT_TRUE(PreviewPrepayReceipt(t));
    const QStringList j = journal();
    ASSERT_EQ(j.size(), 2);
    const QStringList f = j[0].split(u'|');
    EXPECT_EQ(f.value(3), "0");
    EXPECT_EQ(j[1].split(u'|').value(3), "1");
    // Each character takes two GBK bytes, so 127 of them fill 254. The cut falls between
    // characters, never inside one, which would leave half a character at the end of the text.
    EXPECT_EQ(f.value(4 + 8), QString(127, u'单'));  // 254 bytes: the 128th character would pass 255
    // no identity row: the identity number stays empty
    EXPECT_EQ(f.value(4), "");
}

TEST_F(Receipts, DepositCountOfFormat12AndItsReprint) {
    LoadedParameters.SF_YJJDGS0 = "12";
    testdb::exec("update BM_BRXXB0 set BRZJLX = '身份证', BRZJBH = '440100198001150011' where BRID00 = 1");
    // Two deposits and one negative movement are added for the patient, and the slip shows 2 as
    // its count.
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00) values"
                 " (99001, 1, 1, 20, '20261201', '08:00:00', 1, '0'), (99002, 1, 1, 30, '20261202', '08:00:00', 8, '0'),"
                 " (99003, 1, 1, -5, '20261203', '08:00:00', 1, '1')");
    PrintPrepayReceipt(deposit());
    TPrepayReceiptTexts reprint = deposit();
    // The word is recognised despite the blanks around it. The slip then leaves the count empty,
    // as a number worked out today need not match the one on the first print.
    reprint.ReceiptNo = " 补打 ";
    PrintPrepayReceipt(reprint);
    // The rows are removed before the checks, because a failed ASSERT would leave the function and
    // skip the removal.
    testdb::exec("delete from SF_BRJFB0 where DJH000 between 99001 and 99003");
    testdb::exec("update BM_BRXXB0 set BRZJLX = null, BRZJBH = null where BRID00 = 1");
    const QStringList j = journal();
    ASSERT_EQ(j.size(), 2);
    EXPECT_EQ(j[0].split(u'|').value(4 + 9), "2");
    EXPECT_EQ(j[1].split(u'|').value(4 + 9), "");
}

// A reprint from the movement query prints its number marked, on the sheets and on the slips.
TEST_F(Receipts, AReprintsNumberIsMarkedOnEveryLayoutThatPrintsIt) {
    LoadedParameters.MZYJJD = "N";
    for (const char* format : {"0", "11", "4"}) {
        for (const bool refund : {false, true}) {
            LoadedParameters.SF_YJJDGS0 = format;
            PrepayReceiptReprintMark = "Y";
            refund ? PrintPrepayRefundReceipt(deposit()) : PrintPrepayReceipt(deposit());
            // The mark is a global that stays set until someone resets it; left at "Y" it would
            // mark the unmarked print that follows.
            PrepayReceiptReprintMark = "N";
            EXPECT_TRUE(previewText().contains("补打:0070001")) << format << " " << refund << previewText().toStdString();
            for (TFormRpPreview* p : previews()) delete p;
            refund ? PrintPrepayRefundReceipt(deposit()) : PrintPrepayReceipt(deposit());
            EXPECT_FALSE(previewText().contains("补打")) << format << " " << refund;
            for (TFormRpPreview* p : previews()) delete p;
        }
    }
    // MZYJJD is still "N" here, yet the receipt arrives in the journal: the slip format goes to
    // the library and opens no preview.
    LoadedParameters.SF_YJJDGS0 = "17";
    PrepayReceiptReprintMark = "Y";
    PrintPrepayReceipt(deposit());
    PrepayReceiptReprintMark = "N";
    PrintPrepayReceipt(deposit());
    const QStringList j = journal();
    ASSERT_EQ(j.size(), 2);
    EXPECT_TRUE(j[0].contains("补打:0070001")) << j[0].toStdString();
    EXPECT_FALSE(j[1].contains("补打")) << j[1].toStdString();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

TEST_F(Receipts, FormatRoutesAndTheRefundSheetsWords) {
    struct {
        const char* format;
        bool refund;
        const char* expect;  // a text of the preview's page
    } cases[] = {
        {"0", false, "门诊预交金收款凭条"}, {"21", false, "请病友就诊后当天必须到收费窗口刷卡结算打印发票"},
        {"0", true, "门诊预交金退款凭条(现金)"}, {"20", true, "IC卡账户余额:"},
        {"11", false, "门诊预交金收款凭条"}, {"4", false, "示范一院门诊预交金收据"},
        {"13", false, "此条作为审核凭据"},  {"", true, "门诊预交金退款凭条"},
    };
    LoadedParameters.MZYJJD = "N";
    for (const auto& c : cases) {
        LoadedParameters.SF_YJJDGS0 = c.format;
        // The expected words tell the routes apart. An empty format with a refund falls back to a
        // refund sheet, and "13", which has no route of its own in the list of slips, ends at the
        // two-part receipt.
        c.refund ? PrintPrepayRefundReceipt(deposit()) : PrintPrepayReceipt(deposit());
        EXPECT_TRUE(previewText().contains(QString::fromUtf8(c.expect))) << c.format << " " << c.refund;
        for (TFormRpPreview* p : previews()) delete p;
    }
    // the refund sheet: the words of the absolute amount, the minus sign only when asked for
    LoadedParameters.SF_YJJDGS0 = "0";
    LoadedParameters.SF_YJJTKJESFXSFS = "Y";
    PrintPrepayRefundReceipt(deposit("-50"));
    // The sign appears only in front of the digits; the amount in words is always that of the
    // positive 50.
    EXPECT_TRUE(previewText().contains("伍拾元整(￥-50.00)")) << previewText().toStdString();
    EXPECT_TRUE(boxes().isEmpty());  // cash: no bank notice question
}

// Each preview reprints its own receipt on stationery, even after another receipt was printed.
TEST_F(Receipts, EachPreviewKeepsItsOwnCopyForTaoda) {
    LoadedParameters.SF_YJJDGS0 = "21";
    LoadedParameters.MZYJJD = "N";
    LoadedParameters.SF_YJJDSFTD = "Y";
    TPrepayReceiptTexts first = deposit();
    first.PatientName = "第一位";
    PrintPrepayReceipt(first);
    ASSERT_EQ(previews().size(), 1);
    TFormRpPreview* p = previews().first();
    TPrepayReceiptTexts second = deposit();
    second.PatientName = "第二位";
    // The second receipt goes straight to the printer, so the first preview stays the only one
    // while whatever the routines keep about the last receipt now belongs to the second.
    LoadedParameters.MZYJJD = "Y";
    PrintPrepayReceipt(second);
    // The second receipt's PDF goes first, so the file read below can only come from the preview's
    // own button.
    QFile::remove(folder.file("default.pdf"));
    // Sets the state of the stationery box from the parameters; SF_YJJDSFTD "Y" above is what
    // makes it come up checked.
    p->UpdateStatus();
    ASSERT_TRUE(p->cdPrintPart->isChecked());
    p->BtnPrintClick();
    const PdfFacts pdf = ReadPdf(folder.file("default.pdf"));
    ASSERT_EQ(pdf.pages, 1) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(pdf.pageTexts[0].contains("第一位"));
    EXPECT_FALSE(pdf.pageTexts[0].contains("第二位"));
}

TEST_F(Receipts, BrowsingPreviewCannotReprintOntoStationery) {
    LoadedParameters.SF_YJJDGS0 = "0";
    LoadedParameters.MZYJJD = "N";
    LoadedParameters.SF_YJJDSFTD = "Y";
    TPrepayReceiptTexts t = deposit();
    // This text in place of a receipt number tells the routine that someone is only browsing, and
    // the preview then offers no print onto stationery although the parameter allows it.
    t.ReceiptNo = "查询浏览";
    PrintPrepayReceipt(t);
    ASSERT_EQ(previews().size(), 1);
    previews().first()->UpdateStatus();
    EXPECT_FALSE(previews().first()->cdPrintPart->isEnabled());
    EXPECT_FALSE(previews().first()->cdPrintPart->isChecked());
    // The two-part receipt of the other formats carries the receipt number in its stub's serial.
    for (TFormRpPreview* p : previews()) delete p;
    ASSERT_TRUE(previews().isEmpty());
    LoadedParameters.SF_YJJDGS0 = "13";
    PrintPrepayReceipt(t);
    ASSERT_EQ(previews().size(), 1);
    previews().first()->UpdateStatus();
    EXPECT_FALSE(previews().first()->cdPrintPart->isEnabled());
    EXPECT_FALSE(previews().first()->cdPrintPart->isChecked());
}

TEST_F(Receipts, ReportTemplateRouteFillsTheMovementOrSaysTheTemplateIsMissing) {
    LoadedParameters.SF_YJJDGS0 = "0";
    LoadedParameters.SF_YJJFPSFSYXGS = "Y";
    LoginIniSettings.InvoicePrinter = "默认打印机";
    // The template folder is the test's own and still empty, so the first call fails with the box.
    // Copying the file in is the only change before the second call succeeds.
    SetPrintTemplateFolder(folder.path());
    EXPECT_FALSE(PrintPrepayReceipt(deposit()));
    EXPECT_TRUE(boxes().join(u'\n').contains("门诊预缴金格式.fr3 打印模板不存在，请和管理员联系！"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_SOURCE_TEMPLATES "/门诊预缴金格式.fr3"), folder.file("门诊预缴金格式.fr3")));
    // Its number is the 5001 that deposit() carries: this route fills the template from the stored
    // movement, so the row must exist while printing.
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00) values"
                 " (5001, 1, 1, 100, '20261217', '09:00:00', 1, '现金', '0')");
    EXPECT_TRUE(PrintPrepayReceipt(deposit())) << boxes().join(u'\n').toStdString();
    testdb::exec("delete from SF_BRJFB0 where DJH000 = 5001");
    SetPrintTemplateFolder(QString());
    const PdfFacts pdf = ReadPdf(folder.file("default.pdf"));
    KeepForLooking(folder.file("default.pdf"));
    ASSERT_EQ(pdf.pages, 1);
    const QString text = pdf.pageTexts[0];
    EXPECT_TRUE(text.contains("壹佰元整")) << text.toStdString();
    EXPECT_TRUE(text.contains("0070001"));
    EXPECT_TRUE(text.contains("张三"));
}

// The receipts as a person sees them: each format's preview and data-only form, filled through the
// routines, as PDF pages of the form's own size (with KAVREL_PRINT_OUT set, kept to be looked at).
TEST_F(Receipts, EveryReceiptFormatAsFilledPdfPages) {
    struct {
        const char* format;
        bool refund;
        const char* name;
        const char* preview;  // a text the preview's page shows
        const char* direct;   // a value the data-only page prints
    } cases[] = {
        {"0", false, "deposit_sheet", "门诊预交金收款凭条", "壹佰元整(￥100.00)"},
        {"11", false, "deposit_sheet11", "门诊预交金收款凭条", "壹佰元整(￥100.00)"},
        {"21", false, "deposit_sheet21", "请病友就诊后当天必须到收费窗口刷卡结算打印发票", "壹佰元整(￥100.00)"},
        {"0", true, "refund_sheet", "门诊预交金退款凭条(现金)", "壹佰元整(￥100.00)"},
        {"20", true, "refund_sheet20", "IC卡账户余额:", "壹佰元整(￥100.00)"},
        {"4", false, "two_copy", "示范一院门诊预交金收据", "(收款)壹佰元整"},
        {"4", true, "two_copy_refund", "示范一院门诊预交金收据", "(退款)"},
        {"13", false, "two_part", "此条作为审核凭据", "壹佰元整"},
        {"13", true, "two_part_refund", "门诊预交金退款凭条", "壹佰元整"},
    };
    for (const auto& c : cases) {
        LoadedParameters.SF_YJJDGS0 = c.format;
        const QString name = QString::fromUtf8(c.name);
        // Each case runs twice: "N" gives the complete page in a preview, saved as a PDF here, and
        // "Y" gives only the values meant for preprinted paper, sent to the default printer.
        LoadedParameters.MZYJJD = "N";
        c.refund ? PrintPrepayRefundReceipt(deposit()) : PrintPrepayReceipt(deposit());
        ASSERT_EQ(previews().size(), 1) << c.name;
        const QString shown = folder.file(name + "_preview.pdf");
        ASSERT_TRUE(previews().first()->Document().writePdf(shown));
        for (TFormRpPreview* p : previews()) delete p;
        LoadedParameters.MZYJJD = "Y";
        // The default printer's file is removed first, so the rename below succeeds only if this
        // very case has printed.
        QFile::remove(folder.file("default.pdf"));
        c.refund ? PrintPrepayRefundReceipt(deposit()) : PrintPrepayReceipt(deposit());
        const QString printed = folder.file(name + "_print.pdf");
        ASSERT_TRUE(QFile::rename(folder.file("default.pdf"), printed)) << c.name;
        for (const auto& [file, text] : {std::pair{shown, c.preview}, std::pair{printed, c.direct}}) {
            KeepForLooking(file);
            const PdfFacts pdf = ReadPdf(file);
            ASSERT_EQ(pdf.pages, 1) << file.toStdString();
            // Blanks are taken out of both sides, because text read back from a PDF may be spaced
            // differently from the text that was drawn.
            const QString page = QString(pdf.pageTexts[0]).remove(u' ');
            EXPECT_TRUE(page.contains(QString::fromUtf8(text).remove(u' '))) << file.toStdString() << "\n" << pdf.pageTexts[0].toStdString();
            EXPECT_TRUE(page.contains("张三")) << file.toStdString();
        }
    }
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    // the data-only two-copy form never prints the movement number
    auto print4 = MakePrepayReceiptForm(PrepayForm::TwoCopyPrint);
    SetDataLabel(*print4, "qrlbPJH000", "5001");
    EXPECT_FALSE(RenderReport(*print4).plainText().contains("5001"));
}

// A refund paid other than in cash asks for the bank's refund notice after the sheet's preview.
TEST_F(Receipts, BankRefundNoticeIsAskedForAfterANonCashRefund) {
    LoadedParameters.SF_YJJDGS0 = "0";
    LoadedParameters.MZYJJD = "N";
    // The notice is a second preview, so the count is 2 only when the question was asked and
    // answered with yes. Declining it still leaves the refund sheet, and the routine returns true
    // in all three cases.
    struct {
        const char* method;
        bool answer;
        bool asked;
        int previews;
    } cases[] = {{"银行卡", true, true, 2}, {"转账", false, true, 1}, {"现金", true, false, 1}};
    for (const auto& c : cases) {
        TPrepayReceiptTexts t = deposit("50");
        t.Method = QString::fromUtf8(c.method);
        t.PayingUnit = "某某公司";
        t.Bank = "工商银行";
        DialogHook::clear();
        DialogHook::pushAnswer(c.answer);
        EXPECT_TRUE(PrintPrepayRefundReceipt(t));
        EXPECT_EQ(boxes().contains("确认:打印门诊预交金银行退款通知单吗?"), c.asked) << c.method;
        EXPECT_EQ(previews().size(), c.previews) << c.method;
        if (c.previews == 2) {
            // The order of the windows is not something to rely on, so the notice is picked out by
            // its title text.
            TFormRpPreview* notice = nullptr;
            for (TFormRpPreview* p : previews())
                if (p->Document().plainText().contains("门诊预交金银行退款通知单")) notice = p;
            ASSERT_NE(notice, nullptr);
            const QString file = folder.file("bank_refund_notice.pdf");
            ASSERT_TRUE(notice->Document().writePdf(file));
            KeepForLooking(file);
            const QString page = ReadPdf(file).pageTexts.value(0);
            // The notice shows the amount without a sign, although the refund entry turns it
            // negative on the way.
            EXPECT_TRUE(page.contains("伍拾元整(￥50.00)")) << page.toStdString();
            EXPECT_TRUE(page.contains("工商银行"));
            EXPECT_TRUE(page.contains("某某公司"));
        }
        for (TFormRpPreview* p : previews()) delete p;
    }
}

TEST(PrepayTemplates, ShippedDefaultTemplatesHoldTheNamedTexts) {
    struct {
        const char* file;
        ReportDocument (*make)();
        const char* names[3];
    } cases[] = {{"门诊预缴金格式.fr3", &PrepayReceiptDefaultTemplate, {"M_XLH00", "M_jkdx", "M_zhjedx"}},
                 {"MZBLSY.fr3", &RecordFrontPageDefaultTemplate, {"BRXM00", "BRBLH0", "GHH000"}}};
    for (const auto& c : cases) {
        const QString path = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(c.file);
        // With the variable set, the shipped file is written anew from the template built in code
        // and then read back, so such a run checks saving and loading instead of the file as it
        // was.
        if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) { ASSERT_TRUE(c.make().save(path)); }
        ReportDocument doc;
        ASSERT_TRUE(doc.load(path)) << c.file;
        for (const char* n : c.names) EXPECT_FALSE(doc.textsNamed(0, QString::fromUtf8(n)).isEmpty()) << n;
        // The same number of drawing operations on the first page is a cheap sign that the shipped
        // file and the template in code have not drifted apart. A changed text or position would
        // not be noticed here.
        EXPECT_EQ(doc.pages.first().ops.size(), c.make().pages.first().ops.size());
    }
}

}  // namespace test_prepayreceipts
