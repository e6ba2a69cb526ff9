#include "screens/tooltip_manager.h"

#include "platform/prefs.h"

void TooltipManager::awake() {
    if (engine::claimInstance(this, instance, /*persist=*/true)) engine::bindSceneView<TooltipMarkers>(this);
}

void TooltipManager::start() {
    const auto& prefs = engine::prefs();
    langOpened = prefs.getInt("langOpened", 0) == 1;
    scoresOpened = prefs.getInt("scoresOpened", 0) == 1;
    shareOpened = prefs.getInt("shareOpened", 0) == 1;
}

void TooltipManager::checkMenuTooltips() {
    TooltipMarkers* m = markers.get();
    if (!m) return;
    for (engine::ObjRef* r : {&m->isimObj, &m->langObj, &m->scoreObj, &m->videoObj, &m->shareGameObj, &m->otherObj})
        if (*r) (*r)->setActive(false);
}

void TooltipManager::checkShowScoreTooltips() {
    if (TooltipMarkers* m = markers.get(); m && m->shareObj) m->shareObj->setActive(!shareOpened);
}

void TooltipMarkers::remapRefs(const engine::CloneMap& m) {
    for (engine::ObjRef* r : {&isimObj, &langObj, &scoreObj, &videoObj, &shareGameObj, &otherObj, &shareObj})
        r->remap(m);
}

void checkMenuTooltips() {
    if (auto* t = TooltipManager::instance.get()) t->checkMenuTooltips();
}

void checkShowScoreTooltips() {
    if (auto* t = TooltipManager::instance.get()) t->checkShowScoreTooltips();
}
