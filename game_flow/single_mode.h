// The main menu's offline form: when the start found no network, the controls that need
// it are hidden and the network buttons take their offline look.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>
#include <vector>

class SingleMode : public engine::Behaviour<SingleMode> {
public:
    std::vector<engine::ObjRef> objectsToDisable;
    // The buttons, each with an image, and their offline pictures in the same order.
    engine::ObjRef puanTablosu, videoIzle, basarimlar, arena, davet, jokerKazan, profile;
    std::string puanTablosuSprite, videoIzleSprite, basarimlarSprite, arenaSprite, davetSprite, jokerKazanSprite,
        profileSprite;
    engine::Ref<engine::Label> basarimText;
    engine::Color basarimRenk{0.66f, 0.71f, 0.78f, 1};
    // The player chip's online count says the game is offline (the text of offlineKey)
    // and its online dot goes; the row of controls closes up over the hidden ones.
    engine::ObjRef onlineCount, onlineDot;
    std::string offlineKey;
    engine::ObjRef controlRow;
    float controlStep = 0;

    void start() override;
    void remapRefs(const engine::CloneMap& m) override;

    // Whether the start of this run found no network.
    [[nodiscard]] static bool startedOffline();
};
