// The look of the game in the settings: the colour theme (standard, colour-blind safe,
// high contrast), cycled by one control, and a switch for larger text, kept in the stored
// settings "theme" and "largeText". The screens take a new look when they are built
// again; the scene that holds this panel does that through onLookChanged.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "screens/settings.h"

#include <functional>
#include <string>

class LookSettings : public engine::Behaviour<LookSettings> {
public:
    static constexpr int kThemeCount = 3;

    engine::Ref<ToggleButton> largeText;
    engine::Ref<engine::Label> themeName;
    std::function<void()> onLookChanged;

    void start() override;
    void nextTheme();
    void largeTextListener(bool value);

    // The text key of a theme's name ("settings_theme_0" ...).
    [[nodiscard]] static std::string themeKey(int kind);

    void remapRefs(const engine::CloneMap& m) override {
        largeText.remap(m);
        themeName.remap(m);
    }

private:
    void showTheme() const;
};
