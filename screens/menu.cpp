/*
 * Turns presses into requests: the handlers that lead to another screen pass a GameRecord state to
 * requestState() and move no panel themselves. Meanwhile update() polls LoginManager to show the
 * player's name and to unlock the game button.
 */
#include "screens/menu.h"

#include "accounts/login_manager.h"
#include "game_core/game_record.h"
#include "game_core/popup_message_manager.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/ui.h"

void Menu::update() {
    if (!LoginManager::isLoggedIn) return;
    auto* label = userName ? userName->getComponent<engine::Label>() : nullptr;
    // The name follows a rename and a switch to another account, not only the sign-in.
    if (label && label->text != LoginManager::userNameText) label->text = LoginManager::userNameText;
    // This latch makes the unlocking below happen once, on the first signed-in frame, while the
    // name check above goes on in later frames.
    if (isLoggedInTextUpdated) return;
    if (userName && gameButton) gameButton->interactable = true;
    isLoggedInTextUpdated = true;
}

void Menu::startGame() {
    // Until the stored "tutorial" setting is non-zero, this control leads to the tutorial.
    const bool tutorialDone = engine::prefs().getInt("tutorial", 0) != 0;
    GameRecord::requestState(tutorialDone ? GameRecord::GAME_LOADING : GameRecord::TUTORIAL);
}

void Menu::startSingleGame() { GameRecord::requestState(GameRecord::GAME_LOADING_SINGLE); }

void Menu::scores() { GameRecord::requestState(GameRecord::SHOW_ALL_SCORES); }

void Menu::profile() { GameRecord::requestState(GameRecord::LOGIN_PAGE); }

void Menu::language() { GameRecord::requestState(GameRecord::SELECT_LANGUAGE); }

void Menu::tutorial() { GameRecord::requestState(GameRecord::TUTORIAL); }

void Menu::achievements() { showLocalisedMessage("msg_soon"); }

void Menu::mainMenu() { GameRecord::isBackButtonClicked = true; }

void Menu::exitGame() { engine::platform().quit(); }
