/*
 * Drives report templates stored as database rows through loading, parameter input, page building,
 * export and printing, and compares the outcome with values worked out by hand. A test writes its
 * template with TemplateRows or takes the demo's template 1, queues the dialog answers, and then
 * either loads a TFrm_Tpl_Preview itself or calls an entry point whose preview lands in g_shown.
 * Answers have to be queued before the call that opens the dialog. Session, loaded parameters,
 * clock and captured preview are globals shared by the tests. Page sizes are in millimetres, while
 * the positions and sizes of controls are stored in tenths of a millimetre.
 */
#include "foundation/appclock.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/parametercache.h"
#include "foundation/ui/ccadvcontrols.h"
#include "foundation/ui/expandcombobox.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/printerhelpers.h"
#include "printing/templateparams.h"
#include "foundation/text/gbk.h"
#include "printing/reportpreview.h"
#include "printing/sheet.h"
#include "printing/templateprint.h"
#include "printtestutil.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTimeEdit>

namespace test_template {

// The last preview an entry point showed, kept for the checks.
ReportDocument g_shown;
// The export copy of the same preview: one string list for each row of the sheet.
QList<QStringList> g_sheet;
int g_showCount = 0;
// Stands in for showing the window. Pages and sheet are copied out, so the checks can read them
// after the entry point has returned and its window is gone.
void CapturePreview(TFrm_Tpl_Preview& w) {
    g_shown = w.Pages;
    g_sheet = w.ExportSheet;
    ++g_showCount;
}

// The null name does not filter, so labels, edits and grid cells come back in one list.
QStringList PageTexts(const ReportDocument& doc, int page) {
    QStringList out;
    for (const ReportOp& op : doc.textsNamed(page, QString())) out << op.text;
    return out;
}

// Every page's texts: lists whose length follows the demo's dictionaries.
QStringList AllPageTexts(const ReportDocument& doc) {
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p) out << PageTexts(doc, p);
    return out;
}

// A template of system "4" built row by row for one test.
struct TemplateRows {
    int id;
    explicit TemplateRows(int tempId) : id(tempId) {}
    // The SQL is dollar-quoted, so it may hold single quotes, but the name may not. The arg calls
    // run one after another: a text holding a percent sign and a digit would be taken for a place
    // marker by the later ones. The width and height here are in millimetres.
    void head(const QString& name, const QString& sql, int w, int h, int model = 0, int cols = 1, int rows = 1,
              int dataSrc = 0) {
        testdb::exec(QStringLiteral("insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_Sql, F_Width, F_Height, "
                                    "F_DataSrc, F_Model, F_ModelColCount, F_ModelRowCount) values ('4', %1, '%2', $q$%3$q$, "
                                    "%4, %5, %6, %7, %8, %9)")
                         .arg(id).arg(name, sql).arg(w).arg(h).arg(dataSrc).arg(model).arg(cols).arg(rows));
    }
    // Left, top and width are tenths of a millimetre: a width of 400 prints 40 mm wide. The
    // disperse value "1" spreads the characters over that width.
    void label(const QString& name, const QString& caption, const QString& field, int left, int top, int width = 600,
               const QString& disperse = "0") {
        testdb::exec(QStringLiteral("insert into t_CtlLabel (f_sysid, f_tempid, F_NameEG, F_Caption, F_Field, F_Left, "
                                    "F_Top, F_Width, F_Height, F_Disperse) values ('4', %1, '%2', '%3', '%4', %5, %6, %7, 60, '%8')")
                         .arg(id).arg(name, caption, field).arg(left).arg(top).arg(width).arg(disperse));
    }
    void edit(const QString& name, const QString& field, int left, int top) {
        testdb::exec(QStringLiteral("insert into t_CtlEdit (f_sysid, f_tempid, F_NameEG, F_Field, F_Left, F_Top, F_Width, "
                                    "F_Height) values ('4', %1, '%2', '%3', %4, %5, 600, 60)")
                         .arg(id).arg(name, field).arg(left).arg(top));
    }
    // The grid starts at 100, 200 with a header and rows of 60 each, so its first data row begins
    // at 260, or 26 mm down the page. Further columns are passed as text with a leading comma, and
    // their values in the same order.
    void grid(const QString& sql, int width, int height, const QString& extraCols = {}, const QString& extraVals = {}) {
        testdb::exec(QStringLiteral("insert into t_CtlGrid (f_sysid, f_tempid, F_Sequence, F_NameEG, F_Sql, F_Left, "
                                    "F_Top, F_Width, F_Height, F_FixHeight, F_DetailHeight%5) values ('4', %1, 1, 'grd', "
                                    "$q$%2$q$, 100, 200, %3, %4, 60, 60%6)")
                         .arg(id).arg(sql).arg(width).arg(height).arg(extraCols, extraVals));
    }
    // The page type and data type set the footer: in the tests here data type 1 counts the rows
    // and 2 sums them, and the data name of the first column gives the captions of the page row
    // and the closing row, parted by a bar.
    void col(int colId, const QString& caption, const QString& field, int width, int pageType = 0, int dataType = 0,
             const QString& dataName = {}, const QString& visual = "1", const QString& fixed = "0") {
        testdb::exec(QStringLiteral("insert into t_CtlGridCol (f_sysid, f_tempid, F_Sequence, F_ColID, F_ColCaption, "
                                    "F_ColField, F_ColWidth, F_ColPageType, F_ColDataType, F_ColDataName, F_ColVisual, "
                                    "F_ColFixed) values ('4', %1, 1, %2, '%3', '%4', %5, %6, %7, '%8', '%9', '%10')")
                         .arg(id).arg(colId).arg(caption, field).arg(width).arg(pageType).arg(dataType)
                         .arg(dataName, visual, fixed));
    }
    // Edit types as the tests use them: 0 a plain input, 2 a combo box filled by a select, 3 a
    // combo box with a written list, 4 a date, 5 a date with a time, 6 a look-up edit. The
    // sequence number also serves as the parameter's id.
    void param(const QString& name, int editType, const QString& combo = {}, int seq = 1, int valueType = 0) {
        testdb::exec(QStringLiteral("insert into t_sqlparams (f_sysid, f_tempid, F_Sequence, F_ParamID, F_ParamName, "
                                    "F_ValueType, F_EditType, F_ComboStr) values ('4', %1, %2, %2, '%3', %4, %5, '%6')")
                         .arg(id).arg(seq).arg(name).arg(valueType).arg(editType).arg(combo));
    }
};

// The session's operator for a scope: whether the SQL tool's text is shown depends on him.
struct AsOperator {
    // The member initialiser reads the old id before the constructor's body overwrites it. Scopes
    // may nest: the inner one gives back the outer one's operator, not the first.
    int saved = LoginSession.OperatorId;
    explicit AsOperator(int id) { LoginSession.OperatorId = id; }
    ~AsOperator() { LoginSession.OperatorId = saved; }
};

class Templates : public DbTest {
protected:
    // The system code has to be "4", the system under which TemplateRows stores its rows. The
    // capture function replaces the preview window, and the PDF printer turns a print job into
    // tpl.pdf in the test's folder.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        LoginSession.SystemCode = "4";
        LoginSession.OperatorName = "演示收费员";
        LoginSession.HospitalShortName = "演示医院";
        SetTemplatePreviewShower(&CapturePreview);
        g_shown = ReportDocument();
        g_showCount = 0;
        AddPdfPrinter("模板打印机", folder.file("tpl.pdf"));
    }
    // The shower and the printers are program-wide, so they are taken back before the database
    // part is torn down.
    void TearDown() override {
        SetTemplatePreviewShower(nullptr);
        RemovePdfPrinters();
        DialogHook::clear();  // the hook stays on for the tests after this one
        DbTest::TearDown();
    }
    QStringList boxes() const { return ShownBoxes(); }
    TempFolder folder;
};

TEST_F(Templates, DemoTemplatePreviewsWithItsParameterHeaderAndTotals) {
    DialogHook::pushAnswer(true);  // the parameter dialog confirmed with its defaults (全部)
    ASSERT_TRUE(ShowTemplatePreview(1));
    ASSERT_EQ(g_shown.pageCount(), 1);
    EXPECT_DOUBLE_EQ(g_shown.pages[0].widthMm, 210);
    EXPECT_DOUBLE_EQ(g_shown.pages[0].heightMm, 297);
    const QStringList texts = PageTexts(g_shown, 0);
    for (const char* t : {"演示医院", "科室名册", "全部", "门诊收费处", "挂号处", "内科门诊", "外科门诊", "合计",
                          "演示收费员", "科室信息", "编号", "科室名称"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // The count is read from the table, so the test holds when the demo's departments grow.
    EXPECT_TRUE(texts.contains(testdb::scalar("select count(*) from BM_BMBM00")));  // the closing count
    EXPECT_EQ(texts.count("科室信息"), 1);  // the group caption spans its two columns
    // The export copy: titles, the lowest header level, the rows and the totals.
    ASSERT_GE(g_sheet.size(), 6);
    EXPECT_TRUE(g_sheet.contains(QStringList{"编号", "科室名称", "拼音码", "性质"}));
    EXPECT_TRUE(g_sheet.contains(QStringList{"2001", "内科门诊", "NKMZ", "临床科室"}));

    EXPECT_EQ(g_sheet.count(QStringList{"编号", "科室名称", "拼音码", "性质"}), 1);

    DialogHook::clear();
    // An empty answer stands for Cancel. The show count must stay at 1 through this call and the
    // next, which proves that neither reached the preview.
    DialogHook::pushAnswer(QVariant());  // cancelled: nothing shown
    EXPECT_FALSE(ShowTemplatePreview(1));
    EXPECT_EQ(g_showCount, 1);
    EXPECT_FALSE(ShowTemplatePreview(999));  // no such template: nothing to load
}

TEST_F(Templates, DemoTemplateAsksItsParameterByItsCaption) {
    QStringList labels;
    // The driver runs while the dialog is open and works its controls as the operator would.
    // Controls is indexed by parameter, so 0 is the template's first one. The captions are
    // collected here and compared after the dialog has closed.
    DialogHook::pushDriver([&](QWidget* w) {
        auto* dlg = static_cast<TFrm_Tpl_ParamValue*>(w);
        for (const QLabel* l : dlg->PnlCtrl->findChildren<QLabel*>()) labels << l->text();
        auto* kind = static_cast<TCCAdvComboBox*>(dlg->Controls.value(0));
        ASSERT_NE(kind, nullptr);
        kind->setCurrentIndex(kind->findText("职能科室"));
        dlg->BtnOk->click();
    });
    ASSERT_TRUE(ShowTemplatePreview(1));
    EXPECT_EQ(labels, QStringList{"科室性质"});  // the caption the operator reads, not a code
    const QStringList texts = PageTexts(g_shown, 0);
    EXPECT_TRUE(texts.contains("职能科室"));  // the caption's value on the page
    EXPECT_TRUE(texts.contains("门诊收费处"));
    // 内科门诊 is a 临床科室, so it drops out once 职能科室 is chosen.
    EXPECT_FALSE(texts.contains("内科门诊"));  // the value chose the rows
}

TEST_F(Templates, DemoTemplatePrintsToPdfWhereALabelSaysItIs) {
    TFrm_Tpl_Preview w;
    DialogHook::pushAnswer(true);
    ASSERT_TRUE(w.LoadTemplate("4", 1));
    // Loading asks for the parameters and fetches the data; the pages exist only after this call.
    w.RenderAll();
    // With the variable set to a folder, a picture of the window is saved there for a look by eye;
    // the checks do not depend on it.
    if (!qEnvironmentVariable("KAVREL_PRINT_OUT").isEmpty()) {
        w.resize(1000, 760);
        w.PrintPreview->setZoomMode(ReportPageView::PageWidth);
        w.grab().save(qEnvironmentVariable("KAVREL_PRINT_OUT") + "/template-window.png");
    }
    // The export copy as a workbook and as CSV.
    DialogHook::pushAnswer(folder.file("科室"));
    w.ExportGrid();
    EXPECT_TRUE(QFile::exists(folder.file("科室.xlsx")));
    TSheetModel sheet;
    w.FillExportSheet(sheet);
    // ExportHeaderRow counts from 0 and the sheet's cells from 1. 内科门诊 is the third department,
    // hence header + 3 below.
    const int header = w.ExportHeaderRow + 1;
    EXPECT_EQ(sheet.Text(header, 2), "科室名称");
    EXPECT_TRUE(sheet.CellAt(header, 2)->format.bold);
    EXPECT_EQ(sheet.Text(header + 3, 2), "内科门诊");
    EXPECT_TRUE(sheet.Text(1, 1).contains("演示医院"));
    EXPECT_FALSE(sheet.Merges().isEmpty());
    DialogHook::pushAnswer(folder.file("科室.csv"));
    w.ExportGrid();
    QFile csv(folder.file("科室.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gbk::decode(csv.readAll()).contains("2001,内科门诊,NKMZ,临床科室"));

    w.PrinterName = "模板打印机";
    ASSERT_TRUE(w.PrintPages(1, 0));
    KeepForLooking(folder.file("tpl.pdf"));
    const PdfFacts pdf = ReadPdf(folder.file("tpl.pdf"));
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.widthMm, 210, 0.5);
    EXPECT_NEAR(pdf.heightMm, 297, 0.5);
    ASSERT_EQ(pdf.pageTexts.size(), 1);
    const QStringList lines = pdf.pageTexts[0].split('\n');
    // The title keeps its first match, the other two their last. Starting at -1 makes a text that
    // was not found fail the order checks.
    int title = -1, first = -1, total = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("科室名册") && title < 0) title = i;
        if (lines[i].contains("门诊收费处")) first = i;
        if (lines[i].contains("合计")) total = i;
    }
    ASSERT_GE(title, 0);
    EXPECT_LT(title, first);
    EXPECT_LT(first, total);
    EXPECT_TRUE(lines[first].contains("1001"));
    EXPECT_TRUE(lines[total].contains(testdb::scalar("select count(*) from BM_BMBM00")));  // the closing count

    // A printer that is not there: a message and nothing printed.
    QFile::remove(folder.file("tpl.pdf"));
    w.PrinterName = "无此打印机";
    EXPECT_FALSE(w.PrintPages(1, 0));
    EXPECT_FALSE(QFile::exists(folder.file("tpl.pdf")));
    EXPECT_TRUE(boxes().last().contains("无此打印机"));
}

TEST_F(Templates, ExpressionsAndSystemValues) {
    // Data source 1 is used here for templates whose rows come from the caller, which is why
    // MainData is filled by hand before the load.
    testdb::exec("insert into t_ctltemp (f_sysid, f_tempid, F_NameCn, F_DataSrc) values ('4', 70, 'x', 1)");
    TPrintTemplate t;
    DbQuery q(&db->DBHis);
    q.SetSql("select 10 as A, 3 as B, 2 as C, 0 as Z, '  张三  '::varchar as XM0000, 'abc'::varchar as T");
    q.Open();
    t.MainData.Fill(q);
    ASSERT_TRUE(t.Load("4", 70));
    t.CallerTexts = {"甲 ", "乙"};
    // Operators work from left to right: 10 - 3 - 2 is 5, where grouping from the right would give
    // 9. A quotient is rounded to two decimals, and an operand that is zero as a divisor, missing
    // or not a number leaves the value before it as it was. A lone number picks the caller's text
    // of that position, counted from 1. Field texts lose their trailing blanks; in a joined text
    // the leading ones go too.
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"A-B-C", "5"}, {"A/Z", "10"}, {"A/B", "3.33"}, {"A+NOFIELD", "10"}, {"A*B*C", "60"}, {"A/T", "10"},
        {"XM0000||X", "张三X"}, {"XM0000", "  张三"}, {"2", "乙"}, {"NOFIELD", ""}, {"-B", "-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.EvaluateExpression(t.MainData, c.expr), QString::fromUtf8(c.value)) << c.expr;

    AppClock::setServerTime(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0)));
    // The order of the rows matters: each reading of XT_PAGE advances the page number, so the
    // first gives page 1 and the second page 2. A day offset crosses the month's end, while an
    // offset of 0 or one that is no number gives an empty text. XT_TIME ignores its offset, and
    // names match in either case.
    struct Sys {
        const char* name;
        const char* value;
    } sys[] = {
        {"XT_DATE", "2024.05.01"}, {"XT_DATE+7", "2024.05.08"}, {"XT_DATE-1", "2024.04.30"}, {"XT_DATE+X", ""},
        {"XT_DATE+0", ""},         {"XT_DAY", "2024年05月01日"}, {"xt_now", "2024年05月01日 08:30:00"},
        {"XT_TIME+1", "08:30:00"}, {"XT_YGMC", "演示收费员"},     {"XT_", ""}, {"DY_1", "甲"}, {"DY_9", ""},
        {"XT_NOSUCH", ""},         {"XT_PAGE", "第1页"},          {"XT_PAGE", "第2页"},
    };
    for (const Sys& s : sys) EXPECT_EQ(t.SystemValue(s.name), QString::fromUtf8(s.value)) << s.name;
    // The set time belongs to the whole program and would otherwise reach the next tests.
    AppClock::reset();
}

TEST_F(Templates, FailingSqlIsShownAndTheLabelsStillPrint) {
    TemplateRows t(71);
    t.head("坏报表", "select * from no_such_table", 148, 100);
    t.label("lbA", "标题", "NOFIELD", 100, 100);
    t.edit("edA", "NOFIELD", 100, 300);
    TFrm_Tpl_Preview w;
    const AsOperator root(0);  // the SQL tool's holder is shown the failing text
    // The load still succeeds when the template's SQL fails; it leaves a message and a template
    // without data.
    ASSERT_TRUE(w.LoadTemplate("4", 71));
    EXPECT_EQ(boxes(), QStringList{"报表:无效的SQL语句：select * from no_such_table"});
    w.RenderAll();
    ASSERT_EQ(w.Pages.pageCount(), 1);
    // The label falls back to its caption when its field is unknown, whereas the edit prints an
    // empty text.
    EXPECT_EQ(PageTexts(w.Pages, 0), (QStringList{"标题", ""}));
}

TEST_F(Templates, TemplateSqlRunsReadOnlyOnAUnitOfItsOwn) {
    // Deleting first lets the test start again over a row left by an interrupted run.
    testdb::exec("delete from XT_ERROR0 where E_ID00 = -7101; insert into XT_ERROR0 (E_ID00, E_MSG0) values (-7101, 'kept')");
    // A statement that reads as a select but deletes inside its first clause. Looking at its
    // opening word would not stop it; a read-only transaction does.
    const char* writing = "with d as (delete from XT_ERROR0 where E_ID00 = -7101 returning *) select count(*) as N from d";
    TemplateRows t(97);
    t.head("写报表", writing, 148, 100);
    t.edit("edA", "N", 100, 300);
    const AsOperator cashier(1);
    // a window's pending write stays its own: the report neither sees nor ends it
    ExecSql("insert into XT_ERROR0 (E_ID00, E_MSG0) values (-7102, 'pending')");
    {
        TFrm_Tpl_Preview w;
        ASSERT_TRUE(w.LoadTemplate("4", 97));
    }
    // the cashier holds no SQL tool: the template's text is not his to read
    EXPECT_EQ(boxes(), QStringList{"报表:无效的SQL语句,请与系统管理员联系!"});
    EXPECT_EQ(testdb::scalar("select E_MSG0 from XT_ERROR0 where E_ID00 = -7101"), "kept");
    EXPECT_TRUE(frmDB->DBHis.inTransaction());
    // The count comes from outside the pending transaction, so 0 means the row is still
    // uncommitted; a commit by the report would make it 1.
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ERROR0 where E_ID00 = -7102"), "0") << "not committed by the report";
    // Ends the window's pending insert, so row -7102 is never stored.
    ExecSql("RollBack");
    {
        const AsOperator root(0);  // the SQL tool is operator 0's
        // Starts the record of message boxes afresh, since the comparison below expects exactly
        // one.
        DialogHook::clear();
        DialogHook::activate();
        TFrm_Tpl_Preview w;
        ASSERT_TRUE(w.LoadTemplate("4", 97));
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("报表:无效的SQL语句：") + writing}) << "the SQL tool's holder reads the text";
    }
    EXPECT_EQ(testdb::scalar("select E_MSG0 from XT_ERROR0 where E_ID00 = -7101"), "kept");
    testdb::exec("delete from XT_ERROR0 where E_ID00 = -7101");
}

TEST_F(Templates, GridPagesFootersRulesAndColumnRuns) {
    TemplateRows t(72);
    t.head("明细", "", 148, 100);
    // 11 rows of 6 mm under a 6 mm header, then the page footer row.
    t.grid("select g as NO, case when g <= 5 then 'A' else 'B' end as GRP, g * 1.5 as JE, 'X' || g as MC, "
           "'备' || g as BZ from generate_series(1, 25) g order by g",
           850, 720, ", F_Interval, F_PrintHLine", ", 4, '1'");
    // Only 序号 is fixed, so it is repeated in each run of columns. The hidden last column prints no
    // cells; the change of its value from A to B is what draws the rule after row 5.
    t.col(0, "序号", "NO", 200, 2, 0, "本页|合计", "1", "1");
    t.col(1, "名称", "MC", 300, 2, 1);
    t.col(2, "金额", "JE", 300, 2, 2);
    t.col(3, "备注", "BZ", 300);
    t.col(4, "打印横线", "GRP", 0, 0, 0, "", "0");
    TFrm_Tpl_Preview w;
    ASSERT_TRUE(w.LoadTemplate("4", 72));
    w.RenderAll();
    // 850 wide: 序号 (fixed), 名称 and 金额 fit; the next run begins with 金额, the last column.
    ASSERT_EQ(w.Pages.pageCount(), 3);
    const QStringList p1 = PageTexts(w.Pages, 0), p2 = PageTexts(w.Pages, 1), p3 = PageTexts(w.Pages, 2);
    EXPECT_TRUE(p1.contains("名称") && p1.contains("金额") && !p1.contains("备注"));
    EXPECT_TRUE(p2.contains("序号") && p2.contains("金额") && p2.contains("备注") && !p2.contains("名称"));
    // Rows and column runs advance together: page 1 has rows 1 to 11 in the first run, page 2 rows
    // 12 to 22 in the second, page 3 rows 23 to 25 in the first again. That makes three pages, not
    // two for each block of rows.
    EXPECT_TRUE(p1.contains("X11") && !p1.contains("X12") && p2.contains("备12") && p3.contains("X25"));
    // Page sums restart per page; the closing total sums every row; the count counts the page.
    auto footerValue = [&](int page, const QString& header, const QString& rowLabel) {
        double left = -1, top = -1;
        for (const ReportOp& op : w.Pages.textsNamed(page, QString())) {
            if (op.text == header) left = op.rect.left();
            if (op.text == rowLabel) top = op.rect.top();
        }
        for (const ReportOp& op : w.Pages.textsNamed(page, QString()))
            if (std::abs(op.rect.left() - left) < 0.15 && std::abs(op.rect.top() - top) < 1e-6) return op.text;
        return QString();
    };
    EXPECT_EQ(footerValue(0, "金额", "本页"), "99");     // 1.5 * (1 + ... + 11)
    EXPECT_EQ(footerValue(0, "名称", "本页"), "11");
    // 12 to 22 add up to 187, and 1.5 times that is 280.5. Page 3 has 23 + 24 + 25 = 72, giving
    // 108, and the closing total is 1.5 * 325 = 487.5.
    EXPECT_EQ(footerValue(1, "金额", "本页"), "280.5");  // rows 12 to 22
    EXPECT_EQ(footerValue(2, "金额", "本页"), "108");
    EXPECT_EQ(footerValue(2, "金额", "合计"), "487.5");
    EXPECT_EQ(footerValue(2, "名称", "合计"), "25");
    // Thin rules across the run: every fourth row and between the groups (after row 5).
    QSet<int> ruled;
    // Takes the horizontal lines strictly between the header's lower edge at 26 mm and the end of
    // row 11 at 92 mm, so the frame is left out. Rounding to tenths of a millimetre gives whole
    // numbers that compare exactly.
    for (const ReportOp& op : w.Pages.pages[0].ops)
        if (op.kind == ReportOp::Line && op.rect.top() == op.rect.bottom() && op.rect.top() > 26 + 1e-6 &&
            op.rect.top() < 26 + 11 * 6 - 1e-6)
            ruled << qRound(op.rect.top() * 10);
    // The rules lie at 500, 560 and 740: below rows 4 and 8 by the interval and below row 5 by the
    // group.
    EXPECT_EQ(ruled, (QSet<int>{260 + 4 * 60, 260 + 5 * 60, 260 + 8 * 60}));
}

TEST_F(Templates, AColumnWiderThanTheGridStillEnds) {
    TemplateRows t(79);
    t.head("宽列", "", 148, 100);
    t.grid("select g as NO, 'x' as W from generate_series(1, 4) g order by g", 500, 660);
    t.col(0, "序号", "NO", 300);
    t.col(1, "宽", "W", 900);  // wider than the grid on its own
    TFrm_Tpl_Preview w;
    ASSERT_TRUE(w.LoadTemplate("4", 79));
    // A run that accepted only columns that fit would never get past the 900-wide one; the call
    // has to return with the last row printed.
    w.RenderAll();
    QStringList all;
    for (int p = 0; p < w.Pages.pageCount(); ++p) all << PageTexts(w.Pages, p);
    EXPECT_TRUE(all.contains("4"));
    EXPECT_LE(w.Pages.pageCount(), 2);
}

TEST_F(Templates, FillAllAddsEmptyRuledRows) {
    TemplateRows t(73);
    t.head("空行", "", 148, 100);
    t.grid("select g as NO from generate_series(1, 3) g", 700, 660, ", F_FillAll, F_PrintHLine, F_PrintVLine",
           ", '1', '1', '0'");
    t.col(0, "序号", "NO", 300);
    TFrm_Tpl_Preview w;
    ASSERT_TRUE(w.LoadTemplate("4", 73));
    w.RenderAll();
    ASSERT_EQ(w.Pages.pageCount(), 1);
    // Without an upper limit this time, so the rule at the grid's lower edge counts as well.
    QSet<int> ruled;
    for (const ReportOp& op : w.Pages.pages[0].ops)
        if (op.kind == ReportOp::Line && op.rect.top() == op.rect.bottom() && op.rect.top() > 26 + 1e-6)
            ruled << qRound(op.rect.top() * 10);
    // 3 data rows and 7 empty ones under a 60-unit header in a 660-unit grid, each ruled below.
    EXPECT_EQ(ruled.size(), 10);
    // The grid starts at 200 and is 660 high, so the rule under its tenth row lies at 860.
    EXPECT_TRUE(ruled.contains(860));
}

TEST_F(Templates, MasterDetailPrintsOnePagePerMasterRowWithItsRows) {
    TemplateRows t(74);
    t.head("主从", "", 148, 100, 0, 1, 1, 1);
    t.edit("edDJH", "DJH000", 100, 100);
    testdb::exec("insert into t_CtlGrid (f_sysid, f_tempid, F_Sequence, F_MasterField, F_Left, F_Top, F_Width, F_Height,"
                 " F_FixHeight, F_DetailHeight) values ('4', 74, 1, 'DJH000', 100, 200, 1200, 600, 60, 60)");
    t.col(0, "药品", "YPMC", 600);
    // The first query gives the master rows, the second the details, matched on the grid's master
    // field DJH000. Mode "0" previews, and the blanks around the template number are dropped.
    PrintTemplateMasterDetail("select g as DJH000 from generate_series(1, 3) g order by g", {},
                              "select m as DJH000, '药' || m || '-' || k as YPMC from generate_series(1, 3) m, "
                              "generate_series(1, m) k order by m, k",
                              {}, "0", " 74 ");
    ASSERT_EQ(g_shown.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = PageTexts(g_shown, p);
        EXPECT_TRUE(texts.contains(QString::number(p + 1)));
        EXPECT_EQ(texts.filter("药").size(), p + 2);  // header "药品" and the master row's rows
        // Both markers take the same number, which names the last detail row of this master: 药3-3
        // on page 3.
        EXPECT_TRUE(texts.contains(QStringLiteral("药%1-%1").arg(p + 1)));
    }
}

TEST_F(Templates, CopiesFillTheCellsAcrossThenDown) {
    TemplateRows t(75);
    // Model 1 with 2 columns and 3 rows: a page of 200 by 300 mm holds six cells of 100 by 100,
    // each printing one row of the query. Seven rows therefore need two pages.
    t.head("多联", "", 200, 300, 1, 2, 3, 1);
    t.edit("edNo", "NO", 10, 10);
    PrintTemplateQuery("select g as NO from generate_series(1, :n) g order by g", {{"n", 7}}, "0", "75");
    ASSERT_EQ(g_shown.pageCount(), 2);
    QList<QPointF> at;
    for (int p = 0; p < 2; ++p)
        for (const ReportOp& op : g_shown.textsNamed(p, "edNoDesign")) at << op.rect.topLeft() + QPointF(0, p * 1000);
    ASSERT_EQ(at.size(), 7);
    EXPECT_EQ(at[0], QPointF(1, 1));
    EXPECT_EQ(at[1], QPointF(101, 1));
    EXPECT_EQ(at[2], QPointF(1, 101));
    EXPECT_EQ(at[5], QPointF(101, 201));
    EXPECT_EQ(at[6], QPointF(1, 1001));  // the seventh starts page 2
}

TEST_F(Templates, SpreadTextAndEntryPointMessages) {
    TemplateRows t(76);
    t.head("分散", "", 148, 100, 0, 1, 1, 1);
    t.label("lbS", "门诊收费", "", 100, 100, 400, "1");
    PrintTemplateQuery("select 1 as X", {}, "0", "76");
    ASSERT_EQ(g_shown.pageCount(), 1);
    const QList<ReportOp> s = g_shown.textsNamed(0, "lbSDesign");
    ASSERT_EQ(s.size(), 1);
    EXPECT_TRUE(s[0].flags & ReportOp::Spread);
    EXPECT_DOUBLE_EQ(s[0].rect.width(), 40);

    // With 0 as the slip's template number there is none to print, and the operator gets a
    // message.
    LoadedParameters.SF_PRINTGHHFZDXZDY = 0;
    PrintRegistrationSlipTemplate();
    EXPECT_EQ(boxes().last(), "模版:没有生成相应的模版");

    // Printing at once with no rows puts nothing on paper.
    PrintTemplateQuery("select 1 as X where false", {}, "1", "76");
    EXPECT_EQ(boxes().last(), "打印:没有需要打印的数据！");
    // SQL handed in by the caller throws when it fails, unlike the template's own SQL, which ends
    // in a message box.
    EXPECT_THROW(PrintTemplateQuery("select * from no_such_view", {}, "1", "76"), EDatabaseError);
}

TEST_F(Templates, ModeOnePrintsAtOnceOnTheCurrentPrinter) {
    TemplateRows t(78);
    t.head("挂号单", "", 120, 80, 0, 1, 1, 1);
    t.label("lbTitle", "门诊挂号单", "", 0, 50, 1200);
    t.edit("edXM", "BRXM00", 100, 200);
    t.edit("edNL", "BRNL00", 700, 200);
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRXM00, BRXB00, BRCSRQ) values (720788, '李四', '男', '19800101');"
                 "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00) values (720788, 'GH0001', 720788, '20240501')");
    LoadedParameters.SF_PRINTGHHFZDXZDY = 78;
    // This setting chooses between paper and preview. With "Y" the slip goes to the current
    // default printer and the capture count stays at 0.
    LoadedParameters.MZGHD0 = "Y";  // printed at once
    const QString savedSwitch = LoadedParameters.SF_SFYDDYJ;
    LoadedParameters.SF_SFYDDYJ = "Y";
    const QString before = CurrentDefaultPrinterName();
    SetDefaultPrinter("模板打印机");
    // The slip's data is looked up by this registration number, so it must match the row inserted
    // above.
    RegistrationSlipFields.RegistrationNo = "GH0001";
    PrintRegistrationSlipTemplate();
    EXPECT_EQ(g_showCount, 0);
    const PdfFacts pdf = ReadPdf(folder.file("tpl.pdf"));
    EXPECT_EQ(pdf.pages, 1);
    EXPECT_NEAR(pdf.widthMm, 120, 0.5);
    EXPECT_NEAR(pdf.heightMm, 80, 0.5);
    EXPECT_TRUE(pdf.pageTexts.value(0).contains("李四"));
    // A birthday on 1 January has passed on any day of the year, so the difference of the years is
    // the exact age.
    const QString age = QString::number(QDate::currentDate().year() - 1980);
    EXPECT_TRUE(LineContaining(pdf.pageTexts.value(0), "李四").contains(age));
    LoadedParameters.MZGHD0 = "N";  // previewed
    PrintRegistrationSlipTemplate();
    EXPECT_EQ(g_showCount, 1);
    // The default printer is put back here, before TearDown removes the PDF printer it was set to.
    SetDefaultPrinter(before);
    LoadedParameters.SF_SFYDDYJ = savedSwitch;
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 720788; delete from BM_BRXXB0 where BRID00 = 720788");
}

TEST_F(Templates, PrepayReceiptMarksAndBalanceColumns) {
    // 张三 paid 100 in cash as movement 501
    testdb::exec("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, ZFFSMC, JFBZ00, CZYXM0)"
                 " values (501, 1, 1, 100.00, '20240501', '08:00:00', 1, '现金', '0', '演示收费员')");
    TemplateRows t(80);
    t.head("预交金", "", 148, 100, 0, 1, 1, 1);
    t.edit("edBD", "SFBD00", 100, 100);
    t.edit("edJE", "JFJE00", 100, 200);
    t.edit("edJC", "jcje00", 100, 300);
    LoadedParameters.SF_PRINTYJJPJZDY = 80;
    LoadedParameters.SF_PRINTYJJPJTKZDY = 0;
    // Reads the mark from the last page of the latest preview, so it has to be called right after
    // the print it checks.
    auto mark = [&] { return g_shown.textsNamed(g_shown.pageCount() - 1, "edBDDesign").value(0).text; };
    PrepayReprintFlag = "Y";
    PrintPrepayReceiptTemplate(" 501 ", "0", " 0 ");
    EXPECT_EQ(mark(), "补打:");
    PrepayReprintFlag = "N";
    PrintPrepayReceiptTemplate("501", "0", "0");
    EXPECT_EQ(mark(), "");  // one blank, right-trimmed as every field text
    // This mark shows 稽核 although the reprint flag is "N". It is good for one print: the entry
    // point sets it back to "N".
    PrepayReceiptReprintMark = "Y";
    LoadedParameters.SF_PJJHPJSFYZSFPQF = "Y";
    PrintPrepayReceiptTemplate("501", "0", "0");
    EXPECT_EQ(mark(), "稽核");
    EXPECT_EQ(PrepayReceiptReprintMark, "N");  // reset afterwards

    // The last argument "1" deducts the amount given before it: 100.00 - 10.25 leaves 89.75. With
    // "0" the same amount is ignored and the balance stays at 100.00.
    PrintPrepayBalanceTemplate("501", "0", "0", Money::parse("10.25"), "1");
    const int last = g_shown.pageCount() - 1;
    EXPECT_EQ(g_shown.textsNamed(last, "edJEDesign").value(0).text, "壹佰元整(￥100.00)");
    EXPECT_EQ(g_shown.textsNamed(last, "edJCDesign").value(0).text, "(￥89.75)");
    PrintPrepayBalanceTemplate("501", "0", "0", Money::parse("0.1"), "1");  // to the fen, no float noise
    EXPECT_EQ(g_shown.textsNamed(g_shown.pageCount() - 1, "edJCDesign").value(0).text, "(￥99.90)");
    PrintPrepayBalanceTemplate("501", "0", "0", Money::parse("10.25"), "0");  // no deduction
    EXPECT_EQ(g_shown.textsNamed(g_shown.pageCount() - 1, "edJCDesign").value(0).text, "(￥100.00)");
    testdb::exec("delete from SF_BRJFB0 where DJH000 = 501");
}

// Follows a parameter list through the dialog: controls are built in the list's order, changed as
// an operator would, and read back as a pair of texts, one for display and one for the SQL.
TEST_F(Templates, ParameterDialogLayoutDefaultsAndReadBack) {
    QList<TSqlParam> params;
    auto add = [&](const QString& name, int editType, const QString& combo = {}) {
        TSqlParam p;
        p.ParamName = name, p.EditType = static_cast<quint8>(editType), p.ComboStr = combo;
        params << p;
    };
    add("QSRQ", 4);
    add("XT_DATE", 4);
    for (int i = 0; i < 6; ++i) add(QStringLiteral("P%1").arg(i), 0);
    // Ids stand before the double bar and texts after it, paired by position: the second item
    // shows 二类 and gives 2 to the SQL.
    add("LB", 3, "1|2|3||一类|二类|三类");
    add("SJ", 5);
    add("KS", 2, "select bmbh00, bmmc00 from bm_bmbm00 order by bmbh00");
    add("BAD", 2, "select nonsense");
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('XT_ZDYBBMRRQWQYTDDBBID', '4123,577')");
    // The test owns this cache; it is deleted at the end and the pointer cleared, so that later
    // code does not reach a dead object.
    LoginSession.ParamCache = new Tparameter("4");
    const AsOperator root(0);  // the SQL tool's holder is shown a failing list's text
    TFrm_Tpl_ParamValue dlg;
    dlg.BuildParamControls(params, "4", 123);
    dlg.FillOtherSqls({});
    // The system name keeps its place in Controls as a null pointer, so indexes go on matching
    // those of the parameters. It takes no row in the layout either: index 2 follows index 0
    // directly, 36 pixels lower.
    EXPECT_EQ(dlg.Controls[1], nullptr);  // a system name gets no control
    EXPECT_EQ(dlg.Controls[0]->geometry(), QRect(100, 15, 140, 21));
    QList<int> tops;
    for (int i = 2; i < 8; ++i) tops << dlg.Controls[i]->y();
    EXPECT_EQ(tops, (QList<int>{51, 87, 123, 159, 195, 15}));  // six to a column
    // QSRQ and P0 to P4 fill the first column; P5 opens the second, 240 pixels to the right.
    EXPECT_EQ(dlg.Controls[7]->x(), 340);
    EXPECT_EQ(static_cast<TCCAdvDatePicker*>(dlg.Controls[0])->date(), AppClock::now().date().addDays(-1));
    EXPECT_TRUE(boxes().contains("下拉框编辑:无效的SQL语句：select nonsense"));
    auto* lb = static_cast<TCCAdvComboBox*>(dlg.Controls[8]);
    ASSERT_EQ(lb->count(), 3);
    lb->setCurrentIndex(1);
    // Type 5 is one control holding two editors, found by their names. For the SQL they are joined
    // without a separator, the date as eight digits and then the time.
    auto* sj = dlg.Controls[9];
    sj->findChild<QDateEdit*>("date")->setDate(QDate(2024, 5, 1));
    sj->findChild<QTimeEdit*>("time")->setTime(QTime(8, 30, 0));
    auto* ks = static_cast<TCCAdvComboBox*>(dlg.Controls[10]);
    ASSERT_EQ(ks->count(), testdb::scalar("select count(*) from BM_BMBM00").toInt());
    // In this list the select's first column is the value and its second the text; index 2 is the
    // third department by number.
    ks->setCurrentIndex(2);
    static_cast<QLineEdit*>(dlg.Controls[2])->setText("abc");
    QString other;
    dlg.ReadParamValues(params, other);
    EXPECT_EQ(params[8].DisplayText, "二类");
    EXPECT_EQ(params[8].SqlValue, "2");
    EXPECT_EQ(params[9].DisplayText, "2024年05月01日 08:30:00");
    EXPECT_EQ(params[9].SqlValue, "2024050108:30:00");
    EXPECT_EQ(params[10].SqlValue, "2001");
    EXPECT_EQ(params[10].DisplayText, "内科门诊");
    EXPECT_EQ(params[2].SqlValue, "abc");
    // With no other queries offered, their combo box is hidden and the choice read back is empty.
    EXPECT_TRUE(dlg.EcmbOtherSQLs->isHidden());
    EXPECT_TRUE(other.isEmpty());
    delete LoginSession.ParamCache;
    LoginSession.ParamCache = nullptr;
}

TEST_F(Templates, LookupParameterAndEnterBetweenTheInputs) {
    QList<TSqlParam> params;
    auto add = [&](const QString& name, int editType, const QString& combo = {}) {
        TSqlParam p;
        p.ParamName = name, p.EditType = static_cast<quint8>(editType), p.ComboStr = combo;
        params << p;
    };
    add("XM", 0);
    // The look-up reads its setup from this select: the table, then name, value, pinyin and wubi
    // code by position. A fifth column is carried along but not shown.
    add("KS", 6, "select bmmc00, bh0000, pysm00, wbsm00, bmbh00 from bm_bmbm00 where flag00 = '1'");
    add("KS2", 6, "select bmmc00, bh0000, pysm00, wbsm00 from bm_bmbm00");
    add("LB", 3, "1|2");  // ids without texts: no items
    TFrm_Tpl_ParamValue dlg;
    dlg.BuildParamControls(params, "4", 1);

    // Enter in an input moves to the next one, and is not taken as OK.
    dlg.show();
    // Focus is granted by the window system and may come late, so the test waits for the window
    // and then for each input before going on.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.Controls[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Controls[0]->hasFocus(); }, 20000));
    // The look-up edit that takes the focus is not passed over: its filter, installed as it
    // takes the focus, once made the form's Enter run twice.
    QTest::keyClick(dlg.Controls[0], Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Controls[1]->hasFocus(); }, 20000));
    EXPECT_TRUE(dlg.isVisible());
    dlg.hide();

    auto* ks = qobject_cast<TInputEditBDE*>(dlg.Controls[1]);
    ASSERT_NE(ks, nullptr);
    const TQueryOption& o = ks->QueryOption();
    EXPECT_EQ(o.TableName, "bm_bmbm00");
    ASSERT_EQ(o.FieldNumber, 5);
    EXPECT_EQ(o.FieldCaption(0), "名称");
    EXPECT_EQ(o.FieldCaption(3), "五笔码");
    EXPECT_EQ(o.FieldWidth(0), 180);
    EXPECT_EQ(o.FieldWidth(1), 80);
    EXPECT_FALSE(o.FieldVisible(4));
    EXPECT_TRUE(o.FieldVisible(3));
    EXPECT_EQ(o.InputFieldPYM.toLower(), "pysm00");
    EXPECT_EQ(ks->InputFieldIndex(), svPYM);
    EXPECT_EQ(static_cast<TCCAdvComboBox*>(dlg.Controls[3])->count(), 0);
    // Here the look-up shows the select's first column and gives its second, bh0000, to the SQL.
    ks->setEnterBh(true);
    ASSERT_TRUE(ks->LookupByText("NKMZ"));  // found by its pinyin code
    QString other;
    dlg.ReadParamValues(params, other);
    EXPECT_EQ(params[1].DisplayText, "内科门诊");
    EXPECT_EQ(params[1].SqlValue, testdb::scalar("select bh0000 from bm_bmbm00 where pysm00 = 'NKMZ'"));
    EXPECT_EQ(params[2].DisplayText, "");  // no row chosen
    // A look-up left without a row gives 0 to the SQL, while the combo box without items gives an
    // empty text.
    EXPECT_EQ(params[2].SqlValue, "0");
    EXPECT_EQ(params[3].SqlValue, "");
}

// The same parameter is used in two ways: bound into the grid's own query, and bound into a query
// from t_SQLlist that the operator picks in its place.
TEST_F(Templates, OtherSqlAndBoundParametersReachTheGrid) {
    TemplateRows t(77);
    t.head("参数", "", 148, 100);
    t.grid("select bmmc00 as MC from bm_bmbm00 where bmbh00 = :KS", 1200, 600);
    t.col(0, "科室", "MC", 600);
    t.param("KS", 0, {}, 1, 1);
    // The quoted ':KS' is compared as plain text and is not equal to 'x', so the first condition
    // alone chooses the rows: departments from 2001 on, against the single one of the grid's own
    // query.
    testdb::exec("insert into t_SQLlist (f_sysid, f_tempid, F_NAMECN, F_SQL) values ('4', 77, '全部', "
                 "$q$select bmmc00 as MC from bm_bmbm00 where bmbh00 >= :KS or ':KS' = 'x' order by 1$q$)");
    DialogHook::pushDriver([](QWidget* w) {
        auto* dlg = static_cast<TFrm_Tpl_ParamValue*>(w);
        static_cast<QLineEdit*>(dlg->Controls[0])->setText("2001");
        dlg->BtnOk->click();
    });
    TFrm_Tpl_Preview w;
    ASSERT_TRUE(w.LoadTemplate("4", 77));
    w.RenderAll();
    EXPECT_TRUE(PageTexts(w.Pages, 0).contains("内科门诊"));
    EXPECT_FALSE(PageTexts(w.Pages, 0).contains("外科门诊"));

    DialogHook::pushDriver([](QWidget* w) {
        auto* dlg = static_cast<TFrm_Tpl_ParamValue*>(w);
        static_cast<QLineEdit*>(dlg->Controls[0])->setText("2001");
        dlg->EcmbOtherSQLs->setCurrentIndex(1);  // "全部": a placeholder in quotes stays text
        dlg->BtnOk->click();
    });
    TFrm_Tpl_Preview w2;
    ASSERT_TRUE(w2.LoadTemplate("4", 77));
    w2.RenderAll();
    // The longer list may run over several pages as the departments grow, so the texts of the
    // whole report are searched.
    EXPECT_TRUE(AllPageTexts(w2.Pages).contains("内科门诊"));
    EXPECT_TRUE(AllPageTexts(w2.Pages).contains("外科门诊"));
}

TEST_F(Templates, AmountCellsPrintToTheFen) {
    TemplateRows t(81);
    t.head("金额", "", 148, 100);
    // Both columns are numeric in the database: the amount keeps its two decimals, while the
    // quantity, declared with four, prints without trailing zeros.
    t.grid("select CAST(12.5 AS numeric(14,2)) as JE, CAST(2 AS numeric(14,4)) as SL", 1200, 600);
    t.col(0, "金额", "JE", 600);
    t.col(1, "数量", "SL", 600);
    TFrm_Tpl_Preview w;
    ASSERT_TRUE(w.LoadTemplate("4", 81));
    w.RenderAll();
    const QStringList texts = PageTexts(w.Pages, 0);
    EXPECT_TRUE(texts.contains("12.50")) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains("2"));  // a quantity as it is
}

TEST(TemplatePageRange, Texts) {
    // The document has 9 pages, which an empty text takes whole. A start that is no number becomes
    // 1. An end left out after the dash also becomes 1, so "2-" gives 2 to 1, a range that ends
    // before it starts.
    struct Case {
        const char* text;
        int from, to;
    } cases[] = {{"3-5", 3, 5}, {"7", 7, 7}, {"", 1, 9}, {"x-4", 1, 4}, {"2-", 2, 1}};
    for (const Case& c : cases) {
        int from = 0, to = 0;
        TFrm_Tpl_Preview::ParsePageRange(c.text, 9, from, to);
        EXPECT_EQ(from, c.from) << c.text;
        EXPECT_EQ(to, c.to) << c.text;
    }
}

}  // namespace test_template
