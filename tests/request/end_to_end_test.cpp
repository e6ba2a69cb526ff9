// The request channel against the real qor-server on an ephemeral loopback port with a
// temporary database: a GET and an encrypted POST through the shared carrier, and a GET
// through a per-request object.
#include "game_flow/game_manager.h"

#include "game_flow/reply.h"
#include "server/http_req.h"
#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

extern char** environ;

using namespace testing_request;
using nlohmann::json;

namespace {

#ifdef QOR_SERVER_PATH

namespace fs = std::filesystem;

// qor-server with its own settings and database in a temporary folder.
class ServerProcess {
public:
    // A failed pipe or spawn, an early exit or ten seconds of silence is not reported here: port_
    // stays 0, and the test asserts on it.
    ServerProcess() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("qor-request-e2e-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "config.json") << json({{"requestPassphrase", kPassphrase}}).dump();
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The parent closes its own write end after the spawn, so that read() returns 0 once the
        // child has exited; with that end open the loop below would sit out the poll time-out.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string log = (dir_ / "server.log").string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<std::string> args = {QOR_SERVER_PATH, "--config", (dir_ / "config.json").string(), "--db",
                                         (dir_ / "qor.sqlite").string(), "--port", "0", "--threads", "2"};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until posix_spawn has
        // returned. The closing null pointer marks the end of the list.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number and may leave pid_ unspecified, so it is set back to
        // -1, which the read loop and the destructor take for no child.
        if (posix_spawn(&pid_, QOR_SERVER_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The server prints "listening on 127.0.0.1:<port>" once it accepts connections.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        // The ten seconds apply to each wait for output, not to the whole start. The line may
        // arrive in pieces, so they are collected until a newline turns up.
        while (pid_ > 0 && line.find('\n') == std::string::npos && ::poll(&p, 1, 10'000) > 0) {
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        // The port follows the last colon: from a line that ends in :54321, stoi gets 54321 and
        // the newline, and stops at the newline.
        const auto colon = line.rfind(':');
        if (line.find("listening on") != std::string::npos && colon != std::string::npos)
            port_ = std::stoi(line.substr(colon + 1));
    }
    // The child is waited for before the folder goes, so that it no longer has its database and
    // log open and leaves no zombie.
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    [[nodiscard]] int port() const { return port_; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST(EndToEnd, ActiveGameAndRegistrationThroughTheRealServer) {
    initPlatform();
    engine::Engine e;
    buildRequestChannel(nullptr);
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "qor-server did not start";
    HttpReq::req->apiLink = "http://127.0.0.1:" + std::to_string(server.port()) + "/tr/index.php?r=";
    Host* host = makeHost();
    GameManager gm;
    // Runs one request to its end by stepping frames; false means that runUntil gave up after a
    // minute. The answer is left in gm.reqJsn and gm.stCode, so check it before the next run.
    auto run = [&](std::string action, GameManager::RequestTypes type) {
        host->startRoutine("request", gm.request(std::move(action), type, false, 1));
        return runUntil(e, [&] { return !host->isRoutineRunning("request"); });
    };

    ASSERT_TRUE(run("game/getActiveGame", GameManager::GET));
    ASSERT_TRUE(isGoodReply(gm.reqJsn, gm.stCode)) << gm.reqJsn.dump() << " " << gm.stCode;
    EXPECT_TRUE(gm.reqJsn["gameInfo"]["gameId"].is_string());
    EXPECT_GT(std::stoi(gm.reqJsn["gameInfo"]["timeLeft"].get<std::string>()), 0);
    EXPECT_FALSE(gm.reqJsn["gameInfo"]["data"].get<std::string>().empty());

    HttpReq::req->addPostField("userId", "requestE2eUser01", true);
    ASSERT_TRUE(run("profile/register", GameManager::POST));
    ASSERT_TRUE(isGoodReply(gm.reqJsn, gm.stCode)) << gm.reqJsn.dump() << " " << gm.stCode;
    EXPECT_EQ(gm.reqJsn["userInfo"]["userName"].get<std::string>().rfind("Oyuncu", 0), 0u) << gm.reqJsn.dump();

    // The server's own error travels with its status and ends the tries.
    ASSERT_TRUE(run("game/noSuchRoute", GameManager::GET));
    EXPECT_FALSE(isGoodReply(gm.reqJsn, gm.stCode));
    EXPECT_EQ(gm.stCode, 404);
    EXPECT_EQ(gm.reqJsn.value("errorCode", ""), "EB9");

    HttpReqMulti* multi = HttpMultiManager::instance->createReqObject();
    ASSERT_TRUE(multi);
    multi->getRequest("game/getGameServerInfo");
    host->startRoutine("multi", multi->waitResponse());
    ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("multi"); }));
    json info;
    int code = 0;
    // Both callbacks store the same two values, so a failed request also fills info and code, and
    // the assertion below can print them.
    multi->response([&](const json& r, int c) { info = r, code = c; }, [&](const json& r, int c) { info = r, code = c; });
    ASSERT_TRUE(isGoodReply(info, code)) << info.dump() << " " << code;
    EXPECT_TRUE(info.at(0).at("onlineUsers").is_string());
    multi->object().destroy();
}

#else

// The same test name in a build without the server shows up as skipped rather than missing.
TEST(EndToEnd, ActiveGameAndRegistrationThroughTheRealServer) { GTEST_SKIP() << "qor-server is not built"; }

#endif

} // namespace
