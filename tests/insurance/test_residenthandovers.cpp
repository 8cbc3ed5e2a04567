// The residents' monthly hand-overs against the residents' bridge simulator and the demo's
// si_jm.ini: a chronic and a particular-item hand-over requested, fetched and stored in one unit, the
// number rule of each window, cut-offs asked again, the scheme's failures and refusals leaving
// nothing half stored, a failing detail row, a cancel and its failures, and the declaration sheets
// as exported.
#include "foundation/db/datamodule.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/handover.h"
#include "insurance/residenthandovers.h"
#include "insurance/schemebridges.h"
#include "residentbridgefixture.h"
#include "platform/hnbridge/hnbridge.h"
#include "printing/printgrid.h"
#include "testdb.h"
#include "windowshot.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace test_residenthandovers {

using namespace handover;
using namespace residenthandovers;

QString q(const QString& sql) { return testdb::scalar(sql); }

class ResidentHandover : public resident_bridge_fixture::ResidentBridgeTest {
protected:
    void SetUp() override {
        ResidentBridgeTest::SetUp();
        // the demo's hand-overs come back after the test
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"SF_PYJMYJ", "SF_MMXMHZ", "SF_MMXMMX"});
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.HospitalShortName = QStringLiteral("番禺示范医院");
        clearTables();
    }
    void TearDown() override {
        LoginSession = savedSession_;
        testdb::exec("drop trigger if exists kvt_third_row on SF_MMXMMX; drop function if exists kvt_third_row()");
        clearTables();
        kept_.reset();
        ResidentBridgeTest::TearDown();
    }
    static void clearTables() { testdb::exec("delete from SF_MMXMHZ; delete from SF_MMXMMX; delete from SF_PYJMYJ"); }
    QStringList runs(const char* function) const { return journalLines(QStringLiteral("FN=%1 ").arg(QLatin1String(function))); }
    QStringList pairsSent(const char* name) const {
        return journalLines(QStringLiteral("SetParam ")).filter(QRegularExpression(QStringLiteral(" %1=").arg(QLatin1String(name))));
    }
    static QStringList boxes() {
        QStringList r;
        for (const DialogHook::Shown& s : DialogHook::shown())
            if (s.kind != u"input" && s.kind != u"question") r << s.text;
        return r;
    }
    // The export's dialog as the window fills it: title, header, note lines, rows.
    struct Exported {
        QString title, header, note1, note2;
        int rows = -1;
    };
    Exported exportSheet(THandoverWindow& w, int page, const QString& pdf) {
        w.PageControl1->setCurrentIndex(page);
        Exported e;
        DialogHook::pushDriver([&](QWidget* d) {
            if (auto* p = qobject_cast<TfrmPrintGrid*>(d)) {
                e.title = p->Input.Title;
                e.header = p->Input.SubTitle;
                e.note1 = p->Input.Note1;
                e.note2 = p->Input.Note2;
                e.rows = (page == 0 ? w.qryHZ : w.qryMX)->RecordCount();
                if (!pdf.isEmpty()) {
                    EXPECT_TRUE(p->Sheet.ToPrintedDocument().writePdf(pdf));  // for looking at
                }
                p->reject();
            }
        });
        w.btnTSDY->click();
        return e;
    }
    TLoginSession savedSession_;
    std::unique_ptr<testdb::KeptTables> kept_;
};

// A chronic hand-over: the 2201 pairs of the window, the pending record completed with the
// scheme's number, summary and detail stored with the visit class, the sheets with the disease
// subtotals and the total, the detail in reply order, the server's time on the 24-hour clock.
TEST_F(ResidentHandover, AChronicHandoverIsStoredAndShownWithItsTotals) {
    TfrmMZSF_PYJMMMXMFYHZXX w;
    EXPECT_EQ(w.windowTitle(), "番禺居民(门慢)项目费用汇总信息");
    EXPECT_EQ(w.GroupBox1->objectName(), "grp2");
    EXPECT_EQ(w.dbgHZ->objectName(), "dbgrdSBB");
    EXPECT_EQ(w.PageControl1->tabText(0), "医疗费用申报表");
    EXPECT_EQ(w.btnSBBMXB->text(), "重新取得限额项目费用汇总及明细信息");
    for (QPushButton* b : {w.btnPrint, w.btnCXJJYWH, w.btnSBBMXB}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(w.qryHZ->RecordCount(), 0);
    DialogHook::pushAnswer(QStringLiteral(" 20261130 "));
    w.btn2201->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_TRUE(pairsSent("TJLB").join('|').contains("TJLB=3"));
    EXPECT_TRUE(pairsSent("JZLB").join('|').contains("JZLB=12"));
    EXPECT_TRUE(pairsSent("TJJZRQ").join('|').contains("TJJZRQ=20261130"));
    EXPECT_EQ(q("select concat_ws(',', JJYWH, JZLB00, JJJZRQ, ZT0000, CZY000, CZRQ00 = to_char(current_date, 'YYYYMMDD'),"
                " CZSJ00 ~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$') from SF_PYJMYJ"),
              "PJJJ300001,12,20261130,F,1,t,t");
    EXPECT_EQ(q("select concat_ws(',', count(*), sum(JBYLTCZF), sum(RC), min(JZLB), min(JJYWH)) from SF_MMXMHZ"), "3,249.80,4,12,PJJJ300001");
    EXPECT_EQ(q("select string_agg(XH || ':' || ZGXM, ' ' order by XH) from SF_MMXMMX"), "1:陈居民 2:陈居民 3:吴居民 4:何居民");
    // three rows, two disease subtotals and the total, in kind and disease order
    ASSERT_EQ(w.qryHZ->RecordCount(), 6);
    QStringList kinds;
    for (int r = 0; r < 6; ++r) kinds << w.qryHZ->DisplayText(r, "LB0000") + w.qryHZ->DisplayText(r, "BZDMMC");
    EXPECT_EQ(kinds.join(' '), "1高血压 1高血压 1糖尿病 2高血压小计 2糖尿病小计 3合计");
    EXPECT_EQ(w.qryHZ->DisplayText(0, "RYLBMC"), "城镇非从业居民");
    EXPECT_EQ(w.qryHZ->DisplayText(5, "TCJZJE"), "249.80");
    ASSERT_EQ(w.qryMX->RecordCount(), 4);
    EXPECT_EQ(w.qryMX->DisplayText(2, "JZJLH"), "PJJZ100013");
    EXPECT_EQ(w.qryMX->DisplayText(2, "RYLBMC"), "城镇非从业居民");
    for (QPushButton* b : {w.btnPrint, w.btnCXJJYWH, w.btnSBBMXB}) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // the print button has nothing of its own to do
    DialogHook::clear();
    w.btnPrint->click();
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    // the desk cannot write the hand-over's tables itself
    for (const char* table : {"SF_PYJMYJ", "SF_MMXMHZ", "SF_MMXMMX"})
        EXPECT_EQ(q(QStringLiteral("select has_table_privilege('kavrel_desk', '%1', 'INSERT') or has_table_privilege('kavrel_desk', '%1', 'DELETE')")
                        .arg(QLatin1String(table))),
                  "0")
            << table;
    SaveWindowShot(w, "a85-chronic-handover.png");
}

// The declaration sheets as exported: the header with the hospital's short name and the number,
// the amount line in capitals and figures on the summary, the date and signatures on both.
TEST_F(ResidentHandover, TheDeclarationSheetsCarryTheirHeaderAndAmountLines) {
    const QString today = q("select to_char(current_date, 'YYYY-MM-DD')");
    const QString signature = "制表日期:" + today + "     复核人:          单位负责人:          ";
    {
        TfrmMZSF_PYJMMMXMFYHZXX w;
        DialogHook::pushAnswer(QStringLiteral("20261130"));
        w.btn2201->click();
        const Exported sum = exportSheet(w, 0, QStringLiteral("/tmp/a85-chronic-declaration.pdf"));
        EXPECT_EQ(sum.title, "广州市番禺区医疗保险定点医疗机构医疗费月结算申报表（门诊指定慢性病）(城居医保)");
        EXPECT_EQ(sum.header, "定点医疗机构名称：番禺示范医院  交接业务号:PJJJ300001   单位：元");
        EXPECT_EQ(sum.note1, "统筹记帐金额合计：大写：贰佰肆拾玖元捌角整,小写：￥249.80元");
        EXPECT_EQ(sum.note2, signature);
        EXPECT_EQ(sum.rows, 6);
        const Exported detail = exportSheet(w, 1, QStringLiteral("/tmp/a85-chronic-detail.pdf"));
        EXPECT_EQ(detail.title, "广州市番禺区医疗保险定点医疗机构医疗费用明细表(门诊指定慢性病）(城居医保)");
        EXPECT_TRUE(detail.note1.isEmpty());
        EXPECT_EQ(detail.note2, signature);
        EXPECT_EQ(detail.rows, 4);
    }
    TfrmMZSF_PYJMMTXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20261130"));
    w.btn2201->click();
    ASSERT_EQ(q("select count(*) from SF_PYJMYJ where JZLB00 = '22' and ZT0000 = 'F'"), "1");
    const Exported sum = exportSheet(w, 0, QStringLiteral("/tmp/a85-particular-declaration.pdf"));
    EXPECT_EQ(sum.title, "广州市番禺区医疗保险定点医疗机构医疗费月结算申报表（门诊特定项目）(城居医保)");
    EXPECT_EQ(sum.note1, "申请拨付金额合计（大写）：贰佰叁拾柒元玖角捌分");
    EXPECT_EQ(sum.note2, signature);
    EXPECT_EQ(sum.rows, 3);  // no disease subtotals on this sheet
    SaveWindowShot(w, "a85-particular-handover.png");
}

// The number rule: the chronic window keeps the first ten characters of the scheme's number
// (trimmed), the particular-item window the whole; the last JJYWH returned wins. Each window sends
// its own visit class, statistics class and functions.
TEST_F(ResidentHandover, EachWindowKeepsTheNumberByItsRule) {
    scenario("[f2201]\nJJYWH=PJMM2611  XY");
    {
        TfrmMZSF_PYJMMMXMFYHZXX w;
        DialogHook::pushAnswer(QStringLiteral("20261031"));
        w.btn2201->click();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
        EXPECT_EQ(q("select JJYWH from SF_PYJMYJ where JZLB00 = '12'"), "PJMM2611");
        EXPECT_EQ(runs("2302").size(), 1);
        EXPECT_EQ(runs("2303").size(), 1);
    }
    scenario("[f2201]\nJJYWH=PJMT201611230001");
    TfrmMZSF_PYJMMTXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20261031"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select JJYWH || ',' || ZT0000 from SF_PYJMYJ where JZLB00 = '22'"), "PJMT201611230001,F");
    EXPECT_EQ(runs("2202").size(), 1);
    EXPECT_EQ(runs("2203").size(), 1);
    EXPECT_TRUE(pairsSent("TJLB").join('|').contains("TJLB=2"));
    EXPECT_EQ(q("select count(*) || ',' || min(JZLB) from SF_MMXMMX where JJYWH = 'PJMT201611230001'"), "3,22");
    // one cut-off per window class: the chronic hand-over of the same day does not stand in the way
    EXPECT_EQ(q("select count(*) from SF_PYJMYJ where JJJZRQ = '20261031'"), "2");
}

// A cut-off that is no day is asked again; a cancelled question sends nothing.
TEST_F(ResidentHandover, ACutoffThatIsNoDayIsAskedAgain) {
    TfrmMZSF_PYJMMMXMFYHZXX w;
    for (const char* bad : {"2024-01-31", "abc", "20240230"}) DialogHook::pushAnswer(QString::fromLatin1(bad));
    w.btn2201->click();  // the fourth question is cancelled
    int asked = 0;
    for (const DialogHook::Shown& s : DialogHook::shown()) asked += s.kind == u"input";
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(boxes(), QStringList(3, "请输入有效的统计截止日期(yyyymmdd)!"));
    EXPECT_TRUE(runs("2201").isEmpty());
    EXPECT_EQ(q("select count(*) from SF_PYJMYJ"), "0");
}

// A fetch with no summary rows still stores the details; its summary exports "零元" and "0.00".
TEST_F(ResidentHandover, AHandoverWithoutSummaryRowsExportsNoneInCapitals) {
    scenario("[f2302.PJJJ300001]\nfhz=1");
    TfrmMZSF_PYJMMMXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20261130"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select (select count(*) from SF_MMXMHZ) || '/' || (select count(*) from SF_MMXMMX)"), "0/4");
    EXPECT_EQ(w.qryHZ->RecordCount(), 0);
    EXPECT_EQ(AmountLine(ChronicSheets(), "PJJJ300001", false), "统筹记帐金额合计：大写：零元,小写：￥0.00元");
    EXPECT_EQ(AmountLine(ParticularSheets(), "PJJJ300001", false), "申请拨付金额合计（大写）：零元");
}

// The third of five detail rows failing: nothing of the fetch is stored, the message names the
// detail sheet, the hand-over stays listed; fetching again once the rows go in replaces them, with
// the list back on the same hand-over.
TEST_F(ResidentHandover, AFailingDetailRowStoresNothingOfTheFetch) {
    scenario("[f2303]\nDS_MMFYMX.5=ZGXM=周居民|GMSFHM=440126199001010015|RYLB=7|BZMC=冠心病|JZJLH=PJJZ100015|JZRQ=20261128"
             "|YLFYZE=10.00|ZFEIJE=0.00|JRJSFYZJE=10.00|QFJE=0.00|JBYLFDZFJE=4.00|JBYLTCZFJE=6.00|SQBFJE=6.00");
    testdb::exec("create function kvt_third_row() returns trigger language plpgsql as $$"
                 " begin if new.XH = 3 then raise exception 'disk full'; end if; return new; end $$;"
                 "create trigger kvt_third_row before insert on SF_MMXMMX for each row execute function kvt_third_row()");
    TfrmMZSF_PYJMMMXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20261130"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().contains("生成医疗费用明细表（门慢）时出错：disk full")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select (select count(*) from SF_MMXMHZ) + (select count(*) from SF_MMXMMX)"), "0");
    ASSERT_EQ(w.qryJJYWH->RecordCount(), 1);
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "未取得汇总");
    testdb::exec("drop trigger kvt_third_row on SF_MMXMMX");
    DialogHook::clear();
    w.btnSBBMXB->click();
    EXPECT_EQ(boxes(), QStringList{"重新生成门慢项目费用汇总信息成功!"});
    EXPECT_EQ(q("select (select count(*) from SF_MMXMHZ) || '/' || (select count(*) from SF_MMXMMX) || '/' || (select ZT0000 from SF_PYJMYJ)"),
              "3/5/F");
    EXPECT_EQ(w.Current().number, "PJJJ300001");
    // fetched again: replaced, not added
    DialogHook::clear();
    w.btnSBBMXB->click();
    EXPECT_EQ(q("select (select count(*) from SF_MMXMHZ) || '/' || (select count(*) from SF_MMXMMX)"), "3/5");
}

// What the scheme gives that does not fit is refused whole: a field outside the table's columns,
// an amount that is no number, a reply without a number.
TEST_F(ResidentHandover, RepliesThatDoNotFitAreRefused) {
    struct Case {
        const char* name;
        QByteArray settings;
        const char* extra;
        const char* message;
    };
    QByteArray renamed = settings_;
    renamed.replace("PARAM2=GMSFHM\r\nPARAM3=YBKH", "PARAM2=GMSFHM;x\r\nPARAM3=YBKH");
    ASSERT_NE(renamed, settings_);
    const Case cases[] = {
        {"unknown field", renamed, "", "生成医疗费用明细表（门慢）时出错：医保返回的字段GMSFHM;x不是明细表的字段,未保存。"},
        {"amount not a number", settings_, "[f2302]\nDS_MMHZ.2=YYBH=440126001|HZRQ=|BZDM=MM001|RYLB=4|RC=1|YLFYZE=abc|ZFEIZE=0.00|JRJSFYZJE=81.34|QFJE=0.00"
         "|JBYLFDZF=32.54|JBYLTCZF=48.80|SQBFJE=48.80|BZ=",
         "生成医疗费用申报表（门慢）时出错：医保返回的汇总或明细数据不合法,未保存!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        DialogHook::clear();
        program_.write("si_jm.ini", c.settings);
        restartBridge();
        scenario(QString::fromUtf8(c.extra));
        TfrmMZSF_PYJMMMXMFYHZXX w;
        DialogHook::pushAnswer(QStringLiteral("20261130"));
        w.btn2201->click();
        EXPECT_TRUE(boxes().contains(QString::fromUtf8(c.message))) << boxes().join('|').toStdString();
        EXPECT_EQ(q("select (select count(*) from SF_MMXMHZ) + (select count(*) from SF_MMXMMX)"), "0");
        EXPECT_EQ(q("select ZT0000 from SF_PYJMYJ"), "N");
    }
    // no number in the reply: refused, the pending hand-over stays listed for the operator
    clearTables();
    DialogHook::clear();
    program_.write("si_jm.ini", settings_);
    restartBridge();
    scenario("[f2201]\nJJYWH=");
    TfrmMZSF_PYJMMTXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20261130"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().join('|').contains("医保返回的交接业务号为空!")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select count(*) || ',' || count(JJYWH) || ',' || min(ZT0000) from SF_PYJMYJ"), "1,0,P");
    EXPECT_TRUE(runs("2202").isEmpty());
    ASSERT_EQ(w.qryJJYWH->RecordCount(), 1);
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "等待医保返回");
    // completed with the number the scheme's office gives: the list comes back on it, not on the
    // hand-over that now sorts first
    testdb::exec("insert into SF_PYJMYJ (JJYWH, JZLB00, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)"
                 " values ('PJZZ999', '22', '20261031', '20261101', '08:00:00', 1, 'F')");
    w.LoadHandovers();
    ASSERT_EQ(w.Current().state, "P");
    scenario("[f2202.PJMT0001]\nfhz=1\n[f2203.PJMT0001]\nfhz=1");
    DialogHook::clear();
    DialogHook::pushAnswer(QStringLiteral("PJMT0001"));
    w.btnSBBMXB->click();
    EXPECT_EQ(boxes(), QStringList{"重新生成门特项目费用汇总信息成功!"});
    EXPECT_EQ(w.Current().number, "PJMT0001");
    EXPECT_EQ(w.Current().state, "F");
}

// Cancelling: 2204 failing changes nothing; a cancel whose local delete fails is reported, listed
// as cancelled at the scheme and retried without asking the scheme again; then all is gone.
TEST_F(ResidentHandover, ACancelReportsItsFailuresAndCompletes) {
    TfrmMZSF_PYJMMTXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20261130"));
    w.btn2201->click();
    ASSERT_EQ(q("select ZT0000 from SF_PYJMYJ"), "F");
    scenario("[f2204]\nfhz=0\nmsg=交接业务已上报,不能取消");
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_TRUE(boxes().join('|').contains("交接业务已上报,不能取消")) << boxes().join('|').toStdString();
    EXPECT_FALSE(boxes().contains("取消费用汇总统计成功！"));
    EXPECT_EQ(q("select ZT0000 || (select count(*) from SF_MMXMMX) from SF_PYJMYJ"), "F3");
    scenario(QString());
    testdb::exec("create function kvt_third_row() returns trigger language plpgsql as $$"
                 " begin raise exception 'disk full'; end $$;"
                 "create trigger kvt_third_row before delete on SF_MMXMMX for each row execute function kvt_third_row()");
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_TRUE(boxes().join('|').contains("本地记录删除失败")) << boxes().join('|').toStdString();
    EXPECT_FALSE(boxes().contains("取消费用汇总统计成功！"));
    EXPECT_EQ(q("select ZT0000 || (select count(*) from SF_MMXMMX) from SF_PYJMYJ"), "C3");
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "医保已取消");
    // a refetch of a hand-over the scheme cancelled is not tried
    DialogHook::clear();
    w.btnSBBMXB->click();
    EXPECT_EQ(runs("2202").size(), 1);
    testdb::exec("drop trigger kvt_third_row on SF_MMXMMX");
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_EQ(boxes(), QStringList{"取消费用汇总统计成功！"});
    EXPECT_EQ(runs("2204").size(), 2);  // the refused one and the one that cancelled
    EXPECT_EQ(q("select (select count(*) from SF_PYJMYJ) + (select count(*) from SF_MMXMHZ) + (select count(*) from SF_MMXMMX)"), "0");
    for (QPushButton* b : {w.btnPrint, w.btnCXJJYWH, w.btnSBBMXB}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// A second window still showing a hand-over another cancelled: its refetch is refused by the
// scheme and stores nothing; the store itself refuses a hand-over that is no longer live.
TEST_F(ResidentHandover, ARefetchAfterAnotherWindowsCancelFindsItGone) {
    TfrmMZSF_PYJMMMXMFYHZXX first;
    DialogHook::pushAnswer(QStringLiteral("20261130"));
    first.btn2201->click();
    TfrmMZSF_PYJMMMXMFYHZXX second;
    ASSERT_EQ(second.Current().number, "PJJJ300001");
    first.btnCXJJYWH->click();
    ASSERT_EQ(q("select count(*) from SF_PYJMYJ"), "0");
    DialogHook::clear();
    second.btnSBBMXB->click();
    EXPECT_TRUE(boxes().contains("门慢项目费用汇总信息取汇总信息时出错")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select (select count(*) from SF_MMXMHZ) + (select count(*) from SF_MMXMMX)"), "0");
    EXPECT_EQ(second.qryJJYWH->RecordCount(), 0);
    // the store's own check, for a scheme that would still answer
    DbConnection c(QStringLiteral("kvt-store"), DbConnection::Mode::AutoCommit);
    c.open(testdb::clusterParams(q("select current_database()"), QStringLiteral("kvt-store")));
    const DbResult r = c.execute(QStringLiteral("call SP_SF_JJXX_STORE('JMMM', 'PJJJ300001', '[]', '[]')"), {}, true);
    ASSERT_FALSE(r.rows.isEmpty());
    EXPECT_EQ(r.rows.first().value(0).toString(), "交接业务号PJJJ300001不存在或已取消!");
    c.close();
}

}  // namespace test_residenthandovers
