// The players' rows as the routes read and change them: jokers, ranked games, referrals.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.h"
#include "storage.h"

namespace backend::routes {

using nlohmann::json;

struct PlayerRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t jokerLock = 0, joker2x = 0, jokerLetter = 0;
    std::int64_t infUntil = 0;
    bool ads = true;
    bool suspended = false;
    std::int64_t lastGiftDay = -1;
    std::int64_t referralsPending = 0, referralGiftPending = 0;
};

[[nodiscard]] std::optional<PlayerRow> loadPlayer(Db& db, const std::string& userId);

// The player's lock: other instances' changes of the same player wait until this
// transaction ends.
void lockPlayerKey(Db& db, const std::string& userId);

// The player's row for a change of it, under the player's lock, so that no count read
// here is overwritten by another instance's.
[[nodiscard]] std::optional<PlayerRow> lockPlayer(Db& db, const std::string& userId);

[[nodiscard]] std::optional<std::int64_t> playerId(Db& db, const std::string& userId);

// The names of the players, in a few statements of a fixed number of values.
[[nodiscard]] std::unordered_map<std::int64_t, std::string> playerNames(Db& db, const std::vector<std::int64_t>& ids);

[[nodiscard]] json jokerInfo(const PlayerRow& p, std::int64_t nowSeconds);

void saveJokers(Db& db, const PlayerRow& p);

void addEach(PlayerRow& p, std::int64_t n);

// Adds one to the player's ranked games: the only scores their statistics take. Sent
// ahead (Db::send): it runs before the next statement or the commit.
void countRankedGame(Db& db, std::int64_t playerId, std::int64_t score);

// Credits the referrer with a friend's referral: the jokers, and the count shown to the
// referrer at the next start.
void creditReferral(Db& db, PlayerRow& p, const std::string& friendUid, const std::string& device, std::int64_t reward,
                    std::int64_t now, std::int64_t today);

// The referral reported for this player, once they have the ranked games it waits for:
// credited if the rules still allow it, and settled either way.
void settleReferral(Db& db, const Config& c, std::int64_t friendId);

// A score of the player has just been ranked: their statistics take it, and a referral
// waiting for their ranked games may be credited. `referralWaits`: whether a report of the
// player as a friend is unsettled (false saves the look for it).
void scoreRanked(Db& db, const Config& c, std::int64_t playerId, std::int64_t score, bool referralWaits = true);

}  // namespace backend::routes
