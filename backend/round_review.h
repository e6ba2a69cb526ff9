// The round reviewed, as the game server serves it with a game's ranking: the best words
// the game's letters allowed as the queue dealt them, and the longest and the
// highest-scoring word of the players whose word logs replayed. Made once per game
// when its submission window closes.
#pragma once

#include "storage.h"
#include "words/round_review.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace backend {

// A language's plain word list for the best words; none when the list cannot be read.
[[nodiscard]] std::shared_ptr<const words::WordFinder> loadReviewWords(const std::string& dir, const std::string& lang);

// {"best": [{"word", "points"}]}; an empty list without a word list.
[[nodiscard]] nlohmann::json bestWordsJson(const words::WordFinder* finder, const std::string& lang,
                                           const std::string& letters);

// Adds "longest" and "top" ({"word", "userName", "points"}) from the accepted words of the
// game's replayed word logs (none when no log holds an accepted word), and "players", the
// number of those logs.
void addPlayersWords(Db& db, const std::string& lang, std::int64_t gameId, nlohmann::json& review);

} // namespace backend
