// The carriers against the local test server: the encrypted form, the reading of status
// codes and bodies, time-outs, refused addresses, the base-address choice and the
// per-request objects.
#include "requests/http_req.h"

#include "game_flow/sync_manager.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "support.h"
#include "test_http_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using namespace testing_request;
using nlohmann::json;

namespace {

struct Outcome {
    bool success = false;
    json reply;
    int code = -1;
    int calls = 0;
};

// Sends the carrier's request, waits for it through the frame loop and evaluates it.
Outcome sendAndEvaluate(engine::Engine& e, RequestChannel& c) {
    Host* host = makeHost();
    host->startRoutine("wait", c.waitResponse());
    // Not ASSERT_TRUE, which needs a function returning void. After a minute without an end the
    // failure is noted and the result is read all the same.
    EXPECT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("wait"); }));
    const Reply r = c.result();
    const Outcome o{r.statusOk(), r.json, r.code, 1};
    host->object().destroy();
    return o;
}

// The plain text inside an encrypted form body.
std::string openForm(const std::string& body) {
    EXPECT_EQ(body.rfind("param=", 0), 0u) << body;
    // Undoes the form in reverse: the six characters of param= are cut off, the rest is
    // URL-decoded and then decrypted with the key and IV derived from the passphrase that
    // initPlatform() put in the settings. A step that fails returns a marker text, so the caller's
    // comparison fails and shows which step it was.
    const auto cipher = urlDecode(body.substr(6));
    if (!cipher) return "<not url-encoded>";
    const FormKey k = formKey(kPassphrase);
    const DecryptResult plain = Sec().DecryptString(*cipher, k.key, k.iv);
    return plain ? plain.text : "<not decryptable>";
}

// Every test gets emptied prefs, its own engine and a carrier from buildRequestChannel(). The
// engine is a member and so exists before SetUp() runs; a failed ASSERT_TRUE in SetUp() keeps the
// test body from running with a null carrier.
class CarrierTest : public ::testing::Test {
protected:
    void SetUp() override {
        initPlatform();
        buildRequestChannel(nullptr);
        ASSERT_TRUE(HttpReq::req);
        carrier = HttpReq::req.get();
    }
    // The link ends in r= because the route is appended to it: game/finish makes the target
    // /tr/index.php?r=game/finish. Call this before the request is started.
    void pointAt(const TestHttpServer& s) { carrier->apiLink = s.base() + "tr/index.php?r="; }

    engine::Engine e;
    HttpReq* carrier = nullptr;
};

TEST_F(CarrierTest, FormIsCompactAsciiJsonInInsertionOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> adds;  // A key "!" starts a new form
        const char* json;
    };
    // In the second case the bytes C3 A7 are the UTF-8 form of one character: 3 * 64 + 39 = 231,
    // or E7 in hex, hence the escape 00e7. In the fourth, the second value for a replaces 1 by 3
    // but stays ahead of b.
    const Case cases[] = {
        {"fields keep their order", {{"userId", "u1"}, {"score", "250"}}, R"({"userId":"u1","score":"250"})"},
        {"non-ASCII as a lowercase \\u escape", {{"name", "\xc3\xa7"}}, R"({"name":"\u00e7"})"},
        {"JSON escapes", {{"t", "a\"b\\c\n\t"}}, R"({"t":"a\"b\\c\n\t"})"},
        {"a key added again keeps its place", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, R"({"a":"3","b":"2"})"},
        {"init starts a new form", {{"x", "1"}, {"!", ""}, {"y", "2"}}, R"({"y":"2"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one carrier, and the first field is added with init false, which would
        // keep the fields of the case before.
        carrier->dic.clear();
        bool init = false;
        for (const auto& [k, v] : c.adds) {
            // The marker is not a field; it only makes the next add start anew. In the last case x
            // goes in, the marker sets init, and adding y with init true drops x, so only y is
            // left.
            if (k == "!") {
                init = true;
                continue;
            }
            carrier->addPostField(k, v, init);
            init = false;
        }
        EXPECT_EQ(openForm(carrier->dicToForm()), c.json);
    }
}

TEST_F(CarrierTest, PostSendsTheEncryptedFormAndGetSendsNone) {
    TestHttpServer server(TestHttpServer::always(Answer::reply(200, R"({"ok":"1"})")));
    pointAt(server);
    carrier->addPostField("userId", "u1", true);
    carrier->addPostField("score", "250", false);
    carrier->postRequest("game/finish");
    EXPECT_TRUE(sendAndEvaluate(e, *carrier).success);
    carrier->getRequest("game/getActiveGame");
    EXPECT_TRUE(sendAndEvaluate(e, *carrier).success);

    const auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].target, "/tr/index.php?r=game/finish");
    EXPECT_EQ(got[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(openForm(got[0].body), R"({"userId":"u1","score":"250"})");
    EXPECT_EQ(got[1].method, "GET");
    EXPECT_EQ(got[1].target, "/tr/index.php?r=game/getActiveGame");
    EXPECT_EQ(got[1].body, "");
    // A GET leaves the form as it was.
    EXPECT_EQ(carrier->dic.size(), 2u);
}

TEST_F(CarrierTest, StatusAndBodyDecideTheCallback) {
    struct Case {
        const char* name;
        Answer answer;
        int timeoutLimit;
        bool success;
        int code;
        json reply;
        // The route matters because an array counts as a reply for the server information only;
        // that case is the one that names a route.
        const char* route = "game/getActiveGame";
    };
    const json body = {{"a", "1"}};
    // A million arrays in one another (2 MB): copying the parsed value recursed as deep.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    // Above the 16 MiB cap: the first 16 MiB must not pass for the reply.
    const std::string huge = std::string(17u << 20, '[');
    // Once an answer has arrived whole, its status decides success: 298 passes and 299 fails, and
    // a 200 without a usable body still succeeds with a null reply. deep has 2,000,000 bytes, well
    // under the cap of 16,777,216, so its nesting and not its size costs it the reply; huge has
    // 17,825,792 bytes and is over. For the time limits, a delay of 0.3 fits a limit of 5, and one
    // of 3 overruns a limit of 1.
    const Case cases[] = {
        {"200 succeeds", Answer::reply(200, body.dump()), 5, true, 200, body},
        {"298 succeeds", Answer::reply(298, body.dump()), 5, true, 298, body},
        {"299 fails", Answer::reply(299, body.dump()), 5, false, 299, body},
        {"300 fails", Answer::reply(300, body.dump()), 5, false, 300, body},
        {"404 keeps its JSON body", Answer::reply(404, R"({"errorCode":"EB9"})"), 5, false, 404,
         {{"errorCode", "EB9"}}},
        {"an error page gives no reply", Answer::reply(500, "<html>down</html>"), 5, false, 500, nullptr},
        {"an empty body gives no reply", Answer::reply(200, ""), 5, true, 200, nullptr},
        {"a bare JSON value gives no reply", Answer::reply(200, "\"text\""), 5, true, 200, nullptr},
        {"an array is the server information's reply", Answer::reply(200, R"([{"onlineUsers":"3"}])"), 5, true, 200,
         json::array({{{"onlineUsers", "3"}}}), "game/getGameServerInfo"},
        {"an array is no reply of any other route", Answer::reply(200, R"([{"onlineUsers":"3"}])"), 5, true, 200,
         nullptr},
        {"a reply nested a million deep gives no reply", Answer::reply(200, deep), 5, true, 200, nullptr},
        {"a body cut off at the size cap is no answer", Answer::reply(200, huge), 5, false, kCodeNoResponse, nullptr},
        {"a hang-up without an answer is code 0", Answer::hangup(), 5, false, kCodeNoResponse, nullptr},
        {"no answer within the limit is a time-out", Answer::silent(), 1, false, kCodeTimedOut, nullptr},
        {"a late answer within the limit counts", {Answer::Kind::Reply, 200, body.dump(), 0.3}, 5, true, 200, body},
        {"an answer after the limit is a time-out", {Answer::Kind::Reply, 200, body.dump(), 3}, 1, false,
         kCodeTimedOut, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server(TestHttpServer::always(c.answer));
        pointAt(server);
        carrier->timeoutLimit = c.timeoutLimit;
        carrier->getRequest(c.route);
        const Outcome o = sendAndEvaluate(e, *carrier);
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.success, c.success);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.reply, c.reply);
    }
}

TEST_F(CarrierTest, PlainHttpIsOnlyForLoopbackHosts) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://qor.example/tr/index.php?r=a", true},
        {"http://127.0.0.1:8470/tr/", true},
        {"http://127.9.8.7/", true},
        {"http://localhost:1/", true},
        {"http://[::1]:1/", true},
        {"http://qor.example/tr/", false},
        {"http://10.0.0.1/", false},
        {"http://127.0.0.1.qor.example/", false},
        {"http://localhost.qor.example/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!engine::refusedAddress(c.url).has_value(), c.allowed) << c.url;

    // A refused request ends at once, without a frame, as a failure without a response.
    carrier->apiLink = "http://qor.example/tr/index.php?r=";
    carrier->getRequest("game/getActiveGame");
    Host* host = makeHost();
    host->startRoutine("wait", carrier->waitResponse());
    // No frame runs between the start and this check, so the routine has to reach its end inside
    // startRoutine() itself.
    EXPECT_FALSE(host->isRoutineRunning("wait"));
    ASSERT_TRUE(carrier->cnn->done());
    EXPECT_FALSE(carrier->cnn->result().error.empty());
    const Reply r = carrier->result();
    EXPECT_FALSE(r.statusOk()) << "success for a refused address";
    EXPECT_TRUE(r.json.is_null());
    EXPECT_EQ(r.code, kCodeNoResponse);
}

TEST_F(CarrierTest, UntrustedCertificatesAreRefused) {
    TestHttpServer server(TestHttpServer::SelfSignedTls{});
    carrier->apiLink = "https://127.0.0.1:" + std::to_string(server.port()) + "/tr/index.php?r=";
    carrier->getRequest("game/getActiveGame");
    const Outcome o = sendAndEvaluate(e, *carrier);
    EXPECT_FALSE(o.success);
    EXPECT_EQ(o.code, kCodeNoResponse);
    // HTTP data follows the TLS handshake, so a count of 0 also shows that the request itself was
    // not sent.
    EXPECT_EQ(server.tlsHandshakes(), 0);
}

TEST_F(CarrierTest, WithoutACertificateBundleSecureRequestsFailClearly) {
    // mkdtemp() replaces the six X in place, so this has to be a writable array, and the pointer
    // it returns is into that array.
    char tmpl[] = "/tmp/qor-bundle-XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    const std::string empty = dir + "/empty.pem";
    ASSERT_TRUE(engine::writeFileAtomically(empty, ""));
    const struct {
        const char* name;
        std::string bundle;
        const char* error;  // What the request's error says
    } cases[] = {
        {"no bundle at all", dir + "/missing.pem", "no certificate bundle at"},
        // libcurl connects first and gives up before the handshake: the closed connection
        // once raised SIGPIPE in the server's write, which ended the process.
        {"a bundle without certificates", empty, ""},
    };
    TestHttpServer server(TestHttpServer::SelfSignedTls{});
    carrier->apiLink = "https://127.0.0.1:" + std::to_string(server.port()) + "/tr/index.php?r=";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::setCertificateBundle(c.bundle);
        carrier->getRequest("game/getActiveGame");
        const Outcome o = sendAndEvaluate(e, *carrier);
        EXPECT_FALSE(o.success);
        EXPECT_EQ(o.code, kCodeNoResponse);
        EXPECT_NE(carrier->cnn->result().error.find(c.error), std::string::npos) << carrier->cnn->result().error;
    }
    engine::setCertificateBundle("");
    EXPECT_EQ(server.tlsHandshakes(), 0);
    // With a null new action, sigaction() only reports the current handler. The word struct is
    // needed because the function of the same name hides the type.
    struct sigaction pipe {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &pipe), 0);
    EXPECT_EQ(pipe.sa_handler, SIG_IGN) << "a peer's closed end is a failed write, not the end of the process";
    std::filesystem::remove_all(dir);
}

TEST_F(CarrierTest, OwnRequestsRunBesideTheSharedCarrier) {
    TestHttpServer silent(TestHttpServer::always(Answer::silent()));
    TestHttpServer answering(TestHttpServer::always(Answer::reply(200, R"({"n":"1"})")));
    pointAt(silent);
    carrier->timeoutLimit = 0;  // Waits for ever
    carrier->addPostField("shared", "1", true);
    carrier->postRequest("game/finish");
    Host* host = makeHost();
    host->startRoutine("shared", carrier->waitResponse());

    // An own request takes the shared carrier's address, but none of its form.
    carrier->apiLink = answering.base() + "tr/index.php?r=";
    Reply own;
    // TryUntil::Once asks for a single try. The reply is written through the pointer, so own has
    // to live until the routine has ended.
    host->startRoutine("own", ask("", {{"data", "{}"}}, {.until = TryUntil::Once}, &own));
    ASSERT_TRUE(runUntil(e, [&] { return !host->isRoutineRunning("own"); }));
    EXPECT_TRUE(own.statusOk());
    EXPECT_EQ(own.json, json({{"n", "1"}}));
    // The shared request is still waiting, and its form is its own.
    EXPECT_TRUE(host->isRoutineRunning("shared"));
    EXPECT_EQ(carrier->dic.size(), 1u);
    EXPECT_EQ(answering.received().at(0).target, "/tr/index.php?r=");
    EXPECT_EQ(openForm(answering.received().at(0).body), R"({"data":"{}"})");
}

TEST(BaseAddress, StoredLanguageElseSystemLanguage) {
    struct Case {
        const char* stored;  // "" not stored
        const char* system;
        const char* base;
    };
    const Case cases[] = {
        {"tr", "en", kServerTR}, {"en", "tr", kServerEN}, {"", "tr", kServerTR},
        {"", "en", kServerEN},   {"de", "tr", kServerTR}, {"de", "en", kServerEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.system);
        // The order counts: initPlatform() empties the prefs, so lang is stored after it, and
        // buildRequestChannel() picks the address, so lang is stored before that. With de stored
        // and tr as the system language, de has no server of its own and the choice falls to tr.
        initPlatform(c.system);
        if (*c.stored) engine::prefs().setString("lang", c.stored);
        engine::Engine e;
        buildRequestChannel(nullptr);
        ASSERT_TRUE(HttpReq::req);
        EXPECT_EQ(HttpReq::req->apiLink, std::string(c.base) + "index.php?r=");
        EXPECT_TRUE(HttpReq::req->dic.empty());
    }
}

TEST(BaseAddress, OneSharedCarrierThatTheStartUpSees) {
    initPlatform();
    engine::Engine e;
    e.beginBatch();
    buildRequestChannel(nullptr);
    auto* sync = engine::Object::create("SyncManager")->addComponent<SyncManager>();
    e.endBatch();
    // The component exists but does not have the carrier yet; it gets it during the first frame,
    // when both objects of the batch are in place.
    EXPECT_FALSE(sync->httpManager);
    e.frame(0.016f, 0.016);
    EXPECT_TRUE(sync->httpManager);
    // Kept to be compared by address: the checks below have to show that the same carrier survives
    // the duplicate and the scene load, not merely that some carrier is there.
    HttpReq* first = HttpReq::req.get();
    ASSERT_TRUE(first);

    engine::Object* second = engine::Object::create("HttpReq2");
    // The second HttpReq gives way to the first and its object is destroyed, so the raw pointer
    // must not be used after addComponent(); the ObjRef can still be asked and reads false.
    engine::ObjRef secondRef = second;
    second->addComponent<HttpReq>();
    EXPECT_EQ(HttpReq::req.get(), first);
    EXPECT_FALSE(secondRef);
    // The survivor outlives a scene load.
    e.registerScene("other", [] {});
    e.loadScene("other");
    e.frame(0.016f, 0.016);
    EXPECT_EQ(HttpReq::req.get(), first);
}

} // namespace
