/*
 * Checks that DownloadMgr::restoreGameFileName gives a game back its archive name. It takes the
 * portal's "filename" when that is a plain name; otherwise it takes the last segment of the
 * download address without its query; with neither, it fails. Each case gets its own portal reply
 * and a fresh response cache.
 */
#include "download/downloadmgr.h"
#include "portaltest.h"

#include <thread>

using lmtest::reply;

namespace {

// gameInfo puts extra fields, such as a filename, where %s stands, just before gameinfo's closing
// brace.
const char *const kGameInfo = R"({"status":1,"gameinfo":{"categoryshortname":"ACT","emulatorid":"123",
    "emulatorshortname":"MAME","gameid":"1000005","gamename":"KOF","icon":"i","needsize":1,"size":"1"%s}})";

std::string gameInfo(const std::string &extra)
{
    std::string s = kGameInfo;
    // Only the first %s is replaced. For example, extra ,"filename":"kof98.zip" makes the object
    // end with "size":"1","filename":"kof98.zip"}}.
    s.replace(s.find("%s"), 2, extra);
    return s;
}

} // namespace

TEST_F(PortalTest, LostArchiveNameComesBackFromThePortalOrTheAddress)
{
    struct Case {
        const char *what;
        lmtest::FixtureAnswer answer;
        std::vector<tagDownloadTaskItemUrl> urls;
        bool ok;
        const char *fileName;
    } cases[] = {
        {"portal name", reply(200, gameInfo(R"(,"filename":"kof98.zip")")), {{"http://a/x/other.zip"}}, true,
         "kof98.zip"},
        {"unsafe portal name", reply(200, gameInfo(R"(,"filename":"../kof98.zip")")),
         {{"http://a/x/mslug.zip?t=1"}}, true, "mslug.zip"},
        {"portal down", reply(503, ""), {{"http://a/x/mslug.zip"}}, true, "mslug.zip"},
        {"nothing usable", reply(200, gameInfo("")), {{"http://a/x/"}}, false, ""},
    };
    DownloadMgr mgr;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new cache folder for each case, so no case reads a response stored by an earlier one.
        ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache"));
        portal.answer("POST", "/clientapi/", c.answer);
        auto item = std::make_shared<tagDownloadTaskItem>();
        item->id = item->typeId = 1000005;
        item->type = ITEM_GAME;
        item->urls = c.urls;
        bool ok = false;
        std::thread worker([&] { ok = mgr.restoreGameFileName(item); }); // as the pipeline's worker does
        // Joining first means ok and item are read only after the worker has finished with them.
        worker.join();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(item->fileName, c.fileName);
    }
}
