// The animations of one tile: the tilt while held, the shake of a rejected word, the
// flight of an accepted one and the shrink of a tile thrown away.
#pragma once

#include "platform/tween.h"
#include "platform/ui.h"

class Draggable2d;

class tileAnim : public engine::Behaviour<tileAnim> {
public:
    engine::Color tileColor{1, 1, 1, 1};
    engine::Color acceptColor{0.18f, 0.77f, 0.71f, 1};
    engine::Color rejectColor{0.9f, 0.22f, 0.27f, 1};
    engine::Ref<Draggable2d> tile;

    void start() override;
    void remapRefs(const engine::CloneMap& m) override { tile.remap(m); }

    void toDrag();
    void toDrop();
    void toReject();
    void toAccept(float delay, bool last);
    void toDestroy();

private:
    // The face: child 0 of the tile.
    [[nodiscard]] engine::Image* face() const;
    Draggable2d* owner();
    engine::TweenHandle tilt_;
};
