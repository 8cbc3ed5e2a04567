// The income by item, class and clinic line and the share reports over the demo month: each opens
// from its menu entry, its figures agree with bare sums of the fee lines to the fen, its columns
// follow the caption map, and the item report's batches stay each window's own.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/dbconnection.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "printing/gridreport.h"
#include "printing/printframe.h"
#include "reports/itemincome.h"
#include "reports/splitprint.h"
#include "shell/mainwindow.h"
#include "shownboxes.h"
#include "previewpages.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace test_itemincome {

QString q(const QString& sql) { return testdb::scalar(sql); }
Money m(const QString& sql) { return Money::fromDbText(q(sql)); }
QString day(int offset) { return AppClock::now().date().addDays(offset).toString("yyyyMMdd"); }

int rowOf(const TGridQuery* rows, const QString& field, const QString& value) {
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (rows->Field(r, rows->FieldIndex(field)).AsString() == value) return r;
    return -1;
}
QString text(const TGridQuery* rows, int row, const QString& field) {
    return rows->Field(row, rows->FieldIndex(field)).AsString();
}
Money cell(const TGridQuery* rows, int row, const QString& field) { return Money::fromDbText(text(rows, row, field)); }
const TColumnEh* column(const TDBGridEh* grid, const QString& field) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) return grid->Columns(i);
    return nullptr;
}
// The shown column captioned `title`.
const TColumnEh* titled(const TDBGridEh* grid, const QString& title) {
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i)->Visible() && grid->Columns(i)->Title() == title) return grid->Columns(i);
    return nullptr;
}

// The fee lines of the last thirty days and today.
const QString kLines = QStringLiteral(
    " from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000 left join BM_YYSFXM x on x.SFXMID = m.XMBH00"
    " where (d.CZRQ00, d.CZSJ00) between ('%1', '00:00:00') and ('%2', '23:59:59') ");

// Statements that put back what a test added to the program's database, run when it ends.
struct Undo {
    QStringList sql;
    ~Undo() {
        for (const QString& s : sql) testdb::exec(s);
    }
};

class ItemIncome : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedParams_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "示范一院";
        LoadedParameters.SF_TJKSSJ = "00:00:00";
        LoadedParameters.SF_TJJSSJ = "23:59:59";
        LoadedParameters.SF_EJBBSFCF = "N";
        SetPreviewsHidden(true);
        started_ = q("select localtimestamp");
    }
    void TearDown() override {
        // the batches of the test's runs go with it: the result tables are the whole program's
        for (const char* table : {"BM_GHKSTJ", "BM_GHKSTJ_KSDY00", "BM_YYSFTJ"})
            testdb::exec(QString("delete from %1 where CJSJ00 >= '%2'").arg(QLatin1String(table), started_));
        LoadedParameters = savedParams_;
        LoginSession = savedSession_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    template <class W>
    static void month(W& w) {
        w.edFromDate->setDate(AppClock::now().date().addDays(-30));
        w.edToDate->setDate(AppClock::now().date());
        w.edFromTime->setTime(QTime(0, 0, 0));
        w.edToTime->setTime(QTime(23, 59, 59));
    }
    static QString lines() { return kLines.arg(day(-30), day(0)); }
    TLoadedParameters savedParams_;
    TLoginSession savedSession_;
    QString started_;
};

TEST_F(ItemIncome, EveryWindowOpensFromItsMenuEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    struct Entry {
        const char *action, *cls, *title;
    };
    for (const Entry& e : {Entry{"Action_TJ_SRFLHZ", "TfrmMZSF_SRFLHZ_TJ0000", "门诊收入分类汇总统计"},
                           Entry{"Action_TJ_MZKSSRFCBB", "TfrmMZSF_MZKSSRFCBB", "门诊科室收入分成报表"},
                           Entry{"Action_TJ_MZKSJJSRFPBB", "TfrmMZSF_MZKSSRFCBB", "门诊科室奖金收入分配报表"},
                           Entry{"Action_TJ_MZYSJJSRBB", "TfrmMZSF_MZYSSRJJBB", "门诊医生奖金收入分配报表"},
                           Entry{"Action_TJ_TJXMTJBB", "TfrmZYSF_TDXMTJ_JSBB000", "门诊收入特定项目统计报表"},
                           Entry{"Action_TJ_YLZJTJ", "TfrmMZSF_MZYNZJ_TJ0000", "门诊院内制剂药品统计"},
                           Entry{"Action_TJ_MZZKXMTJ", "TfrmMZSF_MZZKXM_BB", "门诊专科项目统计"}}) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.title));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.cls);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        EXPECT_EQ(OpenFromMenu(*main, e.action, e.cls).size(), 2);  // a new window every time
        for (QWidget* w : main->mdiArea()->subWindowList()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const DialogHook::Shown& s : DialogHook::shown()) EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

TEST_F(ItemIncome, CashierIncomeWantsAClassAndAgreesWithTheCashLines) {
    TfrmMZSF_SRFLHZ_TJ0000 w;
    w.SetUpDefaults();
    month(w);
    w.BtnQuery->click();
    EXPECT_EQ(ShownBoxes(), "系统提示:请先输入统计类别的名称后再进行统计!");
    EXPECT_EQ(w.LastBatch(), 0);
    w.edTJLBMC->setCurrentIndex(0);  // 现金, every cashier
    w.BtnQuery->click();
    ASSERT_GT(w.LastBatch(), 0);
    const TGridQuery* rows = w.qryResult;
    const int total = rowOf(rows, "GHRQ00", "合计");
    ASSERT_GE(total, 0);
    EXPECT_EQ(cell(rows, total, "XMHJ00"), m("select sum(m.HJJE00)" + lines() + " and d.JFLBID = 0"));
    const int cashier = rowOf(rows, "GHRQ00", "演示收费员");
    ASSERT_GE(cashier, 0);
    EXPECT_EQ(cell(rows, cashier, "XMHJ00"), m("select sum(m.HJJE00)" + lines() + " and d.JFLBID = 0 and d.CZY000 = 1"));
    // a class column by its invoice item, the first field hidden
    const TColumnEh* drugs = titled(w.grid, q("select XMMC00 from BM_FPXM00 where FPXMID = 11"));
    ASSERT_TRUE(drugs);
    EXPECT_EQ(cell(rows, total, drugs->FieldName()),
              m("select sum(m.HJJE00)" + lines() + " and d.JFLBID = 0 and coalesce(m.FPXMID, x.MZFPID) = 11"));
    EXPECT_FALSE(w.grid->Columns(0)->Visible());
    EXPECT_EQ(column(w.grid, "GHRQ00")->Title(), "操作员");
    SaveWindowShot(w, "a72-cashier-class.png");
    // a named cashier is the procedure's filter; the account bills are another class
    w.picker->setText("演示审核员");
    w.edTJLBMC->setCurrentIndex(2);
    w.BtnQuery->click();
    EXPECT_EQ(cell(w.qryResult, rowOf(w.qryResult, "GHRQ00", "合计"), "XMHJ00"),
              m("select coalesce(sum(m.HJJE00), 0)" + lines() + " and coalesce(d.JFLBID, 1) not in (0, 1) and trim(d.CZYXM0) = '演示审核员'"));
}

TEST_F(ItemIncome, ClinicLineItemsInBothModesAndThreeForms) {
    TfrmMZSF_MZZKXM_BB w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    EXPECT_EQ(w.edZXKSMC->currentText(), "所有专科");
    EXPECT_EQ(w.edXMLB->itemText(w.edXMLB->count() - 1), "所有项目");
    // the bare figures: lines of doctors who keep a clinic line in the line's department
    const QString clinic = QStringLiteral(
        " and exists (select 1 from SF_YSPBB0 p left join SF_BRXXB0 g on g.GHID00 = d.MZID00"
        " where p.YSZKBH = '%1' and p.YSYGBH = coalesce(m.KDYS00, g.JZYS00) and p.YSKSBH = coalesce(m.KDKS00, m.ZXKS00, g.GHKS00)"
        " and p.YSZKBH = (select min(p2.YSZKBH) from SF_YSPBB0 p2 where p2.YSYGBH = p.YSYGBH and p2.YSKSBH = p.YSKSBH))");
    w.edXMLB->setCurrentIndex(w.edXMLB->count() - 1);
    w.BtnQuery->click();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 1);
    EXPECT_EQ(text(rows, rows->RecordCount() - 1, "XMMC00"), " 总 计");
    const TColumnEh* asthma = titled(w.grid, "哮喘专科");
    ASSERT_TRUE(asthma);
    EXPECT_EQ(cell(rows, rows->RecordCount() - 1, asthma->FieldName()), m("select sum(m.HJJE00)" + lines() + clinic.arg("03")));
    EXPECT_FALSE(column(w.grid, "SFJE00")->Visible());
    EXPECT_EQ(w.grid->Columns(w.grid->ColumnCount() - 1)->Visible(), false);  // SFXM80: no such line
    SaveWindowShot(w, "a72-clinic-lines.png");
    // count mode: whole numbers with separators, the price still hidden
    w.ckSLTJ->setChecked(true);
    w.BtnQuery->click();
    const int last = w.qryResult->RecordCount() - 1;
    EXPECT_EQ(cell(w.qryResult, last, titled(w.grid, "哮喘专科")->FieldName()),
              m("select sum(m.XMSL00)" + lines() + clinic.arg("03")));
    const GridPrintSource printed(w.grid);
    for (int c = 0; c < printed.ColumnCount(); ++c) {
        if (printed.FieldName(c).compare("SFJE00", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(printed.Mask(c), "");
        }
        if (printed.FieldName(c) == titled(w.grid, "哮喘专科")->FieldName()) {
            EXPECT_EQ(printed.Mask(c), "#,###");
            EXPECT_EQ(Money::fromDbText("1234").format(printed.Mask(c)), "1,234");
        }
    }
    EXPECT_FALSE(column(w.grid, "SFJE00")->Visible());
    // one invoice item: its fee items and their own total
    w.ckSRTJ->setChecked(true);
    const QString item = q("select XMMC00 from BM_FPXM00 where FPXMID = 2");
    w.edXMLB->setCurrentIndex(w.edXMLB->findText(item));
    w.BtnQuery->click();
    rows = w.qryResult;
    ASSERT_GE(rows->RecordCount(), 2);
    EXPECT_EQ(text(rows, rows->RecordCount() - 1, "XMMC00"), " 总 计");
    Money items;
    for (int r = 0; r + 1 < rows->RecordCount(); ++r) items += cell(rows, r, "XMHJ00");
    EXPECT_EQ(items, cell(rows, rows->RecordCount() - 1, "XMHJ00"));
    EXPECT_EQ(items, m("select coalesce(sum(m.HJJE00), 0)" + lines() +
                       " and x.MZFPID = 2 and exists (select 1 from SF_YSPBB0 p left join SF_BRXXB0 g on g.GHID00 = d.MZID00"
                       " where p.YSZKBH in (select ZKBM00 from BM_ZKMC00) and p.YSYGBH = coalesce(m.KDYS00, g.JZYS00)"
                       " and p.YSKSBH = coalesce(m.KDKS00, m.ZXKS00, g.GHKS00))"));
    // the invoice-item form: one row per invoice item, the total last
    w.edXMLB->setCurrentIndex(0);
    w.BtnQuery->click();
    EXPECT_EQ(text(w.qryResult, w.qryResult->RecordCount() - 1, "XMMC00"), " 总 计");
    EXPECT_EQ(w.edFBMC00->currentText(), "所有病人");
}

TEST_F(ItemIncome, ParticularItemRunReplacesItsOwnBatchOnly) {
    TfrmZYSF_TDXMTJ_JSBB000 a, b;
    for (auto* w : {&a, &b}) {
        w->SetUpDefaults();
        w->FillLists();
        month(*w);
    }
    a.ckCYSJ->setChecked(true);  // the settlement's moment
    a.ExpandComboBox1->setCurrentIndex(2);
    EXPECT_EQ(a.ExpandComboBox2->currentText(), "所有项目");
    a.BtnQuery->click();
    const qint64 first = a.LastBatch();
    ASSERT_GT(first, 0);
    const TGridQuery* rows = a.qryResult;
    const int total = rowOf(rows, "BMMC", "合计");
    ASSERT_EQ(total, rows->RecordCount() - 1);
    EXPECT_EQ(cell(rows, total, "XMHJ00"),
              m("select sum(m.HJJE00) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000 join sf_jzb000 j on j.JZDH00 = d.JZDH00"
                " join BM_YYSFXM x on x.SFXMID = m.XMBH00 and length(x.HSXMBH) >= 4"
                " where d.JZDH00 <> 0 and (j.JZRQ00, j.JZSJ00) between ('" + day(-30) + "', '00:00:00') and ('" + day(0) + "', '23:59:59')"));
    // the surgical department executed the respiratory clinic's laboratory tests
    const TColumnEh* ordered = titled(a.grid, "呼吸内科");
    ASSERT_TRUE(ordered);
    const int surgery = rowOf(rows, "DYID00", "2201");
    ASSERT_GE(surgery, 0);
    EXPECT_EQ(cell(rows, surgery, ordered->FieldName()),
              m("select sum(m.HJJE00)" + lines() + " and m.ZXKS00 = 2201 and m.KDKS00 = 2101 and length(x.HSXMBH) >= 4 and d.JZDH00 <> 0"));
    EXPECT_EQ(column(a.grid, "BMMC")->Title(), "执行/开单");
    SaveWindowShot(a, "a72-particular-item.png");
    SetPreviewsHidden(false);
    const ReportDocument pages = PreviewedPages([&] { a.BtnPrint->click(); });
    SetPreviewsHidden(true);
    ASSERT_GT(pages.pageCount(), 0);
    pages.writePdf("/tmp/a72-particular-item.pdf");
    const QString printed = AllPageTexts(pages);
    EXPECT_TRUE(printed.contains("示范一院(所有项目)门诊结算收入分科报表"));
    EXPECT_TRUE(printed.contains("   (按二级核算项目)统计"));
    EXPECT_TRUE(printed.contains("分管院长:       科主任:       制单：       出纳：      会计：      复核：       "));
    EXPECT_TRUE(a.BtnTSDY->isEnabled());
    EXPECT_EQ(a.PrintTitle(), "示范一院(所有项目)门诊结算收入分科报表");
    // the split print on its own parameters: row blocks of five, three value columns a block
    LoadedParameters.ZY_JSSRTDXXTJBBSFCF = "Y";
    LoadedParameters.ZY_JSSRTDXXTJBBCFLS = 3;
    LoadedParameters.ZY_JSSRTDXXTJBBCFHS = 5;
    a.BtnTSDY->click();
    ASSERT_TRUE(a.SplitPrinted());
    const TSheetModel& sheet = a.SplitSheet();
    const int rowPages = (a.RecordCount() + 4) / 5, columnPages = (a.GridColumns() - 1 + 2) / 3;
    EXPECT_EQ(sheet.pageBreaks.size(), rowPages * columnPages);
    EXPECT_EQ(sheet.Text(1, 1), "示范一院(所有项目)门诊科室核算项目结算收入报表");
    EXPECT_TRUE(sheet.Text(2, 1).startsWith(a.PrintPeriod() + "  第1页"));
    EXPECT_EQ(sheet.Text(3, 1), "执行/开单");
    const int lastBlockTop = (rowPages - 1) * columnPages * (5 + 4) + 1;
    EXPECT_EQ(sheet.Text(lastBlockTop + 3 + (a.RecordCount() - 1) % 5, 1), "合计");
    sheet.ToPrintedDocument().writePdf("/tmp/a72-split.pdf");  // for looking at
    a.BtnTSDY->click();  // again: the sheet set up afresh
    EXPECT_EQ(a.SplitSheet().ColumnWidth(1), 3500);
    EXPECT_EQ(a.SplitSheet().ColumnWidth(3), 3000);
    // another window's batch beside it stays when this one runs again; this one's first is gone
    b.BtnQuery->click();
    const qint64 other = b.LastBatch();
    a.BtnQuery->click();
    EXPECT_NE(a.LastBatch(), first);
    EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(first)), "0");
    EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ_KSDY00 where ID0000 = %1").arg(first)), "0");
    EXPECT_NE(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(other)), "0");
    EXPECT_NE(q(QString("select count(*) from BM_GHKSTJ_KSDY00 where ID0000 = %1").arg(other)), "0");
    // an ordering department without a line of the item: hidden unless the empty columns are asked for
    a.ExpandComboBox1->setCurrentIndex(0);
    a.ExpandComboBox2->setCurrentIndex(a.ExpandComboBox2->findText(q("select XMMC00 from BM_FPXM00 where FPXMID = 15")));
    Undo undo{{"delete from SF_FYMX00 where DJH000 = 972000001 and XH0000 = 9", "delete from BM_BMBM00 where BMBH00 = 9972"}};
    testdb::exec("insert into BM_BMBM00 (BMBH00, BMMC00) values (9972, '空列科室')");
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, KDKS00, ZXKS00, FPXMID) values (972000001, 96002, 0, 9, 9972, 2201, 15)");
    a.BtnQuery->click();
    EXPECT_FALSE(titled(a.grid, "空列科室"));
    a.CheckBox1->setChecked(true);
    a.BtnQuery->click();
    EXPECT_TRUE(titled(a.grid, "空列科室"));
}

// A second workstation, a process of its own: two runs of the item report over the month, both
// batch ids and the total written to the file the test names.
TEST(ItemIncomeSecondDesk, Child) {
    const QString out = qEnvironmentVariable("KAVREL_A72_OUT");
    if (out.isEmpty()) GTEST_SKIP() << "runs as the second workstation only";
    TfrmDB db;
    DbParams p = testdb::clusterParams(qEnvironmentVariable("KAVREL_A72_DB"), QStringLiteral("kavrel-a72desk"));
    p.user = p.database + QStringLiteral("_op1");  // the demo cashier's own role, as at a workstation
    p.password = QStringLiteral("demo1234");
    db.ConnectMain(p);
    DialogHook::activate();
    SetPreviewsHidden(true);
    LoginSession.OperatorId = 1;
    TfrmZYSF_TDXMTJ_JSBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    w.edFromDate->setDate(AppClock::now().date().addDays(-30));
    w.edToDate->setDate(AppClock::now().date());
    w.edFromTime->setTime(QTime(0, 0, 0));
    w.edToTime->setTime(QTime(23, 59, 59));
    w.BtnQuery->click();
    const qint64 first = w.LastBatch();
    w.BtnQuery->click();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const TGridQuery* rows = w.qryResult;
    const QString total = rows->Active() && rows->RecordCount() > 0 ? cell(rows, rows->RecordCount() - 1, "XMHJ00").toDbText() : "";
    f.write(QString("%1|%2|%3|%4").arg(first).arg(w.LastBatch()).arg(total).arg(ShownBoxes()).toUtf8());
}

// Two workstations run the item report at the same time, each twice: each run removes only its own
// window's previous batch, and both agree with the lines.
TEST_F(ItemIncome, TwoWorkstationsRunTheItemReportAtOnce) {
    TfrmZYSF_TDXMTJ_JSBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    QTemporaryDir tmp;
    const QString out = tmp.path() + "/desk2.txt";
    QProcess desk2;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KAVREL_A72_OUT", out);
    e.insert("KAVREL_A72_DB", testdb::params().database);
    desk2.setProcessEnvironment(e);
    desk2.setProcessChannelMode(QProcess::MergedChannels);
    desk2.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ItemIncomeSecondDesk.Child"});
    w.BtnQuery->click();
    const qint64 first = w.LastBatch();
    w.BtnQuery->click();
    ASSERT_TRUE(desk2.waitForFinished(300000));
    const QString output = QString::fromUtf8(desk2.readAll());
    ASSERT_EQ(desk2.exitCode(), 0) << output.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << output.toStdString();
    const QStringList seen = QString::fromUtf8(f.readAll()).split(u'|');
    ASSERT_EQ(seen.size(), 4) << output.toStdString();
    EXPECT_EQ(seen[3], "") << "the second desk was shown a box";
    const Money all = cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00");
    EXPECT_EQ(all, m("select sum(m.HJJE00)" + lines() + " and coalesce(m.FPXMID, x.MZFPID) is not null"));
    EXPECT_EQ(Money::fromDbText(seen[2]), all);
    const auto rowsOf = [](const QString& batch) { return q("select count(*) from BM_GHKSTJ where ID0000 = " + batch); };
    EXPECT_EQ(rowsOf(QString::number(first)), "0");
    EXPECT_EQ(rowsOf(seen[0]), "0");
    EXPECT_EQ(rowsOf(QString::number(w.LastBatch())), QString::number(w.qryResult->RecordCount()));
    EXPECT_EQ(rowsOf(seen[1]), QString::number(w.qryResult->RecordCount()));
}

// The old batch goes inside the run: a charge the window's session holds open stays open and
// uncounted, nothing of it is committed, the run does not wait for it.
TEST_F(ItemIncome, ParticularItemRunLeavesAnOpenChargeAlone) {
    fixtureRowsOnMainUnit = true;
    TfrmZYSF_TDXMTJ_JSBB000 w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    w.BtnQuery->click();
    const qint64 first = w.LastBatch();
    const Money before = cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00");
    // another window's uncommitted write on this session, another desk's open charge line
    ExecSql("insert into XT_ZDYLXS (YGBH00, BMBH00, DLXTMC, CTMC00, DBGRIN, LS0000, SFXS00, FLDNME, WIDTH00)"
            " values (1, 1001, 'S', 'frmOpenItem', 'DBGridEh1', 0, 'Y', 'N', 30)");
    DbConnection cashier("a72-cashier", DbConnection::Mode::AutoCommit);
    cashier.open(testdb::params());
    cashier.begin();
    cashier.execute("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, KDKS00, FPXMID) values (972000002, 96001, 1000.00, 8, 2101, 2)",
                    {}, false);
    w.BtnQuery->click();
    EXPECT_TRUE(frmDB->DBHis.inTransaction());
    EXPECT_EQ(q("select count(*) from XT_ZDYLXS where CTMC00 = 'frmOpenItem'"), "0") << "not committed by the run";
    EXPECT_EQ(cell(w.qryResult, w.qryResult->RecordCount() - 1, "XMHJ00"), before);
    ASSERT_TRUE(cashier.inTransaction());
    cashier.rollback();
    EXPECT_EQ(q(QString("select count(*) from BM_GHKSTJ where ID0000 = %1").arg(first)), "0");
    ExecSql("RollBack");
}

TEST_F(ItemIncome, InHousePreparationsPerDoctorWithSubtotalsFirst) {
    TfrmMZSF_MZYNZJ_TJ0000 w;
    w.SetUpDefaults();
    w.edFromDate->setDate(AppClock::now().date().addDays(-1));
    w.BtnQuery->click();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GE(rows->RecordCount(), 6);
    EXPECT_EQ(text(rows, 0, "ZWXM00"), " 合计");
    const Money all = m("select sum(round(a.ypzsl0 * a.LSDJ00, 2)) from YF_MZCFMX a join YF_MZCF00 c on c.CFLSH0 = a.CFLSH0"
                        " join BM_YD0000 b on b.YPNM00 = a.YPNM00 where b.ZJBZ00 = '1' and c.FYRQ00 >= '" + day(-1) + "'");
    EXPECT_EQ(cell(rows, 0, "JE0000"), all);
    // 李娜 in two departments: her subtotal, then each department
    const int first = rowOf(rows, "ZWXM00", "李娜");
    ASSERT_GE(first, 0);
    EXPECT_EQ(text(rows, first, "BMMC00"), " 小计");
    EXPECT_EQ(text(rows, first + 1, "ZWXM00"), "李娜");
    EXPECT_EQ(text(rows, first + 2, "ZWXM00"), "李娜");
    EXPECT_NE(text(rows, first + 1, "BMMC00"), text(rows, first + 2, "BMMC00"));
    EXPECT_EQ(cell(rows, first, "JE0000"), cell(rows, first + 1, "JE0000") + cell(rows, first + 2, "JE0000"));
    EXPECT_EQ(cell(rows, first, "JE0000"),
              m("select sum(round(a.ypzsl0 * a.LSDJ00, 2)) from YF_MZCFMX a join YF_MZCF00 c on c.CFLSH0 = a.CFLSH0"
                " join BM_YD0000 b on b.YPNM00 = a.YPNM00 where b.ZJBZ00 = '1' and c.YSGZH0 = 203 and c.FYRQ00 >= '" + day(-1) + "'"));
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    SaveWindowShot(w, "a72-preparations.png");
    // a hospital without those departments: nothing
    Undo undo{{"delete from XT_YYXX00 where YYID00 = '009'"}};
    testdb::exec("insert into XT_YYXX00 (YYID00, YYJC00) values ('009', '空院') on conflict do nothing");
    w.SetUpDefaults();
    w.edFromDate->setDate(AppClock::now().date().addDays(-1));
    w.edYYJC00->setCurrentIndex(w.edYYJC00->findText("空院"));
    w.BtnQuery->click();
    EXPECT_EQ(w.qryResult->RecordCount(), 0);
}

TEST_F(ItemIncome, SharesFollowTheRatesAndTheKindFromTheMenu) {
    TfrmMZSF_MZKSSRFCBB w;
    w.SetReportKind("奖金收入");
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    EXPECT_EQ(w.windowTitle(), "门诊科室奖金收入分配报表");
    EXPECT_EQ(w.ReportKind(), "1");
    w.SetReportKind("别的");
    EXPECT_EQ(w.ReportKind(), "1");
    EXPECT_EQ(w.edKDKSMC->currentText(), "所有科室");
    w.ExpandComboBox1->setCurrentIndex(1);
    w.BtnQuery->click();
    const TGridQuery* rows = w.qryResult;
    const int resp = rowOf(rows, "BMBH00", "2101");
    ASSERT_GE(resp, 0);
    const TColumnEh* lab = titled(w.grid, "化验");
    ASSERT_TRUE(lab);
    // the respiratory clinic's own bonus rate on its laboratory tests, one rounding for the cell
    EXPECT_EQ(cell(rows, resp, lab->FieldName()),
              m("select round(sum(m.HJJE00) * 0.20, 2)" + lines() + " and coalesce(m.KDKS00, m.ZXKS00, 0) = 2101 and substr(x.HSXMBH, 1, 4) = 'HS02'"));
    EXPECT_EQ(text(rows, rows->RecordCount() - 1, "BMMC00"), "总 计");
    Money departments;
    for (int r = 0; r + 1 < rows->RecordCount(); ++r) departments += cell(rows, r, "XMHJ00");
    EXPECT_EQ(departments, cell(rows, rows->RecordCount() - 1, "XMHJ00"));
    EXPECT_EQ(w.Title(), "示范一院门诊科室奖金收入分配报表(记帐)(二级核算项目)");
    // the level the batch was captioned with stays its own; another level closes it
    w.ExpandComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(w.qryResult->Active());
    // a failing run: the bonus title, the message, the grid left as it was
    w.ExpandComboBox1->Values()[0] = "9";
    w.BtnQuery->click();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "门诊科室奖金收入分配报表统计失败!");
}

// The revenue share at the first level: one column per two-character item, the other levels' items
// hidden, departments in their display order before 其 它 and 总 计, the share's own failure title.
TEST_F(ItemIncome, RevenueShareByFirstLevelItems) {
    Undo undo{{"delete from SF_KSSRFCBL where HSXMBH = 'HS'", "delete from bm_yyhsxm where BH0000 = 'HS'"}};
    testdb::exec("insert into bm_yyhsxm (BH0000, hxxmmc) values ('HS', '医技诊疗')");
    testdb::exec("insert into SF_KSSRFCBL (BMBH00, HSXMBH, BBLB00, FCBL00) values (0, 'HS', '0', 0.55), (0, 'HS', '1', 0.05)");
    TfrmMZSF_MZKSSRFCBB w;
    w.SetReportKind("科室收入");
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    EXPECT_EQ(w.windowTitle(), "门诊科室收入分成报表");
    EXPECT_EQ(w.ReportKind(), "0");
    EXPECT_EQ(w.ExpandComboBox1->currentText(), "一级核算项目");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << ShownBoxes().toStdString();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 1);
    int shown = 0;
    for (int i = 0; i < w.grid->ColumnCount(); ++i) {
        const TColumnEh* c = w.grid->Columns(i);
        if (c->FieldName().startsWith("SFXM") && c->Visible()) ++shown;
    }
    EXPECT_EQ(shown, 1) << "only the first-level item is captioned";
    const TColumnEh* first = titled(w.grid, "医技诊疗");
    ASSERT_TRUE(first);
    const int resp = rowOf(rows, "BMBH00", "2101");
    ASSERT_GE(resp, 0);
    // the revenue-share rate (kind 0) of the first-level item, rounded once for the cell
    EXPECT_EQ(cell(rows, resp, first->FieldName()),
              m("select round(sum(m.HJJE00) * 0.55, 2)" + lines() + " and coalesce(m.KDKS00, m.ZXKS00, 0) = 2101 and x.HSXMBH like 'HS%'"));
    // departments by their display order; the other departments and the total after all of them
    const int last = rows->RecordCount() - 1;
    EXPECT_EQ(text(rows, last, "BMMC00"), "总 计");
    QString previous;
    for (int r = 0; r < last; ++r) {
        const QString no = text(rows, r, "BMBH00");
        if (no == "0") {
            EXPECT_EQ(r, last - 1) << "其 它 comes right before the total";
            EXPECT_EQ(text(rows, r, "BMMC00"), "其 它");
            continue;
        }
        const QString order = q("select coalesce(lpad(PXXH00::text, 9, '0'), 'z') from BM_BMBM00 where BMBH00 = " + no);
        EXPECT_LE(previous, order) << no.toStdString();
        previous = order;
    }
    EXPECT_EQ(w.Title(), "示范一院门诊科室收入分成报表(记帐)(一级核算项目)");
    // a failing run: the share's own title, the shown result kept
    const int before = rows->RecordCount();
    w.ExpandComboBox1->Values()[0] = "9";
    w.BtnQuery->click();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "门诊科室收入分成报表统计失败!");
    EXPECT_TRUE(w.qryResult->Active());
    EXPECT_EQ(w.qryResult->RecordCount(), before);
}

TEST_F(ItemIncome, DoctorBonusRowsAndTheSplitPrintsPages) {
    // six more second-level items: 18 value columns, the department, the doctor and the total
    Undo undo{{"update BM_YYSFXM set HSXMBH = case SFXMID when 96003 then 'HS06' else 'HS04' end where SFXMID in (96003, 96004)",
                "delete from SF_KSSRFCBL where HSXMBH between 'HS13' and 'HS18'", "delete from bm_yyhsxm where BH0000 between 'HS13' and 'HS18'"}};
    testdb::exec("insert into bm_yyhsxm (BH0000, hxxmmc) select 'HS' || g, '附加' || g from generate_series(13, 18) g");
    testdb::exec("insert into SF_KSSRFCBL (BMBH00, HSXMBH, BBLB00, FCBL00) select 0, 'HS' || g, '1', 0.1 from generate_series(13, 18) g");
    testdb::exec("update BM_YYSFXM set HSXMBH = 'HS' || (13 + SFXMID % 6) where SFXMID between 96003 and 96004");
    TfrmMZSF_MZYSSRJJBB w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    w.ExpandComboBox1->setCurrentIndex(1);
    w.BtnQuery->click();
    const TGridQuery* rows = w.qryResult;
    ASSERT_GT(rows->RecordCount(), 2);
    // within a department its doctors, then the row without one
    const int lina = rowOf(rows, "ZWXM00", "李娜");
    ASSERT_GE(lina, 0);
    const QString dept = text(rows, lina, "BMMC00");
    int lastOfDept = lina;
    while (lastOfDept + 1 < rows->RecordCount() && text(rows, lastOfDept + 1, "BMMC00") == dept) ++lastOfDept;
    for (int r = lina; r < lastOfDept; ++r) EXPECT_NE(text(rows, r, "ZWXM00"), "  ");
    EXPECT_EQ(cell(rows, lina, "XMHJ00"),
              m("select sum(round(s.je * coalesce((select r.FCBL00 from SF_KSSRFCBL r where r.HSXMBH = s.cls and r.BBLB00 = '1'"
                " and r.BMBH00 in (s.ks, 0) order by r.BMBH00 desc limit 1), 0), 2)) from (select coalesce(m.KDKS00, m.ZXKS00, 0) ks,"
                " substr(x.HSXMBH, 1, 4) cls, sum(m.HJJE00) je" + lines() + " and m.KDYS00 = 203 and length(x.HSXMBH) >= 4"
                " and coalesce(m.KDKS00, m.ZXKS00, 0) = " + text(rows, lina, "BMBH00") + " group by 1, 2) s"));
    EXPECT_EQ(column(w.grid, "ZWXM00")->Title(), "姓  名");
    EXPECT_EQ(text(rows, rows->RecordCount() - 1, "BMMC00"), "总 计");
    EXPECT_EQ(text(rows, rows->RecordCount() - 2, "BMMC00"), "其 它");
    ASSERT_EQ(w.GridColumns(), 21);
    // ten value columns a block: 21 / 10 + 1 = three column pages, the last one labels only
    LoadedParameters.SF_EJBBSFCF = "Y";
    LoadedParameters.SF_EJBBCFLS = 10;
    LoadedParameters.SF_EJBBCFHS = 25;
    ASSERT_TRUE(UseSplitPrint(w.GridColumns()));
    TSplitPrint s = SplitPrintOfParameters();
    s.onePageMore = true;
    EXPECT_EQ(SplitColumnPages(w.GridColumns(), s), 3);
    TSheetModel sheet;
    FillSplitSheet(sheet, w.grid, s);
    const int block = 25 + 4;
    EXPECT_EQ(sheet.pageBreaks.size(), 3 * ((rows->RecordCount() + 24) / 25));
    EXPECT_EQ(sheet.Text(2 * block + 3, 1), w.grid->Columns(1)->Title());
    EXPECT_TRUE(sheet.Text(2 * block + 3, 2).isEmpty());
    EXPECT_FALSE(sheet.Text(block + 3, 2).isEmpty());
    // with no columns a block the frame's guard takes the grid print instead
    LoadedParameters.SF_EJBBCFLS = 0;
    EXPECT_FALSE(UseSplitPrint(w.GridColumns()));
}

// The doctors' bonus list as finance prints it: title, period and unit, the page total, the
// signature footer on the last page; the window and the pages saved to /tmp for looking at.
TEST_F(ItemIncome, DoctorBonusPrintsOnItsOwnLayout) {
    LoadedParameters.SF_USER_PageWidth = "297";
    LoadedParameters.SF_USER_PageHeigh = "210";
    LoadedParameters.SF_USER_PageDirect = "0";
    SetPreviewsHidden(false);
    TfrmMZSF_MZYSSRJJBB w;
    w.SetUpDefaults();
    w.FillLists();
    month(w);
    w.ExpandComboBox1->setCurrentIndex(1);
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    SaveWindowShot(w, "a72-doctor-bonus.png");
    const ReportDocument pages = PreviewedPages([&] { w.BtnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 1);  // the footer stands on a page of its own
    pages.writePdf("/tmp/a72-doctor-bonus.pdf");
    const QString first = AllPageTexts(pages);
    EXPECT_TRUE(first.contains("示范一院门诊医生奖金收入分配报表(二级核算项目)"));
    EXPECT_TRUE(first.contains("统计时间:" + AppClock::now().date().addDays(-30).toString("yyyy-MM-dd") + " 00:00:00 至 "));
    EXPECT_TRUE(first.contains("单位：元"));
    EXPECT_TRUE(first.contains(QString("共|%1|页").arg(pages.pageCount())) || first.contains(QString("|%1|").arg(pages.pageCount())));
    EXPECT_TRUE(first.contains("审核人:_________    制表人: 演示收费员   制表时间:"));
    EXPECT_TRUE(ShownBoxes().isEmpty()) << ShownBoxes().toStdString();
}

}  // namespace test_itemincome
