// Sections: [JokerCheck] the controls offered, pressed and given back; [looks] the three
// display components.
#include "letter_play/joker_check.h"

#include "game_core/game_record.h"
#include "game_core/popup_message_manager.h"
#include "jokers/joker_manager.h"
#include "letter_play/draggable2d.h"
#include "letter_play/drop_zone2d.h"
#include "localization/localization_manager.h"
#include "platform/prefs.h"
#include "platform/tween.h"

#include <string>

namespace {

using engine::ObjRef;

JokerManager* manager() { return JokerManager::jokers.get(); }

void setInteractable(const ObjRef& control, bool on) {
    if (auto* b = control ? control->getComponent<engine::Button>() : nullptr) b->interactable = on;
}

// A null object is ignored, and a matching state makes no call, so update() can ask for the
// badges' state every frame without switching them again.
void setActive(const ObjRef& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

template <class Anim>
Anim* animOf(const ObjRef& control) {
    return control ? control->getComponent<Anim>() : nullptr;
}

// A short swell of the control that was just pressed.
void pop(const ObjRef& control) {
    engine::Object* o = control.get();
    if (!o) return;
    // A press during a running swell stops it and starts again from scale 1, so two swells do not
    // pull at the same scale.
    engine::killTweens(o);
    o->setLocalScale({1, 1, 1});
    engine::sequence().append(engine::scaleTo(o, 1.14f, 0.1f)).append(engine::scaleTo(o, 1.f, 0.16f));
}

} // namespace

void showSprite(const ObjRef& control, const std::string& sprite) {
    if (auto* img = control ? control->getComponent<engine::Image>() : nullptr) img->sprite = sprite;
}

// --- [JokerCheck] ---------------------------------------------------------------------------

void JokerCheck::awake() {
    // The hook captures nothing and works on the manager it is handed, so it does not depend on
    // this component staying alive.
    JokerManager::placeJokerTile = [](JokerManager& m) { m.createJokerTile(); };
}

void JokerCheck::onEnable() {
    shown = this;
    auto* j = manager();
    if (!j) return;
    j->j2xControl = j2x;
    j->jLockControl = jLock;
    j->jTileControl = jTile;
    // Only a multiplayer game outside the tutorial switches off jokers the player lacks. Otherwise
    // the controls are left untouched, which relies on onDisable() having made them available
    // again.
    if (GameRecord::shownSession(session).gameMode != GameModes::MULTI || isTutorial) return;
    if (!j->hasDoubleWordJoker()) disable2xJoker();
    if (!j->hasHoldComboBarJoker()) disableLockJoker();
    if (!j->hasTileJokerCount()) disableTileJoker();
}

void JokerCheck::onDisable() {
    if (auto* j = manager()) {
        j->deactivateAll();
        // Each pointer is cleared only while it still names this screen's control. If another
        // JokerCheck was enabled first, its controls stay registered; shown is guarded below in
        // the same way.
        if (j->j2xControl == j2x) j->j2xControl = nullptr;
        if (j->jLockControl == jLock) j->jLockControl = nullptr;
        if (j->jTileControl == jTile) j->jTileControl = nullptr;
    }
    setActive(hint, false);
    hintLeft_ = 0;
    // The next game starts from the available state.
    enable2xJoker();
    enableLockJoker();
    enableTileJoker();
    if (shown.get() == this) shown = nullptr;
}

void JokerCheck::update() {
    // Time is subtracted only while a hint is counting down, so it is hidden once, in the frame
    // that reaches zero or passes it: 0.01 left and a 0.02 frame give -0.01.
    if (hintLeft_ > 0 && (hintLeft_ -= engine::deltaTime()) <= 0) setActive(hint, false);
    const auto* j = manager();
    // Includes the manager check, so j is not read below when it is null: each badge is then
    // hidden and the loop moves on.
    const bool online = GameRecord::shownSession(session).gameMode == GameModes::MULTI && !isTutorial && j;
    // The order must match the count chosen by kind below: 0 lock, 1 double word, 2 letter tile.
    const ObjRef* controls[3] = {&jLock, &j2x, &jTile};
    for (int kind = 0; kind < 3; ++kind) {
        const ObjRef& c = *controls[kind];
        engine::Object* badge = c ? c->find("Count") : nullptr;
        if (!badge) continue;
        setActive(badge, online);
        if (!online) continue;
        const int count = kind == 0 ? j->holdComboBarJokerdCount : kind == 1 ? j->doubleWordJokerCount : j->tileJokerCount;
        engine::Object* text = badge->find("Text");
        if (auto* l = text ? text->getComponent<engine::Label>() : nullptr)
            l->text = j->hasInfiniteJoker ? "\u221E" : std::to_string(count);
    }
}

// Shows the text for a kind once, remembered in the preferences. A press in the tutorial returns
// before the mark is set, so the first press in a real game still explains the joker.
void JokerCheck::explain(int kind, const char* key) {
    if (isTutorial) return;
    auto& prefs = engine::prefs();
    if (prefs.getInt(kExplainedKeys[kind], 0) == 1) return;
    // Set before the label is looked up, so the popup used when the hint has no label counts as
    // the one showing too.
    prefs.setInt(kExplainedKeys[kind], 1);
    engine::Object* text = hint ? hint->find("Text") : nullptr;
    auto* label = text ? text->getComponent<engine::Label>() : nullptr;
    if (!label) return showLocalisedMessage(key);
    // One explanation at a time: the newest takes the place of the one on view.
    label->text = LocalizationManager::localized(key);
    setActive(hint, true);
    hintLeft_ = hintSeconds;
}

void JokerCheck::activate2xJoker() {
    auto* j = manager();
    if (!j) return;
    j->activateDoubleWordScoreJoker(isTutorial, GameRecord::shownSession(session).gameMode == GameModes::SINGLE);
    pop(j2x);
    explain(static_cast<int>(JokerTypes::joker2x), "game_joker_2x_first_use");
}

void JokerCheck::activateLockJoker() {
    auto* j = manager();
    if (!j) return;
    j->activateHoldComboBarJoker(isTutorial, GameRecord::shownSession(session).gameMode == GameModes::SINGLE);
    pop(jLock);
    explain(static_cast<int>(JokerTypes::jokerLock), "game_joker_lock_first_use");
}

void JokerCheck::activateTileJoker() {
    auto* j = manager();
    if (!j) return;
    // Tested before the manager is called, so at the limit the joker is not activated, the control
    // does not swell and the first-use explanation stays unspent. With no table set, the test is
    // skipped.
    if (table && table->tileCount >= Draggable2d::kTableLimit) {
        showLocalisedMessage("popup_message_tile_limit");
        return;
    }
    j->activateTileJoker(isTutorial, GameRecord::shownSession(session).gameMode == GameModes::SINGLE);
    pop(jTile);
    explain(static_cast<int>(JokerTypes::jokerLetter), "game_joker_tile_first_use");
}

void JokerCheck::disable2xJoker() {
    if (auto* a = animOf<J2XAnim>(j2x)) showSprite(j2x, a->deactiveSprite);
    setInteractable(j2x, false);
}

void JokerCheck::disableLockJoker() {
    if (auto* a = animOf<JLockAnim>(jLock)) showSprite(jLock, a->deactiveSprite);
    setInteractable(jLock, false);
}

void JokerCheck::disableTileJoker() {
    // Like the other two, an unavailable letter joker looks used up.
    if (auto* a = animOf<JTileAnim>(jTile)) showSprite(jTile, a->deactiveSprite);
    setInteractable(jTile, false);
}

void JokerCheck::enable2xJoker() {
    if (auto* a = animOf<J2XAnim>(j2x)) showSprite(j2x, a->preActiveSprite);
    setInteractable(j2x, true);
    if (j2x) setInteractable(j2x->find("bar"), true);
}

void JokerCheck::enableLockJoker() {
    if (auto* a = animOf<JLockAnim>(jLock)) showSprite(jLock, a->preActiveSprite);
    setInteractable(jLock, true);
}

void JokerCheck::enableTileJoker() {
    if (auto* a = animOf<JTileAnim>(jTile)) showSprite(jTile, a->preActiveSprite);
    setInteractable(jTile, true);
}

void JokerCheck::remapRefs(const engine::CloneMap& m) {
    j2x.remap(m);
    jLock.remap(m);
    jTile.remap(m);
    table.remap(m);
    hint.remap(m);
}

// --- [looks] ----------------------------------------------------------------------------------

void J2XAnim::update() {
    const auto* j = manager();
    const bool active = j && j->isDoubleWordScoreJokerActive;
    // Work is done only when the manager's flag changes. Between changes the sprite is left alone,
    // so one set by JokerCheck, such as the look of an unavailable joker, is not overwritten each
    // frame.
    if (active == isActivated) return;
    isActivated = active;
    if (tableBgJoker) tableBgJoker->color = active ? activeTableColor : deactiveTableColor;
    showSprite(&object(), active ? activeSprite : deactiveSprite);
}

void J2XAnim::onDisable() {
    if (tableBgJoker) tableBgJoker->color = deactiveTableColor;
    showSprite(&object(), preActiveSprite);
    isActivated = false;
}

void JLockAnim::onEnable() {
    if (auto* img = getComponent<engine::Image>()) img->fillAmount = 1;
}

void JLockAnim::update() {
    const auto* j = manager();
    const bool active = j && j->isHoldComboBarJokerActive;
    auto* img = getComponent<engine::Image>();
    if (active && !isActivated) {
        isActivated = true;
        setActive(activeImage, true);
        if (barImage) barImage->color = jokerBar;
        showSprite(&object(), activeSprite);
    }
    if (active) {
        // The picture drains with the time left: half of kHoldSeconds remaining gives a fill of
        // 0.5.
        if (img) img->fillAmount = j->holdComboBarRemainingTime / JokerManager::kHoldSeconds;
        return;
    }
    // Passed only in the first frame after the hold ends; later idle frames stop here.
    if (!isActivated) return;
    isActivated = false;
    // The drained fill would cut the used-up picture short, so it is made whole again.
    if (img) img->fillAmount = 1;
    showSprite(&object(), deactiveSprite);
    setActive(activeImage, false);
    if (barImage) barImage->color = normalBar;
}

void JLockAnim::onDisable() {
    setActive(activeImage, false);
    if (auto* img = getComponent<engine::Image>()) img->fillAmount = 1;
    isActivated = false;
}

void JTileAnim::update() {
    // It follows its own joker: in force while the joker tile waits on the table.
    const auto* j = manager();
    const bool active = j && j->isTileJokerActive;
    if (active == isActivated) return;
    isActivated = active;
    showSprite(&object(), active ? activeSprite : deactiveSprite);
}

void JTileAnim::onDisable() {
    showSprite(&object(), preActiveSprite);
    // The next update() compares against inactive, so a joker still in force then gets its active
    // sprite again.
    isActivated = false;
}
