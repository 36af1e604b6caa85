#include "corekit/stringutil.h"

#include "commalocale.h"

#include <gtest/gtest.h>

using namespace corekit;
using Parts = std::vector<std::string>;

TEST(StringUtil, Split)
{
    const struct {
        const char *text, *delimiter;
        Parts parts;
    } cases[] = {
        {"a|b||c", "|", {"a", "b", "", "c"}},
        {"", ",", {""}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"a<b<>c", "<>", {"a<b", "c"}},
        {"a<>><>b", "<>", {"a", ">", "b"}},
        {"游戏|光盘", "|", {"游戏", "光盘"}},
        {"a|b", "", {"a|b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + c.delimiter);
        EXPECT_EQ(split(c.text, c.delimiter), c.parts);
        EXPECT_EQ(splitWide(std::string(c.text), std::string(c.delimiter)), c.parts);
    }
}

TEST(StringUtil, ReplaceAll)
{
    const struct {
        const char *text, *pattern, *replacement, *result;
    } cases[] = {
        {"a-b-c", "-", "--", "a--b--c"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"abc", "abc", "", ""},
        {"C:\\a\\b", "\\", "/", "C:/a/b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.result) << c.text;
}

TEST(StringUtil, CaseChangesTouchAsciiOnly)
{
    EXPECT_EQ(toUpper("abc-xyz_09 éü游戏"), "ABC-XYZ_09 éü游戏");
    EXPECT_EQ(toLowerW("ABC-XYZ_09 ÉÜ游戏"), "abc-xyz_09 ÉÜ游戏");
    EXPECT_TRUE(equalsIgnoreCase("Set", "sET"));
    EXPECT_FALSE(equalsIgnoreCase("Set", "Sets"));
    EXPECT_FALSE(equalsIgnoreCase("É", "é"));
}

TEST(StringUtil, FormatFixedWritesAPointUnderAnyLocale)
{
    const struct {
        double value;
        int decimals;
        const char *text;
    } cases[] = {
        {1.5, 2, "1.50"}, {0, 2, "0.00"}, {1023, 2, "1023.00"}, {2.675, 2, "2.67"}, // 2.675 is below it in binary
        {0.125, 2, "0.12"}, {1.0 / 3, 1, "0.3"}, {-1.25, 1, "-1.2"}, {1e20, 0, "100000000000000000000"},
    };
    lmtest::CommaDecimalLocale comma;
    ASSERT_TRUE(comma.active());
    for (const auto &c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.text;
}

TEST(StringUtil, EscapeControlCharactersKeepsOneLineAndReadsBackToOneText)
{
    const struct {
        std::string text, escaped;
    } cases[] = {
        {"plain 游戏 text", "plain 游戏 text"},
        {"a\nfake 01-01 00:00:00.000 E | line\r\n", "a\\nfake 01-01 00:00:00.000 E | line\\r\\n"},
        {"\ttab\x1b[31mred\x7f", "\\ttab\\x1b[31mred\\x7f"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"C:\\n", "C:\\\\n"}, // a backslash before "n" stays apart from an escaped line break
        {"next\xc2\x85line\xe2\x80\xa8sep\xe2\x80\xa9par", "next\\u0085line\\u2028sep\\u2029par"},
        {"\xc2\xa0nbsp \xe2\x80\xa6", "\xc2\xa0nbsp \xe2\x80\xa6"}, // other multi-byte characters stay
        {"cut\xc2", "cut\xc2"},                                   // a cut-off sequence stays as it is
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeControlCharacters(c.text), c.escaped) << c.escaped;
}
