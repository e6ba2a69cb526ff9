// The reviewed lists of offensive words that the word lists leave out: slurs against a
// people, a faith, a sexual orientation or a disability. Vulgar words that are no slur
// stay in the lists. How each list was made is written beside it in offensive_words.cpp.
#pragma once

#include <span>
#include <string_view>

namespace wordgen {

// The upper-case entries of a language ("tr" or "en"); empty for any other.
[[nodiscard]] std::span<const std::string_view> offensiveWords(std::string_view lang);

// Whether an upper-case word of the language is left out as offensive. English entries
// are whole words (every form is listed); a Turkish entry is a stem, and every word that
// starts with it is one of its forms.
[[nodiscard]] bool isOffensive(std::string_view lang, std::string_view upperWord);

}  // namespace wordgen
