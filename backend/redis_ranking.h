// Rankings in Redis, for many server instances: each language's period boards as sorted
// sets (member: the player, value: the best score with the tie order folded in, kept by
// ZADD GT, ranks by ZREVRANK), the players online counted across instances, and the
// rebuilding of the boards from the database when Redis comes up empty.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ranking.h"
#include "redis.h"
#include "schedule.h"
#include "storage.h"

namespace backend {

// A board entry's sorted-set value: score x steps + (steps - 1 - tie), below 2^53 so
// that a double holds it exactly. The tie counts the score's game in the period, and the
// milliseconds of its arrival in that game's finish window where the steps allow: on the
// day and week boards always, on the month and all-time boards the game only (equal
// scores of one game there go by player id). Equal values go by the member, which is the
// player id counted down, so the lower id ranks first.
class RankCodec {
public:
    // `earlyMs` and `lateMs`: how long before and after a game's end scores are taken.
    RankCodec(const Schedule& schedule, std::int64_t earlyMs, std::int64_t lateMs);

    [[nodiscard]] std::int64_t encode(Period p, std::int64_t key, std::int64_t score, std::int64_t atMs) const;
    [[nodiscard]] std::int64_t score(Period p, std::int64_t key, std::int64_t value) const;
    [[nodiscard]] static std::string member(std::int64_t playerId);
    [[nodiscard]] static std::optional<std::int64_t> playerOf(std::string_view member);
    [[nodiscard]] const Schedule& schedule() const { return schedule_; }

private:
    struct Scale {
        std::int64_t steps = 1;
        std::int64_t firstGame = 0;
        std::int64_t games = 1;
        bool byMillisecond = false;
    };
    [[nodiscard]] Scale scale(Period p, std::int64_t key) const;

    Schedule schedule_;
    std::int64_t earlyMs_;
    std::int64_t windowMs_;  // Milliseconds of one game's finish window, both ends in
};

class RedisBoards final : public Boards {
public:
    RedisBoards(std::string lang, RedisAddress address, RankCodec codec);

    void record(const ScoreRecord& s) override;
    [[nodiscard]] View view(Period p, std::int64_t key, std::optional<std::int64_t> playerId,
                            std::size_t count) override;

    // Puts the current periods' bests from the database into Redis, the stored bests and
    // the ranked scores of games not folded into them yet (never lowering an entry that a
    // newer score raised meanwhile).
    void rebuild(Db& db, std::int64_t nowMs);
    // A score that did not reach Redis since the last rebuild: the boards miss it.
    [[nodiscard]] bool missedScores() const { return missed_.load(); }

    [[nodiscard]] std::string key(Period p, std::int64_t periodKey) const;
    // EXPIREs that keep the day, week and month boards of now and the period before
    // alive for a while after their last score.
    [[nodiscard]] std::vector<RedisCommand> lifetimes(std::int64_t nowMs) const;

private:
    std::string lang_;
    RedisAddress address_;
    RankCodec codec_;
    std::atomic<bool> missed_{false};
};

// Keeps the boards' lifetimes, and rebuilds every language's boards when Redis has lost
// them (flushed, restarted empty) or missed scores; one instance at a time does it. True
// when it rebuilt. Every instance calls it every few seconds.
bool keepBoards(Db& db, const RedisAddress& address, const std::vector<RedisBoards*>& boards, std::int64_t nowMs);

// Adds the players this instance saw since the last call and counts those any instance
// saw within the window.
[[nodiscard]] std::int64_t countOnline(const RedisAddress& address, const std::string& lang,
                                       const std::vector<std::pair<std::string, std::int64_t>>& seen,
                                       std::int64_t nowMs, std::int64_t windowMs);

}  // namespace backend
