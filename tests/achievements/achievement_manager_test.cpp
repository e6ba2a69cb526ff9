// The statistics hooks and the condition kinds of the achievement records.
#include "achievements/achievement_manager.h"

#include "platform/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Achievements : public ::testing::Test {
protected:
    void SetUp() override {
        // A manager that finds another one registered removes itself, so an instance left from the
        // test before would cost this test its own manager. engine_ is a member and exists by now,
        // as creating objects needs it.
        AchievementManager::instance = nullptr;
        ach_ = engine::Object::create("AchievementManager")->addComponent<AchievementManager>();
    }
    // A record of the given condition kind, reading this manager.
    Achievement entry(int group, int n = -1, int m = -1) const { return Achievement(group, group, "t", "t", false, 0, 1, n, m); }

    engine::Engine engine_;
    AchievementManager* ach_ = nullptr;
};

TEST_F(Achievements, ListsAreBuiltWithTheirFixedContents) {
    ASSERT_EQ(ach_->achievementList.size(), 1u);
    EXPECT_EQ(ach_->achievementList[0].name, "Günün Kelimesi");
    ASSERT_EQ(ach_->dailyList.size(), 4u);
    const std::vector<int> ids = {91, 92, 93, 94};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& a = ach_->dailyList[i];
        EXPECT_EQ(a.id, ids[i]);
        EXPECT_EQ(a.groupId, a.id);
        EXPECT_EQ(a.description, a.name);
        EXPECT_EQ(a.achieved, 10);
        EXPECT_EQ(a.goal, 20);
        EXPECT_FALSE(a.completed);
    }
    EXPECT_EQ(ach_->dailyList[3].n, 3);
    EXPECT_EQ(ach_->dailyList[3].m, 5);
}

TEST_F(Achievements, ASecondManagerRemovesItself) {
    // No frame runs between the two checks, so the second manager is already marked as destroyed
    // but can still be asked through its pointer.
    auto* second = engine::Object::create("Again")->addComponent<AchievementManager>();
    EXPECT_EQ(AchievementManager::instance.get(), ach_);
    EXPECT_TRUE(second->object().isDestroyed());
}

TEST_F(Achievements, GameHooksKeepTheStatistics) {
    // Values other than the resting ones, so that the reset by GameStart further down can be seen.
    ach_->letterStreak = 7;
    ach_->joker2xUsed = true;
    ach_->ProcessCombo(3, 42);
    ach_->ProcessGame("745", 120);
    // ProcessCombo moves the old combo to lastComboVal before it stores the new one: 1 becomes the
    // last value and 3 the current. A combo rests at 1, not 0.
    EXPECT_EQ(ach_->lastComboVal, 1);
    EXPECT_EQ(ach_->comboVal, 3);
    EXPECT_EQ(ach_->lastComboTime, 42);
    EXPECT_EQ(ach_->gameScore, 120);
    EXPECT_TRUE(ach_->gameFinishedState);
    EXPECT_EQ(ach_->gameCount, 1);

    ach_->GameStart("746");
    EXPECT_EQ(ach_->letterStreak, 0);
    EXPECT_FALSE(ach_->joker2xUsed);
    EXPECT_EQ(ach_->comboVal, 1);
    EXPECT_EQ(ach_->gameScore, 0);
    EXPECT_FALSE(ach_->gameFinishedState);
    EXPECT_EQ(ach_->gameCount, 1) << "the game count survives a new game";
    EXPECT_EQ(ach_->expectedWord, "DENEME");
}

// One row: set fills in the statistics, and met is expected both as the result of checkFunction
// and as the completed flag. An n or m of -1 is the default of entry, for kinds that the row gives
// no such number.
struct ConditionCase {
    const char* name;
    int group, n, m;
    std::function<void(AchievementManager&)> set;
    bool met;
};

TEST_F(Achievements, ConditionKindsReadTheStatistics) {
    // The limits include their own value: a streak of 3 meets n = 3, and a score of 5 meets m = 5.
    // Kind 10 looks only for words of other lengths from 2 up, so it holds even with no word of
    // length 3 at all. Kind 15 counts letters and not bytes: "ÇİÇEK" has 5 letters but 8 bytes in
    // UTF-8.
    const std::vector<ConditionCase> cases = {
        {"word of the day", 1, -1, -1, [](auto& a) { a.word = "DENEME"; }, true},
        {"word of the day is case-sensitive", 1, -1, -1, [](auto& a) { a.word = "deneme"; }, false},
        {"letter streak reached", 17, 3, -1, [](auto& a) { a.letterStreak = 3; }, true},
        {"letter streak short", 17, 3, -1, [](auto& a) { a.letterStreak = 2; }, false},
        {"single word length with score", 10, 3, 5, [](auto& a) { a.wordHistogram[3] = 4; a.gameScore = 5; }, true},
        {"another length spoils it", 10, 3, 5, [](auto& a) { a.wordHistogram[3] = 4; a.wordHistogram[2] = 1; a.gameScore = 5; }, false},
        {"lengths 0 and 1 do not matter", 10, 3, 5, [](auto& a) { a.wordHistogram[0] = 2; a.wordHistogram[1] = 2; a.gameScore = 9; }, true},
        {"score without jokers", 8, 50, -1, [](auto& a) { a.gameScore = 60; }, true},
        {"a joker spoils the jokerless score", 8, 50, -1, [](auto& a) { a.gameScore = 60; a.jokerTileUsed = true; }, false},
        {"all three jokers", 9, -1, -1, [](auto& a) { a.joker2xUsed = a.jokerComboUsed = a.jokerTileUsed = true; }, true},
        {"total words", 6, 5, -1, [](auto& a) { a.wordHistogram[2] = 2; a.wordHistogram[7] = 3; }, true},
        {"combo in time", 12, 3, 60, [](auto& a) { a.comboVal = 3; a.lastComboTime = 61; }, false},
        {"bar length of the last word", 15, 2, 5, [](auto& a) { a.wordComboVal = 2; a.word = "ÇİÇEK"; }, true},
        {"an index outside the array never holds", 2, 12, 0, [](auto&) {}, false},
        {"games finished", 16, 1, -1, [](auto& a) { a.gameCount = 1; }, true},
    };
    for (const auto& c : cases) {
        // Without the reset, the one word of length 2 from "another length spoils it" would still
        // be in the histogram and would spoil the row after it.
        ach_->resetGameData();
        c.set(*ach_);
        Achievement a = entry(c.group, c.n, c.m);
        EXPECT_EQ(a.checkFunction(), c.met) << c.name;
        EXPECT_EQ(a.completed, c.met) << c.name;
    }
}

TEST_F(Achievements, ACompletedEntryAndTheDailyQuestsNeverHoldAgain) {
    ach_->word = "DENEME";
    // checkFunction also marks the record as completed when the condition holds, so it returns
    // true once and false from then on, though the word still matches.
    Achievement a = entry(1);
    ASSERT_TRUE(a.checkFunction());
    EXPECT_FALSE(a.checkFunction());
    EXPECT_TRUE(a.completed);

    // A high score and all three jokers would satisfy several of the other kinds. The quests'
    // groups, 91 to 94, answer to none of it.
    ach_->gameScore = 1000;
    ach_->joker2xUsed = ach_->jokerComboUsed = ach_->jokerTileUsed = true;
    for (auto& d : ach_->dailyList) EXPECT_FALSE(d.checkFunction()) << d.id;
}

TEST_F(Achievements, OneSeenDropOfTheComboSpoilsTheRisingCombo) {
    // Kind 13 wants a combo that reached 2, did not drop on the way, and a finished game. The
    // first game goes 2, 1, 3: the 3 is high enough, but the drop to 1 has cleared comboIncState
    // and a later rise does not restore it.
    Achievement a = entry(13, 2);
    ach_->ProcessCombo(2, 10);
    EXPECT_FALSE(a.checkFunction()) << "never met while the game runs";
    EXPECT_TRUE(ach_->comboIncState);
    ach_->ProcessCombo(1, 20);
    EXPECT_FALSE(a.checkFunction());
    EXPECT_FALSE(ach_->comboIncState);
    ach_->ProcessCombo(3, 30);
    ach_->ProcessGame("1", 10);
    EXPECT_FALSE(a.checkFunction());

    // A new game clears the spoiled state. The same record can still be met, because the checks
    // that failed did not mark it as completed.
    ach_->GameStart("2");
    ach_->ProcessCombo(2, 10);
    (void)a.checkFunction();
    ach_->ProcessGame("2", 10);
    EXPECT_TRUE(a.checkFunction());
}

}  // namespace
