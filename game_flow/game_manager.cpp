// The game controller's main loop.
//
// [creation]      awake, start: set-up, the letter sequences of both languages
// [frame]         the state switch
// [menu]          the menu change and the store-rating rule
// [back]          the back handling
// [scene]         the scene change
// [pause]         pause and resume, the resume check
#include "game_flow/game_manager.h"

#include "accounts/login_manager.h"
#include "accounts/login_screen.h"
#include "ads/ad_script.h"
#include "game_core/loading_manager.h"
#include "game_core/market_popup.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "jokers/joker_manager.h"
#include "letter_play/letter_queue.h"
#include "localization/localization_manager.h"
#include "platform/dynamic_links.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "screens/joker_panel.h"
#include "screens/menu_transition_manager.h"
#include "screens/tooltip_manager.h"


namespace {

// The letter sequences of one language: one per line, empty lines dropped.
std::vector<std::string> loadSequences(const std::string& name) {
    std::vector<std::string> out;
    const auto text = engine::platform().loadText(name);
    if (!text) {
        engine::logError("letter sequences \"{}\" are missing", name);
        return out;
    }
    std::string cur;
    for (char c : *text) {
        if (c == '\r' || c == '\n') {
            // A line ending in \r\n is pushed at the \r; the \n then meets an empty cur and adds
            // nothing, so AB\r\nCD gives two entries, AB and CD.
            if (!cur.empty()) out.push_back(std::move(cur));
            // A string that has been moved from has no guaranteed content, so it is emptied before
            // the next line is collected.
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last line counts even when no line break follows it.
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

void hideBanner() {
    if (auto* a = GameManager::ads.get()) a->hideBanner();
}

} // namespace

// --- [creation] -------------------------------------------------------------------------

void GameManager::resetStatics() {
    resetRecord();
    LetterQueue::gameId.clear();
    Instance = nullptr;
}

void GameManager::awake() {
    // A controller that does not get the claim stops here, so the link handler, the published
    // values and the live record are set up by the claiming one alone.
    if (!engine::claimInstance(this, Instance, /*persist=*/true)) return;
    setLive(this, &object());
    auto& plat = engine::platform();
    auto& prefs = engine::prefs();

    plat.setNeverSleep(true);
    plat.setTargetFrameRate(60);

    // The proportions of the camera's picture: with the scene's 16:9 camera the factor is 1
    // at any shape of screen, so the queue keeps its spacing inside the bars.
    const engine::Rect picture = engine::app().viewport();
    // A 4:3 picture gives 1.333 / 1.778 = 0.75 and narrows the scale; a 21:9 one gives about 1.31
    // and is capped at 1. A picture without height counts as 16:9, which avoids a division by
    // zero.
    const float aspect = picture.h > 0 ? picture.w / picture.h : 1.7777778f;
    cameraScaleParam = aspect / 1.7777778f;
    if (cameraScaleParam > 1) cameraScaleParam = 1;

    ads = getComponent<AdScript>();
    // With no login manager the ads status counts as true, so premium is false.
    if (ads) ads->premium = !(LoginManager::login ? LoginManager::login->adsStatus : true);
    // The joker reports and the video reward go out for the signed-in player.
    JokerManager::signedInUser = [] { return LoginManager::userId; };

    // The default of -1 stands for a preference never stored: the first run plays at full volume
    // and stores 1. Any other stored value, such as 0, mutes the game.
    const int sound = prefs.getInt("soundOn", -1);
    if (sound == 1) {
        plat.setVolume(1);
    } else if (sound == -1) {
        plat.setVolume(1);
        prefs.setInt("soundOn", 1);
    } else {
        plat.setVolume(0);
    }

    // The subscription is made once, on the run that finds nothing stored. A stored 0 is left
    // alone, so a player's own choice is not overwritten at the next start.
    if (prefs.getInt("notificationOn", -1) == -1) {
        engine::push().subscribe("all");
        prefs.setInt("notificationOn", 1);
    }

    marketPopupShowed = prefs.getInt("isMarketStarShowed", 0) != 0;

    // The handler stays registered with the link service, so it holds a checked reference instead
    // of a bare this pointer.
    engine::Ref<GameManager> self(this);
    engine::dynamicLinks().onLink([self](const std::string& url) {
        if (self) self->OnDynamicLink(url);
    });
    engine::push().onToken([](const std::string&) {});
    engine::push().onMessage([](const nlohmann::json&) {});

    publishValues();
}

// Each entry is a function that reads the value when it is asked for, so publishing once in awake
// is enough. They capture nothing and work on static state; the popup entry looks the instance up
// again at each call.
void GameManager::publishValues() {
    auto& e = engine::app();
    e.publish("GameManager.gameState", [] { return nlohmann::json(static_cast<int>(gameState)); });
    e.publish("GameManager.isInit", [] { return nlohmann::json(isInit); });
    e.publish("GameManager.gameMode", [] { return nlohmann::json(static_cast<int>(shownSession().gameMode)); });
    e.publish("GameManager.score", [] { return nlohmann::json(shownSession().score); });
    e.publish("GameManager.timeLeft", [] { return nlohmann::json(shownSession().timeLeft); });
    e.publish("GameManager.gameTime", [] { return nlohmann::json(shownSession().gameTime); });
    e.publish("GameManager.queueString", [] { return nlohmann::json(shownSession().queueString); });
    e.publish("GameManager.gameId", [] { return nlohmann::json(shownSession().gameId); });
    e.publish("GameManager.rank", [] { return nlohmann::json(rank); });
    e.publish("GameManager.isEstimadedRank", [] { return nlohmann::json(isEstimadedRank); });
    e.publish("GameManager.scoreTableScore", [] { return nlohmann::json(scoreTableScore); });
    e.publish("GameManager.showScoreWaitTime", [] { return nlohmann::json(showScoreWaitTime); });
    e.publish("GameManager.waitForGameTime", [] { return nlohmann::json(waitForGameTime); });
    e.publish("GameManager.isLastSeconds", [] { return nlohmann::json(shownSession().isLastSeconds); });
    e.publish("GameManager.scoreState", [] { return nlohmann::json(static_cast<int>(scoreState)); });
    e.publish("GameManager.scoreStateFinished", [] { return nlohmann::json(static_cast<int>(scoreStateFinished)); });
    e.publish("popup", [] {
        auto* gm = Instance.get();
        // The reference can be empty while the flag is still true, when the popup's object went
        // with its scene; the entry is then null.
        if (!gm || !gm->ispopupPanelOpen || !gm->popupPanel) return nlohmann::json();
        return nlohmann::json(gm->popupPanel->name());
    });
}

void GameManager::start() {
    checkMenuTooltips();
    queueStringArrayTR = loadSequences("oyunlar_tr");
    queueStringArrayEN = loadSequences("oyunlar_en");
    auto* lm = LocalizationManager::localizationManager.get();
    // Without a localization manager the Turkish sequences are used; with one, any language other
    // than "tr" gets the English ones.
    const std::string lang = lm ? lm->currentLanguage : "tr";
    queueStringArray = lang == "tr" ? queueStringArrayTR : queueStringArrayEN;
}

// --- [frame] ----------------------------------------------------------------------------

void GameManager::update() {
    // This clock runs on game time, so it stands still while the resume check holds the time scale
    // at 0. changeMenu sets it back to 0, which makes it the time since the last screen change.
    timeSinceLevelLoad += engine::deltaTime();

    // isInit marks the first frame in a state, and the entry work sits behind it. It has to be
    // cleared during entry or that work would be repeated in each frame; branches that do not
    // clear it themselves depend on what they call, as changeMenu and changeScene both do it
    // first.
    switch (gameState) {
        case MAIN_MENU:
            if (isInit) {
                // A game sent home from elsewhere (a refused joker) ends here.
                stopRoutine("playGame");
                stopRoutine("playGameSingle");
                hideBanner();
                // The leaderboard starts from the day's scores again after each return to the
                // menu.
                scoreState = DAY;
                changeMenu(0);
                checkMarketPopup();
                checkMenuTooltips();
            }
            // With hasConfirm true, a back press in the menu opens the confirmation dialog and
            // does not quit by itself.
            checkBackButton(EXIT, true, std::nullopt);
            break;
        case GAME_LOADING:
            if (isInit) {
                hideBanner();
                startRoutine("startGame", startGame());
            }
            break;
        case GAME_LOADING_SINGLE:
            if (isInit) {
                hideBanner();
                startSoloGame();
            }
            break;
        case GAME:
            if (isInit) {
                startRoutine("playGame", playGame());
                hideBanner();
            }
            session.gameTime = timeSinceLevelLoad;
            // During play a back press asks first. Once the resume check has set isPaused,
            // hasConfirm is false, and the isBackClicked set along with it leads straight to the
            // menu.
            checkBackButton(MAIN_MENU, !isPaused, "playGame");
            break;
        case GAME_SINGLE:
            if (isInit) {
                startRoutine("playGameSingle", playGameSingle());
                hideBanner();
            }
            session.gameTime = timeSinceLevelLoad;
            checkBackButton(MAIN_MENU, !isPaused, "playGameSingle");
            break;
        case SHOW_SINGLE_SCORE:
            if (isInit) {
                checkShowScoreTooltips();
                showScoresSingle();
                hideBanner();
            }
            checkBackButton(MAIN_MENU, false, "showScoresSingle");
            break;
        case SEND_SCORE:
            if (isInit) {
                startRoutine("finishGame", finishGame());
                startRoutine("sendWords", sendWords());
                hideBanner();
            }
            checkBackButton(MAIN_MENU, false, "finishGame");
            break;
        case SHOW_ALL_SCORES:
            if (isInit) {
                hideBanner();
                if (auto* t = TooltipManager::instance.get(); t && !t->scoresOpened) {
                    engine::prefs().setInt("scoresOpened", 1);
                    t->scoresOpened = true;
                }
                // allScoresInit is read for this call before it is cleared below. It is true after
                // enterState and stays false when showScoresOf just changes the period, which
                // tells the routine whether the screen has to come in as well.
                startRoutine("showAllScores", showAllScores(periodCode(scoreState), allScoresInit));
                isInit = false;
                allScoresInit = false;
            }
            checkBackButton(MAIN_MENU, false, std::nullopt);
            break;
        case SHOW_GAME_SCORES:
            if (isInit) {
                checkShowScoreTooltips();
                startRoutine("showScores", showScores());
                hideBanner();
            }
            checkBackButton(MAIN_MENU, false, "showScores");
            break;
        case WAIT_FOR_GAME:
            if (isInit) {
                startRoutine("waitForGame", waitForGame());
                hideBanner();
            }
            checkBackButton(MAIN_MENU, false, "waitForGame");
            break;
        case LOGIN_PAGE:
            if (isInit) {
                hideBanner();
                startRoutine("showProfile", showProfile());
                isInit = false;
            }
            checkBackButton(MAIN_MENU, false, std::nullopt);
            break;
        case SELECT_LANGUAGE:
            if (isInit) {
                hideBanner();
                startRoutine("changeScene", changeScene("Language"));
                isInit = false;
            }
            checkBackButton(MAIN_MENU, false, std::nullopt);
            break;
        case TUTORIAL:
            if (isInit) {
                // Cleared before the call, so that a new state requested inside toTutorial would
                // keep its own isInit.
                isInit = false;
                toTutorial();
            }
            checkBackButton(MAIN_MENU, false, std::nullopt);
            break;
        case ACHIEVEMENTS:
            if (isInit) {
                hideBanner();
                showAchievements();
                isInit = false;
            }
            checkBackButton(MAIN_MENU, false, std::nullopt);
            break;
        default: break;
    }
}

// The switch in update does the entry work on its next run. Entering the state that is already
// current runs that work again.
void GameManager::enterState(GameStates s) {
    gameState = s;
    isInit = true;
    // From the menu the leaderboard comes with its screen; a period tab keeps the screen.
    if (s == SHOW_ALL_SCORES) allScoresInit = true;
}

// The state itself is not changed, so this belongs to SHOW_ALL_SCORES: there the branch runs again
// and asks for the new period, code "2" for WEEK. In another state it would repeat that state's
// entry work.
void GameManager::showScoresOf(ScoreStates period) {
    scoreState = period;
    isInit = true;
}

std::string GameManager::periodCode(ScoreStates s) {
    switch (s) {
        case DAY: return "1";
        case WEEK: return "2";
        case MONTH: return "3";
        case ALL: return "4";
    }
    // Reached by a value outside the enumeration, which is treated as the day.
    return "1";
}

void GameManager::showAchievements() {
    isInit = false;
    changeMenu(12);
}

// --- [menu] -----------------------------------------------------------------------------

void GameManager::changeMenu(int toScene) {
    // Because the flag is cleared here, a caller that also wants a new state must set it after
    // this call; in the reverse order the entry work of that state would be lost.
    isInit = false;
    // The share sheet belongs to the screen it was opened on: the next game never starts under it.
    if (auto* sheet = engine::app().findComponent<engine::ShareSheet>(); sheet && sheet->isOpen()) sheet->close();
    if (auto* m = MenuTransitionManager::instance.get()) {
        // A number without a case, such as 7, moves no screen, yet the flag, the share sheet and
        // the clock are still reset.
        switch (toScene) {
            case 0: m->toMenu(); break;
            case 1: m->toGame(); break;
            case 2: m->toWait(); break;
            case 3: m->gameToSendScore(); break;
            case 4: m->SendToShowScore(); break;
            case 5: m->menuToAllScores(); break;
            case 6: m->menuToProfile(); break;
            case 8: m->menuToTutorial(); break;
            case 10: m->toGameSingle(); break;
            case 11: m->gameToShowSingleScore(); break;
            case 12: m->menuToAchievements(); break;
            default: break;
        }
    }
    timeSinceLevelLoad = 0;
}

void GameManager::checkMarketPopup() {
    if (marketPopupShowed) return;
    const auto& prefs = engine::prefs();
    // Both counts must be reached: 10 games and 5 used jokers bring up the popup, while 9 games
    // with 20 jokers do not. Later sets both to 0, so the count starts over.
    if (prefs.getInt("playedGameCount", 0) > 9 && prefs.getInt("usedJokerCount", 0) > 4) {
        // Raised before the popup opens, because clearVars leaves the record of the open popup
        // alone while this is true.
        isMarketPopupPanelOpen = true;
        openPopup("MarketStarPopupBase");
    }
}

// --- [back] -----------------------------------------------------------------------------

namespace {

// Overlays that are not popups take the back key before anything beneath them and close
// themselves: an advert and the share sheet lie over every popup, the joker panel and the
// name-change panel under them. True when one took the key.
bool backClosesOverlayAbovePopups(AdScript* ads) {
    // The advert is asked first, and one press closes one thing: if it takes the key, an open
    // share sheet stays for the next press.
    if (ads && ads->closeOnBack()) return true;
    auto* sheet = engine::app().findComponent<engine::ShareSheet>();
    if (sheet && sheet->isOpen() && sheet->object().activeInHierarchy()) {
        sheet->close();
        return true;
    }
    return false;
}

bool backClosesPanelUnderPopups() {
    auto* jokerPanel = engine::app().findComponent<AddJoker>();
    if (jokerPanel && jokerPanel->addJokerPanel && jokerPanel->addJokerPanel->activeInHierarchy()) {
        jokerPanel->addJokerPanelDeactivate();
        return true;
    }
    auto* login = engine::app().findComponent<Login>();
    if (login && login->isimDegistirmePanel && login->isimDegistirmePanel->activeInHierarchy()) {
        login->isimDeğistirReject();
        return true;
    }
    return false;
}

} // namespace

// Works in two steps. A press is first offered to whatever lies on top, from overlays through
// popups to panels, and becomes isBackClicked only if nothing takes it and no confirmation is
// needed. The second step then leaves the state; it also runs without a press when other code,
// such as the resume check, has set isBackClicked.
void GameManager::checkBackButton(GameStates toState, bool hasConfirm, std::optional<std::string> stopName) {
    // Consuming isBackButtonClicked makes one request count for one frame, just like the key.
    if (engine::app().backPressed() || isBackButtonClicked) {
        isBackButtonClicked = false;
        // Where something else takes the press, isBackClicked is cleared too, so a departure
        // already pending is dropped.
        if (backClosesOverlayAbovePopups(ads.get())) {
            isBackClicked = false;
        } else if (ispopupPanelOpen) {
            engine::Object* open = popupPanel.get();
            if (open && open->name() == "MarketStarPopupBase" && open->getComponent<MarketPopup>()) {
                // Back on the rating popup counts as Later: the counters restart and the popup may
                // come again. A plain closePanel would leave the counters high and
                // isMarketPopupPanelOpen set.
                open->getComponent<MarketPopup>()->laterButton();
            } else if (auto* p = open ? open->getComponent<PopupPanel>() : nullptr) {
                p->closePanel();
            } else {
                // The popup went with its scene: nothing is open any more.
                ispopupPanelOpen = false;
                popupPanel = nullptr;
            }
            isBackClicked = false;
        } else if (backClosesPanelUnderPopups()) {
            isBackClicked = false;
        } else if (hasConfirm) {
            // isBackClicked is left as it is, so opening the dialog does not itself leave the
            // state.
            openPopup("ConfirmDialogBase");
        } else {
            isBackClicked = true;
        }
    }
    if (!isBackClicked) return;

    if (toState == EXIT) {
        engine::analytics().logSelectContent("çıkış");
        engine::platform().quit();
        return;
    }
    engine::analytics().logSelectContent("geri");

    if (stopName) {
        if (*stopName == "playGame" || *stopName == "playGameSingle") {
            if (auto* j = JokerManager::jokers.get()) {
                j->deactivateHoldComboBarJoker();
                j->deactivateDoubleWordScoreJoker();
            }
        } else if (*stopName == "waitForGame") {
            // Set before the waiting routine is stopped, since that routine gets no further chance
            // to act on it.
            waitToGameStarted = true;
        }
        // The routine has to end before the state changes, or it would go on working for a screen
        // the player has left.
        stopRoutine(*stopName);
    }
    if (auto* a = ads.get()) a->showInterstitial();

    session.score = 0;
    // The new state's entry work runs at the next update. Clearing isBackClicked keeps that state
    // from being left at once, and clearing isPaused brings the confirmation back for the next
    // game.
    gameState = toState;
    isInit = true;
    isBackClicked = false;
    isPaused = false;
}

// --- [scene] ----------------------------------------------------------------------------

engine::Routine GameManager::changeScene(std::string sceneName) {
    // Cleared before the first wait, so that update does not start the scene change again while
    // the scene loads.
    isInit = false;
    co_await engine::loadSceneAsync("Loading");
    // A popup open before the load went with its scene.
    if (!popupPanel) {
        // Without this, the next back press would be spent on a popup that is no longer there, and
        // the rating flag would keep clearVars from updating the record.
        ispopupPanelOpen = false;
        isMarketPopupPanelOpen = false;
    }

    const double t = engine::time().time;
    changeMenu(1);
    timeSinceLevelLoad = 0;

    if (sceneName == "menu") {
        if (auto* j = JokerManager::jokers.get()) {
            const std::pair<const char*, int> counts[] = {
                {"J1", j->holdComboBarJokerdCount}, {"J2", j->doubleWordJokerCount}, {"J3", j->tileJokerCount}};
            for (auto [name, count] : counts) {
                engine::Object* o = engine::app().find(name);
                // A scene without one of these objects, or without its Count label, just skips
                // that joker.
                engine::Object* c = o ? o->find("Count") : nullptr;
                if (auto* label = c ? c->getComponent<engine::Label>() : nullptr) label->text = std::to_string(count);
            }
        }
    }

    const double passed = engine::time().time - t;
    // Tops the time since the loading scene appeared up to 3 s: after 0.5 s it waits another 2.5
    // s, and after 3 s or more it does not wait.
    if (passed < 3) co_await engine::seconds(3 - passed);
}

// --- [pause] ----------------------------------------------------------------------------

void GameManager::onApplicationPause(bool paused) {
    // Run as a routine because the check on resume waits for a server reply.
    startRoutine("onApplicationPause", applicationPause(paused));
}

engine::Routine GameManager::applicationPause(bool paused) {
    if (paused) {
        engine::analytics().logSelectContent("pause");
        co_return;
    }
    engine::analytics().logSelectContent("resume");
    // An advert that was started accounts for this pause, so the flag is used up and the resume
    // check is skipped once.
    if (auto* a = ads.get(); a && a->isInterStarted) {
        a->isInterStarted = false;
        co_return;
    }
    auto* mtm = MenuTransitionManager::instance.get();
    // The screen on view decides, not gameState. Without a transition manager it counts as the
    // main menu, which needs no check.
    const int screen = mtm ? mtm->currentMenu : MAIN_MENU;
    switch (screen) {
        case GAME: {
            engine::app().setTimeScale(0);
            // The play routine must not run on with old values while the server is asked; it is
            // started afresh below, once resumeGame has updated the session.
            stopRoutine("playGame");
            // A nested step: the play routine is back before the next frame's back
            // handling, which ends it again when the check sends the player home.
            co_await resumeGame();
            engine::app().setTimeScale(1);
            startRoutine("playGame", playGame());
            break;
        }
        case SEND_SCORE:
        case SHOW_GAME_SCORES:
        case WAIT_FOR_GAME:
            // These screens are not resumed: with both flags set, the next checkBackButton goes to
            // the main menu without a key press or a question.
            isPaused = true;
            isBackClicked = true;
            break;
        default: break;
    }
}

// Asks the server whether the interrupted game is still running. If the same game comes back, the
// session takes over its remaining time and the routine returns early; every other outcome falls
// through to the end, which sends the player to the menu.
engine::Routine GameManager::resumeGame() {
    const Reply reply = co_await request("game/getActiveGame", FormFields(), GET);

    if (reply.json.is_null()) {
        showLocalisedMessage("connection_failed");
        disableLoading();
    } else if (!reply.good()) {
        showLocalisedMessage("connection_failed");
    } else {
        disableLoading();
        const std::optional<ActiveGame> active = ActiveGame::of(reply.json);
        // No active game and a game with another id are treated alike: the one in this session is
        // over.
        if (active && active->gameId == session.gameId) {
            // update copies this clock into session.gameTime in each frame, so it must restart
            // too, or the time added to gameTimeBefore would be counted twice.
            timeSinceLevelLoad = 0;
            // The time played so far is banked before the counter is zeroed: 20 s before and 35 s
            // now become 55 s and 0.
            session.gameTimeBefore += session.gameTime;
            session.gameTime = 0;
            session.timeLeft = active->timeLeft;
            co_return;
        }
        showLocalisedMessage("popup_message_resume_game_finished");
        if (auto* a = ads.get()) a->isIntersEnabled = false;
    }
    // isPaused turns off the confirmation and isBackClicked triggers the departure;
    // checkBackButton clears both on the way to the menu.
    isPaused = true;
    isBackClicked = true;
}
