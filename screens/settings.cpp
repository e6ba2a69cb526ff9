/*
 * Keeps two switches in step with their stored values and with the effects they control. At start
 * the stored values set the look of the switches. After that a click flips the switch first, and a
 * second listener on the same button passes the new state to a Settings method, which applies and
 * stores it.
 */
#include "screens/settings.h"

#include "platform/log.h"
#include "platform/platform.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/ui.h"

#include <functional>

namespace {

constexpr const char* kPushTopic = "all";

// The switch's look from a stored value; -1 (never chosen) shows on and is stored as 1.
void showStored(ToggleButton* t, const char* key, const std::function<void()>& firstStart) {
    auto& prefs = engine::prefs();
    const int stored = prefs.getInt(key, -1);
    if (stored == 1 || stored == -1) {
        if (t) t->toOn();
    } else if (t) {
        t->toOff();
    }
    // Later starts find the stored 1 or 0 and stop here, so firstStart runs only while nothing has
    // been chosen.
    if (stored != -1) return;
    if (firstStart) firstStart();
    prefs.setInt(key, 1);
}

} // namespace

void ToggleButton::show(const std::string& sprite) const {
    if (auto* img = getComponent<engine::Image>()) img->sprite = sprite;
}

void ToggleButton::toOn() {
    isOn = true;
    show(onSprite);
}

void ToggleButton::toOff() {
    isOn = false;
    show(offSprite);
}

void ToggleButton::toggle() {
    if (isOn) toOff();
    else toOn();
}

void Settings::start() {
    showStored(sound.get(), "soundOn", nullptr);
    // The switch shows on at the first start without a click, so the subscription has to be made
    // here.
    showStored(notification.get(), "notificationOn", [] { engine::push().subscribe(kPushTopic); });

    // Added after the scene's own click action (the switch's toggle), so each listener
    // hears the state the switch has just taken.
    const engine::Ref<Settings> self(this);
    auto listen = [self](const engine::Ref<ToggleButton>& t, void (Settings::*listener)(bool)) {
        auto* b = t ? t->getComponent<engine::Button>() : nullptr;
        if (!b) return;
        // Both references are tested at click time, since either component may be gone by then.
        b->addListener([self, t, listener] {
            if (self && t) (self.get()->*listener)(t->isOn);
        });
    };
    listen(sound, &Settings::soundListener);
    listen(notification, &Settings::notificationListener);
}

void Settings::soundListener(bool value) {
    engine::platform().setVolume(value ? 1.f : 0.f);
    engine::prefs().setInt("soundOn", value ? 1 : 0);
}

void Settings::notificationListener(bool value) {
    if (value) engine::push().subscribe(kPushTopic);
    else engine::push().unsubscribe(kPushTopic);
    // Storing 0 rather than removing the key keeps "off" distinct from "never chosen", which would
    // subscribe again at the next start.
    engine::prefs().setInt("notificationOn", value ? 1 : 0);
}

void Settings::privacyPage() {
    const std::string page = engine::platform().setting("client.privacyPage");
    if (page.empty()) {
        engine::logWarn("no privacy page in the deployment settings");
        return;
    }
    engine::platform().openURL(page);
}
