#pragma once

// MD5 message digest (RFC 1321) with a lower-case hexadecimal form. It names the response-cache
// files, checks downloaded files against the portal's digest and feeds the device identity.
// An Md5 object belongs to its creator; different objects may be used on different threads.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace corekit {

class Md5 {
public:
    // Ready for update().
    Md5();
    // Already finalised: the digest of the whole byte string.
    explicit Md5(std::string_view bytes);
    ~Md5();
    Md5(const Md5 &other);
    Md5 &operator=(const Md5 &other);
    Md5(Md5 &&) noexcept;
    Md5 &operator=(Md5 &&) noexcept;

    // Adds bytes to the message; pieces of any size give the same digest as one piece. Bytes given
    // after finalize() are ignored.
    void update(const void *data, std::size_t length);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

    // Completes the digest; a second call does nothing.
    void finalize();

    // 32 lower-case hexadecimal characters; empty before finalize() (and in the unlikely case that
    // the digest could not be computed at all).
    std::string hexDigest() const;

private:
    struct CtxDeleter {
        void operator()(evp_md_ctx_st *ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, CtxDeleter> ctx_; // null once finalised or after a failure
    std::string hex_;
    bool finalized_ = false;
};

} // namespace corekit
