// The demo portal answers every request of the client, and its files match the addresses, sizes
// and digests it hands out.
#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "corekit/md5.h"
#include "corekit/platform/codesign.h"
#include "demoportal.h"
#include "portal/lmhttp.h"
#include "portaltest.h"

namespace {

class DemoPortalTest : public PortalTest {
protected:
    // Two servers take part: the plain portal from PortalTest serves the catalogue and the files,
    // and an HTTPS one whose CA file is used to sign the component installer.
    void SetUp() override
    {
        PortalTest::SetUp();
        ASSERT_TRUE(secure.running());
        // The demo content is built around the demo-emulator binary from the build tree.
        demo::DemoContent content = demo::makeDemoContent(std::string(LM_BINARY_DIR) + "/bin/demo-emulator");
        // Signing has to happen before the content is moved into DemoPortal; its result is checked
        // only in the file test, so a signing failure does not stop the other tests.
        installerSigned = demo::signInstaller(content, secure.caFile(), secure.keyFile());
        demoPortal = std::make_unique<demo::DemoPortal>(portal, &secure, std::move(content), portal.baseUrl());
        const std::string base = portal.baseUrl();
        // The secure server's address takes the third place and its CA file the last; every other
        // place uses the plain portal.
        setPortalUrls({base, base, secure.baseUrl(), base, secure.caFile()});
    }
    lmtest::PortalFixture secure{lmtest::PortalFixture::Scheme::Https};
    std::unique_ptr<demo::DemoPortal> demoPortal;
    bool installerSigned = false;
};

// The demo portal takes its port before it has built its routes: a client that comes in between
// waits for the routes instead of getting 404.
TEST(DemoPortalStart, ARequestThatComesBeforeTheRoutesGetsTheirAnswer)
{
    // With Serving::Later the port is bound and accepts connections, but no routes are served
    // until serve() is called.
    lmtest::PortalFixture server(lmtest::PortalFixture::Scheme::Http, "127.0.0.1", 0,
                                 lmtest::PortalFixture::Serving::Later);
    ASSERT_TRUE(server.running());
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect already succeeds before serve(), which shows the port is taken ahead of the
    // routes.
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const std::string request = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // The whole request is sent while the /ping route does not exist yet.
    ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));

    // The route is added and serving starts only now, after the request has arrived; the client
    // must still get 200 and "pong" instead of 404.
    server.answer("GET", "/ping", lmtest::reply(200, "pong", "text/plain"));
    server.serve();
    std::string answer;
    char buffer[4096];
    // Reads until the server closes the connection, which the request's Connection: close asks
    // for.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    // rfind from position 0 checks that the answer begins with the status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 4), "pong");
}

TEST_F(DemoPortalTest, CatalogueRequests)
{
    dadezo::FeaturedPage page;
    ASSERT_EQ(LMHttp::featured(page), 1);
    ASSERT_TRUE(page.game_top.has_value());
    EXPECT_EQ(page.game_list_totalhot->size(), 12u);

    dadezo::GameList filters;
    ASSERT_EQ(LMHttp::classifyItemData(filters), 1);
    EXPECT_EQ(filters.categorygroup.size(), 6u);
    EXPECT_EQ(filters.gamelist.size(), 1u);

    dadezo::GameList ps;
    // Filtering by emulator 119 gives one game, and the search word "knight" gives a count of "1",
    // a count that comes back as text.
    ASSERT_EQ(LMHttp::classify(ps, 1, 20, "0", "119", 0, "0", ""), 1);
    ASSERT_EQ(ps.gamelist.size(), 1u);
    EXPECT_EQ(ps.gamelist[0].gamename, "Crystal Tale");
    dadezo::GameList found;
    ASSERT_EQ(LMHttp::classify(found, 1, 20, "0", "0", 2, "0", "knight"), 1);
    EXPECT_EQ(found.count, "1");

    QStringList names;
    EXPECT_TRUE(LMHttp::getGameNames("Desk", names));
    EXPECT_EQ(names, QStringList{"Desk Explorer"});

    dadezo::Game pc;
    ASSERT_EQ(LMHttp::getGameInfo(pc, 100010), 1);
    EXPECT_EQ(pc.playurl, "Desk Explorer/Game.exe");

    dadezo::BannerList banners;
    EXPECT_EQ(LMHttp::carousel(banners), 1);
    dadezo::ContactInfo contact;
    EXPECT_EQ(LMHttp::contactUs(contact), 1);
    dadezo::UpdateInfo update;
    EXPECT_EQ(LMHttp::checkUpdate(update), 1);
    EXPECT_EQ(update.version, "1.1.3");
    dadezo::UserInfo user;
    ASSERT_EQ(LMHttp::registerUser(user), 1);
    EXPECT_FALSE(user.ticket.empty());
}

TEST_F(DemoPortalTest, FilesMatchTheirAddressesSizesAndDigests)
{
    dadezo::DownloadUrl url;
    ASSERT_EQ(LMHttp::getDownloadUrl(100008, url), 1);
    // filelist and filemd5 are both optional in the record; this item must carry them.
    ASSERT_TRUE(url.filelist && url.filemd5);
    // getUrlEffective returns the address unchanged, so the demo file is served at the address
    // handed out, with no redirect.
    const std::string address = LMHttp::getUrlEffective({url.filelist->at(0)});
    ASSERT_EQ(address, url.filelist->at(0));
    // The demo builds file addresses on portal.baseUrl(), so cutting the base off leaves the path
    // the client can request.
    const std::string path = address.substr(portal.baseUrl().size());
    ProbeOutcome outcome;
    // The probed length has to equal the size of the body that a full GET returns.
    const auto size = LMHttp::getContentLength(portal.baseUrl(), path, outcome);
    httplib::Client client(portal.baseUrl());
    const auto whole = client.Get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(size, whole->body.size());
    EXPECT_EQ(corekit::Md5(whole->body).hexDigest(), *url.filemd5);
    // A range request from byte 10 gets 206 and exactly the tail of the file, so a partial
    // download can go on from where it stopped.
    const auto tail = client.Get(path, {{"Range", "bytes=10-"}});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->status, 206);
    EXPECT_TRUE(tail->body == whole->body.substr(10));

    EmulatorCatalogue emulators;
    ASSERT_EQ(LMHttp::getEmulators(emulators), 1);
    size_t count = 0;
    for (const auto &[group, list] : emulators)
        for (const auto &e : list) {
            ++count;
            ProbeOutcome probe;
            EXPECT_GT(LMHttp::getContentLength(portal.baseUrl(), e.downloadurl.substr(portal.baseUrl().size()), probe),
                      0u)
                << e.name;
            // One emulator needs the runtime component, so a download can carry all three kinds.
            EXPECT_EQ(e.dependencies.value_or(std::vector<std::string>{}),
                      e.emulatortype == 129 ? std::vector<std::string>{"1"} : std::vector<std::string>{})
                << e.name;
        }
    // Eleven emulators over all groups, each with a download of nonzero length.
    EXPECT_EQ(count, 11u);
    dadezo::ModuleList modules;
    ASSERT_EQ(LMHttp::getModules(modules), 1);
    EXPECT_EQ(LMHttp::getUrlEffective({modules.data->at(0).url}), modules.data->at(0).url);

    // The component installer carries a signature that the demo's CA file vouches for.
    ASSERT_TRUE(installerSigned);
    const auto installer = client.Get(modules.data->at(0).url.substr(portal.baseUrl().size()));
    ASSERT_TRUE(installer);
    const auto file = lmtest::makeTempDir("inst") / *modules.data->at(0).exe_name;
    std::ofstream(file, std::ios::binary) << installer->body;
    // verifyCodeSignature checks against the CA file set here, the same one the installer was
    // signed with in SetUp.
    corekit::platform::setTrustedCaFile(secure.caFile());
    std::string error;
    EXPECT_TRUE(corekit::platform::verifyCodeSignature(file, &error)) << error;
}

TEST_F(DemoPortalTest, UploadAndFeedback)
{
    const auto dir = lmtest::makeTempDir("shots");
    std::ofstream(dir / "a.png", std::ios::binary) << "picture";
    std::vector<dadezo::UploadResp> stored;
    // The upload returns one record per file, and the fullurl it gives is reachable as it stands.
    ASSERT_EQ(LMHttp::upload({dir / "a.png"}, stored), 1);
    ASSERT_TRUE(stored[0].data.has_value());
    EXPECT_EQ(LMHttp::getUrlEffective({stored[0].data->fullurl}), stored[0].data->fullurl);
    auto msg = std::make_shared<std::string>();
    // The feedback refers to the records just uploaded, and the portal's thanks text ends up in
    // the message holder.
    EXPECT_EQ(LMHttp::feedback("画面卡住", stored, "", "12345", "", msg), 1);
    EXPECT_EQ(*msg, "感谢您的反馈");
}

} // namespace
