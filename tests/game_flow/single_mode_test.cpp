// The offline form of the main menu.
#include "game_flow/single_mode.h"

#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace {

// A small menu with the parts SingleMode changes, each starting with its online look so that a
// change can be seen. The engine and its tweens are declared first and thus outlive nothing that
// points to them by name; the fields of the component are all filled in before endBatch() closes
// the building of the scene.
struct Menu {
    engine::Engine e;
    engine::TweenEngine tw;
    SingleMode* mode = nullptr;
    engine::Object* online = nullptr;
    engine::Object* arena = nullptr;
    engine::Object* joker = nullptr;
    engine::Label* caption = nullptr;

    Menu() {
        e.setTweens(&tw);
        e.beginBatch();
        auto* panel = engine::Object::create("Menu");
        online = engine::Object::create("OnlineOnly", panel);
        arena = engine::Object::create("Arena", panel);
        arena->addComponent<engine::Image>()->sprite = "online";
        joker = engine::Object::create("JokerKazan", panel);
        joker->addComponent<engine::Image>()->sprite = "spin";
        caption = engine::Object::create("Caption", panel)->addComponent<engine::Label>();
        // A full turn takes 5 s and the tests run for 1 s at most, so a joker that still spins is
        // caught part of the way round, at an angle other than 0.
        engine::rotateTo(joker, {0, 0, 360}, 5).setLoops(-1);
        mode = panel->addComponent<SingleMode>();
        mode->objectsToDisable = {online};
        mode->arena = arena;
        mode->arenaSprite = "offline";
        mode->jokerKazan = joker;
        mode->jokerKazanSprite = "still";
        mode->basarimText = caption;
        mode->basarimRenk = {0.5f, 0.5f, 0.5f, 1};
        e.endBatch();
    }
};

TEST(SingleMode, WithoutANetworkTheMenuTakesItsOfflineForm) {
    // Set before the menu is built, so the component finds no network from its first frame on.
    engine::platform().setNetworkReachable(false);
    Menu m;
    m.e.frame(0.5f, 0.5f);
    EXPECT_FALSE(m.online->activeSelf());
    EXPECT_EQ(m.arena->getComponent<engine::Image>()->sprite, "offline");
    EXPECT_EQ(m.joker->getComponent<engine::Image>()->sprite, "still");
    // A second frame lets a spin that is still alive move the joker again before its angle is
    // checked.
    m.e.frame(0.5f, 0.5f);
    EXPECT_EQ(m.joker->localEulerAngles().z, 0) << "the spin stopped";
    EXPECT_EQ(m.caption->color, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    // The platform object is shared by the tests of this program, so the network is put back for
    // those that follow.
    engine::platform().setNetworkReachable(true);
}

// The counterpart to the test above: the joker's angle here proves that the spin does turn it when
// nothing stops it.
TEST(SingleMode, WithANetworkItDoesNothing) {
    engine::platform().setNetworkReachable(true);
    Menu m;
    m.e.frame(0.5f, 0.5f);
    EXPECT_TRUE(m.online->activeSelf());
    EXPECT_EQ(m.arena->getComponent<engine::Image>()->sprite, "online");
    EXPECT_NE(m.joker->localEulerAngles().z, 0);
}

}  // namespace
