// Uploads stop at the first file that was not stored; the probes pick answering addresses and
// read sizes only from successful answers; HTTPS verifies against the configured CA file.
#include <fstream>

#include "portal/lmhttp.h"
#include "portaltest.h"

using lmtest::reply;

namespace {

// A portal answer with code 1, a msg and the item's urls; upload treats it as a stored file, so it
// answers every upload that should succeed.
const char *const kStored = R"({"code":1,"msg":"ok","data":{"fullurl":"http://img/x","url":"x"}})";

// Each test gets the shared local portal from PortalTest, plus the out-parameters that
// LMHttp::upload fills: one UploadResp per stored file and the portal's message on failure.
class UploadTest : public PortalTest {
protected:
    // Each call writes into a fresh temporary folder, so files never collide between calls. The
    // files are shot1.png, shot2.png and so on, and file i holds "PNG" followed by i, so a
    // request's part shows which file went out (the second holds "PNG2").
    std::vector<std::filesystem::path> makeFiles(int count)
    {
        const auto dir = lmtest::makeTempDir("up");
        std::vector<std::filesystem::path> files;
        for (int i = 1; i <= count; ++i) {
            files.push_back(dir / ("shot" + std::to_string(i) + ".png"));
            std::ofstream(files.back(), std::ios::binary) << "PNG" << i;
        }
        return files;
    }
    std::vector<dadezo::UploadResp> responses;
    MsgHolder msg = std::make_shared<std::string>();
};

// Each file goes out as its own POST with a single multipart part named "file", carrying the
// file's name, the type image/png and its exact bytes; the result is 1 once every file is stored.
TEST_F(UploadTest, AllStoredGivesOneAnswerPerFileWithItsItem)
{
    portal.answer("POST", "/index/index/upload", reply(200, kStored));
    const auto files = makeFiles(2);
    EXPECT_EQ(LMHttp::upload(files, responses, msg), 1);
    EXPECT_EQ(responses.size(), 2u);
    const auto sent = portal.requests("POST", "/index/index/upload");
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].parts.size(), 1u);
    EXPECT_EQ(sent[1].parts[0].name, "file");
    EXPECT_EQ(sent[1].parts[0].filename, "shot2.png");
    EXPECT_EQ(sent[1].parts[0].content_type, "image/png");
    EXPECT_EQ(sent[1].parts[0].content, "PNG2");
    // An empty list sends nothing and still counts as success (1).
    EXPECT_EQ(LMHttp::upload({}, responses, msg), 1);
}

TEST_F(UploadTest, StopsAtTheFirstFailedFile)
{
    const struct {
        const char *what;
        lmtest::FixtureAnswer second;
        int code;
        const char *message;
    } cases[] = {
        {"dropped connection", lmtest::dropped(), 1005, "Failed to read connection"},
        {"server error", reply(500, ""), 500, "网络错误(500)"},
        {"portal code 0", reply(200, R"({"code":0,"msg":"m"})"), 0, "m"},
        {"status 1 but code 0", reply(200, R"({"status":1,"code":0,"msg":"too big"})"), 0, "too big"},
        {"answer without msg", reply(200, R"({"code":1})"), 900, "JSON解析错误"},
    };
    // Each case needs its own fixture so that hit counts start at zero. The script answers the
    // three uploads in order, and upload stops after the failing second one, so the third answer
    // is never taken: two hits and only the first file's response.
    for (const auto &c : cases) {
        lmtest::PortalFixture local;
        // All four portal addresses point at this case's fixture; the fifth entry is the CA file,
        // which the HTTPS test below fills.
        setPortalUrls({local.baseUrl(), local.baseUrl(), local.baseUrl(), local.baseUrl(), ""});
        local.script("POST", "/index/index/upload", {reply(200, kStored), c.second, reply(200, kStored)});
        responses.clear();
        msg->clear();
        // The second answer decides the code. A dropped connection gives the transport's 1005 and
        // message. HTTP 500 gives its status with the status in the message. A portal code 0 gives
        // 0 with the portal's msg, even when status is 1. Code 1 without msg counts as a JSON
        // error, 900.
        EXPECT_EQ(LMHttp::upload(makeFiles(3), responses, msg), c.code) << c.what;
        EXPECT_EQ(*msg, c.message) << c.what;
        EXPECT_EQ(responses.size(), 1u) << c.what;
        EXPECT_EQ(local.hits("POST", "/index/index/upload"), 2) << c.what;
    }
}

// A path that exists but cannot be read ends the upload with 110 before any request for it, and
// msg stays empty.
TEST_F(UploadTest, UnreadableFileEndsWith110)
{
    portal.answer("POST", "/index/index/upload", reply(200, kStored));
    auto files = makeFiles(3);
    files[1] = files[1].parent_path(); // a folder cannot be read as a file
    EXPECT_EQ(LMHttp::upload(files, responses, msg), 110);
    EXPECT_EQ(responses.size(), 1u);
    EXPECT_EQ(*msg, "");
    EXPECT_EQ(portal.hits("POST", "/index/index/upload"), 1);
}

// Candidates are tried in order: empty, malformed, non-HTTP and 404 addresses are skipped. The
// first one that answers is returned exactly as given, with its query and fragment.
TEST_F(PortalTest, AddressProbeReturnsTheFirstAnsweringCandidate)
{
    portal.answer("GET", "/missing.zip", reply(404, "no"));
    portal.serveFile("/a/b", "0123456789");
    auto moved = reply(200, "");
    moved.redirectTo = portal.baseUrl() + "/a/b";
    portal.answer("GET", "/moved", moved);
    const std::string base = portal.baseUrl();
    EXPECT_EQ(LMHttp::getUrlEffective({"", "not a url", "ftp://127.0.0.1/x", base + "/missing.zip",
                                       base + "/a/b?token=1#f"}),
              base + "/a/b?token=1#f");
    // A redirecting candidate is returned itself, not the address it redirects to.
    EXPECT_EQ(LMHttp::getUrlEffective({base + "/moved"}), base + "/moved");
    // Nothing listens on port 1, so neither candidate answers and the result is the empty string.
    EXPECT_EQ(LMHttp::getUrlEffective({base + "/missing.zip", "http://127.0.0.1:1/x"}), "");

    // The probe asks with HEAD, carrying the Referer value shown, and never with GET, so no file
    // body is fetched.
    const auto heads = portal.requests("HEAD", "/a/b");
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads[0].header("Referer"), "zazerodavo");
    EXPECT_EQ(portal.requests("GET", "/a/b").size(), 0u);
}

// Only a 200 answer's length is read: 12345 for the served file. The 404's error page gives 0,
// though its status is still recorded in outcome. A refused connection records Error::Connection
// and status 0.
TEST_F(PortalTest, SizeProbeReadsOnlySuccessfulAnswers)
{
    portal.serveFile("/f.zip", std::string(12345, 'x'));
    portal.answer("GET", "/gone.zip", reply(404, "a long error page"));
    ProbeOutcome outcome;
    EXPECT_EQ(LMHttp::getContentLength(portal.baseUrl(), "/f.zip", outcome), 12345u);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(LMHttp::getContentLength(portal.baseUrl(), "/gone.zip", outcome), 0u);
    EXPECT_EQ(outcome.status, 404);
    EXPECT_EQ(LMHttp::getContentLength("http://127.0.0.1:1", "/f.zip", outcome), 0u);
    EXPECT_EQ(outcome.error, httplib::Error::Connection);
    EXPECT_EQ(outcome.status, 0);
    // An address with a scheme other than http or https also gives 0.
    EXPECT_EQ(LMHttp::getContentLength("gopher://x", "/f.zip", outcome), 0u);
}

// The update check's address, the third entry, points at the HTTPS fixture. Without a CA file,
// verification of the fixture's certificate fails and checkUpdate answers 1011. With the fixture's
// CA file it succeeds, fills info from the JSON and posts the form body v=1.1.3.
TEST_F(PortalTest, HttpsVerifiesAgainstTheConfiguredCaFile)
{
    lmtest::PortalFixture secure(lmtest::PortalFixture::Scheme::Https);
    ASSERT_TRUE(secure.running());
    secure.answer("POST", "/pc_version.php",
                  reply(200, R"({"description":"d","downloadurl":"https://x/setup.exe","version":"1.2.0"})"));
    const std::string base = portal.baseUrl();
    setPortalUrls({base, base, secure.baseUrl(), base, ""});
    dadezo::UpdateInfo info;
    auto msg = std::make_shared<std::string>();
    EXPECT_EQ(LMHttp::checkUpdate(info, msg), 1011);
    setPortalUrls({base, base, secure.baseUrl(), base, secure.caFile()});
    EXPECT_EQ(LMHttp::checkUpdate(info, msg), 1);
    EXPECT_EQ(info.version, "1.2.0");
    EXPECT_EQ(secure.requests().back().body, "v=1.1.3");
}

} // namespace

namespace {

// Checks the fixture's serving options that transfer tests rely on. dropAfter closes the
// connection 70000 bytes into the body, so the client sees a read error. headLength changes only
// the HEAD length: the size probe reports 5 while GET returns all 200000 bytes. ignoreRange
// answers every range with the whole file.
TEST_F(PortalTest, FileServingOptionsForTransferTests)
{
    const std::string bytes(200000, 'z');
    lmtest::FileOptions dropping;
    dropping.dropAfter = 70000;
    portal.serveFile("/drop.bin", bytes, dropping);
    lmtest::FileOptions lying;
    lying.headLength = 5;
    lying.chunkDelayMs = 1;
    portal.serveFile("/lie.bin", bytes, lying);
    lmtest::FileOptions deaf;
    deaf.ignoreRange = true;
    portal.serveFile("/whole.bin", bytes, deaf);

    httplib::Client client(portal.baseUrl());
    const auto dropped = client.Get("/drop.bin");
    EXPECT_FALSE(dropped);
    EXPECT_EQ(dropped.error(), httplib::Error::Read);
    ProbeOutcome outcome;
    EXPECT_EQ(LMHttp::getContentLength(portal.baseUrl(), "/lie.bin", outcome), 5u);
    const auto whole = client.Get("/lie.bin");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body.size(), bytes.size());
    // Range bytes=199990- of a 200000-byte file leaves 10 bytes, sent as a 206 partial answer.
    const auto part = client.Get("/lie.bin", {{"Range", "bytes=199990-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body.size(), 10u);
    const auto ignored = client.Get("/whole.bin", {{"Range", "bytes=199990-"}});
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->status, 200);
    EXPECT_EQ(ignored->body.size(), bytes.size());
}

} // namespace
