#include "screens/menu_transition_manager.h"

#include "game_flow/game_manager.h"
#include "platform/log.h"
#include "platform/tween.h"

#include <nlohmann/json.hpp>

using engine::ObjRef;

void MenuTransitionManager::awake() {
    if (!engine::claimInstance(this, instance, /*persist=*/true)) return;
    engine::app().publish("MenuTransitionManager.currentMenu", [] {
        return instance ? nlohmann::json(instance->currentMenu) : nlohmann::json();
    });
}

void MenuTransitionManager::remapRefs(const engine::CloneMap& m) {
    for (ObjRef* r : {&table, &queue, &tutorialTable, &tutorialQueue, &tutorialCanvas, &bgImage, &menu, &game1, &game2,
                      &waitForGame, &sendScore, &showScore, &singlePlayerShowScore, &allScores, &achievements,
                      &profile, &tutorial1, &tutorial2})
        r->remap(m);
}

// --- General requests -----------------------------------------------------------------

void MenuTransitionManager::toMenu() {
    switch (currentMenu) {
        case GameManager::GAME:
        case GameManager::GAME_SINGLE: gameToMenu(); break;
        case GameManager::SHOW_SINGLE_SCORE: showSingleScoreToMenu(); break;
        case GameManager::SEND_SCORE: sendScoreToMenu(); break;
        case GameManager::SHOW_ALL_SCORES: allScoresToMenu(); break;
        case GameManager::SHOW_GAME_SCORES: showScoreToMenu(); break;
        case GameManager::WAIT_FOR_GAME: waitToMenu(); break;
        case GameManager::LOGIN_PAGE: profileToMenu(); break;
        case GameManager::TUTORIAL: tutorialToMenu(); break;
        case GameManager::ACHIEVEMENTS: achievementsToMenu(); break;
        default: break;
    }
}

void MenuTransitionManager::toGame() {
    switch (currentMenu) {
        case GameManager::MAIN_MENU: menuToGame(); break;
        case GameManager::SHOW_GAME_SCORES: showScoreToGame(); break;
        case GameManager::WAIT_FOR_GAME: waitToGame(); break;
        default: break;
    }
}

void MenuTransitionManager::toGameSingle() {
    switch (currentMenu) {
        case GameManager::SHOW_SINGLE_SCORE: showSingleScoreToGame(); break;
        case GameManager::MAIN_MENU: menuToGameSingle(); break;
        default: break;
    }
}

// --- Transitions ------------------------------------------------------------------------

MenuTransitionManager::Callback MenuTransitionManager::backToMenuCb() {
    engine::Ref<MenuTransitionManager> self(this);
    return [self] {
        if (self) self->currentMenu = GameManager::MAIN_MENU;
    };
}

void MenuTransitionManager::menuToGame() {
    currentMenu = GameManager::GAME;
    forward12Anim(menu, game1, game2, {}, {});
}

void MenuTransitionManager::waitToGame() {
    currentMenu = GameManager::GAME;
    forward12Anim(waitForGame, game1, game2, {}, {});
}

void MenuTransitionManager::showScoreToGame() {
    currentMenu = GameManager::GAME;
    forward12Anim(showScore, game1, game2, {}, {});
}

void MenuTransitionManager::menuToGameSingle() {
    currentMenu = GameManager::GAME_SINGLE;
    forward12Anim(menu, game1, game2, {}, {});
}

void MenuTransitionManager::showSingleScoreToGame() {
    currentMenu = GameManager::GAME_SINGLE;
    forward12Anim(singlePlayerShowScore, game1, game2, {}, {});
}

void MenuTransitionManager::menuToTutorial() {
    currentMenu = GameManager::TUTORIAL;
    ObjRef overlay = tutorialCanvas;
    forward12Anim(menu, tutorial1, tutorial2, [overlay] {
        if (overlay) overlay->setActive(true);
    }, {});
}

void MenuTransitionManager::menuToWait() {
    currentMenu = GameManager::WAIT_FOR_GAME;
    forwardAnim(menu, waitForGame, {}, {});
}

void MenuTransitionManager::SendToShowScore() {
    currentMenu = GameManager::SHOW_GAME_SCORES;
    forwardAnim(sendScore, showScore, {}, {});
}

void MenuTransitionManager::menuToAllScores() {
    currentMenu = GameManager::SHOW_ALL_SCORES;
    forwardAnim(menu, allScores, {}, {});
}

void MenuTransitionManager::menuToAchievements() {
    currentMenu = GameManager::ACHIEVEMENTS;
    forwardAnim(menu, achievements, {}, {});
}

void MenuTransitionManager::menuToProfile() {
    currentMenu = GameManager::LOGIN_PAGE;
    forwardAnim(menu, profile, {}, {});
}

void MenuTransitionManager::gameToSendScore() {
    currentMenu = GameManager::SEND_SCORE;
    deactivateBoard(table, queue);
    forward21Anim(game1, game2, sendScore, {}, {});
}

void MenuTransitionManager::gameToShowSingleScore() {
    currentMenu = GameManager::SHOW_SINGLE_SCORE;
    deactivateBoard(table, queue);
    forward21Anim(game1, game2, singlePlayerShowScore, {}, {});
}

void MenuTransitionManager::gameToMenu() {
    deactivateBoard(table, queue);
    back21Anim(game1, game2, menu, backToMenuCb(), {});
}

void MenuTransitionManager::tutorialToMenu() {
    deactivateBoard(tutorialTable, tutorialQueue);
    if (tutorialCanvas) tutorialCanvas->setActive(false);
    back21Anim(tutorial1, tutorial2, menu, backToMenuCb(), {});
}

void MenuTransitionManager::waitToMenu() { backAnim(waitForGame, menu, backToMenuCb(), {}); }
void MenuTransitionManager::sendScoreToMenu() { backAnim(sendScore, menu, backToMenuCb(), {}); }
void MenuTransitionManager::showScoreToMenu() { backAnim(showScore, menu, backToMenuCb(), {}); }
void MenuTransitionManager::showSingleScoreToMenu() { backAnim(singlePlayerShowScore, menu, backToMenuCb(), {}); }
void MenuTransitionManager::allScoresToMenu() { backAnim(allScores, menu, backToMenuCb(), {}); }
void MenuTransitionManager::achievementsToMenu() { backAnim(achievements, menu, backToMenuCb(), {}); }
void MenuTransitionManager::profileToMenu() { backAnim(profile, menu, backToMenuCb(), {}); }

// --- Slides -----------------------------------------------------------------------------

void MenuTransitionManager::forwardAnim(ObjRef from, ObjRef to, Callback fromCb, Callback toCb) {
    slide({from}, {to}, +1, std::move(fromCb), std::move(toCb));
}

void MenuTransitionManager::backAnim(ObjRef from, ObjRef to, Callback fromCb, Callback toCb) {
    slide({from}, {to}, -1, std::move(fromCb), std::move(toCb));
}

void MenuTransitionManager::forward12Anim(ObjRef from, ObjRef to1, ObjRef to2, Callback fromCb, Callback toCb) {
    slide({from}, {to1, to2}, +1, std::move(fromCb), std::move(toCb));
}

void MenuTransitionManager::forward21Anim(ObjRef from1, ObjRef from2, ObjRef to, Callback fromCb, Callback toCb) {
    slide({from1, from2}, {to}, +1, std::move(fromCb), std::move(toCb));
}

void MenuTransitionManager::back21Anim(ObjRef from1, ObjRef from2, ObjRef to, Callback fromCb, Callback toCb) {
    slide({from1, from2}, {to}, -1, std::move(fromCb), std::move(toCb));
}

void MenuTransitionManager::slide(std::vector<ObjRef> outgoing, std::vector<ObjRef> incoming, float dir,
                                  Callback fromCb, Callback toCb) {
    for (auto& o : outgoing)
        if (o) o->setLocalPosition({0, 0, 0});
    for (auto& o : incoming)
        if (o) o->setLocalPosition({dir * kPanelOffset, 0, 0});
    for (auto& o : incoming)
        if (o) o->setActive(true);
    // An interrupted slide never completes on these panels: its deactivation and its
    // callbacks do not run.
    for (auto& o : outgoing)
        if (o) engine::pauseTweens(o.get());
    for (auto& o : incoming)
        if (o) engine::pauseTweens(o.get());

    for (std::size_t i = 0; i < outgoing.size(); ++i) {
        if (!outgoing[i]) continue;
        auto t = engine::moveLocalX(outgoing[i].get(), -dir * kPanelOffset, kSlideTime);
        if (i == 0)
            t.onComplete([outgoing, fromCb] {
                for (auto& o : outgoing)
                    if (o) o->setActive(false);
                if (fromCb) fromCb();
            });
    }
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (!incoming[i]) continue;
        auto t = engine::moveLocalX(incoming[i].get(), 0, kSlideTime);
        if (i == 0 && toCb) t.onComplete(toCb);
    }
    if (bgImage) {
        ObjRef bg = bgImage;
        engine::moveX(bg.get(), -dir * kBackgroundKick, kSlideTime).onComplete([bg] {
            if (bg) bg->setLocalPosition({0, 0, 0});
        });
    }
}
