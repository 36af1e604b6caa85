#include "corekit/platform/privatefolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corekit::platform {

bool makePrivateFolder(const std::string &folder, std::string &reason)
{
    reason.clear();
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back(); // a final "/" would make the open below follow a link
    if (path.empty() || path[0] != '/') {
        reason = "not an absolute path";
        return false;
    }
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        if (mkdir(path.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) {
            reason = std::string("cannot create ") + path.substr(0, pos) + ": " + std::strerror(errno);
            return false;
        }
    }
    // Opened without following a link, so the checks and the change of access bits apply to the
    // very folder that is there now.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st{};
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            reason = "is a symbolic link";
        else if (error == ENOTDIR)
            reason = "is not a folder";
        else
            reason = std::string("cannot open ") + path + ": " + std::strerror(error);
        return false;
    }
    struct stat st{};
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        reason = std::string("cannot read ") + path + ": " + std::strerror(errno);
    else if (st.st_uid != geteuid())
        reason = "is owned by another user";
    else if ((st.st_mode & 077) != 0 && fchmod(fd, st.st_mode & 0700) != 0)
        reason = std::string("cannot restrict access: ") + std::strerror(errno);
    ok = reason.empty();
    close(fd);
    return ok;
}

} // namespace corekit::platform
