// Letter sequences for games: the letters a game's queue deals, drawn from the
// language's letter frequencies. The same language, seed and length give the same
// letters on every build, so the game server can derive a game's letters from its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace letterseq {

// Share of vowels the sequences keep to, in thousandths.
inline constexpr int kVowelShareMille = 420;

// UTF-8 upper-case letters of the language's set ("tr": 29 letters with İ and I
// distinct, no Q W X; "en": A to Z), `length` letters long. Any other language gives "".
[[nodiscard]] std::string generate(std::string_view lang, std::uint64_t seed,
                                   std::size_t length = 200);

// How many queue tiles a 1280x720 screen shows.
inline constexpr std::size_t kScreenWindow = 11;
// The shortest word every screen of letters must allow.
inline constexpr std::size_t kMinScreenWord = 4;

// Finds stretches of a sequence from which no word of 4 letters or more can be made,
// using a plain word list (one upper-case word a line).
class ScreenCheck {
public:
    ScreenCheck(std::string_view lang, std::string_view plainList);
    // Whether the list gave any word of 4 to 8 letters of the language's set.
    [[nodiscard]] bool empty() const { return words_.empty(); }
    // The first letter (from 0) of the first window of `window` letters that holds no
    // such word; none when every window holds one, or the sequence is shorter.
    [[nodiscard]] std::optional<std::size_t> firstBareWindow(std::string_view sequence,
                                                             std::size_t window = kScreenWindow) const;

private:
    [[nodiscard]] std::optional<std::vector<char>> letters(std::string_view text) const;
    [[nodiscard]] bool holdsWord(const std::vector<char>& window) const;
    std::string lang_;
    std::set<std::string> words_;  // Sorted letter numbers of each word
};

}  // namespace letterseq
