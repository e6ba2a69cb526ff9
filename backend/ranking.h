// Rankings: the period leaderboards behind one interface (kept in this process, or in
// Redis for many instances: redis_ranking.h), the in-process rank index, which answers a
// player's rank in O(log n) without walking the players above, and the cache of
// finished games' rankings, each fixed once when the game's submission window closes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include "schedule.h"

namespace backend {

// The highest score "game/finish" takes.
inline constexpr std::int64_t kMaxScore = 100'000'000;

struct RankEntry {
    std::int64_t playerId = 0;
    std::int64_t score = 0;
};

// Players ordered by score, best first; ties go to the earlier score, then the lower
// player id. An order-statistic tree gives each player's position by counting
// subtree sizes down one path.
class RankIndex {
public:
    // Sets the player's entry (replacing an earlier one).
    void set(std::int64_t playerId, std::int64_t score, std::int64_t atMs);
    void clear();

    // 1-based rank, or nothing when the player has no entry.
    [[nodiscard]] std::optional<std::int64_t> rank(std::int64_t playerId) const;
    [[nodiscard]] std::optional<std::int64_t> score(std::int64_t playerId) const;
    [[nodiscard]] std::vector<RankEntry> top(std::size_t count) const;
    [[nodiscard]] std::size_t size() const { return tree_.size(); }

private:
    using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // -score, atMs, playerId
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    Tree tree_;
    std::unordered_map<std::int64_t, Key> keys_;
};

// What became of a score: it waits for its word log until the game's window closes, and
// then it is ranked or left out of the rankings (kept, marked, and still acknowledged).
// kRankedElsewhere: the player's score of the same game slot is ranked in the other language.
enum ScoreReplay : std::int64_t { kWaiting = 0, kReplayed = 1, kNoWordLog = 2, kNoReplay = 3, kRankedElsewhere = 4 };

// A committed ranked score, and the periods (with their keys) it counts for; each board
// keeps a player's best.
struct ScoreRecord {
    std::int64_t gameId = 0;
    std::int64_t playerId = 0;
    std::int64_t score = 0;
    std::int64_t atMs = 0;
    std::vector<std::pair<Period, std::int64_t>> periods;
};

// The day, week, month and all-time leaderboards of one language, keeping each player's
// best of the period. Ties go to the earlier score, then to the lower player id.
class Boards {
public:
    struct View {
        std::vector<RankEntry> top;
        std::int64_t rank = -1;
        std::int64_t rankScore = -1;
    };
    virtual ~Boards() = default;
    // After the score's commit, on the storage's thread.
    virtual void record(const ScoreRecord& s) = 0;
    // The first `count` of the period `key` and the player's rank; it may wait on the
    // network, so it runs inside a storage read.
    [[nodiscard]] virtual View view(Period p, std::int64_t key, std::optional<std::int64_t> playerId,
                                    std::size_t count) = 0;
};

// The four period leaderboards in this process; each holds only its current period
// and starts empty when the period turns. Loaded from the database at start-up.
class Leaderboards final : public Boards {
public:
    // Records a player's new best of the period holding `gameEndMs`.
    void update(Period p, std::int64_t periodKey, std::int64_t playerId, std::int64_t score, std::int64_t atMs);
    // Loads a period at start-up.
    void load(Period p, std::int64_t periodKey, const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>& rows);

    void record(const ScoreRecord& s) override;
    [[nodiscard]] View view(Period p, std::int64_t currentKey, std::optional<std::int64_t> playerId,
                            std::size_t count) override;

private:
    struct Board {
        mutable std::shared_mutex mutex;
        std::int64_t key = -1;
        RankIndex index;
    };
    Board boards_[kPeriodCount];
};

// Finished games' rankings as the JSON text of their "scores" array.
class RankingCache {
public:
    using Text = std::shared_ptr<const std::string>;

    // The whole "game/scores" reply for a published ranking and a `timeLeft`, made
    // once per second of `timeLeft` and shared by every request in it.
    [[nodiscard]] Text reply(std::int64_t gameId, std::int64_t timeLeft);
    // Publishes a ranking and wakes the requests waiting for it.
    void publish(std::int64_t gameId, std::string scoresJson);
    // Registers a timer to be cancelled on the game's publication; false when the
    // ranking is already there.
    [[nodiscard]] bool wait(std::int64_t gameId, const std::shared_ptr<boost::asio::steady_timer>& timer);
    // True for the one caller that should compute a ranking not in the cache.
    [[nodiscard]] bool claim(std::int64_t gameId);
    // Gives up a claim that could not compute.
    void release(std::int64_t gameId);
    // The round's review (a JSON object's text) that the reply carries beside the ranking;
    // set before the ranking is published, so every reply of the game has it.
    void setReview(std::int64_t gameId, std::string reviewJson);

private:
    struct Entry {
        Text text;
        Text reply;
        Text review;
        std::int64_t replyTimeLeft = -1;
        bool computing = false;
        std::vector<std::weak_ptr<boost::asio::steady_timer>> waiters;
    };
    void trim();

    std::mutex mutex_;
    std::map<std::int64_t, Entry> entries_;
};

}  // namespace backend
