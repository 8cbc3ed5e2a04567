#include "insurancefixture.h"
#include "windowshot.h"

#include "insurance/zerofeeregistration.h"
#include "insurance/zerofeewindow.h"

#include "foundation/text/numbers.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/pickers.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace test_zerofee {
using namespace insurance_fixture;

// Patients of the zero-fee registration: 9471 insured and registered today (and yesterday, stamped
// by the centre then), 9472 of the railway scheme ("z"), 9473 and its padded twin for an
// ambiguous record number.
class ZeroFee : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        cleanUp();
        testdb::exec(QStringLiteral(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00, YBID00, YBKH00) values"
            " (9471, 'KVZF9471', '零挂甲', '男', 3, 'A', '440100009471', 'Y9471'),"
            " (9472, 'KVZF9472', '零挂乙', '女', 3, 'z', '440100009472', 'T9472'),"
            " (9473, 'KVZF9473', '零挂丙', '男', 3, 'A', 'P9473', 'Y9473'),"
            " (9474, '%1', '零挂丁', '男', 3, 'A', 'P9474', 'Y9474');"
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, YBGHH0, THBZ00) values"
            " (9471, 'KVZF00009471', 9471, '1', to_char(sysdate(), 'YYYYMMDD'), 2001, '0', '1'),"
            " (9470, 'KVZF00009470', 9471, '1', to_char(sysdate() - interval '1 day', 'YYYYMMDD'), 2001, 'OLD9470', '1'),"
            " (9472, 'KVZF00009472', 9472, '1', to_char(sysdate(), 'YYYYMMDD'), 2001, '0', '1');"
            "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, JFLBID) values"
            " (94710001, 9471, 0, 9471, 10, 1), (94720001, 9472, 0, 9472, 10, 1)")
                         .arg(PadRight(QStringLiteral("KVZF9473"), 30)));
        SetZeroFeeLogFolder(tmp.file(QStringLiteral("data")));
    }
    void TearDown() override {
        SetZeroFeeLogFolder(QString());
        RailwayPatientFlag = false;
        cleanUp();
        ExchangeTest::TearDown();
    }
    static void cleanUp() {
        testdb::exec("delete from SF_BRFY00 where DJH000 in (94710001, 94720001);"
                     "delete from SF_BRXXB0 where GHID00 between 9470 and 9479;"
                     "delete from BM_BRXXB0 where BRID00 between 9471 and 9479");
    }
    static QString serialOf(int ghid) {
        return testdb::scalar(QStringLiteral("select YBGHH0 from SF_BRXXB0 where GHID00 = %1").arg(ghid));
    }
    // The clinic dialog answered with 内科门诊, noting on the way whether the button is off.
    void answerClinic(TfrmZYSF_YBBRYJS* w, bool* buttonWasOff = nullptr) {
        DialogHook::pushDriver([w, buttonWasOff](QWidget* d) {
            auto* dialog = qobject_cast<TfrmMZSF_GHKS00_INPUT0*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->btnOK->isEnabled());
            dialog->edGHKSMC->setText(QStringLiteral("内科门诊"));
            EXPECT_TRUE(dialog->btnOK->isEnabled());
            if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) dialog->grab().save(QStringLiteral("/tmp/yjs_clinic.png"));
            // Off while the registration runs: a second click cannot start another.
            if (buttonWasOff) *buttonWasOff = !w->btnYBGH00->isEnabled();
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
    }
    static QString simLog(const QString& dir) {
        QFile log(QDir(dir).filePath(QStringLiteral("yysfjk-sim.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // The registrations the simulator was asked for in that folder.
    static int requestsInLog(const QString& dir) {
        int n = 0;
        for (const QString& line : simLog(dir).split(u'\n'))
            if (line.contains(QLatin1String(" request [")) && line.contains(QLatin1String("mzgh]"))) ++n;
        return n;
    }
    std::unique_ptr<TfrmZYSF_YBBRYJS> openFor(const QString& recordNo) {
        auto w = std::make_unique<TfrmZYSF_YBBRYJS>();
        w->show();
        QApplication::setActiveWindow(w.get());
        w->edBRBLH0->setText(recordNo);
        QTest::keyClick(w->edBRBLH0, Qt::Key_Return);
        return w;
    }
};

// Enter in the record number: the typed text, as typed or padded to the column, bound.
TEST_F(ZeroFee, RecordNumbersAsTyped) {
    const struct {
        QString typed;
        QString message;  // empty: the patient is taken
        QString name;
    } cases[] = {
        {"", QStringLiteral("请先输入病人病历号!"), {}},
        {"KVZF9999", QStringLiteral("系统未找到病人的信息,请重新输入病人病历号!"), {}},
        {"KVZF947%", QStringLiteral("系统未找到病人的信息,请重新输入病人病历号!"), {}},
        {"KVZF947_", QStringLiteral("系统未找到病人的信息,请重新输入病人病历号!"), {}},
        {"KVZF'9471", QStringLiteral("系统未找到病人的信息,请重新输入病人病历号!"), {}},
        {"KVZF9473", QStringLiteral("系统无法定位病人的信息,请重新输入病人病历号!"), {}},
        {"KVZF9471", {}, QStringLiteral("零挂甲")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        DialogHook::clear();
        auto w = openFor(c.typed);
        const auto boxes = shownOf("box");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(w->edBRXM00->text(), c.name);
            EXPECT_TRUE(w->btnYBGH00->isEnabled());
            EXPECT_TRUE(w->btnYJS000->isEnabled());
            EXPECT_EQ(w->windowTitle(), QStringLiteral("医保病人费用预结算 [本次预结算病历号:KVZF9471,姓名:零挂甲]"));
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].title, QStringLiteral("提示"));
            EXPECT_FALSE(w->btnYBGH00->isEnabled());
            EXPECT_EQ(w->windowTitle(), QStringLiteral("医保病人费用预结算"));
        }
        w->close();
    }
}

// Space in the record number: the insured patients' search; the patient chosen there is taken.
TEST_F(ZeroFee, SpaceSearchesTheInsuredPatients) {
    auto w = std::make_unique<TfrmZYSF_YBBRYJS>();
    w->show();
    QApplication::setActiveWindow(w.get());
    bool insuredOnly = false;
    DialogHook::pushDriver([&insuredOnly](QWidget* d) {
        auto* picker = qobject_cast<TfrmZYSF_ShowBRXX00*>(d);
        ASSERT_NE(picker, nullptr);
        insuredOnly = picker->InsuredFlag == QLatin1String("1");
        QTest::keyClicks(picker->SearchEdit(), "kvzf9471");
        QTest::keyClick(picker->SearchEdit(), Qt::Key_Return);
    });
    w->edBRBLH0->setFocus();
    QTest::keyClick(w->edBRBLH0, Qt::Key_Space);
    EXPECT_TRUE(insuredOnly);
    EXPECT_EQ(w->Patient().id, 9471);
    EXPECT_EQ(w->edBRBLH0->text(), QStringLiteral("KVZF9471"));
    EXPECT_EQ(w->edBRXM00->text(), QStringLiteral("零挂甲"));
    EXPECT_TRUE(w->btnYBGH00->isEnabled());
    w->close();
}

// The first zero-fee registration stamps only today's registration; the second is refused, and the
// button is off while the first runs.
TEST_F(ZeroFee, RegistersOnceAndRefusesTheSecond) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    scenario("[scenario]\nmode=normal\n[values]\nghlsh0=GH9471\ndblb00=11\ndblbmc=普通门诊\n");
    auto w = openFor("KVZF9471");
    bool off = false;
    answerClinic(w.get(), &off);
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    EXPECT_TRUE(off);
    EXPECT_TRUE(w->btnYBGH00->isEnabled());
    EXPECT_EQ(serialOf(9471), "GH9471");
    EXPECT_EQ(serialOf(9470), "OLD9470");  // yesterday's registration keeps its own number
    EXPECT_EQ(testdb::scalar("select concat(BXLB00, '|', DBLB00, '|', DBLBMC) from SF_BRXXB0 where GHID00 = 9471"),
              QStringLiteral("普通|11|普通门诊"));
    EXPECT_EQ(requestsInLog(folder), 1);
    auto boxes = shownOf("box");
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, QStringLiteral("恭喜! 医保病人零挂号费的挂号操作成功!医保挂号号:GH9471\r\n"
                                                "提示:本次挂号信息在医院数据库中不保存!"));
    EXPECT_FALSE(db->DBHis.inTransaction());
    w->ClearLog();
    w->mmYJSJG->appendPlainText(QStringLiteral("零挂甲 医保挂号号:GH9471"));
    SaveWindowShot(*w, "yjs_zerofee.png");

    DialogHook::clear();
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    boxes = shownOf("box");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("此病人已挂号不能再挂号！"));
    EXPECT_EQ(requestsInLog(folder), 1);
    EXPECT_EQ(w->focusWidget(), w->edBRBLH0);
    w->close();
}

// The request carries the clinic, no fee, the card and the person; a railway class in any case
// goes to the railway program's folder.
TEST_F(ZeroFee, RailwayPatientGoesThroughTheRailwayFolder) {
    const QString rail = tmp.file(QStringLiteral("TLJK"));
    QDir().mkpath(rail);
    LoginIniSettings.RailwayDir = rail;
    Sim sim(rail);
    ASSERT_TRUE(sim.started());
    auto w = openFor("KVZF9472");
    answerClinic(w.get());
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    EXPECT_TRUE(RailwayPatientFlag);
    EXPECT_EQ(requestsInLog(rail), 1);
    EXPECT_EQ(requestsInLog(folder), 0);
    EXPECT_EQ(serialOf(9472), "GH0000000001");
    const QString log = simLog(rail);
    for (const char* value : {"ghksmc=内科门诊", "ghfy00=0", "cardno=T9472", "id0000=440100009472"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(value))) << value;
    w->close();
}

// Cancel in the clinic dialog, a refused exchange and a desk that holds the patient: nothing
// written, the unit ended, the patient's row free again.
TEST_F(ZeroFee, NothingKeptOnCancelRefusalOrAnotherDesk) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    auto w = openFor("KVZF9471");

    DialogHook::pushDriver([](QWidget* d) { QTest::mouseClick(static_cast<TfrmMZSF_GHKS00_INPUT0*>(d)->btnCancel, Qt::LeftButton); });
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    EXPECT_EQ(requestsInLog(folder), 0);
    EXPECT_FALSE(db->DBHis.inTransaction());

    scenario("[scenario]\nmode=error\nerror=卡无效\n");
    answerClinic(w.get());
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    EXPECT_EQ(requestsInLog(folder), 1);
    EXPECT_EQ(serialOf(9471), "0");
    EXPECT_FALSE(db->DBHis.inTransaction());
    EXPECT_TRUE(w->btnYBGH00->isEnabled());

    // Another desk holds the patient's row: refused at once, nothing sent.
    DialogHook::clear();
    TZeroFeeResult r;
    db->RunShortTransaction([&](DbQuery& q) {
        q.SetSql("select BRID00 from BM_BRXXB0 where BRID00 = 9471 for update");
        q.Open();
        r = RegisterZeroFeePatient(w->Patient(), [](QString&) {
            ADD_FAILURE() << "no clinic is asked for";
            return false;
        });
    });
    EXPECT_EQ(r.outcome, TZeroFeeOutcome::Busy);
    const auto boxes = shownOf("box");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("此病人正在其他工作站办理医保挂号,请稍后再试!"));
    EXPECT_EQ(requestsInLog(folder), 1);
    EXPECT_FALSE(db->DBHis.inTransaction());
    w->close();
}

// While the first desk waits in the clinic dialog it holds the patient's row: another desk cannot
// take it until the unit ends.
TEST_F(ZeroFee, ThePatientIsHeldThroughTheClinicDialog) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    auto w = openFor("KVZF9471");
    const auto otherDeskGetsPatient = [this] {
        try {
            db->RunShortTransaction([](DbQuery& q) {
                q.SetSql("select BRID00 from BM_BRXXB0 where BRID00 = 9471 for update nowait");
                q.Open();
            });
            return true;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("55P03"));
            return false;
        }
    };
    bool heldInDialog = false;
    DialogHook::pushDriver([&](QWidget* d) {
        heldInDialog = !otherDeskGetsPatient();
        QTest::mouseClick(static_cast<TfrmMZSF_GHKS00_INPUT0*>(d)->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    EXPECT_TRUE(heldInDialog);
    EXPECT_TRUE(otherDeskGetsPatient());
    w->close();
}

// A database failure inside the registration (here the registrations locked away past the lock
// time-out) is shown and rolled back, and the button is back for another try.
TEST_F(ZeroFee, TheButtonIsBackAfterAFailure) {
    auto w = openFor("KVZF9471");
    DialogHook::clear();
    ExecSql(QStringLiteral("set local lock_timeout = 200"));  // undone with the unit
    db->RunShortTransaction([&](DbQuery& q) {
        q.SetSql("lock table SF_BRXXB0 in access exclusive mode");
        q.ExecSQL();
        QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    });
    EXPECT_FALSE(db->DBHis.inTransaction());
    EXPECT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(w->btnYBGH00->isEnabled());
    w->close();
}

// The centre registered, the hospital cannot keep the number: the operator is shown the centre's
// number to settle it, and the registrations stay as they were.
TEST_F(ZeroFee, AFailureAfterTheCentresOkShowsItsNumber) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    const QString tooLong = QStringLiteral("GH") + QString(40, u'9');
    scenario(QStringLiteral("[scenario]\nmode=normal\n[values]\nghlsh0=") + tooLong + u'\n');
    auto w = openFor("KVZF9471");
    answerClinic(w.get());
    QTest::mouseClick(w->btnYBGH00, Qt::LeftButton);
    EXPECT_EQ(serialOf(9471), "0");
    EXPECT_FALSE(db->DBHis.inTransaction());
    bool shownNumber = false;
    for (const DialogHook::Shown& s : DialogHook::shown())
        shownNumber |= (s.text + s.detail).contains(tooLong) && s.kind != "box";
    EXPECT_TRUE(shownNumber);
    w->close();
}

// The log: "清空信息" writes the header; closing writes the text as GBK, an empty log an empty
// file; a folder that cannot be written says so and the window still closes.
TEST_F(ZeroFee, TheLogFileOnClose) {
    LoginSession.HospitalShortName = QStringLiteral("示范一院");
    const QString path = QDir(tmp.file("data")).filePath(QStringLiteral("预结算情况.txt"));
    {
        auto w = std::make_unique<TfrmZYSF_YBBRYJS>();
        w->show();
        w->ClearLog();
        const QString header = w->mmYJSJG->toPlainText();
        EXPECT_TRUE(header.startsWith(QStringLiteral("示范一院医保病人费用预结算(")));
        EXPECT_EQ(header, ZeroFeeLogHeader());
        w->mmYJSJG->appendPlainText(QStringLiteral("零挂甲 已挂号"));
        EXPECT_TRUE(w->close());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), gbk::encode(header) + "\r\n" + gbk::encode(QStringLiteral("零挂甲 已挂号")) + "\r\n");
    }
    {
        auto w = std::make_unique<TfrmZYSF_YBBRYJS>();
        w->show();
        EXPECT_TRUE(w->close());
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
    {
        tmp.write("plain", "a file, not a folder");
        SetZeroFeeLogFolder(tmp.file("plain") + QStringLiteral("/data"));
        DialogHook::clear();
        auto w = std::make_unique<TfrmZYSF_YBBRYJS>();
        w->show();
        EXPECT_TRUE(w->close());
        const auto boxes = shownOf("box");
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("预结算情况.txt保存失败!"))) << boxes[0].text.toStdString();
    }
}

// "费用预结算(&Q)" has no operation here: a notice, and the button is back.
TEST_F(ZeroFee, PresettlementButtonOnlyTells) {
    auto w = openFor("KVZF9471");
    DialogHook::clear();
    QTest::mouseClick(w->btnYJS000, Qt::LeftButton);
    EXPECT_EQ(shownOf("box").size(), 1);
    EXPECT_TRUE(w->btnYJS000->isEnabled());
    w->close();
}

}  // namespace test_zerofee
