// The desktop window's memory and frame time over practice games played in a row by the
// practice bot, in a 1280x720 window on SDL's offscreen driver (the software renderer).
// After each game it prints the process's resident memory (VmRSS) and its peak (VmHWM);
// at the end the time of a whole frame (input, the engine's step, drawing and showing)
// and of the drawing alone, min/median/p95/max over every frame of every game.
//
//   build/bench/window/window_bench [--games N] [--lang tr|en] [--seed N] [--size WxH]
//
// Between two games it goes back to the menu and closes the advert shown there, as a
// player does. Defaults: 10 games, Turkish, seed 1, 1280x720. SDL_VIDEODRIVER, when set,
// picks another video driver. The stored settings go to a fresh temporary folder, removed
// at the end.
// The frames run as fast as the machine allows (no wall-clock pacing), so the figures
// are the window's own cost; note the machine's busy share (uptime) beside them.
#include "app/bot.h"
#include "app/options.h"
#include "scenes/scenes.h"

#include "platform/desktop.h"
#include "platform/engine.h"
#include "platform/front_end.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "game_flow/game_manager.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); -1 when unreadable.
long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// The window, with the time each drawing takes.
class TimedFrontEnd : public engine::FrontEnd {
public:
    explicit TimedFrontEnd(engine::DesktopFrontEnd& inner) : in_(inner) {}
    bool pumpInput(engine::Engine& e) override { return in_.pumpInput(e); }
    void present(const engine::Engine& e) override {
        const auto t0 = Clock::now();
        in_.present(e);
        draws.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    engine::FrameStep nextStep(double timeStep) override { return in_.nextStep(timeStep); }
    void paceFixedStep(double timeStep, bool watched) override { in_.paceFixedStep(timeStep, watched); }
    bool runsBetweenCommands() const override { return true; }
    std::vector<double> draws;

private:
    engine::DesktopFrontEnd& in_;
};

// The first object of that name that is on view, depth first.
engine::Object* activeNamed(engine::Object& o, const std::string& name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return &o;
    for (const auto& c : o.children())
        if (engine::Object* f = activeNamed(*c, name)) return f;
    return nullptr;
}

void printSpread(const char* what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
    std::printf("%s ms over %zu frames: min %.3f median %.3f p95 %.3f max %.3f\n", what, v.size(), v.front(), at(0.5),
                at(0.95), v.back());
}

} // namespace

int main(int argc, char** argv) {
    int games = 10;
    std::string lang = "tr", seed = "1", size = "1280x720";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "window_bench: %s needs a value\n", a.c_str());
            return 2;
        }
        const std::string v = argv[++i];
        if (a == "--games") games = std::max(1, std::atoi(v.c_str()));
        else if (a == "--lang") lang = v;
        else if (a == "--seed") seed = v;
        else if (a == "--size") size = v;
        else {
            std::fprintf(stderr, "window_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    std::string tmpl = (std::filesystem::temp_directory_path() / "qor-window-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("window_bench: no temporary folder");
        return 1;
    }
    const std::string dataDir = tmpl;

    std::vector<std::string> args{"qor", "--bot", "practice", "--offline", "--data-dir", dataDir, "--lang", lang,
                                  "--seed", seed, "--size", size};
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    app::Options opt;
    int exitCode = 0;
    int rc = 0;
    if (auto msg = app::parseOptions(static_cast<int>(argp.size()), argp.data(), opt, exitCode)) {
        std::fputs(msg->c_str(), stderr);
        rc = 2;
    } else {
        engine::Engine e;
        engine::TweenEngine tweens;
        e.setTweens(&tweens);
        e.setScreenSize(opt.width, opt.height);
        if (auto problem = engine::platform().init(opt.platform)) {
            std::fprintf(stderr, "window_bench: %s\n", problem->c_str());
            rc = 1;
        } else {
            engine::random().reseed(opt.seed);
            scenes::registerScenes(e);
            e.loadScene(scenes::startScene());
            engine::DesktopFrontEnd desktop;
            if (std::string problem = desktop.open(opt.width, opt.height); !problem.empty()) {
                std::fprintf(stderr, "window_bench: %s\n", problem.c_str());
                rc = 1;
            } else {
                TimedFrontEnd timed(desktop);
                engine::FrameLoop loop(e, timed, opt.timeStep);
                std::vector<double> frames;
                const auto runFrames = [&](long n) {
                    for (long i = 0; i < n && loop.open(); ++i) {
                        const auto t0 = Clock::now();
                        loop.advance(1);
                        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    }
                    return loop.open();
                };
                SDL_RendererInfo info{};
                SDL_Renderer* sr = SDL_GetRenderer(SDL_GetWindowFromID(1));
                if (!sr || SDL_GetRendererInfo(sr, &info) != 0) info.name = "unknown";
                std::printf("window %s on SDL's %s driver, %s renderer; at the start VmRSS %ld kB\n", size.c_str(),
                            std::getenv("SDL_VIDEODRIVER"), info.name, statusKb("VmRSS"));
                for (int g = 1; g <= games && rc == 0; ++g) {
                    // The bot prints the game's result on standard output.
                    if (app::runPracticeBot(e, opt, runFrames) != 0) {
                        std::fprintf(stderr, "window_bench: game %d was not played\n", g);
                        rc = 1;
                        break;
                    }
                    std::printf("game %d: VmRSS %ld kB, VmHWM %ld kB\n", g, statusKb("VmRSS"), statusKb("VmHWM"));
                    std::fflush(stdout);
                    // Back to the main menu for the next game. The advert shown between the
                    // two screens is closed as a player closes it, once it lets itself be.
                    e.backKeyDown();
                    for (const auto until = Clock::now() + std::chrono::seconds(20); g < games && Clock::now() < until;) {
                        runFrames(1);
                        engine::Object* close = nullptr;
                        for (auto& r : e.roots())
                            if (!close) close = activeNamed(*r, "CloseButton");
                        if (close) {
                            const engine::Vec2 p = engine::screenRect(*close).center();
                            e.pointerDown(p);
                            runFrames(1);
                            e.pointerUp(p);
                            runFrames(60);
                            break;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                }
                printSpread("frame", frames);
                printSpread("drawing", timed.draws);
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return rc;
}
