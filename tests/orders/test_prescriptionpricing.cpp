/*
 * Checks prescription pricing against the demo database in two layers: first the pricing rules
 * called directly, then the desk and walk-in windows driven by keys and clicks. A prescription
 * follows the same path in both: a visit or a buyer, a pharmacy, a new number, picked drugs with
 * quantities, a checked and rounded total, the save, and in the windows the hand-over to fee
 * entry. The fixtures replace the global session, its parameter cache and the loaded parameters
 * and put them back afterwards, and messages are read from a dialog hook that is cleared before a
 * check that must not see older ones.
 */
#include "testdb.h"
#include "pickerrows.h"

#include "cards/cardreading.h"
#include "charging/feeentrywindow.h"
#include "foundation/appclock.h"
#include "platform/ickdll/ickdll.h"
#include "charging/prescriptionlock.h"
#include "foundation/loadedparameters.h"
#include "foundation/db/dberror.h"
#include "foundation/db/storedproc.h"
#include "foundation/parametercache.h"
#include "foundation/session.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "orders/prescriptionpricing.h"
#include "orders/prescriptionwindows.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include "foundation/ui/expandcombobox.h"
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTableView>
#include <QLabel>
#include <QCheckBox>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QSpinBox>

namespace test_prescriptionpricing {

// The demo's pricing desk: pharmacies 7105 (门诊西药房(二)), 7106 (中药房) and the store 7104; drugs
// 61001 (12.00 a box of 100, strips of 10), 61037 the narcotic, 61038 out of stock, 61039 the
// herbal surcharge; patients 9951 (cash, registered twice), 9952 insured, 9953 card holder,
// 9954 at "挂号科", 9955 with a doctor's-station prescription.
class Pricing : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        saved = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
        LoginSession.DeptHospitalId = QStringLiteral("001");
        savedCache = LoginSession.ParamCache;
        // The session now reads this fixture's own parameters, so `param` can change a setting for
        // one test; TearDown has to put the old pointer back before the fixture goes.
        LoginSession.ParamCache = &cache;
        param("YF_ZYFJF_YPNM00", "61039");
        param("SF_PJHSC0", "1");
        DialogHook::clear();
        // the cashier's invoice book from past every number the programs' other tests used
        keptInvoiceNo = scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1");
        // The book moves to one past the highest number used, padded to seven digits: 1000020 used
        // gives 1000021, and with none used it starts at 1000010. The pattern keeps numbers with
        // other characters away from the numeric cast.
        testdb::exec("update BM_PJLYQK set PJDQH0 = (select lpad((coalesce(max(PJXH00::numeric), 1000009) + 1)::text, 7, '0') "
                     "from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
    }
    void TearDown() override {
        testdb::exec("update BM_PJLYQK set PJDQH0 = '" + keptInvoiceNo + "' where PJLYID = 1");
        LoginSession.ParamCache = savedCache;
        LoginSession = saved;
        DialogHook::clear();
        // What the tests saved is removed by the desk's mark '2'. The lines go first because they
        // are found through their headers.
        testdb::exec("delete from YF_MZCFMX where CFLSH0 in (select CFLSH0 from YF_MZCF00 where CFSRBZ = '2');"
                     "delete from YF_MZCF00 where CFSRBZ = '2'");
        DbTest::TearDown();
    }
    // The whole cache is built again from the map, so setting a name a second time replaces its
    // value and does not add a second entry. The object stays where it is, so the session's
    // pointer to it stays good.
    void param(const char* name, const QString& value) {
        params[QLatin1String(name)] = value;
        cache = Tparameter();
        for (auto it = params.cbegin(); it != params.cend(); ++it) cache.append({it.key(), it.value()});
    }
    static QStringList pickRow(int drug, int pharmacy, bool walkIn = false) { return PickerRowOf(drug, pharmacy, walkIn); }
    static QString scalar(const QString& sql) { return testdb::scalar(sql); }
    // The texts recorded since the hook was last cleared; a test that expects a message again must
    // clear first, or the old one would satisfy it.
    QStringList shownTexts() const {
        QStringList r;
        for (const auto& s : DialogHook::shown()) r << s.text;
        return r;
    }
    // A new prescription of 9951 with `qty` strips of 61001 from 门诊西药房, totalled.
    void priceOne(TPrescriptionPricing& p, const QString& qty) {
        // The chooser answers with the first entry should the lookup offer more than one visit.
        ASSERT_EQ(p.FindRegistration(0, QStringLiteral("000000009951"),
                                     [](const QStringList&) { return 0; }),
                  TPrescriptionPricing::Found::Taken);
        p.ChoosePharmacy({7105, QStringLiteral("门诊西药房(二)")});
        ASSERT_TRUE(p.NewPrescription());
        ASSERT_TRUE(p.ApplyPickedDrug(0, QStringLiteral("阿莫西林胶囊"), pickRow(61001, 7105)));
        // The quantity stays text, as typed, so a test can put in a bad one and leave the
        // judgement to CheckLines and SumLines.
        p.Lines[0].quantityText = qty;
        p.DoctorName = QStringLiteral("张伟");
        p.DoctorNo = QStringLiteral("201");
        p.DoctorDept = QStringLiteral("2101");
        p.DoctorPicked = true;
        // With `qty` 10 the line is 10 x 1.2000 and the total 12.00. Only the total is worked out
        // here; nothing is checked or saved yet.
        p.Total = p.RoundTotal(*p.SumLines(p.DoseFactor()));
    }
    TLoginSession saved;
    QString keptInvoiceNo;
    Tparameter cache;
    Tparameter* savedCache = nullptr;
    QMap<QString, QString> params;
};

// Unit prices from the exact quotient: the desk halves up, the walk-in desk to even.
TEST(UnitPrices, DeskHalvesUpWalkInToEven) {
    // Price of a store pack, units in that pack, units in the unit sold, then the result at each
    // desk. The price is price / store x unit: 12.00 / 100 x 10 = 1.2000. For 0.0001 / 2 = 0.00005
    // the desk goes up to 0.0001 and the walk-in desk to the even 0.0000.
    struct Case {
        const char* price;
        const char* store;
        const char* unit;
        const char* desk;
        const char* walkIn;
    } cases[] = {
        {"12.00", "100", "10", "1.2000", "1.2000"},     // the 12.00/100/10 drug
        {"0.0001", "2", "1", "0.0001", "0.0000"},      // an exact half at the fifth decimal, even below
        {"0.0003", "2", "1", "0.0002", "0.0002"},      // 0.00015: even is up here
        {"10.00", "3", "1", "3.3333", "3.3333"},       // no half: nearest
        {"20.00", "3", "1", "6.6667", "6.6667"},
    };
    for (const Case& c : cases) {
        const auto d = UnitPrice(Money::parse(c.price), Quantity::parse(c.store), Quantity::parse(c.unit), UnitPriceRounding::HalfUp);
        const auto w = UnitPrice(Money::parse(c.price), Quantity::parse(c.store), Quantity::parse(c.unit), UnitPriceRounding::HalfEven);
        ASSERT_TRUE(d && w);
        EXPECT_EQ(d->toString(4), c.desk) << c.price << "/" << c.store;
        EXPECT_EQ(w->toString(4), c.walkIn) << c.price << "/" << c.store;
    }
    // A store pack of 0 units gives no price at all, not an error or a zero, so callers have to
    // test the result.
    EXPECT_FALSE(UnitPrice(Money::parse("1"), Quantity::parse("0"), Quantity::parse("1"), UnitPriceRounding::HalfUp));
}

// The class comes from the pharmacy's name alone: \"2\" is the herbal class, and a name that
// matches nothing, the empty one included, falls back to \"0\".
TEST(PharmacyNames, ClassFollowsTheFirstMatch) {
    EXPECT_EQ(TPrescriptionPricing::ClassOfPharmacyName("心中药房"), "0");  // "心" is tested first
    EXPECT_EQ(TPrescriptionPricing::ClassOfPharmacyName("门诊中药房"), "2");
    EXPECT_EQ(TPrescriptionPricing::ClassOfPharmacyName("成药房"), "1");
    EXPECT_EQ(TPrescriptionPricing::ClassOfPharmacyName(""), "0");
}

// Route 0 looks up by registration number and route 1 by patient number. The same card holder is
// refused by the first and taken by the second, and the one object goes through all lookups, so a
// refusal must not spoil the next one.
TEST_F(Pricing, FindsAVisitByEachRouteAndRefusesTheCardHoldersNumber) {
    TPrescriptionPricing p(false);
    EXPECT_EQ(p.FindRegistration(0, "000000009953", nullptr), TPrescriptionPricing::Found::Refused);
    EXPECT_TRUE(shownTexts().contains("该挂号号是持卡病人的挂号号,请先读卡后,再进行本操作!"));
    EXPECT_EQ(p.FindRegistration(1, "9953", nullptr), TPrescriptionPricing::Found::Taken) << "by the card's patient";
    EXPECT_EQ(p.Visit.cardNo, "1000001099531");
    EXPECT_EQ(p.FindRegistration(0, "000000999999", nullptr), TPrescriptionPricing::Found::Refused);
    EXPECT_TRUE(shownTexts().contains("该挂号号不存在或已经失效！"));

    // registered twice: the chooser; Cancel takes neither
    QStringList offered;
    // The chooser gets the visits as display lines and returns the index taken; -1 stands for
    // Cancel and ends as a refusal.
    EXPECT_EQ(p.FindRegistration(1, "9951", [&](const QStringList& l) { offered = l; return -1; }),
              TPrescriptionPricing::Found::Refused);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered[0].startsWith("周一     000000009951"));
    // Index 1 is the second line offered, so the visit taken is 000000009956 and not the first
    // one.
    EXPECT_EQ(p.FindRegistration(1, "9951", [](const QStringList&) { return 1; }), TPrescriptionPricing::Found::Taken);
    EXPECT_EQ(p.Visit.registrationNo, "000000009956");

    // the insured patient's class comes with the visit, and the picker reads the insured view
    EXPECT_EQ(p.FindRegistration(0, "9952", nullptr), TPrescriptionPricing::Found::Taken) << "short numbers are zero-filled";
    EXPECT_EQ(p.Visit.feeCategory, "3");
    // The view follows the visit's fee category, so a lookup of another patient can change what
    // the picker lists.
    EXPECT_EQ(p.PickerView(), "VW_SF_YF_YBYPSRTS");
}

// A pick either fills the line completely or leaves it empty: the refused rows below check both
// the message and the untouched line.
TEST_F(Pricing, PickedDrugPricesTheLineAndRefusesStocklessRows) {
    TPrescriptionPricing p(false);
    ASSERT_EQ(p.FindRegistration(0, "000000009954", nullptr), TPrescriptionPricing::Found::Taken);
    ASSERT_TRUE(p.NewPrescription());
    ASSERT_EQ(p.Lines.size(), 1);
    // no pharmacy chosen: the pick's own pharmacy is taken
    ASSERT_TRUE(p.ApplyPickedDrug(0, "阿莫西林胶囊", pickRow(61001, 7105)));
    EXPECT_EQ(p.Pharmacy.no, 7105);
    // 12.00 / 100 x 10: the outpatient unit is the strip of 10, which is also the unit factor.
    EXPECT_EQ(p.Lines[0].price.toString(4), "1.2000");
    EXPECT_EQ(p.Lines[0].unitFactor.toString(), "10");
    EXPECT_EQ(p.Lines[0].insuranceClass, "4");

    QStringList none = pickRow(61038, 7105);
    // The row must be there with its zero stock; an empty row would be refused for another reason
    // and prove nothing.
    ASSERT_FALSE(none.isEmpty());
    p.Lines.append(TRxLine());
    EXPECT_FALSE(p.ApplyPickedDrug(1, "利巴韦林颗粒", none));
    EXPECT_TRUE(shownTexts().contains("您所输入的药品的库存为零,不能进行处方划价!"));
    EXPECT_TRUE(p.Lines[1].Empty()) << "nothing written";
    QStringList broken = pickRow(61002, 7105);
    // A pack factor of 0 leaves no unit price to work out, so the pick has to stop with a message.
    broken[PickStoreFactor] = "0";
    EXPECT_FALSE(p.ApplyPickedDrug(1, "头孢克肟片", broken));
    EXPECT_TRUE(shownTexts().contains("系统出错!"));

    // F4 walks the units: inpatient (粒, 1), store (盒, 100) and back to 板
    QStringList units;
    // Four presses come round to the start. The tablet shows up twice because two of the drug's
    // unit kinds are the tablet; its price is 12.00 / 100 x 1 = 0.1200, the box is 12.00 / 100 x
    // 100.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(p.SwitchUnit(0));
        units << p.Lines[0].unit + "@" + p.Lines[0].price.toString(4);
    }
    EXPECT_EQ(units.join(","), "粒@0.1200,盒@12.0000,粒@0.1200,板@1.2000");

    // the narcotic limits the next picks to its class
    ASSERT_TRUE(p.ApplyPickedDrug(0, "盐酸吗啡片", pickRow(61037, 7105)));
    EXPECT_EQ(p.PrescriptionNature, "1");
    // The limit is put into the picker's filter text, for rows after the first only. The first row
    // sets the class, so it must stay free to change.
    EXPECT_TRUE(p.PickerFilter(1).contains("MZDJ00 = '1'"));
    EXPECT_FALSE(p.PickerFilter(0).contains("MZDJ00")) << "the first row picks freely";
}

// One good prescription is spoiled in a single way at a time, so each refusal can be laid to its
// own cause.
TEST_F(Pricing, ChecksRefuseBadQuantitiesStockAndMixedClasses) {
    TPrescriptionPricing p(false);
    priceOne(p, "1");
    struct Case {
        const char* qty;
        const char* message;
    } cases[] = {{"0", "数量不能为空!"}, {"", "数量不能为空!"}, {"-1", "数量超过有效范围[0..999999999]!"},
                 {"1e3", "数量超过有效范围[0..999999999]!"}, {"1000000000", "数量超过有效范围[0..999999999]!"},
                 {"241", "药品\"阿莫西林胶囊\"库存不足!"}};
    for (const Case& c : cases) {
        // Three cases share one message, so without the clear an earlier case could pass for a
        // later one.
        DialogHook::clear();
        // \"1e3\" is refused although it could be read as 1000: only plain digits in the range
        // pass. 241 strips are 2410 tablets, ten more than the 2400 in stock.
        p.Lines[0].quantityText = c.qty;
        EXPECT_FALSE(p.CheckLines().ok) << c.qty;
        EXPECT_TRUE(shownTexts().contains(QString::fromUtf8(c.message))) << c.qty << " " << shownTexts().join("|").toStdString();
    }
    p.Lines[0].quantityText = "240";
    EXPECT_TRUE(p.CheckLines().ok) << "240 strips of 10 are the 2400 in stock";
    p.Lines.append(TRxLine());
    // The pick itself lets the narcotic in beside an ordinary drug, since only the picker's filter
    // limits picks; the check is what catches the mixture.
    ASSERT_TRUE(p.ApplyPickedDrug(1, "盐酸吗啡片", pickRow(61037, 7105)));
    p.Lines[1].quantityText = "1";
    DialogHook::clear();
    EXPECT_FALSE(p.CheckLines().ok);
    EXPECT_TRUE(shownTexts().contains("输入的药品有部分为麻毒药品,是否要开毒麻处方,请确认后再输!"));
    // The mixed line goes before the next case, or its refusal would hide the one for the
    // decoctions.
    p.Lines.removeLast();
    p.Doses = "2";
    p.Decoctions = "3";
    // With the herbal class the counts are checked too, and 3 decoctions of 2 doses cannot be.
    p.DrugClass = "2";
    EXPECT_FALSE(p.CheckLines().ok);
    EXPECT_TRUE(shownTexts().contains("无效代煎数!"));
}

// The herbal class multiplies each quantity by the doses in the total, while a line's own amount
// shows a single dose.
TEST_F(Pricing, HerbalSumCountsTheDosesAndTheSurchargeLineComesFirst) {
    TPrescriptionPricing p(false);
    ASSERT_EQ(p.FindRegistration(0, "000000009954", nullptr), TPrescriptionPricing::Found::Taken);
    p.ChoosePharmacy({7106, QStringLiteral("门诊中药房")});
    EXPECT_TRUE(p.Herbal());
    // The surcharge item is loaded and switched on before NewPrescription, because that call is
    // what puts its line in first.
    p.LoadSurchargeItem();
    p.Surcharge = true;
    ASSERT_TRUE(p.NewPrescription());
    // The surcharge line and one empty line for the first drug, so drugs start at index 1 here and
    // not at 0.
    ASSERT_EQ(p.Lines.size(), 2);
    EXPECT_EQ(p.Lines[0].name, "中药附加费");
    EXPECT_EQ(p.Lines[0].price.toString(4), "2.0000");
    p.Lines[1].price = Money::parse("1.2345");
    p.Lines[1].quantityText = "2";
    p.Lines[1].name = "黄芪饮片";
    p.Doses = "3";
    // 1 x 3 x 2.00 + 2 x 3 x 1.2345 (7.407 -> 7.41)
    EXPECT_EQ(p.SumLines(p.DoseFactor())->toString(2), "13.41");
    // 2 x 1.2345 = 2.469, shown as 2.47; the doses are left out.
    EXPECT_EQ(p.LineAmount(p.Lines[1]).toString(2), "2.47") << "the grid shows one dose";
    // Text that is no number makes the whole sum empty and does not count as 0, which would give a
    // total too low.
    p.Lines[1].quantityText = "x";
    EXPECT_FALSE(p.SumLines(3)) << "a sum that fails is no sum: the save stops";
}

// Two desks hold the same prescription. Each save raises the version, and a desk whose version is
// no longer the stored one is refused, so a later save cannot silently undo an earlier one.
TEST_F(Pricing, SavesChangesAndRemovesUnderTheVersion) {
    TPrescriptionPricing p(false);
    priceOne(p, "10");
    ASSERT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Saved);
    const QString no = p.PrescriptionNo;
    // 10 strips at 1.2000 give 12.00, and a first save stores version 1.
    EXPECT_EQ(scalar("select CFZJE0 || '|' || CFSRBZ || '|' || GHID00 || '|' || YSGZH0 || '|' || CFBBH0 from YF_MZCF00 where CFLSH0 = " + no),
              "12.00|2|9951|201|1");
    // The line keeps its unit, the unit factor, the price and the quantity as they were sold,
    // together with the insurance class taken from the pick.
    EXPECT_EQ(scalar("select JLDW00 || '|' || ZHL000 || '|' || LSDJ00 || '|' || ypzsl0 || '|' || YBLB00 || '|' || FPXMID from YF_MZCFMX where CFLSH0 = " + no),
              "板|10.0000|1.2000|10.0000|4|11");

    // a second desk loads the same version, the first saves a change: the second is refused
    TPrescriptionPricing other(false);
    ASSERT_TRUE(other.LoadPrescription(no));
    // Put into change mode by hand after the load, so this desk still stands on version 1 when it
    // saves later.
    other.EditMode = 2;
    ASSERT_TRUE(p.StartChange(no));
    p.Lines[0].quantityText = "11";
    // The doctor is not picked again in a change. The stored number 201 has to survive that, as
    // the next query shows.
    p.DoctorPicked = false;
    p.Total = p.RoundTotal(*p.SumLines(1));
    ASSERT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Saved);
    // 11 x 1.2000 = 13.20, and the version has gone from 1 to 2.
    EXPECT_EQ(scalar("select CFZJE0 || '|' || YSGZH0 || '|' || CFBBH0 from YF_MZCF00 where CFLSH0 = " + no), "13.20|201|2");
    other.Lines[0].quantityText = "5";
    other.DoctorName = "张伟";
    other.Total = other.RoundTotal(*other.SumLines(1));
    DialogHook::clear();
    EXPECT_EQ(other.Save(false, {}, {}), TPrescriptionPricing::Saved::Refused);
    EXPECT_TRUE(shownTexts().contains("该处方已被其他窗口修改,请重新调出后再修改!"));
    // The sum is still 11, the first desk's change: the refused save with its 5 left no trace in
    // the lines.
    EXPECT_EQ(scalar("select sum(CSL000) from YF_MZCFMX where CFLSH0 = " + no), "11");

    // a total that is not the lines' is refused by the server
    p.EditMode = 2;
    // The lines still come to 13.20, so a total of 1.00 cannot be theirs.
    p.Total = Money::parse("1.00");
    EXPECT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Refused);

    // a fee desk holds it: no change, no removal
    PrescriptionLock lock;
    // Take answers with an empty result when it got the prescription. While the lock is held
    // neither a change nor a removal goes through; after ReleaseAll the same removal works.
    ASSERT_TRUE(lock.Take({no}).isEmpty());
    DialogHook::clear();
    EXPECT_EQ(p.Remove(no), TPrescriptionPricing::Saved::Refused);
    EXPECT_TRUE(shownTexts().join("|").contains("收费,不能修改或删除!"));
    lock.ReleaseAll();
    EXPECT_EQ(p.Remove(no), TPrescriptionPricing::Saved::Saved);
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where CFLSH0 = " + no), "0");
    // The lines have to go with the header, or they would be left without one.
    EXPECT_EQ(scalar("select count(*) from YF_MZCFMX where CFLSH0 = " + no), "0");
}

// The server's own checks: a line whose numbers are not numbers gets the line's message (not a
// cast error), and a stored prescription is not removed without the version the desk loaded.
TEST_F(Pricing, ServerRefusesMalformedLinesAndARemovalWithoutItsVersion) {
    // Calls the save procedure directly, past the checks the pricing rules make, and hands back
    // its message; an empty message means the server took the lines.
    auto save = [](const QString& lines) {
        StoredProc p(QStringLiteral("SP_YF_MZCF00_BC"));
        p.In("ad_CFLSH0", 88000001).In("as_XGBZ", "1").InOut("ad_CFBBH0", 0).In("ad_YFBMBH", 7105).In("as_YPDLBH", "0")
            .In("ad_GHID00", 9951).In("as_GHH000", "000000009951").In("ad_BRID00", 9951).In("as_BRXM00", "周一")
            .In("as_XB0000", "男").In("as_CSRQ00", "19800101").In("ad_YSGZH0", 201).In("as_SSKS00", "2101")
            .In("as_YSXM00", "张伟").In("as_GHKS00", "2101").In("as_CFXZ00", "0").In("as_ZYTS00", "1").In("ad_ZYDJS0", 0)
            .In("ad_CZY000", 1).In("ad_CFZJE0", Money::parse("2.40").toString(2)).In("as_YBBZ", "N").In("as_LINES", lines)
            .Messages();
        dm().ExecProc(p);
        // The message is read first, then the unit is rolled back whatever the outcome, so the
        // same fixed prescription number can be used for every call.
        const QString msg = p.YHMSG0();
        ExecSql("RollBack");
        return msg;
    };
    // 2 strips at 1.2 are the 2.40 sent as the total, so this line alone saves. The bad lines are
    // built after it.
    const QString good = R"({"ypnm": 61001, "ypmc": "阿莫西林胶囊", "jldw": "板", "zhl": 10, "lsdj": 1.2, "gjdj": 1, "csl": 2, "ypzsl": 2, "yblb": "4"})";
    const struct {
        const char* line;
        const char* why;
    } bad[] = {
        {R"({"ypnm": "x", "jldw": "板", "zhl": 10, "lsdj": 1.2, "gjdj": 1, "csl": 2, "ypzsl": 2})", "drug number"},
        {R"({"ypnm": 61001, "jldw": "板", "zhl": 10, "lsdj": "1,2", "gjdj": 1, "csl": 2, "ypzsl": 2})", "price"},
        {R"({"ypnm": 61001, "jldw": "板", "zhl": 10, "lsdj": 1.2, "gjdj": 1, "csl": "2x", "ypzsl": 2})", "quantity"},
        {R"({"ypnm": 61001, "jldw": "板", "zhl": 10, "lsdj": 1.2, "gjdj": 1, "csl": 1e30, "ypzsl": 2})", "a number too long"},
        {R"({"ypnm": 99999999999, "jldw": "板", "zhl": 10, "lsdj": 1.2, "gjdj": 1, "csl": 2, "ypzsl": 2})", "no integer"},
        {R"({"ypnm": 61001, "cfid": "a", "jldw": "板", "zhl": 10, "lsdj": 1.2, "gjdj": 1, "csl": 2, "ypzsl": 2})", "line id"},
        {R"("61001")", "no object"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(save(QStringLiteral("[%1, %2]").arg(good, QString::fromUtf8(b.line))), "第2条药品明细不对!") << b.why;
    EXPECT_EQ(save(QStringLiteral("[%1]").arg(good)), "") << "the well-formed line saves";

    TPrescriptionPricing p(false);
    priceOne(p, "2");
    ASSERT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Saved);
    StoredProc r(QStringLiteral("SP_YF_MZCF00_SC"));
    // The null version stands for a desk that never loaded the prescription. The server refuses by
    // itself, whatever the client checks.
    r.In("ad_CFLSH0", p.PrescriptionNo).In("ad_CFBBH0", QVariant()).Messages();
    dm().ExecProc(r);
    EXPECT_EQ(r.YHMSG0(), "请先调出该处方,再删除!");
    ExecSql("RollBack");
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where CFLSH0 = " + p.PrescriptionNo), "1");
    // a desk that never loaded it removes it only after loading it
    TPrescriptionPricing other(false);
    DialogHook::clear();
    // The same rule seen from the client: the number alone is not enough, and the load in the next
    // step brings the version that the second Remove needs.
    EXPECT_EQ(other.Remove(p.PrescriptionNo), TPrescriptionPricing::Saved::Refused);
    ASSERT_TRUE(other.LoadPrescription(p.PrescriptionNo));
    EXPECT_EQ(other.Remove(p.PrescriptionNo), TPrescriptionPricing::Saved::Saved);
    EXPECT_EQ(scalar("select count(*) from YF_MZCFMX where CFLSH0 = " + p.PrescriptionNo), "0");
}

// Fee entry's charge marks the prescription charged: the visit's next lookup starts a new one, the
// desk loads it no more and a second charge is refused.
TEST_F(Pricing, AChargedPrescriptionIsMarkedAndNeverTakenAgain) {
    // The charge is made by calling its procedure directly, without a fee-entry window, and then
    // seen from three sides: the visit's lookup, the load by number and a second charge.
    TPrescriptionPricing p(false);
    priceOne(p, "2");
    ASSERT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Saved);
    const QString no = p.PrescriptionNo;
    const QString doc = scalar("select nextval('SQ_SF_BRJFB0_DJH000')");
    // The destructor removes the charge's rows also when a failed ASSERT leaves the test early. It
    // has its own copy of the document number.
    struct Clean {
        QString doc;
        ~Clean() { testdb::exec("delete from SF_FYMX00 where DJH000 = " + doc); }
    } clean{doc};
    testdb::exec("CALL SP_SF_YFCF00('" + no + "', " + doc + ", 0, 'N')");
    // The header carries state 1 and the number of the document that charged it.
    EXPECT_EQ(scalar("select CFZT00 || '|' || DJH000 from YF_MZCF00 where CFLSH0 = " + no), "1|" + doc);
    TPrescriptionPricing q(false);
    ASSERT_EQ(q.FindRegistration(0, QStringLiteral("000000009951"), [](const QStringList&) { return 0; }),
              TPrescriptionPricing::Found::Taken);
    // The visit has only the charged prescription from this test, so nothing open is found and a
    // new number is drawn instead.
    ASSERT_TRUE(q.OpenVisitPrescription()) << shownTexts().join("|").toStdString();
    EXPECT_EQ(q.EditMode, 1) << "a new prescription, not the charged one";
    EXPECT_NE(q.PrescriptionNo, no);
    EXPECT_FALSE(q.LoadPrescription(no));
    StoredProc again(QStringLiteral("SP_SF_YFCF00"));
    again.In("AS_CFLSH0", no).In("AD_DJH000", doc).In("AD_SFCKBH", 0).In("AS_SFQZF0", "N").Messages();
    ExecSql("RollBack");
    testdb::OwnerUnit owner;  // a step of the charge, which only its entries run
    owner.call(again);
    // The message names the prescription, so the cashier can tell which of several was charged
    // before.
    EXPECT_EQ(again.YHMSG0(), "处方流水号:" + no + "已经收费,不能重复收费!");
}

// A load brings the prescription's own visit with it and replaces what an earlier lookup left, so
// prices and insurance class are not taken from the wrong patient.
TEST_F(Pricing, LoadReadsThePrescriptionsOwnPatientAndRefusesOthers) {
    TPrescriptionPricing p(false);
    priceOne(p, "2");
    ASSERT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Saved);
    const QString no = p.PrescriptionNo;
    TPrescriptionPricing q(false);
    // Another patient, an insured one, is looked up first on purpose, so that anything left over
    // from that visit would show after the load.
    ASSERT_EQ(q.FindRegistration(0, "000000009952", nullptr), TPrescriptionPricing::Found::Taken);
    EXPECT_EQ(q.Visit.feeCategory, "3");
    ASSERT_TRUE(q.LoadPrescription(no));
    EXPECT_EQ(q.Visit.patientId, 9951);
    EXPECT_EQ(q.Visit.feeCategory, "1") << "not the insured patient looked up before";
    EXPECT_EQ(q.Visit.insuranceClass, "0");
    EXPECT_EQ(q.Lines.size(), 1);
    // The prescription came from a doctor's station, and the desk changes only those it made
    // itself.
    EXPECT_FALSE(q.LoadPrescription("9955001"));
    EXPECT_TRUE(shownTexts().contains("非收费处输入的处方,收费处不能修改."));
    TPrescriptionPricing w(true);
    EXPECT_FALSE(w.LoadPrescription(no)) << "a desk prescription is not the walk-in desk's";
}

// The number is used up when the prescription is started and not when it is saved: neither of
// these two is ever stored, and they still differ.
TEST_F(Pricing, NumbersAreNeverGivenTwice) {
    TPrescriptionPricing a(true), b(true);
    ASSERT_TRUE(a.NewPrescription());
    ASSERT_TRUE(b.NewPrescription());
    EXPECT_NE(a.PrescriptionNo, b.PrescriptionNo);
    // Next to each other in the sequence, which holds as long as nobody else draws a number
    // between the two calls.
    EXPECT_EQ(b.PrescriptionNo.toLongLong(), a.PrescriptionNo.toLongLong() + 1);
}

// The move is allowed only while the visit stands at the placeholder department. The first call
// takes it to the department of doctor 203, so the second finds nothing to move.
TEST_F(Pricing, PlaceholderVisitMovesOnceToThePickedDoctor) {
    TPrescriptionPricing p(false);
    ASSERT_EQ(p.FindRegistration(0, "000000009954", nullptr), TPrescriptionPricing::Found::Taken);
    EXPECT_EQ(p.Visit.deptName, "挂号科");
    ASSERT_TRUE(p.MovePlaceholderRegistration("203"));
    EXPECT_EQ(scalar("select GHKS00 from SF_BRXXB0 where GHH000 = '000000009954'"), "2102");
    EXPECT_FALSE(p.MovePlaceholderRegistration("201")) << "no longer at the placeholder";
    // The visit goes back to the placeholder department; other tests look it up there, and the
    // rows are shared demo data.
    testdb::exec("update SF_BRXXB0 set GHKS00 = 2099 where GHH000 = '000000009954'");
}

// The walk-in buyer: registered free where configured, numbers from the book.
TEST_F(Pricing, WalkInSavesWithAndWithoutFreeRegistration) {
    // The same sale twice, first without and then with the free registration. The object is new in
    // each round, so nothing of the first is carried into the second.
    for (bool free : {false, true}) {
        TPrescriptionPricing p(true);
        p.ChoosePharmacy({7104, QStringLiteral("门诊大药房")});
        ASSERT_TRUE(p.NewPrescription());
        ASSERT_TRUE(p.ApplyPickedDrug(0, "阿莫西林胶囊", pickRow(61001, 7104, true)));
        p.Lines[0].quantityText = "3";
        p.BuyerName = QStringLiteral("路人甲");
        p.DoctorName = QStringLiteral("张伟");
        p.DoctorNo = "201";
        p.DoctorDept = "2101";
        p.DoctorPicked = true;
        p.Department = "2101";
        p.DepartmentPicked = true;
        ASSERT_TRUE(p.CheckLines().ok);
        p.Total = p.RoundTotal(*p.SumLines(1));
        // Both books are read before the save, 0 for slips and 1 for invoices, because the save
        // needs these numbers and the checks below compare with them.
        const QString slipBefore = TPrescriptionPricing::CurrentBookNumber(0);
        const QString invoiceBefore = TPrescriptionPricing::CurrentBookNumber(1);
        ASSERT_EQ(p.Save(free, slipBefore, invoiceBefore), TPrescriptionPricing::Saved::Saved) << shownTexts().join("|").toStdString();
        const QString no = p.PrescriptionNo;
        // 3 x 1.2000 = 3.60. The header has no patient number in either round, even when the buyer
        // was registered; the name alone stands there.
        EXPECT_EQ(scalar("select coalesce(BRID00::text, 'none') || '|' || BRXM00 || '|' || GHKS00 || '|' || CFZJE0 from YF_MZCF00 where CFLSH0 = " + no),
                  "none|路人甲|2101|3.60");
        if (free) {
            EXPECT_FALSE(p.FreeRegistrationNo.isEmpty());
            EXPECT_GT(p.FreeRegistrationPatientId, 0);
            EXPECT_EQ(scalar("select l.LBMC00 || '|' || r.GHJE00 || '|' || (r.GHRQ00 = to_char(current_date, 'YYYYMMDD')) from SF_BRXXB0 r "
                             "join BM_GHLBB0 l on l.LBBH00::text = r.GHLB00 where r.GHH000 = '" + p.FreeRegistrationNo + "'"),
                      "免费号|0.00|true");
            // The slip is checked only if a book number was there to begin with; \"0\" means none.
            if (slipBefore != "0") { EXPECT_NE(TPrescriptionPricing::CurrentBookNumber(0), slipBefore) << "the slip came from the book"; }
            // the invoice number in use is the registration's paper, and the book moves past it
            ASSERT_NE(invoiceBefore, "0");
            // The registration is free, yet it has a paper of its own: the invoice number read
            // before the save, with an amount of 0.00, tied to the registration by the same paper
            // number.
            EXPECT_EQ(scalar("select q.PJXH00 || '|' || q.BRZJE0 || '|' || (q.PJH000 = r.PJH000) from SF_BRXXB0 r "
                             "join SF_PJSYQK q on q.GHH000 = r.GHH000 where r.GHH000 = '" + p.FreeRegistrationNo + "'"),
                      invoiceBefore + "|0.00|true");
            // Exactly one invoice number is used up by one registration.
            EXPECT_EQ(TPrescriptionPricing::CurrentBookNumber(1).toLongLong(), invoiceBefore.toLongLong() + 1);
            // TearDown removes prescriptions only, so the paper and the registration are taken out
            // here before the number could disturb another test.
            testdb::exec("delete from SF_PJSYQK where GHH000 = '" + p.FreeRegistrationNo + "'");
            testdb::exec("delete from SF_BRXXB0 where GHH000 = '" + p.FreeRegistrationNo + "'");
        } else {
            EXPECT_EQ(TPrescriptionPricing::CurrentBookNumber(1), invoiceBefore) << "no registration, no paper";
        }
    }
}

// The windows as a cashier drives them: the desk by registration number, a new prescription, the
// picker typed into, save and hand-over into a new fee-entry window, then into the open one.
class PricingWindow : public Pricing {
protected:
    // The base fixture comes first, since the windows read the session it sets. The area is shown
    // and made active because key presses and focus checks depend on an active window.
    void SetUp() override {
        Pricing::SetUp();
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        QApplication::setActiveWindow(area.get());
        keptParameters = LoadedParameters;
        LoadedParameters.FZSRF0 = "拼音码";  // the pickers search by pinyin
        LoadedParameters.IPTDRT = "Y";
    }
    // The order is the reverse of the set-up: windows are closed while their parameters still
    // hold, then an open unit is rolled back, and only then does the base fixture delete the saved
    // prescriptions.
    void TearDown() override {
        CloseDeskWindows(area);
        LoadedParameters = keptParameters;
        RollBackQuietly();
        Pricing::TearDown();
    }
    template <class W>
    W* child(const QString& name) const {
        // Finds the window by its object name and then casts, so the result is null both when no
        // such window is open and when it is of another class.
        for (QMdiSubWindow* s : area->subWindowList())
            if (s->widget() && s->widget()->objectName() == name) return qobject_cast<W*>(s->widget());
        return nullptr;
    }
    int count(const QString& name) const {
        int n = 0;
        for (QMdiSubWindow* s : area->subWindowList())
            if (s->widget() && s->widget()->objectName() == name) ++n;
        return n;
    }
    // The drug picker opened as the cashier opens it: the first letter typed in the line's name
    // cell, the rest of `pinyin` in the picker's list; true once the list shows rows.
    bool openPicker(TfrmYF_CFGJ* w, int row, const QString& pinyin) {
        // the offscreen platform gives the window back no activation when a popup closes
        if (!KeepActive(area.get())) return fail("the area is not active");
        // The cell must be current and the grid focused before the key: typing in the name cell is
        // what opens the picker over it.
        w->DBGridEh1->setCurrentCell(row, TfrmYF_CFGJ::ColName);
        w->DBGridEh1->setFocus();
        QTest::keyClick(w->DBGridEh1, pinyin[0].toLatin1());
        if (!w->IEdtYPMC->isVisible()) return fail("the picker did not open");
        if (!QTest::qWaitFor([&] { return w->IEdtYPMC->Popup() && w->IEdtYPMC->Popup()->isVisible(); }, 20000))
            return fail(QStringLiteral("the list did not open: focus %1, active %2, picker text '%3'")
                            .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none",
                                 QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none",
                                 w->IEdtYPMC->text()));
        w->IEdtYPMC->setInputFieldIndex(svPYM);
        // The rest goes into the list's own input field, and only after the list is visible and
        // searches by pinyin. For \"amxljn\" the grid gets \"a\" and the list gets \"mxljn\".
        QTest::keyClicks(w->IEdtYPMC->Popup()->EditInput(), pinyin.mid(1));
        return QTest::qWaitFor([&] { return listed(w) > 0; }, 20000) ||
               fail("nothing listed for " + w->IEdtYPMC->Popup()->EditInput()->text() + " under " + w->IEdtYPMC->QueryOption().FilterStr);
    }
    // Records the failure and gives back false, so that a helper can stop with one return and the
    // caller's ASSERT shows the reason.
    static bool fail(const QString& why) {
        ADD_FAILURE() << why.toStdString();
        return false;
    }
    static int listed(TfrmYF_CFGJ* w) { return w->IEdtYPMC->Popup()->Grid()->model()->rowCount(); }
    static QString listedName(TfrmYF_CFGJ* w, int r) {
        return w->IEdtYPMC->Popup()->Grid()->model()->index(r, 0).data().toString().trimmed();
    }
    // Enter on the list takes its current row; the picker passes the Enter on, which writes the
    // drug into the line.
    bool takePicked(TfrmYF_CFGJ* w, int row) {
        QTest::keyClick(w->IEdtYPMC->Popup()->EditInput(), Qt::Key_Return);
        // Both conditions are needed: the drug has reached the line and the picker has closed, so
        // that the next key goes to the grid.
        return QTest::qWaitFor([&] { return !w->Rules().Lines.value(row).name.isEmpty() && !w->IEdtYPMC->isVisible(); }, 20000);
    }
    // If the picker did not open, nothing is pressed in it: the second step runs only after the
    // first succeeded.
    bool pickDrug(TfrmYF_CFGJ* w, int row, const QString& pinyin) { return openPicker(w, row, pinyin) && takePicked(w, row); }
    // A grid cell may have no item yet; that reads as empty text and not as a crash.
    static QString cell(TfrmYF_CFGJ* w, int row, int col) {
        return w->DBGridEh1->item(row, col) ? w->DBGridEh1->item(row, col)->text() : QString();
    }
    // A desk window on 周一's visit (9951) at `pharmacy`, a new prescription started by the lookup.
    TfrmYF_MZCFGJ* deskOn(const char* pharmacy, const char* registration = "000000009951") {
        auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
        // The pharmacy goes in before the registration number, because Enter in that field looks
        // up the visit and starts the prescription at once.
        w->edBMMC00->SelectValue(pharmacy);
        QTest::keyClicks(w->UEdtGHH, registration);
        QTest::keyClick(w->UEdtGHH, Qt::Key_Return);
        return w;
    }
    static void doctor(TfrmYF_CFGJ* w) {
        // Leaves the state a picked doctor would leave, both the text in the field and the values
        // in the rules. The text alone does not count as picked.
        w->IEdtYS->setText("张伟");
        w->Rules().DoctorNo = "201";
        w->Rules().DoctorDept = "2101";
        w->Rules().DoctorPicked = true;
    }
    std::unique_ptr<QMdiArea> area;
    TLoadedParameters keptParameters;
};

// A herbal prescription at the herbal pharmacy: the dose fields and the surcharge box show, the
// surcharge line comes first, the doses are confirmed and count in every line's total quantity.
TEST_F(PricingWindow, HerbalPrescriptionWithTheSurchargeLine) {
    // Follows one herbal prescription from the pharmacy to the stored rows. The screen shows
    // amounts for one dose, while the total and the stored quantities count all doses.
    auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
    w->edBMMC00->SelectValue("7106");
    EXPECT_TRUE(w->RBtnZY->isChecked()) << "门诊中药房 gives the herbal class";
    EXPECT_TRUE(w->UEdtTS->isVisible());
    ASSERT_TRUE(w->ckBoxFJF->isVisible());
    EXPECT_FALSE(w->ckBoxFJF->isChecked());
    // Ticked before the lookup, because the lookup starts the prescription and that is when the
    // surcharge line is put in.
    w->ckBoxFJF->setChecked(true);
    QTest::keyClicks(w->UEdtGHH, "000000009951");
    QTest::keyClick(w->UEdtGHH, Qt::Key_Return);
    ASSERT_EQ(w->Rules().EditMode, 1);
    ASSERT_EQ(w->Rules().Lines.size(), 2);
    EXPECT_EQ(cell(w, 0, TfrmYF_CFGJ::ColName), "中药附加费");
    EXPECT_EQ(cell(w, 0, TfrmYF_CFGJ::ColQuantity), "1");
    // Row 1, as the surcharge line already has row 0.
    ASSERT_TRUE(pickDrug(w, 1, "hqyp"));
    EXPECT_EQ(w->Rules().Lines[1].name, "黄芪饮片");
    EXPECT_EQ(cell(w, 1, TfrmYF_CFGJ::ColPrice), "0.0600");
    w->DBGridEh1->item(1, TfrmYF_CFGJ::ColQuantity)->setText("10");
    w->UEdtTS->setText("3");
    doctor(w);
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->grab().save("/tmp/rx-herbal.png");
    // the footer: the lines and the sum of the amounts shown (one dose each)
    auto* footer = w->findChild<QTableWidget*>("DBGridEh1Footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->item(0, TfrmYF_CFGJ::ColName)->text(), "合  计");
    EXPECT_EQ(footer->item(0, TfrmYF_CFGJ::ColSpec)->text(), "2");
    // 1 x 2.00 + 10 x 0.06 = 2.60, for a single dose although three are entered.
    EXPECT_EQ(footer->item(0, TfrmYF_CFGJ::ColAmount)->text(), "2.60");
    const QString no = w->Rules().PrescriptionNo;
    DialogHook::clear();
    // The answers are used in the order the questions come, so they are queued before the click:
    // first the dose count, then the hand-over.
    DialogHook::pushAnswer(true);   // 确认中药处方的贴数为: 3 贴
    DialogHook::pushAnswer(false);  // no hand-over
    QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
    EXPECT_TRUE(shownTexts().contains("确认中药处方的贴数为: 3 贴")) << shownTexts().join("|").toStdString();
    // 3 x 1 x 2.00 + 3 x 10 x 0.06
    EXPECT_EQ(w->EdtCFJE->text(), "7.80");
    EXPECT_EQ(scalar("select YPDLBH || '|' || ZYTS00 || '|' || CFZJE0 from YF_MZCF00 where CFLSH0 = " + no), "2|3|7.80");
    // Stored quantities are multiplied by the 3 doses: 1 becomes 3 for the surcharge and 10
    // becomes 30 for the herb. The order by line id shows that the surcharge is stored first as
    // well.
    EXPECT_EQ(scalar("select string_agg(YPNM00 || ':' || ypzsl0::numeric(8,0), ',' order by CFID00) from YF_MZCFMX where CFLSH0 = " + no),
              "61039:3,61025:30");
    EXPECT_EQ(w->Rules().EditMode, 0) << "declining the hand-over returns to browse mode";
}

// The herbal header as a cashier walks it: the number fields take digits only, the dose and
// decoction counts refuse an empty or impossible count when left and keep the focus, the up-down
// steps the doses, and Enter goes doctor, doses, decoctions, grid.
TEST_F(PricingWindow, TheDoseFieldsRefuseWhatTheyCannotHoldAndEnterWalksTheHeader) {
    auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
    // Letters, sign and point are dropped one by one and the digits stay, so the field ends up
    // with 9951.
    QTest::keyClicks(w->UEdtGHH, "9a-9e5.1");
    EXPECT_EQ(w->UEdtGHH->text(), "9951");
    w->UEdtGHH->clear();
    w->edBMMC00->SelectValue("7106");
    w->edBMMC00->setFocus();
    QTest::keyClick(w->edBMMC00, Qt::Key_Down);
    EXPECT_TRUE(w->edBMMC00->view()->isVisible()) << "Down opens the pharmacy list";
    w->edBMMC00->hidePopup();
    ASSERT_TRUE(KeepActive(area.get())) << "the list closed";
    // Opening and closing the list must not change the choice; a Down that stepped to the next
    // entry would.
    EXPECT_EQ(w->edBMMC00->CurrentValue(), "7106");
    w->edBMMC00->setFocus();
    QTest::keyClick(w->edBMMC00, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->edICKH00) << "the pharmacy to the card";
    QTest::keyClicks(w->UEdtGHH, "000000009951");
    QTest::keyClick(w->UEdtGHH, Qt::Key_Return);
    ASSERT_EQ(w->Rules().EditMode, 1);
    ASSERT_TRUE(w->UpDown1->isVisible());
    EXPECT_TRUE(w->UpDown1->isEnabled());
    // leaving the counts
    const struct {
        QLineEdit* field;
        const char* text;
        const char* refusal;
    } cases[] = {{w->UEdtTS, "", "中药贴数不能为空!"},
                 {w->UEdtTS, "0", "中药贴数必须为大于1的整数!"},
                 {w->UEdtTS, "00", "中药贴数必须为大于1的整数!"},
                 {w->UEdtJS, "", "中药代煎数不能为空!"}};
    for (const auto& c : cases) {
        DialogHook::clear();
        c.field->setFocus();
        c.field->setText(QString::fromUtf8(c.text));
        // Moving the focus to the doctor is what sets off the check on the count. The field then
        // has to win the focus back, which may take a moment, so FocusReaches waits for it.
        w->IEdtYS->setFocus();
        EXPECT_TRUE(FocusReaches(c.field))
            << c.refusal << ": the field keeps the focus";
        // The whole list is compared, so a second message for one departure fails the test just as
        // a missing one does.
        EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8(c.refusal)}) << c.text;
        // A count that passes is put back, or the next change of focus would bring up the same
        // refusal again.
        c.field->setText(c.field == w->UEdtTS ? "1" : "0");
    }
    EXPECT_EQ(TPrescriptionPricing::DecoctionCountRefusal("-1"), "中药代煎数必须为大于0的整数!");
    // Zero decoctions are allowed, since nothing need be brewed at the pharmacy, but zero doses
    // are not.
    EXPECT_EQ(TPrescriptionPricing::DecoctionCountRefusal("0"), "");
    EXPECT_EQ(TPrescriptionPricing::DoseCountRefusal("7"), "");
    QTest::keyClicks(w->UEdtTS, "x");
    EXPECT_EQ(w->UEdtTS->text(), "1") << "digits only";
    // the up-down follows the count and steps it, never below 1
    w->UEdtTS->setText("3");
    EXPECT_EQ(w->UpDown1->value(), 3);
    w->UpDown1->stepUp();
    EXPECT_EQ(w->UEdtTS->text(), "4");
    w->UEdtTS->setText("1");
    // The count is already at its lowest, so the step down changes nothing.
    w->UpDown1->stepDown();
    EXPECT_EQ(w->UEdtTS->text(), "1");
    // Enter through the header
    DialogHook::clear();
    doctor(w);
    w->IEdtYS->setFocus();
    emit w->IEdtYS->returnPressed();
    EXPECT_TRUE(FocusReaches(w->UEdtTS)) << "doctor to doses";
    QTest::keyClick(w->UEdtTS, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->UEdtJS) << "doses to decoctions";
    // An emptied field holds the cursor on Enter too, not just when it is left with the focus.
    w->UEdtJS->clear();
    QTest::keyClick(w->UEdtJS, Qt::Key_Return);
    EXPECT_TRUE(FocusReaches(w->UEdtJS));
    EXPECT_TRUE(shownTexts().contains("中药代煎数不能为空!")) << shownTexts().join("|").toStdString();
    w->UEdtJS->setText("0");
    DialogHook::clear();
    QTest::keyClick(w->UEdtJS, Qt::Key_Return);
    EXPECT_TRUE(FocusReaches(w->DBGridEh1)) << "decoctions to the grid";
    EXPECT_EQ(w->DBGridEh1->currentColumn(), TfrmYF_CFGJ::ColName);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join("|").toStdString();
    // a count emptied without leaving its field stops the save before the server
    for (QLineEdit* field : {w->UEdtTS, w->UEdtJS}) {
        // The value is kept and put back after the check, so that the second field is tried with
        // the first one valid again.
        const QString kept = field->text();
        field->setText("");
        DialogHook::clear();
        // The handler is called directly, so the focus never leaves the field and the check on
        // leaving does not run. The save has to find the empty count by itself and put the cursor
        // there.
        w->TBtnSaveClick();
        EXPECT_EQ(shownTexts(), QStringList{field == w->UEdtTS ? "中药贴数不能为空!" : "中药代煎数不能为空!"});
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(w->Rules().EditMode, 1) << "nothing saved";
        field->setText(kept);
    }
    DialogHook::clear();
    // a Western prescription goes from the doctor straight to the grid
    w->IEdtYS->setFocus();
    w->Rules().DrugClass = "0";
    // The rules and the window each need the new class: the first decides where Enter goes, the
    // second hides the dose fields.
    w->SetDrugClass("0");
    EXPECT_FALSE(w->UpDown1->isVisible());
    emit w->IEdtYS->returnPressed();
    EXPECT_TRUE(FocusReaches(w->DBGridEh1)) << "doctor to the grid";
}

// The card route through the window: a card swiped into the card field finds its holder's visit
// and starts a prescription; a card no one holds is refused and takes no visit.
TEST_F(PricingWindow, ACardSwipedIntoTheCardFieldFindsItsHoldersVisit) {
    SetIckLibraryPath(QStringLiteral(KAVREL_BIN_DIR "/libICK_DLL.so"));
    // Takes the library path back on every way out, a failed ASSERT included, as the path is
    // global and later tests would see it.
    struct Unset {
        ~Unset() { SetIckLibraryPath(QString()); }
    } unset;
    auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
    ASSERT_FALSE(w->edICKH00->isReadOnly()) << "the card kinds in use let the reader type into the field";
    w->edBMMC00->SelectValue("7105");
    w->edICKH00->setFocus();
    // The start of the swipe is set by hand to 40 ms ago before each of the two swipes, because
    // typed test keys bring no reader timing with them.
    CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-40);
    QTest::keyClicks(w->edICKH00, "1000009999999");
    QTest::keyClick(w->edICKH00, Qt::Key_Return);
    // An unknown card must leave the window as it was: no patient, no new prescription, only the
    // message.
    EXPECT_EQ(w->Rules().Visit.patientId, 0) << shownTexts().join("|").toStdString();
    EXPECT_EQ(w->Rules().EditMode, 0);
    EXPECT_FALSE(shownTexts().isEmpty()) << "an unknown card is refused";
    DialogHook::clear();
    w->edICKH00->clear();
    w->edICKH00->setFocus();
    CardReadState.SwipeBeginTime = AppClock::now().addMSecs(-40);
    QTest::keyClicks(w->edICKH00, "1000001099531");
    QTest::keyClick(w->edICKH00, Qt::Key_Return);
    // The card number leads to patient 9953, whom the lookup by registration number refuses and
    // sends to the card reader.
    EXPECT_EQ(w->Rules().Visit.patientId, 9953) << shownTexts().join("|").toStdString();
    EXPECT_EQ(w->Rules().EditMode, 1) << "a visit without an open desk prescription starts one";
    EXPECT_EQ(w->edICKH00->text(), "1000001099531") << shownTexts().join("|").toStdString();
    EXPECT_FALSE(w->UEdtCFH->text().isEmpty()) << w->Rules().PrescriptionNo.toStdString();
}

// Both windows open at their own size, centred in the main window's area, not maximised.
TEST_F(PricingWindow, BothWindowsOpenAtTheirSizeCentredInTheArea) {
    for (const bool walkIn : {false, true}) {
        // The two window classes are siblings, so the conditional needs one side cast to their
        // common base.
        TfrmYF_CFGJ* w = walkIn ? static_cast<TfrmYF_CFGJ*>(new TfrmYF_MZLSCFGJ(area.get())) : new TfrmYF_MZCFGJ(area.get());
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->IsOpened() && w->SubWindow()->isVisible(); }, 5000));
        QMdiSubWindow* frame = w->SubWindow();
        EXPECT_FALSE(frame->isMaximized());
        // the designed 900 × 560 (or what the layout needs), as far as the area holds it
        const QSize margins = frame->size() - w->size();
        // The larger of the design and the layout's need in each direction, plus the frame, then
        // cut to the area. With 1200 x 800 the designed size fits unless the layout asks for more.
        const QSize want = QSize(900, 560).expandedTo(w->sizeHint()) + margins;
        EXPECT_EQ(frame->size(), want.boundedTo(area->viewport()->size()));
        EXPECT_TRUE(area->viewport()->rect().contains(frame->geometry()));
        const QPoint off = frame->geometry().center() - area->viewport()->rect().center();
        // Halving odd widths and heights can put the centre a pixel off in each direction, so 2 in
        // all is let through.
        EXPECT_LE(off.manhattanLength(), 2) << "centred";
        if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) area->grab().save("/tmp/" + w->objectName() + "-area.png");
        // Closed before the next round, so the second window is placed in an area without the
        // first.
        frame->close();
        QApplication::processEvents();
    }
}

// The walk-in header: Enter with a name goes to the doctor, without one stays; with a doctor to the
// department, and from a department to the grid.
TEST_F(PricingWindow, WalkInEnterWalksNameDoctorDepartmentGrid) {
    auto* w = Opened(new TfrmYF_MZLSCFGJ(area.get()));
    w->edBMMC00->SelectValue("7105");
    w->edBMMC00->setFocus();
    QTest::keyClick(w->edBMMC00, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->EdtXM) << "the pharmacy to the name";
    QTest::mouseClick(w->TBtnAdd, Qt::LeftButton);
    ASSERT_EQ(w->Rules().EditMode, 1);
    // The name is emptied before the first Enter, so that the refusal to move does not depend on
    // what the new prescription puts there.
    w->EdtXM->clear();
    w->EdtXM->setFocus();
    QTest::keyClick(w->EdtXM, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->EdtXM) << "no name, no move";
    w->EdtXM->setText("王五");
    QTest::keyClick(w->EdtXM, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->IEdtYS);
    emit w->IEdtYS->returnPressed();
    // Lets a queued change of focus happen first; without it a wrong move could still be waiting
    // when the check looks.
    QTest::qWait(0);
    EXPECT_EQ(QApplication::focusWidget(), w->IEdtYS) << "no doctor, no move";
    doctor(w);
    emit w->IEdtYS->returnPressed();
    EXPECT_TRUE(FocusReaches(w->IEdtKS)) << "doctor to department";
    // Typed text is enough for Enter to move on. The save is stricter and wants a department that
    // was picked, as the hand-over test for the walk-in desk shows.
    w->IEdtKS->setText("呼吸内科");
    emit w->IEdtKS->returnPressed();
    EXPECT_TRUE(FocusReaches(w->DBGridEh1)) << "department to the grid";
}

// F4 in the grid walks the line's drug through its units: inpatient, store, smallest, outpatient.
TEST_F(PricingWindow, F4WalksTheDrugsUnits) {
    TfrmYF_MZCFGJ* w = deskOn("7105");
    ASSERT_EQ(w->Rules().EditMode, 1);
    ASSERT_TRUE(pickDrug(w, 0, "amxljn"));
    EXPECT_EQ(cell(w, 0, TfrmYF_CFGJ::ColUnit) + " " + cell(w, 0, TfrmYF_CFGJ::ColPrice), "板 1.2000");
    const char* walk[] = {"粒 0.1200", "盒 12.0000", "粒 0.1200", "板 1.2000"};
    for (const char* expected : walk) {
        // The cell is set again before each press, since F4 works on the current line and the grid
        // may have moved the cursor.
        w->DBGridEh1->setCurrentCell(0, TfrmYF_CFGJ::ColQuantity);
        w->DBGridEh1->setFocus();
        QTest::keyClick(w->DBGridEh1, Qt::Key_F4);
        EXPECT_EQ(cell(w, 0, TfrmYF_CFGJ::ColUnit) + " " + cell(w, 0, TfrmYF_CFGJ::ColPrice), expected);
    }
    // After the four presses the line is back at the strip of 10, so the factor has walked along
    // with the unit and the price.
    EXPECT_EQ(w->Rules().Lines[0].unitFactor.toString(), "10");
    // A second window is opened while the first still has its prescription. Its first F4 must
    // start at the beginning, which it would not if the position in the walk were shared.
    TfrmYF_MZCFGJ* other = deskOn("7105", "000000009954");
    ASSERT_TRUE(pickDrug(other, 0, "tbkwp"));
    other->DBGridEh1->setCurrentCell(0, TfrmYF_CFGJ::ColQuantity);
    other->DBGridEh1->setFocus();
    QTest::keyClick(other->DBGridEh1, Qt::Key_F4);
    EXPECT_EQ(cell(other, 0, TfrmYF_CFGJ::ColUnit), "片") << "the other window's switch starts at its own first kind";
    other->TBtnCancelClick();
    w->TBtnCancelClick();
}

// After a narcotic on the first line the picker of a lower line lists only drugs of that class.
TEST_F(PricingWindow, TheNarcoticLimitsTheNextPick) {
    TfrmYF_MZCFGJ* w = deskOn("7105");
    ASSERT_TRUE(pickDrug(w, 0, "ysmfp"));
    EXPECT_EQ(w->Rules().Lines[0].name, "盐酸吗啡片");
    EXPECT_EQ(w->Rules().PrescriptionNature, "1");
    // The quantity is entered first; Enter on the quantity cell then finishes the line and adds
    // the next one.
    w->DBGridEh1->item(0, TfrmYF_CFGJ::ColQuantity)->setText("2");
    w->DBGridEh1->setCurrentCell(0, TfrmYF_CFGJ::ColQuantity);
    QTest::keyClick(w->DBGridEh1, Qt::Key_Return);  // a new line
    ASSERT_EQ(w->Rules().Lines.size(), 2);
    // "ys" alone would list 盐酸二甲双胍片 too
    ASSERT_TRUE(openPicker(w, 1, "ys"));
    // One row here against two for the first line below, with the same letters typed: the
    // difference is the class filter alone.
    EXPECT_EQ(listed(w), 1);
    EXPECT_EQ(listedName(w, 0), "盐酸吗啡片");
    // Escape takes no drug. The wait makes sure the picker is gone before it is opened again over
    // another line.
    QTest::keyClick(w->IEdtYPMC->Popup()->EditInput(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IEdtYPMC->isVisible(); }, 20000));
    // the first line's pick is not limited
    ASSERT_TRUE(openPicker(w, 0, "ys"));
    EXPECT_EQ(listed(w), 2);
    QTest::keyClick(w->IEdtYPMC->Popup()->EditInput(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IEdtYPMC->isVisible(); }, 20000));
    w->TBtnCancelClick();
}

// Three desk windows share one visit. The first saves a prescription and opens fee entry, the
// second adds another that goes into the same fee-entry window, and the third tries to remove the
// first one while it is held there.
TEST_F(PricingWindow, DeskPricesSavesAndHandsOverOnce) {
    auto* w = Opened(new TfrmYF_MZCFGJ(area.get()));
    w->edBMMC00->SelectValue("7105");
    QTest::keyClicks(w->UEdtGHH, "000000009954");
    QTest::keyClick(w->UEdtGHH, Qt::Key_Return);
    ASSERT_EQ(w->Rules().EditMode, 1) << "a visit without an open desk prescription starts one";
    EXPECT_FALSE(w->UEdtCFH->text().isEmpty());
    // the picker over the name cell, typed into
    w->DBGridEh1->setCurrentCell(0, TfrmYF_CFGJ::ColName);
    w->DBGridEh1->setFocus();
    QTest::keyClick(w->DBGridEh1, 'a');
    ASSERT_TRUE(w->IEdtYPMC->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->IEdtYPMC->Popup() && w->IEdtYPMC->Popup()->isVisible(); }, 20000));
    w->IEdtYPMC->setInputFieldIndex(svPYM);  // the cashier's pinyin search
    QTest::keyClicks(w->IEdtYPMC->Popup()->EditInput(), "mxljn");
    const auto rows = [&] { return w->IEdtYPMC->Popup()->Grid()->model()->rowCount(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() > 0; }, 20000));
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->IEdtYPMC->Popup()->grab().save("/tmp/rx-picker.png");
    QTest::keyClick(w->IEdtYPMC->Popup()->EditInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->IEdtYPMC->Popup()->isVisible(); }, 20000));
    // The first Enter only closed the list with a row chosen. The choice waits in the picker until
    // the second Enter writes it into the line.
    ASSERT_FALSE(w->IEdtYPMC->SelectedValues().isEmpty()) << w->IEdtYPMC->text().toStdString() << " visible "
                                                          << w->IEdtYPMC->isVisible() << shownTexts().join("|").toStdString() << w->IEdtYPMC->Popup()->EditInput()->text().toStdString();
    QTest::keyClick(w->IEdtYPMC, Qt::Key_Return);  // Enter takes the drug and moves to the quantity
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Rules().Lines.value(0).name.isEmpty(); }, 20000));
    EXPECT_EQ(w->Rules().Lines[0].name, "阿莫西林胶囊");
    w->DBGridEh1->item(0, TfrmYF_CFGJ::ColQuantity)->setText("2");
    w->IEdtYS->setText("张伟");
    w->Rules().DoctorNo = "201";
    w->Rules().DoctorDept = "2101";
    w->Rules().DoctorPicked = true;
    if (qEnvironmentVariableIsSet("KAVREL_WINDOW_SHOTS")) w->grab().save("/tmp/rx-desk.png");
    // Queued before the click, because the question about the hand-over comes up while the save is
    // still handling it.
    DialogHook::pushAnswer(true);  // 收费登记
    QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
    const QString no = w->Rules().PrescriptionNo;
    // 2 strips at 1.2000.
    EXPECT_EQ(scalar("select CFZJE0 from YF_MZCF00 where CFLSH0 = " + no), "2.4");
    auto* fee = child<TfrmMZSF_FYXX00_REG000>("frmMZSF_FYXX00_REG000");
    ASSERT_NE(fee, nullptr) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(fee->IsPrescriptionListed(no));
    EXPECT_EQ(fee->VisitId, 9954);
    // The hold is in the prescription's own row, so other desks see it as well, which is what the
    // third window runs into.
    EXPECT_EQ(scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = " + no), "1") << "the import holds it";

    // a second prescription of the same visit goes into the open window, once
    auto* w2 = Opened(new TfrmYF_MZCFGJ(area.get()));
    w2->edBMMC00->SelectValue("7105");
    QTest::keyClicks(w2->UEdtGHH, "000000009954");
    QTest::keyClick(w2->UEdtGHH, Qt::Key_Return);
    // The first prescription is saved but not charged, so the lookup loads it in browse mode and
    // does not start another. The second one needs the add button.
    EXPECT_EQ(w2->Rules().PrescriptionNo, no) << "the visit's open desk prescription is loaded";
    EXPECT_EQ(w2->Rules().EditMode, 0);
    QTest::mouseClick(w2->TBtnAdd, Qt::LeftButton);
    ASSERT_EQ(w2->Rules().EditMode, 1);
    ASSERT_TRUE(w2->Rules().ApplyPickedDrug(0, "头孢克肟片", pickRow(61002, 7105)));
    w2->Rules().Lines[0].quantityText = "1";
    // The line was filled through the rules and not through the grid, so the grid has to be drawn
    // again before the save reads it.
    w2->RefreshLines();
    w2->IEdtYS->setText("张伟");
    w2->Rules().DoctorNo = "201";
    w2->Rules().DoctorPicked = true;
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w2->TBtnSave, Qt::LeftButton);
    EXPECT_EQ(count("frmMZSF_FYXX00_REG000"), 1) << "the open window took it";
    EXPECT_TRUE(fee->IsPrescriptionListed(w2->Rules().PrescriptionNo));
    // The hand-over has already brought this prescription in; importing it once more must not add
    // its line a second time.
    fee->ImportDocument(w2->Rules().PrescriptionNo, "0");
    int lines = 0;
    for (int r = 1; r <= fee->Model().rows.LastRow(); ++r)
        if (fee->Model().rows.Cell(0, r).trimmed() == w2->Rules().PrescriptionNo) ++lines;
    EXPECT_EQ(lines, 1) << "imported twice, its line stands once";

    // the held prescription cannot be removed at the desk
    auto* w3 = new TfrmYF_MZCFGJ(area.get());
    // The number is only typed in and never loaded, yet the message must be the one about the
    // hold.
    w3->UEdtCFH->setText(no);
    DialogHook::clear();
    // The removal asks first; the yes makes sure that it is the hold and not the cashier that
    // stops it.
    DialogHook::pushAnswer(true);
    w3->TBtnDeleteClick();
    EXPECT_TRUE(shownTexts().join("|").contains("收费,不能修改或删除!"));
    EXPECT_EQ(scalar("select count(*) from YF_MZCF00 where CFLSH0 = " + no), "1");
    w3->close();
}

// The prescription belongs to patient 9951 and the fee-entry window to 9954, so the import has to
// stop before it lists or holds anything.
TEST_F(PricingWindow, FeeEntryRefusesAnotherPatientsPrescription) {
    TPrescriptionPricing p(false);
    priceOne(p, "1");
    ASSERT_EQ(p.Save(false, {}, {}), TPrescriptionPricing::Saved::Saved);
    auto* fee = new TfrmMZSF_FYXX00_REG000(area.get());
    fee->SetMode("收费登记");
    fee->PatientId = 9954;
    fee->VisitId = 9954;
    // The visit is loaded before the import, which compares the prescription's patient with the
    // window's.
    fee->LoadVisit(0);
    DialogHook::clear();
    fee->ImportDocument(p.PrescriptionNo, "0");
    EXPECT_FALSE(fee->IsPrescriptionListed(p.PrescriptionNo));
    EXPECT_TRUE(shownTexts().join("|").contains("不是该病人的处方,不可收费!"));
    // Still 0, so the refused import has not left the prescription held and the right patient's
    // desk can take it.
    EXPECT_EQ(scalar("select SFXJJZ from YF_MZCF00 where CFLSH0 = " + p.PrescriptionNo), "0");
}

TEST_F(PricingWindow, WalkInHandsOverToANewFeeEntryWindow) {
    // Turns on the free registration for walk-in buyers. It is set before the window is made and
    // gives fee entry a visit to charge on.
    param("SF_MZLSCFSFCSMFH", "Y");
    auto* w = Opened(new TfrmYF_MZLSCFGJ(area.get()));
    ASSERT_NE(w->findChild<QWidget*>("DBNav"), nullptr);
    EXPECT_FALSE(w->findChild<QPushButton*>("TBtnHelp")->isVisible()) << "the help button stays hidden";
    w->edBMMC00->SelectValue("7104");
    QTest::mouseClick(w->TBtnAdd, Qt::LeftButton);
    ASSERT_EQ(w->Rules().EditMode, 1);
    w->EdtXM->setText("路人乙");
    // The drug goes in through the rules, with the row of the walk-in picker; this test is about
    // the save and the hand-over, not the picking.
    ASSERT_TRUE(w->Rules().ApplyPickedDrug(0, "阿莫西林胶囊", pickRow(61001, 7104, true)));
    w->Rules().Lines[0].quantityText = "1";
    w->IEdtYS->setText("张伟");
    w->Rules().DoctorNo = "201";
    w->Rules().DoctorPicked = true;
    // Text without a pick: the department code is still empty, so the first save must stop and
    // leave the prescription in edit for the second try.
    w->IEdtKS->setText("内科门诊");
    DialogHook::clear();
    QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
    EXPECT_TRUE(shownTexts().contains("请输入科室名称！")) << "a department typed, not picked";
    w->Rules().Department = "2101";
    w->Rules().DepartmentName = "内科门诊";
    w->Rules().DepartmentPicked = true;
    // The first save never got as far as the hand-over question, so one answer is enough for both
    // clicks.
    DialogHook::pushAnswer(true);
    QTest::mouseClick(w->TBtnSave, Qt::LeftButton);
    auto* fee = child<TfrmMZSF_FYXX00_REG000>("frmMZSF_FYXX00_REG000");
    ASSERT_NE(fee, nullptr) << shownTexts().join("|").toStdString();
    EXPECT_TRUE(fee->IsPrescriptionListed(w->Rules().PrescriptionNo));
    EXPECT_EQ(fee->TempPrescriptionRegistered, "1");
    EXPECT_EQ(fee->Edit("edGHLB00")->text(), "免费号");
    // Fee entry works under the number that the save has just drawn for the buyer, so the charge
    // lands on the new registration.
    EXPECT_EQ(fee->Edit("edMZH000")->text(), w->Rules().FreeRegistrationNo);
    EXPECT_GT(fee->VisitId, 0);
    EXPECT_EQ(w->Rules().EditMode, 0) << "the walk-in desk stays, in browse mode";
    // The registration was made by the save and the fixture's clean-up does not cover it, so it is
    // removed by its number.
    testdb::exec("delete from SF_BRXXB0 where GHH000 = '" + w->Rules().FreeRegistrationNo + "'");
}

}  // namespace test_prescriptionpricing
