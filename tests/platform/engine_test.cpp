// The frame loop, lifecycle, deferred destruction, routines and pointer delivery.
#include "engine_fixture.h"

#include "platform/engine.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// Each test builds objects, drives the engine by frames or direct calls, and compares what the
// components and routines wrote down with the exact sequence expected. Recorder writes to the
// shared g_calls, which the EngineTest constructor empties; routine and pointer tests pass a log
// of their own by pointer. At the fixed step of 1/60 s, waits are counted in frames, so a check
// holds only for the frames run before it.
std::vector<std::string> g_calls;

struct Recorder : Behaviour<Recorder> {
    explicit Recorder(std::string i) : id(std::move(i)) {}
    std::string id;
    void awake() override { g_calls.push_back(id + ".awake"); }
    void onEnable() override { g_calls.push_back(id + ".enable"); }
    void start() override { g_calls.push_back(id + ".start"); }
    void update() override { g_calls.push_back(id + ".update"); }
    void lateUpdate() override { g_calls.push_back(id + ".late"); }
    void onDisable() override { g_calls.push_back(id + ".disable"); }
    void onDestroy() override { g_calls.push_back(id + ".destroy"); }
};

Recorder* record(Object* o, std::string id) { return o->addComponent<Recorder>(std::move(id)); }

struct EngineTest : enginetest::EngineFixture {
    // The list is global and outlives the fixture, so calls from the previous test would otherwise
    // end up in this one's comparison.
    EngineTest() { g_calls.clear(); }
};

TEST_F(EngineTest, LifecycleRunsInOrder) {
    Object* o = Object::create("a");
    record(o, "a");
    // Awake and enable run inside addComponent, while start waits for the first frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.enable"}));
    frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.update", "a.late"}));
    g_calls.clear();
    o->setActive(false);
    // The frame spent inactive adds no call. Showing the object again gives enable alone, without
    // a second awake or start, and the destroy that follows before the next frame leaves no room
    // for an update.
    frame();
    o->setActive(true);
    o->destroy();
    frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.disable", "a.enable", "a.disable", "a.destroy"}));
}

TEST_F(EngineTest, InactiveObjectAwakesWhenFirstShown) {
    Object* o = Object::create("a");
    // Hidden before the component is added, so awake is held back. The later setActive(true) runs
    // it at once, without a frame in between.
    o->setActive(false);
    record(o, "a");
    frame();
    EXPECT_TRUE(g_calls.empty());
    o->setActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.enable"}));
}

TEST_F(EngineTest, SceneBuildAwakesAfterTheWholeSceneExists) {
    // Three outcomes can be told apart: -1 if awake never ran, 0 if it ran before "late" existed,
    // 1 if it found it.
    int seen = -1;
    struct Finder : Behaviour<Finder> {
        int* seen = nullptr;
        void awake() override { *seen = app().find("late") != nullptr; }
    };
    e.registerScene("s", [&] {
        // The pointer is set only after addComponent returns. An awake run inside that call would
        // write through null, so this line itself relies on the scene build holding awake back.
        Object::create("early")->addComponent<Finder>()->seen = &seen;
        Object::create("late");
    });
    e.loadScene("s");
    EXPECT_EQ(seen, 1);
}

TEST_F(EngineTest, DestroyDuringUpdateIsDeferredAndRefsReadNone) {
    struct Killer : Behaviour<Killer> {
        ObjRef victim;
        bool victimStillCalled = false;
        void update() override {
            // The reference turns false once its object is destroyed, so a later update would not
            // reach through it.
            if (victim) victim->destroy();
        }
    };
    Object* a = Object::create("a");
    Object* b = Object::create("b");
    auto* k = a->addComponent<Killer>();
    // The killer's object is created first and updates first, so the victim is marked before its
    // own update comes round.
    k->victim = b;
    record(b, "b");
    ObjRef ref(b);
    // Drops b's awake and enable, leaving just what the frame itself does: b still gets its start,
    // because starts come before the killer's update.
    g_calls.clear();
    frame();
    // b was destroyed during a's update: it neither updates nor late-updates afterwards.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.start", "b.disable", "b.destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(e.find("b"), nullptr);
}

struct Manager : Behaviour<Manager> {
    static Ref<Manager> instance;
    int tuning = 0;
    // The first one to awake stays in instance and its object becomes persistent. A later one
    // finds the place taken, and its object is gone after the next frame.
    void awake() override { claimInstance(this, instance, true); }
    // Static members take no part in a defaulted comparison, so of the fields declared here only
    // tuning counts: 0 against 0 is equal, 7 against 0 is not.
    bool operator==(const Manager&) const = default;
};
Ref<Manager> Manager::instance;

TEST_F(EngineTest, SecondInstanceDestroysItself) {
    Object* first = Object::create("m1");
    first->addComponent<Manager>();
    Object* second = Object::create("m2");
    second->addComponent<Manager>();
    frame();
    EXPECT_EQ(Manager::instance.get(), first->getComponent<Manager>());
    EXPECT_TRUE(first->persistent());
    EXPECT_EQ(e.find("m2"), nullptr);
    EXPECT_EQ(lastLogProblem().find("given fields"), std::string::npos) << "a plain copy is no problem";

    // A copy that a scene wired up loses what it was given: the log says so.
    e.beginBatch();
    // Within the batch awake waits for endBatch, so tuning is already 7 when the copy claims the
    // instance. Outside a batch awake would run inside addComponent and still see 0.
    Object::create("m3")->addComponent<Manager>()->tuning = 7;
    e.endBatch();
    EXPECT_NE(lastLogProblem().find("\"m3\": a second copy was given fields"), std::string::npos) << lastLogProblem();
    // The static reference outlives this test's engine, so it is emptied by hand.
    Manager::instance = nullptr;
}

TEST_F(EngineTest, SurvivorsKeepAcrossSceneLoads) {
    e.registerScene("one", [] {
        Object::create("keep")->dontDestroyOnLoad();
        Object::create("drop");
    });
    e.registerScene("two", [] { Object::create("new"); });
    e.loadScene("one");
    // The call only asks for the load. The next frame carries it out and sets done, which is why
    // the handle is kept and read twice.
    auto op = e.loadSceneAsync("two");
    EXPECT_FALSE(op->done);
    frame();
    EXPECT_TRUE(op->done);
    frame();
    EXPECT_NE(e.find("keep"), nullptr);
    EXPECT_NE(e.find("new"), nullptr);
    EXPECT_EQ(e.find("drop"), nullptr);
}

TEST_F(EngineTest, ReparentKeepsScreenPosition) {
    Object* root = Object::create("root");
    root->addComponent<Space>();
    Object* a = Object::create("a", root);
    a->setLocalPosition({100, 50, 0});
    a->setLocalScale({2, 2, 1});
    Object* b = Object::create("b", root);
    b->setLocalPosition({10, 10, 0});
    // With true the place on screen is kept and the local position is worked out anew: a sits at x
    // 100 with scale 2, so b's local x becomes (10 - 100) / 2 = -45.
    b->setParent(a, true);
    EXPECT_NEAR(b->position().x, 10, 1e-3);
    EXPECT_NEAR(b->position().y, 10, 1e-3);
    EXPECT_NEAR(b->localPosition().x, -45, 1e-3);
    Object* c = Object::create("c", root);
    c->setLocalPosition({10, 10, 0});
    // With false the local position is kept and the place moves: 100 + 10 * 2 = 120.
    c->setParent(a, false);
    EXPECT_NEAR(c->position().x, 120, 1e-3);
}

TEST_F(EngineTest, AnchoredRectsFollowTheirParent) {
    Object* p = Object::create("p");
    p->setRect({400, 200});
    Object* c = Object::create("c", p);
    c->setRect({40, 20}, {1, 1}, {1, 1});  // top right corner
    // Positions count from the parent's centre, so its top right corner is at (200, 100), and the
    // offset of -10 each way gives (190, 90).
    c->setAnchoredPosition({-10, -10});
    EXPECT_NEAR(c->localPosition().x, 190, 1e-3);
    EXPECT_NEAR(c->localPosition().y, 90, 1e-3);
    Object* s = Object::create("s", p);
    s->setAnchors({0, 0}, {1, 1});
    // Anchors on opposite corners make the size follow the parent, with the delta added: 400 - 20
    // = 380 and 200 - 20 = 180.
    s->setSizeDelta({-20, -20});
    EXPECT_EQ(s->rectSize(), Vec2(380, 180));
    // Only the lower left corner moves. The left inset goes from 10 to 30 while the right one
    // stays 10, so the width is 400 - 30 - 10 = 360.
    s->setOffsetMin({30, 0});
    EXPECT_NEAR(s->rectSize().x, 360, 1e-3);
}

// --- Routines -------------------------------------------------------------------------

struct Host : Behaviour<Host> {};

// The routine keeps the bare pointer across its waits, so the log must live longer than the
// routine does. Each wait is 30 frames of the fixed step.
Routine twoWaits(std::vector<std::string>* log) {
    log->push_back("step1");
    co_await seconds(0.5);
    log->push_back("step2");
    co_await seconds(0.5);
    log->push_back("step3");
}

TEST_F(EngineTest, RoutineRunsToFirstWaitAtOnceAndResumesOnTime) {
    std::vector<std::string> log;
    auto* h = Object::create("h")->addComponent<Host>();
    h->startRoutine("r", twoWaits(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"step1"}));
    // 29 frames are about 0.483 s, just short of the wait, and two more make about 0.517 s.
    // Staying a frame clear of the exact 30 keeps float rounding from deciding the result.
    frame(29);
    EXPECT_EQ(log.size(), 1u);
    frame(2);
    EXPECT_EQ(log.size(), 2u);
    frame(31);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(h->isRoutineRunning("r"));
}

TEST_F(EngineTest, StopByNameBetweenTwoWaitsReleasesTheFrame) {
    // Counts the guards alive. One held in a routine's body goes down only when that body ends or
    // its suspended frame is destroyed.
    struct Guard {
        int* alive;
        explicit Guard(int* a) : alive(a) { ++*alive; }
        ~Guard() { --*alive; }
    };
    int alive = 0;
    std::vector<std::string> log;
    // The pointers come in as parameters, which are copied into the coroutine's frame. Captures
    // would stay in the lambda object and have to outlive the routine there.
    auto body = [](int* a, std::vector<std::string>* l) -> Routine {
        Guard g(a);
        l->push_back("before");
        co_await seconds(1);
        l->push_back("after");
    };
    auto* h = Object::create("h")->addComponent<Host>();
    h->startRoutine("seq", body(&alive, &log));
    EXPECT_EQ(alive, 1);
    frame(10);
    // Stopping destroys the suspended frame before the call returns, so the guard is gone without
    // another frame.
    h->stopRoutine("seq");
    EXPECT_EQ(alive, 0);
    // 120 frames are two seconds, twice the wait, so a routine that was still scheduled would have
    // written "after".
    frame(120);
    EXPECT_EQ(log, (std::vector<std::string>{"before"}));
    // A name that no routine has is accepted.
    h->stopRoutine("nothing-by-that-name");
}

TEST_F(EngineTest, NestedRoutinesAndWaitingForAnother) {
    std::vector<std::string> log;
    auto inner = [](std::vector<std::string>* l) -> Routine {
        l->push_back("inner");
        co_await nextFrame();
        l->push_back("inner done");
    };
    // The body reads inner from this lambda object after it is started, so outer has to stay in
    // scope while the routine runs.
    auto outer = [inner](std::vector<std::string>* l) -> Routine {
        co_await inner(l);
        l->push_back("outer done");
    };
    auto* h = Object::create("h")->addComponent<Host>();
    // The inner body runs up to its own wait within this call, so "inner" is logged before the
    // waiter exists.
    RoutineHandle first = h->startRoutine("outer", outer(&log));
    auto waiter = [](RoutineHandle other, std::vector<std::string>* l) -> Routine {
        co_await other;
        l->push_back("waiter");
    };
    // The handle belongs to a routine still under way, so the waiter is held until the outer one,
    // including its nested part, has ended.
    h->startRoutine("waiter", waiter(first, &log));
    frame(3);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "inner done", "outer done", "waiter"}));
}

TEST_F(EngineTest, RoutineStopsWithItsComponent) {
    std::vector<std::string> log;
    Object* o = Object::create("h");
    auto* h = o->addComponent<Host>();
    h->startRoutine("r", twoWaits(&log));
    // Hiding the object ends the routine for good rather than pausing it: after showing it again,
    // 100 frames exceed both waits together, yet nothing more is logged.
    o->setActive(false);
    EXPECT_FALSE(h->isRoutineRunning("r"));
    o->setActive(true);
    frame(100);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EngineTest, ScaledWaitsStandStillAtTimeScaleZero) {
    std::vector<std::string> log;
    auto* h = Object::create("h")->addComponent<Host>();
    h->startRoutine("r", twoWaits(&log));
    // The wait counts scaled time. At scale 0 two seconds of frames use up none of it, and
    // afterwards the full half second is still to come.
    e.setTimeScale(0);
    frame(120);
    EXPECT_EQ(log.size(), 1u);
    e.setTimeScale(1);
    frame(31);
    EXPECT_EQ(log.size(), 2u);
}

// Keeps the pause notices in the order they came and counts updates, so that frames swallowed in
// the background show as an unchanged count.
struct PauseListener : Behaviour<PauseListener> {
    std::vector<bool> heard;
    int updates = 0;
    void onApplicationPause(bool paused) override { heard.push_back(paused); }
    void update() override { ++updates; }
};

TEST_F(EngineTest, NothingRunsInTheBackground) {
    std::vector<std::string> log;
    auto* h = Object::create("h")->addComponent<Host>();
    auto* l = h->object().addComponent<PauseListener>();
    h->startRoutine("r", twoWaits(&log));
    frame(1);
    // Taken after one ordinary frame, so that the comparison starts from a running state and not
    // from zero.
    const int updates = l->updates;
    const double time = e.time().time;
    e.applicationPause(true);
    EXPECT_TRUE(e.inBackground());
    // Ten seconds of frames would finish both waits if any time got through.
    frame(600);
    EXPECT_EQ(l->updates, updates) << "no update";
    EXPECT_EQ(log.size(), 1u) << "no routine";
    EXPECT_EQ(e.time().time, time) << "the game's clock stands still";
    e.applicationPause(false);
    EXPECT_FALSE(e.inBackground());
    // With the frame run before the pause this makes 32, enough for the first wait of 30 but not
    // for the second.
    frame(31);
    EXPECT_EQ(log.size(), 2u) << "the wait goes on from where it was";
    EXPECT_EQ(l->heard, (std::vector<bool>{true, false}));
}

// --- Pointer --------------------------------------------------------------------------

struct Catcher : Behaviour<Catcher>, PointerHandler {
    std::vector<std::string>* log;
    std::string id;
    void onPointerDown(const PointerEvent&) override { log->push_back(id + ".down"); }
    void onDrag(const PointerEvent&) override { log->push_back(id + ".drag"); }
    void onPointerUp(const PointerEvent&) override { log->push_back(id + ".up"); }
    void onPointerClick(const PointerEvent&) override { log->push_back(id + ".click"); }
};

TEST_F(EngineTest, PointerGoesToTopmostHandlerAndStaysWithIt) {
    std::vector<std::string> log;
    Object* root = Object::create("root");
    root->addComponent<Space>();
    root->setRect({1600, 900});
    // The handler's log and id are filled in after addComponent, before any pointer event can
    // reach it. Creation order decides who is on top.
    auto make = [&](const std::string& id) {
        Object* o = Object::create(id, root);
        o->setRect({200, 200});
        auto* c = o->addComponent<Catcher>();
        c->log = &log;
        c->id = id;
        return o;
    };
    make("under");
    Object* top = make("top");
    // Centre of the screen: both rectangles are there; the later sibling is drawn on top.
    e.pointerDown({640, 360});
    // The pointer leaves the rectangle, yet drag and up still go to the handler that took the
    // press. Released out there, it gives no click.
    e.pointerMove({900, 100});
    e.pointerUp({900, 100});
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"top.down", "top.drag", "top.up"}));
    log.clear();
    // A hidden object no longer takes the press, so the one beneath gets it. Pressed and released
    // on the same spot, it hears up first and then click.
    top->setActive(false);
    e.pointerDown({640, 360});
    e.pointerUp({640, 360});
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"under.down", "under.up", "under.click"}));
}

} // namespace

namespace {

// A routine stopped while it waits releases what it holds exactly once, whichever way
// its condition was written.
TEST_F(EngineTest, StoppedWaitReleasesItsStateOnce) {
    // The three ways to wait are a lambda passed directly, a std::function that owns a share of
    // the state, and a handle that is ready at once followed by a long wait.
    for (int variant = 0; variant < 3; ++variant) {
        auto held = std::make_shared<int>(0);
        auto body = [](std::shared_ptr<int> keep, int v) -> Routine {
            if (v == 0) {
                // The condition borrows the pointer, so the routine's parameter is the sole owner
                // here. In the next variant the stored function holds further copies.
                int* k = keep.get();
                co_await until([k] { return *k == 1; });
            } else if (v == 1) {
                std::function<bool()> f = [keep] { return *keep == 1; };
                co_await until(f);
            } else {
                co_await RoutineHandle(12345678);  // never a running routine: ready at once
                co_await seconds(100);
            }
        };
        Object* o = Object::create("h");
        o->addComponent<Host>()->startRoutine("r", body(held, variant));
        frame(2);
        o->destroy();
        frame();
        // Only the test's own copy may be left. A higher count would mean a copy that leaked, a
        // lower one a double release.
        EXPECT_EQ(held.use_count(), 1) << "variant " << variant;
    }
}

// A routine that loads a scene reads on once the scene is built; stopped while it waits,
// it leaves the load to finish.
TEST_F(EngineTest, RoutineWaitsForASceneLoad) {
    e.registerScene("next", [] { Object::create("built"); });
    std::vector<std::string> log;
    auto body = [](Engine* en, std::vector<std::string>* l) -> Routine {
        l->push_back("asked");
        co_await loadSceneAsync("next");
        l->push_back(en->find("built") ? "built" : "missing");
    };
    // The host must survive the load, since destroying it would stop the routine that waits for
    // the scene.
    Object* keep = Object::create("keep");
    keep->dontDestroyOnLoad();
    auto* h = keep->addComponent<Host>();
    h->startRoutine("load", body(&e, &log));
    EXPECT_EQ(log, (std::vector<std::string>{"asked"}));
    // This frame builds the scene; the routine reads on in the next one, which is why the log
    // still has one entry in between.
    frame();
    EXPECT_NE(e.find("built"), nullptr);
    EXPECT_EQ(log.size(), 1u);
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "built"}));

    h->startRoutine("again", body(&e, &log));
    // The second request is already made when the routine stops. "asked" is logged again, but no
    // "built" follows it.
    h->stopRoutine("again");
    frame(2);
    EXPECT_EQ(e.sceneName(), "next");
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "built", "asked"}));
}

} // namespace
