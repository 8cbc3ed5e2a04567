#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/loginini.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/lists/prescriptionlist.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "shell/windowregistry.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace test_prescriptionlist {
namespace {

constexpr qint64 kThreeWindows = 9000000000041, kWalkIn = 9000000000042, kRefund = 9000000000043;

QList<ReportOp> OpsNamed(const ReportDocument& doc, const QString& name) {
    QList<ReportOp> out;
    for (const ReportPage& p : doc.pages)
        for (const ReportOp& op : p.ops)
            if (op.name == name) out << op;
    return out;
}

QString TextOf(const ReportDocument& doc, const QString& name) {
    const QList<ReportOp> ops = OpsNamed(doc, name);
    return ops.isEmpty() ? QStringLiteral("<none>") : doc.resolvedText(ops.first(), 0);
}

int ListRowsLeft() { return testdb::scalar("select count(*) from BM_MZCFQD_TEMP00").toInt(); }

class Lists : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoadedParameters;
        savedIni_ = LoginIniSettings;
        savedSession_ = LoginSession;
        savedStartup_ = StartupDefaultPrinter;
        TLoadedParameters& p = LoadedParameters;
        p.SF_SFYDDYJ = "Y";
        p.MZFP00 = "";
        p.SF_MZQDXJSFXSZDYH = "Y";
        p.SF_BRCFQDSFXSTXM = "N";
        p.SF_FYQDBZXXNR = "谢谢您的合作";
        p.SF_FYQDBZXXNR_BZ0000 = "处方清单备注显示内容";
        LoginSession.HospitalName = "示范市第一人民医院";
        LoginSession.DeptHospitalYYBZ10 = "地址:示范路1号";
        LoginSession.DeptHospitalYYBZ20 = "电话:0592-1234567";
        LoginSession.OperatorName = "演示收费员";
        AddPdfPrinter("其他打印机", folder.file("list.pdf"));
        AddPdfPrinter("默认打印机", folder.file("default.pdf"));
        StartupDefaultPrinter = "默认打印机";
        SetDefaultPrinter("默认打印机");
        LoginIniSettings.OtherPrinter = "其他打印机";
        SetPreviewsHidden(true);
        // the pages show one fixed day
        testdb::exec("update SF_BRXXB0 set GHRQ00 = '20261217' where GHID00 in (9841, 9844);"
                     "update SF_JZB000 set JZRQ00 = '20261217' where JZDH00 between 9000000000041 and 9000000000044");
    }
    void TearDown() override {
        SetPreviewsHidden(false);
        LoadedParameters = saved_;
        LoginIniSettings = savedIni_;
        LoginSession = savedSession_;
        StartupDefaultPrinter = savedStartup_;
        RemovePdfPrinters();
        DialogHook::clear();
        DbTest::TearDown();
    }

    // The list as the routine lays it out, at a fixed print time.
    ReportDocument Render(qint64 settlement, const QString& registration, bool quib) {
        TPrescriptionFeeListData data;
        EXPECT_TRUE(LoadPrescriptionFeeList(QString::number(settlement), registration, quib, data));
        data.serverTime = QDateTime(QDate(2026, 12, 17), QTime(10, 30, 5));
        data.serverDate = "20261217";
        TfrmMZSF_CFQD00_Preview form(quib);
        form.Fill(data);
        return RenderReport(form.QuickRep1);
    }

    TempFolder folder;

private:
    TLoadedParameters saved_;
    TLoginIniSettings savedIni_;
    TLoginSession savedSession_;
    QString savedStartup_;
};

TEST(ListRegistration, TheReprintMarkAndTheNumberAfterIt) {
    struct Case {
        const char* text;
        const char* number;
        bool reprint, given;
    };
    const Case cases[] = {
        {"000000009841", "000000009841", false, true}, {"补123", "123", true, true}, {"补", "0", true, false},
        {"补0", "0", true, false},   {"0", "0", false, false}, {"", "0", false, false},
        {"  ", "0", false, false},   {"12补34", "34", true, true}, {"补1补2", "1补2", true, true},
    };
    for (const Case& c : cases) {
        const TListRegistration r = ParseListRegistration(QString::fromUtf8(c.text));
        EXPECT_EQ(r.number, QString::fromUtf8(c.number)) << c.text;
        EXPECT_EQ(r.reprint, c.reprint) << c.text;
        EXPECT_EQ(r.given, c.given) << c.text;
    }
}

TEST(ListBar, TenPixelsForEachByteUpToTheFirstBlank) {
    struct Case {
        const char* heading;
        int px;
    };
    const Case cases[] = {{"中药房 取药窗口", 70}, {"  中药房 取药 ", 70}, {"门诊西药房 取药窗口", 110},
                          {"其他 收费项目", 50},   {"A1 B", 30},           {"中药房", 0},
                          {"", 0},                 {"   ", 0}};
    for (const Case& c : cases) EXPECT_EQ(PrescriptionListBarPixels(QString::fromUtf8(c.heading)), c.px) << c.heading;
}

// Both forms' pages compared as text at their positions, the reprint mark, the barcode against the
// reference encoder, each heading's bar and the Quib form's third line.
TEST_F(Lists, GoldenPagesOfBothForms) {
    LoadedParameters.SF_BRCFQDSFXSTXM = "Y";
    const ReportDocument plain = Render(kThreeWindows, "补000000009841", false);
    ExpectGoldenPdfText(plain, "prescription_list", folder.file("prescription_list.pdf"));
    const ReportDocument quib = Render(kThreeWindows, "000000009841", true);
    ExpectGoldenPdfText(quib, "prescription_list_quib", folder.file("prescription_list_quib.pdf"));

    EXPECT_TRUE(TextOf(plain, "QRLabel2").endsWith("[补打]"));
    EXPECT_FALSE(TextOf(quib, "QRLabel2").contains("[补打]"));
    EXPECT_EQ(TextOf(quib, "qrlbZYJJ"), "450元");  // cash, transfer and bank card; not the e-wallet refund
    EXPECT_EQ(TextOf(quib, "qrlbYE"), "430元");
    EXPECT_EQ(TextOf(plain, "qrlbGHH"), "000000009841(1000008000041)");
    EXPECT_EQ(TextOf(plain, "qrlbZYS"), "1");
    // the title moved 40 pixels right for the barcode
    EXPECT_NEAR(OpsNamed(plain, "QRLabel2").first().rect.center().x(), 6 + 92.8 + 40 * 25.4 / 96, 0.01);

    // bars: 10 pixels a byte of each window's name and its blank, none on the other rows
    QList<double> bars;
    for (const ReportOp& op : OpsNamed(plain, "QRShape1")) bars << op.rect.width() * 96 / 25.4;
    ASSERT_EQ(bars.size(), 4);
    const double expected[] = {110, 70, 90, 50};  // 门诊西药房, 中药房, 急诊药房, 其他
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bars[i], expected[i], 0.01) << i;
    EXPECT_NEAR(OpsNamed(plain, "QRShape1").first().penMm, 6 * 25.4 / 96, 1e-9);

    // the barcode's modules are the reference encoder's
    const QList<ReportOp> code = OpsNamed(plain, "QRDuckBarcode1");
    ASSERT_EQ(code.size(), 1);
    const QImage& img = code.first().image;
    const int y = img.height() / 2;
    int first = 0;
    while (first < img.width() && qAlpha(img.pixel(first, y)) < 128) ++first;
    const std::vector<bool> reference = ReferenceCode128Modules("000000009841");
    std::vector<bool> modules;
    for (int m = 0; m < int(reference.size()); ++m) {
        const QRgb px = img.pixel(first + m * 6 + 3, y);
        modules.push_back(qAlpha(px) > 128 && qGray(px) < 128);
    }
    EXPECT_EQ(modules, reference);

    // the items add up to the settlement's total
    Money sum;
    for (const ReportOp& op : OpsNamed(plain, "JE0000")) sum += Money::parse(op.text);
    EXPECT_EQ(sum.toString(), "162.60");
    EXPECT_EQ(TextOf(plain, "qrlbHJJE"), "162.60");
    EXPECT_EQ(ListRowsLeft(), 0);

    // without the parameter no barcode and the title stays
    LoadedParameters.SF_BRCFQDSFXSTXM = "N";
    const ReportDocument off = Render(kThreeWindows, "000000009841", false);
    EXPECT_TRUE(OpsNamed(off, "QRDuckBarcode1").isEmpty());
    EXPECT_NEAR(OpsNamed(off, "QRLabel2").first().rect.center().x(), 6 + 92.8, 0.01);
}

// The header of a charge without registration comes from the settlement and its receipt use.
TEST_F(Lists, WithoutRegistrationAndWithoutAVisitRow) {
    for (const char* reg : {"", "0", "补", "补0"}) {
        const ReportDocument doc = Render(kWalkIn, QString::fromUtf8(reg), false);
        SCOPED_TRACE(reg);
        EXPECT_EQ(TextOf(doc, "qrlbXM"), "过路客");
        EXPECT_EQ(TextOf(doc, "qrlbFB"), "自费");
        EXPECT_EQ(TextOf(doc, "qrlbJZSJ"), "2026年12月17日");
        for (const char* empty : {"qrlbKS", "qrlbYS", "qrlbGHH", "qrlbNL"}) EXPECT_EQ(TextOf(doc, empty), "") << empty;
        EXPECT_EQ(TextOf(doc, "qrlbHJJE"), "35.00");
        EXPECT_EQ(TextOf(doc, "qrlbFPLSH"), "发票流水号:9000000000042");
        EXPECT_EQ(TextOf(doc, "QRLabel2").endsWith("[补打]"), QString::fromUtf8(reg).contains(u'补'));
    }
    // a registration the view does not know: the visit fields stay empty and the total "0.00"
    const ReportDocument none = Render(kThreeWindows, "000000009999", false);
    EXPECT_EQ(TextOf(none, "qrlbXM"), "");
    EXPECT_EQ(TextOf(none, "qrlbHJJE"), "0.00");
    EXPECT_EQ(TextOf(none, "qrlbFPLSH"), "发票流水号:");
    EXPECT_EQ(TextOf(none, "qrlbJZSJ"), "2000年01月01日");
    // no deposits on the Quib form
    const ReportDocument quib = Render(kWalkIn, "0", true);
    EXPECT_EQ(TextOf(quib, "qrlbZYJJ"), "0元");
    EXPECT_EQ(TextOf(quib, "qrlbYE"), "0元");
    EXPECT_EQ(GetPrepayAmountText(QString::number(kWalkIn), "1"), "0元");
    EXPECT_EQ(GetPrepayAmountText(QString::number(kThreeWindows), "0"), "450元");
    // a refund lists its negative lines and total
    const ReportDocument refund = Render(kRefund, "000000009841", false);
    EXPECT_EQ(TextOf(refund, "qrlbHJJE"), "-50.00");
    EXPECT_EQ(ListRowsLeft(), 0);
}

TEST_F(Lists, HeadNoteRemarkAndTheHospitalLines) {
    struct Case {
        const char* remark;
        const char* shown;
    };
    // the label starts with a caption of its own, so a label left alone shows it and an empty remark
    // set on it does not
    const Case cases[] = {{"处方清单备注显示内容", "<caption>"}, {"请核对药品", "请核对药品"}, {"", ""}, {"  ", "  "}};
    for (const Case& c : cases) {
        LoadedParameters.SF_FYQDBZXXNR_BZ0000 = QString::fromUtf8(c.remark);
        TPrescriptionFeeListData data;
        ASSERT_TRUE(LoadPrescriptionFeeList(QString::number(kThreeWindows), "000000009841", false, data));
        data.serverTime = QDateTime(QDate(2026, 12, 17), QTime(10, 30, 5));
        data.serverDate = "20261217";
        TfrmMZSF_CFQD00_Preview form(false);
        form.QuickRep1.item("qrlbHeadNote")->text = "<caption>";
        form.Fill(data);
        EXPECT_EQ(form.QuickRep1.item("qrlbHeadNote")->text, QString::fromUtf8(c.shown)) << c.remark;
        const ReportDocument doc = RenderReport(form.QuickRep1);
        EXPECT_EQ(TextOf(doc, "qrlbFootNote"), "谢谢您的合作");
        EXPECT_EQ(TextOf(doc, "qrlbYYBZ"), "地址:示范路1号   电话:0592-1234567");
        EXPECT_EQ(TextOf(doc, "qrlbDYRQ"), "2026.12.17 10:30:05");
    }
}

// A heading without a blank gets no bar; a blank remark on a row narrows the name from then on.
TEST_F(Lists, RowHooksOnOwnRows) {
    TfrmMZSF_CFQD00_Preview form(false);
    form.qryGetCFMX = ReportRows({"FYCK00", "MC0000", "BZ0001", "LENBZ1", "JE0000"});
    form.qryGetCFMX.append({"中药房", {}, {}, {}, {}});
    form.qryGetCFMX.append({"中药房 一号窗口", {}, {}, {}, {}});
    form.qryGetCFMX.append({{}, "甲", "  ", "2", "1.00"});
    form.qryGetCFMX.append({{}, "乙", {}, {}, "2.00"});
    const ReportDocument doc = RenderReport(form.QuickRep1);
    const QList<ReportOp> bars = OpsNamed(doc, "QRShape1");
    ASSERT_EQ(bars.size(), 1);
    EXPECT_NEAR(bars.first().rect.width(), 70 * 25.4 / 96, 1e-9);
    const QList<ReportOp> names = OpsNamed(doc, "MC0000");
    ASSERT_EQ(names.size(), 4);
    EXPECT_NEAR(names[0].rect.width(), 41.3, 1e-9);
    EXPECT_NEAR(names[2].rect.width(), 141 * 25.4 / 96, 1e-9);
    EXPECT_NEAR(names[3].rect.width(), 141 * 25.4 / 96, 1e-9);  // not set back
}

// MZFP00 empty or "Y" prints at once, no preview.
TEST_F(Lists, PrintsOnTheOtherPrinterFromTheRegistryAndLeavesNoRows) {
    for (const char* flag : {"", "Y"}) {
        SCOPED_TRACE(flag);
        LoadedParameters.MZFP00 = QString::fromLatin1(flag);
        QFile::remove(folder.file("list.pdf"));
        ASSERT_TRUE(IsWindowClassRegistered("PrintPrescriptionFeeList"));
        TWindowRequest r;
        r.className = "PrintPrescriptionFeeList";
        r.args = {{"JZDH00", QString::number(kThreeWindows)}, {"GHH000", "000000009841"}};
        EXPECT_EQ(CreateRegisteredWindow(r), nullptr);
        EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
        const PdfFacts pdf = ReadPdf(folder.file("list.pdf"));  // a (hidden) preview would print nothing
        ASSERT_EQ(pdf.pages, 1);
        EXPECT_NEAR(pdf.widthMm, 210, 0.5);
        EXPECT_NEAR(pdf.heightMm, 200, 0.5);
        EXPECT_TRUE(QRegularExpression(R"(门\s*诊\s*费\s*用\s*清\s*单)").match(pdf.pageTexts.value(0)).hasMatch());
        EXPECT_TRUE(QRegularExpression(R"(第\s*1\s*-\s*1\s*页)").match(pdf.pageTexts.value(0)).hasMatch())
            << pdf.pageTexts.value(0).toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.file("default.pdf")));
        EXPECT_EQ(ListRowsLeft(), 0);
        EXPECT_TRUE(ShownBoxes().isEmpty());
    }
}

// A list longer than a page: every page's footer counts the pages ("第 1 - 2 页", "第 2 - 2 页").
TEST_F(Lists, ALongListCountsItsPages) {
    TPrescriptionFeeListData data;
    ASSERT_TRUE(LoadPrescriptionFeeList(QString::number(kThreeWindows), "000000009841", false, data));
    data.rows = ReportRows({"FYCK00", "MC0000", "SL0000", "JE0000", "LENBZ1"});
    for (int k = 1; k <= 45; ++k) data.rows.append({{}, QStringLiteral("药品%1").arg(k), "1", "1.00", {}});
    TfrmMZSF_CFQD00_Preview form(false);
    form.Fill(data);
    SetDefaultPrinter("其他打印机");
    PrintFormDirect(form.QuickRep1);
    SetDefaultPrinter("默认打印机");
    const PdfFacts pdf = ReadPdf(folder.file("list.pdf"));
    ASSERT_EQ(pdf.pages, 2);
    KeepForLooking(folder.file("list.pdf"));
    for (int page = 1; page <= 2; ++page)
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(第\s*%1\s*-\s*2\s*页)").arg(page)).match(pdf.pageTexts.value(page - 1)).hasMatch())
            << pdf.pageTexts.value(page - 1).toStdString();
    EXPECT_TRUE(pdf.pageTexts.value(1).contains("药品45"));
}

TEST_F(Lists, RefusalsShowTheirBoxAndPrintNothing) {
    // a voided settlement: the box, the printer untouched
    SetDefaultPrinter("其他打印机");
    PrintPrescriptionFeeList("  ", "000000009841");
    EXPECT_EQ(CurrentDefaultPrinterName(), "其他打印机");
    SetDefaultPrinter("默认打印机");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "提示");
    EXPECT_EQ(DialogHook::shown().first().text, "该结算已作废,系统不允许打印该结算对应的清单信息!");
    EXPECT_EQ(DialogHook::shown().first().icon, IconQuestion);
    // the procedure refuses: its message in the detail window, no form
    for (const char* bad : {"9999999999999", "12x", "1; delete from SF_JZB000"}) {
        DialogHook::clear();
        PrintPrescriptionFeeList(bad, "0");
        ASSERT_EQ(DialogHook::shown().size(), 1) << bad;
        EXPECT_EQ(DialogHook::shown().first().kind, "detail");
        EXPECT_EQ(DialogHook::shown().first().title, "门诊处方清单读取失败,请稍候再试！");
        EXPECT_FALSE(DialogHook::shown().first().text.isEmpty());
        EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
    }
    EXPECT_EQ(testdb::scalar("select count(*) from SF_JZB000 where JZDH00 = 9000000000041"), "1");
    DialogHook::clear();
    PrintPrescriptionFeeList(QString::number(kThreeWindows), QString(13, u'9'));
    EXPECT_EQ(DialogHook::shown().value(0).kind, "detail");
    EXPECT_FALSE(QFileInfo::exists(folder.file("list.pdf")));
    EXPECT_EQ(ListRowsLeft(), 0);
}

// The caller's open unit is left as it was: each list's rows are written, read and deleted in a
// unit of the print's own, committed, so the caller's unit holds nothing of them; two lists have
// their own ids and each is deleted by its print; a desk's list still being built is not touched.
TEST_F(Lists, ACallersOpenUnitAndAnotherDeskAreLeftAlone) {
    ExecSql("update XT_XTCS00 set BZ0000 = 'open unit' where NAME00 = 'SF_SFDYQD'");
    DbConnection other(QStringLiteral("other_desk"), DbConnection::Mode::Transactional);
    other.open(testdb::params());
    other.begin(false);
    const DbResult theirs = other.execute(
        "call SP_SF_MZCFQD_TEMPTJ('000000009841', '9000000000041', null, null, null)", {}, true);
    ASSERT_EQ(theirs.rows.size(), 1);
    const QString theirId = theirs.rows.first().value(0).toString();
    const QString theirRows = "select count(*) from BM_MZCFQD_TEMP00 where ID0000 = " + theirId;
    const int built = other.execute(theirRows, {}, true).rows.first().value(0).toInt();
    ASSERT_GT(built, 0);

    PrintPrescriptionFeeList(QString::number(kThreeWindows), "000000009841");
    EXPECT_TRUE(QFileInfo::exists(folder.file("list.pdf")));
    PrintPrescriptionFeeList(QString::number(kWalkIn), "0");
    EXPECT_EQ(ReadPdf(folder.file("list.pdf")).pages, 1);
    // the caller's unit: still open, its own change unseen outside, and no lock of the list table,
    // which any write or delete of list rows in it would hold until it ends
    EXPECT_TRUE(dm().DBHis.inTransaction());
    EXPECT_NE(testdb::scalar("select BZ0000 from XT_XTCS00 where NAME00 = 'SF_SFDYQD'"), "open unit");
    const QString locks = "select count(*) from pg_locks where pid = pg_backend_pid() and relation = '%1'::regclass";
    EXPECT_EQ(dm().DBHis.execute(locks.arg("bm_mzcfqd_temp00"), {}, true).rows.first().value(0).toInt(), 0);
    EXPECT_GT(dm().DBHis.execute(locks.arg("xt_xtcs00"), {}, true).rows.first().value(0).toInt(), 0);
    // from a second session: both prints' rows gone, each under an id of its own after the other desk's
    EXPECT_EQ(ListRowsLeft(), 0);
    EXPECT_GE(testdb::scalar("select last_value from SQ_BM_MZCFQD_TEMP00_ID0000").toLongLong(), theirId.toLongLong() + 2);
    // the other desk's list is as it built it; that desk gives it up
    EXPECT_EQ(other.execute(theirRows, {}, true).rows.first().value(0).toInt(), built);
    other.rollback();
    EXPECT_EQ(ListRowsLeft(), 0);
    ExecSql("RollBack");
    EXPECT_NE(testdb::scalar("select BZ0000 from XT_XTCS00 where NAME00 = 'SF_SFDYQD'"), "open unit");
}

// MZFP00 "N" previews the list modally; the routine goes on once it is closed.
TEST_F(Lists, ModalPreviewOpensAndCloses) {
    LoadedParameters.MZFP00 = "N";
    SetPreviewsHidden(false);
    int pages = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormRpPreview*>(w); p && p->isVisible() && p->PageCount > 0) {
                pages = p->PageCount;
                p->close();
            }
    });
    timer.start(20);
    PrintPrescriptionFeeList(QString::number(kThreeWindows), "000000009841");
    timer.stop();
    EXPECT_EQ(pages, 1);
    // the closed preview freed itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TFormRpPreview*>(w), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder.file("list.pdf")));
    EXPECT_EQ(CurrentDefaultPrinterName(), "默认打印机");
}

}  // namespace
}  // namespace test_prescriptionlist
