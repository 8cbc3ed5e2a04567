// What the registration save refuses of what no desk can mean, each with its message and nothing
// written: a missing or overflowing fee, a patient that is not there, numbers beyond their types,
// texts longer than their columns. A registration's fee is charged, never paid out.
#include "entrycall.h"
#include "foundation/db/datamodule.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_registrationinputs {

const QStringList kWritten = {"BM_BRXXB0", "SF_BRXXB0", "SF_BRFY00", "SF_FYMX00", "SF_JZB000", "SF_PJSYQK", "SF_BRJFB0"};

class RegistrationInputs : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        table_ = testdb::scalar("select min(GHHBID) from SF_YSGHHB where GHYSBH = 202 and GHQSSJ = '08:00:00' "
                                "and GHMZSJ >= to_char(current_date, 'YYYYMMDD')")
                     .toLongLong();
        ASSERT_GT(table_, 0);
        const QString today = testdb::scalar("select to_char(current_date, 'YYYYMMDD')");
        // 张三's cash registration at 王芳's table, fee 1.00, no slip or invoice number
        call_ = {"SP_SF_BRGHXX",
                 {{"as_YBGHH0", "0"}, {"as_ZPZH00", "0"}, {"as_YBID00", "0"}, {"as_YBKH00", "0"}, {"as_BRBLH0", "MZ0000000001"},
                  {"as_GHLBMC", "普通门诊"}, {"ad_BRID00", 1}, {"as_SFCZ00", "1"}, {"as_XM0000", "张三"}, {"as_XB0000", "男"},
                  {"as_CSRQ00", "19800101"}, {"as_FBMC00", "自费"}, {"as_BRDH00", ""}, {"as_BRHYZK", ""}, {"as_GFZH00", ""},
                  {"ad_GHY000", 1}, {"as_GHYXM0", "演示收费员"}, {"ad_CZYKS0", 1002}, {"ad_GHKS00", 2101}, {"ad_JZYS00", 202},
                  {"as_JZYSXM", "王芳"}, {"ad_GHHBID", table_}, {"AS_CZBZ00", "1"}, {"ad_GHF000", "1.00"}, {"as_YJJXH0", "0"},
                  {"ad_GRZHZF", 0}, {"ad_TCJJZF", 0}, {"ad_ZFJE00", "1.00"}, {"as_GHRQ00", today}, {"as_SFYYGH", "N"},
                  {"as_GHXZQK", "N"}, {"as_SFSBLF", "N"}, {"as_BRZY00", ""}, {"as_BRMZ00", ""}, {"as_BRZJLX", "身份证"},
                  {"as_BRZJBH", ""}, {"as_TYDWMC", ""}, {"as_BRJTDZ", ""}, {"as_SFNLYD", "N"}, {"as_HZLB00", "普通"},
                  {"as_ICKH00", "0"}, {"as_FPXH00", "0"}, {"as_jzsj00", ""}, {"as_GHH000", QString()}, {"AS_YBZHYE", 0},
                  {"ad_jjdjh0", 0}, {"as_HZXH00", 0}},
                 {"as_GHH000", "ad_FJJZDH", "ad_ZFDJH0", "ad_TJDJH0", "ad_GRDJH0", "ad_SBZHDH", "ad_SBTJDH", "as_YHMSG0",
                  "as_SYSMSG"}};
    }
    void TearDown() override {
        RollBackQuietly();
        DbTest::TearDown();
    }
    qint64 table_ = 0;
    testdb::EntryCall call_;
};

TEST_F(RegistrationInputs, RefusesWhatNoDeskCanMeanBeforeItWrites) {
    testdb::expectRefusedWritingNothing(call_, {
        {"no fee", {{"ad_GHF000", QVariant()}}, "挂号费不能为空!"},
        {"a fee beyond its column", {{"ad_GHF000", "1e13"}}, "挂号费超出范围,请重新输入!"},
        {"a patient that is not there", {{"ad_BRID00", 987654}}, "病人ID=987654不存在"},
        {"a department number beyond its type", {{"ad_GHKS00", 5000000000LL}}, "挂号科室超出范围,请重新输入!"},
        {"an insurance balance beyond its column", {{"AS_YBZHYE", "1e13"}}, "医保账户余额超出范围,请重新输入!"},
        {"a name longer than its column", {{"as_XM0000", QString(31, u'张')}}, "病人姓名太长,不能超过30个字!"},
        {"an address longer than its column", {{"as_BRJTDZ", QString(101, u'路')}}, "家庭地址太长,不能超过100个字!"},
        {"a doctor's name longer than its column", {{"as_JZYSXM", QString(31, u'王')}}, "医生姓名太长,不能超过30个字!"},
        {"a slip number longer than its column", {{"as_YJJXH0", QString(31, u'9')}}, "挂号单号太长,不能超过30个字!"},
    }, kWritten, [&] { return testdb::scalar(QString("select GHYGHS from SF_YSGHHB where GHHBID = %1").arg(table_)); });
    StoredProc ok = call_.make();
    dm().ExecProc(ok);
    EXPECT_EQ(ok.YHMSG0(), "") << ok.SYSMSG().toStdString();
    EXPECT_FALSE(ok.Text("as_GHH000").isEmpty()) << "the same call without the bad input registers";
}

}  // namespace test_registrationinputs
