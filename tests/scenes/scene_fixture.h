// The built scenes on an engine of their own: the platform on a fresh data directory
// (offline, English unless told), frames of 1/60 s, and taps through the pointer.
#pragma once

#include "game_flow/game_manager.h"
#include "accounts/login_manager.h"
#include "scenes/scenes.h"
#include "words/sozluk_manager.h"

#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace scenetest {

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override { start("en", true); }

    void start(const std::string& systemLanguage, bool offline) {
        ASSERT_TRUE(data.ok());
        engine::PlatformSettings s;
        s.dataDir = data.path().string();
        s.systemLanguage = systemLanguage;
        s.offline = offline;
        ASSERT_FALSE(engine::platform().init(s).has_value());
        engine::prefs().open("");
        GameManager::resetStatics();
        LoginManager::resetStatics();
        e.setTweens(&tw);
        scenes::registerScenes(e);
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) e.frame(1.f / 60, 1.f / 60);
    }
    // Through the start scene without a network: the player goes on offline once the
    // continue button shows.
    void startOffline() {
        e.loadScene(scenes::startScene());
        engine::Object* cont = nullptr;
        for (int i = 0; i < 600 && !(cont && cont->activeInHierarchy()); ++i) {
            run(1.f / 60);
            SozlukManager::waitForLoads();
            cont = e.findPath("Canvas/ContinueButton");
        }
        ASSERT_TRUE(cont && cont->activeInHierarchy()) << "no continue button";
        cont->getComponent<engine::Button>()->click();
        run(1);
    }
    [[nodiscard]] std::string text(const std::string& path) const {
        engine::Object* o = e.findPath(path);
        auto* l = o ? o->getComponent<engine::Label>() : nullptr;
        return l ? l->text : "<no label at " + path + ">";
    }
    // A press and a release at the middle of the object, a frame apart.
    void tap(const std::string& path) {
        engine::Object* o = e.findPath(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        const engine::Vec2 p = engine::screenRect(*o).center();
        e.pointerDown(p);
        run(1.f / 60);
        e.pointerUp(p);
        run(1.f / 60);
    }
    [[nodiscard]] bool active(const std::string& path) const {
        engine::Object* o = e.findPath(path);
        return o && o->activeInHierarchy();
    }

    test_support::TempDir data{"qor-scenes"};
    engine::Engine e;
    engine::TweenEngine tw;
};

} // namespace scenetest
