// Game download addresses: the portal's answer turned into a game item's URL list.

#include "download/downloadmgr.h"

#include "portal/lmhttp.h"
#include "portal/records.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <spdlog/spdlog.h>

namespace {

// Strips the six ASCII whitespace characters from both ends. A text of whitespace only, or an
// empty one, gives an empty string; for example "  a|b \n" gives "a|b".
std::string trimAscii(const std::string &s)
{
    const char *ws = " \t\n\v\f\r";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Always returns at least one part, and keeps empty parts. For example "a,,b" gives "a", "", "b",
// "a," gives "a", "", and "" gives one empty part.
std::vector<std::string> splitAt(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t pos; (pos = s.find(sep, start)) != std::string::npos; start = pos + 1)
        parts.push_back(s.substr(start, pos - start));
    parts.push_back(s.substr(start));
    return parts;
}

// The number at the start of the text in the manner of strtol; false when there is none or it
// does not fit in 32 bits.
bool readVolumeCount(const std::string &text, int32_t &out)
{
    out = 0;
    // No volume text at all is a valid count of zero.
    if (text.empty())
        return true;
    errno = 0;
    char *end = nullptr;
    // strtol skips leading whitespace and stops at the first non-digit, so "3 parts" reads as 3.
    // The int32 bounds matter where long is 64 bits wide.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

std::string lastSegment(const std::string &url) { return url.substr(url.rfind('/') + 1); }

} // namespace

bool DownloadMgr::setGameDownloadUrl(uint64_t gameId, const DownloadTaskItemPtr &item,
                                     const dadezo::DownloadUrl &url)
{
    if (!item)
        return false;
    int32_t count = 0;
    // An unreadable count falls back to zero, which sends the item down the single-file path
    // below.
    if (!readVolumeCount(url.volume, count)) {
        SPDLOG_WARN("setGameDownloadUrl bad volume='{}' gameId={}", url.volume, gameId);
        count = 0;
    }
    // Any nonzero count, a negative one included, marks the item as volumes.
    item->isVolume = count != 0;
    const std::string md5 = url.filemd5.value_or("");
    if (md5 != item->md5)
        item->md5Failures = 0; // a new checksum: a new series
    item->md5 = md5;
    // Cleared before either path, so addresses of an earlier answer never mix with this one's.
    item->urls.clear();
    if (!item->isVolume) {
        fillSingleFileUrls(url, *item);
        return !item->urls.empty();
    }

    const std::string volumeUrl = url.volumeurl.value_or("");
    std::set<std::string> seen;
    for (const auto &piece : splitAt(volumeUrl, ',')) {
        const std::string address = splitAt(trimAscii(piece), '|').front();
        if (address.empty())
            continue;
        if (!seen.insert(address).second) {
            SPDLOG_WARN("duplicate url. {}", volumeUrl);
            // A half-filled list would look usable to the callers: none at all is honest.
            item->urls.clear();
            return false;
        }
        // Each volume is saved under the last segment of its address: it must be a plain name.
        if (!isPlainName(lastSegment(address))) {
            SPDLOG_WARN("volume url without a usable file name. {}", address);
            item->urls.clear();
            return false;
        }
        item->urls.push_back({address});
    }
    // The flag said volumes, but no address survived. The item is downgraded to a single file, so
    // later code does not expect volume names.
    if (item->urls.empty()) {
        SPDLOG_WARN("volume flagged but volumeurl empty/invalid, fallback to fileurl. gameId={} volumeurl='{}' "
                    "fileurl={}",
                    gameId, volumeUrl, url.fileurl.value_or(""));
        item->isVolume = false;
        fillSingleFileUrls(url, *item);
    } else {
        SPDLOG_INFO("volume urls parsed. gameId={} count={} first={}", gameId, item->urls.size(),
                    item->urls.front().url);
    }
    return !item->urls.empty();
}

// First-choice addresses (filelist, then fileurl) are used whenever there is any. Only when both
// are empty are the second-choice ones taken, and then with extraction off. Duplicates and empty
// addresses are then dropped and the order is randomised.
void DownloadMgr::fillSingleFileUrls(const dadezo::DownloadUrl &url, tagDownloadTaskItem &item)
{
    auto add = [&item](const std::string &address) {
        if (!address.empty())
            item.urls.push_back({address});
    };
    for (const auto &address : url.filelist.value_or(std::vector<std::string>{}))
        add(address);
    add(url.fileurl.value_or(""));
    // Every call decides extraction anew, so one answer with only second-choice addresses does
    // not leave the archives of later answers unextracted.
    item.extract = item.extractDefault;
    if (item.urls.empty()) {
        for (const auto &address : url.filelist2)
            add(address);
        add(url.fileurl2);
        item.extract = false;
    }
    dedupeUrls(item.urls);
    // One generator per thread, seeded once, so calls need no lock and each call gives a fresh
    // order.
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::shuffle(item.urls.begin(), item.urls.end(), rng);
}

// Keeps the first copy of each non-empty address in its original order. The entries are moved out
// of urls before the vector is replaced.
void DownloadMgr::dedupeUrls(std::vector<tagDownloadTaskItemUrl> &urls)
{
    std::set<std::string> seen;
    std::vector<tagDownloadTaskItemUrl> kept;
    for (auto &u : urls)
        if (!u.url.empty() && seen.insert(u.url).second)
            kept.push_back(std::move(u));
    urls = std::move(kept);
}

std::string DownloadMgr::recoverGameFileName(const std::string &portalFileName,
                                             const std::vector<tagDownloadTaskItemUrl> &urls)
{
    if (isPlainName(portalFileName))
        return portalFileName;
    if (!urls.empty()) {
        std::string name = lastSegment(urls.front().url);
        name = name.substr(0, name.find_first_of("?#"));
        if (isPlainName(name))
            return name;
    }
    return {};
}

// The id and addresses are copied under taskMutex and the lock is released for the network call,
// then taken again only to store the name. Returns true when no name is needed.
bool DownloadMgr::restoreGameFileName(const DownloadTaskItemPtr &item)
{
    int64_t gameId = 0;
    std::vector<tagDownloadTaskItemUrl> urls;
    {
        std::lock_guard lock(taskMutex);
        if (!item->fileName.empty() || item->isVolume)
            return true; // volumes are saved under their own names
        if (item->type != ITEM_GAME)
            return false;
        gameId = item->typeId > 0 ? item->typeId : item->id;
        urls = item->urls;
    }
    dadezo::Game record;
    auto msg = std::make_shared<std::string>();
    std::string portalName;
    // Only a result of 1 counts as success. On failure the portal name stays empty, so the name
    // can still come from the addresses.
    if (LMHttp::getGameInfo(record, gameId, msg) == 1)
        portalName = record.filename.value_or("");
    else
        SPDLOG_WARN("restore file name: game info failed. gameId={}, err={}", gameId, *msg);
    const std::string name = recoverGameFileName(portalName, urls);
    if (name.empty()) {
        SPDLOG_ERROR("no usable file name for gameId={}", gameId);
        return false;
    }
    std::lock_guard lock(taskMutex);
    item->fileName = name;
    SPDLOG_INFO("restored file name {} of gameId={}", name, gameId);
    return true;
}
