// The replay of a word log against the game's letters, a dictionary and the scoring rules:
// which logs sum to a score the server ranks, and which it leaves out.
#include "words/letter_scores.h"
#include "words/log_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using words::LoggedWord;

// Two A's, two T's, one each of C, D, O, G, and then only E's: no Q, and no letter the
// queue deals twice unless said.
const std::string kLetters = "CATDOGAT" + std::string(192, 'E');

bool isWord(std::string_view w) {
    static const std::set<std::string, std::less<>> words = {"CAT", "DOG", "QAT", "EEEEEEEEE"};
    return words.count(w) > 0;
}

// An accepted word as the client logs it: its points at this combo level, with the
// double-word joker or with the letter joker standing for the letter at `joker`.
LoggedWord played(const std::string& word, int combo = 1, bool doubled = false, int joker = -1, int second = 5) {
    const auto& table = words::letterTable("en");
    std::string read = word;
    if (joker >= 0) read[static_cast<std::size_t>(joker)] = '*';
    const float score = words::calculateWordScore(table, read, doubled);
    return {word, true, false, combo, second, static_cast<int>(words::calculateRawScore(table, read)),
            score * static_cast<float>(combo)};
}

TEST(WordLogReplay, AcceptsTheLogsTheGameWritesAndRefusesTheOthers) {
    const LoggedWord cat = played("CAT"), dog = played("DOG");  // 6.5 points each
    struct Case {
        const char* name;
        std::vector<LoggedWord> log;
        bool replays;
        int score;
    };
    LoggedWord rejected{"TOG", false, false, 1, 20, 4, 5.2f};
    LoggedWord cheated = cat;
    cheated.cheated = true;
    LoggedWord late = cat;
    late.relativeTs = 200;
    LoggedWord inflated = cat;
    inflated.pts = 60;
    LoggedWord notAWord = played("DOG");
    notAWord.kelime = "GOD";
    const Case cases[] = {
        {"dictionary words of dealt letters", {cat, dog}, true, 12},
        {"no words", {}, true, 0},
        {"a rejected word counts nothing", {cat, rejected, dog}, true, 12},
        {"the double-word joker on one word", {played("CAT", 1, true), dog}, true, 13 + 6},
        {"the letter joker standing for a letter never dealt", {cat, dog, played("QAT", 1, false, 0)}, true, 14},
        {"a combo level the bar can reach", {cat, played("DOG", 2)}, true, 6 + 13},
        {"an accepted word outside the dictionary", {cat, notAWord}, false, 0},
        {"a word of letters the game did not deal", {cat, dog, played("QAT")}, false, 0},
        {"a word played twice from letters dealt once", {cat, dog, played("DOG")}, false, 0},
        {"points the rules do not give", {inflated, dog}, false, 0},
        {"the double-word joker on two words", {played("CAT", 1, true), played("DOG", 1, true)}, false, 0},
        {"the letter joker in two words", {played("QAT", 1, false, 0), played("QAT", 1, false, 0)}, false, 0},
        {"a combo level the bar cannot reach", {played("CAT", 5), dog}, false, 0},
        {"a word played after the game's end", {late, dog}, false, 0},
        {"a word marked as cheated", {cheated}, false, 0},
        {"a word longer than the table holds", {played("EEEEEEEEE")}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const words::Replay r = words::replayWordLog(words::letterTable("en"), kLetters, isWord, c.log);
        EXPECT_EQ(r.ok, c.replays) << r.why;
        if (c.replays) {
            EXPECT_EQ(r.score, c.score);
        }
        EXPECT_EQ(r.why.empty(), c.replays);
    }
}

TEST(WordLogReplay, TheSequenceRepeatsAsTheQueueDealsIt) {
    // "CAT" over and over: a whole game deals some fifty of each letter, one word every
    // three seconds.
    std::vector<LoggedWord> log;
    while (log.size() < 50) log.push_back(played("CAT", 1, false, -1, std::min(3 * static_cast<int>(log.size()), 150)));
    EXPECT_TRUE(words::replayWordLog(words::letterTable("en"), "CAT", isWord, log).ok);
    while (log.size() < 60) log.push_back(played("CAT", 1, false, -1, 150));
    EXPECT_FALSE(words::replayWordLog(words::letterTable("en"), "CAT", isWord, log).ok);
}

TEST(WordLogReplay, WordsAreHeldToTheLettersDealtByTheirSecondAndToTheJokersHeld) {
    // CAT's letters come 30 letters into the queue: dealt after some 15 seconds.
    const std::string late = std::string(30, 'E') + "CAT" + std::string(167, 'E');
    const words::JokersHeld none{0, 0}, doubleOnly{1, 0};
    const struct {
        const char* name;
        std::string letters;
        std::vector<LoggedWord> log;
        words::JokersHeld jokers;
        bool replays;
    } cases[] = {
        {"a word logged once its letters were dealt", late, {played("CAT", 1, false, -1, 20)}, {}, true},
        {"a word logged before its letters were dealt", late, {played("CAT", 1, false, -1, 0)}, {}, false},
        {"letters dealt by its second, listed after a later word", kLetters,
         {played("DOG", 1, false, -1, 9), played("CAT", 1, false, -1, 1)}, {}, true},
        {"the second of two words' letters taken by the first", "CATE" + std::string(196, 'E'),
         {played("CAT", 1, false, -1, 0), played("CAT", 1, false, -1, 1)}, {}, false},
        {"a doubled word with a double-word joker", kLetters, {played("CAT", 1, true)}, doubleOnly, true},
        {"a doubled word without one", kLetters, {played("CAT", 1, true)}, none, false},
        {"the letter joker's word without a letter joker", kLetters, {played("QAT", 1, false, 0)}, doubleOnly, false},
        {"no jokers and none used", kLetters, {played("CAT"), played("DOG")}, none, true},
    };
    for (const auto& c : cases) {
        const words::Replay r = words::replayWordLog(words::letterTable("en"), c.letters, isWord, c.log, c.jokers);
        EXPECT_EQ(r.ok, c.replays) << c.name << ": " << r.why;
    }
}

TEST(WordLogReplay, TheComboBarClimbsALevelForEveryThirtyTimesItsLevelOfPoints) {
    // Each word's points count up to three times, so 10 points take the bar nowhere, 11
    // past level 1 (30), and 31 past level 2 (30 + 60).
    EXPECT_EQ(words::highestComboLevel(0), 1);
    EXPECT_EQ(words::highestComboLevel(10), 1);
    EXPECT_EQ(words::highestComboLevel(11), 2);
    EXPECT_EQ(words::highestComboLevel(30), 2);
    EXPECT_EQ(words::highestComboLevel(31), 3);
}

}  // namespace
