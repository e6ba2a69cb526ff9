// The game screen as the menu scene builds it, with the managers the jokers work with: the
// joker manager, a Turkish dictionary of a few words, the tutorial's hub, the toast, and
// the request channel to a real qor-server on an ephemeral port, where the test's player
// is registered with a known stock. Presses and drags go through the engine's pointer.
#pragma once

#include "accounts/login_manager.h"
#include "achievements/achievement_manager.h"
#include "game_core/popup_message_manager.h"
#include "game_core/tutorial_event_manager.h"
#include "game_flow/game_manager.h"
#include "joker_server.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/joker_check.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_tags.h"
#include "letter_play/word_check.h"
#include "localization/localization_manager.h"
#include "loopback_http.h"
#include "platform/auth_service.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "requests/http_req.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "hand_session.h"
#include "support.h"
#include "words/letter_scores.h"
#include "words/sozluk_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace joker_test {

using engine::Object;
using engine::Vec2;
using nlohmann::json;

// Exact in binary, so that the hold's ten seconds end on a whole frame.
constexpr float kDt = 1.f / 64;

// The stock a new player starts with on the test server, and a video's reward.
struct Stock {
    int lock = 0, twice = 0, letter = 0;
    bool operator==(const Stock&) const = default;
};
inline void PrintTo(const Stock& s, std::ostream* os) { *os << "{" << s.lock << ", " << s.twice << ", " << s.letter << "}"; }
inline constexpr Stock kStartingStock{test_support::kStartLock, test_support::kStartTwice, test_support::kStartLetter};
using test_support::kVideoReward;

// Keys of the stored settings the jokers keep.
inline const char* const kUsedJokerCount = "usedJokerCount";

class JokerScreen : public ::testing::Test {
protected:
    static inline std::unique_ptr<testing_request::ServerProcess> server;

    static void SetUpTestSuite() { server = test_support::startJokerServer(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (!testing_request::serverBuilt()) GTEST_SKIP() << "qor-server is not built";
        ASSERT_TRUE(server && server->port() > 0) << "qor-server did not start";
        testing_request::initPlatform("tr", server->base());
        engine::analytics().clear();
        e.setTweens(&tw);
        GameManager::resetStatics();
        LoginManager::resetStatics();
        SozlukManager::instance = nullptr;
        AchievementManager::instance = nullptr;
        JokerManager::placeJokerTile = nullptr;
        // A player of its own for every test, so the server's stock starts afresh, signed
        // in at the authentication service as the game does: requests carry its ID token.
        LoginManager::userId = testing_request::signInNewPlayer(e);
        JokerManager::signedInUser = [] { return LoginManager::userId; };
        // Short, so that every letter is on screen at any time while the queue moves.
        session.queueString = "VDAKALEMBŞ";
        session.timeLeft = 150;

        // The dictionary of these tests, as the storage copy of the Turkish word file.
        std::string words;
        for (const char* w : {"VİDA", "VEDA", "KALEM", "DA"}) words += words::computeHash(w) + "\n";
        ASSERT_TRUE(engine::writeFileAtomically(engine::platform().dataDir() + "/words_v1_tr.txt", words));

        e.beginBatch();
        Object::create("LocalizationManager")->addComponent<LocalizationManager>();
        jokers = Object::create("JokerManager")->addComponent<JokerManager>();
        Object::create("AchievementManager")->addComponent<AchievementManager>();
        Object::create("SozlukManager")->addComponent<SozlukManager>();
        Object::create("TutorialEventManager")->addComponent<TutorialEventManager>();
        buildRequestChannel(nullptr);
        Object* c = build::canvas("Canvas");
        game1 = build::fill(c, "Game1");
        game2 = build::fill(c, "Game2");
        game1->setActive(false);
        game2->setActive(false);
        scenes::buildGameScreen(game1, game2);
        // No controller here: the screen plays the test's own game.
        test_support::handSession(c, &session);
        scenes::buildToastCanvas(c);
        e.endBatch();
        HttpReq::req->apiLink = server->base() + "tr/index.php?r=";
        frames(1);
        SozlukManager::waitForLoads();
        ASSERT_TRUE(SozlukManager::instance->isDictionaryLoaded());
        table = e.findPath("Canvas/Game2/World/Table")->getComponent<DropZone2d>();
        check = e.findPath("Canvas/Game2/World/Table")->getComponent<WordCheck>();
        host = testing_request::makeHost();

        nextSteps = 0;
        TutorialEventManager::StartListening("nextStep", 1, [this] { ++nextSteps; });
        registered = registerPlayer();
    }

public:
    // The helpers are public, so that a table of cases can drive them.
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt, kDt);
    }
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

    // Runs a routine to its end with the real elapsed time, as requests need.
    void run(engine::Routine r) {
        host->startRoutine("run", std::move(r));
        ASSERT_TRUE(testing_request::runUntil(e, [&] { return !host->isRoutineRunning("run"); }));
    }
    // Lets the joker manager's reports reach the server and come back.
    void settleReports() {
        ASSERT_TRUE(testing_request::runUntil(e, [&] {
            return !jokers->isRoutineRunning("useJokerRequest") && !jokers->isRoutineRunning("addPackRequest");
        }));
    }

    // The player's stock on the server, as a registration reports it.
    Stock serverStock() {
        Reply reply;
        FormFields form{{"userId", LoginManager::userId}, {"buildVersion", "1"}};
        run(testing_request::ask("profile/register", std::move(form), {}, &reply));
        const json info = reply.json.is_object() ? reply.json.value("userInfo", json::object()) : json::object();
        const auto count = [&](const char* k) {
            const json& v = info.value(k, json());
            return v.is_string() ? std::stoi(v.get<std::string>()) : v.is_number_integer() ? v.get<int>() : -1;
        };
        return {count("jokerLock"), count("joker2x"), count("jokerLetter")};
    }
    Stock registerPlayer() { return serverStock(); }
    [[nodiscard]] Stock localStock() const {
        return {jokers->holdComboBarJokerdCount, jokers->doubleWordJokerCount, jokers->tileJokerCount};
    }

    // Opens the game screen for a practice game (SINGLE) or an online game (MULTI).
    void open(GameModes mode) {
        session.gameMode = mode;
        game1->setActive(true);
        game2->setActive(true);
        frames(60);
    }
    // As a slide away does: the board clears itself while on view, then the panels go.
    void close() {
        table->isDeactivated = true;
        frames(2);
        game1->setActive(false);
        game2->setActive(false);
        frames(1);
    }

    [[nodiscard]] Object* path(const std::string& p) const { return e.findPath("Canvas/" + p); }
    [[nodiscard]] static Vec2 centre(const Object& o) {
        const engine::Rect r = engine::screenRect(o);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void tap(Object* o) {
        ASSERT_NE(o, nullptr);
        const Vec2 p = centre(*o);
        e.pointerDown(p);
        frames(1);
        e.pointerUp(p);
        frames(1);
    }
    void tapJoker(const std::string& name) { tap(path("Game1/" + name)); }
    [[nodiscard]] engine::Button* button(const std::string& name) const {
        return path("Game1/" + name)->getComponent<engine::Button>();
    }
    [[nodiscard]] std::string sprite(const std::string& name) const {
        return path("Game1/" + name)->getComponent<engine::Image>()->sprite;
    }
    [[nodiscard]] std::string lastToast() const {
        auto* m = PopupMessageManager::messagePanel.get();
        return m && m->messageText ? m->messageText->text : std::string();
    }
    [[nodiscard]] static std::string text(const std::string& key) { return LocalizationManager::localized(key); }

    // The table's entries, placeholders read as their tiles.
    [[nodiscard]] std::vector<Object*> tableTiles() const {
        std::vector<Object*> out;
        for (auto& c : table->object().children())
            if (letter_play::isRowEntry(*c))
                if (Object* t = letter_play::entryTile(*c)) out.push_back(t);
        return out;
    }
    [[nodiscard]] std::string tableWord() const { return check->wordOnTable(); }

    // The leftmost queue tile on screen with this letter.
    [[nodiscard]] Object* queueTile(const std::string& letter) const {
        Object* best = nullptr;
        for (const auto& c : path("Game2/World/Queue")->children()) {
            auto* d = c->getComponent<Draggable2d>();
            if (c->isDestroyed() || !d || d->tileLetter != letter) continue;
            const engine::Rect r = engine::screenRect(*c);
            if (r.x < 0 || r.x + r.w > static_cast<float>(e.screenWidth())) continue;
            if (!best || c->position().x < best->position().x) best = c.get();
        }
        return best;
    }
    // Drags a tile to a screen point through the pointer, in small steps.
    void dragTo(Object* tile, Vec2 to) {
        const Vec2 from = centre(*tile);
        e.pointerDown(from);
        frames(1);
        for (int i = 1; i <= 6; ++i) {
            e.pointerMove(from + (to - from) * (static_cast<float>(i) / 6));
            frames(1);
        }
        e.pointerUp(to);
        frames(20);
    }
    // Where a tile dropped right of the table's row lands.
    [[nodiscard]] Vec2 tableRight() const {
        const engine::Rect t = engine::screenRect(*path("Game2/World/TableZone"));
        const engine::Rect b = engine::screenRect(*path("Game2/World/BinZone"));
        return {std::min(t.x + t.w, b.x) - t.w * 0.08f, t.y + t.h / 2};
    }
    [[nodiscard]] Vec2 binPoint() const { return centre(*path("Game2/World/Bin")); }
    // Lays a word's letters from the queue on the table, each right of the others.
    void lay(const std::string& word) {
        for (auto letter : words::utf8Letters(word)) {
            Object* tile = queueTile(std::string(letter));
            ASSERT_NE(tile, nullptr) << "no " << letter << " on screen";
            dragTo(tile, tableRight());
        }
    }
    void submit() { tap(path("Game1/AcceptButton")); }

    engine::Engine e;
    engine::TweenEngine tw;
    JokerManager* jokers = nullptr;
    Object* game1 = nullptr;
    Object* game2 = nullptr;
    DropZone2d* table = nullptr;
    WordCheck* check = nullptr;
    GameSession session;
    testing_request::Host* host = nullptr;
    Stock registered;
    int nextSteps = 0;

private:
};

} // namespace joker_test
