// Extraction speed of ZipUtil against bsdtar (Debian's libarchive-tools) on a 1 GiB archive of
// many files, made at run time in a temporary folder. Prints bsdtar's time divided by ours:
// 1.0 is as fast as bsdtar, higher is faster.

#include "benchtime.h"
#include "download/ziputil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <spdlog/spdlog.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 80;
constexpr int kFilesPerFolder = 128;
constexpr size_t kFileSize = 128 * 1024; // 1.25 GiB of content, about 1 GiB of archive

bool makeArchive(const std::string &path)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        return false;
    std::mt19937_64 rng(42);
    std::string data(kFileSize, '\0');
    bool ok = true;
    for (int d = 0; d < kFolders && ok; ++d) {
        for (int f = 0; f < kFilesPerFolder && ok; ++f) {
            // Half the files are random bytes stored as they are, half random letters of a small
            // alphabet that deflate to about half: both ways of reading are exercised.
            const bool random = f % 2 == 0;
            if (random) {
                for (size_t i = 0; i < kFileSize; i += 8) {
                    const uint64_t v = rng();
                    std::memcpy(&data[i], &v, 8);
                }
                archive_write_zip_set_compression_store(a);
            } else {
                for (size_t i = 0; i < kFileSize; ++i)
                    data[i] = static_cast<char>('a' + rng() % 16);
                archive_write_zip_set_compression_deflate(a);
            }
            archive_entry *e = archive_entry_new();
            const std::string name = "data" + std::to_string(d) + "/file" + std::to_string(f) + ".bin";
            archive_entry_set_pathname(e, name.c_str());
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, static_cast<la_int64_t>(kFileSize));
            ok = archive_write_header(a, e) == ARCHIVE_OK &&
                 archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
            archive_entry_free(e);
        }
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

} // namespace

int main()
{
    spdlog::set_level(spdlog::level::warn);
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        std::fprintf(stderr, "zip_bench: no temporary folder\n");
        return 1;
    }
    const fs::path root = tmp.path().toStdString();
    const std::string zip = (root / "bench.zip").string();
    std::printf("zip_bench: making %s ...\n", zip.c_str());
    if (!makeArchive(zip)) {
        std::fprintf(stderr, "zip_bench: cannot write the archive\n");
        return 1;
    }
    std::printf("zip_bench: archive %.2f GiB, %d files\n", fs::file_size(zip) / double(1 << 30),
                kFolders * kFilesPerFolder);

    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 4; ++round) {
        const fs::path a = root / ("ours" + std::to_string(round));
        const fs::path b = root / ("bsdtar" + std::to_string(round));
        fs::create_directories(b);
        bool ok = true;
        int rc = -1;
        // Dirty pages of the previous step are written out first, so that neither side pays for
        // the other; the order alternates between rounds.
        auto runOurs = [&] {
            ::sync();
            ours = std::min(ours, seconds([&] {
                                ok = ZipUtil::extract(QString::fromStdString(zip), QString::fromStdString(a.string()));
                            }));
        };
        auto runTheirs = [&] {
            ::sync();
            theirs = std::min(theirs, seconds([&] {
                                  rc = QProcess::execute("bsdtar", {"-xf", QString::fromStdString(zip), "-C",
                                                                    QString::fromStdString(b.string())});
                              }));
        };
        if (round % 2 == 0)
            runOurs(), runTheirs();
        else
            runTheirs(), runOurs();
        if (!ok || rc != 0) {
            std::fprintf(stderr, "zip_bench: extraction failed (ZipUtil %d, bsdtar exit %d)\n", ok, rc);
            return 1;
        }
        fs::remove_all(a);
        fs::remove_all(b);
    }
    std::printf("zip_bench: ZipUtil %.2f s, bsdtar %.2f s\n", ours, theirs);
    std::printf("ratio (bsdtar time / ZipUtil time): %.2f\n", theirs / ours);
    return 0;
}
