// The table: counts its tiles against the limit of 8 and lays them out in a centred row.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

class DropZone2d : public engine::Behaviour<DropZone2d> {
public:
    static constexpr float kStep = 21;    // between two tiles of the row, table units
    static constexpr float kDepth = 5;
    static constexpr float kGlide = 0.3f;

    int tileCount = 0;
    bool isArrange = true;
    engine::Ref<engine::Button> acceptButton;
    bool isDeactivated = false;

    void onEnable() override;
    void update() override;
    // The layout runs after every other component's frame work.
    void lateUpdate() override;
    void arrangeTiles();
};
