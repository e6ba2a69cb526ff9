// qor-server: the reference game server for both languages.
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>

#include "config.h"
#include "http_server.h"
#include "metrics.h"
#include "postgres_storage.h"
#include "routes/app.h"
#include "schedule.h"
#include "sqlite_storage.h"

namespace {

// Where the settings keep the server's data: one SQLite file, or PostgreSQL shared by many
// instances with the leaderboards and counts in Redis.
struct Stores {
    std::unique_ptr<backend::Storage> storage;
    // Filled for PostgreSQL only; SQLite runs leave it empty.
    std::optional<backend::RedisAddress> redis;
};

// The Redis address is parsed after the PostgreSQL store is built. A bad address throws, the
// unique_ptr frees that store, and main() prints the message and returns 1.
Stores openStores(const backend::Config& config) {
    using namespace backend;
    if (config.storage != StorageKind::Postgres) return {std::make_unique<SqliteStorage>(config.database), std::nullopt};
    auto storage = std::make_unique<PgStorage>(config.postgres, config.postgresConnections, config.postgresWriters);
    auto redis = parseRedisAddress(config.redis);
    if (!redis) throw std::runtime_error("the Redis address is not host:port or unix:path");
    redis->password = config.redisPassword;
    return {std::move(storage), std::move(redis)};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace backend;
    const ConfigResult loaded = loadConfig(std::vector<std::string>(argv + 1, argv + argc));
    // Settings can yield no config without an error: exit code 0 sends the message to stdout, any
    // other code to stderr.
    if (!loaded.config) {
        (loaded.exitCode == 0 ? std::cout : std::cerr) << loaded.message << (loaded.message.ends_with('\n') ? "" : "\n");
        return loaded.exitCode;
    }
    const Config& config = *loaded.config;
    setClockRate(config.clockRate);
    if (config.testClockStartMs > 0) {
        startTestClock(config.testClockStartMs);
        std::cerr << "qor-server: the test clock: the server's time stands at " << config.testClockStartMs
                  << " ms and moves only through POST " << kTestClockPath << '\n';
    }
    try {
        // Placeholders that give the array its two elements; the loop below replaces both. Their
        // order must stay that of codes.
        std::array<GameContent, 2> contents = {GameContent(std::string("tr"), nlohmann::json::array()),
                                               GameContent(std::string("en"), nlohmann::json::array())};
        const char* const codes[] = {"tr", "en"};
        for (int i = 0; i < 2; ++i) {
            std::string warning;
            contents[i] = GameContent::load(codes[i], config.resourcesDir, warning);
            if (!warning.empty()) std::cerr << "qor-server: " << warning << '\n';
        }
        // hardware_concurrency() may return 0 when the count is unknown, which becomes 1 here.
        // With no thread count set, 4 cores give 4 threads and 32 cores give 8.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const int threads = config.threads > 0 ? config.threads : static_cast<int>(std::min(cores, 8u));

        Stores stores = openStores(config);
        // contents and stores are moved from here and must not be read afterwards.
        App app(config, std::move(contents), std::move(stores.storage), std::move(stores.redis));
        HttpServer http(app, {threads, config.maxConnections, config.maxConnectionsPerAddress,
                              std::chrono::seconds(config.keepAliveSeconds), config.trustedProxies});
        // With port 0 in the settings the system picks the port, so the value listen() returns is
        // the one to pass on, and the app gets it before it starts.
        const std::uint16_t port = http.listen(config.bindAddress, config.port);
        app.setListeningPort(port);
        app.start(http.mainLoop());

        // Declared after app and http, so it is destroyed before them: its callback holds a
        // reference to app and its acceptor runs on http's loop.
        std::optional<metrics::Server> metricsServer;
        if (config.metricsPort > 0) {
            metricsServer.emplace(http.mainLoop(), static_cast<std::uint16_t>(config.metricsPort),
                                  [&app](std::string& out) { app.writeOnlineCounts(out); });
            std::cerr << "qor-server: metrics at http://127.0.0.1:" << metricsServer->port() << "/metrics\n";
        }

        boost::asio::signal_set signals(http.mainLoop(), SIGINT, SIGTERM);
        // The handler does no more than stop the HTTP server. run() below then returns, and
        // app.stop() follows on the main thread, once requests are no longer being served by the
        // loop.
        signals.async_wait([&](const boost::system::error_code&, int) { http.stop(); });

        std::cerr << "qor-server: " << threads << " threads, up to " << http.connectionCap() << " connections ("
                  << config.maxConnectionsPerAddress << " per address) within a file limit of " << http.fileLimit()
                  << '\n';
        // Tests and scripts read the port from this line when they asked for port 0.
        std::cout << "qor-server listening on " << boost::asio::ip::make_address(config.bindAddress).to_string()
                  << ':' << port << std::endl;

        http.run();
        app.stop();
    } catch (const std::exception& e) {
        std::cerr << "qor-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
