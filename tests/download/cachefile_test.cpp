/*
 * Checks CacheFile against its on-disk file and its MD5 digest. Opened to keep the file's bytes
 * with a digest, it appends pieces and its digest covers the old bytes and the new ones; opened
 * the other way, the file is emptied and the digest is empty. Failed writes and opens are reported
 * as false.
 */
#include "corekit/md5.h"
#include "download/cachefile.h"
#include "tempenv.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string bytes(size_t size)
{
    std::string out(size, '\0');
    // i * 31 alone repeats every 256 bytes; adding i / 4093 shifts the pattern every 4093 bytes,
    // so pieces far apart differ.
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(i * 31 + i / 4093);
    return out;
}

// The digest covers what an earlier run left in the file and every appended piece, across the
// 1 MiB buffer's boundaries.
TEST(CacheFile, DigestCoversTheExistingBytesAndTheAppendedOnes)
{
    // 3 MiB + 777 bytes crosses the 1 MiB buffer three times: 5000 bytes are written beforehand,
    // then 4096-byte pieces, the last one shorter.
    const std::string data = bytes(3 * 1024 * 1024 + 777);
    const std::string path = (lmtest::makeTempDir("cache") / "f.bin.cache").string();
    std::ofstream(path, std::ios::binary) << data.substr(0, 5000);

    CacheFile file;
    ASSERT_TRUE(file.open(path, true, true));
    for (size_t at = 5000; at < data.size(); at += 4096)
        ASSERT_TRUE(file.write(data.data() + at, std::min<size_t>(4096, data.size() - at)));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(file.md5(), corekit::Md5(data).hexDigest());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);

    CacheFile fresh; // emptied, no digest asked for
    ASSERT_TRUE(fresh.open(path, false, false));
    ASSERT_TRUE(fresh.close());
    EXPECT_EQ(fresh.md5(), "");
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(CacheFile, FailedWriteIsReported)
{
    CacheFile full;
    // /dev/full opens but refuses every write, so a 2 MiB block fails in write and close reports
    // false too.
    ASSERT_TRUE(full.open("/dev/full", true, false));
    const std::string block = bytes(2 * 1024 * 1024);
    EXPECT_FALSE(full.write(block.data(), block.size()));
    EXPECT_FALSE(full.close());

    CacheFile missing;
    // A parent folder that does not exist makes open fail.
    EXPECT_FALSE(missing.open((lmtest::makeTempDir("cache") / "no/such/folder/f.cache").string(), false, true));
}

} // namespace
