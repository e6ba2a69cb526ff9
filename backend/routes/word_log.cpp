// The word log of a finished game: stored, and replayed against the dictionary to rank
// its score.
#include "routes/app.h"
#include "routes/forms.h"
#include "routes/players.h"
#include "routes/scores.h"

#include "metrics.h"
#include "word_log_decode.h"
#include "words/log_replay.h"
#include "words/play_pace.h"

#include <cmath>
#include <iostream>

namespace backend {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using namespace routes;

namespace {

constexpr std::size_t kMaxWordLogField = 200 * 1024;

// A replayed log's storing where statements are cheap (one SQLite writer): a few small
// statements with the player's id at hand cost the writer less than the one statement
// written for a database a round trip away. The player's score, sent before its log, is
// ranked now, unless the game has closed or the player's other language has this game slot.
Outcome storeLogHere(Db& db, Language* l, const Config& c, const std::string& user, const std::string& game,
                     const std::string& code, std::int64_t gameId, std::int64_t replayed, const Reply& done,
                     std::optional<std::int64_t> id, const std::string& body, std::int64_t at) {
    if (db.exec("INSERT INTO word_logs (at, user_id, game_id, lang, body, replay_score) VALUES (?, ?, ?, ?, ?, ?) "
                "ON CONFLICT DO NOTHING",
                at, user, game, code, body, replayed) == 0) {
        // A repeat whose first reply may have been lost.
        if (!id) id = playerId(db, user);
        return {done, id ? boardsAgain(db, l, gameId, *id) : std::function<void()>{}};
    }
    if (!id) id = playerId(db, user);
    if (!id) return {done, {}};
    std::int64_t closed = 0, elsewhere = 0;
    {
        Query q = db.query("SELECT (SELECT count(*) FROM game_rankings WHERE lang = ? AND game_id = ?), "
                           "(SELECT count(*) FROM scores WHERE lang = ? AND game_id = ? AND player_id = ? "
                           "AND replay = ?)",
                           l->code, gameId, otherLanguage(l->code), gameId, *id, std::int64_t{kReplayed});
        if (q.next()) {
            closed = q.integer(0);
            elsewhere = q.integer(1);
        }
    }
    if (closed > 0) return {done, {}};
    if (elsewhere > 0) {
        db.exec("UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND player_id = ? AND replay = ?",
                std::int64_t{kRankedElsewhere}, l->code, gameId, *id, std::int64_t{kWaiting});
        return {done, {}};
    }
    std::int64_t scoredAt = 0;
    {
        Query q = db.query("UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND player_id = ? "
                           "AND score = ? AND replay = ? RETURNING at_ms",
                           std::int64_t{kReplayed}, l->code, gameId, *id, replayed, std::int64_t{kWaiting});
        if (!q.next()) return {done, {}};
        scoredAt = q.integer(0);
    }
    scoreRanked(db, c, *id, replayed);
    return {done, boardsTake(l, gameId, *id, replayed, scoredAt)};
}

}  // namespace

// ---------------------------------------------------------------------------------
// Word log

// g++ 12 takes the recycled frame of an awaitable for a mismatched new and delete here
// (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::wordLog(std::string_view body, const Caller& caller) {
    static constexpr std::string_view kNames[] = {"data"};
    std::array<FormText, 1> texts;
    if (const FormError e = decodeFormTexts(body, key_, kNames, texts); e != FormError::None) {
        co_return errorReply(e == FormError::NotForm         ? ErrorCode::MalformedRequest
                             : e == FormError::NotJsonObject ? ErrorCode::NotJsonObject
                                                             : ErrorCode::FormNotBase64,
                             formErrorText(e));
    }
    Field data = field(std::move(texts[0]), "data", kMaxWordLogField);
    if (data.error) co_return *data.error;
    std::optional<DecodedWordLog> log = decodeWordLog(data.value);
    if (!log) co_return malformed("data");
    // The log speaks for the player it names: it decides whether their score is ranked.
    if (auto refused = refuseStranger(caller, log->userId, false)) co_return *refused;
    const std::string user = logLine(log->userId);
    const std::string game = logLine(log->gameId);
    const std::string code = logLine(log->lang);

    // Replayed here, off the writer: what the log sums to when it replays. Only a log of
    // a game whose window is open counts.
    Language* l = language(code);
    const auto gameId = decimal(game, std::numeric_limits<std::int32_t>::max());
    std::optional<std::int64_t> replayed;
    if (l != nullptr && gameId && dec(*gameId) == game) {
        const std::int64_t now = nowMs();
        const std::int64_t end = l->schedule.endMs(*gameId);
        if (now >= end - config_.finishEarlySeconds * 1000LL && now <= end + config_.finishWindowSeconds * 1000LL) {
            const auto& words = log->words;
            const auto replay = [&](words::JokersHeld held) {
                return words ? words::replayWordLog(words::letterTable(l->code), l->content.game(*gameId)->letters,
                                                    [l](std::string_view w) { return l->dictionary.containsWord(w); },
                                                    *words, held)
                             : words::Replay{false, 0, "records that are not the word log's"};
            };
            // Most logs show no joker: one that replays without any needs no read of the
            // jokers spent (a joker only lets a log replay that would not otherwise).
            words::Replay r = replay({0, 0});
            const std::optional<std::int64_t> id = !r.ok && words ? co_await findPlayer(user) : std::nullopt;
            if (id) {
                // The jokers the log shows were spent, as the server noted them, while the game ran.
                const std::int64_t slack = (config_.finishEarlySeconds + config_.finishWindowSeconds) * 1000LL;
                auto uses = [l, p = *id, g = *gameId, slack](Db& db) { return jokersUsed(db, p, *l, g, slack); };
                const words::JokersHeld held = co_await storage_->read(std::move(uses));
                if (held.doubled > 0 || held.letter > 0) r = replay(held);
            }
            if (r.ok) {
                replayed = r.score;
            } else {
                std::cerr << "qor-server: a word log of game " << *gameId << " (" << l->code
                          << ") does not replay: " << logLine(r.why) << '\n';
            }
        }
    }
    static const auto kLogged = std::make_shared<const std::string>(json({{"okMessage", "logged"}}).dump());
    Reply done;
    done.shared = kLogged;
    // Known once the player registered here; needed only by the storing in process.
    const std::optional<std::int64_t> known = playerIds_.find(user);
    Storage::Work work = [l, &c = config_, user, game, code, gameId, replayed, done, known,
                          body = std::move(data.value)](Db& db) -> Outcome {
            const std::int64_t at = nowMs() / 1000;
            // One log per player and game: the first stays, a repeat is answered like it
            // and decides nothing.
            if (!replayed) {
                db.send("INSERT INTO word_logs (at, user_id, game_id, lang, body) VALUES (?, ?, ?, ?, ?) "
                        "ON CONFLICT DO NOTHING",
                        at, user, game, code, body);
                return {done, {}};
            }
            if (!db.remote()) return storeLogHere(db, l, c, user, game, code, *gameId, *replayed, done, known, body, at);
            // As a score's taking: ordered against the game's closing on any instance, and
            // under the player's lock for a ranking in one language per game slot. The locks,
            // the log and the ranking of a score that came first go in one round trip.
            db.lock(gameLockKey(l->code, *gameId), false);
            lockPlayerKey(db, user);
            Sent stored = db.send("INSERT INTO word_logs (at, user_id, game_id, lang, body, replay_score) "
                                  "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING id",
                                  at, user, game, code, body, *replayed);
            // The player's score, sent before its log, is ranked when the stored log (this
            // one, or an earlier one that replayed the same) replays to it, unless the game
            // has closed; it is marked ranked elsewhere when the player's other language has
            // this game slot.
            std::int64_t id = 0, mark = kWaiting, scoredAt = 0, referral = 0;
            {
                Query q = db.query(
                    "UPDATE scores SET replay = CASE WHEN EXISTS (SELECT 1 FROM scores o WHERE o.lang = ? "
                    "AND o.game_id = scores.game_id AND o.player_id = scores.player_id AND o.replay = ?) "
                    "THEN CAST(? AS BIGINT) ELSE CAST(? AS BIGINT) END "
                    "WHERE lang = ? AND game_id = ? AND player_id = (SELECT id FROM players WHERE user_id = ?) "
                    "AND replay = ? AND NOT EXISTS (SELECT 1 FROM game_rankings r WHERE r.lang = ? AND r.game_id = ?) "
                    "AND EXISTS (SELECT 1 FROM word_logs w WHERE w.lang = ? AND w.game_id = ? AND w.user_id = ? "
                    "AND w.replay_score = ?) AND (score = ? OR EXISTS (SELECT 1 FROM scores o WHERE o.lang = ? "
                    "AND o.game_id = scores.game_id AND o.player_id = scores.player_id AND o.replay = ?)) "
                    "RETURNING player_id, replay, at_ms, CASE WHEN EXISTS (SELECT 1 FROM referral_reports f "
                    "WHERE f.friend_uid = ? AND f.settled = 0) THEN 1 ELSE 0 END",
                    otherLanguage(l->code), std::int64_t{kReplayed}, std::int64_t{kRankedElsewhere},
                    std::int64_t{kReplayed}, l->code, *gameId, user, std::int64_t{kWaiting}, l->code, *gameId, code,
                    game, user, *replayed, *replayed, otherLanguage(l->code), std::int64_t{kReplayed}, user);
                if (q.next()) {
                    id = q.integer(0);
                    mark = q.integer(1);
                    scoredAt = q.integer(2);
                    referral = q.integer(3);
                }
            }
            if (id == 0) {
                if (db.rows(stored).next()) return {done, {}};
                // A repeat whose first reply may have been lost with its instance.
                const auto known = playerId(db, user);
                return {done, known ? boardsAgain(db, l, *gameId, *known) : std::function<void()>{}};
            }
            if (mark != kReplayed) return {done, {}};
            scoreRanked(db, c, id, *replayed, referral > 0);
            return {done, boardsTake(l, *gameId, id, *replayed, scoredAt)};
    };
    Reply reply = co_await store(*storage_, std::move(work));
    co_return reply;
}
#pragma GCC diagnostic pop

}  // namespace backend
