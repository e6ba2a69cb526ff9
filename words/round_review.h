// The round reviewed: the best words a game's letters allowed as the letter queue dealt
// them. Only letters on view together can make a word, so the queue's letters are read
// as windows of the slots a screen shows, over the letters one game deals (the string
// repeats from its start, as the queue does). Engine-free: the game server computes a
// game's review once when it closes, the review tool the practice games' ahead of time.
#pragma once

#include "words/word_finder.h"

#include <string>
#include <string_view>
#include <vector>

namespace words {

// Slots of the queue on view at once (the line's 250 units at 22 a slot).
inline constexpr std::size_t kReviewWindow = 11;
// Letters one game deals: the 16 slots of the start and one each 1.1 s of its 150 s.
inline constexpr std::size_t kDealtLetters = 16 + 137;
// Words a review lists.
inline constexpr std::size_t kReviewWords = 5;

struct ReviewWord {
    std::string word;
    int points = 0;   // the word's score at combo level 1, truncated
    bool operator==(const ReviewWord&) const = default;
};

// The best distinct words of the round, best first (ties: alphabetical).
[[nodiscard]] std::vector<ReviewWord> bestWordsOfRound(const WordFinder& finder, const LetterTable& table,
                                                       std::string_view letters, std::size_t count = kReviewWords,
                                                       std::size_t window = kReviewWindow,
                                                       std::size_t dealt = kDealtLetters);

// One line of a review file: the words with their points, "WORD:points" apart by spaces;
// and back (a malformed entry is left out).
[[nodiscard]] std::string reviewLine(const std::vector<ReviewWord>& words);
[[nodiscard]] std::vector<ReviewWord> parseReviewLine(std::string_view line);

} // namespace words
