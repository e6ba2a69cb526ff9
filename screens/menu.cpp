#include "screens/menu.h"

#include "accounts/login_manager.h"
#include "game_core/game_record.h"
#include "game_core/popup_message_manager.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace {

void enter(GameRecord::GameStates s) {
    GameRecord::gameState = s;
    GameRecord::isInit = true;
}

} // namespace

void Menu::update() {
    if (!LoginManager::isLoggedIn) return;
    auto* label = userName ? userName->getComponent<engine::Label>() : nullptr;
    // The name follows a rename and a switch to another account, not only the sign-in.
    if (label && label->text != LoginManager::userNameText) label->text = LoginManager::userNameText;
    if (isLoggedInTextUpdated) return;
    if (userName && gameButton) gameButton->interactable = true;
    isLoggedInTextUpdated = true;
}

void Menu::startGame() {
    enter(engine::prefs().getInt("tutorial", 0) != 0 ? GameRecord::GAME_LOADING : GameRecord::TUTORIAL);
}

void Menu::startSingleGame() { enter(GameRecord::GAME_LOADING_SINGLE); }

void Menu::scores() {
    enter(GameRecord::SHOW_ALL_SCORES);
    GameRecord::allScoresInit = true;
}

void Menu::profile() { enter(GameRecord::LOGIN_PAGE); }

void Menu::language() { enter(GameRecord::SELECT_LANGUAGE); }

void Menu::tutorial() { enter(GameRecord::TUTORIAL); }

void Menu::achievements() { showLocalisedMessage("msg_soon"); }

void Menu::mainMenu() { GameRecord::isBackButtonClicked = true; }

void Menu::exitGame() { engine::platform().quit(); }
