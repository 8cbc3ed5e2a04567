// What the card-issue save refuses of what no desk can mean, each with its message and nothing
// written: a first deposit with a part paid out, figures beyond their columns, texts longer than
// theirs. A first deposit is paid in, never out.
#include "entrycall.h"
#include "foundation/db/datamodule.h"
#include "testdb.h"

#include <gtest/gtest.h>

namespace test_cardissueinputs {

// The tables that must be left untouched by a refused call. A table this save newly writes to
// belongs here too, or a stray row in it would go unnoticed.
const QStringList kWritten = {"BM_BRXXB0", "SF_BRZHXX", "SF_BRJFB0", "SF_BRFY00", "SF_PJSYQK"};

// A new patient without a card, 10.00 paid in cash.
const testdb::EntryCall kIssue{
    "SP_SF_BRXX00_REG000",
    {{"AS_ICKH00", "0"}, {"AS_MRN000", "0"}, {"AS_BRBLH0", "IN9831"}, {"AS_BRXM00", "郑九"}, {"AS_BRXB00", "男"},
     {"AS_BRXX00", ""}, {"AS_BRCSRQ", "19900101"}, {"AS_BRHYZK", ""}, {"AS_BRZY00", ""}, {"AS_BRMZ00", ""}, {"AS_BRGJ00", ""},
     {"AS_BRZJLX", "身份证"}, {"AS_BRZJBH", ""}, {"AS_FBMC00", "自费"}, {"AS_GFZH00", "0"}, {"AS_BRDYFW", ""},
     {"AS_BRDH00", ""}, {"AS_BRSZSF", ""}, {"AS_BRSZS0", ""}, {"AS_BRSZZ0", ""}, {"AS_BRJTDZ", ""}, {"AS_BRYB00", ""},
     {"AD_TYDWID", QVariant()}, {"AS_TYDWMC", ""}, {"AS_BRLXGX", ""}, {"AS_BRLXXM", ""}, {"AS_BRLXDZ", ""},
     {"AS_BRLXDH", ""}, {"AS_BRZTQK", ""}, {"AS_BRJKQK", ""}, {"AS_BRLX00", ""}, {"AS_JFLBMC", "门诊预交金"},
     {"AS_ZFFSMC", "现金"}, {"AD_XJYE00", "10"}, {"AD_ZZYE00", "0"}, {"AD_BJJE00", "0"}, {"AD_TYJE00", "0"},
     {"AD_YXQFJE", "0"}, {"AS_KL0000", ""}, {"AS_ZPH000", ""}, {"AS_ZPKHYH", ""}, {"AS_ZPDWMC", ""}, {"AD_CZY000", 1},
     {"AS_CZYXM0", "演示制卡员"}, {"AD_CZYKSH", 1}, {"AS_YJJXH0", "0"}, {"AS_YBKH00", "0"}, {"AS_YBID00", "0"},
     {"AS_YBLB00", "0"}, {"AS_SFYB00", "N"}, {"AS_SFSBLF", "N"}, {"AD_YGBH00", -1}, {"AD_SFYD00", "0"},
     {"AS_SFYXJB", QVariant()}, {"PCOMMIT", "N"}, {"AS_BJJBIE", ""}},
    {"AD_JZDH00", "AD_PJH000", "AS_YHMSG0", "AS_SYSMSG", "AD_BRID00", "AS_PJXH00"}};

class CardIssueInputs : public DbTest {
protected:
    // The call runs with PCOMMIT "N", which leaves its work uncommitted. The rollback drops the
    // patient registered at the end of the test and comes before the base class cleans up.
    void TearDown() override {
        RollBackQuietly();
        DbTest::TearDown();
    }
};

TEST_F(CardIssueInputs, RefusesWhatNoDeskCanMeanBeforeItWrites) {
    // Each row replaces a few arguments of the good call and keeps the rest. In the first row the
    // parts still add up to -10 + 20 = 10, so a check of the total alone would let it through. The
    // texts are one character over their limits, such as 31 against 30, and 5000000000 exceeds the
    // 32-bit maximum of 2147483647.
    testdb::expectRefusedWritingNothing(kIssue, {
        {"a cash part paid out", {{"AD_XJYE00", "-10"}, {"AD_ZZYE00", "20"}}, "现金金额不能为负数!"},
        {"a stop limit beyond its column", {{"AD_TYJE00", "1e13"}}, "停用金额超出范围,请重新输入!"},
        {"a contract unit number beyond its type", {{"AD_TYDWID", 5000000000LL}}, "合同单位超出范围,请重新输入!"},
        {"a name longer than its column", {{"AS_BRXM00", QString(31, u'郑')}}, "病人姓名太长,不能超过30个字!"},
        {"an address longer than its column", {{"AS_BRJTDZ", QString(101, u'路')}}, "家庭地址太长,不能超过100个字!"},
        {"a contact's phone longer than its column", {{"AS_BRLXDH", QString(31, u'1')}}, "联系人电话太长,不能超过30个字!"},
        {"a blood type longer than its column", {{"AS_BRXX00", QString(11, u'A')}}, "血型太长,不能超过10个字!"},
        {"a password text longer than its column", {{"AS_KL0000", QString(65, u'x')}}, "卡密码太长,不能超过64个字!"},
        {"a staff number beyond its type", {{"AD_YGBH00", 5000000000LL}}, "员工编号超出范围,请重新输入!"},
        {"a cheque number longer than its column", {{"AS_ZPH000", QString(61, u'9')}}, "支票号码太长,不能超过60个字!"},
    }, kWritten);
    // The unchanged call must succeed; otherwise the refusals above could come from a fault in the
    // shared arguments. An empty YHMSG0 means that the procedure had no complaint for the user.
    StoredProc ok = kIssue.make();
    dm().ExecProc(ok);
    EXPECT_EQ(ok.YHMSG0(), "") << ok.SYSMSG().toStdString();
    EXPECT_GT(ok.Value("AD_BRID00").toLongLong(), 0) << "the same call without the bad input registers the patient";
}

}  // namespace test_cardissueinputs
