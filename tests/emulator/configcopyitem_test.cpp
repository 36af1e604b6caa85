/*
 * Tests how ConfigCopyItem converts to and from JSON, how items compare, and dedupeConfigItems.
 * Items are written with defaultsource, source and target in that order, with null for an absent
 * default, and they read back unchanged. Lists with a missing or mistyped field, a non-object
 * element, a non-array list or broken JSON throw json::exception. Equality looks only at source
 * and target, so deduplication keeps one item for each pair. The items and letters helpers let the
 * dedupe tables be written as strings of letters.
 */
#include "emulator/configcopyitem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

TEST(ConfigCopyItem, WritesAllThreeKeysInOrderAndReadsBack)
{
    const ConfigCopyItem plain{std::nullopt, "cfg/~.cfg", "cfg/~.cfg"};
    const ConfigCopyItem withDefault{"default.cfg", "a", "b"};
    // An absent default is written as null rather than left out, and the keys come out in a fixed
    // order.
    EXPECT_EQ(json(plain).dump(), R"({"defaultsource":null,"source":"cfg/~.cfg","target":"cfg/~.cfg"})");
    EXPECT_EQ(json(withDefault).dump(), R"({"defaultsource":"default.cfg","source":"a","target":"b"})");

    const auto list = json::parse(json(std::vector{plain, withDefault}).dump()).get<std::vector<ConfigCopyItem>>();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].defaultsource.has_value());
    EXPECT_EQ(list[1].defaultsource, "default.cfg");
    EXPECT_EQ(list[1].target, "b");
}

TEST(ConfigCopyItem, ReadsWhatTheListsMayHoldAndRefusesTheRest)
{
    // A missing defaultsource key reads as an empty optional, while a defaultsource of the wrong
    // type throws (see the bad list).
    const auto missingDefault = json::parse(R"({"source":"s","target":"t"})").get<ConfigCopyItem>();
    EXPECT_FALSE(missingDefault.defaultsource.has_value());

    const char *bad[] = {
        R"([{"source":"s"}])",                           // no target
        R"([{"target":"t"}])",                           // no source
        R"([{"source":1,"target":"t"}])",                // not text
        R"([{"defaultsource":2,"source":"s","target":"t"}])",
        R"(["s"])",                                      // element not an object
        R"({})",                                         // list not an array
        R"([{"source":"s",)",                            // not JSON
    };
    for (const char *text : bad)
        EXPECT_THROW(json::parse(text).get<std::vector<ConfigCopyItem>>(), json::exception) << text;
}

TEST(ConfigCopyItem, EqualityIgnoresTheDefault)
{
    // These are equal even though one has a default and the other does not. This is why dedupe can
    // treat them as the same item.
    EXPECT_EQ((ConfigCopyItem{"x", "s", "t"}), (ConfigCopyItem{std::nullopt, "s", "t"}));
    EXPECT_NE((ConfigCopyItem{std::nullopt, "s", "t"}), (ConfigCopyItem{std::nullopt, "s", "t2"}));
}

struct DedupeCase {
    const char *input;
    const char *expected;
};

// Letters stand for distinct items (source = target = the letter).
std::vector<ConfigCopyItem> items(const std::string &letters)
{
    std::vector<ConfigCopyItem> out;
    for (const char c : letters)
        out.push_back({std::nullopt, std::string(1, c), std::string(1, c)});
    return out;
}

std::string letters(const std::vector<ConfigCopyItem> &list)
{
    std::string out;
    for (const auto &item : list)
        out += item.source;
    return out;
}

TEST(ConfigCopyItem, DedupeKeepsEachPairOnceInTheCopyOrder)
{
    // Each letter survives once, and the exact order is pinned per input. For example, "abca"
    // gives "acb" and "axaa" gives "ax", and an empty list stays empty.
    const DedupeCase cases[] = {
        {"abab", "ab"}, {"abca", "acb"}, {"aaa", "a"}, {"abc", "abc"}, {"", ""}, {"axaa", "ax"},
    };
    for (const auto &c : cases) {
        auto list = items(c.input);
        dedupeConfigItems(list);
        EXPECT_EQ(letters(list), c.expected) << c.input;
    }
}

TEST(ConfigCopyItem, DedupeKeepsTheFirstOfEqualItems)
{
    // The two items differ only in their default, so only the first one, with first.cfg, is kept.
    std::vector<ConfigCopyItem> list{{"first.cfg", "s", "t"}, {"second.cfg", "s", "t"}};
    dedupeConfigItems(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].defaultsource, "first.cfg");
}

} // namespace
