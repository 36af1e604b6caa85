// One file of a download task: the ".cache" companion that grows across runs, the ranged resume,
// the MD5 computed while the bytes arrive (continued over the existing cache on a resume) and
// checked once the file is in place, and the move of the cache to the target name.

#include "download/transfer.h"

#include "corekit/fileutil.h"
#include "corekit/md5.h"
#include "corekit/stringutil.h"
#include "corekit/uri.h"
#include "db/gamefolder.h"
#include "download/cachefile.h"
#include "download/downloadmgr.h"
#include "portal/httptransport.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <spdlog/spdlog.h>

bool splitUrl(const std::string &url, std::string &base, std::string &path)
{
    base.clear();
    path.clear();
    try {
        const corekit::Uri uri(url);
        if (uri.host().empty())
            return false;
        const uint32_t port = uri.port() != 0 ? uri.port() : uri.scheme() == "https" ? 443 : 80;
        base = uri.scheme() + "://" + uri.host() + ":" + std::to_string(port);
        path = "/" + uri.path();
        return true;
    } catch (const std::exception &) {
        return false; // not an absolute address
    }
}

std::pair<std::string, std::string> refererHeader() { return {"Referer", "zazerodavo"}; }

std::string DownloadMgr::itemFilePath(const DownloadTaskItemPtr &item, const tagDownloadTaskItemUrl &url)
{
    const std::string name = item->isVolume ? url.url.substr(url.url.rfind('/') + 1) : item->fileName;
    // The name comes from the portal: anything but a plain name could leave the folder.
    if (!isPlainName(name) || item->saveMenu.empty())
        return {};
    return item->saveMenu + "/" + name;
}

bool DownloadMgr::inRefusedFolder(const tagDownloadTaskItem &item)
{
    return item.type == ITEM_GAME && GameFolder::madeInRefusedFolder(item.saveMenu, item.typeId);
}

namespace {

using namespace std::chrono_literals;

// The MD5 of the file's bytes; empty when it cannot be read.
std::string fileMd5(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    corekit::Md5 md5;
    std::vector<char> block(1 << 20);
    for (size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;)
        md5.update(block.data(), n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        return {};
    md5.finalize();
    return md5.hexDigest();
}

// What one request brought: the answer's head as the response handler saw it, and the body
// written to the cache.
struct Receiving {
    std::unique_ptr<CacheFile> file = std::make_unique<CacheFile>();
    int64_t offset = 0;     // the range start asked for; 0 without a Range header
    uint64_t written = 0;   // body bytes written to the cache by this request
    bool writeOk = true;
    bool refused = false;   // the answer was not one whose body belongs in the cache
    bool canceled = false;  // the progress callback stopped the transfer
    bool wrongStart = false; // a 206 whose range does not start where the cache ends
    int status = 0;
    std::string reason;
    std::string location;
    httplib::Headers headers;
};

// A 206 answer continues the cache only when its Content-Range starts at the offset asked for
// ("bytes 400-999/1000"); an answer without the header is taken as the range asked for.
bool rangeStartsAt(const httplib::Response &res, int64_t offset)
{
    if (!res.has_header("Content-Range"))
        return true;
    const std::string value = res.get_header_value("Content-Range");
    const std::string unit = "bytes ";
    if (value.rfind(unit, 0) != 0)
        return false;
    int64_t start = 0;
    const char *first = value.data() + unit.size();
    const auto [end, ec] = std::from_chars(first, value.data() + value.size(), start);
    return ec == std::errc() && end != first && *end == '-' && start == offset;
}

// Calls client.stop() every 100 ms once shouldStop says so: the progress callback only runs when
// data arrives, so a pause must also reach a transfer whose server has gone quiet.
class StopWatch {
public:
    StopWatch(httplib::Client &client, std::function<bool()> shouldStop)
        : thread_([this, &client, shouldStop = std::move(shouldStop)] {
              std::unique_lock lock(mutex_);
              while (!cv_.wait_for(lock, 100ms, [this] { return done_; })) {
                  if (stopped_ || shouldStop()) {
                      stopped_ = true;
                      client.stop(); // also a request that opened its socket after the first stop
                  }
              }
          })
    {
    }
    ~StopWatch()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool stopped() const { return stopped_; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic_bool stopped_{false};
    std::thread thread_;
};

} // namespace

tagDownloadTaskItemUrl *DownloadMgr::entryAt(const DownloadTaskItemPtr &item, size_t index,
                                             const std::string &address)
{
    if (index >= item->urls.size() || item->urls[index].url != address)
        return nullptr;
    return &item->urls[index];
}

bool DownloadMgr::onProgress(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item, size_t urlIndex,
                             tagDownloadTaskItemUrl &url, uint64_t current, uint64_t total)
{
    const int64_t now = std::time(nullptr);
    int32_t status = 0;
    std::string text;
    {
        std::lock_guard lock(taskMutex);
        if (now == task->lastProgressTime && current != total)
            return true;
        task->lastProgressTime = now;
        url.downloadSize = static_cast<int64_t>(current);
        if (tagDownloadTaskItemUrl *entry = entryAt(item, urlIndex, url.url))
            entry->downloadSize = url.downloadSize;
        if (shutdown)
            setTaskStatus(task, "shutdown");
        status = task->status;
        text = task->statusText;
    }
    if (status != DOWNLOADING)
        return false;
    emitTaskStatusChanged(task, DOWNLOADING, text);
    // A shutdown that came after the look above still marks the task before the transfer stops:
    // a transfer ended without it would leave the task saying it downloads.
    if (shutdown) {
        setTaskStatus(task, "shutdown");
        return false;
    }
    return true;
}

bool DownloadMgr::download(const DownloadTaskPtr &task, const DownloadTaskItemPtr &item, size_t urlIndex,
                           const std::string &filePath)
{
    std::string saveMenu, fileName, md5, address;
    bool wholeItemFile = false, listed = false, refused = false;
    int64_t itemSize = 0;
    // The transfer's own copy of its entry: the item's list may be replaced while it runs.
    tagDownloadTaskItemUrl url;
    {
        std::lock_guard lock(taskMutex);
        listed = urlIndex < item->urls.size();
        if (listed)
            url = item->urls[urlIndex];
        saveMenu = item->saveMenu;
        fileName = item->fileName;
        md5 = item->md5;
        address = url.url;
        // The portal's MD5 describes the item's one file, not a volume of it.
        wholeItemFile = !item->isVolume && filePath == saveMenu + "/" + fileName;
        itemSize = sumItemSize(*item);
        refused = inRefusedFolder(*item);
    }
    SPDLOG_INFO("save filepath {}, url {}", filePath, address);
    const auto fail = [&](const QString &reason) {
        setTaskStatus(task, reason.toStdString());
        return false;
    };
    if (filePath.empty() || !listed)
        return fail(tr("无效地址(-2)"));
    if (refused) {
        SPDLOG_ERROR("task {}-{}, folder {} lies in a refused place: nothing written", task->id, item->id, saveMenu);
        setFinalFailure(task, GameFolder::problemText(GameFolder::Verdict::Protected).toStdString());
        return false;
    }
    // Changes the sizes in the copy, and in the item's entry while it is still this one. Callers
    // hold taskMutex.
    const auto change = [&](const auto &apply) {
        apply(url);
        if (tagDownloadTaskItemUrl *entry = entryAt(item, urlIndex, address))
            apply(*entry);
    };
    const auto clearSizes = [](tagDownloadTaskItemUrl &u) { u.cacheSize = u.downloadSize = 0; };
    corekit::createDirectories(saveMenu);

    if (!md5.empty() && !fileName.empty() && corekit::pathExists(saveMenu + "/" + fileName)) {
        if (corekit::equalsIgnoreCase(fileMd5(saveMenu + "/" + fileName), md5)) {
            SPDLOG_DEBUG("task item {}, md5 ok {}", item->id, md5);
            std::lock_guard lock(taskMutex);
            item->md5Failures = 0;
            return true;
        }
    }

    const std::string cachePath = filePath + ".cache";
    // The MD5 computed while the file arrived; empty when it must be read back.
    std::string receivedMd5;
    // Moves the cache into place; false (task marked) when neither a rename nor a copy works.
    const auto placeCache = [&](bool promote) {
        corekit::removePath(filePath);
        if (corekit::renamePath(cachePath, filePath))
            return true;
        if (promote)
            SPDLOG_WARN("promote cache rename fail, try copy {} -> {}", cachePath, filePath);
        else
            SPDLOG_WARN("download rename fail, try copy {} -> {}", cachePath, filePath);
        if (!corekit::copyPath(cachePath, filePath, true)) {
            if (promote)
                SPDLOG_WARN("promote cache copy fail {} -> {}", cachePath, filePath);
            else
                SPDLOG_WARN("download copy fail {} -> {}", cachePath, filePath);
            return fail(tr("文件检验失败"));
        }
        corekit::removePath(cachePath);
        return true;
    };
    // The file is in place: checks it against the portal's MD5 when there is one.
    const auto verified = [&] {
        if (md5.empty() || !wholeItemFile)
            return true;
        const std::string got = receivedMd5.empty() ? fileMd5(filePath) : receivedMd5;
        // Hexadecimal digests: the portal may write its digits in either case.
        const bool match = corekit::equalsIgnoreCase(got, md5);
        int32_t failures = 0;
        {
            std::lock_guard lock(taskMutex);
            // A new MD5 from the portal (fresh addresses) is a new series.
            failures = item->md5 != md5 ? 0 : match ? 0 : item->md5Failures + 1;
            if (item->md5 == md5)
                item->md5Failures = failures;
            if (!match)
                change(clearSizes);
        }
        if (match)
            return true;
        SPDLOG_WARN("md5 mismatch got={} expected={} path={} ({} in a row)", got, md5, filePath, failures);
        corekit::removePath(filePath);
        // Each retry fetches the whole file again: a file that never matches would cost its size
        // every few seconds for as long as the program runs.
        if (failures >= kMaxMd5Failures)
            return fail(tr("文件连续3次检验失败，已停止自动重试"));
        return fail(tr("文件检验失败"));
    };

    int64_t cacheSize = 0, totalSize = 0;
    // The cache as it is now: its size was read before the file was claimed, and another task may
    // have promoted, removed or grown it since.
    const auto cacheOnDisk = static_cast<int64_t>(corekit::getFileSize(cachePath));
    {
        std::lock_guard lock(taskMutex);
        if (url.cacheSize != cacheOnDisk) {
            SPDLOG_INFO("cache changed since it was probed: {} -> {} bytes, {}", url.cacheSize, cacheOnDisk,
                        cachePath);
            change([cacheOnDisk](tagDownloadTaskItemUrl &u) { u.cacheSize = cacheOnDisk; });
        }
        if (url.totalSize < url.cacheSize) {
            SPDLOG_WARN("cache oversized, discard. cache={} expected={} path={}", url.cacheSize, url.totalSize,
                        cachePath);
            corekit::removePath(cachePath);
            change(clearSizes);
        }
        cacheSize = url.cacheSize;
        totalSize = url.totalSize;
    }

    if (totalSize != 0 && totalSize == cacheSize) {
        if (!placeCache(true))
            return false;
        const int64_t size = static_cast<int64_t>(corekit::getFileSize(filePath));
        if (size == 0) {
            SPDLOG_WARN("promote cache empty file {}", filePath);
            corekit::removePath(filePath);
            return fail(tr("文件检验失败"));
        }
        if (size != totalSize) {
            SPDLOG_WARN("promote cache size mismatch got={} expected={}, trust disk", size, totalSize);
            std::lock_guard lock(taskMutex);
            change([size](tagDownloadTaskItemUrl &u) { u.totalSize = size; });
        }
        return verified();
    }

    std::string base, path;
    std::shared_ptr<httplib::Client> client;
    if (splitUrl(address, base, path))
        client = lmportal::makeClient(base, lmportal::Timeouts::Probe, {refererHeader()});
    if (!client) {
        SPDLOG_ERROR("invalid url. task->id {}, url {}", task->id, address);
        return fail(tr("无效地址(-2)"));
    }
    client->set_connection_timeout(15, 0);
    client->set_read_timeout(30, 0);
    client->set_write_timeout(30, 0);

    Receiving rx;
    rx.offset = cacheSize;
    const bool withMd5 = wholeItemFile && !md5.empty();
    if (!rx.file->open(cachePath, rx.offset > 0, withMd5)) {
        SPDLOG_INFO("open out file fail. {}", cachePath);
        return fail(tr("打开文件失败"));
    }
    SPDLOG_DEBUG("download. filename {} total size {}", fileName, itemSize);

    const auto isStopped = [this, &task] {
        std::lock_guard lock(taskMutex);
        if (shutdown)
            setTaskStatus(task, "shutdown");
        return shutdown || task->status != DOWNLOADING;
    };
    auto watch = std::make_unique<StopWatch>(*client, isStopped);
    const auto send = [&] {
        httplib::Headers headers;
        if (rx.offset > 0)
            headers.emplace("Range", "bytes=" + std::to_string(rx.offset) + "-");
        return client->Get(
            path, headers,
            [&rx](const httplib::Response &res) {
                rx.status = res.status;
                rx.reason = res.reason;
                rx.location = res.location;
                rx.headers = res.headers;
                // Only the file's bytes go into the cache: never an error page, and never a whole
                // file or another range appended to the part asked to be continued.
                rx.wrongStart = res.status == 206 && !rangeStartsAt(res, rx.offset);
                rx.refused = rx.wrongStart || !(res.status == 206 || (res.status == 200 && rx.offset == 0));
                return !rx.refused;
            },
            [&rx](const char *data, size_t length) {
                rx.writeOk = rx.file->write(data, length);
                rx.written += length;
                return rx.writeOk;
            },
            [&](uint64_t current, uint64_t total) {
                rx.canceled = !onProgress(task, item, urlIndex, url, current, total);
                return !rx.canceled;
            });
    };
    auto result = send();
    if (rx.refused && rx.status == 416 && rx.offset > 0 && !watch->stopped() && !isStopped()) {
        SPDLOG_WARN("HTTP 416 Range Not Satisfiable, restart full download. task {} cacheWas {}", task->id,
                    rx.offset);
        rx.file->close(false);
        corekit::removePath(cachePath);
        {
            std::lock_guard lock(taskMutex);
            change(clearSizes);
        }
        rx = Receiving{};
        if (!rx.file->open(cachePath, false, withMd5))
            return fail(tr("打开文件失败"));
        result = send();
    }
    if (!rx.file->close(result.error() == httplib::Error::Success))
        rx.writeOk = false;
    const bool stopped = rx.canceled || watch->stopped();
    watch.reset();

    const auto describe = [&] {
        std::lock_guard lock(taskMutex);
        return std::make_pair(task->name, std::string(statusName(task->status)));
    };
    // A failure whose text an earlier step may already have given.
    const auto failKeepingText = [&](const std::string &text) {
        std::string reason;
        {
            std::lock_guard lock(taskMutex);
            reason = task->statusText.empty() ? text : task->statusText;
        }
        setTaskStatus(task, reason);
        return false;
    };

    if (!rx.writeOk) {
        SPDLOG_WARN("download write failed. path {}", cachePath);
        return fail(tr("写入文件失败"));
    }
    if (result.error() != httplib::Error::Success && !rx.refused && !stopped) {
        const auto [name, status] = describe();
        const std::string what = httplib::to_string(result.error());
        SPDLOG_ERROR("request error. code:{}, reason:{}, task->id {}, name:{}, status:{}",
                     static_cast<int>(result.error()), what, task->id, name, status);
        return failKeepingText(tr("网络错误").toStdString() + " (" + what + ")");
    }
    if (stopped)
        return false; // the status already says pause, removal or shutdown
    if ((rx.status == 200 && rx.offset > 0) || rx.wrongStart) {
        SPDLOG_WARN("HTTP {} after Range request, discard corrupt cache. task {}", rx.status, task->id);
        corekit::removePath(cachePath);
        {
            std::lock_guard lock(taskMutex);
            change(clearSizes);
        }
        return fail(tr("文件检验失败"));
    }
    if (rx.status != 200 && rx.status != 206) {
        std::string line = "header: ";
        for (const auto &[key, value] : rx.headers)
            line += key + ": " + value + ", ";
        SPDLOG_ERROR("{}location: {}", line, rx.location);
        const auto [name, status] = describe();
        SPDLOG_ERROR("request error. http code:{}, reason:{}, task->id {}, name:{}, status:{}", rx.status,
                     rx.reason, task->id, name, status);
        return failKeepingText(rx.reason + "(" + std::to_string(rx.status) + ")");
    }

    const int64_t size = static_cast<int64_t>(corekit::getFileSize(cachePath));
    const int64_t written = static_cast<int64_t>(rx.written);
    const int64_t expected = rx.status == 200 ? written : written + rx.offset;
    if (size == 0 || (written != 0 && size < expected)) {
        SPDLOG_WARN("cache incomplete got={} expect={} written={} status={}", size, expected, written, rx.status);
        corekit::removePath(cachePath);
        return fail(tr("文件检验失败"));
    }
    {
        std::lock_guard lock(taskMutex);
        if (url.totalSize != size) {
            if (url.totalSize != 0)
                SPDLOG_WARN("size differs from HEAD/probe: disk={} declared={} , trust disk. {}", size,
                            url.totalSize, filePath);
            change([size](tagDownloadTaskItemUrl &u) { u.totalSize = size; });
        }
        totalSize = url.totalSize;
    }
    receivedMd5 = rx.file->md5();
    if (!placeCache(false))
        return false;
    const int64_t finalSize = static_cast<int64_t>(corekit::getFileSize(filePath));
    if (finalSize == 0 || finalSize != totalSize) {
        SPDLOG_WARN("download final size bad got={} expected={} path={}", finalSize, totalSize, filePath);
        corekit::removePath(filePath);
        return fail(tr("文件检验失败"));
    }
    return verified();
}
