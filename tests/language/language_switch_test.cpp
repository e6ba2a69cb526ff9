// The language popup against the real qor-server: after the switch the game talks to the
// English server, the menu shows that server's online count, and the dictionary and the
// online games' letters are English.
#include "server_process.h"
#include "support.h"

#include "accounts/login_manager.h"
#include "game_flow/game_manager.h"
#include "localization/localization_manager.h"
#include "requests/http_req.h"
#include "scenes/scenes.h"
#include "words/sozluk_manager.h"

#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace testing_request;

// The members are destroyed in reverse order of declaration, so the engine goes first and the data
// directory and the server process outlive it.
class LanguageSwitchOnline : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, with server
        // left null.
        if (!serverBuilt()) GTEST_SKIP() << "qor-server is not built";
        server = std::make_unique<ServerProcess>();
        ASSERT_GT(server->port(), 0) << "qor-server did not start";
        ASSERT_TRUE(data.ok());
        // Both languages live on one server process and differ in the path alone, tr/ against en/.
        // The client's current link is therefore enough to tell which one it talks to.
        const nlohmann::json settings = {
            {"requestPassphrase", kPassphrase},
            {"client",
             {{"serverTR", server->base() + "tr/"},
              {"serverEN", server->base() + "en/"},
              {"authService", server->base() + "auth/v1/"}}}};
        // The stream is a temporary that ends with this statement, so the settings are flushed and
        // closed before init is given the file's path below.
        std::ofstream(data.path() / "deployment.json") << settings.dump();
        engine::PlatformSettings s;
        s.dataDir = data.path().string();
        s.configFile = (data.path() / "deployment.json").string();
        // Starting in Turkish gives the switch something to change; the test first checks that the
        // link is the Turkish one.
        s.systemLanguage = "tr";
        ASSERT_FALSE(engine::platform().init(s).has_value());
        // Preferences and the managers' statics are cleared before the scenes are registered, so
        // the menu starts without a language or login left over from earlier.
        engine::prefs().deleteAll();
        GameManager::resetStatics();
        LoginManager::resetStatics();
        e.setTweens(&tw);
        scenes::registerScenes(e);
    }
    // Runs before the fixture's members are destroyed, so dictionary loads have ended while the
    // engine and the data directory still exist.
    void TearDown() override { SozlukManager::waitForLoads(); }

    // One request of the test's own to a language's server, waited for.
    Reply send(const std::string& lang, const std::string& route, FormFields form, bool post) {
        // The routine is handed the address of this local, so the function must not return while
        // the routine runs.
        Reply out;
        Host* host = makeHost();
        host->startRoutine("send", ask(route, std::move(form), {.post = post, .maxTry = 3, .apiLink = apiLinkFor(lang)}, &out));
        // ASSERT_TRUE can't be used in a function that returns a value. After a timeout the host
        // is still destroyed and the caller judges the reply.
        EXPECT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("send"); }));
        host->object().destroy();
        return out;
    }
    // Presses and releases at the object's centre with one frame after each, so that the engine
    // handles the press before the release. The centre is read once, so the object should have
    // stopped moving. A failed assertion leaves this helper, not the test that called it.
    void tap(const std::string& path) {
        engine::Object* o = e.findPath(path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path;
        const engine::Vec2 p = engine::screenRect(*o).center();
        e.pointerDown(p);
        e.frame(1.f / 60, 1.f / 60);
        e.pointerUp(p);
        e.frame(1.f / 60, 1.f / 60);
    }
    // A missing object or label gives a text that names the path, so a failed comparison shows
    // what wasn't found.
    [[nodiscard]] std::string text(const std::string& path) const {
        engine::Object* o = e.findPath(path);
        auto* l = o ? o->getComponent<engine::Label>() : nullptr;
        return l ? l->text : "<no label at " + path + ">";
    }

    std::unique_ptr<ServerProcess> server;
    test_support::TempDir data{"qor-language-online"};
    engine::Engine e;
    engine::TweenEngine tw;
};

TEST_F(LanguageSwitchOnline, TheGameTalksToTheEnglishServerAfterTheSwitch) {
    e.loadScene(scenes::startScene());
    ASSERT_TRUE(runUntil(e, [&] { return e.sceneName() == "menu" && e.findPath("Canvas/Menu/TopBar/Language"); }));
    // The Turkish dictionary is waited for before the switch, so its load can't still be under way
    // when the language changes.
    ASSERT_TRUE(runUntil(e, [&] { return SozlukManager::instance && SozlukManager::instance->isDictionaryLoaded(); }));
    ASSERT_EQ(HttpReq::req->apiLink, apiLinkFor("tr"));
    // Two players are about on the English server.
    for (int i = 0; i < 2; ++i) {
        FormFields form;
        // A new player is signed in on each pass, so the two registrations count as two users and
        // not as one seen twice.
        form.emplace_back("userId", signInNewPlayer(e));
        form.emplace_back("buildVersion", "1");
        ASSERT_TRUE(send("en", "profile/register", std::move(form), true).good());
    }

    tap("Canvas/Menu/TopBar/Language");
    // Until the popup has dropped in.
    engine::Object* card = e.findPath("Canvas/LanguagePopupBase/Base/Dialog");
    // The tap aims at the centre as it is at that moment; on a card still moving, the release
    // could miss the button.
    ASSERT_TRUE(runUntil(e, [&] { return card->localPosition().y == 0; }));
    tap("Canvas/LanguagePopupBase/Base/Dialog/English");
    // The popup's closing marks the end of the switch: the checks that follow read the menu and
    // the dictionary without further waiting.
    ASSERT_TRUE(runUntil(e, [&] { return !GameManager::Instance->ispopupPanelOpen; }));

    EXPECT_EQ(LocalizationManager::localizationManager->currentLanguage, "en");
    EXPECT_EQ(HttpReq::req->apiLink, apiLinkFor("en"));
    const Reply info = send("en", "game/getGameServerInfo", FormFields(), false);
    ASSERT_TRUE(info.good());
    // The server sends the count as a string. A missing field would give an empty one, on which
    // stoi throws, and the test fails.
    const std::string online = info.json[0].value("onlineUsers", "");
    // A lower bound, since the game's own player may be counted besides the two registered above.
    // The label is then compared with the server's exact figure.
    EXPECT_GE(std::stoi(online), 2);
    EXPECT_EQ(text("Canvas/Menu/TopBar/Player/OnlineCount"), "Players online: " + online);
    EXPECT_EQ(text("Canvas/Menu/Practice/Text"), "Practice");

    auto* dictionary = SozlukManager::instance.get();
    ASSERT_TRUE(dictionary->isDictionaryLoaded());
    // The two words work as a pair: WATER shows that the English words are in, KALEM that the
    // Turkish ones are out.
    EXPECT_TRUE(dictionary->checkWord("WATER"));
    EXPECT_FALSE(dictionary->checkWord("KALEM"));
    auto* gm = GameManager::Instance.get();
    EXPECT_EQ(gm->queueStringArray, gm->queueStringArrayEN);
    // Without this the check above would also pass if both languages had the same letter strings.
    EXPECT_NE(gm->queueStringArrayEN, gm->queueStringArrayTR);
    EXPECT_FALSE(e.findPath("Canvas/LoadingPanel")->activeSelf());
}

} // namespace
