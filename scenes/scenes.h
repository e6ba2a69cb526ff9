// The game's scenes, built by code, and the scene the game starts in.
#pragma once

#include "platform/engine.h"

#include <string>

namespace scenes {

void registerScenes(engine::Engine& e);
[[nodiscard]] std::string startScene();

// A small scene that shows the engine at work: shapes, Turkish text, a button, a tween.
void buildDemo();

} // namespace scenes
