#pragma once

// Folder chains whose absolute paths are longer than the system accepts (PATH_MAX), built and
// removed relative to open folders. They make path-based file operations fail with ENAMETOOLONG
// even for root, which cannot be refused access.

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lmtest {

// Below `parent`, a chain of folders whose deepest one has an absolute path of exactly `length`
// bytes, holding the file "leaf.txt".
inline void makeDeepChain(const std::filesystem::path &parent, std::size_t length)
{
    int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    std::size_t now = parent.string().size();
    while (now < length) {
        const std::string name(std::min<std::size_t>(200, length - now - 1), 'n');
        ::mkdirat(fd, name.c_str(), 0755);
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = child;
        now += name.size() + 1;
    }
    ::close(::openat(fd, "leaf.txt", O_WRONLY | O_CREAT, 0644));
    ::close(fd);
}

inline void removeAt(int dirFd, const char *name)
{
    if (::unlinkat(dirFd, name, 0) == 0)
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0)
        return;
    if (DIR *dir = ::fdopendir(fd)) {
        while (const dirent *e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                removeAt(::dirfd(dir), e->d_name);
        ::closedir(dir);
    }
    ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

// Removes a tree whatever the length of the paths inside it.
inline void removeDeep(const std::filesystem::path &path)
{
    const int fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    removeAt(fd, path.filename().c_str());
    ::close(fd);
}

} // namespace lmtest
