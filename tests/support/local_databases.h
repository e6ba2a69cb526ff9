// PostgreSQL and Redis as local processes of one test, each in a folder of its own from
// mkdtemp, listening on a free loopback port, stopped and removed with the object: the
// databases of the server's many-instance form, started the way the tests start
// qor-server. Under root PostgreSQL runs as the "postgres" user, as it refuses root.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace test_support {

class LocalPostgres {
public:
    // Makes the cluster (initdb) and starts it; throws std::runtime_error with the
    // reason, the server's log included, when it cannot.
    LocalPostgres();
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;
    ~LocalPostgres();

    // A fast shutdown, and a start on the same port and data.
    void stop();
    void start();

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // For qor-server and the tests: the database "qor" as the user "qor".
    [[nodiscard]] std::string conninfo() const;
    // Runs SQL; the first column of the first row, "" when there is none. Throws on an error.
    std::string query(const std::string& sql) const;

private:
    TempDir dir_{"qor-postgres"};
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

class LocalRedis {
public:
    // Starts redis-server with its append-only file; throws std::runtime_error when it cannot.
    LocalRedis();
    LocalRedis(const LocalRedis&) = delete;
    LocalRedis& operator=(const LocalRedis&) = delete;
    ~LocalRedis();

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // "127.0.0.1:<port>", as the server's settings take it.
    [[nodiscard]] std::string address() const;
    // One command; its reply as text (an integer in decimal, an error as "ERR ...").
    std::string command(const std::vector<std::string>& args) const;

private:
    void start();

    TempDir dir_{"qor-redis"};
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port that was free a moment ago.
[[nodiscard]] std::uint16_t freeLoopbackPort();
// The same below the ephemeral range (20000 to 32000), where no outgoing connection takes it.
[[nodiscard]] std::uint16_t quietLoopbackPort();

}  // namespace test_support
