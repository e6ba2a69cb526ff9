// The client's entry: options, the engine, the game's scenes, and one of the two front
// ends (a window, or headless), optionally driven by the automation protocol or the bot.
#include "app/automation.h"
#include "app/bot.h"
#include "app/options.h"
#include "scenes/scenes.h"
#include "words/sozluk_manager.h"

#include "platform/ads.h"
#include "platform/desktop.h"
#include "platform/dynamic_links.h"
#include "platform/engine.h"
#include "platform/front_end.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/web_request.h"

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Reads standard input on a thread of its own, so the window keeps drawing meanwhile. The
// thread is never joined (it may sit in a read when the game quits), so it shares
// ownership of what it writes to.
class LineReader {
public:
    LineReader() : s_(std::make_shared<State>()) { std::thread([s = s_] { s->run(); }).detach(); }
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
    struct State {
        void run() {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard lock(m);
                lines.push_back(line);
                cv.notify_one();
            }
            std::lock_guard lock(m);
            eof = true;
            cv.notify_one();
        }
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::string> lines;
        bool eof = false;
    };
    std::shared_ptr<State> s_;
};

void answer(const nlohmann::json& j) {
    const std::string s = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The one place that tells the front ends apart.
std::unique_ptr<engine::FrontEnd> openFrontEnd(const app::Options& opt, std::string& problem) {
    if (opt.headless)
        // Work outside the game (a request, the dictionary's background load, a rewarded video
        // that the advertising server times) takes wall-clock time: the game may not run ahead of it.
        return std::make_unique<engine::HeadlessFrontEnd>([] {
            return engine::webRequestsInFlight() > 0 || SozlukManager::loadsInFlight() ||
                   engine::ads::network().rewardedVideo().showing();
        });
    auto desktop = std::make_unique<engine::DesktopFrontEnd>();
    problem = desktop->open(opt.width, opt.height);
    if (!problem.empty()) return nullptr;
    return desktop;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away (the automation pipe, a server mid-reply) fails the write
    // instead of ending the game.
    std::signal(SIGPIPE, SIG_IGN);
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

    // Resolved with the link service while the game starts; it reaches the game once
    // the game controller listens.
    if (!opt.openLink.empty()) engine::dynamicLinks().open(opt.openLink);

    std::string problem;
    const std::unique_ptr<engine::FrontEnd> frontEnd = openFrontEnd(opt, problem);
    if (!frontEnd) {
        std::fprintf(stderr, "qor: %s (try --headless)\n", problem.c_str());
        return 1;
    }
    if (opt.clockRateGiven) frontEnd->setClockRate(opt.clockRate);
    engine::FrameLoop loop(e, *frontEnd, opt.timeStep);

    if (!opt.bot.empty()) {
        return app::runPracticeBot(e, opt, [&](long n) {
            loop.play(n);
            return loop.open();
        });
    }

    if (opt.automate) {
        app::Automation driver(e, opt.timeStep, [&](long n) { loop.advance(n); });
        LineReader reader;
        // Headless time stands still between commands; a window keeps running.
        const bool runsOn = frontEnd->runsBetweenCommands();
        const auto wait = runsOn ? std::chrono::milliseconds(0) : std::chrono::milliseconds(1000);
        while (!driver.quit() && loop.open()) {
            std::string line;
            if (reader.next(line, wait)) {
                if (!line.empty()) answer(driver.handleLine(line));
                continue;
            }
            if (reader.eof()) break;
            if (runsOn) loop.run(1);
        }
        return 0;
    }

    loop.run(opt.frames);
    if (!opt.screenshot.empty()) {
        if (auto err = engine::saveScreenshot(e, opt.screenshot); !err.empty()) {
            std::fprintf(stderr, "qor: %s\n", err.c_str());
            return 1;
        }
    }
    return 0;
}
