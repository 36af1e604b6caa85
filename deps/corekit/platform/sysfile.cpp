/*
 * Reads a whole file through POSIX open and read, 4096 bytes at a time, into a string.
 */
#include "corekit/platform/sysfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corekit::platform {

std::string readSystemFile(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // A read cut short by a signal is retried; end of file or any other error ends the loop
        // and keeps the text read so far.
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fd);
    return text;
}

} // namespace corekit::platform
