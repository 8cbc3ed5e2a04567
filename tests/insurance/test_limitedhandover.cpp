// The limited-items monthly hand-over against the employee bridge's simulator and the demo's
// si.ini: a new hand-over with its summary and detail stored in one unit, the cut-off asked again
// until it is a day, the scheme's failures after the hand-over was made, field names outside the
// tables, a number the scheme gives twice, two desks on one cut-off, a cancel whose local delete
// fails, and the declaration's printed page.
#include "foundation/db/datamodule.h"
#include "foundation/db/dberror.h"
#include "foundation/parametercache.h"
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/limitedhandover.h"
#include "insurance/schemebridges.h"
#include "platform/hnhisbridge/hnhisbridge.h"
#include "printing/reportform.h"
#include "printing/reportpreview.h"
#include "printing/templatepreview.h"
#include "printing/templateprint.h"
#include "../reports/previewpages.h"
#include "insurancefixture.h"
#include "testdb.h"
#include "windowshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace test_limitedhandover {

using namespace limitedhandover;

QString q(const QString& sql) { return testdb::scalar(sql); }

class Handover : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        savedFolder_ = ProgramFolder();
        SetProgramFolder(program_.path());
        copySettings();
        setScenario(QString());
        setenv("KAVREL_HNHIS_DIR", QFile::encodeName(sim_.path()).constData(), 1);
        HnHisBridgeLibrary().setPath(QStringLiteral(KAVREL_BIN_DIR "/libHNHISBridge.so"));
        districtbridges::Reset();
        SetSchemeBridges(nullptr);
        SchemeBridges().HnHisBridgeReady = false;
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptHospitalId = QStringLiteral("001");
        clearTables();
        // the diseases the scenario's categories name (other tests set lists of their own)
        testdb::exec("insert into BM_PYBZBM (BZDM00, BZMC00, JCXMLB) values ('MT001', '高血压', '1'), ('MT004', '恶性肿瘤(放化疗)', '3')"
                     " on conflict (BZDM00) do update set BZMC00 = excluded.BZMC00");
        DialogHook::activate();
        DialogHook::clear();
    }
    void TearDown() override {
        DialogHook::clear();
        HnHisBridgeLibrary().setPath(QString());
        districtbridges::Reset();
        SchemeBridges().HnHisBridgeReady = false;
        SetSchemeBridges(nullptr);
        unsetenv("KAVREL_HNHIS_DIR");
        SetProgramFolder(savedFolder_);
        LoginSession = savedSession_;
        testdb::exec("drop trigger if exists kvt_refuse_delete on SF_XEXMMX; drop function if exists kvt_refuse_delete()");
        clearTables();
        DbTest::TearDown();
    }
    static void clearTables() { testdb::exec("delete from SF_XEXMHZ; delete from SF_XEXMMX; delete from SF_PYJJXX"); }
    void copySettings(const QList<QPair<QString, QString>>& edits = {}) { insurance_fixture::WriteEmployeeSettings(program_, edits); }
    void setScenario(const QString& extra) { insurance_fixture::WriteEmployeeScenario(sim_, extra); }
    QStringList runs(const char* function) const {
        QFile f(sim_.file("hnhisbridge-sim.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll())
            .split('\n', Qt::SkipEmptyParts)
            .filter(QRegularExpression(QStringLiteral("^RunInstance .*FUNCNO=%1").arg(QLatin1String(function))));
    }
    static QStringList boxes() {
        QStringList r;
        for (const DialogHook::Shown& s : DialogHook::shown())
            if (s.kind != u"input") r << s.text;
        return r;
    }
    TempFolder program_, sim_;
    QString savedFolder_;
    TLoginSession savedSession_;
};

// A new hand-over: pending before 2201, then its number, summary and detail stored; the window
// lists it with the categories ending in 合计 and the detail numbered in class and settlement order.
TEST_F(Handover, ANewHandoverStoresTheSchemesSummaryAndDetail) {
    setScenario("[f2201]\nJJYWH=JJ202601");
    TfrmMZSF_XEXMFYHZXX w;
    EXPECT_FALSE(w.btnPrint->isEnabled());  // nothing handed over yet
    EXPECT_FALSE(w.btnCXJJYWH->isEnabled());
    EXPECT_FALSE(w.btnSBBMXB->isEnabled());
    DialogHook::pushAnswer(QStringLiteral("20260131"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select concat_ws(',', JJYWH, JZLB00, JJJZRQ, ZT0000, CZY000) from SF_PYJJXX"), "JJ202601,13,20260131,F,1");
    // independent sums of what the scenario gave
    EXPECT_EQ(q("select concat_ws(',', count(*), sum(SQJJBFJE), sum(ZZRC)) from SF_XEXMHZ where JJYWH = 'JJ202601'"), "2,261.30,4");
    EXPECT_EQ(q("select string_agg(XH::text, ',' order by XH) from SF_XEXMMX"), "1,2,3,4,5,6");
    ASSERT_EQ(w.qryHZ->RecordCount(), 3);
    EXPECT_EQ(w.qryHZ->DisplayText(0, "BZMC00"), "高血压");
    EXPECT_EQ(w.qryHZ->DisplayText(2, "BZMC00"), "合计");
    EXPECT_EQ(w.qryHZ->DisplayText(2, "SQJJBFJE"), "261.30");
    EXPECT_EQ(w.qryHZ->DisplayText(2, "JJYWH"), "JJ202601");
    ASSERT_EQ(w.qryMX->RecordCount(), 6);
    // numbered rows of a class first, the one without a settlement number after them unnumbered
    QStringList order;
    for (int r = 0; r < 6; ++r) order << w.qryMX->DisplayText(r, "ZGLB") + ":" + w.qryMX->DisplayText(r, "XH");
    EXPECT_EQ(order.join(' '), "1:1 1:2 1:3 1:4 2:5 2:");
    EXPECT_EQ(w.qryMX->DisplayText(4, "ZGLBMC"), "退休");
    // the detail's captions as the scheme means them
    auto title = [&](TDBGridEh* g, const char* field) {
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->Columns(i)->FieldName() == QLatin1String(field)) return g->Columns(i)->Title();
        return QString();
    };
    EXPECT_EQ(title(w.dbgMX, "ZFJE"), "自付金额");
    EXPECT_EQ(title(w.dbgMX, "TCJZJE"), "基本统筹金额");
    EXPECT_TRUE(w.btnPrint->isEnabled());
    EXPECT_TRUE(w.btnCXJJYWH->isEnabled());
    // the desk cannot write the hand-over's tables itself
    for (const char* table : {"SF_PYJJXX", "SF_XEXMHZ", "SF_XEXMMX"})
        EXPECT_EQ(q(QStringLiteral("select has_table_privilege('kavrel_desk', '%1', 'INSERT') or has_table_privilege('kavrel_desk', '%1', 'DELETE')")
                        .arg(QLatin1String(table))),
                  "0")
            << table;
}

// A hand-over made while the desk's own charge is open: stored and committed for every desk on the
// short units, the charge neither committed nor ended by it.
TEST_F(Handover, AHandoverBesideAnOpenChargeLeavesTheChargeOpen) {
    setScenario("[f2201]\nJJYWH=JJ202602");
    const QString before = q("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 973004");
    ExecSql(QStringLiteral("update BM_BRXXB0 set BRDH00 = 'charging' where BRID00 = 973004"));  // the charge's first write
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20260228"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select ZT0000 from SF_PYJJXX where JJYWH = 'JJ202602'"), "F");
    EXPECT_EQ(q("select count(*) from SF_XEXMHZ where JJYWH = 'JJ202602'") + "|" + q("select count(*) from SF_XEXMMX where JJYWH = 'JJ202602'"),
              "2|6");
    EXPECT_EQ(q("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 973004"), before) << "the charge is not committed";
    DbQuery own(&dm().DBHis);
    own.SetSql(QStringLiteral("select BRDH00 from BM_BRXXB0 where BRID00 = 973004"));
    own.Open();
    EXPECT_EQ(own.Field(0).AsString(), "charging") << "the charge is still open";
    ExecSql(QStringLiteral("RollBack"));
    EXPECT_EQ(q("select coalesce(BRDH00, '-') from BM_BRXXB0 where BRID00 = 973004"), before);
    EXPECT_EQ(q("select count(*) from SF_XEXMMX where JJYWH = 'JJ202602'"), "6") << "the charge's rollback keeps the hand-over";
}

// A cut-off that is no day is asked again; cancelling the question sends nothing.
TEST_F(Handover, ACutoffThatIsNoDayIsAskedAgain) {
    for (const char* bad : {"2024-13-45", "20240230", "", "2024013"}) EXPECT_FALSE(ValidCutoff(QLatin1String(bad))) << bad;
    EXPECT_TRUE(ValidCutoff("20240229"));
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("2024-13-45"));
    DialogHook::pushAnswer(QStringLiteral("20240230"));
    DialogHook::pushAnswer(QStringLiteral(" "));
    w.btn2201->click();  // the fourth question is cancelled
    int asked = 0;
    for (const DialogHook::Shown& s : DialogHook::shown()) asked += s.kind == u"input";
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(boxes(), QStringList(3, "请输入有效的统计截止日期(yyyymmdd)!"));
    EXPECT_TRUE(runs("2201").isEmpty());
    EXPECT_EQ(q("select count(*) from SF_PYJJXX"), "0");
}

// The scheme refusing 2201 leaves nothing; 2205 failing after 2201 leaves the hand-over listed
// with nothing half stored, and a fetch once the scheme answers completes it.
TEST_F(Handover, TheSchemesFailuresLeaveNothingUnknownOrHalfStored) {
    {
        setScenario("[f2201]\nrun=0");
        TfrmMZSF_XEXMFYHZXX w;
        DialogHook::pushAnswer(QStringLiteral("20260131"));
        w.btn2201->click();
        EXPECT_TRUE(boxes().contains("在进行费用汇总统计时出错"));
        EXPECT_EQ(q("select count(*) from SF_PYJJXX"), "0");
    }
    DialogHook::clear();
    for (const char* failing : {"[f2205.1]\nrun=0", "[f2205.2]\nrun=0"}) {
        SCOPED_TRACE(failing);
        clearTables();
        DialogHook::clear();
        setScenario(QStringLiteral("[f2201]\nJJYWH=JJ202602\n") + QLatin1String(failing));
        TfrmMZSF_XEXMFYHZXX w;
        DialogHook::pushAnswer(QStringLiteral("20260228"));
        w.btn2201->click();
        EXPECT_TRUE(boxes().contains(QString::fromUtf8(failing).contains("2205.1") ? "限额项目费用汇总信息取汇总信息时出错"
                                                                                 : "限额项目费用汇总信息取明细时出错"))
            << boxes().join('|').toStdString();
        EXPECT_EQ(q("select concat_ws(',', JJYWH, ZT0000) from SF_PYJJXX"), "JJ202602,N");
        EXPECT_EQ(q("select (select count(*) from SF_XEXMHZ) + (select count(*) from SF_XEXMMX)"), "0");
        ASSERT_EQ(w.qryJJYWH->RecordCount(), 1);
        EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "未取得汇总");
        // the scheme answers again: the re-fetch stores both lists
        setScenario("[f2201]\nJJYWH=JJ202602");
        DialogHook::clear();
        w.btnSBBMXB->click();
        EXPECT_TRUE(boxes().contains("重新生成限额项目费用汇总信息成功!"));
        EXPECT_EQ(q("select concat_ws(',', (select count(*) from SF_XEXMHZ), (select count(*) from SF_XEXMMX),"
                    " (select ZT0000 from SF_PYJJXX))"),
                  "2,6,F");
    }
}

// Field names of a 2205 dataset outside the table's columns are refused and nothing is stored.
TEST_F(Handover, DatasetFieldsOutsideTheTablesAreRefused) {
    copySettings({{QStringLiteral("PARAM3=SFZHM"), QStringLiteral("PARAM3=SFZHM;drop")}});
    setScenario("[f2201]\nJJYWH=JJ202603");
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20260331"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().join('|').contains("医保返回的字段SFZHM;drop不是明细表的字段,未保存。")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select (select count(*) from SF_XEXMHZ) + (select count(*) from SF_XEXMMX)"), "0");
    EXPECT_EQ(q("select ZT0000 from SF_PYJJXX"), "N");
}

// A number the scheme gives that is on file already is refused; the hand-over stays pending,
// listed first, and is completed with the number the operator has from the scheme.
TEST_F(Handover, ADuplicateNumberLeavesThePendingHandoverListed) {
    testdb::exec("insert into SF_PYJJXX (JJYWH, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)"
                 " values ('JJOLD', '20251231', '20260101', '08:00:00', 1, 'F')");
    // another employee hand-over class may hold the same number beside it, and is not listed here
    testdb::exec("insert into SF_PYJJXX (JJYWH, JZLB00, JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000)"
                 " values ('JJOLD', '22', '20251231', '20260101', '08:00:00', 1, 'F')");
    setScenario("[f2201]\nJJYWH=JJOLD");
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20260430"));
    w.btn2201->click();
    EXPECT_TRUE(boxes().join('|').contains("交接业务号JJOLD已经存在!")) << boxes().join('|').toStdString();
    ASSERT_EQ(w.qryJJYWH->RecordCount(), 2);
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "等待医保返回");
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "JJJZRQ"), "20260430");
    // the operator types the number the scheme's office gives: completed and fetched
    DialogHook::clear();
    DialogHook::pushAnswer(QStringLiteral("JJ202604"));
    w.btnSBBMXB->click();
    EXPECT_EQ(q("select concat_ws(',', JJYWH, ZT0000) from SF_PYJJXX where JJJZRQ = '20260430'"), "JJ202604,F");
    EXPECT_EQ(q("select count(*) from SF_XEXMMX where JJYWH = 'JJ202604'"), "6");
}

// A desk that dies after the scheme made the hand-over: the pending record was committed before
// 2201 went out, so the next opening lists it.
class WatchingBridges : public ISchemeBridges {
public:
    bool CallHnHisFunction(int index, TBridgeParams& params, int last, QString& result) override {
        if (!params.isEmpty() && params[0].second == u"2201")
            pendingSeen = testdb::scalar("select count(*) from SF_PYJJXX where ZT0000 = 'P' and JJYWH is null").toInt();
        return ISchemeBridges::CallHnHisFunction(index, params, last, result);
    }
    int pendingSeen = -1;
};

TEST_F(Handover, TheHandoverIsOnFileBeforeTheSchemeIsAsked) {
    WatchingBridges bridges;
    SetSchemeBridges(&bridges);
    setScenario("[f2201]\nJJYWH=JJ202605");
    ASSERT_TRUE(TLimitedHandover::ReadyBridge());
    QString number;
    EXPECT_TRUE(TLimitedHandover::Create("20260531", number));
    EXPECT_EQ(bridges.pendingSeen, 1);  // seen from another session while the scheme works
    // what a killed desk leaves: the row as it stood then; the next window lists it
    testdb::exec("insert into SF_PYJJXX (JJJZRQ, CZRQ00, CZSJ00, CZY000, ZT0000) values ('20260630', '20260701', '08:00:00', 1, 'P')");
    TfrmMZSF_XEXMFYHZXX w;
    ASSERT_EQ(w.qryJJYWH->RecordCount(), 2);
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "等待医保返回");
    EXPECT_TRUE(w.btnCXJJYWH->isEnabled());
    // the scheme made none: dropped after the operator confirms
    DialogHook::pushAnswer(QString());   // no number
    DialogHook::pushAnswer(true);        // yes, the scheme made none
    w.btnCXJJYWH->click();
    EXPECT_EQ(q("select count(*) from SF_PYJJXX where JJJZRQ = '20260630'"), "0");
    SetSchemeBridges(nullptr);
}

// Two desks on one cut-off: the second cannot take the cut-off while the first's unit holds it,
// and is refused once it is made.
TEST_F(Handover, TwoDesksOnOneCutoffMakeOneHandover) {
    DbConnection first(QStringLiteral("kvt-first"), DbConnection::Mode::Transactional);
    first.open(testdb::clusterParams(q("select current_database()"), QStringLiteral("kvt-first")));
    first.execute(QStringLiteral("call SP_SF_JJXX_ADD('XEXM', '20260731')"), {}, false);  // open, not committed
    DbConnection second(QStringLiteral("kvt-second"), DbConnection::Mode::AutoCommit);
    second.open(testdb::clusterParams(q("select current_database()"), QStringLiteral("kvt-second")));
    second.execute(QStringLiteral("set lock_timeout = '200ms'"), {}, false);
    EXPECT_THROW(second.execute(QStringLiteral("call SP_SF_JJXX_ADD('XEXM', '20260731')"), {}, false), EDatabaseError);
    first.commit();
    const DbResult r = second.execute(QStringLiteral("call SP_SF_JJXX_ADD('XEXM', '20260731')"), {}, true);
    ASSERT_FALSE(r.rows.isEmpty());
    EXPECT_TRUE(r.rows.first().value(1).toString().contains("已有费用汇总统计")) << r.rows.first().value(1).toString().toStdString();
    EXPECT_EQ(q("select count(*) from SF_PYJJXX where JJJZRQ = '20260731'"), "1");
    first.close();
    second.close();
}

// A cancel the scheme made but the local delete did not: reported, listed as cancelled at the
// scheme, and the delete retried without asking the scheme again. The number goes bound.
TEST_F(Handover, ACancelWhoseLocalDeleteFailsIsListedAndRetried) {
    setScenario("[f2201]\nJJYWH=JJ'07");
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20260731"));
    w.btn2201->click();
    ASSERT_EQ(q("select ZT0000 from SF_PYJJXX where JJYWH = 'JJ''07'"), "F");
    testdb::exec("create function kvt_refuse_delete() returns trigger language plpgsql as $$"
                 " begin raise exception 'disk full'; end $$;"
                 "create trigger kvt_refuse_delete before delete on SF_XEXMMX for each row execute function kvt_refuse_delete()");
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_TRUE(boxes().join('|').contains("本地记录删除失败")) << boxes().join('|').toStdString();
    EXPECT_FALSE(boxes().contains("取消费用汇总统计成功！"));
    EXPECT_EQ(q("select ZT0000 from SF_PYJJXX where JJYWH = 'JJ''07'"), "C");
    EXPECT_EQ(q("select count(*) from SF_XEXMMX"), "6");  // the unit's delete undone whole
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "医保已取消");
    testdb::exec("drop trigger kvt_refuse_delete on SF_XEXMMX");
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_TRUE(boxes().contains("取消费用汇总统计成功！"));
    EXPECT_EQ(runs("2204").size(), 1);
    EXPECT_EQ(q("select (select count(*) from SF_PYJJXX) + (select count(*) from SF_XEXMHZ) + (select count(*) from SF_XEXMMX)"), "0");
    EXPECT_FALSE(w.btnPrint->isEnabled());
}

// The declaration's page: the period of a January cut-off without a leading zero, the hospital,
// the number, the categories and their total, the amount claimed in words.
TEST_F(Handover, TheDeclarationPrintsTheMonthAndTheClaimInWords) {
    setScenario("[f2201]\nJJYWH=JJ202601");
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20260131"));
    w.btn2201->click();
    EXPECT_EQ(PeriodText("20260131"), "2026年1月");
    EXPECT_EQ(PeriodText("20261130"), "2026年11月");
    const ReportDocument pages = PreviewedPages([&] { w.btnPrint->click(); });
    ASSERT_GT(pages.pageCount(), 0);
    pages.writePdf(QStringLiteral("/tmp/b73-declaration.pdf"));  // for looking at
    SaveWindowShot(w, "b73-handover.png");
    const QString all = AllPageTexts(pages);
    for (const char* text : {"广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特限额项目）", "2026年1月",
                             "定点医疗机构名称:（盖章） 示范市第一人民医院", "交接业务号：JJ202601", "高血压", "合计", "261.30",
                             "申请拨付金额合计（大写）：贰佰陆拾壹元叁角整", "制表人：演示收费员", "注：1、此表由医院电脑系统打印"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << "\n" << all.toStdString();
}

// The detail page prints through the default template the parameter names: the hand-over as the
// master, its rows as the detail, the number bound whatever it holds.
struct TemplateSeen {
    bool found = false;
    QString name, number;
    int masters = -1, details = -1;
};
TemplateSeen g_seen;
void recordTemplate(TFrm_Tpl_Preview& w) {
    g_seen.found = w.Template.Found;
    g_seen.name = w.Template.F_NameCn;
    g_seen.masters = w.Template.MainData.RecordCount();
    w.Template.MainData.First();
    g_seen.number = w.Template.MainData.FieldText(QStringLiteral("JJYWH"));
    g_seen.details = w.Template.GridData.RecordCount();
}

TEST_F(Handover, TheDetailPrintsThroughItsDefaultTemplate) {
    setScenario("[f2201]\nJJYWH=JJ'08");
    TfrmMZSF_XEXMFYHZXX w;
    DialogHook::pushAnswer(QStringLiteral("20260831"));
    w.btn2201->click();
    ASSERT_EQ(q("select ZT0000 from SF_PYJJXX where JJYWH = 'JJ''08'"), "F");
    LoginSession.SystemCode = QStringLiteral("4");
    // a new database's "0" (no template of the site's own) and the demo hospital's id alike
    const QString demo = q("select VALUE0 from XT_XTCS00 where NAME00 = 'SF_XEXMHZMXBZDY'");
    for (const QString& id : {QStringLiteral("0"), QString(), demo}) {
        SCOPED_TRACE(id.toStdString());
        Tparameter cache;
        cache.append({QStringLiteral("SF_XEXMHZMXBZDY"), id});
        Tparameter* saved = LoginSession.ParamCache;
        LoginSession.ParamCache = &cache;
        w.PageControl1->setCurrentIndex(1);
        g_seen = TemplateSeen();
        SetTemplatePreviewShower(&recordTemplate);
        w.btnPrint->click();
        SetTemplatePreviewShower(nullptr);
        LoginSession.ParamCache = saved;
        EXPECT_TRUE(g_seen.found);
        EXPECT_EQ(g_seen.name, "限额项目费用明细表");
        EXPECT_EQ(g_seen.masters, 1);
        EXPECT_EQ(g_seen.number, "JJ'08");
        EXPECT_EQ(g_seen.details, 6);
    }
}

// With one hospital on file the declaration names it whatever the login department's id.
TEST_F(Handover, OneHospitalOnFileIsTheDeclarationsHospital) {
    LoginSession.DeptHospitalId = QStringLiteral("nowhere");
    testdb::exec("create table kvt_yyxx as select * from XT_YYXX00; delete from XT_YYXX00 where YYID00 <> '001'");
    EXPECT_EQ(HospitalFullName(), "示范市第一人民医院");
    testdb::exec("insert into XT_YYXX00 select * from kvt_yyxx where YYID00 <> '001'; drop table kvt_yyxx");
    EXPECT_EQ(HospitalFullName(), "");
}

}  // namespace test_limitedhandover
