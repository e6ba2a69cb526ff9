// The menu scene's settings switches, hint markers, the achievements screen and the
// language state's reload, driven through the pointer on the real scenes.
#include "scene_fixture.h"

#include "achievements/achievement_manager.h"
#include "game_core/loading_manager.h"
#include "game_core/popup_panel.h"
#include "screens/achievements_panel.h"
#include "screens/menu_transition_manager.h"
#include "screens/settings.h"
#include "screens/tooltip_manager.h"

#include "platform/services.h"

#include <optional>
#include <vector>

namespace {

// Drives the settings popup, hint markers, achievements screen and language reload on the
// fixture's engine. Stored preferences are written before the scene loads, because the start reads
// them; after that a test presses controls with `tap` and lets time pass with `run`. Screens that
// have no working control are reached by setting `GameManager::gameState` and `isInit` together
// and then running frames. Results are read from three sides that must agree: the objects in the
// scene, the stored preferences, and the platform or push service.
class MenuScreens : public scenetest::SceneFixture {
protected:
    // The menu scene on its own, past its fade-in.
    void menu() {
        e.loadScene("menu");
        run(1.5f);
    }
    // Reads a switch by its path, which also works while the popup is closed. A missing object or
    // component fails the test and then reads as off, so the caller carries on without touching a
    // null pointer.
    [[nodiscard]] bool isOn(const std::string& switchName) const {
        engine::Object* o = e.findPath("Canvas/SettingsPopupBase/Base/Dialog/" + switchName + "Row/" + switchName);
        auto* t = o ? o->getComponent<ToggleButton>() : nullptr;
        auto* img = o ? o->getComponent<engine::Image>() : nullptr;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning bool does not allow.
        EXPECT_TRUE(t && img) << switchName;
        if (!t || !img) return false;
        // What the switch shows agrees with what it holds.
        EXPECT_EQ(img->sprite, t->isOn ? t->onSprite : t->offSprite) << switchName;
        return t->isOn;
    }
};

// --- Settings -----------------------------------------------------------------------------

TEST_F(MenuScreens, SwitchesShowTheStoredStateAndTheFirstStartStoresOn) {
    struct Case {
        const char* name;
        // An empty value means the key is not written at all, which is what a first start looks
        // like; a stored 0 is a different case.
        std::optional<int> sound, notification;
        bool soundShown, notificationShown;
        int soundStored, notificationStored;
        int subscribes;  // to "all", during the start
    };
    // Only a stored 1 counts as on. In the last row 5 and 7 show as off and stay stored as 5 and
    // 7, so the start fills in missing keys but does not tidy up existing ones. Subscribing
    // happens only in the row where the notification key was missing.
    const Case cases[] = {
        {"first start", std::nullopt, std::nullopt, true, true, 1, 1, 1},
        {"both on", 1, 1, true, true, 1, 1, 0},
        {"both off", 0, 0, false, false, 0, 0, 0},
        {"another value is off", 5, 7, false, false, 5, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one engine and one preference store, so the values of the row before have
        // to go first.
        engine::prefs().deleteAll();
        if (c.sound) engine::prefs().setInt("soundOn", *c.sound);
        if (c.notification) engine::prefs().setInt("notificationOn", *c.notification);
        // Statics outlive a scene load; without the reset a row would start from what the previous
        // one left.
        GameManager::resetStatics();
        // The call counter keeps growing over the rows, so only the difference belongs to this
        // start.
        const int before = engine::push().subscribeCalls();
        menu();
        EXPECT_EQ(isOn("Sound"), c.soundShown);
        EXPECT_EQ(isOn("Notification"), c.notificationShown);
        // The default of -1 tells a key that was never stored from a stored 0.
        EXPECT_EQ(engine::prefs().getInt("soundOn", -1), c.soundStored);
        EXPECT_EQ(engine::prefs().getInt("notificationOn", -1), c.notificationStored);
        EXPECT_EQ(engine::push().subscribeCalls() - before, c.subscribes);
    }
}

TEST_F(MenuScreens, PressingASwitchFlipsItAndStoresTheNewState) {
    // The two switches start opposite to each other, so both directions are covered and a mix-up
    // of the two keys would show.
    engine::prefs().setInt("soundOn", 0);
    engine::prefs().setInt("notificationOn", 1);
    menu();
    // The stored state is applied during the start, before any switch is pressed.
    EXPECT_FLOAT_EQ(engine::platform().volume(), 0);
    tap("Canvas/Menu/Icons/Settings");
    // `tap` needs an active object and aims at its middle as it is now, so the popup gets 36
    // frames to open first.
    run(0.6f);
    ASSERT_FALSE(isOn("Sound"));

    tap("Canvas/SettingsPopupBase/Base/Dialog/SoundRow/Sound");
    EXPECT_TRUE(isOn("Sound"));
    EXPECT_FLOAT_EQ(engine::platform().volume(), 1);
    EXPECT_EQ(engine::prefs().getInt("soundOn", -1), 1);

    // Off and then on again: the subscription to "all" and the stored number must follow the
    // switch both ways.
    tap("Canvas/SettingsPopupBase/Base/Dialog/NotificationRow/Notification");
    EXPECT_FALSE(isOn("Notification"));
    EXPECT_FALSE(engine::push().subscribed("all"));
    EXPECT_EQ(engine::prefs().getInt("notificationOn", -1), 0);
    tap("Canvas/SettingsPopupBase/Base/Dialog/NotificationRow/Notification");
    EXPECT_TRUE(engine::push().subscribed("all"));
    EXPECT_EQ(engine::prefs().getInt("notificationOn", -1), 1);

    tap("Canvas/SettingsPopupBase/Base/Dialog/PrivacyButton");
    EXPECT_EQ(engine::platform().lastOpenedURL(), engine::platform().setting("client.privacyPage"));
}

// --- Hint markers ---------------------------------------------------------------------------

TEST_F(MenuScreens, MarkersStayUntilTheirControlIsUsed) {
    // One flag is stored and the language flag is left out, so the same start shows one marker
    // retired and one still waiting.
    engine::prefs().setInt("scoresOpened", 1);
    menu();
    EXPECT_TRUE(active("Canvas/Menu/TopBar/Language/Hint"));
    EXPECT_FALSE(active("Canvas/Menu/Icons/Leaderboards/Hint"));
    // These three are hidden although this test stores no flag for them.
    for (const char* quiet : {"TopBar/Player/Hint", "Icons/Profile/Hint", "Icons/WinJokers/Hint"})
        EXPECT_FALSE(active(std::string("Canvas/Menu/") + quiet)) << quiet;
    // The published values are JSON booleans, not the stored numbers; a JSON true does not equal a
    // JSON 1.
    EXPECT_EQ(e.published("TooltipManager.langOpened"), nlohmann::json(false));
    EXPECT_EQ(e.published("TooltipManager.scoresOpened"), nlohmann::json(true));
    EXPECT_EQ(e.published("TooltipManager.shareOpened"), nlohmann::json(false));

    // The first showing of the language popup stores the flag and retires the marker;
    // a later showing writes nothing again.
    tap("Canvas/Menu/TopBar/Language");
    run(0.6f);
    EXPECT_EQ(engine::prefs().getInt("langOpened", 0), 1);
    EXPECT_FALSE(active("Canvas/Menu/TopBar/Language/Hint"));
    EXPECT_EQ(e.published("TooltipManager.langOpened"), nlohmann::json(true));
    // Closed first, so that the next press is a second showing and not a press on an open popup.
    tap("Canvas/LanguagePopupBase/Base/Dialog/CloseButton");
    run(0.6f);
    // 7 is a value the popup would not write itself. If the second showing stored its 1 again, the
    // 7 would be lost; with a 1 here, such a write would go unnoticed.
    engine::prefs().setInt("langOpened", 7);
    tap("Canvas/Menu/TopBar/Language");
    run(0.6f);
    EXPECT_EQ(engine::prefs().getInt("langOpened", 0), 7);
}

// --- Achievements screen ----------------------------------------------------------------------

float height(engine::Object* o) { return o ? o->rectSize().y : -1; }

// A parent's list can still hold children already marked as destroyed, so these are left out of
// the count. The pointers own nothing and are good only until the list is next rebuilt.
std::vector<engine::Object*> live(engine::Object* parent) {
    std::vector<engine::Object*> out;
    for (const auto& c : parent->children())
        if (!c->isDestroyed()) out.push_back(c.get());
    return out;
}

TEST_F(MenuScreens, AchievementsShowDailyRowsAndOneOpenGroup) {
    menu();
    // The state is set directly because the menu's own achievements control does not lead here, as
    // the next test shows.
    GameManager::gameState = GameManager::ACHIEVEMENTS;
    GameManager::isInit = true;
    run(0.8f);
    auto* mtm = MenuTransitionManager::instance.get();
    ASSERT_NE(mtm, nullptr);
    EXPECT_EQ(mtm->currentMenu, GameManager::ACHIEVEMENTS);
    // The table itself stays through all the tab changes below; only its children are replaced, so
    // this pointer can be kept while `rows` and `groups` cannot.
    engine::Object* table = e.findPath("Canvas/Achievements/Body/Scroll/Viewport/Table");
    ASSERT_NE(table, nullptr);
    auto* scroll = e.findPath("Canvas/Achievements/Body/Scroll")->getComponent<engine::ScrollView>();

    // The daily quests: four rows at 10/20, none of them claimable yet.
    EXPECT_FLOAT_EQ(height(table), 563);
    const auto rows = live(table);
    ASSERT_EQ(rows.size(), 4u);
    const char* titles[] = {"Word Score", "Best Without Jokers", "All the Jokers", "One of a Kind"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(text(rows[i]->path() + "/name"), titles[i]);
        EXPECT_EQ(text(rows[i]->path() + "/progress"), "10/20");
        EXPECT_FALSE(rows[i]->find("action")->getComponent<engine::Button>()->interactable);
        // The ids run on from 91 in the order of the rows: the first is "91" and the fourth "94".
        EXPECT_EQ(rows[i]->getComponent<AchievementRow>()->id, std::to_string(91 + i));
    }
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);

    // The achievements: the rows of the daily tab go, one open group holds the one entry.
    tap("Canvas/Achievements/Body/Tabs/AchievementsTab");
    EXPECT_EQ(GameManager::achState, AchievementStates::ACHIEVEMENTS);
    EXPECT_FLOAT_EQ(height(table), 158);
    const auto groups = live(table);
    ASSERT_EQ(groups.size(), 1u);
    auto* group = groups[0]->getComponent<AchievementAccordionElement>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isOpen);
    EXPECT_FLOAT_EQ(group->expandedHeight, 175);
    // While the group is open, the layout is asked for exactly the expanded height.
    EXPECT_FLOAT_EQ(groups[0]->getComponent<engine::LayoutElement>()->preferredHeight, 175);
    EXPECT_EQ(group->header->text, "Word of the Day");
    const auto entries = live(group->elementsPanel.get());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(text(entries[0]->path() + "/progress"), "10/20");
    EXPECT_FALSE(entries[0]->find("action")->getComponent<engine::Button>()->interactable);
    EXPECT_EQ(e.findPath("Canvas/Achievements/Body/Tabs/AchievementsTab")->getComponent<engine::Image>()->sprite,
              e.findPath("Canvas/Achievements")->getComponent<AchievementsPanel>()->activeSprite);

    // The header closes the group to its own height.
    tap(groups[0]->path() + "/Header");
    EXPECT_FALSE(group->isOpen);
    // The entries' panel is switched off, not destroyed, so the group can still reach it when
    // closed.
    EXPECT_FALSE(group->elementsPanel->activeSelf());
    EXPECT_FLOAT_EQ(height(groups[0]), 45);

    // Back to the daily tab: the list is built anew.
    tap("Canvas/Achievements/Body/Tabs/DailyTab");
    EXPECT_EQ(live(table).size(), 4u);
    EXPECT_FLOAT_EQ(height(table), 563);

    // The back control leaves with the daily tab chosen for next time.
    tap("Canvas/Achievements/Body/Tabs/AchievementsTab");
    // Leaving from the achievements tab matters: from the daily tab, the check for DAILY below
    // would pass even if nothing reset it.
    tap("Canvas/Achievements/Header/Back");
    run(0.8f);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_EQ(GameManager::achState, AchievementStates::DAILY);
    EXPECT_EQ(mtm->currentMenu, GameManager::MAIN_MENU);
}

TEST_F(MenuScreens, TheMenusAchievementsControlOnlySaysSoon) {
    menu();
    tap("Canvas/Menu/Icons/Achievements");
    run(0.6f);
    // Both are checked, since a request in `gameState` and the screen in `currentMenu` are
    // separate values, and a press that changed either one would be wrong.
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_EQ(MenuTransitionManager::instance->currentMenu, GameManager::MAIN_MENU);
}

// --- The language state -------------------------------------------------------------------------

// However the state is reached, here with the language popup open and the overlay up, the
// reloaded menu leaves no popup, overlay or marker of the old scene behind.
TEST_F(MenuScreens, TheLanguageStateReloadsWithoutLeavingTheOldScenesPiecesBehind) {
    // Goes through the start scene, unlike `menu()`, so the long-lived managers are the ones that
    // must cope with the reload.
    startOffline();
    ASSERT_EQ(e.sceneName(), "menu");
    tap("Canvas/Menu/TopBar/Language");
    run(0.6f);
    ASSERT_TRUE(GameManager::Instance->ispopupPanelOpen);
    // A reference that turns false once its object is destroyed; a plain pointer would dangle
    // after the reload and could not be tested.
    engine::ObjRef oldPopup = e.findPath("Canvas/LanguagePopupBase");
    enableLoading();

    GameManager::gameState = GameManager::SELECT_LANGUAGE;
    GameManager::isInit = true;
    // Time for two scene loads, the start scene and then the menu.
    run(5);
    ASSERT_EQ(e.sceneName(), "menu");
    // The old popup must be gone and the new scene's popup, found under the same path, must be
    // closed. Neither check covers the other.
    EXPECT_FALSE(oldPopup);
    EXPECT_FALSE(active("Canvas/LanguagePopupBase/Base"));
    auto* markers = TooltipManager::instance->markers.get();
    ASSERT_NE(markers, nullptr);
    // Compares the objects themselves: the manager must hold the marker of the new scene, not one
    // of the old.
    EXPECT_EQ(markers->langObj.get(), e.findPath("Canvas/Menu/TopBar/Language/Hint"));

    // The flag sits on a manager that outlives the scene, so reloading the objects does not clear
    // it by itself.
    EXPECT_FALSE(GameManager::Instance->ispopupPanelOpen);
    // So the back key goes straight back to the main menu.
    e.backKeyDown();
    run(1);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_TRUE(active("Canvas/Menu"));
}

} // namespace
