#include "download/ziputil.h"

#include "download/archivepaths.h"

#include "corekit/fileutil.h"

#include "corekit/platform/diskspace.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <archive.h>
#include <archive_entry.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <memory>
#include <mutex>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlockSize = 1 << 20;
// How much is written between two looks at the disk's free space.
constexpr std::uint64_t kProbeEvery = 16ull << 20;

std::mutex g_spaceMutex;
std::uint64_t g_freeSpaceMargin = ZipUtil::kDefaultFreeSpaceMargin;
ZipUtil::FreeSpaceProbe g_freeSpaceProbe;

// libarchive converts entry names into the calling thread's character set. A UTF-8 character set
// for the length of one call keeps names exact whatever locale the process runs in.
class Utf8Locale {
public:
    Utf8Locale() : loc_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (loc_)
            old_ = uselocale(loc_);
    }
    ~Utf8Locale()
    {
        if (loc_) {
            uselocale(old_);
            freelocale(loc_);
        }
    }
    Utf8Locale(const Utf8Locale &) = delete;
    Utf8Locale &operator=(const Utf8Locale &) = delete;

private:
    locale_t loc_;
    locale_t old_ = nullptr;
};

struct Failure {
    ZipUtil::Code code = ZipUtil::Ok;
    std::string text;
};

struct ArchiveFree {
    void operator()(archive *a) const
    {
        if (a)
            archive_free(a);
    }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

std::string errorText(archive *a, const char *fallback)
{
    const char *s = archive_error_string(a);
    return s && *s ? s : fallback;
}

// What a read error of libarchive means for the download: damaged data, a CRC mismatch, or
// something the library cannot read at all.
Failure readFailure(archive *a)
{
    Failure f{ZipUtil::DataError, errorText(a, "ZIP read error")};
    if (f.text.find("CRC") != std::string::npos)
        f.code = ZipUtil::CrcError;
    else if (f.text.find("ncrypt") != std::string::npos || f.text.find("nsupported") != std::string::npos)
        f.code = ZipUtil::Unsupported;
    return f;
}

bool startsAsZip(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char sig[2] = {};
    return in.read(sig, 2) && sig[0] == 'P' && sig[1] == 'K';
}

std::string toUtf8(const fs::path &p) { return p.string(); }
fs::path toPath(const QString &s) { return fs::path(s.toStdString()); }

// Moves everything below from into to. A folder that exists on both sides is merged; anything
// else at the destination (file, link, or a folder where a file arrives) is replaced.
bool moveInto(const fs::path &from, const fs::path &to, std::string &err)
{
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dest = to / it->path().filename();
        const auto srcType = it->symlink_status(ec).type();
        const auto destType = fs::symlink_status(dest, ec).type();
        ec.clear();
        if (srcType == fs::file_type::directory && destType == fs::file_type::directory) {
            if (!moveInto(it->path(), dest, err))
                return false;
            continue;
        }
        if (destType != fs::file_type::not_found)
            fs::remove_all(dest, ec);
        if (!ec)
            fs::rename(it->path(), dest, ec);
        if (ec) {
            err = "cannot move " + toUtf8(it->path()) + " to " + toUtf8(dest) + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        err = "cannot list " + toUtf8(from) + ": " + ec.message();
        return false;
    }
    return true;
}

// An entry name for an error text: names may be up to a path long.
std::string shortened(const std::string &name)
{
    if (name.size() <= 200)
        return name;
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + "... (" + std::to_string(name.size()) + " bytes)";
}

// Removes the entry `name` of the open folder parentFd with everything below it. Folders are
// opened relative to their parent, so no path grows with the depth, and are made accessible to
// their owner before they are emptied. False when something stayed.
bool removeTreeAt(int parentFd, const char *name)
{
    if (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT)
        return true;
    ::fchmodat(parentFd, name, 0700, AT_SYMLINK_NOFOLLOW);
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<std::string> names;
    if (DIR *dir = ::fdopendir(fd)) {
        while (const dirent *e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        bool all = true;
        for (const auto &n : names)
            all = removeTreeAt(::dirfd(dir), n.c_str()) && all;
        ::closedir(dir);
        if (!all)
            return false;
    } else {
        ::close(fd);
        return false;
    }
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// The staging folder of an extraction into `target`: beside it, hidden, with a unique ending.
constexpr const char *kStagingMark = ".extract-";
constexpr size_t kStagingUnique = 6; // the XXXXXX of mkdtemp

fs::path stagingPattern(const fs::path &target)
{
    return target.parent_path() / ("." + toUtf8(target.filename()) + kStagingMark + std::string(kStagingUnique, 'X'));
}

// ".<name>.extract-" followed by the six letters and digits mkdtemp puts in.
bool isStagingName(const std::string &name)
{
    const size_t mark = name.rfind(kStagingMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2 ||
        name.size() != mark + std::strlen(kStagingMark) + kStagingUnique)
        return false;
    for (size_t i = name.size() - kStagingUnique; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A new folder made from a mkdtemp pattern, removed with all it holds when this goes.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path &pattern)
    {
        std::string name = toUtf8(pattern);
        if (::mkdtemp(name.data()))
            path_ = name;
    }
    ~StagingFolder()
    {
        if (path_.empty())
            return;
        const int parent = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool removed = parent >= 0 && removeTreeAt(parent, path_.filename().c_str());
        if (parent >= 0)
            ::close(parent);
        if (!removed)
            SPDLOG_WARN("cannot remove staging folder {}", toUtf8(path_));
    }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// Counts what an extraction writes and stops it before the disk fills or the contents pass
// their declared size. Between two looks at the disk, what was written since counts as gone.
class SpaceGuard {
public:
    SpaceGuard(std::string folder, std::uint64_t declaredSize) : folder_(std::move(folder)), declared_(declaredSize)
    {
        std::lock_guard lock(g_spaceMutex);
        margin_ = g_freeSpaceMargin;
        probe_ = g_freeSpaceProbe;
        if (!probe_)
            probe_ = [](const std::string &f) { return corekit::platform::freeDiskSpace(f); };
    }

    // Before `bytes` more are written.
    Failure reserve(std::uint64_t bytes)
    {
        written_ += bytes;
        if (declared_ && written_ > declared_)
            return {ZipUtil::TooLarge,
                    "contents pass their declared size of " + std::to_string(declared_) + " bytes"};
        sinceProbe_ += bytes;
        if (!probed_ || sinceProbe_ > kProbeEvery) {
            free_ = probe_(folder_);
            probed_ = true;
            sinceProbe_ = bytes;
        }
        if (free_ && (*free_ < sinceProbe_ || *free_ - sinceProbe_ < margin_))
            return {ZipUtil::NoSpace, "not enough disk space: the free space would fall under " +
                                          std::to_string(margin_ >> 20) + " MiB after " +
                                          std::to_string(written_) + " bytes of contents"};
        return {};
    }

private:
    std::string folder_;
    std::uint64_t declared_;
    std::uint64_t margin_ = 0;
    ZipUtil::FreeSpaceProbe probe_;
    std::uint64_t written_ = 0, sinceProbe_ = 0;
    bool probed_ = false;
    std::optional<std::uint64_t> free_;
};

class Extractor {
public:
    Extractor(fs::path staging, std::uint64_t declaredSize)
        : staging_(std::move(staging)), space_(toUtf8(staging_), declaredSize)
    {
    }

    Failure run(const std::vector<std::string> &volumes)
    {
        ArchivePtr in(archive_read_new());
        ArchivePtr out(archive_write_disk_new());
        archive_read_support_format_zip(in.get());
        // Names without the UTF-8 flag come from Chinese Windows: code page 936.
        archive_read_set_options(in.get(), "zip:hdrcharset=CP936");
        archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                      ARCHIVE_EXTRACT_SECURE_NODOTDOT);

        std::vector<const char *> names;
        for (const auto &v : volumes)
            names.push_back(v.c_str());
        names.push_back(nullptr);
        if (archive_read_open_filenames(in.get(), names.data(), kBlockSize) != ARCHIVE_OK)
            return {ZipUtil::NotArchive, errorText(in.get(), "cannot open archive")};

        bool first = true;
        for (;;) {
            archive_entry *entry = nullptr;
            const int r = archive_read_next_header(in.get(), &entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN) {
                Failure f = readFailure(in.get());
                if (first && !startsAsZip(volumes.front()))
                    f.code = ZipUtil::NotArchive;
                return f;
            }
            first = false;
            if (Failure f = writeEntry(in.get(), out.get(), entry); f.code != ZipUtil::Ok)
                return f;
        }
        if (archive_write_close(out.get()) != ARCHIVE_OK)
            return {ZipUtil::WriteError, errorText(out.get(), "cannot finish extraction")};
        return {};
    }

private:
    Failure writeEntry(archive *in, archive *out, archive_entry *entry)
    {
        const char *raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "";
        if (archive_entry_is_encrypted(entry))
            return {ZipUtil::Unsupported, "encrypted entry " + name};
        const auto rel = archivepaths::safeEntryPath(name);
        if (!raw || !rel)
            return {ZipUtil::UnsafeEntry, "unsafe entry name " + shortened(name)};
        if (rel->empty())
            return {}; // the folder itself
        const std::string path = toUtf8(staging_ / *rel);
        if (path.size() >= PATH_MAX)
            return {ZipUtil::UnsafeEntry, "entry name too long " + shortened(name)};

        // Windows archives carry no links. A link that stays inside by its own text can lead
        // outside through a link of another archive extracted into the same folder: none is made.
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || type == AE_IFLNK)
            return {ZipUtil::UnsafeEntry, "link entry " + shortened(name)};
        if (type != AE_IFREG && type != AE_IFDIR)
            return {ZipUtil::UnsafeEntry, "unsupported entry type " + shortened(name)};
        // A folder marked read-only on Windows is still a folder its owner can fill, move and
        // remove; here it would be none of these.
        if (type == AE_IFDIR)
            archive_entry_set_perm(entry, archive_entry_perm(entry) | 0700);

        archive_entry_copy_pathname(entry, path.c_str());
        if (archive_write_header(out, entry) < ARCHIVE_WARN)
            return {ZipUtil::WriteError, errorText(out, "cannot write entry")};
        const void *buf = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int r = archive_read_data_block(in, &buf, &size, &offset);
            if (r == ARCHIVE_EOF)
                break;
            // A CRC mismatch comes as a warning at the end of the entry: it is a failure here.
            if (r != ARCHIVE_OK)
                return readFailure(in);
            if (Failure f = space_.reserve(size); f.code != ZipUtil::Ok)
                return f;
            if (archive_write_data_block(out, buf, size, offset) < ARCHIVE_WARN)
                return {ZipUtil::WriteError, errorText(out, "cannot write data")};
        }
        if (archive_write_finish_entry(out) < ARCHIVE_WARN)
            return {ZipUtil::WriteError, errorText(out, "cannot finish entry")};
        return {};
    }

    fs::path staging_;
    SpaceGuard space_;
};

Failure extractVolumes(const std::vector<std::string> &volumes, const fs::path &folder, std::uint64_t declaredSize)
{
    std::error_code ec;
    const fs::path target = fs::absolute(folder, ec);
    fs::create_directories(target, ec);
    if (ec || !fs::is_directory(target))
        return {ZipUtil::WriteError, "cannot create folder " + toUtf8(folder)};
    // The archive is written into a staging folder beside the target and moved into place only
    // when it has been read completely: a damaged archive leaves the target untouched. The
    // folder goes whatever happens.
    StagingFolder staging(stagingPattern(target));
    if (staging.path().empty())
        return {ZipUtil::WriteError, "cannot create staging folder: " + std::string(std::strerror(errno))};
    // Links of the path leading to the staging folder are the user's own; the secure-link check
    // of libarchive must only see the archive's links.
    const fs::path root = fs::canonical(staging.path(), ec);
    if (ec)
        return {ZipUtil::WriteError, "cannot resolve staging folder: " + ec.message()};

    Extractor extractor(root, declaredSize);
    if (Failure f = extractor.run(volumes); f.code != ZipUtil::Ok)
        return f;
    std::string err;
    if (!moveInto(root, fs::canonical(target, ec), err))
        return {ZipUtil::WriteError, err};
    return {};
}

} // namespace

QStringList ZipUtil::volumeSet(const QString &archive)
{
    static const QRegularExpression numbered(QStringLiteral("^(.*\\.)(\\d+)$"));
    const QFileInfo info(archive);
    const auto m = numbered.match(info.fileName());
    if (!m.hasMatch())
        return {archive};
    const QString stem = m.captured(1);
    const auto width = m.captured(2).size();
    QStringList set;
    const QDir dir = info.dir();
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        const auto n = numbered.match(name);
        if (n.hasMatch() && n.captured(1) == stem && n.captured(2).size() == width)
            set << dir.filePath(name);
    }
    return set.isEmpty() ? QStringList{archive} : set;
}

int ZipUtil::removeStagingLeftovers(const std::string &folder)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    std::vector<std::string> found;
    const int listFd = ::dup(dirFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir && listFd >= 0)
        ::close(listFd);
    if (dir) {
        while (const dirent *e = ::readdir(dir)) {
            struct stat st {};
            // Only a real folder: a link or a file of that name is someone else's.
            if (isStagingName(e->d_name) && ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode))
                found.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    int removed = 0;
    for (const auto &name : found) {
        if (removeTreeAt(dirFd, name.c_str())) {
            SPDLOG_INFO("removed extraction leftover {}/{}", folder, name);
            ++removed;
        } else {
            SPDLOG_WARN("cannot remove extraction leftover {}/{}", folder, name);
        }
    }
    ::close(dirFd);
    return removed;
}

void ZipUtil::setFreeSpaceMargin(std::uint64_t bytes)
{
    std::lock_guard lock(g_spaceMutex);
    g_freeSpaceMargin = bytes;
}

void ZipUtil::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    std::lock_guard lock(g_spaceMutex);
    g_freeSpaceProbe = std::move(probe);
}

bool ZipUtil::extract(const QString &archive, const QString &folder, Code *result, std::uint64_t declaredSize)
{
    if (result)
        *result = NotArchive;
    if (archive.isEmpty() || folder.isEmpty())
        return false;
    return extract(volumeSet(archive), folder, result, declaredSize);
}

bool ZipUtil::extract(const QStringList &volumes, const QString &folder, Code *result, std::uint64_t declaredSize)
{
    if (result)
        *result = NotArchive;
    if (volumes.isEmpty() || volumes.front().isEmpty() || folder.isEmpty())
        return false;
    const std::string zipFile = volumes.front().toStdString();
    const std::string saveMenu = folder.toStdString();
    SPDLOG_INFO("extract. zipFile {}, saveMenu {}", zipFile, saveMenu);

    std::vector<std::string> paths;
    for (const auto &v : volumes)
        paths.push_back(v.toStdString());
    Failure f;
    {
        Utf8Locale utf8;
        f = extractVolumes(paths, toPath(folder), declaredSize);
    }
    if (result)
        *result = f.code;
    if (f.code == Ok) {
        SPDLOG_INFO("extract success. zipFile {}, saveMenu {}", zipFile, saveMenu);
        return true;
    }
    SPDLOG_ERROR("{}. code {}", f.text, static_cast<int>(f.code));
    if (f.code == DataError || f.code == CrcError) {
        std::error_code ec;
        for (const auto &p : paths)
            fs::remove(p, ec);
    }
    SPDLOG_WARN("extract fail. zipFile {}, saveMenu {}", zipFile, saveMenu);
    return false;
}

bool ZipUtil::compress(const QStringList &files, const QString &output)
{
    if (output.isEmpty())
        return false;
    Utf8Locale utf8;
    const std::string outPath = output.toStdString();
    ArchivePtr out(archive_write_new());
    archive_write_set_format_zip(out.get());
    archive_write_set_options(out.get(), "zip:hdrcharset=UTF-8");
    Failure f;
    if (archive_write_open_filename(out.get(), outPath.c_str()) != ARCHIVE_OK)
        f = {WriteError, errorText(out.get(), "cannot create archive")};
    std::vector<char> buf(64 * 1024);
    for (const QString &file : files) {
        if (f.code != Ok)
            break;
        const std::string path = file.toStdString();
        struct stat st {};
        std::ifstream in(path, std::ios::binary);
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !in) {
            f = {NotArchive, "cannot read " + path};
            break;
        }
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_copy_pathname(entry.get(), QFileInfo(file).fileName().toStdString().c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), st.st_size);
        archive_entry_set_mtime(entry.get(), st.st_mtime, 0);
        if (archive_write_header(out.get(), entry.get()) < ARCHIVE_WARN) {
            f = {WriteError, errorText(out.get(), "cannot write entry")};
            break;
        }
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
            if (archive_write_data(out.get(), buf.data(), static_cast<size_t>(in.gcount())) < 0) {
                f = {WriteError, errorText(out.get(), "cannot write data")};
                break;
            }
        }
    }
    if (f.code == Ok && archive_write_close(out.get()) != ARCHIVE_OK)
        f = {WriteError, errorText(out.get(), "cannot finish archive")};
    // What goes into an archive here (the log, the crash dump) is the user's alone.
    if (f.code == Ok && !corekit::restrictToOwner(outPath))
        f = {WriteError, "cannot restrict access to " + outPath};
    if (f.code == Ok)
        return true;
    SPDLOG_ERROR("{}. code {}", f.text, static_cast<int>(f.code));
    out.reset();
    // An unfinished archive is of no use to anyone: it goes.
    std::error_code ec;
    fs::remove(outPath, ec);
    return false;
}
