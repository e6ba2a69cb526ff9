// The client's entry: options, the engine, the game's scenes, and one of the two front
// ends (a window, or headless), optionally driven by the automation protocol.
#include "app/automation.h"
#include "app/bot.h"
#include "app/desktop.h"
#include "app/options.h"
#include "scenes/scenes.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/web_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Reads standard input on a thread of its own, so the window keeps drawing meanwhile. The
// thread may outlive the reader (it waits in getline until input ends, after main may
// have returned), so what it touches is shared with it and lives as long as either.
class LineReader {
public:
    LineReader() : s_(std::make_shared<Shared>()) {
        std::thread([s = s_] { run(*s); }).detach();
    }
    // Waits up to timeout for a line; false on timeout. eof() tells when input ended.
    bool next(std::string& line, std::chrono::milliseconds timeout) {
        std::unique_lock lock(s_->m);
        s_->cv.wait_for(lock, timeout, [&] { return !s_->lines.empty() || s_->eof; });
        if (s_->lines.empty()) return false;
        line = std::move(s_->lines.front());
        s_->lines.pop_front();
        return true;
    }
    bool eof() {
        std::lock_guard lock(s_->m);
        return s_->eof && s_->lines.empty();
    }

private:
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::string> lines;
        bool eof = false;
    };
    static void run(Shared& s) {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard lock(s.m);
            s.lines.push_back(line);
            s.cv.notify_one();
        }
        std::lock_guard lock(s.m);
        s.eof = true;
        s.cv.notify_one();
    }
    std::shared_ptr<Shared> s_;
};

void answer(const nlohmann::json& j) {
    const std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    app::Options opt;
    int exitCode = 0;
    if (auto msg = app::parseOptions(argc, argv, opt, exitCode)) {
        std::fputs(msg->c_str(), exitCode ? stderr : stdout);
        return exitCode;
    }

    engine::Engine e;
    engine::TweenEngine tweens;
    e.setTweens(&tweens);
    e.setScreenSize(opt.width, opt.height);
    if (auto problem = engine::platform().init(opt.platform)) {
        std::fprintf(stderr, "qor: %s\n", problem->c_str());
        return 1;
    }
    const std::uint64_t seed = opt.seedGiven ? opt.seed
                                             : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    engine::random().reseed(seed);

    scenes::registerScenes(e);
    const std::string start = opt.scene.empty() ? scenes::startScene() : opt.scene;
    e.loadScene(start);
    if (e.sceneName() != start) {
        std::fprintf(stderr, "qor: no scene named %s\n", start.c_str());
        return 2;
    }

    app::Desktop desktop;
    if (!opt.headless) {
        if (auto err = desktop.open(opt.width, opt.height); !err.empty()) {
            std::fprintf(stderr, "qor: %s (try --headless)\n", err.c_str());
            return 1;
        }
    }

    bool windowOpen = true;
    // Headless time runs as fast as the machine allows, except while a web request is in
    // flight: then it may not run ahead of the wall clock, so a server's answer arrives
    // at the same game time as on a phone and time-outs keep their meaning. With a clock
    // rate it never runs ahead of that many times the wall clock, so that it keeps pace
    // with a server whose clock runs as fast.
    auto simulated = 0.0;
    auto paceStart = Clock::now();
    auto oneFrame = [&](double dt, double real) {
        if (!opt.headless) windowOpen = desktop.pump(e) && windowOpen;
        if (opt.headless && opt.clockRateGiven) {
            simulated += dt;
            const double ahead = simulated / opt.clockRate - std::chrono::duration<double>(Clock::now() - paceStart).count();
            if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
        } else if (opt.headless) {
            if (engine::webRequestsInFlight() > 0) {
                simulated += dt;
                const double ahead = simulated - std::chrono::duration<double>(Clock::now() - paceStart).count();
                if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
            } else {
                simulated = 0;
                paceStart = Clock::now();
            }
        }
        e.frame(static_cast<float>(dt), real);
        if (!opt.headless) desktop.present(e);
    };
    // The window's own pace: the wall time a drawn frame took, as game time (times the
    // clock rate), in engine steps of at most kMaxStep, so that neither a slow frame nor a
    // fast clock becomes one giant game step; a long stall (a dragged window) is dropped
    // beyond a limit, unless the game keeps pace with a server's clock.
    constexpr double kMaxStep = 1.0 / 30;
    auto windowFrame = [&](double real) {
        windowOpen = desktop.pump(e) && windowOpen;
        if (e.inBackground()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double game = std::min(real, opt.clockRateGiven ? 1.0 : 0.1) * opt.clockRate;
        const int steps = std::max(1, static_cast<int>(std::ceil(game / kMaxStep)));
        for (int i = 0; i < steps; ++i) e.frame(static_cast<float>(game / steps), real / steps);
        desktop.present(e);
    };
    auto runFrames = [&](long n) {
        for (long i = 0; i < n && !e.quitRequested() && windowOpen; ++i) oneFrame(opt.timeStep, opt.timeStep);
    };

    if (!opt.bot.empty()) return app::runPracticeBot(e, opt, runFrames);

    if (opt.automate) {
        app::Automation driver(e, opt.timeStep, runFrames);
        LineReader reader;
        auto last = Clock::now();
        while (!driver.quit() && !e.quitRequested() && windowOpen) {
            std::string line;
            // Headless time stands still between commands; the window keeps running.
            const auto wait = opt.headless ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(0);
            if (reader.next(line, wait)) {
                if (!line.empty()) answer(driver.handleLine(line));
                // A window's game keeps pace with the wall clock while it answers; its
                // next frame takes in the time a command took.
                if (opt.headless || !opt.clockRateGiven) last = Clock::now();
                continue;
            }
            if (reader.eof()) break;
            if (!opt.headless) {
                const auto now = Clock::now();
                const double real = std::chrono::duration<double>(now - last).count();
                last = now;
                windowFrame(real);
            }
        }
        return 0;
    }

    if (opt.headless) {
        for (long i = 0; (opt.frames < 0 || i < opt.frames) && !e.quitRequested(); ++i) oneFrame(opt.timeStep, opt.timeStep);
        if (!opt.screenshot.empty()) {
            if (auto err = engine::saveScreenshot(e, opt.screenshot); !err.empty()) {
                std::fprintf(stderr, "qor: %s\n", err.c_str());
                return 1;
            }
        }
        return 0;
    }

    auto last = Clock::now();
    while (!e.quitRequested() && windowOpen) {
        const auto now = Clock::now();
        const double real = std::chrono::duration<double>(now - last).count();
        last = now;
        windowFrame(real);
    }
    return 0;
}
