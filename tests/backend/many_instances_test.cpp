// The server's many-instance form under faults: instances sharing PostgreSQL and Redis,
// one killed behind nginx during a burst of scores (through scripts/cluster, in a folder
// of the test's own), Redis flushed, PostgreSQL restarted.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "local_databases.h"
#include "test_server.h"

namespace {

using namespace testing_backend;
using nlohmann::json;
using test_support::loopbackRequest;

// Waits up to `seconds` for f() to hold.
template <typename F>
bool eventually(F f, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return f();
}

// Instances sharing one PostgreSQL and one Redis (and one signing key), each started as
// the tests start qor-server.
struct Shared {
    explicit Shared(int count, std::int64_t secondsToEnd = 3) : db(Store::Postgres) {
        json settings = db.settings();
        settings["auth"] = {{"keyFile", (dir.path() / "shared.key").string()}};
        // One schedule for all, as in a deployment: the boards' tie order counts from it.
        const ClockStart clock = gameZeroEndsIn(secondsToEnd);
        for (int i = 0; i < count; ++i) {
            dirs.push_back(std::make_unique<TempDir>());
            servers.push_back(std::make_unique<ServerProcess>(dirs.back()->path(), settings, clock));
            servers.back()->start();
            servers.back()->shareUsersWith(*servers.front());
        }
    }
    ServerProcess& at(std::size_t i) { return *servers[i % servers.size()]; }

    Databases db;
    TempDir dir;
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<ServerProcess>> servers;
};

std::string registered(ServerProcess& s) {
    const std::string uid = s.newUserId();
    const HttpResult r = s.post("en", "profile/register", {{"userId", uid}, {"buildVersion", "9"}});
    EXPECT_EQ(r.status, 200) << r.body;
    return uid;
}

// A game played as the client plays it, its word log first; the score.
int play(ServerProcess& s, const std::string& uid, const std::vector<std::string>& words) {
    const json log = test_support::playedLog(uid, "en", 0, words);
    EXPECT_EQ(s.wordLog(log).status, 200);
    const HttpResult r = s.post("en", "game/finish", {{"userId", uid}, {"score", std::to_string(test_support::logScore(log))}, {"gameId", "0"}});
    EXPECT_EQ(r.status, 200) << r.body;
    return test_support::logScore(log);
}

// The leaderboards as a player of each period sees them, from one instance.
json boards(ServerProcess& s, const std::vector<std::string>& players) {
    json all = json::array();
    for (const char* type : {"1", "2", "3", "4"}) {
        for (const std::string& p : players) {
            const HttpResult r = s.post("en", "game/topScores", {{"userId", p}, {"scoreType", type}});
            all.push_back(r.json);
        }
    }
    return all;
}

TEST(ManyInstances, FlushedRedisIsRebuiltFromPostgresWithTheSameRanks) {
    Shared s(2);
    std::vector<std::string> players;
    for (int i = 0; i < 12; ++i) players.push_back(registered(s.at(static_cast<std::size_t>(i))));
    // Equal scores too: the tie order must come back as it was.
    const std::vector<std::string> words = test_support::wordsOfGame("en", 0, 4);
    ASSERT_EQ(words.size(), 4u);
    for (std::size_t i = 0; i < players.size(); ++i) {
        (void)play(s.at(i), players[i], std::vector<std::string>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i % 5)));
    }
    // A score without its word log is kept but never reaches the boards, nor their rebuild.
    const std::string unchecked = registered(s.at(0));
    ASSERT_EQ(s.at(1).post("en", "game/finish", {{"userId", unchecked}, {"score", "2999"}, {"gameId", "0"}}).status, 200);
    const json before = boards(s.at(0), players);
    ASSERT_EQ(before[0]["scores"].size(), players.size()) << before[0];
    const auto unranked = [&] {
        const HttpResult r = s.at(1).post("en", "game/topScores", {{"userId", unchecked}, {"scoreType", "4"}});
        return r.json.value("rank", "") == "-1";
    };
    EXPECT_TRUE(unranked());
    EXPECT_EQ(boards(s.at(1), players), before) << "every instance answers the same";
    // The boards of a period outlive it a while; the all-time one stays.
    const std::string day = "qor:en:day:" + std::to_string(nowSeconds() / 86'400);
    EXPECT_TRUE(eventually([&] { return std::stoll(s.db.redis->command({"TTL", day})) > 86'400; })) << day;
    EXPECT_EQ(s.db.redis->command({"TTL", "qor:en:all:0"}), "-1");

    ASSERT_EQ(s.db.redis->command({"FLUSHALL"}), "OK");
    EXPECT_EQ(s.db.redis->command({"DBSIZE"}), "0");
    EXPECT_TRUE(eventually([&] { return boards(s.at(1), players) == before; })) << "rebuilt from PostgreSQL";
    EXPECT_EQ(boards(s.at(0), players), before);
    EXPECT_TRUE(unranked());
    const std::string logs = fileText(s.dirs[0]->path() / "server.log") + fileText(s.dirs[1]->path() / "server.log");
    EXPECT_NE(logs.find("rebuilt in Redis from the database"), std::string::npos) << logs;
}

TEST(ManyInstances, WhilePostgresRestartsTheInstancesAnswerErrorsAndThenReconnect) {
    Shared s(2, 60);
    const std::string player = registered(s.at(0));

    s.db.postgres->stop();
    for (std::size_t i = 0; i < 2; ++i) {
        ServerProcess& server = s.at(i);
        const HttpResult reg = server.post("en", "profile/register", {{"userId", player}, {"buildVersion", "9"}});
        EXPECT_EQ(reg.status, 500) << reg.body;
        EXPECT_EQ(reg.json.value("errorCode", ""), "EB13");
        // The statistics' own code, as the sign-in expects when they cannot be read.
        EXPECT_EQ(server.post("en", "profile/getUser", {{"userId", player}}).json.value("errorCode", ""), "EP5");
        EXPECT_EQ(server.post("en", "game/topScores", {{"userId", player}, {"scoreType", "4"}}).status, 500);
        EXPECT_EQ(server.raw("POST", "/auth/v1/signUp", "{}", "application/json").status, 500);
        EXPECT_EQ(server.get("en", "game/getActiveGame").status, 200) << "what needs no database goes on";
        EXPECT_TRUE(server.alive());
    }

    s.db.postgres->start();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(eventually([&] {
            return s.at(i).post("en", "profile/register", {{"userId", player}, {"buildVersion", "9"}}).status == 200;
        })) << "instance " << i << " reconnected";
        EXPECT_EQ(s.at(i).post("en", "profile/getUser", {{"userId", player}}).json.value("userName", "").substr(0, 6),
                  "Player");
        EXPECT_TRUE(s.at(i).alive());
    }
}

TEST(ManyInstances, FailedSignInsCountOnEveryInstanceAndAfterAPostgresRestartNothingFails) {
    // Three instances behind no proxy, as nginx spreads a client's guesses over them.
    Databases db(Store::Postgres);
    TempDir keyDir;
    json settings = db.settings();
    settings["auth"] = {{"keyFile", (keyDir.path() / "shared.key").string()}, {"signInFailureLimit", 5}};
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (int i = 0; i < 3; ++i) {
        dirs.push_back(std::make_unique<TempDir>());
        servers.push_back(std::make_unique<ServerProcess>(dirs.back()->path(), settings, gameZeroEndsIn(150)));
        servers.back()->start();
    }
    const json session = servers[0]->auth("signUp", json::object()).json;
    ASSERT_EQ(servers[1]
                  ->auth("linkWithPassword",
                         {{"idToken", session.value("idToken", "")}, {"email", "kept@example.com"}, {"password", "secret1"}})
                  .status,
              200);
    int wrong = 0;
    for (; wrong < 15; ++wrong) {
        const HttpResult r =
            servers[static_cast<std::size_t>(wrong) % 3]->auth("signInWithPassword", {{"email", "kept@example.com"}, {"password", "guess12"}});
        if (r.status == 429) break;
        EXPECT_EQ(r.status, 401) << r.body;
    }
    EXPECT_EQ(wrong, 5) << "wrong passwords tried before every instance blocks";
    for (const auto& s : servers) {
        const HttpResult r = s->auth("signInWithPassword", {{"email", "kept@example.com"}, {"password", "secret1"}});
        EXPECT_EQ(r.status, 429) << r.body;
        EXPECT_EQ(r.json.value("errorKind", 0), 13);
    }

    // A restart drops every pooled connection: the next request on each is answered all
    // the same, on a connection opened anew.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(servers[static_cast<std::size_t>(i) % 3]->raw("POST", "/auth/v1/signUp", "{}", "application/json").status, 200);
    db.postgres->stop();
    db.postgres->start();
    int failed = 0;
    for (int i = 0; i < 60; ++i) {
        const HttpResult r = servers[static_cast<std::size_t>(i) % 3]->raw("POST", "/auth/v1/signUp", "{}", "application/json");
        failed += r.status != 200;
    }
    EXPECT_EQ(failed, 0) << "sign-ups of 60 failed after the restart";
}

// scripts/cluster in a folder of the test's own, on ports that were free.
class Cluster {
public:
    explicit Cluster(ClockStart clock) {
        // The cluster takes its port and the next ones, below the ephemeral range: there the
        // instances' own connections to PostgreSQL could take one before its instance
        // listens. Any of them taken is another try.
        std::mt19937 rng(std::random_device{}());
        std::uniform_int_distribution<int> base(20000, 32000);
        for (int tries = 0; tries < 20 && (port_ == 0 || !portsFree(port_)); ++tries) {
            port_ = static_cast<std::uint16_t>(base(rng));
        }
        json settings = {{"requestPassphrase", kPassphrase},
                         {"server",
                          {{"scheduleEpoch", clock.epochSeconds},
                           {"testClockStartMs", clock.nowMs},
                           {"minBuildVersion", 5},
                           {"finishEarlySeconds", 5},
                           {"finishWindowSeconds", 20},
                           // The test's players all sign up from this machine.
                           {"auth",
                            {{"developmentProvider", true},
                             {"passwordHashOps", 1},
                             {"passwordHashMemoryKiB", 8},
                             {"signUpLimit", 100000}}}}}};
        std::ofstream(dir_.path() / "settings.json") << settings.dump(2);
        // PostgreSQL's own user (under root) goes through to its folder inside.
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);
        EXPECT_EQ(run("start"), 0) << fileText(dir_.path() / "cluster.log");
    }
    ~Cluster() { (void)run("stop"); }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::filesystem::path path() const { return dir_.path() / "cluster"; }
    [[nodiscard]] pid_t serverPid(int i) const { return std::stoi(fileText(path() / ("server-" + std::to_string(i) + ".pid"))); }

    // As a client sends it, with its player's ID token.
    HttpResult post(const std::string& route, const FormFields& form, const std::string& idToken) const {
        return loopbackRequest(port_, "POST", "/en/index.php?r=" + route, encodeForm(form, formKey(kPassphrase)),
                               "application/x-www-form-urlencoded", idToken);
    }
    HttpResult wordLog(const json& log, const std::string& idToken) const {
        return loopbackRequest(port_, "POST", "/log/words", encodeForm({{"data", log.dump()}}, formKey(kPassphrase)),
                               "application/x-www-form-urlencoded", idToken);
    }
    // The first column of the first row, from the cluster's PostgreSQL with its password.
    std::string sql(const std::string& query) const {
        const std::string pgpass = fileText(path() / "pgpass");
        const std::string password = pgpass.substr(pgpass.rfind(':') + 1, pgpass.find('\n') - pgpass.rfind(':') - 1);
        PGconn* c = PQconnectdb(("host=127.0.0.1 port=" + std::to_string(port_ + 10) +
                                 " dbname=qor user=qor password=" + password).c_str());
        PGresult* r = PQexec(c, query.c_str());
        std::string out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        PQfinish(c);
        return out;
    }

private:
    static bool portsFree(std::uint16_t base) {
        if (base < 1024 || base > 65000) return false;
        for (const int offset : {0, 1, 2, 3, 10, 11, 21, 22, 23}) {
            try {
                (void)loopbackRequest(static_cast<std::uint16_t>(base + offset), "GET", "/", "");
                return false;
            } catch (const std::exception&) {
            }
        }
        return true;
    }
    int run(const std::string& command) const {
        // No Prometheus: the tests read each instance themselves.
        const std::string line = "cd '" QOR_SOURCE_DIR "' && QOR_PROMETHEUS=0 QOR_PORT=" + std::to_string(port_) +
                                 " QOR_CLUSTER_DIR='" +
                                 path().string() + "' QOR_SERVER='" QOR_SERVER_PATH "' QOR_SETTINGS='" +
                                 (dir_.path() / "settings.json").string() + "' scripts/cluster " + command + " >>'" +
                                 (dir_.path() / "cluster.log").string() + "' 2>&1";
        return std::system(line.c_str());
    }

    test_support::TempDir dir_{"qor-cluster"};
    std::uint16_t port_ = 0;
};

TEST(ManyInstances, AnInstanceKilledDuringABurstOfScoresLosesNoAcknowledgedOne) {
    // Game 0 ends 4 s after the instances start, and their clocks stand: its scores are
    // taken however long the setup takes.
    Cluster cluster(gameZeroEndsIn(4));
    ASSERT_GT(cluster.port(), 0);
    constexpr int kPlayers = 240;
    struct Player {
        std::string uid, token;
        int score = 0;
    };
    // Each has played and sent the game's word log; the first found no word, so ranks last.
    const std::vector<std::string> words = test_support::wordsOfGame("en", 0, 4);
    ASSERT_EQ(words.size(), 4u);
    std::vector<Player> players;
    for (int i = 0; i < kPlayers; ++i) {
        const test_support::AnonymousUser u = test_support::signUpAnonymously(cluster.port());
        ASSERT_EQ(cluster.post("profile/register", {{"userId", u.uid}, {"buildVersion", "9"}}, u.idToken).status, 200);
        players.push_back({u.uid, u.idToken});
    }
    for (int i = 0; i < kPlayers; ++i) {
        Player& p = players[static_cast<std::size_t>(i)];
        const auto played = static_cast<std::ptrdiff_t>(i == 0 ? 0 : 1 + i % 4);
        const json log = test_support::playedLog(p.uid, "en", 0, std::vector<std::string>(words.begin(), words.begin() + played));
        p.score = test_support::logScore(log);
        ASSERT_EQ(cluster.wordLog(log, p.token).status, 200);
    }
    const auto finish = [&](int i) {
        const Player& p = players[static_cast<std::size_t>(i)];
        return cluster.post("game/finish", {{"userId", p.uid}, {"score", std::to_string(p.score)}, {"gameId", "0"}}, p.token);
    };

    // Eight senders go through the players; one instance dies when a third are sent.
    std::atomic<int> next{0};
    std::atomic<int> sent{0};
    std::mutex mutex;
    std::vector<int> acknowledged, failedBeforeKill, failedAfterKill;
    std::string firstFailure;
    std::atomic<bool> killed{false};
    const auto send = [&](int i) {
        HttpResult r;
        try {
            r = finish(i);
        } catch (const std::exception&) {
        }
        std::lock_guard lock(mutex);
        if (r.status == 200) acknowledged.push_back(i);
        else (killed ? failedAfterKill : failedBeforeKill).push_back(i);
        if (r.status != 200 && !killed && firstFailure.empty()) firstFailure = std::to_string(r.status) + " " + r.body;
    };
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&] {
            for (int i; (i = next++) < kPlayers;) {
                send(i);
                if (++sent == kPlayers / 3) {
                    ::kill(cluster.serverPid(2), SIGKILL);
                    killed = true;
                }
            }
        });
    }
    for (auto& t : senders) t.join();
    ASSERT_TRUE(killed);

    // Requests in flight at the kill, and those nginx passes to the dead instance on a kept
    // connection before it marks it down, go on to the others: every game route is
    // idempotent, so nginx sends POSTs again too.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(failedAfterKill.empty()) << failedAfterKill.size() << " failed after the kill";
    EXPECT_TRUE(failedBeforeKill.empty()) << firstFailure;
    for (const int i : acknowledged) {
        EXPECT_EQ(cluster.sql("SELECT s.score FROM scores s JOIN players p ON p.id = s.player_id WHERE s.lang = 'en' "
                              "AND s.game_id = 0 AND p.user_id = '" + players[static_cast<std::size_t>(i)].uid + "'"),
                  std::to_string(players[static_cast<std::size_t>(i)].score))
            << "acknowledged score " << i << " is in PostgreSQL";
    }
    // A client sends a failed score again, and the survivors take it.
    for (const int i : failedAfterKill) EXPECT_EQ(finish(i).status, 200);
    EXPECT_EQ(cluster.sql("SELECT count(*) FROM scores WHERE lang = 'en' AND game_id = 0"), std::to_string(kPlayers));
    const HttpResult top = cluster.post("game/topScores", {{"userId", players[0].uid}, {"scoreType", "4"}}, players[0].token);
    EXPECT_EQ(top.status, 200) << top.body;
    EXPECT_EQ(top.json.value("rank", ""), std::to_string(kPlayers)) << "the lowest score ranks last";
}

}  // namespace
