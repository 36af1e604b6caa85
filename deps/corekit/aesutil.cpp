/*
 * Enciphers text with AES-128 in ECB mode through OpenSSL's EVP interface, writes the result as
 * lower-case hexadecimal, and turns such hexadecimal back into text. aesEncryptHex pads the text
 * with zero bytes to whole 16-byte blocks, runs it through ecb and writes two digits per byte.
 * aesDecryptHex turns the digits into bytes with hexToBytes, requires a whole number of blocks and
 * runs them through ecb. No state is kept between calls.
 */
#include "corekit/aesutil.h"

#include "corekit/stringutil.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace corekit {

namespace {

constexpr std::size_t kBlock = 16;

// Runs AES-128-ECB without padding over whole blocks; the caller has made the length a
// multiple of 16.
std::string ecb(const unsigned char *in, std::size_t len, std::string_view key, bool encrypt)
{
    if (key.size() != kBlock)
        throw std::invalid_argument("AES-128 key must be 16 bytes");
    // The unique_ptr frees the cipher context on every way out, including the throw below.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                       EVP_CIPHER_CTX_free);
    std::string out(len, '\0');
    int n = 0;
    int fin = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    // With padding off, the output is exactly len bytes: for whole blocks EVP_CipherFinal_ex adds
    // nothing, so fin stays 0 and out needs no trimming.
    if (!ctx
        || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                             reinterpret_cast<const unsigned char *>(key.data()), nullptr,
                             encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1
        || EVP_CipherUpdate(ctx.get(), dst, &n, in, static_cast<int>(len)) != 1
        || EVP_CipherFinal_ex(ctx.get(), dst + n, &fin) != 1)
        throw std::runtime_error("AES cipher failed");
    return out;
}

} // namespace

void hexToBytes(std::string_view hex, std::vector<unsigned char> &out)
{
    out.clear();
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("Hex string length must be even.");
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Read like a base-16 number conversion of the pair: the first character must be a
        // digit, the number ends at the first character that is not one.
        const int hi = hexDigitValue(hex[i]);
        if (hi < 0)
            throw std::invalid_argument("invalid hexadecimal pair");
        const int lo = hexDigitValue(hex[i + 1]);
        // Example: "7f" gives 0x7f, while "7z" gives 0x07, because the pair ends at the first
        // character that is not a digit.
        out.push_back(static_cast<unsigned char>(lo < 0 ? hi : hi * 16 + lo));
    }
}

std::string aesEncryptHex(std::string_view plain, std::string_view key)
{
    std::string padded(plain);
    if (padded.size() % kBlock != 0)
        padded.resize((padded.size() / kBlock + 1) * kBlock, '\0');
    const std::string cipher =
        ecb(reinterpret_cast<const unsigned char *>(padded.data()), padded.size(), key, true);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(cipher.size() * 2);
    for (unsigned char c : cipher) {
        // High half of the byte first: the byte 0xa5 becomes "a5".
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string aesDecryptHex(std::string_view hex, std::string_view key)
{
    std::vector<unsigned char> bytes;
    hexToBytes(hex, bytes);
    if (bytes.size() % kBlock != 0)
        throw std::length_error("Plaintext length must be divisible by " + std::to_string(kBlock));
    return ecb(bytes.data(), bytes.size(), key, false);
}

} // namespace corekit
