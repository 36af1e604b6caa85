// The request pipeline against a local portal: the result-code model, the wire form of a form
// POST, and the response cache.
#include <chrono>
#include <fstream>
#include <ostream>
#include <thread>
#include <sys/stat.h>
#include <utime.h>

#include "logcapture.h"
#include "portal/lmhttp.h"
#include "portaltest.h"

using nlohmann::json;
using lmtest::FixtureAnswer;

namespace {

// holder chooses whether a message holder is passed at all; msg is compared only when one was.
struct CodeCase {
    const char *what;
    FixtureAnswer answer;
    bool holder;
    int code;
    const char *msg;
};

// gtest prints each case by its what text instead of dumping the raw struct bytes.
void PrintTo(const CodeCase &c, std::ostream *os) { *os << c.what; }

FixtureAnswer body(const char *text) { return lmtest::reply(200, text); }

class ResultCodes : public PortalTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCodes, FollowTheAnswer)
{
    const CodeCase &c = GetParam();
    portal.answer("POST", "/clientapi/", c.answer);
    // With no holder, nullptr is passed, which tests the paths where no message is wanted.
    MsgHolder msg = c.holder ? std::make_shared<std::string>() : nullptr;
    json answer;
    EXPECT_EQ(LMHttp::post(answer, portal.baseUrl(), "/clientapi/", LMHttp::Params{{"a", "1"}}, msg), c.code);
    if (c.holder) {
        EXPECT_EQ(*msg, c.msg);
    }
}

// status beats code when both are present; true and false give 1 and 0; fractions are cut toward
// zero, 1.9 to 1 and -2.7 to -2; 4294967297 gives 1; text or null status, an empty body and
// non-JSON give 900; a null msg is 900 only when a holder wants it; arrays, numbers and objects
// without status or code count as 1; an HTTP error gives its status even over a status 1 body; a
// dropped connection gives 1005.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResultCodes,
    ::testing::Values(CodeCase{"status wins over code", body(R"({"status":0,"code":1})"), true, 0, "未知异常[0]"},
                      CodeCase{"code alone", body(R"({"code":5})"), true, 5, "未知异常[5]"},
                      CodeCase{"status with msg", body(R"({"status":3,"msg":"坏"})"), true, 3, "坏"},
                      CodeCase{"status true", body(R"({"status":true})"), true, 1, ""},
                      CodeCase{"status false", body(R"({"status":false,"msg":"x"})"), true, 0, "x"},
                      CodeCase{"status 1.9", body(R"({"status":1.9})"), true, 1, ""},
                      CodeCase{"status -2.7", body(R"({"status":-2.7})"), false, -2, ""},
                      CodeCase{"status wider than 32 bits", body(R"({"status":4294967297})"), true, 1, ""},
                      CodeCase{"status as text", body(R"({"status":"1"})"), true, 900, "JSON解析错误"},
                      CodeCase{"status null", body(R"({"status":null})"), true, 900, "JSON解析错误"},
                      CodeCase{"msg null with holder", body(R"({"status":0,"msg":null})"), true, 900,
                               "JSON解析错误"},
                      CodeCase{"msg null without holder", body(R"({"status":0,"msg":null})"), false, 0, ""},
                      CodeCase{"array answer", body("[]"), true, 1, ""},
                      CodeCase{"number answer", body("42"), true, 1, ""},
                      CodeCase{"no status, no code", body(R"({"data":1})"), true, 1, ""},
                      CodeCase{"empty body", body(""), true, 900, "JSON解析错误"},
                      CodeCase{"not JSON", body("<html>"), true, 900, "JSON解析错误"},
                      CodeCase{"HTTP 404", lmtest::reply(404, "nope"), true, 404, "网络错误(404)"},
                      CodeCase{"HTTP 500", lmtest::reply(500, R"({"status":1})"), true, 500, "网络错误(500)"},
                      CodeCase{"connection dropped", lmtest::dropped(), true, 1005, "Failed to read connection"}));

// A portal that takes longer than the HTTP library's own 5 s read time-out is waited for, by the
// API requests and by the download engine's probes alike (all three run at once).
TEST_F(PortalTest, SlowAnswersAreWaitedFor)
{
    // 6000 ms is past the HTTP library's own 5 s read time-out named above.
    static constexpr int kDelayMs = 6000;
    FixtureAnswer slow = body(R"({"status":1})");
    slow.delayMs = kDelayMs;
    portal.answer("POST", "/clientapi/", slow);
    // The server sleeps here for the probe requests, while the POST route uses delayMs for the
    // same delay.
    portal.handle("GET", "/files/a.zip", [](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
        res.set_content("abc", "application/octet-stream");
    });
    int posted = 0;
    std::string effective;
    std::uint64_t length = 0;
    ProbeOutcome outcome;
    // The POST and getUrlEffective run on their own threads while getContentLength runs here, so
    // all three wait at the same time, about 6 s in all rather than 18 s.
    std::thread post([&] {
        json answer;
        posted = LMHttp::post(answer, portal.baseUrl(), "/clientapi/", LMHttp::Params{}, nullptr);
    });
    std::thread probe([&] { effective = LMHttp::getUrlEffective({portal.baseUrl() + "/files/a.zip"}); });
    length = LMHttp::getContentLength(portal.baseUrl(), "/files/a.zip", outcome);
    post.join();
    probe.join();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(effective, portal.baseUrl() + "/files/a.zip");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(outcome.status, 200);
}

TEST_F(PortalTest, RefusedConnectionAndBadAddressAreTransportErrors)
{
    auto msg = std::make_shared<std::string>();
    json answer;
    // Port 1 refuses the connection, giving 1003 and the library's message; the ftp scheme is
    // rejected as 1002; a get on "/x", for which no answer is registered, gives 404.
    EXPECT_EQ(LMHttp::post(answer, "http://127.0.0.1:1", "/clientapi/", LMHttp::Params{}, msg), 1003);
    EXPECT_EQ(*msg, "Could not establish connection");
    EXPECT_EQ(LMHttp::post(answer, "ftp://127.0.0.1", "/clientapi/", LMHttp::Params{}, msg), 1002);
    EXPECT_EQ(LMHttp::get(answer, "/x", nullptr), 404);
}

TEST_F(PortalTest, RejectedTicketIsClearedOnDiskAndTheMessageSaysToRestart)
{
    // Status -9 clears the ticket on disk, checked through a fresh AppConfig read from configPath,
    // and the message gains the hint to reopen the software.
    ASSERT_TRUE(appConfig->update([](AppSettings &s) { s.Ticket = "old-ticket"; }));
    portal.answer("POST", "/clientapi/", body(R"({"status":-9,"msg":"票据失效"})"));
    auto msg = std::make_shared<std::string>();
    json answer;
    EXPECT_EQ(LMHttp::post(answer, portal.baseUrl(), "/clientapi/", LMHttp::Params{}, msg), -9);
    EXPECT_EQ(*msg, "票据失效（请重新打开软件）");
    EXPECT_EQ(AppConfig(configPath).snapshot().Ticket, "");

    ASSERT_TRUE(appConfig->update([](AppSettings &s) { s.Ticket = "again"; }));
    portal.answer("POST", "/clientapi/", body(R"({"status":-9})"));
    // With no holder the ticket is still cleared.
    EXPECT_EQ(LMHttp::post(answer, portal.baseUrl(), "/clientapi/", LMHttp::Params{}, nullptr), -9);
    EXPECT_EQ(AppConfig(configPath).snapshot().Ticket, "");

    // A message that is not a text is a JSON failure, but the ticket is dead all the same.
    ASSERT_TRUE(appConfig->update([](AppSettings &s) { s.Ticket = "third"; }));
    portal.answer("POST", "/clientapi/", body(R"({"status":-9,"msg":null})"));
    msg->clear();
    // msg is null, so the result is 900, yet the ticket is cleared all the same.
    EXPECT_EQ(LMHttp::post(answer, portal.baseUrl(), "/clientapi/", LMHttp::Params{}, msg), 900);
    EXPECT_EQ(AppConfig(configPath).snapshot().Ticket, "");
}

TEST_F(PortalTest, FeaturedRequestWireForm)
{
    portal.answer("POST", "/clientapi/", body("{}"));
    dadezo::FeaturedPage page;
    EXPECT_EQ(LMHttp::featured(page), 1);
    const auto sent = portal.requests("POST", "/clientapi/");
    ASSERT_EQ(sent.size(), 1u);
    // The form fields appear in alphabetical order, and the '|' and ' ' in clientparams are
    // encoded as %7C and %20.
    EXPECT_EQ(sent[0].body, "action=pc_index&clientparams=1.1.3%7C%20%7Czh%7C%20%7C%20%7Cpc1.0&model=appstore&source=pc");
    EXPECT_EQ(sent[0].header("Connection"), "close");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // identity keeps the answer uncompressed, so the body arrives as sent.
    EXPECT_EQ(sent[0].header("Accept-Encoding"), "identity");
}

TEST_F(PortalTest, RecordReaderFailureKeepsAnHttpMessageOrBecomes900)
{
    portal.answer("GET", "/api/index/contactus/", lmtest::reply(404, ""));
    dadezo::ContactInfo contact;
    auto msg = std::make_shared<std::string>();
    // With a holder the 404 and its network message are kept; without one the record reader's
    // failure gives 900.
    EXPECT_EQ(LMHttp::contactUs(contact, msg), 404);
    EXPECT_EQ(*msg, "网络错误(404)");
    EXPECT_EQ(LMHttp::contactUs(contact), 900);
}

// Answers made to hurt: each once crashed the program or took gigabytes. Every one must give its
// result code, and the log lines must stay short and show no secret.
TEST_F(PortalTest, HostileAnswersGiveTheirCodesAndShortLogLines)
{
    // The 30000-character ticket is sent as a parameter and in one answer; no log line may contain
    // even four T's in a row.
    const std::string ticket(30000, 'T');
    const auto nested = [](size_t depth, const std::string &inner = "1") {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    // status is text, placed ahead of an array of 200001 numbers, so the answer must come out as
    // 900 while the log lines stay short.
    std::string wide = R"({"status":"1","data":[)";
    for (int i = 0; i < 200000; ++i)
        wide += "0,";
    wide += "0]}";
    const struct {
        const char *what;
        std::string body;
        int code;
    } cases[] = {
        {"long ticket", R"({"status":1,"ticket":")" + ticket + R"("})", 1},
        {"64 levels", nested(64), 1},
        {"65 levels", nested(65), 900},
        {"40 KB of brackets", nested(40000), 900},
        {"200 KB of open brackets", std::string(200000, '['), 900},
        {"not JSON, long", R"({"data":")" + std::string(30000, 'd'), 900},
        {"bad status in a big answer", wide, 900},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        portal.answer("POST", "/clientapi/", body(c.body.c_str()));
        LogCapture log;
        auto msg = std::make_shared<std::string>();
        json answer;
        EXPECT_EQ(LMHttp::post(answer, portal.baseUrl(), "/clientapi/", LMHttp::Params{{"ticket", ticket}}, msg),
                  c.code);
        EXPECT_EQ(*msg, c.code == 900 ? "JSON解析错误" : "");
        ASSERT_FALSE(log.lines().empty());
        for (const std::string &line : log.lines()) {
            // Each log line is limited to three times kLogTextLimit, whatever the size of the
            // body.
            EXPECT_LE(line.size(), 3 * lmportal::kLogTextLimit) << line.substr(0, 200);
            EXPECT_EQ(line.find("TTTT"), std::string::npos) << line.substr(0, 200);
        }
    }
}

// --- Response cache -------------------------------------------------------------------------------

TEST_F(PortalTest, CacheAnswersTheSameRequestOnceWithinFreshness)
{
    portal.answer("GET", "/index/index/modules/", body(R"({"code":1,"data":[]})"));
    dadezo::ModuleList first, second;
    EXPECT_EQ(LMHttp::getModules(first), 1);
    EXPECT_EQ(LMHttp::getModules(second), 1);
    // Only one network hit for two calls: the second answer came from the cache file named below.
    EXPECT_EQ(portal.hits("GET", "/index/index/modules/"), 1);
    ASSERT_TRUE(second.data.has_value());
    EXPECT_TRUE(std::filesystem::exists(cacheDir / "6CC386BCD98AE2E62A5D4215DC78E316"));

    // A failed answer is never written; an id is drawn only for network requests.
    portal.answer("GET", "/api/index/contactus/", body(R"({"status":0,"msg":"m"})"));
    dadezo::ContactInfo contact;
    LMHttp::contactUs(contact);
    LMHttp::contactUs(contact);
    EXPECT_EQ(portal.hits("GET", "/api/index/contactus/"), 2);
    const int before = LMHttp::nextRequestId();
    LMHttp::getModules(second);
    // nextRequestId itself draws an id, so before + 1 here means the cached getModules call drew
    // none.
    EXPECT_EQ(LMHttp::nextRequestId(), before + 1);
}

TEST_F(PortalTest, CacheFileNamesAreUpperCaseMd5OfTheKey)
{
    // The key is hashed exactly as given, so case changes the name, and the hex digits are upper
    // case.
    EXPECT_EQ(ResponseCache::fileName("getModules"), "6CC386BCD98AE2E62A5D4215DC78E316");
    EXPECT_EQ(ResponseCache::fileName("getmodules"), "664CEE17FB72D1ACF46521A1EFA7E50A");
    EXPECT_EQ(ResponseCache::fileName("featured1.1.3| |zh| | |pc1.0"), "7AAFE713B19652EB9CC5ADDD03E3564E");
}

TEST_F(PortalTest, CacheFreshnessBoundary)
{
    ResponseCache::writeCache("k", R"({"v":1})");
    struct stat st {};
    ASSERT_EQ(::stat(ResponseCache::filePath("k").c_str(), &st), 0);
    const std::int64_t written = st.st_mtime;
    const struct {
        std::int64_t age;
        bool hit;
    } cases[] = {{0, true}, {43199, true}, {43200, false}, {-1, false}, {100000, false}};
    for (const auto &c : cases) {
        // The clock gives the file's write time plus age: ages 0 and 43199 s hit, while 43200 s,
        // 100000 s and -1 s, a file written in the future, all miss.
        ResponseCache::setClockForTesting([&] { return written + c.age; });
        json out;
        EXPECT_EQ(ResponseCache::readCache("k", out), c.hit) << "age " << c.age;
    }
    json out;
    ResponseCache::setClockForTesting({});
    EXPECT_FALSE(ResponseCache::readCache("", out));
}

TEST_F(PortalTest, CorruptCacheFileGoesToTheNetworkAndIsReplaced)
{
    portal.answer("GET", "/index/index/modules/", body(R"({"code":1})"));
    // A truncated JSON file counts as a miss: the portal is asked, and its good answer replaces
    // the file.
    std::ofstream(ResponseCache::filePath("getModules")) << "{\"code\":";
    dadezo::ModuleList modules;
    EXPECT_EQ(LMHttp::getModules(modules), 1);
    EXPECT_EQ(portal.hits("GET", "/index/index/modules/"), 1);
    json cached;
    EXPECT_TRUE(ResponseCache::readCache("getModules", cached));
    EXPECT_EQ(cached, json::parse(R"({"code":1})"));

    // A cached answer that no longer fits its record is dropped, so the next call asks again.
    std::ofstream(ResponseCache::filePath("getModules"), std::ios::trunc) << R"({"code":"x"})";
    // {"code":"x"} is valid JSON but does not fit the record, so the call gives 900 and deletes
    // the cache file, which sends the next call to the network, the second hit.
    EXPECT_EQ(LMHttp::getModules(modules), 900);
    EXPECT_FALSE(std::filesystem::exists(ResponseCache::filePath("getModules")));
    EXPECT_EQ(LMHttp::getModules(modules), 1);
    EXPECT_EQ(portal.hits("GET", "/index/index/modules/"), 2);

    // So is one nested deeper than any answer may be.
    std::ofstream(ResponseCache::filePath("getModules"), std::ios::trunc) << std::string(100000, '[');
    // 100000 opening brackets go past the nesting limit, so readCache fails and removes the file.
    EXPECT_FALSE(ResponseCache::readCache("getModules", cached));
    EXPECT_FALSE(std::filesystem::exists(ResponseCache::filePath("getModules")));
}

} // namespace
