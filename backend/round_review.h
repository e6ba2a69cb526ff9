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
#include <cstddef>
#include <string>

namespace backend {

// A language's plain word list for the best words; none when the list cannot be read.
[[nodiscard]] std::shared_ptr<const words::WordFinder> loadReviewWords(const std::string& dir, const std::string& lang);

// {"best": [{"word", "points"}]}; an empty list without a word list.
[[nodiscard]] nlohmann::json bestWordsJson(const words::WordFinder* finder, const std::string& lang,
                                           const std::string& letters);

// The longest and the highest-scoring accepted word of a game's replayed word logs, read
// in passes: one while the window is still open, then at its close only the logs that
// came after it, so that the close does not wait for every log of a large game.
class PlayersWords {
public:
    // Reads the game's logs that no pass has read yet. A failure leaves the picks empty,
    // so that the next pass reads every log again.
    void read(Db& db, const std::string& lang, std::int64_t gameId);
    // Adds "longest" and "top" ({"word", "userName", "points"}; none when no log holds an
    // accepted word) and "players", the number of replayed logs.
    void addTo(nlohmann::json& review) const;

private:
    struct Pick {
        std::string word, name;
        std::size_t letters = 0;
        int points = -1;
    };
    void readFrom(Db& db, const std::string& lang, const std::string& game, std::int64_t upTo);
    Pick longest_, top_;
    std::int64_t players_ = 0;
    // The highest id a pass has read up to, and how many of the game's logs had ids up to
    // it then: a log with a lower id committed later (PostgreSQL's ids may commit out of
    // order) changes that count, and the next pass then reads every log again.
    std::int64_t readThrough_ = -1;
    std::int64_t countThrough_ = 0;
};

} // namespace backend
