// The public-medical summary settlement against the demo's unit 001 示范机械厂: 方公一 (yesterday,
// 60.00) and 梁公二 (today, 33.00 with a reduction of 5.00) are its public-medical patients; 石自三
// pays for himself and 田公四 belongs to unit 002. The selection, the summary and what it takes out
// of the next query, the refusals that write nothing, the receipt and the window as a clerk uses it.
#include "charging/gfsummary.h"
#include "charging/gfsummarywindow.h"
#include "charging/reductions/reductionrules.h"
#include "charging/settlementrules.h"
#include "foundation/db/datamodule.h"
#include "foundation/db/storedproc.h"
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "insurance/feeclasschange.h"
#include "printing/gfsummaryreceipt.h"
#include "printing/printframe.h"
#include "printing/reportform.h"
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
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace test_gfsummary {

const QDate kToday = QDate::currentDate();

QString q(const QString& sql) { return testdb::scalar(sql); }

// The demo's unit patients as the demo file makes them, and no summary anywhere.
void resetDemoUnit() {
    QFile demo(qEnvironmentVariable("KAVREL_SOURCE_DIR") + "/database/demo/hospital_gf_summary.sql");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly)) << "KAVREL_SOURCE_DIR names the source tree";
    testdb::exec(QStringLiteral(
        "delete from SF_TYJZDJ; delete from SF_TYJZMX; delete from SF_TYBRJZ;"
        " delete from SF_FYMX00 where DJH000 in (select DJH000 from SF_BRFY00 where BRID00 between 9741 and 9749);"
        " delete from SF_BRFY00 where BRID00 between 9741 and 9749;"
        " delete from BM_BRXXB0 where BRID00 between 9741 and 9749;"));
    testdb::exec(QString::fromUtf8(demo.readAll()));
}

QStringList column(QTableWidget* g, int col) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << (g->item(r, col) ? g->item(r, col)->text() : QString());
    return out;
}

QStringList itemRows(const TGfSummaryQuery& s) {
    QStringList out;
    for (const TGfSummaryItem& i : s.items) out << i.name + u'=' + i.amount.toString(2);
    return out;
}

// A fee document of a unit patient with one line: item, invoice item, amount, date.
void addFee(qint64 doc, qint64 patient, int item, int invoiceItem, const QString& amount, const QDate& day) {
    testdb::exec(QStringLiteral(
                     "insert into SF_BRFY00 (DJH000, BRID00, JZDH00, HJJE00, MZH000, JFLBID, CZRQ00, CZSJ00) values (%1, %2, 0, %3,"
                     " '0', 4, '%4', '11:00:00');"
                     " insert into SF_FYMX00 (DJH000, XMBH00, HJJE00, XH0000, XMMC00, ZFJE00, JZJE00, FPXMID) values (%1, %5, %3, 1,"
                     " '加项', 0, %3, %6);")
                     .arg(doc)
                     .arg(patient)
                     .arg(amount, day.toString("yyyyMMdd"))
                     .arg(item)
                     .arg(invoiceItem));
}

class GfSummary : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = "演示收费员";
        LoginSession.SystemCode = "4";
        resetDemoUnit();
    }
    void TearDown() override {
        DialogHook::clear();
        LoginSession = savedSession_;
        resetDemoUnit();
        DbTest::TearDown();
    }
    TGfSummaryQuery unit1(const QDate& from = kToday.addDays(-7), const QDate& to = kToday) {
        TGfSummaryQuery s = TPublicMedicalSummary::Query(1, from, to);
        dm().DBHis.commit();  // the reads end with the query, as the idle loop ends them
        return s;
    }
    QString messages() const {
        QStringList out;
        for (const auto& s : DialogHook::shown()) out << s.title + u':' + s.text;
        return out.join(u'\n');
    }
    QString written() const {
        return q("select concat((select count(*) from SF_TYBRJZ), '/', (select count(*) from SF_TYJZMX), '/',"
                 " (select count(*) from SF_TYJZDJ))");
    }
    TLoginSession savedSession_;
    testdb::KeptParameters kept_{{"IC_SFDM"}};
};

// The unit's public-medical fees of the period, per invoice item and per line, with the four
// totals; a self-paying patient of the unit, another unit's patient and the card-deposit item stay out.
TEST_F(GfSummary, SelectsTheUnitsPublicMedicalFees) {
    struct Case {
        const char* what;
        int daysBack;
        const char* cardItem;
        int lines;
        QStringList items;
        const char* totals;
    } cases[] = {
        {"the week", 7, "0", 5, {"合计=93.00", "检查费=70.00", "化验费=15.00", "治疗费=8.00"},
         "自费金额:17.6 记帐金额:70.4 减免金额:5"},
        {"today only", 0, "0", 3, {"合计=33.00", "检查费=25.00", "治疗费=8.00"}, "自费金额:5.6 记帐金额:22.4 减免金额:5"},
        {"the injection is the card item", 7, "1015", 4, {"合计=91.00", "检查费=70.00", "化验费=15.00", "治疗费=6.00"},
         "自费金额:17.2 记帐金额:68.8 减免金额:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testdb::exec(QStringLiteral("update XT_XTCS00 set VALUE0 = '%1' where NAME00 = 'IC_SFDM'").arg(c.cardItem));
        const TGfSummaryQuery s = unit1(kToday.addDays(-c.daysBack));
        EXPECT_EQ(s.lines.size(), c.lines);
        EXPECT_EQ(itemRows(s), c.items);
        EXPECT_EQ(s.TotalsText(), c.totals);
        EXPECT_TRUE(s.CanSettle());
        for (const TGfSummaryLine& l : s.lines) EXPECT_TRUE(l.patientName == "方公一" || l.patientName == "梁公二") << l.patientName.toStdString();
    }
    testdb::exec("update XT_XTCS00 set VALUE0 = '0' where NAME00 = 'IC_SFDM'");
    // the unit's patient 石自三 by fee class: the insured (3) stay out like the self-paying (1)
    for (const auto& [feeClass, lines] : {std::pair{3, 5}, std::pair{2, 6}}) {
        SCOPED_TRACE(feeClass);
        testdb::exec(QStringLiteral("update BM_BRXXB0 set FBBH00 = %1 where BRID00 = 9743").arg(feeClass));
        EXPECT_EQ(unit1().lines.size(), lines);
    }
    testdb::exec("update BM_BRXXB0 set FBBH00 = 1 where BRID00 = 9743");
    // ordered by record number, then date and time
    const TGfSummaryQuery s = unit1();
    ASSERT_EQ(s.lines.size(), 5);
    EXPECT_EQ(s.lines.first().recordNo, "MZ0000009741");
    EXPECT_EQ(s.lines.last().recordNo, "MZ0000009742");
}

// A period without fees: only the 合计 row of 0, nothing to settle.
TEST_F(GfSummary, AnEmptyPeriodHasNothingToSettle) {
    const TGfSummaryQuery s = unit1(kToday.addDays(-30), kToday.addDays(-20));
    EXPECT_TRUE(s.lines.isEmpty());
    EXPECT_EQ(itemRows(s), QStringList{"合计=0.00"});
    EXPECT_FALSE(s.CanSettle());
}

// The summary writes its row, one line per invoice item and the documents it took; the next query
// finds them no more, nor does the patient's account settlement.
TEST_F(GfSummary, ASummaryTakesItsFeesOutOfTheNextQuery) {
    // 方公一 returns his card from an account of his own while his unit's fees wait: refused
    testdb::exec("delete from SF_BRZHXX where BRID00 = 9741 and JFLBID = 1;"
                 " insert into SF_BRZHXX (BRID00, JFLBID, ZYE000, XJYE00, ZZYE00, SFDJ00) values (9741, 1, 0, 0, 0, '0')");
    const auto cardReturn = [] {
        StoredProc p(QStringLiteral("SP_SF_BRZHXX_JSTK"));
        p.In("AD_BRID00", 9741).In("AD_JFLBID", 1).In("AD_CZY000", 1).In("AS_CZYXM0", QStringLiteral("演示收费员"))
            .In("AS_CZBZ00", QStringLiteral("1")).In("AS_XJPJH0", QStringLiteral("0")).In("AS_ZZPJH0", QStringLiteral("0"))
            .Out("AD_XJTKJE").Out("AD_XJPJID").Out("AS_XJPJXH").Out("AD_ZZTKJE").Out("AD_ZZPJID").Out("AS_ZZPJXH")
            .Out("AD_XJYE00").Out("AD_ZZYE00").Messages();
        dm().ExecProc(p);
        dm().DBHis.rollback();
        return p.YHMSG0();
    };
    EXPECT_EQ(cardReturn(), "该病人还有其它账户未结,请先结清其它账户后,再退卡!");
    EXPECT_EQ(q("select kv_sf_account_owed(9741, 4)::text"), "12.00");
    const TGfSummaryQuery s = unit1();
    const TGfSummaryResult r = TPublicMedicalSummary::Settle(s, 1);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_GT(r.summaryNo, 0);
    EXPECT_EQ(q(QStringLiteral("select concat(TYDWID, ' ', HJJE00, ' ', ZFJE00, ' ', JZJE00, ' ', GFJE00, ' ', TYJZCZ, ' ', FYQSRQ,"
                               " ' ', FYZZRQ, ' ', TYJZRQ = to_char(sysdate(), 'YYYYMMDD')) from SF_TYBRJZ where TYJZDH = %1")
                    .arg(r.summaryNo)),
              QStringLiteral("1 93.00 17.60 70.40 5.00 1 %1 %2 t").arg(kToday.addDays(-7).toString("yyyyMMdd"), kToday.toString("yyyyMMdd")));
    EXPECT_EQ(q(QStringLiteral("select string_agg(concat(TYXMBH, ':', TYXMMC, ':', TYXMJE), ',' order by TYXMBH) from SF_TYJZMX"
                               " where TYJZDH = %1")
                    .arg(r.summaryNo)),
              "13:检查费:70.00,15:化验费:15.00,16:治疗费:8.00");
    EXPECT_EQ(q("select string_agg(DJH000::text, ',' order by DJH000) from SF_TYJZDJ"), "9741001,9742001");
    // the next query of the same unit and period sums nothing again
    const TGfSummaryQuery again = unit1();
    EXPECT_TRUE(again.lines.isEmpty());
    EXPECT_FALSE(again.CanSettle());
    // and pressing settle with the old query finds nothing left, writing nothing more
    const TGfSummaryResult twice = TPublicMedicalSummary::Settle(s, 1);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.message, "该特约单位在这段记账日期内没有需要汇总结算的费用!");
    EXPECT_EQ(written(), "1/3/2");
    // the patient's own account settlement finds the summarised document settled
    EXPECT_EQ(q(QStringLiteral("select DOCS from kv_sf_fee_totals(9741, 4, '%1', '%2', '0', '0')")
                    .arg(kToday.addDays(-7).toString("yyyyMMdd"), kToday.toString("yyyyMMdd"))),
              "0");
    EXPECT_EQ(RemainingUnsettled(9741, 4), Money()) << "no warning of fees left unsettled";
    // nor does the account owe their cash part any more, and the card return goes on
    EXPECT_EQ(q("select kv_sf_account_owed(9741, 4)::text"), "0.00");
    EXPECT_EQ(cardReturn(), "");
    testdb::exec("delete from SF_BRZHXX where BRID00 = 9741 and JFLBID = 1");
    // a fee booked afterwards is the next summary's
    addFee(9741009, 9741, 1007, 15, "15.00", kToday);
    const TGfSummaryQuery next = unit1();
    EXPECT_EQ(itemRows(next), (QStringList{"合计=15.00", "化验费=15.00"}));
}

// After the summary every place that offers, changes or settles unsettled fees finds 方公一's
// summarised document settled: the patient search's fee lists, the reductions, the fee correction
// and the fee-class change; a fee booked after the summary is still offered everywhere.
TEST_F(GfSummary, ASummarisedDocumentIsOfferedNowhereAsUnsettled) {
    const TGfSummaryResult r = TPublicMedicalSummary::Settle(unit1(), 1);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    addFee(9741101, 9741, 1007, 15, "15.00", kToday);
    EXPECT_EQ(q("select string_agg(concat(DJH000, ':', WJSBZ0, ':', TYJZDH > 0), ',' order by DJH000) from VW_SF_BRFYXX"
                " where BRID00 = 9741"),
              "9741001:0:t,9741101:1:f");
    // the reduction list and a line's reduction
    TFeeReductionList list;
    list.PatientId = 9741;
    list.Reload();
    QStringList docs;
    for (const TReductionLine& l : list.Lines) docs << QString::number(l.DocNo);
    EXPECT_EQ(docs.join(u','), "9741101");
    const auto reduce = [](const QString& line) {
        StoredProc p("SP_SF_FYMX00_JM0000");
        p.In("AD_CZY000", 1).In("AS_CZYXM0", "x").In("AD_CZYKS0", 2001).In("AD_MXID00", line).In("AD_JMJE00", "1")
            .In("AS_JMSHR0", "演示审核员").In("AS_JMYY00", "").In("AS_JMRQ00", kToday.toString("yyyyMMdd"))
            .In("AS_CZBZ00", "1").Messages();
        dm().ExecProc(p);
        dm().DBHis.rollback();
        return p.YHMSG0();
    };
    EXPECT_EQ(reduce(q("select min(MXID00)::text from SF_FYMX00 where DJH000 = 9741001")), "该费用已经结算,不能再减免!");
    EXPECT_NE(reduce(q("select min(MXID00)::text from SF_FYMX00 where DJH000 = 9741101")), "该费用已经结算,不能再减免!");
    // the fee correction's lock
    EXPECT_EQ(q("select kv_sf_correction_lock(9741001, 9741)"), "该费用已经结算,不能更正,请刷新后再试!");
    EXPECT_EQ(q("select kv_sf_correction_lock(9741101, 9741)"), "");
    // a charge collecting a registration-fee document kept on account
    const auto collect = [](int doc) {
        StoredProc p("SP_SF_BRGHXX_ADD000");
        p.In("AD_DJH000", doc).In("AD_JZDH00", 9741999).In("AD_CZY000", 1).In("AS_CZYXM0", "演示收费员").In("AD_CZYKS0", 2001)
            .Messages();
        dm().DBHis.rollback();  // nothing of the desk's unit stands in the step's way
        testdb::OwnerUnit owner;  // a step of the charge, which only its entries run
        owner.call(p);
        return p.YHMSG0();
    };
    EXPECT_EQ(collect(9741001), "挂号费用单据9741001已经结算,不能重复收费!");
    EXPECT_EQ(collect(9741101), "");
    // a reversal prescription against one on a summarised document waits for no correction before
    // the settlement; one against a prescription still to settle does
    testdb::exec("insert into YF_MZCF00 (CFLSH0, DJH000, BRID00, GHH000, CFLX00, BCCFH0, CFZT00, SRRQ00) values"
                 " (9741801, 9741001, 9741, '000000974101', '西药', null, '1', '20200101'),"
                 " (9741802, 0, 9741, '000000974101', '西药', 9741801, '0', '20200101'),"
                 " (9741803, 9741101, 9741, '000000974102', '西药', null, '1', '20200101'),"
                 " (9741804, 0, 9741, '000000974102', '西药', 9741803, '0', '20200101')");
    EXPECT_EQ(q("select string_agg(concat(LIST00, ':', GHH000), ',' order by LIST00, GHH000)"
                " from kv_sf_pending_items(9741, null, null) where LIST00 in (1, 3)"),
              "1:000000974102");
    testdb::exec("delete from YF_MZCF00 where CFLSH0 between 9741801 and 9741804");
    // the fee-class change counts and re-classes only what is still to settle
    EXPECT_EQ(UnsettledFeesWithoutCardFee(9741), Money::parse("15.00"));
    connectAs(4);  // the fee class is the card desk's module
    StoredProc c("SP_SF_BRFB00_EDIT00");
    c.In("ad_BRID00", 9741).In("as_FBMC00", "自费").In("as_YBKH00", "").In("as_YBID00", "").In("as_YBLB00", "")
        .In("as_BRZTQK", "").In("as_tsBZ00", "1").In("ad_CZY000", 1).In("as_CZYXM0", "演示收费员").Messages();
    dm().ExecProc(c);
    EXPECT_EQ(c.YHMSG0(), "");
    dm().DBHis.commit();  // the tear-down makes the unit's patients anew
    EXPECT_EQ(q("select string_agg(concat(DJH000, ':', BRFB00), ',' order by DJH000) from SF_BRFY00 where BRID00 = 9741"),
              "9741001:2,9741101:1");
}

// What no clerk can mean is refused with a clear message and nothing written: a from-date after the
// to-date, a to-date after today, a period that is no date, no unit, a fee added after the query.
TEST_F(GfSummary, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(TGfSummaryQuery&)> change;
        const char* message;
    } cases[] = {
        {"from after to", [](TGfSummaryQuery& s) { s.from = kToday; s.to = kToday.addDays(-1); }, "开始日期不能大于结束日期!"},
        {"to after today", [](TGfSummaryQuery& s) { s.to = kToday.addDays(1); }, "结束日期不能大于当前日期!"},
        {"no date", [](TGfSummaryQuery& s) { s.from = QDate(); }, "记账日期不对!"},
        {"no unit", [](TGfSummaryQuery& s) { s.unitId = 0; }, "请先选择公费病人对应的一个特约单位！"},
        {"the void unit", [](TGfSummaryQuery& s) { s.unitId = 3; }, "该特约单位不存在或已停用!"},
        {"a fee added after the query",
         [](TGfSummaryQuery&) { addFee(9742009, 9742, 1007, 15, "15.00", kToday); },
         "该特约单位的未结算费用已发生变化,请重新查询后再结算!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDemoUnit();
        TGfSummaryQuery s = unit1();
        c.change(s);
        const TGfSummaryResult r = TPublicMedicalSummary::Settle(s, 1);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        dm().DBHis.commit();  // what a refusal left behind would show now
        EXPECT_EQ(written(), "0/0/0");
    }
    // the window's own check of the period comes first
    EXPECT_EQ(TPublicMedicalSummary::PeriodError(kToday, kToday.addDays(-1), kToday), "开始日期不能大于结束日期!");
    EXPECT_EQ(TPublicMedicalSummary::PeriodError(kToday, kToday.addDays(1), kToday), "结束日期不能大于当前日期!");
    EXPECT_EQ(TPublicMedicalSummary::PeriodError(kToday.addDays(-3), kToday, kToday), "");
}

// A unit whose fees span more invoice items than the receipt's 12 slots is summarised all the same,
// one line per item; its receipt shows the first 11 and carries the rest in the last slot as "其他",
// so the slots add up to the total. A refusal would leave such a unit with no way to settle: a
// single day's fees can span 13 items, and no shorter period splits them.
TEST_F(GfSummary, ASummaryOfMoreItemsThanSlotsIsWrittenAndFitsTheReceipt) {
    // 10 more invoice items of their own, each with one fee today: with the demo's 3 that is 13
    testdb::exec("insert into BM_FPXM00 (FPXMID, XMMC00) select 9800 + g, concat('测试项', g) from generate_series(1, 10) g"
                 " on conflict do nothing;"
                 " insert into BM_YYSFXM (SFXMID, XMMC00, SFJE00, MZFPID) select 98000 + g, concat('测试收费', g), 1, 9800 + g"
                 " from generate_series(1, 10) g on conflict do nothing");
    for (int g = 1; g <= 10; ++g) addFee(9742010 + g, 9742, 98000 + g, 9800 + g, "1.00", kToday);
    const TGfSummaryQuery s = unit1();
    ASSERT_EQ(s.items.size(), 14);  // 合计 and 13 items
    const TGfSummaryResult r = TPublicMedicalSummary::Settle(s, 1);
    testdb::exec("delete from BM_YYSFXM where SFXMID between 98001 and 98010; delete from BM_FPXM00 where FPXMID between 9801 and 9810");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(q(QStringLiteral("select concat(count(*), ' ', sum(TYXMJE)) from SF_TYJZMX where TYJZDH = %1").arg(r.summaryNo)), "13 103.00");
    EXPECT_EQ(q(QStringLiteral("select HJJE00::text from SF_TYBRJZ where TYJZDH = %1").arg(r.summaryNo)), "103.00");
    TGfSummaryReceipt data;
    ASSERT_TRUE(LoadGfSummaryReceipt(r.summaryNo, data));
    TfrmMZSF_MZGFBRHZJS_Print print;
    print.Fill(data, kToday);
    const ReportDocument doc = RenderReport(print.Form());
    const auto text = [&](int slot, const char* kind) {
        const QList<ReportOp> ops = doc.textsNamed(0, QStringLiteral("qrlb%1%2").arg(QLatin1String(kind)).arg(slot, 2, 10, QLatin1Char('0')));
        return ops.isEmpty() ? QString() : ops.first().text;
    };
    // by item id: 检查费, 化验费, 治疗费, then 测试项1 … 测试项8 in slots 4 to 11, 测试项9 and 10 together
    EXPECT_EQ(text(1, "XMMC") + text(1, "XMJE"), "检查费70.00");
    EXPECT_EQ(text(3, "XMMC") + text(3, "XMJE"), "治疗费8.00");
    EXPECT_EQ(text(11, "XMMC") + text(11, "XMJE"), "测试项81.00");
    EXPECT_EQ(text(12, "XMMC") + text(12, "XMJE"), "其他2.00");
    Money slotted;
    for (int n = 1; n <= 12; ++n) slotted += Money::fromDbText(text(n, "XMJE").isEmpty() ? "0" : text(n, "XMJE"));
    EXPECT_EQ(slotted, Money::fromDbText("103.00"));
}

// The receipt: the unit, the serial, the three parts, the period, the total in capitals and in
// figures, the operator, the items in their slots; the captions that are variable print nothing.
TEST_F(GfSummary, TheReceiptShowsTheSummary) {
    const TGfSummaryResult r = TPublicMedicalSummary::Settle(unit1(), 1);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    TGfSummaryReceipt data;
    ASSERT_TRUE(LoadGfSummaryReceipt(r.summaryNo, data));
    TfrmMZSF_MZGFBRHZJS_Print print;
    print.Fill(data, QDate(2026, 12, 18));
    const ReportDocument doc = RenderReport(print.Form());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_NEAR(doc.pages[0].widthMm, 179, 0.01);
    EXPECT_NEAR(doc.pages[0].heightMm, 97.1, 0.01);
    const auto text = [&](const char* name) {
        const QList<ReportOp> ops = doc.textsNamed(0, QLatin1String(name));
        return ops.isEmpty() ? QStringLiteral("<none>") : ops.first().text;
    };
    EXPECT_EQ(text("qrlbDWMC00"), "示范机械厂");
    EXPECT_EQ(text("qrlbTYJZDH"), QString::number(r.summaryNo));
    EXPECT_EQ(text("qrlbZFJE00"), "17.60");
    EXPECT_EQ(text("qrlbJZJE00"), "70.40");
    EXPECT_EQ(text("qrlbGFJE00"), "5.00");
    EXPECT_EQ(text("qrlbFYRQ"), QStringLiteral("费用日期：%1~%2").arg(kToday.addDays(-7).toString("yyyyMMdd"), kToday.toString("yyyyMMdd")));
    EXPECT_EQ(text("qrlbDXJE00"), "玖拾叁元整");
    EXPECT_EQ(text("qrlbHJJE00"), "93.00");
    EXPECT_EQ(text("qrlbCZYXM0"), "演示收费员");
    EXPECT_EQ(text("qrlbYear") + text("qrlbMonth") + text("qrlbDay"), "20261218");
    EXPECT_EQ(text("qrlbXMMC01") + text("qrlbXMJE01"), "检查费70.00");
    EXPECT_EQ(text("qrlbXMMC03") + text("qrlbXMJE03"), "治疗费8.00");
    for (const char* blank : {"qrlbMZH000", "qrlbJZRQ00", "qrlbFKFS00", "qrlbXJ0000", "qrlbZZ0000", "qrlbXMMC04", "qrlbXMJE12"})
        EXPECT_TRUE(text(blank) == "<none>" || text(blank).isEmpty()) << blank;
    EXPECT_EQ(doc.textsNamed(0, "QRLabel1").first().text, "福建省医疗机构门诊收费票据");
    // the page as a clerk sees it
    ASSERT_TRUE(doc.writePdf("/tmp/gfsummary-receipt.pdf"));
    doc.pageImage(0, 150).save("/tmp/gfsummary-receipt.png");
}

// A refund total prints its capitals with "(退款)"; a zero row keeps its slot empty but uses it; more
// rows than the 12 slots put the rest together in the last one.
TEST_F(GfSummary, TheReceiptsTotalsAndSlots) {
    TGfSummaryReceipt data;
    data.summaryNo = 7;
    data.unitName = "示范中学";
    data.total = Money::fromDbText("-12.50");
    data.items = {{"检查费", Money()}, {"化验费", Money::fromDbText("-12.50")}};
    TfrmMZSF_MZGFBRHZJS_Print print;
    print.Fill(data, kToday);
    ReportDocument doc = RenderReport(print.Form());
    const auto text = [&](const char* name) {
        const QList<ReportOp> ops = doc.textsNamed(0, QLatin1String(name));
        return ops.isEmpty() ? QString() : ops.first().text;
    };
    EXPECT_EQ(text("qrlbDXJE00"), "壹拾贰元伍角整(退款)");
    EXPECT_EQ(text("qrlbHJJE00"), "-12.50");
    EXPECT_EQ(text("qrlbXMMC01"), "");
    EXPECT_EQ(text("qrlbXMMC02") + text("qrlbXMJE02"), "化验费-12.50");
    data.total = Money::fromYuan(13);
    data.items.clear();
    for (int i = 1; i <= 13; ++i) data.items << InvoiceItemLine{QStringLiteral("项%1").arg(i), Money::fromYuan(1)};
    TfrmMZSF_MZGFBRHZJS_Print many;
    many.Fill(data, kToday);
    doc = RenderReport(many.Form());
    EXPECT_EQ(text("qrlbXMMC11") + text("qrlbXMJE11"), "项111.00");
    EXPECT_EQ(text("qrlbXMMC12") + text("qrlbXMJE12"), "其他2.00");
}

class GfSummaryWindow : public GfSummary {
protected:
    QPointer<TfrmMZSF_MZGFBRHZJS> open() {
        TWindowRequest r;
        r.className = QStringLiteral("TfrmMZSF_MZGFBRHZJS");
        auto* w = qobject_cast<TfrmMZSF_MZGFBRHZJS*>(CreateRegisteredWindow(r));
        dm().DBHis.commit();
        return w;
    }
    void choose(TfrmMZSF_MZGFBRHZJS* w, const QString& unit) { w->ExcTYDW->setCurrentIndex(w->ExcTYDW->findText(unit)); }
};

// The clerk chooses the unit, queries the week, settles and gets the receipt; the button waits for
// the next query then, which finds nothing left.
TEST_F(GfSummaryWindow, AClerkSummarisesTheUnit) {
    QPointer<TfrmMZSF_MZGFBRHZJS> w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "门诊公费病人汇总结算");
    EXPECT_EQ(w->edFromDate->date(), kToday);
    EXPECT_EQ(w->edToDate->date(), kToday);
    EXPECT_EQ(w->lbJE->text(), "");
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    EXPECT_EQ(w->ExcTYDW->findText("停用单位"), -1);  // only valid units
    // no unit chosen
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    EXPECT_EQ(messages(), "提示:请先选择公费病人对应的一个特约单位！");
    DialogHook::clear();
    choose(w, "示范机械厂");
    // the period backwards, then after today
    w->edFromDate->setDate(kToday.addDays(1));
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    EXPECT_EQ(messages(), "提示:开始日期不能大于结束日期!");
    EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
    DialogHook::clear();
    w->edFromDate->setDate(kToday.addDays(-7));
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(column(w->DBGrid1, 0), (QStringList{"合计", "检查费", "化验费", "治疗费"}));
    EXPECT_EQ(column(w->DBGrid1, 1), (QStringList{"93.00", "70.00", "15.00", "8.00"}));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 5);
    EXPECT_EQ(column(w->DBGridEh1, 1), (QStringList{"方公一", "方公一", "梁公二", "梁公二", "梁公二"}));
    // each line with its unit price beside its quantity
    EXPECT_EQ(w->DBGridEh1->horizontalHeaderItem(5)->text(), "单价");
    EXPECT_EQ(column(w->DBGridEh1, 5).first(), "45");
    EXPECT_EQ(w->lbJE->text(), "自费金额:17.6 记帐金额:70.4 减免金额:5");
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    SaveWindowShot(*w, "gfsummary-window.png");
    SetPreviewsHidden(true);
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    SetPreviewsHidden(false);
    EXPECT_EQ(messages(), "恭喜:公费病人汇总结算成功！,请插入发票打印！");
    ASSERT_GT(w->LastSummaryNo(), 0);
    EXPECT_EQ(written(), "1/3/2");
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    DialogHook::clear();
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    EXPECT_EQ(column(w->DBGrid1, 1), QStringList{"0.00"});
    EXPECT_EQ(w->DBGridEh1->rowCount(), 0);
    EXPECT_FALSE(w->BtnConfirm->isEnabled());
    w->close();
}

// A refused summary says why and leaves the button enabled again.
TEST_F(GfSummaryWindow, ARefusedSummaryEnablesTheButtonAgain) {
    QPointer<TfrmMZSF_MZGFBRHZJS> w = open();
    ASSERT_TRUE(w);
    choose(w, "示范机械厂");
    QTest::mouseClick(w->btnQuery, Qt::LeftButton);
    ASSERT_TRUE(w->BtnConfirm->isEnabled());
    addFee(9742009, 9742, 1007, 15, "15.00", kToday);  // booked at another desk meanwhile
    DialogHook::clear();
    QTest::mouseClick(w->BtnConfirm, Qt::LeftButton);
    EXPECT_EQ(messages(), "失败:公费病人汇总结算失败！\n该特约单位的未结算费用已发生变化,请重新查询后再结算!");
    EXPECT_TRUE(w->BtnConfirm->isEnabled());
    EXPECT_EQ(written(), "0/0/0");
    w->close();
}

// 报表 → 门诊公费病人汇总结算 opens the window for the demo cashier.
TEST_F(GfSummaryWindow, OpensFromTheMenu) {
    // one module for the action, the one the rights window lists and the demo cashier holds
    EXPECT_EQ(q("select string_agg(MKDM00, ',') from XT_XTMK00 where MKNBMC = 'Action_BB_MZGFBRHZJS'"), "4228");
    MenuTestSession session;
    {
        auto main = std::make_unique<TfrmMain>();
        main->show();
        QAction* action = main->ActionByName("Action_BB_MZGFBRHZJS");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        QApplication::processEvents();
        QList<TfrmMZSF_MZGFBRHZJS*> opened;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (auto* g = qobject_cast<TfrmMZSF_MZGFBRHZJS*>(s->widget())) opened << g;
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0]->ExcTYDW->currentIndex(), -1);
        EXPECT_FALSE(opened[0]->BtnConfirm->isEnabled());
        opened[0]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace test_gfsummary
