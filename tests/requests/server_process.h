// The real qor-server as a child process: its own settings and database in a temporary
// folder, listening on an ephemeral loopback port.
#pragma once

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_request {

// True when the tests were built beside qor-server.
[[nodiscard]] bool serverBuilt();

struct ServerOptions {
    // Members of the settings file's "server" object.
    nlohmann::json server = nlohmann::json::object();
    // Unix seconds at which game 0 starts; none: the settings' schedule.
    std::optional<std::int64_t> epoch;
    // Where the server's test clock stands at its start (Unix ms); none: the wall clock.
    // It moves only through advanceClock.
    std::optional<std::int64_t> testClockMs;
};

class ServerProcess {
public:
    explicit ServerProcess(const ServerOptions& options = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // 0 when the server did not start.
    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Its data directory: the database, and the authentication service's outbox.
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
    // A user id the game server registers, new from the authentication service.
    [[nodiscard]] std::string newUserId() const;
    // Moves the test clock on; its new time (Unix ms).
    std::int64_t advanceClock(std::int64_t ms) const;

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace testing_request
