// The digest itself comes from OpenSSL, whose assembly code is as fast as the system's md5sum.
#include "corekit/md5.h"

#include <openssl/evp.h>

namespace corekit {

void Md5::CtxDeleter::operator()(evp_md_ctx_st *ctx) const { EVP_MD_CTX_free(ctx); }

Md5::Md5() : ctx_(EVP_MD_CTX_new())
{
    // A failed init leaves ctx_ null, so update() and finalize() do nothing and hexDigest() stays
    // empty. Every later OpenSSL failure in this class drops the context in the same way.
    if (ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
        ctx_.reset();
}

Md5::Md5(std::string_view bytes) : Md5()
{
    update(bytes);
    finalize();
}

Md5::~Md5() = default;
Md5::Md5(Md5 &&) noexcept = default;
Md5 &Md5::operator=(Md5 &&) noexcept = default;

// When other is already finalised its context is null, so only hex_ and the flag carry over.
Md5::Md5(const Md5 &other) : hex_(other.hex_), finalized_(other.finalized_)
{
    if (other.ctx_) {
        // The running OpenSSL state is duplicated, so the copy and the original can go on hashing
        // separately.
        ctx_.reset(EVP_MD_CTX_new());
        if (ctx_ && EVP_MD_CTX_copy_ex(ctx_.get(), other.ctx_.get()) != 1)
            ctx_.reset();
    }
}

Md5 &Md5::operator=(const Md5 &other)
{
    // The copy constructor makes a full copy, which is then moved in, so the context duplication
    // lives in one place.
    if (this != &other)
        *this = Md5(other);
    return *this;
}

void Md5::update(const void *data, std::size_t length)
{
    if (ctx_ && !finalized_ && EVP_DigestUpdate(ctx_.get(), data, length) != 1)
        ctx_.reset();
}

void Md5::finalize()
{
    if (finalized_)
        return;
    finalized_ = true;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (ctx_ && EVP_DigestFinal_ex(ctx_.get(), digest, &size) == 1) {
        static constexpr char kHex[] = "0123456789abcdef";
        // Each digest byte becomes two characters, high nibble first: byte 0x3a gives "3a", so
        // MD5's 16 bytes give 32 characters.
        for (unsigned int i = 0; i < size; ++i) {
            hex_.push_back(kHex[digest[i] >> 4]);
            hex_.push_back(kHex[digest[i] & 0x0f]);
        }
    }
    // finalized_ is already set, so update() ignores later bytes even when the digest failed.
    ctx_.reset();
}

std::string Md5::hexDigest() const { return hex_; }

} // namespace corekit
