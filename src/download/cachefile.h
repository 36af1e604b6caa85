#pragma once

// The ".cache" file of one transfer. Received bytes are appended through a 1 MiB buffer that is
// written out when full and at least once a second. When asked, the MD5 of the whole file
// (including what an earlier run left in it) is computed by a thread of its own that reads back
// what has been written, so hashing overlaps with receiving instead of adding to it.
//
// Threads: one owner thread opens, writes and closes; the hashing thread is internal and ends
// in close() or the destructor.

#include "corekit/md5.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CacheFile {
public:
    CacheFile() = default;
    ~CacheFile();
    CacheFile(const CacheFile &) = delete;
    CacheFile &operator=(const CacheFile &) = delete;

    // Opens the file, keeping its bytes when append is set and emptying it otherwise; withMd5
    // starts the digest over the whole file. False when it cannot be opened.
    bool open(const std::string &path, bool append, bool withMd5);
    // False once a write has failed; the bytes are then not all on disk.
    bool write(const char *data, size_t length);
    // Writes out the buffer and closes the file; false when any write failed. Without needDigest
    // the digest is abandoned at once (a stopped or failed transfer has no use for it).
    bool close(bool needDigest = true);
    // After close(): lower-case hex MD5 of the file's bytes; empty when no digest was asked for or
    // the file could not be read back.
    const std::string &md5() const { return md5_; }

private:
    bool flush();
    void hashLoop(int readFd);
    void stopHashing(bool needDigest);

    int fd_ = -1;
    bool ok_ = true;
    std::vector<char> buffer_;
    std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
    std::string md5_;

    // Shared with the hashing thread.
    std::mutex mutex_;
    std::condition_variable cv_;
    uint64_t onDisk_ = 0; // bytes of the file that write() has handed to the system
    bool closing_ = false;
    std::atomic_bool abandon_{false};
    bool readFailed_ = false;
    corekit::Md5 digest_;
    std::thread hasher_;
};
