// Whole numbers read from text with the fixed error texts.
#include "db/numbertext.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One row of the readInt32 table: either a value, or the exact what() text of the exception
// expected.
struct NumberCase {
    const char *text;
    int64_t value;       // expected value when error is empty
    const char *error;   // expected exception text, or ""
};

// Leading whitespace and a sign are accepted and reading stops at the first non-digit, so "42abc"
// gives 42; the int32 range is exact, with 2147483647 and -2147483648 read and one step beyond
// either end out of range.
TEST(NumberText, ReadInt32)
{
    const NumberCase cases[] = {
        {"42", 42, ""},
        {" 42", 42, ""},
        {"\t\n+42", 42, ""},
        {"42abc", 42, ""},
        {"-17x", -17, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483648LL, ""},
        {"abc", 0, "invalid stoi argument"},
        {"", 0, "invalid stoi argument"},
        {"-", 0, "invalid stoi argument"},
        {" x1", 0, "invalid stoi argument"},
        {"3000000000", 0, "stoi argument out of range"},
        {"2147483648", 0, "stoi argument out of range"},
        {"-2147483649", 0, "stoi argument out of range"},
        {"99999999999999999999999", 0, "stoi argument out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // An empty error text marks a case that must read without throwing.
        if (*c.error == '\0') {
            EXPECT_EQ(db::readInt32(c.text), c.value);
            continue;
        }
        // Both standard exception types are caught here; if no exception comes, ADD_FAILURE marks
        // the case.
        try {
            db::readInt32(c.text);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.error);
        } catch (const std::out_of_range &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(NumberText, ReadUInt64)
{
    // "-1" is read without error and wraps to UINT64_MAX, seen as -1 once cast;
    // 18446744073709551615 is the largest accepted value and one more is out of range.
    EXPECT_EQ(db::readUInt64(" 123abc"), 123u);
    EXPECT_EQ(db::readUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(static_cast<int64_t>(db::readUInt64("-1")), -1);
    try {
        db::readUInt64("abc");
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "invalid stoull argument");
    }
    try {
        db::readUInt64("18446744073709551616");
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
}

} // namespace
