// The leaderboard fetch, the tutorial entry and received invitation links.
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "game_core/popup_message_manager.h"
#include "platform/auth_service.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "requests/http_req.h"
#include "sec/referral_link.h"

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
    session.gameMode = GameModes::SINGLE;
    session.score = 0;
    timeSinceLevelLoad = 0;
    session.queueString = "ABCDEFG";
    session.timeLeft = 150;
    // The tutorial has no time limit: its clock stays at the full time, whatever the last
    // game left behind.
    session.gameTime = 0;
    changeMenu(8);
}

void GameManager::OnDynamicLink(const std::string& url) {
    const std::string id = referrerIdOf(url);
    if (!id.empty()) startRoutine("sendRevardedRefJoker", sendRevardedRefJoker(id));
}

engine::Routine GameManager::sendRevardedRefJoker(std::string id) {
    // The server credits a referral only for the account on this device, which its ID
    // token stands for: a fresh one from the authentication service (the one of the
    // sign-in may have expired meanwhile). Without a signed-in account nothing is reported.
    struct Asked {
        bool done = false;
        std::string token;
    };
    auto asked = std::make_shared<Asked>();
    engine::auth().getIdToken(false, [asked](const engine::AuthResult<std::string>& r) {
        if (r.ok()) asked->token = *r.value;
        asked->done = true;
    });
    Asked* a = asked.get();
    co_await engine::until([a] { return a->done; });
    const std::string token = a->token.empty() ? LoginManager::idToken : a->token;
    if (token.empty()) {
        engine::logInfo("invitation link received without a signed-in account: no referral reported");
        co_return;
    }
    FormFields form{{"userId", id}, {"enum", "8"}, {"transId", "dev_" + engine::platform().deviceId()}, {"idToken", token}};
    // Error replies and failures lead to the next try; the reply is not read.
    const RequestOptions options{.until = TryUntil::SuccessReply};
    (void)co_await sendRequest("profile/getJokerPack", std::move(form), options);
}
