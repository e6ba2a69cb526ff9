// The game server's routes: the envelope (entry script per language, route in "r",
// the encrypted form; dispatch.cpp), and each route's work against the schedule, the
// leaderboards and the storage, by area (game.cpp, profile.cpp, word_log.cpp), beside the
// background jobs (jobs.cpp). The authentication service's, the advertising network's and
// the links' routes go to their modules.
//
// A route that acts for a player runs only for the ID token of the player its form
// names; a score enters the rankings only once that player's word log of the game
// replays to it (with the jokers the player spent in the game), and in one language per
// game slot. Only ranked scores count in a player's statistics and for referrals.
#pragma once

#include <array>
#include <future>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "ads/network.h"
#include "auth/service.h"
#include "change_reply.h"
#include "config.h"
#include "content.h"
#include "http_server.h"
#include "links/service.h"
#include "ranking.h"
#include "redis_ranking.h"
#include "round_review.h"
#include "routes/online_counter.h"
#include "routes/player_ids.h"
#include "schedule.h"
#include "sec.h"
#include "storage.h"
#include "words/word_digest.h"
#include "words/word_finder.h"

namespace backend {

inline constexpr std::size_t kMaxBody = 64 * 1024;
inline constexpr std::size_t kMaxWordLogBody = 256 * 1024;
inline constexpr std::string_view kWordLogPath = "/log/words";
// Served only while the test clock runs: GET reads it, POST {"advanceMs": N} moves it.
inline constexpr std::string_view kTestClockPath = "/test/clock";

struct Language {
    Language(std::string c, const Schedule& s, GameContent g) : code(std::move(c)), schedule(s), content(std::move(g)) {}
    std::string code;
    Schedule schedule;
    GameContent content;
    // In this process (SQLite), or in Redis (redisBoards set).
    std::unique_ptr<Boards> boards;
    RedisBoards* redisBoards = nullptr;
    RankingCache rankings;
    OnlineCounter online;
    // The words of the language, for the replay of word logs.
    words::DigestSet dictionary;
    // The plain word list of the round's review, read in the background at the start.
    std::shared_future<std::shared_ptr<const words::WordFinder>> reviewWords;
    // Scores left out of the rankings since the start: without a word log, or with one
    // that does not replay.
    std::atomic<std::int64_t> leftOutNoLog{0};
    std::atomic<std::int64_t> leftOutNoReplay{0};
    // Last game whose ranking this instance has published; the database's
    // game_rankings table says which games are closed for every instance.
    std::atomic<std::int64_t> closedThrough{-1};
};

namespace play {
class Files;
}

class App final : public RequestHandler {
public:
    // The storage is SQLite's or PostgreSQL's (main.cpp chooses); with `redis` the
    // leaderboards and the online count live in Redis, shared by every instance, and
    // without it in this process.
    App(Config config, std::array<GameContent, 2> contents, std::unique_ptr<Storage> storage,
        std::optional<RedisAddress> redis);
    ~App() override;

    // Loads the rank indexes and starts the closing of games' submission windows and
    // the online count.
    void start(boost::asio::io_context& io);
    void stop();
    // The port the server listens on (it may have been asked for any free one).
    void setListeningPort(std::uint16_t port) { auth_->setListeningPort(port); }
    // For routes that act for a player: who an ID token stands for.
    [[nodiscard]] const auth::Service& auth() const { return *auth_; }

    // `authorization` is the request's "Authorization" header ("" when it has none).
    [[nodiscard]] boost::asio::awaitable<Reply> handle(boost::beast::http::verb method, std::string_view target,
                                                       std::string body, std::string remote,
                                                       std::string authorization) override;
    // The browser build's files under /play/, answered before any route.
    [[nodiscard]] std::optional<Reply> file(std::string_view path, std::string_view acceptEncoding,
                                            std::string_view ifNoneMatch) override;
    [[nodiscard]] std::size_t bodyLimit(std::string_view target) const override;
    // The refusal of a body over that limit, in the form of the route's own errors.
    [[nodiscard]] Reply tooLarge(std::string_view target) const override;
    // The authentication service's queries may carry a reset code: its path only.
    [[nodiscard]] std::string_view loggedTarget(std::string_view target) const override;

    // The online count of each language, as metrics lines.
    void writeOnlineCounts(std::string& out) const;

private:
    using Form = nlohmann::json;
    // The user whose valid ID token the request carries; none without one.
    using Caller = std::optional<std::string>;
    // remote: the client's address, for the limits per address.
    using Handler = boost::asio::awaitable<Reply> (App::*)(Language&, const Form&, const Caller&, const std::string&);

    boost::asio::awaitable<Reply> dispatch(boost::beast::http::verb method, std::string_view target, std::string body,
                                           const Caller& caller, const std::string& remote);
    // A route of the entry script, after the check of who it acts for (a second coroutine:
    // the check inside dispatch trips a false -Wmismatched-new-delete of g++ 12).
    boost::asio::awaitable<Reply> runRoute(Handler handler, bool actsForPlayer, bool jokerRoute, Language& lang,
                                           const Form& form, const Caller& caller, const std::string& remote);

    boost::asio::awaitable<Reply> getActiveGame(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> getGameServerInfo(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    // Reads its own form, without a JSON tree: the busiest route with the word log.
    boost::asio::awaitable<Reply> finish(Language& lang, std::string_view body, const Caller& caller);
    boost::asio::awaitable<Reply> scores(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> topScores(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> registerUser(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> getUser(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    // The statistics screen's numbers (player_stats.h).
    boost::asio::awaitable<Reply> getStats(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> updateUser(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> useJoker(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    boost::asio::awaitable<Reply> getJokerPack(Language& lang, const Form& form, const Caller& caller,
                                        const std::string& remote);
    // The account whose ID token the form's "idToken" holds, or the error reply.
    [[nodiscard]] std::optional<Reply> tokenOwner(const Form& form, std::string& uid) const;
    // The storage's work of the two kinds of pack.
    [[nodiscard]] Storage::Work videoPackWork(std::string user, std::string trans, Caller caller) const;
    [[nodiscard]] Storage::Work referralWork(std::string referrer, std::string device, std::string friendUid,
                                             std::string address) const;
    boost::asio::awaitable<Reply> wordLog(std::string_view body, const Caller& caller);
    [[nodiscard]] static Reply testClock(boost::beast::http::verb method, std::string_view body);
    // The player's id, kept once found (off the writer): it never changes once made.
    boost::asio::awaitable<std::optional<std::int64_t>> findPlayer(const std::string& userId);

    boost::asio::awaitable<void> closeGames(Language& lang);
    // A game's review as far as it has been read.
    struct ReviewDraft {
        std::int64_t gameId = -1;
        std::string best;
        PlayersWords players;
    };
    // The first pass of a game's review, before its window closes (round_review.cpp).
    boost::asio::awaitable<void> draftReview(Language& lang, std::int64_t gameId, ReviewDraft& draft);
    // Sets the round's review of a game whose window has closed, before its ranking is
    // published: the draft and the logs since.
    boost::asio::awaitable<void> reviewGame(Language& lang, std::int64_t gameId, ReviewDraft& draft);
    // One pass, run on the review's thread.
    boost::asio::awaitable<void> reviewPass(Language* lang, std::int64_t gameId, ReviewDraft* draft, bool closing,
                                            bool* failed);
    // Puts a closed game's ranked scores into the stored period bests.
    boost::asio::awaitable<void> foldGame(Language& lang, std::int64_t gameId);
    // Folds the games through `through` with ranked scores not folded yet.
    boost::asio::awaitable<void> foldClosedGames(Language& lang, std::int64_t through);
    boost::asio::awaitable<void> countOnline();
    static void countOnline(Language& lang, const Form& form, const Reply& reply);
    static void countOnline(Language& lang, const std::string& userId, const Reply& reply);
    boost::asio::awaitable<void> forgetWordLogs();
    [[nodiscard]] std::string rankingJson(Db& db, const Language& lang, std::int64_t gameId) const;
    [[nodiscard]] Language* language(std::string_view code);

    Config config_;
    FormKey key_;
    std::optional<RedisAddress> redis_;
    std::array<std::unique_ptr<Language>, 2> languages_;
    // Declared before the storage, so that they outlive its last jobs.
    std::unique_ptr<auth::Service> auth_;
    std::unique_ptr<links::Service> links_;
    std::unique_ptr<ads::Network> ads_;
    std::unique_ptr<Storage> storage_;
    // The round reviews' reads; declared after the storage, so that it stops first.
    boost::asio::thread_pool reviewThread_{1};
    PlayerIds playerIds_;
    std::unique_ptr<play::Files> playFiles_;
};

// The key that orders a game's score takings (shared) against its closing (exclusive).
[[nodiscard]] std::int64_t gameLockKey(std::string_view lang, std::int64_t gameId);

}  // namespace backend
