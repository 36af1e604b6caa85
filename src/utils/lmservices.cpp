// LmUtil: small services of the windows (size text, log tail, picture cut) and the version
// comparison of the update check.
#include "utils/lmutil.h"

#include "corekit/fileutil.h"
#include "corekit/stringutil.h"
#include "utils/apppaths.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// 256 KiB, the largest tail cropFile copies.
constexpr std::uint64_t kLogTailBytes = 262144;

// A version part: decimal digits only, nothing else.
bool readVersionPart(const std::string &text, std::uint64_t &value)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars rejects a sign and a value too big for 64 bits. The ptr check rejects trailing
    // text, so "3a" fails, and an empty part fails too.
    return !text.empty() && ec == std::errc() && ptr == end;
}

} // namespace

std::string LmUtil::formatSize(std::uint64_t bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    double x = static_cast<double>(bytes);
    int u = 0;
    // Divides until below 1024 or the largest unit is reached. For example, 1536 gives 1.5 at unit
    // 1, which prints as "1.50 KB".
    while (x >= 1024 && u < 8) {
        x /= 1024;
        ++u;
    }
    return corekit::formatFixed(x, 2) + " " + units[u];
}

std::string LmUtil::cropFile(const std::string &path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        SPDLOG_DEBUG("open file error");
        return {};
    }
    const std::uint64_t size = corekit::getFileSize(path);
    // A file smaller than the limit is copied whole, because n equals size and the seek goes to 0.
    const std::uint64_t n = std::min(size, kLogTailBytes);
    std::vector<char> tail(n);
    in.seekg(static_cast<std::streamoff>(size - n));
    in.read(tail.data(), static_cast<std::streamsize>(n));
    // Trims the buffer when fewer bytes were read than expected, for example when the file shrank.
    tail.resize(static_cast<std::size_t>(in.gcount()));

    const std::string target = tmpFolderPath + "/" + corekit::getFileName(path);
    // An earlier copy with the same name is overwritten.
    std::ofstream out(std::filesystem::path(target), std::ios::binary | std::ios::trunc);
    if (!out) {
        SPDLOG_DEBUG("open file error");
        return {};
    }
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    out.close();
    corekit::restrictToOwner(target); // a copy of the log: for the user alone, as the log
    return target;
}

QPixmap LmUtil::cropPixmap(QSize target, const QPixmap &picture)
{
    if (target.isEmpty() || picture.isNull())
        return picture;
    const float w = static_cast<float>(target.width());
    const float h = static_cast<float>(target.height());
    const float W = static_cast<float>(picture.width());
    const float H = static_cast<float>(picture.height());
    const float r = h / w;
    if (std::fabs(r - H / W) < 0.01f)
        return picture;
    float cutWidth = W;
    float cutHeight = r * W;
    // For a 100x200 target (r 2) and a 400x300 picture, 800 exceeds 300. That gives a 150x300 cut
    // at x 125. A too-tall picture keeps its full width and is cut at x 0, the top.
    if (r * W > H) { // too wide: keep the middle
        cutWidth = H / r;
        cutHeight = H;
    }
    const int x = static_cast<int>(W - cutWidth) / 2;
    return picture.copy(x, 0, static_cast<int>(cutWidth), static_cast<int>(cutHeight));
}

LmUtil::VersionOrder LmUtil::compareVersions(const std::string &local, const std::string &remote)
{
    const std::vector<std::string> a = corekit::split(local, ".");
    const std::vector<std::string> b = corekit::split(remote, ".");
    if (a.size() != 3 || b.size() != 3)
        return VersionOrder::Invalid;
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint64_t l = 0, r = 0;
        if (!readVersionPart(a[i], l) || !readVersionPart(b[i], r))
            return VersionOrder::Invalid;
        // "1.2.10" against "1.10.0" is decided at the second part: 2 is less than 10, so the
        // result is Newer.
        if (l != r)
            return l < r ? VersionOrder::Newer : VersionOrder::NotNewer;
    }
    // Equal versions count as NotNewer.
    return VersionOrder::NotNewer;
}
