// The provincial receipt fields of an invoice: amount cells by item position, the ratio and its
// captions, consultation memo lines, the bank-card chain and the scheme notes.
#include "foundation/db/datamodule.h"
#include "foundation/loadedparameters.h"
#include "printing/provincialreceipt.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_provincialreceipt {
namespace {

// Both ids lie inside the number ranges that SetUp() clears. The tests add small offsets for
// further settlements and invoices, so a new offset has to stay within 82... for settlements and
// 81... for invoices, or its rows survive into the next test.
constexpr qint64 kSettlement = 8200000000001, kInvoice = 8100000000001;

class ProvincialReceipt : public DbTest {
protected:
    // The deletes come before the inserts, so rows left by an earlier test or an aborted run
    // cannot collide with the fixed keys. Patient 820001 belongs to class 90; a settlement in
    // class 91 or 92 therefore differs from the patient's own class, which changes the captions.
    void SetUp() override {
        DbTest::SetUp();
        testdb::exec(
            "delete from BM_FPXM00 where FPXMID >= 900; delete from BM_CWKM00;"
            // only this suite's numbers: the demo settlements 9000000000001.. stay for the other suites
            "delete from SF_PJSYMX where PJH000 between 8100000000000 and 8199999999999;"
            "delete from SF_PJSYQK where PJH000 between 8100000000000 and 8199999999999;"
            "delete from SF_JZB000 where JZDH00 between 8200000000000 and 8299999999999;"
            "delete from SF_BRJFB0 where DJH000 between 8300000000000 and 8399999999999;"
            "delete from SF_PYYBDJ; delete from SF_GTYBDJ;"
            "delete from BM_BRFBB0 where FBBH00 >= 90; delete from IC_YBBRLB where FBBH00 >= 90;"
            "delete from BM_BRXXB0 where BRID00 = 820001;"
            "insert into BM_BRFBB0 values (90, '市医保'), (91, '番禺医保'), (92, '广铁医保');"
            "insert into IC_YBBRLB (FBBH00, YBLB00, YBMC00) values (90, 'S', '市医保'), (91, 'P', '番禺医保'), (92, 'Z', '广铁医保');"
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, FBBH00, BRGFZH) values (820001, 'R820001', '王五', 90, 'GF-77');"
            // Items 901.. at print positions: drugs 1, consultation 4, examinations 6 with CT 7 and MRI 8.
            "insert into BM_FPXM00 (FPXMID, XMMC00, BH0000, MZDYXH, GZFPID) values"
            " (901, '西药', 901, 1, 31), (904, '诊察费', 904, 4, 32), (906, '检查费', 906, 6, 33), (907, 'CT', 907, 7, 33),"
            " (908, 'MRI', 908, 8, 33), (925, '越界', 925, 25, 34);"
            "insert into BM_CWKM00 values (31, '药费'), (32, '诊察'), (33, '治疗'), (34, '其他'), (35, '多余');");
    }
    // Only the item and finance group tables are emptied here, since other suites would pick up
    // their rows. The settlements, invoices, lines and card payments stay until the next SetUp()
    // deletes them by number range.
    void TearDown() override {
        testdb::exec("delete from BM_FPXM00 where FPXMID >= 900; delete from BM_CWKM00;");
        DbTest::TearDown();
    }
    // Writes a settlement and its invoice as a pair. The serial is stored with blanks around it on
    // purpose, so a test that expects "A0012345" also proves the trimming. The last argument is
    // the settlement that this one reverses, with 0 for none; the bank-card chain is built from
    // it.
    void settlement(qint64 jz, qint64 pj, int feeClass, const QString& yblb, const QString& selfPay = "0",
                    qint64 reversed = 0) {
        testdb::exec(QStringLiteral("insert into SF_JZB000 (JZDH00, PJH000, BRID00, FBBH00, YBLB00, ZFJE00, CXJZDH)"
                                    " values (%1, %2, 820001, %3, '%4', %5, %6);"
                                    "insert into SF_PJSYQK (PJH000, FZPJH0, PJXH00, BRID00, XSRQ00, XM0000, CZYXM0, CZY000)"
                                    " values (%2, %2, ' A0012345 ', 820001, '20261217', '王五', '收费员甲', 7)")
                         .arg(jz).arg(pj).arg(feeClass).arg(yblb, selfPay).arg(reversed));
        testdb::exec("call kv_pj_complete_papers()");
    }
    // The ratio is the patient's share as a fraction from 0 to 1, and the last amount is a part of
    // the line paid in full before the ratio applies. A line of 10 with ratio 0.2 and a full part
    // of 2 costs the patient 8 x 0.2 + 2 = 3.60.
    void line(qint64 pj, int item, const QString& name, const QString& amount, const QString& ratio,
              const QString& full = "0") {
        testdb::exec(QStringLiteral("insert into SF_PJSYMX (PJH000, XMBH00, XMMC00, XMJE00, ZFBL00, QZFJE0)"
                                    " values (%1, %2, '%3', %4, %5, %6)")
                         .arg(pj).arg(item).arg(name, amount, ratio, full));
    }
    // The payment is tied to an invoice, not to a settlement, so the chain query has to go from
    // each settlement to its invoice to find it. A negative amount is a refund and lowers the sum.
    void bankCard(qint64 doc, qint64 pj, const QString& amount) {
        testdb::exec(QStringLiteral("insert into SF_BRJFB0 (DJH000, BRID00, JFLBID, JFJE00, JFRQ00, JFSJ00, ZFFS00, JFBZ00, PJH000)"
                                    " values (%1, 820001, 0, %2, '20261217', '10:00:00', 8, '0', '%3')")
                         .arg(doc).arg(amount).arg(pj));
    }
};

// One invoice mixes the cases that compete for cells: the same drug item at two ratios, a
// consultation at ratio 0, and a CT line with a fully paid part. The lines add up to 40 + 10 + 10
// + 5 + 10 = 75.
TEST_F(ProvincialReceipt, RatioInvoiceWithConsultationAndMergedCells) {
    settlement(kSettlement, kInvoice, 90, "S");
    line(kInvoice, 901, "西药", "40", "0.2");
    line(kInvoice, 901, "西药", "10", "1");
    line(kInvoice, 904, "诊察费", "10", "0");
    line(kInvoice, 906, "检查费", "5", "0.2");
    line(kInvoice, 907, "CT", "10", "0.2", "2");
    LoadProvincialReceiptFields(kSettlement, kInvoice);
    const TProvincialReceiptFields& f = ProvincialReceiptFields;
    // Ratio over the other lines: greatest 1, smallest 0.2 taken.
    EXPECT_EQ(InvoiceSelfPayRatio, Quantity::parse("0.2"));
    EXPECT_EQ(f.Cell14Caption, "自付20%");
    EXPECT_EQ(f.SchemeLine, "市医保(自付:20%)");
    EXPECT_EQ(f.RatioLabel, "自付比例:");
    EXPECT_EQ(f.Serial, "A0012345");
    EXPECT_EQ(f.NameLine, "王五        (公费证号:GF-77)");
    // Two lines of item 901 share position 1, so the cell holds 40 + 10 although their ratios
    // differ. The ratios matter only for the split in cells 13 to 15.
    EXPECT_EQ(f.Amount01, "50.00");
    EXPECT_EQ(f.Amount04, "10.00");
    EXPECT_EQ(f.Amount06, "15.00") << "6 takes in 7 and 8";
    EXPECT_EQ(f.Amount07, "10.00");
    EXPECT_EQ(f.Amount08, "");
    // 13: drugs at 100 %, 14: the ratio's share, 15: other full self-pay.
    EXPECT_EQ(f.Amount13, "10.00");
    EXPECT_EQ(f.Amount14, "10.60");  // (40 + 5 + 8) x 0.2
    EXPECT_EQ(f.Amount15, "2.00");
    EXPECT_EQ(f.Total, "75.00");
    EXPECT_EQ(f.SelfPay, "22.60");  // 8 + 10 + 0 + 1 + 1.6 + 2
    EXPECT_EQ(f.Booked, "52.40");
    EXPECT_EQ(f.AmountInWords, "柒拾伍元整");
    // The memo takes just the consultation line: 10 at ratio 0 leaves 0.00 for the patient and
    // 10.00 booked. The other lines of the invoice do not appear in it.
    EXPECT_EQ(f.Memo, " 姓名:王五 发票号:A0012345 公医号:GF-77诊察费:10元 自付率: 0% 自付: 0.00元 记账:10.00元 ");
    EXPECT_EQ(f.BankCardNote, "");
}

// When each line is at ratio 1 there is no share to show: the ratio caption is empty, the scheme
// name stands without a percentage, and cell 13 stays empty although the drug is at 100 %.
TEST_F(ProvincialReceipt, AllSelfPaidAndTheNamedSchemes) {
    settlement(kSettlement, kInvoice, 90, "S");
    line(kInvoice, 901, "西药", "12.5", "1");
    LoadProvincialReceiptFields(kSettlement, kInvoice);
    EXPECT_EQ(ProvincialReceiptFields.Cell14Caption, "");
    EXPECT_EQ(ProvincialReceiptFields.SchemeLine, "市医保");
    EXPECT_EQ(ProvincialReceiptFields.SelfPay, ProvincialReceiptFields.Total);
    EXPECT_EQ(ProvincialReceiptFields.Amount13, "");

    // Panyu: cells 13-15 empty, self-pay from the settlement, the visit number after the serial.
    settlement(kSettlement + 1, kInvoice + 1, 91, "P", "3.30");
    // By its ratio this line would give a self-pay of 10.00. The expected 3.30 shows that the
    // settlement's own amount wins for this scheme, and the booked part is the rest: 20.00 - 3.30
    // = 16.70.
    line(kInvoice + 1, 901, "西药", "20", "0.5");
    testdb::exec(QStringLiteral("insert into SF_PYYBDJ values (%1, 'PY-99', '1')").arg(kSettlement + 1));
    LoadProvincialReceiptFields(kSettlement + 1, kInvoice + 1);
    EXPECT_EQ(ProvincialReceiptFields.SerialNote, "就医号:PY-99");
    EXPECT_EQ(ProvincialReceiptFields.Amount14, "");
    EXPECT_EQ(ProvincialReceiptFields.SelfPay, "3.30");
    EXPECT_EQ(ProvincialReceiptFields.Booked, "16.70");
    // settled in another class than the patient's own: the class caption and the plain scheme name
    EXPECT_EQ(ProvincialReceiptFields.RatioLabel, "结算类别:");
    EXPECT_EQ(ProvincialReceiptFields.SchemeLine, "番禺医保");

    // Railway: the balance in the name line.
    settlement(kSettlement + 2, kInvoice + 2, 92, "Z");
    line(kInvoice + 2, 901, "西药", "20", "1");
    testdb::exec(QStringLiteral("insert into SF_GTYBDJ values (820001, %1, 88.5, '1')").arg(kSettlement + 2));
    LoadProvincialReceiptFields(kSettlement + 2, kInvoice + 2);
    EXPECT_EQ(ProvincialReceiptFields.NameLine, "王五     (医保帐户余额:88.50)");
}

// The sum starts at the given settlement and follows CXJZDH back to what it reversed, never
// forward. From the third settlement it is 50 - 20 = 30; from the second it is 50, because the
// refund on the third lies ahead of it.
TEST_F(ProvincialReceipt, BankCardChainFollowsReversalsAndStopsOnALoop) {
    // 3 reverses 2 reverses 1; the card paid on 1 and 3.
    settlement(kSettlement, kInvoice, 90, "S");
    settlement(kSettlement + 1, kInvoice + 1, 90, "S", "0", kSettlement);
    settlement(kSettlement + 2, kInvoice + 2, 90, "S", "0", kSettlement + 1);
    bankCard(8300000000001, kInvoice, "50");
    bankCard(8300000000002, kInvoice + 2, "-20");
    bankCard(8300000000003, kInvoice + 9, "999");  // not in the chain
    EXPECT_EQ(SettlementBankCardAmount(kSettlement + 2), Money::parse("30"));
    EXPECT_EQ(SettlementBankCardAmount(kSettlement + 1), Money::parse("50"));
    // A loop in the data: every settlement counts once, the query ends.
    testdb::exec(QStringLiteral("update SF_JZB000 set CXJZDH = %1 where JZDH00 = %2").arg(kSettlement + 2).arg(kSettlement));
    EXPECT_EQ(SettlementBankCardAmount(kSettlement + 2), Money::parse("30"));

    line(kInvoice + 2, 901, "西药", "20", "1");
    LoadProvincialReceiptFields(kSettlement + 2, kInvoice + 2);
    EXPECT_EQ(ProvincialReceiptFields.BankCardNote, "(其中银行卡30.00)");
    // With settlement id 0 the chain has to be found from the invoice. The amount is the same
    // 30.00, but the note of this path begins with a blank, so the two texts must not be made
    // equal by accident.
    LoadProvincialReceiptFields(0, kInvoice + 2);  // by invoice id
    EXPECT_EQ(ProvincialReceiptFields.BankCardNote, " (其中银行卡30.00)");
}

// Item positions are kept between loads, so each load has to reset them. An item whose print
// position lies outside the table gets 0 and no cell, yet its amount still counts: 5 + 7 = 12.00.
TEST_F(ProvincialReceipt, PositionsAreClearedAndStayInsideTheTable) {
    settlement(kSettlement, kInvoice, 90, "S");
    line(kInvoice, 901, "西药", "5", "1");
    line(kInvoice, 925, "越界", "7", "1");
    LoadProvincialReceiptFields(kSettlement, kInvoice);
    EXPECT_EQ(InvoiceItemPosition(901), 1);
    EXPECT_EQ(InvoiceItemPosition(925), 0) << "print position 25 reaches no cell";
    EXPECT_EQ(ProvincialReceiptFields.Total, "12.00") << "the total keeps the line without a cell";

    // The by-id load (merged invoices) places by the same print positions, whatever the rows' order.
    LoadProvincialReceiptFieldsById(kInvoice);
    EXPECT_EQ(InvoiceItemPosition(901), 1);
    // The invoice has no line for item 904. Its position comes from the item table alone, which is
    // also why changing MZDYXH below is enough to move it to 0.
    EXPECT_EQ(InvoiceItemPosition(904), 4);
    EXPECT_EQ(ProvincialReceiptFields.Amount01, "5.00");
    testdb::exec("update BM_FPXM00 set MZDYXH = 0 where FPXMID = 904");
    LoadProvincialReceiptFields(kSettlement, kInvoice);
    EXPECT_EQ(InvoiceItemPosition(904), 0) << "cleared before each fill";
    LoadProvincialReceiptFieldsById(kInvoice);
    EXPECT_EQ(InvoiceItemPosition(904), 0);
}

TEST_F(ProvincialReceipt, TemplateFieldsById) {
    settlement(kSettlement, kInvoice, 90, "S");
    line(kInvoice, 901, "西药", "40", "0.25");
    line(kInvoice, 904, "诊察费", "10", "0");
    line(kInvoice, 906, "检查费", "33.33", "1");
    LoadProvincialInvoiceReportFieldsById(kInvoice);
    const TProvincialInvoiceReportFields& t = ProvincialInvoiceReportFields;
    EXPECT_EQ(t.MedicineFee, "40.00");
    EXPECT_EQ(t.ConsultationFee, "10.00");
    EXPECT_EQ(t.TreatmentFee, "33.33");
    EXPECT_EQ(t.OtherFee, "0.00");
    EXPECT_EQ(t.Total, "83.33");
    EXPECT_EQ(t.SelfPay, "43.33");
    // The booked amount is written without trailing zeros, unlike the two-decimal fields around
    // it.
    EXPECT_EQ(t.Booked, "40");
    EXPECT_EQ(t.SelfPayDrugs, "10.00");
    EXPECT_EQ(t.SelfPayItems, "33.33");
    EXPECT_EQ(t.RatioText, "自付比率(0.52)");
    EXPECT_EQ(t.CardNo, "7");
    EXPECT_EQ(t.SettlementNoText, QString::number(kInvoice));
    EXPECT_EQ(FinanceGroupPosition(35), 0) << "a fifth group reaches no position";

    testdb::exec(QStringLiteral("delete from SF_PJSYMX where PJH000 = %1").arg(kInvoice));
    // With its lines gone the invoice totals zero, and the ratio must come out as 0 instead of a
    // division by zero. The reference t still points at the global fields, so it shows this second
    // load.
    LoadProvincialInvoiceReportFieldsById(kInvoice);
    EXPECT_EQ(t.RatioText, "自付比率(0)");
}

}  // namespace
}  // namespace test_provincialreceipt
