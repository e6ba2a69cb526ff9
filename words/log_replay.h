// The replay of a game's word log against the game's letters, the dictionary and the
// scoring rules: the game server's check that a score was earned before it ranks it.
//
// A log replays when every accepted word is a dictionary word, made of letters the queue
// dealt in the game (at most one of them the letter joker's), scored by the rules (the
// length bonus, at most one word doubled by the double-word joker, the combo level it was
// logged with) and logged with a combo level that the points poured into the combo bar
// can reach. The jokers a log shows are held to the ones the player had for the game, and
// the letters of the words logged by each second to what the queue had dealt by then (a
// word's second counts from the game's start, the time in the background left out), give
// or take kLogSecondsTolerance for the rounding of seconds and a frame's step. The bar
// is held to all the game's points.
#pragma once

#include "words/letter_scores.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace words {

// One record of the log, as the client writes it.
struct LoggedWord {
    std::string kelime;
    bool accepted = false;
    bool cheated = false;
    int comboVal = 1;
    int relativeTs = 0;
    int rawPts = 0;
    double pts = 0;
};

struct Replay {
    bool ok = false;
    int score = 0;    // The final score the log sums to, when it replays
    std::string why;  // What does not replay, for the server's log
};

// The most words a log of one game may hold.
inline constexpr std::size_t kMaxLoggedWords = 600;
// Seconds a word's logged second may lag behind the letters it was made of.
inline constexpr double kLogSecondsTolerance = 2;

// The jokers a player had for the game: words the double-word joker may have doubled,
// and words the letter joker may have completed (each at most one in a game).
struct JokersHeld {
    int doubled = 1;
    int letter = 1;
};

// letters: the game's letter sequence; isWord: the dictionary of its language.
[[nodiscard]] Replay replayWordLog(const LetterTable& table, std::string_view letters,
                                   const std::function<bool(std::string_view)>& isWord,
                                   const std::vector<LoggedWord>& log, JokersHeld jokers = {});

// The highest combo level a bar can reach when words worth this many points in all were
// poured into it. The first time it climbs past level L it must have held more than
// 30 x L points at that level since it last came up to it; those came from words played
// at level L and from the excess that each word which raised the bar to L carried up (the
// bar keeps its fill fraction, so a word's excess counts at most twice over). So each
// word's points count at most three times towards the climb.
[[nodiscard]] int highestComboLevel(double points);

}  // namespace words
