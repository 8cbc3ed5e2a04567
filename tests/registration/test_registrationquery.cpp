/*
 * Tests the windows that correct and query registrations, and the reprint of a registration slip,
 * against the demo registrations in the test database. Corrections connects as operator 3 and
 * works on the finder: a mode is set, a search fills qryBRGH, and OK passes the found row to the
 * change dialog or opens the valid-days dialog. Query builds on it for the criteria window and its
 * result window, which lists rows in qryGHXX and ends them with a count row. Dialogs are met by
 * drivers pushed before the call that opens them, and messages are read back from DialogHook.
 */
#include "foundation/appclock.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "cards/patientaccount.h"
#include "printing/printgrid.h"
#include "printing/regslip.h"
#include "printing/regslipfields.h"
#include "printing/reportpreview.h"
#include "registration/registrationfinder.h"
#include "registration/registrationfinderwindow.h"
#include "registration/registrationquery.h"
#include "registration/registrationquerywindows.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "menusession.h"
#include "testdb.h"
#include "windowshot.h"
#include "windowtest.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace test_registrationquery {

namespace {
QString lastShown() { return DialogHook::shown().isEmpty() ? QString() : DialogHook::shown().last().text; }
// Searches the text and the detail of the messages recorded so far, as an error dialog carries its
// reason in the detail.
bool wasShown(const QString& text) {
    for (const auto& s : DialogHook::shown())
        if (s.text.contains(text) || s.detail.contains(text)) return true;
    return false;
}
}  // namespace

// The demo's registrations of today and yesterday, seen by 演示挂号员 (GHY, operator 3).
class Corrections : public registration_tests::WindowTest {
protected:
    Corrections() : WindowTest({"SF_BRXXB0", "SF_PJSYQK", "BM_PJLYQK"}) {}
    // The base is set up first, then the dialogs are hooked and operator 3 is connected. The empty
    // SF_GHDLX0 keeps reprints from writing until a test sets "9". The change dialog is a global
    // callback, so it is saved and emptied here; a test that needs one installs its own.
    void SetUp() override {
        WindowTest::SetUp();
        DialogHook::activate();
        connectAs(3);
        LoginSession.OperatorName = "演示挂号员";
        LoadedParameters.SF_GHDLX0 = "";
        savedDialog_ = RegistrationChangeDialog;
        RegistrationChangeDialog = nullptr;
    }
    void TearDown() override {
        // the windows free themselves on close; those still open go here
        for (const QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        // The windows go first, then the callback is put back, since a test may have left a lambda
        // there that refers to its own ended locals.
        RegistrationChangeDialog = savedDialog_;
        WindowTest::TearDown();
    }
    // Notes the window for TearDown and returns a guarded pointer, which turns null if the window
    // frees itself on close; a window still there is deleted once.
    template <class W>
    QPointer<W> made(W* w) {
        windows_.append(w);
        return QPointer<W>(w);
    }
    // A finder of the mode that lists today's and yesterday's registrations.
    QPointer<TfrmMZSF_BRGH00_Edit00> finder(const QString& mode) {
        auto w = made(new TfrmMZSF_BRGH00_Edit00);
        w->SetMode(mode);
        w->dtpGHRQ1->setDate(AppClock::now().date().addDays(-1));
        return w;
    }
    QList<QPointer<QWidget>> windows_;
    // -1 means the list is not open, which is different from an open list of 0 rows.
    int listed(TfrmMZSF_BRGH00_Edit00& w) { return w.qryBRGH->Active() ? w.qryBRGH->RecordCount() : -1; }
    std::function<bool(QWidget*, const TRegistrationHandover&)> savedDialog_;
};

TEST(Registry, TheMenuOpensTheFinderAndTheQuery) {
    EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_BRGH00_Edit00"));
    EXPECT_TRUE(IsWindowClassRegistered("TfrmMZSF_GuaHaoCir"));
}

TEST_F(Corrections, EachActionGivesTheFinderItsModeTexts) {
    const struct {
        const char *action, *mode, *ok;
        bool patientButton;
    } cases[] = {{"Action_GH_EditGH", "挂号修改", "改号(&Q)", true},
                 {"Action_GH_TuiHao", "挂号退号", "退号(&Q)", false},
                 {"Action_GH_XGGHYXTS", "改有效天数", "改天数(&Q)", false}};
    for (const auto& c : cases) {
        TWindowRequest r;
        r.className = "TfrmMZSF_BRGH00_Edit00";
        r.mode = QString::fromUtf8(c.mode);
        auto* w = qobject_cast<TfrmMZSF_BRGH00_Edit00*>(made(CreateRegisteredWindow(r)).data());
        ASSERT_TRUE(w) << c.action;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("门诊病人") + r.mode);
        EXPECT_EQ(w->btnOK->text(), QString::fromUtf8(c.ok));
        // isHidden() is asked because the window is not shown in this test: isVisible() would be
        // false for the button in each mode.
        EXPECT_EQ(!w->BtnEdit->isHidden(), c.patientButton) << c.action;
        EXPECT_FALSE(w->btnOK->isEnabled()) << "nothing listed yet";
    }
}

// Numbers compare exactly against their padded columns: a blank, "%" or an overlong text is
// part of the number, never a wildcard or an error.
TEST_F(Corrections, TypedNumbersMatchExactlyPadded) {
    // Rows of -1 are replaced by the count taken from the view. Outer blanks are dropped, so "
    // 000000048101 " finds its registration, while "48101" is not filled up with zeros and a blank
    // inside the number makes it a different one.
    const struct {
        const char *regNo, *recordNo;
        int rows;
    } cases[] = {{"000000048101", "", 1},   {" 000000048101 ", "", 1}, {"48101", "", 0},
                 {"%", "", 0},              {"0000000481%", "", 0},    {"0000000481011234567", "", 0},
                 {"", "MZ0000000004", -1},  {"", "MZ000000000%", 0},   {"", " MZ0000000004", -1},
                 {"", "MZ0000000004 x", 0}, {"000000048 101", "", 0}};
    // 赵六's registrations of today and yesterday that stand
    const int zhao = testdb::scalar("select count(*) from VW_SF_BRGH00 where BRBLH0 = 'MZ0000000004' and SFYY00 = 'N' "
                                    "and THBZ00 <> '0' and GHRQ00 >= to_char(current_date - 1, 'YYYYMMDD')").toInt();
    // With fewer than two standing registrations the record number cases could not show that one
    // number lists several rows. The count compares YYYYMMDD dates as text, which sorts them by
    // day.
    ASSERT_GE(zhao, 2);
    for (auto c : cases) {
        if (c.rows < 0) c.rows = zhao;
        auto w = finder("挂号退号");
        w->edGHH000->setText(QString::fromUtf8(c.regNo));
        w->edBRBLH0->setText(QString::fromUtf8(c.recordNo));
        w->SearchRegistrations();
        EXPECT_EQ(listed(*w), c.rows) << c.regNo << "|" << c.recordNo;
        EXPECT_EQ(w->btnOK->isEnabled(), c.rows > 0);
        if (c.rows == 0) { EXPECT_EQ(lastShown(), "系统查找不到满足条件的挂号信息!"); }
    }
}

TEST_F(Corrections, TheListLeavesOutCancelledAndKeepsDateAndTimeOrder) {
    auto w = finder("挂号退号");
    w->SearchRegistrations();
    ASSERT_GT(listed(*w), 4);
    QString last;
    for (int r = 0; r < w->qryBRGH->RecordCount(); ++r) {
        // a registration without its time comes after those of its day that have one
        const QString time = w->qryBRGH->DisplayText(r, "GHSJ00");
        // "~" sorts after the digits, so a row without a time takes its place behind the timed
        // rows of its day, and comparing the joined text checks date and time together.
        const QString key = w->qryBRGH->DisplayText(r, "GHRQ00") + (time.isEmpty() ? QStringLiteral("~") : time);
        EXPECT_LE(last, key) << "row " << r;
        last = key;
        EXPECT_NE(w->qryBRGH->DisplayText(r, "GHH000"), "000000048104") << "given back";
    }
}

// A registration on the prepayment account asks for the patient's card: the list closes without
// it; with the card read it stays. OK asks for the card for every account registration.
TEST_F(Corrections, AnAccountRegistrationAsksForTheCard) {
    auto w = finder("挂号退号");
    w->edGHH000->setText("000000048102");
    w->SearchRegistrations();
    EXPECT_EQ(lastShown(), "请输入就诊卡后,再进行本操作!");
    EXPECT_FALSE(w->qryBRGH->Active());
    EXPECT_FALSE(w->btnOK->isEnabled());
    w->edICKH00->setText("1000001000002");
    w->SearchRegistrations();
    EXPECT_EQ(listed(*w), 1);
    EXPECT_TRUE(w->btnOK->isEnabled());
    w->edICKH00->setText("1000001000001");  // another patient's card after the search
    // The card is checked again at OK, not only at the search: the list was found with one card,
    // and a different number now in the field must stop the action and disable the button.
    w->btnOKClick();
    EXPECT_EQ(lastShown(), "请先读卡后,再进行本操作!");
    EXPECT_FALSE(w->btnOK->isEnabled());
}

// Until the change and cancel dialog is there, both modes say so; with it, the found row is
// handed over whole, and a saved change closes the finder.
TEST_F(Corrections, ChangeAndCancelHandTheRowToTheDialog) {
    auto w = finder("挂号修改");
    w->edGHH000->setText("000000048105");  // registered by 演示收费员
    w->SearchRegistrations();
    w->btnOKClick();
    EXPECT_EQ(lastShown(), "挂号修改只能由原操作员进行修改!您只能将该病人退号后,再进行重新挂号！");

    // This registration is operator 3's own, so the check on the operator lets it pass and the
    // empty callback is what stops it.
    w->edGHH000->setText("000000048101");
    w->SearchRegistrations();
    w->btnOKClick();
    EXPECT_EQ(lastShown(), RegistrationChangeUnavailableText());

    TRegistrationHandover got;
    // The lambda stores the handover in a local, so it may be called only while this test runs.
    // Its true result means the change was saved, which is what closes the finder.
    RegistrationChangeDialog = [&](QWidget*, const TRegistrationHandover& h) {
        got = h;
        return true;
    };
    w->show();
    w->btnOKClick();
    EXPECT_EQ(got.mode, "挂号修改");
    EXPECT_EQ(got.patientId, 4);
    EXPECT_EQ(got.accountCategory, 0);
    EXPECT_EQ(got.insuranceSerial, "0");
    EXPECT_EQ(got.row.value("XM0000").toString(), "赵六");
    EXPECT_EQ(got.row.value("GHKSMC").toString(), "内科门诊");
    EXPECT_EQ(got.row.value("SFCZMC").toString(), "初诊");
    EXPECT_FALSE(w->isVisible()) << "the finder closes after a saved change";
}

TEST(ValidDays, OnlyWholeDaysOneToNinetyNine) {
    const struct {
        const char* typed;
        int days;
    } cases[] = {{"", 0}, {"  ", 0}, {"0", 0}, {"00", 0}, {"1.", 0}, {".5", 0}, {"1a", 0}, {"-1", 0},
                 {"100", 0}, {"1", 1}, {" 7 ", 7}, {"07", 7}, {"99", 99}};
    for (const auto& c : cases) {
        // days starts at -1, so a 0 after a refusal shows that the parser wrote it. Outer blanks
        // and a leading zero are accepted (" 7 " and "07" give 7), while a sign, a point, a
        // letter, "00" and "100" are refused. A message is set exactly when the text is refused.
        int days = -1;
        QString message;
        const bool ok = RegistrationFinder::ParseValidDays(QString::fromUtf8(c.typed), days, message);
        EXPECT_EQ(ok, c.days > 0) << c.typed;
        EXPECT_EQ(days, c.days) << c.typed;
        EXPECT_EQ(message.isEmpty(), ok) << c.typed;
    }
}

// The dialog keeps "1.", a pasted "1a", "0" and a blank for correction; "99" is stored, committed
// and the finder closes with "  修改成功!".
TEST_F(Corrections, ValidDaysAreTypedAgainUntilTheyAreWholeDays) {
    auto w = finder("改有效天数");
    w->show();
    w->edGHH000->setText("000000048106");
    w->SearchRegistrations();
    ASSERT_EQ(listed(*w), 1);
    QStringList refusals;
    bool typedDot = false;
    // The driver is queued before btnOKClick(), because that call returns only after the dialog
    // has closed. An ASSERT inside it leaves just the lambda, so the number of refusals is
    // asserted again afterwards.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmMZSF_XGGHYXTS*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->edGHYXTS->text(), "1") << "the registration's own days";
        dlg->edGHYXTS->clear();
        // Typed keys pass the field's filter, which drops the x and keeps the point: "1x." becomes
        // "1.". setText below goes past that filter, so OK has to check the text itself.
        QTest::keyClicks(dlg->edGHYXTS, "1x.");
        typedDot = dlg->edGHYXTS->text() == "1.";
        for (const char* typed : {"1.", "1a", "0", ""}) {
            dlg->edGHYXTS->setText(typed);  // as pasted
            const int before = static_cast<int>(DialogHook::shown().size());
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
            EXPECT_TRUE(dlg->isVisible()) << typed;
            EXPECT_GT(DialogHook::shown().size(), before) << typed;
            refusals << lastShown();
        }
        dlg->edGHYXTS->setText("99");
        // Enter carries the text "\r", which is neither digit nor point, yet it must move the
        // focus on instead of being dropped by the key filter.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(dlg->edGHYXTS, &enter);
        EXPECT_EQ(dlg->focusWidget(), dlg->btnOK) << "Enter moves on to 确定, not " << (dlg->focusWidget() ? dlg->focusWidget()->objectName().toStdString() : "none");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    w->btnOKClick();
    EXPECT_TRUE(typedDot) << "digits and \".\" are typed, other characters are not";
    ASSERT_EQ(refusals.size(), 4);
    // The list follows the typed order: entry 0 is the refusal of "1.", entry 3 that of the blank,
    // which has a message of its own.
    EXPECT_EQ(refusals[0], "挂号有效天数只能是1到99之间的整数,请重新输入!");
    EXPECT_EQ(refusals[3], "请输入挂号有效天数!");
    EXPECT_EQ(testdb::scalar("select GHYXTS from SF_BRXXB0 where GHID00 = 48106"), "99");
    EXPECT_EQ(lastShown(), "  修改成功!");
    EXPECT_FALSE(w->isVisible());
}

// A registration given back at another desk after it was listed keeps its days: the update is
// refused clearly and rolled back, never reported as done.
TEST_F(Corrections, ValidDaysOfARegistrationGivenBackMeanwhileAreRefused) {
    auto w = finder("改有效天数");
    w->edGHH000->setText("000000048101");
    w->SearchRegistrations();
    ASSERT_EQ(listed(*w), 1);
    // Written straight to the table after the search, so the finder's list still shows the
    // registration as standing and the update itself has to notice.
    testdb::exec("update SF_BRXXB0 set THBZ00 = '0' where GHID00 = 48101");
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmMZSF_XGGHYXTS*>(d);
        ASSERT_TRUE(dlg);
        dlg->edGHYXTS->setText("5");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    w->btnOKClick();
    EXPECT_EQ(lastShown(), "该挂号已经退号,不能修改有效天数!");
    EXPECT_FALSE(wasShown("  修改成功!"));
    EXPECT_EQ(testdb::scalar("select GHYXTS from SF_BRXXB0 where GHID00 = 48101"), "1");
}

// A valid-days update the database refuses is rolled back and shown, never ended in silence.
TEST_F(Corrections, AFailedValidDaysUpdateIsRolledBackAndShown) {
    // The trigger makes the database refuse a change of GHYXTS, with a text of its own that the
    // test can look for in the shown detail.
    testdb::exec("create function kvtest_refuse_days() returns trigger language plpgsql as "
                 "$$ begin raise exception 'kvtest: no change of the days'; end $$; "
                 "create trigger kvtest_refuse_days before update of GHYXTS on SF_BRXXB0 "
                 "for each row execute function kvtest_refuse_days()");
    auto w = finder("改有效天数");
    w->edGHH000->setText("000000048101");
    w->SearchRegistrations();
    DialogHook::pushDriver([&](QWidget* d) {
        auto* dlg = qobject_cast<TfrmMZSF_XGGHYXTS*>(d);
        ASSERT_TRUE(dlg);
        dlg->edGHYXTS->setText("3");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    w->btnOKClick();
    // The trigger goes before the first ASSERT of the test body; a failed ASSERT leaves the test
    // at once and would keep the trigger in the database for later tests.
    testdb::exec("drop trigger kvtest_refuse_days on SF_BRXXB0; drop function kvtest_refuse_days()");
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    const auto shown = DialogHook::shown().last();
    EXPECT_EQ(shown.kind, "detail");
    EXPECT_EQ(shown.title, "操作失败");
    EXPECT_TRUE(shown.detail.contains("修改不成功")) << shown.detail.toStdString();
    EXPECT_TRUE(shown.detail.contains("kvtest: no change of the days"));
    EXPECT_FALSE(wasShown("  修改成功!"));
    EXPECT_TRUE(w && !w->isHidden()) << "the finder stays for another try";
    EXPECT_EQ(testdb::scalar("select GHYXTS from SF_BRXXB0 where GHID00 = 48101"), "1");
}

// ---- the query ---------------------------------------------------------------------------------

class Query : public Corrections {
protected:
    // Both ends are today, as yyyyMMdd text. The fields left blank do not narrow the list, as the
    // last case of the next test shows.
    TRegistrationCriteria today() const {
        TRegistrationCriteria c;
        c.fromDate = c.toDate = AppClock::now().date().toString("yyyyMMdd");
        return c;
    }
    QString cell(TfrmMZSF_GuaHaoDetail& w, int row, const char* field) { return w.qryGHXX->DisplayText(row, field); }
};

// Every list ends with the count row; a name begins the patient's name (a typed "%" is a
// character), a department is contained anywhere.
TEST_F(Query, TheListEndsWithItsCountRow) {
    // matching is the condition the test counts with, apart from the window's own query. "false"
    // stands for typed wildcards, which must find nobody: then the list holds the count row alone,
    // showing 0.
    const struct {
        const char *name, *dept, *matching;
    } cases[] = {{"赵", "", "XM0000 like '赵%'"},      {"六", "", "XM0000 like '六%'"}, {"%", "", "false"},
                 {"赵%", "", "false"},                 {"_六", "", "false"},             {"", "内科", "GHKSMC like '%内科%'"},
                 {"", "科门", "GHKSMC like '%科门%'"}, {"", "", "true"}};
    for (const auto& c : cases) {
        auto& w = *made(new TfrmMZSF_GuaHaoDetail);
        TRegistrationCriteria k = today();
        k.name = QString::fromUtf8(c.name);
        k.department = QString::fromUtf8(c.dept);
        ASSERT_TRUE(w.LoadByCriteria(k));
        const int expected = testdb::scalar(QStringLiteral("select count(*) from VW_SF_BRGH00 where GHRQ00 = "
                                                           "to_char(current_date, 'YYYYMMDD') and ") +
                                            QString::fromUtf8(c.matching)).toInt();
        ASSERT_EQ(w.qryGHXX->RecordCount(), expected + 1) << c.name << c.dept;
        const int last = expected;
        // The count row borrows columns of the list: the label sits in GHH000 and the count in
        // GHRQ00, while BRID00 is 0 and the name is blank. With 12 registrations it is row 12, the
        // thirteenth.
        EXPECT_EQ(cell(w, last, "GHH000"), "合计数");
        EXPECT_EQ(cell(w, last, "GHRQ00"), QString::number(expected));
        EXPECT_EQ(cell(w, last, "BRID00"), "0");
        EXPECT_TRUE(cell(w, last, "XM0000").isEmpty());
        for (int r = 0; r < last; ++r) {
            if (*c.name) { EXPECT_TRUE(cell(w, r, "XM0000").startsWith(QString::fromUtf8(c.name))); }
            if (*c.dept) { EXPECT_TRUE(cell(w, r, "GHKSMC").contains(QString::fromUtf8(c.dept))); }
        }
        EXPECT_EQ(w.btnReprint->isEnabled(), true) << "the count row is a row";
    }
}

TEST_F(Query, FeesAreTotalledAndCancelledRowsDrawnRed) {
    auto& w = *made(new TfrmMZSF_GuaHaoDetail);
    TRegistrationCriteria c = today();
    c.clerkName = "挂号员";
    ASSERT_TRUE(w.LoadByCriteria(c));
    // The condition takes in registrations given back too, so their fees are part of the expected
    // total, and the clerk's name matches on a part of it.
    const Money expected = Money::fromDbText(testdb::scalar(
        "select sum(FYHJJE) from VW_SF_BRGH00 where GHRQ00 = to_char(current_date, 'YYYYMMDD') and GHYXM0 like '%挂号员%'"));
    EXPECT_EQ(w.FeeTotal(), expected);
    EXPECT_EQ(w.statusBar->currentMessage(), RegistrationQuery::FeeTotalText(expected));
    bool red = false;
    // The loop runs over the count row as well, which must not be red.
    for (int r = 0; r < w.qryGHXX->RecordCount(); ++r) {
        EXPECT_EQ(w.RowIsRed(r), cell(w, r, "GHH000") == "000000048104") << r;
        red = red || w.RowIsRed(r);
    }
    EXPECT_TRUE(red) << "吴十's registration given back is listed, in red";
    EXPECT_EQ(w.footer->item(0, 0)->text(), "合计数");
    EXPECT_EQ(w.footer->item(0, 1)->text(), QString::number(w.qryGHXX->RecordCount() - 1));
    // the cash desk's own query: cash registrations of the day only
    w.cbJFLB->setCurrentText("现金结算");
    w.QueryOwn();
    // r + 1 makes the loop stop before the count row, which is no registration.
    for (int r = 0; r + 1 < w.qryGHXX->RecordCount(); ++r) EXPECT_EQ(cell(w, r, "LBBH00"), "0");
    SaveWindowShot(w, "regq_query_result.png");
}

TEST_F(Query, TheCriteriaWindowHandsOverAndCloses) {
    auto& w = *made(new TfrmMZSF_GuaHaoCir);
    w.show();
    w.edGHH000->setText("000000048103");
    w.dtpGHRQ1->setDate(AppClock::now().date().addDays(-3));
    SaveWindowShot(w, "regq_query_criteria.png");
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    TfrmMZSF_GuaHaoDetail* r = w.LastResult();
    ASSERT_TRUE(r);
    // The result window is a window of its own and outlives the closing of the criteria window, so
    // it is noted for TearDown too.
    made(r);
    // Two rows are the one registration with that number and the count row.
    EXPECT_EQ(r->qryGHXX->RecordCount(), 2);
    EXPECT_EQ(r->qryGHXX->DisplayText(0, "XM0000"), "周九");
    EXPECT_EQ(r->dtpFrom->date(), AppClock::now().date().addDays(-3)) << "the dates go with it";
    EXPECT_FALSE(w.isVisible());
}

// The clerk look-up lists name, badge, both codes and the clerk's department.
TEST_F(Query, TheClerkLookUpShowsTheDepartment) {
    auto& w = *made(new TfrmMZSF_GuaHaoCir);
    const TQueryOption& o = w.edGHYXM0->QueryOption();
    QStringList captions;
    for (int i = 0; i < o.FieldNumber; ++i) captions << o.FieldCaption(i);
    EXPECT_EQ(captions, QStringList({"姓名", "胸卡号", "拼音编码", "五笔编码", "所在部门"}));
    // The statement is built from the window's own option and then run with its binds, so a wrong
    // join or column in the option shows up as an error or a wrong row.
    const TLookupStatement st = BuildLookupStatement(o, svMC, pvQHPP, dvOther, QString(), QString(), "演示收费员", true);
    TGridQuery q;
    q.SetSql(st.sql);
    q.SetParams(st.binds);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.DisplayText(0, "BMMC00"), "门诊收费处");
}

// A cancellation date is a day of eight digits or nothing: "2024", "20241301" or letters are
// refused with the field's own hint and open no result, in either field.
TEST_F(Query, CancellationDatesAreEightDigitDays) {
    // A blank field leaves that side open. Eight digits are not enough, as "20240230" and
    // "20241301" are no days, and " 2024010 " has seven digits once its blanks are dropped.
    const struct {
        const char *from, *to;
        bool opens;
    } cases[] = {{"2024", "", false},     {"20241301", "", false}, {"abcdefgh", "", false}, {"", "2024013", false},
                 {"", "20240230", false}, {" 2024010 ", "", false}, {"", "", true},          {"20240101", "", true},
                 {"", "20991231", true}, {"20240101", "20991231", true}};
    for (const auto& c : cases) {
        auto& w = *made(new TfrmMZSF_GuaHaoCir);
        w.show();
        w.edTHRQ1->setText(QString::fromUtf8(c.from));
        w.edTHRQ2->setText(QString::fromUtf8(c.to));
        DialogHook::clear();
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        if (w.LastResult()) made(w.LastResult());
        EXPECT_EQ(w.LastResult() != nullptr, c.opens) << c.from << "|" << c.to;
        EXPECT_EQ(w.isVisible(), !c.opens) << c.from << "|" << c.to;
        if (!c.opens) {
            EXPECT_EQ(lastShown(), "请输入8位日期格式,如:20010101") << c.from << "|" << c.to;
            // Each refused case has one wrong field, and the focus must land on that one.
            EXPECT_EQ(w.focusWidget(), *c.from ? w.edTHRQ1 : w.edTHRQ2) << c.from << "|" << c.to;
        }
    }
}

// With slip type "9" a reprint takes the next serial of the operator's slip book under its lock,
// replaces the receipt's use row and shows "[补]" with it; with another type it writes nothing and
// shows the receipt's own serial.
TEST_F(Query, AReprintIsMarkedAndTakesTheBooksNextSerial) {
    const QString receipts = "select count(*) from SF_PJSYQK";
    const QString before = testdb::scalar(receipts);
    ASSERT_TRUE(RegistrationQuery::PrepareSlipReprint("000000048101"));
    EXPECT_EQ(RegistrationSlipFields.SlipSerial, "[补]0048101");
    EXPECT_EQ(RegistrationSlipFields.PatientName, "赵六");
    EXPECT_EQ(RegistrationSlipFields.RegistrationFee, "6.00");
    EXPECT_EQ(RegistrationSlipFields.VisitDate, AppClock::now().date().toString("yyyy-MM-dd"));
    EXPECT_EQ(RegistrationSlipFields.BirthDate, "1988-11-11");
    EXPECT_EQ(testdb::scalar(receipts), before) << "another slip type writes nothing";
    // paid by bank card and e-wallet: the slip still shows the whole fee
    const QString consultation = RegistrationSlipFields.ConsultationFee;
    // The fee of 6 is split as 0 in cash, 4 by card and 2 from the e-wallet. The old amounts are
    // put back before the result is asserted, so a failure does not leave the split behind, and
    // the later parts start from 6 in cash.
    testdb::exec("update SF_PJSYQK set XJJE00 = 0, YHKJE0 = 4, DZQBJE = 2 where PJH000 = 4810104");
    const bool card = RegistrationQuery::PrepareSlipReprint("000000048101");
    testdb::exec("update SF_PJSYQK set XJJE00 = 6, YHKJE0 = 0, DZQBJE = 0 where PJH000 = 4810104");
    ASSERT_TRUE(card);
    EXPECT_EQ(RegistrationSlipFields.RegistrationFee, "6.00");
    EXPECT_EQ(RegistrationSlipFields.ConsultationFee, consultation);

    // the preview through the result window's button
    auto& w = *made(new TfrmMZSF_GuaHaoDetail);
    TRegistrationCriteria c = today();
    c.regNo = "000000048101";
    ASSERT_TRUE(w.LoadByCriteria(c));
    QTest::mouseClick(w.btnReprint, Qt::LeftButton);
    TFormRpPreview* preview = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFormRpPreview*>(t); p && p->isVisible()) preview = p;
    ASSERT_TRUE(preview) << "the slip is previewed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->Document().finished && preview->PageCount > 0; }));
    preview->Document().writePdf("/tmp/regq_reprint_slip.pdf");
    preview->close();

    LoadedParameters.SF_GHDLX0 = "9";
    // Read before the reprint: the book's current serial is the one the next slip takes, and
    // afterwards the book must have moved past it.
    const QString next = testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 103");
    ASSERT_TRUE(RegistrationQuery::PrepareSlipReprint("000000048101"));
    EXPECT_EQ(RegistrationSlipFields.SlipSerial, "[补]" + next);
    EXPECT_EQ(RegistrationSlipFields.RegistrationFee, "6.00") << "the replaced paper's amounts";
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK where NEWPJH is not null and PJH000 = 4810104"), "1");
    // kv_pj_standing_id leads from the first paper to the one that stands now. NEWPJH marks a
    // replaced paper, so the row without it is the standing end of the chain.
    EXPECT_EQ(testdb::scalar("select PJXH00 from SF_PJSYQK where PJH000 = kv_pj_standing_id(4810104)"), next);
    EXPECT_NE(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 103"), next) << "the book moved on";
    // a second reprint replaces the standing paper, not the first one again
    ASSERT_TRUE(RegistrationQuery::PrepareSlipReprint("000000048101"));
    EXPECT_NE(RegistrationSlipFields.SlipSerial, "[补]" + next);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK where GHH000 = '000000048101' and NEWPJH is null"), "1");

    // the count row cannot be reprinted
    DialogHook::clear();
    // The window was loaded with one registration, so row 1 is its count row; the reprint must end
    // without a message.
    w.dbgGHXX->SetCurrentCell(1, 0);
    w.ReprintSlip();
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// The slip of a registration given back can be reprinted, but its copy is no live paper: it stays
// void, and a paper already handed in is not handed in a second time by the reprinting clerk.
TEST_F(Query, AReprintOfAVoidedPaperStaysVoid) {
    // The paper is given a void state, a reason and the hand-in id 77, so that the copy can be
    // checked for each of these values.
    testdb::exec("update SF_PJSYQK set PJZT00 = '1', ZFYY00 = '退号', JKDID0 = 77 where PJH000 = 4810404");
    LoadedParameters.SF_GHDLX0 = "9";
    ASSERT_TRUE(RegistrationQuery::PrepareSlipReprint("000000048104"));
    EXPECT_TRUE(RegistrationSlipFields.SlipSerial.startsWith("[补]"));
    const QString standing = "select %1 from SF_PJSYQK where PJH000 = kv_pj_standing_id(4810404)";
    // Without a new paper the checks below would read the original's own values and pass for no
    // reason.
    ASSERT_NE(testdb::scalar(standing.arg("PJH000")), "4810404") << "a new paper stands";
    EXPECT_EQ(testdb::scalar(standing.arg("ZFBZ00 || PJZT00")), "11");
    EXPECT_EQ(testdb::scalar(standing.arg("ZFYY00")), "退号");
    EXPECT_EQ(testdb::scalar(standing.arg("JKDID0")), "77");
    // a live paper's copy is live
    ASSERT_TRUE(RegistrationQuery::PrepareSlipReprint("000000048101"));
    // The four values are joined into one text: "00-0" reads as not void, state 0, no reason and
    // hand-in id 0, so a live copy has taken nothing from the void one.
    const QString live = "select ZFBZ00 || PJZT00 || coalesce(ZFYY00, '-') || coalesce(JKDID0::text, '-') "
                         "from SF_PJSYQK where PJH000 = kv_pj_standing_id(4810104)";
    EXPECT_EQ(testdb::scalar(live), "00-0");
}

TEST_F(Query, AReprintOfAnUnknownKindOrWithoutABookIsRefused) {
    // Calls the procedure directly and rolls back, so the calls do not build on one another; an
    // empty message means the reprint was accepted.
    const auto call = [](const char* kind, int op) {
        StoredProc p(QStringLiteral("SP_SF_FPBD00_REG000"));
        p.In("AD_PJH000", 4810104).In("AS_YJJXH0", "0").In("AD_CZY000", op).In("AS_CZYXM0", "x");
        p.In("AS_CZBZ00", QString::fromUtf8(kind)).Out("AD_NEWPJH").Messages();
        dm().ExecProc(p);
        ExecSql("RollBack");
        return p.YHMSG0();
    };
    EXPECT_EQ(call("9", 3), "不能识别的补打类型[9]!");
    EXPECT_EQ(call("", 3), "不能识别的补打类型[]!");
    EXPECT_EQ(call("5", 2), "") << "the session's operator (演示挂号员) is the one asked, whoever the call names";
    connectAs(2);
    // Operator 2 has neither the right nor a slip book, as the next block shows, so the message
    // proves that the right is checked first.
    EXPECT_EQ(call("5", 2), "您没有使用门诊病人票据补打的权限") << "演示审核员 holds no reprint right";
    {
        testdb::KeptTables rights({QStringLiteral("XT_ZBQX00")});
        testdb::exec("insert into XT_ZBQX00 (ZBDM00, XTDM00, MKDM00) values ('SHY', '4', '4132')");
        EXPECT_EQ(call("5", 2), "没有正在使用的挂号单,请先领用挂号单!") << "given the registration query's right, he holds no slip book";
    }
    connectAs(3);
    EXPECT_EQ(call("5", 3), "");
    // a charge's invoice of the same visit is no registration slip
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, XJJE00, PJXH00, GHH000) values (9900001, 1, 5, 'F1', '000000048101')");
    testdb::exec("call kv_pj_complete_papers()");
    const auto callFor = [](qint64 paper) {
        StoredProc p(QStringLiteral("SP_SF_FPBD00_REG000"));
        p.In("AD_PJH000", paper).In("AS_YJJXH0", "0").In("AD_CZY000", 3).In("AS_CZYXM0", "x");
        p.In("AS_CZBZ00", "5").Out("AD_NEWPJH").Messages();
        dm().ExecProc(p);
        const QString m = p.YHMSG0();
        ExecSql("RollBack");
        return m;
    };
    EXPECT_EQ(callFor(9900001), "该票据不是挂号单的票据,不能补打挂号单!");
    EXPECT_EQ(testdb::scalar("select ZFBZ00 || coalesce(NEWPJH::text, '-') from SF_PJSYQK where PJH000 = 9900001"), "0-");
    EXPECT_EQ(callFor(4810104), "") << "the registration's own paper";

    LoadedParameters.SF_GHDLX0 = "9";
    connectAs(2);
    // The same refusal as met by PrepareSlipReprint: the call returns false, shows the reason as
    // an error, and leaves the paper standing.
    EXPECT_FALSE(RegistrationQuery::PrepareSlipReprint("000000048101"));
    EXPECT_EQ(DialogHook::shown().last().kind, "detail");
    EXPECT_EQ(DialogHook::shown().last().title, "操作失败");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_PJSYQK where PJH000 = 4810104 and NEWPJH is null"), "1");
}

TEST_F(Query, TheListPrintsWithItsTitlesAndShowsThePatientsAccount) {
    auto& w = *made(new TfrmMZSF_GuaHaoDetail);
    ASSERT_TRUE(w.LoadByCriteria(today()));
    TGridData printed;
    // The driver copies the print dialog's input while the dialog is open, so that it can be
    // checked after PrintList() has returned.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* p = qobject_cast<TfrmPrintGrid*>(d);
        ASSERT_TRUE(p);
        printed = p->Input;
    });
    w.PrintList();
    EXPECT_EQ(printed.Title, "示范一院门诊挂号信息查询列表");
    EXPECT_TRUE(printed.SubTitle.startsWith("统计时间:" + AppClock::now().date().toString("yyyy-MM-dd") + " 00:00:00 至 "));
    EXPECT_TRUE(printed.Note2.startsWith(w.statusBar->currentMessage() + "  审核人:_________    制表人: 演示挂号员   制表时间:"));
    EXPECT_EQ(printed.Grid, w.dbgGHXX);

    // the account of the current row's patient; nothing for the count row
    const auto accounts = [] {
        QList<TfrmMZSF_BRXX00_ZHXX00*> out;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TfrmMZSF_BRXX00_ZHXX00*>(t); a && a->isVisible()) out << a;
        return out;
    };
    // The count row is tried first, while no account window is open yet; afterwards an open one
    // would blur the result.
    w.dbgGHXX->SetCurrentCell(w.qryGHXX->RecordCount() - 1, 0);
    w.ShowAccount();
    EXPECT_TRUE(accounts().isEmpty());
    w.dbgGHXX->SetCurrentCell(0, 0);
    w.ShowAccount();
    ASSERT_EQ(accounts().size(), 1);
    EXPECT_EQ(accounts()[0]->PatientId, w.qryGHXX->DisplayText(0, "BRID00").toLongLong());
    EXPECT_EQ(accounts()[0]->edBRXM00->text(), w.qryGHXX->DisplayText(0, "XM0000"));
    accounts()[0]->close();
}

// 演示挂号员 finds the four entries in his menu, and each opens its window in its mode.
TEST_F(Corrections, TheClerkOpensTheFourEntriesFromTheMenu) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The menu caption and the window title differ for the valid days: the menu says 修改挂号有效天数,
    // while the title is put together from 门诊病人 and the mode.
    const struct {
        const char *action, *windowClass, *caption, *title;
    } entries[] = {{"Action_GH_EditGH", "TfrmMZSF_BRGH00_Edit00", "门诊病人挂号修改", "门诊病人挂号修改"},
                   {"Action_GH_TuiHao", "TfrmMZSF_BRGH00_Edit00", "门诊病人挂号退号", "门诊病人挂号退号"},
                   {"Action_GH_XGGHYXTS", "TfrmMZSF_BRGH00_Edit00", "修改挂号有效天数", "门诊病人改有效天数"},
                   {"Action_GH_GHCir", "TfrmMZSF_GuaHaoCir", "门诊病人挂号查询", "门诊病人挂号查询"}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        bool visible = false;
        for (QAction* a : main->MenuEntriesOf(e.action)) visible |= a->isVisible() && a->text().contains(QString::fromUtf8(e.caption));
        EXPECT_TRUE(visible) << "in the clerk's menu";
        QAction* action = main->ActionByName(e.action);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QApplication::processEvents();
        QList<QWidget*> opened;
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
            if (QString(w->widget()->metaObject()->className()) == e.windowClass) opened << w->widget();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0]->windowTitle(), QString::fromUtf8(e.title));
        for (QWidget* w : opened) w->close();
        // The closed window is freed by a deferred delete, which processEvents() does not deliver
        // by itself here. Three entries open the same class, so without this line an earlier
        // finder could be counted with the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Corrections, TheFinderAsAClerkSeesIt) {
    auto w = finder("挂号退号");
    w->SearchRegistrations();
    SaveWindowShot(*w, "regq_finder.png");
    // The dialog is shown without being run, so it does not wait for an answer and can be grabbed.
    TfrmMZSF_XGGHYXTS d;
    d.edGHYXTS->setText("3");
    d.show();
    QApplication::processEvents();
    d.grab().save("/tmp/regq_validdays.png");
    EXPECT_GT(listed(*w), 0);
}

}  // namespace test_registrationquery
