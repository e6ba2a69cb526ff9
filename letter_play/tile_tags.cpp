/*
 * Maps a table placeholder to its tile, possibly null, and other entries to themselves.
 */
#include "letter_play/tile_tags.h"

#include "letter_play/placeholder.h"

engine::Object* letter_play::entryTile(engine::Object& entry) {
    if (entry.name() == kTablePlaceholderName)
        if (auto* p = entry.getComponent<Placeholder>()) return p->baseObject.get();
    return &entry;
}
