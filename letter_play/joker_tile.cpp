// The letter joker's tile: a copy of the game screen's joker tile that glides from below
// its control into a new last slot of the table.
#include "game_core/game_record.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "letter_play/joker_check.h"
#include "letter_play/placeholder.h"
#include "letter_play/tile_tags.h"
#include "platform/log.h"

using engine::Object;

namespace {

// The templates of the screen on view, else the first of the scene.
Object* findTemplate(std::string_view name) {
    if (const JokerCheck* check = JokerCheck::shown.get())
        if (const DropZone2d* table = check->table.get())
            if (Object* world = table->object().spaceRoot())
                if (Object* o = world->findDescendant(name)) return o;
    return engine::find(name);
}

} // namespace

void JokerManager::createJokerTile() {
    Object* tileTemplate = findTemplate("jokerTile2d");
    Object* slotTemplate = findTemplate("jokerPlaceholder2d");
    if (!tileTemplate || !slotTemplate) {
        engine::logError("jokers: the screen has no joker tile template");
        return;
    }
    Object* tile = tileTemplate->clone(tileTemplate->parent());
    Object* slot = slotTemplate->clone(slotTemplate->parent());
    tile->setActive(true);
    slot->setActive(true);
    const std::string tag(letter_play::kLetterTileTag);
    tile->setTag(tag);
    slot->setTag(tag);
    const float s = GameRecord::cameraScaleParam;
    tile->setLocalScale({s, s, 1});

    auto* d = tile->getComponent<Draggable2d>();
    if (!d) {
        engine::logError("jokers: the joker tile template is not a tile");
        tile->destroy();
        slot->destroy();
        return;
    }
    d->bind();
    slot->setName(std::string(letter_play::kTablePlaceholderName));
    auto* p = slot->getComponent<Placeholder>();
    if (!p) p = slot->addComponent<Placeholder>();
    p->baseObject = tile;
    d->placeholder = slot;
    if (Object* table = d->tableObject.get()) {
        slot->setParent(table, true);
        slot->setAsLastSibling();
    }
    d->tileMode = Draggable2d::TileModes::RETURN_TO_TABLE;
    if (auto* zone = d->tableDropZone.get()) ++zone->tileCount;
}
