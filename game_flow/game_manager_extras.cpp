// The leaderboard fetch, the tutorial entry and received invitation links.
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "screens/popup_message_manager.h"
#include "server/http_req.h"
#include "server/referral_link.h"

engine::Routine GameManager::showAllScores(std::string type, bool hasLoading) {
    isInit = false;
    engine::analytics().logSelectContent("tüm skorlar");
    rank = -1;
    FormFields form{{"userId", LoginManager::userId}, {"scoreType", type}};
    const Reply reply = co_await request("game/topScores", std::move(form));
    if (!reply.good()) {
        showLocalisedMessage("connection_failed");
        co_return;
    }
    scoresArray = reply.json;
    topScoreRank();
    scoreStateFinished = scoreState;
    isScoreRefreshed = true;
    if (hasLoading) changeMenu(5);
}

void GameManager::toTutorial() {
    gameMode = GameModes::SINGLE;
    score = 0;
    timeSinceLevelLoad = 0;
    queueString = "ABCDEFG";
    timeLeft = 150;
    // The tutorial has no time limit: its clock stays at the full time, whatever the last
    // game left behind.
    gameTime = 0;
    changeMenu(8);
}

void GameManager::OnDynamicLink(const std::string& url) {
    const std::string id = referrerIdOf(url);
    if (!id.empty()) startRoutine("sendRevardedRefJoker", sendRevardedRefJoker(id));
}

engine::Routine GameManager::sendRevardedRefJoker(std::string id) {
    // The server credits a referral only for the account on this device, which the ID
    // token stands for: without a signed-in account there is nothing to report.
    if (LoginManager::idToken.empty()) {
        engine::logInfo("invitation link received without a signed-in account: no referral reported");
        co_return;
    }
    auto* factory = HttpMultiManager::instance.get();
    HttpReqMulti* carrier = factory ? factory->createReqObject() : nullptr;
    if (!carrier) {
        engine::logError("no request object to report a referral with");
        co_return;
    }
    const engine::ObjRef held(&carrier->object());
    carrier->addPostField("userId", id, true);
    carrier->addPostField("enum", "8", false);
    carrier->addPostField("transId", "dev_" + engine::platform().deviceId(), false);
    carrier->addPostField("idToken", LoginManager::idToken, false);
    // Error replies and failures lead to the next try; the reply is not read.
    (void)co_await postTries(carrier, "profile/getJokerPack", /*anyReplyEnds=*/false);
    if (held) held->destroy();
}
