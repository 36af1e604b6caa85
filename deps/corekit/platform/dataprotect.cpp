/*
 * Encrypts and decrypts small strings with AES-256-GCM under a per-user key file. loadKey reads
 * the 32-byte key from protectionKeyPath() on every call and creates it from random bytes the
 * first time. protectData encrypts with a fresh nonce and writes the mark plus the hex of nonce,
 * cipher text and tag. unprotectData decodes the hex, then decrypts and checks the tag. Any
 * failure, from the key file to the tag check, gives an empty optional and no partial output.
 */
#include "corekit/platform/dataprotect.h"

#include "corekit/platform/configfolder.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace corekit::platform {

namespace {

// 32 bytes for AES-256, a 12-byte GCM nonce and a 16-byte tag. The blob layout in both directions
// depends on these.
constexpr std::size_t kKeyLen = 32;
constexpr std::size_t kNonceLen = 12;
constexpr std::size_t kTagLen = 16;

// Loops over short reads and retries on EINTR. End of file (n == 0) before len bytes gives false.
bool readExact(int fd, unsigned char *buf, std::size_t len)
{
    std::size_t got = 0;
    while (got < len) {
        const ssize_t n = read(fd, buf + got, len - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the key, making it when the file does not exist yet.
std::optional<std::string> loadKey()
{
    // Serialises key creation between threads of this process; between processes, the link() step
    // decides.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string path = protectionKeyPath();
    unsigned char key[kKeyLen];
    // O_NOFOLLOW refuses a symbolic link in place of the key file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        if (!makePrivateConfigFolder())
            return std::nullopt;
        if (RAND_bytes(key, kKeyLen) != 1)
            return std::nullopt;
        // The key is first written under a pid-suffixed name, with O_EXCL, and synced to disk. The
        // final file therefore only ever appears complete.
        const std::string tmp = path + ".tmp" + std::to_string(getpid());
        const int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0)
            return std::nullopt;
        const bool written = write(out, key, kKeyLen) == static_cast<ssize_t>(kKeyLen) && fsync(out) == 0;
        close(out);
        // link() fails when another process made the key meanwhile: then that key is used.
        if (!written || (link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
            unlink(tmp.c_str());
            return std::nullopt;
        }
        unlink(tmp.c_str());
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    // The key is accepted only from a regular file owned by the effective user and exactly 32
    // bytes long.
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
                    && st.st_size == static_cast<off_t>(kKeyLen) && readExact(fd, key, kKeyLen);
    close(fd);
    if (!ok)
        return std::nullopt;
    return std::string(reinterpret_cast<char *>(key), kKeyLen);
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Lower case only, matching what protectData writes. An upper-case digit makes the value fail to
// decipher.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string protectionKeyPath() { return privateConfigFolder() + "/secret.key"; }

std::optional<std::string> protectData(std::string_view plain)
{
    // Returned before the key is loaded, so empty values never create the key file.
    if (plain.empty())
        return std::string();
    const auto key = loadKey();
    if (!key)
        return std::nullopt;
    // Layout: 12-byte nonce, cipher text as long as the plain text (GCM adds no padding), then the
    // 16-byte tag. Example: a 5-byte secret gives 33 bytes, which is 66 hex characters, or 70 with
    // "dp1:".
    std::string blob(kNonceLen + plain.size() + kTagLen, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(blob.data());
    auto *cipher = nonce + kNonceLen;
    auto *tag = cipher + plain.size();
    // A fresh random nonce per call, so the same secret protected twice gives different text.
    if (RAND_bytes(nonce, kNonceLen) != 1)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key->data()), nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), cipher, &n,
                             reinterpret_cast<const unsigned char *>(plain.data()),
                             static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), cipher + n, &n) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, tag) != 1)
        return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(kProtectedMark);
    for (unsigned char c : blob) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<std::string> unprotectData(std::string_view stored)
{
    if (stored.substr(0, kProtectedMark.size()) != kProtectedMark)
        return std::string(stored);
    const std::string_view hex = stored.substr(kProtectedMark.size());
    // An odd length, or fewer than 28 bytes (56 hex digits), cannot hold a nonce and a tag.
    // Exactly 56 digits gives an empty plain text.
    if (hex.size() % 2 != 0 || hex.size() / 2 < kNonceLen + kTagLen)
        return std::nullopt;
    std::string blob(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < blob.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        blob[i] = static_cast<char>(hi * 16 + lo);
    }
    // The key is loaded only after the hex has been checked, so malformed text never creates a key
    // file.
    const auto key = loadKey();
    if (!key)
        return std::nullopt;
    auto *nonce = reinterpret_cast<unsigned char *>(blob.data());
    auto *cipher = nonce + kNonceLen;
    const std::size_t len = blob.size() - kNonceLen - kTagLen;
    auto *tag = cipher + len;
    std::string plain(len, '\0');
    auto *dst = reinterpret_cast<unsigned char *>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    // The expected tag is set before EVP_DecryptFinal_ex, which then fails for a wrong key or any
    // changed byte. Altered text therefore gives nothing, never wrong plain text.
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key->data()), nonce) != 1
        || EVP_DecryptUpdate(ctx.get(), dst, &n, cipher, static_cast<int>(len)) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag) != 1
        || EVP_DecryptFinal_ex(ctx.get(), dst + n, &n) != 1)
        return std::nullopt;
    return plain;
}

} // namespace corekit::platform
