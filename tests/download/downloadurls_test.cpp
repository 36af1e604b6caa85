/*
 * Checks how a portal's download answer becomes a game item's addresses and how a game's archive
 * name is recovered. setGameDownloadUrl replaces whatever addresses the item had, marks whether it
 * is split into volumes, chooses whether it is unpacked and copies the checksum;
 * recoverGameFileName prefers the portal's name and falls back on the first address.
 */
#include "download/downloadmgr.h"
#include "portal/records.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// A set, so cases compare addresses without regard to order.
std::set<std::string> urlSet(const tagDownloadTaskItem &item)
{
    std::set<std::string> s;
    for (const auto &u : item.urls)
        s.insert(u.url);
    return s;
}

// Keeps the order, for checking that volumes are not reordered.
std::vector<std::string> urlList(const tagDownloadTaskItem &item)
{
    std::vector<std::string> v;
    for (const auto &u : item.urls)
        v.push_back(u.url);
    return v;
}

} // namespace

TEST(GameDownloadUrls, AnswersBecomeAddresses)
{
    // ok is the return value; extract is checked only for successful answers without volumes.
    struct Case {
        const char *what;
        dadezo::DownloadUrl answer;
        bool ok;
        bool isVolume;
        bool extract;
        std::set<std::string> urls;
    };
    // The arguments are the volume count, the volume list, the first-choice list and address, and
    // the second-choice list and address; every answer carries the same checksum.
    auto answer = [](std::string volume, std::optional<std::string> volumeurl,
                     std::optional<std::vector<std::string>> filelist, std::optional<std::string> fileurl,
                     std::vector<std::string> filelist2 = {}, std::string fileurl2 = {}) {
        dadezo::DownloadUrl u;
        u.volume = volume;
        u.volumeurl = volumeurl;
        u.filelist = filelist;
        u.fileurl = fileurl;
        u.filelist2 = filelist2;
        u.fileurl2 = fileurl2;
        u.filemd5 = "abc123";
        return u;
    };
    // Volume 0 merges both first-choice fields; a numeric count uses the comma-separated list,
    // trimmed, with empty entries skipped and text after | dropped but a query kept; an empty list
    // or a non-numeric count falls back to the file addresses; duplicate or nameless volumes fail
    // and leave no addresses.
    const Case cases[] = {
        {"volume 0, 2+1", answer("0", {}, {{"http://a/1.zip", "http://b/1.zip"}}, "http://c/1.zip"), true, false,
         true, {"http://a/1.zip", "http://b/1.zip", "http://c/1.zip"}},
        {"three volumes", answer("3", " http://v/g.z01|x, http://v/g.z02|y ,,http://v/g.z03|z", {}, {}), true,
         true, true, {"http://v/g.z01", "http://v/g.z02", "http://v/g.z03"}},
        {"volumes keep query", answer("2", "http://v/g.001?k=1,http://v/g.002?k=1", {}, {}), true, true, true,
         {"http://v/g.001?k=1", "http://v/g.002?k=1"}},
        {"empty volume list", answer("3", "", {}, "http://c/1.zip"), true, false, true, {"http://c/1.zip"}},
        {"volume text abc", answer("abc", "http://v/x.001", {{"http://a/1.zip"}}, {}), true, false, true,
         {"http://a/1.zip"}},
        {"duplicate volumes", answer("2", "http://v/g.001,http://v/g.001", {{"http://a/1.zip"}}, {}), false, true,
         true, {}},
        {"volume without a file name", answer("2", "http://v/,http://v/g.002", {}, {}), false, true, true, {}},
        {"second choice only", answer("0", {}, {}, {}, {"http://s/1.zip", ""}, "http://s/2.zip"), true, false,
         false, {"http://s/1.zip", "http://s/2.zip"}},
        {"repeated address", answer("0", {}, {{"http://a/1.zip", "", "http://a/1.zip"}}, "http://a/1.zip"), true,
         false, true, {"http://a/1.zip"}},
        {"nothing", answer("", {}, {}, {}), false, false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto item = std::make_shared<tagDownloadTaskItem>();
        item->extractDefault = true;
        // This stale address must never survive, even when the answer fails.
        item->urls.push_back({"http://old/stale.zip"});
        EXPECT_EQ(DownloadMgr::setGameDownloadUrl(1000001, item, c.answer), c.ok);
        EXPECT_EQ(item->isVolume, c.isVolume);
        EXPECT_EQ(urlSet(*item), c.urls);
        // A size equal to the set's size shows that no address is repeated.
        EXPECT_EQ(item->urls.size(), c.urls.size()); // each address once
        if (!c.isVolume && c.ok) {
            EXPECT_EQ(item->extract, c.extract);
        }
        // The checksum is taken over even from answers that fail.
        EXPECT_EQ(item->md5, "abc123");
    }
}

TEST(GameDownloadUrls, VolumesKeepTheirOrderAndExtractionComesBack)
{
    dadezo::DownloadUrl volumes;
    volumes.volume = "3";
    // The volumes are deliberately out of name order.
    volumes.volumeurl = "http://v/c.003,http://v/a.001,http://v/b.002";
    auto item = std::make_shared<tagDownloadTaskItem>();
    item->extractDefault = item->extract = true;
    ASSERT_TRUE(DownloadMgr::setGameDownloadUrl(1, item, volumes));
    EXPECT_EQ(urlList(*item), (std::vector<std::string>{"http://v/c.003", "http://v/a.001", "http://v/b.002"}));

    // One answer with second-choice addresses only does not leave later archives unextracted.
    dadezo::DownloadUrl second;
    second.filelist2 = {"http://s/1.zip"};
    // An answer with only second-choice addresses turns extraction off.
    ASSERT_TRUE(DownloadMgr::setGameDownloadUrl(1, item, second));
    EXPECT_FALSE(item->extract);
    dadezo::DownloadUrl first;
    first.fileurl = "http://a/1.zip";
    // A later first-choice answer turns extraction back on.
    ASSERT_TRUE(DownloadMgr::setGameDownloadUrl(1, item, first));
    EXPECT_TRUE(item->extract);
}

TEST(GameDownloadUrls, LostArchiveNamesAreRecoveredOrRefused)
{
    // A plain portal name wins; otherwise the last segment of the first address, without its
    // query, is used; a trailing slash, no address, or a .. segment gives an empty name.
    struct Case {
        const char *portalName;
        std::vector<tagDownloadTaskItemUrl> urls;
        const char *expected;
    } cases[] = {
        {"kof98.zip", {{"http://a/x.zip"}}, "kof98.zip"},
        {"", {{"http://a/roms/kof98.zip?sign=1"}}, "kof98.zip"},
        {"../kof98.zip", {{"http://a/roms/mslug.zip"}}, "mslug.zip"},
        {"", {{"http://a/roms/"}}, ""},
        {"", {}, ""},
        {"a\\b.zip", {{"http://a/.."}}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DownloadMgr::recoverGameFileName(c.portalName, c.urls), c.expected) << c.portalName;
}
