// The frame loop over a front end: what it asks of the front end and when, and the
// headless front end's fixed clock.
#include "platform/engine.h"
#include "platform/front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

struct Ticker : Behaviour<Ticker> {
    std::vector<std::string>* log = nullptr;
    void update() override { log->push_back("frame"); }
};

// Writes down every call; the player closes it after closeAfter pumps.
class RecordingFrontEnd : public FrontEnd {
public:
    std::vector<std::string> log;
    int closeAfter = -1;
    bool runsOn = false;

    bool pumpInput(Engine&) override {
        log.push_back("pump");
        return closeAfter < 0 || ++pumps_ < closeAfter;
    }
    void present(const Engine&) override { log.push_back("present"); }
    FrameStep nextStep(double timeStep) override {
        log.push_back("clock");
        return {static_cast<float>(timeStep * 2), timeStep * 2};
    }
    void paceFixedStep(double, bool watched) override { log.push_back(watched ? "pace watched" : "pace"); }
    bool runsBetweenCommands() const override { return runsOn; }

private:
    int pumps_ = 0;
};

// An engine with one component that notes its frames in the front end's log.
struct Rig {
    Engine e;
    RecordingFrontEnd fe;
    FrameLoop loop{e, fe, 0.25};
    Rig() { Object::create("t")->addComponent<Ticker>()->log = &fe.log; }
};

struct LoopCase {
    const char* name;
    void (*drive)(FrameLoop&);
    std::vector<std::string> calls;
    double time;   // game seconds after the frames
};

const LoopCase kLoopCases[] = {
    {"advance_paces_each_fixed_frame", [](FrameLoop& l) { l.advance(2); },
     {"pace", "pump", "frame", "present", "pace", "pump", "frame", "present"}, 0.5},
    {"play_asks_for_watched_frames", [](FrameLoop& l) { l.play(1); },
     {"pace watched", "pump", "frame", "present"}, 0.25},
    {"run_takes_the_front_ends_clock", [](FrameLoop& l) { l.run(2); },
     {"clock", "pump", "frame", "present", "clock", "pump", "frame", "present"}, 1.0},
    {"one_frame_of_a_given_step", [](FrameLoop& l) { l.frame({0.1f, 0.1}); }, {"pump", "frame", "present"}, 0.1},
};

TEST(FrameLoop, AsksTheFrontEndInOrder) {
    for (const auto& c : kLoopCases) {
        Rig r;
        c.drive(r.loop);
        EXPECT_EQ(r.fe.log, c.calls) << c.name;
        EXPECT_NEAR(r.e.time().time, c.time, 1e-6) << c.name;
    }
}

TEST(FrameLoop, StopsOnceThePlayerClosesTheFrontEnd) {
    Rig r;
    r.fe.closeAfter = 2;
    r.loop.advance(10);
    // The frame whose input closed the front end still runs and shows.
    EXPECT_EQ(r.e.time().frameCount, 2u);
    EXPECT_FALSE(r.loop.open());
    r.loop.run();
    EXPECT_EQ(r.e.time().frameCount, 2u);
}

TEST(FrameLoop, StopsWhenTheGameQuits) {
    struct Quitter : Behaviour<Quitter> {
        void update() override {
            if (app().time().frameCount == 2) app().quit();
        }
    };
    Rig r;
    Object::create("q")->addComponent<Quitter>();
    r.loop.run();
    EXPECT_EQ(r.e.time().frameCount, 3u);
    EXPECT_FALSE(r.loop.open());
}

TEST(HeadlessFrontEnd, RunsOnTheFixedStepAndStandsStillBetweenCommands) {
    Engine e;
    bool asked = false;
    HeadlessFrontEnd headless([&] {
        asked = true;
        return false;
    });
    FrameLoop loop(e, headless, 0.5);
    loop.run(3);
    loop.advance(1);
    EXPECT_DOUBLE_EQ(e.time().time, 2.0);
    EXPECT_DOUBLE_EQ(e.time().realtimeSinceStartup, 2.0);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(headless.runsBetweenCommands());
    EXPECT_TRUE(loop.open());
}

} // namespace
