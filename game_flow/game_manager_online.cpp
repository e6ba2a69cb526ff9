// The online game routines and the profile routine.
//
// Joining, playing and scoring online games come with the online game flow; until then
// each routine takes the failure path of its sequence, so the player is told and stays
// on (or returns to) the main menu.
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "platform/log.h"
#include "platform/services.h"
#include "screens/loading_manager.h"
#include "screens/popup_message_manager.h"
#include "server/http_req.h"

engine::Routine GameManager::startGame() {
    isInit = false;
    gameMode = GameModes::MULTI;
    engine::analytics().logSelectContent("oyuna girme");
    engine::logWarn("online game not started: joining a game comes with the online game flow");
    showLocalisedMessage("popup_message_game_cannot_started");
    co_return;
}

engine::Routine GameManager::waitForGame() {
    isInit = false;
    engine::logWarn("waiting room not run: it comes with the online game flow");
    showLocalisedMessage("popup_message_game_cannot_started");
    gameState = MAIN_MENU;
    isInit = true;
    co_return;
}

engine::Routine GameManager::playGame() {
    isInit = false;
    engine::logWarn("online game not played: playing comes with the online game flow");
    co_return;
}

engine::Routine GameManager::finishGame() {
    isInit = false;
    engine::logWarn("online score not sent: sending comes with the online game flow");
    showLocalisedMessage("popup_message_score_table_cannot_receive");
    gameState = MAIN_MENU;
    isInit = true;
    co_return;
}

engine::Routine GameManager::sendWords() { co_return; }

engine::Routine GameManager::showScores() {
    isInit = false;
    engine::logWarn("online result not shown: it comes with the online game flow");
    showLocalisedMessage("popup_message_game_cannot_started");
    gameState = MAIN_MENU;
    isInit = true;
    co_return;
}

engine::Routine GameManager::showProfile() {
    isInit = false;
    engine::analytics().logSelectContent("profil");
    FormFields form{{"userId", LoginManager::userId}};
    const Reply reply = co_await request("profile/getUser", std::move(form));
    if (!reply.good()) {
        showLocalisedMessage("connection_failed");
        co_return;
    }
    profileInfo = reply.json;
    disableLoading();
    changeMenu(6);
}
