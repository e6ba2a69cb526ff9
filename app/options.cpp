/*
 * Turns the command line into an Options value in one pass from left to right, so a repeated
 * option keeps its last value. A result without text means the program goes on; a text means it
 * prints it and ends, with the exit code telling help (0) from an error (2). Numbers are checked
 * before the pass moves on, and the first bad argument stops it, with the options before it
 * already stored.
 */
#include "app/options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace app {

namespace {
// The defaults named here are written out by hand; they must change together with the initialisers
// in Options.
const char* kUsage = R"(usage: qor [options]
  --headless            no window: the frame loop runs on a fixed step as fast as it can
  --automate            read JSON commands on standard input, answer on standard output
  --data-dir DIR        where stored settings and files are kept (default: XDG data home/qor)
  --lang tr|en          the system language the device reports
  --seed N              seed of all the client's randomness
  --time-step S         seconds per frame in headless mode and for "advance" (default 1/60)
  --clock-rate R        game time runs R times as fast as the wall clock (default 1); headless,
                        it then never runs ahead of R times the wall clock
  --size WxH            window or offscreen size in pixels (default 1280x720)
  --config FILE         deployment settings (default: resources/deployment.json)
  --resources DIR       the text resources folder
  --scene NAME          start in this scene
  --offline             the device reports no network
  --bot practice|online play one practice (or online) game through the pointer and print its
                        result; online, give the server's clock rate with --clock-rate
  --frames N            run N frames, then quit
  --screenshot FILE     at the end, write the last frame as a PNG
  --open-link URL       the app is opened with this link: a short invitation link, a
                        qor: link of the desktop's URL handler, or a deep link
  --help                this text
)";

// Accepts a number only when strtod has used the whole text: "1.5" passes and "1.5x" does not. out
// is written even on failure, so callers pass a local and store it after their range check.
bool parseDouble(std::string_view s, double& out) {
    char* end = nullptr;
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string tmp(s);
    out = std::strtod(tmp.c_str(), &end);
    // An empty text also leaves end at the terminator, so it has to be refused separately.
    return end && *end == '\0' && !tmp.empty();
}
} // namespace

std::optional<std::string> parseOptions(int argc, char** argv, Options& o, int& exitCode) {
    exitCode = 0;
    // Sets the exit code along with the message, so that every error return below is a single
    // expression.
    auto fail = [&](std::string msg) -> std::optional<std::string> {
        exitCode = 2;
        return "qor: " + msg + "\n" + kUsage;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument, whatever it looks like, and moves i onto it, so the loop's own
        // step then goes to the following option. At the end of argv it returns false and leaves v
        // alone.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        // Help ends the pass at once with exit code 0; later arguments are not looked at.
        if (a == "--help" || a == "-h") return std::string(kUsage);
        else if (a == "--headless") o.headless = true;
        else if (a == "--automate") o.automate = true;
        else if (a == "--offline") o.platform.offline = true;
        else if (a == "--data-dir") { if (!value(v)) return fail("--data-dir needs a folder"); o.platform.dataDir = v; }
        else if (a == "--config") { if (!value(v)) return fail("--config needs a file"); o.platform.configFile = v; }
        else if (a == "--resources") { if (!value(v)) return fail("--resources needs a folder"); o.platform.resourcesDir = v; }
        else if (a == "--scene") { if (!value(v)) return fail("--scene needs a name"); o.scene = v; }
        else if (a == "--screenshot") { if (!value(v)) return fail("--screenshot needs a file"); o.screenshot = v; }
        else if (a == "--open-link") { if (!value(v) || v.empty()) return fail("--open-link needs a URL"); o.openLink = v; }
        else if (a == "--lang") {
            // value must run first in these conditions: it fills the v that the rest compares.
            if (!value(v) || (v != "tr" && v != "en")) return fail("--lang takes tr or en");
            o.platform.systemLanguage = v;
        } else if (a == "--bot") {
            if (!value(v) || (v != "practice" && v != "online")) return fail("--bot takes practice or online");
            o.bot = v;
        } else if (a == "--seed") {
            if (!value(v)) return fail("--seed needs a number");
            auto r = std::from_chars(v.data(), v.data() + v.size(), o.seed);
            // The end pointer catches trailing text such as "12x", and the error code catches a
            // number too large for 64 bits.
            if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return fail("--seed needs a whole number");
            // Zero is a usable seed, so this flag, not the value, tells main to leave the clock
            // out of it.
            o.seedGiven = true;
        } else if (a == "--frames") {
            if (!value(v)) return fail("--frames needs a number");
            auto r = std::from_chars(v.data(), v.data() + v.size(), o.frames);
            // A negative count is refused because -1 is the default that stands for no limit; 0 is
            // accepted.
            if (r.ec != std::errc() || o.frames < 0) return fail("--frames needs a whole number");
        } else if (a == "--time-step") {
            double d = 0;
            // Zero is excluded, as game time would not move, while a step of exactly 1 second is
            // allowed.
            if (!value(v) || !parseDouble(v, d) || d <= 0 || d > 1) return fail("--time-step takes seconds in (0, 1]");
            o.timeStep = d;
        } else if (a == "--clock-rate") {
            double d = 0;
            if (!value(v) || !parseDouble(v, d) || d < 0.01 || d > 1000) return fail("--clock-rate takes a rate in [0.01, 1000]");
            o.clockRate = d;
            // A given rate of 1 differs from the default 1: main sets the front end's clock rate
            // only when this is true.
            o.clockRateGiven = true;
        } else if (a == "--size") {
            if (!value(v)) return fail("--size needs WxH");
            const auto x = v.find('x');
            int w = 0, h = 0;
            // The npos test must stay first, since the parses after it use x as an offset. For
            // "1280x720" x is 4: the width is read from the four characters before it and the
            // height from those after. "1280x" fails on its empty height, and each side must lie
            // in 64..8192.
            if (x == std::string_view::npos ||
                std::from_chars(v.data(), v.data() + x, w).ec != std::errc() ||
                std::from_chars(v.data() + x + 1, v.data() + v.size(), h).ec != std::errc() || w < 64 || h < 64 ||
                w > 8192 || h > 8192)
                return fail("--size takes WxH, e.g. 1280x720");
            // Stored only once both numbers have passed, so a bad size never changes just one of
            // them.
            o.width = w;
            o.height = h;
        } else {
            return fail("unknown option " + std::string(a));
        }
    }
    return std::nullopt;
}

} // namespace app
