#include "words/word_digest.h"

#include <openssl/evp.h>

#include <algorithm>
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

// Hashes the concatenation of the parts; a failing digest gives all zeros, which no
// word file holds in practice, so a broken crypto library rejects words instead of crashing.
template <std::size_t N>
Digest md5Parts(const std::array<std::string_view, N>& parts) {
    Digest out{};
    EVP_MD_CTX* ctx = threadContext();
    const EVP_MD* md = md5Algorithm();
    if (ctx == nullptr || md == nullptr || EVP_DigestInit_ex2(ctx, md, nullptr) != 1) {
        return out;
    }
    for (std::string_view part : parts) {
        if (!part.empty() && EVP_DigestUpdate(ctx, part.data(), part.size()) != 1) {
            return Digest{};
        }
    }
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, out.data(), &len) != 1 || len != out.size()) {
        return Digest{};
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

Digest md5(std::string_view bytes) {
    return md5Parts(std::array<std::string_view, 1>{bytes});
}

std::string toHex(const Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return hex;
}

Digest wordDigest(std::string_view word) {
    static constexpr char kPrefix[] = {kDigestPrefix};
    static constexpr char kSuffix[] = {kDigestSuffix};
    return md5Parts(std::array<std::string_view, 3>{std::string_view(kPrefix, 1), word,
                                                    std::string_view(kSuffix, 1)});
}

std::string computeHash(std::string_view word) {
    return toHex(wordDigest(word));
}

bool parseDigest(std::string_view hex, Digest& out) {
    if (hex.size() != out.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(hex[2 * i]);
        const int lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

DigestSet DigestSet::fromText(std::string_view text) {
    DigestSet set;
    // A well-formed file has 33 bytes a line; reserving for that avoids regrowth.
    set.digests_.reserve(text.size() / 33 + 1);
    forEachLine(text, [&set](std::string_view line) {
        Digest d;
        if (parseDigest(line, d)) {
            set.digests_.push_back(d);
        }
    });
    auto& v = set.digests_;
    // Shipped files are already sorted, so the check usually saves the sort.
    if (!std::is_sorted(v.begin(), v.end())) {
        std::sort(v.begin(), v.end());
    }
    v.erase(std::unique(v.begin(), v.end()), v.end());
    v.shrink_to_fit();
    return set;
}

bool DigestSet::contains(const Digest& digest) const {
    return std::binary_search(digests_.begin(), digests_.end(), digest);
}

bool DigestSet::contains(std::string_view hexDigest) const {
    Digest d;
    return parseDigest(hexDigest, d) && contains(d);
}

bool DigestSet::containsWord(std::string_view word) const {
    return contains(wordDigest(word));
}

}  // namespace words
