// Command-line options of the client.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    bool automate = false;
    engine::PlatformSettings platform;
    std::uint64_t seed = 0;      // 0: from the clock
    bool seedGiven = false;
    double timeStep = 1.0 / 60;
    // Game time per second of the wall clock, to keep pace with a server whose clock runs
    // as fast; given, headless time never runs ahead of it.
    double clockRate = 1;
    bool clockRateGiven = false;
    int width = 1280, height = 720;
    std::string scene;           // start scene; empty: the game's own
    std::string bot;             // "practice": play one practice game and report it
    long frames = -1;            // without automation or the bot: stop after this many frames
    std::string screenshot;      // without automation or the bot: write a screenshot at the end
    std::string openLink;        // the link the app is opened with, if any
};

// Parses argv; on error or --help returns the text to print and sets exitCode.
[[nodiscard]] std::optional<std::string> parseOptions(int argc, char** argv, Options& out, int& exitCode);

} // namespace app
