/*
 * Switches hint markers by stored flags, and fills a panel with two different random tips. The
 * manager reads the flags once, when it claims the instance, and applies them whenever a scene
 * binds its markers; the free functions repeat a check through the live instance. The tips do not
 * depend on the manager: each enabling draws two indices and fills one slot from each.
 */
#include "screens/tooltip_manager.h"

#include "localization/localization_manager.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/ui.h"

// --- Hint markers ---------------------------------------------------------------------

void TooltipManager::awake() {
    // A component that loses the claim stops here, before it publishes or binds anything.
    if (!engine::claimInstance(this, instance, /*persist=*/true)) return;
    readFlags();
    auto& e = engine::app();
    // These closures look up the instance when called instead of capturing this, so they give
    // false once the manager is gone.
    e.publish("TooltipManager.langOpened", [] { return nlohmann::json(instance && instance->langOpened); });
    e.publish("TooltipManager.scoresOpened", [] { return nlohmann::json(instance && instance->scoresOpened); });
    e.publish("TooltipManager.shareOpened", [] { return nlohmann::json(instance && instance->shareOpened); });
    // bindView applies the flags, so they have to be read before the view is bound.
    engine::bindSceneView<TooltipMarkers>(this);
}

void TooltipManager::readFlags() {
    const auto& prefs = engine::prefs();
    langOpened = prefs.getInt("langOpened", 0) == 1;
    scoresOpened = prefs.getInt("scoresOpened", 0) == 1;
    shareOpened = prefs.getInt("shareOpened", 0) == 1;
}

void TooltipManager::bindView(TooltipMarkers* view) {
    markers = view;
    checkMenuTooltips();
}

void TooltipManager::checkMenuTooltips() {
    TooltipMarkers* m = markers.get();
    if (!m) return;
    // A marker stays until its control has been used; the controls whose use nothing
    // records keep theirs hidden.
    const std::pair<engine::ObjRef*, bool> shown[] = {
        {&m->isimObj, false},       {&m->langObj, !langOpened},   {&m->scoreObj, !scoresOpened},
        {&m->videoObj, false},      {&m->shareGameObj, false},    {&m->otherObj, false}};
    // Markers missing from the scene are skipped. The rest are set both ways, so a repeated check
    // also brings back a marker whose flag is still false.
    for (const auto& [r, on] : shown)
        if (*r) (*r)->setActive(on);
}

void TooltipManager::checkShowScoreTooltips() {
    // checkMenuTooltips does not touch this marker, so its state changes only here.
    if (TooltipMarkers* m = markers.get(); m && m->shareObj) m->shareObj->setActive(!shareOpened);
}

void TooltipManager::languagePopupShown() {
    if (langOpened) return;
    // The stored flag and the one in memory change together: readFlags does not run again, and the
    // next menu check would otherwise show the marker once more.
    engine::prefs().setInt("langOpened", 1);
    langOpened = true;
    if (TooltipMarkers* m = markers.get(); m && m->langObj) m->langObj->setActive(false);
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

// --- Tips -----------------------------------------------------------------------------

std::array<std::string, Tooltip::kTips> Tooltip::keys() {
    std::array<std::string, kTips> k;
    for (int i = 0; i < kTips; ++i) k[static_cast<std::size_t>(i)] = "tips_" + std::to_string(i);
    return k;
}

std::array<int, 2> Tooltip::draw() {
    auto& rng = engine::random();
    // If both draws give 7, only b is drawn again. The loop can end only while kDrawn is at least
    // 2.
    const int a = rng.rangeInt(0, kDrawn);
    int b = rng.rangeInt(0, kDrawn);
    while (b == a) b = rng.rangeInt(0, kDrawn);
    return {a, b};
}

// One index picks both text and icon, so index 3 shows "tips_3" with the fourth icon. Slot 0 is
// the first pair of widgets, and any other value the second.
void Tooltip::show(int slot, int index) const {
    const auto i = static_cast<std::size_t>(index);
    const auto& text = slot == 0 ? tooltipText1 : tooltipText2;
    const auto& image = slot == 0 ? tooltipImage1 : tooltipImage2;
    if (text) text->text = LocalizationManager::localized(tooltipStrings[i]);
    if (image) image->sprite = tooltipIcons[i];
}

void Tooltip::onEnable() {
    const auto [a, b] = draw();
    show(0, a);
    show(1, b);
}

void Tooltip::remapRefs(const engine::CloneMap& m) {
    tooltipImage1.remap(m);
    tooltipImage2.remap(m);
    tooltipText1.remap(m);
    tooltipText2.remap(m);
}
