#include "foundation/text/idcard.h"
#include "testdb.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_idcard {

namespace {

TEST(IdCard, CheckCharacter) {
    EXPECT_EQ(IdNumberCheckChar("11010519491231002"), u'X');
    EXPECT_EQ(IdNumberCheckChar("11010519491231002", false), u'x');
    EXPECT_EQ(IdNumberCheckChar("44052418800101996"), u'7');
    EXPECT_EQ(IdNumberCheckChar("44052419800101001"), u'3');
    EXPECT_TRUE(IdNumberCheckChar("4405241980010100").isNull());
    EXPECT_TRUE(IdNumberCheckChar("4405241980010100A").isNull());
}

TEST(IdCard, ConvertIdNo15To18ForCardReads) {
    EXPECT_EQ(ConvertIdNo15To18("110105491231002"), "11010519491231002x");  // lower-case x
    EXPECT_EQ(ConvertIdNo15To18("440524800101001"), "440524198001010013");
    EXPECT_EQ(ConvertIdNo15To18("440524800101996"), "440524198001019966");  // always "19"
    for (const char* other : {"11010549123100", "440524198001010013", "", " 110105491231002",
                              "11010549123100X", "1101054912310０2"})
        EXPECT_EQ(ConvertIdNo15To18(QString::fromUtf8(other)), "") << other;
}

TEST(IdCard, ExpandIdNumber15To18ForCardIssue) {
    EXPECT_EQ(ExpandIdNumber15To18("110105491231002"), "11010519491231002X");
    EXPECT_EQ(ExpandIdNumber15To18(" 440524800101001 "),
              "440524198001010013");  // built from the trimmed text
    EXPECT_EQ(ExpandIdNumber15To18("440524800101994"), "44052419800101994X");
    EXPECT_EQ(ExpandIdNumber15To18("440524800101995"), "440524188001019959");  // centenarians' codes
    EXPECT_EQ(ExpandIdNumber15To18("440524800101996"), "440524188001019967");
    // anything but 15 characters passes unchanged, an 18-digit number with a wrong check character too
    for (const char* other : {"11010549123100", "11010519491231002X", "110105194912310021", "", "  "})
        EXPECT_EQ(ExpandIdNumber15To18(other), other) << other;
    EXPECT_THROW(ExpandIdNumber15To18("11010549123100X"), std::invalid_argument);
    EXPECT_THROW(ExpandIdNumber15To18("ABCDEFGHIJKLMNO"), std::invalid_argument);
}

}  // namespace

}  // namespace test_idcard
