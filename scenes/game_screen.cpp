// The game screen's panels; a plain frame until the play area comes.
#include "scenes/build.h"
#include "scenes/scenes.h"

namespace scenes {

void buildGameScreen(engine::Object* game1, engine::Object* game2) {
    screenFrame(game1, "game_online_title", backAsKey);
    // The play area: 250 world units span the canvas width.
    engine::Object* world = engine::Object::create("World", game2);
    world->addComponent<engine::Space>();
    world->setLocalScale({6.4f, 6.4f, 1});
}

} // namespace scenes
