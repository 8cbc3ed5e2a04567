/*
 * Checks the fees put on a registration tab, against the demo fee tables, and the arithmetic on
 * the fee edit's text. RefreshRegFee and RefreshExtraFees each fill their own amount and text in a
 * shared TTabFees, from which TotalText and ListText are built. The registration fee has to be
 * refreshed first: it overwrites RegFee, while the additional-fee step may add the booklet fee to
 * it. FeeEditAfterBooklet works on a string alone, so its test needs no database fixture.
 */
#include "foundation/db/datamodule.h"
#include "foundation/text/money.h"
#include "registration/registrationfees.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_registrationfees {

// The demo fees: 普通门诊 挂号费 1.00 (waived under the preference), 专家门诊 10.00; additional fees
// 病历工本费 1.00 (invoice item 材料费) for every first visit of 普通门诊, 诊查费 5.00 for 专家门诊 in
// 呼吸内科 (2101).
class Fees : public DbTest {};

// An unknown category still counts as refreshed and costs 0.00; only a blank one is refused.
// Blanks around the name are trimmed before the lookup and in the text, and a name containing
// quotes is matched as plain data, so it finds no fee.
TEST_F(Fees, RegistrationFeeByCategoryAndPreference) {
    struct Case {
        const char* category;
        bool preferential;
        const char* fee;
        const char* text;
    } cases[] = {
        {"普通门诊", false, "1.00", "普通门诊:1.00元"},
        {"普通门诊", true, "0.00", "普通门诊:0.00元"},  // the only row is waived
        {" 专家门诊 ", true, "10.00", "专家门诊:10.00元"},
        {"无此类别", false, "0.00", "无此类别:0.00元"},
        {"普通门诊' or '1'='1", false, "0.00", "普通门诊' or '1'='1:0.00元"},
    };
    for (const Case& c : cases) {
        TTabFees f;
        // Starts from a wrong amount, so a 0.00 result must have been written and not merely left
        // over.
        f.RegFee = Money::parse("99");
        ASSERT_TRUE(RefreshRegFee(f, QString::fromUtf8(c.category), c.preferential)) << c.category;
        EXPECT_EQ(f.RegFee, Money::parse(c.fee)) << c.category;
        EXPECT_EQ(f.RegFeeText, QString::fromUtf8(c.text));
    }
    TTabFees kept;
    kept.RegFee = Money::parse("3");
    kept.RegFeeText = "x";
    EXPECT_FALSE(RefreshRegFee(kept, "  ", false));
    EXPECT_EQ(kept.RegFee, Money::parse("3")) << "a blank category changes nothing";
    EXPECT_EQ(kept.RegFeeText, "x");
}

TEST_F(Fees, AdditionalFeesByRuleDepartmentAndExclusion) {
    // Neighbouring rows mostly differ in one input, so a failure points at the rule concerned. An
    // empty department gives no fees unless specialMode is set, whereas "21x" still gets the rules
    // that have no department.
    struct Case {
        const char* name;
        const char* category;
        const char* dept;
        const char* visit;
        bool special, namesByItem, exclude;
        const char* extra;
        const char* text;
    } cases[] = {
        {"department rule", "专家门诊", "2101", "初诊", false, true, false, "5.00", "诊查费:5.00元;"},
        {"return visit too", "专家门诊", "2101", "复诊", false, true, false, "5.00", "诊查费:5.00元;"},
        {"no rule of another department, none without one", "专家门诊", "2201", "初诊", false, true, false, "0.00", ""},
        {"rules without a department", "普通门诊", "2101", "初诊", false, true, false, "1.00", "病历工本费:1.00元;"},
        {"named by invoice item", "普通门诊", "2101", "初诊", false, false, false, "1.00", "材料费:1.00元;"},
        {"no return-visit rule", "普通门诊", "2101", "复诊", false, true, false, "0.00", ""},
        {"no department: none until one is chosen", "普通门诊", "", "初诊", false, true, false, "0.00", ""},
        {"special mode without department", "普通门诊", "", "初诊", true, true, false, "1.00", "病历工本费:1.00元;"},
        {"insured item left out", "普通门诊", "2101", "初诊", false, true, true, "0.00", ""},
        {"odd department text", "普通门诊", "21x", "初诊", false, true, false, "1.00", "病历工本费:1.00元;"},
    };
    for (const Case& c : cases) {
        TTabFees f;
        // Old values that must be replaced: if the refresh added to them, the first row would give
        // 12.00 instead of 5.00.
        f.ExtraFee = Money::parse("7");
        f.ExtraFeeText = "old;";
        TExtraFeeInputs in;
        in.category = QString::fromUtf8(c.category);
        in.deptId = QString::fromUtf8(c.dept);
        in.visitKind = QString::fromUtf8(c.visit);
        in.specialMode = c.special;
        in.namesByItem = c.namesByItem;
        in.excludeInsuredItem = c.exclude;
        // Set for every row, so excludeInsuredItem alone decides: the same first visit costs 1.00
        // without the flag and 0.00 with it.
        in.excludedItemId = "9003";
        ASSERT_TRUE(RefreshExtraFees(f, in)) << c.name;
        EXPECT_EQ(f.ExtraFee, Money::parse(c.extra)) << c.name;
        EXPECT_EQ(f.ExtraFeeText, QString::fromUtf8(c.text)) << c.name;
    }
}

// The booklet's 1.00 goes to the registration fee for a self-paying patient (10 + 1 and 5) and to
// the additional fees for an insured one (10 and 5 + 1); the total is 16.00 both ways.
TEST_F(Fees, BookletMovesWithInsuranceAndCardFeeAddsWithoutText) {
    TExtraFeeInputs in;
    in.category = "专家门诊";
    in.deptId = "2101";
    in.visitKind = "初诊";
    in.namesByItem = true;
    in.booklet = true;
    in.bookletFee = Money::parse("1");
    TTabFees self;
    RefreshRegFee(self, in.category, false);
    RefreshExtraFees(self, in);
    EXPECT_EQ(self.RegFee, Money::parse("11"));
    EXPECT_EQ(self.ExtraFee, Money::parse("5"));
    EXPECT_EQ(self.TotalText(), "16.00");
    EXPECT_EQ(self.ListText(), "诊查费:5.00元;专家门诊:10.00元;病历工本费:1.00元");

    in.insured = true;
    TTabFees insured;
    RefreshRegFee(insured, in.category, false);
    RefreshExtraFees(insured, in);
    EXPECT_EQ(insured.RegFee, Money::parse("10"));
    EXPECT_EQ(insured.ExtraFee, Money::parse("6"));
    EXPECT_EQ(insured.TotalText(), "16.00");
    // The booklet text brings its own leading semicolon and follows the part it was added to,
    // hence the different order and the doubled semicolon here.
    EXPECT_EQ(insured.ListText(), "诊查费:5.00元;;病历工本费:1.00元专家门诊:10.00元");

    // The inputs are reused, so both flags are cleared to leave the card fee alone on top: 10 + 5
    // + 20 = 35.
    in.insured = false;
    in.booklet = false;
    in.cardFee = true;
    in.cardFeeAmount = Money::parse("20");
    TTabFees card;
    RefreshRegFee(card, in.category, false);
    RefreshExtraFees(card, in);
    EXPECT_EQ(card.TotalText(), "35.00");
    EXPECT_EQ(card.ListText(), "诊查费:5.00元;专家门诊:10.00元") << "the card fee has no text";
}

// The value comes back, not the spelling: 16.00 + 1.5 gives "17.5", and taking 1.5 off gives "16"
// without trailing zeros. Text that is no number counts as zero, but an empty edit is left empty.
TEST(FeeEdit, BookletTickedAndUntickedReturnsToTheFirstValue) {
    const Money booklet = Money::parse("1.5");
    QString t = "16.00";
    t = FeeEditAfterBooklet(t, true, booklet);
    EXPECT_EQ(t, "17.5");
    t = FeeEditAfterBooklet(t, false, booklet);
    EXPECT_EQ(t, "16");
    EXPECT_EQ(FeeEditAfterBooklet("", true, booklet), "") << "a blank edit stays blank";
    EXPECT_EQ(FeeEditAfterBooklet("abc", true, booklet), "1.5");
}

}  // namespace test_registrationfees
