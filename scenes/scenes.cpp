#include "scenes/scenes.h"

#include "scenes/theme.h"

namespace scenes {

namespace {
// Every scene is built in the look the player chose last.
engine::Engine::SceneBuilder inStoredLook(void (*build)()) {
    return [build] {
        theme::applyStoredLook();
        build();
    };
}
} // namespace

void registerScenes(engine::Engine& e) {
    e.registerScene("Loading", inStoredLook(buildLoading));
    e.registerScene("menu", inStoredLook(buildMenu));
    e.registerScene("demo", buildDemo);
}

std::string startScene() { return "Loading"; }

} // namespace scenes
