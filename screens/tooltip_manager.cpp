#include "screens/tooltip_manager.h"

#include "platform/prefs.h"

void TooltipManager::awake() { engine::claimInstance(this, instance, /*persist=*/true); }

void TooltipManager::start() {
    const auto& prefs = engine::prefs();
    langOpened = prefs.getInt("langOpened", 0) == 1;
    scoresOpened = prefs.getInt("scoresOpened", 0) == 1;
    shareOpened = prefs.getInt("shareOpened", 0) == 1;
}

void TooltipManager::checkMenuTooltips() {
    for (engine::ObjRef* r : {&isimObj, &langObj, &scoreObj, &videoObj, &shareGameObj, &otherObj})
        if (*r) (*r)->setActive(false);
}

void TooltipManager::checkShowScoreTooltips() {
    if (shareObj) shareObj->setActive(!shareOpened);
}

void TooltipManager::remapRefs(const engine::CloneMap& m) {
    for (engine::ObjRef* r : {&isimObj, &langObj, &scoreObj, &videoObj, &shareGameObj, &otherObj, &shareObj})
        r->remap(m);
}

void checkMenuTooltips() {
    if (auto* t = TooltipManager::instance.get()) t->checkMenuTooltips();
}

void checkShowScoreTooltips() {
    if (auto* t = TooltipManager::instance.get()) t->checkShowScoreTooltips();
}
