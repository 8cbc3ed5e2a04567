// The railway catalogue window, the disease mapping and the insured-person query against the
// railway interface's simulator: what each sends (the simulator's journal), what it stores and
// what it shows; opened from their menu entries.
#include "foundation/session.h"
#include "foundation/text/gbk.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/inputeditbde.h"
#include "foundation/ui/messages.h"
#include "insurance/hginterface.h"
#include "insurance/railwaycatalogue.h"
#include "insurance/railwaydiseasemap.h"
#include "insurance/railwayperson.h"
#include "platform/hginterface/hginterface.h"
#include "shell/mainwindow.h"
#include "menuentries.h"
#include "menusession.h"
#include "shownboxes.h"
#include "testdb.h"
#include "windowshot.h"
#include "railwaysim.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace test_railwaycatalogue {
namespace {

// The railway bridge over the simulator with the demo's gtyb.ini and scenario.
class RailwayFixture : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sim = std::make_unique<TRailwaySim>();
        DialogHook::activate();
        DialogHook::clear();
        LoginSession.LoginId = QStringLiteral("DEMO");
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        testdb::exec("truncate BM_YBSFXM_GTYB; delete from BM_PPXX00_GTYB");
    }
    void TearDown() override {
        sim.reset();
        DialogHook::clear();
        testdb::exec("truncate BM_YBSFXM_GTYB; delete from BM_PPXX00_GTYB");
        DbTest::TearDown();
    }
    void scenario(const QByteArray& extra = QByteArray()) { sim->Scenario(extra); }
    QStringList journal(const QString& call) { return sim->Journal(call); }
    void forgetJournal() { sim->ForgetJournal(); }
    std::unique_ptr<TRailwaySim> sim;
};

using RailwayCatalogue = RailwayFixture;

// Downloads append a whole new set each time (every row its own version); the readers take the
// newest name of a code; a row without a code is not stored; drugs keep their own columns.
TEST_F(RailwayCatalogue, DownloadsAppendVersionsAndReadersTakeTheNewest) {
    Tfrm_gtybdr w;
    w.show();
    w.BitBtn1->click();
    EXPECT_EQ(journal("putcol").filter("catalog_type"), QStringList{"catalog_type=0 = 0"});
    EXPECT_EQ(w.Label5->text(), "广铁医保诊疗项目下载成功！");
    EXPECT_TRUE(w.Label5->isVisibleTo(&w));
    EXPECT_FALSE(w.Label4->isVisibleTo(&w));
    EXPECT_EQ(testdb::scalar("select string_agg(XMBH00 || ':' || XMMC00 || ':' || XMDJ00::text || ':' || YPDL00 || YPDLMC, ',' order by GXXLH0)"
                             " from BM_YBSFXM_GTYB"),
              "GT1007:血常规(铁路):15.0000:0诊疗项目,GT1010:肾功能三项(铁路):27.0000:0诊疗项目");

    scenario("[F120101]\niteminfo.row1=item_code=GT1007|item_name=血常规(五分类)|price=16|code_py=XCG\n");
    forgetJournal();
    w.BitBtn1->click();
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || count(distinct GXXLH0) from BM_YBSFXM_GTYB"), "4/4");
    EXPECT_EQ(testdb::scalar("select YBXMMC from vw_bm_ybsfdy_gtyb where SFXMID = 1007 and SFYP00 = 'N' and YBZXLB = '3'"),
              "血常规(五分类)");

    w.BitBtn3->click();
    EXPECT_EQ(journal("putcol").filter("catalog_type"), QStringList({"catalog_type=0 = 0", "catalog_type=1 = 0"}));
    EXPECT_EQ(w.Label5->text(), "广铁医保药品下载成功！");
    EXPECT_EQ(testdb::scalar("select concat_ws(':', XMMC00, XMDJ00, YPDL00, YPDLMC, YPJX00, SCCJ00, YPGG00, XMDW00, YPYBLB)"
                             " from BM_YBSFXM_GTYB where SFYP00 = 'Y' and XMBH00 = 'GTY50001'"),
              "阿莫西林胶囊(铁路):12.5000:1:西药:胶囊:示范药厂:0.25g*24粒:1");
    // the desk only adds to the catalogue
    EXPECT_THROW(ExecSql("delete from BM_YBSFXM_GTYB"), EDatabaseError);
    EXPECT_THROW(ExecSql("update BM_YBSFXM_GTYB set XMMC00 = 'x'"), EDatabaseError);
    ExecSql("RollBack");
}

// A download is stored whole or not at all: a failing call stores nothing, and a row the table
// cannot take undoes the rows before it; the earlier download stays.
TEST_F(RailwayCatalogue, DownloadIsOneUnit) {
    Tfrm_gtybdr w;
    w.show();
    w.BitBtn1->click();
    ASSERT_EQ(testdb::scalar("select count(*) from BM_YBSFXM_GTYB"), "2");
    const struct {
        const char* what;
        QByteArray extra;
        const char* shown;
    } cases[] = {
        {"the call fails", "[fail]\nat=run\nfunction=120101\n", "操作失败!,运行实例时错误,详细信息:运行失败"},
        {"the third row is too long for its column",
         "[F120101]\niteminfo.row3=item_code=" + QByteArray(40, 'X') + "|item_name=太长的编码|price=1\n", "操作失败"},
        {"a price that is no number counts 0", "[F120101]\niteminfo.row3=item_code=GT9|item_name=没有价格|price=12,5\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scenario(c.extra);
        DialogHook::clear();
        w.BitBtn1->click();
        if (c.shown) {
            EXPECT_TRUE(ShownBoxes().contains(QString::fromUtf8(c.shown))) << ShownBoxes().toStdString();
            EXPECT_EQ(testdb::scalar("select count(*) from BM_YBSFXM_GTYB"), "2");
            EXPECT_FALSE(w.Label5->isVisibleTo(&w));
        } else {
            EXPECT_EQ(testdb::scalar("select XMDJ00::text from BM_YBSFXM_GTYB where XMBH00 = 'GT9'"), "0.0000");
        }
    }
}

// The upload sends each pending mapping once as its row, records it before the call, keeps the
// scheme's acceptance and refusal; a refused one goes again next time without a second record;
// with nothing pending nothing is sent.
TEST_F(RailwayCatalogue, UploadRecordsSendsAndKeepsTheAnswers) {
    const QString tomorrow = QDate::fromString(testdb::scalar("select to_char(localtimestamp + interval '1 day', 'YYYYMMDD')"), "yyyyMMdd")
                                 .toString("yyyy-MM-dd");
    const QString today = testdb::scalar("select to_char(localtimestamp, 'YYYYMMDD')");
    ASSERT_EQ(CountPendingRailwayMatches(false), 2);
    Tfrm_gtybdr w;
    w.show();
    w.PageControl1->setCurrentIndex(1);
    w.BitBtn2->click();
    EXPECT_EQ(w.Label10->text(), "广铁医保数据上传成功！");
    SaveWindowShot(w, "kavrel_railway_catalogue.png");
    const QStringList put = journal("put");
    EXPECT_EQ(put.size(), 30) << "two rows of 15 values";
    for (const char* v : {"1 hospital_id=440100001 = 0", "1 match_type=0 = 0", "1 hosp_code=020001 = 0", "1 hosp_name=血常规 = 0",
                          "1 item_code=GT1007 = 0", "1 hosp_unit= = 0", "2 hosp_code=020004 = 0", "1 end_date=2099-12-31 = 0",
                          "1 edit_staff=DEMO = 0", "1 edit_man=演示收费员 = 0", "1 memo1= = 0"})
        EXPECT_TRUE(put.contains(QString::fromUtf8(v))) << v;
    EXPECT_TRUE(put.contains("1 begin_date=" + tomorrow + " = 0"));
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws(':', hosp_code, match_type, item_code, price, edit_staff, edit_man,"
                             " effect_date, serial_match, reason), ',' order by hosp_code) from BM_PPXX00_GTYB"),
              "020001:0:GT1007:15.0000:DEMO:演示收费员:" + today + ":PP1,020004:0:GT1010:27.0000:DEMO:演示收费员:广铁目录中该项目的对应编码已停用");
    EXPECT_EQ(CountPendingRailwayMatches(false), 1);

    forgetJournal();
    w.BitBtn2->click();
    EXPECT_EQ(journal("put").filter("hosp_code=").join(','), "1 hosp_code=020004 = 0");
    EXPECT_EQ(testdb::scalar("select count(*) from BM_PPXX00_GTYB"), "2");

    // accepted now: nothing pending, nothing sent
    scenario("[catalogue]\nrefuse=\n");
    w.BitBtn2->click();
    EXPECT_EQ(CountPendingRailwayMatches(false), 0);
    forgetJournal();
    DialogHook::clear();
    w.Label10->hide();
    w.BitBtn2->click();
    EXPECT_TRUE(journal("run").isEmpty());
    EXPECT_FALSE(w.Label10->isVisibleTo(&w));
    EXPECT_EQ(ShownBoxes(), "");

    // the drugs: five mappings, among them the package and its three parts, sent as drugs
    w.BitBtn4->click();
    EXPECT_EQ(journal("put").filter("hosp_code=").size(), 5);
    EXPECT_EQ(journal("put").filter("match_type=1").size(), 5);
    EXPECT_EQ(testdb::scalar("select count(*) from BM_PPXX00_GTYB where SFYP00 = 'Y' and effect_date = '" + today + "'"), "5");

    // the particular-check uploads do nothing
    forgetJournal();
    w.BitBtn5->click();
    w.BitBtn6->click();
    EXPECT_TRUE(journal("run").isEmpty());
}

// A failed connection says so in the upload's result label; the call after it fails with the
// interface's own message and nothing is recorded as sent.
TEST_F(RailwayCatalogue, FailedConnectionIsShown) {
    scenario("[fail]\nat=init\n");
    Tfrm_gtybdr w;
    w.show();
    w.BitBtn2->click();
    EXPECT_EQ(w.Label10->text(), "连接广铁医保失败");
    EXPECT_TRUE(ShownBoxes().contains("HG_Interface初始化系统操作异常,Start失败!")) << ShownBoxes().toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_PPXX00_GTYB where effect_date is not null"), "0");
}

// One disease row as a check-list line: the name takes its bytes and ten blanks up to 30, the
// other columns ten bytes, a Chinese character never cut in half; the application serial is left out.
TEST(RailwayDiseaseLines, ColumnsAreCutInGbkBytes) {
    const struct {
        const char* disease;
        const char* type;
        const char* line;
    } cases[] = {
        {"高血压", "门慢", "|I10       |高血压          |门慢      "},
        {"一二三四五六七八九十壹贰叁肆伍陆", "A123456789XYZ", "|I10       |一二三四五六七八九十壹贰叁肆伍|A123456789"},
        {"a一二三四五六七八九十壹贰叁肆伍陆", "门慢门慢门慢", "|I10       |a一二三四五六七八九十壹贰叁肆|门慢门慢门"},
    };
    for (const auto& c : cases) {
        const TBridgeRow row{{"icd", " I10 "}, {"disease", QString::fromUtf8(c.disease)}, {"apply_type", QString::fromUtf8(c.type)},
                             {"serial_apply", "SQ1"}};
        const QString line = RailwayDiseaseListLine(row);
        EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.disease;
        for (const QString& part : line.split(u'|', Qt::SkipEmptyParts)) EXPECT_LE(gbk::byteLength(part), 30);
    }
    EXPECT_EQ(RailwayDiseaseListLine({{"icd", "I10"}, {"disease", "x"}}, 1), "|I10       ");
}

using RailwayPersonQuery = RailwayFixture;

// The query by identity card (the insurance number then left out), by insurance number and by
// card; the person's edits by column name; the diseases as lines, the last one's name shown.
TEST_F(RailwayPersonQuery, QueriesByEachKeyAndShowsThePersonAndDiseases) {
    TfrmMZSF_gtyb_brxxcx w;
    w.show();
    w.btnQueryClick();
    EXPECT_EQ(ShownBoxes(), "错误:请输入身份证号或医保卡号查询条件!");
    EXPECT_TRUE(journal("run").isEmpty());

    w.edtBRZJBH->setText(" 440100198203030031 ");
    w.edtZKBH->setText("GTBX0001");
    w.btnQueryClick();
    EXPECT_EQ(journal("putcol").mid(2), QStringList({"idcard=440100198203030031 = 0", "hospital_id=440100001 = 0", "busi_type=11 = 0"}));
    const std::pair<const char*, const char*> shown[] = {{"edtbrxm", "广铁一"},         {"edtXB", "男"},
                                                         {"edtMZ", "汉族"},             {"edtRYLB", "在职"},
                                                         {"edtGMSFZH", "440100198203030031"}, {"edtYBKH", "GTBX0001"},
                                                         {"edtGZDW", "广州铁路集团"},   {"edtZW", "职员"},
                                                         {"edtTSBZ", "高血压"},         {"edtGRZHYE", "188.50"}};
    for (const auto& [edit, text] : shown) EXPECT_EQ(w.PersonEdits.value(edit)->text(), QString::fromUtf8(text)) << edit;

    forgetJournal();
    w.edtBRZJBH->clear();
    w.btnQueryClick();
    EXPECT_EQ(journal("putcol").value(0), "insr_code=GTBX0001 = 0");

    forgetJournal();
    w.BitBtn4Click();
    EXPECT_EQ(journal("putcol"), QStringList({"iccardno=GT20260001 = 0", "hospital_id=440100001 = 0", "subscheme=11 = 0"}));

    forgetJournal();
    w.edtZKBH->clear();
    w.BitBtn3Click();
    EXPECT_EQ(journal("start").value(0), "200900 = 0") << "no key typed: the card is read";
    EXPECT_EQ(journal("putcol"), QStringList({"iccardno=GT20260001 = 0", "hospital_id=440100001 = 0", "busi_type=13 = 0"}));
    ASSERT_EQ(w.ckTSBZ00->count(), 3);
    EXPECT_EQ(w.ckTSBZ00->item(0)->text(), RailwayDiseaseListHeading());
    EXPECT_EQ(w.ckTSBZ00->item(1)->text(), "|I10       |原发性高血压          |门慢      |20260101  |20261231  ");
    EXPECT_EQ(w.PersonEdits.value("edtTSBZ")->text(), "2型糖尿病不伴有并发症");

    // an answer below 1 ends the query silently
    scenario("[F140101]\nrun=0\n");
    w.ckTSBZ00->clear();
    DialogHook::clear();
    w.BitBtn3Click();
    EXPECT_EQ(w.ckTSBZ00->count(), 0);
    EXPECT_EQ(ShownBoxes(), "");
}

using RailwayDiseaseMap = DbTest;

// Each filter lists its rows in ICD order; a letter typed on the mapped name opens the picker from
// that letter; the pick saved writes only that diagnosis's railway code, the name from the join.
TEST_F(RailwayDiseaseMap, FiltersPickAndSave) {
    testdb::exec("update XT_ICD900 set GTICD9 = null where ICD900 = 'N18.901'");
    const QString mappedBefore = testdb::scalar("select count(*) from XT_ICD900 where GTICD9 is not null");
    TFrmMZSF_GTJBDY w;
    w.resize(1100, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    const struct {
        QRadioButton* button;
        const char* where;
    } filters[] = {{w.RBydy, "GTICD9 <> ''"}, {w.RBwdy, "coalesce(GTICD9, '') = ''"}, {w.RBqb, "true"}};
    for (const auto& f : filters) {
        f.button->click();
        QStringList listed;
        for (int r = 0; r < w.Qryybdy->RecordCount(); ++r) listed << w.Qryybdy->DisplayText(r, "ICD900");
        EXPECT_EQ(listed.join(','), testdb::scalar(QString("select string_agg(ICD900, ',' order by ICD900 collate \"C\") from XT_ICD900 where ") + f.where));
        EXPECT_EQ(w.lblFooter->text(), QString::number(listed.size()) + " 条记录");
    }
    int row = 0;
    while (row < w.Qryybdy->RecordCount() && w.Qryybdy->DisplayText(row, "ICD900") != "N18.901") ++row;
    ASSERT_LT(row, w.Qryybdy->RecordCount());
    w.DBGdybdy->SetCurrentCell(row, 1);
    QTest::keyClick(w.DBGdybdy, Qt::Key_M);
    EXPECT_FALSE(w.InpEdtJbzd->isVisible()) << "nothing opens before 修改";
    w.ToolButton3->click();
    EXPECT_TRUE(w.tbsave->isEnabled());
    EXPECT_FALSE(w.ToolButton4->isEnabled());
    EXPECT_EQ(w.DBGdybdy->SelectedIndex(), 4);
    w.DBGdybdy->setFocus();
    QTest::keyClick(w.DBGdybdy, Qt::Key_M, Qt::ShiftModifier);
    ASSERT_TRUE(w.InpEdtJbzd->isVisible());
    EXPECT_EQ(w.InpEdtJbzd->text(), "m");
    w.InpEdtJbzd->setInputFieldIndex(svPYM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.InpEdtJbzd->Popup() && w.InpEdtJbzd->Popup()->isVisible(); }, 20000));
    QTest::keyClicks(w.InpEdtJbzd->Popup()->EditInput(), "xsz");
    QTest::keyClick(w.InpEdtJbzd->Popup()->EditInput(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.InpEdtJbzd->isVisible(); }, 20000));
    EXPECT_EQ(w.Qryybdy->DisplayText(row, "GTJBMC"), "慢性肾脏病");
    EXPECT_EQ(w.Qryybdy->DisplayText(row, "GTICD9"), "N18.9");
    SaveWindowShot(w, "kavrel_railway_diseasemap.png");
    w.tbsave->click();
    EXPECT_EQ(testdb::scalar("select GTICD9 from XT_ICD900 where ICD900 = 'N18.901'"), "N18.9");
    EXPECT_EQ(testdb::scalar("select count(*) from XT_ICD900 where GTICD9 is not null"), QString::number(mappedBefore.toInt() + 1))
        << "no other diagnosis changed";
    EXPECT_EQ(w.Qryybdy->DisplayText(w.DBGdybdy->Row(), "ICD900"), "N18.901") << "the saved row is current again";
    EXPECT_FALSE(w.tbsave->isEnabled());
    testdb::exec("update XT_ICD900 set GTICD9 = null where ICD900 = 'N18.901'");
}

// A character other than Enter that reaches the picker drops the row picked: the row keeps what it
// held and nothing is saved for it.
TEST_F(RailwayDiseaseMap, AnyOtherCharacterDropsThePick) {
    testdb::exec("update XT_ICD900 set GTICD9 = null where ICD900 = 'N18.901'");
    TFrmMZSF_GTJBDY w;
    w.resize(1100, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    int row = 0;
    while (row < w.Qryybdy->RecordCount() && w.Qryybdy->DisplayText(row, "ICD900") != "N18.901") ++row;
    ASSERT_LT(row, w.Qryybdy->RecordCount());
    w.DBGdybdy->SetCurrentCell(row, 1);
    w.ToolButton3->click();
    w.DBGdybdy->setFocus();
    QTest::keyClick(w.DBGdybdy, Qt::Key_M);
    ASSERT_TRUE(w.InpEdtJbzd->isVisible());
    w.InpEdtJbzd->setInputFieldIndex(svPYM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.InpEdtJbzd->Popup() && w.InpEdtJbzd->Popup()->isVisible(); }, 20000));
    QTest::keyClicks(w.InpEdtJbzd->Popup()->EditInput(), "xsz");
    w.InpEdtJbzd->Popup()->Choose();
    ASSERT_FALSE(w.InpEdtJbzd->SelectedValues().isEmpty());
    QTest::keyClick(w.InpEdtJbzd, Qt::Key_X);  // before the list's own Enter arrives
    QApplication::processEvents();
    EXPECT_FALSE(w.InpEdtJbzd->isVisible());
    EXPECT_TRUE(w.DBGdybdy->hasFocus());
    EXPECT_EQ(w.Qryybdy->DisplayText(row, "GTICD9"), "");
    w.tbsave->click();
    EXPECT_EQ(testdb::scalar("select coalesce(GTICD9, '') from XT_ICD900 where ICD900 = 'N18.901'"), "");
}

// A save that fails writes none of the edits and keeps them: 修改 and 保存 apply them again.
TEST_F(RailwayDiseaseMap, FailedSaveKeepsTheEdits) {
    TFrmMZSF_GTJBDY w;
    w.show();
    QApplication::processEvents();
    testdb::exec("insert into XT_ICD900 (ICD900, JBMC00) values ('ZZ.TEST1', '测试诊断')");
    testdb::exec("update XT_ICD900 set GTICD9 = null where ICD900 = 'J44.901'");
    w.Refresh();
    const QHash<QString, QString> edits{{"J44.901", "J44.9"}, {"ZZ.TEST1", "C34.9"}};
    testdb::exec("delete from XT_ICD900 where ICD900 = 'ZZ.TEST1'");
    DialogHook::activate();
    DialogHook::clear();
    EXPECT_THROW(SaveRailwayDiseaseMappings(edits), EDatabaseError);
    RollBackQuietly();
    EXPECT_EQ(testdb::scalar("select coalesce(GTICD9, '-') from XT_ICD900 where ICD900 = 'J44.901'"), "-");
    testdb::exec("insert into XT_ICD900 (ICD900, JBMC00) values ('ZZ.TEST1', '测试诊断')");
    SaveRailwayDiseaseMappings(edits);
    ExecSql("Commit");
    EXPECT_EQ(testdb::scalar("select string_agg(GTICD9, ',' order by ICD900) from XT_ICD900 where ICD900 in ('J44.901', 'ZZ.TEST1')"),
              "J44.9,C34.9");
    testdb::exec("delete from XT_ICD900 where ICD900 = 'ZZ.TEST1'; update XT_ICD900 set GTICD9 = null where ICD900 = 'J44.901'");
    DialogHook::clear();
}

using RailwayWindowsMenu = RailwayFixture;

// The three windows open from their menu entries; the catalogue downloads from there.
TEST_F(RailwayWindowsMenu, OpenFromTheirEntries) {
    LoginSession = TLoginSession();
    MenuTestSession session;
    LoginSession.OperatorId = 1;
    LoginSession.LoginId = QStringLiteral("DEMO");
    LoginSession.OperatorName = QStringLiteral("演示收费员");
    // the cashiers query persons; the catalogue and the mapping are the administrator's
    testdb::RightsGiven rights(QStringLiteral("SFY"), {"Action_GDYB_GTYBMLXZ", "Action_GDYB_GTYBJBDY"});
    auto main = std::make_unique<TfrmMain>();
    main->show();
    const QList<QWidget*> catalogue = OpenFromMenu(*main, "Action_GDYB_GTYBMLXZ", "Tfrm_gtybdr");
    ASSERT_EQ(catalogue.size(), 1);
    EXPECT_EQ(catalogue[0]->windowTitle(), "广铁医保数据下载上传");
    static_cast<Tfrm_gtybdr*>(catalogue[0])->BitBtn1->click();
    EXPECT_EQ(testdb::scalar("select count(*) from BM_YBSFXM_GTYB"), "2");
    const QList<QWidget*> mapping = OpenFromMenu(*main, "Action_GDYB_GTYBJBDY", "TFrmMZSF_GTJBDY");
    ASSERT_EQ(mapping.size(), 1);
    EXPECT_GT(static_cast<TFrmMZSF_GTJBDY*>(mapping[0])->ListedCount(), 0);
    main->ActionByName("Action_CX_GTYBBRXXCX")->trigger();
    QApplication::processEvents();
    TfrmMZSF_gtyb_brxxcx* query = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* q = qobject_cast<TfrmMZSF_gtyb_brxxcx*>(t)) query = q;
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isVisible());
    query->edtBRZJBH->setText("440100198203030031");
    static_cast<QPushButton*>(query->btnQuery)->click();
    EXPECT_EQ(query->PersonEdits.value("edtbrxm")->text(), "广铁一");
    query->close();
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExecSql("RollBack");
}

}  // namespace
}  // namespace test_railwaycatalogue
