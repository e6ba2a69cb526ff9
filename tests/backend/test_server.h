// Runs a real qor-server on an ephemeral loopback port with a temporary database,
// and talks to it the way the client does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "local_databases.h"
#include "loopback_http.h"
#include "played_game.h"
#include "sec.h"

namespace testing_backend {

inline constexpr const char* kPassphrase = "testPass#11";

using test_support::HttpResult;
using test_support::logScore;
using test_support::playedLog;
using test_support::wordsOfGame;

// Where a server keeps its data: its SQLite file (one process), or PostgreSQL and
// Redis (the form of many instances).
enum class Store { Sqlite, Postgres };

// The databases of one test: none beside the SQLite file, or a PostgreSQL and a Redis of
// its own.
struct Databases {
    explicit Databases(Store s);
    Store store;
    std::unique_ptr<test_support::LocalPostgres> postgres;
    std::unique_ptr<test_support::LocalRedis> redis;
    // The members of the settings' "server" object that point a server at them.
    [[nodiscard]] nlohmann::json settings() const;
};

// The name of a test case's storage, for the parameterized route tests.
[[nodiscard]] std::string storeName(Store s);
inline void PrintTo(Store s, std::ostream* os) { *os << storeName(s); }

// Where a server's test clock stands when it starts: game 0 ends `secondsToEnd` later
// (negative: that long ago). The clock moves only when the test moves it.
struct ClockStart {
    std::int64_t epochSeconds = 0;  // Unix seconds at which game 0 starts
    std::int64_t nowMs = 0;
};
[[nodiscard]] ClockStart gameZeroEndsIn(std::int64_t secondsToEnd);

class ServerProcess {
public:
    // `server` is merged over the test defaults of the settings' "server" object.
    ServerProcess(std::filesystem::path dir, nlohmann::json server, ClockStart clock);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    // launcher, when given, runs the server: its program and arguments come first
    // ({"/usr/bin/prlimit", "--nofile=256:256", "--"}).
    void start(const std::vector<std::string>& launcher = {});
    void stop();   // SIGTERM and wait
    void kill9();  // SIGKILL and wait
    // True while the process runs (it has not crashed or ended).
    [[nodiscard]] bool alive() const;
    // Moves the server's clock on; a restart goes on from where it stands.
    void advanceClock(std::int64_t ms);
    // Moves the clock just past the close of a game's score window, when it is before it.
    void closeGame(std::int64_t gameId);
    [[nodiscard]] std::int64_t clockMs() const { return clockMs_; }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::filesystem::path database() const { return dir_ / "qor.sqlite"; }
    // The authentication service's outbox, beside the database.
    [[nodiscard]] std::filesystem::path outbox() const { return dir_ / "outbox"; }
    // The key the authentication service signs its tokens with, from its file.
    [[nodiscard]] std::string signingKey() const;
    // What the server wrote to its standard error so far.
    [[nodiscard]] std::string log() const;

    [[nodiscard]] HttpResult raw(const std::string& method, const std::string& target, const std::string& body,
                                 const std::string& contentType = "application/x-www-form-urlencoded",
                                 const std::string& idToken = "") const;
    [[nodiscard]] HttpResult get(const std::string& lang, const std::string& route) const;
    // As the client sends it: with the ID token of the player the form's "userId" names,
    // when that player was made here.
    [[nodiscard]] HttpResult post(const std::string& lang, const std::string& route, const FormFields& form) const;
    // With this ID token ("" for none), whoever the form names.
    [[nodiscard]] HttpResult postWithToken(const std::string& lang, const std::string& route, const FormFields& form,
                                           const std::string& idToken) const;
    // The word log of a game, with its player's ID token.
    [[nodiscard]] HttpResult wordLog(const nlohmann::json& log) const;
    // An operation of the authentication service with a JSON body.
    [[nodiscard]] HttpResult auth(const std::string& operation, const nlohmann::json& body) const;
    // A user id the game server registers; its ID token is kept for the requests above.
    [[nodiscard]] std::string newUserId() const;
    // The ID token of a user made here; "" for another.
    [[nodiscard]] std::string idTokenOf(const std::string& userId) const;
    // Instances of one database: the users made on either act through both.
    void shareUsersWith(ServerProcess& other) { tokens_ = other.tokens_; }

private:
    std::filesystem::path dir_;
    nlohmann::json settings_;
    std::int64_t clockMs_ = 0;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::shared_ptr<std::map<std::string, std::string>> tokens_ = std::make_shared<std::map<std::string, std::string>>();
};

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

[[nodiscard]] std::int64_t nowSeconds();

// A whole file; "" when it cannot be read.
[[nodiscard]] std::string fileText(const std::filesystem::path& p);
// The first column of the first row of a query on the database; "" for none.
[[nodiscard]] std::string queryText(const std::filesystem::path& db, const std::string& sql);


}  // namespace testing_backend
