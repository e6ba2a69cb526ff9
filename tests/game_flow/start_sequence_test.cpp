// The start scene's way to the main menu and the controller's scene change.
#include "screens/shell_fixture.h"

#include "game_flow/sync_manager.h"

namespace {

TEST(StartSequence, LoadingSceneMovesToMenuOnceSignedInAndSceneChangeTakesThreeSeconds) {
    shelltest::initPlatform("en");
    engine::Engine e;
    engine::TweenEngine tw;
    e.setTweens(&tw);
    GameManager::resetStatics();
    // Signed in already: the start sequence goes straight to the menu.
    LoginManager::isLoggedIn = true;
    int menuBuilds = 0;
    e.registerScene("Loading", [] {
        // The text table outlives the scene; the start sequence does not.
        engine::Object::create("Texts")->addComponent<LocalizationManager>();
        engine::Object::create("Start")->addComponent<SyncManager>();
    });
    e.registerScene("menu", [&menuBuilds] {
        ++menuBuilds;
        auto* root = engine::Object::create("Canvas");
        root->addComponent<GameManager>();
        root->addComponent<JokerManager>();
        auto* j1 = engine::Object::create("J1", root);
        engine::Object::create("Count", j1)->addComponent<engine::Label>();
    });
    e.loadScene("Loading");
    for (int i = 0; i < 5 && menuBuilds == 0; ++i) e.frame(shelltest::kDt, shelltest::kDt);
    ASSERT_EQ(menuBuilds, 1);
    EXPECT_EQ(e.sceneName(), "menu");
    auto* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);

    // The language popup's way: reload the start scene, which brings the menu back.
    GameManager::gameState = GameManager::SELECT_LANGUAGE;
    GameManager::isInit = true;
    e.frame(shelltest::kDt, shelltest::kDt);
    EXPECT_FALSE(GameManager::isInit);
    EXPECT_TRUE(gm->isRoutineRunning("changeScene"));
    for (int i = 0; i < 10 && menuBuilds == 1; ++i) e.frame(shelltest::kDt, shelltest::kDt);
    EXPECT_EQ(menuBuilds, 2) << "the start scene loads the menu again";
    EXPECT_EQ(GameManager::Instance.get(), gm) << "the controller outlives both loads";
    EXPECT_TRUE(gm->isRoutineRunning("changeScene"));
    for (int i = 0; i < 3 * 64; ++i) e.frame(shelltest::kDt, shelltest::kDt);
    EXPECT_FALSE(gm->isRoutineRunning("changeScene"));
    LoginManager::resetStatics();
}

} // namespace
