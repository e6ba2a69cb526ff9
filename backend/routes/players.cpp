#include "routes/players.h"

#include "links/service.h"
#include "schedule.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace backend::routes {

std::optional<PlayerRow> loadPlayer(Db& db, const std::string& userId) {
    Query q = db.query(
        "SELECT id, name, joker_lock, joker_2x, joker_letter, inf_joker_until, ads, suspended, last_gift_day, "
        "referrals_pending, referral_gift_pending FROM players WHERE user_id = ?",
        userId);
    if (!q.next()) return std::nullopt;
    return PlayerRow{q.integer(0), q.text(1), q.integer(2), q.integer(3), q.integer(4), q.integer(5),
                     q.integer(6) != 0, q.integer(7) != 0, q.integer(8), q.integer(9), q.integer(10)};
}

// The player's lock: other instances' changes of the same player wait until this
// transaction ends.
void lockPlayerKey(Db& db, const std::string& userId) {
    // FNV-1a: the same key in every instance; the top bits keep it apart from games' keys.
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : userId) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    db.lock(static_cast<std::int64_t>((h >> 2) | (std::uint64_t{1} << 61)), true);
}

// The player's row for a change of it, under the player's lock, so that no count read
// here is overwritten by another instance's.
std::optional<PlayerRow> lockPlayer(Db& db, const std::string& userId) {
    lockPlayerKey(db, userId);
    return loadPlayer(db, userId);
}

std::optional<std::int64_t> playerId(Db& db, const std::string& userId) {
    Query q = db.query("SELECT id FROM players WHERE user_id = ?", userId);
    if (!q.next()) return std::nullopt;
    return q.integer(0);
}

// The names of the players, in a few statements of a fixed number of values.
std::unordered_map<std::int64_t, std::string> playerNames(Db& db, const std::vector<std::int64_t>& ids) {
    constexpr std::size_t kChunk = 25;
    static const std::string sql = [] {
        std::string s = "SELECT id, name FROM players WHERE id IN (?";
        for (std::size_t i = 1; i < kChunk; ++i) s += ", ?";
        return s + ")";
    }();
    std::unordered_map<std::int64_t, std::string> out;
    for (std::size_t i = 0; i < ids.size(); i += kChunk) {
        std::array<std::int64_t, kChunk> v;
        v.fill(-1);
        std::copy(ids.begin() + static_cast<std::ptrdiff_t>(i),
                  ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), i + kChunk)), v.begin());
        Query q = std::apply([&](const auto&... x) { return db.query(sql.c_str(), x...); }, v);
        while (q.next()) out.emplace(q.integer(0), q.text(1));
    }
    return out;
}

json jokerInfo(const PlayerRow& p, std::int64_t nowSeconds) {
    return {{"jokerLock", p.jokerLock},
            {"joker2x", p.joker2x},
            {"jokerLetter", p.jokerLetter},
            {"infJokerTimeLeft", std::max<std::int64_t>(0, p.infUntil - nowSeconds)}};
}

void saveJokers(Db& db, const PlayerRow& p) {
    db.exec("UPDATE players SET joker_lock = ?, joker_2x = ?, joker_letter = ? WHERE id = ?", p.jokerLock,
            p.joker2x, p.jokerLetter, p.id);
}

void addEach(PlayerRow& p, std::int64_t n) {
    p.jokerLock += n;
    p.joker2x += n;
    p.jokerLetter += n;
}

// Adds one to the player's ranked games: the only scores their statistics take.
void countRankedGame(Db& db, std::int64_t playerId, std::int64_t score) {
    db.send("UPDATE players SET games_played = games_played + 1, total_score = total_score + ?, "
            "top_score = CASE WHEN top_score < ? THEN ? ELSE top_score END WHERE id = ?",
            score, score, score, playerId);
}

// Credits the referrer with a friend's referral: the jokers, and the count shown to the
// referrer at the next start.
void creditReferral(Db& db, PlayerRow& p, const std::string& friendUid, const std::string& device, std::int64_t reward,
                    std::int64_t now, std::int64_t today) {
    links::recordReferral(db, friendUid, p.id, device, now, today);
    addEach(p, reward);
    saveJokers(db, p);
    db.exec("UPDATE players SET referrals_pending = referrals_pending + 1, "
            "referral_gift_pending = referral_gift_pending + ? WHERE id = ?",
            reward, p.id);
}

// The referral reported for this player, once they have the ranked games it waits for:
// credited if the rules still allow it, and settled either way.
void settleReferral(Db& db, const Config& c, std::int64_t friendId) {
    std::string friendUid, device, referrer;
    {
        Query q = db.query("SELECT r.friend_uid, r.device, p.user_id FROM referral_reports r "
                           "JOIN players f ON f.user_id = r.friend_uid JOIN players p ON p.id = r.referrer_id "
                           "WHERE f.id = ? AND r.settled = 0 AND f.games_played >= ?",
                           friendId, std::int64_t{c.links.referralMinRankedGames});
        if (!q.next()) return;
        friendUid = q.text(0);
        device = q.text(1);
        referrer = q.text(2);
    }
    auto p = lockPlayer(db, referrer);
    if (!p) return;
    const std::int64_t now = nowMs() / 1000;
    const std::int64_t today = periodKey(Period::Day, now * 1000);
    const bool credited = !links::referralRefusal(db, c.links, referrer, p->id, friendUid, device, today);
    if (credited) creditReferral(db, *p, friendUid, device, c.referralReward, now, today);
    db.exec("UPDATE referral_reports SET settled = ? WHERE friend_uid = ?", std::int64_t{credited ? 1 : 2}, friendUid);
}

// A score of the player has just been ranked: their statistics take it, and a referral
// waiting for their ranked games may be credited.
void scoreRanked(Db& db, const Config& c, std::int64_t playerId, std::int64_t score, bool referralWaits) {
    countRankedGame(db, playerId, score);
    if (referralWaits) settleReferral(db, c, playerId);
}

}  // namespace backend::routes
