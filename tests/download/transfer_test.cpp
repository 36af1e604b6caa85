#include "corekit/md5.h"
#include "corekit/stringutil.h"
#include "db/gamefolder.h"
#include "download/downloadmgr.h"
#include "download/transfer.h"
#include "portal/portalurls.h"
#include "portalfixture.h"
#include "tempenv.h"
#include "utils/apppaths.h"

#include <QCoreApplication>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string fileBytes(size_t size, char salt = 0)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251 + salt) & 0xff);
    return bytes;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One task with one single-file item "f.bin" in a folder of its own, already DOWNLOADING, as the
// pipeline hands it to the transfer.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = lmtest::makeTempDir("dl") / "game";
        task = std::make_shared<DownloadTask>();
        task->id = 7;
        task->name = "game7";
        task->status = DOWNLOADING;
        item = std::make_shared<tagDownloadTaskItem>();
        item->id = 70;
        item->type = ITEM_GAME;
        item->saveMenu = folder.string();
        item->fileName = "f.bin";
        item->urls.resize(1);
        task->items.push_back(item);
        std::lock_guard lock(mgr.taskMutex);
        mgr.tasks.push_back(task);
    }
    void TearDown() override { setPortalUrls({}); }

    void use(lmtest::PortalFixture &server, const std::string &path)
    {
        ASSERT_TRUE(server.running());
        setPortalUrls({"", "", "", "", server.caFile()});
        item->urls[0].url = server.baseUrl() + path;
    }
    // A cache of the file's first n bytes (or of other bytes), as an earlier run left it.
    void cache(const std::string &bytes, int64_t totalSize)
    {
        writeFile(cachePath(), bytes);
        item->urls[0].cacheSize = static_cast<int64_t>(bytes.size());
        item->urls[0].totalSize = totalSize;
    }
    bool run() { return mgr.download(task, item, 0, target().string()); }
    // The next run, against a well-behaved server, continues from the cache left on disk and
    // ends with the whole file.
    void expectResumes(lmtest::PortalFixture &server, const std::string &data)
    {
        const auto kept = static_cast<int64_t>(fs::file_size(cachePath()));
        server.serveFile("/f.bin", data);
        task->status = DOWNLOADING;
        task->statusText.clear();
        item->urls[0].cacheSize = kept;
        EXPECT_TRUE(run());
        EXPECT_EQ(server.requests("GET", "/f.bin").back().header("Range"), "bytes=" + std::to_string(kept) + "-");
        EXPECT_EQ(readFile(target()), data);
    }
    fs::path target() const { return folder / "f.bin"; }
    fs::path cachePath() const { return folder / "f.bin.cache"; }

    DownloadMgr mgr;
    fs::path folder;
    DownloadTaskPtr task;
    DownloadTaskItemPtr item;
};

struct RangeCase {
    const char *name;
    size_t cached;       // bytes of the file already in the cache
    int64_t totalSize;   // the probed size
    bool ignoreRange;    // the server answers 200 to everything
    bool result;
    const char *text;    // the task's status text afterwards
    const char *range;   // the Range header of the first request
    int requests;        // GET requests made
};

// A 1000-byte file; the server may have shrunk to 1000 after a probe said 2000.
const RangeCase kRangeCases[] = {
    {"resumes_from_cache", 400, 1000, false, true, "", "bytes=400-", 1},
    {"fresh_file", 0, 1000, false, true, "", "", 1},
    {"range_ignored_discards_cache", 400, 1000, true, false, "文件检验失败", "bytes=400-", 1},
    {"unsatisfiable_range_restarts", 1200, 2000, false, true, "", "bytes=1200-", 2},
    {"complete_cache_only_moved", 1000, 1000, false, true, "", nullptr, 0},
    {"oversized_cache_discarded", 1200, 1000, false, true, "", "", 1},
    {"probe_size_differs_disk_wins", 0, 900, false, true, "", "", 1},
};

class RangeTest : public TransferTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, CacheAndServerDecideWhatIsSent)
{
    const RangeCase &c = GetParam();
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    lmtest::FileOptions options;
    options.ignoreRange = c.ignoreRange;
    server.serveFile("/f.bin", data, options);
    use(server, "/f.bin");
    if (c.cached > 0)
        cache(c.cached <= data.size() ? data.substr(0, c.cached) : fileBytes(c.cached), c.totalSize);
    else
        item->urls[0].totalSize = c.totalSize;

    EXPECT_EQ(run(), c.result);
    EXPECT_EQ(task->statusText, c.text);
    const auto gets = server.requests("GET", "/f.bin");
    ASSERT_EQ(static_cast<int>(gets.size()), c.requests);
    if (c.range) {
        EXPECT_EQ(gets.front().header("Range"), c.range);
    }
    for (const auto &request : gets) {
        EXPECT_EQ(request.header("Referer"), "zazerodavo");
        EXPECT_EQ(request.header("Accept-Encoding"), "identity");
    }
    if (gets.size() == 2) {
        EXPECT_EQ(gets[1].header("Range"), "") << "the restart asks for the whole file";
    }
    EXPECT_FALSE(fs::exists(cachePath()));
    if (c.result) {
        EXPECT_EQ(readFile(target()), data);
        EXPECT_EQ(item->urls[0].totalSize, 1000);
        EXPECT_EQ(task->status, DOWNLOADING);
    } else {
        EXPECT_FALSE(fs::exists(target()));
        EXPECT_EQ(task->status, FAILED);
        EXPECT_EQ(item->urls[0].cacheSize, 0);
        // The retry starts from nothing and gets the file.
        task->status = DOWNLOADING;
        task->statusText.clear();
        options.ignoreRange = false;
        server.serveFile("/f.bin", data, options);
        EXPECT_TRUE(run());
        EXPECT_EQ(server.requests("GET", "/f.bin").back().header("Range"), "");
        EXPECT_EQ(readFile(target()), data);
    }
}

INSTANTIATE_TEST_SUITE_P(Transfer, RangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The entry's cache size was read before the file was claimed; another task may have promoted,
// removed or grown the cache since. The bytes on disk decide: a vanished complete cache is fetched
// again instead of failing its promotion.
TEST_F(TransferTest, TheCacheOnDiskDecidesWhereTheTransferStarts)
{
    const std::string data = fileBytes(1000);
    struct Case {
        const char *what;
        int64_t recorded; // the entry's cache size
        size_t onDisk;    // bytes of the file in the cache now; 0: no cache
        const char *range;
    } cases[] = {
        {"complete cache gone", 1000, 0, ""},
        {"cache grew", 300, 400, "bytes=400-"},
        {"cache came", 0, 400, "bytes=400-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        lmtest::PortalFixture server;
        server.serveFile("/f.bin", data);
        use(server, "/f.bin");
        fs::remove(target());
        if (c.onDisk > 0)
            writeFile(cachePath(), data.substr(0, c.onDisk));
        item->urls[0].cacheSize = c.recorded;
        item->urls[0].totalSize = 1000;
        task->status = DOWNLOADING;
        task->statusText.clear();

        EXPECT_TRUE(run());
        EXPECT_EQ(task->statusText, "");
        EXPECT_EQ(readFile(target()), data);
        EXPECT_FALSE(fs::exists(cachePath()));
        const auto gets = server.requests("GET", "/f.bin");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].header("Range"), c.range);
        EXPECT_EQ(item->urls[0].cacheSize, static_cast<int64_t>(c.onDisk));
    }
}

struct FailureCase {
    const char *name;
    int status;          // answer of the route; 0 serves the file with dropAfter
    size_t dropAfter;
    const char *text;    // status text, or its beginning for transport errors
    size_t cacheAfter;   // bytes of the file left in the cache
};

const FailureCase kFailureCases[] = {
    {"not_found_page_stays_out", 404, 0, "Not Found(404)", 400},
    {"unavailable_page_stays_out", 503, 0, "Service Unavailable(503)", 400},
    {"dropped_mid_body_keeps_bytes", 0, 700, "网络错误 (", 700},
};

class FailureTest : public TransferTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ErrorAnswersLeaveTheCacheClean)
{
    const FailureCase &c = GetParam();
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    if (c.status != 0) {
        server.answer("GET", "/f.bin", lmtest::reply(c.status, "<html>error page</html>", "text/html"));
        cache(data.substr(0, 400), 1000);
    } else {
        lmtest::FileOptions options;
        options.dropAfter = c.dropAfter;
        options.chunkSize = 100;
        server.serveFile("/f.bin", data, options);
        item->urls[0].totalSize = 1000;
    }
    use(server, "/f.bin");

    EXPECT_FALSE(run());
    EXPECT_EQ(task->status, FAILED);
    EXPECT_EQ(task->statusText.rfind(c.text, 0), 0u) << task->statusText;
    EXPECT_EQ(readFile(cachePath()), data.substr(0, c.cacheAfter));
    EXPECT_FALSE(fs::exists(target()));
}

INSTANTIATE_TEST_SUITE_P(Transfer, FailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TransferTest, DroppedTransferResumesOnTheNextRun)
{
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    lmtest::FileOptions options;
    options.dropAfter = 300;
    options.chunkSize = 100;
    server.serveFile("/f.bin", data, options);
    use(server, "/f.bin");
    item->md5 = corekit::Md5(data).hexDigest();
    item->urls[0].totalSize = 1000;
    ASSERT_FALSE(run());

    EXPECT_EQ(fs::file_size(cachePath()), 300u);
    expectResumes(server, data);
}

// A process killed mid-transfer leaves a cache holding a prefix of the file; the next run
// continues from it.
TEST_F(TransferTest, KilledProcessLeavesACacheTheNextRunContinues)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child uses this process's server
    const std::string data = fileBytes(400000);
    lmtest::PortalFixture server;
    lmtest::FileOptions slow;
    slow.chunkSize = 20000;
    slow.chunkDelayMs = 100;
    server.serveFile("/f.bin", data, slow);
    use(server, "/f.bin");
    item->urls[0].totalSize = static_cast<int64_t>(data.size());
    EXPECT_EXIT(
        {
            std::thread([this] { run(); }).detach();
            while (!fs::exists(cachePath()) || fs::file_size(cachePath()) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    const std::string kept = readFile(cachePath());
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), data.size());
    EXPECT_EQ(kept, data.substr(0, kept.size()));
    expectResumes(server, data);
}

struct Md5Case {
    const char *name;
    bool rightMd5;
    bool corruptCache; // the cache's 400 bytes are not the file's
    bool result;
    bool upperCase;    // the portal writes the digest's letters in upper case
};

const Md5Case kMd5Cases[] = {
    {"right_md5_passes", true, false, true, false},
    {"upper_case_md5_passes", true, false, true, true},
    {"wrong_md5_fails", false, false, false, false},
    {"resume_verified_over_whole_file", true, true, false, false},
};

class Md5Test : public TransferTest, public ::testing::WithParamInterface<Md5Case> {};

TEST_P(Md5Test, FileIsCheckedAfterTheTransfer)
{
    const Md5Case &c = GetParam();
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    server.serveFile("/f.bin", data);
    use(server, "/f.bin");
    item->md5 = corekit::Md5(c.rightMd5 ? data : data + "x").hexDigest();
    if (c.upperCase)
        item->md5 = corekit::toUpper(item->md5);
    cache(c.corruptCache ? fileBytes(400, 1) : data.substr(0, 400), 1000);

    EXPECT_EQ(run(), c.result);
    EXPECT_EQ(fs::exists(target()), c.result);
    EXPECT_FALSE(fs::exists(cachePath()));
    EXPECT_EQ(task->statusText, c.result ? "" : "文件检验失败");
}

INSTANTIATE_TEST_SUITE_P(Transfer, Md5Test, ::testing::ValuesIn(kMd5Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TransferTest, PresentFileWithRightMd5NeedsNoRequest)
{
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    server.serveFile("/f.bin", data);
    use(server, "/f.bin");
    writeFile(target(), data);
    item->md5 = corekit::toUpper(corekit::Md5(data).hexDigest()); // the portal's digits may be upper case
    EXPECT_TRUE(run());
    EXPECT_EQ(server.hits("GET", "/f.bin"), 0);
}

// An address refresh replaces the item's list while the transfer runs: the transfer finishes on
// its own copy and writes nothing into the new entry.
TEST_F(TransferTest, AReplacedAddressListIsLeftToItsNewOwner)
{
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    lmtest::FileOptions trickle;
    trickle.chunkSize = 100;
    trickle.chunkDelayMs = 20;
    server.serveFile("/f.bin", data, trickle);
    use(server, "/f.bin");
    item->urls[0].totalSize = 1000;
    const std::string other = "http://127.0.0.1:1/other.bin";
    bool ok = false;
    std::thread worker([&] { ok = run(); });
    const auto transferring = [&] {
        std::lock_guard lock(mgr.taskMutex);
        return item->urls[0].downloadSize > 0;
    };
    for (int i = 0; i < 2000 && !transferring(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        std::lock_guard lock(mgr.taskMutex);
        item->urls.clear(); // as the address refresh does: the list's storage is reused
        item->urls.push_back(tagDownloadTaskItemUrl{other});
    }
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(readFile(target()), data);
    std::lock_guard lock(mgr.taskMutex);
    ASSERT_EQ(item->urls.size(), 1u);
    EXPECT_EQ(item->urls[0].url, other);
    EXPECT_EQ(item->urls[0].downloadSize, 0);
    EXPECT_EQ(item->urls[0].totalSize, 0);
}

// A server that answers a range request with 206 but with another range (here the whole file):
// splicing it onto the cache would make a longer, corrupt file that no MD5 is there to catch.
TEST_F(TransferTest, PartialAnswerOfAnotherRangeDiscardsTheCache)
{
    const std::string data = fileBytes(1000);
    lmtest::PortalFixture server;
    lmtest::FileOptions options;
    options.wrongRange = true;
    server.serveFile("/f.bin", data, options);
    use(server, "/f.bin");
    cache(data.substr(0, 400), 1000);

    EXPECT_FALSE(run());
    EXPECT_EQ(task->status, FAILED);
    EXPECT_EQ(task->statusText, "文件检验失败");
    EXPECT_EQ(item->urls[0].cacheSize, 0);
    EXPECT_FALSE(fs::exists(cachePath()));
    EXPECT_FALSE(fs::exists(target()));
    // The retry starts from nothing and gets the file.
    task->status = DOWNLOADING;
    task->statusText.clear();
    server.serveFile("/f.bin", data);
    EXPECT_TRUE(run());
    EXPECT_EQ(server.requests("GET", "/f.bin").back().header("Range"), "");
    EXPECT_EQ(readFile(target()), data);
}

TEST_F(TransferTest, RedirectAndHttpsWithTestCa)
{
    const std::string data = fileBytes(5000);
    lmtest::PortalFixture server(lmtest::PortalFixture::Scheme::Https);
    server.serveFile("/f.bin", data);
    lmtest::FixtureAnswer moved;
    moved.redirectTo = "/f.bin";
    server.answer("GET", "/old.bin", moved);
    use(server, "/old.bin");
    item->md5 = corekit::Md5(data).hexDigest();
    EXPECT_TRUE(run());
    EXPECT_EQ(readFile(target()), data);

    // Without the test CA the certificate is refused and nothing is kept.
    fs::remove(target());
    setPortalUrls({});
    EXPECT_FALSE(run());
    EXPECT_EQ(task->statusText.rfind("网络错误 (", 0), 0u) << task->statusText;
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(TransferTest, UnusableAddressesAndFoldersFail)
{
    struct Case {
        const char *url;
        const char *folder; // relative to a temporary folder; a path below a plain file
        const char *text;
    } cases[] = {
        {"::not an address", "game", "无效地址(-2)"},
        {"ftp://127.0.0.1/f.bin", "game", "无效地址(-2)"},
        {"http://127.0.0.1:1/f.bin", "file/game", "打开文件失败"},
    };
    const fs::path root = lmtest::makeTempDir("bad");
    writeFile(root / "file", "plain file");
    for (const auto &c : cases) {
        item->urls[0].url = c.url;
        item->saveMenu = (root / c.folder).string();
        task->status = DOWNLOADING;
        task->statusText.clear();
        EXPECT_FALSE(mgr.download(task, item, 0, item->saveMenu + "/f.bin")) << c.url;
        EXPECT_EQ(task->statusText, c.text) << c.url;
    }

    // A game's folder in the data folder (made while the game folder was one refused now): nothing
    // is made there, and the failure is final.
    setDataFolderPaths((root / "data").string());
    item->urls[0].url = "http://127.0.0.1:1/f.bin";
    item->saveMenu = tmpFolderPath + "/PSP/70";
    task->status = DOWNLOADING;
    task->statusText.clear();
    EXPECT_FALSE(mgr.download(task, item, 0, item->saveMenu + "/f.bin"));
    EXPECT_EQ(task->statusText, GameFolder::problemText(GameFolder::Verdict::Protected).toStdString());
    EXPECT_TRUE(task->noRetry);
    EXPECT_FALSE(fs::exists(tmpFolderPath));
}

struct StopCase {
    const char *name;
    bool shutdown;
    int32_t status;
    const char *text;
};

const StopCase kStopCases[] = {
    {"pause_keeps_cache", false, PAUSE, ""},
    {"shutdown_keeps_cache", true, FAILED, "shutdown"},
};

class StopTest : public TransferTest, public ::testing::WithParamInterface<StopCase> {};

// The server trickles a chunk every two seconds, so only the stop check ends the transfer early;
// the next run continues from the cache.
TEST_P(StopTest, StoppedTransferContinuesFromItsCache)
{
    const StopCase &c = GetParam();
    const std::string data = fileBytes(4000);
    lmtest::PortalFixture server;
    lmtest::FileOptions slow;
    slow.chunkSize = 100;
    slow.chunkDelayMs = 2000;
    server.serveFile("/f.bin", data, slow);
    use(server, "/f.bin");
    item->urls[0].totalSize = 4000;

    bool result = true;
    std::thread worker([&] { result = run(); });
    const auto received = [this] {
        std::lock_guard lock(mgr.taskMutex);
        return item->urls[0].downloadSize > 0;
    };
    while (!received())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (c.shutdown)
        mgr.shutdown = true;
    else
        mgr.pause(static_cast<int32_t>(task->id));
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(task->status, c.status);
    EXPECT_EQ(task->statusText, c.text);
    const std::string kept = readFile(cachePath());
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), data.size());
    EXPECT_EQ(kept, data.substr(0, kept.size()));

    mgr.shutdown = false;
    expectResumes(server, data);
    QCoreApplication::processEvents(); // the worker's queued reports
}

INSTANTIATE_TEST_SUITE_P(Transfer, StopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SplitUrl, ServerPartAndPath)
{
    struct Case {
        const char *url;
        bool ok;
        const char *base;
        const char *path;
    } cases[] = {
        {"https://files.example/g/a.zip", true, "https://files.example:443", "/g/a.zip"},
        {"http://files.example/a.zip?sig=1#x", true, "http://files.example:80", "/a.zip"},
        {"http://127.0.0.1:8080/a b.zip", true, "http://127.0.0.1:8080", "/a b.zip"},
        {"HTTPS://files.example/a.zip", true, "HTTPS://files.example:80", "/a.zip"},
        {"not an address", false, "", ""},
        {"mailto:someone", false, "", ""},
    };
    for (const auto &c : cases) {
        std::string base = "x", path = "x";
        EXPECT_EQ(splitUrl(c.url, base, path), c.ok) << c.url;
        EXPECT_EQ(base, c.base) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
    }
}

TEST(ItemFilePath, OnlyPlainNamesBecomePaths)
{
    auto item = std::make_shared<tagDownloadTaskItem>();
    item->saveMenu = "/lib/PS/12";
    item->fileName = "12.zip";
    tagDownloadTaskItemUrl url{"http://h/v/game.part2.rar?k=1"};
    EXPECT_EQ(DownloadMgr::itemFilePath(item, url), "/lib/PS/12/12.zip");
    item->isVolume = true;
    EXPECT_EQ(DownloadMgr::itemFilePath(item, url), "/lib/PS/12/game.part2.rar?k=1");
    url.url = "http://h/v/..";
    EXPECT_EQ(DownloadMgr::itemFilePath(item, url), "");
    url.url = "http://h/v/";
    EXPECT_EQ(DownloadMgr::itemFilePath(item, url), "");
}

} // namespace
