// Word meanings for the word lists: a text of one line a word, sorted, "WORD\tkind\tmeaning",
// or "WORD\t=LEMMA" for a form whose meaning is its lemma's (made by qor-meanings from
// WordNet for English and from the shipped meanings for Turkish). Engine-free; a lookup
// is a binary search over the lines, so the text is read once and never split.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace words {

struct Meaning {
    std::string word;    // as asked
    std::string lemma;   // the headword whose meaning it is (the word itself, or its lemma)
    std::string kind;    // "noun", "verb", "isim", ...
    std::string text;
};

class Meanings {
public:
    Meanings() = default;
    explicit Meanings(std::string text);
    // The meaning of an upper-case word, following one lemma reference; none when the
    // data has none.
    [[nodiscard]] std::optional<Meaning> find(std::string_view word) const;
    [[nodiscard]] std::size_t size() const { return lines_.size(); }

private:
    [[nodiscard]] std::optional<std::string_view> line(std::string_view word) const;
    std::string text_;
    std::vector<std::string_view> lines_;
};

} // namespace words
