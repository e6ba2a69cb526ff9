// The game controller: the state switch with its back handling, the store-rating rule,
// creation, and pause and resume.
#include "screens/shell_fixture.h"

#include "accounts/login_screen.h"
#include "platform/ads.h"
#include "platform/share_sheet.h"
#include "screens/joker_panel.h"

#include <functional>
#include <optional>

using shelltest::Shell;
using GS = GameManager::GameStates;

namespace {

// Never ends by itself, so when a test finds the routine gone, the controller has stopped it.
engine::Routine forever() { co_await engine::until([] { return false; }); }

// The ways a player can ask to go back. The key goes through the engine, while the on-screen
// button and the confirmed dialog are static flags that the controller picks up on its next frame.
enum class Input { None, BackKey, BackButton, Confirmed };
// An overlay that is not a popup, on view before the frame; the back key closes it first.
enum class Overlay { None, Interstitial, InterstitialNotYetClosable, Video, JokerPanel, ShareSheet, NameChange };

// One row of the back table: the scene before a single frame, then what must hold after it.
// overlay comes last and has a default, so rows without one can leave it out.
struct BackCase {
    const char* name;
    GS state;
    Input input;
    bool popupOpen;
    bool paused;
    const char* routine;   // a routine of this name runs before the frame
    // Expected after one frame:
    GS next;
    // Compared only when routine is set, so it is false in rows without one.
    bool routineStopped;
    // Also tells whether the screen was left: in the table it is true in exactly the rows whose
    // next state differs from the state they start in.
    bool interstitialAsked;
    bool confirmShown;
    bool quit;
    Overlay overlay = Overlay::None;
};

// Puts the overlay on view; whether it still is.
std::function<bool()> showOverlay(Shell& s, Overlay o) {
    namespace ads = engine::ads;
    // Each branch brings one overlay up and returns a check that can be called again after the
    // frame. Some branches let time pass, so the caller must give its input afterwards.
    switch (o) {
        case Overlay::None: return [] { return false; };
        case Overlay::Interstitial:
        case Overlay::InterstitialNotYetClosable: {
            // An ad can only be shown once it has loaded, so the wait runs slightly past the
            // configured load time.
            s.seconds(static_cast<float>(ads::network().settings.loadSeconds) + 0.1f);
            EXPECT_TRUE(s.ads->interstitial && s.ads->interstitial->show());
            // With no minimum viewing time the back key may close the ad in the frame under test.
            // The other variant keeps the configured time, and there the key must not close it.
            if (o == Overlay::Interstitial) ads::network().settings.closeAfterSeconds = 0;
            auto shown = s.ads->interstitial;
            // Keeps its own handle to the ad that was shown, so the answer does not depend on what
            // s.ads->interstitial holds later.
            return [shown] { return shown->showing(); };
        }
        case Overlay::Video:
            s.seconds(static_cast<float>(ads::network().settings.loadSeconds) + 0.1f);
            EXPECT_TRUE(s.ads->showRewardedVideo());
            return [] { return ads::network().rewardedVideo().showing(); };
        case Overlay::JokerPanel: {
            auto* add = s.panels->menu->addComponent<AddJoker>();
            add->addJokerPanel = engine::Object::create("JokerPanel", s.canvas);
            s.frames(1);   // its start hides the panel
            add->addJokerPanelActivate();
            return [panel = add->addJokerPanel] { return panel->activeSelf(); };
        }
        case Overlay::ShareSheet: {
            auto* sheet = engine::Object::create("ShareSheet", s.canvas)->addComponent<engine::ShareSheet>();
            sheet->sheet = engine::Object::create("Sheet", &sheet->object());
            sheet->share();
            return [sheet] { return sheet->isOpen(); };
        }
        case Overlay::NameChange: {
            s.panels->profile->setActive(true);
            auto* login = s.panels->profile->addComponent<Login>();
            // A new object starts active, so creating the panel already puts it on view.
            login->isimDegistirmePanel = engine::Object::create("NameChange", s.panels->profile.get());
            return [panel = login->isimDegistirmePanel] { return panel->activeSelf(); };
        }
    }
    // Gives the function a return value on every path; each listed overlay has returned by now.
    return [] { return false; };
}

// Each row runs as a test of its own, with the platform set up anew before it.
class BackTable : public ::testing::TestWithParam<BackCase> {
protected:
    void SetUp() override { shelltest::initPlatform(); }
};

// Sets up the scene from the row, gives one input, runs exactly one frame and compares the result.
// The jokers and the score are given marked values first, so that a reset on leaving can be seen.
TEST_P(BackTable, OneFrame) {
    const BackCase& c = GetParam();
    Shell s;
    s.frames(1);
    s.jokers->isDoubleWordScoreJokerActive = true;
    s.jokers->isHoldComboBarJokerActive = true;
    GameManager::gameState = c.state;
    // Down before the frame, because a raised isInit makes the controller enter the current
    // screen. Finding it raised afterwards then shows that the main menu is about to be entered.
    GameManager::isInit = false;
    GameManager::Instance->session.score = 77;
    s.gm->isPaused = c.paused;
    s.ads->isIntersEnabled = false;   // flips back to true when an interstitial is asked for
    if (c.routine) s.gm->startRoutine(c.routine, forever());
    if (c.popupOpen) s.share->openPanel();
    const auto overlayShown = showOverlay(s, c.overlay);
    // Stops here if the overlay did not come up, since the row would then test plain back
    // handling.
    ASSERT_EQ(overlayShown(), c.overlay != Overlay::None);
    // The input comes last. showOverlay() can run frames of its own, and they would use up the key
    // or flag before the frame being tested.
    switch (c.input) {
        case Input::None: break;
        case Input::BackKey: s.e.backKeyDown(); break;
        case Input::BackButton: GameManager::isBackButtonClicked = true; break;
        case Input::Confirmed: GameManager::isBackClicked = true; break;
    }

    s.frames(1);

    EXPECT_EQ(GameManager::gameState, c.next);
    if (c.routine) {
        // Running and stopped are opposites, hence the negation: a row with routineStopped false
        // requires the routine to be still running.
        EXPECT_EQ(!s.gm->isRoutineRunning(c.routine), c.routineStopped);
    }
    EXPECT_EQ(s.ads->isIntersEnabled, c.interstitialAsked);
    EXPECT_EQ(s.confirm->basePanel->activeSelf(), c.confirmShown);
    EXPECT_EQ(s.e.quitRequested(), c.quit);
    EXPECT_FALSE(GameManager::isBackButtonClicked);
    const bool wentBack = c.interstitialAsked;
    // Going back resets the session, so the score falls from 77 to 0, and it uses up both the
    // confirmation and the pause flag. In all other rows the score must be untouched.
    if (wentBack) {
        EXPECT_TRUE(GameManager::isInit);
        EXPECT_EQ(GameManager::Instance->session.score, 0);
        EXPECT_FALSE(GameManager::isBackClicked);
        EXPECT_FALSE(s.gm->isPaused);
    } else {
        EXPECT_EQ(GameManager::Instance->session.score, 77);
    }
    // The overlay took the key: closed, unless it may not be closed yet.
    EXPECT_EQ(overlayShown(), c.overlay == Overlay::InterstitialNotYetClosable);
    if (c.popupOpen && c.overlay != Overlay::None) {
        // Half a second is as long as a popup's close takes, so a popup wrongly closed together
        // with the overlay would be gone by now.
        s.seconds(0.5f);
        EXPECT_TRUE(s.gm->ispopupPanelOpen) << "the popup beneath the overlay stays";
    }
    if (c.popupOpen && c.input == Input::BackKey && c.overlay == Overlay::None) {
        // Only the popup closes, and it still counts as open until its close has ended.
        EXPECT_TRUE(s.gm->ispopupPanelOpen);
        s.seconds(0.5f);
        EXPECT_FALSE(s.gm->ispopupPanelOpen);
        EXPECT_FALSE(s.share->basePanel->activeSelf());
    }
    // rfind with position 0 can match only at the start, which makes it a prefix test. "playGame"
    // and "playGameSingle" pass, "showScores" does not, so the jokers are expected to be switched
    // off only when a running online or practice game is left.
    const bool leftGame = wentBack && c.routine && std::string(c.routine).rfind("playGame", 0) == 0;
    EXPECT_EQ(!s.jokers->isDoubleWordScoreJokerActive, leftGame);
    EXPECT_EQ(!s.jokers->isHoldComboBarJokerActive, leftGame);
    // Leaving the waiting room also raises waitToGameStarted; the check applies only to the row
    // that runs this routine.
    if (c.routine && std::string(c.routine) == "waitForGame") {
        EXPECT_EQ(GameManager::waitToGameStarted, wentBack);
    }
}

constexpr auto N = Input::None;
constexpr auto K = Input::BackKey;
constexpr auto B = Input::BackButton;
constexpr auto Y = Input::Confirmed;

// name, state, input, popup, paused, routine | next, stopped, interstitial, confirm, quit
const BackCase kBackCases[] = {
    {"MenuNoInput", GS::MAIN_MENU, N, false, false, nullptr, GS::MAIN_MENU, false, false, false, false},
    {"MenuBackAsksToQuit", GS::MAIN_MENU, K, false, false, nullptr, GS::MAIN_MENU, false, false, true, false},
    {"MenuOnScreenBackAsks", GS::MAIN_MENU, B, false, false, nullptr, GS::MAIN_MENU, false, false, true, false},
    {"MenuBackClosesPopupOnly", GS::MAIN_MENU, K, true, false, nullptr, GS::MAIN_MENU, false, false, false, false},
    {"MenuConfirmedQuits", GS::MAIN_MENU, Y, false, false, nullptr, GS::MAIN_MENU, false, false, false, true},
    {"LoadingIgnoresBack", GS::GAME_LOADING, K, false, false, "startGame", GS::GAME_LOADING, false, false, false,
     false},
    {"LoadingSingleIgnoresBack", GS::GAME_LOADING_SINGLE, K, false, false, nullptr, GS::GAME_LOADING_SINGLE, false,
     false, false, false},
    {"GameBackAsks", GS::GAME, K, false, false, "playGame", GS::GAME, false, false, true, false},
    {"GameBackClosesPopupOnly", GS::GAME, K, true, false, "playGame", GS::GAME, false, false, false, false},
    {"GamePausedLeavesAtOnce", GS::GAME, K, false, true, "playGame", GS::MAIN_MENU, true, true, false, false},
    {"GameConfirmedLeaves", GS::GAME, Y, false, false, "playGame", GS::MAIN_MENU, true, true, false, false},
    {"PracticeBackAsks", GS::GAME_SINGLE, K, false, false, "playGameSingle", GS::GAME_SINGLE, false, false, true,
     false},
    {"PracticeConfirmedLeaves", GS::GAME_SINGLE, Y, false, false, "playGameSingle", GS::MAIN_MENU, true, true, false,
     false},
    {"PracticeResultBack", GS::SHOW_SINGLE_SCORE, K, false, false, "showScoresSingle", GS::MAIN_MENU, true, true,
     false, false},
    {"SendScoreBack", GS::SEND_SCORE, K, false, false, "finishGame", GS::MAIN_MENU, true, true, false, false},
    {"SendScoreKeepsWordLog", GS::SEND_SCORE, K, false, false, "sendWords", GS::MAIN_MENU, false, true, false, false},
    {"AllScoresBack", GS::SHOW_ALL_SCORES, K, false, false, nullptr, GS::MAIN_MENU, false, true, false, false},
    {"ResultBack", GS::SHOW_GAME_SCORES, K, false, false, "showScores", GS::MAIN_MENU, true, true, false, false},
    {"WaitingRoomBack", GS::WAIT_FOR_GAME, K, false, false, "waitForGame", GS::MAIN_MENU, true, true, false, false},
    {"ProfileBack", GS::LOGIN_PAGE, B, false, false, "showProfile", GS::MAIN_MENU, false, true, false, false},
    {"LanguageBack", GS::SELECT_LANGUAGE, K, false, false, nullptr, GS::MAIN_MENU, false, true, false, false},
    {"TutorialBack", GS::TUTORIAL, B, false, false, nullptr, GS::MAIN_MENU, false, true, false, false},
    {"AchievementsBack", GS::ACHIEVEMENTS, K, false, false, nullptr, GS::MAIN_MENU, false, true, false, false},
    {"StartGameIgnoresBack", GS::START_GAME, K, false, false, nullptr, GS::START_GAME, false, false, false, false},
    {"GetScoresIgnoresBack", GS::GET_SCORES, Y, false, false, nullptr, GS::GET_SCORES, false, false, false, false},
    // Overlays that are not popups take the back key first and close themselves.
    {"MenuBackClosesInterstitial", GS::MAIN_MENU, K, false, false, nullptr, GS::MAIN_MENU, false, false, false, false,
     Overlay::Interstitial},
    {"MenuBackWaitsTillInterstitialMayClose", GS::MAIN_MENU, K, false, false, nullptr, GS::MAIN_MENU, false, false,
     false, false, Overlay::InterstitialNotYetClosable},
    {"ResultBackClosesInterstitial", GS::SHOW_GAME_SCORES, K, false, false, "showScores", GS::SHOW_GAME_SCORES, false,
     false, false, false, Overlay::Interstitial},
    {"MenuBackClosesVideo", GS::MAIN_MENU, K, false, false, nullptr, GS::MAIN_MENU, false, false, false, false,
     Overlay::Video},
    {"MenuBackClosesJokerPanel", GS::MAIN_MENU, K, false, false, nullptr, GS::MAIN_MENU, false, false, false, false,
     Overlay::JokerPanel},
    {"MenuBackClosesShareSheetOverPopup", GS::MAIN_MENU, K, true, false, nullptr, GS::MAIN_MENU, false, false, false,
     false, Overlay::ShareSheet},
    {"ResultBackClosesShareSheet", GS::SHOW_GAME_SCORES, K, false, false, "showScores", GS::SHOW_GAME_SCORES, false,
     false, false, false, Overlay::ShareSheet},
    {"ProfileBackClosesNameChange", GS::LOGIN_PAGE, K, false, false, nullptr, GS::LOGIN_PAGE, false, false, false,
     false, Overlay::NameChange},
};

// The row's name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(StateSwitch, BackTable, ::testing::ValuesIn(kBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override { shelltest::initPlatform(); }
};

// Pressing back on the rating popup puts the question off instead of answering it. Both counters
// return to 0 and isMarketStarShowed stays 0, so the popup can come up again once the player has
// reached the limits anew.
TEST_F(GameManagerTest, BackOnRatingPopupPostponesIt) {
    Shell s;
    s.frames(1);
    engine::prefs().setInt("playedGameCount", 12);
    engine::prefs().setInt("usedJokerCount", 7);
    // The state is already the main menu, so raising isInit makes the next frame run its entry,
    // where the rating rule is checked. 12 games and 7 jokers are above the limits of 10 and 5.
    GameManager::isInit = true;   // enter the main menu
    s.frames(1);
    ASSERT_TRUE(s.gm->isMarketPopupPanelOpen);
    ASSERT_EQ(s.gm->popupPanel.get(), &s.market->object());
    s.e.backKeyDown();
    s.frames(1);
    EXPECT_FALSE(s.confirm->basePanel->activeSelf());
    EXPECT_FALSE(s.gm->isMarketPopupPanelOpen);
    // The default of -1 tells a stored 0 from a missing key, so these lines also check that the
    // values were written.
    EXPECT_EQ(engine::prefs().getInt("playedGameCount", -1), 0);
    EXPECT_EQ(engine::prefs().getInt("usedJokerCount", -1), 0);
    EXPECT_EQ(engine::prefs().getInt("isMarketStarShowed", -1), 0);
    s.settle();
    EXPECT_FALSE(s.gm->ispopupPanelOpen);
    EXPECT_FALSE(s.market->basePanel->activeSelf());
}

// The popup needs at least 10 games, at least 5 used jokers and no earlier answer. Two cases each
// miss one limit by one, and the last is far above both but has been answered.
TEST_F(GameManagerTest, RatingPopupRule) {
    struct Case {
        const char* name;
        int played, used, answered;
        bool opens;
    };
    const Case cases[] = {
        {"tenGamesFiveJokers", 10, 5, 0, true},
        {"nineGames", 9, 5, 0, false},
        {"fourJokers", 10, 4, 0, false},
        {"answeredBefore", 30, 30, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Done again for each case, before its preferences are written and its Shell is built.
        shelltest::initPlatform();
        engine::prefs().setInt("playedGameCount", c.played);
        engine::prefs().setInt("usedJokerCount", c.used);
        engine::prefs().setInt("isMarketStarShowed", c.answered);
        Shell s;
        GameManager::isInit = true;
        s.frames(1);
        EXPECT_EQ(s.market->basePanel->activeSelf(), c.opens);
        EXPECT_EQ(s.gm->isMarketPopupPanelOpen, c.opens);
    }
}

// Answering no is stored just like yes: isMarketStarShowed becomes 1, and entering the main menu a
// second time no longer opens the popup. Only the back key leaves the question open.
TEST_F(GameManagerTest, RatingAnswerIsFinal) {
    engine::prefs().setInt("playedGameCount", 10);
    engine::prefs().setInt("usedJokerCount", 5);
    Shell s;
    GameManager::isInit = true;
    s.frames(1);
    s.market->getComponent<MarketPopup>()->noButton();
    s.settle();
    EXPECT_FALSE(s.gm->ispopupPanelOpen);
    EXPECT_EQ(engine::prefs().getInt("isMarketStarShowed", 0), 1);
    GameManager::isInit = true;
    s.frames(1);
    EXPECT_FALSE(s.market->basePanel->activeSelf());
}

// Creating the controller sets the camera scale and applies the stored settings at once; no frame
// is run before the results are read.
TEST_F(GameManagerTest, Creation) {
    struct Case {
        int w, h;
        float scale;
    };
    // The scale matches the screen's aspect ratio divided by 16:9, with 1 as the upper limit.
    // 1440x1080 gives 1.333 / 1.778 = 0.75, 1280x720 gives exactly 1, and the wider 2160x1080
    // stays at 1.
    for (auto c : {Case{1440, 1080, 0.75f}, Case{2160, 1080, 1.f}, Case{1280, 720, 1.f}}) {
        Shell s(false);
        // The size has to be set before the controller exists, because cameraScaleParam is worked
        // out on creation.
        s.e.setScreenSize(c.w, c.h);
        GameManager::resetStatics();
        auto* o = engine::Object::create("GameManager");
        o->addComponent<GameManager>();
        EXPECT_NEAR(GameManager::cameraScaleParam, c.scale, 1e-4) << c.w << "x" << c.h;
    }

    // A stored sound setting, the volume it leads to and the setting afterwards.
    struct Sound {
        std::optional<int> stored;
        float volume;
        int after;
    };
    // A missing setting is stored as 1 and plays at full volume. Only 1 means sound on: a stored 5
    // mutes like 0 does and is left as it is.
    for (auto c : {Sound{std::nullopt, 1, 1}, Sound{1, 1, 1}, Sound{0, 0, 0}, Sound{5, 0, 5}}) {
        shelltest::initPlatform();
        if (c.stored) engine::prefs().setInt("soundOn", *c.stored);
        Shell s;
        EXPECT_EQ(engine::platform().volume(), c.volume);
        EXPECT_EQ(engine::prefs().getInt("soundOn", -1), c.after);
        EXPECT_EQ(engine::prefs().getInt("notificationOn", -1), 1);
        EXPECT_TRUE(engine::push().subscribed("all"));
    }
}

// A second controller gives way to the first. It is marked destroyed as soon as it is added, and
// Instance with its running session stays as it was, here with the score of 42.
TEST_F(GameManagerTest, SecondControllerDestroysItself) {
    Shell s;
    s.frames(1);
    GameManager::Instance->session.score = 42;
    auto* second = engine::Object::create("GameManager2");
    second->addComponent<GameManager>();
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(GameManager::Instance.get(), s.gm);
    EXPECT_EQ(GameManager::Instance->session.score, 42);
}

// Published values are read without a frame in between and still show the latest state.
TEST_F(GameManagerTest, PublishedValues) {
    Shell s;
    s.frames(1);
    GameManager::gameState = GS::GAME_SINGLE;
    GameManager::Instance->session.queueString = "KALEM";
    // The state is published as its number, and GAME_SINGLE is 5.
    EXPECT_EQ(*s.e.published("GameManager.gameState"), 5);
    EXPECT_EQ(*s.e.published("GameManager.queueString"), "KALEM");
    EXPECT_EQ(*s.e.published("MenuTransitionManager.currentMenu"), 0);
    // The entry exists even when no popup is open and then holds null; with one open it holds a
    // name.
    EXPECT_TRUE(s.e.published("popup")->is_null());
    s.share->openPanel();
    EXPECT_EQ(*s.e.published("popup"), "ShareGamePopupBase");
}

// --- Pause and resume ---------------------------------------------------------------------

TEST_F(GameManagerTest, ResumeDuringOnlineGameWithoutReplyReturnsToMenu) {
    Shell s;
    s.frames(1);
    // The menu transition and the controller are both put on the online game, so that they agree
    // on the screen being resumed.
    s.mtm->currentMenu = GS::GAME;
    GameManager::gameState = GS::GAME;
    GameManager::isInit = false;
    s.gm->startRoutine("playGame", forever());
    s.gm->onApplicationPause(true);
    s.gm->onApplicationPause(false);
    // No request channel in this scene: the check gets no reply.
    EXPECT_EQ(s.lastToast(), LocalizationManager::localized("connection_failed"));
    // The clock must run again even though the connection check failed.
    EXPECT_EQ(s.e.time().timeScale, 1);
    // isPaused stays raised after the failed check, and the next frame goes to the main menu
    // without asking, as a paused game does in the back table.
    EXPECT_TRUE(s.gm->isPaused);
    s.frames(1);
    EXPECT_EQ(GameManager::gameState, GS::MAIN_MENU);
    EXPECT_FALSE(s.confirm->basePanel->activeSelf());
    const auto& ev = engine::analytics().events();
    // A lower bound, so further events recorded along the way do not break the test.
    ASSERT_GE(ev.size(), 2u);
}

// Resuming on the screens for sending a score, an online result or the waiting room leads back to
// the main menu when the check gets no reply. Practice and the main menu stay where they are.
TEST_F(GameManagerTest, ResumeByScreen) {
    struct Case {
        GS screen;
        bool leaves;
    };
    for (auto c : {Case{GS::SEND_SCORE, true}, Case{GS::SHOW_GAME_SCORES, true}, Case{GS::WAIT_FOR_GAME, true},
                   Case{GS::GAME_SINGLE, false}, Case{GS::MAIN_MENU, false}}) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        Shell s;
        s.frames(1);
        s.mtm->currentMenu = c.screen;
        GameManager::gameState = c.screen;
        GameManager::isInit = false;
        // Resume is reported without a pause before it; the call alone is enough to trigger the
        // check.
        s.gm->onApplicationPause(false);
        s.frames(1);
        EXPECT_EQ(GameManager::gameState, c.leaves ? GS::MAIN_MENU : c.screen);
        EXPECT_FALSE(s.confirm->basePanel->activeSelf());
    }
}

// An interstitial also pauses the application. SEND_SCORE is a screen that a normal resume would
// leave, so staying on it shows that the ad's flag made the controller skip the check.
TEST_F(GameManagerTest, ResumeAfterInterstitialChangesNothing) {
    Shell s;
    s.frames(1);
    s.mtm->currentMenu = GS::SEND_SCORE;
    GameManager::gameState = GS::SEND_SCORE;
    s.ads->isInterStarted = true;
    s.gm->onApplicationPause(false);
    s.frames(1);
    // The flag is used up by this one resume, so the next one is treated as a normal return.
    EXPECT_FALSE(s.ads->isInterStarted);
    EXPECT_EQ(GameManager::gameState, GS::SEND_SCORE);
}

} // namespace
