#include "zelvok/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvok {
namespace {
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> all;
    word_source cursor;
    for (std::string_view w = cursor.start(line); !w.empty(); w = cursor.next())
        all.emplace_back(w);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(cursor.next().empty()) << "a used-up line yields nothing, again and again";
    return all;
}

TEST(WordSource, SplitsAtRunsOfSpaceCarriageReturnAndLineFeed)
{
    using list = std::vector<std::string>;
    EXPECT_EQ(words("in HELLO\n"), (list{"in", "HELLO"}));
    EXPECT_EQ(words("  \r\n a \r\r  b\r\n"), (list{"a", "b"}));
    EXPECT_EQ(words("a\tb c"), (list{"a\tb", "c"}));  // a tab is no delimiter
    EXPECT_EQ(words(std::string_view("x\0y z", 5)), (list{std::string("x\0y", 3), "z"}));
    EXPECT_EQ(words(""), list{});
    EXPECT_EQ(words(" \r\n "), list{});
}

TEST(NamesEqual, FoldsOnlyAsciiLettersAndComparesWholeWords)
{
    EXPECT_TRUE(names_equal("Beta", "bEtA"));
    EXPECT_TRUE(names_equal("", ""));
    EXPECT_FALSE(names_equal("conf", "config"));
    EXPECT_FALSE(names_equal("config", "conf"));
    EXPECT_FALSE(names_equal("quit\t", "quit"));
    EXPECT_FALSE(names_equal("\xe9", "\xc9"));  // bytes above 127 do not fold
    EXPECT_FALSE(names_equal("[", "{"));        // nor do the neighbours of the letters
}
}  // namespace
}  // namespace zelvok
