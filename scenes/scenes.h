// The game's scenes, built by code, and the scene the game starts in.
#pragma once

#include "platform/ads.h"
#include "platform/engine.h"

#include <string>
#include <vector>

class AddJoker;
class AddJokerPack;
class JokerCheck;
class LetterQueue;

class PopupPanel;

namespace scenes {

void registerScenes(engine::Engine& e);
[[nodiscard]] std::string startScene();

// A small scene that shows the engine at work: shapes, Turkish text, a button, a tween.
void buildDemo();

// The start scene "Loading": the splash, the long-lived managers, then the main menu.
void buildLoading();
// The main menu scene "menu": every screen as a panel of one canvas, the popups, the
// message toast and the loading overlay.
void buildMenu();

// Content of the game screen: the UI on game1 and the play area ("World") on game2.
void buildGameScreen(engine::Object* game1, engine::Object* game2);
// The same for the tutorial, with the tutorial flags of its joker controls and word
// checker set; the pieces the tutorial drives.
struct PlayScreen {
    JokerCheck* jokers = nullptr;
    LetterQueue* queue = nullptr;
    engine::Object* table = nullptr;
};
PlayScreen buildPlayScreen(engine::Object* game1, engine::Object* game2, bool tutorial);
// The tutorial screen: its play screen on tutorial1 and tutorial2, with the TutorialManager
// on tutorial1, and the 20 steps' message boxes on the overlay canvas.
void buildTutorial(engine::Object* tutorial1, engine::Object* tutorial2, engine::Object* overlay);
// The tutorial's short form, the picture pager, as the popup "TutorialPanelPopupBase".
void buildTutorialPager(engine::Object* canvas);
// Content of the practice result screen.
void buildPracticeResult(engine::Object* panel);
// The screens around an online game: the waiting room, the score sending, the online
// result and the leaderboards; the share sheet over the whole canvas.
void buildWaitingRoom(engine::Object* panel);
void buildScoreSending(engine::Object* panel);
void buildOnlineResult(engine::Object* panel);
void buildLeaderboards(engine::Object* panel);
void buildShareSheet(engine::Object* canvas);
// The hooks through which the result screens reach the account and the tooltips.
void wireOnlineScreens();

// --- Parts of the menu scene ---------------------------------------------------------

// The main menu screen's content and its Menu component on panel.
void buildMainMenu(engine::Object* panel);
// A screen's header: the localized title of titleKey, an accent rule and a back arrow
// that runs onBack; returns the header.
engine::Object* screenHeader(engine::Object* panel, const std::string& titleKey, void (*onBack)());
// A screen of its own: the header and a body card below it; returns the body.
engine::Object* screenFrame(engine::Object* panel, const std::string& titleKey, void (*onBack)());
// The achievements screen's content and its AchievementsPanel on panel.
void buildAchievements(engine::Object* panel);
// The panel of two gameplay tips, each with its icon, drawn anew whenever it is shown.
engine::Object* buildTipsPanel(engine::Object* parent, engine::Vec2 size, engine::Vec2 pos);
// A popup: its root (named as the game looks it up) with a PopupPanel, a full-screen
// dimmer "Base" and the dialog card "Dialog", which waits above the screen.
struct Popup {
    engine::Object* root;
    engine::Object* card;
    PopupPanel* panel;
    engine::Vec2 size;
};
Popup popup(engine::Object* canvas, const std::string& rootName, engine::Vec2 size);

// A result screen's word card turned into two pages, the player's words (the objects
// own holds, moved onto the first page) and the round's review, with the control that
// turns them at the card's top right.
struct ReviewLook {
    engine::Vec2 cardSize;
    engine::Vec2 tableSize, tablePos;
    float rowWidth = 340, rowHeight = 56;
    float top = 0;                  // the card's top edge, in its space
    std::string ownKey;             // the heading's text key on the first page
};
void reviewPages(engine::Object* card, engine::Object* heading, const std::vector<engine::Object*>& own,
                 engine::Object* templates, const ReviewLook& look);

// The statistics screen, a dialog opened from the profile ("StatsPopupBase").
void buildStatsPopup(engine::Object* canvas);

// The popups, each under its root name, as the last children of canvas.
void buildPopups(engine::Object* canvas);
// The profile screen's content with its Login and ProfileInfo on panel.
void buildProfileScreen(engine::Object* panel);
// The popups of the profile screen (the e-mail sign-in, the choice of account, the
// development sign-in), wired to the Login on profilePanel.
void buildAccountPopups(engine::Object* canvas, engine::Object* profilePanel);
// The toast canvas with its template, and the loading overlay; returns the overlay panel.
void buildToastCanvas(engine::Object* canvas);
engine::Object* buildLoadingOverlay(engine::Object* canvas);

// The joker stock as the menu shows it: the three counts with the jokers' faces, or the
// time left of an unlimited period between a clock and the infinity sign.
engine::Object* jokerStock(engine::Object* parent, const std::string& name, engine::Vec2 size, engine::Vec2 pos,
                           engine::Color fill, engine::Color ink);
// The joker panel over the menu: the stock, the daily chain and the video joker; hidden.
engine::Object* buildJokerPanel(engine::Object* canvas, AddJoker* add, AddJokerPack* pack);
// The house adverts' looks for the advertising network.
[[nodiscard]] engine::ads::Views houseAdverts();

// Back controls of the screens: as the device's back key, or straight back.
void backAsKey();
void backAtOnce();

// Names of every popup root of the menu scene.
[[nodiscard]] const std::vector<std::string>& popupNames();

} // namespace scenes
