// The insured reports and declarations over the demo's insured day: the designated-disease
// settlements (the reversed one red, the urban residents apart), the prescription averages per
// doctor, the insured fee summary with its total line and template print, the per-patient
// declaration summary and the declaration register, each figure against a bare sum of the same
// rows; and every window opening from its menu entry.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "previewpages.h"
#include "printing/printframe.h"
#include "printing/printgrid.h"
#include "printing/reportform.h"
#include "reports/insuredreports.h"
#include "shell/mainwindow.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace test_insuredreports {

QString q(const QString& sql) { return testdb::scalar(sql); }
// a bare sum as the grids show amounts
QString m(const QString& sql) { return Money::fromDbText(testdb::scalar(sql)).toString(2); }
QString today() { return AppClock::now().date().toString("yyyyMMdd"); }

class Insured : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        SetPreviewsHidden(true);
    }
    void TearDown() override {
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    static void wholeDay(ReportWindow& w) {
        w.edFromDate->setDate(AppClock::now().date());
        w.edToDate->setDate(AppClock::now().date());
        if (w.edFromTime) w.edFromTime->setTime(QTime(0, 0, 0));
        if (w.edToTime) w.edToTime->setTime(QTime(23, 59, 59));
    }
    static QStringList column(const TGridQuery& r, const char* field) {
        QStringList v;
        for (int i = 0; i < r.RecordCount(); ++i) v << r.DisplayText(i, QLatin1String(field));
        return v;
    }
    static bool noDetailBox() {
        for (const DialogHook::Shown& s : DialogHook::shown())
            if (s.kind == u"detail") return false;
        return true;
    }
    TLoginSession savedSession_;
};

// Every insured settlement of the day with a designated disease on record, employees and urban
// residents alike; the reversal red; the urban residents' choice alone; the batch gone after the run.
TEST_F(Insured, TheDesignatedDiseaseSettlementsOfThePeriod) {
    TfrmMZSF_TSBZ00_TJ0000 w;
    w.SetUpDefaults();
    wholeDay(w);
    w.RunQuery();
    ASSERT_TRUE(noDetailBox());
    const QString bare = q(QString("select count(*) || ',' || sum(c.HJJE00) from SF_JZB000 c where c.FBBH00 = 3 and c.JZRQ00 = '%1'"
                                   " and exists (select 1 from XT_YBTSBZ t where t.DJH000 = c.JZDH00)")
                               .arg(today()));
    EXPECT_EQ(QString::number(w.qryResult->RecordCount()) + "," + w.FooterValue(0).toString(2), bare);
    const QStringList kinds = column(*w.qryResult, "YBLB00");
    EXPECT_TRUE(kinds.contains("城镇医保") && kinds.contains("职工医保")) << kinds.join(',').toStdString();
    const int reversal = column(*w.qryResult, "GHKS88").indexOf("97300105");
    const int original = column(*w.qryResult, "GHKS88").indexOf("97300104");
    ASSERT_GE(reversal, 0);
    ASSERT_GE(original, 0);
    EXPECT_EQ(w.qryResult->DisplayText(reversal, "CXJZDH"), "97300104");
    EXPECT_EQ(w.qryResult->DisplayText(original, "CXJZDH"), "");  // "0" shows as nothing
    EXPECT_EQ(w.Spec().rowTextColour(*w.qryResult, reversal), QColor(Qt::red));
    EXPECT_FALSE(w.Spec().rowTextColour(*w.qryResult, original).isValid());
    EXPECT_EQ(w.qryResult->DisplayText(column(*w.qryResult, "GHKS88").indexOf("97300101"), "TSBZMC"), "高血压病");
    // fee categories of the employee's settlement against its items
    const int first = column(*w.qryResult, "GHKS88").indexOf("97300101");
    EXPECT_EQ(w.qryResult->DisplayText(first, "GHKS01") + "|" + w.qryResult->DisplayText(first, "GHKS08") + "|" +
                  w.qryResult->DisplayText(first, "GHKS09"),
              "60.00|100.00|20.00");
    EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(w.batch)), "0");
    SaveWindowShot(w, "b73-designated.png");
    // the centre's text changes only the title
    w.edYBZX00->setEditText("市医保中心");
    const GridPrintTexts s = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(s.title, "示范一院市医保中心门诊医保特殊病种统计表");
    EXPECT_TRUE(s.period.startsWith("统计时间:")) << s.period.toStdString();
    w.rbCZ->setChecked(true);
    w.RunQuery();
    EXPECT_EQ(column(*w.qryResult, "GHKS88"), QStringList{"97300102"});
    w.rbPT->setChecked(true);
    w.RunQuery();
    EXPECT_FALSE(column(*w.qryResult, "GHKS88").contains("97300102"));
}

// Per department and doctor of the A-card patients: the prescriptions net of reversals, their
// total and average, the items by invoice item, the total row; a failing run is reported and the
// button comes back.
TEST_F(Insured, ThePrescriptionAveragesPerDoctor) {
    TfrmZYSF_XMYB_TJ0000 w;
    w.SetUpDefaults();
    EXPECT_TRUE(w.rbOther->isChecked());
    wholeDay(w);
    w.rbACard->setChecked(true);
    w.RunQuery();
    ASSERT_TRUE(noDetailBox());
    const QString bare = m(QString("select sum(f.HJJE00) from SF_JZB000 c join SF_BRFY00 d on d.JZDH00 = c.JZDH00"
                                   " join SF_FYMX00 f on f.DJH000 = d.DJH000 where c.FBBH00 = 3 and c.YBLB00 = 'A' and c.JZRQ00 = '%1'")
                               .arg(today()));
    const int total = column(*w.qryResult, "BMMC00").indexOf("合计");
    ASSERT_GE(total, 0);
    EXPECT_EQ(w.qryResult->DisplayText(total, "XMHJ00"), bare);
    // doctor 202: 95.50 and 60.00 charged, the 60.00 reversed: one prescription of 95.50
    int row = -1;
    for (int i = 0; i < w.qryResult->RecordCount(); ++i)
        if (w.qryResult->DisplayText(i, "ZWXM00") == "王芳") row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.qryResult->DisplayText(row, "CFS000") + "|" + w.qryResult->DisplayText(row, "PJS000") + "|" +
                  w.qryResult->DisplayText(row, "SFXM11"),
              "1|95.50|45.50");
    auto col = [&](const char* field) -> TColumnEh* {
        for (int i = 0; i < w.grid->ColumnCount(); ++i)
            if (w.grid->Columns(i)->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0) return w.grid->Columns(i);
        return nullptr;
    };
    ASSERT_TRUE(col("SFXM11") && col("SFXM04"));
    EXPECT_EQ(col("SFXM11")->Title(), "西药费");
    EXPECT_FALSE(col("SFXM04")->Visible());  // no invoice item 04
    EXPECT_FALSE(col("KDKS00")->Visible());
    EXPECT_EQ(q(QString("select count(*) from BM_XMPJS0 where ID0000 = %1").arg(w.batch)), "0");
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    // the table gone: the run fails with the error shown, the button enabled, the grid empty
    testdb::exec("alter table BM_XMPJS0 rename to BM_XMPJS0_KVT");
    w.RunQuery();
    testdb::exec("alter table BM_XMPJS0_KVT rename to BM_XMPJS0");
    EXPECT_FALSE(noDetailBox());
    EXPECT_TRUE(w.BtnQuery->isEnabled());
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

// The insured fees by kind summed per kind, the total line in capital numerals from the kinds
// other than the total; the template print fills its memos; an amount beyond the numerals.
TEST_F(Insured, TheInsuredFeeSummaryAndItsTotalLine) {
    EXPECT_EQ(InsuredQueries::TotalLine(Money()), " 总金额：零元 ￥:0.00");
    DialogHook::clear();
    EXPECT_EQ(InsuredQueries::TotalLine(Money::parse("10000000000000.00")), " 总金额：金额溢出. ￥:10000000000000.00");
    DialogHook::clear();
    TFrmMZSF_YBBRYBB w;
    w.SetUpDefaults();
    EXPECT_EQ(w.cbYBLB00->currentText(), "全部");
    EXPECT_EQ(w.edFromTime->time(), QTime(0, 0, 0));
    EXPECT_EQ(w.edToTime->time(), QTime(23, 59, 59));
    wholeDay(w);
    w.RunQuery();
    ASSERT_TRUE(noDetailBox());
    EXPECT_EQ(column(*w.qryResult, "BMBH00"), (QStringList{"门诊费用", "住院费用", "门诊特殊费用", "合计"}));
    const QString outpatient = q(QString("select sum(f.HJJE00) from SF_JZB000 c join SF_BRFY00 d on d.JZDH00 = c.JZDH00"
                                         " join SF_FYMX00 f on f.DJH000 = d.DJH000 where c.FBBH00 = 3 and c.JZRQ00 = '%1'")
                                     .arg(today()));
    const QString inpatient = q(QString("select sum(f.HJJE00 * f.BZ0000) from ZY_JZB000 z join ZY_JZMXXM m on m.JZDH00 = z.JZDH00"
                                        " join ZY_FYMX00 f on f.MXID00 = m.MXID00 where z.YBLB00 <> '0' and z.JZRQ00 = '%1'")
                                    .arg(today()));
    const Money whole = Money::fromDbText(outpatient) + Money::fromDbText(inpatient);
    EXPECT_EQ(w.qryResult->DisplayText(3, "XMHJ00"), whole.toString(2));
    EXPECT_EQ(w.lblZJE->text(), InsuredQueries::TotalLine(whole));
    EXPECT_EQ(w.qryResult->DisplayText(1, "SFXM37"), "10");  // the stay's days
    SaveWindowShot(w, "b73-feesummary.png");
    // the template: missing, then the shipped design
    TempFolder program;
    const QString savedFolder = ProgramFolder();
    const QString savedTemplates = PrintTemplateFolder() == savedFolder ? QString() : PrintTemplateFolder();
    SetProgramFolder(program.path());
    SetPrintTemplateFolder(QString());  // templates from the program folder, whatever ran before
    const QString folder = PrintTemplateFolder();
    ASSERT_FALSE(QFileInfo::exists(QDir(folder).filePath(kInsuredFeeSummaryTemplate)));
    DialogHook::clear();
    w.btnPrintTemplate->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().text, "医保病人费用统计打印模板不存在，请和管理员联系！");
    const QString shipped = QStringLiteral(KAVREL_SOURCE_TEMPLATES "/") + QString::fromUtf8(kInsuredFeeSummaryTemplate);
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        ASSERT_TRUE(InsuredFeeSummaryDefaultTemplate().save(shipped));
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(shipped, QDir(folder).filePath(kInsuredFeeSummaryTemplate))) << folder.toStdString();
    ReportDocument printed;
    SetTemplateOutputHook([&](const ReportDocument& d) { printed = d; });
    DialogHook::clear();
    w.btnPrintTemplate->click();
    SetTemplateOutputHook({});
    SetProgramFolder(savedFolder);
    SetPrintTemplateFolder(savedTemplates);
    printed.writePdf(QStringLiteral("/tmp/b73-feesummary.pdf"));  // for looking at
    const QString all = AllPageTexts(printed);
    for (const QString& text : {QStringLiteral("医保类别(全部)"), InsuredQueries::TotalLine(whole), QStringLiteral("门诊特殊费用"),
                                QStringLiteral("统计时间：") + AppClock::now().date().toString("yyyy-MM-dd") + " 至" +
                                    AppClock::now().date().toString("yyyy-MM-dd"),
                                QStringLiteral("财务科负责人：")})
        EXPECT_TRUE(all.contains(text)) << text.toStdString() << "\n" << all.toStdString();
}

// The per-patient summary: the total row first, the personal-account payments of the period once
// per patient (not the patient's whole sum once per fee line).
TEST_F(Insured, TheDeclarationSummaryCountsThePeriodsAccountPaymentsOnce) {
    const QString yesterday = AppClock::now().date().addDays(-1).toString("yyyyMMdd");
    testdb::exec(QString("insert into SF_BRJFB0 (DJH000, XH0000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00)"
                         " values (97309901, 1, 973004, 1, 7.00, '%1', '10:00:00', 8, '1'),"
                         "        (97309902, 1, 973004, 1, 500.00, '%2', '10:00:00', 8, '1')")
                     .arg(today(), yesterday));
    TfrmMZSF_SHEYB0_BB0000 w;
    w.SetUpDefaults();
    wholeDay(w);
    w.RunQuery();
    testdb::exec("delete from SF_BRJFB0 where DJH000 in (97309901, 97309902)");
    ASSERT_GT(w.qryResult->RecordCount(), 1);
    EXPECT_EQ(w.qryResult->DisplayText(0, "BRXM00"), " 合计");
    const int row = column(*w.qryResult, "BRXM00").indexOf("申报丁");
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.qryResult->DisplayText(row, "SL") + "|" + w.qryResult->DisplayText(row, "JE") + "|" +
                  w.qryResult->DisplayText(row, "ZHZF"),
              "1|0.00|7.00");
    EXPECT_EQ(w.qryResult->DisplayText(0, "JE"),
              m(QString("select sum(b.HJJE00) from SF_BRFY00 b join BM_BRXXB0 a on a.BRID00 = b.BRID00 where a.FBBH00 = 3"
                        " and b.CZRQ00 = '%1'").arg(today())));
    EXPECT_EQ(w.BtnPrint->text(), "打印列表(&P)");
    const GridPrintTexts s = SpecialPrintTexts(w.BtnTSDY);
    EXPECT_EQ(s.title, "示范一院省医保门诊医疗费汇总申报表");
    const QString d = AppClock::now().date().toString("yyyy-MM-dd");
    EXPECT_EQ(s.period, "统计时间:" + d + " 至 " + d);
    w.edFromDate->setDate(AppClock::now().date().addDays(-1));
    EXPECT_FALSE(w.BtnPrint->isEnabled());
}

// The register: outpatient and inpatient rows, cash net of the non-insurance part, the column for
// both from the exact amounts, the family beds whatever the cashier; an empty period in zeros.
TEST_F(Insured, TheDeclarationRegister) {
    TFrmMZSF_YLFYSBDJB w;
    EXPECT_EQ(w.CbSFY000->currentIndex(), -1);
    EXPECT_EQ(w.CbSFY000->itemText(0), "");
    w.Button1->click();
    ASSERT_TRUE(noDetailBox());
    ASSERT_EQ(w.qryResult->RecordCount(), 2);
    EXPECT_EQ(w.qryResult->DisplayText(0, "项目"), "门诊支出");
    EXPECT_EQ(w.EDMZXJZC->text(), m(QString("select sum(p.ZFJE00 - coalesce(p.FYBJE0, 0)) from SF_JZB000 c join SF_PJSYQK p"
                                            " on p.PJH000 = c.PJH000 where c.YBLB00 <> '0' and c.JZRQ00 = '%1'").arg(today())));
    EXPECT_EQ(w.EDZYTCZC->text(), "1500.00");
    const Money both = Money::parse(w.EdMZTCZC->text()) + Money::parse(w.EDZYTCZC->text());
    EXPECT_EQ(w.EDTCZC->text(), both.toString(2));
    EXPECT_EQ(w.EDJTBCFY->text(), "120.00");
    SaveWindowShot(w, "b73-register.png");
    // cashier 1 settled no inpatient: that row in zeros, the family beds still counted
    w.CbSFY000->setCurrentIndex(w.CbSFY000->findText("演示收费员"));
    if (w.CbSFY000->currentIndex() < 0) {
        w.CbSFY000->addItem("演示收费员", 1);
        w.CbSFY000->setCurrentIndex(w.CbSFY000->count() - 1);
    }
    w.Button1->click();
    EXPECT_EQ(w.EDZYTCZC->text(), "0.00");
    EXPECT_EQ(w.EDJTBCFY->text(), "120.00");
    // a period without insured settlements
    w.CbSFY000->setCurrentIndex(-1);
    w.edFromDate->setDate(QDate(2001, 1, 1));
    EXPECT_FALSE(w.qryResult->Active());
    EXPECT_EQ(w.EDJTBCFY->text(), "120.00");  // the edits keep the last run's figures
    w.edToDate->setDate(QDate(2001, 1, 2));
    w.Button1->click();
    EXPECT_EQ(w.qryResult->DisplayText(0, "现金支付") + "|" + w.qryResult->DisplayText(1, "支出小计") + "|" +
                  w.qryResult->DisplayText(0, "非医保金额"),
              "0.00|0.00|");
    EXPECT_EQ(w.EDYLFYZJ->text(), "0.00");
    EXPECT_EQ(w.EDJTBCFY->text(), "");
    const GridPrintTexts s = SpecialPrintTexts(w.Button2);
    EXPECT_EQ(s.title, "示范一院医疗费用申报登记统计");
    EXPECT_EQ(s.period, "统计时间:2001-01-01 至 2001-01-02    收费员:全部");
}

// Each window opens from its entry of the main menu, a new one each time.
TEST_F(Insured, EveryWindowOpensFromItsMenuEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    struct Entry {
        const char *action, *windowClass, *caption, *title;
    } entries[] = {{"Action_TJ_YBTSBZ", "TfrmMZSF_TSBZ00_TJ0000", "门诊医保特殊病种统计", "门诊医保特殊病种统计"},
                   {"Action_XMYBPJSTJ", "TfrmZYSF_XMYB_TJ0000", "厦门医生平均数统计", "厦门医保平均数统计"},
                   {"Action_SF_YBBRYBB", "TFrmMZSF_YBBRYBB", "医疗费用报表(Tamsley)", "医保费用报表统计(Tamsley)"},
                   {"Action_BB_YBYLFHZ", "TfrmMZSF_SHEYB0_BB0000", "医保门诊医疗费汇总表", "省医保门诊医疗费汇总申报表"},
                   {"Action_TJ_YLFYSQDJ", "TFrmMZSF_YLFYSBDJB", "医疗费用申报登记表", "医疗费用申报登记表"},
                   {"Action_BB_XEXMFYHZXX", "TfrmMZSF_XEXMFYHZXX", "限额项目费用汇总信息", "限额项目费用汇总信息"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        EXPECT_EQ(OpenFromMenu(*main, e.action, e.windowClass).size(), 2);
        for (QWidget* w : OpenFromMenu(*main, e.action, e.windowClass)) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(noDetailBox());
}

}  // namespace test_insuredreports
