// The prepayment query, the void and the four prepayment reports open from their menu entries:
// the query and the reports as a new window each time, the void as the one open instance; the
// daily reports take their kind from the entry.
#include "foundation/loadedparameters.h"
#include "foundation/session.h"
#include "foundation/ui/messages.h"
#include "menuentries.h"
#include "menusession.h"
#include "shell/mainwindow.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace test_reportmenu {

// Fixture for opening windows from the main menu as a logged-in operator. It puts its own operator
// into the global login session and records message boxes through DialogHook, and it undoes both
// afterwards. The tests build a main window and hand a table of entries to OpenEveryEntry, which
// opens, counts and closes the windows entry by entry.
class ReportMenu : public DbTest {
protected:
    // The base fixture goes first. The session is copied before its fields are overwritten, since
    // it is global and later tests would otherwise run as this operator.
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::activate();
        DialogHook::clear();
        savedSession_ = LoginSession;
        LoginSession.OperatorId = 1;
        LoginSession.OperatorName = QStringLiteral("演示收费员");
        LoginSession.DeptId = 1001;
    }
    // Undoes SetUp in reverse, with the base fixture last.
    void TearDown() override {
        LoginSession = savedSession_;
        DialogHook::clear();
        DbTest::TearDown();
    }
    TLoginSession savedSession_;
};

// One expected menu entry. Caption is the text of the entry and title that of the window, kept
// apart because they may differ: 门诊票据作废明细报表 opens a window titled 发票作废日报表. The texts are UTF-8.
struct MenuWindow {
    const char* action;
    const char* windowClass;
    const char* caption;
    const char* title;
};

// Each entry opens its window titled as it should, a new one each time but for `oneInstance`.
void OpenEveryEntry(TfrmMain& main, std::initializer_list<MenuWindow> entries, const char* oneInstance = "") {
    for (const auto& e : entries) {
        // The loop shares its assertions among the entries, so a failure must name the action it
        // belongs to.
        SCOPED_TRACE(e.action);
        EXPECT_TRUE(MenuShowsEntry(main, e.action, e.caption));
        QList<QWidget*> opened = OpenFromMenu(main, e.action, e.windowClass);
        // The count must be exact, since the next line reads the first window. A failed assertion
        // leaves this helper but not the test that called it.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first()->windowTitle(), QString::fromUtf8(e.title));
        opened = OpenFromMenu(main, e.action, e.windowClass);
        // The returned list holds the open windows of the class, the first one included: a second
        // opening gives two, or still one for the action named in oneInstance. The default, an
        // empty name, equals no action in the tables, so then two are expected throughout.
        EXPECT_EQ(opened.size(), QLatin1String(e.action) == QLatin1String(oneInstance) ? 1 : 2);
        for (QWidget* w : opened) w->close();
        // Closed windows are deleted through posted events, which have to be delivered here by
        // hand. Otherwise a leftover would be counted for the next entry of the same class; three
        // prepayment entries in a row share TfrmMZSF_MZYJJSK_BB.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Nothing may stay open in the main window, so the next caller starts from an empty area.
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    // The boxes are checked once at the end, over the whole table; boxes of other kinds than
    // detail do not fail the test.
    for (const DialogHook::Shown& s : DialogHook::shown())
        EXPECT_NE(s.kind, "detail") << s.text.toStdString();
}

TEST_F(ReportMenu, EveryPrepayRecordWindowOpensFromItsEntry) {
    // Declared before the main window so that it is destroyed after it; the same order is kept in
    // the tests below.
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The three daily reports share one window class, so the title alone proves that each entry
    // passed its own kind. The void is named as the one open instance: its second opening must
    // bring back the same window.
    OpenEveryEntry(
        *main,
        {{"Action_BR_YYJ_Cir", "TfrmMZSF_MZYJJ0_Cir000", "门诊病人预交金查询", "门诊病人预交金查询"},
         {"Action_BR_YYJ_ZuoFei", "TfrmZYSF_YJJ000_TSCL00", "门诊预交金作废处理", "门诊预交金作废处理"},
         {"Action_BB_SFYYJJSK", "TfrmMZSF_MZYJJSK_BB", "门诊预交金收款日报表", "门诊预交金收款日报表"},
         {"Action_BB_SFYYJJTK", "TfrmMZSF_MZYJJSK_BB", "门诊预交金退款日报表", "门诊预交金退款日报表"},
         {"Action_BB_SFYYJJZF", "TfrmMZSF_MZYJJSK_BB", "门诊票据作废明细报表", "发票作废日报表"},
         {"Action_TJ_MZYJJTJ", "TfrmZYSF_YJJSRMX_BaoBiao", "门诊预交金情况统计", "门诊预交金情况统计"}},
        "Action_BR_YYJ_ZuoFei");
}

// The balance reports, the summaries, the audit, the receipt use and the account listing each open
// anew from their entries of the three menus.
TEST_F(ReportMenu, EveryBalanceReportOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // No single instance is named, so each of these entries has to give a second window. Several
    // titles differ from their captions, as with 门诊预交金余额核对表, whose window is called 预交金余额核对报表.
    OpenEveryEntry(
        *main,
        {{"Action_BB_MZYJJYE", "TfrmMZSF_MZYJJYE_SFY000", "门诊预交金余额情况表", "门诊预交金余额情况表"},
         {"Action_BB_YJJYEHDB", "TfrmZYSF_YJJYEHDB_TJ0000", "门诊预交金余额核对表", "预交金余额核对报表"},
         {"Action_BB_YJJYEMX", "TfrmMZSF_YJJYE0_MXBB00", "门诊预交金余额明细表", "门诊预交金余额明细表"},
         {"Action_BB_YJJSTHZB", "TfrmMZSF_YJJST0_HZ0000", "门诊预交金收退汇总表", "门诊预交金收退汇总表"},
         {"Action_TJ_MZYJJSRBB", "TfrmMZSF_MZYJJSRBB", "门诊预交金收入统计(按收费员)",
          "门诊预交金收款日报表(按收费员)"},
         {"Action_SF_SRSK_BB", "TfrmMZSF_YJJSK_TJ0000", "门诊预交金收入审核统计", "门诊预交金审核表"},
         {"Action_BB_SF_YJJFPRTJB", "TfrmZYSF_BB_YJJFPRTJB", "收费员预交金发票统计表", "预交金发票使用报表"},
         {"Action_TJ_BRZHXXTJ", "TfrmZYSF_ZYBR00_ZHXXTJ", "门诊病人分户信息查询", "门诊病人分户信息查询"}});
}

// The income and registration reports open anew from their entries under 统计(&T) and 报表(&B).
TEST_F(ReportMenu, EveryIncomeAndRegistrationReportOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The first two entries open different classes, not one class in two modes, so each is looked
    // up under its own class name.
    OpenEveryEntry(*main,
                   {{"Action_BB_KSHSXMSR", "TFrmZYSF_KSHSXMSR", "科室收入报表", "门诊科室收入报表"},
                    {"Action_BB_KSHSXMSR_TD", "TFrmMZSF_KSHSXMSR_TD", "特定科室收入报表", "特定门诊科室收入报表"},
                    {"Action_BB_MZRSRBB", "TFrmMZSF_MZRSRBB", "门诊日收入报表", "门诊日收入报表"},
                    {"Action_YB_MZGHBB", "TfrmMZSF_GHQK00_BB", "门诊挂号日报表", "门诊挂号日报表"},
                    {"Action_TJ_GHQK", "TfrmMZSF_GHTJ00", "门诊挂号情况统计", "门诊挂号情况统计"}});
}

TEST_F(ReportMenu, EveryWorkloadReportOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // Captions and titles are compared exactly as written: 医生有效挂号统计 ends with a blank in the menu
    // but not in the window, and the Ostrel entry has half-width brackets in the menu and
    // full-width ones in its title. A tidied text here would make the comparison fail.
    OpenEveryEntry(*main,
                   {{"Action_TJ_GHKSTJ", "TfrmMZSF_GHKS00_TJ0000", "门诊挂号科室统计", "门诊挂号科室统计"},
                    {"Action_TJ_GHLBTJ", "TfrmMZSF_GHLBTJ", "门诊挂号类别统计", "门诊挂号类别统计"},
                    {"Action_tj_ysyxghtj", "TfrmMZSF_ysyxghtj", "医生有效挂号统计 ", "医生有效挂号统计"},
                    {"Action_BB_KSGHSTJBB", "TFrmMZSF_BB_ksghstj", "科室挂号数统计", "科室挂号数统计"},
                    {"Action_tj_ysdnsyqktj", "TfrmMZSF_ysdnsyqktj", "医生电脑使用情况", "医生电脑使用情况统计"},
                    {"Action_TJ_YSGZLTJ", "TfrmMZSF_YSGZL0_TJ0000", "门诊医师工作量统计", "门诊医生工作量统计"},
                    {"Action_TJ_MZYSBFGZLTJ", "TfrmMZSF_MZYSBFGZLTJ", "门诊医生工作量统计(按数量)", "门诊医生部分工作量统计"},
                    {"Action_SF_YSGZLTJ", "TfrmMZSF_YSGZL0", "门诊医师工作量统计(Ostrel)", "门诊医生工作量统计（Ostrel）"},
                    {"Action_TJ_KSGZLHS", "TfrmMZSF_KSGZL0_TJ0000", "科室工作量核算", "门诊科室劳务费核算"},
                    {"Action_TJ_YSYYQKB", "TFrmMZSF_YYQKB", "医生预约情况表", "医生预约情况表"},
                    {"Action_BB_MZZKGHTJ", "TFrmMZSF_MZZKGH_TJ0000", "门诊专科挂号工作量报表(广州)", "门诊专科工作量统计(广州)"},
                    {"Action_TJ_GKSGZRBB", "TFrm_GKSGZRBB", "各科室工作日报表", "各科室工作日报表"}});
}

TEST_F(ReportMenu, EveryIncomeSummaryOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // The caption says where the window is found and the title what it calls itself; 门诊收入日报表 in
    // the menu is 门诊收入报表 on the window.
    OpenEveryEntry(*main,
                   {{"Action_TJ_MZSR", "TfrmMZSF_MZSR00_RBB000", "门诊科室收入汇总报表", "门诊科室收入汇总报表"},
                    {"Action_BB_XJSRSHB", "TfrmZYSF_XJSRRBB_KJPZ00", "门诊现金收入审核表", "收费员现金收入审核表"},
                    {"Action_BB_MZKSHZ", "TfrmMZSF_MZSRHZ_RBB000", "门诊收入汇总日报表", "门诊收入汇总日报表"},
                    {"Action_TJ_BRFYTJ", "TfrmZYSF_ZYBRFY_TJ0000", "门诊病人费用统计", "门诊病人费用报表"},
                    {"Action_BB_KSSRBB", "TfrmZYSF_KDBQ00_RBB000", "门诊科室收入日报表", "门诊科室收入日报表"},
                    {"Action_BB_MZSRBB", "TfrmMZSF_MZSR00_BB", "门诊收入日报表", "门诊收入报表"},
                    {"Action_BB_ZYKSXMBB", "TfrmZYSF_ZYKSXM_BB", "门诊科室项目统计", "门诊科室项目统计"}});
}


// The audit windows, the income check, the prescription query and the integrated reports each open
// from their entries; the integrated reports as the one open instance.
TEST_F(ReportMenu, EveryAuditWindowAndTheIntegratedReportsOpenFromTheirEntries) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    OpenEveryEntry(*main,
                   {{"Action_JH_KS", "TfrmMZSF_MZKSSR_TJ0000", "门诊科室收入稽核", "门诊科室收入稽核"},
                    {"Action_JH_XJ", "TfrmMZSF_MZYJJ0_JH0000", "门诊现金收入稽核", "门诊现金收入稽核"},
                    {"Action_JH_SFY", "TfrmMZSF_MZSFY0_TJ0000", "门诊收费缴款稽核", "门诊收费员缴款稽核"},
                    {"Action_TJ_YH", "TfrmZYSF_FYYHTJ", "门诊费用变动稽核", "门诊费用变动稽核"},
                    {"Action_JH_XM", "TfrmZYSF_YLXM00_JH0000", "门诊收费项目稽核", "门诊收费项目稽核"},
                    {"Action_SR_FHTJ", "TfrmMZSF_SRFH00_TJ0000", "门诊收入稽核统计", "门诊收入稽核统计"},
                    {"Action_GH_YPCFCX", "TfrmMZSF_MZYFCF_Cir000", "门诊药品处方查询", "门诊药品处方查询"}});
    // Looked up by its object name and tested apart from the table, because its second opening
    // must not give a second window.
    QAction* integrated = main->findChild<QAction*>("miIntegratedReport");
    // The pointer is used at once, so a menu without this action has to end the test here.
    ASSERT_TRUE(integrated);
    EXPECT_TRUE(integrated->isEnabled());
    for (int i = 0; i < 2; ++i) {
        integrated->trigger();
        // Lets the events posted by the trigger run before the action is triggered again or the
        // windows are counted.
        QApplication::processEvents();
    }
    int open = 0;
    // Adds one for each subwindow whose inner widget has the class name; a subwindow without a
    // widget adds nothing. Both triggers together must leave exactly one such window.
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        open += w->widget() && QLatin1String(w->widget()->metaObject()->className()) == QLatin1String("TFrmBB_FORM");
    EXPECT_EQ(open, 1);
}

// The public-medical and contract-unit statements and the look-back queries open anew from their
// entries of the statistics, report and query menus.
TEST_F(ReportMenu, EveryStatementAndLookBackWindowOpensFromItsEntry) {
    MenuTestSession session;
    auto main = std::make_unique<TfrmMain>();
    main->show();
    // Two pairs here differ by little: 按公医证头 and 按公医组别 are separate classes, as are the contract
    // units' report and its detail list, so a mixed-up class or title shows at once.
    OpenEveryEntry(*main,
                   {{"Action_BB_GYYLFHZ", "TfrmMZSF_SGYSBB_TJ0000", "公医门诊医疗费汇总表", "公医委托门诊医疗费报销表"},
                    {"Action_TJ_GYJZDTJZT", "TFrmMZSF_GYJZDTJZT", "公医记帐单统计(按公医证头)", "公医记帐单统计(按公医证头)"},
                    {"Action_TJ_GYJZDTJZB", "TFrmMZSF_GYJZDTJZB", "公医记帐单统计(按公医组别)", "公医记帐单统计(按公医组别)"},
                    {"Action_BB_TYDWJZD", "TfrmMZSF_GZSGYB_TJ0000", "特约单位记账单汇总表", "特约单位记账单汇总表"},
                    {"Action_BB_TYDWBB", "TfrmMZSF_TYDWFY_BB", "特约单位费用报表", "特约单位费用报表"},
                    {"Action_BB_TYDWMXBB", "TfrmMZSF_TYDWFY_MXBB", "特约单位费用明细报表", "特约单位费用明细报表"},
                    {"Action_BB_FYBD00", "TfrmMZSF_FYBD00_RBB000", "门诊费用变动日报表", "门诊费用变动日报表"},
                    {"Action_CX_SF_BRFBXGCX", "TfrmMZSF_BRFBXG_CX", "费别修改信息查询", "门诊病人费别修改查询"},
                    {"act_CX_XTCZRZ", "TFrmMzSf_BrXxCzRz", "操作日志查询", "操作日志查询"},
                    {"Action_CX_JZKGS", "TfrmMZSF_BRJZKGS_CX", "病人就诊卡挂失查询", "门诊病人就诊卡挂失查询"},
                    {"Action_CX_JSQKCX", "TfrmMZSF_BRJSCX", "门诊结算情况查询", "门诊病人结算查询"}});
}

}  // namespace test_reportmenu
