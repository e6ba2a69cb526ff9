// Nested steps that hand back a value.
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

struct Host : Behaviour<Host> {};

// The coroutine keeps its own copy of the shared pointer until its frame is destroyed, which is
// what the use counts below measure.
Routine produce(std::shared_ptr<int> keep, std::string* out) {
    co_await seconds(1);
    *out = "done " + std::to_string(*keep);
}

Task<std::string> produceTask(std::shared_ptr<int> keep) {
    // The lambda refers to the parameter keep, so it has to run before produceTask returns.
    return Task<std::string>::make([&](std::string* out) { return produce(std::move(keep), out); });
}

TEST(Task, HandsBackItsResultAndIsReleasedOnceWhenStopped) {
    Engine e;
    Object* o = Object::create("h");
    Host* host = o->addComponent<Host>();
    auto keep = std::make_shared<int>(7);
    std::string got;
    auto waiter = [](std::shared_ptr<int> k, std::string* into) -> Routine { *into = co_await produceTask(std::move(k)); };

    host->startRoutine("r", waiter(keep, &got));
    // Thirty frames of 0.05 s make 1.5 s, past the one-second wait.
    for (int i = 0; i < 30; ++i) e.frame(0.05f, 0.05);
    EXPECT_EQ(got, "done 7");
    EXPECT_EQ(keep.use_count(), 1);

    got.clear();
    host->startRoutine("r", waiter(keep, &got));
    e.frame(0.05f, 0.05);
    EXPECT_GT(keep.use_count(), 1);
    host->stopRoutine("r");
    // Stopping releases both the waiter and the step nested in it at once, with no frame in
    // between.
    EXPECT_EQ(keep.use_count(), 1);
    EXPECT_EQ(got, "");
    o->destroy();
    e.frame(0.05f, 0.05);
}

} // namespace
