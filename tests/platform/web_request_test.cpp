// The engine's web requests on their own: cancelling one in flight, and a routine that
// is stopped while it waits.
#include "platform/web_request.h"

#include "support.h"
#include "test_http_server.h"

#include <gtest/gtest.h>

using namespace testing_request;

namespace {

engine::Routine await(std::shared_ptr<engine::WebRequest> r, bool* resumed) {
    co_await r->finished();
    *resumed = true;
}

TEST(WebRequest, DroppingOrStoppingAWaitCancelsCleanly) {
    initPlatform();
    engine::Engine e;
    TestHttpServer silent(TestHttpServer::always(Answer::silent()));
    TestHttpServer answering(TestHttpServer::always(Answer::reply(200, "{}")));

    // A request dropped in flight leaves the shared handle.
    auto dropped = engine::WebRequest::get(silent.base() + "a", 0);
    dropped->send();
    ASSERT_TRUE(runUntil(e, [&] { return silent.received().size() == 1; }));
    EXPECT_EQ(engine::webRequestsInFlight(), 1);
    dropped.reset();
    EXPECT_EQ(engine::webRequestsInFlight(), 0);

    // A routine stopped while it waits lets go of its request; the next one runs.
    Host* host = makeHost();
    bool resumed = false;
    host->startRoutine("wait", await(engine::WebRequest::get(silent.base() + "b", 0), &resumed));
    ASSERT_TRUE(runUntil(e, [&] { return silent.received().size() == 2; }));
    host->stopRoutine("wait");
    EXPECT_EQ(engine::webRequestsInFlight(), 0);
    EXPECT_FALSE(resumed);

    auto next = engine::WebRequest::postForm(answering.base() + "c", "param=x", 5);
    host->startRoutine("wait", await(next, &resumed));
    ASSERT_TRUE(runUntil(e, [&] { return resumed; }));
    EXPECT_TRUE(next->result().gotResponse);
    EXPECT_EQ(next->result().status, 200);
    EXPECT_EQ(next->result().body, "{}");
    EXPECT_EQ(answering.received().at(0).body, "param=x");
}

} // namespace
