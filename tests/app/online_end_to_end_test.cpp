// A real client through two consecutive online games against a real qor-server with a
// small crowd of simulated players, through the automation driver, as a player plays:
// the online-game control, the waiting room or a late join, the game, the score sending,
// the result with a real rank among the crowd, the next game; then the leaderboards in
// all four periods; beside it, a rewarded video watched on the shipped settings. The test
// holds the clocks: the client's game time moves only when the driver advances it, the
// server's test clock is moved by the same amount after each step, and the crowd waits
// by the server's clock. So a slow machine makes the test slower, never different.
#include "client_process.h"
#include "loopback_http.h"
#include "server_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kCrowd = 5;
constexpr const char* kPassphrase = "onlineE2e#5";

struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
};

pid_t spawn(const std::vector<std::string>& args, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-online-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The client and the server's test clock, moved on together. Before the server's clock
// passes the close of a game's score window, `ready(gameId)` holds: the crowd, which waits
// by the server's clock, has sent what it sends after that game.
class Driver {
public:
    struct Server {
        std::uint16_t port;
        std::int64_t nowMs;
        std::int64_t epochSeconds;
        int windowSeconds;
        std::function<bool(std::int64_t gameId)> ready;
    };
    Driver(ClientProcess& c, Server server) : c_(c), server_(std::move(server)) {}
    json get(const std::string& name) { return c_.send({{"cmd", "get"}, {"name", name}})["value"]; }
    int state() { return get("GameManager.gameState").get<int>(); }
    void advance(double s) {
        c_.send({{"cmd", "advance"}, {"seconds", s}});
        const std::int64_t to = server_.nowMs + static_cast<std::int64_t>(s * 1000);
        const std::int64_t game = (to / 1000 - server_.epochSeconds - 150 - server_.windowSeconds) / 180;
        const std::int64_t closeMs = (server_.epochSeconds + game * 180 + 150 + server_.windowSeconds) * 1000;
        if (game >= 0 && server_.nowMs < closeMs && to >= closeMs) {
            // A bound only a fault reaches: the server's clock stands meanwhile.
            const auto until = Clock::now() + std::chrono::seconds(120);
            while (!server_.ready(game) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!server_.ready(game)) ADD_FAILURE() << "the crowd did not send all of game " << game << " before its close";
        }
        server_.nowMs = test_support::advanceServerClock(server_.port, to - server_.nowMs);
    }
    bool tap(const std::string& path) { return c_.send({{"cmd", "tap"}, {"path", path}})["ok"] == true; }
    bool interactable(const std::string& path) {
        const json r = c_.send({{"cmd", "find"}, {"path", path}});
        return r.value("ok", false) && r["object"].value("active", false) && r["object"].value("interactable", false);
    }
    // Advances in small steps until pred holds or `gameSeconds` of game time have passed.
    bool until(const std::function<bool()>& pred, double gameSeconds, double step = 0.5) {
        for (double passed = 0; passed < gameSeconds; passed += step) {
            if (pred()) return true;
            advance(step);
        }
        return pred();
    }
    // The rows of a score table on screen, by the name each shows.
    std::vector<std::string> tableNames(const std::string& contentPath) {
        std::vector<std::string> names;
        const json all = c_.send({{"cmd", "objects"}})["objects"];
        const std::string prefix = contentPath + "/";
        for (const auto& o : all) {
            const std::string p = o["path"].get<std::string>();
            if (p.rfind(prefix, 0) == 0 && p.size() > 5 && p.substr(p.size() - 5) == "/name" && o.contains("text"))
                names.push_back(o["text"].get<std::string>());
        }
        return names;
    }

private:
    ClientProcess& c_;
    Server server_;
};

constexpr int MAIN_MENU = 0, GAME = 4, SEND_SCORE = 7, SHOW_ALL_SCORES = 8, SHOW_GAME_SCORES = 10;

TEST(OnlineEndToEnd, TwoGamesInARowAmongTheCrowdThenTheLeaderboards) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto d = dir.path();

    // The server: its own settings; its clock stands until the test moves it, 30 s before
    // game 0 starts.
    std::ifstream shipped(std::string(QOR_RESOURCES_DIR) + "/deployment.json");
    json settings = json::parse(shipped);
    settings["requestPassphrase"] = kPassphrase;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    settings["server"]["testClockStartMs"] = now * 1000;
    std::ofstream(d / "server.json") << settings.dump();
    const auto server = test_support::spawnServer(
        QOR_SERVER_PATH,
        {"--config", (d / "server.json").string(), "--port", "0", "--db", (d / "qor.sqlite").string(), "--epoch",
         std::to_string(now + 30), "--resources", QOR_RESOURCES_DIR},
        (d / "server.log").string());
    Child serverChild{server.pid};
    ASSERT_GT(server.port, 0) << server.firstLine << readAll(d / "server.log");

    // The client's settings point at it.
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    settings["client"]["serverTR"] = base + "tr/";
    settings["client"]["serverEN"] = base + "en/";
    settings["client"]["wordLogAddress"] = base + "log/words";
    settings["client"]["authService"] = base + "auth/v1/";
    settings["client"]["socialProvider"] = base + "auth/v1/devProvider";
    std::ofstream(d / "client.json") << settings.dump();

    Child crowd{spawn({QOR_CROWD_PATH, "--port", std::to_string(server.port), "--players", std::to_string(kCrowd),
                       "--lang", "en", "--test-clock", "--config", (d / "client.json").string(), "--seed", "11"},
                      (d / "crowd.out").string())};
    ASSERT_GT(crowd.pid, 0);
    // A bound only a fault reaches: the server's clock stands meanwhile.
    const auto signUpBy = Clock::now() + std::chrono::seconds(120);
    while (readAll(d / "crowd.out").find("signed up") == std::string::npos && Clock::now() < signUpBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(readAll(d / "crowd.out").find("signed up"), std::string::npos) << readAll(d / "crowd.out.err");

    ClientProcess client({"--config", (d / "client.json").string(), "--lang", "en", "--seed", "3"});
    const auto crowdSent = [&](std::int64_t game) {
        return readAll(d / "crowd.out").find("en game " + std::to_string(game) + ": " + std::to_string(kCrowd) +
                                             " players finished") != std::string::npos;
    };
    Driver q(client, {server.port, now * 1000, now + 30, settings["server"]["finishWindowSeconds"].get<int>(), crowdSent});
    client.send({{"cmd", "setting"}, {"key", "tutorial"}, {"int", 1}});
    // Signed in: the online-game control opens.
    ASSERT_TRUE(q.until([&] { return q.interactable("Canvas/Menu/OnlineGame"); }, 30))
        << "the player was not signed in";
    ASSERT_TRUE(q.tap("Canvas/Menu/OnlineGame"));

    // Two rounds without touching anything: every state the cycle passes, in order.
    std::vector<int> path;
    std::vector<json> results;
    const auto record = [&] {
        const int s = q.state();
        if (path.empty() || path.back() != s) {
            path.push_back(s);
            if (s == SHOW_GAME_SCORES) {
                q.advance(0.1);
                results.push_back({{"rank", q.get("GameManager.rank")},
                                   {"estimated", q.get("GameManager.isEstimadedRank")},
                                   {"names", q.tableNames("Canvas/ShowScore/TableCard/ScoreTable/Viewport/Content")}});
            }
        }
        return results.size() == 2;
    };
    // Game 0 starts in 30 s; two games and their results take 2 x 180 s.
    ASSERT_TRUE(q.until(record, 30 + 2 * 180 + 60, 0.25))
        << "the cycle stopped; states " << json(path).dump() << "\ncrowd:\n" << readAll(d / "crowd.out")
        << readAll(d / "crowd.out.err");
    int rounds = 0;
    for (std::size_t i = 0; i + 2 < path.size(); ++i)
        rounds += path[i] == GAME && path[i + 1] == SEND_SCORE && path[i + 2] == SHOW_GAME_SCORES ? 1 : 0;
    EXPECT_EQ(rounds, 2) << json(path).dump();
    EXPECT_EQ(std::count(path.begin(), path.end(), MAIN_MENU), 0) << "never back to the menu: " << json(path).dump();

    for (const json& r : results) {
        SCOPED_TRACE(r.dump());
        EXPECT_FALSE(r["estimated"].get<bool>()) << "the server's ranking, not an estimate";
        EXPECT_GE(r["rank"].get<int>(), 1);
        EXPECT_LE(r["rank"].get<int>(), kCrowd + 1);
        const auto names = r["names"].get<std::vector<std::string>>();
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kCrowd + 1)) << "the crowd and the player";
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("bot-", 0) == 0; }),
                  kCrowd);
    }

    // The result's back key leaves at once; the leaderboards in all four periods.
    client.send({{"cmd", "back"}});
    ASSERT_TRUE(q.until([&] { return q.state() == MAIN_MENU && q.get("MenuTransitionManager.currentMenu") == MAIN_MENU; }, 10))
        << "state " << q.state() << ", screen " << q.get("MenuTransitionManager.currentMenu") << ", popup "
        << q.get("popup");
    // Going back may bring an interstitial advert: the player closes it once it lets them.
    if (q.interactable("Adverts/Interstitial/CloseButton") || q.until([&] { return q.interactable("Adverts/Interstitial/CloseButton"); }, 10)) {
        ASSERT_TRUE(q.tap("Adverts/Interstitial/CloseButton"));
    }
    q.advance(1);
    ASSERT_TRUE(q.tap("Canvas/Menu/Icons/Leaderboards"));
    ASSERT_TRUE(q.until([&] { return q.get("MenuTransitionManager.currentMenu") == SHOW_ALL_SCORES; }, 10));
    const struct {
        const char* tab;
        int period;
    } periods[] = {{"Week", 1}, {"Month", 2}, {"All", 3}, {"Day", 0}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.tab);
        ASSERT_TRUE(q.tap(std::string("Canvas/AllScores/Periods/") + p.tab));
        ASSERT_TRUE(q.until([&] { return q.get("GameManager.scoreStateFinished") == p.period; }, 10, 0.1));
        q.advance(0.1);
        const auto names = q.tableNames("Canvas/AllScores/TableCard/ScoreTable/Viewport/Content");
        EXPECT_EQ(names.size(), static_cast<std::size_t>(kCrowd + 1)) << "every player of the two games";
    }
    EXPECT_TRUE(client.send({{"cmd", "quit"}})["ok"]);
    EXPECT_EQ(client.finish(), 0);
}

TEST(OnlineEndToEnd, AVideoWatchedOnTheShippedSettingsRaisesTheStock) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const auto d = dir.path();
    // The shipped settings as scripts/run hands them over: only the port moves, and the
    // server's clock is the test's.
    const std::string shipped = readAll(std::filesystem::path(QOR_RESOURCES_DIR) / "deployment.json");
    json serverSettings = json::parse(shipped);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    serverSettings["server"]["testClockStartMs"] = now * 1000;
    std::ofstream(d / "server.json") << serverSettings.dump();
    const auto server = test_support::spawnServer(
        QOR_SERVER_PATH,
        {"--config", (d / "server.json").string(), "--port", "0", "--db", (d / "qor.sqlite").string(), "--resources",
         QOR_RESOURCES_DIR},
        (d / "server.log").string());
    Child serverChild{server.pid};
    ASSERT_GT(server.port, 0) << server.firstLine << readAll(d / "server.log");
    std::ofstream(d / "client.json") << std::regex_replace(shipped, std::regex("127\\.0\\.0\\.1:8470"),
                                                           "127.0.0.1:" + std::to_string(server.port));

    ClientProcess client({"--config", (d / "client.json").string(), "--lang", "en", "--seed", "5"});
    const json settings = json::parse(shipped);
    Driver q(client, {server.port, now * 1000, settings["server"]["scheduleEpoch"].get<std::int64_t>(),
                      settings["server"]["finishWindowSeconds"].get<int>(), [](std::int64_t) { return true; }});
    const auto chip = [&] {
        std::string counts;
        for (const char* j : {"J1", "J2", "J3"}) {
            const json r = client.send({{"cmd", "find"}, {"path", std::string("Canvas/Menu/TopBar/Jokers/") + j + "/Count"}});
            counts += (counts.empty() ? "" : " ") + r["object"].value("text", std::string("?"));
        }
        return counts;
    };
    ASSERT_TRUE(q.until([&] { return q.interactable("Canvas/Menu/OnlineGame") && q.get("AdScript.isRewardedAvailable") == true; }, 30))
        << "signed in, with a video loaded";
    const int start = settings["server"]["startingJokers"]["jokerLock"].get<int>();
    const int reward = settings["server"]["videoPackReward"].get<int>();
    ASSERT_EQ(chip(), std::to_string(start) + " " + std::to_string(start) + " " + std::to_string(start));

    ASSERT_TRUE(q.tap("Canvas/Menu/Icons/WinJokers"));
    // The video runs its length in game time; the advertising service counts it on the
    // server's clock, which moves with it.
    ASSERT_TRUE(q.until([&] { return q.get("popup") == "VideoJokerPopupBase"; }, 60, 0.25))
        << "popup " << q.get("popup") << "; " << readAll(d / "server.log");
    const std::string after = std::to_string(start + reward);
    EXPECT_EQ(chip(), after + " " + after + " " + after);
    EXPECT_TRUE(client.send({{"cmd", "quit"}})["ok"]);
    EXPECT_EQ(client.finish(), 0);
}

} // namespace
