// The bot: plays one whole practice (or online) game from the main menu through the real
// pointer path, as a player would, and prints the game's result as one JSON line.
#pragma once

#include "app/options.h"
#include "platform/engine.h"

#include <functional>
#include <string>

namespace app {

// Call once the start scene is loaded; runFrames advances n frames through the front end
// (in a window it draws them and keeps to the wall clock, so the game can be watched) and
// says whether the app is still open. Returns the process exit code: 0 after a finished
// game, 1 when the game could not be played (no word list, the menu or the game screen
// never came, the window was closed).
int runPracticeBot(engine::Engine& e, const Options& opt, std::function<bool(long)> runFrames);

// The plain word list of a language as the build makes it; empty when missing.
[[nodiscard]] std::string botWordListPath(const std::string& lang);

} // namespace app
