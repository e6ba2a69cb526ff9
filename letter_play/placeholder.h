// The slot number of a queue slot, and the tile that an empty slot or a table
// placeholder stands for.
#pragma once

#include "platform/object.h"

class Placeholder : public engine::Behaviour<Placeholder> {
public:
    // The tile a placeholder stands for; none on a tile itself.
    engine::ObjRef baseObject;
    int queueTileIndex = 1;

    void remapRefs(const engine::CloneMap& m) override { baseObject.remap(m); }
};
