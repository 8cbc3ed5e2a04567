// The hand-in statistics and cashier reports over the demo week of three cashiers: the cash
// statement's figures, its confirmation and handed-in amount each one unit, the amounts in words,
// the computed hand-in daily report equal to the registered sheets and leaving nothing behind, the
// accounting layout and the hand-in summary to the cent, their prints and their menu entries.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "previewpages.h"
#include "printing/printframe.h"
#include "receipts/handinreports.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "reportfixture.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace test_handinreports {

QString q(const QString& sql) { return testdb::scalar(sql); }
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
QDate date(int offset) { return AppClock::now().date().addDays(offset); }
QString day(int offset) { return date(offset).toString("yyyyMMdd"); }
Money cell(const TGridQuery* rows, int row, const QString& field) {
    return Money::fromDbText(rows->Field(row, rows->FieldIndex(field)).AsString());
}
int rowOf(const TGridQuery* rows, const QString& field, const QString& value) {
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (rows->DisplayText(r, field).trimmed() == value) return r;
    return -1;
}
// The demo week's sheet of cashier n (1 李娜, 2 刘洋, 3 陈静) of `days` ago.
qint64 sheet(int n, int days) { return 9400000 + n * 10 + days; }

class HandInReports : public reportfixture::ReportTest {
protected:
    void DeskSettings() override {
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "DEMO";
        LoginSession.HospitalShortName = "示范一院";
        LoadedParameters.SF_USER_PageWidth = "210";
        LoadedParameters.SF_USER_PageHeigh = "297";
        LoadedParameters.SF_USER_PageDirect = "0";
        LoadedParameters.SF_TJKSSJ = "08:00:00";
        LoadedParameters.SF_TJJSSJ = "17:00:00";
        LoadedParameters.SF_SFYJKRBBASFYHZ = "N";
        LoadedParameters.SF_SFQYDZQB = "0";
    }
    template <class W>
    static void period(W& w, int fromDay, const QTime& from, int toDay, const QTime& to) {
        w.edFromDate->setDate(date(fromDay));
        w.edToDate->setDate(date(toDay));
        w.edFromTime->setTime(from);
        w.edToTime->setTime(to);
    }
};

// The statement lists each sheet of the week with the figures its hand-in computed; the finance
// supervisor records an amount and confirms, each committed alone; bad amounts write nothing.
TEST_F(HandInReports, TheStatementConfirmsAndRecordsEachAUnitOfItsOwn) {
    connectAs(5);
    LoginSession.OperatorName = "演示出纳";
    const qint64 s = sheet(1, 3);
    const Money due = m(QString("select sum(JKJE00) from BM_JKBPJ0 where JKDH00 = %1").arg(s));
    TfrmZYSF_BRJKQR_EDIT00 w;
    w.SetUpPages();
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    ASSERT_EQ(rowOf(rows, "GHRQ00", "李娜") >= 0, true);
    const int r = rowOf(rows, "XMHJ00", QString::number(s) + ".00");
    ASSERT_GE(r, 0);
    // cash due: the sheet's cash records to the cent; the balance before: the seventh day's shortfall
    EXPECT_EQ(cell(rows, r, "GHKS05"), due);
    EXPECT_EQ(due, m(QString("select sum(JFJE00) from SF_BRJFB0 where JKBID0 = %1 and ZFFS00 = 1").arg(s)));
    EXPECT_EQ(cell(rows, r, "GHKS01"), Money::parse("5.00"));
    EXPECT_EQ(cell(rows, r, "GHKS08"), cell(rows, r, "GHKS06") - cell(rows, r, "GHKS07"));
    EXPECT_EQ(cell(rows, r, "GHKS09"), m(QString("select sum(JFJE00) from SF_BRJFB0 where JKBID0 = %1 and ZFFS00 = 8").arg(s)));
    w.grid->SetCurrentCell(r, 0);
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_TRUE(w.BitBtn5->isEnabled());
    EXPECT_EQ(Money::parse(w.Edit1->text()), cell(rows, r, "GHKS07"));

    const QString item07 = QString("select XMJE00 from BM_JKKJMX where JKDH00 = %1 and XMBH00 = '07'").arg(s);
    const QString before = q(item07);
    struct Bad {
        const char* typed;
        const char* box;
    };
    for (const Bad& b : {Bad{"0", "今日上交金额不能为零！"}, Bad{"abc", "今日上交金额不能为零！"},
                         Bad{"1,000", "今日上交金额不能为零！"}, Bad{"12.345", "今日上交金额不正确！"}}) {
        SCOPED_TRACE(b.typed);
        DialogHook::clear();
        w.Edit1->setText(b.typed);
        w.BitBtn5->click();
        EXPECT_TRUE(ShownBoxes().contains(QString::fromUtf8(b.box))) << ShownBoxes().toStdString();
        EXPECT_EQ(q(item07), before);
    }
    DialogHook::clear();
    w.grid->SetCurrentCell(r, 0);
    w.Edit1->setText("300.50");
    DialogHook::pushAnswer(true);
    w.BitBtn5->click();
    EXPECT_EQ(m(item07), Money::parse("300.50")) << ShownBoxes().toStdString();
    EXPECT_FALSE(frmDB->DBHis.inTransaction());
    const int again = rowOf(w.qryResult, "XMHJ00", QString::number(s) + ".00");
    EXPECT_EQ(cell(w.qryResult, again, "GHKS07"), Money::parse("300.50"));

    DialogHook::clear();
    w.grid->SetCurrentCell(again, 0);
    DialogHook::pushAnswer(true);
    w.Button1->click();
    EXPECT_EQ(q(QString("select QRRY00 from bm_jkqr00 where JKDH00 = %1").arg(s)), "5") << ShownBoxes().toStdString();
    EXPECT_FALSE(frmDB->DBHis.inTransaction());
    const int confirmed = rowOf(w.qryResult, "XMHJ00", QString::number(s) + ".00");
    EXPECT_EQ(w.qryResult->DisplayText(confirmed, "BEIZHU"), "1");
    w.grid->SetCurrentCell(confirmed, 0);
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_FALSE(w.BitBtn5->isEnabled());
    // the server refuses both edits of a confirmed sheet whatever the desk shows
    for (const char* kind : {"1", "2"}) {
        const THandInEditResult again2 = EditHandInSheet(s, Money::parse("1"), kind);
        EXPECT_TRUE(again2.message.contains("已经确认")) << again2.message.toStdString();
    }
    EXPECT_EQ(m(item07), Money::parse("300.50"));
    testdb::exec(QString("delete from bm_jkqr00 where JKDH00 = %1; delete from BM_JKQRLS where JKDH00 = %1;"
                         " update BM_JKKJMX set XMJE00 = %2 where JKDH00 = %1 and XMBH00 = '07'")
                     .arg(s)
                     .arg(before));
}

// The desk's own cashier confirms no sheets: the statement's confirmation is refused on the server.
TEST_F(HandInReports, AConfirmationNeedsAConfirmer) {
    connectAs(1);
    const THandInEditResult r = EditHandInSheet(sheet(2, 1), Money(), "1");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(q(QString("select count(*) from bm_jkqr00 where JKDH00 = %1").arg(sheet(2, 1))), "0");
    EXPECT_FALSE(frmDB->DBHis.inTransaction());
}

// The second page sums item "07" per cashier with the whole sum in words and ends with "合计".
TEST_F(HandInReports, TheAmountsPageSumsItem07InWholeWords) {
    TfrmZYSF_BRJKQR_EDIT00 w;
    w.SetUpPages();
    w.DateTimePicker5->setDate(date(-7));
    w.DateTimePicker7->setDate(date(-1));
    w.BitBtn1->click();
    const TGridQuery* rows = w.qryAmounts;
    ASSERT_GT(rows->RecordCount(), 1);
    const int total = rows->RecordCount() - 1;
    EXPECT_EQ(rows->DisplayText(total, "ZWXM00"), "合计");
    const Money all = m(QString("select sum(b.XMJE00) from BM_JKB000 a join BM_JKKJMX b on b.JKDH00 = a.JKDH00 and b.XMBH00 = '07'"
                                " where a.mzbz00 = '0' and (a.JKRQ00, a.JKSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                            .arg(day(-7), day(-1)));
    EXPECT_EQ(cell(rows, total, "XMJE00"), all);
    Money cashiers;
    for (int r = 0; r < total; ++r) cashiers += cell(rows, r, "XMJE00");
    EXPECT_EQ(cashiers, all);
    // every sheet of the demo carries the cash handed in: 王芳's two of yesterday as well
    const int wang = rowOf(rows, "ZWXM00", "王芳");
    ASSERT_GE(wang, 0);
    const Money handedIn = m("select sum(JKJE00) from BM_JKBPJ0 where JKDH00 in (9100001, 9100002)");
    EXPECT_FALSE(handedIn.isZero());
    EXPECT_EQ(cell(rows, wang, "XMJE00"), handedIn);
    // the words whole, never cut at twenty characters
    const QString words = rows->DisplayText(total, "XMJE01");
    EXPECT_EQ(words, q(QString("select SF_SF_DXJE(%1)").arg(all.toDbText())));
    EXPECT_TRUE(w.BitBtn2->isEnabled());
    // by confirmation time: only the confirmed sheets
    w.chk_jkqr->setChecked(true);
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    w.DateTimePicker7->setDate(date(0));
    w.BitBtn1->click();
    const Money confirmed = m(QString("select sum(b.XMJE00) from bm_jkqr00 d join BM_JKKJMX b on b.JKDH00 = d.JKDH00 and b.XMBH00 = '07'"
                                      " where (d.QRRQ00, d.QRSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                                  .arg(day(-7), day(0)));
    EXPECT_EQ(cell(w.qryAmounts, w.qryAmounts->RecordCount() - 1, "XMJE00"), confirmed);
    // a period without sheets still ends with its "合计", empty
    w.DateTimePicker5->setDate(date(-400));
    w.DateTimePicker7->setDate(date(-399));
    w.BitBtn1->click();
    ASSERT_EQ(w.qryAmounts->RecordCount(), 1);
    EXPECT_EQ(w.qryAmounts->DisplayText(0, "ZWXM00"), "合计");
    EXPECT_TRUE(w.qryAmounts->DisplayText(0, "XMJE00").isEmpty());
}

// The daily report computes the hand-in of a period as the registration did: for each sheet of
// the week its rows equal the sheet's figures kind by kind, and no computed row stays behind.
TEST_F(HandInReports, TheDailyReportComputesWhatTheSheetTookIn) {
    TfrmMZSF_SFYJKB_RBB000 w;
    w.FillCashiers();
    EXPECT_EQ(w.edCZY000->currentText(), "演示收费员_DEMO");
    w.edCZY000->setEditText("李娜_0203");
    const qint64 s = sheet(1, 2);
    // the sheet's period: after the previous day's 17:00:00 to its own
    period(w, -3, QTime(17, 0, 1), -2, QTime(17, 0, 0));
    const QString before = q("select count(*) from BM_JKBPJ_TJ");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    ASSERT_EQ(QString::number(rows->RecordCount()), q(QString("select count(*) from BM_JKBPJ0 where JKDH00 = %1").arg(s)));
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const QString kind = rows->DisplayText(r, "pjbh00");
        SCOPED_TRACE(kind.toStdString());
        for (const char* f : {"PJHJJE", "XJJE00", "ZZJE00", "YHKJE0", "JZJE00", "GFJE00", "JKJE00"})
            EXPECT_EQ(cell(rows, r, f), m(QString("select %1 from BM_JKBPJ0 where JKDH00 = %2 and PJBH00 = %3").arg(f).arg(s).arg(kind)))
                << f;
        EXPECT_EQ(cell(rows, r, "HSZFJE"),
                  m(QString("select HSZFJE + HSYHK0 from BM_JKBPJ0 where JKDH00 = %1 and PJBH00 = %2").arg(s).arg(kind)));
    }
    // the footer: every record of the period, refunds negative, to the cent
    EXPECT_EQ(w.FooterValue(0) + w.FooterValue(8), m(QString("select sum(JFJE00) from SF_BRJFB0 where JKBID0 = %1").arg(s)));
    EXPECT_EQ(q("select count(*) from BM_JKBPJ_TJ"), before) << "the computed rows are gone after the read";
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // every cashier summed per cashier: one row each, the one without records left out
    LoadedParameters.SF_SFYJKRBBASFYHZ = "Y";
    w.edCZY000->setEditText("");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    const int li = rowOf(w.qryResult, "CZYXM0", "李娜");
    ASSERT_GE(li, 0);
    const auto shown = [&](const char* field) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i)
            if (w.grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return w.grid->Columns(i)->Visible();
        return false;
    };
    // the rows are cashiers: their column shown, the paper's two hidden
    EXPECT_TRUE(shown("CZYXM0"));
    EXPECT_FALSE(shown("PJMC00"));
    EXPECT_FALSE(shown("PJQYH0"));
    EXPECT_EQ(cell(w.qryResult, li, "JKJE00"),
              m("select sum(p.JKJE00) from BM_JKBPJ0 p join BM_JKB000 h on h.JKDH00 = p.JKDH00 where h.SFY000 = 203"));
    EXPECT_EQ(rowOf(w.qryResult, "CZYXM0", "陈静") >= 0, true);
    Money all;
    for (int r = 0; r < w.qryResult->RecordCount(); ++r) all += cell(w.qryResult, r, "PJHJJE") + cell(w.qryResult, r, "HSZFJE");
    EXPECT_EQ(all, m(QString("select sum(JFJE00) from SF_BRJFB0 where (JFRQ00, JFSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')"
                             " and JFBZ00 not in ('4', '5') and JFLBID <> 5")
                         .arg(day(-7), day(-1))));
    // summed per cashier but one cashier named: the papers again, the cashier column gone
    w.edCZY000->setEditText("李娜_0203");
    w.BtnQuery->click();
    ASSERT_GT(w.qryResult->RecordCount(), 0);
    EXPECT_FALSE(shown("CZYXM0"));
    EXPECT_TRUE(shown("PJMC00"));
    EXPECT_TRUE(shown("PJQYH0"));
}

// Cashiers typed free: a name alone when it is one employee's, refused when two share it or none
// has it; a reversed period refused; a failure keeps the list as it was.
TEST_F(HandInReports, TheDailyReportRefusesWhatNamesNoOneCashier) {
    TfrmMZSF_SFYJKB_RBB000 w;
    w.FillCashiers();
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.edCZY000->setEditText("刘洋");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int kept = w.qryResult->RecordCount();
    ASSERT_GT(kept, 0);
    struct Case {
        const char* typed;
        int fromDay, toDay;
        const char* says;
    };
    for (const Case& c : {Case{"周敏", -7, -1, "不唯一"}, Case{"无此人", -7, -1, "不存在"}, Case{"刘洋", -1, -7, "开始时间"}}) {
        SCOPED_TRACE(c.typed);
        DialogHook::clear();
        const QSignalBlocker b(w.edCZY000), f(w.edFromDate), t(w.edToDate);
        w.edCZY000->setEditText(c.typed);
        w.edFromDate->setDate(date(c.fromDay));
        w.edToDate->setDate(date(c.toDay));
        w.BtnQuery->click();
        ASSERT_EQ(DialogHook::shown().size(), 1);
        EXPECT_EQ(DialogHook::shown().first().title, "门诊收费员交款日报表统计失败!");
        EXPECT_TRUE(DialogHook::shown().first().text.contains(c.says)) << DialogHook::shown().first().text.toStdString();
        EXPECT_EQ(w.qryResult->RecordCount(), kept) << "the list keeps what it showed";
    }
    EXPECT_EQ(q("select count(*) from BM_JKBPJ_TJ"), "0");
}

// The fixed layout prints the rows, the sums and the texts; with the wallet in use the grid report.
TEST_F(HandInReports, TheDailyReportPrintsOnTheFixedLayoutOrTheGridReport) {
    TfrmMZSF_SFYJKB_RBB000 w;
    w.FillCashiers();
    w.edCZY000->setEditText("李娜_0203");
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_GT(w.qryResult->RecordCount(), 0);
    EXPECT_EQ(w.PrintTitle(), "示范一院门诊收费员李娜交款日报表");
    SetPreviewsHidden(false);
    const ReportDocument fixed = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(fixed.pageCount(), 0) << ShownBoxes().toStdString();
    const QString texts = AllPageTexts(fixed);
    EXPECT_TRUE(texts.contains("示范一院门诊收费员李娜交款日报表"));
    EXPECT_TRUE(texts.contains("时间:" + date(-7).toString("yyyy-MM-dd") + " 00:00:00 至 "));
    EXPECT_TRUE(texts.contains("操作人员:演示收费员"));
    EXPECT_TRUE(texts.contains("合   计"));
    EXPECT_TRUE(texts.contains(w.FooterValue(8).format("#,##0.00"))) << "the cash due's sum";
    EXPECT_DOUBLE_EQ(fixed.pages.first().widthMm, 213.0);
    EXPECT_DOUBLE_EQ(fixed.pages.first().heightMm, 297.1);
    fixed.writePdf("/tmp/b67-handin-daily.pdf");

    // the wallet in use: its column shown from the opening on, and the print the grid report carrying it
    LoadedParameters.SF_SFQYDZQB = "1";
    w.FillCashiers();
    w.edCZY000->setEditText("李娜_0203");
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_GT(w.qryResult->RecordCount(), 0);
    bool wallet = false;
    for (int i = 0; i < w.grid->ColumnCount(); ++i)
        if (w.grid->Columns(i)->FieldName() == "DZQBJE") wallet = w.grid->Columns(i)->Visible();
    EXPECT_TRUE(wallet);
    const ReportDocument gridReport = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(gridReport.pageCount(), 0);
    EXPECT_TRUE(AllPageTexts(gridReport).contains("示范一院门诊收费员李娜交款日报表"));
    EXPECT_TRUE(AllPageTexts(gridReport).contains("电子钱包"));
    EXPECT_FALSE(AllPageTexts(fixed).contains("电子钱包")) << "the fixed layout has no wallet column";
    const GridPrintTexts special = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(special.title, "示范一院门诊收费员李娜交款日报表");
    EXPECT_TRUE(special.period.startsWith("统计时间:"));
    EXPECT_TRUE(special.note.startsWith("审核人:_________    制表人: 演示收费员   制表时间:"));
    // a cashier text without "_": no name in the title
    w.edCZY000->setEditText("刘洋");
    EXPECT_EQ(w.PrintTitle(), "示范一院门诊收费员交款日报表");
}

// The statement prints on the report host (no template) with the signing line, and specially.
TEST_F(HandInReports, TheStatementPrintsItsSigningLines) {
    TfrmZYSF_BRJKQR_EDIT00 w;
    w.SetUpPages();
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    TempFolder folder;
    const QString saved = PrintTemplateFolder();
    SetPrintTemplateFolder(folder.path());
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    // an upright A4 page of the operator's, the grid's own widths (no SF_PRINTSCALE)
    const TLoadedParameters keptParameters = LoadedParameters;
    LoadedParameters.SF_USER_PageWidth = "210", LoadedParameters.SF_USER_PageHeigh = "297";
    LoadedParameters.SF_USER_PageDirect = "0", LoadedParameters.SF_PRINTSCALE = "N";
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    LoadedParameters = keptParameters;
    ASSERT_GT(pages.pageCount(), 0) << ShownBoxes().toStdString();
    expectEveryColumnOnThePage(pages, "收费起止时间");
    const QString texts = AllPageTexts(pages);
    EXPECT_TRUE(texts.contains("示范一院门诊收费员缴款报表"));
    EXPECT_TRUE(texts.contains("制单:______  出纳:______  会计:______  审核:______"));
    EXPECT_TRUE(texts.contains("缴款时间:" + date(-7).toString("yyyy-MM-dd") + " 00:00:00 至 "));
    pages.writePdf("/tmp/b67-statement.pdf");
    const GridPrintTexts special = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(special.title, "示范一院门诊收费员缴款报表");
    EXPECT_TRUE(special.note.startsWith("制单:______  出纳:______  会计:______  审核:______   制表时间:"));
    // Ctrl+F12 without the template names it
    DialogHook::clear();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    QApplication::sendEvent(&w, &key);
    EXPECT_TRUE(ShownBoxes().contains("【门诊收费员缴款报表.fr3】  打印模板不存在，请和管理员联系！"));
    // the second page's print
    w.DateTimePicker5->setDate(date(-7));
    w.DateTimePicker7->setDate(date(-1));
    w.BitBtn1->click();
    const ReportDocument amounts = PreviewedPages([&] { w.BitBtn2->click(); });
    ASSERT_GT(amounts.pageCount(), 0);
    EXPECT_TRUE(AllPageTexts(amounts).contains("示范一院门诊收费员缴款金额报表"));
    amounts.writePdf("/tmp/b67-amounts.pdf");
    w.PageControl1->setCurrentIndex(0);
    SaveWindowShot(w, "b67-statement.png");
    SetPrintTemplateFolder(saved);
}

// The shipped template is the default; a print through it fills the memos and one row per sheet.
TEST_F(HandInReports, TheStatementPrintsThroughItsTemplate) {
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kHandInStatisticsTemplate);
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(HandInStatisticsDefaultTemplate().save(shipped));
    }
    ReportDocument loaded;
    ASSERT_TRUE(loaded.load(shipped));
    EXPECT_EQ(loaded.bands.size(), HandInStatisticsDefaultTemplate().bands.size());
    EXPECT_EQ(loaded.pages.first().ops.size(), HandInStatisticsDefaultTemplate().pages.first().ops.size());
    TempFolder folder;
    ASSERT_TRUE(HandInStatisticsDefaultTemplate().save(folder.file(QString::fromUtf8(kHandInStatisticsTemplate))));
    const QString saved = PrintTemplateFolder();
    SetPrintTemplateFolder(folder.path());
    TfrmZYSF_BRJKQR_EDIT00 w;
    w.SetUpPages();
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.chk_jkqrsj->setChecked(false);
    w.BtnQuery->click();
    ASSERT_GT(w.qryResult->RecordCount(), 0);
    ReportDocument out;
    SetTemplateOutputHook([&](const ReportDocument& doc) { out = doc; });
    w.BtnPrint->click();
    SetTemplateOutputHook({});
    SetPrintTemplateFolder(saved);
    ASSERT_GT(out.pageCount(), 0) << ShownBoxes().toStdString();
    const QString texts = AllPageTexts(out);
    EXPECT_TRUE(texts.contains("示范一院门诊收费员缴款报表"));
    EXPECT_TRUE(texts.contains("缴款时间:" + date(-7).toString("yyyy.MM.dd") + " 00:00:00至" + date(-1).toString("yyyy.MM.dd") + " 23:59:59"));
    EXPECT_TRUE(texts.contains(cell(w.qryResult, 0, "GHKS05").toString()));
    out.writePdf("/tmp/b67-statement-template.pdf");
    // Ctrl+F12 with the template there: no designer in this program
    DialogHook::clear();
    SetPrintTemplateFolder(folder.path());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    QApplication::sendEvent(&w, &key);
    SetPrintTemplateFolder(saved);
    EXPECT_TRUE(ShownBoxes().contains("报表设计器")) << ShownBoxes().toStdString();
}

// The accounting layout: one row per accounting item, one column per cashier under his name.
TEST_F(HandInReports, TheAccountingLayoutSumsItemsPerCashier) {
    TfrmMZSF_SFYJKTJ w;
    w.FillCashiers();
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    const int cash = rowOf(rows, "GHRQ00", "应缴现金");
    ASSERT_GE(cash, 0);
    const QString sheets = QString("select h.JKDH00 from BM_JKB000 h where (h.JKRQ00, h.JKSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                               .arg(day(-7), day(-1));
    EXPECT_EQ(cell(rows, cash, "XMHJ00"), m("select sum(XMJE00) from BM_JKKJMX where XMBH00 = '07' and JKDH00 in (" + sheets + ")"));
    int shown = 0;
    for (int i = 0; i < w.grid->ColumnCount(); ++i) {
        const TColumnEh* c = w.grid->Columns(i);
        if (!c->FieldName().startsWith("GHKS", Qt::CaseInsensitive)) continue;
        if (c->Visible()) {
            ++shown;
            if (c->Title() == "李娜") {
                EXPECT_EQ(cell(rows, cash, c->FieldName()),
                          m("select sum(XMJE00) from BM_JKKJMX where XMBH00 = '07' and JKDH00 in (" + sheets + " and h.SFY000 = 203)"));
            }
        }
    }
    EXPECT_EQ(QString::number(shown), q("select count(distinct SFY000) from BM_JKB000 h where h.JKDH00 in (" + sheets + ")"));
    EXPECT_TRUE(w.btnCWJK->isEnabled());
    w.CheckBox1->setChecked(true);
    EXPECT_EQ(w.Label2->text(), "确认时间");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

// The hand-in summary: a row per cashier and "合计", the balance in-minus-out to the cent.
TEST_F(HandInReports, TheHandInSummaryBalancesToTheCent) {
    TfrmMZSF_SFYJKHZB w;
    w.SetUpDefaults();
    EXPECT_EQ(w.BtnQuery->text(), "查询");
    EXPECT_EQ(w.BtnPrint->text(), "打印");
    EXPECT_EQ(w.BtnExit->text(), "退出");
    // Enter walks from the from-date to the to-date and on to "查询", running nothing
    w.show();
    QApplication::setActiveWindow(&w);
    w.edFromDate->setFocus();
    ASSERT_TRUE(w.edFromDate->hasFocus());
    QTest::keyClick(w.edFromDate, Qt::Key_Return);
    EXPECT_TRUE(w.edToDate->hasFocus());
    QTest::keyClick(w.edToDate, Qt::Key_Return);
    EXPECT_TRUE(w.BtnQuery->hasFocus());
    EXPECT_FALSE(w.qryResult->Active());
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    const int total = rows->RecordCount() - 1;
    ASSERT_GT(total, 0);
    EXPECT_EQ(rows->DisplayText(total, "GHRQ00"), "合计");
    Money in, out;
    for (int r = 0; r < total; ++r) {
        in += cell(rows, r, "SKJE00");
        out += cell(rows, r, "FKJE00");
        EXPECT_EQ(cell(rows, r, "YE0000"), cell(rows, r, "SKJE00") - cell(rows, r, "FKJE00"));
    }
    EXPECT_EQ(cell(rows, total, "SKJE00"), in);
    EXPECT_EQ(cell(rows, total, "FKJE00"), out);
    EXPECT_EQ(in - out, m(QString("select sum(a.JFJE00) from SF_BRJFB0 a join BM_JKB000 h on h.JKDH00 = a.JKBID0"
                                  " where (h.JKRQ00, h.JKSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')"
                                  " and a.JFBZ00 not in ('4', '5') and a.JFLBID <> 5")
                              .arg(day(-7), day(-1))));
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0);
    const QString texts = AllPageTexts(pages);
    EXPECT_TRUE(texts.contains("时间范围:" + date(-7).toString("yyyy-MM-dd") + " 00:00:00    到    "));
    EXPECT_TRUE(texts.contains("演示收费员/DEMO"));
    // the own builder lays out the shown columns only, in 宋体 10
    w.grid->Columns(3)->SetVisible(false);
    const ReportDocument three = PreviewedPages([&] { w.BtnPrint->click(); });
    const QString shown = AllPageTexts(three);
    EXPECT_TRUE(shown.contains("SKJE00"));
    EXPECT_FALSE(shown.contains("YE0000")) << "a hidden column is not printed";
}

// The statement opens at the outpatient cut-off: yesterday one second after its cut-off to today's.
TEST_F(HandInReports, TheStatementOpensAtTheOutpatientCutOff) {
    TfrmZYSF_BRJKQR_EDIT00 w;
    w.SetUpPages();
    const auto cutoff = [](const QDate& d) {
        return QTime::fromString(q(QString("select MRJKSJ from XT_MRJKSJ where MZZYBZ = '0' and XQXH00 = %1").arg(d.dayOfWeek())),
                                 "HH:mm:ss");
    };
    EXPECT_EQ(w.edFromDate->date(), date(-1));
    EXPECT_EQ(w.edToDate->date(), date(0));
    EXPECT_EQ(w.edFromTime->time(), cutoff(date(-1)).addSecs(1));
    EXPECT_EQ(w.edToTime->time(), cutoff(date(0)));
    EXPECT_EQ(w.DateTimePicker5->date(), date(0));
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

QTreeWidgetItem* node(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The cash journal: the tree lists the cashiers with records in the period; a node lists that
// cashier's records by his number, the root every one; the footers come from the same read.
TEST_F(HandInReports, TheCashJournalListsEachCashiersRecordsToTheCent) {
    TfrmMZSF_SFYXJRJZ w;
    w.SetUpDefaults();
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    ASSERT_EQ(w.TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(w.TreeView1->topLevelItem(0)->text(0), "所有收费员");
    EXPECT_NE(node(w.TreeView1, "陈静_0205"), nullptr);
    EXPECT_EQ(node(w.TreeView1, "周敏_0212"), nullptr) << "no records in the period";
    const QString where = QString(" where JFJE00 <> 0 and (JFRQ00, JFSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                              .arg(day(-7), day(-1));
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()), q("select count(*) from SF_BRJFB0" + where));
    EXPECT_EQ(w.Total(), m("select sum(JFJE00) from SF_BRJFB0" + where));
    w.TreeView1->setCurrentItem(node(w.TreeView1, "陈静_0205"));
    EXPECT_EQ(w.Total(), m("select sum(JFJE00) from SF_BRJFB0" + where + " and JFCZY0 = 205"));
    EXPECT_EQ(w.FooterValue(0), Money::parse(q("select count(*) from SF_BRJFB0" + where + " and JFCZY0 = 205")));
    // a record without a receipt is listed with an empty serial
    const int transfer = rowOf(w.qryResult, "ZFFSMC", "转账");
    ASSERT_GE(transfer, 0);
    EXPECT_TRUE(w.qryResult->DisplayText(transfer, "PJXH00").isEmpty());
    w.ckXJXX->click();
    EXPECT_EQ(w.Total(), m("select sum(JFJE00) from SF_BRJFB0" + where + " and JFCZY0 = 205 and ZFFS00 = 1"));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    const GridPrintTexts special = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(special.title, "示范一院收费员现金日记账");
    EXPECT_TRUE(special.period.endsWith(" 合计金额：" + w.Total().toString())) << special.period.toStdString();
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0);
    EXPECT_TRUE(AllPageTexts(pages).contains("|合计金额:|" + w.Total().toString() + "|")) << "the total under the host's caption";
    // a changed period closes the list and its prints
    w.edFromDate->setDate(date(-6));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    // a read that fails: "操作失败" / "系统操作失败!" with the error and the statement, nothing listed
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    struct Restore {
        QString sql = testdb::scalar("select pg_get_functiondef('kv_pjh_id(varchar)'::regprocedure)");
        ~Restore() { testdb::exec(sql); }
    } restore;
    testdb::exec("create or replace function kv_pjh_id(p_text varchar) returns numeric language plpgsql immutable as"
                 " $$ begin raise exception 'receipt key unreadable'; end $$");
    DialogHook::clear();
    w.TreeView1->setCurrentItem(node(w.TreeView1, "陈静_0205"));
    ASSERT_EQ(DialogHook::shown().size(), 1) << ShownBoxes().toStdString();
    const DialogHook::Shown failed = DialogHook::shown().first();
    EXPECT_EQ(failed.title, "操作失败");
    EXPECT_EQ(failed.text, "系统操作失败!");
    EXPECT_TRUE(failed.detail.contains("receipt key unreadable")) << failed.detail.toStdString();
    EXPECT_TRUE(failed.detail.contains("from SF_BRJFB0 A left join SF_PJSYQK B")) << failed.detail.toStdString();
    EXPECT_FALSE(w.qryResult->Active());
    for (QPushButton* b : {w.BtnPrint, w.BtnTSDY, w.btnShow}) EXPECT_FALSE(b->isEnabled());
}

// The bank-card reconciliation: a payment whose settlement printed two papers is one row with both
// serials and counts once; the cashier by his number; a period without card payments: the root only.
TEST_F(HandInReports, TheCardReconciliationCountsEachPaymentOnce) {
    TfrmMZSF_SFYYLDZBB w;
    w.SetUpDefaults();
    period(w, -7, QTime(0, 0, 0), -7, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const QString where = QString(" where ZFFS00 = 8 and JFJE00 <> 0 and (JFRQ00, JFSJ00) between ('%1', '00:00:00') and ('%1', '23:59:59')")
                              .arg(day(-7));
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()), q("select count(*) from SF_BRJFB0" + where));
    EXPECT_EQ(w.Total(), m("select sum(JFJE00) from SF_BRJFB0" + where));
    const int two = rowOf(w.qryResult, "PJXH00", q("select string_agg(PJXH00, ',' order by PJXH00) from SF_PJSYQK where FZPJH0 = 94010072"));
    ASSERT_GE(two, 0) << "both papers' serials in one row";
    w.TreeView1->setCurrentItem(node(w.TreeView1, "李娜_0203"));
    EXPECT_EQ(w.Total(), m("select sum(JFJE00) from SF_BRJFB0" + where + " and JFCZY0 = 203"));
    const GridPrintTexts special = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(special.period, "时间:" + date(-7).toString("yyyy-MM-dd") + " 至 " + date(-7).toString("yyyy-MM-dd") +
                                  " 合计金额：" + w.Total().toString());
    // the list print: the total as a plain number under the host's own total caption
    const ReportDocument listed = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(listed.pageCount(), 0) << ShownBoxes().toStdString();
    EXPECT_TRUE(AllPageTexts(listed).contains("|合计金额:|" + GeneralNumberText(w.Total()) + "|")) << AllPageTexts(listed).toStdString();
    period(w, -3000, QTime(0, 0, 0), -2999, QTime(23, 59, 59));
    w.BtnQuery->click();
    EXPECT_EQ(w.TreeView1->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

// The cash registration statistics: a row per clerk and "合  计", columns by category under its name,
// the total equal to the cash registrations less those given back, to the cent.
TEST_F(HandInReports, TheCashRegistrationStatisticsSumTheCategories) {
    TFrmBB_SFYXJGHTJ w;
    w.SetUpDefaults();
    period(w, -30, QTime(0, 0, 0), 0, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 1);
    const int total = rows->RecordCount() - 1;
    EXPECT_EQ(rows->DisplayText(total, "ZWXM00"), "合  计");
    const QString in = QString(" from SF_BRXXB0 where SFYY00 = 'N' and LBBH00 = '0' and (GHRQ00, GHSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                           .arg(day(-30), day(0));
    const QString back = QString(" from SF_BRXXB0 where SFYY00 = 'N' and LBBH00 = '0' and THBZ00 = '0' and (THRQ00, THSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                             .arg(day(-30), day(0));
    EXPECT_EQ(cell(rows, total, "XMHJ00"), m("select coalesce(sum(GHJE00), 0)" + in) - m("select coalesce(sum(GHJE00), 0)" + back));
    Money categories;
    for (int i = 0; i < w.grid->ColumnCount(); ++i) {
        const TColumnEh* c = w.grid->Columns(i);
        if (c->FieldName().startsWith("SFXM", Qt::CaseInsensitive) && c->Visible()) categories += cell(rows, total, c->FieldName());
        if (c->FieldName().compare("SFXM02", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(c->Title(), "专家门诊");
        }
        if (c->FieldName().compare("SFXM97", Qt::CaseInsensitive) == 0) {
            EXPECT_FALSE(c->Visible());
        }
    }
    EXPECT_EQ(categories, cell(rows, total, "XMHJ00"));
    EXPECT_EQ(q(QString("select count(*) from BM_YYSFTJ where ID0000 = %1").arg(w.batch_)), "0") << "the batch is gone once read";
    const GridPrintTexts special = SpecialPrintTexts(w.BtnPrint);
    EXPECT_EQ(special.title, "示范一院门诊收费员现金挂号统计表");
    EXPECT_TRUE(special.note.startsWith("会计：        审核:         制表人: 演示收费员   打印时间:"));
}

// The charge distribution: the total row is every fee line of the period to the cent, each
// cashier's row its lines, spread over the receipt items, or the accounting items under the chosen
// one; the lettered hospitals' money columns; "全 部" offers every department again.
TEST_F(HandInReports, TheChargeDistributionSpreadsTheLinesToTheCent) {
    TfrmMZSF_SFYMX0_BB w;
    w.FillLists();
    // its column chooser under its own name and caption
    QPushButton* chooser = w.findChild<QPushButton*>("BitBtn1");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->text(), "显示设置");
    EXPECT_FALSE(w.findChild<QPushButton*>("btnShow"));
    period(w, -30, QTime(0, 0, 0), 0, QTime(23, 59, 59));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    const int total = rowOf(rows, "BMBH00", "9999999999");
    ASSERT_EQ(total, 0) << "' 合计 ' sorts first";
    EXPECT_EQ(rows->DisplayText(total, "ZWXM00"), " 合计 ");
    const QString lines = QString(" from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                                  " where (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                              .arg(day(-30), day(0));
    EXPECT_EQ(cell(rows, total, "XMHJ00"), m("select sum(m.HJJE00)" + lines));
    Money cashiers;
    for (int r = 1; r < rows->RecordCount(); ++r) cashiers += cell(rows, r, "XMHJ00");
    EXPECT_EQ(cashiers, cell(rows, total, "XMHJ00"));
    const int one = rowOf(rows, "BMBH00", "1");
    ASSERT_GE(one, 0);
    EXPECT_EQ(cell(rows, one, "XMHJ00"), m("select sum(m.HJJE00)" + lines + " and d.CZY000 = 1"));
    // a numeric hospital id: no money columns
    const auto shown = [&](const char* field) {
        for (int i = 0; i < w.grid->ColumnCount(); ++i)
            if (w.grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return w.grid->Columns(i)->Visible();
        return false;
    };
    EXPECT_FALSE(shown("SFXM97"));
    EXPECT_TRUE(shown("SFXM11")) << "西药费";
    EXPECT_EQ(SpecialPrintTexts(w.BtnTSDY).title, "示范一院门诊收费分布日报表 (全部病人)");
    // its many columns at the grid's widths on the fixture's upright page: every shown one on it
    LoadedParameters.SF_PRINTSCALE = "N";
    const ReportDocument listed = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(listed.pageCount(), 0) << ShownBoxes().toStdString();
    QString lastShown;
    for (int c = 0; c < w.grid->ColumnCount(); ++c)
        if (w.grid->Columns(c)->Visible()) lastShown = w.grid->Columns(c)->Title();
    expectEveryColumnOnThePage(listed, lastShown);
    listed.writePdf("/tmp/c67-charge-distribution.pdf");
    // by accounting item, one chosen: only its items and its lines
    w.ckHSXM->setChecked(true);
    EXPECT_TRUE(w.edHSXM00->isVisibleTo(&w));
    w.edHSXM00->setCurrentText("化验(HS02)");
    LoginSession.HospitalId = "A01";
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const int t2 = rowOf(w.qryResult, "BMBH00", "9999999999");
    EXPECT_EQ(cell(w.qryResult, t2, "XMHJ00"),
              m("select coalesce(sum(m.HJJE00), 0)" + lines.section(" where", 0, 0) +
                " join BM_YYSFXM x on x.SFXMID = m.XMBH00 where x.HSXMBH like 'HS02%'" +
                QString(" and (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')").arg(day(-30), day(0))));
    EXPECT_TRUE(shown("SFXM02"));
    EXPECT_FALSE(shown("SFXM01")) << "诊查 is no item of 化验";
    EXPECT_TRUE(shown("SFXM97"));
    EXPECT_FALSE(shown("SFXM99")) << "转帐 by confirmation date only";
    EXPECT_EQ(q(QString("select count(*) from BM_YYSFTJ where ID0000 = %1").arg(w.batch_)), "0");
    // by confirmation date: receipt items only, the confirmation-date categories
    w.RadioButton2->setChecked(true);
    EXPECT_FALSE(w.ckHSXM->isEnabled());
    EXPECT_TRUE(w.ckFPXM->isChecked());
    EXPECT_EQ(w.edZFLBMC->itemText(2), "记账");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_TRUE(shown("SFXM99"));
    // a branch, then "全 部": the department look-up offers every department again
    if (w.edYYJC00->count() > 1) {
        w.edYYJC00->setCurrentIndex(1);
        EXPECT_FALSE(w.edZXKSMC->QueryOption().FilterStr.isEmpty());
        w.edYYJC00->setCurrentIndex(0);
        EXPECT_TRUE(w.edZXKSMC->QueryOption().FilterStr.isEmpty());
    }
}

// Each window opens anew from its entry under 报表(&B) > 门诊缴款报表.
TEST_F(HandInReports, EveryWindowOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    struct Entry {
        const char *action, *cls, *caption, *title;
    };
    for (const Entry& e : {Entry{"Action_BB_QZSFYJKRB", "TfrmZYSF_BRJKQR_EDIT00", "收费员缴款报表", "门诊收费员缴款确认"},
                           Entry{"Action_BB_SFYJKB", "TfrmMZSF_SFYJKB_RBB000", "收费员交款日报表", "收费员交款日报表"},
                           Entry{"Action_BB_SFYJKTJ", "TfrmMZSF_SFYJKTJ", "收费员缴款统计(会计格式)", "收费员缴款统计(会计格式)"},
                           Entry{"Action_BB_SFYXJRJZ", "TfrmMZSF_SFYXJRJZ", "收费员现金日记账", "收费员现金日记账"},
                           Entry{"Action_BB_SFYYLDZ", "TfrmMZSF_SFYYLDZBB", "收费员银联对账报表", "收费员银联对账报表"},
                           Entry{"Action_BB_SFYXJGHTJ", "TFrmBB_SFYXJGHTJ", "收费员现金挂号统计表", "收费员现金挂号统计表"},
                           Entry{"Action_YB_SFYMXBB", "TfrmMZSF_SFYMX0_BB", "门诊收费分布日报表", "门诊收费分布日报表"},
                           Entry{"Action_TJ_MZSFYJKHZB", "TfrmMZSF_SFYJKHZB", "门诊收费员交款汇总表", "门诊收费员交款汇总表"}}) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.cls);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        opened = OpenFromMenu(*main, e.action, e.cls);
        EXPECT_EQ(opened.size(), 2);
        for (QWidget* w : opened) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

// A report's rows are the window's own: the computed daily report leaves another window's open
// unit on the same login alone, and that window's rollback takes none of the report's rows.
TEST_F(HandInReports, AnotherWindowsRollbackLeavesTheReportsRowsStanding) {
    const QString category = q("select min(LBBH00) from BM_GHLBB0");
    const QString name = q("select LBMC00 from BM_GHLBB0 where LBBH00 = " + category);
    ExecSql("update BM_GHLBB0 set LBMC00 = '未提交类别' where LBBH00 = " + category);
    TfrmMZSF_SFYJKB_RBB000 w;
    w.FillCashiers();
    w.edCZY000->setEditText("李娜_0203");
    period(w, -3, QTime(17, 0, 1), -2, QTime(17, 0, 0));
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_TRUE(dm().DBHis.inTransaction()) << "the run ended no other window's unit";
    {
        DbQuery main(&dm().DBHis);
        main.SetSql("select LBMC00 from BM_GHLBB0 where LBBH00 = " + category);
        main.Open();
        EXPECT_EQ(main.Field(0).AsString(), "未提交类别") << "the run rolled nothing of the other window back";
        main.Close();
    }
    const int rows = w.qryResult->RecordCount();
    ASSERT_GT(rows, 0);
    QStringList before;
    for (int r = 0; r < rows; ++r) before << w.qryResult->DisplayText(r, "JKJE00");
    ExecSql("RollBack");
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_EQ(q("select LBMC00 from BM_GHLBB0 where LBBH00 = " + category), name);
    ASSERT_EQ(w.qryResult->RecordCount(), rows);
    QStringList after;
    for (int r = 0; r < rows; ++r) after << w.qryResult->DisplayText(r, "JKJE00");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(w.BtnPrint->isEnabled());
}

// The daily report's item detail (its button kept hidden): the receipt items of the settlements
// paid on the row's kind of paper in the period, with the methods they were paid by.
TEST_F(HandInReports, TheItemDetailListsThePapersItemsAndMethods) {
    TfrmMZSF_SFYJKB_RBB000 w;
    w.FillCashiers();
    w.edCZY000->setEditText("李娜_0203");
    period(w, -7, QTime(0, 0, 0), -1, QTime(23, 59, 59));
    EXPECT_FALSE(w.btnYJXJMX->isEnabled());
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    EXPECT_TRUE(w.btnYJXJMX->isHidden());
    EXPECT_TRUE(w.btnYJXJMX->isEnabled());
    const int r = rowOf(w.qryResult, "PJMC00", "门诊发票");
    ASSERT_GE(r, 0);
    w.grid->setCurrentIndex(w.grid->model()->index(r, 1));
    const QString records = QString("select a.JZDH00, a.ZFFS00, a.JFJE00 from SF_BRJFB0 a join SF_PJSYQK p on p.PJH000::varchar = a.PJH000"
                                    " where p.PLMC00 = '门诊发票' and (a.JFRQ00, a.JFSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59')")
                                .arg(day(-7), day(-1));
    QString items, bar, title;
    Money total;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dialog = qobject_cast<TfrmMZSF_YJXJMX_FPXM00*>(d);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        items = QString::number(dialog->qryItems->RecordCount());
        for (int i = 0; i < dialog->qryItems->RecordCount(); ++i) total += cell(dialog->qryItems, i, "XMJE00");
        bar = dialog->StatusBar1->currentMessage();
    });
    w.btnYJXJMX->click();
    EXPECT_EQ(title, "显示票据明显明细项目");
    EXPECT_EQ(items, q("select count(distinct trim(XMMC00)) from sf_jzmx00 where JZDH00 in (select JZDH00 from (" + records + ") r)"));
    EXPECT_FALSE(total.isZero());
    EXPECT_EQ(total, m("select sum(XMJE00) from sf_jzmx00 where JZDH00 in (select JZDH00 from (" + records + ") r)"));
    EXPECT_TRUE(bar.startsWith("其中:")) << bar.toStdString();
    EXPECT_TRUE(bar.contains("现金:" + q("select sum(JFJE00)::text from (" + records + ") r where ZFFS00 = 1") + "; "))
        << bar.toStdString();
}

}  // namespace test_handinreports
