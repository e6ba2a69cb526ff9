// How one simulated player of the crowd plays an online game: it watches the letter
// sequence go by as the letter queue deals it, lays the words its skill finds among the
// letters in view, and scores them as the game does (letter values, length bonus, combo
// bar). The log it keeps is the client's word log.
#pragma once

#include "words/letter_scores.h"
#include "words/play_pace.h"
#include "words/word_finder.h"
#include "words/word_info.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace crowd {

// Seconds the letter queue takes to bring in the next letter.
inline constexpr double kSecondsPerLetter = words::kSecondsPerSlot;

struct Skill {
    double wordsPerMinute = 8;
    std::size_t choices = 3;   // picks among this many of the best words in view
    std::size_t view = 10;     // letters it takes in at once
};

// A skill drawn for one player: a spread from slow and choosy-at-random to quick and sharp.
[[nodiscard]] Skill drawSkill(std::mt19937_64& rng);

struct PlayedGame {
    WordInfoList log;   // Words in the order played; header left empty
    int score = 0;      // As the final score sums it: each accepted word's points, truncated
};

// Plays `seconds` of a game whose letters are `letters`, from the start of the sequence.
[[nodiscard]] PlayedGame playGame(const words::WordFinder& finder, const words::LetterTable& table,
                                  std::string_view letters, double seconds, const Skill& skill, std::mt19937_64& rng);

// The name the crowd's player number `index` of a language goes by: a robot mark, a
// first name and, past the list's end, a number (3 to 16 letters, as the server wants).
[[nodiscard]] std::string robotName(std::size_t index, std::string_view lang);

}  // namespace crowd
