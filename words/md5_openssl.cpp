#include "words/md5_parts.h"

#include <openssl/evp.h>

#include <memory>

namespace words {
namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Fetching the algorithm once avoids a provider lookup on every word check.
const EVP_MD* md5Algorithm() {
    static const std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "MD5", nullptr));
    return md.get();
}

// One context per thread, reused: the dictionary is checked from the main thread while
// a background thread may be building the next set.
EVP_MD_CTX* threadContext() {
    thread_local const std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx(EVP_MD_CTX_new());
    return ctx.get();
}

} // namespace

std::array<std::uint8_t, 16> md5OfParts(std::span<const std::string_view> parts) {
    std::array<std::uint8_t, 16> out{};
    EVP_MD_CTX* ctx = threadContext();
    const EVP_MD* md = md5Algorithm();
    if (ctx == nullptr || md == nullptr || EVP_DigestInit_ex2(ctx, md, nullptr) != 1) {
        return out;
    }
    for (std::string_view part : parts) {
        if (!part.empty() && EVP_DigestUpdate(ctx, part.data(), part.size()) != 1) {
            return {};
        }
    }
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, out.data(), &len) != 1 || len != out.size()) {
        return {};
    }
    return out;
}

} // namespace words
