// The resume check of an online game against a local server's answer.
#include "screens/shell_fixture.h"

#include "requests/test_http_server.h"
#include "requests/http_req.h"

#include <chrono>
#include <thread>

using shelltest::Shell;
using testing_request::Answer;
using testing_request::TestHttpServer;

namespace {

// A routine that never ends by itself. Started under the name "playGame" it stands in for the
// running game, so if it is found stopped, the pause handler must have stopped it.
engine::Routine forever() { co_await engine::until([] { return false; }); }

// Resumes during an online game of id "g7" and waits until the pause handler is done.
void resumeDuringGame(Shell& s, const std::string& base) {
    auto* req = engine::Object::create("Requests")->addComponent<HttpReq>();
    req->apiLink = base + "index.php?r=";
    s.frames(1);
    s.mtm->currentMenu = GameManager::GAME;
    GameManager::gameState = GameManager::GAME;
    GameManager::isInit = false;
    GameManager::Instance->session.gameId = "g7";
    GameManager::Instance->session.timeLeft = 150;
    s.gm->startRoutine("playGame", forever());
    s.gm->onApplicationPause(true);
    s.gm->onApplicationPause(false);
    // Checked before any frame has run: the resume has to stop the clock within the call itself,
    // not when the answer arrives.
    EXPECT_EQ(s.e.time().timeScale, 0) << "the game clock stands still during the check";
    EXPECT_FALSE(s.gm->isRoutineRunning("playGame"));
    // The sleep gives the local server real time to answer; 15000 rounds of 2 ms bound the wait at
    // about 30 s or a little more.
    for (int i = 0; i < 15000 && s.gm->isRoutineRunning("onApplicationPause"); ++i) {
        s.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A fatal failure leaves only this helper, and the calling test goes on with its own checks.
    ASSERT_FALSE(s.gm->isRoutineRunning("onApplicationPause"));
    EXPECT_EQ(s.e.time().timeScale, 1);
    EXPECT_FALSE(s.loading->isEnabled);
}

// The ids match, so the game continues, but with the server's 80 s in place of the 150 held here
// and with gameTime back at 0.
TEST(Resume, SameGameGoesOnWithTheServersTime) {
    shelltest::initPlatform();
    TestHttpServer server(TestHttpServer::always(Answer::reply(200, R"({"gameInfo":{"gameId":"g7","timeLeft":"80"}})")));
    Shell s;
    resumeDuringGame(s, server.base());
    EXPECT_EQ(GameManager::Instance->session.timeLeft, 80);
    EXPECT_EQ(GameManager::Instance->session.gameTime, 0);
    EXPECT_FALSE(s.gm->isPaused);
    s.frames(1);
    EXPECT_EQ(GameManager::gameState, GameManager::GAME);
    ASSERT_FALSE(server.received().empty());
    EXPECT_NE(server.received().front().target.find("game/getActiveGame"), std::string::npos);
}

// The server names "g8" while the session holds "g7", so the game that was left is over, however
// much time the reply reports.
TEST(Resume, FinishedGameReturnsToMenuWithoutInterstitial) {
    shelltest::initPlatform();
    TestHttpServer server(TestHttpServer::always(Answer::reply(200, R"({"gameInfo":{"gameId":"g8","timeLeft":"170"}})")));
    Shell s;
    resumeDuringGame(s, server.base());
    EXPECT_EQ(s.lastToast(), LocalizationManager::localized("popup_message_resume_game_finished"));
    // The handler has only asked for the menu; the state changes in the next frame.
    EXPECT_EQ(GameManager::gameState, GameManager::GAME);
    EXPECT_FALSE(s.ads->isIntersEnabled);
    s.frames(1);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_FALSE(s.confirm->basePanel->activeSelf()) << "leaves without asking";
    EXPECT_FALSE(s.ads->isInterStarted);
    EXPECT_TRUE(s.ads->isIntersEnabled) << "the skipped interstitial is used up";
}

// The reply has status 200 and is still a failure, because its body carries an errorCode.
TEST(Resume, ErrorReplyReturnsToMenu) {
    shelltest::initPlatform();
    TestHttpServer server(TestHttpServer::always(Answer::reply(200, R"({"errorCode":"EP1"})")));
    Shell s;
    resumeDuringGame(s, server.base());
    EXPECT_EQ(s.lastToast(), LocalizationManager::localized("connection_failed"));
    s.frames(1);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
}

} // namespace
