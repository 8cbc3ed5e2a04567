/*
 * Checks how a visit's insured category, self-pay ratios and unit prices are changed at the
 * charging desk, first through the plain FeeCoverage functions and then through the fee window on
 * demo visits. The window tests script the dialogs: answers or drivers are queued in DialogHook
 * before the call that opens them, in the order in which they appear, and the texts shown are read
 * back afterwards. Settings, session and site are globals that the fixture sets for a test and
 * puts back or clears after it. Demo rows are rewritten before and after a window test, because
 * prices and marks are really committed.
 */
#include "charging/feecoverage.h"
#include "charging/feeentrywindow.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "foundation/userpassword.h"
#include "shell/windowregistry.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace test_feecoverage {

using namespace FeeCoverage;

// ---------------------------------------------------------------------------------------------
// The rules without a window

TEST(FeeCoverageRules, TypedRatios) {
    // The text is compared for Valid input alone; the other kinds carry an empty one.
    struct Case {
        const char* typed;
        RatioInput kind;
        const char* text;
    };
    // Valid input comes back in its shortest form: "1.0000" as "1", "-0" as "0", ".5" as "0.5". A
    // fifth decimal is refused and not rounded. Being above 1 is decided before the decimals are
    // counted: "1.0000001" has seven of them and is still AboveOne, so the cashier gets the
    // message that fits.
    const Case cases[] = {
        {"-0.5", RatioInput::Invalid, ""},       // below 0: no ratio (cash would turn negative)
        {"-1", RatioInput::Invalid, ""},
        {"1.0000001", RatioInput::AboveOne, ""},
        {"2", RatioInput::AboveOne, ""},
        {"0.3333", RatioInput::Valid, "0.3333"},
        {"0.33333", RatioInput::Invalid, ""},    // more decimals than the ratio columns keep
        {"abc", RatioInput::Invalid, ""},
        {"1e2", RatioInput::Invalid, ""},
        {".", RatioInput::Invalid, ""},
        {"", RatioInput::Empty, ""},
        {"   ", RatioInput::Empty, ""},
        {"1", RatioInput::Valid, "1"},
        {"1.0000", RatioInput::Valid, "1"},
        {"0", RatioInput::Valid, "0"},
        {"-0", RatioInput::Valid, "0"},
        {".5", RatioInput::Valid, "0.5"},
        {" 0.20 ", RatioInput::Valid, "0.2"},
    };
    for (const Case& c : cases) {
        const RatioParse p = ParseRatio(QString::fromUtf8(c.typed));
        EXPECT_EQ(p.kind, c.kind) << c.typed;
        if (c.kind == RatioInput::Valid) {
            EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.typed;
        }
    }
}

TEST(FeeCoverageRules, ChangeLimitCountsTheChangeBeingMade) {
    // The first argument is the number of changes already recorded, the second the limit. Three
    // recorded make this the fourth, and 4 is above 3; two recorded make it the third, which the
    // limit of 3 still allows.
    const LimitCheck fourth = CheckChangeLimit(3, 3);
    EXPECT_EQ(fourth.verdict, LimitVerdict::Refuse);
    EXPECT_EQ(fourth.text, "该病人修改“投保类别”次数4已经超过了限制次数3\r不允许再修改");
    EXPECT_EQ(CheckChangeLimit(2, 3).verdict, LimitVerdict::Pass);
    EXPECT_EQ(CheckChangeLimit(7, 3).verdict, LimitVerdict::Refuse);
    // Without a limit the third and later changes only warn.
    EXPECT_EQ(CheckChangeLimit(1, 0).verdict, LimitVerdict::Pass);
    EXPECT_EQ(CheckChangeLimit(2, 0).verdict, LimitVerdict::Pass);
    // A limit of 0 stands for none. Three recorded changes make this the fourth, which warns and
    // names 4; two recorded, one step lower, still pass.
    const LimitCheck many = CheckChangeLimit(3, 0);
    EXPECT_EQ(many.verdict, LimitVerdict::Warn);
    EXPECT_EQ(many.text, "该病人修改“投保类别”次数已经达到了4次");
}

TEST(FeeCoverageRules, ReasonsAndRefillWords) {
    // The list is split at commas, the parts are trimmed and blank ones dropped, with the order
    // kept. Order matters, because the reason dialog is answered by position.
    EXPECT_EQ(ReasonsOffered(" 录入错误, 身份变更,,医保转自费 "), (QStringList{"录入错误", "身份变更", "医保转自费"}));
    EXPECT_TRUE(ReasonsOffered("").isEmpty());
    EXPECT_TRUE(ReasonsOffered(" , ").isEmpty());
    const QString lead = "优惠单价处理成功,请重新添加";
    // The pair counts the prescription rows and the order rows that went. What matters to the
    // wording is whether a count is 0: a document kind with no rows is not named, and with both at
    // 0 the sentence names none.
    EXPECT_EQ(RefillMessage(lead, {2, 3}), "优惠单价处理成功,请重新添加“处方单”以及“医技单”后再进行费用登记!");
    EXPECT_EQ(RefillMessage(lead, {2, 0}), "优惠单价处理成功,请重新添加“处方单”后再进行费用登记!");
    EXPECT_EQ(RefillMessage(lead, {0, 1}), "优惠单价处理成功,请重新添加“医技单”后再进行费用登记!");
    EXPECT_EQ(RefillMessage(lead, {0, 0}), "优惠单价处理成功,请重新添加后再进行费用登记!");
}

TEST(FeeCoverageRules, AllLinesRatioKeepsFullSelfPayAndRegistrationRows) {
    FeeEntryModel m;
    m.header.feeClassNo = "4";
    m.header.feeClassName = "公医";
    // Appends at most one row a call, so the lines have to be filled in order. The ratio goes into
    // the visible cell and the hidden field alike, since both are read back below.
    auto line = [&m](int r, const char* doc, const char* name, const char* price, const char* ratio) {
        if (r > m.rows.LastRow()) m.rows.AppendRow();
        m.rows.SetCell(FeeCol::DocNo, r, QString::fromUtf8(doc));
        m.rows.SetCell(FeeCol::Name, r, QString::fromUtf8(name));
        m.rows.SetCell(FeeCol::Price, r, price);
        m.rows.SetCell(FeeCol::Qty, r, "1");
        m.rows.SetCell(FeeCol::RatioCopy, r, ratio);
        m.rows.SetHidden(FeeHid::Ratio, r, ratio);
    };
    line(1, "", "胸部正位片", "45", "0.2");
    line(2, "", "血常规", "15", "1");
    line(3, "挂号记账", "挂号费", "10", "0.5");
    // The result is the number of lines changed: one of the three. Its cash part is 45 × 0.3333 =
    // 14.9985, which rounds to 15.00.
    EXPECT_EQ(ApplyRatioToAllLines(m, "0.3333"), 1);
    EXPECT_EQ(m.rows.Cell(FeeCol::RatioCopy, 1), "0.3333");
    EXPECT_EQ(m.rows.Hidden(FeeHid::Ratio, 1), "0.3333");
    EXPECT_EQ(m.rows.Cell(FeeCol::RatioCopy, 2), "1");   // full self-pay stays
    EXPECT_EQ(m.rows.Cell(FeeCol::RatioCopy, 3), "0.5"); // the registration fee kept on account too
    // 45.00 at 0.3333: 15.00 in cash to the cent, the rest on the other part.
    EXPECT_EQ(Money::parse(m.rows.Cell(FeeCol::Cash, 1)), Money::parse("15.00"));
}

// ---------------------------------------------------------------------------------------------
// The window on the demo visit of 刘一 (9701): prescriptions 7000101 and 7000102, orders 7000301
// and 7000302 of one group.

QStringList boxTexts() {
    // Collects what was shown since the last DialogHook::clear. A test with several rounds clears
    // in between, or a text of an earlier round would satisfy a later check.
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// Run by the fixture both before and after a test, so it must work on rows in either state:
// inserts tolerate an existing patient, and the updates set fixed values instead of undoing a
// change.
void restoreDemoDocuments() {
    // Other tests of this program clear the patients: 刘一 again.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) "
                 "values (9701, 'MZ0000009701', '刘一', '男', '19800315', 1, '0', null, '0', null, '普通') "
                 "on conflict (BRID00) do nothing");
    testdb::exec("update YF_MZCF00 set DJH000 = 0, SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, "
                 "SDKSSJ = null where CFLSH0 between 7000101 and 7000104");
    // Unlike the insert for 刘一, a conflict here resets the card number, because one test
    // overwrites it.
    testdb::exec("insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, BRCSRQ, FBBH00, YBLB00, YBID00, YBKH00, YBBRLB, BRZTQK) "
                 "values (9702, 'MZ0000009702', '黄二', '女', '19620802', 3, 'A', '440100196208020022', 'YB9702', '1', '医保在职') "
                 "on conflict (BRID00) do update set YBKH00 = excluded.YBKH00");
    // These are the starting prices the discount and poverty tests calculate from, such as 12.5
    // and 18.6 for the first two lines. The ratio goes back to 1, full self-pay.
    testdb::exec("update YF_MZCFMX set LSDJ00 = v.p, ZFBL00 = 1 from (values (7000201, 12.5), (7000202, 18.6), (7000203, 0.12), "
                 "(7000204, 0.35)) as v(id, p) where CFID00 = v.id");
    testdb::exec("update YJ_YWMX00 set XMDJ00 = v.p from (values (7000401, 45), (7000402, 15), (7000403, 10)) as v(id, p) "
                 "where ID0000 = v.id");
    testdb::exec("update YJ_YW0000 set SFDJH0 = 0 where YJDJH0 in (7000301, 7000302)");
    // Restricted to ids from 1000001 up, the same range the tests count, so records below it stay.
    testdb::exec("delete from SF_YHBRJL where JLID00 >= 1000001");
    testdb::exec("delete from SF_FBXGJL where DJH000 = 7000001");
}

// The order-entry window of the medical-technology desk as a test stands it in.
class OrderEntryStandIn : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    // What the fee window handed over, kept for a driver to copy out while the dialog is still
    // open.
    QString visitNo, typedNo;
    int keyed = 0;
    bool cardRead = false;
    // Q_INVOKABLE makes these methods callable by name through Qt's meta-object system, so a
    // caller needs no knowledge of this type.
    Q_INVOKABLE void SetVisitNo(const QString& no) { visitNo = no; }
    Q_INVOKABLE void ReadCardClick() { cardRead = true; }
    // Reads the edit at the moment the key arrives, so typedNo holds the number only if the field
    // was filled before the key was sent. The edit is found by object name, which the factory has
    // to set.
    Q_INVOKABLE void UMEdtZYHGHHKeyDown(int key) {
        keyed = key;
        if (auto* e = findChild<QLineEdit*>("UMEdtZYHGHH")) typedNo = e->text();
    }
};
QPointer<OrderEntryStandIn> g_lastStandIn;

class Coverage : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Saved before anything below overwrites them; TearDown puts both back.
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoadedParameters = TLoadedParameters();
        LoadedParameters.SF_PJHSC0 = "0";
        // The limit that recordChanges works against: two recorded changes leave room for one
        // more, three do not.
        LoadedParameters.SF_XZXGTBLBCS = 3;
        // The positions matter to the tests: answer 0 picks 病人身份变更 and answer 1 picks 录入错误.
        LoadedParameters.SF_XZXGTBLBCS_BZ0000 = "病人身份变更,录入错误";
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginId = "DEMO";
        LoginSession.LoginLogNo = 4343;
        LoginSession.MachineName = "DESK-C";
        SiteHospitalId = "A";  // the letter-coded site that has the discount and poverty buttons
        cache_.append({"YF_ZYJYF_SFDM", "1037"});
        // The session keeps a bare pointer to this fixture's cache. Restoring the saved session in
        // TearDown removes it before the fixture is destroyed.
        LoginSession.ParamCache = &cache_;
        DialogHook::clear();
        // Comes before a test opens its window, since the window loads the documents as they are
        // at that time.
        restoreDemoDocuments();
    }
    void TearDown() override {
        for (QPointer<TfrmMZSF_FYXX00_REG000>& w : windows_)
            if (w) w->close();
        QApplication::processEvents();
        for (QPointer<TfrmMZSF_FYXX00_REG000>& w : windows_)
            if (w) delete w.data();
        // only the stand-ins: the medical-technology desk's own windows stay registered
        for (const QString& c : standIns_) UnregisterWindowClass(c);
        // The verifier is global too: without this reset, the password rule of one test would hold
        // in the next.
        SetUserPasswordVerifier({});
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        SiteHospitalId.clear();
        DialogHook::clear();
        restoreDemoDocuments();
        DbTest::TearDown();
    }
    // A test's own window in place of an order window, until the test ends.
    void registerStandIn(const QString& className, WindowFactory factory) {
        RegisterWindowClass(className, std::move(factory));
        standIns_ << className;
    }
    QStringList standIns_;
    // 刘一's visit (or another demo patient's visit of the same number) loaded in cash.
    TfrmMZSF_FYXX00_REG000* open(const QString& feeClassNo = "1", const QString& feeClassName = "自费",
                                 const QString& cover = "(自费)自费", qint64 patient = 9701, const QString& name = "刘一") {
        auto* w = new TfrmMZSF_FYXX00_REG000;
        // Listed before it is filled and loaded, so TearDown also removes a window whose test
        // stops early.
        windows_.append(w);
        w->PatientId = patient;
        w->VisitId = patient;
        w->Edit("edFBBH00")->setText(feeClassNo);
        w->SetMode("收费登记");
        // The visit number is the patient's number padded with zeros to twelve digits: 9701
        // becomes 000000009701, the text the order window is later expected to receive.
        w->Edit("edMZH000")->setText(QString::number(patient).rightJustified(12, '0'));
        w->Edit("edFBMC00")->setText(feeClassName);
        w->Edit("edBRXM00")->setText(name);
        w->Edit("edBRLB00")->setText("门诊费用");
        w->Edit("edGHKS01")->setText("2001");
        w->Edit("edGHLB00")->setText("普通门诊");
        w->Edit("edYBMC00")->setText(cover);
        // Called after the header fields above are filled, so the visit is loaded with its fee
        // class and names already set.
        w->LoadVisit(0);
        w->show();
        QApplication::processEvents();
        return w;
    }
    QStringList categoryRow(int feeClass) {
        // Gives the columns in the order of the look-up's first seven, as if the row had been
        // chosen there. The coalesce calls matter because concat_ws leaves out nulls: a null
        // YBZXLB would move the values after it one place forward.
        const QString row = testdb::scalar(QString("select concat_ws('|', BRLBJC, YBMC00, FBMC00, FBBH00, coalesce(YBZXLB, ''), "
                                                   "coalesce(YBLB00, ''), coalesce(YBBRLB, '')) from vw_sf_fybbrlb "
                                                   "where FBBH00 = %1 limit 1").arg(feeClass));
        return row.split('|');
    }
    // Rows count from 1, and the comparison adds 1 for a match and 0 otherwise.
    int rowsOf(TfrmMZSF_FYXX00_REG000* w, const QString& doc) {
        int n = 0;
        for (int r = 1; r <= w->Model().rows.LastRow(); ++r) n += w->Model().rows.Cell(FeeCol::DocNo, r) == doc;
        return n;
    }
    // Returns 0 when no row carries the line id; grid rows start at 1, so callers test for a
    // result above 0.
    int rowOf(TfrmMZSF_FYXX00_REG000* w, const QString& lineId) {
        for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
            if (w->Model().rows.Hidden(FeeHid::DocLineId, r) == lineId) return r;
        return 0;
    }
    // Writes n earlier changes for document 7000001 of 刘一's visit, the ones RecordedChanges(9701)
    // counts. They go in before the change under test is tried.
    void recordChanges(int n) {
        for (int i = 0; i < n; ++i)
            testdb::exec("insert into SF_FBXGJL (DJH000, JZDH00, YFBBH0, XFBBH0, BZ0000, CZY000, CZRQ00) "
                         "values (7000001, 0, 1, 4, '录入错误', 1, '20260101')");
    }
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    Tparameter cache_;
    QList<QPointer<TfrmMZSF_FYXX00_REG000>> windows_;
};

// A price as the database keeps it, without trailing zeros.
QString price(const QString& sql) { return testdb::scalar("select trim_scale((" + sql + "))::text"); }

// Works the disease list the way the cashier does: the entry, then OK.
DialogHook::Driver chooseDisease(const QString& name) {
    // The name is captured by value because the driver runs later, when the dialog opens.
    return [name](QWidget* d) {
        auto* list = d->findChild<QComboBox*>("edtInput");
        list->setCurrentIndex(list->findText(name));
        d->findChild<QPushButton*>("BtnOK")->click();
    };
}

// With a driver queued every dialog is the real one: the question answered Yes, a box closed.
void answerYes(QWidget* d) { d->findChild<QPushButton*>("btnYes")->click(); }
// Does nothing to the box but takes a place in the queue, so that the next driver meets the next
// dialog.
void closeIt(QWidget*) {}

// A typed row of 5.00 in row r.
void typeDressing(TfrmMZSF_FYXX00_REG000* w, int r) {
    // The cells are written straight into the model, past the grid, so the grid has to be
    // refreshed afterwards.
    w->Model().rows.SetCell(FeeCol::Name, r, "换药费");
    w->Model().rows.SetCell(FeeCol::Price, r, "5");
    w->RefreshGrid();
}

// Presses 优惠单价处理 with the disease chosen and the message closed; the picker that opens after.
QString pressDiscount(TfrmMZSF_FYXX00_REG000* w, const QString& disease) {
    // Stays empty if no third dialog opens. The drivers are used up in order: disease list,
    // message, picker. The last one notes the class name, which tells the prescription picker from
    // the order picker.
    QString picker;
    DialogHook::pushDriver(chooseDisease(disease));
    DialogHook::pushDriver(closeIt);  // the message
    DialogHook::pushDriver([&picker](QWidget* d) { picker = d->metaObject()->className(); });
    w->btnYHDJCLClick();
    return picker;
}

TEST_F(Coverage, TheFourthChangeAtLimitThreeIsRefusedAndCountsFour) {
    // Three recorded against the limit of 3 from SetUp: the change tried below would be the
    // fourth.
    recordChanges(3);
    TfrmMZSF_FYXX00_REG000* w = open();
    ASSERT_GT(rowsOf(w, "7000101"), 0);
    EXPECT_EQ(FeeCoverage::RecordedChanges(9701), 3);
    // The refusal comes with no answer queued. The header fields checked below must still show the
    // loaded category.
    EXPECT_FALSE(w->ChangeInsuredCategory(categoryRow(5)));
    EXPECT_TRUE(boxTexts().contains("该病人修改“投保类别”次数4已经超过了限制次数3\r不允许再修改")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Edit("edFBBH00")->text(), "1");
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "自费");
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "(自费)自费");
    EXPECT_TRUE(w->FeeClassChangeReason.isEmpty());
    EXPECT_EQ(testdb::scalar("select count(*) from SF_FBXGJL where DJH000 = 7000001"), "3");  // nothing written
}

TEST_F(Coverage, AChangeWithLinesAsksAndTakesAReason) {
    // Two recorded make this the third change, which the limit of 3 allows, so the questions
    // follow in this order: go on, reason, certificate.
    recordChanges(2);
    TfrmMZSF_FYXX00_REG000* w = open();
    DialogHook::pushAnswer(true);  // go on although lines are entered
    DialogHook::pushAnswer(1);     // the second reason
    DialogHook::pushAnswer(QString("GY0001"));  // a city public-medical patient's certificate
    ASSERT_TRUE(w->ChangeInsuredCategory(categoryRow(5)));
    EXPECT_EQ(w->FeeClassChangeReason, "录入错误");
    EXPECT_EQ(w->Edit("edFBBH00")->text(), "5");
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "市公医");
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "(市公医)市公医");
    EXPECT_EQ(w->InsuranceKind, "0");
    // Leaving the look-up without a choice puts the loaded category back.
    w->ChangeInsuredCategory({});
    EXPECT_EQ(w->Edit("edFBBH00")->text(), "1");
    EXPECT_EQ(w->Edit("edYBMC00")->text(), "(自费)自费");
}

TEST_F(Coverage, TheLookUpOffersTheCategoriesAndLeavingItAppliesTheChoice) {
    // Set before the window opens; the two assertions below show the look-up visible and editable
    // under it.
    LoadedParameters.SF_GFBRXJJSSFKXFB = "Y";  // the category is the desk's to change
    TfrmMZSF_FYXX00_REG000* w = open();
    auto* look = w->findChild<TInputEditBDE*>("edYBMC00");
    ASSERT_TRUE(look->isVisibleTo(w));
    ASSERT_FALSE(look->isReadOnly());
    QStringList columns;
    for (int i = 0; i < look->QueryOption().FieldNumber; ++i) columns << look->QueryOption().FieldName(i);
    // The order is part of the contract: categoryRow builds its list in this order, and position 2
    // read further down is FBMC00.
    EXPECT_EQ(columns, (QStringList{"BRLBJC", "YBMC00", "FBMC00", "FBBH00", "YBZXLB", "YBLB00", "YBBRLB", "PY0000", "WB0000"}));
    look->clear();
    look->setInputFieldIndex(svPYM);
    look->setFocus();
    // The first key opens the pop-up, which has its own edit. The second key and Return must go
    // there and not to the field in the window.
    QTest::keyClick(look, 't');
    ASSERT_TRUE(QTest::qWaitFor([look] { return look->Popup() && look->Popup()->isVisible(); }, 20000));
    QTest::keyClicks(look->Popup()->EditInput(), "k");
    QTest::keyClick(look->Popup()->EditInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([look] { return !look->Popup()->isVisible(); }, 20000));
    EXPECT_EQ(look->SelectedValues().value(2), "特困");
    // Queued before the focus moves, since leaving the look-up is what applies the choice and
    // asks: first whether to go on with lines entered, then the reason, here the first one.
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(0);
    w->Grid()->setFocus();  // leaving the look-up
    QApplication::processEvents();
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "特困");
    EXPECT_EQ(w->Edit("edFBBH00")->text(), "6");
    EXPECT_EQ(look->text(), "(特困)特困");
    EXPECT_EQ(w->FeeClassChangeReason, "病人身份变更");
    // Coming back and leaving again asks nothing more.
    const int asked = DialogHook::shown().size();
    // Compares the number of dialogs before and after a second visit to the field: a choice
    // already applied must not be applied, or asked about, again.
    look->setFocus();
    w->Grid()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(DialogHook::shown().size(), asked);
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "特困");
}

TEST_F(Coverage, AnEmptyReasonListKeepsTheCategoryWithLinesAndNotWithout) {
    // Leaves the reason dialog with no entry, so no answer to it can yield a reason.
    LoadedParameters.SF_XZXGTBLBCS_BZ0000.clear();
    TfrmMZSF_FYXX00_REG000* w = open();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(0);  // the list offers nothing to choose
    EXPECT_FALSE(w->ChangeInsuredCategory(categoryRow(6)));
    EXPECT_TRUE(boxTexts().contains("未选择修改病人投保类别的原因！"));
    EXPECT_EQ(w->Edit("edFBBH00")->text(), "1");

    // Without lines the category is taken without a reason.
    w->Model().rows = FeeGridRows();
    w->RefreshGrid();
    DialogHook::clear();
    DialogHook::pushAnswer(0);
    // The same message appears as with lines, but here it does not stop the change: the category
    // is taken and the reason stays empty.
    EXPECT_TRUE(w->ChangeInsuredCategory(categoryRow(6)));
    EXPECT_TRUE(boxTexts().contains("未选择修改病人投保类别的原因！"));
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "特困");
    EXPECT_TRUE(w->FeeClassChangeReason.isEmpty());
    // The poverty button shows at the poverty site for a poverty class.
    EXPECT_TRUE(w->findChild<QPushButton*>("btnTKTSCL")->isVisibleTo(w));
}

TEST_F(Coverage, ABlankCertificateAsksUnderMAndKeepsUnderY) {
    LoadedParameters.SF_GYZHPDBZ = "M";
    TfrmMZSF_FYXX00_REG000* w = open();
    // Four answers in the order asked: go on with lines, first reason, certificate left blank, and
    // No to going on without it. The No makes the whole change fail, so the old category stays.
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(0);
    DialogHook::pushAnswer(QString());  // no certificate typed
    DialogHook::pushAnswer(false);      // do not go on
    EXPECT_FALSE(w->ChangeInsuredCategory(categoryRow(4)));
    EXPECT_TRUE(boxTexts().contains("公医病人必须输入公医证号! 是否继续费用登记?")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "自费");

    // The window stays open while the setting changes, so the value must be looked at when the
    // category is changed. Under this one an unknown certificate brings a message, and both the
    // category and the number typed are kept.
    LoadedParameters.SF_GYZHPDBZ = "Y";
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    DialogHook::pushAnswer(0);
    DialogHook::pushAnswer(QString("NOSUCH"));
    EXPECT_TRUE(w->ChangeInsuredCategory(categoryRow(4)));
    EXPECT_TRUE(boxTexts().contains("公医证号(NOSUCH)不在公医账户中!"));
    EXPECT_EQ(w->Edit("edFBMC00")->text(), "公医");
    EXPECT_EQ(w->PublicMedicalCertNo, "NOSUCH");
}

TEST_F(Coverage, TheAllLinesRatioRefusesBadInputAndKeepsARatioOfOne) {
    // Makes one line partly self-paid before the window loads it, while 7000201 keeps its ratio of
    // 1. The ratio change must reach the first and pass over the second.
    testdb::exec("update YF_MZCFMX set ZFBL00 = 0.2 where CFID00 = 7000202");
    // Stands in for the password check: 1 accepts, and -4 is refused with 密码不对!.
    SetUserPasswordVerifier([](DbQuery&, const QString&, const QString& login, const QString& password) {
        return login == "DEMO" && password == "demo1234" ? 1 : -4;
    });
    TfrmMZSF_FYXX00_REG000* w = open("4", "公医", "(公医)公医");
    const int full = rowOf(w, "7000201"), partial = rowOf(w, "7000202");
    ASSERT_TRUE(full > 0 && partial > 0);
    const QString fullRatio = w->Model().rows.Cell(FeeCol::RatioCopy, full);
    const QString before = w->Model().rows.Cell(FeeCol::RatioCopy, partial);
    // Compared as a number, because the text of the cell may carry trailing zeros.
    ASSERT_EQ(Quantity::parse(fullRatio), Quantity::of(1));
    struct Bad {
        const char* typed;
        const char* box;
    };
    // A null box marks the empty input, which ends the request without a complaint: the prompt
    // itself is then the one text shown. After each of the four inputs the ratio and the reason
    // must be as before.
    for (const Bad& b : {Bad{"-0.5", "您所输入新的自费比例无效,请重新输入!"}, Bad{"abc", "您所输入新的自费比例无效,请重新输入!"},
                         Bad{"1.0000001", "您所输入新的自费比例不能大于1,请重新输入!"}, Bad{"", nullptr}}) {
        DialogHook::clear();
        DialogHook::pushAnswer(QString::fromUtf8(b.typed));
        w->btnXGGYZFBLClick();
        if (b.box) {
            EXPECT_TRUE(boxTexts().contains(QString::fromUtf8(b.box))) << b.typed;
        } else {
            EXPECT_EQ(boxTexts(), QStringList{QString("修改本次收费的所有项目自付比例!\n请输入新的自费比例：")});
        }
        EXPECT_EQ(w->Model().rows.Cell(FeeCol::RatioCopy, partial), before) << b.typed;
        EXPECT_TRUE(w->RatioChangeReason.isEmpty());
    }
    // A wrong password changes nothing.
    DialogHook::clear();
    // The order of the dialogs is ratio, reason, password. A refusal at the last step must still
    // leave the line's ratio alone.
    DialogHook::pushAnswer(QString("0.3333"));
    DialogHook::pushAnswer(0);
    DialogHook::pushAnswer(QString("wrong"));
    w->btnXGGYZFBLClick();
    EXPECT_TRUE(boxTexts().contains("密码不对!"));
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::RatioCopy, partial), before);

    // The same three steps with the password the verifier accepts. The line moves from 0.2 to
    // 0.3333, and 18.60 × 0.3333 = 6.19938 rounds to 6.20 in cash.
    DialogHook::clear();
    DialogHook::pushAnswer(QString("0.3333"));
    DialogHook::pushAnswer(0);
    DialogHook::pushAnswer(QString("demo1234"));
    w->btnXGGYZFBLClick();
    EXPECT_EQ(w->RatioChangeReason, "病人身份变更");
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::RatioCopy, partial), "0.3333");
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::RatioCopy, full), fullRatio);  // full self-pay stays
    // 18.60 at 0.3333 leaves 6.20 in cash, to the cent.
    EXPECT_EQ(Money::parse(w->Model().rows.Cell(FeeCol::Cash, partial)), Money::parse("6.20"));

    // A self-pay patient's ratios are not the desk's to change.
    TfrmMZSF_FYXX00_REG000* cash = open();
    // Cleared so that the comparison sees this press alone: a single refusal, with no prompt for a
    // ratio before it.
    DialogHook::clear();
    cash->btnXGGYZFBLClick();
    EXPECT_EQ(boxTexts(), QStringList{QString("该病人不是公医病人,不允许修改自费比例!")});
}

TEST_F(Coverage, TheReasonDialogOffersTheReasonsInOrderWithOnlyItsOkButton) {
    TfrmMZSF_FYXX00_REG000* w = open();
    QString prompt, preselected;
    QStringList entries;
    // These start as the opposite of what is expected, and okRight and edge start unequal, so the
    // checks below fail if the driver never ran.
    bool cancelShown = true, closeBox = true;
    int okRight = -1, edge = -2;
    DialogHook::pushDriver([&](QWidget* d) {
        prompt = d->findChild<QLabel*>("LblPrompt")->text();
        auto* list = d->findChild<QComboBox*>("edtInput");
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        preselected = list->currentText();
        cancelShown = d->findChild<QPushButton*>("BtnCancel")->isVisible();
        closeBox = d->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        auto* ok = d->findChild<QPushButton*>("BtnOK");
        okRight = ok->geometry().right();
        // QRect::right() is the last pixel inside the rectangle, hence the 1 taken off the width.
        // In a dialog 300 wide with a right margin of 9, the button must end at 290.
        edge = d->width() - 1 - d->layout()->contentsMargins().right();
        list->setCurrentIndex(1);
        ok->click();
    });
    QString reason;
    EXPECT_TRUE(w->PickChangeReason("该选择修改病人自费比例的原因!", reason));
    EXPECT_EQ(reason, "录入错误");
    EXPECT_EQ(prompt, "该选择修改病人自费比例的原因!");
    EXPECT_EQ(entries, (QStringList{"病人身份变更", "录入错误"}));
    EXPECT_EQ(preselected, "病人身份变更");
    EXPECT_FALSE(cancelShown);
    EXPECT_FALSE(closeBox);
    EXPECT_EQ(okRight, edge);  // OK stands where Cancel would
    // Escape confirms nothing.
    DialogHook::pushDriver([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Starts with a value so that the last check can tell an untouched argument from one that was
    // cleared.
    QString none = "x";
    EXPECT_FALSE(w->PickChangeReason("该选择修改病人自费比例的原因!", none));
    EXPECT_EQ(none, "x");
}

TEST_F(Coverage, ARatioChangeAfterACategoryReasonAsksNoOtherAndACancelledPasswordIsRefused) {
    testdb::exec("update YF_MZCFMX set ZFBL00 = 0.2 where CFID00 = 7000202");
    SetUserPasswordVerifier([](DbQuery&, const QString&, const QString& login, const QString& password) {
        return login == "DEMO" && password == "demo1234" ? 1 : -4;
    });
    TfrmMZSF_FYXX00_REG000* w = open("4", "公医", "(公医)公医");
    const int partial = rowOf(w, "7000202");
    ASSERT_GT(partial, 0);
    const QString before = w->Model().rows.Cell(FeeCol::RatioCopy, partial);

    // Cancelling the password refuses as a wrong one does.
    DialogHook::pushAnswer(QString("0.5"));
    DialogHook::pushAnswer(0);
    // An invalid QVariant is how a cancelled dialog is scripted; an empty QString would be a
    // password left blank.
    DialogHook::pushAnswer(QVariant());  // the password dialog cancelled
    w->btnXGGYZFBLClick();
    EXPECT_TRUE(boxTexts().contains("密码不对!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::RatioCopy, partial), before);

    // The reason of a category change covers the ratio change: no second reason is asked.
    w->FeeClassChangeReason = "录入错误";
    // The attempt above had picked a reason, so it is cleared here. Being empty at the end then
    // shows that the second change recorded none of its own.
    w->RatioChangeReason.clear();
    DialogHook::clear();
    // Two answers, not three: with a category reason present the password follows the ratio
    // directly. The kinds compared below confirm that no list was shown in between.
    DialogHook::pushAnswer(QString("0.5"));
    DialogHook::pushAnswer(QString("demo1234"));
    w->btnXGGYZFBLClick();
    QStringList kinds;
    for (const DialogHook::Shown& d : DialogHook::shown()) kinds << d.kind;
    EXPECT_EQ(kinds, (QStringList{"input", "password"}));
    EXPECT_TRUE(w->RatioChangeReason.isEmpty());
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::RatioCopy, partial), "0.5");
}

TEST_F(Coverage, NotSendingToTheInsuranceMovesACardHolderBetweenCashAndPrepayment) {
    // Has to precede open, so that the window loads the patient with the card number already equal
    // to the id.
    testdb::exec("update BM_BRXXB0 set YBKH00 = YBID00 where BRID00 = 9702");  // 黄二 holds the card
    LoadedParameters.SF_YJJGHZXJ = "Y";
    TfrmMZSF_FYXX00_REG000* w = open("3", "医保", "(医保在职)市医保中心", 9702, "黄二");
    auto* box = w->findChild<QCheckBox*>("chkBFSYB");
    ASSERT_TRUE(box->isVisibleTo(w));
    ASSERT_EQ(w->AccountCategory, 0);
    // setChecked does not emit clicked, so it sets the starting state without running the click
    // handling; click() then toggles the box and emits it.
    box->setChecked(false);
    DialogHook::clear();
    box->click();  // ticked: the prepayment account
    EXPECT_EQ(w->AccountCategory, 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->AccountCombo()->currentText(), "门诊预交金");
    EXPECT_EQ(w->Edit("edZHYE00")->text(), "120.00");
    box->click();  // unticked: cash, under the name this site gives category 0
    EXPECT_EQ(w->AccountCategory, 0) << boxTexts().join('|').toStdString();
    EXPECT_EQ(w->AccountCombo()->currentData().toInt(), 0);

    // With SF_YJJGHZXJ off, or for a patient outside the insurance, the click changes nothing.
    LoadedParameters.SF_YJJGHZXJ = "N";
    // The box itself still toggles; it is the account category that must stay at 0.
    box->click();
    EXPECT_EQ(w->AccountCategory, 0);
    EXPECT_EQ(w->AccountCombo()->currentData().toInt(), 0);
    LoadedParameters.SF_YJJGHZXJ = "Y";
    TfrmMZSF_FYXX00_REG000* cash = open();
    auto* cashBox = cash->findChild<QCheckBox*>("chkBFSYB");
    cashBox->setChecked(false);
    cashBox->click();
    EXPECT_EQ(cash->AccountCategory, 0);
    EXPECT_EQ(cash->AccountCombo()->currentData().toInt(), 0);
}

TEST_F(Coverage, DiscountPricesRepriceBothDocumentsCommitAndNameBothInTheRefill) {
    LoadedParameters.SF_SFZDTJYJD = "Y";  // the visit's orders come in with it
    TfrmMZSF_FYXX00_REG000* w = open();
    ASSERT_GT(rowsOf(w, "7000101"), 0);
    ASSERT_GT(rowsOf(w, "7000301"), 0);
    // A fresh row is added for the typed line, which has no document number and so must survive
    // the removal of document rows.
    w->Model().rows.AppendRow();
    typeDressing(w, w->Model().rows.LastRow());
    const QString picker = pressDiscount(w, "糖尿病");
    // Committed before the refill: another session sees the tariff's prices.
    EXPECT_EQ(price("select LSDJ00 from YF_MZCFMX where CFID00 = 7000201"), "10");
    EXPECT_EQ(price("select LSDJ00 from YF_MZCFMX where CFID00 = 7000202"), "18.6");  // not in the tariff
    // The prices drop from 45 to 36 here and from 15 to 12 below, as 12.5 fell to 10 above.
    EXPECT_EQ(price("select XMDJ00 from YJ_YWMX00 where ID0000 = 7000401"), "36");
    EXPECT_EQ(price("select XMDJ00 from YJ_YWMX00 where ID0000 = 7000402"), "12");
    // Three records match the three prices that changed above; the line left at 18.6 has none.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YHBRJL where JLID00 >= 1000001"), "3");
    EXPECT_TRUE(boxTexts().contains("优惠单价处理成功,请重新添加“处方单”以及“医技单”后再进行费用登记!"))
        << boxTexts().join('|').toStdString();
    EXPECT_EQ(picker, "TfrmZYSF_YFCFXX_ADD000");  // prescription rows went: their picker opens
    // The typed row and the registration fee kept on account stay.
    EXPECT_EQ(rowsOf(w, "7000101") + rowsOf(w, "7000102") + rowsOf(w, "7000301") + rowsOf(w, "7000302"), 0);
    QStringList left;
    for (int r = 1; r <= w->Model().rows.LastRow(); ++r)
        if (w->Model().rows.InUse(r)) left << w->Model().rows.Cell(FeeCol::Name, r);
    EXPECT_EQ(left, (QStringList{"挂号费", "诊查费", "换药费"}));
    // Brought in again, the prescription carries its new price; a rerun changes nothing.
    w->ImportDocument("7000101", "0");
    EXPECT_EQ(Money::parse(w->Model().rows.Cell(FeeCol::Price, rowOf(w, "7000201"))), Money::parse("10"));
    // Calls the procedure directly a second time for the same prescription. The count staying at 3
    // shows that a line already repriced is not recorded again.
    testdb::exec("call SP_SF_YJCF00_YHDJCL('糖尿病', '7000101', '0', 1, 2001, 701, 1, '0', '0', null, null, 4343, 1)");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YHBRJL where JLID00 >= 1000001"), "3");
}

TEST_F(Coverage, WithOnlyTypedRowsTheRefillNamesNoDocumentAndOpensTheOrderPicker) {
    LoadedParameters.SF_FYDJXZCFD = "Y";  // no document comes in with the visit
    TfrmMZSF_FYXX00_REG000* w = open();
    ASSERT_EQ(rowsOf(w, "7000101") + rowsOf(w, "7000301"), 0);
    // Looks for the first free row, since the visit may already have brought in fee rows without a
    // document.
    int typed = 1;
    while (w->Model().rows.InUse(typed)) ++typed;
    typeDressing(w, typed);
    const QString picker = pressDiscount(w, "糖尿病");
    EXPECT_TRUE(boxTexts().contains("优惠单价处理成功,请重新添加后再进行费用登记!")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(picker, "TfrmZYSF_YJDJXX_ADD000");
    EXPECT_EQ(w->Model().rows.Cell(FeeCol::Name, typed), "换药费");  // the typed row stays
    // No document was in the grid, so no price was changed and no record written, even though the
    // press reports success.
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YHBRJL where JLID00 >= 1000001"), "0");
}

TEST_F(Coverage, ARefusedDocumentRollsTheWholePressBackBeforeTheMessage) {
    LoadedParameters.SF_SFZDTJYJD = "Y";
    TfrmMZSF_FYXX00_REG000* w = open();
    const int rows = w->Model().rows.LastRow();
    // Done after the window has loaded the order, so its grid still holds the order as uncharged
    // and the refusal comes during the press.
    testdb::exec("update YJ_YW0000 set SFDJH0 = 1 where YJDJH0 = 7000302");  // another desk charged it meanwhile
    DialogHook::pushDriver(chooseDisease("糖尿病"));
    w->btnYHDJCLClick();
    EXPECT_TRUE(boxTexts().contains("医技单号:7000302已经收费,不能修改单价!")) << boxTexts().join('|').toStdString();
    // The prescriptions repriced before the refusal are not kept for a later commit.
    EXPECT_EQ(price("select LSDJ00 from YF_MZCFMX where CFID00 = 7000201"), "12.5");
    // Had the new price been left pending in the window's transaction, this commit would store it.
    // The second reading of 12.5 shows that it was rolled back.
    w->CommitWork();
    EXPECT_EQ(price("select LSDJ00 from YF_MZCFMX where CFID00 = 7000201"), "12.5");
    EXPECT_EQ(w->Model().rows.LastRow(), rows);  // the grid is unchanged

    // No disease chosen: nothing runs.
    DialogHook::clear();
    // Cancelling the disease list must end the press with its own message.
    DialogHook::pushDriver([](QWidget* d) { d->findChild<QPushButton*>("BtnCancel")->click(); });
    w->btnYHDJCLClick();
    EXPECT_TRUE(boxTexts().contains("未选择病种名称，不进行优惠单价处理！"));
}

TEST_F(Coverage, PovertyHandlingRepricesThePatientsDocumentsOnce) {
    TfrmMZSF_FYXX00_REG000* w = open("6", "特困", "(特困)特困");
    EXPECT_TRUE(w->findChild<QPushButton*>("btnTKTSCL")->isVisibleTo(w));
    // Three drivers for three dialogs in order: the question, the success message, the picker.
    DialogHook::pushDriver(answerYes);
    DialogHook::pushDriver(closeIt);  // the message
    DialogHook::pushDriver(closeIt);  // the prescription picker
    w->btnTKTSCLClick();
    EXPECT_TRUE(boxTexts().contains("特困特殊处理成功,请重新添加“处方单”后再进行费用登记!")) << boxTexts().join('|').toStdString();
    // Half of the starting prices: 12.5 becomes 6.25 and 18.6 becomes 9.3. The order line checked
    // next goes from 45 to 22.5.
    EXPECT_EQ(testdb::scalar("select string_agg(trim_scale(LSDJ00)::text, ',' order by CFID00) from YF_MZCFMX "
                             "where CFLSH0 = 7000101"),
              "6.25,9.3");
    EXPECT_EQ(price("select XMDJ00 from YJ_YWMX00 where ID0000 = 7000401"), "22.5");
    const QString records = testdb::scalar("select count(*) from SF_YHBRJL where JLID00 >= 1000001");
    EXPECT_EQ(records, "4");
    // Run again directly: with the count of records unchanged, the prices are not taken down a
    // second time.
    testdb::exec("call SP_SF_YJD000_TKTSCL('9701', 1, '演示收费员', '特困', null, null, 4343, 1)");
    EXPECT_EQ(testdb::scalar("select count(*) from SF_YHBRJL where JLID00 >= 1000001"), records);

    // A class that is no poverty class is refused with nothing written.
    w->Edit("edFBMC00")->setText("自费");
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w->btnTKTSCLClick();
    EXPECT_TRUE(boxTexts().contains("费别自费不是特困费别,不能进行特困特殊处理!")) << boxTexts().join('|').toStdString();
}

TEST_F(Coverage, ProxyOrdersNeedTheOrderWindowAndBringItsOrdersIn) {
    LoadedParameters.SF_SFYXSFCDLYJXM = "Y";
    TfrmMZSF_FYXX00_REG000* w = open();
    auto* proxy = w->findChild<QPushButton*>("btnYJDL");
    ASSERT_TRUE(proxy->isVisibleTo(w));
    EXPECT_TRUE(proxy->isEnabled());  // both order windows are installed
    EXPECT_TRUE(w->findChild<QPushButton*>("btnYJXG")->isEnabled());

    registerStandIn("TfrmYJ_xmsq", [](const TWindowRequest&) {
        auto* d = new OrderEntryStandIn;
        new QLineEdit(d);
        d->findChild<QLineEdit*>()->setObjectName("UMEdtZYHGHH");
        g_lastStandIn = d;
        return d;
    });
    TfrmMZSF_FYXX00_REG000* later = open();
    auto* laterProxy = later->findChild<QPushButton*>("btnYJDL");
    ASSERT_TRUE(laterProxy->isEnabled());
    QString slotList, dept;
    // Plays the order window: it reads the held orders and the department from properties set on
    // the dialog, leaves the new order in ReturnedOrders and accepts. Without the accept nothing
    // would be brought in.
    DialogHook::pushDriver([&](QWidget* d) {
        slotList = d->property("HeldOrders").toString();
        dept = d->property("VisitDeptNo").toString();
        d->setProperty("ReturnedOrders", QStringList{"7000301"});
        static_cast<QDialog*>(d)->accept();
    });
    later->Grid()->setFocus();
    QTest::keyClick(later->Grid(), Qt::Key_Insert);  // Insert presses "医技代录"
    EXPECT_EQ(slotList, "0");
    EXPECT_EQ(dept, "2001");
    EXPECT_GT(rowsOf(later, "7000301"), 0);
    EXPECT_EQ(later->Model().DocumentSlots[601], "7000301");

    // Registration kinds 2 and 3 write no orders.
    for (int kind : {2, 3}) {
        // Set on the open window and tested with its button's handler. The refusal must be the
        // single text shown, so no order window opens.
        later->RegistrationRestriction = kind;
        DialogHook::clear();
        later->btnYJDLClick();
        EXPECT_EQ(boxTexts(), QStringList{QString("该号别不能开医技单！")}) << kind;
    }
}

TEST_F(Coverage, TheOrderWindowIsToldTheVisit) {
    LoadedParameters.SF_SFYXSFCDLYJXM = "Y";
    registerStandIn("TfrmYJ_xmsq", [](const TWindowRequest&) {
        auto* d = new OrderEntryStandIn;
        (new QLineEdit(d))->setObjectName("UMEdtZYHGHH");
        g_lastStandIn = d;
        return d;
    });
    TfrmMZSF_FYXX00_REG000* w = open();
    QString visit, typedNo;
    int key = 0;
    // Copies the values out while the dialog is open, and does not accept it, which makes this the
    // cancelled case checked below.
    DialogHook::pushDriver([&](QWidget* d) {
        auto* s = static_cast<OrderEntryStandIn*>(d);
        visit = s->visitNo;
        typedNo = s->typedNo;
        key = s->keyed;
    });
    w->btnYJDLClick();
    EXPECT_EQ(visit, "000000009701");
    EXPECT_EQ(typedNo, "000000009701");
    // Return after the number is what a cashier would press, so the order window looks the visit
    // up by itself.
    EXPECT_EQ(key, int(Qt::Key_Return));
    EXPECT_EQ(rowsOf(w, "7000301"), 0);  // cancelled: nothing comes in

    // The maintenance window lists the orders of the last SF_YJXMYXTS days; an account visit's
    // patient is identified by the card.
    LoadedParameters.SF_YJXMYXTS = 7;
    registerStandIn("TfrmYJ_xmwh", [](const TWindowRequest&) { return new OrderEntryStandIn; });
    // The maintenance window was registered after this window opened, so the state of the buttons
    // has to be worked out again.
    w->UpdateOrderButtons();
    ASSERT_TRUE(w->findChild<QPushButton*>("btnYJXG")->isEnabled());
    w->VisitAccountCategory = 1;
    QDate from, to;
    bool card = false;
    DialogHook::pushDriver([&](QWidget* d) {
        from = d->property("DTPFrom").toDate();
        to = d->property("DTPEnd").toDate();
        card = static_cast<OrderEntryStandIn*>(d)->cardRead;
    });
    w->btnYJXGClick();
    // The range must span exactly the 7 days set above, counted from the first date to the last.
    EXPECT_EQ(from.daysTo(to), 7);
    EXPECT_TRUE(card);
}

}  // namespace test_feecoverage

#include "test_feecoverage.moc"
