// Helpers for building scenes in code: a canvas, rectangles, images, labels, buttons and
// scroll views with the theme's defaults, so that a screen reads as a list of its parts.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/theme.h"

#include <functional>
#include <string>

namespace build {

using engine::Color;
using engine::Object;
using engine::Vec2;

// The scene's camera, kept to 16:9 inside bars on a screen of any other shape. Built
// first, so that everything the scene makes after it sees the picture's proportions.
Object* camera();

// A root object with a 1600 x 900 unit space (origin at the centre, y up).
Object* canvas(const std::string& name);

// An empty rectangle: size in units, placed at pos relative to its anchor in the parent.
Object* rect(Object* parent, const std::string& name, Vec2 size, Vec2 pos = {}, Vec2 anchor = {0.5f, 0.5f},
             Vec2 pivot = {0.5f, 0.5f});
// A rectangle that fills its parent, inset by margin on every side.
Object* fill(Object* parent, const std::string& name, float margin = 0);

engine::Image* image(Object* o, Color c, const std::string& sprite = "", bool raycast = false);
Object* panel(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color c,
              const std::string& sprite = theme::kRound);

struct TextStyle {
    float size = theme::kBody;
    Color color = theme::kTextLight;
    bool bold = false;
    engine::Align align = engine::Align::Center;
    engine::VAlign valign = engine::VAlign::Middle;
    std::string font;
};
// A style of this size and colour, in the heavy face when asked.
[[nodiscard]] TextStyle style(float size, Color color, bool heavy = false, engine::Align align = engine::Align::Center);
engine::Label* text(Object* o, const std::string& text, const TextStyle& style = {});
Object* label(Object* parent, const std::string& name, const std::string& s, Vec2 size, Vec2 pos,
              const TextStyle& style = {});

struct ButtonStyle {
    Color fill = theme::kAccent;
    Color textColor = theme::kInk;
    float textSize = theme::kBody;
    std::string sprite = theme::kPill;
    bool bold = true;
};
// A click action that calls op on component while it lives.
template <class T>
[[nodiscard]] std::function<void()> on(T* component, void (T::*op)()) {
    return [c = engine::Ref<T>(component), op] {
        if (c) (c.get()->*op)();
    };
}

// A button with a centred caption child named "Text".
Object* button(Object* parent, const std::string& name, const std::string& caption, Vec2 size, Vec2 pos,
               std::function<void()> onClick, const ButtonStyle& style = {});

// Button looks: the call to action, the second choice, and a quiet one on dark ground.
[[nodiscard]] ButtonStyle primaryStyle(float textSize = theme::kHeading);
[[nodiscard]] ButtonStyle secondaryStyle(float textSize = theme::kBody);
[[nodiscard]] ButtonStyle quietStyle(float textSize = theme::kBody);

// A button whose caption is the localized text of key.
Object* textButton(Object* parent, const std::string& name, const std::string& key, Vec2 size, Vec2 pos,
                   std::function<void()> onClick, const ButtonStyle& style = {});

// Gives a label object the localized text of key (now and whenever it is shown again).
engine::Label* localize(Object* o, const std::string& key);
// A label showing the localized text of key.
Object* localLabel(Object* parent, const std::string& name, const std::string& key, Vec2 size, Vec2 pos,
                   const TextStyle& style = {});

// A one-line text field on a light well: the typed text in "Text", the localized hint of
// placeholderKey in "Placeholder" while it is empty.
engine::InputField* textField(Object* parent, const std::string& name, const std::string& placeholderKey, Vec2 size,
                              Vec2 pos, bool password = false);

// An icon drawn by a sprite of the theme, tinted c.
Object* icon(Object* parent, const std::string& name, const std::string& sprite, Vec2 size, Vec2 pos,
             Color c = theme::kTextLight);
// A symbol glyph of the "symbol" font as an icon.
Object* glyph(Object* parent, const std::string& name, const std::string& g, float size, Vec2 pos,
              Color c = theme::kTextLight);

// A card: a container with a soft shadow ("Shadow") under a rounded face ("Face");
// content goes into the returned container, above both.
Object* card(Object* parent, const std::string& name, Vec2 size, Vec2 pos, Color c = theme::kCard,
             const std::string& sprite = theme::kRoundLarge);

// A round icon button with its caption (localized text of key) underneath.
Object* roundButton(Object* parent, const std::string& name, const std::string& iconSprite, const std::string& captionKey,
                    Vec2 pos, std::function<void()> onClick, Color fill = theme::kIconButton);
// The round back arrow of a screen's header.
Object* backButton(Object* parent, Vec2 pos, std::function<void()> onClick);

// The game's logo: the letters Q, O, R on tiles.
Object* logo(Object* parent, const std::string& name, Vec2 pos, float tile);
// One letter tile with its value in the corner.
Object* tile(Object* parent, const std::string& name, const std::string& letter, int value, Vec2 size, Vec2 pos);

// The ground behind every screen, wider than the canvas so that it can drift with a slide.
Object* backdrop(Object* parent, const std::string& name);

// The faint tiles of the backdrop show letters of the language in use, and follow a switch.
class BackdropLetters : public engine::Behaviour<BackdropLetters> {
public:
    std::vector<engine::Ref<engine::Label>> letters;
    void update() override;
    void remapRefs(const engine::CloneMap& m) override {
        for (auto& l : letters) l.remap(m);
    }

private:
    std::string shown_;
};

// Turns its object steadily, in real time (spinners keep turning while the game is paused).
class Spinner : public engine::Behaviour<Spinner> {
public:
    float degreesPerSecond = -300;
    void update() override;
};

// Gives a button a look of its own while it cannot be pressed: its face and every label
// on it change colour, instead of the button merely fading.
class ButtonLook : public engine::Behaviour<ButtonLook> {
public:
    Color fill = theme::kAccent;
    Color text = theme::kInk;
    Color disabledFill = theme::kPanelLight;
    Color disabledText = theme::kTextMuted;
    void start() override;
    void lateUpdate() override;

private:
    void apply(bool on);
    int shown_ = -1;
};

// A vertical scroll view: frame (this object) > "Viewport" (masked) > "Content".
engine::ScrollView* scrollView(Object* parent, const std::string& name, Vec2 size, Vec2 pos);

} // namespace build
