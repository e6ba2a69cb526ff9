// Every route of the game server, exchanged through the client's own carriers against
// the real qor-server: the members the client reads and the error codes it tells apart.
// The generic routine and the game controller's readers drive the routes the game flow
// sends; the other routes go through the try loops their callers run.
#include "accounts/login_manager.h"
#include "game_flow/game_manager.h"
#include "loopback_http.h"
#include "loopback_http.h"
#include "platform/auth_service.h"
#include "platform/json_record.h"
#include "platform/platform.h"
#include "platform/tween.h"
#include "played_game.h"
#include "requests/http_req.h"
#include "server_process.h"
#include "support.h"
#include "words/letter_scores.h"
#include "words/word_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

using namespace testing_request;
using nlohmann::json;

namespace {

// Starting stock of a new player: three different counts, so no two kinds can be mixed up.
constexpr int kStartLock = 1, kStart2x = 2, kStartLetter = 0;
constexpr int kVideoReward = 1, kReferralReward = 2;
constexpr int kMinBuild = 3;

std::int64_t unixMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A whole number as the client reads a server number: a JSON integer or its decimal text.
std::optional<int> intOf(const json& j) {
    if (j.is_number_integer()) return j.get<int>();
    if (!j.is_string()) return std::nullopt;
    const auto& s = j.get_ref<const std::string&>();
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// Decimal text, the form in which the client reads the numbers of the game routes.
std::optional<int> decimalText(const json& j) { return j.is_string() ? intOf(j) : std::nullopt; }

// "ads" read as a boolean: a JSON boolean or "true"/"false" in any letter case.
std::optional<bool> boolOf(const json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (!j.is_string()) return std::nullopt;
    std::string s = j.get<std::string>();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

struct Counts {
    std::optional<int> lock, twice, letter;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    const auto one = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{lock " << one(c.lock) << ", 2x " << one(c.twice) << ", letter " << one(c.letter) << "}";
}

Counts countsOf(const json& userInfo) {
    return {intOf(userInfo.value("jokerLock", json())), intOf(userInfo.value("joker2x", json())),
            intOf(userInfo.value("jokerLetter", json()))};
}

// One finished exchange of a caller's own try loop.
struct Exchange {
    bool success = false;
    json reply;
    int code = -1;
    int tries = 0;
};

enum class Until { AnyReply, SuccessReply };

// Shared by the suites: the server, the engine with its tweens, the request channel and a
// game controller standing alone (the routines read and write only its fields).
class RouteTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<ServerProcess> server;

    void SetUp() override {
        if (!serverBuilt()) GTEST_SKIP() << "qor-server is not built";
        ASSERT_TRUE(server && server->port() > 0) << "qor-server did not start";
        initPlatform("en", server->base());
        e.setTweens(&tw);
        buildRequestChannel(nullptr);
        ASSERT_TRUE(HttpReq::req);
        HttpReq::req->apiLink = apiLink("tr");
        GameManager::resetStatics();
        LoginManager::userNameText.clear();
        host = makeHost();
    }

    [[nodiscard]] static std::string apiLink(const std::string& lang) {
        return server->base() + lang + "/index.php?r=";
    }

    void run(engine::Routine routine) {
        host->startRoutine("run", std::move(routine));
        ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("run"); }));
    }

    // The controller's request with the form built beforehand in form; true for a good
    // reply, which stays in last.
    bool generic(const std::string& route, GameManager::RequestTypes type, int maxTry = 1) {
        auto go = [](GameManager* gm, std::string route, FormFields form, GameManager::RequestTypes type, int maxTry,
                     Reply* out) -> engine::Routine {
            *out = co_await gm->request(std::move(route), std::move(form), type, false, maxTry);
        };
        run(go(&gm, route, std::exchange(form, {}), type, maxTry, &last));
        return last.good();
    }

    // A caller's own loop: send, wait, evaluate, while tries remain and nothing that ends
    // the loop has arrived. The form is built beforehand.
    Exchange exchange(RequestChannel& c, GameManager::RequestTypes type, const std::string& route, Until until) {
        Exchange x;
        bool held = false;
        while (x.tries < c.maxTry && !held) {
            if (type == GameManager::POST) c.postRequest(route);
            else c.getRequest(route);
            run(c.waitResponse());
            const Reply r = c.result();
            x = {r.statusOk(), r.json, r.code, x.tries};
            held = !r.json.is_null() && (r.statusOk() || until == Until::AnyReply);
            ++x.tries;
        }
        return x;
    }

    // A new player signed in at the authentication service as the client does: the
    // requests that follow carry their ID token.
    std::string newPlayer() { return signInNewPlayer(e); }

    // The start-up registration on the shared carrier: tries until a success reply.
    Exchange registerUser(const std::string& userId, int buildVersion = kMinBuild) {
        actAs(userId);
        HttpReq::req->addPostField("userId", userId, true);
        HttpReq::req->addPostField("buildVersion", std::to_string(buildVersion), false);
        return exchange(*HttpReq::req, GameManager::POST, "profile/register", Until::SuccessReply);
    }

    // A registered player's name, as the client keeps it.
    std::string registeredName(const std::string& userId) {
        const Exchange x = registerUser(userId);
        EXPECT_TRUE(x.success) << x.reply.dump();
        return x.reply.value("userInfo", json::object()).value("userName", "");
    }

    engine::Engine e;
    engine::TweenEngine tw;
    GameManager gm;
    Host* host = nullptr;
    // The form of the next controller's request, and its reply.
    FormFields form;
    Reply last;
};

// ---------------------------------------------------------------------------------------
// Profile, joker and information routes, on one server with a fixed schedule.

class RoutesEndToEnd : public RouteTest {
protected:
    static void SetUpTestSuite() {
        ServerOptions o;
        o.server = {{"startingJokers", {{"jokerLock", kStartLock}, {"joker2x", kStart2x}, {"jokerLetter", kStartLetter}}},
                    {"minBuildVersion", kMinBuild},
                    {"videoPackReward", kVideoReward},
                    {"referralReward", kReferralReward},
                    {"ads", {{"videoSeconds", 1}}}};
        server = std::make_unique<ServerProcess>(o);
    }
    static void TearDownTestSuite() { server.reset(); }
};

TEST_F(RoutesEndToEnd, ActiveGameCarriesTheGameInBothLanguages) {
    for (const std::string lang : {"tr", "en"}) {
        SCOPED_TRACE(lang);
        HttpReq::req->apiLink = apiLink(lang);
        ASSERT_TRUE(generic("game/getActiveGame", GameManager::GET)) << last.json.dump() << " " << last.code;
        const json& info = last.json.at("gameInfo");
        EXPECT_TRUE(decimalText(info.at("gameId"))) << info.dump();
        const auto left = decimalText(info.at("timeLeft"));
        ASSERT_TRUE(left) << info.dump();
        EXPECT_GT(*left, 0);
        EXPECT_LE(*left, 180);
        // Every character of the sequence is a letter the letter queue deals.
        const std::string data = info.at("data").get<std::string>();
        const auto& table = words::letterTable(lang);
        ASSERT_FALSE(data.empty());
        for (const auto letter : words::utf8Letters(data)) {
            EXPECT_TRUE(letter != words::kJoker && table.contains(letter)) << "\"" << letter << "\" in " << data;
        }
        const json& wordInfo = last.json.at("wordInfo");
        ASSERT_TRUE(wordInfo.is_array());
        EXPECT_FALSE(wordInfo.empty());
        for (const json& w : wordInfo) {
            for (const char* member : {"kelime", "anlam", "baslikTur"}) {
                EXPECT_TRUE(w.contains(member) && w[member].is_string() && !w[member].get<std::string>().empty())
                    << member << " in " << w.dump();
            }
        }
    }
}

TEST_F(RoutesEndToEnd, RegistrationCarriesTheAccount) {
    const std::string id = newPlayer();
    const Exchange x = registerUser(id);
    ASSERT_TRUE(x.success) << x.reply.dump() << " " << x.code;
    EXPECT_EQ(x.tries, 1);
    EXPECT_TRUE(isGoodReply(x.reply, x.code));
    EXPECT_TRUE(intOf(x.reply.at("onlineUsers"))) << x.reply.dump();
    // A new player has no referral to report.
    EXPECT_EQ(intOf(x.reply.at("referrerCount")), -1);
    EXPECT_EQ(intOf(x.reply.at("referrerGift")), -1);

    const json& user = x.reply.at("userInfo");
    const std::string name = user.at("userName").get<std::string>();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(countsOf(user), (Counts{kStartLock, kStart2x, kStartLetter}));
    EXPECT_EQ(intOf(user.at("infJokerTimeLeft")), 0);
    EXPECT_EQ(boolOf(user.at("ads")), true);
    // The daily gift starts the day after the first registration.
    EXPECT_EQ(intOf(user.at("gift")), -1);
    EXPECT_NE(user.at("shareMsg").get<std::string>().find("{{score}}"), std::string::npos);

    // The same id again is the same account.
    EXPECT_EQ(registeredName(id), name);
    EXPECT_NE(registeredName(newPlayer()), name);
}

TEST_F(RoutesEndToEnd, AnOldBuildIsToldToUpdate) {
    const Exchange x = registerUser(newPlayer(), kMinBuild - 1);
    EXPECT_FALSE(x.success);
    // An error reply does not end the registration's tries.
    EXPECT_EQ(x.tries, HttpReq::req->maxTry);
    EXPECT_EQ(x.reply.value("errorCode", ""), "EP25") << x.reply.dump();
    EXPECT_FALSE(isGoodReply(x.reply, x.code));
}

TEST_F(RoutesEndToEnd, StatisticsOfAPlayer) {
    LoginManager::userId = newPlayer();
    registeredName(LoginManager::userId);
    // The profile screen's routine keeps the whole reply.
    run(gm.showProfile());
    ASSERT_TRUE(GameManager::profileInfo.is_object()) << "no good reply";
    for (const char* member : {"totalPlayed", "totalScore", "topScore"}) {
        EXPECT_EQ(intOf(GameManager::profileInfo.value(member, json())), 0)
            << member << " in " << GameManager::profileInfo.dump();
    }

    // A player who never registered: the sign-in's loop holds it as a success reply and
    // reads its code.
    HttpReq::req->addPostField("userId", newPlayer(), true);
    const Exchange x = exchange(*HttpReq::req, GameManager::POST, "profile/getUser", Until::SuccessReply);
    ASSERT_TRUE(x.success) << x.code;
    EXPECT_EQ(x.tries, 1);
    EXPECT_EQ(x.reply.value("errorCode", ""), "EP3") << x.reply.dump();
    EXPECT_FALSE(isGoodReply(x.reply, x.code));
}

TEST_F(RoutesEndToEnd, NameChangeAnswersWithTheCodesTheScreenTellsApart) {
    const std::string namer1 = newPlayer();
    const std::string namer2 = newPlayer();
    registeredName(namer1);
    const std::string other = registeredName(namer2);
    struct Case {
        const char* name;
        const std::string& userId;
        std::string userName;
        const char* errorCode;  // Empty: a success
    };
    const Case cases[] = {
        {"a name with Turkish letters", namer1, "Ayşe Nur", ""},
        {"the same name for another player", namer2, "Ayşe Nur", "EP4"},
        {"a default name already given", namer1, other, "EP4"},
        {"too short", namer2, "ab", "EP20"},
        {"too long", namer2, std::string(17, 'k'), "EP20"},
        {"a character not allowed", namer2, "bad!name", "EP21"},
        {"a leading space", namer2, " Ayla", "EP21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actAs(c.userId);
        HttpReq::req->addPostField("userId", c.userId, true);
        HttpReq::req->addPostField("userName", c.userName, false);
        const Exchange x = exchange(*HttpReq::req, GameManager::POST, "profile/updateUser", Until::AnyReply);
        EXPECT_EQ(x.tries, 1);
        ASSERT_TRUE(x.reply.is_object()) << x.code;
        EXPECT_EQ(x.success, *c.errorCode == '\0') << x.reply.dump();
        EXPECT_EQ(x.reply.value("errorCode", ""), c.errorCode) << x.reply.dump();
    }
    // The next registration brings the new name.
    EXPECT_EQ(registeredName(namer1), "Ayşe Nur");
}

TEST_F(RoutesEndToEnd, JokerUsesAreCountedAndRefusedWithoutStock) {
    const std::string id = newPlayer();
    registeredName(id);
    struct Case {
        const char* type;
        bool refused;
    };
    // Starting stock: one lock, two doubles, no letter.
    const Case cases[] = {{"jokerLock", false}, {"jokerLock", true}, {"jokerLetter", true}, {"joker2x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RequestChannel own(*HttpReq::req);
        RequestChannel* multi = &own;
        ASSERT_TRUE(multi);
        multi->addPostField("userId", id, true);
        multi->addPostField("type", c.type, false);
        // Both a success and an error reply end the waiting.
        const Exchange x = exchange(*multi, GameManager::POST, "profile/useJoker", Until::AnyReply);
        EXPECT_EQ(x.tries, 1);
        ASSERT_TRUE(x.reply.is_object()) << x.code;
        EXPECT_EQ(x.reply.value("errCode", "") == "asdfg", c.refused) << x.reply.dump();
        EXPECT_EQ(x.success, !c.refused) << x.reply.dump();
    }
    const Exchange after = registerUser(id);
    EXPECT_EQ(countsOf(after.reply.at("userInfo")), (Counts{kStartLock - 1, kStart2x - 1, kStartLetter}));
}

TEST_F(RoutesEndToEnd, JokerPacksAreGrantedOncePerTransaction) {
    const std::string id = newPlayer();
    registeredName(id);
    // The advertising network's receipt of a video the player watched to its end.
    const auto token = engine::auth().freshIdToken();
    ASSERT_TRUE(token);
    const std::string transId = test_support::watchVideo(static_cast<std::uint16_t>(server->port()), *token);
    const Counts granted{kStartLock + kVideoReward, kStart2x + kVideoReward, kStartLetter + kVideoReward};
    for (const char* round : {"the first grant", "the same transaction again"}) {
        SCOPED_TRACE(round);
        HttpReq::req->addPostField("userId", id, true);
        HttpReq::req->addPostField("enum", "1", false);
        HttpReq::req->addPostField("transId", transId, false);
        const Exchange x = exchange(*HttpReq::req, GameManager::POST, "profile/getJokerPack", Until::AnyReply);
        ASSERT_TRUE(x.success) << x.reply.dump() << " " << x.code;
        EXPECT_FALSE(x.reply.contains("errCode")) << x.reply.dump();
        EXPECT_EQ(countsOf(x.reply.at("userInfo")), granted) << x.reply.dump();
    }
}

TEST_F(RoutesEndToEnd, AReferralRewardsTheReferrerAtTheNextRegistration) {
    const std::string referrer = newPlayer();
    registeredName(referrer);
    // This device opens the referrer's invitation link, then its account is made.
    const auto port = static_cast<std::uint16_t>(server->port());
    const std::string device = "dev_" + engine::platform().deviceId();
    const nlohmann::json longLink = {{"longDynamicLink", "http://l.example/l/?link=https%3A%2F%2Fqor.example%2F%3FrefId%3D" + referrer}};
    const auto shortLink = test_support::loopbackRequest(port, "POST", "/links/v1/shortLinks", longLink.dump(), "application/json",
                                                         test_support::signUpAnonymously(port).idToken);
    ASSERT_EQ(shortLink.status, 200) << shortLink.body;
    const nlohmann::json opened = {{"shortLink", shortLink.json.value("shortLink", "")}, {"device", device}};
    ASSERT_EQ(test_support::loopbackRequest(port, "POST", "/links/v1/open", opened.dump(), "application/json").status, 200);
    const auto friendAccount = test_support::signUpAnonymously(port);
    for (const char* round : {"a friend's device", "the same device again"}) {
        SCOPED_TRACE(round);
        RequestChannel own(*HttpReq::req);
        RequestChannel* multi = &own;
        ASSERT_TRUE(multi);
        multi->addPostField("userId", referrer, true);
        multi->addPostField("enum", "8", false);
        multi->addPostField("transId", device, false);
        multi->addPostField("idToken", friendAccount.idToken, false);
        const Exchange x = exchange(*multi, GameManager::POST, "profile/getJokerPack", Until::SuccessReply);
        EXPECT_TRUE(x.success) << x.reply.dump() << " " << x.code;
        EXPECT_EQ(x.tries, 1);
    }
    const Exchange reward = registerUser(referrer);
    ASSERT_TRUE(reward.success) << reward.reply.dump();
    EXPECT_EQ(intOf(reward.reply.at("referrerCount")), 1) << reward.reply.dump();
    EXPECT_EQ(intOf(reward.reply.at("referrerGift")), kReferralReward) << reward.reply.dump();
    EXPECT_EQ(countsOf(reward.reply.at("userInfo")),
              (Counts{kStartLock + kReferralReward, kStart2x + kReferralReward, kStartLetter + kReferralReward}));
    // Reported once.
    EXPECT_EQ(intOf(registerUser(referrer).reply.at("referrerCount")), -1);
}

TEST_F(RoutesEndToEnd, ServerInfoCountsThePlayersOnline) {
    registeredName(newPlayer());
    // The language popup points the shared carrier at the other server first; the request
    // object copies that address.
    HttpReq::req->apiLink = apiLink("en");
    registeredName(newPlayer());
    RequestChannel own(*HttpReq::req);
        RequestChannel* multi = &own;
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->apiLink, apiLink("en"));
    const Exchange x = exchange(*multi, GameManager::GET, "game/getGameServerInfo", Until::AnyReply);
    ASSERT_TRUE(isGoodReply(x.reply, x.code)) << x.reply.dump() << " " << x.code;
    ASSERT_TRUE(x.reply.is_array() && !x.reply.empty()) << x.reply.dump();
    const json& online = x.reply[0].at("onlineUsers");
    ASSERT_TRUE(online.is_string()) << x.reply.dump();
    EXPECT_GE(intOf(online).value_or(-1), 1) << x.reply.dump();
}

TEST_F(RoutesEndToEnd, WordLogReachesTheLogAddress) {
    // The shipped log address is the game server's own log path beside its language entries.
    std::ifstream in(engine::platform().resourcesDir() + "/deployment.json");
    std::stringstream text;
    text << in.rdbuf();
    const json shipped = json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(shipped.is_object());
    const std::string serverTR = shipped["client"].value("serverTR", "");
    const std::string logAddress = shipped["client"].value("wordLogAddress", "");
    const std::string origin = serverTR.substr(0, serverTR.find('/', serverTR.find("//") + 2) + 1);
    ASSERT_FALSE(origin.empty());
    ASSERT_EQ(logAddress.rfind(origin, 0), 0u) << logAddress << " is not on " << origin;
    const std::string logPath = logAddress.substr(origin.size());

    WordInfoList list;
    list.user_id = newPlayer();
    list.game_id = "745";
    list.app_version = kMinBuild;
    list.lang = "tr";
    list.dic_version = 1;
    list.words.push_back({"KALEM", true, false, 2, 14, 6, 22.5f});
    list.words.push_back({"ÇİÇEK", false, false, 1, 20, 11, 0});

    RequestChannel own(*HttpReq::req);
        RequestChannel* multi = &own;
    ASSERT_TRUE(multi);
    multi->maxTry = 1;
    multi->apiLink = server->base() + logPath;
    multi->addPostField("data", engine::toJsonText(list), true);
    const Exchange x = exchange(*multi, GameManager::POST, "", Until::SuccessReply);
    EXPECT_TRUE(x.success) << x.reply.dump() << " " << x.code;
    EXPECT_TRUE(isGoodReply(x.reply, x.code)) << x.reply.dump();
}

// ---------------------------------------------------------------------------------------
// A game that ends a moment after the suite starts: its scores, its ranking once the
// score window closes, and the leaderboards of every period. The server's clock stands
// until the test moves it, so the machine's load cannot move the game's end.

class GameEndEndToEnd : public RouteTest {
protected:
    static constexpr int kWindowSeconds = 1;
    static constexpr int kSecondsToEnd = 4;  // Inside the time before the end that takes scores

    static void SetUpTestSuite() {
        const std::int64_t now = unixMs() / 1000;
        ServerOptions o;
        o.server = {{"finishWindowSeconds", kWindowSeconds}};
        o.epoch = now + kSecondsToEnd - 150;
        o.testClockMs = now * 1000;
        server = std::make_unique<ServerProcess>(o);
    }
    static void TearDownTestSuite() { server.reset(); }

    bool finish(const std::string& userId, int score, const std::string& gameId) {
        actAs(userId);
        form = {{"userId", userId}, {"score", std::to_string(score)}, {"gameId", gameId}};
        return generic("game/finish", GameManager::POST, 2);
    }

    // The word log of a game, as the client posts it beside its score.
    bool sendLog(const json& log) {
        actAs(log.value("user_id", ""));
        RequestChannel own(*HttpReq::req);
        RequestChannel* multi = &own;
        EXPECT_TRUE(multi);
        if (!multi) return false;
        multi->maxTry = 1;
        multi->apiLink = server->base() + "log/words";
        multi->addPostField("data", log.dump(), true);
        const Exchange x = exchange(*multi, GameManager::POST, "", Until::SuccessReply);
        return x.success;
    }

    // The resume check of a game in progress; true when the game goes on.
    bool resumes(const std::string& gameId) {
        gm.session.gameId = gameId;
        GameManager::isBackClicked = false;
        gm.session.timeLeft = -1;
        run(gm.resumeGame());
        return !GameManager::isBackClicked;
    }
};

TEST_F(GameEndEndToEnd, ScoresOfTheGameAndTheLeaderboards) {
    struct Player {
        std::string id;
        std::vector<std::string> words;  // None: plays no game
        int score = 0;
        std::string name;
    };
    // Real games of the Turkish game 0: the first player finds more words than the second.
    const std::vector<std::string> words = test_support::wordsOfGame("tr", 0, 3);
    ASSERT_EQ(words.size(), 3u);
    std::vector<Player> players = {{newPlayer(), words, 0, ""}, {newPlayer(), {words[2]}, 0, ""}, {newPlayer(), {}, 0, ""}};
    for (Player& p : players) p.name = registeredName(p.id);

    ASSERT_TRUE(generic("game/getActiveGame", GameManager::GET)) << last.json.dump();
    const std::string gameId = last.json["gameInfo"].value("gameId", "");
    const auto left = decimalText(last.json["gameInfo"].value("timeLeft", json()));
    ASSERT_EQ(gameId, "0") << last.json.dump();
    ASSERT_EQ(left, kSecondsToEnd) << last.json.dump();
    // Paused and back while the game runs: it goes on with the server's time.
    EXPECT_TRUE(resumes(gameId));
    EXPECT_EQ(gm.session.timeLeft, *left);

    for (Player& p : players) {
        if (p.words.empty()) continue;
        SCOPED_TRACE(p.id);
        const json log = test_support::playedLog(p.id, "tr", 0, p.words);
        p.score = test_support::logScore(log);
        ASSERT_TRUE(sendLog(log));
        ASSERT_TRUE(finish(p.id, p.score, gameId)) << last.json.dump() << " " << last.code;
        EXPECT_TRUE(decimalText(last.json.value("onlineUsers", json()))) << last.json.dump();
    }
    // A score for a game still to come is refused.
    EXPECT_FALSE(finish(players[0].id, 10, "1"));
    EXPECT_TRUE(last.json.contains("errorCode")) << last.json.dump();

    // The ranking is made when the score window closes.
    server->advanceClock((kSecondsToEnd + kWindowSeconds) * 1000 + 100);
    form = {{"gameId", gameId}};
    ASSERT_TRUE(generic("game/scores", GameManager::POST)) << last.json.dump() << " " << last.code;
    const json& scores = last.json.at("scores");
    ASSERT_EQ(scores.size(), 2u) << last.json.dump();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(decimalText(scores[i].at("pos")), static_cast<int>(i) + 1);
        EXPECT_EQ(scores[i].at("userName"), players[i].name);
        EXPECT_EQ(decimalText(scores[i].at("score")), players[i].score);
    }
    // Seconds until the next game ends: it starts 30 s after this one.
    const auto nextEnd = decimalText(last.json.at("timeLeft"));
    ASSERT_TRUE(nextEnd) << last.json.dump();
    EXPECT_GT(*nextEnd, 150);
    // The client finds the player's place in the list by name.
    GameManager::scoresArray = last.json;
    LoginManager::userNameText = players[1].name;
    GameManager::rank = 0;
    gm.realRank();
    EXPECT_EQ(GameManager::rank, 2);

    // The next game has not started; a resume into the ended game goes back.
    ASSERT_TRUE(generic("game/getActiveGame", GameManager::GET));
    EXPECT_EQ(last.json["gameInfo"].value("gameId", ""), "1");
    EXPECT_GT(decimalText(last.json["gameInfo"].value("timeLeft", json())).value_or(0), 150);
    EXPECT_FALSE(resumes(gameId));

    ASSERT_GT(players[0].score, players[1].score);
    // The profile counts the game.
    LoginManager::userId = players[0].id;
    actAs(players[0].id);
    GameManager::profileInfo = nullptr;
    run(gm.showProfile());
    ASSERT_TRUE(GameManager::profileInfo.is_object()) << "no good reply";
    EXPECT_EQ(intOf(GameManager::profileInfo.value("totalPlayed", json())), 1);
    EXPECT_EQ(intOf(GameManager::profileInfo.value("totalScore", json())), players[0].score);
    EXPECT_EQ(intOf(GameManager::profileInfo.value("topScore", json())), players[0].score);

    // Every period holds the game; the leaderboard routine reads the rank.
    for (const std::string period : {"1", "2", "3", "4"}) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            const Player& p = players[i];
            SCOPED_TRACE("period " + period + ", " + p.id);
            LoginManager::userId = p.id;
            actAs(p.id);
            GameManager::scoresArray = nullptr;
            run(gm.showAllScores(period, false));
            const json& board = GameManager::scoresArray;
            ASSERT_TRUE(board.is_object()) << "no good reply";
            const json& top = board.at("scores");
            ASSERT_EQ(top.size(), 2u) << board.dump();
            EXPECT_EQ(top[0].at("userName"), players[0].name);
            EXPECT_EQ(decimalText(top[1].at("score")), players[1].score);
            EXPECT_TRUE(decimalText(board.at("rank")) && decimalText(board.at("rankScore"))) << board.dump();
            if (p.score > 0) {
                EXPECT_EQ(GameManager::rank, static_cast<int>(i) + 1);
                EXPECT_EQ(GameManager::scoreTableScore, p.score);
            } else {
                EXPECT_EQ(GameManager::rank, -1);
            }
        }
    }
}

} // namespace
