#pragma once
// The picture cache: widgets ask for a picture address and get the path of a local file holding
// it, on the GUI thread. Fetched pictures are kept as files named by the SHA-256 of the address
// in the per-user folder $XDG_CACHE_HOME/Lumora/pictures (made 0700 and refused when it is a link
// or another user's); the folder is emptied at the first start-up more than 12 hours after the
// last emptying. Requests for an address while it is being fetched share one fetch.
//
// Use (GUI thread, in one go; keep no pointer to the item):
//     DownloadItemMgr::load(url)->into([label = QPointer<QLabel>(label)](const QString &path) {
//         if (label) label->setPixmap(QPixmap(path));
//     });
// The callback is called once, on the GUI thread, when the picture is there; never when the fetch
// fails (the options' error callback hears of that), so a widget keeps what it showed. A caller
// that must know of the failure gives a second callback: it runs instead, once, on the GUI thread,
// when the fetch running for it fails (that request is then answered; a later one fetches again).
//
// Only pictures from the network are fetched: an "http://" or "https://" address naming a host,
// on any host (the portal's records may name a content-delivery host beside the image host); any
// other address (a local file, "file:", "data:", "qrc:", "ftp:", an address without a host) is
// refused with the error callback. A resource path (":/icon/x.svg") is handed back as it is when
// it exists. A fetched picture is at most maxBytes (its announced length; a larger one is refused
// before its body is read), is written to a temporary file in the cache folder as it arrives
// (never held whole in memory), and is kept only when Qt's image reader decodes it as a raster
// picture (every raster format it has here: PNG, JPEG, GIF, BMP, ...; never SVG, which is a
// drawing that may refer to other documents); Qt's allocation limit bounds what decoding a small
// file can cost. The cache file's name is the SHA-256 of the address, so no address can name a
// path outside the folder.
//
// Threads: DownloadItemMgr::init, load and DownloadItem::into run on the GUI thread. Fetches run on
// one pool of at most 8 threads shared by every item; the error callback runs on that pool's
// thread. An item lives from the first request of its address until its picture was delivered;
// the manager owns it and deletes it then (deleteLater).

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class DownloadItem;

struct GlideOptions {
    std::string cacheFolder;  // UTF-8; set by DownloadItemMgr::init
    std::string placeholder;  // picture shown while loading (owners may use it; empty by default)
    std::string errorPicture; // picture shown after a failure (likewise)
    // The largest picture fetched (20 MiB): a larger one is refused before its body is read.
    std::uint64_t maxBytes = 20ull << 20;
    // Sent with every picture request, besides the HTTP client's own.
    std::vector<std::pair<std::string, std::string>> headers;
    // A fetch that failed: the item (read its url()) and the reason. Called on the fetching
    // thread; may be empty.
    std::function<void(DownloadItem *item, const std::string &reason)> errorCallback;
};

class DownloadItem : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QString &filePath)>;
    using FailureCallback = std::function<void()>;

    // Made by DownloadItemMgr::load only.
    DownloadItem(std::string url, GlideOptions options, bool cacheUsable, QThreadPool *pool);

    const std::string &url() const { return url_; }
    // The cache file's name: the lower-case hexadecimal SHA-256 of the address's UTF-8 bytes.
    const std::string &fileName() const { return fileName_; }

    // Adds a callback (an empty one is ignored) and starts a fetch unless one is running; a
    // running fetch's result goes to every callback added so far, in the order they were added.
    void into(Callback callback);
    // The same with a failure callback (may be empty: then as above).
    void into(Callback callback, FailureCallback onFailure);

    static std::string sha256Hex(const std::string &text);

signals:
    void showPixmap(const QString &filename, bool bFinished);
    void finished();

public slots:
    // Hands the path to every callback; with bFinished, then emits finished.
    void onShowPixmap(const QString &filePath, bool bFinished);

private:
    // The fetch, on a pool thread. Reads only the values given to it; reports to the item through
    // a queued call, which the item is alive to receive (it is deleted only after a delivery, and
    // no delivery happens while a fetch runs).
    static void download(DownloadItem *item, std::string url, std::string filePath, GlideOptions options,
                         bool cacheUsable);
    // The path of the picture, or "" when the fetch delivered nothing; GUI thread.
    void fetchEnded(const QString &filePath);

    const std::string url_;
    const std::string fileName_;
    const GlideOptions options_;
    const bool cacheUsable_;
    QThreadPool *pool_;
    struct Request {
        Callback onPicture;
        FailureCallback onFailure;
    };
    std::vector<Request> callbacks_;
    bool running_ = false; // GUI thread only
};

class DownloadItemMgr : public QObject
{
    Q_OBJECT
public:
    // The most fetches that run at once.
    static constexpr int kMaxFetches = 8;
    // A cache older than this many seconds is emptied at start-up.
    static constexpr unsigned long long kClearAfterSeconds = 43200;

    // Makes the cache folder, empties it when the stamp file "QtGlide.json" is older than 12 hours
    // (or unreadable, or in the future) and writes the current time into the stamp, and resets the
    // options to their defaults with the folder set. A folder that cannot be made or is refused is
    // logged; pictures from the network then fail with an error callback, local ones still work.
    // GUI thread, once at start-up.
    static void init();

    // The item of the address (UTF-8), made and registered when there is none. Throws
    // std::logic_error("Please call init()") before init.
    static DownloadItem *load(const std::string &url);

    static GlideOptions options();
    static void setOptions(const GlideOptions &options);

    // The one manager, made on first use on the calling (GUI) thread; never deleted.
    static DownloadItemMgr *instance();

    // The fetches' pool; the end of the run may wait for it.
    QThreadPool &pool() { return pool_; }

private:
    DownloadItemMgr();
    void release(const std::string &url, DownloadItem *item);

    std::mutex mutex_; // items_
    std::map<std::string, DownloadItem *> items_;
    QThreadPool pool_;
};
