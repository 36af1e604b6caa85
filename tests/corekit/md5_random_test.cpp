/*
 * Checks the MD5 hasher against known digests, fed both whole and piece by piece, and checks that
 * the random helpers stay inside their bounds and alphabet. A digest can only be read after
 * finalize, so the Md5 tests keep the order update, then finalize, then hexDigest. The random
 * tests sample many values and check their range and spread.
 */
#include "corekit/md5.h"
#include "corekit/randomutil.h"

#include <gtest/gtest.h>
#include <set>

using namespace corekit;

namespace {
// Input strings with their expected lowercase hex digests, the test suite of RFC 1321.
const struct {
    const char *input, *digest;
} kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};
} // namespace

TEST(Md5, Rfc1321VectorsWholeAndInPieces)
{
    for (const auto &v : kRfc1321) {
        SCOPED_TRACE(v.input);
        // The string constructor gives a readable digest without an explicit finalize call.
        EXPECT_EQ(Md5(v.input).hexDigest(), v.digest);
        // Piece sizes that make the pieces straddle the 64-byte block edges.
        const std::string text = v.input;
        // With 63, 64 and 65 the pieces end just before, on and just after a 64-byte block edge,
        // so the buffering of partial blocks in update is exercised.
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Md5 md5;
            // For the empty input this loop never runs, so finalize alone must still give the
            // empty-input digest.
            for (std::size_t at = 0; at < text.size(); at += piece)
                md5.update(text.substr(at, piece));
            md5.finalize();
            EXPECT_EQ(md5.hexDigest(), v.digest) << "pieces of " << piece;
        }
    }
}

TEST(Md5, LongInputInChunksAcrossBlockEdges)
{
    // A million 'a' (a well-known vector), fed in chunks of 1000 that never align with 64 bytes.
    const std::string chunk(1000, 'a');
    Md5 md5;
    for (int i = 0; i < 1000; ++i)
        md5.update(chunk);
    md5.finalize();
    EXPECT_EQ(md5.hexDigest(), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, DigestOnlyAfterFinalize)
{
    Md5 md5;
    md5.update("abc");
    // Before finalize, hexDigest answers with an empty string rather than a digest of what has
    // been fed so far.
    EXPECT_EQ(md5.hexDigest(), "");
    Md5 copy = md5;
    md5.finalize();
    // A second finalize, and an update after finalizing, leave the digest at that of "abc".
    md5.finalize();
    md5.update("more");
    EXPECT_EQ(md5.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");
    // The copy was taken before finalize, so it keeps the unfinished state and can still take more
    // input.
    copy.update("d");
    copy.finalize();
    EXPECT_EQ(copy.hexDigest(), Md5("abcd").hexDigest());
}

TEST(Random, IntStaysInRange)
{
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = randomInt(100000, 199999);
        ASSERT_GE(v, 100000);
        ASSERT_LE(v, 199999);
        seen.insert(randomInt(1, 3));
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(randomInt(7, 7), 7);
    const int swapped = randomInt(5, 1);
    EXPECT_TRUE(swapped >= 1 && swapped <= 5);
}

TEST(Random, StringUsesTheAlphabet)
{
    const std::string s = randomString(8);
    EXPECT_EQ(s.size(), 8u);
    EXPECT_EQ(s.find_first_not_of(randomAlphabet), std::string::npos);
    EXPECT_EQ(randomString(0), "");
    EXPECT_EQ(randomString(-3), "");
    // Every character of the alphabet turns up in a long text, and two texts differ.
    const std::string longText = randomString(5000);
    EXPECT_EQ(std::set<char>(longText.begin(), longText.end()),
              std::set<char>(randomAlphabet.begin(), randomAlphabet.end()));
    EXPECT_NE(randomString(16), randomString(16));
}
