// The designated-fee statistics (by who carried the fees out, and by who ordered them) on their
// sheet, its printed pages and page set-up, and the outpatient income analysis' cube, over fee
// lines of their own on days no demo row has; every sum checked against a bare sum of the lines.
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "platform/decisioncube/decisioncube.h"
#include "printing/reportpreview.h"
#include "reports/designatedfees.h"
#include "shell/mainwindow.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace test_designatedfees {

QString q(const QString& sql) { return testdb::scalar(sql); }
Money sum(const QString& sql) { return Money::parse(q(sql)); }

// Two carrying-out departments (three staff), two ordering clinics (two doctors), lines of the set
// "P72测试组" (items 1001 and 1007) over 10-12 March 2025, one line of an item outside the set, one
// by an unknown member of staff, one a day after the period; a set of the other statistics target;
// a set whose name has a quote and whose item had no fees.
void AddLines() {
    testdb::exec(
        "insert into BM_BMBM00 (BMBH00, BMMC00, YYID00, BMXZ00) values (98101, '甲放射科', '001', '3'),"
        " (98102, '乙检验科', '001', '3'), (98201, '丙内科', '001', '1'), (98202, '丁外科', '001', '1');"
        "insert into BM_YGBM00 (YGBH00, ZWXM00, BMBH00, CZBZ00) values (98111, '放甲', 98101, '1'), (98112, '放乙', 98101, '1'),"
        " (98121, '检甲', 98102, '1'), (98211, '内甲', 98201, '1'), (98221, '外甲', 98202, '1');"
        "insert into XT_TSTJXM (BBMC00, SFXMID, TJDX00) values ('P72测试组', 1001, '0'), ('P72测试组', 1007, '0'),"
        " ('P72他系统组', 1001, '1'), ('P72''引号组', 1006, '0');"
        "insert into SF_BRFY00 (DJH000, HJJE00, CZRQ00, CZSJ00) values (98000001, 85, '20250310', '09:00:00'),"
        " (98000002, 55.55, '20250311', '10:00:00'), (98000003, 15, '20250312', '11:00:00'), (98000004, 100, '20250313', '08:00:00');"
        "insert into SF_FYMX00 (DJH000, XMBH00, XMMC00, HJJE00, XH0000, ZXKS00, ZXYS00, KDKS00, KDYS00) values"
        " (98000001, 1001, '胸部正位片', 45.00, 1, 98101, 98111, 98201, 98211),"
        " (98000001, 1007, '血常规', 15.00, 2, 98102, 98121, 98201, 98211),"
        " (98000001, 1002, '心电图', 25.00, 3, 98101, 98111, 98201, 98211),"
        " (98000002, 1001, '胸部正位片', 45.50, 1, 98101, 98112, 98202, 98221),"
        " (98000002, 1001, '胸部正位片', 10.05, 2, 98101, 98111, 98202, 98221),"
        " (98000003, 1007, '血常规', 15.00, 1, 98102, 98999, 98201, 98211),"
        " (98000004, 1001, '胸部正位片', 100.00, 1, 98101, 98111, 98201, 98211)");
}

void RemoveLines() {
    testdb::exec(
        "delete from SF_FYMX00 where DJH000 between 98000001 and 98000099;"
        "delete from SF_BRFY00 where DJH000 between 98000001 and 98000099;"
        "delete from XT_TSTJXM where BBMC00 like 'P72%';"
        "delete from BM_YGBM00 where YGBH00 between 98100 and 98299;"
        "delete from BM_BMBM00 where BMBH00 between 98100 and 98299");
}

// The bare sum of the period's lines of the set, under known departments and staff of the side.
Money BareSum(const char* dept, const char* doctor, const QString& to = "20250312") {
    return sum(QString("select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                       " where d.CZRQ00 between '20250310' and '%1' and m.XMBH00 in (1001, 1007)"
                       " and exists (select 1 from BM_BMBM00 b where b.BMBH00 = m.%2)"
                       " and exists (select 1 from BM_YGBM00 c where c.YGBH00 = m.%3)")
                   .arg(to, dept, doctor));
}

// The sheet column whose row 4 (the doctors' row) reads `label`, the n-th such; 0 none.
int ColumnOf(const TSheetModel& s, const QString& label, int nth = 1) {
    for (int c = 2; c <= s.lastColumn; ++c)
        if (s.Text(4, c) == label && --nth == 0) return c;
    return 0;
}
int RowOf(const TSheetModel& s, const QString& item) {
    for (int r = 5; r <= s.lastRow; ++r)
        if (s.Text(r, 1) == item) return r;
    return 0;
}
bool Merged(const TSheetModel& s, int row1, int col1, int row2, int col2) {
    return s.Merges().contains(QRect(QPoint(col1, row1), QPoint(col2, row2)));
}

class DesignatedFees : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        saved_ = LoginSession;
        LoginSession.SystemCode = "4";
        LoginSession.OperatorName = "演示收费员";
        RemoveLines();
        AddLines();
    }
    void TearDown() override {
        RemoveLines();
        LoginSession = saved_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    template <class W>
    void period(W& w, const QDate& from = QDate(2025, 3, 10), const QDate& to = QDate(2025, 3, 12)) {
        w.edFromDate->setDate(from);
        w.edToDate->setDate(to);
    }
    TLoginSession saved_;
};

// Created empty with today's dates and the report list of this system's sets after the first entry;
// the first entry runs nothing.
TEST_F(DesignatedFees, OpensEmptyAndTheFirstEntryRunsNothing) {
    TfrmMZSF_TDFYTJ w;
    EXPECT_EQ(w.windowTitle(), "特定费用统计");
    EXPECT_EQ(w.edFromDate->date(), AppClock::now().date());
    EXPECT_EQ(w.edToDate->date(), AppClock::now().date());
    EXPECT_EQ(w.edFromTime, nullptr);
    EXPECT_EQ(w.Sheet.RowCount(), 2);
    EXPECT_EQ(w.BtnQuery->text(), "统计(&U)");
    EXPECT_EQ(w.BtnExit->text(), "退出(&X)");
    EXPECT_EQ(w.BtnPrint->text(), "打印(&P)");
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_EQ(w.BtnQuery->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(w.BtnExit->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_FALSE(w.BtnStop->isVisibleTo(&w));
    EXPECT_FALSE(w.DecisionGrid1->isVisibleTo(&w));
    EXPECT_TRUE(w.F1Book1->isVisibleTo(&w));
    ASSERT_GE(w.ComboBox1->count(), 3);
    EXPECT_EQ(w.ComboBox1->itemText(0), "医生项目统计报表");
    EXPECT_EQ(w.ComboBox1->currentIndex(), 0);
    QStringList names;
    for (int i = 1; i < w.ComboBox1->count(); ++i) names << w.ComboBox1->itemText(i);
    EXPECT_TRUE(names.contains("P72测试组"));
    EXPECT_TRUE(names.contains("P72'引号组"));
    EXPECT_FALSE(names.contains("P72他系统组"));  // the other statistics target's set

    period(w);
    w.BtnQuery->click();
    EXPECT_FALSE(w.DecisionQuery1->Active());
    EXPECT_EQ(w.Sheet.RowCount(), 2);
    EXPECT_FALSE(w.BtnPrint->isEnabled());

    // another system code reads the other target's sets
    LoginSession.SystemCode = "5";
    TfrmMZSF_TDFYTJ other;
    QStringList otherNames;
    for (int i = 1; i < other.ComboBox1->count(); ++i) otherNames << other.ComboBox1->itemText(i);
    EXPECT_TRUE(otherNames.contains("P72他系统组"));
    EXPECT_FALSE(otherNames.contains("P72测试组"));
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// By who carried the fees out: a department over its doctors and its "小计", "合计" last across and
// down; the unknown member of staff, the item outside the set and the later day not counted.
TEST_F(DesignatedFees, LaysTheItemsOutByCarryingOutDepartmentAndDoctor) {
    TfrmMZSF_TDFYTJ w;
    period(w);
    w.ComboBox1->setCurrentText("P72测试组");
    const TReportSql sql = w.Query();
    EXPECT_TRUE(sql.sql.contains("A.ZXKS00 = B.BMBH00 and A.ZXYS00 = C.YGBH00"));
    ASSERT_EQ(sql.binds.size(), 4);
    EXPECT_EQ(sql.binds[0].second.toString(), "20250310");
    EXPECT_EQ(sql.binds[1].second.toString(), "20250312");
    EXPECT_EQ(sql.binds[2].second.toString(), "P72测试组");
    EXPECT_EQ(sql.binds[3].second.toString(), "0");
    w.BtnQuery->click();
    ASSERT_TRUE(DialogHook::shown().isEmpty()) << DialogHook::shown().first().text.toStdString();
    const TSheetModel& s = w.Sheet;
    // two departments: 1 + (2 doctors + subtotal) + (1 doctor + subtotal) + total columns; two items and the total
    ASSERT_EQ(s.lastColumn, 1 + 3 + 2 + 1);
    ASSERT_EQ(s.lastRow, 4 + 2 + 1);
    EXPECT_EQ(s.RowCount(), s.lastRow);
    EXPECT_EQ(s.ColumnCount(), s.lastColumn);
    EXPECT_EQ(s.Text(1, 1), "特定费用统计报表");
    EXPECT_EQ(s.Text(2, 1), "日期：2025.03.10至2025.03.12    打印日期：" + AppClock::now().date().toString("yyyy.MM.dd") +
                                "    打印人：演示收费员");
    EXPECT_TRUE(Merged(s, 1, 1, 1, s.lastColumn));
    EXPECT_TRUE(Merged(s, 2, 1, 2, s.lastColumn));
    EXPECT_EQ(s.Text(3, 1), "");
    EXPECT_EQ(s.Text(4, 1), "收费项目名称");

    const int fangJia = ColumnOf(s, "放甲"), fangYi = ColumnOf(s, "放乙"), jianJia = ColumnOf(s, "检甲");
    ASSERT_TRUE(fangJia && fangYi && jianJia);
    EXPECT_EQ(ColumnOf(s, "内甲"), 0);  // the ordering doctor is the twin's
    // the radiology department: its two doctors side by side, its subtotal after them, its name over all three
    const int radiology = std::min(fangJia, fangYi);
    EXPECT_EQ(std::abs(fangJia - fangYi), 1);
    EXPECT_EQ(s.Text(4, radiology + 2), "小计");
    EXPECT_EQ(s.Text(3, radiology), "甲放射科");
    EXPECT_TRUE(Merged(s, 3, radiology, 3, radiology + 2));
    EXPECT_EQ(s.Text(3, jianJia), "乙检验科");
    EXPECT_EQ(s.Text(4, jianJia + 1), "小计");
    EXPECT_TRUE(Merged(s, 3, jianJia, 3, jianJia + 1));
    EXPECT_EQ(s.Text(4, s.lastColumn), "合计");
    EXPECT_EQ(s.Text(3, s.lastColumn), "合计");
    EXPECT_EQ(s.Text(s.lastRow, 1), "合计");

    const int chest = RowOf(s, "胸部正位片"), blood = RowOf(s, "血常规");
    ASSERT_TRUE(chest && blood);
    EXPECT_EQ(RowOf(s, "心电图"), 0);
    EXPECT_EQ(s.Text(chest, fangJia), "55.05");
    EXPECT_EQ(s.Text(chest, fangYi), "45.50");
    EXPECT_EQ(s.Text(chest, radiology + 2), "100.55");
    EXPECT_EQ(s.Text(chest, jianJia), "");  // no line there
    EXPECT_EQ(s.Text(blood, jianJia), "15.00");  // the line of the unknown member of staff left out
    EXPECT_EQ(s.Text(s.lastRow, s.lastColumn), BareSum("ZXKS00", "ZXYS00").format("0.00"));
    EXPECT_EQ(s.Text(s.lastRow, s.lastColumn), "115.55");

    // thin borders from row 3 on, none on the heading rows
    EXPECT_TRUE(s.CellAt(3, 1)->format.borderTop);
    EXPECT_TRUE(s.CellAt(s.lastRow, s.lastColumn)->format.borderRight);
    EXPECT_TRUE(s.CellAt(s.lastRow, 1)->format.borderBottom);
    EXPECT_FALSE(s.CellAt(1, 1)->format.borderTop);
    EXPECT_TRUE(w.BtnPrint->isEnabled());
    EXPECT_EQ(w.F1Book1->SelectionRange(), QRect(1, 1, 1, 1));
    w.resize(900, 420);
    SaveWindowShot(w, "kavrel-designated-fees.png");

    // a later day in the period: its line counts
    w.edToDate->setDate(QDate(2025, 3, 13));
    w.BtnQuery->click();
    EXPECT_EQ(w.Sheet.Text(w.Sheet.lastRow, w.Sheet.lastColumn), BareSum("ZXKS00", "ZXYS00", "20250313").format("0.00"));
}

// The twin counts a line under the department and doctor that ordered it.
TEST_F(DesignatedFees, TheTwinCountsByOrderingDepartmentAndDoctor) {
    TFrmMZSF_TDFYKDTJ w;
    EXPECT_EQ(w.windowTitle(), "特定费用统计(开单科室)");
    period(w);
    w.ComboBox1->setCurrentText("P72测试组");
    EXPECT_TRUE(w.Query().sql.contains("A.KDKS00 = B.BMBH00 and A.KDYS00 = C.YGBH00"));
    w.BtnQuery->click();
    const TSheetModel& s = w.Sheet;
    const int neiJia = ColumnOf(s, "内甲"), waiJia = ColumnOf(s, "外甲");
    ASSERT_TRUE(neiJia && waiJia);
    EXPECT_EQ(ColumnOf(s, "放甲"), 0);
    EXPECT_EQ(s.Text(3, neiJia), "丙内科");
    EXPECT_EQ(s.Text(3, waiJia), "丁外科");
    // the line whose carrying-out doctor is unknown counts here, under its ordering doctor
    EXPECT_EQ(s.Text(RowOf(s, "血常规"), neiJia), "30.00");
    EXPECT_EQ(s.Text(RowOf(s, "胸部正位片"), waiJia), "55.55");
    EXPECT_EQ(s.Text(s.lastRow, s.lastColumn), BareSum("KDKS00", "KDYS00").format("0.00"));
    EXPECT_EQ(s.Text(s.lastRow, s.lastColumn), "130.55");
}

// A set whose items had no fees in the period (its name with a quote, bound), a period without
// lines and a failing select: the sheet stays cleared and the print off; only the failure is shown.
TEST_F(DesignatedFees, AnEmptyOrFailingRunLeavesTheSheetEmpty) {
    TfrmMZSF_TDFYTJ w;
    period(w);
    w.ComboBox1->setCurrentText("P72测试组");
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    w.ComboBox1->setCurrentText("P72'引号组");
    w.BtnQuery->click();
    EXPECT_EQ(w.Sheet.RowCount(), 2);
    EXPECT_EQ(w.Sheet.lastRow, 2);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(w.DecisionCube1->Active());
    w.ComboBox1->setCurrentText("P72测试组");
    period(w, QDate(2024, 1, 1), QDate(2024, 1, 2));
    w.BtnQuery->click();
    EXPECT_EQ(w.Sheet.RowCount(), 2);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_TRUE(DialogHook::shown().isEmpty());

    period(w);
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    db->CheckIdleUnit();  // the desk waits for the user: its reading unit ends
    testdb::exec("set lock_timeout = '20s'; alter table XT_TSTJXM rename to XT_TSTJXM_P72");
    w.BtnQuery->click();
    testdb::exec("alter table XT_TSTJXM_P72 rename to XT_TSTJXM");
    // a failure is not taken for a period without fees
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "错误");
    EXPECT_TRUE(DialogHook::shown().first().detail.contains("特定费用统计查询失败")) << DialogHook::shown().first().detail.toStdString();
    EXPECT_EQ(w.Sheet.RowCount(), 2);
    EXPECT_FALSE(w.BtnPrint->isEnabled());
    EXPECT_FALSE(w.DecisionCube1->Active());
}

// The print: the used area becomes the print area, the page set-up opens, the selection goes back
// to (1, 1); the pages keep the items' column and the heading rows on each page of a wide sheet.
TEST_F(DesignatedFees, PrintsTheUsedAreaAfterThePageSetUp) {
    TfrmMZSF_TDFYTJ w;
    period(w);
    w.ComboBox1->setCurrentText("P72测试组");
    w.BtnQuery->click();
    ASSERT_TRUE(w.BtnPrint->isEnabled());
    QRect selectedWhileOpen;
    bool shown = false;
    DialogHook::pushDriver([&](QWidget* dialog) {
        auto* setup = qobject_cast<TfrmDesignatedFeePageSetup*>(dialog);
        ASSERT_NE(setup, nullptr);
        shown = true;
        EXPECT_EQ(setup->windowTitle(), "页面设置");
        selectedWhileOpen = w.F1Book1->SelectionRange();
        setup->cbPaper->setCurrentIndex(1);
        setup->rbLandscape->setChecked(true);
        setup->BtnOK->click();
    });
    w.BtnPrint->click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(selectedWhileOpen, QRect(QPoint(1, 1), QPoint(w.Sheet.lastColumn, w.Sheet.lastRow)));
    EXPECT_EQ(w.Sheet.paperSize, 8);
    EXPECT_TRUE(w.Sheet.landscape);
    EXPECT_EQ(w.F1Book1->SelectionRange(), QRect(1, 1, 1, 1));
    // the preview from the set-up shows the pages; closing it returns to the set-up
    int previewPages = -1;
    DialogHook::pushDriver([&](QWidget* dialog) {
        auto* setup = qobject_cast<TfrmDesignatedFeePageSetup*>(dialog);
        QTimer::singleShot(0, setup, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<TFormRpPreview*>(top); preview && preview->isVisible()) {
                    previewPages = static_cast<int>(preview->Document().pages.size());
                    preview->close();
                }
        });
        setup->BtnPreview->click();
        setup->BtnCancel->click();
    });
    w.BtnPrint->click();
    EXPECT_EQ(previewPages, 1);
    // cancelled: the page set-up stays as it was
    DialogHook::pushDriver([](QWidget* dialog) {
        auto* setup = qobject_cast<TfrmDesignatedFeePageSetup*>(dialog);
        setup->rbPortrait->setChecked(true);
        setup->BtnCancel->click();
    });
    w.BtnPrint->click();
    EXPECT_TRUE(w.Sheet.landscape);

    // a wide sheet: forty doctors in four departments, cut into pages across
    TSheetModel wide;
    {
        TGridQuery rows;
        TDecisionCube cube;
        cube.AddDimension("XMMC00", "收费项目名称");
        cube.AddDimension("BMMC00", "部门名称");
        cube.AddDimension("ZWXM00", "医生姓名");
        cube.AddSummary(TCubeAggregator::Sum, "HJJE00", "合计", "0.00");
        cube.SetDataSet(&rows);
        TDecisionSource source;
        source.SetDecisionCube(&cube);
        source.SetDimension(0, TDimensionPlace::Columns);
        source.SetDimension(1, TDimensionPlace::Rows);
        source.SetDimension(2, TDimensionPlace::Rows);
        rows.SetSql("select '项目' || i as XMMC00, '科室' || (d / 10) as BMMC00, '医生' || lpad(d::text, 2, '0') as ZWXM00,"
                    " (i * 100 + d) / 100.0 as HJJE00 from generate_series(1, 3) i, generate_series(0, 39) d");
        rows.Open();
        TDesignatedFeeHeading h;
        h.dateLine = "日期：2025.03.10至2025.03.12";
        FillDesignatedFeeSheet(wide, source, h);
    }
    ASSERT_EQ(wide.lastColumn, 1 + 40 + 4 + 1);
    EXPECT_EQ(wide.Text(wide.lastRow, wide.lastColumn),
              sum("select sum((i * 100 + d) / 100.0) from generate_series(1, 3) i, generate_series(0, 39) d").format("0.00"));
    const ReportDocument doc = DesignatedFeePages(wide);
    ASSERT_GT(doc.pages.size(), 2);
    // every page: the title, the items' heading and the item names; each amount column once in all
    QStringList amounts;
    for (const ReportPage& p : doc.pages) {
        QStringList texts;
        for (const ReportOp& op : p.ops)
            if (op.kind == ReportOp::Text) texts << op.text;
        EXPECT_TRUE(texts.contains("特定费用统计报表"));
        EXPECT_TRUE(texts.contains("收费项目名称"));
        EXPECT_TRUE(texts.contains("项目2"));
        EXPECT_TRUE(texts.contains(QString("第 %1 页 共 %2 页").arg(&p - doc.pages.data() + 1).arg(doc.pages.size())));
        // a department cut by the page edge is named again on the next page
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("科室") || t == "合计"; }));
        for (const QString& t : texts)
            if (t.startsWith("医生")) amounts << t;
    }
    EXPECT_EQ(amounts.size(), 40);
    EXPECT_EQ(QSet<QString>(amounts.begin(), amounts.end()).size(), 40);
    const QString pdf = QDir::temp().filePath("kavrel-designated-fees.pdf");
    EXPECT_TRUE(doc.writePdf(pdf));
}

// The analysis: the period's fee lines by date, department and doctor, their count and amount
// ("#.00"), the grand total every line of the period (an unknown doctor's under an empty name).
TEST_F(DesignatedFees, TheAnalysisCubeAddsUpToTheFeeLines) {
    TfrmZYSF_SRCUBE_FX0000 w;
    EXPECT_EQ(w.windowTitle(), "门诊动态分析查询");
    EXPECT_EQ(w.size(), QSize(699, 460));
    EXPECT_EQ(w.edFromDate->date(), AppClock::now().date());
    EXPECT_EQ(w.BtnQuery->objectName(), "BitBtnStart");
    EXPECT_EQ(w.BtnQuery->text(), "查询(&U)");
    EXPECT_EQ(w.BtnStop->text(), "停止(&T)");
    EXPECT_EQ(w.PageControl1->tabText(0), "(&G)报表分析");
    EXPECT_EQ(w.PageControl1->tabText(1), "(&C)图形分析");
    EXPECT_EQ(w.DecisionGraph1->Title(), "显示图表");
    EXPECT_EQ(w.DecisionGrid1->DefaultColWidth(), 82);
    period(w, QDate(2025, 3, 10), QDate(2025, 3, 13));
    EXPECT_EQ(w.DecisionSql().sql, " SELECT CZRQ00, BMMC00, ZWXM00, COUNT( * ), SUM( HJJE00 )  FROM  VW_SF_KSSRFX  where  1 = 1  "
                                   " and CZRQ00 >= :QSRQ00 and CZRQ00 <= :JSRQ00 GROUP BY CZRQ00, BMMC00, ZWXM00  ");
    w.BtnQuery->click();
    ASSERT_TRUE(w.DecisionCube1->Active()) << w.StatusText().toStdString();
    TDecisionSource& s = *w.DecisionSource1;
    const QString lines = " from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000 where d.CZRQ00 between '20250310' and '20250313'";
    const int last = s.RowCount() - 1, lastColumn = s.ColumnCount() - 1;
    ASSERT_GE(last, 0);
    EXPECT_EQ(s.CurrentSummary(), 1);
    EXPECT_EQ(*s.Cell(last, lastColumn), sum("select sum(m.HJJE00)" + lines));
    EXPECT_EQ(s.CellText(last, lastColumn), sum("select sum(m.HJJE00)" + lines).format("#.00"));
    EXPECT_EQ(s.RowCount() - 1, 4);  // four days and the total
    s.SetSummary(0);
    EXPECT_EQ(*s.Cell(last, lastColumn), Money::fromYuan(q("select count(*)" + lines).toInt()));
    s.SetSummary(1);
    // the doctor opened on rows: the unknown member of staff's line under an empty name, still counted
    w.DecisionPivot1->DimensionButton(2)->click();
    EXPECT_EQ(*s.Cell(s.RowCount() - 1, s.ColumnCount() - 1), sum("select sum(m.HJJE00)" + lines));
    w.DecisionPivot1->DimensionButton(2)->click();
    w.PageControl1->setCurrentIndex(1);
    EXPECT_FALSE(w.DecisionGraph1->Bars().isEmpty());
    SaveWindowShot(w, "kavrel-income-cube-graph.png");
    w.PageControl1->setCurrentIndex(0);
    SaveWindowShot(w, "kavrel-income-cube.png");

    // stop: the query closed, the pivot empty
    w.BtnStop->click();
    EXPECT_FALSE(w.DecisionQuery1->Active());
    EXPECT_EQ(s.RowCount(), 0);
    // an empty period: an empty pivot, nothing shown
    period(w, QDate(2024, 1, 1), QDate(2024, 1, 1));
    w.BtnQuery->click();
    EXPECT_TRUE(w.DecisionCube1->Active());
    EXPECT_EQ(s.RowCount(), 0);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// Beyond its cells the cube is not drawn in part: a box, the pivot empty; a failing select is shown.
TEST_F(DesignatedFees, TheAnalysisRefusesACubeBeyondItsCellsAndShowsAFailure) {
    TfrmZYSF_SRCUBE_FX0000 w;
    period(w, QDate(2025, 3, 10), QDate(2025, 3, 13));
    w.DecisionCube1->SetMaxCells(4 * 2);  // four days and two summaries fit, the departments do not
    w.BtnQuery->click();
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().kind, "box");
    EXPECT_TRUE(DialogHook::shown().first().text.contains("8")) << DialogHook::shown().first().text.toStdString();
    EXPECT_FALSE(w.DecisionQuery1->Active());
    EXPECT_EQ(w.DecisionSource1->RowCount(), 0);
    EXPECT_EQ(w.DecisionGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(w.DecisionGraph1->Bars().isEmpty());
    DialogHook::clear();
    w.DecisionCube1->SetMaxCells(1000000);
    w.BtnQuery->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_GT(w.DecisionSource1->RowCount(), 0);

    db->CheckIdleUnit();
    testdb::exec("set lock_timeout = '20s'; alter view VW_SF_KSSRFX rename to VW_SF_KSSRFX_P72");
    w.BtnQuery->click();
    testdb::exec("alter view VW_SF_KSSRFX_P72 rename to VW_SF_KSSRFX");
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "错误");
    EXPECT_FALSE(w.DecisionCube1->Active());
    EXPECT_EQ(w.DecisionSource1->RowCount(), 0);
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

// Each window opens anew from its main-menu entry.
TEST_F(DesignatedFees, EachWindowOpensFromItsMenuEntry) {
    MenuTestSession session;
    LoginSession.OperatorId = 1;
    LoginSession.DeptId = 1001;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    struct Entry {
        const char *action, *windowClass, *caption, *title;
    };
    for (const Entry& e : {Entry{"Action_BB_TDFYTJ", "TfrmMZSF_TDFYTJ", "特定费用统计", "特定费用统计"},
                           Entry{"Action_TJ_TDFYKDTJ", "TFrmMZSF_TDFYKDTJ", "特定费用统计(按开单科室)", "特定费用统计(开单科室)"},
                           Entry{"Action_TJ_DTFX", "TfrmZYSF_SRCUBE_FX0000", "门诊动态分析查询", "门诊动态分析查询"}}) {
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(*main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(*main, e.action, e.windowClass);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        opened = OpenFromMenu(*main, e.action, e.windowClass);
        EXPECT_EQ(opened.size(), 2);
        for (QWidget* w : opened) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

}  // namespace test_designatedfees
namespace test_designatedfees {

// The demo's week of imaging fees: one carrying-out department, so the sheet is narrower than its
// date line, which wraps instead of being cut; the total is the demo lines' own.
TEST_F(DesignatedFees, TheDemoWeekFillsANarrowSheet) {
    TfrmMZSF_TDFYTJ w;
    const QDate today = AppClock::now().date();
    w.edFromDate->setDate(today.addDays(-7));
    w.ComboBox1->setCurrentText("影像检查统计");
    w.BtnQuery->click();
    const TSheetModel& s = w.Sheet;
    ASSERT_GT(s.lastRow, 2) << "the demo has imaging fees in the week";
    EXPECT_EQ(s.Text(3, 2), "放射科");
    EXPECT_EQ(s.Text(s.lastRow, s.lastColumn),
              sum(QString("select coalesce(sum(m.HJJE00), 0) from SF_FYMX00 m join SF_BRFY00 d on d.DJH000 = m.DJH000"
                          " where d.CZRQ00 between '%1' and '%2'"
                          " and m.XMBH00 in (select SFXMID from XT_TSTJXM where BBMC00 = '影像检查统计' and TJDX00 = '0')"
                          " and exists (select 1 from BM_BMBM00 b where b.BMBH00 = m.ZXKS00)"
                          " and exists (select 1 from BM_YGBM00 c where c.YGBH00 = m.ZXYS00)")
                      .arg(today.addDays(-7).toString("yyyyMMdd"), today.toString("yyyyMMdd")))
                  .format("0.00"));
    EXPECT_TRUE(s.CellAt(2, 1)->format.wordWrap);
    EXPECT_GT(s.RowHeight(2), s.defaultRowHeight);
    w.resize(1000, 400);
    SaveWindowShot(w, "kavrel-designated-fees-demo.png");
}

}  // namespace test_designatedfees
