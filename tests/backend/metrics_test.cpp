// The metrics an operator reads: the server's own counts of a game's end under
// qor-loadgen agree with what the load generator says it sent and got.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include <boost/asio/ip/tcp.hpp>

#include "test_server.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

std::uint16_t freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// The value of one series ("name{labels}") of a scrape; -1 when it is not there.
double series(const std::string& scrape, const std::string& name) {
    const auto at = scrape.find("\n" + name + " ");
    if (at == std::string::npos) return -1;
    return std::stod(scrape.substr(at + name.size() + 2));
}

std::string scrape(std::uint16_t port) {
    return "\n" + test_support::loopbackRequest(port, "GET", "/metrics", "").body;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TEST(Metrics, TheServersCountsOfAGamesEndAgreeWithTheLoadGenerators) {
    constexpr int kPlayers = 40;
    TempDir dir;
    const std::uint16_t metricsPort = freePort();
    // Scores are taken all game long and for the longest window, and the clock stands a
    // second before the end: the generator's own waits cannot miss the game.
    ServerProcess server(dir.path(),
                         {{"metricsPort", metricsPort}, {"finishEarlySeconds", 150}, {"finishWindowSeconds", 29}},
                         gameZeroEndsIn(1));
    server.start();
    auto figures = std::async(std::launch::async, [&] {
        return run(std::string(QOR_LOADGEN_PATH) + " --port " + std::to_string(server.port()) + " --players " +
                   std::to_string(kPlayers) + " --config '" + (dir.path() / "config.json").string() + "' 2>&1");
    });
    // Once every score and word log is in, the window closes and the rankings go out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string s;
    while (std::chrono::steady_clock::now() < until) {
        s = scrape(metricsPort);
        if (series(s, R"(qor_request_seconds_count{route="game/finish"})") >= kPlayers &&
            series(s, R"(qor_request_seconds_count{route="log/words"})") >= kPlayers) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.closeGame(0);
    ASSERT_EQ(figures.wait_for(std::chrono::seconds(90)), std::future_status::ready);
    const std::string out = figures.get();

    // "game/finish        requests 40  errors 0  ..."
    std::map<std::string, std::pair<int, int>> sent;
    const std::regex line(R"((game/finish|word log|game/scores|setup)\s+requests (\d+)\s+errors (\d+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        sent[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3])};
    }
    ASSERT_EQ(sent.size(), 4u) << out;
    s = scrape(metricsPort);
    const struct {
        const char* figure;
        const char* route;
    } pairs[] = {{"game/finish", "game/finish"}, {"word log", "log/words"}, {"game/scores", "game/scores"},
                 {"setup", "profile/register"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.figure);
        EXPECT_EQ(sent[p.figure].first, kPlayers) << out;
        EXPECT_EQ(sent[p.figure].second, 0) << out;
        EXPECT_EQ(series(s, std::string("qor_request_seconds_count{route=\"") + p.route + "\"}"), kPlayers) << s;
    }
    EXPECT_EQ(series(s, R"(qor_replies_total{status="200"})"),
              series(s, R"(qor_request_seconds_count{route="game/finish"})") +
                  series(s, R"(qor_request_seconds_count{route="log/words"})") +
                  series(s, R"(qor_request_seconds_count{route="game/scores"})") +
                  series(s, R"(qor_request_seconds_count{route="profile/register"})") +
                  series(s, R"(qor_request_seconds_count{route="game/getActiveGame"})") +
                  series(s, R"(qor_request_seconds_count{route="auth"})") +
                  series(s, R"(qor_request_seconds_count{route="test"})"))
        << "every request answered 200 and counted once";
    EXPECT_EQ(series(s, R"(qor_online_players{lang="en"})"), kPlayers);
    EXPECT_GE(series(s, "qor_writer_commits_total"), 1);
    EXPECT_EQ(series(s, "qor_connections_refused_total"), 0);
    EXPECT_EQ(series(s, "qor_game_close_seconds_count"), 2) << "game 0 of each language";
    EXPECT_EQ(test_support::loopbackRequest(metricsPort, "GET", "/other", "").status, 404);
}

}  // namespace
