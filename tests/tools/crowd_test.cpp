// The crowd's players: the games they play from a letter sequence, scored as the game
// scores, and the names they go by.
#include "crowd_play.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

// A small English list; the sequence below holds every word of it once or more.
const char* const kWords = "CAT\nDOG\nTREE\nSTONE\nRIVER\nQUIZ\nAXE\nNOTE\nTONE\nONE\nTEN\nNET\nRAT\nTAR\nART\n";
const std::string kLetters = "CATDOGTREESTONERIVERQUIZAXENOTETONEONETENNETRATTARART";

// Members are initialised in the order they are declared, and finder is built from table and list,
// so both must stay above it.
struct Fixture {
    std::istringstream list{kWords};
    const words::LetterTable& table = words::letterTable("en");
    words::WordFinder finder{table, list, 8};
};

TEST(CrowdPlay, WordsComeFromTheLettersInViewAndScoreAsTheGameDoes) {
    Fixture f;
    std::set<std::string> known;
    // A second stream over the same words, as the fixture's own was handed to the finder.
    std::istringstream again(kWords);
    for (std::string w; std::getline(again, w);) known.insert(w);

    struct Case {
        const char* name;
        crowd::Skill skill;
        double seconds;
    } cases[] = {
        {"slow and choosing at random", {2, 8, 8}, 150},
        {"quick and sharp", {9, 1, 12}, 150},
        {"a late join with 40 s left", {9, 1, 12}, 40},
    };
    for (const auto& c : cases) {
        // The same seed for each case, so the games differ only by skill and time.
        std::mt19937_64 rng(7);
        const crowd::PlayedGame g = crowd::playGame(f.finder, f.table, kLetters, c.seconds, c.skill, rng);
        ASSERT_FALSE(g.log.words.empty()) << c.name;
        // The stock of each letter in the sequence; every word played takes its letters out, so a
        // count below zero means a letter was used twice.
        std::map<std::string, int> left;
        for (auto l : words::utf8Letters(kLetters)) ++left[std::string(l)];
        int prevCombo = 1, sum = 0, prevTs = 0;
        for (const WordInfo& w : g.log.words) {
            EXPECT_TRUE(known.count(w.kelime)) << c.name << ": " << w.kelime;
            for (auto l : words::utf8Letters(w.kelime)) EXPECT_GE(--left[std::string(l)], 0) << c.name << ": a letter twice";
            EXPECT_TRUE(w.accepted);
            // From a start of 1 the first word may have a combo of 2 at most. A fall of any size
            // passes, since the difference is then negative.
            EXPECT_LE(w.combo_val - prevCombo, 1) << c.name << ": the combo rises by one word at a time";
            EXPECT_GE(w.relative_ts, prevTs);
            EXPECT_LE(w.relative_ts, c.seconds);
            // A word worth 5 by itself must bring 15 at a combo of 3.
            EXPECT_FLOAT_EQ(w.pts, words::calculateWordScore(f.table, w.kelime) * static_cast<float>(w.combo_val));
            prevCombo = w.combo_val;
            prevTs = w.relative_ts;
            // Each word's points lose their fraction before they are added: two words of 2.5 give
            // 4, not 5.
            sum += static_cast<int>(w.pts);
        }
        EXPECT_EQ(g.score, sum) << c.name;
    }
}

TEST(CrowdPlay, SkillSpreadsTheScores) {
    Fixture f;
    std::mt19937_64 rng(1);
    const auto slow = crowd::playGame(f.finder, f.table, kLetters, 150, {2, 8, 8}, rng);
    const auto quick = crowd::playGame(f.finder, f.table, kLetters, 150, {9, 1, 12}, rng);
    EXPECT_LT(slow.log.words.size(), quick.log.words.size());
    EXPECT_LT(slow.score, quick.score);
    std::set<std::size_t> choices;
    for (int i = 0; i < 50; ++i) {
        const crowd::Skill s = crowd::drawSkill(rng);
        EXPECT_GE(s.wordsPerMinute, 1);
        EXPECT_LE(s.wordsPerMinute, 5.5);
        choices.insert(s.choices);
    }
    EXPECT_GT(choices.size(), 3u);
}

TEST(CrowdPlay, NamesCarryTheRobotMarkAndFitTheServersRule) {
    std::set<std::string> seen;
    for (const char* lang : {"tr", "en"}) {
        for (std::size_t i = 0; i < 500; ++i) {
            const std::string name = crowd::robotName(i, lang);
            EXPECT_EQ(name.rfind("bot-", 0), 0u) << name;
            // Counted in letters, not bytes, because a Turkish letter such as Ş takes two bytes in
            // UTF-8.
            const auto letters = words::utf8Letters(name).size();
            EXPECT_GE(letters, 3u) << name;
            EXPECT_LE(letters, 16u) << name;
            // The language is part of the key, so a name may occur once in each language but not
            // twice within one.
            EXPECT_TRUE(seen.insert(std::string(lang) + name).second) << "two players named " << name;
        }
    }
}

}  // namespace
