// The portal requests against a local portal: parameters on the wire, cache keys and how each
// answer is read.
#include <ostream>

#include "portal/lmhttp.h"
#include "portaltest.h"

using nlohmann::json;
using lmtest::reply;

namespace {

// The form body as key=value pairs, decoded.
std::vector<std::pair<std::string, std::string>> formPairs(const std::string &body)
{
    // Splits a form body at '&' and then at the first '='; only the value is percent-decoded, the
    // key is kept as sent.
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // An empty body gives no pairs; "a=1&b=" gives ("a","1") and ("b","").
    while (start <= body.size() && !body.empty()) {
        // find returns npos after the last '&', and min clamps it to the body's end so the last
        // pair runs to the end.
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        // A pair without '=' gets its whole text as both key and value, because npos + 1 wraps
        // around to 0.
        pairs.emplace_back(pair.substr(0, eq), httplib::detail::decode_url(pair.substr(eq + 1), false));
        // After the last pair start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return pairs;
}

// Keys come back in the order they were sent, so the comparisons below also check the order of the
// parameters on the wire.
std::vector<std::string> keysOf(const std::string &body)
{
    std::vector<std::string> keys;
    for (auto &p : formPairs(body))
        keys.push_back(p.first);
    return keys;
}

// The "<absent>" marker lets a missing key be compared as text; when a key repeats, the first
// value wins.
std::string valueOf(const std::string &body, const std::string &key)
{
    for (auto &p : formPairs(body))
        if (p.first == key)
            return p.second;
    return "<absent>";
}

// Only Lang 2 gives "en" in the client parameters; 0, 1 and 3 all give "zh".
TEST_F(PortalTest, ClientParamsFollowTheLanguage)
{
    const struct {
        int lang;
        const char *expected;
    } cases[] = {{0, "1.1.3| |zh| | |pc1.0"}, {1, "1.1.3| |zh| | |pc1.0"}, {2, "1.1.3| |en| | |pc1.0"},
                 {3, "1.1.3| |zh| | |pc1.0"}};
    for (const auto &c : cases) {
        // The setting is changed through the shared appConfig, and clientParams must read it again
        // on every call.
        appConfig->update([&](AppSettings &s) { s.Lang = c.lang; });
        EXPECT_EQ(LMHttp::clientParams(), c.expected) << c.lang;
    }
}

// category to orderBy are the call's inputs; keys, orderby and cacheKey are what should show up in
// the body and in the cache.
struct ClassifyCase {
    const char *what;
    const char *category, *emulator, *language, *keyword;
    int orderBy;
    std::vector<std::string> keys;
    const char *orderby;
    const char *cacheKey;
};

void PrintTo(const ClassifyCase &c, std::ostream *os) { *os << c.what; }

class Classify : public PortalTest, public ::testing::WithParamInterface<ClassifyCase> {};

TEST_P(Classify, SendsTheQueryAndCachesUnderItsKey)
{
    const ClassifyCase &c = GetParam();
    // Every POST to /clientapi/ gets this empty but complete list answer.
    portal.answer("POST", "/clientapi/",
                  reply(200, R"({"categorygroup":[],"emulatorgroup":[],"gamelist":[],"languagegroup":[],
                                 "msg":"","status":1,"count":"0"})"));
    dadezo::GameList list;
    // Page 2 with 20 per page; the call returns the answer's status, 1 here.
    EXPECT_EQ(LMHttp::classify(list, 2, 20, c.category, c.emulator, c.orderBy, c.language, c.keyword), 1);
    const auto sent = portal.requests("POST", "/clientapi/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(keysOf(sent[0].body), c.keys);
    EXPECT_EQ(valueOf(sent[0].body, "orderby"), c.orderby);
    EXPECT_EQ(valueOf(sent[0].body, "page"), "2");
    json cached;
    // The key joins page, page size, category, emulator, order, language, keyword and the client
    // parameters with '-', so the empty category of the second case gives
    // "classify-2-20--0-1-0--…".
    EXPECT_TRUE(ResponseCache::readCache(c.cacheKey, cached));
}

// A category of exactly "0" is left out while "" and "00" are sent; an emulator or language of "0"
// and an empty keyword are also left out; orders 0, 1 and 7 go out as recommend, new and hot.
INSTANTIATE_TEST_SUITE_P(
    Queries, Classify,
    ::testing::Values(
        ClassifyCase{"all zero, no keyword", "0", "0", "0", "", 0,
                     {"action", "clientparams", "model", "orderby", "page", "pagesize", "source"}, "recommend",
                     "classify-2-20-0-0-0-0--1.1.3| |zh| | |pc1.0"},
        ClassifyCase{"empty category is sent", "", "0", "0", "", 1,
                     {"action", "categoryid", "clientparams", "model", "orderby", "page", "pagesize", "source"},
                     "new", "classify-2-20--0-1-0--1.1.3| |zh| | |pc1.0"},
        ClassifyCase{"everything, order 7", "00", "119", "2", "马里奥", 7,
                     {"action", "categoryid", "clientparams", "emulatorid", "keyword", "language", "model", "orderby",
                      "page", "pagesize", "source"},
                     "hot", "classify-2-20-00-119-7-2-马里奥-1.1.3| |zh| | |pc1.0"}));

// Even with nobody logged in, the uid and ticket keys are sent empty, and the eleven-digit game id
// is sent in full.
TEST_F(PortalTest, DownloadAddressesCarryUidAndTicketEvenWhenEmpty)
{
    portal.answer("POST", "/clientapi/", reply(200, R"({"status":0,"msg":"请登录"})"));
    dadezo::DownloadUrl url;
    auto msg = std::make_shared<std::string>();
    // Returns the answer's status 0 and copies the portal's message into msg.
    EXPECT_EQ(LMHttp::getDownloadUrl(12345678901ULL, url, msg), 0); // the holder keeps the portal's text
    EXPECT_EQ(*msg, "请登录");
    const auto sent = portal.requests("POST", "/clientapi/");
    ASSERT_EQ(sent.size(), 1u);
    // The client parameters are percent-encoded ('|' as %7C, space as %20) and the keys come in
    // alphabetical order.
    EXPECT_EQ(sent[0].body, "action=downfile&clientparams=1.1.3%7C%20%7Czh%7C%20%7C%20%7Cpc1.0&gameid=12345678901"
                            "&model=user&source=pc&ticket=&uid=");
}

// The first answer lacks gameinfo, so the call gives 900 with the parse message and leaves the
// game untouched; the second call, made without a message holder, reaches the portal again and
// reads the game.
TEST_F(PortalTest, GameDetailsReadOnlyFromGameinfo)
{
    portal.script("POST", "/clientapi/",
                  {reply(200, R"({"status":1})"),
                   reply(200, R"({"status":1,"gameinfo":{"categoryshortname":"ACT","emulatorid":"119",
                     "emulatorshortname":"PS","gameid":"5","gamename":"G","icon":"i","needsize":1,"size":"1"}})")});
    dadezo::Game game;
    game.gamename = "before";
    auto msg = std::make_shared<std::string>();
    EXPECT_EQ(LMHttp::getGameInfo(game, 5, msg), 900);
    EXPECT_EQ(*msg, "JSON解析错误");
    EXPECT_EQ(game.gamename, "before");
    // The unreadable answer was not kept in the cache: the next call asks again.
    EXPECT_EQ(LMHttp::getGameInfo(game, 5), 1);
    EXPECT_EQ(game.gamename, "G");
    // portal.requests() without a filter lists every request, and the first one must have asked
    // for gameinfo.
    EXPECT_EQ(valueOf(portal.requests()[0].body, "action"), "gameinfo");
}

// A failed status or a non-text element gives false; an empty list gives true and adds nothing;
// found names are added after the ones already in the list instead of replacing them.
TEST_F(PortalTest, SearchSuggestions)
{
    QStringList names{"kept"};
    portal.answer("POST", "/clientapi/", reply(503, ""));
    EXPECT_FALSE(LMHttp::getGameNames("a", names));
    portal.answer("POST", "/clientapi/", reply(200, R"({"status":1,"data":[1]})"));
    EXPECT_FALSE(LMHttp::getGameNames("b", names));
    portal.answer("POST", "/clientapi/", reply(200, R"({"status":1,"data":[]})"));
    EXPECT_TRUE(LMHttp::getGameNames("c", names));
    portal.answer("POST", "/clientapi/", reply(200, R"({"status":1,"data":["魂斗罗","魂斗罗2"]})"));
    EXPECT_TRUE(LMHttp::getGameNames("魂", names));
    EXPECT_EQ(names, (QStringList{"kept", "魂斗罗", "魂斗罗2"}));
}

TEST_F(PortalTest, EmulatorCatalogueReplacesTheMapOnlyWhenWhollyRead)
{
    const char *emulator = R"({"configtype":1,"description":"d","downloadurl":"u","emulatorid":5,
        "emulatortype":119,"execute":["a.exe"],"executeparam":"","keyconfig":[{"source":"s","target":"t"}],
        "name":"n","setconfig":[],"system":"s","updatetime":"t","version":"1"})";
    // The "old" entry shows whether a call replaced the map.
    EmulatorCatalogue catalogue{{"old", {}}};
    portal.script("GET", "/index/index/emulators/",
                  {reply(200, R"({"code":1,"data":{"ps":[1]}})"),
                   reply(200, std::string(R"({"code":1,"data":{"ps":[)") + emulator + "]}}"),
                   reply(200, R"({"code":1,"data":{}})")});
    // The element 1 is not an emulator, so the call gives 900 and the map keeps "old".
    EXPECT_EQ(LMHttp::getEmulators(catalogue), 900);
    EXPECT_EQ(catalogue.count("old"), 1u);
    EXPECT_EQ(LMHttp::getEmulators(catalogue), 1);
    ASSERT_EQ(catalogue.at("ps").size(), 1u);
    EXPECT_EQ(catalogue.at("ps")[0].keyconfig[0].target, "t");
    EXPECT_FALSE(catalogue.at("ps")[0].dependencies.has_value());
    // The good answer was kept under "getEmulators"; removing it makes the next call fetch the
    // third scripted reply, whose empty data leaves the map empty instead of merged.
    ResponseCache::removeCache("getEmulators");
    EXPECT_EQ(LMHttp::getEmulators(catalogue), 1);
    EXPECT_TRUE(catalogue.empty());
}

// Multipart part names in the order they were sent.
std::vector<std::string> partNames(const lmtest::RecordedRequest &r)
{
    std::vector<std::string> names;
    for (const auto &p : r.parts)
        names.push_back(p.name);
    return names;
}

// The first answer's code 1 gives 1 and its msg; the second answer has only status, which gives 0
// and the message "success".
TEST_F(PortalTest, FeedbackFieldOrderAndAnswer)
{
    portal.script("POST", "/index/index/feedback/",
                  {reply(200, R"({"code":1,"msg":"感谢"})"), reply(200, R"({"status":1})")});
    auto msg = std::make_shared<std::string>();
    EXPECT_EQ(LMHttp::feedback("d", {}, "", "", "", msg), 1);
    EXPECT_EQ(*msg, "感谢");

    dadezo::UploadResp stored, unstored;
    stored.data = dadezo::UploadFile{"http://img/1.png", "1.png"};
    // The upload without data adds no image, so the two stored ones give two img_url[] parts,
    // placed between desc and qq.
    EXPECT_EQ(LMHttp::feedback("d", {stored, unstored, stored}, "http://f/log.zip", "123", "555", msg), 0);
    EXPECT_EQ(*msg, "success");

    const auto sent = portal.requests("POST", "/index/index/feedback/");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(partNames(sent[0]), (std::vector<std::string>{"desc", "macid", "info"}));
    // The macid part is 16 bytes long.
    EXPECT_EQ(sent[0].parts[1].content.size(), 16u); // the device identity
    EXPECT_EQ(partNames(sent[1]),
              (std::vector<std::string>{"desc", "img_url[]", "img_url[]", "qq", "mobile", "attach", "macid", "info"}));
    EXPECT_EQ(sent[1].parts[1].content, "http://img/1.png");
    // The info part is JSON holding these device keys, with gpu as an array.
    const json info = json::parse(sent[0].parts[2].content);
    for (const char *key : {"bit", "dpi", "gpu", "kernelVersion", "machineHostName", "prettyProductName", "size", "v"})
        EXPECT_TRUE(info.contains(key)) << key;
    EXPECT_TRUE(info["gpu"].is_array());
    // The info JSON is pretty-printed with four-space indentation.
    EXPECT_EQ(sent[0].parts[2].content.substr(0, 6), "{\n    ");
}

// Only the values of keys named exactly ticket or password are masked, in form pairs and in JSON
// text; a JSON string ends at its first unescaped quote, a newline ends a form value, a numeric or
// differently capitalised ticket is left as it is, and a value cut off at the end is still masked.
TEST(LogRedaction, MasksTicketAndPasswordOnly)
{
    const std::string longTicket(30000, 'T');
    const struct {
        std::string in, out;
    } cases[] = {
        {"|body\t|action=register&password=ab12cd34&source=pc", "|body\t|action=register&password=***&source=pc"},
        {"|body\t|ticket=T0K&uid=7", "|body\t|ticket=***&uid=7"},
        {"ticket=a\nuid=7", "ticket=***\nuid=7"},
        {"uid=7&xticket=a&ticketx=b", "uid=7&xticket=a&ticketx=b"},
        {R"({"ticket": "s\"ecret", "uid": "7"})", R"({"ticket": "***", "uid": "7"})"},
        {R"({"password" :"a\\", "ticket":5, "Ticket":"x"})", R"({"password" :"***", "ticket":5, "Ticket":"x"})"},
        // Long values (once a stack overflow) and a value cut off by the end of a log text.
        {"|body\t|ticket=" + longTicket, "|body\t|ticket=***"},
        {R"({"ticket":")" + longTicket + R"("})", R"({"ticket":"***"})"},
        {R"({"uid":1,"ticket": "TTTT)", R"({"uid":1,"ticket": "***")"},
    };
    // Only 80 characters of the input are shown on failure, because some inputs are 30000
    // characters long.
    for (const auto &c : cases)
        EXPECT_EQ(lmportal::redactSecrets(c.in), c.out) << c.in.substr(0, 80);
}

// Brackets inside strings, escaped quotes included, are not counted; closers with no matching
// opener ("]]]][[[") do not add depth, and an unbalanced run of 200000 openers still counts as
// deeper.
TEST(AnswerLimits, NestingDepthIgnoresBracketsInStrings)
{
    const struct {
        std::string text;
        bool deeper; // than 3 levels
    } cases[] = {
        {"[[[1]]]", false},
        {"[[[[1]]]]", true},
        {R"([["[[[[", "\"[[[["]])", false},
        {"[[[]],[[]],[[]]]", false},
        {"{\"a\":{\"b\":{\"c\":{}}}}", true},
        {std::string(200000, '['), true}, // unbalanced, as far as it goes
        {"]]]][[[", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lmportal::jsonDeeperThan(c.text, 3), c.deeper) << c.text.substr(0, 40);
}

// Small values come through whole with only the secrets masked, and jsonForLog uses the given
// indentation just as dump does.
TEST(AnswerLimits, LogTextsAreBoundedAndSayWhenCut)
{
    EXPECT_EQ(lmportal::bodyForLog(R"({"ticket":"x","a":1})"), R"({"ticket":"***","a":1})");
    EXPECT_EQ(lmportal::jsonForLog(json::parse(R"({"a":[1,{}],"b":[],"ticket":"x"})"), 2),
              json::parse(R"({"a":[1,{}],"b":[],"ticket":"***"})").dump(2));

    // A body of 3-byte characters is cut between characters, never inside one.
    std::string body;
    // Each "游" is three bytes in UTF-8, so the body grows to three times the log limit.
    while (body.size() < 3 * lmportal::kLogTextLimit)
        body += "游";
    const std::string shown = lmportal::bodyForLog(body);
    // The 64 extra bytes make room for the cut notice after the limit.
    EXPECT_LE(shown.size(), lmportal::kLogTextLimit + 64);
    EXPECT_EQ(shown.substr(shown.find(" ... ")), " ... [cut, " + std::to_string(body.size()) + " bytes in all]");
    // With only 3-byte characters, a cut at a multiple of 3 falls between two characters.
    EXPECT_EQ(shown.find(" ... ") % 3, 0u);

    // Written out whole, this value would be hundreds of megabytes (indentation grows with depth).
    json wide = json::array();
    // An array of 100000 numbers is nested 60 levels deep, and a 10000-character ticket is placed
    // before it, to test the size limit while the text is being built.
    for (int i = 0; i < 100000; ++i)
        wide.push_back(i);
    json deep = wide;
    for (int i = 0; i < 60; ++i)
        deep = json::array({deep});
    const json secretFirst = json::array({json{{"ticket", std::string(10000, 'T')}}, deep});
    for (const json *value : std::initializer_list<const json *>{&wide, &deep, &secretFirst}) {
        // With indent 4 each text stays within the limit plus 16, ends with " ... [cut]" and has
        // no run of the ticket's Ts, so the secret is masked even when the text is cut.
        const std::string text = lmportal::jsonForLog(*value, 4);
        EXPECT_LE(text.size(), lmportal::kLogTextLimit + 16);
        EXPECT_EQ(text.substr(text.size() - 10), " ... [cut]");
        EXPECT_EQ(text.find("TTTT"), std::string::npos);
    }
}

} // namespace
