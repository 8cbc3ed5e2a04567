// Grid filters and the column chooser on a report grid.
#include "foundation/ui/columnchooser.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/gridfilter.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace test_gridfilter {

namespace {

// Scripts the filter dialog and the column chooser with queued callbacks, then checks which rows
// or columns the grid shows. A callback is queued with DialogHook before the call that opens the
// dialog, because that call runs it. Filter conditions live in globals (DbGridEhFilterList,
// DbGridFilterTable, DbGridFilterCount) rather than in the filter objects, so the tests reset them
// and also check that one window's conditions leave another's alone. The chooser tests reuse the
// report window and work through the agent's dialog lists.
const char* const kReport =
    "select N, XM, JE, SJ, BIG from (values"
    " (1, 'Zhang San', 12.50::numeric(10,2), timestamp '2026-03-01 09:30:00', 10000000000::bigint),"
    " (2, 'li si',     7.25::numeric(10,2),  timestamp '2026-03-02 00:00:00', 20000000000::bigint),"
    " (3, 'WANG zhu',  30.00::numeric(10,2), timestamp '2026-03-02 18:45:00', 30000000000::bigint),"
    " (4, 'zhao',      99.99::numeric(10,2), timestamp '2026-03-04 08:00:00', 40000000000::bigint))"
    " A(N, XM, JE, SJ, BIG) order by N";

class Report : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The dialog queue and the filter conditions outlive a test. A leftover condition could
        // narrow the rows of the next one or spoil its expected list size.
        DialogHook::clear();
        DbGridEhFilterList.clear();
        DbGridFilterTable = {};
        DbGridFilterCount = 0;
        window_ = open("frmReport");
        grid_ = window_->findChild<TDBGridEh*>();
    }
    void TearDown() override {
        DialogHook::clear();
        DbGridEhFilterList.clear();
        DbTest::TearDown();
    }
    // A report window with its grid over the rows above.
    std::unique_ptr<QWidget> open(const QString& name) {
        // The window owns the grid and the query as Qt children, so releasing the unique_ptr
        // destroys all three; grid_ is only a borrowed pointer into it.
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        auto* grid = new TDBGridEh(w.get());
        grid->setObjectName("DBGridEh1");
        auto* q = new TGridQuery(w.get());
        q->setObjectName("qryReport");
        // The tests address columns by position in this order: 0 N, 1 XM, 2 JE, 3 SJ, 4 BIG.
        grid->AddColumn("N", "序号", 40);
        grid->AddColumn("XM", "姓名", 100);
        grid->AddColumn("JE", "金额", 60);
        grid->AddColumn("SJ", "时间", 120);
        grid->AddColumn("BIG", "流水号", 100);
        grid->SetDataSet(q);
        q->SetSql(kReport);
        q->Open();
        return w;
    }
    // The N of the records the grid shows.
    static QStringList shown(TDBGridEh* g) {
        QStringList r;
        // DisplayText takes a record number, not a shown row, so each row goes through
        // VisibleRecord first. With records 0, 2 and 3 left by a filter, shown row 1 is record 2
        // and yields "3".
        for (int i = 0; i < g->VisibleRowCount(); ++i) r << g->DataSet()->DisplayText(g->VisibleRecord(i), "N");
        return r;
    }
    // Adds a filter on a column through the dialog, worked by `fill`.
    void filter(TDbGridEhFilter& f, TDBGridEh* g, int column, const std::function<void(TFrmLookFor*)>& fill) {
        // The current cell picks the column to filter, and its value is offered as the key text:
        // row 0 of XM gives "Zhang San". The driver must be queued before AddFilter. Its cast is
        // unchecked, so AddFilter has to open a TFrmLookFor here.
        g->SetCurrentCell(0, column);
        DialogHook::pushDriver([fill](QWidget* d) { fill(static_cast<TFrmLookFor*>(d)); });
        f.AddFilter();
    }
    std::unique_ptr<QWidget> window_;
    TDBGridEh* grid_ = nullptr;
};

TEST_F(Report, TextNumberDateAndLargeNumberFiltersNarrowTheRows) {
    TDbGridEhFilter f;
    f.setDbGridEh(grid_);
    // Text matches anywhere and without regard to case: "zh" keeps "Zhang San", "WANG zhu" and
    // "zhao", and drops "li si".
    filter(f, grid_, 1, [](TFrmLookFor* d) {
        EXPECT_EQ(d->Lblstring->text(), "输入在\"姓名\"字段中查找的关键字符:");
        EXPECT_EQ(d->EdtString->text(), "Zhang San");
        // Saves a picture only when the environment variable is set; the checks do not depend on
        // it.
        if (const char* dir = std::getenv("KAVREL_SHOT_DIR")) d->grab().save(QString::fromLocal8Bit(dir) + "/filter_text.png");
        d->EdtString->setText("zh");
        QTest::keyClick(d->EdtString, Qt::Key_Return);  // Enter takes the key text
    });
    EXPECT_EQ(shown(grid_), QStringList({"1", "3", "4"}));
    // amounts: from and to in any order
    filter(f, grid_, 2, [](TFrmLookFor* d) {
        EXPECT_EQ(d->LblNotString->text(), "请输入您要查找的  金额  范围:");
        // Read as 12.5 to 50 with both ends included, so 12.50 stays and 99.99 goes. The condition
        // adds to the text filter, which leaves records 1 and 3.
        d->EdtNotString1->setText("50");
        d->EdtNotString2->setText("12.5");
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(shown(grid_), QStringList({"1", "3"}));
    // the grid still counts records, not shown rows
    grid_->setCurrentIndex(grid_->model()->index(1, 0));
    // Shown row 1 holds N = 3, which is record 2 counted from 0.
    EXPECT_EQ(grid_->Row(), 2);
    EXPECT_EQ(DbGridEhFilterList.size(), 2u);

    f.ClearFilter();
    EXPECT_EQ(shown(grid_), QStringList({"1", "2", "3", "4"}));
    // a date range keeps the whole "to" day of values with times
    filter(f, grid_, 3, [](TFrmLookFor* d) {
        EXPECT_TRUE(d->DtPck1->isVisible());
        if (const char* dir = std::getenv("KAVREL_SHOT_DIR")) d->grab().save(QString::fromLocal8Bit(dir) + "/filter_date.png");
        // The range becomes 1 to 2 March. Row 3, at 18:45 on the 2nd, must stay although it lies
        // after that day's midnight; row 4, on the 4th, goes.
        d->DtPck1->setDate(QDate(2026, 3, 2));
        d->DtPck2->setDate(QDate(2026, 3, 1));  // swapped
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(shown(grid_), QStringList({"1", "2", "3"}));
    f.ClearFilter();
    filter(f, grid_, 4, [](TFrmLookFor* d) {
        // These bounds do not fit in 32 bits, so the comparison has to be done in a wider type to
        // keep 20000000000 and 30000000000.
        d->EdtNotString1->setText("15000000000");
        QTest::keyClick(d->EdtNotString1, Qt::Key_Return);  // on to the second bound
        d->EdtNotString2->setText("35000000000");
        QTest::keyClick(d->EdtNotString2, Qt::Key_Return);  // and OK
    });
    EXPECT_EQ(shown(grid_), QStringList({"2", "3"}));
}

TEST_F(Report, AbandonedAndBadBoundsAddNothing) {
    TDbGridEhFilter f;
    f.setDbGridEh(grid_);
    // OK with one bound empty adds no condition; a range needs both ends.
    filter(f, grid_, 2, [](TFrmLookFor* d) {
        d->EdtNotString1->setText("10");
        d->EdtNotString2->clear();
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    filter(f, grid_, 1, [](TFrmLookFor* d) { QTest::mouseClick(d->BtnCancel, Qt::LeftButton); });
    EXPECT_TRUE(DbGridEhFilterList.empty());
    EXPECT_EQ(shown(grid_), QStringList({"1", "2", "3", "4"}));
    filter(f, grid_, 0, [](TFrmLookFor* d) {
        d->EdtNotString1->setText("x1");
        d->EdtNotString2->setText("3");
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());  // refused, still open
        EXPECT_TRUE(d->EdtNotString1->hasFocus());
        // The refused dialog is still open, so the driver has to cancel it to end AddFilter
        // without a condition.
        QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
    });
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    // The message names the field, N, and not the column's title.
    EXPECT_EQ(DialogHook::shown().last().text, "[x1] 或 [3]不符合 N 数据类型！");
    EXPECT_TRUE(DbGridEhFilterList.empty());
}

TEST_F(Report, ClearingOneWindowKeepsTheOtherWindowsFilter) {
    // Both windows use the same object names for grid and query; only the window name differs, so
    // clearing has to tell the conditions apart by more than the grid's name.
    auto other = open("frmOther");
    TDBGridEh* otherGrid = other->findChild<TDBGridEh*>();
    TDbGridEhFilter mine, theirs;
    mine.setDbGridEh(grid_);
    theirs.setDbGridEh(otherGrid);
    // The returned driver keeps only the pointer, which is fine for string literals but not for a
    // temporary buffer.
    auto key = [](const char* text) {
        return [text](TFrmLookFor* d) {
            d->EdtString->setText(text);
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        };
    };
    filter(mine, grid_, 1, key("li"));
    filter(theirs, otherGrid, 1, key("zhao"));
    EXPECT_EQ(shown(grid_), QStringList({"2"}));
    EXPECT_EQ(shown(otherGrid), QStringList({"4"}));
    mine.ClearFilter();
    EXPECT_EQ(shown(grid_).size(), 4);
    EXPECT_EQ(shown(otherGrid), QStringList({"4"}));
}

TEST(PlainGridFilter, FiltersAnyTableModelUpToTenConditions) {
    DialogHook::clear();
    // This test has no fixture, so it resets the global table and its count itself.
    DbGridFilterTable = {};
    DbGridFilterCount = 0;
    QWidget w;
    w.setObjectName("frmPlain");
    auto* view = new QTableView(&w);
    auto* model = new QStandardItemModel(0, 2, &w);
    model->setObjectName("qryPlain");
    model->setHorizontalHeaderLabels({"XM", "SL"});
    const QList<QPair<QString, int>> rows = {{"甲乙", 1}, {"乙丙", 5}, {"丙丁", 9}};
    for (const auto& r : rows) {
        auto* a = new QStandardItem(r.first);
        auto* b = new QStandardItem;
        // Stored as an int, not as text, so that the dialog asks for a range instead of a key
        // text.
        b->setData(r.second, Qt::EditRole);
        model->appendRow({a, b});
    }
    view->setModel(model);
    TDbGridFilter f;
    f.setDbgrid(view);
    view->setCurrentIndex(model->index(0, 1));
    DialogHook::pushDriver([](QWidget* d) {
        auto* dlg = static_cast<TFrmLookFor*>(d);
        dlg->EdtNotString1->setText("2");
        dlg->EdtNotString2->setText("9");
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
    });
    f.AddFilter();
    // The range 2 to 9 includes its ends, so 5 and 9 remain. The rows are read through
    // view->model() because the filtered view does not show the source model directly; the last
    // check expects ClearFilter to put that model back.
    ASSERT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "乙丙");
    // the table holds ten conditions; the eleventh is refused
    DbGridFilterCount = 10;
    // Fills the table by hand instead of going through ten dialogs; the count and the InUse flags
    // are set together so that they agree.
    for (auto& c : DbGridFilterTable) c.InUse = true;
    f.AddFilter();
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "最多只能设置10个过滤条件！");
    DbGridFilterTable = {};
    DbGridFilterCount = 1;
    // The entry carries the object names of the window and the model above, which tie the
    // condition to this view.
    DbGridFilterTable[0] = TFieldList{true, "SL", "", "frmPlain", "qryPlain", "2", "9"};
    f.ClearFilter();
    EXPECT_EQ(DbGridFilterCount, 0);
    EXPECT_EQ(view->model(), model);
}

TEST(GridFilterCondition, TypesThatCannotBeFilteredShowNothing) {
    TFieldList c{true, "X", "", "", "", "1", "2"};
    // A boolean is turned away whatever the bounds are, and so is a null date below, while "1.50"
    // as currency lies within 1 to 2.
    EXPECT_FALSE(GridFilterPasses("", QVariant(true), c));
    EXPECT_TRUE(GridFilterPasses("currency", QVariant("1.50"), c));
    EXPECT_FALSE(GridFilterPasses("date", QVariant(), TFieldList{true, "X", "", "", "", "2026-01-01", "2026-01-02"}));
    // The variant holds no value, only a type, so the name must come from the type.
    EXPECT_EQ(GridFilterTypeName(QVariant(QMetaType::fromType<qlonglong>()), false), "Largeint");
    EXPECT_EQ(GridFilterTypeName(QVariant("1.5"), true), "float");
}

// ---- the column chooser ------------------------------------------------------------------------

class Chooser : public Report {
protected:
    QStringList visibleTitles() const {
        QStringList r;
        for (int i = 0; i < grid_->ColumnCount(); ++i)
            if (grid_->Columns(i)->Visible()) r << grid_->Columns(i)->Title();
        return r;
    }
    void choose(const std::function<void(TDBgridEhAgent&)>& work) {
        // The driver ignores the widget it is given and works through agent_, which exposes the
        // dialog and both lists while ShowColumnSetup runs.
        DialogHook::pushDriver([this, work](QWidget*) { work(agent_); });
        agent_.ShowColumnSetup();
    }
    static QStringList items(QListWidget* l) {
        QStringList r;
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
        return r;
    }
    static void click(TDBgridEhAgent& a, const QString& caption) {
        // Captions are compared with their & mnemonics. A caption that matches no button clicks
        // nothing, and the failure shows only in later checks.
        for (auto* b : a.Dialog()->findChildren<QPushButton*>())
            if (b->text() == caption) QTest::mouseClick(b, Qt::LeftButton);
    }
    void SetUp() override {
        Report::SetUp();
        // grid_ exists only after the base set-up.
        agent_.setSource(grid_);
    }
    // Declared in the derived class, so it is destroyed before the window that owns its grid.
    TDBgridEhAgent agent_;
};

TEST_F(Chooser, ChosenColumnsShowInTheGridsOwnOrder) {
    grid_->Columns(4)->SetVisible(false);
    choose([](TDBgridEhAgent& a) {
        EXPECT_EQ(a.Dialog()->windowTitle(), "设置选项");
        EXPECT_EQ(items(a.LeftList()), QStringList({"流水号"}));
        EXPECT_EQ(items(a.RightList()), QStringList({"序号", "姓名", "金额", "时间"}));
        // several selected captions move from the last up
        a.RightList()->clearSelection();
        // Selects 序号 and 金额. Moving from the last up appends 金额 first, hence 流水号, 金额, 序号 on the
        // left.
        a.RightList()->item(0)->setSelected(true);
        a.RightList()->item(2)->setSelected(true);
        click(a, "<(&3)");
        EXPECT_EQ(items(a.LeftList()), QStringList({"流水号", "金额", "序号"}));
        EXPECT_EQ(items(a.RightList()), QStringList({"姓名", "时间"}));
        a.LeftList()->clearSelection();
        a.LeftList()->item(0)->setSelected(true);
        click(a, ">(&1)");
        EXPECT_EQ(items(a.RightList()), QStringList({"姓名", "时间", "流水号"}));
        if (const char* dir = std::getenv("KAVREL_SHOT_DIR"))
            a.Dialog()->grab().save(QString::fromLocal8Bit(dir) + "/column_chooser.png");
        click(a, "确定(&Q)");
    });
    EXPECT_EQ(visibleTitles(), QStringList({"姓名", "时间", "流水号"}));
    EXPECT_EQ(grid_->Columns(0)->FieldName(), "N");  // order unchanged
    // Asks the view itself, so the column is really hidden and not just flagged in its TColumnEh.
    EXPECT_TRUE(grid_->isColumnHidden(0));

    // the next set-up lists the new state; OK with an empty right list changes nothing
    choose([](TDBgridEhAgent& a) {
        // The hidden columns are listed afresh in grid order, not in the order they were moved to
        // the left before.
        EXPECT_EQ(items(a.LeftList()), QStringList({"序号", "金额"}));
        click(a, "<<(&4)");
        EXPECT_EQ(a.RightList()->count(), 0);
        click(a, "确定(&Q)");
    });
    EXPECT_EQ(visibleTitles(), QStringList({"姓名", "时间", "流水号"}));
    // cancel keeps it, too
    choose([](TDBgridEhAgent& a) {
        click(a, ">>(&2)");
        click(a, "取消(&C)");
    });
    EXPECT_EQ(visibleTitles().size(), 3);
}

TEST_F(Chooser, SameCaptionShowsTheFirstColumnOnly) {
    // Columns 2 and 4 now share a caption. The lists hold captions, so the one 金额 chosen below can
    // stand for either column; the first match is shown and the other stays hidden.
    grid_->Columns(4)->SetTitle("金额");
    choose([](TDBgridEhAgent& a) {
        click(a, "<<(&4)");
        a.LeftList()->clearSelection();
        a.LeftList()->item(2)->setSelected(true);  // the first "金额"
        click(a, ">(&1)");
        click(a, "确定(&Q)");
    });
    EXPECT_TRUE(grid_->Columns(2)->Visible());
    EXPECT_FALSE(grid_->Columns(4)->Visible());
    EXPECT_EQ(visibleTitles(), QStringList({"金额"}));
}

}  // namespace
}  // namespace test_gridfilter
