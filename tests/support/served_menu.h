// The main menu scene as the game builds it, its requests going to a real qor-server on
// an ephemeral port where the test's player is registered with a known stock, and the
// house advertising network on the device. Presses go through the engine's pointer.
#pragma once

#include "accounts/login_manager.h"
#include "ads/ad_script.h"
#include "game_core/popup_message_manager.h"
#include "game_flow/game_manager.h"
#include "joker_server.h"
#include "jokers/joker_manager.h"
#include "localization/localization_manager.h"
#include "loopback_http.h"
#include "platform/ads.h"
#include "platform/auth_service.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "requests/http_req.h"
#include "scenes/scenes.h"
#include "support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace test_support {

class ServedMenu : public ::testing::Test {
public:
    static constexpr float kDt = 1.f / 64;

    static void SetUpTestSuite() { server = startJokerServer(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (!testing_request::serverBuilt()) GTEST_SKIP() << "qor-server is not built";
        ASSERT_TRUE(server && server->port() > 0) << "qor-server did not start";
        testing_request::initPlatform("en", server->base());
        engine::analytics().clear();
        engine::ads::network().reset();
        e.setTweens(&tw);
        GameManager::resetStatics();
        LoginManager::resetStatics();
        buildRequestChannel(nullptr);
        HttpReq::req->apiLink = server->base() + "en/index.php?r=";
        scenes::registerScenes(e);
        e.loadScene("menu");
        // Signed in at the authentication service as the game does: requests carry the
        // player's ID token.
        LoginManager::userId = testing_request::signInNewPlayer(e);
        frames(1);
        ads = AdScript::live();
        ASSERT_NE(ads, nullptr);
        jokers = JokerManager::jokers.get();
        ASSERT_NE(jokers, nullptr);
        host = testing_request::makeHost();
        signIn();
    }
    void TearDown() override { engine::ads::network().reset(); }

    // Registers the player and takes the stock the reply carries, as the sign-in does.
    void signIn() {
        Reply reply;
        FormFields form{{"userId", LoginManager::userId}, {"buildVersion", "1"}};
        host->startRoutine("signIn", testing_request::ask("profile/register", std::move(form), {}, &reply));
        ASSERT_TRUE(testing_request::runUntil(e, [&] { return !host->isRoutineRunning("signIn"); }));
        ASSERT_TRUE(reply.json.is_object()) << reply.code;
        ASSERT_TRUE(jokers->takeCounts(reply.json.value("userInfo", nlohmann::json::object()))) << reply.json.dump();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt, kDt);
    }
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }
    // Frames with the real elapsed time until done holds: requests need the clock.
    void until(const std::function<bool()>& done) { ASSERT_TRUE(testing_request::runUntil(e, done)); }
    void settleRewards() {
        until([&] { return !jokers->isRoutineRunning("addPackRequest"); });
    }

    [[nodiscard]] engine::Object* at(const std::string& path) const { return e.findPath(path); }
    void tap(const std::string& path) {
        engine::Object* o = at(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        const engine::Rect r = engine::screenRect(*o);
        const engine::Vec2 p{r.x + r.w / 2, r.y + r.h / 2};
        e.pointerDown(p);
        frames(1);
        e.pointerUp(p);
        frames(1);
    }
    [[nodiscard]] std::string label(const std::string& path) const {
        engine::Object* o = at(path);
        auto* l = o ? o->getComponent<engine::Label>() : nullptr;
        return l ? l->text : "<no label at " + path + ">";
    }
    [[nodiscard]] std::string openPopup() const {
        auto* gm = GameManager::Instance.get();
        return gm && gm->ispopupPanelOpen && gm->popupPanel ? gm->popupPanel->name() : std::string();
    }
    // The text of the last toast shown.
    [[nodiscard]] static std::string toast() {
        auto* m = PopupMessageManager::messagePanel.get();
        return m && m->messageText ? m->messageText->text : std::string();
    }
    // The stock chip of the main menu: lock, 2x, letter.
    [[nodiscard]] std::string chip() const {
        const std::string p = "Canvas/Menu/TopBar/Jokers/";
        return label(p + "J1/Count") + " " + label(p + "J2/Count") + " " + label(p + "J3/Count");
    }
    // Requests of a route that were exchanged, from the analytics log.
    [[nodiscard]] static int exchanges(const std::string& route) {
        int n = 0;
        for (const auto& ev : engine::analytics().events())
            if (ev.value("event", "") == "request" && ev["params"].value("action", "") == route) ++n;
        return n;
    }

    engine::Engine e;
    engine::TweenEngine tw;
    AdScript* ads = nullptr;
    JokerManager* jokers = nullptr;
    testing_request::Host* host = nullptr;

protected:
    static inline std::unique_ptr<testing_request::ServerProcess> server;
};

} // namespace test_support
