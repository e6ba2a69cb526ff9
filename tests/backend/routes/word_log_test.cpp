// The word log route: one log per player and game, kept for the configured days.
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

QOR_ROUTE_SUITE(BackendWordLog);

TEST_P(BackendWordLog, StoresTheLogOfAGame) {
    const Running s(GetParam());
    const std::string u = s.user("logger");
    const json words = {{"user_id", u}, {"game_id", "0"}, {"app_version", 1}, {"lang", "en"}, {"dic_version", 1},
                        {"words", json::array({{{"kelime", "cat"}, {"pts", 12.5}}})}};
    const std::string big(150 * 1024, 'w');
    HttpResult r = s.server.wordLog(words);
    EXPECT_EQ(r.status, 200) << r.body;
    r = s.server.wordLog({{"user_id", u}, {"pad", big}});
    EXPECT_EQ(r.status, 200) << "a log above 64 KiB is taken";
    r = s.server.raw("POST", "/log/words", encodeForm({{"data", "not json"}}, formKey(kPassphrase)));
    EXPECT_EQ(r.status, 400);
}

TEST_P(BackendWordLog, OneLogPerPlayerAndGameKeptForTheConfiguredDays) {
    Running s(GetParam(), json{{"wordLogDays", 30}});
    const std::string u = s.user("logger");
    const auto send = [&](const char* game, const char* lang, const char* word) {
        const json log = {{"user_id", u}, {"game_id", game}, {"app_version", 1}, {"lang", lang},
                          {"dic_version", 1}, {"words", json::array({{{"kelime", word}, {"pts", 10}}})}};
        return s.server.wordLog(log).status;
    };
    EXPECT_EQ(send("5", "en", "FIRST"), 200);
    EXPECT_EQ(send("5", "en", "SECOND"), 200) << "a repeat is answered like the first";
    EXPECT_EQ(send("6", "en", "NEXT"), 200);
    EXPECT_EQ(send("5", "tr", "BIRINCI"), 200) << "games are told apart by language too";
    const std::string mine = "FROM word_logs WHERE user_id = '" + u + "' AND game_id <> '0'";
    EXPECT_EQ(s.execSql("SELECT count(*) " + mine), "3");
    EXPECT_NE(s.execSql("SELECT body " + mine + " AND game_id = '5' AND lang = 'en'").find("FIRST"), std::string::npos)
        << "the first log stays";

    // The first log decides the score: a second one that replays to it ranks nothing.
    s.registerUser("player");
    const std::vector<std::string> words = wordsOfGame("en", 0, 2);
    ASSERT_EQ(words.size(), 2u);
    const json real = playedLog(s.user("player"), "en", 0, words);
    EXPECT_EQ(s.server.wordLog(playedLog(s.user("player"), "en", 0, {words[0]})).status, 200);
    EXPECT_EQ(s.server.wordLog(real).status, 200);
    EXPECT_EQ(s.finish("player", std::to_string(logScore(real))).status, 200);
    s.registerUser("honest");
    s.play("honest", words);
    EXPECT_EQ(s.execSql("SELECT count(*) FROM scores WHERE replay = 1"), "1")
        << "only the player whose one log replays is ranked";

    // Kept for 30 days: older ones go when the server starts, and every hour.
    s.server.stop();
    s.execSql("UPDATE word_logs SET at = at - 31 * 86400 WHERE game_id = '6'");
    s.server.start();
    s.registerUser("after");  // Behind the clean-up queued at the start (beside it on PostgreSQL's pool)
    for (int i = 0; i < 300 && s.execSql("SELECT count(*) " + mine) != "2"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(s.execSql("SELECT count(*) " + mine), "2");
    EXPECT_EQ(s.execSql("SELECT count(*) " + mine + " AND game_id = '5'"), "2") << "the logs of game 5 stay";
}

}  // namespace
