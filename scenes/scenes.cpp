/*
 * Ties each scene name to its builder; the start scene's name must be registered here.
 */
#include "scenes/scenes.h"

namespace scenes {

void registerScenes(engine::Engine& e) {
    e.registerScene("Loading", buildLoading);
    e.registerScene("menu", buildMenu);
    e.registerScene("demo", buildDemo);
}

std::string startScene() { return "Loading"; }

} // namespace scenes
