#include "screens/menu.h"

#include "accounts/login_manager.h"
#include "game_flow/game_manager.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "screens/popup_message_manager.h"

namespace {

void enter(GameManager::GameStates s) {
    GameManager::gameState = s;
    GameManager::isInit = true;
}

} // namespace

void Menu::update() {
    if (isLoggedInTextUpdated || !LoginManager::isLoggedIn) return;
    if (userName) {
        if (auto* label = userName->getComponent<engine::Label>()) label->text = LoginManager::userNameText;
        if (gameButton) gameButton->interactable = true;
    }
    isLoggedInTextUpdated = true;
}

void Menu::startGame() {
    enter(engine::prefs().getInt("tutorial", 0) != 0 ? GameManager::GAME_LOADING : GameManager::TUTORIAL);
}

void Menu::startSingleGame() { enter(GameManager::GAME_LOADING_SINGLE); }

void Menu::scores() {
    enter(GameManager::SHOW_ALL_SCORES);
    GameManager::allScoresInit = true;
}

void Menu::profile() { enter(GameManager::LOGIN_PAGE); }

void Menu::language() { enter(GameManager::SELECT_LANGUAGE); }

void Menu::tutorial() { enter(GameManager::TUTORIAL); }

void Menu::achievements() { showLocalisedMessage("msg_soon"); }

void Menu::mainMenu() { GameManager::isBackButtonClicked = true; }

void Menu::exitGame() { engine::platform().quit(); }
