// The start scene reaches the main menu, the main menu scene holds every screen and popup
// under its name, and the menu draws as a picture rather than a blank screen.
#include "scene_fixture.h"

#include "game_core/popup_panel.h"
#include "game_flow/game_manager.h"
#include "localization/localization_manager.h"
#include "scenes/scenes.h"
#include "screens/menu_transition_manager.h"
#include "words/sozluk_manager.h"

#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Scenes : public scenetest::SceneFixture {};

TEST_F(Scenes, StartSceneLoadsTheMenuInTheSystemLanguage) {
    EXPECT_EQ(scenes::startScene(), "Loading");
    e.loadScene(scenes::startScene());
    ASSERT_EQ(e.sceneName(), "Loading");
    EXPECT_NE(e.findPath("Canvas/GameLogo"), nullptr);
    startOffline();
    ASSERT_EQ(e.sceneName(), "menu");
    EXPECT_EQ(text("Canvas/Menu/Practice/Text"), "Practice");
    EXPECT_EQ(engine::prefs().getString("lang", ""), "en");
    // The managers of the start scene live on; their copies in the menu scene are gone.
    EXPECT_TRUE(LocalizationManager::localizationManager);
    EXPECT_TRUE(GameManager::Instance);
}

// The language state reloads the start scene and then the menu: the long-lived managers
// bind the new scene's panels, so a game started afterwards slides in for real.
TEST_F(Scenes, TransitionsMoveTheNewPanelsAfterTheScenesAreReloaded) {
    startOffline();
    ASSERT_EQ(e.sceneName(), "menu");
    engine::ObjRef firstMenu = e.findPath("Canvas/Menu");

    GameManager::gameState = GameManager::SELECT_LANGUAGE;
    GameManager::isInit = true;
    // Offline, the player went on without a network once: the start scene does not ask again.
    run(5);
    ASSERT_EQ(e.sceneName(), "menu");
    EXPECT_FALSE(firstMenu) << "the scenes were not reloaded";
    auto* mtm = MenuTransitionManager::instance.get();
    ASSERT_NE(mtm, nullptr);
    EXPECT_EQ(mtm->currentMenu, GameManager::MAIN_MENU);

    GameManager::gameState = GameManager::GAME_LOADING_SINGLE;
    GameManager::isInit = true;
    run(1);
    EXPECT_EQ(mtm->currentMenu, GameManager::GAME_SINGLE);
    engine::Object* game2 = e.findPath("Canvas/Game2");
    ASSERT_NE(game2, nullptr);
    EXPECT_TRUE(game2->activeSelf());
    EXPECT_FLOAT_EQ(game2->localPosition().x, 0);
    EXPECT_FALSE(e.findPath("Canvas/Menu")->activeSelf());
}

TEST_F(Scenes, MenuHoldsEveryScreenAndPopupUnderItsName) {
    e.loadScene("menu");
    run(0.1f);
    engine::Object* canvas = e.findPath("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->child(0)->name(), "BgImage");

    const char* panels[] = {"Menu",     "Game1",     "Game2",        "WaitForGame",  "SendScore",
                            "ShowScore", "SinglePlayerShowScore", "AllScores", "Achievements", "Profile",
                            "Tutorial1", "Tutorial2", "TutorialCanvas"};
    for (const char* name : panels) {
        engine::Object* p = canvas->find(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->activeSelf(), std::string(name) == "Menu") << name;
        EXPECT_EQ(p->rectSize().x, 1600) << name;
    }
    auto* mtm = MenuTransitionManager::instance.get();
    ASSERT_NE(mtm, nullptr);
    ASSERT_TRUE(mtm->panels);
    EXPECT_EQ(mtm->panels->menu.get(), canvas->find("Menu"));
    EXPECT_EQ(mtm->panels->bgImage.get(), canvas->find("BgImage"));
    EXPECT_EQ(mtm->panels->tutorial2.get(), canvas->find("Tutorial2"));
    EXPECT_EQ(mtm->panels->tutorialCanvas.get(), canvas->find("TutorialCanvas"));
    EXPECT_NE(e.findPath("Canvas/Game2/World"), nullptr);

    for (const std::string& name : scenes::popupNames()) {
        engine::Object* root = canvas->find(name);
        ASSERT_NE(root, nullptr) << name;
        auto* pp = root->getComponent<PopupPanel>();
        ASSERT_NE(pp, nullptr) << name;
        ASSERT_TRUE(pp->basePanel && pp->popupPanel) << name;
        EXPECT_FALSE(pp->basePanel->activeSelf()) << name;
        EXPECT_TRUE(pp->popupPanel->isChildOf(pp->basePanel.get())) << name;
        EXPECT_NE(pp->basePanel->getComponent<engine::Image>(), nullptr) << name;
    }

    for (const char* j : {"J1", "J2", "J3"}) {
        engine::Object* o = e.find(j);
        ASSERT_NE(o, nullptr) << j;
        EXPECT_NE(o->find("Count"), nullptr) << j;
    }
    EXPECT_NE(e.findPath("Canvas/MessageCanvas/MessagePanel/Text"), nullptr);
    EXPECT_FALSE(e.findPath("Canvas/LoadingPanel")->activeSelf());
    // Started without a network: the chip says so instead of counting players.
    EXPECT_EQ(text("Canvas/Menu/TopBar/Player/OnlineCount"), "Offline");
}

// Reads back a PNG as written by the engine (one IDAT, no row filters) as RGBA bytes.
std::vector<unsigned char> readPng(const fs::path& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    auto be32 = [&](size_t at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    std::vector<unsigned char> z;
    for (size_t at = 8; at + 8 <= b.size();) {
        const size_t len = static_cast<size_t>(be32(at));
        const std::string type(b.begin() + at + 4, b.begin() + at + 8);
        if (type == "IHDR") {
            w = be32(at + 8);
            h = be32(at + 12);
        } else if (type == "IDAT") {
            z.insert(z.end(), b.begin() + at + 8, b.begin() + at + 8 + len);
        }
        at += len + 12;
    }
    std::vector<unsigned char> raw(static_cast<size_t>(h) * (w * 4 + 1));
    uLongf rawLen = raw.size();
    if (uncompress(raw.data(), &rawLen, z.data(), z.size()) != Z_OK) return {};
    std::vector<unsigned char> rgba;
    for (int y = 0; y < h; ++y) rgba.insert(rgba.end(), raw.begin() + y * (w * 4 + 1) + 1, raw.begin() + (y + 1) * (w * 4 + 1));
    return rgba;
}

TEST_F(Scenes, MainMenuDrawsAPicture) {
    e.setScreenSize(640, 360);
    e.loadScene("menu");
    // Past the fade-in.
    run(1.5f);
    const test_support::TempDir shots("qor-scenes-shot");
    ASSERT_TRUE(shots.ok());
    const fs::path file = shots.path() / "menu.png";
    ASSERT_EQ(engine::saveScreenshot(e, file.string()), "");
    int w = 0, h = 0;
    const auto px = readPng(file, w, h);
    ASSERT_EQ(px.size(), static_cast<size_t>(640 * 360 * 4));

    // Brightness spread: a blank or single-colour screen has next to none.
    double sum = 0, sq = 0;
    const size_t n = px.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const double v = 0.299 * px[i * 4] + 0.587 * px[i * 4 + 1] + 0.114 * px[i * 4 + 2];
        sum += v;
        sq += v * v;
    }
    const double mean = sum / n;
    EXPECT_GT(std::sqrt(sq / n - mean * mean), 20.0);
    // The practice button's face, to the right of its caption, in the secondary colour.
    const size_t at = (static_cast<size_t>(h / 2 + h * 150 / 900) * w + w / 2 + w * 220 / 1600) * 4;
    EXPECT_GT(px[at + 2], 180) << "blue";
    EXPECT_GT(px[at + 2], px[at] + 60) << "cool, not warm";
}

} // namespace
