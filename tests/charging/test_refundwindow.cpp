/*
 * Checks the refund rules twice: on a bare TRefundDesk, then through the refund window's buttons,
 * grids and dialogs, with rows seeded in the database. A desk test loads a visit, makes a pending
 * row current by its key, approves it, and reads back the approved rows, the settlement the refund
 * is bound to and the total. The fixtures build on each other: the rule fixture logs a cashier in,
 * the window fixture adds parameters and owned windows, the find-mode fixture adds patients.
 * Session, parameters, dialog record and tables outlive a test, so whatever a test changes has to
 * be put back.
 */
#include "charging/refundrules.h"
#include "charging/refundwindow.h"
#include "charging/visitsearch.h"
#include "foundation/loadedparameters.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "shell/windowregistry.h"
#include "simcardreader.h"
#include "testdb.h"
#include "windowshot.h"

#include <QDateEdit>
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

// The demo's refund visit: 何退款 (9771) with settlements 9770601 (the demo cashier's; two
// reversal prescriptions 9770102/9770103 of prescription 9770101, reversal order 9770302 of order
// 9770301, fee lines 9770701-9770706), 9770602 (another cashier's, line 9770707), 9770603 (handed
// in, line 9770708); 邹医保 (9772) insured; 零挂号 (9778, seeded) with a charge without registration.
namespace test_refundwindow {

// Tests compare this list whole, so a dialog nobody expected fails them as surely as a missing
// one. It grows until DialogHook::clear(), which is why many tests clear just before the click
// they examine.
QStringList texts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// Reads one column from top to bottom. Row order is part of what the tests compare, and repeats
// are kept: two approved lines of document 9770501 give it twice.
QStringList keysOf(const TApprovedRefunds& a, int column) {
    QStringList r;
    for (int i = 0; i < a.RowCount(); ++i) r << a.Cell(i, column);
    return r;
}

// A charge without registration of its own patient (the demo's 周一 is taken by other suites):
// 9778 with invoice 98776078 and its line 9770778.
void removeWalkInCharge();
void seedWalkInCharge() {
    removeWalkInCharge();  // what a failed run left
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, YBLB00) values (9778, 'MZ0000009778', '零挂号', 1, '0')");
    testdb::exec("insert into sf_jzb000 (JZDH00, PJH000, BRID00, CZY000, JZY000, HJJE00) values (9770678, 98776078, 9778, 1, 1, 12.5)");
    testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, BRID00) values (98776078, 1, 'A0098776078', 9778)");
    testdb::exec("call kv_pj_complete_papers()");
    // MZH000 '0' is what makes this a charge without registration; a desk with VisitNo "0" finds
    // it by that value and the patient number.
    testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, XM0000) values "
                 "(9770578, 9778, 9770678, 12.5, '0', 0, '零挂号')");
    testdb::exec("insert into SF_FYMX00 (MXID00, DJH000, HJJE00, XH0000, XMMC00, CXBZ00, SFYDJ0) values "
                 "(9770778, 9770578, 12.5, 1, '阿莫西林胶囊', 'Z', '1')");
}
// Deletes by key from the fee line back to the patient, the reverse of the seeding. A delete that
// matches no row does nothing, so this can run before a first seeding as well as after a test.
void removeWalkInCharge() {
    testdb::exec("delete from SF_FYMX00 where MXID00 = 9770778");
    testdb::exec("delete from SF_BRFY00 where DJH000 = 9770578");
    testdb::exec("delete from SF_PJSYQK where PJH000 = 98776078");
    testdb::exec("delete from sf_jzb000 where JZDH00 = 9770678");
    testdb::exec("delete from BM_BRXXB0 where BRID00 = 9778");
}

class RefundRules : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        // The whole session is copied because it is a global and the tests overwrite its operator;
        // TearDown assigns the copy back.
        saved_ = LoginSession;
        // Operator 1 has to match JZY000 of a settlement for the cashier rule to pass. Tests that
        // want a refusal change the settlement to operator 2 and leave the login alone.
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
    }
    void TearDown() override {
        DialogHook::clear();
        LoginSession = saved_;
        // Ends any transaction the test may have left open on the program's connection before the
        // base fixture tears down.
        dm().DBHis.commit();
        DbTest::TearDown();
    }
    // A desk on the visit, loaded.
    TRefundDesk desk(qint64 patient = 9771, const QString& visit = "000000009771", const QString& special = "N",
                     const TRefundParameters& P = TRefundParameters()) {
        TRefundDesk d;
        // Everything is set before LoadPatient because the load depends on it: with SF_SFTKZDSP
        // "Y" it approves rows at once, under the cashier rule given here.
        d.P = P;
        d.SpecialRefundFlag = special;
        // "0" stands for no insurance registration. Patient 9771 loads with it, while the insured
        // patient 9772 is refused.
        d.InsuranceRegNo = "0";
        d.VisitNo = visit;
        TRefundMessage m;
        // An EXPECT, because a GoogleTest ASSERT cannot stand in a function that returns a value.
        // After a failed load the desk is still returned and the test runs on.
        EXPECT_TRUE(d.LoadPatient(patient, m)) << m.Text.toStdString();
        return d;
    }
    TLoginSession saved_;
};

// Makes the row with that key current on its pending list; false when it is not listed.
bool select(TRefundDesk& d, int page, const QString& key) {
    // The page numbers are those ApproveSelected takes: 0 prescriptions, 1 orders, and here any
    // other number means fee lines. The key column differs by page, so a key is found only on its
    // own page.
    TPendingList& list = page == 0 ? d.Prescriptions : page == 1 ? d.Orders : d.Fees;
    const QString field = page == 0 ? "CFLSH0" : page == 1 ? "YJDJH0" : "MXID00";
    for (int i = 0; i < list.Rows.size(); ++i)
        if (list.Rows[i].value(field).toString() == key) {
            // Current is what ApproveSelected acts on. When the key is not listed it stays where
            // it was, so callers must check the result or they would approve some other row.
            list.Current = i;
            return true;
        }
    return false;
}

// A row without the field gives an empty string, not a shorter list, so a misspelt field name
// shows up as a mismatch.
QStringList listed(const TPendingList& list, const char* field) {
    QStringList r;
    for (const QVariantMap& m : list.Rows) r << m.value(QString::fromLatin1(field)).toString();
    return r;
}

// The fee list holds lines the rules will refuse, such as 9770705 to 9770708: loading does not
// filter them, approving does. Reversal prescriptions come with their amounts already negative.
TEST_F(RefundRules, TheVisitListsItsPendingItemsWithTheServingSerial) {
    TRefundDesk d = desk();
    EXPECT_EQ(listed(d.Prescriptions, "CFLSH0"), (QStringList{"9770102", "9770103"}));
    EXPECT_EQ(listed(d.Prescriptions, "CFZJE0"), (QStringList{"-12.50", "-12.50"}));
    EXPECT_EQ(listed(d.Orders, "YJDJH0"), QStringList{"9770302"});
    EXPECT_EQ(listed(d.Fees, "MXID00"),
              (QStringList{"9770701", "9770702", "9770703", "9770704", "9770705", "9770706", "9770707", "9770708"}));
    // the settlement's paper was reprinted: the serial is the reprint's
    EXPECT_EQ(d.Prescriptions.Rows[0].value("PJXH00").toString(), "A0098776011");
    EXPECT_EQ(d.Fees.Rows[6].value("PJXH00").toString(), "A0098776002");
    EXPECT_EQ(d.AccountCategory, 0);
    EXPECT_FALSE(d.InsuredVisit);
}

// The approval rules, one case a row: the parameters, the refund kind, the approvals made in turn
// (page and key) and what each answers, then the approved documents (column 2), the settlement and
// the total.
struct TApprovalCase {
    // Goes to SCOPED_TRACE, so a failure inside the shared loop says which case it belongs to.
    const char* name;
    const char* cashierRule;   // SF_TKPAR0_CZY000
    const char* handedInRule;  // SF_YJKTKZYXTSTK
    const char* special;       // SpecialRefundFlag
    // The steps run in order on one desk, so an earlier approval decides the settlement a later
    // one is measured against. "other" and "handedIn" are short forms of two long messages and are
    // expanded in the loop.
    QList<std::tuple<int, const char*, const char*>> steps;  // page, key, message ("" approved)
    // One entry for each approved row in order of approval, so approving one reversal can give two
    // entries and two lines of one document repeat its number.
    QStringList approved;
    // The settlement the desk is bound to after the last step. It can be set with nothing
    // approved: a fee line refused by the cashier or hand-in rule leaves its settlement behind,
    // while a line refused for its own state leaves 0.
    qint64 settlement;
    // Money paid back is negative. The text is compared at two decimals, so an empty list gives
    // "0.00".
    const char* total;
};

// A new rule case needs just a row in the table; the loop builds the parameters, runs the steps
// and checks documents, settlement and total in the same way for all of them.
TEST_F(RefundRules, TheApprovalRules) {
    const QString other = "您的身份非法,系统设定要求冲销操作应该由原结算的操作员(演示审核员)进行冲销!";
    const QString handedIn = "您所选择的退款的项目已被缴款登记过,请使用[门诊费用特殊退款处理]进行退款!";
    const QString sameOnly = "退款只能是同一次结算的费用!";
    const QList<TApprovalCase> cases = {
        {"one reversal approves every reversal of its prescription", "Y", "N", "N",
         {{0, "9770103", ""}}, {"9770102", "9770103"}, 9770601, "-25.00"},
        {"a fee line and the prescription's order of the same settlement", "Y", "N", "N",
         {{0, "9770102", ""}, {1, "9770302", ""}, {2, "9770703", ""}}, {"9770102", "9770103", "9770302", "9770501"},
         9770601, "-68.00"},
        {"a line of another settlement is refused", "Y", "N", "N",
         {{2, "9770701", ""}, {2, "9770708", "退款只能是同一次结算的费用!"}}, {"9770501"}, 9770601, "-25.00"},
        {"a prescription of another settlement is refused", "N", "N", "N",
         {{2, "9770707", ""}, {0, "9770102", "退款只能是同一次结算的费用!"}}, {"9770502"}, 9770602, "-8.00"},
        {"another cashier's settlement is refused", "Y", "N", "N",
         {{2, "9770707", "other"}}, {}, 9770602, "0.00"},
        {"another cashier's settlement by the special refund", "Y", "N", "Y",
         {{2, "9770707", ""}}, {"9770502"}, 9770602, "-8.00"},
        {"another cashier's settlement without the cashier rule", "N", "N", "N",
         {{2, "9770707", ""}}, {"9770502"}, 9770602, "-8.00"},
        {"a handed-in settlement is refused", "Y", "Y", "N",
         {{2, "9770708", "handedIn"}}, {}, 9770603, "0.00"},
        {"a handed-in settlement by the special refund", "Y", "Y", "Y",
         {{2, "9770708", ""}}, {"9770503"}, 9770603, "-10.00"},
        {"a handed-in settlement without the hand-in rule", "Y", "N", "N",
         {{2, "9770708", ""}}, {"9770503"}, 9770603, "-10.00"},
        {"a line not charged at the cashier", "Y", "N", "N",
         {{2, "9770705", "您所选择的退款的项目不是收费处登记的,请重新选择项目进行退款!"}}, {}, 0, "0.00"},
        {"a line refunded already", "Y", "N", "N",
         {{2, "9770706", "您所选择的退款的项目已被退款,请重新选择项目进行退款!"}}, {}, 0, "0.00"},
        {"a reduction line refunds its amount negated", "Y", "N", "N",
         {{2, "9770703", ""}, {2, "9770704", ""}}, {"9770501", "9770501"}, 9770601, "-26.00"},
    };
    for (const TApprovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRefundParameters P;
        P.SF_TKPAR0_CZY000 = c.cashierRule;
        P.SF_YJKTKZYXTSTK = c.handedInRule;
        // A new desk for each case, so neither approvals nor a bound settlement carry over from
        // the case before.
        TRefundDesk d = desk(9771, "000000009771", c.special, P);
        for (const auto& [page, key, expected] : c.steps) {
            // Has to stop the test: with the key not listed, the approval would go to whatever row
            // is current and the later checks would mislead.
            ASSERT_TRUE(select(d, page, key)) << key;
            const QString want = QString::fromUtf8(expected) == "other"      ? other
                                 : QString::fromUtf8(expected) == "handedIn" ? handedIn
                                                                              : QString::fromUtf8(expected);
            EXPECT_EQ(d.ApproveSelected(page).Text, want) << key;
            // an approved item leaves its pending list; a refused one stays
            EXPECT_EQ(select(d, page, key), !want.isEmpty()) << key;
        }
        EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Document), c.approved);
        EXPECT_EQ(d.Approved.RefundSettlementNo, c.settlement);
        EXPECT_EQ(d.Approved.Total().toString(2), QString::fromLatin1(c.total));
        Q_UNUSED(sameOnly);
    }
}

// Column 7 of a fee row is the line's amount negated in money: a minus sign before a reduction
// line's "-2.00" would read as nothing and the total would be wrong.
TEST_F(RefundRules, AFeeRowsAmountIsTheLineNegated) {
    TRefundDesk d = desk();
    ASSERT_TRUE(select(d, 2, "9770704"));
    EXPECT_TRUE(d.ApproveSelected(2).IsEmpty());
    ASSERT_TRUE(select(d, 2, "9770703"));
    EXPECT_TRUE(d.ApproveSelected(2).IsEmpty());
    EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Amount), (QStringList{"2.00", "-28.00"}));
    EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Key), (QStringList{"9770704", "9770703"}));
    EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Type), (QStringList{"静脉注射(减免)", "静脉注射"}));
    EXPECT_EQ(d.Approved.Total(), Money::fromYuan(-26));
}

// The pages differ after a cashier refusal: a refused prescription leaves the settlement at 0, a
// refused order leaves 9770601 bound although nothing is approved. An undo on the empty list then
// resets it.
TEST_F(RefundRules, ARejectedCashierForgetsThePrescriptionsSettlementOnly) {
    // Makes operator 2 the settlement's cashier while operator 1 is logged in. The last line sets
    // it back, since other tests approve this settlement as operator 1.
    testdb::exec("update sf_jzb000 set JZY000 = 2 where JZDH00 = 9770601");
    TRefundDesk d = desk();
    ASSERT_TRUE(select(d, 0, "9770102"));
    EXPECT_TRUE(d.ApproveSelected(0).Text.contains("演示审核员"));
    EXPECT_EQ(d.Approved.RefundSettlementNo, 0);  // a prescription of another settlement may follow
    ASSERT_TRUE(select(d, 1, "9770302"));
    EXPECT_TRUE(d.ApproveSelected(1).Text.contains("演示审核员"));
    EXPECT_EQ(d.Approved.RefundSettlementNo, 9770601);  // kept until the undo forgets it
    ASSERT_TRUE(select(d, 2, "9770707"));
    EXPECT_EQ(d.ApproveSelected(2).Text, "退款只能是同一次结算的费用!");
    // -1 means no row is picked. With nothing approved the undo answers with this message and
    // still clears the bound settlement.
    EXPECT_EQ(d.UndoApproved(-1).Text, "没有审批项目可以撤消!");
    EXPECT_EQ(d.Approved.RefundSettlementNo, 0);
    testdb::exec("update sf_jzb000 set JZY000 = 1 where JZDH00 = 9770601");
}

// Undo takes a row number of the approved list, and the rows below move up after it. A
// prescription goes back with all its reversals, a fee line goes back alone, and what is taken
// back is pending again.
TEST_F(RefundRules, UndoTakesBackAWholePrescriptionOrOneLine) {
    TRefundDesk d = desk();
    ASSERT_TRUE(select(d, 0, "9770102"));
    d.ApproveSelected(0);
    ASSERT_TRUE(select(d, 2, "9770701"));
    d.ApproveSelected(2);
    ASSERT_TRUE(select(d, 2, "9770702"));
    d.ApproveSelected(2);
    EXPECT_TRUE(d.Prescriptions.Rows.isEmpty());
    // the second reversal's row takes both back
    EXPECT_TRUE(d.UndoApproved(1).IsEmpty());
    EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Key), (QStringList{"9770701", "9770702"}));
    EXPECT_EQ(listed(d.Prescriptions, "CFLSH0"), (QStringList{"9770102", "9770103"}));
    EXPECT_TRUE(d.UndoApproved(0).IsEmpty());
    EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Key), QStringList{"9770702"});
    EXPECT_TRUE(select(d, 2, "9770701"));
    // The settlement stays bound while an approved row is left, so lines of another settlement are
    // still refused.
    EXPECT_EQ(d.Approved.RefundSettlementNo, 9770601);
    // The undo has worked here although it returns a message: taking back the last row reports the
    // empty list. A non-empty message from UndoApproved is therefore no sign of failure.
    EXPECT_EQ(d.UndoApproved(0).Text, "没有审批项目可以撤消!");  // the last one
    EXPECT_EQ(d.Approved.RefundSettlementNo, 0);
    EXPECT_EQ(d.Approved.Total(), Money());
}

// Approval happens inside LoadPatient, so the desk comes back with rows approved and its first two
// lists empty. Fee lines are not taken, even those of the same settlement.
TEST_F(RefundRules, AutoApprovalTakesTheOwnSettlementsPrescriptionsAndOrders) {
    TRefundParameters P;
    P.SF_SFTKZDSP = "Y";
    TRefundDesk d = desk(9771, "000000009771", "N", P);
    EXPECT_EQ(keysOf(d.Approved, TApprovedRefunds::Document), (QStringList{"9770102", "9770103", "9770302"}));
    EXPECT_TRUE(d.Prescriptions.Rows.isEmpty());
    EXPECT_TRUE(d.Orders.Rows.isEmpty());
    // Two reversals of -12.50 and the order's -15.00.
    EXPECT_EQ(d.Approved.Total().toString(2), "-40.00");
    // another cashier's settlement: nothing approved, nothing remembered
    testdb::exec("update sf_jzb000 set JZY000 = 2 where JZDH00 = 9770601");
    TRefundDesk o = desk(9771, "000000009771", "N", P);
    // The load itself still succeeds; the cashier rule just keeps the automatic approval from
    // taking anything, and both prescriptions stay pending.
    EXPECT_EQ(o.Approved.RowCount(), 0);
    EXPECT_EQ(o.Approved.RefundSettlementNo, 0);
    EXPECT_EQ(o.Prescriptions.Rows.size(), 2);
    testdb::exec("update sf_jzb000 set JZY000 = 1 where JZDH00 = 9770601");
}

// A charge without registration ("0") lists that patient's charges without a visit only.
TEST_F(RefundRules, AChargeWithoutRegistrationKeepsToItsPatient) {
    seedWalkInCharge();
    // The visit number "0" does not identify a patient, so the patient number has to narrow the
    // lists.
    TRefundDesk d = desk(9778, "0");
    EXPECT_EQ(listed(d.Fees, "MXID00"), QStringList{"9770778"});
    EXPECT_TRUE(d.Prescriptions.Rows.isEmpty());
    ASSERT_TRUE(select(d, 2, "9770778"));
    EXPECT_EQ(d.Fees.CurrentRow()->value("PJXH00").toString(), "A0098776078");
    EXPECT_TRUE(d.ApproveSelected(2).IsEmpty());
    EXPECT_EQ(d.Approved.Total().toString(2), "-12.50");
    // 何退款's visit lists none of it
    TRefundDesk h = desk();
    EXPECT_FALSE(listed(h.Fees, "MXID00").contains("9770778"));
    removeWalkInCharge();
}

// One desk goes through a chain of loads, each step changing what the next answer depends on.
// LoadPatient returns false and fills the message when it refuses, and the same desk can be loaded
// again afterwards.
TEST_F(RefundRules, ALoadRefusesIncompletePatientsAndInsurance) {
    TRefundDesk d;
    d.InsuranceRegNo = "0";
    d.VisitNo = "000000009771";
    TRefundMessage m;
    EXPECT_FALSE(d.LoadPatient(97719999, m));
    EXPECT_EQ(m.Text, "该病人数据不完整,请与系统管理员联系！");
    EXPECT_EQ(m.Caption, "操作失败");
    // an insured patient's visit without an insurance registration
    d.VisitNo = "000000009772";
    EXPECT_FALSE(d.LoadPatient(9772, m));
    EXPECT_EQ(m.Text, "该病人是医保病人，但系统查找不到该病人对应的医保挂号号信息，请与系统管理员联系！");
    // ... is loaded when his state has its rule
    testdb::exec("insert into BM_BRZTQK (YBZXLB, YBBRLB, FBBH00) values ('A', '离休', 3)");
    d.P.SF_YBGHZTQKMC = "离休";
    EXPECT_TRUE(d.LoadPatient(9772, m)) << m.Text.toStdString();
    // The inserted row pairs state A with class 3, so A with 3 is found and A with 1 is not.
    EXPECT_TRUE(d.HasInsuredStateRule("A", "3"));
    EXPECT_FALSE(d.HasInsuredStateRule("A", "1"));
    testdb::exec("delete from BM_BRZTQK where YBZXLB = 'A' and YBBRLB = '离休'");
    // the insured visit with its registration reads the centre
    d.P.SF_YBGHZTQKMC.clear();
    d.InsuranceRegNo = "YBGH9772";
    EXPECT_TRUE(d.LoadPatient(9772, m)) << m.Text.toStdString();
    EXPECT_TRUE(d.InsuredVisit);
    EXPECT_EQ(d.CentreName, "市医保中心");
    EXPECT_EQ(d.InsuranceId, "YB0009772");
    EXPECT_EQ(listed(d.Fees, "MXID00"), QStringList{"9770709"});
    // a class without its ic_ybbrlb row
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'QQ' where BRID00 = 9772");
    EXPECT_FALSE(d.LoadPatient(9772, m));
    EXPECT_EQ(m.Text, "系统表数据不完整,在IC_YBBRLB表中查找不到该医保病人对应的医保中心名称！");
    testdb::exec("update BM_BRXXB0 set YBLB00 = 'A' where BRID00 = 9772");
}

// ---- the window ------------------------------------------------------------------------------

class RefundWindow : public RefundRules {
protected:
    void SetUp() override {
        RefundRules::SetUp();
        // Saved before the first change, so TearDown restores what was loaded and not the values
        // set here.
        savedParams_ = LoadedParameters;
        // With "Y" the window shows the patient panel and takes its visit from the caller; find
        // mode sets "N" instead.
        LoadedParameters.SF_MZFYGZTFCL = "Y";
        // Keeps the load from approving anything, so tests start with full pending lists. A test
        // of automatic approval sets "Y" before it opens the window.
        LoadedParameters.SF_SFTKZDSP = "N";
        LoadedParameters.SF_TKPAR0_CZY000 = "Y";
        LoadedParameters.SF_YJKTKZYXTSTK = "Y";
        LoadedParameters.SF_PJHSC0 = "0";
    }
    void TearDown() override {
        // The windows go before the parameters are restored, so none of them outlives the settings
        // it was opened with.
        for (auto& w : windows_)
            if (w) {
                // Leaving with approved rows raises a question, so the approvals are dropped
                // before the window is deleted.
                w->MutableDesk().Approved.Clear();
                delete w.data();
            }
        LoadedParameters = savedParams_;
        RefundRules::TearDown();
    }
    // As the visit search opens it.
    TfrmMZSF_FYXX00_TuiKuan* open(const QString& special = "N") {
        // The window is created by class name, and its arguments are pairs of a name and a text:
        // the special refund flag, patient, visit, the header fields, and LoadPatient with the
        // number to load.
        TWindowRequest r;
        r.className = "TfrmMZSF_FYXX00_TuiKuan";
        r.args = {{"SetTKSFBXZBR_Tuikuan", special}, {"PatientId", "9771"},      {"InsuranceRegNo", "0"},
                  {"edICKH01", ""},                  {"edMZH000", "000000009771"}, {"edBRXM00", "何退款"},
                  {"edXB0000", "女"},                {"edCSRQ00", "一九七九年四月二日"}, {"edFBBH00", "1"},
                  {"edFBMC00", "自费"},              {"edBRBLH0", "MZ0000009771"}, {"edGHKS00", "内科"},
                  {"edGHKSBH", "2001"},              {"edGHLB00", "普通"},         {"edJFLBID", "0"},
                  {"edBRLB00", "现金结算"},          {"LoadPatient", "9771"}};
        // The cast gives null if no window was made or it is of another class; the tests assert on
        // the result before using it.
        auto* w = qobject_cast<TfrmMZSF_FYXX00_TuiKuan*>(CreateRegisteredWindow(r));
        dm().DBHis.commit();
        if (w) {
            // Tests look at isVisible() after the window was closed, which needs the object to
            // survive the close. The fixture deletes it instead.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            windows_ << w;
            w->show();
            // Lets events queued by show() run, so grids and buttons are settled before a test
            // reads them.
            QApplication::processEvents();
        }
        return w;
    }
    // A cell without an item gives an empty string, so positions in the list stay equal to grid
    // rows; tests use indexOf on it to find the row to select.
    static QStringList column(QTableWidget* g, int c) {
        QStringList r;
        for (int i = 0; i < g->rowCount(); ++i) r << (g->item(i, c) ? g->item(i, c)->text() : QString());
        return r;
    }
    TLoadedParameters savedParams_;
    // QPointer turns null when a window is destroyed elsewhere, which keeps TearDown from deleting
    // it twice.
    QList<QPointer<TfrmMZSF_FYXX00_TuiKuan>> windows_;
};

// Walks one window through the whole course: approve by button, approve by double click, a
// refusal, an undo on page 3, then leaving with No and with Yes. Each total builds on the steps
// before, so their order matters.
TEST_F(RefundWindow, ApprovesByButtonAndDoubleClickAndUndoesOnTheApprovedPage) {
    TfrmMZSF_FYXX00_TuiKuan* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Panel_xx->isVisible());
    EXPECT_FALSE(w->Panel_look->isVisible());
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(column(w->DBGridEh1, 1), (QStringList{"9770102", "9770103"}));
    EXPECT_EQ(w->DBGrid6->rowCount(), 1);  // the current reversal's line
    EXPECT_EQ(w->btnShengPi->text(), "审批(&P)");
    EXPECT_FALSE(w->btnOK->isEnabled());
    // The first reversal is current, and one click approves both reversals of its prescription:
    // twice -12.50 is -25.00.
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
    EXPECT_FALSE(w->btnShengPi->isEnabled());  // nothing left to approve on the page
    EXPECT_EQ(w->edTKJEHJ->text(), "-25.00");
    // a fee line by double click on its row
    w->PageControl1->setCurrentIndex(2);
    EXPECT_TRUE(w->btnShengPi->isEnabled());
    const int row = column(w->DBGridEh3, 5).indexOf("静脉注射(减免)");
    ASSERT_GE(row, 0);
    w->DBGridEh3->setCurrentCell(row, 0);
    EXPECT_EQ(w->DBGrid2->rowCount(), 3);  // the settlement's lines
    // as a mouse gives it: press, release, the double click, release
    const QPoint at = w->DBGridEh3->visualItemRect(w->DBGridEh3->item(row, 0)).center();
    // Item views take mouse events on their viewport, and visualItemRect gives viewport
    // coordinates; sent to the grid itself, the clicks would not reach the row.
    QWidget* v = w->DBGridEh3->viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, at);
    QTest::mouseRelease(v, Qt::LeftButton, {}, at);
    QTest::mouseDClick(v, Qt::LeftButton, {}, at);
    QTest::mouseRelease(v, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    // The reduction line adds 2.00 to -25.00. The exact sum also shows that the double click
    // approved one line and not a second one.
    EXPECT_EQ(w->edTKJEHJ->text(), "-23.00");
    // another cashier's line is refused with his name
    DialogHook::clear();
    w->DBGridEh3->setCurrentCell(column(w->DBGridEh3, 5).indexOf("换药"), 0);
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    // The approvals have bound the refund to settlement 9770601, so the settlement check answers
    // before the cashier check has its turn.
    EXPECT_EQ(texts(), QStringList{"退款只能是同一次结算的费用!"});
    // Page 3 holds the approved rows. There the approve button becomes the undo button, and the
    // refund button is enabled.
    w->PageControl1->setCurrentIndex(3);
    EXPECT_EQ(w->btnShengPi->text(), "撤消审批(&P)");
    EXPECT_TRUE(w->btnOK->isEnabled());  // the approved page refunds
    EXPECT_EQ(column(w->SGridSFXM00, 7), (QStringList{"-12.50", "-12.50", "2.00"}));
    EXPECT_EQ(column(w->SGridSFXM00, 9), (QStringList{"A0098776011", "A0098776011", "A0098776011"}));
    EXPECT_EQ(w->SGridSFXM00->horizontalHeaderItem(8)->text(), "项目类别");
    SaveWindowShot(*w, "refund-window-approved.png");
    // Row 2 is the reduction line; without its 2.00 the total goes from -23.00 back to -25.00.
    w->SGridSFXM00->setCurrentCell(2, 1);
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    EXPECT_EQ(w->edTKJEHJ->text(), "-25.00");
    EXPECT_EQ(w->SGridSFXM00->rowCount(), 2);
    // leaving with approved rows asks; No keeps the window and its approvals
    DialogHook::clear();
    // The answer has to be queued before the click, because the dialog is raised and answered
    // while the click is handled. False is No, true is Yes.
    DialogHook::pushAnswer(false);
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(texts(), QStringList{"确定取消病人费用退款操作吗?若退出,您所审批的项目将自动失效!"});
    EXPECT_TRUE(w->isVisible());
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
}

// The special refund through the visit search, as 门诊费用特殊退款处理 opens it: the visit's
// registration number, Enter on the visit, and the refund window takes the flag and the visit.
TEST_F(RefundWindow, TheSearchOpensTheSpecialRefundForTheVisit) {
    auto* s = new TfrmMZSF_FYXX00_Search;
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    s->SetMode("退款");
    s->SetTKSFBXZBR_Search("Y");
    s->show();
    s->PageControl1->setCurrentIndex(1);
    s->edGHH000->setText("000000009771");
    s->ListVisits();
    // Exactly one row has to be listed, because Enter opens whichever visit is current.
    ASSERT_EQ(s->Rows().size(), 1);
    QTest::keyClick(s->DBGrid1, Qt::Key_Return);
    QApplication::processEvents();
    TfrmMZSF_FYXX00_TuiKuan* w = nullptr;
    // The search opens the refund window itself and hands nothing back, so the test looks for it
    // among the top-level widgets. Hidden ones are passed over, as they cannot be the one just
    // opened.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TfrmMZSF_FYXX00_TuiKuan*>(t); r && r->isVisible()) w = r;
    ASSERT_TRUE(w) << texts().join('|').toStdString();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // From here TearDown owns the window like those from open(), and clears its approvals before
    // deleting it.
    windows_ << w;
    EXPECT_EQ(w->Desk().SpecialRefundFlag, "Y");
    EXPECT_EQ(w->edBRXM00->text(), "何退款");
    EXPECT_EQ(w->edGHKSBH->text(), "2001");
    // the handed-in settlement's line is approved by the special refund
    w->SelectPendingRow(2, column(w->DBGridEh3, 5).indexOf("肌肉注射"));
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    EXPECT_EQ(w->edTKJEHJ->text(), "-10.00");
    SaveWindowShot(*w, "refund-window-special.png");
    delete s;
}

// The counterpart of leaving with approved rows: no answer is queued, and the window has to close
// without a question.
TEST_F(RefundWindow, LeavingWithNothingApprovedAsksNothing) {
    TfrmMZSF_FYXX00_TuiKuan* w = open();
    ASSERT_TRUE(w);
    DialogHook::clear();
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(RefundWindow, AutoApprovalOpensOnTheApprovedPage) {
    // Has to be set before open(), because the approval takes place while the window loads the
    // patient.
    LoadedParameters.SF_SFTKZDSP = "Y";
    TfrmMZSF_FYXX00_TuiKuan* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->PageControl1->currentIndex(), 3);
    EXPECT_EQ(column(w->SGridSFXM00, 2), (QStringList{"9770102", "9770103", "9770302"}));
    EXPECT_EQ(column(w->SGridSFXM00, 8), (QStringList{"处方退款", "处方退款", "医技项目退款"}));
    EXPECT_EQ(w->edTKJEHJ->text(), "-40.00");
}

// The undo with no approved row picked takes back the first row, and the list it came from shows
// its items again; the last row taken back says nothing is left to undo.
TEST_F(RefundWindow, AnUndoWithoutAPickedRowShowsTheFirstRowsListAgain) {
    LoadedParameters.SF_SFTKZDSP = "Y";
    TfrmMZSF_FYXX00_TuiKuan* w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->PageControl1->currentIndex(), 3);
    ASSERT_EQ(w->DBGridEh1->rowCount(), 0);
    DialogHook::clear();
    // No row was picked since opening, so the undo falls back to row 0. That is a prescription, so
    // both reversals go: -40.00 less -25.00 leaves -15.00.
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    EXPECT_EQ(column(w->SGridSFXM00, 2), QStringList{"9770302"});
    EXPECT_EQ(column(w->DBGridEh1, 1), (QStringList{"9770102", "9770103"}));
    EXPECT_EQ(w->edTKJEHJ->text(), "-15.00");
    EXPECT_TRUE(texts().isEmpty());
    // Takes back the order, the last row left. The message appears although the undo worked, and
    // the bound settlement is cleared with it.
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    EXPECT_EQ(w->SGridSFXM00->rowCount(), 0);
    EXPECT_EQ(column(w->DBGridEh2, 1), QStringList{"9770302"});
    EXPECT_EQ(w->edTKJEHJ->text(), "0.00");
    EXPECT_EQ(texts(), QStringList{"没有审批项目可以撤消!"});
    EXPECT_EQ(w->Desk().Approved.RefundSettlementNo, 0);
}

// The same line under the same parameters, opened twice; the flag alone decides between the
// refusal and an approval of -10.00.
TEST_F(RefundWindow, TheSpecialRefundApprovesAHandedInSettlement) {
    for (const char* special : {"N", "Y"}) {
        SCOPED_TRACE(special);
        TfrmMZSF_FYXX00_TuiKuan* w = open(special);
        ASSERT_TRUE(w);
        DialogHook::clear();
        // Column 5 holds the item name. Finding the row by name keeps the test independent of the
        // order in the grid.
        w->SelectPendingRow(2, column(w->DBGridEh3, 5).indexOf("肌肉注射"));
        QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
        if (QString(special) == "N") {
            EXPECT_EQ(texts(), QStringList{"您所选择的退款的项目已被缴款登记过,请使用[门诊费用特殊退款处理]进行退款!"});
            EXPECT_EQ(w->edTKJEHJ->text(), "0.00");
        } else {
            EXPECT_TRUE(texts().isEmpty());
            EXPECT_EQ(w->edTKJEHJ->text(), "-10.00");
        }
    }
}

TEST_F(RefundWindow, AMissingPatientClosesTheWindow) {
    TWindowRequest r;
    r.className = "TfrmMZSF_FYXX00_TuiKuan";
    r.args = {{"PatientId", "97719999"}, {"InsuranceRegNo", "0"}, {"edMZH000", "000000009771"}, {"LoadPatient", "97719999"}};
    // This window keeps its own close behaviour and may delete itself, so it is held by a
    // QPointer; deleting a null pointer afterwards does nothing.
    QPointer<QWidget> w = CreateRegisteredWindow(r);
    ASSERT_TRUE(w);
    w->show();
    // The close may come through the event loop after show(), so the test waits up to five seconds
    // for the window to be hidden or gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w || !w->isVisible(); }, 5000));
    EXPECT_EQ(texts(), QStringList{"该病人数据不完整,请与系统管理员联系！"});
    delete w.data();
}

// ---- find mode -------------------------------------------------------------------------------

class RefundFindMode : public RefundWindow {
protected:
    void SetUp() override {
        RefundWindow::SetUp();
        // Overrides the "Y" the base has just set. The base saved the parameters earlier, so its
        // TearDown restores this one too.
        LoadedParameters.SF_MZFYGZTFCL = "N";
        // two patients of one name, each with a settled line of today's visit
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values "
            "(9776, 'MZ0000009776', '同名人', '男', '19700101', 1, '0'), (9777, 'MZ0000009777', '同名人', '女', '19900101', 1, '0')");
        // The visits are dated today because the search's start date is today when the window
        // opens; a fixed date would drop out of the range.
        testdb::exec(
            "insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHKS00, GHLB00, THBZ00, GHYXTS, FBBH00) values "
            "(9776, '000000009776', 9776, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 1, 1),"
            "(9777, '000000009777', 9777, '0', to_char(current_date, 'YYYYMMDD'), 2001, '1', '1', 1, 1)");
        testdb::exec("insert into sf_jzb000 (JZDH00, PJH000, BRID00, CZY000, JZY000, HJJE00) values "
                     "(9770676, 98776076, 9776, 1, 1, 6), (9770677, 98776077, 9777, 1, 1, 7)");
        testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, BRID00) values "
                     "(98776076, 1, 'A0098776076', 9776), (98776077, 1, 'A0098776077', 9777)");
        testdb::exec("call kv_pj_complete_papers()");
        testdb::exec("insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, XM0000) values "
                     "(9770576, 9776, 9770676, 6, '000000009776', 0, '同名人'), (9770577, 9777, 9770677, 7, '000000009777', 0, '同名人')");
        testdb::exec("insert into SF_FYMX00 (MXID00, DJH000, HJJE00, XH0000, XMMC00, CXBZ00, SFYDJ0) values "
                     "(9770776, 9770576, 6, 1, '换药', 'Z', '1'), (9770777, 9770577, 7, 1, '换药', 'Z', '1')");
    }
    void TearDown() override {
        // The base goes first, so the windows are deleted before the rows they have loaded are
        // taken away.
        RefundWindow::TearDown();
        testdb::exec("delete from SF_FYMX00 where MXID00 in (9770776, 9770777)");
        testdb::exec("delete from SF_BRFY00 where DJH000 in (9770576, 9770577)");
        testdb::exec("delete from SF_PJSYQK where PJH000 in (98776076, 98776077)");
        testdb::exec("delete from sf_jzb000 where JZDH00 in (9770676, 9770677)");
        testdb::exec("delete from SF_BRXXB0 where GHID00 in (9776, 9777)");
        testdb::exec("delete from BM_BRXXB0 where BRID00 in (9776, 9777)");
    }
    // As the main menu opens it in find mode.
    TfrmMZSF_FYXX00_TuiKuan* openFind() {
        TWindowRequest r;
        r.className = "TfrmMZSF_FYXX00_TuiKuan";
        // The request carries no arguments: no patient is loaded, and the parameter set in SetUp
        // makes the window open with its search panel.
        auto* w = qobject_cast<TfrmMZSF_FYXX00_TuiKuan*>(CreateRegisteredWindow(r));
        if (!w) return nullptr;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        windows_ << w;
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Sets all three fields each time, because a found visit writes into them and a leftover value
    // would join the next search. A pick is queued after the record is cleared and before the
    // click; without one, a choice dialog counts as cancelled.
    void search(TfrmMZSF_FYXX00_TuiKuan* w, const QString& reg, const QString& name, const QString& invoice,
                const QVariant& pick = QVariant()) {
        w->edMZH001->setText(reg);
        w->edBRXM01->setText(name);
        w->edtPJXH->setText(invoice);
        DialogHook::clear();
        if (pick.isValid()) DialogHook::pushAnswer(pick);
        QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
        dm().DBHis.commit();
    }
    static QStringList feeKeys(const TfrmMZSF_FYXX00_TuiKuan* w) { return listed(w->Desk().Fees, "MXID00"); }
};

TEST_F(RefundFindMode, ARegistrationNumberFindsTheVisitAndClearsTheName) {
    TfrmMZSF_FYXX00_TuiKuan* w = openFind();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Panel_xx->isVisible());
    EXPECT_TRUE(w->Panel_look->isVisible());
    EXPECT_EQ(w->edFromDate->date(), QDate::currentDate());
    search(w, "000000009771", "同名人", "");
    EXPECT_EQ(w->edBRXM01->text(), "何退款");  // the name typed was cleared, the visit's shown
    EXPECT_EQ(w->edMZH000->text(), "000000009771");
    EXPECT_EQ(w->Desk().FoundVisitNos, QStringList{"000000009771"});
    EXPECT_EQ(column(w->DBGridEh1, 1), (QStringList{"9770102", "9770103"}));
    EXPECT_EQ(w->DBGridEh3->rowCount(), 8);
    SaveWindowShot(*w, "refund-window-find.png");
    // a new search keeps what was approved
    w->SelectPendingRow(0, 0);
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    search(w, "000000009771", "", "");
    // Both reversals stay approved across the new search, and the reloaded prescription list
    // leaves them out, so they cannot be approved a second time.
    EXPECT_EQ(w->Desk().Approved.RowCount(), 2);
    EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
}

// "读卡(&R)": the card in the reader finds its holder's visits; a card that is no valid card record
// shows the reader's message and searches nothing (without a holder it would list every patient).
TEST_F(RefundFindMode, ReadingACardFindsItsHoldersVisits) {
    TempFolder dir;
    const SimulatedCardReader reader(dir);
    // Ties card RK9776 to patient 9776. RK0000 gets no such row, which makes it the card that
    // fails.
    testdb::exec("insert into IC_YHXX00 (ICKH00, ICKNBH, KMH000, KLDH00, ZT0000, BRID00, ICKLB0, YWCZ00) values "
                 "('RK9776', 'RK9776', 'MRK9776', 'SLE4442', '1', 9776, '0', '0')");
    testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9776, 1, 0, 0, 0, '0')");
    TfrmMZSF_FYXX00_TuiKuan* w = openFind();
    ASSERT_TRUE(w);
    // The good card comes first on purpose: the second round can then show that a failed read
    // leaves the last holder's lists in place.
    for (const char* card : {"RK9776", "RK0000"}) {
        SCOPED_TRACE(card);
        reader.Insert(card);
        DialogHook::clear();
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        QApplication::processEvents();
        if (QString(card) == "RK9776") {
            EXPECT_EQ(w->edICKH00->text(), "RK9776") << texts().join(u'|').toStdString();
            EXPECT_EQ(w->Desk().PatientId, 9776);  // the holder only, not his namesake
            EXPECT_EQ(w->Desk().FoundVisitNos, QStringList{"000000009776"});
            EXPECT_EQ(feeKeys(w), QStringList{"9770776"});
        } else {
            EXPECT_TRUE(w->edICKH00->text().isEmpty());
            EXPECT_FALSE(texts().isEmpty());  // the reader's own message
            EXPECT_FALSE(texts().contains("系统未找到该持卡病人的信息,请稍候再试!"));
            for (const DialogHook::Shown& d : DialogHook::shown()) EXPECT_NE(d.kind, "select");  // no search ran
            // An empty patient here would mean the failed read had reset the desk.
            EXPECT_EQ(w->Desk().PatientId, 9776);  // the last holder's lists stay
            EXPECT_EQ(feeKeys(w), QStringList{"9770776"});
        }
    }
    testdb::exec("delete from SF_BRZHXX where BRID00 = 9776");
    testdb::exec("delete from IC_YHXX00 where ICKH00 = 'RK9776'");
}

// A name of two patients: the cashier picks one, and every list holds only that patient's items.
TEST_F(RefundFindMode, ANameOfSeveralPatientsLetsTheCashierPick) {
    TfrmMZSF_FYXX00_TuiKuan* w = openFind();
    ASSERT_TRUE(w);
    search(w, "", "同名人", "", 1);
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown()[0].kind, "select");
    EXPECT_EQ(DialogHook::shown()[0].detail.split('\n').size(), 2);
    const qint64 chosen = w->Desk().PatientId;
    // Which of the two the answer 1 stands for depends on the order in the dialog, so either is
    // accepted; the fee line and the visit must then belong to that same patient.
    ASSERT_TRUE(chosen == 9776 || chosen == 9777);
    EXPECT_EQ(feeKeys(w), QStringList{chosen == 9776 ? "9770776" : "9770777"});
    EXPECT_EQ(w->Desk().FoundVisitNos, QStringList{chosen == 9776 ? "000000009776" : "000000009777"});
    // cancelling the choice loads nobody
    auto* v = openFind();
    search(v, "", "同名人", "");
    EXPECT_EQ(v->Desk().PatientId, 0);
    EXPECT_TRUE(feeKeys(v).isEmpty());
}

// Input that is no number, no name or a pattern finds nothing, with the system's messages.
TEST_F(RefundFindMode, BadInputFindsNothing) {
    TfrmMZSF_FYXX00_TuiKuan* w = openFind();
    ASSERT_TRUE(w);
    search(w, "", "", "");
    EXPECT_EQ(texts(), QStringList{"病人姓名、病历号、挂号号、票据号 不能同时为空"});
    // Just plain digits count as an invoice number. "1e5" is in the list because a floating-point
    // conversion would accept it as a number.
    for (const char* invoice : {"98A06001", "98106001'", "%", "1e5"}) {
        search(w, "", "", invoice);
        EXPECT_EQ(texts(), QStringList{"记录未找到,请重新输入进行查找!"}) << invoice;
    }
    // "%" and "_" are wildcards in an SQL LIKE and a quote ends a text literal. A name is matched
    // as typed, so none of these may find a patient; the field is emptied after the failed search.
    for (const char* name : {"%", "_", "何%", "何'退款"}) {
        search(w, "", name, "");
        EXPECT_EQ(texts(), QStringList{"系统未找到该持卡病人的信息,请稍候再试!"}) << name;
        EXPECT_TRUE(w->edBRXM01->text().isEmpty());
    }
    // Read as a pattern this would match the visits 000000009771, 000000009776 and 000000009777;
    // as plain text it matches none.
    search(w, "00000000977%", "", "");
    EXPECT_EQ(texts(), QStringList{"系统未找到该持卡病人的信息,请稍候再试!"});
    EXPECT_EQ(w->Desk().PatientId, 0);
}

// The invoice of a charge without registration loads that patient's charges, and the reloads after
// an approval keep to him.
TEST_F(RefundFindMode, AnInvoiceOfAChargeWithoutRegistrationKeepsToItsPatient) {
    TfrmMZSF_FYXX00_TuiKuan* w = openFind();
    ASSERT_TRUE(w);
    seedWalkInCharge();
    search(w, "", "", "98776078");
    EXPECT_TRUE(texts().isEmpty()) << texts().join('|').toStdString();
    EXPECT_EQ(w->Desk().PatientId, 9778);
    // There is no visit to search by, so later reloads go by the patient number and not by a list
    // of found visits.
    EXPECT_FALSE(w->Desk().SearchByVisits);
    EXPECT_EQ(w->edMZH000->text(), "0");
    EXPECT_EQ(w->edFBMC00->text(), "自费");
    EXPECT_EQ(feeKeys(w), QStringList{"9770778"});
    w->SelectPendingRow(2, 0);
    QTest::mouseClick(w->btnShengPi, Qt::LeftButton);
    EXPECT_EQ(w->edTKJEHJ->text(), "-12.50");
    // the reload keeps to him, without the approved line
    EXPECT_TRUE(feeKeys(w).isEmpty());
    removeWalkInCharge();
    // an invoice of a visit finds that visit
    search(w, "", "", "98776003");
    EXPECT_EQ(w->Desk().PatientId, 9771);
    EXPECT_EQ(w->Desk().FoundVisitNos, QStringList{"000000009771"});
}

}  // namespace test_refundwindow
