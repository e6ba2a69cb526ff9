// The words of a plain word list that a handful of letters can spell, by the game's own
// score: the practice bot picks the best of them, the crowd of simulated players picks
// by its skill. Engine-free, like the scoring it ranks by.
#pragma once

#include "words/letter_scores.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace words {

class WordFinder {
public:
    // Reads one upper-case word a line; words of letters outside the table (the joker
    // included), shorter than two letters or longer than maxLetters are left out.
    WordFinder(const LetterTable& table, std::istream& in, std::size_t maxLetters);

    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    // The best word the letters can spell, or none.
    [[nodiscard]] std::optional<std::string> best(const std::vector<std::string>& available) const;
    // Up to limit words the letters can spell, best first.
    [[nodiscard]] std::vector<std::string> fitting(const std::vector<std::string>& available, std::size_t limit) const;

private:
    struct Entry {
        std::string word;
        std::vector<std::uint8_t> letters;
        std::uint32_t uses = 0;   // a bit for each letter of the table the word holds
        float score = 0;
    };
    [[nodiscard]] int indexOf(std::string_view letter) const;

    const LetterTable& table_;
    std::vector<Entry> entries_;
};

// The plain word list of a language in a folder of them ("words_tr.txt", "words_en.txt").
[[nodiscard]] std::string plainWordListPath(const std::string& dir, const std::string& lang);

}  // namespace words
