// qor-crowd: a crowd of simulated players who take part in every online game of the
// schedule, so that no round is ever empty. Each signs up, fetches the active game the
// way the client does (joins with 16 to 149 s left, else waits for the next), plays it
// from the game's letter sequence with a skill of its own, and after the game's end
// sends "game/finish" and the word log, each after a random 0 to 5 s, as the client does,
// with its ID token (kept fresh from its refresh token).
// Waits are the server's seconds: with --clock-rate R the crowd keeps to a server that
// runs R times faster; with --test-clock it reads the time of a server whose clock a test
// moves.
#include "crowd_play.h"

#include "sec.h"
#include "sim_http.h"
#include "platform/json_parse.h"
#include "platform/json_record.h"
#include "words/word_digest.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef QOR_RESOURCES_DIR
// Used when the build does not define the folder itself; the relative path is then looked up from
// the working directory.
#define QOR_RESOURCES_DIR "resources"
#endif
#ifndef QOR_WORDLISTS_DIR
// The same fallback for the word lists, which --word-lists overrides at run time.
#define QOR_WORDLISTS_DIR "wordlists"
#endif

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8470;
    std::vector<std::string> langs = {"tr", "en"};
    int players = 20;
    std::string config = std::string(QOR_RESOURCES_DIR) + "/deployment.json";
    std::string passphrase;
    double clockRate = 1;
    bool testClock = false;  // Waits follow the server's test clock
    std::string wordLists = QOR_WORDLISTS_DIR;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    int games = 0;  // 0: until stopped
    // Where the players' accounts are kept between runs; empty: new accounts each run.
    std::string state;
};

const char* const kUsage =
    "Usage: qor-crowd [options]\n"
    "A crowd of simulated players who play every online game of the schedule.\n\n"
    "  --host ADDR        server address (default 127.0.0.1)\n"
    "  --port P           server port (default 8470)\n"
    "  --lang tr|en|all   the language of the crowd (default all: a crowd in each)\n"
    "  --players N        players per language (default 20)\n"
    "  --clock-rate R     the server runs its clock R times faster (default 1)\n"
    "  --test-clock       wait by the time of the server's test clock (for tests that move it)\n"
    "  --config FILE      settings file with the request passphrase and the word log address\n"
    "  --passphrase TEXT  the request passphrase (instead of the settings file's)\n"
    "  --word-lists DIR   folder of the plain word lists (default: the build's)\n"
    "  --games N          stop after N games each (default: play until stopped)\n"
    "  --state FILE       keep the players' accounts in FILE between runs (default: new\n"
    "                     accounts at the authentication service each run)\n"
    "  --seed N           seed of the players' skills and choices\n"
    "  --help             show this text\n";

// Reads the whole of `s` as a decimal number. Empty text, a leading space or plus sign, trailing
// characters and values beyond the range of T all fail: "8470x" is refused, and so is "70000" for
// the 16-bit port.
template <typename T>
bool number(const std::string& s, T& out) {
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (a == "--test-clock") {
            o.testClock = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "qor-crowd: option " << a << " needs a value\n";
            return std::nullopt;
        }
        const std::string v = argv[++i];
        bool ok = true;
        if (a == "--host") o.host = v;
        else if (a == "--port") ok = number(v, o.port);
        else if (a == "--lang") {
            if (v == "all") o.langs = {"tr", "en"};
            else if (v == "tr" || v == "en") o.langs = {v};
            else ok = false;
        } else if (a == "--players") ok = number(v, o.players) && o.players >= 0 && o.players <= 100'000;
        else if (a == "--clock-rate") {
            char* end = nullptr;
            o.clockRate = std::strtod(v.c_str(), &end);
            ok = end && *end == '\0' && o.clockRate >= 0.01 && o.clockRate <= 1000;
        } else if (a == "--config") o.config = v;
        else if (a == "--passphrase") o.passphrase = v;
        else if (a == "--word-lists") o.wordLists = v;
        else if (a == "--games") ok = number(v, o.games) && o.games >= 0;
        else if (a == "--state") o.state = v;
        else if (a == "--seed") ok = (o.seedGiven = number(v, o.seed));
        else {
            std::cerr << "qor-crowd: unknown option " << a << "\n" << kUsage;
            return std::nullopt;
        }
        if (!ok) {
            std::cerr << "qor-crowd: bad value for " << a << ": " << v << '\n';
            return std::nullopt;
        }
    }
    return o;
}

// The path of an address ("http://host:port/log/words" -> "/log/words").
std::string pathOf(const std::string& url) {
    // The search for the slash starts behind "://", or the slashes of the scheme would be taken
    // for the path. An address with a host alone gives "/".
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string("/") : url.substr(slash);
}

// Takes a number sent either as a JSON integer or as a string, 42 or "42". Anything else, null for
// an absent field included, gives nothing.
std::optional<std::int64_t> decimalOf(const json& j) {
    std::int64_t v = 0;
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (!j.is_string() || !number(j.get<std::string>(), v)) return std::nullopt;
    return v;
}

struct Crowd;

// What the players of one language share. It is filled in main() before the first player starts
// and is only read after that.
struct Language {
    std::string code;
    std::string base;  // "/<code>/index.php?r="
    const words::LetterTable* table = nullptr;
    std::unique_ptr<words::WordFinder> finder;
    int dicVersion = 1;
};

struct Member {
    // The account at the authentication service, with its ID token: one for the copies
    // that the word logs take, since each use of its refresh token hands out the next.
    std::shared_ptr<sim::Identity> who = std::make_shared<sim::Identity>();
    std::string key;  // Its name among the kept accounts
    std::string name;
    crowd::Skill skill;
};

struct GameTally {
    int finished = 0;  // Scores the server took
    int logged = 0;    // Word logs it took
    int best = 0;
};

struct Crowd {
    Options opt;
    tcp::endpoint server;
    FormKey key;
    std::string logPath = "/log/words";
    int buildVersion = 1;
    std::vector<std::unique_ptr<Language>> langs;
    std::map<std::pair<std::string, std::int64_t>, GameTally> tallies;
    int running = 0;
    int errorsShown = 0;
    // The accounts kept between runs, by "<lang>-<index>": {"uid", "refreshToken"}.
    json accounts = json::object();
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // Leaves `accounts` an empty object when no file is named, when it cannot be opened (as on the
    // first run) or when it holds no JSON object. signUp() then makes new accounts.
    void loadAccounts() {
        if (opt.state.empty()) return;
        std::ifstream in(opt.state);
        if (!in) return;
        std::stringstream text;
        text << in.rdbuf();
        json j = engine::parseJson(text.str(), engine::JsonShape::Object).value;
        if (j.is_object()) accounts = std::move(j);
        else std::cerr << "qor-crowd: " << opt.state << " is unreadable; the players get new accounts\n";
    }
    // Written whole: a copy, then renamed over the old one. The tokens are secrets: the
    // file is the crowd's own (mode 0600).
    void saveAccounts() const {
        if (opt.state.empty()) return;
        // The copy lies beside the target, so the rename stays within one file system and readers
        // see either the old file or the new one.
        const std::string tmp = opt.state + ".tmp";
        {
            // The inner block closes the stream, which writes out its buffer before the file is
            // renamed.
            std::ofstream out(tmp, std::ios::trunc);
            out << accounts.dump();
            if (!out) {
                std::cerr << "qor-crowd: cannot write " << tmp << '\n';
                return;
            }
        }
        ::chmod(tmp.c_str(), 0600);
        if (std::rename(tmp.c_str(), opt.state.c_str()) != 0) std::cerr << "qor-crowd: cannot write " << opt.state << '\n';
    }

    void error(const Language& l, const Member& m, const std::string& what) {
        // The count is for the whole crowd, not per player: after 50 lines further errors are
        // dropped without a word.
        if (++errorsShown > 50) return;  // a dead server must not flood the log
        std::cerr << "qor-crowd: " << l.code << ' ' << m.name << ": " << what << std::endl;
    }
};

// The time of the server's test clock (Unix ms); none when it cannot be read.
asio::awaitable<std::optional<std::int64_t>> testClockMs(const Crowd& c, sim::Connection& conn) {
    const std::string target = "/test/clock";
    const std::string none;
    const sim::Result r = co_await sim::exchange(conn, c.server, "GET", target, none);
    const json j = engine::parseJson(r.body, engine::JsonShape::Object).value;
    if (r.status != 200 || !j.is_object() || !j.contains("nowMs") || !j["nowMs"].is_number_integer()) co_return std::nullopt;
    co_return j["nowMs"].get<std::int64_t>();
}

// Now on the server's clock, in ms: its test clock, or the crowd's own clock run at the
// server's rate (only spans of it are compared with the server's).
asio::awaitable<std::int64_t> serverNow(const Crowd& c) {
    if (c.opt.testClock) {
        sim::Connection conn(co_await asio::this_coro::executor);
        if (const auto t = co_await testClockMs(c, conn)) co_return *t;
        std::cerr << "qor-crowd: the server's test clock cannot be read; going by the wall clock" << std::endl;
    }
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - c.started;
    co_return static_cast<std::int64_t>(wall.count() * c.opt.clockRate);
}

// Waits until the server's clock reads `ms` (as serverNow reads it). Waits end at a
// moment of the schedule, not a span after the last one, so their delays never add up.
asio::awaitable<void> sleepUntil(const Crowd& c, std::int64_t ms) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (std::int64_t now = co_await serverNow(c); now < ms; now = co_await serverNow(c)) {
        // Only a test knows when its clock moves: look again every few milliseconds.
        const double wallMs = c.opt.testClock ? 20.0 : static_cast<double>(ms - now) / c.opt.clockRate;
        timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(std::max(1.0, wallMs))));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

// The player's ID token, fetched anew when it is about to expire; the refresh token that
// the fetch hands out is kept for the next run.
asio::awaitable<std::string> memberToken(Crowd& c, Member& m, sim::Connection& conn, std::string& why) {
    const std::string before = m.who->refreshToken;
    std::string token = co_await sim::idToken(conn, c.server, *m.who, why);
    if (m.who->refreshToken != before && !m.key.empty()) {
        c.accounts[m.key] = {{"uid", m.who->userId}, {"refreshToken", m.who->refreshToken}};
        c.saveAccounts();
    }
    co_return token;
}

// Signs one player up: an account of the authentication service (kept from an earlier
// run, or a new anonymous one), registered with the game server like the client's, and a
// name with the robot mark.
asio::awaitable<std::optional<Member>> signUp(Crowd& c, Language& l, std::size_t index, std::mt19937_64& rng) {
    Member m;
    m.name = crowd::robotName(index, l.code);
    m.skill = crowd::drawSkill(rng);
    sim::Connection conn(co_await asio::this_coro::executor);
    std::string why;
    const std::string key = l.code + "-" + std::to_string(index);
    m.key = key;
    if (const auto kept = c.accounts.find(key); kept != c.accounts.end() && kept->is_object()) {
        m.who->userId = kept->value("uid", "");
        m.who->refreshToken = kept->value("refreshToken", "");
    }
    if (m.who->userId.empty()) {
        const std::string signUpTarget = "/auth/v1/signUp";
        const std::string empty = "{}";
        const sim::Result r = co_await sim::exchange(conn, c.server, "POST", signUpTarget, empty);
        if (!sim::good(r, why) || !m.who->takeSession(engine::parseJson(r.body, engine::JsonShape::Object).value)) {
            c.error(l, m, "sign-up: " + (why.empty() ? std::string("no session in the reply") : why));
            co_return std::nullopt;
        }
        c.accounts[key] = {{"uid", m.who->userId}, {"refreshToken", m.who->refreshToken}};
        c.saveAccounts();
    }
    // Every request for the player carries their ID token, as the client's do.
    std::string token = co_await memberToken(c, m, conn, why);
    if (token.empty()) {
        c.error(l, m, "ID token: " + why);
        co_return std::nullopt;
    }
    const std::string registerTarget = l.base + "profile/register";
    const std::string registerBody = encodeForm({{"userId", m.who->userId}, {"buildVersion", std::to_string(c.buildVersion)}}, c.key);
    const sim::Result reg = co_await sim::exchange(conn, c.server, "POST", registerTarget, registerBody, token);
    if (!sim::good(reg, why)) {
        c.error(l, m, "profile/register: " + why);
        co_return std::nullopt;
    }
    const json info = engine::parseJson(reg.body, engine::JsonShape::Object).value;
    const std::string current = info.is_object() && info.contains("userInfo") && info["userInfo"].is_object()
                                    ? info["userInfo"].value("userName", std::string())
                                    : std::string();
    if (current == m.name) co_return m;
    // A name someone else took keeps the mark with the player's number.
    for (const std::string& wanted : {m.name, "bot-" + l.code + std::to_string(index)}) {
        const std::string target = l.base + "profile/updateUser";
        const std::string body = encodeForm({{"userId", m.who->userId}, {"userName", wanted}}, c.key);
        const sim::Result r = co_await sim::exchange(conn, c.server, "POST", target, body, token);
        if (sim::good(r, why)) {
            m.name = wanted;
            co_return m;
        }
    }
    c.error(l, m, "profile/updateUser: " + why);
    co_return std::nullopt;
}

struct ActiveGame {
    std::int64_t gameId = -1;
    std::int64_t timeLeft = 0;
    std::string letters;
};

// Gives the game now running, with its letters and the seconds left. A failed request is reported,
// while a reply without a usable game gives nothing quietly; play() asks again later in both
// cases.
asio::awaitable<std::optional<ActiveGame>> fetchActiveGame(Crowd& c, Language& l, sim::Connection& conn, Member& m) {
    const std::string target = l.base + "game/getActiveGame";
    const std::string none;
    const sim::Result r = co_await sim::exchange(conn, c.server, "GET", target, none);
    std::string why;
    if (!sim::good(r, why)) {
        c.error(l, m, "game/getActiveGame: " + why);
        co_return std::nullopt;
    }
    const json j = engine::parseJson(r.body, engine::JsonShape::Object).value;
    if (!j.is_object() || !j.contains("gameInfo") || !j["gameInfo"].is_object()) co_return std::nullopt;
    const json& g = j["gameInfo"];
    // A missing field becomes null here, which decimalOf() turns into nothing, so absent and
    // malformed values end in the same test.
    const auto id = decimalOf(g.value("gameId", json()));
    const auto left = decimalOf(g.value("timeLeft", json()));
    if (!id || !left || !g.contains("data") || !g["data"].is_string()) co_return std::nullopt;
    co_return ActiveGame{*id, *left, g["data"].get<std::string>()};
}

// The game's line once every player's score and word log are in: a test that moves the
// server's clock waits for it before the score window closes.
void reportGame(const Crowd& c, const Language& l, std::int64_t gameId, const GameTally& t) {
    if (t.finished != c.opt.players || t.logged != c.opt.players) return;
    std::cout << "qor-crowd: " << l.code << " game " << gameId << ": " << t.finished << " players finished, best score "
              << t.best << std::endl;
}

// The word log of a game, sent like the client's: at its own random moment after the end.
// It counts as running, so that the crowd's end waits for it; it has its own copy of the
// player, who may have played on by then.
asio::awaitable<void> sendWordLog(Crowd& c, Language& l, Member m, std::int64_t gameId, std::string text, std::int64_t atMs) {
    co_await sleepUntil(c, atMs);
    sim::Connection conn(co_await asio::this_coro::executor);
    std::string why;
    const std::string token = co_await memberToken(c, m, conn, why);
    const std::string body = encodeForm({{"data", text}}, c.key);
    const sim::Result r = co_await sim::exchange(conn, c.server, "POST", c.logPath, body, token);
    if (!sim::good(r, why)) {
        c.error(l, m, "word log: " + why);
    } else {
        GameTally& t = c.tallies[{l.code, gameId}];
        ++t.logged;
        reportGame(c, l, gameId, t);
    }
    --c.running;
}

asio::awaitable<void> play(Crowd& c, Language& l, Member& m, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> spread(0, 5);
    sim::Connection conn(co_await asio::this_coro::executor);
    for (int played = 0; c.opt.games == 0 || played < c.opt.games;) {
        const auto g = co_await fetchActiveGame(c, l, conn, m);
        const std::int64_t fetched = co_await serverNow(c);
        if (!g) {
            co_await sleepUntil(c, fetched + 5000);
            continue;
        }
        const std::int64_t endMs = fetched + g->timeLeft * 1000;
        double seconds = 0;
        if (g->timeLeft >= 150) {
            co_await sleepUntil(c, endMs - 150'000);
            seconds = 150;
        } else if (g->timeLeft >= 16) {
            seconds = static_cast<double>(g->timeLeft);
        } else {
            co_await sleepUntil(c, endMs + 1000);
            continue;
        }
        crowd::PlayedGame game = crowd::playGame(*l.finder, *l.table, g->letters, seconds, m.skill, rng);
        co_await sleepUntil(c, endMs);
        const auto afterEnd = [&] { return endMs + static_cast<std::int64_t>(spread(rng) * 1000); };

        // The client sorts its log by points, best first, before it sends it.
        std::stable_sort(game.log.words.begin(), game.log.words.end(),
                         [](const WordInfo& a, const WordInfo& b) { return a.pts > b.pts; });
        game.log.user_id = m.who->userId;
        game.log.game_id = std::to_string(g->gameId);
        game.log.app_version = c.buildVersion;
        game.log.lang = l.code;
        game.log.dic_version = l.dicVersion;
        ++c.running;
        asio::co_spawn(co_await asio::this_coro::executor, sendWordLog(c, l, m, g->gameId, engine::toJsonText(game.log), afterEnd()),
                       asio::detached);

        co_await sleepUntil(c, afterEnd());
        const std::string target = l.base + "game/finish";
        const std::string body = encodeForm(
            {{"userId", m.who->userId}, {"score", std::to_string(game.score)}, {"gameId", std::to_string(g->gameId)}}, c.key);
        std::string why;
        const std::string token = co_await memberToken(c, m, conn, why);
        bool ok = false;
        // Two tries, the second only when no reply came, as the client's request does.
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            const sim::Result r = co_await sim::exchange(conn, c.server, "POST", target, body, token);
            ok = sim::good(r, why);
            if (r.status != 0) break;
        }
        if (!ok) c.error(l, m, "game/finish: " + why);
        ++played;
        GameTally& t = c.tallies[{l.code, g->gameId}];
        t.best = std::max(t.best, game.score);
        if (ok) {
            ++t.finished;
            reportGame(c, l, g->gameId, t);
        }
    }
}

// The life of one player, from sign-up to the last game. main() has already counted it in
// `running`.
asio::awaitable<void> member(Crowd& c, Language& l, std::size_t index, std::uint64_t seed, int* signedUp) {
    std::mt19937_64 rng(seed);
    auto m = co_await signUp(c, l, index, rng);
    ++*signedUp;
    if (*signedUp == c.opt.players * static_cast<int>(c.langs.size())) {
        std::cout << "qor-crowd: " << *signedUp << " players signed up" << std::endl;
    }
    // play() gets a seed drawn from this player's generator, so skill and choices both follow from
    // the one seed.
    if (m) co_await play(c, l, *m, rng());
    --c.running;
}

}  // namespace

// Checks all settings and loads the word lists before any request is made; a mistake there ends
// with exit code 2.
int main(int argc, char** argv) {
    auto parsed = parse(argc, argv);
    if (!parsed) return 2;
    Crowd c;
    c.opt = std::move(*parsed);

    std::string why;
    // Read even when --passphrase is given, because the word log's address and the build version
    // come from here too. Those two keep their defaults if absent; only a missing passphrase is an
    // error.
    const json settings = sim::readSettings(c.opt.config, why);
    if (c.opt.passphrase.empty()) {
        if (!settings.is_object() || !settings.contains("requestPassphrase") || !settings["requestPassphrase"].is_string()) {
            std::cerr << "qor-crowd: no request passphrase (" << (why.empty() ? c.opt.config : why) << ")\n";
            return 2;
        }
        c.opt.passphrase = settings["requestPassphrase"].get<std::string>();
    }
    if (settings.is_object() && settings.contains("client") && settings["client"].is_object()) {
        const json& client = settings["client"];
        // Only the path is kept: the log goes to the same server as every other request, whatever
        // host the address names.
        if (client.contains("wordLogAddress") && client["wordLogAddress"].is_string())
            c.logPath = pathOf(client["wordLogAddress"].get<std::string>());
        if (client.contains("buildVersion") && client["buildVersion"].is_number_integer())
            c.buildVersion = client["buildVersion"].get<int>();
    }
    c.key = formKey(c.opt.passphrase);
    c.loadAccounts();
    boost::system::error_code ec;
    // Takes a numeric address only; a host name such as "localhost" is refused, as nothing is
    // looked up.
    c.server = tcp::endpoint(asio::ip::make_address(c.opt.host, ec), c.opt.port);
    if (ec) {
        std::cerr << "qor-crowd: bad address " << c.opt.host << '\n';
        return 2;
    }

    for (const std::string& code : c.opt.langs) {
        auto l = std::make_unique<Language>();
        l->code = code;
        l->base = "/" + code + "/index.php?r=";
        l->table = &words::letterTable(code);
        l->dicVersion = code == "tr" ? words::kWordFileVersionTR : words::kWordFileVersionEN;
        const std::string path = words::plainWordListPath(c.opt.wordLists, code);
        std::ifstream in(path);
        l->finder = std::make_unique<words::WordFinder>(*l->table, in, 8);
        // A file that cannot be opened shows up here as well, as a finder without words.
        if (l->finder->empty()) {
            std::cerr << "qor-crowd: no words in " << path << " (build the target qor-wordlists)\n";
            return 2;
        }
        c.langs.push_back(std::move(l));
    }
    // With no players the run ends here, after the settings and word lists were checked.
    if (c.opt.players == 0) return 0;

    const std::uint64_t seed = c.opt.seedGiven ? c.opt.seed : std::random_device{}();
    // Hands out one seed per player, in the order of the loops below. The same --seed gives the
    // same skills as long as the languages and the number of players stay the same.
    std::mt19937_64 seeds(seed);
    asio::io_context io(1);
    int signedUp = 0;
    for (auto& l : c.langs) {
        for (int i = 0; i < c.opt.players; ++i) {
            // Counted here, before io.run(), so the polling coroutine below cannot find zero
            // before the players have begun.
            ++c.running;
            asio::co_spawn(io, member(c, *l, static_cast<std::size_t>(i), seeds(), &signedUp), asio::detached);
        }
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // On a signal the loop stops at once: games under way are dropped and their scores are not
    // sent.
    signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer poll(co_await asio::this_coro::executor);
            // Looks ten times a second, in real time whatever the clock rate, whether anyone is
            // still at work.
            while (c.running > 0) {
                poll.expires_after(std::chrono::milliseconds(100));
                co_await poll.async_wait(asio::use_awaitable);
            }
            // The pending wait for a signal would keep io.run() from returning. Cancelling it
            // calls the handler above, which stops the loop.
            signals.cancel();
        },
        asio::detached);
    io.run();
    return 0;
}
