// The game routes: the schedule, a finished game's score, the scores and leaderboards.
#include "routes/app.h"
#include "routes/forms.h"
#include "routes/players.h"
#include "routes/scores.h"

#include "words/play_pace.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace backend {

namespace asio = boost::asio;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using namespace routes;

// ---------------------------------------------------------------------------------
// Game routes

asio::awaitable<Reply> App::getActiveGame(Language& lang, const Form&, const Caller&, const std::string&) {
    const ActiveGame g = lang.schedule.active(nowMs());
    const auto data = lang.content.game(g.gameId);
    const json j = {{"gameInfo", {{"gameId", dec(g.gameId)}, {"timeLeft", dec(g.timeLeft)}, {"data", data->letters}}},
                    {"wordInfo", data->wordInfo}};
    co_return ok(j);
}

asio::awaitable<Reply> App::getGameServerInfo(Language& lang, const Form&, const Caller&, const std::string&) {
    const json j = json::array({{{"onlineUsers", dec(lang.online.value())},
                                 {"lang", lang.code},
                                 {"gameTime", dec(kPlayMs / 1000)},
                                 {"pauseTime", dec((kCycleMs - kPlayMs) / 1000)}}});
    co_return ok(j);
}

namespace {

// A score's taking where statements are cheap (one SQLite writer): a few small statements
// with the player's id at hand cost the writer less than the one statement that does it
// all, written for a database a round trip away.
Outcome takeScoreHere(Db& db, Language* l, const Config& c, const std::string& user, std::int64_t s, std::int64_t g,
                      std::int64_t arrival, const Reply& done, std::optional<std::int64_t> id) {
    if (!id) id = playerId(db, user);
    std::int64_t closed = 0, scored = 0, logged = 0;
    {
        Query q = db.query("SELECT (SELECT count(*) FROM game_rankings WHERE lang = ? AND game_id = ?), "
                           "(SELECT count(*) FROM scores WHERE lang = ? AND game_id = ? AND player_id = ?), "
                           "(SELECT count(*) FROM word_logs WHERE lang = ? AND game_id = ? AND user_id = ? "
                           "AND replay_score = ?)",
                           l->code, g, l->code, g, id.value_or(-1), l->code, dec(g), user, s);
        if (q.next()) {
            closed = q.integer(0);
            scored = q.integer(1);
            logged = q.integer(2);
        }
    }
    if (closed > 0) return {errorReply(ErrorCode::ScoresClosed, "the game's scores are closed"), {}};
    if (!id) return {errorReply(ErrorCode::ScoreOfUnknownPlayer, "unknown player"), {}};
    // A repeated send is answered like the first.
    if (scored > 0) return {done, boardsAgain(db, l, g, *id)};
    const std::int64_t mark =
        logged == 0 ? kWaiting : rankedElsewhere(db, l->code, g, *id) ? kRankedElsewhere : kReplayed;
    if (db.exec("INSERT INTO scores (lang, game_id, player_id, score, at_ms, replay) VALUES (?, ?, ?, ?, ?, ?) "
                "ON CONFLICT DO NOTHING",
                l->code, g, *id, s, arrival, mark) == 0) {
        return {done, boardsAgain(db, l, g, *id)};
    }
    if (mark != kReplayed) return {done, {}};
    scoreRanked(db, c, *id, s);
    return {done, boardsTake(l, g, *id, s, arrival)};
}

}  // namespace

// g++ 12 takes the frame of an awaitable, recycled by Asio, for a mismatched new and
// delete here (GCC bug 109224): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<Reply> App::finish(Language& lang, std::string_view body, const Caller& caller) {
    const std::int64_t arrival = nowMs();
    static constexpr std::string_view kNames[] = {"userId", "score", "gameId"};
    std::array<FormText, 3> texts;
    if (const FormError e = decodeFormTexts(body, key_, kNames, texts); e != FormError::None) co_return formRefused(e);
    Field userId = field(std::move(texts[0]), "userId");
    if (userId.error) co_return *userId.error;
    // The route acts for the player of the form's "userId", for that player's ID token only.
    if (auto refused = refuseStranger(caller, userId.value, false)) co_return *refused;
    Field scoreText = field(std::move(texts[1]), "score");
    Field gameText = field(std::move(texts[2]), "gameId");
    for (Field* f : {&scoreText, &gameText}) {
        if (f->error) co_return *f->error;
    }

    const auto score = decimal(scoreText.value, kMaxScore);
    if (!score) co_return malformed("score");
    const auto gameId = decimal(gameText.value, std::numeric_limits<std::int32_t>::max());
    if (!gameId) co_return malformed("gameId");

    const std::int64_t end = lang.schedule.endMs(*gameId);
    if (arrival < end - config_.finishEarlySeconds * 1000LL) {
        co_return errorReply(ErrorCode::GameNotEnded, "the game has not ended");
    }
    if (arrival > end + config_.finishWindowSeconds * 1000LL) {
        co_return errorReply(ErrorCode::ScoresClosed, "the game's scores are closed");
    }
    Language* l = &lang;
    const std::string online = dec(lang.online.valueWith(userId.value));
    // The work is a named local, not a temporary inside the co_await expression: g++ 12
    // destroys such temporaries twice.
    if (*gameId <= lang.closedThrough.load()) co_return errorReply(ErrorCode::ScoresClosed, "the game's scores are closed");
    // Written out, not dumped from a tree: the busiest reply.
    const Reply done = jsonReply(status::ok, R"({"okMessage":"score recorded","onlineUsers":")" + online + "\"}");
    // Known once the player registered here; needed only by the taking in process.
    const std::optional<std::int64_t> known = playerIds_.find(userId.value);
    Storage::Work work = [l, &c = config_, user = userId.value, s = *score, g = *gameId, arrival, done,
                          known](Db& db) -> Outcome {
            if (!db.remote()) return takeScoreHere(db, l, c, user, s, g, arrival, done, known);
            // Held until the commit: the game's closing, on any instance, waits for this
            // score and then ranks it, or this one sees the game closed. The player's lock
            // orders a ranking in one language per game slot. Both go with the statement
            // below, in one round trip: a round trip each was most of a score's cost to
            // the database.
            db.lock(gameLockKey(l->code, g), false);
            lockPlayerKey(db, user);
            // The score with its ranking state: ranked once a word log of the player's game
            // replays to it (the log may come first or after), unless the player's other
            // language has this game slot. Nothing is stored when the game is closed (its
            // ranking fixed, by any instance), the player unknown or the score there already
            // (one per player and game). The player's id comes with it, and whether a
            // referral waits for the player's ranked games.
            std::int64_t id = 0, mark = kWaiting, referral = 0;
            {
                Query q = db.query(
                    "INSERT INTO scores (lang, game_id, player_id, score, at_ms, replay) "
                    "SELECT ?, CAST(? AS BIGINT), p.id, CAST(? AS BIGINT), CAST(? AS BIGINT), CASE WHEN NOT EXISTS ("
                    "SELECT 1 FROM word_logs w WHERE w.lang = ? AND w.game_id = ? AND w.user_id = p.user_id "
                    "AND w.replay_score = ?) THEN CAST(? AS BIGINT) WHEN EXISTS (SELECT 1 FROM scores o WHERE o.lang = ? "
                    "AND o.game_id = ? AND o.player_id = p.id AND o.replay = ?) THEN CAST(? AS BIGINT) "
                    "ELSE CAST(? AS BIGINT) END FROM players p WHERE p.user_id = ? AND NOT EXISTS ("
                    "SELECT 1 FROM game_rankings r WHERE r.lang = ? AND r.game_id = ?) ON CONFLICT DO NOTHING "
                    "RETURNING player_id, replay, CASE WHEN EXISTS (SELECT 1 FROM referral_reports f "
                    "WHERE f.friend_uid = ? AND f.settled = 0) THEN 1 ELSE 0 END",
                    l->code, g, s, arrival, l->code, dec(g), s, std::int64_t{kWaiting}, otherLanguage(l->code), g,
                    std::int64_t{kReplayed}, std::int64_t{kRankedElsewhere}, std::int64_t{kReplayed}, user, l->code, g,
                    user);
                if (q.next()) {
                    id = q.integer(0);
                    mark = q.integer(1);
                    referral = q.integer(2);
                }
            }
            if (id == 0) {
                // Nothing stored: which of the three it was.
                std::int64_t closed = 0, known = 0;
                {
                    Query q = db.query("SELECT (SELECT count(*) FROM game_rankings WHERE lang = ? AND game_id = ?), "
                                       "COALESCE((SELECT id FROM players WHERE user_id = ?), 0)",
                                       l->code, g, user);
                    if (q.next()) {
                        closed = q.integer(0);
                        known = q.integer(1);
                    }
                }
                if (closed > 0) return {errorReply(ErrorCode::ScoresClosed, "the game's scores are closed"), {}};
                if (known == 0) return {errorReply(ErrorCode::ScoreOfUnknownPlayer, "unknown player"), {}};
                // A repeated send is answered like the first.
                return {done, boardsAgain(db, l, g, known)};
            }
            if (mark != kReplayed) return {done, {}};
            scoreRanked(db, c, id, s, referral > 0);
            return {done, boardsTake(l, g, id, s, arrival)};
    };
    Reply reply = co_await store(*storage_, std::move(work));
    countOnline(lang, userId.value, reply);
    co_return reply;
}
#pragma GCC diagnostic pop

asio::awaitable<std::optional<std::int64_t>> App::findPlayer(const std::string& userId) {
    if (const auto known = playerIds_.find(userId)) co_return known;
    auto lookup = [userId](Db& db) { return playerId(db, userId); };
    const std::optional<std::int64_t> id = co_await storage_->read(std::move(lookup));
    if (id) playerIds_.keep(userId, *id);
    co_return id;
}

std::string App::rankingJson(Db& db, const Language& lang, std::int64_t gameId) const {
    std::string out = "[";
    // The ranked scores' state written out, not bound: only then do the databases take the
    // index that holds ranked scores only.
    static_assert(kReplayed == 1);
    Query q = db.query(
        "SELECT p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
        "WHERE s.lang = ? AND s.game_id = ? AND s.replay = 1 ORDER BY s.score DESC, s.at_ms, s.player_id LIMIT ?",
        lang.code, gameId, std::int64_t{config_.rankingCap});
    std::int64_t pos = 0;
    while (q.next()) {
        if (pos > 0) out += ',';
        ++pos;
        out += R"({"pos":")" + dec(pos) + R"(","userName":)" + json(q.text(0)).dump() + R"(,"score":")" +
               dec(q.integer(1)) + "\"}";
    }
    out += ']';
    return out;
}

asio::awaitable<Reply> App::scores(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field gameText = field(form, "gameId");
    if (gameText.error) co_return *gameText.error;
    const auto gameId = decimal(gameText.value, std::numeric_limits<std::int32_t>::max());
    if (!gameId) co_return malformed("gameId");
    const std::int64_t end = lang.schedule.endMs(*gameId);
    if (nowMs() < end - config_.finishEarlySeconds * 1000LL) {
        co_return errorReply(ErrorCode::GameNotEnded, "the game has not ended");
    }
    // Waits for the closing of the submission window when asked early.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(serverClock().wallDeadlineMs(end + config_.finishWindowSeconds * 1000LL + 5000 - nowMs()));
    for (;;) {
        if (auto body = lang.rankings.reply(*gameId, lang.schedule.active(nowMs()).timeLeft)) {
            Reply r;
            r.shared = std::move(body);
            co_return r;
        }
        if (*gameId <= lang.closedThrough.load()) {
            // Closed before this server started, or dropped from the cache: no more
            // scores can come, so a read connection computes it.
            if (lang.rankings.claim(*gameId)) {
                std::string text;
                try {
                    // As it was fixed, when an instance closed the game.
                    auto fixed = [this, l = &lang, g = *gameId](Db& db) {
                        Query q = db.query("SELECT scores FROM game_rankings WHERE lang = ? AND game_id = ?", l->code, g);
                        return q.next() ? q.text(0) : rankingJson(db, *l, g);
                    };
                    text = co_await storage_->read(std::move(fixed));
                } catch (const std::exception&) {
                    lang.rankings.release(*gameId);
                    throw;
                }
                lang.rankings.publish(*gameId, std::move(text));
                continue;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            co_return errorReply(ErrorCode::RankingNotReady, "the ranking is not ready");
        }
        auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor);
        timer->expires_at(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
        if (!lang.rankings.wait(*gameId, timer)) continue;
        boost::system::error_code ec;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
}

asio::awaitable<Reply> App::topScores(Language& lang, const Form& form, const Caller&, const std::string&) {
    Field userId = field(form, "userId");
    Field type = field(form, "scoreType");
    for (Field* f : {&userId, &type}) {
        if (f->error) co_return *f->error;
    }
    const auto code = decimal(type.value, 4);
    if (!code || *code < 1) co_return malformed("scoreType");
    const auto period = static_cast<Period>(*code - 1);
    auto board = [l = &lang, user = userId.value, period, count = static_cast<std::size_t>(config_.leaderboardLength)](Db& db) {
        const auto id = playerId(db, user);
        const auto view = l->boards->view(period, periodKey(period, nowMs()), id, count);
        std::string out = R"({"scores":[)";
        std::vector<std::int64_t> ids;
        for (const RankEntry& e : view.top) ids.push_back(e.playerId);
        const auto names = playerNames(db, ids);
        std::int64_t pos = 0;
        for (const RankEntry& e : view.top) {
            const auto it = names.find(e.playerId);
            const std::string name = it != names.end() ? it->second : std::string();
            if (pos > 0) out += ',';
            ++pos;
            out += R"({"pos":")" + dec(pos) + R"(","userName":)" + json(name).dump() + R"(,"score":")" + dec(e.score) + "\"}";
        }
        out += R"(],"rank":")" + dec(view.rank) + R"(","rankScore":")" + dec(view.rankScore) + "\"}";
        return out;
    };
    std::string out = co_await storage_->read(std::move(board));
    co_return jsonReply(status::ok, std::move(out));
}

}  // namespace backend
