#include "routes/scores.h"

#include "words/play_pace.h"

namespace backend::routes {

// The work that puts a ranked score into the period boards (the process's index or
// Redis) once its commit is done. The stored period bests take a game's ranked scores when
// its window closes (foldGame), in player order: one by one here, each score dirtied four
// pages of its own in every commit.
std::function<void()> boardsTake(Language* l, std::int64_t gameId, std::int64_t id, std::int64_t s, std::int64_t atMs) {
    const std::int64_t endMs = l->schedule.endMs(gameId);
    ScoreRecord record{gameId, id, s, atMs, {}};
    for (int p = 0; p < kPeriodCount; ++p) {
        const auto period = static_cast<Period>(p);
        record.periods.emplace_back(period, periodKey(period, endMs));
    }
    return [l, record = std::move(record)] { l->boards->record(record); };
}

// A repeat of a score or log already ranked: the first reply may have been lost with an
// instance that died between the commit and the boards, so the score goes to the boards
// again (they only ever raise an entry).
std::function<void()> boardsAgain(Db& db, Language* l, std::int64_t gameId, std::int64_t id) {
    Query q = db.query("SELECT score, at_ms FROM scores WHERE lang = ? AND game_id = ? AND player_id = ? AND replay = ?",
                       l->code, gameId, id, std::int64_t{kReplayed});
    if (!q.next()) return {};
    return boardsTake(l, gameId, id, q.integer(0), q.integer(1));
}

// The last game whose ranked scores are in the stored period bests; -1 for none.
std::int64_t foldedThrough(Db& db, const std::string& lang) {
    Query q = db.query("SELECT game_id FROM period_folds WHERE lang = ?", lang);
    return q.next() ? q.integer(0) : -1;
}

std::string otherLanguage(std::string_view lang) { return lang == "tr" ? "en" : "tr"; }

// Whether the player's score of this game slot is ranked in the other language: a player
// is ranked in one language per slot. Asked under the player's lock.
bool rankedElsewhere(Db& db, const std::string& lang, std::int64_t gameId, std::int64_t playerId) {
    Query q = db.query("SELECT 1 FROM scores WHERE lang = ? AND game_id = ? AND player_id = ? AND replay = ?",
                       otherLanguage(lang), gameId, playerId, std::int64_t{kReplayed});
    return q.next();
}

// The jokers the player spent in the language while the game ran, as useJoker noted them.
words::JokersHeld jokersUsed(Db& db, std::int64_t playerId, const Language& l, std::int64_t gameId,
                             std::int64_t slackMs) {
    const std::int64_t end = l.schedule.endMs(gameId);
    words::JokersHeld held{0, 0};
    Query q = db.query("SELECT kind, count(*) FROM joker_uses WHERE player_id = ? AND lang = ? AND at_ms >= ? "
                       "AND at_ms <= ? GROUP BY kind",
                       playerId, l.code, end - kPlayMs - slackMs, end + slackMs);
    while (q.next()) {
        if (q.integer(0) == 1) held.doubled = static_cast<int>(q.integer(1));
        if (q.integer(0) == 2) held.letter = static_cast<int>(q.integer(1));
    }
    return held;
}

}  // namespace backend::routes
