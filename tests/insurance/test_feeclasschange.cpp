/*
 * Drives the fee-class window and its stored procedure against a test database. The usual path is
 * to search for a seeded patient, choose a new class, queue the answers to the coming questions,
 * call Save and compare the stored rows. The program's session and the test's own session are
 * separate: rows read through testdb show only what the program has committed, so an uncommitted
 * or rolled-back change looks like no change. Parameters, the dialog record and the exchange
 * folder are shared global state, so each test sets what it depends on before it acts.
 */
#include "insurancefixture.h"

#include "dictionaries/patientmarks.h"
#include "foundation/loadedparameters.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "insurance/feeclasschange.h"
#include "idlewait.h"
#include "windowshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace test_feeclasschange {
using namespace insurance_fixture;

// Patients of the fee-class change: 9971 pays himself and holds a visit card, 9972 holds none,
// 9973 is insured but registered as self-paying (he carries the mark); a settled and an unsettled
// document of 9971, and a card fee of 9973.
class FeeClassChange : public ExchangeTest {
protected:
    // The old parameters are copied before the first change so that TearDown can put them back.
    // Rows are removed before they are inserted, because a run that broke off may have left the
    // same keys behind.
    void SetUp() override {
        ExchangeTest::SetUp();
        saved_ = LoadedParameters;
        // With "Y" a change to "医保" goes through the card swipe and its extra question; the
        // rollback test sets "N" to save without it.
        LoadedParameters.XT_YBFSJK = "Y";
        LoadedParameters.SF_ZGFBJLKKHXZ = "N";
        // Ties the seeded data together: 900 is also the item number on document 99730001, which
        // makes it a card fee. Patient 9973 therefore has an unsettled document and still gets no
        // question about moving fees.
        LoadedParameters.IC_SFDM = 900;
        // the fee class is the card desk's module: its clerk changes it
        connectAs(4);
        LoginSession.OperatorName = QStringLiteral("演示制卡员");
        cleanUp();
        // JZDH00 separates settled from unsettled: 99710001 has 0 and may move to a new class,
        // 99710002 has 5550001 and must not. The mark in BM_TYZD00 is keyed by the patient number
        // as text, and YXBZ00 '1' means it is in force. The doubled quote stores the record number
        // FB'9972.
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBKH00, YBID00, MRN000) values"
            " (9971, 'FB9971', '费改甲', '男', '19800101', 1, '0', '0', '0', 'BA9971'),"
            " (9972, 'FB''9972', '费改乙', '女', '19900202', 1, '0', '0', '0', null),"
            " (9973, 'FB9973', '费改丙', '男', '19700303', 1, '0', '0', '0', null);"
            " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, SFDJ00) values (9971, 1, 0, 0, '0'), (9973, 1, 0, 0, '0');"
            " insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values"
            " ('1000001099711', '1000001099711', 'M099711', 'SLE4442', '1', 9971, '0', '0'),"
            " ('8880001099731', '8880001099731', 'M099731', 'SLE4442', '1', 9973, '0', '0');"
            " insert into BM_TYZD00 (NBBH00, BH0000, ZDMC00, MC0000, XTBZ00, YXBZ00) values"
            " (nextval('SQ_BM_TYZD00_NBBH00'), '9973', '医保病人以自费建卡登记', '费改丙', '1', '1');"
            " insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, BRFB00) values"
            " (99710001, 9971, 0, 25.00, 3), (99710002, 9971, 5550001, 40.00, 3), (99730001, 9973, 0, 10.00, 1);"
            " insert into SF_FYMX00 (DJH000, XH0000, XMBH00, HJJE00) values"
            " (99710001, 1, 50001, 25.00), (99710002, 1, 50001, 40.00), (99730001, 1, 900, 10.00)");
    }
    void TearDown() override {
        cleanUp();
        LoadedParameters = saved_;
        ExchangeTest::TearDown();
    }
    // Runs before and after each test, so every statement must also work when there is nothing to
    // remove. The trigger and function belong to the rollback test, which drops only the trigger
    // itself; if the function stayed, the next "create function" would fail. The FBPAGE rows come
    // from the paging test.
    static void cleanUp() {
        testdb::exec(
            "drop trigger if exists tr_fbedit_test on BM_TYZD00; drop function if exists tr_fbedit_test_fail();"
            " delete from SF_FYMX00 where DJH000 in (99710001, 99710002, 99730001);"
            " delete from SF_BRFY00 where DJH000 in (99710001, 99710002, 99730001);"
            " delete from BM_TYZD00 where BH0000 in ('9971', '9972', '9973');"
            " delete from IC_YHXX00 where BRID00 in (9971, 9972, 9973);"
            " delete from SF_BRZHXX where BRID00 in (9971, 9972, 9973);"
            " delete from BM_BRXXB0 where BRID00 in (9971, 9972, 9973) or BRBLH0 like 'FBPAGE%'");
    }
    // Joins the columns a change may touch into one text. concat_ws leaves out nulls but keeps
    // empty strings, so a seeded patient reads "1/0/0/0": class 1, three zeros, and nothing for
    // the null status and region. An empty string in either of those would show as an extra slash.
    static QString patient(int id) {
        return testdb::scalar(QStringLiteral("select concat_ws('/', FBBH00, YBLB00, YBKH00, YBID00, BRZTQK, XZQH00)"
                                             " from BM_BRXXB0 where BRID00 = %1")
                                  .arg(id));
    }
    // Gives "1" while the self-pay mark is in force, "0" once it is out of force.
    static QString mark(int id) {
        return testdb::scalar(QStringLiteral("select YXBZ00 from BM_TYZD00 where BH0000 = '%1' and ZDMC00 = '医保病人以自费建卡登记'").arg(id));
    }
    // Collects the texts of the recorded dialogs of one kind: "box", "question" or "detail". They
    // pile up until DialogHook::clear(), so a test clears them just before the step it wants to
    // judge.
    static QStringList texts(const char* kind) {
        QStringList out;
        for (const auto& s : shownOf(QLatin1String(kind))) out << s.text;
        return out;
    }
    // The window shown, with the patient of the record number found.
    std::unique_ptr<TfrmZYSF_FBEDIT> openWith(const QString& recordNo, const QString& mode = QStringLiteral("部分门诊病人费别修改")) {
        auto w = std::make_unique<TfrmZYSF_FBEDIT>();
        // The unique_ptr owns the window. If closing it deleted it as well, reading result() after
        // a successful Save would touch freed memory and the pointer would delete it a second
        // time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->SetMode(mode);
        w->show();
        w->edBRBLH0->setText(recordNo);
        // Searches by record number alone, which is refused for a card holder. Tests on 9971 and
        // 9973 therefore fill in the card number and search again, and clear the dialogs before
        // they count any.
        w->Search();
        return w;
    }
    // Sets the text and then calls the handler directly, so the insurance-class field is brought
    // up to date without relying on a signal from the combo box. The text may be one the list does
    // not hold; the refusal test depends on that.
    void choose(TfrmZYSF_FBEDIT& w, const QString& feeClass) {
        w.cbFBMC00->setCurrentText(feeClass);
        w.FeeClassChosen();
    }
    TLoadedParameters saved_;
};

// The window title is not simply the mode's name: the "部分" mode is titled "一般". The flags "1" and
// "2" are values the procedure accepts as as_tsBZ00, while "3" is refused in the procedure's own
// test.
TEST_F(FeeClassChange, TheModeNamesTheWindowAndTheProcedureFlag) {
    TfrmZYSF_FBEDIT w;
    w.SetMode(QStringLiteral("全部门诊病人费别修改"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("全部门诊病人费别修改"));
    EXPECT_EQ(w.ModeFlag(), "1");
    w.SetMode(QStringLiteral("部分门诊病人费别修改"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("一般门诊病人费别修改"));
    EXPECT_EQ(w.ModeFlag(), "2");
}

TEST_F(FeeClassChange, SearchConditionsAreBoundAndPadded) {
    auto w = openWith(QString());
    EXPECT_EQ(texts("box"), QStringList{QStringLiteral("请先输入查询条件后再进行操作!")});
    EXPECT_FALSE(w->btnSave->isEnabled());
    // An empty box means that no box may appear. The wildcard rows show that the input is compared
    // literally: as a LIKE pattern, "FB997_" would match both FB9971 and FB9973.
    struct Case {
        QString recordNo, cardNo;
        qint64 found;  // 0: nothing found
        QString box;
    } cases[] = {
        {"FB9971", "1000001099711", 9971, {}},
        {" FB9971 ", "1000001099711", 9971, {}},
        {"FB'9972", {}, 9972, {}},                        // a quote is only a character of the number
        {"FB%", {}, 0, QStringLiteral("没有满足条件的病人信息!")},
        {"FB997_", {}, 0, QStringLiteral("没有满足条件的病人信息!")},
        {"%", {}, 0, QStringLiteral("没有满足条件的病人信息!")},
        {"FB9971", "8880001099731", 0, QStringLiteral("没有满足条件的病人信息!")},  // another patient's card
        // A card holder found by record number alone is refused until his card is used.
        {"FB9971", {}, 0, QStringLiteral("该病人是持卡病人,请确认就诊卡已放好后,再进行本操作!")},
    };
    // One window serves all cases, so a failed search must also drop the patient found before it.
    // After FB'9972 is found, "FB%" has to bring the shown id back to 0 and disable the save
    // button.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordNo.toStdString() + " " + c.cardNo.toStdString());
        DialogHook::clear();
        // Set in every case, even to empty, because a card number left from the previous case
        // would remain a search condition.
        w->edICKH00->setText(c.cardNo);
        w->edBRBLH0->setText(c.recordNo);
        w->Search();
        EXPECT_EQ(w->ShownPatientId(), c.found);
        EXPECT_EQ(w->btnSave->isEnabled(), c.found != 0);
        EXPECT_EQ(texts("box"), c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }
    // The hidden case-file number is compared padded as well.
    w->edICKH00->setText("1000001099711");
    w->edBRBLH0->clear();
    w->edMRN000->setText("BA9971");
    w->Search();
    EXPECT_EQ(w->ShownPatientId(), 9971);
}

// A condition on sex alone names half the hospital: the list reads it in batches.
TEST_F(FeeClassChange, SexAloneIsReadInPages) {
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00)"
                 " select 99500000 + g, 'FBPAGE' || g, '翻页' || g, '男', 1 from generate_series(1, 450) g");
    TFeeClassSearch s;
    s.sex = QStringLiteral("男");
    TGridQuery q;
    BuildFeeClassPatientQuery(s, q);
    q.Open();
    // 450 matching rows were added, so a first batch of 200 cannot be the end. The statement asks
    // for 201 rows, one more than it shows, and that extra row tells whether there is more to
    // fetch.
    EXPECT_EQ(q.RecordCount(), 200);
    EXPECT_TRUE(q.CanFetchMore());
    EXPECT_TRUE(q.LastFetchSql().contains("limit 201")) << q.LastFetchSql().toStdString();
    q.Close();
    ExecSql("RollBack");
}

TEST_F(FeeClassChange, TheFeeClassListFollowsTheOperatorsClasses) {
    // Makes list order the reverse of number order: class 1 gets 9 and class 3 gets 7, so "医保"
    // comes before "自费" only if XH0000 is followed. Class 2 is taken out of use. The old values
    // are kept in a table because these updates are committed.
    testdb::exec("create table kv_fbedit_keep as select FBBH00, XH0000, SFYX00 from BM_BRFBB0;"
                 " update BM_BRFBB0 set XH0000 = 10 - FBBH00, SFYX00 = 'Y'; update BM_BRFBB0 set SFYX00 = 'N' where FBBH00 = 2");
    // A destructor does the restoring because ASSERT_GE leaves the test early when it fails, and
    // the changed class table would then spoil later tests.
    struct Restore {
        ~Restore() {
            testdb::exec("update BM_BRFBB0 b set XH0000 = k.XH0000, SFYX00 = k.SFYX00 from kv_fbedit_keep k where k.FBBH00 = b.FBBH00;"
                         " drop table kv_fbedit_keep");
        }
    } restore;
    const QStringList all = LoadFeeClassNames();
    EXPECT_TRUE(all.contains(QStringLiteral("公费")));
    {
        // What the list offers, the procedure takes.
        StoredProc p("SP_SF_BRFB00_EDIT00");
        p.In("ad_BRID00", 9972).In("as_FBMC00", QStringLiteral("公费")).In("as_YBKH00", "0").In("as_YBID00", "0")
            .In("as_YBLB00", QString()).In("as_BRZTQK", QString()).In("as_tsBZ00", "2").In("ad_CZY000", 4)
            .In("as_CZYXM0", "x").Messages().In("as_XZQH00", QString());
        dm().ExecProc(p);
        EXPECT_EQ(p.YHMSG0(), QString());
        // Undoes the accepted change and releases the lock on patient 9972. Left open, it would
        // make the delete in cleanUp wait, since that runs in another session.
        ExecSql("RollBack");
    }
    EXPECT_EQ(all.first(), QStringLiteral("自费")) << "every class by number";
    // Switches the list from every class in number order to the classes in use, in list order.
    param("SF_BRFBBHXSKZ", "1");
    const QStringList allowed = LoadFeeClassNames();
    EXPECT_FALSE(allowed.contains(QStringLiteral("公费"))) << "a class out of use";
    ASSERT_GE(allowed.size(), 2);
    EXPECT_EQ(allowed.indexOf(QStringLiteral("医保")) < allowed.indexOf(QStringLiteral("自费")), true) << "in list order";
    ExecSql("RollBack");
}

// The "888" rule of staff fee classes, on leaving the field.
TEST_F(FeeClassChange, StaffFeeClassNeedsAnEightEightEightCard) {
    // A refusal needs three things together: the rule "Y", the class "职工" and a card number that
    // is present but does not begin with 888. An empty card number passes, as does any card when
    // the rule is "N".
    struct Case {
        const char* rule;
        QString feeClass, card;
        bool refused;
    } cases[] = {
        {"Y", QStringLiteral("职工"), "1000001099711", true},  {"Y", QStringLiteral("职工"), "8880001099731", false},
        {"Y", QStringLiteral("职工"), "", false},              {"N", QStringLiteral("职工"), "1000001099711", false},
        {"Y", QStringLiteral("医保"), "1000001099711", false},
    };
    for (const Case& c : cases) {
        LoadedParameters.SF_ZGFBJLKKHXZ = QLatin1String(c.rule);
        EXPECT_EQ(StaffFeeClassRefused(c.feeClass, c.card), c.refused) << c.rule << " " << c.card.toStdString();
    }
    LoadedParameters.SF_ZGFBJLKKHXZ = "Y";
    auto w = openWith("FB9971");
    w->edICKH00->setText("1000001099711");
    w->Search();
    ASSERT_EQ(w->ShownPatientId(), 9971);
    // Drops the box that openWith caused by searching for a card holder without his card, so that
    // only the staff-card message is counted below.
    DialogHook::clear();
    w->cbFBMC00->setCurrentText(QStringLiteral("职工"));
    EXPECT_FALSE(w->FeeClassLeft());
    EXPECT_EQ(texts("box"), QStringList{QStringLiteral("该病人的新费别为职工,职工病人的诊疗卡卡号必须以888开头,该卡号不是以888开头!")});
    EXPECT_TRUE(w->cbFBMC00->currentText().isEmpty());
}

// The insurance-class look-up follows the new fee class.
TEST_F(FeeClassChange, TheInsuranceClassFollowsTheFeeClass) {
    // Set before the window is created, so that the look-up has the row count when the test reads
    // it.
    LoadedParameters.RTNRUM = 7;
    auto w = openWith("FB'9972");
    ASSERT_EQ(w->ShownPatientId(), 9972);
    EXPECT_FALSE(w->edYBMC00->isEnabled());
    EXPECT_EQ(w->edYBMC00->QueryOption().RecordNumber, 7) << "the operator's rows shown";
    choose(*w, QStringLiteral("医保"));
    EXPECT_TRUE(w->edYBMC00->isEnabled());
    EXPECT_EQ(w->edYBMC00->text(), QStringLiteral("市医保中心"));
    EXPECT_TRUE(w->InsuranceClassNames().contains(QStringLiteral("市医保中心")));
    // The look-up is narrowed to the number of the chosen class, 3 for "医保". Choosing no class
    // must disable the field and empty it, or a class of the old choice could be saved.
    EXPECT_EQ(w->edYBMC00->QueryOption().FilterStr, "FBBH00 = 3");
    choose(*w, QString());
    EXPECT_FALSE(w->edYBMC00->isEnabled());
    EXPECT_TRUE(w->edYBMC00->text().isEmpty());
}

// To "医保" with the card read through the interface program: the reply's values land in the
// patient's row with the new class, his self-pay mark goes out of force, and all of it is committed.
TEST_F(FeeClassChange, ToInsuredWithTheSwipe) {
    Sim sim(folder);
    ASSERT_TRUE(sim.started());
    // Each value can be traced to the row checked below: cardno to YBKH00, id0000 to YBID00,
    // gzztmc to BRZTQK and xzqh00 to XZQH00. The centre named by fzxmc0 is stored as class "A".
    scenario(QStringLiteral("[scenario]\nmode=normal\n[values]\ncardno=YB997301\nid0000=440100197003030033\n"
                            "fzxmc0=市医保中心\ngzztmc=在职\nxzqh00=440103\nxming0=费改丙\n"));
    auto w = openWith("FB9973");
    w->edICKH00->setText("8880001099731");
    w->Search();
    ASSERT_EQ(w->ShownPatientId(), 9973);
    choose(*w, QStringLiteral("医保"));
    // An earlier exchange left the railway folder chosen; without a railway class the swipe goes
    // to the ordinary folder all the same.
    const insurance_fixture::WithoutRailwayClass noRailway;
    ASSERT_FALSE(HasRailwayInsuranceClass());
    ExecSql("RollBack");
    RailwayPatientFlag = true;
    CurrentExchangeDir = QStringLiteral("/proc/kavrel-no-railway-folder");
    DialogHook::clear();
    // Answers are used up in the order the questions are asked, so the queue must match the flow
    // of Save.
    DialogHook::pushAnswer(true);  // change it
    DialogHook::pushAnswer(true);  // the card is in the insurance reader
    w->Save();
    EXPECT_FALSE(RailwayPatientFlag);
    // Reset here because EXPECT_FALSE does not stop the test: after a failure the global flag
    // would otherwise stay set for later tests.
    RailwayPatientFlag = false;
    EXPECT_EQ(CurrentExchangeDir, folder);
    EXPECT_EQ(texts("question"), (QStringList{QStringLiteral("确认要对该病人的费别进行修改吗?"),
                                              QStringLiteral("确认已将医保病人的医保卡放入医保读卡器中,确认吗?")}))
        << "only a card fee is unsettled: no question about moving fees";
    EXPECT_EQ(patient(9973), "3/A/YB997301/440100197003030033/在职/440103");
    EXPECT_EQ(mark(9973), "0");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(InsuranceExchangeState.PatientName, QStringLiteral("费改丙"));
    // The request is judged only if its lines can still be read; if there are any, they must
    // contain the [mzghsk] section.
    const QStringList request = readGbkLines(file("request.txt"));
    EXPECT_TRUE(request.isEmpty() || request.contains("[mzghsk]"));
}

// Back to "自费" without the interface: card and id "0", the mark in force again; unsettled fees
// move with the patient after the question, settled ones keep their class.
TEST_F(FeeClassChange, ToSelfPayMovesOnlyUnsettledFees) {
    // Starts 9971 as an insured patient with old card, id and status values, so the test can show
    // that the change clears them as well as the class.
    testdb::exec("update BM_BRXXB0 set FBBH00 = 3, YBLB00 = 'A', YBKH00 = 'YBOLD', YBID00 = 'IDOLD', BRZTQK = '退休' where BRID00 = 9971");
    auto w = openWith("FB9971");
    w->edICKH00->setText("1000001099711");
    w->Search();
    choose(*w, QStringLiteral("自费"));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(false);  // keep the unsettled fees where they are: nothing written
    w->Save();
    EXPECT_EQ(texts("question").value(1), QStringLiteral("该病人还有未结算的费用，是否要转?"));
    EXPECT_EQ(patient(9971), "3/A/YBOLD/IDOLD/退休");
    EXPECT_NE(w->result(), QDialog::Accepted);
    // The second attempt uses the same window without a new search or choice, so a declined
    // question must leave the patient and the chosen class in place.
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(true);
    w->Save();
    // The status "退休" has to become null: an empty string would give "1/0/0/0/" because concat_ws
    // skips only nulls.
    EXPECT_EQ(patient(9971), "1/0/0/0");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(DJH000, ':', BRFB00), ',' order by DJH000) from SF_BRFY00 where BRID00 = 9971"),
              "99710001:1,99710002:3");
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(FeeClassChange, RefusalsWriteNothing) {
    auto w = openWith("FB9973");
    w->edICKH00->setText("8880001099731");
    w->Search();
    ASSERT_EQ(w->ShownPatientId(), 9973);
    const QString before = patient(9973);
    struct Case {
        const char* what;
        QString feeClass;
        QList<bool> answers;
        QString scenario;  // the simulator's; empty: none runs
        QString box;       // the refusal shown
    } cases[] = {
        {"no to the question", QStringLiteral("医保"), {false}, {}, {}},
        {"no fee class", QString(), {true}, {}, QStringLiteral("请先输入病人的新费别名称!")},
        {"a class not in the list", QStringLiteral("离休干部"), {true}, {}, QStringLiteral("您所选择的病人的新费别名称不是有效的费别名称,请重新输入!")},
        {"the swipe not confirmed", QStringLiteral("医保"), {true, false}, {}, {}},
        {"the swipe refused", QStringLiteral("医保"), {true, true}, QStringLiteral("[scenario]\nmode=error\nerror=读卡器中没有卡\n"), {}},
    };
    // All cases share one window and one patient, so each refusal must leave the row, the mark and
    // the window as they were for the next. A simulator runs only in the case that has a scenario,
    // and ends with that pass of the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Sim> sim;
        if (!c.scenario.isEmpty()) {
            scenario(c.scenario);
            sim = std::make_unique<Sim>(folder);
            ASSERT_TRUE(sim->started());
        }
        // The class is chosen before the dialogs are cleared, so what remains recorded afterwards
        // comes from Save alone.
        choose(*w, c.feeClass);
        DialogHook::clear();
        for (bool a : c.answers) DialogHook::pushAnswer(a);
        w->Save();
        if (!c.box.isEmpty()) {
            EXPECT_EQ(texts("box"), QStringList{c.box});
        }
        EXPECT_EQ(patient(9973), before);
        EXPECT_EQ(mark(9973), "1");
        EXPECT_TRUE(w->isVisible()) << "the window stays open";
    }
}

// The procedure's refusal is shown with its detail, the window stays open and nothing of the
// change stays; a failure of the mark after the procedure takes the procedure's change back too.
TEST_F(FeeClassChange, AFailureAfterTheProcedureTakesTheChangeBack) {
    // Without the interface Save asks only whether to change the class, so one answer is enough.
    // No card is read, which is why the final row is "3/A/0/0", with card and id still "0".
    LoadedParameters.XT_YBFSJK = "N";
    auto w = openWith("FB9973");
    w->edICKH00->setText("8880001099731");
    w->Search();
    choose(*w, QStringLiteral("医保"));
    // Overwrites the class the choice filled in with one that does not belong to "医保", so the
    // refusal comes from the procedure.
    w->edYBMC00->setText(QStringLiteral("外省医保中心"));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->Save();
    const auto details = shownOf("detail");
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0].title, QStringLiteral("操作失败"));
    EXPECT_EQ(details[0].text, QStringLiteral("投保类别\"外省医保中心\"不是费别\"医保\"的投保类别!"));
    EXPECT_EQ(patient(9973), "1/0/0/0");
    EXPECT_TRUE(w->isVisible());

    // Makes the update of the mark fail for patient 9973 only. The procedure has already succeeded
    // by then, so the test can tell whether both steps share one transaction.
    testdb::exec("create function tr_fbedit_test_fail() returns trigger language plpgsql as $$"
                 " begin if new.BH0000 = '9973' then raise exception 'mark locked'; end if; return new; end $$;"
                 " create trigger tr_fbedit_test before update on BM_TYZD00 for each row execute function tr_fbedit_test_fail()");
    // Choosing the class again replaces the invalid insurance class typed above; otherwise the
    // procedure would refuse first and the trigger would not be reached.
    choose(*w, QStringLiteral("医保"));
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->Save();
    const auto failures = shownOf("detail");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].title, QStringLiteral("非法操作"));
    EXPECT_TRUE(failures[0].detail.contains(QStringLiteral("执行存储过程SP_SF_BRFB00_EDIT00出错!"))) << failures[0].detail.toStdString();
    EXPECT_EQ(patient(9973), "1/0/0/0") << "the procedure's change went with the mark's failure";
    EXPECT_EQ(mark(9973), "1");
    EXPECT_TRUE(w->isVisible());
    // Without the fault the same save goes through whole.
    testdb::exec("drop trigger tr_fbedit_test on BM_TYZD00");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->Save();
    EXPECT_EQ(patient(9973), "3/A/0/0");
    EXPECT_EQ(mark(9973), "0");
}

// The procedure on its own: the row lock, the checks, and no commit of its own.
TEST_F(FeeClassChange, TheProcedureChecksItsInputs) {
    // Calls the procedure on the program's connection and returns its message, which is empty on
    // success. It neither commits nor rolls back, so all calls from the loop below stay in one
    // open transaction.
    const auto call = [](const QString& feeClass, const QString& cls, const QString& flag = "2", qint64 id = 9972) {
        StoredProc p("SP_SF_BRFB00_EDIT00");
        p.In("ad_BRID00", id).In("as_FBMC00", feeClass).In("as_YBKH00", "YB1").In("as_YBID00", "ID1").In("as_YBLB00", cls)
            .In("as_BRZTQK", QStringLiteral("在职")).In("as_tsBZ00", flag).In("ad_CZY000", 4).In("as_CZYXM0", "x").Messages()
            .In("as_XZQH00", "440100");
        dm().ExecProc(p);
        return p.YHMSG0();
    };
    // The first four cases each break one input: the class name, the insurance class, the flag and
    // the patient number. The last is accepted, and its pending change is what the check after the
    // loop needs.
    struct Case {
        QString feeClass, cls, flag;
        qint64 id;
        QString message;
    } cases[] = {
        {QStringLiteral("不存在的费别"), {}, "2", 9972, QStringLiteral("费别\"不存在的费别\"不是有效的费别名称!")},
        {QStringLiteral("医保"), QStringLiteral("特困"), "2", 9972, QStringLiteral("投保类别\"特困\"不是费别\"医保\"的投保类别!")},
        {QStringLiteral("医保"), {}, "3", 9972, QStringLiteral("修改方式\"3\"无效!")},
        {QStringLiteral("医保"), {}, "1", 123456789, QStringLiteral("病人ID=123456789不存在!")},
        {QStringLiteral("医保"), QStringLiteral("A"), "1", 9972, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.feeClass, c.cls, c.flag, c.id), c.message) << c.feeClass.toStdString();
    }
    EXPECT_EQ(testdb::scalar("select FBBH00 from BM_BRXXB0 where BRID00 = 9972"), "1") << "nothing committed by the procedure";
    // Ends the transaction holding the accepted change. Without it the row of 9972 would stay
    // locked and the delete in cleanUp would wait for it.
    ExecSql("RollBack");
    EXPECT_EQ(patient(9972), "1/0/0/0");
}

// Takes a picture of the window with a patient found and "医保" chosen, so the insurance-class field
// is enabled and filled. Save is not called, so no change is written.
TEST_F(FeeClassChange, AsTheClerkSeesIt) {
    auto w = openWith("FB9971");
    w->edICKH00->setText("1000001099711");
    w->Search();
    choose(*w, QStringLiteral("医保"));
    SaveWindowShot(*w, "fbedit-window.png");
    EXPECT_TRUE(w->btnSave->isEnabled());
    ExecSql("RollBack");
}

}  // namespace test_feeclasschange
