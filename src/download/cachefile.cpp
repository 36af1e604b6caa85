/*
 * Buffers the bytes of a transfer on their way to disk and can hash the file on a second thread
 * that trails the writer. flush() is the only place that advances onDisk_, under mutex_, and it
 * wakes the hashing thread, which reads with pread from its hashed offset up to onDisk_ in 1 MiB
 * blocks. close() drains the buffer and closes the descriptor, then stopHashing() sets closing_
 * (and abandon_ when no digest is wanted), joins the thread and finalises digest_. The destructor
 * calls close(false).
 */
#include "download/cachefile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kBlock = 1 << 20;
}

CacheFile::~CacheFile() { close(false); }

bool CacheFile::open(const std::string &path, bool append, bool withMd5)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd_ < 0)
        return false;
    buffer_.reserve(kBlock);
    struct stat st {};
    // onDisk_ starts at the current file size. In append mode the bytes an earlier run left are
    // therefore hashed too; after O_TRUNC the size is 0.
    onDisk_ = ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (withMd5) {
        const int readFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (readFd < 0)
            readFailed_ = true;
        else
            hasher_ = std::thread([this, readFd] { hashLoop(readFd); });
    }
    return true;
}

bool CacheFile::write(const char *data, size_t length)
{
    if (!ok_ || fd_ < 0)
        return false;
    buffer_.insert(buffer_.end(), data, data + length);
    // A slow transfer still reaches the disk every second, so a killed process loses little.
    const auto now = std::chrono::steady_clock::now();
    // Flushes once the buffer holds 1 MiB, or when a second has passed since the last flush that
    // write() triggered. For example, 16 KiB chunks arriving quickly flush every 64 chunks.
    if (buffer_.size() < kBlock && now - lastFlush_ < std::chrono::seconds(1))
        return true;
    lastFlush_ = now;
    return flush();
}

bool CacheFile::flush()
{
    size_t done = 0;
    while (ok_ && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte result counts as a failure and ends the loop. The buffer is cleared anyway,
        // and onDisk_ grows only by the bytes actually written.
        if (n <= 0)
            ok_ = false;
        else
            done += static_cast<size_t>(n);
    }
    {
        std::lock_guard lock(mutex_);
        onDisk_ += done;
    }
    cv_.notify_one();
    buffer_.clear();
    return ok_;
}

bool CacheFile::close(bool needDigest)
{
    if (fd_ >= 0) {
        flush();
        if (::close(fd_) != 0)
            ok_ = false;
        fd_ = -1;
    }
    stopHashing(needDigest);
    return ok_;
}

void CacheFile::stopHashing(bool needDigest)
{
    if (!hasher_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        abandon_ = !needDigest;
    }
    cv_.notify_one();
    hasher_.join();
    if (needDigest && !readFailed_) {
        digest_.finalize();
        md5_ = digest_.hexDigest();
    }
}

void CacheFile::hashLoop(int readFd)
{
    std::vector<char> block(kBlock);
    uint64_t hashed = 0;
    for (;;) {
        uint64_t available = 0;
        {
            std::unique_lock lock(mutex_);
            // Wakes for new bytes or for closing. After closing with nothing new left, the loop
            // exits, so the join in stopHashing returns once every written byte is hashed.
            cv_.wait(lock, [&] { return closing_ || onDisk_ > hashed; });
            if (abandon_ || onDisk_ <= hashed)
                break;
            available = onDisk_;
        }
        while (hashed < available && !abandon_) {
            const ssize_t n = ::pread(readFd, block.data(), std::min<uint64_t>(block.size(), available - hashed),
                                      static_cast<off_t>(hashed));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::lock_guard lock(mutex_);
                readFailed_ = true;
                ::close(readFd);
                return;
            }
            digest_.update(block.data(), static_cast<size_t>(n));
            hashed += static_cast<uint64_t>(n);
        }
    }
    ::close(readFd);
}
