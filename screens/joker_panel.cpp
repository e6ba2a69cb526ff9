/*
 * Keeps the joker controls in step with state owned elsewhere by polling it. Counts and clock come
 * from JokerManager at each refresh, and the video button follows AdScript's readiness. The daily
 * buttons are marked from GameRecord::loginChainDay when the component starts and again when the
 * panel opens.
 */
#include "screens/joker_panel.h"

#include "ads/ad_script.h"
#include "game_core/game_record.h"
#include "game_core/popup_message_manager.h"
#include "game_core/popup_panel.h"
#include "jokers/joker_manager.h"

#include <cmath>
#include <fmt/format.h>

namespace {

void setActive(engine::Object* o, bool on) {
    // Skips a null object and one already in the wanted state, so callers can pass an empty ref's
    // pointer and repeat a request.
    if (o && o->activeSelf() != on) o->setActive(on);
}

template <class T>
engine::Object* objectOf(const engine::Ref<T>& r) {
    return r ? &r->object() : nullptr;
}

} // namespace

// --- ShowJokerCount ---------------------------------------------------------------------

std::string ShowJokerCount::clockText(float seconds) {
    // A negative time counts as zero. Rounding comes before the split, so 59.6 seconds becomes 60
    // and shows 00:01, while 59.4 becomes 59 and shows 00:00.
    const auto whole = static_cast<long long>(std::nearbyint(seconds < 0 ? 0.0 : static_cast<double>(seconds)));
    // Whole days drop out: 90000 seconds is 25 hours and shows as 01:00.
    const long long hours = whole / 3600 % 24;
    const long long minutes = whole / 60 % 60;
    return fmt::format("{:02}:{:02}", hours, minutes);
}

void ShowJokerCount::refresh() {
    const JokerManager* j = JokerManager::jokers.get();
    if (!j) return;
    engine::Object* time = objectOf(remainingTime);
    // The active state of remainingTime doubles as the record of which mode is on view, so labels
    // and icons are switched over only when the mode changes. Without that label neither switch
    // happens, though the counts are still written.
    if (!j->hasInfiniteJoker) {
        if (time && time->activeSelf()) {
            setActive(time, false);
            setActive(clockIcon.get(), false);
            setActive(infIcon.get(), false);
            for (auto* l : {&J2x, &JLock, &JTile}) setActive(objectOf(*l), true);
        }
        if (J2x) J2x->text = std::to_string(j->doubleWordJokerCount);
        if (JLock) JLock->text = std::to_string(j->holdComboBarJokerdCount);
        if (JTile) JTile->text = std::to_string(j->tileJokerCount);
        return;
    }
    if (time && !time->activeSelf()) {
        setActive(time, true);
        setActive(clockIcon.get(), true);
        setActive(infIcon.get(), true);
        for (auto* l : {&J2x, &JLock, &JTile}) setActive(objectOf(*l), false);
    }
    if (remainingTime) remainingTime->text = clockText(j->infiniteJokerRemainingTime);
}

void ShowJokerCount::remapRefs(const engine::CloneMap& m) {
    J2x.remap(m);
    JLock.remap(m);
    JTile.remap(m);
    remainingTime.remap(m);
    clockIcon.remap(m);
    infIcon.remap(m);
}

// --- AddJoker ------------------------------------------------------------------------------

void AddJoker::start() {
    if (addJokerPanel) addJokerPanel->setActive(false);
    markToday();
}

void AddJoker::markToday() {
    engine::Object* panel = addJokerPanel.get();
    if (!panel) return;
    engine::Object* group = panel->findDescendant("Gunluk");
    if (!group) return;
    for (int day = 1; day <= 5; ++day) {
        engine::Object* b = group->find(std::to_string(day));
        // A chain day outside 1 to 5 matches no button, so each one found becomes unpressable.
        if (auto* button = b ? b->getComponent<engine::Button>() : nullptr)
            button->interactable = day == GameRecord::loginChainDay;
    }
}

void AddJoker::addJokerPanelActivate() {
    // The sign-in may have moved the chain on since the menu was built.
    markToday();
    setActive(addJokerPanel.get(), true);
}

void AddJoker::addJokerPanelDeactivate() { setActive(addJokerPanel.get(), false); }

// --- AddJokerPack and CheckVideoJoker ------------------------------------------------------

void AddJokerPack::addPack() {
    AdScript* ads = AdScript::live();
    if (ads && ads->isRewardedVideoAvilable()) {
        ads->showRewardedVideo();
        return;
    }
    // Nothing is spent or granted without a video.
    (void)openPopup("NoVideoJokerPopupBase");
}

void CheckVideoJoker::start() {
    const AdScript* ads = AdScript::live();
    // The first state is applied outright, because update() acts only when readiness differs from
    // ready_. With no video at the start, that comparison alone would leave the button as it was
    // built.
    ready_ = ads && ads->isRewardedVideoAvilable();
    if (ready_) OnAdVideoLoadedHandle();
    else OnAdVideoShowedHandle();
}

void CheckVideoJoker::update() {
    const AdScript* ads = AdScript::live();
    const bool ready = ads && ads->isRewardedVideoAvilable();
    if (ready == ready_) return;
    ready_ = ready;
    if (ready) OnAdVideoLoadedHandle();
    else OnAdVideoShowedHandle();
}

void CheckVideoJoker::OnAdVideoLoadedHandle() { setActive(jokerButton.get(), true); }

void CheckVideoJoker::OnAdVideoShowedHandle() { setActive(jokerButton.get(), false); }
