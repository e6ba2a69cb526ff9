// Tweens driven through the real frame loop: eases, loops, sequences, control by target,
// destroyed targets and shakes.
#include "engine_fixture.h"

#include "platform/random.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace engine;
using enginetest::kDt;

// Tests here advance time by hand: step() runs one frame of the given length, run() goes on for a
// span in smaller frames. The positions a test expects follow from the sum of those steps.
class TweenTest : public enginetest::EngineFixture {
protected:
    // Positions over 40 frames of a half-second shake from a fresh seed.
    std::vector<Vec3> shakePath(Object* o, std::uint64_t seed, bool snapping) {
        // The shake draws from the engine's shared generator, so the reseed has to come before it
        // for the path to depend on the seed alone.
        engine::random().reseed(seed);
        shakePosition(o, 0.5f, 8, 20, 90, snapping);
        std::vector<Vec3> path;
        for (int i = 0; i < 40; ++i) {
            step(kDt);
            path.push_back(o->position());
        }
        return path;
    }

    // A root is its own coordinate space, so the tweened objects sit below one.
    Object* root = Object::create("root");
    Object* a = Object::create("a", root);
    Object* b = Object::create("b", root);
};

// A graphic with a public colour, as images and labels have.
struct Swatch : Behaviour<Swatch> {
    Color color{1, 1, 1, 1};
};

// --- Eases ----------------------------------------------------------------------------

struct EaseCase {
    const char* name;
    Ease ease;
    float t;
    float expected;
};

// The table serves two tests: one calls applyEase directly, the other reads the same numbers off a
// moving object. The values follow from the formulas, for example OutQuad at 0.25 is 1 - 0.75 *
// 0.75 = 0.4375, and InOutQuad at 0.75 is 1 - 2 * 0.25 * 0.25 = 0.875.
const EaseCase kEaseCases[] = {
    {"linear", Ease::Linear, 0.7f, 0.7f},
    {"in_quad", Ease::InQuad, 0.7f, 0.49f},
    {"out_quad", Ease::OutQuad, 0.25f, 0.4375f},
    {"in_out_quad_first_half", Ease::InOutQuad, 0.25f, 0.125f},
    {"in_out_quad_second_half", Ease::InOutQuad, 0.75f, 0.875f},
    {"in_back_dips_below_zero", Ease::InBack, 0.5f, -0.0876975f},
    {"in_back_late", Ease::InBack, 0.75f, 0.1825903f},
    {"out_back_overshoots", Ease::OutBack, 0.7f, 1.0801995f},
    {"out_back_early", Ease::OutBack, 0.25f, 0.8174097f},
    {"in_circ", Ease::InCirc, 0.5f, 0.1339746f},
    {"out_circ", Ease::OutCirc, 0.5f, 0.8660254f},
    {"in_out_sine_quarter", Ease::InOutSine, 0.25f, 0.1464466f},
    {"in_out_sine_late", Ease::InOutSine, 0.7f, 0.7938926f},
};

TEST(EaseTest, PennerValuesAndExactEnds) {
    for (const auto& c : kEaseCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(applyEase(c.ease, c.t), c.expected, 1e-6);
        // The ends are compared without tolerance, since a rounding error here would leave a
        // finished tween slightly off its target.
        EXPECT_EQ(applyEase(c.ease, 0), 0.f);
        EXPECT_EQ(applyEase(c.ease, 1), 1.f);
    }
    EXPECT_GT(applyEase(Ease::OutBack, 0.7f), 1.f);
}

TEST_F(TweenTest, ValueFollowsTheEaseAtChosenTimes) {
    for (const auto& c : kEaseCases) {
        SCOPED_TRACE(c.name);
        // The previous case stops short of its end, so its tween is still alive and would go on
        // writing the same x.
        tw.clear();
        a->setLocalPosition({});
        // A move from 0 to 1 lasting one second makes the position equal to the eased value and
        // the step equal to the ease's input.
        moveLocalX(a, 1, 1).setEase(c.ease);
        step(c.t);
        EXPECT_NEAR(a->localPosition().x, c.expected, 1e-5);
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    moveLocalX(a, 100, 1);
    step(0.5f);
    // OutQuad at one half is 0.75, hence 75. A linear default would give 50.
    EXPECT_NEAR(a->localPosition().x, 75, 1e-4);
}

// --- Single tweens --------------------------------------------------------------------

TEST_F(TweenTest, ZeroDurationCompletesOnFirstUpdate) {
    int done = 0;
    auto h = moveLocalX(a, 7, 0).onComplete([&] { ++done; });
    // Even a tween of no length waits for an update. Creating it neither moves the object nor
    // calls back, so a callback attached after creation is not missed.
    EXPECT_TRUE(h.active());
    step(kDt);
    EXPECT_EQ(a->localPosition().x, 7);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.active());
    step(kDt);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, StartIsCapturedAfterTheDelay) {
    moveLocalX(a, 10, 1).setEase(Ease::Linear).setDelay(0.5f);
    step(0.25f);
    EXPECT_EQ(a->localPosition().x, 0);
    // The object moves while the delay is still running. The tween then goes from 4 to 10, and
    // half way is 7; a start captured at creation would give 5.
    a->setLocalPosition({4, 0, 0});
    step(0.75f);  // half way through the move
    EXPECT_NEAR(a->localPosition().x, 7, 1e-5);
}

TEST_F(TweenTest, RelativeEndIsStartPlusOffset) {
    a->setLocalPosition({2, 3, 0});
    auto h = moveLocalTo(a, {5, -1, 0}, 0.5f).setRelative();
    run(1);
    // The offset is added to the start component by component: 2 + 5 = 7 and 3 - 1 = 2.
    EXPECT_EQ(a->localPosition(), (Vec3{7, 2, 0}));
    EXPECT_FALSE(h.active());
}

TEST_F(TweenTest, EndsExactlyOnTheEndValue) {
    a->setLocalPosition({0.1f, 0, 0});
    moveLocalX(a, 0.7f, 0.3f).setEase(Ease::InBack);
    // Frames of 0.07 s do not divide 0.3 s, so the last update falls past the end (0.28, then
    // 0.35). The end value must be stored as given, as start plus difference could round to a
    // neighbouring float.
    run(1, 0.07f);
    EXPECT_EQ(a->localPosition().x, 0.7f);
}

TEST_F(TweenTest, TransformTweensActOnTheirProperty) {
    struct Case {
        const char* name;
        std::function<TweenHandle(Object*)> make;
        std::function<Vec3(Object*)> read;
        Vec3 half, end;
    };
    // Each case pairs a tween with the getter for the property it drives, and gives the values
    // after half of its one second and at the end.
    const std::vector<Case> cases = {
        {"move_to_space_root_coordinates", [](Object* o) { return moveTo(o, {30, 40, 0}, 1); },
         [](Object* o) { return o->position(); }, {20, 25, 0}, {30, 40, 0}},
        {"move_x", [](Object* o) { return moveX(o, 30, 1); }, [](Object* o) { return o->position(); },
         {20, 10, 0}, {30, 10, 0}},
        {"move_y", [](Object* o) { return moveY(o, 30, 1); }, [](Object* o) { return o->position(); },
         {10, 20, 0}, {10, 30, 0}},
        {"move_local_y", [](Object* o) { return moveLocalY(o, 20, 1); },
         [](Object* o) { return o->localPosition(); }, {0, 10, 0}, {0, 20, 0}},
        {"anchor_pos", [](Object* o) { return anchorPosTo(o, {-20, 40}, 1); },
         [](Object* o) {
             const Vec2 p = o->anchoredPosition();
             return Vec3{p.x, p.y, 0};
         },
         {-10, 20, 0}, {-20, 40, 0}},
        {"scale_uniform", [](Object* o) { return scaleTo(o, 3, 1); }, [](Object* o) { return o->localScale(); },
         {2, 2, 2}, {3, 3, 3}},
        // Each Euler component goes straight to its value, with no shortest path.
        {"rotate_euler_linear", [](Object* o) { return rotateTo(o, {0, 0, 270}, 1); },
         [](Object* o) { return o->localEulerAngles(); }, {0, 0, 135}, {0, 0, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object* parent = Object::create("parent", root);
        // The offset parent tells the two kinds of coordinates apart. The child starts at 10, 10
        // by position() but at 0, 0 by localPosition(), so moveTo towards 30, 40 is half way at
        // 20, 25, while moveLocalY towards 20 is half way at 10.
        parent->setLocalPosition({10, 10, 0});
        Object* o = Object::create("o", parent);
        c.make(o).setEase(Ease::Linear);
        step(0.5f);
        const Vec3 h = c.read(o);
        EXPECT_NEAR(h.x, c.half.x, 1e-4);
        EXPECT_NEAR(h.y, c.half.y, 1e-4);
        EXPECT_NEAR(h.z, c.half.z, 1e-4);
        step(0.5f);
        const Vec3 end = c.read(o);
        EXPECT_NEAR(end.x, c.end.x, 1e-4);
        EXPECT_NEAR(end.y, c.end.y, 1e-4);
        EXPECT_NEAR(end.z, c.end.z, 1e-4);
        parent->destroy();
    }
}

TEST_F(TweenTest, ColourAndFadeTargetTheGraphic) {
    auto* sw = a->addComponent<Swatch>();
    fadeTo(sw, 0, 1).setEase(Ease::Linear);
    colorTo(sw, Color{0, 0, 1, 1}, 2).setEase(Ease::Linear).setDelay(1);
    step(0.5f);
    EXPECT_NEAR(sw->color.a, 0.5f, 1e-5);
    // The colour tween is still in its delay and counts all the same.
    EXPECT_EQ(tw.count(sw), 2);
    // The target is the component passed in, not the object that carries it, so asking about or
    // killing by the object leaves both tweens alone.
    EXPECT_EQ(tw.count(a), 0);
    killTweens(a);
    EXPECT_EQ(tw.count(sw), 2);
    killTweens(sw);
    EXPECT_EQ(tw.count(sw), 0);
    step(0.5f);
    // Killing without completing leaves the alpha where the last update put it, neither restored
    // to 1 nor sent to 0.
    EXPECT_NEAR(sw->color.a, 0.5f, 1e-5);
}

TEST_F(TweenTest, IgnoreTimeScaleRunsOnUnscaledTime) {
    // With the time scale at zero the scaled time stands still, so only the tween that ignores the
    // scale can advance.
    e.setTimeScale(0);
    moveLocalX(a, 10, 1).setEase(Ease::Linear);
    moveLocalX(b, 10, 1).setEase(Ease::Linear).setIgnoreTimeScale();
    step(0.5f);
    EXPECT_EQ(a->localPosition().x, 0);
    EXPECT_NEAR(b->localPosition().x, 5, 1e-5);
}

TEST_F(TweenTest, TweenCreatedInACallbackStartsNextUpdate) {
    // The first move has no length, so its callback runs inside the first update. The tween it
    // creates is registered at once but must not use up that frame's 0.25 s, or b would already
    // stand at 2.5 after the first step.
    moveLocalX(a, 1, 0).onComplete([&] { moveLocalX(b, 10, 1).setEase(Ease::Linear); });
    step(0.25f);
    EXPECT_EQ(b->localPosition().x, 0);
    EXPECT_EQ(tw.count(b), 1);
    step(0.25f);
    EXPECT_NEAR(b->localPosition().x, 2.5f, 1e-5);
}

TEST(TweenWithoutEngineTest, HandleNeverRuns) {
    // A bare Engine is used in place of the fixture, so nothing updates the tween. A frame ten
    // times its length leaves the object in place, while the handle can still be queried and
    // reports itself active.
    Engine e;
    Object* o = Object::create("o");
    int done = 0;
    auto h = moveLocalX(o, 5, 0.1f).onComplete([&] { ++done; });
    e.frame(1, 1);
    EXPECT_EQ(o->localPosition().x, 0);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(h.active());
    EXPECT_FLOAT_EQ(h.duration(), 0.1f);
}

// --- Loops ----------------------------------------------------------------------------

struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    Ease ease;
    float at;        // seconds after the start
    float expected;  // value of a 0 -> 10 move of one second
};

// Each move takes one second, so 1.25 s is a quarter into the second loop: Restart is at 2.5, Yoyo
// at 10 - 2.5 = 7.5. Incremental adds the whole distance for each finished loop, so 1.5 s gives 10
// + 5 = 15. Times of 3 and 4 s lie beyond the last loop and check the resting value.
const LoopCase kLoopCases[] = {
    {"restart_second_loop", LoopType::Restart, 2, Ease::Linear, 1.25f, 2.5f},
    {"restart_end", LoopType::Restart, 2, Ease::Linear, 3, 10},
    {"yoyo_way_out", LoopType::Yoyo, 2, Ease::Linear, 0.5f, 5},
    {"yoyo_way_back", LoopType::Yoyo, 2, Ease::Linear, 1.25f, 7.5f},
    // Eased on the way back too: 10 - 10 * OutQuad(0.25).
    {"yoyo_way_back_eased", LoopType::Yoyo, 2, Ease::OutQuad, 1.25f, 5.625f},
    {"yoyo_even_ends_at_start", LoopType::Yoyo, 2, Ease::OutQuad, 3, 0},
    {"yoyo_odd_ends_at_end", LoopType::Yoyo, 3, Ease::OutQuad, 4, 10},
    {"incremental_builds_on", LoopType::Incremental, 3, Ease::Linear, 1.5f, 15},
    {"incremental_end", LoopType::Incremental, 3, Ease::Linear, 4, 30},
};

TEST_F(TweenTest, LoopsAtChosenTimes) {
    for (const auto& c : kLoopCases) {
        SCOPED_TRACE(c.name);
        tw.clear();
        a->setLocalPosition({});
        moveLocalX(a, 10, 1).setEase(c.ease).setLoops(c.loops, c.type);
        // One step covers the whole time, so a single update has to carry over several loops and
        // still stop at the last one.
        step(c.at);
        EXPECT_NEAR(a->localPosition().x, c.expected, 1e-4);
    }
}

TEST_F(TweenTest, CompletionAfterAllLoops) {
    int done = 0;
    auto h = moveLocalX(a, 10, 0.5f).setLoops(3, LoopType::Yoyo).onComplete([&] { ++done; });
    // Three loops of 0.5 s end at 1.5 s. The first run stops before that at 1.4 s and the second
    // passes it at 1.6 s.
    run(1.4f, 0.1f);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(h.active());
    run(0.2f, 0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->localPosition().x, 10);
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilled) {
    int done = 0;
    auto h = moveLocalX(a, 10, 0.2f).setLoops(-1).onComplete([&] { ++done; });
    run(5, 0.05f);
    EXPECT_TRUE(h.active());
    // An endless tween has no last loop to finish, yet killing it with completion still puts the
    // object on the end value and calls back once.
    h.kill(true);
    EXPECT_EQ(a->localPosition().x, 10);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.active());
}

// --- Sequences ------------------------------------------------------------------------

TEST_F(TweenTest, AppendJoinInsertAndIntervalsPlaceTweens) {
    // Before the prepended second, a's x moves run from 0 to 1 and 1 to 2, its y move from 0 to
    // 0.5 and b's move from 0.5 to 1.5. The appended interval extends the whole to 2.5, and
    // prepending shifts everything by 1, giving 3.5.
    auto s = sequence();
    s.append(moveLocalX(a, 10, 1).setEase(Ease::Linear))
        .join(moveLocalY(a, 10, 0.5f).setEase(Ease::Linear))
        .append(moveLocalX(a, 20, 1).setEase(Ease::Linear))  // starts from 10 at 1 s
        .insert(0.5f, moveLocalX(b, 10, 1).setEase(Ease::Linear))
        .appendInterval(0.5f)
        .prependInterval(1);
    EXPECT_FLOAT_EQ(s.duration(), 3.5f);

    step(0.5f);  // inside the prepended interval
    EXPECT_EQ(a->localPosition(), (Vec3{}));
    step(0.75f);  // 0.25 into the sequence's content
    // A quarter second is a quarter of the x move but half of the shorter y move. The move of b
    // starts at 0.5 and has not begun.
    EXPECT_NEAR(a->localPosition().x, 2.5f, 1e-5);
    EXPECT_NEAR(a->localPosition().y, 5, 1e-5);
    EXPECT_EQ(b->localPosition().x, 0);
    step(1);  // 1.25 in
    // The second x move is a quarter done, 10 + 2.5, and b has used 0.75 of its second.
    EXPECT_NEAR(a->localPosition().x, 12.5f, 1e-5);
    EXPECT_EQ(a->localPosition().y, 10);
    EXPECT_NEAR(b->localPosition().x, 7.5f, 1e-5);
    step(0.9f);  // 2.15 in: the moves are over, the interval is not
    EXPECT_EQ(a->localPosition().x, 20);
    EXPECT_TRUE(s.active());
    step(0.5f);
    EXPECT_FALSE(s.active());
}

TEST_F(TweenTest, CallbacksFireInTimeOrderAtTheirTimes) {
    std::vector<std::string> log;
    auto mark = [&](std::string name) {
        // The name is captured by value because the returned callback outlives this call. The log
        // is captured by reference, so it must outlive the sequence.
        return [&log, name] { log.push_back(name); };
    };
    auto s = sequence();
    s.append(moveLocalX(a, 10, 0.5f).onComplete(mark("first move")))
        .append(moveLocalX(a, 20, 0.5f).onComplete(mark("second move")))
        .insertCallback(0.3f, mark("0.3"))
        .insertCallback(0.2f, mark("0.2"))
        .insertCallback(0, mark("start"))
        .appendCallback([&] {
            log.push_back("end");
            EXPECT_EQ(a->localPosition().x, 20);
        })
        .insertCallback(0.5f, [&] {
            log.push_back("0.5");
            // One long step carries the sequence from 0.375 past its end, yet this callback still
            // sees x at 10. The moves must therefore be brought to each callback's own time before
            // it is called, not straight to the end of the frame.
            EXPECT_EQ(a->localPosition().x, 10);
        });
    s.onComplete(mark("sequence"));

    step(0.125f);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    step(0.25f);  // crosses 0.2 and 0.3 in one frame
    EXPECT_EQ(log, (std::vector<std::string>{"start", "0.2", "0.3"}));
    // At 0.5 the first move ends and a callback is due at the same moment; the move's completion
    // comes first. The sequence's own completion follows everything inside it.
    step(5);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "0.2", "0.3", "first move", "0.5", "second move", "end",
                                             "sequence"}));
}

TEST_F(TweenTest, NestedTweenCompletionAndCallbacksInterleave) {
    std::vector<std::string> log;
    auto inner = sequence();
    inner.insertCallback(0.1f, [&] { log.push_back("inner 0.1"); })
        .insertCallback(0.3f, [&] { log.push_back("inner 0.3"); });
    auto s = sequence();
    s.append(inner)
        .insert(0, moveLocalX(a, 1, 0.25f).onComplete([&] { log.push_back("move 0.25"); }))
        .insertCallback(0.2f, [&] { log.push_back("outer 0.2"); });
    // The inner sequence starts at 0, so its times are also times of the outer one. Callbacks of
    // both levels and the completion of the move have to be merged by time: running the inner
    // sequence to its end first would log "inner 0.3" before "outer 0.2".
    step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"inner 0.1", "outer 0.2", "move 0.25", "inner 0.3"}));
    EXPECT_FALSE(s.active());
}

TEST_F(TweenTest, SequenceEndsEveryNestedTweenOnItsEndValue) {
    a->setLocalPosition({0.3f, 0, 0});
    auto s = sequence();
    s.append(moveLocalX(a, 1.7f, 0.33f).setEase(Ease::OutBack))
        .join(scaleTo(a, 0.2f, 0.41f).setEase(Ease::InBack))
        .append(rotateTo(a, {0, 0, 33.3f}, 0.29f).setEase(Ease::InOutSine));
    // Frames of 0.13 s miss the ends at 0.33 and 0.41, so these tweens finish in the middle of a
    // frame. Each must still be left exactly on its end value, although the sequence itself moves
    // on.
    run(2, 0.13f);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(a->localPosition().x, 1.7f);
    EXPECT_EQ(a->localScale(), (Vec3{0.2f, 0.2f, 0.2f}));
    EXPECT_EQ(a->localEulerAngles().z, 33.3f);
}

TEST_F(TweenTest, SequenceDelayAndLoopsApplyToTheWhole) {
    int calls = 0, done = 0;
    auto s = sequence();
    s.append(moveLocalX(a, 10, 1).setEase(Ease::Linear)).appendCallback([&] { ++calls; });
    // The delay is waited out once, before the first loop. After 1.75 s in all the content has run
    // for 1.25 s, which is 0.25 into the second loop; a delay repeated for each loop would still
    // be waiting then.
    s.setDelay(0.5f).setLoops(2, LoopType::Restart).onComplete([&] { ++done; });
    step(0.5f);
    EXPECT_EQ(a->localPosition().x, 0);
    step(0.75f);  // 0.75 into the first loop
    EXPECT_NEAR(a->localPosition().x, 7.5f, 1e-5);
    step(0.5f);  // 0.25 into the second loop, replayed from the start value
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(a->localPosition().x, 2.5f, 1e-5);
    step(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->localPosition().x, 10);
}

TEST_F(TweenTest, YoyoSequencePlaysBackToTheStart) {
    auto s = sequence();
    s.append(moveLocalX(a, 10, 1).setEase(Ease::Linear)).append(moveLocalY(a, 10, 1).setEase(Ease::Linear));
    s.setLoops(2, LoopType::Yoyo);
    // One pass lasts 2 s, so 2.5 s is 0.5 s into the way back. The second move is undone first,
    // and x stays at 10 until y is back at 0.
    step(2.5f);  // half way back through the second move
    EXPECT_EQ(a->localPosition().x, 10);
    EXPECT_NEAR(a->localPosition().y, 5, 1e-5);
    step(2);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(a->localPosition(), (Vec3{}));
}

TEST_F(TweenTest, RestartLoopsFireEveryCallbackEachLoop) {
    std::vector<std::string> log;
    auto s = sequence();
    s.insertCallback(0, [&] { log.push_back("start"); })
        .append(interval(0.5f))
        .appendCallback([&] { log.push_back("end"); })
        .setLoops(3);
    s.onComplete([&] { log.push_back("done"); });
    // Ten seconds cover three loops of 0.5 s. The callbacks at the very start and end of a loop
    // must neither be skipped nor merged where one loop meets the next, while the completion comes
    // once.
    step(10);  // one frame across every loop
    EXPECT_EQ(log, (std::vector<std::string>{"start", "end", "start", "end", "start", "end", "done"}));
}

TEST_F(TweenTest, CallbackOnlySequenceCompletesOnFirstUpdate) {
    int calls = 0, done = 0;
    auto s = sequence();
    s.appendCallback([&] { ++calls; }).onComplete([&] { ++done; });
    // Callbacks take no time, so the length is zero, and one update has to both fire the callback
    // and complete the sequence.
    EXPECT_FLOAT_EQ(s.duration(), 0);
    step(kDt);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, CallbackThatKillsItsSequenceStopsIt) {
    std::vector<std::string> log;
    auto s = sequence();
    s.insertCallback(0.1f, [&] {
         log.push_back("kill");
         // The kill happens while the sequence is being advanced by a step that reaches past its
         // end. Neither the later callback nor the completion may follow, although both were due
         // in the same update.
         s.kill();
     })
        .insertCallback(0.2f, [&] { log.push_back("later"); })
        .onComplete([&] { log.push_back("done"); });
    step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"kill"}));
    EXPECT_FALSE(s.active());
}

TEST_F(TweenTest, ClearFromACallbackDuringUpdate) {
    int other = 0;
    // The callback empties the tween engine while it is in the middle of an update. The tween of b
    // was created second and is still to be processed, so the update must drop it without moving b
    // or calling back.
    moveLocalX(a, 1, 0).onComplete([&] { tw.clear(); });
    moveLocalX(b, 1, 0).onComplete([&] { ++other; });
    step(kDt);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(tw.count(), 0);
    step(kDt);
    EXPECT_EQ(b->localPosition().x, 0);
}

TEST_F(TweenTest, NestedSequenceInsideAYoyoComesBack) {
    std::vector<std::string> log;
    auto inner = sequence();
    inner.append(moveLocalX(a, 10, 1).setEase(Ease::Linear))
        .append(moveLocalX(a, 20, 1).setEase(Ease::Linear))
        .insertCallback(1.5f, [&] { log.push_back("inner 1.5"); });
    auto s = sequence();
    s.append(inner).append(moveLocalY(a, 5, 1).setEase(Ease::Linear)).setLoops(2, LoopType::Yoyo);
    // One pass lasts 3 s, so on the way back a time T shows the content at 6 - T: 4.5 s shows 1.5
    // and 5.5 s shows 0.5. The inner sequence has to run backwards as well, its second move before
    // its first.
    step(2.5f);
    EXPECT_EQ(a->localPosition(), (Vec3{20, 2.5f, 0}));
    step(2);  // 1.5 into the way back: half way back through the inner sequence's second move
    EXPECT_NEAR(a->localPosition().x, 15, 1e-5);
    EXPECT_EQ(a->localPosition().y, 0);
    step(1);  // and then through its first move
    EXPECT_NEAR(a->localPosition().x, 5, 1e-5);
    step(1);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(a->localPosition(), (Vec3{}));
    // Passed on the way out and again on the way back.
    EXPECT_EQ(log, (std::vector<std::string>{"inner 1.5", "inner 1.5"}));
}

TEST_F(TweenTest, KillByTargetReachesNestedTweens) {
    int doneB = 0;
    auto s = sequence();
    s.append(moveLocalX(a, 10, 1).setEase(Ease::Linear)).join(moveLocalX(b, 10, 1).onComplete([&] { ++doneB; }));
    step(0.5f);
    // Killing by target searches inside sequences too. With completion, b jumps to its end and
    // calls back at once, while the sequence goes on to finish a and does not report b a second
    // time.
    tw.kill(b, true);
    EXPECT_EQ(b->localPosition().x, 10);
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(tw.count(b), 0);
    step(1);
    EXPECT_EQ(a->localPosition().x, 10);
    EXPECT_EQ(doneB, 1);
}

// --- Control --------------------------------------------------------------------------

TEST_F(TweenTest, KillByTargetLeavesOthersRunning) {
    int doneA = 0;
    moveLocalX(a, 10, 1).onComplete([&] { ++doneA; });
    scaleTo(a, 2, 1);
    moveLocalX(b, 10, 1);
    EXPECT_EQ(tw.count(a), 2);
    step(0.5f);
    const float x = a->localPosition().x;
    killTweens(a);
    EXPECT_EQ(tw.count(a), 0);
    EXPECT_EQ(tw.count(), 1);
    run(1);
    // The comparison is exact because nothing may write the position after the kill.
    EXPECT_EQ(a->localPosition().x, x);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(b->localPosition().x, 10);
}

// An object freed at the end of a frame leaves its tweens in the tween engine until the
// next update. A new object that gets the freed address is another target all the same.
TEST_F(TweenTest, NewObjectAtAFreedAddressIsAnotherTarget) {
    struct DestroyLate : Behaviour<DestroyLate> {
        // Destroying this late leaves the tween registered after the frame has freed its target,
        // which is the state the test needs.
        void lateUpdate() override { object().destroy(); }
    };
    Object* old = Object::create("old", root);
    moveLocalX(old, 10, 1);
    old->addComponent<DestroyLate>();
    // The address is kept as a number, since the pointer itself must not be used once the object
    // is freed.
    const auto freed = reinterpret_cast<std::uintptr_t>(old);
    step(kDt);
    ASSERT_EQ(tw.count(), 1);
    Object* reused = nullptr;
    // The new objects are all kept alive, so each gets a different address and the search has a
    // fair chance of reaching the freed one. Reuse is up to the allocator, hence the skip when it
    // does not happen.
    for (int i = 0; i < 64 && !reused; ++i)
        if (Object* o = Object::create("new", root); reinterpret_cast<std::uintptr_t>(o) == freed) reused = o;
    if (!reused) GTEST_SKIP() << "the allocator did not hand out the freed address again";
    EXPECT_EQ(tw.count(reused), 0);
    // Completing makes a mix-up visible: if the old tween were taken for this object's, its x
    // would jump to 10.
    killTweens(reused, true);
    EXPECT_EQ(reused->localPosition().x, 0);
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEnd) {
    int done = 0;
    moveLocalX(a, 10, 1).setDelay(1).onComplete([&] { ++done; });
    step(kDt);
    // The tween is still waiting out its one-second delay and has not captured a start. Completing
    // must reach the end value from there too.
    tw.kill(a, true);
    EXPECT_EQ(a->localPosition().x, 10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tw.count(a), 0);
}

TEST_F(TweenTest, PausedTweenNeverCompletesUntilPlayed) {
    int done = 0;
    auto h = moveLocalX(a, 10, 0.5f).setEase(Ease::Linear).onComplete([&] { ++done; });
    step(0.25f);
    pauseTweens(a);
    EXPECT_FALSE(h.playing());
    EXPECT_TRUE(h.active());
    // Paused time does not count. After these 3 s the tween still has 0.25 s to go, which the step
    // after playTweens() supplies exactly.
    run(3);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(a->localPosition().x, 5, 1e-5);
    playTweens(a);
    EXPECT_TRUE(h.playing());
    step(0.25f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->localPosition().x, 10);
}

TEST_F(TweenTest, PausedNestedTweenFreezesWhileItsSequenceRunsOn) {
    int doneA = 0, doneSeq = 0;
    auto s = sequence();
    s.append(moveLocalX(a, 10, 1).setEase(Ease::Linear).onComplete([&] { ++doneA; }))
        .join(moveLocalX(b, 10, 1).setEase(Ease::Linear))
        .onComplete([&] { ++doneSeq; });
    step(0.5f);
    EXPECT_EQ(tw.count(a), 1);
    pauseTweens(a);
    // The sequence keeps its own time and ends at 1 s without waiting for the paused tween. The
    // move of a stays half way and never reports completion, even though the sequence does.
    step(1);
    EXPECT_NEAR(a->localPosition().x, 5, 1e-5);
    EXPECT_EQ(b->localPosition().x, 10);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneSeq, 1);
    EXPECT_FALSE(s.active());
}

TEST_F(TweenTest, HandlePauseAndKill) {
    auto h = moveLocalX(a, 10, 1).setEase(Ease::Linear);
    // Pausing before the first update also holds the tween at its start, and the half second spent
    // paused is not made up after play().
    h.pause();
    step(0.5f);
    EXPECT_EQ(a->localPosition().x, 0);
    h.play();
    step(0.5f);
    EXPECT_NEAR(a->localPosition().x, 5, 1e-5);
    h.kill();
    EXPECT_FALSE(h.active());
    step(1);
    EXPECT_NEAR(a->localPosition().x, 5, 1e-5);
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweensSilently) {
    int done = 0, after = 0;
    auto h = moveLocalX(a, 10, 0.5f).onComplete([&] { ++done; });
    auto s = sequence();
    // The nested scale goes away with its target, but the callback appended after it must still
    // fire.
    s.append(scaleTo(a, 2, 0.5f).onComplete([&] { ++done; })).appendCallback([&] { ++after; });
    step(0.1f);
    // The object is freed at the end of the frame; its identity is kept to ask about it.
    const TweenTarget gone = a;
    a->destroy();
    run(1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(h.active());
    EXPECT_EQ(tw.count(gone), 0);
    // The sequence has no target of its own and carries on.
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(s.active());
}

TEST_F(TweenTest, DurationExcludesDelayAndLoops) {
    // Only the length of one loop is reported: 0.4, not 2 + 3 * 0.4 = 3.2.
    EXPECT_FLOAT_EQ(moveLocalX(a, 1, 0.4f).setDelay(2).setLoops(3).duration(), 0.4f);
    auto s = sequence();
    // The appended parts end well before 2, so the callback at 2 sets the length. The sequence's
    // own delay and loops are left out, as for a single tween.
    s.append(moveLocalX(a, 1, 0.4f).setDelay(0.1f)).appendInterval(0.25f).insertCallback(2, [] {});
    s.setDelay(1).setLoops(2);
    EXPECT_FLOAT_EQ(s.duration(), 2);
    EXPECT_FLOAT_EQ(interval(0.3f).duration(), 0.3f);
}

// --- Shake ----------------------------------------------------------------------------

TEST_F(TweenTest, ShakeStaysWithinStrengthAndEndsAtItsStart) {
    const Vec3 start{3.25f, -7.5f, 0};
    a->setPosition(start);
    const auto path = shakePath(a, 42, false);
    float farthest = 0;
    for (const Vec3& p : path) farthest = std::max(farthest, std::hypot(p.x - start.x, p.y - start.y));
    EXPECT_LE(farthest, 8 + 1e-4f);
    // The lower bound keeps the test from passing with a shake that hardly moves.
    EXPECT_GT(farthest, 1);
    // The exact return also matters to the comparisons that follow: each new shake starts from
    // where the last one ended, so any leftover offset would make equal seeds give different
    // paths.
    EXPECT_EQ(path.back(), start);
    EXPECT_EQ(tw.count(a), 0);

    // The same seed shakes the same way; another seed differently.
    EXPECT_EQ(shakePath(a, 42, false), path);
    EXPECT_NE(shakePath(a, 43, false), path);
}

TEST_F(TweenTest, ShakeSnapsToWholeUnits) {
    a->setPosition({10, 20, 0});
    for (const Vec3& p : shakePath(a, 7, true)) {
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
    }
    // The start is in whole units itself, so snapping has nothing to round when the shake returns
    // to it.
    EXPECT_EQ(a->position(), (Vec3{10, 20, 0}));
}

} // namespace
