// 市民卡补提登记 against the simulated citizen-card service: both tabs, all rows with their progress,
// cancel, a refusal that stops the run, the selected rows, and two desks handing over the same
// records at once.
#include "cardfixture.h"
#include "windowshot.h"
#include "cards/citizencard.h"
#include "cards/citizenresubmit.h"
#include "foundation/db/datamodule.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace test_citizenresubmit {

// Registrations pending on 31000101..103, changes on 31000201..202; 31000301 was accepted.
const char* const kRows =
    "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, BRZJLX, BRZJBH, BRMZ00, BRGJ00) values"
    " (98101, 'SMKT101', '补提甲', '男', '19800101', 1, '身份证', '440100198001010011', '汉族', '中国'),"
    " (98102, 'SMKT102', '补提乙', '女', '19810202', 1, '身份证', '440100198102020022', '回族', '中国'),"
    " (98103, 'SMKT103', '补提丙', '男', '19820303', 1, '身份证', '440100198203030033', '汉族', '中国'),"
    " (98201, 'SMKT201', '变更甲', '女', '19700404', 1, '身份证', '440100197004040044', '汉族', '中国'),"
    " (98202, 'SMKT202', '变更乙', '男', '19710505', 1, '身份证', '440100197105050055', '汉族', '中国'),"
    " (98301, 'SMKT301', '已登记', '男', '19720606', 1, '身份证', '440100197206060066', '汉族', '中国');"
    "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (98101, 1, 0, 0, '0'), (98102, 1, 0, 0, '0'),"
    " (98103, 1, 0, 0, '0'), (98201, 1, 0, 0, '0'), (98202, 1, 0, 0, '0'), (98301, 1, 0, 0, '0');"
    "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, SCBZ00) values"
    " ('PTYB31000101', 'PTYB31000101', 'F101', 'SLE4442', '1', 98101, '0', '0'),"
    " ('PTYB31000102', 'PTYB31000102', 'F102', 'SLE4442', '1', 98102, '0', '0'),"
    " ('PTYB31000103', 'PTYB31000103', 'F103', 'SLE4442', '1', 98103, '0', '0'),"
    " ('PTYB31000201', 'PTYB31000201', 'F201', 'SLE4442', '1', 98201, '0', '3'),"
    " ('PTYB31000202', 'PTYB31000202', 'F202', 'SLE4442', '1', 98202, '0', '3'),"
    " ('PTYB31000301', 'PTYB31000301', 'F301', 'SLE4442', '1', 98301, '0', '1')";

const char* const kClean =
    "delete from IC_YHXX00 where ICKH00 like 'PTYB31%' or ICKH00 like 'PTYB32%';"
    " delete from SF_BRZHXX where BRID00 between 98101 and 98399;"
    " delete from BM_BRXXB0 where BRID00 between 98101 and 98399";

class Resubmit : public cardtest::CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        DialogHook::activate();
        testdb::exec(kClean);
        testdb::exec(kRows);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREL_BIN_DIR "/libSMK_DLL.so"), dir.file("libSMK_DLL.so")));
    }
    void TearDown() override {
        testdb::exec(kClean);
        CardTest::TearDown();
    }
    QString mark(const char* card) {
        return testdb::scalar(QString("select SCBZ00 from IC_YHXX00 where ICKH00 = '%1'").arg(card));
    }
    // The service's calls so far, "<function> <citizen card number>".
    QStringList calls() const {
        QFile f(dir.file("smk-sim.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The service holds these holders' records already (a change needs one).
    void serviceHolds(const QStringList& numbers) {
        QByteArray text;
        for (const QString& n : numbers) text += gbk::encode(n + "\t持卡人\t1\t19700101\t01\t\t中国\t\t\t\t\t\t\n");
        dir.write("smk-sim-records.txt", text);
    }
    TFrmMZSF_SMKBTDJ* open() {
        TWindowRequest r;
        r.className = "TFrmMZSF_SMKBTDJ";
        auto* w = qobject_cast<TFrmMZSF_SMKBTDJ*>(CreateRegisteredWindow(r));
        if (w) {
            w->show();
            cardtest::settle();
            // The demo hospital's pending cards stay out of these lists.
            w->gbSearch->edBRBLH0->setText("SMKT");
        }
        return w;
    }
    static QStringList listed(TFrmMZSF_SMKBTDJ* w) {
        QStringList cards;
        TGridQuery* q = w->ActiveQuery();
        for (int r = 0; q->Active() && r < q->RecordCount(); ++r) cards << q->DisplayText(r, "ICKH00");
        return cards;
    }
    // Presses OK and answers Yes to its question.
    static void confirm(TFrmMZSF_SMKBTDJ* w) {
        DialogHook::pushAnswer(true);
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
    }
};

// The first tab hands over registrations, the second changes; OK follows the list of the tab in
// front. All rows go once each, in list order, with their progress shown; a refusal stops the run.
TEST_F(Resubmit, BothTabsAllRowsWithProgressAndARefusal) {
    auto* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "市民卡补提登记");
    EXPECT_FALSE(w->btnOK->isEnabled()) << "nothing listed yet";
    QTest::mouseClick(w->gbSearch->btnQuery, Qt::LeftButton);
    EXPECT_EQ(listed(w), QStringList({"PTYB31000101", "PTYB31000102", "PTYB31000103"}));
    EXPECT_TRUE(w->btnOK->isEnabled());
    EXPECT_EQ(w->grdRegister->model()->headerData(0, Qt::Horizontal).toString(), "卡类别");
    // The second tab's list is empty: nothing to hand over there.
    w->pcPending->setCurrentIndex(1);
    EXPECT_FALSE(w->btnOK->isEnabled());
    QTest::mouseClick(w->gbSearch->btnQuery, Qt::LeftButton);
    EXPECT_EQ(listed(w), QStringList({"PTYB31000201", "PTYB31000202"}));
    EXPECT_TRUE(w->btnOK->isEnabled()) << "changes can be handed over";
    EXPECT_TRUE(w->grdChange->hasFocus());
    SaveWindowShot(*w, "resub_smkbtdj.png");

    // All registrations, with the progress shown between them.
    w->pcPending->setCurrentIndex(0);
    w->ckAll->setChecked(true);
    QStringList labels;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* p = w->findChild<QProgressDialog*>("dlgProgress");
        if (!p || !p->isVisible()) return;
        const QString text = p->findChild<QLabel*>()->text();
        if (labels.isEmpty() || labels.last() != text) labels << text;
        if (labels.size() == 2) p->window()->grab().save("/tmp/resub_progress.png");
    });
    watch.start(0);
    confirm(w);
    watch.stop();
    EXPECT_EQ(calls(), QStringList({"pWebRegister 31000101", "pWebRegister 31000102", "pWebRegister 31000103"}));
    EXPECT_EQ(labels, QStringList({"正在补提第 1 条，共 3 条：补提甲 PTYB31000101", "正在补提第 2 条，共 3 条：补提乙 PTYB31000102",
                                   "正在补提第 3 条，共 3 条：补提丙 PTYB31000103", "补提完成，共 3 条"}));
    for (const char* c : {"PTYB31000101", "PTYB31000102", "PTYB31000103"}) EXPECT_EQ(mark(c), "1") << c;
    EXPECT_TRUE(listed(w).isEmpty()) << "accepted rows leave the list";
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().text, "系统查找不到满足条件的记录！");
    EXPECT_FALSE(w->btnOK->isEnabled());
    EXPECT_EQ(w->LastRun().submitted, 3);

    // The changes: the service has no record for the second holder and refuses; the run stops there.
    serviceHolds({"31000201"});
    QFile::remove(dir.file("smk-sim.log"));
    DialogHook::clear();
    w->pcPending->setCurrentIndex(1);
    confirm(w);
    EXPECT_EQ(calls(), QStringList({"PWebChangeBrxx 31000201", "PWebChangeBrxx 31000202"}));
    EXPECT_EQ(mark("PTYB31000201"), "4");
    EXPECT_EQ(mark("PTYB31000202"), "3");
    EXPECT_TRUE(DialogHook::shown().size() >= 2);
    EXPECT_EQ(DialogHook::shown()[1].text, "error:市民卡信息不存在(病人姓名:变更乙;就诊卡号：PTYB31000202);");
    EXPECT_TRUE(w->LastRun().refused);
    EXPECT_EQ(listed(w), QStringList({"PTYB31000202"}));
    EXPECT_EQ(mark("PTYB31000301"), "1") << "an accepted card is never listed";
    w->close();
}

// 取消 in the progress stops the run before the next row; what went over stays recorded.
TEST_F(Resubmit, CancelStopsBeforeTheNextRow) {
    auto* w = open();
    QTest::mouseClick(w->gbSearch->btnQuery, Qt::LeftButton);
    w->ckAll->setChecked(true);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* p = w->findChild<QProgressDialog*>("dlgProgress");
        if (p && calls().size() == 1) QTest::mouseClick(p->findChild<QPushButton*>(), Qt::LeftButton);
    });
    cancel.start(0);
    confirm(w);
    cancel.stop();
    EXPECT_EQ(calls(), QStringList({"pWebRegister 31000101"}));
    EXPECT_TRUE(w->LastRun().cancelled);
    EXPECT_EQ(w->LastRun().submitted, 1);
    EXPECT_EQ(mark("PTYB31000101"), "1");
    EXPECT_EQ(listed(w), QStringList({"PTYB31000102", "PTYB31000103"}));
    EXPECT_TRUE(w->btnOK->isEnabled());
    w->close();
}

// Without 全选 only the selected rows go, in list order; with none selected OK asks and sends
// nothing. A card read narrows the list to that card.
TEST_F(Resubmit, SelectedRowsInListOrder) {
    auto* w = open();
    QTest::mouseClick(w->gbSearch->btnQuery, Qt::LeftButton);
    ASSERT_EQ(listed(w).size(), 3);
    w->grdRegister->clearSelection();
    confirm(w);
    EXPECT_TRUE(DialogHook::shown().size() >= 1);
    EXPECT_EQ(DialogHook::shown()[0].text, "确定对健康卡进行-补提操作吗?");
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(listed(w).size(), 3);

    QItemSelectionModel* sel = w->grdRegister->selectionModel();
    sel->select(w->grdRegister->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(w->grdRegister->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    confirm(w);
    EXPECT_EQ(calls(), QStringList({"pWebRegister 31000101", "pWebRegister 31000103"}));
    EXPECT_EQ(listed(w), QStringList({"PTYB31000102"}));

    cardInReader("PTYB31000102", "SLE4442");
    w->gbSearch->edBRXM00->setFocus();
    QTest::mouseClick(w->gbSearch->btnRead, Qt::LeftButton);
    EXPECT_EQ(w->gbSearch->edICKH00->text(), "PTYB31000102");
    EXPECT_EQ(listed(w), QStringList({"PTYB31000102"}));
    // Typing a record number forgets the card read.
    QTest::keyClicks(w->gbSearch->edBRBLH0, "1");
    EXPECT_TRUE(w->gbSearch->edICKH00->text().isEmpty());
    w->close();
}

// Another desk had a listed record accepted meanwhile: it is not sent again. Without the library
// at this workstation nothing can go over, and the clerk is told so; one that does not load ends
// the run with its message.
TEST_F(Resubmit, RowsAcceptedElsewhereAndNoLibrary) {
    auto* w = open();
    QTest::mouseClick(w->gbSearch->btnQuery, Qt::LeftButton);
    testdb::exec("update IC_YHXX00 set SCBZ00 = '1' where ICKH00 = 'PTYB31000102'");
    w->ckAll->setChecked(true);
    confirm(w);
    EXPECT_EQ(calls(), QStringList({"pWebRegister 31000101", "pWebRegister 31000103"}));
    EXPECT_EQ(w->LastRun().submitted, 3) << "the skipped row counts as done";

    testdb::exec("update IC_YHXX00 set SCBZ00 = '0' where ICKH00 = 'PTYB31000101'");
    QTest::mouseClick(w->gbSearch->btnQuery, Qt::LeftButton);
    QFile::remove(dir.file("libSMK_DLL.so"));
    DialogHook::clear();
    confirm(w);
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_EQ(DialogHook::shown()[1].text, "本机没有市民卡接口程序libSMK_DLL.so，不能补提登记！");
    EXPECT_EQ(mark("PTYB31000101"), "0");

    // A library that does not load: the run ends with its message, the card's lock released.
    dir.write("libSMK_DLL.so", "not a library");
    DialogHook::clear();
    confirm(w);
    ASSERT_EQ(DialogHook::shown().size(), 2);
    EXPECT_EQ(DialogHook::shown()[1].title, "提交数据出错！");
    EXPECT_EQ(DialogHook::shown()[1].text, "不能加载SMK_DLL.dll，请拷贝该文件到应用程序目录下！");
    EXPECT_FALSE(dm().DBHis.inTransaction());
    EXPECT_EQ(mark("PTYB31000101"), "0");
    w->close();
}

// The session ended while the service answered (the lock went with it): the answer is still
// recorded, on a new session.
TEST_F(Resubmit, AnAnswerAfterTheSessionWasEndedIsStillRecorded) {
    const QString pid = QString::number(dm().DBHis.backendPid());
    dir.write("smk-sim.ini", "[service]\ndbpid=" + pid.toUtf8() + "\n");
    EXPECT_TRUE(ResubmitCitizenRecord("PTYB31000101", 0));
    EXPECT_EQ(mark("PTYB31000101"), "1");
    EXPECT_NE(QString::number(dm().DBHis.backendPid()), pid);
}

constexpr int kDeskCards = 12;

// One desk, in a process of its own: hands over every pending card of the run. Prints how many
// went through.
TEST(ResubmitDesk, Child) {
    const QString desk = qEnvironmentVariable("KAVREL_RESUBMIT_DESK");
    if (desk.isEmpty()) GTEST_SKIP() << "runs as a desk only";
    TfrmDB db;
    db.ConnectMain(cardtest::DeskDatabase("KAVREL_DESK_DB"));
    SetProgramFolder(qEnvironmentVariable("KAVREL_DESK_FOLDER"));
    DialogHook::activate();
    QStringList cards;
    for (int i = 1; i <= kDeskCards; ++i) cards << QStringLiteral("PTYB320000%1").arg(i, 2, 10, QLatin1Char('0'));
    const TCitizenResubmitRun run = ResubmitCitizenRecords(cards, 0);
    EXPECT_FALSE(run.refused);
    printf("submitted=%d\n", run.submitted);
}

// Two operators hand over the same records at once: each record reaches the service once.
TEST_F(Resubmit, TwoDesksSendEachRecordOnce) {
    QString patients, cards;
    for (int i = 1; i <= kDeskCards; ++i) {
        const QString sep = i == 1 ? "" : ",";
        patients += QStringLiteral("%1(%2, 'SMKD%2', '并发%2', '男', '19900101', 1)").arg(sep).arg(98310 + i);
        cards += QStringLiteral("%1('PTYB320000%2', 'SLE4442', '1', %3, '0', '0')")
                     .arg(sep)
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(98310 + i);
    }
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00) values " + patients +
                 "; insert into IC_YHXX00 (ICKH00, KLDH00, ZT0000, BRID00, ICKLB0, SCBZ00) values " + cards);
    dir.write("smk-sim.ini", "[service]\ndelay=40\n");  // a slow service widens every overlap

    QProcess desks[2];
    for (int d = 0; d < 2; ++d) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KAVREL_RESUBMIT_DESK", QString::number(d + 1));
        env.insert("KAVREL_DESK_DB", testdb::params().database);
        env.insert("KAVREL_DESK_FOLDER", dir.path());
        desks[d].setProcessEnvironment(env);
        desks[d].start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ResubmitDesk.Child"});
    }
    for (QProcess& p : desks) {
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("submitted=%1").arg(kDeskCards))) << out.toStdString();
    }
    QStringList sent = calls();
    EXPECT_EQ(sent.size(), kDeskCards) << sent.join(" | ").toStdString();
    sent.removeDuplicates();
    EXPECT_EQ(sent.size(), kDeskCards) << "no record twice";
    EXPECT_EQ(testdb::scalar("select count(*) from IC_YHXX00 where ICKH00 like 'PTYB32%' and SCBZ00 = '1'"),
              QString::number(kDeskCards));
}

}  // namespace test_citizenresubmit
