// The employee scheme's radiotherapy and chemotherapy check hand-over against the employee bridge
// simulator and the demo's si.ini: 2201 with the checks' statistics class, the summary and detail
// from 8410, the rows stored as the scheme gave them, a hand-over without summary rows, the
// scheme's failures and refusals leaving nothing half stored, a cancel, and the two declaration
// sheets without an amount line.
#include "employeebridgefixture.h"
#include "foundation/db/datamodule.h"
#include "foundation/ui/dbgrid.h"
#include "insurance/checkhandovers.h"
#include "insurance/limitedhandover.h"
#include "printing/printgrid.h"
#include "windowshot.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace test_checkhandovers {

using namespace handover;

QString q(const QString& sql) { return testdb::scalar(sql); }

class CheckHandover : public employee_bridge_fixture::EmployeeBridgeTest {
protected:
    void SetUp() override {
        EmployeeBridgeTest::SetUp();
        // the demo's hand-overs come back after the test
        kept_ = std::make_unique<testdb::KeptTables>(QStringList{"SF_PYJJXX", "SF_FHXMHZ", "SF_FHXMMX"});
        clearTables();
        scenario(QStringLiteral("[f2201]\nJJYWH=PYFH202611"));
    }
    void TearDown() override {
        testdb::exec("drop trigger if exists kvt_mark_fails on SF_PYJJXX; drop function if exists kvt_mark_fails()");
        clearTables();
        kept_.reset();
        EmployeeBridgeTest::TearDown();
    }
    static void clearTables() { testdb::exec("delete from SF_FHXMHZ; delete from SF_FHXMMX; delete from SF_PYJJXX where JZLB00 = '22'"); }
    // The pairs sent to a function, as the simulator journals them.
    QString sent(const char* function) const {
        return journalLines(QStringLiteral("PutParam ")).filter(QStringLiteral("FUNCNO=%1").arg(QLatin1String(function))).join('|');
    }
    void request(THandoverWindow& w, const char* cutoff = "20261130") {
        DialogHook::pushAnswer(QString::fromLatin1(cutoff));
        w.btn2201->click();
    }
    struct Exported {
        QString title, header, note1, note2;
    };
    Exported exportSheet(THandoverWindow& w, int page, const QString& pdf) {
        w.PageControl1->setCurrentIndex(page);
        Exported e;
        DialogHook::pushDriver([&](QWidget* d) {
            if (auto* p = qobject_cast<TfrmPrintGrid*>(d)) {
                e = {p->Input.Title, p->Input.SubTitle, p->Input.Note1, p->Input.Note2};
                EXPECT_TRUE(p->Sheet.ToPrintedDocument().writePdf(pdf));  // for looking at
                p->reject();
            }
        });
        w.btnTSDY->click();
        return e;
    }
    std::unique_ptr<testdb::KeptTables> kept_;
};

// A new hand-over: 2201 with statistics class 2 and the cut-off only, the pending record completed
// with the scheme's number on the 24-hour clock, both 8410 calls, the rows stored as given (no
// display formats), the detail numbered in reply order; the limited-items window does not list it.
TEST_F(CheckHandover, ACheckHandoverIsStoredAndShownAsTheSchemeGaveIt) {
    TfrmMZSF_FHXMFYHZXX w;
    EXPECT_EQ(w.windowTitle(), "放化疗检查项目费用汇总信息");
    EXPECT_EQ(w.GroupBox1->objectName(), "grp2");
    EXPECT_EQ(w.dbgJJYWH->objectName(), "dbgrd1");
    EXPECT_EQ(w.PageControl1->objectName(), "pgc1");
    EXPECT_EQ(w.dbgHZ->objectName(), "dbgrdSBB");
    EXPECT_EQ(w.dbgMX->objectName(), "dbgrdMXB");
    EXPECT_EQ(w.PageControl1->tabText(0), "医疗费用汇总表");
    EXPECT_EQ(w.PageControl1->tabText(1), "医疗费用明细表");
    EXPECT_EQ(w.btnSBBMXB->text(), "重新生成放化疗检查项目费用汇总及明细信息");
    for (QPushButton* b : {w.btnPrint, w.btnCXJJYWH, w.btnSBBMXB}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    request(w, " 20261130 ");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_TRUE(sent("2201").contains("TJLB=2 TJJZRQ=20261130")) << sent("2201").toStdString();
    EXPECT_FALSE(sent("2201").contains("JZLB")) << sent("2201").toStdString();
    EXPECT_TRUE(sent("8410").contains("JJYWH=PYFH202611 BBLB=1")) << sent("8410").toStdString();
    EXPECT_TRUE(sent("8410").contains("JJYWH=PYFH202611 BBLB=2")) << sent("8410").toStdString();
    EXPECT_EQ(q("select concat_ws(',', JJYWH, JZLB00, JJJZRQ, ZT0000, CZY000, CZRQ00 = to_char(current_date, 'YYYYMMDD'),"
                " CZSJ00 ~ '^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$') from SF_PYJJXX where JZLB00 = '22'"),
              "PYFH202611,22,20261130,F,1,t,t");
    EXPECT_EQ(q("select concat_ws(',', count(*), sum(SQJJBFJE), sum(ZYRC), min(JJYWH), min(YYBH)) from SF_FHXMHZ"),
              "2,1476.85,4,PYFH202611,440126001");
    EXPECT_EQ(q("select string_agg(XH || ':' || ZGXM || ':' || TCJZJE, ' ' order by XH) from SF_FHXMMX where JJYWH = 'PYFH202611'"),
              "1:林放疗:688.00 2:林放疗:512.00 3:黄门特:147.00 4:黄门特:129.85");
    ASSERT_EQ(w.qryHZ->RecordCount(), 2);
    EXPECT_EQ(w.qryHZ->DisplayText(0, "YLFYZE"), "1500.00");  // as stored, no display format
    ASSERT_EQ(w.qryMX->RecordCount(), 4);
    EXPECT_EQ(w.qryMX->DisplayText(3, "JZJLH"), "PYJZ9857105");
    for (QPushButton* b : {w.btnPrint, w.btnCXJJYWH, w.btnSBBMXB}) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    DialogHook::clear();
    w.btnPrint->click();  // nothing of its own to do
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    SaveWindowShot(w, "c85-check-handover.png");
    // the limited items' window keeps to its own class of the same table
    TfrmMZSF_XEXMFYHZXX limited;
    for (int r = 0; r < limited.qryJJYWH->RecordCount(); ++r) EXPECT_NE(limited.qryJJYWH->DisplayText(r, "JJYWH"), "PYFH202611");
    // the desk cannot write the tables itself
    for (const char* table : {"SF_FHXMHZ", "SF_FHXMMX"})
        EXPECT_EQ(q(QStringLiteral("select has_table_privilege('kavrel_desk', '%1', 'INSERT') or has_table_privilege('kavrel_desk', '%1', 'DELETE')")
                        .arg(QLatin1String(table))),
                  "0")
            << table;
}

// Both sheets: the header with the hospital's short name and the number, the titles of the checks,
// no amount line, the server's date and the signatures; a hand-over without summary rows still
// stores its detail and its summary sheet has the date line alone.
TEST_F(CheckHandover, TheSheetsHaveNoAmountLineAndAHandoverWithoutSummaryRowsKeepsItsDetail) {
    const QString signature = "制表日期:" + q("select to_char(current_date, 'YYYY-MM-DD')") + "     复核人:          单位负责人:          ";
    TfrmMZSF_FHXMFYHZXX w;
    request(w);
    const Exported sum = exportSheet(w, 0, QStringLiteral("/tmp/c85-check-declaration.pdf"));
    EXPECT_EQ(sum.title, "广州市番禺区医疗保险定点医疗机构医疗费月结申报表（门特放化疗检查）");
    EXPECT_EQ(sum.header, "定点医疗机构名称：番禺示范医院  交接业务号:PYFH202611   单位：元");
    EXPECT_TRUE(sum.note1.isEmpty()) << sum.note1.toStdString();
    EXPECT_EQ(sum.note2, signature);
    const Exported detail = exportSheet(w, 1, QStringLiteral("/tmp/c85-check-detail.pdf"));
    EXPECT_EQ(detail.title, "广州市番禺区医疗保险定点医疗机构医疗费用明细表（门特放化疗检查）");
    EXPECT_TRUE(detail.note1.isEmpty());
    EXPECT_EQ(detail.note2, signature);

    clearTables();
    scenario(QStringLiteral("[f2201]\nJJYWH=PYFH202612\n[f8410.PYFH202612.1]\nrun=1"));
    TfrmMZSF_FHXMFYHZXX empty;
    request(empty, "20261231");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select (select count(*) from SF_FHXMHZ) || '/' || (select count(*) from SF_FHXMMX) || '/' ||"
                " (select ZT0000 from SF_PYJJXX where JZLB00 = '22')"),
              "0/4/F");
    EXPECT_EQ(empty.qryHZ->RecordCount(), 0);
    const Exported none = exportSheet(empty, 0, QStringLiteral("/tmp/c85-check-declaration-empty.pdf"));
    EXPECT_TRUE(none.note1.isEmpty());
    EXPECT_EQ(none.note2, signature);
}

// What goes wrong while fetching leaves nothing of the fetch stored and the hand-over listed: the
// summary or the detail call refused (each window's own message), a field outside the table, an
// amount that is no number.
TEST_F(CheckHandover, AFailedFetchStoresNothingAndKeepsTheHandoverListed) {
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> settings;
        const char* extra;
        const char* message;
    };
    const Case cases[] = {
        {"summary refused", {}, "[f8410.PYFH202611.1]\nrun=0", "限额项目费用汇总信息取汇总信息时出错"},
        {"detail refused", {}, "[f8410.PYFH202611.2]\nrun=0", "放化疗检查费用汇总取明细时出错"},
        {"unknown field", {{"PARAM7=CYZD\r\n", "PARAM7=CYZDX\r\n"}}, "",
         "生成医疗费用明细表时出错：医保返回的字段CYZDX不是明细表的字段,未保存。"},
        {"amount not a number", {},
         "[f8410.PYFH202611.1]\nDS_FHHZ.1=JJYWH=|YYBH=440126001|ZGLB=1|ZYRC=2|ZYRS=1|ZYCR=0|YLFYZE=1,500.00|ZFJE=0|QFJE=0"
         "|JBYLFDZF=300.00|JBYLTCZF=1200.00|DBRS=0|DBRC=0|BCYLFDZF=0|BCYLTCZF=0|SQJJBFJE=1200.00",
         "生成医疗费用申报表时出错：医保返回的汇总或明细数据不合法,未保存!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        DialogHook::clear();
        insurance_fixture::WriteEmployeeSettings(program_, c.settings);
        restartBridge();
        scenario(QStringLiteral("[f2201]\nJJYWH=PYFH202611\n") + QString::fromUtf8(c.extra));
        TfrmMZSF_FHXMFYHZXX w;
        request(w);
        EXPECT_TRUE(boxes().contains(QString::fromUtf8(c.message))) << boxes().join('|').toStdString();
        EXPECT_EQ(q("select (select count(*) from SF_FHXMHZ) + (select count(*) from SF_FHXMMX)"), "0");
        ASSERT_EQ(w.qryJJYWH->RecordCount(), 1);
        EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "未取得汇总");
    }
    // once the scheme answers, fetching again stores both lists
    insurance_fixture::WriteEmployeeSettings(program_);
    restartBridge();
    scenario(QStringLiteral("[f2201]\nJJYWH=PYFH202611"));
    TfrmMZSF_FHXMFYHZXX w;
    DialogHook::clear();
    w.btnSBBMXB->click();
    EXPECT_EQ(boxes(), QStringList{"重新生成放化疗检查费用汇总信息成功!"});
    EXPECT_EQ(q("select (select count(*) from SF_FHXMHZ) || '/' || (select count(*) from SF_FHXMMX)"), "2/4");
}

// A cut-off that is no day is asked again; a month already handed over is refused before 2201; a
// cancel the scheme refuses changes nothing; a cancel it accepts removes the hand-over here, and the
// scheme refuses the cancelled number from then on.
TEST_F(CheckHandover, CutoffsAndCancels) {
    TfrmMZSF_FHXMFYHZXX w;
    for (const char* bad : {"2024-01-31", "abc", "20240230"}) DialogHook::pushAnswer(QString::fromLatin1(bad));
    w.btn2201->click();  // the fourth question is cancelled
    EXPECT_EQ(boxes(), QStringList(3, "请输入有效的统计截止日期(yyyymmdd)!"));
    EXPECT_TRUE(runs("2201").isEmpty());
    request(w);
    ASSERT_EQ(q("select ZT0000 from SF_PYJJXX where JZLB00 = '22'"), "F");
    DialogHook::clear();
    request(w);
    EXPECT_TRUE(boxes().join('|').contains("截止日期20261130已有费用汇总统计(交接业务号PYFH202611),不能再生成!"))
        << boxes().join('|').toStdString();
    EXPECT_EQ(runs("2201").size(), 1);

    scenario(QStringLiteral("[f2201]\nJJYWH=PYFH202611\n[f2204]\nrun=0\n[fail]\nmessage=交接业务已上报,不能取消"));
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_TRUE(boxes().join('|').contains("交接业务已上报,不能取消")) << boxes().join('|').toStdString();
    EXPECT_FALSE(boxes().contains("取消费用汇总统计成功！"));
    EXPECT_EQ(q("select ZT0000 || (select count(*) from SF_FHXMMX) from SF_PYJJXX where JZLB00 = '22'"), "F4");

    scenario(QStringLiteral("[f2201]\nJJYWH=PYFH202611"));
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_EQ(boxes(), QStringList{"取消费用汇总统计成功！"});
    EXPECT_EQ(q("select (select count(*) from SF_PYJJXX where JZLB00 = '22') + (select count(*) from SF_FHXMHZ) +"
                " (select count(*) from SF_FHXMMX)"),
              "0");
    EXPECT_EQ(w.qryJJYWH->RecordCount(), 0);
    EXPECT_FALSE(w.btnCXJJYWH->isEnabled());
    // the scheme holds the number cancelled: a late fetch of it is refused there
    DialogHook::clear();
    EXPECT_FALSE(THandoverRun(checkhandovers::Kind()).FetchSummaryAndDetails(QStringLiteral("PYFH202611")));
    EXPECT_TRUE(boxes().join('|').contains("交接业务号PYFH202611已取消")) << boxes().join('|').toStdString();
}

// The scheme accepting a cancel while this side fails right after: the hand-over was marked as a
// cancel asked before 2204, so it is listed 取消待确认, not fetched again; the next cancel asks the
// scheme once more, and when the scheme refuses the number the operator says whether the scheme's
// office has it cancelled: No puts it back as it was, Yes completes the cancel here.
TEST_F(CheckHandover, ACancelTheSchemeAcceptedIsNotTakenForALiveHandover) {
    TfrmMZSF_FHXMFYHZXX w;
    request(w);
    ASSERT_EQ(q("select ZT0000 from SF_PYJJXX where JZLB00 = '22'"), "F");
    testdb::exec("create function kvt_mark_fails() returns trigger language plpgsql as $$"
                 " begin if new.ZT0000 = 'C' then raise exception 'connection lost'; end if; return new; end $$;"
                 "create trigger kvt_mark_fails before update on SF_PYJJXX for each row execute function kvt_mark_fails()");
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_TRUE(boxes().join('|').contains("但本地记录未能标记")) << boxes().join('|').toStdString();
    EXPECT_FALSE(boxes().contains("取消费用汇总统计成功！"));
    EXPECT_EQ(runs("2204").size(), 1);
    EXPECT_EQ(q("select ZT0000 || (select count(*) from SF_FHXMMX) from SF_PYJJXX where JZLB00 = '22'"), "X4");
    EXPECT_EQ(w.qryJJYWH->DisplayText(0, "ZTMC00"), "取消待确认");
    // not fetched while the cancel is unconfirmed
    DialogHook::clear();
    w.btnSBBMXB->click();
    EXPECT_EQ(boxes(), QStringList{"该交接业务的取消尚未确认,请再次取消。"});
    EXPECT_EQ(runs("8410").size(), 2);
    testdb::exec("drop trigger kvt_mark_fails on SF_PYJJXX");
    // asked again: the scheme refuses the number it has cancelled; "No" leaves the hand-over as it was
    DialogHook::clear();
    w.btnCXJJYWH->click();
    EXPECT_EQ(runs("2204").size(), 2);
    EXPECT_TRUE(boxes().join('|').contains("交接业务号PYFH202611已取消")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select ZT0000 from SF_PYJJXX where JZLB00 = '22'"), "F");
    // unconfirmed once more: one question, and "Yes" completes the cancel here
    testdb::exec("update SF_PYJJXX set ZT0000 = 'X' where JZLB00 = '22'");
    w.LoadHandovers();
    DialogHook::clear();
    DialogHook::pushAnswer(true);
    w.btnCXJJYWH->click();
    int asked = 0;
    for (const DialogHook::Shown& s : DialogHook::shown()) asked += s.kind == u"question";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes().contains("取消费用汇总统计成功！")) << boxes().join('|').toStdString();
    EXPECT_EQ(q("select (select count(*) from SF_PYJJXX where JZLB00 = '22') + (select count(*) from SF_FHXMHZ) +"
                " (select count(*) from SF_FHXMMX)"),
              "0");
}

}  // namespace test_checkhandovers
