/*
 * Turns the main menu into its offline form once, at its start, and leaves it untouched when the
 * run began with a network. The unusable controls are hidden first, then the remaining buttons and
 * labels are restyled, and last the control row is spaced out again, because the spacing counts
 * the children that are still active. References left unset in the scene are skipped.
 */
#include "game_flow/single_mode.h"

#include "game_flow/sync_manager.h"
#include "localization/localized_labels.h"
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

    // Each button is paired with its own sprite name; a button whose name is empty keeps its
    // online picture.
    const std::pair<engine::ObjRef*, const std::string*> looks[] = {
        {&puanTablosu, &puanTablosuSprite}, {&videoIzle, &videoIzleSprite}, {&basarimlar, &basarimlarSprite},
        {&arena, &arenaSprite},             {&davet, &davetSprite},         {&jokerKazan, &jokerKazanSprite},
        {&profile, &profileSprite}};
    for (const auto& [button, sprite] : looks)
        if (*button && !sprite->empty())
            if (auto* img = (*button)->getComponent<engine::Image>()) img->sprite = *sprite;

    if (jokerKazan) {
        // The tweens go first: one still running would turn the button again after its angle is
        // reset.
        engine::killTweens(jokerKazan.get());
        jokerKazan->setLocalEulerAngles({});
    }
    if (basarimText) basarimText->color = basarimRenk;

    if (auto* count = onlineCount ? onlineCount->getComponent<OnlineCountLocalized>() : nullptr; count && !offlineKey.empty()) {
        count->key = offlineKey;
        count->onEnable();
        // The text moves left into the dot's place, under the name.
        if (onlineDot) {
            // Half the text's width is added to the dot's x: a dot at 10 and a text 60 wide give
            // 40.
            const float left = onlineDot->anchoredPosition().x;
            onlineCount->setAnchoredPosition({left + onlineCount->rectSize().x / 2, onlineCount->anchoredPosition().y});
        }
    }
    if (onlineDot) onlineDot->setActive(false);
    if (controlRow && controlStep > 0) {
        std::vector<engine::Object*> shown;
        for (auto& c : controlRow->children())
            if (c && !c->isDestroyed() && c->activeSelf()) shown.push_back(c.get());
        // Centres the row on zero: three controls at a step of 100 stand at -100, 0 and 100.
        float x = -controlStep * static_cast<float>(shown.size() - 1) / 2;
        for (engine::Object* c : shown) {
            c->setAnchoredPosition({x, c->anchoredPosition().y});
            x += controlStep;
        }
    }
}

void SingleMode::remapRefs(const engine::CloneMap& m) {
    for (auto& o : objectsToDisable) o.remap(m);
    for (auto* r : {&puanTablosu, &videoIzle, &basarimlar, &arena, &davet, &jokerKazan, &profile}) r->remap(m);
    basarimText.remap(m);
    for (auto* r : {&onlineCount, &onlineDot, &controlRow}) r->remap(m);
}
