// Screen transitions: which screen each request reaches, when currentMenu changes, and
// what an interrupted slide leaves behind.
#include "screens/shell_fixture.h"

#include "letter_play/drop_zone2d.h"
#include "letter_play/letter_queue.h"

#include <functional>
#include <vector>

using shelltest::Shell;
using GS = GameManager::GameStates;
using MTM = MenuTransitionManager;

namespace {

// Requests screen changes from the transition manager and checks currentMenu, panel activity and
// positions at the call, halfway and after the slide. A slide lasts 0.5 s, or 32 frames, so two
// steps of 0.25 s reach its middle and its end. Most tests build a Shell, run one frame and call
// the manager directly, while the last one goes through the game controller. The tests share no
// scene, since each builds its own after SetUp has reset the platform.
class Transitions : public ::testing::Test {
protected:
    void SetUp() override { shelltest::initPlatform(); }
};

// Puts the scene on one screen: only its panels active, at rest.
void showOnly(Shell& s, int screen, std::vector<engine::ObjRef> panels) {
    // The background, popups, toasts and loading overlay are not screens and keep their state. The
    // other children of the canvas are switched off.
    for (auto& c : s.canvas->children())
        if (c->name() != "BgImage" && c->getComponent<PopupPanel>() == nullptr && c->name() != "Toasts" &&
            c->name() != "Loading")
            c->setActive(false);
    // Has to follow the loop above, which has just switched these panels off too.
    for (auto& p : panels) p->setActive(true);
    // Written directly, without a slide, so that the call under test starts from a scene at rest.
    s.mtm->currentMenu = screen;
}

TEST_F(Transitions, CurrentMenuBeforeAndAfterEachSlide) {
    // The table is built before any Shell exists, so a case cannot hold panels. It holds functions
    // that pick them from the MenuPanels of the Shell made for that case.
    struct Case {
        const char* name;
        int from;
        std::function<std::vector<engine::ObjRef>(MenuPanels&)> fromPanels;
        void (MTM::*call)();
        int atStart;     // currentMenu right after the call
        int atEnd;       // after the slide
        std::function<std::vector<engine::ObjRef>(MenuPanels&)> endPanels;   // empty: nothing moved
    };
    auto menu = [](MenuPanels& p) { return std::vector<engine::ObjRef>{p.menu}; };
    auto game = [](MenuPanels& p) { return std::vector<engine::ObjRef>{p.game1, p.game2}; };
    auto one = [](engine::ObjRef MenuPanels::*p) {
        // The member pointer is captured by value because the returned function outlives this
        // call.
        return [p](MenuPanels& m) { return std::vector<engine::ObjRef>{m.*p}; };
    };
    // In the cases that move, a slide to the menu keeps the old currentMenu until it ends, and the
    // others change it at the call. Leaving a game for the menu reads GAME, GAME, MAIN_MENU, while
    // menuToWait reads WAIT_FOR_GAME all three times. Requests that do nothing have equal values
    // and no end panels.
    const Case cases[] = {
        {"toGameFromMenu", GS::MAIN_MENU, menu, &MTM::toGame, GS::GAME, GS::GAME, game},
        {"toGameFromResult", GS::SHOW_GAME_SCORES, one(&MenuPanels::showScore), &MTM::toGame, GS::GAME, GS::GAME, game},
        {"toGameFromWaiting", GS::WAIT_FOR_GAME, one(&MenuPanels::waitForGame), &MTM::toGame, GS::GAME, GS::GAME, game},
        {"toGameFromScoresDoesNothing", GS::SHOW_ALL_SCORES, one(&MenuPanels::allScores), &MTM::toGame, GS::SHOW_ALL_SCORES,
         GS::SHOW_ALL_SCORES, nullptr},
        {"toGameSingleFromMenu", GS::MAIN_MENU, menu, &MTM::toGameSingle, GS::GAME_SINGLE, GS::GAME_SINGLE, game},
        {"toGameSingleFromPracticeResult", GS::SHOW_SINGLE_SCORE, one(&MenuPanels::singlePlayerShowScore),
         &MTM::toGameSingle, GS::GAME_SINGLE, GS::GAME_SINGLE, game},
        {"toGameSingleFromWaitingDoesNothing", GS::WAIT_FOR_GAME, one(&MenuPanels::waitForGame), &MTM::toGameSingle,
         GS::WAIT_FOR_GAME, GS::WAIT_FOR_GAME, nullptr},
        {"gameToMenu", GS::GAME, game, &MTM::toMenu, GS::GAME, GS::MAIN_MENU, menu},
        {"practiceToMenu", GS::GAME_SINGLE, game, &MTM::toMenu, GS::GAME_SINGLE, GS::MAIN_MENU, menu},
        {"practiceResultToMenu", GS::SHOW_SINGLE_SCORE, one(&MenuPanels::singlePlayerShowScore), &MTM::toMenu,
         GS::SHOW_SINGLE_SCORE, GS::MAIN_MENU, menu},
        {"sendScoreToMenu", GS::SEND_SCORE, one(&MenuPanels::sendScore), &MTM::toMenu, GS::SEND_SCORE, GS::MAIN_MENU, menu},
        {"allScoresToMenu", GS::SHOW_ALL_SCORES, one(&MenuPanels::allScores), &MTM::toMenu, GS::SHOW_ALL_SCORES,
         GS::MAIN_MENU, menu},
        {"resultToMenu", GS::SHOW_GAME_SCORES, one(&MenuPanels::showScore), &MTM::toMenu, GS::SHOW_GAME_SCORES,
         GS::MAIN_MENU, menu},
        {"waitToMenu", GS::WAIT_FOR_GAME, one(&MenuPanels::waitForGame), &MTM::toMenu, GS::WAIT_FOR_GAME, GS::MAIN_MENU,
         menu},
        {"profileToMenu", GS::LOGIN_PAGE, one(&MenuPanels::profile), &MTM::toMenu, GS::LOGIN_PAGE, GS::MAIN_MENU, menu},
        {"tutorialToMenu", GS::TUTORIAL, [](MenuPanels& p) { return std::vector<engine::ObjRef>{p.tutorial1, p.tutorial2}; },
         &MTM::toMenu, GS::TUTORIAL, GS::MAIN_MENU, menu},
        {"achievementsToMenu", GS::ACHIEVEMENTS, one(&MenuPanels::achievements), &MTM::toMenu, GS::ACHIEVEMENTS,
         GS::MAIN_MENU, menu},
        {"toMenuFromMenuDoesNothing", GS::MAIN_MENU, menu, &MTM::toMenu, GS::MAIN_MENU, GS::MAIN_MENU, nullptr},
        {"toMenuFromLoadingDoesNothing", GS::GAME_LOADING, menu, &MTM::toMenu, GS::GAME_LOADING, GS::GAME_LOADING,
         nullptr},
        {"toMenuFromLanguageDoesNothing", GS::SELECT_LANGUAGE, menu, &MTM::toMenu, GS::SELECT_LANGUAGE,
         GS::SELECT_LANGUAGE, nullptr},
        {"menuToWait", GS::MAIN_MENU, menu, &MTM::menuToWait, GS::WAIT_FOR_GAME, GS::WAIT_FOR_GAME,
         one(&MenuPanels::waitForGame)},
        {"gameToSendScore", GS::GAME, game, &MTM::gameToSendScore, GS::SEND_SCORE, GS::SEND_SCORE,
         one(&MenuPanels::sendScore)},
        {"sendToShowScore", GS::SEND_SCORE, one(&MenuPanels::sendScore), &MTM::SendToShowScore, GS::SHOW_GAME_SCORES,
         GS::SHOW_GAME_SCORES, one(&MenuPanels::showScore)},
        {"menuToAllScores", GS::MAIN_MENU, menu, &MTM::menuToAllScores, GS::SHOW_ALL_SCORES, GS::SHOW_ALL_SCORES,
         one(&MenuPanels::allScores)},
        {"menuToAchievements", GS::MAIN_MENU, menu, &MTM::menuToAchievements, GS::ACHIEVEMENTS, GS::ACHIEVEMENTS,
         one(&MenuPanels::achievements)},
        {"menuToProfile", GS::MAIN_MENU, menu, &MTM::menuToProfile, GS::LOGIN_PAGE, GS::LOGIN_PAGE,
         one(&MenuPanels::profile)},
        {"menuToTutorial", GS::MAIN_MENU, menu, &MTM::menuToTutorial, GS::TUTORIAL, GS::TUTORIAL,
         [](MenuPanels& p) { return std::vector<engine::ObjRef>{p.tutorial1, p.tutorial2, p.tutorialCanvas}; }},
        {"gameToShowSingleScore", GS::GAME_SINGLE, game, &MTM::gameToShowSingleScore, GS::SHOW_SINGLE_SCORE,
         GS::SHOW_SINGLE_SCORE, one(&MenuPanels::singlePlayerShowScore)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so a panel left off-screen by one slide cannot affect the
        // next.
        Shell s;
        s.frames(1);
        MTM& m = *s.mtm;
    MenuPanels& p = *s.panels;
        const auto start = c.fromPanels(*s.panels);
        showOnly(s, c.from, start);
        (m.*c.call)();
        EXPECT_EQ(m.currentMenu, c.atStart);
        s.seconds(0.25f);
        EXPECT_EQ(m.currentMenu, c.atStart) << "mid-slide";
        s.seconds(0.25f);
        EXPECT_EQ(m.currentMenu, c.atEnd);
        s.settle();
        // Without end panels nothing should have moved, so the panels shown at the start are
        // expected again.
        const auto end = c.endPanels ? c.endPanels(*s.panels) : start;
        for (auto& c2 : s.canvas->children()) {
            if (c2->getComponent<PopupPanel>() || c2->name() == "BgImage" || c2->name() == "Toasts" ||
                c2->name() == "Loading")
                continue;
            bool expected = false;
            // Inside this loop p is one panel reference and hides the MenuPanels p, which is used
            // again after the outer loop.
            for (auto& p : end) expected |= p.get() == c2.get();
            EXPECT_EQ(c2->activeSelf(), expected) << c2->name();
            // Position is checked for visible panels only, since a panel that has slid out stays
            // where it stopped, such as the menu at -1600.
            if (expected) {
                EXPECT_FLOAT_EQ(c2->localPosition().x, 0) << c2->name();
            }
        }
        // The background moves during a slide but has to be back at 0 once everything has settled.
        EXPECT_FLOAT_EQ(p.bgImage->localPosition().x, 0);
    }
}

TEST_F(Transitions, SlidesMoveTheRightWayWithTheBackground) {
    Shell s;
    s.frames(1);
    s.mtm->menuToAllScores();
    // The incoming panel is placed one width to the right within the call, before a frame has run.
    EXPECT_FLOAT_EQ(s.panels->allScores->localPosition().x, 1600);
    s.seconds(0.25f);
    EXPECT_LT(s.panels->menu->localPosition().x, 0);
    EXPECT_LT(s.panels->bgImage->position().x, 0);
    s.settle();
    EXPECT_FLOAT_EQ(s.panels->menu->localPosition().x, -1600);
    s.mtm->allScoresToMenu();
    // The menu slides back in from the left, where the first slide left it, so this return moves
    // everything to the right.
    EXPECT_FLOAT_EQ(s.panels->menu->localPosition().x, -1600);
    s.seconds(0.25f);
    EXPECT_GT(s.panels->allScores->localPosition().x, 0);
    EXPECT_GT(s.panels->bgImage->position().x, 0);
}

TEST_F(Transitions, InterruptedSlideSkipsItsEndSteps) {
    Shell s;
    s.frames(1);
    MTM& m = *s.mtm;
    MenuPanels& p = *s.panels;
    m.menuToGame();
    s.seconds(0.25f);
    // currentMenu already says GAME although the slide is only half done, so the return below
    // starts from the game screen.
    ASSERT_EQ(m.currentMenu, GS::GAME);
    m.gameToMenu();                 // menu was still sliding out
    EXPECT_EQ(m.currentMenu, GS::GAME);
    // 32 frames after the first call and 16 after the second. If the first slide's end steps still
    // ran, they would switch off the menu that is now coming back in.
    s.seconds(0.25f);               // the first slide's end: its steps must not run
    EXPECT_TRUE(p.menu->activeSelf());
    EXPECT_EQ(m.currentMenu, GS::GAME);
    // Now 32 frames after the second call, so only the return slide's end steps have run.
    s.seconds(0.25f);
    EXPECT_EQ(m.currentMenu, GS::MAIN_MENU);
    s.settle();
    EXPECT_TRUE(p.menu->activeSelf());
    EXPECT_FLOAT_EQ(p.menu->localPosition().x, 0);
    EXPECT_FALSE(p.game1->activeSelf());
    EXPECT_FALSE(p.game2->activeSelf());
    EXPECT_FLOAT_EQ(p.bgImage->localPosition().x, 0);
}

TEST_F(Transitions, LeavingAGameClearsTheBoardBeforeTheSlide) {
    // No frame is run in this test, so each flag has to be set inside the call that leaves the
    // screen.
    Shell s;
    auto* table = engine::Object::create("Table", s.panels->game2.get());
    auto* queue = engine::Object::create("Queue", s.panels->game2.get());
    auto* zone = table->addComponent<DropZone2d>();
    auto* letters = queue->addComponent<LetterQueue>();
    s.panels->table = table;
    s.panels->queue = queue;
    // A second table and queue for the tutorial, to show that leaving a game touches its own pair
    // only.
    auto* tTable = engine::Object::create("TTable", s.panels->tutorial2.get());
    auto* tQueue = engine::Object::create("TQueue", s.panels->tutorial2.get());
    auto* tZone = tTable->addComponent<DropZone2d>();
    auto* tLetters = tQueue->addComponent<LetterQueue>();
    s.panels->tutorialTable = tTable;
    s.panels->tutorialQueue = tQueue;
    for (void (MTM::*leave)() : {&MTM::gameToMenu, &MTM::gameToSendScore, &MTM::gameToShowSingleScore}) {
        // Both flags are lowered again each time round, otherwise the first call's result would
        // satisfy the checks for the other two.
        zone->isDeactivated = false;
        letters->isDeactivated = false;
        (s.mtm->*leave)();
        EXPECT_TRUE(zone->isDeactivated);
        EXPECT_TRUE(letters->isDeactivated);
        EXPECT_FALSE(tZone->isDeactivated);
    }
    // The opposite case: leaving the tutorial is what deactivates the tutorial's pair.
    s.mtm->tutorialToMenu();
    EXPECT_TRUE(tZone->isDeactivated);
    EXPECT_TRUE(tLetters->isDeactivated);
}

TEST_F(Transitions, TutorialOverlayAfterMenuLeavesAndBeforeReturn) {
    Shell s;
    s.frames(1);
    MTM& m = *s.mtm;
    MenuPanels& p = *s.panels;
    m.menuToTutorial();
    // Halfway through, the overlay is still off. It comes on with the end of the slide at 0.5 s,
    // whereas the way back switches it off within the call.
    s.seconds(0.25f);
    EXPECT_FALSE(p.tutorialCanvas->activeSelf());
    s.seconds(0.25f);
    EXPECT_TRUE(p.tutorialCanvas->activeSelf());
    s.settle();
    m.tutorialToMenu();
    EXPECT_FALSE(p.tutorialCanvas->activeSelf());
}

TEST_F(Transitions, ControllerMenuChangeRunsTheSlideAndResetsTheClock) {
    Shell s;
    // Lets the clock rise above 0 first, otherwise the reset could not be seen.
    s.frames(10);
    ASSERT_GT(s.gm->timeSinceLevelLoad, 0);
    GameManager::isInit = true;
    // Code 5 leads to the list of all scores. The checks follow without a frame between, so flag,
    // clock and currentMenu all change inside the call.
    s.gm->changeMenu(5);
    EXPECT_FALSE(GameManager::isInit);
    EXPECT_EQ(s.gm->timeSinceLevelLoad, 0);
    EXPECT_EQ(s.mtm->currentMenu, GS::SHOW_ALL_SCORES);
    s.gm->changeMenu(7);   // no screen of that code
    EXPECT_EQ(s.mtm->currentMenu, GS::SHOW_ALL_SCORES);
}

} // namespace
