/*
 * Moves between screens by data: each named transition passes one constant Transition row to
 * run(), which updates currentMenu, clears a board if the row asks for it, and hands the panels to
 * slide(). The general requests choose the row from currentMenu. Since the manager outlives the
 * menu scene, run() does nothing while no MenuPanels is bound.
 */
#include "screens/menu_transition_manager.h"

#include "game_core/game_record.h"
#include "platform/log.h"
#include "platform/tween.h"

#include <array>
#include <nlohmann/json.hpp>

using engine::ObjRef;

void MenuTransitionManager::awake() {
    // An instance that fails to claim the slot stops here, so it neither binds the scene's panels
    // nor publishes a value.
    if (!engine::claimInstance(this, instance, /*persist=*/true)) return;
    engine::bindSceneView<MenuPanels>(this);
    // Reads through the static ref at the time of the query and captures no pointer; it yields a
    // null value once the instance is gone.
    engine::app().publish("MenuTransitionManager.currentMenu", [] {
        return instance ? nlohmann::json(instance->currentMenu) : nlohmann::json();
    });
}

void MenuTransitionManager::bindView(MenuPanels* view) {
    panels = view;
    // A menu scene starts on the main menu, whatever the last scene showed.
    currentMenu = GameRecord::MAIN_MENU;
}

void MenuPanels::remapRefs(const engine::CloneMap& m) {
    // Each ObjRef of MenuPanels has to be in this list. One left out would not be remapped when
    // the object is cloned.
    for (ObjRef* r : {&table, &queue, &tutorialTable, &tutorialQueue, &tutorialCanvas, &bgImage, &menu, &game1, &game2,
                      &waitForGame, &sendScore, &showScore, &singlePlayerShowScore, &allScores, &achievements,
                      &profile, &tutorial1, &tutorial2})
        r->remap(m);
}

// --- General requests -----------------------------------------------------------------

void MenuTransitionManager::toMenu() {
    // A screen with no case, the main menu among them, ignores the request. currentMenu still
    // names the old screen while a return slide runs, so a second request in that half second
    // starts the same transition again.
    switch (currentMenu) {
        case GameRecord::GAME:
        case GameRecord::GAME_SINGLE: gameToMenu(); break;
        case GameRecord::SHOW_SINGLE_SCORE: showSingleScoreToMenu(); break;
        case GameRecord::SEND_SCORE: sendScoreToMenu(); break;
        case GameRecord::SHOW_ALL_SCORES: allScoresToMenu(); break;
        case GameRecord::SHOW_GAME_SCORES: showScoreToMenu(); break;
        case GameRecord::WAIT_FOR_GAME: waitToMenu(); break;
        case GameRecord::LOGIN_PAGE: profileToMenu(); break;
        case GameRecord::TUTORIAL: tutorialToMenu(); break;
        case GameRecord::ACHIEVEMENTS: achievementsToMenu(); break;
        default: break;
    }
}

void MenuTransitionManager::toGame() {
    // A single-player result is not handled here; its way back into play is toGameSingle().
    switch (currentMenu) {
        case GameRecord::MAIN_MENU: menuToGame(); break;
        case GameRecord::SHOW_GAME_SCORES: showScoreToGame(); break;
        case GameRecord::WAIT_FOR_GAME: waitToGame(); break;
        default: break;
    }
}

void MenuTransitionManager::toGameSingle() {
    switch (currentMenu) {
        case GameRecord::SHOW_SINGLE_SCORE: showSingleScoreToGame(); break;
        case GameRecord::MAIN_MENU: menuToGameSingle(); break;
        default: break;
    }
}

void MenuTransitionManager::toWait() {
    // There is no ignored case here: from any screen but the online result, the main menu's panel
    // is the one that slides out. Callers therefore need to be on one of those two screens.
    if (currentMenu == GameRecord::SHOW_GAME_SCORES) showScoreToWait();
    else menuToWait();
}

// --- Transitions ------------------------------------------------------------------------

struct MenuTransitionManager::Transition {
    enum class Board { None, Game, Tutorial };
    using Panel = ObjRef MenuPanels::*;

    // The screen entered, set at the start; MAIN_MENU is set when the outgoing slide ends.
    int enters;
    // +1 forward (to the left), -1 back.
    float dir;
    // One or two panels each way; a second entry of nullptr stands for none.
    std::array<Panel, 2> out;
    std::array<Panel, 2> in;
    // Cleared at the start: the game's board, or the tutorial's board and its overlay.
    Board board = Board::None;
    // The tutorial overlay appears once the outgoing panel has slid out.
    bool showsOverlay = false;
};

namespace {

using T = MenuTransitionManager::Transition;
using P = MenuPanels;
constexpr float kForward = 1, kBack = -1;

// The values follow the field order: screen entered, direction, panels out, panels in, then the
// optional board and overlay flag. Where one panel is listed, the array's second entry is
// value-initialized to nullptr, which run() filters out. GAME and GAME_SINGLE use the same two
// panels and differ only in the state entered.
constexpr T kMenuToGame{GameRecord::GAME, kForward, {&P::menu}, {&P::game1, &P::game2}};
constexpr T kWaitToGame{GameRecord::GAME, kForward, {&P::waitForGame}, {&P::game1, &P::game2}};
constexpr T kShowScoreToGame{GameRecord::GAME, kForward, {&P::showScore}, {&P::game1, &P::game2}};
constexpr T kMenuToGameSingle{GameRecord::GAME_SINGLE, kForward, {&P::menu}, {&P::game1, &P::game2}};
constexpr T kShowSingleScoreToGame{GameRecord::GAME_SINGLE, kForward, {&P::singlePlayerShowScore},
                                   {&P::game1, &P::game2}};
// No board is cleared on the way in; the flag at the end holds the tutorial overlay back until the
// menu has slid out.
constexpr T kMenuToTutorial{GameRecord::TUTORIAL, kForward, {&P::menu}, {&P::tutorial1, &P::tutorial2},
                            T::Board::None, true};
constexpr T kMenuToWait{GameRecord::WAIT_FOR_GAME, kForward, {&P::menu}, {&P::waitForGame}};
constexpr T kShowScoreToWait{GameRecord::WAIT_FOR_GAME, kForward, {&P::showScore}, {&P::waitForGame}};
constexpr T kSendToShowScore{GameRecord::SHOW_GAME_SCORES, kForward, {&P::sendScore}, {&P::showScore}};
constexpr T kMenuToAllScores{GameRecord::SHOW_ALL_SCORES, kForward, {&P::menu}, {&P::allScores}};
constexpr T kMenuToAchievements{GameRecord::ACHIEVEMENTS, kForward, {&P::menu}, {&P::achievements}};
constexpr T kMenuToProfile{GameRecord::LOGIN_PAGE, kForward, {&P::menu}, {&P::profile}};
// The rows that leave a game screen are the ones that name Board::Game, so the letters are asked
// to clear whether play ends in a score or in the menu.
constexpr T kGameToSendScore{GameRecord::SEND_SCORE, kForward, {&P::game1, &P::game2}, {&P::sendScore},
                             T::Board::Game};
constexpr T kGameToShowSingleScore{GameRecord::SHOW_SINGLE_SCORE, kForward, {&P::game1, &P::game2},
                                   {&P::singlePlayerShowScore}, T::Board::Game};
constexpr T kGameToMenu{GameRecord::MAIN_MENU, kBack, {&P::game1, &P::game2}, {&P::menu}, T::Board::Game};
constexpr T kTutorialToMenu{GameRecord::MAIN_MENU, kBack, {&P::tutorial1, &P::tutorial2}, {&P::menu},
                            T::Board::Tutorial};
constexpr T kWaitToMenu{GameRecord::MAIN_MENU, kBack, {&P::waitForGame}, {&P::menu}};
constexpr T kSendScoreToMenu{GameRecord::MAIN_MENU, kBack, {&P::sendScore}, {&P::menu}};
constexpr T kShowScoreToMenu{GameRecord::MAIN_MENU, kBack, {&P::showScore}, {&P::menu}};
constexpr T kShowSingleScoreToMenu{GameRecord::MAIN_MENU, kBack, {&P::singlePlayerShowScore}, {&P::menu}};
constexpr T kAllScoresToMenu{GameRecord::MAIN_MENU, kBack, {&P::allScores}, {&P::menu}};
constexpr T kAchievementsToMenu{GameRecord::MAIN_MENU, kBack, {&P::achievements}, {&P::menu}};
constexpr T kProfileToMenu{GameRecord::MAIN_MENU, kBack, {&P::profile}, {&P::menu}};

} // namespace

// The named transitions do not look at currentMenu. Called from another screen, one would still
// slide out the panel in its row and not the one on view, so the caller has to know where it is.
void MenuTransitionManager::menuToGame() { run(kMenuToGame); }
void MenuTransitionManager::waitToGame() { run(kWaitToGame); }
void MenuTransitionManager::showScoreToGame() { run(kShowScoreToGame); }
void MenuTransitionManager::menuToGameSingle() { run(kMenuToGameSingle); }
void MenuTransitionManager::showSingleScoreToGame() { run(kShowSingleScoreToGame); }
void MenuTransitionManager::menuToTutorial() { run(kMenuToTutorial); }
void MenuTransitionManager::menuToWait() { run(kMenuToWait); }
void MenuTransitionManager::showScoreToWait() { run(kShowScoreToWait); }
void MenuTransitionManager::SendToShowScore() { run(kSendToShowScore); }
void MenuTransitionManager::menuToAllScores() { run(kMenuToAllScores); }
void MenuTransitionManager::menuToAchievements() { run(kMenuToAchievements); }
void MenuTransitionManager::menuToProfile() { run(kMenuToProfile); }
void MenuTransitionManager::gameToSendScore() { run(kGameToSendScore); }
void MenuTransitionManager::gameToShowSingleScore() { run(kGameToShowSingleScore); }
void MenuTransitionManager::gameToMenu() { run(kGameToMenu); }
void MenuTransitionManager::tutorialToMenu() { run(kTutorialToMenu); }
void MenuTransitionManager::waitToMenu() { run(kWaitToMenu); }
void MenuTransitionManager::sendScoreToMenu() { run(kSendScoreToMenu); }
void MenuTransitionManager::showScoreToMenu() { run(kShowScoreToMenu); }
void MenuTransitionManager::showSingleScoreToMenu() { run(kShowSingleScoreToMenu); }
void MenuTransitionManager::allScoresToMenu() { run(kAllScoresToMenu); }
void MenuTransitionManager::achievementsToMenu() { run(kAchievementsToMenu); }
void MenuTransitionManager::profileToMenu() { run(kProfileToMenu); }

void MenuTransitionManager::run(const Transition& t) {
    // Tested before anything is changed, so a request made between scenes leaves currentMenu as it
    // was.
    const MenuPanels* p = panels.get();
    if (!p) {
        // Between scenes (the scene change runs one while the start scene is up).
        engine::logDebug("screen change to {} with no menu scene on view", t.enters);
        return;
    }
    const bool toMenu = t.enters == GameRecord::MAIN_MENU;
    // Set before the slide, so a general request made during a forward slide already acts on the
    // new screen. For a return to the menu, the callback below does it instead.
    if (!toMenu) currentMenu = t.enters;
    if (t.board == Transition::Board::Game) {
        deactivateBoard(p->table, p->queue);
    } else if (t.board == Transition::Board::Tutorial) {
        deactivateBoard(p->tutorialTable, p->tutorialQueue);
        // The overlay goes at once, while the tutorial's panels are still sliding away.
        if (p->tutorialCanvas) p->tutorialCanvas->setActive(false);
    }

    std::vector<ObjRef> outgoing, incoming;
    // Applying a null member pointer would be undefined behaviour, so the unused second entry is
    // dropped here. An ObjRef that is itself empty does get through, and slide() checks for that.
    for (Transition::Panel m : t.out)
        if (m) outgoing.push_back(p->*m);
    for (Transition::Panel m : t.in)
        if (m) incoming.push_back(p->*m);

    Callback fromCb;
    if (toMenu) {
        // Held as a ref and tested in the callback, because the tween finishes after this call has
        // returned.
        engine::Ref<MenuTransitionManager> self(this);
        fromCb = [self] {
            if (self) self->currentMenu = GameRecord::MAIN_MENU;
        };
    } else if (t.showsOverlay) {
        ObjRef overlay = p->tutorialCanvas;
        fromCb = [overlay] {
            if (overlay) overlay->setActive(true);
        };
    }
    slide(std::move(outgoing), std::move(incoming), t.dir, std::move(fromCb), {});
}

// --- Slides -----------------------------------------------------------------------------

void MenuTransitionManager::forwardAnim(ObjRef from, ObjRef to, Callback fromCb, Callback toCb) {
    // This and the next four functions only move panels: currentMenu, the boards and the tutorial
    // overlay stay as they are, and anything further is left to the callbacks passed in.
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
    // Starts from the resting place even if an earlier slide left the panel part of the way
    // across.
    for (auto& o : outgoing)
        if (o) o->setLocalPosition({0, 0, 0});
    // The incoming side waits where the outgoing one is not heading. Forward, with dir +1, it
    // starts at 1600 and moves to 0 while the other goes from 0 to -1600; back, with dir -1, it
    // starts at -1600 and the other leaves towards 1600.
    for (auto& o : incoming)
        if (o) o->setLocalPosition({dir * kPanelOffset, 0, 0});
    // Activated only after being placed off to the side, so a panel does not show at its former
    // position first.
    for (auto& o : incoming)
        if (o) o->setActive(true);
    // An interrupted slide never completes on these panels: its deactivation and its
    // callbacks do not run.
    for (auto& o : outgoing)
        if (o) engine::pauseTweens(o.get());
    // Pausing has to come before the new tweens are created below, or it would stop those as well.
    for (auto& o : incoming)
        if (o) engine::pauseTweens(o.get());

    for (std::size_t i = 0; i < outgoing.size(); ++i) {
        if (!outgoing[i]) continue;
        auto t = engine::moveLocalX(outgoing[i].get(), -dir * kPanelOffset, kSlideTime);
        // Only the first panel's tween carries the completion, so a pair is deactivated together
        // and fromCb runs once. This relies on the first entry being a live object. The list is
        // captured by value because the parameter is gone by the time the tween ends.
        if (i == 0)
            t.onComplete([outgoing, fromCb] {
                // Panels are deactivated before fromCb, so the tutorial overlay appears, or
                // currentMenu becomes MAIN_MENU, with the old screen already hidden.
                for (auto& o : outgoing)
                    if (o) o->setActive(false);
                if (fromCb) fromCb();
            });
    }
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (!incoming[i]) continue;
        auto t = engine::moveLocalX(incoming[i].get(), 0, kSlideTime);
        // run() passes an empty toCb, hence the test; as above, only the first panel reports the
        // end.
        if (i == 0 && toCb) t.onComplete(toCb);
    }
    // Looked up again here because the public slides can be called with no scene bound, in which
    // case there is no background to move.
    if (ObjRef bg = panels ? panels->bgImage : ObjRef()) {
        // Moves the same way as the panels, to -61.3 when going forward and 61.3 when going back.
        // The reset at the end keeps successive kicks from adding up.
        engine::moveX(bg.get(), -dir * kBackgroundKick, kSlideTime).onComplete([bg] {
            if (bg) bg->setLocalPosition({0, 0, 0});
        });
    }
}
