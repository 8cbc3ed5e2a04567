// The residents' settlement query against the residents' bridge simulator: charged records by day
// or by the scheme's visit number, the patient's share to the cent, and the scheme's answer (4006)
// as the pane shows it.
#include "foundation/paths.h"
#include "foundation/session.h"
#include "foundation/ui/dbgrid.h"
#include "foundation/ui/messages.h"
#include "insurance/districtbridges.h"
#include "insurance/residentsettlements.h"
#include "insurance/schemebridges.h"
#include "residentbridgefixture.h"
#include "paperworkmenu.h"
#include "platform/hnbridge/hnbridge.h"
#include "testdb.h"
#include "windowshot.h"

#include <QDateEdit>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace test_residentsettlements {

using residentsettlements::AnswerText;

QString q(const QString& sql) { return testdb::scalar(sql); }

class ResidentSettlementQuery : public resident_bridge_fixture::ResidentBridgeTest {
protected:
    void SetUp() override {
        ResidentBridgeTest::SetUp();
        clearRows();
        // three charged records over two days, one reversed and one only submitted
        testdb::exec("insert into SF_PYJMYB (BRID00, BRXM00, JZDH00, CXZT00, PYWLSH, PTZSPH, PBZDM0, PJZJLH, PJSYWH, JZLB00,"
                     " GMSFHM, YLFYZE, SBZFJE, TJRQ00, TJSJ00) values"
                     " (985301, '乙居民', 98530101, '1', 'PJWL985301', 'TZ985301', 'MM001', 'PJJZ985301', 'PJJS985301', '12',"
                     "  '440126195001010011', 81.34, 48.80, '20201101', '09:10:00'),"
                     " (985302, '甲居民', 98530201, '1', 'PJWL985302', 'TZ985302', 'MT101', 'PJJZ985302', 'PJJS985302', '22',"
                     "  '440126195002020022', 58.32, 34.99, '20201102', '10:20:00'),"
                     " (985302, '甲居民', 98530202, '1', 'PJWL985303', 'TZ985302', 'MT101', 'PJJZ985303', 'PJJS985303', '22',"
                     "  '440126195002020022', 0.30, 0.10, '20201102', '15:00:00'),"
                     " (985303, '丙居民', 98530301, '-1', 'PJWL985304', '', 'MM002', 'PJJZ985304', 'PJJS985304', '12',"
                     "  '440126195003030033', 120.00, 69.00, '20201101', '11:00:00'),"
                     " (985303, '丙居民', 0, '0', 'PJWL985305', '', 'MM002', 'PJJZ985305', 'PJJS985305', '12',"
                     "  '440126195003030033', 20.00, 12.00, '20201101', '11:30:00')");
    }
    void TearDown() override {
        clearRows();
        ResidentBridgeTest::TearDown();
    }
    static void clearRows() { testdb::exec("delete from SF_PYJMYB where BRID00 between 985301 and 985309"); }
    QStringList log(const QString& contains) const { return journalLines(contains); }
    static QStringList listed(TfrmMZSF_JKXXCX_PYJMYB& w) {
        QStringList r;
        for (int i = 0; i < w.qryPY->RecordCount(); ++i)
            r << w.qryPY->DisplayText(i, "BRXM00") + ":" + w.qryPY->DisplayText(i, "PJZJLH") + ":" +
                     w.qryPY->DisplayText(i, "ZFJE00");
        return r;
    }
    static void list(TfrmMZSF_JKXXCX_PYJMYB& w, const QDate& from, const QDate& to, const QString& visit = {}) {
        w.dtpFrom->setDate(from);
        w.dtpTO->setDate(to);
        w.edtJZJLH->setText(visit);
        w.btnCX->click();
    }
};

// Charged records of the days in name and visit order, the patient's share exact; a reversed
// range lists nothing and leaves the scheme question off, also on a double click; a visit number
// typed with blanks lists that visit whatever the dates.
TEST_F(ResidentSettlementQuery, ListsChargedRecordsByDayOrByVisit) {
    TfrmMZSF_JKXXCX_PYJMYB w;
    EXPECT_EQ(w.windowTitle(), "番禺(居民)医保病人结算信息查询");
    EXPECT_EQ(w.dtpFrom->date(), QDate::currentDate());
    EXPECT_FALSE(w.btnQry->isEnabled());
    list(w, QDate(2020, 11, 1), QDate(2020, 11, 2));
    // the reversed and the submitted record stay out; 81.34 - 48.80 and 0.30 - 0.10 to the cent
    EXPECT_EQ(listed(w), QStringList({"乙居民:PJJZ985301:32.54", "甲居民:PJJZ985302:23.33", "甲居民:PJJZ985303:0.20"}));
    EXPECT_TRUE(w.btnQry->isEnabled());
    list(w, QDate(2020, 11, 2), QDate(2020, 11, 2));
    EXPECT_EQ(listed(w).size(), 2);
    list(w, QDate(2020, 11, 2), QDate(2020, 11, 1));
    EXPECT_TRUE(listed(w).isEmpty());
    EXPECT_FALSE(w.btnQry->isEnabled());
    emit w.dbrgrdPY->doubleClicked(QModelIndex());
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_TRUE(log("FN=4006").isEmpty());
    list(w, QDate(2019, 1, 1), QDate(2019, 1, 1), QStringLiteral("  PJJZ985303 "));
    EXPECT_EQ(listed(w), QStringList{"甲居民:PJJZ985303:0.20"});
    list(w, QDate(2020, 11, 1), QDate(2020, 11, 2), QStringLiteral("PJJZ985304"));  // a reversed record
    EXPECT_TRUE(listed(w).isEmpty());
}

// The scheme's answer: two rows, each "|label=value" per declared field and a line feed and a
// carriage return; JSBZ by its text, "4" as returned; a field the labels do not know as "|=value".
TEST_F(ResidentSettlementQuery, TheSchemesAnswerShowsEachRowWithItsLabels) {
    QByteArray more = settings_;
    more.replace("[DS_JSCX]\r\nPARAMCOUNT=6", "[DS_JSCX]\r\nPARAMCOUNT=7");
    more.replace("PARAM6=JSRQ", "PARAM6=JSRQ\r\nPARAM7=BY1");
    ASSERT_NE(more, settings_);
    program_.write("si_jm.ini", more);
    scenario("[f4006.PJJZ985301]\n"
             "DS_JSCX.1=JZJLH=PJJZ985301|JSYWH=PJJS985301|JSBZ=4|QSRQ=20261101|ZZRQ=20261130|JSRQ=20261101|BY1=x\n"
             "DS_JSCX.2=JZJLH=PJJZ985301|JSYWH=PJJS985399|JSBZ= 3 |QSRQ=20261101|ZZRQ=20261130|JSRQ=20261103|BY1=\n");
    TfrmMZSF_JKXXCX_PYJMYB w;
    list(w, QDate(2020, 11, 1), QDate(2020, 11, 1), QStringLiteral("PJJZ985301"));
    ASSERT_EQ(listed(w).size(), 1);
    emit w.dbrgrdPY->doubleClicked(w.dbrgrdPY->model()->index(0, 1));
    EXPECT_TRUE(DialogHook::shown().isEmpty());
    EXPECT_EQ(w.Answer(),
              "|就医登记号=PJJZ985301|结算业务号=PJJS985301|结算标志=4|起始日期=20261101|终止日期=20261130|结算日期=20261101|=x\n\r"
              "|就医登记号=PJJZ985301|结算业务号=PJJS985399|结算标志=取消结算|起始日期=20261101|终止日期=20261130|结算日期=20261103|=\n\r");
    EXPECT_EQ(w.redt1->toPlainText().split('\n').size(), 2);
    // the record's numbers went trimmed
    EXPECT_FALSE(log("GMSFHM=440126195001010011").isEmpty());
    EXPECT_FALSE(log("YWLSH=PJJS985301").isEmpty());
    EXPECT_EQ(AnswerText({{{"JSBZ", "1"}}, {{"JSBZ", "2"}}}, 1), "|结算标志=未结算\n\r|结算标志=已结算\n\r");
    SaveWindowShot(w, "a85-settlement-query.png");
    // the scheme refusing: the wrapper's message, then the window's, and an empty pane
    scenario("[f4006]\nfhz=0\nmsg=无此结算");
    DialogHook::clear();
    w.btnQry->click();
    QStringList texts;
    for (const DialogHook::Shown& s : DialogHook::shown()) texts << s.text;
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains("无此结算")) << texts.join('|').toStdString();
    EXPECT_EQ(texts.last(), "在进行费用汇总统计时出错");
    EXPECT_TRUE(w.redt1->toPlainText().isEmpty());
}

// Each window of the residents' paperwork opens from its entry of the main menu, a new one each time.
TEST_F(ResidentSettlementQuery, EveryWindowOpensFromItsMenuEntry) {
    paperwork_menu::ExpectEachOpensFromItsEntry({
        {"Action_BB_PYJMMMXMFYHZXX", "TfrmMZSF_PYJMMMXMFYHZXX", "番禺居民(门慢)项目费用汇总信息", "番禺居民(门慢)项目费用汇总信息"},
        {"Action_BB_PYJMMTXMFYHZXX", "TfrmMZSF_PYJMMTXMFYHZXX", "番禺居民(门特)项目费用汇总信息", "番禺居民(门特)项目费用汇总信息"},
        {"Action_CX_PYJMYBJKXXCX", "TfrmMZSF_JKXXCX_PYJMYB", "番禺(居民)医保接口相关信息查询", "番禺(居民)医保病人结算信息查询"}});
}

}  // namespace test_residentsettlements
