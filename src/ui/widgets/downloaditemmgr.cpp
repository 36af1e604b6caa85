#include "ui/widgets/downloaditemmgr.h"

#include "corekit/fileutil.h"
#include "download/transfer.h"
#include "portal/httptransport.h"
#include "corekit/platform/knownfolders.h"
#include "corekit/platform/privatefolder.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryFile>

#include <spdlog/spdlog.h>

namespace {

// Guards the options, the set-up of the folder and (in the fetches) the cache-hit test.
std::mutex optionsMutex;
GlideOptions currentOptions;
bool folderUsable = false;
std::atomic_bool initialized{false};

constexpr const char *kStampFile = "QtGlide.json";

// The stamp's value: decimal digits only, fitting in 64 bits; anything else (a missing file, an
// empty text, a line break, overflow) reads as 0.
unsigned long long readStamp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned long long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || text[0] == '+' || text[0] == '-')
        return 0;
    return value;
}

} // namespace

DownloadItemMgr::DownloadItemMgr()
{
    pool_.setObjectName(QStringLiteral("PictureFetches"));
    pool_.setMaxThreadCount(kMaxFetches);
}

DownloadItemMgr *DownloadItemMgr::instance()
{
    static DownloadItemMgr *manager = new DownloadItemMgr;
    return manager;
}

void DownloadItemMgr::init()
{
    instance();
    std::lock_guard lock(optionsMutex);
    std::string folder = corekit::platform::cacheFolder();
    std::string reason = "no home folder";
    const bool usable = !folder.empty() && corekit::platform::makePrivateFolder(folder += "/Lumora/pictures", reason);
    if (!usable) {
        SPDLOG_ERROR("picture cache folder refused, pictures are not fetched. path: {}, reason: {}", folder, reason);
    } else {
        const std::string stampPath = folder + "/" + kStampFile;
        const unsigned long long now = static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        // Unsigned on purpose: a stamp from the future clears too.
        if (now - readStamp(stampPath) > kClearAfterSeconds) {
            std::fputs("clearCaches\n", stdout);
            std::fflush(stdout);
            corekit::clearDirectory(folder);
            std::ofstream(stampPath, std::ios::binary | std::ios::trunc) << now;
        }
    }
    currentOptions = GlideOptions{};
    currentOptions.cacheFolder = folder;
    folderUsable = usable;
    initialized = true;
}

DownloadItem *DownloadItemMgr::load(const std::string &url)
{
    if (!initialized)
        throw std::logic_error("Please call init()");
    DownloadItemMgr *self = instance();
    std::lock_guard lock(self->mutex_);
    if (const auto it = self->items_.find(url); it != self->items_.end())
        return it->second;
    bool usable = false;
    GlideOptions copy;
    {
        std::lock_guard optionsLock(optionsMutex);
        copy = currentOptions;
        usable = folderUsable;
    }
    auto *item = new DownloadItem(url, std::move(copy), usable, &self->pool_);
    self->items_.emplace(url, item);
    // Connected once, here: the item is removed and deleted once.
    connect(item, &DownloadItem::finished, self, [self, url, item] { self->release(url, item); });
    return item;
}

void DownloadItemMgr::release(const std::string &url, DownloadItem *item)
{
    {
        std::lock_guard lock(mutex_);
        if (const auto it = items_.find(url); it != items_.end() && it->second == item)
            items_.erase(it);
    }
    item->deleteLater();
}

GlideOptions DownloadItemMgr::options()
{
    std::lock_guard lock(optionsMutex);
    return currentOptions;
}

void DownloadItemMgr::setOptions(const GlideOptions &options)
{
    std::lock_guard lock(optionsMutex);
    currentOptions = options;
}

// --- DownloadItem --------------------------------------------------------------------------------

DownloadItem::DownloadItem(std::string url, GlideOptions options, bool cacheUsable, QThreadPool *pool)
    : url_(std::move(url)), fileName_(sha256Hex(url_)), options_(std::move(options)), cacheUsable_(cacheUsable),
      pool_(pool)
{
    // Connected once: every delivery reaches each callback once. The fetch's result already
    // arrives on the GUI thread (fetchEnded), so the connection is direct.
    connect(this, &DownloadItem::showPixmap, this, &DownloadItem::onShowPixmap, Qt::DirectConnection);
}

std::string DownloadItem::sha256Hex(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

void DownloadItem::into(Callback callback)
{
    into(std::move(callback), {});
}

void DownloadItem::into(Callback callback, FailureCallback onFailure)
{
    if (!callback)
        return;
    callbacks_.push_back({std::move(callback), std::move(onFailure)});
    if (running_)
        return; // the running fetch's result reaches this callback too
    running_ = true;
    const std::string filePath = options_.cacheFolder + "/" + fileName_;
    pool_->start([this, url = url_, filePath, options = options_, usable = cacheUsable_] {
        download(this, url, filePath, options, usable);
    });
}

void DownloadItem::fetchEnded(const QString &filePath)
{
    if (filePath.isEmpty()) {
        running_ = false;
        // Failed: requests with a failure callback are answered by it; the others wait for the
        // next request's fetch.
        std::vector<FailureCallback> failed;
        std::erase_if(callbacks_, [&failed](Request &request) {
            if (!request.onFailure)
                return false;
            failed.push_back(std::move(request.onFailure));
            return true;
        });
        for (const FailureCallback &onFailure : failed)
            onFailure();
        return;
    }
    emit showPixmap(filePath, true);
}

void DownloadItem::onShowPixmap(const QString &filePath, bool bFinished)
{
    // A callback may ask for the same address again before the item is released: it is served
    // from this delivery too.
    while (!callbacks_.empty()) {
        std::vector<Request> now;
        now.swap(callbacks_);
        for (const Request &request : now)
            request.onPicture(filePath);
    }
    if (!bFinished) {
        running_ = false;
        return;
    }
    emit finished();
}

namespace {

void reportError(DownloadItem *item, const GlideOptions &options, const std::string &reason)
{
    if (options.errorCallback)
        options.errorCallback(item, reason);
}

// The Content-Length header as a decimal number; 0 when absent or not a number.
unsigned long long contentLength(const httplib::Response &response)
{
    const std::string text = response.get_header_value("Content-Length");
    unsigned long long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end ? value : 0;
}

// Formats Qt's image reader may have that are not pictures of pixels: drawings and page
// descriptions, which can refer to other documents or run an interpreter. Never shown from the
// network.
bool isDrawingFormat(const QByteArray &format)
{
    static const QByteArrayList drawings{"svg", "svgz", "eps", "epsf", "epsi", "ps", "pdf"};
    return drawings.contains(format.toLower());
}

// The raster format Qt's image reader finds in the device's content, or "" when it finds none or
// a drawing. Reads only the first bytes.
QByteArray rasterFormat(QImageReader &reader)
{
    const QByteArray format = reader.format();
    return format.isEmpty() || isDrawingFormat(format) ? QByteArray() : format;
}

// Why the file's content is not a picture the widgets can show, or "" when it is one: it must be
// a raster format and decode whole (Qt's allocation limit refuses a small file that claims a
// huge picture before it is allocated).
std::string notAPicture(QIODevice &device)
{
    QImageReader reader(&device);
    const QByteArray detected = reader.format();
    if (detected.isEmpty())
        return "not a picture";
    if (isDrawingFormat(detected))
        return "not a raster picture: " + detected.toStdString();
    QImage image;
    if (!reader.read(&image))
        return "picture not readable (" + detected.toStdString() + "): " + reader.errorString().toStdString();
    return {};
}

// A cache file is answered only when it still holds a raster picture within the size limit (a
// file of an earlier version, or one changed since, is fetched anew).
bool usableCacheFile(const QString &path, std::uint64_t maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || static_cast<std::uint64_t>(file.size()) > maxBytes)
        return false;
    QImageReader reader(&file);
    return !rasterFormat(reader).isEmpty();
}

// Only addresses of the network are fetched: the scheme "http" or "https" (as the portal writes
// it) and a host. Splits a fetchable address into the server part and the request path.
bool fetchableAddress(const std::string &url, std::string &base, std::string &path)
{
    return (url.starts_with("http://") || url.starts_with("https://")) && splitUrl(url, base, path);
}

bool existingFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

} // namespace

void DownloadItem::download(DownloadItem *item, std::string url, std::string filePath, GlideOptions options,
                            bool cacheUsable)
{
    QString delivered;
    const auto end = [&] {
        // The last touch of the item from this thread.
        QMetaObject::invokeMethod(item, [item, delivered] { item->fetchEnded(delivered); }, Qt::QueuedConnection);
    };

    // A compiled-in resource: handed back as it is.
    if (url.starts_with(":/")) {
        const QString resource = QString::fromStdString(url);
        if (existingFile(resource))
            delivered = resource;
        return end();
    }
    std::string base, path;
    if (!fetchableAddress(url, base, path)) {
        reportError(item, options, "address refused: not an http or https address with a host");
        return end();
    }
    if (!cacheUsable) {
        reportError(item, options, "picture cache folder unavailable");
        return end();
    }
    const QString cachePath = QString::fromStdString(filePath);
    {
        std::lock_guard lock(optionsMutex);
        if (existingFile(cachePath)) {
            if (usableCacheFile(cachePath, options.maxBytes))
                delivered = cachePath;
            else
                QFile::remove(cachePath);
        }
    }
    if (!delivered.isEmpty())
        return end();

    httplib::Headers headers(options.headers.begin(), options.headers.end());
    const auto client = lmportal::makeClient(base, lmportal::Timeouts::Probe, headers);
    if (!client) {
        reportError(item, options, "invalid address");
        return end();
    }

    // The body goes to a temporary file beside the cache file as it arrives (no picture is held in
    // memory whole) and is renamed into place only when all of it was written and it decodes, so
    // neither a full disk nor a file that is no picture leaves something that counts as cached.
    QTemporaryFile file(cachePath + QStringLiteral(".XXXXXX"));
    std::string refused;  // why the fetch was stopped (reported to the error callback)
    std::string notSaved; // why the file could not be written (logged only)
    int status = 0;
    unsigned long long length = 0, received = 0;
    const auto stopped = [&](const std::string &reason) {
        refused = reason;
        return false;
    };
    const auto lengthText = [&] {
        return "status: " + std::to_string(status) + ", contentLength: " + std::to_string(length);
    };
    const httplib::Result result = client->Get(
        path.c_str(),
        [&](const httplib::Response &response) {
            status = response.status;
            length = contentLength(response);
            if ((status != 200 && status != 206) || length == 0)
                return stopped(lengthText());
            if (length > options.maxBytes)
                return stopped("picture too large. " + lengthText() + ", limit: " + std::to_string(options.maxBytes));
            if (!file.open()) {
                notSaved = file.errorString().toStdString();
                return false;
            }
            return true;
        },
        [&](const char *data, size_t size) {
            received += size;
            if (received > length)
                return stopped(lengthText() + ", received: more");
            if (file.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
                notSaved = file.errorString().toStdString();
                return false;
            }
            return true;
        });
    const auto notCached = [&](const std::string &reason) {
        SPDLOG_WARN("picture not cached. url: {}, path: {}, reason: {}", url, filePath, reason);
        end();
    };
    if (!notSaved.empty())
        return notCached(notSaved);
    if (!refused.empty()) {
        reportError(item, options, refused);
        return end();
    }
    if (!result) {
        reportError(item, options, lmportal::transportText(result.error()));
        return end();
    }
    // A body shorter than announced is not the picture.
    if (received != length) {
        reportError(item, options, lengthText() + ", received: " + std::to_string(received));
        return end();
    }
    if (!file.flush() || !file.seek(0))
        return notCached(file.errorString().toStdString());
    if (const std::string why = notAPicture(file); !why.empty()) {
        reportError(item, options, why);
        return end();
    }
    file.close();
    std::error_code renamed;
    std::filesystem::rename(file.fileName().toStdString(), filePath, renamed);
    if (renamed)
        return notCached(renamed.message());
    file.setAutoRemove(false);
    if (existingFile(cachePath))
        delivered = cachePath;
    end();
}
