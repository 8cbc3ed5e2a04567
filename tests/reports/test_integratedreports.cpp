// The integrated reports: the tree by the operator's rights, the parameter panel from its rows, the
// run on the report connection with every value bound and nothing left written, each demo report
// to its pages, a PDF and a workbook; the refusals of bad values, a corrupt template, a missing
// function and a right withdrawn after the tree was built.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "printing/printframe.h"
#include "printing/reportpreview.h"
#include "printing/sheet.h"
#include "reports/integratedreports.h"
#include "shell/workstation.h"
#include "previewpages.h"
#include "shownboxes.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace test_integratedreports {

using namespace IntegratedReports;

QString q(const QString& sql) { return testdb::scalar(sql); }

// The demo reports' template: the hospital and the preparer from the parameter row on every page,
// the heads, one line a row of the data and the total.
ReportDocument DemoTemplate() {
    // The bytes of this document are compared with the template stored for report 9001, so a
    // changed position, text or font size here needs the stored template changed with it.
    ReportDocument doc;
    doc.title = QStringLiteral("集成报表");
    ReportPage page;
    page.ops << TemplateCellOp("MemoTitle", QRectF(15, 10, 180, 9), "[参数dataset.医院名称]集成报表", 16, Qt::AlignCenter, true)
             << TemplateTextOp("MemoZBR", QRectF(15, 22, 90, 5), "制表人:[参数dataset.员工姓名]", 9)
             << TemplateCellOp("HeadXM", QRectF(15, 30, 90, 6), "项目", 10, Qt::AlignLeft | Qt::AlignVCenter, true)
             << TemplateCellOp("HeadSL", QRectF(105, 30, 40, 6), "数量", 10, Qt::AlignRight | Qt::AlignVCenter, true)
             << TemplateCellOp("HeadJE", QRectF(145, 30, 50, 6), "金额", 10, Qt::AlignRight | Qt::AlignVCenter, true);
    ReportOp no = TemplateCellOp("MemoPage", QRectF(125, 282, 70, 5), QString::fromUtf16(u"第 %PAGE% 页 共 %PAGES% 页"), 9,
                                 Qt::AlignRight | Qt::AlignVCenter);
    // The flag goes on the op whose text holds the %PAGE% and %PAGES% placeholders; the page's
    // other ops have none and go without it.
    no.flags |= ReportOp::PageVars;
    page.ops << no;
    doc.pages << page;
    // The bands run between the heads, which end at 36 mm, and the page number, which starts at
    // 282 mm. That leaves 279 - 37 = 242 mm, or 44 rows of 5.5 mm.
    doc.bandsTopMm = 37;
    doc.bandsBottomMm = 279;
    ReportDataBand rows;
    rows.name = "MasterData1";
    // The row ops and the footer's SUM name the data by this same string, so it must change in all
    // of them together. Their left edges of 15, 105 and 145 mm repeat those of the heads.
    rows.dataset = "主数据Dataset";
    rows.heightMm = 5.5;
    rows.ops << TemplateCellOp("XM", QRectF(15, 0, 90, 5), "[主数据Dataset.XM]", 9, Qt::AlignLeft | Qt::AlignVCenter)
             << TemplateCellOp("SL", QRectF(105, 0, 40, 5), "[主数据Dataset.SL]", 9, Qt::AlignRight | Qt::AlignVCenter)
             << TemplateCellOp("JE", QRectF(145, 0, 50, 5), "[主数据Dataset.JE:0.00]", 9, Qt::AlignRight | Qt::AlignVCenter);
    ReportDataBand footer;
    footer.kind = ReportDataBand::Footer;
    footer.name = "Footer1";
    // The footer belongs to the row band through its name; this must stay equal to rows.name.
    footer.master = "MasterData1";
    footer.heightMm = 7;
    footer.ops << TemplateCellOp("MemoHJ", QRectF(105, 1, 40, 5), "合计:", 9, Qt::AlignRight | Qt::AlignVCenter)
               << TemplateCellOp("MemoHJJE", QRectF(145, 1, 50, 5), "[SUM(主数据Dataset.JE):0.00]", 9, Qt::AlignRight | Qt::AlignVCenter);
    doc.bands << rows << footer;
    return doc;
}

// Runs each test as the demo cashier with previews hidden. LoginSession and Allvar are globals
// that SetUp overwrites, so it first keeps copies of both and TearDown puts them back. The tests
// rest on the values set here, such as the department 1001 and the hospital name in the printed
// title.
class Integrated : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedAllvar_ = Allvar;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        Allvar.OperatorId = 1;
        Allvar.OperatorName = "演示收费员";
        Allvar.LoginId = "DEMO";
        Allvar.HospitalName = "示范第一人民医院";
        Allvar.DeptName = "收费处";
        Allvar.DeptId = 1001;
        SetPreviewsHidden(true);
        // the report connection as the desk's own role
        if (!ReportAdoConnection().isOpen()) ReportAdoConnection().open(testdb::deskParams());
    }
    // The globals go back before the base class tears down. The report connection is not closed
    // here; SetUp opens it only when it finds it closed.
    void TearDown() override {
        LoginSession = savedSession_;
        Allvar = savedAllvar_;
        SetPreviewsHidden(false);
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The window with the report chosen from its tree.
    static void choose(TFrmBB_FORM& w, int report) {
        w.show();  // its first showing builds the tree
        // Built again even on a window already shown, so that a second choose on the same window
        // finds reports added to the tables in between, as 9009 is in the parameter row test.
        w.BuildTree();
        // The tree has two levels: groups at the top and reports below them, each report item
        // holding its number under Qt::UserRole.
        for (int g = 0; g < w.Treereport->topLevelItemCount(); ++g)
            for (int i = 0; i < w.Treereport->topLevelItem(g)->childCount(); ++i)
                if (w.Treereport->topLevelItem(g)->child(i)->data(0, Qt::UserRole).toInt() == report) {
                    w.ChooseReport(w.Treereport->topLevelItem(g)->child(i));
                    // Takes the first entry of each list in the parameter panel, so that no list
                    // with entries is left without a pick. It has to follow ChooseReport, which
                    // sets up the panel for the report.
                    for (QComboBox* list : w.GroupBox1->findChildren<QComboBox*>()) list->setCurrentIndex(0);
                    return;
                }
        // FAIL leaves only this helper; the calling test goes on with whatever the window holds.
        FAIL() << "report " << report << " not in the tree";
    }
    template <class W>
    static W* param(TFrmBB_FORM& w, int number) {
        // The editors are found by the object name "param" plus the parameter's number and by type
        // at once. The result is null when the number is absent or its editor is of another type,
        // which callers use to tell reports apart.
        return w.GroupBox1->findChild<W*>(QString("param%1").arg(number));
    }
    // "确定", the preview it opens closed once its pages are there.
    static bool run(TFrmBB_FORM& w) {
        bool ok = false;
        PreviewedPages([&] { ok = w.RunReport(); });
        // On a refused run every box shown since the last DialogHook::clear becomes a test
        // failure, so the cause is in the log. Tests that expect a refusal therefore call
        // RunReport directly.
        if (!ok)
            for (const DialogHook::Shown& s : DialogHook::shown()) ADD_FAILURE() << (s.title + " " + s.text + " " + s.detail).toStdString();
        return ok;
    }
    // The demo cashier picked in report 9002's look-up.
    static void pickCashier(TFrmBB_FORM& w) {
        auto* look = param<TInputEditBDE>(w, 1);
        ASSERT_TRUE(look);
        look->setEnterBh(true);
        look->setInputFieldIndex(svMC);
        // A real look-up by name, not just text put into the edit: text without a pick is refused
        // by RunReport.
        ASSERT_TRUE(look->LookupByText("演示收费员"));
    }
    TLoginSession savedSession_;
    TAllvar savedAllvar_;
};

// The demo's template is the one the tests build (KAVREL_WRITE_TEMPLATES writes its bytes as hex).
TEST_F(Integrated, TheDemoTemplateIsTheTestsTemplate) {
    const QByteArray bytes = DemoTemplate().toBytes();
    // The file is written before the comparison below, so a changed template can be exported even
    // while that comparison fails.
    if (qEnvironmentVariableIsSet("KAVREL_WRITE_TEMPLATES")) {
        QFile f("/tmp/kavrel-integrated-template.hex");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.toHex());
    }
    EXPECT_EQ(q("select encode(bbdata, 'hex') from BB_FR3BB0 where BBID00 = 9001"), QString::fromLatin1(bytes.toHex()));
    ReportDocument back;
    EXPECT_TRUE(back.loadBytes(bytes));
    EXPECT_EQ(back.bands.size(), 2);
    // Half of a valid template and plain text must both be refused with false, not read in part.
    EXPECT_FALSE(back.loadBytes(bytes.left(bytes.size() / 2)));
    EXPECT_FALSE(back.loadBytes("not a report"));
}

TEST_F(Integrated, TheTreeListsTheOperatorsReportsAndOperatorZeroSeesEveryOne) {
    const QList<TreeRow> mine = ReadTree(1);
    QStringList names;
    for (const TreeRow& r : mine) names << QString::number(r.report);
    // Report 9002 comes last because the type is sorted before the order within it.
    EXPECT_EQ(names.join(','), "9001,9003,9004,9002") << "by type, then order";
    // a module open only to operator 0, and an operator without the group
    testdb::exec("update XT_XTMK00 set BZ0000 = '0' where XTDM00 = '0' and MKDM00 = '0@9002'");
    // With the module of 9002 set to '0', operator 1 drops from four reports to three while
    // operator 0 keeps all four. Operator 4 is without the group and gets none.
    EXPECT_EQ(ReadTree(1).size(), 3);
    EXPECT_EQ(ReadTree(0).size(), 4);
    EXPECT_EQ(ReadTree(4).size(), 0);
    // Opened again before the window builds its tree, which is expected to show two groups.
    testdb::exec("update XT_XTMK00 set BZ0000 = '1' where XTDM00 = '0' and MKDM00 = '0@9002'");
    TFrmBB_FORM w;
    w.BuildTree();
    ASSERT_EQ(w.Treereport->topLevelItemCount(), 2);
    EXPECT_EQ(w.Treereport->topLevelItem(0)->text(0), "收入报表");
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    w.ChooseReport(w.Treereport->topLevelItem(0));
    EXPECT_FALSE(w.BitBtn1->isEnabled()) << "a group runs nothing";
}

TEST_F(Integrated, LabelsAreTenGbkBytesPaddedOnTheLeft) {
    // A Chinese character takes two bytes in GBK: these four make 8 and get two spaces in front.
    // The seven below make 14 and are cut to five characters, which is 10 bytes.
    EXPECT_EQ(FitLabel("开始日期"), "  开始日期");
    EXPECT_EQ(FitLabel("ABCDEFGHIJKL"), "ABCDEFGHIJ");
    EXPECT_EQ(FitLabel("科室名称科室名"), "科室名称科");
    EXPECT_EQ(FitLabel("abcd"), "      abcd");
    // The values come from what SetUp put into the session; the department number is given as
    // text, and an unknown name gives an empty string.
    EXPECT_EQ(SessionValue("UserName"), "演示收费员");
    EXPECT_EQ(SessionValue("userdepid"), "1001");
    EXPECT_EQ(SessionValue("other"), "");
}

TEST_F(Integrated, EachDemoReportRunsToItsPagesAPdfAndAWorkbook) {
    QTemporaryDir dir;
    for (int report : {9001, 9002, 9003, 9004}) {
        SCOPED_TRACE(report);
        // A new window for each report, so no pages or parameters of the one before can satisfy
        // the checks.
        TFrmBB_FORM w;
        choose(w, report);
        ASSERT_TRUE(w.BitBtn1->isEnabled());
        if (report == 9002) pickCashier(w);
        // Parameter numbers repeat from report to report, so the report is checked as well as the
        // editor's type before a value is set.
        if (auto* text = param<QLineEdit>(w, 2); text && report == 9002) text->setText("月报");
        if (auto* number = param<QLineEdit>(w, 3); number && report == 9002) number->setText("0");
        if (auto* list = param<QComboBox>(w, 3); list && report == 9001) list->setCurrentIndex(0);
        // Reports whose first parameter is a date get a period starting 30 days back; the run must
        // find at least one row in it. For 9002 the first parameter is the look-up, and this does
        // nothing.
        if (auto* from = param<QDateEdit>(w, 1)) from->setDate(QDate::currentDate().addDays(-30));
        DialogHook::clear();
        ASSERT_TRUE(run(w)) << ShownBoxes().toStdString();
        const RunResult& r = w.LastRun();
        ASSERT_GT(r.data.rows.size(), 0);
        ASSERT_GT(w.LastPages().pageCount(), 0);
        EXPECT_TRUE(w.LastPages().plainText().contains("示范第一人民医院集成报表"));
        EXPECT_TRUE(w.LastPages().plainText().contains("制表人:演示收费员"));
        // the total printed is the rows' sum to the cent
        Money total;
        // Adds the JE column of the fetched rows as Money, apart from the template's own SUM, and
        // looks for the result with two decimals in the printed text. On a miss the last 300
        // characters of the text are shown, where the footer is to be found.
        const int je = r.data.field("JE");
        for (const QStringList& row : r.data.rows) total += Money::fromDbText(row.value(je));
        EXPECT_TRUE(w.LastPages().plainText().contains(total.toString(2))) << total.toString(2).toStdString() << w.LastPages().plainText().right(300).toStdString();
        const QString pdf = dir.filePath(QString("%1.pdf").arg(report));
        EXPECT_TRUE(w.LastPages().writePdf(pdf));
        if (report == 9001) w.LastPages().writePdf("/tmp/integratedreports-9001.pdf");  // for looking at
        EXPECT_GT(QFile(pdf).size(), 1000);
        const QString xlsx = dir.filePath(QString("%1.xlsx").arg(report));
        // SaveWorkbook returns the error text, so an empty string means success.
        EXPECT_EQ(SaveWorkbook(xlsx, "demo", r), "");
        EXPECT_GT(QFile(xlsx).size(), 1000);
    }
    // nothing of a run stays: the preprocessing's work rows are gone with its transaction
    EXPECT_EQ(q("select count(*) from BB_DEMO_GZB"), "0");
}

TEST_F(Integrated, TypedValuesAreBoundNumbersCheckedAndPrefixedNamesKeptApart) {
    TFrmBB_FORM w;
    choose(w, 9002);
    pickCashier(w);
    auto* text = param<QLineEdit>(w, 2);
    auto* number = param<QLineEdit>(w, 3);
    ASSERT_TRUE(text && number);
    // a quote in a text value is the value; "1 or 1=1" is no number
    text->setText("月报' or '1'='1");
    number->setText("0");
    ASSERT_TRUE(run(w)) << ShownBoxes().toStdString();
    // No rows shows that the whole text was compared as one value. Put into the statement as text,
    // its or '1'='1' would have been a condition of its own and let rows through.
    EXPECT_EQ(w.LastRun().data.rows.size(), 0);
    for (const char* bad : {"1 or 1=1", "abc", "1,000", ""}) {
        DialogHook::clear();
        // The text goes back to a valid value, so the refusal can only come from the number. A
        // thousands comma and an empty edit are refused like letters.
        text->setText("月报");
        number->setText(bad);
        EXPECT_FALSE(w.RunReport());
        EXPECT_EQ(ShownBoxes().section(':', 1), "请输入正确的值!") << bad << ShownBoxes().toStdString();
    }
    // ":XM" and ":XMMC" in one text: each by its whole name
    testdb::exec("insert into BB_CSMX00 (BBID00, WBXH00, XH0000, CSMC00, CSWBMC, CSBJLX, CSZLX0, SFXTCS) values"
                 " (9002, 9, 9, 'XM', '短名', 1, 1, '0')");
    // Both added conditions are true only if the statement is read properly: :XM must be bound to
    // 短 without touching the start of :XMMC, and the colons inside quotes must not be taken for
    // parameters, since ':'||':' has to equal '::'. Any slip gives an error or no rows.
    testdb::exec("update BB_SQL000 set SQL000 = SQL000 || ' and :XM = ''短'' and ''::'' = cast('':''||'':'' as text)'"
                 " where BBID00 = 9002 and XH0000 = 3");
    // Chosen again so that the panel is built with the new parameter, whose editor is param9.
    choose(w, 9002);
    pickCashier(w);
    param<QLineEdit>(w, 2)->setText("月报");
    param<QLineEdit>(w, 3)->setText("0");
    param<QLineEdit>(w, 9)->setText("短");
    DialogHook::clear();
    EXPECT_TRUE(run(w)) << ShownBoxes().toStdString();
    EXPECT_GT(w.LastRun().data.rows.size(), 0) << "\":XMMC\" kept its own value";
    testdb::exec("delete from BB_CSMX00 where BBID00 = 9002 and XH0000 = 9");
    // Cuts out exactly the text appended above; the two literals must be kept the same or the
    // statement stays changed.
    testdb::exec("update BB_SQL000 set SQL000 = replace(SQL000, ' and :XM = ''短'' and ''::'' = cast('':''||'':'' as text)', '')"
                 " where BBID00 = 9002");
}

TEST_F(Integrated, TheParameterRowIsMadeAnewOnEveryRunAndAReportWithoutParametersHasNone) {
    TFrmBB_FORM w;
    choose(w, 9001);
    ASSERT_TRUE(run(w)) << ShownBoxes().toStdString();
    EXPECT_FALSE(w.LastRun().params.rows.isEmpty());
    EXPECT_TRUE(w.LastRun().params.fields.contains("操作员部门ID"));
    // the function's report: no department columns
    choose(w, 9004);
    ASSERT_TRUE(run(w)) << ShownBoxes().toStdString();
    EXPECT_FALSE(w.LastRun().params.fields.contains("员工部门"));
    // a report without parameter rows prints no earlier report's parameters
    testdb::exec("create temp table kv_saved as select * from BB_CSMX00 where BBID00 = 9004;"
                 "delete from BB_CSMX00 where BBID00 = 9004;");
    // Report 9009 borrows the template of 9001, which prints the preparer from the parameter row,
    // so a row left over from an earlier run would show on its page. It gets a statement giving
    // one row, and the module and right that bring it into the tree, but no parameter rows.
    testdb::exec("insert into BB_FR3BB0 (BBID00, BBNAME, MBLX00, BBBH00, ZT0000, SQLLX0, bbdata)"
                 " select 9009, '无参数', MBLX00, 9, '0', 0, bbdata from BB_FR3BB0 where BBID00 = 9001;"
                 "insert into BB_SQL000 values (9009, 1, 'select ''甲'' as XM, 1 as SL, 2.50 as JE');"
                 "insert into XT_XTMK00 (XTDM00, MKDM00, MKNBMC, MKWBMC, BZ0000) values ('0', '0@9009', 'BB9009', '无参数', '1');"
                 "insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '0', '0@9009');");
    // Run first on the same window, so that there is an earlier parameter row that could be
    // carried over.
    choose(w, 9001);
    ASSERT_TRUE(run(w));
    choose(w, 9009);
    ASSERT_TRUE(run(w)) << ShownBoxes().toStdString();
    EXPECT_TRUE(w.LastRun().params.rows.isEmpty());
    EXPECT_FALSE(w.LastPages().plainText().contains("演示收费员")) << "no parameters of the earlier run";
    testdb::exec("delete from XT_ZBQX00 where MKDM00 = '0@9009'; delete from XT_XTMK00 where MKDM00 = '0@9009';"
                 "delete from BB_SQL000 where BBID00 = 9009; delete from BB_FR3BB0 where BBID00 = 9009;");
}

TEST_F(Integrated, LookupsRunOverTheStatementAsADerivedTableAndAnEmptyPickIsRefused) {
    TFrmBB_FORM w;
    choose(w, 9002);
    auto* look = param<TInputEditBDE>(w, 1);
    ASSERT_TRUE(look);
    EXPECT_TRUE(look->property("kvLookupReady").toBool());
    // The look-up's table is the parameter's whole statement in brackets, so it is searched from
    // outside and never taken apart.
    EXPECT_TRUE(look->QueryOption().TableName.startsWith("(select")) << look->QueryOption().TableName.toStdString();
    // a sub-select and a column holding "FROM" keep their statement whole
    const QStringList cols = ProbeColumns("select ZWXM00, XKH000, PYSM00, WBSM00, 'FROM x WHERE' as NOTE from BM_YGBM00"
                                          " where YGBH00 in (select YGBH00 from XT_YHZB00 where ZBDM00 = 'SFY')");
    EXPECT_EQ(cols.size(), 5);
    QString error;
    // A statement that cannot run gives an empty column list and fills the error text.
    EXPECT_TRUE(ProbeColumns("select from where", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // nothing picked: refused with the focus on the edit
    param<QLineEdit>(w, 2)->setText("月报");
    param<QLineEdit>(w, 3)->setText("0");
    // Sets the visible text without a look-up. The other two parameters are valid, so the refusal
    // comes from the missing pick.
    look->setText("演示");
    DialogHook::clear();
    EXPECT_FALSE(w.RunReport());
    EXPECT_EQ(ShownBoxes().section(':', 1), "请输入正确的值!");
}

TEST_F(Integrated, ACorruptTemplateAMissingFunctionAndAWithdrawnRightRunNothing) {
    TFrmBB_FORM w;
    // a template that is no report file
    testdb::exec("update BB_FR3BB0 set bbdata = '\\x00010203'::bytea where BBID00 = 9001");
    choose(w, 9001);
    DialogHook::clear();
    EXPECT_FALSE(w.RunReport());
    EXPECT_EQ(ShownBoxes().section(':', 1), "报表模板不能读取!");
    // Restored from 9002, which works because both reports store the same template; the template
    // test compares the bytes of 9001.
    testdb::exec("update BB_FR3BB0 set bbdata = (select bbdata from BB_FR3BB0 where BBID00 = 9002) where BBID00 = 9001");
    // a function report whose function is not named, or not there
    for (const char* name : {"", "SF_BB_NO_SUCH"}) {
        testdb::exec(QString("update BB_CSMX00 set NAME00 = '%1' where BBID00 = 9004").arg(name));
        choose(w, 9004);
        DialogHook::clear();
        EXPECT_FALSE(w.RunReport());
        // These words are expected at the very start of ShownBoxes, not after its first colon as
        // with the other refusals.
        EXPECT_TRUE(ShownBoxes().startsWith("报表函数不存在")) << ShownBoxes().toStdString();
    }
    testdb::exec("update BB_CSMX00 set NAME00 = 'SF_BB_MRSR' where BBID00 = 9004");
    // the right withdrawn after the tree was built
    choose(w, 9001);
    // Must come after choose, which would no longer find the report in a tree built without the
    // right. RunReport therefore has to check the right itself at the time of the run.
    testdb::exec("delete from XT_ZBQX00 where ZBDM00 = 'SFY' and XTDM00 = '0' and MKDM00 = '0@9001'");
    DialogHook::clear();
    EXPECT_FALSE(w.RunReport());
    EXPECT_EQ(ShownBoxes().section(':', 1), "您没有使用此报表的权限!");
    testdb::exec("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SFY', '0', '0@9001')");
}

TEST_F(Integrated, AFailingPreprocessingIsShownAndTheRunGoesOn) {
    // A text in a NUMBER input makes the preprocessing fail while the report's own statement is
    // left as it was.
    testdb::exec("update BB_YCLPCS set CSZ000 = 'abc' where BBID00 = 9003 and upper(OUTBZ0) = 'IN' and CSLX00 = 'NUMBER'");
    TFrmBB_FORM w;
    choose(w, 9003);
    DialogHook::clear();
    // The result is not looked at, but run() turns the boxes shown into failures when RunReport
    // gives false. The test so passes only if the failure is shown and the report still runs.
    run(w);
    EXPECT_TRUE(ShownBoxes().startsWith("预处理过程执行失败")) << ShownBoxes().toStdString();
    testdb::exec("update BB_YCLPCS set CSZ000 = '10' where BBID00 = 9003 and upper(OUTBZ0) = 'IN' and CSLX00 = 'NUMBER'");
}

// Two desks run the preprocessed report at once: each sees its own work rows, none stays.
TEST_F(Integrated, TwoRunsWithPreprocessingSeeOnlyTheirOwnRows) {
    DbConnection other(QStringLiteral("otherdesk"), DbConnection::Mode::AutoCommit);
    other.open(testdb::deskParams());
    // The explicit transaction stays open across the window's run below, so the other desk's work
    // rows exist, uncommitted, at the same time.
    other.begin();
    DbQuery o(&other);
    StoredProc p("SP_BB_DEMO_YCL");
    p.In("AS_KSRQ00", QDate::currentDate().addDays(-30).toString("yyyyMMdd")).In("AN_ZDJE00", "10").Out("AN_PCH000");
    dm().ExecProcIn(o, p);
    // The batch number tells the two desks' work rows apart; an empty one would make the
    // comparison below meaningless.
    const QString otherBatch = p.Text("AN_PCH000");
    ASSERT_FALSE(otherBatch.isEmpty());
    TFrmBB_FORM w;
    choose(w, 9003);
    ASSERT_TRUE(run(w)) << ShownBoxes().toStdString();
    ASSERT_GT(w.LastRun().data.rows.size(), 0);
    const int batch = w.LastRun().data.field("PCH000");
    for (const QStringList& row : w.LastRun().data.rows) EXPECT_NE(row.value(batch), otherBatch);
    // Drops the other desk's work rows with its transaction, so the count of 0 holds for both
    // desks.
    other.rollback();
    EXPECT_EQ(q("select count(*) from BB_DEMO_GZB"), "0");
}

}  // namespace test_integratedreports
