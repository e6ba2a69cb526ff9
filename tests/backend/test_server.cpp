/*
 * Runs a server binary as a child process from a config.json written into the test's directory,
 * then drives it over loopback HTTP and a clock that tests move by hand. The constructor only
 * builds the settings; start() writes them, spawns the child and learns its port, so requests and
 * clock moves must come after it. A later start() on the same object reuses the directory and the
 * last clock value. Tokens gathered by newUserId() are looked up by post() and wordLog() to sign
 * requests in as the player they name.
 */
#include "test_server.h"

#include "server_child.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_backend {

std::int64_t nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string queryText(const std::filesystem::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::string out;
    if (sqlite3_open(db.c_str(), &h) == SQLITE_OK) {
        // The server may hold the database's lock, so a busy query retries for up to 5 s before it
        // counts as failed.
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            // The text belongs to the statement, so it is copied before the finalize. A NULL
            // column gives "", the same as no row or a query that fails.
            out = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(st);
    }
    // SQLite needs the close even when the open failed, as a handle is usually allocated all the
    // same.
    sqlite3_close(h);
    return out;
}

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("qor-backend-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

Databases::Databases(Store s) : store(s) {
    if (s == Store::Postgres) {
        postgres = std::make_unique<test_support::LocalPostgres>();
        redis = std::make_unique<test_support::LocalRedis>();
    }
}

nlohmann::json Databases::settings() const {
    // With SQLite both pointers are null, so this return must come before they are read.
    if (store == Store::Sqlite) return nlohmann::json::object();
    return {{"storage", "postgres"}, {"postgres", postgres->conninfo()}, {"redis", redis->address()},
            {"postgresConnections", 4}};
}

std::string storeName(Store s) { return s == Store::Sqlite ? "Sqlite" : "Postgres"; }

ClockStart gameZeroEndsIn(std::int64_t secondsToEnd) {
    const std::int64_t now = nowSeconds();
    // Game 0 plays for 150 s from the epoch. With now = 1000 and secondsToEnd = 10 the epoch is
    // 860 and the game ends at 1010; with -5 the epoch is 845 and it ended at 995.
    return {now - 150 + secondsToEnd, now * 1000};
}

ServerProcess::ServerProcess(std::filesystem::path dir, nlohmann::json server, ClockStart clock)
    : dir_(std::move(dir)), clockMs_(clock.nowMs) {
    nlohmann::json settings = {
        {"requestPassphrase", kPassphrase},
        {"server",
         {{"bindAddress", "127.0.0.1"},
          {"port", 0},
          {"scheduleEpoch", clock.epochSeconds},
          {"minBuildVersion", 5},
          {"startingJokers", {{"jokerLock", 3}, {"joker2x", 2}, {"jokerLetter", 1}}},
          {"dailyGift", 1},
          {"videoPackReward", 1},
          {"referralReward", 2},
          {"rankingCap", 1000},
          {"finishEarlySeconds", 5},
          {"finishWindowSeconds", 2},
          {"errorMessageEP26", "Down for maintenance"},
          {"errorMessageEP27", "Account suspended"},
          {"shareMessage", {{"tr", "{{score}} puan yaptım"}, {"en", "I made {{score}} points"}}},
          // The cheapest Argon2id cost: the tests hash many passwords.
          // The tests sign many users up from one address; a referral counts at once.
          {"auth",
           {{"developmentProvider", true}, {"passwordHashOps", 1}, {"passwordHashMemoryKiB", 8}, {"signUpLimit", 1000000}}},
          {"links",
           {{"referralMinRankedGames", 0},
            {"referralsPerAddressPerDay", 1000000},
            {"storeAddresses", {"https://qor.example/"}},
            {"imageAddresses", {"https://qor.example/"}}}},
          // Videos of a second, which the tests watch by moving the clock on.
          {"ads", {{"videoSeconds", 1}}},
          {"videoPacksPerDay", 3}}}};
    // Merges nested objects too: a test that passes {"auth": {"signUpLimit": 3}} keeps the other
    // "auth" defaults. Arrays and plain values are replaced whole.
    settings["server"].update(server, true);
    settings_ = std::move(settings);
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) kill9();
}

void ServerProcess::start(const std::vector<std::string>& launcher) {
    // Set on every start, so that a restarted server goes on from the time the last one had
    // reached.
    settings_["server"]["testClockStartMs"] = clockMs_;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child reads it.
    std::ofstream(dir_ / "config.json") << settings_.dump(2);
    std::vector<std::string> args = {"--config", (dir_ / "config.json").string(), "--db", database().string(),
                                     "--port", "0", "--threads", "2"};
    std::string program = QOR_SERVER_PATH;
    if (!launcher.empty()) {
        // The server's path goes in front first, then the launcher's arguments in front of that:
        // {"prlimit", "--nofile=256:256", "--"} runs prlimit with "--nofile=256:256 -- <server>
        // --config ...".
        args.insert(args.begin(), program);
        args.insert(args.begin(), launcher.begin() + 1, launcher.end());
        program = launcher.front();
    }
    const auto child = test_support::spawnServer(program, args, (dir_ / "server.log").string());
    if (child.pid <= 0) throw std::runtime_error("cannot start qor-server");
    // Kept before the port is checked, so that the destructor still ends the child when the next
    // line throws.
    pid_ = child.pid;
    if (child.port == 0) throw std::runtime_error("qor-server did not start: " + child.firstLine);
    port_ = child.port;
}

void ServerProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ServerProcess::kill9() {
    if (pid_ <= 0) return;
    int status = 0;
    // With WNOHANG this returns the pid only if the child has already ended, and 0 while it runs.
    // The status printed is the raw wait status: exit code 1 shows as 256.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // It ended on its own: a crash the test should show.
        std::ifstream in(dir_ / "server.log");
        std::cerr << "qor-server ended by itself (status " << status << "); its log:\n" << in.rdbuf() << '\n';
        pid_ = -1;
        return;
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool ServerProcess::alive() const {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
}

// The value returned becomes clockMs_, which closeGame() and the next start() build on.
void ServerProcess::advanceClock(std::int64_t ms) { clockMs_ = test_support::advanceServerClock(port_, ms); }

void ServerProcess::closeGame(std::int64_t gameId) {
    const nlohmann::json& s = settings_["server"];
    // Games start 180 s apart and play for 150 s. With epoch 1000, a window of 2 s and game 2, the
    // close is 1000 + 360 + 150 + 2 = 1512 s, and the clock moves to 1512001 ms. A clock already
    // past that stays put.
    const std::int64_t closeMs =
        (s["scheduleEpoch"].get<std::int64_t>() + gameId * 180 + 150 + s["finishWindowSeconds"].get<std::int64_t>()) * 1000;
    if (clockMs_ <= closeMs) advanceClock(closeMs + 1 - clockMs_);
}

std::string ServerProcess::signingKey() const {
    std::string key = fileText(dir_ / "qor-auth.key");
    while (!key.empty() && key.back() == '\n') key.pop_back();
    return key;
}

std::string ServerProcess::log() const { return fileText(dir_ / "server.log"); }

HttpResult ServerProcess::raw(const std::string& method, const std::string& target, const std::string& body,
                              const std::string& contentType, const std::string& idToken) const {
    return test_support::loopbackRequest(port_, method, target, body, contentType, idToken);
}

HttpResult ServerProcess::get(const std::string& lang, const std::string& route) const {
    return raw("GET", "/" + lang + "/index.php?r=" + route, "");
}

HttpResult ServerProcess::post(const std::string& lang, const std::string& route, const FormFields& form) const {
    std::string token;
    for (const auto& [key, value] : form) {
        // A form without "userId", or with a user unknown here, goes out with an empty token.
        if (key == "userId") token = idTokenOf(value);
    }
    return postWithToken(lang, route, form, token);
}

HttpResult ServerProcess::postWithToken(const std::string& lang, const std::string& route, const FormFields& form,
                                        const std::string& idToken) const {
    return raw("POST", "/" + lang + "/index.php?r=" + route, encodeForm(form, formKey(kPassphrase)),
               "application/x-www-form-urlencoded", idToken);
}

HttpResult ServerProcess::wordLog(const nlohmann::json& log) const {
    // A log that is no object or has no string "user_id" is still sent, without a token, so tests
    // can post malformed logs. The checks run in this order because a const [] on a missing key is
    // undefined.
    const std::string user = log.is_object() && log.contains("user_id") && log["user_id"].is_string()
                                 ? log["user_id"].get<std::string>()
                                 : std::string();
    return raw("POST", "/log/words", encodeForm({{"data", log.dump()}}, formKey(kPassphrase)),
               "application/x-www-form-urlencoded", idTokenOf(user));
}

std::string ServerProcess::idTokenOf(const std::string& userId) const {
    const auto it = tokens_->find(userId);
    return it == tokens_->end() ? std::string() : it->second;
}

HttpResult ServerProcess::auth(const std::string& operation, const nlohmann::json& body) const {
    return raw("POST", "/auth/v1/" + operation, body.dump(), "application/json");
}

std::string ServerProcess::newUserId() const {
    const test_support::AnonymousUser u = test_support::signUpAnonymously(port_);
    (*tokens_)[u.uid] = u.idToken;
    return u.uid;
}

}  // namespace testing_backend
