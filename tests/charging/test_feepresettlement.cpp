// "预结算(F1)" on an insured visit against the simulated scheme: the shares are shown and nothing
// of the trial stays in the database or with the scheme.
#include "../insurance/insurancefixture.h"
#include "charging/feeentrywindow.h"
#include "charging/feepresettlement.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace test_feepresettlement {

using namespace insurance_fixture;

namespace {

// Each test opens its own Sim, writes the scenario the simulated scheme answers from and then
// calls insuredWindow, whose fields agree with the rows seeded in SetUp: patient 901, visit 9901,
// number G9901. Answers are queued in DialogHook before the click, because the questions come up
// while the click is still running.
class Presettlement : public ExchangeTest {
protected:
    // Rows of an earlier run are deleted first, so that the inserts do not collide and later
    // counts of zero can cover whole tables. YBGHH0 starts with a number, so the visit counts as
    // registered and a click asks one question; the day-registration test sets it to '0' to get
    // the second.
    void SetUp() override {
        ExchangeTest::SetUp();
        testdb::exec(
            "delete from BM_YBJS00; delete from SF_MZSF00_YBJK; delete from BM_SFCFMX_TEMP00; delete from BM_SFCF00_TEMP00;"
            " delete from SF_BRXXB0 where BRID00 = 901; delete from BM_BRXXB0 where BRID00 = 901;"
            " delete from BM_BMBM00 where BMBH00 = 9100;"
            " insert into BM_BMBM00 (BMBH00, BMMC00, BH0000) values (9100, '内科', 'NK01');"
            " insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (901, 'L901', '甲', 3, 'A');"
            " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, GHKS00, BXLB00, YBGHH0) values"
            " (9901, 'G9901', 901, to_char(sysdate(), 'YYYYMMDD'), 9100, '普通', 'MZ0000000001')");
        LoginSession.OperatorId = 5;
    }
    // The fixture keeps owning the window through w, so a second call within one test would
    // destroy the first window and leave its pointer dangling. The two rows add up to the total
    // typed in: 100 + 20 = 120.
    TfrmMZSF_FYXX00_REG000* insuredWindow() {
        w = std::make_unique<TfrmMZSF_FYXX00_REG000>();
        w->PatientId = 901;
        w->VisitId = 9901;
        w->InsuranceCardNo = "Y0000001";
        w->InsuranceId = "440100000001";
        w->InsuranceKind = "A";
        w->Edit("edMZH000")->setText("G9901");
        w->Edit("edFBMC00")->setText("医保");
        w->Edit("edHJJE00")->setText("120.00");
        w->Edit("edZHYE00")->setText("50.00");
        FeeEntryModel& m = w->Model();
        m.FeeClass = 3;
        FeeGridRows& g = m.rows;
        g.SetRowCount(4);
        const char* rows[][5] = {{"1", "阿莫西林", "100", "100", "Y"}, {"2", "检查", "20", "20", "N"}};
        // Data rows start at 1, so row r takes rows[r - 1], and row 3 stays blank. Spec, Unit and
        // InsItemName are left unset here, which lets a later test see them filled in by the
        // request.
        for (int r = 1; r <= 2; ++r) {
            g.SetHidden(FeeHid::ItemId, r, rows[r - 1][0]);
            g.SetCell(FeeCol::Name, r, QString::fromUtf8(rows[r - 1][1]));
            g.SetCell(FeeCol::Price, r, rows[r - 1][2]);
            g.SetCell(FeeCol::Qty, r, "1");
            g.SetCell(FeeCol::Amount, r, rows[r - 1][3]);
            g.SetHidden(FeeHid::InsItemFlag, r, rows[r - 1][4]);
            g.SetHidden(FeeHid::InvoiceItemName, r, "西药费");
        }
        w->Edit("edFBBH00")->setText("3");
        w->show();
        QApplication::processEvents();
        // The class and the total are set a second time after the pending events have run, so the
        // tests start from 3 and 120.00 whatever the window's handlers did meanwhile.
        w->Model().FeeClass = 3;
        w->Edit("edHJJE00")->setText("120.00");  // what pricing the rows shows
        return w.get();
    }
    // As a fixture member the window is destroyed after the test body, and so after the Sim that
    // is local to that body.
    std::unique_ptr<TfrmMZSF_FYXX00_REG000> w;
};

TEST_F(Presettlement, F1ShowsTheSharesAndLeavesNothing) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    TfrmMZSF_FYXX00_REG000* win = insuredWindow();
    DialogHook::clear();
    DialogHook::pushAnswer(true);  // "确定要进行预结算吗?"
    // The key goes to the grid and not to the button, so this covers the shortcut's own path; the
    // direct calls of btnYJS000Click further down bypass it.
    QTest::keyClick(win->Grid(), Qt::Key_F1);
    const auto boxes = shownOf("box");
    ASSERT_FALSE(boxes.isEmpty()) << (DialogHook::shown().isEmpty() ? "" : DialogHook::shown().last().text.toStdString());
    EXPECT_EQ(boxes.last().title, "医保预结算成功");
    // The shares must add up to the total: 40 cash + 70 fund + 10 personal account = 120. The
    // 50.00 typed into edZHYE00 less the 40.00 cash gives the balance of 10.00, which fits an
    // extra payment of 0.00.
    EXPECT_EQ(boxes.last().text,
              "医保预结算结果:本次结算总费用：120.00 元,其中个人现金支付：40.00 元,统筹基金支付：70.00 元,"
              "个人帐户支付：10.00 元,保健基金支付: 0.00 元,商业保险支付: 0.00元,预交金账户余额:10.00");
    EXPECT_EQ(boxes.last().detail, "应补交: 0.00 元");
    // Self-pay is the cash share alone; the 10.00 from the personal account is not part of it.
    EXPECT_EQ(win->PresettledSelfPay, Money::parse("40"));
    EXPECT_EQ(win->PresettledTotal, Money::parse("120"));
    for (const char* t : {"BM_SFCFMX_TEMP00", "BM_SFCF00_TEMP00", "SF_MZSF00_YBJK", "BM_YBJS00"})
        EXPECT_EQ(testdb::scalar(QString("select count(*) from %1").arg(t)), "0") << t;
    ExecSql("Commit");  // the next commit of the window keeps nothing of the trial either
    EXPECT_EQ(testdb::scalar("select count(*) from SF_MZSF00_YBJK"), "0");
    EXPECT_FALSE(QFile::exists(file("yysfjk-sim-ledger.txt"))) << "the scheme booked nothing";

    // A check-up visit never reaches the scheme; a declined question sends nothing.
    DialogHook::clear();
    DialogHook::pushAnswer(false);
    win->btnYJS000Click();
    EXPECT_EQ(shownOf("box").size(), 0);
    win->Edit("edGHKS00")->setText("职工体检");
    win->btnYJS000Click();
    // One box in all: the clear above dropped the result of the first run, and the declined click
    // added none.
    ASSERT_EQ(shownOf("box").size(), 1);
    EXPECT_EQ(shownOf("box")[0].text, "职工体检或居民体检接口不能进行预结算！");
}

// F1 sends the visit's special disease as the window holds it (the charge sends the same) and
// shows in the grid what the request filled in of blank cells.
TEST_F(Presettlement, F1SendsTheWindowsDiseaseAndFillsTheGrid) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    TfrmMZSF_FYXX00_REG000* win = insuredWindow();
    // The seeded visit carries no disease code, so a GXY01 in the request can only come from this
    // field.
    win->SpecialDiseaseCode = "GXY01";
    DialogHook::clear();
    DialogHook::pushAnswer(true);  // "确定要进行预结算吗?"
    win->btnYJS000Click();
    ASSERT_EQ(win->PresettledTotal, Money::parse("120")) << (DialogHook::shown().isEmpty() ? "" : DialogHook::shown().last().text.toStdString());
    QFile log(file("yysfjk-sim.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString sent = QString::fromUtf8(log.readAll());
    // The blank and bar after the code pin the end of the value; a longer code such as GXY012
    // would not match.
    EXPECT_TRUE(sent.contains("bqbm00=GXY01 |")) << sent.toStdString();
    EXPECT_EQ(win->SpecialDiseaseCode, "GXY01");
    const FeeGridRows& g = win->Model().rows;
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(g.Cell(FeeCol::Spec, r), "次") << r;
        EXPECT_EQ(g.Cell(FeeCol::Unit, r), "次") << r;
        EXPECT_EQ(g.Hidden(FeeHid::InsItemName, r), g.Cell(FeeCol::Name, r)) << r;
    }
    // The grid has four rows, but only the two filled ones are sent.
    EXPECT_EQ(win->PresettledRequest.sent.size(), 2);
}

// F1 is the button's key: without an invoice number the button is off and the key asks nothing.
TEST_F(Presettlement, F1DoesNothingWhileTheButtonIsOff) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    TfrmMZSF_FYXX00_REG000* win = insuredWindow();
    win->Edit("edFPXH00")->clear();
    ASSERT_FALSE(win->findChild<QPushButton*>("btnYJS000")->isEnabled());
    DialogHook::clear();
    // A yes is waiting, so if the key did get through, the trial would run and the total checked
    // below would not be zero.
    DialogHook::pushAnswer(true);
    QTest::keyClick(win->Grid(), Qt::Key_F1);
    EXPECT_EQ(shownOf("question").size(), 0);
    EXPECT_TRUE(win->PresettledTotal.isZero());
    DialogHook::clear();
}

TEST_F(Presettlement, PressedTwiceRunsOnce) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n");
    TPresettlementInput in = PresettlementInputOf(*insuredWindow());
    int shown = 0;
    bool nested = true;
    // The second run starts inside the first one's result callback, while the first call is still
    // on the stack. nested begins as true, so a false at the end proves that the inner call was
    // made and refused.
    in.show = [&](const QString&, const QString&, const QString&) {
        ++shown;
        TPresettlementInput again = in;
        TPresettlementResult ignored;
        nested = RunPresettlement(again, ignored);  // F1 again while the first is still up
    };
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(true);
    TPresettlementResult out;
    EXPECT_TRUE(RunPresettlement(in, out));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(nested);
    // Two answers were queued, yet one question appeared: the inner run is turned away before it
    // asks.
    EXPECT_EQ(shownOf("question").size(), 1) << "one pre-settlement";
}

TEST_F(Presettlement, ARefusedPreSettlementShowsNoResult) {
    Sim sim(folder);
    scenario("[scenario]\nmode=error\nerror=ORA-20225: 超过限额\n");
    TfrmMZSF_FYXX00_REG000* win = insuredWindow();
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    win->btnYJS000Click();
    QStringList texts;
    for (const auto& s : DialogHook::shown()) texts << s.text;
    // The cashier sees the window's own wording for ORA-20225, not the text the scheme returned.
    EXPECT_TRUE(texts.contains("此病人普通门诊次数累积超限额,请按自费结算！")) << texts.join(" / ").toStdString();
    for (const auto& s : DialogHook::shown()) EXPECT_NE(s.title, "医保预结算成功");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_SFCFMX_TEMP00"), "0");
}


// A visit the centre has not registered today is registered first; the registration is stored on
// its own at once and stays when the trial is rolled back.
TEST_F(Presettlement, TheDayRegistrationOutlivesTheTrial) {
    Sim sim(folder);
    scenario("[scenario]\nmode=normal\n[values]\ngzztmc=退休\n");
    // This must come before the click, which decides from the stored number whether the day has to
    // be registered first.
    testdb::exec("update SF_BRXXB0 set YBGHH0 = '0' where GHID00 = 9901");
    TfrmMZSF_FYXX00_REG000* win = insuredWindow();
    DialogHook::clear();
    DialogHook::pushAnswer(true);  // "确定要进行预结算吗?"
    DialogHook::pushAnswer(true);  // register the day first
    win->btnYJS000Click();
    const auto questions = shownOf("question");
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1].title, " 医保登记确认");
    ASSERT_EQ(win->PresettledTotal, Money::parse("120")) << (DialogHook::shown().isEmpty() ? "" : DialogHook::shown().last().text.toStdString());
    // The new number has replaced the '0', and the status from the scenario's gzztmc has reached
    // the patient row, although the trial's own rows are gone.
    EXPECT_EQ(testdb::scalar("select YBGHH0 from SF_BRXXB0 where GHID00 = 9901"), "GH0000000001");
    EXPECT_EQ(testdb::scalar("select BRZTQK from BM_BRXXB0 where BRID00 = 901"), "退休");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_SFCFMX_TEMP00"), "0") << "the trial itself rolled back";
}

}  // namespace

}  // namespace test_feepresettlement
