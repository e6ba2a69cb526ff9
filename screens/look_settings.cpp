/*
 * Works directly on the stored settings and keeps no copy of the look. Each change is stored first
 * and announced through onLookChanged afterwards, so the listener can already read the new value.
 */
#include "screens/look_settings.h"

#include "localization/localization_manager.h"
#include "platform/prefs.h"
#include "platform/ui.h"

std::string LookSettings::themeKey(int kind) {
    // A kind outside 0 to 2 falls back to the key of theme 0.
    return "settings_theme_" + std::to_string(kind >= 0 && kind < kThemeCount ? kind : 0);
}

void LookSettings::start() {
    if (auto* t = largeText.get()) {
        if (engine::prefs().getInt("largeText", 0) == 1) t->toOn();
        else t->toOff();
        // After the switch's own toggle, so the listener hears its new state.
        const engine::Ref<LookSettings> self(this);
        const engine::Ref<ToggleButton> sw(t);
        if (auto* b = t->getComponent<engine::Button>())
            b->addListener([self, sw] {
                if (self && sw) self->largeTextListener(sw->isOn);
            });
    }
    showTheme();
}

void LookSettings::showTheme() const {
    auto* l = themeName.get();
    auto* lm = LocalizationManager::localizationManager.get();
    if (l && lm) l->text = lm->GetLocalizedValue(themeKey(engine::prefs().getInt("theme", 0)));
}

void LookSettings::nextTheme() {
    const int now = engine::prefs().getInt("theme", 0);
    // Steps through 0, 1, 2 and round again: from 2, (2 + 1) % 3 gives 0. A stored value out of
    // range also becomes 0.
    engine::prefs().setInt("theme", (now < 0 || now >= kThemeCount ? 0 : now + 1) % kThemeCount);
    // Reads the setting back, so it has to follow the store above.
    showTheme();
    if (onLookChanged) onLookChanged();
}

void LookSettings::largeTextListener(bool value) {
    engine::prefs().setInt("largeText", value ? 1 : 0);
    if (onLookChanged) onLookChanged();
}
