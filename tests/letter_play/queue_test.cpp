// The letter queue: filling and wrapping, characters outside the letter set, the clock
// and its pulse, the line's movement and the letter streak.
#include "board_fixture.h"

#include "platform/log.h"
#include "platform/ui.h"

namespace letter_play_test {
namespace {

using QueueTest = Board;

TEST_F(QueueTest, ResetFillsSixteenSlotsAndTheStringWraps) {
    open("AB");
    EXPECT_EQ(queue->child(0)->name(), "head");
    EXPECT_EQ(queueLetters(), "ABABABABABABABAB");
    std::vector<int> slots;
    for (Object* t : queueTiles()) slots.push_back(t->getComponent<Placeholder>()->queueTileIndex);
    EXPECT_EQ(slots.front(), 1);
    EXPECT_EQ(slots.back(), 16);

    // Slot 1 leaves the screen after a little over a second; slot 17 is A again.
    frame(90);
    const auto tiles = queueTiles();
    ASSERT_EQ(tiles.size(), 16u);
    EXPECT_EQ(tiles.back()->getComponent<Placeholder>()->queueTileIndex, 17);
    EXPECT_EQ(tileOf(tiles.back())->tileLetter, "A");
    EXPECT_EQ(tiles.front()->getComponent<Placeholder>()->queueTileIndex, 2);
}

TEST_F(QueueTest, SlotsAre22ApartAndTheLineMoves20UnitsPerSecond) {
    open("KALEM");
    const auto tiles = queueTiles();
    const float x1 = tiles[0]->position().x;
    EXPECT_NEAR(tiles[1]->position().x - x1, 22, 1e-3);
    EXPECT_NEAR(tiles[4]->position().y, kQueueY, 1e-3);
    frame(30);
    EXPECT_NEAR(tiles[0]->position().x, x1 - 10, 0.05);
}

TEST_F(QueueTest, CharactersOutsideTheSetAreSkipped) {
    struct Case {
        const char* name;
        const char* queueString;
        const char* expected;
    };
    const Case cases[] = {
        {"turkish letters", "ÇĞİŞ", "ÇĞİŞÇĞİŞÇĞİŞÇĞİŞ"},
        {"a foreign letter between", "AQB", "ABABABABABABABAB"},
        {"lower case is not a letter of the set", "aK", "KKKKKKKKKKKKKKKK"},
    };
    open("AB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lq->resetQueue(c.queueString, false);
        EXPECT_EQ(queueLetters(), c.expected);
    }
}

TEST_F(QueueTest, AStringWithoutLettersLeavesTheQueueEmptyAndSaysSo) {
    open("AB");
    for (const char* s : {"", "QWX", "123"}) {
        SCOPED_TRACE(s);
        lq->resetQueue(s, false);
        frame();
        EXPECT_TRUE(queueTiles().empty());
        EXPECT_NE(engine::lastLogProblem().find("no letter"), std::string::npos);
    }
    frame(120);   // moving an empty line changes nothing
    EXPECT_TRUE(queueTiles().empty());
}

TEST_F(QueueTest, EnglishTablesGiveEnglishValues) {
    open("AB");
    lq->selectLanguage("en");
    lq->resetQueue("QXW", false);
    ASSERT_GE(queueTiles().size(), 3u);
    EXPECT_EQ(tileOf(queueTiles()[0])->tileValue, 10);
    EXPECT_EQ(tileOf(queueTiles()[1])->tileValue, 8);
    EXPECT_EQ(queueTiles()[2]->child(2)->getComponent<engine::Label>()->text, "4");
    lq->selectLanguage("xx");   // an unknown code keeps the tables
    EXPECT_EQ(lq->letterArray.size(), 26u);
}

TEST_F(QueueTest, ClockShowsMinutesAndSeconds) {
    struct Case {
        float gameTime;
        const char* text;
    };
    const Case cases[] = {{0.4f, "02:29"}, {135.2f, "00:14"}, {149.7f, "00:00"}, {0, "02:30"}, {160, "00:00"}};
    open("AB");
    auto* clock = lq->remainingTimeText.get();
    ASSERT_NE(clock, nullptr);
    for (const Case& c : cases) {
        session.gameTime = c.gameTime;
        frame();
        EXPECT_EQ(clock->text, c.text) << c.gameTime;
        EXPECT_EQ(LetterQueue::clockText(LetterQueue::remainingSeconds(150, c.gameTime)), c.text);
    }
}

TEST_F(QueueTest, ClockPulsesOncePerSecondInTheLastFifteen) {
    open("AB");
    Object* clock = &lq->remainingTimeText->object();
    session.gameTime = 134.5f;   // 15 s left: no pulse yet
    frame();
    EXPECT_EQ(tw.count(clock), 0);
    session.gameTime = 135.2f;
    frame();
    EXPECT_EQ(tw.count(clock), 2);    // up and back down
    session.gameTime = 135.6f;   // the same second
    frame();
    EXPECT_EQ(tw.count(clock), 2);
    session.gameTime = 136.1f;
    frame();
    EXPECT_EQ(tw.count(clock), 4);
    frame(60);
    EXPECT_EQ(tw.count(clock), 0);
    EXPECT_NEAR(clock->localScale().x, 1, 1e-4);
    EXPECT_EQ(lq->remainingTimeText->color, lq->endColor2);
}

TEST_F(QueueTest, StreakCountsTakenLettersAndAnUntakenOneEndsIt) {
    open("KALEMKALEM");
    // Take the first three letters to the table; their empty slots scroll off.
    for (int i = 0; i < 3; ++i) {
        Object* t = queueTiles().front();
        toTable(t, 0);
    }
    EXPECT_EQ(dz->tileCount, 3);
    // Each empty slot that leaves adds one; the first untouched tile that leaves ends the streak.
    int best = 0;
    bool reset = false;
    for (int f = 0; f < 60 * 6 && !reset; ++f) {
        frame();
        best = std::max(best, am->letterStreak);
        reset = best > 0 && am->letterStreak == 0;
    }
    EXPECT_EQ(best, 3);
    EXPECT_TRUE(reset);
    // The tiles on the table lost their way back to the queue.
    for (Object* t : tableTiles()) EXPECT_FALSE(tileOf(t)->queuePlaceholder);
}

TEST_F(QueueTest, DeactivatedQueueAndTableClearThemselves) {
    open("KALEM");
    nextToTable();
    lq->isDeactivated = true;
    dz->isDeactivated = true;
    frame();
    EXPECT_EQ(queue->childCount(), 0);
    EXPECT_EQ(dz->tileCount, 0);
    EXPECT_TRUE(GameManager::isMenuChanged);
    frame(2);
    EXPECT_TRUE(tableTiles().empty());
    // The joker template survives the sweep.
    EXPECT_NE(world->find("jokerTile2d"), nullptr);
}

TEST_F(QueueTest, PausedQueueKeepsItsTilesButTheClockRuns) {
    open("AB");
    lq->pauseMove();
    const float x = queueTiles()[3]->position().x;
    session.gameTime = 10;
    frame(30);
    EXPECT_FLOAT_EQ(queueTiles()[3]->position().x, x);
    EXPECT_EQ(lq->remainingTimeText->text, "02:20");
    lq->resumeMove();
    frame(30);
    EXPECT_LT(queueTiles()[3]->position().x, x - 5);
}

} // namespace
} // namespace letter_play_test
