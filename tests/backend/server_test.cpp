// Every route of the reference server, its error codes and bad input, against a real
// qor-server process on a loopback port with a temporary database.
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_http.h"
#include "test_server.h"
#include "tools/letterseq/letter_sequence.h"

namespace {

using namespace testing_backend;
using nlohmann::json;

// Takes a count sent as a JSON string or as a JSON number, so a test does not depend on which form
// a route uses. Text that is no number, and null, throw and so fail the test.
std::int64_t num(const json& v) { return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<std::int64_t>(); }

// The storage settings are merged in last and recursively: where both objects set the same key the
// storage's value wins, and nested objects are joined instead of replaced. The caller's settings
// are taken by value, so changing them here is harmless.
json merged(json server, const Databases& db) {
    server.update(db.settings(), true);
    return server;
}

// A server on the storage under test whose game 0 ends `secondsToEnd` from now.
struct Running {
    explicit Running(Store store, json server = json::object(), std::int64_t secondsToEnd = 2)
        : db(store), server(dir.path(), merged(std::move(server), db), gameZeroEndsIn(secondsToEnd)) {
        this->server.start();
    }
    Databases db;
    TempDir dir;
    ServerProcess server;

    // The user id the authentication service issued for a name the test gives a player.
    std::string user(const std::string& name) const {
        // `try_emplace` adds an entry only for a name not seen before, so an id is requested once
        // and later calls with that name return the same account. The account is issued but not
        // yet registered as a player, which several tests rely on.
        auto [it, added] = users.try_emplace(name);
        if (added) it->second = server.newUserId();
        return it->second;
    }
    // Build version 7 is above the lowest accepted one, 5, so the version check does not get in
    // the way. The parsed answer is returned for tests that look at the account.
    json registerUser(const std::string& name, const std::string& lang = "en") const {
        const HttpResult r = server.post(lang, "profile/register", {{"userId", user(name)}, {"buildVersion", "7"}});
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json;
    }
    // The answer is returned unchecked because several tests expect this call to be refused. The
    // score and game id travel as strings, since a form field of another type is answered with
    // EB6.
    HttpResult finish(const std::string& name, const std::string& score, const std::string& game = "0") const {
        return server.post("en", "game/finish", {{"userId", user(name)}, {"score", score}, {"gameId", game}});
    }
    // A game played as the client plays it: its word log, then its score; the score.
    int play(const std::string& name, const std::vector<std::string>& words, std::int64_t game = 0) const {
        // The log goes in before the score, because a score is ranked when the stored log replays
        // to it. An empty word list is allowed and stands for a player who found nothing.
        const json log = playedLog(user(name), "en", game, words);
        EXPECT_EQ(server.wordLog(log).status, 200);
        const HttpResult r = finish(name, std::to_string(logScore(log)), std::to_string(game));
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_GE(num(r.json["onlineUsers"]), 1);
        return logScore(log);
    }
    // Runs SQL on the server's database; the first column of the first row, "" when none.
    std::string execSql(const std::string& sql) const;

private:
    // Mutable because `user` is const but remembers the ids it has been issued. This lets tests
    // hold a const Running and still name new players.
    mutable std::map<std::string, std::string> users;
};

// Issued user ids are letters and digits only, so they stand in SQL text as they are.
std::string Running::execSql(const std::string& sql) const {
    // `db.postgres` is empty when the tests run on SQLite; the statement then goes straight to the
    // server's database file.
    if (!db.postgres) return queryText(server.database(), sql);
    std::string first;
    // A failing statement is recorded as a test failure together with its SQL, and the caller gets
    // the empty string instead of an exception.
    EXPECT_NO_THROW(first = db.postgres->query(sql)) << sql;
    return first;
}

// Every route test runs against each storage: what one SQLite process does, the
// PostgreSQL and Redis form does the same.
#define QOR_ROUTE_SUITE(name)                                                                   \
    class name : public testing::TestWithParam<Store> {};                                       \
    INSTANTIATE_TEST_SUITE_P(Storage, name, testing::Values(Store::Sqlite, Store::Postgres),   \
                             [](const testing::TestParamInfo<Store>& i) { return storeName(i.param); })
// Each line defines a fixture class and instantiates it for both storages, so one TEST_P body runs
// twice, with the storage's name in the test's name. A new suite needs its own line here before
// its first TEST_P.
QOR_ROUTE_SUITE(BackendEnvelope);
QOR_ROUTE_SUITE(BackendWordLog);
QOR_ROUTE_SUITE(BackendSchedule);
QOR_ROUTE_SUITE(BackendProfile);
QOR_ROUTE_SUITE(BackendJokers);
QOR_ROUTE_SUITE(BackendScores);
QOR_ROUTE_SUITE(BackendDurability);

TEST_P(BackendEnvelope, BadInputGetsAJsonErrorAndTheServerGoesOn) {
    const Running s(GetParam());
    const FormKey key = formKey(kPassphrase);
    // Encrypts arbitrary text with the right key, so that a request can pass decryption and still
    // carry something `encodeForm` does not build, such as an array or a field that is a number.
    const auto enc = [&](std::string_view text) {
        return "param=" + urlEncode(Sec{}.EncryptString(text, key.key, key.iv));
    };
    const std::string finish = "/en/index.php?r=game/finish";
    // The forms are a real player's, with their ID token: what is wrong is the form.
    const std::string u = s.user("envelope");
    // The start of a JSON object, left open on purpose: the rows that use it append the remaining
    // fields and the closing brace.
    const std::string field = R"({"userId":")" + u + "\"";
    // The first rows follow a form through its decoding, failing one step later as the code rises.
    // For example `%%%` is already broken as percent-encoding and gives EB1, while `abc!` decodes
    // as a form and fails as Base64 with EB2. The oversized user id is not the token's owner, yet
    // EB7 is expected, so field lengths are checked before ownership. The two size rows expect 413
    // instead of a decryption error, so size is checked before content.
    const struct {
        const char* name;
        std::string method, target, body;
        int status;
        std::string code;
    } cases[] = {
        {"not a form", "POST", finish, "hello", 400, "EB1"},
        {"form without param", "POST", finish, "data=1", 400, "EB1"},
        {"param not Base64", "POST", finish, "param=%%%", 400, "EB1"},
        {"param not Base64 text", "POST", finish, "param=abc!", 400, "EB2"},
        {"param not whole blocks", "POST", finish, "param=" + urlEncode(base64Encode(std::vector<std::uint8_t>(20, 1))), 400, "EB3"},
        {"wrong passphrase", "POST", finish, encodeForm({{"userId", "u"}}, formKey("other")), 400, "EB4"},
        {"JSON array", "POST", finish, enc("[\"userId\"]"), 400, "EB5"},
        {"not JSON", "POST", finish, enc("userId=u1"), 400, "EB5"},
        {"missing field", "POST", finish, enc(field + R"(,"score":"5"})"), 400, "EB6"},
        {"field not a string", "POST", finish, enc(field + R"(,"score":5,"gameId":"0"})"), 400, "EB6"},
        {"oversized field", "POST", finish, encodeForm({{"userId", std::string(300, 'u')}, {"score", "1"}, {"gameId", "0"}}, key), 400, "EB7"},
        {"score not a number", "POST", finish, encodeForm({{"userId", u}, {"score", "12a"}, {"gameId", "0"}}, key), 400, "EB8"},
        {"negative score", "POST", finish, encodeForm({{"userId", u}, {"score", "-1"}, {"gameId", "0"}}, key), 400, "EB8"},
        {"unknown route", "POST", "/en/index.php?r=game/nothing", enc("{}"), 404, "EB9"},
        {"no route", "GET", "/en/index.php", "", 404, "EB9"},
        {"unknown language", "GET", "/de/index.php?r=game/getActiveGame", "", 404, "EB10"},
        {"unknown address", "GET", "/", "", 404, "EB10"},
        {"GET of a POST route", "GET", finish, "", 405, "EB11"},
        {"POST of a GET route", "POST", "/tr/index.php?r=game/getActiveGame", enc("{}"), 405, "EB11"},
        {"GET of the word log", "GET", "/log/words", "", 405, "EB11"},
        {"body over 64 KiB", "POST", finish, "param=" + std::string(70 * 1024, 'A'), 413, "EB12"},
        {"word log over 256 KiB", "POST", "/log/words", "param=" + std::string(300 * 1024, 'A'), 413, "EB12"},
    };
    // One server takes the whole table in turn, so a row that damaged it would also show in the
    // rows after it.
    for (const auto& c : cases) {
        const HttpResult r = s.server.raw(c.method, c.target, c.body, "application/x-www-form-urlencoded",
                                          s.server.idTokenOf(u));
        EXPECT_EQ(r.status, c.status) << c.name;
        // ASSERT, because `value` on anything but an object throws; a plain text answer ends the
        // test here with its body printed.
        ASSERT_TRUE(r.json.is_object()) << c.name << ": " << r.body;
        EXPECT_EQ(r.json.value("errorCode", ""), c.code) << c.name;
    }
    // An ordinary request after the bad ones shows that the process is still serving.
    EXPECT_EQ(s.server.get("en", "game/getActiveGame").status, 200);

    // The log names route and code, never the passphrase or the decrypted content.
    const std::string secretUser = s.user("secretUser");
    s.registerUser("secretUser");
    // A one-letter name is refused after the form has been decrypted, which gives the server an
    // error to log while it knows the user id.
    EXPECT_EQ(s.server.post("en", "profile/updateUser", {{"userId", secretUser}, {"userName", "x"}}).status, 400);
    std::ifstream in(s.dir.path() / "server.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Finding EB4 from the wrong passphrase row proves that the log was written and read. Without
    // it the two checks for absent text would also pass on an empty file.
    EXPECT_NE(log.find("EB4"), std::string::npos);
    EXPECT_EQ(log.find(kPassphrase), std::string::npos);
    EXPECT_EQ(log.find(secretUser), std::string::npos);
}

TEST_P(BackendWordLog, StoresTheLogOfAGame) {
    const Running s(GetParam());
    const std::string u = s.user("logger");
    const json words = {{"user_id", u}, {"game_id", "0"}, {"app_version", 1}, {"lang", "en"}, {"dic_version", 1},
                        {"words", json::array({{{"kelime", "cat"}, {"pts", 12.5}}})}};
    // 150 KiB lies between the 64 KiB limit of ordinary routes and the 256 KiB limit of word logs,
    // so it passes only if this route has its own limit.
    const std::string big(150 * 1024, 'w');
    HttpResult r = s.server.wordLog(words);
    EXPECT_EQ(r.status, 200) << r.body;
    // This log has no words or game id, and is still answered with 200.
    r = s.server.wordLog({{"user_id", u}, {"pad", big}});
    EXPECT_EQ(r.status, 200) << "a log above 64 KiB is taken";
    // The form itself decrypts correctly; what is refused is its `data` field, which does not hold
    // JSON.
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

TEST_P(BackendSchedule, ActiveGameIsTheSameForEveryPlayer) {
    const Running s(GetParam(), json::object(), 60);  // 90 s into game 0
    for (const std::string lang : {"tr", "en"}) {
        const HttpResult a = s.server.get(lang, "game/getActiveGame");
        const HttpResult b = s.server.get(lang, "game/getActiveGame");
        ASSERT_EQ(a.status, 200);
        const json& g = a.json["gameInfo"];
        EXPECT_EQ(g["gameId"], "0");
        // 60 seconds were left when the server was set up; the lower bound allows two seconds for
        // starting it and asking.
        EXPECT_GE(num(g["timeLeft"]), 58);
        EXPECT_LE(num(g["timeLeft"]), 60);
        // The letters follow from the language and the game number alone, so the test can generate
        // them itself and compare.
        EXPECT_EQ(g["data"], letterseq::generate(lang, 0));
        EXPECT_EQ(b.json["gameInfo"]["data"], g["data"]);
        ASSERT_TRUE(a.json["wordInfo"].is_array());
        EXPECT_EQ(a.json["wordInfo"], b.json["wordInfo"]);
        // Checks the form of the entries, not their number: an empty list passes.
        for (const json& w : a.json["wordInfo"]) {
            EXPECT_TRUE(w["kelime"].is_string() && w["anlam"].is_string() && w["baslikTur"].is_string()) << w;
        }
    }
    const Running pause(GetParam(), json::object(), -10);  // 10 s into the pause after game 0
    const json g = pause.server.get("tr", "game/getActiveGame").json["gameInfo"];
    EXPECT_EQ(g["gameId"], "1");
    // During the pause the next game is announced, and the time left covers the rest of the pause
    // plus that whole game. So it is above 150 seconds, and at most 170 because up to 20 seconds
    // of pause may remain.
    EXPECT_GT(num(g["timeLeft"]), 150);
    EXPECT_LE(num(g["timeLeft"]), 170);
    EXPECT_EQ(g["data"], letterseq::generate("tr", 1));
}

TEST_P(BackendProfile, RegistrationReturnsTheAccount) {
    const Running s(GetParam());
    const json first = s.registerUser("playerOne");
    const json& info = first["userInfo"];
    EXPECT_EQ(info["userName"].get<std::string>().rfind("Player", 0), 0u) << info;
    EXPECT_EQ(num(info["jokerLock"]), 3);
    EXPECT_EQ(num(info["joker2x"]), 2);
    EXPECT_EQ(num(info["jokerLetter"]), 1);
    EXPECT_EQ(num(info["infJokerTimeLeft"]), 0);
    EXPECT_EQ(info["ads"], true);
    EXPECT_EQ(num(info["gift"]), -1);
    EXPECT_EQ(info["shareMsg"], "I made {{score}} points");
    EXPECT_EQ(num(first["referrerCount"]), -1);
    EXPECT_GE(num(first["onlineUsers"]), 1);

    const json again = s.registerUser("playerOne");
    EXPECT_EQ(again["userInfo"]["userName"], info["userName"]);
    const json turkish = s.registerUser("playerTr", "tr")["userInfo"];
    EXPECT_EQ(turkish["userName"].get<std::string>().rfind("Oyuncu", 0), 0u);
    EXPECT_EQ(turkish["shareMsg"], "{{score}} puan yaptım") << "each language has its share message";

    // The daily gift comes once a day: pretend the last one was yesterday.
    s.execSql("UPDATE players SET last_gift_day = last_gift_day - 1 WHERE user_id = '" + s.user("playerOne") + "'");
    const json gifted = s.registerUser("playerOne");
    EXPECT_EQ(num(gifted["userInfo"]["gift"]), 1);
    EXPECT_EQ(num(gifted["userInfo"]["jokerLock"]), 4);
    EXPECT_EQ(num(s.registerUser("playerOne")["userInfo"]["gift"]), -1);

    // Old builds are refused, and so is a registration that leaves its version out.
    HttpResult r = s.server.post("en", "profile/register", {{"userId", s.user("playerOne")}, {"buildVersion", "4"}});
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(r.json["errorCode"], "EP25");
    r = s.server.post("en", "profile/register", {{"userId", s.user("candidate")}});
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.json["errorCode"], "EP25");
    EXPECT_EQ(s.server.post("en", "profile/register", {{"userId", s.user("candidate")}, {"buildVersion", "5"}}).status, 200);

    s.execSql("UPDATE players SET suspended = 1 WHERE user_id = '" + s.user("playerOne") + "'");
    r = s.server.post("en", "profile/register", {{"userId", s.user("playerOne")}, {"buildVersion", "9"}});
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(r.json["errorCode"], "EP27");
    EXPECT_EQ(r.json["errorMessage"], "Account suspended");

    const HttpResult info2 = s.server.get("en", "game/getGameServerInfo");
    ASSERT_TRUE(info2.json.is_array()) << info2.body;
    EXPECT_GE(num(info2.json[0]["onlineUsers"]), 2);
}

TEST_P(BackendProfile, OnlyUserIdsOfTheAuthenticationServiceRegister) {
    const Running s(GetParam());
    std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/deployment.json");
    const json shipped = json::parse(in, nullptr, false);
    const std::string defaultId = shipped["client"].value("defaultUserId", "");
    // Guards the loop below: with an empty or missing id in the configuration the test would be
    // refused for another reason and prove nothing.
    ASSERT_EQ(defaultId.size(), 28u);
    // Nobody holds an ID token for these ids.
    for (const std::string& id : {defaultId, std::string("madeUpPlayer01")}) {
        const HttpResult r = s.server.post("en", "profile/register", {{"userId", id}, {"buildVersion", "9"}});
        EXPECT_EQ(r.status, 401) << id;
        EXPECT_EQ(r.json.value("errorCode", ""), "EA1") << id;
    }
    // Beyond the refusal itself, no row may have been left in the table.
    EXPECT_EQ(s.execSql("SELECT count(*) FROM players"), "0") << "no player was made";
    // The counterpart: the same request succeeds with an id that was issued, so the 401 above is
    // due to the id.
    EXPECT_EQ(s.server.post("en", "profile/register", {{"userId", s.user("issued")}, {"buildVersion", "9"}}).status, 200);
}

TEST_P(BackendProfile, OnlyRegisteredPlayersCountOnline) {
    // The limit of 3 is below the five ids of each kind used in the loop and below the five
    // players registered at the end.
    const Running s(GetParam(), json{{"onlineMaxPlayers", 3}});
    const auto online = [&] { return num(s.server.get("en", "game/getGameServerInfo").json.at(0).at("onlineUsers")); };
    EXPECT_EQ(online(), 0);
    // Invented ids on every route that takes one count for nobody, and nor does an account
    // of the authentication service that never registered, with its own token.
    for (int i = 0; i < 5; ++i) {
        const std::string invented = "invented" + std::to_string(i);
        const std::string unregistered = s.user("unregistered" + std::to_string(i));
        for (const std::string& id : {invented, unregistered}) {
            (void)s.server.post("en", "profile/getUser", {{"userId", id}});
            (void)s.server.post("en", "profile/useJoker", {{"userId", id}, {"type", "joker2x"}});
            (void)s.server.post("en", "game/topScores", {{"userId", id}, {"scoreType", "1"}});
            (void)s.server.post("en", "game/finish", {{"userId", id}, {"score", "10"}, {"gameId", "0"}});
        }
        EXPECT_EQ(s.server.post("en", "profile/register", {{"userId", invented}, {"buildVersion", "7"}}).status, 401);
    }
    EXPECT_EQ(online(), 0);
    // The player is counted before the answer is built, so the first one sees 1 and not 0.
    EXPECT_EQ(num(s.registerUser("first")["onlineUsers"]), 1) << "the player who asks is online";
    s.registerUser("second");
    EXPECT_EQ(online(), 2);
    for (const char* name : {"third", "fourth", "fifth"}) s.registerUser(name);
    // Five players have registered by now, but the count stops at the configured 3.
    EXPECT_EQ(online(), 3) << "the count holds as many players as configured";
}

TEST_P(BackendProfile, MaintenanceAnswersEP26WithItsText) {
    const Running s(GetParam(), json{{"maintenance", true}});
    // An issued id and a recent build leave maintenance as the one reason to refuse.
    const HttpResult r = s.server.post("tr", "profile/register", {{"userId", s.user("u1")}, {"buildVersion", "9"}});
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(r.json["errorCode"], "EP26");
    EXPECT_EQ(r.json["errorMessage"], "Down for maintenance");
}

TEST_P(BackendProfile, NameRules) {
    const Running s(GetParam());
    s.registerUser("alice");
    s.registerUser("bob");
    ASSERT_EQ(s.server.post("en", "profile/updateUser", {{"userId", s.user("bob")}, {"userName", "Bobby"}}).status, 200);
    // The rows run in order on the same two players, so state carries over. The first row renames
    // alice, and the refused rows after it must leave that name alone. "bobby" clashes with the
    // "Bobby" set above because case is ignored, while bob may send his own name again. "nobody"
    // has an issued id but never registered, hence EP3.
    const struct {
        const char* name;
        std::string user, newName;
        std::string code;  // "" for success
    } cases[] = {
        {"Turkish letters and a space", "alice", "Ay\xC5\x9F" "e Nur", ""},
        {"two characters", "alice", "ab", "EP20"},
        {"seventeen characters", "alice", std::string(17, 'a'), "EP20"},
        {"punctuation", "alice", "bad!name", "EP21"},
        {"leading space", "alice", " lead", "EP21"},
        {"double space", "alice", "a  b", "EP21"},
        {"not UTF-8", "alice", "ab\xFF", "EP21"},
        {"taken, other case", "alice", "bobby", "EP4"},
        {"own name again", "bob", "Bobby", ""},
        {"unknown player", "nobody", "Someone", "EP3"},
    };
    for (const auto& c : cases) {
        const HttpResult r = s.server.post("en", "profile/updateUser", {{"userId", s.user(c.user)}, {"userName", c.newName}});
        // An empty code marks a row that must succeed; its answer must also be free of an
        // `errorCode` field.
        if (c.code.empty()) {
            EXPECT_EQ(r.status, 200) << c.name << ": " << r.body;
            EXPECT_FALSE(r.json.contains("errorCode")) << c.name;
        } else {
            EXPECT_GE(r.status, 400) << c.name;
            EXPECT_EQ(r.json.value("errorCode", ""), c.code) << c.name;
        }
    }
    // Alice still has the name from the first row after the refused attempts. The literal is split
    // because a hex escape takes in as many hex digits as follow, and the "e" would become part of
    // it.
    EXPECT_EQ(s.server.post("en", "profile/getUser", {{"userId", s.user("alice")}}).json["userName"], "Ay\xC5\x9F" "e Nur");
}

TEST_P(BackendJokers, UsesAreCountedAndRefusedWithoutStock) {
    const Running s(GetParam());
    s.registerUser("j1");
    const auto use = [&](const std::string& type) {
        return s.server.post("en", "profile/useJoker", {{"userId", s.user("j1")}, {"type", type}});
    };
    // The starting stock of `joker2x` is 2, so two uses pass and the third is refused.
    // `jokerLetter` starts with 1 and is refused at its second use.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(use("joker2x").status, 200);
    HttpResult r = use("joker2x");
    // This route reports its refusals in `errCode`, not in the `errorCode` used by most other
    // routes.
    EXPECT_EQ(r.json.value("errCode", ""), "asdfg") << r.body;
    EXPECT_EQ(use("jokerLetter").status, 200);
    EXPECT_EQ(use("jokerLetter").json.value("errCode", ""), "asdfg");
    EXPECT_EQ(use("jokerLock").status, 200);
    EXPECT_EQ(use("bogus").status, 400);
    // "ghost" is sent as a literal id that was never issued, so it fails authentication with EA1.
    // The next check uses an issued id without a registration, which passes authentication and
    // fails later with EJ1.
    EXPECT_EQ(s.server.post("en", "profile/useJoker", {{"userId", "ghost"}, {"type", "joker2x"}}).json.value("errCode", ""), "EA1");
    const std::string unregistered = s.user("j2");
    EXPECT_EQ(s.server.post("en", "profile/useJoker", {{"userId", unregistered}, {"type", "joker2x"}}).json.value("errCode", ""),
              "EJ1");

    // Unlimited time lets every use through without spending stock.
    s.execSql("UPDATE players SET inf_joker_until = " + std::to_string(nowSeconds() + 600) + " WHERE user_id = '" +
              s.user("j1") + "'");
    r = use("joker2x");
    EXPECT_EQ(r.status, 200) << r.body;
    // The stock was used up above, so the use can succeed only through the unlimited time, and the
    // 0 shows that nothing was deducted.
    EXPECT_EQ(num(r.json["userInfo"]["joker2x"]), 0);
    // 600 seconds were set; the margin of 100 covers the time the test itself takes.
    EXPECT_GT(num(r.json["userInfo"]["infJokerTimeLeft"]), 500);
}

TEST_P(BackendJokers, PacksAreGrantedOncePerTransaction) {
    const Running s(GetParam());
    s.registerUser("viewer");
    s.registerUser("referrer");
    const auto pack = [&](const std::string& user, const std::string& kind, const std::string& trans) {
        return s.server.post("en", "profile/getJokerPack", {{"userId", s.user(user)}, {"enum", kind}, {"transId", trans}});
    };
    // A video pack's transaction is the advertising network's receipt of a watched video.
    const auto watched = [&](const std::string& user) {
        return test_support::watchVideo(s.server.port(), s.server.idTokenOf(s.user(user)));
    };
    const std::string first = watched("viewer");
    HttpResult r = pack("viewer", "1", first);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(num(r.json["userInfo"]["jokerLock"]), 4);
    EXPECT_EQ(num(r.json["userInfo"]["joker2x"]), 3);
    EXPECT_EQ(num(r.json["userInfo"]["jokerLetter"]), 2);
    r = pack("viewer", "1", first);
    EXPECT_EQ(num(r.json["userInfo"]["jokerLock"]), 4) << "a repeated transaction grants nothing";
    EXPECT_EQ(num(pack("viewer", "1", watched("viewer")).json["userInfo"]["jokerLock"]), 5);
    EXPECT_TRUE(pack("viewer", "3", "x").json.contains("errCode"));
    EXPECT_TRUE(pack("ghost", "1", "ghost1").json.contains("errCode"));

    // Two friends' devices (one reporting twice) refer the same player: each opened the
    // referrer's invitation link, then made its account, whose ID token the report carries.
    const std::string longLink = "http://l.example/l/?link=" + urlEncode("https://qor.example/?refId=" + s.user("referrer"));
    const HttpResult shortened = s.server.raw("POST", "/links/v1/shortLinks", json{{"longDynamicLink", longLink}}.dump(),
                                              "application/json", s.server.idTokenOf(s.user("referrer")));
    ASSERT_EQ(shortened.status, 200) << shortened.body;
    const auto referral = [&](const std::string& device, const std::string& idToken) {
        return s.server.post("en", "profile/getJokerPack",
                             {{"userId", s.user("referrer")}, {"enum", "8"}, {"transId", device}, {"idToken", idToken}});
    };
    for (const char* device : {"dev_A", "dev_B"}) {
        ASSERT_EQ(s.server.raw("POST", "/links/v1/open",
                               json{{"shortLink", shortened.json.value("shortLink", "")}, {"device", device}}.dump(),
                               "application/json")
                      .status,
                  200);
        const auto friendAccount = test_support::signUpAnonymously(s.server.port());
        EXPECT_EQ(referral(device, friendAccount.idToken).status, 200);
        EXPECT_EQ(referral(device, friendAccount.idToken).status, 200);
    }
    const json reg = s.registerUser("referrer");
    EXPECT_EQ(num(reg["referrerCount"]), 2);
    EXPECT_EQ(num(reg["referrerGift"]), 4);
    EXPECT_EQ(num(reg["userInfo"]["jokerLock"]), 3 + 4);
    EXPECT_EQ(num(s.registerUser("referrer")["referrerCount"]), -1) << "reported once";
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

// Whatever the server acknowledged is in the database when it is killed right after.
TEST_P(BackendDurability, AcknowledgedChangesSurviveKill9) {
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
        const json log = playedLog(ids[i], "en", 0, {words.begin(), words.begin() + i});
        ASSERT_EQ(server.wordLog(log).status, 200);
        scores.push_back(logScore(log));
        ASSERT_EQ(post("game/finish", {{"userId", ids[i]}, {"score", std::to_string(scores.back())}, {"gameId", "0"}}).status, 200);
    }
    ASSERT_EQ(post("profile/useJoker", {{"userId", ids[0]}, {"type", "jokerLock"}}).status, 200);
    ASSERT_EQ(post("profile/updateUser", {{"userId", ids[1]}, {"userName", "Survivor"}}).status, 200);
    server.kill9();

    server.start();
    const json stats = post("profile/getUser", {{"userId", ids[19]}}).json;
    EXPECT_EQ(stats["totalPlayed"], "1");
    EXPECT_EQ(stats["topScore"], std::to_string(scores[19]));
    EXPECT_EQ(num(post("profile/register", {{"userId", ids[0]}, {"buildVersion", "9"}}).json["userInfo"]["jokerLock"]), 2);
    const json top = post("game/topScores", {{"userId", ids[1]}, {"scoreType", "4"}}).json;
    EXPECT_EQ(top["scores"].size(), 20u);
    EXPECT_EQ(top["rank"], "19");
    server.closeGame(0);
    const json ranking = post("game/scores", {{"gameId", "0"}}).json;
    ASSERT_EQ(ranking["scores"].size(), 20u) << ranking;
    EXPECT_EQ(ranking["scores"][18]["userName"], "Survivor");
}

}  // namespace
