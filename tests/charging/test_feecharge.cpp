// The charge's one server call: what a cash, an account and an insured charge write, and what it
// refuses with nothing written: totals that drift from the lines, a document charged already, held
// by another desk or changed since the import, a typed serial that is not the cashier's, an account
// that no longer covers the charge, an insurance reply with mangled amounts.
#include "charging/feecharge.h"
#include "foundation/db/dberror.h"
#include "foundation/loadedparameters.h"
#include "foundation/parameterloader.h"
#include "foundation/session.h"
#include "printing/invoicelayouts.h"
#include "orderexecution.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_feecharge {

constexpr qint64 kPatient = 9801;
constexpr qint64 kAccountPatient = 9802;

QString count(const QString& sql) { return testdb::scalar("select count(*) from " + sql); }

class Charge : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.LoginLogNo = 5151;
        fixture();
    }
    // Numbering off unless a test turns it on (the demo's own value is put back after the test).
    void fixture() {
        if (!keepShippedNumbering_) testdb::exec("delete from XT_XTCS00 where NAME00 = 'SF_PJHSC0'");
        testdb::exec(
            "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) values "
            "(9801, 'MZ9801', '钱八', '男', 1, '0'), (9802, 'MZ9802', '孙九', '女', 1, '0') on conflict do nothing;"
            "insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, TYJE00, YXQFJE) values (9802, 1, 50, 50, 0, 0) "
            "on conflict (BRID00, JFLBID) do update set ZYE000 = 50, XJYE00 = 50, TYJE00 = 0, YXQFJE = 0;"
            "delete from YF_MZCFMX where CFLSH0 between 7300001 and 7300009;"
            "delete from YF_MZCF00 where CFLSH0 between 7300001 and 7300009;"
            "insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, YFBMBH, SRRQ00, CFLX00, ZYDJS0) values "
            "(7300001, 0, 9801, '000000009801', 7101, to_char(current_date, 'YYYYMMDD'), '西药', 3);"
            "insert into YF_MZCFMX (CFID00, CFLSH0, YPNM00, YPMC00, CFDW00, LSDJ00, ypzsl0, FPXMID) values "
            "(7400001, 7300001, 50001, '阿莫西林胶囊', '盒', 12.5, 2, 11), (7400002, 7300001, 50002, '布洛芬缓释胶囊', '盒', 18.6, 1, 11);"
            "update BM_PJLYQK set PJDQH0 = '1000300' where PJLYID = 1;");
    }
    void TearDown() override {
        RollBackQuietly();
        testdb::exec("update BM_PJLYQK set PJDQH0 = '1000010' where PJLYID = 1");
        LoginSession = savedSession_;
        DbTest::TearDown();
    }
    // A cash charge of one typed line (the chest X-ray, 45.00) and the prescription as imported.
    TChargeRequest cash(bool withPrescription) {
        TChargeRequest r;
        r.patientId = kPatient;
        r.name = "钱八";
        r.sex = "男";
        r.recordNo = "MZ9801";
        r.registrationNo = "000000009801";
        r.accountName = "门诊费用";
        r.accountCategory = 0;
        r.feeClass = 1;
        r.operatorId = 1;
        r.operatorName = "演示收费员";
        r.lockHolderLog = 5151;
        r.lockHolderWindow = 1;
        TChargeRow x;
        x.itemId = "1001";
        x.name = "胸部正位片";
        x.unit = "次";
        x.price = "45";
        x.quantity = "1";
        x.amount = x.cash = Money::parse("45");
        x.dept = "2001";
        x.doctor = "201";
        x.orderDept = "2001";
        x.orderDoctor = "201";
        x.ratio = "1";
        r.rows << x;
        Money total = x.amount;
        if (withPrescription) {
            TChargeDocument d{"0", "7300001", "7101", "201", {}};
            d.lines << TChargeDocLine{"7400001", "50001", Money::parse("25"), Money::parse("25"), {}, {}, {}, {}, "1"}
                    << TChargeDocLine{"7400002", "50002", Money::parse("18.6"), Money::parse("18.6"), {}, {}, {}, {}, "1"};
            r.documents << d;
            r.decoctionClears << "7300001";
            total += Money::parse("43.6");
        }
        r.cashTotal = r.cashDue = r.cashRounded = total;
        return r;
    }
    TLoginSession savedSession_;
    testdb::KeptParameters keptNumbering_{{"SF_PJHSC0"}};
    bool keepShippedNumbering_ = false;
};

// The demo hospital as it is shipped: its parameters, its cashier and his invoice book.
class DemoBooks : public Charge {
protected:
    DemoBooks() { keepShippedNumbering_ = true; }
};

// The demo numbers its invoices from the books: the fee desk shows DEMO's next number from his
// book and his charge prints it, the number the README names.
TEST_F(DemoBooks, TheDemoCashiersChargePrintsTheNextNumberOfHisBook) {
    // the demo's first number, unless charges of this program took it already
    const QString next = testdb::scalar(
        "select greatest(1000010, coalesce(max(PJXH00::numeric), 0) + 1)::text from SF_PJSYQK where PJLYID = 1 and PJXH00 ~ '^[0-9]+$'");
    testdb::exec("update BM_PJLYQK set PJDQH0 = '" + next + "' where PJLYID = 1");
    const TLoadedParameters kept = LoadedParameters;
    const TLoginIniSettings keptIni = LoginIniSettings;
    LoadParameters();
    const QString numbering = LoadedParameters.SF_PJHSC0;
    const QString shown = GetCurrentInvoiceNo();
    LoadedParameters = kept;
    LoginIniSettings = keptIni;
    EXPECT_EQ(numbering, "1");
    EXPECT_EQ(shown, next);  // what the fee-entry window shows as its invoice number
    TChargeRequest r = cash(false);
    r.invoiceSerial = shown;
    const TChargeResult res = SaveChargeOnServer(r);
    ASSERT_TRUE(res.ok) << (res.step + res.userMessage + res.systemMessage).toStdString();
    EXPECT_EQ(res.invoiceSerial, next);
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select q.PJXH00 from SF_PJSYQK q join SF_JZB000 s on s.PJH000 = q.PJH000 where s.JZDH00 = " +
                             QString::number(res.settlementNo)),
              next);
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), QString::number(next.toLongLong() + 1));
}

TEST_F(Charge, CashChargeWritesDocumentSettlementInvoiceAndPaymentInOneUnit) {
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1')");
    const TChargeResult r = SaveChargeOnServer(cash(true));
    ASSERT_TRUE(r.ok) << (r.step + r.userMessage + r.systemMessage).toStdString();
    EXPECT_EQ(r.invoiceSerial, "1000300");  // the book's number, taken under its lock
    // nothing is visible to another session before the commit
    EXPECT_EQ(count(QString("SF_JZB000 where JZDH00 = %1").arg(r.settlementNo)), "0");
    ExecSql("Commit");
    const QString j = QString::number(r.settlementNo);
    EXPECT_EQ(testdb::scalar("select concat(HJJE00, '|', ZFJE00, '|', JFDJH0) from SF_JZB000 where JZDH00 = " + j),
              QString("88.60|88.60|%1").arg(r.paymentDocNo));
    EXPECT_EQ(testdb::scalar("select sum(HJJE00)::text from SF_FYMX00 where DJH000 = " + QString::number(r.feeDocNo)), "88.60");
    EXPECT_EQ(testdb::scalar("select sum(XMJE00)::text from SF_JZMX00 where JZDH00 = " + j), "88.60");
    EXPECT_EQ(testdb::scalar("select concat(DJH000, '|', SFXJJZ, '|', ZYDJS0) from YF_MZCF00 where CFLSH0 = 7300001"),
              QString("%1|0|0").arg(r.feeDocNo));
    EXPECT_EQ(testdb::scalar("select concat(JFJE00, '|', JZDH00) from SF_BRJFB0 where XH0000 = 1 and DJH000 = " +
                             QString::number(r.paymentDocNo)),
              "88.60|" + j);
    EXPECT_EQ(testdb::scalar("select concat(PJXH00, '|', BRZJE0) from SF_PJSYQK q join SF_JZB000 s on s.PJH000 = q.PJH000 "
                             "where s.JZDH00 = " + j),
              "1000300|88.60");
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), "1000301");
    // the prescription is charged once: a second save refuses it by name
    const TChargeResult again = SaveChargeOnServer(cash(true));
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.step, "SP_SF_YFCF00");
    EXPECT_TRUE(again.userMessage.contains("已经收费")) << again.userMessage.toStdString();
}

// What fifty desks at once wait on is the last pages of these tables and their indexes: a cash charge
// puts each row down once (an update of a row just written copies it, with an entry in every index),
// and no index of them is one another index already serves by its first columns.
TEST_F(Charge, ACashChargeWritesEachOfItsRowsOnceIntoTablesWithoutAnIndexTwice) {
    // the book's next number past the serials earlier tests committed
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1');"
                 "update BM_PJLYQK set PJDQH0 = (select (greatest(max(PJXH00::numeric), 1000299) + 1)::text from SF_PJSYQK"
                 " where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1");
    const char* tables = "'sf_fymx00', 'sf_brfy00', 'sf_jzb000', 'sf_jzmx00', 'sf_pjsymx', 'sf_pjsyqk', 'sf_brjfb0'";
    const TChargeResult r = SaveChargeOnServer(cash(true));
    ASSERT_TRUE(r.ok) << (r.step + r.userMessage + r.systemMessage).toStdString();
    // this session's own unit, as the server counted it
    DbQuery q(&dm().DBHis);
    q.SetSql(QString("select string_agg(concat(relname, ' ', n_tup_ins, '/', n_tup_upd, '/', n_tup_del), ', ' order by relname)"
                     " from pg_stat_xact_user_tables where relname in (%1)")
                 .arg(tables));
    q.Open();
    // the typed line and the prescription's two; the detail and the invoice's lines by invoice item
    EXPECT_EQ(q.Field(0).AsString(),
              QString("sf_brfy00 1/0/0, sf_brjfb0 1/0/0, sf_fymx00 3/0/0, sf_jzb000 1/0/0, sf_jzmx00 2/0/0, sf_pjsymx 2/0/0, "
                      "sf_pjsyqk 1/0/0"));
    q.Close();
    ExecSql("RollBack");
    // an index whose key columns (and their kinds) start another's, unless it is unique
    EXPECT_EQ(testdb::scalar(QString("select coalesce(string_agg(concat(a.indexrelid::regclass, ' < ', b.indexrelid::regclass), ', '), '')"
                                     " from pg_index a join pg_index b on b.indrelid = a.indrelid and b.indexrelid <> a.indexrelid"
                                     " where a.indrelid::regclass::text in (%1) and not a.indisunique"
                                     " and a.indexprs is null and b.indexprs is null and a.indnkeyatts <= b.indnkeyatts"
                                     " and (b.indpred is null or pg_get_expr(a.indpred, a.indrelid) = pg_get_expr(b.indpred, b.indrelid))"
                                     " and a.indnatts = a.indnkeyatts and b.indnatts = b.indnkeyatts"
                                     " and concat(b.indkey::text, ' ') like concat(a.indkey::text, ' %')"
                                     " and concat(b.indclass::text, ' ') like concat(a.indclass::text, ' %')")
                                 .arg(tables)),
              QString());
}

// The invoice's row written once with its serial holds, column for column, what the row written
// without one and numbered afterwards holds (the way every other paper's writer still goes): the
// patient, names (blank ones '未知', the cashier's own when none is given), amounts, book and print
// day; only its number, serial and print time differ.
TEST_F(Charge, TheInvoiceRowWrittenOnceWithItsSerialIsTheRowNumberedAfterwards) {
    testdb::exec("update BM_PJLYQK set PJDQH0 = (select (greatest(max(PJXH00::numeric), 1000299) + 1)::text from SF_PJSYQK"
                 " where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1;"
                 "delete from SF_PJSYQK where PJH000 between 7990000031 and 7990000034;"
                 "do $t$ begin"
                 "  perform kv_sf_settlement_invoice(7990000099, 7990000031, 9801, '钱八', '男', '', 1, '演示收费员',"
                 "                                   50, 45.5, 4.5, 0, 0, 0, 0, 45.5);"
                 "  perform SF_PJ_ALLOCATE(1, 1, null, false, '无', '完', 7990000031);"
                 "  perform kv_sf_settlement_invoice(7990000099, 7990000033, 9801, ' ', null, '', 1, null,"
                 "                                   12.3, 12.3, 0, 1.2, 0.5, 0.7, 0.8, 10.6);"
                 "  perform SF_PJ_ALLOCATE(1, 1, null, false, '无', '完', 7990000033);"
                 "  insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1');"
                 "  perform kv_sf_settlement_invoice(7990000099, 7990000032, 9801, '钱八', '男', '', 1, '演示收费员',"
                 "                                   50, 45.5, 4.5, 0, 0, 0, 0, 45.5);"
                 "  perform kv_sf_settlement_invoice(7990000099, 7990000034, 9801, ' ', null, '', 1, null,"
                 "                                   12.3, 12.3, 0, 1.2, 0.5, 0.7, 0.8, 10.6);"
                 "  delete from XT_XTCS00 where NAME00 = 'SF_PJHSC0';"
                 "end $t$");
    // per pair: the columns that differ, and both serials
    const QString pairs = testdb::scalar(
        "select string_agg(concat(a.PJH000, ' ', a.PJXH00 <> b.PJXH00 and b.PJLYID = 1, ' [',"
        " (select string_agg(concat(x.key, ' ', x.value, ' <> ', to_jsonb(b) -> x.key), ', ' order by x.key)"
        "    from jsonb_each(to_jsonb(a)) x where x.value is distinct from to_jsonb(b) -> x.key"
        "     and x.key not in ('pjh000', 'fzpjh0', 'pjxh00', 'dysj00', 'fpdysj')), ']'), '; ' order by a.PJH000)"
        " from SF_PJSYQK a join SF_PJSYQK b on b.PJH000 = a.PJH000 + 1 where a.PJH000 in (7990000031, 7990000033)");
    const QString shown = testdb::scalar(
        "select string_agg(concat_ws(' ', XM0000, XB0000, CZYXM0, XJJE00, BRZJE0, ZFJE00, GFJE00, JMJE00, GRZHZF, TCJJZF,"
        " XJFKJE, SFDY00, PJZT00, FPDYRQ ~ '^[0-9]{8}$', FZPJH0 = PJH000), '; ' order by PJH000)"
        " from SF_PJSYQK where PJH000 in (7990000032, 7990000034)");
    testdb::exec("delete from SF_PJSYQK where PJH000 between 7990000031 and 7990000034");
    EXPECT_EQ(pairs, "7990000031 t []; 7990000033 t []");
    EXPECT_EQ(shown, "钱八 男 演示收费员 45.50 50.00 45.50 0.00 0.00 0.00 0.00 45.50 Y 0 t t; "
                     "未知 未知 演示收费员 12.30 12.30 12.30 1.20 0.50 0.70 0.80 10.60 Y 0 t t");
}

// A new invoice whose number another paper holds already is refused, as writing its row first
// was, and that paper keeps its patient, amounts and (no) serial.
TEST_F(Charge, AnInvoiceUnderTheNumberOfAnotherPaperIsRefusedAndThatPaperKept) {
    testdb::exec("update BM_PJLYQK set PJDQH0 = (select (greatest(max(PJXH00::numeric), 1000299) + 1)::text from SF_PJSYQK"
                 " where PJLYID = 1 and PJXH00 ~ '^[0-9]+$') where PJLYID = 1;"
                 "delete from SF_PJSYQK where PJH000 = 7990000041;"
                 "select kv_sf_settlement_invoice(7990000099, 7990000041, 9802, '孙九', '女', '', 1, '演示收费员',"
                 "                                9, 9, 0, 0, 0, 0, 0, 9);"
                 "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1')");
    QString refusal, state;
    try {
        testdb::exec("select kv_sf_settlement_invoice(7990000099, 7990000041, 9801, '钱八', '男', '', 1, '演示收费员',"
                     "                                50, 45.5, 4.5, 0, 0, 0, 0, 45.5)");
    } catch (const EDatabaseError& e) {
        refusal = e.message();
        state = e.sqlState();
    }
    const QString kept = testdb::scalar("select concat_ws(' ', BRID00, XM0000, coalesce(PJXH00, '-'), ZFJE00, XJFKJE)"
                                        " from SF_PJSYQK where PJH000 = 7990000041");
    testdb::exec("delete from SF_PJSYQK where PJH000 = 7990000041; delete from XT_XTCS00 where NAME00 = 'SF_PJHSC0'");
    EXPECT_EQ(state, "23505") << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("sf_pjsyqk_pkey")) << refusal.toStdString();
    EXPECT_EQ(kept, "9802 孙九 - 9.00 9.00");
}

// A number is one paper within its series: a used-up book of another prefix may have printed the
// book's next number already, one of the same prefix may not.
TEST_F(Charge, TheBooksNumberIsFreeOfAnotherSeriesButNotOfItsOwn) {
    testdb::exec(
        "insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1');"
        "update BM_PJLYQK set PJDQH0 = '1000290' where PJLYID = 1;"
        "insert into BM_PJLYQK (PJLYID, PJLXBM, PJSYR0, SYBZ00, PJQZMC, PJQSH0, PJZZH0, PJDQH0) values "
        "(9971, 1, 2, 'N', 'B', '1000001', '1000500', '1000501'), (9972, 1, 2, 'N', ' ', '1000291', '1000291', '1000292');"
        "insert into SF_PJSYQK (PJH000, PLBH00, PJXH00, PJLYID, CZY000) values "
        "(7990000001, 1, '1000290', 9971, 2), (7990000002, 1, '1000291', 9972, 2)");
    testdb::exec("call kv_pj_complete_papers()");
    struct Cleanup {
        ~Cleanup() {
            testdb::exec("delete from SF_PJSYQK where PJH000 in (7990000001, 7990000002);"
                         "delete from BM_PJLYQK where PJLYID in (9971, 9972)");
        }
    } cleanup;
    const TChargeResult r = SaveChargeOnServer(cash(false));
    ASSERT_TRUE(r.ok) << (r.step + r.userMessage + r.systemMessage).toStdString();
    EXPECT_EQ(r.invoiceSerial, "1000290");
    ExecSql("Commit");
    const TChargeResult again = SaveChargeOnServer(cash(false));
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.userMessage.contains("票据号1000291已经使用过")) << again.userMessage.toStdString();
    RollBackQuietly();
    EXPECT_EQ(testdb::scalar("select PJDQH0 from BM_PJLYQK where PJLYID = 1"), "1000291");
}

// Every refusal leaves the unit as it was before the call: no line, document, header or number.
TEST_F(Charge, RefusalsNameTheStepAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(TChargeRequest&)> change;
        std::function<void()> before;
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {"a total a cent and a half off", [](TChargeRequest& r) { r.cashTotal += Money::parse("0.015"); }, {}, "SF_FYMX00",
         "收费合计与费用明细不符"},
        {"a cent off passes", [](TChargeRequest& r) { r.cashTotal += Money::parse("0.01"); }, {}, "", ""},
        {"a line whose parts do not add up", [](TChargeRequest& r) { r.rows[0].cash = Money::parse("40"); }, {},
         "SP_SF_FYMX00_REG000", "与合计金额不符"},
        {"an item the hospital does not have", [](TChargeRequest& r) { r.rows[0].itemId = "999999"; }, {},
         "SP_SF_FYMX00_REG000", "收费项目999999不存在"},
        {"a prescription line changed since the import", {},
         [] { testdb::exec("update YF_MZCFMX set ypzsl0 = 3 where CFID00 = 7400001"); }, "SP_SF_YFCF00", "导入后已被修改"},
        {"a prescription line returned since the import", {},
         [] { testdb::exec("update YF_MZCFMX set THBZ00 = '1' where CFID00 = 7400002"); }, "SP_SF_YFCF00", "明细已退"},
        {"a prescription another live desk holds", {},
         [] {
             testdb::exec("update YF_MZCF00 set SFXJJZ = '1', SDRZH0 = 777, SDCKID = 9, SDGZZ0 = 'DESK-B', SDPID0 = "
                          "(select min(pid) from pg_stat_activity where backend_type = 'checkpointer'), "
                          "SDKSSJ = (select backend_start from pg_stat_activity where backend_type = 'checkpointer') "
                          "where CFLSH0 = 7300001");
         },
         "SP_SF_YFCF00", "正在其他收费窗口(DESK-B)收费"},
        {"a typed serial of letters", [](TChargeRequest& r) { r.invoiceSerial = "10000AB"; }, {}, "SP_SF_JZMX00_REG000",
         "不合法"},
        {"a typed serial outside the cashier's book", [](TChargeRequest& r) { r.invoiceSerial = "2000005"; }, {},
         "SP_SF_JZMX00_REG000", "不在您正在使用的发票"},
        {"a typed serial used already", [](TChargeRequest& r) { r.invoiceSerial = "1000007"; },
         [] {
             testdb::exec("insert into SF_PJSYQK (PJH000, PLBH00, PJLYID, PJXH00) select 7990000001, 1, 1, '1000007' "
                          "where not exists (select 1 from SF_PJSYQK where PJLYID = 1 and PJXH00 = '1000007') "
                          "on conflict (PJH000) do nothing");
             testdb::exec("call kv_pj_complete_papers()");
         },
         "SP_SF_JZMX00_REG000", "已经使用过"},
    };
    for (const Case& c : cases) {
        fixture();
        if (c.before) c.before();
        TChargeRequest r = cash(true);
        if (c.change) c.change(r);
        const QString docsBefore = count("SF_BRFY00"), linesBefore = count("SF_FYMX00");
        const TChargeResult res = SaveChargeOnServer(r);
        EXPECT_EQ(res.step, c.step) << c.what << ": " << res.userMessage.toStdString();
        EXPECT_TRUE(res.userMessage.contains(QString::fromUtf8(c.message))) << c.what << ": " << res.userMessage.toStdString();
        EXPECT_EQ(res.ok, QString::fromUtf8(c.step).isEmpty()) << c.what;
        if (!res.ok) {
            // nothing of the press on the unit: committing now adds nothing
            ExecSql("Commit");
            EXPECT_EQ(count("SF_BRFY00"), docsBefore) << c.what;
            EXPECT_EQ(count("SF_FYMX00"), linesBefore) << c.what;
            EXPECT_EQ(testdb::scalar("select DJH000 from YF_MZCF00 where CFLSH0 = 7300001"), "0") << c.what;
            EXPECT_EQ(testdb::scalar("select ZYDJS0 from YF_MZCF00 where CFLSH0 = 7300001"), "3") << c.what;
        }
        RollBackQuietly();
        testdb::exec("delete from SF_PJSYQK where PJH000 = 7990000001");
    }
}

TEST_F(Charge, WalkInPatientIsCreatedAndAccountChargeWaitsUnsettledUnderItsAccountLock) {
    TChargeRequest r = cash(false);
    r.patientId = 0;
    r.name = "路人甲";
    r.recordNo = "";
    const TChargeResult walkIn = SaveChargeOnServer(r);
    ASSERT_TRUE(walkIn.ok) << walkIn.userMessage.toStdString();
    EXPECT_GT(walkIn.patientId, 0);
    RollBackQuietly();  // the patient goes with the unit
    EXPECT_EQ(count(QString("BM_BRXXB0 where BRID00 = %1").arg(walkIn.patientId)), "0");

    // an account patient: the header only, the account must cover the cash part
    TChargeRequest a = cash(false);
    a.patientId = kAccountPatient;
    a.accountName = "门诊预交金";
    a.accountCategory = 1;
    const TChargeResult ok = SaveChargeOnServer(a);
    ASSERT_TRUE(ok.ok) << ok.userMessage.toStdString();
    EXPECT_EQ(ok.settlementNo, 0);
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select concat(JZDH00, '|', JFLBID, '|', HJJE00) from SF_BRFY00 where DJH000 = " +
                             QString::number(ok.feeDocNo)),
              "0|1|45.00");
    // a smaller deposit since the desk's check: refused by the account's own rule
    testdb::exec("update SF_BRZHXX set ZYE000 = 30, XJYE00 = 30 where BRID00 = 9802 and JFLBID = 1");
    const TChargeResult shortOf = SaveChargeOnServer(a);
    EXPECT_FALSE(shortOf.ok);
    EXPECT_EQ(shortOf.step, "SP_SF_BRFY00_REG000");
    EXPECT_TRUE(shortOf.systemMessage.contains("本次费用45")) << shortOf.systemMessage.toStdString();
}

// The save comes back with the settled totals the window shows; a refusal after steps that wrote
// (the totals checked against the lines written) takes every step back, leaves the unit's earlier
// work and comes back with the step and messages SP_SF_MZSF00_SAVE gives for it.
TEST_F(Charge, ARefusedChargeInsideAUnitKeepsTheUnitsEarlierWork) {
    const TChargeResult ok = SaveChargeOnServer(cash(false));
    ASSERT_TRUE(ok.ok) << ok.userMessage.toStdString();
    ASSERT_TRUE(ok.settledKnown);
    EXPECT_EQ(ok.settledTotal, Money::parse("45"));
    ExecSql("Commit");  // the settlement is seen from another session only once committed
    EXPECT_EQ(QString("%1|%2|%3").arg(ok.settledTotal.toDbText(), ok.settledCash.toDbText(), ok.settledAccount.toDbText()),
              testdb::scalar("select concat(HJJE00::numeric(18, 4), '|', ZFJE00::numeric(18, 4), '|', JZJE00::numeric(18, 4))"
                             " from SF_JZB000 where JZDH00 = " + QString::number(ok.settlementNo)));
    const QString before = count("SF_BRFY00 where BRID00 = 9801") + "|" +
                           count("SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.BRID00 = 9801");
    TChargeRequest drift = cash(false);
    drift.cashTotal = Money::parse("40");
    // the unit's earlier write, then the charge as its second statement
    ExecSql("update BM_BRXXB0 set BRXB00 = '女' where BRID00 = 9801");
    const TChargeResult refused = SaveChargeOnServer(drift);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.settledKnown);
    EXPECT_EQ(refused.step, "SF_FYMX00");
    EXPECT_EQ(refused.userMessage, "收费合计与费用明细不符,请重新计算后再收费!");
    EXPECT_EQ(refused.systemMessage, "明细: 现金45.00 记账0.00 其它0.00; 窗口: 现金40.0000 记账0.0000 其它0.0000");
    DbQuery q(&dm().DBHis);
    q.SetSql("select concat(b.BRXB00, '|', (select count(*) from SF_BRFY00 where BRID00 = 9801), '|', (select count(*) from "
             "SF_FYMX00 m join SF_BRFY00 f on f.DJH000 = m.DJH000 where f.BRID00 = 9801)) from BM_BRXXB0 b where b.BRID00 = 9801");
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), "女|" + before) << "the earlier write stays, nothing of the refused charge";
    q.Close();
    RollBackQuietly();
}

// A contract unit's account is checked again under its lock as the prepayment account is: what it
// holds less what already waits on it must cover the charge.
TEST_F(Charge, AContractUnitAccountShorterSinceTheDesksCheckRefusesTheCharge) {
    testdb::exec("insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, TYJE00, YXQFJE) values (9802, 4, 60, 60, 0, 0) "
                 "on conflict (BRID00, JFLBID) do update set ZYE000 = 60, XJYE00 = 60, TYJE00 = 0, YXQFJE = 0");
    TChargeRequest a = cash(false);
    a.patientId = kAccountPatient;
    a.accountName = "特约单位记账";
    a.accountCategory = 4;
    const TChargeResult first = SaveChargeOnServer(a);
    ASSERT_TRUE(first.ok) << first.userMessage.toStdString();
    ExecSql("Commit");
    // 45.00 of the 60.00 wait on the account: a second charge of 45.00 is more than it holds
    const TChargeResult second = SaveChargeOnServer(a);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.step, "SP_SF_BRFY00_REG000");
    EXPECT_TRUE(second.systemMessage.contains("未结算费用45")) << second.systemMessage.toStdString();
    RollBackQuietly();
    EXPECT_EQ(count("SF_BRFY00 where BRID00 = 9802 and JFLBID = 4"), "1");
    testdb::exec("delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9802 and JFLBID = 4);"
                 "delete from SF_BRFY00 where BRID00 = 9802 and JFLBID = 4; delete from SF_BRZHXX where BRID00 = 9802 and JFLBID = 4");
}

// At a letter-coded site the login department executes what the charge takes: the order at once,
// and the documents' discount records are stamped with the charge's time.
TEST_F(Charge, ALetterCodedSiteHasTheLoginDepartmentExecuteTheDocuments) {
    testdb::exec("delete from YJ_YWMX00 where YJDJH0 = 7320001; delete from YJ_YW0000 where YJDJH0 = 7320001;"
                 "delete from SF_YHBRJL where JLID00 between 7330001 and 7330009;"
                 "insert into YJ_YW0000 (YJDJH0, BRID00, ZYHGHH, YJKS00, ZXR000) values (7320001, 9801, '000000009801', 2001, 201);"
                 "insert into YJ_YWMX00 (ID0000, YJDJH0, SFDM00, XMDJ00, XMSL00) values (7320101, 7320001, 1001, 45, 1);"
                 "insert into SF_YHBRJL (JLID00, BRID00, SFYP00, YJCFH0) values (7330001, 9801, 'Y', '7300001'), "
                 "(7330002, 9801, 'N', '7320001'), (7330003, 9801, 'N', '7300001')");
    TChargeRequest r = cash(true);
    r.operatorDept = 3005;
    TChargeDocument order{"1", "7320001", "2001", "201", {}};
    order.lines << TChargeDocLine{"7320101", "1001", Money::parse("45"), Money::parse("45"), {}, {}, {}, {}, "1"};
    r.documents << order;
    r.cashTotal = r.cashDue = r.cashRounded = r.cashTotal + Money::parse("45");
    r.letterCodedSite = true;
    const TChargeResult res = SaveChargeOnServer(r);
    ASSERT_TRUE(res.ok) << res.step.toStdString() << ": " << res.userMessage.toStdString();
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select concat(YJKS00, '|', ZXR000, '|', SFDJH0) from YJ_YW0000 where YJDJH0 = 7320001"),
              QString("3005|1|%1").arg(res.feeDocNo));
    EXPECT_EQ(testdb::scalar("select string_agg(JLID00::text, ',' order by JLID00) from SF_YHBRJL where JLID00 between 7330001 "
                             "and 7330009 and JZRQ00 = to_char(sysdate(), 'YYYYMMDD') and JZSJ00 is not null"),
              "7330001,7330002")
        << "a prescription's drugs and an order's items, nothing else";
    // the order's execution refusing undoes the charge and is named
    const orderexecution::Refusing refusing;
    testdb::exec("update YJ_YW0000 set SFDJH0 = 0 where YJDJH0 = 7320001");
    TChargeRequest again = cash(false);
    again.documents << order;
    again.cashTotal = again.cashDue = again.cashRounded = Money::parse("90");
    again.letterCodedSite = true;
    const TChargeResult refused = SaveChargeOnServer(again);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.step, "SP_YJ_YWZXGD");
    EXPECT_EQ(refused.userMessage, "医技单7320001执行科室未开放");
    RollBackQuietly();
    EXPECT_EQ(testdb::scalar("select SFDJH0 from YJ_YW0000 where YJDJH0 = 7320001"), "0");
}

TEST_F(Charge, InsuredResultTakesTheSchemesSharesAndRefusesMangledAmounts) {
    TChargeRequest r = cash(false);
    r.insured = true;
    const TChargeResult c = SaveChargeOnServer(r);
    ASSERT_TRUE(c.ok) << c.userMessage.toStdString();
    QMap<QString, QString> reply{{"jjzfe0", "30.00"}, {"zhzfe0", "5.00"}, {"grzfe0", "10.00"}, {"grzhye", "120.5"}};
    // refused before anything is written
    for (const char* bad : {"1,234.50", "-3.00", "abc"}) {
        QMap<QString, QString> mangled = reply;
        mangled["zhzfe0"] = bad;
        const TInsuredSaveResult m = SaveInsuredResultOnServer(c.settlementNo, kPatient, "钱八", "YB0001", "A", "", Money::parse("45"),
                                                               mangled, false, {}, {}, {});
        EXPECT_FALSE(m.ok) << bad;
        EXPECT_EQ(m.systemMessage, QString("zhzfe0=") + bad);
    }
    // shares that do not add up to the charge are refused by the procedure
    QMap<QString, QString> wrong = reply;
    wrong["grzfe0"] = "12.00";
    EXPECT_FALSE(SaveInsuredResultOnServer(c.settlementNo, kPatient, "钱八", "YB0001", "A", "", Money::parse("45"), wrong, false,
                                           {}, {}, {})
                     .ok);
    const TInsuredSaveResult s = SaveInsuredResultOnServer(c.settlementNo, kPatient, "钱八", "YB0001", "A", "TS001",
                                                           Money::parse("45"), reply, false, {}, {}, {});
    ASSERT_TRUE(s.ok) << (s.userMessage + s.systemMessage).toStdString();
    EXPECT_EQ(s.cashDue, Money::parse("10"));
    ExecSql("Commit");
    const QString j = QString::number(c.settlementNo);
    EXPECT_EQ(testdb::scalar("select concat(YBDJH0, '|', ZFJE00, '|', TCJJZF, '|', GRZHZF, '|', SFYB00) from SF_JZB000 where JZDH00 = " + j),
              "YB0001|10.00|30.00|5.00|Y");
    EXPECT_EQ(testdb::scalar("select JFJE00::text from SF_BRJFB0 where XH0000 = 1 and DJH000 = " + QString::number(c.paymentDocNo)),
              "10.00");
    // one scheme document is kept once
    TChargeResult c2 = SaveChargeOnServer(cash(false));
    ASSERT_TRUE(c2.ok);
    EXPECT_FALSE(SaveInsuredResultOnServer(c2.settlementNo, kPatient, "钱八", "YB0001", "A", "", Money::parse("45"), reply, false,
                                           {}, {}, {})
                     .ok);
}

// A payment line from the prepayment account takes its amount off the account under the account's
// lock, as a movement of the settlement; it must leave room for the fees waiting on the account,
// and the dialog's undo of its lines gives the amount back.
TEST_F(Charge, PaymentFromThePrepaymentAccountIsItsMovementAndItsUndoGivesItBack) {
    auto book = [](qint64 doc, const char* cash, const char* prepay) {
        StoredProc p(QStringLiteral("SP_SF_BRZFMX_ALL"));
        p.In("AD_DJH000", doc).In("AD_CZY000", 1).In("AS_CZYXM0", QStringLiteral("演示收费员"))
            .In("AS_ROWS", QString(R"([{"zfje": %1, "zffsmc": "现金", "wbhlmc": "人民币", "wbje": %1},)"
                                   R"( {"zfje": %2, "zffsmc": "预交金", "wbhlmc": "人民币", "wbje": %2}])")
                               .arg(cash, prepay))
            .In("AS_ZHHBMC", QStringLiteral("人民币")).In("AS_ZHHBJE", "0").In("AD_SSWRJE", "0").In("AD_TKBZ00", 0)
            .Messages().Out("AS_YSJL00");
        dm().ExecProc(p);
        return std::make_pair(p.YHMSG0(), p.Text(QStringLiteral("AS_YSJL00")));
    };
    auto account = [] {
        return testdb::scalar("select concat(ZYE000, '|', XJYE00, '|', (select count(*) from SF_BRJFB0 where BRID00 = 9802 "
                              "and JFLBID = 1 and JFBZ00 = '5')) from SF_BRZHXX where BRID00 = 9802 and JFLBID = 1");
    };
    testdb::exec("delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 = 9802);"
                 "delete from SF_BRFY00 where BRID00 = 9802");
    // 孙九 pays a cash charge of 45.00: 15.00 in cash, 30.00 from his 50.00
    TChargeRequest r = cash(false);
    r.patientId = kAccountPatient;
    r.name = "孙九";
    const TChargeResult c = SaveChargeOnServer(r);
    ASSERT_TRUE(c.ok) << c.userMessage.toStdString();
    ExecSql("Commit");
    // more than the account may give above its stop limit: refused by line, nothing moved
    testdb::exec("update SF_BRZHXX set TYJE00 = 20 where BRID00 = 9802 and JFLBID = 1");
    EXPECT_EQ(book(c.paymentDocNo, "0", "45").first, "第2行:病人预交金余额不足,不能用预交金支付45.00元!");
    RollBackQuietly();
    testdb::exec("update SF_BRZHXX set TYJE00 = 0 where BRID00 = 9802 and JFLBID = 1");
    EXPECT_EQ(account(), "50.00|50.00|0");
    auto undo = [](qint64 doc) {
        StoredProc u(QStringLiteral("SP_SF_BRZFMX_CX"));
        u.In("AD_DJH000", doc).Messages();
        dm().ExecProc(u);
        return u.YHMSG0();
    };
    auto lines = [&] {
        return testdb::scalar("select string_agg(concat(ZFFSMC, JFJE00, '/', coalesce(ZFDJBZ, '0')), ',' order by XH0000) "
                              "from SF_BRJFB0 where DJH000 = " + QString::number(c.paymentDocNo));
    };
    // the dialog undoes its lines when a later step of the payment fails: in the lines' unit the
    // server gives back what it kept of line 1 and the account's amount
    ASSERT_EQ(book(c.paymentDocNo, "15", "30").first, "");
    EXPECT_EQ(undo(c.paymentDocNo), "");
    ExecSql("Commit");
    EXPECT_EQ(account(), "50.00|50.00|0");
    EXPECT_EQ(lines(), "现金45.00/0");
    // 30.00 waiting on the account for its settlement leave 20.00 to pay from
    TChargeRequest onAccount = cash(false);
    onAccount.patientId = kAccountPatient;
    onAccount.name = "孙九";
    onAccount.accountName = "门诊预交金";
    onAccount.accountCategory = 1;
    onAccount.rows[0].price = "30";
    onAccount.rows[0].amount = onAccount.rows[0].cash = Money::parse("30");
    onAccount.cashTotal = onAccount.cashDue = onAccount.cashRounded = Money::parse("30");
    ASSERT_TRUE(SaveChargeOnServer(onAccount).ok);
    ExecSql("Commit");
    EXPECT_EQ(book(c.paymentDocNo, "15", "30").first, "第2行:病人预交金余额不足,不能用预交金支付30.00元!");
    RollBackQuietly();
    EXPECT_EQ(book(c.paymentDocNo, "25", "20").first, "");
    ExecSql("Commit");
    EXPECT_EQ(account(), "30.00|30.00|1");
    EXPECT_EQ(testdb::scalar(QString("select concat(JFJE00, '|', ZFFS00) from SF_BRJFB0 where JFLBID = 1 and JFBZ00 = '5' "
                                     "and JZDH00 = %1").arg(c.settlementNo)),
              "-20.00|19");
    const QString paid = lines();
    EXPECT_EQ(paid, "现金25.00/1,预交金20.00/0");
    // once committed there is nothing to undo, and the undo takes no record from the desk: a forged
    // one (another amount and operator, line 1 unpaid again) changes nothing
    EXPECT_EQ(undo(c.paymentDocNo), "找不到有效记录,SF_BRJFB0.DJH000=" + QString::number(c.paymentDocNo));
    RollBackQuietly();
    const QString forged = testdb::scalar("select (to_jsonb(b) || jsonb_build_object('jfje00', 0.01, 'jfczy0', 9, 'zfdjbz', '0'))::text "
                                          "from SF_BRJFB0 b where XH0000 = 1 and DJH000 = " + QString::number(c.paymentDocNo));
    StoredProc withRecord(QStringLiteral("SP_SF_BRZFMX_CX"));
    withRecord.In("AD_DJH000", c.paymentDocNo).In("AS_YSJL00", forged).Messages();
    EXPECT_THROW(dm().ExecProc(withRecord), EDatabaseError);
    RollBackQuietly();
    EXPECT_EQ(lines(), paid);
    EXPECT_EQ(account(), "30.00|30.00|1");
}

// A charge of many typed lines over three invoice items: each fee line keeps the values it was sent
// (number, item, price, quantity, amount and its parts), the detail has one line per invoice item
// adding up its fee lines, and the invoice has the detail's lines.
TEST_F(Charge, ManyTypedLinesKeepEachLinesValues) {
    TChargeRequest r = cash(false);
    r.rows.clear();
    r.cashTotal = r.otherTotal = Money();
    const QStringList items{"1001", "1002", "1007", "1008", "1009", "1015", "1016"};
    QStringList expected;
    for (int i = 0; i < 30; ++i) {
        TChargeRow x;
        x.itemId = items[i % items.size()];
        x.name = QString("项目%1").arg(i + 1);
        x.unit = "次";
        const Money price = Money::parse(QString("%1.%2").arg(3 + i * 7 % 40).arg(5 + i % 90, 2, 10, QChar('0')));
        const int quantity = i % 4 + 1;
        x.price = price.toString(2);
        x.quantity = QString::number(quantity);
        x.amount = price * quantity;
        x.other = i % 5 == 0 ? Money::parse("1.25") : Money();  // a reduction on some lines
        x.cash = x.amount - x.other;
        x.dept = x.orderDept = "2001";
        x.doctor = x.orderDoctor = "201";
        x.ratio = "1";
        r.rows << x;
        r.cashTotal += x.cash;
        r.otherTotal += x.other;
        expected << QString("%1:%2:%3:%4.0000:%5:%6:%7").arg(i + 1).arg(x.itemId).arg(price.toString(4)).arg(quantity)
                        .arg(x.amount.toString(2), x.cash.toString(2), x.other.toString(2));
    }
    r.cashDue = r.cashRounded = r.cashTotal;
    const TChargeResult c = SaveChargeOnServer(r);
    ASSERT_TRUE(c.ok) << (c.step + c.userMessage + c.systemMessage).toStdString();
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(concat(XH0000, ':', XMBH00, ':', XMDJ00, ':', XMSL00, ':', HJJE00, ':', ZFJE00, "
                             "':', GFJE00), ',' order by XH0000) from SF_FYMX00 where DJH000 = " + QString::number(c.feeDocNo)),
              expected.join(','));
    const QString j = QString::number(c.settlementNo);
    // the detail against the fee lines summed by invoice item, and the invoice's lines against the detail
    const QString detail = testdb::scalar("select string_agg(concat(XMBH00, ':', XMJE00, ':', ZFBL00), ',' order by XH0000) "
                                          "from SF_JZMX00 where JZDH00 = " + j);
    EXPECT_EQ(detail.count(','), 2) << detail.toStdString();
    EXPECT_EQ(detail, testdb::scalar("select string_agg(concat(BH0000, ':', s, ':', round(z / s, 4)), ',' order by BH0000) from ("
                                     "select x.BH0000, sum(l.HJJE00) s, sum(l.ZFJE00) z from SF_FYMX00 l join BM_FPXM00 x "
                                     "on x.FPXMID = l.FPXMID where l.DJH000 = " + QString::number(c.feeDocNo) + " group by x.BH0000) f"));
    EXPECT_EQ(testdb::scalar("select string_agg(concat(XMBH00, ':', XMMC00, ':', XMJE00, ':', ZFBL00), ',' order by XMBH00) "
                             "from SF_PJSYMX where PJH000 = (select PJH000 from SF_JZB000 where JZDH00 = " + j + ")"),
              testdb::scalar("select string_agg(concat(XMBH00, ':', XMMC00, ':', XMJE00, ':', ZFBL00), ',' order by XMBH00) "
                             "from SF_JZMX00 where JZDH00 = " + j));
    EXPECT_EQ(testdb::scalar("select sum(XMJE00)::text from SF_JZMX00 where JZDH00 = " + j), (r.cashTotal + r.otherTotal).toString(2));
}

// The typed-line step called alone (by the owner: no desk runs it but through the charge) writes
// one line numbered after the document's lines, with the item's invoice item and the ratio it was given.
TEST_F(Charge, TypedLineProcedureAloneNumbersItsLineAfterTheDocumentsLines) {
    testdb::OwnerUnit owner;
    auto line = [&owner](const char* item, const char* cash) {
        StoredProc p(QStringLiteral("SP_SF_FYMX00_REG000"));
        p.In("AD_DJH000", 7990001).In("AD_XMBH00", item).In("AS_XMMC00", "").In("AS_XMGG00", "").In("AS_XMDW00", "次")
            .In("AD_XMDJ00", "45").In("AD_XMSL00", "1").In("AD_HJJE00", "45").In("AD_ZFJE00", cash).In("AD_JZJE00", "0")
            .In("AD_GFJE00", "0").In("AD_QZFJE0", "0").In("AD_KDKS00", 2001).In("AD_KDYS00", 201).In("AD_ZXKS00", 2001)
            .In("AD_ZXYS00", 201).In("AS_SFYDJ0", "").In("AS_ZFBL00", "0.8").Messages();
        owner.call(p);
        return p.YHMSG0();
    };
    EXPECT_EQ(line("1001", "45"), "");
    EXPECT_EQ(line("1001", "45"), "");
    EXPECT_EQ(line("1001", "44"), "项目胸部正位片的现金、记账和其它金额之和与合计金额不符!");
    owner.commit();
    EXPECT_EQ(testdb::scalar("select string_agg(concat(XH0000, ':', XMMC00, ':', ZFBL00, ':', SFYDJ0, ':', FPXMID is not distinct from "
                             "(select MZFPID from BM_YYSFXM where SFXMID = 1001)), ',' order by XH0000) from SF_FYMX00 "
                             "where DJH000 = 7990001"),
              "1:胸部正位片:0.8000:1:t,2:胸部正位片:0.8000:1:t");
    testdb::exec("delete from SF_FYMX00 where DJH000 = 7990001");
}

// The entry writes a cash charge's rows once, complete; its steps called one by one (in a unit of
// the owner, as the entry runs them) write the same rows: header, settlement, payment line, detail and
// invoice, with a registration-fee document settled too and the serial from the cashier's book.
TEST_F(Charge, ProceduresCalledOneByOneWriteWhatTheEntryWrites) {
    testdb::exec("insert into XT_XTCS00 (NAME00, VALUE0) values ('SF_PJHSC0', '1');"
                 "update BM_PJLYQK set PJDQH0 = '1000450' where PJLYID = 1;"
                 "delete from SF_FYMX00 where DJH000 in (7990101, 7990102); delete from SF_BRFY00 where DJH000 in (7990101, 7990102);"
                 "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, GHFYBZ) values "
                 "(7990101, 9801, 0, 5, '000000009801', 0, 'Y'), (7990102, 9801, 0, 5, '000000009801', 0, 'Y');"
                 "insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, FPXMID) values "
                 "(7990101, 1001, 5, 1, '挂号费', 5, 11), (7990102, 1001, 5, 1, '挂号费', 5, 11)");
    TChargeRequest r = cash(false);
    r.regFeeDocuments << "7990101";
    r.cashTotal = r.cashDue = Money::parse("50");
    r.cashRounded = Money::parse("50.00");
    const TChargeResult e = SaveChargeOnServer(r);
    ASSERT_TRUE(e.ok) << (e.step + e.userMessage + e.systemMessage).toStdString();
    ExecSql("Commit");  // the cashier's book is free for the steps' own unit

    testdb::OwnerUnit owner;
    auto call = [&owner](StoredProc& p) {
        owner.call(p);
        EXPECT_EQ(p.YHMSG0(), "") << p.name().toStdString() << ": " << p.SYSMSG().toStdString();
    };
    const qint64 djh = testdb::scalar("select nextval('SQ_SF_BRJFB0_DJH000')").toLongLong();
    StoredProc line(QStringLiteral("SP_SF_FYMX00_REG000"));
    line.In("AD_DJH000", djh).In("AD_XMBH00", 1001).In("AS_XMMC00", "胸部正位片").In("AS_XMGG00", "").In("AS_XMDW00", "次")
        .In("AD_XMDJ00", "45").In("AD_XMSL00", "1").In("AD_HJJE00", "45").In("AD_ZFJE00", "45").In("AD_JZJE00", "0")
        .In("AD_GFJE00", "0").In("AD_QZFJE0", "0").In("AD_KDKS00", 2001).In("AD_KDYS00", 201).In("AD_ZXKS00", 2001)
        .In("AD_ZXYS00", 201).In("AS_SFYDJ0", "1").In("AS_ZFBL00", "1").Messages();
    call(line);
    StoredProc header(QStringLiteral("SP_SF_BRFY00_REG000"));
    header.In("AS_YBDJH0", "0").In("AS_MZH000", "000000009801").In("AD_MZID00", 0).In("AS_JFLBMC", "门诊费用")
        .In("AD_BRID00", kPatient).In("AS_XM0000", "钱八").In("AD_BRFB00", 1).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员")
        .In("AD_CZYKS0", 0).In("AD_DJH000", djh).Messages();
    call(header);
    StoredProc settlement(QStringLiteral("SP_SF_JFJZB0_REG000"));
    settlement.In("AD_BRID00", kPatient).In("AS_JFLBMC", "门诊费用").In("AD_TCJJZF", "0").In("AD_GRZHZF", "0")
        .In("AD_ZFJE00", "50").In("AD_JZJE00", "0").In("AS_ZPZH00", "").In("AD_JFCZY0", 1).In("AS_CZYXM0", "演示收费员")
        .In("AS_SFYB00", "N").In("AS_SFJF00", "Y").Out("AD_DJH000").Out("AD_JZDH00").Messages();
    call(settlement);
    const QString jfdjh = settlement.Text("AD_DJH000"), jzdh = settlement.Text("AD_JZDH00");
    StoredProc regFee(QStringLiteral("SP_SF_BRGHXX_ADD000"));
    regFee.In("AD_DJH000", 7990102).In("AD_JZDH00", jzdh).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AD_CZYKS0", 0)
        .Messages();
    call(regFee);
    StoredProc detail(QStringLiteral("SP_SF_JZMX00_REG000"));
    detail.In("AD_BRID00", kPatient).In("AS_BRXM00", "钱八").In("AS_BRXB00", "男").In("AD_MZID00", 0)
        .In("AD_JFDJH0", jfdjh).In("AD_DJH000", djh).In("AD_JZDH00", jzdh).In("AS_YJJXH0", "0").In("AD_JFCZY0", 1)
        .In("AS_CZYXM0", "演示收费员").In("AD_BRZJE0", "50").In("AD_HJJE00", "50").In("AD_JZJE00", "0").In("AD_GFJE00", "0")
        .In("AD_JMJE00", "0").In("AD_ZZFKJE", "0").In("AD_GRZHZF", "0").In("AD_TCJJZF", "0").In("AD_ZFJE00", "50.00")
        .In("AD_XJFKJE", "50").In("AS_JMYY00", "").In("AD_FBBH00", 1).In("AS_YBLB00", "").In("AS_YBBRLB", "")
        .Messages().Out("AS_PJXH00");
    call(detail);
    EXPECT_EQ(e.invoiceSerial, "1000450");
    EXPECT_EQ(detail.Text("AS_PJXH00"), "1000451");
    owner.commit();

    // every row of the settlement, without its numbers, dates and times (the invoice's print time
    // too: the steps run a moment after the entry) and the operator's department
    auto rows = [](const QString& jz) {
        return testdb::scalar(QString(
            "with j as (select * from SF_JZB000 where JZDH00 = %1) select string_agg(t, E'\\n' order by t) from ("
            " select concat('JZB ', to_jsonb(j) - 'jzdh00' - 'jzrq00' - 'jzsj00' - 'jfdjh0' - 'pjh000') t from j"
            " union all select concat('BRFY ', to_jsonb(f) - 'djh000' - 'jzdh00' - 'czrq00' - 'czsj00')"
            "   from SF_BRFY00 f where JZDH00 = %1"
            " union all select concat('JFB ', to_jsonb(b) - 'djh000' - 'jzdh00' - 'jfrq00' - 'jfsj00' - 'pjh000' - 'pjxh00')"
            "   from SF_BRJFB0 b where DJH000 = (select JFDJH0 from j)"
            " union all select concat('PJ ', to_jsonb(q) - 'pjh000' - 'fzpjh0' - 'pjxh00' - 'xsrq00' - 'dyrq00' - 'dysj00'"
            "   - 'fpdyrq' - 'fpdysj' - 'fpcxrq')"
            "   from SF_PJSYQK q where PJH000 = (select PJH000 from j)"
            " union all select concat('JZMX ', to_jsonb(m) - 'jzdh00') from SF_JZMX00 m where JZDH00 = %1"
            " union all select concat('PJMX ', to_jsonb(m) - 'pjh000') from SF_PJSYMX m where PJH000 = (select PJH000 from j)"
            " union all select concat('PJH ', (select PJH000 from j) = (select PJH000::numeric from SF_BRJFB0 b where DJH000 ="
            "   (select JFDJH0 from j)), (select FZPJH0 from SF_PJSYQK where PJH000 = (select PJH000 from j)) = (select PJH000 from j))"
            ") x").arg(jz));
    };
    const QString byEntry = rows(QString::number(e.settlementNo));
    EXPECT_EQ(rows(jzdh), byEntry);
    EXPECT_EQ(byEntry.count(QStringLiteral("BRFY ")), 2) << byEntry.toStdString();
    EXPECT_TRUE(byEntry.contains(QStringLiteral("PJH tt"))) << byEntry.toStdString();
    testdb::exec("delete from SF_FYMX00 where DJH000 in (7990101, 7990102)");
}

TEST_F(Charge, PublicMedicalListRowsTakeTheirSerialUnderALock) {
    TChargeRequest r = cash(false);
    r.publicMedicalRow = true;
    r.publicMedicalNewList = "1";
    r.publicMedicalSeq = "20261217DEMO001";
    for (int i = 0; i < 3; ++i) {
        const TChargeResult c = SaveChargeOnServer(r);
        ASSERT_TRUE(c.ok) << c.userMessage.toStdString();
    }
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(SXH000, ',' order by SXH000) from SF_GYBB00 where SXH000 like '20261217DEMO%'"),
              "20261217DEMO001,20261217DEMO002,20261217DEMO003");
}

}  // namespace test_feecharge
