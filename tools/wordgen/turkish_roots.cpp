/*
 * Turns the bytes of the packaged lexicon into a list of roots, each with its word, class and mark
 * bits. Control runs from turkishRoots, which fetches the archive member, to parseTurkishRoots,
 * which walks the bytes through one Records cursor until none are left. The cursor only moves
 * forward, so the fields must be read in the order they are stored. Failure at any stage comes
 * back as text in the result's error.
 */
#include "tools/wordgen/turkish_roots.h"

#include "tools/wordgen/jar_file.h"

namespace wordgen {
namespace {

constexpr int kClasses = static_cast<int>(TurkishClass::Faulty) + 1;
constexpr int kMarks = 27;

// Java's DataOutputStream layout: big-endian numbers, strings as a 16-bit length and
// (modified) UTF-8, which for letters is plain UTF-8.
class Records {
public:
    explicit Records(std::string_view bytes) : bytes_(bytes) {}
    [[nodiscard]] bool done() const { return at_ == bytes_.size(); }
    bool byte(unsigned& out) {
        if (at_ >= bytes_.size()) {
            return false;
        }
        out = static_cast<unsigned char>(bytes_[at_++]);
        return true;
    }
    bool u16(unsigned& out) {
        unsigned hi = 0;
        unsigned lo = 0;
        if (!byte(hi) || !byte(lo)) {
            return false;
        }
        out = hi << 8 | lo;
        return true;
    }
    bool text(std::string_view& out) {
        unsigned n = 0;
        // The length is compared with what is left, not at_ + n with the size, so the sum cannot
        // overflow; at_ never passes the end, so the subtraction cannot wrap.
        if (!u16(n) || n > bytes_.size() - at_) {
            return false;
        }
        out = bytes_.substr(at_, n);
        at_ += n;
        return true;
    }
    bool skip(std::size_t n) {
        if (n > bytes_.size() - at_) {
            return false;
        }
        at_ += n;
        return true;
    }
    [[nodiscard]] std::size_t offset() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// The smallest record takes 12 bytes: two empty strings (2 + 2), class (1), vowel (2), mark count
// (1) and frequency (4). Each mark adds one byte.
TurkishRootsResult parseTurkishRoots(std::string_view bytes) {
    TurkishRootsResult result;
    Records in(bytes);
    while (!in.done()) {
        const std::size_t start = in.offset();
        std::string_view word;
        std::string_view written;  // The spelling with apostrophes or circumflexes, if any
        unsigned wordClass = 0;
        unsigned abbreviationVowel = 0;
        unsigned count = 0;
        bool ok = in.text(word) && in.text(written) && in.byte(wordClass) && in.u16(abbreviationVowel) &&
                  in.byte(count) && wordClass < kClasses;
        TurkishRoot root{std::string(word), static_cast<TurkishClass>(wordClass), 0};
        for (unsigned i = 0; ok && i < count; ++i) {
            unsigned mark = 0;
            ok = in.byte(mark) && mark < kMarks;
            root.marks |= marks::bit(static_cast<int>(mark));
        }
        ok = ok && in.skip(4);  // Usage frequency, unused
        if (!ok) {
            // One broken record discards the roots already read, so a caller never gets part of a
            // lexicon.
            result.roots.clear();
            result.error = "broken root record at byte " + std::to_string(start);
            return result;
        }
        result.roots.push_back(std::move(root));
    }
    if (result.roots.empty()) {
        result.error = "no roots";
    }
    return result;
}

TurkishRootsResult turkishRoots(const std::filesystem::path& jar) {
    const auto member = readArchiveMember(jar, kTurkishRootsMember);
    if (!member.ok()) {
        return {{}, member.error};
    }
    auto result = parseTurkishRoots(member.bytes);
    if (!result.ok()) {
        result.error = jar.string() + ": " + result.error;
    }
    return result;
}

}  // namespace wordgen
