// A diagnostic control: slows the game down to a crawl and back, and shows whether three
// watched objects are active.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <array>

class PlayPause : public engine::Behaviour<PlayPause> {
public:
    static constexpr float kSlow = 0.05f;

    std::array<engine::ObjRef, 3> watched;
    std::array<engine::Ref<engine::Label>, 3> labels;

    void play();
    void pause();
    void update() override;
};
