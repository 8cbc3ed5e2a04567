/*
 * Drives the charge entry window, the order and prescription pickers and their helpers against a
 * real test database. Most tests open the window for one demo visit and read the outcome from the
 * grid rows, from the messages DialogHook recorded and from the lock columns of the prescriptions.
 * The fixture replaces the process-wide parameters, login session and disease dialogs before a
 * test and puts them back afterwards. The demo rows are shared, so a test that changes one relies
 * on resetDemoDocuments to restore it or has to undo the change itself.
 */
#include "cards/cardinput.h"
#include "charging/chargeitempicker.h"
#include "charging/documentimport.h"
#include "charging/feeentrywindow.h"
#include "charging/linecheck.h"
#include "charging/orderpickers.h"
#include "charging/prescriptionlock.h"
#include "charging/visitload.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace test_visitload {

// One load can raise several messages, so tests usually look for theirs with contains. Where the
// position matters they call DialogHook::clear() first.
QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// Reads the lock flag from the database and not from the window: "1" while a desk holds the
// prescription, "0" when it is free. The number is joined into the SQL unquoted, so it has to be
// numeric.
QString lockOf(const QString& rx) { return testdb::scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = " + rx); }

// The demo's documents of today, as each test finds them.
void resetDemoDocuments() {
    // Other tests of this program clear the patients and cards: the demo's patients again, with
    // cards of their own.
    testdb::exec(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) values "
        "(9701, 'MZ0000009701', '刘一', '男', '19800315', 1, '0', null, '0', null, '普通'), "
        "(9702, 'MZ0000009702', '黄二', '女', '19620802', 3, 'A', '440100196208020022', 'YB9702', '1', '医保在职'), "
        "(9703, 'MZ0000009703', '何三', '女', '19991001', 1, '0', null, '0', null, '普通') on conflict (BRID00) do nothing");
    // Patients 9701 and 9702 get a card here, 9703 gets none. Because of "do nothing", a row that
    // already exists keeps its values, so a test that edits a patient or card must put the old
    // value back itself.
    testdb::exec(
        "insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values "
        "('1000007000001', '1000007000001', 'M009701', 'SLE4442', '1', 9701, '0', '0'), "
        "('1000007000002', '1000007000002', 'M009702', 'SLE4442', '1', 9702, '0', '0') on conflict (ICKH00) do nothing");
    // Clears the flag together with the holder's details, so a lock left by a failed test cannot
    // make the next load refuse the prescription.
    testdb::exec(
        "update YF_MZCF00 set SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, SDKSSJ = null "
        "where CFLSH0 between 7000100 and 7000199");
    // Undoes the quantity test, which commits 4 on this line.
    testdb::exec("update YF_MZCFMX set ypzsl0 = 2 where CFID00 = 7000201");
    // only the lines these tests add to their patients' orders: the demo prices other orders from the same sequence
    testdb::exec(
        "delete from YJ_YWMX00 where ID0000 >= 90000000 and YJDJH0 in (select YJDJH0 from YJ_YW0000 where BRID00 between 9701 and 9703)");
    // Undoes the order line test, which commits a count of 2.
    testdb::exec("update YJ_YWMX00 set XMSL00 = 1 where ID0000 = 7000402");
    // The registration fee document that the insured account test inserts; its lines go before the
    // header they belong to.
    testdb::exec("delete from SF_FYMX00 where DJH000 = 7000002");
    testdb::exec("delete from SF_BRFY00 where DJH000 = 7000002");
    testdb::exec("delete from YF_MZCFMX where CFID00 between 7200001 and 7200301");
    testdb::exec("delete from YF_MZCF00 where CFLSH0 between 7100001 and 7100301");
    // The order that the unmapped code test adds, again line first.
    testdb::exec("delete from YJ_YWMX00 where ID0000 = 7000404");
    testdb::exec("delete from YJ_YW0000 where YJDJH0 = 7000303");
}

// Holds the saved copies of the globals and the windows a test opened. Its own database resets run
// after DbTest::SetUp and before DbTest::TearDown, and a derived test needs no cleanup for windows
// made through open().
class Visit : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The copies must be taken before the assignments below overwrite the globals.
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        // Starts from default parameters, so a switch that a test does not set cannot leak in from
        // another test.
        LoadedParameters = TLoadedParameters();
        LoadedParameters.SF_PJHSC0 = "0";
        LoginSession.OperatorId = 1;
        // The lock writes this login number to SDRZH0 and the machine name below to SDGZZ0. Tests
        // compare both, and tell them from the other desk's 9999 and DESK-B.
        LoginSession.LoginLogNo = 4242;
        LoginSession.MachineName = "DESK-A";
        // The item code for the decoction fee. The load reads it through LoginSession.ParamCache,
        // and the decoction rows are expected to carry it as their item id.
        cache_.append({"YF_ZYJYF_SFDM", "1037"});
        // The session will point into this fixture, so the old pointer has to be back before the
        // fixture is destroyed.
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache_;
        // The load's real special-disease dialogs would wait for a person; a test that wants them sets them.
        savedDiseaseDialogs_ = FeeEntrySpecialDiseaseDialogs;
        FeeEntrySpecialDiseaseDialogs = {};
        DialogHook::clear();
        // Runs here and again in TearDown: the first call gives the test known rows whatever ran
        // before, the second leaves none of its rows to others.
        resetDemoDocuments();
    }
    // The windows close first, while the test's session and parameters are still in place, because
    // closing is what releases their prescriptions. Only then do the globals go back and the demo
    // rows get reset.
    void TearDown() override {
        for (QPointer<TfrmMZSF_FYXX00_REG000>& w : windows_)
            if (w) w->close();
        QApplication::processEvents();
        // A QPointer turns null when its window has already been destroyed, so this deletes just
        // the ones that outlived close().
        for (QPointer<TfrmMZSF_FYXX00_REG000>& w : windows_)
            if (w) delete w.data();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        LoginSession.ParamCache = savedCache_;
        FeeEntrySpecialDiseaseDialogs = savedDiseaseDialogs_;
        DialogHook::clear();
        resetDemoDocuments();
        DbTest::TearDown();
    }
    // The window as the visit search hands a visit over.
    TfrmMZSF_FYXX00_REG000* open(qint64 patient, qint64 visit, const QString& regNo, const QString& feeClass, int category,
                                 const QString& card = {}) {
        // The identity fields are filled before LoadVisit, the call that brings the documents into
        // the grid. Category 0 is cash and 1 the prepayment account. The window is recorded at
        // once, so TearDown can close it even when a later step of the test fails.
        auto* w = new TfrmMZSF_FYXX00_REG000;
        windows_.append(w);
        w->PatientId = patient;
        w->VisitId = visit;
        w->Edit("edBRICKH")->setText(card);
        w->Edit("edFBBH00")->setText(feeClass);
        w->SetMode("收费登记");
        w->Edit("edMZH000")->setText(regNo);
        // Fee class "3" is shown as insured, any other as self-paying.
        w->Edit("edFBMC00")->setText(feeClass == "3" ? "医保" : "自费");
        w->Edit("edBRXM00")->setText("刘一");
        w->Edit("edBRLB00")->setText(category == 1 ? "门诊预交金" : "门诊费用");
        w->LoadVisit(category);
        w->show();
        // Lets pending show and paint events run before the test looks at the window.
        QApplication::processEvents();
        return w;
    }
    // Takes the row before the column, the reverse of the model's own Cell(col, row). Charge rows
    // count from 1.
    QString cell(TfrmMZSF_FYXX00_REG000* w, int row, int col) { return w->Model().rows.Cell(col, row); }
    QString hidden(TfrmMZSF_FYXX00_REG000* w, int row, int col) { return w->Model().rows.Hidden(col, row); }
    // Counts the grid rows that one document filled: 0 means it was refused or left out, and more
    // than the expected number would mean a double import.
    int rowsOf(TfrmMZSF_FYXX00_REG000* w, const QString& doc) {
        int n = 0;
        for (int r = 1; r <= w->Model().rows.LastRow(); ++r) n += cell(w, r, FeeCol::DocNo) == doc;
        return n;
    }
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    // LoginSession.ParamCache points at this object during a test, so changing its content also
    // changes what the next window reads.
    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    SpecialDiseaseDialogs savedDiseaseDialogs_;
    QList<QPointer<TfrmMZSF_FYXX00_REG000>> windows_;
};

TEST_F(Visit, CashVisitLoadsRegistrationFeePrescriptionsAndDecoctionAndLocksThem) {
    TfrmMZSF_FYXX00_REG000* w = open(9701, 9701, "000000009701", "1", 0);
    // Two prescriptions: two western lines, two herbs and three decoction doses.
    EXPECT_EQ(rowsOf(w, "7000101"), 2);
    EXPECT_EQ(rowsOf(w, "7000102"), 2);
    int decoction = 0;
    // Decoction rows are recognised by name, and each one found must also have the configured item
    // id and the department.
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (cell(w, r, FeeCol::Name) == "中药煎药费") {
            ++decoction;
            EXPECT_EQ(hidden(w, r, FeeHid::ItemId), "1037");
            EXPECT_EQ(cell(w, r, FeeCol::Dept), "中药房");  // copied from the herb above
        }
    EXPECT_EQ(decoction, 3);
    EXPECT_EQ(cell(w, 1, FeeCol::Name), "阿莫西林胶囊");
    EXPECT_EQ(cell(w, 1, FeeCol::Amount), "25");
    EXPECT_EQ(hidden(w, 1, FeeHid::DocLineId), "7000201");
    EXPECT_EQ(hidden(w, 1, FeeHid::InvoiceItemName), "西药费");
    // The registration fee kept on account: one "挂号记账" row per line, the document in hidden 0.
    QStringList onAccount;
    // Joins name and document into one string, so the comparison below checks the rows, their
    // document and their order together.
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (cell(w, r, FeeCol::DocNo) == kRegFeeOnAccount) onAccount << cell(w, r, FeeCol::Name) + "@" + hidden(w, r, FeeHid::ItemId);
    EXPECT_EQ(onAccount, (QStringList{"挂号费@7000001", "诊查费@7000001"}));
    // Orders are not imported by default; their button turns red.
    EXPECT_EQ(rowsOf(w, "7000301"), 0);
    EXPECT_TRUE(w->findChild<QPushButton*>("SpeedButton2")->styleSheet().contains("red"));
    // Cash: both prescriptions are held by this desk, committed at once.
    EXPECT_EQ(lockOf("7000101"), "1");
    EXPECT_EQ(lockOf("7000102"), "1");
    // The holder's workstation is stored with the lock, which lets another desk name it in its
    // refusal message.
    EXPECT_EQ(testdb::scalar("select SDGZZ0 from YF_MZCF00 where CFLSH0 = 7000101"), "DESK-A");
    // Importing one again adds nothing.
    const int rows = w->Model().rows.LastRow();
    // The second argument is the document kind: "0" for a prescription, "1" for a medical order.
    w->ImportDocument("7000101", "0");
    EXPECT_EQ(w->Model().rows.LastRow(), rows);
    EXPECT_EQ(w->windowTitle(), "门诊病人费用登记 -- [医保账户余额: 、姓名:刘一、类别:普通、单位:]");
    // Closing without a charge releases what the window holds.
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(lockOf("7000101"), "0");
    EXPECT_EQ(lockOf("7000102"), "0");
}

TEST_F(Visit, AnotherDeskHoldingAPrescriptionRefusesItUntilThatDeskIsGone) {
    // Another desk: its own session, alive, holding the western prescription.
    auto other = std::make_unique<DbConnection>("OtherDesk", DbConnection::Mode::AutoCommit);
    // The session needs a name of its own, because the wait further down looks for exactly that
    // name in pg_stat_activity.
    DbParams p = testdb::params();
    p.applicationName = "OtherDesk";
    other->open(p);
    // Takes the lock as login 9999 at DESK-B. The connection commits by itself, so other sessions
    // see the lock at once, and it has to stay open for the lock to count as held.
    other->execute("select * from SF_YF_MZCF00_SD(array[7000101]::numeric[], '1', 9999, 1, 'DESK-B')");
    TfrmMZSF_FYXX00_REG000* w = open(9701, 9701, "000000009701", "1", 0);
    EXPECT_EQ(rowsOf(w, "7000101"), 0);
    EXPECT_EQ(rowsOf(w, "7000102"), 2);
    EXPECT_TRUE(boxTexts().contains("处方流水号:7000101正在其他收费窗口(DESK-B)收费,不可收费!")) << boxTexts().join("|").toStdString();
    // The refused import must leave the holder unchanged.
    EXPECT_EQ(testdb::scalar("select SDRZH0 from YF_MZCF00 where CFLSH0 = 7000101"), "9999");

    // A second window of this desk is another holder too.
    TfrmMZSF_FYXX00_REG000* second = open(9701, 9701, "000000009701", "1", 0);
    // Both windows share login number 4242 and DESK-A, so those two values alone cannot decide who
    // holds a prescription.
    EXPECT_EQ(rowsOf(second, "7000102"), 0);

    // The other desk crashes: its lock counts as free.
    other.reset();
    // The server ends a closed session a little later than the client does, so the test polls
    // until the session is gone. Importing earlier could still find the holder alive.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return testdb::scalar("select count(*) from pg_stat_activity where application_name = 'OtherDesk'") == "0"; },
        30000));
    w->ImportDocument("7000101", "0");
    EXPECT_EQ(rowsOf(w, "7000101"), 2);
    // The import took over the dead desk's lock and did not merely ignore it: 9999 has become
    // 4242.
    EXPECT_EQ(testdb::scalar("select SDRZH0 from YF_MZCF00 where CFLSH0 = 7000101"), "4242");
}

TEST_F(Visit, DeletingAPrescriptionReleasesItAndAnAccountSwitchMovesTheLocks) {
    TfrmMZSF_FYXX00_REG000* w = open(9701, 9701, "000000009701", "1", 0, "1000007000001");
    ASSERT_EQ(lockOf("7000101"), "1");
    // To the prepayment account: both released at once, the lines at the account's prices.
    w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
    w->ChangeAccountCategory();
    EXPECT_EQ(w->AccountCategory, 1);
    EXPECT_EQ(lockOf("7000101"), "0");
    EXPECT_EQ(lockOf("7000102"), "0");
    // The prepayment balance belongs to the account category and appears once the switch is done.
    EXPECT_EQ(w->Edit("edZHYE00")->text(), "300.00");
    // Back to cash: held again.
    w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findData(0));
    w->ChangeAccountCategory();
    EXPECT_EQ(lockOf("7000101"), "1");
    // Del on every line of the western prescription releases it; the herbal one stays held.
    for (int guard = 0; guard < 5 && rowsOf(w, "7000101") > 0; ++guard) {
        // Deleting shifts the rows, so each pass searches again from the top and removes the first
        // match. The prescription has two lines; the limit of five passes turns a Delete key that
        // does nothing into a failed check instead of an endless loop.
        for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
            if (cell(w, r, FeeCol::DocNo) == "7000101") {
                // Model rows start at 1 and table rows at 0, so model row 1 is table row 0.
                w->Grid()->setCurrentCell(r - 1, 1);
                break;
            }
        w->Grid()->setFocus();
        QTest::keyClick(w->Grid(), Qt::Key_Delete);
    }
    EXPECT_EQ(rowsOf(w, "7000101"), 0);
    EXPECT_EQ(lockOf("7000101"), "0");
    EXPECT_EQ(lockOf("7000102"), "1");
}

TEST_F(Visit, SkinTestRefusalIsNeverLocked) {
    TfrmMZSF_FYXX00_REG000* w = open(9703, 9703, "000000009703", "1", 0);
    EXPECT_EQ(rowsOf(w, "7000104"), 0);
    EXPECT_TRUE(boxTexts().contains("处方流水号:7000104皮试过敏,不可收费!"));
    // The refusal has to come without a lock left behind, otherwise other desks would find the
    // prescription held by a window that does not show it.
    EXPECT_EQ(lockOf("7000104"), "0");
    // Not done yet gives the other message.
    testdb::exec("update YF_MZCFMX set PSBZ00 = '1' where CFID00 = 7000206");
    // Drops the messages of the load, so that value(0) below is the first one this import raises.
    DialogHook::clear();
    w->ImportDocument("7000104", "0");
    // resetDemoDocuments does not touch the skin test flag, so the test puts back '3' itself,
    // before the check that might fail.
    testdb::exec("update YF_MZCFMX set PSBZ00 = '3' where CFID00 = 7000206");
    EXPECT_EQ(boxTexts().value(0), "处方流水号:7000104未做皮试,不可收费!");
}

TEST_F(Visit, AnOrderBringsItsGroupAndABadDecoctionCodeStopsTheCharge) {
    // With this switch the load also brings in the visit's medical orders, which it otherwise
    // leaves out.
    LoadedParameters.SF_SFZDTJYJD = "Y";
    TfrmMZSF_FYXX00_REG000* w = open(9701, 9701, "000000009701", "1", 0);
    ASSERT_EQ(rowsOf(w, "7000301"), 1) << boxTexts().join("|").toStdString();
    // Order 7000302 came in with 7000301 although neither was imported by hand.
    EXPECT_EQ(rowsOf(w, "7000302"), 2);
    int r = 1;
    while (r < w->Model().rows.LastRow() && cell(w, r, FeeCol::DocNo) != "7000301") ++r;
    EXPECT_EQ(hidden(w, r, FeeHid::DocKind), "1");
    EXPECT_EQ(hidden(w, r, FeeHid::MedtechGroup), "7000300");
    EXPECT_EQ(w->Model().rows.OrderingDoctor(r), "陈医生");
    EXPECT_EQ(cell(w, r, FeeCol::Dept), "放射科");
    // Another order of the group is already in.
    const int rows = w->Model().rows.LastRow();
    w->ImportDocument("7000302", "1");
    EXPECT_EQ(w->Model().rows.LastRow(), rows);

    w->close();  // lets go of the visit's prescriptions
    QApplication::processEvents();
    // Replaces the content and keeps the object, so the session's pointer stays valid and the next
    // window reads the new value, which is not a number.
    cache_ = Tparameter();
    cache_.append({"YF_ZYJYF_SFDM", "煎药"});
    TfrmMZSF_FYXX00_REG000* bad = open(9701, 9701, "000000009701", "1", 0);
    EXPECT_EQ(rowsOf(bad, "7000102"), 0);  // nothing of that prescription came in, nor is it held
    EXPECT_EQ(lockOf("7000102"), "0");
    EXPECT_TRUE(boxTexts().contains("请核对系统参数对应的中药代煎费的代码！"));
    // isVisibleTo asks whether the button would show if its window did, so the check tests the
    // button's own hidden state.
    EXPECT_FALSE(bad->OkButton()->isVisibleTo(bad));
}

TEST_F(Visit, InsuredAccountVisitSwitchesToCashWithOneRegistrationFeeDocument) {
    // An existing registration fee document for this visit, total 21 = 20 + 1 over the two lines
    // below. The load should use it and not make another.
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, GHFYBZ) "
                 "values (7000002, 9702, 0, 9702, 21, '000000009702', 1, 'Y')");
    testdb::exec("insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, XMDJ00, XMSL00, KDKS00, KDYS00) values "
                 "(7000002, 9002, 20, 1, '诊查费', 20, 1, 2001, 701), (7000002, 9001, 1, 2, '挂号费', 1, 1, null, null)");
    // The window is opened in category 1, and with this switch the load turns it into a cash
    // visit; hence the 0 expected below.
    LoadedParameters.SF_YJJGHZXJ = "Y";
    TfrmMZSF_FYXX00_REG000* w = open(9702, 9702, "000000009702", "3", 1, "1000007000002");
    EXPECT_EQ(w->AccountCategory, 0);
    EXPECT_EQ(w->RegFeeDocNo, 7000002);
    // Both lines, also the one without department and doctor, as registration-fee-document rows.
    QStringList regFee;
    // Document kind "2" marks the rows of the registration fee document. The line stored without a
    // doctor must come in with an empty doctor cell, giving "挂号费/".
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (hidden(w, r, FeeHid::DocKind) == "2") regFee << cell(w, r, FeeCol::Name) + "/" + cell(w, r, FeeCol::Doctor);
    EXPECT_EQ(regFee, (QStringList{"诊查费/陈医生", "挂号费/"}));
    // The insured drug is mapped, charged all cash, and held because the charge is now in cash.
    int rx = 1;
    while (rx < w->Model().rows.LastRow() && cell(w, rx, FeeCol::DocNo) != "7000103") ++rx;
    EXPECT_EQ(hidden(w, rx, FeeHid::InsItemCode), "X50003");
    EXPECT_EQ(hidden(w, rx, FeeHid::InsItemName), "盐酸二甲双胍片");
    EXPECT_EQ(cell(w, rx, FeeCol::Cash), cell(w, rx, FeeCol::Amount));
    EXPECT_EQ(lockOf("7000103"), "1");
    // Switching back and forth: the same document, never a second one; the lock follows.
    for (int i = 0; i < 2; ++i) {
        // Each round goes to the account and back to cash, so the document is taken through four
        // switches in all, and a second import would show up as extra rows.
        w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findText("门诊预交金"));
        w->ChangeAccountCategory();
        EXPECT_EQ(lockOf("7000103"), "0");
        w->AccountCombo()->setCurrentIndex(w->AccountCombo()->findData(0));
        w->ChangeAccountCategory();
        EXPECT_EQ(lockOf("7000103"), "1");
    }
    // Still the two lines after four switches, and still one document in the database for the
    // visit.
    int docRows = 0;
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r) docRows += hidden(w, r, FeeHid::DocKind) == "2";
    EXPECT_EQ(docRows, 2);
    EXPECT_EQ(testdb::scalar("select count(*) from SF_BRFY00 where MZID00 = 9702"), "1");
    EXPECT_EQ(w->RegFeeImported, 1);
}

// The ceiling reminder names the fee class the visit was registered in, which the patient master
// may since have changed; an account visit has no invoice number to type.
TEST_F(Visit, TheCeilingReminderFollowsTheRegistrationsFeeClass) {
    // Fee class 7 with a ceiling of 200 for its insurance kind; the reminder takes its class name
    // and its amount from these rows.
    testdb::exec("insert into BM_BRFBB0 (FBBH00, FBMC00) values (7, '离休') on conflict (FBBH00) do nothing");
    testdb::exec("insert into BM_YBBRLB (YBZXLB, YBBRLB, FBBH00, MZZFSX) values ('LX', 'LX', 7, 200)");
    // Registers visit 9797 in class 7 while the patient's own record has class 1, so the two
    // sources give different answers.
    testdb::exec("insert into SF_BRXXB0 (GHID00, GHH000, BRID00, GHRQ00, FBBH00) values "
                 "(9797, 'G9797', 9701, to_char(sysdate(), 'YYYYMMDD'), 7)");
    // The second argument lists the fee classes that get a reminder: 7 is in "5,7", but not in the
    // "5" of the next check.
    EXPECT_EQ(VisitLoad::CeilingReminder(9797, "5,7"), "该病人费别为离休,请记得输入记账上限200元");
    EXPECT_EQ(VisitLoad::CeilingReminder(9797, "5"), "");
    // Swaps the two sources: the registration now says 1 and the patient 7. An empty answer shows
    // that the registration decides.
    testdb::exec("update SF_BRXXB0 set FBBH00 = 1 where GHID00 = 9797");
    testdb::exec("update BM_BRXXB0 set FBBH00 = 7 where BRID00 = 9701");
    EXPECT_EQ(VisitLoad::CeilingReminder(9797, "5,7"), "");

    // Must be undone here, because resetDemoDocuments does not overwrite an existing patient.
    testdb::exec("update BM_BRXXB0 set FBBH00 = 1 where BRID00 = 9701");
    TfrmMZSF_FYXX00_REG000* w = open(9701, 9797, "G9797", "1", 1, "1000007000001");
    EXPECT_FALSE(w->Edit("edFPXH00")->isEnabled());
    EXPECT_FALSE(w->findChild<QWidget*>("sptFPXH00")->isEnabled());
    // These rows are not covered by resetDemoDocuments. The insert for fee class 7 itself
    // tolerates an existing row, so that one may stay.
    testdb::exec("delete from SF_BRXXB0 where GHID00 = 9797; delete from BM_YBBRLB where YBZXLB = 'LX'");
}

// An insured visit of the city centre finds, under the one centre kind of its insurance class, the
// centre's patient kind, its priced items with their ceilings and its drug mapping and ratio.
TEST_F(Visit, AnInsuredVisitFindsItsCentresItemsAndMapping) {
    TfrmMZSF_FYXX00_REG000* w = open(9702, 9702, "000000009702", "3", 0);
    // These match the YBLB00 and YBBRLB that resetDemoDocuments gives patient 9702.
    EXPECT_EQ(w->InsuranceCentreKind, "A");
    EXPECT_EQ(w->InsurancePatientKind, "1");
    EXPECT_TRUE(VisitLoad::ReadPatientKind(w->InsuranceCentreKind, w->InsurancePatientKind).found);
    // The item picker is used without the window, so the fee class and the patient kind have to be
    // set before LoadItems.
    TfrmMZSF_ShowAllSFXMMC p;
    p.FeeClass = "3";
    p.SetYBBRLB(w->InsurancePatientKind);
    p.LoadItems(w->InsuranceCentreKind);
    // Collects the ceiling of each row for item 1004 instead of stopping at the first, so an item
    // listed twice would fail the comparison.
    QStringList ceilings;
    for (int i = 0; i < p.Query()->RecordCount(); ++i)
        if (p.Query()->DisplayText(i, "SFXMID") == "1004") ceilings << p.Query()->DisplayText(i, "YBSFSX");
    EXPECT_EQ(p.Query()->RecordCount(), 40);
    EXPECT_EQ(ceilings, QStringList{"150"}) << "the head CT with its insurance ceiling";
    int rx = 1;
    while (rx < w->Model().rows.LastRow() && cell(w, rx, FeeCol::DocNo) != "7000103") ++rx;
    ASSERT_EQ(cell(w, rx, FeeCol::DocNo), "7000103");
    EXPECT_EQ(hidden(w, rx, FeeHid::InsItemCode), "X50003");
    EXPECT_EQ(hidden(w, rx, FeeHid::InsItemName), "盐酸二甲双胍片");
    // The query uses the centre and patient kind the window found, so a wrong value in either
    // would find no ratio.
    EXPECT_EQ(testdb::scalar(QString("select ZFBL00 from VW_BM_YBSFDY where SFXMID = 50003 and SFYP00 = 'Y' "
                                     "and FBBH00 = 3 and YBZXLB = '%1' and YBBRLB = '%2'")
                                 .arg(w->InsuranceCentreKind, w->InsurancePatientKind)),
              "0.1");
}

TEST_F(Visit, SpecialDiseaseDialogsChooseTheFilterAndACancelClearsIt) {
    // These tests set both switches before opening the window, so that the load asks for the
    // special disease.
    LoadedParameters.SF_YBJSSAZTSBZ = "Y";
    LoadedParameters.SF_FYJSSFXXZTSBZ = "Y";
    testdb::exec("update YF_MZCF00 set TSBZBH = 'TB01' where CFLSH0 = 7000103");
    QString preset;
    // Stands in for the input box: it keeps the code the load offers and returns an empty
    // optional, which is how a dialog reports a cancel.
    FeeEntrySpecialDiseaseDialogs.inputBox = [&](const QString& code, const QString&, const QString&) {
        preset = code;
        return std::optional<QString>();  // cancelled
    };
    TfrmMZSF_FYXX00_REG000* w = open(9702, 9702, "000000009702", "3", 0);
    // Put back straight after the load and before the checks, because resetDemoDocuments leaves
    // TSBZBH alone.
    testdb::exec("update YF_MZCF00 set TSBZBH = null where CFLSH0 = 7000103");
    EXPECT_EQ(preset, "TB01");
    EXPECT_TRUE(w->SpecialDiseaseCode.isEmpty());
    // A cancel clears the choice, but the disease written on the prescription remains known.
    EXPECT_EQ(w->VisitSpecialDiseaseOnRecord, "TB01");
    EXPECT_EQ(rowsOf(w, "7000103"), 1);  // imported without the disease filter
    EXPECT_TRUE(FeeEntryShared.SpecialDiseaseCode.isEmpty());
}

// The load's choice through the insurance interface's own dialogs: the input box for one listed
// disease (offered with the visit's insurance class), the picker for two.
TEST_F(Visit, SpecialDiseaseChoiceRunsTheInsuranceDialogs) {
    LoadedParameters.SF_YBJSSAZTSBZ = "Y";
    LoadedParameters.SF_FYJSSFXXZTSBZ = "Y";
    // SetUp emptied the dialogs; this test wants the real ones and answers them through
    // DialogHook.
    FeeEntrySpecialDiseaseDialogs = StandardSpecialDiseaseDialogs();
    testdb::exec("insert into BM_TSBZB0 (BH0000, MC0000, YBZXLB) values ('TB01', '慢性肾病', 'A'), ('TB02', '冠心病', 'A') "
                 "on conflict (BH0000) do update set YBZXLB = 'A'");
    testdb::exec("update YF_MZCF00 set TSBZBH = 'TB01' where CFLSH0 = 7000103");
    QStringList offered;
    bool presetChecked = false;
    // Queued before the window opens, because the load itself shows the dialog and waits for it.
    // An ASSERT in this lambda leaves the lambda only and not the test.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* list = d->findChild<QListWidget*>("CheckListBox1");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            offered << list->item(i)->text();
            if (list->item(i)->text().startsWith("TB01")) presetChecked = list->item(i)->checkState() == Qt::Checked;
        }
        // The click on BtnOk raises the confirmation before it returns, so the answer has to be
        // waiting already.
        DialogHook::pushAnswer(true);  // "确认您所选择的特殊病种..."
        QTest::mouseClick(d->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
    });
    TfrmMZSF_FYXX00_REG000* w = open(9702, 9702, "000000009702", "3", 0);
    EXPECT_TRUE(offered.contains("TB01_慢性肾病")) << offered.join(",").toStdString();
    EXPECT_TRUE(offered.contains("TB02_冠心病"));
    EXPECT_TRUE(offered.contains("TS001_高血压病")) << "the city centre's own diseases";
    EXPECT_TRUE(offered.contains("TS002_糖尿病"));
    EXPECT_TRUE(presetChecked);
    EXPECT_EQ(w->SpecialDiseaseCode, "TB01");
    // The confirmed choice is also recorded for the patient; the test deletes that record below.
    EXPECT_EQ(testdb::scalar("select count(*) from XT_YBTSBZ where BRID00 = 9702 and TSBZBH = 'TB01'"), "1");
    // Closing lets go of 7000103. Were it still held, its absence from the second window could
    // come from the lock and not from the disease filter.
    w->close();

    // A second prescription of another disease: the picker over the visit's two, the second row chosen.
    testdb::exec("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, YSGZH0, SRRQ00, CFLX00, TSBZBH) values "
                 "(7100001, 0, 9702, '000000009702', 7101, 701, to_char(current_date, 'YYYYMMDD'), '西药', 'TB02')");
    // The visit now carries TB01 on 7000103 and TB02 on 7100001, and with two diseases the load
    // shows the picker instead of the input box.
    testdb::exec("insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, YPGG00, CFDW00, LSDJ00, ypzsl0, FPXMID) values "
                 "(7200001, 7100001, 50003, '二甲双胍片', '0.5g*60', '盒', 23.8, 1, 11)");
    QStringList rows;
    DialogHook::pushDriver([&](QWidget* d) {
        auto* grid = d->findChild<TDBGridEh*>("DBGrid1");
        ASSERT_NE(grid, nullptr);
        for (int r = 0; r < grid->DataSet()->RecordCount(); ++r) rows << grid->DataSet()->DisplayText(r, "BH0000");
        // Rows count from 0 here, so this is the second row, TB02.
        grid->SetCurrentCell(1, 0);
        QTest::mouseClick(d->findChild<QPushButton*>("BtnSelect"), Qt::LeftButton);
    });
    TfrmMZSF_FYXX00_REG000* w2 = open(9702, 9702, "000000009702", "3", 0);
    testdb::exec("update YF_MZCF00 set TSBZBH = null where CFLSH0 = 7000103");
    testdb::exec("delete from XT_YBTSBZ where BRID00 = 9702");
    EXPECT_EQ(rows, QStringList({"TB01", "TB02"}));
    EXPECT_EQ(w2->SpecialDiseaseCode, "TB02");
    EXPECT_EQ(w2->VisitSpecialDiseaseNo, "TB02");
    EXPECT_EQ(rowsOf(w2, "7100001"), 1);  // only the chosen disease's documents come in
    EXPECT_EQ(rowsOf(w2, "7000103"), 0);
}

TEST_F(Visit, CardTimingTellsSwipedFromTyped) {
    const QDateTime t0 = QDateTime::currentDateTime();
    // The limit of 200 ms is exclusive: 199 ms counts as swiped, 200 ms as typed. Without Enter
    // even 50 ms is not a swipe.
    struct Case {
        qint64 ms;
        bool enter;
        const char* flag;
    } cases[] = {{199, true, "Y"}, {200, true, "N"}, {50, false, "N"}, {0, true, "Y"}};
    for (const Case& c : cases) {
        CardInput::NoteChange("6", t0);
        // The result is returned and also kept in CardSwipedFlag, and the two must agree.
        EXPECT_EQ(CardInput::NoteKeyDown(c.enter, t0.addMSecs(c.ms)), c.flag) << c.ms;
        EXPECT_EQ(CardSwipedFlag, c.flag);
    }
    // Only the first character starts the measurement.
    CardInput::NoteChange("62", t0.addSecs(5));
    EXPECT_EQ(CardInputStartTime, t0);
}

TEST_F(Visit, AWalkInsCardFillsTheNameAndAnUnknownCardClearsIt) {
    // Patient and visit 0 mean a walk-in without a registration. The registration number field
    // then stays writable and takes the card number.
    TfrmMZSF_FYXX00_REG000* w = open(0, 0, "", "1", 0);
    QLineEdit* card = w->Edit("edMZH000");
    EXPECT_FALSE(card->isReadOnly());
    card->setText("1000007000001");
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_EQ(w->Edit("edBRXM00")->text(), "刘一");
    EXPECT_EQ(w->Edit("edBRXM001")->text(), "刘一");  // the two name edits mirror each other
    EXPECT_EQ(w->Edit("edBRBLH0")->text(), "MZ0000009701");
    EXPECT_EQ(w->Edit("edCSRQ00")->text(), "1980年03月15日");
    card->setText("9999");
    w->FindPatientByCard();
    EXPECT_EQ(w->Edit("edBRXM00")->text(), "");
    EXPECT_EQ(w->Edit("edBRBLH0")->text(), "");
    // With no patient the birth date falls back to this fixed date, so the previous patient's date
    // does not stay on the screen.
    EXPECT_EQ(w->Edit("edCSRQ00")->text(), "2000年01月01日");
    EXPECT_TRUE(TfrmMZSF_FYXX00_REG000::NewRecordNumber().startsWith("HZF"));
}

TEST_F(Visit, LineChecksRefuseNegativesSelfPayAboveCashAndRatiosAboveOne) {
    // The check needs just a model with a current row, so no window is opened.
    FeeEntryModel m;
    m.rows.SetCell(FeeCol::Name, 1, "项目");
    m.rows.AppendRow();
    m.CurrentRow = 1;
    // Each case starts from a price of 10. Self-pay of 10.01 against cash of 10 breaks the second
    // rule by one cent, while 10 against 10 is still accepted.
    struct Case {
        const char *qty, *cash, *self, *ratio;
        bool ok;
        const char* message;
    } cases[] = {
        {"1", "10", "10", "1", true, ""},
        {"1", "10", "10.01", "1", false, "自费额出现错误，非法操作！请重新输入！"},
        {"-1", "10", "0", "1", false, "金额出现负值，非法操作！请重新输入！"},
        // 1.01 splits the account part below zero, which the first check already refuses.
        {"1", "10", "0", "1.01", false, "金额出现负值，非法操作！请重新输入！"},
    };
    for (const Case& c : cases) {
        // All the cells are written again for each case, because a refused check changes the line.
        m.rows.SetCell(FeeCol::Qty, 1, c.qty);
        m.rows.SetCell(FeeCol::Price, 1, "10");
        // The amount follows the quantity: "-1" gives -10, which is the negative value that case
        // is about.
        m.rows.SetCell(FeeCol::Amount, 1, QString("%1").arg(QString(c.qty).toInt() * 10));
        m.rows.SetCell(FeeCol::Cash, 1, c.cash);
        m.rows.SetCell(FeeCol::Account, 1, "0");
        m.rows.SetCell(FeeCol::Other, 1, "0");
        m.rows.SetCell(FeeCol::SelfPay, 1, c.self);
        m.rows.SetHidden(FeeHid::Ratio, 1, c.ratio);
        const FeeLineCheck r = CheckCurrentLine(m, "");
        EXPECT_EQ(r.ok, c.ok) << c.self << " " << c.ratio;
        EXPECT_EQ(r.message, QString(c.message));
        // A refused line has its self-pay set to "0", so the bad figure does not stay in the row.
        if (!c.ok) { EXPECT_EQ(m.rows.Cell(FeeCol::SelfPay, 1), "0"); }
    }
}

TEST_F(Visit, QuantityChangeRefusesBadNumbersAndAHeldPrescription) {
    // "1e3" is refused although it can be read as a number, and an empty entry is accepted as
    // zero.
    struct Case {
        const char* typed;
        bool ok;
        const char* stored;
    } cases[] = {{"1e3", false, ""}, {"-5", false, ""}, {"", true, "0"}, {"3", true, "3"}};
    for (const Case& c : cases) {
        // A copy, because an accepted entry may be rewritten in place: "" comes back as "0".
        QString t = c.typed;
        EXPECT_EQ(OrderPickers::QuantityAccepted(t), c.ok) << c.typed;
        if (c.ok) { EXPECT_EQ(t, c.stored); }
    }
    TfrmZYSF_YFCFXX_ADD000 picker;
    picker.edGHH000->setText("000000009701");
    picker.LoadPrescriptions(9701);
    ASSERT_EQ(picker.Prescriptions()->rowCount(), 2);
    picker.Prescriptions()->setCurrentCell(0, 0);
    picker.EditQuantityClick();
    picker.QuantityEdit()->setText("-5");
    picker.SaveQuantityClick();
    EXPECT_TRUE(boxTexts().contains("非法数值,请重新输入!"));
    picker.QuantityEdit()->setText("4");
    picker.SaveQuantityClick();
    EXPECT_EQ(testdb::scalar("select ypzsl0::int from YF_MZCFMX where CFID00 = 7000201"), "4");  // committed on its own

    // This desk must stay connected to the end of the test, since the lock of a closed session
    // counts as free.
    auto other = std::make_unique<DbConnection>("OtherDesk2", DbConnection::Mode::AutoCommit);
    other->open(testdb::params());
    other->execute("select * from SF_YF_MZCF00_SD(array[7000101]::numeric[], '1', 9999, 1, 'DESK-B')");
    picker.Prescriptions()->setCurrentCell(0, 0);
    picker.EditQuantityClick();
    picker.QuantityEdit()->setText("6");
    picker.SaveQuantityClick();
    // Still the 4 saved before: the refused 6 was not written.
    EXPECT_EQ(testdb::scalar("select ypzsl0::int from YF_MZCFMX where CFID00 = 7000201"), "4");
    EXPECT_TRUE(boxTexts().contains("该处方正在其他收费窗口(DESK-B)收费,不能修改数量!"));
}

TEST_F(Visit, AnOrderLineEditIsCommittedAloneAndRefusedValuesStayOpen) {
    TfrmZYSF_YJDJXX_ADD000 picker;
    picker.LoadOrders(9701);
    ASSERT_EQ(picker.Orders()->rowCount(), 2);
    // Choosing the second order fills the line table with that order's two lines.
    picker.Orders()->setCurrentCell(1, 0);
    ASSERT_EQ(picker.Lines()->rowCount(), 2);
    picker.Lines()->setCurrentCell(0, 0);

    TfrmZYSF_YJJJ00_EDIT00 editor;
    editor.SetMode("修改");
    // LineId names the database row to change; the fields below are filled by hand because the
    // editor is not opened from the picker.
    editor.LineId = 7000402;
    editor.Field("edYJDJH0")->setText("7000302");
    editor.Field("edSFXM00")->setText("血常规");
    editor.Field("edSFXMID")->setText("1007");
    editor.Field("edSFJE00")->setText("15");
    EXPECT_TRUE(editor.Field("edSFJE00")->isReadOnly());  // a priced line changes only its count
    // Zero is refused here, unlike the prescription quantity, where an empty entry is stored as 0.
    for (const char* bad : {"1e3", "-5", "0"}) {
        // Cleared for each value, so every refusal has to raise a message of its own.
        DialogHook::clear();
        editor.Field("edSFCS00")->setText(bad);
        editor.OkClick();
        // The result is still 0 because the editor did not accept, so the same dialog can take the
        // next value.
        EXPECT_EQ(editor.result(), 0) << bad;
        EXPECT_FALSE(DialogHook::shown().isEmpty()) << bad;
    }
    editor.Field("edSFCS00")->setText("2");
    editor.OkClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select XMSL00::int from YJ_YWMX00 where ID0000 = 7000402"), "2");

    // Choosing with no row selected returns the current order and its prescription only.
    picker.Orders()->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    // The current cell stays on the first row while nothing is selected, which separates the
    // current order from the chosen ones.
    picker.Orders()->clearSelection();
    picker.OkClick();
    EXPECT_EQ(picker.CurrentOrder, "7000301");
    EXPECT_TRUE(picker.ChosenOrders.isEmpty());
}


TEST_F(Visit, PastThreeHundredDocumentsTheRestIsRefusedWholeAndUnlocked) {
    // Makes 7100001 to 7100301, one more than the window accepts. The patient's own 7000104 is
    // refused for its skin test and takes no place, so the 300 are 7100001 to 7100300.
    testdb::exec("insert into YF_MZCF00 (CFLSH0, BRID00, GHH000, YFBMBH, YSGZH0) "
                 "select 7100000 + k, 9703, '000000009703', 7101, 702 from generate_series(1, 301) k");
    // One line for each prescription, numbered in step: 7200301 belongs to 7100301.
    testdb::exec("insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, LSDJ00, ypzsl0, FPXMID) "
                 "select 7200000 + k, 7100000 + k, 50001, '阿莫西林胶囊', 1, 1, 11 from generate_series(1, 301) k");
    TfrmMZSF_FYXX00_REG000* w = open(9703, 9703, "000000009703", "1", 0);
    EXPECT_EQ(DocumentImporter::PrescriptionsInGrid(w->Model()).size(), 300);
    EXPECT_EQ(rowsOf(w, "7100301"), 0);
    EXPECT_TRUE(boxTexts().contains("处方单已达300张,不能再添加!"));
    EXPECT_EQ(lockOf("7100301"), "0");
    // The last one that fits is held, while the one past the limit is neither shown nor held.
    EXPECT_EQ(lockOf("7100300"), "1");
    // A number typed with blanks is the same document.
    const int rows = w->Model().rows.LastRow();
    w->ImportDocument(" 7100001 ", "0");
    EXPECT_EQ(w->Model().rows.LastRow(), rows);
}

TEST_F(Visit, AnInsuredOrderLineWithoutMappingChargesTheUnmappedCode) {
    testdb::exec("insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, KDYS00, YJKS00) values (7000303, 9702, '000000009702', 701, 3001)");
    testdb::exec("insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (7000404, 7000303, 1001, 45, 1)");
    TfrmMZSF_FYXX00_REG000* w = open(9702, 9702, "000000009702", "3", 0);
    // Imported by hand, because the load leaves orders out unless its switch is set.
    w->ImportDocument("7000303", "1");
    int r = 1;
    while (r < w->Model().rows.LastRow() && cell(w, r, FeeCol::DocNo) != "7000303") ++r;
    // The search also stops on the last row when it finds nothing, so this makes sure the checks
    // below read the right document.
    ASSERT_EQ(cell(w, r, FeeCol::DocNo), "7000303");
    // The row is charged under the substitute code, while ItemCode keeps the order's own item
    // 1001.
    EXPECT_EQ(hidden(w, r, FeeHid::ItemId), "99000000000001");
    EXPECT_EQ(hidden(w, r, FeeHid::ItemCode), "1001");
    // An insured patient's order line is charged all cash.
    EXPECT_EQ(cell(w, r, FeeCol::Cash), cell(w, r, FeeCol::Amount));
    EXPECT_EQ(cell(w, r, FeeCol::SelfPay), cell(w, r, FeeCol::Amount));
    EXPECT_EQ(cell(w, r, FeeCol::Account), "0");
}

}  // namespace test_visitload
