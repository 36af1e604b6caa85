// Transfer speed of DownloadMgr::download (MD5 verification included) against `curl -o`, both
// fetching the same 1 GiB file from a local server on 127.0.0.1; then both resuming it from 50 %.
// Prints curl's time divided by ours: 1.0 is as fast as curl, higher is faster. With "--no-md5"
// the file is fetched without verification.

#include "corekit/md5.h"
#include "benchtime.h"
#include "download/downloadmgr.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <httplib.h>
#include <random>
#include <spdlog/spdlog.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 1 << 30 bytes. It is a whole number of 4 MiB blocks, so makeFile and copyHalf only ever move
// whole blocks; half of it is 128 blocks.
constexpr int64_t kFileSize = int64_t(1) << 30;
// Each measurement keeps the fastest of this many rounds (std::min below).
constexpr int kRounds = 3;

// Random bytes (nothing compresses), written in 4 MiB blocks; returns their MD5.
std::string makeFile(const std::string &path)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return {};
    // A fixed seed gives the same content, and so the same MD5, on every run.
    std::mt19937_64 rng(7);
    std::vector<char> block(4 << 20);
    corekit::Md5 md5;
    bool ok = true;
    for (int64_t done = 0; done < kFileSize && ok; done += static_cast<int64_t>(block.size())) {
        // Eight bytes per draw; 4 MiB divides by 8, so every byte of the block is filled.
        for (size_t i = 0; i < block.size(); i += 8) {
            const uint64_t v = rng();
            std::memcpy(&block[i], &v, 8);
        }
        md5.update(block.data(), block.size());
        ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }
    // fclose runs even after a failed write, so the handle is released; its result is folded into
    // ok.
    ok = std::fclose(out) == 0 && ok;
    md5.finalize();
    // An empty string means failure; main tests md5.empty().
    return ok ? md5.hexDigest() : std::string();
}

// The first half of the file, as an earlier run would have left it.
bool copyHalf(const std::string &from, const std::string &to)
{
    fs::remove(to);
    std::FILE *in = std::fopen(from.c_str(), "rb");
    std::FILE *out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> block(4 << 20);
    // Stops after exactly 128 blocks (512 MiB); a short read or write ends the loop with ok false.
    for (int64_t done = 0; ok && done < kFileSize / 2; done += static_cast<int64_t>(block.size()))
        ok = std::fread(block.data(), 1, block.size(), in) == block.size() &&
             std::fwrite(block.data(), 1, block.size(), out) == block.size();
    if (in)
        std::fclose(in);
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    spdlog::set_level(spdlog::level::warn);
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "transfer_bench: no temporary folder\n");
        return 1;
    }
    const fs::path root = tmp.path().toStdString();
    const std::string source = (root / "source.bin").string();
    std::printf("transfer_bench: making %s ...\n", source.c_str());
    const std::string md5 = makeFile(source);
    // One descriptor serves every request; pread takes its own offset, so requests never move a
    // shared file position.
    const int fd = ::open(source.c_str(), O_RDONLY);
    if (md5.empty() || fd < 0) {
        std::fprintf(stderr, "transfer_bench: cannot write the file\n");
        return 1;
    }

    // The server reads the file in 256 KiB pieces; the library answers ranges from the provider.
    httplib::Server server;
    server.Get("/big.bin", [fd](const httplib::Request &, httplib::Response &res) {
        // The library calls the provider with offsets inside the requested range and calls again
        // for whatever is left.
        res.set_content_provider(static_cast<size_t>(kFileSize), "application/octet-stream",
                                 [fd](size_t offset, size_t length, httplib::DataSink &sink) {
                                     // At most 256 KiB per call; returning false on a zero-length
                                     // or failed read ends the response.
                                     std::vector<char> block(std::min<size_t>(length, 256 << 10));
                                     const ssize_t n = ::pread(fd, block.data(), block.size(),
                                                               static_cast<off_t>(offset));
                                     return n > 0 && sink.write(block.data(), static_cast<size_t>(n));
                                 });
    });
    // Binding before the thread starts lets the url be built with the chosen port before listening
    // begins.
    const int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks in this thread until server.stop() below.
    std::thread listener([&server] { server.listen_after_bind(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";

    DownloadMgr mgr;
    auto task = std::make_shared<DownloadTask>();
    task->id = 1;
    task->name = "bench";
    auto item = std::make_shared<tagDownloadTaskItem>();
    item->id = 1;
    item->type = ITEM_GAME;
    item->saveMenu = (root / "ours").string();
    item->fileName = "big.bin";
    // "--no-md5" leaves verification out, to show what the digest costs.
    const bool noMd5 = argc > 1 && std::string(argv[1]) == "--no-md5";
    item->md5 = noMd5 ? "" : md5;
    item->urls.push_back({url, kFileSize, 0, 0});
    task->items.push_back(item);
    // The final path the download writes; its ".cache" sibling is what copyHalf prepares for the
    // resumed rounds.
    const std::string ours = DownloadMgr::itemFilePath(item, item->urls[0]);
    const std::string theirs = (root / "curl.bin").string();

    int failures = 0;
    // resume: both start with the file's first half in place (our ".cache", curl's output file).
    const auto measure = [&](bool resume, double &ourTime, double &curlTime) {
        // 1e9 seconds is larger than any round, so the first std::min takes that round's time.
        ourTime = curlTime = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            fs::remove(ours);
            // A failed copy is counted as a failure, but the round still runs and is timed.
            if (resume && !(copyHalf(source, ours + ".cache") && copyHalf(source, theirs)))
                ++failures;
            if (!resume)
                fs::remove(theirs);
            // Reset each round, so the statusText printed on failure comes from this round alone.
            task->status = DOWNLOADING;
            task->statusText.clear();
            // Half the size, 536870912 bytes, when resuming, matching what copyHalf has just
            // written to the ".cache" file.
            item->urls[0].cacheSize = resume ? kFileSize / 2 : 0;
            ::sync();
            bool ok = false;
            ourTime = std::min(ourTime, seconds([&] { ok = mgr.download(task, item, 0, ours); }));
            QStringList args{"-s", "-o", QString::fromStdString(theirs)};
            // "-C -" makes curl continue from the size of the output file already present.
            if (resume)
                args << "-C" << "-";
            args << QString::fromStdString(url);
            ::sync();
            int rc = -1;
            curlTime = std::min(curlTime, seconds([&] { rc = QProcess::execute("/usr/bin/curl", args); }));
            // Both outputs must reach the full size, even when both sides report success.
            if (!ok || rc != 0 || fs::file_size(ours) != kFileSize || fs::file_size(theirs) != kFileSize) {
                std::fprintf(stderr, "transfer_bench: a transfer failed (ours %d '%s', curl exit %d)\n", ok,
                             task->statusText.c_str(), rc);
                ++failures;
            }
        }
    };
    double fullOurs = 0, fullCurl = 0, halfOurs = 0, halfCurl = 0;
    measure(false, fullOurs, fullCurl);
    measure(true, halfOurs, halfCurl);

    // stop makes listen_after_bind return, so join below can finish.
    server.stop();
    listener.join();
    ::close(fd);
    // With any failure, no times or ratios are printed.
    if (failures > 0)
        return 1;
    const double mib = 1024.0 * 1024.0;
    // Example: 1024 MiB in 2 s prints 512 MiB/s.
    std::printf("transfer_bench: 1 GiB whole: ours %.2f s (%.0f MiB/s), curl %.2f s (%.0f MiB/s)\n", fullOurs,
                kFileSize / mib / fullOurs, fullCurl, kFileSize / mib / fullCurl);
    // Above 1.0 when ours is faster: curl 3 s against ours 2 s prints 1.50.
    std::printf("ratio whole file (curl time / our time): %.2f\n", fullCurl / fullOurs);
    std::printf("transfer_bench: resumed from 50 %%: ours %.2f s, curl %.2f s\n", halfOurs, halfCurl);
    std::printf("ratio resumed (curl time / our time): %.2f\n", halfCurl / halfOurs);
    return 0;
}
