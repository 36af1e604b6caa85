/*
 * Maps a request key to a file named by its MD5 in the cache folder. It serves that file as parsed
 * JSON while the file's modification time is recent enough. New answers are written through a
 * per-thread temporary file that is then renamed into place. The folder and the clock can be
 * replaced for tests, and both hooks share one mutex.
 */
#include "portal/responsecache.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "corekit/md5.h"
#include "corekit/stringutil.h"
#include "portal/httptransport.h"
#include "utils/apppaths.h"

namespace fs = std::filesystem;

namespace {

std::mutex hookMutex;
fs::path folderOverride;
std::function<std::int64_t()> clockOverride;

fs::path cacheFolder()
{
    std::lock_guard lock(hookMutex);
    return folderOverride.empty() ? fs::path(cacheFolderPath) : folderOverride;
}

std::int64_t nowSeconds()
{
    {
        std::lock_guard lock(hookMutex);
        // The test clock is called with hookMutex held, so it must not call anything that takes
        // that mutex, such as filePath.
        if (clockOverride)
            return clockOverride();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void discard(const fs::path &file, const std::string &why)
{
    SPDLOG_WARN("cache file {} dropped: {}", file.string(), why);
    std::error_code ec;
    fs::remove(file, ec);
}

} // namespace

std::string ResponseCache::fileName(const std::string &key) { return corekit::toUpper(corekit::Md5(key).hexDigest()); }

fs::path ResponseCache::filePath(const std::string &key) { return cacheFolder() / fileName(key); }

bool ResponseCache::readCache(const std::string &key, nlohmann::json &out)
{
    if (key.empty())
        return false;
    const fs::path file = filePath(key);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return false;
    // The age is taken as unsigned: a file from the future is as stale as an old one.
    const auto age = static_cast<std::uint64_t>(nowSeconds() - static_cast<std::int64_t>(st.st_mtime));
    // A file written 43199 s ago is served and one written 43200 s ago is not; a file whose time
    // is 5 s ahead wraps to about 1.8e19 s and misses.
    if (age >= static_cast<std::uint64_t>(kFreshSeconds))
        return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Copying through rdbuf() leaves in's state alone, so this catches only a failed open; such a
    // file is deleted, while an empty file is kept and is just a miss.
    if (!in) {
        discard(file, "unreadable");
        return false;
    }
    if (text.str().empty())
        return false;
    // The depth is checked on the raw text before the parser ever sees it.
    if (lmportal::jsonDeeperThan(text.str(), lmportal::kMaxAnswerDepth)) {
        discard(file, "nested too deep");
        return false;
    }
    // With exceptions off, bad input comes back as a discarded value instead of throwing.
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded()) {
        discard(file, "not JSON");
        return false;
    }
    out = std::move(parsed);
    return true;
}

void ResponseCache::writeCache(const std::string &key, const std::string &body)
{
    if (key.empty())
        return;
    const fs::path file = filePath(key);
    fs::path temp = file;
    // The suffix hashes the thread id, so two threads writing the same key use different
    // temporaries, and the last rename wins.
    temp += ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
        outFile.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (!outFile.good()) {
            SPDLOG_DEBUG("cache write failed: {}", file.string());
            std::error_code ec;
            fs::remove(temp, ec);
            return;
        }
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    // On a failed rename, the target file is left as it was and only the temporary is removed.
    if (ec) {
        SPDLOG_DEBUG("cache write failed: {} {}", file.string(), ec.message());
        fs::remove(temp, ec);
    }
}

void ResponseCache::removeCache(const std::string &key)
{
    if (key.empty())
        return;
    std::error_code ec;
    fs::remove(filePath(key), ec);
}

void ResponseCache::setFolderForTesting(const fs::path &folder)
{
    std::lock_guard lock(hookMutex);
    folderOverride = folder;
}

void ResponseCache::setClockForTesting(std::function<std::int64_t()> now)
{
    std::lock_guard lock(hookMutex);
    clockOverride = std::move(now);
}
