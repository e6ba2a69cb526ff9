/*
 * Keeps live leaderboards in memory and caches the rankings of finished games. A score goes from
 * record to update for each of its periods, under that board's own lock, and view reads the top
 * list and one player's rank back. In the cache, one caller claims a game and computes its ranking
 * while others register timers through wait; publish stores the text and cancels those timers,
 * after which reply builds and shares the full JSON.
 */
#include "ranking.h"

#include <boost/asio/post.hpp>

namespace backend {

void RankIndex::set(std::int64_t playerId, std::int64_t score, std::int64_t atMs) {
    // The tree finds an entry by its whole key, so the old key must be erased before it is
    // overwritten. Both containers must hold the same key, or rank would look up a position that
    // isn't there.
    if (const auto it = keys_.find(playerId); it != keys_.end()) {
        tree_.erase(it->second);
        it->second = Key{-score, atMs, playerId};
        tree_.insert(it->second);
        return;
    }
    const Key k{-score, atMs, playerId};
    keys_.emplace(playerId, k);
    tree_.insert(k);
}

void RankIndex::clear() {
    tree_.clear();
    keys_.clear();
}

std::optional<std::int64_t> RankIndex::rank(std::int64_t playerId) const {
    const auto it = keys_.find(playerId);
    if (it == keys_.end()) return std::nullopt;
    // order_of_key counts the keys strictly before this one: with scores 80, 80 and 50, the player
    // with 50 has two before and gets rank 3.
    return static_cast<std::int64_t>(tree_.order_of_key(it->second)) + 1;
}

std::optional<std::int64_t> RankIndex::score(std::int64_t playerId) const {
    const auto it = keys_.find(playerId);
    if (it == keys_.end()) return std::nullopt;
    return -std::get<0>(it->second);
}

std::vector<RankEntry> RankIndex::top(std::size_t count) const {
    std::vector<RankEntry> out;
    out.reserve(std::min(count, tree_.size()));
    for (auto it = tree_.begin(); it != tree_.end() && out.size() < count; ++it) {
        out.push_back({std::get<2>(*it), -std::get<0>(*it)});
    }
    return out;
}

void Leaderboards::update(Period p, std::int64_t key, std::int64_t playerId, std::int64_t score, std::int64_t atMs) {
    Board& b = boards_[static_cast<int>(p)];
    std::unique_lock lock(b.mutex);
    if (key < b.key) return;  // A late score of a period that has turned
    // The first score of a newer period empties the board; no timer does it.
    if (key > b.key) {
        b.index.clear();
        b.key = key;
    }
    const auto old = b.index.score(playerId);
    // An equal score changes nothing, so the earlier time stays and keeps its place in a tie.
    if (!old || score > *old) b.index.set(playerId, score, atMs);
}

void Leaderboards::load(Period p, std::int64_t key,
                        const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>& rows) {
    Board& b = boards_[static_cast<int>(p)];
    std::unique_lock lock(b.mutex);
    b.index.clear();
    b.key = key;
    // Rows go in without the best-score check of update, so a player's last row wins.
    for (const auto& [player, score, at] : rows) b.index.set(player, score, at);
}

void Leaderboards::record(const ScoreRecord& s) {
    for (const auto& [period, key] : s.periods) update(period, key, s.playerId, s.score, s.atMs);
}

Boards::View Leaderboards::view(Period p, std::int64_t currentKey, std::optional<std::int64_t> playerId,
                                std::size_t count) {
    const Board& b = boards_[static_cast<int>(p)];
    std::shared_lock lock(b.mutex);
    View v;
    if (b.key != currentKey) return v;  // Nobody has scored in this period yet
    v.top = b.index.top(count);
    if (playerId) {
        if (const auto r = b.index.rank(*playerId)) {
            v.rank = *r;
            v.rankScore = *b.index.score(*playerId);
        }
    }
    return v;
}

RankingCache::Text RankingCache::reply(std::int64_t gameId, std::int64_t timeLeft) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(gameId);
    if (it == entries_.end() || !it->second.text) return nullptr;
    Entry& e = it->second;
    // The text is rebuilt only when timeLeft changes or setReview has dropped it; callers still
    // holding the former string keep it unchanged.
    if (!e.reply || e.replyTimeLeft != timeLeft) {
        const std::string review = e.review ? R"(,"review":)" + *e.review : std::string();
        e.reply = std::make_shared<const std::string>(R"({"scores":)" + *e.text + review + R"(,"timeLeft":")" +
                                                      std::to_string(timeLeft) + "\"}");
        e.replyTimeLeft = timeLeft;
    }
    return e.reply;
}

void RankingCache::publish(std::int64_t gameId, std::string scoresJson) {
    std::vector<std::weak_ptr<boost::asio::steady_timer>> waiters;
    {
        std::lock_guard lock(mutex_);
        Entry& e = entries_[gameId];
        e.text = std::make_shared<const std::string>(std::move(scoresJson));
        e.computing = false;
        waiters.swap(e.waiters);
        trim();
    }
    for (const auto& w : waiters) {
        // Timers aren't thread-safe, so each is cancelled on its own executor; those whose request
        // has gone no longer lock and are skipped.
        if (auto t = w.lock()) boost::asio::post(t->get_executor(), [t] { t->cancel(); });
    }
}

bool RankingCache::wait(std::int64_t gameId, const std::shared_ptr<boost::asio::steady_timer>& timer) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[gameId];
    // Checked under the same lock as the registration, so a publication can't slip between the two
    // and leave the timer unwoken.
    if (e.text) return false;
    e.waiters.push_back(timer);
    return true;
}

bool RankingCache::claim(std::int64_t gameId) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[gameId];
    if (e.text || e.computing) return false;
    e.computing = true;
    return true;
}

void RankingCache::release(std::int64_t gameId) {
    std::lock_guard lock(mutex_);
    // Waiters stay registered, so a later claim that publishes still wakes them.
    entries_[gameId].computing = false;
}

void RankingCache::setReview(std::int64_t gameId, std::string reviewJson) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[gameId];
    e.review = std::make_shared<const std::string>(std::move(reviewJson));
    e.reply = nullptr;
}

// Runs with mutex_ held by the caller. The map is ordered by game id, so the lowest ids go first.
// Entries with waiters or a claim are passed over, as erasing them would lose the registrations:
// of 18 entries with the lowest awaited, the next two idle ones go.
void RankingCache::trim() {
    // Keeps the newest games; older ones are computed again if anyone asks.
    constexpr std::size_t kKeep = 16;
    for (auto it = entries_.begin(); it != entries_.end() && entries_.size() > kKeep;) {
        const bool idle = it->second.waiters.empty() && !it->second.computing;
        it = idle ? entries_.erase(it) : std::next(it);
    }
}

}  // namespace backend
