// A score's way into the rankings: the period boards, closed games, the jokers a game used.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "routes/app.h"
#include "storage.h"
#include "words/log_replay.h"

namespace backend::routes {

using nlohmann::json;

// The work that puts a ranked score into the period boards (the process's index or
// Redis) once its commit is done. The stored period bests take a game's ranked scores when
// its window closes (foldGame), in player order: one by one here, each score dirtied four
// pages of its own in every commit.
[[nodiscard]] std::function<void()> boardsTake(Language* l, std::int64_t gameId, std::int64_t id, std::int64_t s, std::int64_t atMs);

// A repeat of a score or log already ranked: the first reply may have been lost with an
// instance that died between the commit and the boards, so the score goes to the boards
// again (they only ever raise an entry).
[[nodiscard]] std::function<void()> boardsAgain(Db& db, Language* l, std::int64_t gameId, std::int64_t id);

// The last game whose ranked scores are in the stored period bests; -1 for none.
[[nodiscard]] std::int64_t foldedThrough(Db& db, const std::string& lang);

// The game's other language. Named in a query by its code, not as "not this one": only
// an equal language finds a score by its key.
[[nodiscard]] std::string otherLanguage(std::string_view lang);

// Whether the player's score of this game slot is ranked in the other language: a player
// is ranked in one language per slot. Asked under the player's lock.
[[nodiscard]] bool rankedElsewhere(Db& db, const std::string& lang, std::int64_t gameId, std::int64_t playerId);

// The jokers the player spent in the language while the game ran, as useJoker noted them.
[[nodiscard]] words::JokersHeld jokersUsed(Db& db, std::int64_t playerId, const Language& l, std::int64_t gameId,
                             std::int64_t slackMs);

}  // namespace backend::routes
