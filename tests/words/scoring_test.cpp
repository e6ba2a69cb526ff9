// The scoring formulas, the joker's resolution order and the combo bar's levels.
#include "words/letter_scores.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using words::ComboBar;

struct ScoreCase {
    const char* name;
    const char* lang;
    std::string word;
    bool doubleWord;
    float raw;
    float score;
};

TEST(Scoring, WordAndRawScoresFollowTheLengthBonus) {
    const std::vector<ScoreCase> cases = {
        {"five letters earn 1.9 times", "tr", "KALEM", false, 6, 11.4f},
        {"three letters earn 1.3 times", "en", "ZIP", false, 14, 18.2f},
        {"the double-word joker doubles", "en", "ZIP", true, 14, 36.4f},
        {"the joker counts for nothing, not even length", "tr", "V*DA", false, 11, 14.3f},
        {"two letters earn their plain sum", "tr", "ÖZ", false, 11, 11},
        {"one letter earns its value", "en", "Q", false, 10, 10},
        {"eight letters earn 2.8 times", "en", "MAXIMIZE", false, 28, 78.4f},
        {"Turkish dotted and dotless I differ", "tr", "Iİ", false, 3, 3},
        {"the empty word is worth nothing", "tr", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto& table = words::letterTable(c.lang);
        EXPECT_FLOAT_EQ(words::calculateRawScore(table, c.word), c.raw) << c.name;
        // Factors such as 1.9 have no exact binary form, so the product is compared within a
        // tolerance.
        EXPECT_NEAR(words::calculateWordScore(table, c.word, c.doubleWord), c.score, 1e-4) << c.name;
    }
}

TEST(Scoring, LettersAreReadAsUtf8Characters) {
    const auto letters = words::utf8Letters("ŞĞÜ*A");
    // The string is eight bytes long, since Ş, Ğ and Ü take two each, but it counts as five
    // letters.
    ASSERT_EQ(letters.size(), 5u);
    EXPECT_EQ(letters[0], "Ş");
    EXPECT_EQ(letters[3], "*");
}

TEST(Scoring, JokerTakesTheLatestLetterThatMakesAWord) {
    const auto& tr = words::letterTable("tr");
    const std::set<std::string> dict = {"VEDA", "VİDA"};
    auto check = [&](const std::string& w) { return dict.count(w) > 0; };
    // İ comes after E in the Turkish table, and the table is tried from its end.
    EXPECT_EQ(words::resolveJoker(tr, "V*DA", check), "VİDA");
    // When no letter makes a word, the result is an empty string.
    EXPECT_EQ(words::resolveJoker(tr, "V*DAX", check), "");

    int calls = 0;
    (void)words::resolveJoker(tr, "Q*", [&](const std::string&) { ++calls; return false; });
    // The check refuses everything, so the search runs through the whole table: 29 Turkish letters
    // plus the joker make 30 calls.
    EXPECT_EQ(calls, 30) << "every letter and the joker itself is tried once";
}

// A row either adds a word or drains the bar, and the sign of word decides which; rows that add a
// word leave drain at 0.
struct ComboCase {
    const char* name;
    int level;
    float points;      // in the bar before
    float word;        // accepted word's score, or <0 for a drain of `drain` seconds
    float drain;
    int levelAfter;
    float pointsAfter;
    ComboBar::Change change;
};

// Overflow: 25 + 11.4 passes 30, and the expected 12 is 6/30 of the new 60, which leaves out the
// odd 0.4. Drain: ten seconds at level 2 cost 10 x 0.5 x 2 = 10 points, so 30 become 20.
TEST(Combo, LevelsRiseAndFallAsTheBarFillsAndDrains) {
    const std::vector<ComboCase> cases = {
        {"a word fills the bar", 1, 0, 11.4f, 0, 1, 11.4f, ComboBar::Change::None},
        {"exactly full does not level up", 1, 19, 11.f, 0, 1, 30, ComboBar::Change::None},
        {"overflow raises the level, keeping the overflow's fraction", 1, 25, 11.4f, 0, 2, 12, ComboBar::Change::Up},
        {"a huge word raises one level only", 1, 0, 500, 0, 2, 60, ComboBar::Change::Up},
        {"the bar drains half a point per second per level", 2, 30, -1, 10, 2, 20, ComboBar::Change::None},
        {"empty at level 1 stays empty", 1, 1, -1, 5, 1, 0, ComboBar::Change::None},
        {"empty above level 1 drops a level, nearly full", 2, 0.5f, -1, 1, 1, 29.5f, ComboBar::Change::Down},
    };
    for (const auto& c : cases) {
        ComboBar bar;
        bar.comboMultiplier = c.level;
        // The bar's size belongs to its level, so the two are set together, and before fill, which
        // is a fraction of that size.
        bar.comboMaxValue = bar.comboStandartValue * c.level;
        bar.fill = c.points / static_cast<float>(bar.comboMaxValue);
        const auto change = c.word >= 0 ? bar.addWord(c.word) : bar.drain(c.drain, false);
        EXPECT_EQ(change, c.change) << c.name;
        EXPECT_EQ(bar.comboMultiplier, c.levelAfter) << c.name;
        EXPECT_EQ(bar.comboMaxValue, 30 * c.levelAfter) << c.name;
        EXPECT_NEAR(bar.points(), c.pointsAfter, 1e-3) << c.name;
    }
}

// A bar holds 30 points per level and loses half a point per second per level, so level and time
// cancel out: 180 points at 3 per second also last 60 seconds.
TEST(Combo, AFullBarEmptiesInAMinuteAtAnyLevelAndHoldsUnderTheJoker) {
    for (int level : {1, 3, 6}) {
        ComboBar bar;
        bar.comboMultiplier = level;
        bar.comboMaxValue = 30 * level;
        bar.fill = 1;
        // Stops a second short of the minute, and the next loop goes a second past it, so the
        // rounding of many small frames cannot decide the result.
        for (int i = 0; i < 59 * 60; ++i) (void)bar.drain(1.f / 60, false);
        EXPECT_GT(bar.fill, 0) << level;
        EXPECT_EQ(bar.comboMultiplier, level);
        for (int i = 0; i < 2 * 60; ++i) (void)bar.drain(1.f / 60, false);
        // Level 1 has nothing below it, so it stays at 1 while the others drop by one.
        EXPECT_EQ(bar.comboMultiplier, std::max(1, level - 1)) << level;
    }
    ComboBar held;
    held.fill = 0.5f;
    // A hundred seconds would empty a bar of any size, so an unchanged fill shows that the hold
    // flag stops the drain altogether.
    EXPECT_EQ(held.drain(100, true), ComboBar::Change::None);
    EXPECT_FLOAT_EQ(held.fill, 0.5f);
}

TEST(Combo, BandColoursBlendBetweenTheThreeColours) {
    const engine::Color l(1, 0, 0), m(0, 1, 0), r(0, 0, 1);
    EXPECT_EQ(words::comboBandColor(0.1f, l, m, r), l);
    EXPECT_EQ(words::comboBandColor(0.5f, l, m, r), m);
    EXPECT_EQ(words::comboBandColor(0.9f, l, m, r), r);
    // A quarter is midway between the left end and the middle, so red and green each come out at
    // one half.
    const auto half = words::comboBandColor(0.25f, l, m, r);
    EXPECT_NEAR(half.r, 0.5f, 1e-4);
    EXPECT_NEAR(half.g, 0.5f, 1e-4);
}

}  // namespace
