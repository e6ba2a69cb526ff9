/*
 * Works out a player's statistics from stored scores and word logs on each call, keeping nothing
 * between calls. One pass over the scores gives count, average, best and the recent list; a second
 * over the logs finds the best word and the longest combo. Broken or incomplete log entries are
 * passed over.
 */
#include "player_stats.h"

#include "error_codes.h"
#include "ranking.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace backend {

using nlohmann::json;

json playerStats(Db& db, const std::string& lang, const std::string& userId) {
    Query who = db.query("SELECT id FROM players WHERE user_id = ?", userId);
    if (!who.next()) return {{"errorCode", errorCodeText(ErrorCode::UnknownPlayerStats)}, {"errorMessage", "unknown player"}};
    const std::int64_t id = who.integer(0);

    std::int64_t games = 0, total = 0, best = 0;
    std::vector<std::int64_t> last;
    {
        // Newest first, so the first kStatsLastScores rows are the recent ones. The loop still
        // reads the rest, since count, total and best cover all games; the list is reversed
        // afterwards to run oldest first.
        Query q = db.query("SELECT score FROM scores WHERE player_id = ? AND lang = ? AND replay = ? ORDER BY at_ms DESC",
                           id, lang, std::int64_t{kReplayed});
        while (q.next()) {
            const std::int64_t s = q.integer(0);
            ++games;
            total += s;
            best = std::max(best, s);
            if (last.size() < static_cast<std::size_t>(kStatsLastScores)) last.push_back(s);
        }
    }
    std::reverse(last.begin(), last.end());
    json lastJson = json::array();
    for (std::int64_t s : last) lastJson.push_back(std::to_string(s));

    std::string bestWord;
    // Below any word's zero, so a word worth 0 points can still be the best.
    double bestPoints = -1;
    std::int64_t longestCombo = 0;
    // The logs of the games counted above: a log that replayed but whose score was left out
    // (sent after the window) is no game of the player's.
    Query logs = db.query(
        "SELECT w.body FROM word_logs w JOIN scores s ON s.player_id = ? AND s.lang = w.lang "
        "AND s.game_id = CAST(w.game_id AS BIGINT) AND s.replay = ? WHERE w.user_id = ? AND w.lang = ?",
        id, std::int64_t{kReplayed}, userId, lang);
    while (logs.next()) {
        // With exceptions off, unreadable text gives a discarded value, which is no object and is
        // skipped below.
        const json log = json::parse(logs.text(0), nullptr, false);
        const auto list = log.is_object() ? log.find("words") : log.end();
        if (!log.is_object() || list == log.end() || !list->is_array()) continue;
        for (const json& w : *list) {
            if (!w.is_object() || !w.value("accepted", false)) continue;
            const auto k = w.find("kelime");
            const auto p = w.find("pts");
            const auto c = w.find("combo_val");
            // Done before the word and points are checked, so an accepted entry lacking either
            // still counts for the combo.
            if (c != w.end() && c->is_number_integer()) longestCombo = std::max(longestCombo, c->get<std::int64_t>());
            if (k == w.end() || !k->is_string() || p == w.end() || !p->is_number()) continue;
            // On equal points the word met first stays.
            if (p->get<double>() > bestPoints) {
                bestPoints = p->get<double>();
                bestWord = k->get<std::string>();
            }
        }
    }
    // Halves round away from zero: 25 points in 2 games are 12.5 and give 13. No games give 0.
    const std::int64_t average = games > 0 ? std::llround(static_cast<double>(total) / static_cast<double>(games)) : 0;
    json out = {{"games", std::to_string(games)},
                {"average", std::to_string(average)},
                {"best", std::to_string(best)},
                {"last", lastJson},
                {"longestCombo", std::to_string(longestCombo)}};
    // Left out altogether when no accepted word was found. Fractions of points are cut off, not
    // rounded.
    if (!bestWord.empty())
        out["bestWord"] = {{"word", bestWord}, {"points", std::to_string(static_cast<std::int64_t>(bestPoints))}};
    return out;
}

} // namespace backend
