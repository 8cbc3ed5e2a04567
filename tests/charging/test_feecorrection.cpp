// The fee correction against the demo's 孙更正 (9491): two reversal prescriptions against one
// prescription and a reversal order on an unsettled document, the same on a settled one, and the
// unsettled lines of her prepayment account. The three procedures' refusals as one table, each
// correction its own committed unit, the approval prompt, and the window driven in both modes as a
// cashier drives it (a namesake of another patient makes the search find two patients).
#include "charging/approvalprompt.h"
#include "charging/feecorrection.h"
#include "charging/feecorrectionwindow.h"
#include "charging/foundpatientchoice.h"
#include "charging/visitsearch.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "foundation/userpassword.h"
#include "orders/writeoff.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "menusession.h"
#include "testdb.h"
#include "windowshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace test_feecorrection {

// Runs one statement and returns its single value as text. It serves for selects and also for
// `call`, where the procedure's answer comes back as that value.
QString q(const QString& sql) { return testdb::scalar(sql); }
// What patient 9491 owes on account kind 1. Going through Money and two decimals makes the text
// comparable with literals such as "91.60", whatever scale the database prints.
QString owed() { return Money::fromDbText(q("select kv_sf_account_owed(9491, 1)")).toString(2); }
// The condition is pasted into the SQL as it stands, so it must be complete SQL with its own
// quotes. The result is text, hence the comparisons with "0" and "1".
QString count(const QString& table, const QString& where) { return q("select count(*) from " + table + " where " + where); }

// Typed as a person types, input method text included (QTest's key clicks know only ASCII).
void typeText(QWidget* w, const QString& text) {
    // The whole text travels in one key press. A line edit inserts it as typed input, so a
    // selection is replaced and the maximum length applies. sendEvent is synchronous, so the field
    // has its new content on return.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// The texts of the boxes recorded since the last DialogHook::clear(), oldest first. Tests that
// compare the whole list must clear it before the step they check. Prompts handled by a pushed
// driver do not appear here.
QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// Brings the rows of 9491 and the namesake 94919 back to the demo's state before each test.
// Corrections are committed, so what an earlier test wrote is still there and has to be deleted.
void resetDemo() {
    // The order matters: detail rows are found through their header's number, so SF_FYMX00 goes
    // before SF_BRFY00, YJ_YWMX00 before YJ_YW0000 and YF_MZCFMX before YF_MZCF00. With a header
    // gone first, the subselect would find nothing and its details would stay behind. Orders and
    // prescriptions are cleared for 9491 alone, as the namesake gets none.
    testdb::exec(QStringLiteral(
        "delete from SF_FYGZJL where BRID00 in (9491, 94919);"
        " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 in (9491, 94919));"
        " delete from SF_BRFY00 where BRID00 in (9491, 94919);"
        " delete from SF_JZB000 where BRID00 in (9491, 94919);"
        " delete from YJ_YWMX00 where YJDJH0 in (select YJDJH0 from YJ_YW0000 where BRID00 = 9491);"
        " delete from YJ_YW0000 where BRID00 = 9491;"
        " delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where BRID00 = 9491);"
        " delete from YF_MZCF00 where BRID00 = 9491;"
        " delete from SF_BRXXB0 where BRID00 in (9491, 94919);"
        " delete from SF_BRZHXX where BRID00 in (9491, 94919);"
        " delete from IC_YHXX00 where BRID00 in (9491, 94919);"
        " delete from BM_BRXXB0 where BRID00 in (9491, 94919);"));
    // Without the variable the path starts at "/database" and the open fails. The assertion leaves
    // only this function, but a fatal failure during SetUp keeps googletest from running the test
    // body.
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_fee_correction.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    testdb::exec(QString::fromUtf8(demo.readAll()));
}

// A second 孙更正, another patient, with a typed line of her own waiting on her account.
void addNamesake() {
    testdb::exec(QStringLiteral(
        "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00) values"
        " (94919, 'MZ0000094919', '孙更正', '女', '19500101', 1, '0');"
        " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (94919, 1, 50, 50, 0, '0');"
        " insert into SF_BRXXB0 (GHID00, GHH000, BRID00, LBBH00, GHRQ00, GHSJ00, GHKS00, GHLB00, THBZ00, FBBH00)"
        " values (94919, '000000094919', 94919, '1', to_char(current_date, 'YYYYMMDD'), '11:00:00', 2001, '1', '1', 1);"
        " insert into SF_BRFY00 (DJH000, BRID00, JZDH00, MZID00, HJJE00, MZH000, JFLBID, CZRQ00) values"
        " (9491901, 94919, 0, 94919, 6, '000000094919', 1, to_char(current_date, 'YYYYMMDD'));"
        " insert into SF_FYMX00 (MXID00, DJH000, XMBH00, HJJE00, XH0000, CXBZ00, XMMC00, XMDJ00, XMSL00, ZFJE00, SFYDJ0)"
        " values (9491951, 9491901, 1007, 6, 1, 'Z', '换药', 6, 1, 6, '1');"));
}

// Shared ground of the tests: demo rows freshly loaded, a cashier logged in, and dialogs answered
// by DialogHook instead of a person. Session, parameters, password verifier and the invoice
// confirmation list are globals, so whatever a test changes in them is put back in TearDown.
class Correction : public DbTest {
protected:
    // The globals are saved before they are overwritten, and the demo is loaded last. The
    // operator's name set here is what the approval prompt offers as approver, and hospital "001"
    // is what the invoice confirmation list is matched against.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        savedParameters_ = LoadedParameters;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoginSession.HospitalId = QStringLiteral("001");
        // The session points into this fixture object, so the pointer must not outlive it.
        // TearDown restores the saved session before the fixture is destroyed.
        LoginSession.ParamCache = &cache_;
        resetDemo();
    }
    // Windows go first, while the session and parameter cache they were opened with still exist.
    // Only then are the globals restored.
    void TearDown() override {
        // A window that closed and deleted itself during the test leaves a null QPointer here,
        // which avoids deleting it twice.
        for (QPointer<QWidget>& w : windows_)
            if (w) delete w.data();
        SetUserPasswordVerifier({});
        // Left filled, this list would add a confirmation box to the prompts of later tests and
        // break their exact comparisons of box texts.
        SiteConfirmsInvoiceVoid.clear();
        LoginSession = savedSession_;
        LoadedParameters = savedParameters_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // Assigns into the same cache object, so the session's pointer stays valid while earlier
    // entries disappear. With "-1" no approver login is asked for and the approver is free text;
    // with "DEMOSH" an approver has to log in first. The tests set it before they open the window.
    void approverParameter(const QString& value) {
        cache_ = Tparameter();
        cache_.append({QStringLiteral("SF_SHRXKHWH"), value});
    }
    // The window as the visit search opens it for 孙更正's visit, or as the menu opens it to find visits.
    TfrmMZSF_FYXX00_TuiFei* openForVisit() {
        // The keys starting with "ed" fill the window's fields of the same name, and the patient
        // numbers decide whose rows are loaded. Insurance number "0" stands for a visit without
        // insurance, in contrast to the insured visit tested further down.
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYXX00_TuiFei");
        r.args = {{"PatientId", "9491"},          {"InsuranceRegNo", "0"},     {"edICKH01", "1000007000491"},
                  {"edMZH000", "000000009491"},   {"edBRXM00", "孙更正"},        {"edXB0000", "女"},
                  {"edCSRQ00", "1978年11月22日"},  {"edFBBH00", "1"},           {"edFBMC00", "自费"},
                  {"edBRBLH0", "MZ0000009491"},   {"edGHKS00", "内科"},          {"edGHLB00", "普通"},
                  {"edBRLB00", "门诊预交金"},      {"LoadPatient", "9491"}};
        return keep(qobject_cast<TfrmMZSF_FYXX00_TuiFei*>(CreateRegisteredWindow(r)));
    }
    // Without arguments there is no visit to load, so the window starts in find mode with its
    // search panel.
    TfrmMZSF_FYXX00_TuiFei* openToFind() {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_FYXX00_TuiFei");
        return keep(qobject_cast<TfrmMZSF_FYXX00_TuiFei*>(CreateRegisteredWindow(r)));
    }
    // Registers the window for deletion in TearDown and shows it, as the visibility checks need a
    // shown window. A null window is recorded as a failure and handed back, so each caller asserts
    // on it before using it.
    TfrmMZSF_FYXX00_TuiFei* keep(TfrmMZSF_FYXX00_TuiFei* w) {
        EXPECT_NE(w, nullptr);
        if (w) {
            windows_.append(w);
            w->show();
            QApplication::processEvents();
        }
        return w;
    }
    // The approval prompt confirmed as it stands, or with the reason typed over.
    static void confirmPrompt(const QString& reason = QString(), QString* approverShown = nullptr, bool* approverReadOnly = nullptr) {
        // The driver has to be queued before the click that opens the prompt, since that click
        // returns only when the prompt has closed. The out pointers are copied into the lambda and
        // written during that click, so locals of the test are valid targets.
        DialogHook::pushDriver([=](QWidget* d) {
            auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d);
            ASSERT_NE(p, nullptr);
            p->grab().save(QStringLiteral("/tmp/kavrel-approvalprompt.png"));
            if (approverShown) *approverShown = p->edTKSHR0->text();
            if (approverReadOnly) *approverReadOnly = p->edTKSHR0->isReadOnly();
            // A null reason means the preset one is left alone. Otherwise the preset text is
            // selected first, so that the typed text replaces it rather than being added to it.
            if (!reason.isNull()) {
                p->edTKYY00->lineEdit()->selectAll();
                typeText(p->edTKYY00->lineEdit(), reason);
            }
            QTest::mouseClick(p->BtnConfirm, Qt::LeftButton);
        });
    }
    // Queues the other way out of the prompt: its exit button, which must leave everything
    // uncorrected.
    static void leavePrompt() {
        DialogHook::pushDriver([](QWidget* d) {
            auto* p = qobject_cast<TfrmZYSF_YJJTK0_TKSH00_REG000*>(d);
            ASSERT_NE(p, nullptr);
            QTest::mouseClick(p->BtnExit, Qt::LeftButton);
        });
    }

    // Starts empty for each test and is reached by the code under test through
    // LoginSession.ParamCache.
    Tparameter cache_;
    TLoginSession savedSession_;
    TLoadedParameters savedParameters_;
    // Every window opened or adopted by a test. QPointer turns null when a window is deleted
    // elsewhere.
    QList<QPointer<QWidget>> windows_;
};

// ---- the procedures ----------------------------------------------------------------------------

TEST_F(Correction, EachProcedureRefusesWhatNoDeskMayCorrectAndWritesNothing) {
    // One row per refusal: a label for the failure trace, the full call, and the exact text the
    // procedure must answer with.
    struct Case {
        const char* what;
        QString call;
        QString message;
    };
    // The prescription number is passed as quoted text, unlike the numbers in the two calls below.
    // That is why "12a" can reach this procedure and be refused by it, instead of failing as SQL.
    // Operator, department and approver are fixed, so a case varies only number, reason and
    // patient.
    auto cfd = [](const QString& cf, const QString& reason, const QString& patient) {
        return QStringLiteral("call SP_SF_BRTF00_CFD000('%1', 1, '演示收费员', 1001, '演示审核员', '%2', null, null, %3)").arg(cf, reason, patient);
    };
    auto yjd = [](const QString& yj, const QString& patient) {
        return QStringLiteral("call SP_SF_YJGZ00_YJD000(%1, 1, '演示收费员', 1001, '演示审核员', '更正', null, null, %2)").arg(yj, patient);
    };
    // Here the reason is fixed and the approver varies, because the blank approver is tested on
    // this procedure. The document number 9491001 and the patient's name and sex stay the same in
    // each case.
    auto reg = [](const QString& mx, const QString& approver, const QString& patient) {
        return QStringLiteral("call SP_SF_BRTF00_REG000(%1, 9491001, '孙更正', '女', 1, '演示收费员', 1001, '%2', '更正', null, null, %3)")
            .arg(mx, approver, patient);
    };
    // Most cases take a row that could be corrected and spoil one thing. 9491101, for example, is
    // correctable for 9491 but is refused for patient 9811, with a blank reason, or with 300
    // characters where 60 are allowed. 9491102 is itself a reversal of 9491101 that has not been
    // corrected yet, so it is answered as not charged.
    const QList<Case> cases = {
        {"a prescription on a settled document", cfd("9491111", "更正", "9491"), "该费用已经结算,不能更正,请刷新后再试!"},
        {"an order on a settled document", yjd("9491311", "9491"), "该费用已经结算,不能更正,请刷新后再试!"},
        {"a prescription of another patient", cfd("9491101", "更正", "9811"), "该费用不是当前病人的费用,不能更正!"},
        {"an order of another patient", yjd("9491301", "9811"), "该费用不是当前病人的费用,不能更正!"},
        {"a line of another patient", reg("9491505", "演示审核员", "9811"), "该费用不是当前病人的费用,不能更正!"},
        {"a blank reason", cfd("9491101", "   ", "9491"), "请输入更正原因!"},
        {"a reason of 300 characters", cfd("9491101", QString(300, u'长'), "9491"), "更正原因太长,不能超过60个字!"},
        {"a blank approver", reg("9491505", " ", "9491"), "请输入审核人!"},
        {"a prescription number that is none", cfd("12a", "更正", "9491"), "处方号不正确!"},
        {"a prescription without reversals", cfd("9491102", "更正", "9491"), "处方9491102未收费,不能更正!"},
        {"a line not charged at the cashier", reg("9491506", "演示审核员", "9491"), "该费用不是收费处登记的费用,不能更正!"},
        {"a line that does not exist", reg("9491599", "演示审核员", "9491"), "该费用明细不存在!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // EXPECT rather than ASSERT, so one wrong text does not hide the results of the cases
        // after it.
        EXPECT_EQ(q(k.call), k.message);
    }
    // Checked once after all the refused calls: no correction record, no document that reverses
    // another, and the owed amount still at the demo's 91.60.
    EXPECT_EQ(count("SF_FYGZJL", "BRID00 = 9491"), "0");
    EXPECT_EQ(count("SF_BRFY00", "CXDJH0 <> 0 and BRID00 = 9491"), "0");
    EXPECT_EQ(owed(), "91.60");
}

// Each kind reverses on a document of its own that waits with the one it reverses; the account's
// owed part falls by the reversed cash part; a second try finds the row corrected already.
TEST_F(Correction, ACorrectionReversesItsRowsOnceAndTheAccountOwesLess) {
    // The row holds just the keys its page needs: the reversed prescription, the reversed order,
    // or the fee line with its document.
    struct Case {
        TCorrectionPage page;
        QVariantMap row;
        QString total, owedAfter, again;
    };
    // The cases run on the same account, so their order is part of the expectation: 91.60 - 31.10
    // = 60.50, then - 15.00 = 45.50, then - 20.00 = 25.50. The first total covers both reversals
    // of 9491101, 12.50 and 18.60, in a single correction.
    const QList<Case> cases = {
        {TCorrectionPage::Prescriptions, {{"BCCFH0", "9491101"}}, "-31.10", "60.50", "处方9491101没有待更正的冲销处方,可能已经更正!"},
        {TCorrectionPage::Orders, {{"CXDJH0", "9491301"}}, "-15.00", "45.50", "医技单9491301没有待更正的冲销单,可能已经更正!"},
        {TCorrectionPage::FeeLines, {{"MXID00", "9491504"}, {"DJH000", "9491001"}}, "-20.00", "25.50", "该费用已经更正,不能重复更正!"},
    };
    for (const Case& k : cases) {
        // The page's number is also what the record stores in GZLX00 ('0', '1' or '2'), so it both
        // labels the trace and finds the record below.
        SCOPED_TRACE(int(k.page));
        TCorrectionRequest r{k.page, k.row, 9491, "孙更正", "女", "演示审核员", "病人挂床"};
        const TCorrectionOutcome out = TFeeCorrection::Correct(r);
        ASSERT_TRUE(out.Corrected) << out.Message.toStdString();
        // committed: another connection sees it
        EXPECT_EQ(q(QStringLiteral("select HJJE00::text from SF_FYGZJL where GZLX00 = '%1'").arg(int(k.page))), k.total);
        // The record leads to the reversing document by its own number. That document must point
        // back to 9491001, be unsettled like it (JZDH00 = 0), belong to the same account kind and
        // carry the recorded total. Exactly one match also shows that approver and reason were
        // stored.
        EXPECT_EQ(q(QStringLiteral("select count(*) from SF_BRFY00 f join SF_FYGZJL g on g.DJH000 = f.DJH000"
                                   " where g.GZLX00 = '%1' and f.CXDJH0 = 9491001 and f.JZDH00 = 0 and f.JFLBID = 1"
                                   " and f.HJJE00 = g.HJJE00 and g.SHRXM0 = '演示审核员' and g.SHRYY0 = '病人挂床'")
                        .arg(int(k.page))),
                  "1");
        EXPECT_EQ(owed(), k.owedAfter);
        // The identical request is sent again. It must be refused because of the state of the
        // rows, with a text of its own for each kind.
        const TCorrectionOutcome again = TFeeCorrection::Correct(r);
        EXPECT_FALSE(again.Corrected);
        EXPECT_EQ(again.Message, k.again);
    }
    // Both reversals of 9491101 now have a document number. The reversal of 9491111 still waits
    // with 0, as its prescription lies on a settled document that no correction here may touch.
    EXPECT_EQ(count("YF_MZCF00", "BCCFH0 = 9491101 and DJH000 = 0"), "0");
    EXPECT_EQ(count("YF_MZCF00", "BCCFH0 = 9491111 and DJH000 = 0"), "1");
    // Lines on the reversing documents are all marked 'C', while the original typed line they
    // cancel turns to 'B'.
    EXPECT_EQ(count("SF_FYMX00", "DJH000 in (select DJH000 from SF_FYGZJL) and CXBZ00 <> 'C'"), "0");
    EXPECT_EQ(q("select CXBZ00 from SF_FYMX00 where MXID00 = 9491504"), "B");
    // The lists are read afresh and contain only what can still be corrected: of the two typed
    // lines, 9491504 is gone and 9491505 remains.
    const TCorrectionLists lists = TFeeCorrection::Load(9491, {"000000009491"});
    EXPECT_TRUE(lists.Prescriptions.isEmpty());
    EXPECT_TRUE(lists.Orders.isEmpty());
    ASSERT_EQ(lists.FeeLines.size(), 1);
    EXPECT_EQ(lists.FeeLines.first().value("MXID00").toString(), "9491505");
}

// A write-off of a charged prescription whose document is not settled yet leaves the reversal the
// correction window takes: listed, corrected once, the account owes less by its amount.
TEST_F(Correction, AWriteOffOfAnUnsettledChargeIsCorrected) {
    // 9491101 without the pharmacy's reversals, as the write-off window finds it
    testdb::exec("delete from YF_MZCFMX where CFLSH0 in (9491102, 9491103); delete from YF_MZCF00 where CFLSH0 in (9491102, 9491103)");
    // Both write-off calls get the same padded number, so they look up the same prescription.
    // Passing all its line ids reverses the prescription whole.
    const QString no = TWriteOffDesk::PaddedNo("9491101");
    const QString reversal = TWriteOffDesk::ReversePrescription(no, TWriteOffDesk::PrescriptionLineIds(no));
    const TCorrectionLists lists = TFeeCorrection::Load(9491, {"000000009491"});
    ASSERT_EQ(lists.Prescriptions.size(), 1);
    // The number in the list is trimmed before it is compared with the one the write-off returned,
    // so padding cannot make them differ.
    EXPECT_EQ(lists.Prescriptions.first().value("CFLSH0").toString().trimmed(), reversal);
    TCorrectionRequest r{TCorrectionPage::Prescriptions, {{"BCCFH0", "9491101"}}, 9491, "孙更正", "女", "演示审核员", "病人挂床"};
    const TCorrectionOutcome out = TFeeCorrection::Correct(r);
    ASSERT_TRUE(out.Corrected) << out.Message.toStdString();
    // 43.60 instead of the 31.10 of the demo's own reversals, because both lines are reversed in
    // full: 25.00 + 18.60.
    EXPECT_EQ(q(QStringLiteral("select HJJE00::text from SF_FYGZJL where GZLX00 = '%1'").arg(int(TCorrectionPage::Prescriptions))),
              "-43.60");
    EXPECT_EQ(owed(), "48.00") << "91.60 less the two lines, 25.00 and 18.60";
    EXPECT_FALSE(TFeeCorrection::Correct(r).Corrected);
    EXPECT_TRUE(TFeeCorrection::Load(9491, {"000000009491"}).Prescriptions.isEmpty());
}

// Both registration numbers are passed in both calls. Each list must therefore be narrowed by the
// patient id, or the namesake's line would show up under 9491 and the other way round.
TEST_F(Correction, TheListsKeepToThePatientAndToUnsettledDocuments) {
    addNamesake();
    const TCorrectionLists mine = TFeeCorrection::Load(9491, {"000000009491", "000000094919"});
    ASSERT_EQ(mine.Prescriptions.size(), 2);  // the two reversals of 9491101, not 9491112 of the settled one
    EXPECT_EQ(mine.Prescriptions.at(0).value("CFLSH0").toString(), "9491102");
    EXPECT_EQ(mine.Prescriptions.at(1).value("CFLSH0").toString(), "9491103");
    // Amounts of reversals are listed as negative.
    EXPECT_EQ(mine.Prescriptions.at(0).value("CFZJE0").toString(), "-12.50");
    EXPECT_EQ(mine.Prescriptions.at(0).value("SRSJ00").toString(), "10:05:00");
    ASSERT_EQ(mine.Orders.size(), 1);
    EXPECT_EQ(mine.Orders.first().value("YJDJH0").toString(), "9491302");
    ASSERT_EQ(mine.FeeLines.size(), 2);  // the typed lines, not the one handed over
    for (const QVariantMap& l : mine.FeeLines) EXPECT_EQ(l.value("DJH000").toString(), "9491001");
    // The same two registration numbers with the other patient id: only her typed line is left,
    // and no prescription of 9491 slips in.
    const TCorrectionLists hers = TFeeCorrection::Load(94919, {"000000009491", "000000094919"});
    EXPECT_TRUE(hers.Prescriptions.isEmpty());
    ASSERT_EQ(hers.FeeLines.size(), 1);
    EXPECT_EQ(hers.FeeLines.first().value("MXID00").toString(), "9491951");
}

// ---- the approval prompt -------------------------------------------------------------------------

TEST_F(Correction, ThePromptTakesItsPurposeAndChecksReasonAndApprover) {
    // The prompt is shown without exec(), so the test keeps control between the clicks and can
    // read its fields, visibility and result directly.
    TfrmZYSF_YJJTK0_TKSH00_REG000 p;
    p.SetPurpose("更正");
    p.show();
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));  // the focus moves within the active window
    EXPECT_EQ(p.windowTitle(), "更正审核");
    EXPECT_EQ(p.Label1->text(), "更正原因:");
    // The purpose doubles as the preset reason, and the approver starts as the logged-in operator.
    EXPECT_EQ(p.Reason(), "更正");
    EXPECT_EQ(p.Approver(), "演示收费员");
    EXPECT_FALSE(p.edTKSHSJ->isVisible());
    EXPECT_EQ(p.edTKYY00->count(), 3);
    // Enter: reason → approver → reason while the date is hidden
    p.edTKYY00->setFocus();
    // The key goes to the combo box's line edit, where a person would type. Focus is then asked of
    // the combo box, because an editable QComboBox is the focus proxy of its line edit.
    QTest::keyClick(p.edTKYY00->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), p.edTKSHR0);
    QTest::keyClick(p.edTKSHR0, Qt::Key_Return);
    EXPECT_TRUE(p.edTKYY00->hasFocus());
    // a reason of blanks is refused
    p.edTKYY00->setEditText("   ");
    QTest::mouseClick(p.BtnConfirm, Qt::LeftButton);
    // Exactly one box: the reason is checked first, and the prompt stays open for another try.
    EXPECT_EQ(boxTexts(), QStringList{"请输入更正原因!"});
    EXPECT_TRUE(p.isVisible());
    // A valid reason is needed here to get past the first check and reach the one on the approver.
    p.edTKYY00->setEditText("病人挂床");
    p.edTKSHR0->setText(" ");
    QTest::mouseClick(p.BtnConfirm, Qt::LeftButton);
    // Only the last text is compared, since the box about the reason is still in the record.
    EXPECT_EQ(boxTexts().last(), "请输入审核人!");
    EXPECT_TRUE(p.edTKSHR0->hasFocus());
    // a reason longer than the record holds cannot be typed
    p.edTKYY00->lineEdit()->selectAll();
    // Of 300 characters typed, 60 remain. This is the same limit the procedures enforce, so a
    // reason from the prompt cannot be refused as too long.
    typeText(p.edTKYY00->lineEdit(), QString(300, u'长'));
    EXPECT_EQ(p.Reason().size(), 60);
    p.edTKSHR0->setText("审核甲");
    // Matches the HospitalId set in SetUp, so confirming now asks one more question. The prompt
    // ends as accepted, so that question was answered with yes.
    SiteConfirmsInvoiceVoid = QStringList{"001"};
    DialogHook::clear();
    QTest::mouseClick(p.BtnConfirm, Qt::LeftButton);
    EXPECT_EQ(boxTexts(), QStringList{"确定作废发票"});
    EXPECT_EQ(p.result(), QDialog::Accepted);

    // The same class with the refund purpose: the date is visible, starts at today, and Enter
    // leads from the approver to it instead of back to the reason.
    TfrmZYSF_YJJTK0_TKSH00_REG000 r;
    r.SetPurpose("退款");
    r.show();
    r.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&r));
    EXPECT_EQ(r.windowTitle(), "退款审核");
    EXPECT_TRUE(r.edTKSHSJ->isVisible());
    EXPECT_EQ(r.edTKSHSJ->date(), QDate::currentDate());
    r.edTKSHR0->setFocus();
    QTest::keyClick(r.edTKSHR0, Qt::Key_Return);
    EXPECT_TRUE(r.edTKSHSJ->hasFocus());
    // After a login the name is fixed and can no longer be edited. Setting the purpose again fills
    // in defaults, which must not bring back the operator's name.
    r.SetVerifiedApprover("演示审核员");
    EXPECT_EQ(r.Approver(), "演示审核员");
    EXPECT_TRUE(r.edTKSHR0->isReadOnly());
    r.SetPurpose("退款");
    EXPECT_EQ(r.Approver(), "演示审核员");  // the verified name stays
    DialogHook::clear();
    QTest::keyClick(&r, Qt::Key_Escape);
    EXPECT_EQ(r.result(), QDialog::Rejected);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
}

// ---- the window ---------------------------------------------------------------------------------

TEST_F(Correction, OneVisitModeCorrectsARowOnEachPage) {
    // No approver login, so a click on OK leads straight to the approval prompt.
    approverParameter("-1");
    TfrmMZSF_FYXX00_TuiFei* w = openForVisit();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->FindMode());
    EXPECT_TRUE(w->Panel_xx->isVisible());
    EXPECT_FALSE(w->Panel_look->isVisible());
    EXPECT_EQ(w->DBGridCF->rowCount(), 2);
    EXPECT_EQ(w->DBGridCFMX->rowCount(), 1);
    EXPECT_EQ(w->DBGridYJ->rowCount(), 1);
    EXPECT_EQ(w->DBGridFY->rowCount(), 2);
    // The button follows the current page: enabled while that page lists something to correct,
    // disabled once its list is empty.
    EXPECT_TRUE(w->btnOK->isEnabled());
    SaveWindowShot(*w, "kavrel-feecorrection-visit.png");

    // page 0: the prompt left corrects nothing and says nothing
    leavePrompt();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_EQ(count("SF_FYGZJL", "BRID00 = 9491"), "0");
    // Both values start out different from what is expected, so the checks fail if the driver
    // never ran.
    QString approver;
    bool readOnly = true;
    confirmPrompt(QString(), &approver, &readOnly);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(approver, "演示收费员");  // no approver login: the free text starts with the operator
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(boxTexts(), QStringList{"处方项目更正处理成功!"});
    // One correction removes both rows, since the two reversals belong to the same prescription.
    EXPECT_EQ(w->DBGridCF->rowCount(), 0);
    EXPECT_FALSE(w->btnOK->isEnabled());
    // The prompt was confirmed unchanged, so the record holds the preset reason and the operator
    // as approver.
    EXPECT_EQ(q("select SHRYY0 || '/' || SHRXM0 from SF_FYGZJL where GZLX00 = '0'"), "更正/演示收费员");

    w->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(w->btnOK->isEnabled());
    // The box of the previous correction has to go, as the next check compares the complete list.
    DialogHook::clear();
    confirmPrompt("病人余额足够");
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(boxTexts(), QStringList{"非处方项目更正处理成功!"});
    EXPECT_EQ(q("select SHRYY0 from SF_FYGZJL where GZLX00 = '1'"), "病人余额足够");

    w->PageControl1->setCurrentIndex(2);
    // The second row is chosen on purpose: finding 9491505 in the record proves that the selected
    // line was corrected, not simply the first one.
    w->DBGridFY->selectRow(1);
    DialogHook::clear();
    confirmPrompt();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(boxTexts(), QStringList{"未结算的费用更正处理成功!"});
    EXPECT_EQ(q("select YDJH00 from SF_FYGZJL where GZLX00 = '2'"), "9491505");
    EXPECT_EQ(w->DBGridFY->rowCount(), 1);
    EXPECT_EQ(owed(), "37.50");
}

// The approver is the person whose badge was checked: the prompt shows that name, read only, and
// the record names that approver rather than the cashier.
TEST_F(Correction, TheVerifiedApproverIsTheOneRecorded) {
    // Names the login that may approve, so OK first opens the approver's window.
    approverParameter("DEMOSH");
    // Stands in for the password check: 1 accepts, -4 refuses. It compares with "DEMOSH" although
    // the test types "demosh", so the login must arrive here in upper case.
    SetUserPasswordVerifier([](DbQuery&, const QString&, const QString& login, const QString& password) {
        return login == "DEMOSH" && password == "shenhe1234" ? 1 : -4;
    });
    TfrmMZSF_FYXX00_TuiFei* w = openForVisit();
    ASSERT_NE(w, nullptr);
    // Answers the approver's window with a wrong password. No driver is queued for the approval
    // prompt, because the refusal must come before it opens.
    DialogHook::pushAnswer(QStringList{"demosh", "wrong"});
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(boxTexts().last(), "审核人不存在,请重新输入审核人胸卡号和密码!");
    EXPECT_EQ(count("SF_FYGZJL", "BRID00 = 9491"), "0");

    // the approver's window as the approver fills it in, then the prompt
    DialogHook::clear();
    // Two drivers are queued for one click and used in order: first the approver's window, then
    // the prompt. Its fields are found by object name, so this test needs nothing of the window's
    // class.
    DialogHook::pushDriver([](QWidget* d) {
        auto* user = d->findChild<QLineEdit*>("EdtUser");
        auto* password = d->findChild<QLineEdit*>("EdtPasswd");
        ASSERT_TRUE(user && password);
        EXPECT_EQ(d->windowTitle(), "费用更正审核");
        QTest::keyClicks(user, "demosh");
        QTest::keyClicks(password, "shenhe1234");
        QTest::mouseClick(d->findChild<QPushButton*>("BtnConfirm"), Qt::LeftButton);
    });
    QString approver;
    // Starts as false because true is expected, so a driver that never ran would be noticed.
    bool readOnly = false;
    confirmPrompt(QString(), &approver, &readOnly);
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    EXPECT_EQ(approver, "演示审核员");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(boxTexts().last(), "处方项目更正处理成功!");
    // Approver and cashier are separate columns, and the verified name must not replace the
    // operator's.
    EXPECT_EQ(q("select SHRXM0 || '/' || CZYXM0 from SF_FYGZJL where GZLX00 = '0'"), "演示审核员/演示收费员");
}

// A refusal is shown and rolled back; a row settled since the list was read is refused.
TEST_F(Correction, ARowSettledSinceTheListWasReadIsRefusedAndNothingStays) {
    approverParameter("-1");
    TfrmMZSF_FYXX00_TuiFei* w = openForVisit();
    ASSERT_NE(w, nullptr);
    // Settles the document after the window has read its lists. The grids still offer the rows, so
    // the refusal has to come from the check made during the correction itself.
    testdb::exec("update SF_BRFY00 set JZDH00 = 9491601 where DJH000 = 9491001");
    confirmPrompt();
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    // An assertion, because first() on an empty list is not allowed.
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().first().kind, "detail");
    EXPECT_EQ(DialogHook::shown().first().title, "操作失败");
    EXPECT_EQ(DialogHook::shown().first().text, "该费用已经结算,不能更正,请刷新后再试!");
    EXPECT_EQ(count("SF_FYGZJL", "BRID00 = 9491"), "0");
    // reloaded: nothing left to correct on an unsettled document
    EXPECT_EQ(w->DBGridCF->rowCount(), 0);
    EXPECT_EQ(w->DBGridFY->rowCount(), 0);
}

// Runs one window through a chain of searches. Each step starts with the fields and the patient
// the previous one left, so the steps cannot be reordered freely.
TEST_F(Correction, FindModeSearchesCorrectsOnEachPageAndChoosesAmongNamesakes) {
    approverParameter("-1");
    addNamesake();
    TfrmMZSF_FYXX00_TuiFei* w = openToFind();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->FindMode());
    EXPECT_TRUE(w->Panel_look->isVisible());
    EXPECT_FALSE(w->Panel_xx->isVisible());
    EXPECT_EQ(w->edFromDate->date(), QDate::currentDate());
    // No patient is loaded yet, so there is nothing to correct.
    EXPECT_FALSE(w->btnOK->isEnabled());

    // nothing typed
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    EXPECT_EQ(boxTexts(), QStringList{"病人姓名、病历号、挂号号 不能同时为空"});
    // pattern characters and quotes find nothing
    for (const char* typed : {"%", "_", "0' or '1'='1"}) {
        DialogHook::clear();
        // The typed text must be compared as plain text. Taken as a pattern or as SQL, these
        // inputs would match visits; instead the box reports none and the patient stays 0.
        w->edMZH001->setText(QString::fromUtf8(typed));
        QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
        EXPECT_EQ(boxTexts(), QStringList{"系统未找到该持卡病人的信息,请稍候再试!"}) << typed;
        EXPECT_EQ(w->PatientId(), 0);
    }
    // by registration number: 孙更正 9491
    DialogHook::clear();
    w->edMZH001->setText("000000009491");
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // A single hit loads at once, without the choice dialog, and fills in name and card number
    // too.
    EXPECT_EQ(w->PatientId(), 9491);
    EXPECT_EQ(w->edBRXM01->text(), "孙更正");
    EXPECT_EQ(w->edICKH00->text(), "1000007000491");
    EXPECT_EQ(w->DBGridCF->rowCount(), 2);
    SaveWindowShot(*w, "kavrel-feecorrection-find.png");

    // by the name alone: two patients; the cashier picks the second, and every list is hers
    DialogHook::clear();
    // The previous search filled in the record number. With it and the registration number
    // cleared, only the name is left, and two patients share that.
    w->edMZH001->clear();
    w->edBRBLH01->clear();
    // Written by the driver while the click is still running, so it can be checked as soon as the
    // click returns.
    int listed = 0;
    DialogHook::pushDriver([&listed](QWidget* d) {
        auto* list = qobject_cast<TfrmFoundPatients*>(d);
        ASSERT_NE(list, nullptr);
        listed = list->GridPatients->rowCount();
        list->grab().save(QStringLiteral("/tmp/kavrel-foundpatients.png"));
        // the newest visit first: the namesake's
        QTest::keyClick(list->GridPatients, Qt::Key_Home);
        QTest::mouseClick(list->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(w->PatientId(), 94919);
    // The prescriptions and the order of 9491 must be gone from the grids, not just the name
    // replaced.
    EXPECT_EQ(w->DBGridCF->rowCount(), 0);
    EXPECT_EQ(w->DBGridYJ->rowCount(), 0);
    ASSERT_EQ(w->DBGridFY->rowCount(), 1);
    // leaving the choice loads nobody new
    DialogHook::clear();
    // An empty answer stands for leaving the choice without picking anyone. The patient loaded
    // before and her list must stay.
    DialogHook::pushAnswer(QVariant());
    w->edBRXM01->setText("孙更正");
    w->edBRBLH01->clear();
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().kind, "select");
    EXPECT_EQ(w->PatientId(), 94919);
    EXPECT_EQ(w->DBGridFY->rowCount(), 1);

    // the card's patient, a correction on each page
    DialogHook::clear();
    // The name is emptied so that the record number alone decides and finds just one patient.
    w->edBRXM01->clear();
    w->edBRBLH01->setText("MZ0000009491");
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    ASSERT_EQ(w->PatientId(), 9491);
    // The tab index doubles as the TCorrectionPage value, which the cast below relies on. Each
    // page must still have a row after the corrections on the pages before it.
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        w->PageControl1->setCurrentIndex(page);
        ASSERT_TRUE(w->btnOK->isEnabled());
        DialogHook::clear();
        confirmPrompt();
        QTest::mouseClick(w->btnOK, Qt::LeftButton);
        EXPECT_EQ(boxTexts(), QStringList{TFeeCorrection::SuccessText(static_cast<TCorrectionPage>(page))});
    }
    EXPECT_EQ(q("select count(*) from SF_FYGZJL where BRID00 = 9491"), "3");
    EXPECT_EQ(q("select XM0000 from SF_BRFY00 f join SF_FYGZJL g on g.DJH000 = f.DJH000 where g.GZLX00 = '2'"), "孙更正");
    // Her line keeps its mark 'Z': three corrections for 9491 right after her rows were shown have
    // not touched it.
    EXPECT_EQ(q("select count(*) from SF_FYMX00 where MXID00 = 9491951 and CXBZ00 = 'Z'"), "1");
}

// An insured visit whose patient row is missing: the box, and the window closes with nothing to correct.
TEST_F(Correction, AnInsuredVisitWithoutItsPatientRowClosesTheWindow) {
    approverParameter("-1");
    TWindowRequest r;
    r.className = QStringLiteral("TfrmMZSF_FYXX00_TuiFei");
    // A registration number other than "0" makes the visit an insured one, and no patient row
    // exists for 949199.
    r.args = {{"PatientId", "949199"}, {"InsuranceRegNo", "YB0000949199"}, {"edMZH000", "000000009491"},
              {"LoadPatient", "949199"}};
    // QPointer, because this window closes itself and may be deleted while the test still holds
    // it.
    QPointer<TfrmMZSF_FYXX00_TuiFei> w = keep(qobject_cast<TfrmMZSF_FYXX00_TuiFei*>(CreateRegisteredWindow(r)));
    ASSERT_FALSE(w.isNull());
    ASSERT_EQ(DialogHook::shown().size(), 1);
    EXPECT_EQ(DialogHook::shown().first().title, "操作失败");
    EXPECT_EQ(DialogHook::shown().first().text, "该医保病人数据不完整,查找不到该医保病人的就诊卡号！");
    EXPECT_FALSE(w->btnOK->isEnabled());
    QApplication::processEvents();
    // processEvents() does not carry out deferred deletes here, so they are delivered explicitly
    // before the window is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome counts as closed. The null check comes first, so a deleted window is not
    // dereferenced.
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(count("SF_FYGZJL", "BRID00 = 949199"), "0");
}

// A registration number typed after a search is looked for alone: the name and record number that
// search filled in are another patient's.
TEST_F(Correction, ASearchByRegistrationNumberLeavesOutThePreviousPatientsNameAndRecordNumber) {
    approverParameter("-1");
    addNamesake();
    TfrmMZSF_FYXX00_TuiFei* w = openToFind();
    ASSERT_NE(w, nullptr);
    w->edMZH001->setText("000000009491");
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    ASSERT_EQ(w->PatientId(), 9491);
    // Secures the starting point: the first search really left the record number of 9491 in its
    // field.
    ASSERT_EQ(w->edBRBLH01->text(), "MZ0000009491");
    DialogHook::clear();
    // Only the registration number changes. Combined with the leftover name and record number of
    // 9491, it would match no visit and bring up a box.
    w->edMZH001->setText("000000094919");
    QTest::mouseClick(w->btnFidnByTwo, Qt::LeftButton);
    EXPECT_TRUE(DialogHook::shown().isEmpty()) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(w->PatientId(), 94919);
    EXPECT_EQ(w->edBRBLH01->text(), "MZ0000094919");
    EXPECT_EQ(w->DBGridFY->rowCount(), 1);
}

// The visit search in mode "退费" hands the visit over; the main menu with SF_MZFYGZTFCL "N" opens
// the window to find visits itself.
TEST_F(Correction, TheSearchAndTheMenuOpenTheWindow) {
    QPointer<TfrmMZSF_FYXX00_Search> search = new TfrmMZSF_FYXX00_Search;
    // The mode decides which window a chosen visit opens, so it is set before any visit is listed.
    search->SetMode("退费");
    search->show();
    QApplication::processEvents();
    search->PageControl1->setCurrentIndex(0);
    search->edICKH00->setText("1000007000491");  // as a swipe leaves it
    search->ListVisits();
    ASSERT_EQ(search->Rows().size(), 1) << boxTexts().join(u'|').toStdString();
    search->OpenSelectedVisit();
    // The search creates the window itself and returns no pointer, so it is looked up among the
    // visible top-level widgets.
    TfrmMZSF_FYXX00_TuiFei* handed = nullptr;
    for (QWidget* x : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_TuiFei*>(x); f && f->isVisible()) handed = f;
    ASSERT_NE(handed, nullptr);
    // Not opened through keep(), so it is added by hand for TearDown to delete.
    windows_.append(handed);
    EXPECT_FALSE(handed->FindMode());
    EXPECT_EQ(handed->PatientId(), 9491);
    EXPECT_EQ(handed->edMZH000->text(), "000000009491");
    EXPECT_EQ(handed->edICKH01->text(), "1000007000491");
    EXPECT_EQ(handed->DBGridCF->rowCount(), 2);
    delete search.data();

    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // Has to come after the main window is up, because loading the parameters there would
    // overwrite a value set earlier.
    LoadedParameters.SF_MZFYGZTFCL = "N";  // the main window has loaded the parameters
    QAction* action = main->ActionByName("Action_FY_TF");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    QApplication::processEvents();
    // Only the main window's MDI area is searched. The window handed over above is a top-level one
    // and still open, and must not be counted.
    QList<TfrmMZSF_FYXX00_TuiFei*> opened;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
        if (auto* f = qobject_cast<TfrmMZSF_FYXX00_TuiFei*>(sub->widget())) opened << f;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0]->FindMode());
    EXPECT_TRUE(opened[0]->Panel_look->isVisible());
    main->resize(1200, 800);
    QApplication::processEvents();
    main->grab().save(QStringLiteral("/tmp/kavrel-feecorrection-menu.png"));
    opened[0]->close();
    // Delivers the delete of the closed window while the main window around it still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace test_feecorrection
