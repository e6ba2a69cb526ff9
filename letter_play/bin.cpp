/*
 * Gives a short press animation and, on release, sends every tile found in the table's row through
 * its own destruction, then ends the letter joker's effect.
 */
#include "letter_play/bin.h"

#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/tile_tags.h"
#include "platform/tween.h"

#include <vector>

void Bin::onPointerDown(const engine::PointerEvent&) {
    engine::killTweens(&object());
    engine::scaleTo(&object(), 0.9f, 0.08f);
}

void Bin::onPointerUp(const engine::PointerEvent&) {
    engine::killTweens(&object());
    engine::scaleTo(&object(), 1.f, 0.15f).setEase(engine::Ease::OutBack);
    clearTable();
}

void Bin::clearTable() {
    engine::Object* t = table.get();
    if (!t) return;
    // Gathered first, so destruction never starts while the child list is being walked.
    std::vector<Draggable2d*> tiles;
    for (auto& c : t->children()) {
        if (!letter_play::isRowEntry(*c)) continue;
        if (engine::Object* tile = letter_play::entryTile(*c))
            if (auto* d = tile->getComponent<Draggable2d>()) tiles.push_back(d);
    }
    // An empty table leaves the letter joker's effect as it is.
    if (tiles.empty()) return;
    for (Draggable2d* d : tiles) d->destroyTile(true);
    if (auto* jm = JokerManager::jokers.get()) jm->deactivateTileJoker();
}
