#include "foundation/text/pinyin.h"
#include "testdb.h"

#include <gtest/gtest.h>

// Each file keeps its helpers to itself (the tests build in unity batches).
namespace test_numbers_pinyin {

namespace {

TEST(Pinyin, InitialsByFirstLevelCodeRange) {
    struct Case {
        const char* text;
        const char* initials;
    } cases[] = {
        {"张三丰", "ZSF"},
        {"吕", "L"},
        {"欧阳", "OY"},
        {"王小明", "WXM"},
        // the first and last character of each neighbouring range
        {"啊澳芭", "AAB"},
        {"怖擦", "BC"},
        {"过哈", "GH"},
        {"祸击", "HJ"},
        {"诺哦沤啪", "NOOP"},
        {"孕匝座", "YZZ"},
        // ASCII stays, one character per character
        {"Li Ming 2", "Li Ming 2"},
        {"", ""},
        {"张-3", "Z-3"},
        // characters outside the first level stay whole: second level, full-width, punctuation
        {"亍琛", "亍琛"},
        {"Ｚ张", "ＺZ"},
        {"（张）", "（Z）"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPinyinInitials(QString::fromUtf8(c.text)), QString::fromUtf8(c.initials)) << c.text;
}

TEST(Pinyin, CharactersGbkCannotHold) {
    const QString emoji = QString::fromUtf8("张\xF0\x9F\x98\x80三");
    EXPECT_EQ(GetPinyinInitials(emoji), QString::fromUtf8("Z\xF0\x9F\x98\x80S"));
}

}  // namespace

}  // namespace test_numbers_pinyin
