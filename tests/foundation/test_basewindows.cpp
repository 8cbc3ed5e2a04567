// The base windows: key preview, the Enter convention of descendants, the MDI business window.
#include "foundation/ui/basewindows.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_basewindows {

namespace {

QString focusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// A descendant as the business windows are written: base handler first, then Enter to the next
// control; it counts every key it sees.
class EnterForm : public TfrmRootModel {
public:
    QList<int> seen;
    explicit EnterForm(QWidget* parent = nullptr) : TfrmRootModel(parent) {}
    void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override {
        TfrmRootModel::FormKeyDown(sender, key, shift);
        seen << key;
        EnterToNextControl(key);
    }
    template <class W>
    W* add(const char* name) {
        auto* w = new W(this);
        w->setObjectName(name);
        if (!layout()) new QVBoxLayout(this);
        layout()->addWidget(w);
        return w;
    }
};

void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

TEST(RootModel, EnterWalksTheTabOrderAndIsConsumed) {
    EnterForm f;
    auto* e1 = f.add<QLineEdit>("e1");
    f.add<QLineEdit>("off")->setEnabled(false);
    f.add<QLineEdit>("hidden")->hide();
    f.add<QComboBox>("combo")->setEditable(true);
    f.add<QDateEdit>("date");
    f.add<QLineEdit>("last");
    QSignalSpy returned(e1, &QLineEdit::returnPressed);
    showActive(&f);
    e1->setFocus();
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        order << focusName();
    }
    // Disabled and hidden controls are passed over; after the last control the order starts again.
    EXPECT_EQ(order, QStringList({"combo", "date", "last", "e1"}));
    EXPECT_EQ(returned.count(), 0) << "the edit never saw the Enter";
    EXPECT_TRUE(f.isVisible());
}

TEST(RootModel, EachKeyIsPreviewedOnceAndEscapeDoesNotClose) {
    EnterForm f;
    auto* e1 = f.add<QLineEdit>("e1");
    showActive(&f);
    e1->setFocus();
    // F5 is not a key of the edit: it travels on to the form, and is still handled once.
    QTest::keyClick(e1, Qt::Key_F5);
    QTest::keyClick(e1, Qt::Key_A);
    QTest::keyClick(e1, Qt::Key_Escape);
    EXPECT_EQ(f.seen, QList<int>({Qt::Key_F5, Qt::Key_A, Qt::Key_Escape}));
    EXPECT_EQ(e1->text(), "a");
    EXPECT_TRUE(f.isVisible());

    f.setKeyPreview(false);
    QTest::keyClick(e1, Qt::Key_Return);
    EXPECT_EQ(f.seen.size(), 3);
}

TEST(RootModel, KeysOfOtherWindowsAreNotPreviewed) {
    EnterForm f;
    f.add<QLineEdit>("e1");
    QLineEdit other;
    showActive(&f);
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_TRUE(f.seen.isEmpty());
}

// The program's main window with its MDI area, shown.
struct MainWithArea {
    QMainWindow main;
    QMdiArea* area = new QMdiArea(&main);
    MainWithArea() {
        main.setObjectName("frmMain");
        main.setCentralWidget(area);
        main.resize(900, 600);
        main.show();
    }
};

TEST(OperateModel, OpensMaximisedInTheMainWindowAndFreesItselfOnClose) {
    MainWithArea m;
    QMdiArea* area = m.area;

    QPointer<TfrmOperateModel> w = new TfrmOperateModel;
    EXPECT_EQ(w->windowTitle(), "子窗体模板--业务类");
    EXPECT_TRUE(w->KeyPreview());
    ASSERT_NE(w->SubWindow(), nullptr);
    EXPECT_EQ(w->SubWindow()->mdiArea(), area);
    QTRY_VERIFY(w->SubWindow()->isVisible());
    EXPECT_TRUE(w->SubWindow()->isMaximized());
    EXPECT_TRUE(w->isVisible());

    w->SubWindow()->showNormal();
    const QRect r = w->SubWindow()->geometry();
    EXPECT_LE(std::abs(r.center().x() - area->viewport()->rect().center().x()), 2);

    w->SubWindow()->close();
    QTRY_VERIFY(w.isNull());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// A window made to open at its own size (the pricing windows).
class NormalSizeForm : public TfrmOperateModel {
public:
    NormalSizeForm() {
        resize(320, 200);
        OpenAtNormalSize();
    }
};

// Beside a maximised window every new one opens maximised as well: the whole area, active, its
// title and borders where the first one has them.
TEST(OperateModel, AWindowOpenedBesideAMaximisedOneOpensMaximisedToo) {
    MainWithArea m;
    QMdiArea* area = m.area;
    m.main.menuBar()->addMenu(QStringLiteral("系统"));  // the main window's menu holds a maximised window's buttons

    QPointer<TfrmOperateModel> first = new TfrmOperateModel;
    QTRY_VERIFY(first->IsOpened() && first->SubWindow()->isMaximized());
    const QRect whole = area->viewport()->rect();
    QTRY_COMPARE(first->SubWindow()->geometry(), whole);
    const QRect inside = first->geometry();  // the window within its frame, as every maximised one stands

    // the operator's click on the menu leaves no window of the area active meanwhile
    area->setActiveSubWindow(nullptr);
    QPointer<TfrmOperateModel> second = new NormalSizeForm;
    QTRY_VERIFY(second->IsOpened());
    QTRY_COMPARE(area->activeSubWindow(), second->SubWindow());
    EXPECT_TRUE(second->SubWindow()->isMaximized());
    QTRY_COMPARE(second->SubWindow()->geometry(), whole);
    EXPECT_EQ(second->geometry(), inside);

    QPointer<TfrmOperateModel> third = new TfrmOperateModel;
    QTRY_VERIFY(third->IsOpened());
    QTRY_COMPARE(area->activeSubWindow(), third->SubWindow());
    EXPECT_TRUE(third->SubWindow()->isMaximized());
    QTRY_COMPARE(third->SubWindow()->geometry(), whole);
    EXPECT_EQ(third->geometry(), inside);

    // with nothing maximised the window keeps its own size, centred
    for (QMdiSubWindow* sub : area->subWindowList()) sub->close();
    QTRY_VERIFY(area->subWindowList().isEmpty());
    QPointer<TfrmOperateModel> alone = new NormalSizeForm;
    QTRY_VERIFY(alone->IsOpened());
    EXPECT_FALSE(alone->SubWindow()->isMaximized());
    EXPECT_LT(alone->SubWindow()->width(), whole.width());
    EXPECT_LE(std::abs(alone->SubWindow()->geometry().center().x() - whole.center().x()), 2);
    alone->SubWindow()->close();
    QTRY_VERIFY(alone.isNull());
}

// A window that ends itself (a charge done, Esc answered Yes) leaves no empty frame behind, and the
// next window of the area is the active one.
TEST(OperateModel, AWindowThatClosesItselfTakesItsFrameWithIt) {
    MainWithArea m;
    QMdiArea* area = m.area;

    QPointer<TfrmOperateModel> first = new TfrmOperateModel;
    QPointer<TfrmOperateModel> w = new TfrmOperateModel;
    QTRY_VERIFY(w->SubWindow()->isVisible());
    QPointer<QMdiSubWindow> frame = w->SubWindow();
    ASSERT_EQ(area->subWindowList().size(), 2);

    w->close();
    QTRY_VERIFY(frame.isNull());
    EXPECT_TRUE(w.isNull());
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->subWindowList().first()->widget(), first.data());

    // minimised first, as fee entry does while the search for the next patient is open
    first->showMinimized();
    first->close();
    QTRY_VERIFY(first.isNull());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// A plain window that frees itself on close (the card issue variants) takes its frame too.
TEST(OperateModel, APlainWindowThatFreesItselfTakesItsFrameWithIt) {
    MainWithArea m;
    auto* plain = new QWidget;
    plain->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> frame = AddMdiChild(m.area, plain);
    frame->show();
    plain->close();
    QTRY_VERIFY(frame.isNull());
    EXPECT_TRUE(m.area->subWindowList().isEmpty());

    // Closing the frame frees the window once, and nothing else.
    QPointer<QWidget> other = new QWidget;
    QPointer<QMdiSubWindow> second = AddMdiChild(m.area, other);
    second->show();
    second->close();
    QTRY_VERIFY(second.isNull());
    EXPECT_TRUE(other.isNull());
}

TEST(OperateModel, WithoutAMainWindowItIsAWindowOfItsOwn) {
    QPointer<TfrmOperateModel> w = new TfrmOperateModel;
    EXPECT_EQ(w->SubWindow(), nullptr);
    QTRY_VERIFY(w->isVisible());
    w->close();
    QTRY_VERIFY(w.isNull());
}

}  // namespace

}  // namespace test_basewindows
