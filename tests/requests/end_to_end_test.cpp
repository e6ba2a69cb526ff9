// The request channel against the real qor-server on an ephemeral loopback port with a
// temporary database: a GET and an encrypted POST through the shared carrier, and a GET
// through a per-request object.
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
    auto run = [&](std::string action, GameManager::RequestTypes type) {
        host->startRoutine("request", gm.request(std::move(action), type, false, 1));
        return runUntil(e, [&] { return !host->isRoutineRunning("request"); });
    };

    ASSERT_TRUE(run("game/getActiveGame", GameManager::GET));
    ASSERT_TRUE(isGoodReply(gm.reqJsn, gm.stCode)) << gm.reqJsn.dump() << " " << gm.stCode;
    EXPECT_TRUE(gm.reqJsn["gameInfo"]["gameId"].is_string());
    EXPECT_GT(std::stoi(gm.reqJsn["gameInfo"]["timeLeft"].get<std::string>()), 0);
    EXPECT_FALSE(gm.reqJsn["gameInfo"]["data"].get<std::string>().empty());

    // The player signed in at the authentication service: the form goes with their ID token.
    HttpReq::req->addPostField("userId", signInNewPlayer(e), true);
    HttpReq::req->addPostField("buildVersion", "1", false);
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
    multi->response([&](const json& r, int c) { info = r, code = c; }, [&](const json& r, int c) { info = r, code = c; });
    ASSERT_TRUE(isGoodReply(info, code)) << info.dump() << " " << code;
    EXPECT_TRUE(info.at(0).at("onlineUsers").is_string());
    multi->object().destroy();
}

#else

TEST(EndToEnd, ActiveGameAndRegistrationThroughTheRealServer) { GTEST_SKIP() << "qor-server is not built"; }

#endif

} // namespace
