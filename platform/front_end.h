// Front ends: where the frame loop gets its input, where its frames go and how its clock
// runs. A window (the desktop front end, in its own library) and no window at all (the
// headless front end below) are two implementations of one interface, so the app's loop,
// the automation driver, the bot and the tests are the same code for both.
#pragma once

#include "platform/engine.h"

#include <chrono>
#include <functional>

namespace engine {

// One frame's time: the game seconds it advances by and the wall-clock time it stands for.
struct FrameStep {
    float delta = 0;
    double real = 0;
    // How many equal engine steps the frame takes: a long one (a slow frame, a fast
    // clock) is more than one, so that it never becomes one giant game step.
    int steps = 1;
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // --- Input and output -------------------------------------------------------------
    // Hands the input that arrived since the last call to the engine; false once the
    // player has closed the front end.
    [[nodiscard]] virtual bool pumpInput(Engine& e) = 0;
    // Shows the frame that the engine has just computed.
    virtual void present(const Engine& e) = 0;

    // --- Clock ------------------------------------------------------------------------
    // The step of the next frame that runs on the front end's own clock, once it is due.
    [[nodiscard]] virtual FrameStep nextStep(double timeStep) = 0;
    // Called before a frame of the fixed time step that a driver asked for. A watched
    // frame is one a person should be able to follow (the bot's game).
    virtual void paceFixedStep(double timeStep, bool watched) = 0;
    // Whether the game runs on by itself between a driver's commands (a window) or
    // stands still until the next one (headless).
    [[nodiscard]] virtual bool runsBetweenCommands() const = 0;

    // Game time runs rate times as fast as the wall clock, always (a server whose schedule
    // runs that fast); 0, the default: no rate is kept.
    void setClockRate(double rate) { clockRate_ = rate; }
    [[nodiscard]] double clockRate() const { return clockRate_; }

protected:
    double clockRate_ = 0;
};

// No input, no output. Every frame is one fixed time step and time runs as fast as the
// machine allows, except while keepToWallClock says that something outside the game is
// under way (a web request, a rewarded video that the advertising server times): then
// the game may not run ahead of the wall clock, so an answer arrives at the same game time
// as on a phone and time-outs keep their meaning. With a clock rate it never runs ahead
// of that many times the wall clock, and while such work is under way not ahead of that
// many times the wall clock since the work began.
class HeadlessFrontEnd : public FrontEnd {
public:
    explicit HeadlessFrontEnd(std::function<bool()> keepToWallClock = {}) : keepToWallClock_(std::move(keepToWallClock)) {}

    [[nodiscard]] bool pumpInput(Engine&) override { return true; }
    void present(const Engine&) override {}
    [[nodiscard]] FrameStep nextStep(double timeStep) override;
    void paceFixedStep(double timeStep, bool /*watched*/) override { keepPace(timeStep); }
    [[nodiscard]] bool runsBetweenCommands() const override { return false; }

private:
    using Clock = std::chrono::steady_clock;
    void keepPace(double timeStep);

    std::function<bool()> keepToWallClock_;
    double simulated_ = 0;   // game seconds run since the wall clock began to count
    Clock::time_point paceStart_ = Clock::now();
    // With a clock rate: the work outside the game under way, and the game seconds run since it began.
    bool outside_ = false;
    double outsideSimulated_ = 0;
    Clock::time_point outsideStart_;
};

// The frame loop over one front end: input, the engine's frame, output.
class FrameLoop {
public:

    FrameLoop(Engine& e, FrontEnd& frontEnd, double timeStep) : e_(e), fe_(frontEnd), step_(timeStep) {}

    // One frame of the given step.
    void frame(FrameStep s);
    // Frames of the fixed time step as fast as the front end allows (a driver's "advance").
    void advance(long frames);
    // Frames of the fixed time step that a person may watch: in a window one per time step
    // of the wall clock, headless as fast as advance.
    void play(long frames);
    // Frames on the front end's own clock until the game quits or the front end closes;
    // with limit >= 0, at most that many.
    void run(long limit = -1);

    // Neither the game asked to quit nor the player closed the front end.
    [[nodiscard]] bool open() const { return open_ && !e_.quitRequested(); }

private:
    void fixed(long frames, bool watched);

    Engine& e_;
    FrontEnd& fe_;
    double step_;
    bool open_ = true;
};

} // namespace engine
