/*
 * Exercises the picture cache behind DownloadItemMgr against a local HTTP server. Each address
 * gets one shared DownloadItem, fetched on a bounded thread pool and written under the cache
 * folder with DownloadItem::sha256Hex of the address as the file name; the item then hands the
 * file's path to every callback given through into. SetUp points the portal addresses at the
 * fixture's server and starts the cache. ask records each delivered path with a tag, so order and
 * count can be checked. settle lets every fetch finish and delivered items be destroyed. Failures
 * are read back from log lines, and the folder listing shows that refused or partial downloads
 * leave no file.
 */
#include "ui/widgets/downloaditemmgr.h"

#include "eventwait.h"
#include "logcapture.h"
#include "pngbytes.h"
#include "portal/portalurls.h"
#include "portalfixture.h"
#include "tempenv.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

// The toast's icons are compiled into the widgets library.
static void initToastIcons() { Q_INIT_RESOURCE(toast); }

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cache folder under the test environment's XDG_CACHE_HOME.
fs::path pictureFolder() { return fs::path(std::getenv("XDG_CACHE_HOME")) / "Lumora/pictures"; }

// A picture as the image host serves it.
const std::string kPicture = lmtest::pngBytes(4, 3, Qt::red);

// The names in the picture folder other than the stamp file.
std::vector<std::string> cachedNames()
{
    // Lists the entries other than the stamp file whose age decides when the folder is cleared.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(pictureFolder()))
        if (entry.path().filename() != "QtGlide.json")
            names.push_back(entry.path().filename().string());
    return names;
}

// Lets every fetch end and its result reach the GUI thread.
void settle()
{
    // Blocks until every pooled fetch has ended, delivers their queued results on the GUI thread,
    // then runs pending deleteLater calls so delivered items are actually destroyed.
    DownloadItemMgr::instance()->pool().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PictureCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The portal addresses set next point at this fixture's server. The last entry is the CA
        // file; it is empty here, so HTTPS fetches use the system's store.
        ASSERT_TRUE(portal.running());
        setPortalUrls({portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), ""});
        // Restarts the cache after the addresses change, so every test begins from the same
        // configuration.
        LmUtil::initGlide();
    }
    // Settles so no fetch from this test is still running when the server fixture goes away.
    void TearDown() override { settle(); }

    std::string url(const std::string &path) const { return portal.baseUrl() + path; }

    // Asks for the address and records what the callback receives under the tag.
    void ask(const std::string &address, const QString &tag)
    {
        // Only the success callback is given, so a failed fetch leaves this request waiting on the
        // item.
        DownloadItemMgr::load(address)->into([this, tag](const QString &path) { got.push_back({tag, path}); });
    }

    lmtest::PortalFixture portal;
    LogCapture log;
    std::vector<std::pair<QString, QString>> got; // (tag, path) in delivery order
};

// All requests for one address share a single item and a single GET. Once that item is delivered
// and destroyed, the file on disk answers the next request with no GET at all.
TEST_F(PictureCache, OneFetchServesEveryRequestAndTheFileAnswersLaterOnes)
{
    const std::string picture = lmtest::pngBytes(80, 60, Qt::blue);
    portal.serveFile("/cover.png", picture);
    const std::string address = url("/cover.png");
    // Held through QPointer so the item's later destruction can be observed.
    QPointer<DownloadItem> first = DownloadItemMgr::load(address);
    // A second load for the same address returns the same live item.
    EXPECT_EQ(DownloadItemMgr::load(address), first.data());

    ask(address, "card 1");
    ask(address, "card 2");
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(2); }));
    const QString cached = QString::fromStdString((pictureFolder() / DownloadItem::sha256Hex(address)).string());
    EXPECT_EQ(got[0], std::make_pair(QString("card 1"), cached));
    EXPECT_EQ(got[1], std::make_pair(QString("card 2"), cached));
    EXPECT_EQ(readAll(cached.toStdString()), picture);
    // Two callbacks, one request.
    ASSERT_EQ(portal.hits("GET", "/cover.png"), 1);
    // Every fetch sends a fixed Referer header, which the server records.
    EXPECT_EQ(portal.requests("GET", "/cover.png")[0].header("Referer"), "zazerodavo");
    EXPECT_EQ(cachedNames(), std::vector<std::string>{DownloadItem::sha256Hex(address)});

    // Delivered: the item is gone, and a new one answers from the file without a request.
    settle();
    // After delivery the item deletes itself.
    EXPECT_TRUE(first.isNull());
    ask(address, "card 3");
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(3); }));
    EXPECT_EQ(got[2].second, cached);
    EXPECT_EQ(portal.hits("GET", "/cover.png"), 1);
}

// Each failure case must deliver nothing and log one error. The item keeps the callbacks still
// waiting, and a later successful fetch serves them all.
TEST_F(PictureCache, AFailedFetchDeliversNothingAndTheNextRequestTriesAgainForEveryone)
{
    // 200 without Content-Length (chunked), 404 with a body, an answer cut short.
    portal.handle("GET", "/chunked.png", [](const httplib::Request &, httplib::Response &res) {
        // Writes 6 bytes and ends without a Content-Length, which the cache reports as
        // contentLength 0.
        res.set_chunked_content_provider("image/png", [](size_t offset, httplib::DataSink &sink) {
            if (offset == 0)
                sink.write("abcdef", 6);
            else
                sink.done();
            return true;
        });
    });
    portal.answer("GET", "/missing.png", lmtest::reply(404, "not here", "text/plain"));
    lmtest::FileOptions cut;
    // The body is 8 + 992 = 1000 bytes, but the connection is dropped after 100 of them.
    cut.dropAfter = 100;
    portal.serveFile("/cut.png", kPicture.substr(0, 8) + std::string(992, 'c'), cut);
    const struct {
        std::string path, reason;
    } cases[] = {
        {"/chunked.png", "status: 200, contentLength: 0"},
        {"/missing.png", "status: 404, contentLength: 8"},
        {"/cut.png", "Failed to read connection"},
    };
    for (const auto &c : cases) {
        ask(url(c.path), "first");
        settle();
        EXPECT_TRUE(got.empty()) << c.path;
        EXPECT_EQ(log.matching("glide http request error. url: " + url(c.path) + ", reason: " + c.reason).size(),
                  1u)
            << c.path;
    }
    EXPECT_TRUE(cachedNames().empty()); // no picture and no partial file

    // The item kept its callback: once the address answers, both requests get the picture.
    portal.answer("GET", "/missing.png", lmtest::reply(200, kPicture, "image/png"));
    ask(url("/missing.png"), "second");
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(2); }));
    EXPECT_EQ(got[0].first, "first");
    EXPECT_EQ(got[1].first, "second");
    EXPECT_EQ(readAll(got[0].second.toStdString()), kPicture);
    settle();
    // A further settle delivers nothing more.
    EXPECT_EQ(got.size(), 2u); // each callback once
}

// A failure callback fires once and removes its own request. A request given only a success
// callback keeps waiting through the failure and is served by the next good fetch.
TEST_F(PictureCache, AFailureCallbackAnswersItsRequestOnceAndOnlyItsOwn)
{
    portal.answer("GET", "/gone.png", lmtest::reply(404, "not here", "text/plain"));
    int failures = 0;
    DownloadItemMgr::load(url("/gone.png"))
        ->into([this](const QString &path) { got.push_back({"told", path}); }, [&failures] { ++failures; });
    // Joins the same item without a failure callback, so the failure leaves this request waiting.
    ask(url("/gone.png"), "waits"); // no failure callback: keeps waiting as before
    settle();
    // Only the request with a failure callback heard of the 404, and nothing was delivered.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(got.empty());

    // The next fetch succeeds: only the request still waiting hears of it.
    portal.answer("GET", "/gone.png", lmtest::reply(200, kPicture, "image/png"));
    DownloadItemMgr::load(url("/gone.png"))->into([this](const QString &path) { got.push_back({"later", path}); },
                                                   [&failures] { ++failures; });
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(2); }));
    EXPECT_EQ(got[0].first, "waits");
    EXPECT_EQ(got[1].first, "later");
    settle();
    // The first request's failure callback was not called again, and the failed request got no
    // picture.
    EXPECT_EQ(failures, 1);
}

// Any http or https address with a host is fetched. Every other address fails at once through its
// failure callback, with one logged reason, and no file is made. A resource path is handed over
// unchanged.
TEST_F(PictureCache, PicturesOfAnyHttpHostAreFetchedEveryOtherAddressIsRefused)
{
    // Registers the compiled-in icons, so the resource path below exists.
    initToastIcons();
    // A content-delivery host beside the image host: another loopback address, another port.
    lmtest::PortalFixture cdn(lmtest::PortalFixture::Scheme::Http, "127.0.0.2");
    ASSERT_TRUE(cdn.running());
    cdn.serveFile("/x.png", kPicture);
    portal.serveFile("/x.png", kPicture);
    const fs::path local = lmtest::makeTempDir("pic") / "icon.png";
    std::ofstream(local, std::ios::binary) << kPicture;
    // host:port of the second server, reused below in malformed addresses.
    const std::string cdnHost = cdn.baseUrl().substr(std::string("http://").size());

    const std::string refused[] = {
        local.string(), // a local file
        "icon.png",     // a relative path
        "file://" + local.string(),
        "ftp://" + cdnHost + "/x.png",
        "data:image/png;base64," + QByteArray::fromStdString(kPicture).toBase64().toStdString(),
        "qrc:/icon/ic_info_24px.svg",
        "http:///x.png",              // no host
        "https://",
        "http:/" + cdnHost + "/x.png", // one slash: no host either
        "//" + cdnHost + "/x.png",     // no scheme
    };
    int failures = 0;
    // Each refused address gets a failure callback, so every refusal is counted.
    for (const std::string &address : refused)
        DownloadItemMgr::load(address)->into([this](const QString &path) { got.push_back({"refused", path}); },
                                             [&failures] { ++failures; });
    // A Qt resource path is delivered as itself, with no fetch and no cached copy.
    ask(":/icon/ic_info_24px.svg", "resource");
    ask(url("/x.png"), "image host");
    ask(cdn.baseUrl() + "/x.png", "content host");
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(3); }));
    settle();
    const auto cached = [](const std::string &address) {
        return QString::fromStdString((pictureFolder() / DownloadItem::sha256Hex(address)).string());
    };
    const std::set<std::pair<QString, QString>> expected{{"resource", ":/icon/ic_info_24px.svg"},
                                                         {"image host", cached(url("/x.png"))},
                                                         {"content host", cached(cdn.baseUrl() + "/x.png")}};
    // Compared as sets, because the three deliveries may arrive in any order.
    EXPECT_EQ(std::set(got.begin(), got.end()), expected);
    EXPECT_EQ(failures, static_cast<int>(std::size(refused)));
    EXPECT_EQ(log.matching("reason: address refused: not an http or https address with a host").size(),
              std::size(refused));
    EXPECT_EQ(cdn.hits("GET", "/x.png"), 1);
    EXPECT_EQ(portal.hits("GET", "/x.png"), 1);
    // Only the two network pictures were written; neither the local file nor the resource was
    // copied in.
    EXPECT_EQ(cachedNames().size(), 2u); // nothing but the two fetched pictures is copied in
}

// Only raster formats Qt can read are accepted, and only up to maxBytes. Refused bodies are logged
// and never kept on disk. A stale cache file that is not a valid picture is fetched again.
TEST_F(PictureCache, TakesEveryRasterPictureQtReadsUpToTheSizeLimitAndNothingElse)
{
    // Lowers the size limit for this test so the edge cases stay small.
    GlideOptions options = DownloadItemMgr::options();
    options.maxBytes = 4096;
    DownloadItemMgr::setOptions(options);
    const std::string png = lmtest::pngBytes(8, 8, Qt::green);
    std::string bomb = lmtest::redGifBytes(); // a small GIF that claims 30000 × 30000 pixels
    for (const std::size_t at : {6, 8, 24, 26})
        bomb.replace(at, 2, "\x30\x75");
    // reason is the expected log reason, or nullptr for a picture that must be delivered; size is
    // the delivered picture's dimensions.
    struct Case {
        std::string path, body;
        const char *reason; // nullptr: delivered
        QSize size;         // of the delivered picture
    };
    // limit.png is padded with zero bytes to exactly 4096 bytes and is accepted; over.png has one
    // byte more and is refused.
    std::vector<Case> cases = {
        {"/red.gif", lmtest::redGifBytes(), nullptr, {1, 1}},
        // Readers stop at the picture's end: the bytes after it count only for the limit.
        {"/limit.png", png + std::string(4096 - png.size(), '\0'), nullptr, {8, 8}},
        {"/over.png", png + std::string(4097 - png.size(), '\0'),
         "picture too large. status: 200, contentLength: 4097, limit: 4096", {}},
        {"/d.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>",
         "not a raster picture: svg", {}},
        {"/page.png", "<h1>not a picture</h1>", "not a picture", {}},
        {"/cut.png", png.substr(0, 40), "picture not readable (png)", {}},
        {"/bomb.gif", bomb, "picture not readable (gif)", {}},
    };
    // Every other raster format Qt's reader has here and its writer can make (BMP, JPEG, the
    // netpbm formats, ...; WebP too where the reader has it).
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        if (QImageReader::supportedImageFormats().contains(format) && format != "png")
            cases.push_back({"/picture." + format.toStdString(), lmtest::pictureBytes(6, 4, Qt::blue, format.constData()),
                             nullptr, {6, 4}});
    // Ensures at least one extra raster format was added by the loop above.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("bmp"));
    // All bodies are served before any request, so each case only has to ask.
    for (const auto &c : cases)
        portal.serveFile(c.path, c.body);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared per case so a delivery is tied to its own address.
        got.clear();
        ask(url(c.path), QString::fromStdString(c.path));
        settle();
        if (c.reason) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(log.matching("url: " + url(c.path) + ", reason: " + c.reason).size(), 1u);
            // A refused body leaves no cache file.
            EXPECT_FALSE(fs::exists(pictureFolder() / DownloadItem::sha256Hex(url(c.path))));
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(readAll(got[0].second.toStdString()), c.body);
            // The bytes are stored exactly as served, and Qt must read them at the expected size.
            EXPECT_EQ(QImage(got[0].second).size(), c.size); // what the widgets will show
        }
    }
    // One file per delivered case, and no others.
    EXPECT_EQ(cachedNames().size(), static_cast<size_t>(std::count_if(cases.begin(), cases.end(),
                                                                      [](const Case &c) { return !c.reason; })))
        << "no partial or refused file is left";

    // A picture announced larger than the limit is refused from its headers: its body is not read.
    const auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    // Announces a 256 MiB body and streams it in blocks of up to 64 KiB, counting the bytes that
    // were actually written.
    portal.handle("GET", "/huge.png", [sent](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(std::size_t(256) << 20, "image/png",
                                 [sent](std::size_t, std::size_t length, httplib::DataSink &sink) {
                                     const std::string block(std::min<std::size_t>(length, 64 * 1024), 'p');
                                     // A failed write means the client has gone, so the provider
                                     // stops.
                                     if (!sink.write(block.data(), block.size()))
                                         return false;
                                     *sent += block.size();
                                     return true;
                                 });
    });
    ask(url("/huge.png"), "huge");
    settle();
    EXPECT_EQ(log.matching("url: " + url("/huge.png") + ", reason: picture too large").size(), 1u);
    // The fetch must stop on the announced length; well under 64 MiB may be sent before the
    // connection closes.
    EXPECT_LT(sent->load(), std::size_t(64) << 20); // at most what the sockets' buffers took

    // A cache file that is no such picture (an earlier version took anything) is fetched anew.
    const std::string address = url("/red.gif");
    // Each planted body replaces the cached red GIF under the same name. The next request must
    // fetch the picture again and overwrite the file.
    for (const std::string &planted : {std::string("<h1>not a picture</h1>"),
                                       std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")}) {
        SCOPED_TRACE(planted);
        std::ofstream(pictureFolder() / DownloadItem::sha256Hex(address), std::ios::binary | std::ios::trunc) << planted;
        got.clear();
        ask(address, "again");
        ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(1); }));
        EXPECT_EQ(readAll(got[0].second.toStdString()), lmtest::redGifBytes());
        settle();
    }
    // One fetch from the case list plus one for each of the two planted files.
    EXPECT_EQ(portal.hits("GET", "/red.gif"), 3);
}

// init keeps the folder only when the stamp file holds plain decimal seconds from the last 11
// hours. Otherwise it clears the folder and writes a fresh stamp; the cut-off falls between the
// 11-hour and 13-hour cases.
TEST_F(PictureCache, ClearsTheFolderWhenTheStampIsOldUnreadableOrInTheFuture)
{
    // Seconds since the Unix epoch, the unit the stamp must hold.
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const struct {
        const char *name;
        // nullopt: no stamp file.
        std::optional<std::string> stamp; // nullopt: no stamp file
        bool cleared;
    } cases[] = {
        {"missing stamp", std::nullopt, true},
        {"empty", "", true},
        {"old digits", "123", true},
        {"13 hours ago", std::to_string(now - 13 * 3600), true},
        {"digits and line break", std::to_string(now - 60) + "\n", true},
        {"sign", "+" + std::to_string(now - 60), true},
        {"future", std::to_string(now + 3600), true},
        {"too large", "99999999999999999999", true},
        {"a minute ago", std::to_string(now - 60), false},
        {"11 hours ago", std::to_string(now - 11 * 3600), false},
    };
    const fs::path stamp = pictureFolder() / "QtGlide.json";
    for (const auto &c : cases) {
        fs::remove(stamp);
        if (c.stamp)
            std::ofstream(stamp, std::ios::binary) << *c.stamp;
        // A marker file that survives only when the folder is kept.
        std::ofstream(pictureFolder() / "old") << "x";
        DownloadItemMgr::init();
        EXPECT_EQ(!fs::exists(pictureFolder() / "old"), c.cleared) << c.name;
        if (c.cleared) {
            // A rewritten stamp holds only digits, within 60 s of now.
            const std::string written = readAll(stamp);
            ASSERT_FALSE(written.empty()) << c.name;
            EXPECT_EQ(written.find_first_not_of("0123456789"), std::string::npos) << c.name;
            EXPECT_LE(std::abs(std::stoll(written) - now), 60) << c.name;
        } else {
            // A kept stamp is left byte for byte as it was.
            EXPECT_EQ(readAll(stamp), *c.stamp) << c.name;
        }
    }
}

// If the cache folder is a symbolic link, the cache refuses it. Network pictures then fail without
// any request, and nothing lands in the link's target; resource paths still work.
TEST_F(PictureCache, AFolderThatIsALinkIsRefusedAndNothingIsWrittenThrough)
{
    const fs::path elsewhere = lmtest::makeTempDir("planted");
    fs::remove_all(pictureFolder());
    // Replaces the cache folder with a link to another temporary folder.
    fs::create_directory_symlink(elsewhere, pictureFolder());
    // The cache re-checks its folder when it starts.
    LmUtil::initGlide();
    EXPECT_EQ(log.matching("picture cache folder refused").size(), 1u);

    initToastIcons();
    portal.serveFile("/cover.png", kPicture);
    ask(url("/cover.png"), "network");
    ask(":/icon/ic_info_24px.svg", "resource");
    // Only the resource request is delivered.
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(1); }));
    settle();
    EXPECT_EQ(got[0].first, "resource");
    // Refused before any network request was made.
    EXPECT_EQ(portal.hits("GET", "/cover.png"), 0);
    EXPECT_EQ(log.matching("reason: picture cache folder unavailable").size(), 1u);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// An HTTPS picture is fetched only when its certificate checks out against the CA file given as
// the last portal address, or against the system's store when that entry is empty.
TEST_F(PictureCache, HttpsFetchesCheckTheCertificateAgainstTheConfiguredCaFile)
{
    lmtest::PortalFixture secure(lmtest::PortalFixture::Scheme::Https);
    ASSERT_TRUE(secure.running());
    const std::string pictureB = lmtest::pngBytes(2, 2, Qt::blue);
    secure.serveFile("/a.png", kPicture);
    secure.serveFile("/b.png", pictureB);
    const std::string base = portal.baseUrl();
    // The last entry is empty, so the system's store is used.
    setPortalUrls({base, base, base, secure.baseUrl(), ""});

    // The system's store does not know the test certificate.
    ask(secure.baseUrl() + "/a.png", "untrusted");
    settle();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(log.matching("reason: SSL server verification failed").size(), 1u);

    // Now the test server's CA file is configured.
    setPortalUrls({base, base, base, secure.baseUrl(), secure.caFile()});
    // A different address, so the item still holding the "untrusted" callback is not reused and
    // only "trusted" can be delivered.
    ask(secure.baseUrl() + "/b.png", "trusted");
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(1); }));
    EXPECT_EQ(readAll(got[0].second.toStdString()), pictureB);
}

// A hundred distinct addresses are all delivered, but never more than kMaxFetches are fetched at
// once.
TEST_F(PictureCache, AHundredCardsShareABoundedPool)
{
    std::atomic<int> running{0}, most{0};
    // Runs on the server's threads and records the highest number of requests in progress at one
    // time.
    portal.handle("GET", "/slow.png", [&](const httplib::Request &, httplib::Response &res) {
        const int now = ++running;
        // Raises most to now unless another thread has already stored a larger value.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Holds each request for 20 ms so fetches overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        res.set_content(kPicture, "image/png");
    });
    constexpr int kCards = 100;
    for (int i = 0; i < kCards; ++i)
        ask(url("/slow.png") + "?card=" + std::to_string(i), QString::number(i));
    EXPECT_EQ(DownloadItemMgr::instance()->pool().maxThreadCount(), DownloadItemMgr::kMaxFetches);
    ASSERT_TRUE(lmtest::waitUntil([&] { return got.size() == size_t(kCards); }));
    EXPECT_LE(most.load(), DownloadItemMgr::kMaxFetches);
    // At least two requests overlapped, so the pool does fetch in parallel.
    EXPECT_GE(most.load(), 2); // they do run side by side
}

} // namespace
