// One frame of a scene with 200 objects, 50 running tweens and 10 routines.
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

#include <benchmark/benchmark.h>

namespace {

// Each update reads the z angle and writes it back 30 degrees per second further, so 1/60 s adds
// half a degree.
struct Spinner : engine::Behaviour<Spinner> {
    void update() override {
        auto r = object().localEulerAngles();
        r.z += 30 * engine::deltaTime();
        object().setLocalEulerAngles(r);
    }
};

// Counts once before its first wait, then again after each 0.1 s; it has no end of its own, and
// count must stay valid while it runs.
engine::Routine ticker(int* count) {
    for (;;) {
        ++*count;
        co_await engine::seconds(0.1);
    }
}

void BM_Frame(benchmark::State& state) {
    engine::Engine e;
    engine::TweenEngine tw;
    e.setTweens(&tw);
    engine::Object* root = engine::Object::create("Canvas");
    root->addComponent<engine::Space>();
    root->setRect({1600, 900});
    std::vector<engine::Object*> objs;
    for (int i = 0; i < 200; ++i) {
        // Builds two levels under the root: 20 parents with 9 children each, so object 45 hangs
        // from object 5.
        engine::Object* parent = i < 20 ? root : objs[static_cast<size_t>(i % 20)];
        engine::Object* o = engine::Object::create("o" + std::to_string(i), parent);
        o->setRect({40, 40});
        o->addComponent<engine::Image>();
        if (i % 4 == 0) o->addComponent<Spinner>();
        objs.push_back(o);
    }
    // Indices 0, 4, ... 196 are the objects that also carry a Spinner. Endless loops keep the
    // tweens running through the measurement.
    for (int i = 0; i < 50; ++i)
        engine::moveLocalX(objs[static_cast<size_t>(i * 4)], 300, 2.f).setLoops(-1, engine::LoopType::Yoyo);
    int ticks = 0;
    struct Host : engine::Behaviour<Host> {};
    auto* host = root->addComponent<Host>();
    for (int i = 0; i < 10; ++i) host->startRoutine("r" + std::to_string(i), ticker(&ticks));
    // One frame outside the timed loop takes the first frame's work.
    e.frame(1.f / 60, 1.f / 60);
    for (auto _ : state) e.frame(1.f / 60, 1.f / 60);
    state.counters["tweens"] = tw.count();
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

} // namespace
