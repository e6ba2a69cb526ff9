// The game screen built as the menu scene builds it, with helpers that press, drag and
// release through the engine's pointer path at world positions.
#pragma once

#include "hand_session.h"
#include "achievements/achievement_manager.h"
#include "game_flow/game_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/letter_queue.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_tags.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "scenes/build.h"
#include "scenes/scenes.h"

#include "support/game_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letter_play_test {

using engine::Object;
using engine::Vec2;
using engine::Vec3;

inline constexpr float kQueueY = 38;
inline constexpr float kTableY = -12;
inline constexpr Vec2 kBin{110, -12};

class Board : public ::testing::Test, protected test_support::GameFixture {
protected:
    Object* game1 = nullptr;
    Object* game2 = nullptr;
    Object* world = nullptr;
    Object* queue = nullptr;
    Object* table = nullptr;
    LetterQueue* lq = nullptr;
    GameSession session;
    DropZone2d* dz = nullptr;
    AchievementManager* am = nullptr;

    Board() : GameFixture(1.f / 60) {
        session.timeLeft = 150;
        session.gameTime = 0;
        am = Object::create("AchievementManager")->addComponent<AchievementManager>();
        Object* c = build::canvas("Canvas");
        game1 = build::fill(c, "Game1");
        game2 = build::fill(c, "Game2");
        game1->setActive(false);
        game2->setActive(false);
        scenes::buildGameScreen(game1, game2);
        // No controller here: the screen plays the test's own game.
        test_support::handSession(c, &session);
        world = game2->find("World");
        queue = world->find("Queue");
        table = world->find("Table");
        lq = queue->getComponent<LetterQueue>();
        dz = table->getComponent<DropZone2d>();
    }

    // Opens the game screen with a queue string.
    void open(const std::string& letters) {
        session.queueString = letters;
        game1->setActive(true);
        game2->setActive(true);
        frame();
    }

    void frame(int n = 1) { frames(n); }

    [[nodiscard]] Vec2 screen(Vec2 w) const { return world->screenMatrix().apply(w); }
    void press(Vec2 w) {
        e.pointerDown(screen(w));
        frame();
    }
    void drag(Vec2 w) {
        e.pointerMove(screen(w));
        frame();
    }
    void release(Vec2 w) {
        e.pointerUp(screen(w));
        frame();
    }

    [[nodiscard]] static Draggable2d* tileOf(Object* o) { return o ? o->getComponent<Draggable2d>() : nullptr; }

    // Letter tiles still in the queue, in order.
    [[nodiscard]] std::vector<Object*> queueTiles() const {
        std::vector<Object*> out;
        for (auto& c : queue->children())
            if (!c->isDestroyed() && c->name() == "letterTile") out.push_back(c.get());
        return out;
    }
    // The first queue tile well inside the screen.
    [[nodiscard]] Object* visibleQueueTile(float fromX = -100) const {
        for (Object* t : queueTiles())
            if (t->position().x > fromX && t->position().x < 100) return t;
        return nullptr;
    }
    [[nodiscard]] std::string queueLetters() const {
        std::string s;
        for (Object* t : queueTiles()) s += tileOf(t)->tileLetter;
        return s;
    }
    // Table entries, placeholders read as the tiles they stand for.
    [[nodiscard]] std::vector<Object*> tableTiles() const {
        std::vector<Object*> out;
        for (auto& c : table->children())
            if (letter_play::isRowEntry(*c))
                if (Object* t = letter_play::entryTile(*c)) out.push_back(t);
        return out;
    }
    [[nodiscard]] std::string tableWord() const {
        std::string s;
        for (Object* t : tableTiles()) s += tileOf(t)->tileLetter;
        return s;
    }

    // Drags a queue tile onto the table at x and lets it settle; returns the tile.
    Object* toTable(Object* tile, float x = 0) {
        const Vec3 p = tile->position();
        press(p.xy());
        drag({p.x, 14});
        drag({x, kTableY});
        release({x, kTableY});
        frame(40);
        return tile;
    }
    Object* nextToTable(float x = 0) { return toTable(visibleQueueTile(), x); }
};

} // namespace letter_play_test
