// The settings panel: the sound and push-message switches, kept in the stored settings
// "soundOn" and "notificationOn", and the link to the privacy policy.
#pragma once

#include "platform/engine.h"

#include <string>

// A button image that shows on or off; the scene binds the button's click to toggle.
class ToggleButton : public engine::Behaviour<ToggleButton> {
public:
    std::string onSprite, offSprite;   // sprite names
    bool isOn = true;

    void toOn();
    void toOff();
    void toggle();

private:
    void show(const std::string& sprite) const;
};

class Settings : public engine::Behaviour<Settings> {
public:
    engine::Ref<ToggleButton> sound, notification;

    void start() override;

    void soundListener(bool value);
    void notificationListener(bool value);
    void privacyPage();

    void remapRefs(const engine::CloneMap& m) override {
        sound.remap(m);
        notification.remap(m);
    }
};
