// The main menu scene: the long-lived controllers, one canvas holding every screen as a
// panel (only the main menu starts active), the popups, the toast and the loading overlay.
#include "accounts/login_manager.h"
#include "achievements/achievement_manager.h"
#include "ads/ad_script.h"
#include "game_core/loading_manager.h"
#include "game_core/tutorial_event_manager.h"
#include "game_flow/game_manager.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "platform/share_sheet.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "screens/fade_in.h"
#include "screens/joker_panel.h"
#include "screens/menu_transition_manager.h"
#include "screens/tooltip_manager.h"
#include "words/sozluk_manager.h"

namespace scenes {

namespace {

using build::Object;

Object* panel(Object* canvas, const std::string& name) {
    Object* p = build::fill(canvas, name);
    p->setActive(false);
    return p;
}

// The cover the main menu fades in from; it lets presses through, so the menu can be used
// at once.
FadeIn* fadeIn(Object* canvas) {
    Object* cover = build::fill(canvas, "FadeIn");
    build::image(cover, theme::kBackgroundDeep);
    return cover->addComponent<FadeIn>();
}

} // namespace

void backAsKey() { GameManager::isBackButtonClicked = true; }
void backAtOnce() { GameManager::isBackClicked = true; }

void buildMenu() {
    using namespace build;
    theme::registerSprites();
    camera();

    // Copies of the managers that already live from the start scene remove themselves;
    // with them the scene also runs on its own.
    Object::create("LocalizationManager")->addComponent<LocalizationManager>();
    Object::create("LoginManager")->addComponent<LoginManager>();
    Object::create("JokerManager")->addComponent<JokerManager>();
    Object::create("SozlukManager")->addComponent<SozlukManager>();
    Object::create("AchievementManager")->addComponent<AchievementManager>();
    engine::ads::network().setViews(houseAdverts());
    Object* gm = Object::create("GameManager");
    gm->addComponent<AdScript>();
    gm->addComponent<GameManager>();
    Object::create("MenuTransitionManager")->addComponent<MenuTransitionManager>();
    Object::create("TooltipManager")->addComponent<TooltipManager>();
    Object::create("LoadingManager")->addComponent<LoadingManager>();
    Object::create("TutorialEventManager")->addComponent<TutorialEventManager>();

    wireOnlineScreens();

    // What the long-lived managers work with in this scene; each build binds its own.
    Object* c = canvas("Canvas");
    auto* panels = c->addComponent<MenuPanels>();
    auto* markers = c->addComponent<TooltipMarkers>();
    auto* overlay = c->addComponent<LoadingOverlay>();
    Object* bg = backdrop(c, "BgImage");

    Object* menu = fill(c, "Menu");
    Object* game1 = panel(c, "Game1");
    Object* game2 = panel(c, "Game2");
    Object* wait = panel(c, "WaitForGame");
    Object* send = panel(c, "SendScore");
    Object* show = panel(c, "ShowScore");
    Object* single = panel(c, "SinglePlayerShowScore");
    Object* all = panel(c, "AllScores");
    Object* ach = panel(c, "Achievements");
    Object* prof = panel(c, "Profile");
    Object* tut1 = panel(c, "Tutorial1");
    Object* tut2 = panel(c, "Tutorial2");
    Object* tutCanvas = panel(c, "TutorialCanvas");

    buildMainMenu(menu);
    buildGameScreen(game1, game2);
    buildWaitingRoom(wait);
    buildScoreSending(send);
    buildOnlineResult(show);
    buildPracticeResult(single);
    buildLeaderboards(all);
    buildAchievements(ach);
    buildProfileScreen(prof);
    buildTutorial(tut1, tut2, tutCanvas);

    // The joker panel, under the popups it may open.
    auto* add = menu->addComponent<AddJoker>();
    buildJokerPanel(c, add, menu->getComponent<AddJokerPack>());
    menu->find("TopBar/Jokers")->getComponent<engine::Button>()->addListener(
        on(add, &AddJoker::addJokerPanelActivate));

    auto* fade = fadeIn(c);
    buildPopups(c);
    buildTutorialPager(c);
    buildAccountPopups(c, prof);
    buildStatsPopup(c);
    buildShareSheet(c);
    if (Object* text = c->find("RefJokerPopupBase/Base/Dialog/Text")) fade->refPopupText = text->getComponent<engine::Label>();
    buildToastCanvas(c);
    overlay->loadingPanel = buildLoadingOverlay(c);

    panels->bgImage = bg;
    panels->menu = menu;
    panels->game1 = game1;
    panels->game2 = game2;
    panels->waitForGame = wait;
    panels->sendScore = send;
    panels->showScore = show;
    panels->singlePlayerShowScore = single;
    panels->allScores = all;
    panels->achievements = ach;
    panels->profile = prof;
    panels->tutorial1 = tut1;
    panels->tutorial2 = tut2;
    panels->tutorialCanvas = tutCanvas;
    panels->table = game2->find("World/Table");
    panels->queue = game2->find("World/Queue");
    panels->tutorialTable = tut2->find("World/Table");
    panels->tutorialQueue = tut2->find("World/Queue");

    // The first-use hint markers sit on the menu's controls.
    auto hint = [menu](const char* path) -> engine::ObjRef { return menu->find(path); };
    markers->isimObj = hint("TopBar/Player/Hint");
    markers->langObj = hint("TopBar/Language/Hint");
    markers->scoreObj = hint("Icons/Leaderboards/Hint");
    markers->videoObj = hint("Icons/WinJokers/Hint");
    markers->shareGameObj = hint("Icons/Invite/Hint");
    markers->otherObj = hint("Icons/Profile/Hint");
    markers->shareObj = show->findDescendant("ShareHint");
    // Its layout helper puts the result screen's share control back for the next game.
    Object* shareHelper = rect(show, "shr_ui_helper", {10, 10});
    shareHelper->addComponent<engine::ShareLayout>()->activate = {show->findDescendant("Share")};
}

} // namespace scenes
