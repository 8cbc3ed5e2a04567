#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridhelpers.h"
#include "foundation/session.h"
#include "foundation/db/datamodule.h"
#include "idlewait.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QEventLoop>
#include <QTimer>
#include <QSet>
#include <QScrollBar>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_grid {

namespace {

// Three patients of a literal table, so that grids have rows without fixtures.
const char* const kRows = "(values (1, 'b', '张三丰'), (2, 'a', '李四'), (3, 'c', '王五'))";

class Grid : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 7;
        LoginSession.DeptId = 1001;
        testdb::exec("delete from XT_ZDYLXS where YGBH00 = 7");
        window_.setObjectName("frmTest");
        grid_ = new TDBGridEh(&window_);
        grid_->setObjectName("DBGridEh1");
        query_ = new TGridQuery(&window_);
        grid_->SetDataSet(query_);
    }
    void TearDown() override {
        testdb::exec("delete from XT_ZDYLXS where YGBH00 = 7");
        LoginSession = savedSession_;
        DbTest::TearDown();
    }
    void OpenRows(const QString& select, const QString& tail = QString()) {
        query_->SetSql(select + QStringLiteral(" from ") + kRows + QStringLiteral(" A(N, T, XM) ") + tail);
        query_->Open();
    }
    QStringList Column(const QString& field) const {
        QStringList values;
        for (int r = 0; r < query_->RecordCount(); ++r) values << query_->DisplayText(r, field);
        return values;
    }
    QStringList Fields() const {
        QStringList f;
        for (int i = 0; i < grid_->ColumnCount(); ++i) f << grid_->Columns(i)->FieldName();
        return f;
    }
    TLoginSession savedSession_;
    QWidget window_;
    TDBGridEh* grid_ = nullptr;
    TGridQuery* query_ = nullptr;
};

TEST_F(Grid, DefaultColumnsAndFindByField) {
    OpenRows("select N, T, XM");
    EXPECT_EQ(Fields(), QStringList({"N", "T", "XM"}));
    EXPECT_EQ(grid_->model()->data(grid_->model()->index(0, 2)).toString(), QStringLiteral("张三丰"));
    EXPECT_EQ(FindGridColumnIndex(grid_, "xm"), 2);
    EXPECT_EQ(FindGridColumnIndex(grid_, "GONE"), 0);
}

TEST_F(Grid, LayoutRoundTripThroughTheDatabase) {
    grid_->AddColumn("N", "编号", 40);
    grid_->AddColumn("T", "代码", 50);
    grid_->AddColumn("XM", "姓名", 90);
    grid_->MoveColumn(2, 0);
    grid_->Columns(2)->SetVisible(false);
    SaveGridColumns(grid_, " 门诊收费 ", " frmTest ");
    // Committed: another session sees the rows.
    EXPECT_EQ(testdb::scalar(
                  "select string_agg(LS0000 || ':' || FLDNME || ':' || SFXS00 || ':' || WIDTH00 || ':' ||"
                  " CPTNNE, ',' order by LS0000) from XT_ZDYLXS where YGBH00 = 7 and BMBH00 = 1001"
                  " and DLXTMC = '门诊收费' and CTMC00 = 'frmTest' and DBGRIN = 'DBGridEh1'"),
              QStringLiteral("0:XM:Y:90:姓名,1:N:Y:40:编号,2:T:N:50:代码"));
    SaveGridColumns(grid_, "门诊收费", "frmTest");  // saving again replaces the rows
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ZDYLXS where YGBH00 = 7"), "3");

    QWidget other;
    other.setObjectName("frmTest");
    auto* fresh = new TDBGridEh(&other);
    fresh->setObjectName("DBGridEh1");
    for (const char* f : {"N", "T", "XM"}) fresh->AddColumn(f, f, 64);
    LoadGridColumns("门诊收费", &other);
    ASSERT_EQ(fresh->ColumnCount(), 3);
    EXPECT_EQ(fresh->Columns(0)->FieldName(), "XM");
    EXPECT_EQ(fresh->Columns(0)->Width(), 90);
    EXPECT_EQ(fresh->Columns(1)->FieldName(), "N");
    EXPECT_EQ(fresh->Columns(2)->FieldName(), "T");
    EXPECT_FALSE(fresh->Columns(2)->Visible());
    EXPECT_EQ(fresh->Columns(2)->Width(), 50);    // kept while hidden
    EXPECT_EQ(fresh->Columns(0)->Title(), "XM");  // captions are not restored
}

TEST_F(Grid, SavingALayoutLeavesTheWindowsOpenWorkAlone) {
    grid_->AddColumn("N", "编号", 40);
    // a window's uncommitted write on the main connection
    ExecSql("insert into XT_ZDYLXS (YGBH00, BMBH00, DLXTMC, CTMC00, DBGRIN, LS0000, SFXS00, FLDNME, WIDTH00)"
            " values (7, 1001, 'S', 'frmOpen', 'DBGridEh1', 0, 'Y', 'N', 30)");
    SaveGridColumns(grid_, "门诊收费", "frmTest");
    // the layout is committed, the open write is neither committed nor rolled back
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ZDYLXS where YGBH00 = 7 and CTMC00 = 'frmTest'"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ZDYLXS where YGBH00 = 7 and CTMC00 = 'frmOpen'"), "0");
    EXPECT_TRUE(frmDB->DBHis.inTransaction());
    ExecSql("RollBack");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ZDYLXS where YGBH00 = 7 and CTMC00 = 'frmTest'"), "1");
}

TEST_F(Grid, StoredFieldThatIsGoneMovesTheFirstColumn) {
    for (const char* f : {"N", "T", "XM"}) grid_->AddColumn(f, f, 64);
    testdb::exec(
        "insert into XT_ZDYLXS (YGBH00, BMBH00, DLXTMC, CTMC00, DBGRIN, LS0000, SFXS00, FLDNME, WIDTH00)"
        " values (7, 1001, 'S', 'frmTest', 'DBGridEh1', 2, 'Y', 'GONE', 30),"
        " (7, 1001, 'S', 'frmTest', 'DBGridEh1', 9, 'N', 'T', 30),"  // beyond the grid: skipped
        " (7, 1001, 'S', 'frmTest', 'NoSuchGrid', 0, 'N', 'T', 30)");
    LoadGridColumns("S", &window_);
    EXPECT_EQ(Fields(), QStringList({"T", "XM", "N"}));
    EXPECT_EQ(grid_->Columns(2)->Width(), 30);
    EXPECT_TRUE(grid_->Columns(0)->Visible());
}

TEST_F(Grid, SortByQuotedAliasKeepsBoundValues) {
    query_->SetSql(
        QStringLiteral("select N, XM \"姓名\" from %1 A(N, T, XM) where N >= :lo order by N").arg(kRows));
    query_->Bind("lo", 2);
    query_->Open();
    grid_->SetSortMarker(FindGridColumnIndex(grid_, QStringLiteral("姓名")), TSortMarkerEh::smUpEh);
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_TRUE(query_->Sql().endsWith(QStringLiteral(" ORDER BY \"姓名\" DESC")))
        << query_->Sql().toStdString();
    EXPECT_EQ(Column("N"), QStringList({"3", "2"}));  // still only N >= 2, now by name descending
}

TEST_F(Grid, SortOnSelectStarByFieldNamesInMarkingOrder) {
    OpenRows("select *");
    grid_->SetSortMarker(1, TSortMarkerEh::smDownEh);
    grid_->SetSortMarker(0, TSortMarkerEh::smUpEh);
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_TRUE(query_->Sql().endsWith(" ORDER BY T,N DESC")) << query_->Sql().toStdString();
    EXPECT_EQ(Column("T"), QStringList({"a", "b", "c"}));

    grid_->SetSortMarker(0, TSortMarkerEh::smNoneEh, false);  // no marker left: the order goes
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_FALSE(query_->Sql().contains("ORDER", Qt::CaseInsensitive));
}

TEST_F(Grid, SortTextKeepsItsLiteralsAndSurvivesBrackets) {
    // The first FROM lies in a bracket that never closes within the select list.
    OpenRows("select (select max(B.X) from (values (1)) B(X)) M, upper(T) TU, XM",
             "where T <> 'x' order by N");
    grid_->SetSortMarker(FindGridColumnIndex(grid_, "TU"), TSortMarkerEh::smUpEh);
    grid_->SetSortMarker(FindGridColumnIndex(grid_, "XM"), TSortMarkerEh::smDownEh);
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_TRUE(query_->Sql().contains("'x'")) << query_->Sql().toStdString();
    EXPECT_TRUE(query_->Sql().endsWith(" ORDER BY TU DESC,XM")) << query_->Sql().toStdString();
    EXPECT_EQ(Column("TU"), QStringList({"C", "B", "A"}));
}

TEST_F(Grid, SortDoesNothingOnAClosedOrEmptyQuery) {
    OpenRows("select N", "where N > 5");
    grid_->SetSortMarker(0, TSortMarkerEh::smUpEh);
    const QString before = query_->Sql();
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_EQ(query_->Sql(), before);
    query_->Close();
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_EQ(query_->Sql(), before);
}

TEST_F(Grid, ReplaceOrderByOnTheLastLine) {
    query_->SetSql(QStringLiteral("select N, T from %1 A(N, T, XM)\nwhere N < :hi\norder by N\n").arg(kRows));
    query_->Bind("hi", 3);
    query_->Open();
    grid_->SetSortMarker(1, TSortMarkerEh::smUpEh);
    ReplaceGridOrderBy(grid_);
    EXPECT_TRUE(query_->Sql().endsWith("\n ORDER BY T Desc")) << query_->Sql().toStdString();
    EXPECT_EQ(Column("T"), QStringList({"b", "a"}));

    grid_->ClearSortMarkers();
    ReplaceGridOrderBy(grid_);  // no marker: the last line is removed
    EXPECT_FALSE(query_->Sql().contains("ORDER", Qt::CaseInsensitive));
    EXPECT_EQ(query_->RecordCount(), 2);
}

TEST_F(Grid, AutoFitToLongestTextInGbkBytes) {
    QFont f = grid_->font();
    f.setPointSize(10);
    grid_->setFont(f);
    grid_->AddColumn("XM", "姓名", 64);     // 4 bytes of title, 6 of "张三丰"
    grid_->AddColumn("N", "编号编号", 64);  // the title is the longest
    grid_->AddColumn("T", "", 33);          // no title: keeps its width
    grid_->AddColumn("XM", "隐藏", 44)->SetVisible(false);
    OpenRows("select N, T, XM");
    AutoFitGridColumns(grid_);
    EXPECT_EQ(grid_->Columns(0)->Width(), 10 * 6 * 75 / 100);
    EXPECT_EQ(grid_->Columns(1)->Width(), 10 * 8 * 75 / 100);
    EXPECT_EQ(grid_->Columns(2)->Width(), 33);
    EXPECT_EQ(grid_->Columns(3)->Width(), 44);
}

TEST_F(Grid, TabMovesAcrossVisibleColumnsAndRecords) {
    for (const char* f : {"N", "T", "XM"}) grid_->AddColumn(f, f, 64);
    grid_->Columns(1)->SetVisible(false);
    OpenRows("select N, T, XM");
    window_.show();
    QApplication::setActiveWindow(&window_);
    grid_->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(window_.focusWidget(), grid_);
    grid_->SetCurrentCell(0, 0);

    int key = Qt::Key_Tab;
    MoveGridCell(&window_, grid_, key, Qt::NoModifier);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid_->SelectedIndex(), 2);  // the hidden column is passed over
    MoveGridCell(&window_, grid_, key, Qt::NoModifier);
    EXPECT_EQ(grid_->Row(), 1);  // wraps to the next record
    EXPECT_EQ(grid_->SelectedIndex(), 0);
    MoveGridCell(&window_, grid_, key, Qt::ShiftModifier);
    EXPECT_EQ(grid_->Row(), 0);  // back: previous record, last column
    EXPECT_EQ(grid_->SelectedIndex(), 2);

    auto* edit = new QLineEdit(&window_);
    edit->show();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(window_.focusWidget(), edit);
    key = Qt::Key_Tab;
    MoveGridCell(&window_, grid_, key, Qt::NoModifier);  // the grid is not the active control
    EXPECT_EQ(key, 0);
    EXPECT_EQ(grid_->SelectedIndex(), 2);
}

TEST_F(Grid, TitleClickMarksTheColumn) {
    OpenRows("select N, T");
    TColumnEh* clicked = nullptr;
    QObject::connect(grid_, &TDBGridEh::TitleClick, [&](TColumnEh* c) { clicked = c; });
    emit grid_->horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(clicked, grid_->Columns(1));
    EXPECT_EQ(clicked->SortMarker(), TSortMarkerEh::smDownEh);
    emit grid_->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked->SortMarker(), TSortMarkerEh::smUpEh);
    emit grid_->horizontalHeader()->sectionClicked(0);  // without Ctrl the other marker goes
    ASSERT_EQ(grid_->SortMarkedColumns().size(), 1);
    EXPECT_EQ(grid_->SortMarkedColumns().first(), grid_->Columns(0));
    EXPECT_EQ(grid_->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N ▼"));
}

TEST(MainWindowHelpers, MdiChildByNameAndStatusText) {
    // The helpers find the program's frame by its name and its MDI area as its child.
    QMainWindow main;
    main.setObjectName("frmMain");
    auto* mdi = new QMdiArea;
    main.setCentralWidget(mdi);
    auto* child = new QWidget;
    child->setObjectName("frmMZSF_BRGH00");
    mdi->addSubWindow(child);
    EXPECT_TRUE(CheckMdiChildOpen("frmmzsf_brgh00"));
    EXPECT_TRUE(CheckMdiChildOpen("FRMMZSF_BRGH00"));
    EXPECT_FALSE(CheckMdiChildOpen("frmMZSF_FYXX00_REG000"));
    EXPECT_FALSE(CheckMdiChildOpen(""));

    SetMainStatusText("请输入挂号号然后回车");
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("请输入挂号号然后回车"));
    auto* panel = new QLabel(main.statusBar());
    panel->setObjectName("StatusBarPanel4");
    SetMainStatusText("提示");
    EXPECT_EQ(panel->text(), QStringLiteral("提示"));
}


// Eleven rows keyed by (T, N): ties on T, and rows without a T, which an ascending order puts last.
const char* const kKeyed =
    "select T, N, XM from (values ('b', 2, '乙2'), ('a', 1, '甲1'), (null, 9, '空9'), ('b', 1, '乙1'), "
    "('c', 5, '丙5'), ('a', 3, '甲3'), (null, 4, '空4'), ('b', 7, '乙7'), ('d', 1, '丁1'), ('a', 2, '甲2'), "
    "(null, 1, '空1')) A(T, N, XM)";

TEST_F(Grid, IncrementalFetchKeepsTheOrderAndTheConditionAcrossBatches) {
    struct Case {
        QString where;
        DbBinds binds;
        int batch;
        bool oneIndex = false;
    };
    const Case cases[] = {
        {"", {}, 2, true},                                  // the row comparison alone continues
        {"", {}, 1},                                        // batches end inside ties and inside the NULL tail
        {"", {}, 2},
        {"", {}, 3},
        {"", {}, 10},                                       // the second batch starts inside the NULL tail
        {"", {}, 20},                                       // one batch holds every row
        {" where N <> :skip", {{"skip", 1}}, 2},            // a bound condition stays on every batch
        {" where XM like :p", {{"p", QStringLiteral("空%")}}, 1},  // only NULL keys
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(kKeyed).replace(") A(T, N, XM)", ") A(T, N, XM)" + c.where);
        query_->SetIncremental(0, {});
        query_->SetSql(sql + " order by T, N");
        query_->SetParams(c.binds);
        query_->Open();
        const QStringList whole = Column("XM");

        query_->SetIncremental(c.batch, {"T", "N"}, c.oneIndex);
        query_->SetSql(sql);
        query_->SetParams(c.binds);
        query_->Open();
        EXPECT_EQ(query_->RecordCount(), std::min(c.batch, int(whole.size()))) << c.where.toStdString();
        int batches = 1;
        int size = c.batch;
        while (query_->CanFetchMore()) {
            const int before = query_->RecordCount();
            query_->FetchMore();
            size = std::min(size * 2, c.batch * 4);
            EXPECT_LE(query_->RecordCount() - before, size);
            EXPECT_GT(query_->RecordCount(), before);
            if (++batches > 20) break;
        }
        EXPECT_EQ(Column("XM"), whole) << c.where.toStdString() << " batch " << c.batch;
        EXPECT_EQ(grid_->model()->rowCount(), whole.size());
    }
    // A sort by the titles orders the whole list, not only the rows read so far.
    query_->SetIncremental(2, {"T", "N"});
    query_->SetSql(kKeyed);
    query_->Open();
    grid_->SetSortMarker(1, TSortMarkerEh::smUpEh, false);  // N descending
    ApplyGridSortToQuery(grid_, query_);
    EXPECT_EQ(query_->RecordCount(), 11);
    EXPECT_EQ(query_->DisplayText(0, "XM"), QStringLiteral("空9"));
    EXPECT_FALSE(query_->CanFetchMore());

    // A key the statement does not return is refused at once.
    query_->SetIncremental(2, {"GONE"});
    query_->SetSql(kKeyed);
    EXPECT_THROW(query_->Open(), EDatabaseError);
    EXPECT_FALSE(query_->Active());
}

// A batch that ends on an empty text (not NULL) goes on with the rows after it.
TEST_F(Grid, IncrementalFetchContinuesAfterAnEmptyText) {
    const QString sql = QStringLiteral(
        "select T, N, XM from (values ('', 2, '零2'), ('a', 1, '甲1'), (null, 1, '空1'), ('', 1, '零1'), ('b', 1, '乙1'))"
        " A(T, N, XM)");
    for (const int batch : {1, 2}) {
        query_->SetIncremental(batch, {"T", "N"});
        query_->SetSql(sql);
        query_->Open();
        for (int i = 0; i < 10 && query_->CanFetchMore(); ++i) query_->FetchMore();
        EXPECT_EQ(Column("XM"), (QStringList{"零1", "零2", "甲1", "乙1", "空1"})) << "batch " << batch;
    }
}

// Keys that do not tell every row apart: each row still comes once, in the keys' order, whatever
// batch ends among rows of equal keys (in the NULL tail too).
TEST_F(Grid, IncrementalFetchReadsRowsOfEqualKeysOnce) {
    const QString sql = QString::fromUtf8(kKeyed).replace("('d', 1, '丁1')", "('d', 1, '丁1'), ('b', 1, '乙1x'), (null, 1, '空1x')");
    const QList<QStringList> keySets{{"T"}, {"T", "N"}};
    for (const QStringList& keys : keySets) {
        query_->SetIncremental(0, {});
        query_->SetSql(sql + " order by " + keys.join(", "));
        query_->Open();
        const QStringList wholeKeys = Column("T"), wholeN = Column("N");
        QStringList whole = Column("XM");
        whole.sort();
        for (const int batch : {1, 2, 3, 5}) {
            query_->SetIncremental(batch, keys);
            query_->SetSql(sql);
            query_->Open();
            for (int i = 0; i < 30 && query_->CanFetchMore(); ++i) query_->FetchMore();
            EXPECT_FALSE(query_->CanFetchMore());
            EXPECT_EQ(Column("T"), wholeKeys) << keys.join(",").toStdString() << " batch " << batch;
            if (keys.size() == 2) {
                EXPECT_EQ(Column("N"), wholeN) << "batch " << batch;
            }
            QStringList got = Column("XM");
            got.sort();
            EXPECT_EQ(got, whole) << keys.join(",").toStdString() << " batch " << batch << ": every row once";
        }
    }
}

// Rows written between two batches: the rows read stay as they were read, and the next batches
// read the statement as it stands from where the last one ended, so no row comes twice and no row
// after that place is lost.
TEST_F(Grid, IncrementalFetchAfterRowsChangeBetweenBatches) {
    auto row = [](const char* grid, int position, const char* field) {
        return QStringLiteral("(7, 1001, 'kv', 'frmScroll', '%1', %2, 'Y', '%3', '', 64)")
            .arg(QLatin1String(grid)).arg(position).arg(QLatin1String(field));
    };
    testdb::exec("insert into XT_ZDYLXS values " + row("a", 1, "a1") + ", " + row("a", 2, "a2") + ", " + row("a", 3, "a3") +
                 ", " + row("b", 1, "b1") + ", " + row("b", 2, "b2") + ", " + row("b", 3, "b3") + ", " + row("c", 1, "c1") +
                 ", " + row("d", 1, "d1") + ", " + row("d", 2, "d2"));
    const QString sql = "select DBGRIN, LS0000, FLDNME from XT_ZDYLXS where YGBH00 = 7 and CTMC00 = 'frmScroll'";
    query_->SetIncremental(2, {"DBGRIN", "LS0000"});
    query_->SetSql(sql);
    query_->Open();
    ASSERT_EQ(Column("FLDNME"), (QStringList{"a1", "a2"}));
    testdb::exec("insert into XT_ZDYLXS values " + row("a", 0, "a0 before") + ", " + row("c", 9, "c9 after"));
    testdb::exec("delete from XT_ZDYLXS where YGBH00 = 7 and CTMC00 = 'frmScroll' and DBGRIN = 'b' and LS0000 = 2");
    testdb::exec("update XT_ZDYLXS set FLDNME = FLDNME || ' changed' where YGBH00 = 7 and CTMC00 = 'frmScroll'"
                 " and ((DBGRIN = 'd' and LS0000 = 1) or (DBGRIN = 'a' and LS0000 = 1))");
    query_->FetchMore();
    // the next rows as the statement reads them now
    testdb::exec("insert into XT_ZDYLXS values " + row("b", 0, "b0 passed") + ", " + row("e", 1, "e1 after"));
    query_->FetchAll();
    QStringList seen;
    for (int r = 0; r < query_->RecordCount(); ++r) seen << query_->DisplayText(r, "DBGRIN") + query_->DisplayText(r, "LS0000");
    EXPECT_EQ(Column("FLDNME"),
              (QStringList{"a1", "a2", "a3", "b1", "b3", "c1", "c9 after", "d1 changed", "d2", "e1 after"}));
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), seen.size()) << "no row twice";
    testdb::exec("delete from XT_ZDYLXS where YGBH00 = 7");
}

TEST_F(Grid, IncrementalGridFillsAsItScrollsAndHoldsNoUnitMeanwhile) {
    query_->SetIncremental(3, {"T", "N"});
    query_->SetSql(kKeyed);
    query_->Open();
    grid_->resize(300, 400);
    grid_->verticalHeader()->setDefaultSectionSize(30);
    // Nothing stays open between batches: the idle loop finds no unit and the session is idle.
    EXPECT_TRUE(testidle::idleUntil([this] { return !db->DBHis.inTransaction(); }));
    const QString pid = QString::number(db->DBHis.backendPid());
    EXPECT_EQ(testdb::scalar("select state from pg_stat_activity where pid = " + pid), "idle");

    // The view asks for batches while its end shows.
    grid_->show();
    EXPECT_TRUE(testidle::idleUntil([this] { return query_->RecordCount() > 3; }));
    grid_->resize(300, 80);
    while (query_->CanFetchMore()) {
        const int before = query_->RecordCount();
        grid_->scrollToBottom();
        ASSERT_TRUE(testidle::idleUntil([&] { return query_->RecordCount() > before; }))
            << "scrolling to the end reads the next batch";
        EXPECT_TRUE(testidle::idleUntil([this] { return !db->DBHis.inTransaction(); })) << "no unit held meanwhile";
    }
    EXPECT_EQ(query_->RecordCount(), 11);
    EXPECT_EQ(query_->DisplayText(10, "XM"), QStringLiteral("空9"));
    grid_->hide();
}

}  // namespace

}  // namespace test_grid
