// The online game's routines on the real game controller against a local server's
// scripted answers: joining or waiting, a resume in the last seconds, the score sending
// with its failures, the result's countdown, late replies at a round's boundary, and a
// pause across the end of a game.
#include "screens/shell_fixture.h"

#include "platform/share_sheet.h"
#include "requests/test_http_server.h"
#include "requests/http_req.h"
#include "sec/sec.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using nlohmann::json;
using shelltest::Shell;
using testing_request::Answer;
using testing_request::Received;
using testing_request::TestHttpServer;

namespace {

// The one passphrase both sides use: SetUp() writes it into the settings the program loads, and
// form() derives from it the key that opens the received bodies. If the two differed, form() would
// give null for each request and the comparisons of sent fields would fail.
constexpr const char* kPassphrase = "onlineTest#3";

// The route of a request to the entry script, or the path of any other.
std::string routeOf(const Received& r) {
    // Keeps everything after the first "r=": "/index.php?r=game/finish" gives "game/finish". The
    // word log's address has no "r=", so it comes back whole as "/log/words", and scripts for it
    // have to be registered with the leading slash.
    const auto at = r.target.find("r=");
    return at == std::string::npos ? r.target : r.target.substr(at + 2);
}

// Builds the reply of game/getActiveGame. The time goes out as decimal text, so 150 becomes "150",
// and the letters under "data" are the ones a joined game shows as its queueString. wordInfo is an
// array holding one word object.
std::string activeGame(const std::string& id, int timeLeft) {
    return json{{"gameInfo", {{"gameId", id}, {"timeLeft", std::to_string(timeLeft)}, {"data", "KALEMOZ"}}},
                {"wordInfo", json::array({{{"kelime", "ikiz"}, {"anlam", "twin"}, {"baslikTur", "isim"}}})}}
        .dump();
}

// A server whose answers a test scripts route by route; routes without a script fail.
class Script {
public:
    using Handler = std::function<Answer(const Received&)>;
    Script()
        : server_([this](const Received& r) {
              Handler h;
              {
                  // The lock covers only the lookup; the handler is copied out and runs after the
                  // lock is released. A handler that holds its answer back for seconds therefore
                  // blocks neither on() nor requests for other routes, and replacing a route does
                  // not destroy a handler that is still running.
                  std::lock_guard lock(m_);
                  auto it = routes_.find(routeOf(r));
                  if (it != routes_.end()) h = it->second;
              }
              return h ? h(r) : Answer::reply(404, R"({"errorCode":"EB9"})");
          }) {}
    // Replaces what the route had before, from the next request on. Tests that loop over cases
    // rely on this to give each case its own answers on the same server.
    void on(const std::string& route, Handler h) {
        std::lock_guard lock(m_);
        routes_[route] = std::move(h);
    }
    void on(const std::string& route, Answer a) {
        // Keeps a copy of the answer, so the caller's object may go away, and gives that same
        // answer to every request until the route is scripted anew.
        on(route, [a](const Received&) { return a; });
    }
    // Copies the requests of one route, in the order the server lists them. The list keeps growing
    // through a test, also across the cases of a loop, so a test that wants one case's requests
    // compares sizes before and after.
    [[nodiscard]] std::vector<Received> received(const std::string& route) const {
        std::vector<Received> out;
        for (auto& r : server_.received())
            if (routeOf(r) == route) out.push_back(r);
        return out;
    }
    [[nodiscard]] std::string base() const { return server_.base(); }
    // Set by a handler while it holds its answer back on purpose.
    std::atomic<bool> holding{false};

private:
    // Guards routes_, which the test writes through on() while the server's handler looks routes
    // up.
    mutable std::mutex m_;
    std::map<std::string, Handler> routes_;
    // Declared last so that it is built after the mutex and the route table its handler uses, and
    // destroyed before them.
    TestHttpServer server_;
};

// Gives each test its own settings, scripted server and shell with a live request channel. Tests
// script the routes, put the controller into a state with enter(), then let game time run through
// play() or playUntil(); both go through step(), which keeps the server's real time apart from the
// game's.
class OnlineFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings of our own: the word log goes to the local server as well.
        dir_ = shelltest::tempDir("online");
        std::ifstream in(std::string(QOR_RESOURCES_DIR) + "/deployment.json");
        json settings = json::parse(in);
        settings["requestPassphrase"] = kPassphrase;
        settings["client"]["wordLogAddress"] = script_.base() + "log/words";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before init() below reads it.
        std::ofstream(dir_ / "deployment.json") << settings.dump();
        engine::PlatformSettings s;
        s.configFile = (dir_ / "deployment.json").string();
        s.dataDir = (dir_ / "data").string();
        s.systemLanguage = "en";
        // An empty result means success. A fatal failure here keeps the test body from running
        // with a platform that was not set up.
        ASSERT_FALSE(engine::platform().init(s).has_value());
        engine::prefs().open("");

        shell_ = std::make_unique<Shell>();
        shell_->e.beginBatch();
        buildRequestChannel(nullptr);
        shell_->e.endBatch();
        // Needs buildRequestChannel() to have run, since that is what puts HttpReq::req in place.
        // The link ends in "r=" so that the route is simply appended, and routeOf() cuts it off
        // again at the same mark.
        HttpReq::req->apiLink = script_.base() + "index.php?r=";
        shell_->frames(1);
        // This id is expected back in the finish form and in the word log, and the name below is
        // the one the player's row carries in the ranking.
        LoginManager::userId = "user-7";
        LoginManager::userNameText = "Ayşe";
    }

    // Game time runs on frame by frame. An answer the local server gives at once takes no
    // game time, however busy the machine: the frame waits for it (a bounded while). Only
    // an answer a test holds back lets game time run meanwhile.
    void play(float seconds) {
        // Rounds to the nearest whole number of frames; plain truncation could drop a frame when
        // the division lands just under an integer.
        const int n = static_cast<int>(seconds / shelltest::kDt + 0.5f);
        for (int i = 0; i < n; ++i) step();
    }
    // The limit is in game seconds, not real ones. The condition is tested before each frame, so
    // nothing is played if it already holds, and once more at the end, so a condition met by the
    // very last frame still counts.
    bool playUntil(const std::function<bool()>& done, float limit) {
        for (int i = 0; i < static_cast<int>(limit / shelltest::kDt) && !done(); ++i) step();
        return done();
    }
    void step() {
        // A real-time bound for one frame: an answer that never comes delays the frame by 20 s at
        // most, after which the game goes on and the test's own limit decides.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polling here completes requests without a frame, so game time stands still meanwhile.
        // The loop gives up as soon as a handler sets holding, which it may do while this loop is
        // already waiting.
        while (engine::webRequestsInFlight() > 0 && !script_.holding && std::chrono::steady_clock::now() < until) {
            engine::pollWebRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Still in flight means the answer is held back or the bound has passed. The short sleep
        // gives the server real time to work while frames go by.
        if (engine::webRequestsInFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        shell_->frames(1);
    }
    // Game time as the frames advance it, so differences between two calls measure waits
    // independently of the machine's speed.
    [[nodiscard]] double now() const { return shell_->e.time().time; }

    // Only asks for the state: isInit tells the controller to run the state's entry, which happens
    // in a later frame. currentMenu is left alone, so tests set it themselves where the starting
    // screen matters.
    static void enter(GameManager::GameStates s) {
        GameManager::gameState = s;
        GameManager::isInit = true;
    }
    // Gives a null value when the body cannot be decoded. Comparing that with an expected object
    // fails as an ordinary test failure.
    [[nodiscard]] static json form(const Received& r) {
        const DecodedForm f = decodeForm(r.body, formKey(kPassphrase));
        return f ? f.fields : json();
    }

    // The score sending from its start, with a game of id g5 scored 600.
    void sendScore() {
        GameManager::Instance->session.gameId = "g5";
        GameManager::Instance->session.score = 600;
        // rank and the flag below are static and would otherwise carry the previous case's result
        // into this one.
        GameManager::rank = 0;
        GameManager::isEstimadedRank = false;
        GameManager::Instance->session.writtenWords.words = {};
        // The words are out of order on purpose, 10, 40.5 and 22 points, so that "KALEM" comes
        // first only if the sorting below works. They add up to 72.5, not 600: the score is set on
        // its own, and it is the score that the finish form carries.
        for (auto [w, pts] : {std::pair{"AB", 10.f}, {"KALEM", 40.5f}, {"OZ", 22.f}}) {
            WordInfo info;
            info.kelime = w;
            info.accepted = true;
            info.pts = pts;
            GameManager::Instance->session.writtenWords.words.push_back(info);
        }
        GameManager::Instance->sortWordsByPoints();
        shell_->mtm->currentMenu = GameManager::SEND_SCORE;
        enter(GameManager::SEND_SCORE);
    }

    std::filesystem::path dir_;
    // Declared before shell_, so the shell and its requests are gone before the server is
    // destroyed.
    Script script_;
    std::unique_ptr<Shell> shell_;
};

// The cases follow one clock: a game is played for 150 s, and a larger timeLeft means it has not
// begun. With 200 the wait is 200 - 150 = 50 s. With 15 the running game is too short to join, so
// the wait is those 15 s and 30 s of break, 45 s. The second request comes 20 s before the start,
// at 50 - 20 = 30 s and 45 - 20 = 25 s, and its reply then says 170.
TEST_F(OnlineFlow, JoinsTheRunningGameOrWaitsForTheNext) {
    struct Case {
        const char* name;
        int timeLeft;
        // Expected:
        GameManager::GameStates next;
        float waitForGameTime;
        float refetchAt;   // seconds in the waiting room
        int refetchTimeLeft;
    } cases[] = {
        {"150: no wait, the refetch at once", 150, GameManager::WAIT_FOR_GAME, 0, 0, 150},
        {"200: a 50 s wait, the refetch after 30 s", 200, GameManager::WAIT_FOR_GAME, 50, 30, 170},
        {"16: joins with 16 s", 16, GameManager::GAME, 0, 0, 0},
        {"15: waits 45 s for the next game", 15, GameManager::WAIT_FOR_GAME, 45, 25, 170},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised by the server's handler and read by the test's condition, hence atomic. The first
        // request gets the case's own game and later ones get "g2", which is how the test tells a
        // refetched game from the first.
        std::atomic<int> asked{0};
        script_.on("game/getActiveGame", [&](const Received&) {
            return Answer::reply(200, ++asked == 1 ? activeGame("g1", c.timeLeft) : activeGame("g2", c.refetchTimeLeft));
        });
        // The previous case ended inside a game, so each one is put back to the main menu before
        // loading starts.
        GameManager::gameState = GameManager::MAIN_MENU;
        shell_->mtm->currentMenu = GameManager::MAIN_MENU;
        enter(GameManager::GAME_LOADING);
        ASSERT_TRUE(playUntil([] { return GameManager::gameState != GameManager::GAME_LOADING; }, 5));
        const double entered = now();
        EXPECT_EQ(GameManager::gameState, c.next);
        EXPECT_EQ(GameManager::Instance->session.gameMode, GameModes::MULTI);
        EXPECT_EQ(shell_->mtm->currentMenu, c.next);
        if (c.next == GameManager::GAME) {
            // Exact, because playUntil() stops right after the frame that changed the state,
            // before the game's clock has taken anything off.
            EXPECT_EQ(GameManager::Instance->session.timeLeft, c.timeLeft);
            EXPECT_EQ(GameManager::Instance->session.queueString, "KALEMOZ");
        } else {
            EXPECT_FLOAT_EQ(GameManager::waitForGameTime, c.waitForGameTime);
            // Counts requests as they reach the server. step() waits for such answers without game
            // time, so the moment measured below is that of the asking.
            ASSERT_TRUE(playUntil([&] { return asked == 2; }, c.refetchAt + 5));
            EXPECT_NEAR(now() - entered, c.refetchAt, 0.15);
            ASSERT_TRUE(playUntil([] { return GameManager::gameState == GameManager::GAME; }, 60));
            EXPECT_NEAR(now() - entered, c.waitForGameTime, 0.15);
            // The refetched 170 less the 20 s still waited gives a full game of 150 s. For the
            // first case the refetch already says 150 and nothing is waited.
            EXPECT_EQ(GameManager::Instance->session.timeLeft, 150);
            EXPECT_EQ(GameManager::Instance->session.gameId, "g2");
        }
        // The game just joined would otherwise play on into the next case.
        shell_->gm->stopRoutine("playGame");
        shell_->settle();
    }
}

// The session's clock stands near 150 when the pause comes and the server then says 8, so the
// clock jumps over the point where the last seconds would normally be noticed. The flag has to
// come from the resume itself; the check before the pause shows it was not set already.
TEST_F(OnlineFlow, ResumeWith8SecondsLeftFlagsTheLastSecondsAtOnce) {
    script_.on("game/getActiveGame", Answer::reply(200, activeGame("g7", 8)));
    GameManager::Instance->session.gameId = "g7";
    GameManager::Instance->session.timeLeft = 150;
    shell_->mtm->currentMenu = GameManager::GAME;
    enter(GameManager::GAME);
    play(1);
    EXPECT_FALSE(GameManager::Instance->session.isLastSeconds);
    shell_->e.applicationPause(true);
    shell_->e.applicationPause(false);
    // The answer to the resume is handled by this routine, so the session's values mean something
    // only after it has ended.
    ASSERT_TRUE(playUntil([&] { return !shell_->gm->isRoutineRunning("onApplicationPause"); }, 5));
    EXPECT_EQ(GameManager::Instance->session.timeLeft, 8);
    EXPECT_TRUE(GameManager::Instance->session.isLastSeconds);
    EXPECT_EQ(GameManager::gameState, GameManager::GAME);
}

// Without a row for the player the rank is worked out from the others: 600 falls between 900 and
// 500, which makes 2. With a row it is the row's position, also 2. Since both ways give the same
// number, only the estimated flag tells them apart.
TEST_F(OnlineFlow, ScoreSendingTellsTheRankOrWhyNot) {
    const json bots = json::array({{{"pos", "1"}, {"userName", "bot-Ada"}, {"score", "900"}},
                                   {{"pos", "2"}, {"userName", "bot-Cem"}, {"score", "500"}},
                                   {{"pos", "3"}, {"userName", "bot-Nil"}, {"score", "100"}}});
    json withPlayer = bots;
    // Put in after the 900 so that the rows stay in falling order of score: 900, 600, 500, 100.
    withPlayer.insert(withPlayer.begin() + 1, json::object({{"pos", "2"}, {"userName", "Ayşe"}, {"score", "600"}}));
    const Answer closed = Answer::reply(409, R"({"errorCode":"EG1","errorMessage":"the game's scores are closed"})");
    struct Case {
        const char* name;
        Answer finish;
        Answer scores;
        // Expected:
        GameManager::GameStates next;
        const char* toast;   // none: no message
        int rank;
        bool estimated;
    } cases[] = {
        {"finish refused, scores good: the message and an estimated rank", closed,
         Answer::reply(200, json{{"scores", bots}, {"timeLeft", "165"}}.dump()), GameManager::SHOW_GAME_SCORES,
         "popup_message_score_cannot_send", 2, true},
        {"finish refused though the ranking holds the score: the real rank", closed,
         Answer::reply(200, json{{"scores", withPlayer}, {"timeLeft", "165"}}.dump()), GameManager::SHOW_GAME_SCORES,
         "popup_message_score_cannot_send", 2, false},
        {"both good: the real rank", Answer::reply(200, R"({"okMessage":"score recorded","onlineUsers":"42"})"),
         Answer::reply(200, json{{"scores", withPlayer}, {"timeLeft", "165"}}.dump()), GameManager::SHOW_GAME_SCORES,
         nullptr, 2, false},
        {"no ranking: back to the main menu", Answer::reply(200, R"({"okMessage":"score recorded","onlineUsers":"42"})"),
         Answer::reply(503, R"({"errorCode":"EG4"})"), GameManager::MAIN_MENU, "popup_message_score_table_cannot_receive",
         0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's list runs on across the cases, so the counts before each one are needed to
        // see what this case added.
        const std::size_t finishesBefore = script_.received("game/finish").size();
        const std::size_t logsBefore = script_.received("/log/words").size();
        script_.on("game/finish", c.finish);
        script_.on("game/scores", c.scores);
        script_.on("/log/words", Answer::reply(200, R"({"okMessage":"logged"})"));
        engine::analytics().clear();
        sendScore();
        ASSERT_TRUE(playUntil([] { return GameManager::gameState != GameManager::SEND_SCORE; }, 20));
        EXPECT_EQ(GameManager::gameState, c.next);
        // With no toast expected nothing is checked, as the last toast may still be an earlier
        // case's.
        if (c.toast) {
            EXPECT_EQ(shell_->lastToast(), LocalizationManager::localized(c.toast));
        }
        EXPECT_EQ(GameManager::rank, c.rank);
        EXPECT_EQ(GameManager::isEstimadedRank, c.estimated);
        if (c.next == GameManager::SHOW_GAME_SCORES) {
            EXPECT_NEAR(shell_->gm->timeSinceLevelLoad, 15, 0.05) << "the result comes 15 s after the screen";
            // The 165 s were true when asked; 5 s later 160 are left, and 150 of those are the
            // next game itself, so 10 s remain until it begins.
            EXPECT_NEAR(GameManager::showScoreWaitTime, 165 - 5 - 150, 0.1) << "asked at 10 s, shown at 15 s";
            // An estimate adds no row for the player: the three bots stay three, while a ranking
            // that holds the player has four.
            EXPECT_EQ(GameManager::scoresArray["scores"].size(), c.estimated ? 3u : 4u);
        }

        const auto finishes = script_.received("game/finish");
        // Fatal on a mismatch, which also keeps back() below from being called on an empty list.
        ASSERT_EQ(finishes.size(), finishesBefore + 1) << "a refusal is an answer: not tried again";
        const json sent = form(finishes.back());
        EXPECT_EQ(sent, (json{{"userId", "user-7"}, {"score", "600"}, {"gameId", "g5"}}));
        EXPECT_EQ(form(script_.received("game/scores").back()), (json{{"gameId", "g5"}}));

        // The word log: its header members in order, the words best first.
        ASSERT_TRUE(playUntil([&] { return script_.received("/log/words").size() > logsBefore; }, 6));
        // The log travels inside the encoded form as one field, "data", whose value is itself JSON
        // text and has to be parsed a second time.
        const json data = form(script_.received("/log/words").back());
        ASSERT_TRUE(data.contains("data"));
        // ordered_json keeps the members as they were written. The plain json type sorts its keys,
        // so the order check below would say nothing about what was sent.
        const auto log = nlohmann::ordered_json::parse(data["data"].get<std::string>());
        std::vector<std::string> members;
        for (auto it = log.begin(); it != log.end(); ++it) members.push_back(it.key());
        EXPECT_EQ(members, (std::vector<std::string>{"user_id", "game_id", "app_version", "lang", "dic_version", "words"}));
        EXPECT_EQ(log["user_id"], "user-7");
        EXPECT_EQ(log["game_id"], "g5");
        EXPECT_EQ(log["lang"], "en");
        EXPECT_EQ(log["words"][0]["kelime"], "KALEM");
        // The result's routine would count down and start the next game in the middle of the
        // following case.
        shell_->gm->stopRoutine("showScores");
        enter(GameManager::MAIN_MENU);
        shell_->settle();
    }
}

TEST_F(OnlineFlow, ResultCountsDownFromTheRankingsTimeLeft) {
    // The ranking is held back until the test lets it go, 12 s after the screen came.
    std::atomic<bool> release{false};
    script_.on("game/finish", Answer::reply(200, R"({"okMessage":"score recorded","onlineUsers":"3"})"));
    script_.on("game/scores", [&](const Received&) {
        // From here step() stops waiting for the answer and lets frames pass. It has to be set
        // before the waiting starts, or game time would stand still instead of reaching 12 s.
        script_.holding = true;
        // Waits for about a minute of real time at most, so the server's handler ends even if the
        // release never comes.
        for (int i = 0; i < 60000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Cleared before the answer leaves, so step() goes back to waiting and the reply's way to
        // the game costs hardly any game time.
        script_.holding = false;
        return Answer::reply(200, R"({"scores":[],"timeLeft":"170"})");
    });
    script_.on("/log/words", Answer::reply(200, "{}"));
    // Agrees with the ranking: 170 s left at 12 s are 167 left when the result appears at 15 s,
    // which is 17 s of waiting and a game of 150.
    script_.on("game/getActiveGame", Answer::reply(200, activeGame("g6", 167)));
    LoginManager::login->shareText = "I made {{score}}! Beat {{score}}?";
    shell_->e.beginBatch();
    auto* sheet = engine::Object::create("Share", shell_->canvas)->addComponent<engine::ShareSheet>();
    sheet->sheet = engine::Object::create("Sheet", &sheet->object());
    // The panel starts closed, so that only share() further down can open it.
    sheet->sheet->setActive(false);
    shell_->e.endBatch();

    sendScore();
    ASSERT_TRUE(playUntil([] { return engine::webRequestsInFlight() > 0 && !GameManager::scoresArray.is_object(); }, 11));
    ASSERT_TRUE(playUntil([&] { return shell_->gm->timeSinceLevelLoad >= 12; }, 13));
    release = true;
    ASSERT_TRUE(playUntil([] { return GameManager::gameState == GameManager::SHOW_GAME_SCORES; }, 10));
    // Tells the moment of the reply from that of the request: counted from the asking at 10 s the
    // result would be 170 - 5 - 150 = 15.
    EXPECT_NEAR(GameManager::showScoreWaitTime, 170 - 3 - 150, 0.1) << "17 s: the reply came at 12 s, the result at 15 s";

    // The result's share text, both placeholders filled.
    shell_->frames(1);
    EXPECT_EQ(sheet->text, "I made 600! Beat 600?");
    // Share pressed and left open: the next game does not start under it.
    sheet->share();
    ASSERT_TRUE(sheet->isOpen());
    // The limit leaves room for the 17 s countdown.
    ASSERT_TRUE(playUntil([] { return GameManager::gameState == GameManager::GAME; }, 25));
    shell_->frames(1);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(GameManager::Instance->session.timeLeft, 150);
    EXPECT_EQ(GameManager::Instance->session.gameId, "g6");
    // The 600 of the finished game must not be carried into the new one.
    EXPECT_EQ(GameManager::Instance->session.score, 0);
}

// The ranking says 140, less than a full game, so the wait comes out below zero: 140 - 5 - 150 =
// -15. The result then leaves almost at once and the next answer of game/getActiveGame decides:
// 139 s are enough to join, 12 s are not, and the wait is 12 + 30 = 42 s.
TEST_F(OnlineFlow, RankingAfterTheNextGameBeganKeepsToTheServersClock) {
    struct Case {
        const char* name;
        int activeTimeLeft;   // the next game's answer at the result
        // Expected:
        GameManager::GameStates next;
        int timeLeft;
        float waitForGameTime;
    } cases[] = {
        {"the next game runs: joined with what it has left", 139, GameManager::GAME, 139, 0},
        {"it ends too soon: the waiting room for the one after", 12, GameManager::WAIT_FOR_GAME, 0, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_.on("game/finish", Answer::reply(200, R"({"okMessage":"score recorded","onlineUsers":"3"})"));
        script_.on("/log/words", Answer::reply(200, "{}"));
        // A ranking measured when the next game had already started.
        script_.on("game/scores", Answer::reply(200, R"({"scores":[],"timeLeft":"140"})"));
        script_.on("game/getActiveGame", Answer::reply(200, activeGame("g9", c.activeTimeLeft)));
        sendScore();
        ASSERT_TRUE(playUntil([] { return GameManager::gameState == GameManager::SHOW_GAME_SCORES; }, 20));
        EXPECT_LT(GameManager::showScoreWaitTime, 0);
        ASSERT_TRUE(playUntil([] { return GameManager::gameState != GameManager::SHOW_GAME_SCORES; }, 5));
        EXPECT_EQ(GameManager::gameState, c.next);
        EXPECT_EQ(shell_->mtm->currentMenu, c.next);
        if (c.next == GameManager::GAME) {
            // A tolerance of one second, as the clock may already have started to run.
            EXPECT_NEAR(GameManager::Instance->session.timeLeft, c.timeLeft, 1);
            EXPECT_EQ(GameManager::Instance->session.gameId, "g9");
        } else {
            EXPECT_NEAR(GameManager::waitForGameTime, c.waitForGameTime, 1);
        }
        // The case may have ended in the game or in the waiting room, so the routines of both are
        // stopped.
        shell_->gm->stopRoutine("playGame");
        shell_->gm->stopRoutine("waitForGame");
        enter(GameManager::MAIN_MENU);
        shell_->settle();
    }
}

// About 10 s of the game are left when the pause begins and 30 s pass during it, so a game clock
// that ran on would reach the end and send a score. On resume the server names "g11" instead of
// "g10", which tells that the player's game is over.
TEST_F(OnlineFlow, PauseAcrossTheEndOfAGameLeavesWithoutAScore) {
    script_.on("game/getActiveGame", Answer::reply(200, activeGame("g11", 176)));
    script_.on("game/finish", Answer::reply(200, R"({"okMessage":"score recorded"})"));
    GameManager::Instance->session.gameId = "g10";
    GameManager::Instance->session.timeLeft = 12;
    shell_->mtm->currentMenu = GameManager::GAME;
    enter(GameManager::GAME);
    play(2);
    shell_->e.applicationPause(true);
    play(30);   // The world goes on; the game does not.
    EXPECT_EQ(GameManager::gameState, GameManager::GAME) << "no end of the game in the background";
    shell_->e.applicationPause(false);
    ASSERT_TRUE(playUntil([&] { return !shell_->gm->isRoutineRunning("onApplicationPause"); }, 5));
    EXPECT_EQ(shell_->lastToast(), LocalizationManager::localized("popup_message_resume_game_finished"));
    // The routine only asks for the main menu; the change itself takes a further frame.
    play(1);
    EXPECT_EQ(GameManager::gameState, GameManager::MAIN_MENU);
    EXPECT_TRUE(script_.received("game/finish").empty()) << "nothing is sent for a game the server has closed";
}

// The last text has two placeholders with nothing between them, which checks that the search goes
// on correctly right behind a replaced one.
TEST(ShareText, EveryPlaceholderGetsTheScore) {
    EXPECT_EQ(GameManager::fillScore("{{score}} and {{score}}", 480), "480 and 480");
    EXPECT_EQ(GameManager::fillScore("no score here", 480), "no score here");
    EXPECT_EQ(GameManager::fillScore("{{score}}{{score}}", 7), "77");
}

} // namespace
