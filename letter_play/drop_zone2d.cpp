/*
 * Runs after the other components each frame: counts the row's entries, spreads them evenly about
 * the table's centre, eases each towards its place and hands the same target to its tile.
 */
#include "letter_play/drop_zone2d.h"

#include "game_core/game_record.h"
#include "letter_play/draggable2d.h"
#include "letter_play/tile_tags.h"

void DropZone2d::onEnable() {
    isArrange = true;
    if (auto* b = acceptButton.get()) b->interactable = true;
}

void DropZone2d::update() {
    if (!isDeactivated) return;
    GameRecord::isMenuChanged = true;
    tileCount = 0;
    isDeactivated = false;
}

void DropZone2d::lateUpdate() {
    if (isArrange) arrangeTiles();
}

void DropZone2d::arrangeTiles() {
    engine::Object& table = object();
    int n = 0;
    for (auto& c : table.children())
        if (letter_play::isRowEntry(*c)) ++n;
    // Half the row's width goes left of centre: three entries start at (21 - 63) / 2 = -21 and sit
    // at -21, 0 and 21.
    float x = (kStep - kStep * static_cast<float>(n)) * 0.5f;
    for (auto& c : table.children()) {
        if (!letter_play::isRowEntry(*c)) continue;
        engine::Object* tile = letter_play::entryTile(*c);
        const engine::Vec3 target{x, 0, kDepth};
        x += kStep;
        if (tile)
            if (auto* d = tile->getComponent<Draggable2d>()) d->tableCoordinate = target;
        c->setLocalPosition(engine::lerp(c->localPosition(), target, kGlide));
    }
}
