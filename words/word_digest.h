// The engine-free core of the dictionary: the digest of a word and the compact set of
// digests that a word file loads into. The word files, their generator and the client
// all take the wrapping characters and file versions from here, so they cannot drift.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace words {

// Every word is hashed as prefix + word + suffix; changing either invalidates the files.
inline constexpr char kDigestPrefix = '^';
inline constexpr char kDigestSuffix = '$';

// Versions of the shipped word files ("words_v" + version + "_tr" / "_en").
inline constexpr int kWordFileVersionTR = 3;
inline constexpr int kWordFileVersionEN = 3;

using Digest = std::array<std::uint8_t, 16>;

// Plain MD5 of the bytes, for checking against published vectors.
[[nodiscard]] Digest md5(std::string_view bytes);
[[nodiscard]] std::string toHex(const Digest& digest);

// Lower-case hexadecimal MD5 of prefix + word + suffix (the word as UTF-8).
[[nodiscard]] std::string computeHash(std::string_view word);
[[nodiscard]] Digest wordDigest(std::string_view word);

// Reads exactly 32 lower-case hexadecimal digits; anything else gives false.
[[nodiscard]] bool parseDigest(std::string_view hex, Digest& out);

// Calls fn(line) for each line of text split at CR LF, CR or LF in any mix.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        fn(text.substr(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < n) {
        fn(text.substr(start));
    }
}

// The set of digests of one word file. Only the first 64 bits of each digest are kept,
// sorted: half the memory of whole digests, and the chance that a string outside the list
// shares them with one of n words is n / 2^64 (below 1e-13 for a million words).
class DigestSet {
public:
    DigestSet() = default;

    // One digest per line; a line that is not exactly 32 lower-case hex digits is skipped.
    [[nodiscard]] static DigestSet fromText(std::string_view text);

    // Case-sensitive: an upper-case or malformed digest never matches.
    [[nodiscard]] bool contains(std::string_view hexDigest) const;
    [[nodiscard]] bool contains(const Digest& digest) const;
    // Hashes the word and looks it up without building any string.
    [[nodiscard]] bool containsWord(std::string_view word) const;

    [[nodiscard]] std::size_t size() const { return keys_.size(); }
    [[nodiscard]] bool empty() const { return keys_.empty(); }
    [[nodiscard]] std::size_t memoryBytes() const {
        return sizeof(*this) + keys_.capacity() * sizeof(std::uint64_t);
    }

private:
    std::vector<std::uint64_t> keys_;
};

}  // namespace words
