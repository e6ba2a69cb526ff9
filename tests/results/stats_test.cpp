// The statistics screen's numbers of practice games, kept on the device, from a known set
// of games; and the online result's percentile.
#include "results/percentile.h"
#include "results/practice_stats.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

WordInfoList logOf(std::initializer_list<WordInfo> words) {
    WordInfoList l;
    l.words = words;
    return l;
}

// Here the points come before the combo: word("ÖZ", true, 18.6f, 2) is worth 18.6 points at combo
// 2.
WordInfo word(const char* w, bool accepted, float pts, int combo) {
    WordInfo i;
    i.kelime = w;
    i.accepted = accepted;
    i.pts = pts;
    i.combo_val = combo;
    return i;
}

// Games are kept apart by language, so the 99 points in "en" must not show in "tr". A game without
// words still counts as played and lowers the average.
TEST(PracticeStats, FromAKnownSetOfGames) {
    json store = json::object();
    results::addPracticeGame(store, "tr", 30, logOf({word("KALEM", true, 11.4f, 1), word("ÖZ", true, 18.6f, 2)}));
    results::addPracticeGame(store, "tr", 5, logOf({word("JANDARMA", false, 70, 4), word("EV", true, 5, 1)}));
    results::addPracticeGame(store, "tr", 0, logOf({}));
    results::addPracticeGame(store, "en", 99, logOf({word("ZIP", true, 99, 3)}));

    const json tr = results::practiceStats(store, "tr");
    EXPECT_EQ(tr["games"], "3");
    // The average is rounded, 11.67 to 12, while word points are truncated, 18.6 to 18.
    EXPECT_EQ(tr["average"], "12");   // 35 / 3
    EXPECT_EQ(tr["best"], "30");
    EXPECT_EQ(tr["last"], json::array({"30", "5", "0"}));
    // A rejected word counts for neither the best word nor the combo.
    EXPECT_EQ(tr["bestWord"], (json{{"word", "ÖZ"}, {"points", "18"}}));
    EXPECT_EQ(tr["longestCombo"], "2");

    // A language without games gives zeros, and bestWord is left out rather than empty, so readers
    // must check for it.
    const json none = results::practiceStats(store, "xx");
    EXPECT_EQ(none["games"], "0");
    EXPECT_EQ(none["average"], "0");
    EXPECT_FALSE(none.contains("bestWord"));
}

TEST(PracticeStats, KeepsTheLastFiftyScores) {
    // Starts as a null value, not an object, so addPracticeGame() has to accept a store that was
    // never filled.
    json store;
    for (int i = 1; i <= 52; ++i) results::addPracticeGame(store, "en", i, logOf({}));
    const json en = results::practiceStats(store, "en");
    ASSERT_EQ(en["last"].size(), results::kLastScores);
    // Of 52 scores the two oldest are dropped, leaving 3 to 52 with the newest last; the game
    // count still covers all 52.
    EXPECT_EQ(en["last"].front(), "3");
    EXPECT_EQ(en["last"].back(), "52");
    EXPECT_EQ(en["games"], "52");
}

// The share is truncated: rank 336 of 1240 has 904 players below, 72.9 percent, giving 72. A lone
// player or a rank outside 1 to players gives no value, unlike last place, which gives 0.
TEST(Percentile, BetterThanTheShareRankedBelow) {
    struct Case {
        const char* name;
        int rank, players;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {"first of many", 1, 1240, 99}, {"in the middle", 336, 1240, 72}, {"last", 1240, 1240, 0},
        {"alone", 1, 1, std::nullopt},  {"no rank", 0, 10, std::nullopt}, {"beyond the count", 11, 10, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(results::betterThanPercent(c.rank, c.players), c.percent) << c.name;
    EXPECT_EQ(results::groupedNumber(1240, "en"), "1,240");
    EXPECT_EQ(results::groupedNumber(1240, "tr"), "1.240");
    EXPECT_EQ(results::groupedNumber(999, "en"), "999");
    EXPECT_EQ(results::groupedNumber(1234567, "en"), "1,234,567");
}

} // namespace
