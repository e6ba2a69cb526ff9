// One frame of the game screen in play: the menu scene built headless, a practice game
// started from the main menu, eight tiles laid on the table through the pointer and a
// ninth held in a drag, with the queue moving, the clock, the word checker's preview and
// the combo drain, and the clock's pulse of the last seconds; and the same with the three
// jokers in force, the joker tile among the eight.
#include "game_flow/game_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/tile_tags.h"
#include "platform/engine.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "scenes/scenes.h"
#include "screens/menu.h"
#include "words/sozluk_manager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using engine::Object;
using engine::Vec2;

constexpr float kDt = 1.f / 60;

struct GameScreen {
    engine::Engine e;
    engine::TweenEngine tw;
    Vec2 held{};

    explicit GameScreen(bool jokers) {
        e.setTweens(&tw);
        const auto dir = std::filesystem::temp_directory_path() / ("qor-bench-game-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        engine::PlatformSettings s;
        s.dataDir = dir.string();
        s.systemLanguage = "tr";
        s.offline = true;
        if (auto err = engine::platform().init(s)) throw std::runtime_error(*err);
        scenes::registerScenes(e);
        e.loadScene("menu");
        frames(120);
        SozlukManager::waitForLoads();

        // A game that outlasts the measurement.
        GameManager::Instance->singleGameTime = 1'000'000;
        e.findComponent<Menu>()->startSingleGame();
        frames(90);
        if (GameManager::gameState != GameManager::GAME_SINGLE) throw std::runtime_error("no practice game");

        if (jokers) {
            tap(*path("Game1/J2x"));
            tap(*path("Game1/JLock"));
        }
        for (int i = jokers ? 1 : 0; i < Draggable2d::kTableLimit; ++i) dragToTable(queueTile());
        if (jokers) {
            tap(*path("Game1/JTile"));
            frames(30);
            // The hold outlasts the measurement.
            JokerManager::jokers->holdComboBarRemainingTime = 1e9f;
        }
        if (tableEntries() != Draggable2d::kTableLimit) throw std::runtime_error("the table holds " + std::to_string(tableEntries()) + " tiles");
        Object* tile = queueTile();
        held = centre(*tile);
        e.pointerDown(held);
        frames(1);
        held = held + Vec2{0, 20};
        e.pointerMove(held);
        frames(1);
        // The clock in its last seconds pulses once a second (its scale and colour tweens).
        GameManager::Instance->session.timeLeft = static_cast<int>(GameManager::Instance->session.gameTime) + 14;
    }

    void tap(const Object& o) {
        const Vec2 p = centre(o);
        e.pointerDown(p);
        frames(1);
        e.pointerUp(p);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kDt, kDt);
    }
    Object* path(const std::string& p) const { return e.findPath("Canvas/" + p); }
    static Vec2 centre(const Object& o) {
        const engine::Rect r = engine::screenRect(o);
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    // The leftmost queue tile fully on screen.
    Object* queueTile() const {
        Object* best = nullptr;
        for (const auto& c : path("Game2/World/Queue")->children()) {
            // Empty slots carry the tile tag too; only tiles have the drag component.
            if (c->isDestroyed() || !c->getComponent<Draggable2d>()) continue;
            const engine::Rect r = engine::screenRect(*c);
            if (r.x < 0 || r.x + r.w > static_cast<float>(e.screenWidth())) continue;
            if (!best || c->position().x < best->position().x) best = c.get();
        }
        if (!best) throw std::runtime_error("no tile on screen");
        return best;
    }
    int tableEntries() const {
        int n = 0;
        for (const auto& c : path("Game2/World/Table")->children()) n += letter_play::isRowEntry(*c) ? 1 : 0;
        return n;
    }
    void dragToTable(Object* tile) {
        const Vec2 from = centre(*tile);
        const engine::Rect t = engine::screenRect(*path("Game2/World/TableZone"));
        const Vec2 to{t.x + t.w * 0.5f, t.y + t.h * 0.5f};
        e.pointerDown(from);
        frames(1);
        for (int i = 1; i <= 6; ++i) {
            e.pointerMove(from + (to - from) * (static_cast<float>(i) / 6));
            frames(1);
        }
        e.pointerUp(to);
        frames(30);
    }
};

void GameScreenFrame(benchmark::State& state) {
    GameScreen g(state.range(0) != 0);
    state.SetLabel(state.range(0) != 0 ? "three jokers in force" : "no joker");
    int flip = 1;
    for (auto _ : state) {
        // The held tile follows a pointer that keeps moving.
        flip = -flip;
        g.e.pointerMove(g.held + Vec2{static_cast<float>(flip), 0});
        g.e.frame(kDt, kDt);
    }
    // Live tweens, sampled over a second of play after the measurement.
    int tweens = 0;
    for (int i = 0; i < 60; ++i) {
        g.e.frame(kDt, kDt);
        tweens += g.tw.count();
    }
    state.counters["tweens"] = tweens / 60.0;
    state.counters["table"] = g.tableEntries();
    state.counters["objects"] = [&] {
        std::vector<Object*> all;
        g.e.drawOrder(all);
        return static_cast<double>(all.size());
    }();
}
BENCHMARK(GameScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
