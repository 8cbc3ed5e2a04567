// The health-record option window after a settled charge: what its ticks send, and a failed call
// that leaves none of the confirmation's calls behind.
#include "charging/healthrecordoptions.h"
#include "foundation/ui/messages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace test_healthrecord {

class HealthRecord : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        DialogHook::clear();
        testdb::exec("delete from JK_MZZYSC where JZDH00 = 7990000201; delete from sf_jzmx00 where JZDH00 = 7990000201;"
                     "delete from SF_JZB000 where JZDH00 = 7990000201;"
                     "insert into BM_BRXXB0 (BRID00, BRBLH0, BRXM00, BRXB00, FBBH00, YBLB00) values "
                     "(9801, 'MZ9801', '钱八', '男', 1, '0') on conflict do nothing;"
                     "insert into SF_JZB000 (JZDH00, BRID00, MZID00, HJJE00, ZFJE00) values (7990000201, 9801, 9801, 60, 60);"
                     "insert into sf_jzmx00 (JZDH00, XH0000, XMMC00, XMJE00, XMBH00) values (7990000201, 1, '西药费', 25, 11), "
                     "(7990000201, 2, '检查费', 30, 12), (7990000201, 3, '挂号费', 5, 13)");
        dlg.PatientId = 9801;
        dlg.SettlementNo = "7990000201";
        dlg.LoadSettlement();
    }
    void TearDown() override {
        testdb::exec("delete from JK_MZZYSC where JZDH00 = 7990000201; delete from sf_jzmx00 where JZDH00 = 7990000201;"
                     "delete from SF_JZB000 where JZDH00 = 7990000201");
        DbTest::TearDown();
    }
    QString ticks() const {
        QString t;
        for (int r = 0; r < dlg.gridJZMX->rowCount(); ++r) t += dlg.gridJZMX->item(r, 0)->checkState() == Qt::Checked ? '1' : '0';
        return t;
    }
    QString sent() const {
        return testdb::scalar("select string_agg(concat_ws(',', XMBH00, MXSCBZ, JZSCBZ, BRSCBZ, FLAG00, MZZYID), ';' order by JLID00) "
                              "from JK_MZZYSC where JZDH00 = 7990000201");
    }
    TFrmMZSF_JMJKDAOP dlg;
};

TEST_F(HealthRecord, TheTicksSayWhatGoesAndTheClosingCallSaysTheBoxes) {
    ASSERT_EQ(dlg.gridJZMX->rowCount(), 3);
    EXPECT_EQ(ticks(), "111");
    dlg.chkBRXX->click();  // the patient's information off: the settlement and every line with it
    EXPECT_FALSE(dlg.chkJZXX->isChecked());
    EXPECT_EQ(ticks(), "000");
    dlg.chkBRXX->click();
    EXPECT_TRUE(dlg.chkJZXX->isChecked());
    EXPECT_EQ(ticks(), "111");
    dlg.gridJZMX->item(1, 0)->setCheckState(Qt::Unchecked);
    DialogHook::pushAnswer(true);  // "是否确认所选上传内容？"
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(sent(), "11,1,1,1,0,9801;12,0,1,1,0,9801;13,1,1,1,0,9801;0,1,1,1,1,9801");
}

TEST_F(HealthRecord, AFailedCallLeavesNoneOfTheConfirmationAndTheWindowOpen) {
    testdb::exec("delete from sf_jzmx00 where JZDH00 = 7990000201 and XH0000 = 3");  // the third line's call fails
    DialogHook::pushAnswer(true);
    dlg.btnOKClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(sent(), "");
    ASSERT_FALSE(DialogHook::shown().isEmpty());
    EXPECT_EQ(DialogHook::shown().last().title, "保存数据出错！");
    // declined: nothing sent, the window stays
    DialogHook::pushAnswer(false);
    dlg.btnOKClick();
    EXPECT_EQ(sent(), "");
}

}  // namespace test_healthrecord
