// The background jobs: closing games' submission windows, folding their scores into the
// period bests, forgetting old word logs, the online count.
#include "routes/app.h"
#include "routes/forms.h"
#include "routes/players.h"
#include "routes/scores.h"

#include "metrics.h"
#include "round_review.h"
#include "words/play_pace.h"

#include <iostream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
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

namespace {

// Old word logs deleted per storage job.
constexpr int kForgetSlice = 5000;

// Ranked scores a writer job folds into the stored period bests.
constexpr std::int64_t kFoldSlice = 10'000;

// How long before a game's close the first pass of its review reads the logs in.
constexpr std::int64_t kReviewDraftMs = 2000;

}  // namespace

// ---------------------------------------------------------------------------------
// Background loops

void App::start(asio::io_context& io) {
    const std::int64_t now = nowMs();
    if (!redis_) {
        // The boards of this process start from the stored bests, read before any request
        // (on the calling thread: the local file reads inline).
        auto load = [this, now](Db& db) {
            for (auto& l : languages_) {
                auto& boards = static_cast<Leaderboards&>(*l->boards);
                for (int p = 0; p < kPeriodCount; ++p) {
                    const auto period = static_cast<Period>(p);
                    const std::int64_t key = periodKey(period, now);
                    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> rows;
                    Query q = db.query("SELECT player_id, score, at_ms FROM period_best WHERE lang = ? AND period = ? AND pkey = ?",
                                       l->code, std::int64_t{p}, key);
                    while (q.next()) rows.emplace_back(q.integer(0), q.integer(1), q.integer(2));
                    boards.load(period, key, rows);
                }
            }
            // Ranked scores of games not yet folded into the stored bests (the open one, and
            // any whose window closed while the server was down) join the boards here.
            for (auto& l : languages_) {
                Query q = db.query("SELECT game_id, player_id, score, at_ms FROM scores WHERE lang = ? AND game_id > ? "
                                   "AND replay = ?",
                                   l->code, foldedThrough(db, l->code), std::int64_t{kReplayed});
                while (q.next()) boardsTake(l.get(), q.integer(0), q.integer(1), q.integer(2), q.integer(3))();
            }
            return true;
        };
        asio::io_context once;
        asio::co_spawn(once, storage_->read(std::move(load)), [](std::exception_ptr e, bool) {
            if (e) std::rethrow_exception(e);
        });
        once.run();
    }
    for (auto& l : languages_) {
        // Games whose window closed while no server ran take no more scores either.
        l->closedThrough = l->schedule.lastEnded(now - config_.finishWindowSeconds * 1000LL);
        l->reviewWords = std::async(std::launch::async, loadReviewWords, config_.wordListsDir, l->code).share();
        asio::co_spawn(io, closeGames(*l), asio::detached);
    }
    asio::co_spawn(io, countOnline(), asio::detached);
    asio::co_spawn(io, forgetWordLogs(), asio::detached);
}

void App::stop() {
    auth_->stop();
    storage_->stop();
}

asio::awaitable<void> App::closeGames(Language& lang) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // Games closed while no server ran, whose ranked scores are not in the stored period
    // bests yet.
    co_await foldClosedGames(lang, lang.closedThrough.load());
    ReviewDraft draft;
    for (;;) {
        const std::int64_t gameId = lang.closedThrough.load() + 1;
        const std::int64_t closeAt = lang.schedule.endMs(gameId) + config_.finishWindowSeconds * 1000LL;
        // The review's first pass reads the logs in before the close, which then reads only
        // the last ones: clients ask for the ranking from just after the close.
        const bool drafted = draft.gameId == gameId;
        const std::int64_t wait = closeAt - (drafted ? 0 : kReviewDraftMs) - nowMs();
        if (wait > 0) {
            timer.expires_after(std::chrono::milliseconds(std::min<std::int64_t>(serverClock().wallSpanMs(wait), 60'000)));
            boost::system::error_code ec;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            continue;
        }
        if (!drafted && closeAt > nowMs()) {
            co_await draftReview(lang, gameId, draft);
            continue;
        }
        co_await reviewGame(lang, gameId, draft);
        // Every instance closes every game; the first fixes the ranking and the others
        // take it as fixed. The lock waits for the scores being taken, on any instance:
        // the ranking holds each acknowledged score of the game, and none comes after it.
        Language* l = &lang;
        auto fixedHere = std::make_shared<bool>(false);
        Storage::Work work = [this, l, gameId, fixedHere](Db& db) -> Outcome {
                db.lock(gameLockKey(l->code, gameId), true);
                *fixedHere = false;
                std::string text;
                int noLog = 0;
                int noReplay = 0;
                std::vector<std::function<void()>> crossed;
                if (Query q = db.query("SELECT scores FROM game_rankings WHERE lang = ? AND game_id = ?", l->code, gameId);
                    q.next()) {
                    text = q.text(0);
                } else {
                    // A score and its replaying log taken at the same moment on two connections
                    // can each commit without seeing the other; nothing of the game passes
                    // this lock now, so such a score is ranked here.
                    std::vector<std::pair<std::int64_t, std::int64_t>> ranked;
                    {
                        Query q = db.query(
                            "UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND replay = ? AND EXISTS ("
                            "SELECT 1 FROM word_logs w JOIN players p ON p.user_id = w.user_id "
                            "WHERE p.id = scores.player_id AND w.lang = scores.lang AND w.game_id = ? "
                            "AND w.replay_score = scores.score) AND NOT EXISTS (SELECT 1 FROM scores o WHERE "
                            "o.lang = ? AND o.game_id = scores.game_id AND o.player_id = scores.player_id "
                            "AND o.replay = ?) RETURNING player_id, score, at_ms",
                            std::int64_t{kReplayed}, l->code, gameId, std::int64_t{kWaiting}, dec(gameId),
                            otherLanguage(l->code), std::int64_t{kReplayed});
                        while (q.next()) {
                            crossed.push_back(boardsTake(l, gameId, q.integer(0), q.integer(1), q.integer(2)));
                            ranked.emplace_back(q.integer(0), q.integer(1));
                        }
                    }
                    for (const auto& [player, score] : ranked) scoreRanked(db, config_, player, score);
                    // Scores still waiting for a word log that replays are left out, marked by why.
                    noReplay = db.exec(
                        "UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND replay = ? AND EXISTS ("
                        "SELECT 1 FROM word_logs w JOIN players p ON p.user_id = w.user_id "
                        "WHERE p.id = scores.player_id AND w.lang = scores.lang AND w.game_id = ?)",
                        std::int64_t{kNoReplay}, l->code, gameId, std::int64_t{kWaiting}, dec(gameId));
                    noLog = db.exec("UPDATE scores SET replay = ? WHERE lang = ? AND game_id = ? AND replay = ?",
                                    std::int64_t{kNoWordLog}, l->code, gameId, std::int64_t{kWaiting});
                    text = rankingJson(db, *l, gameId);
                    db.exec("INSERT INTO game_rankings (lang, game_id, scores, closed_at) VALUES (?, ?, ?, ?)", l->code,
                            gameId, text, nowMs());
                    *fixedHere = true;
                }
                return {ok(json::object()), [l, gameId, noLog, noReplay, crossed = std::move(crossed),
                                             text = std::move(text)]() mutable {
                            for (const auto& take : crossed) take();
                            l->rankings.publish(gameId, std::move(text));
                            std::int64_t seen = l->closedThrough.load();
                            while (seen < gameId && !l->closedThrough.compare_exchange_weak(seen, gameId)) {
                            }
                            if (noLog + noReplay == 0) return;
                            l->leftOutNoLog += noLog;
                            l->leftOutNoReplay += noReplay;
                            std::cerr << "qor-server: game " << gameId << " (" << l->code << "): " << noLog + noReplay
                                      << " scores left out of the ranking, " << noLog << " without a word log and "
                                      << noReplay << " whose word log does not replay; since the start "
                                      << l->leftOutNoLog + l->leftOutNoReplay << '\n';
                        }};
        };
        const Reply r = co_await store(*storage_, std::move(work));
        if (r.status == status::ok) {
            metrics::gameClosed(static_cast<double>(nowMs() - closeAt) / 1000);
            // Whichever instance fixed the ranking stores the bests; one that died on the way
            // leaves its game to the next closing.
            co_await foldClosedGames(lang, gameId - 1);
            if (*fixedHere) co_await foldGame(lang, gameId);
        } else {
            timer.expires_after(std::chrono::seconds(1));
            boost::system::error_code ec;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
        }
    }
}

asio::awaitable<void> App::foldClosedGames(Language& lang, std::int64_t through) {
    Language* l = &lang;
    std::vector<std::int64_t> games;
    Storage::Work work = [l, through, &games](Db& db) -> Outcome {
        games.clear();
        Query q = db.query("SELECT DISTINCT game_id FROM scores WHERE lang = ? AND game_id > ? AND game_id <= ? "
                           "AND replay = ? ORDER BY game_id",
                           l->code, foldedThrough(db, l->code), through, std::int64_t{kReplayed});
        while (q.next()) games.push_back(q.integer(0));
        return {ok(json::object()), {}};
    };
    const Reply r = co_await store(*storage_, std::move(work));
    if (r.status != status::ok) co_return;
    for (const std::int64_t g : games) co_await foldGame(lang, g);
}

asio::awaitable<void> App::foldGame(Language& lang, std::int64_t gameId) {
    // In slices of players, so that the storage's other work never waits long behind it.
    // A slice done twice changes nothing: a best is only replaced by a higher score.
    Language* l = &lang;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (std::optional<std::int64_t> after = -1; after;) {
        std::optional<std::int64_t> upTo;
        Storage::Work work = [l, gameId, from = *after, &upTo](Db& db) -> Outcome {
            {
                Query q = db.query("SELECT player_id FROM scores WHERE lang = ? AND game_id = ? AND player_id > ? "
                                   "ORDER BY player_id LIMIT 1 OFFSET ?",
                                   l->code, gameId, from, kFoldSlice - 1);
                upTo = q.next() ? std::optional<std::int64_t>(q.integer(0)) : std::nullopt;
            }
            const std::int64_t endMs = l->schedule.endMs(gameId);
            for (int p = 0; p < kPeriodCount; ++p) {
                db.exec("INSERT INTO period_best (lang, period, pkey, player_id, score, at_ms) "
                        "SELECT lang, CAST(? AS BIGINT), CAST(? AS BIGINT), player_id, score, at_ms FROM scores "
                        "WHERE lang = ? AND game_id = ? AND replay = ? AND player_id > ? AND player_id <= ? "
                        "ON CONFLICT (lang, period, pkey, player_id) DO UPDATE SET score = excluded.score, "
                        "at_ms = excluded.at_ms WHERE excluded.score > period_best.score",
                        std::int64_t{p}, periodKey(static_cast<Period>(p), endMs), l->code, gameId,
                        std::int64_t{kReplayed}, from, upTo.value_or(std::numeric_limits<std::int64_t>::max()));
            }
            if (!upTo) {
                db.exec("INSERT INTO period_folds (lang, game_id) VALUES (?, ?) ON CONFLICT (lang) DO UPDATE SET "
                        "game_id = CASE WHEN excluded.game_id > period_folds.game_id THEN excluded.game_id "
                        "ELSE period_folds.game_id END",
                        l->code, gameId);
            }
            return {ok(json::object()), {}};
        };
        const Reply r = co_await store(*storage_, std::move(work));
        if (r.status == status::ok) {
            after = upTo;
            continue;
        }
        timer.expires_after(std::chrono::seconds(1));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

asio::awaitable<void> App::forgetWordLogs() {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        // In slices, so that the storage's other work never waits long behind it; every
        // instance does it, each slice is whatever is left.
        const std::int64_t before = nowMs() / 1000 - std::int64_t{config_.wordLogDays} * 86'400;
        for (int removed = kForgetSlice; removed == kForgetSlice;) {
            Storage::Work work = [before, &removed](Db& db) -> Outcome {
                removed = db.exec("DELETE FROM word_logs WHERE id IN (SELECT id FROM word_logs WHERE at < ? LIMIT ?)",
                                  before, std::int64_t{kForgetSlice});
                return {ok(json::object()), {}};
            };
            const Reply r = co_await store(*storage_, std::move(work));
            if (r.status != status::ok) break;
        }
        timer.expires_after(std::chrono::hours(1));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

asio::awaitable<void> App::countOnline() {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    bool redisDown = false;
    for (bool first = true;; first = false) {
        // Redis's boards are looked at once at the start, then every few seconds.
        if (!first) {
            timer.expires_after(std::chrono::seconds(5));
            boost::system::error_code ec;
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
        }
        const std::int64_t now = nowMs();
        const std::int64_t window = config_.onlineWindowSeconds * 1000LL;
        if (!languages_[0]->redisBoards) {
            for (auto& l : languages_) l->online.recount(now, window);
            continue;
        }
        std::vector<std::vector<std::pair<std::string, std::int64_t>>> seen;
        std::vector<RedisBoards*> boards;
        for (auto& l : languages_) {
            seen.push_back(l->online.takeSeen());
            boards.push_back(l->redisBoards);
        }
        auto job = [this, seen = std::move(seen), boards, now, window](Db& db) {
            if (keepBoards(db, *redis_, boards, now)) {
                std::cerr << "qor-server: the leaderboards were rebuilt in Redis from the database\n";
            }
            std::vector<std::int64_t> counts;
            for (std::size_t i = 0; i < languages_.size(); ++i) {
                counts.push_back(backend::countOnline(*redis_, languages_[i]->code, seen[i], now, window));
            }
            return counts;
        };
        try {
            const std::vector<std::int64_t> counts = co_await storage_->read(std::move(job));
            for (std::size_t i = 0; i < counts.size(); ++i) languages_[i]->online.set(counts[i]);
            if (redisDown) std::cerr << "qor-server: Redis answers again\n";
            redisDown = false;
        } catch (const std::exception& e) {
            if (!redisDown) std::cerr << "qor-server: " << logLine(e.what()) << '\n';
            redisDown = true;
        }
    }
}

}  // namespace backend
