// The profile and joker routes: registration, names, online counts, joker uses and packs.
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

// Each test starts its own server with an empty database and talks to it over HTTP, under ids that
// s.user() has issued for the test's names. States that no request here can bring about, such as
// an earlier gift day, a suspension or unlimited joker time, are written into the players table by
// SQL while the server runs, and the next request must see them. Stock and counts carry over from
// one step to the next within a test, so the steps cannot be reordered without new numbers.
QOR_ROUTE_SUITE(BackendProfile);
QOR_ROUTE_SUITE(BackendJokers);

TEST_P(BackendProfile, RegistrationReturnsTheAccount) {
    const Running s(GetParam());
    // A new account starts with 3, 2 and 1 jokers, the base for the sums in the joker tests too. A
    // gift or referrerCount of -1 means there is nothing to announce.
    const json first = s.registerUser("playerOne");
    const json& info = first["userInfo"];
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the generated name open.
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
    // Needs a player of its own: playerOne keeps the name made at its first registration, whatever
    // is asked later.
    const json turkish = s.registerUser("playerTr", "tr")["userInfo"];
    EXPECT_EQ(turkish["userName"].get<std::string>().rfind("Oyuncu", 0), 0u);
    EXPECT_EQ(turkish["shareMsg"], "{{score}} puan yaptım") << "each language has its share message";

    // The daily gift comes once a day: pretend the last one was yesterday.
    s.execSql("UPDATE players SET last_gift_day = last_gift_day - 1 WHERE user_id = '" + s.user("playerOne") + "'");
    // The gift adds one lock, 3 + 1 = 4. The registration right after it falls on the same day and
    // gets -1 again.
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
    // The same id passes once it sends version 5, while 4 was refused above: the lowest accepted
    // version is 5, and a refusal does not spoil the id.
    EXPECT_EQ(s.server.post("en", "profile/register", {{"userId", s.user("candidate")}, {"buildVersion", "5"}}).status, 200);

    s.execSql("UPDATE players SET suspended = 1 WHERE user_id = '" + s.user("playerOne") + "'");
    // Version 9 is high enough, which leaves the suspension as the only ground for refusal.
    r = s.server.post("en", "profile/register", {{"userId", s.user("playerOne")}, {"buildVersion", "9"}});
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(r.json["errorCode"], "EP27");
    EXPECT_EQ(r.json["errorMessage"], "Account suspended");

    const HttpResult info2 = s.server.get("en", "game/getGameServerInfo");
    ASSERT_TRUE(info2.json.is_array()) << info2.body;
    // Three players have registered by now and one of them is suspended; a lower bound of 2 holds
    // whether or not that one still counts.
    EXPECT_GE(num(info2.json[0]["onlineUsers"]), 2);
}

TEST_P(BackendProfile, OnlyUserIdsOfTheAuthenticationServiceRegister) {
    const Running s(GetParam());
    std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/deployment.json");
    const json shipped = json::parse(in, nullptr, false);
    const std::string defaultId = shipped["client"].value("defaultUserId", "");
    // A missing setting would give an empty string, and the loop below would then try that instead
    // of the shipped id.
    ASSERT_EQ(defaultId.size(), 28u);
    // Nobody holds an ID token for these ids.
    for (const std::string& id : {defaultId, std::string("madeUpPlayer01")}) {
        const HttpResult r = s.server.post("en", "profile/register", {{"userId", id}, {"buildVersion", "9"}});
        EXPECT_EQ(r.status, 401) << id;
        EXPECT_EQ(r.json.value("errorCode", ""), "EA1") << id;
    }
    // The refusal has to come before anything is stored, so the table is still empty after both
    // attempts.
    EXPECT_EQ(s.execSql("SELECT count(*) FROM players"), "0") << "no player was made";
    // The same request with an issued id succeeds, so the 401 above was about the id alone.
    EXPECT_EQ(s.server.post("en", "profile/register", {{"userId", s.user("issued")}, {"buildVersion", "9"}}).status, 200);
}

TEST_P(BackendProfile, OnlyRegisteredPlayersCountOnline) {
    const Running s(GetParam(), json{{"onlineMaxPlayers", 3}});
    // at() throws when the reply has another shape, which fails the test instead of passing a
    // default off as a count.
    const auto online = [&] { return num(s.server.get("en", "game/getGameServerInfo").json.at(0).at("onlineUsers")); };
    EXPECT_EQ(online(), 0);
    // Invented ids on every route that takes one count for nobody, and nor does an account
    // of the authentication service that never registered, with its own token.
    for (int i = 0; i < 5; ++i) {
        // Two kinds of stranger: an id nobody issued, and an issued one whose account never
        // registered. Their replies are dropped because only the count afterwards matters.
        const std::string invented = "invented" + std::to_string(i);
        const std::string unregistered = s.user("unregistered" + std::to_string(i));
        for (const std::string& id : {invented, unregistered}) {
            (void)s.server.post("en", "profile/getUser", {{"userId", id}});
            (void)s.server.post("en", "profile/useJoker", {{"userId", id}, {"type", "joker2x"}});
            (void)s.server.post("en", "game/topScores", {{"userId", id}, {"scoreType", "1"}});
            (void)s.server.post("en", "game/finish", {{"userId", id}, {"score", "10"}, {"gameId", "0"}});
        }
        // Only the invented id is tried here; the unregistered one would be let in and would raise
        // the count.
        EXPECT_EQ(s.server.post("en", "profile/register", {{"userId", invented}, {"buildVersion", "7"}}).status, 401);
    }
    // Five rounds of two ids on four routes, and still nobody is online.
    EXPECT_EQ(online(), 0);
    EXPECT_EQ(num(s.registerUser("first")["onlineUsers"]), 1) << "the player who asks is online";
    s.registerUser("second");
    EXPECT_EQ(online(), 2);
    for (const char* name : {"third", "fourth", "fifth"}) s.registerUser(name);
    // Five players have registered, but onlineMaxPlayers is 3 and the count stops there.
    EXPECT_EQ(online(), 3) << "the count holds as many players as configured";
}

TEST_P(BackendProfile, MaintenanceAnswersEP26WithItsText) {
    const Running s(GetParam(), json{{"maintenance", true}});
    // The id is issued and the version high enough, so maintenance is the only thing that can
    // refuse this registration.
    const HttpResult r = s.server.post("tr", "profile/register", {{"userId", s.user("u1")}, {"buildVersion", "9"}});
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(r.json["errorCode"], "EP26");
    EXPECT_EQ(r.json["errorMessage"], "Down for maintenance");
}

TEST_P(BackendProfile, NameRules) {
    const Running s(GetParam());
    s.registerUser("alice");
    s.registerUser("bob");
    // Gives the table a name that is already taken: alice may not have it in any case, while bob
    // may send his own again.
    ASSERT_EQ(s.server.post("en", "profile/updateUser", {{"userId", s.user("bob")}, {"userName", "Bobby"}}).status, 200);
    // The rows share one server and run in order. The Turkish name is written as two literals
    // because the 'e' after \x9F would otherwise be read as one more hex digit. Its letter takes
    // two bytes in UTF-8.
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
        if (c.code.empty()) {
            EXPECT_EQ(r.status, 200) << c.name << ": " << r.body;
            EXPECT_FALSE(r.json.contains("errorCode")) << c.name;
        } else {
            EXPECT_GE(r.status, 400) << c.name;
            EXPECT_EQ(r.json.value("errorCode", ""), c.code) << c.name;
        }
    }
    // The first row was alice's only accepted change, so her name must have outlived all the
    // refusals after it.
    EXPECT_EQ(s.server.post("en", "profile/getUser", {{"userId", s.user("alice")}}).json["userName"], "Ay\xC5\x9F" "e Nur");
}

TEST_P(BackendJokers, UsesAreCountedAndRefusedWithoutStock) {
    const Running s(GetParam());
    s.registerUser("j1");
    const auto use = [&](const std::string& type) {
        return s.server.post("en", "profile/useJoker", {{"userId", s.user("j1")}, {"type", type}});
    };
    // Spends the whole starting stock of two, so the third use must be refused. This route names
    // its refusal in errCode, where the others use errorCode.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(use("joker2x").status, 200);
    HttpResult r = use("joker2x");
    EXPECT_EQ(r.json.value("errCode", ""), "asdfg") << r.body;
    EXPECT_EQ(use("jokerLetter").status, 200);
    EXPECT_EQ(use("jokerLetter").json.value("errCode", ""), "asdfg");
    EXPECT_EQ(use("jokerLock").status, 200);
    EXPECT_EQ(use("bogus").status, 400);
    // "ghost" is sent as it stands, without s.user(), so it is no issued id and gets EA1. The id
    // of j2 below is issued but has no player behind it, which is EJ1.
    EXPECT_EQ(s.server.post("en", "profile/useJoker", {{"userId", "ghost"}, {"type", "joker2x"}}).json.value("errCode", ""), "EA1");
    const std::string unregistered = s.user("j2");
    EXPECT_EQ(s.server.post("en", "profile/useJoker", {{"userId", unregistered}, {"type", "joker2x"}}).json.value("errCode", ""),
              "EJ1");

    // Unlimited time lets every use through without spending stock.
    s.execSql("UPDATE players SET inf_joker_until = " + std::to_string(nowSeconds() + 600) + " WHERE user_id = '" +
              s.user("j1") + "'");
    r = use("joker2x");
    EXPECT_EQ(r.status, 200) << r.body;
    // The stock was already 0 after the two uses above; the use goes through and leaves it at 0.
    EXPECT_EQ(num(r.json["userInfo"]["joker2x"]), 0);
    // 600 seconds were granted, so the bound leaves a slow run up to 100 of them.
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
        // Each call watches another video and so returns a new receipt; the test keeps the first
        // one in order to send it twice.
        return test_support::watchVideo(s.server.port(), s.server.idTokenOf(s.user(user)));
    };
    const std::string first = watched("viewer");
    HttpResult r = pack("viewer", "1", first);
    ASSERT_EQ(r.status, 200) << r.body;
    // One of each joker on top of the starting stock: 3 + 1, 2 + 1 and 1 + 1.
    EXPECT_EQ(num(r.json["userInfo"]["jokerLock"]), 4);
    EXPECT_EQ(num(r.json["userInfo"]["joker2x"]), 3);
    EXPECT_EQ(num(r.json["userInfo"]["jokerLetter"]), 2);
    r = pack("viewer", "1", first);
    EXPECT_EQ(num(r.json["userInfo"]["jokerLock"]), 4) << "a repeated transaction grants nothing";
    // A second receipt counts again and takes the locks from 4 to 5, so it is the transaction that
    // is remembered, not the player.
    EXPECT_EQ(num(pack("viewer", "1", watched("viewer")).json["userInfo"]["jokerLock"]), 5);
    EXPECT_TRUE(pack("viewer", "3", "x").json.contains("errCode"));
    EXPECT_TRUE(pack("ghost", "1", "ghost1").json.contains("errCode"));

    // Two friends' devices (one reporting twice) refer the same player: each opened the
    // referrer's invitation link, then made its account, whose ID token the report carries.
    const std::string longLink = "http://l.example/l/?link=" + urlEncode("https://qor.example/?refId=" + s.user("referrer"));
    const HttpResult shortened = s.server.raw("POST", "/links/v1/shortLinks", json{{"longDynamicLink", longLink}}.dump(),
                                              "application/json", s.server.idTokenOf(s.user("referrer")));
    ASSERT_EQ(shortened.status, 200) << shortened.body;
    // The pack goes to the referrer, while idToken belongs to the friend's new account.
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
        // Answered like the first report but not counted: four reports give a referrerCount of 2
        // below.
        EXPECT_EQ(referral(device, friendAccount.idToken).status, 200);
    }
    const json reg = s.registerUser("referrer");
    EXPECT_EQ(num(reg["referrerCount"]), 2);
    // Two locks for each of the two friends, on top of the 3 the referrer started with, make 7.
    EXPECT_EQ(num(reg["referrerGift"]), 4);
    EXPECT_EQ(num(reg["userInfo"]["jokerLock"]), 3 + 4);
    // The registration before this one has already announced the referrals, so the count is back
    // to -1.
    EXPECT_EQ(num(s.registerUser("referrer")["referrerCount"]), -1) << "reported once";
}

}  // namespace
