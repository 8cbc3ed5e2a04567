// The scheme fee-entry windows on fee entry's row model: the residents' windows (番禺居民医保 pays
// every line in cash, the fee class's item codes, red rows by ratio, selection splits), the
// Guangzhou windows (an insured id pays in full, the insured mapping, the grid lock after an
// upload) and the railway window; a visit's documents come in mapped and held for the desk.
#include "charging/documentimport.h"
#include "charging/openvisit.h"
#include "charging/prescriptionlock.h"
#include "charging/railwayschemewindow.h"
#include "charging/schemewindow.h"
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/exchangestate.h"
#include "shell/windowregistry.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace test_schemewindow {

// Texts of the message boxes recorded since the last DialogHook::clear(), in the order they were
// shown. Tests clear the hook just before the step they watch, so value(0) is that step's first
// message, and value() gives an empty string instead of failing when no box came up.
QStringList boxTexts() {
    QStringList r;
    for (const DialogHook::Shown& s : DialogHook::shown()) r << s.text;
    return r;
}

// Reads the hold flag of one prescription straight from the table, so it shows what the windows
// have written and not what they remember. "1" is held, "0" is free. The number is pasted into the
// statement as it stands, so pass a plain numeric literal.
QString lockOf(const QString& rx) { return testdb::scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = " + rx); }

// Fixture for the tests below: it replaces the global parameters and session with known values,
// frees the demo prescriptions, and closes the windows a test opened before it puts everything
// back. Windows made through open() or bare() are registered for that cleanup; one created another
// way has to be appended to windows_ by the test.
class SchemeWindows : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The parameters and the session are globals shared by all tests in the process, so they
        // are copied before the first change and written back in TearDown.
        saved_ = LoadedParameters;
        savedSession_ = LoginSession;
        LoadedParameters = TLoadedParameters();
        LoadedParameters.SF_PJHSC0 = "0";
        LoginSession.OperatorId = 1;
        LoginSession.LoginLogNo = 4243;
        LoginSession.MachineName = "DESK-S";
        // Item 1037 is the decoction fee here; tests recognise decoction rows by this number in
        // FeeHid::ItemId.
        cache_.append({"YF_ZYJYF_SFDM", "1037"});
        // The old cache pointer has to be read before the next line redirects the session to the
        // fixture's own cache, which is gone once the fixture is destroyed.
        savedCache_ = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache_;
        DialogHook::clear();
        // Created ahead of the update below, so that the tables are kept as they were before this
        // fixture touched them.
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"YF_MZCF00", "SF_BRFY00", "SF_FYMX00", "YJ_YW0000", "YJ_YWMX00"});
        // Both demo prescriptions start free of any hold. A hold left over from elsewhere would
        // keep the prescription out of the window, as the two-window test shows, and the row
        // lookups would then fail for the wrong reason.
        testdb::exec("update YF_MZCF00 set SFXJJZ = '0', SDRZH0 = null, SDCKID = null, SDGZZ0 = null, SDPID0 = null, "
                     "SDKSSJ = null where CFLSH0 in (9852101, 9854101)");
    }
    // Undoes SetUp in an order that matters: windows first, then the tables, then the globals the
    // windows work with.
    void TearDown() override {
        for (QPointer<TfrmMZSF_FYXX00_SchemeBase>& w : windows_)
            if (w) w->close();
        QApplication::processEvents();
        // Closing may already have destroyed a window, in which case its QPointer reads null; what
        // is still alive is deleted here.
        for (QPointer<TfrmMZSF_FYXX00_SchemeBase>& w : windows_)
            if (w) delete w.data();
        // Released after the windows, because closing a window can still write to YF_MZCF00 when
        // it lets go of a prescription.
        kept_.reset();
        LoadedParameters = saved_;
        LoginSession = savedSession_;
        // Set separately after the session copy, so the session does not keep pointing at cache_,
        // a member of this fixture.
        LoginSession.ParamCache = savedCache_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    // The window as a search hands the demo visit over.
    TfrmMZSF_FYXX00_SchemeBase* open(const QString& window, const QString& regNo) {
        // Takes the short window name, such as "gdyb", and completes it to the registered class
        // name. A failed open is reported together with the message boxes shown so far. The check
        // is an EXPECT because gtest's ASSERT macros need a void function, so callers must test
        // for null themselves.
        TfrmMZSF_FYXX00_SchemeBase* w = OpenSchemeWindowForVisit("TfrmMZSF_FYXX00_REG000_" + window, regNo);
        EXPECT_NE(w, nullptr) << boxTexts().join('|').toStdString();
        if (!w) return nullptr;
        // Registered before it is shown, so TearDown also cleans up after a test that stops half
        // way.
        windows_.append(w);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A window with no visit, its grid filled by hand.
    template <class W>
    W* bare() {
        // Creates the window class directly, without a search or a visit. It is not shown, so
        // tests that look at visibility or at the grid selection call show() themselves.
        auto* w = new W;
        windows_.append(w);
        w->SetMode("收费登记");
        return w;
    }
    // Finds the first row with exactly this name. Model rows count from 1 and -1 means absent,
    // which is why callers check for greater than 0 before they use the result as a row.
    static int rowOf(const FeeGridRows& g, const QString& name) {
        for (int r = 1; r <= g.LastRow(); ++r)
            if (g.Cell(FeeCol::Name, r) == name) return r;
        return -1;
    }
    TLoadedParameters saved_;
    TLoginSession savedSession_;
    Tparameter cache_;
    Tparameter* savedCache_ = nullptr;
    std::unique_ptr<testdb::KeptTables> kept_;
    // Guarded pointers, since a window may be closed or destroyed inside a test while its entry
    // stays in this list.
    QList<QPointer<TfrmMZSF_FYXX00_SchemeBase>> windows_;
};

// One typed row: price, quantity, full self-pay, other per unit and ratio.
void typedRow(FeeEntryModel& m, int r, const QString& price, const QString& qty, const QString& self, const QString& other,
              const QString& ratio) {
    // Adds rows until row r exists, so a test can type into row 1 of a cleared model or straight
    // into the empty input row. It only fills cells: amounts stay uncomputed until SplitRowAmount
    // or PriceRow runs.
    FeeGridRows& g = m.rows;
    while (g.LastRow() < r) g.AppendRow();
    g.SetCell(FeeCol::Name, r, QStringLiteral("项目") + QString::number(r));
    g.SetCell(FeeCol::Price, r, price);
    g.SetCell(FeeCol::Qty, r, qty);
    g.SetCell(FeeCol::SelfPay, r, self);
    g.SetHidden(FeeHid::OtherAmount, r, other);
    g.SetHidden(FeeHid::Ratio, r, ratio);
    g.SetHidden(FeeHid::LineFlag, r, QStringLiteral("1"));
    // SplitRowAmount works on the current row, so it must follow the typedRow call of the row it
    // is meant to split.
    m.CurrentRow = r;
}

// Runs one row through the windows and compares the exact cell texts. The row is 10 × 2 = 20 with
// other amount 1 per unit and ratio 0.2. Split, that gives other 2.00, cash 3.60 and account 20 −
// 3.60 − 2.00 = 14.40; paid in full, cash is 20.00 and the other two are 0.00. The insurance name
// and the patient are varied separately to show which of them each window goes by.
TEST_F(SchemeWindows, EachWindowSplitsByItsOwnRule) {
    struct Case {
        std::function<TfrmMZSF_FYXX00_SchemeBase*()> make;
        const char* insuranceName;
        qint64 patient;  // 9854 is insured, 9851 has no insurance id
        const char* cash;
        const char* account;
        const char* other;
    } cases[] = {
        // other := q × U once: (20 − 0 − 2) × 0.2 = 3.60 and (20 − 0 − 4) × 0.2 = 3.20
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_pyjmmt>(); }, "城镇职工", 0, "3.60", "14.40", "2.00"},
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_pyjmmt>(); }, "番禺居民医保", 0, "20.00", "0.00", "0.00"},
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_pyjmyb>(); }, "番禺居民医保(门慢)", 0, "20.00", "0.00", "0.00"},
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_gdyb>(); }, "广州医保", 9851, "3.60", "14.40", "2.00"},
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_gdmt>(); }, "广州门特", 9854, "20.00", "0.00", "0.00"},
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_gtyb>(); }, "广铁医保", 0, "20.00", "0.00", "0.00"},
        {[&] { return bare<TfrmMZSF_FYXX00_REG000_gtyb>(); }, "自费", 9854, "3.60", "14.40", "2.00"},
    };
    for (const Case& c : cases) {
        TfrmMZSF_FYXX00_SchemeBase* w = c.make();
        // Name and patient have to be in place before LoadVisit, which settles the rule that
        // SplitRowAmount then applies.
        SetFeeEntryField(w, "edYBMC00", QString::fromUtf8(c.insuranceName));
        w->PatientId = c.patient;  // the load reads the patient's insurance id; no visit, no documents
        w->LoadVisit(0);
        // Emptied after the load, so that the typed row is row 1 and the only one.
        w->Model().rows.Clear();
        typedRow(w->Model(), 1, "10", "2", "0", "1", "0.2");
        w->SplitRowAmount();
        const FeeGridRows& g = w->Model().rows;
        const std::string what = w->objectName().toStdString() + " " + c.insuranceName;
        EXPECT_EQ(g.Cell(FeeCol::Cash, 1), c.cash) << what;
        EXPECT_EQ(g.Cell(FeeCol::Account, 1), c.account) << what;
        EXPECT_EQ(g.Cell(FeeCol::Other, 1), c.other) << what;
        // Full payment also moves the whole amount into the self-pay cell, so cash and self-pay
        // agree at 20.00. In a split row self-pay keeps its typed 0 and differs from the cash of
        // 3.60.
        EXPECT_EQ(g.Cell(FeeCol::Cash, 1) == g.Cell(FeeCol::SelfPay, 1), QString(c.cash) == "20.00") << what;
    }
    // other amount 2 per unit at quantity 2: cash 3.20, other 4.00, account 12.80
    auto* gd = bare<TfrmMZSF_FYXX00_REG000_gdyb>();
    gd->LoadVisit(0);
    gd->Model().rows.Clear();
    typedRow(gd->Model(), 1, "10", "2", "0", "2", "0.2");
    gd->SplitRowAmount();
    EXPECT_EQ(gd->Model().rows.Cell(FeeCol::Cash, 1), "3.20");
    EXPECT_EQ(gd->Model().rows.Cell(FeeCol::Other, 1), "4.00");
    EXPECT_EQ(gd->Model().rows.Cell(FeeCol::Account, 1), "12.80");
}

// Checks the rounding of prices, amounts and totals under the default mode and under roundMode 1.
// Cell texts are compared as strings, so dropped trailing zeros count too: an amount of 3.70 reads
// "3.7".
TEST_F(SchemeWindows, PricingRoundsFromTheUnroundedPriceAndHalvesTheSelfPayToEven) {
    auto* w = bare<TfrmMZSF_FYXX00_REG000_gdyb>();
    w->LoadVisit(0);
    FeeEntryModel& m = w->Model();
    m.rows.Clear();
    typedRow(m, 1, "1.23456", "3", "0", "0", "1");
    typedRow(m, 2, "0.25", "1", "0", "0", "0.5");
    m.rows.AppendRow();
    // The current row is 2 at this point, yet the price of row 1 is reformatted as well: pricing
    // goes beyond the current row. It also succeeds with the empty input row at the end.
    ASSERT_TRUE(m.PriceRow());
    EXPECT_EQ(m.rows.Cell(FeeCol::Price, 1), "1.2346");
    EXPECT_EQ(m.rows.Cell(FeeCol::Amount, 1), "3.7");
    // Row 1 counts with its rounded amount 3.70 and row 2 adds 0.25 × 0.5 = 0.125. The sum of
    // 3.825 lies exactly on half a cent; rounding half up would give 3.83.
    EXPECT_EQ(m.totals.selfPay, "3.82");  // 3.70 + 0.125 to the even cent
    // rounding upward: prices to 4 decimals, amounts to 2, no 32-bit limit
    m.settings.roundMode = 1;
    m.rows.Clear();
    typedRow(m, 1, "2.00001", "1", "0", "0", "1");
    typedRow(m, 2, "10.001", "1", "0", "0", "1");
    // Three times this price is 29,999,999,997 cents, far beyond the 2,147,483,647 that a signed
    // 32-bit integer can hold.
    typedRow(m, 3, "99999999.99", "3", "0", "0", "1");
    m.rows.AppendRow();
    ASSERT_TRUE(m.PriceRow());
    EXPECT_EQ(m.rows.Cell(FeeCol::Price, 1), "2.0001");
    EXPECT_EQ(m.rows.Cell(FeeCol::Amount, 2), "10.01");
    EXPECT_EQ(m.rows.Cell(FeeCol::Amount, 3), "299999999.97");
}

// Numbers are accepted in plain ASCII decimal form only as far as these samples go: an exponent, a
// minus sign, full-width digits, a decimal comma and letters are each refused with the message for
// that column.
TEST_F(SchemeWindows, BadPricesAndQuantitiesAreRefusedAndTheCellReset) {
    auto* w = bare<TfrmMZSF_FYXX00_REG000_pyjmmt>();
    w->LoadVisit(0);
    FeeEntryModel& m = w->Model();
    for (const char* bad : {"1e3", "-1", "１２", "1,5", "abc"}) {
        for (int col : {FeeCol::Price, FeeCol::Qty}) {
            m.rows.Clear();
            typedRow(m, 1, "5", "1", "0", "0", "1");
            // One cell is spoilt in an otherwise valid row, so the message can only come from the
            // column under test.
            m.rows.SetCell(col, 1, QString::fromUtf8(bad));
            DialogHook::clear();
            EXPECT_FALSE(m.PriceRow()) << bad;
            EXPECT_EQ(boxTexts().value(0), col == FeeCol::Price ? "您所输入的金额不是有效的金额,请重新输入!"
                                                                  : "您所输入的数量不是有效的数值,请核对后重新输入!")
                << bad;
            // The refused text is replaced by a fixed default and not by the earlier entry: the
            // price was 5 before and comes back as 0.
            EXPECT_EQ(m.rows.Cell(col, 1), col == FeeCol::Price ? "0" : "1") << bad;
        }
    }
}

// The flags and ratios are set against each other on purpose. Row 1 has ratio 0.5 with flag "N",
// row 2 has ratio 1.0 with flag "Y", so a window using the other family's rule would fail on both
// rows. The residents' window marks the ratio below 1, the Guangzhou window the flag "Y".
TEST_F(SchemeWindows, RedRowsFollowTheWindowsRule) {
    auto* residents = bare<TfrmMZSF_FYXX00_REG000_pyjmyb>();
    auto* guangzhou = bare<TfrmMZSF_FYXX00_REG000_gdyb>();
    for (TfrmMZSF_FYXX00_SchemeBase* w : {static_cast<TfrmMZSF_FYXX00_SchemeBase*>(residents), static_cast<TfrmMZSF_FYXX00_SchemeBase*>(guangzhou)}) {
        FeeEntryModel& m = w->Model();
        typedRow(m, 1, "5", "1", "0", "0", "0.5");
        m.rows.SetHidden(FeeHid::InsItemFlag, 1, "N");
        typedRow(m, 2, "5", "1", "0", "0", "1.0");
        m.rows.SetHidden(FeeHid::InsItemFlag, 2, "Y");
        // An empty ratio must not be read as 0, which would turn the row red in the residents'
        // window.
        typedRow(m, 3, "5", "1", "0", "0", "");
    }
    EXPECT_TRUE(residents->Model().RowRed(1));
    EXPECT_FALSE(residents->Model().RowRed(2));
    EXPECT_FALSE(residents->Model().RowRed(3));
    EXPECT_FALSE(guangzhou->Model().RowRed(1));
    EXPECT_TRUE(guangzhou->Model().RowRed(2));
}

// Follows one residents' visit from opening to closing: the prescription is loaded and held,
// decoction and consultation fees are added, the header is filled, orders are imported, an item is
// typed, and the close gives the hold back.
TEST_F(SchemeWindows, TheResidentsVisitComesInMappedAllCashAndHeld) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("pyjmyb", "000000009852");
    ASSERT_NE(w, nullptr);
    // A reference to the live rows, not a copy, so the imports and typed items further down show
    // up in g. Row numbers found earlier stay usable here because the later rows are added behind
    // them.
    const FeeGridRows& g = w->Model().rows;
    const int herb = rowOf(g, "黄芪饮片");
    ASSERT_GT(herb, 0) << boxTexts().join('|').toStdString();
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, herb), "PJZY061025");
    EXPECT_EQ(g.Drug(herb).category, "2");
    EXPECT_EQ(g.Drug(herb).doses, "7");
    EXPECT_EQ(g.Cell(FeeCol::Cash, herb), g.Cell(FeeCol::Amount, herb));
    EXPECT_EQ(g.Cell(FeeCol::SelfPay, herb), g.Cell(FeeCol::Amount, herb));
    // The hold is already in the table while the window is merely open; nothing has been saved
    // yet.
    EXPECT_EQ(lockOf("9852101"), "1") << "held for the cash charge, committed at once";
    // two decoction doses: two rows of quantity 1 with the herb's department and doctor
    int decoction = 0;
    for (int r = 1; r <= g.LastRow(); ++r) {
        if (g.Hidden(FeeHid::ItemId, r) != "1037") continue;
        ++decoction;
        EXPECT_EQ(g.Cell(FeeCol::Qty, r), "1");
        // Decoction rows are generated and come from no document, so their document number stays
        // blank, unlike the consultation fee below.
        EXPECT_EQ(g.Cell(FeeCol::DocNo, r), "");
        EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, r), "PJXE080037");
        EXPECT_EQ(g.Drug(r).category, "4");
        EXPECT_EQ(g.Cell(FeeCol::Dept, r), g.Cell(FeeCol::Dept, herb));
    }
    EXPECT_EQ(decoction, 2);
    // the consultation fee kept on account
    const int booked = rowOf(g, "普通门诊诊查费");
    ASSERT_GT(booked, 0);
    EXPECT_EQ(g.Cell(FeeCol::DocNo, booked), kRegFeeOnAccount);
    // the header
    EXPECT_TRUE(w->windowTitle().startsWith("门诊病人费用登记(番禺居民门慢项目登记) -- [医保账户余额:")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().contains("姓名:陈居民"));
    EXPECT_EQ(w->DocumentCountLabel()->objectName(), "lbl1");
    EXPECT_EQ(w->DocumentCountLabel()->text(), "1张处方单");
    EXPECT_EQ(w->SubmitButton()->text(), "提交番禺居民(&W)");
    EXPECT_TRUE(w->SubmitButton()->isEnabled());
    EXPECT_FALSE(w->OkButton()->isVisible());
    EXPECT_EQ(w->PatientAddress, "") << "the chronic window does not read the address";
    EXPECT_EQ(w->DoctorLicenceNo, "12345") << "the visit doctor has no licence number in the demo";
    // the order group: both orders, one with its code, one with a blank code
    w->ImportDocument("9852301", "1");
    const int xray = rowOf(g, "胸部正位片"), blood = rowOf(g, "血常规");
    ASSERT_GT(xray, 0);
    ASSERT_GT(blood, 0);
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, xray), "PJXE010001");
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, blood), "");
    EXPECT_EQ(g.Cell(FeeCol::Cash, xray), g.Cell(FeeCol::Amount, xray));
    const int rows = g.RowCount();
    // Importing the partner afterwards must leave the row count alone, or the patient would be
    // charged twice for the same group.
    w->ImportDocument("9852302", "1");  // its group partner is in: nothing more
    EXPECT_EQ(g.RowCount(), rows);
    // a typed item keeps the catalogue's insurance code and is drug category "4", one dose
    FeeEntryModel& m = w->Model();
    // A picked item is written at the current row, so the cursor is first put on the last row, the
    // empty input row. The checks afterwards ask for m.CurrentRow again instead of assuming where
    // the pick left it.
    m.CurrentRow = g.LastRow();
    m.ApplyPickedItem({{"SFXMID", "1001"}, {"XMMC00", "胸部正位片"}, {"SFJE00", "60"}, {"ZFJE00", "60"}, {"ZFBL00", "1"},
                       {"YBXMBH", "PJXE010001"}, {"WBSM00", "XP"}});
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, m.CurrentRow), "PJXE010001");
    EXPECT_EQ(g.Drug(m.CurrentRow).category, "4");
    EXPECT_EQ(g.Drug(m.CurrentRow).doses, "1");
    SaveWindowShot(*w, "scheme-pyjmyb.png");
    // closing a cash window releases the prescription
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(lockOf("9852101"), "0");
}

// A railway patient's rows reach the scheme under the hospital's own codes: the drug's YPBM00, the
// item's WBSM00 where the railway mapping has the item (the drug's number where it has not).
TEST_F(SchemeWindows, TheRailwayWindowCarriesTheHospitalsOwnCodes) {
    // These tables are not among those the fixture keeps. The local object goes at the end of the
    // test body, before TearDown.
    testdb::KeptTables kept({"BM_BRFBB0", "IC_YBBRLB", "BM_YD0000", "BM_YYSFXM", "BM_YBSFDY"});
    // The name has to change in both class tables. Each item gets a code unlike its number and its
    // insurance code, so the checks can tell the sources apart. The mapping row of drug 61026 is
    // removed to reach the fallback.
    testdb::exec("update BM_BRFBB0 set FBMC00 = '广铁医保' where FBBH00 = 96;"
                 "update IC_YBBRLB set YBMC00 = '广铁医保' where FBBH00 = 96;"
                 "delete from BM_YBSFDY where FBBH00 = 96 and SFXMID = 61026;"
                 "update BM_YD0000 set YPBM00 = 'YD-HQ' where YPNM00 = 61025;"
                 "update BM_YD0000 set YPBM00 = 'YD-DG' where YPNM00 = 61026;"
                 "update BM_YYSFXM set WBSM00 = 'DJF' where SFXMID = 1037;"
                 "update BM_YYSFXM set WBSM00 = 'XP' where SFXMID = 1001;"
                 "update BM_YYSFXM set WBSM00 = 'ZCF' where SFXMID = 1029;");
    TfrmMZSF_FYXX00_SchemeBase* w = open("gtyb", "000000009852");
    ASSERT_NE(w, nullptr);
    // Stops the test if the renamed class was not recognised, since the code checks below hold
    // only for a patient of the scheme.
    ASSERT_TRUE(w->FullSelfPay()) << "the patient's class reads 广铁医保";
    const FeeGridRows& g = w->Model().rows;
    const int herb = rowOf(g, "黄芪饮片"), other = rowOf(g, "当归饮片");
    ASSERT_GT(herb, 0) << boxTexts().join('|').toStdString();
    ASSERT_GT(other, 0);
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, herb), "YD-HQ");
    EXPECT_EQ(g.Hidden(FeeHid::ItemId, herb), "61025");
    // This drug did get the code "YD-DG" above. That its number appears instead shows that the
    // mapping row is required before the hospital's own code is used.
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, other), "61026") << "no railway mapping row: the drug's number";
    // The line flag separates the sources in this window: drugs and imported orders carry "0", the
    // generated decoction rows "1".
    EXPECT_EQ(g.Hidden(FeeHid::LineFlag, herb), "0");
    EXPECT_EQ(g.Cell(FeeCol::Cash, herb), g.Cell(FeeCol::Amount, herb));
    int decoction = 0;
    for (int r = 1; r <= g.LastRow(); ++r) {
        if (g.Hidden(FeeHid::ItemId, r) != "1037") continue;
        ++decoction;
        EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, r), "DJF");
        EXPECT_EQ(g.Hidden(FeeHid::LineFlag, r), "1");
        EXPECT_EQ(g.Drug(r).category, "4");
        EXPECT_EQ(g.Drug(r).doses, "1");
    }
    EXPECT_EQ(decoction, 2);
    w->ImportDocument("9852301", "1");
    const int xray = rowOf(g, "胸部正位片");
    ASSERT_GT(xray, 0);
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, xray), "XP");
    EXPECT_EQ(g.Hidden(FeeHid::LineFlag, xray), "0");
    EXPECT_EQ(g.Hidden(FeeHid::InsAttribute, xray), "1");
    EXPECT_EQ(g.Drug(xray).category, "4");
    EXPECT_EQ(g.Drug(xray).doses, "1");
    // the consultation fee kept on account: its document stays the item id (the save books the
    // kept fee by it), the scheme gets the item's own code
    const int booked = rowOf(g, "普通门诊诊查费");
    ASSERT_GT(booked, 0);
    EXPECT_EQ(g.Cell(FeeCol::DocNo, booked), kRegFeeOnAccount);
    EXPECT_EQ(g.Hidden(FeeHid::ItemId, booked), "9852501");
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, booked), "ZCF");
    EXPECT_EQ(g.Hidden(FeeHid::InsAttribute, booked), "1");
    EXPECT_EQ(g.Drug(booked).category, "4");
    EXPECT_EQ(g.Drug(booked).doses, "1");
    // typed items and a combination's members: the item's WBSM00, category "4", one dose
    FeeEntryModel& m = w->Model();
    m.CurrentRow = g.LastRow();
    // The same pick as in the residents' test, offering both codes. There the row takes YBXMBH,
    // here it takes WBSM00.
    m.ApplyPickedItem({{"SFXMID", "1001"}, {"XMMC00", "胸部正位片"}, {"SFJE00", "60"}, {"ZFJE00", "60"}, {"ZFBL00", "1"},
                       {"YBXMBH", "PJXE010001"}, {"WBSM00", "XP"}});
    const int typed = m.CurrentRow;
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, typed), "XP");
    EXPECT_EQ(g.Drug(typed).category, "4");
    EXPECT_EQ(g.Drug(typed).doses, "1");
    // A combination with a single member. The current row afterwards is the row of that member.
    ASSERT_TRUE(m.ExpandCombinedItem({{{"SFXMID", "1029"}, {"XMMC00", "普通门诊诊查费"}, {"SFJE00", "6"}, {"SFCS00", "1"},
                                       {"YBXMBH", "PJXE050001"}, {"WBSM00", "ZCF"}}},
                                     QString(), QString(), QString(), QString()));
    EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, m.CurrentRow), "ZCF");
    EXPECT_EQ(g.Drug(m.CurrentRow).category, "4");
}

// The railway and the residents' windows know a patient as the scheme's only by the scheme's
// name: another insured patient (the Guangzhou demo patient, whose items have no mapping row) gets
// neither the scheme's codes nor fee entry's insured codes, and his documents keep the view's split.
TEST_F(SchemeWindows, TheRailwayAndResidentsWindowsMapNoOtherSchemesPatient) {
    for (const char* name : {"gtyb", "pyjmmt"}) {
        SCOPED_TRACE(name);
        TfrmMZSF_FYXX00_SchemeBase* w = open(QString::fromLatin1(name), "000000009854");
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(w->FullSelfPay());
        const FeeGridRows& g = w->Model().rows;
        const int drug = rowOf(g, "二甲双胍片");
        ASSERT_GT(drug, 0) << boxTexts().join('|').toStdString();
        EXPECT_EQ(g.Hidden(FeeHid::ItemId, drug), "50003");
        EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, drug), "");
        EXPECT_EQ(g.Hidden(FeeHid::InsItemFlag, drug), "N");
        EXPECT_EQ(g.Drug(drug).category, "0");
        w->ImportDocument("9854301", "1");
        const int xray = rowOf(g, "胸部正位片");
        ASSERT_GT(xray, 0);
        EXPECT_EQ(g.Hidden(FeeHid::ItemId, xray), "1001") << "not an insured code";
        EXPECT_EQ(g.Hidden(FeeHid::InsItemCode, xray), "");
        EXPECT_EQ(g.Drug(xray).category, "4");
        EXPECT_EQ(g.Drug(xray).doses, "1");
        // Closed before the next round opens the same visit, because a hold kept by the first
        // window could keep the prescription out of the second.
        w->close();
        QApplication::processEvents();
    }
}

// An unreadable decoction fee parameter stops the prescription and hides the save, and the
// window's own layout does not bring the save back when it shows.
TEST_F(SchemeWindows, AnUnreadableDecoctionCodeHidesTheSave) {
    Tparameter bad;
    bad.append({"YF_ZYJYF_SFDM", "煎药"});
    LoginSession.ParamCache = &bad;
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdyb", "000000009852");
    // Put back right after the load and ahead of the first ASSERT: bad is a local, and the session
    // must not point at it once the test returns. The second window below also needs the valid
    // code.
    LoginSession.ParamCache = &cache_;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(boxTexts().contains("请核对系统参数对应的中药代煎费的代码！")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(rowOf(w->Model().rows, "黄芪饮片"), -1) << "the prescription stays out";
    EXPECT_EQ(lockOf("9852101"), "0");
    EXPECT_FALSE(w->OkButton()->isVisible());
    // Hiding and showing runs the window's show handling once more, which must not undo the hidden
    // button.
    w->hide();
    w->show();
    QApplication::processEvents();
    EXPECT_FALSE(w->OkButton()->isVisible());
    // The counterpart with a valid code: the same window class does show its save button, so the
    // hidden one above is due to the failed load.
    TfrmMZSF_FYXX00_SchemeBase* good = open("gdyb", "000000009854");
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(good->OkButton()->isVisible());
}

// Every scheme window names its fields in its own words.
TEST_F(SchemeWindows, TheWindowsShowTheirOwnLabels) {
    for (const char* name : {"pyjmmt", "pyjmyb", "gdyb", "gdmt", "gtyb"}) {
        SCOPED_TRACE(name);
        TfrmMZSF_FYXX00_REG000* made = CreateSchemeFeeEntryWindow(QStringLiteral("TfrmMZSF_FYXX00_REG000_") + QString::fromLatin1(name));
        // The factory returns the common fee-entry type; the cast confirms that the name led to a
        // scheme window.
        auto* w = qobject_cast<TfrmMZSF_FYXX00_SchemeBase*>(made);
        ASSERT_NE(w, nullptr);
        windows_.append(w);
        auto* box = w->findChild<QGroupBox*>("GroupBox1");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "病人基本信息(PgUp)");
        EXPECT_TRUE(box->isAncestorOf(w->Edit("edBRXM00")));
        EXPECT_TRUE(box->isAncestorOf(w->Edit("edMZH000")));
        auto* title = w->findChild<QLabel*>("Label14");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), "项目信息列表:");
        QStringList labels;
        for (QLabel* l : w->findChildren<QLabel*>()) labels << l->text();
        for (const char* text : {"门诊号", "姓    名", "投保类别", "许可欠费", "票据序号", "账户余额", "记账上限", "合计金额",
                                 "现金支付", "自付金额", "记账支付", "其它支付"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        // These words must not appear on any label, so a caption that was added next to an old one
        // instead of replacing it is caught.
        for (const char* text : {"挂号号", "允许欠费", "发票号", "医保类别"}) EXPECT_FALSE(labels.contains(QString::fromUtf8(text))) << text;
        // Asks isHidden() because the window is never shown here: isVisible() would be false for
        // every field and prove nothing.
        for (const char* hidden : {"edcardno", "edBRICKH", "edGRZHYE", "edMZLSH0"}) EXPECT_TRUE(w->Edit(hidden)->isHidden()) << hidden;
        EXPECT_EQ(w->findChild<QPushButton*>("BitBtn2")->text(), "退出");
        EXPECT_EQ(w->OkButton()->text(), "费用登记");
    }
}

// The exchange interface's shared values follow the window that loads or is about to ask: no
// disease chosen yet, and that window's own patient's insurance name.
TEST_F(SchemeWindows, EachWindowWritesItsOwnPatientIntoTheExchangeValues) {
    InsuranceExchangeState.setValue("bqbm00", "000003000007");
    InsuranceExchangeState.InsuranceName = "广铁医保";
    TfrmMZSF_FYXX00_SchemeBase* residents = open("pyjmyb", "000000009852");
    ASSERT_NE(residents, nullptr);
    EXPECT_EQ(InsuranceExchangeState.value("bqbm00"), "");
    EXPECT_EQ(InsuranceExchangeState.InsuranceName, "番禺居民医保");
    InsuranceExchangeState.setValue("bqbm00", "000003000007");
    TfrmMZSF_FYXX00_SchemeBase* guangzhou = open("gdyb", "000000009854");
    ASSERT_NE(guangzhou, nullptr);
    EXPECT_EQ(InsuranceExchangeState.value("bqbm00"), "");
    EXPECT_EQ(InsuranceExchangeState.InsuranceName, "广州医保");
    // The Guangzhou window loaded last and left its own name behind. A window therefore has to
    // publish its values again before it asks, or the request would go out under the other
    // patient's insurance.
    residents->PublishExchangeValues();
    EXPECT_EQ(InsuranceExchangeState.InsuranceName, "番禺居民医保") << "the first window asks with its own patient";
    // The fixture does not restore this global, so the test leaves the name empty for the next
    // one.
    InsuranceExchangeState.InsuranceName.clear();
}

// Loads an insured Guangzhou patient, checks that prescription and order rows are paid in full,
// and then tries the keyboard with the grid locked and unlocked.
TEST_F(SchemeWindows, TheGuangzhouWindowPaysAnInsuredPatientInFullAndLocksAfterAnUpload) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("gdyb", "000000009854");
    ASSERT_NE(w, nullptr);
    const FeeGridRows& g = w->Model().rows;
    EXPECT_EQ(w->InsuranceId, "440106197005050011");
    EXPECT_EQ(w->PatientIdDocumentNo, "440106197005050011");
    const int drug = rowOf(g, "二甲双胍片");
    ASSERT_GT(drug, 0) << boxTexts().join('|').toStdString();
    EXPECT_EQ(g.Cell(FeeCol::Cash, drug), g.Cell(FeeCol::Amount, drug));
    // Compared as text: the loaded row holds a bare "0" here, whereas SplitRowAmount writes
    // "0.00".
    EXPECT_EQ(g.Cell(FeeCol::Account, drug), "0");
    w->ImportDocument("9854301", "1");
    const int xray = rowOf(g, "胸部正位片");
    ASSERT_GT(xray, 0);
    EXPECT_EQ(g.Cell(FeeCol::SelfPay, xray), g.Cell(FeeCol::Amount, xray));
    EXPECT_TRUE(g.Hidden(FeeHid::InsItemCode, xray).startsWith("990000000000")) << "no mapping row: the invoice code";
    EXPECT_TRUE(w->windowTitle().startsWith("门诊病人费用登记 -- [医保账户余额:")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().contains("姓名:黄广医"));
    EXPECT_EQ(w->SubmitButton()->objectName(), "btnTJYB");
    EXPECT_TRUE(w->DocumentCountLabel()->isVisible());
    SaveWindowShot(*w, "scheme-gdyb.png");
    // after an upload the grid takes no key
    const int before = g.RowCount();
    w->SetItemsSubmitted(true);
    w->Model().CurrentRow = drug;
    w->Grid()->setFocus();
    // Grid rows count from 0 and model rows from 1, hence the minus one.
    w->Grid()->setCurrentCell(drug - 1, FeeCol::Name);
    // Delete goes to the grid and End to the window itself, so the lock has to hold on both paths.
    // Row count and row position must stay as they were.
    QTest::keyClick(w->Grid(), Qt::Key_Delete);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(g.RowCount(), before);
    EXPECT_EQ(rowOf(g, "二甲双胍片"), drug);
    // The same key on the same cell now takes effect, which shows that the lock stopped it before
    // and not a missing focus.
    w->SetItemsSubmitted(false);
    w->Grid()->setCurrentCell(drug - 1, FeeCol::Name);
    QTest::keyClick(w->Grid(), Qt::Key_Delete);
    EXPECT_EQ(rowOf(g, "二甲双胍片"), -1) << "unlocked, Delete removes the prescription";
}

// The residents' and railway windows ignore SetItemsSubmitted, so calling it there must not freeze
// their grids. The special-outpatient window accepts it.
TEST_F(SchemeWindows, OnlyTheUploadingWindowsTakeTheLock) {
    auto* residents = bare<TfrmMZSF_FYXX00_REG000_pyjmmt>();
    auto* railway = bare<TfrmMZSF_FYXX00_REG000_gtyb>();
    auto* special = bare<TfrmMZSF_FYXX00_REG000_gdmt>();
    residents->SetItemsSubmitted(true);
    railway->SetItemsSubmitted(true);
    special->SetItemsSubmitted(true);
    EXPECT_FALSE(residents->ItemsSubmitted());
    EXPECT_FALSE(railway->ItemsSubmitted());
    EXPECT_TRUE(special->ItemsSubmitted());
    // Visibility can only be judged on a shown window. This one has the extra button and hides the
    // document count, which the gdyb window does show.
    special->show();
    QApplication::processEvents();
    EXPECT_TRUE(special->findChild<QWidget*>("btnYHDJCL")->isVisible());
    EXPECT_FALSE(special->DocumentCountLabel()->isVisible());
}

// Mind the direction of the result: CheckEntries returns true when it has found a problem and
// shown a message, and false when the entries may be charged. The loaded visit passes first; after
// that one fault at a time is introduced.
TEST_F(SchemeWindows, CheckEntriesRefusesWhatCannotBeCharged) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("pyjmmt", "000000009852");
    ASSERT_NE(w, nullptr);
    FeeGridRows& g = w->Model().rows;
    DialogHook::clear();
    EXPECT_FALSE(w->CheckEntries()) << boxTexts().join('|').toStdString();
    // a typed row without department
    const int r = g.LastRow();
    typedRow(w->Model(), r, "5", "1", "0", "0", "1");
    g.SetCell(FeeCol::Doctor, r, "陈医生");
    // A new empty row goes behind it, so that the typed row is an ordinary entry and no longer the
    // input row.
    g.AppendRow();
    DialogHook::clear();
    EXPECT_TRUE(w->CheckEntries());
    EXPECT_EQ(boxTexts().value(0), QStringLiteral("请在第%1行输入科室名称！").arg(r));
    // a typed row without doctor passes only when the site lets the doctor be blank
    LoadedParameters.SF_FYDJYSSFWK = "N";
    // The department is filled in now, so the next refusal can only be about the doctor.
    g.SetCell(FeeCol::Dept, r, "内科门诊");
    g.SetCell(FeeCol::Doctor, r, "");
    DialogHook::clear();
    EXPECT_TRUE(w->CheckEntries());
    EXPECT_EQ(boxTexts().value(0), QStringLiteral("请在第%1行输入医生名称！").arg(r));
    LoadedParameters.SF_FYDJYSSFWK = "Y";
    // Only the parameter has changed since the refusal above. With "Y" the row passes, and the
    // check itself stores "0" as the doctor's number.
    EXPECT_FALSE(w->CheckEntries());
    EXPECT_EQ(g.Hidden(FeeHid::DoctorNo, r), "0");
    // nothing to charge
    g.Clear();
    DialogHook::clear();
    EXPECT_TRUE(w->CheckEntries());
    EXPECT_EQ(boxTexts().value(0), "病人登记的总费用为零,请重新输入收费项目!");
}

// Moves the selection from the first to the second row. In the residents' window that alone splits
// the row, 4 × 1 at ratio 1 giving cash 4.00, and refreshes the total to 20 + 4 = 24. The
// Guangzhou window leaves both untouched.
TEST_F(SchemeWindows, SelectingACellSplitsItsRowInTheResidentsWindowsOnly) {
    for (bool residentsWindow : {true, false}) {
        TfrmMZSF_FYXX00_SchemeBase* w = residentsWindow ? static_cast<TfrmMZSF_FYXX00_SchemeBase*>(bare<TfrmMZSF_FYXX00_REG000_pyjmmt>())
                                                        : bare<TfrmMZSF_FYXX00_REG000_gdyb>();
        w->LoadVisit(0);
        w->show();
        QApplication::processEvents();
        FeeEntryModel& m = w->Model();
        m.rows.Clear();
        typedRow(m, 1, "10", "2", "0", "0", "0.5");
        typedRow(m, 2, "4", "1", "0", "0", "1");
        // The rows were written into the model directly, so the grid must be refreshed before its
        // cells can be selected.
        w->RefreshGrid();
        // Selecting the first row beforehand makes the next line a real change of row, which is
        // what the window reacts to.
        w->Grid()->setCurrentCell(0, 1);
        w->Grid()->setCurrentCell(1, 1);
        QApplication::processEvents();
        EXPECT_EQ(m.rows.Cell(FeeCol::Cash, 2) == "4.00", residentsWindow);
        EXPECT_EQ(w->Edit("edHJJE00")->text() == "24", residentsWindow) << w->Edit("edHJJE00")->text().toStdString();
    }
}

TEST_F(SchemeWindows, TheFeeSearchOpensTheChronicWindowForAResidentsVisit) {
    // the search's hand-over, without the bridge: the registered class and its load
    QVariantMap visit;
    DbQuery q(&dm().DBHis);
    q.SetSql("select * from VW_SF_BRGH00 where GHH000 = '000000009852'");
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    // The fill step takes the visit as a map keyed by column name. Names are upper-cased so that
    // lookups such as "YBMC00" do not depend on the case the driver reports.
    for (int i = 0; i < q.FieldCount(); ++i) visit.insert(q.FieldName(i).toUpper(), q.Field(i).AsString());
    q.Close();
    EXPECT_TRUE(visit.value("YBMC00").toString().contains("番禺居民医保"));
    TWindowRequest r;
    r.className = "TfrmMZSF_FYXX00_REG000_pyjmyb";
    auto* w = qobject_cast<TfrmMZSF_FYXX00_REG000*>(CreateRegisteredWindow(r));
    ASSERT_NE(w, nullptr);
    // Created through the registry and not through open(), so it has to be handed to the cleanup
    // by hand.
    windows_.append(qobject_cast<TfrmMZSF_FYXX00_SchemeBase*>(w));
    FillFeeEntryWindow(w, visit, "收费登记", 0, QString(), TAccountReadValues(), "pyjmyb", false);
    EXPECT_GT(rowOf(w->Model().rows, "黄芪饮片"), 0);
    EXPECT_TRUE(w->windowTitle().startsWith("门诊病人费用登记(番禺居民门慢项目登记)"));
}

// Keeps three windows open together and checks that each works with its own patient, rule and
// scheme values, and that a prescription belongs to the window that took it first.
TEST_F(SchemeWindows, OneVisitInTwoWindowsAndTwoPatientsSideBySide) {
    TfrmMZSF_FYXX00_SchemeBase* first = open("pyjmyb", "000000009852");
    ASSERT_NE(first, nullptr);
    ASSERT_GT(rowOf(first->Model().rows, "黄芪饮片"), 0);
    // the same visit in a second window: its prescription is held by the first; the search's
    // scheme values meanwhile are another patient's, and the first window keeps its own
    DialogHook::clear();
    // Another global outside the fixture's care, so the test saves it and restores it further
    // down.
    const TSchemeVisit savedVisit = ResidentSchemeVisit;
    ResidentSchemeVisit.DiseaseCode = "MM009";
    // The scheme values are taken over when a window opens: the new window gets "MM009", while the
    // first keeps what it was given.
    TfrmMZSF_FYXX00_SchemeBase* second = open("pyjmyb", "000000009852");
    ASSERT_NE(second, nullptr);
    // The refused prescription is left out, but the window still opens, and the message names the
    // prescription number.
    EXPECT_EQ(rowOf(second->Model().rows, "黄芪饮片"), -1);
    EXPECT_TRUE(boxTexts().join('|').contains("9852101")) << boxTexts().join('|').toStdString();
    EXPECT_EQ(second->SchemeVisit.DiseaseCode, "MM009");
    EXPECT_EQ(first->SchemeVisit.DiseaseCode, savedVisit.DiseaseCode);
    ResidentSchemeVisit = savedVisit;
    // and an insured Guangzhou patient beside them: each window keeps its own rule and patient
    TfrmMZSF_FYXX00_SchemeBase* gd = open("gdyb", "000000009854");
    ASSERT_NE(gd, nullptr);
    EXPECT_TRUE(gd->FullSelfPay());
    EXPECT_TRUE(first->FullSelfPay());
    EXPECT_EQ(first->InsuranceId, "PJ00009852");  // the residents' rule goes by the insurance name
    EXPECT_EQ(gd->InsuranceId, "440106197005050011");
    const int drug = rowOf(gd->Model().rows, "二甲双胍片");
    ASSERT_GT(drug, 0);
    EXPECT_EQ(gd->Model().rows.Cell(FeeCol::SelfPay, drug), gd->Model().rows.Cell(FeeCol::Amount, drug));
    // the cursor waits on the empty input row
    EXPECT_FALSE(gd->Model().rows.InUse(gd->Model().CurrentRow));
    // nothing of the loads stays open on the desk's connection
    EXPECT_FALSE(dm().DBHis.inTransaction() && dm().DBHis.unitWroteByClient());
    // the second window's close leaves the first window's hold alone
    second->close();
    QApplication::processEvents();
    EXPECT_EQ(lockOf("9852101"), "1");
    first->close();
    QApplication::processEvents();
    EXPECT_EQ(lockOf("9852101"), "0");
}

// Tries the limit of 300 rows from both sides with a group of two lines: 299 + 2 = 301 does not
// fit, 298 + 2 = 300 just does.
TEST_F(SchemeWindows, NoDocumentPassesTheGridsThreeHundredRows) {
    auto* w = bare<TfrmMZSF_FYXX00_REG000_pyjmmt>();
    SetFeeEntryField(w, "edYBMC00", "番禺居民医保");
    w->LoadVisit(0);
    for (int used : {299, 298}) {
        FeeEntryModel& m = w->Model();
        m.rows.Clear();
        for (int r = 1; r <= used; ++r) typedRow(m, r, "1", "1", "0", "0", "1");
        m.rows.AppendRow();
        m.CurrentRow = m.rows.LastRow();
        DialogHook::clear();
        w->ImportDocument("9852301", "1");  // two lines
        if (used == 299) {
            EXPECT_EQ(boxTexts().value(0), "您所输入的网格的行数已超出!");
            // The count includes the empty input row: 299 typed rows and the blank one make 300
            // before the import, and the refused import adds nothing.
            EXPECT_EQ(m.rows.DataRowCount(), 300);
            EXPECT_EQ(rowOf(m.rows, "胸部正位片"), -1) << "the group stays out whole";
        } else {
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
            EXPECT_EQ(m.rows.DataRowCount(), 300);
            // The first line fills the blank row 299 and the second lands on row 300. The count
            // stays at 300, so no further input row is added once the grid is full.
            EXPECT_EQ(rowOf(m.rows, "血常规"), 300);
        }
    }
}

// Worked through: account parts of 80 and 60 make 140, which is 40 above the ceiling of 100. Only
// 0.8 of what moves into self-pay leaves the account, so 40 / 0.8 = 50 has to move. Row 1 then has
// self-pay 50, cash 50 + 50 × 0.2 = 60 and account 40; row 2 keeps its 60.
TEST_F(SchemeWindows, TheCeilingMovesTheExcessIntoTheFirstRowsSelfPay) {
    auto* w = bare<TfrmMZSF_FYXX00_REG000_gdyb>();
    w->LoadVisit(0);
    FeeEntryModel& m = w->Model();
    m.settings.creditCeilingOn = true;
    m.FeeClass = 2;
    // The excess is moved for a patient without an insurance id, so the id is emptied explicitly.
    m.InsuranceId.clear();
    m.rows.Clear();
    typedRow(m, 1, "100", "1", "0", "0", "0.2");
    // Each row is split right after it is typed, because typing the next one moves the current row
    // on.
    m.SplitRowAmount();
    typedRow(m, 2, "75", "1", "0", "0", "0.2");
    m.SplitRowAmount();
    m.rows.AppendRow();
    ASSERT_TRUE(m.PriceRow());
    ASSERT_EQ(m.totals.account, "140");
    // The ceiling is set only after pricing, so the uncapped 140 could be checked first.
    // ComputeTotals then makes the adjustment and rewrites the cells of row 1.
    m.header.ceilingText = "100";
    m.ComputeTotals();
    // Compared as amounts, so "50" and "50.00" count as equal.
    EXPECT_EQ(Money::parse(m.rows.Cell(FeeCol::SelfPay, 1)), Money::parse("50"));
    EXPECT_EQ(Money::parse(m.rows.Cell(FeeCol::Cash, 1)), Money::parse("60"));
    EXPECT_EQ(Money::parse(m.rows.Cell(FeeCol::Account, 1)), Money::parse("40"));
    EXPECT_EQ(Money::parse(m.rows.Cell(FeeCol::Account, 2)), Money::parse("60"));
    EXPECT_EQ(Money::parse(m.totals.account), Money::parse("100"));
    // an insured patient keeps the whole account part
    m.rows.Clear();
    typedRow(m, 1, "100", "1", "0", "0", "0.2");
    m.SplitRowAmount();
    m.rows.AppendRow();
    m.PriceRow();
    m.InsuranceId = "GZ01";
    m.ComputeTotals();
    EXPECT_EQ(m.totals.account, "80");
}

// Moves the demo patient to fee class 3 for the time of two loads. The Guangzhou window then shows
// another caption than for the same patient in his usual class, while the special-outpatient
// window keeps a caption of its own.
TEST_F(SchemeWindows, AnInsuredPatientOfClassOneSeesHisYearsSelfPayInTheCaption) {
    testdb::exec("update BM_BRXXB0 set FBBH00 = 3 where BRID00 = 9854");
    TfrmMZSF_FYXX00_SchemeBase* outpatient = open("gdyb", "000000009854");
    TfrmMZSF_FYXX00_SchemeBase* special = open("gdmt", "000000009854");
    // Set back before the first ASSERT, because this table is not among those the fixture keeps
    // and an early return would leave the patient in the wrong class for later tests.
    testdb::exec("update BM_BRXXB0 set FBBH00 = 93 where BRID00 = 9854");
    ASSERT_NE(outpatient, nullptr);
    ASSERT_NE(special, nullptr);
    EXPECT_TRUE(outpatient->windowTitle().startsWith("费用登记 -- [本年自付:")) << outpatient->windowTitle().toStdString();
    EXPECT_TRUE(outpatient->windowTitle().endsWith("、姓名:黄广医、类别:医保]"));
    // the special-outpatient window has its own caption and no identity number
    EXPECT_TRUE(special->windowTitle().startsWith("门特医保病人费用登记 -- [医保账户余额:")) << special->windowTitle().toStdString();
    EXPECT_EQ(special->PatientIdDocumentNo, "");
    EXPECT_EQ(outpatient->PatientIdDocumentNo, "440106197005050011");
}

// Types a name that the account list does not have. The change must be refused as a whole: a
// message appears, the category keeps its value and the prescription stays held.
TEST_F(SchemeWindows, AnUnknownAccountNameIsRefusedAndTheCategoryStays) {
    TfrmMZSF_FYXX00_SchemeBase* w = open("pyjmmt", "000000009852");
    ASSERT_NE(w, nullptr);
    const int before = w->AccountCategory;
    // Changes only the text in the combo box; the new name is not judged until
    // ChangeAccountCategory runs.
    w->AccountCombo()->setEditText("不存在的账户");
    DialogHook::clear();
    w->ChangeAccountCategory();
    EXPECT_EQ(boxTexts().value(0), "您所输入的账户类别不存在,请重新输入!");
    EXPECT_EQ(w->AccountCategory, before);
    EXPECT_EQ(lockOf("9852101"), "1") << "the cash hold stays";
}

}  // namespace test_schemewindow
