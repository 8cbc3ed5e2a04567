#include "foundation/db/datamodule.h"
#include "foundation/ui/dispatchguard.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_dispatchguard {

namespace {

// A window whose button writes a row on the main unit and then fails the way the case says.
class DispatchGuard : public DbTest {
protected:
    static void SetUpTestSuite() { testdb::exec("create table if not exists t_guard (id integer primary key)"); }
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec("delete from t_guard");
        DialogHook::clear();
        SetDispatchFailureLog([this](const QString& line) { log << line; });
        window.setObjectName("frmGuardTest");
        window.setWindowTitle("收费测试");
        button = new QPushButton("保存", &window);
        button->setObjectName("btnSave");
        (new QVBoxLayout(&window))->addWidget(button);
        window.show();
    }
    void TearDown() override {
        SetDispatchFailureLog(nullptr);
        DbTest::TearDown();
    }
    static void writeRow(int id) {
        DbQuery& q = dm().qryGeneral;
        q.SetSql("insert into t_guard (id) values (:id)");
        q.Bind("id", id);
        q.ExecSQL();
    }
    static int rows() { return testdb::scalar("select count(*) from t_guard").toInt(); }

    QWidget window;
    QPushButton* button = nullptr;
    QStringList log;
};

struct Case {
    const char* what;
    std::function<void()> fail;  // runs after the row is written
    const char* title;
    const char* text;             // the short text shown
    const char* detailPart;       // a part of the detail memo
};

const Case kCases[] = {
    {"database error",
     [] {
         DbQuery& q = dm().qryGeneral;
         q.SetSql("select BRLBMC from no_such_table_here");
         q.Open();
     },
     "操作失败", "relation \"no_such_table_here\" does not exist", "系统操作失败!"},
    {"runtime error of a platform layer", [] { throw std::runtime_error("市民卡服务没有应答"); }, "错误",
     "市民卡服务没有应答", "frmGuardTest"},
    {"exception of no known type", [] { throw 42; }, "错误", "未知错误", "frmGuardTest"},
};

// A click whose slot throws: the program goes on, the written unit is gone, the failure is shown.
TEST_F(DispatchGuard, FailureLeavingASlotIsShownAndItsUnitRolledBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DialogHook::clear();
        log.clear();
        const auto connection = QObject::connect(button, &QPushButton::clicked, [&c] {
            writeRow(1);
            ASSERT_TRUE(dm().DBHis.unitWroteByClient());
            c.fail();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QObject::disconnect(connection);

        EXPECT_FALSE(dm().DBHis.inTransaction()) << "the unit of the broken action is ended";
        EXPECT_EQ(rows(), 0) << "nothing of it was kept";
        ASSERT_EQ(DialogHook::shown().size(), 1);
        const DialogHook::Shown s = DialogHook::shown().first();
        EXPECT_EQ(s.kind, "detail");
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.text, c.text);
        EXPECT_TRUE(s.detail.contains(c.detailPart)) << s.detail.toStdString();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains("frmGuardTest") && log[0].contains("收费测试")) << log[0].toStdString();

        // The window works on: the next action writes and commits as usual.
        writeRow(2);
        ExecSql("Commit");
        EXPECT_EQ(rows(), 1);
        testdb::exec("delete from t_guard");
    }
}

// A timer's handler runs from the event loop too: its failure is caught the same way.
TEST_F(DispatchGuard, FailureOfATimerHandlerInsideTheEventLoop) {
    bool ran = false;
    QTimer::singleShot(0, &window, [&ran] {
        ran = true;
        writeRow(3);
        throw std::runtime_error("打印机没有就绪");
    });
    QTRY_VERIFY_WITH_TIMEOUT(ran && !DialogHook::shown().isEmpty(), 10000);
    EXPECT_EQ(DialogHook::shown().first().text, "打印机没有就绪");
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(window.isVisible()) << "the window stays open";
}

// A failure inside a modal dialog of an action that goes on: what the action writes after it is
// refused with its Commit, so nothing half of the action is kept.
TEST_F(DispatchGuard, FailureInsideADialogOfAnActionThatGoesOnKeepsNothingOfIt) {
    QString refused;
    const auto connection = QObject::connect(button, &QPushButton::clicked, [&refused] {
        writeRow(5);
        QDialog dialog;
        auto* ok = new QPushButton("确定", &dialog);
        QObject::connect(ok, &QPushButton::clicked, [] {
            writeRow(6);
            throw std::runtime_error("电子钱包扣款失败");
        });
        QTimer::singleShot(0, &dialog, [&dialog, ok] {
            QTest::mouseClick(ok, Qt::LeftButton);
            dialog.accept();
        });
        dialog.exec();
        try {
            writeRow(7);
            ExecSql("Commit");
        } catch (const EDatabaseError& e) {
            refused = e.message();
            throw;
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QObject::disconnect(connection);

    EXPECT_EQ(rows(), 0) << "the rows after the undo were not committed alone";
    EXPECT_TRUE(refused.contains("已被撤销")) << refused.toStdString();
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_EQ(DialogHook::shown().first().text, "电子钱包扣款失败");

    // the next action starts clean
    writeRow(8);
    ExecSql("Commit");
    EXPECT_EQ(rows(), 1);
}

// A dialog whose own action began and failed inside it (its opener had nothing open) stays usable:
// the operator's next try in it writes and commits. So does another window's action while a
// window waits in a loop of its own (a preview kept open until it is closed).
TEST_F(DispatchGuard, FailureOfAUnitBegunInsideANestedLoopLeavesTheNextTryFree) {
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "modal dialog" : "local loop");
        testdb::exec("delete from t_guard");
        DialogHook::clear();
        int tries = 0;
        QString secondTry;
        QWidget other;
        auto* ok = new QPushButton("确定", &other);
        QObject::connect(ok, &QPushButton::clicked, [&] {
            writeRow(20 + ++tries);
            if (tries == 1) throw std::runtime_error("第一次失败");
            ExecSql("Commit");
            secondTry = "committed";
        });
        const auto connection = QObject::connect(button, &QPushButton::clicked, [&] {
            QDialog dialog;
            QEventLoop loop;
            QTimer::singleShot(0, &other, [&] {
                QTest::mouseClick(ok, Qt::LeftButton);
                QTest::mouseClick(ok, Qt::LeftButton);
                modal ? dialog.accept() : loop.quit();
            });
            if (modal) {
                other.setParent(&dialog);
                dialog.exec();
                other.setParent(nullptr);
            } else {
                loop.exec();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QObject::disconnect(connection);
        EXPECT_EQ(secondTry, "committed");
        EXPECT_EQ(rows(), 1) << "the second try's row is kept";
        ASSERT_EQ(DialogHook::shown().size(), 1) << DialogHook::shown().last().text.toStdString();
        EXPECT_EQ(DialogHook::shown().first().text, "第一次失败");
    }
}

// A handler that answers its own failure keeps its way: the guard sees nothing.
TEST_F(DispatchGuard, HandledFailureIsLeftToItsHandler) {
    const auto connection = QObject::connect(button, &QPushButton::clicked, [] {
        try {
            writeRow(4);
            throw std::runtime_error("自己处理");
        } catch (const std::exception&) {
            RollBackQuietly();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QObject::disconnect(connection);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(log.isEmpty());
}

}  // namespace
}  // namespace test_dispatchguard
