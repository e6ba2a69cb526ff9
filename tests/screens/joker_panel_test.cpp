// The jokers on the real main menu: the stock chip's counts and unlimited time, and the
// joker panel with its daily chain and video joker.
#include "game_core/popup_message_manager.h"
#include "screens/joker_panel.h"
#include "served_menu.h"

#include <algorithm>

namespace {

using test_support::ServedMenu;

// Checks the clock text by calling `ShowJokerCount::clockText` directly, and the rest on a running
// menu. There a test changes the stock through `jokers` or presses a control, lets frames or
// seconds pass so the screen catches up, and then reads labels and visibility. Rounding comes
// before the split into hours and minutes: 3599.5 becomes 3600 and shows "01:00", while the 59
// spare seconds of the third row are dropped. Expected phrases come from the language table, so a
// new wording does not break the tests.
TEST(JokerClock, TheUnlimitedTimeShowsHoursWithinADayAndMinutes) {
    struct Case {
        float seconds;
        const char* shown;
    };
    const Case cases[] = {
        {86400, "00:00"},                 // a whole day: days are not shown
        {86399, "23:59"},                 // one second less
        {5 * 3600 + 7 * 60 + 59, "05:07"}, // seconds are not shown
        {59.5f, "00:01"},                  // to the nearest second
        {3599.5f, "01:00"},
        {0, "00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowJokerCount::clockText(c.seconds), c.shown) << c.seconds;
}

class JokerMenu : public ServedMenu {
public:
    // A path with no object reads as not shown instead of failing.
    [[nodiscard]] bool shown(const std::string& path) const {
        engine::Object* o = at(path);
        return o && o->activeInHierarchy();
    }
};

TEST_F(JokerMenu, TheStockChipShowsTheCountsOrTheUnlimitedTime) {
    const std::string chipPath = "Canvas/Menu/TopBar/Jokers/";
    // Three different counts, one of them zero, so that swapped or blanked labels would show.
    jokers->initAll(0, 3, 12);
    frames(1);
    EXPECT_EQ(chip(), "0 3 12");
    EXPECT_FALSE(shown(chipPath + "RemainingTime"));

    // The 59 spare seconds keep the minute from changing while the frame passes.
    jokers->setInfiniteJoker(5 * 3600 + 7 * 60 + 59);
    frames(1);
    EXPECT_EQ(label(chipPath + "RemainingTime"), "05:07");
    for (const char* part : {"RemainingTime", "ClockIcon", "InfIcon"}) EXPECT_TRUE(shown(chipPath + part)) << part;
    for (const char* count : {"J1/Count", "J2/Count", "J3/Count"}) EXPECT_FALSE(shown(chipPath + count)) << count;

    // Sets the time left and does not add to it: the five hours from above are replaced, so 1.1
    // seconds are enough to run out.
    jokers->setInfiniteJoker(1);
    seconds(1.1f);
    EXPECT_FALSE(jokers->hasInfiniteJoker);
    EXPECT_FALSE(shown(chipPath + "RemainingTime"));
    EXPECT_TRUE(shown(chipPath + "J2/Count"));
    // The counts come through the unlimited time unchanged.
    EXPECT_EQ(chip(), "0 3 12");
}

TEST_F(JokerMenu, ThePanelOffersTheDayOfTheChainAndTheVideoWhenOneIsReady) {
    const std::string panel = "Canvas/JokerPanel";
    EXPECT_FALSE(shown(panel));
    tap("Canvas/Menu/TopBar/Jokers");
    ASSERT_TRUE(shown(panel));
    EXPECT_EQ(label(panel + "/Dialog/Stock/J2/Count"), std::to_string(test_support::kStartTwice)) << "the panel shows the stock too";
    for (int day = 1; day <= 5; ++day) {
        auto* b = at(panel + "/Dialog/Gunluk/" + std::to_string(day))->getComponent<engine::Button>();
        // Exactly the button of the current chain day can be pressed; earlier and later days are
        // closed alike.
        EXPECT_EQ(b->interactable, day == GameManager::loginChainDay) << "day " << day;
    }
    tap(panel + "/Dialog/Gunluk/" + std::to_string(GameManager::loginChainDay));
    EXPECT_EQ(PopupMessageManager::messagePanel->messageText->text, LocalizationManager::localized("joker_panel_daily_today"));

    EXPECT_FALSE(shown(panel + "/Dialog/Video/VideoButton")) << "no video loaded yet";
    EXPECT_TRUE(shown(panel + "/Dialog/Video/NoVideo"));
    // The wait follows the ad network's own load time, plus a little so that the load is surely
    // over.
    seconds(static_cast<float>(engine::ads::network().settings.loadSeconds) + 0.1f);
    EXPECT_TRUE(shown(panel + "/Dialog/Video/VideoButton"));
    tap(panel + "/Dialog/Video/VideoButton");
    EXPECT_NE(at("Adverts/RewardedVideo"), nullptr);
    // Showing a video uses it up, so the control goes away until another is ready.
    EXPECT_FALSE(shown(panel + "/Dialog/Video/VideoButton")) << "shown once";
    tap("Adverts/RewardedVideo/CloseButton");

    tap(panel + "/Dialog/CloseButton");
    EXPECT_FALSE(shown(panel));
}

TEST_F(JokerMenu, TheVideoControlCarriesTheWordsOfTheLanguage) {
    tap("Canvas/Menu/TopBar/Jokers");
    engine::Object* button = at("Canvas/JokerPanel/Dialog/Video/VideoButton");
    struct Case {
        const char* lang;
        const char* active;
        const char* disabled;
    };
    for (const Case& c : {Case{"en", "videoJokerEN", "videoJokerOffEN"}, Case{"tr", "videoJokerTR", "videoJokerOffTR"}}) {
        SCOPED_TRACE(c.lang);
        LocalizationManager::localizationManager->LoadLocalizedText(c.lang);
        // The button picks its pictures when it is switched on, so after a change of language it
        // has to go off and on again.
        button->setActive(false);
        button->setActive(true);
        EXPECT_EQ(button->getComponent<engine::Image>()->sprite, c.active);
        EXPECT_EQ(button->getComponent<engine::Button>()->disabledSprite, c.disabled);
        const engine::SpriteDef* def = engine::findSprite(c.active);
        ASSERT_NE(def, nullptr);
        // The caption is drawn as part of the sprite, apart from the language table. Looking for a
        // text shape equal to the table's phrase keeps the two in step: changing only one of them
        // fails here.
        const bool words = std::any_of(def->shapes.begin(), def->shapes.end(), [&](const engine::SpriteShape& s) {
            return s.kind == engine::SpriteShape::Kind::Text && s.text == LocalizationManager::localized("menu_watch_video");
        });
        EXPECT_TRUE(words) << "the picture says what the table says";
    }
}

} // namespace
