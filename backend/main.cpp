// qor-server: the reference game server for both languages.
#include <iostream>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "config.h"
#include "http_server.h"
#include "routes.h"
#include "schedule.h"

int main(int argc, char** argv) {
    using namespace backend;
    const ConfigResult loaded = loadConfig(std::vector<std::string>(argv + 1, argv + argc));
    if (!loaded.config) {
        (loaded.exitCode == 0 ? std::cout : std::cerr) << loaded.message << (loaded.message.ends_with('\n') ? "" : "\n");
        return loaded.exitCode;
    }
    const Config& config = *loaded.config;
    setClockRate(config.clockRate);
    try {
        std::array<GameContent, 2> contents = {GameContent(std::string("tr"), nlohmann::json::array()),
                                               GameContent(std::string("en"), nlohmann::json::array())};
        const char* const codes[] = {"tr", "en"};
        for (int i = 0; i < 2; ++i) {
            std::string warning;
            contents[i] = GameContent::load(codes[i], config.resourcesDir, warning);
            if (!warning.empty()) std::cerr << "qor-server: " << warning << '\n';
        }
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const int threads = config.threads > 0 ? config.threads : static_cast<int>(std::min(cores, 8u));

        boost::asio::io_context io(threads);
        App app(config, std::move(contents));
        auto acceptor = openAcceptor(io, config.bindAddress, config.port);
        app.setListeningPort(acceptor.local_endpoint().port());
        app.start(io);
        boost::asio::co_spawn(io, acceptLoop(acceptor, app), boost::asio::detached);

        boost::asio::signal_set signals(io, SIGINT, SIGTERM);
        signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });

        // Tests and scripts read the port from this line when they asked for port 0.
        std::cout << "qor-server listening on " << acceptor.local_endpoint().address().to_string() << ':'
                  << acceptor.local_endpoint().port() << std::endl;

        std::vector<std::thread> pool;
        for (int i = 1; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
        io.run();
        for (auto& t : pool) t.join();
        app.stop();
    } catch (const std::exception& e) {
        std::cerr << "qor-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
