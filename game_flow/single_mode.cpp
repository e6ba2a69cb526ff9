/*
 * Gives the menu its offline look once, at its start, and leaves it untouched if the run began
 * with a network. The listed objects are hidden first, then the buttons' pictures, the joker
 * button's angle and the text's colour are changed; an unset reference is skipped.
 */
#include "game_flow/single_mode.h"

#include "game_flow/sync_manager.h"
#include "platform/platform.h"
#include "platform/tween.h"

bool SingleMode::startedOffline() {
    // The start scene's record is gone once the menu has loaded; the platform still knows.
    if (auto* sync = SyncManager::instance.get()) return sync->isNoInternet;
    return !engine::platform().networkReachable();
}

void SingleMode::start() {
    if (!startedOffline()) return;
    for (auto& o : objectsToDisable)
        if (o) o->setActive(false);

    const std::pair<engine::ObjRef*, const std::string*> looks[] = {
        {&puanTablosu, &puanTablosuSprite}, {&videoIzle, &videoIzleSprite}, {&basarimlar, &basarimlarSprite},
        {&arena, &arenaSprite},             {&davet, &davetSprite},         {&jokerKazan, &jokerKazanSprite},
        {&profile, &profileSprite}};
    for (const auto& [button, sprite] : looks)
        if (*button && !sprite->empty())
            if (auto* img = (*button)->getComponent<engine::Image>()) img->sprite = *sprite;

    if (jokerKazan) {
        // A tween still running could turn the button again after the angles go back to zero, so
        // it ends first.
        engine::killTweens(jokerKazan.get());
        jokerKazan->setLocalEulerAngles({});
    }
    if (basarimText) basarimText->color = basarimRenk;
}

void SingleMode::remapRefs(const engine::CloneMap& m) {
    for (auto& o : objectsToDisable) o.remap(m);
    for (auto* r : {&puanTablosu, &videoIzle, &basarimlar, &arena, &davet, &jokerKazan, &profile}) r->remap(m);
    basarimText.remap(m);
}
