// Letter sequences for games: the letters a game's queue deals, drawn from the
// language's letter frequencies. The same language, seed and length give the same
// letters on every build, so the game server can derive a game's letters from its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace letterseq {

// Share of vowels the sequences keep to, in thousandths.
inline constexpr int kVowelShareMille = 420;

// UTF-8 upper-case letters of the language's set ("tr": 29 letters with İ and I
// distinct, no Q W X; "en": A to Z), `length` letters long. Any other language gives "".
[[nodiscard]] std::string generate(std::string_view lang, std::uint64_t seed,
                                   std::size_t length = 200);

}  // namespace letterseq
