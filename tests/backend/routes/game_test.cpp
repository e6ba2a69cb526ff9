// The game routes: the schedule, scores, rankings and leaderboards, statistics.
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_http.h"
#include "routes/route_fixture.h"
#include "tools/letterseq/letter_sequence.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

QOR_ROUTE_SUITE(BackendSchedule);
QOR_ROUTE_SUITE(BackendScores);

TEST_P(BackendSchedule, ActiveGameIsTheSameForEveryPlayer) {
    const Running s(GetParam(), json::object(), 60);  // 90 s into game 0
    for (const std::string lang : {"tr", "en"}) {
        const HttpResult a = s.server.get(lang, "game/getActiveGame");
        const HttpResult b = s.server.get(lang, "game/getActiveGame");
        ASSERT_EQ(a.status, 200);
        const json& g = a.json["gameInfo"];
        EXPECT_EQ(g["gameId"], "0");
        EXPECT_GE(num(g["timeLeft"]), 58);
        EXPECT_LE(num(g["timeLeft"]), 60);
        EXPECT_EQ(g["data"], letterseq::generate(lang, 0));
        EXPECT_EQ(b.json["gameInfo"]["data"], g["data"]);
        ASSERT_TRUE(a.json["wordInfo"].is_array());
        EXPECT_EQ(a.json["wordInfo"], b.json["wordInfo"]);
        for (const json& w : a.json["wordInfo"]) {
            EXPECT_TRUE(w["kelime"].is_string() && w["anlam"].is_string() && w["baslikTur"].is_string()) << w;
        }
    }
    const Running pause(GetParam(), json::object(), -10);  // 10 s into the pause after game 0
    const json g = pause.server.get("tr", "game/getActiveGame").json["gameInfo"];
    EXPECT_EQ(g["gameId"], "1");
    EXPECT_GT(num(g["timeLeft"]), 150);
    EXPECT_LE(num(g["timeLeft"]), 170);
    EXPECT_EQ(g["data"], letterseq::generate("tr", 1));
}

TEST_P(BackendScores, FinishScoresAndLeaderboards) {
    Running s(GetParam(), json{{"rankingCap", 3}}, 2);
    for (const char* id : {"a", "b", "c", "d", "e"}) s.registerUser(id);
    // Real games: b and d play the same words, a fewer, c none.
    const std::vector<std::string> words = wordsOfGame("en", 0, 3);
    ASSERT_EQ(words.size(), 3u);
    const int scoreA = s.play("a", {words[0]});
    const int scoreB = s.play("b", words);
    s.play("c", {});
    s.play("d", words);
    ASSERT_GT(scoreB, scoreA);
    EXPECT_EQ(s.finish("a", "999").status, 200) << "a second send is answered";
    EXPECT_EQ(s.finish("ghost", "10").json.value("errorCode", ""), "EG3") << "a player who never registered";
    EXPECT_EQ(s.finish("e", "10", "1").json.value("errorCode", ""), "EG2") << "the next game has not ended";

    // Asked before the window closes, the ranking comes once it has.
    auto asked = std::async(std::launch::async, [&] { return s.server.post("en", "game/scores", {{"gameId", "0"}}); });
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "it waits for the close";
    s.server.closeGame(0);
    HttpResult r = asked.get();
    ASSERT_EQ(r.status, 200) << r.body;
    const json& list = r.json["scores"];
    ASSERT_EQ(list.size(), 3u) << "capped at the ranking length";
    const std::string order[][3] = {{"1", "b", std::to_string(scoreB)}, {"2", "d", std::to_string(scoreB)},
                                    {"3", "a", std::to_string(scoreA)}};
    const auto nameOf = [&](const std::string& id) {
        return s.server.post("en", "profile/getUser", {{"userId", s.user(id)}}).json["userName"].get<std::string>();
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]["pos"], order[i][0]);
        EXPECT_EQ(list[i]["userName"], nameOf(order[i][1]));
        EXPECT_EQ(list[i]["score"], order[i][2]);
    }
    EXPECT_GT(num(r.json["timeLeft"]), 150) << "the next game has not started";
    EXPECT_EQ(s.finish("e", "50").json.value("errorCode", ""), "EG1") << "the window has closed";
    EXPECT_EQ(s.server.post("tr", "game/scores", {{"gameId", "0"}}).json["scores"].size(), 0u);

    const json stats = s.server.post("en", "profile/getUser", {{"userId", s.user("a")}}).json;
    EXPECT_EQ(stats["totalPlayed"], "1");
    EXPECT_EQ(stats["totalScore"], std::to_string(scoreA));
    EXPECT_EQ(stats["topScore"], std::to_string(scoreA));
    EXPECT_EQ(s.server.post("en", "profile/getUser", {{"userId", s.user("nobody")}}).json["errorCode"], "EP3");

    for (const char* type : {"1", "2", "3", "4"}) {
        const json top = s.server.post("en", "game/topScores", {{"userId", s.user("a")}, {"scoreType", type}}).json;
        ASSERT_EQ(top["scores"].size(), 4u) << type;
        EXPECT_EQ(top["scores"][0]["userName"], nameOf("b")) << type;
        EXPECT_EQ(top["rank"], "3") << type;
        EXPECT_EQ(top["rankScore"], std::to_string(scoreA)) << type;
        const json none = s.server.post("en", "game/topScores", {{"userId", s.user("e")}, {"scoreType", type}}).json;
        EXPECT_EQ(none["rank"], "-1");
        EXPECT_EQ(none["rankScore"], "-1");
    }
    EXPECT_EQ(s.server.post("en", "game/topScores", {{"userId", s.user("a")}, {"scoreType", "5"}}).status, 400);
    EXPECT_EQ(s.server.post("tr", "game/topScores", {{"userId", s.user("a")}, {"scoreType", "4"}}).json["rank"], "-1");
}

// A score and its word log committed at the same moment on two connections (instances)
// may each miss the other: the score waits with a log that replays to it. The game's
// closing ranks it, in the game and on the boards.
TEST_P(BackendScores, AScoreWhoseLogCrossedItIsRankedAtTheClose) {
    Running s(GetParam());
    for (const char* id : {"a", "b"}) s.registerUser(id);
    const std::vector<std::string> words = wordsOfGame("en", 0, 2);
    ASSERT_EQ(words.size(), 2u);
    const int scoreB = s.play("b", words);
    const json log = playedLog(s.user("a"), "en", 0, {words[0]});
    const int scoreA = logScore(log);
    ASSERT_EQ(s.finish("a", std::to_string(scoreA)).status, 200);
    // The log as its route stores it, without the score having seen it.
    s.execSql("INSERT INTO word_logs (at, user_id, game_id, lang, body, replay_score) VALUES (0, '" + s.user("a") +
              "', '0', 'en', '{}', " + std::to_string(scoreA) + ")");

    s.server.closeGame(0);
    const json list = s.server.post("en", "game/scores", {{"gameId", "0"}}).json["scores"];
    ASSERT_EQ(list.size(), 2u) << list;
    EXPECT_EQ(list[0]["score"], std::to_string(scoreB));
    EXPECT_EQ(list[1]["score"], std::to_string(scoreA));
    const json top = s.server.post("en", "game/topScores", {{"userId", s.user("a")}, {"scoreType", "1"}}).json;
    EXPECT_EQ(top["rank"], "2") << top;
    EXPECT_EQ(top["rankScore"], std::to_string(scoreA));
    EXPECT_EQ(s.server.log().find("does not replay"), std::string::npos);
}

// The round's review comes with the game's ranking, made once at the close: the best
// words the letters allowed, best first, and the longest and the
// highest-scoring word of the players whose logs replayed, with their names.
TEST_P(BackendScores, TheRankingCarriesTheRoundsReview) {
    Running s(GetParam());
    for (const char* id : {"a", "b"}) s.registerUser(id);
    const std::vector<std::string> words = wordsOfGame("en", 0, 3);
    ASSERT_EQ(words.size(), 3u);
    s.play("a", {words[2]});
    s.play("b", {words[0], words[1]});
    s.server.closeGame(0);
    const json reply = s.server.post("en", "game/scores", {{"gameId", "0"}}).json;
    ASSERT_TRUE(reply.contains("review")) << reply;
    const json& review = reply["review"];
    ASSERT_FALSE(review["best"].empty()) << review;
    int last = 1 << 30;
    for (const json& w : review["best"]) {
        EXPECT_LE(num(w["points"]), last) << review;
        last = num(w["points"]);
    }
    std::string nameA, nameB;
    for (const json& row : reply["scores"]) (row["score"] == std::to_string(logScore(playedLog(s.user("a"), "en", 0, {words[2]}))) ? nameA : nameB) = row["userName"];
    EXPECT_EQ(review["top"]["word"], words[0]) << review;
    EXPECT_EQ(review["top"]["userName"], nameB);
    const auto letters = [](const std::string& w) { return w.size(); };
    std::string longest = words[0];
    for (const std::string& w : words)
        if (letters(w) > letters(longest)) longest = w;
    EXPECT_EQ(review["longest"]["word"].get<std::string>().size(), longest.size()) << review;
}

// The statistics screen's numbers: the ranked games of the language, their average, best
// and last scores, and the best word and longest combo of the kept word logs.
TEST_P(BackendScores, StatisticsOfAKnownSetOfGames) {
    Running s(GetParam());
    for (const char* id : {"a", "idle"}) s.registerUser(id);
    const std::vector<std::string> words = wordsOfGame("en", 0, 2);
    ASSERT_EQ(words.size(), 2u);
    const int score = s.play("a", words);
    s.server.closeGame(0);
    ASSERT_EQ(s.server.post("en", "game/scores", {{"gameId", "0"}}).json["scores"].size(), 1u);
    const json log = playedLog(s.user("a"), "en", 0, words);
    const json first = log["words"][0], second = log["words"][1];
    const json& better = first["pts"].get<double>() >= second["pts"].get<double>() ? first : second;

    const json stats = s.server.post("en", "profile/getStats", {{"userId", s.user("a")}}).json;
    EXPECT_EQ(stats["games"], "1") << stats;
    EXPECT_EQ(stats["average"], std::to_string(score));
    EXPECT_EQ(stats["best"], std::to_string(score));
    EXPECT_EQ(stats["last"], json::array({std::to_string(score)}));
    EXPECT_EQ(stats["bestWord"]["word"], better["kelime"]);
    EXPECT_EQ(stats["longestCombo"], "1");
    // The other language has none of them.
    EXPECT_EQ(s.server.post("tr", "profile/getStats", {{"userId", s.user("a")}}).json["games"], "0");

    // A log that replayed for a score never ranked (sent after the window) counts for nothing.
    s.execSql("INSERT INTO word_logs (at, user_id, game_id, lang, body, replay_score) VALUES (0, '" + s.user("idle") +
              R"(', '0', 'en', '{"words":[{"kelime":"ZZZ","accepted":true,"pts":99,"combo_val":5}]}', 99))");
    const json idle = s.server.post("en", "profile/getStats", {{"userId", s.user("idle")}}).json;
    EXPECT_EQ(idle["longestCombo"], "0");
    EXPECT_EQ(idle["games"], "0") << idle;
    EXPECT_EQ(idle["average"], "0");
    EXPECT_TRUE(idle["last"].empty());
    EXPECT_FALSE(idle.contains("bestWord"));
}

// The stored period bests take a game's ranked scores when its window closes, and a
// restart finds the ranked scores of games not taken yet.
TEST_P(BackendScores, PeriodBestsAreStoredWhenTheWindowClosesAndAfterARestart) {
    Running s(GetParam());
    for (const char* id : {"a", "b"}) s.registerUser(id);
    const std::vector<std::string> words = wordsOfGame("en", 0, 2);
    ASSERT_EQ(words.size(), 2u);
    s.play("a", {words[0]});
    s.play("b", words);
    s.server.closeGame(0);
    ASSERT_EQ(s.server.post("en", "game/scores", {{"gameId", "0"}}).json["scores"].size(), 2u) << "the window closed";
    const auto stored = [&](const std::string& rows) {
        // The bests are taken right after the ranking is out.
        for (int i = 0; i < 1500; ++i) {
            if (s.execSql("SELECT count(*) FROM period_folds WHERE lang = 'en'") == "1" &&
                s.execSql("SELECT count(*) FROM period_best") == rows) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    EXPECT_TRUE(stored("8")) << "two players, four periods";

    // As if the server had stopped before taking them.
    s.server.stop();
    s.execSql("DELETE FROM period_best");
    s.execSql("DELETE FROM period_folds");
    s.server.start();
    const json top = s.server.post("en", "game/topScores", {{"userId", s.user("a")}, {"scoreType", "4"}}).json;
    ASSERT_EQ(top["scores"].size(), 2u) << top;
    EXPECT_EQ(top["rank"], "2");
    EXPECT_TRUE(stored("8"));
    EXPECT_EQ(s.execSql("SELECT game_id FROM period_folds WHERE lang = 'en'"), "0");
}

}  // namespace
