// The request channel against the real qor-server on an ephemeral loopback port with a
// temporary database: a GET and an encrypted POST through the controller's request, and a
// GET on its own.
#include "game_flow/game_manager.h"

#include "loopback_http.h"
#include "requests/http_req.h"
#include "server_process.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace testing_request;
using nlohmann::json;

namespace {

#ifdef QOR_SERVER_PATH

TEST(EndToEnd, ActiveGameAndRegistrationThroughTheRealServer) {
    engine::Engine e;
    ServerProcess server;
    ASSERT_GT(server.port(), 0) << "qor-server did not start";
    initPlatform("en", server.base());
    buildRequestChannel(nullptr);
    HttpReq::req->apiLink = "http://127.0.0.1:" + std::to_string(server.port()) + "/tr/index.php?r=";
    Host* host = makeHost();
    GameManager gm;
    Reply r;
    auto run = [&](std::string action, GameManager::RequestTypes type, FormFields form = {}) {
        auto go = [](GameManager* gm, std::string action, GameManager::RequestTypes type, FormFields form,
                     Reply* out) -> engine::Routine {
            *out = co_await gm->request(std::move(action), std::move(form), type, false, 1);
        };
        host->startRoutine("request", go(&gm, std::move(action), type, std::move(form), &r));
        return runUntil(e, [&] { return !host->isRoutineRunning("request"); });
    };

    ASSERT_TRUE(run("game/getActiveGame", GameManager::GET));
    ASSERT_TRUE(r.good()) << r.json.dump() << " " << r.code;
    EXPECT_TRUE(r.json["gameInfo"]["gameId"].is_string());
    EXPECT_GT(std::stoi(r.json["gameInfo"]["timeLeft"].get<std::string>()), 0);
    EXPECT_FALSE(r.json["gameInfo"]["data"].get<std::string>().empty());

    // The player signed in at the authentication service: the form goes with their ID token.
    FormFields form{{"userId", signInNewPlayer(e)}, {"buildVersion", "1"}};
    ASSERT_TRUE(run("profile/register", GameManager::POST, std::move(form)));
    ASSERT_TRUE(r.good()) << r.json.dump() << " " << r.code;
    EXPECT_EQ(r.json["userInfo"]["userName"].get<std::string>().rfind("Oyuncu", 0), 0u) << r.json.dump();

    // The server's own error travels with its status and ends the tries.
    ASSERT_TRUE(run("game/noSuchRoute", GameManager::GET));
    EXPECT_FALSE(r.good());
    EXPECT_EQ(r.code, 404);
    EXPECT_EQ(r.json.value("errorCode", ""), "EB9");

    Reply info;
    host->startRoutine("own", ask("game/getGameServerInfo", {}, {.post = false}, &info));
    ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("own"); }));
    ASSERT_TRUE(info.good()) << info.json.dump() << " " << info.code;
    EXPECT_TRUE(info.json.at(0).at("onlineUsers").is_string());
}

#else

TEST(EndToEnd, ActiveGameAndRegistrationThroughTheRealServer) { GTEST_SKIP() << "qor-server is not built"; }

#endif

} // namespace
