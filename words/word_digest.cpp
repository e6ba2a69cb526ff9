#include "words/word_digest.h"

#include "words/md5_parts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace words {
namespace {

// Hashes the concatenation of the parts (md5_parts.h).
template <std::size_t N>
Digest md5Parts(const std::array<std::string_view, N>& parts) {
    return md5OfParts(std::span<const std::string_view>(parts.data(), parts.size()));
}

// Value of a lower-case hexadecimal digit, or -1.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) {
        t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    }
    for (int c = 'a'; c <= 'f'; ++c) {
        t[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    }
    return t;
}();

int hexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// The first eight bytes of a digest as one big-endian number, so that keys sort as the
// digests do and a sorted word file gives sorted keys.
std::uint64_t keyOf(const Digest& d) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        k = k << 8 | d[i];
    }
    return k;
}

// The key of one line: 32 lower-case hex digits exactly, or nothing.
bool parseKey(std::string_view line, std::uint64_t& key) {
    if (line.size() != 32) {
        return false;
    }
    std::uint64_t k = 0;
    int bad = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const int v = hexValue(line[i]);
        bad |= v;
        k = k << 4 | static_cast<std::uint64_t>(v & 0x0f);
    }
    for (std::size_t i = 16; i < 32; ++i) {
        bad |= hexValue(line[i]);
    }
    key = k;
    return bad >= 0;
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
    auto& v = set.keys_;
    // A well-formed file has 33 bytes a line; reserving for that avoids regrowth.
    v.reserve(text.size() / 33 + 1);
    // Lines as forEachLine splits them, with a fast path for the usual 32 digits and a
    // line end, which skips the scan for the end of the line.
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t end = i + 32;
        if (end > n || (end < n && text[end] != '\n' && text[end] != '\r')) {
            end = i;
            while (end < n && text[end] != '\n' && text[end] != '\r') {
                ++end;
            }
        }
        std::uint64_t k = 0;
        if (parseKey(text.substr(i, end - i), k)) {
            v.push_back(k);
        }
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') {
            ++end;
        }
        i = end + 1;
    }
    // Shipped files are already sorted, so the check usually saves the sort.
    if (!std::is_sorted(v.begin(), v.end())) {
        std::sort(v.begin(), v.end());
    }
    v.erase(std::unique(v.begin(), v.end()), v.end());
    v.shrink_to_fit();
    return set;
}

bool DigestSet::contains(const Digest& digest) const {
    return std::binary_search(keys_.begin(), keys_.end(), keyOf(digest));
}

bool DigestSet::contains(std::string_view hexDigest) const {
    Digest d;
    return parseDigest(hexDigest, d) && contains(d);
}

bool DigestSet::containsWord(std::string_view word) const {
    return contains(wordDigest(word));
}

}  // namespace words
