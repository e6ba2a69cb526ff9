// qor-loadgen: plays N simulated players of one language through the end of an online
// game against a running game server. Each player signs up, registers and fetches the
// active game (so its clock for the game's end is the client's: fetch time plus the whole
// seconds left); after its end it sends "game/finish" and the game's word log, each at its
// own random moment in the 5 s after the end, with its ID token as the client does, and
// asks for "game/scores" 10 s after it. The games are played from the game's letters by
// players of the crowd's skills, so each score is one its word log replays to. The load
// is open-loop: every request leaves when it is due whatever the replies so far, and its
// latency counts from that moment.
//
// Connections: in the keep-alive mode each player keeps one connection for its game's
// end; in the per-request mode every request opens a connection and closes it, as a
// phone does, so a crowd far above the file limit fits (a request waits for a free
// descriptor when the generator has none, and the wait counts). Against a loopback server the
// players come from many loopback addresses, as phones come from many: from one address
// the kernel's search for a free port of each new connection grows with the ports in
// use, which stalled the generator itself at 19,000 players.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "crowd_play.h"
#include "platform/json_parse.h"
#include "platform/json_record.h"
#include "sec.h"
#include "sim_http.h"
#include "words/word_digest.h"

#ifndef QOR_RESOURCES_DIR
#define QOR_RESOURCES_DIR "resources"
#endif
#ifndef QOR_WORDLISTS_DIR
#define QOR_WORDLISTS_DIR "wordlists"
#endif

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto tuple = asio::as_tuple(asio::use_awaitable);

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8470;
    std::string lang = "en";
    int players = 10000;
    std::string passphrase;
    std::string config = std::string(QOR_RESOURCES_DIR) + "/deployment.json";
    int serverPid = 0;
    int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 4u, 8u));
    int setupConcurrency = 200;
    double finishSpread = 5.0;
    double scoresAt = 10.0;
    int maxWait = 200;  // Longest wait for the game's end, in seconds
    std::string wordLists = QOR_WORDLISTS_DIR;
    int games = 64;  // Different games played, handed out to the players in turn
    bool perRequest = false;
    int sources = 100;  // Loopback source addresses (loopback servers only)
};

const char* const kUsage =
    "Usage: qor-loadgen [options]\n"
    "Plays simulated players through the end of one online game against a running server.\n\n"
    "  --host ADDR        server address (default 127.0.0.1)\n"
    "  --port P           server port (default 8470)\n"
    "  --lang tr|en       language (default en)\n"
    "  --players N        simulated players (default 10000)\n"
    "  --config FILE      settings file holding the request passphrase\n"
    "  --passphrase TEXT  the request passphrase (instead of --config)\n"
    "  --server-pid PID   report the server's peak memory from /proc\n"
    "  --threads N        load generator threads (default: one per core, 4 to 8)\n"
    "  --setup N          registrations in flight during setup (default 200)\n"
    "  --max-wait S       longest wait for the game's end (default 200)\n"
    "  --word-lists DIR   folder of the plain word lists the games are played from\n"
    "  --games N          different games played from the game's letters (default 64)\n"
    "  --connections keep-alive|per-request\n"
    "                     one connection per player, or one per request (default keep-alive)\n"
    "  --sources N        loopback addresses the players come from (default 100)\n"
    "  --help             show this text\n";


struct Stats {
    std::mutex mutex;
    std::vector<double> latencyMs;
    int errors = 0;
    std::vector<std::string> samples;
    Clock::time_point first = Clock::time_point::max(), last = Clock::time_point::min();

    void add(Clock::time_point due, Clock::time_point done, bool ok, const std::string& why) {
        std::lock_guard lock(mutex);
        latencyMs.push_back(std::chrono::duration<double, std::milli>(done - due).count());
        first = std::min(first, due);
        last = std::max(last, done);
        if (!ok) {
            ++errors;
            if (samples.size() < 5) samples.push_back(why);
        }
    }
    void report(const char* name) {
        std::lock_guard lock(mutex);
        std::sort(latencyMs.begin(), latencyMs.end());
        const auto pct = [&](double p) {
            if (latencyMs.empty()) return 0.0;
            const auto i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(latencyMs.size() - 1) + 0.5);
            return latencyMs[std::min(i, latencyMs.size() - 1)];
        };
        const double span = std::chrono::duration<double>(last - first).count();
        std::printf("%-18s requests %zu  errors %d  throughput %.0f/s over %.2f s\n", name, latencyMs.size(), errors,
                    span > 0 ? static_cast<double>(latencyMs.size()) / span : 0.0, span);
        std::printf("%-18s latency ms  p50 %.2f  p90 %.2f  p99 %.2f  p99.9 %.2f  max %.2f\n", name, pct(50), pct(90),
                    pct(99), pct(99.9), latencyMs.empty() ? 0.0 : latencyMs.back());
        for (const auto& s : samples) std::printf("%-18s error: %s\n", name, s.c_str());
    }
};

// The generator's own descriptors, per request: a request that would pass the file limit
// waits for a connection to close, and the wait is part of its latency. Without it a slow
// server turned into the generator's "too many open files" instead of a latency.
class Descriptors {
public:
    explicit Descriptors(long free) : free_(free) {}
    asio::awaitable<void> take() {
        if (free_.fetch_sub(1) > 0) co_return;
        const auto since = Clock::now();
        asio::steady_timer timer(co_await asio::this_coro::executor);
        do {
            free_.fetch_add(1);
            timer.expires_after(std::chrono::microseconds(500));
            co_await timer.async_wait(asio::use_awaitable);
        } while (free_.fetch_sub(1) <= 0);
        ++waited_;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
        for (long m = longest_; ms > m && !longest_.compare_exchange_weak(m, ms);) {
        }
    }
    void give() { free_.fetch_add(1); }
    void report() const {
        if (waited_ > 0) {
            std::printf("%ld requests waited for a free descriptor of the generator's, up to %ld ms\n", waited_.load(),
                        longest_.load());
        }
    }

private:
    std::atomic<long> free_;
    std::atomic<long> waited_{0};
    std::atomic<long> longest_{0};
};

struct Player {
    sim::Identity who;
    std::string finishBody;
    std::string logBody;
    std::string scoresBody;
    std::int64_t gameId = -1;
    Clock::time_point end;  // The player's own idea of the game's end
    std::shared_ptr<sim::Connection> conn;
};

// A decimal number as the server sends it; none for anything else.
std::optional<std::int64_t> number(const std::string& text) {
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// The loopback address the i-th player comes from: 127.1.x.y, spread over `sources`;
// unspecified (the kernel's choice) for a server elsewhere or no sources.
asio::ip::address sourceFor(std::size_t i, const Options& o, const tcp::endpoint& server) {
    if (o.sources == 0 || !server.address().is_loopback() || !server.address().is_v4()) return {};
    const auto k = static_cast<unsigned>(i % static_cast<std::size_t>(o.sources));
    return asio::ip::make_address_v4(asio::ip::address_v4::bytes_type{127, 1, static_cast<unsigned char>(k / 250),
                                                                      static_cast<unsigned char>(k % 250 + 1)});
}

// One event loop per thread, each player's requests on one of them: no strands, and no
// queue that all threads take their work from.
class Loops {
public:
    explicit Loops(int threads) {
        for (int i = 0; i < threads; ++i) {
            contexts_.push_back(std::make_unique<asio::io_context>(1));
            guards_.emplace_back(contexts_.back()->get_executor());
        }
        for (auto& c : contexts_) threads_.emplace_back([ctx = c.get()] { ctx->run(); });
    }
    Loops(const Loops&) = delete;
    Loops& operator=(const Loops&) = delete;
    ~Loops() { stop(); }
    [[nodiscard]] asio::any_io_executor executor(std::size_t i) const {
        return contexts_[i % contexts_.size()]->get_executor();
    }
    void stop() {
        guards_.clear();
        for (auto& c : contexts_) c->stop();
        for (auto& t : threads_) {
            if (t.joinable()) t.join();
        }
    }

private:
    std::vector<std::unique_ptr<asio::io_context>> contexts_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
    std::vector<std::thread> threads_;
};

std::optional<std::int64_t> peakRssKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return std::nullopt;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::cerr << "option " << a << " needs a value\n";
            return std::nullopt;
        }
        const std::string v = argv[++i];
        try {
            if (a == "--host") o.host = v;
            else if (a == "--port") o.port = static_cast<std::uint16_t>(std::stoi(v));
            else if (a == "--lang") o.lang = v;
            else if (a == "--players") o.players = std::stoi(v);
            else if (a == "--config") o.config = v;
            else if (a == "--passphrase") o.passphrase = v;
            else if (a == "--server-pid") o.serverPid = std::stoi(v);
            else if (a == "--threads") o.threads = std::stoi(v);
            else if (a == "--setup") o.setupConcurrency = std::stoi(v);
            else if (a == "--max-wait") o.maxWait = std::stoi(v);
            else if (a == "--word-lists") o.wordLists = v;
            else if (a == "--games") o.games = std::stoi(v);
            else if (a == "--sources") o.sources = std::stoi(v);
            else if (a == "--connections" && (v == "keep-alive" || v == "per-request")) o.perRequest = v == "per-request";
            else {
                std::cerr << "unknown option " << a << "\n" << kUsage;
                return std::nullopt;
            }
        } catch (const std::exception&) {
            std::cerr << "bad value for " << a << ": " << v << '\n';
            return std::nullopt;
        }
    }
    if (o.lang != "tr" && o.lang != "en") {
        std::cerr << "--lang is tr or en\n";
        return std::nullopt;
    }
    if (o.players < 1 || o.threads < 1 || o.setupConcurrency < 1 || o.games < 1 || o.sources < 0 ||
        o.sources > 250 * 250) {
        std::cerr << "--players, --threads, --setup and --games must be positive, --sources within 0..62500\n";
        return std::nullopt;
    }
    if (o.passphrase.empty()) {
        std::string why;
        const auto j = sim::readSettings(o.config, why);
        o.passphrase = engine::jsonText(j, "requestPassphrase");
        if (o.passphrase.empty()) {
            std::cerr << "no request passphrase in " << o.config << (why.empty() ? "" : ": " + why) << '\n';
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parse(argc, argv);
    if (!parsed) return 2;
    const Options opt = *parsed;
    const FormKey key = formKey(opt.passphrase);
    // A player's connection is a descriptor: take all the file limit allows, and keep a
    // few for the generator's own files and event loops.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) files.rlim_cur = 1024;
    Descriptors descriptors(static_cast<long>(std::min<rlim_t>(files.rlim_cur, 1L << 30)) - 64);
    boost::system::error_code ec;
    const tcp::endpoint server(asio::ip::make_address(opt.host, ec), opt.port);
    if (ec) {
        std::cerr << "bad address " << opt.host << '\n';
        return 2;
    }
    const std::string base = "/" + opt.lang + "/index.php?r=";

    Loops loops(opt.threads);

    std::vector<Player> players(static_cast<std::size_t>(opt.players));
    std::mt19937_64 rng(std::random_device{}());

    // Setup: every player signs up at the authentication service (the game server
    // registers only the ids it issued), registers and fetches the active game, a few
    // hundred at a time. Not measured against the targets.
    Stats setup;
    std::string letters;  // The game's, as the first player fetched them
    std::atomic<std::size_t> next{0};
    std::atomic<int> running{opt.setupConcurrency};
    const auto setupStart = Clock::now();
    for (int w = 0; w < opt.setupConcurrency; ++w) {
        asio::co_spawn(
            loops.executor(static_cast<std::size_t>(w)),
            [&, w]() -> asio::awaitable<void> {
                sim::Connection c(co_await asio::this_coro::executor, sourceFor(static_cast<std::size_t>(w), opt, server),
                                  !opt.perRequest);
                for (std::size_t i; (i = next++) < players.size();) {
                    Player& p = players[i];
                    const auto t0 = Clock::now();
                    // Arguments are locals: g++ 12 mishandles some temporaries in a co_await.
                    const std::string signUp = "/auth/v1/signUp";
                    const std::string empty = "{}";
                    sim::Result r = co_await sim::exchange(c, server, "POST", signUp, empty);
                    std::string why;
                    bool ok = sim::good(r, why) &&
                              p.who.takeSession(engine::parseJson(r.body, engine::JsonShape::Object).value);
                    if (ok) {
                        const std::string target = base + "profile/register";
                        const std::string body = encodeForm({{"userId", p.who.userId}, {"buildVersion", "1000000"}}, key);
                        r = co_await sim::exchange(c, server, "POST", target, body, p.who.idToken);
                        ok = sim::good(r, why);
                    }
                    if (ok) {
                        const auto fetched = Clock::now();
                        const std::string active = base + "game/getActiveGame";
                        const std::string none;
                        r = co_await sim::exchange(c, server, "GET", active, none);
                        ok = sim::good(r, why);
                        const auto j = engine::parseJson(r.body, engine::JsonShape::Object).value;
                        if (ok && j.contains("gameInfo")) {
                            const auto& g = j["gameInfo"];
                            const auto gameId = number(engine::jsonText(g, "gameId"));
                            const auto timeLeft = number(engine::jsonText(g, "timeLeft"));
                            if (gameId && timeLeft) {
                                p.gameId = *gameId;
                                p.end = fetched + std::chrono::seconds(*timeLeft);
                                if (i == 0) letters = engine::jsonText(g, "data");
                            } else {
                                ok = false;
                                why = "active game without a game id and time left: " + r.body.substr(0, 120);
                            }
                        }
                    }
                    setup.add(t0, Clock::now(), ok, why);
                }
                --running;
            },
            asio::detached);
    }
    while (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("setup: %d players registered in %.2f s\n", opt.players,
                std::chrono::duration<double>(Clock::now() - setupStart).count());
    setup.report("setup");

    // Every player must be in the same game, still to end.
    const std::int64_t gameId = players.front().gameId;
    const auto latestEnd = std::max_element(players.begin(), players.end(), [](const Player& a, const Player& b) {
                               return a.end < b.end;
                           })->end;
    const bool sameGame = std::all_of(players.begin(), players.end(), [&](const Player& p) { return p.gameId == gameId; });
    const auto wait = std::chrono::duration<double>(latestEnd - Clock::now()).count();
    if (gameId < 0 || !sameGame || setup.errors > 0) {
        std::cerr << "setup failed: the players are not all in one game (start the server with --epoch so the game "
                     "runs through the setup)\n";
        loops.stop();
        return 1;
    }
    if (wait > opt.maxWait) {
        std::cerr << "game " << gameId << " ends in " << wait << " s, more than --max-wait\n";
        loops.stop();
        return 1;
    }
    std::printf("game %lld ends in about %.1f s; %d players will finish it\n", static_cast<long long>(gameId), wait,
                opt.players);

    // The games the players play, from the game's letters, as the crowd plays them.
    const words::LetterTable& table = words::letterTable(opt.lang);
    std::ifstream list(words::plainWordListPath(opt.wordLists, opt.lang));
    const words::WordFinder finder(table, list, 8);
    if (finder.empty()) {
        std::cerr << "no words in " << words::plainWordListPath(opt.wordLists, opt.lang) << " (build qor-wordlists)\n";
        loops.stop();
        return 2;
    }
    std::vector<crowd::PlayedGame> games;
    for (int g = 0; g < opt.games; ++g) {
        games.push_back(crowd::playGame(finder, table, letters, 150, crowd::drawSkill(rng), rng));
        std::stable_sort(games.back().log.words.begin(), games.back().log.words.end(),
                         [](const WordInfo& a, const WordInfo& b) { return a.pts > b.pts; });
    }

    // Bodies are encrypted ahead, as a client's form is ready before it is sent.
    std::uniform_real_distribution<double> spread(0.0, opt.finishSpread);
    Stats finish, logs, scores;
    std::atomic<int> pending{opt.players * 3};
    const auto giveUpAt = latestEnd + std::chrono::seconds(static_cast<int>(opt.finishSpread + opt.scoresAt) + 60);
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = players[i];
        crowd::PlayedGame game = games[i % games.size()];
        game.log.user_id = p.who.userId;
        game.log.game_id = std::to_string(gameId);
        game.log.app_version = 1000000;
        game.log.lang = opt.lang;
        game.log.dic_version = opt.lang == "tr" ? words::kWordFileVersionTR : words::kWordFileVersionEN;
        p.finishBody = encodeForm(
            {{"userId", p.who.userId}, {"score", std::to_string(game.score)}, {"gameId", std::to_string(gameId)}}, key);
        p.logBody = encodeForm({{"data", engine::toJsonText(game.log)}}, key);
        p.scoresBody = encodeForm({{"gameId", std::to_string(gameId)}}, key);
        const auto after = [&](double seconds) {
            return p.end + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6));
        };
        const asio::any_io_executor ex = loops.executor(i);
        p.conn = std::make_shared<sim::Connection>(ex, sourceFor(i, opt, server), !opt.perRequest);
        enum class Kind { Finish, Log, Scores };
        for (const Kind kind : {Kind::Finish, Kind::Log, Kind::Scores}) {
            const auto due = kind == Kind::Scores ? after(opt.scoresAt) : after(spread(rng));
            asio::co_spawn(
                ex,
                [&, kind, due]() -> asio::awaitable<void> {
                    asio::steady_timer timer(co_await asio::this_coro::executor, due);
                    co_await timer.async_wait(tuple);
                    // A connection still busy with another request is not waited for; per
                    // request, each has a connection of its own anyway.
                    std::shared_ptr<sim::Connection> c = p.conn;
                    if (opt.perRequest) co_await descriptors.take();
                    if (c->busy || opt.perRequest)
                        c = std::make_shared<sim::Connection>(co_await asio::this_coro::executor, c->source, c->keepAlive);
                    const std::string target = kind == Kind::Finish ? base + "game/finish"
                                               : kind == Kind::Log  ? std::string("/log/words")
                                                                    : base + "game/scores";
                    const std::string& body = kind == Kind::Finish ? p.finishBody : kind == Kind::Log ? p.logBody : p.scoresBody;
                    const std::string token = kind == Kind::Scores ? std::string() : p.who.idToken;
                    // Of a ranking, its start and any error code in it are what is checked.
                    c->bodyKept = kind == Kind::Scores ? 4096 : std::string::npos;
                    const sim::Result r = co_await sim::exchange(*c, server, "POST", target, body, token);
                    if (opt.perRequest) {
                        boost::system::error_code ignored;
                        c->socket.close(ignored);
                        descriptors.give();
                    }
                    std::string why;
                    bool ok = sim::good(r, why);
                    if (ok && kind == Kind::Scores && r.body.rfind("{\"scores\":[", 0) != 0) {
                        ok = false;
                        why = "no scores list";
                    }
                    (kind == Kind::Finish ? finish : kind == Kind::Log ? logs : scores).add(due, Clock::now(), ok, why);
                    --pending;
                },
                asio::detached);
        }
    }
    while (pending > 0 && Clock::now() < giveUpAt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int unanswered = pending.load();
    for (Player& p : players) p.conn.reset();
    loops.stop();

    std::printf("players %d, language %s, game %lld\n", opt.players, opt.lang.c_str(), static_cast<long long>(gameId));
    finish.report("game/finish");
    logs.report("word log");
    scores.report("game/scores");
    descriptors.report();
    if (opt.serverPid > 0) {
        if (const auto kib = peakRssKiB(opt.serverPid)) {
            std::printf("server peak RSS %.1f MiB (VmHWM of pid %d)\n", static_cast<double>(*kib) / 1024.0, opt.serverPid);
        }
    }
    if (unanswered > 0) std::printf("%d requests got no reply within a minute\n", unanswered);
    return finish.errors + logs.errors + scores.errors + unanswered == 0 ? 0 : 1;
}
