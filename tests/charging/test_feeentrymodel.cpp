/*
 * Checks how FeeEntryModel splits, prices, caps and deletes fee rows, without a window. typeRow
 * fills a row and runs SplitRowAmount on it; PriceRow then reprices the grid and writes the
 * totals, and ComputeTotals applies the credit ceiling afterwards. DeleteKey and EnterKey act on
 * the model's current position, so the tests set CurrentRow and, for Enter, CurrentCol before
 * calling them. Figures are compared as exact texts: the split writes "20.00" where the repricing
 * writes "20".
 */
#include "charging/feeentrymodel.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_feeentrymodel {

using namespace FeeCol;
using namespace FeeHid;

namespace {

struct Said {
    QStringList texts;
};

// A model with one typed row per (price, quantity, ratio, other-per-unit).
FeeEntryModel modelWith(Said* said) {
    FeeEntryModel m;
    // The callback holds a bare pointer to Said, so Said has to outlive the model; the tests
    // declare it first and it is destroyed last.
    m.message = [said](const QString&, const QString& t) { said->texts.append(t); };
    return m;
}

// Appends rows until index r exists. Row 0 counts in RowCount but holds no item, so r = 1 needs a
// RowCount of 2. SplitRowAmount takes no row argument and works on CurrentRow, so that is set just
// before the call and stays on r afterwards.
void typeRow(FeeEntryModel& m, int r, const QString& price, const QString& qty, const QString& ratio,
             const QString& otherPerUnit = "0") {
    while (m.rows.RowCount() <= r) m.rows.AppendRow();
    m.rows.SetCell(Name, r, QStringLiteral("项目%1").arg(r));
    m.rows.SetCell(Price, r, price);
    m.rows.SetCell(Qty, r, qty);
    m.rows.SetHidden(Ratio, r, ratio);
    m.rows.SetHidden(OtherAmount, r, otherPerUnit);
    m.rows.SetHidden(LineFlag, r, "1");
    m.CurrentRow = r;
    m.SplitRowAmount();
}

QStringList parts(const FeeEntryModel& m, int r) {
    return {m.rows.Cell(Amount, r), m.rows.Cell(Cash, r), m.rows.Cell(Account, r), m.rows.Cell(Other, r),
            m.rows.Cell(SelfPay, r)};
}

}  // namespace

TEST(FeeSplit, SplitsByRatioAndOtherAmountOnce) {
    Said said;
    struct Case {
        const char *price, *qty, *ratio, *other;
        QStringList expect;  // amount, cash, account, other, self-pay
    };
    // Second case: 10 x 3 = 30.00, the other part is 2 x 3 = 6.00, cash is 0.1 of the remaining
    // 24.00 = 2.40, and 21.60 stays on account. Fourth case: 12.34567 x 3 = 37.03701, rounded to
    // 37.04. The self-pay text is 0.00 for the zero amount and a plain 0 in the other cases.
    const Case cases[] = {
        {"100", "1", "0.2", "0", {"100.00", "20.00", "80.00", "0.00", "0"}},
        // The other amount counts per unit, once in the cash and once as the other part.
        {"10", "3", "0.1", "2", {"30.00", "2.40", "21.60", "6.00", "0"}},
        {"0", "5", "0.5", "0", {"0.00", "0.00", "0.00", "0.00", "0.00"}},
        {"12.34567", "3", "1", "0", {"37.04", "37.04", "0.00", "0.00", "0"}},
    };
    for (const Case& c : cases) {
        FeeEntryModel m = modelWith(&said);
        typeRow(m, 1, c.price, c.qty, c.ratio, c.other);
        EXPECT_EQ(parts(m, 1), c.expect) << c.price << " x " << c.qty;
        // The parts always add up to the amount.
        EXPECT_EQ(Money::parse(m.rows.Cell(Cash, 1)) + Money::parse(m.rows.Cell(Account, 1)) +
                      Money::parse(m.rows.Cell(Other, 1)),
                  Money::parse(m.rows.Cell(Amount, 1)));
    }
}

TEST(FeeSplit, ImportedLineCarriesItsOwnOtherAmountAndPriceRowKeepsTheSplit) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    typeRow(m, 1, "10", "3", "0.1", "2");
    // The document fields turn the typed row into an imported line, whose other amount is no
    // longer multiplied by the quantity. So 30 - 2 = 28 is shared: 2.80 cash and 25.20 on account.
    m.rows.SetCell(DocNo, 1, "CF0001");
    m.rows.SetHidden(DocKind, 1, "0");
    m.rows.SetHidden(DocLineId, 1, "77");
    m.SplitRowAmount();
    EXPECT_EQ(parts(m, 1), (QStringList{"30.00", "2.80", "25.20", "2.00", "0"}));
    ASSERT_TRUE(m.PriceRow());
    EXPECT_EQ(m.rows.Cell(Cash, 1), "2.8");  // never negative after repricing
    EXPECT_EQ(m.totals.amount, "30");
}

TEST(FeeSplit, InsuredFeeClassIsAllCashAndSelfPay) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    // Set before typeRow, which does the split. Class 3 overrides the row's ratio: 0.2 of 50 would
    // be 10 in cash, but the whole 50.00 becomes cash and self-pay.
    m.header.feeClassNo = "3";
    typeRow(m, 1, "25", "2", "0.2");
    EXPECT_EQ(parts(m, 1), (QStringList{"50.00", "50.00", "0.00", "0.00", "50.00"}));
}

TEST(FeePriceRow, RoundsWritesGeneralTextsAndTotals) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    typeRow(m, 1, "12.34567", "3", "1");
    typeRow(m, 2, "12.5", "1", "0.25");
    m.rows.AppendRow();
    ASSERT_TRUE(m.PriceRow());
    // The price is rounded to four decimals and the amount to two: 12.3457 x 3 = 37.0371 gives
    // 37.04. With 12.50 from the second row the total is 49.54.
    EXPECT_EQ(m.rows.Cell(Price, 1), "12.3457");
    EXPECT_EQ(m.rows.Cell(Amount, 1), "37.04");
    EXPECT_EQ(m.rows.Cell(Amount, 2), "12.5");
    EXPECT_EQ(m.totals.amount, "49.54");
    EXPECT_EQ(m.totals.account, "9.37");  // 3.125 cash shows as 3.13
    // 37.04 x 1 + 12.50 x 0.25 = 3.125 -> 3.12 (halves to even)
    EXPECT_EQ(m.totals.selfPay, "40.16");
    // typeRow left CurrentRow on 2; the repricing moves it to the unused last row.
    EXPECT_EQ(m.CurrentRow, 3);
    EXPECT_EQ(m.rows.Cell(Spec, 3), "");  // the empty input row is cleared again
}

TEST(FeePriceRow, RefusesTextsThatAreNotPlainNumbers) {
    const char* bad[] = {"abc", "1e3", "１２", "1,5", "-1", "1.2.3", ""};
    for (int col : {Price, Qty}) {
        for (const char* text : bad) {
            if (!*text) continue;
            Said said;
            FeeEntryModel m = modelWith(&said);
            typeRow(m, 1, "5", "2", "1");
            typeRow(m, 2, "7", "1", "1");
            // A good pricing first sets the total to 5 x 2 + 7 x 1 = 17, the figure that has to
            // survive the refusal.
            ASSERT_TRUE(m.PriceRow());
            m.rows.SetCell(col, 2, QString::fromUtf8(text));  // pasted past the key filter
            EXPECT_FALSE(m.PriceRow()) << text;
            ASSERT_EQ(said.texts.size(), 1);
            EXPECT_EQ(said.texts[0], col == Price ? QStringLiteral("您所输入的金额不是有效的金额,请重新输入!")
                                                  : QStringLiteral("您所输入的数量不是有效的数值,请核对后重新输入!"));
            // A refused price falls back to 0 and a refused quantity to 1.
            EXPECT_EQ(m.rows.Cell(col, 2), col == Price ? "0" : "1");
            EXPECT_EQ(m.totals.amount, "17");  // the totals keep their previous figures
        }
    }
    Said said;
    FeeEntryModel m = modelWith(&said);
    typeRow(m, 1, "1.23456", "1.5", "1");
    EXPECT_TRUE(m.PriceRow());
    EXPECT_EQ(m.rows.Cell(Price, 1), "1.2346");
}

TEST(FeePriceRow, SlotsAndPrescriptionCount) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    const char* docs[][2] = {{"P1", "0"}, {"O1", "1"}, {"P2", "0"}, {"P1", "0"}};
    for (int i = 0; i < 4; ++i) {
        typeRow(m, i + 1, "1", "1", "1");
        m.rows.SetCell(DocNo, i + 1, docs[i][0]);
        m.rows.SetHidden(DocKind, i + 1, docs[i][1]);
    }
    ASSERT_TRUE(m.PriceRow());
    EXPECT_EQ(m.DocumentSlots[1], "P1");
    // Numbers of kind 1 are kept 300 slots higher: O1 from row 2 sits at 302, while P1 and P2 of
    // kind 0 sit at 1 and 3. The repeated P1 gets no second slot and is counted once in the label.
    EXPECT_EQ(m.DocumentSlots[302], "O1");
    EXPECT_EQ(m.DocumentSlots[3], "P2");
    EXPECT_EQ(m.DocumentSlots[4], "");
    EXPECT_EQ(m.totals.prescriptionsLabel, QStringLiteral("2张处方单"));
}

TEST(FeePriceRow, BreakdownByInvoiceItem) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    m.settings.creditCeilingOn = m.settings.breakdownVisible = true;
    m.DrugDefaultRatio = Quantity::parse("0.2");
    const char* rowsDef[][3] = {{"检查费", "30", "0.2"}, {"西药费", "10", "1"}, {"西药费", "8", "0.5"}, {"检查费", "5", "0.2"}};
    for (int i = 0; i < 4; ++i) {
        typeRow(m, i + 1, rowsDef[i][1], "1", rowsDef[i][2]);
        m.rows.SetHidden(InvoiceItemName, i + 1, QString::fromUtf8(rowsDef[i][0]));
    }
    ASSERT_TRUE(m.PriceRow());
    // The two 检查费 rows add up to 35.00. Neither 西药费 row has the default ratio 0.2, so that item
    // shows 0.00: the row with ratio 1 counts as fully self-paid, the one with 0.5 under the other
    // ratios.
    EXPECT_EQ(m.totals.breakdown, QStringLiteral("检查费:35.00西药费:0.00全自费药:10.00其它比例药:8.00"));
}

TEST(FeeCeiling, CapsTheFirstRowInRepeatedPasses) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    m.settings.creditCeilingOn = true;
    m.FeeClass = 2;
    m.header.ceilingText = "50";
    typeRow(m, 1, "50", "1", "0.2");
    typeRow(m, 2, "50", "1", "0.2");
    ASSERT_TRUE(m.PriceRow());
    ASSERT_EQ(m.totals.account, "80");
    m.ComputeTotals();
    // PriceRow put 40 of each row on account, 80 together and 30 over the ceiling. Self-pay
    // becomes 30 / 0.8 = 37.50; the other 12.50 is still shared at 0.2, so cash is 37.50 + 2.50 =
    // 40.00 and 10.00 stays on account.
    EXPECT_EQ(m.rows.Cell(SelfPay, 1), "37.50");
    EXPECT_EQ(m.rows.Cell(Cash, 1), "40.00");
    EXPECT_EQ(m.rows.Cell(Account, 1), "10.00");
    EXPECT_EQ(m.rows.Cell(Account, 2), "40.00");  // untouched
    EXPECT_EQ(m.totals.account, "50.00");

    // A ceiling the group exceeds only by a sub-cent residue ends at once.
    FeeEntryModel n = modelWith(&said);
    n.settings.creditCeilingOn = true;
    n.FeeClass = 2;
    n.header.ceilingText = "39.995";
    typeRow(n, 1, "50", "1", "0.2");
    ASSERT_TRUE(n.PriceRow());
    n.ComputeTotals();
    // The excess is 0.005. The cell still has the text 40 from PriceRow, so the cap did not
    // rewrite the row.
    EXPECT_EQ(n.rows.Cell(Account, 1), "40");
}

TEST(FeeCeiling, RegistrationFeeOnAccountAloneIsNeverCapped) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    m.settings.creditCeilingOn = true;
    m.FeeClass = 2;
    m.header.ceilingText = "5";
    typeRow(m, 1, "10", "1", "0");
    // Ratio 0 puts the whole 10 on account, twice the ceiling. This document number is what
    // exempts the row.
    m.rows.SetCell(DocNo, 1, kRegFeeOnAccount);
    ASSERT_TRUE(m.PriceRow());
    m.ComputeTotals();
    EXPECT_EQ(m.rows.Cell(Account, 1), "10");
}

TEST(FeeKeys, EditabilityDeletionAndTheRowLimit) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    typeRow(m, 1, "0", "1", "1");
    m.rows.SetHidden(PriceEditable, 1, "1");
    typeRow(m, 2, "8", "1", "1");
    m.rows.SetHidden(PriceEditable, 2, "0");
    typeRow(m, 3, "3", "1", "1");
    m.rows.SetCell(DocNo, 3, "CF9");
    m.rows.SetHidden(DocKind, 3, "0");
    // The price follows the PriceEditable flag. Row 3 comes from a document, so its quantity is
    // locked while its self-pay stays open.
    EXPECT_TRUE(m.CellEditable(Price, 1));
    EXPECT_FALSE(m.CellEditable(Price, 2));
    EXPECT_FALSE(m.CellEditable(Qty, 3));
    EXPECT_TRUE(m.CellEditable(SelfPay, 3));

    // A registration-fee-document line cannot be deleted; a typed row can.
    m.rows.SetHidden(DocKind, 2, "2");
    m.CurrentRow = 2;
    m.DeleteKey();
    EXPECT_EQ(said.texts.value(0), QStringLiteral("挂号费用项目不能删除!"));
    EXPECT_EQ(m.rows.Cell(Name, 2), QStringLiteral("项目2"));
    m.CurrentRow = 1;
    m.DeleteKey();
    EXPECT_EQ(m.rows.Cell(Name, 1), QStringLiteral("项目2"));
    // The only data row is emptied, not removed.
    FeeEntryModel one = modelWith(&said);
    typeRow(one, 1, "5", "1", "1");
    one.CurrentRow = 1;
    one.DeleteKey();
    EXPECT_EQ(one.rows.RowCount(), 2);
    EXPECT_FALSE(one.rows.InUse(1));

    // Enter at the doctor column of the 300th row is refused.
    FeeEntryModel full = modelWith(&said);
    said.texts.clear();
    for (int r = 1; r <= kFeeMaxRows; ++r) {
        if (r > 1) full.rows.AppendRow();
        full.rows.SetCell(Name, r, "x");
        full.rows.SetCell(Doctor, r, "d");
    }
    full.CurrentRow = kFeeMaxRows;
    full.CurrentCol = Doctor;
    EXPECT_FALSE(full.EnterKey());
    EXPECT_EQ(said.texts, QStringList{QStringLiteral("您所输入的网格的行数已超出!")});
    EXPECT_EQ(full.rows.RowCount(), kFeeMaxRows + 1);
    // Dropping row 300 leaves room again: Enter on row 299 appends a row and moves to it.
    full.CurrentRow = kFeeMaxRows - 1;
    full.rows.SetRowCount(kFeeMaxRows);
    EXPECT_TRUE(full.EnterKey());
    EXPECT_EQ(full.CurrentRow, kFeeMaxRows);
}

TEST(FeeKeys, DeletingAMedtechGroupTakesItsTreatmentPrescription) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    const char* def[][4] = {{"O1", "1", "G1", "P9"}, {"O2", "1", "G1", ""}, {"P9", "0", "", ""}, {"T", "", "", ""}};
    for (int i = 0; i < 4; ++i) {
        typeRow(m, i + 1, "1", "1", "1");
        if (*def[i][1]) m.rows.SetCell(DocNo, i + 1, def[i][0]);
        m.rows.SetHidden(DocKind, i + 1, def[i][1]);
        m.rows.SetHidden(MedtechGroup, i + 1, def[i][2]);
        m.rows.SetHidden(TreatmentRx, i + 1, def[i][3]);
    }
    // Deleting O2 has to reach O1 through the shared group G1, and then P9 through O1, because O2
    // itself names no treatment prescription. The typed row is what remains and moves up to row 1.
    m.CurrentRow = 2;
    m.DeleteKey();
    ASSERT_TRUE(m.rows.InUse(1));
    EXPECT_EQ(m.rows.Cell(Name, 1), QStringLiteral("项目4"));
    EXPECT_FALSE(m.rows.InUse(2));
}

TEST(FeeCombined, ExpandsMembersAndRefusesWhatWouldPassTheLimit) {
    Said said;
    FeeEntryModel m = modelWith(&said);
    m.header.regDeptNo = "2001";
    m.header.regDeptName = QStringLiteral("内科门诊");
    QVector<FeeItemValues> members = {
        {{"SFXMID", "11"}, {"XMMC00", QStringLiteral("血常规")}, {"SFJE00", "15"}, {"SFCS00", "1"}, {"ZFBL00", "0.2"}},
        {{"SFXMID", "12"}, {"XMMC00", QStringLiteral("尿常规")}, {"SFJE00", "8.5"}, {"SFCS00", "2"}, {"ZFBL00", "1"}},
    };
    // The blank department arguments fall back to the header's registration department. The
    // amounts are 15 x 1 and 8.5 x 2 = 17; ratio 0.2 leaves 12 of the first member's 15 on
    // account.
    ASSERT_TRUE(m.ExpandCombinedItem(members, QString(), QString(), QStringLiteral("王医生"), "7"));
    EXPECT_EQ(m.rows.Cell(Name, 2), QStringLiteral("尿常规"));
    EXPECT_EQ(m.rows.Cell(Amount, 2), "17");
    EXPECT_EQ(m.rows.Cell(Dept, 1), QStringLiteral("内科门诊"));
    EXPECT_EQ(m.rows.Hidden(DoctorNo, 2), "7");
    EXPECT_EQ(m.rows.Cell(Account, 1), "12");
    EXPECT_EQ(m.totals.amount, "32");
    EXPECT_EQ(m.CurrentRow, 2);
    EXPECT_EQ(m.CurrentCol, Doctor);

    // Rows 1 to 299 are in use, so two members starting at row 300 would need row 301. The
    // expansion is all or nothing: row 300 stays empty although the first member would have
    // fitted.
    m.rows.SetRowCount(kFeeMaxRows + 1);
    for (int r = 1; r < kFeeMaxRows; ++r) m.rows.SetCell(Name, r, "x");
    m.CurrentRow = kFeeMaxRows;
    const int before = m.rows.RowCount();
    EXPECT_FALSE(m.ExpandCombinedItem(members, QString(), QString(), QString(), QString()));
    EXPECT_EQ(m.rows.RowCount(), before);
    EXPECT_FALSE(m.rows.InUse(kFeeMaxRows));
    EXPECT_EQ(said.texts.value(0), QStringLiteral("您所输入的网格的行数已超出!"));
}

}  // namespace test_feeentrymodel
