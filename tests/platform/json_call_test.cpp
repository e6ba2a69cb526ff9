// Calls to JSON services (the authentication service's client) against answers that are
// hostile to a JSON reader: the call fails as an answer without a usable body, and the
// process goes on.
#include "platform/json_call.h"

#include "support.h"
#include "test_http_server.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testing_request;

namespace {

TEST(JsonCall, AnswersThatNoReaderCouldUseGiveNoBody) {
    initPlatform();
    engine::Engine e;
    const struct {
        const char* name;
        Answer answer;
        bool answered;
        bool usable;
    } cases[] = {
        {"a body nested a million deep", Answer::reply(200, std::string(1'000'000, '[') + std::string(1'000'000, ']')),
         true, false},
        {"a body cut off at the size cap", Answer::reply(200, std::string(17u << 20, '{')), false, false},
        {"an object is a body", Answer::reply(200, R"({"user":{"uid":"u1"}})"), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server(TestHttpServer::always(c.answer));
        const auto owner = std::make_shared<int>(0);
        bool done = false;
        engine::JsonAnswer got;
        engine::postJsonCall(server.base() + "auth/v1/signUp", nlohmann::json::object(), 10, owner,
                             [&](const engine::JsonAnswer& a) {
                                 got = a;
                                 done = true;
                             });
        ASSERT_TRUE(runUntil(e, [&] { return done; }));
        EXPECT_EQ(got.answered, c.answered) << got.error;
        EXPECT_EQ(got.ok(), c.usable);
        EXPECT_EQ(got.body.is_object(), c.usable);
    }
}

} // namespace
