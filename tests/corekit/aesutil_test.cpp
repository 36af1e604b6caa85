/*
 * Checks the hex-string AES helpers: encryption returns lowercase hex, decryption also accepts
 * uppercase hex, input is zero-padded to whole 16-byte blocks, and malformed input raises standard
 * exceptions.
 */
#include "corekit/aesutil.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using corekit::aesDecryptHex;
using corekit::aesEncryptHex;

const std::string kKey = "K7Q2M9X4R1T8W5ZC";

TEST(AesUtil, MatchesFips197Vector)
{
    const std::string key("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
    const std::string plain("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
    EXPECT_EQ(aesEncryptHex(plain, key), "69c4e0d86a7b0430d8cdb78070b4c55a");
    EXPECT_EQ(aesDecryptHex("69C4E0D86A7B0430D8CDB78070B4C55A", key), plain);
}

TEST(AesUtil, ZeroPaddingAndRoundTrip)
{
    // Each block is 32 hex characters. For example, 17 bytes pad to 32 (64 hex), and empty input
    // gives empty output, not a padding block.
    const struct {
        std::size_t plainLen;
        std::size_t hexLen;
    } cases[] = {{0, 0}, {1, 32}, {15, 32}, {16, 32}, {17, 64}, {32, 64}};
    for (const auto &c : cases) {
        const std::string plain(c.plainLen, 'x');
        const std::string hex = aesEncryptHex(plain, kKey);
        EXPECT_EQ(hex.size(), c.hexLen) << c.plainLen;
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        // Decryption keeps the zero padding, so the expected text is the plain text extended with
        // NULs to hexLen/2 bytes.
        std::string padded = plain;
        padded.resize(c.hexLen / 2, '\0');
        EXPECT_EQ(aesDecryptHex(hex, kKey), padded) << c.plainLen;
    }
    // c_str() stops at the first NUL, cutting the padding off, so the six-byte text compares
    // equal.
    EXPECT_EQ(aesDecryptHex(aesEncryptHex("WD-123", kKey), kKey).c_str(), std::string("WD-123"));
}

TEST(AesUtil, MalformedCipherTextRaises)
{
    try {
        aesDecryptHex(std::string(31, 'a'), kKey);
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Hex string length must be even.");
    }
    // 30 hex characters are valid hex but decode to 15 bytes, not a whole block.
    try {
        aesDecryptHex(std::string(30, 'a'), kKey);
        FAIL();
    } catch (const std::length_error &e) {
        EXPECT_STREQ(e.what(), "Plaintext length must be divisible by 16");
    }
    EXPECT_THROW(aesDecryptHex("zz" + std::string(30, 'a'), kKey), std::invalid_argument);
    // A 5-byte key is refused.
    EXPECT_THROW(aesEncryptHex("x", "short"), std::invalid_argument);
}

} // namespace
