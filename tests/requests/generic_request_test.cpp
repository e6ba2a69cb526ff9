// The game controller's request: its tries, the reply it hands back, its analytics events
// and the loading overlay, against the local test server.
#include "game_flow/game_manager.h"

#include "game_core/loading_manager.h"
#include "platform/services.h"
#include "requests/http_req.h"
#include "support.h"
#include "test_http_server.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_request;
using nlohmann::json;

namespace {

// Values of one parameter over the "request" events, in order.
std::vector<json> requestParams(const std::string& key) {
    std::vector<json> out;
    // Events without the key are skipped, so the size of the result counts the events that carry
    // it, and a test can compare that count with its tries.
    for (const json& ev : engine::analytics().events())
        if (ev.value("event", "") == "request" && ev["params"].contains(key)) out.push_back(ev["params"][key]);
    return out;
}

// Answers the n-th request with the n-th answer, the last one from then on.
TestHttpServer::Handler inTurn(std::vector<Answer> answers) {
    // The count is behind a shared pointer, so copies of the handler go on with one sequence
    // instead of each starting again at the first answer.
    auto n = std::make_shared<std::atomic<std::size_t>>(0);
    // fetch_add returns the count before the increase: with two answers, three requests get index
    // 0, 1 and then 1 again. The list must hold at least one answer, because size() - 1 is
    // unsigned.
    return [answers, n](const Received&) { return answers[std::min(n->fetch_add(1), answers.size() - 1)]; };
}

class GenericRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        initPlatform();
        buildRequestChannel(nullptr);
        // The tests write their address and limits through this pointer. A fatal failure here
        // keeps the test body from running.
        ASSERT_TRUE(HttpReq::req);
        host = makeHost();
        // The event log is reached through a global accessor, so events left by an earlier test
        // would otherwise be counted in this one.
        engine::analytics().clear();
    }

    // Everything the routine needs comes in as a parameter, which the coroutine frame keeps across
    // its suspensions. The controller and the reply are only pointed at, so they must live until
    // the routine has ended.
    static engine::Routine go(GameManager* gm, std::string action, FormFields form, GameManager::RequestTypes type,
                              bool hasLoading, int maxTry, Reply* out) {
        *out = co_await gm->request(std::move(action), std::move(form), type, hasLoading, maxTry);
    }
    // Points the shared carrier at the server and runs the request to its end.
    void run(const TestHttpServer& server, std::string action, GameManager::RequestTypes type, bool hasLoading,
             int maxTry, FormFields form = {}) {
        // The address ends with "r=" and the action is put right behind it, which gives targets
        // such as "/tr/index.php?r=game/getActiveGame".
        HttpReq::req->apiLink = server.base() + "tr/index.php?r=";
        host->startRoutine("request", go(&gm, std::move(action), std::move(form), type, hasLoading, maxTry, &got));
        // A failed ASSERT leaves this helper only, not the test that called it, so the checks
        // after a run still execute and may see the reply of the run before.
        ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("request"); }));
    }

    engine::Engine e;
    // Standing alone: the request needs nothing else of the controller.
    GameManager gm;
    // Written through the pointer given to the routine when its request returns, so it is valid
    // only after the routine has ended. Rows of one table share it, each overwriting the last.
    Reply got;
    Host* host = nullptr;
};

// Two limits meet here: maxTry is the argument of the request, carrierMaxTry is set on the shared
// carrier. With 2 and 3, both tries are logged as "timeout" and the carrier's last try is never
// reached. With 2 and 2, the second try is also the carrier's last, so it is logged as "error" and
// its code is handed back.
TEST_F(GenericRequestTest, TimeoutsAreRetriedUntilTheCarriersLastTry) {
    struct Case {
        const char* name;
        int maxTry;
        int carrierMaxTry;
        std::size_t timeouts;
        std::size_t errors;
        int stCode;
    };
    const Case cases[] = {
        {"two time-outs with two tries leave no reply, no code and no error", 2, 3, 2, 0, kCodeNoResponse},
        {"a time-out on the carrier's last try is an error", 2, 2, 1, 1, kCodeTimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::analytics().clear();
        // A new server for each row, so received() starts empty and counts the tries of that row
        // alone.
        TestHttpServer server(TestHttpServer::always(Answer::silent()));
        HttpReq::req->timeoutLimit = 1;
        // The carrier is shared by the rows and keeps its settings, so the limit is set again for
        // each of them.
        HttpReq::req->maxTry = c.carrierMaxTry;
        run(server, "game/getActiveGame", GameManager::GET, false, c.maxTry);
        EXPECT_TRUE(got.json.is_null());
        EXPECT_EQ(got.code, c.stCode);
        // The number of requests follows the argument, not the carrier: the first row sends 2
        // although the carrier would allow 3.
        EXPECT_EQ(server.received().size(), static_cast<std::size_t>(c.maxTry));
        const auto types = requestParams("error_type");
        EXPECT_EQ(std::count(types.begin(), types.end(), json("timeout")), static_cast<long>(c.timeouts));
        EXPECT_EQ(std::count(types.begin(), types.end(), json("error")), static_cast<long>(c.errors));
        // Only an "error" event carries a code. The first row logs two time-outs and therefore no
        // error_code at all.
        EXPECT_EQ(requestParams("error_code").size(), c.errors);
    }
}

TEST_F(GenericRequestTest, TriesGoOnUntilAJsonReplyArrives) {
    const json ok = {{"okMessage", "1"}};
    const json notFound = {{"errorCode", "EB9"}, {"errorMessage", "unknown route"}};
    // tries is what the server must have received, stCode the code of the last try, and errorCodes
    // one entry for each failed try in the order they happened.
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        int maxTry;
        std::size_t tries;
        json reply;
        int stCode;
        std::vector<json> errorCodes;
    };
    // An empty 200 is no reply, yet it is not logged as an error either, so its errorCodes stay
    // empty. A hang-up is logged with code 0, three times when three tries are used up. The 502
    // page has a body, but it is not JSON, so the request goes on to the second answer. A nullptr
    // reply stands for a null JSON value, meaning that nothing usable arrived.
    const std::vector<Case> cases = {
        {"an empty body with one try leaves no reply", {Answer::reply(200, "")}, 1, 1, nullptr, 200, {}},
        {"an empty body is tried again", {Answer::reply(200, ""), Answer::reply(200, ok.dump())}, 3, 2, ok, 200, {}},
        {"404 with a body ends the tries", {Answer::reply(404, notFound.dump())}, 3, 1, notFound, 404, {404}},
        {"hang-ups use every try", {Answer::hangup()}, 3, 3, nullptr, 0, {0, 0, 0}},
        {"an error page, then a reply", {Answer::reply(502, "<html/>"), Answer::reply(200, ok.dump())}, 2, 2, ok,
         200, {502}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::analytics().clear();
        TestHttpServer server(inTurn(c.answers));
        run(server, "game/scores", GameManager::POST, false, c.maxTry);
        EXPECT_EQ(server.received().size(), c.tries);
        EXPECT_EQ(got.json, c.reply);
        EXPECT_EQ(got.code, c.stCode);
        EXPECT_EQ(requestParams("error_code"), c.errorCodes);
        // As many types as codes: no try in this table may be logged as a mere time-out, which
        // would add a type without a code.
        EXPECT_EQ(requestParams("error_type").size(), c.errorCodes.size());
        // Every routine ends with its action and its duration.
        EXPECT_EQ(requestParams("action"), std::vector<json>{"game/scores"});
        // One duration even for the row with three tries, so it is reported once for the whole
        // request and not for each try. The size is asserted first because time[0] is read below.
        const auto time = requestParams("time");
        ASSERT_EQ(time.size(), 1u);
        EXPECT_TRUE(time[0].is_number());
        EXPECT_GE(time[0].get<double>(), 0.0);
    }
}

TEST_F(GenericRequestTest, GetSendsNoForm) {
    TestHttpServer server(TestHttpServer::always(Answer::reply(200, R"({"gameInfo":{"gameId":"7"}})")));
    const FormFields form{{"userId", "u1"}};
    // The same form goes into both calls, since run takes it by value. The GET has to drop it and
    // the POST has to send it.
    run(server, "game/getActiveGame", GameManager::GET, false, 1, form);
    EXPECT_EQ(got.json["gameInfo"]["gameId"], "7");
    run(server, "game/finish", GameManager::POST, false, 1, form);

    // From here on this local hides the fixture's reply of the same name: got now means the
    // requests the server received, in order of arrival.
    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].target, "/tr/index.php?r=game/getActiveGame");
    EXPECT_EQ(got[0].body, "");
    EXPECT_EQ(got[1].method, "POST");
    // A separate channel encodes the same fields to give the expected body. This holds only while
    // equal forms encode to equal text.
    RequestChannel expect;
    expect.dic = form;
    EXPECT_EQ(got[1].body, expect.dicToForm());
}

TEST_F(GenericRequestTest, LoadingOverlayCoversTheRequest) {
    engine::Object* root = engine::Object::create("Loading");
    engine::Object* panel = engine::Object::create("LoadingPanel", root);
    panel->setActive(false);
    auto* loading = root->addComponent<LoadingManager>();
    root->addComponent<LoadingOverlay>()->loadingPanel = panel;
    // The last value delays the reply, so the request is still open when the overlay is checked
    // for the first time.
    TestHttpServer server(TestHttpServer::always({Answer::Kind::Reply, 200, "{}", 0.2}));
    HttpReq::req->apiLink = server.base() + "tr/index.php?r=";

    // The routine is started directly because run would return only after its end. The two checks
    // that follow run without a frame in between, so the overlay must be up by the time
    // startRoutine returns.
    host->startRoutine("request", go(&gm, "profile/getUser", {}, GameManager::POST, true, 1, &got));
    EXPECT_TRUE(loading->isEnabled);
    EXPECT_TRUE(panel->activeSelf());
    ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("request"); }));
    EXPECT_FALSE(loading->isEnabled);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(got.json, json::object());
}

} // namespace

namespace {

// Requests that hand back their reply: each on a carrier of its own, so two that overlap
// keep their forms and their replies apart, and none needs the game controller.
TEST_F(GenericRequestTest, OverlappingRequestsKeepTheirFormsAndReplies) {
    TestHttpServer server([](const Received& r) {
        const bool slow = r.target.find("r=slow") != std::string::npos;
        return Answer{Answer::Kind::Reply, 200, slow ? R"({"route":"slow"})" : R"({"route":"fast"})", slow ? 0.3 : 0};
    });
    HttpReq::req->apiLink = server.base() + "tr/index.php?r=";
    // The lambda captures nothing and takes its values as parameters, because captures would live
    // in the lambda object and not in the coroutine frame. Its name hides the shared ask helper
    // within this test.
    auto ask = [](std::string route, FormFields form, Reply* out) -> engine::Routine {
        *out = co_await sendRequest(std::move(route), std::move(form));
    };
    Reply slow, fast;
    const FormFields slowForm{{"userId", "u1"}};
    const FormFields fastForm{{"userId", "u2"}, {"score", "250"}};
    // The slow request starts first and is answered last, so a form or reply shared by the two
    // would show up as a wrong route or body.
    host->startRoutine("slow", ask("slow", slowForm, &slow));
    host->startRoutine("fast", ask("fast", fastForm, &fast));
    ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("slow") && !host->isRoutineRunning("fast"); }));

    EXPECT_TRUE(slow.good());
    EXPECT_EQ(slow.json, json({{"route", "slow"}}));
    EXPECT_EQ(fast.json, json({{"route", "fast"}}));
    EXPECT_EQ(fast.code, 200);
    RequestChannel expect;
    std::vector<std::string> bodies;
    // The order in which overlapping requests arrive is not fixed, so each expected body is
    // searched for in the list instead of being taken by index.
    for (const Received& r : server.received()) bodies.push_back(r.body);
    expect.dic = slowForm;
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), expect.dicToForm()), bodies.end());
    expect.dic = fastForm;
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), expect.dicToForm()), bodies.end());
    // The shared carrier's form is left alone.
    EXPECT_TRUE(HttpReq::req->dic.empty());
}

// The controller's request hands an error reply back as it came.
TEST_F(GenericRequestTest, TheControllersRequestHandsBackAnErrorReply) {
    TestHttpServer server(TestHttpServer::always(Answer::reply(404, R"({"errorCode":"EX"})")));
    HttpReq::req->apiLink = server.base() + "tr/index.php?r=";
    auto ask = [](GameManager* gm, Reply* out) -> engine::Routine {
        FormFields form{{"userId", "u1"}};
        *out = co_await gm->request("profile/getUser", std::move(form), GameManager::POST, false, 3);
    };
    host->startRoutine("ask", ask(&gm, &got));
    ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("ask"); }));
    EXPECT_FALSE(got.good());
    EXPECT_EQ(got.code, 404);
    // A list holding one pair with a string first is read by the JSON library as an object, here
    // {"errorCode":"EX"}, and not as an array.
    EXPECT_EQ(got.json, json({{"errorCode", "EX"}}));
    EXPECT_EQ(server.received().size(), 1u) << "a reply with a body ends the tries";
}

} // namespace

namespace {

// The accounts' own tries: how they end and what they hand back, so that a refusal never
// reads as a success.
TEST_F(GenericRequestTest, OwnTriesEndOnASuccessOrOnAnyReply) {
    const json ok = {{"userInfo", {{"userName", "A"}}}};
    const json refused = {{"errorCode", "EP4"}};
    struct Case {
        const char* name;
        TryUntil until;
        std::vector<Answer> answers;
        std::size_t tries;
        json reply;
        bool succeeded;
    };
    // The last answer repeats, so the second row gets 400 three times and keeps the refusal. In
    // the third row two hang-ups follow the 400 and leave null. In the fourth the later tries end
    // with status 200 but an empty body: the refusal stays and succeeded() is false, although the
    // last status was good.
    const std::vector<Case> cases = {
        {"an error reply is tried again until a success", TryUntil::SuccessReply,
         {Answer::reply(400, refused.dump()), Answer::reply(200, ok.dump())}, 2, ok, true},
        {"an error reply is kept when no success comes", TryUntil::SuccessReply,
         {Answer::reply(400, refused.dump())}, 3, refused, false},
        {"a try without a reply clears the kept error", TryUntil::SuccessReply,
         {Answer::reply(400, refused.dump()), Answer::hangup()}, 3, nullptr, false},
        {"an empty success after an error is still the error", TryUntil::SuccessReply,
         {Answer::reply(400, refused.dump()), Answer::reply(200, "")}, 3, refused, false},
        {"any reply ends the tries", TryUntil::AnyReply, {Answer::reply(400, refused.dump())}, 1, refused, false},
    };
    // The rows that expect 3 tries rest on this limit, since the ask call passes none of its own.
    HttpReq::req->maxTry = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server(inTurn(c.answers));
        HttpReq::req->apiLink = server.base() + "tr/index.php?r=";
        Reply reply;
        host->startRoutine("ask", ask("profile/updateUser", {{"userId", "u1"}}, {.until = c.until}, &reply));
        ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("ask"); }));
        EXPECT_EQ(server.received().size(), c.tries);
        EXPECT_EQ(reply.json, c.reply);
        EXPECT_EQ(reply.succeeded(), c.succeeded);
    }
}

} // namespace
