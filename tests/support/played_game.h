// Games played as the client plays them, for tests that need scores the server ranks:
// words a game's letters make, and the word log of a game in which they were accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_support {

// Words that a game's letters make, from the language's plain word list, best first: each
// of letters the game deals, and no dealt letter used by two of them. Material for word
// logs that replay.
[[nodiscard]] std::vector<std::string> wordsOfGame(const std::string& lang, std::int64_t gameId, std::size_t count,
                                                   std::size_t maxLetters = 8);

// The word log of a game in which these words were accepted one after another, at the
// first combo level, as the client writes it.
[[nodiscard]] nlohmann::json playedLog(const std::string& userId, const std::string& lang, std::int64_t gameId,
                                       const std::vector<std::string>& words);
// The final score of a log: its accepted words' points, each truncated.
[[nodiscard]] int logScore(const nlohmann::json& log);

}  // namespace test_support
