// The decision cube: the pivot of a grouping select with its subtotals and totals, the cube's
// limits, and the report frame's decision-cube route driven through a member over the demo's
// registrations (its select, pivot, grid, graph, stop and failure).
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "platform/decisioncube/decisioncube.h"
#include "reports/reportwindow.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace test_decisioncube {

QString q(const QString& sql) { return testdb::scalar(sql); }
QDate date(int offset) { return AppClock::now().date().addDays(offset); }

// Fee lines already grouped as a decision query returns them: department, doctor, item, count, sum.
const char* kLines =
    "select * from (values ('内科', '王医生', '检查费', 2, 30.10), ('内科', '王医生', '药费', 1, 12.35),"
    " ('内科', '李医生', '检查费', 1, 0.05), ('外科', '赵医生', '药费', 3, 100.00), ('外科', '赵医生', '治疗费', 1, 7.50))"
    " as t (BMMC00, ZWXM00, XMMC00, SL, HJJE00) order by 1, 2, 3";

struct Cube {
    TGridQuery query;
    TDecisionCube cube;
    TDecisionSource source;
    explicit Cube(const char* sql = kLines) {
        cube.AddDimension("BMMC00", "部门名称");
        cube.AddDimension("ZWXM00", "医生姓名");
        cube.AddDimension("XMMC00", "收费项目名称");
        cube.AddSummary(TCubeAggregator::Count, "", "数量");
        cube.AddSummary(TCubeAggregator::Sum, "HJJE00", "合计", "#.00");
        cube.SetDataSet(&query);
        source.SetDecisionCube(&cube);
        query.SetSql(sql);
        query.Open();
    }
    // the pivot as text: one line per row, its labels then its cells
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < source.RowCount(); ++r) {
            QStringList cells;
            for (int l = 0; l < std::max<int>(1, static_cast<int>(source.RowDimensions().size())); ++l)
                cells.append(source.RowLabel(r, l));
            for (int c = 0; c < source.ColumnCount(); ++c) cells.append(source.CellText(r, c));
            out.append(cells.join('|'));
        }
        return out;
    }
    QStringList columns() const {
        QStringList out;
        for (int c = 0; c < source.ColumnCount(); ++c) out.append(source.ColumnLabel(c, 0));
        return out;
    }
};

class DecisionCube : public DbTest {};

// Department and doctor on rows (department outer), items on columns: each department's doctors,
// its subtotal, the grand total last; an empty cell where no line falls; amounts exact.
TEST_F(DecisionCube, PivotsTheQueryWithSubtotalsAndTotals) {
    Cube c;
    ASSERT_TRUE(c.cube.Active());
    EXPECT_EQ(c.cube.SourceRowCount(), 5);
    // a dimension put on a side goes innermost there: the doctor inside the department
    c.source.SetDimension(2, TDimensionPlace::Columns);
    c.source.SetDimension(0, TDimensionPlace::Rows);
    c.source.SetDimension(1, TDimensionPlace::Rows);
    c.source.SetSummary(1);
    EXPECT_EQ(c.source.RowDimensions(), (QList<int>{0, 1}));
    EXPECT_EQ(c.source.ColumnDimensions(), (QList<int>{2}));
    EXPECT_EQ(c.columns(), (QStringList{"检查费", "治疗费", "药费", "合计"}));
    EXPECT_EQ(c.rows(), (QStringList{
                            "内科|李医生|.05|||.05",
                            "内科|王医生|30.10||12.35|42.45",
                            "内科|小计|30.15||12.35|42.50",
                            "外科|赵医生||7.50|100.00|107.50",
                            "外科|小计||7.50|100.00|107.50",
                            "合计||30.15|7.50|112.35|150.00",
                        }));
    EXPECT_EQ(c.source.RowTotalLevel(2), 1);
    EXPECT_EQ(c.source.RowTotalLevel(5), 0);
    EXPECT_EQ(c.source.RowTotalLevel(0), -1);
    EXPECT_EQ(*c.source.Cell(5, 3), Money::parse("150.00"));

    // the counts, the doctor closed (summed over), the totals off
    c.source.SetSummary(0);
    c.source.SetDimensionOpen(1, false);
    EXPECT_EQ(c.rows(), (QStringList{"内科|3||1|4", "外科||1|3|4", "合计|3|1|4|8"}));
    c.source.SetTotals(false);
    EXPECT_EQ(c.rows(), (QStringList{"内科|3||1", "外科||1|3"}));
    c.source.SetTotals(true);

    // nothing on either side: one cell, the whole sum
    c.source.SetDimensionOpen(0, false);
    c.source.SetDimensionOpen(2, false);
    c.source.SetSummary(1);
    EXPECT_EQ(c.rows(), (QStringList{"合计|150.00"}));

    // the grid shows a department once over its doctors, the graph a bar per doctor and item
    c.source.SetDimension(0, TDimensionPlace::Rows);
    c.source.SetDimension(1, TDimensionPlace::Rows);
    c.source.SetDimension(2, TDimensionPlace::Columns);
    TDecisionGrid grid;
    grid.SetDecisionSource(&c.source);
    ASSERT_EQ(grid.model()->rowCount(), 6);
    ASSERT_EQ(grid.model()->columnCount(), 2 + 4);
    EXPECT_EQ(grid.CellText(0, 0), "内科");
    EXPECT_EQ(grid.CellText(1, 0), "");
    EXPECT_EQ(grid.CellText(1, 1), "王医生");
    EXPECT_EQ(grid.CellText(2, 1), "小计");
    EXPECT_EQ(grid.CellText(5, 0), "合计");
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "部门名称");
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "检查费");
    EXPECT_EQ(grid.DefaultColWidth(), 82);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 17);
    TDecisionGraph graph;
    graph.SetDecisionSource(&c.source);
    QList<TDecisionGraph::Bar> bars = graph.Bars();
    ASSERT_EQ(bars.size(), 3 * 3);  // three doctors, three items: no totals
    EXPECT_EQ(bars[3].category, "内科/王医生");
    EXPECT_EQ(bars[3].series, "检查费");
    EXPECT_DOUBLE_EQ(bars[3].value, 30.10);

    // closing the query empties the pivot and its views
    c.query.Close();
    EXPECT_FALSE(c.cube.Active());
    EXPECT_EQ(c.source.RowCount(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_TRUE(graph.Bars().isEmpty());
}

// At most five dimensions and five summaries; a cube beyond its cells keeps its first dimensions
// and its totals stay whole.
TEST_F(DecisionCube, KeepsItsLimits) {
    TDecisionCube cube;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cube.AddDimension(QString("D%1").arg(i), "d"));
    EXPECT_FALSE(cube.AddDimension("D5", "d"));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cube.AddSummary(TCubeAggregator::Sum, "S", "s"));
    EXPECT_FALSE(cube.AddSummary(TCubeAggregator::Sum, "S", "s"));
    EXPECT_EQ(cube.DimensionCount(), 5);
    EXPECT_EQ(cube.SummaryCount(), 5);

    Cube c;
    c.cube.SetMaxCells(2 * 3 * 2);  // departments 2 × doctors 3 × two summaries: the items do not fit
    c.query.Open();
    EXPECT_TRUE(c.cube.CapacityExceeded());
    EXPECT_TRUE(c.cube.DimensionLoaded(1));
    EXPECT_FALSE(c.cube.DimensionLoaded(2));
    c.source.SetDimension(2, TDimensionPlace::Columns);  // not loaded: stays out of the pivot
    c.source.SetSummary(1);
    EXPECT_EQ(c.source.ColumnDimensions(), (QList<int>{1}));
    EXPECT_EQ(c.rows().last(), "合计|.05|42.45|107.50|150.00");

    // a select without the cube's fields is no cube
    Cube wrong("select 1 as a");
    EXPECT_FALSE(wrong.cube.Active());
    EXPECT_EQ(wrong.source.RowCount(), 0);
}

// A member of the frame over the demo's registration lines: registrations by date, department and
// doctor, their count and fees.
TReportSpec AnalysisMember(const QString& view = "VW_SF_GHLSXX") {
    TReportSpec s;
    s.objectName = "frmGHDTFX";
    s.caption = "挂号动态分析";
    s.rule = TPeriodRule::D;
    s.times = false;
    s.periodCaption = "统计日期";
    s.queryName = "BitBtnStart";
    s.queryCaption = "查询(&U)";
    s.specialPrint = false;
    s.listPrint = false;
    TDecisionRoute cube;
    cube.view = view;
    cube.dateField = "CZRQ00";
    cube.dimensions = {{"CZRQ00", "操作日期"}, {"GHKSMC", "科室"}, {"JZYSXM", "医生"}};
    cube.summaries = {{TCubeAggregator::Count, "", "数量", ""}, {TCubeAggregator::Sum, "GHF000", "金额", "#.00"}};
    s.decisionCube = cube;
    return s;
}

class DecisionRoute : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        DbTest::TearDown();
    }
};

TEST_F(DecisionRoute, AMemberPivotsItsPeriodAndStops) {
    ReportWindow w(AnalysisMember());
    w.SetUpDefaults();
    w.edFromDate->setDate(date(-29));
    w.edToDate->setDate(date(0));
    ASSERT_NE(w.findChild<QPushButton*>("BitBtnStart"), nullptr);
    QPushButton* stop = w.findChild<QPushButton*>("BitBtn1");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), "停止(&T)");
    EXPECT_FALSE(w.BtnPrint->isVisibleTo(&w));
    EXPECT_FALSE(w.grid->isVisibleTo(&w));
    ASSERT_NE(w.findChild<TDecisionGrid*>("DecisionGrid1"), nullptr);
    EXPECT_EQ(w.PageControl1->tabText(0), "(&G)报表分析");
    EXPECT_EQ(w.PageControl1->tabText(1), "(&C)图形分析");
    EXPECT_EQ(w.DecisionGraph1->Title(), "显示图表");

    const TReportSql sql = w.DecisionSql();
    EXPECT_EQ(sql.sql, " SELECT CZRQ00, GHKSMC, JZYSXM, COUNT( * ), SUM( GHF000 )  FROM  VW_SF_GHLSXX  where  1 = 1  "
                       " and CZRQ00 >= :QSRQ00 and CZRQ00 <= :JSRQ00 GROUP BY CZRQ00, GHKSMC, JZYSXM  ");
    ASSERT_EQ(sql.binds.size(), 2);
    EXPECT_EQ(sql.binds[0].second.toString(), date(-29).toString("yyyyMMdd"));
    EXPECT_EQ(sql.binds[1].second.toString(), date(0).toString("yyyyMMdd"));

    w.BtnQuery->click();
    ASSERT_TRUE(w.DecisionCube1->Active()) << w.StatusText().toStdString();
    const QString where = QString(" where CZRQ00 between '%1' and '%2'").arg(date(-29).toString("yyyyMMdd"), date(0).toString("yyyyMMdd"));
    const int lines = q("select count(*) from VW_SF_GHLSXX" + where).toInt();
    ASSERT_GT(lines, 0) << "the demo has registrations in its month";
    // by default dates on rows, departments on columns; the grand total is every line of the period
    TDecisionSource& s = *w.DecisionSource1;
    EXPECT_EQ(s.RowDimensions(), (QList<int>{0}));
    EXPECT_EQ(s.ColumnDimensions(), (QList<int>{1}));
    const int last = s.RowCount() - 1, lastColumn = s.ColumnCount() - 1;
    EXPECT_EQ(s.RowLabel(last, 0), "合计");
    EXPECT_EQ(s.ColumnLabel(lastColumn, 0), "合计");
    EXPECT_EQ(*s.Cell(last, lastColumn), Money::fromYuan(lines));
    EXPECT_EQ(s.RowCount() - 1, q("select count(distinct CZRQ00) from VW_SF_GHLSXX" + where).toInt());
    // the fees by the summary's "#.00", each day's row its lines' sum
    s.SetSummary(1);
    EXPECT_EQ(s.CellText(last, lastColumn), Money::parse(q("select coalesce(sum(GHF000), 0) from VW_SF_GHLSXX" + where)).format("#.00"));
    const QString firstDay = s.RowLabel(0, 0);
    EXPECT_EQ(*s.Cell(0, lastColumn),
              Money::parse(q("select sum(GHF000) from VW_SF_GHLSXX where CZRQ00 = '" + firstDay + "'")));
    EXPECT_EQ(w.DecisionGrid1->CellText(last, 0), "合计");
    EXPECT_FALSE(w.DecisionGraph1->Bars().isEmpty());

    // the doctor's button of the pivot control opens him on rows, inside the date
    QToolButton* doctor = w.DecisionPivot1->DimensionButton(2);
    ASSERT_NE(doctor, nullptr);
    EXPECT_EQ(doctor->text(), "医生");
    EXPECT_EQ(doctor->size(), QSize(64, 24));
    EXPECT_FALSE(doctor->isChecked());
    doctor->click();
    EXPECT_TRUE(doctor->isChecked());
    EXPECT_EQ(s.RowDimensions(), (QList<int>{0, 2}));
    EXPECT_EQ(*s.Cell(s.RowCount() - 1, s.ColumnCount() - 1),
              Money::parse(q("select coalesce(sum(GHF000), 0) from VW_SF_GHLSXX" + where)));
    SaveWindowShot(w, "kavrel-decision-cube.png");
    doctor->click();  // closed again: a bar per day and department
    w.PageControl1->setCurrentIndex(1);
    SaveWindowShot(w, "kavrel-decision-graph.png");
    EXPECT_EQ(s.RowDimensions(), (QList<int>{0}));

    // stop: the query closed, the pivot empty; a period without lines gives an empty pivot
    stop->click();
    EXPECT_FALSE(w.DecisionQuery1->Active());
    EXPECT_EQ(s.RowCount(), 0);
    w.edFromDate->setDate(date(400));
    w.edToDate->setDate(date(401));
    w.BtnQuery->click();
    EXPECT_TRUE(w.DecisionCube1->Active());
    EXPECT_EQ(s.RowCount(), 0);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// A failing select leaves the pivot empty with no box; the status line says it failed.
TEST_F(DecisionRoute, AFailingSelectLeavesThePivotEmpty) {
    ReportWindow w(AnalysisMember("VW_KV_NO_SUCH_VIEW"));
    w.SetUpDefaults();
    w.BtnQuery->click();
    EXPECT_FALSE(w.DecisionCube1->Active());
    EXPECT_EQ(w.DecisionSource1->RowCount(), 0);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(w.StatusText().startsWith("挂号动态分析查询失败")) << w.StatusText().toStdString();
    // the window's own session is untouched: the select ran on the report connection
    EXPECT_FALSE(dm().DBHis.inTransaction());
}

}  // namespace test_decisioncube
