// The storage under a killed server: what it acknowledged stays.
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

QOR_ROUTE_SUITE(BackendDurability);

// Whatever the server acknowledged is in the database when it is killed right after.
TEST_P(BackendDurability, AcknowledgedChangesSurviveKill9) {
    // The database and directory are declared before the server that uses them, so they are
    // destroyed after it and outlast the restart.
    const Databases db(GetParam());
    TempDir dir;
    ServerProcess server(dir.path(), db.settings(), gameZeroEndsIn(1));
    server.start();
    const auto post = [&](const std::string& route, const FormFields& f) { return server.post("en", route, f); };
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back(server.newUserId());
        ASSERT_EQ(post("profile/register", {{"userId", ids.back()}, {"buildVersion", "9"}}).status, 200);
    }
    // Player i plays the first i words of the game: twenty scores, each above the last.
    const std::vector<std::string> words = wordsOfGame("en", 0, 19, 4);
    ASSERT_EQ(words.size(), 19u);
    std::vector<int> scores;
    for (int i = 0; i < 20; ++i) {
        // Player 0 sends an empty log and player 19 sends all 19 words. With rising scores there
        // are no ties, and player i ranks 20 - i.
        const json log = playedLog(ids[i], "en", 0, {words.begin(), words.begin() + i});
        ASSERT_EQ(server.wordLog(log).status, 200);
        scores.push_back(logScore(log));
        ASSERT_EQ(post("game/finish", {{"userId", ids[i]}, {"score", std::to_string(scores.back())}, {"gameId", "0"}}).status, 200);
    }
    ASSERT_EQ(post("profile/useJoker", {{"userId", ids[0]}, {"type", "jokerLock"}}).status, 200);
    ASSERT_EQ(post("profile/updateUser", {{"userId", ids[1]}, {"userName", "Survivor"}}).status, 200);
    // Every change so far was answered with 200. The kill gives the process no chance to write
    // anything it still holds in memory.
    server.kill9();

    server.start();
    const json stats = post("profile/getUser", {{"userId", ids[19]}}).json;
    EXPECT_EQ(stats["totalPlayed"], "1");
    EXPECT_EQ(stats["topScore"], std::to_string(scores[19]));
    // Registering an existing id again returns its stored userInfo, where the joker spent before
    // the kill must still be missing.
    EXPECT_EQ(num(post("profile/register", {{"userId", ids[0]}, {"buildVersion", "9"}}).json["userInfo"]["jokerLock"]), 2);
    const json top = post("game/topScores", {{"userId", ids[1]}, {"scoreType", "4"}}).json;
    EXPECT_EQ(top["scores"].size(), 20u);
    // Player 1 has the second lowest of twenty scores: 20 - 1 = 19.
    EXPECT_EQ(top["rank"], "19");
    // The game is closed before its final ranking is requested.
    server.closeGame(0);
    const json ranking = post("game/scores", {{"gameId", "0"}}).json;
    ASSERT_EQ(ranking["scores"].size(), 20u) << ranking;
    // Rank 19 is index 18, so this row is player 1 and also proves that the rename was kept.
    EXPECT_EQ(ranking["scores"][18]["userName"], "Survivor");
}

}  // namespace
