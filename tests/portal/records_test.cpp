// Readers of the portal's answer records: required and optional members, kind rules, and the
// reset of optional fields when a record is read again.
#include "portal/records.h"

#include <functional>
#include <ostream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// A complete game answer holding every member the reader requires; gameid, emulatorid and size are
// text while needsize is a number, and the cases below change one member at a time from here.
const char *const kGame = R"({"categoryshortname":"ACT","emulatorid":"119","emulatorshortname":"PS",
  "gameid":"42","gamename":"G","icon":"/i.png","needsize":12,"size":"1 MB"})";

// Returns kGame with key set to value, or with key erased when value is kAbsent, so
// gameWith("gamename", kAbsent) yields a game without its required name.
json gameWith(const char *key, json value)
{
    json g = json::parse(kGame);
    // A discarded value marks removal because null must stay usable as a real value, as in the
    // "optional text null" case.
    if (value.is_discarded())
        g.erase(key);
    else
        g[key] = value;
    return g;
}

// A discarded json is neither null nor any other value, so it can mean "member absent" next to an
// explicit null.
const json kAbsent = json(json::value_t::discarded);

// Builds a whole game list answer around the given games; count is left out by default, and
// passing nullptr writes "count": null instead.
json gameList(json games, json count = kAbsent)
{
    json j = {{"categorygroup", json::array({{{"count", "3"}, {"id", "1"}, {"name", "动作"}}})},
              {"emulatorgroup", json::array()},
              {"languagegroup", json::array()},
              {"gamelist", std::move(games)},
              {"msg", "ok"},
              {"status", 1}};
    // Only kAbsent leaves count out, so gameList(x) and gameList(x, nullptr) test an absent member
    // and a null one separately.
    if (!count.is_discarded())
        j["count"] = count;
    return j;
}

// True when from_json fills a freshly made R without throwing a json::exception; any other
// exception is not caught and fails the test.
template <class R> bool reads(const json &j)
{
    try {
        R r;
        from_json(j, r);
        return true;
    } catch (const json::exception &) {
        return false;
    }
}

// what names the case in the test output, read runs the read lazily when the test executes, and ok
// is whether the read should succeed.
struct ReadCase {
    const char *what;
    std::function<bool()> read;
    bool ok;
};

// Lets googletest print a case by its name rather than as raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.what; }

class RecordRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RecordRead, AcceptsOrRefuses)
{
    // The name is repeated in the failure message as well as in the parameter printout.
    EXPECT_EQ(GetParam().read(), GetParam().ok) << GetParam().what;
}

// The cases show the kind rules: text members refuse numbers, needsize takes only JSON numbers,
// optional members accept null but not a wrong kind, and one bad game makes the whole list fail.
INSTANTIATE_TEST_SUITE_P(
    Members, RecordRead,
    ::testing::Values(
        ReadCase{"complete game", [] { return reads<dadezo::Game>(json::parse(kGame)); }, true},
        ReadCase{"gameid as a number", [] { return reads<dadezo::Game>(gameWith("gameid", 42)); }, false},
        ReadCase{"required gamename missing", [] { return reads<dadezo::Game>(gameWith("gamename", kAbsent)); },
                 false},
        ReadCase{"needsize as a numeric string", [] { return reads<dadezo::Game>(gameWith("needsize", "12")); },
                 false},
        ReadCase{"needsize as a boolean", [] { return reads<dadezo::Game>(gameWith("needsize", true)); }, false},
        ReadCase{"optional text null", [] { return reads<dadezo::Game>(gameWith("orgname", nullptr)); }, true},
        ReadCase{"optional text as a number", [] { return reads<dadezo::Game>(gameWith("orgname", 5)); }, false},
        ReadCase{"allscreens with a number element",
                 [] { return reads<dadezo::Game>(gameWith("allscreens", json::array({"a", 1}))); }, false},
        ReadCase{"game not an object", [] { return reads<dadezo::Game>(json::array()); }, false},
        ReadCase{"list with one bad game fails whole",
                 [] { return reads<dadezo::GameList>(gameList({json::parse(kGame), gameWith("gameid", 7)})); },
                 false},
        ReadCase{"game list count null", [] { return reads<dadezo::GameList>(gameList(json::array(), nullptr)); },
                 true},
        ReadCase{"game list count a number", [] { return reads<dadezo::GameList>(gameList(json::array(), 5)); },
                 false},
        ReadCase{"registration prohibited 0",
                 [] {
                     // prohibited is given as the integer 0, which is refused: the member has to
                     // be a JSON boolean.
                     return reads<dadezo::UserInfo>(
                         {{"msg", ""}, {"prohibited", 0}, {"status", 1}, {"ticket", "t"}, {"uid", "u"}, {"username", "n"}});
                 },
                 false},
        ReadCase{"registration complete",
                 [] {
                     // The extra _run_time member does not stop the read; members the record does
                     // not know are passed over.
                     return reads<dadezo::UserInfo>({{"_run_time", 0.25}, {"msg", ""}, {"prohibited", false},
                                                     {"status", 1}, {"ticket", "t"}, {"uid", "u"}, {"username", "n"}});
                 },
                 true},
        ReadCase{"carousel data an object",
                 [] { return reads<dadezo::BannerList>({{"code", 1}, {"data", json::object()}}); }, false},
        ReadCase{"carousel banner without turn_type",
                 [] { return reads<dadezo::BannerList>({{"code", 1}, {"data", {{{"img_url", "x"}}}}}); }, false},
        ReadCase{"download address without source_data",
                 [] {
                     // Everything but source_data is present, and its absence alone makes the read
                     // fail.
                     return reads<dadezo::DownloadUrl>({{"filelist2", json::array()}, {"fileurl2", ""}, {"msg", ""},
                                                        {"status", 1}, {"volume", "1"}});
                 },
                 false},
        ReadCase{"featured page not an object", [] { return reads<dadezo::FeaturedPage>(json(42)); }, true},
        ReadCase{"featured page hot list not an array",
                 [] { return reads<dadezo::FeaturedPage>({{"game_list_hot", "x"}}); }, false},
        ReadCase{"topic commentcount 2.5", [] { return reads<dadezo::Topic>({{"commentcount", 2.5}}); }, true},
        ReadCase{"module id as text",
                 [] { return reads<dadezo::ModuleInfo>({{"desc", ""}, {"id", "3"}, {"name", ""}, {"url", ""}}); },
                 false},
        ReadCase{"module list without data", [] { return reads<dadezo::ModuleList>({{"code", 1}}); }, true},
        ReadCase{"contact without website",
                 [] { return reads<dadezo::ContactInfo>({{"email", ""}, {"qq", ""}, {"qq_group", ""}}); }, false},
        ReadCase{"update info without pubdate",
                 [] { return reads<dadezo::UpdateInfo>({{"description", ""}, {"downloadurl", ""}, {"version", ""}}); },
                 true},
        ReadCase{"upload answer without data",
                 [] { return reads<dadezo::UploadResp>({{"code", 1}, {"msg", "ok"}}); }, true},
        ReadCase{"upload data without fullurl",
                 [] { return reads<dadezo::UploadResp>({{"code", 1}, {"data", {{"url", "u"}}}, {"msg", ""}}); },
                 false},
        ReadCase{"integer beyond 64 bits", [] { return reads<dadezo::Topic>({{"commentcount", 1e300}}); }, false}));

// Fractional needsize values are truncated toward zero: 12.9 reads as 12 and -3.7 as -3, not
// rounded to 13 or -4.
TEST(RecordValues, NumbersAndOptionalsReadAsTheAnswerSays)
{
    dadezo::Game g;
    from_json(gameWith("needsize", 12.9), g);
    EXPECT_EQ(g.needsize, 12);
    from_json(gameWith("needsize", -3.7), g);
    EXPECT_EQ(g.needsize, -3);
    // gameid stays the text "42" from kGame; the earlier reads only changed needsize.
    EXPECT_EQ(g.gameid, "42");
    // kGame has no allscreens, so the optional stays unset.
    EXPECT_FALSE(g.allscreens.has_value());

    // Every list of a featured page is optional: an empty object leaves them unset, and an
    // explicit null leaves game_top unset too.
    dadezo::FeaturedPage empty;
    from_json(json::object(), empty);
    EXPECT_FALSE(empty.game_list_hot.has_value());
    from_json(json{{"game_top", nullptr}}, empty);
    EXPECT_FALSE(empty.game_top.has_value());

    dadezo::ModuleList modules;
    // An empty data array gives a present but empty optional, which differs from a list read with
    // no data member at all.
    from_json(json{{"code", 1}, {"data", json::array()}}, modules);
    ASSERT_TRUE(modules.data.has_value());
    EXPECT_TRUE(modules.data->empty());
}

TEST(RecordValues, ReadingAgainResetsOptionalFieldsTheNewAnswerLacks)
{
    dadezo::Game g;
    json first = gameWith("orgname", "Original");
    first["allscreens"] = {"a.png", "b.png"};
    // The first read fills both optionals so the second read can show they are cleared.
    from_json(first, g);
    ASSERT_TRUE(g.orgname.has_value());
    ASSERT_EQ(g.allscreens->size(), 2u);

    // kGame has neither orgname nor allscreens, so reading it into the same record must reset both
    // rather than keep the earlier values.
    from_json(json::parse(kGame), g);
    EXPECT_FALSE(g.orgname.has_value());
    EXPECT_FALSE(g.allscreens.has_value());

    dadezo::UploadResp r;
    from_json(json{{"code", 1}, {"data", {{"fullurl", "f"}, {"url", "u"}}}, {"msg", "ok"}}, r);
    ASSERT_TRUE(r.data.has_value());
    // The second answer has no data member, so the data read before is dropped while code takes
    // the new value 2.
    from_json(json{{"code", 2}, {"msg", "no"}}, r);
    EXPECT_FALSE(r.data.has_value());
    EXPECT_EQ(r.code, 2);
}

} // namespace
